// Tests of the chain clipper: the clip in place (with the caller's capacity) and the hand-over
// to the polygon filler in batches, through a recorder in place of the engine's filler.
#include "board/navmath/u_poly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "support/polyfill_recorder.h"

namespace {

typedef std::vector<std::pair<SINT, SINT>> Chain;

// The box of the examples: nLeft -100, nRight 100, nTop 1000, nBottom -1000.
constexpr SINT kLeft = -100, kRight = 100, kTop = 1000, kBottom = -1000;

std::vector<SINT> Flat(const Chain& chain) {
  std::vector<SINT> flat;
  for (const auto& v : chain) {
    flat.push_back(v.first);
    flat.push_back(v.second);
  }
  return flat;
}

Chain Unflat(const std::vector<SINT>& flat, SINT count) {
  Chain chain;
  for (SINT i = 0; i < count; i++) chain.push_back({flat[2 * i], flat[2 * i + 1]});
  return chain;
}

Chain FromPixels(const std::vector<PIXELPOS>& pixels) {
  Chain chain;
  for (const PIXELPOS& p : pixels) chain.push_back({p.px, p.py});
  return chain;
}

// Clips in place in an exactly sized heap array of `capacity` vertices holding the input
// (AddressSanitizer sees a write past it); returns the count and the array's first
// max(input, count) vertices.
std::pair<SINT, std::vector<SINT>> ClipIn(const Chain& input, SINT capacity) {
  std::vector<SINT> flat = Flat(input);
  size_t size = std::max(flat.size(), 2 * static_cast<size_t>(capacity));
  std::unique_ptr<SINT[]> array(new SINT[size]);
  std::copy(flat.begin(), flat.end(), array.get());
  SINT count = U_POLY_nClip(kLeft, kRight, kTop, kBottom, array.get(), static_cast<SINT>(input.size()), capacity);
  size_t used = std::max(flat.size(), 2 * static_cast<size_t>(count));
  return {count, std::vector<SINT>(array.get(), array.get() + used)};
}

// A filler record (large: on the heap) whose screen box is 0..width - 1, 0..height - 1.
std::unique_ptr<GL_POLYFILL> MakeFiller(SINT width, SINT height) {
  auto filler = std::make_unique<GL_POLYFILL>();
  filler->polyctx.scrbox = {0, 0, width - 1, height - 1};
  return filler;
}

TEST(PolyClip, ExamplesOfTheBox) {
  struct Case {
    const char* name;
    Chain input;
    Chain expected;  // empty: U_POLY_nClip gives 0
  } cases[] = {
      {"middle vertex replaced by two crossings", {{0, 0}, {200, 50}, {0, 100}}, {{0, 0}, {100, 25}, {100, 75}, {0, 100}}},
      {"first vertex outside moved onto the box", {{300, 0}, {0, 10}, {-50, 10}}, {{100, 0}, {100, 7}, {0, 10}, {-50, 10}}},
      {"last vertex outside moved onto the box", {{0, 0}, {50, 0}, {0, -2000}}, {{0, 0}, {50, 0}, {25, -1000}, {0, -1000}}},
      {"wholly right of the box", {{200, 0}, {300, 0}, {300, 50}, {200, 50}}, {{100, 0}, {100, 50}}},
      {"inside, a repeated vertex stored once", {{1, 2}, {3, 4}, {3, 4}, {-5, 6}}, {{1, 2}, {3, 4}, {-5, 6}}},
      {"collapses to one point", {{150, 0}, {300, 0}, {150, 0}}, {}},
      {"one vertex", {{5, 5}}, {}},
      {"two vertices outside on both sides", {{-300, 0}, {300, 0}}, {{-100, 0}, {100, 0}}},
      {"corner cut through left and top", {{0, 900}, {-200, 1100}, {0, 990}}, {{0, 900}, {-100, 1000}, {-18, 1000}, {0, 990}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [count, array] = ClipIn(c.input, 16);
    if (c.expected.empty()) {
      EXPECT_EQ(count, 0);
      EXPECT_EQ(array, Flat(c.input));  // unchanged
      continue;
    }
    ASSERT_EQ(count, static_cast<SINT>(c.expected.size()));
    EXPECT_EQ(Unflat(array, count), c.expected);
  }
}

TEST(PolyClip, EmptyChainGivesNothing) {
  SINT vertex[2] = {1, 1};
  EXPECT_EQ(U_POLY_nClip(kLeft, kRight, kTop, kBottom, vertex, 0, 1), 0);
  EXPECT_EQ(vertex[0], 1);
}

// The clipped chain never goes past the caller's array: a result that does not fit gives 0
// with the array unchanged.
TEST(PolyClip, CapacityOfTheCallersArray) {
  Chain input = {{0, 0}, {200, 50}, {0, 100}};
  {
    std::unique_ptr<SINT[]> array(new SINT[6]{0, 0, 200, 50, 0, 100});
    EXPECT_EQ(U_POLY_nClip(kLeft, kRight, kTop, kBottom, array.get(), 3, 3), 0);
    EXPECT_EQ(std::vector<SINT>(array.get(), array.get() + 6), Flat(input));
  }
  auto [count, array] = ClipIn(input, 8);
  EXPECT_EQ(count, 4);
  // Exactly the room needed is enough.
  auto [exact, unused] = ClipIn(input, 4);
  EXPECT_EQ(exact, 4);
}

// A zigzag crossing the right edge of the box 200 times: about 300 vertices out.
Chain Zigzag(int teeth) {
  Chain chain;
  for (int i = 0; i < teeth; i++) chain.push_back({i % 2 == 0 ? 50 : 150, i * 5});
  return chain;
}

TEST(PolyClip, LongChainSpillsPastTheOutputList) {
  Chain input = Zigzag(200);
  auto [count, array] = ClipIn(input, 1000);
  // The start; per tooth the crossing out, the crossing in and the vertex; the last crossing
  // and the last vertex moved onto the box.
  ASSERT_EQ(count, 1 + 3 * 99 + 2);
  Chain out = Unflat(array, count);
  EXPECT_EQ(out[0], (std::pair<SINT, SINT>{50, 0}));
  EXPECT_EQ(out[1], (std::pair<SINT, SINT>{100, 3}));  // 5 + (-50)(-5) / (-100), truncated
  EXPECT_EQ(out[2], (std::pair<SINT, SINT>{100, 8}));
  EXPECT_EQ(out[3], (std::pair<SINT, SINT>{50, 10}));
  EXPECT_EQ(out[count - 2], (std::pair<SINT, SINT>{100, 993}));
  EXPECT_EQ(out[count - 1], (std::pair<SINT, SINT>{100, 995}));
  // With less room than the result needs: 0 and the input kept.
  auto [refused, kept] = ClipIn(input, count - 1);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(kept, Flat(input));
  auto [exact, unused] = ClipIn(input, count);
  EXPECT_EQ(exact, count);
}

TEST(PolyClipSegment, AddsTheClippedChainToTheFiller) {
  PolyFillRecorder recorder;
  auto filler = MakeFiller(201, 2001);  // box 0..200, 0..2000
  std::vector<SINT> chain = {-50, 100, 100, 100, 300, 150};
  EXPECT_EQ(U_POLY_eClipSegment(filler.get(), chain.data(), 3), ENG_SUCCESS);
  ASSERT_EQ(recorder.Batches().size(), 1u);
  EXPECT_EQ(recorder.Batches()[0].pFiller, filler.get());
  EXPECT_EQ(FromPixels(recorder.Batches()[0].vertices), (Chain{{0, 100}, {100, 100}, {200, 125}, {200, 150}}));
  EXPECT_EQ(chain, (std::vector<SINT>{-50, 100, 100, 100, 300, 150}));  // input unchanged
}

TEST(PolyClipSegment, NothingAddedForACollapsedChain) {
  PolyFillRecorder recorder;
  recorder.SetResult(0x41E);
  auto filler = MakeFiller(100, 100);
  std::vector<SINT> chain = {150, 0, 300, 0, 150, 0};
  EXPECT_EQ(U_POLY_eClipSegment(filler.get(), chain.data(), 3), 0x80000000u);
  EXPECT_TRUE(recorder.Batches().empty());
}

TEST(PolyClipSegment, FillerResultIsReturned) {
  PolyFillRecorder recorder;
  recorder.SetResult(0x41E);
  auto filler = MakeFiller(100, 100);
  std::vector<SINT> chain = {10, 10, 20, 20};
  EXPECT_EQ(U_POLY_eClipSegment(filler.get(), chain.data(), 2), 0x41Eu);
}

// Batches of at most 128 vertices, each after the first starting with the last vertex of the
// one before; joined they are the clip in place.
TEST(PolyClipSegment, LongChainGoesInBatches) {
  Chain input = Zigzag(200);
  auto filler = MakeFiller(kRight - kLeft + 1, kTop - kBottom + 1);
  // The same box as the in-place clip: shift the chain instead of the box.
  std::vector<SINT> shifted;
  for (const auto& v : input) {
    shifted.push_back(v.first - kLeft);
    shifted.push_back(v.second - kBottom);
  }
  PolyFillRecorder recorder;
  EXPECT_EQ(U_POLY_eClipSegment(filler.get(), shifted.data(), static_cast<SINT>(input.size())), ENG_SUCCESS);
  const std::vector<PolyFillBatch>& batches = recorder.Batches();
  ASSERT_GE(batches.size(), 3u);
  for (size_t i = 0; i < batches.size(); i++) {
    EXPECT_LE(batches[i].vertices.size(), static_cast<size_t>(U_POLY_BATCH_VERTICES));
    EXPECT_GE(batches[i].vertices.size(), 2u);
    if (i > 0) {
      EXPECT_EQ(batches[i].vertices.front().px, batches[i - 1].vertices.back().px);
      EXPECT_EQ(batches[i].vertices.front().py, batches[i - 1].vertices.back().py);
    }
  }
  Chain joined = FromPixels(recorder.Joined());
  for (auto& v : joined) v = {v.first + kLeft, v.second + kBottom};
  std::vector<SINT> flat = Flat(input);
  flat.resize(2 * 1000);
  SINT count = U_POLY_nClip(kLeft, kRight, kTop, kBottom, flat.data(), static_cast<SINT>(input.size()), 1000);
  EXPECT_EQ(joined, Unflat(flat, count));
}

TEST(PolyClipSegment, FirstFailingBatchStopsTheChain) {
  PolyFillRecorder recorder;
  recorder.SetResult(0x41E);
  auto filler = MakeFiller(101, 5000);
  std::vector<SINT> chain = Flat(Zigzag(200));
  EXPECT_EQ(U_POLY_eClipSegment(filler.get(), chain.data(), 200), 0x41Eu);
  EXPECT_EQ(recorder.Batches().size(), 1u);
}

// Without the recorder the chain goes to the engine's filler: its edges are there to scan.
TEST(PolyClipSegment, ReachesTheEnginesFiller) {
  auto filler = std::make_unique<GL_POLYFILL>();
  std::vector<UINT32> mask(16);  // 16 x 16 pixels, one word a row
  ASSERT_EQ(gr_PolyFillInit(filler.get(), PIXELDIM{16, 16}, mask.data()), ENG_SUCCESS);
  gr_PolyFillStart(filler.get(), nullptr, 1);
  // A ring through the box's corner region, half of it outside: clipped to 0..15.
  std::vector<SINT> ring = {-8, -8, 8, -8, 8, 8, -8, 8, -8, -8};
  EXPECT_EQ(U_POLY_eClipSegment(filler.get(), ring.data(), 5), ENG_SUCCESS);
  EXPECT_GT(filler->gtblnoedges, 0);
  EXPECT_EQ(gr_PolyFillProcess(filler.get(), nullptr), ENG_SUCCESS);
  // The clipped ring is the square 0..8 x 0..8: pixels are set only in its columns and in the
  // lower rows (row 15 is y 0), none above it.
  int setRows = 0;
  for (int row = 0; row < 16; row++) {
    EXPECT_EQ(mask[row] & ~0x1FFu, 0u) << row;
    if (mask[row] != 0) {
      setRows++;
      EXPECT_GE(row, 6) << "above the square";
    }
  }
  EXPECT_GE(setRows, 7);
}

// Coordinates far apart: the crossing products need more than 64 bits. The edge from
// (0, INT32_MIN) to (INT32_MAX, INT32_MAX) crosses x = 10 far below the box and the edge back
// to (0, INT32_MAX) crosses it far above, so the chain follows the right edge of the box.
TEST(PolyClip, ExtremeCoordinatesCrossExactly) {
  std::vector<SINT> chain = {0, INT32_MIN, INT32_MAX, INT32_MAX, 0, INT32_MAX};
  chain.resize(2 * 8);
  SINT count = U_POLY_nClip(-10, 10, 10, -10, chain.data(), 3, 8);
  EXPECT_EQ(Unflat(chain, count), (Chain{{0, -10}, {10, -10}, {10, 10}, {0, 10}}));
}

}  // namespace
