/*
 * Turns the items of the active menu list into row texts and works out how wide the menu must be.
 * A width pass takes each listed item in turn: it refreshes the value text, loads the route,
 * waypoint or rovelo the item names, then measures the row, and the measuring relies on both
 * earlier steps. Value texts come from the database value, converted to display units, clamped to
 * the limits row of that unit and formatted in the width of the current language. The navigation
 * copies and their loaded flags outlive the pass, and the row titles are later read from them
 * without another look at the store. Apart from one atomic width, the state kept here has no lock
 * of its own, so callers hold RES_MENU.
 */
#include "ui/menu/t_menu_strings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/util/u_convert.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "gfx/text/g_fonts.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_string.h"
#include "gfx/icons_generated.h"
#include "ui/info/t_info_box.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/u_menu_controls.h"
#include "gfx/text/u_wstring.h"

// One English text in both text forms until translations exist.
#define T_MENU_STRINGS_ENGLISH(text) U_WSTRING_ENGLISH_TEXTS(text)
// Doubles as a marker: a slider whose suffix points to this very table gets an empty value text.
// The test compares addresses, so another table with the same words does not count.
const char* const Hidden[NUMBER_OF_LANGUAGES] = T_MENU_STRINGS_ENGLISH("Hidden");
const char* const Freq_MHz[NUMBER_OF_LANGUAGES] = T_MENU_STRINGS_ENGLISH("MHz");
const char* const Freq_kHz[NUMBER_OF_LANGUAGES] = T_MENU_STRINGS_ENGLISH("kHz");
const char* const No_Menus_Available[NUMBER_OF_LANGUAGES] = T_MENU_STRINGS_ENGLISH("No Menus Available");

// Set back to 0 at the start of each width pass; only the highlighted selector row raises it, so
// it stays 0 when another kind of row is highlighted.
U32 s_minSelectorWidth = 0;
// These copies mean something only while the matching loaded flag below is set; a failed load
// clears the flag and leaves the old copy in place.
ROUTE s_CursoredRouteList[5];
ROUTE s_LastSavedRoute;
ROUTE s_CurrentTravelingRoute;
WAYPOINT s_CursorWaypoint;
WAYPOINT s_LastCreatedWaypoint;
ROVELO_HEADER s_CursorRoveloHeader;

namespace {

// Written under RES_MENU, read without it by T_MENU_u32GetMinMenuWidth.
std::atomic<U32> s_atomicMinMenuWidth{0};

// MENU_VALUE_TEXT_CHARS characters of two bytes each, and a two-byte terminator.
constexpr U32 TEXT_BYTES = 2 * MENU_VALUE_TEXT_CHARS + 2;
constexpr U32 MAX_LIMIT_ROWS = 64;  // a limits table longer than this is taken as ended

// Which navigation copies hold an object loaded from a valid index.
bool s_bRouteLoaded[5];
bool s_bLastSavedRouteLoaded;
bool s_bTravelingRouteLoaded;
bool s_bCursorWaypointLoaded;
bool s_bLastWaypointLoaded;
bool s_bRoveloLoaded;

// The navigation ids an action list may name.
enum NavKind { NAV_NONE, NAV_ROUTE_K, NAV_LAST_ROUTE, NAV_CURSOR_WAYPOINT, NAV_LAST_WAYPOINT, NAV_ROVELO };
// Writes *k only for the five cursor routes, so callers set it to 0 beforehand.
NavKind s_navKind(FOURCHARID id, U32* k) {
  static const FOURCHARID routes[5] = {FCID("IRT0"), FCID("IRT1"), FCID("IRT2"), FCID("IRT3"), FCID("IRT4")};
  for (U32 i = 0; i < 5; i++) {
    if (id == routes[i]) {
      *k = i;
      return NAV_ROUTE_K;
    }
  }
  if (id == FCID("CLRT")) return NAV_LAST_ROUTE;
  if (id == FCID("ICWP")) return NAV_CURSOR_WAYPOINT;
  if (id == FCID("CLWC")) return NAV_LAST_WAYPOINT;
  if (id == FCID("ICIT")) return NAV_ROVELO;
  return NAV_NONE;
}

bool s_bUnicode() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }

// Bytes of a text up to its terminator in the language's width, never past u32Bytes.
U32 s_length(const char* text, U32 u32Bytes) {
  // In the 16-bit languages only a pair of zero bytes ends the text. A plain digit or Latin letter
  // has one zero byte of its own, so a bytewise search would stop at the first character.
  if (!s_bUnicode()) return static_cast<U32>(strnlen(text, u32Bytes));
  U32 n = 0;
  while (n + 1 < u32Bytes && (text[n] != '\0' || text[n + 1] != '\0')) n += 2;
  return n;
}

void s_clear(char* dest, U32 bytes) { memset(dest, 0, bytes); }

// Appends src (8-bit or 16-bit; widened in the 16-bit languages when it is 8-bit) to dest,
// within destBytes and terminated in the language's width.
void s_append(char* dest, U32 destBytes, const char* src) {
  // A missing text appends nothing and leaves dest as it was, which lets callers pass an optional
  // text straight on.
  if (src == nullptr || destBytes < 2) return;
  if (!s_bUnicode()) {
    // Stopping the search one byte early means that a dest without a terminator gets one in its
    // last byte.
    U32 n = static_cast<U32>(strnlen(dest, destBytes - 1));
    for (U32 i = 0; src[i] != '\0' && n < destBytes - 1; i++) dest[n++] = src[i];
    dest[n] = '\0';
    return;
  }
  // The two bytes beyond TEXT_BYTES are needed: the loop below reads the pair at i before it
  // compares i with TEXT_BYTES.
  char wide[TEXT_BYTES + 2] = {};
  U_WSTRING_vAscii2Unicode(wide, src, TEXT_BYTES - 2, FALSE);
  U32 n = s_length(dest, destBytes);
  // A pair is copied only if its terminator still fits behind it. With destBytes 8, pairs go in at
  // 0, 2 and 4, and the terminator takes bytes 6 and 7.
  for (U32 i = 0; (wide[i] != '\0' || wide[i + 1] != '\0') && i + 1 < TEXT_BYTES && n + 3 < destBytes; i += 2) {
    dest[n++] = wide[i];
    dest[n++] = wide[i + 1];
  }
  if (n + 1 < destBytes) {
    dest[n] = '\0';
    dest[n + 1] = '\0';
  } else if (destBytes >= 2) {
    // Reached when dest was already full with no terminator; its last character is given up for
    // one.
    dest[destBytes - 2] = '\0';
    dest[destBytes - 1] = '\0';
  }
}

