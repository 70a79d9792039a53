// The live-charting task: GPS gating, the storage limits, the depth, movement and bottom-value
// rules of the recording tick, save-location changes, the message layer and its answers, and
// the simulated boat.
#include "livemap/t_soundmesh_live.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "core/store/run_state.h"
#include "board/host/hostctl.h"
#include "board/host/hostfs.h"
#include "livemap/livemap_verb.h"
#include "livemap/livemap_seams.h"
#include "livemap/u_qsvslwrapper.h"
#include "livemap/u_shorelineextractor.h"
#include "livemap/u_datafilemng.h"
#include "livemap/u_livemapper.h"
#include "ui/dialog/t_messagebox.h"
#include "support/livemap_cards.h"
#include "support/livemap_fixture.h"
#include "support/service_fixture.h"

namespace {

BOOLEAN g_gps = TRUE;
std::vector<std::string> g_view;  // "reg" / "unreg" per layer call
std::vector<std::string> g_dialogs;  // the texts of the card messages' dialogs

class LiveTask : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  void SetUp() override {
    H_DATABASE_vInit();
    Drain();
    LIVE_vInstallDoubles();
    g_gps = TRUE;
    g_view.clear();
    LIVEMAP_SEAMS& seams = LIVE_Seams();
    seams.T_NAV_bGPSDetected = [] { return g_gps; };
    seams.U_VIEW_bRegisterLayer = [](DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID, U32, FOURCHARID, BOOLEAN,
                                     DB_TEXT_TABLE, DB_TEXT_TABLE, DB_TEXT_TABLE) -> BOOLEAN {
      g_view.push_back("reg " + std::to_string(layer));
      return TRUE;
    };
    seams.U_VIEW_bUnRegisterLayer = [](LAYER_ID layer) -> BOOLEAN {
      g_view.push_back("unreg " + std::to_string(layer));
      return TRUE;
    };
    seams.U_DIALOG_vDrawDialog = [](BITMAP*, const char* pString, const FONT_DEF*, const ICON*, const ICON*,
                                    JUSTIFICATION, JUSTIFICATION) { g_dialogs.emplace_back(pString); };
    g_dialogs.clear();
    LIVE_vRemoveTree("/usr/tolvin/zrdata");
    LIVE_vRemoveTree("/mnt/mmc0/zrdata");
    LIVE_vRemoveTree("/mnt/mmc1/zrdata");
    LIVE_vMakeDirs("/usr/tolvin/zrdata");
    LIVE_vMakeDirs("/mnt/mmc0/zrdata");
    LIVE_vMakeDirs("/mnt/mmc1/zrdata");
    U_DATAFILEMNG_vSetSimulationMode(FALSE);
    U_DATAFILEMNG_vSetActiveLogPath(-1);
    U_DATAFILEMNG_vSetCurrentDeviceNum(-1);
    T_SOUNDMESH_LIVE_vReset();
    T_SOUNDMESH_LIVE_vStart();
    Pump();
    SetFloat("ILTD", 45.0f);
    SetFloat("ILND", 10.0f);
  }
  void TearDown() override {
    T_SOUNDMESH_LIVE_vReset();
    LIVEMAP_vSetSeams(nullptr);
    Drain();
  }
  static void Drain() {
    while (void* m = L_MBOX_Receive(M_SOUNDMESH_LIVE)) H_MEMORY_vDumpMail(m);
  }
  // Hands every queued item notice to the task.
  static void Pump() {
    while (void* m = L_MBOX_Receive(M_SOUNDMESH_LIVE)) T_SOUNDMESH_LIVE_vHandleMessage(m);
  }
  static void SetU32(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    Pump();
  }
  static void SetFloat(const char (&id)[5], float v) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), v, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static U32 Csmx() {
    U32 v = 99;
    H_DATABASE_bFetchU32(FCID("CSMX"), &v, nullptr, nullptr);
    return v;
  }
  // Recording on and the data-path tick behind it.
  static void RecordOn() {
    SetU32("CSMX", 1);
    T_SOUNDMESH_LIVE_vHandleTimer();
  }
  // Ten update ticks: the last one takes a sounding.
  static void Second() {
    for (int i = 0; i < 10; ++i) T_SOUNDMESH_LIVE_vHandleTimer();
  }
  static S32 Points() { return DataFileMng.s32ActiveLogIndex; }
};

