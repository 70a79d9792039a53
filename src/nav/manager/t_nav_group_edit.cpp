// The data manager's generic edit window.
#include "nav/manager/t_nav_group_edit.h"

#include <algorithm>
#include <cstring>

#include "board/navmath/u_nav_position.h"
#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_line.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "nav/manager/t_nav_alphabet.h"
#include "nav/manager/t_nav_group_names.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/nav_seams.h"
#include "nav/overlay/t_nav_overlay_waypoints.h"
#include "ui/dialog/u_dialog.h"
#include "ui/info/t_info_box.h"

namespace {

// Shorthand for the manager's shared record. The code below touches three of its fields:
// pPopupWindow and the two FuncPtr_NavConf actions.
NAV_GROUP_MANAGER& g = g_NavGroup;

// The window opened last, not owned here. T_NAV_GROUP_vOpenEditWindow sets it and s_vClose clears
// it, so a key that arrives after closing reaches the handler with null and is reported as not
// handled.
POPUP_EDIT_WINDOW* s_pEdit = nullptr;
// TRUE while keys work on positions inside a text row instead of on whole rows. It is set when the
// cursor enters a text position and again by the editor's drawing, and it changes what EXIT, INFO
// and the cursor keys do.
BOOLEAN s_bEditMenuChange = FALSE;
// While TRUE, the MARK key saves the window. It is set from outside through
// T_NAV_GROUP_vSetMarkFlag, and closing the window clears it.
BOOLEAN s_bMarkFlag = FALSE;
// This flag and the next record that the window edits a new item whose default name has taken a
// number. Saving drops the flags, while cancelling uses them to give the number back.
BOOLEAN s_bNewGroupCreated = FALSE;
BOOLEAN s_bNewWaypointCreated = FALSE;

NAV_GROUP_TEXT s_txtSaveChanges = U_WSTRING_ENGLISH_TEXTS("Save Changes?");

// The navigation data held for a scope.
struct LOCK : L_MUTEX_SCOPE {
  LOCK() : L_MUTEX_SCOPE(RES_NAV_DATA) {}
};

void s_vGood(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD); }
void s_vBad(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD); }
bool s_bWide(void) { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }

// ---- Step rules
U16 s_u16Cycle(U16 v, U16 n, bool fwd) {
  // An empty range leaves the value alone, which also avoids a modulo by zero. A value outside the
  // range counts as 0 before the step: with n = 72, an old value of 80 goes forward to 1 and
  // backward to 71.
  if (n == 0) return v;
  if (v >= n) v = 0;
  return fwd ? static_cast<U16>((v + 1) % n) : static_cast<U16>((v + n - 1) % n);
}
// Through a set of 8-bit characters; a character not in it goes to pOther.
U16 s_u16InSet(const char* set, U16 v, bool fwd, U16 u16Other) {
  const U32 n = static_cast<U32>(std::strlen(set));
  // The set is a ring. In "0123", '3' steps forward to '0' and '0' steps backward to '3'.
  for (U32 i = 0; i < n; i++)
    if (static_cast<U8>(set[i]) == v) return static_cast<U8>(set[fwd ? (i + 1) % n : (i + n - 1) % n]);
  return u16Other;
}
// The preset-type codes of a CJK name's first position.
U16 s_u16Mixed(U16 v, bool fwd) {
  // The loop yields 30 codes less the one left out, and 0xFDFF makes 30 again, so 32 places are
  // enough. Widening the range means enlarging this array.
  U16 codes[32];
  U32 n = 0;
  for (U16 c = 0xFDD0; c <= 0xFDED; c++)
    if (c != 0xFDD2) codes[n++] = c;
  codes[n++] = 0xFDFF;
  for (U32 i = 0; i < n; i++)
    if (codes[i] == v) return codes[fwd ? (i + 1) % n : (i + n - 1) % n];
  // A code outside the ring enters it at 0xFDD0 going forward and at 0xFDED going backward.
  return fwd ? 0xFDD0 : 0xFDED;
}
// The hemisphere letters of the current language swapped.
U16 s_u16Hemisphere(const char* const* a, const char* const* b, U16 v) {
  // The letter tables are read for languages 0 to 26; a language number outside that range uses
  // entry 0.
  const U32 lang = static_cast<U32>(nCurrentLanguage()) < 27 ? static_cast<U32>(nCurrentLanguage()) : 0;
  const bool wide = s_bWide();
  // The first character of a letter's text becomes one code. In the 16-bit languages two bytes are
  // joined with the high byte first, the same order that s_u16CharAt and s_vPutChar use, so the
  // codes can be compared directly.
  auto code = [wide](const char* p) -> U16 {
    if (p == nullptr) return 0;
    return wide ? static_cast<U16>((static_cast<U8>(p[0]) << 8) | static_cast<U8>(p[1])) : static_cast<U8>(p[0]);
  };
  const U16 ca = code(a[lang]), cb = code(b[lang]);
  if (v == ca) return cb;
  if (v == cb) return ca;
  return wide ? 0 : v;
}

