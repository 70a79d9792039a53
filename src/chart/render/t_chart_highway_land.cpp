// Perspective land, land lines and navaids.
#include "chart/render/t_chart_highway_land.h"

#include <algorithm>
#include <new>

#include "board/devices/h_region.h"
#include "board/navmath/u_nav_geometry.h"
#include "board/navmath/u_nav_highway.h"
#include "board/navmath/u_poly.h"
#include "chart/chart_seams.h"
#include "chart/sources/u_chart_cache.h"
#include "core/service/h_memory.h"
#include "engine/ch2/ch2_attribute.h"
#include "engine/ch2/ch2_mapview.h"
#include "engine/ch2/ch2_read.h"
#include "engine/ch2/ch2_vector.h"
#include "engine/gr/gr_fonts.h"
#include "engine/gr/gr_lines.h"
#include "engine/gr/gr_polyfill.h"
#include "engine/pl/pl_navaid.h"
#include "gfx/view/t_view_frame.h"

namespace {

// Draws land, lakes, shore lines and navaids in perspective from the chart's layers, features and
// vectors. View positions become metres from the view centre, are tested or cut against the view
// wedge, and are then projected to pane pixels. The area pass gathers polygon pieces in one fill
// that uses a shared mask, while the line pass strokes outlines and places navaid symbols. The
// line pass switches to the 3D view's test, clip and projection when bRederudiRender is set; the
// area fill keeps to the highway projection. A CH2_READ_ESCAPE thrown during either pass ends it
// early with success, keeping what was already drawn.
constexpr S64 WORLD = 40076600, HALF_WORLD = 20038300;
constexpr GL_COLOUR LAKE_COLOUR = 25, LAND_COLOUR = 26, LINE_COLOUR = 27;
constexpr SINT ATTR_BCNSHP = 1, ATTR_BOYSHP = 2, ATTR_CATCAM = 11, ATTR_CATLIT = 35, ATTR_CATRAS = 51,
               ATTR_COLOUR = 72, ATTR_LITVIS = 102, ATTR_MARSYS = 103, ATTR_TOPSHP = 135;
constexpr UCHAR CLASS_LIGHTS = 71;
// Doubles as the largest one-byte value, so an attribute byte of 255 in the chart reads the same
// as no attribute.
constexpr ULONG ABSENT = 255;
// Clipping may add a vertex per edge and box side: room for a whole vector buffer clipped twice.
constexpr SINT RING_CAPACITY = 4 * CH2_VECTOR_POINTS + 16;

// The fill and its mask are single shared objects, so two area passes must not run at the same
// time.
GL_POLYFILL& s_PolyFill_BirdsEye = H_REGION_rMap<GL_POLYFILL>();
U32 (&s_VSMem_BirdsEye)[T_CHART_HIGHWAY_MASK_BYTES / 4] = H_REGION_rMap<U32[T_CHART_HIGHWAY_MASK_BYTES / 4]>();
// All hooks start null, and each is tested before it is called.
T_CHART_HIGHWAY_TRACE s_trace{};

// Group data for navaids and lights, cleared once per line pass and handed to pl_DrawNavaids for
// each navaid feature in turn.
struct NAVAID_WORK_AREA {
  NAVAID_GROUPDATA navaids;
  LIGHT_GROUPDATA lights;
};

// Polled by the polygon fill while it processes and draws, so that a cancelled view update can
// stop a long fill.
BOOL s_bCancelled(void) { return T_VIEW_bViewUpdateCancelled() ? 1 : 0; }

// Holds a 64-bit value to plus or minus 2^30, so that narrowing to S32 cannot wrap a far point
// round to the other side. Doubling such a value can still overflow S32, so callers widen first.
S32 s_nClamp(S64 v) { return static_cast<S32>(std::clamp<S64>(v, -(S64{1} << 30), S64{1} << 30)); }

// The rotated view axes of a relative point.
POINT s_ptRotated(const NAV_VIEW_INFO* pNVI, POINT p) {
  POINT r{};
  U_NAV_vRotatePoint(&pNVI->RotContext, &p, &r);
  return r;
}

// Metres of a view position of the map (chart view pixels), relative to the view centre.
bool s_bMetres(MAPCONTEXT2* pMap, const NAV_VIEW_INFO* pNVI, S32 x, S32 y, POINT* pOut) {
  POINT rel{x, y}, abs{}, m{};
  // Two steps: view pixels to absolute map pixels, then to metres. If either fails, pOut is left
  // untouched.
  if (ENG_bIsError(ch2_AbsolutePixels(pMap, &rel, &abs)) || ENG_bIsError(ch2_PixelToMeter(pMap, &abs, &m))) return false;
  *pOut = T_CHART_HIGHWAY_ptRelative(pNVI, m.x, m.y);
  return true;
}

// The first value of an enumerated attribute, 255 when absent.
ERRORCODE s_eFirst(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, SINT code, ULONG* pValue) {
  *pValue = ABSENT;
  ATTRIBUTEINFO2 a;
  const ERRORCODE e = ch2_GetSpecificAttribute(pMap, pFeature, &a, code);
  if (ENG_bIsError(e)) return e;
  // A status that is neither success nor an error counts as a missing attribute: the value stays
  // 255 and the caller goes on.
  if (e != ENG_SUCCESS) return ENG_SUCCESS;
  // A list gives its first byte only, and an empty list leaves the value at 255.
  if (a.ucAttributeType == CH2_ATTR_LIST) {
    if (a.uAttributeValue.String.ulCount > 0) *pValue = a.uAttributeValue.String.aucBytes[0];
  } else if (a.ucAttributeType == CH2_ATTR_ENUM) {
    *pValue = a.uAttributeValue.UnSignedChar;
  }
  return ENG_SUCCESS;
}

// A layer's features: mode 1 while the map is not zoomed past its over-zoom limit, else 3.
SINT s_nFeatureMode(const MAPCONTEXT2* pMap) {
  return pMap->sMapZoom.iScaling < pMap->sMapHeader.sEnvLim.iMaxOvz ? 1 : 3;
}

// One area piece: to working units, cut to the square of 14 E, rotated, cut to the view box,
// projected and handed to the fill.
ERRORCODE s_eAreaPiece(MAPCONTEXT2* pMap, NAV_VIEW_INFO* pNVI, const MAPDATA2& buffer) {
  // iCount counts coordinates, two to a point, so 10 values make 5 points. The clamp keeps the
  // loop inside the ring.
  const S32 nPoints = std::clamp<S32>(buffer.iCount / 2, 0, CH2_VECTOR_POINTS);
  if (nPoints < 2) return ENG_SUCCESS;
  // Above 0x40000 pixels per MMM the work is done in sixteenths of a metre, so that whole-number
  // rounding in the rotation stays small on screen. Lengths and E grow by 16 while the scale
  // shrinks by 16: 10 m at 524288 becomes 160 units at 32768, the same product.
  const bool bSixteenths = pNVI->nPixelsPerMMM > 0x40000;
  const S64 k = bSixteenths ? 16 : 1;
  const S64 E = S64{pNVI->nEyeOffsetMM} * k;
  const S32 ppm = bSixteenths ? pNVI->nPixelsPerMMM / 16 : pNVI->nPixelsPerMMM;
  SINT ring[2 * RING_CAPACITY];
  for (S32 i = 0; i < nPoints; i++) {
    POINT m{};
    // One point that cannot be converted drops this piece only; success lets the caller go on with
    // the next one.
    if (!s_bMetres(pMap, pNVI, buffer.iBuf[2 * i], buffer.iBuf[2 * i + 1], &m)) return ENG_SUCCESS;
    ring[2 * i] = s_nClamp(m.x * k);
    ring[2 * i + 1] = s_nClamp(m.y * k);
  }
  const S32 R = s_nClamp(14 * E);
  // This first cut is made on unrotated axes, so that far vertices are brought within 14 E before
  // they are rotated.
  SINT n = U_POLY_nClip(-R, R, R, -R, ring, nPoints, RING_CAPACITY);
  if (n < 2) return ENG_SUCCESS;
  for (SINT i = 0; i < n; i++) {
    POINT p{ring[2 * i], ring[2 * i + 1]}, r{};
    U_NAV_vRotatePoint(&pNVI->RotContext, &p, &r);
    ring[2 * i] = r.x;
    ring[2 * i + 1] = r.y;
  }
  // This cut needs the rotated axes, so it must follow the rotation. Its limit of E/2 behind the
  // centre keeps the vertices ahead of the eye, which stands E behind, and so has to come before
  // the projection.
  n = U_POLY_nClip(s_nClamp(-2 * E), s_nClamp(2 * E), R, s_nClamp(-E / 2), ring, n, RING_CAPACITY);
  if (n < 2) return ENG_SUCCESS;
  for (SINT i = 0; i < n; i++) {
    POINT p{ring[2 * i], ring[2 * i + 1]};
    // No rotation context is passed because the ring is already rotated. The scale and E must both
    // be the adjusted ones, matching the units of the ring.
    U_NAV_vConvertMMToHighwayViewPixel(&p, 0, nullptr, &pNVI->CenterOffset, ppm, static_cast<S32>(std::min<S64>(E, INT32_MAX)));
    ring[2 * i] = p.x;
    ring[2 * i + 1] = p.y;
  }
  // Adds the ring to the fill that the caller opened with gr_PolyFillStart; nothing reaches the
  // screen yet.
  return U_POLY_eClipSegment(&s_PolyFill_BirdsEye, ring, n);
}

// A navaid or light at its projected place.
ERRORCODE s_eNavaid(MAPCONTEXT2* pMap, NAV_VIEW_INFO* pNVI, FEATURECONTEXT2* pFeature, NAVAID_WORK_AREA* pWork,
                    const POINT& relative) {
  const FEATUREINFO2& f = pFeature->sFeatureRecordInfo;
  const POINT at = T_CHART_HIGHWAY_ptProject(pNVI, relative);
  GR_CONTEXT* gc = &pNVI->GrContext;
  GBITMAPINFO symbol{PL_NO_SYMBOL, PL_NO_SYMBOL, 1, 1};
  PIXELPOS anchor{0, 0};
  // Only the error from this call is used here. The anchor is reset and the symbol replaced below,
  // from the feature's own attributes.
  ERRORCODE e = pl_DrawNavaids(pMap, pFeature, gc, &symbol, &anchor, f.lxViewCoordinates, f.lyViewCoordinates, 0.0,
                               nullptr, static_cast<PL_TOGGLE>(1), static_cast<PL_PRESENTATION>(1), &pWork->navaids,
                               &pWork->lights, static_cast<PL_TOGGLE>(1), 0);
  if (ENG_bIsError(e)) return e;
  NAVAID_DATA navaid{};
  LIGHT_DATA light{};
  anchor = PIXELPOS{0, 0};
  if (f.ucS57Type == CLASS_LIGHTS) {
    if (ENG_bIsError(e = T_CHART_HIGHWAY_eLightData(pMap, pFeature, &light))) return e;
    symbol = pl_ProcessLightBitmaps(pMap, CLASS_LIGHTS, &light, &anchor, static_cast<PL_PRESENTATION>(1),
                                    static_cast<PL_TOGGLE>(1), 0);
  } else {
    if (ENG_bIsError(e = T_CHART_HIGHWAY_eNavaidData(pMap, pFeature, &navaid))) return e;
    symbol = pl_ProcessNavaidBitmaps(pMap, f.ucS57Type, &navaid, &anchor, static_cast<PL_PRESENTATION>(1),
                                     static_cast<PL_TOGGLE>(1));
  }
  // Shifts the bitmap so that its anchor pixel falls on the projected place: a place of (500, 300)
  // with an anchor of (8, 15) puts the corner at (492, 285).
  const S32 x = at.x - anchor.px, y = at.y - anchor.py;
  // Runs before the test for a missing symbol, so the trace also hears of features that draw
  // nothing.
  if (s_trace.vSymbol != nullptr) {
    s_trace.vSymbol(f.ucS57Type, &symbol, x, y, f.ucS57Type == CLASS_LIGHTS ? nullptr : &navaid,
                    f.ucS57Type == CLASS_LIGHTS ? &light : nullptr);
  }
  if (symbol.ndx == PL_NO_SYMBOL || symbol.type == PL_NO_SYMBOL) return ENG_SUCCESS;
  gr_SetPatternStatus(gc, 0);
  gr_SetBitmapZoom(gc, symbol.zx, symbol.zy);
  gr_SetBitmapDirection(gc, 0);
  gr_SetTranspAttr(gc, 1, 7);
  gr_SetAbsPenPos(gc, x, y);
  gr_PrintBitmapWithType(gc, symbol.type, symbol.ndx);
  return ENG_SUCCESS;
}

// Takes the pointer by reference and nulls it, so a second call does nothing. The FALSE trace call
// pairs with the TRUE one made at allocation.
void s_vFreeWork(NAVAID_WORK_AREA*& pWork) {
  if (pWork == nullptr) return;
  H_MEMORY_vFree(pWork);
  pWork = nullptr;
  if (s_trace.vWorkArea != nullptr) s_trace.vWorkArea(FALSE);
}

}  // namespace

