// The chart information window: line store with its word wrap, drawing and keys.
#include "chart/info/t_nav_info_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/devices/h_region.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "board/navmath/u_nav_position.h"
#include "core/store/h_language.h"
#include "chart/info/t_nav_info_graph.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "base/layer_id.h"
#include "ui/info/t_info_box.h"
#include "ui/dialog/u_dialog.h"
#include "gfx/text/u_wstring.h"
#include "chart/chart_seams.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/sources/u_chart_generic_basemap.h"
#include "engine/ais_pool.h"
#include "engine/nv/nv_math.h"
#include "nav/task/t_nav_info.h"
#include "nav/store/t_nav_twr_scan.h"

// The navigation lists' scroll tab (t_nav_edit_draw).
void T_NAV_vDrawScrollTab(BITMAP* pBitmap, S32 x, S32 y, U32 u32Width, BOOLEAN bUp, BOOLEAN bDown);

namespace {

// Keeps, draws and steers the chart information window, which takes one of two forms: label and
// value lines, optionally with a graph or a photo, or the vector window's list of positions and
// texts. T_NAV_INFO_vSetup picks the form, starts a new generation and registers keys and layer; a
// lookup then adds content between T_NAV_INFO_vBeginFill and T_NAV_INFO_vEndFill. Drawing and key
// handling work on the same state, which RES_NAV_INFO guards. The adding functions refuse once the
// window is closed or reopened for another lookup, and closing frees the stored texts.
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Chart_Info = U_WSTRING_ENGLISH_TEXTS("Chart Info");
TABLE Retrieving_Data = U_WSTRING_ENGLISH_TEXTS("Retrieving Data");
TABLE Latitude = U_WSTRING_ENGLISH_TEXTS("Latitude");
TABLE Longitude = U_WSTRING_ENGLISH_TEXTS("Longitude");

constexpr U32 KEYS_BUT_CURSOR = 0xFFEF;
constexpr U32 KEYS_BUT_POWER = 0xFFFE;
constexpr U32 CONTINUATION_INDENT_PIXELS = 20;

// Line i is spread over parallel arrays that hold content below nCount. A line may lack its label
// or its value, stored as null: a value beside a label is drawn right-aligned, a value alone at
// the left edge.
struct INFO_STATE {
  BOOLEAN bActive;
  BOOLEAN bRetrievingData;
  BOOLEAN bMallocedLine[NAV_INFO_MAX_LINES];
  char* sLineLeft[NAV_INFO_MAX_LINES];
  char* sLine[NAV_INFO_MAX_LINES];
  DB_TEXT_TABLE psTitle;
  U32 nIndent[NAV_INFO_MAX_LINES];
  U32 nCount;
  U32 nTop;
  U32 nLang;
  NAV_FORMAT_ENUM ePosFormat;
  BOOLEAN bGraphPresent;
  NAV_INFO_GRAPH_REQUEST graph;  // the station, its kind and the time whose day is shown
  // Set once a graph has been started and kept even if a later draw fails. The day keys test this
  // pointer rather than bGraphPresent, so the user can step on from a day that could not be
  // predicted.
  BITMAP* pGraphBitmap;
  BOOLEAN bPhotoActive;
  BOOLEAN bPhotoPresent;
};

INFO_STATE s_Info{};

// The vector window.
struct RAVICK_STATE {
  // An entry is either a position with an optional icon, or a text in sData that this state owns.
  // Icons are borrowed: closing drops the pointers without freeing them.
  BOOLEAN bActive;
  char* sData[NAV_INFO_RAVICK_ENTRIES];
  DB_TEXT_TABLE psTitle;
  BOOLEAN bPosition[NAV_INFO_RAVICK_ENTRIES];
  POSITION pPosition[NAV_INFO_RAVICK_ENTRIES];
  const ICON* pIcon[NAV_INFO_RAVICK_ENTRIES];
  U32 nCount;
  U32 nTop;
  // Recounted at each draw. The scroll key relies on it, so moving down is refused until the
  // window has been drawn once.
  U32 nLines;
  U32 nLang;
  NAV_FORMAT_ENUM ePosFormat;
};
RAVICK_STATE s_RavickInfo{};
constexpr S32 RAVICK_LINE_HEIGHT = 32;
constexpr U32 RAVICK_WRAP = 384;
constexpr COLOR RAVICK_RULE_GREY = 0x632C;
// The width at which new values wrap: the window's width less 18 pixels on either side, so 420 -
// 36 = 384, or 480 - 36 = 444 with a graph.
U32 s_u32MaxLineWidth = 384;
S32 s_PHOTO_POS_X = 0, s_PHOTO_POS_Y = 0, s_PHOTO_SIZE_X = 0, s_PHOTO_SIZE_Y = 0;
BOOLEAN s_bKeysRegistered = FALSE;
U32 s_u32Generation = 0;      // openings so far
U32 s_u32FillGeneration = 0;  // the generation the running lookup fills, 0 none
// The pixels of the graph (or of a photo): 1024 x 600 pixels of 16 bits.
U32 (&s_aSharedBitmapBuffer)[1228800 / 4] = H_REGION_rMap<U32[1228800 / 4]>();
// Both bitmaps lie over the same shared pixels, so a window can show a graph or a photo but not
// both; T_NAV_INFO_bStartGraph refuses in photo mode for that reason.
BITMAP s_GraphBitmap{};
BITMAP s_PhotoBitmap{};
char s_acPhotoName[128] = {};

// AIS is available and a target lies within 10 nautical miles of the cursor.
BOOLEAN s_bAisNearCursor(void) {
  if (!CHART_SEAM(T_NAV_bIsAISAvailable)()) return FALSE;
  float fLat = 0, fLon = 0;
  if (!H_DATABASE_bFetchFloat(FCID("ICTD"), &fLat, nullptr, nullptr) ||
      !H_DATABASE_bFetchFloat(FCID("ICND"), &fLon, nullptr, nullptr)) {
    return FALSE;
  }
  POSITION deg{fLat, fLon};
  POINT mm{};
  if (nv_DegrToMeter(&deg, &mm) != ENG_SUCCESS) return FALSE;
  // The target pointer is tested while the AIS lock is held and does not leave this function.
  L_MUTEX_LockWait(RES_AIS_DATA);
  ais_DeviceInfo* pTarget = nullptr;
  const BOOLEAN b = CHART_SEAM(T_NAV_bFindNearbyAisTarget)(&mm, 10.0f, &pTarget) && pTarget != nullptr ? TRUE : FALSE;
  L_MUTEX_Unlock(RES_AIS_DATA);
  return b;
}
void s_vSignal(SEMA sema) { CHART_SEAM(L_SEMA_Signal)(sema); }

// Holds RES_NAV_INFO for the enclosing scope, so that the many early returns release it too.
// Copying is disabled because a copy would unlock a second time.
struct LOCK {
  LOCK() { L_MUTEX_LockWait(RES_NAV_INFO); }
  ~LOCK() { L_MUTEX_Unlock(RES_NAV_INFO); }
  LOCK(const LOCK&) = delete;
  LOCK& operator=(const LOCK&) = delete;
};

// The window is open for the running lookup (or for anyone when none runs); the caller holds
// the lock.
bool s_bOpenForFill(void) {
  // Suppose a lookup starts for generation 5 and the user closes and reopens the window, making it
  // generation 6. The old lookup still runs with 5, so its late lines are refused instead of
  // landing in the new window.
  return s_Info.bActive && (s_u32FillGeneration == 0 || s_u32FillGeneration == s_u32Generation);
}

// The same for the vector window.
bool s_bRavickOpenForFill(void) {
  return s_RavickInfo.bActive && (s_u32FillGeneration == 0 || s_u32FillGeneration == s_u32Generation);
}

bool s_bWide(void) { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }

const FONT_DEF* s_pFont(void) {
  return s_bWide() ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
}

// Bytes of a text of the user-interface form up to (not including) its terminator.
U32 s_u32TextBytes(const char* p, bool bWide) {
  if (p == nullptr) return 0;
  U32 n = 0;
  // A 16-bit text may contain single zero bytes, so it ends only where both bytes of a pair are
  // zero.
  if (bWide) {
    while (p[n] != '\0' || p[n + 1] != '\0') n += 2;
  } else {
    while (p[n] != '\0') n++;
  }
  return n;
}

// A 90-byte block with at most 86 bytes of the text and a 16-bit terminator; null when the
// pools are out of room.
char* s_pcBlock(const char* pText, bool bWide) {
  auto* p = static_cast<char*>(H_MEMORY_pvMallocNoWait(NAV_INFO_BLOCK_BYTES));
  if (p == nullptr) return nullptr;
  std::memset(p, 0, NAV_INFO_BLOCK_BYTES);
  U32 n = std::min(s_u32TextBytes(pText, bWide), NAV_INFO_BLOCK_TEXT);
  // An odd limit would cut a 16-bit character in half; clearing the lowest bit keeps whole pairs.
  if (bWide) n &= ~1u;
  if (n > 0) std::memcpy(p, pText, n);
  return p;
}

// A wrapped segment: a block of its own length plus terminating bytes.
char* s_pcSegment(const char* pText, U32 u32Bytes) {
  // Two extra bytes let the same block end either an 8-bit or a 16-bit text.
  auto* p = static_cast<char*>(H_MEMORY_pvMallocNoWait(u32Bytes + 2));
  if (p == nullptr) return nullptr;
  std::memcpy(p, pText, u32Bytes);
  p[u32Bytes] = p[u32Bytes + 1] = '\0';
  return p;
}

U32 s_u32Width(const char* p) { return p == nullptr ? 0 : G_STRING_u32GetWidth(s_pFont(), p); }

void s_vRelease(char* p) {
  if (p != nullptr) H_MEMORY_vFree(p);
}

// Takes over both blocks, which s_vClearLines frees later. The caller holds the lock and has made
// sure that nCount is below NAV_INFO_MAX_LINES, as nothing is checked here.
void s_vStore(char* pLabel, char* pValue, U32 nIndent) {
  const U32 i = s_Info.nCount;
  s_Info.bMallocedLine[i] = TRUE;
  s_Info.sLineLeft[i] = pLabel;
  s_Info.sLine[i] = pValue;
  s_Info.nIndent[i] = nIndent;
  s_Info.nCount = i + 1;
}

// The end of the next segment of an 8-bit text from pText: whole words while they fit the
// budget (a space adds its own width and ends a word); a word wider than the whole budget is
// cut at the last character that fits, at least one character, so that the wrap always moves.
U32 s_u32Segment(const char* pText, U32 u32Budget, const FONT_DEF* pFont) {
  // With a budget of 100 and the words "North " at 50 and "Harbour" at 70 pixels, the second word
  // would reach 120, so the result is 6 and the next line starts at "Harbour". The result is 0 for
  // an empty text alone.
  U32 used = 0, end = 0, i = 0;
  while (pText[i] != '\0') {
    U32 w = 0, j = i;
    while (pText[j] != '\0' && pText[j] != ' ') w += G_FONTS_u32GetWidth(pFont, static_cast<U8>(pText[j++]));
    if (pText[j] == ' ') w += G_FONTS_u32GetWidth(pFont, static_cast<U8>(pText[j++]));
    if (used + w > u32Budget) {
      if (end > 0) return end;
      // Nothing taken yet: the word alone is too wide. Cut it where the budget ends.
      U32 k = i, cut = 0;
      while (pText[k] != '\0') {
        const U32 c = G_FONTS_u32GetWidth(pFont, static_cast<U8>(pText[k]));
        // The test k > i lets the first character through even when it is wider than the budget.
        // Without it the result could be 0 and the loop in s_vWrap would not advance.
        if (cut + c > u32Budget && k > i) break;
        cut += c;
        k++;
        if (pText[k - 1] == ' ') break;
      }
      return k;
    }
    used += w;
    end = j;
    i = j;
  }
  return end;
}

// The width of bytes [0, u32Bytes) of a 16-bit text.
U32 s_u32WideWidth(const char* pText, U32 u32Bytes, const FONT_DEF* pFont) {
  static char s_acMeasure[NAV_INFO_BLOCK_BYTES * 8];
  // A longer prefix is measured as far as the buffer reaches, less two bytes for the terminator.
  // The buffer is static, so callers must hold the window's lock, as s_vWrap does.
  const U32 n = std::min<U32>(u32Bytes, sizeof s_acMeasure - 2) & ~1u;
  std::memcpy(s_acMeasure, pText, n);
  s_acMeasure[n] = s_acMeasure[n + 1] = '\0';
  return G_STRING_u32GetWidth(pFont, s_acMeasure);
}

bool s_bWideSpace(const char* p) {
  // The high byte comes first. The two values are the Unicode space and the ideographic space,
  // which separates words in East Asian texts.
  const U16 c = static_cast<U16>((static_cast<U8>(p[0]) << 8) | static_cast<U8>(p[1]));
  return c == 0x0020 || c == 0x3000;
}

// The 16-bit form of the segment cut: whole words (ended by a 16-bit space, which belongs to
// the word before it) while the prefix fits the budget; a word wider than the budget is cut at
// the last character that fits, at least one character.
U32 s_u32SegmentWide(const char* pText, U32 u32Budget, const FONT_DEF* pFont) {
  const U32 total = s_u32TextBytes(pText, true);
  U32 end = 0, i = 0;
  while (i < total) {
    U32 j = i;
    while (j < total && !s_bWideSpace(pText + j)) j += 2;
    if (j < total) j += 2;
    // Unlike the 8-bit form, this measures the whole prefix again for each word instead of adding
    // up character widths.
    if (s_u32WideWidth(pText, j, pFont) > u32Budget) {
      if (end > 0) return end;
      // Starting at one whole character guarantees progress even if that character alone exceeds
      // the budget.
      U32 k = 2;
      while (k < j && s_u32WideWidth(pText, k + 2, pFont) <= u32Budget) k += 2;
      return k;
    }
    end = i = j;
  }
  return end;
}

// Adds the wrapped value; the caller holds the lock and has stored the label line.
void s_vWrap(const char* pValue, bool bLabelled, U32 nIndent, bool bWide) {
  const FONT_DEF* pFont = s_pFont();
  const char* p = pValue;
  U32 indent = nIndent;
  while (s_u32TextBytes(p, bWide) > 0 && s_Info.nCount < NAV_INFO_MAX_LINES) {
    // An indent of 0 leaves 384 pixels and an indent of 1 leaves 364. An indent so deep that
    // nothing remains gives a room of 1, where the segment functions still take one character at a
    // time and the loop ends.
    const U32 room = 20 * indent < s_u32MaxLineWidth ? s_u32MaxLineWidth - CONTINUATION_INDENT_PIXELS * indent : 1;
    const U32 n = bWide ? s_u32SegmentWide(p, room, pFont) : s_u32Segment(p, room, pFont);
    char* seg = s_pcSegment(p, n);
    // When the pool is exhausted the wrap stops, and the segments stored so far stay in the
    // window.
    if (seg == nullptr) return;
    char* label = nullptr;
    if (bLabelled) {
      // Two spaces, so that the segment is drawn in the value column.
      label = bWide ? s_pcBlock("\0 \0 \0", true) : s_pcBlock("  ", false);
      if (label == nullptr) {
        s_vRelease(seg);
        return;
      }
    }
    s_vStore(label, seg, indent);
    // Only the first segment keeps the caller's indent; all later ones share the next deeper
    // level. T_NAV_INFO_bLineExists uses this to tell the start of a text from its continuation.
    if (indent == nIndent) indent = nIndent + 1;
    p += n;
  }
}

void s_vClearLines(void) {
  // Runs over the whole array rather than up to nCount, so it may be called before or after the
  // count is reset.
  for (U32 i = 0; i < NAV_INFO_MAX_LINES; i++) {
    if (s_Info.bMallocedLine[i]) {
      s_vRelease(s_Info.sLine[i]);
      s_vRelease(s_Info.sLineLeft[i]);
    }
    s_Info.bMallocedLine[i] = FALSE;
    s_Info.sLine[i] = s_Info.sLineLeft[i] = nullptr;
    s_Info.nIndent[i] = 0;
  }
}

void s_vPut(BITMAP* pBitmap, S32 x, S32 y, const char* pText) {
  if (pText == nullptr || pText[0] == '\0') return;
  POINT at{x, y};
  G_STRING_vPut(pBitmap, G_COLOR_WHITE, &at, s_pFont(), pText);
}

// The graph of the window's station; the caller holds the lock.
BOOLEAN s_bDrawGraph(void) {
  if (s_Info.pGraphBitmap == nullptr) return FALSE;
  return T_NAV_INFO_bDrawGraphInto(s_Info.pGraphBitmap, &s_Info.graph);
}

// The keys of the navigation task's mailbox and the window's layer; the caller holds the lock.
void s_vRegisterKeysAndLayer(void) {
  CHART_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, KEYS_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  CHART_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, KEY_BIT_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  // The window's draw reads the window's state whole under RES_NAV_INFO; every write of it takes
  // the lock, so the lock is named before the layer can be drawn.
  U_VIEW_bNameDrawLock(T_NAV_INFO_vRender, RES_NAV_INFO);
  CHART_SEAM(U_VIEW_bRegisterLayer)(T_NAV_INFO_vRender, NAV_INFO_LAYER, static_cast<LAYER_ID>(-1), 0, 0, TRUE, nullptr,
                                    nullptr, nullptr);
  // Remembered so that closing does not unregister keys that T_NAV_INFO_vLeaveForPilotBook has
  // already given up.
  s_bKeysRegistered = TRUE;
}

// ---- The vector window

// Display lines of a vector entry: 2 for a position, else the lines of its text at 384 pixels.
U32 s_u32RavickLines(U32 i, const FONT_DEF* pFont, LINEOFTEXT* pLines) {
  // A position leaves pLines untouched, so the caller must test bPosition before using the array.
  if (s_RavickInfo.bPosition[i]) return 2;
  const char* t = s_RavickInfo.sData[i];
  if (t == nullptr || G_STRING_u32GetWidth(pFont, t) <= RAVICK_WRAP) {
    pLines[0].pcStartOfText = t != nullptr ? t : "";
    // The length field has 8 bits, so a longer text is counted as 255 rather than wrapping round
    // to a small number.
    pLines[0].u8NumberOfCharsInLine = static_cast<U8>(t != nullptr ? std::min<size_t>(std::strlen(t), 255) : 0);
    return 1;
  }
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(t, pLines, pFont, static_cast<U16>(RAVICK_WRAP), FALSE);
  return n > 0 ? n : 1;
}

// Halves the icon: every second pixel of every second row, at half the offset.
void s_vHalfPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void*) {
  // Of four source pixels one is kept: the pixel at (4, 6) lands at the anchor plus (2, 3), while
  // one at (5, 6) is skipped.
  if ((nX & 1) != 0 || (nY & 1) != 0) return;
  POINT at{pptAnchor->x + nX / 2, pptAnchor->y + nY / 2};
  G_BOX_vDrawFilled(pDest, color, &at, 1, 1);
}