void s_set(char* dest, U32 destBytes, const char* src) {
  // The clearing has to come first, since s_append looks for the end of what dest already holds.
  // With a null src the result is therefore an empty text.
  s_clear(dest, destBytes);
  s_append(dest, destBytes, src);
}

// Appends freshly formatted narrow text.
void s_appendNarrow(char* dest, U32 destBytes, const char* narrow) {
  // The copy is cut at MENU_VALUE_TEXT_CHARS - 1 bytes, so the zeroed buffer still terminates it
  // and has room for two bytes per character once it is widened.
  char wide[TEXT_BYTES + 2] = {};
  strncpy(wide, narrow, MENU_VALUE_TEXT_CHARS - 1);
  U_WSTRING_vReplaceNarrowWithWide(wide);
  s_append(dest, destBytes, wide);
}

// Callers treat a null result as "no such text".
const char* s_text(DB_TEXT_TABLE table, char* buffer, U32 bytes) { return U_MENU_pcText(table, buffer, bytes); }

S32 s_width(const FONT_DEF* font, const char* text) {
  // A missing text measures 0, so optional suffixes and labels can be added to a row width without
  // a test.
  return text == nullptr ? 0 : static_cast<S32>(G_STRING_u32GetWidth(font, text));
}
S32 s_iconWidth(const ICON* icon) { return static_cast<S32>(G_ICON_u32GetWidth(icon)); }

// The limits row for a unit: the first row of that unit, else the ending row; its index.
const MENU_LIMITS* s_limitsRow(const MENU_LIMITS* table, UNIT_TYPE units, U32* index, bool* found) {
  *found = false;
  *index = 0;
  // Only a missing table gives a null row. A unit without a row of its own gets the ending row,
  // whose limits then serve as the default.
  if (table == nullptr) return nullptr;
  U32 i = 0;
  for (; i < MAX_LIMIT_ROWS && table[i].Units != U_NONE; i++) {
    if (table[i].Units == units) {
      *found = true;
      *index = i;
      return &table[i];
    }
  }
  *index = i;
  return &table[i];
}

U8 s_precision(float increment) {
  // Counts the decimals a step needs by looking at it in thousandths: a step of 5 gives 5000 and
  // no decimals, 0.5 gives 500 and one, 0.25 gives 250 and two, 0.125 gives 125 and three.
  const long long i = static_cast<long long>(static_cast<double>(increment) * 1000.0);
  if (i % 1000 == 0) return 0;
  if (i % 100 == 0) return 1;
  if (i % 10 == 0) return 2;
  return 3;
}

// Formats a number of the item's format: floats with the precision, integers with "%d".
void s_formatNumber(char* out, U32 outBytes, DB_DATA_TYPE v, DATA_FORMAT format, U8 precision) {
  // Floats are written to out directly; every format other than float and unsigned takes the
  // signed path further down.
  if (format == DF_FLOAT) {
    U_MENU_vPrecisionFormat(out, outBytes, v.fVal, precision);
    return;
  }
  char narrow[32];
  if (format == DF_UNSIGNED32) {
    snprintf(narrow, sizeof narrow, "%u", v.u32Val);
  } else {
    snprintf(narrow, sizeof narrow, "%d", v.s32Val);
  }
  s_clear(out, outBytes);
  s_appendNarrow(out, outBytes, narrow);
}

DB_DATA_TYPE s_fromFloat(double d, DATA_FORMAT format) {
  if (format == DF_FLOAT) return DB_VALUE_FLOAT(static_cast<float>(d));
  // Converting a double outside the integer's range is undefined in C++, hence the clamps below.
  // NaN would pass through a clamp, so it becomes 0 first, and so do both infinities. Fractions
  // are cut off, not rounded: 3.9 becomes 3.
  if (!std::isfinite(d)) d = 0;
  if (format == DF_UNSIGNED32) return DB_VALUE_U32(static_cast<U32>(std::clamp(d, 0.0, 4294967295.0)));
  return DB_VALUE_S32(static_cast<S32>(std::clamp(d, -2147483648.0, 2147483647.0)));
}

double s_toDouble(DB_DATA_TYPE v, DATA_FORMAT format) {
  // A double holds every 32-bit integer and every float exactly, so limits and values can be
  // compared in it without loss.
  if (format == DF_FLOAT) return v.fVal;
  if (format == DF_UNSIGNED32) return v.u32Val;
  return v.s32Val;
}

bool s_safeType(DATA_TYPE type) {
  // Decides whether s_fetch may look up a data format for the type. D_POSITION and, above it, the
  // three types named here and numbers from NUMBER_OF_DATA_TYPES on are turned down; an item of
  // such a type keeps the format it has.
  return type < D_POSITION || (type > D_POSITION && type < NUMBER_OF_DATA_TYPES && type != D_WAYPOINT &&
                               type != D_UNSIGNED32 && type != D_FIXED_POINT);
}

// Fetches the item's value; TRUE when it exists (the outputs are kept otherwise).
bool s_fetch(menu_item* item, FOURCHARID id, BOOLEAN* pbValid) {
  // Fetches into locals so that a failed fetch leaves the item's value and type alone. A TRUE
  // result does not mean the value is valid: it is taken over either way, and the caller must look
  // at *pbValid.
  DB_ATTRIBUTES attributes{};
  DB_DATA_TYPE value = item->value;
  if (!H_DATABASE_bFetch(id, &value, pbValid, &attributes)) return false;
  item->value = value;
  item->DataType = attributes.DataType;
  // The format is filled in only while it is still DF_ERROR; one set earlier is never replaced.
  if (item->dataFormat == DF_ERROR && s_safeType(attributes.DataType)) {
    item->dataFormat = H_DATABASE_DataType(attributes.DataType);
  }
  return true;
}

// What the slider, the progress bar and the numeric entry have in common.
struct LimitsControl {
  // The pointers lead into the item's own parameter block. Although the struct is passed by value,
  // what s_limitsText writes through it lands in the item, so it must not outlive that item.
  DB_DATA_TYPE* minValue;
  DB_DATA_TYPE* maxValue;
  DB_DATA_TYPE* stepValue;
  char* maxString;
  char* minString;
  U8* precision;
  DB_TEXT_TABLE pCtrlTextLeft;
  DB_TEXT_TABLE pCtrlTextRight;
  DB_TEXT_TABLE valueStrSuffix;
  const MENU_LIMITS* pLimits;
};

