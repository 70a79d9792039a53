// The start-up task's start sequence: it runs once on the task's thread while Main waits for
// bStartupTaskInitialized, starts seven tasks itself, seeds and checks the unit's header items,
// loads the owner's text, fixes the language, registers the menu tabs and, after a factory
// reset, the quick-configuration menus, detects the transducer and proposes a run state.
#include "unit/startup/t_startup.h"

#include <cstring>
#include <unistd.h>

#include "board/devices/model.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/store/h_nvram.h"
#include "core/service/l_clock.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"
#include "unit/startup/main_start.h"
#include "core/store/t_nvram.h"
#include "unit/startup/t_startup_states.h"
#include "gfx/icons_generated.h"
#include "unit/unit_seams.h"

// ---- State

std::atomic<SYSTEM_STATE> s_eState{STATE_NORMAL_RUN};
// TRUE only until T_STARTUP_vInit begins. It is then FALSE until s_vProposeRunState stores the
// result of the detection near the end of the sequence.
std::atomic<BOOLEAN> s_bTransducerConnected{TRUE};
BOOLEAN s_bIceTranducerConnected = FALSE;
// s_vProposeRunState sets this to 0 on most of its paths. It keeps 2000 when the ice transducer is
// selected and when the unit goes into burn-in.
S32 s_s32TransducerConnectedTimer = 2000;
// Stays 0 unless the burn-in state is chosen, which stores the time of that choice.
std::atomic<time_t> s_tBurnInTimerStart{0};
std::atomic<TIMER_INFO*> s_pTimer{nullptr};
// Written by the start-up task and read by others. Readers must go through
// T_STARTUP_pcPersonalString, which checks the loaded flag first, or they could see a half-copied
// text.
char s_personalString[T_STARTUP_PERSONAL_STRING_SIZE];
std::atomic<BOOLEAN> s_bPersonalStringLoaded{FALSE};
std::atomic<BOOLEAN> s_bIceModel{FALSE};
DATA_BOXES_OPTION s_eDataBoxOption = DATA_BOXES_OFF;
std::atomic<DISCLAIMER> s_eDisclaimerState{DISCLAIMER_INACTIVE};

