// The in-line test task: start, the station's connect sequence, the frame receiver, the
// command table and its commands, key and timer handling, and command "t".
#include "instruments/inlinetest/t_inlinetest.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "board/util/u_shutdown.h"
#include "board/devices/u_uart.h"
#include "board/devices/dd_uart.h"
#include "board/util/version.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/store/h_nvram.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/store/t_nvram.h"
#include "unit/startup/t_startup.h"
#include "chart/sources/u_chart_cache.h"
#include "board/host/areas/instruments_host.h"
#include "instruments/instruments_seams.h"
#include "instruments/nmea/t_nmea_config.h"
#include "instruments/nmea/t_nmea_detect.h"
#include "instruments/inlinetest/u_inlinetest.h"
#include "instruments/serial/t_uart.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr_bulk.h"
#include "gfx/text/u_wstring.h"

namespace {

// Stands on the screen after T_INLINETEST_vReset and again whenever command "d" arrives without
// text.
constexpr char WAITING_TEXT[] = "Waiting for Test Command";
// Read by command "m" and, while "CCST" is STATE_BURN_IN, on a CMD_ID_RUN_SYSTEM message.
constexpr char MAP_CHECKSUM_LIST[] = "/usr/tolvin/VENDOR/CHARTS/corvale.md5";

// ---------------------------------------------------------------- neighbours
// Everything queued for the port has left it.
BOOLEAN s_bTransmitDrained(U8 u8Port) {
  // Both halves are needed: the queue can already be empty while the last character is still in
  // the port's shift register. A negative queue number counts as nothing queued, so then the
  // shifter alone decides.
  const int nQueue = T_UART_nGetQueue(u8Port, TRUE);
  return (nQueue < 0 || L_QUEUE_Inquire(static_cast<QUEUE>(nQueue)) == 0) && INSTRUMENTS_SEAM(DD_UART_bIsTxShifterEmpty)(u8Port);
}
// The chart file block cache lock (TRUE takes it).
void s_vChartCacheLock(BOOLEAN bLock) {
  if (bLock) {
    // No scoped guard is possible here because the lock has to outlive this call. Each TRUE call
    // therefore needs a later FALSE call, as T_INLINETEST_vConnect does around ending the chart
    // task.
    g_U_CHART_CACHE_mutex.lock();
  } else {
    g_U_CHART_CACHE_mutex.unlock();
  }
}
// Allocated once in T_INLINETEST_vStart and kept across T_INLINETEST_vReset. It is null before
// that, and the timer start and stop functions then do nothing.
TIMER_INFO* s_pUpdateTimer = nullptr;

// ---------------------------------------------------------------- state
T_INLINETEST_STATE s_state;

// A frame is "#", one command letter, the data if the command takes any, and CR or LF. Each state
// names the part of the frame expected next.
enum RX_STATE : U32 { RX_WAIT_PREFIX = 1, RX_WAIT_COMMAND = 2, RX_WAIT_DATA = 3, RX_WAIT_CR = 4 };
RX_STATE s_eRxState = RX_WAIT_PREFIX;
// Index into s_tLookupCommand, set when a command letter matches. s_vProcess uses it without a
// range check, so it may only run from a state that is reached through such a match.
int s_nRow = -1;
// Carries the command's data in and its reply out. A command must finish with its input, including
// pointers into it, before it writes the reply.
char s_acBuffer[INLINETEST_BUFFER_SIZE];
size_t s_nData = 0;
// What the last command returned. Only the exit command returns FALSE, which makes
// T_INLINETEST_vHandleReceive give up the port.
BOOLEAN s_bLastResult = TRUE;
// The wait list; the sixth entry is the receive slot.
SEMA s_aWaitList[8] = {SEMA_MBOX_INLINETEST, SEMA_TEST_CONNECT, SEMA_USER_TEST, SEMA_TIMER_SONAR_TEST,
                       SEMA_QUEUE_MSSBCAST_RX, 0, 0, 0};
// Goes together with the receive slot of the wait list: set and cleared in the same functions.
// Being atomic, it can be asked for through T_INLINETEST_bReadingPort from another thread without
// a lock.
std::atomic<bool> s_bReadingPort{false};

// bHasData selects the receiver's next state: TRUE collects text up to the line end, FALSE demands
// the line end directly after the letter.
struct COMMAND_ROW {
  TEST_FUNCTION pFunction;
  U8 u8FunctionCode;
  BOOLEAN bHasData;
};
// The letters are matched with their case and must stay unique. T_INLINETEST_vFeed searches with a
// literal 15, so a new row means changing the size here and the loop there.
const COMMAND_ROW s_tLookupCommand[15] = {
    {T_INLINETEST_bWriteDatabaseItem, 'w', TRUE},  {T_INLINETEST_bReadDatabaseItem, 'r', TRUE},
    {T_INLINETEST_bClearUserInfo, 'c', FALSE},     {T_INLINETEST_bReturnSoftwareVersion, 'v', TRUE},
    {T_INLINETEST_bResetGps, 'g', FALSE},          {T_INLINETEST_bHandleScratchNVR, 'e', FALSE},
    {T_INLINETEST_bStopPing, 'S', FALSE},          {T_INLINETEST_bExitTest, 'x', FALSE},
    {T_INLINETEST_bDisplayMsg, 'd', TRUE},         {T_INLINETEST_bRunTest, 't', TRUE},
    {T_INLINETEST_bChecksumMaps, 'm', FALSE},      {T_INLINETEST_bLinuxCommand, 'l', TRUE},
    {T_INLINETEST_bLinuxGPUCheck, 'p', FALSE},     {T_INLINETEST_bCustomScreen, 'i', TRUE},
    {T_INLINETEST_bReadEfuse, 'f', TRUE},
};

// The layer draws the published copy: publish, then ask for a frame.
void s_vRedraw(void) {
  T_INLINETEST_vPublishScreen();
  INSTRUMENTS_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
}
void s_vReply(U8* pu8Data, const char* pcText) {
  // pcText must not lie inside pu8Data, as snprintf does not allow overlapping buffers. pu8Data
  // must be the full command buffer, because its whole size is given as the limit.
  snprintf(reinterpret_cast<char*>(pu8Data), INLINETEST_BUFFER_SIZE, "%s", pcText);
}
void s_vEndTest(void) {
  // The caller sends the verdict to the station. The timer is not stopped here; with
  // WAITING_FOR_TEST set, a further tick does no more than redraw.
  s_state.eCurrentTest = WAITING_FOR_TEST;
  INSTRUMENTS_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}

// Sends a bare message and waits at most ticks for its acknowledgement; a message not
// acknowledged in time is left to the mailbox layer.
void s_vSendAndWait(MBOX mbox, CMD_ID cmd, SEMA sema, U32 ticks) {
  auto* pMessage = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  pMessage->Cmd = cmd;
  // A result of 0 means the receiver has acknowledged and this side owns the message again. After
  // a time-out the receiver may still come to read it, so freeing it then could hand it released
  // memory.
  if (T_INLINETEST_eSendWait(mbox, pMessage, 3, sema, ticks) == 0) H_MEMORY_vFree(pMessage);
}

// Only the return value is of interest. T_INLINETEST_vConnect polls with this until another task's
// item has appeared in the database.
BOOLEAN s_bItemExists(const char (&id)[5]) { return H_DATABASE_bFetch(FCID(id), nullptr, nullptr, nullptr); }

// ---------------------------------------------------------------- command "t" fields
constexpr int MAX_FIELDS = 16;
// strtol stops at the first character that is no digit, so "8,60,5" gives 8 even before the commas
// are cut. Text without a number gives 0, and a field beginning with "F" counts as 1.
int s_nField(const char* pcText) {
  if (pcText[0] == 'F') return 1;
  const long l = strtol(pcText, nullptr, 10);
  // Matters where long has 64 bits: 3000000000 becomes 2147483647 instead of wrapping to a
  // negative number in the cast.
  if (l > 0x7FFFFFFFL) return 0x7FFFFFFF;
  if (l < -0x7FFFFFFFL - 1) return -0x7FFFFFFF - 1;
  return static_cast<int>(l);
}
// Cuts the data at each "," into at most 16 texts (string ends written into the buffer).
int s_nCut(char* pcData, char* apcFields[MAX_FIELDS]) {
  // "13,a,,1" gives the four texts "13", "a", "" and "1". Empty data still gives one empty text,
  // so the result is at least 1. With more than 16 fields the sixteenth is cut at its comma and
  // the rest is dropped.
  int n = 0;
  char* p = pcData;
  while (n < MAX_FIELDS) {
    apcFields[n++] = p;
    char* pComma = strchr(p, ',');
    if (pComma == nullptr) break;
    *pComma = '\0';
    p = pComma + 1;
  }
  return n;
}
void s_vNumericFields(char* pcData, int anFields[MAX_FIELDS]) {
  char* apcFields[MAX_FIELDS];
  // Cutting leaves the buffer reading as its first field only, so "5,1" is "5" afterwards.
  // Commands that write no reply of their own send back just that.
  const int n = s_nCut(pcData, apcFields);
  // Fields the station left out read as 0, which for a time-out means a single reading and for a
  // slot the left one.
  for (int i = 0; i < MAX_FIELDS; i++) anFields[i] = i < n ? s_nField(apcFields[i]) : 0;
}
// Keeps the low 16 bits: 70000 becomes 4464.
S16 s_s16(int n) { return static_cast<S16>(n); }
// Rounds down to whole tens: 2999 gives 2990, while 1 to 9, zero and negative values all give 0,
// meaning no repeating.
U32 s_u32Limit(int nTimeout) { return nTimeout <= 0 ? 0 : static_cast<U32>(nTimeout / 10 * 10); }

// Repeats a reading until it passes or the time-out (a multiple of 10 ms) is used up; a
// time-out of 0 reads once.
template <typename READ>
TEST_RESULT s_eMeasure(int nTimeout, READ read) {
  // Runs on the test task and holds it for up to the whole time-out; keys, frames and timer ticks
  // wait meanwhile. FAIL and PENDING are both retried, and the last reading decides when time runs
  // out.
  const U32 u32Limit = s_u32Limit(nTimeout);
  T_INLINETEST_vPublishScreen();  // the screen shows the test while it measures
  TEST_RESULT eResult = read();
  if (u32Limit == 0) return eResult;
  const U32 u32Start = H_INLINETEST_u32Millis();
  // The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFFF0 to 0x10
  // it is 32.
  while (eResult != PASS && H_INLINETEST_u32Millis() - u32Start < u32Limit) {
    // The readings write s_state.u32DisplayValue, so publishing in each round lets the screen
    // follow the value while the station still waits for its answer.
    T_INLINETEST_vPublishScreen();
    INSTRUMENTS_SEAM(L_CLOCK_Sleep)(1);
    eResult = read();
  }
  return eResult;
}

void s_vValueReply(U8* pu8Data, const char* pcTitle, TEST_RESULT eResult) {
  char acTitle[64];
  // Any result but PASS reads as "Fail ", PENDING included. A battery reading of 125 that passes
  // gives "Battery Test Pass , 125".
  snprintf(acTitle, sizeof acTitle, "%s%s", pcTitle, eResult == PASS ? "Pass " : "Fail ");
  snprintf(reinterpret_cast<char*>(pu8Data), INLINETEST_BUFFER_SIZE, "%s, %d", acTitle,
           static_cast<int>(s_state.u32DisplayValue));
}

// Meaningful for slots 0 and 1 only; both users handle higher numbers before or instead of calling
// it.
const char* s_pcSlotText(U32 u32Slot) { return u32Slot == 0 ? "Left " : "Right "; }

// Only a pass returns the unit to waiting; after the other outcomes the MMC test stays the current
// one. Typical replies are "MMC Test Pass in Left slot" and "MMC Test Fail on write in Right
// slot".
void s_vRunMmcTest(U8* pu8Data, U32 u32Slot) {
  s_state.eTestResult = PENDING;
  s_state.u32DisplayValue = u32Slot;
  const int nResult = H_INLINETEST_eTestMMC(u32Slot);
  s_state.nMmcResult = nResult;
  const char* pcResult = "Fail";
  const char* pcMore = "";
  switch (nResult) {
    case 2:
      s_state.eTestResult = PASS;
      s_state.eCurrentTest = WAITING_FOR_TEST;
      pcResult = "Pass";
      break;
    case 1:
      // A missing card leaves the result PENDING, not FAIL, although the station's text says
      // "Fail".
      s_state.eTestResult = PENDING;
      pcResult = "Fail Card not Found";
      break;
    case 3:
      s_state.eTestResult = FAIL;
      pcMore = " on write";
      break;
    default:
      s_state.eTestResult = FAIL;
      pcMore = " on read";
      break;
  }
  char acResult[64];
  snprintf(acResult, sizeof acResult, "MMC Test %s%s", pcResult, pcMore);
  // Slots above 1 have no side to name. A negative field lands here too, since the cast to U32
  // makes it a very large number.
  if (u32Slot > 1) {
    s_vReply(pu8Data, acResult);
  } else {
    snprintf(reinterpret_cast<char*>(pu8Data), INLINETEST_BUFFER_SIZE, "%s in %sslot", acResult,
             s_pcSlotText(u32Slot));
  }
}

void s_vRunCardPresentTest(U8* pu8Data, U32 u32Slot) {
  s_state.eTestResult = PENDING;
  s_state.u32DisplayValue = u32Slot;
  // Returns before the slot is queried, leaving the result PENDING.
  if (u32Slot > 1) {
    s_vReply(pu8Data, "MMC Test Fail Card not Found");
    return;
  }
  // The reply takes every result but PASS as a card left in the slot, so this is the check that
  // the unit leaves the station without cards.
  s_state.eTestResult = H_INLINETEST_eTestMMCCardPresent(u32Slot);
  snprintf(reinterpret_cast<char*>(pu8Data), INLINETEST_BUFFER_SIZE, "MMC Test %s in %sslot",
           s_state.eTestResult == PASS ? "Pass" : "Fail Card Still in Unit", s_pcSlotText(u32Slot));
}

void s_vRunEthernetTest(U8* pu8Data) {
  s_state.eTestResult = PENDING;
  char* pcData = reinterpret_cast<char*>(pu8Data);
  U32 u32Address = 0;
  if (!H_INLINETEST_bInterfaceAddress("eth0", &u32Address)) {
    log_me("\x1b[31m%s\x1b[0m", "Fail--Error--No ethernet address");
    s_state.eTestResult = FAIL;
    s_vReply(pu8Data, "Ethernet Test Fail--Error--No ethernet address");
    return;
  }
  // The address is in network order, so its bytes in memory are already the four parts from left
  // to right, whatever the processor's byte order.
  const U8* pu8Own = reinterpret_cast<const U8*>(&u32Address);
  log_me("\x1b[32mEthernet Address %u.%u.%u.%u\x1b[0m", pu8Own[0], pu8Own[1], pu8Own[2], pu8Own[3]);
  char acPeer[20] = "";
  char acMessage[128] = "";
  TEST_RESULT eResult = FAIL;
  // Expects the buffer uncut: in "20,a.b.c.d" the first three characters are the test number and
  // its comma, and the address starts at index 3. Without an address the test fails without
  // sending anything.
  if (strlen(pcData) > 3) {
    snprintf(acPeer, sizeof acPeer, "%s", pcData + 3);
    log_me("unit address:  %s", acPeer);
    // The test gets a copy because it may replace the address by a message text, while the reply
    // quotes both.
    snprintf(acMessage, sizeof acMessage, "%s", acPeer);
    eResult = H_INLINETEST_eEthernetTest(acMessage, sizeof acMessage);
    if (eResult != PASS) log_me("%s", acMessage);
  }
  s_state.eTestResult = eResult;
  if (eResult == PASS) s_state.eCurrentTest = WAITING_FOR_TEST;
  snprintf(pcData, INLINETEST_BUFFER_SIZE, "Ethernet Test %sping address %s %s", eResult == PASS ? "Pass--" : "Fail--",
           acPeer, acMessage);
}

void s_vStoreSonarData(void) {
  // Stores the limits that the measuring tests have left in testParams. A failed write is only
  // logged; the station's reply does not change.
  SONAR_DATA_BLOCK block;
  U_INLINETEST_vEncodeSonarBlock(&s_state.testParams, &block);
  if (!U_INLINETEST_bWriteSonarData(&block)) log_me("in-line test: the sonar data block was not stored");
}

// ---------------------------------------------------------------- key handling
void s_vHandleKey(const MSG_KEY_CHANGE* pKey) {
  // Outside the keypad test only presses count, so releasing Menu or Exit can neither end a test
  // nor click. The keypad test gets the unfiltered event because it has release steps as well.
  const BOOLEAN bDown = pKey->state == KEY_DOWN;
  const BOOLEAN bMenu = bDown && pKey->key == KEY_BIT_MENU;
  const BOOLEAN bExit = bDown && pKey->key == KEY_BIT_EXIT;
  switch (s_state.eCurrentTest) {
    case TESTING_KEYPAD:
      H_INLINETEST_vHandleKeypadTest(pKey, &s_state.eCurrentKey, s_state.acLastKeyAction, s_state.acPrevKeyAction);
      // Sent before the end check, so the line for the last key still goes out ahead of "Pass" and
      // before the texts are cleared.
      T_INLINETEST_vSendString(s_state.acLastKeyAction);
      if (s_state.eCurrentKey > LAST_KEY) {
        s_state.acLastKeyAction[0] = '\0';
        s_state.acPrevKeyAction[0] = '\0';
        s_state.eCurrentTest = WAITING_FOR_TEST;
        T_INLINETEST_vSendString("Pass");
      }
      return;
    case TESTING_DISPLAY:
      if (bMenu) {
        // Menu is accepted from 5 upwards. Command "t" starts the counter at 5 and
        // T_INLINETEST_vTimerTick adds one per tick.
        if (s_state.s32DisplayNextColor >= 5) {
          s_vEndTest();
          T_INLINETEST_vSendString("Pass");
          s_state.s32DisplayColor = -1;
          s_state.s32DisplaySplash = 0;
        } else {
          INSTRUMENTS_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
        }
      } else if (bExit) {
        s_vEndTest();
        T_INLINETEST_vSendString("Fail");
        s_state.s32DisplayColor = -1;
        s_state.s32DisplaySplash = 0;
      } else if (bDown) {
        INSTRUMENTS_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
      }
      return;
    case TESTING_BACK_LIGHT:
      if (bMenu) {
        // The count starts at 3 if the station asked for the full cycle, and each 500 ms tick
        // takes one off. Menu is then refused until the third tick, about 1.5 seconds in; with a
        // start of 0 it passes at once.
        if (s_state.s32BacklightLevelCount < 1) {
          s_vEndTest();
          T_INLINETEST_vSendString("Pass");
        } else {
          INSTRUMENTS_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
        }
      } else if (bExit) {
        s_vEndTest();
        T_INLINETEST_vSendString("Fail");
      } else if (bDown) {
        INSTRUMENTS_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
      }
      return;
    case TESTING_BUZZER:
    // Both tests rest on the operator's judgement alone: Menu passes and Exit fails from the first
    // moment.
    case TEST_SONAR_TUNING:
      if (bMenu) {
        s_vEndTest();
        T_INLINETEST_vSendString("Pass");
      } else if (bExit) {
        s_vEndTest();
        T_INLINETEST_vSendString("Fail");
      } else if (bDown) {
        INSTRUMENTS_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
      }
      return;
    default:
      // With no test waiting for a verdict, Menu gets the bad click and the other keys stay
      // silent.
      if (bMenu) INSTRUMENTS_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
      return;
  }
}

// ---------------------------------------------------------------- the frame receiver
void s_vProcess(void) {
  // Sent before the command runs, as some commands take seconds. The station therefore sees this
  // line ahead of every answer.
  T_INLINETEST_vSendString("Command received--processing");
  // Clears what an earlier display test left on the screen. It has to come before the command,
  // which may set both anew.
  s_state.s32DisplaySplash = 0;
  s_state.s32DisplayColor = -1;
  // Ends the data at the received length. For a command without data the length is 0, so it starts
  // with an empty string and not with old text.
  s_acBuffer[s_nData] = '\0';
  s_bLastResult = s_tLookupCommand[s_nRow].pFunction(reinterpret_cast<U8*>(s_acBuffer));
  T_INLINETEST_vPublishScreen();  // whatever the command changed is what the layer shows now
  // Guarantees an end within the buffer whatever the command wrote.
  s_acBuffer[INLINETEST_BUFFER_SIZE - 1] = '\0';
  // An empty buffer still sends a bare line end, which is all the station gets from commands that
  // clear their data.
  T_INLINETEST_vSendString(s_acBuffer);
  s_acBuffer[0] = '\0';
  s_nData = 0;
}

}  // namespace