TEST_F(LiveTask, StartPublishesMailboxSeedsAndTakesTheLimits) {
  U32 box = 0, sacp = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("TSMX"), &box, nullptr, nullptr));
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SACP"), &sacp, nullptr, nullptr));
  EXPECT_EQ(box, 73u);
  EXPECT_EQ(Csmx(), 0u);
  EXPECT_EQ(sacp, 1u);
  EXPECT_EQ(LiveMapper.s32MappingLocation, SOUNDMESH_MAPPING_LOCATION_AUTO);
  EXPECT_DOUBLE_EQ(g_SoundmeshLiveWords.dChartPosLat, 34.103941);
  SetU32("SACP", 0);
  EXPECT_EQ(LiveMapper.s32MappingLocation, SOUNDMESH_MAPPING_LOCATION_MANUAL);
}

TEST_F(LiveTask, SimulatorStateChosenBeforeTheStartIsTaken) {
  T_SOUNDMESH_LIVE_vReset();
  Drain();
  H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_SIMULATION, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_SOUNDMESH_LIVE_vStart();
  EXPECT_TRUE(U_DATAFILEMNG_bGetSimulationMode());
  EXPECT_TRUE(LIVE_bExists("/usr/tolvin/zr_sim"));
}

TEST_F(LiveTask, WithoutGpsNothingIsLoggedAndNoMessageShown) {
  RecordOn();
  ASSERT_TRUE(g_SoundmeshLiveWords.bSoundmeshOn);
  g_gps = FALSE;
  SetFloat("IDEP", 5.0f);
  Second();
  Second();
  EXPECT_EQ(Points(), 0);
  EXPECT_EQ(g_SoundmeshLiveWords.s32HasLiveDataCnt, 0);
  T_SOUNDMESH_LIVE_vAddMessage(SMX_CARD_LOCKED);
  EXPECT_EQ(T_SOUNDMESH_LIVE_eMessage(), NO_MESSAGE);
  EXPECT_TRUE(g_view.empty());
  g_gps = TRUE;
  Second();
  EXPECT_EQ(Points(), 1);
}

TEST_F(LiveTask, CardFreeSpaceLimit) {
  SetU32("SACS", 0);
  ASSERT_EQ(U_DATAFILEMNG_s32GetCurrentDeviceNum(), 0);
  g_live.freeKB[1] = 10000;
  SetU32("CSMX", 1);
  EXPECT_TRUE(g_SoundmeshLiveWords.bSoundmeshOn);
  EXPECT_EQ(Csmx(), 1u);
  EXPECT_TRUE(LIVE_bExists("/mnt/mmc0/zrdata/actvelog.zru"));
  // The recording tick checks again: one kilobyte less stops recording with message 3.
  T_SOUNDMESH_LIVE_vHandleTimer();
  g_live.freeKB[1] = 9999;
  SetFloat("IDEP", 5.0f);
  Second();
  EXPECT_EQ(Points(), 0);
  EXPECT_FALSE(g_SoundmeshLiveWords.bSoundmeshOn);
  EXPECT_EQ(Csmx(), 0u);
  EXPECT_EQ(T_SOUNDMESH_LIVE_eMessage(), SMX_OVERWRITE_CONFIRM);
  Pump();
  SetU32("CSMX", 1);
  EXPECT_FALSE(g_SoundmeshLiveWords.bSoundmeshOn);
  EXPECT_EQ(Csmx(), 0u);
}

