// The history task's reactions to settings changes: repeats that change nothing, the sonar
// enable, the imaging frequencies and their grey tables, CHIRP and cone limits, beam select,
// the network mask in simulation, the side-beam bound, the run state leaving playback, gains,
// the transducer timer, the palette; the bounds on values from outside (units, zoom level,
// depth lines) and float settings that are not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/gen/service_tables.h"
#include "core/service/l_sema.h"
#include "unit/startup/t_startup.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/t_n_history_colors.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/views/s_transducer_enable.h"
#include "sonar/views/s_views.h"
#include "gfx/raster/color.h"
#include "support/history_task_rig.h"
#include "support/log_capture.h"

namespace {

// Sends setting notices to the history task and checks what each one changes: its copies, the
// stored items, the grey tables, the window lay-out and the transducer enables. Effects are seen
// in two ways: flags and recorded calls that are emptied before the step under test, and marker
// values planted where a recomputation would overwrite them. Looking at a flag through the helpers
// also clears it, so each look covers the time since the one before. A test that first sends
// preparatory notices must therefore clear the records again before the notice it judges.
class HistoryData : public HistoryTask {
 protected:
  // Registering and handling the first mail produce calls, redraws and a lay-out of their own.
  // They are dropped here so that a test sees only the effects of its own notices.
  void SetUp() override {
    HistoryTask::SetUp();
    Register(STATE_NORMAL_RUN);
    HandleMail();
    g_history.calls.clear();
    g_history.enables.clear();
    Redrawn();
    TotalUpdate();
    MarkLayout();
  }
  // TRUE once: a window was asked for a total update since the last look.
  static bool TotalUpdate(void) {
    bool any = false;
    // The loop goes through all windows even after a hit, since every flag has to be cleared for
    // the next look.
    for (SONAR_WINDOW& w : SonarViewInfo.Window) {
      any = any || w.bTriggerTotalScreenUpdate != FALSE;
      w.bTriggerTotalScreenUpdate = FALSE;
    }
    return any;
  }
  // The windows marked with a beam no lay-out gives them; LaidOut is TRUE once they were laid
  // out again since.
  static constexpr BEAM MARK = 77;
  static void MarkLayout(void) {
    for (SONAR_WINDOW& w : SonarViewInfo.Window) w.Beam = MARK;
  }
  // Looks at the first window only, but marks them all again, so two notices in a row can be
  // checked separately.
  static bool LaidOut(void) {
    const bool laid = SonarViewInfo.Window[0].Beam != MARK;
    MarkLayout();
    return laid;
  }
  // Recomputes or redraws.
  static size_t Effects(void) { return (TotalUpdate() ? 1 : 0) + (Redrawn() ? 1 : 0); }
  // No timer, no enable walk of the transducer layer and no lay-out since the last look.
  static bool Quiet(void) {
    // The recorded calls are read first and LaidOut is called on the left of the &&, so the
    // windows are marked again whatever the lists hold. The lists themselves are not cleared here;
    // that is left to the test.
    const bool quiet = g_history.calls.empty() && g_history.enables.empty();
    return !LaidOut() && quiet;
  }
  // The rows of every table of the transducer layer: what one walk of them all calls.
  static size_t Rows(void) {
    return u32DownLookingRows + u32ImagingDIRows + u32ImagingSIRows + u32OrbiviewRows + u32CompositeRows +
           u32Composite360Rows;
  }
};

TEST_F(HistoryData, RepeatedValuesChangeNothing) {
  T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  struct Case {
    const char* id;
    U32 value;
  } cases[] = {{"S2SG", c.u32SonarGamma}, {"SSSN", c.u32SideScanContrast}, {"SDSN", c.u32NadiviewContrast},
               {"CSBP", c.u32ReadBeamPingMask}};
  // A marker in the last entry: it survives only as long as nobody recomputes the table. The other
  // tests plant 0x4321 for the same purpose.
  StandardBeamGrayScaleTable.acColor[255] = 0x1234;
  for (const Case& k : cases) {
    MESSAGE_NEW_DATA m{};
    // Packs the id with its first character in the lowest byte. FCID cannot be used because the
    // ids come through pointers, not arrays.
    m.FourCharId = static_cast<FOURCHARID>(k.id[0] | k.id[1] << 8 | k.id[2] << 16 | k.id[3] << 24);
    m.dbValue = DB_VALUE_U32(k.value);
    t_n_history::vHandleNewData(&m);
    EXPECT_EQ(Effects(), 0u) << k.id;
    EXPECT_TRUE(Quiet()) << k.id;
  }
  EXPECT_EQ(StandardBeamGrayScaleTable.acColor[255], 0x1234) << "no table recomputed";
  Notice("S2SG", c.u32SonarGamma + 1);
  EXPECT_NE(StandardBeamGrayScaleTable.acColor[255], 0x1234);
  EXPECT_GT(Effects(), 0u);
}

TEST_F(HistoryData, SonarEnableOnlyOnIsenOrSsenFalse) {
  T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  // Bits 0 and 2 select the 2D and the side-looking source; the down-looking bit 1 is clear, in
  // line with slot 1 holding transducer 0.
  c.u32LocalPingMask = 0x5;
  c.au32TransducerSelect[0] = 15;
  c.au32TransducerSelect[1] = 0;
  c.au32TransducerSelect[2] = 26;
  c.u32NetworkPingMask = 0;
  Notice("SSEN", TRUE);
  // "SSEN" turning TRUE does nothing by itself: no row is touched and the slot stays empty. Only
  // "ISEN" starts the enabling, while either item turning FALSE switches everything off.
  EXPECT_TRUE(g_history.enables.empty());
  EXPECT_EQ(S_TRANSDUCER_u8EnabledTransducer(0), 0);
  LogCapture log;
  Notice("ISEN", TRUE);
  // Every row walked off first, then the 2D transducer 15 and the side-looking 26 in their
  // slots (no down-looking one), and the 2D and side combination of 26 for sources 0x5.
  ASSERT_GE(g_history.enables.size(), Rows());
  // The first full walk must be all off, so that no row of an earlier selection stays on beside
  // the new ones.
  for (size_t k = 0; k < Rows(); k++) EXPECT_FALSE(g_history.enables[k].bEnable) << k;
  EXPECT_EQ(S_TRANSDUCER_u8EnabledTransducer(0), 15);
  EXPECT_EQ(S_TRANSDUCER_u8EnabledTransducer(1), 0);
  EXPECT_EQ(S_TRANSDUCER_u8EnabledTransducer(2), 26);
  EXPECT_EQ(g_history.enabled(vViewSideScan2DCombo), 1u);
  EXPECT_EQ(g_history.enabled(vViewNadiviewPlus2D), 0u) << "no down-looking source selected";
  EXPECT_EQ(log.count("got SSEN, u32SonarElementSelect = 5"), 1u);
  EXPECT_EQ(log.count("call S_TRANSDUCER_vEnable(TRUE)"), 1u);
  g_history.enables.clear();
  Notice("ISEN", FALSE);
  Notice("SSEN", FALSE);
  // Two walks of every row off, the slots emptied.
  EXPECT_EQ(g_history.enables.size(), 2 * Rows());
  EXPECT_EQ(g_history.enabled(vViewSideScan2DCombo, TRUE), 0u);
  for (U32 slot = 0; slot < 3; slot++) EXPECT_EQ(S_TRANSDUCER_u8EnabledTransducer(slot), 0) << slot;
  EXPECT_EQ(log.count("call S_TRANSDUCER_vEnable(FALSE)"), 2u);
}

TEST_F(HistoryData, SideFrequencyChoosesSeventyFiveTablesOrOne) {
  // Marks all 75 tables, since the question is how many of them a frequency change recomputes:
  // only table 0 for "SSF4", all of them for "SSF1", whose clips vary with the dynamic index.
  for (GRAYSCALE_TABLE& t : SidescanGrayScaleTable) t.acColor[255] = 0x4321;
  Notice("YSIF", FCID("SSF4"));
  EXPECT_NE(SidescanGrayScaleTable[0].acColor[255], 0x4321);
  EXPECT_EQ(SidescanGrayScaleTable[1].acColor[255], 0x4321);
  EXPECT_EQ(SidescanGrayScaleTable[74].acColor[255], 0x4321);
  for (GRAYSCALE_TABLE& t : SidescanGrayScaleTable) t.acColor[255] = 0x4321;
  Notice("YSIF", FCID("SSF1"));
  for (U32 i = 0; i < GRAYSCALE_DYNAMIC_TABLES; i++) EXPECT_NE(SidescanGrayScaleTable[i].acColor[255], 0x4321) << i;
  EXPECT_EQ(T_N_HISTORY_pCopies()->fcidSIFreq, FCID("SSF1"));
  EXPECT_TRUE(SiZoomWin.bForceUpdate);
  EXPECT_TRUE(Redrawn());
}

// "SSF3" is refused while the supported beams lack 0x1000: copy, table and screen stay as they
// were. "SSF5" is accepted under the same mask, so the refusal depends on the frequency and not on
// the item.
TEST_F(HistoryData, FrequencyTheModelCannotServeIsIgnored) {
  T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  c.u32SupportedBeams = 0x800;  // no 0x1000
  c.fcidDIFreq = FCID("SSF4");
  NadiviewGrayScaleTable[0].acColor[255] = 0x4321;
  Notice("YDIF", FCID("SSF3"));
  EXPECT_EQ(c.fcidDIFreq, FCID("SSF4"));
  EXPECT_EQ(NadiviewGrayScaleTable[0].acColor[255], 0x4321);
  EXPECT_EQ(Effects(), 0u);
  EXPECT_TRUE(Quiet());
  Notice("YDIF", FCID("SSF5"));
  EXPECT_EQ(c.fcidDIFreq, FCID("SSF5"));
}

// "YCF1" is the low and "YCF2" the high limit of a pair kept within 170 to 250. A limit that would
// cross its partner pushes the partner along: low 260 is cut to 250 and lifts the high one to 250,
// then high 160 is raised to 170 and pulls the low one down to 170.
TEST_F(HistoryData, ConeLimitsMeetTheirCeilingAndFloor) {
  Notice("YCF1", 260);
  EXPECT_EQ(U("YCF1"), 250u);
  EXPECT_EQ(U("YCF2"), 250u);
  Notice("YCF2", 160);
  EXPECT_EQ(U("YCF1"), 170u);
  EXPECT_EQ(U("YCF2"), 170u);
  // Written to the store without a notice, so the pair is out of order only once the low limit of
  // 180 arrives.
  H_DATABASE_bUpdateValueU32(FCID("YCF4"), 150, P_NORMAL);
  Notice("YCF3", 180);
  EXPECT_EQ(U("YCF4"), 180u) << "an upper limit below the new low one follows it";
}

TEST_F(HistoryData, FloatLimitPairKeepsItsOrder) {
  H_DATABASE_bUpdateValueFloat(FCID("YC1L"), 0.8f, P_NORMAL);
  NoticeFloat("YC1U", 0.5f);
  EXPECT_FLOAT_EQ(F("YC1L"), 0.5f);
  // The copy holds the fraction in thousandths: 0.5 becomes 500.
  EXPECT_EQ(T_N_HISTORY_pCopies()->ChirpInfo.ImagingDI.u32Upper1200, 500u);
  H_DATABASE_bUpdateValueU32(FCID("YCLU"), 100, P_NORMAL);
  Notice("YCLL", 120);
  EXPECT_EQ(U("YCLU"), 120u);
}

// A beam choice the transducer cannot serve falls back to a valid one: 0 becomes 1 on transducer
// 7, and 9 becomes 5 on transducer 1. The same 0 is taken as it is once the transducer and the
// supported beams allow it.
TEST_F(HistoryData, BeamSelectOnA2DTransducerWithoutTheBeams) {
  T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  H_DATABASE_bUpdateValueU32(FCID("YST1"), 7, P_NORMAL);  // 200 kHz alone
  Notice("YSSV", 0);
  EXPECT_EQ(c.beamSelect, 1);
  EXPECT_TRUE(Quiet()) << "no re-layout";
  H_DATABASE_bUpdateValueU32(FCID("YST1"), 1, P_NORMAL);  // 200/83
  c.u32SupportedBeams = 0xFFFFFFFF;
  Notice("YSSV", 9);
  EXPECT_EQ(c.beamSelect, 5);
  // Drops the effects of the notice with 9, so that the lay-out and total update below belong to
  // the change to 0.
  MarkLayout();
  TotalUpdate();
  for (RETURN_ACCUMULATOR& a : Accumulator) a.u32DepthInSamples = 123;
  Notice("YSSV", 0);
  EXPECT_EQ(c.beamSelect, 0);
  // Laid out again for the new beams, the old beams' samples dropped, a total update asked.
  EXPECT_TRUE(LaidOut());
  for (const RETURN_ACCUMULATOR& a : Accumulator) EXPECT_EQ(a.u32DepthInSamples, 0u);
  EXPECT_TRUE(TotalUpdate());
}

TEST_F(HistoryData, NetworkMaskInSimulationIsCleared) {
  // The views' update walks the transducer layer's rows and asks for a total update.
  Notice("CCST", STATE_SIMULATION);
  g_history.enables.clear();
  TotalUpdate();
  // In simulation the mask is forced to 0 in both places that hold it, and the views are not
  // updated. The same item after the return to the normal run is kept and updates them, which
  // shows that the run state decides.
  Notice("ENPM", 7);
  EXPECT_EQ(T_N_HISTORY_pCopies()->u32NetworkPingMask, 0u);
  EXPECT_EQ(T_N_HISTORY_pAddState()->u32NetworkPingMask, 0u);
  EXPECT_TRUE(g_history.enables.empty());
  EXPECT_FALSE(TotalUpdate());
  Notice("CCST", STATE_NORMAL_RUN);
  g_history.enables.clear();
  TotalUpdate();
  Notice("ENPM", 4);
  EXPECT_EQ(T_N_HISTORY_pCopies()->u32NetworkPingMask, 4u);
  EXPECT_FALSE(g_history.enables.empty());
  EXPECT_TRUE(TotalUpdate());
}

// Both items are held at 3, the highest selection. Each is followed by its own look at the
// lay-out, because LaidOut marks the windows again.
TEST_F(HistoryData, SideBeamViewsAreBounded) {
  Notice("SSWV", 7);
  EXPECT_TRUE(LaidOut());
  Notice("SSWU", 0xFFFFFFFF);
  EXPECT_TRUE(LaidOut());
  EXPECT_EQ(T_N_HISTORY_pCopies()->au32SideBeamView[0], 3u);
  EXPECT_EQ(T_N_HISTORY_u32SideSelection(0), 3u);
  EXPECT_EQ(T_N_HISTORY_u32SideSelection(1), 3u);
}

TEST_F(HistoryData, LeavingPlaybackForSimulationResetsAndEnables) {
  // Playback is entered first and given state that must not outlive it: reverse scrolling, an end
  // fill and a read ping mask.
  Notice("CCST", STATE_PLAYBACK);
  T_N_HISTORY_vSetReverseScroll(TRUE);
  T_N_HISTORY_pAddState()->bEndFill = TRUE;
  T_N_HISTORY_pCopies()->u32ReadBeamPingMask = 3;
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 2, P_NORMAL);  // sources 0x7
  for (GRAYSCALE_TABLE* t : {&StandardBeamGrayScaleTable, &SidescanGrayScaleTable[0], &SweepscanGrayScaleTable,
                             &NadiviewGrayScaleTable[0]})
    t->acColor[255] = 0x4321;
  // Entering playback had effects of its own; they are dropped so that what follows comes from
  // leaving it.
  g_history.calls.clear();
  g_history.enables.clear();
  Redrawn();
  TotalUpdate();
  Notice("CCST", STATE_SIMULATION);
  EXPECT_FALSE(T_N_HISTORY_bReverseScroll());
  EXPECT_FALSE(T_N_HISTORY_pAddState()->bEndFill);
  EXPECT_TRUE(T_N_HISTORY_pAddState()->bForceResample);
  EXPECT_EQ(T_N_HISTORY_pCopies()->u32ReadBeamPingMask, 0u);
  for (GRAYSCALE_TABLE* t : {&StandardBeamGrayScaleTable, &SidescanGrayScaleTable[0], &SweepscanGrayScaleTable,
                             &NadiviewGrayScaleTable[0]})
    EXPECT_NE(t->acColor[255], 0x4321);
  EXPECT_TRUE(Redrawn());
  // The sources 0x7 chosen through "SSTS" are joined with 0xA, giving 0xF, and the element select
  // below takes the same value.
  EXPECT_EQ(T_N_HISTORY_pCopies()->u32LocalPingMask, 0x7u | 0xAu);
  EXPECT_EQ(T_N_HISTORY_pCopies()->db_SonarElementSelect, 0xFu);
  EXPECT_EQ(U("YMSS"), 2u);
  // A total update, and the views updated for the simulator's sources: the 2D transducer of
  // "SSTS" in its slot.
  EXPECT_TRUE(TotalUpdate());
  EXPECT_FALSE(g_history.enables.empty());
  EXPECT_EQ(S_TRANSDUCER_u8EnabledTransducer(0), 2);
}

