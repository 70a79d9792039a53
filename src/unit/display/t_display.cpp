// The display task.
#include "unit/display/t_display.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "gfx/raster/g_buffers.h"
#include "base/layer_id.h"
#include "ui/info/u_palette.h"
#include "unit/unit_seams.h"

// A row holds the unit, the lowest value, the highest value and the step. The slider functions
// read just the row they are handed, so thrust runs from 0 to 10 in 20 steps of 0.5.
const MENU_LIMITS s_aThrustLimits[2] = {{U_NONE, 0.0f, 10.0f, 0.5f}, {U_NONE, 0.0f, 0.0f, 0.0f}};
const MENU_LIMITS s_aCruiseLimits[5] = {{U_MPH, 0.0f, 9.9f, 0.1f},
                                        {U_KPH, 0.0f, 9.9f, 0.1f},
                                        {U_KNOTS, 0.0f, 8.6f, 0.1f},
                                        {U_NONE, 0.0f, 9.9f, 0.1f},
                                        {U_NONE, 0.0f, 0.0f, 0.0f}};

namespace {

// Task state of the display task's own thread.
TIMER_INFO* s_pA2DTimer = nullptr;
U32 s_eCurrentState = STATE_STARTUP;
BOOLEAN s_bKeysRegistered = FALSE;
BOOLEAN s_bStateRegistered = FALSE;

using LOCK = std::lock_guard<std::mutex>;
// Callers hold T_DISPLAY_menuMutex() for as long as they use the reference. The mutex is not
// recursive, so no function that takes it may be called meanwhile.
DISPLAY_MENU_SHARED& S(void) { return T_DISPLAY_shared(); }

[[noreturn]] void s_vFatal(int line, const char* text) {
  ERROR_error(__FILE__, line, text);
  U_RESET_vReset(FALSE, FALSE);
}

// A failed fetch counts as not being in the point-of-sale state.
BOOLEAN s_bPointOfSale(void) {
  U32 u32State = 0;
  return (H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr) && u32State == STATE_POINT_OF_SALE) ? TRUE
                                                                                                             : FALSE;
}

// The feedback of a KEY_DOWN event: "CKCK" in the point-of-sale state, then the click.
void s_vClick(BOOLEAN bGood) {
  if (s_bPointOfSale()) H_DATABASE_bUpdateValueBoolean(FCID("CKCK"), TRUE, P_NORMAL);
  UNIT_SEAM(L_SEMA_Signal)(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}
// Any other event: no click, "CKCK" FALSE in the point-of-sale state.
void s_vNoClick(void) {
  if (s_bPointOfSale()) H_DATABASE_bUpdateValueBoolean(FCID("CKCK"), FALSE, P_NORMAL);
}

void s_vRedraw(void) { UNIT_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE); }

void s_vRegisterMenuKeys(void) {
  UNIT_SEAM(U_KEYBOARD_bRegisterKeys)(M_DISPLAY, DISPLAY_MENU_KEYS, KEY_CHANGE, FALSE, FALSE, CURSOR_4, REGISTER_CONTRAST);
  UNIT_SEAM(U_KEYBOARD_bRegisterKeys)(M_DISPLAY, DISPLAY_ZOOM_KEYS, KEY_CHANGE, TRUE, FALSE, CURSOR_4, REGISTER_CONTRAST);
  UNIT_SEAM(U_KEYBOARD_bRegisterKeys)(M_DISPLAY, KEY_BIT_CURSOR, KEY_CHANGE, TRUE, FALSE, CURSOR_4, REGISTER_CONTRAST);
}

