// The aerial photo overlay.
#include "chart/render/t_chart_photos.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/devices/h_region.h"
#include "board/navmath/u_nav_geometry.h"
#include "chart/render/t_chart_images.h"
#include "chart/task/t_chart_render.h"
#include "chart/chart_seams.h"
#include "chart/sources/u_chart_cache.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "engine/nv/nv_math.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_buffers.h"

namespace {

// Lays aerial photos over a finished chart image. The photo records that touch the view box arrive
// in batches, and the needed part of each photo is read into a picture buffer the size of the
// image, which is then mixed with the chart pixel by pixel. North-up charts read straight into
// that buffer; a turned chart reads into a larger square first and rotates it afterwards. The
// buffers, the current batch and the report are static and shared by the whole pass, so two passes
// must not overlap.
constexpr U32 UNCOVERED_ENTRY = 151;
// Half of the world's circumference in metres, 20038300: a longitude difference beyond it is
// shorter the other way round.
constexpr S64 HALF_WORLD = T_CHART_PHOTO_WORLD / 2;

// The three buffers of the photo drawing, allocated once; the chart task's thread only.
U16 (&s_aPhotoFinalBuffer)[T_CHART_PHOTO_FINAL_BYTES / 2] = H_REGION_rMap<U16[T_CHART_PHOTO_FINAL_BYTES / 2]>();
U16 (&s_aPhotoRotateBuffer)[T_CHART_PHOTO_ROTATE_BYTES / 2] = H_REGION_rMap<U16[T_CHART_PHOTO_ROTATE_BYTES / 2]>();
AP_TOPDOWN_INFO_PHOTOS s_ApTopDownInfo;
T_CHART_PHOTO_REPORT s_report{};

// Brings a longitude difference into the range of minus to plus half a world. For example,
// 30000000 becomes 30000000 - 40076600 = -10076600, so a photo just across the date line lands
// beside the view instead of a world away.
S64 s_s64Wrap(S64 dx) {
  while (dx > HALF_WORLD) dx -= T_CHART_PHOTO_WORLD;
  while (dx < -HALF_WORLD) dx += T_CHART_PHOTO_WORLD;
  return dx;
}

// Limits a 64-bit metre value to plus or minus 2^30, so that narrowing it to 32 bits cannot change
// its sign.
S32 s_nClamp(S64 v) { return static_cast<S32>(std::clamp<S64>(v, -(S64{1} << 30), S64{1} << 30)); }

// The ranges tried when the map's own finds nothing, in order.
const double s_adRangeFactors[7] = {1.0, 0.5, 2.0, 0.25, 4.0, 0.125, 8.0};

// Where photos are read to: the final picture when north is up, the larger square otherwise. The
// reading code works only through this, so both cases share it.
struct TARGET {
  U16* pPixels;
  S32 width, height;
  POINT centre;  // pixel of the view centre in it (y up)
};

// One photo into the target; FALSE when it was skipped.
bool s_bReadPhoto(const AP_TOPDOWN_INFO& photo, S32 nApChartId, const NAV_VIEW_INFO* pNVI, const TARGET& t,
                  S64 boxLeft, S64 boxRight, S64 boxBottom, S64 boxTop) {
  // Extents and resolutions come from the card: a photo without either is not drawn.
  const S64 photoLeft = photo.sAreaCovered.sLowerLeft.ilongitude, photoRight = photo.sAreaCovered.sUpperRight.ilongitude;
  const S64 photoBottom = photo.sAreaCovered.sLowerLeft.ilatitude, photoTop = photo.sAreaCovered.sUpperRight.ilatitude;
  const S64 photoWidth = photoRight - photoLeft, photoHeight = photoTop - photoBottom;
  // Extents and resolutions are divisors or factors further down, so zero or negative ones must
  // leave here.
  if (photoWidth <= 0 || photoHeight <= 0 || photo.usXResolution == 0 || photo.usYResolution == 0) return false;
  // Everything relative to the view centre, x across the date line unwrapped around it.
  const S64 pl = s_s64Wrap(photoLeft - pNVI->ptOffsetCenterMM.x), pr = pl + photoWidth;
  const S64 pb = photoBottom - pNVI->ptOffsetCenterMM.y, pt = pb + photoHeight;
  // The part of the photo inside the view box, still in metres. Touching edges give no area and
  // count as outside.
  const S64 cl = std::max(pl, boxLeft), cr = std::min(pr, boxRight);
  const S64 cb = std::max(pb, boxBottom), ct = std::min(pt, boxTop);
  if (cl >= cr || cb >= ct) return false;
  POINT ll{s_nClamp(cl), s_nClamp(cb)}, ur{s_nClamp(cr), s_nClamp(ct)};
  U_NAV_vConvertMMToPixelNoRotation(&ll, &t.centre, pNVI->nPixelsPerMMM);
  U_NAV_vConvertMMToPixelNoRotation(&ur, &t.centre, pNVI->nPixelsPerMMM);
  // Pixels here have y up, while the image toolkit counts rows from the top, so the top row is the
  // height minus the upper edge: with a height of 768 and an upper edge at 700, the target starts
  // at row 68.
  S64 tl = ll.x, tt = S64{t.height} - ur.y, tw = S64{ur.x} - ll.x, th = S64{ur.y} - ll.y;
  if (tw <= 0 || th <= 0) return false;
  const U64 xr = photo.usXResolution, yr = photo.usYResolution;
  // The visible part as a share of the photo's own pixels. A photo 1000 m wide with 2000 pixels,
  // cut 250 m from its left edge, starts at source column 500. Rows are measured down from the
  // photo's top edge. The unsigned casts hold because the cut part lies within the photo.
  S64 sl = static_cast<S64>(xr * static_cast<U64>(cl - pl) / static_cast<U64>(photoWidth));
  S64 st = static_cast<S64>(yr * static_cast<U64>(pt - ct) / static_cast<U64>(photoHeight));
  S64 sw = static_cast<S64>(xr * static_cast<U64>(cr - cl) / static_cast<U64>(photoWidth));
  S64 sh = static_cast<S64>(yr * static_cast<U64>(ct - cb) / static_cast<U64>(photoHeight));
  // The target is cut to the buffer it is read into, the source by the same share.
  if (tl < 0) {
    // Source values must be changed before the target width, because the share is taken of the old
    // width. With tl = -100, tw = 400 and sw = 800, the source start moves by 200, sw drops to
    // 600, tw becomes 300 and tl 0.
    sl += sw * (-tl) / tw;
    sw -= sw * (-tl) / tw;
    tw += tl;
    tl = 0;
  }
  if (tl + tw > t.width) {
    // Only the far end is cut, so the source start stays. With tl = 1200 and tw = 300 in a width
    // of 1350, half the source width goes and tw becomes 150.
    sw -= sw * (tl + tw - t.width) / tw;
    tw = t.width - tl;
  }
  if (tt < 0) {
    st += sh * (-tt) / th;
    sh -= sh * (-tt) / th;
    th += tt;
    tt = 0;
  }
  if (tt + th > t.height) {
    sh -= sh * (tt + th - t.height) / th;
    th = t.height - tt;
  }
  // The cuts can leave nothing, and integer division can round a thin sliver's source size down to
  // 0.
  if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) return false;
  // One byte longer than the record's field, so that a name filling the whole field still gets a
  // terminator.
  char acName[sizeof photo.ucFilePath + 1];
  std::memcpy(acName, photo.ucFilePath, sizeof photo.ucFilePath);
  acName[sizeof photo.ucFilePath] = '\0';
  char* pcPath = U_CHART_CACHE_pComposeAerialPhotoName(nApChartId, acName);
  if (pcPath == nullptr) return false;
  IIT_IMAGE image{reinterpret_cast<U8*>(t.pPixels), t.width, t.height, 2, static_cast<U32>(t.width) * static_cast<U32>(t.height) * 2};
  const IIT_RECT source{static_cast<S32>(sl), static_cast<S32>(st), static_cast<S32>(sw), static_cast<S32>(sh)};
  const IIT_RECT target{static_cast<S32>(tl), static_cast<S32>(tt), static_cast<S32>(tw), static_cast<S32>(th)};
  // The toolkit is called under this lock here and for the rotation; the composed path is released
  // only after the read has used it.
  L_MUTEX_LockWait(RES_IIT);
  CHART_SEAM(iitReadImage)(pcPath, &image, &source, &target);
  L_MUTEX_Unlock(RES_IIT);
  H_MEMORY_vFree(pcPath);
  s_report.nPhotosRead++;
  return true;
}

}  // namespace