// ---- Rows
bool s_bSelectable(const EDIT_FIELD& f) { return f.type != EDIT_TYPE_STATIC && !f.bInactive && !f.bDisabled; }
bool s_bTextRow(const EDIT_FIELD& f) {
  return f.type == EDIT_TYPE_CHAR || f.type == EDIT_TYPE_CHAR_U || f.type == EDIT_TYPE_MIXED_CHAR;
}
// Rows where left and right change the value at once, without first entering a position. A string
// list counts only at row level, where highlight is 0.
bool s_bWholeValue(const EDIT_FIELD& f) {
  return (f.type == EDIT_TYPE_STRING_LIST && f.highlight == 0) || f.type == EDIT_TYPE_ICON_ARRAY ||
         f.type == EDIT_TYPE_COLOR || f.type == EDIT_TYPE_ROVELOSTYLE || f.type == EDIT_TYPE_ROVELOCOLOR ||
         f.type == EDIT_TYPE_TRACKSTYLE;
}
// The row array ends at the first entry without a name, or at EDIT_MAX_ROWS. A row in the middle
// must therefore have a name, or the rows after it vanish from drawing and keys alike.
U32 s_u32Rows(const POPUP_EDIT_WINDOW* w) {
  U32 n = 0;
  if (w == nullptr || w->pEditFields == nullptr) return 0;
  while (n < EDIT_MAX_ROWS && w->pEditFields[n].name != nullptr) n++;
  return n;
}
// The highlight field carries both selection levels: -1 is a row not selected, 0 the selected row,
// and 1 or more a position inside it. One row at a time is meant to be at 0 or above; the first
// such row counts as current.
int s_nCurrent(const POPUP_EDIT_WINDOW* w) {
  const U32 n = s_u32Rows(w);
  for (U32 i = 0; i < n; i++)
    if (w->pEditFields[i].highlight >= 0) return static_cast<int>(i);
  return -1;
}
// The mask gives the type of each position, counted from 1. Without a mask, or past its end, the
// row's own type applies. A blank in the mask marks a position the cursor jumps over.
char s_cMaskAt(const EDIT_FIELD& f, int k) {
  if (f.candidate_mask == nullptr || k < 1 || k > static_cast<int>(std::strlen(f.candidate_mask))) return static_cast<char>(f.type);
  return f.candidate_mask[k - 1];
}
// The character at position k (1-based) of a text row, and writing it.
U16 s_u16CharAt(const EDIT_FIELD& f, int k) {
  // There is no upper bound here, unlike in s_vPutChar, so callers must keep k within the row's
  // buffer.
  if (f.value_string == nullptr || k < 1) return 0;
  if (s_bWide()) {
    const U8* p = reinterpret_cast<const U8*>(f.value_string) + 2 * (k - 1);
    return static_cast<U16>((p[0] << 8) | p[1]);
  }
  return static_cast<U8>(f.value_string[k - 1]);
}
void s_vPutChar(EDIT_FIELD& f, int k, U16 c) {
  // Writing stops at string_len, which leaves the terminator's place behind the last character
  // untouched.
  if (f.value_string == nullptr || k < 1 || k > f.string_len) return;
  if (s_bWide()) {
    f.value_string[2 * (k - 1)] = static_cast<char>(c >> 8);
    f.value_string[2 * (k - 1) + 1] = static_cast<char>(c);
  } else {
    f.value_string[k - 1] = static_cast<char>(c);
  }
}
// A position past the text's end is written with a blank and the text ends after it.
void s_vGrow(EDIT_FIELD& f, int k) {
  if (f.value_string == nullptr || k < 1 || k > f.string_len || s_u16CharAt(f, k) != 0) return;
  const bool wide = s_bWide();
  // Empty positions before k become blanks, since a zero among them would end the text early. With
  // "AB" and zeros behind it, k = 5 turns positions 3 and 4 into blanks and puts the terminator at
  // index 5.
  for (int i = 1; i < k; i++)
    if (s_u16CharAt(f, i) == 0) s_vPutChar(f, i, ' ');
  s_vPutChar(f, k, ' ');
  if (k < f.string_len + 1) {
    // At k = string_len the terminator lands one character past the last position, so value_string
    // needs room for string_len + 1 characters, at two bytes each in the 16-bit languages.
    const U32 at = static_cast<U32>(wide ? 2 * k : k);
    f.value_string[at] = 0;
    if (wide) f.value_string[at + 1] = 0;
  }
}
// Rows that hold a choice instead of text keep it as a number in the first byte of value_string,
// so it ranges from 0 to 255 in every language.
U8 s_u8Value(const EDIT_FIELD& f) { return f.value_string != nullptr ? static_cast<U8>(f.value_string[0]) : 0; }
void s_vSetValue(EDIT_FIELD& f, U16 v) {
  if (f.value_string != nullptr) f.value_string[0] = static_cast<char>(v);
}

void s_vAfterChange(POPUP_EDIT_WINDOW* w, EDIT_FIELD& f) {
  // Marking the window dirty is what makes EXIT ask before it closes. The hook runs after the new
  // value is stored, so it can adjust other rows from it.
  w->bDirty = TRUE;
  if (f.pHookDataFunc != nullptr) f.pHookDataFunc(w);
}
// The whole value stepped, then the common after-step (a track style at breadcrumbs hides the
// fourth row, the colour).
void s_vStepWhole(POPUP_EDIT_WINDOW* w, EDIT_FIELD& f, bool fwd) {
  s_vSetValue(f, T_NAV_GROUP_cEditWindowStepValue(f.pDisplayList, f.nDisplayList, s_u8Value(f),
                                                  static_cast<char>(f.type), fwd ? TRUE : FALSE));
  // The colour row is expected at index 3, so the row count is checked first. Styles 1 to 3 show
  // it; stepping forward from 3 wraps to 0 and hides it. An inactive row is neither drawn nor
  // selectable.
  if (f.type == EDIT_TYPE_TRACKSTYLE && s_u32Rows(w) > 3) {
    const U8 style = s_u8Value(f);
    w->pEditFields[3].bInactive = (style < 1 || style > 3) ? TRUE : FALSE;
  }
  s_vAfterChange(w, f);
  s_vGood();
}
// A single position stepped (text positions, and the 'I' and 'B' rows' value).
void s_vStepPosition(POPUP_EDIT_WINDOW* w, EDIT_FIELD& f, bool fwd) {
  const int k = f.highlight;
  if (f.type == EDIT_TYPE_ICON || f.type == EDIT_TYPE_YESNO) {
    s_vSetValue(f, T_NAV_GROUP_cEditWindowStepValue(f.pDisplayList, f.nDisplayList, s_u8Value(f),
                                                    static_cast<char>(f.type), fwd ? TRUE : FALSE));
  } else {
    // At row level k is 0, so nothing changes and the window does not become dirty.
    if (k < 1 || k > f.string_len) return;
    U16 c = s_u16CharAt(f, k);
    // A position past the text's end is first made a blank and then read again, so the step starts
    // from the blank and the text stays terminated.
    const bool grow = c == 0;
    if (grow) s_vGrow(f, k);
    c = s_u16CharAt(f, k);
    s_vPutChar(f, k, T_NAV_GROUP_cEditWindowStepValue(f.pDisplayList, f.nDisplayList, c, s_cMaskAt(f, k),
                                                      fwd ? TRUE : FALSE));
  }
  s_vAfterChange(w, f);
}

