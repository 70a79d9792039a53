// Tests of the chart engine's scan-line polygon fill: the mask, its scan modes, the inverse
// mask and the painting of both into a context.
#include "engine/gr/gr_polyfill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/engine_canvas.h"

namespace {

using Chain = std::vector<PIXELPOS>;

// A mask of exactly width x height bits (no spare words, so that a read or write past it is
// caught by AddressSanitizer) and its filler.
class PolyTarget {
 public:
  PolyTarget(SINT width, SINT height)
      : m_pf(std::make_unique<GL_POLYFILL>()),
        m_width(width),
        m_height(height),
        m_mask(static_cast<std::size_t>((width + 31) / 32 * height), 0xA5A5A5A5u) {
    m_result = gr_PolyFillInit(m_pf.get(), PIXELDIM{width, height}, m_mask.data());
  }

  GL_POLYFILL* pf() { return m_pf.get(); }
  ERRORCODE initResult() const { return m_result; }
  std::vector<UINT32>& words() { return m_mask; }

  bool bit(SINT x, SINT row) const {
    return (m_mask[static_cast<std::size_t>(row * ((m_width + 31) / 32) + x / 32)] >> (x % 32)) & 1;
  }
  int count() const {
    int n = 0;
    for (SINT r = 0; r < m_height; ++r) {
      for (SINT x = 0; x < m_width; ++x) n += bit(x, r) ? 1 : 0;
    }
    return n;
  }
  // The mask as art, top row first: '#' set.
  std::vector<std::string> art() const {
    std::vector<std::string> rows;
    for (SINT r = 0; r < m_height; ++r) {
      std::string line;
      for (SINT x = 0; x < m_width; ++x) line += bit(x, r) ? '#' : '.';
      rows.push_back(line);
    }
    return rows;
  }

  // Start (no box unless given), the chains, Process.
  ERRORCODE fill(const std::vector<Chain>& chains, const GL_BOUNDINGBOX* box = nullptr, SINT clear = 1,
                 PL_CHECKPOINT_CALLBACK checkpoint = nullptr) {
    EXPECT_EQ(gr_PolyFillStart(m_pf.get(), box, clear), 0x80000000u);
    for (const Chain& c : chains) {
      const ERRORCODE e = gr_PolyFillAddVertices(m_pf.get(), c.data(), static_cast<SINT>(c.size()));
      if (e != 0x80000000u) return e;
    }
    return gr_PolyFillProcess(m_pf.get(), checkpoint);
  }

