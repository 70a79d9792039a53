// Page file hooks: the page parser reads a page file through these, in consecutive blocks.
#pragma once

#include <cstddef>
#include <cstdio>

#include "base/types.h"

struct HT_FILE {
  FILE* fileid;          // the open stream
  unsigned start;        // TRUE while the read position is 0
  unsigned end;          // TRUE when no byte is left
  unsigned long offset;  // the read position
};

// Opens a unit path for reading: 0, or -1 (the record cleared) when it cannot be opened.
int pb_fileopen(const char* filename, HT_FILE* file);
// 0, or -1 when the stream does not close (or none is open).
int pb_fileclose(HT_FILE* file);
// The next byte, -1 when none is left.
int pb_readbyte(HT_FILE* file);
// The next two bytes as a little-endian 16-bit value, -1 when fewer are left.
int pb_readword(HT_FILE* file);
// The next four bytes as a little-endian 32-bit word, -1 when fewer are left.
S32 pb_readlong(HT_FILE* file);
// Reads up to *size bytes into buffer; *size becomes the count read. 0, or -1 without a stream.
int pb_readblock(void* buffer, size_t* size, HT_FILE* file);

// Output hooks of the HTML library: print nothing, return 0.
int printer(const char* format, ...);
int tracer(const char* format, ...);