// The hooks are copied, so the caller's structure need not outlive the call. Null clears them all.
void T_CHART_HIGHWAY_vSetTrace(const T_CHART_HIGHWAY_TRACE* pTrace) { s_trace = pTrace != nullptr ? *pTrace : T_CHART_HIGHWAY_TRACE{}; }

// Gives metres from the view centre, the form that the inside test, the clipping and the
// projection here expect. Only x wraps round the world.
POINT T_CHART_HIGHWAY_ptRelative(const NAV_VIEW_INFO* pNVI, S64 x, S64 y) {
  S64 dx = x - pNVI->ptOffsetCenterMM.x;
  // Takes the short way across the date line. With the centre at 20000000 and a point at
  // -20000000, dx is -40000000, and adding the world's width gives 76600 m east. One correction is
  // enough while both values lie within one turn.
  if (dx > HALF_WORLD) dx -= WORLD;
  else if (dx < -HALF_WORLD) dx += WORLD;
  return POINT{s_nClamp(dx), s_nClamp(y - pNVI->ptOffsetCenterMM.y)};
}

// The highway region is a wedge whose sides meet at the eye, cut off E/2 behind the centre and 14
// E from it; a 3D render asks the 3D view instead.
BOOLEAN T_CHART_HIGHWAY_bInside(NAV_VIEW_INFO* pNVI, POINT p) {
  if (pNVI->bRederudiRender) return CHART_SEAM(T_CHART_3D_bIn3DView)(&p, 127, pNVI);
  const POINT r = s_ptRotated(pNVI, p);
  const S64 E = pNVI->nEyeOffsetMM, X = r.x, Y = r.y;
  // With E = 1000, X may reach 1000 either way at Y = 1000, but only 250 at the near edge Y =
  // -500. Points on an edge count as inside. The distance uses the unrotated point, since rotation
  // does not change length.
  return 2 * X - Y <= E && 2 * X + Y >= -E && 2 * Y >= -E &&
                 U_NAV_bDistanceLessThanOrEqual(p, static_cast<S32>(std::min<S64>(14 * E, INT32_MAX)))
             ? TRUE
             : FALSE;
}

