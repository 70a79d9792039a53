// The 360 pane's keys: the sweep settings they walk, the items they write, what they leave in the
// motor model, the isolated area and the 360 cursor, and the bounds every key path keeps; the key
// registrations and clicks go to recording doubles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "unit/startup/t_startup.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/views/t_n_history_keys.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/ppi/t_n_history_sweep_keys.h"
#include "sonar/frontend/h_ppi_motor.h"
#include "sonar/sonar_seams.h"
#include "support/sonar_cursor_fixture.h"
#include "support/sweep_keys_fuzz.h"
#include "support/ui_canvas.h"

namespace {

// Shared by the recording doubles and Joined(). Only Fresh() empties it, so a key pressed without
// a Fresh() in between adds to what earlier keys logged.
std::vector<std::string> g_log;
void Log(const std::string& s) { g_log.push_back(s); }
std::string Hex(U32 u) {
  char b[16];
  snprintf(b, sizeof b, "0x%X", u);
  return b;
}

// The table starts zeroed and only three entries are filled. The lambdas capture nothing and
// record through Log(), and both key doubles return TRUE, so the key code sees its registrations
// accepted.
SONAR_SEAMS MakeSeams() {
  SONAR_SEAMS s = {};
  s.U_KEYBOARD_bRegisterKeys = [](MBOX, U32 keys, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) -> BOOLEAN {
    Log("register " + Hex(keys));
    return TRUE;
  };
  s.U_KEYBOARD_bUnregisterKeys = [](MBOX, U32 keys) -> BOOLEAN {
    Log("unregister " + Hex(keys));
    return TRUE;
  };
  s.L_SEMA_Signal = [](SEMA sema) -> ERC {
    // Only the two click semaphores get names of their own; a signal on another one shows up as
    // "sema" and so fails the exact string comparisons instead of passing unnoticed.
    Log(sema == SEMA_KEYCLICK_GOOD ? "good" : sema == SEMA_KEYCLICK_BAD ? "bad" : "sema");
    return lsSUCCESS;
  };
  return s;
}
// Handed over by address in SetUp(), so it lives at namespace scope and outlasts every test that
// has it installed.
const SONAR_SEAMS kSeams = MakeSeams();

// The array reference takes exactly four characters plus the terminator, so an item name of
// another length fails to compile.
void SetS(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
}
void SetU(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNSIGNED32, nullptr, DB_NEVER_EXPIRES);
}
// An item that isn't valid reads as -99999, which keeps it apart from the 0 and -1 the tests
// expect as real values. Items written as unsigned or boolean, such as "PPIZ" and "YQSO", are read
// through here too.
S32 GetS(const char (&id)[5]) {
  S32 v = 0;
  BOOLEAN valid = FALSE;
  H_DATABASE_bFetchS32(FCID(id), &v, &valid, nullptr);
  return valid ? v : -99999;
}
// What the keys left since Fresh(), then the key registrations and clicks in order: the isolated
// area created ("YISO" 1) or cleared ("YISO" 0, in the normal run), the motor model's sweep area
// ("motor area START RANGE") or its full sweep ("motor full", initialised again), the 360 cursor
// switched on ("ppi cursor").
std::string Joined() {
  // The state entries come first in a fixed order and the log follows. "motor area 100 60;
  // unregister 0x8" therefore doesn't say which of the two happened first; only the order among
  // registrations and clicks is tested.
  std::vector<std::string> lines;
  const S32 yiso = GetS("YISO");
  if (yiso == 1) lines.push_back("create isolate");
  if (yiso == 0) lines.push_back("clear isolate");
  const PPI_MOTOR_STATE m = H_PPI_MOTOR_GetState();
  // A sweep area takes precedence over the initialised flag, so "motor full" means initialised
  // with no area on. After the reset in Fresh() neither holds, and a key that leaves the motor
  // alone adds nothing.
  if (m.bSweepAreaOn)
    lines.push_back("motor area " + std::to_string(m.s32SweepAreaStart) + " " + std::to_string(m.s32SweepAreaRange));
  else if (m.bInitialized)
    lines.push_back("motor full");
  if (s_bPPICursorActive) lines.push_back("ppi cursor");
  lines.insert(lines.end(), g_log.begin(), g_log.end());
  std::string s;
  for (const std::string& l : lines) s += (s.empty() ? "" : "; ") + l;
  return s;
}
// Before a key: no registration or click recorded, the motor model at its start, no isolated
// area written, the 360 cursor off.
void Fresh() {
  // Sweep settings and the other items are left as they are, so a test can set those before or
  // after this call. A "YISO", cursor or motor state set up beforehand is lost.
  g_log.clear();
  H_PPI_MOTOR_vResetForTest();
  // -1 is neither of the two values Joined() reports, so "create isolate" or "clear isolate"
  // appears only if the key itself wrote the item.
  SetS("YISO", -1);
  s_bPPICursorActive = FALSE;
}

