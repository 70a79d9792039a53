/*
 * Builds and removes the radar's menu entries: the hot menus of the two radar panes, the Radar
 * tree under Accessories and the floating settings and presentation menus. Pulse and CHIRP radars
 * have separate setup functions, which share the text tables, the choice lists and many database
 * ids. Most entries are tied to a four-character database id or to a handler function, so the code
 * here mainly decides which entries exist for the present model, transmit state, markers and
 * blanked sector. Setup functions generally remove old entries before they register new ones, and
 * atomic flags record which parts stand. The Installation helpers add entries only while the
 * Installation flag is set, so that flag must be set before they are called to build and cleared
 * before they are called to remove.
 */
#include "radar/t_radar_menus.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "base/layer_id.h"
#include "base/menu_priority.h"
#include "core/service/l_sema.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "core/service/log_me.h"
#include "gfx/icons_generated.h"
#include "gfx/view/u_view.h"
#include "radar/t_radar.h"
#include "radar/t_radar_cursor.h"
#include "radar/t_radar_draw.h"
#include "radar/u_radar.h"
#include "radar/u_radar_server.h"
#include "ui/menu/menu_texts.h"
#include "ui/menu/u_menu.h"

namespace radar_menu_text {
TABLE Radar = U_WSTRING_ENGLISH_TEXTS("Radar");
TABLE Range = U_WSTRING_ENGLISH_TEXTS("Range");
TABLE Gain = U_WSTRING_ENGLISH_TEXTS("Gain");
TABLE STC = U_WSTRING_ENGLISH_TEXTS("STC");
TABLE FTC = U_WSTRING_ENGLISH_TEXTS("FTC");
TABLE Interference_Rejection = U_WSTRING_ENGLISH_TEXTS("Interference Rejection");
TABLE Radar_Colors = U_WSTRING_ENGLISH_TEXTS("Radar Colors");
TABLE Range_Rings = U_WSTRING_ENGLISH_TEXTS("Range Rings");
TABLE Timed_Transmit = U_WSTRING_ENGLISH_TEXTS("Timed Transmit");
}  // namespace radar_menu_text