void s_vPutColour(BITMAP* pBitmap, S32 x, S32 y, const char* pText, U32 u32Bytes, COLOR colour) {
  char line[NAV_INFO_RAVICK_TEXT + 2];
  const U32 n = std::min<U32>(u32Bytes, NAV_INFO_RAVICK_TEXT);
  // A wrapped line points into the middle of its entry's text and has no terminator of its own, so
  // it is copied and ended here before drawing.
  std::memcpy(line, pText, n);
  line[n] = '\0';
  if (n == 0) return;
  POINT at{x, y};
  G_STRING_vPut(pBitmap, colour, &at, s_pFont(), line);
}

// The vector window's drawing; the caller holds the lock.
void s_vRenderRavick(BITMAP* pBitmap) {
  const FONT_DEF* pFont = s_pFont();
  // This mode outlasts the call, so it is switched back at the end; a return added in between
  // would leave it on for other drawing.
  G_TRUETYPE_vSetASCIIMode(TRUE);
  static LINEOFTEXT s_aLines[NAV_INFO_RAVICK_TEXT + 2];
  U32 total = 0;
  // The first pass only counts, because the window's height and the need for a scroll tab must be
  // known before anything is placed.
  for (U32 i = 0; i < s_RavickInfo.nCount; i++) total += s_u32RavickLines(i, pFont, s_aLines);
  s_RavickInfo.nLines = total;
  const bool bTab = total > NAV_INFO_RAVICK_VISIBLE_LINES;
  const S32 visible = static_cast<S32>(bTab ? NAV_INFO_RAVICK_VISIBLE_LINES : total);
  const S32 text = bTab ? 414 : RAVICK_LINE_HEIGHT * visible;
  // Three lines without a tab give 32 * 3 + 55 = 151 pixels; a full page has the fixed height 414
  // + 55 = 469.
  const S32 W = 420, H = bTab ? 469 : text + 55;
  s_u32MaxLineWidth = 384;
  const S32 xo = static_cast<S32>(CHART_SEAM(T_INFO_u32XOrigin)());
  // The window is centred in the part of the screen right of the readout column: with a width of
  // 1024 and a column of 224, x is 224 + (1024 - 224 - 420) / 2 = 414.
  const S32 x = xo + (static_cast<S32>(pBitmap->pixels_wide) - xo - W) / 2;
  const S32 y = (static_cast<S32>(pBitmap->pixels_high) - H) / 2;
  const POINT corner{x, y};
  U_DIALOG_vDrawBorderAndTitle(pBitmap, &corner, Chart_Info[s_RavickInfo.nLang % DB_LANGUAGE_COUNT], JUSTIFICATION_LEFT,
                               W, H, text, FALSE);
  if (bTab) {
    CHART_SEAM(T_NAV_vDrawScrollTab)(pBitmap, x + 18, y + 30, RAVICK_WRAP, s_RavickInfo.nTop > 0,
                           total > s_RavickInfo.nTop + NAV_INFO_RAVICK_VISIBLE_LINES);
  }
  const COLOR colour = gCOLOR_pcolColorTable[35];
  // Page line k (0 the top one) of the display lines.
  auto lineY = [&](S32 k) { return y + 12 + RAVICK_LINE_HEIGHT * (visible - 1 - k) + (bTab ? 30 : 0); };
  auto onPage = [&](S32 k) { return k >= 0 && k < visible; };
  // Negative while entries lie above the page: with nTop at 3, a first entry of two lines covers
  // page lines -3 and -2, and the next entry starts at -1.
  S32 first = -static_cast<S32>(s_RavickInfo.nTop);  // page line of the entry's first line
  for (U32 i = 0; i < s_RavickInfo.nCount && first < visible; i++) {
    // Entries scrolled off the top are measured too, since their line counts decide where the
    // following ones start.
    const S32 n = static_cast<S32>(s_u32RavickLines(i, pFont, s_aLines));
    if (s_RavickInfo.bPosition[i]) {
      for (S32 j = 0; j < 2; j++) {
        if (!onPage(first + j)) continue;
        char value[96] = {};
        U_NAV_vFormatPosition(j == 0 ? D_POSITION_LAT : D_POSITION_LON,
                              j == 0 ? s_RavickInfo.pPosition[i].lat : s_RavickInfo.pPosition[i].lon, value,
                              s_RavickInfo.ePosFormat, s_RavickInfo.nLang, IPS_SPACE);
        char line[160];
        std::snprintf(line, sizeof line, "%s: %s", (j == 0 ? Latitude : Longitude)[0], value);
        const S32 w = static_cast<S32>(G_STRING_u32GetWidth(pFont, line));
        // The right edge is the left margin of 18 plus the text width of 384, so both coordinates
        // end in the same column.
        s_vPutColour(pBitmap, x + 402 - w, lineY(first + j), line, static_cast<U32>(std::strlen(line)), colour);
      }
      const ICON* pIcon = s_RavickInfo.pIcon[i];
      if (pIcon != nullptr && (onPage(first) || onPage(first + 1))) {
        if (onPage(first) && onPage(first + 1)) {
          // Centred over the two lines.
          const S32 mid = (lineY(first) + lineY(first + 1)) / 2 + 8;
          const POINT at{x + 18, mid - pIcon->nHeight / 2};
          G_ICON_vPut(pBitmap, pIcon, &at);
        } else {
          // One line on the page: the icon at half size beside it.
          const S32 ly = lineY(onPage(first) ? first : first + 1);
          // The icon is drawn at half size, so a quarter of its full height centres it on the
          // line.
          const POINT at{x + 18, ly + 8 - pIcon->nHeight / 4};
          G_ICON_vDecompressAndPutIndirect(pBitmap, pIcon, &at, s_vHalfPixel, nullptr);
        }
      }
    } else {
      for (S32 j = 0; j < n; j++) {
        if (!onPage(first + j)) continue;
        s_vPutColour(pBitmap, x + 18, lineY(first + j), s_aLines[j].pcStartOfText, s_aLines[j].u8NumberOfCharsInLine,
                     colour);
      }
    }
    const S32 last = first + n - 1;
    // The separating rule belongs to the entry's last line, so an entry cut off by the foot of the
    // page gets none. It is drawn in the text colour when a position follows, which sets off the
    // next object.
    if (onPage(last)) {
      const bool bNextPosition = i + 1 < s_RavickInfo.nCount && s_RavickInfo.bPosition[i + 1];
      POINT rule{x + 18, lineY(last) - 8};
      G_BOX_vDrawFilled(pBitmap, bNextPosition ? colour : RAVICK_RULE_GREY, &rule, 384, 1);
    }
    first += n;
  }
  G_TRUETYPE_vSetASCIIMode(FALSE);
}

