// Grey-scale tables and categorisation, over an identity colour table (entry k holds colour
// k), so a table's colour is the colour-table entry it chose.
#include "sonar/history/s_grayscale.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "support/service_fixture.h"

namespace {

// Builds grey-scale tables from sensitivity, gamma, contrast and stored settings, and compares
// them with tables made straight from a lower and an upper clip. Expected clips go through Direct
// and the settings under test through Build, so a match shows which clips the settings led to.
// Since the colour table is an identity, a colour is also an entry number: 0 to 31 for 2D, 32 for
// the blackened bottom, 35 for the palebar and 200 to 231 for the side-looking pictures. Store
// items and the block source are global, so they are reset around each test, and items must be set
// before the Build that reads them.
class GrayScale : public ::testing::Test {
 protected:
  // The services come up before the store that is initialised on top of them. A test then sets
  // just the items it needs; those left out take their defaults.
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    for (U32 k = 0; k < COLOR_TABLE_SIZE; k++) gCOLOR_pcolColorTable[k] = static_cast<COLOR>(k);
    S_GRAYSCALE_vSetBlockSource(nullptr);
  }
  // ContrastShapesAndMissingBlock installs a source of its own, which would otherwise stay in
  // place for whatever runs next in the process.
  void TearDown() override { S_GRAYSCALE_vSetBlockSource(nullptr); }

  // The array reference makes the compiler insist on a literal of four characters plus the
  // terminator, which is what FCID takes.
  static void Set(const char (&id)[5], U32 value) { H_DATABASE_bUpdateValueU32(FCID(id), value, P_NORMAL); }

  // The returned table points at the fixture's index array rather than owning one. A second Build
  // overwrites the indices of the first, so read index before building again; the colours are
  // copied with the table and stay valid.
  GRAYSCALE_TABLE Build(U8 s, U8 gamma, U8 contrast, POST_PROCESS_MODE mode, U8 level, U8 flags) {
    GRAYSCALE_TABLE t{};
    t.ps32IndexTable = index;
    S_GRAYSCALE_vRecalulateGrayScaleTable(&t, s, gamma, contrast, mode, level, flags);
    return t;
  }
  static std::vector<COLOR> Colors(const GRAYSCALE_TABLE& t) { return std::vector<COLOR>(t.acColor, t.acColor + 256); }
  // No index array is attached here, so working out an expected table leaves the indices of the
  // last Build untouched. The level is 255 where most callers of Build pass 0; the tables still
  // match because the modes compared this way do not use it.
  static std::vector<COLOR> Direct(POST_PROCESS_MODE mode, U8 lower, U8 upper) {
    GRAYSCALE_TABLE t{};
    S_GRAYSCALE_vRecalulateGrayScaleTableDirect(&t, mode, lower, upper, 255);
    return Colors(t);
  }

  S32 index[256] = {};
};

// The level is a line through the middle of the clips: 20 and 180 give a centre of 100 and a slope
// of 32 / 160 = 0.2. Amplitude 100 gives 15.5 + 0 + 0.5 = 16, and 255 gives 47, which is held at
// 31. In 2D the index equals the colour entry.
TEST_F(GrayScale, TwoDimensionalLevels) {
  GRAYSCALE_TABLE t{};
  t.ps32IndexTable = index;
  S_GRAYSCALE_vRecalulateGrayScaleTableDirect(&t, POST_PROCESS_NONE, 20, 180, 0);
  for (U32 a : {0u, 1u, 2u}) {
    EXPECT_EQ(t.acColor[a], 0) << a;
    EXPECT_EQ(index[a], 0) << a;
  }
  EXPECT_EQ(t.acColor[100], 16);
  EXPECT_EQ(index[100], 16);
  EXPECT_EQ(t.acColor[255], 31);
  EXPECT_EQ(t.acColor[3], 0);     // 15.5 + (3 - 100) x 0.2 + 0.5 below 0
  EXPECT_EQ(t.acColor[101], 16);  // 16.2
  EXPECT_EQ(t.acColor[104], 16);  // 16.8
  EXPECT_EQ(t.acColor[105], 17);  // 17.0
  EXPECT_EQ(t.ePostProcessMode, POST_PROCESS_NONE);
}

