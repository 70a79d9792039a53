// The readouts of the sonar panes: the A-scopes of the live strip, the frequency labels and
// their texts, the temperature graph and the 360 range box, on test bitmaps with a colour table
// of distinct entries; and an approved picture of all of them drawn from fixed inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "unit/snapshot/t_mmc_snapshot.h"
#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "unit/startup/t_startup.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_truetype.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_colors.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/views/t_n_history_readouts.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"
#include "support/unit_run.h"

namespace {

constexpr S32 SW = 1024, SH = 600;
// Table entries run from 0x100 to 0x1FF, so neither this value nor BACKGROUND can be mistaken for
// one. A pixel that still reads 0x1111 was not touched by the drawing.
constexpr COLOR SENTINEL = 0x1111;
constexpr COLOR BACKGROUND = 0x2222;

// Two 16-bit pixels share a 32-bit word, the even index in the low half. The bitmap is laid over
// the vector's own storage, so both must live as long as the drawing calls use them.
struct Surface {
  std::vector<U32> store = std::vector<U32>(SW * SH / 2, SENTINEL | (SENTINEL << 16));
  BITMAP bmp{};
  Surface() { TEST_vBitmapOver(&bmp, &store, SW, SH); }
  // Rows count upward while the buffer starts with the top row. At(870, 599) is index 870, the low
  // half of word 435; At(871, 599) is the high half of the same word. Coordinates are not range
  // checked.
  COLOR At(S32 x, S32 y) const {
    const size_t i = static_cast<size_t>(SH - 1 - y) * SW + static_cast<size_t>(x);
    const U32 word = store[i / 2];
    return static_cast<COLOR>(i % 2 == 0 ? word & 0xFFFF : word >> 16);
  }
  // Counts pixels by comparing with the sentinel, so a pixel painted in 0x1111 would not be
  // counted. Tests must choose drawing colours that differ from it.
  U32 Changed(void) const {
    U32 n = 0;
    for (U32 w : store) n += (w & 0xFFFF) != SENTINEL ? 1 : 0, n += (w >> 16) != SENTINEL ? 1 : 0;
    return n;
  }
};

COLOR Entry(U32 k) { return static_cast<COLOR>(0x100 + k); }

// Validity is cleared before the fetch, so an item that was not written shows as invalid instead
// of keeping the caller's old flag. The array type limits ids to four characters and the
// terminator.
BOOLEAN Flag(const char (&id)[5], BOOLEAN* pValid) {
  BOOLEAN v = FALSE;
  *pValid = FALSE;
  H_DATABASE_bFetchBoolean(FCID(id), &v, pValid, nullptr);
  return v;
}

class Readouts : public ::testing::Test {
 protected:
  // The database, the history copies, the temperature window and the colour table are shared by
  // all tests in the process. Setting them up again here keeps one test's flags and window from
  // steering the next.
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    T_N_HISTORY_vResetCopies();
    T_N_HISTORY_vResetTemperatureWindow();
    for (U32 k = 0; k < 256; k++) gCOLOR_pcolColorTable[k] = static_cast<COLOR>(0x100 + k);
    BackGroundColor = BACKGROUND;
    H_DATABASE_bUpdateValueU32(FCID("SSPL"), 3, 2);
  }
};

// ---- A-scopes

