// The sonar settings items of the history task: defaults on a first start by model, stored
// settings kept except the few reset on every start, the factory reset, the depth units of a
// domestic model, the transducers of the four sources by run state and detection, the
// automatic amplitude, the super user's depth line, and the subscriptions' conditions.
#include <gtest/gtest.h>

#include <cmath>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "unit/startup/t_startup.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/history/views/t_n_history_cursor.h"
#include "sonar/history/views/t_n_history_keys.h"
#include "sonar/views/s_views.h"
#include "support/history_task_rig.h"
#include "support/log_capture.h"
#include "support/ui_posts.h"

namespace {

constexpr U32 DOMESTIC_MODEL = 471;  // a model without the international flags
constexpr float FOOT = 0.3048f;
constexpr BEAM UNROUTED = 99;  // a blend no routing of the down-looking beam gives

class HistoryItems : public HistoryTask {};

// The notices in the history mailbox, by item id, dropped.
std::vector<FOURCHARID> s_Notices(void) {
  std::vector<FOURCHARID> ids;
  while (void* m = L_MBOX_Receive(M_HISTORY)) {
    if (static_cast<GENERIC_MESSAGE*>(m)->Cmd == CMD_ID_NEW_DATA) ids.push_back(static_cast<MESSAGE_NEW_DATA*>(m)->FourCharId);
    H_MEMORY_vDumpMail(m);
  }
  return ids;
}
bool s_bIn(const std::vector<FOURCHARID>& v, FOURCHARID id) {
  for (FOURCHARID x : v)
    if (x == id) return true;
  return false;
}

TEST_F(HistoryItems, FirstStartTakesTheDefaultsByModel) {
  struct Case {
    bool domestic;
    float bottomRange, sideRange;
  } cases[] = {{true, 15 * FOOT, 100 * FOOT}, {false, 5.0f, 30.0f}};
  for (const Case& c : cases) {
    H_DATABASE_vInit();
    g_history = HistoryRecord{};
    if (c.domestic) H_DATABASE_bUpdateValueU32(FCID("SMDL"), DOMESTIC_MODEL, P_NORMAL);
    Register(STATE_SIMULATION);
    SCOPED_TRACE(c.domestic ? "domestic" : "international");
    EXPECT_NEAR(F("SSBR"), c.bottomRange, 1e-4);
    for (float f : {F("SSSR"), F("SSDR"), F("YSSR"), F("SASR"), F("YASR")}) EXPECT_NEAR(f, c.sideRange, 1e-3);
    struct Want {
      const char* id;
      U32 value;
    } wants[] = {{"SSPL", 3}, {"SPAL", 1}, {"SSS2", 10}, {"S2SG", 20}, {"SSWF", 140}, {"SSZW", 432}, {"SZRW", 85},
                 {"SSSP", 5}, {"SSDL", 3},  {"SSSC", 6},  {"SDSC", 6},   {"SSZB", 25},  {"SZS2", 30},  {"SZP2", 40},
                 {"SSWV", 3}, {"SSWU", 1},  {"SSWL", 2},  {"SSSV", 1},   {"YSSV", 1},   {"SUDP", U_FEET},
                 {"YUDP", U_FEET}, {"SSPB", 3}, {"SMDD", 8}, {"SSST", 256}, {"SVSO", TRUE}, {"SV14", FALSE},
                 {"CSCH", 600}, {"CSCW", 512}, {"SDBW", 2}, {"ISEN", TRUE}, {"YSPL", 1}, {"SMVW", FALSE},
                 {"SSTS", 15}, {"SSES", 3}, {"LSTS", 15}, {"YST1", 15}, {"YST2", 15}, {"YST3", 0}, {"TSMG", 31}};
    for (const Want& w : wants) {
      U32 v = 0xDEADBEEF;
      H_DATABASE_bFetchU32(static_cast<FOURCHARID>(w.id[0] | w.id[1] << 8 | w.id[2] << 16 | w.id[3] << 24), &v,
                           nullptr, nullptr);
      EXPECT_EQ(v, w.value) << w.id;
    }
    EXPECT_FLOAT_EQ(F("SSRT"), 1.0f);
    EXPECT_FLOAT_EQ(F("CSPD"), 30.0f);
    EXPECT_NEAR(F("SSAS"), dConvertToInternal(8.0, D_SPEED, U_MPH), 1e-4);
    EXPECT_FALSE(Exists("YST4")) << "transducer 15 has no 360 source";
    // The 2 s before the transducer items; the mailbox item last, then every subscribed item.
    EXPECT_EQ(g_history.sleeps, std::vector<U32>{2000});
    const std::vector<FOURCHARID> notices = s_Notices();
    EXPECT_TRUE(s_bIn(notices, FCID("SSTS")) && s_bIn(notices, FCID("CCST")) && s_bIn(notices, FCID("ISEN")));
  }
}

TEST_F(HistoryItems, WaitsForTheRunStateInMillisecondSteps) {
  g_history.writesOnSleep.push_back({3, FCID("CCST"), STATE_NORMAL_RUN});
  t_n_history::vRegisterDatabaseItems(FALSE);
  ASSERT_GE(g_history.sleeps.size(), 4u);
  EXPECT_EQ(g_history.sleeps[0], 1u);
  EXPECT_EQ(g_history.sleeps[2], 1u);
  EXPECT_EQ(g_history.sleeps[3], 2000u) << "the run state came at the third poll";
  EXPECT_EQ(T_N_HISTORY_pCopies()->u32SystemState, STATE_NORMAL_RUN);
}

TEST_F(HistoryItems, StoredSettingsStayExceptThoseResetOnEveryStart) {
  H_DATABASE_bUpdateValueU32(FCID("SSS2"), 7, P_NVR);
  H_DATABASE_bUpdateValueU32(FCID("SSPL"), 5, P_NVR);
  H_DATABASE_bUpdateValueFloat(FCID("SSBR"), 9.0f, P_NVR);
  H_DATABASE_bUpdateValueFloat(FCID("SSAS"), 20.0f, P_NVR);
  H_DATABASE_bUpdateValueBoolean(FCID("SMVW"), TRUE, P_NVR);
  H_DATABASE_bUpdateValueU32(FCID("SSBD"), 5, P_NVR);
  H_DATABASE_bUpdateValueFloat(FCID("CSIR"), 12.0f, P_NVR);
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 4, P_NVR);
  H_DATABASE_bUpdateValueU32(FCID("TSMG"), 9, P_NVR);
  while (L_SEMA_WaitTicks(SEMA_NVRAM_UPDATE, 0) == 0) {
  }
  s_sBeamInfo[4].beamBlend = UNROUTED;
  Register(STATE_SIMULATION);
  EXPECT_EQ(U("SSS2"), 7u);
  EXPECT_EQ(U("SSPL"), 5u);
  EXPECT_FLOAT_EQ(F("SSBR"), 9.0f);
  EXPECT_EQ(U("SSTS"), 4u);
  EXPECT_NEAR(F("SSAS"), dConvertToInternal(8.0, D_SPEED, U_MPH), 1e-4);
  EXPECT_EQ(U("SMVW"), FALSE);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_NVRAM_UPDATE, 0), 0) << "the NVRAM task saves SMVW at once";
  EXPECT_EQ(U("SSBD"), 0u);
  EXPECT_FLOAT_EQ(F("CSIR"), 0.0f);
  EXPECT_EQ(U("LSTS"), 4u);
  EXPECT_EQ(U("TSMG"), 31u);
  EXPECT_EQ(s_sBeamInfo[4].beamBlend, UNROUTED) << "the blending is routed again only by a factory reset";
}

