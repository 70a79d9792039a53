/*
 * Registers the 2D sonar's menu rows with the menu task or takes them out again. The enable
 * functions pass a title, tab or view, priority, database id and choices through small helpers to
 * the U_MENU calls. A row is removed by its title table and its tab or view, so TRUE and FALSE
 * must use the same ones. Several functions first read the transducer type, supported beams,
 * CHIRP, super-user or YICE state, and have to be called again when these change. The state kept
 * here is the transducer list and the record of the super-user extras.
 */
#include "sonar/views/s_menu_2d.h"

#include "core/store/h_database.h"
#include "unit/startup/t_startup_states.h"
#include "gfx/icons_generated.h"
#include "sonar/frontend/s_multi_tx.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/process/s_tvg.h"
#include "sonar/process/s_zadiza.h"
#include "sonar/views/s_transducer_enable.h"
#include "sonar/views/s_views.h"
#include "base/menu_priority.h"
#include "ui/menu/u_menu.h"

// Defines a title as a table with one string pointer per language. Unregistering passes the same
// table again to name the row. A const at namespace scope stays local to its file unless declared
// extern before, as s_menu_2d.h does for the titles in sonar_menu_text.
#define TEXT(name, text) const char* const name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(text)
#define COUNT(a) static_cast<U32>(sizeof(a) / sizeof((a)[0]))

namespace sonar_menu_text {
TEXT(Sonar, "Sonar");
TEXT(Sensitivity, "Sensitivity");
TEXT(Contrast, "Contrast");
TEXT(Chart_Speed, "Chart Speed");
TEXT(Surface_Clutter, "Surface Clutter");
TEXT(Pulsetwine_2D, "2D Pulsetwine");
TEXT(LVS_Window, "LVS Window");
TEXT(Sonar_Colors, "Sonar Colors");
TEXT(Finmark, "Finmark +");
TEXT(Display_Spectrum, "Display Spectrum");
}  // namespace sonar_menu_text

using namespace sonar_menu_text;
using menu_text::Alarms;
using menu_text::Setup;