// Makes no visibility test, so callers check T_CHART_HIGHWAY_bInside or clip first.
POINT T_CHART_HIGHWAY_ptProject(NAV_VIEW_INFO* pNVI, POINT p) {
  if (pNVI->bRederudiRender) {
    CHART_SEAM(T_CHART_3D_vProjectPoint)(&p, 0, &pNVI->ptOffsetCenterMM, &pNVI->ptDataOrigin, nullptr);
  } else {
    U_NAV_vConvertMMToHighwayViewPixel(&p, 0, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM,
                                       pNVI->nEyeOffsetMM);
  }
  return p;
}

// Walks the points segment by segment, keeping the pen on the last point while the line stays
// inside. A segment with an end outside is either rejected cheaply or clipped and drawn with its
// own pen move. A single point draws nothing.
void T_CHART_HIGHWAY_vPolyline(NAV_VIEW_INFO* pNVI, const POINT* pPoints, S32 nPoints) {
  if (nPoints <= 0) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  const S64 E = pNVI->nEyeOffsetMM;
  auto axes = [&](POINT p) { return s_ptRotated(pNVI, p); };
  bool bPrevInside = T_CHART_HIGHWAY_bInside(pNVI, pPoints[0]) != FALSE;
  bool bPen = bPrevInside;
  if (bPen) {
    const POINT q = T_CHART_HIGHWAY_ptProject(pNVI, pPoints[0]);
    gr_SetAbsPenPos(gc, q.x, q.y);
  }
  for (S32 i = 1; i < nPoints; i++) {
    const POINT p = pPoints[i - 1], q = pPoints[i];
    const bool bInside = T_CHART_HIGHWAY_bInside(pNVI, q) != FALSE;
    // Both ends are inside, so no clipping is done; the line starts from the pen, which the
    // previous step left at p.
    if (bPrevInside && bInside) {
      const POINT s = T_CHART_HIGHWAY_ptProject(pNVI, q);
      gr_DrawAbsLine(gc, s.x, s.y);
    } else {
      bool bSkip = false;
      if (!bPen) {
        const POINT a = axes(p), b = axes(q);
        // Widened to 64 bits because a clamped coordinate of 2^30 would overflow S32 when doubled.
        const S64 ax = a.x, ay = a.y, bx = b.x, by = b.y;
        // Two ends beyond the same edge mean that the segment cannot cross the wedge, so the clip
        // is spared. With E = 1000, an end at (3000, 1000) gives 5000, which is past the right
        // side.
        const bool bRight = 2 * ax - ay > E && 2 * bx - by > E;
        const bool bLeft = 2 * ax + ay < -E && 2 * bx + by < -E;
        const bool bNear = 2 * ay < -E && 2 * by < -E;
        // Applies when both ends lie between the sides but more than 14 E away.
        const bool bFar = !(2 * ax - ay > E || 2 * ax + ay < -E || 2 * bx - by > E || 2 * bx + by < -E) &&
                          !U_NAV_bDistanceLessThanOrEqual(p, static_cast<S32>(std::min<S64>(14 * E, INT32_MAX))) &&
                          !U_NAV_bDistanceLessThanOrEqual(q, static_cast<S32>(std::min<S64>(14 * E, INT32_MAX)));
        bSkip = bRight || bLeft || bNear || bFar;
      }
      if (!bSkip) {
        // Clipping moves the ends in place, so it works on copies.
        POINT a = p, b = q;
        const BOOLEAN bSeen = pNVI->bRederudiRender
                                  ? CHART_SEAM(T_CHART_3D_bClipLineTo3DView)(&a, &b, &pNVI->RotContext, pNVI)
                                  : U_NAV_bClipLineToHighwayView(&a, &b, &pNVI->RotContext, pNVI->nEyeOffsetMM);
        if (bSeen) {
          const POINT s = T_CHART_HIGHWAY_ptProject(pNVI, a), t = T_CHART_HIGHWAY_ptProject(pNVI, b);
          gr_SetAbsPenPos(gc, s.x, s.y);
          gr_DrawAbsLine(gc, t.x, t.y);
        } else if (bInside) {
          // The clip found nothing to draw, yet q is inside, so the pen must still move there: the
          // next segment may draw straight from it.
          const POINT s = T_CHART_HIGHWAY_ptProject(pNVI, q);
          gr_SetAbsPenPos(gc, s.x, s.y);
        }
      }
    }
    bPrevInside = bInside;
    bPen = bInside;
  }
}