TEST_F(Readouts, MonoAScopeTracesEachSampleFromTheStripsLeftEdge) {
  U8 samples[A_SCOPE_ROWS] = {};
  samples[0] = 128;    // top row
  samples[300] = 255;  // full scale
  samples[599] = 1;    // too short to draw
  struct Case {
    // len0 and len300 are offsets of the last trace pixel from the left edge, not pixel counts.
    // For 128 the plain scale gives 28928 * 128 >> 16 = 56, so columns 871 to 927 are trace and
    // 928 is background; the TVG scale gives 80.
    BOOLEAN tvg;
    U32 palette;
    S32 len0, len300;
    COLOR trace;
  };
  // Width 113: 113 * 65536 / 256 = 28928 per unit, / 180 = 41142.
  const Case cases[] = {{FALSE, 3, (28928 * 128) >> 16, (28928 * 255) >> 16, Entry(32)},
                        {TRUE, 3, (41142 * 128) >> 16, (41142 * 255) >> 16, Entry(32)},
                        {FALSE, 8, 56, 112, Entry(35)},
                        {FALSE, 17, 56, 112, Entry(35)},
                        {FALSE, 18, 56, 112, Entry(32)},
                        {FALSE, 19, 56, 112, Entry(35)},
                        {FALSE, 22, 56, 112, Entry(35)},
                        {FALSE, 23, 56, 112, Entry(32)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.palette);
    T_N_HISTORY_pCopies()->bSelectTvgView = c.tvg;
    H_DATABASE_bUpdateValueU32(FCID("SSPL"), c.palette, 2);
    Surface s;
    vDrawMonoAScopeLVS(&s.bmp, samples, 871, 113);
    // Columns 870 and 984 are the neighbours of the strip, whose 113 columns run from 871 to 983.
    // They show that nothing spills sideways, even at the TVG length of 160.
    EXPECT_EQ(s.At(870, 599), SENTINEL);
    EXPECT_EQ(s.At(984, 599), SENTINEL);
    EXPECT_EQ(s.At(871, 599), c.trace);
    EXPECT_EQ(s.At(871 + c.len0, 599), c.trace);
    EXPECT_EQ(s.At(871 + c.len0 + 1, 599), BACKGROUND);
    // With TVG, sample 255 gives 41142 * 255 >> 16 = 160, beyond the strip. The probe is therefore
    // held to the last column, 871 + 112 = 983.
    EXPECT_EQ(s.At(871 + std::min(c.len300, 112), 299), c.trace);
    EXPECT_EQ(s.At(871, 0), BACKGROUND);  // sample 599 of length 0: background
    EXPECT_EQ(s.At(983, 450), BACKGROUND);
    // The whole strip is repainted, trace or background, so old contents cannot shine through.
    // Together with the neighbour probes this fixes the drawn area at 113 by 600 pixels.
    EXPECT_EQ(s.Changed(), 113u * 600u);
  }
}

TEST_F(Readouts, ColorAScopeCentresABarPerCategory) {
  // A table of our own: amplitude a has colour 0x4000 + a and category a (0 for 0 and 7).
  GRAYSCALE_TABLE saved = StandardBeamGrayScaleTable;
  // Amplitudes from 31 up share category 31. Amplitude 7 is sent to category 0 although it keeps a
  // colour, which sets it apart from amplitude 0, where both the category and the colour are 0.
  static S32 index[256];
  for (U32 a = 0; a < 256; a++) {
    StandardBeamGrayScaleTable.acColor[a] = static_cast<COLOR>(a == 0 ? 0 : 0x4000 + a);
    index[a] = a == 7 ? 0 : static_cast<S32>(std::min<U32>(a, 31));
  }
  StandardBeamGrayScaleTable.ps32IndexTable = index;
  StandardBeamGrayScaleTable.ePostProcessMode = POST_PROCESS_NONE;
  U8 samples[A_SCOPE_ROWS] = {};
  samples[0] = 31;  // full width
  samples[1] = 15;  // 128 / 256 of 100 = 50, from 100 + 25
  samples[2] = 7;   // category 0 with a colour: the whole row in entry 35
  samples[3] = 0;   // category 0 without colour: background
  samples[4] = 1;   // 16 / 256 of 100 = 6, from 100 + 47
  Surface s;
  vDrawColorAScopeLVS(&s.bmp, samples, 100, 100, 0);
  // The table is global and now points at this test's index array, so it is put back as soon as
  // the drawing is done and before the checks.
  StandardBeamGrayScaleTable = saved;
  // All hundred columns are checked so that both edges of a bar are pinned. Sample 15 is 50 wide
  // with (100 - 50) / 2 = 25 columns of margin; sample 1 is 6 wide with a margin of 47.
  for (S32 x = 100; x < 200; x++) {
    EXPECT_EQ(s.At(x, 599), 0x4000 + 31) << x;
    EXPECT_EQ(s.At(x, 598), x >= 125 && x < 175 ? 0x4000 + 15 : BACKGROUND) << x;
    EXPECT_EQ(s.At(x, 597), Entry(35)) << x;
    EXPECT_EQ(s.At(x, 596), BACKGROUND) << x;
    EXPECT_EQ(s.At(x, 595), x >= 147 && x < 153 ? 0x4000 + 1 : BACKGROUND) << x;
  }
  EXPECT_EQ(s.At(99, 599), SENTINEL);
  EXPECT_EQ(s.At(200, 599), SENTINEL);
  EXPECT_EQ(s.Changed(), 100u * 600u);
  EXPECT_EQ(s_s32ColorAScopeLength2D[0], 0);
  EXPECT_EQ(s_s32ColorAScopeLength2D[1], 16);
  EXPECT_EQ(s_s32ColorAScopeLength2D[2], 24);
  EXPECT_EQ(s_s32ColorAScopeLength2D[31], 256);
  // Bar lengths are in 256ths of the strip width and grow by 8 per category: 8 * 15 + 8 = 128 is
  // half width, 8 * 31 + 8 = 256 is full. Entry 0 breaks the rule, being 0 and not 8.
  for (U32 i = 1; i < 32; i++) EXPECT_EQ(s_s32ColorAScopeLength2D[i], static_cast<S32>(8 * i + 8));
}

