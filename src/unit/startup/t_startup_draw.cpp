// The start-up task's five screens (t_startup_draw.h): drawn on the view task's thread from
// the task's state and the data store. Colours are entries of the colour table: the screens use
// the menu, dialog and panel entries of the user-interface framework, so a palette change
// shows here too.
#include "unit/startup/t_startup_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/devices/model.h"
#include "unit/cards/u_movinand.h"
#include "board/util/version.h"
#include "core/store/h_database.h"
#include "unit/startup/main_start.h"
#include "unit/startup/t_startup_states.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/image/g_icon.h"
#include "gfx/image/g_image32.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_string.h"
#include "gfx/icons_generated.h"
#include "gfx/text/u_wstring.h"
#include "unit/unit_seams.h"

// ---- Texts

namespace startup_draw_text {
using menu_text::TABLE;
// s_pcText takes an entry that equals entry 0 as 8-bit English and widens it where needed. Entry 0
// must therefore stay 8-bit English, and a translation added for a 16-bit language must already be
// 16-bit text.
TABLE Press_MENU_for_Startup_Options = T_STARTUP_ENGLISH_TEXT("Press MENU for Startup Options");
TABLE Press_Right_Cursor_Arrow_to_Select = T_STARTUP_ENGLISH_TEXT("Press Right Cursor Arrow to Select");
TABLE Start_Up_Options = T_STARTUP_ENGLISH_TEXT("Start-Up Options");
TABLE Transducer_not_connected = T_STARTUP_ENGLISH_TEXT("Transducer not connected");
TABLE WARNING = T_STARTUP_ENGLISH_TEXT("WARNING");
TABLE Disclaimer_Paragraph_4 = T_STARTUP_ENGLISH_TEXT(
    "Electronic charts are an aid to navigation, made to support the use of the official charts "
    "of the authorities, not to replace them. Only official charts and notices to mariners hold "
    "all the information needed for safe navigation.");
TABLE Disclaimer_Paragraph_5 = T_STARTUP_ENGLISH_TEXT(
    "This unit is an aid to navigation only. Its charts and data do not replace official charts, "
    "good seamanship or a proper lookout.");
// A macro, because both tables for the second paragraph are built from this wording. Changed here,
// their English entries stay equal to entry 0, which the comparison in s_pcText depends on.
#define T_STARTUP_PARAGRAPH_2_ENGLISH                                                            \
  "The skipper is responsible for the safe handling of the vessel at all times. Use this unit " \
  "together with careful observation, sound judgement and the official aids to navigation. By " \
  "pressing EXIT you accept that the maker is not liable for any loss or damage that results "  \
  "from its use."
TABLE Disclaimer_Paragraph_2 = T_STARTUP_ENGLISH_TEXT(T_STARTUP_PARAGRAPH_2_ENGLISH);
// The Japanese entry, big-endian 16-bit text: "This unit is an aid to navigation. For safe
// navigation always use it together with official charts and a proper lookout." Every other
// language has the English text.
#define T_STARTUP_JAPANESE_WARNING_2                                                              \
  "\x67\x2C\x6A\x5F\x30\x6F\x82\x2A\x6D\x77\x30\x6E\x88\xDC\x52\xA9\x88\xC5\x7F\x6E\x30\x67\x30" \
  "\x59\x30\x02\x5B\x89\x51\x68\x30\x6A\x82\x2A\x88\x4C\x30\x6E\x30\x5F\x30\x81\x30\x01\x5F\xC5" \
  "\x30\x5A\x51\x6C\x5F\x0F\x30\x6E\x6D\x77\x56\xF3\x30\x68\x90\x69\x52\x07\x30\x6A\x89\x8B\x5F" \
  "\x35\x30\x8A\x30\x92\x4F\x75\x75\x28\x30\x57\x30\x66\x30\x4F\x30\x60\x30\x55\x30\x44\x30\x02" \
  "\x00"
// The position of an entry is its language number: 9 + 9 + 3 + 1 English entries fill 0 to 21, so
// the Japanese text lands on 22. The literal's explicit zero byte and its built-in terminator
// together form the 16-bit zero that ends the text.
TABLE Japanese_Warning_2 = {
    T_STARTUP_TEXT9(T_STARTUP_PARAGRAPH_2_ENGLISH), T_STARTUP_TEXT9(T_STARTUP_PARAGRAPH_2_ENGLISH),
    T_STARTUP_TEXT3(T_STARTUP_PARAGRAPH_2_ENGLISH), T_STARTUP_PARAGRAPH_2_ENGLISH,
    T_STARTUP_JAPANESE_WARNING_2,  // 22 Japanese
    T_STARTUP_PARAGRAPH_2_ENGLISH, T_STARTUP_PARAGRAPH_2_ENGLISH, T_STARTUP_PARAGRAPH_2_ENGLISH,
    T_STARTUP_PARAGRAPH_2_ENGLISH};
TABLE Press_EXIT_to_continue = T_STARTUP_ENGLISH_TEXT("Press EXIT to continue");
TABLE MAC_Address = T_STARTUP_ENGLISH_TEXT("MAC Address");
TABLE IP_Address = T_STARTUP_ENGLISH_TEXT("IP Address");
TABLE Total_Time_LC = T_STARTUP_ENGLISH_TEXT("Total Time");
TABLE hrs = T_STARTUP_ENGLISH_TEXT("hrs");
TABLE Voltage = T_STARTUP_ENGLISH_TEXT("Voltage");
TABLE V = T_STARTUP_ENGLISH_TEXT("V");
TABLE Shoalcraft = T_STARTUP_ENGLISH_TEXT("Skerrymoor Basemap");
TABLE Software_Version_LC = T_STARTUP_ENGLISH_TEXT("Software Version");
TABLE Model_lc = T_STARTUP_ENGLISH_TEXT("Model");
TABLE Mid_Serial_Number = T_STARTUP_ENGLISH_TEXT("Serial Number");
TABLE Self_Test_LC = T_STARTUP_ENGLISH_TEXT("Self Test");
TABLE Passed_LC = T_STARTUP_ENGLISH_TEXT("Passed");
}  // namespace startup_draw_text

