// The data manager's drawing (view task).
#include "nav/manager/t_nav_group_draw.h"

#include <algorithm>
#include <cstring>

#include "board/navmath/u_nav_position.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "engine/nv/nv_math.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/nav_seams.h"
#include "nav/overlay/t_nav_overlay_waypoints.h"
#include "nav/store/t_nav_twr.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/store/t_nav_twr_group.h"
#include "ui/dialog/u_dialog.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_format.h"

// ---------------------------------------------------------------- drawing (view task)
namespace {

NAV_GROUP_MANAGER& g = g_NavGroup;
bool s_bWaypointAt(U16 u16Id, POINT* pPt) { return T_NAV_GROUP_bWaypointPosition(u16Id, pPt) != FALSE; }

NAV_GROUP_TEXT s_txtTitle = U_WSTRING_ENGLISH_TEXTS("Waypoints, Routes, Tracks");
NAV_GROUP_TEXT s_txtEmptyGroup = U_WSTRING_ENGLISH_TEXTS("Empty Group");
NAV_GROUP_TEXT s_txtEmptyRoute = U_WSTRING_ENGLISH_TEXTS("Empty Route");
NAV_GROUP_TEXT s_txtSelect1 = U_WSTRING_ENGLISH_TEXTS("Select An Item To");
NAV_GROUP_TEXT s_txtSelect2 = U_WSTRING_ENGLISH_TEXTS("View Information");
NAV_GROUP_TEXT s_txtCreated = U_WSTRING_ENGLISH_TEXTS("Created");
NAV_GROUP_TEXT s_txtVisibility = U_WSTRING_ENGLISH_TEXTS("Visibility");
NAV_GROUP_TEXT s_txtName = U_WSTRING_ENGLISH_TEXTS("Name");
NAV_GROUP_TEXT s_txtLatitude = U_WSTRING_ENGLISH_TEXTS("Latitude");
NAV_GROUP_TEXT s_txtLongitude = U_WSTRING_ENGLISH_TEXTS("Longitude");
NAV_GROUP_TEXT s_txtVisible = U_WSTRING_ENGLISH_TEXTS("Visible");
NAV_GROUP_TEXT s_txtHidden = U_WSTRING_ENGLISH_TEXTS("Hidden");
// The order must match the values of SORTBY_ORDER, 0 to 5, because s_pcSortOrder uses the menu
// selection as the index.
NAV_GROUP_TEXT s_txtSortNames[6] = {U_WSTRING_ENGLISH_TEXTS("A to Z"),  U_WSTRING_ENGLISH_TEXTS("Z to A"),
                                    U_WSTRING_ENGLISH_TEXTS("Newest"),  U_WSTRING_ENGLISH_TEXTS("Oldest"),
                                    U_WSTRING_ENGLISH_TEXTS("Distance"), U_WSTRING_ENGLISH_TEXTS("Icon")};

constexpr U32 ROW_HEIGHT = 41;
constexpr U32 NAME_MAX_WIDTH = 337;
constexpr U32 NAME_CUT_CHARS = 15;

// Kept from frame to frame. The main frame sets it for a waypoint, the embedded chart for the
// other kinds; with no item highlighted the chart stays at the last centre.
POINT s_positionChartCenter = {};
// The chart's list ends with 0xFFFF, so there is room for one entry more than a full listing.
U16 s_u16ItemsToDisplayOnChart[NAV_GROUP_LIST_MAX + 1];
U32 s_u32XOriginOffset = 0;
T_NAV_GROUP_FRAME_REPORT s_report = {};

COLOR s_col(U32 n) { return gCOLOR_pcolColorTable[n]; }
bool s_bWide(void) { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
const FONT_DEF* s_pText(void) { return s_bWide() ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr; }
// The 16-bit languages use the same font for plain and bold text; only the narrow ones have a bold
// cut here.
const FONT_DEF* s_pBold(void) { return s_bWide() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr; }
const char* s_tx(const NAV_GROUP_TEXT& t) { return t[nCurrentLanguage()]; }

void s_vFill(BITMAP* b, U32 col, S32 x, S32 y, S32 w, S32 h) {
  // The test comes before the cast to unsigned, where a negative size would turn into a huge one.
  // Coordinates count upwards from the bottom of the screen: the instruction line lies at 0, the
  // title bar at 559.
  if (w <= 0 || h <= 0) return;
  POINT p{x, y};
  G_BOX_vDrawFilled(b, s_col(col), &p, static_cast<U32>(w), static_cast<U32>(h));
}
void s_vOutline(BITMAP* b, U32 col, S32 x, S32 y, S32 w, S32 h) {
  if (w <= 0 || h <= 0) return;
  POINT p{x, y};
  G_BOX_vDraw(b, s_col(col), &p, static_cast<U32>(w), static_cast<U32>(h));
}
void s_vLine(BITMAP* b, U32 col, S32 x0, S32 y0, S32 x1, S32 y1) {
  POINT a{x0, y0}, c{x1, y1};
  G_LINE_vDraw(b, s_col(col), &a, &c);
}
void s_vText(BITMAP* b, U32 col, S32 x, S32 y, const FONT_DEF* f, const char* t) {
  if (t == nullptr) return;
  POINT p{x, y};
  G_STRING_vPut(b, s_col(col), &p, f, t);
}
void s_vIcon(BITMAP* b, const ICON* pIcon, S32 x, S32 y) {
  if (pIcon == nullptr) return;
  POINT p{x, y};
  G_ICON_vPut(b, pIcon, &p);
}
// Three nested focus outlines of colour 241.
void s_vFocus(BITMAP* b, S32 x, S32 y, S32 w, S32 h) {
  for (S32 i = 0; i < 3; i++) s_vOutline(b, 241, x + i, y + i, w - 2 * i, h - 2 * i);
}

// A name as drawn in a row or the details: narrow text widened in the 16-bit languages, cut to
// 15 characters and "..." when wider than 337 pixels.
void s_vFitName(char* pOut, U32 u32Size, const char* pField, U32 u32Field) {
  char name[64] = {};
  NAV_GROUP_vCopyName(name, sizeof name, pField, u32Field);
  const bool wide = s_bWide();
  if (G_STRING_u32GetWidth(s_pText(), name) > NAME_MAX_WIDTH) {
    // The cut is counted in bytes: 15 for narrow text, 30 for two-byte text. Two bytes of the
    // zeroed buffer always stay free, so the cut text is terminated in either form.
    const U32 keep = (wide ? 2 : 1) * NAME_CUT_CHARS;
    char cut[64] = {};
    std::memcpy(cut, name, keep < sizeof cut - 2 ? keep : sizeof cut - 2);
    NAV_GROUP_vCopyText(pOut, u32Size, cut);
    NAV_GROUP_vAppendAscii(pOut, u32Size, "...", wide);
    return;
  }
  NAV_GROUP_vCopyText(pOut, u32Size, name);
}

// The name field of an item; FALSE when its record is missing.
bool s_bItemName(U16 id, char* pOut, U32 u32Size, U32* pu32Date, int* pnHidden) {
  *pnHidden = -1;
  // This check carries the rest of the function: the record pointers below are used without a null
  // test because the item was just found to exist. That holds only while the store's mutex is
  // kept. A hidden value of -1 stays for tracks and recorded tracks, which report no visibility.
  if (!T_NAV_GROUP_bItemExists(id)) return false;
  if (NAV_bIsGroupLink(id)) {
    const GROUP_HEADER h = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(id)));
    s_vFitName(pOut, u32Size, h.sName, sizeof h.sName);
    *pu32Date = h.u32DateTime;
    *pnHidden = h.bHide;
  } else if (NAV_bIsRouteLink(id)) {
    const ROUTE* r = T_NAV_pGetRoute(id & 0x07FF);
    s_vFitName(pOut, u32Size, r->sName, sizeof r->sName);
    *pu32Date = r->u32DateTime;
    *pnHidden = r->bHide;
  } else if (NAV_bIsTrackLink(id)) {
    const TRACK_HEADER* t = T_NAV_pGetTrackHeader(id & 0x3F);
    s_vFitName(pOut, u32Size, t->sName, sizeof t->sName);
    *pu32Date = t->u32DateTime;
  } else if (NAV_bIsRoveloLink(id)) {
    const ROVELO* v = T_NAV_TWR_pRoveloSlot(id & 0x1FF);
    s_vFitName(pOut, u32Size, v->tHeader.sName, sizeof v->tHeader.sName);
    *pu32Date = v->tHeader.u32DateTime;
  } else {
    const WAYPOINT* w = NAV_u32Bank(id) == 0 ? &T_NAV_TWR_pBank0()[NAV_u32Slot(id)]
                                             : T_NAV_TWR_pGetNetworkWaypoint(NAV_u32Slot(id), static_cast<int>(NAV_u32Bank(id)));
    s_vFitName(pOut, u32Size, w->sName, sizeof w->sName);
    *pu32Date = w->u32DateTime;
    *pnHidden = w->bHide;
  }
  return true;
}