// The vector window's keys; the caller holds the lock.
BOOLEAN s_bRavickKeys(const MSG_KEY_CHANGE* pMsg) {
  // A count above 1 is a key held down; repeats that move the list make no click.
  const bool bFirst = pMsg->count <= 1;
  SEMA click = SEMA_KEYCLICK_BAD;
  if (pMsg->key == KEY_BIT_EXIT || pMsg->key == KEY_BIT_INFO) {
    T_NAV_INFO_vCloseWindow();
    click = SEMA_KEYCLICK_GOOD;
  } else if (pMsg->key == KEY_BIT_CURSOR) {
    bool bMoved = false;
    if (pMsg->cursor == CURSOR_NORTH && s_RavickInfo.nTop > 0) {
      s_RavickInfo.nTop--;
      bMoved = true;
    } else if (pMsg->cursor == CURSOR_SOUTH && s_RavickInfo.nTop + NAV_INFO_RAVICK_VISIBLE_LINES < s_RavickInfo.nLines) {
      s_RavickInfo.nTop++;
      bMoved = true;
    }
    // The value 0 stands for no click. A cursor key that moves nothing keeps the bad click, for
    // instance at either end of the list.
    if (bMoved) click = bFirst ? SEMA_KEYCLICK_GOOD : static_cast<SEMA>(0);
  } else {
    // Other keys are reported as not handled, without a click or a redraw.
    return FALSE;
  }
  if (click != static_cast<SEMA>(0)) s_vSignal(click);
  s_vSignal(SEMA_VIEW_UPDATE);
  return TRUE;
}