namespace {

TEXT(Off, "Off");
TEXT(On, "On");
TEXT(Auto, "Auto");
// Choice lists come in pairs: the text at an index belongs to the value at the same index of the
// s_au32 array, so a new choice must go into both at the same place.
const DB_TEXT_TABLE s_aOffOn[] = {Off, On};
const U32 s_au32OffOn[] = {0, 1};

TEXT(Full, "Full");
TEXT(Wide, "Wide");
TEXT(Narrow, "Narrow");
const DB_TEXT_TABLE s_aSpectrum[] = {Full, Wide, Narrow};
const U32 s_au32Spectrum[] = {0, 1, 2};

TEXT(Noise_Filter, "Noise Filter");
TEXT(Low, "Low");
TEXT(Medium, "Medium");
TEXT(High_1, "High 1");
TEXT(High_2, "High 2");
TEXT(High_3, "High 3");
const DB_TEXT_TABLE s_aNoise[] = {Off, Low, Medium, High_1, High_2, High_3};
const U32 s_au32Noise[] = {0, 25, 50, 75, 100, 125};

TEXT(Color_Bar, "Color Bar");
TEXT(Zoom_Width, "Zoom Width");
const DB_TEXT_TABLE s_aZoomWidth[] = {Narrow, Medium, Wide};
// Values fall as the texts widen: Narrow stores 432 and Wide 216, half of it.
const U32 s_au32ZoomWidth[] = {432, 324, 216};

TEXT(Bottom_View, "Bottom View");
TEXT(Layermark, "Layermark");
TEXT(Palebar, "Palebar");
const DB_TEXT_TABLE s_aBottomView[] = {Layermark, Palebar};
const U32 s_au32BottomView[] = {0, 1};

TEXT(Frequency_Label, "Frequency Label");
TEXT(Debug_Depth_Line, "/Debug Depth Line");
TEXT(Temperature_Graph, "Temperature Graph");

TEXT(Water_Type, "Water Type");
TEXT(Fresh, "Fresh");
TEXT(Salt_Shallow, "Salt (shallow)");
TEXT(Salt_Deep, "Salt (deep)");
const DB_TEXT_TABLE s_aWater[] = {Fresh, Salt_Shallow, Salt_Deep};
const U32 s_au32Water[] = {WATER_FRESH, WATER_SALT_SHALLOW, WATER_SALT_DEEP};

TEXT(Depth_Lines, "Depth Lines");
// On stores 3 here, so s_au32OffOn cannot be used although the texts are the same.
const U32 s_au32DepthLines[] = {0, 3};

TEXT(Fish_Sensitivity, "Zadi ZA Sensitivity");
const MENU_LIMITS s_OneToTen = {U_NONE, 1.0f, 10.0f, 1.0f};
TEXT(LF_Adj, "/LF Adj");
const MENU_LIMITS s_LFLimits = {U_NONE, 10.0f, 200.0f, 1.0f};
TEXT(Adj_200kHz, "/200kHz Adj");
const MENU_LIMITS s_200kHzLimits = {U_NONE, 50.0f, 400.0f, 1.0f};

TEXT(Depth_Offset, "Depth Offset");
// One row per depth unit, with the metre figures repeated in the row without a unit. Ten feet are
// about 3.05 m, so the feet and metre ranges nearly match.
const MENU_LIMITS s_aDepthOffsetLimits[4] = {{U_FEET, -10.0f, 10.0f, 0.1f},
                                             {U_METRES, -3.0f, 3.0f, 0.1f},
                                             {U_FATHOMS, -4.0f, 4.0f, 0.1f},
                                             {U_NONE, -3.0f, 3.0f, 0.1f}};
TEXT(Depth_Alarm, "Depth Alarm");
const MENU_LIMITS s_aDepthAlarmLimits[4] = {{U_FEET, 0.0f, 100.0f, 1.0f},
                                            {U_METRES, 0.0f, 30.0f, 0.5f},
                                            {U_FATHOMS, 0.0f, 50.0f, 0.1f},
                                            {U_NONE, 0.0f, 30.0f, 0.5f}};
TEXT(Fish_Alarm, "Zadi ZA Alarm");
const ICON* const s_apFishAlarmIcons[] = {&fish_alarm_off_icon, &fish_alarm_sml_icon, &fish_alarm_ml_icon,
                                          &fish_alarm_l_icon};
const U32 s_au32FishAlarm[] = {FISH_SIZE_ALARM_OFF, FISH_SIZE_ALARM_SML, FISH_SIZE_ALARM_ML, FISH_SIZE_ALARM_L};

TEXT(Pulsetwine_Imaging, "Imaging Pulsetwine");
TEXT(Max_Mode, "Max Mode");
TEXT(Clear_Mode, "Clear Mode");
const DB_TEXT_TABLE s_aPulsetwine[] = {Max_Mode, Clear_Mode};
const U32 s_au32Pulsetwine[] = {0, 1};

TEXT(Mono, "Mono");
TEXT(Color_Full, "Color (Full)");
TEXT(Color_AScope, "Color (A-scope)");
const DB_TEXT_TABLE s_aLvs[] = {Mono, Color_Full, Color_AScope, Off};
// Off comes last in the list yet stores 0, and the other values are not consecutive, so a value
// cannot be derived from its index.
const U32 s_au32Lvs[] = {113, 85, 86, 0};

TEXT(Digital_Depth_Source, "Digital Depth Source");
TEXT(Element_2D, "2D Element");
const DB_TEXT_TABLE s_aDepthSource[] = {Auto, Element_2D};
const U32 s_au32DepthSource[] = {0, 1};

TEXT(Connected_Transducer, "Connected Transducer");

// Super-user extras.
TEXT(Transmit_Power, "Transmit Power");
TEXT(High, "High");
const DB_TEXT_TABLE s_aTxPower[] = {Auto, Low, Medium, High};
const U32 s_au32TxPower[] = {TXPOWER_AUTO, TXPOWER_LOW, TXPOWER_MED, TXPOWER_HI};
TEXT(Transmit_Cycles, "Transmit Cycles");
const MENU_LIMITS s_TxCyclesLimits = {U_NONE, 0.0f, 80.0f, 1.0f};
TEXT(Palebar_Level, "Palebar Level");
const MENU_LIMITS s_PalebarLimits = {U_NONE, 1.0f, 256.0f, 1.0f};
TEXT(Cutoff_50kHz, "50kHz Cutoff");
TEXT(Cutoff_83kHz, "83kHz Cutoff");
TEXT(Cutoff_200kHz, "200kHz Cutoff");
TEXT(Cutoff_455kHz, "455kHz Cutoff");
const MENU_LIMITS CutoffLimits = {U_NONE, 1.0f, 255.0f, 1.0f};
TEXT(Bandwidth_50_83, "/Bandwidth 50/83");
TEXT(Bandwidth_200, "/Bandwidth 200");
TEXT(Bandwidth_SI, "/Bandwidth SI");
const DB_TEXT_TABLE s_aBandwidth[] = {Auto, Narrow, Medium, Wide};
// Medium stores 3 and Wide stores 2, so the numbers do not follow the order of the texts; sorting
// one array alone would swap those two settings.
const U32 s_au32Bandwidth[] = {0, 1, 3, 2};

// Sensitivity sliders.
TEXT(Sensitivity_83kHz, "83kHz Sensitivity");
TEXT(Sensitivity_50kHz, "50kHz Sensitivity");
TEXT(Sensitivity_Medium, "Medium Sensitivity Offset");
TEXT(Sensitivity_Low, "Low Sensitivity Offset");
TEXT(Sensitivity_455kHz, "455kHz Sensitivity");
TEXT(Sensitivity_High_455, "High (455 kHz) Sensitivity Offset");
const MENU_LIMITS RelativeSensitivityLimits = {U_NONE, -10.0f, 10.0f, 1.0f};

// Hot items.
const ICON* const s_apPaletteIcons[] = {
    &sonar_palette_1_icon,  &sonar_palette_8_icon,  &sonar_palette_2_icon,  &sonar_palette_9_icon,
    &sonar_palette_3_icon,  &sonar_palette_10_icon, &sonar_palette_4_icon,  &sonar_palette_11_icon,
    &sonar_palette_5_icon,  &sonar_palette_12_icon, &sonar_palette_7_icon,  &sonar_palette_14_icon,
    &sonar_palette_6_icon,  &sonar_palette_13_icon, &sonar_palette_15_icon, &sonar_palette_16_icon,
    &sonar_palette_17_icon, &sonar_palette_18_icon, &sonar_palette_19_icon};
// Palette numbers in display order, each for the icon at the same index: the second icon,
// sonar_palette_8_icon, stores 8. The assertion below catches a differing count but not two
// entries swapped in one array.
const U32 s_au32Palettes[] = {1, 8, 2, 9, 3, 10, 4, 11, 5, 12, 7, 14, 6, 13, 15, 16, 17, 18, 19};
static_assert(COUNT(s_apPaletteIcons) == COUNT(s_au32Palettes));
const MENU_LIMITS s_SensitivityLimits = {U_NONE, 1.0f, 20.0f, 1.0f};
const MENU_LIMITS s_ContrastLimits = {U_NONE, 1.0f, 40.0f, 1.0f};
const MENU_LIMITS s_ChartSpeedLimits = {U_NONE, 1.0f, 10.0f, 1.0f};
TEXT(Bottom_Lock, "Bottom Lock");
TEXT(Reset_Bottom_Zoom, "Reset Bottom Zoom");
TEXT(Show_Cursor, "Show Cursor");

// Remembers that the extras were registered, so that vMenuSuperUserExtras can remove them after
// SMSU has been cleared.
BOOLEAN s_bSuperUserMenusEnabled = FALSE;

// The transducer list of "Connected Transducer": rebuilt at each call.
DB_TEXT_TABLE s_apTransducerChoices[TRANSDUCER_ROWS];
// File-scope storage keeps the two arrays alive after vTransducerSelectMenu returns, since it
// hands their addresses to the menu.
U32 s_au32TransducerValues[TRANSDUCER_ROWS];

// TRUE only when the fetch succeeds, the entry is valid and its value is set. The parameter takes
// exactly four id characters and the terminator; a literal of another length does not compile.
BOOLEAN Flag(const char (&id)[5]) {
  BOOLEAN value = FALSE, valid = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &value, &valid, nullptr) && valid && value ? TRUE : FALSE;
}
// Returns 0 for a missing or invalid entry, which callers cannot tell from a stored 0.
U32 Value(const char (&id)[5]) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(FCID(id), &value, &valid, nullptr) && valid ? value : 0;
}
BOOLEAN SuperUser(void) { return Flag("SMSU"); }
BOOLEAN ChirpOn(void) { return Flag("YCFE"); }
// TRUE when at least one of the given bits is supported, not necessarily all: with 0x308, any of
// 0x200, 0x100 and 0x8 is enough.
BOOLEAN HasBeam(U32 u32Bits) { return (S_TRANSDUCER_u32GetBeamsSupportedByModel() & u32Bits) != 0 ? TRUE : FALSE; }