// ---------------------------------------------------------------- public
ERC T_INLINETEST_eSendWait(MBOX mbox, void* pMessage, PRIORITY priority, SEMA sema, U32 ticks) {
  // A ticks value of 0 means waiting without a limit, not returning at once.
  return ticks == 0 ? INSTRUMENTS_SEAM(L_MBOX_SendWait)(mbox, pMessage, priority, sema)
                    : INSTRUMENTS_SEAM(L_MBOX_SendWaitTicks)(mbox, pMessage, priority, sema, ticks);
}
void T_INLINETEST_vFatal(const char* pcText) {
  INSTRUMENTS_SEAM(ERROR_error)(__FILE__, __LINE__, pcText);
  INSTRUMENTS_SEAM(U_RESET_vReset)(FALSE, FALSE);
}
void T_INLINETEST_vTimerStart(U32 u32FirstMs, U32 u32RepeatMs) {
  // A repeat of 0 is used for the keypad test's single time-out; the display, backlight and buzzer
  // tests repeat every 500 ms. Every tick arrives as SEMA_TIMER_SONAR_TEST, whichever test is
  // running.
  if (s_pUpdateTimer != nullptr) INSTRUMENTS_SEAM(L_TIMER_Start)(s_pUpdateTimer, u32FirstMs, u32RepeatMs, SEMA_TIMER_SONAR_TEST);
}
void T_INLINETEST_vTimerStop(void) {
  if (s_pUpdateTimer != nullptr) INSTRUMENTS_SEAM(L_TIMER_Stop)(s_pUpdateTimer);
}
// This is the task's live state. The layer draws from the separate copy made by
// T_INLINETEST_vPublishScreen, so a change made here shows only after publishing.
T_INLINETEST_STATE* T_INLINETEST_pState(void) { return &s_state; }