TEST_F(LiveTask, InternalStorageLimitAndBothAnswersOfItsBox) {
  DataFileMng.s32AddDataSize = 0;
  DataFileMng.s32ActiveLogIndex = 28799;  // 28,800 s saved: still taken
  SetU32("CSMX", 1);
  EXPECT_TRUE(g_SoundmeshLiveWords.bSoundmeshOn);
  SetU32("CSMX", 0);
  DataFileMng.s32ActiveLogIndex = 28799;
  DataFileMng.s32AddDataSize = 20;  // one second more
  SetU32("CSMX", 1);
  EXPECT_FALSE(g_SoundmeshLiveWords.bSoundmeshOn);
  EXPECT_EQ(T_SOUNDMESH_LIVE_eMessage(), SMX_INTERNAL_LIMIT_REACHED);
  Pump();

  // An older log in the internal memory: kept by the cancel, deleted by the answer that deletes.
  const std::string kOlder = "/usr/tolvin/zrdata/26120100.zru";
  LIVE_vWriteFile(kOlder, LIVE_MakeLog(11, 100, {{45.0, 10.0, 5, 0, -1, -1}}));
  T_SOUNDMESH_LIVE_vDeleteCancel();
  Pump();
  EXPECT_EQ(Csmx(), 0u);
  EXPECT_TRUE(LIVE_bExists(kOlder));
  EXPECT_EQ(T_SOUNDMESH_LIVE_eMessage(), NO_MESSAGE);

  T_SOUNDMESH_LIVE_vAddMessage(SMX_INTERNAL_LIMIT_REACHED);
  T_SOUNDMESH_LIVE_vDeleteFull();
  EXPECT_FALSE(LIVE_bExists(kOlder));
  EXPECT_EQ(Csmx(), 1u);
  EXPECT_EQ(DataFileMng.s32AddDataSize, 0);
  Pump();
  EXPECT_TRUE(g_SoundmeshLiveWords.bSoundmeshOn);
  EXPECT_EQ(T_SOUNDMESH_LIVE_eMessage(), NO_MESSAGE);
  EXPECT_EQ(g_view.back(), "unreg 335");
}

TEST_F(LiveTask, DepthHardnessAndMovementRules) {
  RecordOn();
  struct Case {
    float depth, hardness, lat, lon;
    S32 points;
    float loggedHardness;
  };
  const Case cases[] = {
      {0.0f, 10.0f, 45.0000f, 10.0f, 0, 0},
      {409.0f, 10.0f, 45.0000f, 10.0f, 0, 0},
      {408.9f, 3276.0f, 45.0000f, 10.0f, 1, 3276.0f},  // first point: moved from (0, 0)
      {5.0f, 3276.5f, 45.0001f, 10.0f, 2, -1.0f},
      {5.0f, -0.5f, 45.0002f, 10.0f, 3, -1.0f},
      {5.0f, 0.0f, 45.0002f, 10.000002f, 3, 0},  // 0.15 m east: no point, live data kept
      {5.0f, 0.0f, 45.0002f, 10.000005f, 4, 0},  // 0.39 m east: a point
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + " " + std::to_string(c.hardness));
    g_SoundmeshLiveWords.s32HasLiveDataCnt = 0;
    SetFloat("IDEP", c.depth);
    SetFloat("ITWE", c.hardness);
    SetFloat("ILTD", c.lat);
    SetFloat("ILND", c.lon);
    Second();
    EXPECT_EQ(Points(), c.points);
    EXPECT_EQ(g_SoundmeshLiveWords.s32HasLiveDataCnt, c.depth > 0 && c.depth < 409 ? 55 : 0);
    if (c.points > 0 && c.loggedHardness != 0) {
      EXPECT_EQ(DataFileMng.fActiveLogHardness[c.points - 1], c.loggedHardness);
    }
  }
  EXPECT_FLOAT_EQ(DataFileMng.fActiveLogDpt[0], 408.9f);
  EXPECT_EQ(DataFileMng.fActiveLogWeed[0], -1.0f);  // no vegetation item
}