namespace {

using namespace startup_draw_text;

// ---- Colours (entries of the colour table)

constexpr U32 COLOR_OUTLINE = 32;           // black outlines
constexpr U32 COLOR_TEXT = 35;              // white text
constexpr U32 COLOR_WARNING = 36;           // red: "Transducer not connected" in the menu
constexpr U32 COLOR_LIGHT_EDGE = 236;       // light bevel edges, separators, leader lines
constexpr U32 COLOR_BODY = 237;             // dialog and menu body, highlighted row, panel
constexpr U32 COLOR_HEADER = 238;           // title bars, menu rows, disclaimer background
constexpr U32 COLOR_DARK_EDGE = 239;        // dark bevel edges, start-up menu background
constexpr U32 COLOR_AMBER = 241;            // selection frame, disclaimer frame and heading
// A colour value, not an entry number: it goes straight to the drawing calls and must not pass
// through s_colour, which would use it as an index.
constexpr COLOR COLOR_PERSONAL_TEXT = 0xFEC0;  // the owner's lines on the splash

// Looks the entry up at each call, so a changed table takes effect at the next draw. The index is
// not checked against the table's size.
COLOR s_colour(U32 u32Entry) { return gCOLOR_pcolColorTable[u32Entry]; }

// ---- Layout

// Splash.
constexpr S32 SPLASH_MODEL_NAME_Y = 251;
// The y axis of these screens points up: y 0 is the bottom edge, and a larger y is higher on the
// screen. A box is given by its lower left corner.
constexpr S32 SPLASH_MESSAGE_Y = 30;
constexpr S32 SPLASH_PERSONAL_CENTRE_Y = 152;
// Start-up menu.
constexpr S32 MENU_PROMPT_X = 384;
constexpr S32 MENU_PROMPT_ABOVE_BOTTOM = 93;
constexpr S32 MENU_CURSOR_KEY_X = 295;
constexpr S32 MENU_CURSOR_KEY_Y = 63;
constexpr S32 MENU_X = 378;
constexpr S32 MENU_TITLE_Y = 360;
constexpr S32 MENU_TITLE_HEIGHT = 40;
constexpr S32 MENU_WARNING_Y = 493;
constexpr S32 MENU_ROW_HEIGHT = 54;
constexpr S32 MENU_ROW_TEXT_UP = 32;
constexpr S32 MENU_ROW_TEXT_IN = 10;
constexpr int MENU_ROWS = 3;
// Lower edges of the rows, from the top row down, one row height apart. The first row touches the
// title box, since 306 + 54 = 360 = MENU_TITLE_Y, so a change of the row height or title position
// means changing these values too.
constexpr S32 MENU_ROW_Y[MENU_ROWS] = {306, 252, 198};
// Disclaimer.
constexpr S32 DISCLAIMER_WARNING_Y = 440;
constexpr S32 DISCLAIMER_PARAGRAPH_1_Y = 345;
// An upper edge, unlike the other disclaimer positions: this paragraph grows downwards from here,
// while the first one grows upwards from 345. More wrapped lines in either move them apart, not
// into each other.
constexpr S32 DISCLAIMER_PARAGRAPH_2_TOP = 244;
constexpr S32 DISCLAIMER_EXIT_Y = 30;
// Self-test view.
constexpr S32 SELF_TEST_TITLE_HEIGHT = 40;
constexpr S32 SELF_TEST_LABEL_IN = 28;
constexpr S32 SELF_TEST_LEADER_GAP = 6;

// The model ids with the splash texts.
constexpr U32 MODEL_SPLASH_A = 493;
constexpr U32 MODEL_SPLASH_B = 494;
// "SSTS" of the ice transducer, which needs no transducer message.
constexpr U32 ICE_TRANSDUCER = 27;

// ---- Text helpers

BOOLEAN s_bWide(void) { return U_WSTRING_bIsUnicodeLanguage(); }

// The font of a size: the Unicode face in the 16-bit languages, else the bold or regular face.
const FONT_DEF* s_pFont(U32 u32Size, bool bBold) {
  // The Unicode faces have a single weight here, so bBold has no effect in the 16-bit languages.
  // Any size other than 19 and 26 gives the size 17 face.
  const bool wide = s_bWide() != FALSE;
  switch (u32Size) {
    case 19:
      if (wide) return arialuni_size19_font_def_ptr;
      return bBold ? myriad_pro_bold_size19_font_def_ptr : myriad_pro_size19_font_def_ptr;
    case 26:
      if (wide) return arialuni_size26_font_def_ptr;
      return bBold ? myriad_pro_bold_size26_font_def_ptr : myriad_pro_size26_font_def_ptr;
    default:
      if (wide) return arialuni_size17_font_def_ptr;
      return bBold ? myriad_pro_bold_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
  }
}

// A text known to be 8-bit, widened in the 16-bit languages; bounded by the buffer and always
// ended by two zero bytes (the buffer holds at least 4 bytes).
void s_vNarrowToScreen(char* pcOut, U32 u32Bytes, const char* pcNarrow) {
  // Clearing the whole buffer and then writing at most u32Bytes - 2 is what ends the text: strncpy
  // adds no terminator when the source fills its limit. A null source leaves an empty text in
  // either form.
  memset(pcOut, 0, u32Bytes);
  if (pcNarrow == nullptr) return;
  if (s_bWide()) {
    U_WSTRING_vWidenNarrowText(pcOut, pcNarrow, u32Bytes - 2);
  } else {
    strncpy(pcOut, pcNarrow, u32Bytes - 2);
  }
}

// The current language's entry of a table in the current text form. An entry that is the
// English text (every language without a translation holds it) is widened in the 16-bit
// languages; any other entry of a 16-bit language is its translation, already 16-bit text.
const char* s_pcText(DB_TEXT_TABLE table, char* pcOut, U32 u32Bytes) {
  // A language number outside the table falls back to entry 0, the English text, instead of
  // reading past the array.
  const int nLanguage = nCurrentLanguage();
  const char* pcText = (nLanguage >= 0 && nLanguage < static_cast<int>(DB_LANGUAGE_COUNT)) ? table[nLanguage] : nullptr;
  // Three cases share the 8-bit path: no entry, an English entry, and any entry of an 8-bit
  // language. In the last case s_vNarrowToScreen copies the bytes without widening them, so an
  // 8-bit translation passes through unchanged.
  if (pcText == nullptr || strcmp(pcText, table[0]) == 0 || !s_bWide()) {
    s_vNarrowToScreen(pcOut, u32Bytes, pcText != nullptr ? pcText : table[0]);
    return pcOut;
  }
  memset(pcOut, 0, u32Bytes);
  // A real 16-bit translation is copied as it is; sending it through the widening helper would
  // treat each of its bytes as a character. The result lies in the caller's buffer, so a buffer
  // may be reused only after its text has been drawn.
  U_WSTRING_vw_strncpy(pcOut, pcText, u32Bytes - 2, FALSE);
  return pcOut;
}

// Appends a text of the current form to one built by the helpers above, within the buffer.
void s_vAppend(char* pcOut, U32 u32Bytes, const char* pcScreenText) {
  // The length is used as a byte offset in both text forms. The target must come from the helpers
  // above, because the append relies on the rest of the buffer being zero.
  const U32 u32Used = U_WSTRING_u32w_strlen(pcOut, FALSE);
  // Needs room for one 16-bit character and a 16-bit zero, else the append is dropped without
  // notice. With a buffer of 64 bytes and 60 used there are 4 left, which is just enough; with 61
  // used nothing is added.
  if (u32Used + 2 + 2 > u32Bytes) return;
  char acTail[T_STARTUP_SELF_TEST_TEXT_BYTES];
  const U32 u32Room = std::min<U32>(u32Bytes - u32Used, sizeof(acTail));
  // A copy bounded by the room left; the helpers terminate it.
  memset(acTail, 0, sizeof(acTail));
  U_WSTRING_vw_strncpy(acTail, pcScreenText, u32Room - 2, FALSE);
  // Copies the zero padding of acTail along with the text and stops two bytes short of the room,
  // so the last two bytes of the target keep their zeros. The test above makes the room at least
  // 4, so the subtraction cannot wrap.
  memcpy(pcOut + u32Used, acTail, u32Room - 2);
}

// The text is brought to the current form first, as 8-bit bytes appended to 16-bit text would be
// read in pairs as wrong characters.
void s_vAppendNarrow(char* pcOut, U32 u32Bytes, const char* pcNarrow) {
  char acWide[T_STARTUP_SELF_TEST_TEXT_BYTES];
  s_vNarrowToScreen(acWide, sizeof(acWide), pcNarrow);
  s_vAppend(pcOut, u32Bytes, acWide);
}

void s_vPut(BITMAP* pBitmap, S32 x, S32 y, COLOR colour, const FONT_DEF* pFont, const char* pcText) {
  POINT anchor = {x, y};
  G_STRING_vPut(pBitmap, colour, &anchor, pFont, pcText);
}

void s_vFill(BITMAP* pBitmap, COLOR colour, S32 x, S32 y, S32 w, S32 h) {
  // Sizes are computed by subtraction and can reach zero or less. Without this test the casts to
  // U32 would turn a negative size into a huge one.
  if (w <= 0 || h <= 0) return;
  POINT anchor = {x, y};
  G_BOX_vDrawFilled(pBitmap, colour, &anchor, static_cast<U32>(w), static_cast<U32>(h));
}

void s_vOutline(BITMAP* pBitmap, COLOR colour, S32 x, S32 y, S32 w, S32 h) {
  if (w <= 0 || h <= 0) return;
  POINT anchor = {x, y};
  G_BOX_vDraw(pBitmap, colour, &anchor, static_cast<U32>(w), static_cast<U32>(h));
}

void s_vLine(BITMAP* pBitmap, COLOR colour, S32 x0, S32 y0, S32 x1, S32 y1) {
  POINT a = {x0, y0};
  POINT b = {x1, y1};
  G_LINE_vDraw(pBitmap, colour, &a, &b);
}

// Passes no place for the valid flag, so callers learn only whether the fetch succeeded.
// s_vIpAddress needs that flag and calls the data store directly.
BOOLEAN s_bFetchU32(FOURCHARID fcid, U32* pu32Value) { return H_DATABASE_bFetchU32(fcid, pu32Value, nullptr, nullptr); }

// ---- Splash

// The owner's lines in 0xFEC0, centred, one font height apart, the block centred on y 152.
void s_vDrawPersonalLines(BITMAP* pBitmap, const FONT_DEF* pFont) {
  T_STARTUP_PERSONAL_LINE alines[T_STARTUP_PERSONAL_MAX_LINES];
  const U32 u32Lines = T_STARTUP_u32SplitPersonalText(s_personalString, T_STARTUP_PERSONAL_BYTES, alines);
  const S32 s32Height = static_cast<S32>(G_FONTS_u32GetHeight(pFont));
  const S32 s32Descender = static_cast<S32>(G_FONTS_u32GetDescenderHeight(pFont));
  // With two lines, a font height of 20 and a descender of 4, the top is 152 + 20 = 172. The loop
  // then puts the lines at y 156 and 136, and the block covers 132 to 172, centred on 152.
  const S32 s32Top = SPLASH_PERSONAL_CENTRE_Y + static_cast<S32>(u32Lines) * s32Height / 2;
  for (U32 k = 0; k < u32Lines; k++) {
    char acNarrow[T_STARTUP_PERSONAL_LINE_CHARS + 1] = {};
    // The splitter limits the length to T_STARTUP_PERSONAL_LINE_CHARS, so the extra zeroed byte
    // remains as the terminator.
    memcpy(acNarrow, alines[k].pcStart, alines[k].u32Length);
    // Two bytes for each character of a full line, and four more: the helper keeps two back from
    // its limit, so even a widened line of full length is not cut.
    char acText[2 * T_STARTUP_PERSONAL_LINE_CHARS + 4];
    s_vNarrowToScreen(acText, sizeof(acText), acNarrow);
    const S32 s32Width = static_cast<S32>(G_STRING_u32GetWidth(pFont, acText));
    const S32 y = s32Top - (static_cast<S32>(k) + 1) * s32Height + s32Descender;
    s_vPut(pBitmap, (pBitmap->pixels_wide - s32Width) / 2, y, COLOR_PERSONAL_TEXT, pFont, acText);
  }
}

// ---- Self-test rows

constexpr U32 ROW_BYTES = T_STARTUP_SELF_TEST_TEXT_BYTES;
// What the neighbours write into: generous for an address or a MAC text.
constexpr U32 NEIGHBOUR_TEXT_BYTES = 64;

// Writes the placeholder for a value that cannot be shown. pcValue must have ROW_BYTES bytes, as
// for the other row helpers below.
void s_vNoValue(char* pcValue) { s_vNarrowToScreen(pcValue, ROW_BYTES, T_STARTUP_NO_VALUE); }

void s_vIpAddress(char* pcValue) {
  char acAddress[NEIGHBOUR_TEXT_BYTES] = {};
  // With a fixed address the text comes from the data store, and only if the item exists and is
  // marked valid. With a dynamic one the Ethernet task is asked, and only once it reports an
  // address as ready. Each failure leaves acAddress empty, which leads to the placeholder below.
  if (!UNIT_SEAM(T_ETHERNET_bIsDynamic)()) {
    U32 u32Address = 0;
    BOOLEAN bValid = FALSE;
    // u32Address only serves the check: the formatter receives the item's name and not the value
    // fetched here.
    if (H_DATABASE_bFetchU32(FCID("SIPA"), &u32Address, &bValid, nullptr) && bValid) {
      T_STARTUP_EDIT_vFormatAddress(FCID("SIPA"), acAddress);
    }
  } else if (UNIT_SEAM(T_ETHERNET_bIsAddressReady)()) {
    if (!UNIT_SEAM(T_ETHERNET_vGetIPAddress)(acAddress)) acAddress[0] = '\0';
  }
  // The neighbours are not told the buffer's size, so the last byte is set to zero to bound the
  // reads that follow.
  acAddress[sizeof(acAddress) - 1] = '\0';
  if (acAddress[0] == '\0') {
    s_vNoValue(pcValue);
  } else {
    s_vNarrowToScreen(pcValue, ROW_BYTES, acAddress);
  }
}

void s_vVoltage(char* pcValue) {
  // The finite test is needed beside the range test, because a comparison with a NaN is false and
  // would let it through. fabs applies the limit to negative readings as well.
  float fVolts = 0.0f;
  // A voltage the readout cannot show (missing, not a number, absurdly large) shows no value.
  if (!H_DATABASE_bFetchFloat(FCID("IVLT"), &fVolts, nullptr, nullptr) || !std::isfinite(fVolts) ||
      std::fabs(fVolts) >= 10000.0f) {
    s_vNoValue(pcValue);
    return;
  }
  char acNumber[32];
  // One decimal and a trailing space that separates the unit: 12.64 gives "12.6 ", and the
  // appended unit makes it "12.6 V".
  snprintf(acNumber, sizeof(acNumber), "%0.1f ", static_cast<double>(fVolts));
  s_vNarrowToScreen(pcValue, ROW_BYTES, acNumber);
  char acUnit[ROW_BYTES];
  s_vAppend(pcValue, ROW_BYTES, s_pcText(V, acUnit, sizeof(acUnit)));
}

void s_vBaseMap(T_STARTUP_SELF_TEST_ROW* pRow) {
  s_pcText(Shoalcraft, pRow->acLabel, ROW_BYTES);
  const U32 u32Version = UNIT_SEAM(U_CHART_GENERIC_u32GetRavickDataVersionNumber)("/usr/tolvin");
  // Only a version of 2 or more is added to the label, so 2 gives the name followed by " 2 ". For
  // 0 and 1 the label is the bare name.
  if (u32Version >= 2) {
    char acVersion[24];
    snprintf(acVersion, sizeof(acVersion), " %d ", static_cast<int>(u32Version));
    s_vAppendNarrow(pRow->acLabel, ROW_BYTES, acVersion);
  }
  const char* pcNumber = UNIT_SEAM(U_CHART_GENERIC_pcGetRavickDataCurrentSoftwareNumber)();
  // The zeroed buffer and the limit of one byte less keep the copy terminated. A null pointer and
  // an empty number both end up as "----".
  char acNumber[NEIGHBOUR_TEXT_BYTES] = {};
  if (pcNumber != nullptr) strncpy(acNumber, pcNumber, sizeof(acNumber) - 1);
  s_vNarrowToScreen(pRow->acValue, ROW_BYTES, acNumber[0] != '\0' ? acNumber : "----");
}

void s_vSoftwareVersion(char* pcValue) {
  const VERSION_INFO* pVersion = VERSION_pversion_infoGetCurrentVersion();
  // The record's text is already in the current text form; its field may be full.
  char acVersion[sizeof(pVersion->version) + 2] = {};
  // The two extra zero bytes of acVersion end the text in either form when the record's field is
  // filled to its last byte. Copying the text straight from the record could run past the field.
  memcpy(acVersion, pVersion->version, sizeof(pVersion->version));
  memset(pcValue, 0, ROW_BYTES);
  // The limit is the size of acVersion and not ROW_BYTES, so a longer version field needs rows
  // that are at least two bytes larger than the field.
  U_WSTRING_vw_strncpy(pcValue, acVersion, sizeof(acVersion), FALSE);
}

void s_vModel(char* pcValue) {
  U32 u32Model = 0;
  if (!s_bFetchU32(FCID("SMDL"), &u32Model)) {
    s_vNoValue(pcValue);
    return;
  }
  // The model text is 8-bit, so it goes through the helper, which also turns a null result into an
  // empty value.
  s_vNarrowToScreen(pcValue, ROW_BYTES, MODEL_pcFetchModelText(u32Model));
}

// "%05d%02d%04d" of "SEDU", "SEIU", "SENU"; no number while "SEDU" is missing or while any of
// the three still holds the 0xFFFFFFFF of a unit that has not been serialised.
void s_vSerialNumber(char* pcValue) {
  U32 u32Date = 0, u32Index = 0, u32Number = 0;
  if (!s_bFetchU32(FCID("SEDU"), &u32Date)) {
    s_vNoValue(pcValue);
    return;
  }
  // Only "SEDU" decides whether there is a number at all. The results of these two fetches are not
  // checked; their variables start at 0.
  s_bFetchU32(FCID("SEIU"), &u32Index);
  s_bFetchU32(FCID("SENU"), &u32Number);
  constexpr U32 UNSERIALISED = 0xFFFFFFFFu;
  // Tested before formatting, because the cast to int would print the marker as -1 inside the
  // number.
  if (u32Date == UNSERIALISED || u32Index == UNSERIALISED || u32Number == UNSERIALISED) {
    s_vNoValue(pcValue);
    return;
  }
  char acSerial[48];
  // The parts are padded with zeros, so they can be told apart by position: 24123, 5 and 42 give
  // "24123050042". A part wider than its field is not cut and makes the text longer.
  snprintf(acSerial, sizeof(acSerial), "%05d%02d%04d", static_cast<int>(u32Date), static_cast<int>(u32Index),
           static_cast<int>(u32Number));
  s_vNarrowToScreen(pcValue, ROW_BYTES, acSerial);
}

}  // namespace