void s_vCloseRavick(void) {
  // Clears all entries, not just those below nCount, so no pointer to a freed text remains for the
  // next opening.
  for (U32 i = 0; i < NAV_INFO_RAVICK_ENTRIES; i++) {
    s_vRelease(s_RavickInfo.sData[i]);
    s_RavickInfo.sData[i] = nullptr;
    s_RavickInfo.pIcon[i] = nullptr;
    s_RavickInfo.bPosition[i] = FALSE;
  }
  s_RavickInfo.bActive = FALSE;
  s_RavickInfo.nCount = s_RavickInfo.nTop = s_RavickInfo.nLines = 0;
  U_CHART_GENERIC_vFreeRavickInfo();
}

}  // namespace

void T_NAV_INFO_vSetup(BOOLEAN bIsPhoto, BOOLEAN bIsChart) {
  (void)bIsChart;
  // The AIS pool is searched before RES_NAV_INFO is taken (RES_AIS_DATA comes first).
  const bool bVector = U_CHART_GENERIC_bIsChartRavick() && !s_bAisNearCursor();
  LOCK lock;
  // An open window is closed first, which frees its texts and unregisters its keys and layer
  // before they are registered again.
  if (s_Info.bActive || s_RavickInfo.bActive) T_NAV_INFO_vCloseWindow();
  s_vClearLines();
  U32 u32Format = 6;
  // The fallback is assigned again because the failed read may have been given the variable to
  // write to.
  if (!H_DATABASE_bFetchU32(FCID("SIPF"), &u32Format, nullptr, nullptr)) u32Format = 6;
  // On wrapping round, 0 is skipped because it means that no lookup is running.
  if (++s_u32Generation == 0) s_u32Generation = 1;
  // The vector form returns early and leaves s_Info inactive, so T_NAV_INFO_bIsOpen reports FALSE
  // and ordinary lines are refused while it is shown.
  if (bVector) {
    s_RavickInfo.nTop = 0;
    s_RavickInfo.nCount = 0;
    s_RavickInfo.nLines = 0;
    s_RavickInfo.bActive = TRUE;
    s_RavickInfo.psTitle = Chart_Info;
    s_RavickInfo.nLang = static_cast<U32>(nCurrentLanguage());
    s_RavickInfo.ePosFormat = static_cast<NAV_FORMAT_ENUM>(u32Format);
    s_vRegisterKeysAndLayer();
    return;
  }
  s_Info.nCount = 0;
  s_Info.nTop = 0;
  s_Info.bActive = TRUE;
  s_Info.nLang = static_cast<U32>(nCurrentLanguage());
  s_Info.ePosFormat = static_cast<NAV_FORMAT_ENUM>(u32Format);
  s_Info.bGraphPresent = FALSE;
  s_Info.pGraphBitmap = nullptr;
  s_Info.bPhotoActive = bIsPhoto;
  s_Info.bPhotoPresent = FALSE;
  s_Info.psTitle = Chart_Info;
  // Shown from the opening on, until the lookup clears it through T_NAV_INFO_vSetRetrievingData or
  // the window closes.
  s_Info.bRetrievingData = TRUE;
  s_u32MaxLineWidth = 384;
  // The photo area: 800 x 600 when it fits beside the readout column, else the widest 4:3 area
  // of the usable screen, centred.
  const S32 xo = static_cast<S32>(CHART_SEAM(T_INFO_u32XOrigin)());
  // The test holds for a column of at most 222 pixels: 200 gives 800 x 600 at x = 200 + 12 = 212.
  // A column of 384 leaves 640 pixels, so the photo area is 640 x 480 at y = (600 - 480) / 2 = 60.
  if (3 * (1024 - xo) > 2403) {
    s_PHOTO_SIZE_X = 800;
    s_PHOTO_SIZE_Y = 600;
    s_PHOTO_POS_X = xo + (224 - xo) / 2;
    s_PHOTO_POS_Y = 0;
  } else {
    s_PHOTO_SIZE_X = 1024 - xo;
    s_PHOTO_SIZE_Y = 3 * s_PHOTO_SIZE_X / 4;
    s_PHOTO_POS_X = xo;
    s_PHOTO_POS_Y = (600 - s_PHOTO_SIZE_Y) / 2;
  }
  s_vRegisterKeysAndLayer();
}

