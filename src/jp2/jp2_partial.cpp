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
#include "jp2/jp2_wavelet.h"
#include "jp2/jp2_write.h"

namespace {

constexpr float s_K = 1.2301741f;

U64 s_ceilDiv(U64 a, U64 b) { return (a + b - 1) / b; }

// A rebuilt tile-component: its samples (S32 for the 5-3, float for the 9-7 kernel) over the
// resolution decoded, and that resolution's bounds.
struct Plane {
  void* data = nullptr;
  U32 x0 = 0, y0 = 0, width = 0, height = 0;
  U32 irreversible = 0;
};

int s_free(JP2_Memory* memory, void** block) {
  if (*block == nullptr) return JP2_OK;
  int r = JP2_Memory_Free_Block(memory, *block);
  *block = nullptr;
  return r;
}

// Decodes every code-block of the bands of resolutions 0 to L of tile-component c into the
// plane in split order and runs the synthesis.
int s_rebuild(JP2_Decomp* d, U32 t, U32 c, U32 L, Plane* plane) {
  JP2_Image* image = d->image;
  JP2_Memory* memory = d->memory;
  JP2_Tile& tile = image->tiles[t];
  JP2_Component& tc = tile.components[c];
  JP2_Resolution* res = tc.resolutions;
  const JP2_Resolution& top = res[L];
  plane->x0 = top.trx0;
  plane->y0 = top.try0;
  plane->width = top.trx1 - top.trx0;
  plane->height = top.try1 - top.try0;
  plane->irreversible = tc.transform == 0 ? 1 : 0;
  U64 samples = static_cast<U64>(plane->width) * plane->height;
  if (samples == 0) return JP2_OK;
  plane->data = JP2_Memory_Alloc(memory, samples * 4);
  if (plane->data == nullptr) return JP2_ERR_MEMORY;
  std::memset(plane->data, 0, samples * 4);
  U64 stride = plane->width;

  // The work area for the largest code-block of the bands used.
  U32 widest = 0, tallest = 0;
  for (U32 r = 0; r <= L; r++) {
    for (U64 p = 0; p < JP2_Resolution_Num_Precincts(&res[r]) && res[r].precincts != nullptr; p++) {
      for (U32 b = 0; b < res[r].num_bands; b++) {
        const JP2_Band& band = res[r].precincts[p].bands[b];
        if (band.blocks == nullptr) continue;
        widest = std::max(widest, band.blocks->cb_width);
        tallest = std::max(tallest, band.blocks->cb_height);
      }
    }
  }
  void* work = nullptr;
  if (widest != 0) {
    U64 bytes = JP2_EBCOT_Work_Area_Bytes(widest, (tallest + 3) / 4 * 4);
    work = JP2_Memory_Alloc(memory, bytes);
    if (work == nullptr) return JP2_ERR_MEMORY;
    std::memset(work, 0, bytes);
  }
  image->ebcot_buffer[0] = work;
  image->ebcot_buffer[1] = work == nullptr ? nullptr : static_cast<U8*>(work) + 4;
  // The 9-7 numeric form chosen here is the float one for every tile-component.
  tc.wide_arith = 1;

  // Accumulated band factors: 1 at L, times K per dimension of two samples or more above.
  float accumulated[JP2_MAX_LEVELS + 1];
  accumulated[L] = 1.0f;
  for (U32 r = L; r > 0; r--) {
    float f = accumulated[r];
    if (res[r].trx1 - res[r].trx0 >= 2) f *= s_K;
    if (res[r].try1 - res[r].try0 >= 2) f *= s_K;
    accumulated[r - 1] = f;
  }

  int result = JP2_OK;
  for (U32 r = 0; r <= L && result == JP2_OK; r++) {
    U32 lowWidth = r == 0 ? 0 : res[r - 1].trx1 - res[r - 1].trx0;
    U32 lowHeight = r == 0 ? 0 : res[r - 1].try1 - res[r - 1].try0;
    bool wide = res[r].trx1 - res[r].trx0 >= 2, tall = res[r].try1 - res[r].try0 >= 2;
    for (U64 p = 0; p < JP2_Resolution_Num_Precincts(&res[r]) && res[r].precincts != nullptr && result == JP2_OK; p++) {
      for (U32 b = 0; b < res[r].num_bands && result == JP2_OK; b++) {
        JP2_Band& band = res[r].precincts[p].bands[b];
        if (band.blocks == nullptr) continue;
        U32 slot = JP2_Resolution_Band_Slot(r, b);
        bool highX = slot == JP2_BAND_HL || slot == JP2_BAND_HH;
        bool highY = slot == JP2_BAND_LH || slot == JP2_BAND_HH;
        float factor = accumulated[r];
        if (r > 0) {
          if (wide) factor *= highX ? 1.0f / s_K : s_K;
          if (tall) factor *= highY ? 1.0f / s_K : s_K;
        }
        band.scaled_step = band.step * factor;
        double q = std::nearbyint(static_cast<double>(band.step_q28) * factor);
        band.scaled_step_q28 = static_cast<S32>(std::clamp(q, 1.0, 2147483647.0));
        U32 offX = highX ? lowWidth : 0, offY = highY ? lowHeight : 0;
        const U8* zc = JP2_Image_Zero_Coding_Table(image, slot);
        for (U32 i = 0; i < JP2_Band_Num_Blocks(&band); i++) {
          U32 bx, by, w, h;
          JP2_Block_Array_Get_Position(band.blocks, i, &bx, &by, &w, &h);
          if (w == 0 || h == 0 || JP2_Block_Array_Get_Passes_Read(band.blocks, i) == 0) continue;
          result = JP2_EBCOT_Decode_Block(image, &tc, &band, i, zc, tile.num_layers, memory, d->cache);
          if (result != JP2_OK) break;
          U32* first = JP2_EBCOT_First_Sample(work, w);
          U64 px = static_cast<U64>(bx) - res[r].band_x0[slot] + offX;
          U64 py = static_cast<U64>(by) - res[r].band_y0[slot] + offY;
          for (U32 y = 0; y < h; y++) {
            if (py + y >= plane->height) break;
            U32* row = static_cast<U32*>(plane->data) + (py + y) * stride;
            for (U32 x = 0; x < w && px + x < plane->width; x++) row[px + x] = JP2_EBCOT_Sample(first, w, x, y)[1];
          }
        }
      }
    }
  }
  image->ebcot_buffer[0] = image->ebcot_buffer[1] = nullptr;
  int released = s_free(memory, &work);
  if (result != JP2_OK) return result;
  if (released != JP2_OK) return released;

  // Synthesis, level by level.
  U32 longest = std::max(plane->width, plane->height);
  void* scratch = JP2_Memory_Alloc(memory, 8ull * std::max<U32>(longest, 1));
  if (scratch == nullptr) return JP2_ERR_MEMORY;
  for (U32 r = 1; r <= L; r++) {
    U32 w = res[r].trx1 - res[r].trx0, h = res[r].try1 - res[r].try0;
    if (plane->irreversible) {
      float* s = static_cast<float*>(scratch);
      JP2_Wavelet_Synthesis_97(static_cast<float*>(plane->data), stride, w, h, res[r].trx0, res[r].try0, s, s + longest);
    } else {
      S32* s = static_cast<S32*>(scratch);
      JP2_Wavelet_Synthesis_53(static_cast<S32*>(plane->data), stride, w, h, res[r].trx0, res[r].try0, s, s + longest);
    }
  }
  // The 9-7 planes come back to sample units: the float form holds v x 2^(32 - R - G).
  if (plane->irreversible) {
    float* f = static_cast<float*>(plane->data);
    int exponent = 32 - static_cast<int>(JP2_Image_Depth(image, c)) - static_cast<int>(tc.guard_bits);
    float unit = std::ldexp(1.0f, -exponent);
    for (U64 i = 0; i < samples; i++) f[i] *= unit;
  }
  return s_free(memory, &scratch);
}

// A sample as a rounded integer, floats clamped before conversion.
inline S64 s_value(const Plane& p, U64 i) {
  if (!p.irreversible) return static_cast<const S32*>(p.data)[i];
  float v = static_cast<const float*>(p.data)[i];
  if (!(v == v)) return 0;
  v = std::clamp(v, -4.0e18f, 4.0e18f);
  return static_cast<S64>(std::nearbyint(v));
}

// The inverse multiple-component transform of components 0-2 of a tile, in place.
void s_inverseMct(Plane* p) {
  U64 n = static_cast<U64>(p[0].width) * p[0].height;
  if (!p[0].irreversible) {
    S32* y = static_cast<S32*>(p[0].data);
    S32* cb = static_cast<S32*>(p[1].data);
    S32* cr = static_cast<S32*>(p[2].data);
    for (U64 i = 0; i < n; i++) {
      S64 g = static_cast<S64>(y[i]) - ((static_cast<S64>(cb[i]) + cr[i]) >> 2);
      S64 r = cr[i] + g, b = cb[i] + g;
      y[i] = static_cast<S32>(std::clamp<S64>(r, INT32_MIN, INT32_MAX));
      cb[i] = static_cast<S32>(std::clamp<S64>(g, INT32_MIN, INT32_MAX));
      cr[i] = static_cast<S32>(std::clamp<S64>(b, INT32_MIN, INT32_MAX));
    }
  } else {
    float* y = static_cast<float*>(p[0].data);
    float* cb = static_cast<float*>(p[1].data);
    float* cr = static_cast<float*>(p[2].data);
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

// Stores value in W bytes at out in the byte order asked for.
inline void s_pack(U8* out, U32 bytes, U64 value, bool big) {
  for (U32 i = 0; i < bytes; i++) {
    U32 shift = big ? 8 * (bytes - 1 - i) : 8 * i;
    out[i] = static_cast<U8>(value >> shift);
  }
}

}  // namespace

int JP2_Partial_Decoding_Region(JP2_Decomp* d, U32 x0, U32 x1, U32 y0, U32 y1) {
  JP2_Image* image = d->image;
  JP2_Format* format = d->format;
  JP2_Scale* scale = d->scale;
  if (image->tiles == nullptr) return JP2_ERR_HANDLE;
  if (scale->enlargement > 1) return JP2_ERR_UNSUPPORTED;
  U32 f = std::max<U32>(scale->reduction, 1);
  U32 k = 0;
  while ((U64{1} << k) < f) k++;
  U32 components = image->num_components;
  bool whole = x0 == x1 && y0 == y1;
  if (!whole && (x0 >= x1 || y0 >= y1)) return JP2_ERR_EMPTY_REGION;

  // Per component: its region in its own output grid.
  auto edge = [&](U32 c, U64 v, bool horizontal) -> U64 {
    U64 off = horizontal ? image->xosiz : image->yosiz;
    U64 r0 = horizontal ? image->xrsiz[0] : image->yrsiz[0];
    U64 rc = horizontal ? image->xrsiz[c] : image->yrsiz[c];
    U64 ref = off + v * r0 * f;
    return s_ceilDiv(ref, rc * f) - s_ceilDiv(off, rc * f);
  };
  U64 total = static_cast<U64>(components) * 4 * sizeof(U64);
  U64* bounds = static_cast<U64*>(JP2_Memory_Alloc(d->memory, total));
  if (bounds == nullptr) return JP2_ERR_MEMORY;
  int result = JP2_OK;
  for (U32 c = 0; c < components && result == JP2_OK; c++) {
    U64* b = bounds + 4 * c;
    if (whole) {
      b[0] = 0, b[1] = format->out_width[c], b[2] = 0, b[3] = format->out_height[c];
    } else {
      b[0] = std::min<U64>(edge(c, x0, true), format->out_width[c]);
      b[1] = std::min<U64>(edge(c, x1, true), format->out_width[c]);
      b[2] = std::min<U64>(edge(c, y0, false), format->out_height[c]);
      b[3] = std::min<U64>(edge(c, y1, false), format->out_height[c]);
    }
    if (b[0] >= b[1] || b[2] >= b[3]) result = JP2_ERR_EMPTY_REGION;
  }
  // The tiles that meet component 0's region.
  U8* wanted = nullptr;
  if (result == JP2_OK) {
    wanted = static_cast<U8*>(JP2_Memory_Alloc(d->memory, image->num_tiles));
    if (wanted == nullptr) result = JP2_ERR_MEMORY;
  }
  U8 maxLevels = 0;
  if (result == JP2_OK) {
    U64 ox = s_ceilDiv(format->comp_x0[0], f), oy = s_ceilDiv(format->comp_y0[0], f);
    for (U32 t = 0; t < image->num_tiles; t++) {
      const JP2_Component& tc = image->tiles[t].components[0];
      U64 tx0 = s_ceilDiv(tc.tcx0, f) - ox, tx1 = s_ceilDiv(tc.tcx1, f) - ox;
      U64 ty0 = s_ceilDiv(tc.tcy0, f) - oy, ty1 = s_ceilDiv(tc.tcy1, f) - oy;
      wanted[t] = tx0 < bounds[1] && tx1 > bounds[0] && ty0 < bounds[3] && ty1 > bounds[2] ? 1 : 0;
      for (U32 c = 0; c < components; c++)
        maxLevels = std::max<U8>(maxLevels, image->tiles[t].components[c].num_levels);
    }
    result = JP2_Decomp_Read_For_Tiles(d, wanted, maxLevels);
  }

  // Samples of one run: the widest tile-component line of 4-byte samples.
  U8* samples = nullptr;
  Plane* planes = nullptr;
  if (result == JP2_OK) {
    planes = static_cast<Plane*>(JP2_Memory_Alloc(d->memory, sizeof(Plane) * components));
    if (planes == nullptr) result = JP2_ERR_MEMORY;
    else
      for (U32 c = 0; c < components; c++) new (&planes[c]) Plane();
  }
  bool big = format->byte_order == 1;
  for (U32 t = 0; t < image->num_tiles && result == JP2_OK; t++) {
    JP2_Tile& tile = image->tiles[t];
    if (!wanted[t] || !tile.arrays_ready) continue;
    for (U32 c = 0; c < components && result == JP2_OK; c++) {
      U32 nl = tile.components[c].num_levels;
      if (k > nl) result = JP2_ERR_UNSUPPORTED;
      else result = s_rebuild(d, t, c, nl - k, &planes[c]);
    }
    if (result == JP2_OK && format->mct != 0 && tile.mct != 0 && components >= 3 && planes[0].data && planes[1].data &&
        planes[2].data) {
      if (planes[0].irreversible != planes[1].irreversible || planes[0].irreversible != planes[2].irreversible ||
          planes[0].width != planes[1].width || planes[0].width != planes[2].width ||
          planes[0].height != planes[1].height || planes[0].height != planes[2].height)
        result = JP2_ERR_CODESTREAM;
      else
        s_inverseMct(planes);
    }
    U32 longest = 0;
    for (U32 c = 0; c < components; c++) longest = std::max(longest, planes[c].width);
    if (result == JP2_OK && longest != 0) {
      samples = static_cast<U8*>(JP2_Memory_Alloc(d->memory, 4ull * longest));
      if (samples == nullptr) result = JP2_ERR_MEMORY;
    }
    // Delivery: channel by channel, line by line, each run clipped to the channel's region.
    for (U32 ch = 0; ch < components && result == JP2_OK; ch++) {
      U32 c = format->channel_map[ch];
      if (c >= components) continue;
      const Plane& p = planes[c];
      if (p.data == nullptr) continue;
      U32 depth = JP2_Image_Depth(image, c);
      bool sign = JP2_Image_Is_Signed(image, c);
      U32 bytes = depth <= 8 ? 1 : depth <= 16 ? 2 : 4;
      S64 low = sign ? -(S64{1} << (depth - 1)) : 0;
      S64 high = sign ? (S64{1} << (depth - 1)) - 1 : (S64{1} << depth) - 1;
      S64 shift = sign ? 0 : S64{1} << (depth - 1);
      U64* b = bounds + 4 * c;
      U64 col0 = p.x0 - s_ceilDiv(format->comp_x0[c], f);
      U64 row0 = p.y0 - s_ceilDiv(format->comp_y0[c], f);
      U64 from = std::max<U64>(col0, b[0]), to = std::min<U64>(col0 + p.width, b[1]);
      for (U32 y = 0; y < p.height && result == JP2_OK; y++) {
        result = JP2_Decomp_Check_Abort(d, t);
        if (result != JP2_OK) break;
        U64 row = row0 + y;
        if (row < b[2] || row >= b[3] || from >= to) continue;
        U64 base = static_cast<U64>(y) * p.width;
        for (U64 x = from; x < to; x++) {
          S64 v = std::clamp<S64>(s_value(p, base + (x - col0)) + shift, low, high);
          s_pack(samples + (x - from) * bytes, bytes, static_cast<U64>(v), big);
        }
        result = JP2_Write_Decomp_Output(d->writer, samples, static_cast<S16>(ch), static_cast<U32>(row),
                                         static_cast<U32>(from), static_cast<U32>(to - from));
      }
    }
    int released = s_free(d->memory, reinterpret_cast<void**>(&samples));
    for (U32 c = 0; c < components; c++) {
      int r = s_free(d->memory, &planes[c].data);
      if (released == JP2_OK) released = r;
    }
    if (result == JP2_OK) result = released;
  }
  if (planes != nullptr) {
    for (U32 c = 0; c < components; c++) s_free(d->memory, &planes[c].data);
    JP2_Memory_Free_Block(d->memory, planes);
  }
  if (samples != nullptr) JP2_Memory_Free_Block(d->memory, samples);
  if (wanted != nullptr) JP2_Memory_Free_Block(d->memory, wanted);
  JP2_Memory_Free_Block(d->memory, bounds);
  return result;
}
