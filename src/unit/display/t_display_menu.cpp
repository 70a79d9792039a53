// The power-key menu overlay: rebuilds the rows and control descriptions under the menu
// mutex, then draws the panel from a copy taken under it.
#include "unit/display/t_display_menu.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "unit/display/t_display.h"
#include "core/store/h_database.h"
#include "core/service/l_clock.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_string.h"
#include "gfx/icons_generated.h"
#include "gfx/view/t_view_frame.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_format.h"
#include "ui/menu/u_menu_controls.h"
#include "gfx/text/u_wstring.h"
#include "unit/unit_seams.h"

namespace display_text {
// Each text is a table by language. Entry 0 is the English text, which T_DISPLAY_bShownScreen
// reads directly; the drawing code goes through U_MENU_pcText instead.
TABLE Vectro_Prop = U_WSTRING_ENGLISH_TEXTS("Prop");
TABLE PowerKey_Menu_Thrust = U_WSTRING_ENGLISH_TEXTS("Prop Speed");
TABLE Cruise_Control = U_WSTRING_ENGLISH_TEXTS("Cruise Control");
TABLE Trim = U_WSTRING_ENGLISH_TEXTS("Trim");
TABLE Stow_Ostrane = U_WSTRING_ENGLISH_TEXTS("Stow Ostrane");
TABLE Deploy_Ostrane = U_WSTRING_ENGLISH_TEXTS("Deploy Ostrane");
TABLE Pause_Ostrane = U_WSTRING_ENGLISH_TEXTS("Pause Ostrane");
TABLE Sonar = U_WSTRING_ENGLISH_TEXTS("Sonar");
TABLE Light = U_WSTRING_ENGLISH_TEXTS("Light");
TABLE Dim = U_WSTRING_ENGLISH_TEXTS("Dim");
TABLE Background = U_WSTRING_ENGLISH_TEXTS("Background");
TABLE Night_Mode = U_WSTRING_ENGLISH_TEXTS("Night Mode");
TABLE n360_Ping = U_WSTRING_ENGLISH_TEXTS("360 Ping");
TABLE Standby = U_WSTRING_ENGLISH_TEXTS("Standby");
TABLE Steer = U_WSTRING_ENGLISH_TEXTS("Steer");
TABLE Jog = U_WSTRING_ENGLISH_TEXTS("Jog");
TABLE Target = U_WSTRING_ENGLISH_TEXTS("Target");
TABLE High_Speed_Bypass = U_WSTRING_ENGLISH_TEXTS("HSB");
TABLE Left = U_WSTRING_ENGLISH_TEXTS("Left");
TABLE Right = U_WSTRING_ENGLISH_TEXTS("Right");
TABLE Forward = U_WSTRING_ENGLISH_TEXTS("Forward");
TABLE Back = U_WSTRING_ENGLISH_TEXTS("Back");
TABLE Up = U_WSTRING_ENGLISH_TEXTS("Up");
TABLE Down = U_WSTRING_ENGLISH_TEXTS("Down");
TABLE On = U_WSTRING_ENGLISH_TEXTS("On");
TABLE Off = U_WSTRING_ENGLISH_TEXTS("Off");
TABLE Press_and_hold_to_power_unit_Off = U_WSTRING_ENGLISH_TEXTS("Press and hold POWER to turn unit Off");
TABLE Color_Palette = U_WSTRING_ENGLISH_TEXTS("Color Palette");
}  // namespace display_text

