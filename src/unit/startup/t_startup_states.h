// What the modules of the start-up task share: its state (set up by the start sequence, changed
// by the message loop, read by the screens), its texts, and the calls both make. Only the
// task's own modules include this header; other tasks use t_startup.h.
//
// All state is written on the task's thread. What the view task's draw functions or other
// tasks read is atomic; the rest is touched by the task's thread alone.
#pragma once

#include <atomic>
#include <ctime>

#include "core/store/h_database.h"
#include "core/service/l_timer.h"
#include "unit/startup/t_startup.h"
#include "gfx/text/u_wstring.h"
#include "ui/menu/menu_texts.h"

// ---- Texts of the start-up task. The English text in every language until translations
// exist; they give way to the user-interface area's text tables of the same names.

// A text table of the 27 languages holding the English text: 8-bit in languages 0-21, its
// 16-bit form in the 16-bit languages 22-26 (each entry reads whole in its language's form).
#define T_STARTUP_ENGLISH_TEXT(text) U_WSTRING_ENGLISH_TEXTS(text)
// Runs of one entry, for tables written out entry by entry.
#define T_STARTUP_TEXT3(text) text, text, text
#define T_STARTUP_TEXT9(text) T_STARTUP_TEXT3(text), T_STARTUP_TEXT3(text), T_STARTUP_TEXT3(text)


// ---- State set up by the start sequence

extern std::atomic<SYSTEM_STATE> s_eState;           // the run state chosen so far
extern std::atomic<BOOLEAN> s_bTransducerConnected;  // a transducer counts as connected
extern BOOLEAN s_bIceTranducerConnected;
extern S32 s_s32TransducerConnectedTimer;            // ms the "Transducer not connected" layer stays
extern std::atomic<time_t> s_tBurnInTimerStart;      // 0 while the burn-in clock does not run
extern std::atomic<TIMER_INFO*> s_pTimer;            // start-up timer, later the 2 s poll
constexpr U32 T_STARTUP_PERSONAL_STRING_SIZE = 253;  // 252 bytes of "personal.dat" and the end
extern char s_personalString[T_STARTUP_PERSONAL_STRING_SIZE];
extern std::atomic<BOOLEAN> s_bPersonalStringLoaded;  // s_personalString is complete
extern std::atomic<BOOLEAN> s_bIceModel;       // read by the menu task's thread too
extern DATA_BOXES_OPTION s_eDataBoxOption;            // copy of "SDBO"
extern std::atomic<DISCLAIMER> s_eDisclaimerState;

// ---- State of the message loop and the run states

extern std::atomic<BOOLEAN> s_bSystemStarted;
extern std::atomic<BOOLEAN> s_bDisplayFullSplashScreen;
extern std::atomic<BOOLEAN> s_bQuickConfigMenuDisplayed;
extern std::atomic<S32> s_s32MenuLine;  // highlighted row of the start-up menu, 0 to 2
extern std::atomic<BOOLEAN> s_bInMenu;  // the start-up menu is open

// The fatal path of the task: the error with its line, then the reset.
[[noreturn]] void T_STARTUP_vFatal(int line, const char* text);
// Asks the NVRAM task ("TNVR") to save an item now (CMD_ID_WRITE_TO_NVR); nothing when its
// mailbox item is missing.
void T_STARTUP_vWriteToNvr(FOURCHARID id);
// "SLNG" after a change of "SLNS" or of the model: 26 in the Asian list, else 0.
U32 T_STARTUP_u32DefaultLanguage(void);
// The quick-configuration items registered after a factory reset, and their removal.
void T_STARTUP_vRemoveQuickConfigItems(void);