// Steps 3 to 8 of the value text of a limits control.
void s_limitsText(menu_item* item, LimitsControl c, bool bSlider) {
  // Read after the fetch, which may just have filled in the format.
  const DATA_FORMAT format = item->dataFormat;
  char buffer[TEXT_BYTES];
  const bool bHidden = bSlider && c.valueStrSuffix == Hidden;
  UNIT_TYPE units = H_DATABASE_CurrentUnits(item->DataType);
  U32 index = 0;
  bool found = false;
  const MENU_LIMITS* row = s_limitsRow(c.pLimits, units, &index, &found);
  // A distance slider whose table lacks the user's unit falls back to the small unit of the same
  // system: kilometres and U_NAUT_MILES_M go to metres, everything else to feet. The table is then
  // searched again for that unit.
  if (bSlider && !found && item->DataType == D_DISTANCE) {
    units = units == U_KM || units == U_NAUT_MILES_M ? U_METRES : U_FEET;
    row = s_limitsRow(c.pLimits, units, &index, &found);
  }
  // Records the unit really used, fallback included, so that the conversion, the limits and the
  // unit text agree.
  item->units = units;
  // Without a table all limits are 0, so a stored 25 ends up as a unitsValue of 0.
  const MENU_LIMITS limits = row != nullptr ? *row : MENU_LIMITS{U_NONE, 0, 0, 0};

  // The value and limits in display units.
  const double shown = dConvertFromInternal(s_toDouble(item->value, format), item->DataType, units);
  // item->value stays in internal units; only unitsValue is converted. For the integer formats the
  // fraction is dropped here, so 12.7 display units count as 12 in the clamping and the text
  // below.
  item->unitsValue = s_fromFloat(shown, format);
  *c.minValue = s_fromFloat(limits.fMinimum, format);
  *c.maxValue = s_fromFloat(limits.fMaximum, format);
  *c.stepValue = s_fromFloat(limits.fIncrement, format);
  *c.precision = format == DF_FLOAT ? s_precision(limits.fIncrement) : 0;
  if (bSlider && item->control == M_SLIDER_VARIABLE_STEP && item->parameters.slider.pLevels != nullptr &&
      row != nullptr) {
    // pLevels runs parallel to the limits table, ending row included, because the same index is
    // used for both. A level table must have an entry for each limits row.
    item->parameters.slider.accelStep1 = DB_VALUE_FLOAT(item->parameters.slider.pLevels[index].fStep1);
    item->parameters.slider.accelStep2 = DB_VALUE_FLOAT(item->parameters.slider.pLevels[index].fStep2);
  }
  // Both limit texts must exist before the clamping, which copies one of them when the value sits
  // at an end.
  s_formatNumber(c.maxString, MENU_VALUE_STRING_CHARS, *c.maxValue, format, *c.precision);
  s_formatNumber(c.minString, MENU_VALUE_STRING_CHARS, *c.minValue, format, *c.precision);

  // Clamping and the text.
  char* out = item->value_string;
  s_clear(out, MENU_VALUE_TEXT_CHARS);
  bool bEndText = false;
  const double v = s_toDouble(item->unitsValue, format);
  // Reaching a limit counts as being at that end. With limits 0 to 10, a value of 12 becomes a
  // unitsValue of 10 and shows the right-hand text, or "10" if there is none. Should both limits
  // be equal, the minimum wins because it is tested first. The stored value is not changed by
  // this.
  if (v <= s_toDouble(*c.minValue, format)) {
    item->unitsValue = *c.minValue;
    if (c.pCtrlTextLeft != nullptr) {
      s_set(out, MENU_VALUE_TEXT_CHARS, s_text(c.pCtrlTextLeft, buffer, sizeof buffer));
      // An end text stands in place of the number, so no suffix or unit may follow it.
      bEndText = true;
    } else {
      s_set(out, MENU_VALUE_TEXT_CHARS, c.minString);
    }
  } else if (v >= s_toDouble(*c.maxValue, format)) {
    item->unitsValue = *c.maxValue;
    if (c.pCtrlTextRight != nullptr) {
      s_set(out, MENU_VALUE_TEXT_CHARS, s_text(c.pCtrlTextRight, buffer, sizeof buffer));
      bEndText = true;
    } else {
      s_set(out, MENU_VALUE_TEXT_CHARS, c.maxString);
    }
  } else if (bSlider && format == DF_UNSIGNED32 && item->DataType == D_TIME) {
    char narrow[32];
    // Minutes and two-digit seconds: 125 is shown as "2:05".
    snprintf(narrow, sizeof narrow, "%d:%02d", static_cast<int>(item->unitsValue.u32Val / 60),
             static_cast<int>(item->unitsValue.u32Val % 60));
    s_appendNarrow(out, MENU_VALUE_TEXT_CHARS, narrow);
  } else {
    s_formatNumber(out, MENU_VALUE_TEXT_CHARS, item->unitsValue, format, *c.precision);
  }

  // Frequencies replace the number with their own form.
  if (bSlider && item->DataType == D_FREQUENCY_MHZ && format == DF_FLOAT) {
    char narrow[64];
    // Works from the clamped value and also overwrites an end text set above: 156.8 gives "156.800
    // MHz".
    snprintf(narrow, sizeof narrow, "%.3f ", static_cast<double>(item->unitsValue.fVal));
    s_clear(out, MENU_VALUE_TEXT_CHARS);
    s_appendNarrow(out, MENU_VALUE_TEXT_CHARS, narrow);
    s_append(out, MENU_VALUE_TEXT_CHARS, s_text(Freq_MHz, buffer, sizeof buffer));
  } else if (bSlider && item->DataType == D_FREQUENCY && format == DF_UNSIGNED32) {
    char narrow[32];
    snprintf(narrow, sizeof narrow, "%d ", static_cast<int>(item->unitsValue.u32Val));
    s_clear(out, MENU_VALUE_TEXT_CHARS);
    s_appendNarrow(out, MENU_VALUE_TEXT_CHARS, narrow);
    s_append(out, MENU_VALUE_TEXT_CHARS, s_text(Freq_kHz, buffer, sizeof buffer));
  }

  if (bHidden) {
    // Only the text is dropped. The clamped value, the limits and their strings have been set by
    // now and stay usable.
    s_clear(out, MENU_VALUE_TEXT_CHARS);
    return;
  }
  if (bEndText) return;
  const char* suffix = c.valueStrSuffix != nullptr ? s_text(c.valueStrSuffix, buffer, sizeof buffer) : nullptr;
  // An own suffix takes the place of the unit text. A suffix that is empty in the current language
  // does not suppress the unit; the unit text is appended then.
  if (suffix != nullptr && s_length(suffix, TEXT_BYTES) != 0) {
    s_append(out, MENU_VALUE_TEXT_CHARS, suffix);
  } else {
    s_append(out, MENU_VALUE_TEXT_CHARS, H_DATABASE_pcUnitsString(units, static_cast<U32>(nCurrentLanguage())));
  }
}

