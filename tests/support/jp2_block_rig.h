// One hand-made code-block in front of the JPEG 2000 code-block decoder: a one-tile codestream
// without wavelet levels whose band holds one code-block of width x height, with the bytes of
// the code-block as its tile-part body, read up to its arrays (no packet is parsed). The test
// states the code-block's records (passes, bit-planes, segment lengths, layer contributions)
// and decodes it into a work area of its own.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "support/jp2_rig.h"

struct JP2_Band;
struct JP2_Block_Array;

struct TEST_JP2_BlockRig {
  std::string codestream;
  TEST_JP2_Rig rig;
  U32 width, height;
  U32 body;  // offset of the code-block's bytes in the codestream
  std::vector<U32> work;
  int prepared = -1;

  // style: the code-block style of the COD segment; layers of the tile.
  TEST_JP2_BlockRig(U32 width, U32 height, U8 style, const std::string& bytes, U32 layers = 1);
  ~TEST_JP2_BlockRig();

  JP2_Component& Component() const { return rig.Component(0, 0); }
  JP2_Band& Band() const { return rig.Band(0, 0, 0, 0, 0); }
  JP2_Block_Array& Blocks() const { return rig.Blocks(0, 0, 0, 0, 0); }

  // The records of code-block 0: passes read, num_bitplanes, segment lengths, and the bytes of
  // each layer as lengths (layer l then starts where layer l - 1 ended in the body; empty: one
  // layer with every byte given).
  void SetRecords(U32 passes, U32 bitplanes, const std::vector<U32>& segments, std::vector<U32> layers = {});
  // Decodes code-block 0 with the zero-coding table of band slot (JP2_BAND_*).
  int Decode(U32 slot = 0);
  // After a decode: the value delivered for sample (x, y), and its state word.
  S32 Value(U32 x, U32 y) const;
  U32 State(U32 x, U32 y) const;
  std::vector<S32> Values() const;
};
