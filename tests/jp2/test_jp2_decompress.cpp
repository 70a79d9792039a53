// The decoder's interface: start and end, properties, allocation failures.
#include <gtest/gtest.h>

#include <cstring>

#include "core/service/h_memory.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/jp2_decompress.h"
#include "jp2/output/jp2_format.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/output/jp2_scale.h"
#include "jp2/output/jp2_write.h"
#include "support/jp2_callbacks.h"
#include "support/jp2_writer.h"

namespace {

// A decoder started on bytes with the counting allocator (or the default callbacks).
struct Decoder {
  // The source and the allocator live beside the handle because the decoder keeps calling back
  // into them until End. End runs in the destructor body, before any member is destroyed.
  TEST_JP2_Source source;
  TEST_JP2_Allocator allocator;
  JP2_Decomp_Handle handle = nullptr;
  int started = 0;

  // Nothing is asserted here, since some tests want the start to fail; a test that needs a live
  // decoder checks started first. With defaults set, the counting allocator is not passed on, so
  // its live count says nothing about that run.
  explicit Decoder(const std::string& bytes, bool defaults = false) {
    source.bytes = bytes;
    started = TEST_JP2_Start(&handle, &source, defaults ? nullptr : &allocator);
  }
  // End has to come before the count, as it returns the decoder's blocks. After a failed start the
  // handle is null, and the count then checks that the start cleaned up after itself.
  ~Decoder() {
    if (handle != nullptr) {
      EXPECT_EQ(JP2_Decompress_End(handle), 0);
    }
    EXPECT_EQ(allocator.live, 0u);
  }
  std::intptr_t Get(S32 id, S32 tile = 0, S16 component = 0) {
    // The odd initial value makes a call that returns 0 without writing the result show up in the
    // caller's comparison.
    std::intptr_t value = -12345;
    EXPECT_EQ(JP2_Decompress_GetProp(handle, id, &value, tile, component), 0) << "property " << id;
    return value;
  }
  // Gives the return code alone, for ids and indices that are expected to fail; Get would record a
  // test failure for them.
  int Result(S32 id, S32 tile = 0, S16 component = 0) {
    std::intptr_t value = 0;
    return JP2_Decompress_GetProp(handle, id, &value, tile, component);
  }
  int Set(S32 id, std::intptr_t value) { return JP2_Decompress_SetProp(handle, id, value); }
};

// width x height with tiles of tw x th, components of 8 bits, the multiple-component
// transform as given.
std::string Tiled(U32 width, U32 height, U32 tw, U32 th, U32 components, U8 mct = 0, U32 x0 = 0, U32 y0 = 0) {
  TEST_JP2_Siz siz;
  // The size is the far edge on the reference grid, not the extent of the image: width 2 with x0 =
  // 1 leaves a single column.
  siz.xsiz = width;
  siz.ysiz = height;
  siz.xosiz = x0;
  siz.yosiz = y0;
  siz.xtsiz = tw;
  siz.ytsiz = th;
  // The first number is the bit depth minus one, so 7 means 8 bits; the two ones mean no
  // subsampling.
  for (U32 c = 0; c < components; c++) siz.components.push_back({7, 1, 1});
  // One tile-part is written however many tiles the grid has. That is enough for tests that start
  // a decoder and read its properties without decoding a tile.
  return TEST_JP2_Codestream(siz, TEST_JP2_PlainCOD(1, mct) + TEST_JP2_PlainQCD(1), {TEST_JP2_TilePart{}});
}

TEST(Jp2Start, WithoutReadCallbackOrHandlePointer) {
  TEST_JP2_Source source;
  // Any non-null value would do. It lets the test tell an untouched handle from one that was set
  // to null.
  JP2_Decomp_Handle sentinel = reinterpret_cast<JP2_Decomp_Handle>(&source);
  JP2_Decomp_Handle handle = sentinel;
  EXPECT_EQ(JP2_Decompress_Start(&handle, nullptr, 0, nullptr, 0, nullptr, 0), JP2_ERR_NO_READ_CALLBACK);
  EXPECT_EQ(handle, sentinel) << "the handle pointer is not written";
  EXPECT_EQ(JP2_Decompress_Start(nullptr, nullptr, 0, nullptr, 0, TEST_JP2_Read, TEST_JP2_Param(&source)),
            JP2_ERR_NULL_POINTER);
}

TEST(Jp2Start, ARawCodestreamIsNoJp2FileAndItsColourFollowsTheTransform) {
  Decoder grey(TEST_JP2_SimpleCodestream(16, 16));
  ASSERT_EQ(grey.started, 0);
  EXPECT_EQ(grey.Get(JP2_PROP_IS_JP2), 0);
  EXPECT_EQ(grey.Get(JP2_PROP_COLOUR_SPACE), JP2_COLOUR_GREY);
  Decoder rgb(Tiled(16, 16, 16, 16, 3, 0));
  ASSERT_EQ(rgb.started, 0);
  // Three components alone do not make the image RGB; without the transform flag it is still
  // reported as grey.
  EXPECT_EQ(rgb.Get(JP2_PROP_COLOUR_SPACE), JP2_COLOUR_GREY);
  Decoder transformed(Tiled(16, 16, 16, 16, 3, 1));
  ASSERT_EQ(transformed.started, 0);
  EXPECT_EQ(transformed.Get(JP2_PROP_COLOUR_SPACE), JP2_COLOUR_SRGB);
}

TEST(Jp2Start, StartFailuresLeaveNothing) {
  // Not a codestream: -19 with a null handle and every block returned.
  Decoder junk(std::string(64, '\x11') + std::string("\x00\x01", 2));
  // The 66 bytes reach well past offset 40, so this start fails on the content and not on the
  // length.
  EXPECT_EQ(junk.started, JP2_ERR_CODESTREAM);
  EXPECT_EQ(junk.handle, nullptr);
  EXPECT_EQ(junk.allocator.live, 0u);
  // Too short to hold Csiz at offset 40.
  Decoder empty(std::string(20, '\0'));
  EXPECT_EQ(empty.started, JP2_ERR_SHORT_READ);
  EXPECT_EQ(empty.handle, nullptr);
  // A multiple-component transform over one component.
  Decoder one(Tiled(16, 16, 16, 16, 1, 1));
  // The codestream is otherwise the same as the ones that start, so the transform flag over a
  // single component is what gets refused.
  EXPECT_EQ(one.started, JP2_ERR_COMPONENT_COUNT);
}

TEST(Jp2End, RefusesWhatIsNoDecoderAndPassesAFailingFreeUp) {
  EXPECT_EQ(JP2_Decompress_End(nullptr), JP2_ERR_HANDLE);
  U32 notADecoder[16] = {12345};
  EXPECT_EQ(JP2_Decompress_End(reinterpret_cast<JP2_Decomp_Handle>(notADecoder)), JP2_ERR_HANDLE);

  // The Decoder helper does not fit here, because its destructor expects every block to be
  // returned and this test leaves one behind on purpose.
  TEST_JP2_Source source;
  source.bytes = TEST_JP2_RichFile();
  TEST_JP2_Allocator allocator;
  JP2_Decomp_Handle handle = nullptr;
  ASSERT_EQ(TEST_JP2_Start(&handle, &source, &allocator), 0);
  // From here each free reports -77, which End must hand back unchanged instead of replacing it
  // with a code of its own.
  allocator.free_result = -77;
  EXPECT_EQ(JP2_Decompress_End(handle), -77);
  std::intptr_t value = 0;
  // The failed End must leave the handle's own block and its magic intact, otherwise the caller
  // could not call End again.
  EXPECT_EQ(JP2_Decompress_GetProp(handle, JP2_PROP_COMPONENTS, &value, 0, 0), 0) << "the handle is still a decoder";
  allocator.free_result = 0;
  EXPECT_EQ(JP2_Decompress_End(handle), 0) << "a second End releases the rest";
  // A single leftover shows that the first End stopped at the first failing free, and that the
  // second End did not offer that block again.
  EXPECT_EQ(allocator.blocks.size(), 1u) << "only the block whose free failed is left";
}

TEST(Jp2Properties, ReadOnlyUnknownAndUnavailableIds) {
  Decoder d(Tiled(64, 48, 32, 32, 3));
  ASSERT_EQ(d.started, 0);
  // 64 / 32 = 2 columns and 48 / 32 rounded up = 2 rows, so the tiles are 0 to 3.
  EXPECT_EQ(d.Get(JP2_PROP_TILES), 4);
  // Setting and getting classify ids separately. The tile count can be read, yet setting it gives
  // the unknown-property code and not the read-only one.
  EXPECT_EQ(d.Set(JP2_PROP_TILES, 1), JP2_ERR_PROPERTY);
  EXPECT_EQ(d.Set(JP2_PROP_WIDTH, 1), JP2_ERR_READ_ONLY);
  EXPECT_EQ(d.Set(76, 1), JP2_ERR_READ_ONLY);
  EXPECT_EQ(d.Set(63, 1), JP2_ERR_PROPERTY);
  EXPECT_EQ(d.Set(64, 1), JP2_ERR_PROPERTY);
  EXPECT_EQ(d.Set(40, 1), JP2_ERR_NOT_AVAILABLE);
  EXPECT_EQ(d.Set(65, 1), JP2_ERR_NOT_AVAILABLE);
  EXPECT_EQ(d.Set(99, 1), JP2_ERR_PROPERTY);
  // The codes differ from those of Set for the same id: 76 is read-only when set but unknown when
  // read, and 63 is unknown when set but not available when read.
  struct {
    S32 id;
    int result;
  } gets[] = {{65, JP2_ERR_NOT_AVAILABLE}, {76, JP2_ERR_PROPERTY},      {40, JP2_ERR_NOT_AVAILABLE},
              {43, JP2_ERR_NOT_AVAILABLE}, {63, JP2_ERR_NOT_AVAILABLE}, {64, JP2_ERR_NOT_AVAILABLE},
              {23, JP2_ERR_PROPERTY},      {24, JP2_ERR_PROPERTY},      {25, JP2_ERR_PROPERTY},
              {99, JP2_ERR_PROPERTY}};
  for (const auto& g : gets) EXPECT_EQ(d.Result(g.id), g.result) << g.id;
  // The tile and component are checked before the id.
  EXPECT_EQ(d.Result(99, 4, 0), JP2_ERR_TILE_INDEX);
  // With valid indices id 99 gives JP2_ERR_PROPERTY, as in the table above, so an index error here
  // proves the order of the checks. Component 3 is the first one past 0 to 2.
  EXPECT_EQ(d.Result(99, 0, 3), JP2_ERR_COMPONENT_INDEX);
  EXPECT_EQ(d.Result(JP2_PROP_WIDTH, 0, 3), JP2_ERR_COMPONENT_INDEX) << "beyond the output channels";
  EXPECT_EQ(d.Result(JP2_PROP_WIDTH, 0, -1), JP2_ERR_COMPONENT_INDEX);
  EXPECT_EQ(d.Result(JP2_PROP_WIDTH, 9, 1), 0) << "per component: the tile is not used";
  EXPECT_EQ(d.Result(JP2_PROP_COMPONENTS, 9, 9), 0) << "global";
  EXPECT_EQ(d.Result(JP2_PROP_ABORT_PARAM, 9, 0), JP2_ERR_TILE_INDEX) << "global but validated";
  // The last tile and the last component are still accepted, which pins the upper bounds from the
  // inside.
  EXPECT_EQ(d.Result(JP2_PROP_LEVELS, 3, 2), 0);
  EXPECT_EQ(JP2_Decompress_GetProp(d.handle, JP2_PROP_WIDTH, nullptr, 0, 0), JP2_ERR_NULL_POINTER);
  // Both the handle and the value pointer are null, and the handle is the one reported.
  EXPECT_EQ(JP2_Decompress_GetProp(nullptr, JP2_PROP_WIDTH, nullptr, 0, 0), JP2_ERR_HANDLE);
  EXPECT_EQ(JP2_Decompress_SetProp(nullptr, JP2_PROP_BYTE_ORDER, 0), JP2_ERR_HANDLE);
}

TEST(Jp2Properties, ColourSpaceByteOrderAndWideArithmetic) {
  Decoder d(TEST_JP2_SimpleCodestream(16, 16));
  ASSERT_EQ(d.started, 0);
  EXPECT_EQ(d.Set(JP2_PROP_COLOUR_SPACE, JP2_COLOUR_GREY), 0);
  // These are refused with a code of their own, apart from 21 below, which is treated as no colour
  // space value at all.
  for (S32 other : {20, 30, 40, 50, 60}) EXPECT_EQ(d.Set(JP2_PROP_COLOUR_SPACE, other), JP2_ERR_COLOUR_SPACE) << other;
  EXPECT_EQ(d.Set(JP2_PROP_COLOUR_SPACE, 21), JP2_ERR_VALUE);
  // The low 32 bits are 10, so a setter that narrowed the value before checking it would see a
  // plain 10. The shift needs an intptr_t wider than 32 bits.
  EXPECT_EQ(d.Set(JP2_PROP_COLOUR_SPACE, (std::intptr_t{1} << 32) + 10), JP2_ERR_VALUE) << "beyond 32 bits";
  U16 probe = 1;
  U8 first = 0;
  // The first byte of a 16-bit 1 is 1 on a little-endian machine. The property is then 0, and 1
  // stands for big-endian.
  std::memcpy(&first, &probe, 1);
  EXPECT_EQ(d.Get(JP2_PROP_BYTE_ORDER), first == 1 ? 0 : 1) << "the machine's order by default";
  EXPECT_EQ(d.Set(JP2_PROP_BYTE_ORDER, 2), JP2_ERR_VALUE);
  // Narrowed to 32 bits this would be 0, which is a valid byte order.
  EXPECT_EQ(d.Set(JP2_PROP_BYTE_ORDER, std::intptr_t{1} << 32), JP2_ERR_VALUE);
  EXPECT_EQ(d.Set(JP2_PROP_BYTE_ORDER, 1), 0);
  EXPECT_EQ(d.Get(JP2_PROP_BYTE_ORDER), 1);
  EXPECT_EQ(d.Set(JP2_PROP_BYTE_ORDER, 0), 0);
  EXPECT_EQ(d.Get(JP2_PROP_BYTE_ORDER), 0);
  EXPECT_EQ(d.Get(JP2_PROP_WIDE_ARITH), 0);
  // The value is kept as a flag: 5 is accepted and reads back as 1.
  EXPECT_EQ(d.Set(JP2_PROP_WIDE_ARITH, 5), 0);
  EXPECT_EQ(d.Get(JP2_PROP_WIDE_ARITH), 1);
}

TEST(Jp2Properties, APaletteAddsOneToTheColourSpace) {
  TEST_JP2_FileParts parts;
  // The palette has two entries of three columns, and the mapping sends component 0 through
  // columns 0, 1 and 2, so one coded component becomes three channels.
  parts.header_boxes = TEST_JP2_ColrEnum(0, 0, 16) + TEST_JP2_Pclr({7, 7, 7}, {{1, 2, 3}, {4, 5, 6}}) +
                       TEST_JP2_Cmap({{0, 1, 0}, {0, 1, 1}, {0, 1, 2}});
  Decoder d(TEST_JP2_Wrap(TEST_JP2_SimpleCodestream(16, 16), parts));
  ASSERT_EQ(d.started, 0);
  EXPECT_EQ(d.Get(JP2_PROP_COLOUR_SPACE), 21);
  // Set takes the base value 20 and refuses 21, so with a palette the value that Get returns
  // cannot be written back.
  EXPECT_EQ(d.Set(JP2_PROP_COLOUR_SPACE, 20), 0);
  EXPECT_EQ(d.Set(JP2_PROP_COLOUR_SPACE, 21), JP2_ERR_VALUE);
}

TEST(Jp2Properties, ReductionFollowsTheReferenceGrid) {
  Decoder d(Tiled(101, 51, 64, 32, 2));
  ASSERT_EQ(d.started, 0);
  EXPECT_EQ(d.Set(JP2_PROP_REDUCTION, 3), JP2_ERR_VALUE);
  EXPECT_EQ(d.Set(JP2_PROP_REDUCTION, 0), JP2_ERR_VALUE);
  EXPECT_EQ(d.Set(JP2_PROP_REDUCTION, std::intptr_t{1} << 33), JP2_ERR_VALUE);
  EXPECT_EQ(d.Set(JP2_PROP_REDUCTION, 2), 0);
  // Sizes round up: 101 / 2 gives 51 and 51 / 2 gives 26.
  EXPECT_EQ(d.Get(JP2_PROP_WIDTH, 0, 1), 51);
  EXPECT_EQ(d.Get(JP2_PROP_HEIGHT, 0, 1), 26);
  EXPECT_EQ(d.Set(JP2_PROP_REDUCTION, 64), 0);
  // Each factor applies to the full size and not to the previous result: 101 / 64 rounds up to 2,
  // while reducing the earlier 51 again would give 1.
  EXPECT_EQ(d.Get(JP2_PROP_WIDTH), 2);
  EXPECT_EQ(d.Get(JP2_PROP_HEIGHT), 1);
  EXPECT_EQ(d.Set(JP2_PROP_REDUCTION, 1), 0);
  EXPECT_EQ(d.Get(JP2_PROP_WIDTH), 101);
  EXPECT_EQ(d.Get(JP2_PROP_HEIGHT), 51);
}

TEST(Jp2Properties, AReductionThatLeavesAComponentNoColumn) {
  // One column at x = 1: ceil(2 / 2) = ceil(1 / 2).
  Decoder d(Tiled(2, 8, 2, 8, 1, 0, 1, 0));
  ASSERT_EQ(d.started, 0);
  // At full size the width is the far edge less the origin, 2 - 1 = 1.
  EXPECT_EQ(d.Get(JP2_PROP_WIDTH), 1);
  EXPECT_EQ(d.Set(JP2_PROP_REDUCTION, 2), JP2_ERR_SCALE);
  EXPECT_EQ(d.Get(JP2_PROP_WIDTH), 1) << "a refused factor changes nothing";
}

TEST(Jp2Properties, Enlargement) {
  Decoder d(Tiled(20, 10, 16, 16, 1));
  ASSERT_EQ(d.started, 0);
  // 64 is a power of two but too large, and gets another code than 6, 0 and -4, which are no
  // powers of two.
  EXPECT_EQ(d.Set(JP2_PROP_ENLARGEMENT, 64), JP2_ERR_SCALE);
  EXPECT_EQ(d.Set(JP2_PROP_ENLARGEMENT, 6), JP2_ERR_VALUE);
  EXPECT_EQ(d.Set(JP2_PROP_ENLARGEMENT, 0), JP2_ERR_VALUE);
  EXPECT_EQ(d.Set(JP2_PROP_ENLARGEMENT, -4), JP2_ERR_VALUE);
  EXPECT_EQ(d.Set(JP2_PROP_ENLARGEMENT, 32), 0);
  // The largest factor accepted here multiplies both sides: 20 * 32 = 640 and 10 * 32 = 320.
  EXPECT_EQ(d.Get(JP2_PROP_WIDTH), 640);
  EXPECT_EQ(d.Get(JP2_PROP_HEIGHT), 320);
  EXPECT_EQ(d.handle->scale->reduction, 1u);
  EXPECT_EQ(d.handle->scale->enlargement, 32u);
}

TEST(Jp2Properties, PrecinctSizes) {
  TEST_JP2_Siz siz;
  siz.xsiz = siz.ysiz = siz.xtsiz = siz.ytsiz = 64;
  siz.components = {{7, 1, 1}, {7, 1, 1}};
  // Each precinct byte holds the horizontal exponent in its low half and the vertical one in its
  // high half, lowest resolution first. Resolution 2 therefore reads 0x76 as 6 and 7. Component 1
  // gets its own coding style with 3 levels and no precinct bytes.
  std::string main = TEST_JP2_COD(1, 0, 1, 0, 2, 4, 4, 0, 1, "\x44\x55\x76") +
                     TEST_JP2_COC(1, false, 0, 3, 4, 4, 0, 1) + TEST_JP2_PlainQCD(3);
  Decoder d(TEST_JP2_Codestream(siz, main, {TEST_JP2_TilePart{}}));
  ASSERT_EQ(d.started, 0);
  U32 ppx = 99, ppy = 99;
  EXPECT_EQ(JP2_Decompress_GetPrecinct(d.handle, &ppx, &ppy, 0, 0, 2), 0);
  EXPECT_EQ(ppx, 6u);
  EXPECT_EQ(ppy, 7u);
  // Two levels give resolutions 0 to 2, so 3 is the first index out of range for component 0;
  // component 1 has one level more and accepts it.
  EXPECT_EQ(JP2_Decompress_GetPrecinct(d.handle, &ppx, &ppy, 0, 0, 3), JP2_ERR_RESOLUTION_INDEX);
  EXPECT_EQ(ppx, 0u) << "cleared before the checks";
  EXPECT_EQ(JP2_Decompress_GetPrecinct(d.handle, &ppx, &ppy, 0, 1, 3), 0) << "component 1 has 3 levels";
  // 15 is the exponent that applies when the coding style lists no precinct sizes.
  EXPECT_EQ(ppx, 15u);
  EXPECT_EQ(ppy, 15u);
  EXPECT_EQ(JP2_Decompress_GetPrecinct(d.handle, &ppx, &ppy, 0, 1, 4), JP2_ERR_RESOLUTION_INDEX);
  EXPECT_EQ(JP2_Decompress_GetPrecinct(d.handle, &ppx, &ppy, 0, 1, -1), JP2_ERR_RESOLUTION_INDEX);
  EXPECT_EQ(JP2_Decompress_GetPrecinct(d.handle, &ppx, &ppy, 0, -1, 0), JP2_ERR_COMPONENT_INDEX);
  EXPECT_EQ(JP2_Decompress_GetPrecinct(d.handle, &ppx, &ppy, 0, 2, 0), JP2_ERR_COMPONENT_INDEX);
  EXPECT_EQ(JP2_Decompress_GetPrecinct(d.handle, &ppx, &ppy, 1, 0, 0), JP2_ERR_TILE_INDEX);
  EXPECT_EQ(JP2_Decompress_GetPrecinct(d.handle, nullptr, &ppy, 0, 0, 0), JP2_ERR_NULL_POINTER);
}

TEST(Jp2Properties, TheCacheIsReplacedOnlyOnceTheNewOneExists) {
  Decoder d(TEST_JP2_RichFile());
  ASSERT_EQ(d.started, 0);
  U32 count = 0;
  const U8* data = nullptr;
  U32 length = 0;
  EXPECT_EQ(d.Set(JP2_PROP_CACHE, 0), 0);
  EXPECT_EQ(JP2_Decompress_GetXML_Num(d.handle, &count), 0) << "the walk after the codestream reads without a cache";
  EXPECT_EQ(count, 2u);
  size_t before = d.source.calls.size();
  EXPECT_EQ(JP2_Decompress_GetXML_Data(d.handle, 0, &data, &length), 0);
  // The number of source calls for one fetch is the yardstick: the same fetch repeated must cost
  // exactly as many again if nothing is kept.
  size_t first = d.source.calls.size() - before;
  EXPECT_EQ(JP2_Decompress_GetXML_Data(d.handle, 0, &data, &length), 0);
  // Without this the next check would also hold if neither fetch had read anything.
  EXPECT_GT(first, 0u);
  EXPECT_EQ(d.source.calls.size(), before + 2 * first) << "every read goes to the source";
  // Only the very next allocation fails, the one for the new cache, so the later Set with the same
  // value can succeed.
  d.allocator.fail_at = d.allocator.allocations + 1;
  EXPECT_EQ(d.Set(JP2_PROP_CACHE, 1), JP2_ERR_MEMORY);
  EXPECT_EQ(JP2_Decompress_GetXML_Data(d.handle, 1, &data, &length), 0) << "the old cache still works";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), "<after/>");
  EXPECT_EQ(d.Set(JP2_PROP_CACHE, 1), 0);
  EXPECT_EQ(JP2_Decompress_GetXML_Data(d.handle, 0, &data, &length), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), "<before/>");
}

