// The chart image pool and image cache.
#include "chart/render/t_chart_images.h"

#include <cstring>

#include "board/devices/h_region.h"
#include "board/navmath/u_nav_geometry.h"
#include "chart/task/t_chart_render.h"
#include "chart/sources/u_chart_generic.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "gfx/raster/g_buffers.h"

// Keeps a fixed array of chart pictures and hands them out, finds them again and recycles them. An
// image in the pool is either on the unused list, linked through pOlder alone, or on the
// recently-used list, linked both ways from s_pNewest to s_pOldest. Taking an image or finding one
// by lookup puts it at the newest end, so the oldest is recycled first. Working memory is carved
// downwards from the end of the same buffer, which shortens the pool and resets both lists. List
// changes are made under RES_CHART_IMAGES, and the bitmaps exist only after T_CHART_vInitImagePool
// has run.
std::atomic<S32> s_nBorderPixelsLeft{0};
std::atomic<S32> s_nBorderPixelsRight{0};
std::atomic<S32> s_nBorderPixelsBottom{0};
std::atomic<S32> s_nBorderPixelsTop{0};

namespace {

// Added to a negative Mercator difference, so that a span running across the date line comes out
// positive.
constexpr S64 TURN = 40076600;
// A pane sticking out of an image by this many pixels or more is no candidate.
constexpr S64 STICK_OUT_LIMIT = 4236;

U32 (&s_aChartBitmapBuffer)[CHART_IMAGE_BUFFER_BYTES / 4] = H_REGION_rMap<U32[CHART_IMAGE_BUFFER_BYTES / 4]>();
BITMAP s_aBitmapHeaders[CHART_IMAGE_COUNT];
CHART_IMAGE s_aChartImage[CHART_IMAGE_COUNT];
S32 s_nChartImageCount = CHART_IMAGE_COUNT;
// Starts one past the buffer's end and moves down, while the images lie upwards from the start; a
// carve therefore costs the highest-numbered images first.
U8* s_pbMallocPosition = reinterpret_cast<U8*>(s_aChartBitmapBuffer) + CHART_IMAGE_BUFFER_BYTES;
CHART_IMAGE* s_pUnused = nullptr;
CHART_IMAGE* s_pNewest = nullptr;
CHART_IMAGE* s_pOldest = nullptr;

U8* s_pbBufferStart(void) { return reinterpret_cast<U8*>(s_aChartBitmapBuffer); }

// Pool reset with RES_CHART_IMAGES held.
void s_vResetLocked(void) {
  // Chains only the first n records, so images lost to a carve are on neither list. n must be at
  // least 1 because record n - 1 is written; T_CHART_pvMalloc keeps to that.
  const S32 n = s_nChartImageCount;
  for (S32 i = 0; i + 1 < n; i++) {
    s_aChartImage[i].pOlder = &s_aChartImage[i + 1];
    s_aChartImage[i].pNewer = nullptr;
    s_aChartImage[i].s32SfsSequenceNo = 0;
  }
  s_aChartImage[n - 1].pOlder = nullptr;
  s_aChartImage[n - 1].pNewer = nullptr;
  s_aChartImage[n - 1].s32SfsSequenceNo = 0;
  s_pUnused = &s_aChartImage[0];
  s_pNewest = s_pOldest = nullptr;
}

// Unlinks p from the recently-used list (lock held).
void s_vUnlink(CHART_IMAGE* p) {
  // A missing neighbour means p is at that end of the list, so the end pointer moves instead. p
  // must be a member: an image with two null links would empty the whole list here.
  if (p->pNewer != nullptr) p->pNewer->pOlder = p->pOlder; else s_pNewest = p->pOlder;
  if (p->pOlder != nullptr) p->pOlder->pNewer = p->pNewer; else s_pOldest = p->pNewer;
  p->pOlder = p->pNewer = nullptr;
}

// Makes p the newest of the recently-used list (lock held; p not in a list).
void s_vPushNewest(CHART_IMAGE* p) {
  p->pNewer = nullptr;
  p->pOlder = s_pNewest;
  if (s_pNewest != nullptr) s_pNewest->pNewer = p;
  s_pNewest = p;
  if (s_pOldest == nullptr) s_pOldest = p;
}

bool s_bIsNewestListMember(const CHART_IMAGE* p) {
  for (const CHART_IMAGE* q = s_pNewest; q != nullptr; q = q->pOlder) {
    if (q == p) return true;
  }
  return false;
}

}  // namespace

