// Fast map rendering.
#include "chart/render/t_chart_fastmap.h"

#include <algorithm>

#include "board/navmath/u_nav_geometry.h"
#include "board/navmath/u_nav_highway.h"
#include "chart/chart_seams.h"
#include "chart/sources/u_chart_cache.h"
#include "chart/sources/u_chart_generic.h"
#include "engine/ch2/ch2_read.h"
#include "engine/gr/gr_lines.h"
#include "engine/pl/pl_frame.h"
#include "gfx/view/t_view_frame.h"

namespace {

// Returned when a call ends early, on the clock or on a changed view. The walk keeps its place, so
// a later call with bContinue set goes on from there.
constexpr ERRORCODE STOPPED = 0x8100u;
// The low two bits of a code pick the drawing branch: 60 & 3 is 0, a single pixel, while 61 & 3 is
// 1 and 58 & 3 is 2, both polylines.
constexpr UCHAR LAND_LINE = 61, LAND_POINT = 60, LAKE_AREA = 58;
constexpr S32 CHECK_EVERY = 64;

T_CHART_FASTMAP_WALK s_aWalks[T_CHART_FASTMAP_WALKS];
U32 s_u32UseCount = 0;
BOOLEAN (*s_pfnViewChanged)(void) = nullptr;

BOOLEAN s_bViewChanged(void) {
  return s_pfnViewChanged != nullptr ? s_pfnViewChanged() : T_VIEW_bViewChangedWhileRendering();
}

// The walk of a map context; a context without one takes a free walk or the one used longest
// ago, which then starts over.
T_CHART_FASTMAP_WALK* s_pWalkFor(const MAPCONTEXT2* pMap) {
  // A free walk has u32Used 0 and a claimed one at least 1, so free walks are taken first. The
  // address of the map context is the key: a caller that continues must pass the same object
  // again.
  T_CHART_FASTMAP_WALK* pOldest = &s_aWalks[0];
  for (T_CHART_FASTMAP_WALK& w : s_aWalks) {
    if (w.pOwner == pMap) {
      w.u32Used = ++s_u32UseCount;
      return &w;
    }
    if (w.u32Used < pOldest->u32Used) pOldest = &w;
  }
  *pOldest = T_CHART_FASTMAP_WALK{};
  pOldest->pOwner = pMap;
  pOldest->u32Used = ++s_u32UseCount;
  return pOldest;
}

// One pixel tighter than the clip square, so a point on the square's edge goes through the
// clipping branch.
bool s_bInBox(const POINT& p, S32 L) { return p.x >= -15 && p.x < L && p.y >= -15 && p.y < L; }

// One coordinate buffer as a polyline, clipped to the square -16 .. L.
void s_vPolyline(const NAV_VIEW_INFO* pNVI, GR_CONTEXT* gc, const MAPDATA2& buffer, S32 L, BOOLEAN bDouble) {
  // iCount counts coordinates, two to a point; the clamp bounds the reads from iBuf.
  const S32 nPoints = std::clamp<S32>(buffer.iCount / 2, 0, CH2_VECTOR_POINTS);
  if (nPoints <= 0) return;
  POINT p = T_CHART_FASTMAP_ptTransform(pNVI, buffer.iBuf[0], buffer.iBuf[1], bDouble);
  bool bPen = s_bInBox(p, L);
  if (bPen) gr_SetAbsPenPos(gc, p.x, p.y);
  for (S32 i = 1; i < nPoints; i++) {
    const POINT q = T_CHART_FASTMAP_ptTransform(pNVI, buffer.iBuf[2 * i], buffer.iBuf[2 * i + 1], bDouble);
    if (bPen && s_bInBox(q, L)) {
      gr_DrawAbsLine(gc, q.x, q.y);
    } else if ((p.x < -16 && q.x < -16) || (p.x > L && q.x > L) || (p.y < -16 && q.y < -16) || (p.y > L && q.y > L)) {
      // Both ends lie beyond the same side, so the segment cannot cross the square. The next one
      // has to set the pen afresh.
      bPen = false;
    } else {
      POINT a = p, b = q;
      U_NAV_vClipLineToBox(&a, &b, -16, L);
      // If clipping moved the end point, the pen stops short of q and the next segment must set it
      // again.
      bPen = b.x == q.x && b.y == q.y;
      auto inside = [L](S32 v) { return v >= -16 && v <= L; };
      if (inside(a.x) && inside(a.y) && inside(b.x) && inside(b.y)) {
        gr_SetAbsPenPos(gc, a.x, a.y);
        gr_DrawAbsLine(gc, b.x, b.y);
      }
    }
    p = q;
  }
}

}  // namespace