// Output and abort callbacks that record what they were called with.
struct Seen {
  JP2_Callback_Param param = 0;
  void* opaque = nullptr;
  U32 tile = 0;
  S16 channel = 0;
  U32 row = 0, column = 0, count = 0;
};
// The record is global because the callbacks are plain functions and their one parameter is itself
// under test, so it cannot carry a pointer to the record.
Seen s_seen;

S32 RecordOutput(const void*, S16 channel, U32 row, U32 column, U32 count, JP2_Callback_Param param) {
  s_seen.param = param;
  s_seen.channel = channel;
  s_seen.row = row;
  s_seen.column = column;
  s_seen.count = count;
  // A value that is neither 0 nor an error code, so the test can see that it is passed through
  // unchanged.
  return 5;
}

S32 RecordAbort(JP2_Callback_Param param, void* opaque, U32 tile) {
  s_seen.param = param;
  s_seen.opaque = opaque;
  s_seen.tile = tile;
  // Non-zero asks the decoder to stop; the caller sees JP2_ERR_ABORTED and not this 1.
  return 1;
}

TEST(Jp2Properties, CallbacksAndParametersKeepTheirFullWidth) {
  Decoder d(TEST_JP2_SimpleCodestream(16, 16));
  ASSERT_EQ(d.started, 0);
  // Both parameters need more than 32 bits, so a property stored or returned through a 32-bit type
  // would come back changed. They also differ from each other, which shows a mix-up of the two
  // callbacks.
  const std::intptr_t outputParam = static_cast<std::intptr_t>(0x123456789ABCull);
  const std::intptr_t abortParam = static_cast<std::intptr_t>(0xFEDCBA98765ull);
  std::intptr_t output = reinterpret_cast<std::intptr_t>(&RecordOutput);
  std::intptr_t abort = reinterpret_cast<std::intptr_t>(&RecordAbort);
  EXPECT_EQ(d.Set(JP2_PROP_OUTPUT_CALLBACK, output), 0);
  EXPECT_EQ(d.Set(JP2_PROP_OUTPUT_PARAM, outputParam), 0);
  EXPECT_EQ(d.Set(JP2_PROP_ABORT_CALLBACK, abort), 0);
  EXPECT_EQ(d.Set(JP2_PROP_ABORT_PARAM, abortParam), 0);
  EXPECT_EQ(d.Get(JP2_PROP_OUTPUT_CALLBACK), output);
  EXPECT_EQ(d.Get(JP2_PROP_OUTPUT_PARAM), outputParam);
  EXPECT_EQ(d.Get(JP2_PROP_ABORT_CALLBACK), abort);
  EXPECT_EQ(d.Get(JP2_PROP_ABORT_PARAM), abortParam);
  U8 samples[4] = {};
  // The writer is called directly, without decoding anything. The four numbers are all different,
  // so swapped arguments would be noticed.
  EXPECT_EQ(JP2_Write_Decomp_Output(d.handle->writer, samples, 2, 7, 3, 4), 5) << "the callback's result";
  EXPECT_EQ(s_seen.param, outputParam);
  EXPECT_EQ(s_seen.channel, 2);
  EXPECT_EQ(s_seen.row, 7u);
  EXPECT_EQ(s_seen.column, 3u);
  EXPECT_EQ(s_seen.count, 4u);
  EXPECT_EQ(JP2_Decomp_Check_Abort(d.handle, 0), JP2_ERR_ABORTED);
  EXPECT_EQ(s_seen.param, abortParam);
  // The abort callback gets the decoder's own handle besides the user's parameter.
  EXPECT_EQ(s_seen.opaque, static_cast<void*>(d.handle));
  EXPECT_EQ(d.Set(JP2_PROP_ABORT_CALLBACK, 0), 0);
  EXPECT_EQ(JP2_Decomp_Check_Abort(d.handle, 0), 0) << "no callback: go on";
}