bool s_bValidate(POPUP_EDIT_WINDOW* w) {
  // A window without a check function accepts its values as they are.
  if (w->pUpdateDataFunc == nullptr) return true;
  // Calls that come through the key handler already hold this mutex, here and in s_vClose and
  // s_bSave, so these paths rely on the same task being able to take it again.
  LOCK lock;
  return w->pUpdateDataFunc(w) != FALSE;
}

void s_vClose(POPUP_EDIT_WINDOW* w) {
  // The destroy function runs first, while the window is still registered. The record is written
  // to afterwards, so that function must leave the POPUP_EDIT_WINDOW itself in place.
  if (w->window.pDestoryFunc != nullptr) {
    LOCK lock;
    w->window.pDestoryFunc();
  }
  w->window.bActive = FALSE;
  s_bEditMenuChange = FALSE;
  s_bMarkFlag = FALSE;
  // The shared pointers are cleared only if they still refer to this window. If the destroy
  // function has opened another one, that one stays registered.
  if (g.pPopupWindow == &w->window) g.pPopupWindow = nullptr;
  if (s_pEdit == w) s_pEdit = nullptr;
}

// The save sequence: validation, save, destroy (FALSE: refused, the window stays).
bool s_bSave(POPUP_EDIT_WINDOW* w) {
  if (!s_bValidate(w)) {
    s_vBad();
    return false;
  }
  if (w->pSaveFunc != nullptr) {
    LOCK lock;
    w->pSaveFunc(w->pData, w->u32Index);
  }
  // A new item saved keeps the number its default name took.
  s_bNewGroupCreated = FALSE;
  s_bNewWaypointCreated = FALSE;
  s_vClose(w);
  s_vGood();
  return true;
}

// The message box wants callbacks without arguments, while the shared answer functions take one.
// They run the action stored in the manager's record under the mutex and then clear it.
void s_vAnswerYes(void) { T_NAV_GROUP_vNavConfYes(0); }
void s_vAnswerNo(void) { T_NAV_GROUP_vNavConfNo(0); }
// The generic popup entry passes just the key, so the window comes from s_pEdit.
BOOLEAN s_bKeys(MSG_KEY_CHANGE* pKey) { return T_NAV_GROUP_bEditWindowHandleKeys(s_pEdit, pKey); }

// EXIT or INFO while the text editor is up: validate and back to row level.
void s_vLeaveEditor(POPUP_EDIT_WINDOW* w, int cur) {
  // A refused value keeps the editor open with the cursor where it was, so the user can correct
  // it.
  if (!s_bValidate(w)) {
    s_vBad();
    return;
  }
  if (cur >= 0) w->pEditFields[cur].highlight = 0;
  s_bEditMenuChange = FALSE;
  s_vGood();
}

void s_vMove(POPUP_EDIT_WINDOW* w, int cur, int dir) {
  const int n = static_cast<int>(s_u32Rows(w));
  if (cur < 0) {
    s_vBad();
    return;
  }
  // The search runs past rows that cannot be selected and does not wrap. If none is found in that
  // direction, the highlight stays and the bad click sounds.
  for (int i = cur + dir; i >= 0 && i < n; i += dir) {
    if (!s_bSelectable(w->pEditFields[i])) continue;
    // The old row is released before the new one is selected, so a single row has a highlight of 0
    // or more.
    w->pEditFields[cur].highlight = -1;
    w->pEditFields[i].highlight = 0;
    s_vGood();
    return;
  }
  s_vBad();
}

void s_vRight(POPUP_EDIT_WINDOW* w, EDIT_FIELD& f) {
  if (f.type == EDIT_TYPE_SAVE) {
    // The check runs only when there is something to save. A save row without a save function just
    // closes the window.
    if (w->pSaveFunc != nullptr) {
      if (!s_bValidate(w)) {
        s_vBad();
        return;
      }
      LOCK lock;
      w->pSaveFunc(w->pData, w->u32Index);
    }
    // s_vClose leaves these two flags alone, so saving has to drop them itself.
    s_bNewGroupCreated = FALSE;
    s_bNewWaypointCreated = FALSE;
    s_vClose(w);
    s_vGood();
    return;
  }
  // Right steps a whole value backward and left steps it forward.
  if (s_bWholeValue(f)) {
    s_vStepWhole(w, f, false);
    return;
  }
  // From row level this enters position 1; inside the row it goes to the next one that is not a
  // separator. With a blank as the mask's third character, the cursor goes from 2 to 4.
  int k = f.highlight + 1;
  while (k <= f.string_len && s_cMaskAt(f, k) == ' ') k++;
  if (k <= f.string_len) {
    f.highlight = static_cast<S16>(k);
    const char m = s_cMaskAt(f, k);
    // The position's character form must match the language's width before the text is extended,
    // because s_vGrow writes blanks of that width. A position that already holds a character is
    // left as it is.
    if ((m == EDIT_TYPE_CHAR && !s_bWide()) || (m == EDIT_TYPE_CHAR_U && s_bWide())) s_vGrow(f, k);
    // From here up and down change the character. Other row types do not set the flag here, so up
    // and down still move between rows.
    if (s_bTextRow(f)) s_bEditMenuChange = TRUE;
    s_vGood();
    return;
  }
  if (s_bEditMenuChange) {
    if (!s_bValidate(w)) {
      s_vBad();
      return;
    }
    f.highlight = 0;
    s_vBad();
    return;
  }
  s_vStepPosition(w, f, false);
  s_vBad();
}

void s_vLeft(POPUP_EDIT_WINDOW* w, EDIT_FIELD& f) {
  // At row level a text row has nothing to its left, and the save row has no value to step.
  if ((s_bTextRow(f) && f.highlight == 0) || f.type == EDIT_TYPE_SAVE) {
    s_vBad();
    return;
  }
  if (s_bWholeValue(f)) {
    s_vStepWhole(w, f, true);
    return;
  }
  if (s_bEditMenuChange) {
    if (f.highlight == 1) {
      f.highlight = 0;
      s_vGood();
      return;
    }
    // Separators are jumped over on the way back too, so the cursor comes to rest on the same
    // positions as when moving right.
    for (int k = f.highlight - 1; k >= 1; k--) {
      if (s_cMaskAt(f, k) == ' ') continue;
      f.highlight = static_cast<S16>(k);
      s_vGood();
      return;
    }
    s_vBad();
    return;
  }
  if ((f.type == EDIT_TYPE_ICON || f.type == EDIT_TYPE_YESNO) && f.highlight >= 1) {
    s_vStepPosition(w, f, true);
    s_vGood();
    return;
  }
  s_vBad();
}

}  // namespace

