// The vector-tile library as the chart area calls it: the check and opening of a vector base-map
// file, its version, part and build numbers, the draw of a view's areas and lines with the list
// of text styles and render items the caller places, and the query of objects near a position.
// The reader is src/vectortile/wex_file, the pass wex_render, the query wex_query. The chart area
// calls it through its table of neighbours (chart/chart_seams.h).
#pragma once

#include "base/types.h"
#include "engine/gr/gr_context.h"
#include "gfx/image/g_image_types.h"
#include "base/g_types.h"

typedef struct wex_file_tag* WexFileH;

enum RavickFontFamilyType : int {
  RavickFontFamilyType_MyriadProRegular = 0,
  RavickFontFamilyType_MyriadProBold = 1,
};
enum RavickTextPositionType : int {
  RavickTextPositionType_Point = 0,
  RavickTextPositionType_Line = 1,
  RavickTextPositionType_Splined = 2,
  RavickTextPositionType_Polygon = 3,
};
enum RavickTextJustificationType : int {
  RavickTextJustificationType_Left = 0,
  RavickTextJustificationType_Center = 1,
  RavickTextJustificationType_Right = 2,
};

// A text style of the theme, as the library hands it over (values may be anything).
typedef struct ravick_text_style_tag {
  RavickFontFamilyType fontFamily;
  U8 uSize;  // size step 1-18
  COLOR textColor;
  U8 uOutlineThickness;
  COLOR outlineColor;
  U8 uBackground;
  COLOR backgroundColor;
  U8 uPixelPadding;
  U8 uTransparency;
  U8 uStrokeThickness;
  COLOR strokeColor;
  RavickTextPositionType textPosition;
  RavickTextJustificationType textJustification;
  S8 horizontalOffset;
  S8 verticalOffset;
  S16 tracking;
  U8 upperCase;
} RavickTextStyle;

constexpr U32 RAVICK_NO_TEXT_STYLE = 0xFFFFFFFFu;

// One thing the caller places after the draw: a label, an icon, a spot sounding or a contour
// depth. Positions are pixels of the bitmap drawn into (y up).
typedef struct ravick_render_item_tag {
  U32 uTextStyleIndex;      // into textStyles, RAVICK_NO_TEXT_STYLE for none
  U32 nPoints;              // points at ptLocationBitmap
  POINT* ptLocationBitmap;  // one point, or two for a label along a line
  char* text;               // 8-bit, may be null
  ICON* icon;               // may be null
  float* depth;             // internal depth units; non-null for soundings and contour depths
  POINT* ptOffsetInPixel;   // icon offset, may be null
  double dRotationInDegrees;
  U8 bLinkTextAndIcon;      // icon and text stand or fall together
  U8 bRenderThisItem;       // the library wants the item
  U8 bIconDecluttered;      // set by the caller: the icon is not drawn
  U8 bTextDecluttered;      // set by the caller: the text is not drawn
  U8 bItemRendered;         // set by the caller: drawn or given up
} RavickRenderItem;

typedef struct ravick_query_item_attribute_tag {
  char* title;
  char* description;
} RavickQueryItemAttribute;

// One result of a query near a position.
typedef struct ravick_query_item_tag {
  char* resultType;
  ICON* icon;
  double latitude;
  double longitude;
  float depth;
  U32 nAttributeCount;
  RavickQueryItemAttribute* attributes;
} RavickQueryItem;

typedef struct u_chart_generic_bitmap_rbtestchartdata_tag {
  int iWidth;
  int iHeight;
  COLOR* pData;
} U_CHART_GENERIC_Bitmap_RBTestChartData;

// The vector base-map instance shared by the caller and the library: the view the caller sets,
// the edges the library finds, the lists of one draw and the results of one query.
typedef struct u_chart_generic_chartinstance_rbtestchartdata_tag {
  WexFileH wexFile;  // kept open between renders
  GP_ROTCONTEXT RotContext;
  S32 nPixelsPerMMM;
  POINT CenterOffset;
  POINT ptCenterMM;
  U_CHART_GENERIC_Bitmap_RBTestChartData Bitmap;  // its size bounds the view
  char* query;
  char* themeName;
  BOOLEAN bSpotSoundingVisible;
  S32 nLeftEdgeMM, nRightEdgeMM, nTopEdgeMM, nBottomEdgeMM, nCenterXMM, nCenterYMM;
  double fLatitudePerMMM, fLongitudePerMMM;
  S32 nLeftEdgeRavickMM, nRightEdgeRavickMM, nTopEdgeRavickMM, nBottomEdgeRavickMM, nCenterXRavickMM,
      nCenterYRavickMM;
  double pixelsPerRavickMMM;
  U32 nTextStyleCount;
  RavickTextStyle* textStyles;
  U32 nRenderItemCount;
  RavickRenderItem* renderItems;
  U32 nQueryItemCount;
  RavickQueryItem* queryItems;
} U_CHART_GENERIC_ChartInstance_RBTestChartData;

// TRUE when the file (and its segment files) is a vector-tile chart file the library reads.
BOOLEAN WexFile_Check(const char* pcPath);
// The reader of the file, or null (with one log line "WexFile_Open: PATH: MESSAGE") when it
// does not read; no failure leaves these functions as an exception.
WexFileH WexFile_Open(const char* pcPath);
// Closes the file and frees the reader; null is ignored.
void WexFile_Close(WexFileH file);
// The header's fields; -1, 0xFFFFFFFF or null for a null handle. Texts belong to the reader.
S32 WexFile_SoftwareVersionMajor(WexFileH file);
S32 WexFile_SoftwareVersionMinor(WexFileH file);
S32 WexFile_SoftwareVersionBuild(WexFileH file);
S32 WexFile_SoftwareVersionRevision(WexFileH file);
U32 WexFile_PartNumberMajor(WexFileH file);
U32 WexFile_PartNumberMinor(WexFileH file);
// The build number text, null when the file has none.
const char* WexFile_BuildNumber(WexFileH file);
const char* WexFile_EngineeringRev(WexFileH file);
const char* WexFile_PartName(WexFileH file);
U32 WexFile_BuildNumberTimes1000(WexFileH file);
// From the instance's ptCenterMM, nPixelsPerMMM and Bitmap size: its edge and centre fields.
void WexFile_FindBoundaries(U_CHART_GENERIC_ChartInstance_RBTestChartData* pInstance);
// With themeName and bSpotSoundingVisible: fills areas and draws lines of the view into the
// bitmap and fills the text styles and render items (freed by WexFile_FreeLists).
void WexFile_DrawPolygonsAndLines(U_CHART_GENERIC_ChartInstance_RBTestChartData* pInstance, BITMAP* pBitmap);
void WexFile_FreeLists(U_CHART_GENERIC_ChartInstance_RBTestChartData* pInstance);
// Fills the query items of objects within nRadius pixels of the position (freed by
// WexFile_FreeChartInfo).
void WexFile_ChartInfo(U_CHART_GENERIC_ChartInstance_RBTestChartData* pInstance, double dLatitude, double dLongitude,
                       int nRadius);
void WexFile_FreeChartInfo(U_CHART_GENERIC_ChartInstance_RBTestChartData* pInstance);
// ptTarvelMM (the chart engine's Mercator metres) as Web Mercator metres; raises
// Tarvel::WexException "Can't convert TarvelMM to RavickMM" (after one line with the code) when
// the metres do not convert. inst is not read.
void WexFile_TarvelMMToRavickMM(const U_CHART_GENERIC_ChartInstance_RBTestChartData* inst, const POINT* ptTarvelMM,
                                POINT* ptRavickMM);
