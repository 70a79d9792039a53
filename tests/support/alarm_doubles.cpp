/*
 * Lets a test read back, as lines of text, what the alarm and message-box code asked of its
 * neighbours. The seam functions write to one shared record or answer from it, while key and menu
 * requests wait in mailboxes until the record is read, which turns them into lines of the same
 * list. TEST_ALARM_vInstallDoubles must run before the code under test, as it clears the record
 * and sets the seams. Tone messages and network messages are fetched separately, from a mailbox
 * and a listening socket.
 */
#include "support/alarm_doubles.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "support/gmsg_net.h"
#include "support/ui_posts.h"
#include "ui/alarm/t_alarm.h"
#include "ui/dialog/t_messagebox.h"
#include "ui/ui_seams.h"

namespace {

// Recursive because with() holds it while s_vDrain and then s_vAdd lock it again on the same
// thread.
std::recursive_mutex s_lock;
TEST_ALARM_RECORD s_record;

void s_vAdd(const std::string& line) {
  std::lock_guard<std::recursive_mutex> guard(s_lock);
  s_record.calls.push_back(line);
}

std::string s_hex(U32 value) {
  char text[16];
  snprintf(text, sizeof text, "0x%X", value);
  return text;
}

BOOLEAN s_registerLayer(DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                        DB_TEXT_TABLE, DB_TEXT_TABLE) {
  s_vAdd("layer+ " + std::to_string(layer));
  return TRUE;
}
BOOLEAN s_unregisterLayer(LAYER_ID layer) {
  s_vAdd("layer- " + std::to_string(layer));
  return TRUE;
}
// Hands back the caller's own slot as the running timer. No timer runs, so nothing is signalled on
// the semaphore.
TIMER_INFO* s_timerStart(TIMER_INFO* slot, U32 start, U32, SEMA) {
  s_vAdd("timer " + std::to_string(start));
  return slot;
}
ERC s_timerStop(TIMER_INFO*) {
  s_vAdd("timer-stop");
  return 0;
}
ERC s_signal(SEMA sema) {
  s_vAdd("signal " + std::to_string(sema));
  return 0;
}
// The answering doubles return the record's present values and log nothing; a test may change the
// values between calls.
U32 s_toneLength(TONE_SEQUENCE, const TONE_BURST*) { return s_record.u32ToneLength; }
BOOLEAN s_addressReady(void) { return s_record.bAddressReady; }
BOOLEAN s_speedKeys(void) {
  s_vAdd("speed-keys");
  return TRUE;
}
void s_standby(BOOLEAN bOn) { s_vAdd("standby " + std::to_string(bOn)); }
U32 s_now(void) { return s_record.u32NowMs; }
SPLIT_WINDOW_TYPE s_split(void) { return s_record.eActiveSplit; }
U32 s_installedMinor(const char*) { return s_record.u32InstalledMinor; }
U32 s_percent(void) { return s_record.u32Percent; }

// Starts from an empty structure, so a seam not listed here stays null.
const UI_SEAMS s_seams = [] {
  UI_SEAMS s = {};
  s.L_TIMER_Start = s_timerStart;
  s.L_TIMER_Stop = s_timerStop;
  s.L_SEMA_Signal = s_signal;
  s.H_TICK_u32ReadFreeRunningTimerInMilliSeconds = s_now;
  s.U_VIEW_bRegisterLayer = s_registerLayer;
  s.U_VIEW_bUnRegisterLayer = s_unregisterLayer;
  s.U_VIEW_eCurrentSplit = s_split;
  s.T_TONE_u32CalculateToneLength = s_toneLength;
  s.S_SPEEDALARM_bHandleKeys = s_speedKeys;
  s.T_DISPLAY_vStandbyMode = s_standby;
  s.T_ETHERNET_bIsAddressReady = s_addressReady;
  s.U_CHART_GENERIC_u32GetRavickDataVersionNumber = s_installedMinor;
  s.U_CHART_GENERIC_u32GetUpdateMapdataPercent = s_percent;
  return s;
}();

// The key and menu registrations are the real ones (the keyboard and menu clients of the same
// area): each request waiting for the keyboard or menu task becomes a line of the record.
void s_vDrain(void) {
  std::lock_guard<std::recursive_mutex> guard(s_lock);
  // Posts become lines when they are drained, not when they are sent. A key registration followed
  // by a layer registration therefore appears after the "layer+" line if nothing read the record
  // in between.
  for (const TEST_UI_POST& p : TEST_UI_POSTS_Take()) {
    const char* pName = p.name != nullptr ? p.name[0] : "";
    switch (p.cmd) {
      case CMD_ID_REGISTER_FOR_KEYS:
        s_vAdd("keys+ " + s_hex(p.keys) + " " + std::to_string(p.state) + " " + std::to_string(p.usage) + " " +
               std::to_string(p.mode) + " " + std::to_string(p.repeat) + " " + std::to_string(p.accelerate));
        break;
      case CMD_ID_UNREGISTER_FOR_KEYS:
        s_vAdd("keys- " + s_hex(p.keys));
        break;
      case CMD_ID_REGISTER_MENU_ITEM:
        s_vAdd(std::string(p.control == M_SUB_MENU ? "submenu+ " : "item+ ") + pName);
        break;
      case CMD_ID_UNREGISTER_MENU_ITEM:
        // An item removed with a tab given is logged as a main item, one without as a plain item.
        s_vAdd(std::string(p.tab != nullptr ? "mainitem- " : "item- ") + pName);
        break;
      default:
        s_vAdd("menu " + std::to_string(p.cmd));
        break;
    }
  }
}

}  // namespace