// The fix lost while the depth stays valid: no sounding is logged (never one at 0 degrees 0
// degrees), the live data stays on; once the fix is back the soundings are logged again, and every
// logged point, so the log's box, stays where the boat is.
U64 s_u64StoreMs = 1000000;
TEST_F(LiveTask, SoundingsAreLoggedOnlyWithAValidPosition) {
  H_DATABASE_vSetClocks([]() -> U64 { return s_u64StoreMs; }, nullptr);
  RecordOn();
  SetFloat("IDEP", 5.0f);
  SetFloat("ILTD", 45.0f);
  SetFloat("ILND", 10.0f);
  Second();
  ASSERT_EQ(Points(), 1);
  const struct {
    FOURCHARID lost;  // the item that is lost, 0: both valid
    bool deleted;     // gone from the store rather than timed out
    float lat;
    S32 points;
  } cases[] = {
      {FCID("ILTD"), false, 45.0001f, 1}, {FCID("ILND"), false, 45.0002f, 1}, {FCID("ILTD"), true, 45.0003f, 1},
      {0, false, 45.0004f, 2},            {FCID("ILND"), true, 45.0005f, 2},  {0, false, 45.0006f, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lost) + " " + std::to_string(c.deleted) + " " + std::to_string(c.lat));
    g_SoundmeshLiveWords.s32HasLiveDataCnt = 0;
    SetFloat("ILTD", c.lat);
    SetFloat("ILND", 10.0f);
    if (c.lost != 0) {
      if (c.deleted) {
        H_DATABASE_vDeleteEntry(c.lost);
      } else {  // timed out: written with a 1 s time-out, then 2 s pass on the store's clock
        H_DATABASE_bUpdateEverythingFloat(c.lost, c.lat, 2, D_UNKNOWN, nullptr, 1);
        s_u64StoreMs += 2000;
      }
      Pump();
    }
    Second();
    EXPECT_EQ(Points(), c.points);
    EXPECT_EQ(g_SoundmeshLiveWords.s32HasLiveDataCnt, 55);
  }
  for (S32 i = 0; i < Points(); ++i) {
    EXPECT_NEAR(DataFileMng.dActiveLogLat[i], 45.0, 0.001) << i;
    EXPECT_NEAR(DataFileMng.dActiveLogLong[i], 10.0, 0.001) << i;
  }
  H_DATABASE_vSetClocks(nullptr, nullptr);
}

