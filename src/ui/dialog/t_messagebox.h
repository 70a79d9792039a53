// The message-box task ("MESSAGEBOXTASK", mailbox M_MESSAGEBOX, item "TMBX") and its queues.
// Any task puts a box on the screen with one call of the setup family: the box is appended to
// one of three lists under RES_MESSAGEBOX_CONF (no message is sent):
// - the confirmation list: full-screen dialog boxes, answered one at a time in queue order;
// - the information list: notification bars at the bottom that take no keys and time out;
// - the pane-box list: boxes confined to one split pane, answered while the confirmation list
//   is empty.
// Two draw callbacks on the view task's thread show the front box of each list at every frame,
// take and give up the keys and run the time-outs (which count from the first frame that shows
// a box). The task receives the key events and runs the caller's left or right action, without
// arguments, on its own thread with the lock held.
//
// Texts are screen strings of the current language: 8-bit, or 16-bit big-endian in the 16-bit
// languages. Statements are copied; titles, labels, icons and actions are only referenced and
// must stay valid while the box waits.
#pragma once

#include <string>
#include "core/store/h_database.h"
#include "core/service/l_sema.h"
#include "base/types.h"
#include "gfx/image/g_image_types.h"
#include "gfx/view/u_view.h"
#include "ui/dialog/u_dialog.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/u_menu.h"

typedef enum tag_MESSAGE_BOX_TYPE : U32 {
  MESSAGE_BOX_TYPE_BASIC = 0,
  MESSAGE_BOX_TYPE_CONF = 1,
  MESSAGE_BOX_TYPE_CONF_CUSTOM = 2,
  MESSAGE_BOX_TYPE_WARN = 3,
  MESSAGE_BOX_TYPE_WARN_SPECIAL = 4,
  MESSAGE_BOX_TYPE_CANCEL_ONLY = 5,
  MESSAGE_BOX_TYPE_BT_MSG_POPUP = 6,
  MESSAGE_BOX_TYPE_BT_SCAN = 7,
  MESSAGE_BOX_TYPE_UPDATE_BASE_MAP = 8,
  MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE = 9,
  MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED = 10,
  MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED_SCREEN_WIDE = 11,
} MESSAGE_BOX_TYPE;

// An action of a box: run on the message-box task's thread, result ignored.
typedef void (*MESSAGEBOX_ACTION)(void);

// The image boxes keep at most 5 statement lines of at most 511 bytes (510 in 16-bit text).
constexpr U32 MESSAGEBOX_MAX_IMAGE_LINES = 5;
constexpr U32 MESSAGEBOX_MAX_IMAGE_LINE_BYTES = 512;
// The keys of a confirmation box: every key but the cursor pad and MARK, and the cursor pad.
constexpr U32 MESSAGEBOX_DIALOG_KEYS = 0xFF6F;
constexpr U32 MESSAGEBOX_ALL_KEYS = 0xFFFE;

typedef struct MESSAGEBOX_CONF_TAG {
  MESSAGEBOX_CONF_TAG* pNext;
  const char* pStatement;  // own copy
  int nLines;              // not used
  LINEOFTEXT lines[10];    // not used
  MESSAGEBOX_ACTION pYes;  // right-hand choice
  MESSAGEBOX_ACTION pNo;   // left-hand choice
  const char* pTitle;
  const char* pLeftChoice;
  const char* pRightChoice;
  U32 u32Timer;        // seconds, 0: none
  U32 u32TimerExpire;  // millisecond clock at which the box goes; 0 until first drawn
  JUSTIFICATION TextJustification;
  MESSAGE_BOX_TYPE eType;
  const ICON* pIcon;
  U32 u32NumberOfInputLines;
  char* apMultiLineStatement[MESSAGEBOX_MAX_IMAGE_LINES];  // own copies
} MESSAGEBOX_CONF_NODE;

typedef struct MESSAGEBOX_INFO_TAG {
  MESSAGEBOX_INFO_TAG* pNext;
  const char* pStatement;  // own copy
  INFO_ICON_TYPE eIcon;
  U32 u32Timer;
  U32 u32TimerExpire;
} MESSAGEBOX_INFO_NODE;