// ---- Text builders

U32 T_STARTUP_u32SplitPersonalText(const char* pcText, U32 u32Bytes,
                                   T_STARTUP_PERSONAL_LINE alines[T_STARTUP_PERSONAL_MAX_LINES]) {
  // Returns pointers into pcText and copies nothing, so the lines are valid only as long as that
  // text is, and they are not terminated: use them with their length.
  if (pcText == nullptr || u32Bytes == 0) return 0;
  const char* pcEnd = static_cast<const char*>(memchr(pcText, '\0', u32Bytes));
  // A text that fills its buffer without a zero byte ends at the buffer's end, so the scan stays
  // within u32Bytes.
  if (pcEnd == nullptr) pcEnd = pcText + u32Bytes;
  // Without this test an empty text would count as one empty line.
  if (pcEnd == pcText) return 0;
  U32 u32Lines = 0;
  const char* pcLine = pcText;
  while (u32Lines < T_STARTUP_PERSONAL_MAX_LINES) {
    // Separators side by side give empty lines that still take their place: "A", 0x03, 0x03, "B"
    // yields "A", an empty line and "B". A separator at the very end adds an empty last line.
    // Whatever follows the fourth line is dropped.
    const char* pcStop = static_cast<const char*>(memchr(pcLine, T_STARTUP_PERSONAL_SEPARATOR, pcEnd - pcLine));
    if (pcStop == nullptr) pcStop = pcEnd;
    alines[u32Lines].pcStart = pcLine;
    // A line that is too long is cut here, but the next one starts after the separator, so the cut
    // part does not flow over into it.
    alines[u32Lines].u32Length = std::min<U32>(static_cast<U32>(pcStop - pcLine), T_STARTUP_PERSONAL_LINE_CHARS);
    u32Lines++;
    if (pcStop == pcEnd) break;
    pcLine = pcStop + 1;
  }
  return u32Lines;
}