namespace {

using namespace display_text;

// Guarded by s_mutex. The drawing works on a copy, so the lock is held for the rebuild and not for
// the whole frame.
DISPLAY_MENU_SHARED s_shared;
// Not recursive: the rebuild hook runs while this is held, so a hook that locks it again on the
// same thread would deadlock.
std::mutex s_mutex;
// Atomic because T_DISPLAY_vSetRebuildHook stores it without taking s_mutex.
std::atomic<void (*)(void)> s_pfnRebuildHook{nullptr};
// The palette the previous frame saw; 100: none seen yet.
U32 u32PaletteSaved = 100;

// Choice and value arrays go in pairs: the text at an index belongs to the value at the same
// index, so both must keep the same order and length.
const DB_TEXT_TABLE s_paOnOffChoices[] = {Off, On};
const U32 s_aOnOffValues[] = {0, 1};
const DB_TEXT_TABLE s_paBackgroundColorChoices[] = {Off, On};
// Night mode is stored as a palette number: Off writes 1 and On writes 3, unlike the 0 and 1 of
// the other boxes.
const U32 s_aBackgroundColorValues[] = {1, 3};
const DB_TEXT_TABLE s_paStartStopChoices[] = {Off, On};
const U32 s_aStartStopValues[] = {0, 1};

constexpr U32 CLR_BORDER = 32;
constexpr U32 CLR_TITLE = 35;
constexpr U32 CLR_FILL = 237;
constexpr U32 CLR_SEPARATOR = 236;
constexpr U32 CLR_LAST_SEPARATOR = 238;
constexpr U32 CLR_VALUE = 241;
constexpr U32 CLR_REMOTE_SHADE = 131;
constexpr S32 SCREEN_WIDTH = 1024;
// y grows upwards here: 599 is the top pixel row, and the menu is laid out downwards by
// subtracting row heights from 600.
constexpr S32 SCREEN_TOP = 599;
constexpr U32 SELECTOR_WIDTH = 136;
constexpr U32 PROGRESS_WIDTH = 132;

// The cruise target's maximum shown by the combo, by speed unit.
float s_fCruiseMaximum(UNIT_TYPE units) {
  switch (units) {
    // The limits are one speed in different units: 10 mph is about 8.7 knots or 16.1 km/h. Every
    // other unit, U_NONE included, gets 10.
    case U_KNOTS: return 8.7f;
    case U_KPH: return 16.1f;
    default: return 10.0f;
  }
}

// Turns a missing text into "", so callers can measure and draw the result without a null check.
// Treat the pointer as valid no longer than pBuffer, since the text may have been built there.
const char* s_pcText(DB_TEXT_TABLE table, char* pBuffer, U32 u32Bytes) {
  const char* p = U_MENU_pcText(table, pBuffer, u32Bytes);
  return p != nullptr ? p : "";
}

// Measures the text as s_pcText delivers it, so a missing text has the width of an empty string.
U32 s_u32Width(const FONT_DEF* pFont, DB_TEXT_TABLE table) {
  char buffer[128];
  return G_STRING_u32GetWidth(pFont, s_pcText(table, buffer, sizeof buffer));
}

// Everything the frame needs from the data store, read before the lock is taken.
struct FRAME_ITEMS {
  // Palette 1 as the starting value makes the night-mode row read Off until a fetch says
  // otherwise.
  U32 u32Palette = 1;
  // Whether the "IPRP" fetch succeeded. The combo control is drawn only when it did.
  BOOLEAN bPropOnOffKnown = FALSE;
  U32 u32PropOnOff = 0;
  BOOLEAN bBmt = FALSE;
  U32 u32Mss = 0;
  U32 u32Enpm = 0;
  U32 u32Backlight = 0;
  // Stays null when the "SBAK" fetch fails; s_title then falls back to the built-in Light text.
  DB_TEXT_TABLE pBacklightName = nullptr;
  U32 u32Sonar = 0;
  U32 u32Cruise = 0;
  U32 u32Bmt = 0;
  float fThrust = 0.0f;
  float fCruiseTarget = 0.0f;
  UNIT_TYPE speedUnits = U_NONE;
};

// Both callers run this before they lock s_mutex, so the menu mutex is never held during these
// store reads. The values are therefore a snapshot, and a change made later in the frame shows up
// in the next one.
FRAME_ITEMS s_readItems(void) {
  FRAME_ITEMS f;
  H_DATABASE_bFetchU32(FCID("SPAL"), &f.u32Palette, nullptr, nullptr);
  f.bPropOnOffKnown = H_DATABASE_bFetchU32(FCID("IPRP"), &f.u32PropOnOff, nullptr, nullptr);
  H_DATABASE_bFetchBoolean(FCID("YBMT"), &f.bBmt, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("YMSS"), &f.u32Mss, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("ENPM"), &f.u32Enpm, nullptr, nullptr);
  // Cleared first, so that ppcText is null unless the fetch fills it in.
  DB_ATTRIBUTES extras = {};
  if (H_DATABASE_bFetchU32(FCID("SBAK"), &f.u32Backlight, nullptr, &extras)) f.pBacklightName = extras.ppcText;
  H_DATABASE_bFetchU32(FCID("SSEN"), &f.u32Sonar, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("IPCA"), &f.u32Cruise, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("MBMS"), &f.u32Bmt, nullptr, nullptr);
  H_DATABASE_bFetchFloat(FCID("IPPT"), &f.fThrust, nullptr, nullptr);
  H_DATABASE_bFetchFloat(FCID("IPCT"), &f.fCruiseTarget, nullptr, nullptr);
  f.speedUnits = H_DATABASE_CurrentUnits(D_SPEED);
  return f;
}

// Describes a two-way choice. Both arrays must have two entries, because the count is fixed at 2
// and s_u32ChoiceIndex reads entry 1. Only the pointers are kept, so the arrays must outlive the
// box; the ones passed here are static.
M_SELECTION_BOX_PARAMETERS s_box(FOURCHARID id, const DB_TEXT_TABLE* pList, const U32* pValues) {
  M_SELECTION_BOX_PARAMETERS box = {};
  box.FourCharId = id;
  box.pSelectionList = pList;
  box.pSelectionValueArray = pValues;
  box.numberSelections = 2;
  return box;
}

// Starts from a blank description on every rebuild, so nothing from the previous combo state, such
// as the icon or a limit table, leaks into the new one. A state without a case leaves the control
// blank.
void s_vFillCombo(DISPLAY_MENU_SHARED& s, const FRAME_ITEMS& f) {
  M_COMBO_BOX_PARAMETERS& c = s.sComboBoxParams;
  c = M_COMBO_BOX_PARAMETERS{};
  // Steering pairs its send function with a stop function, while the jog actions further down have
  // nullptr in that place.
  const COMBO_BOX_ACTION steerLeft = {nullptr, nullptr, Steer, U_VECTRO_vSendSteerLeft, U_VECTRO_vSendSteerStop, TRUE};
  const COMBO_BOX_ACTION steerRight = {nullptr, nullptr, Steer, U_VECTRO_vSendSteerRight, U_VECTRO_vSendSteerStop,
                                       TRUE};
  switch (s.eComboBoxState) {
    case COMBO_STATE_PROP:
    case COMBO_STATE_HSB:
      c.pTitle = s.eComboBoxState == COMBO_STATE_PROP ? Vectro_Prop : High_Speed_Bypass;
      c.center.FourCharId = FCID("IPPT");
      c.center.minValue = DB_VALUE_FLOAT(0.0f);
      c.center.maxValue = DB_VALUE_FLOAT(10.0f);
      c.center.stepValue = DB_VALUE_FLOAT(0.5f);
      c.center.pLimits = s_aThrustLimits;
      // Only the PROP state shows the number; the HSB state hides it and sets an arrow icon
      // instead, though both work on the same "IPPT" value.
      c.bDisplayNumeric = s.eComboBoxState == COMBO_STATE_PROP ? TRUE : FALSE;
      c.eUnitType = U_NONE;
      c.left = steerLeft;
      c.right = steerRight;
      if (s.eComboBoxState == COMBO_STATE_PROP) {
        c.top = {nullptr, nullptr, nullptr, T_DISPLAY_vIncrementValue, nullptr, TRUE};
        c.lower = {nullptr, nullptr, nullptr, T_DISPLAY_vDecrementValue, nullptr, TRUE};
      } else {
        c.pIcon = &Yv_Torva_Action_Arrow;
        // While HSB is on, up and down go through the variants that also cancel it, and their last
        // flag is FALSE where the plain steppers have TRUE.
        c.top = {nullptr, nullptr, nullptr, T_DISPLAY_vCancelHSBAndIncrementValue, nullptr, FALSE};
        c.lower = {nullptr, nullptr, nullptr, T_DISPLAY_vCancelHSBAndDecrementValue, nullptr, FALSE};
      }
      break;
    case COMBO_STATE_CRUISE:
      c.pTitle = Target;
      c.center.FourCharId = FCID("IPCT");
      c.center.minValue = DB_VALUE_FLOAT(0.0f);
      // The range follows the current speed unit, so it is worked out on each rebuild: the slider
      // ends at 8.7 in knots and at 16.1 in km/h.
      c.center.maxValue = DB_VALUE_FLOAT(s_fCruiseMaximum(f.speedUnits));
      c.center.stepValue = DB_VALUE_FLOAT(0.1f);
      c.center.pLimits = s_aCruiseLimits;
      c.bDisplayNumeric = TRUE;
      c.eUnitType = f.speedUnits;
      c.left = steerLeft;
      c.right = steerRight;
      c.top = {nullptr, nullptr, nullptr, T_DISPLAY_vIncrementValue, nullptr, TRUE};
      c.lower = {nullptr, nullptr, nullptr, T_DISPLAY_vDecrementValue, nullptr, TRUE};
      break;
    case COMBO_STATE_JOG:
      c.pTitle = Jog;
      c.left = {nullptr, nullptr, Left, U_VECTRO_vSendJogLeft, nullptr, FALSE};
      c.right = {nullptr, nullptr, Right, U_VECTRO_vSendJogRight, nullptr, FALSE};
      c.top = {nullptr, nullptr, Forward, U_VECTRO_vSendJogForward, nullptr, FALSE};
      c.lower = {nullptr, nullptr, Back, U_VECTRO_vSendJogBack, nullptr, FALSE};
      // Only ever sets the flag. T_DISPLAY_vDrawLayer clears it at the start of each rebuild, and
      // without that a single unsupported jog would leave the combo disabled in the other states
      // too.
      if (!s.bJogSupported) s.bComboBoxDisabled = TRUE;
      break;
  }
}

// Fills the control descriptions except the night-mode box, which T_DISPLAY_vDrawLayer sets
// itself. Call it with s_mutex held, and after the combo state is settled for this frame.
void s_vFillControls(DISPLAY_MENU_SHARED& s, const FRAME_ITEMS& f) {
  s.sSonarOnOffParams = s_box(FCID("SSEN"), s_paOnOffChoices, s_aOnOffValues);
  s.sPropOnOffParams = s_box(FCID("IPRP"), s_paOnOffChoices, s_aOnOffValues);
  s.sPropThrustParams = M_SLIDER_PARAMETERS{};
  s.sPropThrustParams.FourCharId = FCID("IPPT");
  s.sPropThrustParams.minValue = DB_VALUE_FLOAT(0.0f);
  s.sPropThrustParams.maxValue = DB_VALUE_FLOAT(10.0f);
  // Range and step match the combo's PROP slider, as both edit "IPPT" against s_aThrustLimits;
  // change them together.
  s.sPropThrustParams.stepValue = DB_VALUE_FLOAT(0.5f);
  s.sPropThrustParams.u8precision = 1;
  s.sPropThrustParams.pLimits = s_aThrustLimits;
  snprintf(s.sPropThrustParams.minString, sizeof s.sPropThrustParams.minString, "0");
  snprintf(s.sPropThrustParams.maxString, sizeof s.sPropThrustParams.maxString, "10");
  s.sTrimParams.left = {Up, TRUE, U_VECTRO_vSendTrimUp, U_VECTRO_vSendTrimStop};
  s.sTrimParams.right = {Down, TRUE, U_VECTRO_vSendTrimDown, U_VECTRO_vSendTrimStop};
  s.sCruiseControlOnOffParams = s_box(FCID("IPCA"), s_paOnOffChoices, s_aOnOffValues);
  // Refilled only when the "YBMT" flag is set. That is enough, because the row using it is listed
  // only when the same flag is set.
  if (f.bBmt) s.sBMTStartStopParams = s_box(FCID("MBMS"), s_paStartStopChoices, s_aStartStopValues);
  s_vFillCombo(s, f);
}

// Any value other than the second one counts as the first, so the index is 0 or 1 and stays inside
// the two-entry lists. For night mode, palette 3 gives 1 (On), while 1 and also an unlisted 2 give
// 0 (Off).
U32 s_u32ChoiceIndex(const M_SELECTION_BOX_PARAMETERS& box, U32 u32Value) {
  return (box.pSelectionValueArray != nullptr && box.pSelectionValueArray[1] == u32Value) ? 1u : 0u;
}

// Covers the same rows as s_pBox. A new selection row must be added to both, otherwise its value
// reads as 0 here and the box shows the wrong choice.
U32 s_u32ValueOf(U32 item, const FRAME_ITEMS& f) {
  switch (item) {
    case PwrMnu_Prop_Control: return f.u32PropOnOff;
    case PwrMnu_Cruise_Control: return f.u32Cruise;
    case PwrMnu_Sonar_Control: return f.u32Sonar;
    case PwrMnu_Contrast_Adj: return f.u32Palette;
    case PwrMnu_BowMounted_Adj: return f.u32Bmt;
    default: return 0;
  }
}

// Null means that the row is not a selection box. The pointer leads into s, so use it under the
// lock when s is the shared state, or on a local copy.
const M_SELECTION_BOX_PARAMETERS* s_pBox(U32 item, const DISPLAY_MENU_SHARED& s) {
  switch (item) {
    case PwrMnu_Prop_Control: return &s.sPropOnOffParams;
    case PwrMnu_Cruise_Control: return &s.sCruiseControlOnOffParams;
    case PwrMnu_Sonar_Control: return &s.sSonarOnOffParams;
    case PwrMnu_Contrast_Adj: return &s.sBoxParameters;
    case PwrMnu_BowMounted_Adj: return &s.sBMTStartStopParams;
    default: return nullptr;
  }
}

// The default covers the standby row but also any unknown item, so callers must sort out
// PwrMnu_Last_Item before asking for a title.
DB_TEXT_TABLE s_title(U32 item, const FRAME_ITEMS& f) {
  switch (item) {
    case PwrMnu_Prop_Combo: return Vectro_Prop;
    case PwrMnu_Prop_Control: return Vectro_Prop;
    case PwrMnu_Prop_Thrust: return PowerKey_Menu_Thrust;
    case PwrMnu_Cruise_Control: return Cruise_Control;
    case PwrMnu_Prop_Trim: return Trim;
    case PwrMnu_Motor_Stow: return Stow_Ostrane;
    case PwrMnu_Motor_Deploy: return Deploy_Ostrane;
    case PwrMnu_Motor_Pause: return Pause_Ostrane;
    case PwrMnu_Sonar_Control: return Sonar;
    case PwrMnu_Backlight_Adj: return f.pBacklightName != nullptr ? f.pBacklightName : Light;
    case PwrMnu_Contrast_Adj: return Night_Mode;
    case PwrMnu_BowMounted_Adj: return n360_Ping;
    default: return Standby;
  }
}

// Right-aligns by measuring first: a text 40 pixels wide with its right edge at 500 starts at 460.
// Measure and draw with the same font, or the edge moves.
void s_vPutRight(BITMAP* pBitmap, const FONT_DEF* pFont, const char* pText, S32 s32Right, S32 s32Y) {
  POINT at = {s32Right - static_cast<S32>(G_STRING_u32GetWidth(pFont, pText)), s32Y};
  G_STRING_vPut(pBitmap, U_MENU_Color(CLR_VALUE), &at, pFont, pText);
}

}  // namespace