TEST_F(HistoryItems, FactoryResetTakesEveryDefaultThenTheBlending) {
  Register(STATE_SIMULATION);
  for (const char* id : {"SSS2", "SSPL", "SSDL", "SSZW", "SSSP"})
    H_DATABASE_bUpdateValueU32(static_cast<FOURCHARID>(id[0] | id[1] << 8 | id[2] << 16 | id[3] << 24), 77, P_NVR);
  H_DATABASE_bUpdateValueFloat(FCID("SSBR"), 9.0f, P_NVR);
  H_DATABASE_bUpdateValueU32(FCID("SSTD"), 4, P_NVR);
  DropMail();
  g_history = HistoryRecord{};
  s_sBeamInfo[4].beamBlend = UNROUTED;
  T_N_HISTORY_vSetCursorActive();
  ASSERT_TRUE(T_N_HISTORY_Cursor().bActive);
  T_N_HISTORY_vSetEnhanceDialog(ENHANCE_DIALOG_SI, TRUE, 0);
  T_N_HISTORY_vSetEnhanceDialog(ENHANCE_DIALOG_DI, TRUE, 0);
  // Through the mailbox as the task receives it.
  auto* reset = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  reset->Cmd = CMD_ID_RESET_POS;
  L_MBOX_Send(M_HISTORY, reset, 3, 0);
  T_N_HISTORY_vHandleMessage(L_MBOX_Receive(M_HISTORY));
  EXPECT_EQ(U("SSS2"), 10u);
  EXPECT_EQ(U("SSPL"), 3u);
  EXPECT_EQ(U("SSDL"), 3u);
  EXPECT_EQ(U("SSZW"), 432u);
  EXPECT_EQ(U("SSSP"), 5u);
  EXPECT_FLOAT_EQ(F("SSBR"), 5.0f);
  EXPECT_EQ(U("SSTS"), 4u) << "the factory transducer";
  // Then the down-looking beam's blending routed again, the cursor put away and both enhance
  // dialogs closed.
  EXPECT_NE(s_sBeamInfo[4].beamBlend, UNROUTED);
  EXPECT_FALSE(T_N_HISTORY_Cursor().bActive);
  EXPECT_FALSE(T_N_HISTORY_bAddFlag(T_N_HISTORY_pAddState()->bCursorActive));
  EXPECT_EQ(U("ICAC"), FALSE);
  EXPECT_FALSE(T_N_HISTORY_bEnhanceDialogActive(ENHANCE_DIALOG_SI));
  EXPECT_FALSE(T_N_HISTORY_bEnhanceDialogActive(ENHANCE_DIALOG_DI));
}