void T_INLINETEST_vReset(void) {
  // Sets everything to its default first; the lines below give the fields that must not start at
  // zero. bInInlineTest is FALSE again, so the next connect request is accepted.
  s_state = T_INLINETEST_STATE{};
  snprintf(s_state.acStartingTest, sizeof s_state.acStartingTest, "%s", WAITING_TEXT);
  s_state.s32DisplayColor = -1;
  s_state.s32TimeBetweenPingsMs = 500;
  s_state.s32TxPower = 3;
  s_state.s32TxCycles = 40;
  s_eRxState = RX_WAIT_PREFIX;
  s_nRow = -1;
  s_nData = 0;
  s_acBuffer[0] = '\0';
  s_bLastResult = TRUE;
  // The slot and the flag are cleared together, as in T_INLINETEST_vReleaseRecieveQueue.
  s_aWaitList[5] = 0;
  s_bReadingPort.store(false);
  H_INLINETEST_vResetBackLightCycle();
  T_INLINETEST_vResetSonar();
  // Comes last so that the drawing side gets the finished state.
  T_INLINETEST_vPublishScreen();
}

void T_INLINETEST_vSendString(const char* pcText) {
  // The view task sends the keypad prompts while this task answers keys and frames: each line
  // goes out whole.
  static std::mutex s_lineMutex;
  std::lock_guard<std::mutex> lock(s_lineMutex);
  // Bounds the read even for text without an end; anything beyond the buffer size is not sent.
  const size_t n = strnlen(pcText, INLINETEST_BUFFER_SIZE);
  if (n > 0) INSTRUMENTS_SEAM(U_UART_bTransmitData)(2, pcText, static_cast<int>(n));
  INSTRUMENTS_SEAM(U_UART_bTransmitData)(2, "\r\n", 2);
}

void T_INLINETEST_vGrabRecieveQueue(void) {
  // Opens the receive path in both places: the slot lets the task wake on received characters, the
  // flag lets it read them. With only one set, no character would be taken.
  s_aWaitList[5] = SEMA_QUEUE_RX2;
  s_bReadingPort.store(true);
}
void T_INLINETEST_vReleaseRecieveQueue(void) {
  s_aWaitList[5] = 0;
  s_bReadingPort.store(false);
}
BOOLEAN T_INLINETEST_bReadingPort(void) { return s_bReadingPort.load(); }

