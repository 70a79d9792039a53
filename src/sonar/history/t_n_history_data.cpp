// The history task's reaction to changes of its settings items: the module copies, grey-scale
// tables and palettes, window layout, depth ranges, transducer and ping masks, CHIRP limits and
// cone angles. Every value may come from a settings file, PC Connect or a peer: whatever is
// used as an index, count or loop bound is limited here.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "gfx/raster/color.h"
#include "gfx/view/u_view.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/ping/t_n_ping_source.h"
#include "sonar/sonar_seams.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/process/s_zadiza.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/ping/u_ping.h"
#include "sonar/history/views/t_n_history_zoomwin.h"
#include "ui/info/t_info.h"

namespace {

// The one instance of the settings copies. Code here reaches it through C(), other modules through
// T_N_HISTORY_pCopies, so a change made by either is seen by both at once.
T_N_HISTORY_COPIES s_Copies;

constexpr U32 SIDEVIEW_AND_DOWN = 27;  // the side-and-down view
constexpr U32 MAX_ZOOM_LEVEL = 3;
constexpr U32 MAX_SIDE_BEAM_VIEW = SIDE_BEAM_BOTH;
constexpr U32 MAX_BEAM_SELECT = 5;
constexpr U32 MAX_DEPTH_LINES = 10;

T_N_HISTORY_COPIES& C() { return s_Copies; }
HISTORY_ADD_STATE& A() { return *T_N_HISTORY_pAddState(); }

bool s_bIn(U32 v, std::initializer_list<U32> list) {
  for (U32 x : list)
    if (x == v) return true;
  return false;
}

// Asks for no valid flag: a successful fetch alone decides between the stored value and the
// default.
U32 s_u32Fetch(FOURCHARID id, U32 u32Default) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) ? v : u32Default;
}

BOOLEAN s_bSonarEnabledItem(void) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("ISEN"), &b, nullptr, nullptr) && b ? TRUE : FALSE;
}

// The clamps take 64 bits so that a sum or product of 32-bit settings can be formed in full before
// it is limited, for example 5 * 20 + 30 = 130, which becomes 127 in an S8.
U8 s_u8(S64 v) { return static_cast<U8>(v < 0 ? 0 : v > 255 ? 255 : v); }
S8 s_s8Clamp(S64 v) { return static_cast<S8>(v < -128 ? -128 : v > 127 ? 127 : v); }

// A float setting that is not a number keeps its copy, with one log line per item.
FOURCHARID s_aLoggedNaN[16];
U32 s_u32LoggedNaN = 0;
// False tells the caller to leave its copy alone, so it has to be asked before the value is
// stored. Infinities are refused as well as NaN.
bool s_bFinite(FOURCHARID id, float f) {
  if (std::isfinite(f)) return true;
  for (U32 i = 0; i < s_u32LoggedNaN; i++)
    if (s_aLoggedNaN[i] == id) return false;
  // Sixteen different items can be remembered. Beyond that an item is still refused, but its log
  // line appears each time.
  if (s_u32LoggedNaN < 16) s_aLoggedNaN[s_u32LoggedNaN++] = id;
  char t[5];
  log_me("t_n_history: %s is not a number, ignored", H_DATABASE_pcIdText(id, t));
  return false;
}

// ---- Common steps
void s_vInvalidate(void) { vTriggerAllTotalScreenUpdate(); }
void s_vResample(void) { T_N_HISTORY_vSetAddFlag(A().bForceResample, TRUE); }
void s_vRedraw(void) { L_SEMA_Signal(SEMA_VIEW_UPDATE); }
// The signal comes last, so that the woken task finds the invalidation and the resample flag
// already set.
void s_vFullRedraw(void) {
  s_vInvalidate();
  s_vResample();
  s_vRedraw();
}

// Builds the table from the copies and SonarViewInfo.BottomView, not from the message: a case has
// to store its new value before calling this, or the table keeps the old one.
void s_v2DTable(void) {
  S_GRAYSCALE_vRecalulateGrayScaleTable(&StandardBeamGrayScaleTable, C().u8FullScreenSensitivity200kHz,
                                        s_u8(C().u32SonarGamma), C().u8ContrastDL, SonarViewInfo.BottomView,
                                        C().u8PalebarLevel, 0);
}

void s_vImagingTables(GRAYSCALE_TABLE* tables, FOURCHARID freq, S32 sensitivity, U32 gamma, U32 contrast,
                      U8 dynamicFlags, U8 singleFlags) {
  // The sensitivity comes from settings any peer may write: the table index is held in a byte.
  const U8 s = s_u8(static_cast<S64>(sensitivity) + 10);
  // This frequency uses the full set of dynamic tables, each built with its own index, so the
  // array passed in must have GRAYSCALE_DYNAMIC_TABLES entries. For any other frequency table 0
  // alone is rebuilt and the rest keep their old contents.
  if (freq == FCID("SSF1")) {
    for (U32 i = 0; i < GRAYSCALE_DYNAMIC_TABLES; i++)
      S_GRAYSCALE_vRecalulateGrayScaleTable(&tables[i], s, s_u8(gamma), s_u8(contrast), POST_PROCESS_SIDESCAN,
                                            static_cast<U8>(i), dynamicFlags);
  } else {
    S_GRAYSCALE_vRecalulateGrayScaleTable(&tables[0], s, s_u8(gamma), s_u8(contrast), POST_PROCESS_SIDESCAN, 0,
                                          singleFlags);
  }
}
void s_vSITables(void) {
  s_vImagingTables(SidescanGrayScaleTable, C().fcidSIFreq, C().s32SideScanSensitivity, C().u32SideScanGamma,
                   C().u32SideScanContrast, GRAYSCALE_FLAGS_SIDE_DYNAMIC, GRAYSCALE_FLAGS_SIDE_LOOKING);
  // The zoom window is forced to update because the table behind its picture has just changed;
  // s_vDITables does the same for its own window.
  T_N_HISTORY_vForceZoomUpdate(&SiZoomWin);
}
void s_vDITables(void) {
  s_vImagingTables(NadiviewGrayScaleTable, C().fcidDIFreq, C().s32NadiviewSensitivity, C().u32NadiviewGamma,
                   C().u32NadiviewContrast, GRAYSCALE_FLAGS_DOWN_DYNAMIC, GRAYSCALE_FLAGS_DOWN_LOOKING);
  T_N_HISTORY_vForceZoomUpdate(&DiZoomWin);
}
void s_vSweepTable(void) {
  // The sweep sensitivity goes in without the offset of 10 that s_vImagingTables adds, and there
  // is a single table for all frequencies.
  S_GRAYSCALE_vRecalulateGrayScaleTable(&SweepscanGrayScaleTable, s_u8(C().u32SweepScanSensitivity),
                                        s_u8(C().u32SweepScanGamma), s_u8(C().u32SweepScanContrast),
                                        POST_PROCESS_SIDESCAN, 0, GRAYSCALE_FLAGS_360);
}

// This and s_vDIColour load the same colour-table section. Where a case calls both, the later one
// stays loaded.
void s_vSIColour(void) { T_N_HISTORY_vSetSonarColorTable(C().u32SIColor); }
void s_vDIColour(void) { T_N_HISTORY_vSetSonarColorTable(C().u32DIColor); }

// The zoom, side and dual-beam view lists share no view, so the if-else chains that test them take
// at most one branch whatever their order.
bool s_bZoomView(LAYER_ID v) { return s_bIn(v, {31, 73, 70}); }
bool s_bSideView(LAYER_ID v) { return s_bIn(v, {23, 27, 28, 29, 33, 35, 36, 38, 39, 54, 55, 59, 61}); }
bool s_bDualBeamView(LAYER_ID v) { return s_bIn(v, {32, 74}); }

void s_vDepthReRange(void) {
  // The lower range is settled first unless it was set by hand, then the displayed ranges are
  // calculated, then the one range that belongs to the current view. The cursor depth follows
  // last, as it has to match the finished ranges.
  if (!SonarViewInfo.Window[0].bManualDepthRange) vAutoSelectLowerDepthRange();
  vCalculateDisplayedDepthRanges(TRUE);
  const LAYER_ID v = U_VIEW_eCurrentView();
  if (s_bZoomView(v)) vSetupZoomRange(TRUE);
  else if (s_bSideView(v)) vSetSideBeamRange(TRUE);
  else if (s_bDualBeamView(v)) vSetSplitSonarRange();
  if (T_N_HISTORY_bAddFlag(A().bCursorActive)) vUpdateCursorDepthHorizScroll();
}

U32 s_u32Bit(U32 mask, U32 source) { return S_TRANSDUCER_u32GetElementBit(mask, source); }

void s_v455Gain(void) {
  // With transducer 15 the gain is five times the setting plus 30, limited to an S8: 10 gives 80
  // and 20 gives 127. Any other transducer gives 0. vSetLFBeamRelativeGain writes the same field,
  // so the later call decides.
  s_sBeamInfo[BEAM_LF].s8Gain = S_TRANSDUCER_u8CurrentTransducer(1) == 15
                                    ? s_s8Clamp(5LL * C().s32SidebeamSensitivity + 30)
                                    : static_cast<S8>(0);
}

