// The code-block decoder on hand-made code-blocks: every code-block style and band kind against
// the tests' own bit-plane encoder, partial stripes, context resets, the vertically causal
// context, segmentation symbols, cut segments, empty code-blocks, the reconstruction value,
// the bit-plane limit and allocation failures; and hand-written code-blocks after every pass, pinned.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "jp2/tier1/jp2_band.h"
#include "jp2/tier1/jp2_block_array.h"
#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_ebcot.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/tier1/jp2_resolution.h"
#include "support/jp2_block_rig.h"
#include "support/jp2_tier1.h"

namespace {

// Seeded values: mostly small with a few large ones and many zeros, as wavelet coefficients.
std::vector<S32> Values(U32 width, U32 height, U32 seed, U32 bits = 9) {
  std::vector<S32> values(static_cast<size_t>(width) * height);
  U32 state = seed * 2654435761u + 7;
  for (S32& v : values) {
    state = state * 1664525u + 1013904223u;
    U32 r = state >> 8;
    U32 magnitude = (r % 4 == 0) ? 0 : (r >> 3) % (1u << ((r >> 2) % (bits + 1)));
    v = (r & 0x100000) ? -static_cast<S32>(magnitude) : static_cast<S32>(magnitude);
  }
  return values;
}

TEST_JP2_BlockSpec Spec(U32 width, U32 height, U8 style, std::vector<S32> values, U32 kind = 0) {
  TEST_JP2_BlockSpec spec;
  spec.width = width;
  spec.height = height;
  spec.style = style;
  spec.values = std::move(values);
  spec.band_kind = kind;
  return spec;
}

// The band slot whose zero-coding table belongs to a band kind.
U32 Slot(U32 kind) { return kind == 0 ? JP2_BAND_LL : kind == 1 ? JP2_BAND_HL : JP2_BAND_HH; }

// Encodes spec and decodes it through a rig of its own; the values delivered.
struct Trip {
  TEST_JP2_CodedBlock coded;
  TEST_JP2_BlockRig block;
  int result = -1;
  explicit Trip(const TEST_JP2_BlockSpec& spec)
      : coded(TEST_JP2_EncodeBlock(spec)), block(spec.width, spec.height, spec.style, coded.bytes) {
    block.SetRecords(coded.passes, coded.planes, coded.segments);
  }
  std::vector<S32> Decode(U32 kind = 0) {
    result = block.Decode(Slot(kind));
    return block.Values();
  }
};

TEST(Jp2Ebcot, EveryStyleAndBandKindRoundTrips) {
  struct Size {
    U32 w, h;
  } sizes[] = {{16, 16}, {7, 5}, {33, 10}, {1, 9}};
  for (U32 style = 0; style < 64; style++) {
    for (const Size& size : sizes) {
      U32 kind = (style + size.w) % 3;
      TEST_JP2_BlockSpec spec = Spec(size.w, size.h, static_cast<U8>(style), Values(size.w, size.h, style + size.h), kind);
      spec.values[size.w * size.h / 2] = -300;
      Trip trip(spec);
      ASSERT_GE(trip.coded.passes, 13u) << "bypass needs raw passes";
      EXPECT_EQ(trip.Decode(kind), spec.values) << "style " << style << " size " << size.w << "x" << size.h;
      EXPECT_EQ(trip.result, 0);
    }
  }
}

TEST(Jp2Ebcot, SegmentsOfTheStylesAsEncoded) {
  // The encoder's segmentation, which the decoder follows: bypass alone, 16 passes: 0-9 MQ,
  // 10-11 raw, 12 MQ, 13-14 raw, 15 MQ; with termination every pass is a segment.
  TEST_JP2_BlockSpec spec = Spec(8, 8, TEST_JP2_STYLE_BYPASS, Values(8, 8, 3));
  spec.passes = 16;
  TEST_JP2_CodedBlock bypass = TEST_JP2_EncodeBlock(spec);
  EXPECT_EQ(bypass.pass_segments, (std::vector<U32>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 3, 3, 4}));
  spec.style = TEST_JP2_STYLE_BYPASS | TEST_JP2_STYLE_TERMALL;
  TEST_JP2_CodedBlock both = TEST_JP2_EncodeBlock(spec);
  EXPECT_EQ(both.segments.size(), 16u);
  for (U32 style : {U32{TEST_JP2_STYLE_BYPASS}, U32{TEST_JP2_STYLE_BYPASS | TEST_JP2_STYLE_TERMALL}}) {
    spec.style = static_cast<U8>(style);
    Trip trip(spec);
    std::vector<S32> values = trip.Decode();
    EXPECT_EQ(trip.result, 0);
    // Sixteen passes end with a clean-up pass on bit-plane first - 5.
    S32 lowest = TEST_JP2_LowestPlane(static_cast<S32>(trip.coded.planes) - 1, 16);
    for (size_t i = 0; i < values.size(); i++) {
      S32 error = std::abs(values[i] - spec.values[i]);
      EXPECT_LT(error, 1 << lowest) << i;
    }
  }
}