void T_INLINETEST_vStart(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, __func__, static_cast<long>(syscall(SYS_gettid)));
  // The test layer draws the copy the task publishes under RES_INLINETEST (its draw lock).
  U_VIEW_bNameDrawLock(T_INLINETEST_vDrawTestLayer, RES_INLINETEST);
  T_INLINETEST_vReset();
  // TRUE is taken to mean that "TTST" was already there, so another task holds the registration
  // and going on would split the messages.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TTST"), M_INLINETEST, P_TESTMODE, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES)) {
    T_INLINETEST_vFatal("Somebody else registered the Inline Test Task Maibox");
  }
  s_state.acLastKeyAction[0] = '\0';
  s_state.acPrevKeyAction[0] = '\0';
  // Until the station connects, a "?" on port 2 is what raises SEMA_TEST_CONNECT and so starts
  // T_INLINETEST_vConnect.
  INSTRUMENTS_SEAM(U_UART_bRegisterForChannel)(2, '?', SEMA_TEST_CONNECT);
  // Keeps the first timer if the start runs again; T_INLINETEST_vReset leaves the pointer alone.
  if (s_pUpdateTimer == nullptr) {
    s_pUpdateTimer = L_TIMER_Allocate();
    if (s_pUpdateTimer == nullptr) T_INLINETEST_vFatal("NO TIMERS");
  }
  U32 u32Passed = 0;
  // The passed-test bits survive from earlier runs if the item exists; otherwise it is created
  // with 0.
  if (!H_DATABASE_bFetchU32(FCID("STTP"), &u32Passed, nullptr, nullptr)) {
    H_DATABASE_bUpdateEverythingU32(FCID("STTP"), 0, P_TESTMODE, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    u32Passed = 0;
  }
  s_state.u32PassedTests = u32Passed;
  T_INLINETEST_vPublishScreen();
}

void T_INLINETEST_vMain(void) {
  T_INLINETEST_vStart();
  for (;;) {
    // One wake-up is handled to its end before the next wait, so commands, keys and ticks never
    // overlap within this task, and a slow command delays the others.
    const SEMA sema = L_SEMA_WaitMultiple(s_aWaitList);
    T_INLINETEST_vHandleSemaphore(sema);
  }
}

void T_INLINETEST_vHandleSemaphore(SEMA sema) {
  switch (sema) {
    case SEMA_MBOX_INLINETEST: {
      // Empties the mailbox on each wake-up, so several messages behind one signal are not left
      // lying.
      void* pMessage;
      while ((pMessage = L_MBOX_Receive(M_INLINETEST)) != nullptr) T_INLINETEST_vHandleMessage(pMessage);
      break;
    }
    case SEMA_TEST_CONNECT:
      T_INLINETEST_vConnect();
      break;
    case SEMA_TIMER_SONAR_TEST:
      T_INLINETEST_vTimerTick();
      break;
    case SEMA_QUEUE_RX2:
      // A signal raised before the port was released may still arrive afterwards; the flag makes
      // it do nothing.
      if (s_bReadingPort.load()) T_INLINETEST_vHandleReceive();
      break;
    default:
      break;
  }
}

// Takes over the message: it is released at the end for every command, unknown ones included, so
// the handlers must not keep a pointer to it.
void T_INLINETEST_vHandleMessage(void* pMessage) {
  const auto* pGeneric = static_cast<const GENERIC_MESSAGE*>(pMessage);
  if (pGeneric->Cmd == CMD_ID_KEY_CHANGE) {
    s_vHandleKey(static_cast<const MSG_KEY_CHANGE*>(pMessage));
    s_vRedraw();
  } else if (pGeneric->Cmd == CMD_ID_RUN_SYSTEM) {
    U32 u32State = 0;
    if (H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr) && u32State == STATE_BURN_IN) {
      H_INLINETEST_bVerifyMapChecksums(MAP_CHECKSUM_LIST);
    }
  }
  H_MEMORY_vDumpMail(pMessage);
}

void T_INLINETEST_vConnect(void) {
  // Connecting is done once; later requests are dropped. This also absorbs a leftover signal from
  // T_INLINETEST_bClearUserInfo, which waits on the same semaphore.
  if (s_state.bInInlineTest) return;
  const U32 u32Start = H_INLINETEST_u32Millis();
  s_state.bInInlineTest = TRUE;
  // Answers before the slow steps below, which can take a long time.
  T_INLINETEST_vSendString("#ACK");
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_INLINE_TEST, P_TESTMODE);
  // The wait that follows has no time-out: if the coprocessor never reports ready, this is the
  // last line the station sees.
  T_INLINETEST_vSendString("Waiting for Coprocessor");
  while (!INSTRUMENTS_SEAM(H_COPROC_bCoprocessorReady)()) INSTRUMENTS_SEAM(L_CLOCK_Sleep)(100);
  T_INLINETEST_vSendString("Coprocessor Ready");
  T_NMEA_vResetGPS(NMEA_RESET_FACTORY, ID_INTERNAL_GPS);
  T_NMEA_vResetGPS(NMEA_RESET_FACTORY, ID_INTERNAL_GPS);
  // The two masks together cover 16 key bits. Bit 0 is registered on its own because it is not to
  // be treated as a cursor key.
  INSTRUMENTS_SEAM(U_KEYBOARD_bRegisterKeys)(M_INLINETEST, 0xFFFE, KEY_CHANGE, FALSE, FALSE, CURSOR_4, REGISTER_DIAGNOSTIC);
  INSTRUMENTS_SEAM(U_KEYBOARD_bRegisterKeys)(M_INLINETEST, 0x1, KEY_CHANGE, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIAGNOSTIC);
  if (INSTRUMENTS_SEAM(U_WSTRING_bIsUnicodeLanguage)()) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_TESTMODE);
    MULTI_FETCH_CONTROL_STRUCTURE control{};
    // Items whose name starts with "T" hold task mailboxes, as "TTST" does for this task, so the
    // loop reaches the registered tasks after the language change. This task's own copy is simply
    // released by T_INLINETEST_vHandleMessage.
    control.cMatch = 'T';
    while (H_DATABASE_bFetchNextBeginningWith(&control)) {
      const MBOX mbox = static_cast<MBOX>(control.data.u32Val);
      if (mbox == M_KEYB) continue;
      auto* pMessage = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
      pMessage->Cmd = CMD_ID_RESET_POS;
      // A message that was not queued still belongs to the sender; one that was queued is the
      // receiver's to release.
      if (INSTRUMENTS_SEAM(L_MBOX_Send)(mbox, pMessage, 3, 0) != 0) H_MEMORY_vFree(pMessage);
    }
  }
  if (!INSTRUMENTS_SEAM(U_VIEW_bRegisterLayer)(T_INLINETEST_vDrawTestLayer, IN_LINE_TEST_LAYER, USED_BY_NONE, 0, 0, TRUE, nullptr,
                                 nullptr, nullptr)) {
    T_INLINETEST_vFatal("Unable to register IN_LINE_TEST_LAYER");
  }
  // Switched only after the layer is registered, so that the current view never names a layer that
  // does not exist yet.
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), IN_LINE_TEST_LAYER, P_TESTMODE);
  INSTRUMENTS_SEAM(L_SEMA_Signal)(SEMA_CLEAR_ALARMS);
  T_INLINETEST_vSendString("Shutting down Tasks");
  while (!s_bItemExists("TSMG")) INSTRUMENTS_SEAM(L_CLOCK_Sleep)(1);
  static const MBOX s_aStopped[] = {M_PING, M_PROCESS, M_HISTORY, M_SOUNDMESH_LIVE, M_VECTRO, M_MMC};
  // One task at a time, because all of them answer on the same semaphore. A task that stays silent
  // costs 1000 ticks and does not stop the sequence, so the six cost at most 6000.
  for (MBOX mbox : s_aStopped) s_vSendAndWait(mbox, CMD_ID_SHUTDOWN, SEMA_SONAR_SHUTDOWN, 1000);
  // The chart task is ended only while it cannot hold any of these locks.
  s_vChartCacheLock(TRUE);
  L_MUTEX_LockWait(RES_FS_FOP);
  L_MUTEX_LockWait(RES_NAND_HDWR);
  L_MUTEX_LockWait(RES_MMC_HDWR);
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  L_MUTEX_LockWait(RES_DATABASE);
  // A terminated task never gives back a lock. Holding all six here proves that the chart task has
  // none; otherwise the next user of the file system, cards or database could wait for ever.
  INSTRUMENTS_SEAM(L_TASK_Terminate)(TASK_CHARTTASK);
  // Released in the reverse order of taking.
  L_MUTEX_Unlock(RES_DATABASE);
  L_MUTEX_Unlock(RES_CHART_IMAGES);
  L_MUTEX_Unlock(RES_MMC_HDWR);
  L_MUTEX_Unlock(RES_NAND_HDWR);
  L_MUTEX_Unlock(RES_FS_FOP);
  s_vChartCacheLock(FALSE);
  while (!s_bItemExists("TNME")) INSTRUMENTS_SEAM(L_CLOCK_Sleep)(5);
  s_vSendAndWait(M_NMEA, CMD_ID_RUN_SYSTEM, SEMA_SONAR_SHUTDOWN, 1000);
  INSTRUMENTS_SEAM(L_TASK_SetPriority)(TASK_NMEATASK, 2);
  // Tells the NMEA task directly that the view is now the test layer, in the form of an ordinary
  // "CVEW" change.
  auto* pNew = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
  pNew->Header.Cmd = CMD_ID_NEW_DATA;
  pNew->FourCharId = FCID("CVEW");
  pNew->dbValue = DB_VALUE_U32(IN_LINE_TEST_LAYER);
  pNew->bValid = TRUE;
  if (INSTRUMENTS_SEAM(L_MBOX_Send)(M_NMEA, pNew, 1, 0) != 0) H_MEMORY_vFree(pNew);
  T_INLINETEST_vSendString("All Conflicting tasks shut down");
  INSTRUMENTS_SEAM(L_TASK_SetPriority)(TASK_UARTTASK, 1);
  // From here the closing commands store their results and answer the station; without this value
  // they only change the screen.
  s_state.eTestControl = PC_DRIVEN_TEST;
  INSTRUMENTS_SEAM(U_UART_bRegisterForChannel)(2, 0, -1);
  INSTRUMENTS_SEAM(U_UART_bRegisterForChannel)(3, 0, -1);
  s_vRedraw();
  // Near the end on purpose: received characters are parsed only from here on, when the
  // conflicting tasks have been told to stop and the layer is in place.
  T_INLINETEST_vGrabRecieveQueue();
  char acReady[64];
  // Milliseconds become seconds with six decimals: 4250 ms prints as 4.250000.
  snprintf(acReady, sizeof acReady, "Unit Ready for Test--%f seconds",
           static_cast<double>(H_INLINETEST_u32Millis() - u32Start) * 0.001);
  T_INLINETEST_vSendString(acReady);
}