// Hands out the state without locking; the caller must hold T_DISPLAY_menuMutex for as long as it
// uses the reference.
DISPLAY_MENU_SHARED& T_DISPLAY_shared(void) { return s_shared; }
std::mutex& T_DISPLAY_menuMutex(void) { return s_mutex; }
// Pass nullptr to remove the hook. It is called in the middle of the row rebuild with the menu
// mutex held.
void T_DISPLAY_vSetRebuildHook(void (*pfnHook)(void)) { s_pfnRebuildHook.store(pfnHook); }
// Makes the next night-mode row drawn record the palette without adjusting the backlight. The
// variable is not covered by the menu mutex.
void T_DISPLAY_vResetMenuDrawing(void) { u32PaletteSaved = 100; }

// Reports the highlighted row as English text. With the menu closed it gives FALSE and leaves the
// outputs untouched; open but without a valid highlight it gives TRUE with an empty row. The value
// stays empty for rows that have none, such as trim or standby.
BOOLEAN T_DISPLAY_bShownScreen(std::string* pKind, std::string* pTitle, std::string* pRow, std::string* pValue) {
  const FRAME_ITEMS f = s_readItems();
  U32 item = PwrMnu_Last_Item;
  M_SELECTION_BOX_PARAMETERS box = {};
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_shared.bMenuOpen) return FALSE;
    // The rows exist once the menu has been drawn.
    if (s_shared.u32Active < s_shared.u32Count) item = s_shared.aItems[s_shared.u32Active];
    // Copied by value because it is used after the lock is released, when the shared box may be
    // rebuilt.
    if (const M_SELECTION_BOX_PARAMETERS* pBox = s_pBox(item, s_shared)) box = *pBox;
  }
  auto english = [](DB_TEXT_TABLE table) -> std::string {
    return table != nullptr && table[0] != nullptr ? table[0] : "";
  };
  *pKind = "power";
  pTitle->clear();
  pRow->clear();
  pValue->clear();
  // Needed before s_title, which would name this placeholder Standby.
  if (item == PwrMnu_Last_Item) return TRUE;
  *pRow = english(s_title(item, f));
  char aText[64];
  if (box.pSelectionList != nullptr) {
    *pValue = english(box.pSelectionList[s_u32ChoiceIndex(box, s_u32ValueOf(item, f))]);
  } else if (item == PwrMnu_Prop_Thrust) {
    U_MENU_vPrecisionFormat(aText, sizeof aText, f.fThrust, 1);
    *pValue = aText;
  } else if (item == PwrMnu_Backlight_Adj) {
    // Same wording as the non-Unicode form of T_DISPLAY_vBacklightText, but without padding: level
    // 7 gives "7" here and " 7" there.
    if (f.u32Backlight == 0) {
      *pValue = english(Dim);
    } else {
      std::snprintf(aText, sizeof aText, "%d", static_cast<int>(f.u32Backlight));
      *pValue = aText;
    }
  }
  return TRUE;
}