const ICON* s_pRowIcon(U16 id) {
  if (NAV_bIsGroupLink(id)) return &wpt_mngmnt_group_icon;
  if (NAV_bIsRouteLink(id)) return &wpt_mngmnt_route_icon;
  if (NAV_bIsTrackLink(id)) return &wpt_mngmnt_track_icon;
  if (NAV_bIsRoveloLink(id)) return &Vectro_Rovelo_icon;
  const bool local = NAV_u32Bank(id) == 0;
  const WAYPOINT* w = local ? &T_NAV_TWR_pBank0()[NAV_u32Slot(id)]
                            : T_NAV_TWR_pGetNetworkWaypoint(NAV_u32Slot(id), static_cast<int>(NAV_u32Bank(id)));
  // A missing waypoint record falls back to icon 0; the flag tells the icon lookup whether the
  // waypoint is from bank 0.
  return T_NAV_pWaypointIcon(w != nullptr ? w->u8Icon : 0, local ? TRUE : FALSE);
}

// A line of the details panel: label + ": " + value.
void s_vDetail(BITMAP* b, S32 x, S32* py, const NAV_GROUP_TEXT& label, const char* value) {
  char line[160] = {};
  NAV_GROUP_vCopyText(line, sizeof line, s_tx(label));
  NAV_GROUP_vAppendAscii(line, sizeof line, ": ", s_bWide());
  NAV_GROUP_vAppendText(line, sizeof line, value);
  s_vText(b, 35, x, *py, s_pText(), line);
  *py += 24;
}