// Takes one character at a time and keeps its place between calls, so a frame may arrive in
// pieces. For "#t8,60,5,2000" and CR, "t" finds row 9, the text "8,60,5,2000" is collected and the
// CR runs T_INLINETEST_bRunTest.
void T_INLINETEST_vFeed(U8 u8Character) {
  switch (s_eRxState) {
    case RX_WAIT_PREFIX:
      // Everything else between frames is dropped, such as the LF that follows a CR.
      if (u8Character == '#') {
        s_nData = 0;
        s_acBuffer[0] = '\0';
        s_eRxState = RX_WAIT_COMMAND;
      }
      break;
    case RX_WAIT_COMMAND:
      // An unknown letter abandons the frame. A second "#" counts as an unknown letter, so "##t"
      // is ignored as a whole.
      s_eRxState = RX_WAIT_PREFIX;
      for (int r = 0; r < 15; r++) {
        if (s_tLookupCommand[r].u8FunctionCode == u8Character) {
          s_nRow = r;
          s_eRxState = s_tLookupCommand[r].bHasData ? RX_WAIT_DATA : RX_WAIT_CR;
        }
      }
      break;
    case RX_WAIT_DATA:
      if (u8Character == '\r' || u8Character == '\n') {
        s_eRxState = RX_WAIT_PREFIX;
        s_vProcess();
      } else if (s_nData < INLINETEST_MAX_DATA) {
        s_acBuffer[s_nData++] = static_cast<char>(u8Character);
        s_acBuffer[s_nData] = '\0';
      } else {
        // The data is full: the character that did not fit is lost, the command runs with what was
        // collected, and the rest of the line is skipped up to the next "#".
        s_eRxState = RX_WAIT_PREFIX;
        s_vProcess();
      }
      break;
    case RX_WAIT_CR:
      s_eRxState = RX_WAIT_PREFIX;
      // Anything but a line end cancels the command, so "#cx" clears nothing.
      if (u8Character == '\r' || u8Character == '\n') {
        s_nData = 0;
        s_vProcess();
      }
      break;
  }
}

void T_INLINETEST_vHandleReceive(void) {
  U16 u16Element = 0;
  // The flag is asked again for each character, so reading ends as soon as the port is released.
  while (s_bReadingPort.load() && L_QUEUE_Get(Q_RECEIVE_UART2, &u16Element) == 0) {
    // Queue elements are 16 bits wide; the character is the low byte.
    T_INLINETEST_vFeed(static_cast<U8>(u16Element & 0xFF));
  }
  if (!s_bLastResult) {
    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_POINT_OF_SALE, P_TESTMODE);
    T_INLINETEST_vReleaseRecieveQueue();
  }
}

void T_INLINETEST_vTimerTick(void) {
  switch (s_state.eCurrentTest) {
    case TESTING_KEYPAD:
      // The keypad timer runs once, so this line is sent once. The test itself stays current and
      // keys still count.
      T_INLINETEST_vSendString("Fail--Timeout occured");
      break;
    case TESTING_DISPLAY:
      s_state.s32DisplayNextColor++;
      s_vRedraw();
      s_vRedraw();
      break;
    case TESTING_BACK_LIGHT:
      H_INLINETEST_u32TestBackLight();
      // May fall below zero while the operator waits; the key handler only asks whether it is less
      // than 1.
      s_state.s32BacklightLevelCount--;
      break;
    case TESTING_BUZZER:
      INSTRUMENTS_SEAM(L_SEMA_Signal)(SEMA_FISH_ALARM_LARGE);
      break;
    case TESTING_SONAR:
      T_INLINETEST_vSonarTick();
      break;
    default:
      break;
  }
  s_vRedraw();
}

// ---------------------------------------------------------------- commands
BOOLEAN T_INLINETEST_bWriteDatabaseItem(U8* pu8Data) {
  const char* pcData = reinterpret_cast<const char*>(pu8Data);
  // The item name takes exactly four characters; shorter data has no complete name.
  if (strnlen(pcData, 4) < 4) {
    s_vReply(pu8Data, "#NAK");
    return TRUE;
  }
  // The first character goes into the lowest byte: "ABCD" gives 0x44434241.
  const FOURCHARID id = static_cast<FOURCHARID>(pu8Data[0]) | static_cast<FOURCHARID>(pu8Data[1]) << 8 |
                        static_cast<FOURCHARID>(pu8Data[2]) << 16 | static_cast<FOURCHARID>(pu8Data[3]) << 24;
  // Index 4 is a separator and is not looked at: "ABCD 12" and "ABCD=12" both write 12. With the
  // name alone the value is 0.
  const char* pcValue = strlen(pcData) >= 5 ? pcData + 5 : "";
  const U32 u32Value = static_cast<U32>(strtol(pcValue, nullptr, 10));
  H_DATABASE_bUpdateValueU32(id, u32Value, P_TESTMODE);
  U32 u32Back = 0;
  // Reading the item back decides the answer, so a value the database did not take over gives
  // "#NAK" and raises no NVRAM update.
  if (H_DATABASE_bFetchU32(id, &u32Back, nullptr, nullptr) && u32Back == u32Value) {
    INSTRUMENTS_SEAM(L_SEMA_Signal)(SEMA_NVRAM_UPDATE);
    s_vReply(pu8Data, "#ACK");
  } else {
    s_vReply(pu8Data, "#NAK");
  }
  return TRUE;
}

BOOLEAN T_INLINETEST_bReadDatabaseItem(U8* pu8Data) {
  if (strnlen(reinterpret_cast<const char*>(pu8Data), 4) < 4) {
    s_vReply(pu8Data, "#NAK");
    return TRUE;
  }
  const FOURCHARID id = static_cast<FOURCHARID>(pu8Data[0]) | static_cast<FOURCHARID>(pu8Data[1]) << 8 |
                        static_cast<FOURCHARID>(pu8Data[2]) << 16 | static_cast<FOURCHARID>(pu8Data[3]) << 24;
  U32 u32Value = 0;
  if (!H_DATABASE_bFetchU32(id, &u32Value, nullptr, nullptr)) {
    s_vReply(pu8Data, "#NAK");
  } else {
    // Printed as a signed number: 0xFFFFFFFF comes back as -1.
    snprintf(reinterpret_cast<char*>(pu8Data), INLINETEST_BUFFER_SIZE, "%d", static_cast<S32>(u32Value));
  }
  return TRUE;
}

