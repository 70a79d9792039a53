/*
 * Turns the sweep keys into changes of the 360 sweep: full, a quick sweep, an isolated area, or a
 * quick sweep inside that area. SweepingSetting in s_MSSObject is the state: the info key moves it
 * on, the exit key takes it back, and the cursor and zoom keys test it to decide what they may do.
 * While an area is being set, the ping processing follows the transducer and fills in the range
 * that the next info key reads. Results go straight to the motor or into database items, depending
 * on the run state. Editing the heading offset is a separate mode beside this state.
 */
#include "sonar/history/ppi/t_n_history_sweep_keys.h"

#include <algorithm>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/views/t_n_history_keys.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/frontend/h_ppi_motor.h"
#include "sonar/sonar_seams.h"

namespace {

// The area limits and steps are in sectors, the offset limit in degrees. The largest area stays
// just under half a turn of 800 sectors.
constexpr S32 MIN_AREA = 44, MAX_AREA = 798, MAX_STEP = 80, MAX_OFFSET = 30;
constexpr U32 MAX_ZOOM = 8;

S32 s_s32QuickRangeInIsolate = 0;
// The level the zoom key last worked out; it does not follow other writers of "PPIZ".
U32 s_u32Zoom = 0;

void s_vGood() { SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD); }
void s_vBad() { SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD); }
void s_vRegisterExit() {
  SONAR_SEAM(U_KEYBOARD_bRegisterKeys)(M_HISTORY, HISTORY_KEY_EXIT, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
}
void s_vUnregisterExit() { SONAR_SEAM(U_KEYBOARD_bUnregisterKeys)(M_HISTORY, HISTORY_KEY_EXIT); }

// The motor in the simulation and point-of-sale run states, the items otherwise.
bool s_bMotorState() {
  const U32 state = T_N_HISTORY_pCopies()->u32SystemState;
  return state == STATE_SIMULATION || state == STATE_POINT_OF_SALE;
}

void s_vS32(const char (&id)[5], S32 s) { H_DATABASE_bUpdateValueS32(FCID(id), s, P_NORMAL); }
// Changes the setting in memory and in "YASS" together, so the two agree. Setting 5 goes through
// s_vSettingFive instead, because its item can also carry an edge.
void s_vSetting(U32 u32Setting) {
  s_MSSObject.SweepingSetting = u32Setting;
  s_vS32("YASS", static_cast<S32>(u32Setting));
}
// Callers switch the quick sweep off with -1, -1 and FALSE.
void s_vQuick(S32 s32Start, S32 s32Range, BOOLEAN bOn) {
  s_vS32("YQSS", s32Start);
  s_vS32("YQSR", s32Range);
  H_DATABASE_bUpdateValueBoolean(FCID("YQSO"), bOn, P_NORMAL);
}
void s_vPublishStatus() { H_DATABASE_bUpdateValueU32(FCID("YSPL"), s_MSSObject.SweepStatus, P_NORMAL); }

// The heading offset in steps ("YMHL" degrees x 4.45; 0 when missing).
S64 s_s64Offset() {
  S32 s = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("YMHL"), &s, &bValid, nullptr) || !bValid) return 0;
  return PPI_s64HeadingSteps(s);
}
// The reverse of the ping processing, which subtracts the same offset: this turns a sector on the
// picture back into a transducer position.
S32 s_s32WithOffset(S64 s64Start) { return PPI_s32Wrap(s64Start + PPI_SECTORS + s_s64Offset()); }

void s_vClearLeftEdge() {
  // A value below the valid sectors stands for no edge; the ping processing tests for it as well
  // as for the flag.
  s_s32QuickSweepLeftEdge = -PPI_SECTORS;
  s_bQuickSweepLeftEdgeSet = FALSE;
}
// "YASS" in setting 5: the left edge of the quick sweep when it is set.
void s_vSettingFive() {
  s_MSSObject.SweepingSetting = QUICK_SWEEP_IN_ISOLATE_SETTING;
  // The edge is packed above the setting's digit: edge 250 gives 102505, whose last digit is still
  // 5. Without an edge the item is plain 5.
  const S64 yass = s_bQuickSweepLeftEdgeSet ? static_cast<S64>(s_s32QuickSweepLeftEdge.load()) * 10 + 100005 : 5;
  s_vS32("YASS", static_cast<S32>(std::clamp<S64>(yass, INT32_MIN, INT32_MAX)));
}