// The key code works on globals and database items that outlive a test, so SetUp() puts back the
// ones the tests rely on: unit deployed, full sweep, normal run, no heading offset. A test that
// depends on another global has to set it itself.
class SweepKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_UI_vInit();
    SONAR_vSetSeams(&kSeams);
    T_N_HISTORY_vResetPPI();
    T_N_HISTORY_vResetSweepKeys();
    // Both flags matter: INFO clicks bad when the unit isn't deployed, and zoom does so when it
    // isn't deployed or is retracting.
    s_bMSSDeployed = TRUE;
    s_bMSSRetracting = FALSE;
    s_MSSObject.SweepStatus = FULL_SWEEP;
    s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
    // Start -1600 is what the full sweep carries, and INFO puts it back when the quick sweep ends.
    // Other starts lie in 0-1599.
    s_MSSObject.s32SweepStart = -1600;
    s_MSSObject.s32SweepRange = 0;
    s_MSSObject.bIsLastSweepFull = FALSE;
    T_N_HISTORY_pCopies()->u32SystemState = STATE_NORMAL_RUN;
    // The loop variable has decayed to a plain pointer, so the cast restores the array type SetS()
    // takes. It holds only while each name in the list has exactly four characters.
    for (const char* id : {"YASS", "YQSS", "YQSR", "YMHL", "SMHL"}) SetS(*reinterpret_cast<const char(*)[5]>(id), 0);
    SetU("YSPL", 0);
    SetU("PPIZ", 0);
    H_DATABASE_bUpdateEverythingBoolean(FCID("YQSO"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    Fresh();
  }
  void TearDown() override {
    SONAR_vSetSeams(nullptr);
    H_PPI_MOTOR_vResetForTest();
  }
};

// INFO is pressed four times on state that carries over: setting 0 to 1, a refused press, 1 to 2,
// then 2 back to 0. The steps can't be reordered or run alone.
TEST_F(SweepKeys, InfoWalksTheQuickSweep) {
  // The sector sits just before north so that the start wraps. A turn has 1600 steps, so the
  // offset of 10 degrees gives 10 x 1600 / 360 = 44 whole steps.
  s_s32PPISector = 1590;
  SetS("YMHL", 10);
  T_N_HISTORY_vSweepInfoKey();
  EXPECT_EQ(s_MSSObject.s32SweepStart.load(), 34);  // (1590 + 1600 + 44) mod 1600
  EXPECT_EQ(s_MSSObject.SweepingSetting.load(), QUICK_SWEEP_SETTING);
  EXPECT_EQ(GetS("YQSS"), 34);
  EXPECT_EQ(GetS("YASS"), 1);
  EXPECT_EQ(Joined(), "register 0x8");

  // Too narrow: bad click, the setting stays, "YSPL" is written all the same.
  s_MSSObject.s32SweepRange = 44;
  // 9 is a marker: finding FULL_SWEEP in the item afterwards shows that the refused key still
  // wrote the current status.
  SetU("YSPL", 9);
  Fresh();
  T_N_HISTORY_vSweepInfoKey();
  EXPECT_EQ(Joined(), "bad");
  EXPECT_EQ(s_MSSObject.SweepingSetting.load(), QUICK_SWEEP_SETTING);
  EXPECT_EQ(GetS("YSPL"), static_cast<S32>(FULL_SWEEP));

  // Wide enough: the quick sweep, from the start with the offset, in normal run as items.
  s_MSSObject.s32SweepRange = 45;
  Fresh();
  T_N_HISTORY_vSweepInfoKey();
  EXPECT_EQ(Joined(), "unregister 0x8");
  EXPECT_EQ(s_MSSObject.SweepingSetting.load(), QUICK_SWEEP_ON);
  EXPECT_EQ(s_MSSObject.SweepStatus, SWEEP_IN_AREA);
  // The start already held the offset once (34); the item gets it added again, 34 + 44 = 78. The
  // range of 45 is the narrowest accepted, one above the refused 44.
  EXPECT_EQ(GetS("YQSS"), 78);
  EXPECT_EQ(GetS("YQSR"), 45);
  EXPECT_EQ(GetS("YQSO"), 1);
  EXPECT_EQ(GetS("YSPL"), static_cast<S32>(SWEEP_IN_AREA));

  // A third INFO: back to the full sweep.
  s_u32PPIViewOffsetSaved = 4;
  Fresh();
  T_N_HISTORY_vSweepInfoKey();
  EXPECT_EQ(Joined(), "");
  EXPECT_EQ(s_MSSObject.SweepingSetting.load(), SWEEP_SETTING_OFF);
  EXPECT_EQ(s_MSSObject.SweepStatus, FULL_SWEEP);
  // -1 in both items stands for no quick sweep, since 0 would be a valid start.
  EXPECT_EQ(GetS("YQSS"), -1);
  EXPECT_EQ(GetS("YQSR"), -1);
  EXPECT_EQ(GetS("YQSO"), 0);
  EXPECT_EQ(GetS("YASS"), 0);
  // The offset saved beforehand becomes the view offset again when the quick sweep ends.
  EXPECT_EQ(s_u32PPIViewOffset.load(), 4u);
  EXPECT_EQ(s_MSSObject.s32SweepStart.load(), -1600);
}