void s_vDetails(BITMAP* b, S32 x) {
  S32 y = 41 + 8;
  // Without the focus in the list, a two-line prompt replaces the details. Its first line is drawn
  // 24 pixels higher, as y grows upwards.
  if (g.InputState != STATE_ITEM_LIST) {
    s_vText(b, 35, x, y + 24, s_pText(), s_tx(s_txtSelect1));
    s_vText(b, 35, x, y, s_pText(), s_tx(s_txtSelect2));
    return;
  }
  // The highlight may be 0xFFFF for "none", and the id array has its own limit, so both bounds are
  // tested.
  if (g.u16HighlightIndex >= g.u16ShowItemsCount || g.u16HighlightIndex >= NAV_GROUP_SHOW_MAX) return;
  const U16 id = g.u16ShowItemIDs[g.u16HighlightIndex];
  char name[64] = {};
  U32 date = 0;
  int hidden = -1;
  if (!s_bItemName(id, name, sizeof name, &date, &hidden)) return;
  char sTime[64] = {}, sDate[64] = {}, created[140] = {};
  BOOLEAN blink = TRUE;
  T_INFO_vFormatTime(static_cast<time_t>(date), FALSE, TRUE, sTime, sDate, &blink);
  NAV_GROUP_vCopyText(created, sizeof created, sDate);
  NAV_GROUP_vAppendAscii(created, sizeof created, " ", s_bWide());
  NAV_GROUP_vAppendText(created, sizeof created, sTime);
  // Drawn bottom up: the last line lowest.
  const char* vis = hidden < 0 ? nullptr : s_tx(hidden ? s_txtHidden : s_txtVisible);
  struct LINE {
    const NAV_GROUP_TEXT* label;
    char value[140];
  } rows[6] = {};
  U32 n = 0;
  auto put = [&](const NAV_GROUP_TEXT& l, const char* v) {
    // Five lines at most are put below, within the six places; the test keeps a further line from
    // writing past them.
    if (n < 6) {
      rows[n].label = &l;
      NAV_GROUP_vCopyText(rows[n].value, sizeof rows[n].value, v);
      n++;
    }
  };
  put(s_txtCreated, created);
  if (NAV_bIsWaypointLink(id)) {
    POINT pt = {};
    POSITION pos = {};
    // The position lines are left out when the waypoint has no place or the conversion fails; the
    // other lines are still drawn.
    if (s_bWaypointAt(id, &pt) && !ENG_bIsError(nv_MeterToDegr(&pt, &pos))) {
      // The format has a default before the setting is fetched.
      U32 fmt = F_DD_MM_MMM;
      H_DATABASE_bFetchU32(FCID("SIPF"), &fmt, nullptr, nullptr);
      char lat[80] = {}, lon[80] = {};
      U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, lat, static_cast<NAV_FORMAT_ENUM>(fmt),
                            static_cast<U32>(nCurrentLanguage()), IPS_SPACE);
      U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, lon, static_cast<NAV_FORMAT_ENUM>(fmt),
                            static_cast<U32>(nCurrentLanguage()), IPS_SPACE);
      put(s_txtLatitude, lat);
      put(s_txtLongitude, lon);
    }
  }
  if (vis != nullptr) put(s_txtVisibility, vis);
  put(s_txtName, name);
  // Runs from the last line put to the first while y climbs by 24. For a waypoint with a position
  // that gives the name at 49, visibility at 73, longitude at 97, latitude at 121 and the creation
  // time on top at 145. Testing before the decrement lets the unsigned index end at 0 without
  // wrapping.
  for (U32 i = n; i-- > 0;) s_vDetail(b, x, &y, *rows[i].label, rows[i].value);
}

}  // namespace