 private:
  std::unique_ptr<GL_POLYFILL> m_pf;
  SINT m_width;
  SINT m_height;
  std::vector<UINT32> m_mask;
  ERRORCODE m_result;
};

// A closed ring through the corners (y up).
Chain Box(SINT x0, SINT y0, SINT x1, SINT y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

int g_nCheckpoints = 0;
BOOL CountingCheckpoint() {
  ++g_nCheckpoints;
  return FALSE;
}
BOOL StopCheckpoint() {
  ++g_nCheckpoints;
  return TRUE;
}

TEST(GrPolyFill, InitDescribesTheMaskAndClearsIt) {
  PolyTarget t(40, 3);
  EXPECT_EQ(t.initResult(), 0x80000000u);
  const GL_POLYFILLCTX& ctx = t.pf()->polyctx;
  EXPECT_EQ(ctx.npix, 32);
  EXPECT_EQ(ctx.scrdim.rowsize, 2);
  EXPECT_EQ(ctx.scrdim.nrows, 3);
  EXPECT_EQ(ctx.nbytes, 24u);
  EXPECT_EQ(ctx.scrbox.xmax, 39);
  EXPECT_EQ(ctx.scrbox.ymax, 2);
  EXPECT_EQ(ctx.clipbox.xmin, -1);
  EXPECT_EQ(ctx.clipbox.ymax, -1);
  EXPECT_EQ(t.pf()->status, GL_POLYFILL_SKIP);
  for (UINT32 w : t.words()) EXPECT_EQ(w, 0u);

  for (PIXELDIM size : {PIXELDIM{0, 8}, PIXELDIM{16, 0}}) {
    auto pf = std::make_unique<GL_POLYFILL>();
    std::vector<UINT32> mask(8, 0x12345678u);
    EXPECT_EQ(gr_PolyFillInit(pf.get(), size, mask.data()), 0x10000407u);
    EXPECT_EQ(pf->status, GL_POLYFILL_SKIP);
    for (UINT32 w : mask) EXPECT_EQ(w, 0x12345678u);  // untouched
    // Nothing that follows writes either.
    const Chain ring = Box(0, 0, 4, 4);
    gr_PolyFillStart(pf.get(), nullptr, 1);
    EXPECT_EQ(gr_PolyFillAddVertices(pf.get(), ring.data(), 5), 0x80000000u);
    EXPECT_EQ(gr_PolyFillProcess(pf.get(), nullptr), 0x10000407u);
    for (UINT32 w : mask) EXPECT_EQ(w, 0x12345678u);
  }
}

TEST(GrPolyFill, RingFillsItsHalfOpenInside) {
  PolyTarget t(16, 8);
  EXPECT_EQ(t.fill({Box(0, 0, 4, 4)}), 0x80000000u);
  // 0 <= x <= 3 and 1 <= y <= 4 (mask rows 3-6): the bottom row y = 0 and column x = 4 stay out.
  EXPECT_EQ(t.art(), (std::vector<std::string>{
                         "................",
                         "................",
                         "................",
                         "####............",
                         "####............",
                         "####............",
                         "####............",
                         "................",
                     }));
  EXPECT_EQ(t.count(), 16);
  const GL_BOUNDINGBOX& cb = t.pf()->polyctx.clipbox;  // built while scanning
  EXPECT_EQ(cb.xmin, 0);
  EXPECT_EQ(cb.xmax, 3);
  EXPECT_EQ(cb.ymin, 3);
  EXPECT_EQ(cb.ymax, 7);  // the row where the last edges end is walked too
  EXPECT_EQ(t.pf()->gtblnoedges, 0);  // Process leaves the counters at zero
  EXPECT_EQ(gr_PolyFillProcess(t.pf(), nullptr), 0x10000407u);
}

TEST(GrPolyFill, HolesAndSeparatePartsAreEvenOdd) {
  PolyTarget t(16, 8);
  EXPECT_EQ(t.fill({Box(0, 0, 10, 7), Box(3, 2, 7, 5)}), 0x80000000u);
  EXPECT_EQ(t.art(), (std::vector<std::string>{
                         "##########......",
                         "##########......",
                         "###....###......",
                         "###....###......",
                         "###....###......",
                         "##########......",
                         "##########......",
                         "................",
                     }));
  PolyTarget two(16, 8);
  EXPECT_EQ(two.fill({Box(1, 5, 5, 7), Box(8, 0, 14, 2)}), 0x80000000u);
  EXPECT_EQ(two.art(), (std::vector<std::string>{
                           ".####...........",
                           ".####...........",
                           "................",
                           "................",
                           "................",
                           "........######..",
                           "........######..",
                           "................",
                       }));
}

TEST(GrPolyFill, ChainsWithoutEdgesGiveNothingToFill) {
  PolyTarget t(16, 8);
  const Chain one = {{3, 3}};
  const Chain flat = {{1, 2}, {9, 2}, {4, 2}};
  EXPECT_EQ(gr_PolyFillStart(t.pf(), nullptr, 1), 0x80000000u);
  EXPECT_EQ(gr_PolyFillAddVertices(t.pf(), one.data(), 1), 0x80000000u);
  EXPECT_EQ(gr_PolyFillAddVertices(t.pf(), flat.data(), 3), 0x80000000u);
  EXPECT_EQ(gr_PolyFillAddVertices(t.pf(), flat.data(), 0), 0x80000000u);
  EXPECT_EQ(gr_PolyFillAddVertices(t.pf(), flat.data(), -5), 0x80000000u);
  EXPECT_EQ(t.pf()->gtblnoedges, 0);
  EXPECT_EQ(gr_PolyFillProcess(t.pf(), nullptr), 0x10000407u);
  EXPECT_EQ(t.count(), 0);
}

TEST(GrPolyFill, TheEdgeTableTakesUpTo65535Vertices) {
  PolyTarget t(16, 8);
  Chain zigzag;
  for (SINT i = 0; i < 65536; ++i) zigzag.push_back({i % 16, i % 2 == 0 ? 1 : 6});
  gr_PolyFillStart(t.pf(), nullptr, 1);
  EXPECT_EQ(gr_PolyFillAddVertices(t.pf(), zigzag.data(), 65536), 0x41Eu);
  EXPECT_EQ(t.pf()->gtblnoedges, 0);  // dropped whole
  EXPECT_EQ(gr_PolyFillAddVertices(t.pf(), zigzag.data(), 65535), 0x80000000u);
  EXPECT_EQ(t.pf()->gtblnoedges, 65534);

  // Edges collected before an overflowing chain stay.
  gr_PolyFillStart(t.pf(), nullptr, 1);
  const Chain ring = Box(0, 0, 4, 4);
  EXPECT_EQ(gr_PolyFillAddVertices(t.pf(), ring.data(), 5), 0x80000000u);
  EXPECT_EQ(gr_PolyFillAddVertices(t.pf(), zigzag.data(), 65534), 0x41Eu);
  EXPECT_EQ(t.pf()->gtblnoedges, 2);
  EXPECT_EQ(gr_PolyFillProcess(t.pf(), nullptr), 0x80000000u);
  EXPECT_EQ(t.count(), 16);
}

TEST(GrPolyFill, BoxesChooseTheScanMode) {
  struct Case {
    GL_BOUNDINGBOX box;
    GL_POLYFILL_STATUS status;
    GL_BOUNDINGBOX clipbox;
  };
  const Case cases[] = {
      {{2, 1, 9, 6}, GL_POLYFILL_NOCLIP, {2, 1, 9, 6}},
      {{-3, 1, 9, 6}, GL_POLYFILL_CLIPPED, {0, 1, 9, 6}},
      {{4, -2, 30, 12}, GL_POLYFILL_CLIPPED, {4, 0, 15, 7}},
      {{-20, 1, -1, 6}, GL_POLYFILL_SKIP, {-1, -1, -1, -1}},  // wholly left
      {{3, 8, 9, 12}, GL_POLYFILL_SKIP, {-1, -1, -1, -1}},    // wholly below the last row
  };
  for (const Case& c : cases) {
    PolyTarget t(16, 8);
    EXPECT_EQ(gr_PolyFillStart(t.pf(), &c.box, 1), 0x80000000u);
    EXPECT_EQ(t.pf()->status, c.status) << c.box.xmin << "," << c.box.ymin;
    const GL_BOUNDINGBOX& cb = t.pf()->polyctx.clipbox;
    EXPECT_EQ((std::vector<SINT>{cb.xmin, cb.ymin, cb.xmax, cb.ymax}),
              (std::vector<SINT>{c.clipbox.xmin, c.clipbox.ymin, c.clipbox.xmax, c.clipbox.ymax}));
  }
}

TEST(GrPolyFill, ABoxLeftOfTheMaskSkipsEverything) {
  PolyTarget t(16, 8);
  EngineCanvas canvas(16, 8);
  const GL_BOUNDINGBOX left{-20, 0, -2, 7};
  const Chain ring = Box(-20, 0, -2, 7);
  EXPECT_EQ(gr_PolyFillStart(t.pf(), &left, 1), 0x80000000u);
  EXPECT_EQ(t.pf()->status, GL_POLYFILL_SKIP);
  EXPECT_EQ(gr_PolyFillAddVertices(t.pf(), ring.data(), 5), 0x80000000u);
  EXPECT_EQ(t.pf()->gtblnoedges, 0);
  EXPECT_EQ(gr_PolyFillProcess(t.pf(), nullptr), 0x10000407u);
  EXPECT_EQ(gr_PolyFillDraw(t.pf(), canvas.gc(), static_cast<GL_COLOUR>(0x8000FFFFu), nullptr), 0x10000407u);
  EXPECT_EQ(t.count(), 0);
  EXPECT_EQ(canvas.countNot(0), 0);

  // Without a box the same ring is walked, but nothing lands in the mask: its built box stays
  // empty and Draw has nothing to paint.
  EXPECT_EQ(t.fill({ring}), 0x80000000u);
  EXPECT_LT(t.pf()->polyctx.clipbox.xmax, t.pf()->polyctx.clipbox.xmin);
  EXPECT_EQ(gr_PolyFillDraw(t.pf(), canvas.gc(), static_cast<GL_COLOUR>(0x8000FFFFu), nullptr), 0x10000407u);
  EXPECT_EQ(t.count(), 0);
  EXPECT_EQ(canvas.countNot(0), 0);
}

// Mended: a clipped span reaches the mask's last column.
TEST(GrPolyFill, ClippedSpansFillTheLastColumn) {
  const GL_BOUNDINGBOX overlapping{0, 3, 16, 7};
  for (const GL_BOUNDINGBOX* box : {static_cast<const GL_BOUNDINGBOX*>(nullptr), &overlapping}) {
    PolyTarget t(16, 8);
    EXPECT_EQ(t.fill({Box(0, 0, 16, 4)}, box), 0x80000000u);
    EXPECT_EQ(t.pf()->status, box == nullptr ? GL_POLYFILL_USECLIP : GL_POLYFILL_CLIPPED);
    EXPECT_EQ(t.art(), (std::vector<std::string>{
                           "................",
                           "................",
                           "................",
                           "################",
                           "################",
                           "################",
                           "################",
                           "................",
                       }));
    EXPECT_EQ(t.pf()->polyctx.clipbox.xmax, 15);
  }

  PolyTarget t(16, 8);
  std::vector<UINT32> inverse(8, 0);
  t.pf()->inversefillmask = inverse.data();
  gr_PolyFillClearInverseMask(t.pf());
  for (UINT32 w : inverse) EXPECT_EQ(w, 0xFFFFFFFFu);
  ASSERT_EQ(t.fill({Box(-5, 0, 16, 4)}), 0x80000000u);
  gr_PolyFillAddToInverseMask(t.pf());
  for (int row = 3; row <= 6; ++row) EXPECT_EQ(inverse[static_cast<std::size_t>(row)] & 0xFFFFu, 0u) << row;
  EXPECT_EQ(inverse[2] & 0xFFFFu, 0xFFFFu);
  EXPECT_EQ(inverse[7] & 0xFFFFu, 0xFFFFu);
}

// Mended: far vertices neither overflow nor cost a walk over every row between them.
TEST(GrPolyFill, FarVerticesFillWithoutWalkingTheirRows) {
  PolyTarget t(16, 8);
  g_nCheckpoints = 0;
  EXPECT_EQ(t.fill({{{-3000000, -3000000}, {3000000, -3000000}, {0, 3000000}, {-3000000, -3000000}}}, nullptr, 1,
                   CountingCheckpoint),
            0x80000000u);
  EXPECT_EQ(t.count(), 128);
  EXPECT_LE(g_nCheckpoints, 9);

  // The extreme coordinates of the type: a triangle whose edges cross the mask.
  PolyTarget extreme(16, 8);
  EXPECT_EQ(extreme.fill({{{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {0, INT32_MAX}, {INT32_MIN, INT32_MIN}}}),
            0x80000000u);
  EXPECT_EQ(extreme.count(), 128);
}

TEST(GrPolyFill, CheckpointCancels) {
  PolyTarget t(16, 8);
  g_nCheckpoints = 0;
  EXPECT_EQ(t.fill({Box(0, 0, 4, 4)}, nullptr, 1, StopCheckpoint), 0x400u);
  EXPECT_EQ(g_nCheckpoints, 1);  // after the first row

  // Many edges: the first sort asks after 64 extractions.
  PolyTarget many(16, 8);
  std::vector<Chain> rings;
  for (int i = 0; i < 40; ++i) rings.push_back(Box(i % 8, 0, i % 8 + 4, 6));
  g_nCheckpoints = 0;
  EXPECT_EQ(many.fill(rings, nullptr, 1, StopCheckpoint), 0x400u);
  EXPECT_EQ(g_nCheckpoints, 1);
  EXPECT_EQ(many.count(), 0);  // stopped before the first row

  PolyTarget drawn(64, 64);
  ASSERT_EQ(drawn.fill({Box(0, 0, 64, 64)}), 0x80000000u);
  EngineCanvas canvas(64, 64);
  g_nCheckpoints = 0;
  EXPECT_EQ(gr_PolyFillDraw(drawn.pf(), canvas.gc(), static_cast<GL_COLOUR>(0x8000F00Fu), StopCheckpoint), 0x400u);
  EXPECT_EQ(g_nCheckpoints, 1);  // after 64 words: 32 rows of two words
  EXPECT_EQ(canvas.countNot(0), 64 * 32);
}

TEST(GrPolyFill, StartClearsOnlyThePreviousBoxOrCombinesByExclusiveOr) {
  PolyTarget t(48, 8);
  ASSERT_EQ(t.fill({Box(0, 0, 4, 4)}), 0x80000000u);  // rows 3-6, columns 0-3: clipbox words 0
  // Bits outside the previous box: row 1 of word 0 and row 4 of word 1.
  t.words()[2] |= 0x1u;
  t.words()[9] |= 0x10u;
  EXPECT_EQ(gr_PolyFillStart(t.pf(), nullptr, 1), 0x80000000u);
  EXPECT_EQ(t.count(), 2);  // whole words of rows 3-6 cleared, nothing else
  EXPECT_TRUE(t.bit(0, 1));
  EXPECT_TRUE(t.bit(36, 4));

  PolyTarget x(16, 8);
  ASSERT_EQ(x.fill({Box(0, 0, 8, 4)}), 0x80000000u);
  ASSERT_EQ(x.fill({Box(4, 2, 12, 6)}, nullptr, 0), 0x80000000u);  // kept: exclusive or
  EXPECT_EQ(x.art(), (std::vector<std::string>{
                         "................",
                         "....########....",
                         "....########....",
                         "####....####....",
                         "####....####....",
                         "########........",
                         "########........",
                         "................",
                     }));
  ASSERT_EQ(x.fill({Box(4, 2, 6, 3)}, nullptr, 2), 0x80000000u);  // any value but 1 keeps the mask
  EXPECT_TRUE(x.bit(8, 4));  // the previous polygons stay
  EXPECT_TRUE(x.bit(0, 5));
  EXPECT_TRUE(x.bit(4, 4));  // the new one joins by exclusive or
  EXPECT_FALSE(x.bit(4, 3));
}

TEST(GrPolyFill, InverseMaskKeepsWhatNoSolidPolygonCovered) {
  PolyTarget t(16, 8);
  std::vector<UINT32> inverse(8, 0);
  t.pf()->inversefillmask = inverse.data();
  EXPECT_EQ(gr_PolyFillClearInverseMask(t.pf()), 0x80000000u);
  EngineCanvas canvas(16, 8);
  GR_CONTEXT* gc = canvas.gc();
  ASSERT_EQ(t.fill({Box(1, 1, 7, 6)}), 0x80000000u);
  EXPECT_EQ(gr_PolyFillDraw(t.pf(), gc, static_cast<GL_COLOUR>(0x80001111u), nullptr), 0x80000000u);
  EXPECT_EQ(gr_PolyFillAddToInverseMask(t.pf()), 0x80000000u);
  ASSERT_EQ(t.fill({Box(4, 0, 12, 3)}), 0x80000000u);
  EXPECT_EQ(gr_PolyFillDraw(t.pf(), gc, static_cast<GL_COLOUR>(0x80002222u), nullptr), 0x80000000u);
  EXPECT_EQ(gr_PolyFillAddToInverseMask(t.pf()), 0x80000000u);
  EXPECT_EQ(gr_PolyFillDrawInverseMask(t.pf(), gc, static_cast<GL_COLOUR>(0x80003333u), nullptr), 0x80000000u);
  EXPECT_TRUE(TEST_EngineArt(canvas,
                             {
                                 "3333333333333333",
                                 "3111111333333333",
                                 "3111111333333333",
                                 "3111111333333333",
                                 "3111222222223333",
                                 "3111222222223333",
                                 "3333222222223333",
                                 "3333333333333333",
                             },
                             {{'1', 0x1111}, {'2', 0x2222}, {'3', 0x3333}}));
  EXPECT_EQ(gc->colour, 0xFFFFu);  // restored

  PolyTarget none(16, 8);  // without an inverse mask: nothing to do
  EXPECT_EQ(gr_PolyFillClearInverseMask(none.pf()), 0x80000000u);
  EXPECT_EQ(gr_PolyFillAddToInverseMask(none.pf()), 0x80000000u);
  EXPECT_EQ(gr_PolyFillDrawInverseMask(none.pf(), gc, 0, nullptr), 0x80000000u);
}

TEST(GrPolyFill, DrawPaintsRunsWithinTheClipRectangle) {
  EngineTablesGuard guard;
  PolyTarget t(80, 4);
  ASSERT_EQ(t.fill({Box(2, -1, 70, 3)}, nullptr, 1), 0x80000000u);  // rows 0-3, columns 2-69 (across words)
  EngineCanvas canvas(80, 4, 0x7777);
  GR_CONTEXT* gc = canvas.gc();
  gr_SetClipArea(gc, 5, 0, 60, 3);  // columns 5-64, rows 1-3
  EXPECT_EQ(gr_PolyFillDraw(t.pf(), gc, static_cast<GL_COLOUR>(0x80000001u), nullptr), 0x80000000u);
  int n = 0;
  for (SINT r = 0; r < 4; ++r) {
    for (SINT x = 0; x < 80; ++x) {
      const bool bIn = r >= 1 && x >= 5 && x <= 64;
      EXPECT_EQ(canvas.pixel(x, r), bIn ? 1 : 0x7777) << x << "," << r;
      n += bIn ? 1 : 0;
    }
  }
  EXPECT_EQ(n, 3 * 60);

  // A palette index, and a colour the palette does not have.
  static const U16 palette[GR_PALETTE_ENTRIES] = {0, 0x4321};
  gr_SetColorPalette(palette);
  EngineCanvas indexed(80, 4);
  EXPECT_EQ(gr_PolyFillDraw(t.pf(), indexed.gc(), 1, nullptr), 0x80000000u);
  EXPECT_EQ(indexed.pixel(2, 1), 0x4321);
  EXPECT_EQ(gr_PolyFillDraw(t.pf(), indexed.gc(), 300, nullptr), 0x408u);
}

TEST(GrPolyFill, PatternedDrawPaintsOnlyThePatternsOnes) {
  EngineTablesGuard guard;
  static const UCHAR checker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  gr_InitPattern(checker, 3, PIXELDIM{8, 8}, 8);
  PolyTarget t(16, 8);
  ASSERT_EQ(t.fill({Box(0, -1, 16, 8)}), 0x80000000u);
  EngineCanvas canvas(16, 8);
  GR_CONTEXT* gc = canvas.gc();
  gr_SetPatternType(gc, 3);
  gr_SetPatternStatus(gc, 1);
  EXPECT_EQ(gr_PolyFillDraw(t.pf(), gc, static_cast<GL_COLOUR>(0x8000FFFFu), nullptr), 0x80000000u);
  EXPECT_EQ(canvas.countNot(0), 64);
  // y = 0 (the last row) uses pattern row 7 (0xAA): column 1 painted, column 0 not.
  EXPECT_EQ(canvas.pixel(1, 7), 0xFFFF);
  EXPECT_EQ(canvas.pixel(0, 7), 0);
}

// Mended: Draw stays within the smaller of the mask and the context.
TEST(GrPolyFill, DrawReadsAndWritesOnlyWhereBothExist) {
  PolyTarget t(16, 8);  // exactly 8 words: a read past them is caught
  std::vector<UINT32> inverse(8, 0);
  t.pf()->inversefillmask = inverse.data();
  gr_PolyFillClearInverseMask(t.pf());
  ASSERT_EQ(t.fill({Box(-10, -10, 40, 40)}), 0x80000000u);
  EngineCanvas canvas(32, 16);
  GR_CONTEXT* gc = canvas.gc();
  EXPECT_EQ(gr_PolyFillDraw(t.pf(), gc, static_cast<GL_COLOUR>(0x8000FFFFu), nullptr), 0x80000000u);
  EXPECT_EQ(gr_PolyFillDrawInverseMask(t.pf(), gc, static_cast<GL_COLOUR>(0x8000FFFFu), nullptr), 0x80000000u);
  for (SINT r = 0; r < 16; ++r) {
    for (SINT x = 0; x < 32; ++x) EXPECT_EQ(canvas.pixel(x, r), (r < 8 && x < 16) ? 0xFFFF : 0) << x << "," << r;
  }
  EXPECT_TRUE(canvas.guardsIntact());

  // A smaller context than the mask: only the context is painted.
  EngineCanvas small(5, 3);
  EXPECT_EQ(gr_PolyFillDraw(t.pf(), small.gc(), static_cast<GL_COLOUR>(0x8000FFFFu), nullptr), 0x80000000u);
  EXPECT_EQ(small.countNot(0), 15);
  EXPECT_TRUE(small.guardsIntact());
}

// A box that does not hold every vertex in the no-clip mode writes nothing outside the mask
// and gives what the clipped scan gives.
TEST(GrPolyFill, AWrongNoClipBoxIsCaught) {
  const Chain ring = {{-30, -5}, {50, 2}, {6, 40}, {-30, -5}};
  PolyTarget wrong(16, 8);
  const GL_BOUNDINGBOX box{2, 2, 10, 5};
  EXPECT_EQ(wrong.fill({ring}, &box), 0x80000000u);
  PolyTarget clipped(16, 8);
  EXPECT_EQ(clipped.fill({ring}), 0x80000000u);
  EXPECT_EQ(wrong.art(), clipped.art());
  EXPECT_GT(wrong.count(), 20);
  // Cleared again by the next start: its box was built while scanning.
  gr_PolyFillStart(wrong.pf(), nullptr, 1);
  EXPECT_EQ(wrong.count(), 0);
}

// Reference even-odd fill straight from the edge rule: at mask row y an edge from row ymin to
// ymax (exclusive) crosses at x_top x 1024 + (y - ymin) x slope, rounded to a column.
std::vector<std::string> ReferenceFill(const std::vector<Chain>& chains, SINT w, SINT h) {
  std::vector<std::string> rows(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '.'));
  struct Edge {
    S64 ymin, ymax, x, slope;
  };
  std::vector<Edge> edges;
  for (const Chain& c : chains) {
    for (std::size_t i = 0; i + 1 < c.size(); ++i) {
      const S64 ra = h - 1 - static_cast<S64>(c[i].py), rb = h - 1 - static_cast<S64>(c[i + 1].py);
      if (ra == rb) continue;
      const bool aTop = ra < rb;
      const S64 top = aTop ? ra : rb, bottom = aTop ? rb : ra;
      const S64 xt = aTop ? c[i].px : c[i + 1].px, xb = aTop ? c[i + 1].px : c[i].px;
      edges.push_back({top, bottom, xt * 1024, (xb - xt) * 1024 / (bottom - top)});
    }
  }
  for (S64 y = 0; y < h; ++y) {
    std::vector<S64> xs;
    for (const Edge& e : edges) {
      if (y >= e.ymin && y < e.ymax) xs.push_back(e.x + (y - e.ymin) * e.slope);
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
      const S64 cl = std::max<S64>((xs[i] + 512) / 1024, 0);
      const S64 cr = std::min<S64>((xs[i + 1] + 512) / 1024, w);
      for (S64 x = cl; x < cr; ++x) {
        char& ch = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        ch = ch == '#' ? '.' : '#';
      }
    }
  }
  return rows;
}

TEST(GrPolyFill, RandomPolygonsMatchTheEdgeRuleInEveryMode) {
  std::mt19937 rng(20240917u);
  for (int round = 0; round < 300; ++round) {
    const SINT w = 1 + static_cast<SINT>(rng() % 70), h = 1 + static_cast<SINT>(rng() % 40);
    const bool bFar = round % 3 == 0;
    std::vector<Chain> chains;
    const int nChains = 1 + static_cast<int>(rng() % 3);
    for (int c = 0; c < nChains; ++c) {
      Chain chain;
      const int n = 2 + static_cast<int>(rng() % 9);
      for (int i = 0; i < n; ++i) {
        const SINT span = bFar ? 4000000 : 2 * (w + h);
        chain.push_back({static_cast<SINT>(rng() % static_cast<U32>(span)) - span / 2 + w / 2,
                         static_cast<SINT>(rng() % static_cast<U32>(span)) - span / 2 + h / 2});
      }
      if (rng() % 2 == 0) chain.push_back(chain.front());
      chains.push_back(chain);
    }
    const std::vector<std::string> expected = ReferenceFill(chains, w, h);
    SCOPED_TRACE("round " + std::to_string(round));
    PolyTarget built(w, h);
    built.fill(chains);
    EXPECT_EQ(built.art(), expected);
    // The clipped mode with the vertices' box, and the no-clip mode with a box that holds them.
    S64 xmin = INT32_MAX, xmax = INT32_MIN, ymin = INT32_MAX, ymax = INT32_MIN;
    for (const Chain& c : chains) {
      for (const PIXELPOS& p : c) {
        xmin = std::min<S64>(xmin, p.px);
        xmax = std::max<S64>(xmax, p.px);
        ymin = std::min<S64>(ymin, h - 1 - static_cast<S64>(p.py));
        ymax = std::max<S64>(ymax, h - 1 - static_cast<S64>(p.py));
      }
    }
    const GL_BOUNDINGBOX box{static_cast<SINT>(xmin), static_cast<SINT>(ymin), static_cast<SINT>(xmax),
                             static_cast<SINT>(ymax)};
    PolyTarget boxed(w, h);
    boxed.fill(chains, &box);
    EXPECT_EQ(boxed.art(), expected);
    EngineCanvas canvas(w, h);
    gr_PolyFillDraw(built.pf(), canvas.gc(), static_cast<GL_COLOUR>(0x8000FFFFu), nullptr);
    int nSet = 0;
    for (const std::string& row : expected) nSet += static_cast<int>(std::count(row.begin(), row.end(), '#'));
    EXPECT_EQ(canvas.countNot(0), nSet);
  }
}

}  // namespace
