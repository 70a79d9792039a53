// The navigation option popup and its yes/no form.
#include "nav/manager/t_nav_conf.h"

#include <cstring>
#include <mutex>

#include "base/layer_id.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_line.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/nav_seams.h"
#include "ui/menu/u_menu_controls.h"

namespace {

CONF_INFO_NODE* s_pConf = nullptr;
BOOLEAN s_bKeysRegistered = FALSE;
struct BOX {
  BOOLEAN bDrawn;
  S32 x, y, w, h;
};
BOX s_lastBox = {};
std::mutex s_boxMutex;  // s_lastBox: the frame writes it, tools read it

constexpr U32 KEYS_ALL_BUT_CURSOR = 0xFFEF;
constexpr U32 KEYS_OF_THE_MAILBOX = 0xFFFE;
constexpr U32 LINE_CHARS = 100;  // characters of one drawn line

struct LOCK {
  LOCK() { L_MUTEX_LockWait(RES_NAV_CONF); }
  ~LOCK() { L_MUTEX_Unlock(RES_NAV_CONF); }
  LOCK(const LOCK&) = delete;
  LOCK& operator=(const LOCK&) = delete;
};
// The draw waits at most 100 ms; a nested take counts as had.
struct DRAW_LOCK {
  bool bHad;
  DRAW_LOCK() {
    const ERC rc = L_MUTEX_LockTime(RES_NAV_CONF, 100);
    bHad = rc == lsSUCCESS || rc == -lsMUTEX_NESTED;
  }
  ~DRAW_LOCK() {
    if (bHad) L_MUTEX_Unlock(RES_NAV_CONF);
  }
  DRAW_LOCK(const DRAW_LOCK&) = delete;
  DRAW_LOCK& operator=(const DRAW_LOCK&) = delete;
};

void s_vSignal(SEMA sema) { NAV_SEAM(L_SEMA_Signal)(sema); }
bool s_bWide(void) { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
const FONT_DEF* s_pBold(void) { return s_bWide() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr; }
COLOR s_col(U32 n) { return gCOLOR_pcolColorTable[n]; }
S32 s_s32Width(const char* pText) {
  return pText != nullptr ? static_cast<S32>(G_STRING_u32GetWidth(s_pBold(), pText)) : 0;
}

void s_vSetBox(const BOX& box) {
  std::lock_guard<std::mutex> lock(s_boxMutex);
  s_lastBox = box;
}

void s_vTakeKeysAndLayer(void) {
  // Before the layer is registered: the view task draws the queue's head under RES_NAV_CONF.
  U_VIEW_bNameDrawLock(T_NAV_CONF_vRender, RES_NAV_CONF);
  NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, KEYS_ALL_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                     REGISTER_DIALOG_BOX);
  NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, KEY_BIT_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  NAV_SEAM(U_VIEW_bRegisterLayer)(T_NAV_CONF_vRender, NAV_CONF_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                                  nullptr);
  s_bKeysRegistered = TRUE;
}
void s_vGiveUpKeysAndLayer(void) {
  if (!s_bKeysRegistered) return;
  NAV_SEAM(U_KEYBOARD_bUnregisterKeys)(M_NAV, KEYS_OF_THE_MAILBOX);
  NAV_SEAM(U_VIEW_bUnRegisterLayer)(NAV_CONF_LAYER);
  s_bKeysRegistered = FALSE;
}

// Unlinks and frees the head (the lock is held); the keys and the layer go with the last one.
void s_vRemoveHead(void) {
  CONF_INFO_NODE* p = s_pConf;
  if (p == nullptr) return;
  s_pConf = p->pNext;
  H_MEMORY_vFree(p);
  if (s_pConf == nullptr) s_vGiveUpKeysAndLayer();
}

// Runs an answer's action, or gives the good click when there is none.
void s_vRun(NAV_CONF_ACTION pAction) {
  if (pAction != nullptr) {
    pAction();
  } else {
    s_vSignal(SEMA_KEYCLICK_GOOD);
  }
}

// The key's part under the queue's lock: FALSE when the popup does not take it; an answer takes
// the head off the queue and hands its action back (*pbAnswered, *ppAction).
bool s_bTakeKey(const MSG_KEY_CHANGE* pKey, bool* pbAnswered, NAV_CONF_ACTION* ppAction) {
  LOCK lock;
  if (s_pConf == nullptr) return false;
  switch (pKey->key) {
    case KEY_BIT_EXIT:
    case KEY_BIT_CURSOR: {
      NAV_CONF_ACTION pAction = s_pConf->pNo;
      if (pKey->key == KEY_BIT_CURSOR) {
        if (pKey->cursor == CURSOR_EAST) {
          pAction = s_pConf->pYes;
        } else if (pKey->cursor != CURSOR_WEST) {
          s_vSignal(SEMA_KEYCLICK_BAD);
          return true;
        }
      }
      // The head leaves the queue before its action runs, so an action that queues, removes or
      // empties questions never has its own question removed after it.
      s_vRemoveHead();
      *pbAnswered = true;
      *ppAction = pAction;
      return true;
    }
    case KEY_BIT_INFO:
    case KEY_BIT_GOTO:
    case KEY_BIT_MARK:
      s_vSignal(SEMA_KEYCLICK_BAD);
      return true;
    default:
      return false;
  }
}

}  // namespace