void T_NAV_GROUP_vDrawItemList(BITMAP* b, POINT* pAnchor, U32 u32Width) {
  const S32 x = pAnchor->x, y = pAnchor->y, W = static_cast<S32>(u32Width);
  // The drawing sets the page size that the directory functions divide by, which is one reason why
  // this must run under the state's mutex.
  g.u16MaxShowItems = NAV_GROUP_ROWS;
  const bool bRoute = NAV_bIsRouteLink(g.u16CurrentGroupID);
  // The text for an empty directory is shown only while the focus is on one of the bars or asleep;
  // s_vEmpty moves it to the options bar when a listing ends up empty.
  if (g.u16ShowItemsCount == 0 && g.InputState != STATE_ITEM_LIST) {
    const char* t = s_tx(bRoute ? s_txtEmptyRoute : s_txtEmptyGroup);
    const S32 tw = static_cast<S32>(G_STRING_u32GetWidth(s_pText(), t));
    s_vText(b, 35, x + (W - tw) / 2, y + 229, s_pText(), t);
    s_report.bEmptyText = TRUE;
  }
  // Scroll bar and thumb.
  const S32 barH = NAV_GROUP_ROWS * ROW_HEIGHT + 3;
  // The caller shifts the anchor right by the same offset, so the two cancel out: the bar stands 7
  // pixels inside the column's end whether the list is shifted or not.
  const S32 barX = x + W - static_cast<S32>(s_u32XOriginOffset);
  s_vFill(b, 239, barX, y + 41, 6, barH);
  if (g.u16ShowItemsCount > 0 && g.u16ListCount > 0) {
    const S64 count = g.u16ListCount, shown = g.u16ShowItemsCount, first = g.u16FirstShowItemIndexInList;
    // The thumb's height is the shown share of the list, its distance from the bottom the share
    // still below. With 30 entries, 9 shown and first row 9, the height is 372 * 9 / 30 = 111 and
    // the distance 372 * 12 / 30 = 148.
    S32 h = static_cast<S32>(barH * shown / count);
    // Long lists would leave almost nothing to see: 9 of 3,150 entries give 1 pixel, raised to 5.
    if (h < 5) h = 5;
    S32 bottom = static_cast<S32>(barH * (count - first - shown) / count);
    if (bottom < 0) bottom = 0;
    // The raised height can push the thumb out at the top. At the start of 3,150 entries the
    // distance is 370, and 370 + 5 exceeds 372, so it is set back to 367.
    if (bottom + h > barH) bottom = barH - h;
    const S32 ty = y + 41 + bottom;
    s_vOutline(b, 240, barX, ty, 6, h);
    s_vFill(b, 241, barX + 1, ty + 1, 4, h - 2);
    s_vLine(b, 242, barX + 1, ty + h / 2 - 1, barX + 4, ty + h / 2 - 1);
    s_vLine(b, 242, barX + 1, ty + h / 2 + 1, barX + 4, ty + h / 2 + 1);
    s_report.nThumbHeight = h;
    s_report.nThumbBottom = bottom;
  }
  // Rows.
  s_report.nRows = 0;
  for (U32 j = 0; j < g.u16ShowItemsCount && j < NAV_GROUP_ROWS; j++) {
    const U16 id = g.u16ShowItemIDs[j];
    // Bottom edge of the row. Row 0 is the highest, at y + 371, and each further row lies 41
    // lower, down to y + 43 for row 8. The product is unsigned and is cast before it is
    // subtracted.
    const S32 rowBottom = y + 371 - static_cast<S32>(ROW_HEIGHT * j);
    char name[64] = {};
    U32 date = 0;
    int hidden = -1;
    // The first row whose record has gone ends the drawing of rows, so the report counts only the
    // rows really drawn.
    if (!s_bItemName(id, name, sizeof name, &date, &hidden)) break;
    s_vIcon(b, s_pRowIcon(id), x + 10, rowBottom - 1);
    if (j + 1 < NAV_GROUP_ROWS) s_vLine(b, 236, x + 10, rowBottom, x + W - 13, rowBottom);
    if (j == g.u16HighlightIndex) {
      s_vFocus(b, x, rowBottom, W, static_cast<S32>(ROW_HEIGHT));
      s_vIcon(b, &Yv_Torva_Action_Arrow, x + W - 33, rowBottom + 5);
      // The drawing also stores where the item's menu is to open: near the right end, one pixel
      // above the highlighted row. It is renewed with each frame that draws that row.
      g.PtItemListRightClickMenu = {x + W - 3, rowBottom + static_cast<S32>(ROW_HEIGHT) + 1};
    }
    s_vText(b, 35, x + 64, rowBottom + 14, s_pText(), name);
    if (s_report.nRows < 9) std::memcpy(s_report.aRowNames[s_report.nRows], name, sizeof s_report.aRowNames[0]);
    s_report.nRows++;
  }
  // Path bar under the list.
  s_vFill(b, 238, x, y - 1 - 42 + 1, W + 8, 42);
  s_vLine(b, 32, x, y - 1, x + W + 8, y - 1);
  s_vLine(b, 236, x, y - 2, x + W + 8, y - 2);
  S32 px = x + 10;
  for (U32 i = 0; i < g.u16CurrentGroupPathDepth && i < NAV_GROUP_PATH_DEPTH; i++) {
    char name[NAV_GROUP_PATH_NAME + 2] = {};
    NAV_GROUP_vCopyName(name, sizeof name, g.strGroupPath[i], NAV_GROUP_PATH_NAME);
    if (i > 0) {
      s_vIcon(b, &Yv_Torva_Action_Arrow_Left, px, y - 1 - 14);
      px += 30;
    }
    s_vText(b, 35, px, y - 1 - 42 + 14, s_pBold(), name);
    px += static_cast<S32>(G_STRING_u32GetWidth(s_pBold(), name)) + 10;
  }
  s_vLine(b, 32, x - 1, y, 1022, y);
  s_vLine(b, 239, x - 1, y + 1, 1022, y + 1);
}