// Works from its inputs alone, and the order of the add calls is the order on screen. With the
// prop menu active, version 3, a deployed Ostrane motor, and no bow mount, it lists combo, prop,
// trim, stow, cruise, sonar, backlight, night mode and standby: 9 rows.
U32 T_DISPLAY_u32BuildMenuRows(const POWER_MENU_INPUTS& in, U32 (&aItems)[PwrMnu_Last_Item]) {
  U32 n = 0;
  auto add = [&](U32 item) {
    // Drops rows beyond the array instead of writing past its end.
    if (n < PwrMnu_Last_Item) aItems[n++] = item;
  };
  if (in.bPropMenuActive) {
    // The combo must stay the first row added: T_DISPLAY_vDrawLayer checks only entry 0 to learn
    // whether the list has one. Other versions get a separate thrust row, which is left out while
    // cruise is on.
    if (in.u32VectroVersion == 3) {
      add(PwrMnu_Prop_Combo);
      add(PwrMnu_Prop_Control);
    } else {
      add(PwrMnu_Prop_Control);
      if (!in.bCruiseState) add(PwrMnu_Prop_Thrust);
    }
  }
  if (in.eMotorState == NG_DEPLOYED && in.u32VectroVersion == 3 && in.eMotorType == QZ_MT_OSTRANE) add(PwrMnu_Prop_Trim);
  if (in.eMotorType == QZ_MT_OSTRANE) {
    // The motor offers only what makes sense from its present state: a paused one can go either
    // way, and a moving or failed one can only be paused.
    switch (in.eMotorState) {
      case NG_STOWED: add(PwrMnu_Motor_Deploy); break;
      case NG_DEPLOYED: add(PwrMnu_Motor_Stow); break;
      case NG_PAUSED:
        add(PwrMnu_Motor_Stow);
        add(PwrMnu_Motor_Deploy);
        break;
      case NG_STATE_6: break;
      case NG_DEPLOYING:
      case NG_STOWING:
      case NG_ERROR: add(PwrMnu_Motor_Pause); break;
      default: break;
    }
  }
  if ((in.eMotorState == NG_DEPLOYED || in.eMotorState == NG_UNKNOWN) && in.bPropMenuActive) add(PwrMnu_Cruise_Control);
  // Sonar, backlight, night mode and standby are added unconditionally, so the list has at least
  // four rows.
  add(PwrMnu_Sonar_Control);
  add(PwrMnu_Backlight_Adj);
  add(PwrMnu_Contrast_Adj);
  if (in.bBowMounted) add(PwrMnu_BowMounted_Adj);
  add(PwrMnu_Standby);
  return n;
}