// A selector on the "Sonar" tab (or another tab) with its choices; FALSE unregisters.
template <U32 N>
void Selector(BOOLEAN bEnable, DB_TEXT_TABLE name, MENU_PRIORITY priority, const char (&id)[5],
              const DB_TEXT_TABLE (&choices)[N], const U32* values, MENU_USER_LEVEL level, DB_TEXT_TABLE tab = Sonar) {
  // N comes from the text array; values is a bare pointer whose length is not checked, so it must
  // hold at least N entries. Unregistering uses just the title and tab.
  if (bEnable) U_MENU_bRegisterMainSelectorMenu(name, tab, priority, FCID(id), N, choices, values, level);
  else U_MENU_bUnregisterMainMenuItem(name, tab);
}
void ProgBar(BOOLEAN bEnable, DB_TEXT_TABLE name, MENU_PRIORITY priority, const char (&id)[5],
             const MENU_LIMITS* pLimits, MENU_USER_LEVEL level) {
  if (bEnable)
    U_MENU_bRegisterMainProgBarMenu(name, Sonar, priority, FCID(id), pLimits, nullptr, nullptr, nullptr, level);
  else U_MENU_bUnregisterMainMenuItem(name, Sonar);
}
// left is an optional text for the slider: vMenuDepthAlarm passes Off and Transmit Cycles passes
// Auto, both with a range that starts at 0.
void Slider(BOOLEAN bEnable, DB_TEXT_TABLE name, DB_TEXT_TABLE tab, MENU_PRIORITY priority, const char (&id)[5],
            const MENU_LIMITS* pLimits, DB_TEXT_TABLE left, MENU_USER_LEVEL level) {
  if (bEnable) U_MENU_bRegisterMainSliderMenu(name, tab, priority, FCID(id), pLimits, left, nullptr, nullptr, level);
  else U_MENU_bUnregisterMainMenuItem(name, tab);
}

