// Doubles of the start-up task's neighbours, for the tests of the start sequence and the run
// states. They replace the task's calls into other areas in the unit's table (UNIT_vSetSeams)
// and record every call: layer registrations, key registrations, menu registrations, the
// factory reset (which does the writes the keyboard task does), transducer detection, the text
// set-up, the task starts with their priorities, the waits of a millisecond and more; the
// service clock is a value the case sets. The IP-address editor is the real one. The tasks the start sequence starts become stand-ins: the display
// signals SEMA_DISPINIT_COMPLETE, the view, keyboard and menu tasks publish their mailbox items
// and record the mails they empty (the view task acknowledges the synchronous layer
// registrations), the NVRAM task loads the case's settings, publishes "TNVR" (unless the case
// says not to), records its mails and answers the owner's-text read.
//
// The start-up task itself runs on its own thread: its start sequence, then the jobs the test
// hands over, so that every handler runs where the task's timer belongs.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "unit/startup/t_startup.h"

// What the case sets before the task starts.
struct TEST_STARTUP_CONFIG {
  bool bPublishNvram = true;                         // the NVRAM stand-in publishes "TNVR"
  std::vector<std::pair<std::string, U32>> settings;  // written by the NVRAM stand-in at priority 2
  bool bPersonalFound = false;                       // answer of the owner's-text read
  std::vector<U8> personal;                          // its bytes (at most 252 are copied)
  bool bRealTransducerDetector = false;              // ask the product's detector
  BOOLEAN bTransducer = FALSE;                       // else the detector's answer
  U64 u64ClockMs = 20000;                            // the service clock
};

struct TEST_LAYER_CALL {
  bool bRegister;
  LAYER_ID layer;
  LAYER_ID whereUsed;
  DRAW_FUNCTION* pfnDraw;
  FOURCHARID control;
  BOOLEAN bDefault;
  std::string playback, simulation, pos;  // English banner texts, "" for none
};

// A MSG_REGISTER_LAYER the view stand-in took from its mailbox.
struct TEST_LAYER_MESSAGE {
  LAYER_ID layer;
  LAYER_ID whereUsed;
  DRAW_FUNCTION* pfnDraw;
  BOOLEAN bDisplay;
  SPLIT_WINDOW_TYPE location;
  FOURCHARID display;
  SEMA sema;  // the semaphore the sender waits on
};

struct TEST_KEY_CALL {
  bool bRegister;
  MBOX owner;
  U32 keys;
  KEY_STATE state;
  BOOLEAN repeat;
  BOOLEAN accelerate;
  CURSOR_MODE mode;
  KEY_USAGE usage;
};

struct TEST_MENU_CALL {
  std::string kind;  // "tab", "main", "quick", "slider", "remove quick"
  std::string name;  // English texts
  std::string tab;
  U32 priority = 0;
  FOURCHARID id = 0;
  std::vector<std::string> choices;
  std::vector<U32> values;
  U32 level = 0;
  const ICON* icon = nullptr;
  std::vector<MENU_LIMITS> limits;  // up to and with the U_NONE row
  std::vector<MENU_STEP_LEVELS> levels;
  std::string left;
};

// A mail one of the stand-ins took: its mailbox, command and, for the NVRAM requests, the item.
struct TEST_MAIL {
  MBOX mailbox;
  CMD_ID command;
  FOURCHARID id;
};

struct TEST_STARTUP_RECORD {
  std::vector<TASK> starts;
  std::vector<std::pair<TASK, PRIORITY>> priorities;
  std::vector<U32> sleeps;  // microseconds (the waits of a millisecond and more)
  std::vector<TEST_LAYER_CALL> layers;
  std::vector<TEST_LAYER_MESSAGE> layerMessages;
  std::vector<TEST_KEY_CALL> keys;
  std::vector<TEST_MENU_CALL> menus;
  std::vector<TEST_MAIL> mails;
  std::vector<int> fontSets;      // G_TRUETYPE_vSelectFontSet
  std::vector<U32> fontLanguages;  // U_FONTS_vSelectFontSet
  int truetypeInits = 0;
  int versionChecks = 0;
  int transducerDetections = 0;
  int factoryResets = 0;
  int quickMenuOpenings = 0;
};

TEST_STARTUP_CONFIG& TEST_STARTUP_rConfig(void);

// The service layer, a fresh board folder <TOLVIN_BOARD>/<board>, an empty data store, the
// mailbox bindings of Main, the doubles and the stand-ins. Once per process.
void TEST_STARTUP_vSetUp(const std::string& board);
// The host path of the board folder of this process's case.
std::string TEST_STARTUP_BoardFolder(void);

// Starts the start-up task's thread: the start sequence (when bRunInit) with
// bStartupTaskInitialized afterwards, then the jobs of TEST_STARTUP_vOnTask. Returns once the
// start sequence is done.
void TEST_STARTUP_vRunTask(bool bRunInit = true);
// Runs job on the task's thread and returns when it is done.
void TEST_STARTUP_vOnTask(const std::function<void()>& job);
// One wake-up of the task's loop, on its thread.
void TEST_STARTUP_vHandle(SEMA fired);
// A key event into M_STARTUP, then the mailbox served.
void TEST_STARTUP_vKey(U32 key, KEY_STATE state = KEY_DOWN, CURSOR_POSITION cursor = CURSOR_UP);
// Serves the task's mailbox (change notices, keys, commands posted before).
void TEST_STARTUP_vServeMail(void);
// Posts a bare command to M_STARTUP (not served).
void TEST_STARTUP_vPost(CMD_ID command);

// A copy of what the doubles recorded so far, and forgetting it.
TEST_STARTUP_RECORD TEST_STARTUP_Record(void);
void TEST_STARTUP_vClear(void);

// Whether the semaphore was signalled since the last look; resets it.
bool TEST_STARTUP_bTakeSignal(SEMA sema);
// Mails waiting in a mailbox that has no stand-in: their commands, taken out and freed.
std::vector<CMD_ID> TEST_STARTUP_TakeMails(MBOX mailbox);

// Runs the test Fixture.DISABLED_<name> of this program in a fresh process, with
// TOLVIN_TEST_CASE=<variant> in its environment; the variant a case reads with
// TEST_STARTUP_iVariant (-1 when none).
struct ChildResult;
ChildResult TEST_STARTUP_RunCase(const std::string& fixtureAndName, int variant = -1, int timeoutMs = 30000);
int TEST_STARTUP_iVariant(void);

// Data-store helpers by four-character text.
U32 TEST_STARTUP_u32Value(const char* id, bool* pbExists = nullptr);
void TEST_STARTUP_vWrite(const char* id, U32 value);
std::string TEST_STARTUP_Text(FOURCHARID id);
