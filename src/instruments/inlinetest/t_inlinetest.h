// The factory in-line test task ("INLINETESTTASK", task 27, mailbox M_INLINETEST, item
// "TTST"). Idle until a line beginning with "?" arrives on the free serial channel 2; then it
// puts the unit into run state 9, stops the tasks that would disturb a test, covers the screen
// with its layer and serves frames "#" + letter + [data] + CR or LF from the test station,
// answering each with text lines ended by CR LF on the same channel.
#pragma once

#include <cstddef>

#include "core/gen/service_tables.h"
#include "base/types.h"
#include "instruments/inlinetest/h_inlinetest.h"
#include "instruments/nmea/t_nmea_types.h"
#include "sonar/ping/ping_descriptor.h"

void T_INLINETEST_vMain(void);

// The receiver's data limit and the command buffer (data, and later the reply text).
constexpr size_t INLINETEST_MAX_DATA = 512;
constexpr size_t INLINETEST_BUFFER_SIZE = 1024;
// The command handler: data in, reply text out (at most INLINETEST_BUFFER_SIZE with its end).
typedef BOOLEAN (*TEST_FUNCTION)(U8* pu8Data);

// The task's steps, run by its entry and by tests: the start; one semaphore of the wait list;
// one received character; the receive queue drained; one mailbox message (disposed of here).
void T_INLINETEST_vStart(void);
void T_INLINETEST_vHandleSemaphore(SEMA sema);
void T_INLINETEST_vFeed(U8 u8Character);
void T_INLINETEST_vHandleReceive(void);
void T_INLINETEST_vHandleMessage(void* pMessage);
// The station's connect sequence (SEMA_TEST_CONNECT).
void T_INLINETEST_vConnect(void);
// The timer tick of the current test (SEMA_TIMER_SONAR_TEST).
void T_INLINETEST_vTimerTick(void);
// Back to the values at start (tests and fuzz targets).
void T_INLINETEST_vReset(void);

// One reply line: the text and CR LF on channel 2.
void T_INLINETEST_vSendString(const char* pcText);
// The receive-queue slot of the wait list.
void T_INLINETEST_vGrabRecieveQueue(void);
void T_INLINETEST_vReleaseRecieveQueue(void);
BOOLEAN T_INLINETEST_bReadingPort(void);

// The command handlers, in the order of the command table.
BOOLEAN T_INLINETEST_bWriteDatabaseItem(U8* pu8Data);
BOOLEAN T_INLINETEST_bReadDatabaseItem(U8* pu8Data);
BOOLEAN T_INLINETEST_bClearUserInfo(U8* pu8Data);
BOOLEAN T_INLINETEST_bReturnSoftwareVersion(U8* pu8Data);
BOOLEAN T_INLINETEST_bResetGps(U8* pu8Data);
BOOLEAN T_INLINETEST_bHandleScratchNVR(U8* pu8Data);
BOOLEAN T_INLINETEST_bStopPing(U8* pu8Data);
BOOLEAN T_INLINETEST_bExitTest(U8* pu8Data);
BOOLEAN T_INLINETEST_bDisplayMsg(U8* pu8Data);
BOOLEAN T_INLINETEST_bRunTest(U8* pu8Data);
BOOLEAN T_INLINETEST_bChecksumMaps(U8* pu8Data);
BOOLEAN T_INLINETEST_bLinuxCommand(U8* pu8Data);
BOOLEAN T_INLINETEST_bLinuxGPUCheck(U8* pu8Data);
BOOLEAN T_INLINETEST_bCustomScreen(U8* pu8Data);
BOOLEAN T_INLINETEST_bReadEfuse(U8* pu8Data);

// The sonar data block of a finished run: the parameter record in its first 264 bytes.
void T_INLINETEST_vRunTestsPassed(U8* pu8Data);
void T_INLINETEST_vRunTestsFailed(U8* pu8Data);
void T_INLINETEST_vMSSTestResults(U32 u32Result, U32 u32Position);