// Starts a quick sweep at the current sector inside the isolated area, bounded by the area's end
// that lies ahead in the turning direction. Start is the area's upper end, so turning down leaves
// the stretch from sector to start, and turning up leaves the stretch from the lower end to
// sector.
void s_vQuickInIsolate() {
  const S32 sector = PPI_s32Wrap(s_s32PPISector.load());
  const S32 start = PPI_s32Wrap(s_MSSObject.s32SweepStart.load());
  const S32 range = std::clamp(s_MSSObject.s32SweepRange.load(), 0, MAX_AREA);
  S32 quick = 0;
  S64 motorStart = 0;
  if (!s_bClockwise) {
    if (start != sector) {
      // The distance up to the area's start, with a turn added past zero: sector 1590 and start 50
      // give 60, which is accepted. Sector 20 and start 50 give 30, too narrow, and the key is
      // refused before anything has changed.
      const S32 d = start - sector + (start < sector ? PPI_SECTORS : 0);
      if (d <= 43) {
        s_vBad();
        return;
      }
    }
    s_vRegisterExit();
    s_MSSObject.s32SweepDisplayStart = start;
    // The ping processing widens the displayed range from 0 as the transducer moves.
    s_MSSObject.s32SweepDisplayRange = 0;
    quick = start + (start < sector ? PPI_SECTORS : 0) - sector;
    s_s32QuickSweepLeftEdge = sector;
    s_bQuickSweepLeftEdgeSet = TRUE;
    log_me("Isolate Sweeping Range is %d\n", quick);
    s_s32QuickRangeInIsolate = quick;
    s_vSettingFive();
    motorStart = start;
  } else {
    if (start != sector) {
      // The distance from the area's lower end to the sector. Start 300, range 200 and sector 250
      // give 150; start 50, range 200 and sector 1580 give 130 once the turn is taken off.
      const S32 d = sector + range - start - (start < sector ? PPI_SECTORS : 0);
      if (d <= 43) {
        s_vBad();
        return;
      }
    }
    s_vRegisterExit();
    s_MSSObject.s32SweepDisplayStart = sector;
    log_me("[%d]: display start = %d, range = %d\n", __LINE__, sector, s_MSSObject.s32SweepDisplayRange.load());
    quick = sector + range - (start < sector ? PPI_SECTORS : 0) - start;
    s_s32QuickRangeInIsolate = quick;
    s_vSettingFive();
    motorStart = sector;
  }
  const S32 s = s_s32WithOffset(motorStart);
  if (s_bMotorState()) H_PPI_MOTOR_vSetSweepArea(s, quick);
  else {
    s_vS32("YQSS", s);
    s_vS32("YQSR", quick);
  }
  if (s_bClockwise) s_vClearLeftEdge();
}

void s_vAdjustHeadingOffset(U32 u32Count, CURSOR_POSITION eCursor) {
  // Freezes the picture while the angle is tried out; the info key releases it when the angle is
  // accepted.
  s_bMSSDataLocked = TRUE;
  const S32 step = static_cast<S32>(std::min<U32>(u32Count, MAX_STEP));
  // The new angle is held in memory alone until the info key writes it to "YMHL", so the exit key
  // can still drop it.
  S64 offset = s_s32HeadingOffsetDegrees.load();
  if (eCursor == CURSOR_EAST || eCursor == CURSOR_NORTH_EAST || eCursor == CURSOR_SOUTH_EAST) offset += step;
  else if (eCursor == CURSOR_WEST || eCursor == CURSOR_NORTH_WEST || eCursor == CURSOR_SOUTH_WEST) offset -= step;
  // From 25, a step of 80 ends at 30. Up and down keys leave the value as it is.
  s_s32HeadingOffsetDegrees = static_cast<S32>(std::clamp<S64>(offset, -MAX_OFFSET, MAX_OFFSET));
  // The motor's area is sent again only while it sweeps one: on a full turn there is no start
  // (-1600), and an area from it would stop the transducer on one step.
  const S32 start = s_MSSObject.s32SweepStart;
  const bool inArea = s_MSSObject.SweepStatus == SWEEP_IN_AREA && start >= 0 && start < PPI_SECTORS;
  if (s_bMotorState() && inArea) H_PPI_MOTOR_vSetSweepArea(start, s_MSSObject.s32SweepRange);
}

