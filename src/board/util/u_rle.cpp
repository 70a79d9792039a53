/*
 * Packs a byte buffer into runs behind a marker and unpacks it again. The encoder goes over the
 * input twice, first counting byte values to pick the marker, then writing items. The decoder
 * takes the marker from the first byte and checks the end of the input and the room left as it
 * goes.
 */
#include "board/util/u_rle.h"

#include <climits>
#include <cstring>

namespace {

// The longest run whose count fits the 15 bits beside the 0x80 flag: 32,768 - 1 = 0x7FFF.
constexpr unsigned int s_kMaxRun = 32768;

}  // namespace

int U_RLE_Compress(const unsigned char* in, unsigned char* out, unsigned int insize) {
  if (insize == 0 || in == nullptr || out == nullptr) return 0;
  unsigned int histogram[256] = {};
  for (unsigned int i = 0; i < insize; i++) histogram[in[i]]++;
  unsigned int marker = 0;
  for (unsigned int value = 1; value < 256; value++) {
    // Strictly less, so the lowest value wins a tie; a marker that does not occur in the input
    // needs no escapes.
    if (histogram[value] < histogram[marker]) marker = value;
  }
  unsigned int outpos = 0;
  out[outpos++] = static_cast<unsigned char>(marker);
  unsigned int inpos = 0;
  while (inpos < insize) {
    unsigned char symbol = in[inpos];
    unsigned int run = 1;
    while (inpos + run < insize && in[inpos + run] == symbol && run < s_kMaxRun) run++;
    inpos += run;
    if (run <= 3) {
      if (symbol == marker) {
        out[outpos++] = static_cast<unsigned char>(marker);
        out[outpos++] = static_cast<unsigned char>(run - 1);
      } else {
        for (unsigned int k = 0; k < run; k++) out[outpos++] = symbol;
      }
    } else {
      // A run of 300 gives count 299 = 0x12B, written as 0x81 0x2B; decoding gives (1 << 8) + 0x2B
      // + 1 = 300.
      unsigned int count = run - 1;
      out[outpos++] = static_cast<unsigned char>(marker);
      if (count < 128) {
        out[outpos++] = static_cast<unsigned char>(count);
      } else {
        out[outpos++] = static_cast<unsigned char>((count >> 8) | 0x80);
        out[outpos++] = static_cast<unsigned char>(count & 0xFF);
      }
      out[outpos++] = symbol;
    }
  }
  return static_cast<int>(outpos);
}

int U_RLE_Uncompress(const unsigned char* in, unsigned char* out, unsigned int insize, unsigned int outsize) {
  if (insize == 0 || in == nullptr) return 0;
  // The result is an int: a larger capacity is never needed.
  if (outsize > static_cast<unsigned int>(INT_MAX)) outsize = INT_MAX;
  unsigned char marker = in[0];
  unsigned int inpos = 1;
  unsigned int outpos = 0;
  while (inpos < insize) {
    unsigned char byte = in[inpos++];
    if (byte != marker) {
      if (outpos >= outsize) return -1;
      out[outpos++] = byte;
      continue;
    }
    if (inpos >= insize) return -1;
    unsigned int count = in[inpos++];
    unsigned char symbol = marker;
    if (count > 2) {
      if (count & 0x80) {
        if (inpos >= insize) return -1;
        count = ((count & 0x7F) << 8) + in[inpos++];
      }
      if (inpos >= insize) return -1;
      symbol = in[inpos++];
    }
    unsigned int times = count + 1;
    // outpos stays at or below outsize, so the subtraction cannot wrap.
    if (times > outsize - outpos) return -1;
    memset(out + outpos, symbol, times);
    outpos += times;
  }
  return static_cast<int>(outpos);
}