// ---- Frequency texts

std::string Text2D(U32 chirp, BOOLEAN playback, U32 beam, U32 transducer, U32 cone = 0) {
  // The four bands get different limits, so a text shows which pair was read. A FALSE return
  // becomes "(none)", which keeps a missing label apart from an empty one.
  SONAR_2D_FREQUENCY_INPUT in = {};
  in.u32ChirpType = chirp;
  in.bPlayback = playback;
  in.u32BeamSelect = beam;
  in.u32Transducer2D = transducer;
  in.u32ConeAngleSelection = cone;
  in.au32Low[0] = 42, in.au32Low[1] = 65;
  in.au32Medium[0] = 80, in.au32Medium[1] = 130;
  in.au32High[0] = 150, in.au32High[1] = 240;
  in.au32High455[0] = 420, in.au32High455[1] = 520;
  char text[64];
  if (!T_N_HISTORY_bSonar2DFrequencyText(&in, text, sizeof text)) return "(none)";
  return text;
}

TEST_F(Readouts, TwoDFrequencyTextFollowsBeamTransducerChirpAndPlayback) {
  // Chirp type 10 means CHIRP off here. Beam 0 is the one whose frequency depends on the
  // transducer: 50, 455 or 83 kHz.
  for (U32 t : {4u, 5u, 8u, 18u, 19u, 22u, 25u}) EXPECT_EQ(Text2D(10, FALSE, 0, t), "50 kHz") << t;
  EXPECT_EQ(Text2D(10, FALSE, 0, 15), "455 kHz");
  for (U32 t : {1u, 2u, 9u, 17u, 26u}) EXPECT_EQ(Text2D(10, FALSE, 0, t), "83 kHz") << t;
  EXPECT_EQ(Text2D(10, FALSE, 1, 1), "200 kHz");
  EXPECT_EQ(Text2D(10, FALSE, 2, 1), "455 kHz");
  // Beam 5 joins two frequencies. The first half follows the transducer, but with its own list: 4
  // gives 50 in both cases, while 19 gives 50 alone and 83 in the pair.
  EXPECT_EQ(Text2D(10, FALSE, 5, 1), "83/200 kHz");
  EXPECT_EQ(Text2D(10, FALSE, 5, 4), "50/200 kHz");
  EXPECT_EQ(Text2D(10, FALSE, 5, 19), "83/200 kHz");  // 19 is not a 50 kHz dual
  EXPECT_EQ(Text2D(10, FALSE, 3, 1), "(none)");
  // The ice transducers' wide beam by the cone selection.
  EXPECT_EQ(Text2D(10, FALSE, 1, 28, 1), "170 kHz");
  EXPECT_EQ(Text2D(10, FALSE, 1, 28, 0), "210 kHz");
  EXPECT_EQ(Text2D(10, FALSE, 5, 35, 2), "83/210 kHz");
  EXPECT_EQ(Text2D(0, FALSE, 1, 1), "200 kHz");  // any non-CHIRP type counts as off
  // Playback: "SSSV" 3 is the 455 kHz beam, 2 has no label, no ice adjustment.
  EXPECT_EQ(Text2D(10, TRUE, 3, 1), "455 kHz");
  EXPECT_EQ(Text2D(10, TRUE, 2, 1), "(none)");
  EXPECT_EQ(Text2D(10, TRUE, 1, 28, 1), "200 kHz");
  // CHIRP: one band or two, live; the band's name in playback.
  EXPECT_EQ(Text2D(11, FALSE, 0, 1), "42-65 kHz");
  EXPECT_EQ(Text2D(12, FALSE, 0, 1), "80-130 kHz");
  EXPECT_EQ(Text2D(13, FALSE, 0, 1), "150-240 kHz");
  // Type 17 reads the separate 455 kHz limits, not those of the high band. Types 14 to 16 pair up
  // the low, medium and high bands.
  EXPECT_EQ(Text2D(17, FALSE, 0, 1), "420-520 kHz");
  EXPECT_EQ(Text2D(14, FALSE, 0, 1), "42-65/80-130 kHz");
  EXPECT_EQ(Text2D(15, FALSE, 0, 1), "42-65/150-240 kHz");
  EXPECT_EQ(Text2D(16, FALSE, 0, 1), "80-130/150-240 kHz");
  // The names are indexed by type - 11, so their order is part of the check: type 14 takes entry 3
  // and type 17 takes entry 6.
  const char* names[] = {"LOW", "MEDIUM", "HIGH", "LOW / MEDIUM", "LOW / HIGH", "MEDIUM / HIGH", "HIGH (455 kHz)"};
  for (U32 t = 11; t <= 17; t++) EXPECT_EQ(Text2D(t, TRUE, 0, 1), names[t - 11]);

  // Limits of 0xFFFFFFFF are cut at the buffer, never written past it.
  SONAR_2D_FREQUENCY_INPUT in = {};
  // Type 16 prints four limits, far more than ten bytes once they have ten digits each. The array
  // is two bytes longer than the size passed in, so an overrun would land on an 'x' at index 10
  // and show.
  in.u32ChirpType = 16;
  in.au32Medium[0] = in.au32Medium[1] = in.au32High[0] = in.au32High[1] = 0xFFFFFFFFu;
  char small[12];
  std::memset(small, 'x', sizeof small);
  // Cutting still counts as success: the result is TRUE, with nine characters and the terminator
  // at index 9.
  EXPECT_TRUE(T_N_HISTORY_bSonar2DFrequencyText(&in, small, 10));
  EXPECT_EQ(std::strlen(small), 9u);
  EXPECT_EQ(small[10], 'x');
}