void s_vPlaceIsolate(U32 u32Count, CURSOR_POSITION eCursor) {
  const S32 step = static_cast<S32>(std::min<U32>(u32Count, MAX_STEP));
  S64 start = s_MSSObject.s32SweepStart, range = s_MSSObject.s32SweepRange;
  switch (eCursor) {
    case CURSOR_NORTH:
      // The range changes by two steps and the start by one, which keeps the area's middle in
      // place: start 400 and range 200 with a step of 10 become 390 and 180, both centred on 300.
      range -= 2 * step;
      start -= step;
      if (range < MIN_AREA) {
        // At the limit the start is put back, so repeated presses do not make the smallest area
        // drift.
        start += step;
        range = MIN_AREA;
      }
      break;
    case CURSOR_SOUTH:
      range += 2 * step;
      start += step;
      if (range > MAX_AREA - 1) {
        start -= step;
        range = MAX_AREA;
      }
      break;
    case CURSOR_EAST:
    case CURSOR_NORTH_EAST:
    case CURSOR_SOUTH_EAST: start += step; break;
    case CURSOR_WEST:
    case CURSOR_NORTH_WEST:
    case CURSOR_SOUTH_WEST: start -= step; break;
    default: break;
  }
  // A range that came from elsewhere outside the limits is brought inside them too.
  range = std::clamp<S64>(range, MIN_AREA, MAX_AREA);
  // The start may have gone below zero or past the last sector, and is stored wrapped.
  s_MSSObject.s32SweepStart = PPI_s32Wrap(start);
  s_MSSObject.s32SweepRange = static_cast<S32>(range);
  if (s_bMotorState()) H_PPI_MOTOR_vSetSweepArea(s_MSSObject.s32SweepStart, s_MSSObject.s32SweepRange);
}

}  // namespace

// Accepts the current step and moves on to the next setting. The refusals inside the switch leave
// the setting unchanged, so the user can wait for a wider area and press again; the status is
// published in those cases too.
void T_N_HISTORY_vSweepInfoKey(void) {
  if (!s_bMSSDeployed) {
    s_vBad();
    return;
  }
  // While the offset is being edited, the key confirms the angle and does not touch the sweep
  // setting.
  if (s_u32360HeadingOffsetEnabled != 0) {
    const S32 offset = s_s32HeadingOffsetDegrees;
    s_vS32("YMHL", offset);
    s_vS32("SMHL", offset);
    s_bMSSDataLocked = FALSE;
    log_me("VOD VOD - [%d]: Check Angle pressed\n", __LINE__);
    s_vGood();
    return;
  }
  const bool motor = s_bMotorState();
  switch (s_MSSObject.SweepingSetting.load()) {
    case SWEEP_SETTING_OFF: {
      s_vRegisterExit();
      const S32 start = s_s32WithOffset(s_s32PPISector.load());
      s_MSSObject.s32SweepStart = start;
      // The range starts at 0 and grows as the ping processing follows the transducer away from
      // the start.
      s_MSSObject.s32SweepRange = 0;
      s_vSetting(QUICK_SWEEP_SETTING);
      s_vS32("YQSS", start);
      if (motor) H_PPI_MOTOR_vSweepAreaStart();
      break;
    }
    case QUICK_SWEEP_SETTING: {
      const S32 range = s_MSSObject.s32SweepRange;
      // An area of exactly 44 is refused as well; 45 is the smallest that passes.
      if (range <= MIN_AREA) {
        s_vBad();
        break;
      }
      s_vSetting(QUICK_SWEEP_ON);
      s_MSSObject.SweepStatus = SWEEP_IN_AREA;
      const S32 start = s_s32WithOffset(s_MSSObject.s32SweepStart.load());
      const S32 clamped = std::clamp(range, 0, static_cast<S32>(PPI_SECTORS));
      // Items in normal run; the motor in every other state.
      if (T_N_HISTORY_pCopies()->u32SystemState == STATE_NORMAL_RUN) s_vQuick(start, clamped, TRUE);
      else H_PPI_MOTOR_vSetSweepArea(start, clamped);
      // A running quick sweep has nothing to cancel: the exit handler returns FALSE in this
      // setting unless the offset is being edited.
      s_vUnregisterExit();
      break;
    }
    case QUICK_SWEEP_ON:
      s_MSSObject.SweepStatus = FULL_SWEEP;
      s_vSetting(SWEEP_SETTING_OFF);
      s_vQuick(-1, -1, FALSE);
      s_MSSObject.s32SweepRange = 0;
      // Brings back the view offset that was saved earlier, as the sweep goes back to the full
      // turn.
      s_u32PPIViewOffset = s_u32PPIViewOffsetSaved.load();
      s_MSSObject.s32SweepDisplayRange = 0;
      // A negative start means no area, which other code checks before using it.
      s_MSSObject.s32SweepStart = -PPI_SECTORS;
      s_MSSObject.s32SweepDisplayStart = -PPI_SECTORS;
      if (motor) H_PPI_MOTOR_vReturnFullSweep();
      break;
    case ISOLATE_SWEEP_SETTING:
      s_MSSObject.SweepStatus = SWEEP_IN_AREA;
      T_N_HISTORY_vCreateIsolateSweepArea();
      s_vUnregisterExit();
      break;
    case ISOLATE_SWEEP_ON: s_vQuickInIsolate(); break;
    case QUICK_SWEEP_IN_ISOLATE_SETTING: {
      // Inside an isolated area the range comes from the display values, so the area's own start
      // and range are not what is tested here.
      const S32 range = s_MSSObject.s32SweepDisplayRange;
      if (range <= MIN_AREA) {
        s_vBad();
        break;
      }
      s_vSetting(QUICK_SWEEP_IN_ISOLATE_ON);
      const S32 start = s_s32WithOffset(s_MSSObject.s32SweepDisplayStart.load());
      const S32 clamped = std::clamp(range, 0, static_cast<S32>(PPI_SECTORS));
      if (T_N_HISTORY_pCopies()->u32SystemState == STATE_NORMAL_RUN) s_vQuick(start, clamped, TRUE);
      else H_PPI_MOTOR_vSetSweepArea(start, clamped);
      // The edge is needed just while the range is being set; left in place, it would be packed
      // into a later "YASS".
      s_vClearLeftEdge();
      s_vUnregisterExit();
      break;
    }
    case QUICK_SWEEP_IN_ISOLATE_ON:
      s_vSetting(ISOLATE_SWEEP_ON);
      // The isolated area comes back from its saved copy, because the quick sweep may have changed
      // the current values.
      s_MSSObject.s32SweepStart = s_MSSObject.s32SweepStartSaved;
      s_MSSObject.s32SweepRange = s_MSSObject.s32SweepRangeSaved;
      s_s32QuickRangeInIsolate = 0;
      s_vClearLeftEdge();
      if (motor) H_PPI_MOTOR_vSetSweepArea(s_s32WithOffset(s_MSSObject.s32SweepStartSaved),
                                               s_MSSObject.s32SweepRangeSaved);
      else s_vQuick(-1, -1, FALSE);
      break;
    default:
      // A setting from nowhere: back to the full sweep.
      s_vSetting(SWEEP_SETTING_OFF);
      break;
  }
  s_vPublishStatus();
}