// Setting 1 takes the sweep start and range, setting 5 the display start and range. In the normal
// run the start goes to "YQSS" and the motor model stays untouched; in the other states the motor
// gets the area and "YQSS" keeps its 0.
TEST_F(SweepKeys, InfoInSettingsOneAndFiveUsesItemsInNormalRunAndTheMotorOtherwise) {
  struct Case {
    U32 setting, state;
    const char* log;
    S32 yqss;
  } cases[] = {
      {QUICK_SWEEP_SETTING, STATE_NORMAL_RUN, "unregister 0x8", 100},
      {QUICK_SWEEP_SETTING, STATE_SIMULATION, "motor area 100 60; unregister 0x8", 0},
      {QUICK_SWEEP_SETTING, STATE_POINT_OF_SALE, "motor area 100 60; unregister 0x8", 0},
      {QUICK_SWEEP_IN_ISOLATE_SETTING, STATE_NORMAL_RUN, "unregister 0x8", 300},
      {QUICK_SWEEP_IN_ISOLATE_SETTING, STATE_SIMULATION, "motor area 300 70; unregister 0x8", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    SetS("YQSS", 0);
    s_MSSObject.SweepingSetting = c.setting;
    s_MSSObject.s32SweepStart = 100;
    s_MSSObject.s32SweepRange = 60;
    // The two pairs differ on purpose, so the logged numbers show which one the key read. Both
    // ranges are 45 or more, so no case is refused for width.
    s_MSSObject.s32SweepDisplayStart = 300;
    s_MSSObject.s32SweepDisplayRange = 70;
    T_N_HISTORY_pCopies()->u32SystemState = c.state;
    Fresh();
    T_N_HISTORY_vSweepInfoKey();
    EXPECT_EQ(Joined(), c.log);
    EXPECT_EQ(GetS("YQSS"), c.yqss);
    // Relies on each "on" setting being numbered directly after its "setting" value: 1 to 2 and 5
    // to 6.
    EXPECT_EQ(s_MSSObject.SweepingSetting.load(), c.setting + 1);
  }
}

// Counter-clockwise d = start - sector within the turn: 300 - 200 = 100, and 100 - 1500 + 1600 =
// 200 across north. Clockwise 100 + 200 - 150 = 150. A d of 44 is accepted and 43 refused, one
// step lower than the limit for a quick sweep outside an area. "YASS" is 5 for the setting, plus
// 100000 + sector x 10 when the left edge is set: sector 200 gives 102005.
TEST_F(SweepKeys, AQuickSweepInsideTheIsolatedAreaStartsFromTheSectorAndTheArea) {
  struct Case {
    BOOLEAN clockwise;
    S32 sector, start, range;
    const char* log;
    S32 yass, quick;
  } cases[] = {
      // Counter-clockwise: the left edge is the sector, "YASS" carries it.
      {FALSE, 200, 300, 200, "register 0x8", 102005, 100},
      {FALSE, 200, 243, 200, "bad", 0, 0},   // d = 43
      {FALSE, 200, 244, 200, "register 0x8", 102005, 44},
      {FALSE, 1500, 100, 200, "register 0x8", 1500 * 10 + 100005, 200},  // across north
      // Clockwise: d = sector + range - start.
      {TRUE, 100, 150, 200, "register 0x8", 5, 150},
      {TRUE, 100, 150, 93, "bad", 0, 0},  // d = 43
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log + std::string(" ") + std::to_string(c.start));
    // Zeroed so that a refused key, which must leave the item alone, reads 0.
    SetS("YASS", 0);
    s_MSSObject.SweepingSetting = ISOLATE_SWEEP_ON;
    s_bClockwise = c.clockwise;
    s_s32PPISector = c.sector;
    s_MSSObject.s32SweepStart = c.start;
    s_MSSObject.s32SweepRange = c.range;
    s_bQuickSweepLeftEdgeSet = FALSE;
    Fresh();
    T_N_HISTORY_vSweepInfoKey();
    EXPECT_EQ(Joined(), c.log);
    EXPECT_EQ(GetS("YASS"), c.yass);
    if (c.yass != 0) {
      EXPECT_EQ(s_MSSObject.SweepingSetting.load(), QUICK_SWEEP_IN_ISOLATE_SETTING);
      EXPECT_EQ(T_N_HISTORY_s32QuickSweepRangeInIsolate(), c.quick);
      EXPECT_EQ(GetS("YQSR"), c.quick);
      // Clockwise the item holds the sector, counter-clockwise the area's own start. No heading
      // offset is set here, so neither is shifted.
      EXPECT_EQ(GetS("YQSS"), c.clockwise ? c.sector : c.start);
      EXPECT_EQ(s_bQuickSweepLeftEdgeSet.load(), c.clockwise ? FALSE : TRUE);
    } else {
      EXPECT_EQ(s_MSSObject.SweepingSetting.load(), ISOLATE_SWEEP_ON);
    }
  }
}