TEST(Jp2Ebcot, LayersAreJoinedInOrder) {
  TEST_JP2_BlockSpec spec = Spec(16, 12, TEST_JP2_STYLE_TERMALL, Values(16, 12, 21));
  TEST_JP2_CodedBlock coded = TEST_JP2_EncodeBlock(spec);
  U32 total = static_cast<U32>(coded.bytes.size());
  TEST_JP2_BlockRig block(16, 12, spec.style, coded.bytes, 4);
  block.SetRecords(coded.passes, coded.planes, coded.segments, {total / 3, 0, total - total / 3 - 5, 5});
  EXPECT_EQ(block.Decode(), 0);
  EXPECT_EQ(block.Values(), spec.values);
}

TEST(Jp2Ebcot, HeightFiveSecondStripeHasOneRow) {
  // Row 4 alone in the second stripe, with nothing significant around it: its samples are
  // coded one by one, never in run-length mode.
  std::vector<S32> values(8 * 5, 0);
  values[4 * 8 + 3] = 5;
  values[4 * 8 + 6] = -2;
  values[1 * 8 + 0] = 9;
  for (U8 style : {U8{0}, TEST_JP2_STYLE_VCAUSAL}) {
    TEST_JP2_BlockSpec spec = Spec(8, 5, style, values);
    Trip trip(spec);
    EXPECT_EQ(trip.Decode(), values);
    for (U32 x = 0; x < 8; x++) {
      for (U32 y = 5; y < 8; y++) {
        U32 state = trip.block.State(x, y);
        EXPECT_EQ(state & (JP2_EBCOT_OUTSIDE | JP2_EBCOT_SIGNIFICANT | JP2_EBCOT_VISITED), JP2_EBCOT_OUTSIDE);
        EXPECT_EQ(trip.block.Value(x, y), 0);
      }
    }
  }
}

TEST(Jp2Ebcot, ResetAfterEveryPass) {
  TEST_JP2_BlockSpec spec = Spec(16, 16, TEST_JP2_STYLE_RESET, Values(16, 16, 5));
  Trip trip(spec);
  EXPECT_EQ(trip.Decode(), spec.values);
  // The same bytes read without the resets come out different.
  trip.block.Component().reset = 0;
  EXPECT_NE(trip.Decode(), spec.values);
}

TEST(Jp2Ebcot, VerticallyCausalContextIgnoresTheStripeBelow) {
  std::vector<S32> values = Values(12, 16, 9);
  // Significant samples in row 0 of stripes 2 to 4 under row 3 of the stripe above.
  for (U32 x = 0; x < 12; x += 2) values[4 * 12 + x] = values[8 * 12 + x] = 300;
  TEST_JP2_BlockSpec spec = Spec(12, 16, TEST_JP2_STYLE_VCAUSAL, values);
  Trip causal(spec);
  EXPECT_EQ(causal.Decode(), values);
  for (U32 y = 3; y < 12; y += 4) {
    for (U32 x = 0; x < 12; x++) EXPECT_EQ(causal.block.State(x, y) & 0xE0, 0u) << x << "," << y;
  }
  causal.block.Component().vcausal = 0;
  EXPECT_NE(causal.Decode(), values);

  spec.style = 0;
  Trip plain(spec);
  EXPECT_EQ(plain.Decode(), values);
  U32 seen = 0;
  for (U32 x = 0; x < 12; x++) seen |= plain.block.State(x, 3) & 0xE0;
  EXPECT_NE(seen, 0u) << "without the causal context row 3 sees the stripe below";
}

TEST(Jp2Ebcot, AnySegmentationSymbolIsAccepted) {
  for (U32 symbol : {0xAu, 0x5u, 0x0u, 0xFu, 0x3u}) {
    for (U8 style : {TEST_JP2_STYLE_SEGSYM, static_cast<U8>(TEST_JP2_STYLE_SEGSYM | TEST_JP2_STYLE_TERMALL)}) {
      TEST_JP2_BlockSpec spec = Spec(16, 8, style, Values(16, 8, 11));
      spec.segsym = symbol;
      Trip trip(spec);
      EXPECT_EQ(trip.Decode(), spec.values) << symbol;
      EXPECT_EQ(trip.result, 0);
    }
  }
}