BOOLEAN T_NAV_INFO_bAddChartInfoLine(const char* sLineLeft, const char* sLine, BOOLEAN bMalloced, U32 nIndent) {
  // The handed-over text: the label when there is one, else the value.
  char* pHanded = bMalloced ? const_cast<char*>(sLineLeft != nullptr ? sLineLeft : sLine) : nullptr;
  LOCK lock;
  // A handed-over text is released on refusal as well, so the caller must not use or free it after
  // this call, whatever the result.
  if (!s_bOpenForFill() || s_Info.nCount >= NAV_INFO_MAX_LINES) {
    s_vRelease(pHanded);
    return FALSE;
  }
  const bool bWide = s_bWide();
  const char* value = sLine != nullptr ? sLine : "\0";  // empty in either text form
  char* label = nullptr;
  U32 labelWidth = 0;
  if (sLineLeft != nullptr) {
    label = s_pcBlock(sLineLeft, bWide);
    if (label == nullptr) {
      s_vRelease(pHanded);
      return FALSE;
    }
    labelWidth = s_u32Width(label);
  }
  // A label of 150 and a value of 200 pixels share one line of 384. With a value of 300 the label
  // gets a line of its own and the value wraps below it.
  if (labelWidth + s_u32Width(value) <= s_u32MaxLineWidth) {
    char* copy = sLine != nullptr ? s_pcBlock(sLine, bWide) : nullptr;
    if (sLine != nullptr && copy == nullptr) {
      s_vRelease(label);
      s_vRelease(pHanded);
      return FALSE;
    }
    s_vStore(label, copy, nIndent);
  } else {
    // The count was checked on entry, so this line has room; s_vWrap then checks before each
    // further one and drops what no longer fits.
    if (label != nullptr) s_vStore(label, nullptr, nIndent);
    s_vWrap(value, label != nullptr, nIndent, bWide);
  }
  // Released last because, without a label, value points into this very text.
  s_vRelease(pHanded);
  return TRUE;
}

BOOLEAN T_NAV_INFO_bLineExists(const char* sLine) {
  if (sLine == nullptr) return FALSE;
  LOCK lock;
  if (!s_Info.bActive) return FALSE;
  const bool bWide = s_bWide();
  const size_t total = s_u32TextBytes(sLine, bWide);
  for (U32 start = 0; start < s_Info.nCount; start++) {
    // A match may begin only at an unindented line, so the tail of a wrapped text is not taken for
    // a text of its own.
    if (s_Info.nIndent[start] != 0 || s_Info.sLine[start] == nullptr) continue;
    size_t matched = 0;
    for (U32 i = start; i < s_Info.nCount && s_Info.sLine[i] != nullptr; i++) {
      const size_t n = s_u32TextBytes(s_Info.sLine[i], bWide);
      // Joins wrapped segments again: "Harbour office" stored as "Harbour " and "office" matches 8
      // and then 6 of its 14 bytes. An empty or differing segment ends this attempt, and the
      // search goes on from the next start line.
      if (n == 0 || n > total - matched || std::memcmp(s_Info.sLine[i], sLine + matched, n) != 0) break;
      matched += n;
      if (matched == total) return TRUE;
    }
  }
  return FALSE;
}

BOOLEAN T_NAV_INFO_bReplaceLineValue(const char* sOld, const char* sNew) {
  if (sOld == nullptr || sNew == nullptr) return FALSE;
  LOCK lock;
  if (!s_bOpenForFill()) return FALSE;
  for (U32 i = 0; i < s_Info.nCount; i++) {
    if (s_Info.sLine[i] == nullptr || std::strncmp(s_Info.sLine[i], sOld, 88) != 0) continue;
    // The copy is made before the old value is released, so a full pool leaves the line as it was.
    // The new value is cut to one block and not wrapped again.
    char* copy = s_pcBlock(sNew, s_bWide());
    if (copy == nullptr) return FALSE;
    // Every stored line owns its copies.
    s_vRelease(s_Info.sLine[i]);
    s_Info.sLine[i] = copy;
    return TRUE;
  }
  return FALSE;
}