// Colours and their count are preset to absent and zero, then the single-value attributes are read
// in turn. The first error ends the reading, so the data may be used only on success.
ERRORCODE T_CHART_HIGHWAY_eNavaidData(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, NAVAID_DATA* d) {
  for (ULONG& c : d->ulColour) c = ABSENT;
  d->iNoInList = 0;
  ATTRIBUTEINFO2 a;
  ERRORCODE e = ch2_GetSpecificAttribute(pMap, pFeature, &a, ATTR_COLOUR);
  if (ENG_bIsError(e)) return e;
  if (e == ENG_SUCCESS && a.ucAttributeType == CH2_ATTR_LIST) {
    // At most 15 colours, and the count held to what was taken.
    const UINT32 n = std::min<UINT32>(a.uAttributeValue.String.ulCount, 15);
    for (UINT32 i = 0; i < n; i++) d->ulColour[i] = a.uAttributeValue.String.aucBytes[i];
    d->iNoInList = static_cast<SINT>(n);
  }
  if (ENG_bIsError(e = s_eFirst(pMap, pFeature, ATTR_CATRAS, &d->ulCatras))) return e;
  if (ENG_bIsError(e = s_eFirst(pMap, pFeature, ATTR_TOPSHP, &d->ulTopshp))) return e;
  if (ENG_bIsError(e = s_eFirst(pMap, pFeature, ATTR_MARSYS, &d->ulMarsys))) return e;
  if (ENG_bIsError(e = s_eFirst(pMap, pFeature, ATTR_BOYSHP, &d->ulBoyshp))) return e;
  if (ENG_bIsError(e = s_eFirst(pMap, pFeature, ATTR_BCNSHP, &d->ulBcnshp))) return e;
  return s_eFirst(pMap, pFeature, ATTR_CATCAM, &d->ulCatcam);
}