BOOLEAN T_INLINETEST_bClearUserInfo(U8* pu8Data) {
  U32 u32Nvram = 0;
  // "TNVR" holds the mailbox to write to. If it is missing nothing is cleared, and the station
  // still gets "#ACK".
  if (H_DATABASE_bFetchU32(FCID("TNVR"), &u32Nvram, nullptr, nullptr)) {
    // Static because the message carries only its address, so the block must stay valid for as
    // long as the receiver may read it.
    static PERSONALIZATION_DATA_BLOCK s_zero;
    memset(&s_zero, 0, sizeof s_zero);
    auto* pMessage = static_cast<MSG_WRITE_PERSONALIZED*>(H_MEMORY_pvCalloc(1, sizeof(MSG_WRITE_PERSONALIZED)));
    pMessage->Header.Cmd = CMD_ID_WRITE_PERSONALIZED;
    pMessage->pPersonData = &s_zero;
    // With 0 ticks this waits until the write is acknowledged, and only then are the tracks,
    // waypoints and routes deleted.
    if (T_INLINETEST_eSendWait(static_cast<MBOX>(u32Nvram), pMessage, 3, SEMA_TEST_CONNECT, 0) == 0) {
      H_MEMORY_vFree(pMessage);
    }
    INSTRUMENTS_SEAM(T_NAV_vDeleteAllTracksWaypointsRoutes)(TRUE);
  }
  s_vReply(pu8Data, "#ACK");
  return TRUE;
}

BOOLEAN T_INLINETEST_bReturnSoftwareVersion(U8* pu8Data) {
  char* pcData = reinterpret_cast<char*>(pu8Data);
  // The names are compared from the second character, so the first is a free separator, as in "#v
  // fs". Testing for empty data first keeps pcData + 1 inside the string. Data matching none of
  // the names goes back unchanged.
  if (pcData[0] == '\0' || !isprint(static_cast<unsigned char>(pcData[0])) || strcmp(pcData + 1, "app") == 0) {
    const VERSION_INFO* pVersion = VERSION_pversion_infoGetCurrentVersion();
    snprintf(pcData, INLINETEST_BUFFER_SIZE, "app version %.40s", reinterpret_cast<const char*>(pVersion->version));
  } else if (strcmp(pcData + 1, "fs") == 0) {
    // Starts empty because the result of the query is not checked; without a version the reply is
    // just the title.
    char acVersion[256] = "";
    INSTHOST_bKernelVersion(acVersion, sizeof acVersion);
    snprintf(pcData, INLINETEST_BUFFER_SIZE, "root_fs version %s", acVersion);
  } else if (strcmp(pcData + 1, "spi") == 0) {
    U_INLINETEST_vBootLoaderVersion(pcData, 61);
  }
  return TRUE;
}

BOOLEAN T_INLINETEST_bResetGps(U8* pu8Data) {
  T_NMEA_vResetGPS(NMEA_RESET_FACTORY, ID_INTERNAL_GPS);
  INSTRUMENTS_SEAM(L_CLOCK_Sleep)(500);
  T_NMEA_vResetGPS(NMEA_RESET_FACTORY, ID_INTERNAL_GPS);
  s_vReply(pu8Data, "GPS Reset");
  return TRUE;
}

BOOLEAN T_INLINETEST_bHandleScratchNVR(U8* pu8Data) {
  pu8Data[0] = '\0';
  // Before the station has connected, nothing is erased and the reply is empty.
  if (!s_state.bInInlineTest) return TRUE;
  s_state.eCurrentTest = WAITING_FOR_TEST;
  snprintf(s_state.acStartingTest, sizeof s_state.acStartingTest, "Erasing NVR");
  T_INLINETEST_vPublishScreen();  // shown while the erase runs
  // Leaves the drawing side a moment to show the text before the tasks are shut down.
  INSTRUMENTS_SEAM(L_CLOCK_Sleep)(10);
  // The serial channel task stays too: without it the station would never get this answer,
  // nor could it send the exit that ends the test.
  static const FOURCHARID s_aKeep[] = {FCID("TTST"), FCID("TVUE"), FCID("TDSP"), FCID("TURT"), 0};
  // The tasks go before the erase, so that none of those stopped can write its old data back into
  // the cleared store. The zero ends the list of those kept.
  INSTRUMENTS_SEAM(U_SHUTDOWN_vShutdown)(s_aKeep);
  INSTRUMENTS_SEAM(H_NVRAM_bScratchNVR)(H_NVRAM_SCRATCH_CODE1, H_NVRAM_SCRATCH_CODE2);
  INSTRUMENTS_SEAM(T_NAV_NVRAM_vErase)();
  INSTRUMENTS_SEAM(T_NAV_NVRAM_vInit)();
  INSTRUMENTS_SEAM(T_NVRAM_vInitHardware)();
  // Has to follow the erase and both set-ups, so that it covers what they wrote.
  INSTRUMENTS_SEAM(H_NVRAM_vFlashWriteBack)();
  snprintf(s_state.acStartingTest, sizeof s_state.acStartingTest, "NVR Erased");
  s_vRedraw();
  return TRUE;
}

BOOLEAN T_INLINETEST_bStopPing(U8* pu8Data) {
  // Stops the ticks of whichever test is running; eCurrentTest stays, so its screen stays too.
  T_INLINETEST_vTimerStop();
  pu8Data[0] = '\0';
  return TRUE;
}

BOOLEAN T_INLINETEST_bExitTest(U8* pu8Data) {
  // Sent from here because the shutdown below comes before s_vProcess would send a reply.
  T_INLINETEST_vSendString("#ACK");
  pu8Data[0] = '\0';
  // The station gets its "#ACK" before the program ends: at most one second for the port to
  // send what is queued.
  for (int i = 0; i < 100 && !s_bTransmitDrained(2); i++) INSTRUMENTS_SEAM(L_CLOCK_Sleep)(10);
  INSTRUMENTS_SEAM(H_SHUTDOWN_vShutdown)();
  // If the shutdown returns, FALSE makes T_INLINETEST_vHandleReceive set STATE_POINT_OF_SALE and
  // release the port.
  return FALSE;
}

// Only stores the text; s_vProcess publishes it afterwards. The buffer is not touched, so the
// station gets its message back as the reply.
BOOLEAN T_INLINETEST_bDisplayMsg(U8* pu8Data) {
  const char* pcData = reinterpret_cast<const char*>(pu8Data);
  if (pcData[0] == '\0') {
    snprintf(s_state.acStartingTest, sizeof s_state.acStartingTest, "%s", WAITING_TEXT);
  } else {
    // At most 199 characters and the end.
    snprintf(s_state.acStartingTest, sizeof s_state.acStartingTest, "%s", pcData);
  }
  return TRUE;
}

BOOLEAN T_INLINETEST_bChecksumMaps(U8* pu8Data) {
  H_INLINETEST_bVerifyMapChecksums(MAP_CHECKSUM_LIST);
  // The reply is empty whether the files matched or not.
  pu8Data[0] = '\0';
  return TRUE;
}

BOOLEAN T_INLINETEST_bLinuxCommand(U8* pu8Data) {
  char* pcData = reinterpret_cast<char*>(pu8Data);
  log_me("Trying system command %s", pcData);
  // Words at blanks, at most 16, handed to the host's command seam: no shell, no expansion.
  const char* apcArgv[17];
  int nWords = 0;
  bool bTooMany = false;
  char* pcSave = nullptr;
  // Cuts the buffer in place, and the words point into it. The reply may therefore only be written
  // once the command has run.
  for (char* pcWord = strtok_r(pcData, " \t", &pcSave); pcWord != nullptr; pcWord = strtok_r(nullptr, " \t", &pcSave)) {
    // A seventeenth word refuses the whole line, since running it without its last words could do
    // something else.
    if (nWords == 16) {
      bTooMany = true;
      break;
    }
    apcArgv[nWords++] = pcWord;
  }
  apcArgv[nWords] = nullptr;
  // Stays -1 for an empty or refused line, which is then reported as an error.
  int nStatus = -1;
  if (nWords > 0 && !bTooMany) nStatus = INSTRUMENTS_SEAM(HOST_CMD_iRun)(apcArgv);
  if (nStatus != 0) {
    log_me("syscmd failed! %s", nStatus < 0 ? strerror(errno) : "nonzero exit status");
    s_vReply(pu8Data, "Error in system command!");
  } else {
    s_vReply(pu8Data, "Command Completed Successfully!");
  }
  return TRUE;
}

BOOLEAN T_INLINETEST_bLinuxGPUCheck(U8* pu8Data) {
  struct stat st;
  // Looks only for the device's entry in sysfs; the device itself is not tried.
  s_vReply(pu8Data, HOSTFS_stat("/sys/devices/platform/sgx", &st) == 0 ? "GPU present" : "No GPU");
  return TRUE;
}