// Sensitivity stays at 10, so the clips vary only with the transducer and "YTVG". Transducer 15
// has its own pair with "YTVG" 1 but shares 63 and 143 with transducer 0 when it is 0, while 11
// keeps a pair of its own even then.
TEST_F(GrayScale, TwoDimensionalClipsBySensitivity) {
  struct CASE {
    U32 transducer;
    U32 tvg;
    U8 lower, upper;
  } cases[] = {{11, 0, 18, 112}, {0, 0, 63, 143}, {15, 1, 32, 103}, {15, 0, 63, 143}, {3, 1, 43, 123}};
  for (const CASE& k : cases) {
    // Both items are written in every round because the store keeps the values of the round
    // before.
    Set("YST1", k.transducer);
    Set("YTVG", k.tvg);
    EXPECT_EQ(Colors(Build(10, 20, 10, POST_PROCESS_NONE, 0, 0)), Direct(POST_PROCESS_NONE, k.lower, k.upper))
        << k.transducer << " " << k.tvg;
  }
}

TEST_F(GrayScale, PalebarTakesEntry35FromItsLevel) {
  const GRAYSCALE_TABLE t = Build(10, 20, 10, POST_PROCESS_PALEBAR, 140, 0);
  EXPECT_EQ(t.ePostProcessMode, POST_PROCESS_PALEBAR);
  for (U32 a = 140; a < 256; a++) {
    ASSERT_EQ(t.acColor[a], 35) << a;
    ASSERT_EQ(index[a], 0) << a;
  }
  // Just below the palebar level the ordinary 2D colours go on, where index and colour are the
  // same number; from the level upwards the index is 0 although the colour is 35.
  EXPECT_LT(t.acColor[139], 32);
  EXPECT_EQ(t.acColor[139], static_cast<COLOR>(index[139]));
}

// Side-looking tables run the other way: weak echoes get the highest entry. Between the clips the
// colour is 201 plus the truncated share of 31, and the index is the colour less 200. Amplitude
// 125 gives 201 + 15 = 216, index 16, while 199 gives 201 + 0, index 1. Entry 200, index 0, is
// left for amplitudes at or above the upper clip.
TEST_F(GrayScale, SideLookingNeutral) {
  GRAYSCALE_TABLE t{};
  t.ps32IndexTable = index;
  S_GRAYSCALE_vRecalulateGrayScaleTableDirect(&t, POST_PROCESS_SIDESCAN, 50, 200, 0);
  for (U32 a = 0; a <= 50; a++) ASSERT_EQ(index[a], 31) << a;
  EXPECT_EQ(t.acColor[50], 231);
  EXPECT_EQ(index[51], 31);  // 201 + 31 x 149 / 150
  EXPECT_EQ(index[125], 16);  // 201 + 31 x 75 / 150
  EXPECT_EQ(index[199], 1);
  EXPECT_EQ(t.acColor[199], 201);
  for (U32 a = 200; a < 256; a++) ASSERT_EQ(index[a], 0) << a;
  EXPECT_EQ(t.acColor[255], 200);
}

