// The navigation option popup: a queue of two-way questions (title and title icon, a statement of
// up to 10 lines, a left and a right choice with an action each), drawn one at a time by layer
// NAV_CONF_LAYER and answered with the left and right keys; and its simplest form, a yes/no
// question handed to the message-box task's confirmation box. The queue is guarded by
// RES_NAV_CONF (nestable), the layer's draw lock (named before the layer registers): queueing and
// answering in the navigation task, drawing in the view task. An answer's action runs after the
// lock is released. Calls out go through the data manager's T_NAV_GROUP_SEAMS.
#pragma once

#include "base/key_types.h"
#include "base/types.h"
#include "gfx/image/g_image_types.h"
#include "gfx/view/u_view.h"
#include "ui/dialog/u_dialog.h"

typedef void (*NAV_CONF_ACTION)(void);

constexpr U32 NAV_CONF_MAX_LINES = 10;
constexpr U16 NAV_CONF_LINE_WIDTH = 682;  // pixels of a statement line

typedef struct CONF_INFO_TAG {
  CONF_INFO_TAG* pNext;
  const char* pStatement;  // by pointer: also the key of T_NAV_CONF_vRemoveAllMatching
  U32 nLang;
  int nLines;
  LINEOFTEXT lines[NAV_CONF_MAX_LINES];
  NAV_CONF_ACTION pYes;  // the right choice
  NAV_CONF_ACTION pNo;   // the left choice and EXIT
  const char* pTitle;
  const ICON* pTitleIcon;
  const char* pLeftChoice;
  const char* pRightChoice;
} CONF_INFO_NODE;

// A yes/no question through the message-box task's confirmation box.
void T_NAV_CONF_vSetup(const char* pStatement, NAV_CONF_ACTION pYes, NAV_CONF_ACTION pNo);
// Queues a question; the first one takes the navigation task's keys and shows the layer.
void T_NAV_CONF_vShowOptions(const char* pTitle, const ICON* pTitleIcon, const char* pStatement,
                             const char* pLeftChoice, const char* pRightChoice, NAV_CONF_ACTION pfLeftAction,
                             NAV_CONF_ACTION pfRightAction);
// Answers the question on screen; FALSE when the key is not the popup's.
BOOLEAN T_NAV_CONF_bHandleKeys(MSG_KEY_CHANGE* pKey);
// The draw function of NAV_CONF_LAYER (skips the frame when the queue stays taken for 100 ms).
void T_NAV_CONF_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION* pWindow);
// Empties the queue.
void T_NAV_CONF_vReset(U32 u32Priority);
// Removes every queued question whose statement pointer is pStatement.
void T_NAV_CONF_vRemoveAllMatching(const char* pStatement);

// For tools and tests: the number of queued questions, and the head's statement as narrow text
// (FALSE when the queue is empty).
U32 T_NAV_CONF_u32Count(void);
BOOLEAN T_NAV_CONF_bHeadStatement(char* pOut, U32 u32Size);
// Where the last frame put the box (x, y lower-left, width, height); FALSE when none was drawn.
BOOLEAN T_NAV_CONF_bLastBox(S32* pX, S32* pY, S32* pW, S32* pH);