// Gives the neighbour of u16Old in the order of its type and changes no state. For text and digit
// types the value is a character code, for the choice types an index. Callers store the result
// themselves.
U16 T_NAV_GROUP_cEditWindowStepValue(const void* pDisplayList, U16 nDisplayList, U16 u16Old, char cMask,
                                     BOOLEAN bForward) {
  const bool fwd = bForward != FALSE;
  const U32 lang = static_cast<U32>(nCurrentLanguage());
  switch (static_cast<U8>(cMask)) {
    case EDIT_TYPE_CHAR: {
      // An empty position steps as if it held a blank. A character the language's alphabet lacks
      // restarts at the alphabet's first character, whatever the direction.
      const char c = u16Old == 0 ? ' ' : static_cast<char>(u16Old);
      const char* a = T_NAV_pAlphabet(lang);
      if (std::strchr(a, c) == nullptr) return static_cast<U8>(a[0]);
      return static_cast<U8>(fwd ? T_NAV_cNextCharInAlphabet(lang, c) : T_NAV_cPrevCharInAlphabet(lang, c));
    }
    case EDIT_TYPE_CHAR_U: {
      const U16 c = u16Old == 0 ? 0x0020 : u16Old;
      return fwd ? T_NAV_u16NextWCharInAlphabet(lang, c) : T_NAV_u16PrevWCharInAlphabet(lang, c);
    }
    case EDIT_TYPE_MIXED_CHAR:
      return s_u16Mixed(u16Old, fwd);
    // A digit position holding something not in its set restarts the set (a letter never
    // enters a number).
    case EDIT_TYPE_00:
      // The blank belongs to this ring: forward from blank gives '0', forward from '9' gives
      // blank, and backward from blank gives '9'.
      return s_u16InSet(" 0123456789", u16Old == 0 ? ' ' : u16Old, fwd, ' ');
    case EDIT_TYPE_01:
      return s_u16InSet("01", u16Old, fwd, '0');
    case EDIT_TYPE_03:
      return s_u16InSet("0123", u16Old, fwd, '0');
    case EDIT_TYPE_05:
      return s_u16InSet("012345", u16Old, fwd, '0');
    case EDIT_TYPE_07:
      return s_u16InSet("01234567", u16Old, fwd, '0');
    case EDIT_TYPE_09:
      return s_u16InSet("0123456789", u16Old, fwd, '0');
    case EDIT_TYPE_NS:
      return s_u16Hemisphere(Direction_N, Direction_S, u16Old);
    case EDIT_TYPE_EW:
      return s_u16Hemisphere(Direction_E, Direction_W, u16Old);
    case EDIT_TYPE_YESNO:
    case EDIT_TYPE_ROVELOSTYLE:
      // With two values the direction makes no difference, and a non-zero value other than 1 also
      // goes to 0.
      return u16Old == 0 ? 1 : 0;
    case EDIT_TYPE_ICON:
      return s_u16Cycle(u16Old, 72, fwd);
    case EDIT_TYPE_ICON_ARRAY: {
      if (pDisplayList == nullptr || nDisplayList == 0) return u16Old;
      // The value is an index into this list, not an icon id. An entry with id 30 is stepped over:
      // with ids 5, 30, 7, forward from index 0 gives index 2. A list of one entry has nothing to
      // step on to.
      const U16* ids = static_cast<const U16*>(pDisplayList);
      U16 v = s_u16Cycle(u16Old, nDisplayList, fwd);
      if (ids[v] == 30 && nDisplayList > 1) v = s_u16Cycle(v, nDisplayList, fwd);
      return v;
    }
    case EDIT_TYPE_ICON_VAR:
    case EDIT_TYPE_STRING_LIST:
      return s_u16Cycle(u16Old, nDisplayList, fwd);
    case EDIT_TYPE_COLOR:
      return s_u16Cycle(u16Old, 16, fwd);
    case EDIT_TYPE_TRACKSTYLE:
      return s_u16Cycle(u16Old, 4, fwd);
    case EDIT_TYPE_ROVELOCOLOR:
      // One more than for EDIT_TYPE_COLOR; the additional value 16 is the last entry of
      // s_apSwatches. The count and that table must change together.
      return s_u16Cycle(u16Old, 17, fwd);
    case EDIT_TYPE_STATIC:
    case EDIT_TYPE_SAVE:
      return u16Old;
    default:
      return EDIT_STEP_NONE;
  }
}

// Selects the first selectable row, drops highlights left from an earlier use and registers the
// window for drawing and keys. The mark flag and the new-item flags are not touched, so a caller
// may set them before or after opening. With no selectable row, the cursor keys just give the bad
// click.
void T_NAV_GROUP_vOpenEditWindow(POPUP_EDIT_WINDOW* pWindow) {
  if (pWindow == nullptr) return;
  LOCK lock;
  const U32 n = s_u32Rows(pWindow);
  bool first = true;
  for (U32 i = 0; i < n; i++) {
    EDIT_FIELD& f = pWindow->pEditFields[i];
    f.highlight = (first && s_bSelectable(f)) ? 0 : -1;
    if (f.highlight == 0) first = false;
  }
  pWindow->window.pDrawFunc = T_NAV_GROUP_vEditWindowDraw;
  pWindow->window.pKeyHandleFunc = s_bKeys;
  pWindow->bDirty = FALSE;
  // The window becomes active after its rows and functions are in place. The view task draws under
  // the same mutex, so it does not see a half-prepared window.
  pWindow->window.bActive = TRUE;
  s_bEditMenuChange = FALSE;
  s_pEdit = pWindow;
  g.pPopupWindow = &pWindow->window;
}

POPUP_EDIT_WINDOW* T_NAV_GROUP_pEditWindow(void) {
  return (s_pEdit != nullptr && s_pEdit->window.bActive) ? s_pEdit : nullptr;
}

