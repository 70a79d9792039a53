/*
 * Registers and removes the menu items of the side-looking and down-looking sonar panes: hot items
 * per pane, items of the "Sonar" tab and super-user items of the "Side View" tab. Enable functions
 * walk AllSideViews, AllNadiviewViews or both, and name an item by its text table plus view and
 * split, so a removal has to pass the same text and pane as the registration. Which items, limits
 * and ids apply is decided from database values read during the call, such as the transducer ids
 * YST1 to YST3 and the super-user flag SMSU. A later change of those values shows only after the
 * function is called again. The preset actions at the end write imaging limits to the database
 * themselves.
 */
#include "sonar/views/s_transducer_imaging_menus.h"

#include <initializer_list>

#include "core/store/h_database.h"
#include "core/service/log_me.h"
#include "gfx/icons_generated.h"
#include "sonar/history/views/t_n_history_dialogs.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/views/s_menu_2d.h"
#include "sonar/views/s_transducer_enable.h"
#include "sonar/views/s_views.h"
#include "base/menu_priority.h"
#include "ui/menu/u_menu.h"

#define TEXT(name, text) const char* const name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(text)
// Works on real arrays only: given a pointer it would still compile and return a wrong count.
#define COUNT(a) static_cast<U32>(sizeof(a) / sizeof((a)[0]))

namespace sonar_menu_text {
// The header declares Side_View extern, which gives this const table external linkage; without
// that declaration in view it would be local to this file.
TEXT(Side_View, "Side View");
TEXT(Down_Sensitivity, "Down Sensitivity");
TEXT(SI_Sensitivity, "SI Sensitivity");
TEXT(SI_Range, "SI Range");
}  // namespace sonar_menu_text

using sonar_menu_text::Side_View;
using sonar_menu_text::Down_Sensitivity;
using sonar_menu_text::SI_Sensitivity;
using sonar_menu_text::SI_Range;
using sonar_menu_text::Sonar;