void T_STARTUP_vFormatBurnInText(char acText[T_STARTUP_BURN_IN_TEXT_BYTES], const char* pcFlashState,
                                 BOOLEAN bClockRuns, S64 s64ElapsedSeconds) {
  char acTime[32] = "";
  if (bClockRuns) {
    // The elapsed time comes from the wall clock and is negative if the clock was set back; that
    // shows as zero. The upper limit also bounds the hours before the cast to int.
    const S64 s64Seconds = std::clamp<S64>(s64ElapsedSeconds, 0, T_STARTUP_BURN_IN_MAX_SECONDS);
    // Hours are not wrapped into days. For 3725 seconds the text is " 01:02:05 "; its leading
    // space separates it from the flash state.
    snprintf(acTime, sizeof(acTime), " %02d:%02d:%02d ", static_cast<int>(s64Seconds / 3600),
             static_cast<int>(s64Seconds / 60 % 60), static_cast<int>(s64Seconds % 60));
  }
  snprintf(acText, T_STARTUP_BURN_IN_TEXT_BYTES, "Burn-In %s%s", pcFlashState != nullptr ? pcFlashState : "",
           acTime);
}

// Fills the rows in display order: the index decides the position in T_STARTUP_vDrawSelfTestView.
// Each row gets a label and a value in the current text form, with values read afresh from the
// data store and the neighbours at each call.
void T_STARTUP_vBuildSelfTestRows(T_STARTUP_SELF_TEST_ROW arows[T_STARTUP_SELF_TEST_ROWS]) {
  memset(arows, 0, sizeof(T_STARTUP_SELF_TEST_ROW) * T_STARTUP_SELF_TEST_ROWS);

  s_pcText(MAC_Address, arows[0].acLabel, ROW_BYTES);
  char acMac[NEIGHBOUR_TEXT_BYTES] = {};
  T_STARTUP_EDIT_vFormatMACAddress(acMac);
  // The formatter is not told the buffer's size, so the last byte is forced to zero before the
  // text is read.
  acMac[sizeof(acMac) - 1] = '\0';
  s_vNarrowToScreen(arows[0].acValue, ROW_BYTES, acMac);

  s_pcText(IP_Address, arows[1].acLabel, ROW_BYTES);
  s_vIpAddress(arows[1].acValue);

  s_pcText(Total_Time_LC, arows[2].acLabel, ROW_BYTES);
  U32 u32Seconds = 0;
  // The result is not checked, as the variable starts at 0. The division below drops the part of
  // an hour: 7199 seconds count as 1 hour.
  s_bFetchU32(FCID("SAGE"), &u32Seconds);
  char acHours[24];
  snprintf(acHours, sizeof(acHours), "%d ", static_cast<int>(u32Seconds / 3600));
  s_vNarrowToScreen(arows[2].acValue, ROW_BYTES, acHours);
  char acUnit[ROW_BYTES];
  s_vAppend(arows[2].acValue, ROW_BYTES, s_pcText(hrs, acUnit, sizeof(acUnit)));

  s_pcText(Voltage, arows[3].acLabel, ROW_BYTES);
  s_vVoltage(arows[3].acValue);

  s_vBaseMap(&arows[4]);

  s_pcText(Software_Version_LC, arows[5].acLabel, ROW_BYTES);
  s_vSoftwareVersion(arows[5].acValue);

  s_pcText(Model_lc, arows[6].acLabel, ROW_BYTES);
  s_vModel(arows[6].acValue);

  s_pcText(Mid_Serial_Number, arows[7].acLabel, ROW_BYTES);
  s_vSerialNumber(arows[7].acValue);

  s_pcText(Self_Test_LC, arows[8].acLabel, ROW_BYTES);
  s_pcText(Passed_LC, arows[8].acValue, ROW_BYTES);
}