TEST_F(Readouts, ImagingFrequencyTextFollowsBandTransducerAndChirp) {
  // The defaults describe a live down-looking view with CHIRP off, on a capable unit with maximum
  // DI. A call spells out arguments up to the last one it changes.
  auto text = [](U32 f, BOOLEAN side = FALSE, BOOLEAN vexa = TRUE, U32 transducer = 26, BOOLEAN maxDI = TRUE,
                 BOOLEAN chirp = FALSE, BOOLEAN playback = FALSE, BOOLEAN playbackChirp = FALSE) {
    IMAGING_FREQUENCY_INPUT in = {};
    in.bSideLooking = side;
    in.u32FrequencyKHz = f;
    in.bVexaCapable = vexa;
    in.u32ImagingTransducer = transducer;
    in.bMaxDI = maxDI;
    in.bChirpOn = chirp;
    in.au32ChirpLimits[0] = f == 1210 ? 1100 : 400;
    in.au32ChirpLimits[1] = f == 1210 ? 1300 : 500;
    in.bPlayback = playback;
    in.bPlaybackChirp = playbackChirp;
    char out[64];
    T_N_HISTORY_vImagingFrequencyText(&in, out, sizeof out);
    return std::string(out);
  };
  // Exact item frequencies are shown under nominal names: 462 as 455, 812 as 800 and 1210 as 1.200
  // MHz. 262 is printed as it is.
  EXPECT_EQ(text(462), "455 kHz");
  EXPECT_EQ(text(812), "800 kHz");
  EXPECT_EQ(text(262), "262 kHz");
  EXPECT_EQ(text(1210), "1.200 MHz");
  EXPECT_EQ(text(1210, FALSE, FALSE), "Not Supported");
  EXPECT_EQ(text(462, FALSE, TRUE, 26, TRUE, TRUE), "400-500 kHz");
  EXPECT_EQ(text(1210, FALSE, TRUE, 26, TRUE, TRUE), "1.100-1.300 MHz");
  // Playback looks at its own CHIRP flag and ignores the live one. Here the live flag is off and
  // the suffix appears; in the next line it is on and the suffix is missing.
  EXPECT_EQ(text(462, FALSE, TRUE, 26, TRUE, FALSE, TRUE, TRUE), "455 kHz CHIRP");
  EXPECT_EQ(text(812, FALSE, TRUE, 26, TRUE, TRUE, TRUE, FALSE), "800 kHz");
  // The fixed texts of 30, 31 and 35 without maximum DI.
  for (U32 t : {30u, 31u, 35u}) {
    EXPECT_EQ(text(1210, TRUE, TRUE, t, FALSE), "1.050-1.150 MHz") << t;
    EXPECT_EQ(text(812, TRUE, TRUE, t, FALSE), "790-850 kHz") << t;
    EXPECT_EQ(text(462, TRUE, TRUE, t, FALSE), "400-500 kHz") << t;
    EXPECT_EQ(text(1210, FALSE, TRUE, t, FALSE), "1.075-1.175 MHz") << t;
    EXPECT_EQ(text(812, FALSE, TRUE, t, FALSE), "790-850 kHz") << t;
    EXPECT_EQ(text(462, FALSE, TRUE, t, FALSE), "420-520 kHz") << t;
    // The fixed texts need both a listed transducer and maximum DI off. With it on, transducers
    // 30, 31 and 35 go back to the nominal text, and 28 below keeps that text even with it off.
    EXPECT_EQ(text(462, FALSE, TRUE, t, TRUE), "455 kHz") << t;
  }
  EXPECT_EQ(text(462, FALSE, TRUE, 28, FALSE), "455 kHz");
  // The frequency items by their ids, written out byte by byte (first character lowest).
  EXPECT_EQ(T_N_HISTORY_u32ImagingFrequencyKHz(0x34465353u), 462u);   // "SSF4"
  EXPECT_EQ(T_N_HISTORY_u32ImagingFrequencyKHz(0x35465353u), 812u);   // "SSF5"
  EXPECT_EQ(T_N_HISTORY_u32ImagingFrequencyKHz(0x33465353u), 262u);   // "SSF3"
  EXPECT_EQ(T_N_HISTORY_u32ImagingFrequencyKHz(0x31465353u), 1210u);  // "SSF1"
  // A value that is already a frequency in kHz passes through unchanged, so callers may hand over
  // either an id or a number.
  EXPECT_EQ(T_N_HISTORY_u32ImagingFrequencyKHz(812), 812u);
}