TEST_F(HistoryItems, DomesticModelWithMetresTakesFeet) {
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), DOMESTIC_MODEL, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("YUDP"), U_METRES, P_NVR);
  Register(STATE_NORMAL_RUN);
  EXPECT_EQ(U("YUDP"), U_FEET);
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FCID("YUDP"), U_METRES, P_NVR);
  Register(STATE_NORMAL_RUN);
  EXPECT_EQ(U("YUDP"), U_METRES) << "an international model keeps metres";
}

// The side range's offset sliders of the two side panes: asked for from 16 m on, which the
// menus grant above 16 m only; removed below.
TEST_F(HistoryItems, SideRangeOfSixteenMetresEnablesTheOffsetMenus) {
  for (auto [range, on] : {std::pair{16.5f, 1}, std::pair{16.0f, 0}, std::pair{15.9f, 0}}) {
    H_DATABASE_vInit();
    g_history = HistoryRecord{};
    TEST_UI_POSTS_vPublish();
    H_DATABASE_bUpdateValueFloat(FCID("YSSR"), range, P_NVR);
    Register(STATE_NORMAL_RUN);
    size_t sliders = 0, removals = 0;
    for (const TEST_UI_POST& p : TEST_UI_POSTS_Take()) {
      if (p.name == nullptr || std::string(p.name[0]) != "SI Range Offset") continue;
      sliders += p.cmd == CMD_ID_REGISTER_MENU_ITEM && p.control == M_SLIDER;
      removals += p.cmd == CMD_ID_UNREGISTER_MENU_ITEM;
    }
    TEST_UI_POSTS_vWithdraw();
    EXPECT_EQ(sliders, on ? 2u : 0u) << range;
    EXPECT_EQ(removals, on ? 0u : 2u) << range;
  }
}

TEST_F(HistoryItems, NormalRunWithoutAValidDetectedTransducer) {
  enum { MISSING, ALL_ONES, ZERO, VALID } kinds[] = {MISSING, ALL_ONES, ZERO, VALID};
  for (auto kind : kinds) {
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("SSTS"), 2, P_NVR);  // 2D and both imaging sources
    if (kind == ALL_ONES) H_DATABASE_bUpdateValueU32(FCID("ITXD"), 0xFFFFFFFF, P_NORMAL);
    if (kind == ZERO) H_DATABASE_bUpdateValueU32(FCID("ITXD"), 0, P_NORMAL);
    if (kind == VALID) H_DATABASE_bUpdateValueU32(FCID("ITXD"), 2, P_NORMAL);
    Register(STATE_NORMAL_RUN);
    SCOPED_TRACE(static_cast<int>(kind));
    EXPECT_EQ(U("SSTS"), 2u);
    EXPECT_EQ(U("SSES"), S_TRANSDUCER_u32GetSonarSources(2));
    const U32 expected = kind == VALID ? 2 : 0;
    EXPECT_EQ(U("LSTS"), expected);
    EXPECT_EQ(U("YST1"), expected);
    EXPECT_EQ(U("YST2"), expected);
    EXPECT_EQ(U("YST3"), expected);
    EXPECT_FALSE(Exists("YST4"));
  }
}