// Returns TRUE for keys it refuses or ignores as well, so they count as handled; FALSE means that
// there was no window or no key.
BOOLEAN T_NAV_GROUP_bEditWindowHandleKeys(POPUP_EDIT_WINDOW* w, MSG_KEY_CHANGE* pKey) {
  if (w == nullptr || pKey == nullptr) return FALSE;
  LOCK lock;
  const int cur = s_nCurrent(w);
  switch (pKey->key) {
    case KEY_BIT_EXIT:
      // EXIT backs out one level at a time: from the editor to its row, then from a changed window
      // to the question, and straight out of an unchanged one.
      if (s_bEditMenuChange) {
        s_vLeaveEditor(w, cur);
      } else if (w->bDirty) {
        // The window stays open and registered while the question is up, because both stored
        // actions look it up again when the answer comes.
        g.FuncPtr_NavConf_Yes = T_NAV_GROUP_vEditWindowSaveAndExit;
        g.FuncPtr_NavConf_No = T_NAV_GROUP_vEditWindowCancelAndExit;
        NAV_SEAM(T_MESSAGEBOX_vSetupConfMessageWithTitle)(s_txtSaveChanges[nCurrentLanguage()], s_vAnswerNo,
                                                          s_vAnswerYes, TRUE, 0);
        s_vGood();
      } else {
        T_NAV_GROUP_vEditWindowCancelAndExit();
      }
      break;
    case KEY_BIT_INFO:
      if (s_bEditMenuChange) s_vLeaveEditor(w, cur);
      break;
    case KEY_BIT_MARK:
      if (s_bMarkFlag) {
        // After a refused save the flag stays set, so MARK can try again once the value is
        // corrected.
        if (s_bSave(w)) s_bMarkFlag = FALSE;
      }
      break;
    case KEY_BIT_CURSOR: {
      if (cur < 0) {
        s_vBad();
        break;
      }
      EDIT_FIELD& f = w->pEditFields[cur];
      switch (pKey->cursor) {
        case CURSOR_NORTH:
        case CURSOR_SOUTH: {
          const bool up = pKey->cursor == CURSOR_NORTH;
          if (s_bEditMenuChange && f.highlight > 0) {
            s_vStepPosition(w, f, up);
          } else {
            s_vMove(w, cur, up ? -1 : 1);
          }
          break;
        }
        case CURSOR_EAST:
          s_vRight(w, f);
          break;
        case CURSOR_WEST:
          s_vLeft(w, f);
          break;
        default:
          break;  // diagonals: consumed
      }
      break;
    }
    default:
      s_vBad();
      break;
  }
  return TRUE;
}

void T_NAV_GROUP_vEditWindowSaveAndExit(void) {
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  // The window may already be gone when the answer arrives; then there is nothing to save.
  if (w == nullptr) {
    s_vGood();
    return;
  }
  s_bSave(w);
}

void T_NAV_GROUP_vEditWindowCancelAndExit(void) {
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  if (w != nullptr) {
    // The cancel function runs before closing, while the destroy function has not yet run.
    if (w->pCancelFunc != nullptr) w->pCancelFunc(w->u32Index);
    s_vClose(w);
  }
  // The form ends without saving: a new item's default-name number goes back.
  if (s_bNewGroupCreated) {
    // The flag is cleared before the number goes back, so a second cancel cannot return it twice.
    // This part also runs when no window is open.
    s_bNewGroupCreated = FALSE;
    T_NAV_GROUP_vGiveBackGroupName();
  } else if (s_bNewWaypointCreated) {
    s_bNewWaypointCreated = FALSE;
    T_NAV_GROUP_vGiveBackWaypointName();
  }
  s_vGood();
}

BOOLEAN T_NAV_GROUP_bEditMenuChange(void) { return s_bEditMenuChange; }
void T_NAV_GROUP_vSetMarkFlag(BOOLEAN bMark) { s_bMarkFlag = bMark; }
void T_NAV_GROUP_vSetNewItemCreated(BOOLEAN bGroup, BOOLEAN bWaypoint) {
  s_bNewGroupCreated = bGroup;
  s_bNewWaypointCreated = bWaypoint;
}

// Forgets the window without calling its destroy or cancel function and without giving a name
// number back. The manager's pPopupWindow is not cleared here.
void T_NAV_GROUP_vResetEditState(void) {
  s_pEdit = nullptr;
  s_bEditMenuChange = FALSE;
  s_bMarkFlag = FALSE;
  s_bNewGroupCreated = FALSE;
  s_bNewWaypointCreated = FALSE;
}

const char* T_NAV_GROUP_pEditorTitle(DB_TEXT_TABLE rowLabel, DB_TEXT_TABLE windowTitle) {
  // Entry 0 is the English text of both tables, so the comparison gives the same result in every
  // display language. The match is exact, down to the full stop in "Dist. Max (km)" that "Dist Max
  // (Mile)" lacks.
  const char* label = rowLabel != nullptr ? rowLabel[0] : nullptr;
  const char* title = windowTitle != nullptr ? windowTitle[0] : nullptr;
  auto is = [](const char* a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; };
  if (is(label, "Latitude")) return "Edit Latitude";
  if (is(label, "Longitude")) return "Edit Longitude";
  if (is(label, "mm/dd/yy")) return "Date";
  static const char* const distances[] = {"Dist. Max (km)", "Dist Max (Mile)", "Dist. Max (nm)", "Dist. Max (sm)",
                                          "Dist. Min (km)", "Dist Min (Mile)", "Dist. Min (nm)", "Dist. Min (sm)"};
  for (const char* d : distances)
    if (is(label, d)) return "Distance";
  // From here the window's title decides: a "Name" row in "Save as Track" gives "Edit Track Name".
  // Other labels end as "Unknown".
  if (!is(label, "Name")) return "Unknown";
  if (is(title, "Edit Track") || is(title, "Save as Track")) return "Edit Track Name";
  if (is(title, "Edit Group") || is(title, "Create New Group")) return "Edit Group Name";
  if (is(title, "Edit Rovelo")) return "Edit Rovelo Name";
  if (is(title, "Edit Route") || is(title, "New Route") || is(title, "Save as Route")) return "Edit Route Name";
  if (is(title, "Edit Waypoint") || is(title, "Create New Waypoint") || is(title, "Save as Waypoint"))
    return "Edit Waypoint Name";
  if (is(title, "Search By Name")) return "Name";
  return "Unknown";
}

