// Path helpers of the page toolkit. Every output is bounded by outSize and terminated.
#pragma once

#include <cstddef>

#include "pilotbook/htk_init.h"

// "FILE:" paths are copied; an absolute path gets "FILE://" and any other "FILE:///".
ERRORCODE htk_addProtocol(const char* path, char* out, size_t outSize);
// Drops the first five characters and the "/" characters after them.
ERRORCODE htk_removeProtocol(const char* url, char* out, size_t outSize);
ERRORCODE htk_convertToLibWWW(const char* path, char* out, size_t outSize);
ERRORCODE htk_convertToWindows(const char* url, char* out, size_t outSize);
// The text after the last "/" or "\".
ERRORCODE htk_getFileName(const char* path, char* out, size_t outSize);