POINT T_CHART_FASTMAP_ptTransform(const NAV_VIEW_INFO* pNVI, S32 x, S32 y, BOOLEAN bDouble) {
  // The differences are taken in 64 bits and held to 2^30 either way before they go back to 32
  // bits. Doubling leaves the centre offset alone: with centre 500, offset 512 and no rotation, x
  // = 700 gives 200, doubled 400, and lands at 912.
  S64 dx = S64{x} - pNVI->ptCenterRel.x, dy = S64{y} - pNVI->ptCenterRel.y;
  if (bDouble) {
    dx *= 2;
    dy *= 2;
  }
  auto clamp = [](S64 v) { return static_cast<S32>(std::clamp<S64>(v, -(S64{1} << 30), S64{1} << 30)); };
  POINT before{clamp(dx), clamp(dy)}, after{};
  U_NAV_vRotatePoint(&pNVI->RotContext, &before, &after);
  return POINT{clamp(S64{after.x} + pNVI->CenterOffset.x), clamp(S64{after.y} + pNVI->CenterOffset.y)};
}

const T_CHART_FASTMAP_WALK* T_CHART_FASTMAP_pWalk(const MAPCONTEXT2* pMapContext) {
  for (const T_CHART_FASTMAP_WALK& w : s_aWalks) {
    if (w.pOwner == pMapContext) return &w;
  }
  return nullptr;
}

void T_CHART_FASTMAP_vSetViewChanged(BOOLEAN (*pfnChanged)(void)) { s_pfnViewChanged = pfnChanged; }

void T_CHART_FASTMAP_vResetForTest(void) {
  for (T_CHART_FASTMAP_WALK& w : s_aWalks) w = T_CHART_FASTMAP_WALK{};
  s_u32UseCount = 0;
  s_pfnViewChanged = nullptr;
}

