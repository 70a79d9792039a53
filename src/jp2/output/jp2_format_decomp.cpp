// The output stage's serving of one line: colour transform, level shift and clamp, scaling,
// packing and clipping (the jp2_format module's line work).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "jp2/jp2_versions.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/output/jp2_format.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/output/jp2_scale.h"
#include "jp2/output/jp2_wavelet.h"
#include "jp2/output/jp2_write.h"

// The loops over a line's samples (conversion, colour transform, packing) are built twice on
// x86-64 with GCC: once for any such processor and once with AVX2 (eight 32-bit lanes to a
// vector instead of four); loading the program picks the one the processor runs.

namespace {

U64 s_ceilDiv(U64 a, U64 b) { return (a + b - 1) / b; }

// Takes the next line of a tile-component: the 5-3 samples as they are, the 9-7 ones brought
// back to sample units into real (rounded on delivery, after the colour transform); only the
// columns the output needs, and nothing of a line it does not need. A line the pipeline leaves
// out (outside the band windows), and the columns outside the span a line holds, read as zeros.
JP2_AVX2_VERSIONS int s_take(JP2_Format_Plane* p) {
  void* line = nullptr;
  int result = JP2_Wavelet_Decomp_Next_Line(p->wavelet, &line);
  if (result != JP2_OK) return result;
  U32 y = p->fetched++;
  if (y < p->top || y >= p->bottom || p->from >= p->to) return JP2_OK;
  U32 from = p->from, to = p->to;
  const U32 first = p->wavelet->line_first;
  const U64 end = static_cast<U64>(first) + p->wavelet->line_columns;
  auto clear = [p](U32 a, U32 b) {
    if (a >= b) return;
    if (p->irreversible)
      std::fill(p->real + a, p->real + b, 0.0f);
    else
      std::fill(p->row + a, p->row + b, 0);
  };
  if (line == nullptr || from >= end || to <= first) {
    clear(from, to);
    return JP2_OK;
  }
  if (from < first) clear(from, first), from = first;
  if (to > end) clear(static_cast<U32>(end), to), to = static_cast<U32>(end);
  // The line holds its samples from column `first` on.
  line = static_cast<U8*>(line) + static_cast<size_t>(from - first) * (p->narrow ? 2 : 4);
  const U32 count = to - from;
  if (p->irreversible && p->narrow) {
    // The fixed form: v x 2^JP2_Dequant_Fixed_Exponent(R), brought to sample units exactly
    // (the float holds every 16-bit value times a power of two).
    const S16* in = static_cast<const S16*>(line);
    float* out = p->real + from;
    const float unit = p->unit;
    for (U32 i = 0; i < count; i++) out[i] = static_cast<float>(in[i]) * unit;
  } else if (p->irreversible) {
    const float* in = static_cast<const float*>(line);
    float* out = p->real + from;
    const float unit = p->unit;
    for (U32 i = 0; i < count; i++) out[i] = in[i] * unit;
  } else if (p->narrow) {
    const S16* in = static_cast<const S16*>(line);
    S32* out = p->row + from;
    for (U32 i = 0; i < count; i++) out[i] = in[i];
  } else {
    std::memcpy(p->row + from, line, static_cast<size_t>(count) * 4);
  }
  return JP2_OK;
}

// The inverse multiple-component transform of one line of components 0-2, in place, over the
// columns the output needs. The reversible results are kept within 32 bits.
JP2_AVX2_VERSIONS void s_inverseMct(JP2_Format_Plane* p) {
  const U32 from = p[0].from, to = p[0].to;
  if (!p[0].irreversible && p[0].narrow && p[1].narrow && p[2].narrow) {
    // Lines of 16-bit samples: every sum stays far inside 32 bits, so the loop needs no
    // bounds and runs on vector lanes.
    S32* __restrict y = p[0].row;
    S32* __restrict cb = p[1].row;
    S32* __restrict cr = p[2].row;
    for (U32 i = from; i < to; i++) {
      S32 g = y[i] - ((cb[i] + cr[i]) >> 2);
      S32 r = cr[i] + g, b = cb[i] + g;
      y[i] = r;
      cb[i] = g;
      cr[i] = b;
    }
  } else if (!p[0].irreversible) {
    S32* y = p[0].row;
    S32* cb = p[1].row;
    S32* cr = p[2].row;
    for (U32 i = from; i < to; i++) {
      S64 g = static_cast<S64>(y[i]) - ((static_cast<S64>(cb[i]) + cr[i]) >> 2);
      S64 r = cr[i] + g, b = cb[i] + g;
      y[i] = static_cast<S32>(std::clamp<S64>(r, INT32_MIN, INT32_MAX));
      cb[i] = static_cast<S32>(std::clamp<S64>(g, INT32_MIN, INT32_MAX));
      cr[i] = static_cast<S32>(std::clamp<S64>(b, INT32_MIN, INT32_MAX));
    }
  } else {
    float* y = p[0].real;
    float* cb = p[1].real;
    float* cr = p[2].real;
    for (U32 i = from; i < to; i++) {
      float r = y[i] + 1.402f * cr[i];
      float g = y[i] - 0.34413f * cb[i] - 0.71414f * cr[i];
      float b = y[i] + 1.772f * cb[i];
      y[i] = r;
      cb[i] = g;
      cr[i] = b;
    }
  }
}

// Makes line y of component c the plane's current line: taken from the pipeline when it is
// the next one; under the colour transform components 0-2 take their line y together and
// are transformed once all three have it.
int s_line(JP2_Format_Plane* planes, U32 c, U32 y, bool mct) {
  JP2_Format_Plane& p = planes[c];
  if (p.fetched == y + 1) return JP2_OK;
  if (p.fetched != y) return JP2_ERR_INTERNAL;
  if (mct && c < 3) {
    for (U32 i = 0; i < 3; i++) {
      if (planes[i].fetched != y) return JP2_ERR_INTERNAL;
      int result = s_take(&planes[i]);
      if (result != JP2_OK) return result;
    }
    if (y >= planes[0].top && y < planes[0].bottom) s_inverseMct(planes);
    return JP2_OK;
  }
  return s_take(&p);
}

// A 9-7 sample in sample units, rounded half up once the level shift is added, as an
// integer within the channel's clamp bounds. The float is bounded before the conversion (a
// NaN becomes the lower bound).
inline S64 s_roundClamp(float v, const JP2_Format_Channel& ch) {
  float lo = static_cast<float>(ch.low - ch.shift) - 1.0f, hi = static_cast<float>(ch.high - ch.shift) + 1.0f;
  v = v > lo ? v : lo;
  v = v < hi ? v : hi;
  return std::clamp<S64>(static_cast<S64>(std::floor(static_cast<double>(v) + 0.5)) + ch.shift, ch.low, ch.high);
}

// Level shift and clamp of a plane's current line into values (the scaling paths).
void s_levelShift(const JP2_Format_Plane& p, const JP2_Format_Channel& ch, S64* values) {
  if (p.irreversible) {
    for (U32 x = 0; x < p.width; x++) values[x] = s_roundClamp(p.real[x], ch);
  } else {
    for (U32 x = 0; x < p.width; x++) values[x] = std::clamp<S64>(p.row[x] + ch.shift, ch.low, ch.high);
  }
}

// Stores value in W bytes at out in the byte order asked for.
inline void s_pack(U8* out, U32 bytes, U64 value, bool big) {
  for (U32 i = 0; i < bytes; i++) {
    U32 shift = big ? 8 * (bytes - 1 - i) : 8 * i;
    out[i] = static_cast<U8>(value >> shift);
  }
}

// Clamps, packs and clips one output row of count values.
int s_write(JP2_Decomp* d, const JP2_Format_Channel& ch, S16 index, const S64* values, U64 count, U64 row, U64 column,
            U8* packed) {
  if (row < ch.region[2] || row >= ch.region[3] || column >= ch.region[1] || column + count <= ch.region[0])
    return JP2_OK;
  bool big = d->format->byte_order == 1;
  for (U64 x = 0; x < count; x++)
    s_pack(packed + x * ch.bytes, ch.bytes, static_cast<U64>(std::clamp(values[x], ch.low, ch.high)), big);
  return JP2_Clip_and_Write_Decomp_Array(d->writer, packed, ch.bytes, count, row, column, index, ch.region);
}

// The line of a channel of at most 16 bits without scaling: level shift, clamp and packing in
// one pass over 32-bit lanes, straight from the reconstructed line, over the columns the
// output needs (the others are clipped away).
template <typename Sample, bool SWAP>
[[gnu::always_inline]] inline void s_packDirect(const JP2_Format_Plane& p, const JP2_Format_Channel& ch,
                                                Sample* __restrict out) {
  const U32 from = p.from, n = p.to;
  const S32 low = static_cast<S32>(ch.low), high = static_cast<S32>(ch.high), shift = static_cast<S32>(ch.shift);
  // Unsigned-domain bounds: the level-shifted value of a signed channel is taken from the
  // value plus 2^(d-1) and brought back afterwards, so one rounding rule serves both.
  const S32 bias = S32{1} << (ch.depth - 1);
  if (p.irreversible) {
    const float* in = p.real;
    const float add = static_cast<float>(bias) + 0.5f;
    const float lo = 0.0f, hi = static_cast<float>(2 * bias);
    const S32 back = shift - bias;
    for (U32 x = from; x < n; x++) {
      float v = in[x] + add;  // rounding half up: truncation of v, which lies in [0, 2^d]
      v = v > lo ? v : lo;
      v = v < hi ? v : hi;
      S32 u = static_cast<S32>(v) + back;
      u = u < low ? low : u;
      u = u > high ? high : u;
      Sample s = static_cast<Sample>(u);
      if constexpr (SWAP) s = static_cast<Sample>((s >> 8) | (s << 8));
      out[x] = s;
    }
  } else {
    const S32* __restrict in = p.row;
    const S32 lo = low - shift, hi = high - shift;
    for (U32 x = from; x < n; x++) {
      S32 v = in[x];
      v = v < lo ? lo : v;
      v = v > hi ? hi : v;
      Sample s = static_cast<Sample>(v + shift);
      if constexpr (SWAP) s = static_cast<Sample>((s >> 8) | (s << 8));
      out[x] = s;
    }
  }
}

// s_packDirect into W(d) bytes, swapped when the byte order asked for is not the machine's.
JP2_AVX2_VERSIONS void s_packLine(const JP2_Format_Plane& p, const JP2_Format_Channel& ch, bool swap, U8* packed) {
  if (ch.bytes == 1)
    s_packDirect<U8, false>(p, ch, packed);
  else if (swap)
    s_packDirect<U16, true>(p, ch, reinterpret_cast<U16*>(packed));
  else
    s_packDirect<U16, false>(p, ch, reinterpret_cast<U16*>(packed));
}

}  // namespace