TEST(Jp2Memory, TheDefaultAllocatorRefusesWhatThePoolsCannotHold) {
  TEST_JP2_Icc icc;
  icc.device_class = 0x6D6E7472;  // 'mntr': no tag table needed
  // Large enough that the default allocator has to refuse: twice 800000 is 1600000 bytes in one
  // request.
  icc.length = 800000;
  TEST_JP2_FileParts parts;
  parts.header_boxes = TEST_JP2_ColrIcc(0, 0, TEST_JP2_IccProfile(icc));
  std::string file = TEST_JP2_Wrap(TEST_JP2_SimpleCodestream(16, 16), parts);
  std::vector<S32> pools;
  // The free space of each pool is noted before the start. Pools count from 1 and the vector from
  // 0, hence the pool - 1 below.
  for (U32 pool = 1; pool <= H_MEMORY_POOLS; pool++) pools.push_back(H_MEMORY_s32PoolAvailable(pool));
  {
    // The inner scope ends this decoder before the pools are compared with their earlier state.
    Decoder pooled(file, true);
    EXPECT_EQ(pooled.started, JP2_ERR_MEMORY) << "twice the profile is beyond the largest pool block";
    EXPECT_EQ(pooled.handle, nullptr);
  }
  for (U32 pool = 1; pool <= H_MEMORY_POOLS; pool++)
    EXPECT_EQ(H_MEMORY_s32PoolAvailable(pool), pools[pool - 1]) << pool;
  // The same file starts with the counting allocator, so the refusal above came from the pool
  // sizes and not from the file.
  Decoder counted(file);
  EXPECT_EQ(counted.started, 0);
}

