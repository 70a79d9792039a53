// Resolutions of a tile-component.
#include "jp2/tier1/jp2_resolution.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/stream/jp2_memory.h"

namespace {

// ceil(value / 2^shift) for shifts up to 63.
U64 s_ceilShift(U64 value, U32 shift) { return (value + (1ull << shift) - 1) >> shift; }

// The bound of a band of decomposition level nb (1 to 32) on one axis: ceil((value -
// offset) / 2^nb) with offset 2^(nb - 1) for a high-pass direction, else 0.
U32 s_bandBound(U64 value, U32 nb, bool high) {
  // Adding 2^nb - 1 before the shift rounds the quotient up, and a high-pass direction takes its
  // offset off that addend, which stays at 0 or above for nb of at least 1. With value 5 and nb 1
  // the low band ends at (5 + 1) >> 1 = 3 and the high band at (5 + 0) >> 1 = 2, together the 5
  // samples.
  U64 add = (1ull << nb) - 1 - (high ? (1ull << (nb - 1)) : 0);
  return static_cast<U32>((value + add) >> nb);
}

}  // namespace

U32 JP2_Resolution_Band_Slot(U32 r, U32 b) { return r == 0 ? JP2_BAND_LL : b + 1; }

U64 JP2_Resolution_Num_Precincts(const JP2_Resolution* resolution) {
  return static_cast<U64>(resolution->nprec_w) * resolution->nprec_h;
}

int JP2_Resolution_Array_New(JP2_Resolution** resolutions, JP2_Memory* memory, const JP2_Image* image,
                             const JP2_Tile* tile, U32 component) {
  *resolutions = nullptr;
  const JP2_Component& tc = tile->components[component];
  U32 levels = tc.num_levels;
  void* block = JP2_Memory_Alloc(memory, static_cast<U64>(levels + 1) * sizeof(JP2_Resolution));
  if (block == nullptr) return JP2_ERR_MEMORY;
  JP2_Resolution* created = static_cast<JP2_Resolution*>(block);
  for (U32 r = 0; r <= levels; r++) {
    JP2_Resolution* res = new (&created[r]) JP2_Resolution{};
    // One byte holds both exponents, the horizontal one in the low four bits: 0x87 gives ppx 7 and
    // ppy 8.
    U32 sizes = tc.precinct_sizes[r];
    res->ppx = sizes & 0x0F;
    res->ppy = sizes >> 4;
    U32 above = r == 0 ? 0 : 1;
    // Above resolution 0 a precinct covers half its width in each band, so a code-block may be at
    // most 2^(ppx - 1) wide: ppx 5 cuts an exponent of 6 to 4. The test keeps ppx 0 from wrapping
    // below zero.
    res->cb_w_exp = std::min<U32>(tc.cb_width_exp, res->ppx >= above ? res->ppx - above : 0);
    res->cb_h_exp = std::min<U32>(tc.cb_height_exp, res->ppy >= above ? res->ppy - above : 0);
    U32 k = levels - r;
    res->trx0 = static_cast<U32>(s_ceilShift(tc.tcx0, k));
    res->try0 = static_cast<U32>(s_ceilShift(tc.tcy0, k));
    res->trx1 = static_cast<U32>(s_ceilShift(tc.tcx1, k));
    res->try1 = static_cast<U32>(s_ceilShift(tc.tcy1, k));
    if (r == 0) {
      res->num_bands = 1;
      res->band_x0[JP2_BAND_LL] = res->trx0;
      res->band_y0[JP2_BAND_LL] = res->try0;
      res->band_x1[JP2_BAND_LL] = res->trx1;
      res->band_y1[JP2_BAND_LL] = res->try1;
    } else {
      res->num_bands = 3;
      // The bands of resolution r lie one decomposition deeper than its own bounds, hence k + 1:
      // with 5 levels, resolution 5 has nb 1 and resolution 1 has nb 5.
      U32 nb = levels - r + 1;
      for (U32 slot = JP2_BAND_HL; slot <= JP2_BAND_HH; slot++) {
        bool highX = slot == JP2_BAND_HL || slot == JP2_BAND_HH;
        bool highY = slot == JP2_BAND_LH || slot == JP2_BAND_HH;
        res->band_x0[slot] = s_bandBound(tc.tcx0, nb, highX);
        res->band_y0[slot] = s_bandBound(tc.tcy0, nb, highY);
        res->band_x1[slot] = s_bandBound(tc.tcx1, nb, highX);
        res->band_y1[slot] = s_bandBound(tc.tcy1, nb, highY);
      }
    }
    // A resolution of zero width whose origin lies inside a precinct still has that one
    // precinct (marked empty); one whose origin is on the partition has none.
    res->nprec_w = static_cast<U32>(s_ceilShift(res->trx1, res->ppx) - (static_cast<U64>(res->trx0) >> res->ppx));
    // Rows are counted from the partition line at or above try0 to the one at or below try1: try0
    // 10, try1 70 and ppy 5 give 3 - 0 = 3.
    res->nprec_h = static_cast<U32>(s_ceilShift(res->try1, res->ppy) - (static_cast<U64>(res->try0) >> res->ppy));
    // The cast must come before the shift, which can reach 15 + 32 bits.
    res->step_x = static_cast<U64>(image->xrsiz[component]) << (res->ppx + k);
    res->step_y = static_cast<U64>(image->yrsiz[component]) << (res->ppy + k);
  }
  *resolutions = created;
  return JP2_OK;
}

int JP2_Resolution_Array_Delete(JP2_Resolution** resolutions, JP2_Memory* memory) {
  return JP2_Memory_Free(memory, resolutions);
}