// The area runs downward from its start, so north and south move the start by the count and the
// range by twice that, keeping the centre: 100 and 100 cover 0 to 100, 95 and 90 cover 5 to 95.
// When the range hits a limit, 44 or 798, the start stays: 50 - 10 = 40 becomes 44 and the start
// remains 100.
TEST_F(SweepKeys, TheCursorPlacesTheIsolatedAreaWithinItsLimits) {
  struct Case {
    S32 start, range;
    U32 count;
    // East and west shift the start only, wrapping at north: 1598 + 5 = 1603 becomes 3. South-west
    // acts as west. A count of 500 moves just 80 steps, and a range of 5000 is brought to 798 even
    // by a sideways step.
    CURSOR_POSITION dir;
    S32 startAfter, rangeAfter;
  } cases[] = {
      {100, 50, 5, CURSOR_NORTH, 100, 44},    {100, 100, 5, CURSOR_NORTH, 95, 90},
      {100, 797, 5, CURSOR_SOUTH, 100, 798},  {100, 700, 5, CURSOR_SOUTH, 105, 710},
      {1598, 100, 5, CURSOR_EAST, 3, 100},    {2, 100, 5, CURSOR_WEST, 1597, 100},
      {100, 100, 500, CURSOR_EAST, 180, 100}, {100, 100, 3, CURSOR_SOUTH_WEST, 97, 100},
      {100, 5000, 1, CURSOR_EAST, 101, 798},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.range) + " " + std::to_string(c.dir));
    s_MSSObject.SweepingSetting = ISOLATE_SWEEP_SETTING;
    s_MSSObject.s32SweepStart = c.start;
    s_MSSObject.s32SweepRange = c.range;
    Fresh();
    T_N_HISTORY_vSweepCursorKey(c.count, c.dir);
    EXPECT_EQ(s_MSSObject.s32SweepStart.load(), c.startAfter);
    EXPECT_EQ(s_MSSObject.s32SweepRange.load(), c.rangeAfter);
    EXPECT_EQ(Joined(), "");
  }
  // Continues from the last case, which left start 101 and range 798. One step east gives 102, and
  // outside the normal run the motor gets the area at once.
  T_N_HISTORY_pCopies()->u32SystemState = STATE_SIMULATION;
  T_N_HISTORY_vSweepCursorKey(1, CURSOR_EAST);
  EXPECT_EQ(Joined(), "motor area 102 798");
}