// Away from the neutral gamma the line is bent at a knee: index 31 at the lower clip, G at
// amplitude x, 0 at the upper clip. For gamma 15 the knee is 12 at 75, so 45, halfway from 15 to
// 75, gets 22, and 125, halfway from 75 to 175, gets 6.
TEST_F(GrayScale, SideLookingGammaKnees) {
  // 1200 kHz at sensitivity 20: lower 15, upper 175.
  Set("YSIF", FCID("SSF1"));
  struct CASE {
    U8 gamma;
    U32 amplitude;
    S32 index;
  } cases[] = {
      // gamma 15: G = 12, x = 15 + 40 + 20 = 75
      {15, 16, 31}, {15, 45, 22}, {15, 75, 12}, {15, 76, 11}, {15, 125, 6}, {15, 174, 0},
      // gamma 5: G = 20, x = 22 + 95 = 117
      {5, 16, 31}, {5, 60, 26}, {5, 117, 20}, {5, 150, 8}, {5, 174, 0},
  };
  for (const CASE& k : cases) {
    Build(20, k.gamma, 10, POST_PROCESS_SIDESCAN, 0, GRAYSCALE_FLAGS_SIDE_LOOKING);
    EXPECT_EQ(index[k.amplitude], k.index) << int(k.gamma) << " " << k.amplitude;
    // Gamma moves the knee alone; both ends stay where the clips put them.
    EXPECT_EQ(index[15], 31);
    EXPECT_EQ(index[175], 0);
  }
}

// The upper clip comes before the lower one in these rows, the reverse of the other tables of
// cases. Sensitivities 10 and 11 of generation 2 sit on either side of a change in the clips, and
// 120 and 255 lie past the last row, 30, whose values they get.
TEST_F(GrayScale, SideLookingClipChoice) {
  struct CASE {
    const char* frequency;
    U32 generation;
    U8 s;
    U8 upper, lower;
  } cases[] = {
      {"SSF5", 1, 15, 205, 30}, {"SSF5", 2, 10, 224, 40}, {"SSF5", 2, 11, 200, 38}, {"SSF5", 0, 15, 180, 26},
      {"SSF4", 1, 15, 239, 65}, {"SSF4", 2, 10, 245, 90}, {"SSF4", 2, 11, 255, 80}, {"SSF4", 3, 15, 235, 55},
      {"SSF1", 1, 15, 200, 25}, {"SSF1", 2, 5, 220, 45},  {"SSF4", 0, 120, 100, 4}, {"SSF1", 0, 255, 80, 5},
  };
  for (const CASE& k : cases) {
    // FCID wants an array of five characters, so the pointer is viewed as one. That holds only
    // while every frequency string has exactly four characters and its terminator.
    const FOURCHARID f = FCID(reinterpret_cast<const char(&)[5]>(*k.frequency));
    EXPECT_EQ(*S_GRAYSCALE_pu8GetSSSensitivityUE(f, k.s, k.generation), k.upper) << k.frequency << k.generation;
    EXPECT_EQ(*S_GRAYSCALE_pu8GetSSSensitivityLE(f, k.s, k.generation), k.lower) << k.frequency << k.generation;
  }
}

TEST_F(GrayScale, RebuildTakesFrequencyAndGenerationFromTheStore) {
  // Side-looking imaging with "MST3" 0 counts as generation 2: the 455 kHz Gen2 row 5.
  Set("YSIF", FCID("SSF4"));
  Set("MST3", 0);
  EXPECT_EQ(Colors(Build(5, 10, 10, POST_PROCESS_SIDESCAN, 0, GRAYSCALE_FLAGS_SIDE_LOOKING)),
            Direct(POST_PROCESS_SIDESCAN, 115, 250));
  // Playback: the recorded frequency picks the tables, generation 0 (taken as 2 here).
  Set("CCST", 11);
  struct CASE {
    U32 hz;
    U8 lower, upper;
  } cases[] = {{1000000, 25, 200}, {800000, 26, 180}, {500000, 55, 235}, {900000, 26, 180}, {750000, 55, 235}};
  // The recorded frequency falls into bands rather than having to match: 900000 gets the same
  // clips as 800000, and 750000 those of 500000. A band edge lies between 750000 and 800000 and
  // another between 900000 and 1000000.
  for (const CASE& k : cases) {
    Set("CPFS", k.hz);
    EXPECT_EQ(Colors(Build(15, 10, 10, POST_PROCESS_SIDESCAN, 0, GRAYSCALE_FLAGS_SIDE_LOOKING)),
              Direct(POST_PROCESS_SIDESCAN, k.lower, k.upper))
        << k.hz;
  }
}

