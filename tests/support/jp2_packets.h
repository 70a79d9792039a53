// Hand-made packet headers for the JPEG 2000 decoder's tests, written with the decoder's own
// bit writer and tag-tree encoders (whose bit strings the tests check by hand first). The
// caller states every field: which code-blocks a layer includes, their zero bit-planes,
// passes, Lblock increments and each length field with its width.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/types.h"

// What one code-block contributes to one layer.
struct TEST_JP2_PacketBlock {
  U32 passes = 0;                              // new coding passes; 0: not included in this layer
  U32 lblock_increments = 0;                   // 1 bits before the 0 that ends the Lblock run
  std::vector<std::pair<U32, U32>> lengths;    // each segment's (length, bits of its field)
};

// The code-blocks of one band of the precinct, raster order.
struct TEST_JP2_PacketBand {
  U32 width = 0, height = 0;           // code-blocks across and down
  std::vector<U32> first_layer;        // per code-block the layer that first includes it (a large value: never)
  std::vector<U32> zero_bitplanes;     // per code-block
};

// The bits of a codeword of passes new passes (1 to 164), as '0'/'1' text.
std::string TEST_JP2_PassesCodeword(U32 passes);
// Header bytes from a text of '0' and '1' (other characters ignored): a 0 bit is stuffed
// after each byte 0xFF; the last byte is padded with 0 bits.
std::string TEST_JP2_Bits(const std::string& bits);

// Writes the packet headers of one precinct, layer after layer.
class TEST_JP2_PacketWriter {
 public:
  explicit TEST_JP2_PacketWriter(std::vector<TEST_JP2_PacketBand> bands);
  ~TEST_JP2_PacketWriter();
  TEST_JP2_PacketWriter(const TEST_JP2_PacketWriter&) = delete;
  TEST_JP2_PacketWriter& operator=(const TEST_JP2_PacketWriter&) = delete;
  // The header of the next layer: per band, per code-block its contribution. An empty list
  // writes the empty packet (one 0 bit). Bytes padded to the byte boundary (a byte 0xFF is
  // followed by its stuffed byte).
  std::string Layer(const std::vector<std::vector<TEST_JP2_PacketBlock>>& blocks);

 private:
  struct State;
  State* state_;
};