// ---- The screens

void T_STARTUP_vDisplaySplashScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  // The picture goes first and everything else is drawn over it. Each later return therefore
  // leaves a usable splash: the picture alone while the language or model is missing, or for any
  // model other than the two listed.
  if (pBitmap == nullptr) return;
  const POINT origin = {0, 0};
  G_IMAGE32_vPut(pBitmap, &Startup_Picture, &origin);

  U32 u32Language = 0, u32Model = 0;
  if (!s_bFetchU32(FCID("SLNG"), &u32Language) || !s_bFetchU32(FCID("SMDL"), &u32Model)) return;
  if (u32Model != MODEL_SPLASH_A && u32Model != MODEL_SPLASH_B) return;

  const POINT namePoint = {(pBitmap->pixels_wide - Startup_ModelName_icon.nWidth) / 2, SPLASH_MODEL_NAME_Y};
  G_ICON_vPut(pBitmap, &Startup_ModelName_icon, &namePoint);

  const FONT_DEF* pFont = s_pFont(17, true);
  // Stays 0 when the prompt is not drawn, and then the "B" further down drops into the prompt's
  // place.
  U32 u32BlockHeight = 0;
  if (s_bDisplayFullSplashScreen.load()) {
    char acText[ROW_BYTES];
    s_pcText(Press_MENU_for_Startup_Options, acText, sizeof(acText));
    const POINT anchor = {0, SPLASH_MESSAGE_Y};
    // The block grows upwards from its anchor and returns its height, which is what allows another
    // text to be placed right above it.
    u32BlockHeight = UNIT_SEAM(U_DIALOG_u32DrawMessageBlock)(
        pBitmap, acText, pFont, 0, JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, &anchor,
        static_cast<U32>(pBitmap->pixels_wide), s_colour(COLOR_BODY), s_colour(COLOR_TEXT));
    // s_vDrawPersonalLines reads the shared owner's text without any check of its own, so the
    // loaded flag has to be tested first.
    if (s_bPersonalStringLoaded.load()) s_vDrawPersonalLines(pBitmap, pFont);
  }
  if (MODEL_bInternationalModel2()) {
    char acB[8];
    s_vNarrowToScreen(acB, sizeof(acB), "B");
    const S32 s32Width = static_cast<S32>(G_STRING_u32GetWidth(pFont, acB));
    // The clip edge is the last visible pixel, hence the + 1: with a right edge of 799 and a width
    // of 10 the letter starts at 790 and ends at 799. With a prompt 24 high it stands at y 55,
    // without one at y 31.
    s_vPut(pBitmap, pBitmap->s32ClipRight + 1 - s32Width, SPLASH_MESSAGE_Y + static_cast<S32>(u32BlockHeight) + 1,
           s_colour(COLOR_TEXT), pFont, acB);
  }
}

