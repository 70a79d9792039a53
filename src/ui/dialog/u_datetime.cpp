// The date and time entry window.
#include "ui/dialog/u_datetime.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/gen/service_tables.h"
#include "core/service/l_sema.h"
#include "core/service/l_utils.h"
#include "core/store/h_language.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_string.h"
#include "ui/info/u_fonts.h"
#include "ui/menu/u_menu_controls.h"
#include "gfx/text/u_wstring.h"
#include "ui/ui_seams.h"

namespace datetime_text {
// These const arrays have external linkage because the header declares them extern first; without
// that declaration in view, each would be local to this unit and other units would not link to it.
const char* const Hours[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Hours");
const char* const Minutes[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Minutes");
const char* const Seconds[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Seconds");
const char* const Month[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Month");
const char* const Day[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Day");
const char* const Year[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Year");
const char* const Time[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Time");
const char* const Date[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Date");
const char* const Save[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Save");
const char* const Title[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Enter Time and Date");
const char* const Confirm[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Confirm:");
const char* const Save_Changes[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Save Changes?");
const char* const Yes[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Yes");
const char* const No[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("No");
}  // namespace datetime_text

namespace {

using namespace datetime_text;

// Bit 4 is left out because the cursor key is registered by a separate call with other arguments.
constexpr U32 ALL_BUT_CURSOR = 0xFFEF;
constexpr S32 OX = 333, OY = 165;
// Left edges of the three field boxes, counted from OX. Both rows and their captions use them,
// while the separators have fixed positions of their own that must move along with them.
constexpr S32 COLUMN_X[3] = {172, 295, 414};

// The window's state: written by the task that handles the keys, read by the view task.
std::mutex s_lock;
DATE_TIME_MENU_CTRL s_ctrl = {EDIT_TIME, FALSE, FALSE};
DATE_TIME_FIELDS s_fields = {0, 0, 0, 1, 1, 0};
bool s_bOpen = false;

// Takes the full year, not the two-digit field: 2000 and 2024 are leap years, 2100 is not.
bool s_bLeap(U32 u32Year) { return (u32Year % 4 == 0 && u32Year % 100 != 0) || u32Year % 400 == 0; }
U32 s_u32DaysIn(U32 u32Month, U32 u32Year) {
  static const U32 days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month outside 1-12 is answered here, before it can index the table.
  if (u32Month < 1 || u32Month > 12) return 31;
  return u32Month == 2 && s_bLeap(u32Year) ? 29 : days[u32Month - 1];
}

void s_vClick(const MSG_KEY_CHANGE* pKey, bool bGood) {
  if (pKey->state == KEY_DOWN) UI_SEAM(L_SEMA_Signal)(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

// Undoes the three registrations made on opening. The caller holds s_lock. The field values stay
// as they were until the next opening overwrites them.
void s_vClose(void) {
  s_bOpen = false;
  UI_SEAM(U_VIEW_bUnRegisterLayer)(DATETIME_MENU_LAYER);
  U_KEYBOARD_bUnregisterKeys(M_SYSTIME_EDIT, ALL_BUT_CURSOR);
  U_KEYBOARD_bUnregisterKeys(M_SYSTIME_EDIT, KEY_BIT_CURSOR);
}

// Runs with s_lock held by the key handler. The conversion reads s_fields without locking, which
// it must, as the mutex is not recursive.
void s_vSave(void) {
  s_ctrl.bConfirm = FALSE;
  s_ctrl.bDateTimeChanged = FALSE;
  s_ctrl.eMenuState = EDIT_TIME;
  UI_SEAM(L_UTILS_vSetSysDate)(U_DATETIME_u32FieldsToSeconds(&s_fields));
  s_vClose();
}

// The three label states (Save, Date, Time) have no value and give nullptr. s_vStep uses the
// result unchecked, so it may be called for the six field states alone.
U32* s_pField(DATE_TIME_MENU_STATE e) {
  switch (e) {
    case EDIT_HOURS:
      return &s_fields.u32Hours;
    case EDIT_MINUTES:
      return &s_fields.u32Minutes;
    case EDIT_SECONDS:
      return &s_fields.u32Seconds;
    case EDIT_MONTH:
      return &s_fields.u32Month;
    case EDIT_DAY:
      return &s_fields.u32Day;
    case EDIT_YEAR:
      return &s_fields.u32Year;
    default:
      return nullptr;
  }
}
// Lowest and highest value of a field.
void s_vRange(DATE_TIME_MENU_STATE e, U32* pLow, U32* pHigh) {
  *pLow = e == EDIT_MONTH || e == EDIT_DAY ? 1 : 0;
  // Minutes and seconds take the default. The day goes up to 31 whatever the month is, so 31 can
  // be shown for February; the conversion to seconds cuts it to the month's length.
  switch (e) {
    case EDIT_HOURS:
      *pHigh = 23;
      break;
    case EDIT_MONTH:
      *pHigh = 12;
      break;
    case EDIT_DAY:
      *pHigh = 31;
      break;
    case EDIT_YEAR:
      *pHigh = 38;
      break;
    default:
      *pHigh = 59;
      break;
  }
}

void s_vStep(DATE_TIME_MENU_STATE e, bool bUp) {
  U32* field = s_pField(e);
  U32 low = 0, high = 0;
  s_vRange(e, &low, &high);
  // Values wrap at both ends: hour 23 steps up to 0, and month 1 steps down to 12. A value above
  // the range also lands back inside it, on the lowest going up and the highest going down.
  if (bUp) {
    *field = *field >= high ? low : *field + 1;
  } else {
    *field = *field <= low || *field > high ? high : *field - 1;
  }
  // Records that a step was made, not that the values differ: one step up and one down still count
  // as a change, and EXIT will then ask.
  s_ctrl.bDateTimeChanged = TRUE;
}

// ---- Drawing
// The current language's entry, or English in its text form (the menus' own rule).
const char* s_pcText(DB_TEXT_TABLE pTable, char* pWide, size_t u32WideBytes) {
  return U_MENU_pcText(pTable, pWide, static_cast<U32>(u32WideBytes));
}
// Holds a text in the form the current language needs. p may point into the object's own buffer,
// so the object must outlive every use of p, and a copy would still point into the original.
struct Text {
  char wide[96];
  const char* p;
  explicit Text(DB_TEXT_TABLE t) { p = s_pcText(t, wide, sizeof wide); }
  explicit Text(const char* narrow) {
    if (!U_WSTRING_bIsUnicodeLanguage()) {
      // In the 8-bit languages the caller's string is used in place, so it must live as long as
      // this object.
      p = narrow;
      return;
    }
    // The buffer is cleared and its last two bytes are kept out of the size passed on, which
    // leaves room for a 16-bit terminator.
    memset(wide, 0, sizeof wide);
    U_WSTRING_vWidenNarrowText(wide, narrow, sizeof wide - 2);
    p = wide;
  }
};

COLOR s_color(U32 entry) { return gCOLOR_pcolColorTable[entry]; }

void s_vRounded(BITMAP* b, U32 entry, S32 x, S32 y, U32 w, U32 h, bool bFilled, U32 r = 2) {
  POINT p = {x, y};
  if (bFilled) {
    G_BOX_vDrawRoundedFilled(b, s_color(entry), &p, w, h, r);
  } else {
    G_BOX_vDrawRounded(b, s_color(entry), &p, w, h, r);
  }
}

void s_vPut(BITMAP* b, U32 entry, S32 x, S32 y, const FONT_DEF* f, const char* text) {
  POINT p = {x, y};
  G_STRING_vPut(b, s_color(entry), &p, f, text);
}

}  // namespace

// Clamps year and month first, since the length of the month depends on both, and then the day.
// Day 31 of month 2 becomes 28 in year 23 and 29 in year 24. Hours, minutes and seconds are passed
// on as they are.
U32 U_DATETIME_u32FieldsToSeconds(const DATE_TIME_FIELDS* f) {
  struct tm t = {};
  const U32 year = f->u32Year <= 38 ? f->u32Year : 38;
  const U32 month = f->u32Month >= 1 && f->u32Month <= 12 ? f->u32Month : 1;
  const U32 daysIn = s_u32DaysIn(month, 2000 + year);
  t.tm_sec = static_cast<int>(f->u32Seconds);
  t.tm_min = static_cast<int>(f->u32Minutes);
  t.tm_hour = static_cast<int>(f->u32Hours);
  t.tm_mday = static_cast<int>(f->u32Day < 1 ? 1 : f->u32Day > daysIn ? daysIn : f->u32Day);
  // The C library counts months from 0 and years from 1900, so month 3 of year 24 is stored as 2
  // and 124.
  t.tm_mon = static_cast<int>(month) - 1;
  t.tm_year = static_cast<int>(year) + 100;
  // A negative value lets mktime work out whether daylight saving time applies on that date.
  t.tm_isdst = -1;
  const time_t seconds = mktime(&t);
  // mktime reports failure as -1; that and any time before 1970 become 0 instead of a huge
  // unsigned number.
  return seconds < 0 ? 0 : static_cast<U32>(seconds);
}

void U_DATETIME_vDateTimeSetup(void) { U_DATETIME_vDateTimeSetupAt(time(nullptr)); }

// The state is filled in before the layer and keys are registered, so the first frame and the
// first key already meet the new values.
void U_DATETIME_vDateTimeSetupAt(time_t now) {
  {
    std::lock_guard<std::mutex> lock(s_lock);
    s_ctrl.bConfirm = FALSE;
    s_ctrl.bDateTimeChanged = FALSE;
    s_ctrl.eMenuState = EDIT_TIME;
    // Start from the clock: saving after a change of the time alone keeps the date.
    struct tm local = {};
    localtime_r(&now, &local);
    // tm_year counts from 1900: 124 gives 24. Years outside 2000-2038 are clamped below.
    const int year = local.tm_year + 1900 - 2000;
    s_fields.u32Hours = static_cast<U32>(local.tm_hour);
    s_fields.u32Minutes = static_cast<U32>(local.tm_min);
    // tm_sec may be 60 in a leap second, which the field's range does not allow.
    s_fields.u32Seconds = static_cast<U32>(local.tm_sec > 59 ? 59 : local.tm_sec);
    s_fields.u32Month = static_cast<U32>(local.tm_mon + 1);
    s_fields.u32Day = static_cast<U32>(local.tm_mday);
    s_fields.u32Year = static_cast<U32>(year < 0 ? 0 : year > 38 ? 38 : year);
    s_bOpen = true;
  }
  UI_SEAM(U_VIEW_bRegisterLayer)(U_DATETIME_vDrawDateTimeMenu, DATETIME_MENU_LAYER, USED_BY_ALL, 0, 0,
                                                TRUE, nullptr, nullptr, nullptr);
  // Two registrations under one mailbox, because the cursor key takes different arguments.
  // s_vClose gives both back with the same masks, so a change here must be made there too.
  U_KEYBOARD_bRegisterKeys(M_SYSTIME_EDIT, ALL_BUT_CURSOR, KEY_DOWN, FALSE, FALSE,
                                                  NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_SYSTIME_EDIT, KEY_BIT_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4,
                                                  REGISTER_DIALOG_BOX);
}

// Returns TRUE for every key message, even one that is refused with the bad click; FALSE means the
// message was of another kind or null.
BOOLEAN U_DATETIME_bHandleKeys(const void* pMsg) {
  if (pMsg == nullptr) return FALSE;
  const auto* pKey = static_cast<const MSG_KEY_CHANGE*>(pMsg);
  if (pKey->header.Cmd != CMD_ID_KEY_CHANGE) return FALSE;
  // Held until the return, so the helpers called below run under it. Calling one of the locking
  // state getters from them would deadlock.
  std::lock_guard<std::mutex> lock(s_lock);
  const DATE_TIME_MENU_STATE e = s_ctrl.eMenuState;
  // The state indexes the nine-entry tables below, so a value past the last one is dropped here.
  if (e > EDIT_YEAR) return TRUE;
  if (pKey->key == KEY_BIT_EXIT) {
    // EXIT closes at once when nothing was changed. After a change it raises the question, which
    // East answers with Yes and West with No. If the question is already up with the focus on
    // Save, EXIT is refused.
    if (e == EDIT_SAVE && s_ctrl.bConfirm) {
      s_vClick(pKey, false);
    } else if (!s_ctrl.bDateTimeChanged) {
      s_vClose();
    } else {
      s_ctrl.bConfirm = TRUE;
      s_vClick(pKey, true);
    }
    return TRUE;
  }
  if (pKey->key != KEY_BIT_CURSOR) {
    s_vClick(pKey, false);
    return TRUE;
  }
  switch (pKey->cursor) {
    case CURSOR_NORTH:
      // On the labels the cursor moves the focus, from Save up to Date and on to Time; on a field
      // it raises the value. CURSOR_SOUTH mirrors this.
      if (e == EDIT_SAVE || e == EDIT_DATE) {
        s_ctrl.eMenuState = e == EDIT_SAVE ? EDIT_DATE : EDIT_TIME;
        s_vClick(pKey, true);
      } else if (e == EDIT_TIME) {
        s_vClick(pKey, false);
      } else {
        s_vStep(e, true);
        s_vClick(pKey, true);
      }
      break;
    case CURSOR_SOUTH:
      if (e == EDIT_DATE || e == EDIT_TIME) {
        s_ctrl.eMenuState = e == EDIT_DATE ? EDIT_SAVE : EDIT_DATE;
        s_vClick(pKey, true);
      } else if (e == EDIT_SAVE) {
        s_vClick(pKey, false);
      } else {
        s_vStep(e, false);
        s_vClick(pKey, true);
      }
      break;
    case CURSOR_EAST:
      if (!s_ctrl.bConfirm && e != EDIT_SAVE) {
        // Indexed by the current state. Starting at Time, East visits hours, minutes, seconds,
        // Date, month, day, year and Save. The first entry just fills the place of Save, which the
        // condition keeps out.
        static const DATE_TIME_MENU_STATE next[] = {EDIT_SAVE,    EDIT_MONTH, EDIT_HOURS, EDIT_MINUTES, EDIT_SECONDS,
                                                    EDIT_DATE,    EDIT_DAY,   EDIT_YEAR,  EDIT_SAVE};
        s_ctrl.eMenuState = next[e];
        s_vClick(pKey, true);
      } else if (s_ctrl.bDateTimeChanged) {
        s_vSave();
        s_vClick(pKey, true);
      } else {
        s_vClick(pKey, false);
      }
      break;
    case CURSOR_WEST:
      // West answers No: the changes are dropped, as the fields are filled again from the clock on
      // the next opening.
      if (s_ctrl.bConfirm) {
        s_ctrl.bConfirm = FALSE;
        s_ctrl.bDateTimeChanged = FALSE;
        s_vClose();
        s_vClick(pKey, true);
      } else if (e == EDIT_SAVE || e == EDIT_DATE || e == EDIT_TIME) {
        s_vClick(pKey, false);
      } else {
        // West stops at the label of its own row: month goes back to Date, not to seconds. The
        // first three entries keep the index aligned, since the label states were handled above.
        static const DATE_TIME_MENU_STATE previous[] = {EDIT_SAVE,    EDIT_DATE,    EDIT_TIME,
                                                        EDIT_TIME,    EDIT_HOURS,   EDIT_MINUTES,
                                                        EDIT_DATE,    EDIT_MONTH,   EDIT_DAY};
        s_ctrl.eMenuState = previous[e];
        s_vClick(pKey, true);
      }
      break;
    default:
      s_vClick(pKey, false);
      break;
  }
  return TRUE;
}

DATE_TIME_MENU_CTRL U_DATETIME_Ctrl(void) {
  std::lock_guard<std::mutex> lock(s_lock);
  return s_ctrl;
}
DATE_TIME_FIELDS U_DATETIME_Fields(void) {
  std::lock_guard<std::mutex> lock(s_lock);
  return s_fields;
}
BOOLEAN U_DATETIME_bOpen(void) {
  std::lock_guard<std::mutex> lock(s_lock);
  return s_bOpen ? TRUE : FALSE;
}

void U_DATETIME_vDrawDateTimeMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  DATE_TIME_MENU_CTRL ctrl;
  DATE_TIME_FIELDS f;
  {
    // Copies the state and releases the lock before drawing, so a frame shows one consistent set
    // of values and key handling does not wait for the drawing.
    std::lock_guard<std::mutex> lock(s_lock);
    ctrl = s_ctrl;
    f = s_fields;
  }
  const FONT_DEF* pBig = U_FONTS_pBoldFont(38);
  const FONT_DEF* pBold17 = U_FONTS_pBoldFont(17);
  const FONT_DEF* pBold14 = U_FONTS_pBoldFont(14);

  // Panel.
  s_vRounded(pBitmap, 129, OX, OY, 518, 269, true);
  // Two outlines, the second one pixel further in and two pixels smaller each way, make a frame
  // two pixels thick.
  s_vRounded(pBitmap, 67, OX, OY, 518, 269, false);
  s_vRounded(pBitmap, 67, OX + 1, OY + 1, 516, 267, false);

  Text zeros("00");
  // Field width is that of two digits plus 10, which matches the 5-pixel indent of the digits
  // below.
  const S32 FW = static_cast<S32>(G_STRING_u32GetWidth(pBig, zeros.p)) + 10;
  Text time(Time), date(Date), save(Save);
  U32 widest = G_STRING_u32GetWidth(pBold17, time.p);
  if (G_STRING_u32GetWidth(pBold17, date.p) > widest) widest = G_STRING_u32GetWidth(pBold17, date.p);
  if (G_STRING_u32GetWidth(pBold17, save.p) > widest) widest = G_STRING_u32GetWidth(pBold17, save.p);
  // Label boxes share the widest text's width plus 35. For a widest text of 60 the box is 95: text
  // from 6 to 66, arrow placed at 72.
  const S32 LW = static_cast<S32>(widest) + 35;

  // Column captions.
  static const DB_TEXT_TABLE captions[2][3] = {{Hours, Minutes, Seconds}, {Month, Day, Year}};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) {
      Text t(captions[r][c]);
      const S32 w = static_cast<S32>(G_STRING_u32GetWidth(pBold14, t.p));
      // Centred over the field box: with FW 60 and a caption of 40 it starts 10 pixels in. Row 0
      // is the time, row 1 the date.
      s_vPut(pBitmap, 68, OX + COLUMN_X[c] + FW / 2 - w / 2, OY + (r == 0 ? 238 : 133), pBold14, t.p);
    }
  }
  // Label boxes.
  struct Label {
    const char* text;
    S32 y;
    DATE_TIME_MENU_STATE state;
  } labels[3] = {{time.p, OY + 178, EDIT_TIME}, {date.p, OY + 71, EDIT_DATE}, {save.p, OY + 15, EDIT_SAVE}};
  for (const Label& l : labels) {
    const S32 x = OX + 20;
    // The fill of the focused label goes first, so that the outline and text drawn after it stay
    // visible.
    if (ctrl.eMenuState == l.state) {
      s_vRounded(pBitmap, 64, x, l.y, static_cast<U32>(LW), 35, true);
      U_MENU_vDrawArrowRight(pBitmap, POINT{x + LW - 23, l.y + 6}, 23, s_color(131));
    }
    s_vRounded(pBitmap, 67, x, l.y, static_cast<U32>(LW), 35, false);
    s_vPut(pBitmap, 68, x + 6, l.y + 6, pBold17, l.text);
  }
  // Field boxes.
  const U32 values[2][3] = {{f.u32Hours, f.u32Minutes, f.u32Seconds}, {f.u32Month, f.u32Day, f.u32Year}};
  static const DATE_TIME_MENU_STATE states[2][3] = {{EDIT_HOURS, EDIT_MINUTES, EDIT_SECONDS},
                                                    {EDIT_MONTH, EDIT_DAY, EDIT_YEAR}};
  for (int r = 0; r < 2; ++r) {
    const S32 y = OY + (r == 0 ? 164 : 59);
    for (int c = 0; c < 3; ++c) {
      const S32 x = OX + COLUMN_X[c];
      if (ctrl.eMenuState == states[r][c]) s_vRounded(pBitmap, 64, x, y, static_cast<U32>(FW), 65, true);
      s_vRounded(pBitmap, 67, x, y, static_cast<U32>(FW), 65, false);
      char digits[16];
      // The remainder keeps the number to two digits, with a leading zero: 5 is shown as "05".
      snprintf(digits, sizeof digits, "%02u", static_cast<unsigned>(values[r][c] % 100));
      Text t(digits);
      s_vPut(pBitmap, 68, x + 5, y + 7, pBig, t.p);
    }
    // Separators.
    Text colon(":"), slash("/");
    for (S32 sx : {OX + 269, OX + 388}) {
      if (r == 0) {
        s_vPut(pBitmap, 68, sx, y + 25, pBig, colon.p);
      } else {
        const S32 w = static_cast<S32>(G_STRING_u32GetWidth(pBig, slash.p));
        // The slash is centred on sx, while the colon starts at it.
        s_vPut(pBitmap, 68, sx - w / 2, y + 7, pBig, slash.p);
      }
    }
  }
  // Title bar.
  s_vRounded(pBitmap, 64, OX, OY + 267, 518, 69, true);
  s_vRounded(pBitmap, 67, OX, OY + 267, 518, 69, false);
  s_vRounded(pBitmap, 67, OX + 1, OY + 268, 516, 67, false);
  {
    Text title(Title);
    const S32 w = static_cast<S32>(G_STRING_u32GetWidth(pBold17, title.p));
    s_vPut(pBitmap, 68, OX + 1 + (518 - w) / 2, OY + 291, pBold17, title.p);
  }
  // The question is drawn last so that it covers the window.
  if (!ctrl.bConfirm) return;
  // The confirmation on top. There is no confirmation icon in the icon set: its width is 0.
  Text yes(Yes), no(No), question(Save_Changes), confirm(Confirm);
  const S32 wYes = static_cast<S32>(G_STRING_u32GetWidth(pBold17, yes.p));
  const S32 wNo = static_cast<S32>(G_STRING_u32GetWidth(pBold17, no.p));
  const S32 wQuestion = static_cast<S32>(G_STRING_u32GetWidth(pBold17, question.p));
  const S32 wConfirm = static_cast<S32>(G_STRING_u32GetWidth(pBold17, confirm.p));
  // The width must hold the row of both choices with their arrows, and each text line. With Yes
  // 30, No 20, question 120 and heading 70, the row's 142 wins, and the margin makes it 165.
  S32 BW = wYes + wNo + 92;
  if (wQuestion > BW) BW = wQuestion;
  if (wConfirm > BW) BW = wConfirm;
  BW += 23;
  // Centred in the part of the bitmap right of its first 160 columns: for a bitmap 1024 wide and
  // BW 165, x is 349 + 160 = 509.
  const S32 x = (pBitmap->pixels_wide - BW - 160) / 2 + 160;
  const S32 y = (pBitmap->pixels_high - 138) / 2;
  s_vRounded(pBitmap, 67, x, y, static_cast<U32>(BW), 138, false, 5);
  s_vRounded(pBitmap, 67, x + 1, y + 1, static_cast<U32>(BW - 2), 136, false, 3);
  s_vRounded(pBitmap, 71, x + 2, y + 2, static_cast<U32>(BW - 4), 134, true, 3);
  POINT a = {x, y + 92}, b = {x + BW - 1, y + 92};
  G_LINE_vDraw(pBitmap, s_color(67), &a, &b);
  s_vPut(pBitmap, 68, x + (BW - wConfirm) / 2, y + 104, pBold17, confirm.p);
  s_vPut(pBitmap, 68, x + (BW - wQuestion) / 2, y + 57, pBold17, question.p);
  // No stands on the left and Yes on the right, matching the West and East cursor directions that
  // answer the question; the sides and the key handling must change together.
  U_MENU_vDrawArrowLeft(pBitmap, POINT{x + 22, y + 5}, 23, s_color(68));
  s_vPut(pBitmap, 68, x + 22 + 8, y + 5, pBold17, no.p);
  U_MENU_vDrawArrowRight(pBitmap, POINT{x + BW - 23, y + 5}, 23, s_color(68));
  // Right-aligned by its measured width, so that the text ends 4 pixels before the arrow's
  // position.
  s_vPut(pBitmap, 68, x + BW - 23 - 4 - wYes, y + 5, pBold17, yes.p);
}