void s_vTransducerRefresh(void) {
  // The views are brought up to date before the ping mode is selected and the tables are made, and
  // the full redraw ends the sequence so that nothing is drawn from half-changed settings. The
  // view number comes from item CVEW here, not from U_VIEW_eCurrentView.
  T_N_HISTORY_vUpdateAllViews();
  vSetLFBeamRelativeGain(S_TRANSDUCER_u32LFBeamFrequencyHertz());
  const U32 view = s_u32Fetch(FCID("CVEW"), 0);
  vSelectPingMode();
  if (s_bSideView(static_cast<LAYER_ID>(view))) vSetSideBeamRange(TRUE);
  s_v455Gain();
  s_v2DTable();
  s_vFullRedraw();
}

void s_vAutomaticAmplitude(void) {
  // Outside the super-user setting, and only with YST2 at 34, the amplitude follows the mode: 40
  // or 50 for SSF1 and 30 or 40 for any other frequency, the lower figure in the "Clear" mode.
  // Callers store bSelectTvgView or fcidSIFreq first, as the choice reads both.
  if (C().bSuperUserMenuSetting || s_u32Fetch(FCID("YST2"), 0) != 34) return;
  const char* mode = C().bSelectTvgView ? "Clear" : "Max";
  if (C().fcidSIFreq == FCID("SSF1")) {
    C().u32AmplitudeAdjust = C().bSelectTvgView ? 40 : 50;
    log_me("[%d]%s: %s mode SSF1 amplitude %d ", __LINE__, "vHandleNewData", mode, C().u32AmplitudeAdjust);
  } else {
    C().u32AmplitudeAdjust = C().bSelectTvgView ? 30 : 40;
    log_me("[%d]%s: %s mode SSF4 amplitude %d ", __LINE__, "vHandleNewData", mode, C().u32AmplitudeAdjust);
  }
}

bool s_bFrequencyAccepted(FOURCHARID f) {
  // Two frequencies depend on what the transducer supports: SSF3 needs one particular beam bit and
  // SSF5 either of two. Everything else is accepted, so this does not check that the value is a
  // known frequency.
  if (f == FCID("SSF3")) return (C().u32SupportedBeams & 0x1000) != 0;
  if (f == FCID("SSF5")) return (C().u32SupportedBeams & (0x800 | (1u << 20))) != 0;
  return true;
}

// The twelve 32-entry side-scan palettes, strongest echo first: each a ramp from its bright
// end through its middle to its dark end.
struct RAMP {
  U32 bright, middle, dark;  // 0xRRGGBB
};
// Entry 0 is a filler that lets the colour setting 1-12 index the table directly.
constexpr RAMP s_aRamps[13] = {
    {0, 0, 0},                          // (unused)
    {0x000000, 0x808080, 0xFFFFFF},     // 1 inverse
    {0xFFFFFF, 0x808080, 0x000000},     // 2 grey
    {0xC0FFC0, 0x20A020, 0x001000},     // 3 green
    {0xFFE0B0, 0xA06020, 0x201000},     // 4 brown
    {0xC0E0FF, 0x2060C0, 0x000820},     // 5 blue
    {0xFFF0A0, 0xD08000, 0x100800},     // 6 amber 1
    {0xFFFFFF, 0xF0A000, 0x200000},     // 7 amber 2
    {0xFF2000, 0x40C040, 0x002000},     // 8 green-red
    {0x40FF40, 0x2080C0, 0x000030},     // 9 green-blue
    {0xFF8000, 0xC00040, 0x200040},     // 10 orange-red-purple
    {0xFF2000, 0xFFE000, 0x0020A0},     // 11 red-yellow-blue
    {0xFFFF40, 0x4080C0, 0x000040},     // 12 blue-yellow
};
// Packs 8-bit channels into 5, 6 and 5 bits by dropping the low ones: 0x80 in all three gives
// 0x8410.
COLOR s_colRgb(U32 r, U32 g, U32 b) { return static_cast<COLOR>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }
// Step k of n from a to b for the channel at the given shift, rounded down. From 255 to 128, step
// 8 of 16 gives (2040 + 1024) / 16 = 191. n must not be 0 and k must not exceed n, or n - k wraps.
U32 s_u32Mix(U32 a, U32 b, U32 shift, U32 k, U32 n) {
  const U32 x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
  return (x * (n - k) + y * k) / n;
}
void s_vSideScanPalette(U32 u32Value) {
  // Setting 0 or anything above 12 falls back to ramp 6, which keeps the index inside the table.
  const U32 p = u32Value >= 1 && u32Value <= 12 ? u32Value : 6;
  const RAMP& r = s_aRamps[p];
  COLOR palette[32];
  for (U32 i = 0; i < 32; i++) {
    // Entries 0-15 run from bright to middle and 16-31 from middle to dark. k restarts at 0 for
    // the second half, so entry 16 is exactly the middle colour, while entry 31 is step 15 of 16
    // and stops just short of the dark end.
    const U32 from = i < 16 ? r.bright : r.middle, to = i < 16 ? r.middle : r.dark, k = i < 16 ? i : i - 16;
    palette[i] = s_colRgb(s_u32Mix(from, to, 16, k, 16), s_u32Mix(from, to, 8, k, 16), s_u32Mix(from, to, 0, k, 16));
  }
  COLOR_vSetColorTableSection(GRAYSCALE_SIDE_PALETTE_BASE, 32, palette);
}

// ---- Sonar enable
void s_vSonarEnable(void) {
  T_N_HISTORY_COPIES& c = C();
  // With the own sonar switched off, the sources coming over the network still count. Only when
  // neither supplies one is the transducer disabled as a whole.
  const U32 selection = c.db_SonarEnabled != 0 ? (c.u32LocalPingMask | c.u32NetworkPingMask) : c.u32NetworkPingMask;
  log_me("[%d]%s: got SSEN, u32SonarElementSelect = %d\n", __LINE__, "vHandleNewData", selection);
  if (selection == 0) {
    log_me("[%d]%s: call S_TRANSDUCER_vEnable(FALSE)\n", __LINE__, "vHandleNewData");
    S_TRANSDUCER_vEnable(FALSE);
  } else {
    log_me("[%d]%s: call S_TRANSDUCER_vEnable(TRUE)\n", __LINE__, "vHandleNewData");
    S_TRANSDUCER_vEnable(TRUE);
    const U32* slot = c.au32TransducerSelect;
    // A source is switched on only when its bit is in the selection and its slot names a
    // transducer; slot value 0 means there is none.
    if (s_u32Bit(selection, SONAR_SOURCE_2D) != 0 && slot[0] != 0) S_TRANSDUCER_v2DEnable(slot[0]);
    if (s_u32Bit(selection, SONAR_SOURCE_DI) != 0 && slot[1] != 0) {
      log_me("[%d]%s: call S_TRANDUCER_vImagingEnable(%d)\n", __LINE__, "vHandleNewData", slot[1]);
      S_TRANSDUCER_vImagingEnable(slot[1], SONAR_SOURCE_DI);
    }
    // Called whether or not the down-looking bit is set: the whole selection is handed over with
    // the slot. The side-looking slot is treated in the same way below.
    S_TRANSDUCER_vCompositeEnable(slot[1], selection);
    if (s_u32Bit(selection, SONAR_SOURCE_SI) != 0 && slot[2] != 0) {
      log_me("[%d]%s: call S_TRANDUCER_vImagingEnable(%d)\n", __LINE__, "vHandleNewData", slot[2]);
      S_TRANSDUCER_vImagingEnable(slot[2], SONAR_SOURCE_SI);
    }
    S_TRANSDUCER_vCompositeEnable(slot[2], selection);
    if (s_u32Bit(selection, SONAR_SOURCE_360) != 0) {
      if (slot[3] != 0) {
        S_TRANSDUCER_vOrbiviewEnable(slot[3]);
        // Once set, the flag is taken back only when a nonzero selection lacks the 360 source
        // outside simulation and point of sale. In those two states the CCST case sets it without
        // a 360 unit, so it must not be cleared here.
        c.bMSSViewEnabled = TRUE;
      }
      S_TRANSDUCER_vComposite360Enable(slot[3], selection);
    } else if (c.bMSSViewEnabled && c.u32SystemState != STATE_SIMULATION &&
               c.u32SystemState != STATE_POINT_OF_SALE) {
      c.bMSSViewEnabled = FALSE;
    }
  }
  // Runs for an empty selection too, since these states show the 360 picture without a live unit
  // driving it.
  if (s_bIn(c.u32SystemState, {STATE_SIMULATION, STATE_POINT_OF_SALE, STATE_PLAYBACK})) {
    H_DATABASE_bUpdateValueU32(FCID("YMSS"), 2, P_NORMAL);
    if (c.u32SystemState == STATE_PLAYBACK) {
      log_me("[%d]: t_n_history - <ZMK> set YMRR to 1\n", __LINE__);
      H_DATABASE_bUpdateValueBoolean(FCID("YMRR"), TRUE, P_NORMAL);
    }
  }
}

// The sources of the connected transducer ("SSTS", the default one when missing).
U32 s_u32LocalSources(void) {
  const U32 t = s_u32Fetch(FCID("SSTS"), S_TRANSDUCER_u32GetDefaultTransducer());
  // Only the low byte names the transducer. Bits 1 and 3 are added whatever sources it reports, so
  // the result is never 0.
  return S_TRANSDUCER_u32GetSonarSources(static_cast<U8>(t & 0xFF)) | 0xA;
}