TEST_F(HistoryData, RelativeGainsAreClampedAndFollowTheLowBeam) {
  H_DATABASE_bUpdateValueU32(FCID("CSFL"), 50, P_NORMAL);
  // The setting travels as unsigned but is read as signed: -200 comes back out of the cast and is
  // held at -128, the lowest value of the 8-bit copy.
  Notice("SSS5", static_cast<U32>(-200));
  EXPECT_EQ(T_N_HISTORY_pCopies()->s8RelativeGainSetting50kHz, -128);
  EXPECT_EQ(s_sBeamInfo[0].s8Gain, -128);
  // A marker: "SSS8" belongs to 83 kHz, so with a 50 kHz low beam it may change its own copy but
  // not this gain.
  s_sBeamInfo[0].s8Gain = 11;
  Notice("SSS8", 3);
  EXPECT_EQ(T_N_HISTORY_pCopies()->s8RelativeGainSetting83kHz, 3);
  EXPECT_EQ(s_sBeamInfo[0].s8Gain, 11) << "a 50 kHz low beam keeps its gain";
  H_DATABASE_bUpdateValueU32(FCID("CSFL"), 83, P_NORMAL);
  // The copy already holds 3, yet the repeat is not dropped, since "CSFL" has changed in between.
  // The beam's gain is not the bare setting: 3 arrives as 45.
  Notice("SSS8", 3);
  EXPECT_EQ(s_sBeamInfo[0].s8Gain, 45);
}