void s_selectionText(menu_item* item) {
  M_SELECTION_BOX_PARAMETERS& p = item->parameters.selector;
  BOOLEAN bValid = FALSE;
  // On a missing or invalid value the item keeps its last text and its last CurSelection.
  if (!s_fetch(item, p.FourCharId, &bValid) || !bValid) return;
  U32 value = item->value.u32Val;
  const U32 id = p.FourCharId;
  // The first character of an id sits in its lowest byte, so the low 16 bits hold "SO" and the
  // next two bytes the digits of the number.
  const bool bSonarSlot = (id & 0xFFFF) == FCID("SO\0\0") && ((id >> 16) & 0xFF) >= '0' && ((id >> 16) & 0xFF) <= '1' &&
                          ((id >> 24) & 0xFF) >= '0' && ((id >> 24) & 0xFF) <= '9';
  if (bSonarSlot) {
    const U32 n = ((id >> 16) & 0xFF) - '0';
    const U32 number = n * 10 + (((id >> 24) & 0xFF) - '0');
    // For "SO01" to "SO14" only the low two bits pick the choice: a stored 6 under "SO07" is
    // looked up as 2. "SO00" and "SO15" to "SO19" are compared with their full value.
    if (number >= 1 && number <= 14) value &= 3;
  }
  // A value that matches no entry, or a selector without a value array, shows the first choice.
  U32 choice = 0;
  // CurSelection is stored as a U8, so only indexes 0 to 255 can be kept.
  const U32 count = std::min<U32>(p.numberSelections, 256);
  if (p.pSelectionValueArray != nullptr) {
    for (U32 i = 0; i < count; i++) {
      if (p.pSelectionValueArray[i] == value) {
        choice = i;
        break;
      }
    }
  }
  p.CurSelection = static_cast<U8>(choice);
  s_clear(item->value_string, MENU_VALUE_TEXT_CHARS);
  // A selector that has icons but no text list keeps an empty value text.
  if (p.pSelectionList != nullptr && count != 0) {
    char buffer[TEXT_BYTES];
    s_set(item->value_string, MENU_VALUE_TEXT_CHARS, s_text(p.pSelectionList[choice], buffer, sizeof buffer));
  }
}

// An action list naming something that is no navigation object: logged once per item.
void s_logUnknownActionList(const menu_item* item) {
  static DB_TEXT_TABLE logged[MENU_MAX_ACTIVE_ITEMS];
  static U32 count = 0;
  // Items are told apart by the address of their title table. This runs on each width pass, so
  // without the list one such item would fill the log. Once the list is full, a new title is no
  // longer remembered and is logged on each call.
  for (U32 i = 0; i < count; i++) {
    if (logged[i] == item->pMenuTitle) return;
  }
  if (count < MENU_MAX_ACTIVE_ITEMS) logged[count++] = item->pMenuTitle;
  const FOURCHARID id = item->parameters.actionList.FourCharId;
  char text[5] = {static_cast<char>(id & 0xFF), static_cast<char>((id >> 8) & 0xFF),
                  static_cast<char>((id >> 16) & 0xFF), static_cast<char>((id >> 24) & 0xFF), '\0'};
  // The id may hold any bytes; those outside printable ASCII become '?', so a zero byte cannot cut
  // the text short.
  for (int i = 0; i < 4; i++) {
    if (text[i] < 0x20 || text[i] > 0x7E) text[i] = '?';
  }
  const char* title = item->pMenuTitle != nullptr && item->pMenuTitle[LANGUAGE_ENGLISH] != nullptr
                          ? item->pMenuTitle[LANGUAGE_ENGLISH]
                          : "";
  log_me("menu: action list \"%.50s\" names \"%s\", no navigation object; drawn as a plain list", title, text);
}

// Reads a navigation index item; FALSE for a missing or invalid item and for "none".
bool s_index(FOURCHARID id, U32* pIndex) {
  DB_DATA_TYPE value{};
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetch(id, &value, &bValid, nullptr) || !bValid) return false;
  // The sign test looks at the same 32 bits, so it refuses every unsigned value from 0x80000000
  // up. On failure *pIndex is left untouched.
  if (value.u32Val == NAV_NO_INDEX || value.s32Val < 0) return false;
  *pIndex = value.u32Val;
  return true;
}

// The order matters: *pIndex is written only when s_index succeeds. The range check keeps an index
// that is out of range in the store from reaching the copy functions.
bool s_routeIndex(FOURCHARID id, U32* pIndex) { return s_index(id, pIndex) && *pIndex < NAV_MAX_ROUTES; }
// For example 0x2005 is slot 5 of bank 2, while 0x4000 is refused because a bit above the bank is
// set.
bool s_waypointIndex(FOURCHARID id, U32* pIndex) {
  // Bits 12-13 name the bank, bits 0-11 the slot; nothing above.
  return s_index(id, pIndex) && (*pIndex & ~0x3FFFu) == 0 && (*pIndex & 0xFFF) < NAV_WAYPOINT_SLOTS;
}

const ICON* s_waypointIcon(const WAYPOINT& waypoint) {
  // A number above 82 (from a peer or a card) shows icon 0.
  return g_NAV_Icons_Large[waypoint.u8Icon < NAV_ICON_COUNT ? waypoint.u8Icon : 0];
}