// Every card chosen as the save location takes in the internal memory's logs (an older log keeps
// its name); a full card, and the internal memory, take none.
TEST_F(LiveTask, SaveLocationChanges) {
  const auto internalLog = [](const char* name) {
    LIVE_vWriteFile(std::string("/usr/tolvin/zrdata/") + name, LIVE_MakeLog(11, 100, {{45.0, 10.0, 5, 0, -1, -1}}));
  };
  internalLog("26120100.zru");
  SetU32("SACS", 1);  // internal -> card: message 5, files moved
  EXPECT_EQ(T_SOUNDMESH_LIVE_eMessage(), SMX_SAVE_LOCATION_CHANGE);
  EXPECT_TRUE(LIVE_bExists("/mnt/mmc1/zrdata/26120100.zru"));
  EXPECT_FALSE(LIVE_bExists("/usr/tolvin/zrdata/26120100.zru"));
  EXPECT_EQ(U_DATAFILEMNG_s32GetCurrentDeviceNum(), 1);
  T_SOUNDMESH_LIVE_vSaveNewLocation();
  internalLog("26120200.zru");
  SetU32("SACS", 0);  // card -> card: no message, the internal logs moved
  EXPECT_EQ(T_SOUNDMESH_LIVE_eMessage(), NO_MESSAGE);
  EXPECT_TRUE(LIVE_bExists("/mnt/mmc0/zrdata/26120200.zru"));
  EXPECT_FALSE(LIVE_bExists("/usr/tolvin/zrdata/26120200.zru"));
  internalLog("26120300.zru");
  EXPECT_EQ(T_SOUNDMESH_LIVE_u32SaveLocation(), 0u);
  g_live.freeKB[2] = 9999;
  SetU32("SACS", 1);  // full card: message 3 and nothing else
  EXPECT_EQ(T_SOUNDMESH_LIVE_eMessage(), SMX_OVERWRITE_CONFIRM);
  EXPECT_EQ(T_SOUNDMESH_LIVE_u32SaveLocation(), 0u);
  EXPECT_EQ(U_DATAFILEMNG_s32GetCurrentDeviceNum(), 0);
  T_SOUNDMESH_LIVE_vRemoveMessage();
  SetU32("SACS", 2);
  EXPECT_EQ(U_DATAFILEMNG_s32GetCurrentDeviceNum(), -1);
  EXPECT_TRUE(LIVE_bExists("/usr/tolvin/zrdata/26120300.zru"));
  EXPECT_FALSE(LIVE_bExists("/mnt/mmc0/zrdata/26120300.zru"));
  EXPECT_FALSE(LIVE_bExists("/mnt/mmc1/zrdata/26120300.zru"));
  for (U32 state : {STATE_SIMULATION, STATE_POINT_OF_SALE}) {
    SetU32("CCST", state);
    SetU32("SACS", 0);
    EXPECT_EQ(T_SOUNDMESH_LIVE_u32SaveLocation(), 2u);
    EXPECT_EQ(T_SOUNDMESH_LIVE_eMessage(), NO_MESSAGE);
    SetU32("SACS", 2);
  }
}

// A blank charting card put in while the internal memory is the save location (write-protected,
// it never becomes the save location, so "SACS" does not change): its shoreline loads when the
// card handling recognises it, and goes with it. "Shoreline Reference" is offered by the same
// card types, so the selector always has a shoreline behind it.
TEST_F(LiveTask, TheShorelineFollowsTheBlankCardsTheSlotsHold) {
  constexpr S32 NONE = -1, BLANK = 2;
  const auto slot = [](int n) { return "/mnt/mmc" + std::to_string(n); };
  for (int n = 0; n <= 1; ++n) LIVE_vRemoveTree(slot(n) + "/Shoalcft");
  SetU32("CSL0", static_cast<U32>(NONE));
  SetU32("CSL1", static_cast<U32>(NONE));
  ASSERT_EQ(U_DATAFILEMNG_s32GetCurrentDeviceNum(), -1);
  ASSERT_FALSE(U_SHORELINEEXTRACTOR_bNullmarkSLAviable());
  const struct {
    int slot;
    S32 type;  // the card recognised in the slot (NONE: the card taken out)
  } steps[] = {{1, BLANK}, {1, NONE}, {0, BLANK}, {1, BLANK}, {0, NONE}, {1, NONE}};
  S32 types[2] = {NONE, NONE};
  for (const auto& c : steps) {
    SCOPED_TRACE("slot " + std::to_string(c.slot) + " type " + std::to_string(c.type));
    if (c.type == BLANK) LIVE_WriteBlankCard(LIVE_sHostPath(slot(c.slot)), LiveBlankCard{});
    else LIVE_vRemoveTree(slot(c.slot) + "/Shoalcft");
    types[c.slot] = c.type;
    SetU32(c.slot == 0 ? "CSL0" : "CSL1", static_cast<U32>(c.type));
    const bool offered = types[0] == BLANK || types[1] == BLANK;
    EXPECT_EQ(U_SHORELINEEXTRACTOR_bNullmarkSLAviable() != FALSE, offered);
    EXPECT_EQ(U_DATAFILEMNG_s32GetCurrentDeviceNum(), -1);  // the save location stays
  }
}