namespace {

// One text pointer per language. An array of this type decays to the pointer form that the menu
// calls and the DB_TEXT_TABLE lists take.
typedef const char* const MENU_TEXT[DB_LANGUAGE_COUNT];
#define RADAR_MENU_TEXT(name, text) MENU_TEXT name = U_WSTRING_ENGLISH_TEXTS(text)

// Hot menus.
RADAR_MENU_TEXT(kStartTransmission, "Start Transmission");
RADAR_MENU_TEXT(kStartTimedTransmission, "Start Timed Transmission");
RADAR_MENU_TEXT(kStopTransmission, "Stop Radar Transmission");
// A reference, not a copy: kStc and radar_menu_text::STC are one table at one address. The same
// holds for the other MENU_TEXT& names below.
MENU_TEXT& kStc = radar_menu_text::STC;
MENU_TEXT& kGain = radar_menu_text::Gain;
MENU_TEXT& kFtc = radar_menu_text::FTC;
MENU_TEXT& kRange = radar_menu_text::Range;
MENU_TEXT& kRadar = radar_menu_text::Radar;
RADAR_MENU_TEXT(kSettings, "Settings");
RADAR_MENU_TEXT(kMode, "Mode");
RADAR_MENU_TEXT(kPresentation, "Presentation");
RADAR_MENU_TEXT(kCreateEblVrm1, "Create EBL/VRM1");
RADAR_MENU_TEXT(kCreateEblVrm2, "Create EBL/VRM2");
RADAR_MENU_TEXT(kEditEblVrm, "Edit EBL/VRM");
RADAR_MENU_TEXT(kDeleteEblVrm, "Delete EBL/VRM");
RADAR_MENU_TEXT(kOne, "1");
RADAR_MENU_TEXT(kTwo, "2");
// The accessory tree.
RADAR_MENU_TEXT(kTransmissionTime, "Transmission Time");
RADAR_MENU_TEXT(kStandbyTime, "Standby Time");
RADAR_MENU_TEXT(kInstallation, "Installation");
MENU_TEXT& kInterferenceRejection = radar_menu_text::Interference_Rejection;
MENU_TEXT& kRadarColors = radar_menu_text::Radar_Colors;
RADAR_MENU_TEXT(kAisOverlay, "Ais Overlay");
MENU_TEXT& kRangeRings = radar_menu_text::Range_Rings;
RADAR_MENU_TEXT(kBearingScale, "Bearing Scale");
RADAR_MENU_TEXT(kTune, "Tune");
RADAR_MENU_TEXT(kTriggerDelay, "Trigger Delay");
RADAR_MENU_TEXT(kMainBangSuppression, "Main Bang Suppression");
RADAR_MENU_TEXT(kSectorBlanking, "Sector Blanking");
RADAR_MENU_TEXT(kClearBlankSector, "Clear Blank Sector");
RADAR_MENU_TEXT(kAdjustHeadingLine, "Adjust Heading Line");
RADAR_MENU_TEXT(kParkAntenna, "Park Antenna");
RADAR_MENU_TEXT(kAutoTune, "Auto Tune");
RADAR_MENU_TEXT(kManualTune, "Manual Tune");
RADAR_MENU_TEXT(kFine, "Fine");
RADAR_MENU_TEXT(kCoarse, "Coarse");
MENU_TEXT& kTimedTransmit = radar_menu_text::Timed_Transmit;
RADAR_MENU_TEXT(kTransmitCycles, "Transmit Cycles");
RADAR_MENU_TEXT(kRadarRecording, "Radar Recording");
RADAR_MENU_TEXT(kColorGain, "Color Gain");
RADAR_MENU_TEXT(kSea, "Sea");
RADAR_MENU_TEXT(kRain, "Rain");
RADAR_MENU_TEXT(kColorPalette, "Color Palette");
RADAR_MENU_TEXT(kHeadingVector, "Heading Vector");
RADAR_MENU_TEXT(kGainGauge, "Gain Gauge");
RADAR_MENU_TEXT(kAuto, "Auto");
// Choices.
RADAR_MENU_TEXT(kOff, "Off");
RADAR_MENU_TEXT(kOn, "On");
RADAR_MENU_TEXT(kLow, "Low");
RADAR_MENU_TEXT(kMedium, "Medium");
RADAR_MENU_TEXT(kHigh, "High");
RADAR_MENU_TEXT(kPalette1, "Palette 1");
RADAR_MENU_TEXT(kPalette2, "Palette 2");
RADAR_MENU_TEXT(kPalette3, "Palette 3");
RADAR_MENU_TEXT(k10Scans, "10 scans");
RADAR_MENU_TEXT(k20Scans, "20 scans");
RADAR_MENU_TEXT(k30Scans, "30 scans");
RADAR_MENU_TEXT(k3Minutes, "3 Minutes");
RADAR_MENU_TEXT(k5Minutes, "5 Minutes");
RADAR_MENU_TEXT(k10Minutes, "10 Minutes");
RADAR_MENU_TEXT(k15Minutes, "15 Minutes");
RADAR_MENU_TEXT(kHarbor, "Harbor");
RADAR_MENU_TEXT(kCoastal, "Coastal");
RADAR_MENU_TEXT(kOffshore, "Offshore");
RADAR_MENU_TEXT(kWeather, "Weather");
RADAR_MENU_TEXT(kStandby, "Standby");
RADAR_MENU_TEXT(kTransmit, "Transmit");
// The super-user entries: plain English in every language.
RADAR_MENU_TEXT(kSetupTelnet, "Setup Telnet To Radar");
RADAR_MENU_TEXT(kWriteYv, "Write Product Code Yv");
RADAR_MENU_TEXT(kWriteRym, "Write Product Code RYM");
RADAR_MENU_TEXT(kReadNvm, "Read NVM");
RADAR_MENU_TEXT(kSetIpStatic, "Set Ip Static");
RADAR_MENU_TEXT(kSetIpDhcp, "Set Ip DHCP");
// The pulse ranges.
RADAR_MENU_TEXT(kR0, "0.125nm");
RADAR_MENU_TEXT(kR1, "0.25nm");
RADAR_MENU_TEXT(kR2, "0.5nm");
RADAR_MENU_TEXT(kR3, "0.75nm");
RADAR_MENU_TEXT(kR4, "1nm");
RADAR_MENU_TEXT(kR5, "1.5nm");
RADAR_MENU_TEXT(kR6, "2nm");
RADAR_MENU_TEXT(kR7, "3nm");
RADAR_MENU_TEXT(kR8, "4nm");
RADAR_MENU_TEXT(kR9, "6nm");
RADAR_MENU_TEXT(kR10, "8nm");
RADAR_MENU_TEXT(kR11, "12nm");
RADAR_MENU_TEXT(kR12, "16nm");
RADAR_MENU_TEXT(kR13, "24nm");
RADAR_MENU_TEXT(kR14, "32nm");
RADAR_MENU_TEXT(kR15, "36nm");
RADAR_MENU_TEXT(kR16, "48nm");
// Text i labels value i of s_RangeValues.pulse, so the order here must follow
// s_RadarRangeInNMTable. A radar that offers fewer ranges gets the first entries of both arrays.
const DB_TEXT_TABLE kPulseRangeTexts[17] = {kR0, kR1, kR2, kR3, kR4, kR5, kR6, kR7, kR8,
                                            kR9, kR10, kR11, kR12, kR13, kR14, kR15, kR16};

// In the choice lists that follow, the text at index i is shown for the value at index i, and that
// value is what goes with the database id. Texts and values must be changed together, along with
// the count passed at each registration.
const DB_TEXT_TABLE kOffOn[2] = {kOff, kOn};
const U32 kOffOnValues[2] = {0, 1};
const DB_TEXT_TABLE kInterference[4] = {kOff, kLow, kMedium, kHigh};
const U32 kInterferenceValues[4] = {0, 1, 2, 3};
const DB_TEXT_TABLE kPalettes[3] = {kPalette1, kPalette2, kPalette3};
// Palette choices count from 1, not 0: "Palette 1" stands for 1. The CHIRP icon list further down
// uses the same "SRRC" id with values 1 to 5.
const U32 kPaletteValues[3] = {1, 2, 3};
const DB_TEXT_TABLE kCycles[3] = {k10Scans, k20Scans, k30Scans};
// The number of scans itself is the value, not an index: "20 scans" stands for 20.
const U32 kCycleValues[3] = {10, 20, 30};
const DB_TEXT_TABLE kStandbyTimes[4] = {k3Minutes, k5Minutes, k10Minutes, k15Minutes};
// Minutes as such: the fourth choice, "15 Minutes", stands for 15 and not for 3.
const U32 kStandbyTimeValues[4] = {3, 5, 10, 15};
const DB_TEXT_TABLE kModes[4] = {kHarbor, kCoastal, kOffshore, kWeather};
// Each value must stay equal to its index, because T_RADAR_vSettingsEvivereMenu indexes kModes
// directly with the "SRMO" value.
const U32 kModeValues[4] = {0, 1, 2, 3};
const DB_TEXT_TABLE kTransmission[2] = {kStandby, kTransmit};
const U32 kTransmissionValues[2] = {0, 1};
// Labels for the edit and delete lists when both markers are placed; choice "1" goes with handler
// 0 of the arrays in T_RADAR_vSetupEblVrmMenus, "2" with handler 1.
const DB_TEXT_TABLE kOneTwo[2] = {kOne, kTwo};
const ICON* const kPaletteIcons[5] = {&Radar_Palette1_icon, &Radar_Palette2_icon, &Radar_Palette3_icon,
                                      &Radar_Palette4_icon, &Radar_Palette5_icon};
const U32 kPaletteIconValues[5] = {1, 2, 3, 4, 5};

// Sub-menu choice lists (the entry's text and the sub-menu it opens are the same table).
const DB_TEXT_TABLE kRadarMenu[1] = {kRadar};
const DB_TEXT_TABLE kInstallationMenu[1] = {kInstallation};
const DB_TEXT_TABLE kTuneMenu[1] = {kTune};
const DB_TEXT_TABLE kManualTuneMenu[1] = {kManualTune};
const DB_TEXT_TABLE kTriggerDelayMenu[1] = {kTriggerDelay};
const DB_TEXT_TABLE kMainBangMenu[1] = {kMainBangSuppression};

// Makes a two-entry limits table: the first entry carries the lo to hi range, the second is all
// zeros. Sliders are given the whole array, so both entries belong to the table.
#define RADAR_LIMITS(name, lo, hi) const MENU_LIMITS name[2] = {{U_NONE, lo, hi, 1.0f}, {U_NONE, 0.0f, 0.0f, 0.0f}}
RADAR_LIMITS(aSTCLimits, 0.0f, 255.0f);
RADAR_LIMITS(aLimits, 0.0f, 255.0f);
RADAR_LIMITS(aFTCLimits, 0.0f, 8.0f);
RADAR_LIMITS(aMBSLimits, 0.0f, 255.0f);
RADAR_LIMITS(aTriggerDelayLimits, 0.0f, 255.0f);
RADAR_LIMITS(aParkAntennaLimits, 0.0f, 360.0f);
RADAR_LIMITS(aTransDelayOffsetLimits, 0.0f, 60.0f);
RADAR_LIMITS(aStandbyDelayOffsetLimits, 0.0f, 60.0f);
RADAR_LIMITS(aInterferenceRejectionLimits, 0.0f, 5.0f);
// The CHIRP settings run from 0 to 100, while the pulse sliders on the same ids "CRGN" and "CRSC"
// run to 255, and "SRFC" runs to 8 there. The scale of a stored value therefore depends on the
// kind of radar.
RADAR_LIMITS(aQuantumLimits, 0.0f, 100.0f);

// The view and split a hot menu entry is registered under. Removal passes the same pair, so an
// entry has to be taken away once for each pane it was added to.
struct Pane {
  LAYER_ID view;
  SPLIT_WINDOW_TYPE split;
};
// The radar alone in the full window, and the radar in the right half beside the chart. Every hot
// menu loop runs over both, so the two panes offer the same entries.
constexpr Pane kPanes[2] = {{RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW}, {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW}};

// TRUE from the moment the pulse Installation sub-menu is registered until its removal begins. The
// tune, main bang, park antenna and sector functions add entries under Installation only while it
// is set.
std::atomic<BOOLEAN> s_bInstallationMenuSetup{FALSE};
// Tells whether the CHIRP standby/transmit selector is registered, so that repeated calls to
// T_RADAR_vChirpTransmitSelector(TRUE) add it once.
std::atomic<BOOLEAN> s_bTransmitMenuSetup{FALSE};
// Set once the AIS overlay entry has been added; it makes later calls of T_RADAR_vAisMenuCheck
// return at once until the accessory tree is removed or the flags are reset.
std::atomic<BOOLEAN> s_bIsAisMenuSetup{FALSE};
std::atomic<BOOLEAN> s_bTelnetAllowed{FALSE};

// The range selector values: the range in nautical miles as the bits of a float ("CRRG").
struct RangeValues {
  U32 pulse[17];
  U32 chirp[16];
  // memcpy keeps the bit pattern of the float, where an assignment would convert the number: 1.5f
  // becomes 0x3FC00000 and not 1. The copy is made once, during static initialisation.
  RangeValues() {
    for (U32 i = 0; i < 17; ++i) std::memcpy(&pulse[i], &s_RadarRangeInNMTable[i], 4);
    for (U32 i = 0; i < 16; ++i) std::memcpy(&chirp[i], &s_RadarRangeInNMTable_Chirp[i], 4);
  }
};
const RangeValues s_RangeValues;
// Sixteen icons, parallel to s_RangeValues.chirp: icon i stands for chirp[i]. The count 16 is
// repeated where the selector is registered.
const ICON* const kChirpRangeIcons[16] = {
    &Yv_Radar_Range_1_16nm, &Yv_Radar_Range_1_8nm, &Yv_Radar_Range_1_4nm, &Yv_Radar_Range_3_8nm,
    &Yv_Radar_Range_1_2nm,  &Yv_Radar_Range_3_4nm, &Yv_Radar_Range_1nm,   &Yv_Radar_Range_1_12nm,
    &Yv_Radar_Range_2nm,    &Yv_Radar_Range_3nm,   &Yv_Radar_Range_4nm,   &Yv_Radar_Range_6nm,
    &Yv_Radar_Range_8nm,    &Yv_Radar_Range_12nm,  &Yv_Radar_Range_16nm,  &Yv_Radar_Range_24nm,
};

// Reads the model code from the database at each call. The result starts at 0, which is what a
// failed fetch gives if it writes nothing. The marker menus use T_RADAR_DRAW_u32Model instead.
U32 Model(void) {
  U32 v = 0;
  H_DATABASE_bFetchU32(FCID("SRMC"), &v, nullptr, nullptr);
  return v;
}
// True only when the value was fetched and is not zero, so a missing value and a stored 0 look the
// same to the caller. The array reference accepts exactly four characters plus the terminator; an
// id of another length does not compile.
bool Fetch(const char (&id)[5]) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr) && v != 0;
}
// Looks at the range of marker m alone, not at its bearing. NaN is the one value that differs from
// itself, so v == v rejects it; with that, the test works whether the not-placed constant is an
// ordinary number or NaN.
bool Placed(U32 m) {
  const float v = T_RADAR_DRAW_fVrm(m);
  return v == v && v != RADAR_MARKER_NOT_PLACED;
}

