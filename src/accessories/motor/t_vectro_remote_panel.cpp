// The on-screen motor remote's panel: the list of motor actions under the combined control
// (steering with propeller speed, cruise target, hold jog or high-speed bypass), its keys and its
// drawing into the 266-pixel pane at the right of the view.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "accessories/accessories_seams.h"
#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_modes.h"
#include "accessories/motor/t_vectro_remote.h"
#include "accessories/motor/u_vectro.h"
#include "board/util/u_convert.h"
#include "core/service/log_me.h"
#include "core/gen/service_tables.h"
#include "gfx/icons_generated.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/u_wstring.h"
#include "gfx/view/t_view_frame.h"
#include "nav/motor/t_nav_vectro.h"
#include "ui/info/t_info.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/t_menu_draw.h"
#include "ui/menu/u_menu_controls.h"

using namespace vectro_remote;

namespace {

// Turns motor state and key presses into a list of actions, and draws that list under a combined
// control. The task side rebuilds list and control from the shared state, handles keys against
// them and publishes a copy; the drawing works from that copy on another thread.
// T_VECTRO_REMOTE_vBuildList must run before a key is judged or a frame published, since selection
// and button actions come from what it fills in. A timed "+" or "-" press is served either by the
// frame step while held or by the release, and a shared start time keeps both from acting.
VECTRO_REMOTE& R(void) { return T_VECTRO_REMOTE_State(); }

// The frame's copy: written by the remote task, read by the draw (view task) and by the view
// task's split-control call, each under this lock, which guards nothing else and under which
// nothing else is taken.
std::mutex s_panelMutex;
VECTRO_REMOTE_PANEL s_panel{};

#define TEXT(name, text) const char* const name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(text)
TEXT(Prop, "Prop");
TEXT(HSB, "HSB");
TEXT(Target, "Target");
TEXT(Jog, "Jog");
TEXT(Steer, "Steer");
TEXT(Left, "Left");
TEXT(Right, "Right");
TEXT(Forward, "Forward");
TEXT(Back, "Back");
TEXT(Trim, "Trim");
TEXT(Up, "Up");
TEXT(Down, "Down");
TEXT(Off_Text, "Off");
TEXT(On_Text, "On");
TEXT(Stow_Ostrane, "Stow Ostrane");
TEXT(Deploy_Ostrane, "Deploy Ostrane");
TEXT(Pause_Ostrane, "Pause Ostrane");
TEXT(Cancel_Navigation, "Cancel Navigation");
TEXT(Keepfix, "Keepfix");
TEXT(Resume_Navigation, "Resume Navigation");
TEXT(AutoPilot, "AutoPilot");
TEXT(BackTrack, "BackTrack");
TEXT(Cruise_Control, "Cruise Control");
TEXT(Record_Rovelo, "Record Rovelo");
TEXT(Stop_Rovelo_Record, "Stop Recording Rovelo");
TEXT(Save_Keepfix, "Save Keepfix");
TEXT(Save_Waypoint_at_Circle, "Save Waypoint at Circle");
#undef TEXT

// Indexed by the ITEM value, so the order must follow that enum. The first text is a filler: the
// combined control is entry 0 of the list, and the rows start at entry 1.
const DB_TEXT_TABLE s_aRowText[VectroRemote_Last_Item] = {
    Prop,      Prop,     Trim,          Stow_Ostrane,       Deploy_Ostrane,     Pause_Ostrane,
    Cancel_Navigation, Keepfix, Resume_Navigation, AutoPilot, BackTrack, Cruise_Control,
    Record_Rovelo, Stop_Rovelo_Record, Save_Keepfix, Save_Waypoint_at_Circle};
const DB_TEXT_TABLE s_aOffOn[] = {Off_Text, On_Text};
const U32 s_au32OffOn[] = {0, 1};
// Thrust goes from 0 to 10 in steps of 0.5, which makes 20 steps.
const MENU_LIMITS s_aThrustLimits[] = {{U_NONE, 0, 10, 0.5f}};
const MENU_LIMITS s_aCruiseLimits[] = {
    {U_MPH, 0, 9.9f, 0.1f}, {U_KPH, 0, 9.9f, 0.1f}, {U_KNOTS, 0, 8.6f, 0.1f}, {U_NONE, 0, 9.9f, 0.1f}};

constexpr U32 CLR_BODY = 237, CLR_FRAME = 241, CLR_SEPARATOR = 236, CLR_LAST_LINE = 238, CLR_LABEL = 69,
              CLR_LABEL_2 = 35, CLR_SELECTOR = 65, CLR_DIM = 131;

// The good click confirms an accepted key, the bad one tells the user that nothing was done.
void s_vClick(bool bGood) { ACCESSORIES_SEAM(L_SEMA_Signal)(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }
void s_vViewUpdate(void) { ACCESSORIES_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE); }

bool s_bOnOff(U32 item) { return item == VectroRemote_Prop_Control || item == VectroRemote_Cruise_Control; }

// An empty list counts as one entry, so that n - 1 in s_vMove cannot wrap below zero.
U32 s_u32Count(void) { return R().u32MenuItemCount == 0 ? 1 : R().u32MenuItemCount; }
U32 s_u32Selected(void) {
  const VECTRO_REMOTE& r = R();
  // An index past the end falls back to the combined control, which covers the time before the
  // list is first built.
  return r.u32ActiveMenuIndex < r.u32MenuItemCount ? r.aMenuItemList[r.u32ActiveMenuIndex] : VectroRemote_Prop_Combo;
}

// ---- the slider steps ----
float s_fSliderValue(FOURCHARID id, UNIT_TYPE* pUnits) {
  float f = 0.0f;
  H_DATABASE_bFetchFloat(id, &f, nullptr, nullptr);
  *pUnits = U_NONE;
  // The cruise target is stored in internal speed units and stepped in the user's units, so a step
  // of 0.1 is 0.1 on the display. Other items are used as stored.
  if (id == FCID("IPCT")) {
    *pUnits = H_DATABASE_CurrentUnits(D_SPEED);
    f = static_cast<float>(dConvertFromInternal(f, D_SPEED, *pUnits));
  }
  return f;
}
// The units must be those s_fSliderValue gave for the same item, or the target would be converted
// back by another factor than it was read with.
void s_vWriteSlider(FOURCHARID id, float f, UNIT_TYPE units) {
  if (id == FCID("IPCT")) f = static_cast<float>(dConvertToInternal(f, D_SPEED, units));
  H_DATABASE_bUpdateValueFloat(id, f, P_NORMAL);
}
// value / step rounded to the nearest whole number, ties to even.
long s_lSteps(float fValue, float fStep) { return fStep > 0.0f ? std::lrint(fValue / fStep) : 0; }

bool s_bComboStep(bool bUp) {
  const M_COMBO_BOX_PARAMETERS& c = R().sCombo;
  FOURCHARID id = c.center.FourCharId;
  const MENU_LIMITS* p = c.center.pLimits;
  // In jog mode the control has no value item, and before the first build it has no limits either;
  // the step then goes to the propeller thrust.
  if (id == 0 || p == nullptr) {
    id = FCID("IPPT");
    p = s_aThrustLimits;
  }
  return (bUp ? T_VECTRO_REMOTE_bIncrementFloatSlider(id, p) : T_VECTRO_REMOTE_bDecrementFloatSlider(id, p)) != FALSE;
}

void s_vToggleBypass(void) { U_VECTRO_vSendHighSpeedBypassSetting(); }

// ---- the list ----
void s_vAdd(U32 item) {
  VECTRO_REMOTE& r = R();
  // An entry beyond MAX_ITEMS is dropped silently, so the array cannot be overrun.
  if (r.u32MenuItemCount < MAX_ITEMS) r.aMenuItemList[r.u32MenuItemCount++] = item;
}

// The normal and pressed icons of the combined control's slots.
#define LEFT_ICONS &Vectro_Steer_Left_Arrow_Up, &Vectro_Steer_Left_Arrow_Down
#define RIGHT_ICONS &Vectro_Steer_Right_Arrow_Up, &Vectro_Steer_Right_Arrow_Down
#define PLUS_ICONS &Vectro_Prop_Plus_Up, &Vectro_Prop_Plus_Down
#define MINUS_ICONS &Vectro_Prop_Minus_Up, &Vectro_Prop_Minus_Down

void s_vFillCombo(void) {
  VECTRO_REMOTE& r = R();
  M_COMBO_BOX_PARAMETERS& c = r.sCombo;
  // Starts from an empty record each time, so nothing of the former mode is left, such as the
  // bypass icon or a release action.
  c = M_COMBO_BOX_PARAMETERS{};
  // Steering runs while the key is held: the last field marks it continuous, which makes
  // s_vCursorUp call the stop function on release. Jog moves below have no release function and
  // act once per press.
  const COMBO_BOX_ACTION steerLeft = {LEFT_ICONS, Steer, U_VECTRO_vSendSteerLeft, U_VECTRO_vSendSteerStop, TRUE};
  const COMBO_BOX_ACTION steerRight = {RIGHT_ICONS, Steer, U_VECTRO_vSendSteerRight, U_VECTRO_vSendSteerStop, TRUE};
  r.bComboBoxDisabled = FALSE;
  switch (r.eComboBoxState) {
    case COMBO_STATE_CRUISE: {
      const UNIT_TYPE u = H_DATABASE_CurrentUnits(D_SPEED);
      c.pTitle = Target;
      c.center.FourCharId = FCID("IPCT");
      c.center.minValue = DB_VALUE_FLOAT(0.0f);
      // 8.6 knots is about 9.9 mph, so the shown limit stays nearly the same speed in both units.
      c.center.maxValue = DB_VALUE_FLOAT(u == U_KNOTS ? 8.6f : 9.9f);
      c.center.stepValue = DB_VALUE_FLOAT(0.1f);
      c.center.u8precision = 1;
      c.center.pLimits = s_aCruiseLimits;
      c.bDisplayNumeric = TRUE;
      c.eUnitType = u;
      c.left = steerLeft;
      c.right = steerRight;
      c.top = {PLUS_ICONS, nullptr, T_VECTRO_REMOTE_vIncrementValue, nullptr, TRUE};
      c.lower = {MINUS_ICONS, nullptr, T_VECTRO_REMOTE_vDecrementValue, nullptr, TRUE};
      break;
    }
    case COMBO_STATE_JOG:
      c.pTitle = Jog;
      c.left = {LEFT_ICONS, Left, U_VECTRO_vSendJogLeft, nullptr, FALSE};
      c.right = {RIGHT_ICONS, Right, U_VECTRO_vSendJogRight, nullptr, FALSE};
      c.top = {PLUS_ICONS, Forward, U_VECTRO_vSendJogForward, nullptr, FALSE};
      c.lower = {MINUS_ICONS, Back, U_VECTRO_vSendJogBack, nullptr, FALSE};
      // Without jog support the control is still shown, but its buttons refuse with the bad click.
      if (!r.bJogSupported) r.bComboBoxDisabled = TRUE;
      break;
    default: {  // propeller or bypass
      const bool bHsb = r.eComboBoxState == COMBO_STATE_HSB;
      c.pTitle = bHsb ? HSB : Prop;
      c.center.FourCharId = FCID("IPPT");
      c.center.minValue = DB_VALUE_FLOAT(0.0f);
      c.center.maxValue = DB_VALUE_FLOAT(10.0f);
      c.center.stepValue = DB_VALUE_FLOAT(0.5f);
      c.center.u8precision = 1;
      c.center.pLimits = s_aThrustLimits;
      // Bypass keeps the thrust item as its value but shows an icon in place of the number.
      c.bDisplayNumeric = bHsb ? FALSE : TRUE;
      c.eUnitType = U_NONE;
      c.left = steerLeft;
      c.right = steerRight;
      if (bHsb) {
        c.pIcon = &Vectro_HSB_Active;
        c.top = {PLUS_ICONS, nullptr, T_VECTRO_REMOTE_vCancelHSBAndIncrementValue, nullptr, FALSE};
        c.lower = {MINUS_ICONS, nullptr, T_VECTRO_REMOTE_vCancelHSBAndDecrementValue, nullptr, FALSE};
      } else {
        c.top = {PLUS_ICONS, nullptr, T_VECTRO_REMOTE_vIncrementValue, nullptr, TRUE};
        c.lower = {MINUS_ICONS, nullptr, T_VECTRO_REMOTE_vDecrementValue, nullptr, TRUE};
        if (r.bPropLockedOut) r.bComboBoxDisabled = TRUE;
      }
      break;
    }
  }
  // A disabled control shows the disabled icon in every slot, pressed or not.
  if (r.bComboBoxDisabled) {
    c.left.pIcon = c.left.pActiveIcon = &Vectro_Steer_Left_Arrow_Disabled;
    c.right.pIcon = c.right.pActiveIcon = &Vectro_Steer_Right_Arrow_Disabled;
    c.top.pIcon = c.top.pActiveIcon = &Vectro_Prop_Plus_Disabled;
    c.lower.pIcon = c.lower.pActiveIcon = &Vectro_Prop_Minus_Disabled;
  }
}
#undef LEFT_ICONS
#undef RIGHT_ICONS
#undef PLUS_ICONS
#undef MINUS_ICONS

// ---- keys ----
void s_vMove(bool bUp) {
  VECTRO_REMOTE& r = R();
  const U32 n = s_u32Count();
  U32& i = r.u32ActiveMenuIndex;
  U32& top = r.u32TopMenuIndex;
  if (bUp) {
    if (i == 0) {
      i = n - 1;
      // Going up from the first entry wraps to the last and scrolls so that it is the seventh row.
      // With n = 9 the top becomes 2 and rows 2 to 8 show; with n = 8 the entries 1 to 7 fit, so
      // the top stays 0.
      top = (n + 2 > 10) ? n - LIST_ROWS : 0;
    } else {
      i--;
      // The top never becomes 1, because top 0 already shows the rows from entry 1. Moving up to
      // entry 1 therefore sets 0, while moving up to entry 2 with top 3 sets 2.
      if (top >= 2 && i < top) top = i <= 1 ? 0 : i;
    }
  } else {
    if (i + 1 >= n) {
      i = 0;
      top = 0;
    } else {
      i++;
      // The last visible entry is 7 at top 0, and top + 6 otherwise... at top 2 that is entry 8.
      const U32 last = top == 0 ? LIST_ROWS : top + LIST_ROWS - 1;
      // Stepping from entry 7 to 8 changes the top from 0 to 2, showing 2 to 8; the next step to 9
      // gives top 3, showing 3 to 9.
      if (i > last) top = top == 0 ? 2 : top + 1;
    }
  }
}

bool s_bRunAction(U32 item) {
  BOOLEAN bOk = TRUE;
  switch (item) {
    case VectroRemote_Motor_Stow: U_VECTRO_vStowMotor(); break;
    case VectroRemote_Motor_Deploy: U_VECTRO_vDeployMotor(); break;
    case VectroRemote_Motor_Pause: U_VECTRO_vPauseMotor(); break;
    case VectroRemote_Cancel_Navigation: bOk = T_VECTRO_bCancelNavigation(); break;
    case VectroRemote_Keepfix: bOk = T_VECTRO_bStartKeepfix(); break;
    case VectroRemote_Resume_Navigation: bOk = T_VECTRO_bResumeNavigation(nullptr); break;
    case VectroRemote_Auto_Pilot: bOk = T_VECTRO_bStartAutoPilot(nullptr); break;
    case VectroRemote_Backtrack: bOk = T_VECTRO_bStartBackTrack(); break;
    case VectroRemote_Rovelo_Record: U_VECTRO_vRecord(TRUE); break;
    case VectroRemote_Rovelo_Stop_Record: U_VECTRO_vRecord(FALSE); break;
    case VectroRemote_Save_Keepfix: T_VECTRO_vSaveKeepfix(); break;
    case VectroRemote_Save_Waypoint_At_Circle: T_NAV_vSaveWaypointAtCircle(); break;
    // Entries without a one-shot action return before the flag below is set, so they do not block
    // the next key.
    default: return false;
  }
  // Set even when the action was refused, so a held key does not try it again; s_vCursorUp clears
  // it.
  R().bSinglePressActionStarted = TRUE;
  return bOk != FALSE;
}

void s_vCursorDown(CURSOR_POSITION dir) {
  VECTRO_REMOTE& r = R();
  // While a press is being served, further down events are ignored until the release. Otherwise a
  // held key would send its command again, or move the selection away from what has to be stopped.
  if (r.bContinuousPressStarted || r.bSinglePressActionStarted) return;
  if (dir == CURSOR_NORTH || dir == CURSOR_SOUTH) {
    s_vMove(dir == CURSOR_NORTH);
    s_vClick(true);
    s_vViewUpdate();
    return;
  }
  // What is left after up and down must be left or right; diagonals and other positions are
  // refused.
  if (dir != CURSOR_WEST && dir != CURSOR_EAST) {
    s_vClick(false);
    return;
  }
  const bool bEast = dir == CURSOR_EAST;
  const U32 item = s_u32Selected();
  if (item == VectroRemote_Prop_Combo) {
    const COMBO_BOX_ACTION& a = bEast ? r.sCombo.right : r.sCombo.left;
    if (r.bComboBoxDisabled || a.fnSelected == nullptr) {
      s_vClick(false);
      return;
    }
    a.fnSelected();
    r.u32LastCursorKey = dir;
    // Tells s_vCursorUp that a release action is due. It is set for steering, but not for a jog.
    if (a.bContinuousAction) r.bContinuousPressStarted = TRUE;
    // Allows one jog per press: the flag makes the check at the top ignore further down events.
    if (r.eComboBoxState == COMBO_STATE_JOG) r.bSinglePressActionStarted = TRUE;
  } else if (s_bOnOff(item)) {
    const FOURCHARID id = item == VectroRemote_Prop_Control ? FCID("IPRP") : FCID("IPCA");
    U32 v = 0;
    H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
    // A value other than 1 counts as off, as it does in the drawing.
    const U32 cur = v == 1 ? 1 : 0;
    // Refuses a choice that is already set: right while on, left while off.
    if ((bEast && cur == 1) || (!bEast && cur == 0)) {
      s_vClick(false);
      return;
    }
    H_DATABASE_bUpdateValueU32(id, bEast ? 1 : 0, P_NORMAL);
  } else if (item == VectroRemote_Prop_Trim) {
    if (bEast)
      U_VECTRO_vSendTrimDown();
    else
      U_VECTRO_vSendTrimUp();
    r.u32LastCursorKey = dir;
    // The release must send the trim stop, and this flag is what makes s_vCursorUp do so.
    r.bContinuousPressStarted = TRUE;
  } else {
    // One-shot actions answer to the right key alone; the left key gets the bad click.
    if (!bEast || !s_bRunAction(item)) {
      s_vClick(false);
      return;
    }
  }
  s_vClick(true);
  s_vViewUpdate();
}

void s_vCursorUp(void) {
  VECTRO_REMOTE& r = R();
  r.bSinglePressActionStarted = FALSE;
  if (r.bContinuousPressStarted) {
    const U32 item = s_u32Selected();
    // The side is taken from the key stored at the press, so this must be read before the field is
    // cleared below.
    const bool bEast = r.u32LastCursorKey == CURSOR_EAST;
    if (item == VectroRemote_Prop_Combo) {
      const COMBO_BOX_ACTION& a = bEast ? r.sCombo.right : r.sCombo.left;
      if (a.fnRelease != nullptr) a.fnRelease();
    } else if (item == VectroRemote_Prop_Trim) {
      U_VECTRO_vSendTrimStop();
    }
  }
  r.u32LastCursorKey = CURSOR_ILLEGAL;
  r.bContinuousPressStarted = FALSE;
}

// In these two modes a long "+" press switches the bypass, so a tap cannot act until the release
// shows that it was short.
bool s_bTimedMode(void) {
  return R().eComboBoxState == COMBO_STATE_PROP || R().eComboBoxState == COMBO_STATE_HSB;
}

// When the key layer took a key's edge, on the clock of T_VECTRO_REMOTE_u64NowMs: a loaded task that gets a
// tap late still sees it as the tap it was. Now for an unstamped key or a stamp not believed.
U64 s_u64KeyMs(const MSG_KEY_CHANGE* k) {
  const U64 now = T_VECTRO_REMOTE_u64NowMs();
  // The subtraction is done in 32 bits, so it survives a wrap of the stamp: a stamp of 0xFFFFFFF0
  // read at 0x100000010 gives 0x20, or 32 ms. A stamp slightly ahead gives a huge number and fails
  // the check below.
  const U32 ago = static_cast<U32>(now) - k->u32Ms;
  // The test against now keeps the 64-bit result from going below zero soon after the clock
  // starts: now = 100 with ago = 101 returns 100.
  return k->u32Ms == 0 || ago > KEY_STAMP_BELIEVED_MS || ago > now ? now : now - ago;
}

void s_vPlusMinusDown(bool bPlus, const MSG_KEY_CHANGE* k) {
  VECTRO_REMOTE& r = R();
  if (r.bComboBoxDisabled || !r.bPropMenuEnabled) {
    s_vClick(false);
    return;
  }
  // The two keys work on the combined control from anywhere in the list, so the selection and the
  // scroll position go back to it.
  r.u32ActiveMenuIndex = r.u32TopMenuIndex = 0;
  // "+" is timed in propeller and bypass mode, "-" in bypass alone. In propeller mode "-"
  // therefore acts at once, on the down edge.
  const bool bTimed = bPlus ? s_bTimedMode() : r.eComboBoxState == COMBO_STATE_HSB;
  if (bTimed) {
    // Further down events of a held key keep the first time; restarting it would stop the press
    // from ever becoming long.
    if (r.u64StartKeyPress == 0) {
      r.u64StartKeyPress = s_u64KeyMs(k);
      // Without a stamp the key bit stays 0, and T_VECTRO_REMOTE_vCheckLongPress then goes by
      // elapsed time without asking the keypad.
      r.u32TimedKey = k->u32Ms != 0 ? k->key : 0;
    }
  } else if (r.bRepeatKey) {
    const COMBO_BOX_ACTION& a = bPlus ? r.sCombo.top : r.sCombo.lower;
    if (a.fnSelected != nullptr) a.fnSelected();
  }
  // In cruise mode further down events keep stepping the target. In other modes the flag stays
  // down until the release, so a held key acts once.
  if (r.eComboBoxState != COMBO_STATE_CRUISE) r.bRepeatKey = FALSE;
  s_vViewUpdate();
}

void s_vPlusMinusUp(bool bPlus, const MSG_KEY_CHANGE* k) {
  VECTRO_REMOTE& r = R();
  const bool bTimed = bPlus ? s_bTimedMode() : r.eComboBoxState == COMBO_STATE_HSB;
  // Nothing is left to do here if the frame step has already served the press, or if no timed
  // press was started.
  if (bTimed && s_u32Selected() == VectroRemote_Prop_Combo && r.u64StartKeyPress != 0 &&
      r.u64StartKeyPress != PRESS_SERVED) {
    const U64 released = s_u64KeyMs(k);
    // The first comparison keeps the unsigned difference from wrapping when the two times are out
    // of order. The limit is exclusive: 500 ms is still a tap, 501 ms is long.
    if (released > r.u64StartKeyPress && released - r.u64StartKeyPress > LONG_PRESS_MS) {
      log_me("motor panel: long press (%llu ms): high-speed bypass",
             static_cast<unsigned long long>(released - r.u64StartKeyPress));
      s_vToggleBypass();
    } else {
      const COMBO_BOX_ACTION& a = bPlus ? r.sCombo.top : r.sCombo.lower;
      if (a.fnSelected != nullptr) a.fnSelected();
    }
  }
  // Cleared in every mode, so the time of one press cannot be counted for the next.
  r.u64StartKeyPress = 0;
  r.u32TimedKey = 0;
  r.bRepeatKey = TRUE;
}

// ---- drawing ----
void s_vFrames(BITMAP* b, S32 x, S32 y, S32 w, S32 h) {
  // Draws three outlines, each one pixel further in, for a border three pixels thick. A width of
  // 266 gives outlines 266, 264 and 262 wide.
  for (S32 i = 0; i < 3; i++) U_MENU_vOutline(b, CLR_FRAME, x + i, y + i, w - 2 * i, h - 2 * i);
}

const char* s_pcText(DB_TEXT_TABLE t, char* buf, U32 n) { return U_MENU_pcText(t, buf, n); }

}  // namespace

