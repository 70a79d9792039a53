// Band buffers against the code-block decoder: the lines of a band as the code-blocks decoded
// one by one give them, in the 32- and 16-bit forms, over the whole band and over windows of
// reduced regions (lines above the window null, code-blocks outside it not written); a band
// whose last precinct row has no code-block of non-zero size; the band factors; a tile's band
// buffers with their gains and work area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "jp2/tier1/jp2_band.h"
#include "jp2/output/jp2_band_buffer.h"
#include "jp2/tier1/jp2_block_array.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/tier1/jp2_ebcot.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/tier1/jp2_precinct.h"
#include "jp2/tier1/jp2_resolution.h"
#include "jp2/tier1/jp2_tile.h"
#include "jp2/output/jp2_wavelet.h"
#include "support/jp2_decode.h"
#include "support/jp2_opj.h"
#include "support/jp2_tier1.h"
#include "support/jp2_writer.h"

namespace {

constexpr U8 kPoison = 0x5A;

// 256 x 128 grey, lossless, 3 levels, 8 x 8 code-blocks in 16 x 16 precincts: every band has
// several precincts across and down, and code-block rows of 8 lines.
std::string File(void) {
  static std::string s_bytes = [] {
    TEST_JP2_Case c;
    c.name = "band-buffer-grey";
    c.image.width = 256;
    c.image.height = 128;
    c.image.seed = 41;
    c.options = {"-n", "4", "-b", "8,8", "-c", "[16,16],[16,16],[16,16]"};
    c.extension = "j2k";
    std::string error;
    std::string path = TEST_JP2_Compress(c, &error);
    EXPECT_FALSE(path.empty()) << error;
    return path.empty() ? std::string() : TEST_JP2_ReadFile(path);
  }();
  return s_bytes;
}

// A decoder that has read every tile-part with its packets, with a work area for 8 x 8
// code-blocks and the decode region set.
struct Rig {
  TEST_JP2_Decoder d;
  std::vector<U32> work;
  bool ready = false;
  Rig() {
    if (d.Start(File()) != JP2_OK || JP2_Decomp_Read_For_Tiles(d.handle, nullptr, 32) != JP2_OK) return;
    work.assign(JP2_EBCOT_Work_Area_Bytes(64, 64) / 4, 0);
    ready = true;
  }
  JP2_Image* Image() { return d.handle->image; }
  void Region(U32 x0, U32 x1, U32 y0, U32 y1) {
    U32* r = Image()->region;
    r[0] = x0, r[1] = x1, r[2] = y0, r[3] = y1;
  }
  void Work() {
    Image()->ebcot_buffer[0] = work.data();
    Image()->ebcot_buffer[1] = work.data() + 1;
  }
};

// The band's samples as the code-blocks decoded one by one give them, by (row, column) of the
// band grid, and each code-block's bounds.
struct Expected {
  std::map<std::pair<U32, U32>, S32> samples;
  struct Block {
    U32 x0, y0, x1, y1;
    U32 passes;
  };
  std::vector<Block> blocks;
};

Expected ExpectedBand(Rig& rig, U32 r, U32 b) {
  Expected e;
  JP2_Resolution& res = rig.Image()->tiles[0].components[0].resolutions[r];
  for (U64 p = 0; p < JP2_Resolution_Num_Precincts(&res); p++) {
    JP2_Band& band = res.precincts[p].bands[b];
    if (band.blocks == nullptr) continue;
    for (U32 i = 0; i < JP2_Band_Num_Blocks(&band); i++) {
      U32 x, y, w, h;
      JP2_Block_Array_Get_Position(band.blocks, i, &x, &y, &w, &h);
      if (w == 0 || h == 0) continue;
      e.blocks.push_back({x, y, x + w, y + h, JP2_Block_Array_Get_Passes_Read(band.blocks, i)});
      for (U32 yy = y; yy < y + h; yy++)
        for (U32 xx = x; xx < x + w; xx++) e.samples[{yy, xx}] = 0;
    }
  }
  for (const TEST_JP2_DecodedBlock& block : TEST_JP2_DecodeBlocks(rig.d.handle)) {
    if (block.resolution != r || block.band != b || block.component != 0) continue;
    EXPECT_EQ(block.result, JP2_OK);
    for (U32 y = 0; y < block.height; y++)
      for (U32 x = 0; x < block.width; x++)
        e.samples[{block.y0 + y, block.x0 + x}] = block.values[static_cast<size_t>(y) * block.width + x];
  }
  return e;
}

struct WindowCase {
  const char* what;
  U32 resolution, band;
  U32 wide;            // 1: 32-bit samples, 0: 16-bit
  U32 x0, x1, y0, y1;  // decode region on the reference grid
};

// Pulls every line of the band and checks each against the code-blocks: lines inside the
// window hold the window's columns, and only those, with the decoded samples of the
// code-blocks there; lines outside it are null.
TEST(Jp2BandBuffer, LinesEqualTheDecodedCodeBlocksInsideTheWindow) {
  const WindowCase cases[] = {
      {"LL, whole image, 32-bit", 0, 0, 1, 0, 256, 0, 128},
      {"HL of resolution 3, whole image, 16-bit", 3, 0, 0, 0, 256, 0, 128},
      {"HH of resolution 2, whole image, 32-bit", 2, 2, 1, 0, 256, 0, 128},
      {"HL of resolution 2, a region right and low", 2, 0, 1, 200, 240, 72, 100},
      {"LH of resolution 3, a narrow region, 16-bit", 3, 1, 0, 100, 104, 30, 60},
      {"LH of resolution 1, one pixel", 1, 1, 1, 129, 130, 65, 66},
  };
  for (const WindowCase& c : cases) {
    Rig rig;
    ASSERT_TRUE(rig.ready);
    rig.Image()->tiles[0].components[0].wide_arith = c.wide;
    Expected expected = ExpectedBand(rig, c.resolution, c.band);
    ASSERT_FALSE(expected.blocks.empty()) << c.what;
    rig.Region(c.x0, c.x1, c.y0, c.y1);
    rig.Work();
    JP2_Band_Buffer* bb = nullptr;
    ASSERT_EQ(JP2_Band_Buffer_New(&bb, rig.d.handle->memory, rig.Image(), 0, 0, c.resolution, c.band, 1.0f), JP2_OK);
    ASSERT_NE(bb, nullptr);
    ASSERT_NE(bb->row_buffer, nullptr);
    EXPECT_EQ(bb->sample_bytes, c.wide ? 4u : 2u);
    std::memset(bb->row_buffer, kPoison, static_cast<size_t>(bb->stride) * bb->max_block_height * bb->sample_bytes);
    const JP2_Resolution& res = rig.Image()->tiles[0].components[0].resolutions[c.resolution];
    U32 slot = JP2_Resolution_Band_Slot(c.resolution, c.band);
    U32 bandX0 = res.band_x0[slot], bandY0 = res.band_y0[slot], bandY1 = res.band_y1[slot];
    U32 bandWidth = res.band_x1[slot] - bandX0;
    EXPECT_EQ(bb->band_top, bandY0) << c.what;
    EXPECT_EQ(bb->band_bottom, bandY1) << c.what;
    U32 delivered = 0;
    for (U32 y = bandY0; y < bandY1; y++) {
      void* line = reinterpret_cast<void*>(1);
      ASSERT_EQ(JP2_Band_Buffer_Get_Next_Line(bb, rig.d.handle, &line), JP2_OK) << c.what;
      bool inside = y >= bb->decode_top && y < bb->decode_bottom;
      if (!inside) {
        EXPECT_EQ(line, nullptr) << c.what << " line " << y;
        continue;
      }
      ASSERT_NE(line, nullptr) << c.what << " line " << y;
      delivered++;
      auto meetsWindow = [&](const Expected::Block& blk) {
        return blk.x0 < bb->decode_right && blk.x1 > bb->decode_left && blk.y0 < bb->decode_bottom &&
               blk.y1 > bb->decode_top;
      };
      // A line holds the window's columns and no others.
      ASSERT_EQ(bb->line_left, bb->decode_left) << c.what;
      ASSERT_EQ(bb->line_width, bb->decode_right - bb->decode_left) << c.what;
      ASSERT_GE(bb->line_left, bandX0) << c.what;
      ASSERT_LE(static_cast<U64>(bb->line_left) + bb->line_width, static_cast<U64>(bandX0) + bandWidth) << c.what;
      for (U32 j = 0; j < bb->line_width; j++) {
        U32 x = bb->line_left + j;
        bool meets = false;
        for (const Expected::Block& blk : expected.blocks)
          if (x >= blk.x0 && x < blk.x1 && y >= blk.y0 && y < blk.y1) meets = meetsWindow(blk);
        ASSERT_TRUE(meets) << c.what << ": column " << x << " of a code-block outside the window";
        S64 got = c.wide ? static_cast<S32*>(line)[j] : static_cast<S16*>(line)[j];
        S64 want = expected.samples[{y, x}];
        if (!c.wide) want = static_cast<S16>(static_cast<U16>(want));
        ASSERT_EQ(got, want) << c.what << " at (" << x << ", " << y << ")";
      }
      // The synthesis writes one sample in front of a line and one behind it: the guard in
      // front of the row buffer and the stride's slack take them (ASan watches the block).
      U8* first = static_cast<U8*>(line);
      std::memset(first - bb->sample_bytes, 0, bb->sample_bytes);
      std::memset(first + static_cast<size_t>(bb->line_width) * bb->sample_bytes, 0, bb->sample_bytes);
    }
    EXPECT_GT(delivered, 0u) << c.what;
    // Below the band only null lines.
    void* line = nullptr;
    ASSERT_EQ(JP2_Band_Buffer_Get_Next_Line(bb, rig.d.handle, &line), JP2_OK);
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(JP2_Band_Buffer_Delete(&bb, rig.d.handle->memory), JP2_OK);
    EXPECT_EQ(bb, nullptr);
  }
}


// Code-blocks without coding passes in the middle of a row (their passes taken away by hand):
// the first clears the rest of the row, so it and every later data-less code-block read 0,
// while the code-blocks with data after it overwrite their own columns.
TEST(Jp2BandBuffer, CodeBlocksWithoutPassesInARowReadZero) {
  Rig rig;
  ASSERT_TRUE(rig.ready);
  JP2_Component& tc = rig.Image()->tiles[0].components[0];
  tc.wide_arith = 1;
  Expected expected = ExpectedBand(rig, 3, 0);
  rig.Region(0, 256, 0, 128);
  rig.Work();
  // HL of resolution 3: 128 columns in 16 precincts of one 8 x 8 code-block each per row.
  JP2_Resolution& res = tc.resolutions[3];
  ASSERT_GE(res.nprec_w, 4u);
  const U32 emptied[] = {1, 3};
  for (U32 px : emptied) {
    JP2_Band& band = res.precincts[px].bands[0];
    ASSERT_NE(band.blocks, nullptr);
    band.blocks->passes_read[0] = 0;
  }
  JP2_Band_Buffer* bb = nullptr;
  ASSERT_EQ(JP2_Band_Buffer_New(&bb, rig.d.handle->memory, rig.Image(), 0, 0, 3, 0, 1.0f), JP2_OK);
  std::memset(bb->row_buffer, kPoison, static_cast<size_t>(bb->stride) * bb->max_block_height * bb->sample_bytes);
  U32 bandX0 = res.band_x0[JP2_BAND_HL], bandY0 = res.band_y0[JP2_BAND_HL];
  ASSERT_EQ(bb->line_left, bandX0);
  U32 nonZero = 0;
  for (U32 y = 0; y < 8; y++) {
    void* line = nullptr;
    ASSERT_EQ(JP2_Band_Buffer_Get_Next_Line(bb, rig.d.handle, &line), JP2_OK);
    ASSERT_NE(line, nullptr);
    for (U32 j = 0; j < 4 * 8; j++) {
      U32 block = j / 8;
      S32 got = static_cast<S32*>(line)[j];
      S32 want = block == 1 || block == 3 ? 0 : expected.samples[{bandY0 + y, bandX0 + j}];
      EXPECT_EQ(got, want) << "line " << y << " column " << j;
      if (block == 2 && want != 0) nonZero++;
    }
  }
  EXPECT_GT(nonZero, 0u) << "the code-block between the empty ones holds data";
  EXPECT_EQ(JP2_Band_Buffer_Delete(&bb, rig.d.handle->memory), JP2_OK);
}

// The window of a region, worked out by hand (5-3, 3 levels): region x 200-240, y 72-100 of
// resolution 3 needs its low-pass samples x 100-120, y 36-50, which are resolution 2's region;
// HL of resolution 2 takes from them the high-pass columns 49 (= 100 / 2 - 1) to 60 and the
// low-pass rows 18 to 25. Row 18 lies inside the code-block row 16-23, so the first line
// delivered is that row's line 2, and lines 0-17 of the band are null.
TEST(Jp2BandBuffer, WindowTopInsideACodeBlockRow) {
  Rig rig;
  ASSERT_TRUE(rig.ready);
  rig.Image()->tiles[0].components[0].wide_arith = 1;
  rig.Region(200, 240, 72, 100);
  rig.Work();
  JP2_Band_Buffer* bb = nullptr;
  ASSERT_EQ(JP2_Band_Buffer_New(&bb, rig.d.handle->memory, rig.Image(), 0, 0, 2, 0, 1.0f), JP2_OK);
  EXPECT_EQ(bb->decode_left, 49u);
  EXPECT_EQ(bb->decode_right, 61u);
  EXPECT_EQ(bb->decode_top, 18u);
  EXPECT_EQ(bb->decode_bottom, 26u);
  EXPECT_EQ(bb->start_row_top, 16u);
  EXPECT_EQ(bb->start_line, 2u);
  EXPECT_EQ(bb->band_top, 0u);
  for (U32 y = 0; y < 18; y++) {
    void* line = reinterpret_cast<void*>(1);
    ASSERT_EQ(JP2_Band_Buffer_Get_Next_Line(bb, rig.d.handle, &line), JP2_OK);
    EXPECT_EQ(line, nullptr) << y;
  }
  void* line = nullptr;
  ASSERT_EQ(JP2_Band_Buffer_Get_Next_Line(bb, rig.d.handle, &line), JP2_OK);
  EXPECT_EQ(line, bb->row_buffer + 2u * bb->stride * bb->sample_bytes);
  EXPECT_EQ(JP2_Band_Buffer_Delete(&bb, rig.d.handle->memory), JP2_OK);
}

// A band whose last precinct row holds only code-blocks of width 0 (their parts cut to no
// column by hand): filling that row finds no code-block of non-zero size and no precinct row
// after it. The band delivers null lines to band_bottom instead of looping.
TEST(Jp2BandBuffer, ARowWithoutCodeBlocksOfNonZeroSizeDeliversNullLines) {
  Rig rig;
  ASSERT_TRUE(rig.ready);
  rig.Image()->tiles[0].components[0].wide_arith = 1;
  rig.Region(0, 256, 0, 128);
  rig.Work();
  JP2_Resolution& res = rig.Image()->tiles[0].components[0].resolutions[3];
  ASSERT_GE(res.nprec_h, 2u);
  U32 lastRowTop = 0xFFFFFFFFu;
  for (U32 px = 0; px < res.nprec_w; px++) {
    JP2_Band& band = res.precincts[static_cast<U64>(res.nprec_h - 1) * res.nprec_w + px].bands[0];
    if (band.blocks == nullptr) continue;
    band.x1 = band.x0;
    lastRowTop = std::min(lastRowTop, band.y0);
  }
  ASSERT_NE(lastRowTop, 0xFFFFFFFFu);
  JP2_Band_Buffer* bb = nullptr;
  ASSERT_EQ(JP2_Band_Buffer_New(&bb, rig.d.handle->memory, rig.Image(), 0, 0, 3, 0, 1.0f), JP2_OK);
  ASSERT_GT(bb->band_bottom, lastRowTop);
  for (U32 y = bb->band_top; y < bb->band_bottom + 3; y++) {
    void* line = nullptr;
    ASSERT_EQ(JP2_Band_Buffer_Get_Next_Line(bb, rig.d.handle, &line), JP2_OK) << y;
    if (y < lastRowTop) {
      EXPECT_NE(line, nullptr) << y;
    } else {
      EXPECT_EQ(line, nullptr) << y;
    }
  }
  EXPECT_EQ(JP2_Band_Buffer_Delete(&bb, rig.d.handle->memory), JP2_OK);
}

// Band factors of the 9-7 kernel: the accumulated factor times K per dimension of two samples
// or more for a low-pass direction, 1/K for a high-pass one; the 5-3 kernel keeps the
// accumulated factor. K is 1.2301741 (0x3F9D7658).
TEST(Jp2BandBuffer, BandFactors) {
  float k = 0;
  const U32 bits = 0x3F9D7658u;
  std::memcpy(&k, &bits, 4);
  EXPECT_EQ(k, JP2_BAND_BUFFER_K);
  struct Case {
    U32 transform, resolution, band;
    float accumulated, factor;
  } cases[] = {
      {0, 0, 0, 2.0f, 2.0f},          // LL of resolution 0: the accumulated factor alone
      {0, 2, 0, 1.0f, 1.0f},          // HL: 1/K across, K down
      {0, 2, 1, 1.5f, 1.5f},          // LH: K across, 1/K down
      {0, 2, 2, 1.5f, 0.99119273f},   // HH: 1.5 / K^2, 1/K^2 = 0.66079515
      {0, 3, 2, 1.0f, 0.66079515f},   // HH of the highest resolution
      {1, 2, 2, 1.5f, 1.5f},          // 5-3: not used, kept as given
  };
  for (const Case& c : cases) {
    Rig rig;
    ASSERT_TRUE(rig.ready);
    rig.Region(0, 256, 0, 128);
    rig.Image()->tiles[0].components[0].transform = static_cast<U8>(c.transform);
    JP2_Band_Buffer* bb = nullptr;
    ASSERT_EQ(JP2_Band_Buffer_New(&bb, rig.d.handle->memory, rig.Image(), 0, 0, c.resolution, c.band, c.accumulated),
              JP2_OK);
    EXPECT_FLOAT_EQ(bb->factor, c.factor) << c.transform << " r" << c.resolution << " b" << c.band;
    EXPECT_EQ(JP2_Band_Buffer_Delete(&bb, rig.d.handle->memory), JP2_OK);
  }
}

// The band samples a window of a resolution needs, against the synthesis itself: over lines of
// 1 to 24 samples from even and odd positions, every band sample is changed in turn and the
// rebuilt samples [a, b) compared, for every window [a, b). The reach holds every sample whose
// change shows there and no sample outside their span.
TEST(Jp2BandBuffer, SynthesisReachIsWhatTheSynthesisReads) {
  for (bool reversible : {true, false}) {
    for (U32 first : {6u, 7u}) {
      for (U32 n = 1; n <= 24; n++) {
        U32 lows = (first + n + 1) / 2 - (first + 1) / 2;  // low-pass samples lead the split line
        auto rebuild = [&](U32 changed) {
          std::vector<S32> line(n);
          std::vector<float> lineF(n);
          for (U32 i = 0; i < n; i++) line[i] = static_cast<S32>((i * 37 + 11) % 23) - 11 + (i == changed ? 1000 : 0);
          for (U32 i = 0; i < n; i++) lineF[i] = static_cast<float>(line[i]);
          std::vector<S32> scratch(n + 8);
          std::vector<float> scratchF(n + 8);
          std::vector<double> out(n);
          if (reversible) {
            JP2_Wavelet_Inverse_53(line.data(), n, first, scratch.data());
            for (U32 i = 0; i < n; i++) out[i] = line[i];
          } else {
            JP2_Wavelet_Inverse_97(lineF.data(), n, first, scratchF.data());
            for (U32 i = 0; i < n; i++) out[i] = lineF[i];
          }
          return out;
        };
        const std::vector<double> base = rebuild(n);
        std::vector<std::vector<double>> changed;
        for (U32 i = 0; i < n; i++) changed.push_back(rebuild(i));
        for (U32 a = 0; a < n; a++) {
          for (U32 b = a + 1; b <= n; b++) {
            // Band coordinates of the samples whose change shows in [a, b).
            U64 lowSpan[2] = {~U64{0}, 0}, highSpan[2] = {~U64{0}, 0};
            for (U32 i = 0; i < n; i++) {
              bool shows = false;
              for (U32 x = a; x < b; x++) shows = shows || changed[i][x] != base[x];
              if (!shows) continue;
              bool low = i < lows;
              U64 band = low ? (first + 1) / 2 + i : first / 2 + (i - lows);
              U64* span = low ? lowSpan : highSpan;
              span[0] = std::min(span[0], band), span[1] = std::max(span[1], band + 1);
            }
            U64 low[2], high[2];
            JP2_Band_Buffer_Synthesis_Reach(reversible, first, first + n, first + a, first + b, low, high);
            std::string what = std::string(reversible ? "5-3" : "9-7") + " from " + std::to_string(first) + ", " +
                               std::to_string(n) + " samples, window [" + std::to_string(a) + ", " + std::to_string(b) +
                               ")";
            if (lowSpan[1] != 0) {
              EXPECT_LE(low[0], lowSpan[0]) << what;
              EXPECT_GE(low[1], lowSpan[1]) << what;
            }
            if (highSpan[1] != 0) {
              EXPECT_LE(high[0], highSpan[0]) << what;
              EXPECT_GE(high[1], highSpan[1]) << what;
            }
            // No more than that span, once the line is long enough to mirror its ends once.
            if (n >= 6) {
              EXPECT_EQ(low[0], lowSpan[1] != 0 ? lowSpan[0] : 0) << what;
              EXPECT_EQ(low[1], lowSpan[1]) << what;
              EXPECT_EQ(high[0], highSpan[1] != 0 ? highSpan[0] : 0) << what;
              EXPECT_EQ(high[1], highSpan[1]) << what;
            }
          }
        }
      }
    }
  }
  U64 low[2], high[2];
  JP2_Band_Buffer_Synthesis_Reach(true, 10, 20, 20, 30, low, high);
  EXPECT_EQ(low[1] - low[0] + high[1] - high[0], 0u) << "a window beyond the resolution needs nothing";
}

// The windows of a region on code-block edges (8 x 8 code-blocks, three levels of the 5-3
// kernel), worked out by hand: left and above, the high-pass bands need the last sample of the
// code-block before; right and below, every band the first of the code-block after. Resolution
// 2 gets the low-pass samples [32, 65) x [16, 33) of resolution 3 as its region, resolution 0
// resolution 1's [8, 17) x [4, 9).
TEST(Jp2BandBuffer, WindowsOfARegionOnCodeBlockEdges) {
  struct Case {
    U32 resolution, band;
    U32 left, right, top, bottom;
  } cases[] = {
      {3, 0, 31, 65, 16, 33},  // HL: high across, low down
      {3, 1, 32, 65, 15, 33},  // LH
      {3, 2, 31, 65, 15, 33},  // HH
      {2, 0, 15, 33, 8, 17},   // HL of resolution 2
      {2, 1, 16, 33, 7, 17},   // LH
      {0, 0, 8, 17, 4, 9},     // LL: resolution 0 itself
  };
  for (const Case& c : cases) {
    Rig rig;
    ASSERT_TRUE(rig.ready);
    rig.Region(64, 128, 32, 64);
    JP2_Band_Buffer* bb = nullptr;
    ASSERT_EQ(JP2_Band_Buffer_New(&bb, rig.d.handle->memory, rig.Image(), 0, 0, c.resolution, c.band, 1.0f), JP2_OK);
    EXPECT_EQ(bb->decode_left, c.left) << "r" << c.resolution << " b" << c.band;
    EXPECT_EQ(bb->decode_right, c.right) << "r" << c.resolution << " b" << c.band;
    EXPECT_EQ(bb->decode_top, c.top) << "r" << c.resolution << " b" << c.band;
    EXPECT_EQ(bb->decode_bottom, c.bottom) << "r" << c.resolution << " b" << c.band;
    EXPECT_EQ(JP2_Band_Buffer_Delete(&bb, rig.d.handle->memory), JP2_OK);
  }
}

// Every allocation of a band buffer fails in turn: -1, a null result and nothing left.
TEST(Jp2BandBuffer, AllocationFailureLeavesNothing) {
  Rig rig;
  ASSERT_TRUE(rig.ready);
  rig.Region(0, 256, 0, 128);
  U64 live = rig.d.allocator.live;
  for (U64 i = 1; i <= 2; i++) {
    rig.d.allocator.fail_at = rig.d.allocator.allocations + i;
    JP2_Band_Buffer* bb = reinterpret_cast<JP2_Band_Buffer*>(1);
    EXPECT_EQ(JP2_Band_Buffer_New(&bb, rig.d.handle->memory, rig.Image(), 0, 0, 1, 0, 1.0f), JP2_ERR_MEMORY) << i;
    EXPECT_EQ(bb, nullptr);
    EXPECT_EQ(rig.d.allocator.live, live) << i;
    rig.d.allocator.fail_at = 0;
  }
}


// The band buffers of a tile: gains of 1.0 at the highest decoded resolution and K once for
// each dimension of two samples or more in the resolution above; a tile one sample wide takes
// only the vertical K, and its 9-7 bands only their vertical factor. K^2 = 1.5133282.
TEST(Jp2TileBandBuffers, GainsWorkAreaAndRelease) {
  const float k = JP2_BAND_BUFFER_K;
  struct Case {
    const char* what;
    bool narrow;       // the 1 x 64 codestream built by hand, else the 256 x 128 file
    U8 levels_to_decode;
    U32 transform;     // as set on the tile-component before the band buffers are made
    std::vector<std::vector<float>> factors;  // per resolution from 0, per band
  } cases[] = {
      {"256 x 128, all three levels, 5-3", false, 3, 1,
       {{1.5133282f * 1.5133282f * 1.5133282f},
        {1.5133282f * 1.5133282f, 1.5133282f * 1.5133282f, 1.5133282f * 1.5133282f},
        {1.5133282f, 1.5133282f, 1.5133282f},
        {1.0f, 1.0f, 1.0f}}},
      {"256 x 128, one level decoded, 5-3", false, 1, 1, {{1.5133282f}, {1.0f, 1.0f, 1.0f}}},
      {"256 x 128, two levels decoded, 9-7 band factors", false, 2, 0,
       {{1.5133282f * 1.5133282f}, {1.5133282f, 1.5133282f, 1.5133282f / 1.5133282f}, {1.0f, 1.0f, 0.66079515f}}},
      {"1 x 64, two levels, 5-3", true, 2, 1, {{k * k}, {k, k, k}, {1.0f, 1.0f, 1.0f}}},
      {"1 x 64, two levels, 9-7: vertical factors only", true, 2, 0,
       {{k * k}, {k * k, 1.0f, 1.0f}, {k, 1.0f / k, 1.0f / k}}},
  };
  for (const Case& c : cases) {
    TEST_JP2_Decoder d;
    ASSERT_EQ(d.Start(c.narrow ? TEST_JP2_SimpleCodestream(1, 64, 1, 2) : File()), JP2_OK) << c.what;
    ASSERT_EQ(JP2_Decomp_Read_For_Tiles(d.handle, nullptr, c.levels_to_decode), JP2_OK) << c.what;
    JP2_Image* image = d.handle->image;
    U32* region = image->region;
    region[0] = 0, region[1] = 256, region[2] = 0, region[3] = 128;
    JP2_Component& tc = image->tiles[0].components[0];
    tc.transform = static_cast<U8>(c.transform);
    tc.wide_arith = 1;
    U64 live = d.allocator.live;
    ASSERT_EQ(JP2_Tile_Allocate_Band_Buffers(image->tiles, d.handle->memory, image, 0), JP2_OK) << c.what;
    for (U32 r = 0; r <= tc.num_levels; r++) {
      for (U32 b = 0; b < 3; b++) {
        JP2_Band_Buffer* bb = static_cast<JP2_Band_Buffer*>(tc.resolutions[r].band_buffers[b]);
        if (r >= c.factors.size() || b >= c.factors[r].size()) {
          EXPECT_EQ(bb, nullptr) << c.what << " r" << r << " b" << b;
          continue;
        }
        ASSERT_NE(bb, nullptr) << c.what << " r" << r << " b" << b;
        EXPECT_FLOAT_EQ(bb->factor, c.factors[r][b]) << c.what << " r" << r << " b" << b;
      }
    }
    ASSERT_NE(image->tiles[0].work_buffer, nullptr);
    EXPECT_EQ(image->ebcot_buffer[0], image->tiles[0].work_buffer);
    EXPECT_EQ(static_cast<U8*>(image->ebcot_buffer[1]), static_cast<U8*>(image->ebcot_buffer[0]) + 4);
    EXPECT_EQ(JP2_Tile_Free_Band_Buffers(image->tiles, d.handle->memory, image, 0), JP2_OK);
    EXPECT_EQ(d.allocator.live, live) << c.what;
    EXPECT_EQ(image->tiles[0].work_buffer, nullptr);
  }
}

// Every allocation of the tile's band buffers fails in turn: -1 and nothing left allocated.
TEST(Jp2TileBandBuffers, AllocationFailureLeavesNothing) {
  Rig rig;
  ASSERT_TRUE(rig.ready);
  rig.Region(0, 256, 0, 128);
  JP2_Image* image = rig.Image();
  U64 live = rig.d.allocator.live;
  U64 before = rig.d.allocator.allocations;
  ASSERT_EQ(JP2_Tile_Allocate_Band_Buffers(image->tiles, rig.d.handle->memory, image, 0), JP2_OK);
  U64 count = rig.d.allocator.allocations - before;
  ASSERT_EQ(JP2_Tile_Free_Band_Buffers(image->tiles, rig.d.handle->memory, image, 0), JP2_OK);
  ASSERT_GT(count, 10u);
  for (U64 i = 1; i <= count; i++) {
    rig.d.allocator.fail_at = rig.d.allocator.allocations + i;
    EXPECT_EQ(JP2_Tile_Allocate_Band_Buffers(image->tiles, rig.d.handle->memory, image, 0), JP2_ERR_MEMORY) << i;
    rig.d.allocator.fail_at = 0;
    EXPECT_EQ(rig.d.allocator.live, live) << i;
    EXPECT_EQ(image->tiles[0].work_buffer, nullptr) << i;
  }
}

}  // namespace