// ---- Labels on the bitmap

TEST_F(Readouts, ALabelThatDoesNotFitLeavesThePaneAndSaysSo) {
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  c.au32TransducerSelect[0] = 1;
  c.u32SystemState = STATE_SIMULATION;
  H_DATABASE_bUpdateValueU32(FCID("YSSV"), 1, 2);
  BOOLEAN valid = FALSE;
  // Label off: nothing drawn, "CCLO" not written.
  c.bFrequencyLabelOn = FALSE;
  {
    Surface s;
    T_N_HISTORY_vDrawSonar2DFreqency(&s.bmp, 10, 0, 1000, 10);
    EXPECT_EQ(s.Changed(), 0u);
    // The returned value is ignored, as validity alone is checked. This case has to come first:
    // the later ones write "CCLO", after which the item stays valid and could not prove that
    // nothing was written.
    Flag("CCLO", &valid);
    EXPECT_FALSE(valid);
  }
  c.bFrequencyLabelOn = TRUE;
  {
    Surface s;
    T_N_HISTORY_vDrawSonar2DFreqency(&s.bmp, 10, 0, 30, 10);
    EXPECT_EQ(s.Changed(), 0u);
    // FALSE together with valid means that the drawing reported a label that did not fit. A plain
    // FALSE could also mean an item that was not written.
    EXPECT_FALSE(Flag("CCLO", &valid));
    EXPECT_TRUE(valid);
  }
  {
    Surface s;
    T_N_HISTORY_vDrawSonar2DFreqency(&s.bmp, 10, 0, 1000, 10);
    // The loose lower bound leaves room for changes in the glyph shapes. The row check below shows
    // that the box ends before x 200 although 1000 was offered.
    EXPECT_GT(s.Changed(), 100u);
    EXPECT_TRUE(Flag("CCLO", &valid));
    EXPECT_EQ(s.At(9, 2), SENTINEL);  // the box starts at x
    EXPECT_NE(s.At(10, 2), SENTINEL);
    for (S32 x = 200; x < SW; x++) EXPECT_EQ(s.At(x, 5), SENTINEL);
  }
  // A beam value without a label: "CCLO" FALSE, nothing drawn.
  H_DATABASE_bUpdateValueU32(FCID("YSSV"), 7, 2);
  {
    Surface s;
    T_N_HISTORY_vDrawSonar2DFreqency(&s.bmp, 10, 0, 1000, 10);
    EXPECT_EQ(s.Changed(), 0u);
    EXPECT_FALSE(Flag("CCLO", &valid));
  }
  // The imaging label, and in playback "SSSV" 2 has none.
  {
    Surface s;
    // "YDIF" holds the id of another item, not a frequency. The id "SSF5" stands for 812 kHz, as
    // the id checks above show.
    H_DATABASE_bUpdateValueU32(FCID("YDIF"), FCID("SSF5"), 2);
    T_N_HISTORY_vDrawImagingFreqency(&s.bmp, 520, 0, 1000, SONAR_SOURCE_DI);
    EXPECT_TRUE(Flag("CCLO", &valid));
    EXPECT_NE(s.At(520, 2), SENTINEL);
    EXPECT_EQ(s.At(519, 2), SENTINEL);
  }
  c.u32SystemState = STATE_PLAYBACK;
  H_DATABASE_bUpdateValueU32(FCID("SSSV"), 2, 2);
  {
    Surface s;
    T_N_HISTORY_vDrawSonar2DFreqency(&s.bmp, 10, 0, 1000, 10);
    EXPECT_EQ(s.Changed(), 0u);
    EXPECT_FALSE(Flag("CCLO", &valid));
  }
}