// A setting of 60 gives 60 x 255 / 100 = 153, the same weight as the fallback. Settings above 100
// count as 100, so the result stays within 0 to 255.
U32 T_CHART_u32PhotoChartWeight(void) {
  U32 u32Spot = 0;
  if (!H_DATABASE_bFetchU32(FCID("SPOT"), &u32Spot, nullptr, nullptr)) return 153;
  return std::min<U32>(u32Spot, 100) * 255 / 100;
}

// The weights add up to 256, so a channel cannot overflow into its neighbour, and mixing a colour
// with itself returns it unchanged. With a = 153, a chart red of 31 over a photo red of 0 gives
// 4743 >> 8 = 18.
COLOR T_CHART_colorPhotoBlend(COLOR chart, COLOR photo, U32 a) {
  if (a == 0) return photo;
  const U32 b = 256 - a;
  const U32 r = (a * (chart >> 11) + b * (photo >> 11)) >> 8;
  const U32 g = (a * ((chart >> 5) & 0x3F) + b * ((photo >> 5) & 0x3F)) >> 8;
  const U32 bl = (a * (chart & 0x1F) + b * (photo & 0x1F)) >> 8;
  return static_cast<COLOR>(r << 11 | g << 5 | bl);
}

const T_CHART_PHOTO_REPORT& T_CHART_PHOTO_LastReport(void) { return s_report; }

