// The pilot-book browser's client calls (the task itself lands with the browser).
#pragma once

#include <cstddef>

#include "base/types.h"

constexpr U32 T_HTML_URL_SIZE = 512;

// A new 512-byte pool block (H_MEMORY_vFree) holding access + "://" (when access is given) +
// host (when given) + "/mnt/mmc0/" or "/mnt/mmc1/" for devices 2 and 3 + path (when given).
// Null when the parts hold more than 511 characters (logged) or no block is free.
char* T_HTML_psMakeURL(const char* access, const char* host, S32 device, const char* path);
// The URL rule of a page load: lower case; the first ".htm" becomes ".pbp" and the URL ends
// right after it. Writes at most outSize - 1 characters and a terminator; FALSE (out empty)
// when the URL does not fit or is null.
BOOLEAN T_HTML_bNormaliseURL(const char* url, char* out, size_t outSize);
