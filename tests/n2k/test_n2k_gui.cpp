// The entry points of the NMEA 2000 views (start, run start, tick, item changes, static-part
// redraw, restore of defaults), the menus they register in the real menu task, and the data
// view.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "core/store/run_state.h"
#include "gfx/raster/g_buffers.h"
#include "n2k/views/n2k_data_view.h"
#include "n2k/views/n2k_layouts.h"
#include "n2k_view_fixture.h"
#include "support/child_process.h"
#include "support/menu_task_rig.h"
#include "ui/menu/menu_texts.h"
#include "ui/menu/t_menu.h"

namespace {

// Drives the NMEA 2000 views through their entry points and checks what they leave in the store,
// in the view objects and in the menus. Set writes the store without calling the views' handler,
// so a test passes the change on with Notice and can choose the order of write, notice and tick.
// Each test begins with N2K_VIEW_TEST_vReset, calls GUI_bStart before GUI_bRunStart where it needs
// the entry points, and moves time with N2K_TEST_vAdvance. The menu test runs in a child process,
// and the data view tests read back the texts that were drawn.
U32 Item(const char (&id)[5], BOOLEAN* pbValid = nullptr) {
  // A read that leaves v untouched returns 0xDEAD, which equals none of the values expected here,
  // so it cannot pass for a stored 0 or 1.
  U32 v = 0xDEAD;
  BOOLEAN bValid = FALSE;
  H_DATABASE_bFetchU32(FCID(id), &v, &bValid, nullptr);
  if (pbValid != nullptr) *pbValid = bValid;
  return v;
}
// Calls the handler directly with a valid U32 value and leaves the store alone. Where the
// handler's result also depends on the stored item, the item must be written first, as
// SetAndNotice does.
void Notice(const char (&id)[5], U32 value) {
  MESSAGE_NEW_DATA m{};
  m.FourCharId = FCID(id);
  m.dbValue = DB_VALUE_U32(value);
  m.bValid = TRUE;
  GUI_vHandleNewData(&m);
}
void Set(const char (&id)[5], U32 value) { H_DATABASE_bUpdateValueU32(FCID(id), value, P_NORMAL); }
void SetAndNotice(const char (&id)[5], U32 value) {
  Set(id, value);
  Notice(id, value);
}

// Created on the first call and shared by the tests that draw; no caller frees it.
BITMAP* Frame() {
  static BITMAP* frame = G_BUFFERS_pCreateBitmap(1024, 600, nullptr, nullptr);
  return frame;
}

// Covers the kinds of saved slot the start can meet: 0, 333 and 5000 are no usable data ids,
// "SR66" was never written, and "SR70" is good. The first slots of view 159 sit in every second
// item, so "SR62" is slot 0 and "SR70" is slot 4. A replaced id must appear both in the view and
// in the store.
TEST(N2kGui, SavedSlotsCheckedAndDefaultsWrittenBack) {
  N2K_VIEW_TEST_vReset();
  Set("SR62", 0);
  Set("SR64", 333);
  Set("SR68", 5000);
  Set("SR70", DI_DEPTH);  // valid: used unchanged
  Set("SR02", DI_ROLL);
  ASSERT_TRUE(GUI_bStart());
  ASSERT_TRUE(GUI_bRunStart());
  CView* data = N2K_GUI_pView(159);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->m_DataId[0], DI_DEPTH);
  EXPECT_EQ(Item("SR62"), static_cast<U32>(DI_DEPTH));
  EXPECT_EQ(data->m_DataId[1], DI_SPEED_OVER_GROUND_GPS_SPEED);
  EXPECT_EQ(Item("SR64"), static_cast<U32>(DI_SPEED_OVER_GROUND_GPS_SPEED));
  EXPECT_EQ(data->m_DataId[2], DI_SPEED_THROUGH_WATER);  // missing
  EXPECT_EQ(Item("SR66"), static_cast<U32>(DI_SPEED_THROUGH_WATER));
  EXPECT_EQ(data->m_DataId[3], DI_SEA_TEMPERATURE);
  EXPECT_EQ(data->m_DataId[4], DI_DEPTH);
  EXPECT_EQ(Item("SR70"), static_cast<U32>(DI_DEPTH));
  EXPECT_EQ(N2K_GUI_pView(156)->m_DataId[0], DI_ROLL);
  // Fixed slots of the engine views.
  EXPECT_EQ(N2K_GUI_pView(158)->m_DataId[7], DI_ENGINE0_RPM);
  // Slots 0 to 6 of the engine views are the ones a user can choose; the RPM slots checked here
  // come after them.
  EXPECT_EQ(N2K_GUI_pView(158)->m_DataId[8], DI_ENGINE1_RPM);
  EXPECT_EQ(N2K_GUI_pView(157)->m_DataId[7], DI_ENGINE0_RPM);
  EXPECT_EQ(Item("SNID"), 0u);
  // A changed slot item reaches its view.
  SetAndNotice("SR62", DI_ROLL);
  EXPECT_EQ(data->m_DataId[0], DI_ROLL);
  GUI_bStop();
  EXPECT_EQ(N2K_GUI_pView(159), nullptr);
}