TEST_F(LiveTask, CardMessagesReplaceEachOtherAndRestartTheTimeOut) {
  T_SOUNDMESH_LIVE_vAddMessage(SMX_CARD_LOCKED);
  EXPECT_TRUE(T_SOUNDMESH_LIVE_bMessageTimerRunning());
  T_SOUNDMESH_LIVE_vAddMessage(SMX_CARD_REMOVED);
  EXPECT_EQ(T_SOUNDMESH_LIVE_eMessage(), SMX_CARD_REMOVED);
  EXPECT_TRUE(T_SOUNDMESH_LIVE_bMessageTimerRunning());
  EXPECT_EQ(g_view, (std::vector<std::string>{"reg 335", "unreg 335", "reg 335"}));
  T_SOUNDMESH_LIVE_vRemoveMessage();
  EXPECT_EQ(T_SOUNDMESH_LIVE_eMessage(), NO_MESSAGE);
  EXPECT_EQ(g_view.back(), "unreg 335");
}

// The card messages are plain dialogs, drawn at every drawing while shown: the locked card, and
// the removed card naming the save location the task now uses.
TEST_F(LiveTask, CardMessageDialogsNameTheNewSaveLocation) {
  struct Case {
    SMX_MESSAGES code;
    U32 location;  // "SACS" before the message
    const char* text;
  };
  const Case cases[] = {
      {SMX_CARD_LOCKED, 2, "Soundmesh Nullmark card is locked."},
      {SMX_CARD_REMOVED, 2, "Selected Soundmesh Nullmark Card removed.  Save location is now set to Internal."},
      {SMX_CARD_REMOVED, 0, "Selected Soundmesh Nullmark Card removed.  Save location is now set to SD Card (1)."},
      {SMX_CARD_REMOVED, 1, "Selected Soundmesh Nullmark Card removed.  Save location is now set to SD Card (2)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetU32("SACS", c.location);
    T_SOUNDMESH_LIVE_vRemoveMessage();
    g_dialogs.clear();
    const U32 boxes = T_MESSAGEBOX_u32ConfCount();
    T_SOUNDMESH_LIVE_vAddMessage(c.code);
    T_SOUNDMESH_LIVE_vDrawMessage(nullptr, nullptr);
    T_SOUNDMESH_LIVE_vDrawMessage(nullptr, nullptr);
    EXPECT_EQ(g_dialogs, (std::vector<std::string>{c.text, c.text}));
    EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), boxes) << "no box for a card message";
  }
  // Without a message nothing is drawn.
  T_SOUNDMESH_LIVE_vRemoveMessage();
  g_dialogs.clear();
  T_SOUNDMESH_LIVE_vDrawMessage(nullptr, nullptr);
  EXPECT_TRUE(g_dialogs.empty());
}

// Messages 3, 4 and 5 queue their box once, at the first drawing; an answer removes the box
// and the message.
TEST_F(LiveTask, StorageMessagesQueueTheirBoxOnceAndTheAnswersRemoveIt) {
  const U32 before = T_MESSAGEBOX_u32ConfCount();
  struct Case {
    SMX_MESSAGES code;
    MESSAGEBOX_ACTION no, yes;
  };
  const Case cases[] = {{SMX_OVERWRITE_CONFIRM, nullptr, T_SOUNDMESH_LIVE_vPause},
                        {SMX_INTERNAL_LIMIT_REACHED, T_SOUNDMESH_LIVE_vDeleteCancel, T_SOUNDMESH_LIVE_vDeleteFull},
                        {SMX_SAVE_LOCATION_CHANGE, nullptr, T_SOUNDMESH_LIVE_vSaveNewLocation}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    T_SOUNDMESH_LIVE_vAddMessage(c.code);
    T_SOUNDMESH_LIVE_vDrawMessage(nullptr, nullptr);
    T_SOUNDMESH_LIVE_vDrawMessage(nullptr, nullptr);
    ASSERT_EQ(T_MESSAGEBOX_u32ConfCount(), before + 1);
    MESSAGEBOX_CONF_NODE front{};
    ASSERT_TRUE(T_MESSAGEBOX_bFrontConf(&front));
    EXPECT_EQ(front.pNo, c.no);
    EXPECT_EQ(front.pYes, c.yes);
    c.yes();
    Pump();
    EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), before);
    EXPECT_EQ(T_SOUNDMESH_LIVE_eMessage(), NO_MESSAGE);
  }
  EXPECT_EQ(Csmx(), 1u);  // "Yes" to the internal limit restarted recording; the save location left it
}