void T_NAV_GROUP_vDrawEmbeddedChart(BITMAP* b, WINDOW_SPECIFICATION* pWindow, POINT* pStart, U32 u32Width) {
  const S32 x = pStart->x, y = pStart->y, W = static_cast<S32>(u32Width);
  // The pane is a copy, so the clip edges and the layer set below do not reach the caller's
  // window.
  WINDOW_SPECIFICATION pane = {};
  if (pWindow != nullptr) pane = *pWindow;
  pane.currentLayer = NAV_GROUP_MAIN_LAYER;
  s_vOutline(b, 32, x + 19, y - 2, W - 34, 231);
  s_vOutline(b, 32, x + 20, y - 1, W - 36, 229);
  s_vLine(b, 239, x + 21, y + 226, x + W - 18, y + 226);
  s_vLine(b, 239, x + 21, y, x + 21, y + 226);
  s_vLine(b, 236, x + 21, y, x + W - 18, y);
  s_vLine(b, 236, x + W - 18, y, x + W - 18, y + 226);
  U16 id = NAV_GROUP_NO_ITEM;
  if (g.u16HighlightIndex < g.u16ShowItemsCount && g.u16HighlightIndex < NAV_GROUP_SHOW_MAX)
    id = g.u16ShowItemIDs[g.u16HighlightIndex];
  POINT lo = {}, hi = {};
  // Ends the list for the kinds that show a single item; the group branch writes its own end mark.
  s_u16ItemsToDisplayOnChart[1] = NAV_GROUP_NO_ITEM;
  if (id == NAV_GROUP_NO_ITEM || NAV_bIsWaypointLink(id)) {
    // The centre is not touched here: for a waypoint the main frame has set it just before, and
    // without an item the last one stays.
    s_u16ItemsToDisplayOnChart[0] = id;
  } else if (NAV_bIsRouteLink(id)) {
    s_u16ItemsToDisplayOnChart[0] = id;
    T_NAV_GROUP_vComputeCenterPosition(&s_positionChartCenter, nullptr, nullptr);
  } else if (NAV_bIsTrackLink(id) && (id & 0x17C0) == T_NAV_GROUP_u16UnitID()) {
    s_u16ItemsToDisplayOnChart[0] = id;
    if (const TRACK_HEADER* t = T_NAV_pGetTrackHeader(id & 0x3F)) s_positionChartCenter = t->ptFirst;
  } else if (NAV_bIsRoveloLink(id)) {
    s_u16ItemsToDisplayOnChart[0] = id;
    if (const ROVELO* v = T_NAV_TWR_pRoveloSlot(id & 0x1FF)) {
      lo = v->tHeader.ptLowerLeft;
      hi = v->tHeader.ptUpperRight;
      // The sum is formed in 64 bits because two 32-bit coordinates can overflow: 1,500,000,000
      // and 1,700,000,000 add up to more than an S32 holds, though their middle, 1,600,000,000,
      // fits.
      s_positionChartCenter = {static_cast<S32>((static_cast<S64>(lo.x) + hi.x) / 2),
                               static_cast<S32>((static_cast<S64>(lo.y) + hi.y) / 2)};
    }
  } else if (NAV_bIsGroupLink(id)) {
    const U16* list = nullptr;
    U32 n = T_NAV_GROUP_u32PreviewList(&list);
    // Clipped so that the end mark written behind the copied ids still lies inside the array.
    if (n > NAV_GROUP_LIST_MAX) n = NAV_GROUP_LIST_MAX;
    std::memcpy(s_u16ItemsToDisplayOnChart, list, n * sizeof(U16));
    s_u16ItemsToDisplayOnChart[n] = NAV_GROUP_NO_ITEM;
    T_NAV_GROUP_vComputeCenterPosition(&s_positionChartCenter, nullptr, nullptr);
  } else {
    return;  // a peer's track or any other id: the frame alone
  }
  // The chart is clipped to the inside of the frame drawn above. For a column starting at 512 with
  // width 508 and y 312, that is 533 to 1002 across and 312 to 538 upwards.
  pane.drawWindow.s32ClipLeft = x + 21;
  pane.drawWindow.s32ClipRight = x + W - 18;
  pane.drawWindow.s32ClipBottom = y;
  pane.drawWindow.s32ClipTop = y + 226;
  s_report.bChart = TRUE;
  NAV_SEAM(T_CHART_vDrawChartInPopupWindow)(b, &pane, &s_positionChartCenter, s_u16ItemsToDisplayOnChart);
}