// Drops both the plain and the CHIRP titles, because CHIRP may have been switched since a slider
// was registered and the old title is not remembered. The 455 kHz titles are left to
// vMenu455kHzSensitivity.
void UnregisterSensitivitySliders(void) {
  for (DB_TEXT_TABLE t : {Sensitivity_83kHz, Sensitivity_50kHz, Sensitivity_Medium, Sensitivity_Low})
    U_MENU_bUnregisterMainMenuItem(t, Sonar);
}
void SensitivitySlider(DB_TEXT_TABLE name, MENU_PRIORITY priority, const char (&id)[5]) {
  U_MENU_bRegisterMainSliderMenu(name, Sonar, priority, FCID(id), &RelativeSensitivityLimits, nullptr, nullptr, nullptr,
                                 M_ADVANCED);
}

void ZoomActions(BOOLEAN bRegister) {
  if (bRegister) {
    U_MENU_bRegisterHotActionMenu(Reset_Bottom_Zoom, &sonar_palette_icon, MENU_SONAR_ACTION_RESET_BOTTOM_ZOOM,
                                  T_N_HISTORY_vResetBottomZoom, FALSE, M_BASIC, SONAR_ZOOM_ICE_VIEW_PRIORITY,
                                  SPLIT_FULL_WINDOW);
    U_MENU_bRegisterHotActionMenu(Show_Cursor, &sonar_palette_icon, MENU_SONAR_ACTION_SHOW_CURSOR,
                                  T_N_HISTORY_vShowCursor, FALSE, M_BASIC, SONAR_ZOOM_ICE_VIEW_PRIORITY,
                                  SPLIT_FULL_WINDOW);
    return;
  }
  for (LAYER_ID view : {SONAR_ZOOM_VIEW_PRIORITY, SONAR_ZOOM_ICE_VIEW_PRIORITY}) {
    U_MENU_bUnregisterHotMenuItem(Reset_Bottom_Zoom, view, SPLIT_FULL_WINDOW);
    U_MENU_bUnregisterHotMenuItem(Show_Cursor, view, SPLIT_FULL_WINDOW);
  }
}

}  // namespace

BOOLEAN S_MENU_2D_bSuperUserMenusEnabled(void) { return s_bSuperUserMenusEnabled; }

// The type in YST1 is tested only for TRUE, so FALSE still removes the row after the type has
// changed. Types 28 to 31 and 33 to 35 get the row; 32 or a missing type (0) does not. The
// cone-angle selector in s_menu_freq.cpp also stores in YICA, but is limited to type 27.
void vMenuDisplaySpectrumSelect(BOOLEAN bEnable) {
  if (bEnable) {
    const U32 t = Value("YST1");
    if (!((t >= 28 && t <= 31) || (t >= 33 && t <= 35))) return;
  }
  Selector(bEnable, Display_Spectrum, MENU_BEAM_SELECT, "YICA", s_aSpectrum, s_au32Spectrum, M_BASIC);
}

