#include "support/nav_doubles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <arpa/inet.h>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "core/store/fs_utils.h"
#include "core/store/h_database.h"
#include "nav/exchange/t_nav_network.h"
#include "nav/manager/t_nav_group.h"
#include "nav/nav_seams.h"
#include "support/nav_seams_table.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "support/service_fixture.h"

NavSeamLog g_navSeams;
NavSeamLog g_navShared;

size_t NavSeamLog::count(const std::string& prefix) const {
  size_t n = 0;
  for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
  return n;
}

namespace {
// A test program started by hand, without the board its test entry names (TOLVIN_BOARD), would
// take the unit's own default, "board" in the working folder: the board scripts/run starts the
// unit on, whose store every fresh store here empties. Such a program takes a board of its own
// (removed as it ends); a program started with TOLVIN_BOARD, and its children, keep that one.
std::string s_ownBoard;
const bool s_bOwnBoard = [] {
  const char* board = std::getenv("TOLVIN_BOARD");
  if (board != nullptr && board[0] != '\0') return false;
  std::error_code ec;
  s_ownBoard = (std::filesystem::temp_directory_path(ec) / ("tolvin-test-board-" + std::to_string(getpid()))).string();
  setenv("TOLVIN_BOARD", s_ownBoard.c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(s_ownBoard, ignored);
  });
  return true;
}();

void s_log(const std::string& text) { g_navSeams.calls.push_back(text); }
std::string s_n(U32 v) { return std::to_string(v); }

// The trolling motor's calls of the store, which the tests record: a recorded track's unique id
// and the follow request of a back-track.
NAV_SEAMS s_vMotor(void) {
  NAV_SEAMS d{};
  d.U_VECTRO_COMMON_vGenerateRoveloUID = [](ROVELO*) { s_log("uid"); };
  d.U_VECTRO_vFollowBackTrack = [](U16 i) { s_log("follow " + s_n(i)); };
  return d;
}

// The interface's address the peer tables read when they start (a loopback address, which no
// test sends to).
BOOLEAN s_bOwnAddress(void* pAddress, const char*) {
  const U32 address = htonl(0x7F000002);
  std::memcpy(pAddress, &address, sizeof address);
  return TRUE;
}

// What the peer tables pass on to the sharing protocol.
void s_vShared(U32, U16 u16Index, U16 u16Count, WAYPOINT*, NAV_NETWORK_OP eOp) {
  if (eOp == NAV_NETWORK_OP_EDIT && u16Index == 0 && u16Count == NAV_WAYPOINT_SLOTS) {
    g_navShared.calls.push_back("bulk");
    return;
  }
  const char* op = eOp == NAV_NETWORK_OP_ADD ? "add " : eOp == NAV_NETWORK_OP_EDIT ? "edit " : "delete ";
  g_navShared.calls.push_back(op + s_n(u16Index) + (u16Count == 1 ? "" : " " + s_n(u16Count)));
}
}  // namespace

void NAV_DOUBLES_vShareChanges(void) {
  // The address is read at the start alone: the table in force before is put back after it.
  T_NAV_NETWORK_vReset();
  const NAV_SEAMS* pBefore = NAV_pSeams();
  NAV_SEAMS address{};
  address.GSOCKET_bGetLocalAddress = s_bOwnAddress;
  NAV_vSetSeams(&address);
  T_NAV_NETWORK_bInit(s_vShared);
  NAV_vSetSeams(pBefore);
  g_navShared = NavSeamLog();
}

void NAV_DOUBLES_vRestart(void) {
  T_NAV_vInitTracksWaypointsRoutes();
  g_navSeams.calls.clear();
}

void NAV_DOUBLES_vInstall(void) {
  g_navSeams = NavSeamLog();
  // Into the test's table; a table of a fixture in force (a copy of it, as the card doubles make)
  // stays.
  NAV_SEAMS& seams = TEST_NAV_Seams();
  const NAV_SEAMS motor = s_vMotor();
  seams.U_VECTRO_COMMON_vGenerateRoveloUID = motor.U_VECTRO_COMMON_vGenerateRoveloUID;
  seams.U_VECTRO_vFollowBackTrack = motor.U_VECTRO_vFollowBackTrack;
  if (NAV_pSeams() == nullptr || NAV_pSeams() == &seams) TEST_NAV_vApplySeams();
  NAV_DOUBLES_vShareChanges();
}