// Loads the navigation object an action list names (step 5 of the width pass).
void s_loadNavObject(menu_item* item) {
  // The route being travelled is an ordinary action, recognised by its priority; its index comes
  // from "CCRT" and not from the item's parameters.
  if (item->control == M_ACTION && item->priority == MENU_CURRENT_ACTIVE_ROUTE) {
    U32 index = 0;
    s_bTravelingRouteLoaded = s_routeIndex(FCID("CCRT"), &index);
    if (s_bTravelingRouteLoaded) T_NAV_vCopyRoute(index, &s_CurrentTravelingRoute);
    return;
  }
  // An id of 0 marks an action list that names no object, so it is not logged as unknown.
  if (item->control != M_ACTION_LIST || item->parameters.actionList.FourCharId == 0) return;
  const FOURCHARID id = item->parameters.actionList.FourCharId;
  U32 k = 0;
  U32 index = 0;
  switch (s_navKind(id, &k)) {
    case NAV_ROUTE_K:
      // The flag is set anew on every load. Once the index turns invalid, the row goes back to its
      // plain title although the old copy is still in memory.
      s_bRouteLoaded[k] = s_routeIndex(id, &index);
      if (s_bRouteLoaded[k]) T_NAV_vCopyRoute(index, &s_CursoredRouteList[k]);
      break;
    case NAV_LAST_ROUTE:
      s_bLastSavedRouteLoaded = s_routeIndex(id, &index);
      if (s_bLastSavedRouteLoaded) T_NAV_vCopyRoute(index, &s_LastSavedRoute);
      break;
    case NAV_CURSOR_WAYPOINT:
      s_bCursorWaypointLoaded = s_waypointIndex(id, &index);
      if (s_bCursorWaypointLoaded) T_NAV_vCopyWaypoint(index, &s_CursorWaypoint);
      // Set to null when nothing is loaded, or the icon of an earlier waypoint would stay on the
      // item.
      item->pMenuIcon = s_bCursorWaypointLoaded ? s_waypointIcon(s_CursorWaypoint) : nullptr;
      break;
    case NAV_LAST_WAYPOINT:
      s_bLastWaypointLoaded = s_waypointIndex(id, &index);
      if (s_bLastWaypointLoaded) T_NAV_vCopyWaypoint(index, &s_LastCreatedWaypoint);
      item->pMenuIcon = s_bLastWaypointLoaded ? s_waypointIcon(s_LastCreatedWaypoint) : nullptr;
      break;
    case NAV_ROVELO:
      s_bRoveloLoaded = s_index(id, &index) && index < NAV_MAX_ROVELOS;
      if (s_bRoveloLoaded) T_NAV_vCopyRoveloHeader(index, &s_CursorRoveloHeader);
      item->pMenuIcon = s_bRoveloLoaded ? &Vectro_Rovelo_icon : nullptr;
      break;
    case NAV_NONE:
      s_logUnknownActionList(item);
      break;
  }
}

// A record's name (N bytes, maybe unterminated) into the screen form.
void s_name(char* out, U32 outBytes, const char* name, U32 nameBytes) {
  // At most 30 bytes of the name go into the zeroed 32, which leaves a terminator for either
  // character width.
  char copy[32] = {};
  memcpy(copy, name, std::min<U32>(nameBytes, sizeof copy - 2));
  if (!s_bUnicode()) copy[std::min<U32>(nameBytes, sizeof copy - 2)] = '\0';
  s_clear(out, outBytes);
  s_append(out, outBytes, copy);
}

// The loaded navigation object of an item: name, list icon and marker; FALSE when none.
bool s_navObject(const menu_item* item, char* out, U32 outBytes, const ICON** ppList, const ICON** ppMarker) {
  const ICON* list = nullptr;
  const ICON* marker = nullptr;
  bool loaded = false;
  if (item->control == M_ACTION && item->priority == MENU_CURRENT_ACTIVE_ROUTE) {
    // Nothing is written to the outputs unless an object is loaded, so callers preset them. Only
    // flags and copies are read here: an index that changed in the store shows up after the next
    // width pass.
    if (!s_bTravelingRouteLoaded) return false;
    s_name(out, outBytes, s_CurrentTravelingRoute.sName, sizeof s_CurrentTravelingRoute.sName);
    *ppList = nullptr;
    *ppMarker = nullptr;
    return true;
  }
  if (item->control != M_ACTION_LIST) return false;
  U32 k = 0;
  switch (s_navKind(item->parameters.actionList.FourCharId, &k)) {
    case NAV_ROUTE_K:
      // Flag and copy belong to the id, not to the item, so two items that name the same id show
      // the same object.
      loaded = s_bRouteLoaded[k];
      if (loaded) s_name(out, outBytes, s_CursoredRouteList[k].sName, sizeof s_CursoredRouteList[k].sName);
      list = &route_icon_menu;
      marker = &Yv_Torva_Cursor_Wpt;
      break;
    case NAV_LAST_ROUTE:
      loaded = s_bLastSavedRouteLoaded;
      if (loaded) s_name(out, outBytes, s_LastSavedRoute.sName, sizeof s_LastSavedRoute.sName);
      list = &route_icon_menu;
      marker = &Yv_Torva_Last_Saved_Wpt;
      break;
    case NAV_CURSOR_WAYPOINT:
      loaded = s_bCursorWaypointLoaded;
      if (loaded) s_name(out, outBytes, s_CursorWaypoint.sName, sizeof s_CursorWaypoint.sName);
      list = loaded ? s_waypointIcon(s_CursorWaypoint) : nullptr;
      marker = &Yv_Torva_Cursor_Wpt;
      break;
    case NAV_LAST_WAYPOINT:
      loaded = s_bLastWaypointLoaded;
      if (loaded) s_name(out, outBytes, s_LastCreatedWaypoint.sName, sizeof s_LastCreatedWaypoint.sName);
      list = loaded ? s_waypointIcon(s_LastCreatedWaypoint) : nullptr;
      marker = &Yv_Torva_Last_Saved_Wpt;
      break;
    case NAV_ROVELO:
      loaded = s_bRoveloLoaded;
      if (loaded) s_name(out, outBytes, s_CursorRoveloHeader.sName, sizeof s_CursorRoveloHeader.sName);
      list = &rovelo_icon_menu;
      marker = &Yv_Torva_Cursor_Wpt;
      break;
    case NAV_NONE:
      break;
  }
  if (!loaded) return false;
  *ppList = list;
  *ppMarker = marker;
  return true;
}

// The value text with each character replaced by "4", for the widest value of a slider.
S32 s_fourWidth(const FONT_DEF* bold, const char* value) {
  char fours[TEXT_BYTES] = {};
  if (!s_bUnicode()) {
    // Measuring "12.5" as "4444" gives the same width for every value with as many characters, so
    // the menu does not change its width with each digit.
    const U32 n = static_cast<U32>(strnlen(value, MENU_VALUE_TEXT_CHARS - 1));
    memset(fours, '4', n);
  } else {
    const U32 n = s_length(value, MENU_VALUE_TEXT_CHARS);
    // Characters are stored high byte first, so the digit goes into the second byte of each pair.
    for (U32 i = 0; i < n; i += 2) fours[i + 1] = '4';
  }
  return s_width(bold, fours);
}

