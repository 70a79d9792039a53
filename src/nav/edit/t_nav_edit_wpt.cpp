// The waypoint edit dialog: opening, the key tables and their actions, saving and drawing.
#include "nav/edit/t_nav_edit_wpt.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "board/devices/model.h"
#include "board/navmath/datum.h"
#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "engine/nv/nv_math.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "nav/edit/t_nav_edit.h"
#include "nav/edit/t_nav_edit_draw.h"
#include "nav/edit/t_nav_edit_name.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/overlay/t_nav_overlay_waypoints.h"
#include "nav/store/t_nav_twr.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/nav_seams.h"
#include "ui/info/t_info_format.h"
#include "ui/menu/u_menu_controls.h"

// Runs the waypoint edit dialog on one shared state, s_WptEdit, guarded by RES_NAV_EDIT. Setup
// copies a waypoint into it, turns its position into latitude and longitude texts and opens the
// dialog frame. A key then either runs the action that s_apAction holds for the current state and
// direction, or moves to the state in s_aeNextState. Actions change the working copy alone; saving
// parses the changed texts back, stores the record, closes the dialog and calls the opener's
// callback. Drawing reads the same state under the same lock.
extern COLOR* const gCOLOR_pcolColorTable;

namespace {

// The T_NAV_bEW... cursor actions use this without locking, because the key handler already holds
// RES_NAV_EDIT when it calls them; a call from elsewhere must take the lock first.
WPT_EDIT s_WptEdit;

const char* const Save_Changes[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Save Changes?");
const char* const Invalid_Longitude[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Invalid Longitude");
const char* const Name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Name");
const char* const Latitude[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Latitude");
const char* const Longitude[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Longitude");
const char* const Icon[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Icon");
const char* const Save[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Save");
const char* const Created[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Created");
const char* const Depth[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Depth");

// Taken twice on one path: the key handler holds it while T_NAV_bEWSave reaches
// T_NAV_vEWSaveCommon, which takes it again. The mutex therefore has to allow nested locking by
// its owner.
struct EDIT_LOCK : L_MUTEX_SCOPE {
  EDIT_LOCK() : L_MUTEX_SCOPE(RES_NAV_EDIT) {}
};

typedef BOOLEAN (*WPT_ACTION)(void);
constexpr U32 DIRECTIONS = 4;  // up, right, down, left

// Indexed by state, then direction, so the rows must keep the order of WPT_EDIT_STATE. A null
// entry hands the key to s_aeNextState; an action present here wins, which is why most value rows
// there hold just WPT_EDIT_NONE.
const WPT_ACTION s_apAction[WPT_EDIT_STATE_COUNT][DIRECTIONS] = {
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {T_NAV_bEWNameUp, T_NAV_bEWNameRight, T_NAV_bEWNameDown, T_NAV_bEWNameLeft},
    {nullptr, nullptr, nullptr, nullptr},
    {T_NAV_bEWLatUp, T_NAV_bEWLatRight, T_NAV_bEWLatDown, T_NAV_bEWLatLeft},
    {nullptr, nullptr, nullptr, nullptr},
    {T_NAV_bEWLonUp, T_NAV_bEWLonRight, T_NAV_bEWLonDown, T_NAV_bEWLonLeft},
    {nullptr, nullptr, nullptr, nullptr},
    {T_NAV_bEWIconUp, nullptr, T_NAV_bEWIconDown, nullptr},
    {nullptr, T_NAV_bEWSave, nullptr, nullptr},
};

// Rewritten before every cursor key for a man-overboard waypoint (name and save only).
WPT_EDIT_STATE s_aeNextState[WPT_EDIT_STATE_COUNT][DIRECTIONS] = {
    {WPT_EDIT_NONE, WPT_EDIT_NONE, WPT_EDIT_NONE, WPT_EDIT_NONE},
    {WPT_EDIT_NONE, WPT_EDIT_NAME_VALUE, WPT_EDIT_LAT, WPT_EDIT_NONE},
    {WPT_EDIT_NONE, WPT_EDIT_NONE, WPT_EDIT_NONE, WPT_EDIT_NONE},
    {WPT_EDIT_NAME, WPT_EDIT_LAT_VALUE, WPT_EDIT_LON, WPT_EDIT_NAME},
    {WPT_EDIT_NONE, WPT_EDIT_NONE, WPT_EDIT_NONE, WPT_EDIT_NONE},
    {WPT_EDIT_LAT, WPT_EDIT_LON_VALUE, WPT_EDIT_ICON, WPT_EDIT_LAT},
    {WPT_EDIT_NONE, WPT_EDIT_NONE, WPT_EDIT_NONE, WPT_EDIT_NONE},
    {WPT_EDIT_LON, WPT_EDIT_ICON_VALUE, WPT_EDIT_SAVE, WPT_EDIT_LON},
    {WPT_EDIT_NONE, WPT_EDIT_SAVE, WPT_EDIT_NONE, WPT_EDIT_ICON},
    {WPT_EDIT_ICON, WPT_EDIT_NONE, WPT_EDIT_NONE, WPT_EDIT_ICON},
};

bool s_bMob(void) { return s_WptEdit.Waypoint.u8Status == NAV_KIND_MOB; }

// Also used to enter a value state, so editing starts at the first character, which for a position
// is the hemisphere letter.
void s_vRow(WPT_EDIT_STATE e) {
  s_WptEdit.eState = e;
  s_WptEdit.nPosition = 0;
}

// ---- Position texts: characters by byte offset, 1 or 2 bytes wide.
S32 s_s32Step(void) { return s_WptEdit.bWide ? 2 : 1; }
// Offsets outside the buffer read as 0, the same as the end of the text, so scans stop there
// without a bounds check of their own.
U16 s_u16At(const char* pText, S32 pos) {
  if (pos < 0 || pos + s_s32Step() > static_cast<S32>(WPT_EDIT_POSITION_TEXT)) return 0;
  if (!s_WptEdit.bWide) return static_cast<U8>(pText[pos]);
  return static_cast<U16>(static_cast<U8>(pText[pos]) << 8 | static_cast<U8>(pText[pos + 1]));
}
void s_vPut(char* pText, S32 pos, U16 c) {
  // The last two bytes are refused, so an edit cannot overwrite a terminator there, whether it is
  // one byte wide or two.
  if (pos < 0 || pos + s_s32Step() > static_cast<S32>(WPT_EDIT_POSITION_TEXT) - 2) return;
  if (!s_WptEdit.bWide) {
    pText[pos] = static_cast<char>(c);
    return;
  }
  // Wide text is stored high byte first, matching s_u16At.
  pText[pos] = static_cast<char>(c >> 8);
  pText[pos + 1] = static_cast<char>(c & 0xFF);
}
// The digit a character stands for (ASCII, or full-width in 16-bit text), -1 for none.
int s_nDigit(U16 c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (s_WptEdit.bWide && c >= 0xFF10 && c <= 0xFF19) return c - 0xFF10;
  return -1;
}
bool s_bIs(U16 c, char ascii) {
  if (!s_WptEdit.bWide) return c == static_cast<U8>(ascii);
  return U_WSTRING_bIsCharEqual(c, static_cast<U8>(ascii)) != FALSE;
}
// U+3000 is the full-width blank of East Asian text.
bool s_bSpace(U16 c) { return c == 0x0020 || c == 0x3000; }
U16 s_u16FirstOf(const char* pText) {
  if (pText == nullptr) return 0;
  if (!s_WptEdit.bWide) return static_cast<U8>(pText[0]);
  return static_cast<U16>(static_cast<U8>(pText[0]) << 8 | static_cast<U8>(pText[1]));
}

// The next digit after pos (-1 when none).
S32 s_s32NextDigit(const char* pText, S32 pos) {
  // Separators are stepped over: in the narrow text "N 47\xBA12.345'" the digit after offset 3 is
  // at 5, because 0xBA stands at 4.
  for (S32 p = pos + s_s32Step(); p + s_s32Step() <= static_cast<S32>(WPT_EDIT_POSITION_TEXT); p += s_s32Step()) {
    const U16 c = s_u16At(pText, p);
    if (c == 0) break;
    if (s_nDigit(c) >= 0) return p;
  }
  return -1;
}
// The previous digit before pos, or 0 (the hemisphere letter).
S32 s_s32PrevDigit(const char* pText, S32 pos) {
  // Offset 0 is left out of the scan and returned as the fallback, so going left from the first
  // digit lands on the hemisphere letter even with a blank in between.
  for (S32 p = pos - s_s32Step(); p > 0; p -= s_s32Step())
    if (s_nDigit(s_u16At(pText, p)) >= 0) return p;
  return 0;
}

// Up or down on the character at the position: the hemisphere letter toggles, a digit steps
// within the range the character before it gives.
void s_vStepPosition(char* pText, bool bLat, bool bUp) {
  WPT_EDIT& w = s_WptEdit;
  const S32 pos = w.nPosition;
  // A language outside the tables falls back to entry 0 instead of reading past the direction
  // texts.
  const U32 lang = w.nLang < DB_LANGUAGE_COUNT ? w.nLang : 0;
  const U16 c = s_u16At(pText, pos);
  if (pos == 0) {
    const U16 a = s_u16FirstOf(bLat ? Direction_N[lang] : Direction_E[lang]);
    const U16 b = s_u16FirstOf(bLat ? Direction_S[lang] : Direction_W[lang]);
    // A letter that is neither of the two becomes the first one, N or E, so the field recovers
    // with one key press.
    s_vPut(pText, 0, c == a ? b : a);
    return;
  }
  const int d = s_nDigit(c);
  if (d < 0) return;
  const U16 before = s_u16At(pText, pos - s_s32Step());
  // The top digit depends on the place. After a blank it is 7 for latitude and 1 for longitude;
  // after 0xBA or an apostrophe it is 5, for the tens of minutes or seconds; elsewhere it is 9. A
  // longitude such as 199 can still be entered digit by digit, hence the check on leaving that
  // field.
  int top = 9;
  if (s_bSpace(before)) top = bLat ? 7 : 1;
  else if (before == 0xBA || s_bIs(before, '\'')) top = 5;
  // Wraps at both ends. With top 5, Up on 5 gives 0 and Down on 0 gives 5. A stored latitude digit
  // 8, above its top of 7, goes to 0 on Up and to 7 on Down.
  if (bUp) s_vPut(pText, pos, d >= top ? static_cast<U16>('0') : static_cast<U16>(c + 1));
  else s_vPut(pText, pos, d <= 0 ? static_cast<U16>('0' + top) : static_cast<U16>(c - 1));
}

BOOLEAN s_bLongitudeValid(void) {
  double lon = 0;
  // Parsed with the format and language fixed at setup, the same pair the text was written with.
  if (!U_NAV_bParsePosition(D_POSITION_LON, s_WptEdit.sLon, &lon, s_WptEdit.ePosFormat, s_WptEdit.nLang)) return FALSE;
  return lon >= -180.0 && lon <= 180.0 ? TRUE : FALSE;
}
// Leaving a changed longitude: refused with "Invalid Longitude" when it does not read back.
BOOLEAN s_bLeaveLongitude(void) {
  // An untouched longitude passes without parsing, so a stored value can't trap the user in the
  // field.
  if (!s_WptEdit.bLonDirty || s_bLongitudeValid()) return TRUE;
  T_NAV_vSetNavUIError(Invalid_Longitude);
  return FALSE;
}

// FALSE means no usable datum setting; both callers then leave the coordinates unconverted.
BOOLEAN s_bDatum(DATUM_PLANE* pDatum) {
  U32 u32 = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SDTM"), &u32, &bValid, nullptr) || !bValid) return FALSE;
  *pDatum = static_cast<DATUM_PLANE>(u32);
  return TRUE;
}

void s_vCloseAndCall(void (*pfn)(U32)) {
  // The index is read before closing, and the callback runs last, so a dialog opened by the
  // callback is not closed again here. The callers still hold the edit lock during the callback.
  const U32 nIndex = s_WptEdit.nIndex;
  if (T_NAV_EDIT_eGetState() != NAV_EDIT_NONE) T_NAV_EDIT_vClose();
  if (pfn != nullptr) pfn(nIndex);
}

}  // namespace

WPT_EDIT T_NAV_EDIT_sGetWptEdit(void) {
  EDIT_LOCK lock;
  return s_WptEdit;
}

void T_NAV_EDIT_vEditWaypointSetup(U32 nIndex, void (*pSave)(U32), void (*pCancel)(U32), DB_TEXT_TABLE pTitle) {
  EDIT_LOCK lock;
  // A bad index is refused before the state is touched; nothing opens and neither callback is
  // called.
  if (NAV_u32Slot(nIndex) >= NAV_WAYPOINT_SLOTS || NAV_u32Bank(nIndex) >= NAV_WAYPOINT_BANKS) return;
  WPT_EDIT& w = s_WptEdit;
  // Clears the dirty flags too; a flag left from the last edit would raise "Save Changes?" or
  // overwrite a coordinate.
  std::memset(&w, 0, sizeof w);
  w.eState = WPT_EDIT_NAME;
  U32 f = F_DD_MM_MMM;
  BOOLEAN bValid = FALSE;
  // An unreadable, invalid or out-of-range setting falls back to degrees and decimal minutes.
  w.ePosFormat = H_DATABASE_bFetchU32(FCID("SIPF"), &f, &bValid, nullptr) && bValid && f >= F_DD_DDDDD && f <= F_DD_MM_SS
                     ? static_cast<NAV_FORMAT_ENUM>(f)
                     : F_DD_MM_MMM;
  w.nLang = static_cast<U32>(nCurrentLanguage());
  w.nIndex = nIndex;
  w.bWide = U_WSTRING_bIsUnicodeLanguage() ? TRUE : FALSE;
  T_NAV_vCopyWaypoint(nIndex, &w.Waypoint);
  // The stored bytes must be kept before the next call rewrites sName in the 16-bit editing form.
  // Saving puts them back when no character was stepped.
  std::memcpy(w.sStoredName, w.Waypoint.sName, sizeof w.sStoredName);
  T_NAV_EDIT_vWideName(w.Waypoint.sName, w.sStoredName, sizeof w.sStoredName, w.bWide, WPT_EDIT_NAME_LAST);
  POSITION pos{};
  nv_MeterToDegr(&w.Waypoint.pt, &pos);
  DATUM_PLANE datum{};
  // The record holds WGS84; the user sees and edits the position in the selected datum. Saving
  // applies the reverse conversion.
  if (s_bDatum(&datum)) WGS84_2_Datum(pos.lat, pos.lon, &pos.lat, &pos.lon, datum);
  U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, w.sLat, w.ePosFormat, w.nLang, IPS_SPACE);
  U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, w.sLon, w.ePosFormat, w.nLang, IPS_SPACE);
  w.pSave = pSave;
  w.pCancel = pCancel;
  // Opened last, when texts and callbacks are complete.
  T_NAV_EDIT_vOpen(NAV_EDIT_WAYPOINT, pTitle, nullptr);
}

// ---- Name actions

BOOLEAN T_NAV_bEWNameRight(void) {
  WPT_EDIT& w = s_WptEdit;
  char* name = w.Waypoint.sName;
  // The position is a byte offset into 16-bit characters, hence steps of 2, and WPT_EDIT_NAME_LAST
  // is the offset of the last character.
  if (w.nPosition < WPT_EDIT_NAME_LAST) {
    // An empty name's cursor stands on the end: that place becomes a blank before moving on.
    if (T_NAV_EDIT_u16NameAt(name, sizeof w.Waypoint.sName, w.nPosition) == 0)
      T_NAV_EDIT_vNamePut(name, sizeof w.Waypoint.sName, w.nPosition, 0x0020);
    w.nPosition += 2;
    // Moving past the end lengthens the name by one blank and ends it behind that blank. This
    // alone does not mark the dialog as changed.
    if (T_NAV_EDIT_u16NameAt(name, sizeof w.Waypoint.sName, w.nPosition) == 0) {
      T_NAV_EDIT_vNamePut(name, sizeof w.Waypoint.sName, w.nPosition, 0x0020);
      T_NAV_EDIT_vNameEnd(name, sizeof w.Waypoint.sName, w.nPosition + 2);
    }
    return TRUE;
  }
  // Right on the last character leaves the field: trailing blanks go, and a man-overboard waypoint
  // skips the position and icon rows.
  T_NAV_EDIT_vTrimName(name, sizeof w.Waypoint.sName, w.nPosition);
  s_vRow(s_bMob() ? WPT_EDIT_SAVE : WPT_EDIT_LAT);
  return TRUE;
}

BOOLEAN T_NAV_bEWNameLeft(void) {
  WPT_EDIT& w = s_WptEdit;
  char* name = w.Waypoint.sName;
  const U32 size = sizeof w.Waypoint.sName;
  const U16 c = T_NAV_EDIT_u16NameAt(name, size, w.nPosition);
  // Takes back the blank that Right added: with "AB", Right from B appends a blank at offset 4,
  // and Left cuts it off and returns to offset 2.
  if ((c == 0x0020 || c == 0x3000) && T_NAV_EDIT_u16NameAt(name, size, w.nPosition + 2) == 0)
    T_NAV_EDIT_vNameEnd(name, size, w.nPosition);
  w.nPosition -= 2;
  if (!w.bWide && w.nPosition == 0) w.nPosition -= 2;
  if (w.nPosition < 0) s_vRow(WPT_EDIT_NAME);
  return TRUE;
}

static BOOLEAN s_bNameStep(bool bUp) {
  WPT_EDIT& w = s_WptEdit;
  char* name = w.Waypoint.sName;
  const U32 size = sizeof w.Waypoint.sName;
  const U16 c = T_NAV_EDIT_u16NameAt(name, size, w.nPosition);
  // The last argument tells the stepper that this is the first character of the name.
  const U16 n = T_NAV_EDIT_u16StepNameChar(w.nLang, c, bUp, w.nPosition == 0);
  T_NAV_EDIT_vNamePut(name, size, w.nPosition, n);
  // The cursor stood on the terminator, which the new character has just replaced, so a new one is
  // set behind it.
  if (c == 0) T_NAV_EDIT_vNameEnd(name, size, w.nPosition + 2);
  // Tells saving to convert the edited name; without it the originally stored bytes are written
  // back.
  w.bNameStepped = TRUE;
  w.bDirty = TRUE;
  return TRUE;
}
BOOLEAN T_NAV_bEWNameUp(void) { return s_bNameStep(true); }
BOOLEAN T_NAV_bEWNameDown(void) { return s_bNameStep(false); }

// ---- Latitude and longitude actions

BOOLEAN T_NAV_bEWLatLeft(void) {
  WPT_EDIT& w = s_WptEdit;
  // Left on the hemisphere letter leaves the value but keeps the changes made so far.
  if (w.nPosition == 0) s_vRow(WPT_EDIT_LAT);
  else w.nPosition = s_s32PrevDigit(w.sLat, w.nPosition);
  return TRUE;
}

BOOLEAN T_NAV_bEWLatRight(void) {
  WPT_EDIT& w = s_WptEdit;
  const S32 p = s_s32NextDigit(w.sLat, w.nPosition);
  // No digit is left, so editing moves on to the longitude row. Latitude needs no check like that
  // of longitude here.
  if (p < 0) s_vRow(WPT_EDIT_LON);
  else w.nPosition = p;
  return TRUE;
}

BOOLEAN T_NAV_bEWLonLeft(void) {
  WPT_EDIT& w = s_WptEdit;
  if (w.nPosition != 0) {
    w.nPosition = s_s32PrevDigit(w.sLon, w.nPosition);
    return TRUE;
  }
  // Returning FALSE keeps the cursor on the letter and makes the key handler give the refusing
  // click.
  if (!s_bLeaveLongitude()) return FALSE;
  s_vRow(WPT_EDIT_LON);
  return TRUE;
}

BOOLEAN T_NAV_bEWLonRight(void) {
  WPT_EDIT& w = s_WptEdit;
  const S32 p = s_s32NextDigit(w.sLon, w.nPosition);
  if (p >= 0) {
    w.nPosition = p;
    return TRUE;
  }
  if (!s_bLeaveLongitude()) return FALSE;  // the position stays where it was
  s_vRow(WPT_EDIT_ICON);
  return TRUE;
}

static BOOLEAN s_bStep(bool bLat, bool bUp) {
  WPT_EDIT& w = s_WptEdit;
  // The dirty flags are kept per axis so that saving replaces just the coordinate that was edited.
  s_vStepPosition(bLat ? w.sLat : w.sLon, bLat, bUp);
  (bLat ? w.bLatDirty : w.bLonDirty) = TRUE;
  w.bDirty = TRUE;
  return TRUE;
}
BOOLEAN T_NAV_bEWLatUp(void) { return s_bStep(true, true); }
BOOLEAN T_NAV_bEWLatDown(void) { return s_bStep(true, false); }
BOOLEAN T_NAV_bEWLonUp(void) { return s_bStep(false, true); }
BOOLEAN T_NAV_bEWLonDown(void) { return s_bStep(false, false); }

// ---- Icon actions (0 to 71 without the man-overboard icon; a stored icon beyond 71 steps into
// the list from its ends)

BOOLEAN T_NAV_bEWIconUp(void) {
  U8& icon = s_WptEdit.Waypoint.u8Icon;
  // Up counts down through the icon numbers and wraps from 0 to the last; the next branch jumps
  // over the man-overboard icon.
  if (icon == 0 || icon > WPT_EDIT_ICON_LAST) icon = WPT_EDIT_ICON_LAST;
  else if (icon == WPT_EDIT_ICON_MOB + 1) icon = WPT_EDIT_ICON_MOB - 1;
  else icon--;
  s_WptEdit.bDirty = TRUE;
  return TRUE;
}

BOOLEAN T_NAV_bEWIconDown(void) {
  U8& icon = s_WptEdit.Waypoint.u8Icon;
  // Tested with >= so that an icon beyond the list restarts at 0 rather than counting further up.
  if (icon >= WPT_EDIT_ICON_LAST) icon = 0;
  else if (icon == WPT_EDIT_ICON_MOB - 1) icon = WPT_EDIT_ICON_MOB + 1;
  else icon++;
  s_WptEdit.bDirty = TRUE;
  return TRUE;
}

// ---- Saving and cancelling

void T_NAV_vEWSaveCommon(void) {
  EDIT_LOCK lock;
  WPT_EDIT& w = s_WptEdit;
  // Work on a copy: if a text does not parse or the conversion fails, the stored position is kept
  // and the name and icon are still saved.
  WAYPOINT rec = w.Waypoint;
  if (w.bLatDirty || w.bLonDirty) {
    POSITION pos{};
    // Both texts are parsed even if one changed, since the datum and metre conversions need the
    // full position.
    if (U_NAV_bParsePosition(D_POSITION_LAT, w.sLat, &pos.lat, w.ePosFormat, w.nLang) &&
        U_NAV_bParsePosition(D_POSITION_LON, w.sLon, &pos.lon, w.ePosFormat, w.nLang)) {
      DATUM_PLANE datum{};
      if (s_bDatum(&datum)) Datum_2_WGS84(datum, pos.lat, pos.lon, &pos.lat, &pos.lon);
      POINT pt{};
      if (!ENG_bIsError(nv_DegrToMeter(&pos, &pt))) {
        // The unedited axis keeps its stored value exactly, instead of one rounded by the trip
        // through the displayed text.
        if (w.bLatDirty) rec.pt.y = pt.y;
        if (w.bLonDirty) rec.pt.x = pt.x;
      }
    }
  }
  // The name back in the language's width; a name not stepped stays as it was stored.
  if (w.bNameStepped) T_NAV_EDIT_vStoredName(rec.sName, w.Waypoint.sName, sizeof rec.sName, w.bWide);
  else std::memcpy(rec.sName, w.sStoredName, sizeof rec.sName);
  T_NAV_vSaveWaypoint(w.nIndex, &rec, FALSE, FALSE);
  s_vCloseAndCall(w.pSave);
}

BOOLEAN T_NAV_bEWSave(void) {
  // No click here: returning TRUE makes the key handler click.
  T_NAV_vEWSaveCommon();
  return TRUE;
}

// The answer to "Save Changes?", run outside the cursor handling, so it makes its own click.
void T_NAV_vEWSave(void) {
  T_NAV_vEWSaveCommon();
  T_NAV_EDIT_vClick(TRUE);
}

void T_NAV_vEWCancel(void) {
  EDIT_LOCK lock;
  s_vCloseAndCall(s_WptEdit.pCancel);
  T_NAV_EDIT_vClick(TRUE);
}

// ---- Keys

BOOLEAN T_NAV_EDIT_bEditWaypointKeys(MSG_KEY_CHANGE* pMsg) {
  EDIT_LOCK lock;
  WPT_EDIT& w = s_WptEdit;
  if (pMsg->key == KEY_BIT_EXIT) {
    // EXIT inside a value returns to its row and keeps the edits; on a row it leaves the dialog,
    // asking first if something changed.
    switch (w.eState) {
      case WPT_EDIT_NAME_VALUE:
        T_NAV_EDIT_vTrimName(w.Waypoint.sName, sizeof w.Waypoint.sName, WPT_EDIT_NAME_LAST);
        s_vRow(WPT_EDIT_NAME);
        T_NAV_EDIT_vClick(TRUE);
        break;
      case WPT_EDIT_LAT_VALUE:
        s_vRow(WPT_EDIT_LAT);
        T_NAV_EDIT_vClick(TRUE);
        break;
      case WPT_EDIT_LON_VALUE:
        // An invalid changed longitude holds the user in the field, for EXIT as for the cursor
        // keys.
        if (!s_bLeaveLongitude()) {
          T_NAV_EDIT_vClick(FALSE);
          break;
        }
        s_vRow(WPT_EDIT_LON);
        T_NAV_EDIT_vClick(TRUE);
        break;
      case WPT_EDIT_ICON_VALUE:
        w.eState = WPT_EDIT_ICON;
        T_NAV_EDIT_vClick(TRUE);
        break;
      case WPT_EDIT_NAME:
      case WPT_EDIT_LAT:
      case WPT_EDIT_LON:
      case WPT_EDIT_ICON:
      case WPT_EDIT_SAVE:
        if (w.bDirty) {
          NAV_SEAM(T_MESSAGEBOX_vSetupConfMessageWithTitle)(T_NAV_EDIT_pcText(Save_Changes, w.nLang),
                                                                 T_NAV_vEWCancel, T_NAV_vEWSave, TRUE, 0);
        } else {
          s_vCloseAndCall(w.pCancel);
        }
        T_NAV_EDIT_vClick(TRUE);
        break;
      default:
        // No valid row is active, so the dialog closes without calling either callback.
        T_NAV_EDIT_vClose();
        break;
    }
    return TRUE;
  }
  if (pMsg->key != KEY_BIT_CURSOR) return FALSE;
  const bool bMob = s_bMob();
  // Both outcomes are written each time, because the table outlives the dialog and may still hold
  // the links of the previous waypoint.
  s_aeNextState[WPT_EDIT_NAME][2] = bMob ? WPT_EDIT_SAVE : WPT_EDIT_LAT;
  s_aeNextState[WPT_EDIT_SAVE][0] = bMob ? WPT_EDIT_NAME : WPT_EDIT_ICON;
  s_aeNextState[WPT_EDIT_SAVE][3] = bMob ? WPT_EDIT_NAME : WPT_EDIT_ICON;
  U32 dir = 0;
  switch (pMsg->cursor) {
    case CURSOR_NORTH: dir = 0; break;
    case CURSOR_EAST: dir = 1; break;
    case CURSOR_SOUTH: dir = 2; break;
    case CURSOR_WEST: dir = 3; break;
    default: return TRUE;  // the diagonals: used without effect
  }
  // Guards the two table lookups below against a state past their last row.
  if (w.eState >= WPT_EDIT_STATE_COUNT) w.eState = WPT_EDIT_NAME;
  if (const WPT_ACTION pAction = s_apAction[w.eState][dir]) {
    // A refusal clicks at any count; a successful action clicks just for count 0 or 1, so higher
    // counts step silently.
    if (!pAction()) T_NAV_EDIT_vClick(FALSE);
    else if (pMsg->count <= 1) T_NAV_EDIT_vClick(TRUE);
    return TRUE;
  }
  const WPT_EDIT_STATE next = s_aeNextState[w.eState][dir];
  // WPT_EDIT_NONE means no move in that direction: the key is used up without a click.
  if (next != WPT_EDIT_NONE) {
    s_vRow(next);
    T_NAV_EDIT_vClick(TRUE);
  }
  return TRUE;
}

// ---- Drawing

namespace {

constexpr S32 LABEL_X = 412, VALUE_X = 540, FRAME_X = 532;

void s_vRounded(BITMAP* b, U32 col, S32 x, S32 y, U32 w, U32 h, U32 r) {
  POINT p{x, y};
  G_BOX_vDrawRounded(b, gCOLOR_pcolColorTable[col], &p, w, h, r);
}
void s_vRoundedFill(BITMAP* b, U32 col, S32 x, S32 y, U32 w, U32 h, U32 r) {
  POINT p{x, y};
  G_BOX_vDrawRoundedFilled(b, gCOLOR_pcolColorTable[col], &p, w, h, r);
}

// A row label, highlighted when its row is selected.
void s_vLabel(BITMAP* b, const FONT_DEF* f, S32 line, const char* pcLabel, bool bSelected) {
  if (bSelected) {
    // The frame follows the text width: a label 50 wide gets a frame of 59 and, inset by one on
    // each side, a fill of 57.
    const U32 w = G_STRING_u32GetWidth(f, pcLabel);
    s_vRounded(b, 130, 407, line - 5, w + 9, 33, 3);
    s_vRoundedFill(b, 128, 408, line - 4, w + 7, 31, 3);
  }
  T_NAV_EDIT_vText(b, 131, LABEL_X, line, f, pcLabel);
}

}  // namespace

void T_NAV_vEditWaypointRender(BITMAP* pBitmap) {
  EDIT_LOCK lock;
  if (pBitmap == nullptr) return;
  // Read by reference, so the lock must last for the whole drawing.
  const WPT_EDIT& w = s_WptEdit;
  const bool b16 = U_WSTRING_bIsUnicodeLanguage() ? true : false;
  const FONT_DEF* f = b16 ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  const U32 lang = w.nLang;
  const bool bMob = w.Waypoint.u8Status == NAV_KIND_MOB;
  s_vRoundedFill(pBitmap, 128, 401, 23, 382, 394, 6);
  T_NAV_vDrawTitleBox(pBitmap, T_NAV_EDIT_pGetTitle(), lang);
  s_vRounded(pBitmap, 131, 402, 96, 380, 320, 5);
  s_vRounded(pBitmap, 131, 403, 97, 378, 318, 3);
  s_vRoundedFill(pBitmap, 129, 404, 98, 376, 316, 3);

  struct ROW {
    WPT_EDIT_STATE eRow;
    const char* const* pLabel;
    S32 line;
  };
  // Rows are 53 apart and y grows upward: Name at 340 is the top row, and Save at 128 continues
  // the spacing below Icon.
  const ROW rows[] = {{WPT_EDIT_NAME, Name, 340}, {WPT_EDIT_LAT, Latitude, 287}, {WPT_EDIT_LON, Longitude, 234},
                      {WPT_EDIT_ICON, Icon, 181}};
  for (const ROW& r : rows) {
    // True for the icon row as well; a man-overboard waypoint shows these three labels without
    // values.
    const bool bPosition = r.eRow != WPT_EDIT_NAME;
    s_vLabel(pBitmap, f, r.line, T_NAV_EDIT_pcText(r.pLabel, lang), w.eState == r.eRow);
    if (bMob && bPosition) continue;
    // Relies on each value state directly following its row state in WPT_EDIT_STATE.
    const bool bEditing = w.eState == static_cast<WPT_EDIT_STATE>(r.eRow + 1);
    if (r.eRow == WPT_EDIT_ICON) {
      s_vRounded(pBitmap, bEditing ? 131 : 130, FRAME_X, 176, 36, 36, 3);
      // A stored icon number may lie outside the table or have no image; the frame then stays
      // empty.
      if (w.Waypoint.u8Icon < NAV_ICON_COUNT && g_NAV_Icons_Large[w.Waypoint.u8Icon] != nullptr) {
        const ICON* pIcon = g_NAV_Icons_Large[w.Waypoint.u8Icon];
        // Centres the icon in 35 pixels: one 25 wide starts at 533 + 5 = 538.
        T_NAV_EDIT_vIcon(pBitmap, pIcon, 533 + (35 - static_cast<S32>(G_ICON_u32GetWidth(pIcon))) / 2,
                         177 + (35 - static_cast<S32>(G_ICON_u32GetHeight(pIcon))) / 2);
      }
      continue;
    }
    s_vRounded(pBitmap, 130, FRAME_X, r.line - 5, 244, 33, 3);
    if (r.eRow == WPT_EDIT_NAME) {
      if (bEditing) {
        s_vRoundedFill(pBitmap, 128, FRAME_X, r.line - 4, 244, 31, 3);
        T_NAV_EDIT_vDrawEditedName(pBitmap, f, VALUE_X, r.line, w.Waypoint.sName, sizeof w.Waypoint.sName, w.nPosition,
                                   MODEL_bInternationalModel4() != FALSE);
      } else {
        char shown[sizeof w.Waypoint.sName] = {};
        // The working name is 16-bit, so it is converted to the display language's width before
        // drawing.
        T_NAV_EDIT_vStoredName(shown, w.Waypoint.sName, sizeof shown, b16);
        POINT at{VALUE_X, r.line + 3};
        T_NAV_EDIT_vRenderWyptRteTrkName(pBitmap, gCOLOR_pcolColorTable[131], &at, f, shown);
      }
      continue;
    }
    const char* text = r.eRow == WPT_EDIT_LAT ? w.sLat : w.sLon;
    if (bEditing) {
      s_vRoundedFill(pBitmap, 128, FRAME_X, r.line - 4, 244, 31, 3);
      T_NAV_EDIT_vDrawEditedText(pBitmap, f, VALUE_X, r.line, text, WPT_EDIT_POSITION_TEXT, w.bWide != FALSE,
                                 w.nPosition);
    } else {
      T_NAV_EDIT_vText(pBitmap, 131, VALUE_X, r.line, f, text);
    }
  }
  // The save row.
  const char* pcSave = T_NAV_EDIT_pcText(Save, lang);
  const U32 ws = G_STRING_u32GetWidth(f, pcSave);
  // 14 wider than a row label's frame, leaving room for the arrow shown when the row is selected.
  s_vRounded(pBitmap, 130, 407, 123, ws + 23, 33, 3);
  if (w.eState == WPT_EDIT_SAVE) {
    s_vRoundedFill(pBitmap, 128, 408, 124, ws + 21, 31, 3);
    U_MENU_vDrawArrowRight(pBitmap, POINT{static_cast<S32>(LABEL_X + ws + 4), 129}, 23, gCOLOR_pcolColorTable[131]);
  }
  T_NAV_EDIT_vText(pBitmap, 131, LABEL_X, 128, f, pcSave);

  // The information box: creation time and date, the depth when there is one.
  s_vRounded(pBitmap, 131, 402, 24, 380, 76, 5);
  s_vRounded(pBitmap, 131, 403, 25, 378, 74, 3);
  char sTime[64] = {}, sDate[64] = {}, line[160] = {};
  BOOLEAN blink = TRUE;
  T_INFO_vFormatTime(static_cast<time_t>(w.Waypoint.u32DateTime), TRUE, TRUE, sTime, sDate, &blink);
  // Captures by reference and rebuilds the line from its start, so a second call picks up the
  // newly formatted time.
  auto created = [&]() {
    NAV_GROUP_vCopyText(line, sizeof line, T_NAV_EDIT_pcText(Created, lang));
    NAV_GROUP_vAppendAscii(line, sizeof line, b16 ? ":" : ": ", b16);
    NAV_GROUP_vAppendText(line, sizeof line, sTime);
    NAV_GROUP_vAppendAscii(line, sizeof line, " ", b16);
  };
  created();
  // 348 is the room between the left edge at 418 and the right edge at 766. If time and date
  // together exceed it, both are formatted again with the first flag off.
  if (G_STRING_u32GetWidth(f, line) + G_STRING_u32GetWidth(f, sDate) > 348) {
    T_INFO_vFormatTime(static_cast<time_t>(w.Waypoint.u32DateTime), FALSE, TRUE, sTime, sDate, &blink);
    created();
  }
  T_NAV_EDIT_vText(pBitmap, 131, 418, 38, f, line);
  // Right-aligned: a date 100 wide starts at 666.
  T_NAV_EDIT_vText(pBitmap, 131, 766 - static_cast<S32>(G_STRING_u32GetWidth(f, sDate)), 38, f, sDate);
  if (w.Waypoint.u16Depth != 0) {
    const UNIT_TYPE units = H_DATABASE_CurrentUnits(D_DEPTH);
    char value[40] = {};
    // The depth is stored in hundredths, so 1250 is passed on as 12.5; zero counts as no depth and
    // draws no line.
    T_INFO_vFormatDepth(w.Waypoint.u16Depth / 100.0, units, value, FALSE);
    NAV_GROUP_vCopyText(line, sizeof line, T_NAV_EDIT_pcText(Depth, lang));
    NAV_GROUP_vAppendAscii(line, sizeof line, ": ", b16);
    NAV_GROUP_vAppendText(line, sizeof line, value);
    NAV_GROUP_vAppendAscii(line, sizeof line, " ", b16);
    NAV_GROUP_vAppendText(line, sizeof line, H_DATABASE_pcUnitsString(units, lang));
    T_NAV_EDIT_vText(pBitmap, 131, 418, 68, f, line);
  }
}