// Covers the whole bitmap and redraws the menu from the shared state: s_s32MenuLine selects the
// highlighted row and s_bTransducerConnected decides on the warning. It changes neither.
void T_STARTUP_vDisplayStartupMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  if (pBitmap == nullptr) return;
  s_vFill(pBitmap, s_colour(COLOR_DARK_EDGE), 0, 0, pBitmap->pixels_wide, pBitmap->pixels_high);

  const FONT_DEF* pBold = s_pFont(17, true);
  const FONT_DEF* pRegular = s_pFont(17, false);
  char acText[ROW_BYTES];
  // The prompt is placed from the window's lower clip edge; without a window specification the
  // bitmap's own edge is used.
  const S32 s32ClipBottom = (pSpec != nullptr) ? pSpec->drawWindow.s32ClipBottom : pBitmap->s32ClipBottom;
  s_vPut(pBitmap, MENU_PROMPT_X, s32ClipBottom + MENU_PROMPT_ABOVE_BOTTOM, s_colour(COLOR_TEXT), pBold,
         s_pcText(Press_Right_Cursor_Arrow_to_Select, acText, sizeof(acText)));
  const POINT keyPoint = {MENU_CURSOR_KEY_X, MENU_CURSOR_KEY_Y};
  G_ICON_vPut(pBitmap, &Startup_CursorKey_icon, &keyPoint);

  // The width: 1.5 times the widest row text and 72, at most the bitmap's width.
  DB_TEXT_TABLE aRows[MENU_ROWS] = {menu_text::Normal, menu_text::Simulator, menu_text::System_Status};
  // All row texts are built before anything is drawn, since the widest one sets the width of the
  // title box as well. They are kept for the drawing loop.
  char aacRows[MENU_ROWS][ROW_BYTES];
  U32 u32Widest = 0;
  for (int i = 0; i < MENU_ROWS; i++) {
    s_pcText(aRows[i], aacRows[i], ROW_BYTES);
    u32Widest = std::max(u32Widest, G_STRING_u32GetWidth(pRegular, aacRows[i]));
  }
  // A widest text of 120 pixels gives 120 * 3 / 2 + 72 = 252. The multiplication comes first,
  // because 3 / 2 alone would be 1 in integer arithmetic.
  const S32 s32Width = std::min<S32>(static_cast<S32>(u32Widest * 3 / 2 + 72), pBitmap->pixels_wide);

  // The bevelled title box: black outline, light top and left edges, dark bottom and right.
  const S32 x = MENU_X;
  const S32 y = MENU_TITLE_Y;
  const S32 h = MENU_TITLE_HEIGHT;
  s_vFill(pBitmap, s_colour(COLOR_HEADER), x + 1, y + 1, s32Width - 2, h - 2);
  s_vOutline(pBitmap, s_colour(COLOR_OUTLINE), x, y, s32Width, h);
  s_vLine(pBitmap, s_colour(COLOR_LIGHT_EDGE), x + 1, y + h - 2, x + s32Width - 2, y + h - 2);
  s_vLine(pBitmap, s_colour(COLOR_LIGHT_EDGE), x + 1, y + 1, x + 1, y + h - 2);
  // The dark edges start one pixel in from the left and end one pixel below the top, so the
  // corners they share with the light edges, drawn before them, stay light.
  s_vLine(pBitmap, s_colour(COLOR_DARK_EDGE), x + 2, y + 1, x + s32Width - 2, y + 1);
  s_vLine(pBitmap, s_colour(COLOR_DARK_EDGE), x + s32Width - 2, y + 1, x + s32Width - 2, y + h - 3);
  s_vPut(pBitmap, x + 9, y + 12, s_colour(COLOR_TEXT), pBold, s_pcText(Start_Up_Options, acText, sizeof(acText)));

  U32 u32Transducer = 0;
  // A missing "SSTS" counts as an ordinary transducer, so the warning stays possible while the
  // type is unknown.
  const BOOLEAN bIceTransducer = s_bFetchU32(FCID("SSTS"), &u32Transducer) && u32Transducer == ICE_TRANSDUCER;
  if (!s_bTransducerConnected.load() && !bIceTransducer) {
    s_vPut(pBitmap, MENU_X, MENU_WARNING_Y, s_colour(COLOR_WARNING), pBold,
           s_pcText(Transducer_not_connected, acText, sizeof(acText)));
  }

  // The rows under the title box; the highlighted one in a filled box with three amber
  // outlines and the action arrow, the others over a separator line.
  const S32 s32Line = s_s32MenuLine.load();
  const S32 s32Bottom = MENU_ROW_Y[MENU_ROWS - 1];
  // One background for all rows, from the lowest row up to the title box: 360 - 198 = 162, three
  // rows of 54. The last entry of MENU_ROW_Y must stay the lowest one.
  s_vFill(pBitmap, s_colour(COLOR_HEADER), x, s32Bottom, s32Width, MENU_TITLE_Y - s32Bottom);
  for (int i = 0; i < MENU_ROWS; i++) {
    const S32 yr = MENU_ROW_Y[i];
    // The menu line is read once before the loop, so a key press during the drawing cannot
    // highlight two rows. A value outside 0 to 2 highlights none.
    if (i == s32Line) {
      s_vFill(pBitmap, s_colour(COLOR_BODY), x + 3, yr + 3, s32Width - 6, MENU_ROW_HEIGHT - 6);
      // Each outline lies one pixel inside the one before, giving a frame three pixels thick that
      // meets the fill, which starts three pixels in.
      for (S32 k = 0; k < 3; k++) {
        s_vOutline(pBitmap, s_colour(COLOR_AMBER), x + k, yr + k, s32Width - 2 * k, MENU_ROW_HEIGHT - 2 * k);
      }
      const POINT arrow = {x, yr + (MENU_ROW_HEIGHT - Yv_Torva_Action_Arrow.nHeight) / 2};
      UNIT_SEAM(U_MENU_vDrawControlAction)(pBitmap, arrow, 0, static_cast<U32>(s32Width - 8), MENU_ROW_HEIGHT);
    } else {
      s_vLine(pBitmap, s_colour(COLOR_LIGHT_EDGE), x + 1, yr, x + s32Width - 2, yr);
    }
    // Drawn after the highlight, which would otherwise cover the text.
    s_vPut(pBitmap, x + MENU_ROW_TEXT_IN, yr + MENU_ROW_TEXT_UP, s_colour(COLOR_TEXT), pRegular, aacRows[i]);
  }
}