TEST_F(HistoryItems, SimulationWithThe360TransducerFeedsThe360Source) {
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 16, P_NVR);
  Register(STATE_SIMULATION);
  EXPECT_EQ(U("YST4"), 16u);
  EXPECT_EQ(U("YST3"), 16u);
  EXPECT_EQ(U("YST1"), 0u);
}

TEST_F(HistoryItems, DownLookingTransducer34SetsTheAmplitudeByClutterMode) {
  for (auto [tvg, amplitude, word] : {std::tuple{FALSE, 40u, "Max"}, std::tuple{TRUE, 30u, "Clear"}}) {
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("YST2"), 34, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("YTVG"), tvg, P_NORMAL);
    LogCapture log;
    Register(STATE_SIMULATION);
    EXPECT_EQ(T_N_HISTORY_pCopies()->u32AmplitudeAdjust, amplitude);
    EXPECT_EQ(log.count(std::string(word) + " mode SSF4 amplitude " + std::to_string(amplitude)), 1u) << log.text();
  }
}

TEST_F(HistoryItems, SuperUserWithoutDepthLineItemCreatesIt) {
  H_DATABASE_bUpdateValueBoolean(FCID("SMSU"), TRUE, P_NORMAL);
  Register(STATE_NORMAL_RUN);
  EXPECT_EQ(U("SDLN"), TRUE);
  EXPECT_TRUE(T_N_HISTORY_pAddState()->bDrawDepthLine);
  H_DATABASE_vInit();
  T_N_HISTORY_vReset();
  Register(STATE_NORMAL_RUN);
  EXPECT_FALSE(Exists("SDLN"));
  EXPECT_FALSE(T_N_HISTORY_pAddState()->bDrawDepthLine);
}

// Mend: a fresh unit takes the factory transducer instead of storing 0, so the simulator
// shows 2D sonar; an unserialised unit's "SSTD" counts as missing.
TEST_F(HistoryItems, FreshUnitInTheSimulatorHasItsTransducer) {
  for (U32 stored : {0u, 0xFFFFFFFFu, 4u}) {
    H_DATABASE_vInit();
    T_N_HISTORY_vReset();
    g_history = HistoryRecord{};
    if (stored != 0) H_DATABASE_bUpdateValueU32(FCID("SSTD"), stored, P_NVR);
    Register(STATE_SIMULATION);
    const U32 expected = stored == 4 ? 4 : 15;
    EXPECT_EQ(U("SSTS"), expected) << stored;
    EXPECT_EQ(U("YST1"), expected) << stored;
    // The closing notices: the run state's handling enables the 2D source, and the views'
    // update takes its transducer into the 2D slot.
    g_history.enables.clear();
    HandleMail();
    EXPECT_NE(T_N_HISTORY_pCopies()->db_SonarElementSelect & 1u, 0u) << stored;
    EXPECT_FALSE(g_history.enables.empty()) << stored;
    EXPECT_EQ(S_TRANSDUCER_u8EnabledTransducer(0), expected) << stored;
  }
}

TEST_F(HistoryItems, SubscriptionsEndWithTheirConditions) {
  Register(STATE_NORMAL_RUN);
  DropMail();
  // Changed only: a write of the same value posts nothing.
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), U("SSTS"), P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SSS2"), U("SSS2"), P_NORMAL);
  EXPECT_TRUE(s_Notices().empty());
  // Changed or updated.
  H_DATABASE_bUpdateValueU32(FCID("YSSV"), U("YSSV"), P_NORMAL);
  EXPECT_EQ(s_Notices(), std::vector<FOURCHARID>{FCID("YSSV")});
  // Changed or invalid ("IDEP" created by another task with a time-out).
  H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 3.0f, P_NORMAL);
  EXPECT_EQ(s_Notices(), std::vector<FOURCHARID>{FCID("IDEP")});
  H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 3.0f, P_NORMAL);
  EXPECT_TRUE(s_Notices().empty());
  // Super-user items only in super-user mode.
  H_DATABASE_bUpdateValueU32(FCID("SA2D"), 7, P_NORMAL);
  EXPECT_TRUE(s_Notices().empty());
}

}  // namespace