int TEST_ALARM_RECORD::count(const std::string& prefix) const { return static_cast<int>(with(prefix).size()); }

// Searches the calls of this object, but the drain adds to the shared record, so a copy taken
// earlier does not gain new lines. The prefix is compared literally: "timer" also finds
// "timer-stop", "timer " does not.
std::vector<std::string> TEST_ALARM_RECORD::with(const std::string& prefix) const {
  std::lock_guard<std::recursive_mutex> guard(s_lock);
  // Must precede the loop: draining appends to the vector the loop walks, which would invalidate
  // its iterators.
  s_vDrain();
  std::vector<std::string> lines;
  for (const std::string& line : calls)
    if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
  return lines;
}

// Requests posted after this call show up at the next call or the next with() or count().
TEST_ALARM_RECORD& TEST_AlarmRecord(void) {
  s_vDrain();
  return s_record;
}

void TEST_ALARM_vInstallDoubles(void) {
  {
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    s_record = TEST_ALARM_RECORD{};
  }
  TEST_UI_POSTS_vPublish();
  UI_vSetSeams(&s_seams);
}

void TEST_ALARM_vRemoveDoubles(void) {
  UI_vSetSeams(nullptr);
  TEST_UI_POSTS_vWithdraw();
}

// The result of the take is dropped on purpose; it removes tones left over from earlier.
void TEST_TONE_vPublish(void) {
  H_DATABASE_bUpdateEverythingU32(FCID("TTON"), M_TONE, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  TEST_TONE_Take();
}

std::vector<TEST_TONE> TEST_TONE_Take(void) {
  std::vector<TEST_TONE> tones;
  // Messages of other kinds are taken out and released too. The tone's values are copied before
  // the release, but pCustom remains a pointer to the sender's table.
  while (void* pMessage = L_MBOX_Receive(M_TONE)) {
    const auto* pGeneric = static_cast<const GENERIC_MESSAGE*>(pMessage);
    if (pGeneric->Cmd == CMD_ID_PLAY_TONE) {
      const auto* pTone = static_cast<const MSG_PLAY_TONE*>(pMessage);
      tones.push_back({pTone->StandardToneID, pTone->pCustomTone, pTone->bAlarmTone, pTone->u32Priority});
    }
    H_MEMORY_vDumpMail(pMessage);
  }
  return tones;
}

// Octet 2 gives 127.0.0.2. The address is kept in network byte order, the port in host order.
TEST_GmsgPeer::TEST_GmsgPeer(U8 u8Octet, U16 u16Port)
    : m_u32Address(htonl(0x7F000000u | u8Octet)), m_u16Port(u16Port) {
  m_listen = TEST_NET_nListen(m_u32Address, u16Port, 4);
}

TEST_GmsgPeer::~TEST_GmsgPeer() {
  if (m_conn >= 0) close(m_conn);
  if (m_listen >= 0) close(m_listen);
}

GMSG_ADDRESS TEST_GmsgPeer::address() const {
  GMSG_ADDRESS address = {};
  address.MsgAddressType = GMSG_ADDRESS_TYPE_SOCKET;
  address.uAddr.Socket.u32Address = m_u32Address;
  address.uAddr.Socket.u32Port = m_u16Port;
  return address;
}

// The accepted connection is kept, so a further call reads the next message from it. timeoutMs is
// given anew to the wait for a connection, the header and the body, so a call can last longer than
// one timeout.
bool TEST_GmsgPeer::receive(GMSG_HEADER* pHeader, std::string* pBody, int timeoutMs) {
  if (m_listen < 0) return false;
  if (m_conn < 0) {
    struct pollfd watch = {m_listen, POLLIN, 0};
    if (poll(&watch, 1, timeoutMs) <= 0) return false;
    m_conn = accept(m_listen, nullptr, nullptr);
    if (m_conn < 0) return false;
  }
  const std::string header = TEST_NET_Receive(m_conn, GMSG_HEADER_SIZE, timeoutMs);
  if (header.size() != GMSG_HEADER_SIZE) return false;
  GMSG_vHeaderFromWire(reinterpret_cast<const U8*>(header.data()), pHeader);
  // The size comes from the sender, so it is bounded before the body is read: 4096 passes, 4097 is
  // refused with the header already filled in.
  if (pHeader->u32MsgSize > 4096) return false;
  *pBody = TEST_NET_Receive(m_conn, pHeader->u32MsgSize, timeoutMs);
  // A body cut short returns false, though pBody holds the bytes that came.
  return pBody->size() == pHeader->u32MsgSize;
}