S32 s_rowWidth(menu_item* item, S32 index) {
  const FONT_DEF* regular = U_MENU_pFont(17, FALSE);
  const FONT_DEF* bold = U_MENU_pFont(17, TRUE);
  const FONT_DEF* bold14 = U_MENU_pFont(14, TRUE);
  char buffer[TEXT_BYTES];
  char other[TEXT_BYTES];
  const S32 tw = s_width(regular, s_text(item->pMenuTitle, buffer, sizeof buffer));
  const U32 language = static_cast<U32>(nCurrentLanguage());
  const bool bActive = index == s_activeMenuItemIndex;
  // TR and BR are two widths the same row has to offer, roughly the title with its value and the
  // control with its labels. The larger one is returned; a control that fills only one leaves the
  // other at 0.
  S32 TR = 0;
  S32 BR = 0;
  switch (item->control) {
    case M_ACTION_EXT:
      // An icon-only item leaves its title out, in step with T_MENU_vRowTitle, which returns an
      // empty title for it.
      TR = item->parameters.actionExt.bDispIconOnly ? s_width(bold, item->value_string)
                                                    : tw + 20 + s_width(bold, item->value_string);
      break;
    case M_SELECTION_BOX: {
      TR = tw + 20;
      // A selector that is not highlighted needs room for its current choice only. The highlighted
      // one is measured for its widest choice, so going through the choices does not resize it.
      if (!bActive) {
        BR = s_width(regular, item->value_string) + 20;
        break;
      }
      const M_SELECTION_BOX_PARAMETERS& p = item->parameters.selector;
      S32 Z = 0;
      S32 H = 0;
      const U32 count = std::min<U32>(p.numberSelections, 256);
      if (count != 0 && p.pSelectionList != nullptr) {
        S32 widest = 0;
        for (U32 i = 0; i < count; i++) widest = std::max(widest, s_width(bold14, s_text(p.pSelectionList[i], other, sizeof other)));
        // Adds 4 and rounds up to an even number: 100 gives 104, 101 gives 106.
        Z = widest + 4 + (widest % 2 == 1 ? 1 : 0);
        H = static_cast<S32>(G_STRING_u32GetHeight(bold14));
      } else if (count != 0 && p.pSelectionIcons != nullptr) {
        S32 widest = 0;
        for (U32 i = 0; i < count; i++) widest = std::max(widest, s_iconWidth(p.pSelectionIcons[i]));
        Z = widest + 2;
        // The height is taken from the last icon alone, while the width covers all of them.
        H = static_cast<S32>(G_ICON_u32GetHeight(p.pSelectionIcons[count - 1]));
      }
      // Half the height of a choice, rounded up: 15 gives 8 and 14 gives 7.
      const S32 A = count == 0 ? 0 : (H % 2 == 1 ? H / 2 + 1 : (H - 1) / 2 + 1);
      S32 selector = std::max<S32>({148, static_cast<S32>(s_minSelectorWidth), Z});
      // s_minMenuWidth still holds the result of the previous pass here, since this pass writes it
      // only after its last row. The room is thus worked out from where the menu stood before.
      const S32 room = 974 - T_MENU_s32CenteredLeft(s_minMenuWidth);
      if (selector > room) selector = std::max<S32>(room, 0);
      s_minSelectorWidth = static_cast<U32>(selector);
      BR = selector + 2 * A + 28;
      break;
    }
    case M_SLIDER:
    case M_SLIDER_VARIABLE_STEP:
    case M_SLIDER_IMMEDIATE: {
      const M_SLIDER_PARAMETERS& p = item->parameters.slider;
      TR = tw + 20 + s_fourWidth(bold, item->value_string);
      if (p.valueStrSuffix != nullptr && p.valueStrSuffix != Hidden) TR += s_width(bold, s_text(p.valueStrSuffix, other, sizeof other));
      const char* left = s_text(p.pCtrlTextLeft, other, sizeof other);
      // The left text has to be measured before the next line uses the same buffer for the right
      // one.
      BR = left != nullptr ? s_width(bold, left) + 4 : s_width(bold, p.minString);
      const char* right = s_text(p.pCtrlTextRight, other, sizeof other);
      BR += right != nullptr ? s_width(bold, right) : s_width(bold, p.maxString);
      BR += 162;
      break;
    }
    case M_PROGRESS_BAR: {
      const M_PROGRESS_BAR_PARAMETERS& p = item->parameters.progress;
      const char* left = s_text(p.pCtrlTextLeft, other, sizeof other);
      const S32 leftRegular = left != nullptr ? s_width(regular, left) : s_width(regular, p.minString);
      const S32 leftBold = left != nullptr ? s_width(bold, left) : s_width(bold, p.minString);
      const char* right = s_text(p.pCtrlTextRight, other, sizeof other);
      const S32 rightRegular = right != nullptr ? s_width(regular, right) : s_width(regular, p.maxString);
      const S32 rightBold = right != nullptr ? s_width(bold, right) : s_width(bold, p.maxString);
      // Uses the wider of the two end texts and not the current value, so the row keeps its width
      // while the bar moves.
      TR = tw + 30 + std::max(leftRegular, rightRegular) +
           s_width(regular, H_DATABASE_pcUnitsString(item->units, language)) +
           s_width(regular, s_text(p.valueStrSuffix, other, sizeof other));
      BR = leftBold + rightBold + 164;
      break;
    }
    case M_NUMERIC_ENTRY: {
      const M_NUMERIC_ENTRY_PARAMETERS& p = item->parameters.numEntry;
      const char* left = s_text(p.pCtrlTextLeft, other, sizeof other);
      const S32 Lw = left != nullptr ? s_width(bold, left) : s_width(bold, p.minString);
      const char* right = s_text(p.pCtrlTextRight, other, sizeof other);
      const S32 Rw = (right != nullptr ? s_width(bold, right) : s_width(bold, p.maxString)) + 4;
      // Rw already contains 4, so this comes to the wider end text plus 36. With a left text of
      // 40, a right text of 30 gives 76 and one of 50 gives 86.
      TR = tw + (Rw < Lw + 4 ? Lw + 36 : Rw + 32) + s_width(bold, H_DATABASE_pcUnitsString(item->units, language)) +
           s_width(bold, s_text(p.valueStrSuffix, other, sizeof other));
      // The box width is derived from the limits in the item, which are current only after
      // T_MENU_vUpdateDisplayStrings has run on it.
      BR = Lw + Rw + static_cast<S32>(T_MENU_u32FindNumericEntryBoxWidth(&p, item->dataFormat)) + 64;
      break;
    }
    case M_ACTION_LIST: {
      const ICON* list = nullptr;
      const ICON* marker = nullptr;
      // With an object loaded, the row is measured for title, separator and the object's name;
      // without one it is measured like a plain action.
      if (s_navObject(item, other, sizeof other, &list, &marker)) {
        char dash[16] = {};
        s_appendNarrow(dash, sizeof dash, ": ---");
        TR = tw + 20 + s_width(regular, dash) + s_width(regular, other);
      } else {
        TR = tw + 20 + s_width(bold, item->value_string);
      }
      break;
    }
    case M_ANGLE_ADJUST: {
      const M_ANGLE_ADJUST_PARAMETERS& p = item->parameters.angleadjust;
      TR = tw + s_iconWidth(&Radar_hdg_left_icon) + s_iconWidth(&Radar_hdg_right_icon) + 16;
      // Both the check icon and its label are optional and add nothing when missing.
      BR = (p.pChkIcon != nullptr ? s_iconWidth(p.pChkIcon) + 10 : 0) +
           (p.pChkItemName != nullptr ? s_width(bold14, s_text(p.pChkItemName, other, sizeof other)) : 0);
      break;
    }
    case M_LEFT_RIGHT_ACTION: {
      const M_LEFT_RIGHT_ACTION_PARAMETERS& p = item->parameters.leftRightAction;
      TR = tw + 20;
      BR = s_width(regular, s_text(p.right.pText, other, sizeof other)) + s_iconWidth(&Yv_Torva_Action_Arrow);
      // The arrow of the left action is counted whether or not that action has a text.
      BR += p.left.pText != nullptr ? s_width(regular, s_text(p.left.pText, other, sizeof other)) + 20 : 20;
      BR += s_iconWidth(&Yv_Torva_Action_Arrow_Left);
      break;
    }
    case M_CHECK_LIST:
    case M_CHECK_BOX:
      TR = tw + s_iconWidth(&Torva_9_10_Radio_Off) + 22;
      break;
    default:
      // Actions and sub-menus also end up here; their value text was emptied before the measuring,
      // so only the title and the margin count.
      TR = tw + 20 + s_width(bold, item->value_string);
      break;
  }
  return std::max(TR, BR);
}

