// The data manager's drawing (view task, layer NAV_GROUP_MAIN_LAYER) and its chart preview: the
// zoom "INCN", the centre and the items handed to the chart, computed in the navigation task
// whenever the highlight or the listing changes.
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "gfx/view/u_view.h"

void T_NAV_GROUP_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION* pWindow);
void T_NAV_GROUP_vDrawMainFrame(BITMAP* pBitmap, WINDOW_SPECIFICATION* pWindow);
void T_NAV_GROUP_vDrawItemList(BITMAP* pBitmap, POINT* pAnchor, U32 u32Width);
void T_NAV_GROUP_vDrawEmbeddedChart(BITMAP* pBitmap, WINDOW_SPECIFICATION* pWindow, POINT* pStart, U32 u32Width);
// What the last frame drew (tests and tools): the scroll thumb (height, bottom above the bar's
// bottom), the names of the rows, the empty text, whether the chart was asked for.
struct T_NAV_GROUP_FRAME_REPORT {
  S32 nThumbHeight;
  S32 nThumbBottom;
  U32 nRows;
  char aRowNames[9][64];
  BOOLEAN bEmptyText;
  BOOLEAN bChart;
};
BOOLEAN T_NAV_GROUP_bLastFrame(T_NAV_GROUP_FRAME_REPORT* pReport);
// A box of the screen (y up): its lower-left corner, width and height.
struct T_NAV_GROUP_BOX {
  S32 x, y, w, h;
};
// The upper selection bar (y 505 to 558) of a window whose list column starts at x0 and is w
// wide, as drawn without the focus: the "Sort By" label and, in a group, the sort order's name
// where the bar's rules put them (their line boxes: advance width, descender to line height),
// and the visible pixels of the two selection arrows. Each arrow stands at its end of the bar
// beside the text line that leaves that end free: the left one level with the order's line
// (right-aligned, it keeps to the right), the right one level with the label's line (which keeps
// to the left), so neither covers a text. bOrder FALSE in a route (no order drawn).
struct T_NAV_GROUP_SORT_BAR {
  T_NAV_GROUP_BOX label, order, left, right;
  BOOLEAN bOrder;
  POINT ptLeftIcon, ptRightIcon;  // where the arrows' icons are put
};
T_NAV_GROUP_SORT_BAR T_NAV_GROUP_tSortBar(S32 x0, S32 w);
// The name of an item as a row shows it (cut to fit); FALSE when its record is missing.
BOOLEAN T_NAV_GROUP_bItemName(U16 u16Id, char* pName, U32 u32Size);
void T_NAV_GROUP_vComputeChartScale(void);
// Appends a group's members to the preview list (each group once per computation).
void T_NAV_GROUP_vShowGroupList(U16 u16Group);
void T_NAV_GROUP_vComputeCenterPosition(POINT* pCentre, POINT* pMin, POINT* pMax);
// The busy notice goes once an item it waited for is among the rows on screen.
void T_NAV_vCheckShowItemExist(U16 u16Item);
// The zoom index for an extent of the preview (metres; 8 to 25).
S32 T_NAV_GROUP_s32ZoomForExtent(S64 s64Dx, S64 s64Dy);
// The position of a waypoint of any bank; FALSE when its slot holds no waypoint.
BOOLEAN T_NAV_GROUP_bWaypointPosition(U16 u16Id, POINT* pPt);
// The store's answers the drawing needs: this unit's track id bits, the default directory, the
// root; making a group the default.
U16 T_NAV_GROUP_u16UnitID(void);
U16 T_NAV_GROUP_u16DefaultDirectory(void);
U16 T_NAV_GROUP_u16RootGroup(void);
void T_NAV_GROUP_vMakeDefault(U16 u16Group);
// The preview list (tests, tools).
U32 T_NAV_GROUP_u32PreviewList(const U16** ppList);