namespace {

constexpr S32 SORT_BAR_BOTTOM = 505, SORT_BAR_TOP = 558;
constexpr S32 SORT_LABEL_Y = 537, SORT_ORDER_Y = 513;

const char* s_pcSortOrder(void) {
  // A selection outside 0 to 5 shows the first name instead of reading past the table. The text
  // follows the menu's selection, not SortByOrder.
  const S16 sel = g.s16SortByMenuSelection >= 0 && g.s16SortByMenuSelection < 6 ? g.s16SortByMenuSelection : 0;
  return s_tx(s_txtSortNames[sel]);
}

// The line box of a text drawn with its baseline at (x, y).
T_NAV_GROUP_BOX s_tTextBox(S32 x, S32 y, const FONT_DEF* f, const char* t) {
  // The box starts below the baseline by the font's descender, which is what the arrows are
  // centred on.
  const S32 descender = static_cast<S32>(f->u32Descender);
  return T_NAV_GROUP_BOX{x, y - descender, static_cast<S32>(G_STRING_u32GetWidth(f, t)),
                         static_cast<S32>(f->u32Ascender)};
}

// The visible pixels of an icon put at (0, 0); the whole icon when none can be read.
struct INK {
  // The box starts inside out, so the first pixel sets all four edges. If no pixel arrives, x1
  // stays below x0, which s_tInk takes as "nothing read".
  S32 x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
};
void s_vInk(BITMAP*, const POINT*, S32 nX, S32 nY, COLOR, void* vp) {
  INK* p = static_cast<INK*>(vp);
  p->x0 = std::min(p->x0, nX);
  p->y0 = std::min(p->y0, nY);
  p->x1 = std::max(p->x1, nX);
  p->y1 = std::max(p->y1, nY);
}
T_NAV_GROUP_BOX s_tInk(const ICON* pIcon) {
  INK ink;
  const POINT at{0, 0};
  // No bitmap is passed: the icon is only decoded, and each of its pixels goes to s_vInk, which
  // widens the box.
  G_ICON_vDecompressAndPutIndirect(nullptr, pIcon, &at, s_vInk, &ink);
  if (ink.x1 < ink.x0)
    return T_NAV_GROUP_BOX{0, 0, static_cast<S32>(G_ICON_u32GetWidth(pIcon)), static_cast<S32>(G_ICON_u32GetHeight(pIcon))};
  // Both edges are inclusive, hence the 1: pixels 3 to 10 are 8 wide.
  return T_NAV_GROUP_BOX{ink.x0, ink.y0, ink.x1 - ink.x0 + 1, ink.y1 - ink.y0 + 1};
}

// An arrow's visible pixels with their left edge at x, centred on the line box (kept inside the
// bar); the icon's anchor in *pAt.
T_NAV_GROUP_BOX s_tArrow(const ICON* pIcon, S32 x, const T_NAV_GROUP_BOX& line, POINT* pAt) {
  const T_NAV_GROUP_BOX ink = s_tInk(pIcon);
  // A line box at y 510 with height 20 and an arrow 14 high gives 513. The result is then held
  // between 506 and 558 - 14 = 544. The icon's anchor is set back by the empty margin of the icon,
  // so that the visible pixels, not the icon's corner, land at x and y.
  S32 y = line.y + (line.h - ink.h) / 2;
  y = std::max(SORT_BAR_BOTTOM + 1, std::min(y, SORT_BAR_TOP - ink.h));
  *pAt = POINT{x - ink.x, y - ink.y};
  return T_NAV_GROUP_BOX{x, y, ink.w, ink.h};
}

}  // namespace

// Only works out positions and draws nothing; the main frame draws from the result. The label's
// width comes from the text now in the state, so the bar text must be set before.
T_NAV_GROUP_SORT_BAR T_NAV_GROUP_tSortBar(S32 x0, S32 w) {
  T_NAV_GROUP_SORT_BAR bar{};
  const FONT_DEF* f = s_pBold();
  bar.label = s_tTextBox(x0 + 9, SORT_LABEL_Y, f, g.strHighSelectionBarText);
  bar.bOrder = NAV_bIsRouteLink(g.u16CurrentGroupID) ? FALSE : TRUE;
  const char* order = s_pcSortOrder();
  const S32 orderW = static_cast<S32>(G_STRING_u32GetWidth(f, order));
  // A route has no sort order, so its box gets an empty text and no width. The left arrow is still
  // lined up with the order's line in both cases.
  bar.order = s_tTextBox(x0 + w - 14 - orderW, SORT_ORDER_Y, f, bar.bOrder ? order : "");
  // The left arrow 8 pixels inside the left end, the right one 4 inside the right end (the
  // column's frame line runs along it).
  bar.left = s_tArrow(&Yv_Torva_Selection_Arrow_Left, x0 + 8, s_tTextBox(x0, SORT_ORDER_Y, f, order), &bar.ptLeftIcon);
  // The width of the visible pixels is needed first, because this arrow is placed by its right
  // edge.
  const T_NAV_GROUP_BOX rightInk = s_tInk(&Yv_Torva_Selection_Arrow_Right);
  bar.right = s_tArrow(&Yv_Torva_Selection_Arrow_Right, x0 + w - 4 - rightInk.w, bar.label, &bar.ptRightIcon);
  return bar;
}