// ---- CHIRP
// The 2D beam a CHIRP type selects.
U32 s_u32BeamOfChirpType(U32 type) {
  if (s_bIn(type, {11, 12, 17})) return 0;
  if (s_bIn(type, {14, 15, 16})) return 5;
  if (type == 13) return 1;
  // A type outside the groups above leaves the beam as it is: the stored item, or the copy when
  // the item is missing.
  return s_u32Fetch(FCID("YSSV"), C().beamSelect);
}

void s_vBeamFromChirpType(void) {
  // Only the item is written. beamSelect itself is changed by the YSSV case, which also checks
  // whether the beam can be used.
  H_DATABASE_bUpdateValueU32(FCID("YSSV"), s_u32BeamOfChirpType(C().ChirpInfo.u32ChirpType), P_NORMAL);
}

void s_vChirpCommon(void) {
  CHIRP_INFO& ci = C().ChirpInfo;
  H_DATABASE_bUpdateValueBoolean(FCID("CCLO"), FALSE, P_NORMAL);
  // Comes first, because the choice below starts from beamSelect.
  S_TRANSDUCER_vUpdateBeamSelect(s_u32Fetch(FCID("YST1"), 0));
  // With CHIRP on the beam decides the type; with it off the stored type decides the beam.
  if (ci.bSourceChirpOn) {
    const U32 t = s_u32Fetch(FCID("YST1"), 0);
    const bool family = s_bIn(t, {4, 5, 18, 19, 22, 25});
    U32 type = 0;
    // The reverse of s_u32BeamOfChirpType: beam 1 gives 13; beam 0 gives 17 for transducer 15, 11
    // for the family and 12 otherwise; beam 5 gives 15 or 16. Each of these types leads back to
    // the beam it came from, so the two items cannot chase each other. For other beams type stays
    // 0 and nothing is written.
    if (C().beamSelect == 1) type = 13;
    else if (C().beamSelect == 0) type = t == 15 ? 17 : family ? 11 : 12;
    else if (C().beamSelect == 5) type = family ? 15 : 16;
    if (type != 0) H_DATABASE_bUpdateValueU32(FCID("YCFT"), type, P_NORMAL);
  } else {
    s_vBeamFromChirpType();
  }
}

// The CHIRP limit pairs: the lower and upper item, their fields, and whether they are floats
// (kHz with three decimals, kept x 1000).
struct LIMIT_PAIR {
  FOURCHARID lower, upper;
  // A row uses either these two members or the three imaging members after them. s_rField decides
  // by pImaging, so the unused set has to be null.
  U32 CHIRP_INFO::*pLowInfo;
  U32 CHIRP_INFO::*pUpInfo;
  CHIRP_IMAGING_INFO CHIRP_INFO::*pImaging;
  U32 CHIRP_IMAGING_INFO::*pLowImg;
  U32 CHIRP_IMAGING_INFO::*pUpImg;
  bool bFloat;
};
// One row per pair, lower item first. A new pair needs a row here and no case in vHandleNewData,
// since s_bLimitPair runs ahead of the switch.
const LIMIT_PAIR s_aLimitPairs[] = {
    {FCID("YCLL"), FCID("YCLU"), &CHIRP_INFO::u32LowFreqLowLimit, &CHIRP_INFO::u32LowFreqUpperLimit, nullptr, nullptr,
     nullptr, false},
    {FCID("YCML"), FCID("YCMU"), &CHIRP_INFO::u32MedFreqLowLimit, &CHIRP_INFO::u32MedFreqUpperLimit, nullptr, nullptr,
     nullptr, false},
    {FCID("YCHL"), FCID("YCHU"), &CHIRP_INFO::u32HighFreqLowLimit, &CHIRP_INFO::u32HighFreqUpperLimit, nullptr,
     nullptr, nullptr, false},
    {FCID("YCTL"), FCID("YCTU"), &CHIRP_INFO::u32High455FreqLowLimit, &CHIRP_INFO::u32High455FreqUpperLimit, nullptr,
     nullptr, nullptr, false},
    {FCID("YC2L"), FCID("YC2U"), nullptr, nullptr, &CHIRP_INFO::ImagingDI, &CHIRP_IMAGING_INFO::u32Low262,
     &CHIRP_IMAGING_INFO::u32Upper262, false},
    {FCID("YC4L"), FCID("YC4U"), nullptr, nullptr, &CHIRP_INFO::ImagingDI, &CHIRP_IMAGING_INFO::u32Low455,
     &CHIRP_IMAGING_INFO::u32Upper455, false},
    {FCID("YC8L"), FCID("YC8U"), nullptr, nullptr, &CHIRP_INFO::ImagingDI, &CHIRP_IMAGING_INFO::u32Low800,
     &CHIRP_IMAGING_INFO::u32Upper800, false},
    {FCID("YCBL"), FCID("YCBU"), nullptr, nullptr, &CHIRP_INFO::ImagingSI, &CHIRP_IMAGING_INFO::u32Low262,
     &CHIRP_IMAGING_INFO::u32Upper262, false},
    {FCID("YCEL"), FCID("YCEU"), nullptr, nullptr, &CHIRP_INFO::ImagingSI, &CHIRP_IMAGING_INFO::u32Low455,
     &CHIRP_IMAGING_INFO::u32Upper455, false},
    {FCID("YCFL"), FCID("YCFU"), nullptr, nullptr, &CHIRP_INFO::ImagingSI, &CHIRP_IMAGING_INFO::u32Low800,
     &CHIRP_IMAGING_INFO::u32Upper800, false},
    {FCID("YC1L"), FCID("YC1U"), nullptr, nullptr, &CHIRP_INFO::ImagingDI, &CHIRP_IMAGING_INFO::u32Low1200,
     &CHIRP_IMAGING_INFO::u32Upper1200, true},
    {FCID("YCAL"), FCID("YCAU"), nullptr, nullptr, &CHIRP_INFO::ImagingSI, &CHIRP_IMAGING_INFO::u32Low1200,
     &CHIRP_IMAGING_INFO::u32Upper1200, true},
};

// Returns a reference into the copies, so assigning to the result changes the stored limit
// directly.
U32& s_rField(const LIMIT_PAIR& p, bool upper) {
  CHIRP_INFO& ci = C().ChirpInfo;
  if (p.pImaging != nullptr) return (ci.*(p.pImaging)).*(upper ? p.pUpImg : p.pLowImg);
  return ci.*(upper ? p.pUpInfo : p.pLowInfo);
}

// An item value as the field keeps it (floats x 1000, bounded to the U32 range).
bool s_bFieldValue(const LIMIT_PAIR& p, DB_DATA_TYPE v, U32* out) {
  if (!p.bFloat) {
    *out = v.u32Val;
    return true;
  }
  // The product is formed in double and limited before the cast, because casting a negative or too
  // large value to U32 would be undefined. 455.5 is kept as 455500, a negative value as 0.
  const double d = static_cast<double>(v.fVal) * 1000.0;
  if (!std::isfinite(d)) return false;
  *out = d <= 0.0 ? 0 : d >= 4294967295.0 ? 0xFFFFFFFF : static_cast<U32>(d);
  return true;
}
// False covers both a missing item and a float that cannot be kept; out is then not written.
bool s_bFetchField(const LIMIT_PAIR& p, FOURCHARID id, U32* out) {
  DB_DATA_TYPE v;
  if (!H_DATABASE_bFetch(id, &v, nullptr, nullptr)) return false;
  return s_bFieldValue(p, v, out);
}
void s_vWriteField(const LIMIT_PAIR& p, FOURCHARID id, U32 value) {
  // Undoes the scaling of s_bFieldValue: a field of 455500 is written as 455.5.
  if (p.bFloat) H_DATABASE_bUpdateValueFloat(id, static_cast<float>(value * 0.001), P_NORMAL);
  else H_DATABASE_bUpdateValueU32(id, value, P_NORMAL);
}

// Stores a new limit and keeps the pair in order by moving the partner, never the value just set.
// With an upper limit of 200, a new lower limit of 210 raises the upper one to 210. True means the
// item belonged to a pair and is dealt with, even when its value was refused.
bool s_bLimitPair(const MESSAGE_NEW_DATA* pMsg) {
  for (const LIMIT_PAIR& p : s_aLimitPairs) {
    const bool lower = pMsg->FourCharId == p.lower;
    if (!lower && pMsg->FourCharId != p.upper) continue;
    U32 value = 0;
    if (!s_bFieldValue(p, pMsg->dbValue, &value)) {
      // Called for its log line; the refusal is already decided, and the stored limits stay as
      // they were.
      s_bFinite(pMsg->FourCharId, pMsg->dbValue.fVal);
      return true;
    }
    s_rField(p, !lower) = value;
    const FOURCHARID partner = lower ? p.upper : p.lower;
    U32 other = 0;
    if (s_bFetchField(p, partner, &other)) {
      // The partner's copy is refreshed from its item even when the pair is in order, so that both
      // copies match the database afterwards.
      s_rField(p, lower) = other;
      if (lower ? other < value : other > value) {
        s_vWriteField(p, partner, value);
        s_rField(p, lower) = value;
      }
    }
    return true;
  }
  return false;
}