// The limits, step, texts and precision of a slider, progress bar or numeric entry.
template <typename PARAMETERS>
LimitsControl s_limitsOf(PARAMETERS& p) {
  // The members are filled by position. maxString comes before minString, and the text tables
  // share one type as well, so a changed order in LimitsControl would still compile and silently
  // swap them.
  return LimitsControl{&p.minValue,   &p.maxValue,     &p.stepValue,      p.maxString,      p.minString,
                       &p.u8precision, p.pCtrlTextLeft, p.pCtrlTextRight, p.valueStrSuffix, p.pLimits};
}

// Fetches the value of a progress bar or numeric entry and makes its limit texts; false when
// the store holds no valid value.
template <typename PARAMETERS>
bool s_bFetchedLimitsText(menu_item* item, PARAMETERS& p) {
  BOOLEAN bValid = FALSE;
  // Stops before any formatting, so the row keeps its last texts and limits. Sliders differ: they
  // are formatted again even when the fetch fails.
  if (!s_fetch(item, p.FourCharId, &bValid) || !bValid) return false;
  s_limitsText(item, s_limitsOf(p), false);
  return true;
}

}  // namespace

// The width for code that holds RES_MENU; the atomic copy above is for readers that do not. It
// stays at the previous result until a pass is through.
U32 s_minMenuWidth = 0;

void T_MENU_vUpdateDisplayStrings(menu_item* currentItem, BOOLEAN bForceUpdate) {
  if (currentItem == nullptr) return;
  menu_item* item = currentItem;
  switch (item->control) {
    case M_SLIDER:
    case M_SLIDER_VARIABLE_STEP:
    case M_SLIDER_IMMEDIATE: {
      M_SLIDER_PARAMETERS& p = item->parameters.slider;
      // While a cursor direction is held, the slider's text is rebuilt from item->value as it
      // stands, since a fetch would replace that with the stored value. bForceUpdate asks for the
      // fetch all the same.
      if (!s_repeatActive || bForceUpdate) {
        BOOLEAN bValid = FALSE;
        s_fetch(item, p.FourCharId, &bValid);
      }
      s_limitsText(item, s_limitsOf(p), true);
      break;
    }
    case M_PROGRESS_BAR:
      if (!s_bFetchedLimitsText(item, item->parameters.progress)) return;
      break;
    case M_NUMERIC_ENTRY:
      if (!s_bFetchedLimitsText(item, item->parameters.numEntry)) return;
      break;
    case M_SELECTION_BOX:
      s_selectionText(item);
      break;
    case M_CHECK_LIST:
    case M_CHECK_BOX: {
      const M_CHECK_LIST_PARAMETERS& p = item->parameters.checkList;
      // An item without a getCheck callback counts as unchecked. The state goes into unitsValue;
      // the value text is not touched.
      item->unitsValue = DB_VALUE_U32(p.getCheck != nullptr ? p.getCheck(p.context) : 0);
      break;
    }
    case M_ANGLE_ADJUST: {
      s_clear(item->value_string, MENU_VALUE_TEXT_CHARS);
      // The title serves as the value text of an angle item only while another row is highlighted;
      // the highlighted one keeps an empty text.
      if (T_MENU_pActiveItem() != item) {
        char buffer[TEXT_BYTES];
        s_set(item->value_string, MENU_VALUE_TEXT_CHARS, s_text(item->pMenuTitle, buffer, sizeof buffer));
      }
      break;
    }
    case M_ACTION:
    case M_ACTION_HOT:
    case M_ACTION_EXT:
    case M_SUB_MENU:
    case M_SUB_MENU_HOT:
      // Emptied so that a leftover text does not widen the row. Action lists are not among these
      // cases and keep their value text.
      s_clear(item->value_string, MENU_VALUE_TEXT_CHARS);
      break;
    default:
      break;
  }
}