namespace {

TEXT(SI_Enhance, "SI Enhance");
TEXT(SI_Contrast, "SI Contrast");
TEXT(DI_Enhance, "DI Enhance");
TEXT(DI_Contrast, "DI Contrast");
TEXT(SI_Side, "SI Side");
TEXT(SI_Range_Offset, "SI Range Offset");
TEXT(SI_Colors, "SI Colors");
TEXT(DI_Colors, "DI Colors");
TEXT(Amplitude_Adjust_2D, "/2D Amplitude Adjust");
TEXT(SI_Range_Lines, "SI Range Lines");
TEXT(SI_Background_Pinging, "SI Background Pinging");
TEXT(SI_Orientation, "SI Orientation");
TEXT(TVG_Adjust, "TVG Adjust");
TEXT(Adj_800kHz, "/800kHz Adj");
TEXT(Adj_462kHz, "/462kHz Adj");
TEXT(Adj_262kHz, "/262kHz Adj");
TEXT(Max_DI, "Max DI");
TEXT(Imaging_Presets, "Imaging+ Presets");
TEXT(Increased_Detail, "Increased Detail");
TEXT(Increased_Range_1, "Increased Depth/Range 1");
TEXT(Increased_Range_2, "Increased Depth/Range 2");
TEXT(Max_DI_3, "/Max DI 3");
TEXT(Max_DI_4, "/Max DI 4");
TEXT(Max_DI_5, "/Max DI 5");
TEXT(Off, "Off");
TEXT(On, "On");
TEXT(Auto, "Auto");
TEXT(Left, "Left");
TEXT(Both, "Both");
TEXT(Right, "Right");
TEXT(Normal, "Normal");
TEXT(Reverse, "Reverse");

// Texts and values pair up by index. s_au32OffOn also serves s_aOrientation, so Normal stands for
// 0 and Reverse for 1.
const DB_TEXT_TABLE s_aOffOn[] = {Off, On};
const U32 s_au32OffOn[] = {0, 1};
const DB_TEXT_TABLE s_aSides[] = {Left, Both, Right};
const U32 s_au32Sides[] = {SIDE_BEAM_LEFT, SIDE_BEAM_BOTH, SIDE_BEAM_RIGHT};
const DB_TEXT_TABLE s_aOrientation[] = {Normal, Reverse};
const DB_TEXT_TABLE s_aMaxDI[] = {Off, On, Max_DI_3, Max_DI_4, Max_DI_5};
// The values are not the positions in the list: Off is 1 and On is 0. The entries 2, 3 and 4
// belong to Max DI 3, 4 and 5 and are the same numbers the S_TRANSDUCER_vImagingPresetsMaxDi
// functions write to YMDI.
const U32 s_au32MaxDI[] = {1, 0, 2, 3, 4};

// The thumbnails in the order of the choices: each one draws the palette of its value.
const ICON* const s_apPaletteIcons[] = {&imaging_palette_5_icon,  &imaging_palette_6_icon,  &imaging_palette_7_icon,
                                        &imaging_palette_4_icon,  &imaging_palette_3_icon,  &imaging_palette_1_icon,
                                        &imaging_palette_2_icon,  &imaging_palette_8_icon,  &imaging_palette_9_icon,
                                        &imaging_palette_10_icon, &imaging_palette_11_icon, &imaging_palette_12_icon};
const U32 s_au32Palettes[] = {5, 6, 7, 4, 3, 1, 2, 8, 9, 10, 11, 12};
// This catches a missing entry but not a swapped one: icon n and value n have to be kept together
// by hand, for example the first icon, palette 5, with the value 5.
static_assert(COUNT(s_apPaletteIcons) == COUNT(s_au32Palettes));

const MENU_LIMITS s_SISensitivityLimits = {U_NONE, -10.0f, 20.0f, 1.0f};
const MENU_LIMITS s_ContrastLimits = {U_NONE, 1.0f, 20.0f, 1.0f};
const MENU_LIMITS s_TvgLimits = {U_NONE, 0.0f, 255.0f, 1.0f};
const MENU_LIMITS s_AdjusterLimits = {U_NONE, 10.0f, 800.0f, 1.0f};
const MENU_LIMITS s_AmplitudeLimits = {U_NONE, 0.0f, 100.0f, 1.0f};
// One row per unit. The rows are round numbers for each unit, not exact conversions: 360 feet are
// about 110 metres, while the metre row goes to 120.
const MENU_LIMITS s_aSIRangeLimits[4] = {{U_FEET, 6.0f, 360.0f, 1.0f},
                                         {U_METRES, 2.0f, 120.0f, 1.0f},
                                         {U_FATHOMS, 1.0f, 60.0f, 1.0f},
                                         {U_NONE, 0.0f, 10.0f, 1.0f}};
// Used in place of s_aSIRangeLimits when YST3 is 26 or 31; the feet row then reaches 600 instead
// of 360.
const MENU_LIMITS s_aSIRangeVexaLimits[4] = {{U_FEET, 6.0f, 600.0f, 1.0f},
                                             {U_METRES, 2.0f, 180.0f, 1.0f},
                                             {U_FATHOMS, 1.0f, 100.0f, 1.0f},
                                             {U_NONE, 0.0f, 10.0f, 1.0f}};
const MENU_LIMITS s_aSIRangeOffsetLimits[4] = {{U_FEET, -50.0f, 0.0f, 10.0f},
                                               {U_METRES, -16.0f, 0.0f, 3.0f},
                                               {U_FATHOMS, -8.0f, 0.0f, 2.0f},
                                               {U_NONE, 0.0f, 10.0f, 1.0f}};
const MENU_STEP_LEVELS s_aSIRangeSteps[4] = {
    {U_FEET, 50.0f, 150.0f}, {U_METRES, 15.0f, 45.0f}, {U_FATHOMS, 10.0f, 25.0f}, {U_NONE, 15.0f, 45.0f}};

constexpr LAYER_ID CHART_SI_VIEW = CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY;
constexpr LAYER_ID CHART_DI_VIEW = CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY;
// This pane is left out for DI Contrast, and its view alone also decides the priority of SI
// Contrast.
constexpr VIEW_AND_SPLIT LAST_DI_PANE = {CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW};
// The view is registered as a horizontal split, with its panes one above the other, so
// SPLIT_LEFT_WINDOW is the upper pane and SPLIT_RIGHT_WINDOW the lower one.
constexpr VIEW_AND_SPLIT UPPER_SIDE_PANE = {SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW};
constexpr VIEW_AND_SPLIT LOWER_SIDE_PANE = {SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW};

// The split has to match as well, because a two-pane view can have two table entries with the same
// eView.
bool Same(const VIEW_AND_SPLIT& a, const VIEW_AND_SPLIT& b) { return a.eView == b.eView && a.eSplit == b.eSplit; }

// A failed read and an invalid value both come back as 0, so callers cannot tell them from a
// stored 0. For the transducer ids this means "no match": 0 is in none of the id lists tested
// here. The parameter type accepts only four-character ids, checked at compile time.
U32 Value(const char (&id)[5]) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(FCID(id), &value, &valid, nullptr) && valid ? value : 0;
}
// A failed or invalid read counts as an ordinary user, so the super-user items stay hidden in
// doubt.
BOOLEAN SuperUser(void) {
  BOOLEAN value = FALSE, valid = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("SMSU"), &value, &valid, nullptr) && valid && value ? TRUE : FALSE;
}
bool In(U32 t, std::initializer_list<U32> list) {
  for (U32 u : list)
    if (u == t) return true;
  return false;
}