TEST(Jp2Memory, TheMainMemoryFollowsTheWidestTile) {
  TEST_JP2_Siz siz;
  siz.xsiz = 40;
  siz.ysiz = 30;
  // The nominal tile is vastly larger than the 40 x 30 image. Buffers sized from it instead of
  // from the part the image covers would be enormous.
  siz.xtsiz = siz.ytsiz = 1u << 30;
  siz.components = {{7, 1, 1}};
  Decoder d(TEST_JP2_Codestream(siz, TEST_JP2_PlainCOD(1) + TEST_JP2_PlainQCD(1), {TEST_JP2_TilePart{}}));
  ASSERT_EQ(d.started, 0);
  // 43 words are 172 bytes, in keeping with the 40 columns of the image and not with a tile width
  // of 1 << 30.
  EXPECT_EQ(d.handle->format->line_words, 43u);
  EXPECT_LT(d.handle->format->line_words * 4u, 1024u);
  EXPECT_LT(d.allocator.largest_request, 20000u);
}

// Fails each allocation of a successful start in turn: -1, a null handle, nothing live.
void FailEachAllocation(const std::string& bytes) {
  // A first, undisturbed run counts the allocations. The loop relies on the same bytes leading to
  // the same sequence of allocations each time.
  U64 total = 0;
  {
    Decoder d(bytes);
    ASSERT_EQ(d.started, 0);
    total = d.allocator.allocations;
  }
  // Keeps the loop from passing without having tested anything, as it would with a total of 0.
  ASSERT_GT(total, 5u);
  for (U64 n = 1; n <= total; n++) {
    TEST_JP2_Source source;
    source.bytes = bytes;
    TEST_JP2_Allocator allocator;
    allocator.fail_at = n;
    // The handle starts out non-null, so finding null afterwards proves that the failed start
    // wrote it.
    JP2_Decomp_Handle handle = reinterpret_cast<JP2_Decomp_Handle>(&source);
    EXPECT_EQ(TEST_JP2_Start(&handle, &source, &allocator), JP2_ERR_MEMORY) << "allocation " << n;
    EXPECT_EQ(handle, nullptr) << "allocation " << n;
    // When allocation n fails, the n - 1 blocks obtained before it must all have been returned.
    EXPECT_EQ(allocator.live, 0u) << "allocation " << n;
  }
}