// While the offset is edited, the cursor changes it within -30 to 30, and north-east and
// south-west count as east and west. Without editing, the key clicks bad in settings 1 and 5, and
// in setting 0 it switches on the 360 cursor.
TEST_F(SweepKeys, TheCursorAdjustsTheHeadingOffsetOrMovesThe360Cursor) {
  struct Case {
    U32 setting, editing;
    S32 offset;
    U32 count;
    CURSOR_POSITION dir;
    S32 after;
    const char* log;
  } cases[] = {
      {SWEEP_SETTING_OFF, 1, 30, 1, CURSOR_EAST, 30, ""},
      {SWEEP_SETTING_OFF, 1, 0, 500, CURSOR_WEST, -30, ""},
      {ISOLATE_SWEEP_ON, 1, 10, 5, CURSOR_NORTH_EAST, 15, ""},
      {QUICK_SWEEP_SETTING, 1, 10, 2, CURSOR_SOUTH_WEST, 8, ""},
      {QUICK_SWEEP_SETTING, 0, 10, 2, CURSOR_EAST, 10, "bad"},
      {QUICK_SWEEP_IN_ISOLATE_SETTING, 0, 10, 2, CURSOR_EAST, 10, "bad"},
      {SWEEP_SETTING_OFF, 0, 10, 2, CURSOR_EAST, 10, "ppi cursor; register 0x8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.setting) + " " + std::to_string(c.offset) + " " + std::to_string(c.dir));
    s_MSSObject.SweepingSetting = c.setting;
    s_u32360HeadingOffsetEnabled = c.editing;
    s_s32HeadingOffsetDegrees = c.offset;
    // Cleared first so that the check below shows the key itself locked the data. It does so even
    // when the offset is already at its limit of 30 and doesn't move.
    s_bMSSDataLocked = FALSE;
    Fresh();
    T_N_HISTORY_vSweepCursorKey(c.count, c.dir);
    EXPECT_EQ(s_s32HeadingOffsetDegrees.load(), c.after);
    EXPECT_EQ(Joined(), c.log);
    EXPECT_EQ(s_bMSSDataLocked.load(), c.editing ? TRUE : FALSE);
  }
}

// The full sweep has no area to send, and the normal run doesn't drive the motor model. In the
// simulated area the motor gets start 500 unchanged although the edited offset is now 3.
TEST_F(SweepKeys, AHeadingOffsetStepResendsOnlyASweptAreaToTheMotor) {
  struct Case {
    SWEEP_STATUS status;
    S32 start, range;
    U32 state;
    const char* log;
  } cases[] = {
      {FULL_SWEEP, -1600, 0, STATE_SIMULATION, ""},
      {SWEEP_IN_AREA, 500, 120, STATE_SIMULATION, "motor area 500 120"},
      {SWEEP_IN_AREA, 500, 120, STATE_NORMAL_RUN, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.state));
    s_MSSObject.SweepingSetting = c.status == FULL_SWEEP ? SWEEP_SETTING_OFF : ISOLATE_SWEEP_ON;
    s_MSSObject.SweepStatus = c.status;
    s_MSSObject.s32SweepStart = c.start;
    s_MSSObject.s32SweepRange = c.range;
    T_N_HISTORY_pCopies()->u32SystemState = c.state;
    s_u32360HeadingOffsetEnabled = 1;
    s_s32HeadingOffsetDegrees = 0;
    Fresh();
    T_N_HISTORY_vSweepCursorKey(3, CURSOR_EAST);
    EXPECT_EQ(s_s32HeadingOffsetDegrees.load(), 3);
    EXPECT_EQ(Joined(), c.log);
  }
}

// INFO ends the edit instead of walking the sweep settings: no "register 0x8" appears although the
// setting is 0. Both items were 0 after SetUp(), so -12 comes from this key, and the data lock is
// released with it.
TEST_F(SweepKeys, InfoStoresAnEditedHeadingOffset) {
  s_u32360HeadingOffsetEnabled = 1;
  s_s32HeadingOffsetDegrees = -12;
  s_bMSSDataLocked = TRUE;
  T_N_HISTORY_vSweepInfoKey();
  EXPECT_EQ(GetS("YMHL"), -12);
  EXPECT_EQ(GetS("SMHL"), -12);
  EXPECT_FALSE(s_bMSSDataLocked.load());
  EXPECT_EQ(Joined(), "good");
}

// Zooming in needs level x 72 + width below 1088: at level 2 a width of 943 gives 1087 and passes,
// 944 doesn't. Level 8 is the top whatever the width. Settings 0, 4 and 6 may zoom, while setting
// 1 is refused. A stored level of 4000 is first brought to 8, so zooming out gives 7.
TEST_F(SweepKeys, ZoomStaysBetweenZeroAndEightAndInsideTheRowSamples) {
  struct Case {
    BOOLEAN in;
    U32 level, width, setting;
    BOOLEAN deployed, retracting;
    U32 after;
    const char* click;
  } cases[] = {
      {TRUE, 0, 364, SWEEP_SETTING_OFF, TRUE, FALSE, 1, "good"},
      {TRUE, 8, 300, SWEEP_SETTING_OFF, TRUE, FALSE, 8, "bad"},
      {TRUE, 2, 944, SWEEP_SETTING_OFF, TRUE, FALSE, 2, "bad"},  // 2 x 72 + 944 = 1088
      {TRUE, 2, 943, ISOLATE_SWEEP_ON, TRUE, FALSE, 3, "good"},
      {FALSE, 1, 364, QUICK_SWEEP_IN_ISOLATE_ON, TRUE, FALSE, 0, "good"},
      {FALSE, 0, 364, SWEEP_SETTING_OFF, TRUE, FALSE, 0, "bad"},
      {TRUE, 0, 364, QUICK_SWEEP_SETTING, TRUE, FALSE, 0, "bad"},
      {TRUE, 0, 364, SWEEP_SETTING_OFF, FALSE, FALSE, 0, "bad"},
      {TRUE, 0, 364, SWEEP_SETTING_OFF, TRUE, TRUE, 0, "bad"},
      {FALSE, 4000, 364, SWEEP_SETTING_OFF, TRUE, FALSE, 7, "good"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.width) + " " + std::to_string(c.setting));
    SetU("PPIZ", c.level);
    s_PPIDisplayDescriptor.u32Width = static_cast<U16>(c.width);
    s_MSSObject.SweepingSetting = c.setting;
    s_bMSSDeployed = c.deployed;
    s_bMSSRetracting = c.retracting;
    Fresh();
    T_N_HISTORY_vSweepZoomKey(c.in);
    EXPECT_EQ(Joined(), c.click);
    if (std::string(c.click) == "good" || c.level <= 8) {
      EXPECT_EQ(static_cast<U32>(GetS("PPIZ")), c.after);
    }
  }
}

