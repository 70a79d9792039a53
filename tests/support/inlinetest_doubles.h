// Doubles of every neighbour of the in-line test task: the station's serial line (what the
// task sends is collected; received characters come from a script), a settable clock whose
// sleeps advance it, recorded semaphores, timer starts and mailbox posts, scripted ICMP, SD,
// Bluetooth and front-end answers, and the NVRAM task's sonar data block.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "instruments/instruments_seams.h"
#include "instruments/inlinetest/t_inlinetest.h"
#include "instruments/inlinetest/u_inlinetest.h"

struct INLINETEST_DOUBLES {
  std::string sent;                     // channel 2, as sent
  std::string sentChannel1;             // channel 1
  std::vector<SEMA> signals;            // every semaphore signalled
  std::vector<std::pair<U32, U32>> timerStarts;
  U32 u32TimerStops = 0;
  U32 u32Millis = 1000;                 // the clock; every sleep advances it
  U64 u64Micros = 1000000;
  std::vector<U32> sleeps;              // every sleep in ms
  std::map<int, std::deque<U16>> queues;  // received elements by queue
  std::vector<U32> queueWaits;          // ticks asked of each queue wait
  std::vector<std::pair<MBOX, CMD_ID>> posts;  // mailbox posts (messages freed here)
  std::vector<TASK> terminated;
  std::vector<std::pair<TASK, PRIORITY>> priorities;
  U32 u32Shutdowns = 0;                 // the unit's shutdown
  std::vector<FOURCHARID> keepAlive;    // the task shutdown's keep list
  U32 u32Scratches = 0;
  std::vector<std::string> fatals;
  BOOLEAN bViewRegisters = TRUE;
  BOOLEAN bUnicode = FALSE;
  BOOLEAN bCoprocessorReady = TRUE;
  // The e-fuse answer of the NMEA task (-1: no answer within the wait).
  int nEfuseAnswer = -1;
  // The NVRAM task: the stored sonar block and whether a request succeeds.
  BOOLEAN bNvramSucceeds = TRUE;
  std::vector<U8> storedBlock;          // 508 bytes once written
  // Network and devices.
  BOOLEAN bHaveAddress = TRUE;
  std::function<int(int fd, U32 ms)> icmpWait;      // null: nothing comes
  std::function<ssize_t(void*, size_t)> icmpReceive;
  BOOLEAN bIcmpOpens = TRUE;
  U32 u32Pid = 0x1234;
  std::map<U32, BOOLEAN> cardPresent;   // by slot
  BOOLEAN bCardInits = FALSE;
  // Bluetooth: connect result, RSSI readings (a failing reading is absent), echo.
  BOOLEAN bBtConnects = FALSE;
  std::deque<S32> rssi;
  std::string btEcho;
  // The front end's receive block (the samples of channel c put there by TEST_InlinePing).
  std::vector<U8> receiveBlock;
  std::vector<std::vector<U8>> commandsSent;  // 117-byte commands
};
INLINETEST_DOUBLES& TEST_InlineDoubles(void);
// The area table the doubles installed; a test may set more members of it (in force at once).
INSTRUMENTS_SEAMS& TEST_InlineSeams(void);

// Installs every double (the area's table and the checks' table), resets the task and the doubles, and makes
// "TNVR" the mailbox of the NVRAM double. Remove restores the real neighbours.
void TEST_InlineInstall(void);
void TEST_InlineRemove(void);
// Feeds the text through the receiver and returns what the task sent meanwhile.
std::string TEST_InlineFeed(const std::string& text);
// The lines of sent text (split at CR LF; a trailing piece without CR LF is dropped).
std::vector<std::string> TEST_InlineLines(const std::string& sent);
// A receive block with channel c holding the noise values and samples given (others 0).
std::vector<U8> TEST_InlineReceiveBlock(U8 u8Channel, const std::vector<U8>& noise, const std::vector<U8>& samples);
