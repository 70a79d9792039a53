/*
 * Stands in for the neighbours of the water temperature task: installing fills a seam table with
 * small functions that note calls in file-level lists and answer from file-level settings. A test
 * installs the doubles, publishes raw items to the data store, delivers the mail waiting in the
 * task's mailbox, and then reads the lists. Mail is handled on the calling thread, and time moves
 * only when code sleeps or a test advances it. The lists outlive removal and are emptied by the
 * next install.
 */
#include "support/temp_doubles.h"

#include <cmath>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/net/u_server_monitor.h"
#include "instruments/instruments_seams.h"
#include "instruments/sensors/t_temp.h"
#include "net/t_slp_client_connect.h"
#include "ui/alarm/t_alarm.h"

namespace {

struct Menu {
  std::string text, tab;
  FOURCHARID item;
};
std::vector<Menu> g_menus;
std::vector<std::pair<FOURCHARID, U32>> g_infoBox;
std::vector<TEST_TEMP_ALARM> g_alarms;
std::vector<TEST_TEMP_SLP_NOTICE> g_slp;
std::vector<TEST_TEMP_SEND> g_sends;
std::vector<GMSG_ADDRESS> g_disconnects;
std::vector<GMSG_ADDRESS> g_removedPeers;
bool g_bSendResult = true;
bool g_bAddressReady = false;
U32 g_u32Port = 0;
U32 g_u32Now = 1000;
constexpr U32 ALARM_MAILBOX = 77;

// A null table and a null first entry both become an empty string, so a menu without a tab
// compares equal to one whose tab name is empty.
std::string English(DB_TEXT_TABLE t) { return t == nullptr || t[0] == nullptr ? std::string() : std::string(t[0]); }

BOOLEAN Slider(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName, MENU_PRIORITY, FOURCHARID id, const MENU_LIMITS*,
               DB_TEXT_TABLE, DB_TEXT_TABLE, DB_TEXT_TABLE, MENU_USER_LEVEL) {
  // A repeated registration with the same text and tab succeeds but keeps the first entry and its
  // item id. Selector makes no such check and adds an entry per call.
  for (const Menu& m : g_menus) {
    if (m.text == English(pMenuName) && m.tab == English(pTabName)) return TRUE;
  }
  g_menus.push_back({English(pMenuName), English(pTabName), id});
  return TRUE;
}
BOOLEAN Selector(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName, MENU_PRIORITY, FOURCHARID id, U32,
                 const DB_TEXT_TABLE*, const U32*, MENU_USER_LEVEL) {
  g_menus.push_back({English(pMenuName), English(pTabName), id});
  return TRUE;
}
BOOLEAN Unregister(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName) {
  // Erases the first match only, then returns at once because the erase shifts the later entries
  // under the index. The item id plays no part, and no match gives FALSE.
  for (size_t i = 0; i < g_menus.size(); i++) {
    if (g_menus[i].text == English(pMenuName) && g_menus[i].tab == English(pTabName)) {
      g_menus.erase(g_menus.begin() + static_cast<long>(i));
      return TRUE;
    }
  }
  return FALSE;
}
BOOLEAN InfoBox(FOURCHARID id, U32 window) {
  g_infoBox.emplace_back(id, window);
  return TRUE;
}
U64 Millis(void) { return g_u32Now; }
// Moves the clock on and returns at once, so a loop waiting for Millis to reach a deadline ends
// without real delay.
void Sleep(U32 ms) { g_u32Now += ms; }
// Alarm and SLP client messages become records and are freed here, since no receiver will take
// them; text and address are copied out first. Other mail goes to the real mailbox with semaphore
// 0, and that branch returns early because a queued message must not be freed.
ERC Send(MBOX mbox, void* message, PRIORITY priority, SEMA) {
  auto* pGeneric = static_cast<GENERIC_MESSAGE*>(message);
  if (mbox == static_cast<MBOX>(ALARM_MAILBOX) && pGeneric->Cmd == CMD_ID_SET_ALARM) {
    auto* m = static_cast<ALARM_SET_MESSAGE*>(message);
    g_alarms.push_back({true, m->Priority, English(m->pMessageString), static_cast<U32>(m->InitialToneID),
                        static_cast<U32>(priority)});
  } else if (mbox == static_cast<MBOX>(ALARM_MAILBOX) && pGeneric->Cmd == CMD_ID_CLEAR_ALARM) {
    g_alarms.push_back({false, static_cast<ALARM_CLEAR_MESSAGE*>(message)->Priority, "", 0, static_cast<U32>(priority)});
  } else if (mbox == M_SLPCLIENT && pGeneric->Cmd == CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE) {
    auto* m = static_cast<NETWORK_SERVER_CONNECT_MESSAGE*>(message);
    g_slp.push_back({true, m->eService, 0, m->sServerAddress});
  } else if (mbox == M_SLPCLIENT && pGeneric->Cmd == CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE) {
    auto* m = static_cast<NETWORK_SERVER_CONNECTION_LOST_MESSAGE*>(message);
    g_slp.push_back({false, m->u32SourceEnum, m->eConnectionLostReason, m->sServerAddress});
  } else {
    return L_MBOX_Send(mbox, message, priority, static_cast<SEMA>(0));
  }
  H_MEMORY_vFree(message);
  return 0;
}
BOOLEAN AddressReady(void) { return g_bAddressReady; }
// The port is 0 after an install, so 0 reads as no registration yet.
BOOLEAN Register(MBOX, RESOURCE, SEMA, GMSG_MAP_INFO*, U16 port) {
  g_u32Port = port;
  return TRUE;
}
void Record(bool bNoWait, const GMSG_ADDRESS* a, GMSG_ID_TYPE id, void* pData, U32 timeout) {
  // The words are copied during the call, so later changes to the sender's buffer do not show.
  // Copying bytes keeps a float's bits: 1.0f reads back as 0x3F800000.
  U32 w[2] = {0, 0};
  std::memcpy(w, pData, sizeof(w));  // both bodies are two 32-bit words
  g_sends.push_back({bNoWait, *a, static_cast<U32>(id), w[0], w[1], timeout});
}
// The send is recorded before the chosen result is returned, so refused attempts are in the list
// too.
BOOLEAN NoReply(MBOX, const GMSG_ADDRESS* a, GMSG_ID_TYPE id, const G_DATA_TYPE*, void* pData, U64) {
  Record(false, a, id, pData, 0);
  return g_bSendResult;
}
BOOLEAN NoWait(MBOX, const GMSG_ADDRESS* a, GMSG_ID_TYPE id, const G_DATA_TYPE*, void* pData, U64, U32 timeout) {
  Record(true, a, id, pData, timeout);
  return g_bSendResult;
}
BOOLEAN Disconnect(MBOX, const GMSG_ADDRESS* a) {
  g_disconnects.push_back(*a);
  return TRUE;
}
BOOLEAN RemovePeer(GMSG_ADDRESS* a) {
  g_removedPeers.push_back(*a);
  return TRUE;
}

// Discards mail without handling it, so notices left by one test do not reach the next.
void Drain(void) {
  while (void* m = L_MBOX_Receive(M_WTEMP)) H_MEMORY_vDumpMail(m);
}

}  // namespace