// One bad click for each key and the setting still 0: the deployed check comes before INFO would
// open the quick-sweep setting.
TEST_F(SweepKeys, NotDeployedInfoAndZoomClickBad) {
  s_bMSSDeployed = FALSE;
  T_N_HISTORY_vSweepInfoKey();
  T_N_HISTORY_vSweepZoomKey(TRUE);
  T_N_HISTORY_vSweepZoomKey(FALSE);
  EXPECT_EQ(Joined(), "bad; bad; bad");
  EXPECT_EQ(s_MSSObject.SweepingSetting.load(), SWEEP_SETTING_OFF);
}

// In setting 3 the last sweep decides: after a full one EXIT ends at 0 and clears the area,
// otherwise it returns to 4 with the saved area. Setting 1 leads to 0 and setting 5 to 4. The
// motor model follows only outside the normal run.
TEST_F(SweepKeys, ExitLeavesTheSweepSettings) {
  struct Case {
    U32 setting;
    BOOLEAN full;
    U32 state;
    const char* log;
    U32 after;
  } cases[] = {
      {ISOLATE_SWEEP_SETTING, TRUE, STATE_NORMAL_RUN, "clear isolate; unregister 0x8", SWEEP_SETTING_OFF},
      {ISOLATE_SWEEP_SETTING, FALSE, STATE_NORMAL_RUN, "create isolate; unregister 0x8", ISOLATE_SWEEP_ON},
      {ISOLATE_SWEEP_SETTING, FALSE, STATE_SIMULATION, "create isolate; motor area 500 120; unregister 0x8",
       ISOLATE_SWEEP_ON},
      {QUICK_SWEEP_SETTING, FALSE, STATE_SIMULATION, "motor full; unregister 0x8", SWEEP_SETTING_OFF},
      {QUICK_SWEEP_IN_ISOLATE_SETTING, FALSE, STATE_NORMAL_RUN, "unregister 0x8", ISOLATE_SWEEP_ON},
      {QUICK_SWEEP_IN_ISOLATE_SETTING, FALSE, STATE_SIMULATION, "motor area 500 120; unregister 0x8",
       ISOLATE_SWEEP_ON},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    s_MSSObject.SweepingSetting = c.setting;
    s_MSSObject.bIsLastSweepFull = c.full;
    s_MSSObject.s32SweepStartSaved = 500;
    s_MSSObject.s32SweepRangeSaved = 120;
    // Differs from the saved 500 and 120, so the checks below can tell a restored area from one
    // merely left in place.
    s_MSSObject.s32SweepStart = 10;
    s_MSSObject.s32SweepRange = 60;
    T_N_HISTORY_pCopies()->u32SystemState = c.state;
    Fresh();
    EXPECT_TRUE(T_N_HISTORY_bSweepExitKey());
    EXPECT_EQ(Joined(), c.log);
    EXPECT_EQ(s_MSSObject.SweepingSetting.load(), c.after);
    if (c.after == ISOLATE_SWEEP_ON) {
      EXPECT_EQ(s_MSSObject.s32SweepStart.load(), 500);
      EXPECT_EQ(s_MSSObject.s32SweepRange.load(), 120);
    }
  }
  // Heading-offset editing: the edit is dropped; no setting to leave otherwise (in the normal run,
  // where clearing the isolated area writes "YISO").
  T_N_HISTORY_pCopies()->u32SystemState = STATE_NORMAL_RUN;
  s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
  s_u32360HeadingOffsetEnabled = 1;
  SetS("YMHL", 7);
  s_s32HeadingOffsetDegrees = 25;
  Fresh();
  EXPECT_TRUE(T_N_HISTORY_bSweepExitKey());
  EXPECT_EQ(Joined(), "clear isolate; unregister 0x8; unregister 0x200; unregister 0x8");
  // The edited 25 is replaced by the stored "YMHL" value, the opposite of INFO, which would write
  // the edit to the item.
  EXPECT_EQ(s_s32HeadingOffsetDegrees.load(), 7);
  EXPECT_EQ(GetS("MHLE"), 0);
  EXPECT_EQ(GetS("YQSS"), -1);
  s_u32360HeadingOffsetEnabled = 0;
  Fresh();
  // FALSE tells the caller that EXIT had nothing to leave; in that case no item, motor state or
  // registration changes either.
  EXPECT_FALSE(T_N_HISTORY_bSweepExitKey());
  EXPECT_EQ(Joined(), "");
}