// The result of the registration is dropped, so a refused item goes unnoticed. Callers pass limits
// with static lifetime, which keeps the pointer valid for as long as the menu might hold it.
void HotProgBar(DB_TEXT_TABLE name, const ICON* icon, MENU_PRIORITY priority, const char (&id)[5],
                const MENU_LIMITS* limits, MENU_USER_LEVEL level, const VIEW_AND_SPLIT& pane) {
  U_MENU_bRegisterHotProgBarMenu(name, icon, priority, FCID(id), limits, nullptr, nullptr, nullptr, level, pane.eView,
                                 pane.eSplit);
}
void Unhot(DB_TEXT_TABLE name, const VIEW_AND_SPLIT& pane) { U_MENU_bUnregisterHotMenuItem(name, pane.eView, pane.eSplit); }

// The two range-offset sliders of the two-pane side view: registered when the side range is
// above 16 (and bEnable), removed otherwise.
void RangeOffsets(BOOLEAN bEnable) {
  float fRange = 0.0f;
  BOOLEAN valid = FALSE;
  // With bEnable FALSE the database is not read at all. The comparison is strict: a range of 16.0
  // removes the sliders, 16.5 registers them.
  if (bEnable && H_DATABASE_bFetchFloat(FCID("YSSR"), &fRange, &valid, nullptr) && valid && fRange > 16.0f) {
    U_MENU_bRegisterHotSliderMenu(SI_Range_Offset, &upper_range_icon, MENU_SIDEBEAM_RANGE_LEFT_OFFSET, FCID("SIOL"),
                                  s_aSIRangeOffsetLimits, nullptr, nullptr, nullptr, M_ADVANCED, UPPER_SIDE_PANE.eView,
                                  UPPER_SIDE_PANE.eSplit);
    // Both sliders carry the same text and limits; pane and id tell them apart, SIOL for the upper
    // pane and SIOR for the lower one.
    U_MENU_bRegisterHotSliderMenu(SI_Range_Offset, &upper_range_icon, MENU_SIDEBEAM_RANGE_RIGHT_OFFSET, FCID("SIOR"),
                                  s_aSIRangeOffsetLimits, nullptr, nullptr, nullptr, M_ADVANCED, LOWER_SIDE_PANE.eView,
                                  LOWER_SIDE_PANE.eSplit);
    return;
  }
  // Reached on disable, on a failed or invalid read and on a short range alike, so sliders from an
  // earlier, longer range do not stay behind.
  Unhot(SI_Range_Offset, UPPER_SIDE_PANE);
  Unhot(SI_Range_Offset, LOWER_SIDE_PANE);
}

