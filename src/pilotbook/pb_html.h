// The HTML reader of the pilot-book pages: an HTML push parser fed with blocks of page bytes,
// turned into the page model's callbacks (htmlr). Input is Latin-1; the model receives 8-bit
// text (characters outside Latin-1 become "?").
#pragma once

#include <cstddef>

#include "base/types.h"

struct HT_CONTEXT;

// Supplies the next block: up to *size bytes into buffer, *size = count (0 at the end).
// FALSE when the read fails.
typedef BOOLEAN (*PB_HTML_READ)(void* user, char* buffer, size_t* size);

// The block size of page reads.
constexpr size_t PB_HTML_BLOCK = 4096;

// Feeds the page's blocks to the parser and the parser's events to the model (which must be in
// its writing phase). blockSize 0 means PB_HTML_BLOCK. FALSE when the parser cannot start or a
// read fails; the events up to then stay in the model.
BOOLEAN PB_HTML_bParse(HT_CONTEXT* context, PB_HTML_READ pfnRead, void* user, size_t blockSize);
// The same over bytes in memory.
BOOLEAN PB_HTML_bParseBytes(HT_CONTEXT* context, const char* bytes, size_t size, size_t blockSize);
// The same over a page file on the unit, read through the page file hooks.
BOOLEAN PB_HTML_bParseFile(HT_CONTEXT* context, const char* unitPath, size_t blockSize);

// UTF-8 text to 8-bit text: code points up to 0xFF as bytes, others and broken sequences "?".
// Writes at most outSize - 1 bytes and a terminator; returns the count written.
size_t PB_HTML_u32ToLatin1(const unsigned char* utf8, size_t len, char* out, size_t outSize);