TEST(N2kGui, TickOncePerSecondAndTheEngineCount) {
  N2K_VIEW_TEST_vReset(50000);
  GUI_bStart();
  GUI_bRunStart();
  Set("CCST", STATE_SIMULATION);
  GUI_OnTick();
  EXPECT_EQ(Item("SNID"), 1u);
  EXPECT_EQ(Item("SVNE"), 0u);
  EXPECT_EQ(Item("SVN1"), 1u);
  // Both items are cleared by hand so that the next ticks show which of them is written again:
  // "SNID" on each tick that does its work, "SVN1" not.
  Set("SNID", 0);
  Set("SVN1", 0);
  N2K_TEST_vAdvance(999);
  GUI_OnTick();  // within the second: nothing
  EXPECT_EQ(Item("SNID"), 0u);
  // 999 + 1 ms makes exactly 1000 since the last working tick, which is already enough.
  N2K_TEST_vAdvance(1);
  GUI_OnTick();
  EXPECT_EQ(Item("SNID"), 1u);
  EXPECT_EQ(Item("SVN1"), 0u);  // the simulation's engine views are set once
  // Normal run: three engines act as two.
  Set("CCST", STATE_NORMAL_RUN);
  // The texts differ in instance and in serial line, so they count as three engines although all
  // are saved under DI_ENGINE0_RPM.
  for (const char* source : {"E\nA,B,Instance 0\n1", "E\nA,B,Instance 1\n2", "E\nA,B,Instance 2\n3"}) {
    U32 index = 0;
    U8 instance = 0;
    NMEA2kSource_bSaveSource(DI_ENGINE0_RPM, source, &index, &instance);
  }
  ASSERT_EQ(NMEA2kSource_u32GetEngineCount(), 3u);
  N2K_TEST_vAdvance(1000);
  GUI_OnTick();
  EXPECT_EQ(Item("SVNE"), 1u);
  EXPECT_EQ(Item("SVN1"), 1u);
  // The count is still 3 at the next tick. Only a change of the count may write the engine
  // settings, or a user could not keep a view switched off.
  Set("SVNE", 0);  // the user's later choice stands while the count stays
  N2K_TEST_vAdvance(1000);
  GUI_OnTick();
  EXPECT_EQ(Item("SVNE"), 0u);
}

TEST(N2kGui, RedrawRequestsFollowTheCurrentView) {
  N2K_VIEW_TEST_vReset();
  GUI_bStart();
  GUI_bRunStart();
  auto* data = dynamic_cast<CVorloNMEA2KDataView*>(N2K_GUI_pView(159));
  ASSERT_NE(data, nullptr);
  // The draw clears bNeedDrawStaticPart, so that a later TRUE can only come from the redraw
  // request.
  data->Draw(Frame(), 0, 0);
  ASSERT_FALSE(data->bNeedDrawStaticPart);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), 40, P_NORMAL);
  GUI_vSetRedrawStaticPart();
  EXPECT_FALSE(data->bNeedDrawStaticPart);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), 159, P_NORMAL);
  GUI_vSetRedrawStaticPart();
  EXPECT_TRUE(data->bNeedDrawStaticPart);
  // "SITF" retunes both time types; "SUPN" the pressure gauges.
  SetAndNotice("SITF", 3);
  EXPECT_EQ(CNMEA2kData::pGetInstance()->pInfo(DI_ENGINE_HOURS)->m_UnitType, 3u);
  EXPECT_EQ(CNMEA2kData::pGetInstance()->pInfo(DI_CURRENT_LOCAL_TIME)->m_UnitType, 3u);
  // The gauge in slot 1 must hold a pressure before the unit notice arrives, because the test then
  // reads the range of layout entry 1.
  N2K_GUI_pView(156)->SetSource(DI_ENGINE0_OIL_PRESSURE, 1);
  SetAndNotice("SUPN", U_PSI);
  EXPECT_EQ(sGaugeVorloLayout[1].range.s32MaxTrueValue, 80);
}