void T_NAV_GROUP_vDrawMainFrame(BITMAP* b, WINDOW_SPECIFICATION* pWindow) {
  const S32 x0 = static_cast<S32>(T_INFO_u32XOrigin());
  // When the window starts at the left screen edge, the list is moved 2 pixels right, clear of the
  // two frame lines drawn at x0 and x0 + 1.
  s_u32XOriginOffset = x0 == 0 ? 2 : 0;
  // The space right of the origin is split into two equal columns, list and preview. With origin 0
  // each is 512 wide; with origin 200, 412.
  const S32 w = (1024 - x0) / 2;
  const S32 right = x0 + w;
  // The background covers everything first, so the parts have to be drawn after it, each over what
  // lies below.
  s_vFill(b, 237, x0, 0, 1024 - x0, 600);
  s_vLine(b, 32, x0, 0, x0, 599);
  s_vLine(b, 236, x0 + 1, 0, x0 + 1, 599);
  // Title bar.
  s_vFill(b, 238, x0, 559, 1024 - x0, 39);
  const char* title = s_tx(s_txtTitle);
  const S32 tw = static_cast<S32>(G_STRING_u32GetWidth(s_pBold(), title));
  s_vText(b, 35, x0 + (1024 - x0 - tw) / 2, 559 + 13, s_pBold(), title);
  // Upper selection bar.
  s_vLine(b, 236, x0, 559, x0 + w, 559);
  const T_NAV_GROUP_SORT_BAR bar = T_NAV_GROUP_tSortBar(x0, w);
  s_vText(b, 35, bar.label.x, SORT_LABEL_Y, s_pBold(), g.strHighSelectionBarText);
  if (bar.bOrder) s_vText(b, 35, bar.order.x, SORT_ORDER_Y, s_pBold(), s_pcSortOrder());
  // With the focus, the bar gets the three outlines instead of the two selection arrows, and for a
  // route also the action arrow, as "Reverse" is an action and not a choice of order.
  if (g.InputState == STATE_SORTBY_MENU) {
    for (S32 i = 0; i < 3; i++) s_vOutline(b, 241, x0 + i, 505 + i, w - 2 * i, 54 - 2 * i);
    if (!bar.bOrder) s_vIcon(b, &Yv_Torva_Action_Arrow, x0 + w - 33, 520);
  } else {
    s_vIcon(b, &Yv_Torva_Selection_Arrow_Left, bar.ptLeftIcon.x, bar.ptLeftIcon.y);
    s_vIcon(b, &Yv_Torva_Selection_Arrow_Right, bar.ptRightIcon.x, bar.ptRightIcon.y);
  }
  // Preview column.
  s_vFill(b, 238, right, 0, w, 559);
  s_vLine(b, 32, right, 0, right, 558);
  s_vLine(b, 239, right + 1, 0, right + 1, 558);
  s_vLine(b, 236, 1023, 0, 1023, 558);
  // The item list.
  POINT anchor{x0 + static_cast<S32>(s_u32XOriginOffset), 39};
  // Has to come after the two columns are filled. The width leaves 7 pixels for the scroll bar at
  // the column's end.
  T_NAV_GROUP_vDrawItemList(b, &anchor, static_cast<U32>(w - 7));
  // Lower selection bar.
  if (g.InputState != STATE_OPTIONS_MENU) s_vLine(b, 32, x0, 451, x0 + w, 451);
  s_vText(b, 35, x0 + 10, 483, s_pBold(), g.strLowSelectionBarText);
  if (g.InputState == STATE_OPTIONS_MENU) {
    for (S32 i = 0; i < 3; i++) s_vOutline(b, 241, x0 + i, 451 + i, w - 2 * i, 54 - 2 * i);
    s_vIcon(b, &Yv_Torva_Action_Arrow, x0 + w - 33, 466);
  }
  // The preview and its details.
  if (g.u16HighlightIndex < g.u16ShowItemsCount && g.u16HighlightIndex < NAV_GROUP_SHOW_MAX) {
    POINT pt = {};
    // Must happen before the embedded chart is drawn, which relies on this centre for a waypoint.
    // For other kinds the position lookup gives none and the centre is left to the chart function.
    if (s_bWaypointAt(g.u16ShowItemIDs[g.u16HighlightIndex], &pt)) s_positionChartCenter = pt;
  }
  POINT start{right, 312};
  T_NAV_GROUP_vDrawEmbeddedChart(b, pWindow, &start, static_cast<U32>(w - 4));
  s_vDetails(b, right + 30);
  // Instruction line.
  s_vFill(b, 238, x0, 0, 1024 - x0, 39);
  s_vLine(b, 236, x0, 38, 1023, 38);
  s_vLine(b, 32, x0, 37, 1023, 37);
  s_vLine(b, 239, x0, 0, 1023, 0);
  s_vText(b, 35, x0 + 10, 13, s_pBold(), g.strInstructionText);
}