// Walks layers, features and vectors through the reader with the position held in the walk, so a
// stopped call can resume in mid-record. ENG_SUCCESS means there is nothing more to draw, after
// the last layer or because the chart data went away; STOPPED means more is left; reader errors
// are passed on.
ERRORCODE T_CHART_eRenderFastMap(MAPCONTEXT2* pMapContext, NAV_VIEW_INFO* pNVI, BOOLEAN bContinue) {
  // A chart that goes away ends the map: the caller draws what it has.
  (void)U_CHART_CACHE_pJumpBuffer();
  T_CHART_FASTMAP_WALK* w = s_pWalkFor(pMapContext);
  LAYERCONTEXT2* layer = &w->layer;
  FEATURECONTEXT2* feature = &w->feature;
  VECTORCONTEXT2* vector = &w->vector;
  try {
    const U32 u32Start = static_cast<U32>(CHART_SEAM(L_CLOCK_qwGetTimeInMillis)());
    // The larger side serves both axes: a 1024 by 600 picture gives L = 1040.
    const S32 L = std::max(pMapContext->sVideoSize.iWidth, pMapContext->sVideoSize.iHeight) + 16;
    const BOOLEAN bDouble = pNVI->bOldEyes && U_CHART_GENERIC_bIsChartVendor() ? TRUE : FALSE;
    GR_CONTEXT* gc = &pNVI->GrContext;
    ERRORCODE e = ENG_SUCCESS;
    bool bNewFeature = !bContinue;
    if (!bContinue) {
      // The switches are set on a fresh start and stay in the map context; continued calls rely on
      // them.
      ch2_SetLayerOn(pMapContext, LAND_LINE);
      ch2_SetLayerOn(pMapContext, LAND_POINT);
      ch2_SetLayerOn(pMapContext, LAKE_AREA);
      e = ch2_GetLayer(pMapContext, layer, 1);
    } else if (layer->usCurrentState == LAYERSTATE_ENDOF_LAYER2 || layer->usCurrentState == LAYERSTATE_NONESPECIFIED2) {
      // A finished walk (or one never started for this context) starts over.
      e = ch2_GetLayer(pMapContext, layer, 1);
      bNewFeature = true;
    }
    if (ENG_bIsError(e)) return e;
    if (e != ENG_SUCCESS) return ENG_SUCCESS;
    for (;;) {
      const UCHAR code = layer->sLayerInformation.ucLayerCode;
      if (ch2_IsLayerOn(pMapContext, code)) {
        plu_SetMapColour(gc, 0);
        // In mid-record the feature context is still in use, and fetching a feature here would
        // drop the rest of its vectors.
        if (bNewFeature || layer->usCurrentState == LAYERSTATE_ENDOF_RECORD2 ||
            layer->usCurrentState == LAYERSTATE_LAYERSPECIFIED2) {
          e = ch2_GetFeature(pMapContext, layer, feature, CH2_FEATURE_VIEW_TESTS);
          if (ENG_bIsError(e)) return e;
        }
        // Counts across the records of one layer and restarts for the next. Starting at 1, it
        // brings the first test just before the 63rd read, so a resumed call gets some way on even
        // when time is short.
        S32 nSlice = 1;
        while (layer->usCurrentState != LAYERSTATE_ENDOF_LAYER2) {
          const UCHAR type = code & 3;
          if (type == 0) {
            const POINT p = T_CHART_FASTMAP_ptTransform(pNVI, feature->sFeatureRecordInfo.lxViewCoordinates,
                                                        feature->sFeatureRecordInfo.lyViewCoordinates, bDouble);
            gr_SetPixel(gc, p.x, p.y);
          } else if (type == 1 || type == 2) {
            for (;;) {
              if (++nSlice % CHECK_EVERY == 0) {
                if (s_bViewChanged() && !CHART_SEAM(T_NAV_bIsMyChartView)(static_cast<LAYER_ID>(-3), static_cast<SPLIT_WINDOW_TYPE>(-3))) {
                  return STOPPED;
                }
                // The unsigned difference stays right when the 32-bit clock wraps: from 0xFFFFFFF0
                // to 0x10 is 32 ticks. The test stands before the read, so stopping loses no
                // coordinates.
                if (static_cast<U32>(CHART_SEAM(L_CLOCK_qwGetTimeInMillis)()) - u32Start > T_CHART_FASTMAP_SLICE_MS) return STOPPED;
              }
              MAPDATA2 buffer;
              buffer.iCount = 0;
              e = ch2_GetVector(pMapContext, layer, feature, vector, &buffer);
              if (ENG_bIsError(e)) return e;
              // Hidden lines are still read, because reading is what moves the walk forward.
              if (!vector->bIsHiddenLine) s_vPolyline(pNVI, gc, buffer, L, bDouble);
              if (e == ENG_SUCCESS && layer->usCurrentState == LAYERSTATE_ENDOF_RECORD2) break;
            }
          }
          e = ch2_GetFeature(pMapContext, layer, feature, CH2_FEATURE_VIEW_TESTS);
          if (ENG_bIsError(e)) return e;
        }
      }
      bNewFeature = true;
      e = ch2_GetLayer(pMapContext, layer, 0);
      if (ENG_bIsError(e)) return e;
      if (e != ENG_SUCCESS) return ENG_SUCCESS;
    }
  } catch (const CH2_READ_ESCAPE&) {
    return ENG_SUCCESS;
  }
}
