// The text widget of the NMEA 2000 views: windows with a title, a unit and a value placed by
// a layout table, fixed texts, dashes for missing data, the value formatting by data type,
// and the one off-screen copy of the current view's static picture. Table positions count
// from the top-left corner; drawing turns them into bottom-left anchors (y = 600 - table y).
#pragma once

#include "base/g_types.h"
#include "core/store/h_database.h"
#include "gfx/image/g_image_types.h"
#include "n2k/n2k_types.h"
#include "n2k/views/n2k_data_dict.h"
#include "n2k/views/n2k_view.h"

typedef enum eFontJustified : U32 {
  RIGHT_JUSTFIED = 0,
  CENTER_JUSTFIED = 1,
  LEFT_JUSTFIED = 2,
} FONT_JUSTFIED;

typedef struct _tag_GaugeText {
  U32 u32tfont, u32tx, u32ty;
  FONT_JUSTFIED tJustified;
  COLOR tColor;
  U32 u32ufont, u32ux, u32uy;
  FONT_JUSTFIED uJustified;
  COLOR uColor;
  U32 u32dfont, u32dx, u32dy;
  FONT_JUSTFIED dJustified;
  COLOR dColor;
  float fAdditionalUnitLenPercent;
  U32 u32tfontreal, u32ufontreal, u32dfontreal;
  U32 u32dvalstrcnt;
} tGAUGE_TEXT;

// The marks of a round scale drawn with the mark helpers: a centre and the radii of the major
// and minor marks, the widest angle from the top, whether the top itself carries a major mark,
// and the angle gaps (degrees) between major and between minor marks.
typedef struct _tag_Mark {
  POINT Point;
  S32 s32MajorMarkRadius;
  S32 s32MinorMarkRadius;
  U32 u32MaxAngle;
  BOOLEAN bMiddleTopIsMajor;
  S32 S32MajorMarkAngleGap;
  S32 S32MinorMarkAngleGap;
} MARK;

typedef struct _tag_Text {
  U32 u32tfont, u32tx, u32ty;
  FONT_JUSTFIED tJustified;
  COLOR tColor;
} t_TEXT;

// What a window drew, for the view tool and the tests: the part and the text.
enum N2K_TEXT_PART : U32 {
  N2K_PART_TITLE = 0,
  N2K_PART_UNIT = 1,
  N2K_PART_VALUE = 2,
  N2K_PART_FIXED = 3,
  N2K_PART_BAR_LABEL = 4  // a label the gauge view draws beside its bar (index: the bar's slot)
};
typedef void (*N2K_TEXT_OBSERVER)(U32 u32Index, U32 u32Part, const char* pText);
// Where a window put a text, for the layout tests: the text as drawn (current form), its anchor
// (bottom-left coordinates: the left end of its baseline), its size, and whether its digits were
// drawn of equal width. The views report the texts they draw themselves through
// N2K_WND_vReportPlaced.
typedef void (*N2K_PLACE_OBSERVER)(U32 u32Index, U32 u32Part, const char* pText, POINT anchor, U32 u32Size,
                                   BOOLEAN bFixedDigits);
void N2K_WND_vReportPlaced(U32 u32Index, U32 u32Part, const char* pText, POINT anchor, U32 u32Size,
                           BOOLEAN bFixedDigits);

class CDigitalWnd : public CWnd {
 public:
  CDigitalWnd();
  ~CDigitalWnd() override;
  static void vSetTextObserver(N2K_TEXT_OBSERVER pfn);
  static void vSetPlaceObserver(N2K_PLACE_OBSERVER pfn);