void vMenuNoiseFilter(BOOLEAN bEnable) {
  Selector(bEnable, Noise_Filter, MENU_NOISE_FILTER, "YSNF", s_aNoise, s_au32Noise, M_ADVANCED);
}
void vMenuColorIntensityBar(BOOLEAN bEnable) {
  Selector(bEnable, Color_Bar, MENU_COLOR_INTENSITY_BAR, "SSCI", s_aOffOn, s_au32OffOn, M_ADVANCED);
}
void vMenuZoomWidthWindow(BOOLEAN bEnable) {
  Selector(bEnable, Zoom_Width, MENU_ZOOM_WIDTH_WINDOW, "SSZW", s_aZoomWidth, s_au32ZoomWidth, M_ADVANCED);
}
void vMenuBottomView(BOOLEAN bEnable) {
  Selector(bEnable, Bottom_View, MENU_BOTTOM_VIEW, "SSBV", s_aBottomView, s_au32BottomView, M_ADVANCED);
}
void vMenuZadiZa(BOOLEAN bEnable) { Selector(bEnable, Finmark, MENU_FISH_ID, "YSFI", s_aOffOn, s_au32OffOn, M_BASIC); }
void vMenuFrequencyLabel(BOOLEAN bEnable) {
  Selector(bEnable, Frequency_Label, MENU_SONAR_FREQ_LABEL, "SCFB", s_aOffOn, s_au32OffOn, M_ADVANCED);
}
void vMenuTemperatureOverlay(BOOLEAN bEnable) {
  Selector(bEnable, Temperature_Graph, MENU_TEMPERATURE_OVERLAY, "SSTO", s_aOffOn, s_au32OffOn, M_ADVANCED);
}
void vMenuWaterType(BOOLEAN bEnable) {
  Selector(bEnable, Water_Type, MENU_WATER_TYPE, "YSWA", s_aWater, s_au32Water, M_ADVANCED);
}
void vMenuDepthLines(BOOLEAN bEnable) {
  Selector(bEnable, Depth_Lines, MENU_DEPTH_LINES, "SSDL", s_aOffOn, s_au32DepthLines, M_ADVANCED);
}
void vMenuFishSensitivity(BOOLEAN bEnable) {
  ProgBar(bEnable, Fish_Sensitivity, MENU_FISH_ID_SENSITIVITY, "YSFS", &s_OneToTen, M_ADVANCED);
}

// The three debugging items exist only for the super user, and only the super user removes them.
void vMenuDebugDepthLine(BOOLEAN bEnable) {
  if (!SuperUser()) return;
  Selector(bEnable, Debug_Depth_Line, MENU_DEBUG_DEPTH_LINE, "SDLN", s_aOffOn, s_au32OffOn, M_BASIC);
}
void vMenuLFFrequency(BOOLEAN bEnable) {
  if (!SuperUser()) return;
  // CSFL is also written by vSetLFBeam50kHz and vSetLFBeam83kHz, which set 50 or 83, both inside
  // this slider's 10 to 200.
  Slider(bEnable, LF_Adj, Sonar, MENU_LF_FREQUENCY, "CSFL", &s_LFLimits, nullptr, M_BASIC);
}
void vMenu200kHzFrequency(BOOLEAN bEnable) {
  if (!SuperUser()) return;
  Slider(bEnable, Adj_200kHz, Sonar, MENU_200KHZ_FREQUENCY, "CSF2", &s_200kHzLimits, nullptr, M_BASIC);
}

void vMenuDepthOffset(BOOLEAN bEnable) {
  Slider(bEnable, Depth_Offset, Setup, MENU_DEPTH_OFFSET, "YDPO", s_aDepthOffsetLimits, nullptr, M_ADVANCED);
}
void vMenuDepthAlarm(BOOLEAN bEnable) {
  Slider(bEnable, Depth_Alarm, Alarms, MENU_DEPTH_ALARM, "YSDA", s_aDepthAlarmLimits, Off, M_BASIC);
}
void vMenuFishAlarm(BOOLEAN bEnable) {
  if (bEnable)
    U_MENU_bRegisterMainIconSelectorMenu(Fish_Alarm, Alarms, MENU_FISH_ID_ALARM, FCID("YSFA"), COUNT(s_au32FishAlarm),
                                         s_apFishAlarmIcons, s_au32FishAlarm, M_BASIC);
  else U_MENU_bUnregisterMainMenuItem(Fish_Alarm, Alarms);
}

