// The date and time entry window: hours, minutes, seconds, month, day and year in boxes of
// their own, moved between and changed with the cursor key and written to the system clock
// after a confirmation. U_DATETIME_vDateTimeSetup opens it, U_DATETIME_vDrawDateTimeMenu draws
// it on DATETIME_MENU_LAYER and U_DATETIME_bHandleKeys takes the key messages that arrive for
// the mailbox M_SYSTIME_EDIT. Whoever opens the window passes those messages on; nothing in
// the unit does so yet.
//
// The window starts from the current local time (the year clamped to 2000-2038), and a day
// beyond the end of the chosen month is saved as that month's last day (Gregorian leap years),
// so that changing only the time keeps the date and a 31 never rolls into the next month.
#pragma once

#include <ctime>

#include "base/types.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"
#include "ui/keys/u_keyboard.h"

// The focused element.
typedef enum tag_DATE_TIME_MENU_STATE : U32 {
  EDIT_SAVE = 0,
  EDIT_DATE = 1,
  EDIT_TIME = 2,
  EDIT_HOURS = 3,
  EDIT_MINUTES = 4,
  EDIT_SECONDS = 5,
  EDIT_MONTH = 6,
  EDIT_DAY = 7,
  EDIT_YEAR = 8,
} DATE_TIME_MENU_STATE;

struct DATE_TIME_MENU_CTRL {
  DATE_TIME_MENU_STATE eMenuState;
  BOOLEAN bConfirm;          // the save confirmation is shown
  BOOLEAN bDateTimeChanged;  // a field changed since the window opened
};

// The six fields: hours 0-23, minutes and seconds 0-59, month 1-12, day 1-31, year 0-38
// (2000-2038).
struct DATE_TIME_FIELDS {
  U32 u32Hours, u32Minutes, u32Seconds, u32Month, u32Day, u32Year;
};

// Opens the window at the wall clock's local time (the C library's time).
void U_DATETIME_vDateTimeSetup(void);
// Opens the window at the local time of `now` (seconds since 1970).
void U_DATETIME_vDateTimeSetupAt(time_t now);
// Applies one MSG_KEY_CHANGE; FALSE for any other message.
BOOLEAN U_DATETIME_bHandleKeys(const void* pMsg);
void U_DATETIME_vDrawDateTimeMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);

// The seconds since 1970 the fields stand for (local time; the day clamped to the month).
U32 U_DATETIME_u32FieldsToSeconds(const DATE_TIME_FIELDS* pFields);

// State for tests.
DATE_TIME_MENU_CTRL U_DATETIME_Ctrl(void);
DATE_TIME_FIELDS U_DATETIME_Fields(void);
BOOLEAN U_DATETIME_bOpen(void);

// The window's texts.
namespace datetime_text {
extern const char* const Hours[DB_LANGUAGE_COUNT];
extern const char* const Minutes[DB_LANGUAGE_COUNT];
extern const char* const Seconds[DB_LANGUAGE_COUNT];
extern const char* const Month[DB_LANGUAGE_COUNT];
extern const char* const Day[DB_LANGUAGE_COUNT];
extern const char* const Year[DB_LANGUAGE_COUNT];
extern const char* const Time[DB_LANGUAGE_COUNT];
extern const char* const Date[DB_LANGUAGE_COUNT];
extern const char* const Save[DB_LANGUAGE_COUNT];
extern const char* const Title[DB_LANGUAGE_COUNT];
extern const char* const Confirm[DB_LANGUAGE_COUNT];
extern const char* const Save_Changes[DB_LANGUAGE_COUNT];
extern const char* const Yes[DB_LANGUAGE_COUNT];
extern const char* const No[DB_LANGUAGE_COUNT];
}  // namespace datetime_text