void WriteU32(const char (&id)[5], U32 u32) { H_DATABASE_bUpdateValueU32(FCID(id), u32, 2); }
void WriteFloat(const char (&id)[5], float f) { H_DATABASE_bUpdateValueFloat(FCID(id), f, 2); }

// The range presets: the side band's limits only for the XR imaging transducer, then the
// down-looking bands' limits for the three Imaging+ transducers.
void Preset(float fSideLower, float fSideUpper, float f1200Lower, float f1200Upper) {
  // Read once, so both blocks below judge the same transducer. With 31 both run and twelve values
  // are written; with 30 or 35 only the second runs and writes six; with another id nothing is
  // written.
  const U32 t = Value("YST1");
  if (t == 31) {
    // The integer limits are the same for each preset; only the float pair at the end of a block
    // comes from the parameters.
    WriteU32("YCEL", 405);
    WriteU32("YCEU", 505);
    WriteU32("YCFL", 780);
    WriteU32("YCFU", 840);
    WriteFloat("YCAL", fSideLower);
    WriteFloat("YCAU", fSideUpper);
  }
  if (t == 30 || t == 31 || t == 35) {
    WriteU32("YC4L", 420);
    WriteU32("YC4U", 520);
    WriteU32("YC8L", 800);
    WriteU32("YC8U", 860);
    WriteFloat("YC1L", f1200Lower);
    WriteFloat("YC1U", f1200Upper);
  }
}

// The order matters: vMenuMaxDI passes a count of 3 for ordinary users, which cuts the list after
// Increased_Range_2. A new preset for everybody has to stand before Max_DI_3.
const DB_TEXT_TABLE s_aPresets[] = {Increased_Detail, Increased_Range_1, Increased_Range_2,
                                    Max_DI_3,         Max_DI_4,          Max_DI_5};
const MENU_FUNCTION s_apfnPresets[] = {S_TRANSDUCER_vImagingPresetsIncreasedDetail,
                                       S_TRANSDUCER_vImagingPresetsIncreasedRange1,
                                       S_TRANSDUCER_vImagingPresetsIncreasedRange2,
                                       S_TRANSDUCER_vImagingPresetsMaxDi3,
                                       S_TRANSDUCER_vImagingPresetsMaxDi4,
                                       S_TRANSDUCER_vImagingPresetsMaxDi5};
const BOOLEAN s_abConfirm[] = {TRUE, TRUE, TRUE, TRUE, TRUE, TRUE};
// Keeps the three parallel arrays equally long. The literal counts 3 and 6 in vMenuMaxDI are not
// covered and have to be changed along with them.
static_assert(COUNT(s_aPresets) == COUNT(s_apfnPresets) && COUNT(s_aPresets) == COUNT(s_abConfirm));

}  // namespace