TEST_F(HistoryData, PaletteFetchesTheDisplayPalette) {
  H_DATABASE_bUpdateValueU32(FCID("SPAL"), 4, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SSPL"), 2, P_NORMAL);
  // Fills the entries and the background with a value of its own first, so a match below has to
  // come from the notice and not from an earlier palette.
  const std::vector<COLOR> unset(SONAR_PALETTE_ENTRIES, 0x0421);
  COLOR_vSetColorTableSection(0, SONAR_PALETTE_ENTRIES, unset.data());
  BackGroundColor = 0x0421;
  Notice("SSPL", 2);
  const SONAR_2D_PALETTE want = T_N_HISTORY_s2DPalette(2);
  std::vector<COLOR> got(SONAR_PALETTE_ENTRIES);
  COLOR_vFetchColorTableSection(0, SONAR_PALETTE_ENTRIES, got.data());
  EXPECT_EQ(got, std::vector<COLOR>(want.pPalette, want.pPalette + SONAR_PALETTE_ENTRIES));
  EXPECT_EQ(BackGroundColor.load(), want.colorBackground);
  EXPECT_TRUE(Redrawn());
}

TEST_F(HistoryData, The360ColourSetsItsPaletteAndSweepTableForTheNextFrame) {
  SweepscanGrayScaleTable.acColor[255] = 0x1234;
  s_bPPIDisplayReset = FALSE;
  const std::vector<COLOR> unset(SONAR_PALETTE_ENTRIES, 0x0421);
  // The 360 palette lives from entry 200 on, apart from the 2D palette at entry 0. The reset flag
  // is cleared above because it is what tells the next frame to draw anew.
  COLOR_vSetColorTableSection(200, SONAR_PALETTE_ENTRIES, unset.data());
  Notice("SMSC", 7);
  std::vector<COLOR> got(SONAR_PALETTE_ENTRIES);
  COLOR_vFetchColorTableSection(200, SONAR_PALETTE_ENTRIES, got.data());
  const COLOR* want = T_N_HISTORY_pSidePalette(7);
  EXPECT_EQ(got, std::vector<COLOR>(want, want + SONAR_PALETTE_ENTRIES)) << "the 360 palette in its entries";
  EXPECT_NE(SweepscanGrayScaleTable.acColor[255], 0x1234) << "the sweep table is recomputed";
  EXPECT_TRUE(s_bPPIDisplayReset);
}

// Mend: PC Connect can write any depth unit; one that is not a depth unit is refused.
TEST_F(HistoryData, UnknownDepthUnitIsIgnored) {
  // A valid unit comes first and sets a known span of 3.0, so that an unchanged span afterwards
  // proves the refusal.
  Notice("YUDP", U_METRES);
  const float span = SonarViewInfo.fMinDepthRangeDifference;
  EXPECT_FLOAT_EQ(span, 3.0f);
  g_history.calls.clear();
  g_history.enables.clear();
  MarkLayout();
  LogCapture log;
  Notice("YUDP", 99);
  EXPECT_EQ(SonarViewInfo.unitsDepth, static_cast<U32>(U_METRES));
  EXPECT_FLOAT_EQ(SonarViewInfo.fMinDepthRangeDifference, span);
  EXPECT_TRUE(Quiet()) << "the ranges stay";
  EXPECT_EQ(log.count("YUDP 99 is no depth unit"), 1u);
}

// Mends: the zoom level indexes a 4-entry table, the depth lines a loop.
TEST_F(HistoryData, ZoomLevelAndDepthLinesAreBounded) {
  // Levels 0 to 3 are valid, so 9 ends at the last one. The depth lines are cut to 10 in the same
  // way; values within the bounds pass unchanged.
  Notice("SSZL", 9);
  EXPECT_EQ(SonarViewInfo.u32ZoomLevel, 3u);
  Notice("SSZL", 2);
  EXPECT_EQ(SonarViewInfo.u32ZoomLevel, 2u);
  Notice("SSDL", 0xFFFFFFFF);
  EXPECT_EQ(SonarViewInfo.u32DepthLines, 10u);
  Notice("SSDL", 3);
  EXPECT_EQ(SonarViewInfo.u32DepthLines, 3u);
}

TEST_F(HistoryData, FloatsThatAreNotNumbersKeepTheirCopies) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Gives five of the items known finite values, to be found unchanged after the refused ones.
  NoticeFloat("SSBR", 4.0f);
  NoticeFloat("IDEP", 6.0f);
  NoticeFloat("CSPD", 7.0f);
  NoticeFloat("SSRT", 1.5f);
  NoticeFloat("SIOL", 1.0f);
  g_history.calls.clear();
  g_history.enables.clear();
  MarkLayout();
  LogCapture log;
  const char* ids[] = {"YSLD", "SSUD", "SSBR", "IDEP", "CSPD", "SSRT", "SZRT", "SIOL", "SIOR"};
  // The first pass sends NaN, the second infinity; both must be refused, because an infinity would
  // spoil the range arithmetic as well.
  for (int pass = 0; pass < 2; pass++) {
    for (const char* id : ids) {
      MESSAGE_NEW_DATA m{};
      m.FourCharId = static_cast<FOURCHARID>(id[0] | id[1] << 8 | id[2] << 16 | id[3] << 24);
      m.dbValue = DB_VALUE_FLOAT(pass == 0 ? nan : inf);
      t_n_history::vHandleNewData(&m);
    }
  }
  EXPECT_FLOAT_EQ(SonarViewInfo.fBottomRange, 4.0f);
  EXPECT_FLOAT_EQ(T_N_HISTORY_pAddState()->fCurrentDepth, 6.0f);
  EXPECT_FLOAT_EQ(T_N_HISTORY_pCopies()->fCurrentPingDepthMetres, 7.0f);
  EXPECT_FLOAT_EQ(T_N_HISTORY_pCopies()->fLvsWidthMultiplier, 1.5f);
  EXPECT_FLOAT_EQ(T_N_HISTORY_pCopies()->fSIRangeLeftOffset, 1.0f);
  // "YSLD" and "SSUD" have no copy checked above, so the window's displayed range is tested for
  // being finite instead.
  EXPECT_TRUE(std::isfinite(SonarViewInfo.Window[0].fLowerDisplayedMetres));
  EXPECT_TRUE(std::isfinite(SonarViewInfo.Window[0].fUpperDisplayedMetres));
  EXPECT_TRUE(Quiet());
  // Each item is refused in both passes but logged once, so a repeated bad value does not fill the
  // log.
  for (const char* id : ids) EXPECT_EQ(log.count(std::string(id) + " is not a number"), 1u) << id;
}

}  // namespace
