/*
 * Packs one code-block with its records into bytes and, the other way, runs such bytes through the
 * code-block decoder with no codestream around them. The reader clamps the dimensions, checks that
 * the length tables are complete, builds the few objects the decoder needs by hand and copies the
 * coefficients out. The decoder's objects share one budgeted allocator and are released before its
 * live count is taken as the leak figure.
 */
#include "support/jp2_codeblock_input.h"

#include <cstdlib>
#include <cstring>

#include "jp2/tier1/jp2_band.h"
#include "jp2/tier1/jp2_block_array.h"
#include "jp2/stream/jp2_cache.h"
#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_ebcot.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/stream/jp2_read_data.h"
#include "support/jp2_counting_allocator.h"

namespace {

constexpr size_t s_HEADER = 10;

struct Source {
  const U8* data;
  size_t size;
};

U32 s_read(U8* destination, U32 offset, U32 count, JP2_Callback_Param param) {
  const Source* source = reinterpret_cast<const Source*>(param);
  // This test also keeps the subtraction below from wrapping.
  if (offset >= source->size) return 0;
  size_t available = source->size - offset < count ? source->size - offset : count;
  std::memcpy(destination, source->data + offset, available);
  return static_cast<U32>(available);
}

U32 s_u16(const U8* p) { return (static_cast<U32>(p[0]) << 8) | p[1]; }

U32 s_powerOfTwo(U32 value) {
  U32 p = 1;
  while (p < value) p <<= 1;
  return p;
}

std::string s_be16(U32 value) { return {static_cast<char>(value >> 8), static_cast<char>(value)}; }

}  // namespace

// Both dimensions and the layer count are stored less one, so layers must not be empty: the count
// byte would become 255, which reads back as 1 + 255 % 8 = 8 layers.
std::string TEST_JP2_WriteCodeblockInput(const TEST_JP2_CodeblockInput& input) {
  std::string out = s_be16(input.width - 1) + s_be16(input.height - 1);
  out += static_cast<char>(input.style);
  out += static_cast<char>((input.slot & 3) | (input.wide ? 4 : 0));
  out += static_cast<char>(input.bitplanes);
  out += static_cast<char>(input.roi_shift);
  out += static_cast<char>(input.passes);
  out += static_cast<char>(input.layers.size() - 1);
  for (U16 length : input.layers) out += s_be16(length);
  out += static_cast<char>(input.segments.size());
  for (U16 length : input.segments) out += s_be16(length);
  return out + input.data;
}