namespace {

using namespace menu_text;

constexpr const char* SOURCE_NAME = "./Working/SOURCE/t_startup";

// ---- The unit's header items

struct STARTUP_ITEM {
  FOURCHARID item;
  U32 defaultValue;
  U32 defaultValueDomestic;
  const char* pName;
};
// s_vCheckHeaderItems walks these rows in order and gives each missing item its defaultValue. The
// value 0xFFFFFFFF marks a serial item that has not been set, and SENU is later compared with it
// to choose the run state.
const STARTUP_ITEM s_sMyItems[] = {
    {FCID("SMDL"), MODEL_UNIT_494, MODEL_UNIT_493, "SMDL"}, {FCID("CREV"), 0, 0, "CREV"},
    {FCID("SEDB"), 0xFFFFFFFF, 0, "SEDB"},                  {FCID("SEDU"), 0xFFFFFFFF, 0, "SEDU"},
    {FCID("SEIB"), 0xFFFFFFFF, 0, "SEIB"},                  {FCID("SEIU"), 0xFFFFFFFF, 0, "SEIU"},
    {FCID("SENB"), 0xFFFFFFFF, 0, "SENB"},                  {FCID("SENU"), 0xFFFFFFFF, 0, "SENU"},
    {FCID("SETB"), 0xFFFFFFFF, 0, "SETB"},
};
constexpr U32 UNSERIALISED = 0xFFFFFFFF;

// ---- Languages

TABLE English = T_STARTUP_ENGLISH_TEXT("English");
TABLE Bulgarian = T_STARTUP_ENGLISH_TEXT("Bulgarian");
TABLE Croatian = T_STARTUP_ENGLISH_TEXT("Croatian");
TABLE Czech = T_STARTUP_ENGLISH_TEXT("Czech");
TABLE Danish = T_STARTUP_ENGLISH_TEXT("Danish");
TABLE Dutch = T_STARTUP_ENGLISH_TEXT("Dutch");
TABLE Estonian = T_STARTUP_ENGLISH_TEXT("Estonian");
TABLE Finnish = T_STARTUP_ENGLISH_TEXT("Finnish");
TABLE French = T_STARTUP_ENGLISH_TEXT("French");
TABLE German = T_STARTUP_ENGLISH_TEXT("German");
TABLE Greek = T_STARTUP_ENGLISH_TEXT("Greek");
TABLE Hungarian = T_STARTUP_ENGLISH_TEXT("Hungarian");
TABLE Italian = T_STARTUP_ENGLISH_TEXT("Italian");
TABLE Latvian = T_STARTUP_ENGLISH_TEXT("Latvian");
TABLE Lithuanian = T_STARTUP_ENGLISH_TEXT("Lithuanian");
TABLE Norwegian = T_STARTUP_ENGLISH_TEXT("Norwegian");
TABLE Polish = T_STARTUP_ENGLISH_TEXT("Polish");
TABLE Portuguese = T_STARTUP_ENGLISH_TEXT("Portuguese");
TABLE Russian = T_STARTUP_ENGLISH_TEXT("Russian");
TABLE Spanish = T_STARTUP_ENGLISH_TEXT("Spanish");
TABLE Swedish = T_STARTUP_ENGLISH_TEXT("Swedish");
TABLE Turkish = T_STARTUP_ENGLISH_TEXT("Turkish");
TABLE Asian_Mode = T_STARTUP_ENGLISH_TEXT("Asian Mode");
TABLE Japanese = T_STARTUP_ENGLISH_TEXT("Japanese");
TABLE Korean = T_STARTUP_ENGLISH_TEXT("Korean");
TABLE Simplified_Chinese = T_STARTUP_ENGLISH_TEXT("Simplified Chinese");
TABLE Traditional_Chinese = T_STARTUP_ENGLISH_TEXT("Traditional Chinese");
TABLE International_Mode = T_STARTUP_ENGLISH_TEXT("International Mode");

// The size is shared by the texts and the values below, which are matched by index. A language has
// to be added at the same place in both tables.
constexpr U32 LANGUAGES_ALL = 23;
const DB_TEXT_TABLE s_pLanguageListAll[LANGUAGES_ALL] = {
    English, Bulgarian, Croatian, Czech,     Danish,  Dutch,   Estonian, Finnish, French,  German,  Greek,     Hungarian,
    Italian, Latvian,   Lithuanian, Norwegian, Polish, Portuguese, Russian, Spanish, Swedish, Turkish, Asian_Mode,
};
// The last entry, Asian Mode, is not a language of its own: choosing it stores
// LANGUAGE_ENGLISH_UNICODE in SLNG.
const U32 s_pLanguageNumsAll[LANGUAGES_ALL] = {
    LANGUAGE_ENGLISH,   LANGUAGE_BULGARIAN, LANGUAGE_CROATIAN,   LANGUAGE_CZECH,    LANGUAGE_DANISH,
    LANGUAGE_DUTCH,     LANGUAGE_ESTONIAN,  LANGUAGE_FINNISH,    LANGUAGE_FRENCH,   LANGUAGE_GERMAN,
    LANGUAGE_GREEK,     LANGUAGE_HUNGARIAN, LANGUAGE_ITALIAN,    LANGUAGE_LATVIAN,  LANGUAGE_LITHUANIAN,
    LANGUAGE_NORWEGIAN, LANGUAGE_POLISH,    LANGUAGE_PORTUGUESE, LANGUAGE_RUSSIAN,  LANGUAGE_SPANISH,
    LANGUAGE_SWEDISH,   LANGUAGE_TURKISH,   LANGUAGE_ENGLISH_UNICODE,
};
constexpr U32 LANGUAGES_ASIAN = 6;
const DB_TEXT_TABLE s_pLanguageListAsian[LANGUAGES_ASIAN] = {
    English, Japanese, Korean, Simplified_Chinese, Traditional_Chinese, International_Mode,
};
// English is stored as LANGUAGE_ENGLISH_UNICODE here, while the last entry, International Mode,
// stores plain LANGUAGE_ENGLISH. The two mode entries thus mirror each other across the lists.
const U32 s_pLanguageNumsAsian[LANGUAGES_ASIAN] = {
    LANGUAGE_ENGLISH_UNICODE, LANGUAGE_JAPANESE,          LANGUAGE_KOREAN,
    LANGUAGE_SIMPLIFIED_CHINESE, LANGUAGE_TRADITIONAL_CHINESE, LANGUAGE_ENGLISH,
};

// "SLNS" 1 selects the Asian list.
constexpr U32 LANGUAGE_LIST_ASIAN = 1;

// ---- Menu texts and tables

TABLE Self_Test_LC = T_STARTUP_ENGLISH_TEXT("Self Test");
TABLE Time_of_Operation = T_STARTUP_ENGLISH_TEXT("Time of Operation");
TABLE Playback = T_STARTUP_ENGLISH_TEXT("Playback");
TABLE Simulation = T_STARTUP_ENGLISH_TEXT("Simulation");
TABLE Disabled = T_STARTUP_ENGLISH_TEXT("Disabled");
TABLE Enabled = T_STARTUP_ENGLISH_TEXT("Enabled");
TABLE On = T_STARTUP_ENGLISH_TEXT("On");
TABLE Fresh = T_STARTUP_ENGLISH_TEXT("Fresh");
TABLE Salt_Shallow = T_STARTUP_ENGLISH_TEXT("Salt (shallow)");
TABLE Salt_Deep = T_STARTUP_ENGLISH_TEXT("Salt (deep)");
TABLE Auto = T_STARTUP_ENGLISH_TEXT("Auto");

// The writer priority of the water type's first value.
constexpr U32 WATER_TYPE_PRIORITY = 5;

// "SSEN": sonar off 0, on 1.
const DB_TEXT_TABLE EnabledDisabledList[] = {Disabled, Enabled};
// Also serves the daylight saving menu, so the index and the stored value must stay equal.
const U32 s_au32OffOn[] = {0, 1};

const DB_TEXT_TABLE FreshSalt[] = {Fresh, Salt_Shallow, Salt_Deep};
// The values do not follow the menu order: the second text, Salt (shallow), stores 2 and the
// third, Salt (deep), stores 1.
const U32 s_au32FreshSaltValues[] = {0, 2, 1};

// The maxima of the first three rows are lowered when the quick menus are registered.
MENU_LIMITS DepthLimits[] = {
    {U_FEET, 1, 3280, 1},
    {U_METRES, 0, 1000, 1},
    {U_FATHOMS, 0, 545, 1},
    {U_NONE, 1, 10, 1},
};
const MENU_STEP_LEVELS StepLevels[] = {
    {U_FEET, 50, 150},
    {U_METRES, 15, 45},
    {U_FATHOMS, 10, 25},
    {U_NONE, 15, 45},
};

// The transducers the unit knows, by id (= row).
constexpr U32 TRANSDUCER_COUNT = 36;
// This row is placed first in the quick transducer menu, ahead of the optional ones.
constexpr U32 TRANSDUCER_DEFAULT = 15;
// An id the quick menu skips even if it is listed among the optional transducers.
constexpr U32 TRANSDUCER_NONE = 16;
// With this id in SSTS, s_vProposeRunState goes straight to the normal run, whatever the detection
// found.
constexpr U32 TRANSDUCER_ICE = 27;
struct TRANSDUCER_ROW {
  U32 u32TransducerID;
  DB_TEXT_TABLE pName;
};
// Our names for the maker's transducer models.
#define T_STARTUP_TRANSDUCER(n) TABLE Transducer_##n = T_STARTUP_ENGLISH_TEXT("Transducer " #n)
// Each use defines one text: T_STARTUP_TRANSDUCER(0) makes Transducer_0 with "Transducer 0". The
// number must agree with the row in the list below, because that list is indexed directly by id.
T_STARTUP_TRANSDUCER(0);
T_STARTUP_TRANSDUCER(1);
T_STARTUP_TRANSDUCER(2);
T_STARTUP_TRANSDUCER(3);
T_STARTUP_TRANSDUCER(4);
T_STARTUP_TRANSDUCER(5);
T_STARTUP_TRANSDUCER(6);
T_STARTUP_TRANSDUCER(7);
T_STARTUP_TRANSDUCER(8);
T_STARTUP_TRANSDUCER(9);
T_STARTUP_TRANSDUCER(10);
T_STARTUP_TRANSDUCER(11);
T_STARTUP_TRANSDUCER(12);
T_STARTUP_TRANSDUCER(13);
T_STARTUP_TRANSDUCER(14);
T_STARTUP_TRANSDUCER(15);
T_STARTUP_TRANSDUCER(16);
T_STARTUP_TRANSDUCER(17);
T_STARTUP_TRANSDUCER(18);
T_STARTUP_TRANSDUCER(19);
T_STARTUP_TRANSDUCER(20);
T_STARTUP_TRANSDUCER(21);
T_STARTUP_TRANSDUCER(22);
T_STARTUP_TRANSDUCER(23);
T_STARTUP_TRANSDUCER(24);
T_STARTUP_TRANSDUCER(25);
T_STARTUP_TRANSDUCER(26);
T_STARTUP_TRANSDUCER(27);
T_STARTUP_TRANSDUCER(28);
T_STARTUP_TRANSDUCER(29);
T_STARTUP_TRANSDUCER(30);
T_STARTUP_TRANSDUCER(31);
T_STARTUP_TRANSDUCER(32);
T_STARTUP_TRANSDUCER(33);
T_STARTUP_TRANSDUCER(34);
T_STARTUP_TRANSDUCER(35);
#undef T_STARTUP_TRANSDUCER
// A row without a name is not offered.
const TRANSDUCER_ROW s_TransducerList[TRANSDUCER_COUNT] = {
    {0, Transducer_0},   {1, Transducer_1},   {2, Transducer_2},   {3, Transducer_3},   {4, Transducer_4},
    {5, Transducer_5},   {6, Transducer_6},   {7, Transducer_7},   {8, Transducer_8},   {9, Transducer_9},
    {10, Transducer_10}, {11, Transducer_11}, {12, Transducer_12}, {13, Transducer_13}, {14, Transducer_14},
    {15, Transducer_15}, {16, Transducer_16}, {17, Transducer_17}, {18, Transducer_18}, {19, Transducer_19},
    {20, Transducer_20}, {21, Transducer_21}, {22, Transducer_22}, {23, Transducer_23}, {24, Transducer_24},
    {25, Transducer_25}, {26, Transducer_26}, {27, Transducer_27}, {28, Transducer_28}, {29, Transducer_29},
    {30, Transducer_30}, {31, Transducer_31}, {32, Transducer_32}, {33, Transducer_33}, {34, Transducer_34},
    {35, Transducer_35},
};
// The 0 ends the list and is not offered itself, so transducer 0 cannot be made optional this way.
// The order is the order in the menu.
const U8 s_au8OptionalTransducer[] = {17, 18, 4, 1, 0};
// The choices of the "Connected Transducer" menu, built once.
DB_TEXT_TABLE s_apTransducerChoices[1 + sizeof s_au8OptionalTransducer];
// Six places: one for the default and one for each byte of the list above, its end mark included.
// With the present list five are filled, namely 15, 17, 18, 4 and 1.
U32 s_au32TransducerValues[1 + sizeof s_au8OptionalTransducer];

// Local time zones: offsets in minutes.
constexpr U32 TIME_ZONES = 35;
// The suffix gives the offset in minutes, with M for minus: TZ_M210 is -210 minutes, or UTC-3:30.
TABLE TZ_M660 = T_STARTUP_ENGLISH_TEXT("UTC-11");
TABLE TZ_M600 = T_STARTUP_ENGLISH_TEXT("HST (UTC-10)");
TABLE TZ_M540 = T_STARTUP_ENGLISH_TEXT("AKST (UTC-9)");
TABLE TZ_M480 = T_STARTUP_ENGLISH_TEXT("PST (UTC-8)");
TABLE TZ_M420 = T_STARTUP_ENGLISH_TEXT("MST (UTC-7)");
TABLE TZ_M360 = T_STARTUP_ENGLISH_TEXT("CST (UTC-6)");
TABLE TZ_M300 = T_STARTUP_ENGLISH_TEXT("EST (UTC-5)");
TABLE TZ_M240 = T_STARTUP_ENGLISH_TEXT("AST (UTC-4)");
TABLE TZ_M210 = T_STARTUP_ENGLISH_TEXT("NST (UTC-3:30)");
TABLE TZ_M180 = T_STARTUP_ENGLISH_TEXT("UTC-3");
TABLE TZ_M120 = T_STARTUP_ENGLISH_TEXT("UTC-2");
TABLE TZ_M60 = T_STARTUP_ENGLISH_TEXT("UTC-1");
TABLE TZ_0 = T_STARTUP_ENGLISH_TEXT("GMT (UTC)");
TABLE TZ_60 = T_STARTUP_ENGLISH_TEXT("CET (UTC+1)");
TABLE TZ_120 = T_STARTUP_ENGLISH_TEXT("EET (UTC+2)");
TABLE TZ_180 = T_STARTUP_ENGLISH_TEXT("MSK (UTC+3)");
TABLE TZ_210 = T_STARTUP_ENGLISH_TEXT("UTC+3:30");
TABLE TZ_240 = T_STARTUP_ENGLISH_TEXT("UTC+4");
TABLE TZ_270 = T_STARTUP_ENGLISH_TEXT("UTC+4:30");
TABLE TZ_300 = T_STARTUP_ENGLISH_TEXT("UTC+5");
TABLE TZ_330 = T_STARTUP_ENGLISH_TEXT("UTC+5:30");
TABLE TZ_345 = T_STARTUP_ENGLISH_TEXT("UTC+5:45");
TABLE TZ_360 = T_STARTUP_ENGLISH_TEXT("UTC+6");
TABLE TZ_390 = T_STARTUP_ENGLISH_TEXT("UTC+6:30");
TABLE TZ_420 = T_STARTUP_ENGLISH_TEXT("UTC+7");
TABLE TZ_480 = T_STARTUP_ENGLISH_TEXT("AWST (UTC+8)");
TABLE TZ_540 = T_STARTUP_ENGLISH_TEXT("UTC+9");
TABLE TZ_570 = T_STARTUP_ENGLISH_TEXT("ACST (UTC+9:30)");
TABLE TZ_600 = T_STARTUP_ENGLISH_TEXT("AEST (UTC+10)");
TABLE TZ_660 = T_STARTUP_ENGLISH_TEXT("UTC+11");
TABLE TZ_690 = T_STARTUP_ENGLISH_TEXT("NFT (UTC+11:30)");
TABLE TZ_720 = T_STARTUP_ENGLISH_TEXT("NZST (UTC+12)");
TABLE TZ_765 = T_STARTUP_ENGLISH_TEXT("CHAST (UTC+12:45)");
TABLE TZ_780 = T_STARTUP_ENGLISH_TEXT("UTC+13");
TABLE TZ_840 = T_STARTUP_ENGLISH_TEXT("UTC+14");
// Matched by index with the minutes below. Entry 8 is TZ_M210 and its value is -210, stored as
// 4294967086, which reads as -210 again when taken as S32.
const DB_TEXT_TABLE s_apTimeZones[TIME_ZONES] = {
    TZ_M660, TZ_M600, TZ_M540, TZ_M480, TZ_M420, TZ_M360, TZ_M300, TZ_M240, TZ_M210, TZ_M180, TZ_M120, TZ_M60,
    TZ_0,    TZ_60,   TZ_120,  TZ_180,  TZ_210,  TZ_240,  TZ_270,  TZ_300,  TZ_330,  TZ_345,  TZ_360,  TZ_390,
    TZ_420,  TZ_480,  TZ_540,  TZ_570,  TZ_600,  TZ_660,  TZ_690,  TZ_720,  TZ_765,  TZ_780,  TZ_840,
};
// The menu stores the offset's 32-bit pattern; "SLTZ" is read as S32.
const U32 s_au32TimeZoneMinutes[TIME_ZONES] = {
    static_cast<U32>(-660), static_cast<U32>(-600), static_cast<U32>(-540), static_cast<U32>(-480),
    static_cast<U32>(-420), static_cast<U32>(-360), static_cast<U32>(-300), static_cast<U32>(-240),
    static_cast<U32>(-210), static_cast<U32>(-180), static_cast<U32>(-120), static_cast<U32>(-60),
    0,   60,  120, 180, 210, 240, 270, 300, 330, 345, 360, 390,
    420, 480, 540, 570, 600, 660, 690, 720, 765, 780, 840,
};
const DB_TEXT_TABLE s_apOffOn[] = {Off, On};

// ---- Helpers

U32 s_u32FetchU32(FOURCHARID id, U32 fallback, BOOLEAN* pbExists = nullptr) {
  // The fallback is returned whenever the item does not exist, whatever the fetch left in the
  // value. A caller that must tell a missing item from one that holds the fallback passes
  // pbExists.
  U32 value = fallback;
  BOOLEAN exists = H_DATABASE_bFetchU32(id, &value, nullptr, nullptr);
  if (pbExists != nullptr) *pbExists = exists;
  return exists ? value : fallback;
}

// Asks only for presence: with null outputs neither the value nor its validity is looked at.
BOOLEAN s_bExists(FOURCHARID id) { return H_DATABASE_bFetch(id, nullptr, nullptr, nullptr); }

// An item that exists and holds TRUE (or FALSE when bValue is FALSE).
BOOLEAN s_bHolds(FOURCHARID id, BOOLEAN bValue) {
  // A missing item gives FALSE for either bValue, so asking for FALSE is not the opposite of
  // asking for TRUE. Callers rely on this to leave an absent switch without effect.
  BOOLEAN value = FALSE;
  if (!H_DATABASE_bFetchBoolean(id, &value, nullptr, nullptr)) return FALSE;
  return (value != FALSE) == (bValue != FALSE) ? TRUE : FALSE;
}


// Waits, without limit, until another task has published its mailbox item.
void s_vWaitForItem(FOURCHARID id) {
  while (!s_bExists(id)) usleep(100);
}

// Starts a task lending it priority 2; returns the priority to give back.
S32 s_s32StartTask(TASK id, BOOLEAN bRestoreNow) {
  // The task's own priority is read before it is overwritten, since the return value is the only
  // record of it. With bRestoreNow FALSE the caller has to give it back later.
  S32 saved = UNIT_SEAM(L_TASK_GetPriority)(id);
  UNIT_SEAM(L_TASK_SetPriority)(id, 2);
  UNIT_SEAM(L_TASK_Start)(id);
  // A pause of 100 microseconds lets the new task run at the lent priority before that is possibly
  // taken away again.
  usleep(100);
  if (bRestoreNow) UNIT_SEAM(L_TASK_SetPriority)(id, static_cast<PRIORITY>(saved));
  return saved;
}

// The NVRAM task's mailbox, once "TNVR" is there.
MBOX s_mboxNvram(BOOLEAN* pbFound) {
  // The item counts as found only if it exists, is valid and is nonzero. The mailbox is returned
  // in any case, so callers have to test the flag before using it.
  U32 mailbox = 0;
  BOOLEAN valid = FALSE;
  *pbFound = H_DATABASE_bFetchU32(FCID("TNVR"), &mailbox, &valid, nullptr) && valid && mailbox != 0;
  return static_cast<MBOX>(mailbox);
}

// A header or save request to the NVRAM task (priority 3, no semaphore).
void s_vMailNvram(CMD_ID command, FOURCHARID id) {
  BOOLEAN found = FALSE;
  MBOX mailbox = s_mboxNvram(&found);
  // Without the NVRAM task the request is dropped silently. The value in the data store stands but
  // is not saved by this call.
  if (!found) return;
  // One structure serves both commands, which works only while the two message types have the same
  // size.
  static_assert(sizeof(MSG_NVRAM_WRITE_TO_HEADER) == sizeof(MSG_NVRAM_WRITE_TO_NVR));
  auto* message = static_cast<MSG_NVRAM_WRITE_TO_HEADER*>(H_MEMORY_pvMalloc(sizeof(MSG_NVRAM_WRITE_TO_HEADER)));
  memset(message, 0, sizeof *message);
  message->Header.Cmd = command;
  message->id = id;
  // The message is not freed here after the send; the pointer must not be used again.
  L_MBOX_Send(mailbox, message, NORMAL_PRIORITY, 0);
}

// Step 8: up to 50 tries, 100 ms apart, for a valid, nonzero "TNVR".
void s_vWaitForNvram(void) {
  // 50 tries of 100 ms make about 5 seconds before the start is given up.
  constexpr int TRIES = 50;
  for (int tries = 0; tries < TRIES; tries++) {
    BOOLEAN found = FALSE;
    s_mboxNvram(&found);
    if (found) return;
    UNIT_SEAM(L_CLOCK_Sleep)(100);
  }
  // Ends in a reset, as the settings cannot be read without that task.
  T_STARTUP_vFatal(__LINE__, "STARTUP: Where's tNVRAM");
}

// Step 9: the nine header items exist and reach the header; "SMDL" 0 means the default model.
void s_vCheckHeaderItems(void) {
  const DB_ATTRIBUTES attributes = {D_UNKNOWN, nullptr, DB_NEVER_EXPIRES};
  for (const STARTUP_ITEM& row : s_sMyItems) {
    BOOLEAN exists = FALSE;
    // The fallback 0 matters only for the test on SMDL; the exists flag decides whether the
    // default is written.
    U32 value = s_u32FetchU32(row.item, 0, &exists);
    if (!exists) {
      DB_DATA_TYPE v = DB_VALUE_U32(row.defaultValue);
      H_DATABASE_vReadOrSetDefault(row.item, &v, P_NORMAL, &attributes);
      // The request carries the id and not the value, so the store has to be updated before it is
      // mailed.
      s_vMailNvram(CMD_ID_WRITE_TO_HEADER, row.item);
    } else if (row.item == FCID("SMDL") && value == 0) {
      // Only SMDL treats a stored 0 as unset. A 0 in another item, such as CREV, is a proper value
      // and stays.
      H_DATABASE_bUpdateEverything(row.item, DB_VALUE_U32(row.defaultValue), P_NORMAL, D_UNKNOWN, nullptr,
                                   DB_NEVER_EXPIRES);
      s_vMailNvram(CMD_ID_WRITE_TO_HEADER, row.item);
    }
  }
}

// Step 10: the owner's text from "personal.dat", through the NVRAM task.
void s_vLoadPersonalString(void) {
  // Cleared first, so every early return below leaves an empty text.
  memset(s_personalString, 0, sizeof s_personalString);
  BOOLEAN found = FALSE;
  MBOX mailbox = s_mboxNvram(&found);
  if (!found) return;
  // The block lives on this stack while another task fills it. That holds only because the send
  // below waits for the answer; with a plain send the pointer could outlive the block.
  PERSONALIZATION_DATA_BLOCK block;
  memset(&block, 0, sizeof block);
  auto* message = static_cast<MSG_READ_PERSONALIZED*>(H_MEMORY_pvMalloc(sizeof(MSG_READ_PERSONALIZED)));
  memset(message, 0, sizeof *message);
  message->Header.Cmd = CMD_ID_READ_PERSONALIZED;
  message->pPersonData = &block;
  L_MBOX_SendWait(mailbox, message, NORMAL_PRIORITY, SEMA_PERSONAL_DATA);
  // The result is copied out before the message that carries it is freed.
  BOOLEAN success = message->bSuccess;
  H_MEMORY_vFree(message);
  if (!success) return;
  // The block's bytes in memory order, whatever they hold, bounded and terminated.
  static_assert(sizeof block == T_STARTUP_PERSONAL_STRING_SIZE - 1);
  // The buffer is one byte longer than the block, and that byte takes the terminator, so a block
  // without any zero still ends properly.
  memcpy(s_personalString, &block, sizeof block);
  s_personalString[T_STARTUP_PERSONAL_STRING_SIZE - 1] = '\0';
  // Set last and with release order, pairing with the acquire in T_STARTUP_pcPersonalString:
  // whoever sees TRUE also sees the whole text.
  s_bPersonalStringLoaded.store(TRUE, std::memory_order_release);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// A missing SLNS reads as 0 and so selects the full list.
BOOLEAN s_bAsianList(void) { return s_u32FetchU32(FCID("SLNS"), 0) == LANGUAGE_LIST_ASIAN ? TRUE : FALSE; }

// The language list of the language menus.
U32 s_u32LanguageList(const DB_TEXT_TABLE** ppList, const U32** ppValues) {
  // The two pointers and the returned count always belong to the same list. They refer to static
  // tables and stay valid after the call.
  if (s_bAsianList()) {
    *ppList = s_pLanguageListAsian;
    *ppValues = s_pLanguageNumsAsian;
    return LANGUAGES_ASIAN;
  }
  *ppList = s_pLanguageListAll;
  *ppValues = s_pLanguageNumsAll;
  return LANGUAGES_ALL;
}

// Step 15: the language selector, and the character map of the language in force.
void s_vRegisterLanguageMenu(void) {
  const DB_TEXT_TABLE* list = nullptr;
  const U32* values = nullptr;
  U32 count = s_u32LanguageList(&list, &values);
  // The menu is registered for the list that SLNS selects now. The language check follows in a
  // later step, so this list is not rebuilt if that check changes SLNS.
  UNIT_SEAM(U_MENU_bRegisterMainSelectorMenu)(Language, Setup, MENU_SET_LANGUAGE, FCID("SLNG"), count, list,
                                               values, M_BASIC);
  // Unicode languages leave the font set alone. Of the others, Croatian, Russian and Bulgarian
  // take set 1 and the rest take set 0.
  if (!UNIT_SEAM(U_WSTRING_bIsUnicodeLanguage)()) {
    int language = nCurrentLanguage();
    BOOLEAN cyrillicMap =
        language == LANGUAGE_CROATIAN || language == LANGUAGE_RUSSIAN || language == LANGUAGE_BULGARIAN;
    UNIT_SEAM(G_TRUETYPE_vSelectFontSet)(cyrillicMap ? 1 : 0);
  }
}

// Step 16: the sonar switch, the self-test view and its readouts.
void s_vRegisterSelfTest(void) {
  UNIT_SEAM(U_MENU_bRegisterMainSelectorMenu)(Sonar, Setup, MENU_SONAR_ENABLED, FCID("SSEN"), 2,
                                               EnabledDisabledList, s_au32OffOn, M_ADVANCED);
  DB_DATA_TYPE value = DB_VALUE_U32(FALSE);
  const DB_ATTRIBUTES attributes = {D_UNKNOWN, Self_Test_LC, DB_NEVER_EXPIRES};
  // Creates SVST as FALSE if nothing is stored, before the layer that is tied to it is registered.
  H_DATABASE_vReadOrSetDefault(FCID("SVST"), &value, P_DEFAULT_SETTING, &attributes);
  UNIT_SEAM(U_VIEW_bRegisterLayer)(T_STARTUP_vDrawSelfTestView, DIAGNOSTIC_SELF_TEST, USED_BY_NONE, 0,
                                    FCID("SVST"), FALSE, Playback, Simulation, Simulation);
  // Drawn only as a companion of the self-test layer above, whose id it names as its user.
  UNIT_SEAM(U_VIEW_bRegisterLayer)(T_INFO_vDrawInfoLayer_Instrumentation_SonarView, INFO_SELF_TEST_LAYER,
                                    DIAGNOSTIC_SELF_TEST, 0, 0, TRUE, nullptr, nullptr, nullptr);
}

// A fix of the language check: the value now, and saved at once.
void s_vFixLanguageItem(FOURCHARID id, U32 value) {
  // The store is updated before the save request, because the request names only the item.
  H_DATABASE_bUpdateValueU32(id, value, P_NORMAL);
  T_STARTUP_vWriteToNvr(id);
}

BOOLEAN s_bInList(U32 language, const U32* values, U32 count) {
  for (U32 i = 0; i < count; i++) {
    if (values[i] == language) return TRUE;
  }
  return FALSE;
}

// Step 17: "SLNS" and "SLNG" hold values the language menus can show.
void s_vCheckLanguage(void) {
  BOOLEAN exists = FALSE;
  U32 list = s_u32FetchU32(FCID("SLNS"), 0, &exists);
  // Only 0 and 1 are known lists; a stored 7, for instance, becomes 0 and is saved so.
  if (!exists || list > LANGUAGE_LIST_ASIAN) {
    list = 0;
    s_vFixLanguageItem(FCID("SLNS"), list);
  }
  U32 language = s_u32FetchU32(FCID("SLNG"), 0, &exists);
  if (!exists) {
    // The default depends on SLNS in the store, so SLNS has to be put right before this point.
    language = T_STARTUP_u32DefaultLanguage();
    s_vFixLanguageItem(FCID("SLNG"), language);
  }
  BOOLEAN valid;
  if (MODEL_bDomesticModel()) {
    // Domestic models save SLNS on every start, even if it was correct, and accept only English
    // and Spanish below.
    T_STARTUP_vWriteToNvr(FCID("SLNS"));
    valid = language == LANGUAGE_ENGLISH || language == LANGUAGE_SPANISH;
  } else if (list == LANGUAGE_LIST_ASIAN) {
    // The count is one short on purpose of the test: the last entry is International Mode, which
    // stores LANGUAGE_ENGLISH. With the Asian list in force that value is refused and replaced by
    // LANGUAGE_ENGLISH_UNICODE.
    valid = s_bInList(language, s_pLanguageNumsAsian, LANGUAGES_ASIAN - 1);
  } else {
    valid = s_bInList(language, s_pLanguageNumsAll, LANGUAGES_ALL);
  }
  // Covers all three cases above. A valid language is neither rewritten nor saved again.
  if (!valid) s_vFixLanguageItem(FCID("SLNG"), T_STARTUP_u32DefaultLanguage());
}

// Step 19: the quick-configuration menus offered after a factory reset.
void s_vRegisterQuickConfigMenus(void) {
  // Changes the shared table itself: 3280 feet become 1500, 1000 metres 500 and 545 fathoms 250.
  // The lower limits last for the rest of the run, and the row without a unit keeps its 10.
  DepthLimits[0].fMaximum = 1500;
  DepthLimits[1].fMaximum = 500;
  DepthLimits[2].fMaximum = 250;
  // Set before the slider for SSMD is registered, so the menu starts from 0 and not from an
  // earlier depth.
  H_DATABASE_bUpdateEverythingFloat(FCID("SSMD"), 0.0f, P_DEFAULT_SETTING, D_DEPTH, nullptr, DB_NEVER_EXPIRES);

  const DB_TEXT_TABLE* list = nullptr;
  const U32* values = nullptr;
  U32 count = s_u32LanguageList(&list, &values);
  UNIT_SEAM(U_MENU_bRegisterQuickSelectorMenu)(Language, MENU_SET_LANGUAGE, FCID("SLNG"), count, list, values,
                                                M_BASIC);

  // Sets the water type to 0, which is the first choice, Fresh, and attaches the menu's text to
  // the item.
  H_DATABASE_bUpdateEverythingU32(FCID("SSWA"), 0, WATER_TYPE_PRIORITY, D_UNKNOWN, Water_Type, DB_NEVER_EXPIRES);
  UNIT_SEAM(U_MENU_bRegisterQuickSelectorMenu)(Water_Type, MENU_WATER_TYPE, FCID("SSWA"), 3, FreshSalt,
                                                s_au32FreshSaltValues, M_BASIC);

  UNIT_SEAM(U_MENU_bRegisterQuickVarStepSliderMenu)(Max_Depth, MENU_MAX_DEPTH_TO_PING, FCID("SSMD"), DepthLimits,
                                                     StepLevels, Auto, nullptr, nullptr, M_BASIC);

  // Texts and values are filled in step, so that index i means the same transducer in both. They
  // are static because the menu is handed pointers to them.
  U32 choices = 0;
  s_apTransducerChoices[choices] = s_TransducerList[TRANSDUCER_DEFAULT].pName;
  s_au32TransducerValues[choices++] = TRANSDUCER_DEFAULT;
  for (U8 id : s_au8OptionalTransducer) {
    if (id == 0) break;
    // The id is used as the row number, so every optional id must be below TRANSDUCER_COUNT and
    // the list must stay sorted by id.
    const TRANSDUCER_ROW& row = s_TransducerList[id];
    if (row.pName == nullptr || row.u32TransducerID == TRANSDUCER_NONE) continue;
    s_apTransducerChoices[choices] = row.pName;
    s_au32TransducerValues[choices++] = row.u32TransducerID;
  }
  UNIT_SEAM(U_MENU_bRegisterQuickSelectorMenu)(Connected_Transducer, MENU_TRANSDUCER_SELECT, FCID("LSTS"), choices,
                                                s_apTransducerChoices, s_au32TransducerValues, M_BASIC);

  // Only ice models get the time zone and daylight saving menus. T_STARTUP_vRemoveQuickConfigItems
  // tests the same flag and has to match this.
  if (s_bIceModel) {
    UNIT_SEAM(U_MENU_bRegisterQuickSelectorMenu)(Local_Time_Zone, MENU_TIME_ZONE, FCID("SLTZ"), TIME_ZONES,
                                                  s_apTimeZones, s_au32TimeZoneMinutes, M_BASIC);
    UNIT_SEAM(U_MENU_bRegisterQuickSelectorMenu)(Daylight_Saving_Time, MENU_DST, FCID("SDST"), 2, s_apOffOn,
                                                  s_au32OffOn, M_BASIC);
  }
}

// Step 19: a first start restores the factory settings; right after that the quick menus.
void s_vHandleFactoryReset(void) {
  // The absence of SQCD marks a first start. Creating it here, even as FALSE, keeps the restore
  // from running again while the item exists.
  if (!s_bExists(FCID("SQCD"))) {
    H_DATABASE_bUpdateValueBoolean(FCID("SQCD"), FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("SSRD"), TRUE, P_NORMAL);
    UNIT_SEAM(T_KEYBOARD_vRestoreFactoryDefaults)();
  }
  // Read after the restore above, so a flag set by it already counts in this same start.
  if (s_bHolds(FCID("SRDF"), TRUE)) s_vRegisterQuickConfigMenus();
}

// Steps 20 and 21: the transducer and the run state the start-up menu offers first.
void s_vProposeRunState(void) {
  U32 selected = s_u32FetchU32(FCID("SSTS"), 0);
  BOOLEAN connected = UNIT_SEAM(S_DETECT_bTransducerConnected)() ? TRUE : FALSE;
  // With SDEN present and FALSE the transducer counts as connected, whatever the detection said. A
  // missing SDEN changes nothing.
  if (s_bHolds(FCID("SDEN"), FALSE)) connected = TRUE;
  s_bTransducerConnected.store(connected);
  H_DATABASE_bUpdateValueU32(FCID("ITXD"), connected, P_NORMAL);

  // Sonar switched off or SDEN at FALSE makes a missing transducer irrelevant. The tests run from
  // here downward and the first match decides, so their order matters.
  if (s_bHolds(FCID("SSEN"), FALSE) || s_bHolds(FCID("SDEN"), FALSE)) {
    s_eState.store(STATE_NORMAL_RUN);
    s_s32TransducerConnectedTimer = 0;
    return;
  }
  if (selected == TRANSDUCER_ICE) {
    s_eState.store(STATE_NORMAL_RUN);
    return;
  }
  BOOLEAN factoryTest = FALSE;
  BOOLEAN valid = FALSE;
  // A missing or invalid SFEF counts as no factory test; without the reset a value left by the
  // fetch could be taken as real.
  if (!H_DATABASE_bFetchBoolean(FCID("SFEF"), &factoryTest, &valid, nullptr) || !valid) factoryTest = FALSE;
  if (connected || factoryTest) {
    s_eState.store(STATE_NORMAL_RUN);
    s_s32TransducerConnectedTimer = 0;
    return;
  }
  // Registered only when no earlier case matched, so the notice layer does not exist in a run that
  // found its transducer.
  UNIT_SEAM(U_VIEW_bRegisterLayer)(T_STARTUP_vDrawTransducerNotDetected, TRANSDUCER_NOT_DETECTED_LAYER,
                                    USED_BY_ALL, 0, 0, FALSE, nullptr, nullptr, nullptr);
  // A missing SENU also reads as unserialised. Undetected and with SENU at 0xFFFFFFFF the unit
  // goes to burn-in; with SENU at 1234 it goes to point of sale.
  if (s_u32FetchU32(FCID("SENU"), UNSERIALISED) == UNSERIALISED) {
    s_eState.store(STATE_BURN_IN);
    // Replaces the 0 written above, so readers of ITXD see a transducer during burn-in. The
    // connected flag itself stays FALSE, and T_STARTUP_bIsSonarTransducerDetected covers that by
    // testing the state.
    H_DATABASE_bUpdateValueU32(FCID("ITXD"), 1, P_NORMAL);
    s_tBurnInTimerStart.store(time(nullptr));
  } else {
    s_eState.store(STATE_POINT_OF_SALE);
    s_s32TransducerConnectedTimer = 0;
    if (!s_bIceModel) H_DATABASE_bUpdateValueBoolean(FCID("YICE"), FALSE, P_NORMAL);
  }
}

}  // namespace

// The message is logged before the reset is asked for, since the reset would lose it. The callers
// are start-up failures that have no way to carry on.
void T_STARTUP_vFatal(int line, const char* text) {
  ERROR_error(SOURCE_NAME, line, text);
  U_RESET_vReset(FALSE, FALSE);
}

void T_STARTUP_vWriteToNvr(FOURCHARID id) { s_vMailNvram(CMD_ID_WRITE_TO_NVR, id); }

U32 T_STARTUP_u32DefaultLanguage(void) {
  return s_bAsianList() ? static_cast<U32>(LANGUAGE_ENGLISH_UNICODE) : static_cast<U32>(LANGUAGE_ENGLISH);
}

// Has to name the same items that s_vRegisterQuickConfigMenus registers; an item added there and
// not here would stay in the quick menu.
void T_STARTUP_vRemoveQuickConfigItems(void) {
  UNIT_SEAM(U_MENU_bUnregisterQuickMenuItem)(Language);
  UNIT_SEAM(U_MENU_bUnregisterQuickMenuItem)(Water_Type);
  if (s_bIceModel) {
    UNIT_SEAM(U_MENU_bUnregisterQuickMenuItem)(Local_Time_Zone);
    UNIT_SEAM(U_MENU_bUnregisterQuickMenuItem)(Daylight_Saving_Time);
  }
  UNIT_SEAM(U_MENU_bUnregisterQuickMenuItem)(Max_Depth);
  UNIT_SEAM(U_MENU_bUnregisterQuickMenuItem)(Connected_Transducer);
}

void T_STARTUP_vInit(void) {
  // 1. The task's mailbox item.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TTAR"), M_STARTUP, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    // A TRUE result is taken to mean that another task already holds the item, in which case
    // messages for this task would go astray.
    T_STARTUP_vFatal(__LINE__, "Somebody else registered the Startup Task Mailbox");
  }
  s_bTransducerConnected.store(FALSE);