void T_NAV_INFO_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  (void)pSpec;
  if (pBitmap == nullptr) return;
  LOCK lock;
  // The vector window goes first; T_NAV_INFO_vSetup closes one form before it opens the other.
  if (s_RavickInfo.bActive) {
    s_vRenderRavick(pBitmap);
    return;
  }
  if (!s_Info.bActive) return;
  const FONT_DEF* pFont = s_pFont();
  if (!s_Info.bPhotoActive) {
    const bool bTab = s_Info.nCount > NAV_INFO_VISIBLE_LINES;
    const U32 n = bTab ? NAV_INFO_VISIBLE_LINES : s_Info.nCount;
    const S32 text = bTab ? 192 : static_cast<S32>(NAV_INFO_LINE_HEIGHT * n);
    const bool bGraph = s_Info.bGraphPresent != FALSE;
    const S32 W = bGraph ? 480 : 420;
    // Drawing sets the wrap width as well, so lines added later wrap to the window as it is shown.
    // Lines already stored keep their breaks.
    s_u32MaxLineWidth = bGraph ? 444 : 384;
    const S32 H = text + (bGraph ? 240 : 55);
    const S32 xo = static_cast<S32>(CHART_SEAM(T_INFO_u32XOrigin)());
    const S32 x = xo + (static_cast<S32>(pBitmap->pixels_wide) - xo - W) / 2;
    const S32 y = (static_cast<S32>(pBitmap->pixels_high) - H) / 2;
    const POINT corner{x, y};
    U_DIALOG_vDrawBorderAndTitle(pBitmap, &corner, s_Info.psTitle[s_Info.nLang % DB_LANGUAGE_COUNT],
                                 JUSTIFICATION_LEFT, W, H, text + (bGraph ? 185 : 0), FALSE);
    if (bTab) {
      CHART_SEAM(T_NAV_vDrawScrollTab)(pBitmap, x + 18, y + (bGraph ? 215 : 30), s_u32MaxLineWidth, s_Info.nTop > 0,
                             s_Info.nTop + n < s_Info.nCount);
    }
    for (U32 i = 0; i < n && s_Info.nTop + i < s_Info.nCount; i++) {
      const U32 k = s_Info.nTop + i;
      // With y growing upward, the first visible line gets the largest y. The tab adds 30 and the
      // graph 185 pixels below the text.
      const S32 ly =
          y + 12 + static_cast<S32>(NAV_INFO_LINE_HEIGHT * (n - 1 - i)) + (bTab ? 30 : 0) + (bGraph ? 185 : 0);
      if (s_Info.sLineLeft[k] != nullptr) {
        s_vPut(pBitmap, x + 18, ly, s_Info.sLineLeft[k]);
        if (s_Info.sLine[k] != nullptr) {
          s_vPut(pBitmap, x + W - 18 - static_cast<S32>(G_STRING_u32GetWidth(pFont, s_Info.sLine[k])), ly,
                 s_Info.sLine[k]);
        }
      } else {
        s_vPut(pBitmap, x + 18, ly, s_Info.sLine[k]);
      }
    }
    if (bGraph && s_Info.pGraphBitmap != nullptr) {
      POINT dst{x + 10, y + 10}, src{0, 0};
      G_BMP_vPlaceLogicalOnLogical(pBitmap, &dst, s_Info.pGraphBitmap, &src, NAV_INFO_GRAPH_WIDTH,
                                   NAV_INFO_GRAPH_HEIGHT);
      const U32 entries[3] = {239, 32, 236};
      // Three rules of one pixel each, at y + 193, 192 and 191, form a band between the text and
      // the graph.
      for (U32 k = 0; k < 3; k++) {
        POINT rule{x + 8, y + 193 - static_cast<S32>(k)};
        G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[entries[k]], &rule, static_cast<U32>(W - 16), 1);
      }
    }
  }
  if (s_Info.bPhotoActive && s_Info.bPhotoPresent) {
    POINT dst{s_PHOTO_POS_X, s_PHOTO_POS_Y}, src{0, 0};
    G_BMP_vPlaceLogicalOnLogical(pBitmap, &dst, &s_PhotoBitmap, &src, static_cast<U32>(s_PHOTO_SIZE_X),
                                 static_cast<U32>(s_PHOTO_SIZE_Y));
    G_BOX_vDraw(pBitmap, gCOLOR_pcolColorTable[128], &dst, static_cast<U32>(s_PHOTO_SIZE_X),
                static_cast<U32>(s_PHOTO_SIZE_Y));
    // Two further frames, each one pixel further in, make the border three pixels wide: for 800 x
    // 600 they measure 798 x 598 and 796 x 596.
    for (S32 k = 1; k <= 2; k++) {
      POINT inset{s_PHOTO_POS_X + k, s_PHOTO_POS_Y + k};
      G_BOX_vDraw(pBitmap, gCOLOR_pcolColorTable[131], &inset, static_cast<U32>(s_PHOTO_SIZE_X - 2 * k),
                  static_cast<U32>(s_PHOTO_SIZE_Y - 2 * k));
    }
  }
  // Drawn last so that the message lies over the lines, graph or photo.
  if (s_Info.bRetrievingData) {
    U_DIALOG_vDrawDialog(pBitmap, Retrieving_Data[s_Info.nLang % DB_LANGUAGE_COUNT], pFont, nullptr, nullptr,
                         JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
  }
}

BOOLEAN T_NAV_INFO_bHandleKeys(MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr) return FALSE;
  LOCK lock;
  if (s_RavickInfo.bActive) return s_bRavickKeys(pMsg);
  if (!s_Info.bActive) return FALSE;
  const bool bFirst = pMsg->count <= 1;
  SEMA click = SEMA_KEYCLICK_BAD;
  if (pMsg->key == KEY_BIT_EXIT || pMsg->key == KEY_BIT_INFO) {
    T_NAV_INFO_vCloseWindow();
    click = SEMA_KEYCLICK_GOOD;
  } else if (pMsg->key == KEY_BIT_CURSOR) {
    bool bMoved = false;
    if (pMsg->cursor == CURSOR_NORTH && s_Info.nTop > 0) {
      s_Info.nTop--;
      bMoved = true;
    } else if (pMsg->cursor == CURSOR_SOUTH && s_Info.nTop + NAV_INFO_VISIBLE_LINES < s_Info.nCount) {
      // Moving down stops when the last stored line has reached the foot of the page.
      s_Info.nTop++;
      bMoved = true;
    }
    // Without a graph these two keys fall through to the bad click.
    if ((pMsg->cursor == CURSOR_EAST || pMsg->cursor == CURSOR_WEST) && s_Info.pGraphBitmap != nullptr) {
      // A day forward or back.
      if (bFirst) s_vSignal(SEMA_KEYCLICK_GOOD);
      s_Info.bRetrievingData = TRUE;
      s_vSignal(SEMA_VIEW_UPDATE);
      // Shifting the time by 86400 seconds keeps the time of day, so the time mark stays at the
      // same x while the curve changes.
      s_Info.graph.nGraphDate += pMsg->cursor == CURSOR_EAST ? 86400 : -86400;
      s_Info.bGraphPresent = s_bDrawGraph();
      s_Info.bRetrievingData = FALSE;
      // The click for a first press was given before the prediction began, so none follows here.
      click = static_cast<SEMA>(0);
    } else if (bMoved) {
      if (!bFirst) click = static_cast<SEMA>(0);
      else click = SEMA_KEYCLICK_GOOD;
    }
  } else {
    return FALSE;
  }
  if (click != static_cast<SEMA>(0)) s_vSignal(click);
  s_vSignal(SEMA_VIEW_UPDATE);
  return TRUE;
}