void NAV_DOUBLES_vInitProcess(void) {
  (void)s_bOwnBoard;
  static std::once_flag once;
  std::call_once(once, [] {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    HOSTFS_vInit();
  });
}

std::vector<U16> NAV_DOUBLES_Children(U16 u16Group) {
  if (u16Group == NAV_NO_INDEX) u16Group = T_NAV_GROUP_DATA_nGetDefaultGroup();
  std::vector<U16> list(NAV_WAYPOINT_SLOTS, NAV_NO_INDEX);
  list.resize(T_NAV_GROUP_DATA_nGetGroupChildList(u16Group, 0, list.data(), static_cast<U32>(list.size())));
  return list;
}

size_t NAV_DOUBLES_nInGroup(U16 u16Link, U16 u16Group) {
  const std::vector<U16> list = NAV_DOUBLES_Children(u16Group);
  return static_cast<size_t>(std::count(list.begin(), list.end(), u16Link));
}

std::string NAV_DOUBLES_Note(U32* pu32Seconds) {
  const POPUP_ALARMWINDOW* note = g_NavGroup.pPopupAlarmWindow;
  if (note == nullptr || !note->window.bActive || note->pStrMessage == nullptr) return "";
  if (pu32Seconds != nullptr) *pu32Seconds = note->nUINoteCountdown;
  return note->pStrMessage;
}

void NAV_DOUBLES_vClearNote(void) { T_NAV_GROUP_vExitAlarmMessage(); }

std::string NAV_DOUBLES_Root(void) { return std::string(HOSTFS_pcBoardRoot()) + "/usr/tolvin"; }

void NAV_DOUBLES_vFreshStore(U32 u32RunState) {
  NAV_DOUBLES_vInitProcess();
  T_NAV_NVRAM_vSetStepObserver(nullptr);
  T_NAV_NVRAM_vSetRoot(nullptr);
  T_NAV_NVRAM_vSetScanObserver(nullptr, FALSE);
  T_NAV_TWR_bDisableShareLockSeperator(FALSE);
  for (const char* dir : {"wpts", "routes", "tracks", "rovelos", "cr_track"}) {
    std::filesystem::remove_all(NAV_DOUBLES_Root() + "/" + dir);
  }
  for (FOURCHARID id : {FCID("CCST"), FCID("SWID"), FCID("CLWC"), FCID("ICWP"), FCID("ITWP"), FCID("IGWP"), FCID("CLRT"),
                        FCID("IDTM"), FCID("SNTV"), FCID("SNV2"), FCID("SNDS"), FCID("SNRC"), FCID("SNDV"), FCID("SLNG"),
                        FCID("SNDG"), FCID("SUID"), FCID("SMDL"), FCID("SENU"), FCID("CGRP"), FCID("IPUF")}) {
    H_DATABASE_vDeleteEntry(id);
  }
  for (char c = '1'; c <= '8'; c++) {
    const char sns[5] = {'S', 'N', 'S', c, 0}, snc[5] = {'S', 'N', 'C', c, 0};
    H_DATABASE_vDeleteEntry(FCID(sns));
    H_DATABASE_vDeleteEntry(FCID(snc));
  }
  if (u32RunState != 0) H_DATABASE_bUpdateValueU32(FCID("CCST"), u32RunState, P_NORMAL);
  NAV_DOUBLES_vInstall();
  T_NAV_vInitTracksWaypointsRoutes();
  g_navSeams.calls.clear();
}

U16 NAV_DOUBLES_u16NewGroup(U16 u16Parent, const char* name, bool bNotShared, bool bHide, bool* pbLinked) {
  GROUP_HEADER h = {};
  h.u8Status = NAV_KIND_GROUP_HEADER;
  h.bWpNotShared = bNotShared ? 1 : 0;
  h.bHide = bHide ? 1 : 0;
  h.u32DateTime = 7;
  h.u16ParentIndex = NAV_NO_INDEX;
  h.u16FirstBodyIndex = NAV_NO_INDEX;
  std::strncpy(h.sName, name, sizeof h.sName);
  const U16 link = T_NAV_GROUP_DATA_nNewGroup(&h);
  const bool linked = link != NAV_NO_INDEX && u16Parent != NAV_NO_INDEX && T_NAV_GROUP_DATA_bAddLink(u16Parent, link);
  if (pbLinked != nullptr) *pbLinked = linked;
  return link;
}