// Works in two passes, first the side-looking panes, then the down-looking ones. Removal needs
// only text and pane, so the priorities are worked out after the disable branch.
void vMenuSideScanGrayscaleAdjustAllSideViews(BOOLEAN bEnable) {
  for (const VIEW_AND_SPLIT& p : AllSideViews) {
    if (!bEnable) {
      Unhot(SI_Sensitivity, p);
      Unhot(SI_Enhance, p);
      Unhot(SI_Contrast, p);
      continue;
    }
    // The combined chart view has its own priorities for these items; other views share the
    // general ones.
    const bool chart = p.eView == CHART_SI_VIEW;
    const MENU_PRIORITY sensitivity = chart ? MENU_SIDESCAN_SENSITIVITY_CHART_SONAR_SI_VIEW : MENU_SIDESCAN_SENSITIVITY;
    const MENU_PRIORITY enhance = chart ? MENU_SIDEBEAM_RANGE_CHART_SONAR_SI_VIEW : MENU_SIDESCAN_ENHANCE;
    HotProgBar(SI_Sensitivity, &sensitivity_icon, sensitivity, "SSSS", &s_SISensitivityLimits, M_BASIC, p);
    U_MENU_bRegisterHotActionMenu(SI_Enhance, &enhance_icon, enhance, T_N_HISTORY_vCreateSiEnhanceDialog, FALSE,
                                  M_ADVANCED, p.eView, p.eSplit);
    // Only the view is compared, not the split. In that view SI Contrast takes the priority
    // already chosen for SI Enhance instead of MENU_SIDESCAN_CONTRAST.
    const MENU_PRIORITY contrast = p.eView == LAST_DI_PANE.eView ? enhance : MENU_SIDESCAN_CONTRAST;
    HotProgBar(SI_Contrast, nullptr, contrast, "SSSN", &s_ContrastLimits, M_EXCLUSIVE_BASIC, p);
  }
  for (const VIEW_AND_SPLIT& p : AllNadiviewViews) {
    // DI Contrast is not registered in this pane, so the removal skips it too; the two tests on
    // this flag have to stay in step.
    const bool last = Same(p, LAST_DI_PANE);
    if (!bEnable) {
      Unhot(DI_Enhance, p);
      if (!last) Unhot(DI_Contrast, p);
      Unhot(Down_Sensitivity, p);
      continue;
    }
    const bool chart = p.eView == CHART_DI_VIEW;
    U_MENU_bRegisterHotActionMenu(DI_Enhance, &enhance_icon,
                                  chart ? MENU_DAVIDEVUZAV_ENHANCE_CHART_SONAR_DI_VIEW : MENU_DAVIDEVUZAV_ENHANCE,
                                  T_N_HISTORY_vCreateDiEnhanceDialog, FALSE, M_ADVANCED, p.eView, p.eSplit);
    if (!last) HotProgBar(DI_Contrast, nullptr, MENU_DAVIDEVUZAV_CONTRAST, "SDSN", &s_ContrastLimits, M_EXCLUSIVE_BASIC, p);
    // Shares the limits of SI Sensitivity (-10 to 20) but has its own id, SDSS instead of SSSS, so
    // the two sensitivities are set independently.
    HotProgBar(Down_Sensitivity, &sensitivity_icon,
               chart ? MENU_DAVIDEVUZAV_SENSITIVITY_CHART_SONAR_DI_VIEW : MENU_DAVIDEVUZAV_SENSITIVITY, "SDSS",
               &s_SISensitivityLimits, M_BASIC, p);
  }
}

void vMenuSideView(BOOLEAN bEnable) {
  for (const VIEW_AND_SPLIT& p : AllSideViews) {
    if (!bEnable) {
      Unhot(SI_Side, p);
      continue;
    }
    // The two panes of the side-plus-side view have an id each, so they can show different sides
    // at the same time. The remaining panes share SSWV, and a choice made in one of them holds for
    // the others.
    const FOURCHARID id = Same(p, UPPER_SIDE_PANE)   ? FCID("SSWU")
                          : Same(p, LOWER_SIDE_PANE) ? FCID("SSWL")
                                                     : FCID("SSWV");
    U_MENU_bRegisterHotSelectorMenu(SI_Side, &side_view_icon,
                                    p.eView == CHART_SI_VIEW ? MENU_SIDE_CHART_SONAR_SI_VIEW : MENU_SIDEBEAM_VIEW, id,
                                    COUNT(s_aSides), s_aSides, s_au32Sides, M_BASIC, p.eView, p.eSplit);
  }
  // This item sits on the Sonar tab and not in a pane, so it is handled once, outside the loop.
  if (bEnable)
    U_MENU_bRegisterMainSelectorMenu(SI_Range_Lines, Sonar, MENU_SIDE_VIEW_LINES, FCID("SSVL"), COUNT(s_aOffOn),
                                     s_aOffOn, s_au32OffOn, M_ADVANCED);
  else U_MENU_bUnregisterMainMenuItem(SI_Range_Lines, Sonar);
}