void T_NAV_INFO_vReset(void) {
  LOCK lock;
  T_NAV_INFO_vCloseWindow();
}

void T_NAV_INFO_vCloseWindow(void) {
  // Takes no lock itself; the callers here hold RES_NAV_INFO, and so must any new one. It may be
  // called with no window open.
  if (s_RavickInfo.bActive) {
    s_vCloseRavick();
  } else if (s_Info.bActive) {
    s_Info.bActive = FALSE;
    // The blocks are freed before the count is reset, and the array slots are nulled, so a second
    // close finds nothing to free.
    s_vClearLines();
    s_Info.nCount = s_Info.nTop = 0;
    s_Info.bGraphPresent = FALSE;
    s_Info.pGraphBitmap = nullptr;
    s_Info.bPhotoActive = s_Info.bPhotoPresent = FALSE;
    s_Info.bRetrievingData = FALSE;
  }
  if (s_bKeysRegistered) {
    CHART_SEAM(U_KEYBOARD_bUnregisterKeys)(M_NAV, KEYS_BUT_POWER);
    s_bKeysRegistered = FALSE;
  }
  CHART_SEAM(U_VIEW_bUnRegisterLayer)(NAV_INFO_LAYER);
}

BOOLEAN T_NAV_INFO_bReadPhoto(const char* pcPath, BOOLEAN (*pfnRead)(const char*, U16*, U32, U32)) {
  if (pcPath == nullptr || pfnRead == nullptr) return FALSE;
  LOCK lock;
  // One photo per opening: once one has been read, further calls are refused until the window is
  // opened again.
  if (!s_bOpenForFill() || !s_Info.bPhotoActive || s_Info.bPhotoPresent) return FALSE;
  G_BUFFERS_pCreateBitmap(static_cast<U32>(s_PHOTO_SIZE_X), static_cast<U32>(s_PHOTO_SIZE_Y), &s_PhotoBitmap,
                          s_aSharedBitmapBuffer);
  // A path longer than 127 characters is cut, and the reader gets the shortened copy.
  std::snprintf(s_acPhotoName, sizeof s_acPhotoName, "%s", pcPath);
  // RES_IIT is taken while RES_NAV_INFO is held; code that needs both must keep this order, or two
  // tasks could block each other.
  L_MUTEX_LockWait(RES_IIT);
  const BOOLEAN b = pfnRead(s_acPhotoName, reinterpret_cast<U16*>(s_aSharedBitmapBuffer),
                            static_cast<U32>(s_PHOTO_SIZE_X), static_cast<U32>(s_PHOTO_SIZE_Y));
  L_MUTEX_Unlock(RES_IIT);
  // A failed read leaves the flag FALSE, so the caller may try another file. The pixels are drawn
  // only once this is TRUE.
  s_Info.bPhotoPresent = b;
  return b;
}

BOOLEAN T_NAV_INFO_bPhotoPresent(void) {
  LOCK lock;
  return s_Info.bActive && s_Info.bPhotoPresent ? TRUE : FALSE;
}

void T_NAV_INFO_vLeaveForPilotBook(void) {
  LOCK lock;
  // Gives up keys and layer but keeps the window active with its lines; T_NAV_INFO_vCloseWindow
  // still has to free them later.
  if (s_bKeysRegistered) CHART_SEAM(U_KEYBOARD_bUnregisterKeys)(M_NAV, KEYS_BUT_POWER);
  CHART_SEAM(U_VIEW_bUnRegisterLayer)(NAV_INFO_LAYER);
  s_bKeysRegistered = FALSE;
}

U32 T_NAV_INFO_u32Generation(void) {
  LOCK lock;
  return s_u32Generation;
}
void T_NAV_INFO_vBeginFill(U32 u32Generation) {
  LOCK lock;
  // Passing 0 binds the lookup to the window opened last. A caller that queued its work earlier
  // should pass the generation it read then, so that a reopened window refuses it.
  s_u32FillGeneration = u32Generation != 0 ? u32Generation : s_u32Generation;
}
void T_NAV_INFO_vEndFill(void) {
  LOCK lock;
  // With 0 restored, additions from outside a lookup are accepted again while the window is open.
  s_u32FillGeneration = 0;
}

BOOLEAN T_NAV_INFO_bFilling(void) {
  LOCK lock;
  return s_u32FillGeneration != 0 ? TRUE : FALSE;
}

BOOLEAN T_NAV_INFO_bIsOpen(void) {
  LOCK lock;
  return s_bOpenForFill() ? TRUE : FALSE;
}
void T_NAV_INFO_vSetTitle(DB_TEXT_TABLE pTitle) {
  LOCK lock;
  if (pTitle != nullptr && s_bOpenForFill()) s_Info.psTitle = pTitle;
}
void T_NAV_INFO_vGetFormat(NAV_FORMAT_ENUM* peFormat, U32* pu32Lang) {
  LOCK lock;
  // These values stay from the last opening of the line window, even after it has closed.
  if (peFormat != nullptr) *peFormat = s_Info.ePosFormat;
  if (pu32Lang != nullptr) *pu32Lang = s_Info.nLang;
}
BOOLEAN T_NAV_INFO_bPhotoMode(void) {
  LOCK lock;
  return s_Info.bActive && s_Info.bPhotoActive ? TRUE : FALSE;
}
void T_NAV_INFO_vSetRetrievingData(BOOLEAN bRetrieving) {
  LOCK lock;
  if (s_bOpenForFill()) s_Info.bRetrievingData = bRetrieving;
}
BOOLEAN T_NAV_INFO_bRetrievingData(void) {
  LOCK lock;
  return s_Info.bActive && s_Info.bRetrievingData ? TRUE : FALSE;
}

void T_NAV_INFO_vRedrawGraph(void) {
  LOCK lock;
  // Redraws a graph that is showing; a failed prediction clears bGraphPresent, after which the
  // window is drawn in its narrow form.
  if (!s_Info.bActive || !s_Info.bGraphPresent) return;
  s_Info.bRetrievingData = TRUE;
  s_vSignal(SEMA_VIEW_UPDATE);
  s_Info.bGraphPresent = s_bDrawGraph();
  s_Info.bRetrievingData = FALSE;
}

BOOLEAN T_NAV_INFO_bStartGraph(const NAV_INFO_GRAPH_REQUEST* pRequest) {
  if (pRequest == nullptr) return FALSE;
  LOCK lock;
  // A graph can be started once per opening. Even a failed first draw leaves the bitmap pointer
  // set, so a second start is refused and only the day keys draw again.
  if (!s_bOpenForFill() || s_Info.bPhotoActive || s_Info.pGraphBitmap != nullptr) return FALSE;
  // The request is copied but its pTable is still the caller's pointer. The day keys predict from
  // it again, so the table must stay valid until the window closes.
  s_Info.graph = *pRequest;
  s_Info.pGraphBitmap = G_BUFFERS_pCreateBitmap(NAV_INFO_GRAPH_WIDTH, NAV_INFO_GRAPH_HEIGHT, &s_GraphBitmap,
                                                s_aSharedBitmapBuffer);
  s_Info.bGraphPresent = s_bDrawGraph();
  // Lines added after the graph wrap at the wider window's 444 pixels without waiting for the next
  // draw.
  if (s_Info.bGraphPresent) s_u32MaxLineWidth = 444;
  return s_Info.bGraphPresent;
}