S32 T_MENU_s32CenteredLeft(U32 u32Width) {
  // The cap keeps the signed arithmetic below from overflowing on a huge width.
  const S32 W = static_cast<S32>(std::min<U32>(u32Width, 1u << 20));
  const S32 XO = static_cast<S32>(T_INFO_u32XOrigin());
  // Centres the menu in the space right of the info boxes if it fits there, else on the whole
  // 1024-pixel width. With XO 200 and W 400 the result is 199 + 212 = 411; with XO 700 the menu
  // does not fit beside them and starts at 311. A menu wider than the screen starts at 0.
  S32 L = XO < 1024 - W ? XO - 1 + (1024 - XO - W) / 2 : (1024 - W) / 2 - 1;
  return L < 0 ? 0 : L;
}

U32 T_MENU_u32FindMinMenuWidths(S16 numMenuItems) {
  s_minSelectorWidth = 0;
  S32 width = 0;
  // An empty list still gets a width, that of the message shown in place of the rows.
  if (numMenuItems <= 0) {
    char buffer[TEXT_BYTES];
    width = s_width(U_MENU_pFont(17, FALSE), s_text(No_Menus_Available, buffer, sizeof buffer)) + 12;
  } else {
    // A count larger than the active list is cut to the size of the array.
    const S32 n = std::min<S32>(numMenuItems, MENU_MAX_ACTIVE_ITEMS);
    for (S32 i = 0; i < n; i++) {
      menu_item* item = s_activeMenuList[i];
      if (item == nullptr) continue;
      // Texts first, then the navigation object, then the width: s_rowWidth reads the value text,
      // the limit strings and the loaded name, and would otherwise measure those of the pass
      // before.
      T_MENU_vUpdateDisplayStrings(item, FALSE);
      s_loadNavObject(item);
      width = std::max(width, s_rowWidth(item, i));
    }
  }
  U32 W = static_cast<U32>(std::max(width, 0));
  s_minMenuWidth = W;
  const S32 L = T_MENU_s32CenteredLeft(W);
  // Cuts a menu that would run past the right edge. A width of 1100 gives L = 0, and 1024 is less
  // than 1102, so the width becomes 1021.
  if (1024 - L < static_cast<S32>(W) + 2) {
    W = static_cast<U32>(std::max(1021 - L, 0));
    s_minMenuWidth = W;
  }
  // Stored last, so a reader without the lock sees the width of a finished pass and never the
  // uncut one.
  s_atomicMinMenuWidth.store(W);
  return W;
}

U32 T_MENU_u32FindNumericEntryBoxWidth(const M_NUMERIC_ENTRY_PARAMETERS* pParameters, DATA_FORMAT dataFormat) {
  // Just the margin that is added to the digits at the end.
  if (pParameters == nullptr) return 6;
  // Digits before the decimal point: 250 has a logarithm of about 2.4 and gives 3. Values below 1
  // count as one digit, which also keeps log10 away from 0.
  auto digits = [](double v) -> U32 { return v >= 1 ? static_cast<U32>(std::floor(std::log10(v))) + 1 : 1; };
  U32 D = 0;
  if (dataFormat == DF_FLOAT) {
    auto truncated = [](float f) -> double {
      return std::isfinite(f) && f > 0 ? std::floor(std::min(static_cast<double>(f), 4294967295.0)) : 0;
    };
    // Decimals plus the longer of the two whole parts: limits 0 and 250 with a precision of 1 give
    // 4.
    D = pParameters->u8precision +
        std::max(digits(truncated(pParameters->maxValue.fVal)), digits(truncated(pParameters->minValue.fVal)));
  } else if (dataFormat == DF_UNSIGNED32) {
    D = std::max(digits(pParameters->maxValue.u32Val), digits(pParameters->minValue.u32Val));
  } else {
    auto count = [&](S32 v) -> U32 { return v < 0 ? 1 : digits(v); };
    D = std::max(count(pParameters->maxValue.s32Val), count(pParameters->minValue.s32Val)) + 1;
  }
  // Keeps the loop below within the text buffer and leaves its terminator in place.
  D = std::clamp<U32>(D, 1, MENU_VALUE_TEXT_CHARS - 1);
  // D characters and the terminator in the language's width.
  char text[2 * MENU_VALUE_TEXT_CHARS + 2] = {};
  for (U32 i = 0; i < D; i++) {
    if (s_bUnicode()) {
      text[2 * i + 1] = '0';
    } else {
      text[i] = '0';
    }
  }
  return static_cast<U32>(s_width(U_MENU_pFont(14, TRUE), text)) + 6;
}

// Takes no lock, so it may return the width of the pass before the one now running. Until a first
// pass has finished it returns 1.
U32 T_MENU_u32GetMinMenuWidth(void) { return s_atomicMinMenuWidth.load() + 1; }

void T_MENU_vRowTitle(const menu_item* pItem, char* pTitle, U32 u32TitleBytes, const ICON** ppListIcon,
                      const ICON** ppMarker) {
  *ppListIcon = nullptr;
  *ppMarker = nullptr;
  // Outputs are reset before the null test, so the caller gets an empty title and no icons for a
  // missing item.
  s_clear(pTitle, u32TitleBytes);
  if (pItem == nullptr) return;
  // The name of a loaded object takes the place of the item's title, so this test has to come
  // before the title is used.
  if (s_navObject(pItem, pTitle, u32TitleBytes, ppListIcon, ppMarker)) return;
  if (pItem->control == M_ACTION_EXT && pItem->parameters.actionExt.bDispIconOnly) return;
  char buffer[TEXT_BYTES];
  s_set(pTitle, u32TitleBytes, s_text(pItem->pMenuTitle, buffer, sizeof buffer));
}

BOOLEAN T_MENU_bNamesLoadedNavObject(const menu_item* pItem) {
  char name[TEXT_BYTES];
  const ICON* list = nullptr;
  const ICON* marker = nullptr;
  // The travelled route has a loaded object too, but it is an M_ACTION item and therefore gives
  // FALSE here.
  return pItem != nullptr && pItem->control == M_ACTION_LIST && s_navObject(pItem, name, sizeof name, &list, &marker);
}

BOOLEAN T_MENU_bCursoredRouteName(U32 k, char* pName, U32 u32NameBytes) {
  // On FALSE, pName is left as the caller had it.
  if (k >= 5 || !s_bRouteLoaded[k]) return FALSE;
  s_name(pName, u32NameBytes, s_CursoredRouteList[k].sName, sizeof s_CursoredRouteList[k].sName);
  return TRUE;
}

// pDest must already hold a text or be cleared, as the new text goes behind what is found there;
// what does not fit is cut off.
void T_MENU_vAppendText(char* pDest, U32 u32DestBytes, const char* pSource) { s_append(pDest, u32DestBytes, pSource); }