// One switch for three rows. FALSE removes all of them without looking at the sources, so the
// imaging row goes even if YST2 and YST3 have dropped to 0 since it was registered.
void vMenuSurfaceClutter(BOOLEAN bEnable) {
  if (!bEnable) {
    U_MENU_bUnregisterMainMenuItem(Surface_Clutter, Sonar);
    U_MENU_bUnregisterMainMenuItem(Pulsetwine_2D, Sonar);
    U_MENU_bUnregisterMainMenuItem(Pulsetwine_Imaging, Sonar);
    return;
  }
  ProgBar(TRUE, Surface_Clutter, MENU_SURFACE_CLUTTER, "SSCL", &s_OneToTen, M_ADVANCED);
  Selector(TRUE, Pulsetwine_2D, MENU_SONAR_TVG_SELECT, "YTVG", s_aPulsetwine, s_au32Pulsetwine, M_BASIC);
  if (Value("YST2") != 0 || Value("YST3") != 0)
    Selector(TRUE, Pulsetwine_Imaging, MENU_SONAR_IMAGING_TVG_SELECT, "YISF", s_aPulsetwine, s_au32Pulsetwine,
             M_ADVANCED);
}

void vMenuLVSWindow(BOOLEAN bEnable) {
  Selector(bEnable, LVS_Window, MENU_LVS_WINDOW, "SSRW", s_aLvs, s_au32Lvs, M_ADVANCED);
}

void vDigitalDepthSelectMenu(BOOLEAN bEnable) {
  Selector(bEnable, Digital_Depth_Source, MENU_DIGITAL_DEPTH_SOURCE, "SDDS", s_aDepthSource, s_au32DepthSource,
           M_ADVANCED);
}

U32 S_TRANSDUCER_vCrossCheckDigitalDepthSource(U32 DIPingsSource) {
  if (DIPingsSource == 0) vDigitalDepthSelectMenu(TRUE);
  return DIPingsSource;
}

void vTransducerSelectMenu(BOOLEAN bEnable) {
  if (!bEnable) return;
  U32 n = 0;
  // Appends a name and its type number at the same index. Rows beyond TRANSDUCER_ROWS are dropped
  // silently, which keeps the fixed arrays from being overrun.
  auto add = [&n](U32 t) {
    if (n >= TRANSDUCER_ROWS) return;
    s_apTransducerChoices[n] = S_TRANSDUCER_pasGetTransducerName(static_cast<U8>(t));
    s_au32TransducerValues[n] = t;
    n++;
  };
  if (Flag("YICE")) {
    add(27);
    add(1);
  } else {
    add(TRANSDUCER_DEFAULT);
    for (U32 t : {17u, 18u, 4u, 1u}) {
      DB_TEXT_TABLE name = S_TRANSDUCER_pasGetTransducerName(static_cast<U8>(t));
      // Skips a type with no name table, no first text, or a first text that starts with byte 16.
      // The null tests must come first because the last one reads through both pointers.
      if (name == nullptr || name[0] == nullptr || static_cast<U8>(name[0][0]) == 16) continue;
      add(t);
    }
  }
  // n is the number of rows filled in this call; entries past it may be left from an earlier,
  // longer list and are not offered.
  U_MENU_bRegisterMainSelectorMenu(Connected_Transducer, Sonar, MENU_TRANSDUCER_SELECT, FCID("SSTS"), n,
                                   s_apTransducerChoices, s_au32TransducerValues, M_BASIC);
}