TEST(Jp2Ebcot, NoPassesOrNoBitPlaneGiveZeros) {
  TEST_JP2_BlockSpec spec = Spec(8, 8, 0, Values(8, 8, 13));
  Trip trip(spec);
  std::vector<S32> zeros(64, 0);
  struct Case {
    U32 passes, planes;
  } cases[] = {{0, trip.coded.planes}, {trip.coded.passes, 0}};
  for (const Case& c : cases) {
    std::fill(trip.block.work.begin(), trip.block.work.end(), 0xA5A5A5A5u);
    trip.block.SetRecords(c.passes, c.planes, trip.coded.segments);
    EXPECT_EQ(trip.Decode(), zeros);
    EXPECT_EQ(trip.result, 0);
  }
}

TEST(Jp2Ebcot, NewlySignificantSampleHoldsThreeHalves) {
  struct Case {
    U32 bits;
    S32 expected;  // (1 << p) | ((1 << p) >> 1), p the top bit-plane
  } cases[] = {{7, 96}, {1, 1}, {2, 3}};
  for (const Case& c : cases) {
    std::vector<S32> values = Values(16, 8, 17, c.bits);
    values[0] = -((1 << c.bits) - 1);
    TEST_JP2_BlockSpec spec = Spec(16, 8, 0, values);
    spec.passes = 1;
    Trip trip(spec);
    ASSERT_EQ(trip.coded.planes, c.bits);
    std::vector<S32> decoded = trip.Decode();
    S32 top = 1 << (c.bits - 1);
    for (size_t i = 0; i < values.size(); i++) {
      S32 magnitude = std::abs(values[i]);
      S32 expected = magnitude >= top ? (values[i] < 0 ? -c.expected : c.expected) : 0;
      EXPECT_EQ(decoded[i], expected) << i;
    }
  }
}

TEST(Jp2Ebcot, CutTerminatedSegmentStopsAfterItsPass) {
  for (U8 style : {TEST_JP2_STYLE_TERMALL, static_cast<U8>(TEST_JP2_STYLE_TERMALL | TEST_JP2_STYLE_BYPASS)}) {
    TEST_JP2_BlockSpec spec = Spec(16, 16, style, Values(16, 16, 23));
    TEST_JP2_CodedBlock coded = TEST_JP2_EncodeBlock(spec);
    const U32 cut = 8;  // pass 8's segment arrives half
    U32 before = 0;
    for (U32 s = 0; s < cut; s++) before += coded.segments[s];
    U32 arrived = before + coded.segments[cut] / 2;
    TEST_JP2_BlockRig block(16, 16, style, coded.bytes);
    block.SetRecords(coded.passes, coded.planes, coded.segments, {arrived});
    block.rig.source.bytes.resize(block.body + arrived);  // the input ends inside segment 8
    ASSERT_EQ(JP2_Decompress_SetProp(block.rig.handle, JP2_PROP_CACHE, 0), 0);
    JP2_Block_Array_Set_Code_Length(&block.Blocks(), 0, 0, static_cast<U32>(coded.bytes.size()));
    ASSERT_EQ(block.Decode(), 0);
    std::vector<S32> cutShort = block.Values();
    EXPECT_NE(cutShort, spec.values);
    // The same as decoding the passes up to the cut one: nothing after it was decoded.
    block.SetRecords(cut + 1, coded.planes, coded.segments, {static_cast<U32>(coded.bytes.size())});
    ASSERT_EQ(block.Decode(), 0);
    EXPECT_EQ(block.Values(), cutShort);
    // Segment lengths that end where the bytes end leave no negative count: the later passes
    // then run on empty segments, and the block comes out otherwise.
    std::vector<U32> ending(coded.segments.begin(), coded.segments.begin() + cut);
    ending.push_back(arrived - before);
    block.SetRecords(coded.passes, coded.planes, ending, {static_cast<U32>(coded.bytes.size())});
    ASSERT_EQ(block.Decode(), 0);
    EXPECT_NE(block.Values(), cutShort);
  }
}