// The 360 pane (the 360 view, the right pane of the 360 splits) hands INFO, the zoom keys and
// the cursor key to the 360 keys; other panes do not.
TEST_F(SweepKeys, TheDispatchHandsThe360PanesKeysToTheSweepKeys) {
  // These seams let the test choose view and split through TEST_CursorRecord(). The recording
  // doubles are out meanwhile, so g_log stays empty and the checks look at settings and items
  // instead of Joined().
  SONAR_vSetSeams(&TEST_CursorSeams());
  struct Case {
    LAYER_ID view;
    SPLIT_WINDOW_TYPE split;
    bool sweep;
  } cases[] = {{SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW, true},
               {SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, true},
               {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, true},
               {SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.view) + " " + std::to_string(c.split));
    TEST_CursorRecord().eView = c.view;
    TEST_CursorRecord().eSplit = c.split;
    T_N_HISTORY_vResetKeys();
    // INFO in setting 0 starts the quick-sweep setting.
    s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
    s_s32PPISector = 10;
    // One zeroed message serves all three keys: the state stays KEY_DOWN, and only the cursor key
    // needs a direction and a count.
    MSG_KEY_CHANGE m{};
    m.state = KEY_DOWN;
    m.key = HISTORY_KEY_INFO;
    vHandleKeys(&m);
    EXPECT_EQ(s_MSSObject.SweepingSetting.load(), c.sweep ? QUICK_SWEEP_SETTING : SWEEP_SETTING_OFF);
    // ZOOM IN raises "PPIZ" in the full sweep.
    s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
    SetU("PPIZ", 0);
    // Narrow enough for zooming in from level 0 (300 is below 1088), so only the pane decides
    // whether "PPIZ" rises.
    s_PPIDisplayDescriptor.u32Width = 300;
    m.key = HISTORY_KEY_ZOOM_IN;
    vHandleKeys(&m);
    EXPECT_EQ(GetS("PPIZ"), c.sweep ? 1 : 0);
    // The cursor key places an isolated area being set.
    s_MSSObject.SweepingSetting = ISOLATE_SWEEP_SETTING;
    s_MSSObject.s32SweepStart = 100;
    s_MSSObject.s32SweepRange = 100;
    m.key = HISTORY_KEY_CURSOR;
    m.cursor = CURSOR_EAST;
    m.count = 4;
    vHandleKeys(&m);
    EXPECT_EQ(s_MSSObject.s32SweepStart.load(), c.sweep ? 104 : 100);
  }
  SONAR_vSetSeams(&kSeams);
}

// In the normal run leaving setting 1 only unregisters the key; the "motor full" of the simulation
// case in the direct EXIT test must not appear.
TEST_F(SweepKeys, ExitInASweepSettingReachesTheSweepKeysThroughTheDispatch) {
  s_MSSObject.SweepingSetting = QUICK_SWEEP_SETTING;
  MSG_KEY_CHANGE m{};
  m.key = HISTORY_KEY_EXIT;
  m.state = KEY_DOWN;
  vHandleKeys(&m);
  EXPECT_EQ(s_MSSObject.SweepingSetting.load(), SWEEP_SETTING_OFF);
  EXPECT_EQ(Joined(), "unregister 0x8");
}