int JP2_Format_Decomp(JP2_Format_Lines* lines, JP2_Decomp* d, U32 t, U32 c) {
  int result = JP2_Decomp_Check_Abort(d, t);
  if (result != JP2_OK) return result;
  const S16 index = JP2_Decomp_Get_Output_Component_Index(d);
  if (index < 0 || static_cast<U32>(index) >= lines->components) return JP2_ERR_INTERNAL;
  JP2_Format_Channel& channel = lines->channels[index];
  const JP2_Format_Plane& p = lines->planes[c];
  const JP2_Tile& tile = d->image->tiles[t];
  const JP2_Component& tc = tile.components[c];
  const JP2_Format* format = d->format;
  const U64 f = lines->f, e = lines->e;
  U32 y = channel.next++;
  bool last = channel.next == p.height;
  if ((result = s_line(lines->planes, c, y, lines->mct)) != JP2_OK) return result;
  S64* values = lines->values;
  S64* row = lines->row;
  U8* packed = lines->packed;
  if (e > 1) {
    s_levelShift(p, channel, values);
    U64 w = p.width;
    U64 column = e * tc.tcx0 - e * format->comp_x0[c];
    U64 oy = e * format->comp_y0[c];
    auto emit = [&](const S64* a, const S64* b, U64 base) {
      for (U32 i = 0; i < e && result == JP2_OK; i++) {
        JP2_Scale_Upwards(a, b, row, p.width, static_cast<U32>(e), i);
        result = s_write(d, channel, index, row, w * e, base + i - oy, column, packed);
      }
    };
    if (channel.received == 0) {
      std::memcpy(channel.store, values, w * 8);
    } else {
      emit(channel.store, values, e * (static_cast<U64>(tc.tcy0) + channel.received - 1));
      std::memcpy(channel.store, values, w * 8);
    }
    if (last && result == JP2_OK) emit(channel.store, channel.store, e * (static_cast<U64>(tc.tcy0) + channel.received));
    channel.received++;
    return result;
  }
  U64 outHeight = s_ceilDiv(tc.tcy1, f) - s_ceilDiv(tc.tcy0, f);
  U32 r = lines->params[c].remaining;
  U32 received = channel.received++;
  if (channel.delivered >= outHeight) return JP2_OK;
  U64 outRow = s_ceilDiv(tc.tcy0, f) + channel.delivered - s_ceilDiv(format->comp_y0[c], f);
  U64 column = s_ceilDiv(tc.tcx0, f) - s_ceilDiv(format->comp_x0[c], f);
  if (r == 1 && channel.depth <= 16) {
    // The common case: the line goes out as it is.
    U64 outWidth = s_ceilDiv(tc.tcx1, f) - s_ceilDiv(tc.tcx0, f);
    channel.delivered++;
    if (outRow < channel.region[2] || outRow >= channel.region[3] || column >= channel.region[1] ||
        column + outWidth <= channel.region[0])
      return JP2_OK;
    bool swap = channel.bytes == 2 && format->byte_order != format->native_byte_order;
    s_packLine(p, channel, swap, packed);
    return JP2_Clip_and_Write_Decomp_Array(d->writer, packed, channel.bytes, std::min<U64>(outWidth, p.width), outRow,
                                           column, index, channel.region);
  }
  U32 kk = received % r;
  s_levelShift(p, channel, r > 1 ? channel.store + static_cast<U64>(kk) * p.width : values);
  if (kk != r - 1 && !last) return JP2_OK;
  U64 outWidth = s_ceilDiv(tc.tcx1, f) - s_ceilDiv(tc.tcx0, f);
  const S64* line = values;
  if (r > 1) {
    JP2_Scale_Downwards(channel.store, p.width, kk + 1, p.width, row, static_cast<U32>(outWidth), lines->palette ? 1 : 0);
    line = row;
  }
  channel.delivered++;
  return s_write(d, channel, index, line, outWidth, outRow, column, packed);
}
