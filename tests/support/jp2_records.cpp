/*
 * Copies what the decoder has stored about its packets into flat lists, then compares two such
 * copies. The snapshot walks tile, component, resolution, precinct, band and code-block in a fixed
 * order, and the comparison relies on it: entry i of one list is set against entry i of the other.
 * The copies own their values, so they can outlive the handle they were taken from.
 */
#include "support/jp2_records.h"

#include <sstream>

#include "jp2/tier1/jp2_band.h"
#include "jp2/tier1/jp2_block_array.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/tier1/jp2_precinct.h"
#include "jp2/tier1/jp2_resolution.h"

namespace {

// A space follows every number, the last one too, which is why the diff text below adds "/ "
// without a space in front.
std::string s_list(const std::vector<U32>& values) {
  std::ostringstream out;
  for (U32 v : values) out << v << ' ';
  return out.str();
}

}  // namespace

// The handle must already have its image, as it is read without a check.
TEST_JP2_Records TEST_JP2_Snapshot(JP2_Decomp_Handle handle, bool positions) {
  TEST_JP2_Records records;
  const JP2_Image* image = handle->image;
  for (U32 t = 0; t < image->num_tiles; t++) {
    const JP2_Tile& tile = image->tiles[t];
    // Without its arrays a tile has nothing to read below this point, so it adds no records at
    // all.
    if (!tile.arrays_ready) continue;
    for (U32 c = 0; c < image->num_components; c++) {
      const JP2_Component& tc = tile.components[c];
      // The bound is inclusive because n wavelet levels make n + 1 resolutions: 5 levels give r =
      // 0 to 5.
      for (U32 r = 0; r <= tc.num_levels; r++) {
        const JP2_Resolution& res = tc.resolutions[r];
        U64 count = JP2_Resolution_Num_Precincts(&res);
        for (U32 p = 0; p < count; p++) {
          const JP2_Precinct& precinct = res.precincts[p];
          TEST_JP2_PrecinctRecord pr;
          pr.tile = t;
          pr.component = c;
          pr.resolution = r;
          pr.precinct = p;
          pr.empty = precinct.empty;
          for (U32 l = 0; l < tile.num_layers; l++) {
            pr.processed.push_back(precinct.processed[l]);
            // A 0 is stored instead of leaving the entry out, so the lists keep one entry per
            // layer and two snapshots without positions still compare equal.
            pr.header_start.push_back(positions ? precinct.header_start[l] : 0);
          }
          records.precincts.push_back(pr);
          for (U32 b = 0; b < res.num_bands; b++) {
            const JP2_Band& band = precinct.bands[b];
            // A band can come without a block array; it is passed over, and the precinct's own
            // record is already stored by then.
            if (band.blocks == nullptr) continue;
            const JP2_Block_Array* blocks = band.blocks;
            for (U32 i = 0; i < blocks->num_blocks; i++) {
              TEST_JP2_BlockRecord br;
              br.tile = t;
              br.component = c;
              br.resolution = r;
              br.precinct = p;
              br.band = b;
              br.block = i;
              br.passes_read = blocks->passes_read[i];
              br.lblock = blocks->lblock[i];
              br.incl_layer = band.incl_layer[i];
              br.num_bitplanes = band.num_bitplanes[i];
              for (U32 l = 0; l < blocks->num_layers; l++) {
                // The layer arrays are flat, with all layers of one block side by side: with 3
                // layers, block 2 and layer 1 are at 2 * 3 + 1 = 7. The cast makes the product 64
                // bits wide, so large counts do not wrap.
                U64 at = static_cast<U64>(i) * blocks->num_layers + l;
                br.layer_passes.push_back(blocks->layer_passes[at]);
                br.layer_length.push_back(blocks->layer_length[at]);
                br.layer_position.push_back(positions ? blocks->layer_position[at] : 0);
              }
              // Takes all max_segments slots of the block, however many passes it has read, so a
              // difference in any slot counts.
              for (U32 s = 0; s < blocks->max_segments; s++)
                br.seg_length.push_back(blocks->seg_length[static_cast<U64>(i) * blocks->max_segments + s]);
              records.blocks.push_back(br);
            }
          }
        }
      }
    }
  }
  return records;
}

std::string TEST_JP2_RecordsDiff(const TEST_JP2_Records& a, const TEST_JP2_Records& b) {
  std::ostringstream out;
  // The sizes are compared first because the loops below index both lists with the same i, and a
  // shorter b would be read past its end.
  if (a.precincts.size() != b.precincts.size()) {
    out << "precincts: " << a.precincts.size() << " and " << b.precincts.size();
    return out.str();
  }
  if (a.blocks.size() != b.blocks.size()) {
    out << "code-blocks: " << a.blocks.size() << " and " << b.blocks.size();
    return out.str();
  }
  // Precincts are checked before code-blocks, so a difference in both is reported as the
  // precinct's.
  for (size_t i = 0; i < a.precincts.size(); i++) {
    const TEST_JP2_PrecinctRecord &x = a.precincts[i], &y = b.precincts[i];
    if (x == y) continue;
    out << "precinct t" << x.tile << " c" << x.component << " r" << x.resolution << " p" << x.precinct
        << ": processed " << s_list(x.processed) << "/ " << s_list(y.processed) << ", starts " << s_list(x.header_start)
        << "/ " << s_list(y.header_start);
    return out.str();
  }
  for (size_t i = 0; i < a.blocks.size(); i++) {
    const TEST_JP2_BlockRecord &x = a.blocks[i], &y = b.blocks[i];
    if (x == y) continue;
    // The place is taken from a, and each pair shows a's value before b's: "block t0 c1 r2 p0 b1
    // #3: passes 4/5" means that b read one pass more.
    out << "block t" << x.tile << " c" << x.component << " r" << x.resolution << " p" << x.precinct << " b" << x.band
        << " #" << x.block << ": passes " << x.passes_read << "/" << y.passes_read << ", lblock " << x.lblock << "/"
        << y.lblock << ", incl " << x.incl_layer << "/" << y.incl_layer << ", planes " << x.num_bitplanes << "/"
        << y.num_bitplanes << ", layer passes " << s_list(x.layer_passes) << "/ " << s_list(y.layer_passes)
        << ", lengths " << s_list(x.layer_length) << "/ " << s_list(y.layer_length) << ", positions "
        << s_list(x.layer_position) << "/ " << s_list(y.layer_position) << ", segments " << s_list(x.seg_length)
        << "/ " << s_list(y.seg_length);
    return out.str();
  }
  return "";
}
