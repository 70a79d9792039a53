// Doubles of the water temperature task's neighbours: recording menus and info-box requests, a
// virtual clock, the alarm task's and the SLP client's mailboxes as recorders, and network
// calls whose results a test chooses. Helpers write the analogue items and deliver the task's
// mail on the test thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/net/gmsg.h"
#include "core/store/h_database.h"
#include "base/types.h"

// Resets the task, installs the doubles, publishes "TALR" and empties the task's mailbox.
void TEST_TEMP_vInstallDoubles(void);
void TEST_TEMP_vRemoveDoubles(void);

// A raw analogue item as the front end writes it (priority 2, time-out 4000).
void TEST_TEMP_vPublishRaw(FOURCHARID id, U32 u32Raw);
// Writes the raw item and hands every notice in the task's mailbox to the task.
void TEST_TEMP_vNotice(FOURCHARID id, U32 u32Raw);
void TEST_TEMP_vDeliverNotices(void);
// CMD_ID_RUN_SYSTEM, then the notices it caused.
void TEST_TEMP_vRunSystem(void);
// Moves the virtual clock.
void TEST_TEMP_vAdvance(U32 u32Ms);
// The raw reading whose table entry is nearest to the temperature.
U32 TEST_TEMP_u32RawFor(float fCelsius);

// A registered main menu with that English text and item.
bool TEST_TEMP_bMenu(const std::string& text, const char (&item)[5]);
std::vector<std::pair<FOURCHARID, U32>>& TEST_TEMP_InfoBoxRequests(void);

struct TEST_TEMP_ALARM {
  bool bSet;
  U32 u32Slot;
  std::string text;
  U32 u32Tone;
  U32 priority;
};
std::vector<TEST_TEMP_ALARM>& TEST_TEMP_Alarms(void);

// What went to the SLP client: connects {service} and losses {source, reason}.
struct TEST_TEMP_SLP_NOTICE {
  bool bConnect;
  U32 u32Service;  // connect: the service; lost: the source dialog
  U32 u32Reason;
  GMSG_ADDRESS address;
};
std::vector<TEST_TEMP_SLP_NOTICE>& TEST_TEMP_SlpNotices(void);

// The network layer: every send with its kind, address, id and body words; disconnects.
struct TEST_TEMP_SEND {
  bool bNoWait;
  GMSG_ADDRESS address;
  U32 u32Id;
  U32 u32Word0;
  U32 u32Word1;  // the second word's bits (a float's too)
  U32 u32TimeoutMs;
};
std::vector<TEST_TEMP_SEND>& TEST_TEMP_Sends(void);
std::vector<GMSG_ADDRESS>& TEST_TEMP_Disconnects(void);
std::vector<GMSG_ADDRESS>& TEST_TEMP_RemovedPeers(void);
// The answer of the next sends (TRUE: sent).
void TEST_TEMP_vSetSendResult(bool bSent);
void TEST_TEMP_vSetAddressReady(bool bReady);
// Whether the network mailbox was registered, and on which port.
U32 TEST_TEMP_u32RegisteredPort(void);