  // 2. Seeds; saved settings loaded later win over the language defaults.
  H_DATABASE_bUpdateEverythingU32(FCID("ITXD"), 0xFFFFFFFF, P_NORMAL, D_UNSIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateValueU32(FCID("ECPM"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("ELPM"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("ENPM"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_ENGLISH, P_DEFAULT_SETTING);
  H_DATABASE_bUpdateValueU32(FCID("SLNS"), 0, P_DEFAULT_SETTING);
  H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_STARTUP, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // From here on changes of CCST arrive in this task's mailbox; the first value was written just
  // before, so it exists when registered.
  H_DATABASE_bRegisterForDataWithConditions(FCID("CCST"), M_STARTUP, TRUE, FALSE, FALSE);

  // 3. Text.
  UNIT_SEAM(G_TRUETYPE_bInit)();
  // English is only a first choice so that text can be drawn early. The language menu step may
  // select another font set.
  UNIT_SEAM(U_FONTS_vSelectFontSet)(LANGUAGE_ENGLISH);

  // 4. The start-up timer: the system starts by itself 8 s from now.
  TIMER_INFO* timer = L_TIMER_Allocate();
  if (timer == nullptr) T_STARTUP_vFatal(__LINE__, "NO TIMER");
  s_pTimer.store(timer);
  L_SEMA_SetPending(SEMA_TIMER_STARTUP);
  // The period of 0 makes it a single shot, unlike the repeating snapshot timer, which passes the
  // same time twice. It runs while the remaining steps are carried out.
  L_TIMER_Start(timer, 8000, 0, SEMA_TIMER_STARTUP);

  // 5. The display.
  S32 displayPriority = s_s32StartTask(TASK_DISPTASK, FALSE);
  // The view task is started only after the display reports itself ready, as the splash has to be
  // drawn on it.
  L_SEMA_Wait(SEMA_DISPINIT_COMPLETE);

  // 6. The view task and the splash.
  S32 viewPriority = s_s32StartTask(TASK_VIEWTASK, FALSE);
  s_vWaitForItem(FCID("TVUE"));
  UNIT_SEAM(U_VIEW_bRegisterLayer)(T_STARTUP_vDisplaySplashScreen, STARTUP_SPLASH_VIEW_PRIORITY, USED_BY_NONE, 0,
                                    0, TRUE, nullptr, nullptr, nullptr);
  // Makes the splash the current view. The layer had to be registered first, so that the view
  // number already has something to draw.
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), static_cast<U32>(STARTUP_SPLASH_VIEW_PRIORITY), P_NORMAL);

  // 7. Analogue inputs, view keys, settings.
  s_s32StartTask(TASK_ADCTASK, TRUE);
  // These tasks get their own priority back at once, while the display and view tasks keep the
  // lent one until the end of the sequence.
  s_s32StartTask(TASK_VIEWKEYTASK, TRUE);
  s_s32StartTask(TASK_NVRTASK, TRUE);

  // 8. The NVRAM task has loaded the settings.
  s_vWaitForNvram();

  // 9. The unit's header.
  s_vCheckHeaderItems();

  // 10. The owner's text.
  s_vLoadPersonalString();

  // 11. Keys: every key but power (and the unused 0x400), key-down only.
  s_s32StartTask(TASK_KBDTASK, TRUE);
  s_vWaitForItem(FCID("TKBD"));
  // 0xFBFE is 0xFFFF without 0x0400 and 0x0001, the two keys left out.
  UNIT_SEAM(U_KEYBOARD_bRegisterKeys)(M_STARTUP, 0xFBFE, KEY_DOWN, FALSE, FALSE, CURSOR_4, REGISTER_STARTUP);

  // 12. The model.
  U32 model = 0;
  BOOLEAN valid = FALSE;
  // The header check has already created SMDL or replaced a 0, so a failure here means the store
  // itself is not usable.
  if (!H_DATABASE_bFetchU32(FCID("SMDL"), &model, &valid, nullptr) || !valid) {
    T_STARTUP_vFatal(__LINE__, "Registering for SMDL");
  }
  // Comes before the steps that ask about the model, such as the ice model test and the domestic
  // test in the language check.
  MODEL_bRegisterModel(model);
  H_DATABASE_bRegisterForDataWithConditions(FCID("SMDL"), M_STARTUP, TRUE, FALSE, FALSE);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  UNIT_SEAM(VERSION_bDetectVersionChange)();

  // 13. Running time, model kind, demonstration.
  DB_DATA_TYPE age = DB_VALUE_U32(0);
  const DB_ATTRIBUTES ageAttributes = {D_TIME, Time_of_Operation, 18000};
  H_DATABASE_vReadOrSetDefault(FCID("SAGE"), &age, P_NORMAL, &ageAttributes);
  // SAGS receives the running time as it stands at this start, taken from the value that the SAGE
  // call left in age.
  H_DATABASE_bUpdateEverything(FCID("SAGS"), age, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
  // Kept in a flag because the quick menus, their removal and the run state all ask for it later.
  s_bIceModel.store(MODEL_bIceModel());
  H_DATABASE_bUpdateValueBoolean(FCID("SDEN"), TRUE, P_UNOWNED);

  // 14. The menu task and its tabs.
  s_s32StartTask(TASK_MENUTASK, TRUE);
  // The tabs and all menus below need the menu task, so nothing is registered until its mailbox
  // item is there.
  s_vWaitForItem(FCID("TMNU"));
  UNIT_SEAM(U_MENU_bRegisterTab)(Views, SELECT_VIEWS_TAB_PRIORITY, &ViewTab_icon, M_BASIC);
  UNIT_SEAM(U_MENU_bRegisterTab)(Alarms, ALARM_TAB_PRIORITY, &Alarm_icon, M_ADVANCED);
  UNIT_SEAM(U_MENU_bRegisterTab)(Setup, SETUP_TAB_PRIORITY, &Setup_icon, M_BASIC);
  UNIT_SEAM(U_MENU_bRegisterTab)(Accessories, ACCESSORY_TAB_PRIORITY, &acc_icon, M_BASIC);

  // 15, 16. Language, sonar switch, self test.
  s_vRegisterLanguageMenu();
  // The self-test entries go into the Setup tab, which is why the tabs are registered first.
  s_vRegisterSelfTest();

  // 17. Language check.
  s_vCheckLanguage();

  // 18. Readout boxes.
  U32 boxes = s_u32FetchU32(FCID("SDBO"), DATA_BOXES_OFF);
  s_eDataBoxOption = static_cast<DATA_BOXES_OPTION>(boxes);
  // The value was read once above; later changes reach this task as messages.
  H_DATABASE_bRegisterForDataWithConditions(FCID("SDBO"), M_STARTUP, TRUE, FALSE, FALSE);

  // 19. Factory reset.
  s_vHandleFactoryReset();

  // 20, 21. Transducer and the proposed run state.
  s_vProposeRunState();

  // 22. Done.
  UNIT_SEAM(L_TASK_SetPriority)(TASK_DISPTASK, static_cast<PRIORITY>(displayPriority));
  // Only now do the display and view tasks lose priority 2. Giving it back is the last duty of the
  // values saved in steps 5 and 6.
  UNIT_SEAM(L_TASK_SetPriority)(TASK_VIEWTASK, static_cast<PRIORITY>(viewPriority));
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  s_eDisclaimerState.store(DISCLAIMER_INACTIVE);
}

BOOLEAN T_STARTUP_bIsSonarTransducerDetected(void) {
  // Burn-in counts as detected although the connected flag is FALSE, so callers go on as if a
  // transducer were there.
  if (s_eState.load() == STATE_BURN_IN) return TRUE;
  return s_bTransducerConnected.load();
}

SYSTEM_STATE T_STARTUP_eState(void) { return s_eState.load(); }
DISCLAIMER T_STARTUP_eDisclaimerState(void) { return s_eDisclaimerState.load(); }
const char* T_STARTUP_pcPersonalString(void) {
  // Until the flag is set the caller gets an empty string, never null, so the result can be
  // printed directly.
  return s_bPersonalStringLoaded.load(std::memory_order_acquire) ? s_personalString : "";
}
time_t T_STARTUP_tBurnInTimerStart(void) { return s_tBurnInTimerStart.load(); }
// Null until step 4 of T_STARTUP_vInit has allocated the timer.
TIMER_INFO* T_STARTUP_pTimer(void) { return s_pTimer.load(); }
