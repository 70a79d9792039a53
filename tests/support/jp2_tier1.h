// Tier-1 fixtures of the JPEG 2000 decoder's tests: an MQ encoder and a raw bit writer as the
// arithmetic coder's encoding procedures define them, a code-block encoder written straight
// from the bit-plane coding rules (sample arrays, no stripe cells) in every code-block style,
// and the decoding of every code-block of a read codestream through the code-block decoder.
// Nothing here uses GoogleTest, so that benchmarks can use it too.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "jp2/jp2_decompress.h"

// Code-block style bits as COD and COC carry them.
constexpr U8 TEST_JP2_STYLE_BYPASS = 0x01;
constexpr U8 TEST_JP2_STYLE_RESET = 0x02;
constexpr U8 TEST_JP2_STYLE_TERMALL = 0x04;
constexpr U8 TEST_JP2_STYLE_VCAUSAL = 0x08;
constexpr U8 TEST_JP2_STYLE_PTERM = 0x10;
constexpr U8 TEST_JP2_STYLE_SEGSYM = 0x20;

// The MQ encoder of one code-block: 19 contexts at their initial states, segments started and
// flushed one after another (the contexts keep their states across segments).
struct TEST_JP2_MqEncoder {
  U32 index[19];
  U32 mps[19];
  U32 a = 0x8000, c = 0, ct = 12;
  std::string out;  // a spare byte in front, then the segment's bytes

  TEST_JP2_MqEncoder();
  void ResetContexts();
  void SetContext(U32 context, U32 state, U32 mps_value);
  void Start();
  void Encode(U32 context, U32 decision);
  // Terminates the segment and returns its bytes.
  std::string Finish();

 private:
  void Renormalise();
  void ByteOut();
};

// Raw bits of the arithmetic-coding bypass: most significant first, a byte after 0xFF holds
// only 7 bits; the last byte is padded with 0-bits.
struct TEST_JP2_RawWriter {
  std::string out;
  U32 bits = 0, filled = 0, capacity = 8;
  void Put(U32 bit);
  std::string Finish();
};

// A code-block to encode: width x height values row by row (sign and magnitude), the band
// kind of its zero-coding contexts (0 LL and LH, 1 HL, 2 HH), the code-block style, the
// passes to write (-1 all), the four bits written after each clean-up pass with segmentation
// symbols, and the bit-planes to code (0: as many as the largest magnitude needs).
struct TEST_JP2_BlockSpec {
  U32 width = 0, height = 0;
  std::vector<S32> values;
  U32 band_kind = 0;
  U8 style = 0;
  S32 passes = -1;
  U32 segsym = 0xA;
  U32 planes = 0;
};

struct TEST_JP2_CodedBlock {
  std::string bytes;               // every codeword segment, in order
  std::vector<U32> segments;       // their lengths
  std::vector<U32> pass_segments;  // per pass: the segment it lies in
  U32 planes = 0;                  // bit-planes coded: num_bitplanes of the code-block
  U32 passes = 0;
};

TEST_JP2_CodedBlock TEST_JP2_EncodeBlock(const TEST_JP2_BlockSpec& spec);

// The lowest bit-plane the passes of a code-block reach: first - ceil((passes - 1) / 3).
S32 TEST_JP2_LowestPlane(S32 first, U32 passes);

// One code-block decoded through JP2_EBCOT_Decode_Block from the records of a reading.
struct TEST_JP2_DecodedBlock {
  U32 tile = 0, component = 0, resolution = 0, precinct = 0, band = 0, block = 0;
  U32 x0 = 0, y0 = 0, width = 0, height = 0;  // on the band grid
  S32 first_plane = 0;                          // roi_shift - 1 + num_bitplanes
  U32 passes = 0;
  int result = 0;
  std::vector<S32> values;  // width x height, row by row (kept when asked for)
};

// Decodes every code-block with coding passes of every band of resolutions 0 to max_resolution
// of every tile that has its arrays (after JP2_Decomp_Read_For_Tiles), each tile with a work
// area of 32 x (widest + 2) x (tallest / 4 + 2) bytes (tallest rounded up to a multiple of 4)
// over its code-blocks. Code-blocks without passes are left out.
std::vector<TEST_JP2_DecodedBlock> TEST_JP2_DecodeBlocks(JP2_Decomp_Handle handle, bool keep_values = true,
                                                         U32 max_resolution = 32);