// ---- Temperature graph

TEST_F(Readouts, TemperatureWindowHoldsWhileTheReadingStaysInside) {
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  bInitialTemperatureCycle = TRUE;
  {
    Surface s;
    T_N_HISTORY_vDrawTemperatureChart(&s.bmp, 0, 503, 1024);
    EXPECT_EQ(s.Changed(), 0u);  // nothing before the first reading
  }
  bInitialTemperatureCycle = FALSE;
  for (float& t : fTemperatureReading) t = TEMPERATURE_NONE;
  // Index 0 is the newest reading and is drawn at the right edge, with older ones to its left. All
  // others are empty, so a single point can be probed.
  fTemperatureReading[0] = 20.0f;
  fMinTemperatureReading = 18.0f, fMaxTemperatureReading = 22.0f;  // spread 4 < 10
  Surface s1;
  // The window outlives the call and is kept for the next drawing, so the cases below build on one
  // another and cannot be reordered.
  T_N_HISTORY_vDrawTemperatureChart(&s1.bmp, 0, 503, 1024);
  S32 lo = 0, hi = 0;
  T_N_HISTORY_vTemperatureWindow(&lo, &hi);
  // pad = (10 - 4) * 5 = 30: upper (30 + 220) / 10 = 25, lower (180 - 30) / 10 = 15.
  EXPECT_EQ(lo, 15);
  EXPECT_EQ(hi, 25);
  // The newest point at column 1023: row 503 + 5 + 4 * (200 - 150) / 10 = 528.
  EXPECT_EQ(s1.At(1023, 528), Entry(35));
  // A point is six rows high: entry 35 at rows 528 and 523, and four rows of entry 32 between
  // them. With the window starting at 15 and four rows per degree, 20 degrees lies 20 rows above
  // the base of 508.
  EXPECT_EQ(s1.At(1023, 527), Entry(32));
  EXPECT_EQ(s1.At(1023, 524), Entry(32));
  EXPECT_EQ(s1.At(1023, 523), Entry(35));
  EXPECT_EQ(s1.At(1022, 528), SENTINEL);  // -300: skipped

  // Inside the window with a wider spread: the window stays.
  fTemperatureReading[0] = 24.0f;
  fTemperatureReading[1] = 20.0f;
  // The new spread of 14 would centre a fresh window at 19 to 29. As 24 still lies within 15 to
  // 25, the old window is kept, which stops the scale from jumping with each reading.
  fMinTemperatureReading = 10.0f, fMaxTemperatureReading = 24.0f;
  Surface s2;
  T_N_HISTORY_vDrawTemperatureChart(&s2.bmp, 0, 503, 1024);
  T_N_HISTORY_vTemperatureWindow(&lo, &hi);
  EXPECT_EQ(lo, 15);
  EXPECT_EQ(hi, 25);
  // Outside: spread 14 > 10 centres the window on the reading.
  fTemperatureReading[0] = 26.0f;
  // 26 lies above the upper limit of 25, so the window moves to 26 - 5 = 21 and 26 + 5 = 31.
  fMaxTemperatureReading = 26.0f;
  Surface s3;
  T_N_HISTORY_vDrawTemperatureChart(&s3.bmp, 0, 503, 1024);
  T_N_HISTORY_vTemperatureWindow(&lo, &hi);
  EXPECT_EQ(lo, 21);
  EXPECT_EQ(hi, 31);
  // Spread equal to the range: the window is min to max.
  T_N_HISTORY_vResetTemperatureWindow();
  // Without the reset just before, 26 would lie inside the kept window of 21 to 31 and the new
  // limits would not be used. A spread of 10 leaves no padding, hence 16 to 26.
  fMinTemperatureReading = 16.0f, fMaxTemperatureReading = 26.0f;
  Surface s4;
  T_N_HISTORY_vDrawTemperatureChart(&s4.bmp, 0, 503, 1024);
  T_N_HISTORY_vTemperatureWindow(&lo, &hi);
  EXPECT_EQ(lo, 16);
  EXPECT_EQ(hi, 26);

  // Columns under the readout boxes are skipped: a full history of readings stops at x 18.
  for (float& t : fTemperatureReading) t = 20.0f;
  Surface s5;
  T_N_HISTORY_vDrawTemperatureChart(&s5.bmp, 0, 503, 1024);
  // The window is still 16 to 26, as 20 lies inside it. The point is (200 - 160) / 10 = 4 degrees
  // above the lower limit, so its top row is 508 + 16 = 524.
  const S32 row = 503 + 5 + 4 * (200 - 160) / 10;
  EXPECT_EQ(s5.At(18, row), Entry(35));
  EXPECT_EQ(s5.At(17, row), SENTINEL);
  // Both settings are made together, and the left limit of the graph then moves from column 18 to
  // column 180.
  T_N_HISTORY_pCopies()->eDataBoxOption = 2;
  T_N_HISTORY_pCopies()->bAtLeastOneDataboxOn = TRUE;
  Surface s6;
  T_N_HISTORY_vDrawTemperatureChart(&s6.bmp, 0, 503, 1024);
  EXPECT_EQ(s6.At(180, row), Entry(35));
  EXPECT_EQ(s6.At(179, row), SENTINEL);
}