// Heading offsets from peers at any value: every start and item stays in 0-1599.
TEST_F(SweepKeys, StartsWithAnyHeadingOffsetStayOnTheTurn) {
  // Picked for the two ways the wrap can go wrong. 100000 degrees below zero is -444444 steps, and
  // % keeps the sign, giving -1244 instead of 356. The two extremes times 1600 don't fit into 32
  // bits.
  for (S32 ymhl : {-100000, 100000, INT32_MIN, INT32_MAX}) {
    for (U32 state : {STATE_NORMAL_RUN, STATE_SIMULATION}) {
      SCOPED_TRACE(std::to_string(ymhl) + " " + std::to_string(state));
      T_N_HISTORY_pCopies()->u32SystemState = state;
      SetS("YMHL", ymhl);
      // The motor is checked only when it has an area, and "YQSS" only in the normal run, where
      // the key writes it. Callers pass false after a step that ends the quick sweep, since -1 is
      // then the right value.
      auto check = [&](bool items) {
        const PPI_MOTOR_STATE m = H_PPI_MOTOR_GetState();
        if (m.bSweepAreaOn) {
          EXPECT_GE(m.s32SweepAreaStart, 0);
          EXPECT_LT(m.s32SweepAreaStart, 1600);
        }
        if (items && state == STATE_NORMAL_RUN) {
          EXPECT_GE(GetS("YQSS"), 0);
          EXPECT_LT(GetS("YQSS"), 1600);
        }
      };
      // Setting 0.
      s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
      s_s32PPISector = 5;
      Fresh();
      T_N_HISTORY_vSweepInfoKey();
      EXPECT_GE(s_MSSObject.s32SweepStart.load(), 0);
      EXPECT_LT(s_MSSObject.s32SweepStart.load(), 1600);
      // Checked in both states, unlike in the lambda: opening the quick-sweep setting writes the
      // start item without regard to the system state.
      EXPECT_GE(GetS("YQSS"), 0);
      EXPECT_LT(GetS("YQSS"), 1600);
      // Setting 4, both directions.
      for (BOOLEAN cw : {FALSE, TRUE}) {
        s_MSSObject.SweepingSetting = ISOLATE_SWEEP_ON;
        s_bClockwise = cw;
        s_s32PPISector = 10;
        // Keeps d above the minimum of 44 in both directions, clockwise 10 + 400 - 100 = 310 and
        // counter-clockwise 1500 - 10 = 1490, so INFO is accepted and setting 5 is reached.
        s_MSSObject.s32SweepStart = cw ? 100 : 1500;
        s_MSSObject.s32SweepRange = 400;
        Fresh();
        T_N_HISTORY_vSweepInfoKey();
        EXPECT_EQ(s_MSSObject.SweepingSetting.load(), QUICK_SWEEP_IN_ISOLATE_SETTING);
        check(true);
      }
      // Setting 5, then 6 back to 4, and EXIT in 5.
      s_MSSObject.SweepingSetting = QUICK_SWEEP_IN_ISOLATE_SETTING;
      s_MSSObject.s32SweepDisplayStart = 3;
      s_MSSObject.s32SweepDisplayRange = 300;
      Fresh();
      T_N_HISTORY_vSweepInfoKey();
      check(true);
      // The last step before north, so adding even a small positive offset has to wrap.
      s_MSSObject.s32SweepStartSaved = 1599;
      s_MSSObject.s32SweepRangeSaved = 400;
      Fresh();
      T_N_HISTORY_vSweepInfoKey();  // 6 back to 4: no quick sweep ("YQSS" -1) or the motor
      check(false);
      s_MSSObject.SweepingSetting = QUICK_SWEEP_IN_ISOLATE_SETTING;
      Fresh();
      T_N_HISTORY_bSweepExitKey();
      // The step before left "YQSS" at -1 in the normal run, so this passes there only if EXIT in
      // setting 5 writes a start again.
      check(true);
    }
  }
}

// The seeds of fuzz_sonar_sweep_keys, whole and cut short, keep every bound.
TEST(SweepKeysFuzzSeeds, EverySeedAndEveryPrefixKeepsItsBounds) {
  // A plain TEST without the fixture: SetUp() doesn't run and kSeams isn't installed, so the fuzz
  // support has to prepare the state itself before the first run.
  SWEEP_KEYS_FUZZ_vInit();
  const std::vector<FuzzSeed> seeds = SWEEP_KEYS_FUZZ_Seeds();
  // Stops the test when the seed list changes or comes back empty, where the loop would otherwise
  // pass without running anything. Adding a seed means raising this number.
  ASSERT_EQ(seeds.size(), 4u);
  for (const FuzzSeed& seed : seeds) {
    const auto* p = reinterpret_cast<const uint8_t*>(seed.bytes.data());
    // Prefixes grow by three bytes from the empty input, so the full length is reached only when
    // the size divides by 3. A seed of 10 bytes would run at 0, 3, 6 and 9; the call after the
    // loop adds the whole seed.
    for (size_t n = 0; n <= seed.bytes.size(); n += 3) EXPECT_TRUE(SWEEP_KEYS_FUZZ_bRun(p, n)) << seed.name << " " << n;
    EXPECT_TRUE(SWEEP_KEYS_FUZZ_bRun(p, seed.bytes.size())) << seed.name;
  }
}

}  // namespace
