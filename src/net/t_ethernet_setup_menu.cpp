/*
 * Draws the network source setup panel and keeps its layout: a title bar, a row of tabs and, below
 * them, either a list of sources with check boxes or the status table. Opening the menu registers
 * the draw function as a layer; each draw first fixes position and height, then paints frame,
 * tabs, table and highlight in that order, because later parts cover earlier ones. Column edges
 * are shared file state: text too wide for its column pushes them right, and they stay there until
 * the layout reset. Coordinates grow upwards, so rows are placed by counting down from the panel's
 * top.
 */
#include "net/t_ethernet_setup_menu.h"

#include <algorithm>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/store/h_language.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_truetype.h"
#include "gfx/icons_generated.h"
#include "net/t_ethernet.h"
#include "net/t_ethernet_menu.h"
#include "net/net_seams.h"
#include "net/t_ethernet_sources.h"
#include "core/net/net_source_type.h"
#include "sonar/frontend/s_transducer.h"
#include "ui/info/t_info_box.h"
#include "ui/menu/t_menu_draw.h"
#include "ui/menu/u_menu_controls.h"
#include "gfx/text/u_wstring.h"

namespace eth_setup_text {
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Status = U_WSTRING_ENGLISH_TEXTS("Status");
TABLE Tab_2D = U_WSTRING_ENGLISH_TEXTS("2D");
TABLE Tab_DI = U_WSTRING_ENGLISH_TEXTS("DI");
TABLE Tab_SI = U_WSTRING_ENGLISH_TEXTS("SI");
TABLE Tab_360 = U_WSTRING_ENGLISH_TEXTS("360");
TABLE Tab_T1 = U_WSTRING_ENGLISH_TEXTS("T1");
TABLE Tab_T2 = U_WSTRING_ENGLISH_TEXTS("T2");
TABLE Tab_T3 = U_WSTRING_ENGLISH_TEXTS("T3");
TABLE Tab_T4 = U_WSTRING_ENGLISH_TEXTS("T4");
TABLE Tab_GPS = U_WSTRING_ENGLISH_TEXTS("GPS");
TABLE Temp_1 = U_WSTRING_ENGLISH_TEXTS("Temp.1");
TABLE Temp_2 = U_WSTRING_ENGLISH_TEXTS("Temp.2");
TABLE Temp_3 = U_WSTRING_ENGLISH_TEXTS("Temp.3");
TABLE Temp_4 = U_WSTRING_ENGLISH_TEXTS("Temp.4");
TABLE Sonar = U_WSTRING_ENGLISH_TEXTS("Sonar");
TABLE Adv = U_WSTRING_ENGLISH_TEXTS("Adv.");
TABLE Name = U_WSTRING_ENGLISH_TEXTS("Name");
TABLE Model = U_WSTRING_ENGLISH_TEXTS("Model");
TABLE Source = U_WSTRING_ENGLISH_TEXTS("Source");
TABLE Type = U_WSTRING_ENGLISH_TEXTS("Type");
TABLE Fix = U_WSTRING_ENGLISH_TEXTS("Fix");
}  // namespace eth_setup_text