TEST_F(GrayScale, MissingItemsTakeTheirDefaults) {
  // Nothing in the store: transducer 0, "YTVG" counted on, frequency "SSF4", generation 0 (2
  // for the two imaging pictures, kept for the dynamic ones).
  struct CASE {
    const char* what;
    U8 s, flags;
    POST_PROCESS_MODE mode;
    U8 lower, upper;
  } cases[] = {
      {"2D", 10, GRAYSCALE_FLAGS_2D, POST_PROCESS_NONE, 43, 123},
      {"side-looking imaging, 455 kHz Gen2", 5, GRAYSCALE_FLAGS_SIDE_LOOKING, POST_PROCESS_SIDESCAN, 115, 250},
      {"down-looking imaging, 455 kHz Gen2", 5, GRAYSCALE_FLAGS_DOWN_LOOKING, POST_PROCESS_SIDESCAN, 115, 250},
      {"side dynamic, plain 455 kHz", 15, GRAYSCALE_FLAGS_SIDE_DYNAMIC, POST_PROCESS_SIDESCAN, 55, 235},
      {"down dynamic, plain 455 kHz", 15, GRAYSCALE_FLAGS_DOWN_DYNAMIC, POST_PROCESS_SIDESCAN, 55, 235},
  };
  for (const CASE& k : cases) {
    // Neutral gamma is 20 for the 2D picture and 10 for the side-looking ones. Any other value
    // would bend the curve, and the result could no longer be compared with a Direct table.
    EXPECT_EQ(Colors(Build(k.s, k.mode == POST_PROCESS_NONE ? 20 : 10, 10, k.mode, 0, k.flags)),
              Direct(k.mode, k.lower, k.upper))
        << k.what;
  }
  // Playback without the recorded transducer and frequency: transducer 0 and "SSF4".
  Set("CCST", 11);
  for (const CASE& k : cases) {
    EXPECT_EQ(Colors(Build(k.s, k.mode == POST_PROCESS_NONE ? 20 : 10, 10, k.mode, 0, k.flags)),
              Direct(k.mode, k.lower, k.upper))
        << "playback " << k.what;
  }
}

TEST_F(GrayScale, DynamicTablesAt1200Khz) {
  Set("YSIF", FCID("SSF1"));
  Set("YDIF", FCID("SSF1"));
  // Sensitivity 15, index 74: 60 % of the plain 1200 kHz clips 200 and 25.
  EXPECT_EQ(Colors(Build(15, 10, 10, POST_PROCESS_SIDESCAN, 74, GRAYSCALE_FLAGS_SIDE_DYNAMIC)),
            Direct(POST_PROCESS_SIDESCAN, 15, 120));
  EXPECT_EQ(Colors(Build(15, 10, 10, POST_PROCESS_SIDESCAN, 74, GRAYSCALE_FLAGS_DOWN_DYNAMIC)),
            Direct(POST_PROCESS_SIDESCAN, 15, 120));
  EXPECT_EQ(Colors(Build(15, 10, 10, POST_PROCESS_SIDESCAN, 0, GRAYSCALE_FLAGS_SIDE_DYNAMIC)),
            Direct(POST_PROCESS_SIDESCAN, 25, 200));
  // For the dynamic pictures the level argument picks one of 75 tables, 0 to 74. Past the end
  // there is no clamping to the last one: the whole table becomes entry 200. Sensitivity 31 below
  // is treated likewise, whereas the imaging pictures clamp it to 30.
  for (U8 level : {75, 255}) {
    EXPECT_EQ(Colors(Build(15, 10, 10, POST_PROCESS_SIDESCAN, level, GRAYSCALE_FLAGS_SIDE_DYNAMIC)),
              std::vector<COLOR>(256, 200))
        << int(level);
  }
  EXPECT_EQ(Colors(Build(31, 10, 10, POST_PROCESS_SIDESCAN, 3, GRAYSCALE_FLAGS_SIDE_DYNAMIC)),
            std::vector<COLOR>(256, 200));
}