// Adding needs SMSU, while removing needs only the record that the extras are present, so they go
// away even when the super user has been switched off meanwhile. TRUE without SMSU does nothing,
// and a second FALSE in a row is ignored.
void vMenuSuperUserExtras(BOOLEAN bEnable) {
  if (bEnable && SuperUser()) {
    Selector(TRUE, Transmit_Power, MENU_TRANSMIT_POWER, "SSTP", s_aTxPower, s_au32TxPower, M_ADVANCED);
    Slider(TRUE, Transmit_Cycles, Sonar, MENU_TRANSMIT_CYCLES, "SSTC", &s_TxCyclesLimits, Auto, M_ADVANCED);
    ProgBar(TRUE, Palebar_Level, MENU_PALEBAR_LEVEL, "SSWF", &s_PalebarLimits, M_ADVANCED);
    ProgBar(TRUE, Cutoff_50kHz, MENU_50KHZ_CUTOFF, "SSN5", &CutoffLimits, M_ADVANCED);
    ProgBar(TRUE, Cutoff_83kHz, MENU_83KHZ_CUTOFF, "SSN8", &CutoffLimits, M_ADVANCED);
    ProgBar(TRUE, Cutoff_200kHz, MENU_200KHZ_CUTOFF, "SSN2", &CutoffLimits, M_ADVANCED);
    ProgBar(TRUE, Cutoff_455kHz, MENU_455KHZ_CUTOFF, "SSN4", &CutoffLimits, M_ADVANCED);
    Selector(TRUE, Bandwidth_50_83, MENU_BANDWIDTH_50_83, "SSW1", s_aBandwidth, s_au32Bandwidth, M_ADVANCED);
    Selector(TRUE, Bandwidth_200, MENU_BANDWIDTH_200, "SSW2", s_aBandwidth, s_au32Bandwidth, M_ADVANCED);
    Selector(TRUE, Bandwidth_SI, MENU_BANDWIDTH_SI, "SSW3", s_aBandwidth, s_au32Bandwidth, M_ADVANCED);
    s_bSuperUserMenusEnabled = TRUE;
  } else if (!bEnable && s_bSuperUserMenusEnabled) {
    // Must name every title registered above; one left out would stay on the tab after the flag is
    // cleared.
    for (DB_TEXT_TABLE t : {Transmit_Power, Transmit_Cycles, Palebar_Level, Cutoff_50kHz, Cutoff_83kHz, Cutoff_200kHz,
                            Cutoff_455kHz, Bandwidth_50_83, Bandwidth_200, Bandwidth_SI})
      U_MENU_bUnregisterMainMenuItem(t, Sonar);
    s_bSuperUserMenusEnabled = FALSE;
  }
}

// Clears all four sliders, then registers at most one, so the last call to this function or
// vMenu50kHzSensitivity decides what is shown. Beam 0x2 gives the 83 kHz slider without CHIRP,
// beam 0x20 the medium offset with it. Both store in SSS8, so the two modes share one value.
void vMenu83kHzSensitivity(BOOLEAN bEnable) {
  UnregisterSensitivitySliders();
  if (!bEnable) return;
  if (ChirpOn()) {
    if (HasBeam(0x20)) SensitivitySlider(Sensitivity_Medium, MENU_MED_SENSITIVITY, "SSS8");
  } else if (HasBeam(0x2)) {
    SensitivitySlider(Sensitivity_83kHz, MENU_83KHZ_SENSITIVITY, "SSS8");
  }
}
void vMenu50kHzSensitivity(BOOLEAN bEnable) {
  UnregisterSensitivitySliders();
  if (!bEnable) return;
  if (ChirpOn()) {
    if (HasBeam(0x10)) SensitivitySlider(Sensitivity_Low, MENU_LOW_SENSITIVITY, "SSS5");
  } else if (HasBeam(0x4)) {
    SensitivitySlider(Sensitivity_50kHz, MENU_50KHZ_SENSITIVITY, "SSS5");
  }
}
// Handles its two titles itself. TRUE removes the title of the other CHIRP mode before registering
// its own, so the two rows do not stand side by side; both store in SSS4.
void vMenu455kHzSensitivity(BOOLEAN bEnable) {
  const BOOLEAN chirp = ChirpOn();
  if (!bEnable) {
    U_MENU_bUnregisterMainMenuItem(chirp ? Sensitivity_High_455 : Sensitivity_455kHz, Sonar);
    return;
  }
  if (chirp) {
    U_MENU_bUnregisterMainMenuItem(Sensitivity_455kHz, Sonar);
    if (HasBeam(0x80)) SensitivitySlider(Sensitivity_High_455, MENU_HIGH_455_SENSITIVITY, "SSS4");
  } else {
    U_MENU_bUnregisterMainMenuItem(Sensitivity_High_455, Sonar);
    if (HasBeam(0x308)) SensitivitySlider(Sensitivity_455kHz, MENU_455KHZ_QB_SENSITIVITY, "SSS4");
  }
}
void vMenu83kHzSensitivity(void) { vMenu83kHzSensitivity(TRUE); }
void vMenu50kHzSensitivity(void) { vMenu50kHzSensitivity(TRUE); }
void vMenu455kHzSensitivity(void) { vMenu455kHzSensitivity(TRUE); }

