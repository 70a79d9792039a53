// A JPEG 2000 decoder on bytes in memory for the reading tests: started with the counting
// allocator, with direct access to its tiles and records, the reading of a decode, and the
// single steps of it (one tile-part header, a tile's arrays, one packet).
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_image.h"
#include "support/jp2_callbacks.h"

struct JP2_Resolution;
struct JP2_Precinct;
struct JP2_Band;
struct JP2_Block_Array;

struct TEST_JP2_Rig {
  TEST_JP2_Source source;
  TEST_JP2_Allocator allocator;
  JP2_Decomp_Handle handle = nullptr;
  int started = 0;

  explicit TEST_JP2_Rig(const std::string& bytes);
  // Ends the decoder; the test fails when End fails or bytes stay allocated.
  ~TEST_JP2_Rig();
  TEST_JP2_Rig(const TEST_JP2_Rig&) = delete;
  TEST_JP2_Rig& operator=(const TEST_JP2_Rig&) = delete;

  JP2_Image* Image() const { return handle->image; }
  JP2_Tile& Tile(U32 t) const { return handle->image->tiles[t]; }
  JP2_Component& Component(U32 t, U32 c) const { return handle->image->tiles[t].components[c]; }
  JP2_Resolution& Resolution(U32 t, U32 c, U32 r) const;
  JP2_Precinct& Precinct(U32 t, U32 c, U32 r, U32 p) const;
  JP2_Band& Band(U32 t, U32 c, U32 r, U32 p, U32 b) const;
  JP2_Block_Array& Blocks(U32 t, U32 c, U32 r, U32 p, U32 b) const;

  // A whole reading: every tile wanted (or those given), levels_to_decode for every
  // tile-component.
  int Read(const std::vector<U32>& tiles = {}, U8 levels = 32);
  // The single steps: returns to Start's state with tile wanted, reads the header of the
  // tile-part at position (when 0: the headers from the first tile-part up to the first of
  // the tile) and makes the tile's arrays and step sizes.
  int Prepare(U32 tile = 0, U32 position = 0);
  // The packet step at a cursor of tile.
  int Packet(U32 layer, U32 c = 0, U32 r = 0, U32 p = 0, U32 tile = 0);
};

// A codestream of one tile of width x height, one 8-bit component, LRCP with layers, levels
// decomposition levels, 64 x 64 code-blocks of the given style, SOP/EPH use as scod, no
// quantisation with 2 guard bits and exponent 8 in every band (so mag_bits is 9), and one
// tile-part with the given body.
std::string TEST_JP2_OneTile(U32 width, U32 height, U32 layers, U8 levels, U8 style, U8 scod, const std::string& body);