S32 T_CHART_s32AngleDifference(S32 a, S32 b) {
  // The difference is taken in 64 bits so that it cannot overflow, then folded: 350 and 10 give
  // 340 and so 20, while -5 and 3 give -8, then 352 and so 8.
  S64 d = (static_cast<S64>(a) - static_cast<S64>(b)) % 360;
  if (d < 0) d += 360;
  if (d > 180) d = 360 - d;
  return static_cast<S32>(d);
}

void T_CHART_vResetImagePool(void) {
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  s_vResetLocked();
  L_MUTEX_Unlock(RES_CHART_IMAGES);
}

void T_CHART_vInitImagePool(void) {
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  s_vResetLocked();
  // Runs over the full array, not the current count, so that images dropped by a carve have their
  // bitmaps when the whole buffer is restored. Offsets count U32 words: image 1 starts at word
  // 518,400.
  for (S32 i = 0; i < CHART_IMAGE_COUNT; i++) {
    s_aChartImage[i].s32SfsSequenceNo = 0;
    s_aChartImage[i].pBitmap = G_BUFFERS_pCreateBitmap(CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, &s_aBitmapHeaders[i],
                                                       s_aChartBitmapBuffer + static_cast<size_t>(i) * (CHART_IMAGE_BYTES / 4));
  }
  L_MUTEX_Unlock(RES_CHART_IMAGES);
}

void T_CHART_vRestoreImageBuffer(void) {
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  s_pbMallocPosition = s_pbBufferStart() + CHART_IMAGE_BUFFER_BYTES;
  // The count has to be set before the reset, which chains exactly that many images. Memory carved
  // earlier overlaps the images again from here on.
  s_nChartImageCount = CHART_IMAGE_COUNT;
  s_vResetLocked();
  L_MUTEX_Unlock(RES_CHART_IMAGES);
}

void* T_CHART_pvMalloc(U32 nBytes) {
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  // The size is compared with this first, because available - nBytes is unsigned and would wrap
  // for a larger request.
  const size_t available = static_cast<size_t>(s_pbMallocPosition - s_pbBufferStart());
  // The pool keeps at least one whole image: a carve into the last image or past the buffer's
  // start (sizes come from chart files) is refused and changes nothing.
  if (nBytes > available || (available - nBytes) / CHART_IMAGE_BYTES < 1) {
    L_MUTEX_Unlock(RES_CHART_IMAGES);
    log_me("[%d]%s: T_CHART_pvMalloc failed.", __LINE__, __func__);
    return nullptr;
  }
  s_pbMallocPosition -= nBytes;
  // Counts the whole images left below the carve. Carving a single byte leaves 49,766,399 bytes,
  // so 23 images; a further 2,073,599 bytes still leave 23, and the lists then stay as they are.
  const S32 nImages = static_cast<S32>((s_pbMallocPosition - s_pbBufferStart()) / CHART_IMAGE_BYTES);
  if (nImages < s_nChartImageCount) {
    s_nChartImageCount = nImages;
    // The reset empties the recently-used list entirely, so pictures whose pixels survive the
    // carve are no longer found either.
    s_vResetLocked();
  }
  void* pResult = s_pbMallocPosition;
  L_MUTEX_Unlock(RES_CHART_IMAGES);
  return pResult;
}

void* T_CHART_vpAlloc(void) { return s_aChartBitmapBuffer; }

