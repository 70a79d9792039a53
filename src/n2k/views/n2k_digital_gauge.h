// The round-gauge widget of the NMEA 2000 views: tick marks, scale numbers, compass cards that
// turn under a fixed pointer, pointer images and the fill sector that follows a value.
#pragma once

#include "base/g_types.h"
#include "gfx/image/g_image_types.h"
#include "n2k/n2k_types.h"
#include "n2k/views/n2k_view.h"

typedef struct {
  float fStartAngle;
  float fTotalAngle;
  U32 u32TotalGrid;
  U32 u32MinorGrid;
  U32 u32LastGridNum;
  U32 u32FirstGridNum;
  S32 s32RotationDirection;
} GAUGEPROPERTYMARK;
typedef struct {
  U32 u32FontSize;
  BOOLEAN bRotation;
} GAUGEPROPERTYTEXT;
typedef struct {
  POINT CirclePoint;
  U32 u32TextRadius;
  U32 u32TickRadius;
  U32 u32PointerRadius;
} GAUGEPROPERTYRADIUS;
typedef struct {
  const IMAGE32* Image32Pointer;
  const IMAGE32* Image32Major;
  const IMAGE32* Image32Minor;
  const IMAGE* Image24Pointer;
} GAUGEPROPERTYPOINTER;
typedef struct {
  S32 s32MaxScaleValue;
  S32 s32MaxTrueValue;
  S32 s32MinScaleValue;
  S32 s32MinTrueValue;
} GAUGEPROPERTYRANGE;
typedef struct {
  S32 s32MajorTickRadius;
  S32 s32MinorTickRadius;
  float fFillStartAngle;
} GAUGEADDITIONINFO;
typedef struct _tag_GaugeProperty {
  GAUGEPROPERTYMARK mark;
  GAUGEPROPERTYTEXT text;
  GAUGEPROPERTYRADIUS radius;
  GAUGEPROPERTYPOINTER pointer;
  GAUGEPROPERTYRANGE range;
  GAUGEADDITIONINFO moreinfo;
} GAUGEPROPERTY;

// What a gauge drew, for the view tool and the tests: the fill's end angle, or the pointer's
// (a compass card reports the start angle it was drawn with), or a major mark drawn, in
// degrees.
enum N2K_GAUGE_PART : U32 { N2K_GAUGE_FILL = 0, N2K_GAUGE_POINTER = 1, N2K_GAUGE_MAJOR_MARK = 2 };
typedef void (*N2K_GAUGE_OBSERVER)(U32 u32Index, U32 u32Part, float fAngle);

class CDigitalGauge : public CWnd {
 public:
  CDigitalGauge() = default;
  ~CDigitalGauge() override = default;
  static void vSetGaugeObserver(N2K_GAUGE_OBSERVER pfn);

  void Initialize(GAUGEPROPERTY* pGaugeArray, U32 u32Count);
  BOOLEAN CreateFlag(void) const { return m_bCreated; }
  void DrawMark(BITMAP* pBitmap, U32 u32Index);
  void DrawText(BITMAP* pBitmap, U32 u32Index);
  void DrawFixedPointer(BITMAP* pBitmap, U32 u32Index, float fValue);
  void DrawOnlyFloatPointer(BITMAP* pBitmap, const IMAGE32* pImage32, U32 u32Index, float fValue);
  // The same turned about the image's point (width / 2, -s32Radius).
  void DrawOnlyFloatPointer(BITMAP* pBitmap, const IMAGE32* pImage32, S32 s32Radius, U32 u32Index, float fValue);
  // The table's pointer image at the value, then the gauge's marks and numbers.
  void DrawFloatPointer(BITMAP* pBitmap, U32 u32Index, float fValue);
  void DrawDynamicFill(BITMAP* pBitmap, const IMAGE32* pImageFill, U32 u32Index, float fValueFromReadout);
  BOOLEAN SetSourceFromCSV(DATA_ID dataid, U32 index);
  // The angle of a value on a gauge row (degrees).
  float fValueAngle(U32 u32Index, float fValue) const;

  BOOLEAN m_bCreated = FALSE;
  U32 m_u32TotalCount = 0;
  GAUGEPROPERTY* m_pGaugeProgertyArray = nullptr;
};