// ---- Drawing (view task, RES_NAV_DATA held by the manager's layer)
namespace {
COLOR s_col(U32 n) { return gCOLOR_pcolColorTable[n]; }
void s_vBox(BITMAP* b, U32 col, S32 x, S32 y, S32 w, S32 h, bool filled) {
  // The sizes are cast to unsigned below, so a negative one would turn into a huge box.
  if (w <= 0 || h <= 0) return;
  POINT p{x, y};
  if (filled) {
    G_BOX_vDrawFilled(b, s_col(col), &p, static_cast<U32>(w), static_cast<U32>(h));
  } else {
    G_BOX_vDraw(b, s_col(col), &p, static_cast<U32>(w), static_cast<U32>(h));
  }
}
void s_vHLine(BITMAP* b, U32 col, S32 x0, S32 x1, S32 y) {
  POINT a{x0, y}, c{x1, y};
  G_LINE_vDraw(b, s_col(col), &a, &c);
}
void s_vText(BITMAP* b, U32 col, S32 x, S32 y, const FONT_DEF* f, const char* t) {
  if (t == nullptr) return;
  POINT p{x, y};
  G_STRING_vPut(b, s_col(col), &p, f, t);
}
bool s_bIs(DB_TEXT_TABLE t, const char* english) { return t != nullptr && t[0] != nullptr && std::strcmp(t[0], english) == 0; }

// Indexed by the stored colour value, so the order is part of the data's meaning. EDIT_TYPE_COLOR
// uses entries 0 to 15, EDIT_TYPE_ROVELOCOLOR all 17.
const ICON* const s_apSwatches[17] = {
    &Yv_Torva_Track_Color_Black,      &Yv_Torva_Track_Color_Dark_Red, &Yv_Torva_Track_Color_Light_Green,
    &Yv_Torva_Track_Color_Beige,      &Yv_Torva_Track_Color_Navy,     &Yv_Torva_Track_Color_Maroon,
    &Yv_Torva_Track_Color_Light_Blue, &Yv_Torva_Track_Color_Gray,     &Yv_Torva_Track_Color_Dark_Gray,
    &Yv_Torva_Track_Color_Red,        &Yv_Torva_Track_Color_Lime,     &Yv_Torva_Track_Color_Yellow,
    &Yv_Torva_Track_Color_Bright_Blue, &Yv_Torva_Track_Color_Magenta, &Yv_Torva_Track_Color_Teal,
    &Yv_Torva_Track_Color_White,      &Yv_Torva_Track_Color_Orange};
const ICON* const s_apTrackStyles[4] = {&Yv_Torva_Track_Style_Large_Dot, &Yv_Torva_Track_Style_Small_Dot,
                                        &Yv_Torva_Track_Style_Small_Line, &Yv_Torva_Track_Style_Large_Line};
const ICON* const s_apRoveloStyles[2] = {&Yv_Torva_Track_Style_Small_Line, &Yv_Torva_Track_Style_Large_Line};

S32 s_s32W(const ICON* p) { return p != nullptr ? static_cast<S32>(G_ICON_u32GetWidth(p)) : 0; }
S32 s_s32H(const ICON* p) { return p != nullptr ? static_cast<S32>(G_ICON_u32GetHeight(p)) : 0; }
// An icon with its lower-left corner at (x, y).
void s_vIcon(BITMAP* b, const ICON* p, S32 x, S32 y) {
  if (p == nullptr) return;
  POINT at{x, y};
  G_ICON_vPut(b, p, &at);
}
// A waypoint icon by its id (an id past the table shows icon 0).
const ICON* s_pWaypointIcon(U32 u32Id) { return g_NAV_Icons_Large[u32Id < NAV_ICON_COUNT ? u32Id : 0]; }

// The icon a row shows as its value, null for rows without one.
const ICON* s_pRowIcon(const EDIT_FIELD& f, U8 v) {
  switch (f.type) {
    case EDIT_TYPE_ICON_ARRAY: {
      const auto* ids = static_cast<const U16*>(f.pDisplayList);
      if (ids == nullptr || f.nDisplayList == 0) return s_pWaypointIcon(0);
      return s_pWaypointIcon(ids[v < f.nDisplayList ? v : 0]);
    }
    case EDIT_TYPE_ICON_VAR: {
      const auto* icons = static_cast<const ICON* const*>(f.pDisplayList);
      if (icons == nullptr || f.nDisplayList == 0) return nullptr;
      return icons[v < f.nDisplayList ? v : 0];
    }
    case EDIT_TYPE_ICON:
      return s_pWaypointIcon(v);
    case EDIT_TYPE_COLOR:
      return s_apSwatches[v <= 15 ? v : 0];
    case EDIT_TYPE_ROVELOCOLOR:
      return s_apSwatches[v <= 16 ? v : 0];
    case EDIT_TYPE_TRACKSTYLE:
      return s_apTrackStyles[v < 4 ? v : 0];
    case EDIT_TYPE_ROVELOSTYLE:
      return s_apRoveloStyles[v < 2 ? v : 0];
    default:
      return nullptr;
  }
}
bool s_bSwatch(const EDIT_FIELD& f) { return f.type == EDIT_TYPE_COLOR || f.type == EDIT_TYPE_ROVELOCOLOR; }

// The text editor over the free screen area: one cell per position of the current text row, the
// cursor's cell highlighted, "Press [key] to save" under the cells.
void s_vTextEditor(BITMAP* b, const POPUP_EDIT_WINDOW* w, const EDIT_FIELD& f, bool wide) {
  const FONT_DEF* text = wide ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
  const FONT_DEF* bold = wide ? arialuni_size19_font_def_ptr : myriad_pro_bold_size19_font_def_ptr;
  // The editor's own texts in the language's form (16-bit in the 16-bit languages).
  char title[96] = {}, sPress[32] = {}, sSave[32] = {};
  NAV_GROUP_vAppendAscii(title, sizeof title, T_NAV_GROUP_pEditorTitle(f.name, w->window.strTitle), wide);
  NAV_GROUP_vAppendAscii(sPress, sizeof sPress, "Press", wide);
  NAV_GROUP_vAppendAscii(sSave, sizeof sSave, "to save", wide);
  const S32 cell = s_s32W(&Yv_Torva_Text_Editor_Highlight);
  // At most 64 cells are drawn, however long the row may be.
  const U32 n = f.string_len < 64 ? f.string_len : 64;
  const S32 press = static_cast<S32>(G_STRING_u32GetWidth(text, sPress) + G_STRING_u32GetWidth(text, sSave));
  // The widest of three needs wins: the cells with one cell's width to spare, the title with 16
  // pixels, or the two words of the hint with room for the key icon and gaps.
  S32 width = cell * static_cast<S32>(n + 1);
  width = std::max<S32>(width, static_cast<S32>(G_STRING_u32GetWidth(bold, title)) + 16);
  width = std::max<S32>(width, press + 115);
  const S32 o = static_cast<S32>(T_INFO_u32XOrigin());
  const S32 height = 174;
  // Centres the box on a screen 600 high: (600 - 174) / 2 = 213. Horizontally it is centred
  // between the origin o and 1024.
  const S32 base = (600 - height) / 2;
  POINT anchor{o + (1024 - o - width) / 2, base};
  // The message area fills up to the title bar (47 pixels under the top edge).
  U_DIALOG_vDrawBorderAndTitle(b, &anchor, title, JUSTIFICATION_CENTER, width, height, height - 55, FALSE);
  const S32 cellY = base + 47;
  for (U32 k = 1; k <= n; k++) {
    const S32 cx = anchor.x + 16 + cell * static_cast<S32>(k - 1);
    const bool at = static_cast<S32>(k) == f.highlight;
    if (at) s_vIcon(b, &Yv_Torva_Text_Editor_Highlight, cx, cellY);
    // Zeroed and larger than one character, so the copied character is terminated in both widths.
    char one[6] = {};
    const U32 bytes = wide ? 2 : 1;
    if (f.value_string != nullptr) std::memcpy(one, f.value_string + (k - 1) * bytes, bytes);
    // In a 16-bit language a high byte of zero is not the end, since a blank is 00 20; both bytes
    // must be zero for the cell to be empty.
    if (one[0] == 0 && (!wide || one[1] == 0)) continue;
    const S32 cw = static_cast<S32>(G_STRING_u32GetWidth(text, one));
    s_vText(b, at ? 32 : 35, cx + (cell - cw) / 2, cellY + 10, text, one);
  }
  // "Press", the check key and "to save", centred under the cells.
  const S32 key = s_s32W(&Yv_Torva_Text_Editor_CheckKey);
  const S32 pw = static_cast<S32>(G_STRING_u32GetWidth(text, sPress));
  // press already holds the widths of both words; the 16 are the two gaps of 8 on either side of
  // the key icon.
  S32 px = anchor.x + (width - (press + key + 16)) / 2;
  const S32 lineY = cellY - 40;
  s_vText(b, 35, px, lineY + 8, text, sPress);
  px += pw + 8;
  s_vIcon(b, &Yv_Torva_Text_Editor_CheckKey, px, lineY);
  s_vText(b, 35, px + key + 8, lineY + 8, text, sSave);
  // Drawing the editor also switches the keys to editing. This write is made in the view task,
  // which is why the mutex must be held around the drawing.
  s_bEditMenuChange = TRUE;
}
}  // namespace