  void Initiaze(tGAUGE_TEXT* pGaugeText, U32 u32Count, t_TEXT* pText, U32 u32TextCount);
  BOOLEAN CreateFlag(void) const { return m_bCreated; }
  void DrawText(BITMAP* pBitmap, const char* pChar, U32 u32Index);
  void DrawTitle(BITMAP* pBitmap, const char* pChar, U32 u32Index);
  void DrawUnit(BITMAP* pBitmap, const char* pChar, U32 u32Index);
  void DrawTitle(BITMAP* pBitmap, const char* pChar, U32 u32Index, U32 u32FontSize);
  void DrawUnit(BITMAP* pBitmap, const char* pChar, U32 u32Index, U32 u32FontSize);
  void DrawValue(BITMAP* pBitmap, DB_DATA_TYPE* pData, DATA_TYPE eDT, U32 u32Index, DATA_ID dataId);
  void DrawValue(BITMAP* pBitmap, const char* pChar, U32 u32Font, U32 u32Index);
  // A number as "%0.1f" or "%d", drawn as the text form above.
  void DrawValue(BITMAP* pBitmap, float fValue, U32 u32Index);
  void DrawValue(BITMAP* pBitmap, U32 u32Value, U32 u32Index);
  // bHaveChar: the text is fitted, made 16-bit in a 16-bit language and drawn proportionally in
  // the fitted size; otherwise as the text form above.
  void DrawValue(BITMAP* pBitmap, const char* pChar, U32 u32Font, U32 u32Index, BOOLEAN bHaveChar);
  // A constant text at the value position, proportionally in the table's value size.
  void DrawValue(BITMAP* pBitmap, const char* pChar, U32 u32Index);
  // An image turned by u32Angle degrees (counter-clockwise) about its point (width / 2,
  // -s32Radius), that point placed at *pPoint (bottom-left coordinates).
  void DrawRotatedPointer(BITMAP* pBitmap, const IMAGE32* pImage32, const POINT* pPoint, S32 s32Radius, U32 u32Angle);
  // Major marks every S32MajorMarkAngleGap degrees out to u32MaxAngle on both sides of the top
  // (from the top itself when bMiddleTopIsMajor, else from half a gap beside it), then minor
  // marks every S32MinorMarkAngleGap degrees where no major mark stands.
  void DrawRotatedMark(BITMAP* pBitmap, const IMAGE32* pMajorMarkImage32, const IMAGE32* pMinorMarkImage32,
                       const MARK* pMark);
  // One mark at u32RotatedAngle and u32TotalCntMark more every u32AngleGap degrees on each side,
  // at the major radius.
  void DrawRotatedCntMark(BITMAP* pBitmap, const IMAGE32* pMarkImage32, const MARK* pMark, U32 u32AngleGap,
                          U32 u32TotalCntMark, U32 u32RotatedAngle);
  void DrawDashForInvalidData(BITMAP* pBitmap, U32 u32Index);
  void DrawPositionValue(BITMAP* pBitmap, const char* pCharI, const char* pCharL, U32 u32Font, U32 u32Index);
  void DrawUnitSpacer(BITMAP* pBitmap, const IMAGE32* pImage32Spacer, const IMAGE* pImage24Spacer, const char* pChar,
                      U32 u32Index, U32 u32UnitFont, S32 s32AdditionalY);
  void CalcFontSize(U32 u32Index, const char* pValueString);
  void CalcFontSize(U32 u32Index, const char* pTitlem, const char* pUnit, U32* pu32tFontSize, U32* pu32uFontSize);
  void RecalcTUVFontSizeEnable(void);
  // The size DrawTitle (table font) draws a title in: a centred title of more than 5
  // characters shrinks to its width limit.
  U32 u32TitleSize(const char* pChar, U32 u32Index) const;
  void CopyBitmap(BITMAP* pDest, S32 s32Width, S32 s32Height);

  static BITMAP* pScreenBitmap;
  BOOLEAN m_bCreated;
  U32 m_u32TotalCount;
  U32 m_u32TotalTextCount;
  tGAUGE_TEXT* m_pGaugeTextArray;
  t_TEXT* m_pTextArray;

 private:
  void vPut(BITMAP* pBitmap, const char* pChar, U32 u32X, U32 u32Y, FONT_JUSTFIED j, COLOR c, U32 u32Size,
            U32 u32Index, U32 u32Part);
  U32 m_u32NoonState = 0;
};

// The 12-hour clock's static-redraw requests of every window (tests).
U32 N2K_WND_u32NoonRedraws(void);

// The converted value of a view's slot (display units); FALSE when it has none.
BOOLEAN N2K_VIEW_bSlotValue(CDataSource* pSource, U32 u32Slot, float* pfValue);
// The value of a slot drawn in its window: formatted, or dashes when it has none.
void N2K_VIEW_vDrawSlotValue(CDataSource* pSource, CDigitalWnd& wnd, BITMAP* pBitmap, U32 u32Slot);
// Loads slots 0 .. u32Count - 1 of a view from its layer's slot items (valid items only).
void N2K_VIEW_vLoadSlots(CDataSource* pSource, U32 u32Layer, U32 u32Count);
// A bar's label k (0-4): min + k x (max - min) / 4 in 32-bit integers, as text in the
// current form.
void N2K_VIEW_vBarLabel(S32 s32Min, S32 s32Max, U32 k, char* pText, U32 u32Size);