typedef struct MESSAGEBOX_LOCAL_CONF_TAG {
  MESSAGEBOX_LOCAL_CONF_TAG* pNext;
  const char* pStatement;  // own copy, or none
  int nLines;
  LINEOFTEXT lines[10];
  MESSAGEBOX_ACTION pYes;
  MESSAGEBOX_ACTION pNo;
  const char* pTitle;
  const char* pLeftChoice;
  const char* pRightChoice;
  U32 u32Timer;
  U32 u32TimerExpire;
  JUSTIFICATION TextJustification;
  MESSAGE_BOX_TYPE eType;
  U32 u32SplitSizeFcid;  // item holding the split position in percent, 0: the whole view area
  SPLIT_WINDOW_TYPE eViewSplit;
  const ICON* pStatementIcon;
  const ICON* pLeftIcon;
  const ICON* pRightIcon;
} MESSAGEBOX_LOCAL_CONF_NODE;

void T_MESSAGEBOX_vMain(void);
// One message of the task (disposed of here), for tests and the entry.
void T_MESSAGEBOX_vHandleMessage(void* pMessage);

// ---- The setup family.
void T_MESSAGEBOX_vSetupConfMessageWithTitle(const char* pStatement, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                             BOOLEAN bLeftChoiceAllowed, U32 u32Timer);
void T_MESSAGEBOX_vSetupConfMessageNoTitle(const char* pStatement, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                           BOOLEAN bLeftChoiceAllowed, U32 u32Timer);
void T_MESSAGEBOX_vSetupConfMessageNoTitleWithCancel(const char* pStatement, MESSAGEBOX_ACTION pCancel, U32 u32Timer);
void T_MESSAGEBOX_vSetupWarnMessageWithTitle(const char* pStatement, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                             BOOLEAN bLeftChoiceAllowed, U32 u32Timer);
void T_MESSAGEBOX_vSetupLanguageModeChangeWarnMessageWithTitle(const char* pTitle, const char* pStatement,
                                                               MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                                               BOOLEAN bLeftChoiceAllowed, U32 u32Timer);
void T_MESSAGEBOX_vSetupBasicMessage(const char* pStatement, U32 u32Timer);
// The same two for callers holding text tables: the current language's entry is used (English
// when the entry is missing, widened in the 16-bit languages).
void T_MESSAGEBOX_vSetupBasicMessage(DB_TEXT_TABLE pStatement, U32 u32Timer);
void T_MESSAGEBOX_vSetupLanguageModeChangeWarnMessageWithTitle(DB_TEXT_TABLE pTitle, DB_TEXT_TABLE pStatement,
                                                               MENU_FUNCTION pNo, MENU_FUNCTION pYes,
                                                               BOOLEAN bLeftChoiceAllowed, U32 u32Timer);
// The base-map update question; versions read as v / 1000 "." v mod 1000.
void T_MESSAGEBOX_vSetupUpdateBaseMapDialog(U32 u32CurrentVersion, U32 u32NewVersion, U32 u32MinorVersion);
void T_MESSAGEBOX_vSetupVariableConfMessageWithFixedImage(const char* pTitle, const char* const* pStatement,
                                                          U32 u32NumberOfInputLines, const char* pLeftText,
                                                          const char* pRightText, MESSAGEBOX_ACTION pNo,
                                                          MESSAGEBOX_ACTION pYes, const ICON* pIcon, U32 u32Timer,
                                                          BOOLEAN bTextCentered, BOOLEAN bBoxCentered);
void T_MESSAGEBOX_vSetupInfoMessage(const char* pStatement, U32 u32Timer);
void T_MESSAGEBOX_vSetupInfoMessageWithIcon(const char* pStatement, INFO_ICON_TYPE eIcon, U32 u32Timer);
void T_MESSAGEBOX_vSetupLocalBasicMessage(const char* pStatement, U32 u32Timer, U32 u32Fcid, SPLIT_WINDOW_TYPE eSplit);
void T_MESSAGEBOX_vSetupLocalConfMessageWithTitle(const char* pStatement, MESSAGEBOX_ACTION pNo,
                                                  MESSAGEBOX_ACTION pYes, BOOLEAN bLeftChoiceAllowed, U32 u32Timer,
                                                  U32 u32Fcid, SPLIT_WINDOW_TYPE eSplit);
void T_MESSAGEBOX_vSetupLocalConfMessageNoTitle(const char* pStatement, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                                BOOLEAN bLeftChoiceAllowed, U32 u32Timer, U32 u32Fcid,
                                                SPLIT_WINDOW_TYPE eSplit);
void T_MESSAGEBOX_vSetupLocalConfMessageWithTitleAndLabels(const char* pTitle, const char* pStatement,
                                                           const ICON* pStatementIcon, const char* pLeftLabel,
                                                           const ICON* pLeftIcon, MESSAGEBOX_ACTION pNo,
                                                           const char* pRightLabel, const ICON* pRightIcon,
                                                           MESSAGEBOX_ACTION pYes, BOOLEAN bLeftChoiceAllowed,
                                                           U32 u32Timer, U32 u32Fcid, SPLIT_WINDOW_TYPE eSplit);