// ---- Range box

TEST_F(Readouts, RangeBoxTexts) {
  struct Case {
    float range;
    BOOLEAN rings;
    U32 unit;
    const char *ring, *text;
  };
  // A ring is a quarter of the range: 100 gives 25 and 30 gives 7.5. A huge range is capped at
  // 1000000000 before the division, so the ring shows 250000000. NaN counts as 0, and without
  // rings the dashes keep the unit.
  const Case cases[] = {{100.0f, TRUE, 11, "Ring:25 ft", "Range:100 ft"},
                        {30.0f, TRUE, 10, "Ring:7.5 m", "Range:30 m"},
                        {30.0f, FALSE, 12, "Ring:----- fthm", "Range:30 fthm"},
                        {3.4e38f, TRUE, 11, "Ring:250000000 ft", "Range:1000000000 ft"},
                        {NAN, TRUE, 10, "Ring:0 m", "Range:0 m"}};
  for (const Case& c : cases) {
    char ring[64], range[64];
    T_N_HISTORY_vRangeBoxTexts(c.range, c.rings, c.unit, ring, range, sizeof ring);
    EXPECT_STREQ(ring, c.ring);
    EXPECT_STREQ(range, c.text);
  }
  char tiny[8];
  char other[8];
  // One size serves both buffers, so they must be equally long. Each text is cut to seven
  // characters and the terminator.
  T_N_HISTORY_vRangeBoxTexts(3.4e38f, TRUE, 11, tiny, other, sizeof tiny);
  EXPECT_EQ(std::strlen(tiny), 7u);
  EXPECT_EQ(std::strlen(other), 7u);
}

// ---- The approved picture: both A-scopes, the two frequency labels, the temperature graph and
// the range box, drawn from fixed inputs and compared pixel for pixel. With TOLVIN_APPROVE set
// (the target "readouts_approved") the picture is written instead.

BOOLEAN FileSink(void* context, const U8* bytes, U32 length) {
  // A short write, such as on a full disk, is passed to the encoder as FALSE.
  return std::fwrite(bytes, 1, length, static_cast<FILE*>(context)) == length ? TRUE : FALSE;
}

