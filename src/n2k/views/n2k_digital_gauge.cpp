/*
 * Draws round gauges from a table of GAUGEPROPERTY rows that the caller owns and Initialize keeps
 * by pointer. fValueAngle turns a value into degrees, and pointers, fills and turning cards follow
 * that angle, while marks and numbers are spread over the same start and total angle, so both
 * agree. Table points count y down from the top of a 600-line screen and the bitmap counts it up
 * from the bottom, so each centre is flipped before drawing. SetSourceFromCSV changes a row's
 * range and so must run before values of the new data id are drawn.
 */
#include "n2k/views/n2k_digital_gauge.h"

#include <cmath>
#include <cstdio>

#include "gfx/image/g_image32.h"
#include "gfx/image/g_image32_sector.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/g_truetype_rotated.h"
#include "gfx/text/u_wstring.h"
#include "n2k/views/n2k_data_dict.h"

namespace {

constexpr S32 SCREEN_H = 600;
constexpr double PI = 3.14159265358979323846;
N2K_GAUGE_OBSERVER s_pfnObserver = nullptr;

// The base of 5 * PI / 2 is a quarter turn plus one full turn; the full turn changes no direction.
// The sign of d chooses which way the angle grows: 90 degrees gives 540 for d = 1 and 360 for d =
// -1.
double s_dTurn(S32 d, double degrees) { return 5.0 * PI / 2.0 + d * degrees * PI / 180.0; }

// A major step's mark and number are drawn only below a full turn.
BOOLEAN s_bBelowTurn(const GAUGEPROPERTYMARK& m, U32 s) {
  return (static_cast<double>(s) * m.fTotalAngle / m.u32TotalGrid < 360.0) ? TRUE : FALSE;
}

}  // namespace

void CDigitalGauge::vSetGaugeObserver(N2K_GAUGE_OBSERVER pfn) { s_pfnObserver = pfn; }

// The table is not copied: it must outlive the gauge and be writable, because DrawFixedPointer and
// SetSourceFromCSV change its rows. A null table leaves the former one in place.
void CDigitalGauge::Initialize(GAUGEPROPERTY* pGaugeArray, U32 u32Count) {
  if (pGaugeArray == nullptr) return;
  m_pGaugeProgertyArray = pGaugeArray;
  m_u32TotalCount = u32Count;
  m_bCreated = TRUE;
}

float CDigitalGauge::fValueAngle(U32 u32Index, float fValue) const {
  if (m_pGaugeProgertyArray == nullptr || u32Index >= m_u32TotalCount) return 0.0f;
  const GAUGEPROPERTY& g = m_pGaugeProgertyArray[u32Index];
  S32 mn = g.range.s32MinTrueValue, mx = g.range.s32MaxTrueValue;
  // An empty range would divide by zero below, so the pointer rests at the start angle.
  if (mn == mx) return g.mark.fStartAngle;
  double v = fValue;
  if (!(v >= mn)) v = mn;  // NaN counts as the minimum
  if (v > mx) v = mx;
  // Linear between the ends: with a range of 0 to 100, a start of 30 and a total of 240 degrees,
  // 50 gives 150, and 120 is held at 100 and gives 270. The subtraction is done in double, so wide
  // S32 limits cannot overflow.
  return static_cast<float>(g.mark.fStartAngle + (v - mn) * g.mark.fTotalAngle / (static_cast<double>(mx) - mn));
}

void CDigitalGauge::DrawMark(BITMAP* pBitmap, U32 u32Index) {
  if (m_pGaugeProgertyArray == nullptr || u32Index >= m_u32TotalCount || pBitmap == nullptr) return;
  const GAUGEPROPERTY& g = m_pGaugeProgertyArray[u32Index];
  const GAUGEPROPERTYMARK& m = g.mark;
  if (m.u32TotalGrid == 0) return;
  POINT anchor;
  anchor.x = g.radius.CirclePoint.x;
  anchor.y = SCREEN_H - g.radius.CirclePoint.y;
  // Both ends are included, and step 0 counts as major whenever u32MinorGrid is not 0.
  for (U32 s = m.u32FirstGridNum; s <= m.u32LastGridNum; ++s) {
    double a = m.fStartAngle + static_cast<double>(s) * m.fTotalAngle / m.u32TotalGrid;
    BOOLEAN major = (m.u32MinorGrid != 0 && s % m.u32MinorGrid == 0) ? TRUE : FALSE;
    const IMAGE32* img = major ? g.pointer.Image32Major : g.pointer.Image32Minor;
    // On a full circle of 36 steps, step 36 falls on step 0; leaving it out keeps the major mark
    // from being drawn twice.
    if (major && !s_bBelowTurn(m, s)) continue;
    if (major && s_pfnObserver != nullptr) s_pfnObserver(u32Index, N2K_GAUGE_MAJOR_MARK, static_cast<float>(a));
    if (img == nullptr) continue;
    POINT centre;
    centre.x = img->s32Width / 2;
    // The turning point lies outside the image, which puts the mark at its radius: a height of 20
    // and a radius of 200 give 15 - 200 = -185.
    centre.y = static_cast<S32>(std::floor(0.75 * img->s32Height)) -
               (major ? g.moreinfo.s32MajorTickRadius : g.moreinfo.s32MinorTickRadius);
    G_IMAGE32_vPutRotated(pBitmap, img, &anchor, &centre, s_dTurn(m.s32RotationDirection, a));
  }
}