TEST_F(GrayScale, DynamicTableValues) {
  // One value for each sensitivity 0 to 30; the first twelve rows are equal. Row 15 holds the 200
  // and 25 that the test above scales.
  const U8 plainUE[31] = {220, 220, 220, 220, 220, 220, 220, 220, 220, 220, 220, 220, 215, 210, 205, 200,
                          195, 190, 185, 180, 175, 170, 160, 150, 140, 130, 120, 110, 100, 90,  80};
  const U8 plainLE[31] = {45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 40, 35, 30, 25,
                          23, 21, 19, 17, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5};
  for (BOOLEAN down : {FALSE, TRUE}) {
    const U8(*ue)[75] = S_GRAYSCALE_pau8DynamicTable(down, TRUE);
    const U8(*le)[75] = S_GRAYSCALE_pau8DynamicTable(down, FALSE);
    for (U32 s = 0; s < 31; s++) {
      EXPECT_EQ(ue[s][0], plainUE[s]) << s;
      EXPECT_EQ(le[s][0], plainLE[s]) << s;
      EXPECT_EQ(ue[s][74], plainUE[s] * 60 / 100) << s;
      EXPECT_EQ(le[s][74], plainLE[s] * 60 / 100) << s;
      for (U32 n = 0; n < 75; n++) {
        ASSERT_LT(le[s][n], ue[s][n]) << s << " " << n;
        // Each step takes 40 / 7400 off the plain clip, so step 74 leaves 4440 / 7400, or 60 %.
        // Multiplying before dividing matters, as the division truncates: 45 at step 1 is 45 x
        // 7360 / 7400 = 44.
        ASSERT_EQ(ue[s][n], plainUE[s] * (7400 - 40 * n) / 7400) << s << " " << n;
        ASSERT_EQ(le[s][n], plainLE[s] * (7400 - 40 * n) / 7400) << s << " " << n;
      }
    }
  }
}

TEST_F(GrayScale, ContrastShapesAndMissingBlock) {
  Set("YSIF", FCID("SSF4"));
  const std::vector<COLOR> neutral = Colors(Build(15, 10, 10, POST_PROCESS_SIDESCAN, 0, GRAYSCALE_FLAGS_SIDE_LOOKING));
  for (U8 contrast : {0, 4, 15, 20}) {
    const std::vector<COLOR> c = Colors(Build(15, 10, contrast, POST_PROCESS_SIDESCAN, 0, GRAYSCALE_FLAGS_SIDE_LOOKING));
    EXPECT_NE(c, neutral) << int(contrast);
    for (U32 a = 1; a < 256; a++) {
      ASSERT_LE(c[a], c[a - 1]) << int(contrast) << " " << a;  // stronger never lighter
      ASSERT_GE(c[a], 200);
      ASSERT_LE(c[a], 231);
    }
  }
  // A null source, as in SetUp, still yields contrast curves; a source that returns null for its
  // block makes the build fall back to the neutral curve.
  S_GRAYSCALE_vSetBlockSource([](U32) -> void* { return nullptr; });
  EXPECT_EQ(Colors(Build(15, 10, 4, POST_PROCESS_SIDESCAN, 0, GRAYSCALE_FLAGS_SIDE_LOOKING)), neutral);
}