BOOLEAN T_INLINETEST_bCustomScreen(U8*) { return TRUE; }

BOOLEAN T_INLINETEST_bReadEfuse(U8* pu8Data) {
  char* pcData = reinterpret_cast<char*>(pu8Data);
  if (strcmp(pcData, "1") == 0 || strcmp(pcData, "2") == 0) {
    const bool bOtp = pcData[0] == '1';
    U8 au8Frame[16];
    // An empty payload makes the frame a request for data. bOtp picks the message, and later the
    // matching answer.
    const size_t n = T_NMEA_nUbxFrame(bOtp ? 0x06 : 0x0A, bOtp ? 0x41 : 0x0D, nullptr, 0, au8Frame, sizeof au8Frame);
    INSTRUMENTS_SEAM(U_UART_bTransmitData)(1, reinterpret_cast<const char*>(au8Frame), static_cast<int>(n));
    // Time for the receiver to answer before the collected data is read.
    INSTRUMENTS_SEAM(L_CLOCK_Sleep)(50);
    T_NMEA_vGetEfuseData(pcData, INLINETEST_BUFFER_SIZE, bOtp ? 1 : 2);
  } else if (strcmp(pcData, "3") == 0) {
    auto* pMessage = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    pMessage->Cmd = CMD_ID_PROGRAM_EFUSE;
    // Stays in force if the NMEA task does not answer within 5000 ticks or answers with an unknown
    // code.
    const char* pcText = "Something went horribly wrong with E-fuse Programming\r\n";
    if (T_INLINETEST_eSendWait(M_NMEA, pMessage, 1, SEMA_USER_TEST, 5000) == 0) {
      // The receiver puts its result into the Cmd field of the same message, so it must be read
      // before the message is freed.
      switch (static_cast<U32>(pMessage->Cmd)) {
        case 2:
          pcText = "Programing E-fuse successful, Resetting uBlox\r\n";
          break;
        case 1:
          pcText = "Programing E-fuse Failure\r\n";
          break;
        case 0:
          pcText = "GPS not ready for E-fuse Programming\r\n";
          break;
        default:
          break;
      }
      H_MEMORY_vFree(pMessage);
    }
    s_vReply(pu8Data, pcText);
  }
  return TRUE;
}

