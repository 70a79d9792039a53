// Background rendering of the chart panes.
#include "chart/task/t_chart_render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chart/task/t_chart.h"
#include "chart/task/t_chart_orientation.h"
#include "chart/render/t_chart_pane.h"
#include "chart/chart_seams.h"
#include "chart/render/t_chart_detailed.h"
#include "chart/sources/u_chart_cache.h"
#include "chart/sources/u_chart_generic.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "engine/ch2/ch2_feature.h"
#include "engine/ch2/ch2_mapview.h"
#include "engine/ch2/ch2_record.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/text/u_wstring.h"

namespace {

// Null means no one is told. T_CHART_vSetRenderObserver stores with release and the render loads
// with acquire, so data the installing thread wrote before the store is visible when the function
// is called.
std::atomic<T_CHART_RENDER_OBSERVER> s_pfnRenderObserver{nullptr};

// At or above 0x10000000, so s_bIsError does not count it as an error, whereas STOPPED does count.
// Callers of T_CHART_eChooseView therefore have to compare with ENG_SUCCESS, as
// T_CHART_bBackgroundRender does.
constexpr ERRORCODE NO_CHART_QUALIFIES = 0x10008108u;
constexpr ERRORCODE STOPPED = 0x8100u;
// One full turn east-west, exactly twice MAX_X, so adding or subtracting it names the same
// meridian again.
constexpr S64 TURN = 40076600;
constexpr S64 MAX_X = 20038300;
constexpr S64 MAX_Y = 15433198;
constexpr U8 GPS_ERROR_LIMIT = 8;

typedef const char* const TEXT_TABLE[DB_LANGUAGE_COUNT];
TEXT_TABLE No_GPS_Receiver_Connected = U_WSTRING_ENGLISH_TEXTS("No GPS Receiver Connected");
TEXT_TABLE No_GPS_Position_Fix = U_WSTRING_ENGLISH_TEXTS("No GPS Position Fix");

GPS_STATE s_GPSState = GPS_STATE_NONE;
U8 s_u8ErrorCnt = 0;
S32 s_ePrevView = -2;
// Set only while T_CHART_bBackgroundRender draws, null otherwise. The view is a local variable of
// that function, so the pointer must be cleared before the function moves on, and readers must
// expect null.
NAV_VIEW_INFO* s_pNVI = nullptr;
CHART_IMAGE* s_pChartImage = nullptr;

bool s_bIsError(ERRORCODE e) { return e < 0x10000000u; }

// Scales by a power of two in either direction: 5 with z = 2 gives 20, 5 with z = -1 gives 2. The
// multiplication keeps negative values defined where a left shift might not be, and the caps keep
// the shift count below the 64-bit width.
S64 s_s64Shift(S64 v, S32 z) {
  if (z >= 0) return v * (S64{1} << std::min(z, 30));
  return v >> std::min(-z, 62);
}

// Brings an east-west distance to the short way round: 30000000 becomes -10076600. It steps one
// turn at a time, which is cheap here because the callers pass differences of map coordinates.
S64 s_s64WrapEastWest(S64 d) {
  while (d > MAX_X) d -= TURN;
  while (d < -MAX_X) d += TURN;
  return d;
}

// How many levels the wanted scale may lie below a map's best scale before T_CHART_eChooseView
// drops the map.
S32 s_nAllowedOverzoom(void) { return U_CHART_GENERIC_bIsChartVendor() ? 6 : 24; }

// The view of one render prepared on a taken image.
void s_vPrepareView(NAV_VIEW_INFO* pNVI, CHART_IMAGE* pImage) {
  // Binds the view's graphics context to the pixels of this one image, so it has to run again for
  // every image taken. The loop in T_CHART_bBackgroundRender does so at the start of each pass.
  pNVI->pBitmap = pImage->pBitmap;
  gr_InitGC(&pNVI->GrContext, PIXELDIM{CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT}, pImage->pBitmap->pBuffer);
  gr_SetPatternStatus(&pNVI->GrContext, FALSE);
  gr_SetBitmapZoom(&pNVI->GrContext, 1, 1);
  gr_SetBitmapDirection(&pNVI->GrContext, 0);
  gr_SetTranspAttr(&pNVI->GrContext, 0, 15);
  pNVI->CenterOffset = POINT{CHART_IMAGE_WIDTH / 2, CHART_IMAGE_HEIGHT / 2};
  // Reset first, because the angle is set only when it is not zero; an unrotated view relies on
  // the reset alone.
  gr_ResetRotationContext(&pNVI->RotContext);
  if (pNVI->nChartRotation != 0) gr_SetRotationAngle(&pNVI->RotContext, pNVI->nChartRotation);
  T_CHART_vInitializeMapContext(&pImage->MapContext, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
}

// Step 15's pixels per metre and centres; with bFull the weak-eyes doubling and the vector
// base-map rule apply (the composite uses only the lake-chart adjustment).
void s_vSetUpImage(NAV_VIEW_INFO* pNVI, CHART_IMAGE* pImage, const POINT& mapOffset, bool bFull, S32 nChartScale) {
  const U32 eSource = U_CHART_GENERIC_eGetChartSourceMode();
  const BOOLEAN bVendor = U_CHART_GENERIC_bIsChartVendor();
  double dPpm = T_CHART_nPixelsPerMMMOfMap(&pImage->MapContext);
  pImage->dRavickScaleAdjustment = 1.0;
  // Same condition as the extra zoom step (nExtraZoom) in T_CHART_eChooseView; the two belong
  // together.
  if (bFull && pNVI->bOldEyes && bVendor) dPpm *= 2;
  if (eSource == CSM_SHOALCRAFT) dPpm *= U_CHART_GENERIC_fScaleAdjustment(pNVI);
  if (bFull && eSource == CSM_RAVICKBASEMAP) {
    // The scale is a plain power of two here: scale 12 gives 2^20 = 1048576. If the map itself
    // yields 524288, the adjustment is 2.0, which keeps the ratio between the two for later use.
    const double dPow = std::ldexp(1.0, 32 - std::clamp(nChartScale, 0, 32));
    pImage->dRavickScaleAdjustment = dPpm > 0 ? dPow / dPpm : 1.0;
    dPpm = dPow;
  }
  // Clamped while still a double, since converting an out-of-range double to an integer is
  // undefined; scale 0 would give 2^32, which does not fit.
  pNVI->nPixelsPerMMM = static_cast<S32>(std::clamp(dPpm, 0.0, 2147483647.0));
  // T_CHART_eChooseView moves the view to stay on the map and on its step grid, so its middle can
  // differ from the centre asked for. For vendor charts the centre is read back from the middle
  // pixel, which overwrites ptOffsetCenterMM.
  if (bVendor) {
    const MAPVIEW2& v = pImage->MapContext.sMapView;
    ch2_PixelToMeter(&pImage->MapContext, &v.sPointMiddle, &pNVI->ptOffsetCenterMM);
  }
  T_CHART_vConvertMMtoRelPixel(&pImage->MapContext, &pNVI->ptOffsetCenterMM, &pNVI->ptCenterRel);
  // Takes the map offset off again, the reverse of the sum in T_CHART_bBackgroundRender, so
  // ptCenterMM stays in unshifted coordinates while ptOffsetCenterMM is the place on the chart.
  pNVI->ptCenterMM = T_CHART_ptWrapClamp(static_cast<S64>(pNVI->ptOffsetCenterMM.x) - mapOffset.x,
                                         static_cast<S64>(pNVI->ptOffsetCenterMM.y) - mapOffset.y);
}

void s_vSetImageFields(CHART_IMAGE* pImage, const NAV_VIEW_INFO& nvi, S32 nSuitability, const char* pcPath, U8 t,
                       CHART_TYPE eChartType) {
  // The fields change under the image mutex, with bRenderComplete cleared first. The pixels are
  // drawn later without the mutex, and the flag is set again only once they are finished.
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  pImage->bRenderComplete = FALSE;
  pImage->nPixelsPerMMM = nvi.nPixelsPerMMM;
  pImage->ptCenterRel = nvi.ptCenterRel;
  pImage->RotContext = nvi.RotContext;
  pImage->nChartRotation = nvi.nChartRotation;
  pImage->nSuitability = nSuitability;
  pImage->bChartView = TRUE;
  // Cleared in full, then filled with at most size - 1 characters, so the ID stays terminated even
  // when the path is too long, and is empty for a null path.
  std::memset(pImage->PathID, 0, sizeof pImage->PathID);
  if (pcPath != nullptr) std::memcpy(pImage->PathID, pcPath, strnlen(pcPath, sizeof pImage->PathID - 1));
  pImage->SoundmeshTransparency = t;
  pImage->Chart_Type = eChartType;
  L_MUTEX_Unlock(RES_CHART_IMAGES);
}

void s_vImageNews(void) {
  // The flag is set before the signal, so a task woken by the semaphore finds it already set.
  T_CHART_PANE_vSetUpdateAvailable();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Finds the resources by device id rather than by index, as the table may have empty slots. Null
// means no such device, and the caller then draws nothing.
RESOURCECONTEXT2* s_pFindResourceContext(SINT iChartDeviceId) {
  for (S32 i = 0; i < CHART_MAX_CHARTS; i++) {
    if (s_pResourceContext[i] != nullptr && s_pResourceContext[i]->iChartDeviceId == iChartDeviceId) {
      return s_pResourceContext[i];
    }
  }
  return nullptr;
}

// The array reference accepts only literals of four characters plus the terminator, so an item
// name of the wrong length does not compile.
bool s_bFetchS32(const char (&id)[5], S32* p) { return H_DATABASE_bFetchS32(FCID(id), p, nullptr, nullptr) == TRUE; }

}  // namespace

// East-west wraps by at most one turn, north-south is held at the limit: x = 20038301 becomes
// -20038299, y = 16000000 becomes 15433198. An x further out than that, such as 100000000, comes
// back as 59923400, still outside the normal range, but the last clamp keeps it within 32 bits.
POINT T_CHART_ptWrapClamp(S64 x, S64 y) {
  if (x >= MAX_X + 1) x -= TURN;
  if (x < -MAX_X) x += TURN;
  x = std::clamp<S64>(x, -MAX_X - TURN, MAX_X + TURN);
  y = std::clamp<S64>(y, -MAX_Y, MAX_Y);
  return POINT{static_cast<PIXEL>(x), static_cast<PIXEL>(y)};
}

S32 T_CHART_nPixelsPerMMMOfMap(const MAPCONTEXT2* pMapContext) {
  const MAPHEADER2& h = pMapContext->sMapHeader;
  // Computed in 64 bits because the two edges, and later the resolution times 2^20, can exceed 32
  // bits. A header without positive height gives 0 instead of a division by zero.
  const S64 height = static_cast<S64>(h.slTopInMercatorMeters) - h.slBottomInMercatorMeters;
  if (height <= 0) return 0;
  // Vertical pixels per metre as a fixed-point number with 20 fraction bits, rounded by adding
  // half the divisor. With 1000 rows over 2000000 metres it gives 524, and a scaling of 1 then
  // halves that to 262.
  const S64 v = (static_cast<S64>(h.slResolutionY) * (S64{1} << 20) + height / 2) / height;
  // The engine holds an over-zoomed map's scaling at 0; a negative one would shift left.
  const S64 r = s_s64Shift(v, -pMapContext->sMapZoom.iScaling);
  return static_cast<S32>(std::clamp<S64>(r, 0, INT32_MAX));
}

// T_CHART_eChooseView reads the video size from the context to work out its zoom, so a context has
// to pass through here first.
void T_CHART_vInitializeMapContext(MAPCONTEXT2* pMapContext, S32 nSizeX, S32 nSizeY) {
  ch2_ClearMapHeader(pMapContext);
  ch2_ClearMapZoom(pMapContext);
  ch2_ClearMapView(pMapContext);
  ch2_ClearChartView(pMapContext);
  ch2_SetAllLayersOff(pMapContext);
  pMapContext->sVideoSize.iWidth = nSizeX;
  pMapContext->sVideoSize.iHeight = nSizeY;
}

// Scans all open charts for the best map under the centre and sets pMapContext up to show it. It
// keeps three candidates: pNotOver (best scale at or below the wanted one), pOver (best scale
// above it) and pNonCover (holds the centre but not the whole margin), and takes the first that is
// set, in that order. The suitability and coverage outputs are written once a map is chosen, even
// if a later step fails; with no map they stay untouched.
ERRORCODE T_CHART_eChooseView(CHART_FILETYPE eChartFileType, S32 nChartScale, const POINT* pptCenterMM,
                              MAPCONTEXT2* pMapContext, POINT* pptCenterRel, S32 nAllowedOverzoomLevels,
                              S32* pnSuitability, BOOLEAN* pbCovered, BOOLEAN bOldEyes) {
  const S32 nCharts = std::min<S32>(s_nNumCharts.load(), CHART_MAX_CHARTS);
  if (nCharts < 1) return NO_CHART_QUALIFIES;
  const S64 s = nChartScale;
  const BOOLEAN bVendor = U_CHART_GENERIC_bIsChartVendor();
  const U32 eSource = U_CHART_GENERIC_eGetChartSourceMode();
  const U32 eMapwright = s_Mapwright.load();
  const S64 cx = pptCenterMM->x, cy = pptCenterMM->y;
  // The margins are read once, so all maps in the scan are measured against the same values even
  // if another thread changes them.
  const S64 mL = s_nBorderPixelsLeft.load(), mR = s_nBorderPixelsRight.load();
  const S64 mT = s_nBorderPixelsTop.load(), mB = s_nBorderPixelsBottom.load();
  const S32 nExtraZoom = bOldEyes && bVendor ? 1 : 0;
  // The range check comes first because the id is read from a map header and indexes an array.
  auto removable = [](SINT id) { return id >= 0 && id < CHART_MAX_CHARTS && s_bChartDeviceIsRemovable[id]; };

  MAPHEADER2* pNotOver = nullptr;
  MAPHEADER2* pOver = nullptr;
  MAPHEADER2* pNonCover = nullptr;
  // Best scales of the three candidates; each has a meaning only while its pointer is not null.
  S64 bNotOver = 0, bOver = 0, bNonCover = 0;
  for (S32 i = 0; i < nCharts; i++) {
    MAPDIRECTORY2* pDir = s_MapDirectory[i];
    const SINT* pBest = s_nBestChartScale[i];
    if (pDir == nullptr || pBest == nullptr || pDir->sMapHeader == nullptr) continue;
    if (U_CHART_CACHE_eGetChartFileType(i) != eChartFileType) continue;
    if (bVendor && eChartFileType == CHART_FILETYPE_NV2) {
      const CHART_SELECT_FILE_TYPE eType = s_eMapwrightFileType[i];
      // In automatic mode both FISHNCHIP kinds are left out, so they are chosen only when selected
      // by name. In the other modes just the selected kind passes.
      if (eMapwright == CHART_SELECT_AUTO) {
        if (eType == CHART_SELECT_BOTTOMFISHNCHIP || eType == CHART_SELECT_TOPFISHNCHIP) continue;
      } else if (eType != eMapwright) {
        continue;
      }
    }
    // The smaller of the two counts bounds the loop, and the clamp turns a negative count into no
    // maps at all.
    const S32 nMaps = std::clamp(std::min(pDir->iNumOfMaps, pDir->iMaxMaps), 0, 1 << 20);
    for (S32 j = 0; j < nMaps; j++) {
      MAPHEADER2& h = pDir->sMapHeader[j];
      const S64 b = pBest[j];
      // With s = 10 and 6 levels allowed, a map with best scale 16 stays in (10 is not below 10)
      // and one with 17 is dropped (10 is below 11).
      if (s < b - nAllowedOverzoomLevels) continue;
      // These two tests save the geometry for maps that cannot beat a candidate, and on equal
      // scales the first map found stays. They may also drop a non-covering map, which does no
      // harm, since pNonCover counts only while the other two are null.
      if (pNotOver != nullptr && bNotOver >= b) continue;
      if (pOver != nullptr && bOver <= b) continue;
      // A header from a card may hold no extent or no resolution: such a map cannot be used.
      S64 width = static_cast<S64>(h.slRightInMercatorMeters) - h.slLeftInMercatorMeters;
      // A map across the date line has its right edge numerically left of its left edge: 20000000
      // to -20000000 gives -40000000, and one turn more makes the true width 76600.
      if (width < 0) width += TURN;
      const S64 height = static_cast<S64>(h.slTopInMercatorMeters) - h.slBottomInMercatorMeters;
      if (width <= 0 || height <= 0 || h.slResolutionX <= 0 || h.slResolutionY <= 0) continue;
      if (cy < h.slBottomInMercatorMeters || cy > h.slTopInMercatorMeters) continue;
      // For a map across the date line the test is turned round: the centre is outside only when
      // it lies in the gap between the right and the left edge.
      if (h.slLeftInMercatorMeters <= h.slRightInMercatorMeters) {
        if (cx < h.slLeftInMercatorMeters || cx > h.slRightInMercatorMeters) continue;
      } else if (cx > h.slRightInMercatorMeters && cx < h.slLeftInMercatorMeters) {
        continue;
      }
      // The power of two from screen pixels to pixels of this map. With s = 12, iMaxOvz = 2, b =
      // 13 and no extra zoom, z is 1, so a 100-pixel margin is 200 map pixels; at 200 metres each,
      // the map must reach 40000 metres past the centre.
      const S32 z = static_cast<S32>(std::clamp<S64>(s + h.sEnvLim.iMaxOvz - b + nExtraZoom, -62, 62));
      const S64 needL = s_s64Shift(mL, z) * width / h.slResolutionX;
      const S64 needR = s_s64Shift(mR, z) * width / h.slResolutionX;
      const S64 needT = s_s64Shift(mT, z) * height / h.slResolutionY;
      const S64 needB = s_s64Shift(mB, z) * height / h.slResolutionY;
      // Wrapped, so that an edge on the far side of the date line is measured the short way.
      // North-south needs no wrapping.
      const S64 dR = s_s64WrapEastWest(h.slRightInMercatorMeters - cx);
      const S64 dL = s_s64WrapEastWest(cx - h.slLeftInMercatorMeters);
      const S64 dT = h.slTopInMercatorMeters - cy;
      const S64 dB = cy - h.slBottomInMercatorMeters;
      const bool bCovers = dR >= needR && dL >= needL && dT >= needT && dB >= needB;
      if (!bCovers) {
        if (pNonCover == nullptr || b > bNonCover) {
          pNonCover = &h;
          bNonCover = b;
        }
      } else if (s < b) {
        // The lowest scale above the wanted one wins, being the nearest. A candidate from a
        // removable device is not displaced by one from a fixed device, even when that one is
        // nearer; the next branch keeps the same rule.
        if ((pOver == nullptr || b < bOver) && !(pOver != nullptr && removable(pOver->iChartDeviceId) &&
                                                  !removable(h.iChartDeviceId))) {
          pOver = &h;
          bOver = b;
        }
      } else if ((pNotOver == nullptr || b > bNotOver) &&
                 !(pNotOver != nullptr && removable(pNotOver->iChartDeviceId) && !removable(h.iChartDeviceId))) {
        pNotOver = &h;
        bNotOver = b;
      }
    }
  }
  MAPHEADER2* pChosen = pNotOver != nullptr ? pNotOver : pOver != nullptr ? pOver : pNonCover;
  if (pChosen == nullptr) return NO_CHART_QUALIFIES;
  const S64 b = pNotOver != nullptr ? bNotOver : pOver != nullptr ? bOver : bNonCover;
  // Higher is better, and the fixed deductions rank the kinds. With s = 12, a covering map at
  // scale 10 gets -2 from a removable device and -27 otherwise; an over-scale map at 14 on a fixed
  // device gets -77; a non-covering map at 14 gets -111, with no bonus.
  const S64 nRemovableBonus = removable(pChosen->iChartDeviceId) ? 25 : 0;
  S64 nSuit;
  BOOLEAN bCovered;
  if (pNotOver != nullptr) {
    nSuit = (b - s) - 25 + nRemovableBonus;
    bCovered = TRUE;
  } else if (pOver != nullptr) {
    nSuit = (s - b) - 75 + nRemovableBonus;
    bCovered = TRUE;
  } else {
    nSuit = b - 125;
    bCovered = FALSE;
  }
  if (pnSuitability != nullptr) *pnSuitability = static_cast<S32>(std::clamp<S64>(nSuit, INT32_MIN, INT32_MAX));
  if (pbCovered != nullptr) *pbCovered = bCovered;

  // This writes to the header in the map directory itself, and must come before ch2_SetMapHeader,
  // which is handed that header.
  if (eSource == CSM_RAVICKBASEMAP) pChosen->iMaxScale = static_cast<SINT>(s);
  ch2_SetMapHeader(pMapContext, pChosen);
  // The same sum as z in the scan, so the view is zoomed by the amount its margins were checked
  // with.
  const S32 nPower = static_cast<S32>(std::clamp<S64>(s + pChosen->sEnvLim.iMaxOvz - b + nExtraZoom, -1000, 1000));
  ERRORCODE e = ch2_CalcMapZoom(pMapContext, nPower, pMapContext->sVideoSize.iWidth, pMapContext->sVideoSize.iHeight);
  if (s_bIsError(e)) return e;
  POINT pix;
  e = ch2_MeterToPixel(pMapContext, pptCenterMM, &pix);
  if (s_bIsError(e)) return e;
  const MAPZOOM2& zoom = pMapContext->sMapZoom;
  const MAPHEADER2& h = pMapContext->sMapHeader;
  // The origin puts the centre in the middle, then is pushed back onto the map. With 1000 map
  // pixels, a view of 400 and the centre at 900, 700 becomes 600. The limit at 0 comes last, so a
  // view larger than the map starts at 0 rather than at a negative pixel.
  S64 ox = static_cast<S64>(pix.x) - zoom.slGCSizeX / 2;
  S64 oy = static_cast<S64>(pix.y) - zoom.slGCSizeY / 2;
  ox = std::max<S64>(std::min<S64>(ox, static_cast<S64>(h.slResolutionX) - zoom.slGCSizeX), 0);
  oy = std::max<S64>(std::min<S64>(oy, static_cast<S64>(h.slResolutionY) - zoom.slGCSizeY), 0);
  // Rounds the origin down to a multiple of 2^iMaxOvz: with iMaxOvz = 3, 605 becomes 600. The
  // origin is not negative at this point, so the remainder works as a plain round-down.
  const S64 step = S64{1} << std::clamp(h.sEnvLim.iMaxOvz, 0, 30);
  ox -= ox % step;
  oy -= oy % step;
  MAPVIEW2& v = pMapContext->sMapView;
  v.sPointScreenOrg = v.sPointLeftBottom = POINT{static_cast<PIXEL>(ox), static_cast<PIXEL>(oy)};
  v.sPointRightTop = POINT{static_cast<PIXEL>(std::min<S64>(ox + zoom.slGCSizeX, INT32_MAX)),
                           static_cast<PIXEL>(std::min<S64>(oy + zoom.slGCSizeY, INT32_MAX))};
  v.sPointMiddle = POINT{static_cast<PIXEL>((2 * ox + zoom.slGCSizeX) / 2), static_cast<PIXEL>((2 * oy + zoom.slGCSizeY) / 2)};
  v.fRange = static_cast<float>(h.fMinField * zoom.fEle * 0.00026993904776301513);
  e = ch2_PixelToMeter(pMapContext, &v.sPointLeftBottom, &v.sLeftBottomInMM);
  if (!s_bIsError(e)) ch2_PixelToMeter(pMapContext, &v.sPointRightTop, &v.sRightTopInMM);
  if (pptCenterRel != nullptr) T_CHART_vConvertMMtoRelPixel(pMapContext, pptCenterMM, pptCenterRel);
  ch2_CalcChartView(pMapContext);
  // A read may leave by exception. It is turned into an error code here because
  // T_CHART_bBackgroundRender releases its chart data lock by an explicit call, which an exception
  // passing through would skip.
  try {
    e = ch2_CountLayers(pMapContext);
  } catch (const CH2_READ_ESCAPE&) {
    return STOPPED;  // the chart file went away
  }
  return s_bIsError(e) ? e : ENG_SUCCESS;
}

// TRUE tells the renderer to stop. The exchange uses the request up, so one request ends one
// render; T_CHART_bAbortDetailedRender only looks at the flag and leaves it set.
BOOL T_CHART_bCheckpointDetailed(void) {
  // A stop asked for from outside (a reload on another thread) ends the render here.
  if (s_bAbortDetailedRender.exchange(false)) return TRUE;
  if (CHART_SEAM(L_SEMA_GetWaitingTaskID)(SEMA_MBOX_CHART) == -5) {
    // Mail is handled in the middle of a render, and handling it can ask for a stop, so the flag
    // is tested a second time right after.
    T_CHART_vHandleMail(TRUE);
    if (s_bAbortDetailedRender.exchange(false)) return TRUE;
  }
  if (CHART_SEAM(L_SEMA_GetWaitingTaskID)(SEMA_CHART_SLEEP) == -5) {
    L_SEMA_SetPending(SEMA_CHART_SLEEP);
    // Holds the render here for at most 5000 ticks; a nonzero result of the wait also ends it.
    return CHART_SEAM(L_SEMA_WaitTicks)(SEMA_CHART_AWAKE, 5000) != 0 ? TRUE : FALSE;
  }
  return FALSE;
}

BOOL T_CHART_bAbortDetailedRender(void) { return s_bAbortDetailedRender.load() ? TRUE : FALSE; }
BOOLEAN T_CHART_bRendering(void) { return s_bDetailedRenderingInProgress.load() ? TRUE : FALSE; }

// FALSE means that the fix item itself could not be fetched. TRUE does not promise a position:
// latitude, longitude and heading are fetched in turn, and a failure leaves the later outputs
// unwritten.
BOOLEAN T_CHART_bCheckErrorConditions(S32* pnBoatLat, S32* pnBoatLon, float* pfBoatHeading) {
  U32 u32Fix = 0;
  BOOLEAN bFixValid = FALSE;
  auto raise = [&](GPS_STATE eState, DB_TEXT_TABLE pText) {
    CHART_SEAM(T_NAV_vSetNavUIError)(pText);
    s_GPSState = eState;
  };
  if (!H_DATABASE_bFetchU32(FCID("IPFI"), &u32Fix, &bFixValid, nullptr)) {
    if (s_GPSState != GPS_STATE_NO_RECEIVER) {
      // Rides out short gaps: eight failing calls are counted and the ninth raises the message.
      // The count is not reset by raising, and once the state is reached the outer test stops the
      // message from being set again.
      if (s_u8ErrorCnt < GPS_ERROR_LIMIT) {
        s_u8ErrorCnt++;
      } else {
        raise(GPS_STATE_NO_RECEIVER, No_GPS_Receiver_Connected);
      }
    }
    return FALSE;
  }
  BOOLEAN bLatValid = FALSE, bLonValid = FALSE, bHdgValid = FALSE;
  // The longitude is tried only after the latitude, and the heading only after both. The valid
  // flags start as FALSE, so anything skipped counts as invalid below.
  if (H_DATABASE_bFetchS32(FCID("ILAT"), pnBoatLat, &bLatValid, nullptr) &&
      H_DATABASE_bFetchS32(FCID("ILON"), pnBoatLon, &bLonValid, nullptr)) {
    H_DATABASE_bFetchFloat(FCID("IHDG"), pfBoatHeading, &bHdgValid, nullptr);
  }
  auto countError = [&](GPS_STATE eTarget, DB_TEXT_TABLE pText) {
    if (s_GPSState == eTarget) return;
    if (s_u8ErrorCnt >= GPS_ERROR_LIMIT) {
      raise(eTarget, pText);
    } else {
      s_u8ErrorCnt++;
      if (s_GPSState == GPS_STATE_FIX) s_u8ErrorCnt = 0;
    }
  };
  if (!bFixValid) {
    countError(GPS_STATE_NO_RECEIVER, No_GPS_Receiver_Connected);
  } else if (u32Fix != 0 && bLatValid && bLonValid && bHdgValid) {
    // The message is cleared on the change to a good position only, not on each call. A good
    // position needs a valid heading too.
    if (s_GPSState != GPS_STATE_FIX) {
      CHART_SEAM(T_NAV_vClearNavUIError)();
      s_GPSState = GPS_STATE_FIX;
    }
    s_u8ErrorCnt = 0;
  } else {
    countError(GPS_STATE_NO_FIX, No_GPS_Position_Fix);
  }
  return TRUE;
}

// Overlay colour 0xF81F is see-through and yields the base. Otherwise each 5-6-5 channel is mixed
// with weight t / 256 for the overlay: white over black at t = 128 gives 15, 31, 15, or 0x7BEF. At
// t = 0 the base comes back unchanged, while t = 255 still leaves it 1/256.
COLOR T_CHART_colorBlend(COLOR o, COLOR b, U8 t) {
  if (o == 0xF81F) return b;
  const U32 w = 256u - t;
  const U32 r = ((w * ((b >> 11) & 0x1F)) + t * ((o >> 11) & 0x1F)) >> 8;
  const U32 g = ((w * ((b >> 5) & 0x3F)) + t * ((o >> 5) & 0x3F)) >> 8;
  const U32 bl = ((w * (b & 0x1F)) + t * (o & 0x1F)) >> 8;
  return static_cast<COLOR>((r << 11) | (g << 5) | bl);
}

void T_CHART_vBlendImages(BITMAP* pDest, const BITMAP* pOverlay, const BITMAP* pBase, U8 t) {
  for (PIXEL x = 0; x < CHART_IMAGE_WIDTH; x++) {
    for (PIXEL r = 0; r < CHART_IMAGE_HEIGHT; r++) {
      const COLOR o = G_PIXEL_colorGetPhysicalPixel(pOverlay, x, r);
      const COLOR b = G_PIXEL_colorGetPhysicalPixel(pBase, x, r);
      // The row is mirrored between the read and the write, so source row 0 goes to row
      // CHART_IMAGE_HEIGHT - 1 of the put.
      G_PIXEL_vPut(pDest, x, CHART_IMAGE_HEIGHT - 1 - r, T_CHART_colorBlend(o, b, t));
    }
  }
}

// Gathers position, centre and rotation from the database, then takes an image and draws into it.
// Without an overlay that is one pass, which returns TRUE even when no chart qualified. With an
// overlay, the overlay half, the base half and the blend of both take a pass each. FALSE means
// that an input was missing or out of range, no image was free, a chart would not open, or the
// passes ran out.
BOOLEAN T_CHART_bBackgroundRender(U32 nChartScale, CHART_TYPE eChartType) {
  const LAYER_ID eView = CHART_SEAM(U_VIEW_eCurrentView)();
  BOOLEAN bOldEyes = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SCOE"), &bOldEyes, nullptr, nullptr);
  float fOffsetX = 0, fOffsetY = 0;
  bool bViewShows = true, bCursorPane = false;
  switch (eChartType) {
    case CHART_TYPE_MAIN:
      H_DATABASE_bFetchFloat(FCID("OSXS"), &fOffsetX, nullptr, nullptr);
      H_DATABASE_bFetchFloat(FCID("OSYS"), &fOffsetY, nullptr, nullptr);
      bViewShows = CHART_SEAM(T_NAV_bIsMyChartView)(eView, UNKNOWN_SPLIT);
      bCursorPane = CHART_SEAM(T_NAV_bIsMyChartMainView)(eView, -3);
      break;
    case CHART_TYPE_LEFT:
      H_DATABASE_bFetchFloat(FCID("OSXL"), &fOffsetX, nullptr, nullptr);
      H_DATABASE_bFetchFloat(FCID("OSYL"), &fOffsetY, nullptr, nullptr);
      bViewShows = CHART_SEAM(T_NAV_bIsMyChartPlusChartView)(eView);
      bCursorPane = CHART_SEAM(T_NAV_bIsMyChartPlusChartLeftView)(eView, -3);
      break;
    // The popup has no offset items and no view test; its centre is read further down.
    case CHART_TYPE_POPUP:
      break;
    default:
      return FALSE;
  }
  // Offsets are items: anything not finite counts as none, the rest is held within one turn.
  if (!std::isfinite(fOffsetX)) fOffsetX = 0;
  if (!std::isfinite(fOffsetY)) fOffsetY = 0;
  fOffsetX = std::clamp(fOffsetX, -4.0e7f, 4.0e7f);
  fOffsetY = std::clamp(fOffsetY, -4.0e7f, 4.0e7f);
  const BOOLEAN bHasOffset = fOffsetX != 0 || fOffsetY != 0;
  U32 u32Orientation = 0;
  S32 nLat = 0, nLon = 0;
  float fHeading = 0;
  // The upper bound on the scale makes the cast to S32 below keep its value. Boat position and
  // heading must be present even when the centre later comes from the cursor or the popup.
  if (!s_bChartsAvailable.load() || !bViewShows || !H_DATABASE_bFetchU32(FCID("SCOR"), &u32Orientation, nullptr, nullptr) ||
      nChartScale < 8 || nChartScale > 0x7FFFFFFF || !s_bFetchS32("ILAT", &nLat) || !s_bFetchS32("ILON", &nLon) ||
      !H_DATABASE_bFetchFloat(FCID("IHDG"), &fHeading, nullptr, nullptr)) {
    return FALSE;
  }
  const S32 nScale = static_cast<S32>(nChartScale);
  NAV_VIEW_INFO nvi{};
  nvi.ptBoatMM = POINT{nLon, nLat};
  float fHdc = 0;
  // IHDC replaces IHDG when it can be fetched, but the check above still insists on IHDG.
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), &fHdc, nullptr, nullptr)) fHeading = fHdc;
  nvi.fBoatHeading = nvi.fHeading = fHeading;
  nvi.nChartScale = nScale;
  nvi.bOldEyes = bOldEyes;
  BOOLEAN bCursor = FALSE;
  S32 nCursorLat = 0, nCursorLon = 0;
  float fCursorHeading = 0;
  if (eChartType == CHART_TYPE_POPUP) {
    // The centre is two numbers, so it is copied under the image mutex to avoid pairing an old x
    // with a new y.
    L_MUTEX_SCOPE images(RES_CHART_IMAGES);
    nvi.ptCenterMM = s_ChartInPopupWindowCenterMM;
  } else if (bCursorPane && H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor, nullptr, nullptr) && bCursor &&
             s_bFetchS32("ICLT", &nCursorLat) && s_bFetchS32("ICLN", &nCursorLon) &&
             H_DATABASE_bFetchFloat(FCID("ICHH"), &fCursorHeading, nullptr, nullptr)) {
    nvi.ptCenterMM = POINT{nCursorLon, nCursorLat};
    nvi.fHeading = fCursorHeading;
    nvi.bCursorActive = TRUE;
  } else {
    // Added as double because a float cannot hold every metre value of this size: 20000001 would
    // turn into 20000000.
    nvi.ptCenterMM = T_CHART_ptWrapClamp(static_cast<S64>(static_cast<double>(nLon) + fOffsetX),
                                         static_cast<S64>(static_cast<double>(nLat) + fOffsetY));
  }
  S32 nMapOffsetN = 0, nMapOffsetE = 0;
  POINT mapOffset{0, 0};
  // The offset applies only when both items can be fetched. SCOT moves north-south and SCON
  // east-west, hence the swapped order in the point.
  if (s_bFetchS32("SCOT", &nMapOffsetN) && s_bFetchS32("SCON", &nMapOffsetE) && (nMapOffsetN != 0 || nMapOffsetE != 0)) {
    mapOffset = POINT{nMapOffsetE, nMapOffsetN};
  }
  nvi.ptOffsetCenterMM = T_CHART_ptWrapClamp(static_cast<S64>(nvi.ptCenterMM.x) + mapOffset.x,
                                             static_cast<S64>(nvi.ptCenterMM.y) + mapOffset.y);
  S32 nRotation = T_CHART_s32GetChartOrientationAngle(nvi.bCursorActive);
  if (nRotation > 359) nRotation -= 360;
  nvi.nChartRotation = nRotation;

  // Entering one of these views from a different one empties the image pool. It has to happen
  // before the loop below takes an image. The previous view is recorded for every render that gets
  // this far, so leaving and coming back resets the pool again.
  if ((eView == CHART_VIEW_40 || eView == CHART_PLUS_CHART_VIEW_46 || eView == CHART_ICE_VIEW_75 ||
       eView == CHART_PLUS_CHART_ICE_VIEW_78) &&
      eView != s_ePrevView) {
    T_CHART_vResetImagePool();
  }
  s_ePrevView = eView;
  char PathString[9] = {};
  U_CHART_GENERIC_vGetCurrentPathName(PathString);
  CHART_SEAM(SetOverlayInProgressSF)(0);

  // In the two chart-plus-chart views the main chart has its own layer set, the variables ending
  // in R; left and popup charts use the plain set.
  const bool bRightSet = eChartType == CHART_TYPE_MAIN && (eView == CHART_PLUS_CHART_VIEW_46 || eView == CHART_PLUS_CHART_ICE_VIEW_78);
  const U32 u32Base = bRightSet ? s_u32BaseLayerIndexR : s_u32BaseLayerIndex;
  const S32 s32Overlay = bRightSet ? s_s32OverlayLayerIndexR : s_s32OverlayLayerIndex;
  const char* pcBaseId = bRightSet ? s_pBaseCacheIDR : s_pBaseCacheID;
  const char* pcOverlayId = bRightSet ? s_pOverlayCacheIDR : s_pOverlayCacheID;
  const U32 u32Option = bRightSet ? s_u32SatelliteMapOptionR : s_u32SatelliteMapOption;
  const bool bOverlayRender = s32Overlay >= 0;
  U8 t = 0;
  char acOverlayPath[24] = {};
  if (bOverlayRender) {
    t = bRightSet ? s_u8SoundmeshUserDataAlphaR : s_u8SoundmeshUserDataAlpha;
    CHART_SEAM(ClSetLayerType)(u32Option);
    // The blended image gets an ID of its own, so a lookup cannot mistake it for one of its
    // halves: base "AB" and overlay "CD" give "ABCDO".
    std::snprintf(acOverlayPath, sizeof acOverlayPath, "%s%sO", pcBaseId != nullptr ? pcBaseId : "",
                  pcOverlayId != nullptr ? pcOverlayId : "");
  }
  // Copied before any image is bound to the view. Each pass changes the centre, scale and graphics
  // context, and the next one must start from the unchanged request.
  const NAV_VIEW_INFO nviCopy = nvi;
  CHART_IMAGE* pComposite = nullptr;
  // With nothing cached, pass 1 draws the overlay, pass 2 the base and pass 3 blends them. If pass
  // 1 finds a blended image that no longer suits, it only discards the halves, and everything
  // moves one pass later; that is why up to four are allowed.
  for (S32 pass = 1;; pass++) {
    CHART_IMAGE* pImage = T_CHART_pTakeChartImage();
    if (pImage == nullptr) return FALSE;
    s_vPrepareView(&nvi, pImage);
    CHART_IMAGE* pExisting = nullptr;
    BOOLEAN bCoveredByImage = FALSE;
    U8 u8Weight = 0;
    bool bDrawThisPass = true;
    if (!bOverlayRender) {
      pExisting = T_CHART_pGetChartImage(&nvi.ptOffsetCenterMM, nRotation, nScale, nullptr, &bCoveredByImage, bHasOffset,
                                         PathString, 0, eChartType, bOldEyes);
    } else {
      if (pass == 1) {
        BOOLEAN bCov = FALSE;
        CHART_IMAGE* pFound = T_CHART_pGetChartImage(&nvi.ptOffsetCenterMM, nRotation, nScale, nullptr, &bCov,
                                                     bHasOffset, acOverlayPath, t, eChartType, bOldEyes);
        if (pFound != nullptr) {
          // A copy is tested, so whatever the check does to the view cannot reach the rest of the
          // pass.
          NAV_VIEW_INFO probe = nvi;
          if (T_CHART_bIsChartImageSuitable(&probe, pImage, pFound, s_nAllowedOverzoom(), nullptr, nullptr, TRUE, bCov)) {
            T_CHART_vReturnUnusedChartImage(pImage);
            s_vImageNews();
            return TRUE;
          }
          pComposite = pFound;
        }
      }
      CHART_IMAGE* pOverlayOnly = T_CHART_pGetChartImage(&nvi.ptOffsetCenterMM, nRotation, nScale, nullptr, nullptr,
                                                         bHasOffset, pcOverlayId, t, eChartType, bOldEyes);
      CHART_IMAGE* pBaseOnly = T_CHART_pGetChartImage(&nvi.ptOffsetCenterMM, nRotation, nScale, nullptr, nullptr,
                                                      bHasOffset, pcBaseId, 0, eChartType, bOldEyes);
      // The stale blend means that its halves are stale as well. Both are invalidated, the taken
      // image goes back, and the next pass starts drawing anew.
      if (pComposite != nullptr) {
        T_CHART_vInvalidateChartImage(pBaseOnly);
        T_CHART_vInvalidateChartImage(pOverlayOnly);
        T_CHART_vReturnUnusedChartImage(pImage);
        pComposite = nullptr;
        bDrawThisPass = false;
      } else if (pOverlayOnly != nullptr && pBaseOnly != nullptr) {
        // Both halves exist: blend them into the taken image.
        T_CHART_vLockChartDataShared();
        S32 nCompositeSuitability = 0;
        T_CHART_bIsChartImageSuitable(&nvi, pImage, nullptr, s_nAllowedOverzoom(), &nCompositeSuitability, nullptr, TRUE,
                                      FALSE);
        s_vSetUpImage(&nvi, pImage, mapOffset, false, nScale);
        T_CHART_vUnlockChartDataShared();
        s_vSetImageFields(pImage, nvi, nCompositeSuitability, acOverlayPath, t, eChartType);
        T_CHART_vBlendImages(pImage->pBitmap, pOverlayOnly->pBitmap, pBaseOnly->pBitmap, t);
        L_MUTEX_LockWait(RES_CHART_IMAGES);
        // Set after the blend, under the mutex, so an image marked complete has all its pixels.
        pImage->bRenderComplete = TRUE;
        pImage->s32SfsSequenceNo = 0;
        pImage->nChartScale = nScale;
        L_MUTEX_Unlock(RES_CHART_IMAGES);
        if (T_CHART_pGetChartImage(&nvi.ptOffsetCenterMM, nRotation, nScale, nullptr, nullptr, bHasOffset, acOverlayPath,
                                   t, eChartType, bOldEyes) != nullptr) {
          s_vImageNews();
          return TRUE;
        }
      } else {
        // On the first pass a lone half left from an earlier render is dropped, so that both
        // halves come from this request.
        if (pass == 1) {
          T_CHART_vInvalidateChartImage(pBaseOnly);
          T_CHART_vInvalidateChartImage(pOverlayOnly);
        }
        L_MUTEX_LockWait(RES_QSV_YvIMAGE);
        s_bDetailedRenderingInProgress.store(true);
        // The overlay comes first, on pass 1 or whenever it is missing; otherwise the missing half
        // is the base.
        const bool bOverlayHalf = pass == 1 || pOverlayOnly == nullptr;
        CHART_SEAM(SetOverlayInProgressSF)(bOverlayHalf ? 1 : 0);
        CHART_SEAM(ClSetLayerType)(u32Option);
        const char* pcId = bOverlayHalf ? pcOverlayId : pcBaseId;
        std::memset(PathString, 0, sizeof PathString);
        // Eight characters at most into a cleared array of nine, so the string stays terminated.
        if (pcId != nullptr) std::strncpy(PathString, pcId, 8);
        const U32 u32Index = bOverlayHalf ? static_cast<U32>(s32Overlay) : u32Base;
        if (U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(u32Index, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT) == 0) {
          s_bDetailedRenderingInProgress.store(false);
          L_MUTEX_Unlock(RES_QSV_YvIMAGE);
          T_CHART_vReturnUnusedChartImage(pImage);
          return FALSE;
        }
        L_MUTEX_Unlock(RES_QSV_YvIMAGE);
        // Stored with the image as its transparency. The lookups above ask for the overlay half
        // with t and for the base half with 0, so the same values must be used here.
        u8Weight = bOverlayHalf ? t : 0;
      }
    }
    if (bDrawThisPass) {
      // Taken before the lock, so the time reported to the observer includes waiting for the chart
      // data. Unsigned subtraction keeps the difference right when the 32-bit count wraps.
      const U32 u32Start = static_cast<U32>(CHART_SEAM(L_CLOCK_qwGetTimeInMillis)());
      S32 nSuitability = 0;
      BOOLEAN bCoveredByView = FALSE;
      T_CHART_vLockChartDataShared();
      // A stop asked for before the chart data were free again belonged to a reload that has
      // run by now.
      s_bAbortDetailedRender.store(false);
      T_CHART_vSetInOwnRender(TRUE);
      ERRORCODE e = T_CHART_eChooseView(CHART_FILETYPE_NV2, nScale, &nvi.ptOffsetCenterMM, &pImage->MapContext,
                                        &nvi.ptCenterRel, s_nAllowedOverzoom(), &nSuitability, &bCoveredByView, bOldEyes);
      const MAPVIEW2& v = pImage->MapContext.sMapView;
      BOOLEAN bComplete = FALSE;
      bool bReport = true;
      // A view of no height counts as nothing to draw even when the call succeeded, so the
      // observer can get ENG_SUCCESS together with bComplete FALSE.
      if (e != ENG_SUCCESS || v.sRightTopInMM.y == v.sLeftBottomInMM.y) {
        T_CHART_vReturnUnusedChartImage(pImage);
      } else if (pExisting != nullptr && (bCoveredByImage || !bCoveredByView) &&
                 T_CHART_s32AngleDifference(pExisting->nChartRotation, nRotation) <= 5 &&
                 pExisting->nSuitability >= nSuitability) {
        // The existing image will do (a partial one too, until the pane no longer matches it).
        T_CHART_vReturnUnusedChartImage(pImage);
        bReport = false;
      } else {
        // Must come before s_vSetImageFields, which copies the pixel scale and relative centre
        // worked out here.
        s_vSetUpImage(&nvi, pImage, mapOffset, true, nScale);
        s_bDetailedRenderingInProgress.store(true);
        s_vSetImageFields(pImage, nvi, nSuitability, PathString, bOverlayRender ? u8Weight : 0, eChartType);
        s_pNVI = &nvi;
        s_pChartImage = pImage;
        RESOURCECONTEXT2* pResources = s_pFindResourceContext(pImage->MapContext.sMapHeader.iChartDeviceId);
        // Without resources nothing is drawn: the image keeps bRenderComplete FALSE and the
        // observer is told it is incomplete.
        if (pResources != nullptr) {
          e = T_CHART_eRenderDetailedMap(&pImage->MapContext, pResources, &nvi, eChartType);
          if (e == ENG_SUCCESS) {
            T_CHART_vRenderMapBorders(&nvi);
            L_MUTEX_LockWait(RES_CHART_IMAGES);
            pImage->bRenderComplete = TRUE;
            pImage->s32SfsSequenceNo = 0;
            // A finished image is findable even when the renderer's progress step did not run.
            if (pImage->nChartScale == CHART_IMAGE_NO_SCALE) pImage->nChartScale = nScale;
            L_MUTEX_Unlock(RES_CHART_IMAGES);
            bComplete = TRUE;
            s_vImageNews();
            // The finished chart is announced first, so it can be shown without waiting for this
            // extra drawing; a second announcement follows it.
            if (U_CHART_GENERIC_bIsChartVendor()) {
              T_CHART_eRenderBluePageInfo(&nvi);
              s_vImageNews();
            }
          }
        }
        s_bDetailedRenderingInProgress.store(false);
        s_pNVI = nullptr;
        s_pChartImage = nullptr;
      }
      T_CHART_vSetInOwnRender(FALSE);
      T_CHART_vUnlockChartDataShared();
      // Loaded once into a local, so it cannot turn null between the test and the call. The call
      // comes after the chart data are unlocked, so a slow observer does not hold them.
      const T_CHART_RENDER_OBSERVER pfnObserver = s_pfnRenderObserver.load(std::memory_order_acquire);
      if (bReport && pfnObserver != nullptr) {
        pfnObserver(eChartType, e, bComplete, nScale,
                    static_cast<U32>(CHART_SEAM(L_CLOCK_qwGetTimeInMillis)()) - u32Start);
      }
      s_bDetailedRenderingInProgress.store(false);
    }
    if (!bOverlayRender) return TRUE;
    if (pass >= 4) return FALSE;
    nvi = nviCopy;
  }
}

GPS_STATE T_CHART_eGPSState(void) { return s_GPSState; }
// Null outside a render, and the view it points to ends with that render, so the pointer must not
// be kept.
NAV_VIEW_INFO* T_CHART_pRenderView(void) { return s_pNVI; }
CHART_IMAGE* T_CHART_pRenderImage(void) { return s_pChartImage; }
void T_CHART_RENDER_vResetForTest(void) {
  s_GPSState = GPS_STATE_NONE;
  s_u8ErrorCnt = 0;
  s_ePrevView = -2;
  s_pNVI = nullptr;
  s_pChartImage = nullptr;
}

// Null switches the reports off. A render that has already loaded the old pointer may still call
// it once after this returns.
void T_CHART_vSetRenderObserver(T_CHART_RENDER_OBSERVER pfnObserver) {
  s_pfnRenderObserver.store(pfnObserver, std::memory_order_release);
}