// The task's test state (the task's own; tests read and set it). The test layer draws a copy the
// task publishes under RES_INLINETEST, the layer's draw lock (T_INLINETEST_vPublishScreen).
struct T_INLINETEST_STATE {
  TEST_TYPE eCurrentTest;
  TEST_RESULT eTestResult;
  TEST_CONTROL eTestControl;
  BOOLEAN bInInlineTest;
  U32 u32DisplayValue;
  U32 u32PassedTests;
  char acStartingTest[INLINETEST_TEXT_SIZE];
  char acLastKeyAction[INLINETEST_TEXT_SIZE];
  char acPrevKeyAction[INLINETEST_TEXT_SIZE];
  TESTING_KEY eCurrentKey;
  S32 s32DisplaySplash;
  S32 s32DisplayColor;
  S32 s32DisplayNextColor;
  S32 s32BacklightLevelCount;
  V3_TEST_PARAMETERS testParams;
  U8 u8CurrentBeam;
  S32 s32TimeBetweenPingsMs;
  S32 s32TxPower;
  S32 s32TxCycles;
  int nMmcResult;  // the SD card test's result code 1-4
};
T_INLINETEST_STATE* T_INLINETEST_pState(void);

// Posts a message and waits at most ticks (0: without limit) for the acknowledgement. After a
// time-out the message belongs to the mailbox layer.
ERC T_INLINETEST_eSendWait(MBOX mbox, void* pMessage, PRIORITY priority, SEMA sema, U32 ticks);
// The fatal end: the text logged, the unit reset.
void T_INLINETEST_vFatal(const char* pcText);
// The task's one timer: start (first delay, repeat; 0 none) and stop.
void T_INLINETEST_vTimerStart(U32 u32FirstMs, U32 u32RepeatMs);
void T_INLINETEST_vTimerStop(void);

// The sonar tests (t_inlinetest_sonar): test 7's start and tick, test 21, one test ping; the
// values of the last evaluated ping.
struct SONAR_DISPLAY_DATA {
  U16 u16Depth;
  BOOLEAN bDepthPass;
  U16 u16Signal;
  BOOLEAN bSignalPass;
  U16 u16Noise;
  BOOLEAN bNoisePass;
};
struct INLINETEST_BEAM_ROW {
  BEAM sonarBeamEnum;
  const char* pcFreqString;
  const char* pcBeamDisplayNumber;
  U8 u8Reciever;
};
constexpr U32 INLINETEST_BEAM_ROWS = 6;
extern const INLINETEST_BEAM_ROW aBeamOrder[INLINETEST_BEAM_ROWS];
constexpr U32 INLINETEST_SONAR_SAMPLES = 4096;
constexpr U32 INLINETEST_NOISE_SAMPLES = 50;
// Test 7 from its numeric fields; FALSE (nothing started) for a row above 5.
BOOLEAN T_INLINETEST_bStartSonarTest(const int* pnFields);
void T_INLINETEST_vSonarTick(void);
// Test 21: the reply into pcOut; FALSE (nothing started) for a row above 5.
BOOLEAN T_INLINETEST_bSonarTuning(const int* pnFields, char* pcOut, size_t nSize);
void T_INLINETEST_vPingForSonarTestData(BEAM beam);
// Evaluates the samples held (strongest echo, depth, noise) against row r's limits; the
// decision state of test 7 moves on.
void T_INLINETEST_vEvaluateSonarPing(void);
SONAR_DISPLAY_DATA T_INLINETEST_SonarDisplayData(void);
U8* T_INLINETEST_pu8SonarSamples(void);
U8* T_INLINETEST_pu8NoiseSamples(void);
const char* T_INLINETEST_pcSonarResult(void);
void T_INLINETEST_vResetSonar(void);

// The screen (t_inlinetest_draw): the layer's draw callback; the keypad prompt of a step
// (screen form and the form sent to the station; null above 31).
void T_INLINETEST_vDrawTestLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
const char* T_INLINETEST_pcKeyPrompt(TESTING_KEY eStep, BOOLEAN bStation);
// Copies the task's state and the sonar test's values into what the layer draws, under
// RES_INLINETEST. The task calls it at every redraw it asks for and at the end of each of its
// steps (a frame, a key, a tick, the connect sequence, the start); tests after setting the state.
void T_INLINETEST_vPublishScreen(void);
// The text the screen shows for the task's current test (status message or result block); null
// for the keypad, display and sonar tests, which draw prompts, colours and lines instead.
const char* T_INLINETEST_pcScreenText(char* pcOut, size_t nSize);