TEST_F(LiveTask, SimulatorMovesTheBoatAlongTheTrackWhileRecording) {
  LIVE_vMakeDirs("/usr/tolvin/zr_sim");
  T_SOUNDMESH_LIVE_vSetSMXSimulationPosition(45.0, 10.0);
  SetU32("CCST", STATE_SIMULATION);
  EXPECT_TRUE(U_DATAFILEMNG_bGetSimulationMode());
  T_SOUNDMESH_LIVE_vHandleSimDataTimer();  // recording off: nothing
  float f = 0;
  EXPECT_FALSE(H_DATABASE_bFetchFloat(FCID("SBAO"), &f, nullptr, nullptr));
  SetU32("CSMX", 1);
  double lat[3], lon[3];
  float dpt[3];
  for (int i = 0; i < 3; ++i) {
    T_SOUNDMESH_LIVE_vHandleSimDataTimer();
    float fLat = 0, fLon = 0, fDpt = 0, fHdg = -1;
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("ILTD"), &fLat, nullptr, nullptr));
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("ILND"), &fLon, nullptr, nullptr));
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SBAO"), &fDpt, nullptr, nullptr));
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("IHDG"), &fHdg, nullptr, nullptr));
    lat[i] = fLat;
    lon[i] = fLon;
    dpt[i] = fDpt;
    EXPECT_GE(fHdg, 0.0f);
    EXPECT_LT(fHdg, 360.0f);
  }
  // One record a second, each a new place near the start, with a track depth.
  EXPECT_NE(lat[0] + lon[0], lat[1] + lon[1]);
  EXPECT_NE(lat[1] + lon[1], lat[2] + lon[2]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(lat[i], 45.0, 0.01);
    EXPECT_NEAR(lon[i], 10.0, 0.01);
    EXPECT_GT(dpt[i], 7.0f);
    EXPECT_LT(dpt[i], 26.0f);
  }
}

TEST_F(LiveTask, HostVerbWritesTheDumpAndAppendsTheStateLine) {
  const std::string host = std::string(HOSTFS_pcBoardRoot()) + "/host";
  std::filesystem::create_directories(host);
  std::filesystem::remove(host + "/livemap.log");
  const std::string file = host + "/grid.lmg";
  U_DATAFILEMNG_vSetSimulationPosition(57.5, -11.25);
  LiveMapper.dSetLat = 1.5;
  LiveMapper.dSetLong = -2.25;
  LIVEMAP_VERB_vStart();
  ASSERT_TRUE(HOSTCTL_bExecuteLine(("livemap dump " + file).c_str()));
  EXPECT_EQ(std::filesystem::file_size(file), 4194368u);
  EXPECT_FALSE(HOSTCTL_bExecuteLine("livemap dump"));
  std::ifstream log(host + "/livemap.log");
  std::string line, extra;
  ASSERT_TRUE(std::getline(log, line));
  EXPECT_FALSE(std::getline(log, extra));
  const std::regex shape("[0-9]+ dump " + file +
                         " seq=[0-9]+ valid=[01] raw=[01] mapping=4 centre=1\\.5000000000,-2\\.2500000000 "
                         "sim=57\\.5000000000,-11\\.2500000000 rec=0 active=0 loaded=0");
  EXPECT_TRUE(std::regex_match(line, shape)) << line;
}

}  // namespace