void T_NAV_INFO_vCopyState(NAV_INFO_STATE_COPY* pState) {
  if (pState == nullptr) return;
  LOCK lock;
  *pState = NAV_INFO_STATE_COPY{};
  pState->bActive = s_Info.bActive != FALSE;
  pState->bRetrievingData = s_Info.bActive && s_Info.bRetrievingData;
  pState->bGraphPresent = s_Info.bGraphPresent != FALSE;
  pState->bPhotoActive = s_Info.bPhotoActive != FALSE;
  pState->u32Count = s_Info.nCount;
  pState->u32Top = s_Info.nTop;
  pState->u32MaxLineWidth = s_u32MaxLineWidth;
  if (s_Info.psTitle != nullptr) {
    // The copy stops one byte short of the field, and the structure was zeroed before, so the
    // title is always terminated.
    std::strncpy(pState->acTitle, s_Info.psTitle[s_Info.nLang % DB_LANGUAGE_COUNT], sizeof pState->acTitle - 1);
  }
}

BOOLEAN T_NAV_INFO_bCopyLine(U32 u32Index, NAV_INFO_LINE_COPY* pLine) {
  if (pLine == nullptr) return FALSE;
  LOCK lock;
  if (!s_Info.bActive || u32Index >= s_Info.nCount) return FALSE;
  *pLine = NAV_INFO_LINE_COPY{};
  pLine->bLabel = s_Info.sLineLeft[u32Index] != nullptr;
  pLine->bValue = s_Info.sLine[u32Index] != nullptr;
  // Texts in the form of the language (16-bit ones end with two zero bytes).
  const bool bWide = s_bWide();
  auto copy = [bWide](char* pOut, size_t size, const char* pText) {
    // Leaves at least two zero bytes at the end and an even length: a field of 90 bytes takes up
    // to 88 bytes of text.
    const size_t n = std::min<size_t>(s_u32TextBytes(pText, bWide), (size - 2) & ~size_t{1});
    std::memcpy(pOut, pText, n);
  };
  if (pLine->bLabel) copy(pLine->acLabel, sizeof pLine->acLabel, s_Info.sLineLeft[u32Index]);
  if (pLine->bValue) copy(pLine->acValue, sizeof pLine->acValue, s_Info.sLine[u32Index]);
  pLine->u32Indent = s_Info.nIndent[u32Index];
  return TRUE;
}

void T_NAV_INFO_vPhotoArea(S32* px, S32* py, S32* pw, S32* ph) {
  LOCK lock;
  if (px != nullptr) *px = s_PHOTO_POS_X;
  if (py != nullptr) *py = s_PHOTO_POS_Y;
  if (pw != nullptr) *pw = s_PHOTO_SIZE_X;
  if (ph != nullptr) *ph = s_PHOTO_SIZE_Y;
}

BOOLEAN T_NAV_INFO_bRavickActive(void) {
  LOCK lock;
  return s_bRavickOpenForFill() ? TRUE : FALSE;
}

BOOLEAN T_NAV_INFO_bAddRavickPosition(const POSITION* pPosition, const ICON* pIcon) {
  if (pPosition == nullptr) return FALSE;
  LOCK lock;
  // Both limits are checked before nCount grows, so a refused position leaves no half-filled
  // entry.
  if (!s_bRavickOpenForFill() || s_RavickInfo.nCount >= NAV_INFO_RAVICK_ENTRIES) return FALSE;
  const U32 i = s_RavickInfo.nCount++;
  s_RavickInfo.bPosition[i] = TRUE;
  s_RavickInfo.pPosition[i] = *pPosition;
  s_RavickInfo.pIcon[i] = pIcon;
  s_RavickInfo.sData[i] = nullptr;
  return TRUE;
}

BOOLEAN T_NAV_INFO_bAddRavickText(const char* pText) {
  if (pText == nullptr) return FALSE;
  LOCK lock;
  if (!s_bRavickOpenForFill() || s_RavickInfo.nCount >= NAV_INFO_RAVICK_ENTRIES) return FALSE;
  // The text is cut to NAV_INFO_RAVICK_TEXT bytes; s_aLines and the line buffer in s_vPutColour
  // are sized by the same constant.
  const U32 n = static_cast<U32>(strnlen(pText, NAV_INFO_RAVICK_TEXT));
  auto* p = static_cast<char*>(H_MEMORY_pvMallocNoWait(n + 2));
  if (p == nullptr) return FALSE;
  std::memcpy(p, pText, n);
  p[n] = p[n + 1] = '\0';
  // The entry is claimed only after the allocation has succeeded.
  const U32 i = s_RavickInfo.nCount++;
  s_RavickInfo.bPosition[i] = FALSE;
  s_RavickInfo.pIcon[i] = nullptr;
  s_RavickInfo.sData[i] = p;
  return TRUE;
}

void T_NAV_INFO_vCopyRavickState(NAV_INFO_RAVICK_COPY* pState) {
  if (pState == nullptr) return;
  LOCK lock;
  pState->bActive = s_RavickInfo.bActive != FALSE;
  pState->u32Count = s_RavickInfo.nCount;
  pState->u32Top = s_RavickInfo.nTop;
  // The number of lines found by the last draw, so entries added since then are not yet counted.
  pState->u32Lines = s_RavickInfo.nLines;
}

BOOLEAN T_NAV_INFO_bCopyRavickEntry(U32 u32Index, NAV_INFO_RAVICK_ENTRY_COPY* pEntry) {
  if (pEntry == nullptr) return FALSE;
  LOCK lock;
  if (!s_RavickInfo.bActive || u32Index >= s_RavickInfo.nCount) return FALSE;
  *pEntry = NAV_INFO_RAVICK_ENTRY_COPY{};
  pEntry->bPosition = s_RavickInfo.bPosition[u32Index] != FALSE;
  pEntry->position = s_RavickInfo.pPosition[u32Index];
  pEntry->pIcon = s_RavickInfo.pIcon[u32Index];
  if (s_RavickInfo.sData[u32Index] != nullptr) {
    // Copies without a length check, relying on the limit T_NAV_INFO_bAddRavickText put on the
    // stored text.
    std::memcpy(pEntry->acText, s_RavickInfo.sData[u32Index], std::strlen(s_RavickInfo.sData[u32Index]) + 1);
  }
  return TRUE;
}

void T_NAV_INFO_vResetWindowForTest(void) {
  {
    LOCK lock;
    // The texts must be freed before the state is overwritten, or their blocks would be lost; the
    // lines below follow the same order. Keys and layer stay registered, and the generation
    // counter keeps its value.
    for (U32 i = 0; i < NAV_INFO_RAVICK_ENTRIES; i++) s_vRelease(s_RavickInfo.sData[i]);
    s_RavickInfo = RAVICK_STATE{};
    s_Info.bActive = FALSE;
    s_vClearLines();
    s_Info = INFO_STATE{};
    s_bKeysRegistered = FALSE;
    s_u32MaxLineWidth = 384;
    s_u32FillGeneration = 0;
  }
}