namespace {

using namespace eth_setup_text;

// Holds RES_NET_DIALOG for the scope it is declared in, so early returns release it too. The
// menu's draw function takes it and then calls table and highlight functions that take it again,
// so the mutex has to let its owner enter repeatedly. Copying is deleted because a copy would
// unlock a second time.
struct Lock {
  Lock() { L_MUTEX_LockWait(RES_NET_DIALOG); }
  ~Lock() { L_MUTEX_Unlock(RES_NET_DIALOG); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

constexpr S32 PANEL_WIDTH = 640;
constexpr S32 TITLE_BOX_Y = 560;
constexpr S32 ROW_HEIGHT = 54;
// The check box column is the last 64 pixels of the panel, from 576 to 640.
constexpr S32 CHECK_X = 576;
// The CLR_ values are indexes into gCOLOR_pcolColorTable, not colours; s_color turns them into a
// COLOR at each draw.
constexpr U32 CLR_GREYED = 32;
constexpr U32 CLR_TEXT = 35;
constexpr U32 CLR_FOCUS = 241;
constexpr U32 CLR_MENU = 237;
constexpr U32 CLR_BODY = 236;
constexpr U32 CLR_TAB = 234;
constexpr U32 CLR_FRAME = 238;

// Indexed by tab number: 0-3 sonar, 4-7 temperature, 8 GPS, 9 status. The order must match the tab
// numbers used in the rest of the code.
const char* const* const s_apShortLabels[10] = {Tab_2D, Tab_DI, Tab_SI, Tab_360, Tab_T1,
                                                Tab_T2, Tab_T3, Tab_T4, Tab_GPS, Status};
const char* const* const s_apLongTemp[4] = {Temp_1, Temp_2, Temp_3, Temp_4};
const char* const* const s_apStatusRows[9] = {Sonar, Adv, Adv, Tab_360, Temp_1, Temp_2, Temp_3, Temp_4, Tab_GPS};

// Anchor and height are recomputed by every menu draw; the values here only serve a layout query
// made before the first one. The anchor is the panel's lower edge.
S32 s_s32EthMenuAnchorY = 48;
S32 s_s32EthMenuHeight = 514;
S32 s_s32TitleBoxAnchorY = TITLE_BOX_Y;
// Right edges of the table columns, relative to the panel's left side. Drawing may increase them,
// and T_ETHERNET_vResetSetupLayout repeats these same starting values, so change both places
// together.
S32 s_s32SonarTabOffset1 = 144, s_s32SonarTabOffset2 = 276, s_s32SonarTabOffset3 = 425;
S32 s_s32TmpTabOffset1 = 144, s_s32TmpTabOffset2 = 276;
S32 s_s32GpsTabOffset1 = 144, s_s32GpsTabOffset2 = 276, s_s32GpsTabOffset3 = 425, s_s32GpsTabOffset4 = 576;
BOOLEAN s_bScroll = FALSE;
S32 s_s32FooterOffset = 22;
S32 s_s32X0 = 0;
constexpr U8 s_u8StatusTotalItems = 9;

// A language index outside the table, or a language without a text, falls back to entry 0, so that
// entry must not be null.
const char* s_pcText(const char* const* table) {
  const int lang = nCurrentLanguage();
  const char* text = lang >= 0 && lang < static_cast<int>(DB_LANGUAGE_COUNT) ? table[lang] : nullptr;
  return text != nullptr ? text : table[0];
}

COLOR s_color(U32 entry) { return gCOLOR_pcolColorTable[entry]; }

const FONT_DEF* s_font(U32 size, BOOLEAN bold) { return U_MENU_pFont(size, bold); }

S32 s_width(const char* text, const FONT_DEF* font) {
  return static_cast<S32>(G_TRUETYPE_M_u32GetWidth(text, font));
}

void s_vPut(BITMAP* pBitmap, const char* text, S32 x, S32 y, U32 color, const FONT_DEF* font) {
  POINT at = {x, y};
  G_TRUETYPE_M_vPut(pBitmap, text, &at, s_color(color), font);
}

void s_vLine(BITMAP* pBitmap, U32 color, S32 x0, S32 y0, S32 x1, S32 y1) {
  POINT a = {x0, y0}, b = {x1, y1};
  G_LINE_vDraw(pBitmap, s_color(color), &a, &b);
}

void s_vBox(BITMAP* pBitmap, U32 color, S32 x, S32 y, S32 w, S32 h, bool filled) {
  // Sizes are cast to unsigned below, where a negative one would turn into a huge box; nested
  // frames can get there when they shrink.
  if (w <= 0 || h <= 0) return;
  POINT at = {x, y};
  if (filled) {
    G_BOX_vDrawFilled(pBitmap, s_color(color), &at, static_cast<U32>(w), static_cast<U32>(h));
  } else {
    G_BOX_vDraw(pBitmap, s_color(color), &at, static_cast<U32>(w), static_cast<U32>(h));
  }
}

// Three nested rectangles in the focus colour, each one pixel inside the previous.
void s_vFocus(BITMAP* pBitmap, S32 x, S32 y, S32 w, S32 h) {
  for (S32 i = 0; i < 3; i++) s_vBox(pBitmap, CLR_FOCUS, x + i, y + i, w - 2 * i, h - 2 * i, false);
}

// A text of an entry in the form the language draws (16-bit languages: widened).
void s_vDisplayForm(const char* pcIn, char acOut[ETH_LINE_BYTES * 2 + 2]) {
  // The whole buffer is cleared first, so either form ends in zero bytes: one for 8-bit text, two
  // for 16-bit text. The plain copy stops at ETH_LINE_BYTES - 1 characters.
  std::memset(acOut, 0, ETH_LINE_BYTES * 2 + 2);
  if (U_WSTRING_bIsUnicodeLanguage()) {
    U_WSTRING_vAscii2Unicode(acOut, pcIn, ETH_LINE_BYTES * 2, FALSE);
  } else {
    std::memcpy(acOut, pcIn, strnlen(pcIn, ETH_LINE_BYTES - 1));
  }
}

// Expects text already in display form, since the choice of breaker depends on the same language
// test that s_vDisplayForm uses.
void s_vBreak(const char* pcText, char acLine1[ETH_LINE_BYTES], char acLine2[ETH_LINE_BYTES]) {
  if (U_WSTRING_bIsUnicodeLanguage()) {
    T_ETHERNET_vBreakUNICODEStringInTwo(pcText, acLine1, acLine2);
  } else {
    T_ETHERNET_vBreakASCIIStringInTwo(pcText, acLine1, acLine2);
  }
}

// Gives 562 in both layouts (48 + 514 and 26 + 536), so tabs and header keep their place when the
// panel grows downwards for the status tab. The header line is then at 482.
S32 s_top(void) { return s_s32EthMenuAnchorY + s_s32EthMenuHeight; }
S32 s_headerY(void) { return s_top() - 80; }

// Columns of the current table: right edges (relative to x0) of columns 1 .. count; the last
// column (check box) starts at CHECK_X.
struct Columns {
  // Pointers to the static offsets rather than copies, so widening through a temporary Columns
  // changes the stored layout. Slots from u32Count on are null in the shorter sets and must not be
  // followed.
  S32* apEdges[4];
  U32 u32Count;
};

// Tabs 0-3 share one set of edges and tabs 4-7 another, so a wide text on tab 0 also moves the
// columns of tabs 1 to 3.
Columns s_columns(S32 tab) {
  if (tab <= 3) return {{&s_s32SonarTabOffset1, &s_s32SonarTabOffset2, &s_s32SonarTabOffset3, nullptr}, 3};
  if (tab <= 7) return {{&s_s32TmpTabOffset1, &s_s32TmpTabOffset2, nullptr, nullptr}, 2};
  return {{&s_s32GpsTabOffset1, &s_s32GpsTabOffset2, &s_s32GpsTabOffset3, &s_s32GpsTabOffset4}, 4};
}

S32 s_left(const Columns& c, U32 col) { return col == 0 ? 0 : *c.apEdges[col - 1]; }
// The column after the last stored edge ends at the check box: sonar column 3 runs from 425 to
// 576.
S32 s_right(const Columns& c, U32 col) { return col < c.u32Count ? *c.apEdges[col] : CHECK_X; }

// Widens column col to at least width w; the following edges move with it.
void s_vWiden(const Columns& c, U32 col, S32 w) {
  // Example with the sonar edges: column 1 runs from 144 to 276, so a needed width of 150 gives
  // 144 + 150 - 276 = 18, and the edges 276 and 425 become 294 and 443. Later columns keep their
  // width and only shift.
  const S32 delta = s_left(c, col) + w - s_right(c, col);
  // A column with no stored edge of its own, such as sonar column 3, ends at the fixed CHECK_X and
  // is left as it is however wide its text.
  if (delta <= 0 || col >= c.u32Count) return;
  for (U32 k = col; k < c.u32Count; k++) *c.apEdges[k] += delta;
}

// One cell of columns 2-4: one line centred when it fits, else two lines 20 pixels apart.
void s_vCell(BITMAP* pBitmap, const Columns& c, U32 col, const char* pcText, S32 rowBottom, U32 color,
             const FONT_DEF* font, bool bLeftAligned, bool bAlwaysSplit) {
  char acText[ETH_LINE_BYTES * 2 + 2];
  s_vDisplayForm(pcText, acText);
  const S32 w = s_width(acText, font);
  S32 colWidth = s_right(c, col) - s_left(c, col);
  const S32 middle = rowBottom + ROW_HEIGHT / 2 - 6;
  // Ten pixels of margin on each side: a column 132 wide takes a text of up to 112 on one line.
  // Wider text, or text the caller wants split, goes on to the breaker.
  if (w + 20 <= colWidth && !bAlwaysSplit) {
    const S32 x = bLeftAligned ? s_s32X0 + s_left(c, col) + 10 : s_s32X0 + s_left(c, col) + (colWidth - w) / 2;
    s_vPut(pBitmap, acText, x, middle, color, font);
    return;
  }
  char acLine1[ETH_LINE_BYTES] = {}, acLine2[ETH_LINE_BYTES] = {};
  s_vBreak(acText, acLine1, acLine2);
  const S32 w1 = s_width(acLine1, font), w2 = s_width(acLine2, font);
  // The wider of the two lines sets the needed width. This has to come before colWidth is read
  // again, or the lines would be centred in the old column.
  s_vWiden(c, col, std::max(w1, w2) + 20);
  colWidth = s_right(c, col) - s_left(c, col);
  const S32 xl = s_s32X0 + s_left(c, col);
  // Both bytes are tested because a widened ASCII character has a zero first byte; testing only
  // acLine2[0] would take a 16-bit second line for empty. An empty second line means no break was
  // made, and the text is drawn at normal height.
  if (acLine2[0] == '\0' && acLine2[1] == '\0') {
    s_vPut(pBitmap, acLine1, bLeftAligned ? xl + 10 : xl + (colWidth - w1) / 2, middle, color, font);
    return;
  }
  // The first line goes to the larger y because y grows upwards: for a row bottom of 320 the lines
  // sit at 351 and 331.
  s_vPut(pBitmap, acLine1, bLeftAligned ? xl + 10 : xl + (colWidth - w1) / 2, middle + 10, color, font);
  s_vPut(pBitmap, acLine2, bLeftAligned ? xl + 10 : xl + (colWidth - w2) / 2, middle - 10, color, font);
}

// The rows of the active tab's list: name, columns 2 .. count+1, check box.
void s_vTable(BITMAP* pBitmap, S32 tab) {
  const Columns c = s_columns(tab);
  const FONT_DEF* font = s_font(16, FALSE);
  const FONT_DEF* header = s_font(16, TRUE);
  const S32 headerY = s_headerY();
  const S32 x0 = s_s32X0;
  // Header row.
  s_vLine(pBitmap, CLR_FRAME, x0, headerY, x0 + PANEL_WIDTH - 1, headerY);
  // The header is drawn before the rows, so a column widened by a row below moves its heading only
  // on the next draw.
  auto headerText = [&](U32 col, const char* const* table, bool bLeft) {
    char acText[ETH_LINE_BYTES * 2 + 2];
    s_vDisplayForm(s_pcText(table), acText);
    const S32 w = s_width(acText, header);
    const S32 l = s_left(c, col), r = s_right(c, col);
    s_vPut(pBitmap, acText, bLeft ? x0 + l + 10 : x0 + l + (r - l - w) / 2, headerY + 13, CLR_TEXT, header);
  };
  auto headerIcon = [&](U32 col, const ICON* icon) {
    const S32 l = s_left(c, col), r = s_right(c, col);
    POINT at = {x0 + l + (r - l - icon->nWidth) / 2, headerY + 6};
    G_ICON_vPut(pBitmap, icon, &at);
  };
  headerText(0, Name, false);
  headerText(1, Model, false);
  if (tab <= 3) {
    headerIcon(2, &trans_icon);
    headerIcon(3, &beam_icon);
  } else if (tab <= 7) {
    headerText(2, Source, true);
  } else {
    headerText(2, Type, false);
    headerText(3, Fix, false);
  }
  NETSOURCE_MENU* list = T_ETHERNET_pList(static_cast<U32>(tab));
  S32 row = 0;
  for (NETSOURCE_ITEM* e = list != nullptr ? list->pHeadItem : nullptr; e != nullptr; e = e->pNextItem, row++) {
    // Row 0 has its bottom at 482 - 54 = 428 and row 7 at 50, still above the anchor of 48. Row 8
    // would be at -4, so the loop ends there and a list shows at most eight entries.
    const S32 rowBottom = headerY - ROW_HEIGHT * (row + 1);
    if (rowBottom < s_s32EthMenuAnchorY) break;
    const U32 color = e->bGrayed ? CLR_GREYED : CLR_TEXT;
    s_vLine(pBitmap, CLR_FRAME, x0, rowBottom + ROW_HEIGHT, x0 + PANEL_WIDTH - 1, rowBottom + ROW_HEIGHT);
    // Column 1: the name, centred; a name too wide widens the column.
    char acName[ETH_LINE_BYTES * 2 + 2];
    // The name may fill all 16 bytes without a terminator; the 17th byte supplies it.
    char acRaw[17] = {};
    std::memcpy(acRaw, e->sourceName, 16);
    s_vDisplayForm(acRaw, acName);
    const S32 wName = s_width(acName, font);
    // The same limit as the 10-pixel margins: with the edge at 144, a name 124 wide just fits,
    // while 125 moves the edge to 145.
    if (wName >= s_right(c, 0) - 19) s_vWiden(c, 0, wName + 20);
    s_vPut(pBitmap, acName, x0 + (s_right(c, 0) - wName) / 2, rowBottom + ROW_HEIGHT / 2 - 6, color, font);
    s_vCell(pBitmap, c, 1, e->modelStr, rowBottom, color, font, false, false);
    if (tab <= 3) {
      s_vCell(pBitmap, c, 2, e->col3Str, rowBottom, color, font, false, false);
      // The CHIRP suffix is possible on tabs 0-2 only. Tabs 1 and 2 also ask the transducer table
      // about the entry's eCol3Val and drop the suffix when bit 23 or bit 14 respectively is set
      // in the beams returned.
      bool bChirp = e->bChirpOn && tab <= 2;
      if (bChirp && tab == 1) {
        bChirp = (S_TRANSDUCER_u32GetBeamsForTransducerAndSource(static_cast<U8>(e->eCol3Val), SONAR_SOURCE_CHIRP_DI) &
                  (1u << 23)) == 0;
      } else if (bChirp && tab == 2) {
        bChirp = (S_TRANSDUCER_u32GetBeamsForTransducerAndSource(static_cast<U8>(e->eCol3Val), SONAR_SOURCE_CHIRP_SI) &
                  (1u << 14)) == 0;
      }
      char acFrequency[ETH_LINE_BYTES + 8] = {};
      // Copying at most ETH_LINE_BYTES - 8 characters leaves room for the six of the suffix, and
      // the sum stays below the limit of s_vDisplayForm, so the suffix is not cut off there.
      std::memcpy(acFrequency, e->col4Str, strnlen(e->col4Str, ETH_LINE_BYTES - 8));
      if (bChirp) std::strcat(acFrequency, " CHIRP");
      // With the suffix the cell is split even if it would fit on one line: "200 kHz CHIRP"
      // becomes "200 kHz" above "CHIRP".
      s_vCell(pBitmap, c, 3, acFrequency, rowBottom, color, font, false, bChirp);
    } else if (tab <= 7) {
      s_vCell(pBitmap, c, 2, e->col3Str, rowBottom, color, font, true, false);
    } else {
      s_vCell(pBitmap, c, 2, e->col3Str, rowBottom, color, font, false, false);
      s_vCell(pBitmap, c, 3, e->col4Str, rowBottom, color, font, false, false);
    }
    const ICON* box = e->bSelected ? &NetSource_CheckBox_On : &NetSource_CheckBox_Off;
    POINT at = {x0 + CHECK_X + (PANEL_WIDTH - CHECK_X - box->nWidth) / 2,
                rowBottom + (ROW_HEIGHT - box->nHeight) / 2};
    G_ICON_vPut(pBitmap, box, &at);
  }
  // Column separators from the tab row's line down to the panel's bottom.
  for (U32 col = 0; col <= c.u32Count; col++) {
    const S32 x = x0 + s_right(c, col);
    s_vLine(pBitmap, CLR_FRAME, x, s_s32EthMenuAnchorY, x, headerY + 40);
  }
}

void s_vStatusTable(BITMAP* pBitmap) {
  const FONT_DEF* font = s_font(16, FALSE);
  const FONT_DEF* header = s_font(16, TRUE);
  const S32 x0 = s_s32X0;
  const S32 headerY = s_headerY();
  char acText[ETH_LINE_BYTES * 2 + 2];
  s_vLine(pBitmap, CLR_FRAME, x0, headerY, x0 + PANEL_WIDTH - 1, headerY);
  s_vDisplayForm(s_pcText(Source), acText);
  s_vPut(pBitmap, acText, x0 + 11, headerY + 13, CLR_TEXT, header);
  s_vDisplayForm(s_pcText(Name), acText);
  s_vPut(pBitmap, acText, x0 + 172, headerY + 13, CLR_TEXT, header);
  s_vLine(pBitmap, CLR_FRAME, x0 + 161, s_s32EthMenuAnchorY, x0 + 161, headerY + 40);
  const U8 top = T_ETHERNET_u8StatusTopItem();
  // Eight of the nine sources are visible at once: top item 0 shows tabs 0-7, top item 1 shows
  // tabs 1-8. The second condition stops the list at the last source.
  for (U32 i = 0; i < 8 && top + i < s_u8StatusTotalItems; i++) {
    const U32 tab = top + i;
    const S32 rowBottom = headerY - ROW_HEIGHT * static_cast<S32>(i + 1);
    const ETH_TAB_MENU_CTRL* t = T_ETHERNET_pTab(tab);
    const NETSOURCE_ITEM* saved = t != nullptr ? t->pSavedItem : nullptr;
    // Normal colour needs a saved item that is both selected and not greyed; a source without a
    // saved item shows only its greyed label.
    const U32 color = saved != nullptr && saved->bSelected && !saved->bGrayed ? CLR_TEXT : CLR_GREYED;
    s_vLine(pBitmap, CLR_FRAME, x0, rowBottom + ROW_HEIGHT, x0 + PANEL_WIDTH - 1, rowBottom + ROW_HEIGHT);
    const S32 y = rowBottom + ROW_HEIGHT / 2 - 6;
    s_vDisplayForm(s_pcText(s_apStatusRows[tab]), acText);
    s_vPut(pBitmap, acText, x0 + 11, y, color, font);
    if (saved == nullptr) continue;
    char acRaw[17] = {};
    std::memcpy(acRaw, saved->sourceName, 16);
    s_vDisplayForm(acRaw, acText);
    s_vPut(pBitmap, acText, x0 + 172, y, color, font);
    // Only the temperature rows have a third text, the item's col3Str.
    if (tab >= 4 && tab <= 7) {
      s_vDisplayForm(saved->col3Str, acText);
      s_vPut(pBitmap, acText, x0 + 333, y, color, font);
    }
  }
}

// Tab row: the status tab, then every active tab 0-8.
void s_vTabs(BITMAP* pBitmap, const ETH_NET_SETUP_MENU_CTRL& m) {
  const FONT_DEF* font = s_font(17, TRUE);
  const S32 y = s_top() - 40;
  S32 x = s_s32X0 + 2;
  static const U32 order[10] = {9, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  for (U32 tab : order) {
    const ETH_TAB_MENU_CTRL* t = T_ETHERNET_pTab(tab);
    // The status tab is shown whatever its control block says; the others need bActive, which
    // T_ETHERNET_vUpdateNetworkSourceTabs sets.
    if (tab != 9 && (t == nullptr || !t->bActive)) continue;
    const bool bActive = static_cast<S32>(tab) == m.activeTab;
    // Only the active temperature tab gets its long label. Tab widths follow the text, so the tabs
    // to its right shift when it is chosen.
    const char* const* label = (bActive && tab >= 4 && tab <= 7) ? s_apLongTemp[tab - 4] : s_apShortLabels[tab];
    char acText[ETH_LINE_BYTES * 2 + 2];
    s_vDisplayForm(s_pcText(label), acText);
    const S32 w = s_width(acText, font) + 26;
    if (bActive) {
      // The fill starts at y and so covers the frame line under the tab row, joining the active
      // tab to the body. Inactive tabs start one pixel higher and leave that line visible.
      s_vBox(pBitmap, CLR_BODY, x, y, w, 37, true);
      s_vLine(pBitmap, CLR_FRAME, x, y, x, y + 36);
      s_vLine(pBitmap, CLR_FRAME, x, y + 36, x + w - 1, y + 36);
      s_vLine(pBitmap, CLR_FRAME, x + w - 1, y, x + w - 1, y + 36);
      // While a list entry is being chosen the focus frame belongs to the row drawn by
      // T_ETHERNET_vDrawHighlight, so the tab goes without.
      if (m.eEthMenuState != NET_SOURCE_SELECT) s_vFocus(pBitmap, x, y, w, 37);
    } else {
      s_vBox(pBitmap, CLR_TAB, x, y + 1, w, 36, true);
      s_vBox(pBitmap, CLR_FRAME, x, y + 1, w, 36, false);
    }
    s_vPut(pBitmap, acText, x + 13, y + 11, CLR_TEXT, font);
    x += w;
  }
}

void s_vSetTab(U32 tab, BOOLEAN bActive) {
  ETH_TAB_MENU_CTRL* t = T_ETHERNET_pTab(tab);
  if (t != nullptr) t->bActive = bActive;
}

}  // namespace

void T_ETHERNET_vBreakASCIIStringInTwo(const char* pcText, char acLine1[ETH_LINE_BYTES], char acLine2[ETH_LINE_BYTES]) {
  const size_t n = strnlen(pcText, ETH_LINE_BYTES * 2);
  const size_t m = n / 2;
  size_t cut = n;  // none
  for (size_t k = 0;; k++) {
    if (k <= m && m - k < n && pcText[m - k] == ' ') {
      // The nearest space decides even when it is refused here for lying too close to the start:
      // "A BC" stays on one line, and no farther space is tried.
      if (n > 2 * k + 2) cut = m - k;
      break;
    }
    if (m + 1 + k < n && pcText[m + 1 + k] == ' ') {
      if (n > 2 * k + 4) cut = m + 1 + k;
      break;
    }
    if (!(2 * (k + 1) + 1 < n)) break;
  }
  std::memset(acLine1, 0, ETH_LINE_BYTES);
  std::memset(acLine2, 0, ETH_LINE_BYTES);
  if (cut == n) {
    std::memcpy(acLine1, pcText, std::min(n, static_cast<size_t>(ETH_LINE_BYTES - 1)));
    return;
  }
  std::memcpy(acLine1, pcText, std::min(cut, static_cast<size_t>(ETH_LINE_BYTES - 1)));
  std::memcpy(acLine2, pcText + cut + 1, std::min(n - cut - 1, static_cast<size_t>(ETH_LINE_BYTES - 1)));
}

// The same search on 16-bit characters stored high byte first, ended by a zero character. Indexes
// count characters, so byte offsets are doubled. The middle is rounded up here, unlike in the
// ASCII version, and the ideographic space 0x3000 also counts as a break.
void T_ETHERNET_vBreakUNICODEStringInTwo(const char* pcText, char acLine1[ETH_LINE_BYTES],
                                        char acLine2[ETH_LINE_BYTES]) {
  // One character less than fits, so that each line keeps a two-byte terminator from the memset.
  constexpr size_t LIMIT = ETH_LINE_BYTES / 2 - 1;  // characters a line holds
  auto unit = [&](size_t i) {
    return static_cast<U16>(static_cast<U8>(pcText[2 * i]) << 8 | static_cast<U8>(pcText[2 * i + 1]));
  };
  size_t n = 0;
  while (n < ETH_LINE_BYTES && unit(n) != 0) n++;
  auto space = [&](size_t i) { return unit(i) == 0x0020 || unit(i) == 0x3000; };
  const size_t m = (n + 1) / 2;
  size_t cut = n;
  for (size_t k = 0;; k++) {
    if (k <= m && m - k < n && space(m - k)) {
      if (n > 2 * k + 2) cut = m - k;
      break;
    }
    if (m + 1 + k < n && space(m + 1 + k)) {
      if (n > 2 * k + 4) cut = m + 1 + k;
      break;
    }
    if (!(2 * (k + 1) + 1 < n)) break;
  }
  std::memset(acLine1, 0, ETH_LINE_BYTES);
  std::memset(acLine2, 0, ETH_LINE_BYTES);
  const size_t first = cut == n ? n : cut;
  std::memcpy(acLine1, pcText, 2 * std::min(first, LIMIT));
  if (cut < n) std::memcpy(acLine2, pcText + 2 * (cut + 1), 2 * std::min(n - cut - 1, LIMIT));
}

// Opens the menu on the status tab; a call while any menu state is active does nothing. The state
// is set before the key registration is updated, because that works from the menu state.
void T_ETHERNET_vNetworkSourceSetup(void) {
  Lock lock;
  ETH_NET_SETUP_MENU_CTRL* m = T_ETHERNET_pMenuCtrl();
  if (m->eEthMenuState != ETH_MENU_NONE) return;
  m->eEthMenuState = TAB_SELECT;
  T_ETHERNET_vUpdateKeyRegistration();
  // The layer is registered before the active tab is set, but the draw function takes the same
  // lock, so a draw from another task waits until the setup is complete.
  NET_SEAM(U_VIEW_bRegisterLayer)(T_ETHERNET_vDrawNetSourceMenu, ETHERNET_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                                  nullptr, nullptr);
  m->activeTab = 9;
  NETSOURCE_MENU* status = T_ETHERNET_pList(9);
  m->pActiveItem = status != nullptr ? status->pHeadItem : nullptr;
  for (U32 tab = 0; tab < ETH_LIST_TABS; tab++) {
    ETH_TAB_MENU_CTRL* t = T_ETHERNET_pTab(tab);
    U32 value = 0;
    BOOLEAN bValid = FALSE;
    // A failed fetch, an invalid entry or the value 0x00FFFFFF leaves the tab's selected value as
    // it was.
    if (H_DATABASE_bFetchU32(t->fcid, &value, &bValid, nullptr) && bValid && value != 0x00FFFFFF) {
      t->u32SelectedValue = value;
    }
  }
  NET_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}

// Call after a source list has changed: it shows or hides the matching tabs and moves the menu
// back to the status tab if the active one disappears. Other source kinds are ignored.
void T_ETHERNET_vUpdateNetworkSourceTabs(U32 eKind) {
  Lock lock;
  U32 list = 0;
  if (eKind <= SONAR_SOURCE_360) {
    list = eKind;
  } else if (eKind == TEMP_SOURCE) {
    list = 4;
  } else if (eKind == GPS_SOURCE) {
    list = 8;
  } else {
    return;
  }
  U32 count = 0;
  NETSOURCE_MENU* pList = T_ETHERNET_pList(list);
  // Counting stops at four because there are four temperature tabs; the other kinds only need to
  // know whether the list is empty.
  for (NETSOURCE_ITEM* e = pList != nullptr ? pList->pHeadItem : nullptr; e != nullptr && count < 4; e = e->pNextItem) {
    count++;
  }
  ETH_NET_SETUP_MENU_CTRL* m = T_ETHERNET_pMenuCtrl();
  if (eKind == TEMP_SOURCE) {
    for (U32 tab = 4; tab <= 7; tab++) s_vSetTab(tab, FALSE);
    for (U32 tab = 4; tab < 4 + count; tab++) s_vSetTab(tab, TRUE);
    // With two sensors tabs 4 and 5 remain, so an active tab 6 or 7 falls back to 9. The upper
    // bound keeps the GPS and status tabs out of this.
    if (m->activeTab > static_cast<S32>(3 + count) && m->activeTab <= 7) m->activeTab = 9;
    return;
  }
  s_vSetTab(list, count > 0);
  if (count == 0 && m->activeTab == static_cast<S32>(list)) m->activeTab = 9;
}

void T_ETHERNET_vDrawNetSourceMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  Lock lock;
  const ETH_NET_SETUP_MENU_CTRL& m = *T_ETHERNET_pMenuCtrl();
  const S32 origin = static_cast<S32>(T_INFO_u32XOrigin());
  // Centres the panel in the width right of the info area: origin 0 gives x0 = 192, origin 256
  // gives 320. This and the following values must be set first, as the helpers below read them.
  s_s32X0 = origin + (1024 - origin) / 2 - PANEL_WIDTH / 2;
  s_bScroll = m.activeTab == 9 && s_u8StatusTotalItems > 8;
  s_s32EthMenuAnchorY = s_bScroll ? 26 : 48;
  s_s32EthMenuHeight = s_bScroll ? 536 : 514;
  s_s32FooterOffset = s_bScroll ? 0 : 22;
  s_s32TitleBoxAnchorY = TITLE_BOX_Y;
  const S32 x0 = s_s32X0;
  const S32 bottom = s_s32EthMenuAnchorY;
  const S32 top = s_top();
  // Frame, title bar and title.
  s_vBox(pBitmap, CLR_MENU, x0, bottom, PANEL_WIDTH, s_s32EthMenuHeight + 38, true);
  s_vLine(pBitmap, CLR_FRAME, x0, s_s32TitleBoxAnchorY, x0 + PANEL_WIDTH - 1, s_s32TitleBoxAnchorY);
  s_vLine(pBitmap, CLR_FRAME, x0, bottom, x0, 599);
  s_vLine(pBitmap, CLR_FRAME, x0 + PANEL_WIDTH - 1, bottom, x0 + PANEL_WIDTH - 1, 599);
  const FONT_DEF* title = s_font(19, TRUE);
  char acTitle[ETH_LINE_BYTES * 2 + 2];
  s_vDisplayForm(s_pcText(eth_text::Network_Source_Setup), acTitle);
  s_vPut(pBitmap, acTitle, origin + (1024 - origin - s_width(acTitle, title)) / 2, s_s32TitleBoxAnchorY + 11,
         CLR_TEXT, title);
  s_vBox(pBitmap, CLR_BODY, x0, bottom, PANEL_WIDTH, s_s32EthMenuHeight - 40, true);
  s_vBox(pBitmap, CLR_FRAME, x0, bottom, PANEL_WIDTH, s_s32EthMenuHeight, false);
  s_vLine(pBitmap, CLR_FRAME, x0, top - 40, x0 + PANEL_WIDTH - 1, top - 40);
  if (s_bScroll) {
    const U8 first = T_ETHERNET_u8StatusTopItem();
    POINT at = {x0, 0};
    // The two flags tell whether rows are hidden before and after the visible eight: top item 0
    // gives FALSE and TRUE, top item 1 the reverse.
    T_MENU_vDrawMoreDownTab(pBitmap, &at, PANEL_WIDTH, first > 0, first + 8 < s_u8StatusTotalItems, FALSE, TRUE);
  }
  s_vTabs(pBitmap, m);
  if (m.activeTab >= 0 && m.activeTab <= 3) {
    T_ETHERNET_vDrawNetSourceTableItems(pBitmap);
  } else if (m.activeTab >= 4 && m.activeTab <= 7) {
    T_ETHERNET_vDrawTmpTableItems(pBitmap);
  } else if (m.activeTab == 8) {
    T_ETHERNET_vDrawGpsTableItems(pBitmap);
  } else {
    s_vStatusTable(pBitmap);
    // The status table has no selectable rows, so the highlight is skipped.
    return;
  }
  T_ETHERNET_vDrawHighlight(pBitmap);
}

void T_ETHERNET_vDrawNetSourceTableItems(BITMAP* pBitmap) {
  Lock lock;
  s_vTable(pBitmap, T_ETHERNET_pMenuCtrl()->activeTab);
}

void T_ETHERNET_vDrawTmpTableItems(BITMAP* pBitmap) {
  Lock lock;
  s_vTable(pBitmap, T_ETHERNET_pMenuCtrl()->activeTab);
}

void T_ETHERNET_vDrawGpsTableItems(BITMAP* pBitmap) {
  Lock lock;
  s_vTable(pBitmap, 8);
}

void T_ETHERNET_vDrawHighlight(BITMAP* pBitmap) {
  Lock lock;
  const ETH_NET_SETUP_MENU_CTRL& m = *T_ETHERNET_pMenuCtrl();
  if (m.eEthMenuState != NET_SOURCE_SELECT || m.pActiveItem == nullptr || m.activeTab < 0 || m.activeTab > 8) return;
  NETSOURCE_MENU* list = T_ETHERNET_pList(static_cast<U32>(m.activeTab));
  S32 row = 0;
  for (NETSOURCE_ITEM* e = list != nullptr ? list->pHeadItem : nullptr; e != nullptr; e = e->pNextItem, row++) {
    // The row is found by comparing item pointers, so pActiveItem must point into the active tab's
    // list; an item not found there gets no frame. For the third entry the bottom is 482 - 3 * 54
    // = 320, the same formula as in s_vTable.
    if (e != m.pActiveItem) continue;
    const S32 rowBottom = s_headerY() - ROW_HEIGHT * (row + 1);
    s_vFocus(pBitmap, s_s32X0 + 1, rowBottom, 637, ROW_HEIGHT);
    return;
  }
}

// A copy taken under the lock, so the values belong together. Position, height and scroll flag are
// those of the last menu draw.
ETH_SETUP_LAYOUT T_ETHERNET_sSetupLayout(void) {
  Lock lock;
  return {s_s32X0,
          s_s32EthMenuAnchorY,
          s_s32EthMenuHeight,
          {s_s32SonarTabOffset1, s_s32SonarTabOffset2, s_s32SonarTabOffset3},
          {s_s32TmpTabOffset1, s_s32TmpTabOffset2},
          {s_s32GpsTabOffset1, s_s32GpsTabOffset2, s_s32GpsTabOffset3, s_s32GpsTabOffset4},
          s_bScroll};
}

// Undoes the widening, which otherwise only grows. Anchor, height and scroll flag need no reset
// because each menu draw sets them anew.
void T_ETHERNET_vResetSetupLayout(void) {
  Lock lock;
  s_s32SonarTabOffset1 = 144;
  s_s32SonarTabOffset2 = 276;
  s_s32SonarTabOffset3 = 425;
  s_s32TmpTabOffset1 = 144;
  s_s32TmpTabOffset2 = 276;
  s_s32GpsTabOffset1 = 144;
  s_s32GpsTabOffset2 = 276;
  s_s32GpsTabOffset3 = 425;
  s_s32GpsTabOffset4 = 576;
}