// Takes image and view from the detailed render in progress. The view's own bitmap is preferred to
// the pool image's when it has one.
void T_CHART_vDrawAerialPhotos(PLTK_WINDOWINFO*) {
  CHART_IMAGE* pImage = T_CHART_pRenderImage();
  NAV_VIEW_INFO* pNVI = T_CHART_pRenderView();
  if (pImage == nullptr || pNVI == nullptr) return;
  T_CHART_vDrawAerialPhotosInto(pNVI->pBitmap != nullptr ? pNVI->pBitmap : pImage->pBitmap, &pImage->MapContext, pNVI);
}

// The report is cleared first, so an early return leaves an empty one. The chart's pixels are not
// touched until the blend at the end, which is reached only when photos were found.
void T_CHART_vDrawAerialPhotosInto(BITMAP* pImage, const MAPCONTEXT2* pMap, const NAV_VIEW_INFO* pNVI) {
  s_report = T_CHART_PHOTO_REPORT{};
  if (pImage == nullptr || pImage->pBuffer == nullptr || pMap == nullptr || pNVI == nullptr) return;
  const S32 nAp = U_CHART_CACHE_s32GetAPChartId(pMap->sMapHeader.iChartDeviceId);
  if (nAp < 0) return;
  // The copy and the blend use a fixed byte count and a fixed row length, so an image of any other
  // size or row width must be refused.
  if (pImage->pixels_wide != T_CHART_PHOTO_WIDTH || pImage->pixels_high != T_CHART_PHOTO_HEIGHT ||
      pImage->__u32PixelWidthOfBuffer != static_cast<U32>(T_CHART_PHOTO_WIDTH)) {
    return;
  }
  BITMAP picture{};
  G_BUFFERS_pCreateBitmap(T_CHART_PHOTO_WIDTH, T_CHART_PHOTO_HEIGHT, &picture, reinterpret_cast<U32*>(s_aPhotoFinalBuffer));
  U32 u32Orientation = 0;
  H_DATABASE_bFetchU32(FCID("SCOR"), &u32Orientation, nullptr, nullptr);
  const bool bNorthUp = u32Orientation == 0;
  const POINT& lb = pMap->sMapView.sLeftBottomInMM;
  const POINT& rt = pMap->sMapView.sRightTopInMM;
  // The view box, relative to the view centre.
  S64 boxLeft = 0, boxRight = 0, boxBottom = 0, boxTop = 0;
  AP_VIEW_CORNERS box{};
  TARGET target{};
  if (bNorthUp) {
    // The width is unwrapped separately, so a view across the date line keeps its right edge to
    // the right: from 20000000 to -20000000 is -40000000, which wraps to 76600 m.
    boxLeft = s_s64Wrap(S64{lb.x} - pNVI->ptOffsetCenterMM.x);
    boxRight = boxLeft + s_s64Wrap(S64{rt.x} - lb.x);
    boxBottom = S64{lb.y} - pNVI->ptOffsetCenterMM.y;
    boxTop = S64{rt.y} - pNVI->ptOffsetCenterMM.y;
    box = AP_VIEW_CORNERS{{lb.x, lb.y}, {rt.x, rt.y}};
    // The picture starts as the chart itself, so pixels without a photo blend with their own
    // colour and stay as they are.
    std::memcpy(s_aPhotoFinalBuffer, pImage->pBuffer, T_CHART_PHOTO_FINAL_BYTES);
    target = TARGET{s_aPhotoFinalBuffer, T_CHART_PHOTO_WIDTH, T_CHART_PHOTO_HEIGHT, pNVI->CenterOffset};
  } else {
    POINT middle{};
    nv_MiddleMMPosition(&lb, &rt, &middle);
    const S64 width = s_s64Wrap(S64{rt.x} - lb.x), height = S64{rt.y} - lb.y;
    // Half the view's diagonal, so the square holds the view at every angle. At one metre per
    // pixel, 1350 x 768 gives 776.6, rounded to 777, which is the square's centre pixel.
    const S64 half = std::llround(std::hypot(static_cast<double>(width), static_cast<double>(height)) / 2);
    boxLeft = s_s64Wrap(S64{middle.x} - pNVI->ptOffsetCenterMM.x) - half;
    boxRight = boxLeft + 2 * half;
    boxBottom = S64{middle.y} - pNVI->ptOffsetCenterMM.y - half;
    boxTop = boxBottom + 2 * half;
    box = AP_VIEW_CORNERS{{static_cast<SINT>(s_s64Wrap(S64{middle.x} - half)), s_nClamp(S64{middle.y} - half)},
                          {static_cast<SINT>(s_s64Wrap(S64{middle.x} + half)), s_nClamp(S64{middle.y} + half)}};
    // A turned picture has no chart copy underneath; pixels without a photo carry this colour into
    // the blend.
    const COLOR uncovered = gCOLOR_pcolColorTable[UNCOVERED_ENTRY];
    std::fill(std::begin(s_aPhotoRotateBuffer), std::end(s_aPhotoRotateBuffer), uncovered);
    std::fill(std::begin(s_aPhotoFinalBuffer), std::end(s_aPhotoFinalBuffer), uncovered);
    target = TARGET{s_aPhotoRotateBuffer, T_CHART_PHOTO_SQUARE, T_CHART_PHOTO_SQUARE, POINT{777, 777}};
  }
  s_report.viewBox = box;

  // The batches of the walk; a first call without photos tries the other ranges from the start.
  const double dRange = pMap->sMapView.fRange;
  AP_SECTIONCONTEXT section{};
  ERRORCODE e = AP_NONE;
  bool bFound = false;
  for (const double factor : s_adRangeFactors) {
    // Each range begins a fresh walk with an empty section and no photos. A map range of 1000
    // tries 1000, 500, 2000, 250, 4000, 125 and 8000 until one gives photos.
    s_ApTopDownInfo.iNoOfPhotos = 0;
    section = AP_SECTIONCONTEXT{};
    e = ap_GetBestTopdownPhotosInfoInViewInDevice(nAp, 1, dRange * factor, &box, &section, &s_ApTopDownInfo);
    if (s_ApTopDownInfo.iNoOfPhotos > 0) {
      s_report.fRange = dRange * factor;
      bFound = true;
      break;
    }
    // Success without photos moves on to the next range; a real error ends the search.
    if (e != ENG_SUCCESS && e != AP_NONE && e != AP_MORE) break;
  }
  if (!bFound) return;
  const double dFound = s_report.fRange;
  for (;;) {
    // Keeps the loop inside the batch array, whatever count was delivered.
    const S32 n = std::min<S32>(s_ApTopDownInfo.iNoOfPhotos, AP_PHOTOS);
    if (n > 0) s_report.nBatches++;
    for (S32 i = 0; i < n; i++) {
      if (!s_bReadPhoto(s_ApTopDownInfo.sAp_TopDown_Info[i], nAp, pNVI, target, boxLeft, boxRight, boxBottom, boxTop)) {
        // Also counts photos that lie outside the view box or shrink to nothing after the cuts.
        s_report.nSkipped++;
      }
    }
    if (e != AP_MORE) break;
    // Cleared so that a call that delivers nothing cannot make the previous batch be read again.
    // The walk then goes on from the same section at the range that found photos.
    s_ApTopDownInfo.iNoOfPhotos = 0;
    e = ap_GetBestTopdownPhotosInfoInViewInDevice(nAp, 0, dFound, &box, &section, &s_ApTopDownInfo);
    if (e != ENG_SUCCESS && e != AP_MORE) break;
  }
  if (!bNorthUp) {
    const IIT_IMAGE square{reinterpret_cast<U8*>(s_aPhotoRotateBuffer), T_CHART_PHOTO_SQUARE, T_CHART_PHOTO_SQUARE, 2, T_CHART_PHOTO_ROTATE_BYTES};
    IIT_IMAGE final{reinterpret_cast<U8*>(s_aPhotoFinalBuffer), T_CHART_PHOTO_WIDTH, T_CHART_PHOTO_HEIGHT, 2, T_CHART_PHOTO_FINAL_BYTES};
    L_MUTEX_LockWait(RES_IIT);
    // Turns the square about its centre (777, 777) onto the picture's centre (675, 384), half of
    // 1350 and 768.
    CHART_SEAM(itlRotateImage)(&square, &final, 777, 777, 675, 384, static_cast<float>(pNVI->nChartRotation), ITL_NEAREST);
    L_MUTEX_Unlock(RES_IIT);
  }
  // The blend over the image inside its margins.
  const U32 a = T_CHART_u32PhotoChartWeight();
  // One margin serves both sides: a left clip of 20 blends columns 20 to 1329. The limit of half
  // the width keeps the loop bounds from crossing.
  const S32 marginX = std::clamp<S32>(pImage->s32ClipLeft, 0, T_CHART_PHOTO_WIDTH / 2);
  const S32 marginY = std::clamp<S32>(pImage->s32ClipBottom, 0, T_CHART_PHOTO_HEIGHT / 2);
  U16* pChart = reinterpret_cast<U16*>(pImage->pBuffer);
  for (S32 r = marginY; r < T_CHART_PHOTO_HEIGHT - marginY; r++) {
    U16* pRow = pChart + static_cast<size_t>(r) * T_CHART_PHOTO_WIDTH;
    const U16* pPhoto = s_aPhotoFinalBuffer + static_cast<size_t>(r) * T_CHART_PHOTO_WIDTH;
    for (S32 x = marginX; x < T_CHART_PHOTO_WIDTH - marginX; x++) pRow[x] = T_CHART_colorPhotoBlend(pRow[x], pPhoto[x], a);
  }
  s_report.bBlended = TRUE;
}