void CDigitalGauge::DrawText(BITMAP* pBitmap, U32 u32Index) {
  if (m_pGaugeProgertyArray == nullptr || u32Index >= m_u32TotalCount || pBitmap == nullptr) return;
  const GAUGEPROPERTY& g = m_pGaugeProgertyArray[u32Index];
  const GAUGEPROPERTYMARK& m = g.mark;
  if (m.u32TotalGrid == 0 || m.u32MinorGrid == 0) return;
  const S32 cx = g.radius.CirclePoint.x, cy = SCREEN_H - g.radius.CirclePoint.y;
  const double R = g.radius.u32TextRadius;
  const U32 size = g.text.u32FontSize;
  const S32 d = m.s32RotationDirection;
  COLOR colour = gCOLOR_pcolColorTable[35];
  for (U32 s = m.u32FirstGridNum; s <= m.u32LastGridNum; ++s) {
    if (s % m.u32MinorGrid != 0 || !s_bBelowTurn(m, s)) continue;
    // Whole-number scale in 64 bits, so the product cannot overflow: 0 to 6000 over 60 steps gives
    // 1000 at step 10. A quotient that is not whole loses its fraction.
    S64 label = g.range.s32MinScaleValue +
                static_cast<S64>(s) * (static_cast<S64>(g.range.s32MaxScaleValue) - g.range.s32MinScaleValue) /
                    static_cast<S64>(m.u32TotalGrid);
    char text[48];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(label));
    U_WSTRING_vReplaceNarrowWithWide(text);
    double h = static_cast<double>(s) * m.fTotalAngle / m.u32TotalGrid;
    double theta = (h + m.fStartAngle) * PI / 180.0;
    // Angle 0 lies to the left of the centre, hence the subtraction of dx; a direction of -1 then
    // runs upwards from there and 1 downwards.
    S32 dx = static_cast<S32>(std::trunc(std::cos(theta) * R));
    S32 dy = static_cast<S32>(std::trunc(std::sin(theta) * R));
    U32 width = G_TRUETYPE_u32GetWidth(text, size, 2);
    POINT pt;
    // Upright numbers are moved by half their width and height to centre them on the circle;
    // rotated ones pass that half size as the turning point instead.
    if (!g.text.bRotation) {
      pt.x = cx - dx - static_cast<S32>(width / 2);
      pt.y = cy - d * dy - static_cast<S32>(size / 2);
      G_TRUETYPE_vPut(pBitmap, text, &pt, colour, size, 2);
    } else {
      pt.x = cx - dx;
      pt.y = cy - d * dy;
      POINT centre;
      centre.x = static_cast<S32>(width / 2);
      centre.y = static_cast<S32>(size / 2);
      G_TRUETYPE_vPutRotated(pBitmap, text, &pt, &centre, s_dTurn(d, h + m.fStartAngle), colour, size, 2);
    }
  }
}

void CDigitalGauge::DrawFixedPointer(BITMAP* pBitmap, U32 u32Index, float fValue) {
  if (m_pGaugeProgertyArray == nullptr || u32Index >= m_u32TotalCount) return;
  GAUGEPROPERTY& g = m_pGaugeProgertyArray[u32Index];
  // The offset must be taken before the start angle is changed, as fValueAngle reads the same
  // field.
  float delta = fValueAngle(u32Index, fValue) - g.mark.fStartAngle;
  float saved = g.mark.fStartAngle;
  // The card turns against the value and the angle is kept above 0: a start of 90 with an offset
  // of 120 gives 330, not -30.
  g.mark.fStartAngle = (saved > delta) ? saved - delta : saved + 360.0f - delta;
  if (s_pfnObserver != nullptr) s_pfnObserver(u32Index, N2K_GAUGE_POINTER, g.mark.fStartAngle);
  DrawMark(pBitmap, u32Index);
  DrawText(pBitmap, u32Index);
  // DrawMark and DrawText read the start angle from the row, so it is changed for the two calls
  // only and must be put back, or the card would drift with each draw.
  g.mark.fStartAngle = saved;
}