// The "SV" items are the user's settings and the "IV" items say what is shown at the moment.
// Losing the connection clears the "IV" items and leaves the settings, from which the next
// connection fills them again: "SVNE" set to 1 brings "IVNE" back as 1.
TEST(N2kGui, ConnectionHidesAndRestoresTheViews) {
  N2K_VIEW_TEST_vReset();
  Set("CCST", STATE_NORMAL_RUN);
  GUI_bStart();
  GUI_bRunStart();
  SetAndNotice("SNID", 1);  // first connection: settings created
  EXPECT_EQ(Item("SVND"), 1u);
  EXPECT_EQ(Item("SVNE"), 0u);
  SetAndNotice("SVNE", 1);
  EXPECT_EQ(Item("IVNE"), 1u);
  SetAndNotice("SNID", 0);
  for (const char* id : {"IVND", "IVNG", "IVNE", "IVN1"}) {
    // Starts at 1 because 0 is the expected result; a read that wrote nothing would otherwise
    // pass.
    U32 v = 1;
    // FCID takes a five-character array, so the pointer from the list is cast back to one; each
    // literal has four letters and its NUL.
    H_DATABASE_bFetchU32(FCID(*reinterpret_cast<const char(*)[5]>(id)), &v, nullptr, nullptr);
    EXPECT_EQ(v, 0u) << id;
  }
  SetAndNotice("SNID", 1);
  EXPECT_EQ(Item("IVND"), 1u);
  EXPECT_EQ(Item("IVNG"), 1u);
  EXPECT_EQ(Item("IVNE"), 1u);
  EXPECT_EQ(Item("IVN1"), 1u);
  // Restoring the defaults while disconnected in the normal run hides all four.
  Set("SNID", 0);
  // "SNID" was set without a notice, so the restore has to take the connection state from the
  // store.
  GUI_vRestoreSlotsDefault();
  // The sum is 0 only if all four items are 0, as the values are unsigned and small.
  EXPECT_EQ(Item("IVND") + Item("IVNG") + Item("IVNE") + Item("IVN1"), 0u);
  EXPECT_EQ(Item("SUPN"), static_cast<U32>(U_PSI));
  EXPECT_EQ(Item("SUFR"), static_cast<U32>(U_USGALLONS));
  // The next connection shows them again as the settings say.
  SetAndNotice("SNID", 1);
  EXPECT_EQ(Item("IVND") + Item("IVNG") + Item("IVNE") + Item("IVN1"), 4u);
  // In simulation with "SNID" 1 it shows them.
  Set("CCST", STATE_SIMULATION);
  Set("SNID", 1);
  GUI_vRestoreSlotsDefault();
  EXPECT_EQ(Item("IVND") + Item("IVNG") + Item("IVNE") + Item("IVN1"), 4u);
  // The next tick sets the simulation's engine views up again: one engine shown, two hidden.
  GUI_OnTick();
  // The tick only wrote the settings to the store; these notices carry them to the handler, which
  // then updates "IVNE" and "IVN1".
  Notice("SVNE", Item("SVNE"));
  Notice("SVN1", Item("SVN1"));
  EXPECT_EQ(Item("IVNE"), 0u);
  EXPECT_EQ(Item("IVN1"), 1u);
}

TEST(N2kGui, SilenceOfTheGatewayHidesTheViewsInTheNormalRun) {
  N2K_VIEW_TEST_vReset(50000);
  Set("CCST", STATE_NORMAL_RUN);
  GUI_bStart();
  GUI_bRunStart();
  // Delivers the 0 that the run start leaves in the store, before the connection is played.
  Notice("SNID", 0);
  ASSERT_TRUE(N2K_VIEW_TEST_bStoreFloat(DI_DEPTH, 3.0f));  // data from a device, as the intake
  NMEA2kSource_bDataRefresh(N2K_TEST_u32Now());               // marks it
  GUI_OnTick();
  ASSERT_EQ(Item("SNID"), 1u);
  Notice("SNID", 1);
  EXPECT_EQ(Item("IVND"), 1u);
  EXPECT_EQ(Item("IVNG"), 1u);
  // 6000 ms passes the 5 s limit of silence and also the one-second spacing of ticks, so the next
  // tick does its work.
  N2K_TEST_vAdvance(6000);  // neither data nor heartbeat for more than 5 s
  GUI_OnTick();
  ASSERT_EQ(Item("SNID"), 0u);
  Notice("SNID", 0);
  EXPECT_EQ(Item("IVND") + Item("IVNG") + Item("IVNE") + Item("IVN1"), 0u);
  // Without this second the next tick would fall within the one-second spacing and do nothing.
  N2K_TEST_vAdvance(1000);
  ASSERT_TRUE(N2K_VIEW_TEST_bStoreFloat(DI_DEPTH, 3.0f));  // back: shown as they were
  NMEA2kSource_bDataRefresh(N2K_TEST_u32Now());
  GUI_OnTick();
  ASSERT_EQ(Item("SNID"), 1u);
  Notice("SNID", 1);
  EXPECT_EQ(Item("IVND"), 1u);
  EXPECT_EQ(Item("IVNG"), 1u);
}