void vMenuSideScanRange(BOOLEAN bEnable) {
  const U32 t = Value("YST3");
  for (const VIEW_AND_SPLIT& p : AllSideViews) {
    if (!bEnable) {
      Unhot(SI_Range, p);
      continue;
    }
    // Transducer 16 differs in two ways: it is registered without the Auto text, and it keeps the
    // general priority even in the chart view.
    if (t == 16) {
      U_MENU_bRegisterHotVarStepSliderMenu(SI_Range, &upper_range_icon, MENU_SIDEBEAM_RANGE, FCID("YSSR"),
                                           s_aSIRangeLimits, s_aSIRangeSteps, nullptr, nullptr, nullptr, M_BASIC,
                                           p.eView, p.eSplit);
      continue;
    }
    U_MENU_bRegisterHotVarStepSliderMenu(
        SI_Range, &upper_range_icon,
        p.eView == CHART_SI_VIEW ? MENU_SIDEBEAM_RANGE_CHART_SONAR_SI_VIEW : MENU_SIDEBEAM_RANGE, FCID("YSSR"),
        t == 26 || t == 31 ? s_aSIRangeVexaLimits : s_aSIRangeLimits, s_aSIRangeSteps, Auto, nullptr, nullptr, M_BASIC,
        p.eView, p.eSplit);
  }
  // The offset sliders depend on the range value as well as on bEnable, so they are settled here
  // too; FALSE removes them together with the range sliders.
  RangeOffsets(bEnable);
}

// Lets the offset sliders be judged again after YSSR has changed, without registering the range
// sliders anew.
void vMenuSideScanRangeOffset(BOOLEAN bEnable) { RangeOffsets(bEnable); }

void vMenuImagingAutoPingOff(BOOLEAN bEnable) {
  const U32 elpm = Value("ELPM"), ecpm = Value("ECPM");
  // ELPM needs both bits 0x2 and 0x4, and ECPM must have 0x4 clear: ELPM 0x7 with ECPM 0x3 passes,
  // ELPM 0x4 does not. An unreadable ELPM counts as 0 and removes the item, while an unreadable
  // ECPM counts as clear.
  if (bEnable && Value("YST3") == 31 && (elpm & 0x6) == 0x6 && (ecpm & 0x4) == 0)
    U_MENU_bRegisterMainSelectorMenu(SI_Background_Pinging, Sonar, MENU_SI_BACKGROUND_PINGING, FCID("YSIA"),
                                     COUNT(s_aOffOn), s_aOffOn, s_au32OffOn, M_BASIC);
  else U_MENU_bUnregisterMainMenuItem(SI_Background_Pinging, Sonar);
}