void TEST_TEMP_vInstallDoubles(void) {
  g_menus.clear();
  g_infoBox.clear();
  g_alarms.clear();
  g_slp.clear();
  g_sends.clear();
  g_disconnects.clear();
  g_removedPeers.clear();
  g_bSendResult = true;
  g_bAddressReady = false;
  g_u32Port = 0;
  g_u32Now = 1000;
  Drain();
  U_SERVER_MONITOR_vReset();
  T_TEMP_vReset();
  // Static because the installed pointer is used after this function returns. The fresh value
  // assigned on each install clears whatever an earlier one left in members that get no double
  // here.
  static INSTRUMENTS_SEAMS s_seams{};
  s_seams = INSTRUMENTS_SEAMS{};
  s_seams.U_MENU_bRegisterMainSliderMenu = Slider;
  s_seams.U_MENU_bRegisterMainSelectorMenu = Selector;
  s_seams.U_MENU_bUnregisterMainMenuItem = Unregister;
  s_seams.U_INFO_bDisplayInInfoBox = InfoBox;
  s_seams.L_CLOCK_qwGetTimeInMillis = Millis;
  s_seams.L_CLOCK_Sleep = Sleep;
  s_seams.L_MBOX_Send = Send;
  s_seams.T_ETHERNET_bIsAddressReady = AddressReady;
  s_seams.U_GMSG_bRegisterMailbox = Register;
  s_seams.U_GMSG_bSendMsgNoReply = NoReply;
  s_seams.U_GMSG_bSendMsgNoWait = NoWait;
  s_seams.U_GMSG_bDisconnect = Disconnect;
  s_seams.U_ALARM_bRemovePeer = RemovePeer;
  INSTRUMENTS_vSetSeams(&s_seams);
  // Publishes the same number that Send compares with, so alarm mail addressed through this item
  // ends in g_alarms.
  H_DATABASE_bUpdateEverythingU32(FCID("TALR"), ALARM_MAILBOX, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  // The network-message task runs: registrations are tried.
  H_DATABASE_bUpdateEverythingU32(FCID("TMSG"), M_GMSG, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
}

void TEST_TEMP_vRemoveDoubles(void) {
  Drain();
  INSTRUMENTS_vSetSeams(nullptr);
  T_TEMP_vReset();
}

void TEST_TEMP_vPublishRaw(FOURCHARID id, U32 u32Raw) {
  H_DATABASE_bUpdateEverythingU32(id, u32Raw, P_NORMAL, D_UNKNOWN, nullptr, 4000);
}
// Runs until the mailbox is empty, so mail that arrives there during handling is handled in the
// same call.
void TEST_TEMP_vDeliverNotices(void) {
  while (void* m = L_MBOX_Receive(M_WTEMP)) T_TEMP_vHandleMessage(m);
}
void TEST_TEMP_vNotice(FOURCHARID id, U32 u32Raw) {
  TEST_TEMP_vPublishRaw(id, u32Raw);
  TEST_TEMP_vDeliverNotices();
}
void TEST_TEMP_vRunSystem(void) {
  // The command goes straight to the handler instead of through the mailbox, so it is handled
  // ahead of mail already waiting.
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  m->Cmd = CMD_ID_RUN_SYSTEM;
  T_TEMP_vHandleMessage(m);
  TEST_TEMP_vDeliverNotices();
}
void TEST_TEMP_vAdvance(U32 u32Ms) { g_u32Now += u32Ms; }
U32 TEST_TEMP_u32RawFor(float fCelsius) {
  // Only a strictly nearer entry replaces the best, so a tie keeps the lower index. The reading is
  // the index times 64: results run from 4288 (entry 67) to 65408 (entry 1022).
  U32 best = 67;
  for (U32 i = 67; i < 1023; i++) {
    if (std::fabs(T_TEMP_fTableEntry(i) - fCelsius) < std::fabs(T_TEMP_fTableEntry(best) - fCelsius)) best = i;
  }
  return best * 64;
}
// Text and item must match in the same entry; the tab is not compared.
bool TEST_TEMP_bMenu(const std::string& text, const char (&item)[5]) {
  for (const Menu& m : g_menus) {
    if (m.text == text && m.item == FCID(item)) return true;
  }
  return false;
}
// The accessors return the live lists, not copies, so a test can clear one between steps.
std::vector<std::pair<FOURCHARID, U32>>& TEST_TEMP_InfoBoxRequests(void) { return g_infoBox; }
std::vector<TEST_TEMP_ALARM>& TEST_TEMP_Alarms(void) { return g_alarms; }
std::vector<TEST_TEMP_SLP_NOTICE>& TEST_TEMP_SlpNotices(void) { return g_slp; }
std::vector<TEST_TEMP_SEND>& TEST_TEMP_Sends(void) { return g_sends; }
std::vector<GMSG_ADDRESS>& TEST_TEMP_Disconnects(void) { return g_disconnects; }
std::vector<GMSG_ADDRESS>& TEST_TEMP_RemovedPeers(void) { return g_removedPeers; }
void TEST_TEMP_vSetSendResult(bool bSent) { g_bSendResult = bSent; }
void TEST_TEMP_vSetAddressReady(bool bReady) { g_bAddressReady = bReady; }
U32 TEST_TEMP_u32RegisteredPort(void) { return g_u32Port; }
