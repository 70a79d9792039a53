// Doubles for the alarm and message-box tests: recording seams of both tasks (layer
// registrations, timers, semaphore signals, an injectable millisecond clock and tone lengths),
// the key and menu registrations read from the mailboxes they are posted to,
// the tone task's mailbox double (publishes "TTON" and hands over the MSG_PLAY_TONE records),
// and a gmsg peer double: a listening socket on 127.0.0.N that takes one network message.
#pragma once

#include <string>
#include <vector>

#include "unit/power/t_button.h"
#include "core/net/gmsg.h"
#include "base/types.h"
#include "gfx/view/u_view.h"

struct TEST_ALARM_RECORD {
  // One line per neighbour call:
  //   "layer+ 330", "layer- 330", "keys+ 0x3FE state usage mode repeat accel", "keys- 0x3FE",
  //   "timer 1000", "timer-stop", "signal 104", "standby 0", "speed-keys",
  //   "submenu+ NMEA2K Depth", "mainitem- NMEA2K Depth".
  std::vector<std::string> calls;
  U32 u32ToneLength = 0;     // answered by T_TONE_u32CalculateToneLength
  BOOLEAN bAddressReady = FALSE;
  U32 u32NowMs = 50000;      // the millisecond clock of the message-box task
  SPLIT_WINDOW_TYPE eActiveSplit = SPLIT_FULL_WINDOW;
  U32 u32InstalledMinor = 0;  // U_CHART_GENERIC_u32GetRavickDataVersionNumber
  U32 u32Percent = 0;         // U_CHART_GENERIC_u32GetUpdateMapdataPercent
  int count(const std::string& prefix) const;
  // The call lines starting with prefix, and the number of lines starting with prefix after
  // index 'from'.
  std::vector<std::string> with(const std::string& prefix) const;
  void clear() { calls.clear(); }
};

TEST_ALARM_RECORD& TEST_AlarmRecord(void);
// Clears the record and installs the doubles as the framework's seams (UI_SEAMS); publishes
// "TKBD" and "TMNU" as M_KEYB and M_MENU, whose messages the record reads as its key and menu
// lines (the key and menu clients run for real).
void TEST_ALARM_vInstallDoubles(void);
// The real seams again; "TKBD" and "TMNU" withdrawn and their mailboxes emptied.
void TEST_ALARM_vRemoveDoubles(void);

// The tone task's mailbox: "TTON" := M_TONE, the mailbox emptied.
void TEST_TONE_vPublish(void);
struct TEST_TONE {
  TONE_SEQUENCE id;
  const TONE_BURST* pCustom;
  BOOLEAN bAlarm;
  U32 u32Priority;
};
// Every MSG_PLAY_TONE waiting in the tone mailbox, taken out in order.
std::vector<TEST_TONE> TEST_TONE_Take(void);

// A gmsg peer on 127.0.0.<octet>:port: listens at construction; receive() accepts the first
// connection and reads one message (header and body).
class TEST_GmsgPeer {
 public:
  TEST_GmsgPeer(U8 u8Octet, U16 u16Port);
  ~TEST_GmsgPeer();
  TEST_GmsgPeer(const TEST_GmsgPeer&) = delete;
  TEST_GmsgPeer& operator=(const TEST_GmsgPeer&) = delete;
  bool listening() const { return m_listen >= 0; }
  // The peer's address as the unit names it (port included).
  GMSG_ADDRESS address() const;
  // One whole message within timeoutMs: the header as read and the body's bytes.
  bool receive(GMSG_HEADER* pHeader, std::string* pBody, int timeoutMs = 5000);

 private:
  int m_listen = -1;
  int m_conn = -1;
  U32 m_u32Address = 0;  // network byte order
  U16 m_u16Port = 0;
};