// The cone-angle limit items of the ice transducers.
struct CONE_ROW {
  FOURCHARID low, upper;
  // A low limit at or above the ceiling puts both limits on the ceiling, and an upper limit at or
  // below the floor puts both on the floor.
  U32 ceiling, floor;
  // The eConeAngleSelection value for which this row's limits are the ones in use.
  U32 selection;
  const char* name;
};
// The YICA case pairs the selections 0, 1 and 2 with the same items in its own code, so the two
// places have to be changed together.
const CONE_ROW s_aCone[] = {
    {FCID("YCF1"), FCID("YCF2"), 250, 170, 2, "15"},
    {FCID("YCF3"), FCID("YCF4"), 210, 130, 1, "21"},
    {FCID("YCF5"), FCID("YCF6"), 240, 140, 0, "15/21"},
};
void s_vConeWrite(FOURCHARID id, U32 v) {
  H_DATABASE_bUpdateEverythingU32(id, v, P_NORMAL, D_FREQUENCY, nullptr, DB_NEVER_EXPIRES);
}
bool s_bIceTransducer(void) { return s_bIn(s_u32Fetch(FCID("YST1"), 0), {28, 29, 30, 31, 33, 34, 35}); }

bool s_bCone(const MESSAGE_NEW_DATA* pMsg) {
  for (const CONE_ROW& r : s_aCone) {
    const U32 v = pMsg->dbValue.u32Val;
    // A row's items are kept in order at all times, but they reach YCHL and YCHU only while its
    // cone angle is selected and an ice transducer is fitted.
    const bool own = C().eConeAngleSelection == r.selection && s_bIceTransducer();
    if (pMsg->FourCharId == r.low) {
      log_me("[%d]%s: %s degree low setting to %d", __LINE__, "vHandleNewData", r.name, v);
      // Without a stored partner the new value stands in for it, so the comparison below finds
      // nothing to correct.
      U32 low = v, upper = s_u32Fetch(r.upper, v);
      bool upperChanged = false;
      // For the first row, with its ceiling of 250: a low limit of 200 against an upper one of 180
      // raises the upper one to 200, while a low limit of 260 sets both to 250.
      if (v < r.ceiling) {
        if (upper < v) {
          upper = v;
          s_vConeWrite(r.upper, v);
          upperChanged = true;
        }
      } else {
        low = upper = r.ceiling;
        s_vConeWrite(r.low, r.ceiling);
        s_vConeWrite(r.upper, r.ceiling);
        upperChanged = true;
      }
      if (own) {
        // The low limit is passed on each time, the upper one only when it had to move; otherwise
        // YCHU is left alone.
        s_vConeWrite(FCID("YCHL"), low);
        if (upperChanged) s_vConeWrite(FCID("YCHU"), upper);
      }
      return true;
    }
    if (pMsg->FourCharId == r.upper) {
      log_me("[%d]%s: %s degree upper setting to %d", __LINE__, "vHandleNewData", r.name, v);
      U32 upper = v, low = s_u32Fetch(r.low, v);
      bool lowChanged = false;
      // The mirror image for the upper limit. In the first row, with its floor of 170, an upper
      // limit of 180 against a low one of 200 lowers the low one to 180, and an upper limit of 160
      // sets both to 170.
      if (v > r.floor) {
        if (low > v) {
          low = v;
          s_vConeWrite(r.low, v);
          lowChanged = true;
        }
      } else {
        low = upper = r.floor;
        s_vConeWrite(r.low, r.floor);
        s_vConeWrite(r.upper, r.floor);
        lowChanged = true;
      }
      if (own) {
        s_vConeWrite(FCID("YCHU"), upper);
        if (lowChanged) s_vConeWrite(FCID("YCHL"), low);
      }
      return true;
    }
  }
  return false;
}

// The playback display state back to forward scrolling.
void s_vLeavePlayback(void) {
  T_N_HISTORY_vSetReverseScroll(FALSE);
  C().u32OldPlaybackMode = 0;
  // Back to 0, so that the next CSBP with a nonzero mask counts as a change and selects the ping
  // mode again.
  C().u32ReadBeamPingMask = 0;
  T_N_HISTORY_vSetAddFlag(A().bEndFill, FALSE);  // read by the view task's draws
  A().bWaitEndFillDone = FALSE;
  // The direction is kept in two modules; both have to be turned back, or one would go on working
  // in reverse.
  S_ZADIZA_vSetReverseScroll(FALSE);
}

void s_vSideRangeItem(FOURCHARID id, float f) {
  // While the sweeping unit serves as the side picture, a new range is not applied here. Either
  // the pending sync is used up, or a timer is started and its semaphore lets the change follow
  // later.
  if (T_N_HISTORY_bSweepingUsedAsSide()) {
    if (T_N_PING_bSyncLocalSideScanRange()) {
      log_me("[%d]: t_n_history - SSSR/YSSR received but do not sync MSS to it\n", __LINE__);
      T_N_PING_vResetLocalSideScanRangeCondVar();
    } else if (TIMER_INFO* t = T_N_HISTORY_pTimer(HISTORY_TIMER_MSS_YASR_DELAY)) {
      SONAR_SEAM(L_TIMER_Start)(t, 500, 0, SEMA_TIMER_MSS_YASR_DELAY);
    }
  } else if (id == FCID("SSSR")) {
    // SSSR is applied only when this client is in the local state; the sync condition is reset in
    // either case.
    if (U_PING_eGetNetworkClientState(2) == NETWORK_CLIENT_STATE_LOCAL) {
      H_DATABASE_bUpdateValueFloat(FCID("SSDR"), f, P_NORMAL);
      vSetSideBeamRange(TRUE);
    }
    T_N_PING_vResetLocalSideScanRangeCondVar();
  } else {
    log_me("[%d]%s: received YSSR, ELPM = %d, ENPM = %d\n", __LINE__, "vHandleNewData", C().u32LocalPingMask,
           C().u32NetworkPingMask);
    // A pending sync means the value was meant for the local transducer: the condition is reset
    // and SSDR stays as it is. Without one the range is written to SSDR and the side ranges are
    // calculated from it.
    if (T_N_PING_bSyncLocalSideScanRange()) {
      log_me("[%d]: t_n_ping - <ZMK> YSSR received for local transducer\n", __LINE__);
      T_N_PING_vResetLocalSideScanRangeCondVar();
    } else {
      H_DATABASE_bUpdateValueFloat(FCID("SSDR"), f, P_NORMAL);
      vSetSideBeamRange(TRUE);
    }
  }
  vMenuSideScanRangeOffset(f >= 16.0f ? TRUE : FALSE);
}

}  // namespace

// The pointer refers to static storage and stays valid across T_N_HISTORY_vResetCopies, which
// replaces the contents in place. No lock is taken.
T_N_HISTORY_COPIES* T_N_HISTORY_pCopies(void) { return &s_Copies; }

void T_N_HISTORY_vResetCopies(void) {
  // Everything goes to its default first, then the few settings whose starting value is not zero.
  // The three side views belong to SSWV, SSWU and SSWL in this order.
  s_Copies = T_N_HISTORY_COPIES{};
  s_Copies.beamSelect = 1;
  s_Copies.au32SideBeamView[0] = SIDE_BEAM_BOTH;
  s_Copies.au32SideBeamView[1] = SIDE_BEAM_LEFT;
  s_Copies.au32SideBeamView[2] = SIDE_BEAM_RIGHT;
  // Setting the count back is enough to empty the list, and an item that is still not a number
  // gets a new log line.
  s_u32LoggedNaN = 0;
}

void T_N_HISTORY_vCheckDataBoxes(BOOLEAN bChangeForm) {
  T_N_HISTORY_COPIES& c = C();
  // With any other option the flag keeps its last state and nothing is laid out.
  if (c.eDataBoxOption != DATA_BOXES_ON) return;
  static const FOURCHARID network[] = {FCID("SC50"), FCID("SC51"), FCID("SC52"),
                                       FCID("SC53"), FCID("SC54"), FCID("SC55")};
  static const FOURCHARID local[] = {FCID("SIS1"), FCID("SIS2"), FCID("SIS3"),
                                     FCID("SIS4"), FCID("SIS5"), FCID("SIS6")};
  const FOURCHARID* ids = s_u32Fetch(FCID("INIP"), 0) != 0 ? network : local;
  BOOLEAN flag = FALSE;
  for (U32 i = 0; i < 6; i++)
    if (T_INFO_bFCIDNonZero(ids[i])) flag = TRUE;
  // What matters is whether there is any box at all, as that changes the room left for the sonar
  // windows. Going from one box to two ends here; going from none to one goes on.
  if (flag == c.bAtLeastOneDataboxOn) return;
  c.bAtLeastOneDataboxOn = flag;
  // With FALSE the flag is brought up to date without touching the windows, for callers that lay
  // them out themselves.
  if (!bChangeForm) return;
  log_me("[%d]%s: call vSetupSonarWindows() & vTriggerAllTotalScreenUpdate()\n", __LINE__, "vHandleNewData");
  vSetupSonarWindows();
  s_vFullRedraw();
}

void vSetLFBeamRelativeGain(U32 u32Hertz) {
  // Just these two frequencies have a setting; for any other the gain stays as it is. A setting of
  // 5 gives 5 * 5 + 30 = 55.
  if (u32Hertz == 50000) s_sBeamInfo[BEAM_LF].s8Gain = s_s8Clamp(5LL * C().s8RelativeGainSetting50kHz + 30);
  else if (u32Hertz == 83000) s_sBeamInfo[BEAM_LF].s8Gain = s_s8Clamp(5LL * C().s8RelativeGainSetting83kHz + 30);
}