void T_CHART_vReturnUnusedChartImage(CHART_IMAGE* p) {
  if (p == nullptr) return;
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  // The membership test makes a second return, or the return of an image that a reset has already
  // freed, do nothing. Without it the image would be linked into the unused list twice.
  if (s_pNewest != nullptr && s_bIsNewestListMember(p)) {
    s_vUnlink(p);
    p->pOlder = s_pUnused;
    p->pNewer = nullptr;
    p->s32SfsSequenceNo = 0;
    s_pUnused = p;
  }
  L_MUTEX_Unlock(RES_CHART_IMAGES);
}

CHART_IMAGE* T_CHART_pTakeChartImage(void) {
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  CHART_IMAGE* p = s_pUnused;
  if (p != nullptr) {
    s_pUnused = p->pOlder;
    p->pOlder = nullptr;
    s_vPushNewest(p);
  } else {
    p = s_pOldest;
    // When the oldest image is also the newest it is already in place and is handed out without
    // relinking. The result is null only if both lists are empty.
    if (p != nullptr && p != s_pNewest) {
      s_vUnlink(p);
      s_vPushNewest(p);
    }
  }
  if (p != nullptr) {
    // Done before the unlock, so that a lookup waiting for the lock does not meet the recycled
    // image under its former scale. PathID still holds the old value.
    p->nChartScale = CHART_IMAGE_NO_SCALE;
    p->nChartRotation = CHART_IMAGE_PREPARING_ROTATION;
    p->s32SfsSequenceNo = 0;
  }
  L_MUTEX_Unlock(RES_CHART_IMAGES);
  return p;
}

void T_CHART_vInvalidateChartImage(CHART_IMAGE* p) {
  if (p == nullptr) return;
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  // Seven letters and the terminator fill PathID exactly. The image keeps its place in its list
  // and is recycled in its turn.
  std::memcpy(p->PathID, "INVALID", 8);
  L_MUTEX_Unlock(RES_CHART_IMAGES);
}

void T_CHART_vConvertMMtoRelPixel(const MAPCONTEXT2* pMapContext, const POINT* pptMM, POINT* pptRel) {
  const MAPHEADER2& h = pMapContext->sMapHeader;
  const S32 s = pMapContext->sMapZoom.iScaling;
  S64 dx = static_cast<S64>(pptMM->x) - pMapContext->sMapView.sLeftBottomInMM.x;
  S64 width = static_cast<S64>(h.slRightInMercatorMeters) - h.slLeftInMercatorMeters;
  // A point just left of the view therefore lands far to the right instead of at a small negative
  // x.
  if (dx < 0) dx += TURN;
  if (width < 0) width += TURN;
  S64 dy = static_cast<S64>(pptMM->y) - pMapContext->sMapView.sLeftBottomInMM.y;
  S64 height = static_cast<S64>(h.slTopInMercatorMeters) - h.slBottomInMercatorMeters;
  if (height < 0) height += TURN;
  S64 x = width != 0 ? dx * h.slResolutionX / width : 0;
  S64 y = height != 0 ? dy * h.slResolutionY / height : 0;
  auto round = [s](S64 v) -> S64 {
    // Adding half the divisor rounds to the nearest pixel: 50 with a scaling of 2 gives (50 + 2)
    // >> 2 = 13.
    if (s > 0) return (v + (S64{1} << (s - 1))) >> s;
    if (s < 0) return v * (S64{1} << (-s > 30 ? 30 : -s));  // over-zoom: the matching left shift
    return v;
  };
  x = round(x);
  y = round(y);
  auto clamp = [](S64 v) { return static_cast<PIXEL>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v); };
  pptRel->x = clamp(x);
  pptRel->y = clamp(y);
}

