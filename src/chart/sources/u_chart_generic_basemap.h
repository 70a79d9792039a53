// The built-in vector base map: its render (the library draws areas and lines and lists labels,
// icons, soundings and contour depths, which are placed here without overlap and drawn in a
// fixed order), what is known about the data in internal flash and on a card, the query of
// objects near a position, and the update of the internal data from a card.
//
// The internal file is "/usr/tolvin/yvbmwd.wex" with segment files "yvbmwd.w01" ... beside it,
// numbered in two lower-case hexadecimal digits as the vector-tile reader opens them.
#pragma once

#include <string>

#include "chart/task/t_chart_types.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/sources/u_chart_labels.h"
#include "base/types.h"
#include "vectortile/wex_library.h"

// Label boxes recorded per render; accepted labels beyond them are drawn but not recorded.
constexpr U32 U_CHART_BASEMAP_LABEL_BOXES = 10000;
// Segment files of a base map: numbers 1 to this.
constexpr U32 U_CHART_BASEMAP_SEGMENTS = 99;

typedef struct ravick_label_rect_tag {
  int s32XMin;
  int s32XMax;
  int s32YMin;
  int s32YMax;
} RavickLabelRect;

// The theme of a render: "Large-Icons"/"Small-Icons" by "SCYS", "Large-Text"/"Small-Text" by
// "SCTS", "Night" for "SPAL" 3, else "Day", joined by "_".
std::string U_CHART_GENERIC_sThemeName(BOOLEAN bLargeSymbols, BOOLEAN bLargeText, U32 u32Palette);
// The font and line height of a text style (family 0 regular, 1 bold, any other as regular).
RavickTarvelTextStyle U_CHART_GENERIC_FontOfStyle(const RavickTextStyle* pStyle);
// The sounding text of a depth in internal units: the integer part into pcInteger and the
// decimal digit into pcDecimal ("" when none). FALSE when no text is made.
BOOLEAN U_CHART_GENERIC_bSoundingText(float fDepth, char* pcInteger, U32 u32Size, char* pcDecimal);
// The contour text of a depth ("12", "12.5"); FALSE when no text is made.
BOOLEAN U_CHART_GENERIC_bContourText(float fDepth, char* pcText, U32 u32Size);

// Places and draws the render items of the instance's last draw into the view's bitmap: the
// sounding boxes (with bSoundings), the declutter pass and the four drawing passes. Styles and
// items are checked against their counts; the 8-bit text mode is the caller's.
void U_CHART_GENERIC_vPlaceRenderItems(U_CHART_GENERIC_ChartInstance_RBTestChartData* pInstance, NAV_VIEW_INFO* pNVI,
                                       BOOLEAN bSoundings);
// The label boxes recorded by the last placement.
U32 U_CHART_GENERIC_u32LabelBoxes(void);
const RavickLabelRect* U_CHART_GENERIC_pLabelBox(U32 u32Index);

// The base-map data.
const char* U_CHART_GENERIC_pcGetRavickDataCurrentSoftwareNumber(void);
U32 U_CHART_GENERIC_u32InitRavickLibrary(void);
BOOLEAN U_CHART_GENERIC_bRavickInfo(double dLatitude, double dLongitude);
U32 U_CHART_GENERIC_u32GetTotalRavickItem(void);
// The item's icon with its attribute count and position (null and zeros for an item number
// not below the count).
ICON* U_CHART_GENERIC_pGetRavickInfo(U32 u32Item, U32* pu32Attributes, double* pdLatitude, double* pdLongitude);
// "title: description" (or the description alone) of an attribute, at most 254 characters, in
// one static buffer; "" for numbers out of range.
char* U_CHART_GENERIC_pcRavickInfoAttrib(U32 u32Item, U32 u32Attribute, U32* pu32Length);
// The item's depth (a sounding's, or a point's depth attribute) in metres: FALSE when the item
// has none or its number is not below the count.
BOOLEAN U_CHART_GENERIC_bGetRavickDepth(U32 u32Item, FLOAT* pfDepth);
void U_CHART_GENERIC_vFreeRavickInfo(void);
U32 U_CHART_GENERIC_u32GetUpdateMapdataPercent(void);

// Copies the card folder's base map ("yvbmwd.wex" and its segments up to the first missing
// number) into "/usr/tolvin/": to temporary names first, and only when every file arrived whole
// into place, older files the new set does not replace deleted. 0 on success; on failure the
// temporaries are deleted, the internal data stays as it was and -1 is returned.
int U_CHART_GENERIC_CopyAllChartFile(const char* pcFolder);
// A segment file's name: "<folder>/yvbmwd.w<NN>", NN two lower-case hexadecimal digits.
std::string U_CHART_GENERIC_sSegmentName(const char* pcFolder, U32 u32Segment);
// TRUE while the update replaces the data (renders draw nothing meanwhile).
BOOLEAN U_CHART_GENERIC_bUpdatingData(void);
// Back to the start state (no query results, progress 0) for tests.
void U_CHART_GENERIC_vResetBasemapForTest(void);