// The view task calls it holding its draw lock RES_NAV_DATA (T_NAV_GROUP_vNameDrawLocks); the lock
// is taken again here (it nests) for the tools that draw the manager themselves. Everything read
// of the state, the closed manager's STATE_SLEEP included, is read under it.
void T_NAV_GROUP_vRender(BITMAP* b, WINDOW_SPECIFICATION* pWindow) {
  if (b == nullptr) return;
  L_MUTEX_SCOPE lock(RES_NAV_DATA);
  if (g.InputState == STATE_SLEEP) return;
  // Cleared after the sleep test, so a closed manager keeps the report of its last drawn frame.
  s_report = {};
  const U16 cur = g.u16CurrentGroupID;
  // A group can be deleted or cut off from the tree while it is shown, so its parent chain is
  // checked at every frame. A route is kept without this check.
  const bool bKeep = NAV_bIsGroupLink(cur) ? T_NAV_GROUP_bReachesRoot(cur) != FALSE : true;
  if (!bKeep) {
    const U16 def = T_NAV_GROUP_u16DefaultDirectory();
    // The way back is the default directory if it is a route or a group still joined to the root.
    // Otherwise the root is entered and also becomes the default, so the next fallback doesn't
    // meet the same broken default.
    if ((NAV_bIsGroupLink(def) && T_NAV_GROUP_bReachesRoot(def)) || NAV_bIsRouteLink(def)) {
      T_NAV_GROUP_bEnterDirectory(def, NAV_GROUP_NO_ITEM);
    } else {
      const U16 root = T_NAV_GROUP_u16RootGroup();
      T_NAV_GROUP_bEnterGroup(root, NAV_GROUP_NO_ITEM);
      T_NAV_GROUP_vMakeDefault(root);
    }
    if (!NAV_bIsRouteLink(g.u16CurrentGroupID)) T_NAV_GROUP_vBuildPathFrom(g.u16CurrentGroupID);
    // Entering a directory highlights its first row; with the focus elsewhere no row may look
    // selected, so this is taken back.
    if (g.InputState != STATE_ITEM_LIST) g.u16HighlightIndex = NAV_GROUP_NO_ITEM;
  }
  T_NAV_GROUP_vDrawMainFrame(b, pWindow);
  // The note is drawn before the popup window, so the popup lies on top when both are active.
  if (g.pPopupAlarmWindow != nullptr && g.pPopupAlarmWindow->window.bActive &&
      g.pPopupAlarmWindow->window.pDrawFunc != nullptr)
    g.pPopupAlarmWindow->window.pDrawFunc(&g.pPopupAlarmWindow->window, b);
  if (g.pPopupWindow != nullptr && g.pPopupWindow->bActive && g.pPopupWindow->pDrawFunc != nullptr)
    g.pPopupWindow->pDrawFunc(g.pPopupWindow, b);
}

static void s_vDrawNote(POPUP_WINDOW* pWindow, BITMAP* b, JUSTIFICATION eText) {
  // The cast works because the window record is the first member of the note. Only a window that
  // really belongs to a note may have this draw function.
  auto* note = reinterpret_cast<POPUP_ALARMWINDOW*>(pWindow);
  if (note == nullptr || note->pStrMessage == nullptr) return;
  const FONT_DEF* f = s_bWide() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
  U_DIALOG_vDrawDialog(b, note->pStrMessage, f, nullptr, nullptr, eText, JUSTIFICATION_CENTER);
}
void T_NAV_GROUP_vDrawAlarmMessage(POPUP_WINDOW* pWindow, BITMAP* b) { s_vDrawNote(pWindow, b, JUSTIFICATION_CENTER); }
void T_NAV_GROUP_vDrawAlarmMessageLeft(POPUP_WINDOW* pWindow, BITMAP* b) { s_vDrawNote(pWindow, b, JUSTIFICATION_LEFT); }

BOOLEAN T_NAV_GROUP_bItemName(U16 u16Id, char* pName, U32 u32Size) {
  U32 date = 0;
  int hidden = -1;
  char name[64] = {};
  // The name is built in a local buffer first, so the caller's text is not changed when the item
  // is missing. It comes out as in a row, cut with "..." when too wide.
  if (pName == nullptr || u32Size == 0 || !s_bItemName(u16Id, name, sizeof name, &date, &hidden)) return FALSE;
  NAV_GROUP_vCopyText(pName, u32Size, name);
  return TRUE;
}

BOOLEAN T_NAV_GROUP_bLastFrame(T_NAV_GROUP_FRAME_REPORT* pReport) {
  // A copy is handed out, so the next frame does not change what the caller holds.
  if (pReport != nullptr) *pReport = s_report;
  return TRUE;
}

void T_NAV_vCheckShowItemExist(U16 u16Item) {
  // Without a busy notice there is nothing to take down, and the search is saved. Otherwise the
  // notice ends as soon as the item's id is found among the row ids; if it isn't there, the notice
  // stays up.
  if (!T_NAV_bIsBusyNotice()) return;
  for (U16 id : g.u16ShowItemIDs) {
    if (id != u16Item) continue;
    T_NAV_vSetBusyNotice(FALSE);
    return;
  }
}