TEST(Jp2Ebcot, CutSingleSegmentLeavesZeros) {
  TEST_JP2_BlockSpec spec = Spec(16, 16, 0, Values(16, 16, 29));
  Trip trip(spec);
  ASSERT_EQ(trip.coded.segments.size(), 1u);
  U32 length = trip.coded.segments[0];
  trip.block.rig.source.bytes.resize(trip.block.body + length - 1);
  ASSERT_EQ(JP2_Decompress_SetProp(trip.block.rig.handle, JP2_PROP_CACHE, 0), 0);
  std::fill(trip.block.work.begin(), trip.block.work.end(), 0x5A5A5A5Au);
  EXPECT_EQ(trip.Decode(), std::vector<S32>(256, 0));
  EXPECT_EQ(trip.result, 0);
}

TEST(Jp2Ebcot, MorePassesThanBitPlanesOrSegments) {
  // 200 passes announced for 4 bit-planes (10 passes): decoding ends below bit-plane 0. With
  // termination each pass wants a segment; entries past the last are empty.
  for (U8 style : {U8{0}, TEST_JP2_STYLE_TERMALL, static_cast<U8>(TEST_JP2_STYLE_TERMALL | TEST_JP2_STYLE_BYPASS)}) {
    TEST_JP2_BlockSpec spec = Spec(8, 8, style, Values(8, 8, 31, 4));
    spec.values[0] = 15;
    Trip trip(spec);
    ASSERT_EQ(trip.coded.planes, 4u);
    trip.block.SetRecords(200, 4, trip.coded.segments);
    EXPECT_EQ(trip.Decode(), spec.values);
    EXPECT_EQ(trip.result, 0);
    // 30 bit-planes of noise: every pass of 255 runs on empty segments.
    trip.block.SetRecords(255, 30, trip.coded.segments);
    trip.Decode();
    EXPECT_EQ(trip.result, 0);
  }
}

TEST(Jp2Ebcot, FirstBitPlaneAbove30IsRefused) {
  // The region-of-interest shift lifts the coded bit-planes: 8 planes under a shift of 23 put
  // the first on bit-plane 30, the highest a magnitude holds; 24 would put it on 31.
  std::vector<S32> values = Values(8, 8, 37, 8);
  values[5] = 255;
  TEST_JP2_BlockSpec spec = Spec(8, 8, 0, values);
  Trip trip(spec);
  ASSERT_EQ(trip.coded.planes, 8u);
  trip.block.Component().roi_shift = 23;
  EXPECT_EQ(trip.Decode(), values);
  EXPECT_EQ(trip.result, 0);
  trip.block.Component().roi_shift = 24;
  U64 allocations = trip.block.rig.allocator.allocations;
  EXPECT_EQ(trip.block.Decode(), JP2_ERR_CODESTREAM);
  EXPECT_EQ(trip.block.rig.allocator.allocations, allocations);
  trip.block.Component().roi_shift = 0;
  trip.block.SetRecords(trip.coded.passes, 32, trip.coded.segments);
  EXPECT_EQ(trip.block.Decode(), JP2_ERR_CODESTREAM);
}

TEST(Jp2Ebcot, MaxshiftRestoresTheRegion) {
  // Region coefficients come up by the shift, background ones stay below 2^shift.
  std::vector<S32> values = Values(8, 8, 41, 4);
  std::vector<S32> coded(values);
  for (size_t i = 0; i < values.size(); i += 3) coded[i] = values[i] * 32;  // the region, shift 5
  TEST_JP2_BlockSpec spec = Spec(8, 8, 0, coded);
  Trip trip(spec);
  ASSERT_GT(trip.coded.planes, 5u);
  trip.block.Component().roi_shift = 5;
  trip.block.SetRecords(trip.coded.passes, trip.coded.planes - 5, trip.coded.segments);
  std::vector<S32> decoded = trip.Decode();
  EXPECT_EQ(decoded, values);
}

TEST(Jp2Ebcot, FailedAllocationsReleaseEverything) {
  TEST_JP2_BlockSpec spec = Spec(16, 16, 0, Values(16, 16, 43));
  Trip trip(spec);
  TEST_JP2_Allocator& allocator = trip.block.rig.allocator;
  // The code buffer, the one allocation (the MQ decoder and the pass context are on the stack).
  U64 live = allocator.live;
  allocator.fail_at = allocator.allocations + 1;
  EXPECT_EQ(trip.block.Decode(), JP2_ERR_MEMORY);
  EXPECT_EQ(allocator.live, live);
  allocator.fail_at = allocator.allocations + 2;
  EXPECT_EQ(trip.Decode(), spec.values);
  EXPECT_EQ(trip.result, 0);
  EXPECT_EQ(allocator.allocations + 1, allocator.fail_at) << "one allocation per code-block";
  EXPECT_EQ(allocator.live, live);
  // A cache that cannot take the block in: its error.
  allocator.fail_at = 0;
  ASSERT_EQ(JP2_Decompress_SetProp(trip.block.rig.handle, JP2_PROP_CACHE, 1), 0);
  live = allocator.live;
  allocator.fail_at = allocator.allocations + 2;
  EXPECT_EQ(trip.block.Decode(), JP2_ERR_MEMORY);
  EXPECT_EQ(allocator.live, live);
  allocator.fail_at = 0;
  EXPECT_EQ(trip.Decode(), spec.values);
}