void T_NAV_CONF_vSetup(const char* pStatement, NAV_CONF_ACTION pYes, NAV_CONF_ACTION pNo) {
  NAV_SEAM(T_MESSAGEBOX_vSetupConfMessageWithTitle)(pStatement, pNo, pYes, TRUE, 0);
}

void T_NAV_CONF_vShowOptions(const char* pTitle, const ICON* pTitleIcon, const char* pStatement,
                             const char* pLeftChoice, const char* pRightChoice, NAV_CONF_ACTION pfLeftAction,
                             NAV_CONF_ACTION pfRightAction) {
  auto* pNode = static_cast<CONF_INFO_NODE*>(H_MEMORY_pvMallocNoWait(sizeof(CONF_INFO_NODE)));
  if (pNode == nullptr) {
    log_me("T_NAV_CONF_vShowOptions: no block for the question\n");
    return;
  }
  std::memset(pNode, 0, sizeof *pNode);
  LOCK lock;
  pNode->pStatement = pStatement;
  pNode->pTitle = pTitle;
  pNode->pTitleIcon = pTitleIcon;
  pNode->pLeftChoice = pLeftChoice;
  pNode->pRightChoice = pRightChoice;
  pNode->pYes = pfRightAction;
  pNode->pNo = pfLeftAction;
  pNode->nLang = static_cast<U32>(nCurrentLanguage());
  // The splitter fills up to U_DIALOG_MAX_LINES lines: split into room for all of them and keep
  // the first ten.
  if (pStatement != nullptr) {
    LINEOFTEXT lines[U_DIALOG_MAX_LINES] = {};
    U32 n = U_DIALOG_u16ExtractTextIntoLines(pStatement, lines, s_pBold(), NAV_CONF_LINE_WIDTH, FALSE);
    if (n > NAV_CONF_MAX_LINES) n = NAV_CONF_MAX_LINES;
    std::memcpy(pNode->lines, lines, n * sizeof(LINEOFTEXT));
    pNode->nLines = static_cast<int>(n);
  }
  if (s_pConf == nullptr) {
    s_pConf = pNode;
    s_vTakeKeysAndLayer();
  } else {
    CONF_INFO_NODE* p = s_pConf;
    while (p->pNext != nullptr) p = p->pNext;
    p->pNext = pNode;
  }
}

BOOLEAN T_NAV_CONF_bHandleKeys(MSG_KEY_CHANGE* pKey) {
  if (pKey == nullptr) return FALSE;
  bool bAnswered = false;
  NAV_CONF_ACTION pAnswer = nullptr;
  if (!s_bTakeKey(pKey, &bAnswered, &pAnswer)) return FALSE;
  // The action runs outside the queue's lock, the popup's draw lock: whatever it waits for (the
  // navigation store, another task, a frame) it never holds up the view task's frame.
  if (bAnswered) s_vRun(pAnswer);
  s_vSignal(SEMA_VIEW_UPDATE);
  return TRUE;
}

void T_NAV_CONF_vReset(U32) {
  LOCK lock;
  while (s_pConf != nullptr) s_vRemoveHead();
}

void T_NAV_CONF_vRemoveAllMatching(const char* pStatement) {
  LOCK lock;
  while (s_pConf != nullptr && s_pConf->pStatement == pStatement) s_vRemoveHead();
  if (s_pConf == nullptr) return;
  CONF_INFO_NODE* prev = s_pConf;
  while (prev->pNext != nullptr) {
    CONF_INFO_NODE* p = prev->pNext;
    if (p->pStatement == pStatement) {
      prev->pNext = p->pNext;
      H_MEMORY_vFree(p);
    } else {
      prev = p;
    }
  }
}

U32 T_NAV_CONF_u32Count(void) {
  LOCK lock;
  U32 n = 0;
  for (const CONF_INFO_NODE* p = s_pConf; p != nullptr; p = p->pNext) n++;
  return n;
}

BOOLEAN T_NAV_CONF_bHeadStatement(char* pOut, U32 u32Size) {
  LOCK lock;
  if (s_pConf == nullptr || pOut == nullptr || u32Size == 0) return FALSE;
  pOut[0] = '\0';
  if (s_pConf->pStatement != nullptr) NAV_GROUP_vToNarrow(pOut, u32Size, s_pConf->pStatement, 1024);
  return TRUE;
}

BOOLEAN T_NAV_CONF_bLastBox(S32* pX, S32* pY, S32* pW, S32* pH) {
  BOX box;
  {
    std::lock_guard<std::mutex> lock(s_boxMutex);
    box = s_lastBox;
  }
  if (!box.bDrawn) return FALSE;
  if (pX != nullptr) *pX = box.x;
  if (pY != nullptr) *pY = box.y;
  if (pW != nullptr) *pW = box.w;
  if (pH != nullptr) *pH = box.h;
  return TRUE;
}