BOOLEAN T_VECTRO_REMOTE_bIncrementFloatSlider(FOURCHARID FourCharId, const MENU_LIMITS* pLimits) {
  UNIT_TYPE units;
  const float fValue = s_fSliderValue(FourCharId, &units);
  if (fValue < pLimits->fMaximum) {
    // The value is first brought to the nearest step and then raised by one, so an off-grid value
    // lands on the grid. With step 0.5, 3.2 is 6.4 steps, rounds to 6 and becomes 3.5; 3.3 rounds
    // to 7 and becomes 4.0.
    float fNew = static_cast<float>(s_lSteps(fValue, pLimits->fIncrement) + 1) * pLimits->fIncrement;
    if (fNew > pLimits->fMaximum) fNew = pLimits->fMaximum;
    s_vWriteSlider(FourCharId, fNew, units);
    return TRUE;
  }
  // At or above the limit the value is still written, which pulls one that is too high down to the
  // maximum. FALSE makes the caller give the bad click.
  s_vWriteSlider(FourCharId, pLimits->fMaximum, units);
  return FALSE;
}

BOOLEAN T_VECTRO_REMOTE_bDecrementFloatSlider(FOURCHARID FourCharId, const MENU_LIMITS* pLimits) {
  UNIT_TYPE units;
  const float fValue = s_fSliderValue(FourCharId, &units);
  BOOLEAN bMoved = FALSE;
  float fNew = pLimits->fMinimum;
  if (fValue > pLimits->fMinimum) {
    // Works like the upward step: 3.2 rounds to 6 steps and becomes 2.5. From 0.2 the result would
    // be -0.5, so the next line raises it to the minimum.
    fNew = static_cast<float>(s_lSteps(fValue, pLimits->fIncrement) - 1) * pLimits->fIncrement;
    if (fNew < pLimits->fMinimum) fNew = pLimits->fMinimum;
    bMoved = TRUE;
  }
  s_vWriteSlider(FourCharId, fNew, units);
  // During bypass the saved thrust follows the step, because the end of bypass restores that field
  // and would otherwise undo the change.
  if (R().bHSBState) R().fSavedPropThrust = fNew;
  return bMoved;
}