TEST_F(Readouts, ApprovedPicture) {
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  // The standard palette replaces the distinct entries from SetUp, because the picture should show
  // real colours. The grey scale table is calculated after the palette and the 2D colour table are
  // in place.
  COLOR_vSetStandardPalette();
  H_DATABASE_bUpdateValueU32(FCID("SSPL"), 3, 2);
  T_N_HISTORY_vSet2DColorTable(1);
  S_GRAYSCALE_vRecalulateGrayScaleTable(&StandardBeamGrayScaleTable, 10, 5, 10, POST_PROCESS_NONE, 0,
                                        GRAYSCALE_FLAGS_2D);
  Surface s;
  // The picture is compared as a whole, untouched pixels included, so the surface starts at 0 and
  // not at the sentinel.
  std::fill(s.store.begin(), s.store.end(), 0u);
  U8 samples[A_SCOPE_ROWS];
  // Two fading echoes stand over weak noise: samples 0 to 29 fall from 220 to 46, samples 315 to
  // 374 from 255 to 78, and the rest stay between 0 and 22. No value leaves the range of a byte.
  for (U32 i = 0; i < A_SCOPE_ROWS; i++)
    samples[i] = static_cast<U8>(i < 30 ? 220 - 6 * i : i >= 315 && i < 375 ? 255 - 3 * (i - 315) : (i * 37) % 23);
  vDrawMonoAScopeLVS(&s.bmp, samples, 871, 113);
  vDrawColorAScopeLVS(&s.bmp, samples, 700, 86, 0);
  T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  c.bFrequencyLabelOn = TRUE;
  c.u32SystemState = STATE_SIMULATION;
  c.au32TransducerSelect[0] = 15;
  c.au32TransducerSelect[1] = 26;
  c.u32MaxDI = 1;
  H_DATABASE_bUpdateValueU32(FCID("YSSV"), 1, 2);
  H_DATABASE_bUpdateValueU32(FCID("YDIF"), FCID("SSF5"), 2);
  T_N_HISTORY_vDrawSonar2DFreqency(&s.bmp, 4, 0, 690, 10);
  T_N_HISTORY_vDrawImagingFreqency(&s.bmp, 300, 0, 690, SONAR_SOURCE_DI);
  bInitialTemperatureCycle = FALSE;
  // Readings 7, 57, 107 and so on are empty and leave gaps in the curve. The rest swing around 18
  // by at most 3, which fits the limits set below; their spread of 6 pads the window to 13 to 23.
  for (U32 i = 0; i < TEMPERATURE_READINGS; i++)
    fTemperatureReading[i] = i % 50 == 7 ? TEMPERATURE_NONE : 18.0f + 3.0f * std::sin(i / 60.0f);
  fMinTemperatureReading = 15.0f, fMaxTemperatureReading = 21.0f;
  T_N_HISTORY_vDrawTemperatureChart(&s.bmp, 0, 503, 690);
  T_N_HISTORY_vDrawRangeBox(&s.bmp, 20, 200, 120.0f, TRUE, 11);
  T_N_HISTORY_vDrawRangeBox(&s.bmp, 20, 140, 30.0f, FALSE, 10);

  const std::string path = std::string(TOLVIN_SOURCE_DIR) + "/tests/sonar/approved/readouts.png";
  // The variable counts as set even when it is empty. This branch returns without comparing, so a
  // run that writes the picture proves nothing about the drawing.
  if (std::getenv("TOLVIN_APPROVE") != nullptr) {
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    EXPECT_TRUE(T_MMC_bEncodePng(&s.bmp, FileSink, out, nullptr));
    std::fclose(out);
    return;
  }
  const TestPng png = TEST_ReadPng(path);
  // The size is asserted first because the loop below reads the picture at all 1024 by 600
  // positions.
  ASSERT_EQ(png.width, 1024u) << path;
  ASSERT_EQ(png.height, 600u) << path;
  // A single count turns a mismatch into one failure with a number, where a check per pixel could
  // report up to 614400.
  U32 differ = 0;
  for (S32 y = 0; y < SH; y++)
    for (S32 x = 0; x < SW; x++) differ += png.at(static_cast<U32>(x), static_cast<U32>(y)) != s.At(x, y) ? 1 : 0;
  EXPECT_EQ(differ, 0u);
}

}  // namespace