// Hand-written code-blocks decoded after every pass, pinned to what the decoder delivered when
// these values were written down, so that a rewrite of the passes is held to them: a change in
// any pass's order, contexts, neighbour marks or reconstruction shows as a changed row below.
// Each row is the block's values (row by row) after the first 1, 2, ... passes; pass 1 is the
// first clean-up pass, then significance, refinement and clean-up in turn.
struct PinnedBlock {
  const char* name;
  U32 width, height;
  U8 style;
  U32 kind;    // band kind: 0 LL and LH, 1 HL, 2 HH
  U32 planes;  // bit-planes to code (0: as the largest magnitude needs)
  std::vector<S32> values;
  std::vector<std::vector<S32>> after;  // after 1, 2, ... passes
};

const std::vector<S32> s_FULL_STRIPES = {3, 0, -1, 5,  0, 2, 0, 0,  -7, 1, 0, 4,  0, 0, -2, 0,
                                         1, 0, 0, -3,  0, 6, 0, 0,  0, 0, 0, 0,   2, 0, -5, 1};
const std::vector<S32> s_SHORT_STRIPE = {0, 4, 0, 0, -1,  2, 0, 0, 3, 0,   0, 0, -6, 0, 0,
                                         1, 0, 0, 0, 7,   0, -3, 0, 2, 0,  5, 0, 1, 0, -4};

// The short-stripe block after each pass (also with segmentation symbols).
const std::vector<std::vector<S32>> s_SHORT_STRIPE_AFTER = {
    {0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -6, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 6, 0, 0, 0, -6},
    {0, 6, 0, 0, 0, 3, 0, 0, 3, 0, 0, 0, -6, 0, 0, 0, 0, 0, 0, 6, 0, -3, 0, 3, 0, 6, 0, 0, 0, -6},
    {0, 5, 0, 0, 0, 3, 0, 0, 3, 0, 0, 0, -7, 0, 0, 0, 0, 0, 0, 7, 0, -3, 0, 3, 0, 5, 0, 0, 0, -5},
    {0, 5, 0, 0, 0, 3, 0, 0, 3, 0, 0, 0, -7, 0, 0, 0, 0, 0, 0, 7, 0, -3, 0, 3, 0, 5, 0, 0, 0, -5},
    {0, 5, 0, 0, -1, 3, 0, 0, 3, 0, 0, 0, -7, 0, 0, 1, 0, 0, 0, 7, 0, -3, 0, 3, 0, 5, 0, 1, 0, -5},
    {0, 4, 0, 0, -1, 2, 0, 0, 3, 0, 0, 0, -6, 0, 0, 1, 0, 0, 0, 7, 0, -3, 0, 2, 0, 5, 0, 1, 0, -4},
    {0, 4, 0, 0, -1, 2, 0, 0, 3, 0, 0, 0, -6, 0, 0, 1, 0, 0, 0, 7, 0, -3, 0, 2, 0, 5, 0, 1, 0, -4},
};

std::vector<S32> OneSample() {
  std::vector<S32> values(4 * 8, 0);
  values[5 * 4 + 2] = -6;
  return values;
}