void T_VECTRO_REMOTE_vIncrementValue(void) { s_vClick(s_bComboStep(true)); }
void T_VECTRO_REMOTE_vDecrementValue(void) { s_vClick(s_bComboStep(false)); }
void T_VECTRO_REMOTE_vCancelHSBAndIncrementValue(void) {
  const bool bMoved = s_bComboStep(true);
  if (bMoved) R().fSavedPropThrust = R().fPropThrust;
  s_vClick(bMoved);
}
// Needs no saving of its own, since the downward slider step already stores the new thrust while
// bypass is on.
void T_VECTRO_REMOTE_vCancelHSBAndDecrementValue(void) { T_VECTRO_REMOTE_vDecrementValue(); }

void T_VECTRO_REMOTE_vBuildList(void) {
  VECTRO_REMOTE& r = R();
  // Must be read before the list is emptied, because the selected entry is looked up in the old
  // list.
  const U32 trimHeld = r.bContinuousPressStarted && s_u32Selected() == VectroRemote_Prop_Trim;
  r.u32MenuItemCount = 0;
  // The combined control comes first on every rebuild. The list is thus never empty afterwards,
  // which the count - 1 below relies on.
  s_vAdd(VectroRemote_Prop_Combo);
  if (r.bPropMenuEnabled && !r.bPropLockedOut) s_vAdd(VectroRemote_Prop_Control);
  // Stow, deploy, pause and trim are offered for this motor type alone. While the motor moves or
  // reports an error, pause is the one position action offered.
  if (r.eMotorType == QZ_MT_OSTRANE) {
    if (r.eMotorState == NG_DEPLOYED) s_vAdd(VectroRemote_Prop_Trim);
    switch (r.eMotorState) {
      case NG_STOWED: s_vAdd(VectroRemote_Motor_Deploy); break;
      case NG_DEPLOYED: s_vAdd(VectroRemote_Motor_Stow); break;
      case NG_PAUSED:
        s_vAdd(VectroRemote_Motor_Stow);
        s_vAdd(VectroRemote_Motor_Deploy);
        break;
      case NG_DEPLOYING:
      case NG_STOWING:
      case NG_ERROR: s_vAdd(VectroRemote_Motor_Pause); break;
      default: break;
    }
  }
  if (T_VECTRO_bIsVectroNavigating() || T_VECTRO_bIsAutoPilotNavigating()) s_vAdd(VectroRemote_Cancel_Navigation);
  if (!T_VECTRO_bIsKeepfixActive() && !r.bPropLockedOut) s_vAdd(VectroRemote_Keepfix);
  if (T_VECTRO_bIsNavigationPaused()) s_vAdd(VectroRemote_Resume_Navigation);
  if (r.bPropMenuEnabled && !T_VECTRO_bIsAutoPilotNavigating()) s_vAdd(VectroRemote_Auto_Pilot);
  if (T_VECTRO_bBackTrack()) s_vAdd(VectroRemote_Backtrack);
  if ((r.eMotorState == NG_DEPLOYED || r.eMotorState == NG_UNKNOWN) && r.bPropMenuEnabled && !r.bPropLockedOut)
    s_vAdd(VectroRemote_Cruise_Control);
  BOOLEAN bStartRecording = FALSE;
  // The motor task sets this offer from its own thread; one call yields both the offer and its
  // direction.
  if (T_VECTRO_REMOTE_bRecordOffered(&bStartRecording)) {
    s_vAdd(bStartRecording ? VectroRemote_Rovelo_Record : VectroRemote_Rovelo_Stop_Record);
  }
  if (T_VECTRO_bGetSaveKeepfix()) s_vAdd(VectroRemote_Save_Keepfix);
  if (T_VECTRO_bGetSaveWptAtCircle()) s_vAdd(VectroRemote_Save_Waypoint_At_Circle);
  // Entries above trim can come and go while it is held. If the propeller item disappears, trim
  // moves from index 2 to 1 and the selection goes with it, so the release still finds trim
  // selected and sends the stop.
  if (trimHeld) {
    for (U32 i = 0; i < r.u32MenuItemCount; i++) {
      if (r.aMenuItemList[i] == VectroRemote_Prop_Trim) r.u32ActiveMenuIndex = i;
    }
  }
  // A shorter list can leave the selection past its end; it then moves to the last entry.
  if (r.u32ActiveMenuIndex >= r.u32MenuItemCount) r.u32ActiveMenuIndex = r.u32MenuItemCount - 1;
  r.eActiveMenuItem = r.aMenuItemList[r.u32ActiveMenuIndex];
  // The control is rebuilt along with the list, so its buttons match the mode at this moment.
  s_vFillCombo();
}