// Number of rows that fit from u32Top on. In a list that starts with the combo, the window holds
// two rows fewer than POWER_MENU_MAX_ROWS, also after the combo has scrolled out of view. The last
// step cuts the result to the rows left: with 2 left from the top, min(5, maximum) - 2 may give 3,
// and 2 is returned.
U32 T_DISPLAY_u32VisibleRows(U32 u32Count, U32 u32Top, BOOLEAN bComboFirst) {
  // Also keeps the unsigned subtraction below from wrapping.
  if (u32Top >= u32Count) return 0;
  const U32 left = u32Count - u32Top;
  if (!bComboFirst) return std::min(left, POWER_MENU_MAX_ROWS);
  const U32 u32Visible = (u32Top <= 1 ? std::min(left + 3, POWER_MENU_MAX_ROWS) : std::min(left + 4, POWER_MENU_MAX_ROWS)) - 2;
  return std::min(u32Visible, left);
}

// Adds the widest value to the widest label. With Light 40, Background 90, "10" 20, Off 25, On 22
// and Standby 70, L is 104 and V is 29, which gives 133 unless the minimum width is larger. Since
// L is at least 14, the last candidate is never smaller than L or V + 12.
U32 T_DISPLAY_u32PanelWidth(U32 u32LightWidth, U32 u32BackgroundWidth, U32 u32TenWidth, U32 u32ChoiceOffWidth,
                            U32 u32ChoiceOnWidth, U32 u32StandbyWidth) {
  const U32 L = std::max(u32LightWidth, u32BackgroundWidth) + 14;
  const U32 V = std::max({u32TenWidth, u32ChoiceOffWidth + 4, u32ChoiceOnWidth + 4});
  return std::max({L, POWER_MENU_MIN_WIDTH, V + 12, V + std::max(u32StandbyWidth, L)});
}

// Centres the panel, counting it 16 pixels wider than it is. The origin is halved on both sides
// and cancels except for rounding: width 200 gives 404 for origin 0 and for origin 100. The casts
// keep the arithmetic signed, so a panel that is too wide gives a negative position instead of
// wrapping.
S32 T_DISPLAY_s32PanelLeft(U32 u32XOrigin, U32 u32Width) {
  return static_cast<S32>(u32XOrigin / 2) + (SCREEN_WIDTH - static_cast<S32>(u32XOrigin) - static_cast<S32>(u32Width + 16)) / 2;
}

