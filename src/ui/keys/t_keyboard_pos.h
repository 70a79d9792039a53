// The point-of-sale demonstration player, hosted by the keyboard task (its mailbox, its key
// list and a second timer on SEMA_TIMER_POS). In run state 6 ("CCST") the unit plays a script
// of one command per line: "POSDemo.txt" from the card in slot 0 (else slot 1), or the built-in
// script of the current language, or, without either, a fixed loop of four views. EXIT hands
// the unit to the shopper; three minutes without a key start the demonstration again.
//
// The script is untrusted text. The reader keeps every element inside the language's limits
// and stops the script with an error when one is exceeded (the error named beside each limit
// below), searches the script at most once around for a line it needs, reads a last line
// without a line break as a line, and refuses a card file larger than POS_MAX_SCRIPT_BYTES.
//
// All player state changes run on the keyboard task's thread; the view task's draw call reads
// the balloon, error and photo under RES_POS_TUTORIAL, which the player holds around each step
// and restart.
#pragma once

#include <cstdio>

#include "base/types.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"
#include "ui/keys/u_keyboard.h"

// The script's errors; any but NO_ERROR stops the script and is shown.
typedef enum tag_ERROR_CODE : U32 {
  NO_ERROR = 0,
  ERR_NO_VIEW = 1,
  ERR_BAD_VIEW = 2,             // also: a view name longer than 79
  ERR_NO_CHAPTER = 3,           // also: a chapter name longer than 19, a sixth chapter, a search
                                // for CHAPTER, SUBCHAPTER or ENDMOREINFO that went once around
  ERR_NO_KEY = 4,
  ERR_BAD_KEY = 5,              // also: a key name longer than 15
  ERR_NO_WAIT = 6,              // also: a wait time longer than 5 characters or not a number
  ERR_NO_BALLOON = 7,
  ERR_BALLOON_PARAMETERS = 8,   // also: a title longer than 39, a text longer than 499, no ENDBALLOON
  ERR_NO_FCID = 9,              // also: an item word longer than 10
  ERR_NO_FCID_DATA = 10,        // also: a value word longer than 10
  ERR_POINTER_IN_BALLOON = 11,
  ERR_BAD_ANNOTATION = 12,      // also: a line longer than 99 or a command word longer than 15
  ERR_NO_NAME = 13,             // also: a photo name longer than 19
  ERR_NO_PHOTO = 14,            // also: the card task did not answer a photo within 5 s
  MAX_ERROR_CODES = 15,
} ERROR_CODE;

typedef enum tag_POS_COMMAND : U32 {
  BAD_COMMAND = 1,
  CHAPTER = 2,
  END_CHAPTER = 3,
  CHANGE_VIEW = 4,
  CHANGE_KEY = 5,
  WAIT = 6,
  BALLOON = 7,
  END_BALLOON = 8,
  NO_BALLOON = 9,
  MORE_INFO = 10,
  END_MORE_INFO = 11,
  SET_DB_ITEM = 12,
  SHOALCRAFTON = 13,
  SHOALCRAFTOFF = 14,
  PHOTO = 15,
  SPLASH = 16,
  EXIT_MESSAGE_BOX = 17,
  SELECT_CHAPTER = 18,
  SUB_CHAPTER = 19,
} POS_COMMAND;

typedef enum tag_SCRIPT_LINE : U32 { BLANK_LINE = 1, COMMENT_LINE = 2, VALID_LINE = 3 } SCRIPT_LINE;

// Limits of the script language.
constexpr U32 POS_LINE_CHARS = 99;
constexpr U32 POS_COMMAND_CHARS = 15;
constexpr U32 POS_KEY_CHARS = 15;
constexpr U32 POS_CHAPTER_CHARS = 19;
constexpr U32 POS_VIEW_CHARS = 79;
constexpr U32 POS_WAIT_CHARS = 5;
constexpr U32 POS_SET_WORD_CHARS = 10;
constexpr U32 POS_PHOTO_CHARS = 19;
constexpr U32 POS_TITLE_CHARS = 39;
constexpr U32 POS_TEXT_BYTES = 499;
constexpr S32 POS_CHAPTERS = 5;
// A card script larger than this is refused (the built-in English script is 6,850 bytes).
constexpr U32 POS_MAX_SCRIPT_BYTES = 1024 * 1024;
// The longest wait for the card task to load a photo.
constexpr U32 POS_PHOTO_WAIT_MS = 5000;
// Delays of the player.
constexpr U32 POS_STEP_MS = 100;
constexpr U32 POS_SET_MS = 300;
constexpr U32 POS_PREAMBLE_MS = 10000;
constexpr U32 POS_IDLE_MS = 180000;

