// Tile-components.
#include "jp2/tier1/jp2_component.h"

#include <algorithm>
#include <new>

#include "jp2/tier1/jp2_band.h"
#include "jp2/tier1/jp2_block_array.h"
#include "jp2/jp2_decompress.h"
#include "jp2/output/jp2_format.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/tier1/jp2_precinct.h"
#include "jp2/tier1/jp2_resolution.h"

namespace {

// Works out the bounds of a tile's components and builds or frees the tree below each:
// resolutions, precincts, bands, block arrays. Tile bounds are divided by the component's
// subsampling, rounding up, so neighbouring tiles meet without gap or overlap. The component array
// comes first, as the tree hangs on its records, and the tree must be freed before the array.
// Building goes from the top down and freeing from the bottom up, since each level holds the only
// pointers to the next.
U32 s_ceilDiv(U64 a, U64 b) { return static_cast<U32>((a + b - 1) / b); }

}  // namespace

int JP2_Component_Array_New(JP2_Component** components, JP2_Memory* memory, const JP2_Image* image, U32 tile,
                            JP2_Format* format) {
  *components = nullptr;
  U32 count = image->num_components;
  void* block = JP2_Memory_Alloc(memory, static_cast<U64>(count) * sizeof(JP2_Component));
  if (block == nullptr) return JP2_ERR_MEMORY;
  JP2_Component* created = static_cast<JP2_Component*>(block);
  const JP2_Tile& owner = image->tiles[tile];
  bool firstRow = tile < image->num_tiles_x;
  bool firstColumn = tile % image->num_tiles_x == 0;
  for (U32 c = 0; c < count; c++) {
    JP2_Component* component = new (&created[c]) JP2_Component{};
    // With xrsiz = 2, a tile from 0 to 5 gets columns 0 to 3 and its neighbour from 5 to 10 gets 3
    // to 5: widths 3 and 2.
    component->tcx0 = s_ceilDiv(owner.tx0, image->xrsiz[c]);
    component->tcy0 = s_ceilDiv(owner.ty0, image->yrsiz[c]);
    component->tcx1 = s_ceilDiv(owner.tx1, image->xrsiz[c]);
    component->tcy1 = s_ceilDiv(owner.ty1, image->yrsiz[c]);
    component->width = component->tcx1 - component->tcx0;
    component->height = component->tcy1 - component->tcy0;
    component->out_width = component->line_width = component->width;
    component->out_height = component->line_height = component->height;
    component->row_step = 1;
    component->remaining_reduction = 1;
    component->wide_arith = 1;
    if (firstRow) {
      // The first row's widths add up to the component's full width, as the first column's heights
      // do to its height. Making the same tile's components twice would count it twice.
      format->comp_width[c] += component->width;
      format->out_width[c] += component->width;
    }
    if (firstColumn) {
      format->comp_height[c] += component->height;
      format->out_height[c] += component->height;
    }
    if (tile == 0) {
      format->comp_x0[c] = component->tcx0;
      format->comp_y0[c] = component->tcy0;
    }
  }
  *components = created;
  return JP2_OK;
}

// Frees the component records alone; a resolution tree still hanging on one would lose its only
// pointer.
int JP2_Component_Array_Delete(JP2_Component** components, JP2_Memory* memory) {
  return JP2_Memory_Free(memory, components);
}

int JP2_Component_Allocate_Resolution_to_Block_Arrays(JP2_Component* components, JP2_Memory* memory,
                                                      const JP2_Image* image, U32 tile, U32 component) {
  const JP2_Tile& owner = image->tiles[tile];
  JP2_Component& tc = components[component];
  int result = JP2_Resolution_Array_New(&tc.resolutions, memory, image, &owner, component);
  if (result != JP2_OK) return result;
  // A reading that ends after the resolutions a reduced decode keeps gives the finer ones no
  // precincts, bands or code-blocks.
  U32 resolutions = tc.num_levels + 1u;
  // With 5 levels and read_top = 2, three resolutions get precincts instead of six.
  if (owner.read_reduced) resolutions = std::min<U32>(resolutions, owner.read_top + 1u);
  for (U32 r = 0; r < resolutions; r++) {
    JP2_Resolution& res = tc.resolutions[r];
    // An empty resolution gets no precinct array; its count of 0 also keeps the second loop from
    // touching it.
    if (JP2_Resolution_Num_Precincts(&res) == 0) continue;
    if ((result = JP2_Precinct_Array_New(&res.precincts, memory, &owner, &res)) != JP2_OK) return result;
  }
  for (U32 r = 0; r < resolutions; r++) {
    JP2_Resolution& res = tc.resolutions[r];
    U64 count = JP2_Resolution_Num_Precincts(&res);
    for (U64 p = 0; p < count; p++) {
      JP2_Precinct& precinct = res.precincts[p];
      if ((result = JP2_Band_Array_New(&precinct.bands, memory, &res, &precinct)) != JP2_OK) return result;
      for (U32 b = 0; b < res.num_bands; b++) {
        JP2_Band& band = precinct.bands[b];
        // Needed because JP2_Block_Array_New refuses a band without code-blocks with an error.
        if (JP2_Band_Num_Blocks(&band) == 0) continue;
        result = JP2_Block_Array_New(&band.blocks, memory, &tc, &band, owner.num_layers, 1u << res.cb_w_exp,
                                     1u << res.cb_h_exp);
        if (result != JP2_OK) return result;
      }
    }
  }
  return JP2_OK;
}

int JP2_Component_Free_Resolution_to_Block_Arrays(JP2_Component* components, JP2_Memory* memory, const JP2_Image*,
                                                  U32, U32 component) {
  JP2_Component& tc = components[component];
  if (tc.resolutions == nullptr) return JP2_OK;
  // Walks all levels, not only those a reduced reading filled; the null test on precincts passes
  // over the rest.
  U32 resolutions = tc.num_levels + 1u;
  for (U32 r = 0; r < resolutions; r++) {
    JP2_Resolution& res = tc.resolutions[r];
    if (res.precincts == nullptr) continue;
    U64 count = JP2_Resolution_Num_Precincts(&res);
    for (U64 p = 0; p < count; p++) {
      // A null band array counts as success, so precincts whose bands were not made do not stop
      // the walk.
      int result = JP2_Band_Array_Delete(&res.precincts[p].bands, memory, res.num_bands);
      if (result != JP2_OK) return result;
    }
    // Only now, as the precinct records hold the band pointers just used.
    int result = JP2_Precinct_Array_Delete(&res.precincts, memory);
    if (result != JP2_OK) return result;
  }
  return JP2_Resolution_Array_Delete(&tc.resolutions, memory);
}