// Clears all 15 slots of each list but fills only slot 0, so one light sector is described. The
// range stays 0 because it is not read from the chart.
ERRORCODE T_CHART_HIGHWAY_eLightData(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, LIGHT_DATA* d) {
  for (SINT k = 0; k < 15; k++) d->ulColour[k] = d->ulCatlit[k] = d->ulLitvis[k] = ABSENT;
  d->fValnmr = 0;
  ERRORCODE e = s_eFirst(pMap, pFeature, ATTR_CATLIT, &d->ulCatlit[0]);
  if (ENG_bIsError(e)) return e;
  if (ENG_bIsError(e = s_eFirst(pMap, pFeature, ATTR_COLOUR, &d->ulColour[0]))) return e;
  return s_eFirst(pMap, pFeature, ATTR_LITVIS, &d->ulLitvis[0]);
}

// Visits the layers that are switched on; the low two bits of a layer code give its kind, with 0
// for points and 2 for areas. Line layers are read through without drawing.
ERRORCODE T_CHART_eRenderPerspectiveLand(MAPCONTEXT2* pMap, NAV_VIEW_INFO* pNVI) {
  (void)U_CHART_CACHE_pJumpBuffer();
  try {
    const SINT mode = s_nFeatureMode(pMap);
    // Sets the fill up for a pane of 1024 by 600 over the shared mask, once per pass and before
    // any feature starts a fill.
    gr_PolyFillInit(&s_PolyFill_BirdsEye, PIXELDIM{1024, 600}, s_VSMem_BirdsEye);
    ch2_SetLayerOn(pMap, T_CHART_HIGHWAY_LAND_AREA);
    ch2_SetLayerOn(pMap, T_CHART_HIGHWAY_LAND_POINT);
    ch2_SetLayerOn(pMap, T_CHART_HIGHWAY_LAKE_AREA);
    GR_CONTEXT* gc = &pNVI->GrContext;
    // Serves the point features, which are drawn as pixels; area fills are given their own colour.
    gr_SetColor(gc, LAND_COLOUR);
    LAYERCONTEXT2 layer{};
    FEATURECONTEXT2 feature{};
    VECTORCONTEXT2 vector{};
    // The last argument is 1 to start at the first layer and 0 to step on. The loop ends on any
    // status other than success.
    ERRORCODE e = ch2_GetLayer(pMap, &layer, 1);
    while (e == ENG_SUCCESS) {
      const UCHAR code = layer.sLayerInformation.ucLayerCode;
      if (ch2_IsLayerOn(pMap, code)) {
        const UCHAR type = code & 3;
        for (;;) {
          e = ch2_GetFeature(pMap, &layer, &feature, mode);
          if (ENG_bIsError(e)) return e;
          // The end state must be tested before the feature is used, since this read brought no
          // further feature.
          if (layer.usCurrentState == LAYERSTATE_ENDOF_LAYER2) break;
          if (type == 0) {
            POINT m{};
            if (s_bMetres(pMap, pNVI, feature.sFeatureRecordInfo.lxViewCoordinates,
                          feature.sFeatureRecordInfo.lyViewCoordinates, &m) &&
                T_CHART_HIGHWAY_bInside(pNVI, m)) {
              POINT q = m;
              U_NAV_vConvertMMToHighwayViewPixel(&q, 0, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM,
                                                 pNVI->nEyeOffsetMM);
              gr_SetPixel(gc, q.x, q.y);
            }
          } else if (type == 2) {
            // One fill per feature: its pieces are all gathered before processing, so they are
            // filled together as one area.
            gr_PolyFillStart(&s_PolyFill_BirdsEye, nullptr, 1);
            for (;;) {
              MAPDATA2 buffer;
              // Zeroed first, so a read that stores no points gives an empty piece, which
              // s_eAreaPiece ignores.
              buffer.iCount = 0;
              e = ch2_GetVector(pMap, &layer, &feature, &vector, &buffer);
              if (ENG_bIsError(e)) return e;
              // Added before the end-of-record test, because the read that reports the end may
              // also carry points.
              const ERRORCODE eFill = s_eAreaPiece(pMap, pNVI, buffer);
              if (ENG_bIsError(eFill)) return eFill;
              if (e == ENG_SUCCESS && layer.usCurrentState == LAYERSTATE_ENDOF_RECORD2) break;
            }
            // If processing is cancelled or fails, this feature is not drawn and the walk goes on
            // to the next.
            if (gr_PolyFillProcess(&s_PolyFill_BirdsEye, s_bCancelled) == ENG_SUCCESS) {
              gr_PolyFillDraw(&s_PolyFill_BirdsEye, gc, code == T_CHART_HIGHWAY_LAKE_AREA ? LAKE_COLOUR : LAND_COLOUR,
                              s_bCancelled);
            }
          }
        }
      }
      e = ch2_GetLayer(pMap, &layer, 0);
    }
    // Running out of layers also ends the loop with a status other than success, so only real
    // errors are passed on.
    return ENG_bIsError(e) ? e : ENG_SUCCESS;
  } catch (const CH2_READ_ESCAPE&) {
    return ENG_SUCCESS;
  }
}

