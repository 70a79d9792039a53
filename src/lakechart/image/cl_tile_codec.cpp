// The tile codec.
#include "lakechart/image/cl_tile_codec.h"

#include <lzo/lzo1x.h>

#include "lakechart/card/cl_heap.h"

// Unpacks chart tiles in two stages: DecompressTile has LZO expand the record into a temporary
// heap buffer, then has DeCompressByteArray expand that run-length stream into the caller's
// buffer. Both stages stop at the output size they are given. InitLZO runs lzo_init once and keeps
// the answer for later calls.
int InitLZO(void) {
  static const int s_ready = lzo_init() == LZO_E_OK ? 1 : 0;
  return s_ready;
}

int DecompressBinaryRecord(U8* out, int outSize, const U8* in, int inSize) {
  if (!InitLZO() || out == nullptr || in == nullptr || outSize <= 0 || inSize <= 0) return 0;
  lzo_uint n = static_cast<lzo_uint>(outSize);
  if (lzo1x_decompress_safe(in, static_cast<lzo_uint>(inSize), out, &n, nullptr) != LZO_E_OK) return 0;
  return static_cast<int>(n);
}

int DeCompressByteArray(const U8* in, int inSize, U8* out, int outSize) {
  int i = 0, o = 0;
  while (i < inSize) {
    // Control 3 copies the next three bytes, -5 (0xFB) repeats the next byte five times, and 0
    // skips one byte.
    const int n = static_cast<S8>(in[i++]);
    if (n > 0) {
      if (i + n > inSize || o + n > outSize) return 0;
      for (int k = 0; k < n; k++) out[o++] = in[i++];
    } else if (n < 0) {
      if (i >= inSize || o - n > outSize) return 0;
      const U8 v = in[i++];
      for (int k = 0; k < -n; k++) out[o++] = v;
    } else {
      if (i >= inSize) return 0;
      i++;
    }
  }
  return o;
}

// A limit of 1270 gives 1270 + 10 + 16 = 1296.
int ClTileStreamLimit(int limit) { return limit + limit / 127 + 16; }

int DecompressTile(U8* out, int limit, const U8* in, int inSize, int* decoded) {
  if (decoded != nullptr) *decoded = 0;
  if (limit <= 0 || inSize <= 0) return 0;
  const int streamLimit = ClTileStreamLimit(limit);
  U8* stream = static_cast<U8*>(cl_trymalloc(static_cast<size_t>(streamLimit)));
  if (stream == nullptr) return 0;
  const int n = DecompressBinaryRecord(stream, streamLimit, in, inSize);
  const int m = n > 0 ? DeCompressByteArray(stream, n, out, limit) : 0;
  cl_free(stream);
  if (m <= 0) return 0;
  if (decoded != nullptr) *decoded = m;
  return 1;
}