TEST_JP2_CodeblockOutcome TEST_JP2_RunCodeblockInput(const U8* data, size_t size) {
  TEST_JP2_CodeblockOutcome outcome;
  if (size < s_HEADER) return outcome;
  U32 width = s_u16(data) % 1024 + 1;
  U32 height = s_u16(data + 2) % 1024 + 1;
  U32 nominalWidth = s_powerOfTwo(width);
  // A 100 x 100 request has nominal sides of 128, and 128 x 128 exceeds 4096, so the height
  // becomes 4096 / 128 = 32. The quotient of two powers of two is a power of two itself, so the
  // cut height keeps the nominal size at the limit.
  if (s_powerOfTwo(height) * nominalWidth > 4096) height = 4096 / nominalWidth;
  U8 style = data[4] & 0x3F, slot = data[5] & 3, wide = (data[5] >> 2) & 1;
  U32 bitplanes = data[6], roi = data[7], passes = data[8], layers = 1 + data[9] % 8;
  size_t at = s_HEADER;
  // The one extra byte is the segment count, which is read right after the layer table.
  if (size < at + 2 * layers + 1) return outcome;
  std::vector<U32> lengths;
  for (U32 l = 0; l < layers; l++, at += 2) lengths.push_back(s_u16(data + at));
  U32 segmentCount = data[at++];
  if (size < at + 2 * segmentCount) return outcome;
  std::vector<U32> segments;
  for (U32 s = 0; s < segmentCount; s++, at += 2) segments.push_back(s_u16(data + at));
  outcome.parsed = true;
  outcome.width = width;
  outcome.height = height;

  Source source{data, size};
  TEST_JP2_BUDGET budget{0, size_t{64} << 20};
  JP2_Memory* memory = nullptr;
  JP2_Read_Data* readData = nullptr;
  JP2_Cache* cache = nullptr;
  JP2_Image* image = nullptr;
  JP2_Block_Array* blocks = nullptr;
  // The chain stops at the first failure and leaves the later pointers null; the deletes at the
  // end run on this path too.
  if (JP2_Memory_New(&memory, TEST_JP2_pvCountingMalloc, reinterpret_cast<JP2_Callback_Param>(&budget), TEST_JP2_s32CountingFree,
                     reinterpret_cast<JP2_Callback_Param>(&budget)) != JP2_OK ||
      JP2_Read_Data_New(&readData, memory, s_read, reinterpret_cast<JP2_Callback_Param>(&source)) != JP2_OK ||
      JP2_Cache_New(&cache, memory, readData, JP2_CACHE_STYLE_MEMORY, JP2_CACHE_BLOCK_SIZE, nullptr) != JP2_OK ||
      JP2_Image_New(&image, memory, 1) != JP2_OK) {
    outcome.result = JP2_ERR_MEMORY;
  }

  JP2_Component component{};
  component.roi_shift = static_cast<U8>(roi);
  component.transform = 1;
  component.wide_arith = wide;
  component.bypass = style & 1;
  component.reset = (style >> 1) & 1;
  component.termall = (style >> 2) & 1;
  component.vcausal = (style >> 3) & 1;
  component.pterm = (style >> 4) & 1;
  component.segsym = (style >> 5) & 1;
  JP2_Band band{};
  // The band is a grid of one code-block, so these two locals serve as its per-block arrays and 0
  // is the only valid index.
  U32 inclusion = 0, planes = bitplanes;
  band.ncb_w = band.ncb_h = 1;
  band.x1 = width;
  band.y1 = height;
  band.incl_layer = &inclusion;
  band.num_bitplanes = &planes;
  if (outcome.result == JP2_OK &&
      JP2_Block_Array_New(&blocks, memory, &component, &band, layers, nominalWidth, s_powerOfTwo(height)) != JP2_OK) {
    outcome.result = JP2_ERR_MEMORY;
  }
  void* work = nullptr;
  if (outcome.result == JP2_OK) {
    band.blocks = blocks;
    JP2_Block_Array_Add_Passes_Read(blocks, 0, passes);
    for (U32 s = 0; s < segments.size() && s < blocks->max_segments; s++)
      JP2_Block_Array_Add_Segment_Length(blocks, 0, s, segments[s]);
    // With two layers of 10 and 20 bytes and no segments, the tables end at 10 + 4 + 1 = 15, so
    // the layers start at 15 and 25.
    U64 position = at;
    for (U32 l = 0; l < layers; l++) {
      JP2_Block_Array_Set_Code_Length(blocks, 0, l, lengths[l]);
      JP2_Block_Array_Set_Code_Position(blocks, 0, l, static_cast<U32>(position));
      position += lengths[l];
    }
    // The work area of exactly this code-block, so that the sanitiser sees any write past it.
    work = std::malloc(JP2_EBCOT_Work_Area_Bytes(width, height));
    image->ebcot_buffer[0] = work;
    image->ebcot_buffer[1] = static_cast<U8*>(work) + 4;
    outcome.result = JP2_EBCOT_Decode_Block(image, &component, &band, 0, JP2_Image_Zero_Coding_Table(image, slot),
                                            layers, memory, cache);
    if (outcome.result == JP2_OK) {
      const U32* coefficients = JP2_EBCOT_Coefficients(work);
      for (U32 y = 0; y < height; y++) {
        for (U32 x = 0; x < width; x++)
          outcome.values.push_back(static_cast<S32>(coefficients[JP2_EBCOT_Index(width, x, y)]));
      }
    }
    // The work area comes from plain malloc, not from the decoder's memory object, so the image
    // must let go of it before it is deleted.
    image->ebcot_buffer[0] = image->ebcot_buffer[1] = nullptr;
  }
  std::free(work);
  JP2_Block_Array_Delete(&blocks, memory);
  JP2_Image_Delete(&image, memory);
  JP2_Cache_Delete(&cache);
  JP2_Read_Data_Delete(&readData, memory);
  JP2_Memory_Delete(&memory);
  // Taken only after the memory object itself is gone, when nothing of the decoder's should still
  // be live.
  outcome.leaked = budget.live;
  return outcome;
}
