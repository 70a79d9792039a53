// The point-of-sale demonstration player of the keyboard task.
#include "ui/keys/t_keyboard_pos.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

#include "board/host/hostfs.h"
#include "board/devices/model.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "core/store/run_state.h"
#include "ui/menu/menu_texts.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/text/g_string.h"
#include "gfx/view/t_view_list.h"
#include "base/menu_priority.h"
#include "ui/keys/pos_script_en.h"
#include "ui/keys/t_keyboard.h"
#include "ui/keys/t_keyboard_pos_draw.h"
#include "ui/info/u_fonts.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"
#include "ui/ui_seams.h"

// The error code is the index into this table, so a new code needs its text at the same position.
// T_KEYBOARD_POS_vSetError refuses codes from MAX_ERROR_CODES on, which keeps the index inside the
// table.
const char* const POS_errorMessages[MAX_ERROR_CODES] = {
    "",
    "No View name in POS script",
    "Bad view name in POS script",
    "No Chapter name in POS script",
    "No Key name in POS script",
    "Bad Key name in POS script",
    "No wait time in POS script",
    "No Balloon info in POS script",
    "Error: Not enough balloon parameters",
    "No FCID following SET cmd",
    "No FCID data to set",
    "Pointer end inside balloon",
    "Error in text annotation",
    "Error no photo name",
    "Error photo not found",
};
const char* const POS_Press_Exit[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Press EXIT to leave demo");

namespace keyboard_pos_text {
const char* const Demo_Balloons[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Demo Balloons");
const char* const Hidden[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Hidden");
const char* const Visible[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Visible");
}  // namespace keyboard_pos_text

// The fallback loop that s_vLoopStep plays when there is no script text. The last number of a row
// is its delay in milliseconds: 5000 + 25000 + 15000 + 15000 makes a round of 60 seconds, and the
// first two rows together hold the 2D chart for 30 of them.
const POS_SCRIPT_ITEM s_scriptItems[POS_LOOP_STEPS] = {
    {CHART_PLUS_2D_VIEW_PRIORITY, 0, 0, 0, KEY_UP, CURSOR_ILLEGAL, 0, 0, nullptr, {0, 0}, 0, 5000},
    {CHART_PLUS_2D_VIEW_PRIORITY, 0, 0, 0, KEY_UP, CURSOR_ILLEGAL, 0, 0, nullptr, {0, 0}, 0, 25000},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 0, 0, 0, KEY_UP, CURSOR_ILLEGAL, 0, 0, nullptr, {0, 0}, 0, 15000},
    {SONAR_VIEW_PRIORITY, 0, 0, 0, KEY_UP, CURSOR_ILLEGAL, 0, 0, nullptr, {0, 0}, 0, 15000},
};

namespace {

using keyboard_pos_text::Demo_Balloons;
const DB_TEXT_TABLE s_balloonChoices[] = {keyboard_pos_text::Hidden, keyboard_pos_text::Visible};
// Paired by position with s_balloonChoices: Hidden stores 0 in SDBV and Visible stores 1. s_bSdbv
// reads the item back as a boolean.
const U32 s_balloonValues[] = {0, 1};

// The keyboard task's s_vRegister takes the power key only when it is asked for alone, so this
// mask leaves power to the shutdown countdown. The mask's bits that name no key add no entry
// there.
constexpr U32 ALL_BUT_POWER = 0xFFFE;
// s_eRead clears this many bytes of the buffer it is given, whatever the length of the line, so a
// line buffer must not be smaller. POS_LINE_CHARS has to stay below it to leave room for the
// terminator.
constexpr U32 LINE_BYTES = 100;

// ---- Neighbours
TIMER_INFO* s_pPOSTimer = nullptr;
// The point-of-sale timer, once after u32Ms.
void s_timer(U32 u32Ms) {
  // Allocated at the first use and then kept, so later steps restart the same timer until
  // s_vReleaseTimer gives it back.
  if (s_pPOSTimer == nullptr) s_pPOSTimer = UI_SEAM(L_TIMER_Allocate)();
  if (s_pPOSTimer == nullptr) {
    ERROR_error("Working/SOURCE/t_keyboard", __LINE__, "No POS timer");
    U_RESET_vReset(FALSE, FALSE);
    return;
  }
  // The period of 0 makes it fire once. A step that wants a successor has to call s_timer again,
  // and a step that does not do so halts the player.
  UI_SEAM(L_TIMER_Start)(s_pPOSTimer, u32Ms, 0, SEMA_TIMER_POS);
}
void s_vReleaseTimer(void) {
  if (s_pPOSTimer != nullptr) UI_SEAM(L_TIMER_Release)(s_pPOSTimer);
  // With the pointer cleared, a second release does nothing and the next s_timer allocates a new
  // timer.
  s_pPOSTimer = nullptr;
}
void s_signal(SEMA sema) { UI_SEAM(L_SEMA_Signal)(sema); }
// T_KEYBOARD_vResetEveryTask passes over M_KEYB, so the reset does not come back to the task that
// runs the player.
void s_resetAll(void) { T_KEYBOARD_vResetEveryTask(); }
// The start-up splash layer.
void s_vSplash(BOOLEAN bOn) {
  if (bOn) {
    UI_SEAM(T_STARTUP_vRegisterSplashScreen)();
  } else {
    UI_SEAM(T_STARTUP_vUnRegisterSplashScreen)();
  }
}
BOOLEAN s_bFileExists(const char* pPath) { return UI_SEAM(HOSTFS_access)(pPath, R_OK) == 0 ? TRUE : FALSE; }
// Opens a card script for reading (none: not there).
FILE* s_pOpenScript(const char* pPath) { return UI_SEAM(HOSTFS_fopen)(pPath, "rb"); }
// Asks the card task to load the PNG of the path (without extension) into the photo; TRUE when
// a request was sent.
BOOLEAN s_bRequestPhoto(BITMAP** pp, const char* pPath) {
  // The semaphore carries the card task's answer. It is also in the wait list of T_KEYBOARD_vMain,
  // which takes no action on it, so an answer that comes after s_bWaitPhoto gave up just wakes the
  // loop once.
  return UI_SEAM(T_VIEW_bRequestSnapshotImage)(pp, pPath, SEMA_SERIAL_KEYBOARD_DISABLE);
}
// Waits for the card task's answer at most u32Ms; FALSE when it did not come.
BOOLEAN s_bWaitPhoto(U32 u32Ms) {
  return UI_SEAM(L_SEMA_WaitTicks)(SEMA_SERIAL_KEYBOARD_DISABLE, u32Ms) == lsSUCCESS ? TRUE : FALSE;
}
void s_vFreePhoto(BITMAP* p) {
  if (p == nullptr) return;
  UI_SEAM(G_BUFFERS_vFreeFullScreenBitmap)(p);
}
// Sends one key event to a mailbox at priority 1.
void s_vSendKey(MBOX mailbox, U32 key, KEY_STATE state, U32 count, CURSOR_POSITION cursor, U32 flag) {
  auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
  memset(m, 0, sizeof(MSG_KEY_CHANGE));
  m->header.Cmd = CMD_ID_KEY_CHANGE;
  m->key = key;
  m->state = state;
  m->count = count;
  m->cursor = cursor;
  m->flag = flag;
  // A message that was sent belongs to the receiver. When the send fails, nobody else will free
  // the block, so it is freed here.
  if (UI_SEAM(L_MBOX_Send)(mailbox, m, EXTREMELY_HIGH_PRIORITY, 0) != 0) H_MEMORY_vFree(m);
}
void s_vBalloonMenu(void) {
  U_MENU_bRegisterMainSelectorMenu(Demo_Balloons, menu_text::Setup, MENU_PRIORITY_0, FCID("SDBV"), 2,
                                   s_balloonChoices, s_balloonValues, M_ADVANCED);
}

// ---- The player state (keyboard task; the drawn parts under RES_POS_TUTORIAL).
T_KEYBOARD_POS_STATE st = {};
// Points either to the constant built-in text or to s_pOwnedScript. A card's text has no
// terminating zero, so readers must stop at s_u32Size and must not use string functions on it.
const char* s_pScript = nullptr;  // the script text
U32 s_u32Size = 0;
char* s_pOwnedScript = nullptr;  // a card's or a test's copy, freed at restart
U32 s_u32LongestLine = 1;
char s_aTextLine[LINE_BYTES];

// Holds RES_POS_TUTORIAL to the end of the enclosing scope, so that early returns such as the one
// in T_KEYBOARD_vPOSCardChanged release it too. Copying is deleted because a copy would unlock a
// second time.
struct PosLock {
  PosLock() { L_MUTEX_LockWait(RES_POS_TUTORIAL); }
  ~PosLock() { L_MUTEX_Unlock(RES_POS_TUTORIAL); }
  PosLock(const PosLock&) = delete;
  PosLock& operator=(const PosLock&) = delete;
};

// Declared ahead because s_bSeek and s_vBalloon have to recognise commands before the point where
// the word table is defined.
POS_COMMAND s_eCommand(const char* scriptLine, bool bReport);

void s_vFail(ERROR_CODE e) {
  // The first error is kept, so a follow-up failure cannot hide its cause. While one is set,
  // T_KEYBOARD_vProcessPOSScript runs no script line and starts no timer.
  if (st.scriptError == NO_ERROR) st.scriptError = e;
}

// Line ends count as blank here, which lets s_eRead pass over empty lines. s_u32Word is narrower
// and ends a word at a space, a tab or the terminator.
bool s_bBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void s_vUpper(char* p) {
  // The cast matters: toupper is undefined for a negative char, which bytes above 127 can be.
  for (; *p != '\0'; ++p) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
}

// Copies the word starting at p (up to a blank, tab or the end) into out (at most max chars);
// returns its length, or max + 1 when it is longer (out then holds max chars).
U32 s_u32Word(const char* p, char* out, U32 max) {
  // The buffer needs max + 1 bytes. With max 4 the word SONAR leaves SONA in out and returns 5, so
  // a caller that tests n > max can refuse an over-long word instead of using the cut one.
  U32 n = 0;
  while (p[n] != '\0' && p[n] != ' ' && p[n] != '\t') {
    if (n < max) out[n] = p[n];
    ++n;
  }
  out[n < max ? n : max] = '\0';
  return n > max ? max + 1 : n;
}

// The argument text after the command word and one blank ("" when none).
const char* s_pcArgs(const char* line) {
  const char* p = line;
  while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
  // One separator is passed, not a run of them. WAIT followed by two spaces and 5 leaves a text
  // that starts with a space, whose first word is empty, and s_bWait then reports a missing time.
  // s_bNumber skips further blanks by itself.
  if (*p != '\0') ++p;
  return p;
}

// Reads one line at *pPos. Counts the bytes passed in *pu32Passed (for one-pass searches).
SCRIPT_LINE s_eRead(U32* pPos, char* line, U32* pStart, U32* pu32Passed) {
  memset(line, 0, LINE_BYTES);
  if (s_pScript == nullptr || s_u32Size == 0) {
    // An empty script still counts one byte. The search loops run while passed <= s_u32Size, so
    // with a size of 0 they end after this single read.
    if (pu32Passed) *pu32Passed += 1;
    return BLANK_LINE;
  }
  // An offset at or beyond the end, for instance one left from a longer script, starts again at
  // the beginning.
  U32 pos = *pPos < s_u32Size ? *pPos : 0;
  U32 passed = 0;
  auto advance = [&] {
    ++pos;
    ++passed;
  };
  while (pos < s_u32Size && s_bBlank(s_pScript[pos])) advance();
  SCRIPT_LINE kind = VALID_LINE;
  if (pos >= s_u32Size) {
    kind = BLANK_LINE;
  } else if (pos + 1 < s_u32Size && s_pScript[pos] == '/' && s_pScript[pos + 1] == '/') {
    while (pos < s_u32Size && s_pScript[pos] != '\n') advance();
    if (pos < s_u32Size) advance();
    if (pos < s_u32Size && s_pScript[pos] == '\r') advance();
    kind = COMMENT_LINE;
  } else {
    // The start is reported for a valid line only, after the leading blanks. For comment and blank
    // lines the caller's value stays as it was.
    if (pStart) *pStart = pos;
    U32 n = 0;
    while (pos < s_u32Size && s_pScript[pos] != '\r' && s_pScript[pos] != '\n') {
      // Characters beyond POS_LINE_CHARS are counted but not stored. The read position still moves
      // past the whole line, and the count afterwards reveals that the line was too long.
      if (n < POS_LINE_CHARS) line[n] = s_pScript[pos];
      ++n;
      advance();
    }
    while (pos < s_u32Size && (s_pScript[pos] == '\r' || s_pScript[pos] == '\n')) advance();
    if (n > POS_LINE_CHARS) {
      s_vFail(ERR_BAD_ANNOTATION);
      n = POS_LINE_CHARS;
    }
    line[n] = '\0';
    while (n > 0 && s_bBlank(line[n - 1])) line[--n] = '\0';
    if (n > s_u32LongestLine) s_u32LongestLine = n;
  }
  if (pos >= s_u32Size) pos = 0;  // the script is a ring
  *pPos = pos;
  // Counting at least one byte per read guarantees that loops bounded by the script size come to
  // an end.
  if (pu32Passed) *pu32Passed += passed > 0 ? passed : 1;
  return kind;
}

// Reads valid lines from *pPos until one whose command is wanted; FALSE after one pass around
// the script (or an error). *pStart: where that line begins; *pPos: after it.
bool s_bSeek(U32* pPos, POS_COMMAND wanted, char* line, U32* pStart, bool (*pMatch)(const char*, const void*) = nullptr,
             const void* pContext = nullptr) {
  U32 passed = 0;
  // The count runs on across the wrap from the end to the start, so a search begun in the middle
  // also finds lines above its starting point. An over-long line met on the way sets scriptError
  // and ends the search as well.
  while (passed <= s_u32Size && st.scriptError == NO_ERROR) {
    U32 start = 0;
    if (s_eRead(pPos, line, &start, &passed) != VALID_LINE) continue;
    if (s_eCommand(line, false) != wanted) continue;
    if (pMatch != nullptr && !pMatch(line, pContext)) continue;
    if (pStart) *pStart = start;
    return true;
  }
  return false;
}

// The offset of the next valid line at pos (pos itself when the script has none).
U32 s_u32NextValid(U32 pos) {
  // Works on its own copy of pos, so looking ahead leaves the caller's offset alone. It returns
  // where the line begins, not where it ends, so a later read from that offset delivers this same
  // line.
  char line[LINE_BYTES];
  U32 passed = 0;
  while (passed <= s_u32Size) {
    U32 start = pos;
    if (s_eRead(&pos, line, &start, &passed) == VALID_LINE) return start;
  }
  return pos;
}

void s_vPlaceExitBox(void) {
  const int lang = nCurrentLanguage();
  // Every entry holds the text in its language's form; English for a language out of range.
  const char* text = lang >= 0 && lang < static_cast<int>(DB_LANGUAGE_COUNT) ? POS_Press_Exit[lang] : POS_Press_Exit[0];
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(U_FONTS_pBoldFont(17), text));
  // Centres the text across 990 pixels: a text 190 pixels wide gets x = (990 - 190) / 2 = 400. The
  // width was measured in the bold 17 font, so the result holds for that font only.
  st.exitBoxAnchor = {(990 - w) / 2, 0};
}

void s_vFreePhoto(void) {
  // The pointer and bShowImage are cleared together with the release, so the state no longer
  // offers the freed bitmap for drawing.
  if (st.pPhotoImage != nullptr) s_vFreePhoto(st.pPhotoImage);
  st.pPhotoImage = nullptr;
  st.bShowImage = FALSE;
}

// True only when the item exists, is valid and is set. A missing SDBV therefore counts as balloons
// hidden.
bool s_bSdbv(void) {
  BOOLEAN b = FALSE, valid = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("SDBV"), &b, &valid, nullptr) && valid && b;
}

// ---- Commands
void s_vChapter(const char* line) {
  const char* args = s_pcArgs(line);
  char name[POS_CHAPTER_CHARS + 1];
  const U32 n = s_u32Word(args, name, POS_CHAPTER_CHARS);
  if (n == 0 || n > POS_CHAPTER_CHARS) {
    s_vFail(ERR_NO_CHAPTER);
    return;
  }
  // Only the first CHAPTER line opens the stack. With a chapter already open, running into another
  // CHAPTER line changes nothing, and side chapters are pushed by s_vMoreInfo instead.
  if (st.stackTop >= 0) return;
  s_vUpper(name);
  CHAPTER_ITEM& e = st.chptStack[0];
  memset(&e, 0, sizeof e);
  snprintf(e.chapterName, sizeof e.chapterName, "%s", name);
  // The read offset already stands behind the CHAPTER line, so the repeat in s_vEndChapter starts
  // with the chapter's first content line.
  e.chapterStart = e.chapterResume = st.u32CurOffset;
  st.stackTop = st.activeChapter = 0;
}

void s_vEndChapter(void) {
  // Level 0 is the main chapter, and its end leads back to its own start, so it repeats. With no
  // chapter open (-1) the script starts over at offset 0. From a higher level the player goes down
  // one level and continues at the chapterResume that s_vMoreInfo stored for the parent.
  if (st.activeChapter <= 0) {
    st.u32CurOffset = st.activeChapter == 0 ? st.chptStack[0].chapterStart : 0;
    return;
  }
  s_resetAll();
  st.activeChapter--;
  st.u32CurOffset = st.chptStack[st.activeChapter].chapterResume;
}

void s_vView(const char* line) {
  char name[LINE_BYTES];
  // The whole rest of the line is taken, not one word, so a view name may contain spaces.
  // T_KEYBOARD_psTrim then cuts a trailing comment: VIEW Sonar // first becomes SONAR.
  snprintf(name, sizeof name, "%s", s_pcArgs(line));
  s_vUpper(name);
  T_KEYBOARD_psTrim(name);
  const size_t n = strlen(name);
  if (n == 0) {
    s_vFail(ERR_NO_VIEW);
  } else if (n > POS_VIEW_CHARS) {
    s_vFail(ERR_BAD_VIEW);
  } else {
    const LAYER_ID view = UI_SEAM(T_VIEW_GetSelectableView)(name);
    if (view == UNKNOWN_VIEW) {
      s_vFail(ERR_BAD_VIEW);
    } else {
      H_DATABASE_bUpdateValueU32(FCID("CVEW"), static_cast<U32>(view), P_NORMAL);
    }
  }
  // Signalled after a failure too, so the screen is drawn again in either case.
  s_signal(SEMA_VIEW_UPDATE);
}

// FALSE with the error set when there is no wait.
bool s_bWait(const char* line, U32* pMs) {
  char word[POS_WAIT_CHARS + 1];
  const U32 n = s_u32Word(s_pcArgs(line), word, POS_WAIT_CHARS);
  if (n == 0 || n > POS_WAIT_CHARS) {
    s_vFail(ERR_NO_WAIT);
    return false;
  }
  // The time is in seconds with one decimal that counts: 2.75 gives whole 2 and tenths 7, thus (2
  // * 10 + 7) * 100 = 2700 ms. Further decimals are read and dropped, and .5 gives 500 ms.
  U32 whole = 0, tenths = 0;
  const char* p = word;
  if (!isdigit(static_cast<unsigned char>(*p)) && *p != '.') {
    s_vFail(ERR_NO_WAIT);
    return false;
  }
  while (isdigit(static_cast<unsigned char>(*p))) whole = whole * 10 + static_cast<U32>(*p++ - '0');
  if (*p == '.') {
    ++p;
    if (isdigit(static_cast<unsigned char>(*p))) tenths = static_cast<U32>(*p - '0');
    while (isdigit(static_cast<unsigned char>(*p))) ++p;
  }
  // Anything left after the number, as in 5s, makes the whole wait invalid.
  if (*p != '\0') {
    s_vFail(ERR_NO_WAIT);
    return false;
  }
  *pMs = (whole * 10 + tenths) * 100;
  return true;
}

// Reads one decimal number at *pp (after blanks); FALSE when there is none.
bool s_bNumber(const char** pp, S32* pValue) {
  // *pp moves only on success. s_vBalloon relies on this to try for the optional pointer position
  // without losing its place.
  const char* p = *pp;
  while (*p == ' ' || *p == '\t') ++p;
  const char* start = p;
  if (*p == '-' || *p == '+') ++p;
  if (!isdigit(static_cast<unsigned char>(*p))) return false;
  long v = 0;
  while (isdigit(static_cast<unsigned char>(*p))) {
    // Stops the value from growing once it has six digits while the remaining digits are still
    // consumed, so the number cannot overflow: 12345678 is read as 123456.
    if (v < 100000) v = v * 10 + (*p - '0');
    ++p;
  }
  *pValue = static_cast<S32>(*start == '-' ? -v : v);
  *pp = p;
  return true;
}

void s_vBalloon(const char* line) {
  const char* p = s_pcArgs(line);
  S32 x = 0, y = 0, w = 0, h = 0;
  // The order is x, y, width, height, the title in double quotes and, if wanted, the pointer's x
  // and y. A missing first number is reported as no balloon at all, a later gap as bad parameters.
  if (!s_bNumber(&p, &x)) {
    s_vFail(ERR_NO_BALLOON);
    return;
  }
  if (!s_bNumber(&p, &y) || !s_bNumber(&p, &w) || !s_bNumber(&p, &h)) {
    s_vFail(ERR_BALLOON_PARAMETERS);
    return;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '"') {
    s_vFail(ERR_BALLOON_PARAMETERS);
    return;
  }
  const char* close = strchr(p + 1, '"');
  if (close == nullptr || close - (p + 1) > static_cast<long>(POS_TITLE_CHARS)) {
    s_vFail(ERR_BALLOON_PARAMETERS);
    return;
  }
  // The balloon is built in a local and copied to st.curBalloon at the end, so a faulty BALLOON
  // leaves the previous one in place. Starting from zeros also clears what the title and text do
  // not fill.
  D_BALLOON b = {};
  memcpy(b.title, p + 1, static_cast<size_t>(close - (p + 1)));
  b.llAnchor = {x, y};
  b.widthPixels = w < 0 ? 0 : static_cast<U32>(w);
  // The height goes into eight bits, so it is held to 0 to 255 first: 300 lines become 255 instead
  // of wrapping to 44.
  b.heightLines = static_cast<U8>(h < 0 ? 0 : h > 255 ? 255 : h);
  // (-1, -1) stands for a balloon without a pointer. Two further numbers after the title replace
  // it, while one number alone is an error.
  b.pointerAnchor = {-1, -1};
  p = close + 1;
  S32 px = 0, py = 0;
  if (s_bNumber(&p, &px)) {
    if (!s_bNumber(&p, &py)) {
      s_vFail(ERR_BALLOON_PARAMETERS);
      return;
    }
    b.pointerAnchor = {px, py};
  }
  // The text: the valid lines up to ENDBALLOON, at most one pass around.
  size_t used = 0;
  U32 passed = 0;
  bool ended = false;
  char text[LINE_BYTES];
  while (passed <= s_u32Size && st.scriptError == NO_ERROR) {
    // Reading moves the player's own offset, so the script goes on after ENDBALLOON and the text
    // lines are not run as commands. Blank and comment lines between them are left out of the
    // text.
    if (s_eRead(&st.u32CurOffset, text, nullptr, &passed) != VALID_LINE) continue;
    if (s_eCommand(text, false) == END_BALLOON) {
      ended = true;
      break;
    }
    const size_t n = strlen(text);
    // The extra 1 is for the line feed stored after the line.
    if (used + n + 1 > POS_TEXT_BYTES) {
      s_vFail(ERR_BALLOON_PARAMETERS);
      return;
    }
    memcpy(b.text + used, text, n);
    used += n;
    b.text[used++] = '\n';
  }
  if (st.scriptError != NO_ERROR) return;
  if (!ended) {
    s_vFail(ERR_BALLOON_PARAMETERS);
    return;
  }
  // The text ends in a carriage return in place of its last line feed: the lines A and B become A,
  // line feed, B, carriage return. A balloon without text holds the carriage return alone.
  if (used == 0) {
    b.text[0] = '\r';
  } else {
    b.text[used - 1] = '\r';
  }
  b.bActive = s_bSdbv() ? TRUE : FALSE;
  // A MOREINFO line may come before the BALLOON it belongs to, so its offer has to survive the
  // replacement of the balloon.
  b.bMoreInfo = st.curBalloon.bMoreInfo;
  st.curBalloon = b;
  s_signal(SEMA_VIEW_UPDATE);
}

bool s_bChapterNamed(const char* line, const void* pName) {
  char word[LINE_BYTES];
  s_u32Word(s_pcArgs(line), word, LINE_BYTES - 1);
  return strcmp(word, static_cast<const char*>(pName)) == 0;
}

// Offers a side chapter without entering it: the entry is pushed on the stack while activeChapter
// stays, and the right cursor key in T_KEYBOARD_vPOSKeyEvent makes it the active one. Until then
// the script plays the lines between MOREINFO and ENDMOREINFO. The searches come before the first
// change to the stack, so a failure leaves the stack as it was.
void s_vMoreInfo(const char* line) {
  char name[POS_CHAPTER_CHARS + 1];
  const U32 n = s_u32Word(s_pcArgs(line), name, POS_CHAPTER_CHARS);
  if (n == 0 || n > POS_CHAPTER_CHARS) {
    s_vFail(ERR_NO_CHAPTER);
    return;
  }
  s_vUpper(name);
  // The same offer is already on top of the stack, so it is not pushed twice.
  if (st.stackTop >= 0 && strcmp(st.chptStack[st.stackTop].chapterName, name) == 0) return;
  // An offer needs an open chapter to come back to and a free level on the stack.
  if (st.stackTop < 0 || st.stackTop + 1 >= POS_CHAPTERS) {
    s_vFail(ERR_NO_CHAPTER);
    return;
  }
  const U32 A = s_u32NextValid(st.u32CurOffset);
  char scratch[LINE_BYTES];
  U32 pos = st.u32CurOffset;
  if (!s_bSeek(&pos, END_MORE_INFO, scratch, nullptr)) {
    s_vFail(ERR_NO_CHAPTER);
    return;
  }
  // The place behind ENDMOREINFO, where the parent chapter continues once the side chapter has
  // ended.
  const U32 B = s_u32NextValid(pos);
  U32 chapterPos = 0;
  if (!s_bSeek(&chapterPos, CHAPTER, scratch, nullptr, s_bChapterNamed, name)) {
    s_vFail(ERR_NO_CHAPTER);
    return;
  }
  // The first line after the CHAPTER line is passed over when the chapter is entered this way.
  U32 passed = 0;
  while (passed <= s_u32Size && s_eRead(&chapterPos, scratch, nullptr, &passed) != VALID_LINE) {
  }
  const U32 S = s_u32NextValid(chapterPos);
  st.chptStack[st.stackTop].chapterResume = B;
  // stackTop is now one above the active chapter, and this difference is what marks an offer not
  // yet taken.
  st.stackTop++;
  CHAPTER_ITEM& e = st.chptStack[st.stackTop];
  memset(&e, 0, sizeof e);
  snprintf(e.chapterName, sizeof e.chapterName, "%s", name);
  e.chapterStart = e.chapterResume = S;
  st.curBalloon.bMoreInfo = TRUE;
  st.u32CurOffset = A;
}

void s_vEndMoreInfo(void) {
  // An offer nobody took is withdrawn: with stackTop 1 and activeChapter 0 the stack goes back to
  // 0. When the two are equal there is no open offer, and the entry stays.
  if (st.stackTop != st.activeChapter && st.stackTop > 0) {
    st.stackTop--;
    st.curBalloon.bMoreInfo = FALSE;
  }
  s_signal(SEMA_VIEW_UPDATE);
}

void s_vSet(const char* line) {
  const char* args = s_pcArgs(line);
  char item[POS_SET_WORD_CHARS + 1];
  const U32 n = s_u32Word(args, item, POS_SET_WORD_CHARS);
  // An item name has exactly four characters and is used as written, without a change to capitals.
  if (n == 0 || n > POS_SET_WORD_CHARS || n != 4) {
    s_vFail(ERR_NO_FCID);
    return;
  }
  char value[POS_SET_WORD_CHARS + 1];
  const char* v = args + n;
  if (*v != '\0') ++v;
  const U32 m = s_u32Word(v, value, POS_SET_WORD_CHARS);
  if (m == 0 || m > POS_SET_WORD_CHARS) {
    s_vFail(ERR_NO_FCID_DATA);
    return;
  }
  char* end = nullptr;
  errno = 0;
  // Base 0 accepts the C notations: 16 and 0x10 both give 16, and 010 gives 8. The whole word has
  // to be a number, so 12V is refused.
  const unsigned long number = strtoul(value, &end, 0);
  if (end == value || *end != '\0' || errno != 0) {
    s_vFail(ERR_NO_FCID_DATA);
    return;
  }
  // The first character goes into the lowest byte, the order in which s_vShutdownOne prints an id:
  // CVEW becomes 0x57455643.
  const FOURCHARID id = static_cast<U32>(static_cast<U8>(item[0])) | static_cast<U32>(static_cast<U8>(item[1])) << 8 |
                        static_cast<U32>(static_cast<U8>(item[2])) << 16 |
                        static_cast<U32>(static_cast<U8>(item[3])) << 24;
  DB_ATTRIBUTES attributes = {};
  if (H_DATABASE_bFetch(id, nullptr, nullptr, &attributes)) {
    // An address item is not a script's to write: a number there would be followed as a pointer.
    if (attributes.DataType == D_POINTER) {
      log_me("[%d]%s: SET of pointer item %s refused", __LINE__, __func__, item);
      return;
    }
    // An existing item gets a new value only; a missing one is created below, without an expiry.
    H_DATABASE_bUpdateValueU32(id, static_cast<U32>(number), P_NORMAL);
  } else {
    H_DATABASE_bUpdateEverythingU32(id, static_cast<U32>(number), P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
}

void s_vPhoto(const char* line) {
  st.scriptError = NO_ERROR;
  char name[POS_PHOTO_CHARS + 1];
  const U32 n = s_u32Word(s_pcArgs(line), name, POS_PHOTO_CHARS);
  if (n == 0 || n > POS_PHOTO_CHARS) {
    s_vFail(ERR_NO_NAME);
    s_vFreePhoto();
    return;
  }
  s_vUpper(name);
  if (strcmp(name, "OFF") == 0) {
    s_vFreePhoto();
    return;
  }
  // Tried in this order and the first hit wins, so a picture on a card takes the place of the
  // unit's own one of the same name.
  static const char* const folders[] = {"/mnt/mmc0/", "/mnt/mmc1/", "/usr/tolvin/posphoto/600_1024/"};
  char path[96] = "";
  bool found = false;
  for (const char* folder : folders) {
    snprintf(path, sizeof path, "%s%s", folder, name);
    if (s_bFileExists(path)) {
      found = true;
      break;
    }
  }
  if (!found) {
    s_vFail(ERR_NO_PHOTO);
    return;
  }
  // The script gives the file name with its extension, which the existence test needs, while the
  // request wants the path without it: /mnt/mmc0/BOAT.PNG becomes /mnt/mmc0/BOAT. The cut is at
  // the first dot, so the folder names must not contain one.
  if (char* dot = strchr(path, '.')) *dot = '\0';
  if (s_bRequestPhoto(&st.pPhotoImage, path)) {
    // This wait runs on the keyboard task while T_KEYBOARD_vPOSTimer holds RES_POS_TUTORIAL, so
    // POS_PHOTO_WAIT_MS also bounds how long key handling and other users of the lock are held up.
    if (!s_bWaitPhoto(POS_PHOTO_WAIT_MS)) {
      log_me("[%d]%s: no answer from the card task for %s", __LINE__, __func__, path);
      s_vFail(ERR_NO_PHOTO);
      return;
    }
  }
  st.bShowImage = st.pPhotoImage != nullptr ? TRUE : FALSE;
}

bool s_bSubChapterNumbered(const char* line, const void* pNumber) {
  // SUBCHAPTER and one blank take 11 characters, so the number starts at index 11 and a line with
  // a number has at least 12.
  if (strlen(line) < 12) return false;
  return strtoul(line + 11, nullptr, 10) == *static_cast<const U32*>(pNumber);
}

void s_vSelectChapter(const char* line) {
  const char* p = s_pcArgs(line);
  // The last keyword decides where a number goes: SELECTCHAPTER DEFAULT 3 ICE 5 stores 3 at index
  // 1 and 5 at index 2. An ice model then plays sub-chapter 5 and another unit sub-chapter 3.
  U32 assignment = 0;
  while (*p != '\0') {
    char word[LINE_BYTES];
    const U32 n = s_u32Word(p, word, LINE_BYTES - 1);
    s_vUpper(word);
    if (strcmp(word, "DEFAULT") == 0) {
      assignment = 1;
    } else if (strcmp(word, "ICE") == 0) {
      assignment = 2;
    } else if (assignment != 0 && isdigit(static_cast<unsigned char>(word[0]))) {
      const unsigned long number = strtoul(word, nullptr, 10);
      // Numbers above 99 are ignored and the earlier assignment stays. A selection of 0 means that
      // nothing was assigned, which is an error below.
      if (number <= 99) st.u32ChapterAssignment[assignment] = static_cast<U32>(number);
    }
    p += n;
    while (*p == ' ' || *p == '\t') ++p;
  }
  st.u32ChapterSelection = UI_SEAM(MODEL_bIceModel)() ? st.u32ChapterAssignment[2] : st.u32ChapterAssignment[1];
  if (st.u32ChapterSelection == 0) {
    s_vFail(ERR_NO_CHAPTER);
    return;
  }
  char scratch[LINE_BYTES];
  U32 pos = 0;
  if (!s_bSeek(&pos, SUB_CHAPTER, scratch, nullptr, s_bSubChapterNumbered, &st.u32ChapterSelection)) {
    s_vFail(ERR_NO_CHAPTER);
    return;
  }
  // The search left pos behind the SUBCHAPTER line, so the jump lands on the first line of its
  // content.
  st.u32CurOffset = pos;
}

void s_vStartRun(void) {
  st.bTutorialStarted = TRUE;
  s_resetAll();
  // A card's script comes before the built-in text, and slot 0 before slot 1. A text that is
  // already owned is kept.
  if (s_pOwnedScript == nullptr) {
    for (const char* path : {"/mnt/mmc0/POSDemo.txt", "/mnt/mmc1/POSDemo.txt"}) {
      FILE* f = s_pOpenScript(path);
      if (f == nullptr) continue;
      U32 size = 0;
      char* data = T_KEYBOARD_POS_pcReadCardScript(f, &size);
      fclose(f);
      if (data != nullptr) {
        s_pOwnedScript = data;
        s_pScript = data;
        s_u32Size = size;
        st.bUsingExtScript = TRUE;
      }
      // The first script file that opens settles the matter, even when its text could not be read.
      // The second card is then not tried, and the built-in text is used.
      break;
    }
  }
  if (s_pOwnedScript == nullptr) {
    U32 size = 0;
    const int lang = nCurrentLanguage();
    s_pScript = T_KEYBOARD_POS_pcBuiltinScript(lang < 0 ? 0 : static_cast<U32>(lang), &size);
    s_u32Size = size;
    st.bUsingExtScript = FALSE;
  }
  // Without any text the player falls back to the loop of views in s_scriptItems, which
  // T_KEYBOARD_vPOSTimer then runs through s_vLoopStep.
  st.bUseDefaultPOS = s_pScript == nullptr || s_u32Size == 0 ? TRUE : FALSE;
  if (!st.bUseDefaultPOS) {
    // KEY_CHANGE asks for presses and releases, which reach T_KEYBOARD_vPOSKeyEvent through the
    // task's mailbox. In the view loop nothing is registered, so the keys keep their usual
    // receivers and T_KEYBOARD_vPOSKeyHook just notes that one was used.
    U_KEYBOARD_bRegisterKeys(M_KEYB, ALL_BUT_POWER, KEY_CHANGE, FALSE, FALSE, CURSOR_4,
                                                   REGISTER_POS_TUTORIAL);
    H_DATABASE_bUpdateEverythingBoolean(FCID("CKCK"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingBoolean(FCID("SDBV"), TRUE, 15, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    // A later change of SDBV to 0 arrives in s_vNewData, which then sets CDSM to FALSE.
    H_DATABASE_bRegisterForDataWithConditions(FCID("SDBV"), M_KEYB, TRUE, FALSE, FALSE);
    s_vBalloonMenu();
    s_vPlaceExitBox();
  }
  UI_SEAM(U_VIEW_bRegisterLayer)(T_KEYBOARD_vDrawPOSMessage, POS_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE,
                                               nullptr, nullptr, nullptr);
  s_vSplash(TRUE);
  s_timer(POS_STEP_MS);
  st.bInTutorial = TRUE;
}

void s_vLoopStep(void) {
  // T_KEYBOARD_vPOSKeyHook starts the timer anew with POS_IDLE_MS at each key change, so arriving
  // here with the flag set means that the keys have rested that long. The loop then begins again
  // at its first view and the message layer comes back.
  if (st.bPOSKeyPressDetected) {
    s_timer(2);
    st.bPOSKeyPressDetected = FALSE;
    H_DATABASE_bUpdateValueBoolean(FCID("CKCK"), FALSE, P_NORMAL);
    s_resetAll();
    st.u32POSScriptIndex = 0;
    UI_SEAM(U_VIEW_bRegisterLayer)(T_KEYBOARD_vDrawPOSMessage, POS_MESSAGE_LAYER, USED_BY_ALL, 0, 0,
                                                 TRUE, nullptr, nullptr, nullptr);
    s_signal(SEMA_VIEW_UPDATE);
    return;
  }
  const POS_SCRIPT_ITEM& item = s_scriptItems[st.u32POSScriptIndex % POS_LOOP_STEPS];
  if (item.changeView != NO_VIEW_PRIORITY) {
    H_DATABASE_bUpdateValueU32(FCID("CVEW"), static_cast<U32>(item.changeView), P_NORMAL);
  }
  if (item.changeDatabaseItem != 0) H_DATABASE_bUpdateValueU32(item.changeDatabaseItem, item.changeDatabaseItemTo, P_NORMAL);
  if (item.issueKeyStroke != 0) {
    U32 mailbox = 0;
    if (H_DATABASE_bFetchU32(item.sendKeyTo, &mailbox, nullptr, nullptr)) {
      s_vSendKey(static_cast<MBOX>(mailbox), item.issueKeyStroke, item.changeKeyState,
                                      item.repeatCount, item.changeCursorPosition, 0);
    }
  }
  // The delay belongs to the row just shown, so it is set before the index moves on. After the
  // last row the index returns to 0.
  s_timer(item.delayToNextState);
  st.u32POSScriptIndex = (st.u32POSScriptIndex + 1) % POS_LOOP_STEPS;
}

void s_vRestartLocked(void) {
  st.scriptError = NO_ERROR;
  // With bTutorialStarted cleared, the next timer tick goes through s_vStartRun, which looks for a
  // script on the cards again.
  st.bTutorialStarted = st.bInTutorial = st.bPOSKeyPressDetected = FALSE;
  st.curBalloon.bActive = FALSE;
  st.curBalloon.bMoreInfo = FALSE;
  st.u32PreambleCount = 7;
  st.u32CurOffset = 0;
  st.stackTop = st.activeChapter = -1;
  st.exitBoxAnchor = {-1, -1};
  if (s_pOwnedScript != nullptr) {
    free(s_pOwnedScript);
    s_pOwnedScript = nullptr;
    // s_pScript pointed into the freed block, so pointer and size are cleared along with it. A
    // built-in text is constant and needs no such step.
    s_pScript = nullptr;
    s_u32Size = 0;
  }
  st.bUsingExtScript = FALSE;
  s_vFreePhoto();
  st.u32ChapterAssignment[0] = st.u32ChapterAssignment[1] = st.u32ChapterAssignment[2] = 0;
  st.u32ChapterSelection = 0;
  // Must name the same keys as the registration in s_vStartRun, or some would stay with the player
  // after the restart.
  U_KEYBOARD_bUnregisterKeys(M_KEYB, ALL_BUT_POWER);
  H_DATABASE_bUpdateValueBoolean(FCID("CDSM"), FALSE, P_NORMAL);
  s_vSplash(FALSE);
  s_timer(POS_STEP_MS);
}

void s_vForgetLocked(void) {
  if (s_pOwnedScript != nullptr) free(s_pOwnedScript);
  s_pOwnedScript = nullptr;
  s_pScript = nullptr;
  s_u32Size = 0;
  st = T_KEYBOARD_POS_STATE{};
  st.u32PreambleCount = 6;
  // -1 means that no chapter is open. Zero would be taken for an open chapter at level 0, and
  // s_vChapter would then ignore the script's first CHAPTER line.
  st.stackTop = st.activeChapter = -1;
  st.exitBoxAnchor = {-1, -1};
  st.curBalloon.pointerAnchor = {-1, -1};
  s_u32LongestLine = 1;
}

// Runs the reset during static initialisation, because zeroed storage is not a valid start for the
// stack indexes and anchors.
struct Init {
  Init() { s_vForgetLocked(); }
} s_init;

}  // namespace

char* T_KEYBOARD_psTrim(char* psIn) {
  if (psIn == nullptr) return psIn;
  // Works in place, so the buffer must be writable. The comment goes first, so that the blanks in
  // front of it are then at the end and are removed too.
  char* comment = strstr(psIn, "//");
  if (comment != nullptr) *comment = '\0';
  size_t n = strlen(psIn);
  while (n > 0 && s_bBlank(psIn[n - 1])) psIn[--n] = '\0';
  return psIn;
}

SCRIPT_LINE T_KEYBOARD_eGetScriptLine(char* scriptLine, U32* lineOffset, U32* gotoOffset) {
  // With a gotoOffset the player itself jumps there before reading. Without one, the read
  // continues at its current position, and in both cases that position moves on.
  if (gotoOffset != nullptr) st.u32CurOffset = *gotoOffset;
  return s_eRead(&st.u32CurOffset, scriptLine, lineOffset, nullptr);
}

POS_COMMAND T_KEYBOARD_eGetCommand(char* scriptLine) { return s_eCommand(scriptLine, true); }

namespace {
// The command of a line; an over-long first word is an error only for the line being run
// (balloon texts and searches read other lines).
POS_COMMAND s_eCommand(const char* scriptLine, bool bReport) {
  // The word is turned to capitals before the comparison, so scripts may use either case. A
  // command added here must not be longer than POS_COMMAND_CHARS, because a longer word is turned
  // away before the table is searched.
  static const struct {
    const char* word;
    POS_COMMAND command;
  } words[] = {
      {"CHAPTER", CHAPTER},         {"ENDCHAPTER", END_CHAPTER},     {"VIEW", CHANGE_VIEW},
      {"KEY", CHANGE_KEY},          {"WAIT", WAIT},                  {"BALLOON", BALLOON},
      {"ENDBALLOON", END_BALLOON},  {"NOBALLOON", NO_BALLOON},       {"MOREINFO", MORE_INFO},
      {"ENDMOREINFO", END_MORE_INFO}, {"SET", SET_DB_ITEM},          {"SHOALCRAFTON", SHOALCRAFTON},
      {"SHOALCRAFTOFF", SHOALCRAFTOFF}, {"PHOTO", PHOTO},            {"SPLASH", SPLASH},
      {"EXITMESSAGEBOX", EXIT_MESSAGE_BOX}, {"SELECTCHAPTER", SELECT_CHAPTER}, {"SUBCHAPTER", SUB_CHAPTER},
  };
  char word[POS_COMMAND_CHARS + 1];
  const U32 n = s_u32Word(scriptLine, word, POS_COMMAND_CHARS);
  if (n == 0) return BAD_COMMAND;
  if (n > POS_COMMAND_CHARS) {
    if (bReport) s_vFail(ERR_BAD_ANNOTATION);
    return BAD_COMMAND;
  }
  s_vUpper(word);
  for (const auto& w : words) {
    if (strcmp(word, w.word) == 0) return w.command;
  }
  return BAD_COMMAND;
}
}  // namespace

void T_KEYBOARD_vHandlePOSKeyChange(char* scriptLine) {
  static const struct {
    const char* name;
    U32 key;
    CURSOR_POSITION cursor;
  } keys[] = {
      {"POWER", KEY_BIT_POWER, CURSOR_ILLEGAL},         {"VIEW", KEY_BIT_VIEW, CURSOR_ILLEGAL},
      {"MENU", KEY_BIT_MENU, CURSOR_ILLEGAL},           {"EXIT", KEY_BIT_EXIT, CURSOR_ILLEGAL},
      {"CURSOR_RIGHT", KEY_BIT_CURSOR, CURSOR_EAST},    {"CURSOR_LEFT", KEY_BIT_CURSOR, CURSOR_WEST},
      {"CURSOR_DOWN", KEY_BIT_CURSOR, CURSOR_SOUTH},    {"CURSOR_UP", KEY_BIT_CURSOR, CURSOR_NORTH},
      {"+", KEY_BIT_ZOOM_IN, CURSOR_ILLEGAL},           {"-", KEY_BIT_ZOOM_OUT, CURSOR_ILLEGAL},
      {"MARK", KEY_BIT_MARK, CURSOR_ILLEGAL},           {"GOTO", KEY_BIT_GOTO, CURSOR_ILLEGAL},
      {"INFO", KEY_BIT_INFO, CURSOR_ILLEGAL},           {"SOFT1", KEY_BIT_SOFT1, CURSOR_ILLEGAL},
      {"SOFT2", KEY_BIT_SOFT2, CURSOR_ILLEGAL},         {"SOFT3", KEY_BIT_SOFT3, CURSOR_ILLEGAL},
  };
  // Runs parallel to keys, entry by entry, so the two must be extended together. The four cursor
  // names share one key and differ in the direction sent with it.
  static const HKEY_ID hkeys[] = {HKEY_POWER, HKEY_VIEW, HKEY_MENU, HKEY_EXIT, HKEY_CURSOR, HKEY_CURSOR,
                                  HKEY_CURSOR, HKEY_CURSOR, HKEY_ZOOM_IN, HKEY_ZOOM_OUT, HKEY_MARK, HKEY_GOTO,
                                  HKEY_INFO, HKEY_SOFT_KEY_1, HKEY_SOFT_KEY_2, HKEY_SOFT_KEY_3};
  const size_t length = strlen(scriptLine);
  char name[POS_KEY_CHARS + 1];
  // KEY and one blank take four characters, so the name begins at index 4.
  const U32 n = length > 4 ? s_u32Word(scriptLine + 4, name, POS_KEY_CHARS) : 0;
  if (n == 0) {
    s_vFail(ERR_NO_KEY);
    return;
  }
  if (n > POS_KEY_CHARS) {
    s_vFail(ERR_BAD_KEY);
    return;
  }
  s_vUpper(name);
  for (size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i) {
    if (strcmp(name, keys[i].name) != 0) continue;
    const HKEY_ID hkey = hkeys[i];
    for (U32 k = 0; k < T_KEYBOARD_u32ListLength(hkey); ++k) {
      const T_KEYBOARD_ENTRY e = T_KEYBOARD_Entry(hkey, k);
      // The player has registered for these keys itself and would otherwise receive its own key
      // strokes as if a user had pressed them. The first other entry from the head gets the press
      // and the release with its own flag. When there is no other entry, the command passes
      // without an error.
      if (e.mailbox == M_KEYB) continue;
      s_vSendKey(e.mailbox, keys[i].key, KEY_DOWN, 1, keys[i].cursor, e.flag);
      s_vSendKey(e.mailbox, keys[i].key, KEY_UP, 1, keys[i].cursor, e.flag);
      break;
    }
    return;
  }
  s_vFail(ERR_BAD_KEY);
}

void T_KEYBOARD_vProcessPOSScript(void) {
  if (s_bSdbv()) H_DATABASE_bUpdateValueBoolean(FCID("CDSM"), TRUE, P_NORMAL);
  // Before the first script line the VIEW key is pressed once per remaining count, POS_PREAMBLE_MS
  // apart: six times at the first start and seven after a restart. One timer tick does one press.
  if (st.u32PreambleCount > 0) {
    st.u32PreambleCount--;
    char line[] = "key VIEW";
    T_KEYBOARD_vHandlePOSKeyChange(line);
    s_timer(POS_PREAMBLE_MS);
    return;
  }
  // Returning without s_timer leaves the player at a standstill, and a restart clears the error.
  if (st.scriptError != NO_ERROR) return;
  char* line = s_aTextLine;
  SCRIPT_LINE kind = BLANK_LINE;
  // Comment and blank lines take no step of their own: they are passed within this tick, up to one
  // pass around the script.
  for (U32 passed = 0; passed <= s_u32Size && kind != VALID_LINE;) {
    kind = s_eRead(&st.u32CurOffset, line, nullptr, &passed);
  }
  if (st.scriptError != NO_ERROR) return;
  if (kind != VALID_LINE) {
    s_timer(POS_STEP_MS);
    return;
  }
  char copy[LINE_BYTES];
  memcpy(copy, line, LINE_BYTES);
  const POS_COMMAND command = T_KEYBOARD_eGetCommand(copy);
  // One command runs per tick, and this is the time until the next. WAIT puts its own time here,
  // and SET uses POS_SET_MS.
  U32 delay = POS_STEP_MS;
  switch (command) {
    case CHAPTER:
      s_vChapter(line);
      break;
    case END_CHAPTER:
      s_vEndChapter();
      break;
    case CHANGE_VIEW:
      s_vView(line);
      break;
    case CHANGE_KEY:
      T_KEYBOARD_vHandlePOSKeyChange(line);
      break;
    case WAIT:
      if (!s_bWait(line, &delay)) return;
      break;
    case BALLOON:
      s_vBalloon(line);
      break;
    case NO_BALLOON:
      st.curBalloon.bActive = FALSE;
      s_signal(SEMA_VIEW_UPDATE);
      break;
    case MORE_INFO:
      s_vMoreInfo(line);
      break;
    case END_MORE_INFO:
      s_vEndMoreInfo();
      break;
    case SET_DB_ITEM:
      s_vSet(line);
      delay = POS_SET_MS;
      break;
    case SHOALCRAFTON:
    case SHOALCRAFTOFF:
      UI_SEAM(U_CHART_GENERIC_vSetPOSMode)(command == SHOALCRAFTON ? TRUE : FALSE);
      break;
    case PHOTO:
      s_vPhoto(line);
      break;
    case SPLASH:
      H_DATABASE_bUpdateValueU32(FCID("CVEW"), STARTUP_SPLASH_VIEW_PRIORITY, P_NORMAL);
      break;
    case EXIT_MESSAGE_BOX:
      s_vPlaceExitBox();
      break;
    case SELECT_CHAPTER:
      s_vSelectChapter(line);
      break;
    // An unknown word, a stray ENDBALLOON or a SUBCHAPTER line does nothing, and the script goes
    // on. SUBCHAPTER serves as a target for s_vSelectChapter.
    default:
      break;
  }
  if (st.scriptError != NO_ERROR) {
    s_signal(SEMA_VIEW_UPDATE);
    // The step that finds the error stops the script: no further timer after a failed step.
    return;
  }
  s_timer(delay);
}

void T_KEYBOARD_vRestartTutorial(void) { s_vRestartLocked(); }

// ---- The keyboard task's hooks
BOOLEAN T_KEYBOARD_bPOSMode(void) { return st.bPOSMode; }

void T_KEYBOARD_vEnterPOSMode(BOOLEAN bAtRunSystem) {
  PosLock lock;  // the draw call copies the state
  st.bPOSMode = TRUE;
  H_DATABASE_bUpdateEverythingBoolean(FCID("CKCK"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // The card slots are subscribed to at the system start only. When the state changes later, the
  // else branch just gets the timer and the message layer going.
  if (bAtRunSystem) {
    H_DATABASE_bRegisterForDataWithConditions(FCID("CSD0"), M_KEYB, TRUE, FALSE, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(FCID("CSD1"), M_KEYB, TRUE, FALSE, FALSE);
    if (!st.bTutorialStarted) {
      st.exitBoxAnchor = {-1, -1};
      s_timer(POS_STEP_MS);
    }
    // A script that is already playing keeps its layer as it is.
    if (!st.bInTutorial || st.bUseDefaultPOS) {
      UI_SEAM(U_VIEW_bRegisterLayer)(T_KEYBOARD_vDrawPOSMessage, POS_MESSAGE_LAYER, USED_BY_ALL, 0, 0,
                                                   TRUE, nullptr, nullptr, nullptr);
      s_signal(SEMA_VIEW_UPDATE);
    }
  } else {
    s_timer(2);
    UI_SEAM(U_VIEW_bRegisterLayer)(T_KEYBOARD_vDrawPOSMessage, POS_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE,
                                                 nullptr, nullptr, nullptr);
    s_signal(SEMA_VIEW_UPDATE);
  }
  s_resetAll();
}

void T_KEYBOARD_vLeavePOSMode(void) {
  PosLock lock;
  st.bPOSMode = FALSE;
  H_DATABASE_bUpdateEverythingBoolean(FCID("CKCK"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  UI_SEAM(U_VIEW_bUnRegisterLayer)(POS_MESSAGE_LAYER);
  // Without the timer no further step runs. The script position and the started flag are kept, so
  // entering the mode again continues from there.
  s_vReleaseTimer();
}

void T_KEYBOARD_vPOSTimer(void) {
  {
    PosLock lock;
    // The tick serves three cases in this order: the first one chooses the script, the view loop
    // runs while the unit is still in the point-of-sale state, and otherwise one script line is
    // run. The lock covers the whole step, so the drawing code cannot see it half done.
    if (!st.bTutorialStarted) {
      s_vStartRun();
    } else if (st.bUseDefaultPOS) {
      U32 state = 0;
      H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr);
      if (state == STATE_POINT_OF_SALE) {
        s_vLoopStep();
      } else {
        // The state has changed in the meantime, so the loop takes itself down instead of starting
        // another timer.
        s_vReleaseTimer();
        st.bPOSMode = FALSE;
        UI_SEAM(U_VIEW_bUnRegisterLayer)(POS_MESSAGE_LAYER);
        s_signal(SEMA_VIEW_UPDATE);
      }
    } else if (st.bInTutorial) {
      T_KEYBOARD_vProcessPOSScript();
    }
  }
  // Sets CKCK back after the TRUE that a key event in T_KEYBOARD_vPOSKeyEvent may have written.
  H_DATABASE_bUpdateValueBoolean(FCID("CKCK"), FALSE, P_NORMAL);
}

void T_KEYBOARD_vPOSKeyHook(void) {
  if (!st.bPOSMode) return;
  const bool scriptRunning = st.bInTutorial && !st.bUseDefaultPOS;
  // While a script plays, its own registration brings the keys to T_KEYBOARD_vPOSKeyEvent, so they
  // must not count as an interruption of the view loop too.
  if (scriptRunning) return;
  PosLock lock;
  if (!st.bPOSKeyPressDetected) {
    H_DATABASE_bUpdateValueBoolean(FCID("CKCK"), TRUE, P_NORMAL);
    H_DATABASE_bUpdateEverythingU32(FCID("SCPP"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    st.bPOSKeyPressDetected = TRUE;
  }
  // Outside the test above on purpose: each further key change starts the idle time anew, while
  // the flag and the items are written for the first one.
  s_timer(POS_IDLE_MS);
  UI_SEAM(U_VIEW_bUnRegisterLayer)(POS_MESSAGE_LAYER);
  s_signal(SEMA_VIEW_UPDATE);
}

void T_KEYBOARD_vPOSCardChanged(FOURCHARID slotItem) {
  if (!st.bPOSMode) return;
  PosLock lock;
  const char* path = slotItem == FCID("CSD1") ? "/mnt/mmc1/POSDemo.txt" : "/mnt/mmc0/POSDemo.txt";
  FILE* f = s_pOpenScript(path);
  if (f == nullptr) return;
  // Opened just to learn whether the card has a script; s_vStartRun reads it after the restart. A
  // card without one, or a card taken out, leaves the running demonstration alone.
  fclose(f);
  s_vRestartLocked();
}

void T_KEYBOARD_vPOSKeyEvent(MSG_KEY_CHANGE* pMessage) {
  if (pMessage == nullptr || !st.bInTutorial) return;
  if (pMessage->key == KEY_BIT_EXIT) {
    H_DATABASE_bUpdateValueBoolean(FCID("CKCK"), TRUE, P_NORMAL);
    if (pMessage->state == KEY_DOWN) {
      {
        PosLock lock;
        s_vRestartLocked();
        // The restart has just set the timer to POS_STEP_MS. Starting it again with POS_IDLE_MS
        // gives the user that long before the demonstration begins anew.
        s_timer(POS_IDLE_MS);
      }
      s_signal(SEMA_KEYCLICK_GOOD);
    }
    return;
  }
  if (pMessage->key == KEY_BIT_CURSOR && pMessage->cursor == CURSOR_EAST && pMessage->state == KEY_DOWN) {
    H_DATABASE_bUpdateValueBoolean(FCID("CKCK"), TRUE, P_NORMAL);
    bool offered = false;
    {
      PosLock lock;
      if (st.curBalloon.bMoreInfo) {
        offered = true;
        // Only an offer not yet taken is entered: with activeChapter 0 and stackTop 1 the player
        // moves to level 1 and to that chapter's start. Pressing again inside it changes nothing
        // but still gets the good key click.
        if (st.activeChapter < st.stackTop) {
          s_resetAll();
          st.activeChapter++;
          st.u32CurOffset = st.chptStack[st.activeChapter].chapterStart;
        }
      }
    }
    s_signal(offered ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
    return;
  }
  if (pMessage->state == KEY_DOWN) {
    H_DATABASE_bUpdateValueBoolean(FCID("CKCK"), TRUE, P_NORMAL);
    s_signal(SEMA_KEYCLICK_BAD);
  } else {
    H_DATABASE_bUpdateValueBoolean(FCID("CKCK"), FALSE, P_NORMAL);
  }
}

// ---- Tests and the message layer
void T_KEYBOARD_POS_vLoadScript(const char* pText, U32 u32Size) {
  if (s_pOwnedScript != nullptr) free(s_pOwnedScript);
  // One byte is requested for an empty script, because malloc(0) may return null and that would
  // look like a lack of memory.
  s_pOwnedScript = static_cast<char*>(malloc(u32Size > 0 ? u32Size : 1));
  if (s_pOwnedScript == nullptr) {
    s_pScript = nullptr;
    s_u32Size = 0;
    return;
  }
  if (u32Size > 0) memcpy(s_pOwnedScript, pText, u32Size);
  s_pScript = s_pOwnedScript;
  s_u32Size = u32Size;
  st.u32CurOffset = 0;
  // The preamble is skipped and the run counts as started, so the next timer tick runs the first
  // line of this text without going through s_vStartRun.
  st.u32PreambleCount = 0;
  st.bTutorialStarted = st.bInTutorial = TRUE;
  st.bUseDefaultPOS = FALSE;
}

const char* T_KEYBOARD_POS_pcBuiltinScript(U32 u32Language, U32* pu32Size) {
  // Index 0 alone has a built-in text. The null and size 0 for another language lead s_vStartRun
  // to the view loop when no card script was read.
  if (u32Language == 0) {
    *pu32Size = POS_SCRIPT_EN_BYTES;
    return POS_SCRIPT_EN;
  }
  *pu32Size = 0;
  return nullptr;
}

char* T_KEYBOARD_POS_pcReadCardScript(FILE* pFile, U32* pu32Size) {
  *pu32Size = 0;
  if (pFile == nullptr) return nullptr;
  if (fseek(pFile, 0, SEEK_END) != 0) return nullptr;
  const long size = ftell(pFile);
  if (size < 0 || fseek(pFile, 0, SEEK_SET) != 0) return nullptr;
  // Checked before the allocation, so the size of a file on a card cannot decide how much memory
  // is taken.
  if (static_cast<unsigned long>(size) > POS_MAX_SCRIPT_BYTES) {
    log_me("[%d]%s: POSDemo.txt of %ld bytes refused (at most %u)", __LINE__, __func__, size,
           static_cast<unsigned>(POS_MAX_SCRIPT_BYTES));
    return nullptr;
  }
  char* data = static_cast<char*>(malloc(size > 0 ? static_cast<size_t>(size) : 1));
  if (data == nullptr) {
    log_me("[%d]%s: no memory for POSDemo.txt of %ld bytes", __LINE__, __func__, size);
    return nullptr;
  }
  // The size reported is what was really read, which may be less than the file's length. The
  // caller owns the block, frees it with free and closes the file itself.
  const size_t got = fread(data, 1, static_cast<size_t>(size), pFile);
  *pu32Size = static_cast<U32>(got);
  return data;
}

// Hands out a copy, so changes to it do not reach the player. The photo pointer inside still
// refers to the player's own bitmap.
T_KEYBOARD_POS_STATE T_KEYBOARD_POS_State(void) { return st; }
void T_KEYBOARD_POS_vForget(void) { s_vForgetLocked(); }
void T_KEYBOARD_POS_vSetError(ERROR_CODE error) {
  if (st.scriptError == NO_ERROR && error < MAX_ERROR_CODES) st.scriptError = error;
}