void T_N_HISTORY_vSweepZoomKey(BOOLEAN bZoomIn) {
  const U32 setting = s_MSSObject.SweepingSetting;
  // Zooming is refused while an area is being set or a plain quick sweep runs, as well as when the
  // transducer is not fully out.
  if (!s_bMSSDeployed || s_bMSSRetracting ||
      (setting != SWEEP_SETTING_OFF && setting != ISOLATE_SWEEP_ON && setting != QUICK_SWEEP_IN_ISOLATE_ON)) {
    s_vBad();
    return;
  }
  U32 level = 0;
  BOOLEAN bValid = FALSE;
  // With no valid level to start from, the key does nothing and gives no sound.
  if (!H_DATABASE_bFetchU32(FCID("PPIZ"), &level, &bValid, nullptr) || !bValid) return;
  level = std::min(level, MAX_ZOOM);
  if (bZoomIn) {
    // Each level counts as 72 more samples of radius, and the sum must stay below what a row
    // holds: level 2 with a width of 300 is tested as 444.
    if (level < MAX_ZOOM && level * 72 + s_PPIDisplayDescriptor.u32Width < PPI_ROW_SAMPLES) {
      level++;
      s_vGood();
    } else {
      s_vBad();
    }
  } else if (level > 0) {
    level--;
    s_vGood();
  } else {
    s_vBad();
  }
  s_u32Zoom = level;
  // Written back even after a refusal, so an item above the highest level is brought down to it.
  H_DATABASE_bUpdateValueU32(FCID("PPIZ"), level, P_NORMAL);
}

void T_N_HISTORY_vSweepCursorKey(U32 u32Count, CURSOR_POSITION eCursor) {
  const U32 setting = s_MSSObject.SweepingSetting;
  const bool editing = s_u32360HeadingOffsetEnabled != 0;
  // Placing an area is tested first, so it gets the cursor keys even if the offset is being edited
  // too.
  if (setting == ISOLATE_SWEEP_SETTING) {
    s_vPlaceIsolate(u32Count, eCursor);
  } else if (editing) {
    s_vAdjustHeadingOffset(u32Count, eCursor);
  } else if (setting == QUICK_SWEEP_SETTING || setting == QUICK_SWEEP_IN_ISOLATE_SETTING) {
    // Here the moving transducer sets the range, so the cursor has nothing to change.
    s_vBad();
  } else {
    T_N_HISTORY_vHandleKeyPPICursor(&u32Count, &eCursor);
  }
}