// Clears the hot entries of both kinds of radar, so a change from pulse to CHIRP or back leaves
// none of the former kind behind. Results are ignored because only some of the entries are
// registered at a time. The marker entries are not in the list; they are handled by
// T_RADAR_vSetupEblVrmMenus and T_RADAR_vSetupChirpMenus.
void RemoveHotEntries(void) {
  static const DB_TEXT_TABLE kAll[] = {kStopTransmission, kStartTransmission, kStartTimedTransmission, kStc,
                                       kGain, kFtc, kRange, kRadar, kMode, kPresentation, kSettings};
  for (const Pane& p : kPanes)
    for (DB_TEXT_TABLE t : kAll) U_MENU_bUnregisterHotMenuItem(t, p.view, p.split);
}

// Mind the argument order: sub-menu removal takes the parent first and the entry second, while
// sub-menu registration takes the entry first. Main menu calls take the entry first in both
// directions. Removes only the direct children named, so deeper levels have to be cleared by
// separate calls.
void RemoveTree(const DB_TEXT_TABLE* names, U32 count, DB_TEXT_TABLE parent) {
  for (U32 i = 0; i < count; ++i) U_MENU_bUnregisterSubMenuItem(parent, names[i]);
}

}  // namespace

// Rebuilds the marker entries from which markers are placed, so it has to run again after a marker
// is created or deleted. With none placed only "Create EBL/VRM1" appears. With marker 1 alone
// there are Edit and Delete, plus "Create EBL/VRM2" on a radar that is not CHIRP. With marker 2
// alone, Create 1 stands beside Edit and Delete. With both, Edit and Delete become lists.
void T_RADAR_vSetupEblVrmMenus(void) {
  const bool bChirp = U_RADAR_SERVER_CHIRP_bIsQuantumRadar(T_RADAR_DRAW_u32Model()) != 0;
  const bool b1 = Placed(0), b2 = Placed(1);
  // Ordered like kOneTwo: index 0 acts on marker 1, index 1 on marker 2.
  static const MENU_FUNCTION kEdit[2] = {T_RADAR_vHandleEditEblVrm1, T_RADAR_vHandleEditEblVrm2};
  static const MENU_FUNCTION kDelete[2] = {T_RADAR_vHandleDeleteEblVrm1, T_RADAR_vHandleDeleteEblVrm2};
  for (const Pane& p : kPanes) {
    // All four go first, because the set registered last time may differ from the one needed now
    // and nothing here remembers it.
    for (DB_TEXT_TABLE t : {kCreateEblVrm1, kCreateEblVrm2, kEditEblVrm, kDeleteEblVrm})
      U_MENU_bUnregisterHotMenuItem(t, p.view, p.split);
    if (!b1)
      U_MENU_bRegisterHotActionMenu(kCreateEblVrm1, nullptr, MENU_RADAR_CREATEEBLVRM1, T_RADAR_vHandleEblVrm1, FALSE,
                                    M_BASIC, p.view, p.split);
    // On a CHIRP radar the second marker is never offered from here, even when the first is
    // placed.
    if (b1 && !b2 && !bChirp)
      U_MENU_bRegisterHotActionMenu(kCreateEblVrm2, nullptr, MENU_RADAR_CREATEEBLVRM2, T_RADAR_vHandleEblVrm2, FALSE,
                                    M_BASIC, p.view, p.split);
    if (b1 && b2) {
      U_MENU_bRegisterHotActionListMenu(kEditEblVrm, nullptr, MENU_RADAR_EDITEBLVRM, kOneTwo, kEdit, 2, M_BASIC,
                                        p.view, p.split, 0, nullptr);
      U_MENU_bRegisterHotActionListMenu(kDeleteEblVrm, nullptr, MENU_RADAR_DELETEEBLVRM, kOneTwo, kDelete, 2, M_BASIC,
                                        p.view, p.split, 0, nullptr);
    } else if (b1 || b2) {
      U_MENU_bRegisterHotActionMenu(kEditEblVrm, nullptr, MENU_RADAR_EDITEBLVRM, T_RADAR_vHandleEditEblVrm, FALSE,
                                    M_BASIC, p.view, p.split);
      U_MENU_bRegisterHotActionMenu(kDeleteEblVrm, nullptr, MENU_RADAR_DELETEEBLVRM, T_RADAR_vHandleDeleteEblVrm,
                                    FALSE, M_BASIC, p.view, p.split);
    }
  }
}