// Both pane tables are walked whatever the transducer, so a call made for a down-looking
// transducer through vMenuDISettings registers SI Colors as well. u32Transducer decides only about
// the orientation item and the frequency adjusters.
void vMenuSideScanSettingsAll(BOOLEAN bEnable, U32 u32Transducer) {
  const BOOLEAN bSuperUser = SuperUser();
  if (!bEnable) {
    U_MENU_bUnregisterMainMenuItem(SI_Orientation, Sonar);
    for (const VIEW_AND_SPLIT& p : AllSideViews) Unhot(SI_Colors, p);
    for (const VIEW_AND_SPLIT& p : AllNadiviewViews) Unhot(DI_Colors, p);
    if (!bSuperUser) return;
    if (u32Transducer == 10) {
      U_MENU_bUnregisterMainMenuItem(Adj_800kHz, Side_View);
      U_MENU_bUnregisterMainMenuItem(Adj_262kHz, Side_View);
    } else if (u32Transducer != 9) {
      U_MENU_bUnregisterMainMenuItem(Adj_262kHz, Side_View);
    }
    U_MENU_bUnregisterMainMenuItem(Adj_462kHz, Side_View);
    U_MENU_bUnregisterMainMenuItem(TVG_Adjust, Side_View);
    U_MENU_bUnregisterTab(Side_View);
    return;
  }
  // Collects the beam bits of each table row that has a name. The band tests below therefore ask
  // whether some named transducer has the band, not whether u32Transducer has it.
  U32 u32Bands = 0;
  for (const TRANSDUCER_SPECIFICS& row : s_sTransducerSpecifics)
    if (row.pString != nullptr) u32Bands |= row.u32BeamsSupported;

  // Removed first even when enabling, so that a change to a transducer outside the list does not
  // keep the item of the one before.
  U_MENU_bUnregisterMainMenuItem(SI_Orientation, Sonar);
  if (In(u32Transducer, {5, 9, 10, 16, 25, 26, 31, 34}))
    U_MENU_bRegisterMainSelectorMenu(SI_Orientation, Sonar, MENU_SONAR_SI_ORIENTATION, FCID("YSIO"),
                                     COUNT(s_aOrientation), s_aOrientation, s_au32OffOn, M_ADVANCED);

  // Maps the transducer to the one whose adjusters it gets; the orientation test above uses the
  // unmapped id. For example, 10 without the 0x800 band becomes 9 and gets the 462 kHz adjuster
  // alone. The chain runs once, so 26 and 31 become 10 without the 0x800 test and get the 800 kHz
  // and 462 kHz adjusters.
  U32 adjuster = u32Transducer;
  if (adjuster == 10 && (u32Bands & 0x800) == 0) {
    log_me("S_TRANSDUCER - 800 kHz side band not supported\n");
    adjuster = 9;
  } else if (adjuster == 5 && (u32Bands & 0x1000) == 0) {
    log_me("S_TRANSDUCER - 262 kHz side band not supported\n");
    adjuster = 9;
  } else if (adjuster == 26 || adjuster == 31) {
    adjuster = 10;
  }

  if (bSuperUser) {
    U_MENU_bRegisterMainProgBarMenu(TVG_Adjust, Side_View, MENU_TVG_ADJUST, FCID("SSST"), &s_TvgLimits, nullptr,
                                    nullptr, nullptr, M_BASIC);
    // With CCST at 11 the TVG item is the only adjuster registered. An unreadable CCST counts as 0
    // and lets the frequency adjusters through.
    if (Value("CCST") != 11) {
      if (In(adjuster, {10, 15, 17, 18}))
        U_MENU_bRegisterMainSliderMenu(Adj_800kHz, Side_View, MENU_800KHZ_FREQUENCY, FCID("SSF5"), &s_AdjusterLimits,
                                       nullptr, nullptr, nullptr, M_BASIC);
      if (In(adjuster, {5, 9, 10, 15, 17, 18, 34}))
        U_MENU_bRegisterMainSliderMenu(Adj_462kHz, Side_View, MENU_462KHZ_FREQUENCY, FCID("SSF4"), &s_AdjusterLimits,
                                       nullptr, nullptr, nullptr, M_BASIC);
      if (adjuster == 5)
        U_MENU_bRegisterMainSliderMenu(Adj_262kHz, Side_View, MENU_262KHZ_FREQUENCY, FCID("SSF3"), &s_AdjusterLimits,
                                       nullptr, nullptr, nullptr, M_BASIC);
    }
  }

  // Side-looking and down-looking panes offer the same palettes but use separate ids, SSSC here
  // and SDSC below, so each kind keeps its own choice.
  for (const VIEW_AND_SPLIT& p : AllSideViews)
    U_MENU_bRegisterHotIconSelectorMenu(SI_Colors, &sonar_palette_icon, MENU_SIDE_VIEW_SONAR_COLORS, FCID("SSSC"),
                                        COUNT(s_au32Palettes), s_apPaletteIcons, s_au32Palettes, M_BASIC, p.eView,
                                        p.eSplit);
  for (const VIEW_AND_SPLIT& p : AllNadiviewViews) {
    if (bSuperUser)
      HotProgBar(Amplitude_Adjust_2D, nullptr, MENU_DAVIDEVUZAV_CONTRAST, "SA2D", &s_AmplitudeLimits, M_BASIC, p);
    U_MENU_bRegisterHotIconSelectorMenu(DI_Colors, &sonar_palette_icon,
                                        p.eView == DAVIDEVUZAV_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY
                                            ? MENU_DI_COLORS_DAVIDEVUZAV_SONAR_SIDESCAN_VIEW
                                            : MENU_SIDE_VIEW_SONAR_COLORS,
                                        FCID("SDSC"), COUNT(s_au32Palettes), s_apPaletteIcons, s_au32Palettes, M_BASIC,
                                        p.eView, p.eSplit);
  }
}