// The selection starts at the first item with the list scrolled to the top. The redraw is
// signalled after the lock is released, once the new state is complete.
void s_vOpenMenu(void) {
  s_vRegisterMenuKeys();
  UNIT_SEAM(U_VIEW_bRegisterLayer)(T_DISPLAY_vDrawLayer, CONTRAST_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  {
    LOCK lock(T_DISPLAY_menuMutex());
    S().bMenuOpen = TRUE;
    S().u32Active = 0;
    S().u32Top = 0;
  }
  s_vRedraw();
}

// Closes the menu when it is open; TRUE when it was.
BOOLEAN s_bCloseMenu(void) {
  {
    // The flag is tested and cleared under one hold of the lock, so the keys and the layer are
    // given back once per opening. Those calls follow after the lock is released.
    LOCK lock(T_DISPLAY_menuMutex());
    if (!S().bMenuOpen) return FALSE;
    S().bMenuOpen = FALSE;
  }
  // The power key stays registered, since it is the key that opens the menu again.
  UNIT_SEAM(U_KEYBOARD_bUnregisterKeys)(M_DISPLAY, DISPLAY_ALL_BUT_POWER);
  UNIT_SEAM(U_VIEW_bUnRegisterLayer)(CONTRAST_LAYER);
  s_vRedraw();
  return TRUE;
}

// The three factory states write 10 to "SBAK" and 1 to "SPAL" and choose their palette. Any other
// state sets the standard palette and leaves both stored values as they are.
void s_vRunStateRules(U32 u32State) {
  switch (u32State) {
    case STATE_POINT_OF_SALE:
      H_DATABASE_bUpdateValueU32(FCID("SBAK"), 10, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("SPAL"), 1, P_NORMAL);
      UNIT_SEAM(COLOR_vSetPOSPalette)();
      break;
    case STATE_INLINE_TEST:
      H_DATABASE_bUpdateValueU32(FCID("SBAK"), 10, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("SPAL"), 1, P_NORMAL);
      UNIT_SEAM(COLOR_vSetStandardPalette)();
      break;
    case STATE_BURN_IN:
      H_DATABASE_bUpdateValueU32(FCID("SBAK"), 10, P_NORMAL);
      UNIT_SEAM(COLOR_vSetStandardPalette)();
      H_DATABASE_bUpdateValueU32(FCID("SPAL"), 1, P_NORMAL);
      break;
    default:
      UNIT_SEAM(COLOR_vSetStandardPalette)();
      break;
  }
}

// Makes the two registrations the task depends on, and may be called again until both succeed. The
// flags keep one that already succeeded from being repeated.
void s_vTryRegistrations(void) {
  if (!s_bKeysRegistered) {
    s_bKeysRegistered = UNIT_SEAM(U_KEYBOARD_bRegisterKeys)(M_DISPLAY, KEY_BIT_POWER, KEY_DOWN, FALSE, FALSE, CURSOR_4,
                                                       REGISTER_CONTRAST);
    // Both registrations share one retry timer. The null test keeps a second failure, or a later
    // retry, from allocating another.
    if (!s_bKeysRegistered && s_pA2DTimer == nullptr) {
      s_pA2DTimer = L_TIMER_Allocate();
      UNIT_SEAM(L_TIMER_Start)(s_pA2DTimer, DISPLAY_RETRY_MS, DISPLAY_RETRY_MS, SEMA_TIMER_DISPLAY1);
    }
  }
  if (!s_bStateRegistered) {
    s_bStateRegistered = H_DATABASE_bRegisterForDataWithConditions(FCID("CCST"), M_DISPLAY, TRUE, FALSE, FALSE);
    if (!s_bStateRegistered) {
      if (s_pA2DTimer == nullptr) {
        s_pA2DTimer = L_TIMER_Allocate();
        UNIT_SEAM(L_TIMER_Start)(s_pA2DTimer, DISPLAY_RETRY_MS, DISPLAY_RETRY_MS, SEMA_TIMER_DISPLAY1);
      }
    } else {
      U32 u32State = 0;
      // The state may have been set before the registration, so its current value is fetched and
      // its rules are applied here without waiting for a change.
      if (H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr)) {
        s_eCurrentState = u32State;
        s_vRunStateRules(u32State);
      }
    }
  }
}

// Combo state after a change of position hold, cruise or bypass (called with the lock held).
void s_vComboAfterKeepfix(DISPLAY_MENU_SHARED& s) {
  // Several modes can be on at once, and the order of the tests decides which the combo shows:
  // position hold first, then bHSBState, then cruise, and PROP when none is on.
  if (s.bKeepfixState) {
    s.eComboBoxState = COMBO_STATE_JOG;
  } else {
    s.eComboBoxState = s.bHSBState ? COMBO_STATE_HSB : (s.bCruiseState ? COMBO_STATE_CRUISE : COMBO_STATE_PROP);
  }
}

// "IPSL", "IPHS", "IPCA" at CMD_ID_RUN_SYSTEM and in change notices.
void s_vMotorItem(FOURCHARID id, DB_DATA_TYPE value, BOOLEAN bNotice) {
  // Held to the end of the function, so drawing and key handling never see a flag changed without
  // the combo state that goes with it.
  LOCK lock(T_DISPLAY_menuMutex());
  DISPLAY_MENU_SHARED& s = S();
  const BOOLEAN bOn = value.u32Val != 0 ? TRUE : FALSE;
  if (id == FCID("IPNE") || id == FCID("IPPL")) {
    (id == FCID("IPNE") ? s.bPropMenuEnabled : s.bPropLockedOut) = bOn;
    // Worked out again after either item changes: the menu is active only while it is enabled and
    // not locked out.
    s.bPropMenuActive = (s.bPropMenuEnabled && !s.bPropLockedOut) ? TRUE : FALSE;
  } else if (id == FCID("IPJG")) {
    s.bJogSupported = bOn;
  } else if (id == FCID("IP30")) {
    // A value of 1 selects version 3; every other value, zero included, selects version 2.
    s.u32VectroVersion = value.u32Val == 1 ? 3 : 2;
  } else if (id == FCID("IPMT")) {
    s.eMotorType = value.u32Val;
  } else if (id == FCID("IPMS")) {
    s.eMotorState = value.u32Val;
  } else if (id == FCID("IPPT")) {
    s.fPropThrust = value.fVal;
  } else if (id == FCID("IPSL")) {
    s.u32KeepfixIndex = value.u32Val;
    s.bKeepfixState = value.u32Val != KEEPFIX_NONE ? TRUE : FALSE;
    if (bNotice) {
      s_vComboAfterKeepfix(s);
    } else {
      s.eComboBoxState = s.bKeepfixState ? COMBO_STATE_JOG : COMBO_STATE_PROP;
    }
  } else if (id == FCID("IPCA")) {
    s.bCruiseState = bOn;
    if (bOn) {
      s.eComboBoxState = COMBO_STATE_CRUISE;
    } else if (bNotice) {
      // When cruise is switched off in a notice, the combo falls back to a mode that is still on.
      s.eComboBoxState = s.bHSBState ? COMBO_STATE_HSB : (s.bKeepfixState ? COMBO_STATE_JOG : COMBO_STATE_PROP);
    } else {
      s.eComboBoxState = COMBO_STATE_PROP;
    }
  } else if (id == FCID("IPHS")) {
    if (bOn) {
      s.bHSBState = TRUE;
      s.eComboBoxState = COMBO_STATE_HSB;
      // A notice that switches this state on sets the current thrust aside, and the one that
      // switches it off brings it back. With 4.5 saved here, the shown thrust returns to 4.5
      // whatever "IPPT" reported in between, unless a decrement changed the saved value.
      if (bNotice) s.fSavedPropThrust = s.fPropThrust;
    } else {
      if (bNotice) s.fPropThrust = s.fSavedPropThrust;
      s.bHSBState = FALSE;
      if (bNotice) {
        s.eComboBoxState = s.bKeepfixState ? COMBO_STATE_JOG : (s.bCruiseState ? COMBO_STATE_CRUISE : COMBO_STATE_PROP);
      } else {
        s.eComboBoxState = COMBO_STATE_PROP;
      }
    }
  }
}