// Swaps the start and stop entries of the pulse radar. It removes the opposite entries itself, so
// it can be called on a change of transmit state without a full T_RADAR_vSetupMenus. Stop is also
// offered under Accessories while transmitting; the two start entries exist only as hot menus.
void T_RADAR_MENUS_vOfferTransmission(BOOLEAN bTransmitting) {
  if (bTransmitting)
    U_MENU_bRegisterMainActionMenu(kStopTransmission, menu_text::Accessories, MENU_RADAR_STOP_TRANS,
                                   T_RADAR_vToggleStopTransmission, FALSE, M_BASIC);
  for (const Pane& p : kPanes) {
    if (bTransmitting) {
      U_MENU_bRegisterHotActionMenu(kStopTransmission, &Radar_StopTransmit_icon, MENU_RADAR_XMSTOP_TRANS,
                                    T_RADAR_vToggleStopTransmission, FALSE, M_BASIC, p.view, p.split);
      U_MENU_bUnregisterHotMenuItem(kStartTransmission, p.view, p.split);
      U_MENU_bUnregisterHotMenuItem(kStartTimedTransmission, p.view, p.split);
    } else {
      U_MENU_bRegisterHotActionMenu(kStartTransmission, &Radar_StartTransmit_icon, MENU_RADAR_XMSTART_TRANS,
                                    T_RADAR_vToggleStartTransmission, FALSE, M_BASIC, p.view, p.split);
      U_MENU_bRegisterHotActionMenu(kStartTimedTransmission, &Radar_StartTransmit_icon, MENU_RADAR_XMSTART_TIMED_TRANS,
                                    T_RADAR_vToggleTimedTransmission, FALSE, M_BASIC, p.view, p.split);
      U_MENU_bUnregisterHotMenuItem(kStopTransmission, p.view, p.split);
    }
  }
  if (!bTransmitting) U_MENU_bUnregisterMainMenuItem(kStopTransmission, menu_text::Accessories);
}