void T_DISPLAY_vBacklightText(U32 u32Level, BOOLEAN bUnicode, char* pOut, U32 u32OutBytes) {
  if (bUnicode) {
    // Unicode languages count from 1, so levels 0 to 10 read 1 to 11 and no Dim text is needed.
    // Only half the buffer is filled, because widening the characters in place doubles their size.
    snprintf(pOut, u32OutBytes / 2, "%2d", static_cast<int>(u32Level + 1));
    U_WSTRING_vReplaceNarrowWithWide(pOut);
  } else if (u32Level == 0) {
    char buffer[64];
    snprintf(pOut, u32OutBytes, "%s", s_pcText(Dim, buffer, sizeof buffer));
  } else {
    snprintf(pOut, u32OutBytes, "%2d", static_cast<int>(u32Level));
  }
}

// Draws one frame and also acts on what it finds: it can send the high-speed bypass after a long
// press and step the backlight after a palette change. pSpec may be null; only the remote view's
// shading uses it.
void T_DISPLAY_vDrawLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  const FRAME_ITEMS f = s_readItems();
  // All three are needed for the 360 row: the "YBMT" flag, a non-zero "YMSS" and the 360 source's
  // bit in "ENPM".
  const BOOLEAN bBowMounted =
      (f.bBmt && f.u32Mss != 0 && UNIT_SEAM(S_TRANSDUCER_u32GetElementBit)(f.u32Enpm, SONAR_SOURCE_360) != 0) ? TRUE : FALSE;
  const U32 u32Now = static_cast<U32>(UNIT_SEAM(lm_gettime)(nullptr));
  BOOLEAN bSendBypass = FALSE;
  DISPLAY_MENU_SHARED s;
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    DISPLAY_MENU_SHARED& m = s_shared;
    m.sBoxParameters = s_box(FCID("SPAL"), s_paBackgroundColorChoices, s_aBackgroundColorValues);
    m.bComboBoxDisabled = FALSE;
    // Looked up in the rows of the previous frame, before they are rebuilt, so a long press is
    // judged by the row that was highlighted on screen.
    m.eActiveItem = m.u32Active < m.u32Count ? m.aItems[m.u32Active] : PwrMnu_Last_Item;
    // The two marker values must be excluded first, as they would otherwise be taken for times.
    // The unsigned difference stays right when the clock wraps: a start of 0xFFFFFFF0 and a
    // current time of 0x10 give 0x20.
    if (m.eActiveItem == PwrMnu_Prop_Combo &&
        (m.eComboBoxState == COMBO_STATE_PROP || m.eComboBoxState == COMBO_STATE_HSB) &&
        m.u32StartKeyPress != POWER_MENU_NO_KEY_PRESS && m.u32StartKeyPress != POWER_MENU_LONG_PRESS_SENT &&
        u32Now - m.u32StartKeyPress > POWER_MENU_LONG_PRESS_MS) {
      bSendBypass = TRUE;
      // Marks the press as handled, so later frames do not send the bypass again while the key is
      // still down.
      m.u32StartKeyPress = POWER_MENU_LONG_PRESS_SENT;
    }
    U32 aRows[PwrMnu_Last_Item] = {};
    const POWER_MENU_INPUTS in = {m.bPropMenuActive, m.u32VectroVersion, m.bCruiseState, m.eMotorState, m.eMotorType,
                                  bBowMounted};
    const U32 n = T_DISPLAY_u32BuildMenuRows(in, aRows);
    m.bBowMountedAdjust = bBowMounted;
    // The list counts as empty while its items are overwritten, so the hook never finds a count
    // that covers half-written rows.
    m.u32Count = 0;
    for (U32 i = 0; i < n; ++i) {
      m.aItems[i] = aRows[i];
      // Runs the hook once per rebuild, partway through: with 9 rows it comes after the fifth item
      // is written. The pointer is loaded once, so the null test and the call see the same value.
      if (i == n / 2) {
        void (*hook)(void) = s_pfnRebuildHook.load();
        if (hook != nullptr) hook();
      }
    }
    m.u32Count = n;
    // The window and highlight stay inside the list whatever the items did.
    if (m.u32Active >= n) m.u32Active = n > 0 ? n - 1 : 0;
    if (m.u32Top > m.u32Active) m.u32Top = m.u32Active;
    const BOOLEAN bComboFirst = (n > 0 && m.aItems[0] == PwrMnu_Prop_Combo) ? TRUE : FALSE;
    U32 u32Visible = T_DISPLAY_u32VisibleRows(n, m.u32Top, bComboFirst);
    if (u32Visible == 0 && n > 0) {
      m.u32Top = m.u32Active;
      u32Visible = T_DISPLAY_u32VisibleRows(n, m.u32Top, bComboFirst);
    }
    // Inclusive index of the last visible row: top 2 with 5 visible rows gives 6. With no visible
    // rows it equals the top, which is why the loops below also test the count.
    m.u32Bottom = u32Visible > 0 ? m.u32Top + u32Visible - 1 : m.u32Top;
    s_vFillControls(m, f);
    // Taken last, once rows, window and controls agree with each other. Everything drawn below
    // uses this copy, so keys handled meanwhile take effect in the next frame.
    s = m;
  }
  // Sent only after the mutex is released, so the menu state is not locked during the send.
  if (bSendBypass) UNIT_SEAM(U_VECTRO_vSendHighSpeedBypassSetting)();

  UNIT_SEAM(T_MENU_vDrawMaskBackground)(pBitmap);
  if (T_VIEW_bIsVectroVirtualRemoteView() && pSpec != nullptr) {
    // Both clip edges are inclusive, hence the + 1: a window from 0 to 599 is 600 high. The test
    // below rejects an empty window before the value is cast to unsigned.
    const S32 height = pSpec->drawWindow.s32ClipTop - pSpec->drawWindow.s32ClipBottom + 1;
    POINT at = {SCREEN_WIDTH - 266, pSpec->drawWindow.s32ClipBottom};
    if (height > 0) {
      G_BOX_vDrawFilledAlpha(pBitmap, U_MENU_Color(CLR_REMOTE_SHADE), &at, 266, static_cast<U32>(height),
                             T_INFO_u8ConvertAlphaVector(0x333333));
    }
  }

  const FONT_DEF* pTitleFont = U_MENU_pFont(17, FALSE);
  const FONT_DEF* pBoldFont = U_MENU_pFont(17, TRUE);
  char aText[128];
  char aTen[8];  // the widest backlight level, in the current text form
  T_INFO_vStore8(aTen, sizeof aTen, "10");
  const U32 W = T_DISPLAY_u32PanelWidth(s_u32Width(pTitleFont, Light), s_u32Width(pTitleFont, Background),
                                        G_STRING_u32GetWidth(pTitleFont, aTen), s_u32Width(pTitleFont, Off),
                                        s_u32Width(pTitleFont, On), s_u32Width(pTitleFont, Standby));
  const S32 left = T_DISPLAY_s32PanelLeft(UNIT_SEAM(T_INFO_u32XOrigin)(), W);
  U32 H = 0;
  // Only visible rows count towards the height, and the combo is given its own height. The drawing
  // loop below uses the same bounds and heights, and the two must stay alike for the rows to fill
  // the panel.
  for (U32 i = s.u32Top; s.u32Count > 0 && i <= s.u32Bottom && i < s.u32Count; ++i) {
    H += s.aItems[i] == PwrMnu_Prop_Combo ? POWER_MENU_COMBO_HEIGHT : POWER_MENU_ROW_HEIGHT;
  }
  const S32 panelBottom = SCREEN_TOP + 1 - static_cast<S32>(H);
  // Rows above or below the window: a strip under the panel carries the scroll arrows.
  const BOOLEAN bScrolls = (s.u32Count > 0 && (s.u32Top > 0 || s.u32Bottom + 1 < s.u32Count)) ? TRUE : FALSE;
  // The strip is added below the rows, so scrolling does not move them.
  const U32 F = bScrolls ? POWER_MENU_SCROLL_STRIP : 0;
  if (H > 0) {
    POINT at = {left, panelBottom - static_cast<S32>(F)};
    G_BOX_vDraw(pBitmap, U_MENU_Color(CLR_BORDER), &at, W, H + F);
    POINT inner = {left + 1, panelBottom - static_cast<S32>(F) + 1};
    // The fill lies one pixel inside the border; the test keeps the unsigned height from wrapping.
    if (H + F > 2) G_BOX_vDrawFilled(pBitmap, U_MENU_Color(CLR_FILL), &inner, W - 2, H + F - 2);
    POINT a = {left, SCREEN_TOP};
    POINT b = {left + static_cast<S32>(W) - 1, SCREEN_TOP};
    G_LINE_vDraw(pBitmap, U_MENU_Color(CLR_SEPARATOR), &a, &b);
  }
  S32 rowTop = SCREEN_TOP + 1;
  const S32 right = left + static_cast<S32>(W) - 10;
  for (U32 i = s.u32Top; s.u32Count > 0 && i <= s.u32Bottom && i < s.u32Count; ++i) {
    const U32 item = s.aItems[i];
    const U32 rowHeight = item == PwrMnu_Prop_Combo ? POWER_MENU_COMBO_HEIGHT : POWER_MENU_ROW_HEIGHT;
    const S32 rowBottom = rowTop - static_cast<S32>(rowHeight);
    // Advanced at once, before anything can skip the rest of the loop, as the combo row does with
    // continue.
    rowTop = rowBottom;
    const BOOLEAN bActive = i == s.u32Active ? TRUE : FALSE;
    const POINT anchor = {left, rowBottom};
    // Palette changes are noticed only while the night-mode row is in the visible window. The
    // first sighting just records the palette; a later change sends two relative backlight steps,
    // -10 and then 10 for palette 1 or 6 for any other. The level drawn in this frame is still the
    // one read at its start.
    if (item == PwrMnu_Contrast_Adj) {
      if (u32PaletteSaved == 100) {
        u32PaletteSaved = f.u32Palette;
      } else if (u32PaletteSaved != f.u32Palette) {
        UNIT_SEAM(H_BACKLIGHT_bChange)(-10);
        UNIT_SEAM(H_BACKLIGHT_bChange)(f.u32Palette == 1 ? 10 : 6);
        {
          // The lock was released after the copy, so it is taken again for this flag, which goes
          // to the shared state and not to s.
          std::lock_guard<std::mutex> lock(s_mutex);
          s_shared.bBacklightChanged = TRUE;
        }
        u32PaletteSaved = f.u32Palette;
      }
    }
    if (item == PwrMnu_Prop_Combo) {
      // Until "IPRP" can be read, the combo's area stays empty but keeps its height.
      if (f.bPropOnOffKnown) {
        // Every state but cruise passes the thrust value, jog included.
        const DB_DATA_TYPE value = DB_VALUE_FLOAT(s.eComboBoxState == COMBO_STATE_CRUISE ? f.fCruiseTarget : f.fThrust);
        U_MENU_vDrawControlComboBox(pBitmap, anchor, value, &s.sComboBoxParams, DF_FLOAT, W, POWER_MENU_COMBO_HEIGHT,
                                    bActive, s.u32LastCursorKey, s.bComboBoxDisabled);
      }
      continue;
    }
    POINT title = {left + 10, rowBottom + 33};
    G_STRING_vPut(pBitmap, U_MENU_Color(CLR_TITLE), &title, pTitleFont, s_pcText(s_title(item, f), aText, sizeof aText));
    if (bActive) {
      // Three nested frames, each one pixel further in, make a border 3 pixels thick; the last is
      // 4 pixels smaller in both directions.
      for (U32 k = 0; k < 3; ++k) {
        POINT at = {left + static_cast<S32>(k), rowBottom + static_cast<S32>(k)};
        G_BOX_vDraw(pBitmap, U_MENU_Color(CLR_VALUE), &at, W - 2 * k, POWER_MENU_ROW_HEIGHT - 2 * k);
      }
    } else {
      POINT a = {left, rowBottom};
      POINT b = {left + static_cast<S32>(W) - 1, rowBottom};
      // The other colour marks the last row of the whole list, not the last one in the window.
      G_LINE_vDraw(pBitmap, U_MENU_Color(i + 1 == s.u32Count ? CLR_LAST_SEPARATOR : CLR_SEPARATOR), &a, &b);
    }
    const POINT control = {right - static_cast<S32>(SELECTOR_WIDTH), rowBottom};
    // Selection rows show the full control only when highlighted; otherwise just the current
    // choice is written at the right edge.
    if (const M_SELECTION_BOX_PARAMETERS* pBox = s_pBox(item, s)) {
      const U32 u32Choice = s_u32ChoiceIndex(*pBox, s_u32ValueOf(item, f));
      if (bActive) {
        U_MENU_vDrawControlSelectionBox(pBitmap, control, static_cast<U8>(u32Choice), pBox, SELECTOR_WIDTH,
                                        POWER_MENU_ROW_HEIGHT, U_MENU_Color(CLR_FILL));
      } else if (pBox->pSelectionList != nullptr) {
        s_vPutRight(pBitmap, pTitleFont, s_pcText(pBox->pSelectionList[u32Choice], aText, sizeof aText), right,
                    rowBottom + 33);
      }
    } else if (item == PwrMnu_Prop_Thrust) {
      if (bActive) {
        U_MENU_vDrawControlSlider(pBitmap, control, DB_VALUE_FLOAT(f.fThrust), &s.sPropThrustParams, DF_FLOAT,
                                  SELECTOR_WIDTH, POWER_MENU_ROW_HEIGHT);
      } else {
        U_MENU_vPrecisionFormat(aText, sizeof aText, f.fThrust, 1);
        s_vPutRight(pBitmap, pBoldFont, aText, right, rowBottom + 33);
      }
    } else if (item == PwrMnu_Prop_Trim) {
      // Drawn whether or not the row is highlighted, unlike the other controls, which appear only
      // on the active row.
      U_MENU_vDrawLeftRightAction(pBitmap, anchor, &s.sTrimParams, W, POWER_MENU_ROW_HEIGHT,
                                  s.bContinuousPressStarted, s.u32LastCursorKey);
    } else if (item == PwrMnu_Motor_Stow || item == PwrMnu_Motor_Deploy || item == PwrMnu_Motor_Pause) {
      if (bActive) {
        POINT at = {left + static_cast<S32>(W) - 33, rowBottom + 15};
        G_ICON_vPut(pBitmap, &Yv_Torva_Action_Arrow, &at);
      }
    } else if (item == PwrMnu_Backlight_Adj) {
      const BOOLEAN bUnicode = U_WSTRING_bIsUnicodeLanguage();
      T_DISPLAY_vBacklightText(f.u32Backlight, bUnicode, aText, sizeof aText);
      if (bActive) {
        M_PROGRESS_BAR_PARAMETERS bar = {};
        bar.FourCharId = FCID("SBAK");
        // Range and value move up by one together in Unicode languages, so the bar matches the
        // number beside it and fills the same: level 4 is 4 of 0 to 10, or 5 of 1 to 11.
        bar.minValue = DB_VALUE_U32(bUnicode ? 1 : 0);
        bar.maxValue = DB_VALUE_U32(bUnicode ? 11 : 10);
        bar.stepValue = DB_VALUE_U32(1);
        const POINT barAt = {right - static_cast<S32>(PROGRESS_WIDTH), rowBottom};
        U_MENU_vDrawControlProgressBar(pBitmap, barAt, DB_VALUE_U32(f.u32Backlight + (bUnicode ? 1 : 0)), &bar,
                                       DF_UNSIGNED32, PROGRESS_WIDTH, POWER_MENU_ROW_HEIGHT);
        // The number moves left of the bar with a gap of 6 pixels; on an inactive row it takes the
        // right edge itself.
        s_vPutRight(pBitmap, pBoldFont, aText, right - static_cast<S32>(PROGRESS_WIDTH) - 6, rowBottom + 33);
      } else {
        s_vPutRight(pBitmap, pBoldFont, aText, right, rowBottom + 33);
      }
    } else if (item == PwrMnu_Standby && bActive) {
      U_MENU_vDrawControlAction(pBitmap, anchor, 0, W, POWER_MENU_ROW_HEIGHT);
    }
  }
  if (bScrolls) {
    POINT at = {left, panelBottom - static_cast<S32>(F)};
    // The two flags tell whether rows are hidden above and below the window.
    UNIT_SEAM(T_MENU_vDrawMoreDownTab)(pBitmap, &at, W, s.u32Top > 0 ? TRUE : FALSE,
                                  s.u32Bottom + 1 < s.u32Count ? TRUE : FALSE, TRUE, FALSE);
  }
  // Drawn on every frame, even when the panel has no rows. aText can be reused, as the rows are
  // finished with it.
  UNIT_SEAM(U_DIALOG_vDrawDialogGenericNotification)(pBitmap, s_pcText(Press_and_hold_to_power_unit_Off, aText, sizeof aText));
}