// A hot item belongs to one view and split, so it is registered once per pair in All2DViews and
// must be removed with the same pairs.
void vMenu2DSonarColors(BOOLEAN bEnable) {
  for (const VIEW_AND_SPLIT& v : All2DViews) {
    if (bEnable)
      U_MENU_bRegisterHotIconSelectorMenu(Sonar_Colors, &sonar_palette_icon, MENU_SONAR_COLORS, FCID("SSPL"),
                                          COUNT(s_au32Palettes), s_apPaletteIcons, s_au32Palettes, M_BASIC, v.eView,
                                          v.eSplit);
    else U_MENU_bUnregisterHotMenuItem(Sonar_Colors, v.eView, v.eSplit);
  }
}

void vMenuChartSpeed(BOOLEAN bEnable) {
  for (const VIEW_AND_SPLIT* list : {All2DViews, AllSideViews, AllNadiviewViews}) {
    // Inside the braces the three arrays have become plain pointers, so their lengths are found by
    // comparing addresses. A fourth list would need its own test here, or it would be walked with
    // ALL_NADIVIEW_VIEWS.
    const U32 n = list == All2DViews ? ALL_2D_VIEWS : list == AllSideViews ? ALL_SIDE_VIEWS : ALL_NADIVIEW_VIEWS;
    for (U32 k = 0; k < n; k++) {
      if (bEnable)
        U_MENU_bRegisterHotProgBarMenu(Chart_Speed, &chart_speed_icon, MENU_SONAR_SPEED, FCID("SSSP"),
                                       &s_ChartSpeedLimits, nullptr, nullptr, nullptr, M_BASIC, list[k].eView,
                                       list[k].eSplit);
      else U_MENU_bUnregisterHotMenuItem(Chart_Speed, list[k].eView, list[k].eSplit);
    }
  }
}

void vMenuSensitivity(BOOLEAN bEnable) {
  for (const VIEW_AND_SPLIT& v : All2DViews) {
    if (bEnable) {
      U_MENU_bRegisterHotProgBarMenu(Sensitivity, &sensitivity_icon, MENU_SENSITIVITY, FCID("SSS2"),
                                     &s_SensitivityLimits, nullptr, nullptr, nullptr, M_BASIC, v.eView, v.eSplit);
      U_MENU_bRegisterHotProgBarMenu(Contrast, &sensitivity_icon, MENU_SONAR_2D_CONTRAST, FCID("S2SG"),
                                     &s_ContrastLimits, nullptr, nullptr, nullptr, M_BASIC, v.eView, v.eSplit);
    } else {
      U_MENU_bUnregisterHotMenuItem(Sensitivity, v.eView, v.eSplit);
      U_MENU_bUnregisterHotMenuItem(Contrast, v.eView, v.eSplit);
    }
  }
  // FALSE also clears a Contrast row on the Sonar tab, which this function does not register
  // itself; s_menu_2d.h shares the title with the transducer enable logic.
  if (!bEnable) U_MENU_bUnregisterMainMenuItem(Contrast, Sonar);
}

// FALSE clears the item from all three views without reading YICE, since the flag may differ from
// what it was when the item was registered.
void vMenuBottomLockZoom(BOOLEAN bEnable) {
  if (!bEnable) {
    U_MENU_bUnregisterHotMenuItem(Bottom_Lock, SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    U_MENU_bUnregisterHotMenuItem(Bottom_Lock, SONAR_ZOOM_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    U_MENU_bUnregisterHotMenuItem(Bottom_Lock, SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_RIGHT_WINDOW);
    return;
  }
  auto reg = [](MENU_USER_LEVEL level, LAYER_ID view, SPLIT_WINDOW_TYPE split) {
    U_MENU_bRegisterHotSelectorMenu(Bottom_Lock, &bottom_lock_icon, MENU_SONAR_BOTTOM_LOCK_ZOOM, FCID("SSBL"),
                                    COUNT(s_au32OffOn), s_aOffOn, s_au32OffOn, level, view, split);
  };
  if (Flag("YICE")) {
    reg(M_ADVANCED, SONAR_ZOOM_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    reg(M_ADVANCED, SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_RIGHT_WINDOW);
  } else {
    reg(M_BASIC, SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  }
}

// The two actions are registered when the caller enables them, SSBL (bottom lock) is off and YICE
// is set; any other combination unregisters them. With bottom lock on, even TRUE therefore removes
// them. Both flags are read at the moment of the call.
void vHandlResetBottomAndShowCursorMenu(BOOLEAN bEnable) {
  ZoomActions(bEnable && !Flag("SSBL") && Flag("YICE") ? TRUE : FALSE);
}
