// Recording doubles of the NMEA 2000 area's neighbours (N2K_SEAMS): an injected clock,
// recorded sleeps, network-source offers, gateway GPS status reports and mailbox posts (their
// messages copied and freed), and a reset of every table of the area between tests.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/types.h"
#include "core/store/h_database.h"

struct N2kOffer {
  std::string name;
  U32 model, col3, col4, uniqueId, kind;
  BOOLEAN greyed;
  char text[64];  // the name's 64 bytes as offered (the list's source text)
};
struct N2kPost {
  MBOX mbox;
  U32 cmd;
  PRIORITY priority;
  FOURCHARID fcid;  // CMD_ID_NMEA2K_MESSAGE
  U32 value;
  U32 dtype;
  U32 alarm;  // CMD_ID_CLEAR_ALARM
};

struct N2kRecorder {
  std::mutex lock;
  std::vector<U32> sleeps;
  std::vector<N2kOffer> offers;
  std::vector<std::pair<BOOLEAN, U8>> statuses;
  std::vector<N2kPost> posts;
  std::atomic<bool> addressReady{true};
  std::atomic<bool> netListed{true};  // the Ethernet task's list holds every offered GPS
  // Copies under the lock.
  std::vector<N2kPost> Posts(void);
  std::vector<N2kOffer> Offers(void);
  std::vector<U32> Sleeps(void);
};

// Installs the doubles (once) and gives the recorder; the clock starts at 100000 ms.
N2kRecorder& N2K_TEST_Doubles(void);
void N2K_TEST_vSetNow(U32 u32Ms);
void N2K_TEST_vAdvance(U32 u32Ms);
U32 N2K_TEST_u32Now(void);
void N2K_TEST_vSetPort(U16 u16Port);
// Brings the service layer up, installs the doubles, clears the recorder and resets the area:
// source lists and value store, gateway GPS table, satellite table, offsets, gateway mode with
// empty fuel tables, simulation map; "IERD" TRUE (the Ethernet task has its network). The clock
// is set to u32Now.
void N2K_TEST_vReset(U32 u32Now = 100000);
// The value of the selected source of a data id as a float (NaN when there is none).
float N2K_TEST_fValue(U32 u32DataId);