void T_NAV_CONF_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  s_vSetBox(BOX{});
  DRAW_LOCK lock;
  if (!lock.bHad) return;
  const CONF_INFO_NODE* c = s_pConf;
  if (c == nullptr || pBitmap == nullptr) return;
  const FONT_DEF* pFont = s_pBold();
  const bool bWide = s_bWide();
  const S32 nLines = c->nLines < 0 ? 0 : (c->nLines > static_cast<int>(NAV_CONF_MAX_LINES) ? NAV_CONF_MAX_LINES : c->nLines);

  // Header and height.
  const bool bHeader = c->pTitle != nullptr || c->pTitleIcon != nullptr;
  const S32 nHeader = bHeader ? 36 : 0;
  const S32 h = nLines * 24 + (bHeader ? 78 : 42);
  const S32 iconW = c->pTitleIcon != nullptr ? c->pTitleIcon->nWidth : 0;
  const S32 headerW = bHeader ? s_s32Width(c->pTitle) + 2 * iconW : 0;
  // Width.
  S32 widest = 0;
  for (S32 i = 0; i < nLines; i++)
    if (c->lines[i].u16WidthOfLine > widest) widest = c->lines[i].u16WidthOfLine;
  S32 w = headerW > widest + 4 ? headerW + 16 : widest + 20;
  const S32 choices = s_s32Width(c->pLeftChoice) + s_s32Width(c->pRightChoice);
  if (w < choices) w = choices;
  // Centred right of x = 160 (y up: y is the bottom edge).
  const S32 x = (G_SCREEN_WIDTH - w - 160) / 2 + 160;
  const S32 y = (G_SCREEN_HEIGHT - h) / 2;
  const S32 top = y + h - 1;
  s_vSetBox(BOX{TRUE, x, y, w, h});

  POINT p{x, y};
  G_BOX_vDrawRounded(pBitmap, s_col(67), &p, static_cast<U32>(w), static_cast<U32>(h), 5);
  if (w > 4 && h > 4) {
    p = POINT{x + 1, y + 1};
    G_BOX_vDrawRounded(pBitmap, s_col(67), &p, static_cast<U32>(w - 2), static_cast<U32>(h - 2), 3);
  }
  if (w > 8 && h > 8) {
    p = POINT{x + 2, y + 2};
    G_BOX_vDrawRoundedFilled(pBitmap, s_col(71), &p, static_cast<U32>(w - 4), static_cast<U32>(h - 4), 3);
  }
  if (bHeader) {
    POINT a{x, top - 36}, b{x + w - 1, top - 36};
    G_LINE_vDraw(pBitmap, s_col(67), &a, &b);
    const S32 titleW = s_s32Width(c->pTitle);
    const S32 tx = x + (w - titleW) / 2;
    if (c->pTitleIcon != nullptr) {
      POINT ip{tx - 6 - iconW, top - 28};
      G_ICON_vPut(pBitmap, c->pTitleIcon, &ip);
    }
    if (c->pTitle != nullptr) {
      POINT tp{tx, top - 28};
      G_STRING_vPut(pBitmap, s_col(68), &tp, pFont, c->pTitle);
    }
  }
  // The statement, each line copied (at most 100 characters) and drawn from the copy.
  for (S32 i = 0; i < nLines; i++) {
    const LINEOFTEXT& l = c->lines[i];
    char buf[2 * LINE_CHARS + 2] = {};
    U32 bytes = l.u8NumberOfCharsInLine;
    const U32 maxBytes = (bWide ? 2 : 1) * LINE_CHARS;
    if (bytes > maxBytes) bytes = maxBytes;
    if (bWide) bytes &= ~1u;
    if (l.pcStartOfText != nullptr) std::memcpy(buf, l.pcStartOfText, bytes);
    POINT tp{x + 10, top - (24 + nHeader) - 24 * i};
    G_STRING_vPut(pBitmap, s_col(68), &tp, pFont, buf);
  }
  // The choices.
  U_MENU_vDrawArrowLeft(pBitmap, POINT{x + 23, y + 5}, 26, s_col(68));
  if (c->pLeftChoice != nullptr) {
    POINT tp{x + 23 + 8, y + 10};
    G_STRING_vPut(pBitmap, s_col(68), &tp, pFont, c->pLeftChoice);
  }
  const S32 arrowX = x + w - 24;
  U_MENU_vDrawArrowRight(pBitmap, POINT{arrowX, y + 5}, 26, s_col(68));
  if (c->pRightChoice != nullptr) {
    POINT tp{arrowX - 4 - s_s32Width(c->pRightChoice), y + 10};
    G_STRING_vPut(pBitmap, s_col(68), &tp, pFont, c->pRightChoice);
  }
}