// These wrappers fix the transducer id because the event tables hold functions that take nothing
// but bEnable.
void vMenuSideScanSettingsVexaXR(BOOLEAN bEnable) { vMenuSideScanSettingsAll(bEnable, 31); }
void vMenuSideScanSettingsVexa(BOOLEAN bEnable) { vMenuSideScanSettingsAll(bEnable, 26); }
void vMenuSideScanSettingsVexa500kHz(BOOLEAN bEnable) { vMenuSideScanSettingsAll(bEnable, 34); }
void vMenuSideScanSettingsHiDef(BOOLEAN bEnable) { vMenuSideScanSettingsAll(bEnable, 10); }
void vMenuSideScanSettingsCompact(BOOLEAN bEnable) { vMenuSideScanSettingsAll(bEnable, 9); }
void vMenuSideScanSettingsNormal(BOOLEAN bEnable) { vMenuSideScanSettingsAll(bEnable, 5); }
// Transducers outside the list, and an unreadable YST2, are handled as 15. For super users 15, 17
// and 18 bring the 800 kHz and 462 kHz adjusters, as do 26 and 31 after their mapping to 10; 28,
// 30, 33 and 35 bring no frequency adjuster.
void vMenuDISettings(BOOLEAN bEnable) {
  const U32 t = Value("YST2");
  vMenuSideScanSettingsAll(bEnable, In(t, {17, 18, 26, 28, 30, 31, 33, 35}) ? t : 15);
}

// Both items are removed before anything is registered, since the transducer may have changed from
// one kind to the other: 26 has Max DI, while 30, 31 and 35 have the presets.
void vMenuMaxDI(BOOLEAN bEnable) {
  U_MENU_bUnregisterMainMenuItem(Imaging_Presets, Sonar);
  U_MENU_bUnregisterMainMenuItem(Max_DI, Sonar);
  if (!bEnable) return;
  const BOOLEAN bSuperUser = SuperUser();
  const U32 t = Value("YST2");
  // The count limits how much of s_aMaxDI is offered: ordinary users get Off and On, super users
  // all five entries.
  if (t == 26)
    U_MENU_bRegisterMainSelectorMenu(Max_DI, Sonar, MENU_SONAR_DI_MAX_MODE, FCID("YMDI"), bSuperUser ? 5 : 2, s_aMaxDI,
                                     s_au32MaxDI, M_BASIC);
  if (t == 30 || t == 31 || t == 35)
    U_MENU_bRegisterMainActionListMenu(Imaging_Presets, Sonar, MENU_SONAR_DI_MAX_MODE, s_aPresets, s_apfnPresets,
                                       bSuperUser ? 6 : 3, M_BASIC, 0, s_abConfirm);
}

void S_TRANSDUCER_vImagingPresetsIncreasedDetail(void) { Preset(1.05f, 1.175f, 1.1f, 1.2f); }
void S_TRANSDUCER_vImagingPresetsIncreasedRange1(void) { Preset(1.05f, 1.15f, 1.075f, 1.175f); }
// Differs from Increased Range 1 only in the side limits, which Preset writes for transducer 31
// alone. With 30 or 35 both presets write the same values.
void S_TRANSDUCER_vImagingPresetsIncreasedRange2(void) { Preset(1.025f, 1.125f, 1.075f, 1.175f); }
// The three Max DI actions set only YMDI and, unlike Preset, do not look at the transducer.
void S_TRANSDUCER_vImagingPresetsMaxDi3(void) { WriteU32("YMDI", 2); }
void S_TRANSDUCER_vImagingPresetsMaxDi4(void) { WriteU32("YMDI", 3); }
void S_TRANSDUCER_vImagingPresetsMaxDi5(void) { WriteU32("YMDI", 4); }