void T_STARTUP_vDisplayDisclaimer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  const S32 W = pBitmap->pixels_wide;
  const S32 H = pBitmap->pixels_high;
  s_vFill(pBitmap, s_colour(COLOR_HEADER), 0, 0, W, H);
  // Once the disclaimer is finished only the plain background is drawn, so a last call of this
  // layer shows no old text.
  if (s_eDisclaimerState.load() == DISCLAIMER_FINISHED) return;

  const bool bWide = s_bWide() != FALSE;
  const S32 s32Inset = bWide ? 20 : 10;
  POINT corner = {0, 0};
  G_BOX_vDrawRounded(pBitmap, s_colour(COLOR_AMBER), &corner, static_cast<U32>(W), static_cast<U32>(H), 12);
  corner = {s32Inset, s32Inset};
  G_BOX_vDrawRounded(pBitmap, s_colour(COLOR_LIGHT_EDGE), &corner, static_cast<U32>(W - 2 * s32Inset),
                     static_cast<U32>(H - 2 * s32Inset), 8);

  const U32 u32HeadingWidth = static_cast<U32>(W - (bWide ? 80 : 40));
  const U32 u32ParagraphWidth = static_cast<U32>(W - (bWide ? 120 : 60));
  // The widths leave equal margins: 40 for the heading and 60 for the paragraphs in the 16-bit
  // languages, 20 and 30 in the others. All of these lie inside the inner frame, whose inset is 20
  // or 10.
  const S32 xHeading = (W - static_cast<S32>(u32HeadingWidth)) / 2;
  const S32 xParagraph = (W - static_cast<S32>(u32ParagraphWidth)) / 2;
  const COLOR back = s_colour(COLOR_HEADER);
  // The paragraphs are long: room for about 500 characters of 16-bit text.
  char acText[1024];

  POINT anchor = {xHeading, DISCLAIMER_WARNING_Y};
  // acText serves all four blocks in turn. Each block must be drawn before the next s_pcText call
  // overwrites the buffer.
  UNIT_SEAM(U_DIALOG_u32DrawMessageBlock)(pBitmap, s_pcText(WARNING, acText, sizeof(acText)), s_pFont(26, true), 0,
                                          JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, &anchor, u32HeadingWidth, back,
                                          s_colour(COLOR_AMBER));

  DB_TEXT_TABLE first = MODEL_bDomesticModel() ? Disclaimer_Paragraph_5 : Disclaimer_Paragraph_4;
  anchor = {xParagraph, DISCLAIMER_PARAGRAPH_1_Y};
  UNIT_SEAM(U_DIALOG_u32DrawMessageBlock)(pBitmap, s_pcText(first, acText, sizeof(acText)), s_pFont(17, false), 0,
                                          JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, &anchor, u32ParagraphWidth,
                                          back, s_colour(COLOR_TEXT));

  // The second paragraph hangs from y 244: its wrapped lines end there at the top.
  DB_TEXT_TABLE second = (nCurrentLanguage() == LANGUAGE_JAPANESE) ? Japanese_Warning_2 : Disclaimer_Paragraph_2;
  // The Japanese table differs from the general one only in entry 22. If the language changes
  // between the choice of the table and the lookup, the text is still a complete English
  // paragraph.
  anchor = {xParagraph, DISCLAIMER_PARAGRAPH_2_TOP};
  UNIT_SEAM(U_DIALOG_u32DrawMessageBlock)(pBitmap, s_pcText(second, acText, sizeof(acText)), s_pFont(17, false), 0,
                                          JUSTIFICATION_CENTER, JUSTIFICATION_TOP, &anchor, u32ParagraphWidth, back,
                                          s_colour(COLOR_TEXT));

  anchor = {xHeading, DISCLAIMER_EXIT_Y};
  UNIT_SEAM(U_DIALOG_u32DrawMessageBlock)(pBitmap, s_pcText(Press_EXIT_to_continue, acText, sizeof(acText)),
                                          s_pFont(19, true), 0, JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, &anchor,
                                          u32HeadingWidth, back, s_colour(COLOR_TEXT));
}