// Sets up the pulse hot menus from nothing: old entries out, transmit entries, then sliders and
// the range selector for each pane, and the marker entries last.
void T_RADAR_vSetupMenus(void) {
  RemoveHotEntries();
  // When "CRXT" is set but "CRXM" is not, "CRXM" is switched on first. The fetch on the next line
  // comes after this write, and its result decides between the start and stop entries.
  if (Fetch("CRXT") && !Fetch("CRXM")) H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), TRUE, P_NORMAL);
  const bool bTransmitting = Fetch("CRXM");
  U32 u32Ranges = U_RADAR_u32OfferedRanges(Model());
  // The upper bound also keeps the selector inside the 17 entries of kPulseRangeTexts and
  // s_RangeValues.pulse. With the fallback of 14 the last choice is index 13, "24nm".
  if (u32Ranges == 0 || u32Ranges > 17) u32Ranges = 14;  // a pulse code of no table: the first 14
  T_RADAR_MENUS_vOfferTransmission(bTransmitting ? TRUE : FALSE);
  for (const Pane& p : kPanes) {
    U_MENU_bRegisterHotSliderMenu(kStc, &RadarQuickreel_icon_STC, MENU_RADAR_XMSEA_CLUTTER, FCID("CRSC"), aSTCLimits,
                                  nullptr, nullptr, nullptr, M_BASIC, p.view, p.split);
    U_MENU_bRegisterHotSliderMenu(kGain, &RadarQuickreel_icon_Gain_2b, MENU_RADAR_XMGAIN, FCID("CRGN"), aLimits,
                                  nullptr, nullptr, nullptr, M_BASIC, p.view, p.split);
    U_MENU_bRegisterHotSliderMenu(kFtc, &RadarQuickreel_icon_FTC, MENU_RADAR_XMFTC, FCID("SRFC"), aFTCLimits, nullptr,
                                  nullptr, nullptr, M_BASIC, p.view, p.split);
    U_MENU_bRegisterHotSelectorMenu(kRange, &RadarQuickreel_icon_Range_32bit, MENU_RADAR_XMRANGE, FCID("CRRG"),
                                    u32Ranges, kPulseRangeTexts, s_RangeValues.pulse, M_BASIC, p.view, p.split);
  }
  T_RADAR_vSetupEblVrmMenus();
}

// Adds or removes the CHIRP Standby/Transmit selector, which works on "CRXM" directly instead of
// through start and stop handlers. Adding is skipped when the flag says it is there; removing runs
// regardless of the flag.
void T_RADAR_vChirpTransmitSelector(BOOLEAN bOn) {
  if (bOn) {
    if (s_bTransmitMenuSetup.load()) return;
    for (const Pane& p : kPanes)
      U_MENU_bRegisterHotSelectorMenu(kRadar, &Radar_StartTransmit_icon, MENU_RADAR_XMSTART_TRANS, FCID("CRXM"), 2,
                                      kTransmission, kTransmissionValues, M_BASIC, p.view, p.split);
    s_bTransmitMenuSetup = TRUE;
  } else {
    for (const Pane& p : kPanes) U_MENU_bUnregisterHotMenuItem(kRadar, p.view, p.split);
    s_bTransmitMenuSetup = FALSE;
  }
}

// Sets up the CHIRP hot menus. Everything is removed before the state is looked at, so a call made
// while the radar is below the ready state leaves both panes without these entries, and a later
// call in the ready state fills them.
void T_RADAR_vSetupChirpMenus(void) {
  RemoveHotEntries();
  // T_RADAR_vSetupEblVrmMenus would clear these too, but it is not reached when the state check
  // below returns early.
  for (const Pane& p : kPanes)
    for (DB_TEXT_TABLE t : {kCreateEblVrm1, kCreateEblVrm2, kEditEblVrm, kDeleteEblVrm})
      U_MENU_bUnregisterHotMenuItem(t, p.view, p.split);
  // Left TRUE, the flag would make the T_RADAR_vChirpTransmitSelector(TRUE) call below return
  // without registering anything.
  s_bTransmitMenuSetup = FALSE;  // the removal above took the selector too
  if (T_RADAR_u32State() < RADAR_STATE_READY) return;
  T_RADAR_vChirpTransmitSelector(TRUE);
  for (const Pane& p : kPanes) {
    U_MENU_bRegisterHotActionMenu(kSettings, nullptr, MENU_RADAR_CHIRP_SETTINGS, T_RADAR_vSettingsEvivereMenu, FALSE,
                                  M_BASIC, p.view, p.split);
    U_MENU_bRegisterHotSelectorMenu(kMode, nullptr, MENU_RADAR_CHIRP_MODE, FCID("SRMO"), 4, kModes, kModeValues,
                                    M_BASIC, p.view, p.split);
    // Always offers all 16 ranges, shown as icons; unlike the pulse selector, it does not ask for
    // the number the model supports.
    U_MENU_bRegisterHotIconSelectorMenu(kRange, &RadarQuickreel_icon_Range_32bit, MENU_RADAR_XMRANGE, FCID("CRRG"), 16,
                                        kChirpRangeIcons, s_RangeValues.chirp, M_BASIC, p.view, p.split);
    U_MENU_bRegisterHotActionMenu(kPresentation, nullptr, MENU_RADAR_CHIRP_PRESENTATION,
                                  T_RADAR_vPresentationEvivereMenu, FALSE, M_BASIC, p.view, p.split);
  }
  T_RADAR_vSetupEblVrmMenus();
}

// Removes the Tune branch and builds it again for the current model. With the Installation flag
// clear it stops after the removal, and T_RADAR_vSetupAccessoryMenu relies on this to take the
// branch down.
void T_RADAR_vAddTuneMenu(void) {
  // From the leaves upward: the children of Manual Tune, then Manual Tune and Auto Tune, and Tune
  // itself last, so that no parent goes before its children.
  U_MENU_bUnregisterSubMenuItem(kManualTune, kFine);
  U_MENU_bUnregisterSubMenuItem(kManualTune, kCoarse);
  U_MENU_bUnregisterSubMenuItem(kTune, kManualTune);
  U_MENU_bUnregisterSubMenuItem(kTune, kAutoTune);
  U_MENU_bUnregisterSubMenuItem(kInstallation, kTune);
  if (!s_bInstallationMenuSetup.load()) return;
  const U32 model = Model();
  U_MENU_bRegisterSubMenuSubMenu(kTune, kInstallation, nullptr, MENU_PRIORITY_0, kTuneMenu, kTuneMenu, nullptr, 1,
                                 M_BASIC);
  U_MENU_bRegisterSubMenuActionMenu(kAutoTune, kTune, nullptr, MENU_PRIORITY_0, T_RADAR_vHandleAutoTune, FALSE, M_BASIC);
  // Only model codes 10 and 14 get the fine and coarse sliders; other models have Auto Tune alone.
  if (model == 10 || model == 14) {
    U_MENU_bRegisterSubMenuSubMenu(kManualTune, kTune, nullptr, MENU_PRIORITY_1, kManualTuneMenu, kManualTuneMenu,
                                   nullptr, 1, M_BASIC);
    U_MENU_bRegisterSubMenuSliderMenu(kFine, kManualTune, nullptr, MENU_PRIORITY_0, FCID("SRFT"), aLimits, nullptr,
                                      nullptr, nullptr, M_BASIC);
    U_MENU_bRegisterSubMenuSliderMenu(kCoarse, kManualTune, nullptr, MENU_PRIORITY_1, FCID("SRCT"), aLimits, nullptr,
                                      nullptr, nullptr, M_BASIC);
  }
}