// Handles one changed item. The 360 pod sees it first, then the CHIRP and cone limit tables may
// claim it, and what remains goes through the switch. Most cases follow the same order: check the
// value, store the copy, rebuild the tables that depend on it, and redraw last. The message must
// not be null, and each case has to read the member of the value that fits its item.
void t_n_history::vHandleNewData(MESSAGE_NEW_DATA* pMsg) {
  T_N_HISTORY_COPIES& c = C();
  HISTORY_ADD_STATE& add = A();
  const FOURCHARID id = pMsg->FourCharId;
  const DB_DATA_TYPE v = pMsg->dbValue;
  const U32 u = v.u32Val;
  const LAYER_ID view = U_VIEW_eCurrentView();

  // The 360 pod's items first (it ignores the others).
  T_N_HISTORY_vPodNewData(pMsg);

  // An item claimed by one of the tables ends here, so a case for it in the switch would never be
  // reached.
  if (s_bLimitPair(pMsg) || s_bCone(pMsg)) return;

  switch (id) {
    // ---- Display and grey-scale items
    case FCID("SSS2"):
      c.u8FullScreenSensitivity200kHz = c.u8StoredSetSensitivity = s_u8(u);
      s_v2DTable();
      s_vFullRedraw();
      break;
    case FCID("SDLC"):
      // Only stored: the new contrast shows the next time something rebuilds the 2D table.
      c.u8ContrastDL = s_u8(u);
      break;
    case FCID("S2SG"):
      // An unchanged value is dropped, which saves the table rebuild and the full redraw.
      if (u == c.u32SonarGamma) break;
      c.u32SonarGamma = u;
      s_v2DTable();
      s_vFullRedraw();
      break;
    case FCID("SSWF"):
      c.u8PalebarLevel = s_u8(u);
      s_v2DTable();
      s_vFullRedraw();
      break;
    case FCID("SSBV"):
      SonarViewInfo.BottomView = static_cast<POST_PROCESS_MODE>(u);
      s_v2DTable();
      s_vFullRedraw();
      break;
    case FCID("SSPL"):
      // The palette is loaded before the table is rebuilt and the coloured columns are cleared, so
      // that whatever is drawn next already uses the new colours. T_N_HISTORY_vSet2DColorTable
      // reads SSPL itself; the argument does not affect it.
      T_N_HISTORY_vSet2DColorTable(s_u32Fetch(FCID("SPAL"), 1));
      s_v2DTable();
      // A mask with one bit for each beam number, here the two 2D beams.
      T_N_HISTORY_vClearColorColumns((1u << BEAM_LF) | (1u << BEAM_200KHZ));
      s_vFullRedraw();
      break;
    case FCID("YTVG"):
      c.bSelectTvgView = u != 0 ? TRUE : FALSE;
      // Needs the flag stored above, because it chooses between the two amplitudes by it.
      s_vAutomaticAmplitude();
      s_v2DTable();
      s_vFullRedraw();
      break;
    case FCID("CPFS"):
    case FCID("CPTS"):
    case FCID("CPF2"):
    case FCID("CPFL"):
      s_v2DTable();
      s_vSITables();
      s_vDITables();
      s_vFullRedraw();
      break;
    case FCID("SSSS"):
      c.s32SideScanSensitivity = v.s32Val;
      s_vSIColour();
      s_vSITables();
      s_vFullRedraw();
      c.bPPIDisplayReset = TRUE;
      break;
    case FCID("SSSN"):
      if (u == c.u32SideScanContrast) break;
      c.u32SideScanContrast = u;
      s_vSIColour();
      // A new contrast puts the gamma back to 10. The item is written along with the copy, so the
      // setting and the table agree. The down-looking contrast SDSN does the same with SDSG.
      if (c.u32SideScanGamma != 10) {
        c.u32SideScanGamma = 10;
        H_DATABASE_bUpdateValueU32(FCID("SSSG"), 10, P_NORMAL);
      }
      s_vSITables();
      s_vDIColour();
      s_vDITables();
      s_vFullRedraw();
      c.bPPIDisplayReset = TRUE;
      break;
    case FCID("SSSC"):
      c.u32SIColor = u;
      s_vSideScanPalette(u);
      s_vSITables();
      s_vFullRedraw();
      break;
    case FCID("SSSL"):
      c.u32SideScanFilter = u;
      s_vSIColour();
      s_vSITables();
      s_vDIColour();
      s_vDITables();
      s_vFullRedraw();
      break;
    case FCID("YSIF"):
      // Refused before anything is stored, so the tables stay on the last frequency the transducer
      // supports.
      if (!s_bFrequencyAccepted(u)) break;
      T_N_HISTORY_vSetDIBeamBlend();
      c.fcidSIFreq = u;
      s_vAutomaticAmplitude();
      s_vSIColour();
      s_vSITables();
      s_vFullRedraw();
      break;
    case FCID("SDSS"):
      c.s32NadiviewSensitivity = v.s32Val;
      s_vDIColour();
      s_vDITables();
      s_vFullRedraw();
      break;
    case FCID("SDSN"):
      if (u == c.u32NadiviewContrast) break;
      c.u32NadiviewContrast = u;
      if (c.u32NadiviewGamma != 10) {
        c.u32NadiviewGamma = 10;
        H_DATABASE_bUpdateValueU32(FCID("SDSG"), 10, P_NORMAL);
      }
      s_vDIColour();
      s_vDITables();
      s_vFullRedraw();
      break;
    case FCID("SDSC"):
      c.u32DIColor = u;
      s_vSideScanPalette(u);
      s_vDITables();
      s_vFullRedraw();
      break;
    case FCID("SDSL"):
      c.u32NadiviewFilter = u;
      // The copy keeps the value as sent, while the add state gets one limited to 3.
      add.u32DaviDevuzavFilter = u > 3 ? 3 : u;
      s_vDIColour();
      s_vDITables();
      s_vFullRedraw();
      break;
    case FCID("YDIF"):
      if (!s_bFrequencyAccepted(u)) break;
      c.fcidDIFreq = u;
      s_vDIColour();
      s_vDITables();
      s_vFullRedraw();
      break;
    case FCID("SMSS"):
      c.u32SweepScanSensitivity = u;
      s_vSweepTable();
      break;
    case FCID("SMSN"):
      c.u32SweepScanContrast = u;
      s_vSweepTable();
      break;
    case FCID("SMSG"):
      c.u32SweepScanGamma = u;
      s_vSweepTable();
      break;
    case FCID("SMSC"):
      // The 360 palette, then the sweep table over it; the colour store follows at the next
      // frame (flagged again now that the table is ready).
      T_N_HISTORY_vSetSonarColorTable(u);
      s_vSweepTable();
      s_bPPIDisplayReset = TRUE;
      break;
    case FCID("SITM"):
      T_N_HISTORY_vSetAddFlag(add.bTerrainMode, u != 0 ? TRUE : FALSE);
      s_vInvalidate();
      break;
    case FCID("SA2D"):
      c.u32AmplitudeAdjust = u;
      s_vFullRedraw();
      break;
    case FCID("SDLN"):
      T_N_HISTORY_vSetAddFlag(add.bDrawDepthLine, u != 0 ? TRUE : FALSE);
      s_vInvalidate();
      break;
    case FCID("SSTO"):
      c.bTemperatureOverlay = u != 0 ? TRUE : FALSE;
      break;
    case FCID("SSCI"):
      SonarViewInfo.bColorIntensityBar = u != 0 ? TRUE : FALSE;
      break;
    case FCID("YSFI"):
      SonarViewInfo.bZadiZA = u != 0 ? TRUE : FALSE;
      break;
    case FCID("SSDL"):
      // The count of depth lines drawn in a loop: the menu offers 0 and 3.
      SonarViewInfo.u32DepthLines = u > MAX_DEPTH_LINES ? MAX_DEPTH_LINES : u;
      T_N_HISTORY_vForceZoomUpdate(&DiZoomWin);
      break;
    case FCID("SSSP"):
      SonarViewInfo.u32ChartSpeed = u;
      break;
    case FCID("SSZB"):
      c.s32ZoomBias = v.s32Val;
      break;
    case FCID("YSFA"):
      add.u32FishAlarmSize = u;
      break;
    case FCID("SCFB"):
      c.bFrequencyLabelOn = u != 0 ? TRUE : FALSE;
      // Switching the frequency label off also withdraws CCLO, which would otherwise stay on
      // without its label.
      if (!c.bFrequencyLabelOn) H_DATABASE_bUpdateValueBoolean(FCID("CCLO"), FALSE, P_NORMAL);
      break;

    // ---- Window layout items
    case FCID("SSWV"):
    case FCID("SSWU"):
    case FCID("SSWL"): {
      // The three items share one array; k is the item's place in it, as set up by
      // T_N_HISTORY_vResetCopies.
      const U32 k = id == FCID("SSWV") ? 0 : id == FCID("SSWU") ? 1 : 2;
      c.au32SideBeamView[k] = u > MAX_SIDE_BEAM_VIEW ? MAX_SIDE_BEAM_VIEW : u;
      T_N_HISTORY_vSetSideSelection(c.au32SideBeamView[0], c.au32SideBeamView[1], c.au32SideBeamView[2]);
      vSetupSonarWindows();
      vSelectPingMode();
      s_vInvalidate();
      s_vResample();
      T_N_HISTORY_vForceZoomUpdate(&SiZoomWin);
      s_vRedraw();
      break;
    }
    case FCID("SSZW"):
      c.u32UnZoomedWidth = u;
      T_N_HISTORY_vSetUnZoomedWidth(u);
      vSetupSonarWindows();
      s_vInvalidate();
      break;
    case FCID("SSZL"):
      // An index into the 4-entry zoom table.
      SonarViewInfo.u32ZoomLevel = u > MAX_ZOOM_LEVEL ? MAX_ZOOM_LEVEL : u;
      // The level is stored in any view, but the zoom range is worked out only while a zoom view
      // is shown.
      if (s_bZoomView(view)) vSetupZoomRange(FALSE);
      break;
    case FCID("SSBR"):
      if (!s_bFinite(id, v.fVal)) break;
      SonarViewInfo.fBottomRange = v.fVal;
      if (s_bZoomView(view)) vSetupZoomRange(FALSE);
      break;
    case FCID("SSBL"):
      SonarViewInfo.bBottomLockZoom = u != 0 ? TRUE : FALSE;
      if (s_bZoomView(view)) vSetupZoomRange(TRUE);
      T_N_HISTORY_vBottomRangeSlider();
      // The menu gets the opposite of the lock: it offers the cursor entry only while the zoom is
      // not locked to the bottom.
      vHandlResetBottomAndShowCursorMenu(SonarViewInfo.bBottomLockZoom ? FALSE : TRUE);
      break;
    case FCID("SSQL"):
      // Limited to the four layouts. The windows are laid out again only in the side-and-down
      // view; in other views the value simply waits.
      SonarViewInfo.eQuadLayout = static_cast<QUAD_LAYOUT>(u > 3 ? 3 : u);
      if (view == SIDEVIEW_AND_DOWN) {
        vSetupSonarWindows();
        s_vInvalidate();
        s_vResample();
      }
      break;
    case FCID("SSRW"):
      SonarViewInfo.u32LVSWidth = u;
      s_vInvalidate();
      break;
    case FCID("SZRW"):
      c.u32SonarZoomLvsWidth = u;
      s_vInvalidate();
      break;
    case FCID("SSRT"):
      if (!s_bFinite(id, v.fVal)) break;
      c.fLvsWidthMultiplier = v.fVal;
      log_me("[%d]%s: LVS window multiplier = %f", __LINE__, "vHandleNewData", static_cast<double>(v.fVal));
      s_vInvalidate();
      break;
    case FCID("SZRT"):
      if (!s_bFinite(id, v.fVal)) break;
      c.fZoomViewLvsWidthMultiplier = v.fVal;
      log_me("[%d]%s: (zoom view) LVS window multiplier = %f", __LINE__, "vHandleNewData",
             static_cast<double>(v.fVal));
      s_vInvalidate();
      break;
    case FCID("SIRO"):
      vSetupSonarWindows();
      s_vInvalidate();
      break;
    case FCID("SDBO"):
      c.eDataBoxOption = u;
      T_N_HISTORY_vCheckDataBoxes(TRUE);
      // Done even if the check above already did it: that check returns early when the boxes are
      // off or the flag is unchanged, and the option itself still alters the layout.
      vSetupSonarWindows();
      s_vFullRedraw();
      break;
    case FCID("SC50"):
    case FCID("SC51"):
    case FCID("SC52"):
    case FCID("SC53"):
    case FCID("SC54"):
    case FCID("SC55"):
    case FCID("SIS1"):
    case FCID("SIS2"):
    case FCID("SIS3"):
    case FCID("SIS4"):
    case FCID("SIS5"):
    case FCID("SIS6"):
      T_N_HISTORY_vCheckDataBoxes(TRUE);
      break;
    case FCID("SZCS"):
    case FCID("SZDS"):
    case FCID("SZDZ"):
    case FCID("SZC1"):
    case FCID("SZC2"):
    case FCID("SZD2"):
    case FCID("SZP2"):
    case FCID("SZS2"):
    case FCID("SZD3"):
    case FCID("SZC4"):
    case FCID("SZDH"):
      T_N_HISTORY_vForceZoomUpdate(&SiZoomWin);
      T_N_HISTORY_vForceZoomUpdate(&DiZoomWin);
      vSetupSonarWindows();
      s_vInvalidate();
      break;
    case FCID("SDBW"):
      // The value is not copied here, as vCombineNadiviewBeams reads SDBW at each call. The listed
      // views are laid out and resampled so that stored columns are fused with the new share.
      if (s_bIn(view, {22, 25, 33, 36, 38, 39, 53, 58, 61})) {
        vSetupSonarWindows();
        s_vInvalidate();
        s_vResample();
      }
      break;
    case FCID("CSCW"):
    case FCID("CSCH"):
      if (id == FCID("CSCW")) c.u32ComboViewSonarWindowWidth = u;
      else c.u32ComboViewSonarWindowHeight = u;
      if (s_bIn(view, {52, 53, 77})) {
        vSetupSonarWindows();
        s_vInvalidate();
        s_vResample();
      }
      break;
    case FCID("CVAS"):
      vCheckKeyRegistration(-3, v.s32Val);
      vMakeCursorInactive();
      break;
    case FCID("CVEW"):
      vVerifyAndUpdateWindowSettings(static_cast<LAYER_ID>(v.s32Val));
      vCheckKeyRegistration(v.s32Val, -3);
      vMakeCursorInactive();
      break;

    // ---- Depth range items
    case FCID("YUDP"):
      // PC Connect writes any item unchecked: a unit that is no depth unit is refused, the
      // copies keep the current one.
      if (u != U_METRES && u != U_FEET && u != U_FATHOMS) {
        log_me("[%d]%s: YUDP %u is no depth unit, ignored", __LINE__, "vHandleNewData", u);
        break;
      }
      T_N_HISTORY_vSetDepthUnits(static_cast<UNIT_TYPE>(u));
      // The smallest span allowed between the upper and lower range: 3 metres, 10 feet or 2
      // fathoms, converted to the internal unit. The YSLD and SSUD cases use it to keep the two
      // limits apart, so it is set before the ranges are calculated.
      SonarViewInfo.fMinDepthRangeDifference = static_cast<float>(dConvertToInternal(
          u == U_METRES ? 3.0 : u == U_FEET ? 10.0 : 2.0, D_DEPTH, static_cast<UNIT_TYPE>(u)));
      s_vDepthReRange();
      break;
    case FCID("YSWA"):
      g_u32SpeedOfSoundInWater = u != 0 ? 1500 : 1463;
      s_vDepthReRange();
      break;
    case FCID("YSLD"): {
      if (!s_bFinite(id, v.fVal)) break;
      SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
      // Some values of this item ask for automatic ranging. They must not be stored as a depth, so
      // only the flag changes and the lower range is chosen by the program.
      if (T_N_PING_bAutoDepthRange(v.fVal, static_cast<UNIT_TYPE>(SonarViewInfo.unitsDepth))) {
        vAutoSelectLowerDepthRange();
        w0.bManualDepthRange = FALSE;
      } else {
        w0.bManualDepthRange = TRUE;
        w0.fLowerDisplayedMetres = v.fVal;
        float upper = 0.0f;
        // The highest upper range the new lower one allows. With a lower range of 10 and a span of
        // 3 it is 7, so an upper range of 8 is moved to 7. With a lower range of 2 it would be -1,
        // and 0 is written instead.
        const float limit = v.fVal - SonarViewInfo.fMinDepthRangeDifference;
        if (H_DATABASE_bFetchFloat(FCID("SSUD"), &upper, nullptr, nullptr) && upper > limit)
          H_DATABASE_bUpdateValueFloat(FCID("SSUD"), limit < 0.0f ? 0.0f : limit, P_NORMAL);
      }
      // In these views a second window shows the same depths, at index 1 or 3 depending on the
      // view, and has to follow window 0 before the ranges are calculated.
      SONAR_WINDOW* other = view == 25                            ? &SonarViewInfo.Window[1]
                            : s_bIn(view, {36, 38, 39, 61}) ? &SonarViewInfo.Window[3]
                                                                  : nullptr;
      if (other != nullptr) {
        other->bManualDepthRange = w0.bManualDepthRange;
        other->fLowerDisplayedMetres = w0.fLowerDisplayedMetres;
      }
      vCalculateDisplayedDepthRanges(TRUE);
      if (s_bZoomView(view)) vSetupZoomRange(TRUE);
      else if (s_bSideView(view)) vSetSideBeamRange(TRUE);
      else if (s_bDualBeamView(view)) vSetSplitSonarRange();
      if (T_N_HISTORY_bAddFlag(add.bCursorActive)) vUpdateCursorDepthHorizScroll();
      break;
    }
    case FCID("SSUD"): {
      if (!s_bFinite(id, v.fVal)) break;
      SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
      const bool zoom = s_bZoomView(view);
      // In a zoom view the upper range of window 0 is left alone, but the check against the lower
      // range below is still made.
      if (!zoom) {
        w0.fUpperDisplayedMetres = v.fVal;
        vCalculateDisplayedDepthRanges(FALSE);
      }
      // The counterpart of the check in the YSLD case: here the new upper range stays and the
      // lower one moves. An upper range of 8 against a lower one of 10 with a span of 3 gives 11.
      // The two cases settle: after YSLD = 2 has set the upper range to 0, this raises the lower
      // one to 3, and 3 - 3 = 0 needs no further change.
      if (w0.bManualDepthRange && w0.fLowerDisplayedMetres - SonarViewInfo.fMinDepthRangeDifference < v.fVal) {
        w0.fLowerDisplayedMetres = v.fVal + SonarViewInfo.fMinDepthRangeDifference;
        H_DATABASE_bUpdateValueFloat(FCID("YSLD"), w0.fLowerDisplayedMetres, P_NORMAL);
        vCalculateDisplayedDepthRanges(FALSE);
      }
      if (!zoom) {
        if (s_bDualBeamView(view)) vSetSplitSonarRange();
        if (T_N_HISTORY_bAddFlag(add.bCursorActive)) vUpdateCursorDepthHorizScroll();
      }
      break;
    }
    case FCID("IDEP"):
      if (!s_bFinite(id, v.fVal)) break;
      add.fCurrentDepth = v.fVal;
      vSelectPingMode();
      break;
    case FCID("CSPD"):
      if (!s_bFinite(id, v.fVal)) break;
      c.fCurrentPingDepthMetres = v.fVal;
      break;
    case FCID("SIOL"):
    case FCID("SIOR"):
      if (!s_bFinite(id, v.fVal)) break;
      (id == FCID("SIOL") ? c.fSIRangeLeftOffset : c.fSIRangeRightOffset) = v.fVal;
      vSetSideBeamRange(TRUE);
      break;
    case FCID("SSSR"):
    case FCID("YSSR"):
      if (!s_bFinite(id, v.fVal)) break;
      if (id == FCID("YSSR")) c.fSideRange = v.fVal;
      s_vSideRangeItem(id, v.fVal);
      break;
    case FCID("YASR"):
      if (!s_bFinite(id, v.fVal)) break;
      if (T_N_HISTORY_bSweepingUsedAsSide()) {
        log_me("[%d]: t_n_ping - <ZMK> YASR updating YSSR\n", __LINE__);
        // Passed on through the item, so the YSSR case does the rest, including the choice between
        // a pending sync and the delay timer.
        H_DATABASE_bUpdateValueFloat(FCID("YSSR"), v.fVal, P_NORMAL);
      }
      vSetSideBeamRange(TRUE);
      vMenuSideScanRangeOffset(v.fVal >= 16.0f ? TRUE : FALSE);
      c.bPPIDisplayReset = TRUE;
      break;

    // ---- Transducer and ping items
    case FCID("LSTS"):
      if (TIMER_INFO* t = T_N_HISTORY_pTimer(HISTORY_TIMER_TRANSELECTION)) {
        // Stopped and started again, so the wait counts from the latest LSTS and a series of quick
        // changes is acted on once it has ended.
        SONAR_SEAM(L_TIMER_Stop)(t);
        SONAR_SEAM(L_TIMER_Start)(t, 2000, 2000, SEMA_TIMER_TRANSELECTION);
      }
      break;
    case FCID("SSTS"):
      c.u32LocalTransducer = c.u32SSTSUpdateTransducer = u;
      T_N_HISTORY_vSetDIBeamBlend();
      s_v2DTable();
      // Both maximum items go back to 1, because the old figures belonged to the previous
      // transducer. The YST2 case does the same.
      H_DATABASE_bUpdateEverythingU32(FCID("SMDI"), 1, P_NORMAL, D_UNSIGNED32, nullptr, DB_NEVER_EXPIRES);
      H_DATABASE_bUpdateEverythingU32(FCID("YMDI"), 1, P_NORMAL, D_UNSIGNED32, nullptr, DB_NEVER_EXPIRES);
      s_vFullRedraw();
      break;
    case FCID("YMDI"):
      c.u32MaxDI = u;
      break;
    case FCID("ISEN"):
      // Stored first, since s_vSonarEnable reads the copy to decide whether the local sources
      // count.
      c.db_SonarEnabled = u;
      s_vSonarEnable();
      break;
    case FCID("SSEN"):
      // A nonzero SSEN is ignored. A zero runs the enable step again, which goes by the ISEN copy
      // and the ping masks and not by this value.
      if (u == 0) s_vSonarEnable();
      break;
    case FCID("ELPM"):
      if (c.u32SystemState == STATE_SIMULATION || c.u32SystemState == STATE_POINT_OF_SALE) {
        // In simulation and point of sale the mask sent is ignored: the sources come from the
        // connected or default transducer, and network sources are left out.
        c.u32LocalPingMask = c.db_SonarElementSelect = s_u32LocalSources();
      } else {
        c.u32LocalPingMask = u;
        // The element selection is the union of local and network sources. The ENPM case forms the
        // same union from its side, so the order in which the two items arrive does not matter.
        c.db_SonarElementSelect = u | c.u32NetworkPingMask;
        log_me("[%d]%s: vHandleNewData(): ELPM = %d call T_N_HISTORY_vUpdateAllViews, s_db_SonarElementSelect = %d\n",
               __LINE__, "vHandleNewData", u, c.db_SonarElementSelect);
      }
      T_N_HISTORY_vUpdateAllViews();
      vMenuImagingAutoPingOff(TRUE);
      break;
    case FCID("ENPM"):
      if (c.u32SystemState == STATE_SIMULATION || c.u32SystemState == STATE_POINT_OF_SALE) {
        // The network mask is held in the copies and in the add state, and both have to change
        // together. In simulation it stays 0 and the views need no update.
        c.u32NetworkPingMask = add.u32NetworkPingMask = 0;
        break;
      }
      c.u32NetworkPingMask = add.u32NetworkPingMask = u;
      c.db_SonarElementSelect = u | c.u32LocalPingMask;
      log_me("[%d]%s: vHandleNewData(): ENPM = %d call T_N_HISTORY_vUpdateAllViews, s_db_SonarElementSelect = %d\n",
             __LINE__, "vHandleNewData", u, c.db_SonarElementSelect);
      T_N_HISTORY_vUpdateAllViews();
      break;
    case FCID("ECPM"):
      c.u32ClientPingMask =
          c.u32SystemState == STATE_SIMULATION || c.u32SystemState == STATE_POINT_OF_SALE ? 0 : u;
      vMenuImagingAutoPingOff(TRUE);
      break;
    case FCID("CSBP"):
      if (u == c.u32ReadBeamPingMask) break;
      c.u32ReadBeamPingMask = u;
      vSelectPingMode();
      // In playback, echoes gathered under the old mask must not be mixed with those of the new
      // one.
      if (c.u32SystemState == STATE_PLAYBACK) T_N_PROCESS_vClearAllAccumulators();
      break;
    case FCID("YST1"): {
      if (u == c.au32TransducerSelect[0]) break;
      const U32 beams = S_TRANSDUCER_u32GetBeamsForTransducerAndSource(static_cast<U8>(u), SONAR_SOURCE_2D);
      c.bTransducerChanged = TRUE;
      c.au32TransducerSelect[0] = u;
      vMenuJigging(u, c.au32TransducerSelect[2]);
      // A different transducer can have the same 2D beams; the beam change is flagged only when
      // they really differ.
      if (beams != c.u32SupportedBeamsLast2D) {
        c.b2DBeamChange = TRUE;
        c.u32SupportedBeamsLast2D = beams;
      }
      // The refresh is worth doing only if this source can deliver a picture: a transducer is
      // chosen and the sonar is enabled here, or the network supplies the 2D source. The YST2 and
      // YST3 cases apply the same test to their own sources.
      if ((u != 0 && s_bSonarEnabledItem()) || s_u32Bit(c.u32NetworkPingMask, SONAR_SOURCE_2D) != 0)
        s_vTransducerRefresh();
      break;
    }
    case FCID("YST2"):
      if (u == c.au32TransducerSelect[1]) break;
      c.bTransducerChanged = TRUE;
      c.au32TransducerSelect[1] = u;
      H_DATABASE_bUpdateEverythingU32(FCID("SMDI"), 1, P_NORMAL, D_UNSIGNED32, nullptr, DB_NEVER_EXPIRES);
      H_DATABASE_bUpdateEverythingU32(FCID("YMDI"), 1, P_NORMAL, D_UNSIGNED32, nullptr, DB_NEVER_EXPIRES);
      // Both calls rely on the slot stored above, and so come after it.
      T_N_HISTORY_vSetDIBeamBlend();
      T_N_HISTORY_vSetCompositeDIMode();
      // In playback the frequency menus are left as they are, since the picture comes from a
      // recording and not from the transducer now selected.
      if (c.u32SystemState != STATE_PLAYBACK) {
        vMenuDIFrequency();
        vMenuSIFrequency();
      }
      if ((u != 0 && s_bSonarEnabledItem()) || s_u32Bit(c.u32NetworkPingMask, SONAR_SOURCE_DI) != 0) {
        log_me("[%d]: t_n_history - <ZMK> call T_N_HISTORY_vUpdateAllViews\n", __LINE__);
        s_vTransducerRefresh();
      }
      break;
    case FCID("YST3"):
      if (u == c.au32TransducerSelect[2]) break;
      c.bTransducerChanged = TRUE;
      c.au32TransducerSelect[2] = u;
      log_me("[%d]%s: YST3 changed to %d\n", __LINE__, "vHandleNewData", u);
      vMenuJigging(c.au32TransducerSelect[0], u);
      if (c.u32SystemState != STATE_PLAYBACK) {
        vMenuDIFrequency();
        vMenuSIFrequency();
      }
      T_N_HISTORY_vHandleSweepingStatus(view);
      if ((u != 0 && s_bSonarEnabledItem()) || s_u32Bit(c.u32NetworkPingMask, SONAR_SOURCE_SI) != 0) {
        log_me("[%d]%s: YST3 changed to %d\n", __LINE__, "vHandleNewData", u);
        T_N_HISTORY_vSetDIBeamBlend();
        s_vTransducerRefresh();
      }
      break;
    case FCID("YST4"):
      if (u == c.au32TransducerSelect[3]) break;
      c.bTransducerChanged = TRUE;
      c.au32TransducerSelect[3] = u;
      // Only 16 changes the views at once; any other value is stored for later use.
      if (u == 16) {
        log_me("[%d]%s: YST3 changed to %d\n", __LINE__, "vHandleNewData", u);
        T_N_HISTORY_vUpdateAllViews();
        s_vFullRedraw();
      }
      break;
    case FCID("YSSV"): {
      c.beamSelect = static_cast<BEAM>(u > MAX_BEAM_SELECT ? MAX_BEAM_SELECT : u);
      const U32 yst1 = s_u32Fetch(FCID("YST1"), 0);
      const U32 beams = S_TRANSDUCER_u32GetBeamsForTransducerAndSource(static_cast<U8>(yst1), SONAR_SOURCE_2D);
      // Beams 1-4 are always accepted. Beam 0 or 5 needs at least one of the beam bits 1-3 that
      // both the supported mask and the YST1 transducer have; without one the selection falls back
      // to beam 1. The item keeps the refused value.
      if ((c.u32SupportedBeams & 0xE & beams) != 0 || (c.beamSelect >= 1 && c.beamSelect <= 4)) {
        T_N_HISTORY_vSetBeamSelect(c.beamSelect);
        vSetupSonarWindows();
        T_N_PROCESS_vClearAllAccumulators();
        vSelectPingMode();
        s_vInvalidate();
      } else {
        c.beamSelect = 1;
        T_N_HISTORY_vSetBeamSelect(1);
      }
      break;
    }
    case FCID("SSS4"):
      c.s32SidebeamSensitivity = v.s32Val;
      s_v455Gain();
      if (S_TRANSDUCER_u8CurrentTransducer(1) == c.au32TransducerSelect[1]) s_vFullRedraw();
      break;
    case FCID("SSS5"):
      c.s8RelativeGainSetting50kHz = s_s8Clamp(v.s32Val);
      // The setting is stored in any case, and applied now only if the present low-frequency beam
      // is the one it belongs to. Otherwise s_vTransducerRefresh picks it up when the transducer
      // changes. SSS8 works in the same way for 83 kHz.
      if (S_TRANSDUCER_u32LFBeamFrequencyHertz() <= 50000) {
        vSetLFBeamRelativeGain(50000);
        s_vFullRedraw();
      }
      break;
    case FCID("SSS8"):
      c.s8RelativeGainSetting83kHz = s_s8Clamp(v.s32Val);
      if (S_TRANSDUCER_u32LFBeamFrequencyHertz() >= 83000) {
        vSetLFBeamRelativeGain(83000);
        s_vFullRedraw();
      }
      break;

    // ---- CHIRP items
    case FCID("YCFT"):
      c.ChirpInfo.u32ChirpType = u;
      // The type is remembered even with CHIRP off, as s_vChirpCommon uses it then to find the
      // beam.
      if (!c.ChirpInfo.bSourceChirpOn) break;
      H_DATABASE_bUpdateValueU32(FCID("SCMS"), u, P_NORMAL);
      s_vBeamFromChirpType();
      vSetupSonarWindows();
      vSelectPingMode();
      s_vInvalidate();
      break;
    case FCID("SCFE"):
      log_me("[%d]%s: got SCFE\n", __LINE__, "vHandleNewData");
      c.ChirpInfo.bLocalChirpOn = u != 0 ? TRUE : FALSE;
      s_vChirpCommon();
      break;
    case FCID("YCFE"):
      log_me("[%d]%s: got YCFE\n", __LINE__, "vHandleNewData");
      c.ChirpInfo.bSourceChirpOn = u != 0 ? TRUE : FALSE;
      S_TRANSDUCER_vUpdateChirpFreqMenu();
      s_vChirpCommon();
      break;
    case FCID("SCIE"):
    case FCID("YCIE"): {
      // SCIE sets the local flag and YCIE the source flag; the two are kept apart and the rest of
      // the handling is the same.
      const bool local = id == FCID("SCIE");
      log_me(local ? "[%d]%s: got SCIE\n" : "[%d]%s: got YCIE\n", __LINE__, "vHandleNewData");
      const BOOLEAN on = u != 0 ? TRUE : FALSE;
      (local ? c.ChirpInfo.ImagingDI.bLocalChirpOn : c.ChirpInfo.ImagingDI.bSourceChirpOn) = on;
      // In the composite mode the side-looking flag follows the down-looking one. The SCJE and
      // YCJE cases set the side-looking flag alone.
      if (T_N_HISTORY_bGetCompositeDIMode()) (local ? c.ChirpInfo.ImagingSI.bLocalChirpOn : c.ChirpInfo.ImagingSI.bSourceChirpOn) = on;
      S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(c.au32TransducerSelect[1]);
      if (c.u32SystemState != STATE_PLAYBACK) vMenuDIFrequency();
      break;
    }
    case FCID("SCJE"):
    case FCID("YCJE"): {
      const bool local = id == FCID("SCJE");
      log_me(local ? "[%d]%s: got SCJE\n" : "[%d]%s: got YCJE\n", __LINE__, "vHandleNewData");
      (local ? c.ChirpInfo.ImagingSI.bLocalChirpOn : c.ChirpInfo.ImagingSI.bSourceChirpOn) = u != 0 ? TRUE : FALSE;
      S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu(c.au32TransducerSelect[2]);
      if (c.u32SystemState != STATE_PLAYBACK) vMenuSIFrequency();
      break;
    }
    case FCID("SCIC"):
      c.bImagingDIChirpable = u != 0 ? TRUE : FALSE;
      break;
    case FCID("SCJC"):
      c.bImagingSIChirpable = u != 0 ? TRUE : FALSE;
      break;
    case FCID("YICA"): {
      c.eConeAngleSelection = u;
      log_me("[%d]%s: s_eConeAngleSelection = %d", __LINE__, "vHandleNewData", u);
      // 1 and 0 have their own pair of items, and every other selection uses the first pair.
      const FOURCHARID low = u == 1 ? FCID("YCF3") : u == 0 ? FCID("YCF5") : FCID("YCF1");
      const FOURCHARID upper = u == 1 ? FCID("YCF4") : u == 0 ? FCID("YCF6") : FCID("YCF2");
      U32 l = 0, h = 0;
      // A limit that cannot be fetched leaves its target item as it was, instead of writing a 0.
      if (H_DATABASE_bFetchU32(low, &l, nullptr, nullptr)) s_vConeWrite(FCID("SCHL"), l);
      if (H_DATABASE_bFetchU32(upper, &h, nullptr, nullptr)) s_vConeWrite(FCID("SCHU"), h);
      break;
    }

    // ---- System items
    case FCID("CCST"):
      if (u != c.u32SystemState) {
        // Looks at the old state, which is why the new one is stored at the end of this block. The
        // grey-scale tables are rebuilt because live pictures need them made from the current
        // settings again.
        if (c.u32SystemState == STATE_PLAYBACK) {
          s_vLeavePlayback();
          s_v2DTable();
          s_vSITables();
          s_vSweepTable();
          s_vDITables();
        }
        s_vInvalidate();
        s_vResample();
        c.bPPIDisplayReset = TRUE;
        s_vRedraw();
        c.u32SystemState = u;
      }
      // Outside the change test on purpose of effect: a repeated CCST in these states sets up the
      // simulated sources, menus and flags again.
      if (c.u32SystemState == STATE_SIMULATION || c.u32SystemState == STATE_POINT_OF_SALE) {
        c.u32LocalPingMask = s_u32LocalSources();
        vMenuSweepingSonarSettings(TRUE);
        vMenuPPIDisplay(TRUE);
        c.bMSSViewEnabled = TRUE;
        c.bCompassReady = TRUE;
        H_DATABASE_bUpdateValueU32(FCID("YMSS"), 2, P_NORMAL);
        c.db_SonarElementSelect = c.u32LocalPingMask;
        T_N_HISTORY_vUpdateAllViews();
      }
      break;
    case FCID("SLNG"):
      // The three enhance modes are marked for a new set-up with the changed language; nothing is
      // rebuilt or redrawn here.
      c.bSweepEnhanceModeNeedsInit = c.bEnhanceModeNeedsInit = c.bDiEnhanceModeNeedsInit = TRUE;
      c.u32OldLang = u;
      break;
    default:
      break;
  }
}