// ---- Lower-level queueing (the left action goes into pNo, the right action into pYes).
void T_MESSAGEBOX_vAddMessageBox(const char* pTitle, const char* pStatement, const char* pLeftChoice,
                                 const char* pRightChoice, MESSAGEBOX_ACTION pfLeftAction,
                                 MESSAGEBOX_ACTION pfRightAction, U32 u32Timer, MESSAGE_BOX_TYPE eType);
void T_MESSAGEBOX_vAddMessageBoxWithIcon(const char* pTitle, const char* const* pStatement, const char* pLeftChoice,
                                         const char* pRightChoice, MESSAGEBOX_ACTION pfLeftAction,
                                         MESSAGEBOX_ACTION pfRightAction, U32 u32Timer, const ICON* pIcon,
                                         U32 u32NumberOfInputLines, MESSAGE_BOX_TYPE eType);
void T_MESSAGEBOX_vAddInfo(const char* pStatement, U32 u32Timer, INFO_ICON_TYPE eIcon);
void T_MESSAGEBOX_vAddLocalConfMessageBox(const char* pTitle, const char* pStatement, const char* pLeftChoice,
                                          const char* pRightChoice, MESSAGEBOX_ACTION pfLeftAction,
                                          MESSAGEBOX_ACTION pfRightAction, U32 u32Timer, MESSAGE_BOX_TYPE eType,
                                          U32 u32Fcid, SPLIT_WINDOW_TYPE eSplit, const ICON* pStatementIcon,
                                          const ICON* pLeftIcon, const ICON* pRightIcon);

// The entry of a text table in the text form the box reads, for callers' titles, labels and
// statements and the statements a removal matches: the current language's entry when it has
// that form (bWide: the 16-bit form, as U_WSTRING_bIsUnicodeLanguage says), else English in it.
const char* T_MESSAGEBOX_pcText(DB_TEXT_TABLE pTable, BOOLEAN bWide);
// The same in the current text form.
const char* T_MESSAGEBOX_pcText(DB_TEXT_TABLE pTable);

// ---- Removal.
void T_MESSAGEBOX_vRemoveAllMatching(const char* pStatement);
void T_MESSAGEBOX_vRemoveAllMatchingInfo(const char* pStatement);
void T_MESSAGEBOX_vRemoveAllMatchingIcon(const ICON* pIcon);
// Removes every base-map question, gives the keys back (to a waiting pane box, else up) and sets
// "IBMU" to 0 unless an update runs (2).
void T_MESSAGEBOX_vRemoveBaseMapUpdate(void);
// Removes the front confirmation-list box and gives up the keys; the caller holds the lock.
void T_MESSAGEBOX_vResetConfState(void);

// ---- Draw callbacks: MESSAGEBOX_LAYER (307) and SWEEP_NOTE_LAYER (274).
void T_MESSAGEBOX_vDrawMessageBoxLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_MESSAGEBOX_vDrawLocalMessageBoxLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// ---- State for tests.
U32 T_MESSAGEBOX_u32ConfCount(void);
U32 T_MESSAGEBOX_u32InfoCount(void);
U32 T_MESSAGEBOX_u32LocalCount(void);
// The front box of each list (a copy of its record; FALSE when the list is empty).
BOOLEAN T_MESSAGEBOX_bFrontConf(MESSAGEBOX_CONF_NODE* pCopy);
BOOLEAN T_MESSAGEBOX_bFrontLocal(MESSAGEBOX_LOCAL_CONF_NODE* pCopy);
BOOLEAN T_MESSAGEBOX_bKeysRegistered(void);
// The statement of the front confirmation box while it holds the keys (a copy taken under the
// lock); FALSE while no such box is shown.
BOOLEAN T_MESSAGEBOX_bShownQuestion(std::string* pStatement);
BOOLEAN T_MESSAGEBOX_bLocalKeysRegistered(void);
// The base-map text last built (8-bit).
const char* T_MESSAGEBOX_pcBaseMapText(void);

// The base-map update's progress, from the chart sources (u_chart_generic_basemap).
U32 U_CHART_GENERIC_u32GetUpdateMapdataPercent(void);

// Frees every box and forgets the module state (tests).
void T_MESSAGEBOX_vReset(void);

namespace messagebox_text {
extern DB_TEXT_TABLE Confirm, Warning, No, Yes, Cancel, Basemap_Name;
}  // namespace messagebox_text