void T_NAV_GROUP_vEditWindowDraw(POPUP_WINDOW* pWindow, BITMAP* pBitmap) {
  auto* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(pWindow);
  if (w == nullptr || pBitmap == nullptr || !w->window.bActive) return;
  const bool wide = s_bWide();
  const FONT_DEF* text = wide ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
  const FONT_DEF* bold = wide ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  const U32 lang = static_cast<U32>(nCurrentLanguage());
  const U32 n = s_u32Rows(w);
  const S32 x = w->window.ptAnchor.x, wd = w->window.nWidth;
  S32 h = w->window.nHeight;
  // "Edit Track" with its colour row hidden is one row shorter.
  bool shortTrack = false;
  if (s_bIs(w->window.strTitle, "Edit Track")) {
    for (U32 i = 0; i < n; i++)
      if (s_bIs(w->pEditFields[i].name, "Color") && w->pEditFields[i].bInactive) shortTrack = true;
  }
  if (shortTrack) h -= 54;
  // The anchor is the lower-left corner and y grows upwards. For an anchor at 100 and a height of
  // 400, the short form is 346 high and starts at 154, with its top still at 500.
  const S32 top = w->window.ptAnchor.y + w->window.nHeight;  // the top edge stays
  const S32 y = top - h;
  U32 footers = 0;
  while (w->window.ppStrFooter != nullptr && footers < 8 && w->window.ppStrFooter[footers] != nullptr) footers++;
  const S32 footH = footers > 0 ? static_cast<S32>(39 * footers + 1) : 0;
  // Title bar.
  s_vBox(pBitmap, 239, x, top - 40, wd, 40, true);
  s_vBox(pBitmap, 32, x, top - 40, wd, 40, false);
  s_vHLine(pBitmap, 236, x + 1, x + wd - 2, top - 2);
  s_vHLine(pBitmap, 239, x + 1, x + wd - 2, top - 39);
  if (w->window.strTitle != nullptr) s_vText(pBitmap, 35, x + 10, top - 40 + 12, bold, w->window.strTitle[lang]);
  // Footers.
  if (footH > 0) {
    s_vBox(pBitmap, 239, x, y, wd, footH, true);
    s_vBox(pBitmap, 32, x, y, wd, footH, false);
    for (U32 i = 0; i < footers; i++) s_vText(pBitmap, 35, x + 10, y + 12 + 39 * static_cast<S32>(i), text, w->window.ppStrFooter[i]);
  }
  // Rows.
  const S32 areaY = y + footH, areaH = top - 40 - areaY;
  s_vBox(pBitmap, 238, x, areaY, wd, areaH, true);
  s_vBox(pBitmap, 32, x, areaY, wd, areaH, false);
  // Rows are 54 high, and the title and each footer line count as 39. A height of 387 with two
  // footer lines gives (387 - 39 - 78) / 54 = 5 rows.
  const S32 lastRow = (h - 39 - 39 * static_cast<S32>(footers)) / 54;
  S32 rowTop = top - 40;
  S32 shown = 0;
  // The window's rows by its own count: the title and footer boxes are a pixel taller each than
  // that count allows for, so the last row sits on the footer's top edge (a check against the
  // row area alone left out the save row of a five-row form over two footer lines).
  for (U32 i = 0; i < n && shown < lastRow && rowTop - 54 >= y; i++) {
    const EDIT_FIELD& f = w->pEditFields[i];
    // Hidden rows are left out before shown and rowTop change, so they leave no gap and do not use
    // up a place.
    if (f.bInactive) continue;
    shown++;
    const S32 rowY = rowTop - 54;
    if (shown == lastRow) {
      // 238 is the fill colour of the row area, so the last row gets no visible separator.
      s_vHLine(pBitmap, 238, x, x + wd - 1, rowY);
    } else {
      s_vHLine(pBitmap, 236, x + 11, x + wd - 12, rowY);
    }
    const bool alone = s_bIs(f.name, "Name") || s_bIs(f.name, "Latitude") || s_bIs(f.name, "Longitude");
    if ((!alone || s_bIs(w->window.strTitle, "Search By Name")) && f.name != nullptr)
      s_vText(pBitmap, f.bDisabled ? 236 : 35, x + 11, rowY + 54 - 32, text, f.name[lang]);
    const bool current = f.highlight >= 0;
    const S32 mid = rowY + 27;
    // The current row's value sits centred between the two selection arrows.
    const S32 leftArrow = x + (f.left_part_percent > 0 ? wd * f.left_part_percent / 100 : wd / 2);
    const S32 rightArrow = x + wd - 10 - s_s32W(&Yv_Torva_Selection_Arrow_Right);
    // The middle of the space between the arrows. With x = 0, width 400 and arrows 20 wide, they
    // stand at 200 and 370, and the value is centred on (200 + 20 + 370) / 2 = 295.
    const S32 slotMid = (leftArrow + s_s32W(&Yv_Torva_Selection_Arrow_Left) + rightArrow) / 2;
    bool arrows = false;
    if (s_bTextRow(f) || f.type == EDIT_TYPE_00 || f.type == EDIT_TYPE_09) {
      char value[128] = {};
      // Counts the terminator as well, in the language's character width.
      const U32 bytes = static_cast<U32>((wide ? 2 : 1) * (f.string_len + 1));
      if (f.value_string != nullptr) NAV_GROUP_vCopyName(value, sizeof value, f.value_string, bytes);
      if (alone) s_vText(pBitmap, 35, x + 10, rowY + 54 - 32, text, value);
      if (current) s_vIcon(pBitmap, &Yv_Torva_Action_Arrow, x + wd - 34, mid - s_s32H(&Yv_Torva_Action_Arrow) / 2);
    } else if (f.type == EDIT_TYPE_STRING_LIST && f.pDisplayList != nullptr && f.nDisplayList > 0) {
      const auto* list = static_cast<const DB_TEXT_TABLE*>(f.pDisplayList);
      // An index past the list shows entry 0 instead of reading outside it.
      const U8 v = s_u8Value(f) < f.nDisplayList ? s_u8Value(f) : 0;
      const char* t = list[v] != nullptr ? list[v][lang] : nullptr;
      if (t != nullptr) {
        const S32 tw = static_cast<S32>(G_STRING_u32GetWidth(bold, t));
        s_vText(pBitmap, 35, current ? slotMid - tw / 2 : x + wd - 10 - tw, rowY + 54 - 32, bold, t);
      }
      arrows = current;
    } else if (const ICON* icon = s_pRowIcon(f, s_u8Value(f))) {
      // Icons, swatches on their tray and styles: right-aligned, or centred between the arrows.
      const bool swatch = s_bSwatch(f);
      const ICON* back = swatch ? &Yv_Torva_Track_Color_Tray : icon;
      const S32 bw = s_s32W(back), bh = s_s32H(back);
      const S32 bx = current ? slotMid - bw / 2 : x + wd - (swatch || f.type == EDIT_TYPE_TRACKSTYLE ||
                                                             f.type == EDIT_TYPE_ROVELOSTYLE ? 11 : 10) - bw;
      const S32 by = mid - bh / 2;
      if (swatch) {
        s_vIcon(pBitmap, back, bx, by);
        s_vIcon(pBitmap, icon, bx + (bw - s_s32W(icon)) / 2, by + (bh - s_s32H(icon)) / 2);
      } else {
        s_vIcon(pBitmap, icon, bx, by);
      }
      arrows = current;
    } else if (f.type == EDIT_TYPE_SAVE && current) {
      s_vIcon(pBitmap, &Yv_Torva_Action_Arrow, x + wd - 34, mid - s_s32H(&Yv_Torva_Action_Arrow) / 2);
    }
    if (arrows) {
      s_vIcon(pBitmap, &Yv_Torva_Selection_Arrow_Left, leftArrow, mid - s_s32H(&Yv_Torva_Selection_Arrow_Left) / 2);
      s_vIcon(pBitmap, &Yv_Torva_Selection_Arrow_Right, rightArrow, mid - s_s32H(&Yv_Torva_Selection_Arrow_Right) / 2);
    }
    // Three nested outlines, each one pixel further in, make a frame three pixels thick inside the
    // row.
    if (f.highlight >= 0)
      for (S32 k = 0; k < 3; k++) s_vBox(pBitmap, 241, x + k, rowY + k, wd - 2 * k, 54 - 2 * k, false);
    rowTop = rowY;
  }
  // The text editor of the current text row at a position.
  for (U32 i = 0; i < n; i++) {
    const EDIT_FIELD& f = w->pEditFields[i];
    if (f.bInactive || f.highlight <= 0) continue;
    if (f.type == EDIT_TYPE_CHAR || (wide && (f.type == EDIT_TYPE_CHAR_U || f.type == EDIT_TYPE_MIXED_CHAR)))
      s_vTextEditor(pBitmap, w, f, wide);
    break;
  }
}