TEST(Jp2Memory, EveryFailedAllocationOfStartIsMinus1) {
  // A wrapped file and a raw codestream are both run, since the boxes around the codestream make
  // start do additional work.
  FailEachAllocation(TEST_JP2_RichFile());
  FailEachAllocation(TEST_JP2_RichCodestream());
}

TEST(Jp2Handle, EveryEntryPointChecksTheMagic) {
  // Zeroed memory apart from the first word, which does not hold a decoder's magic.
  U32 notADecoder[64] = {67891};
  JP2_Decomp_Handle fake = reinterpret_cast<JP2_Decomp_Handle>(notADecoder);
  // All the result variables are real, so the handle is the only thing these calls can object to.
  U32 v = 0, h = 0, count = 0;
  std::intptr_t value = 0;
  const U8* data = nullptr;
  U8* profile = nullptr;
  const JP2_Palette* palette = nullptr;
  JP2_LAB lab;
  EXPECT_EQ(JP2_Decompress_GetResolution(fake, &v, &h, nullptr, 0, 0), JP2_ERR_HANDLE);
  EXPECT_EQ(JP2_Decompress_GetResolution(nullptr, &v, &h, nullptr, 0, 0), JP2_ERR_HANDLE);
  EXPECT_EQ(JP2_Decompress_GetProp(fake, 3, &value, 0, 0), JP2_ERR_HANDLE);
  EXPECT_EQ(JP2_Decompress_SetProp(fake, 21, 0), JP2_ERR_HANDLE);
  EXPECT_EQ(JP2_Decompress_GetXML_Num(fake, &count), JP2_ERR_HANDLE);
  EXPECT_EQ(JP2_Decompress_GetXML_Data(fake, 0, &data, &count), JP2_ERR_HANDLE);
  EXPECT_EQ(JP2_Decompress_GetICC(fake, &profile, &count), JP2_ERR_HANDLE);
  EXPECT_EQ(JP2_Decompress_GetLAB(fake, &lab), JP2_ERR_HANDLE);
  EXPECT_EQ(JP2_Decompress_GetPalette(fake, &palette), JP2_ERR_HANDLE);
  EXPECT_EQ(JP2_Decompress_No_Colour_Transform(fake), JP2_ERR_HANDLE);
  EXPECT_EQ(JP2_Decompress_End(fake), JP2_ERR_HANDLE);
}

}  // namespace