CHART_IMAGE* T_CHART_pGetChartImage(const POINT* pptCenterMM, S32 nChartRotation, S32 nChartScale,
                                    POINT* pptCenterRel, BOOLEAN* pbCovered, BOOLEAN bHasOffset,
                                    const char* ChartPathString, U8 ChartTransparency, CHART_TYPE Chart_Type,
                                    BOOLEAN bOldEyes) {
  const U32 eSource = U_CHART_GENERIC_eGetChartSourceMode();
  const BOOLEAN bVendor = U_CHART_GENERIC_bIsChartVendor();
  const double dLakeAdjust = eSource == CSM_SHOALCRAFT ? U_CHART_GENERIC_fScaleAdjustment(nullptr) : 1.0;
  const S64 L = s_nBorderPixelsLeft.load(), R = s_nBorderPixelsRight.load();
  const S64 B = s_nBorderPixelsBottom.load(), T = s_nBorderPixelsTop.load();
  const CHART_TYPE eWanted = Chart_Type == CHART_TYPE_POPUP ? CHART_TYPE_MAIN : Chart_Type;

  L_MUTEX_LockWait(RES_CHART_IMAGES);
  if (s_pNewest == nullptr) {
    // Covered is reported as TRUE although there is no image, as it is below when no candidate
    // fits. Callers must test the returned pointer as well.
    L_MUTEX_Unlock(RES_CHART_IMAGES);
    if (pbCovered != nullptr) *pbCovered = TRUE;
    return nullptr;
  }
  CHART_IMAGE* pCover = nullptr;
  POINT ptCover{};
  CHART_IMAGE* pBest = nullptr;
  POINT ptBest{};
  S64 nBestMeasure = STICK_OUT_LIMIT;
  for (CHART_IMAGE* p = s_pNewest; p != nullptr; p = p->pOlder) {
    if (bHasOffset && T_CHART_s32AngleDifference(p->nChartRotation, nChartRotation) > 20) continue;
    if (ChartPathString == nullptr || std::strncmp(p->PathID, ChartPathString, 8) != 0) continue;
    if (p->nChartScale != nChartScale || p->bChartView != 1 || p->SoundmeshTransparency != ChartTransparency ||
        (p->Chart_Type == CHART_TYPE_POPUP ? CHART_TYPE_MAIN : static_cast<CHART_TYPE>(p->Chart_Type)) != eWanted) {
      continue;
    }
    if (pCover != nullptr) {
      // Once one image covers the pane, a later one replaces it only if fully rendered and either
      // more suitable or closer in rotation. With 10 degrees off and suitability 3 held, an image
      // 5 degrees off with suitability 2 wins.
      if (!p->bRenderComplete) continue;
      const bool bCloser = T_CHART_s32AngleDifference(p->nChartRotation, nChartRotation) <
                           T_CHART_s32AngleDifference(pCover->nChartRotation, nChartRotation);
      if (p->nSuitability <= pCover->nSuitability && !bCloser) continue;
    }
    POINT rel;
    T_CHART_vConvertMMtoRelPixel(&p->MapContext, pptCenterMM, &rel);
    // The offset from the image's own centre is scaled first, then rotated, and only then moved to
    // bitmap coordinates by half the width and height.
    double x = static_cast<double>(rel.x) - p->ptCenterRel.x;
    double y = static_cast<double>(rel.y) - p->ptCenterRel.y;
    if (eSource == CSM_SHOALCRAFT) {
      x *= dLakeAdjust;
      y *= dLakeAdjust;
    } else if (eSource == CSM_RAVICKBASEMAP) {
      x *= p->dRavickScaleAdjustment;
      y *= p->dRavickScaleAdjustment;
    } else if (bOldEyes && bVendor) {
      x *= 2;
      y *= 2;
    }
    // Converting a double beyond the integer range is undefined, hence the limit before the cast.
    auto clamp = [](double v) { return static_cast<PIXEL>(v > 1e9 ? 1e9 : v < -1e9 ? -1e9 : v); };
    POINT before{clamp(x), clamp(y)};
    POINT pt;
    U_NAV_vRotatePoint(&p->RotContext, &before, &pt);
    const S64 W = p->pBitmap != nullptr ? p->pBitmap->pixels_wide : CHART_IMAGE_WIDTH;
    const S64 H = p->pBitmap != nullptr ? p->pBitmap->pixels_high : CHART_IMAGE_HEIGHT;
    const S64 px = static_cast<S64>(pt.x) + W / 2;
    const S64 py = static_cast<S64>(pt.y) + H / 2;
    if (px <= 0 || px >= W || py <= 0 || py >= H) continue;
    const POINT here{static_cast<PIXEL>(px), static_cast<PIXEL>(py)};
    if (L < px && px < W - R && B < py && py < H - T) {
      pCover = p;
      ptCover = here;
      continue;
    }
    // Sums how far the pane sticks out over the edges. With a width of 1350 and a left margin of
    // 400, px = 300 adds 100. A pane exactly on the margin is not covered but measures 0. On a tie
    // the more recently used image stays.
    S64 measure = 0;
    if (L - px > 0) measure += L - px;
    if (px + R - W > 0) measure += px + R - W;
    if (B - py > 0) measure += B - py;
    if (T + py - H > 0) measure += T + py - H;
    if (measure < nBestMeasure) {
      nBestMeasure = measure;
      pBest = p;
      ptBest = here;
    }
  }
  CHART_IMAGE* pResult = pCover != nullptr ? pCover : pBest;
  const POINT ptResult = pCover != nullptr ? ptCover : ptBest;
  if (pbCovered != nullptr) *pbCovered = pCover != nullptr || pBest == nullptr ? TRUE : FALSE;
  if (pResult != nullptr) {
    if (pResult != s_pNewest) {
      s_vUnlink(pResult);
      s_vPushNewest(pResult);
    }
    if (pptCenterRel != nullptr) *pptCenterRel = ptResult;
  }
  L_MUTEX_Unlock(RES_CHART_IMAGES);
  return pResult;
}