VECTRO_REMOTE_PANEL T_VECTRO_REMOTE_sPanel(void) {
  // The lock lasts for one copy of the struct. Callers work on their own copy and may take their
  // time with it.
  std::lock_guard<std::mutex> lock(s_panelMutex);
  return s_panel;
}

void T_VECTRO_REMOTE_vPublishPanel(void) {
  VECTRO_REMOTE& r = R();
  // The EXIT key is the panel's while the selection is off the combined control.
  const bool bOnCombo = s_u32Selected() == VectroRemote_Prop_Combo;
  // EXIT is taken only with the focus, so other users of the key keep it while another pane is
  // active.
  if (!bOnCombo && !r.bExitKeyRegistered && r.bMenuHasFocus) {
    ACCESSORIES_SEAM(U_KEYBOARD_bRegisterKeys)(M_VECTRO_REMOTE, KEY_BIT_EXIT, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
    r.bExitKeyRegistered = TRUE;
  } else if (bOnCombo && r.bExitKeyRegistered) {
    ACCESSORIES_SEAM(U_KEYBOARD_bUnregisterKeys)(M_VECTRO_REMOTE, KEY_BIT_EXIT);
    r.bExitKeyRegistered = FALSE;
  }
  // The last entry on screen: seven rows from the top position (entry 1 under the control at top 0).
  const U32 first = r.u32TopMenuIndex == 0 ? 1 : r.u32TopMenuIndex;
  // The empty list is tested first because count - 1 would wrap. With top 0 and 5 entries the last
  // row is entry 4; with 10 entries it is entry 7.
  r.u32BottomMenuIndex = r.u32MenuItemCount == 0 || first + LIST_ROWS - 1 < r.u32MenuItemCount - 1
                             ? first + LIST_ROWS - 1
                             : r.u32MenuItemCount - 1;
  // The copy is put together before the lock is taken, so the drawing waits for one assignment at
  // most.
  VECTRO_REMOTE_PANEL p{};
  memcpy(p.aMenuItemList, r.aMenuItemList, sizeof p.aMenuItemList);
  p.u32MenuItemCount = r.u32MenuItemCount;
  p.u32ActiveMenuIndex = r.u32ActiveMenuIndex;
  p.u32TopMenuIndex = r.u32TopMenuIndex;
  p.u32BottomMenuIndex = r.u32BottomMenuIndex;
  p.u32LastCursorKey = r.u32LastCursorKey;
  p.u32ActiveMenu = r.u32ActiveMenu;
  p.bMenuHasFocus = r.bMenuHasFocus;
  p.bComboBoxDisabled = r.bComboBoxDisabled;
  p.bContinuousPressStarted = r.bContinuousPressStarted;
  p.sCombo = r.sCombo;
  p.eCurrentView = r.eCurrentView;
  p.bCurrentViewIsSplit = r.bCurrentViewIsSplit;
  p.fcidSplitControl = r.fcidSplitControl;
  std::lock_guard<std::mutex> lock(s_panelMutex);
  s_panel = p;
}

void T_VECTRO_REMOTE_vFrameTick(void) {
  VECTRO_REMOTE& r = R();
  // This copy already holds what messages have published since the last step, so the comparison
  // below finds what this step itself changes.
  const VECTRO_REMOTE_PANEL before = T_VECTRO_REMOTE_sPanel();
  T_VECTRO_REMOTE_vBuildList();
  // Runs after the rebuild, because it depends on the selected entry.
  T_VECTRO_REMOTE_vCheckLongPress();
  // A propeller item above 1 is taken for off.
  for (U32 i = 0; i < r.u32MenuItemCount; i++) {
    U32 v = 0;
    if (r.aMenuItemList[i] == VectroRemote_Prop_Control && H_DATABASE_bFetchU32(FCID("IPRP"), &v, nullptr, nullptr) &&
        v > 1) {
      // The correction is written here and not in the drawing, which may show the item as off but
      // must not change it.
      H_DATABASE_bUpdateValueU32(FCID("IPRP"), 0, P_NORMAL);
    }
  }
  T_VECTRO_REMOTE_vPublishPanel();
  const VECTRO_REMOTE_PANEL after = T_VECTRO_REMOTE_sPanel();
  const bool bChanged = before.u32MenuItemCount != after.u32MenuItemCount ||
                        memcmp(before.aMenuItemList, after.aMenuItemList, sizeof after.aMenuItemList) != 0 ||
                        before.u32ActiveMenuIndex != after.u32ActiveMenuIndex ||
                        before.bComboBoxDisabled != after.bComboBoxDisabled ||
                        before.sCombo.pTitle != after.sCombo.pTitle || before.sCombo.pIcon != after.sCombo.pIcon;
  // A frame is requested for a visible change in the list, selection or control, not at each 100
  // ms step.
  if (bChanged) s_vViewUpdate();
}

void T_VECTRO_REMOTE_vFollowMotorState(void) {
  VECTRO_REMOTE& r = R();
  const U32 item = s_u32Selected();
  // Other selections have nothing to do with the motor's position and stay where they are.
  if (item != VectroRemote_Motor_Stow && item != VectroRemote_Motor_Deploy && item != VectroRemote_Motor_Pause) return;
  // Used when the state matches none of the cases below, so that no stow, deploy or pause action
  // stays selected for an unknown position.
  U32 now = VectroRemote_Prop_Control;
  switch (r.eMotorState) {
    case NG_DEPLOYING:
    case NG_STOWING:
    case NG_ERROR: now = VectroRemote_Motor_Pause; break;
    case NG_DEPLOYED:
    case NG_PAUSED: now = VectroRemote_Motor_Stow; break;
    case NG_STOWED: now = VectroRemote_Motor_Deploy; break;
    default: break;
  }
  r.eActiveMenuItem = now;
  // Replaces the selected slot alone. If Deploy is selected and the motor starts deploying, that
  // slot becomes Pause at once; the other entries wait for the next rebuild.
  if (r.u32ActiveMenuIndex < MAX_ITEMS) r.aMenuItemList[r.u32ActiveMenuIndex] = now;
}

void T_VECTRO_REMOTE_vCheckLongPress(void) {
  VECTRO_REMOTE& r = R();
  if (s_u32Selected() != VectroRemote_Prop_Combo || !s_bTimedMode()) return;
  if (r.u64StartKeyPress == 0 || r.u64StartKeyPress == PRESS_SERVED) return;
  // A key the person already let go of is a tap whose release is still on its way.
  if (r.u32TimedKey != 0 && !T_VECTRO_REMOTE_bKeyHeld(r.u32TimedKey)) return;
  // Here the press is served while the key is still down, so the user need not let go to switch
  // the bypass.
  if (T_VECTRO_REMOTE_u64NowMs() - r.u64StartKeyPress > LONG_PRESS_MS) {
    log_me("motor panel: long press (held): high-speed bypass");
    s_vToggleBypass();
    // Marks the press as done: later steps return early, and the release neither switches the
    // bypass again nor counts as a tap.
    r.u64StartKeyPress = PRESS_SERVED;
  }
}

void T_VECTRO_REMOTE_vHandleKey(const MSG_KEY_CHANGE* k) {
  VECTRO_REMOTE& r = R();
  if (k == nullptr) return;
  // The motor state may have changed since the last frame step, so the key is judged against a
  // fresh list and fresh button actions.
  T_VECTRO_REMOTE_vBuildList();
  const bool bDown = k->state == KEY_DOWN;
  switch (k->key) {
    case KEY_BIT_EXIT:
      if (bDown && s_u32Selected() != VectroRemote_Prop_Combo) {
        s_vClick(true);
        // EXIT leads back to the combined control and is then released, so the next press of it is
        // no longer the panel's.
        r.u32ActiveMenuIndex = r.u32TopMenuIndex = 0;
        ACCESSORIES_SEAM(U_KEYBOARD_bUnregisterKeys)(M_VECTRO_REMOTE, KEY_BIT_EXIT);
        r.bExitKeyRegistered = FALSE;
        s_vViewUpdate();
      }
      break;
    case KEY_BIT_CURSOR:
      if (bDown)
        s_vCursorDown(k->cursor);
      else
        s_vCursorUp();
      break;
    case KEY_BIT_ZOOM_IN:
    case KEY_BIT_ZOOM_OUT:
      if (bDown)
        s_vPlusMinusDown(k->key == KEY_BIT_ZOOM_IN, k);
      else
        s_vPlusMinusUp(k->key == KEY_BIT_ZOOM_IN, k);
      break;
    default:
      // Keys that are registered but have no action here, such as INFO, are answered with the bad
      // click on the down edge.
      if (bDown) s_vClick(false);
      break;
  }
}

void T_VECTRO_REMOTE_vDrawLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  // The copy the remote task published; the draw changes nothing of the task's.
  const VECTRO_REMOTE_PANEL r = T_VECTRO_REMOTE_sPanel();
  const U32 u32Selected =
      r.u32ActiveMenuIndex < r.u32MenuItemCount ? r.aMenuItemList[r.u32ActiveMenuIndex] : VectroRemote_Prop_Combo;
  const WINDOW_LOCATION& win = psWindowSpec->drawWindow;
  const S32 x0 = win.s32ClipLeft;
  const S32 w = win.s32ClipRight - win.s32ClipLeft + 1;
  // Heights are counted upwards from the bottom of the bitmap, so the panel is laid out by
  // subtracting from its top line.
  const S32 top = pBitmap->pixels_high - 1;
  U_MENU_vFill(pBitmap, CLR_BODY, x0, 0, static_cast<S32>(PANEL_WIDTH), pBitmap->pixels_high);
  const bool bOnCombo = u32Selected == VectroRemote_Prop_Combo;
  // The combined control.
  const bool bActive = r.bMenuHasFocus && bOnCombo;
  // Stays 0 in jog mode, where the control has no value item. In other modes the value is read
  // fresh from the database, not from the copy.
  float fCenter = 0.0f;
  if (r.sCombo.center.FourCharId != 0) {
    UNIT_TYPE u;
    fCenter = s_fSliderValue(r.sCombo.center.FourCharId, &u);
  }
  POINT anchor{x0, top - static_cast<S32>(COMBO_HEIGHT)};
  // Without the focus CURSOR_ILLEGAL is passed, so that no slot is drawn as pressed.
  U_MENU_vDrawControlComboBox(pBitmap, anchor, DB_VALUE_FLOAT(fCenter), &r.sCombo, DF_FLOAT, static_cast<U32>(w),
                              COMBO_HEIGHT, bActive ? TRUE : FALSE, bActive ? r.u32LastCursorKey : CURSOR_ILLEGAL,
                              r.bComboBoxDisabled);
  if (bActive) {
    s_vFrames(pBitmap, x0, anchor.y, w, static_cast<S32>(COMBO_HEIGHT));
  } else if (r.u32MenuItemCount > 1) {
    U_MENU_vLine(pBitmap, U_MENU_Color(CLR_SEPARATOR), x0 + 10, top - 161, x0 + w - 11, top - 161);
  } else {
    U_MENU_vLine(pBitmap, U_MENU_Color(CLR_LAST_LINE), x0, top - 161, x0 + w - 1, top - 161);
  }
  // The rows.
  const U32 first = r.u32TopMenuIndex == 0 ? 1 : r.u32TopMenuIndex;
  const U32 last = r.u32BottomMenuIndex;
  // The rows begin right below the control. Seven rows of 54 pixels and the control's 162 add up
  // to 540.
  S32 rowTop = top - static_cast<S32>(COMBO_HEIGHT);
  char buf[96];
  // The count is tested as well because the last index says nothing useful for an empty list.
  // After the loop rowTop is the top of the free space, where the scroll tab goes.
  for (U32 i = first; i <= last && r.u32MenuItemCount > 1; i++, rowTop -= static_cast<S32>(ROW_HEIGHT)) {
    const U32 item = r.aMenuItemList[i];
    const bool bSecond = item == VectroRemote_Prop_Trim || item == VectroRemote_Rovelo_Record ||
                         item == VectroRemote_Rovelo_Stop_Record || item == VectroRemote_Save_Keepfix ||
                         item == VectroRemote_Save_Waypoint_At_Circle || item == VectroRemote_Motor_Stow;
    U_MENU_vText(pBitmap, bSecond ? CLR_LABEL_2 : CLR_LABEL, x0 + 10, rowTop - 21, U_MENU_pFont(17, FALSE),
                 s_pcText(s_aRowText[item], buf, sizeof buf));
    if (s_bOnOff(item)) {
      const FOURCHARID id = item == VectroRemote_Prop_Control ? FCID("IPRP") : FCID("IPCA");
      U32 v = 0;
      H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
      if (item == VectroRemote_Prop_Control && v > 1) v = 0;  // the task sets the item right at its next step
      // Reuses buf, which is possible because the row's label has already been drawn.
      const char* t = s_pcText(s_aOffOn[v == 1 ? 1 : 0], buf, sizeof buf);
      const FONT_DEF* f = U_MENU_pFont(17, TRUE);
      U_MENU_vText(pBitmap, CLR_FRAME, x0 + w - 10 - U_MENU_s32TextWidth(f, t),
                   rowTop - (item == VectroRemote_Prop_Control ? 45 : 46), f, t);
    }
    // Lines between rows are inset by 10 pixels on both sides; the one under the last row runs the
    // full width and closes the list.
    if (i != last) {
      U_MENU_vLine(pBitmap, U_MENU_Color(CLR_SEPARATOR), x0 + 10, rowTop - 53, x0 + w - 11, rowTop - 53);
    } else {
      U_MENU_vLine(pBitmap, U_MENU_Color(CLR_LAST_LINE), x0, rowTop - 53, x0 + w - 1, rowTop - 53);
    }
    if (r.bMenuHasFocus && i == r.u32ActiveMenuIndex) {
      s_vFrames(pBitmap, x0, rowTop - static_cast<S32>(ROW_HEIGHT) + 1, w, static_cast<S32>(ROW_HEIGHT));
      if (s_bOnOff(item)) {
        M_SELECTION_BOX_PARAMETERS box{};
        box.FourCharId = item == VectroRemote_Prop_Control ? FCID("IPRP") : FCID("IPCA");
        box.pSelectionList = s_aOffOn;
        box.pSelectionValueArray = s_au32OffOn;
        box.numberSelections = 2;
        U32 v = 0;
        H_DATABASE_bFetchU32(box.FourCharId, &v, nullptr, nullptr);
        POINT at{x0 + (w - 132) / 2, rowTop - (item == VectroRemote_Prop_Control ? 49 : 50)};
        U_MENU_vDrawControlSelectionBox(pBitmap, at, static_cast<U8>(v == 1 ? 1 : 0), &box, 136, 24,
                                        U_MENU_Color(CLR_SELECTOR));
      } else if (item == VectroRemote_Prop_Trim) {
        M_LEFT_RIGHT_ACTION_PARAMETERS trim{};
        // Up is on the left and Down on the right, as s_vCursorDown sends them; the two must stay
        // in step.
        trim.left = {Up, TRUE, U_VECTRO_vSendTrimUp, U_VECTRO_vSendTrimStop};
        trim.right = {Down, TRUE, U_VECTRO_vSendTrimDown, U_VECTRO_vSendTrimStop};
        POINT at{x0 + 10, rowTop - 48};
        U_MENU_vDrawLeftRightAction(pBitmap, at, &trim, static_cast<U32>(w), ROW_HEIGHT, r.bContinuousPressStarted,
                                    r.u32LastCursorKey);
      } else {
        U_MENU_vPutIcon(pBitmap, &Yv_Torva_Action_Arrow, x0 + w - 33, rowTop - 52);
      }
    }
  }
  const bool bUp = r.u32TopMenuIndex != 0;
  // With 10 entries and entry 7 as the last row, 8 < 10 shows that more follow. With 8 entries, 8
  // < 8 fails and there is no hint downwards.
  const bool bMoreDown = last + 1 < r.u32MenuItemCount;
  if (bUp || bMoreDown) {
    POINT tab{x0, rowTop - 24};
    T_MENU_vDrawMoreDownTab(pBitmap, &tab, static_cast<U32>(w), bUp ? TRUE : FALSE, bMoreDown ? TRUE : FALSE, FALSE,
                            FALSE);
  }
  // Dimmed while not the active pane with a hot menu open; the pane arrow while it is.
  const bool bPaneActive = psWindowSpec->activeWindow == SPLIT_REMOTE_WINDOW;
  const bool bHotOpen = r.u32ActiveMenu == 2 && psWindowSpec->currentLayer != VIRTUAL_DISPLAY_VIEW_LAYER;
  if (!bPaneActive && bHotOpen) {
    POINT at{win.s32ClipLeft, win.s32ClipBottom};
    G_BOX_vDrawAlpha(pBitmap, U_MENU_Color(CLR_DIM), &at, static_cast<U32>(w),
                     static_cast<U32>(win.s32ClipTop - win.s32ClipBottom + 1), T_INFO_u8ConvertAlphaVector(0x333333));
  } else if (bPaneActive) {
    if (bHotOpen) T_VIEW_vDrawPaneHighlight(pBitmap, psWindowSpec);
    POINT arrow{win.s32ClipLeft + 14, win.s32ClipTop - 5};
    T_VIEW_vDrawArrow(pBitmap, SPLIT_REMOTE_WINDOW, &arrow);
  }
  // The divider.
  static const U32 s_aDivider[] = {128, 131, 131, 131, 128};
  for (U32 i = 0; i < 5; i++) {
    // The five columns run from 270 to 266 pixels left of the clip edge. A panel of 266 pixels at
    // that edge starts 265 to its left, so the divider touches the panel without covering it.
    const S32 x = pBitmap->s32ClipRight - 270 + static_cast<S32>(i);
    U_MENU_vLine(pBitmap, U_MENU_Color(s_aDivider[i]), x, pBitmap->s32ClipBottom, x, pBitmap->s32ClipTop);
  }
}
