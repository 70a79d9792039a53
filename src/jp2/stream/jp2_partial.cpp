// Region decoding.
#include "jp2/stream/jp2_partial.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "jp2/tier1/jp2_band.h"
#include "jp2/tier1/jp2_block_array.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/output/jp2_dequant.h"
#include "jp2/tier1/jp2_ebcot.h"
#include "jp2/output/jp2_format.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/tier1/jp2_precinct.h"
#include "jp2/tier1/jp2_resolution.h"
#include "jp2/output/jp2_scale.h"
#include "jp2/tier1/jp2_tile.h"
#include "jp2/output/jp2_wavelet.h"
#include "jp2/output/jp2_write.h"

namespace {

U64 s_ceilDiv(U64 a, U64 b) { return (a + b - 1) / b; }

using Plane = JP2_Format_Plane;
using Channel = JP2_Format_Channel;
using Params = JP2_Format_Params;

inline U64 s_clampU64(U64 v, U64 lo, U64 hi) { return v < lo ? lo : v > hi ? hi : v; }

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
    channel.depth = depth;
    channel.low = sign ? -(S64{1} << (depth - 1)) : 0;
    channel.high = sign ? (S64{1} << (depth - 1)) - 1 : (S64{1} << depth) - 1;
    channel.shift = sign ? 0 : S64{1} << (depth - 1);
  }

  // The tiles that meet the reference-grid region.
  if (result == JP2_OK) {
    for (U32 t = 0; t < image->num_tiles; t++) {
      const JP2_Tile& tile = image->tiles[t];
      wanted[t] = tile.tx0 < rx1 && tile.tx1 > rx0 && tile.ty0 < ry1 && tile.ty1 > ry0 ? 1 : 0;
    }
    image->region[0] = static_cast<U32>(rx0), image->region[1] = static_cast<U32>(rx1);
    image->region[2] = static_cast<U32>(ry0), image->region[3] = static_cast<U32>(ry1);
    // A reduced decode discards the k finest levels (a palette image keeps them: its indices
    // are never taken from a lower resolution); the reading leaves them out where the order
    // allows (JP2_Decomp_Read_Tile_Parts).
    image->read_discard = static_cast<U8>(palette ? 0 : std::min<U32>(k, JP2_MAX_LEVELS));
    // Every level a tile-part header may give a tile-component is kept by levels_to_decode.
    result = JP2_Decomp_Read_For_Tiles(d, wanted, static_cast<U8>(JP2_MAX_LEVELS));
    image->read_discard = 0;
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
    // the band samples the region needs (the region widened by the reduction, the enlargement
    // and the sub-sampling on every side, so that lines and columns averaged or repeated into
    // a row of the region are decoded too; a plain region of full-resolution samples needs
    // no more than its own), and one line-by-line inverse wavelet per component. Lines are
    // reconstructed in 32-bit integers (5-3) or floats (9-7).
    U32 maxR = 1;
    for (U32 c = 0; c < components; c++) maxR = std::max<U32>(maxR, std::max(image->xrsiz[c], image->yrsiz[c]));
    U64 pad = f == 1 && e == 1 && maxR == 1 ? 0 : 2 * f * maxR + 2 * e;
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
      // The numeric form: the 32-bit forms when the handle asks for them (property 16), for
      // signed components and for what the 16-bit forms cannot hold: the 9-7 from 17 bits,
      // above JP2_DEQUANT_FIXED_MAX_LEVELS levels reconstructed or with more than
      // JP2_DEQUANT_FIXED_MAX_GUARD_BITS guard bits, the 5-3 from 12 bits or with a band of
      // more than JP2_DEQUANT_SHORT_MAX_BITS magnitude bit-planes; the 16-bit short and fixed
      // forms otherwise.
      U8 precisionByte = static_cast<U8>(image->precision[c]);
      U32 depth = JP2_Image_Depth(image, c);
      bool narrowFits = plane.irreversible
                            ? precisionByte < 17 && JP2_Dequant_Fixed_Form_Serves(depth, params[c].levels, tc.guard_bits)
                            : precisionByte < 12 && JP2_Dequant_Max_Magnitude_Bits(&tc) <= JP2_DEQUANT_SHORT_MAX_BITS;
      tc.wide_arith = image->wide_arith != 0 || !narrowFits ? 1 : 0;
      plane.narrow = tc.wide_arith ? 0 : 1;
      // Samples back to sample units: the float form holds v x 2^(32 - R - G), the fixed form
      // v x 2^JP2_Dequant_Fixed_Exponent(R).
      int exponent = plane.narrow ? JP2_Dequant_Fixed_Exponent(depth)
                                  : 32 - static_cast<int>(depth) - static_cast<int>(tc.guard_bits);
      plane.unit = std::ldexp(1.0f, -exponent);
      tc.levels_to_decode = static_cast<U8>(params[c].levels);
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
        planes[c].row = reinterpret_cast<S32*>(at);
        planes[c].real = reinterpret_cast<float*>(at + planes[c].width);
        at += 2 * static_cast<U64>(planes[c].width);
      }
      values = at;
      row = values + widest;
      packed = reinterpret_cast<U8*>(row + widestOut);
    }
    // The part of each plane the output needs: the union over the channels it feeds (under the
    // colour transform over components 0-2 together).
    for (U32 c = 0; c < components; c++) {
      Plane& plane = planes[c];
      plane.from = plane.width, plane.to = 0, plane.top = plane.height, plane.bottom = 0;
    }
    for (U32 ch = 0; ch < components; ch++) {
      const Channel& channel = channels[ch];
      U32 c = channel.component;
      if (c >= components) continue;
      Plane& plane = planes[c];
      const JP2_Component& tc = tile.components[c];
      if (e == 1 && params[c].remaining == 1 && channel.depth <= 16) {
        U64 column = s_ceilDiv(tc.tcx0, f) - s_ceilDiv(format->comp_x0[c], f);
        U64 line = s_ceilDiv(tc.tcy0, f) - s_ceilDiv(format->comp_y0[c], f);
        auto within = [](U64 v, U64 base, U32 size) {
          return static_cast<U32>(std::min<U64>(v > base ? v - base : 0, size));
        };
        plane.from = std::min(plane.from, within(channel.region[0], column, plane.width));
        plane.to = std::max(plane.to, within(channel.region[1], column, plane.width));
        plane.top = std::min(plane.top, within(channel.region[2], line, plane.height));
        plane.bottom = std::max(plane.bottom, within(channel.region[3], line, plane.height));
      } else {
        plane.from = 0, plane.to = plane.width, plane.top = 0, plane.bottom = plane.height;
      }
    }
    if (mct) {
      for (U32 c = 1; c < 3; c++) {
        planes[0].from = std::min(planes[0].from, planes[c].from), planes[0].to = std::max(planes[0].to, planes[c].to);
        planes[0].top = std::min(planes[0].top, planes[c].top);
        planes[0].bottom = std::max(planes[0].bottom, planes[c].bottom);
      }
      for (U32 c = 1; c < 3; c++) {
        planes[c].from = planes[0].from, planes[c].to = planes[0].to;
        planes[c].top = planes[0].top, planes[c].bottom = planes[0].bottom;
      }
    }

    JP2_Format_Lines lines;
    lines.components = components;
    lines.planes = planes;
    lines.channels = channels;
    lines.params = params;
    lines.mct = mct;
    lines.palette = palette;
    lines.f = f;
    lines.e = e;
    lines.values = values;
    lines.row = row;
    lines.packed = packed;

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
      // One line of the channel's component, served by the output stage.
      JP2_Decomp_Set_Output_Component_Index(d, static_cast<S16>(pick));
      result = JP2_Format_Decomp(&lines, d, t, channels[pick].component);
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