// Works like T_RADAR_vAddTuneMenu: remove, then rebuild if the Installation flag is set. Models
// other than 10 and 14 end up without the branch, so a change of model also clears an old one.
void T_RADAR_vAddMainBangSuppressionMenu(void) {
  // kMainBangSuppression names both the sub-menu and the slider inside it. This loop removes the
  // slider, with the sub-menu as its parent; the next call removes the sub-menu from Installation.
  for (DB_TEXT_TABLE t : {kStc, kGain, kMainBangSuppression}) U_MENU_bUnregisterSubMenuItem(kMainBangSuppression, t);
  U_MENU_bUnregisterSubMenuItem(kInstallation, kMainBangSuppression);
  if (!s_bInstallationMenuSetup.load()) return;
  const U32 model = Model();
  if (model != 10 && model != 14) return;
  U_MENU_bRegisterSubMenuSubMenu(kMainBangSuppression, kInstallation, nullptr, MENU_PRIORITY_2, kMainBangMenu,
                                 kMainBangMenu, nullptr, 1, M_BASIC);
  // STC and gain repeat the hot menu sliders on the same ids, "CRSC" and "CRGN", so both places
  // work on one stored value.
  U_MENU_bRegisterSubMenuSliderMenu(kStc, kMainBangSuppression, nullptr, MENU_PRIORITY_0, FCID("CRSC"), aSTCLimits,
                                    nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(kGain, kMainBangSuppression, nullptr, MENU_PRIORITY_1, FCID("CRGN"), aLimits,
                                    nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(kMainBangSuppression, kMainBangSuppression, nullptr, MENU_PRIORITY_2, FCID("SRMB"),
                                    aMBSLimits, nullptr, nullptr, nullptr, M_BASIC);
}

// Takes the model from the caller instead of the database. The slider is removed first in every
// case, so a call with any code but 10 simply takes it away.
void T_RADAR_vParkAntennaMenu(U32 u32Model) {
  U_MENU_bUnregisterSubMenuItem(kInstallation, kParkAntenna);
  if (s_bInstallationMenuSetup.load() && u32Model == 10)
    U_MENU_bRegisterSubMenuSliderMenu(kParkAntenna, kInstallation, nullptr, MENU_PRIORITY_6, FCID("SRPP"),
                                      aParkAntennaLimits, nullptr, nullptr, nullptr, M_BASIC);
}

// Keeps one of two entries under Installation: "Clear Blank Sector" when a sector is set, "Sector
// Blanking" when not. Without the Installation sub-menu the call does nothing, so
// T_RADAR_vSetupAccessoryMenu calls it with the current state once the flag is set.
void T_RADAR_vSectorMenus(BOOLEAN bSectorSet) {
  if (!s_bInstallationMenuSetup.load()) return;
  if (bSectorSet) {
    U_MENU_bUnregisterSubMenuItem(kInstallation, kSectorBlanking);
    U_MENU_bRegisterSubMenuActionMenu(kClearBlankSector, kInstallation, nullptr, MENU_PRIORITY_4,
                                      T_RADAR_vHandleClearSectorBlanking, FALSE, M_BASIC);
  } else {
    U_MENU_bUnregisterSubMenuItem(kInstallation, kClearBlankSector);
    U_MENU_bRegisterSubMenuActionMenu(kSectorBlanking, kInstallation, nullptr, MENU_PRIORITY_3,
                                      T_RADAR_vHandleSectorBlanking, FALSE, M_BASIC);
  }
}

// Adds the AIS overlay choice once AIS is connected and a position is there. An early return
// leaves the flag clear, so the caller can simply try again later. It never removes the entry: a
// call with FALSE changes nothing.
void T_RADAR_vAisMenuCheck(BOOLEAN bAisConnected) {
  if (s_bIsAisMenuSetup.load() || !bAisConnected) return;
  S32 lat = 0, lon = 0;
  BOOLEAN bLat = FALSE, bLon = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &bLat, nullptr) || !H_DATABASE_bFetchS32(FCID("ILON"), &lon, &bLon, nullptr))
    return;
  // Both coordinates must have been fetched, carry a set flag and differ from zero before the
  // overlay is offered.
  if (!bLat || !bLon || lat == 0 || lon == 0) return;
  U_MENU_bRegisterSubMenuSelectorMenu(kAisOverlay, kRadar, nullptr, MENU_PRIORITY_7, FCID("SRAO"), 2, kOffOn,
                                      kOffOnValues, M_BASIC);
  s_bIsAisMenuSetup = TRUE;
}