// Steps back one setting without accepting it. TRUE means that the key was used; FALSE leaves it
// to the caller.
BOOLEAN T_N_HISTORY_bSweepExitKey(void) {
  const U32 setting = s_MSSObject.SweepingSetting;
  const bool editing = s_u32360HeadingOffsetEnabled != 0;
  switch (setting) {
    case ISOLATE_SWEEP_SETTING:
      // With a full sweep before this, there is no earlier area to return to; otherwise the saved
      // one comes back.
      if (s_MSSObject.bIsLastSweepFull) {
        T_N_HISTORY_vClearIsolateSweepArea();
      } else {
        s_vSetting(ISOLATE_SWEEP_ON);
        s_MSSObject.s32SweepStart = s_MSSObject.s32SweepStartSaved;
        s_MSSObject.s32SweepRange = s_MSSObject.s32SweepRangeSaved;
        T_N_HISTORY_vCreateIsolateSweepArea();
        if (s_bMotorState()) H_PPI_MOTOR_vSetSweepArea(s_MSSObject.s32SweepStart, s_MSSObject.s32SweepRange);
      }
      break;
    case QUICK_SWEEP_SETTING:
      s_vSetting(SWEEP_SETTING_OFF);
      s_MSSObject.s32SweepStart = -PPI_SECTORS;
      // The switch-off flag and the start of -1 withdraw the quick sweep announced when the info
      // key opened this setting.
      H_DATABASE_bUpdateValueBoolean(FCID("YQSO"), FALSE, P_NORMAL);
      s_vS32("YQSS", -1);
      s_MSSObject.s32SweepRange = 0;
      if (s_bMotorState()) H_PPI_MOTOR_vReturnFullSweep();
      break;
    case QUICK_SWEEP_IN_ISOLATE_SETTING: {
      s_vSetting(ISOLATE_SWEEP_ON);
      s_s32QuickRangeInIsolate = 0;
      s_MSSObject.s32SweepStart = s_MSSObject.s32SweepStartSaved;
      s_MSSObject.s32SweepRange = s_MSSObject.s32SweepRangeSaved;
      const S32 start = s_s32WithOffset(s_MSSObject.s32SweepStartSaved);
      if (s_bMotorState()) H_PPI_MOTOR_vSetSweepArea(start, s_MSSObject.s32SweepRangeSaved);
      else {
        s_vS32("YQSS", start);
        s_vS32("YQSR", s_MSSObject.s32SweepRangeSaved);
      }
      s_vClearLeftEdge();
      break;
    }
    default:
      // Neither an area being set nor an offset being edited leaves nothing to cancel.
      if (!editing) return FALSE;
      H_DATABASE_bUpdateEverythingU32(FCID("MHLE"), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_NEVER_EXPIRES);
      {
        S32 s = 0;
        BOOLEAN bValid = FALSE;
        // Reloads the stored angle over the one being tried. If it cannot be read, the tried value
        // stays.
        if (H_DATABASE_bFetchS32(FCID("YMHL"), &s, &bValid, nullptr) && bValid) s_s32HeadingOffsetDegrees = s;
      }
      T_N_HISTORY_vClearIsolateSweepArea();
      s_vQuick(-1, -1, FALSE);
      // Leaving the offset editor also gives up the info key, which confirmed the angle.
      SONAR_SEAM(U_KEYBOARD_bUnregisterKeys)(M_HISTORY, HISTORY_KEY_INFO);
      s_vUnregisterExit();
      return TRUE;
  }
  // The exit key stays registered while the offset is still being edited, so a second press can
  // leave that mode.
  if (!editing) s_vUnregisterExit();
  return TRUE;
}

S32 T_N_HISTORY_s32QuickSweepRangeInIsolate(void) { return s_s32QuickRangeInIsolate; }
U32 T_N_HISTORY_u32PPIZoom(void) { return s_u32Zoom; }
// Clears the values held here; "PPIZ" keeps its level, which the next zoom key starts from.
void T_N_HISTORY_vResetSweepKeys(void) {
  s_s32QuickRangeInIsolate = 0;
  s_u32Zoom = 0;
}