// ---- the menus in the real menu task ----------------------------------------------------------
bool Named(DB_TEXT_TABLE t, const char* name) { return t != nullptr && strcmp(t[0], name) == 0; }
// Syncs first, so that registrations still queued for the menu task are in the snapshot. The
// result points into the snapshot's list; callers finish with it before they register or withdraw
// anything more.
const T_MENU_LIST_SNAPSHOT* Tab(const char* name) {
  TEST_MENU_vSync();
  for (const T_MENU_LIST_SNAPSHOT& t : TEST_MENU_Snapshot().tabs)
    if (Named(t.name, name)) return &t;
  return nullptr;
}
// Accepts a null list, so Find(Tab(...)) needs no check between: a missing tab and a missing title
// both give null.
const menu_item* Find(const T_MENU_LIST_SNAPSHOT* l, const char* title) {
  if (l == nullptr) return nullptr;
  for (const menu_item& i : l->items)
    if (Named(i.pMenuTitle, title)) return &i;
  return nullptr;
}

// The menu task is started in a child process, which reports by its exit code: 0 for success, 1
// for a failed expectation, 2 if the task did not start.
TEST(N2kGui, MenusWhileConnected) {
  ChildResult r = TEST_RunInChild(
      [&] {
        N2K_VIEW_TEST_vReset();  // a fresh store: before the menu task publishes its mailbox
        if (!TEST_MENU_bStart()) _exit(2);
        U_MENU_bRegisterTab(menu_text::Setup, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
        U_MENU_bRegisterTab(menu_text::Views, SELECT_VIEWS_TAB_PRIORITY, nullptr, M_BASIC);
        TEST_MENU_vSync();
        Set("CCST", STATE_NORMAL_RUN);
        GUI_bStart();
        GUI_bRunStart();
        SetAndNotice("SNID", 0);  // the run start's write: registered flag cleared
        SetAndNotice("SNID", 1);
        struct {
          const char* title;
          const char* item;
          int priority;
        } const selectors[] = {{"NMEA2K Two Engine View", "SVNE", 158},
                               {"NMEA2K One Engine View", "SVN1", 157},
                               {"NMEA2K Data Box", "SVND", 159},
                               {"NMEA2K Gauge View", "SVNG", 156}};
        for (const auto& s : selectors) {
          const menu_item* i = Find(Tab("Views"), s.title);
          EXPECT_NE(i, nullptr) << s.title;
          // EXPECT_NE only records the failure and goes on, so a null entry is skipped before it
          // is read.
          if (i == nullptr) continue;
          EXPECT_EQ(static_cast<int>(i->priority), s.priority) << s.title;
          // Compares just the four letters; the literal's NUL is not part of the stored id.
          EXPECT_EQ(memcmp(&i->parameters.selector.FourCharId, s.item, 4), 0) << s.title;
        }
        const menu_item* reset = Find(Tab("Setup"), "Reset NMEA2K Fuel Used");
        EXPECT_NE(reset, nullptr);
        if (reset != nullptr) {
          EXPECT_EQ(static_cast<int>(reset->priority), 156);
        }
        EXPECT_NE(Find(Tab("Setup"), "NMEA2K Data Offset"), nullptr);
        SetAndNotice("SNID", 0);
        EXPECT_EQ(Find(Tab("Views"), "NMEA2K Data Box"), nullptr);
        EXPECT_EQ(Find(Tab("Setup"), "Reset NMEA2K Fuel Used"), nullptr);
        // _exit does not flush stdio, so buffered failure messages would be lost without this.
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// ---- the data view -----------------------------------------------------------------------------
TEST(N2kDataView, UnitFollowsTheDictionaryWithinTwoFrames) {
  N2K_VIEW_TEST_vReset();
  N2K_LAYOUT_vInit();
  CVorloNMEA2KDataView view(159);
  ASSERT_TRUE(view.SetSource(DI_DISTANCE_TO_EMPTY, 0));
  CNMEA2kData::pGetInstance()->vHandleUnitChanged(D_DISTANCE, U_STAT_MILES);
  // Half of 200 leaves 100, which at 20 an hour lasts 5 hours. At 0.001 m/s that is 0.018 km; at 5
  // m/s (18 km/h) it is 90 km, or 55.9 miles.
  N2K_VIEW_TEST_vFloatItem("FCTF", 0.5f);
  N2K_VIEW_TEST_vFloatItem("FCTC", 200.0f);
  N2K_VIEW_TEST_vFloatItem("FCFR", 20.0f);
  N2K_VIEW_TEST_vFloatItem("ISOG", 0.001f);  // 0.018 km: feet
  auto& seen = N2K_TEST_Seen();
  for (int f = 0; f < 3; ++f) view.Draw(Frame(), 0, 0);
  EXPECT_EQ(seen.texts[0][N2K_PART_UNIT], "ft");
  N2K_VIEW_TEST_vFloatItem("ISOG", 5.0f);  // 90 km: miles
  // The value is in miles on the first frame after the change; the unit text is given two more
  // frames before it is checked.
  view.Draw(Frame(), 0, 0);
  EXPECT_EQ(seen.texts[0][N2K_PART_VALUE], "55.9");
  view.Draw(Frame(), 0, 0);
  view.Draw(Frame(), 0, 0);
  EXPECT_EQ(seen.texts[0][N2K_PART_UNIT], "mi");
}

TEST(N2kDataView, NewSlotRefitsEveryWindowAndNoUnitMeansNoUnitText) {
  N2K_VIEW_TEST_vReset();
  N2K_LAYOUT_vInit();
  GUI_bStart();
  GUI_bRunStart();
  auto* view = dynamic_cast<CVorloNMEA2KDataView*>(N2K_GUI_pView(159));
  ASSERT_NE(view, nullptr);
  view->Draw(Frame(), 0, 0);
  // A value other than 0 marks a window whose font has been fitted. The slot change must set every
  // row back to 0, not just its own, and the next draw fits them all again.
  for (U32 i = 0; i < N2K_DATA_ROWS; ++i) EXPECT_NE(sCVorloDataDynamicTextLayout[i].u32tfontreal, 0u) << i;
  SetAndNotice("SR62", DI_POSITION_1);  // a name without a unit
  for (U32 i = 0; i < N2K_DATA_ROWS; ++i) EXPECT_EQ(sCVorloDataDynamicTextLayout[i].u32tfontreal, 0u) << i;
  // Drops the texts of the first draw, so that those checked below come from the draw after the
  // slot change.
  N2K_TEST_Seen().clear();
  view->Draw(Frame(), 0, 0);
  for (U32 i = 0; i < N2K_DATA_ROWS; ++i) EXPECT_NE(sCVorloDataDynamicTextLayout[i].u32tfontreal, 0u) << i;
  EXPECT_EQ(N2K_TEST_Seen().texts[0][N2K_PART_TITLE], "Pos");
  EXPECT_EQ(N2K_TEST_Seen().texts[0][N2K_PART_UNIT], "");
  EXPECT_STREQ(view->s_UnitArray[0], "");
  // The data view has no gauges: a range adjustment changes nothing of it.
  std::vector<char> before(reinterpret_cast<char*>(view->s_TitleArray),
                           reinterpret_cast<char*>(view->s_TitleArray) + sizeof view->s_TitleArray * 2);
  const BOOLEAN need = view->bNeedDrawStaticPart;
  view->vAdjustDIRange();
  EXPECT_EQ(std::vector<char>(reinterpret_cast<char*>(view->s_TitleArray),
                              reinterpret_cast<char*>(view->s_TitleArray) + sizeof view->s_TitleArray * 2),
            before);
  EXPECT_EQ(view->bNeedDrawStaticPart, need);
  // The view's slots run from 0 to 17, so 18 is the first one refused. Id 333 is refused here
  // although the datagram check accepts it, and a refusal leaves the slot's old id in place.
  EXPECT_FALSE(view->SetSource(DI_DEPTH, 18));
  EXPECT_FALSE(view->SetSource(static_cast<DATA_ID>(333), 0));
  EXPECT_EQ(view->m_DataId[0], DI_POSITION_1);
}

}  // namespace