struct CHAPTER_ITEM {
  char chapterName[30];
  U32 chapterStart;
  U32 chapterResume;
};

struct D_BALLOON {
  char title[40];
  U32 widthPixels;
  U8 heightLines;
  POINT llAnchor;
  POINT pointerAnchor;  // -1, -1: none
  char text[500];       // lines joined by LF, ended by CR
  BOOLEAN bActive;
  BOOLEAN bMoreInfo;
};

// One step of the fixed view loop.
struct POS_SCRIPT_ITEM {
  LAYER_ID changeView;  // NO_VIEW_PRIORITY: none
  FOURCHARID changeDatabaseItem;
  U32 changeDatabaseItemTo;
  U32 issueKeyStroke;
  KEY_STATE changeKeyState;
  CURSOR_POSITION changeCursorPosition;
  U32 repeatCount;
  FOURCHARID sendKeyTo;
  DB_TEXT_TABLE pMessageString;
  POINT anchor;
  U32 boxWidth;
  U32 delayToNextState;
};
constexpr U32 POS_LOOP_STEPS = 4;
extern const POS_SCRIPT_ITEM s_scriptItems[POS_LOOP_STEPS];

// The script reader and the commands (keyboard task).
void T_KEYBOARD_vProcessPOSScript(void);
SCRIPT_LINE T_KEYBOARD_eGetScriptLine(char* scriptLine, U32* lineOffset, U32* gotoOffset);
POS_COMMAND T_KEYBOARD_eGetCommand(char* scriptLine);
char* T_KEYBOARD_psTrim(char* psIn);
void T_KEYBOARD_vHandlePOSKeyChange(char* scriptLine);
void T_KEYBOARD_vRestartTutorial(void);

// Texts of the errors (fixed English) and the exit box.
extern const char* const POS_errorMessages[MAX_ERROR_CODES];
extern const char* const POS_Press_Exit[DB_LANGUAGE_COUNT];
// The balloon setting's menu texts.
namespace keyboard_pos_text {
extern const char* const Demo_Balloons[DB_LANGUAGE_COUNT];
extern const char* const Hidden[DB_LANGUAGE_COUNT];
extern const char* const Visible[DB_LANGUAGE_COUNT];
}  // namespace keyboard_pos_text

// ---- Inspection and set-up for tests and the message layer
// Loads a script as the running script after its preamble (copied; nothing in the file
// system).
void T_KEYBOARD_POS_vLoadScript(const char* pText, U32 u32Size);
// The built-in script of a language (none: empty).
const char* T_KEYBOARD_POS_pcBuiltinScript(U32 u32Language, U32* pu32Size);
// Reads a card script file into a new block: NULL when missing, larger than
// POS_MAX_SCRIPT_BYTES, or the block could not be had (each logged).
char* T_KEYBOARD_POS_pcReadCardScript(FILE* pFile, U32* pu32Size);

struct T_KEYBOARD_POS_STATE {
  BOOLEAN bPOSMode, bTutorialStarted, bInTutorial, bUseDefaultPOS, bUsingExtScript, bPOSKeyPressDetected;
  U32 u32CurOffset;
  U32 u32POSScriptIndex;
  ERROR_CODE scriptError;
  U32 u32PreambleCount;
  S32 stackTop, activeChapter;
  CHAPTER_ITEM chptStack[POS_CHAPTERS];
  U32 u32ChapterAssignment[3];
  U32 u32ChapterSelection;
  D_BALLOON curBalloon;
  BITMAP* pPhotoImage;
  BOOLEAN bShowImage;
  POINT exitBoxAnchor;
};
// A copy of the player state (take RES_POS_TUTORIAL around it outside the keyboard task).
T_KEYBOARD_POS_STATE T_KEYBOARD_POS_State(void);
// Forgets everything (tests).
void T_KEYBOARD_POS_vForget(void);
// The message layer's report of an annotation it does not know.
void T_KEYBOARD_POS_vSetError(ERROR_CODE error);

// What the player calls of the chart area (u_chart_generic): the point-of-sale chart
// demonstration item "IPCG".
void U_CHART_GENERIC_vSetPOSMode(BOOLEAN bOn);