void CDigitalGauge::DrawOnlyFloatPointer(BITMAP* pBitmap, const IMAGE32* pImage32, U32 u32Index, float fValue) {
  DrawOnlyFloatPointer(pBitmap, pImage32, 0, u32Index, fValue);
}

void CDigitalGauge::DrawOnlyFloatPointer(BITMAP* pBitmap, const IMAGE32* pImage32, S32 s32Radius, U32 u32Index,
                                         float fValue) {
  if (m_pGaugeProgertyArray == nullptr || u32Index >= m_u32TotalCount) return;
  const GAUGEPROPERTY& g = m_pGaugeProgertyArray[u32Index];
  float angle = fValueAngle(u32Index, fValue);
  // Reported before the bitmap and image are checked, so an observer gets the angle even when
  // nothing can be drawn.
  if (s_pfnObserver != nullptr) s_pfnObserver(u32Index, N2K_GAUGE_POINTER, angle);
  if (pBitmap == nullptr || pImage32 == nullptr) return;
  POINT anchor, centre;
  anchor.x = g.radius.CirclePoint.x;
  anchor.y = SCREEN_H - g.radius.CirclePoint.y;
  centre.x = pImage32->s32Width / 2;
  centre.y = -s32Radius;
  G_IMAGE32_vPutRotated(pBitmap, pImage32, &anchor, &centre, s_dTurn(g.mark.s32RotationDirection, angle));
}

void CDigitalGauge::DrawFloatPointer(BITMAP* pBitmap, U32 u32Index, float fValue) {
  if (m_pGaugeProgertyArray == nullptr || u32Index >= m_u32TotalCount) return;
  // The pointer goes first, so the marks and numbers lie over it.
  DrawOnlyFloatPointer(pBitmap, m_pGaugeProgertyArray[u32Index].pointer.Image32Pointer, 0, u32Index, fValue);
  DrawMark(pBitmap, u32Index);
  DrawText(pBitmap, u32Index);
}

void CDigitalGauge::DrawDynamicFill(BITMAP* pBitmap, const IMAGE32* pImageFill, U32 u32Index,
                                    float fValueFromReadout) {
  if (m_pGaugeProgertyArray == nullptr || u32Index >= m_u32TotalCount) return;
  const GAUGEPROPERTY& g = m_pGaugeProgertyArray[u32Index];
  float end = fValueAngle(u32Index, fValueFromReadout);
  if (s_pfnObserver != nullptr) s_pfnObserver(u32Index, N2K_GAUGE_FILL, end);
  if (pBitmap == nullptr || pImageFill == nullptr) return;
  S32 r = pImageFill->s32Width / 2;
  POINT centre, lowerLeft;
  centre.x = g.radius.CirclePoint.x;
  centre.y = SCREEN_H - g.radius.CirclePoint.y;
  lowerLeft.x = centre.x - r;
  // The image's top edge is held one radius above the centre, whatever its height: with r = 100
  // and a height of 150 the lower edge is 50 below the centre.
  lowerLeft.y = centre.y + r - pImageFill->s32Height;
  // A fill start of 0 or less means that the sector begins at the scale's own start; the end angle
  // is computed from the scale in both cases.
  float start = g.moreinfo.fFillStartAngle > 0.0f ? g.moreinfo.fFillStartAngle : g.mark.fStartAngle;
  G_IMAGE32_vPutCondition(pBitmap, pImageFill, &lowerLeft, static_cast<U32>(r), start, end, &centre,
                          g.mark.s32RotationDirection);
}

BOOLEAN CDigitalGauge::SetSourceFromCSV(DATA_ID dataid, U32 index) {
  if (m_pGaugeProgertyArray == nullptr || index >= m_u32TotalCount) return FALSE;
  GAUGEPROPERTY& g = m_pGaugeProgertyArray[index];
  S32 mx = 0, mn = 0;
  if (!CNMEA2kData::pGetInstance()->bGetMax(dataid, &mx)) mx = 0;
  BOOLEAN bMin = CNMEA2kData::pGetInstance()->bGetMin(dataid, &mn);
  if (!bMin) mn = 0;
  // Scale and true limits are set alike, so the printed numbers and the pointer share one range.
  // If the dictionary has neither limit both become 0, and fValueAngle then returns the start
  // angle.
  g.range.s32MaxScaleValue = g.range.s32MaxTrueValue = mx;
  g.range.s32MinScaleValue = g.range.s32MinTrueValue = mn;
  return bMin;
}