// Strokes land lines and lake outlines and marks land points when bLandLine is set, and draws
// navaids when bNavaids is set. The layer switches are set both ways, so a setting left by an
// earlier pass does not leak in.
ERRORCODE T_CHART_eRenderPerspectiveLandLineAndNavaids(MAPCONTEXT2* pMap, NAV_VIEW_INFO* pNVI, BOOLEAN bLandLine,
                                                       BOOLEAN bNavaids) {
  (void)U_CHART_CACHE_pJumpBuffer();
  // Declared outside the try block so that the handler can free it too.
  NAVAID_WORK_AREA* pWork = nullptr;
  try {
    for (UCHAR code : {T_CHART_HIGHWAY_LAND_LINE, T_CHART_HIGHWAY_LAND_POINT, T_CHART_HIGHWAY_LAKE_AREA}) {
      if (bLandLine) ch2_SetLayerOn(pMap, code);
      else ch2_SetLayerOff(pMap, code);
    }
    if (bNavaids) {
      pWork = static_cast<NAVAID_WORK_AREA*>(H_MEMORY_pvMalloc(sizeof(NAVAID_WORK_AREA)));
      // Without memory the whole pass is skipped, land lines included, and success is still
      // returned.
      if (pWork == nullptr) return ENG_SUCCESS;
      if (s_trace.vWorkArea != nullptr) s_trace.vWorkArea(TRUE);
      pl_ClearNavaidGroupData(&pWork->navaids);
      pl_ClearLightGroupData(&pWork->lights);
      ch2_SetLayerOn(pMap, T_CHART_HIGHWAY_NAVAIDS);
    } else {
      ch2_SetLayerOff(pMap, T_CHART_HIGHWAY_NAVAIDS);
    }
    GR_CONTEXT* gc = &pNVI->GrContext;
    LAYERCONTEXT2 layer{};
    FEATURECONTEXT2 feature{};
    VECTORCONTEXT2 vector{};
    ERRORCODE e = ch2_GetLayer(pMap, &layer, 1);
    while (e == ENG_SUCCESS) {
      const UCHAR code = layer.sLayerInformation.ucLayerCode;
      if (ch2_IsLayerOn(pMap, code)) {
        gr_SetColor(gc, LINE_COLOUR);
        const UCHAR type = code & 3;
        for (;;) {
          e = ch2_GetFeature(pMap, &layer, &feature, 1);
          // Errors break out of the loops instead of returning, so that the work area is freed
          // after the layer loop.
          if (ENG_bIsError(e)) break;
          if (layer.usCurrentState == LAYERSTATE_ENDOF_LAYER2) break;
          if (type == 1 || type == 2) {
            for (;;) {
              MAPDATA2 buffer;
              buffer.iCount = 0;
              e = ch2_GetVector(pMap, &layer, &feature, &vector, &buffer);
              if (ENG_bIsError(e)) break;
              // A hidden line is still read, to move on to the next vector, but is not drawn.
              if (!vector.bIsHiddenLine) {
                POINT points[CH2_VECTOR_POINTS];
                const S32 n = std::clamp<S32>(buffer.iCount / 2, 0, CH2_VECTOR_POINTS);
                S32 k = 0;
                for (S32 i = 0; i < n; i++) {
                  // k advances only on success, so a point that fails is overwritten by the next
                  // and its neighbours are joined directly.
                  if (s_bMetres(pMap, pNVI, buffer.iBuf[2 * i], buffer.iBuf[2 * i + 1], &points[k])) k++;
                }
                T_CHART_HIGHWAY_vPolyline(pNVI, points, k);
              }
              if (e == ENG_SUCCESS && layer.usCurrentState == LAYERSTATE_ENDOF_RECORD2) break;
            }
            // The break above left only the vector loop; this one leaves the feature loop, and the
            // test after it ends the layer loop.
            if (ENG_bIsError(e)) break;
          } else if (type == 0) {
            POINT m{};
            if (!s_bMetres(pMap, pNVI, feature.sFeatureRecordInfo.lxViewCoordinates,
                           feature.sFeatureRecordInfo.lyViewCoordinates, &m) ||
                !T_CHART_HIGHWAY_bInside(pNVI, m)) {
              continue;
            }
            if (code == T_CHART_HIGHWAY_NAVAIDS) {
              if (pWork == nullptr) continue;
              e = s_eNavaid(pMap, pNVI, &feature, pWork, m);
              if (ENG_bIsError(e)) break;
              // Sets the line colour again in case drawing the symbol changed it, since it is
              // otherwise set only once per layer.
              gr_SetColor(gc, LINE_COLOUR);
            } else {
              const POINT q = T_CHART_HIGHWAY_ptProject(pNVI, m);
              gr_SetPixel(gc, q.x, q.y);
            }
          }
        }
        if (ENG_bIsError(e)) break;
      }
      e = ch2_GetLayer(pMap, &layer, 0);
    }
    s_vFreeWork(pWork);
    return e == ENG_SUCCESS || !ENG_bIsError(e) ? ENG_SUCCESS : e;
  } catch (const CH2_READ_ESCAPE&) {
    // The escape jumps past the normal release, so the work area is freed here; the pointer is
    // null if none was allocated.
    s_vFreeWork(pWork);
    return ENG_SUCCESS;
  }
}