// Fills the menu state from the stored items and registers for their changes. The values read here
// are handled with bNotice FALSE, while later changes come through s_vNewData with TRUE.
void s_vRunSystem(void) {
  U_PALETTE_vRegisterMenuItem();
  static const FOURCHARID ids[] = {FCID("IPJG"), FCID("IPPT"), FCID("IPNE"), FCID("IPPL"), FCID("IPMS"),
                                    FCID("IPMT"), FCID("IPSL"), FCID("IPHS"), FCID("IPCA"), FCID("IP30")};
  for (const FOURCHARID id : ids) {
    DB_DATA_TYPE value;
    // Clears the whole union, because s_vMotorItem reads it as an integer for most items and as a
    // float for "IPPT".
    value.u64Raw = 0;
    if (!H_DATABASE_bFetch(id, &value, nullptr, nullptr)) {
      // Creates an item that does not exist yet, so there is something to register for. Integer
      // zero has the same bits as 0.0f, so it also suits the thrust.
      H_DATABASE_bUpdateEverythingU32(id, 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      value.u64Raw = 0;
      if (id == FCID("IPSL")) value.u32Val = KEEPFIX_NONE;
    }
    s_vMotorItem(id, value, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(id, M_DISPLAY, TRUE, FALSE, FALSE);
  }
}

// Handles the items that concern the display itself and passes any other on to s_vMotorItem, which
// ignores an id it does not know.
void s_vNewData(const MESSAGE_NEW_DATA* pMessage) {
  const FOURCHARID id = pMessage->FourCharId;
  if (id == FCID("SBAK")) {
    UNIT_SEAM(H_BACKLIGHT_vChangeIntensity)(static_cast<DISPLAY_BACKLIGHT>(pMessage->dbValue.u32Val));
  } else if (id == FCID("CCST")) {
    s_eCurrentState = pMessage->dbValue.u32Val;
    s_vRunStateRules(s_eCurrentState);
  } else if (id == FCID("CREV")) {
    // The revision bits are processed first, and the intensity is set after them.
    UNIT_SEAM(H_BACKLIGHT_vProcessRevisionBits)(pMessage->dbValue.u32Val);
    UNIT_SEAM(H_BACKLIGHT_vChangeIntensity)(static_cast<DISPLAY_BACKLIGHT>(10));
  } else {
    s_vMotorItem(id, pMessage->dbValue, TRUE);
  }
}

// ---- keys

// A choice of a selection box one step to the left or right, written to its item.
BOOLEAN s_bStepSelection(const M_SELECTION_BOX_PARAMETERS& box, BOOLEAN bRight) {
  // A box without an item or without values cannot be stepped, and the FALSE becomes the bad
  // click.
  if (box.FourCharId == 0 || box.pSelectionValueArray == nullptr) return FALSE;
  U32 u32Value = 0;
  H_DATABASE_bFetchU32(box.FourCharId, &u32Value, nullptr, nullptr);
  // The box has two choices. A stored value that matches neither, or a failed fetch, counts as the
  // left one: a step to the right then writes the second value, and a step to the left is refused.
  const U32 u32Index = box.pSelectionValueArray[1] == u32Value ? 1u : 0u;
  if (bRight ? u32Index >= 1 : u32Index == 0) return FALSE;
  H_DATABASE_bUpdateValueU32(box.FourCharId, box.pSelectionValueArray[bRight ? 1 : 0], P_NORMAL);
  return TRUE;
}

enum ACTION_KIND { ACT_NONE, ACT_CALL, ACT_SELECTION, ACT_SLIDER_UP, ACT_SLIDER_DOWN, ACT_BACKLIGHT, ACT_STANDBY, ACT_BAD };

// Works in two parts. Under the lock it moves the selection or notes what to do, with copies of
// the parameters; after the lock is released it carries that out, clicks and redraws.
void s_vCursorDown(const MSG_KEY_CHANGE* pKey) {
  ACTION_KIND kind = ACT_NONE;
  MENU_FUNCTION fn = nullptr;
  M_SELECTION_BOX_PARAMETERS box = {};
  BOOLEAN bRight = pKey->cursor == CURSOR_EAST ? TRUE : FALSE;
  {
    LOCK lock(T_DISPLAY_menuMutex());
    DISPLAY_MENU_SHARED& s = S();
    // Repeats of a held key are dropped without a click until s_vCursorUp clears these flags.
    if (s.bContinuousPressStarted || s.bSinglePressActionStarted) return;  // the key repeats
    const U32 n = s.u32Count;
    const BOOLEAN bCombo = (n > 0 && s.aItems[0] == PwrMnu_Prop_Combo) ? TRUE : FALSE;
    if (n == 0) {
      kind = ACT_BAD;
    } else if (pKey->cursor == CURSOR_NORTH) {
      if (s.u32Active == 0 || s.u32Active >= n) {
        s.u32Active = n - 1;
        if (bCombo) {
          // The combo counts as two extra rows. With 6 items, 6 + 2 is below 9 and the list starts
          // at 0; with 7 items it starts at 7 - 5 = 2, so items 2 to 6 are in view.
          s.u32Top = n + 2 < 9 ? 0 : n - 5;
        } else {
          // Scrolls just far enough for the last item: one item more than the maximum of rows
          // gives 1. The comparison also keeps the unsigned subtraction from going below zero.
          s.u32Top = n > POWER_MENU_MAX_ROWS ? n - POWER_MENU_MAX_ROWS : 0;
        }
      } else {
        if (s.u32Active == s.u32Top && s.u32Top > 0) --s.u32Top;
        --s.u32Active;
      }
      kind = ACT_NONE;
    } else if (pKey->cursor == CURSOR_SOUTH) {
      // Moving down from the last item wraps to the first. Written as an addition, the test also
      // catches an index past the end.
      if (s.u32Active + 1 >= n) {
        s.u32Active = 0;
        s.u32Top = 0;
      } else if (s.u32Active == s.u32Bottom) {
        ++s.u32Active;
        // Leaving the top of a list with a combo skips from 0 to 2, since the combo takes the
        // height of several rows; otherwise the list scrolls by one.
        s.u32Top = (bCombo && s.u32Top == 0) ? 2 : s.u32Top + 1;
        if (s.u32Top >= n) s.u32Top = n - 1;
      } else {
        ++s.u32Active;
      }
      kind = ACT_NONE;
    } else if (pKey->cursor == CURSOR_WEST || pKey->cursor == CURSOR_EAST) {
      const U32 item = s.u32Active < n ? s.aItems[s.u32Active] : PwrMnu_Last_Item;
      switch (item) {
        case PwrMnu_Prop_Combo: {
          // A disabled combo answers with the bad click and starts no press.
          if (s.bComboBoxDisabled) {
            kind = ACT_BAD;
            break;
          }
          const COMBO_BOX_ACTION& side = bRight ? s.sComboBoxParams.right : s.sComboBoxParams.left;
          fn = side.fnSelected;
          s.u32LastCursorKey = pKey->cursor;
          // A continuous action runs until the key is let go. The flag blocks repeats and tells
          // s_vCursorUp to call the release function for the side kept in u32LastCursorKey.
          if (side.bContinuousAction) s.bContinuousPressStarted = TRUE;
          // In the jog state one press gives one action. In other states a repeat of the key acts
          // again, unless the action is continuous.
          if (s.eComboBoxState == COMBO_STATE_JOG) s.bSinglePressActionStarted = TRUE;
          kind = ACT_CALL;
          break;
        }
        case PwrMnu_Prop_Control: box = s.sPropOnOffParams; kind = ACT_SELECTION; break;
        case PwrMnu_Cruise_Control: box = s.sCruiseControlOnOffParams; kind = ACT_SELECTION; break;
        case PwrMnu_Sonar_Control: box = s.sSonarOnOffParams; kind = ACT_SELECTION; break;
        case PwrMnu_Contrast_Adj: box = s.sBoxParameters; kind = ACT_SELECTION; break;
        case PwrMnu_BowMounted_Adj: box = s.sBMTStartStopParams; kind = ACT_SELECTION; break;
        case PwrMnu_Prop_Thrust: kind = bRight ? ACT_SLIDER_UP : ACT_SLIDER_DOWN; break;
        case PwrMnu_Prop_Trim: {
          const CONTINUOUS_ACTION& side = bRight ? s.sTrimParams.right : s.sTrimParams.left;
          fn = side.fnSelected;
          s.u32LastCursorKey = pKey->cursor;
          if (side.bContinuousAction) s.bContinuousPressStarted = TRUE;
          kind = ACT_CALL;
          break;
        }
        case PwrMnu_Backlight_Adj:
          kind = ACT_BACKLIGHT;
          // Marks the brightness as chosen by the user, so closing the menu does not restore the
          // saved one.
          s.bBacklightChanged = TRUE;
          break;
        case PwrMnu_Motor_Stow:
        case PwrMnu_Motor_Deploy:
        case PwrMnu_Motor_Pause:
          // The motor commands act on the right key alone; the left key gives the bad click.
          if (!bRight) {
            kind = ACT_BAD;
            break;
          }
          fn = item == PwrMnu_Motor_Stow ? UNIT_SEAM(U_VECTRO_vStowMotor)
                                         : (item == PwrMnu_Motor_Deploy ? UNIT_SEAM(U_VECTRO_vDeployMotor) : UNIT_SEAM(U_VECTRO_vPauseMotor));
          s.bSinglePressActionStarted = TRUE;
          kind = ACT_CALL;
          break;
        case PwrMnu_Standby: kind = bRight ? ACT_STANDBY : ACT_BAD; break;
        default: kind = ACT_BAD; break;
      }
    } else {
      kind = ACT_BAD;
    }
  }
  // From here on the lock is free. That is required, because the slider steps, the standby change
  // and combo functions such as T_DISPLAY_vIncrementValue take the same lock themselves.
  BOOLEAN bGood = TRUE;
  switch (kind) {
    case ACT_BAD: bGood = FALSE; break;
    case ACT_CALL:
      if (fn != nullptr) fn();
      break;
    case ACT_SELECTION: bGood = s_bStepSelection(box, bRight); break;
    case ACT_SLIDER_UP: bGood = T_DISPLAY_bIncrementFloatSlider(FCID("IPPT"), s_aThrustLimits); break;
    case ACT_SLIDER_DOWN: bGood = T_DISPLAY_bDecrementFloatSlider(FCID("IPPT"), s_aThrustLimits); break;
    case ACT_BACKLIGHT: UNIT_SEAM(H_BACKLIGHT_bChange)(bRight ? 1 : -1); break;
    case ACT_STANDBY: T_DISPLAY_vStandbyMode(TRUE); break;
    case ACT_NONE: break;
  }
  s_vClick(bGood);
  if (bGood) s_vRedraw();
}

// Ends a press: clears the repeat flags and, after a continuous action, calls the release function
// of the side that was pressed.
void s_vCursorUp(void) {
  MENU_FUNCTION fnRelease = nullptr;
  {
    LOCK lock(T_DISPLAY_menuMutex());
    DISPLAY_MENU_SHARED& s = S();
    s.bSinglePressActionStarted = FALSE;
    // The release function is looked up through the selected item, so the index must still lie
    // inside the list.
    if (s.bContinuousPressStarted && s.u32Active < s.u32Count) {
      const BOOLEAN bRight = s.u32LastCursorKey == CURSOR_EAST ? TRUE : FALSE;
      const U32 item = s.aItems[s.u32Active];
      if (item == PwrMnu_Prop_Combo) {
        const COMBO_BOX_ACTION& side = bRight ? s.sComboBoxParams.right : s.sComboBoxParams.left;
        if (side.bContinuousAction) fnRelease = side.fnRelease;
      } else if (item == PwrMnu_Prop_Trim) {
        const CONTINUOUS_ACTION& side = bRight ? s.sTrimParams.right : s.sTrimParams.left;
        if (side.bContinuousAction) fnRelease = side.fnRelease;
      }
    }
    s.bContinuousPressStarted = FALSE;
    s.u32LastCursorKey = CURSOR_ILLEGAL;
  }
  // Called after the lock is released, as the function may take it itself.
  if (fnRelease != nullptr) fnRelease();
}

// Zoom in and zoom out work the upper and lower actions of the combo whichever item is selected.
// Some states act on the press; others wait for the release to tell a short press from a long one.
void s_vZoom(const MSG_KEY_CHANGE* pKey) {
  MENU_FUNCTION fn = nullptr;
  BOOLEAN bSendBypass = FALSE;
  BOOLEAN bBad = FALSE;
  {
    LOCK lock(T_DISPLAY_menuMutex());
    DISPLAY_MENU_SHARED& s = S();
    const BOOLEAN bIn = pKey->key == KEY_BIT_ZOOM_IN ? TRUE : FALSE;
    // With the combo unavailable a press gives the bad click, and a release still resets the press
    // tracking so that the next press starts afresh.
    if (!s.bPropMenuActive || s.bComboBoxDisabled) {
      bBad = pKey->state == KEY_DOWN ? TRUE : FALSE;
      if (pKey->state == KEY_UP) {
        s.u32StartKeyPress = POWER_MENU_NO_KEY_PRESS;
        s.bRepeatKey = TRUE;
      }
    } else if (pKey->state == KEY_DOWN) {
      // A zoom press moves the selection back to the first item.
      s.u32Active = 0;
      s.u32Top = 0;
      const MENU_FUNCTION action = bIn ? s.sComboBoxParams.top.fnSelected : s.sComboBoxParams.lower.fnSelected;
      // TRUE here means a first press: the flag goes FALSE with the press and TRUE again on
      // release, so a repeat of a held key finds it FALSE.
      const BOOLEAN bFirst = s.bRepeatKey;
      s.bRepeatKey = FALSE;
      switch (s.eComboBoxState) {
        // In cruise every repeat acts, so holding the key keeps stepping.
        case COMBO_STATE_CRUISE: fn = action; break;
        case COMBO_STATE_JOG: fn = bFirst ? action : nullptr; break;
        case COMBO_STATE_PROP:
          if (!bIn) {
            fn = bFirst ? action : nullptr;
            break;
          }
          [[fallthrough]];
        case COMBO_STATE_HSB:
          // The time is taken at the first press only; repeats leave it alone, so the release
          // measures the whole hold.
          if (s.u32StartKeyPress == POWER_MENU_NO_KEY_PRESS) {
            U32 now = static_cast<U32>(UNIT_SEAM(lm_gettime)(nullptr));
            // Two time values are reserved as marks. A clock that happens to show one of them is
            // stored as 1, so a real press is never taken for a mark.
            if (now == POWER_MENU_NO_KEY_PRESS || now == POWER_MENU_LONG_PRESS_SENT) now = 1;
            s.u32StartKeyPress = now;
          }
          break;
      }
    } else if (pKey->state == KEY_UP) {
      // The same cases that only noted the time on the press: the HSB state for both keys, and the
      // PROP state for zoom in.
      const BOOLEAN bTimed = (s.eComboBoxState == COMBO_STATE_HSB || (s.eComboBoxState == COMBO_STATE_PROP && bIn));
      if (bTimed && s.u32StartKeyPress != POWER_MENU_NO_KEY_PRESS && s.u32StartKeyPress != POWER_MENU_LONG_PRESS_SENT) {
        // Unsigned subtraction stays right when the clock wraps: a start of 0xFFFFFF00 and an end
        // of 0x100 give 0x200, which is 512.
        const U32 elapsed = static_cast<U32>(UNIT_SEAM(lm_gettime)(nullptr)) - s.u32StartKeyPress;
        if (elapsed > POWER_MENU_LONG_PRESS_MS) {
          // A hold longer than the limit sends the bypass setting in place of the key's normal
          // action; one of exactly the limit still counts as short.
          bSendBypass = TRUE;
        } else {
          fn = bIn ? s.sComboBoxParams.top.fnSelected : s.sComboBoxParams.lower.fnSelected;
        }
      }
      s.u32StartKeyPress = POWER_MENU_NO_KEY_PRESS;
      s.bRepeatKey = TRUE;
    }
  }
  if (bBad) s_vClick(FALSE);
  if (bSendBypass) UNIT_SEAM(U_VECTRO_vSendHighSpeedBypassSetting)();
  if (fn != nullptr) fn();
  if (pKey->state == KEY_UP) s_vNoClick();
  s_vRedraw();
}

// Sorts a key event by situation: releases that matter to no action, standby, menu closed, menu
// open. The order matters, since each test relies on the earlier ones having returned.
void s_vKey(const MSG_KEY_CHANGE* pKey) {
  const U32 key = pKey->key;
  if (pKey->state == KEY_UP && key != KEY_BIT_ZOOM_OUT && key != KEY_BIT_ZOOM_IN && key != KEY_BIT_CURSOR) {
    s_vNoClick();
    return;
  }
  BOOLEAN bStandby = FALSE;
  H_DATABASE_bFetchBoolean(FCID("CSBM"), &bStandby, nullptr, nullptr);
  // In standby the power key wakes the unit, and every other key is swallowed without a click.
  if (bStandby) {
    if (key == KEY_BIT_POWER) {
      T_DISPLAY_vStandbyMode(FALSE);
      s_vClick(TRUE);
    }
    return;
  }
  BOOLEAN bOpen;
  {
    LOCK lock(T_DISPLAY_menuMutex());
    bOpen = S().bMenuOpen;
  }
  if (!bOpen) {
    if (key != KEY_BIT_POWER) return;
    s_vClick(TRUE);
    // Saved before the menu can change the brightness, so that closing it can go back to this
    // value.
    UNIT_SEAM(H_BACKLIGHT_vSave)();
    BOOLEAN bQuickDone = FALSE;
    H_DATABASE_bFetchBoolean(FCID("SQCD"), &bQuickDone, nullptr, nullptr);
    // The menu opens only once "SQCD" is set, or in the point-of-sale state; otherwise the press
    // just clicks.
    if (bQuickDone || s_bPointOfSale()) s_vOpenMenu();
    LOCK lock(T_DISPLAY_menuMutex());
    S().bBacklightChanged = FALSE;
    return;
  }
  if (key == KEY_BIT_POWER || key == KEY_BIT_EXIT) {
    s_vClick(TRUE);
    BOOLEAN bClose = FALSE;
    BOOLEAN bChanged = FALSE;
    {
      LOCK lock(T_DISPLAY_menuMutex());
      // Power or exit first returns the selection to the top item and closes the menu only when it
      // is already there. From item 3 it therefore takes two presses.
      if (S().u32Active != 0) {
        S().u32Active = 0;
        S().u32Top = 0;
      } else {
        bClose = TRUE;
        bChanged = S().bBacklightChanged;
      }
    }
    if (bClose) {
      s_bCloseMenu();
      // The saved brightness comes back only if the user did not adjust the backlight while the
      // menu was open.
      if (!bChanged) UNIT_SEAM(H_BACKLIGHT_vRestore)();
    } else {
      s_vRedraw();
    }
    return;
  }
  if (key == KEY_BIT_CURSOR) {
    if (pKey->state == KEY_UP) {
      s_vCursorUp();
    } else if (pKey->state == KEY_DOWN) {
      s_vCursorDown(pKey);
    }
    return;
  }
  if (key == KEY_BIT_ZOOM_IN || key == KEY_BIT_ZOOM_OUT) {
    s_vZoom(pKey);
    return;
  }
  // A key with no job in the open menu gives the bad click.
  if (pKey->state == KEY_DOWN) s_vClick(FALSE);
}

// A combo action's click (the point-of-sale mark first).
void s_vComboClick(BOOLEAN bGood) { s_vClick(bGood); }

BOOLEAN s_bComboStep(BOOLEAN bUp) {
  FOURCHARID id;
  const MENU_LIMITS* pLimits;
  {
    LOCK lock(T_DISPLAY_menuMutex());
    // Copied under the lock and used after it, because the slider functions below take the lock or
    // do database work of their own.
    id = S().sComboBoxParams.center.FourCharId;
    pLimits = S().sComboBoxParams.center.pLimits;
  }
  // Without a complete centre control, the step goes to the thrust item and its limits.
  if (id == 0 || pLimits == nullptr) {
    id = FCID("IPPT");
    pLimits = s_aThrustLimits;
  }
  return bUp ? T_DISPLAY_bIncrementFloatSlider(id, pLimits) : T_DISPLAY_bDecrementFloatSlider(id, pLimits);
}

// The value of a slider item in the unit it is stepped in.
float s_fSliderValue(FOURCHARID id, UNIT_TYPE* pUnits) {
  float fValue = 0.0f;
  H_DATABASE_bFetchFloat(id, &fValue, nullptr, nullptr);
  *pUnits = U_NONE;
  // "IPCT" is stored in the internal speed unit. It is converted to the current one so that steps
  // land on round numbers of that unit, and the unit is handed back so that s_vWriteSlider
  // converts with the same one.
  if (id == FCID("IPCT")) {
    *pUnits = H_DATABASE_CurrentUnits(D_SPEED);
    fValue = static_cast<float>(dConvertFromInternal(fValue, D_SPEED, *pUnits));
  }
  return fValue;
}

void s_vWriteSlider(FOURCHARID id, float fValue, UNIT_TYPE units) {
  if (id == FCID("IPCT")) fValue = static_cast<float>(dConvertToInternal(fValue, D_SPEED, units));
  H_DATABASE_bUpdateValueFloat(id, fValue, P_NORMAL);
}

}  // namespace

// Moves the value to the next step and returns TRUE, or writes the maximum and returns FALSE when
// it is already there or above. pLimits must point at the row for the current unit, since no other
// row is looked at.
BOOLEAN T_DISPLAY_bIncrementFloatSlider(FOURCHARID FourCharId, const MENU_LIMITS* pLimits) {
  UNIT_TYPE units;
  const float fValue = s_fSliderValue(FourCharId, &units);
  const float fInc = pLimits->fIncrement;
  // Counts whole steps, so rounding errors do not add up over many presses. With a step of 0.5,
  // 4.2 gives 8 and the new value is 9 * 0.5 = 4.5. A step of zero skips the division.
  const long n = fInc > 0.0f ? std::lround(fValue / fInc) : 0;
  if (fValue < pLimits->fMaximum) {
    float fNew = static_cast<float>(n + 1) * fInc;
    // A value off the grid can overshoot: 9.9 rounds to 20 steps, the next would be 10.5, and the
    // limit makes it 10.
    if (fNew > pLimits->fMaximum) fNew = pLimits->fMaximum;
    s_vWriteSlider(FourCharId, fNew, units);
    return TRUE;
  }
  s_vWriteSlider(FourCharId, pLimits->fMaximum, units);
  return FALSE;
}

// The counterpart of the increment, with the same rounding: 4.2 at a step of 0.5 counts as 8 steps
// and goes to 3.5. FALSE means that the value was at or below the minimum, which is then written.
BOOLEAN T_DISPLAY_bDecrementFloatSlider(FOURCHARID FourCharId, const MENU_LIMITS* pLimits) {
  UNIT_TYPE units;
  const float fValue = s_fSliderValue(FourCharId, &units);
  const float fInc = pLimits->fIncrement;
  const long n = fInc > 0.0f ? std::lround(fValue / fInc) : 0;
  BOOLEAN bMoved;
  float fNew;
  if (fValue > pLimits->fMinimum) {
    fNew = n == 1 ? 0.0f : static_cast<float>(n - 1) * fInc;
    // A value just above the minimum can round to zero steps; 0.2 would go to -0.5 and is held at
    // 0.
    if (fNew < pLimits->fMinimum) fNew = pLimits->fMinimum;
    bMoved = TRUE;
  } else {
    fNew = pLimits->fMinimum;
    bMoved = FALSE;
  }
  s_vWriteSlider(FourCharId, fNew, units);
  LOCK lock(T_DISPLAY_menuMutex());
  // The saved thrust follows the decrement while bHSBState is set, so switching that state off
  // brings back the lowered value and not the old one.
  if (S().bHSBState) S().fSavedPropThrust = fNew;
  return bMoved;
}

void T_DISPLAY_vIncrementValue(void) { s_vComboClick(s_bComboStep(TRUE)); }
void T_DISPLAY_vDecrementValue(void) { s_vComboClick(s_bComboStep(FALSE)); }
void T_DISPLAY_vCancelHSBAndDecrementValue(void) { T_DISPLAY_vDecrementValue(); }
void T_DISPLAY_vCancelHSBAndIncrementValue(void) {
  const BOOLEAN bMoved = s_bComboStep(TRUE);
  if (bMoved) {
    LOCK lock(T_DISPLAY_menuMutex());
    S().fSavedPropThrust = S().fPropThrust;
  }
  s_vComboClick(bMoved);
}

// Takes the menu lock through s_bCloseMenu, so the caller must not hold it. The menu is closed
// first in both directions, and "CSBM", which s_vKey tests, is written last.
void T_DISPLAY_vStandbyMode(BOOLEAN bOn) {
  s_bCloseMenu();
  if (bOn) {
    UNIT_SEAM(H_BACKLIGHT_vEnableDisableBacklight)(FALSE);
    UNIT_SEAM(T_N_PING_vSonarStandbyMode)(TRUE);
    // Registers the keys again that closing the menu gave up. While standby lasts, s_vKey swallows
    // them; the other branch unregisters them.
    s_vRegisterMenuKeys();
  } else {
    UNIT_SEAM(T_N_PING_vSonarStandbyMode)(FALSE);
    UNIT_SEAM(H_BACKLIGHT_vEnableDisableBacklight)(TRUE);
    UNIT_SEAM(U_KEYBOARD_bUnregisterKeys)(M_DISPLAY, DISPLAY_ALL_BUT_POWER);
  }
  H_DATABASE_bUpdateValueBoolean(FCID("CSBM"), bOn ? TRUE : FALSE, P_NORMAL);
}

void T_DISPLAY_vReset(void) {
  s_pA2DTimer = nullptr;
  s_eCurrentState = STATE_STARTUP;
  s_bKeysRegistered = FALSE;
  s_bStateRegistered = FALSE;
  LOCK lock(T_DISPLAY_menuMutex());
  S() = DISPLAY_MENU_SHARED{};
}

// Initialises the screen, publishes the mailbox and the frame buffer, and creates the items this
// task owns. It runs once, before any message is handled.
void T_DISPLAY_vStart(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_DISPLAY_vMain", static_cast<long>(syscall(SYS_gettid)));
  UNIT_SEAM(H_DISPLAY_vInitScreen)(M_DISPLAY);
  // The call returns TRUE when the item already existed, so TRUE here means that another task has
  // claimed the entry, and the start ends in a reset.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TDSP"), M_DISPLAY, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    s_vFatal(__LINE__, "Somebody else registered the Display Task Maibox");
  }
  s_vTryRegistrations();
  if (H_DATABASE_bUpdateEverythingVoidPointer(FCID("DSFB"), H_DISPLAY_psbGetFrameBufferPointer(), P_NORMAL,
                                              D_POINTER, nullptr, DB_NEVER_EXPIRES)) {
    s_vFatal(__LINE__, "Somebody else registered the Screen Frame Buffer Pointer");
  }
  H_DATABASE_bUpdateEverythingU32(FCID("SPAL"), 1, P_DEFAULT_SETTING, D_UNKNOWN, display_text::Color_Palette,
                                  DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("MBMS"), 0, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FCID("CSBM"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // Signalled last, so whoever waits for it finds the items above in place.
  L_SEMA_Signal(SEMA_DISPINIT_COMPLETE);
}

// Takes over the message: it is given back at the end for every command, unknown ones included, so
// the caller must not touch it afterwards.
void T_DISPLAY_vHandleMessage(void* pMessage) {
  const GENERIC_MESSAGE* pGeneric = static_cast<const GENERIC_MESSAGE*>(pMessage);
  switch (pGeneric->Cmd) {
    case CMD_ID_SHUTDOWN:
      UNIT_SEAM(H_DISPLAY_vPowerDown)();
      break;
    case CMD_ID_DISPLAY_SCREEN: {
      BITMAP* pBitmap = static_cast<const MSG_DISPLAY_SCREEN*>(pMessage)->pBitmap;
      UNIT_SEAM(H_DISPLAY_vDisplayBitmap)(pBitmap);
      // The bitmap header travels with the message and is freed here, after the bitmap has been
      // displayed.
      G_BUFFERS_vFreeFullScreenBitmapHeader(pBitmap);
      break;
    }
    case CMD_ID_RESET_POS:
      if (s_bPointOfSale()) H_DATABASE_bUpdateValueU32(FCID("SBAK"), 10, P_NORMAL);
      s_bCloseMenu();
      H_DATABASE_bUpdateValueU32(FCID("SPAL"), 1, P_NORMAL);
      break;
    case CMD_ID_RUN_SYSTEM:
      s_vRunSystem();
      break;
    case CMD_ID_NEW_DATA:
      s_vNewData(static_cast<const MESSAGE_NEW_DATA*>(pMessage));
      break;
    case CMD_ID_KEY_CHANGE:
      s_vKey(static_cast<const MSG_KEY_CHANGE*>(pMessage));
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMessage);
}

void T_DISPLAY_vHandleSemaphore(SEMA sema) {
  // One signal may stand for several messages, so the mailbox is read until it is empty.
  if (sema == SEMA_MBOX_DISPLAY) {
    while (void* pMessage = L_MBOX_Receive(M_DISPLAY)) T_DISPLAY_vHandleMessage(pMessage);
  } else if (sema == SEMA_TIMER_DISPLAY1 && s_pA2DTimer != nullptr) {
    s_vTryRegistrations();
    // Once both registrations hold, the "press power" layer is removed and the timer is stopped,
    // released and forgotten. The null pointer then makes a late tick fall through without effect.
    if (s_bKeysRegistered && s_bStateRegistered) {
      UNIT_SEAM(U_VIEW_bUnRegisterLayer)(PRESS_POWER_LAYER);
      UNIT_SEAM(L_TIMER_Stop)(s_pA2DTimer);
      L_TIMER_Release(s_pA2DTimer);
      s_pA2DTimer = nullptr;
    }
  }
}

void T_DISPLAY_vMain(void) {
  T_DISPLAY_vStart();
  // The list of semaphores ends with a zero entry.
  const SEMA waitList[] = {SEMA_MBOX_DISPLAY, SEMA_TIMER_DISPLAY1, SEMA_TIMER_DISPLAY2, 0};
  for (;;) T_DISPLAY_vHandleSemaphore(L_SEMA_WaitMultiple(waitList));
}
