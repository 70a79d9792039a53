/*
 * Puts one code-block's bytes into a generated codestream, lets the decoder build its arrays, then
 * overwrites the records so that the code-block decoder runs on exactly what a test states.
 * SetRecords comes before Decode, and Value, State and Values read the work area after it. That
 * area belongs to this object and is only lent to the image.
 */
#include "support/jp2_block_rig.h"

#include <gtest/gtest.h>

#include "jp2/tier1/jp2_band.h"
#include "jp2/tier1/jp2_block_array.h"
#include "jp2/tier1/jp2_ebcot.h"
#include "jp2/tier1/jp2_image.h"

// The bytes end right before the two-byte EOC marker, which gives body. The work area is sized for
// a height rounded up to whole stripes of four rows, so 5 counts as 8.
TEST_JP2_BlockRig::TEST_JP2_BlockRig(U32 w, U32 h, U8 style, const std::string& bytes, U32 layers)
    : codestream(TEST_JP2_OneTile(w, h, layers, 0, style, 0, bytes)),
      rig(codestream),
      width(w),
      height(h),
      body(static_cast<U32>(codestream.size() - 2 - bytes.size())),
      work(JP2_EBCOT_Work_Area_Bytes(w, (h + 3) / 4 * 4) / 4) {
  EXPECT_EQ(rig.started, 0);
  if (rig.started != 0) return;
  prepared = rig.Prepare();
  EXPECT_EQ(prepared, 0);
  rig.Image()->ebcot_buffer[0] = work.data();
  rig.Image()->ebcot_buffer[1] = work.data() + 1;
}

// Members are destroyed in reverse order, so work goes before rig; without this reset the image
// would still point into freed memory during its own teardown.
TEST_JP2_BlockRig::~TEST_JP2_BlockRig() {
  if (rig.handle != nullptr) rig.Image()->ebcot_buffer[0] = rig.Image()->ebcot_buffer[1] = nullptr;
}

void TEST_JP2_BlockRig::SetRecords(U32 passes, U32 bitplanes, const std::vector<U32>& segments,
                                   std::vector<U32> layers) {
  JP2_Block_Array& blocks = Blocks();
  JP2_Block_Array_Reset(&blocks);
  blocks.passes_read[0] = static_cast<U8>(passes);
  Band().num_bitplanes[0] = bitplanes;
  U32* lengths = JP2_Block_Array_Get_Segment_Length_Array(&blocks, 0);
  for (size_t s = 0; s < segments.size() && s < blocks.max_segments; s++) lengths[s] = segments[s];
  if (layers.empty()) layers.push_back(static_cast<U32>(codestream.size() - 2 - body));
  U32 at = body;
  // With body at 100, layers of 5 and 3 bytes are placed at 100 and 105; entries beyond the tile's
  // layers are dropped.
  for (U32 l = 0; l < layers.size() && l < blocks.num_layers; l++) {
    JP2_Block_Array_Set_Code_Length(&blocks, 0, l, layers[l]);
    JP2_Block_Array_Set_Code_Position(&blocks, 0, l, at);
    at += layers[l];
  }
}

int TEST_JP2_BlockRig::Decode(U32 slot) {
  JP2_Image* image = rig.Image();
  return JP2_EBCOT_Decode_Block(image, &Component(), &Band(), 0, JP2_Image_Zero_Coding_Table(image, slot),
                                rig.Tile(0).num_layers, rig.handle->memory, rig.handle->cache);
}

U32 TEST_JP2_BlockRig::State(U32 x, U32 y) const {
  void* area = const_cast<U32*>(work.data());
  return JP2_EBCOT_States(area, width, height)[JP2_EBCOT_Index(width, x, y)];
}

S32 TEST_JP2_BlockRig::Value(U32 x, U32 y) const {
  return static_cast<S32>(JP2_EBCOT_Coefficients(const_cast<U32*>(work.data()))[JP2_EBCOT_Index(width, x, y)]);
}

std::vector<S32> TEST_JP2_BlockRig::Values() const {
  std::vector<S32> values;
  for (U32 y = 0; y < height; y++) {
    for (U32 x = 0; x < width; x++) values.push_back(Value(x, y));
  }
  return values;
}