// One layer with two uses: outside the burn-in state it shows the transducer alarm, and in that
// state the burn-in text with the flash state and the running time.
void T_STARTUP_vDrawTransducerNotDetected(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  if (s_eState.load() != STATE_BURN_IN) {
    char acText[ROW_BYTES];
    UNIT_SEAM(U_DIALOG_vDrawDialogAlarm)(pBitmap, s_pcText(Transducer_not_connected, acText, sizeof(acText)));
    return;
  }
  // Read once into a local, so the test for 0 and the subtraction use the same start. A second
  // read could find the clock stopped in between and count from 0.
  const time_t tStart = s_tBurnInTimerStart.load();
  const BOOLEAN bClockRuns = tStart != 0 ? TRUE : FALSE;
  const S64 s64Elapsed = bClockRuns ? static_cast<S64>(time(nullptr) - tStart) : 0;
  char acNarrow[T_STARTUP_BURN_IN_TEXT_BYTES];
  T_STARTUP_vFormatBurnInText(acNarrow, U_MOVINAND_pcGetMovinandStateText(U_MOVINAND_eGetMovinandState(0)), bClockRuns, s64Elapsed);
  // Twice the narrow size for the widened characters, and two bytes that the helper keeps for the
  // terminator.
  char acText[2 * T_STARTUP_BURN_IN_TEXT_BYTES + 2];
  s_vNarrowToScreen(acText, sizeof(acText), acNarrow);
  // Until the system has started the dialog is centred with the screen variant of the
  // justification, afterwards with the ordinary one.
  UNIT_SEAM(U_DIALOG_vDrawDialog)(pBitmap, acText, s_pFont(19, true), nullptr, nullptr, JUSTIFICATION_CENTER,
                                  s_bSystemStarted.load() ? JUSTIFICATION_CENTER : JUSTIFICATION_SCREEN_CENTER);
}

void T_STARTUP_vDrawSelfTestView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  const S32 W = pBitmap->pixels_wide;
  const S32 H = pBitmap->pixels_high;
  s_vFill(pBitmap, s_colour(COLOR_BODY), 0, 0, W, H);

  // Limiting the origin to W - 1 keeps the panel at least one pixel wide when the info view
  // reports an origin beyond the bitmap. The inner frame, two pixels narrower, is then skipped by
  // s_vOutline.
  const S32 x0 = std::min<S32>(static_cast<S32>(UNIT_SEAM(T_INFO_u32XOrigin)()), W - 1);
  const S32 s32PanelWidth = W - x0;
  // The title bar across the top of the panel, then the panel's frame around everything.
  s_vFill(pBitmap, s_colour(COLOR_HEADER), x0, H - SELF_TEST_TITLE_HEIGHT, s32PanelWidth, SELF_TEST_TITLE_HEIGHT);
  s_vLine(pBitmap, s_colour(COLOR_LIGHT_EDGE), x0 + 1, H - SELF_TEST_TITLE_HEIGHT - 1, W - 2,
          H - SELF_TEST_TITLE_HEIGHT - 1);
  // The frames come after the title bar, which reaches the panel's edges and would otherwise paint
  // over them.
  s_vOutline(pBitmap, s_colour(COLOR_OUTLINE), x0, 0, s32PanelWidth, H);
  s_vOutline(pBitmap, s_colour(COLOR_LIGHT_EDGE), x0 + 1, 1, s32PanelWidth - 2, H - 2);

  char acTitle[ROW_BYTES];
  const FONT_DEF* pTitleFont = s_pFont(19, true);
  s_pcText(menu_text::System_Status, acTitle, sizeof(acTitle));
  const S32 s32TitleWidth = static_cast<S32>(G_STRING_u32GetWidth(pTitleFont, acTitle));
  s_vPut(pBitmap, x0 + (s32PanelWidth - s32TitleWidth) / 2, H - SELF_TEST_TITLE_HEIGHT + 12, s_colour(COLOR_TEXT),
         pTitleFont, acTitle);

  // Static, so the table takes no stack space, but two draws must not run at the same time. The
  // builder clears and refills it on each call, so nothing carries over from the last draw.
  static T_STARTUP_SELF_TEST_ROW s_arows[T_STARTUP_SELF_TEST_ROWS];
  T_STARTUP_vBuildSelfTestRows(s_arows);
  const FONT_DEF* pLabelFont = s_pFont(17, false);
  const FONT_DEF* pValueFont = s_pFont(17, true);
  for (int k = 0; k < T_STARTUP_SELF_TEST_ROWS; k++) {
    const S32 y = T_STARTUP_SELF_TEST_FIRST_ROW_Y + k * T_STARTUP_SELF_TEST_ROW_STEP;
    const S32 xLabel = x0 + SELF_TEST_LABEL_IN;
    const S32 s32LabelWidth = static_cast<S32>(G_STRING_u32GetWidth(pLabelFont, s_arows[k].acLabel));
    const S32 s32ValueWidth = static_cast<S32>(G_STRING_u32GetWidth(pValueFont, s_arows[k].acValue));
    // Values are aligned at a fixed right edge of the bitmap that does not move with x0, while the
    // labels do. A panel origin further right therefore shortens the leader line.
    const S32 xValue = T_STARTUP_SELF_TEST_VALUE_RIGHT - s32ValueWidth;
    s_vPut(pBitmap, xLabel, y, s_colour(COLOR_TEXT), pLabelFont, s_arows[k].acLabel);
    const S32 xLeaderStart = xLabel + s32LabelWidth + SELF_TEST_LEADER_GAP;
    const S32 xLeaderEnd = xValue - SELF_TEST_LEADER_GAP;
    // The leader fills the space between label and value with a gap of 6 on both sides. When the
    // two texts come too close it is left out, as its end would lie before its start.
    if (xLeaderEnd > xLeaderStart) {
      POINT start = {xLeaderStart, y};
      POINT end = {xLeaderEnd, y};
      G_LINE_vDrawPatterned(pBitmap, s_colour(COLOR_LIGHT_EDGE), &start, &end, 0xAAAA);
    }
    s_vPut(pBitmap, xValue, y, s_colour(COLOR_TEXT), pValueFont, s_arows[k].acValue);
  }
}