const std::vector<PinnedBlock>& PinnedBlocks() {
  static const std::vector<PinnedBlock> s_blocks = {
      {"all zero", 4, 8, 0, 0, 2, std::vector<S32>(32, 0), std::vector<std::vector<S32>>(4, std::vector<S32>(32, 0))},
      {"one significant sample", 4, 8, 0, 0, 0, OneSample(), {
          {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -6, 0, 0, 0, 0, 0, 0, 0, 0, 0},
          {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -6, 0, 0, 0, 0, 0, 0, 0, 0, 0},
          {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -7, 0, 0, 0, 0, 0, 0, 0, 0, 0},
          {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -7, 0, 0, 0, 0, 0, 0, 0, 0, 0},
          {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -7, 0, 0, 0, 0, 0, 0, 0, 0, 0},
          {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -6, 0, 0, 0, 0, 0, 0, 0, 0, 0},
          {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -6, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      }},
      {"full stripes", 4, 8, 0, 0, 0, s_FULL_STRIPES, {
          {0, 0, 0, 6, 0, 0, 0, 0, -6, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, -6, 0},
          {0, 0, 0, 6, 0, 3, 0, 0, -6, 0, 0, 6, 0, 0, -3, 0, 0, 0, 0, -3, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, -6, 0},
          {0, 0, 0, 5, 0, 3, 0, 0, -7, 0, 0, 5, 0, 0, -3, 0, 0, 0, 0, -3, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, -5, 0},
          {3, 0, 0, 5, 0, 3, 0, 0, -7, 0, 0, 5, 0, 0, -3, 0, 0, 0, 0, -3, 0, 7, 0, 0, 0, 0, 0, 0, 3, 0, -5, 0},
          {3, 0, -1, 5, 0, 3, 0, 0, -7, 1, 0, 5, 0, 0, -3, 0, 1, 0, 0, -3, 0, 7, 0, 0, 0, 0, 0, 0, 3, 0, -5, 1},
          {3, 0, -1, 5, 0, 2, 0, 0, -7, 1, 0, 4, 0, 0, -2, 0, 1, 0, 0, -3, 0, 6, 0, 0, 0, 0, 0, 0, 2, 0, -5, 1},
          {3, 0, -1, 5, 0, 2, 0, 0, -7, 1, 0, 4, 0, 0, -2, 0, 1, 0, 0, -3, 0, 6, 0, 0, 0, 0, 0, 0, 2, 0, -5, 1},
      }},
      {"last short stripe", 5, 6, 0, 0, 0, s_SHORT_STRIPE, s_SHORT_STRIPE_AFTER},
      {"vertically causal", 5, 6, TEST_JP2_STYLE_VCAUSAL, 1, 0, s_SHORT_STRIPE, {
          {0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -6, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 6, 0, 0, 0, -6},
          {0, 6, 0, 0, 0, 3, 0, 0, 3, 0, 0, 0, -6, 0, 0, 0, 0, 0, 0, 6, 0, -3, 0, 3, 0, 6, 0, 0, 0, -6},
          {0, 5, 0, 0, 0, 3, 0, 0, 3, 0, 0, 0, -7, 0, 0, 0, 0, 0, 0, 7, 0, -3, 0, 3, 0, 5, 0, 0, 0, -5},
          {0, 5, 0, 0, 0, 3, 0, 0, 3, 0, 0, 0, -7, 0, 0, 0, 0, 0, 0, 7, 0, -3, 0, 3, 0, 5, 0, 0, 0, -5},
          {0, 5, 0, 0, -1, 3, 0, 0, 3, 0, 0, 0, -7, 0, 0, 0, 0, 0, 0, 7, 0, -3, 0, 3, 0, 5, 0, 1, 0, -5},
          {0, 4, 0, 0, -1, 2, 0, 0, 3, 0, 0, 0, -6, 0, 0, 0, 0, 0, 0, 7, 0, -3, 0, 2, 0, 5, 0, 1, 0, -4},
          {0, 4, 0, 0, -1, 2, 0, 0, 3, 0, 0, 0, -6, 0, 0, 1, 0, 0, 0, 7, 0, -3, 0, 2, 0, 5, 0, 1, 0, -4},
      }},
      // The symbols change the bytes, not what the passes deliver.
      {"segmentation symbols", 5, 6, TEST_JP2_STYLE_SEGSYM, 2, 0, s_SHORT_STRIPE, s_SHORT_STRIPE_AFTER},
  };
  return s_blocks;
}

TEST(Jp2Ebcot, EveryPassOfHandWrittenBlocksAsPinned) {
  for (const PinnedBlock& pin : PinnedBlocks()) {
    TEST_JP2_BlockSpec spec = Spec(pin.width, pin.height, pin.style, pin.values, pin.kind);
    spec.planes = pin.planes;
    Trip trip(spec);
    ASSERT_EQ(trip.coded.passes, pin.after.size()) << pin.name;
    for (U32 passes = 1; passes <= trip.coded.passes; passes++) {
      trip.block.SetRecords(passes, trip.coded.planes, trip.coded.segments);
      EXPECT_EQ(trip.Decode(pin.kind), pin.after[passes - 1]) << pin.name << ", " << passes << " passes";
      EXPECT_EQ(trip.result, 0) << pin.name;
    }
    // All passes give the values back.
    EXPECT_EQ(pin.after.back(), pin.values) << pin.name;
  }
}

// Two code-blocks decoded together (JP2_EBCOT_Decode_Blocks_Together, as the band buffers
// decode the code-blocks of a row) leave each work area and result exactly as the code-block
// decoded alone: code-blocks of different sizes, lengths, passes and styles, one ending early
// (fewer passes, or its bytes cut), one raw in the bypass passes while the other is not, in
// both orders.
struct TogetherSide {
  const char* name;
  U32 width, height;
  U8 style;
  U32 seed;
  U32 kind;
  S32 passes;     // passes read; -1 all that were coded
  U32 byteShare;  // percent of the coded bytes delivered (100 all)
};

// The work area's bytes a decode of side uses, after decoding it through decode.
template <typename Decode>
std::vector<U8> WorkAfter(TEST_JP2_BlockRig& rig, Decode decode) {
  std::fill(rig.work.begin(), rig.work.end(), 0xA5C3E1F7u);
  decode();
  const U8* bytes = reinterpret_cast<const U8*>(rig.work.data());
  return std::vector<U8>(bytes, bytes + JP2_EBCOT_Work_Area_Bytes(rig.width, rig.height));
}

TEST(Jp2Ebcot, BlocksDecodedTogetherEqualEachAlone) {
  const TogetherSide plain{"plain 16x16", 16, 16, 0, 1, 0, -1, 100};
  const TogetherSide causalCut{"vertically causal 33x10, 5 passes", 33, 10, TEST_JP2_STYLE_VCAUSAL, 2, 1, 5, 100};
  const TogetherSide segsym{"segmentation symbols 7x5", 7, 5, TEST_JP2_STYLE_SEGSYM, 3, 2, -1, 100};
  const TogetherSide large{"plain 64x64", 64, 64, 0, 4, 2, -1, 100};
  const TogetherSide bytesCut{"segmentation symbols and causal 40x23, 60 % of its bytes", 40, 23,
                              TEST_JP2_STYLE_SEGSYM | TEST_JP2_STYLE_VCAUSAL, 5, 0, -1, 60};
  const TogetherSide bypass{"bypass 16x12", 16, 12, TEST_JP2_STYLE_BYPASS, 6, 1, -1, 100};
  const TogetherSide resetTermall{"reset and termination 9x9", 9, 9, TEST_JP2_STYLE_RESET | TEST_JP2_STYLE_TERMALL, 7,
                                  0, -1, 100};
  const TogetherSide bypassTermall{"bypass and termination 1x9, 11 passes", 1, 9,
                                   TEST_JP2_STYLE_BYPASS | TEST_JP2_STYLE_TERMALL, 8, 2, 11, 100};
  const TogetherSide one{"one pass 5x3", 5, 3, TEST_JP2_STYLE_SEGSYM, 9, 0, 1, 100};
  const TogetherSide none{"no pass 8x8", 8, 8, 0, 10, 1, 0, 100};
  const struct {
    TogetherSide a, b;
  } pairs[] = {
      {plain, causalCut}, {segsym, large},       {bytesCut, causalCut}, {bypass, segsym},
      {bypass, plain},    {resetTermall, large}, {bypassTermall, large}, {one, bytesCut},
      {none, large},      {causalCut, causalCut},
  };
  for (const auto& pair : pairs) {
    for (bool swapped : {false, true}) {
      const TogetherSide* sides[2] = {&pair.a, &pair.b};
      if (swapped) std::swap(sides[0], sides[1]);
      std::string name = std::string(sides[0]->name) + " with " + sides[1]->name;
      std::vector<std::unique_ptr<Trip>> trips;
      std::vector<U8> alone[2];
      std::vector<S32> values[2];
      int aloneResult[2];
      for (U32 i = 0; i < 2; i++) {
        const TogetherSide& side = *sides[i];
        TEST_JP2_BlockSpec spec = Spec(side.width, side.height, side.style, Values(side.width, side.height, side.seed),
                                       side.kind);
        values[i] = spec.values;
        trips.push_back(std::make_unique<Trip>(spec));
        Trip& trip = *trips.back();
        U32 passes = side.passes < 0 ? trip.coded.passes : static_cast<U32>(side.passes);
        ASSERT_LE(passes, trip.coded.passes) << name;
        U32 bytes = static_cast<U32>(trip.coded.bytes.size() * side.byteShare / 100);
        trip.block.SetRecords(passes, trip.coded.planes, trip.coded.segments, {bytes});
        alone[i] = WorkAfter(trip.block, [&] { aloneResult[i] = trip.block.Decode(Slot(side.kind)); });
        EXPECT_EQ(aloneResult[i], 0) << name;
      }
      JP2_EBCOT_Job jobs[2];
      for (U32 i = 0; i < 2; i++) {
        TEST_JP2_BlockRig& rig = trips[i]->block;
        JP2_Image* image = rig.rig.Image();
        jobs[i] = {image,      &rig.Component(),      &rig.Band(),       0, JP2_Image_Zero_Coding_Table(image, Slot(sides[i]->kind)),
                   rig.rig.Tile(0).num_layers, rig.rig.handle->memory, rig.rig.handle->cache, rig.work.data()};
      }
      int results[2] = {-1, -1};
      // Both work areas are filled before the decode that writes them.
      std::fill(trips[0]->block.work.begin(), trips[0]->block.work.end(), 0xA5C3E1F7u);
      std::vector<U8> together[2];
      together[1] = WorkAfter(trips[1]->block, [&] { JP2_EBCOT_Decode_Blocks_Together(jobs, results); });
      const U8* first = reinterpret_cast<const U8*>(trips[0]->block.work.data());
      together[0].assign(first, first + alone[0].size());
      for (U32 i = 0; i < 2; i++) {
        EXPECT_EQ(results[i], aloneResult[i]) << name << ", code-block " << i;
        EXPECT_TRUE(together[i] == alone[i]) << name << ", code-block " << i << ": the work area differs";
      }
      // A code-block given all its passes and bytes is back at its values.
      for (U32 i = 0; i < 2; i++) {
        if (sides[i]->passes < 0 && sides[i]->byteShare == 100) {
          EXPECT_EQ(trips[i]->block.Values(), values[i]) << name << ", code-block " << i;
        }
      }
    }
  }
}

TEST(Jp2Ebcot, WorkAreaLayout) {
  // Sample (x, y) has index (y / 4 + 1) x (w + 2) x 4 + (x + 1) x 4 + y mod 4 in both grids:
  // the coefficients (four bytes a sample) from the start, then the states (two bytes).
  std::vector<U32> work(JP2_EBCOT_Work_Area_Bytes(5, 9) / 4);
  EXPECT_EQ(JP2_EBCOT_Cells(5, 9), 7u * 5);
  EXPECT_EQ(work.size() * 4, 7u * 5 * 4 * 6);
  EXPECT_EQ(JP2_EBCOT_Index(5, 0, 0), 7u * 4 + 4);
  EXPECT_EQ(JP2_EBCOT_Index(5, 2, 6), (1 + 1) * 7u * 4 + 3 * 4 + 2);
  EXPECT_EQ(JP2_EBCOT_Coefficients(work.data()), work.data());
  EXPECT_EQ(reinterpret_cast<U8*>(JP2_EBCOT_States(work.data(), 5, 9)) - reinterpret_cast<U8*>(work.data()),
            7 * 5 * 4 * 4);
  // The outside marks of a 5 x 9 block: border columns, rows 1-3 of the third stripe.
  std::vector<S32> values(45, 0);
  values[44] = 1;
  Trip trip(Spec(5, 9, 0, values));
  trip.Decode();
  EXPECT_EQ(trip.block.State(4, 8), JP2_EBCOT_SIGNIFICANT);
  EXPECT_EQ(trip.block.State(4, 9) & JP2_EBCOT_OUTSIDE, JP2_EBCOT_OUTSIDE);
  EXPECT_EQ(trip.block.State(3, 8), 0x10u | JP2_EBCOT_H_POSITIVE);  // its east neighbour is positive
  EXPECT_EQ(trip.block.Value(4, 8), 1);
  const U16* states = JP2_EBCOT_States(trip.block.work.data(), 5, 9);
  EXPECT_EQ(states[JP2_EBCOT_Index(5, 0, 0) - 4] & JP2_EBCOT_OUTSIDE, JP2_EBCOT_OUTSIDE);  // left border of (0, 0)
  EXPECT_EQ(states[JP2_EBCOT_Index(5, 4, 0) + 4] & JP2_EBCOT_OUTSIDE, JP2_EBCOT_OUTSIDE);  // right border of (4, 0)
  // The south-west neighbour of (4, 8) is told through the row below the block.
  EXPECT_EQ(states[JP2_EBCOT_Index(5, 3, 9)], JP2_EBCOT_OUTSIDE | 0x04u);
}

}  // namespace
