// Region decoding.
#include "jp2/jp2_partial.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "jp2/jp2_band.h"
#include "jp2/jp2_block_array.h"
#include "jp2/jp2_decomp.h"
#include "jp2/jp2_ebcot.h"
#include "jp2/jp2_format.h"
#include "jp2/jp2_image.h"
#include "jp2/jp2_memory.h"
#include "jp2/jp2_precinct.h"
#include "jp2/jp2_resolution.h"
#include "jp2/jp2_scale.h"
#include "jp2/jp2_tile.h"
#include "jp2/jp2_wavelet.h"
#include "jp2/jp2_write.h"

namespace {

constexpr float s_K = 1.2301741f;

U64 s_ceilDiv(U64 a, U64 b) { return (a + b - 1) / b; }

// A tile-component's reconstructed resolution: its bounds and where its lines come from
// (the line-by-line inverse wavelet over its band buffers), with the last line taken, as
// values in sample units before the level shift.
struct Plane {
  U32 x0 = 0, y0 = 0, width = 0, height = 0;
  U32 irreversible = 0;
  JP2_Wavelet_Decomp* wavelet = nullptr;
  S64* row = nullptr;    // the last line taken, width values
  float* real = nullptr; // the 9-7 line in sample units before rounding (colour transform)
  U32 fetched = 0;       // lines taken so far
  float unit = 1.0f;     // 2^-(32 - R - G): the float form's samples back to sample units
};

// A sample as a rounded integer, floats clamped before conversion.
inline S64 s_round(float v) {
  if (!(v == v)) return 0;
  v = std::clamp(v, -4.0e18f, 4.0e18f);
  return static_cast<S64>(std::nearbyint(v));
}

// Takes the next line of a tile-component: the 5-3 samples as they are, the 9-7 ones brought
// back to sample units into real (rounded later, after the colour transform). A line the
// pipeline leaves out (outside the band windows) reads as zeros.
int s_take(Plane* p) {
  void* line = nullptr;
  int result = JP2_Wavelet_Decomp_Next_Line(p->wavelet, &line);
  if (result != JP2_OK) return result;
  p->fetched++;
  for (U32 x = 0; x < p->width; x++) {
    if (p->irreversible)
      p->real[x] = line == nullptr ? 0.0f : static_cast<const float*>(line)[x] * p->unit;
    else
      p->row[x] = line == nullptr ? 0 : static_cast<const S32*>(line)[x];
  }
  return JP2_OK;
}

void s_roundLine(Plane* p) {
  if (p->irreversible)
    for (U32 x = 0; x < p->width; x++) p->row[x] = s_round(p->real[x]);
}

// The inverse multiple-component transform of one line of components 0-2, in place.
void s_inverseMct(Plane* p) {
  U64 n = p[0].width;
  if (!p[0].irreversible) {
    S64* y = p[0].row;
    S64* cb = p[1].row;
    S64* cr = p[2].row;
    for (U64 i = 0; i < n; i++) {
      S64 g = y[i] - ((cb[i] + cr[i]) >> 2);
      S64 r = cr[i] + g, b = cb[i] + g;
      y[i] = std::clamp<S64>(r, INT32_MIN, INT32_MAX);
      cb[i] = std::clamp<S64>(g, INT32_MIN, INT32_MAX);
      cr[i] = std::clamp<S64>(b, INT32_MIN, INT32_MAX);
    }
  } else {
    float* y = p[0].real;
    float* cb = p[1].real;
    float* cr = p[2].real;
    for (U64 i = 0; i < n; i++) {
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
int s_line(Plane* planes, U32 c, U32 y, bool mct) {
  Plane& p = planes[c];
  if (p.fetched == y + 1) return JP2_OK;
  if (p.fetched != y) return JP2_ERR_INTERNAL;
  if (mct && c < 3) {
    for (U32 i = 0; i < 3; i++) {
      if (planes[i].fetched != y) return JP2_ERR_INTERNAL;
      int result = s_take(&planes[i]);
      if (result != JP2_OK) return result;
    }
    s_inverseMct(planes);
    for (U32 i = 0; i < 3; i++) s_roundLine(&planes[i]);
    return JP2_OK;
  }
  int result = s_take(&p);
  if (result == JP2_OK) s_roundLine(&p);
  return result;
}

// Stores value in W bytes at out in the byte order asked for.
inline void s_pack(U8* out, U32 bytes, U64 value, bool big) {
  for (U32 i = 0; i < bytes; i++) {
    U32 shift = big ? 8 * (bytes - 1 - i) : 8 * i;
    out[i] = static_cast<U8>(value >> shift);
  }
}

// One output channel's part of a decode: its component, region, packing and the state of
// its delivery within the current tile.
struct Channel {
  U32 component;
  U64 region[4];  // x0, x1, y0, y1 in the channel's output grid
  U32 bytes;      // W(d)
  S64 low, high;  // clamp bounds
  S64 shift;      // level shift (0 for a signed component)
  // Within a tile.
  U32 next;       // next reconstructed line
  U32 received;   // lines received
  U64 delivered;  // rows delivered
  S64* store;     // line store: r lines (reducing) or the previous line (enlarging)
};

// Per tile-component decode parameters of one tile.
struct Params {
  U32 levels;     // levels_to_decode L'
  U32 achieved;   // a = 2^(NL - L')
  U32 remaining;  // r = f / a
};

inline U64 s_clampU64(U64 v, U64 lo, U64 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Level shift and clamp of a plane's current line into values.
void s_levelShift(const Plane& p, const Channel& ch, S64* values) {
  for (U32 x = 0; x < p.width; x++) values[x] = std::clamp<S64>(p.row[x] + ch.shift, ch.low, ch.high);
}

// Clamps, packs and clips one output row of count values.
int s_write(JP2_Decomp* d, const Channel& ch, S16 index, const S64* values, U64 count, U64 row, U64 column,
            U8* packed) {
  if (row < ch.region[2] || row >= ch.region[3] || column >= ch.region[1] || column + count <= ch.region[0])
    return JP2_OK;
  bool big = d->format->byte_order == 1;
  for (U64 x = 0; x < count; x++)
    s_pack(packed + x * ch.bytes, ch.bytes, static_cast<U64>(std::clamp(values[x], ch.low, ch.high)), big);
  return JP2_Clip_and_Write_Decomp_Array(d->writer, packed, ch.bytes, count, row, column, index, ch.region);
}

}  // namespace

int JP2_Partial_Decoding_Region(JP2_Decomp* d, U32 x0, U32 x1, U32 y0, U32 y1) {
  JP2_Image* image = d->image;
  JP2_Format* format = d->format;
  JP2_Scale* scale = d->scale;
  JP2_Memory* memory = d->memory;
  if (image->tiles == nullptr) return JP2_ERR_HANDLE;
  const U64 f = std::max<U32>(scale->reduction, 1);
  const U64 e = std::max<U32>(scale->enlargement, 1);
  U32 k = 0;
  while ((U64{1} << k) < f) k++;
  const U32 components = image->num_components;
  const bool palette = d->palette != nullptr;
  if (x0 == x1 && y0 == y1) {
    x0 = 0, x1 = format->out_width[0], y0 = 0, y1 = format->out_height[0];
  }

  // The caller's region in component 0's output grid, then on the reference grid.
  const U64 xo = image->xosiz, yo = image->yosiz;
  U64 cx0 = std::min(x0, format->out_width[0]), cx1 = std::min(x1, format->out_width[0]);
  U64 cy0 = std::min(y0, format->out_height[0]), cy1 = std::min(y1, format->out_height[0]);
  U64 rx0, rx1, ry0, ry1;
  // Enlarged reference coordinates (e times the grid) of component 0's region, and per
  // component the region from them.
  U64 ex0 = 0, ex1 = 0, ey0 = 0, ey1 = 0;
  {
    U64 qx = f * image->xrsiz[0], qy = f * image->yrsiz[0];
    if (e == 1) {
      U64 ox = s_ceilDiv(xo, qx), oy = s_ceilDiv(yo, qy);
      rx0 = (cx0 + ox) * qx, rx1 = (cx1 + ox) * qx, ry0 = (cy0 + oy) * qy, ry1 = (cy1 + oy) * qy;
    } else {
      U64 ox = e * s_ceilDiv(xo, image->xrsiz[0]), oy = e * s_ceilDiv(yo, image->yrsiz[0]);
      ex0 = (cx0 + ox) * image->xrsiz[0], ex1 = (cx1 + ox) * image->xrsiz[0];
      ey0 = (cy0 + oy) * image->yrsiz[0], ey1 = (cy1 + oy) * image->yrsiz[0];
      rx0 = ex0 / e, rx1 = s_ceilDiv(ex1, e), ry0 = ey0 / e, ry1 = s_ceilDiv(ey1, e);
    }
    rx0 = s_clampU64(rx0, xo, image->xsiz), rx1 = s_clampU64(rx1, xo, image->xsiz);
    ry0 = s_clampU64(ry0, yo, image->ysiz), ry1 = s_clampU64(ry1, yo, image->ysiz);
    if (e != 1) {
      ex0 = s_clampU64(ex0, e * xo, e * image->xsiz), ex1 = s_clampU64(ex1, e * xo, e * image->xsiz);
      ey0 = s_clampU64(ey0, e * yo, e * image->ysiz), ey1 = s_clampU64(ey1, e * yo, e * image->ysiz);
    }
  }

  // Per-decode records: the channels, the regions' tile selection and the tile parameters.
  U64 channelBytes = sizeof(Channel) * static_cast<U64>(components);
  U64 paramBytes = sizeof(Params) * static_cast<U64>(components);
  U64 planeBytes = sizeof(Plane) * static_cast<U64>(components);
  U8* records = static_cast<U8*>(JP2_Memory_Alloc(memory, channelBytes + paramBytes + planeBytes + image->num_tiles));
  if (records == nullptr) return JP2_ERR_MEMORY;
  Channel* channels = reinterpret_cast<Channel*>(records);
  Plane* planes = reinterpret_cast<Plane*>(records + channelBytes);
  Params* params = reinterpret_cast<Params*>(records + channelBytes + planeBytes);
  U8* wanted = records + channelBytes + paramBytes + planeBytes;
  for (U32 c = 0; c < components; c++) {
    new (&channels[c]) Channel();
    new (&params[c]) Params();
    new (&planes[c]) Plane();
  }

  int result = JP2_OK;
  for (U32 ch = 0; ch < components && result == JP2_OK; ch++) {
    Channel& channel = channels[ch];
    U32 c = format->channel_map[ch];
    channel.component = c;
    if (c >= components) continue;
    U64* b = channel.region;
    U64 w = format->out_width[c], h = format->out_height[c];
    if (c == 0) {
      b[0] = cx0, b[1] = cx1, b[2] = cy0, b[3] = cy1;
    } else if (e == 1) {
      U64 qx = f * image->xrsiz[c], qy = f * image->yrsiz[c];
      U64 ox = s_ceilDiv(xo, qx), oy = s_ceilDiv(yo, qy);
      b[0] = std::min(s_ceilDiv(rx0, qx) - ox, w), b[1] = std::min(s_ceilDiv(rx1, qx) - ox, w);
      b[2] = std::min(s_ceilDiv(ry0, qy) - oy, h), b[3] = std::min(s_ceilDiv(ry1, qy) - oy, h);
    } else {
      U64 qx = image->xrsiz[c], qy = image->yrsiz[c];
      U64 ox = e * s_ceilDiv(xo, qx), oy = e * s_ceilDiv(yo, qy);
      b[0] = std::min(s_ceilDiv(ex0, qx) - ox, w), b[1] = std::min(s_ceilDiv(ex1, qx) - ox, w);
      b[2] = std::min(s_ceilDiv(ey0, qy) - oy, h), b[3] = std::min(s_ceilDiv(ey1, qy) - oy, h);
    }
    if (b[0] >= b[1] || b[2] >= b[3]) result = JP2_ERR_EMPTY_REGION;
    U32 depth = JP2_Image_Depth(image, c);
    bool sign = JP2_Image_Is_Signed(image, c);
    channel.bytes = depth <= 8 ? 1 : depth <= 16 ? 2 : 4;
    channel.low = sign ? -(S64{1} << (depth - 1)) : 0;
    channel.high = sign ? (S64{1} << (depth - 1)) - 1 : (S64{1} << depth) - 1;
    channel.shift = sign ? 0 : S64{1} << (depth - 1);
  }

  // The tiles that meet the reference-grid region.
  U8 maxLevels = 0;
  if (result == JP2_OK) {
    for (U32 t = 0; t < image->num_tiles; t++) {
      const JP2_Tile& tile = image->tiles[t];
      wanted[t] = tile.tx0 < rx1 && tile.tx1 > rx0 && tile.ty0 < ry1 && tile.ty1 > ry0 ? 1 : 0;
      for (U32 c = 0; c < components; c++) maxLevels = std::max<U8>(maxLevels, tile.components[c].num_levels);
    }
    image->region[0] = static_cast<U32>(rx0), image->region[1] = static_cast<U32>(rx1);
    image->region[2] = static_cast<U32>(ry0), image->region[3] = static_cast<U32>(ry1);
    result = JP2_Decomp_Read_For_Tiles(d, wanted, maxLevels);
  }

  U8* work = nullptr;  // per tile: line stores, one line of values, one output row, packed samples
  for (U32 t = 0; t < image->num_tiles && result == JP2_OK; t++) {
    JP2_Tile& tile = image->tiles[t];
    if (!wanted[t]) continue;
    if (!tile.arrays_ready) {
      // None of the tile's tile-parts could be read: the decode fails rather than leave the
      // tile's part of the region undelivered, with the tile's own reading error, else that of
      // a tile-part header which failed before its tile index. A tile for which the codestream
      // holds no tile-part at all (a tile without samples of any component has none, and a
      // codestream cut short ends before some) is not an error: nothing of it is read and
      // nothing delivered.
      if (tile.read_error != JP2_OK || image->read_error != JP2_OK) {
        result = tile.read_error != JP2_OK ? tile.read_error : image->read_error;
        break;
      }
      continue;
    }
    bool mct = format->mct != 0 && tile.mct != 0 && components >= 3;
    // Levels to reconstruct: components 0-2 under the colour transform share one factor, the
    // smallest their levels allow; the rest of the reduction is done by averaging.
    U32 sharedLevels = JP2_MAX_LEVELS;
    if (mct)
      for (U32 c = 0; c < 3; c++) sharedLevels = std::min<U32>(sharedLevels, tile.components[c].num_levels);
    for (U32 c = 0; c < components; c++) {
      const JP2_Component& tc = tile.components[c];
      U32 nl = tc.num_levels;
      U32 skip = palette || nl == 0 ? 0 : std::min(k, mct && c < 3 ? sharedLevels : nl);
      params[c].levels = nl - skip;
      params[c].achieved = 1u << skip;
      params[c].remaining = static_cast<U32>(f >> skip);
    }
    // The line sources: every tile-component's reconstructed resolution, the band buffers over
    // a window around the region (widened by the reduction on every side, so that lines and
    // columns averaged into a row of the region are decoded too), and one line-by-line
    // inverse wavelet per component. Lines are reconstructed in 32-bit integers (5-3) or
    // floats (9-7).
    U32 maxR = 1;
    for (U32 c = 0; c < components; c++) maxR = std::max<U32>(maxR, std::max(image->xrsiz[c], image->yrsiz[c]));
    U64 pad = 2 * f * maxR + 2 * e;
    image->region[0] = static_cast<U32>(rx0 > xo + pad ? rx0 - pad : xo);
    image->region[1] = static_cast<U32>(std::min<U64>(rx1 + pad, image->xsiz));
    image->region[2] = static_cast<U32>(ry0 > yo + pad ? ry0 - pad : yo);
    image->region[3] = static_cast<U32>(std::min<U64>(ry1 + pad, image->ysiz));
    for (U32 c = 0; c < components; c++) {
      JP2_Component& tc = tile.components[c];
      const JP2_Resolution& top = tc.resolutions[params[c].levels];
      Plane& plane = planes[c];
      plane = Plane();
      plane.x0 = top.trx0;
      plane.y0 = top.try0;
      plane.width = top.trx1 - top.trx0;
      plane.height = top.try1 - top.try0;
      plane.irreversible = tc.transform == 0 ? 1 : 0;
      int exponent = 32 - static_cast<int>(JP2_Image_Depth(image, c)) - static_cast<int>(tc.guard_bits);
      plane.unit = std::ldexp(1.0f, -exponent);
      tc.levels_to_decode = static_cast<U8>(params[c].levels);
      tc.wide_arith = 1;
    }
    if (mct && planes[0].width != 0 && planes[0].height != 0) {
      if (planes[0].irreversible != planes[1].irreversible || planes[0].irreversible != planes[2].irreversible ||
          planes[0].width != planes[1].width || planes[0].width != planes[2].width ||
          planes[0].height != planes[1].height || planes[0].height != planes[2].height)
        result = JP2_ERR_CODESTREAM;
    }
    if (result == JP2_OK) result = JP2_Tile_Allocate_Band_Buffers(image->tiles, memory, image, t);
    for (U32 c = 0; c < components && result == JP2_OK; c++)
      result = JP2_Wavelet_Decomp_New(&planes[c].wavelet, memory, d, t, c);
    // The per-tile buffers.
    U64 storeWords = 0, widest = 0, widestOut = 0;
    for (U32 ch = 0; ch < components; ch++) {
      U32 c = channels[ch].component;
      if (c >= components) continue;
      U64 w = planes[c].width;
      storeWords += (e > 1 ? 1 : params[c].remaining > 1 ? params[c].remaining : 0) * w;
      widest = std::max(widest, w);
      widestOut = std::max(widestOut, w * e);
    }
    U64 lineWords = 0;  // every component's current line: values, and floats for the 9-7
    for (U32 c = 0; c < components; c++) lineWords += 2 * static_cast<U64>(planes[c].width);
    U64 bytes = 8 * (storeWords + widest + widestOut + lineWords) + 4 * widestOut;
    if (result == JP2_OK && bytes != 0) {
      work = static_cast<U8*>(JP2_Memory_Alloc(memory, bytes));
      if (work == nullptr) result = JP2_ERR_MEMORY;
    }
    S64* values = nullptr;
    S64* row = nullptr;
    U8* packed = nullptr;
    if (result == JP2_OK && work != nullptr) {
      S64* at = reinterpret_cast<S64*>(work);
      for (U32 ch = 0; ch < components; ch++) {
        Channel& channel = channels[ch];
        channel.next = channel.received = 0;
        channel.delivered = 0;
        channel.store = nullptr;
        U32 c = channel.component;
        if (c >= components) continue;
        channel.store = at;
        at += (e > 1 ? 1 : params[c].remaining > 1 ? params[c].remaining : 0) * static_cast<U64>(planes[c].width);
      }
      for (U32 c = 0; c < components; c++) {
        planes[c].row = at;
        planes[c].real = reinterpret_cast<float*>(at + planes[c].width);
        at += 2 * static_cast<U64>(planes[c].width);
      }
      values = at;
      row = values + widest;
      packed = reinterpret_cast<U8*>(row + widestOut);
    }

    // Delivery in the order of the reference grid: at each row every channel whose component
    // has a line there, in channel order.
    while (result == JP2_OK && work != nullptr) {
      U32 pick = components;
      U64 pickRow = 0;
      for (U32 ch = 0; ch < components; ch++) {
        U32 c = channels[ch].component;
        if (c >= components || planes[c].width == 0 || channels[ch].next >= planes[c].height) continue;
        U64 at = (static_cast<U64>(planes[c].y0) + channels[ch].next) * params[c].achieved * image->yrsiz[c];
        if (pick == components || at < pickRow) pick = ch, pickRow = at;
      }
      if (pick == components) break;
      Channel& channel = channels[pick];
      U32 c = channel.component;
      const Plane& p = planes[c];
      const JP2_Component& tc = tile.components[c];
      U32 y = channel.next++;
      bool last = channel.next == p.height;
      S16 index = static_cast<S16>(pick);
      if ((result = JP2_Decomp_Check_Abort(d, t)) != JP2_OK) break;
      if ((result = s_line(planes, c, y, mct)) != JP2_OK) break;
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
        continue;
      }
      U64 outHeight = s_ceilDiv(tc.tcy1, f) - s_ceilDiv(tc.tcy0, f);
      U32 r = params[c].remaining;
      U32 received = channel.received++;
      if (channel.delivered >= outHeight) continue;
      U32 kk = received % r;
      s_levelShift(p, channel, r > 1 ? channel.store + static_cast<U64>(kk) * p.width : values);
      if (kk != r - 1 && !last) continue;
      U64 outWidth = s_ceilDiv(tc.tcx1, f) - s_ceilDiv(tc.tcx0, f);
      const S64* line = values;
      if (r > 1) {
        JP2_Scale_Downwards(channel.store, p.width, kk + 1, p.width, row, static_cast<U32>(outWidth), palette ? 1 : 0);
        line = row;
      }
      U64 outRow = s_ceilDiv(tc.tcy0, f) + channel.delivered - s_ceilDiv(format->comp_y0[c], f);
      U64 column = s_ceilDiv(tc.tcx0, f) - s_ceilDiv(format->comp_x0[c], f);
      channel.delivered++;
      result = s_write(d, channel, index, line, outWidth, outRow, column, packed);
    }
    if (work != nullptr) {
      int released = JP2_Memory_Free_Block(memory, work);
      work = nullptr;
      if (result == JP2_OK) result = released;
    }
    for (U32 c = 0; c < components; c++) {
      int released = JP2_Wavelet_Decomp_Delete(&planes[c].wavelet, memory);
      if (result == JP2_OK) result = released;
    }
    {
      int released = JP2_Tile_Free_Band_Buffers(image->tiles, memory, image, t);
      if (result == JP2_OK) result = released;
    }
    // The tile is done: its code-block tree goes now rather than at the end.
    int released = JP2_Tile_Free_Resolution_to_Block_Arrays(image->tiles, memory, image, t);
    if (result == JP2_OK) result = released;
  }
  for (U32 c = 0; c < components; c++) JP2_Wavelet_Decomp_Delete(&planes[c].wavelet, memory);
  // A decode ends with its tiles' code-block trees released, whether it succeeded or not.
  for (U32 t = 0; t < image->num_tiles; t++) {
    int released = JP2_Tile_Free_Resolution_to_Block_Arrays(image->tiles, memory, image, t);
    if (result == JP2_OK) result = released;
  }
  JP2_Memory_Free_Block(memory, records);
  return result;
}