TEST_F(GrayScale, OutOfRangeSettingsBuildBoundedTables) {
  Set("YSIF", FCID("SSF4"));
  EXPECT_EQ(Colors(Build(120, 10, 10, POST_PROCESS_SIDESCAN, 0, GRAYSCALE_FLAGS_SIDE_LOOKING)),
            Colors(Build(30, 10, 10, POST_PROCESS_SIDESCAN, 0, GRAYSCALE_FLAGS_SIDE_LOOKING)));
  EXPECT_EQ(Colors(Build(255, 10, 10, POST_PROCESS_SIDESCAN, 0, GRAYSCALE_FLAGS_360)),
            Colors(Build(30, 10, 10, POST_PROCESS_SIDESCAN, 0, GRAYSCALE_FLAGS_SIDE_LOOKING)));
  // 2D sensitivity 200: both clips 0, the upper raised to 1; amplitudes above 2 are full.
  const std::vector<COLOR> t = Colors(Build(200, 20, 10, POST_PROCESS_NONE, 0, 0));
  // Amplitudes 0 to 2 are blank whatever the clips are. By the line alone, with clips 0 and 1,
  // amplitude 1 would already be at full level.
  for (U32 a = 0; a < 256; a++) ASSERT_EQ(t[a], a <= 2 ? 0 : 31) << a;
  // A steep gamma stays within the levels.
  const std::vector<COLOR> steep = Colors(Build(10, 255, 255, POST_PROCESS_NONE, 0, 0));
  for (U32 a = 0; a < 256; a++) ASSERT_LE(steep[a], 31) << a;
  for (U8 g : {0, 30, 255}) {
    const std::vector<COLOR> side = Colors(Build(10, g, 255, POST_PROCESS_SIDESCAN, 0, GRAYSCALE_FLAGS_SIDE_LOOKING));
    for (U32 a = 0; a < 256; a++) ASSERT_TRUE(side[a] >= 200 && side[a] <= 231) << int(g) << " " << a;
  }
}

// Under POST_PROCESS_BOTTOM_BLACK the samples from the start position on become entry 32 with
// index 0. A start of 0, or one at or past the end of the column, blackens nothing. The index
// output is optional.
TEST_F(GrayScale, Categorize) {
  GRAYSCALE_TABLE t{};
  t.ps32IndexTable = index;
  S_GRAYSCALE_vRecalulateGrayScaleTableDirect(&t, POST_PROCESS_BOTTOM_BLACK, 20, 180, 0);
  std::vector<U8> column(600);
  for (U32 i = 0; i < 600; i++) column[i] = static_cast<U8>(i);
  std::vector<COLOR> colors(600);
  // Filled with -1, which is no valid index, so an element left unwritten shows up.
  std::vector<S32> indices(600, -1);
  S_GRAYSCALE_vCategorize(column.data(), colors.data(), indices.data(), 600, &t, 300, 0);
  for (U32 i = 0; i < 300; i++) {
    ASSERT_EQ(colors[i], t.acColor[column[i]]) << i;
    ASSERT_EQ(indices[i], index[column[i]]) << i;
  }
  for (U32 i = 300; i < 600; i++) {
    ASSERT_EQ(colors[i], 32) << i;
    ASSERT_EQ(indices[i], 0) << i;
  }
  for (U32 start : {0u, 600u, 1000u}) {
    S_GRAYSCALE_vCategorize(column.data(), colors.data(), nullptr, 600, &t, start, 0);
    for (U32 i = 0; i < 600; i++) ASSERT_EQ(colors[i], t.acColor[column[i]]) << start << " " << i;
  }
  // Gain: zero stays zero, the rest moves within 0-255.
  const U8 amps[] = {0, 5, 100, 250};
  COLOR out[4];
  // The gain is added to the amplitude before the lookup: 5 - 10 is held at 0 and 100 becomes 90.
  // In the second call 250 + 10 is held at 255, and the 0 is not lifted to 10.
  S_GRAYSCALE_vCategorize(amps, out, nullptr, 4, &t, 0, -10);
  EXPECT_EQ(out[0], t.acColor[0]);
  EXPECT_EQ(out[1], t.acColor[0]);
  EXPECT_EQ(out[2], t.acColor[90]);
  EXPECT_EQ(out[3], t.acColor[240]);
  S_GRAYSCALE_vCategorize(amps, out, nullptr, 4, &t, 0, 10);
  EXPECT_EQ(out[0], t.acColor[0]);
  EXPECT_EQ(out[1], t.acColor[15]);
  EXPECT_EQ(out[3], t.acColor[255]);
}

}  // namespace
