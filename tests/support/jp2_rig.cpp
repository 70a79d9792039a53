/*
 * Runs the decoder over bytes in memory, as a whole or in single steps, so that a test can look
 * into its records in between. The constructor starts the handle, and the accessors chain from
 * tile down to block array by plain indexing. Read does a whole reading, while Prepare sets up one
 * tile, after which Packet can run at a cursor the test picks.
 */
#include "support/jp2_rig.h"

#include <gtest/gtest.h>

#include "jp2/tier1/jp2_band.h"
#include "jp2/tier1/jp2_block_array.h"
#include "jp2/stream/jp2_codestream.h"
#include "jp2/output/jp2_dequant.h"
#include "jp2/tier1/jp2_precinct.h"
#include "jp2/tier1/jp2_prog.h"
#include "jp2/tier1/jp2_resolution.h"
#include "jp2/tier1/jp2_tile.h"
#include "support/jp2_writer.h"

TEST_JP2_Rig::TEST_JP2_Rig(const std::string& bytes) {
  source.bytes = bytes;
  started = TEST_JP2_Start(&handle, &source, &allocator);
}

TEST_JP2_Rig::~TEST_JP2_Rig() {
  // A failed start may leave no handle to end; the live bytes are checked either way, so a leak on
  // that path fails the test too.
  if (handle != nullptr) {
    EXPECT_EQ(JP2_Decompress_End(handle), 0);
  }
  EXPECT_EQ(allocator.live, 0u);
}

JP2_Resolution& TEST_JP2_Rig::Resolution(U32 t, U32 c, U32 r) const { return Component(t, c).resolutions[r]; }

JP2_Precinct& TEST_JP2_Rig::Precinct(U32 t, U32 c, U32 r, U32 p) const { return Resolution(t, c, r).precincts[p]; }

JP2_Band& TEST_JP2_Rig::Band(U32 t, U32 c, U32 r, U32 p, U32 b) const { return Precinct(t, c, r, p).bands[b]; }

JP2_Block_Array& TEST_JP2_Rig::Blocks(U32 t, U32 c, U32 r, U32 p, U32 b) const { return *Band(t, c, r, p, b).blocks; }

int TEST_JP2_Rig::Read(const std::vector<U32>& tiles, U8 levels) {
  // An empty list marks every tile, {2} of four tiles gives 0, 0, 1, 0; the numbers index the
  // array and must lie below num_tiles.
  std::vector<U8> wanted(Image()->num_tiles, tiles.empty() ? 1 : 0);
  for (U32 t : tiles) wanted[t] = 1;
  return JP2_Decomp_Read_For_Tiles(handle, wanted.data(), levels);
}

int TEST_JP2_Rig::Prepare(U32 tile, U32 position) {
  int result = JP2_Image_Decomp_Reset_Decoding_Handle(handle);
  if (result != JP2_OK) return result;
  JP2_Image* image = Image();
  for (U32 t = 0; t < image->num_tiles; t++) {
    image->tiles[t].wanted = t == tile ? 1 : 0;
    for (U32 c = 0; c < image->num_components; c++) image->tiles[t].components[c].levels_to_decode = 32;
  }
  // From the first tile-part, headers are read until one of the tile.
  U32 at = position != 0 ? position : handle->first_tile_part;
  for (;;) {
    U32 next = 0, isot = 0;
    result = JP2_Codestream_Read_Tile_Header(handle, &next, at, &isot);
    if (result != JP2_OK) return result;
    if (isot == tile) break;
    // A given position has one try, so a header of another tile there is an error; the search ends
    // with the same error once next is 0.
    if (position != 0 || next == 0) return JP2_ERR_INTERNAL;
    at = next;
  }
  result = JP2_Tile_Allocate_Resolution_to_Block_Arrays(image->tiles, handle->memory, image, tile);
  if (result != JP2_OK) return result;
  return JP2_Dequant_Calculate_Step_Sizes(image, &image->tiles[tile]);
}

int TEST_JP2_Rig::Packet(U32 layer, U32 c, U32 r, U32 p, U32 tile) {
  JP2_Tile& owner = Tile(tile);
  owner.cur_layer = static_cast<U16>(layer);
  owner.cur_comp = static_cast<U16>(c);
  owner.cur_res = static_cast<U8>(r);
  owner.cur_precinct = p;
  return _JP2_Prog_Decomp_Packet(handle, Resolution(tile, c, r).num_bands, tile);
}

std::string TEST_JP2_OneTile(U32 width, U32 height, U32 layers, U8 levels, U8 style, U8 scod, const std::string& body) {
  TEST_JP2_Siz siz;
  siz.xsiz = siz.xtsiz = width;
  siz.ysiz = siz.ytsiz = height;
  siz.components = {{7, 1, 1}};
  // LL and three bands per level need 3 * levels + 1 exponent bytes, 7 for two levels, each 8 << 3
  // = 0x40.
  std::string main = TEST_JP2_COD(scod, 0, static_cast<U16>(layers), 0, levels, 4, 4, style, 1) +
                     TEST_JP2_QCD(0x40, std::string(3u * levels + 1, '\x40'));
  TEST_JP2_TilePart part;
  part.body = body;
  return TEST_JP2_Codestream(siz, main, {part});
}