void T_INLINETEST_vRunTestsPassed(U8* pu8Data) {
  if (s_state.eTestControl == PC_DRIVEN_TEST) {
    U32 u32Passed = 0;
    H_DATABASE_bFetchU32(FCID("STTP"), &u32Passed, nullptr, nullptr);
    // Adds the mark for the finished run and keeps the bits already stored; with no item the fetch
    // leaves 0 to start from.
    u32Passed |= 0x40000000u;
    H_DATABASE_bUpdateEverythingU32(FCID("STTP"), u32Passed, P_TESTMODE, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    s_state.u32PassedTests = u32Passed;
    INSTRUMENTS_SEAM(L_SEMA_Signal)(SEMA_NVRAM_UPDATE);
    s_vStoreSonarData();
    s_vReply(pu8Data, "#ACK");
  }
  s_state.eCurrentTest = TESTING_FINISHED_PASS;
}

void T_INLINETEST_vRunTestsFailed(U8* pu8Data) {
  if (s_state.eTestControl == PC_DRIVEN_TEST) {
    INSTRUMENTS_SEAM(L_SEMA_Signal)(SEMA_NVRAM_UPDATE);
    // The limits are stored after a failed run as well; the bits in "STTP" are left as they are.
    s_vStoreSonarData();
    s_vReply(pu8Data, "#NAK");
  }
  s_state.eCurrentTest = TESTING_FINISHED_FAIL;
}

void T_INLINETEST_vMSSTestResults(U32 u32Result, U32 u32Position) {
  char acText[48];
  switch (u32Result) {
    case 1:
      T_INLINETEST_vSendString("PASS");
      break;
    case 2:
      T_INLINETEST_vSendString("FAILED - timeout");
      break;
    case 3:
      T_INLINETEST_vSendString("FAILED - not enough parameters");
      break;
    case 4:
      T_INLINETEST_vSendString("FAILED - FAULT or OVERTEMP");
      break;
    // Code 5 is a position report, not a verdict. Codes outside 1 to 5 send nothing.
    case 5:
      snprintf(acText, sizeof acText, "Encoder Count = %d", static_cast<int>(u32Position));
      T_INLINETEST_vSendString(acText);
      break;
    default:
      break;
  }
}

BOOLEAN T_INLINETEST_bRunTest(U8* pu8Data) {
  char* pcData = reinterpret_cast<char*>(pu8Data);
  // Read while the data is still whole: the test number picks the branch, and only the branch
  // decides whether the fields are cut as numbers or as text.
  const int nTest = s_nField(pcData);
  int anF[MAX_FIELDS] = {};
  // Cuts the buffer and makes the test current. It must run before s_eMeasure, whose first step
  // publishes the screen.
  auto numeric = [&] {
    s_vNumericFields(pcData, anF);
    s_state.eCurrentTest = static_cast<TEST_TYPE>(anF[0]);
  };
  // Limits written through this reference stay until "finished" stores them as part of the sonar
  // data block.
  V3_TEST_PARAMETERS& p = s_state.testParams;
  switch (nTest) {
    case TESTING_KEYPAD: {
      s_state.eTestResult = PENDING;
      T_INLINETEST_vTimerStop();
      numeric();
      s_state.eCurrentKey = 0;
      const U32 u32Limit = s_u32Limit(anF[1]);
      // One single time-out for all keys: "1,30000" allows 30 seconds, a missing or tiny value 2
      // seconds.
      T_INLINETEST_vTimerStart(u32Limit == 0 ? 2000 : u32Limit, 0);
      s_vRedraw();
      pcData[0] = '\0';
      break;
    }
    case TESTING_DISPLAY: {
      T_INLINETEST_vTimerStop();
      s_state.eTestResult = PENDING;
      numeric();
      s_state.s32DisplayNextColor = 5;
      if (anF[1] == 0) {
        s_state.s32DisplayColor = -1;
        s_state.s32DisplaySplash = 0;
      } else if (anF[1] == 1) {
        s_state.s32DisplaySplash = 1;
        s_state.s32DisplayColor = -1;
      } else if (anF[1] == 2) {
        s_state.s32DisplaySplash = 0;
        // Packs red, green and blue into 5, 6 and 5 bits. 255, 128, 0 gives 0xF800 + 0x400 + 0 =
        // 0xFC00.
        s_state.s32DisplayColor = ((anF[2] & 0xF8) << 8) + ((anF[3] & 0xFC) << 3) + ((anF[4] >> 3) & 0x1F);
      }
      // Only the running colour cycle needs ticks; the splash and a fixed colour stand still.
      if (anF[1] == 0) T_INLINETEST_vTimerStart(500, 500);
      pcData[0] = '\0';
      break;
    }
    case TESTING_CONTRAST:
      s_vRedraw();
      pcData[0] = '\0';
      break;
    case TESTING_BACK_LIGHT:
      s_state.eTestResult = PENDING;
      T_INLINETEST_vTimerStop();
      numeric();
      s_state.s32BacklightLevelCount = anF[1] != 0 ? 3 : 0;
      T_INLINETEST_vTimerStart(500, 500);
      break;
    case TESTING_BUZZER:
      s_state.eTestResult = PENDING;
      T_INLINETEST_vTimerStop();
      numeric();
      T_INLINETEST_vTimerStart(500, 500);
      break;
    case TESTING_SONAR:
      // Cuts the fields without making the test current, so a refused start does not change
      // eCurrentTest here.
      s_vNumericFields(pcData, anF);
      if (T_INLINETEST_bStartSonarTest(anF)) {
        pcData[0] = '\0';
      } else {
        s_vReply(pu8Data, "#NAK");
      }
      break;
    case TEST_SONAR_TUNING: {
      s_vNumericFields(pcData, anF);
      char acReply[INLINETEST_BUFFER_SIZE];
      if (T_INLINETEST_bSonarTuning(anF, acReply, sizeof acReply)) {
        s_vReply(pu8Data, acReply);
      } else {
        s_vReply(pu8Data, "#NAK");
      }
      break;
    }
    case TESTING_SPEED: {
      s_state.eTestResult = PENDING;
      numeric();
      // The station sends maximum, minimum, time-out: "8,60,5,2000" accepts 5 to 60 and retries
      // for 2 seconds. Mind the argument order below: speed and temperature take the minimum
      // first, battery and GPS the maximum.
      p.s16MaxSpeed = s_s16(anF[1]);
      p.s16MinSpeed = s_s16(anF[2]);
      const TEST_RESULT e = s_eMeasure(anF[3], [&] {
        return H_INLINETEST_eTestSpeed(&s_state.u32DisplayValue, p.s16MinSpeed, p.s16MaxSpeed);
      });
      s_state.eTestResult = e;
      // No reading at all has its own text, and the test stays current just as after a failure.
      if (e == PENDING) {
        s_vReply(pu8Data, "Paddle Wheel Test --No speed detected");
      } else {
        if (e == PASS) s_state.eCurrentTest = WAITING_FOR_TEST;
        s_vValueReply(pu8Data, "Paddle Wheel Test ", e);
      }
      s_vRedraw();
      break;
    }
    case TESTING_TRANSDUCER_WATER_TEMPERATURE:
    case TESTING_SPEED_WATER_TEMPERATURE: {
      s_state.eTestResult = PENDING;
      numeric();
      const bool bTransducer = nTest == TESTING_TRANSDUCER_WATER_TEMPERATURE;
      const U16 u16Max = static_cast<U16>(anF[1]);
      const U16 u16Min = static_cast<U16>(anF[2]);
      const TEST_RESULT e = s_eMeasure(anF[3], [&] {
        return bTransducer ? H_INLINETEST_eTestTransducerWaterTemperatue(&s_state.u32DisplayValue, u16Min, u16Max)
                           : H_INLINETEST_eTestSpeedWaterTemperatue(&s_state.u32DisplayValue, u16Min, u16Max);
      });
      s_state.eTestResult = e;
      const char* pcTitle = bTransducer ? "Transducer Water Test " : "Speed Water Test ";
      if (e == PENDING) {
        s_vReply(pu8Data, "#NAK");
      } else {
        // Temperature limits reach the record only on a pass, unlike speed, battery and GPS, which
        // store theirs before measuring.
        if (e == PASS) {
          if (bTransducer) {
            p.s16MaxTransducerTemp = s_s16(anF[1]);
            p.s16MinTransducerTemp = s_s16(anF[2]);
          } else {
            p.s16MaxPaddleWheelTemp = s_s16(anF[1]);
            p.s16MinPaddleWheelTemp = s_s16(anF[2]);
          }
          s_state.eCurrentTest = WAITING_FOR_TEST;
        }
        s_vValueReply(pu8Data, pcTitle, e);
      }
      s_vRedraw();
      break;
    }
    case TESTING_BATTERY_VOLTAGE: {
      s_state.eTestResult = PENDING;
      numeric();
      p.s16MaxVoltage = s_s16(anF[1]);
      p.s16MinVoltage = s_s16(anF[2]);
      const TEST_RESULT e = s_eMeasure(anF[3], [&] {
        return H_INLINETEST_eBatteryVoltage(&s_state.u32DisplayValue, p.s16MaxVoltage, p.s16MinVoltage);
      });
      s_state.eTestResult = e;
      if (e == PASS) s_state.eCurrentTest = WAITING_FOR_TEST;
      // A battery result of PENDING is reported as a failure.
      s_vValueReply(pu8Data, "Battery Test ", e == PASS ? PASS : FAIL);
      s_vRedraw();
      break;
    }
    case TESTING_NAND_MAP:
    case TESTING_NAND_SIM: {
      s_state.eTestResult = PENDING;
      char* apcFields[MAX_FIELDS];
      // Cut as text because fields 1 and 2 are file names. They point into the buffer, so the
      // reply is written only after the check. A fourth field starting with "1" demands both
      // files.
      const int n = s_nCut(pcData, apcFields);
      s_state.eCurrentTest = static_cast<TEST_TYPE>(nTest);
      const BOOLEAN bBoth = n >= 4 && apcFields[3][0] == '1';
      const TEST_RESULT e =
          H_INLINETEST_eCheckNand(n >= 2 ? apcFields[1] : nullptr, n >= 3 ? apcFields[2] : nullptr, bBoth);
      s_state.eTestResult = e;
      if (e == PASS) s_state.eCurrentTest = WAITING_FOR_TEST;
      snprintf(pcData, INLINETEST_BUFFER_SIZE, "%s%s", nTest == TESTING_NAND_MAP ? "NAND Map Test " : "NAND Simulator Test ",
               e == PASS ? "Pass " : "Fail ");
      s_vRedraw();
      break;
    }
    case TESTING_INTERNAL_GPS: {
      s_state.eTestResult = PENDING;
      numeric();
      // Here the order is satellites, minimum, maximum. There is no time-out field: one reading is
      // taken, and repeating is up to the station.
      p.s16SatelliteNo = s_s16(anF[1]);
      p.s16MinCNOvalue = s_s16(anF[2]);
      p.s16MaxCNOvalue = s_s16(anF[3]);
      const TEST_RESULT e =
          H_INLINETEST_eTestGPS(&s_state.u32DisplayValue, p.s16MaxCNOvalue, p.s16MinCNOvalue, p.s16SatelliteNo);
      s_state.eTestResult = e;
      if (e == PASS) s_state.eCurrentTest = WAITING_FOR_TEST;
      s_vValueReply(pu8Data, "GPS Test ", e);
      s_vRedraw();
      break;
    }
    case TESTING_MMC:
      numeric();
      s_vRunMmcTest(pu8Data, static_cast<U32>(anF[1]));
      s_vRedraw();
      break;
    case TESTING_IF_MMC_CARD_PRESENT:
      numeric();
      s_vRunCardPresentTest(pu8Data, static_cast<U32>(anF[1]));
      s_vRedraw();
      break;
    case TESTING_EXTERNAL_NMEA: {
      s_state.eTestResult = PENDING;
      numeric();
      // Room for the 14 characters the loopback returns at most, and the end.
      char acReceived[16];
      const TEST_RESULT e = H_INLINETEST_eTestExternalNmea(acReceived, sizeof acReceived);
      s_state.eTestResult = e;
      if (e == PASS) s_state.eCurrentTest = WAITING_FOR_TEST;
      snprintf(pcData, INLINETEST_BUFFER_SIZE, "External NMEA Test %s%s", e == PASS ? "Pass " : "Fail", acReceived);
      s_vRedraw();
      break;
    }
    case TESTING_ETHERNET:
      // Gets the buffer uncut, since it looks for the address behind the first comma itself.
      s_vRunEthernetTest(pu8Data);
      s_vRedraw();
      break;
    case TESTING_FINISHED_PASS:
      T_INLINETEST_vRunTestsPassed(pu8Data);
      break;
    case TESTING_FINISHED_FAIL:
      T_INLINETEST_vRunTestsFailed(pu8Data);
      break;
    case TESTING_MFI: {
      char acReply[64];
      s_state.eTestResult = H_INLINETEST_eTestMfi(acReply, sizeof acReply);
      // Back to waiting whatever the result; the verdict is in the text the check returns.
      s_state.eCurrentTest = WAITING_FOR_TEST;
      s_vReply(pu8Data, acReply);
      s_vRedraw();
      break;
    }
    case TESTING_BLUETOOTH: {
      s_state.eTestResult = PENDING;
      char* apcFields[MAX_FIELDS];
      const int n = s_nCut(pcData, apcFields);
      s_state.eCurrentTest = static_cast<TEST_TYPE>(nTest);
      // The whole field is parsed: one longer than an address fails rather than being cut to
      // one.
      const char* pcAddress = n >= 2 ? apcFields[1] : "";
      // Only the log is limited to the 17 characters of an address.
      log_me("dest = %.17s", pcAddress);
      // Still 9999 in the reply when no signal strength could be read, for instance after a bad
      // address.
      S32 s32Rssi = 9999;
      const TEST_RESULT e = H_INLINETEST_eTestBluetooth(pcAddress, &s32Rssi);
      s_state.eTestResult = e;
      snprintf(pcData, INLINETEST_BUFFER_SIZE, "Bluetooth Test--%sRSSI value: %d", e == PASS ? "Pass--" : "Fail--",
               static_cast<int>(s32Rssi));
      log_me("RSSI value: %d\r\n", static_cast<int>(s32Rssi));
      log_me("%s", pcData);
      s_state.eCurrentTest = WAITING_FOR_TEST;
      s_vRedraw();
      break;
    }
    default:
      break;  // no such test: the data goes back unchanged
  }
  return TRUE;
}