// Builds or removes the pulse Radar tree under Accessories. Parents are registered before their
// children and removed after them. The AIS entry is not built here: T_RADAR_vAisMenuCheck adds it
// at priority 7, which this tree leaves free.
void T_RADAR_vSetupAccessoryMenu(BOOLEAN bEnable) {
  if (!bEnable) {
    static const DB_TEXT_TABLE kRadarItems[] = {kTransmissionTime, kStandbyTime, kInstallation, kInterferenceRejection,
                                                kRadarColors, kAisOverlay, kRangeRings, kBearingScale};
    static const DB_TEXT_TABLE kInstallationItems[] = {kTune, kTriggerDelay, kMainBangSuppression, kSectorBlanking,
                                                       kClearBlankSector, kAdjustHeadingLine, kParkAntenna};
    static const DB_TEXT_TABLE kTriggerItems[] = {kStc, kGain, kFtc, kTriggerDelay};
    // Must be cleared before the two calls that follow: with the flag still set they would remove
    // their branches and at once register them again.
    s_bInstallationMenuSetup = FALSE;
    T_RADAR_vAddTuneMenu();
    T_RADAR_vAddMainBangSuppressionMenu();
    // The counts 4, 7 and 8 are the lengths of the lists above and are written by hand, so a new
    // entry in a list needs its count raised too. The order runs from the innermost menu outward.
    RemoveTree(kTriggerItems, 4, kTriggerDelay);
    RemoveTree(kInstallationItems, 7, kInstallation);
    RemoveTree(kRadarItems, 8, kRadar);
    U_MENU_bUnregisterMainMenuItem(kRadar, menu_text::Accessories);
    // The AIS entry went with the Radar items, so clearing the flag lets T_RADAR_vAisMenuCheck add
    // it again after the next setup.
    s_bIsAisMenuSetup = FALSE;
    return;
  }
  U_MENU_bRegisterMainSubMenu(kRadar, menu_text::Accessories, MENU_RADAR, kRadarMenu, kRadarMenu, nullptr, 1, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(kTransmissionTime, kRadar, nullptr, MENU_PRIORITY_0, FCID("SRTR"),
                                    aTransDelayOffsetLimits, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(kStandbyTime, kRadar, nullptr, MENU_PRIORITY_1, FCID("SRTP"),
                                    aStandbyDelayOffsetLimits, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSubMenu(kInstallation, kRadar, nullptr, MENU_PRIORITY_2, kInstallationMenu, kInstallationMenu,
                                 nullptr, 1, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(kInterferenceRejection, kRadar, nullptr, MENU_PRIORITY_3, FCID("SRIR"), 4,
                                      kInterference, kInterferenceValues, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(kRadarColors, kRadar, nullptr, MENU_PRIORITY_4, FCID("SRRC"), 3, kPalettes,
                                      kPaletteValues, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(kRangeRings, kRadar, nullptr, MENU_PRIORITY_8, FCID("SRRR"), 2, kOffOn,
                                      kOffOnValues, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(kBearingScale, kRadar, nullptr, MENU_PRIORITY_9, FCID("SRBS"), 2, kOffOn,
                                      kOffOnValues, M_BASIC);
  // Set only now that Installation is registered, and before the helpers below, which would
  // otherwise return without adding anything.
  s_bInstallationMenuSetup = TRUE;
  T_RADAR_vAddTuneMenu();
  U_MENU_bRegisterSubMenuSubMenu(kTriggerDelay, kInstallation, nullptr, MENU_PRIORITY_1, kTriggerDelayMenu,
                                 kTriggerDelayMenu, nullptr, 1, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(kStc, kTriggerDelay, nullptr, MENU_PRIORITY_0, FCID("CRSC"), aSTCLimits, nullptr,
                                    nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(kGain, kTriggerDelay, nullptr, MENU_PRIORITY_1, FCID("CRGN"), aLimits, nullptr,
                                    nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(kFtc, kTriggerDelay, nullptr, MENU_PRIORITY_2, FCID("SRFC"), aFTCLimits, nullptr,
                                    nullptr, nullptr, M_BASIC);
  // As with main bang suppression, kTriggerDelay is both the sub-menu and the last slider in it,
  // so parent and entry are the same table here.
  U_MENU_bRegisterSubMenuSliderMenu(kTriggerDelay, kTriggerDelay, nullptr, MENU_PRIORITY_3, FCID("SRTD"),
                                    aTriggerDelayLimits, nullptr, nullptr, nullptr, M_BASIC);
  T_RADAR_vAddMainBangSuppressionMenu();
  U_MENU_bRegisterSubMenuActionMenu(kAdjustHeadingLine, kInstallation, nullptr, MENU_PRIORITY_5,
                                    T_RADAR_vHandleAdjustHeadingLine, FALSE, M_BASIC);
  T_RADAR_vSectorMenus(T_RADAR_CURSOR_eSectorState() == SECTOR_BLANKING_STATE_EXIST ? TRUE : FALSE);
  T_RADAR_vParkAntennaMenu(Model());
}

// Builds or removes the CHIRP Radar tree, which is flat: there is no Installation level, and the
// heading line entry sits directly under Radar. It keeps no flag of its own.
void T_RADAR_vSetupChirpAccessoryMenu(BOOLEAN bEnable) {
  static const DB_TEXT_TABLE kItems[] = {kTimedTransmit, kTransmitCycles, kStandbyTime, kInterferenceRejection,
                                         kAdjustHeadingLine, kRadarRecording, kSetupTelnet, kWriteYv,
                                         kWriteRym, kReadNvm, kSetIpStatic, kSetIpDhcp};
  if (!bEnable) {
    // Takes out all 12 names, including those registered only with "SMSU" set, so the removal is
    // complete even if that value has changed since the setup.
    RemoveTree(kItems, 12, kRadar);
    U_MENU_bUnregisterMainMenuItem(kRadar, menu_text::Accessories);
    return;
  }
  U_MENU_bRegisterMainSubMenu(kRadar, menu_text::Accessories, MENU_RADAR, kRadarMenu, kRadarMenu, nullptr, 1, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(kTimedTransmit, kRadar, nullptr, MENU_PRIORITY_0, FCID("SRXT"), 2, kOffOn,
                                      kOffOnValues, M_BASIC);
  // "SRTR" holds a scan count of 10, 20 or 30 here, while the pulse tree puts a 0 to 60 slider on
  // the same id. "SRTP" below is shared in the same way.
  U_MENU_bRegisterSubMenuSelectorMenu(kTransmitCycles, kRadar, nullptr, MENU_PRIORITY_1, FCID("SRTR"), 3, kCycles,
                                      kCycleValues, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(kStandbyTime, kRadar, nullptr, MENU_PRIORITY_2, FCID("SRTP"), 4, kStandbyTimes,
                                      kStandbyTimeValues, M_BASIC);
  // A slider from 0 to 5 here, against the four choices 0 to 3 that the pulse tree offers for
  // "SRIR".
  U_MENU_bRegisterSubMenuSliderMenu(kInterferenceRejection, kRadar, nullptr, MENU_PRIORITY_3, FCID("SRIR"),
                                    aInterferenceRejectionLimits, kOff, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuActionMenu(kAdjustHeadingLine, kRadar, nullptr, MENU_PRIORITY_4,
                                    T_RADAR_vHandleAdjustHeadingLine, FALSE, M_BASIC);
  // The entries from here on need "SMSU" to be set. It is read only during setup, so a later
  // change shows after the tree is built again.
  if (!Fetch("SMSU")) return;
  U_MENU_bRegisterSubMenuSelectorMenu(kRadarRecording, kRadar, nullptr, MENU_PRIORITY_5, FCID("CRRD"), 2, kOffOn,
                                      kOffOnValues, M_BASIC);
  U_MENU_bRegisterSubMenuActionMenu(kSetupTelnet, kRadar, nullptr, MENU_PRIORITY_6, T_RADAR_vTelnetToWiredAdaptor,
                                    FALSE, M_BASIC);
  U_MENU_bRegisterSubMenuActionMenu(kWriteYv, kRadar, nullptr, MENU_PRIORITY_7, T_RADAR_vWriteNVM_Yv, FALSE, M_BASIC);
  U_MENU_bRegisterSubMenuActionMenu(kWriteRym, kRadar, nullptr, MENU_PRIORITY_8, T_RADAR_vWriteNVM_RYM, FALSE, M_BASIC);
  U_MENU_bRegisterSubMenuActionMenu(kReadNvm, kRadar, nullptr, MENU_PRIORITY_9, T_RADAR_vReadNVM, FALSE, M_BASIC);
  U_MENU_bRegisterSubMenuActionMenu(kSetIpStatic, kRadar, nullptr, MENU_PRIORITY_10, T_RADAR_vSetIpStatic, FALSE,
                                    M_BASIC);
  // The number is cast to the priority type directly; 11 to 13 are not used in this menu.
  U_MENU_bRegisterSubMenuActionMenu(kSetIpDhcp, kRadar, nullptr, static_cast<MENU_PRIORITY>(14), T_RADAR_vSetIpDHCP,
                                    FALSE, M_BASIC);
}

// Opens the CHIRP settings as a floating menu titled with the current mode. All items must be
// registered under the same title table that opened the menu, which is why it is picked once and
// kept in a variable.
void T_RADAR_vSettingsEvivereMenu(void) {
  U_MENU_vClearMenus();
  U32 u32Mode = 0;
  H_DATABASE_bFetchU32(FCID("SRMO"), &u32Mode, nullptr, nullptr);
  // A mode outside 0 to 3 falls back to index 0, which also keeps the read inside kModes: 2 gives
  // "Offshore", 7 gives "Harbor".
  DB_TEXT_TABLE title = kModes[u32Mode < 4 ? u32Mode : 0];
  U_MENU_bRegisterFloatingMenu(title, nullptr, nullptr, FALSE, nullptr);
  U_MENU_bRegisterFloatingMenuSliderItem(title, kGain, nullptr, MENU_PRIORITY_1, FCID("CRGN"), aQuantumLimits, kAuto,
                                         nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterFloatingMenuSliderItem(title, kColorGain, nullptr, MENU_PRIORITY_2, FCID("CRCO"), aQuantumLimits,
                                         kAuto, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterFloatingMenuSliderItem(title, kSea, nullptr, MENU_PRIORITY_3, FCID("CRSC"), aQuantumLimits, kAuto,
                                         nullptr, nullptr, M_BASIC);
  // Rain works on "SRFC", the id behind FTC on a pulse radar, and is given the "Off" text where
  // the three sliders above get "Auto".
  U_MENU_bRegisterFloatingMenuSliderItem(title, kRain, nullptr, MENU_PRIORITY_4, FCID("SRFC"), aQuantumLimits, kOff,
                                         nullptr, nullptr, M_BASIC);
  U_MENU_ActivateFloatingMenu(title);
}

// Opens the CHIRP presentation choices as a floating menu. Its title table is fixed, so items
// added at an earlier opening are addressed by the same title again, which matters for the gain
// gauge below.
void T_RADAR_vPresentationEvivereMenu(void) {
  U_MENU_vClearMenus();
  U_MENU_bRegisterFloatingMenu(kPresentation, nullptr, nullptr, FALSE, nullptr);
  U_MENU_bRegisterFloatingIconSelectorMenu(kPresentation, kColorPalette, nullptr, MENU_PRIORITY_1, FCID("SRRC"), 5,
                                           kPaletteIcons, kPaletteIconValues, M_BASIC);
  U_MENU_bRegisterFloatingSelectorMenu(kPresentation, kRangeRings, nullptr, MENU_PRIORITY_2, FCID("SRRR"), 2, kOffOn,
                                       kOffOnValues, M_BASIC);
  U_MENU_bRegisterFloatingSelectorMenu(kPresentation, kBearingScale, nullptr, MENU_PRIORITY_3, FCID("SRBS"), 2, kOffOn,
                                       kOffOnValues, M_BASIC);
  U_MENU_bRegisterFloatingSelectorMenu(kPresentation, kHeadingVector, nullptr, MENU_PRIORITY_4, FCID("SRHV"), 2, kOffOn,
                                       kOffOnValues, M_BASIC);
  // Removed first so that an entry from an earlier opening in the full radar view does not remain
  // when the menu is opened in another view. It is added again only when the current view is
  // RADAR_VIEW_PRIORITY.
  U_MENU_bUnregisterFloatingMenuItem(kPresentation, kGainGauge);
  if (U_VIEW_eCurrentView() == RADAR_VIEW_PRIORITY)
    U_MENU_bRegisterFloatingSelectorMenu(kPresentation, kGainGauge, nullptr, MENU_PRIORITY_5, FCID("SRGG"), 2, kOffOn,
                                         kOffOnValues, M_BASIC);
  U_MENU_ActivateFloatingMenu(kPresentation);
}

void T_RADAR_vTelnetToWiredAdaptor(void) {
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  if (s_bTelnetAllowed.load()) {
    T_RADAR_SERVER_CHIRP_vTelnet(FALSE);
    s_bTelnetAllowed = FALSE;
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    log_me("kbz [%d] %s  TELNET allowed\n", __LINE__, "T_RADAR_vTelnetToWiredAdaptor");
  } else {
    T_RADAR_SERVER_CHIRP_vTelnet(TRUE);
    s_bTelnetAllowed = TRUE;
    log_me("kbz [%d] %s  TELNET NOT allowed\n", __LINE__, "T_RADAR_vTelnetToWiredAdaptor");
  }
}

// Clears the three setup flags without unregistering anything, so it fits only when the entries
// themselves are gone; otherwise the next setup would register the transmit selector or the AIS
// entry a second time. The Telnet flag is left as it is.
void T_RADAR_MENUS_vReset(void) {
  s_bInstallationMenuSetup = FALSE;
  s_bTransmitMenuSetup = FALSE;
  s_bIsAisMenuSetup = FALSE;
}
BOOLEAN T_RADAR_MENUS_bInstallationSetup(void) { return s_bInstallationMenuSetup.load(); }