BOOLEAN T_CHART_bIsChartImageSuitable(NAV_VIEW_INFO* pNVI, CHART_IMAGE* pChartImage,
                                      const CHART_IMAGE* pExistingChartImage, S32 nOverZoom, S32* nSuitability,
                                      BOOLEAN* bCoveredByView, BOOLEAN bChartView, BOOLEAN bCoveredByImage) {
  (void)bChartView;
  S32 nLocalSuitability = 0;
  BOOLEAN bLocalCovered = FALSE;
  S32* pnSuit = nSuitability != nullptr ? nSuitability : &nLocalSuitability;
  BOOLEAN* pbCov = bCoveredByView != nullptr ? bCoveredByView : &bLocalCovered;
  const ERRORCODE e = T_CHART_eChooseView(CHART_FILETYPE_NV2, pNVI->nChartScale, &pNVI->ptOffsetCenterMM,
                                          &pChartImage->MapContext, &pNVI->ptCenterRel, nOverZoom, pnSuit, pbCov,
                                          pNVI->bOldEyes);
  const MAPVIEW2& v = pChartImage->MapContext.sMapView;
  // TRUE means that no new picture is wanted. It is also the answer, even without an existing
  // image, when the view choice returns anything but 0x80000000 or a view of no height.
  if (e != 0x80000000u || v.sRightTopInMM.y == v.sLeftBottomInMM.y) return TRUE;
  if (pExistingChartImage == nullptr) return FALSE;
  // If the new view would cover the pane and the existing image does not, rotation and suitability
  // no longer count.
  if (!bCoveredByImage && *pbCov) return FALSE;
  return T_CHART_s32AngleDifference(pExistingChartImage->nChartRotation, pNVI->nChartRotation) <= 5 &&
                 pExistingChartImage->nSuitability >= *pnSuit
             ? TRUE
             : FALSE;
}

S32 T_CHART_nChartImageCount(void) { return s_nChartImageCount; }
// The bound is the full array, so images that a carve has dropped can still be reached here.
CHART_IMAGE* T_CHART_pChartImage(S32 i) { return i >= 0 && i < CHART_IMAGE_COUNT ? &s_aChartImage[i] : nullptr; }
CHART_IMAGE* T_CHART_pNewestImage(void) { return s_pNewest; }
CHART_IMAGE* T_CHART_pOldestImage(void) { return s_pOldest; }
CHART_IMAGE* T_CHART_pUnusedImages(void) { return s_pUnused; }
const U8* T_CHART_pbMallocPosition(void) { return s_pbMallocPosition; }
