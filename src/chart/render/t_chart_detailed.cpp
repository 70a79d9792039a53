// Detailed map rendering.
#include "chart/render/t_chart_detailed.h"

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/devices/h_region.h"
#include "board/util/u_convert.h"
#include "chart/task/t_chart.h"
#include "chart/render/t_chart_images.h"
#include "chart/render/t_chart_layer.h"
#include "chart/render/t_chart_pane.h"
#include "chart/task/t_chart_render.h"
#include "chart/chart_seams.h"
#include "chart/sources/u_chart_cache.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/render/t_chart_photos.h"
#include "chart/sources/u_chart_generic_layers.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "engine/ch2/ch2_feature.h"
#include "engine/ch2/ch2_read.h"
#include "engine/gr/gr_polyfill.h"
#include "engine/pl/pl_frame.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_bmp.h"

namespace {

// The common answer for a render that was aborted, lost its chart file or does not fit the fill
// screens.
constexpr ERRORCODE STOPPED = 0x8100u;
constexpr U32 FILL_WORDS = T_CHART_FILL_SCREEN_BYTES / 4;
// A row is 43 words of 32 one-bit pixels, which makes 1376 columns.
constexpr S32 FILL_COLUMNS = 43 * 32;
constexpr S32 FILL_ROWS = 768;
constexpr U32 BACKGROUND_ENTRY = 100;
constexpr GL_COLOUR UNCOVERED_ENGINE_COLOUR = plu_MapColour(15);

// The polygon fill of a render and its two 1-bit screens; nothing is allocated per render.
GL_POLYFILL& s_PolyFill_Chart = H_REGION_rMap<GL_POLYFILL>();
U32 (&s_VSMem_Chart)[FILL_WORDS] = H_REGION_rMap<U32[FILL_WORDS]>();
// The second screen serves the land overlay style alone, where it records what the polygons cover.
U32 (&s_VSMem_Inverse)[FILL_WORDS] = H_REGION_rMap<U32[FILL_WORDS]>();

BOOLEAN s_bTransparencyRegistered = FALSE, s_bTransparencyRegisteredR = FALSE;
// Filled step by step during a render and cleared at the start of the next one.
T_CHART_DETAILED_REPORT s_report{};
// The view of the render in progress (the caller's view info of the image being drawn).
NAV_VIEW_INFO* s_pRenderNVI = nullptr;

// The release store and the acquire load let another thread set the hook while a render is
// running.
std::atomic<T_CHART_DETAILED_TRACE> s_pfnTrace{nullptr};

void s_vTrace(const char* pcEvent, UCHAR code) {
  // The pointer is loaded once, so the one tested is the one called even if the hook is removed in
  // between.
  const T_CHART_DETAILED_TRACE pfnTrace = s_pfnTrace.load(std::memory_order_acquire);
  if (pfnTrace != nullptr) pfnTrace(pcEvent, code);
}

// The low two bits of a layer code tell its kind, and 2 is an area: codes 6 and 10 are areas, 7 is
// not.
bool s_bIsArea(UCHAR code) { return (code & 3) == 2; }

// The photo transparency of this render and whether photos take part.
bool s_bPhotosTakePart(U32 u32Transparency) {
  // T_CHART_u32PhotoTransparency answers 100 when photos are switched off, so the limit of 99
  // covers that case too.
  return T_CHART_eOverlayStyle() != REDERUDI_OVERLAY_HIDDEN && u32Transparency <= 99;
}

// The resource context of the chart file with id nChartId among the set-up charts.
RESOURCECONTEXT2* s_pResourcesOf(S32 nChartId) {
  if (nChartId < 0) return nullptr;
  const S32 n = std::clamp<S32>(s_nNumCharts.load(), 0, CHART_MAX_CHARTS);
  for (S32 i = 0; i < n; i++) {
    // The match is on the device id inside the context, not on the array index. No match, like a
    // negative id, gives null.
    if (s_pResourceContext[i] != nullptr && s_pResourceContext[i]->iChartDeviceId == nChartId) return s_pResourceContext[i];
  }
  return nullptr;
}

// One map walk. The chart walk serves mail and the view's pause between layers and announces
// progress once the callback chain has ended; the photo and ports walks only ask the checkpoint.
ERRORCODE s_eWalk(PLTK_WINDOWINFO* info, MAPCONTEXT2* map, RESOURCECONTEXT2* res, PLT_CONSTDBASE* settings, bool bChart) {
  // The first call, with 1, starts the walk and the later ones, with 0, continue it. ENG_SUCCESS
  // means go on; any other code that is not an error is the normal end and is reported as success.
  PL_DRAW_FLAGS flags{0, FALSE, FALSE};
  ERRORCODE e = pltr_DrawLayer(info, map, res, settings, 1, &flags);
  if (ENG_bIsError(e)) return e;
  while (e == ENG_SUCCESS) {
    e = pltr_DrawLayer(info, map, res, settings, 0, &flags);
    if (ENG_bIsError(e)) return e;
    if (bChart) {
      // A null callback means that photos, fill and grid are already in the image, so from then on
      // each layer that asks for a redraw can be announced.
      if (info->LayerCodeCallback == nullptr && flags.bRequiredRedraw) T_CHART_PANE_vSetUpdateAvailable();
      if (CHART_SEAM(L_SEMA_GetWaitingTaskID)(SEMA_MBOX_CHART) == -5) {
        T_CHART_vHandleMail(TRUE);
        // Reading the abort flag also clears it, so one request ends one render and does not carry
        // over to the next.
        if (s_bAbortDetailedRender.exchange(false)) return STOPPED;
      }
      if (CHART_SEAM(L_SEMA_GetWaitingTaskID)(SEMA_CHART_SLEEP) == -5) {
        // The sleep request is taken back before the wait for the wake-up. If that wait answers
        // -1, the render is given up as stopped.
        L_SEMA_SetPending(SEMA_CHART_SLEEP);
        if (CHART_SEAM(L_SEMA_WaitTicks)(SEMA_CHART_AWAKE, 5000) == -1) return STOPPED;
      }
    } else if (T_CHART_bCheckpointDetailed()) {
      return STOPPED;
    }
  }
  return ENG_SUCCESS;
}

// The photo or the ports-and-services walk over the companion file nCompanionId.
ERRORCODE s_eCompanionWalk(PLTK_WINDOWINFO* info, NAV_VIEW_INFO* pNVI, CHART_FILETYPE eType, S32 nCompanionId,
                           PLT_CONSTDBASE* settings) {
  // No companion file, or none with a map for this view, counts as success: the chart is complete
  // without it. Errors come from the walk itself.
  if (nCompanionId == -1) return ENG_SUCCESS;
  // One context is reused by the photo and the ports walk, so it is initialised again at each call
  // and the two must not overlap.
  static MAPCONTEXT2 s_Companion;  // the chart task's thread only
  T_CHART_vInitializeMapContext(&s_Companion, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
  // The view choice gets a pointer to a copy, which leaves the centre in pNVI unchanged for the
  // rest of the render.
  POINT centreRel = pNVI->ptCenterRel;
  if (T_CHART_eChooseView(eType, pNVI->nChartScale, &pNVI->ptOffsetCenterMM, &s_Companion, &centreRel, 6, nullptr,
                          nullptr, pNVI->bOldEyes) != ENG_SUCCESS) {
    return ENG_SUCCESS;
  }
  // The layer choice made for the chart does not apply to the companion map.
  ch2_SetAllLayersOn(&s_Companion);
  s_vTrace(eType == CHART_FILETYPE_PSG ? "ports" : "photos", 0);
  return s_eWalk(info, &s_Companion, s_pResourcesOf(nCompanionId), settings, false);
}

}  // namespace

void T_CHART_DETAILED_vSetTrace(T_CHART_DETAILED_TRACE pfnTrace) {
  s_pfnTrace.store(pfnTrace, std::memory_order_release);
}

// The reference is to the live report, so its contents change with the next render; copy it to
// keep it.
const T_CHART_DETAILED_REPORT& T_CHART_DETAILED_LastReport(void) { return s_report; }

// Turns the program's language into the number that xp_Init expects. Languages not listed, English
// among them, get 0.
S32 T_CHART_nChartTextLanguage(LANGUAGE eLanguage) {
  switch (eLanguage) {
    case LANGUAGE_DANISH: return 5;
    case LANGUAGE_DUTCH: return 6;
    case LANGUAGE_FINNISH: return 8;
    case LANGUAGE_FRENCH: return 1;
    case LANGUAGE_GERMAN: return 3;
    case LANGUAGE_GREEK: return 10;
    case LANGUAGE_ITALIAN: return 4;
    case LANGUAGE_NORWEGIAN: return 7;
    case LANGUAGE_SPANISH: return 2;
    case LANGUAGE_SWEDISH: return 9;
    default: return 0;
  }
}

// The stored depth is converted to the display unit and then cut to a whole number that fits a
// byte: 5.9 gives 5, 0.5 gives 0 and 300 gives 255. Without a stored value the result is 0.
UCHAR T_CHART_u8SafetyContour(UNIT_TYPE eDepthUnit) {
  float fSafety = 0;
  if (!H_DATABASE_bFetchFloat(FCID("SCSD"), &fSafety, nullptr, nullptr)) return 0;
  const double d = dConvertFromInternal(static_cast<double>(fSafety), D_DEPTH, eDepthUnit);
  // Not a number or below zero: no contour.
  if (!(d > 0)) return 0;
  return d >= 255.0 ? 255 : static_cast<UCHAR>(d);
}

// The stored value counts only while photos are enabled and the source is not Shoalcraft;
// otherwise the answer is 100, which the render takes as no photos. An enabled display without a
// stored value uses 60.
U32 T_CHART_u32PhotoTransparency(void) {
  U32 t = 60;
  if (!H_DATABASE_bFetchU32(FCID("SPOT"), &t, nullptr, nullptr)) t = 60;
  BOOLEAN bEnabled = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("IPEN"), &bEnabled, nullptr, nullptr) || !bEnabled ||
      U_CHART_GENERIC_bIsChartShoalcraft()) {
    t = 100;
  }
  return t;
}

// First step of a chain that hangs work between the chart's layers. Each step returns until a
// suitable layer comes up, does its work once, installs the next step and calls it with the same
// code, so several steps can run before one layer. In the land style, photos go in before the
// first layer that is not a land area; in the land-and-water style, before the first that is not
// an area.
void T_CHART_vLayerCodeCallbackDrawAerialPhotos(PLTK_WINDOWINFO* info, UCHAR code) {
  const U32 eStyle = T_CHART_eOverlayStyle();
  const bool bFire = (eStyle == REDERUDI_OVERLAY_LAND && code != T_CHART_LAYER_LAND_AREA) ||
                     (eStyle == REDERUDI_OVERLAY_LAND_AND_WATER && !s_bIsArea(code));
  if (!bFire) return;
  s_vTrace("photos", code);
  T_CHART_vDrawAerialPhotos(info);
  // The land style does not clear the image beforehand, so it needs the fill step; the other style
  // goes straight to the grid.
  info->LayerCodeCallback = eStyle == REDERUDI_OVERLAY_LAND ? T_CHART_vLayerCodeCallbackFillUnfilledAreas
                                                             : T_CHART_vLayerCodeCallbackLatLonLines;
  info->LayerCodeCallback(info, code);
}

// Waits until neither depth nor land areas are being drawn, because the mask is complete only
// then. It then paints the places that no polygon covered.
void T_CHART_vLayerCodeCallbackFillUnfilledAreas(PLTK_WINDOWINFO* info, UCHAR code) {
  if (code == T_CHART_LAYER_DEPTH_AREA || code == T_CHART_LAYER_LAND_AREA) return;
  s_vTrace("fill", code);
  NAV_VIEW_INFO* pNVI = s_pRenderNVI;
  if (s_PolyFill_Chart.inversefillmask != nullptr && pNVI != nullptr) {
    gr_PolyFillDrawInverseMask(&s_PolyFill_Chart, &pNVI->GrContext, UNCOVERED_ENGINE_COLOUR, nullptr);
  }
  // Taking the mask away stops the recording for the polygons of later layers.
  s_PolyFill_Chart.inversefillmask = nullptr;
  info->LayerCodeCallback = T_CHART_vLayerCodeCallbackLatLonLines;
  info->LayerCodeCallback(info, code);
}

// Runs before the first layer that is not an area, which puts the grid above the areas and below
// lines and symbols.
void T_CHART_vLayerCodeCallbackLatLonLines(PLTK_WINDOWINFO* info, UCHAR code) {
  if (s_bIsArea(code)) return;
  s_vTrace("grid", code);
  BOOLEAN bGrid = FALSE;
  NAV_VIEW_INFO* pNVI = s_pRenderNVI;
  if (H_DATABASE_bFetchBoolean(FCID("SCLG"), &bGrid, nullptr, nullptr) && bGrid && pNVI != nullptr) {
    // TRUE selects the coarser steps meant for use under a chart.
    T_CHART_vRenderLatLonLines(pNVI, TRUE);
  }
  info->LayerCodeCallback = T_CHART_vLayerCodeCallbackHidden;
  info->LayerCodeCallback(info, code);
}

// Last step: it also lets the land lines pass, so the first picture announced to the view already
// shows the coastline. The null callback it leaves behind ends the chain and tells s_eWalk that it
// may announce further layers.
void T_CHART_vLayerCodeCallbackHidden(PLTK_WINDOWINFO* info, UCHAR code) {
  if (s_bIsArea(code) || code == T_CHART_LAYER_LAND_LINE) return;
  s_vTrace("progress", code);
  NAV_VIEW_INFO* pNVI = s_pRenderNVI;
  CHART_IMAGE* pImage = T_CHART_pRenderImage();
  if (pNVI != nullptr && pImage != nullptr) {
    L_MUTEX_LockWait(RES_CHART_IMAGES);
    // The image takes over the scale of the view it was drawn for, under the lock of the chart
    // images.
    pImage->nChartScale = pNVI->nChartScale;
    L_MUTEX_Unlock(RES_CHART_IMAGES);
    if (pImage->bChartView) T_CHART_PANE_vSetUpdateAvailable();
  }
  // The view is woken even when there is no image to mark.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  info->LayerCodeCallback = nullptr;
}

// Draws one complete chart image: background, layer choice, polygon fill, object texts, then the
// source's own drawing with the callback chain woven in. Returns ENG_SUCCESS, the error of a
// failed step, or STOPPED. After a stop the bitmap may be partly drawn.
ERRORCODE T_CHART_eRenderDetailedMap(MAPCONTEXT2* pMapContext, RESOURCECONTEXT2* pResourceContext, NAV_VIEW_INFO* pNVI,
                                     CHART_TYPE eChartType) {
  // The calling task's escape point: a chart file that goes away during a read ends the render.
  (void)U_CHART_CACHE_pJumpBuffer();
  try {
    const UNIT_TYPE eUnit = H_DATABASE_CurrentUnits(D_DEPTH);
    const U32 t = T_CHART_u32PhotoTransparency();
    const U32 eStyle = T_CHART_eOverlayStyle();
    // This is the photo test narrowed to the land style. Whenever the mask is used, the chain
    // therefore starts with the photos and reaches the fill step.
    const bool bLandStyle = eStyle == REDERUDI_OVERLAY_LAND && t <= 99;
    U32 u32Detail = CDL_ALL;
    s_report = T_CHART_DETAILED_REPORT{};
    // The engine hands the callbacks just its window info and a layer code, so they find the view
    // through this pointer. It must be set before the walk.
    s_pRenderNVI = pNVI;

    BITMAP* pBitmap = pNVI->pBitmap;
    const S32 width = pNVI->GrContext.pixdim.pw, height = pNVI->GrContext.pixdim.ph;
    if (!bLandStyle && pBitmap != nullptr) {
      // The land style skips this, because its fill step paints the uncovered places later.
      G_BMP_vSet(pBitmap, gCOLOR_pcolColorTable[BACKGROUND_ENTRY]);
      s_report.bCleared = TRUE;
    }

    PLTK_WINDOWINFO info;
    pltr_InitWL(&info, &pNVI->GrContext, &pNVI->RotContext, &pNVI->ptCenterRel, &pNVI->CenterOffset);
    info.pCheckpointFunction = T_CHART_bCheckpointDetailed;

    // Layer choice.
    if (T_CHART_bChartDeclutterEnabled()) {
      // The group and layer lists are set up before their pointers are handed over. This branch
      // leaves the detail at CDL_ALL, so a decluttered chart still gets PL_DETAILED and the ports
      // walk.
      T_CHART_LAYERS_vSetupChartDeclutterLayer();
      plt_SetLayerOnOff(&info, pMapContext, 3, T_CHART_LAYERS_pu8GetGroupListPointer(),
                        T_CHART_LAYERS_pu8GetLayerListPointer());
      s_report.nLayerMode = 3;
    } else {
      U32 u32Level = CDL_ALL;
      if (H_DATABASE_bFetchU32(FCID("SCDL"), &u32Level, nullptr, nullptr)) u32Detail = u32Level;
      if (u32Detail == CDL_ALL) {
        // Full detail needs no lists. The other levels use mode 3 with the lists of one group.
        plt_SetLayerOnOff(&info, pMapContext, 2, nullptr, nullptr);
        s_report.nLayerMode = 2;
      } else {
        // Basic is also the answer for an unknown level, and for a custom level that needs no
        // group of its own.
        LAYER_TOKENS eToken = GRP_BASIC;
        if (u32Detail == CDL_UNDERWATER) eToken = GRP_UNDERWATER;
        else if (u32Detail == CDL_NAVIGATION) eToken = GRP_NAVIGATION;
        else if (u32Detail == CDL_CUSTOM) eToken = T_CHART_LAYER_bIsCustomNeeded() ? GRP_CUSTOM : GRP_BASIC;
        T_CHART_LAYERS_vSetupLayers(eToken);
        plt_SetLayerOnOff(&info, pMapContext, 3, T_CHART_LAYERS_pu8GetGroupListPointer(),
                          T_CHART_LAYERS_pu8GetLayerListPointer());
        s_report.nLayerMode = 3;
      }
    }
    s_report.u32Detail = u32Detail;
    BOOLEAN bSpot = FALSE;
    if (H_DATABASE_bFetchBoolean(FCID("SCSS"), &bSpot, nullptr, nullptr) && bSpot) {
      // Spot soundings have their own setting, applied after the layer choice so that it overrides
      // it. The map's layer and the engine's group flag are switched together; without a stored
      // setting both are off.
      ch2_SetLayerOn(pMapContext, T_CHART_LAYER_SPOT_SOUNDING);
      info.pltGroupOn[0] = TRUE;
    } else {
      ch2_SetLayerOff(pMapContext, T_CHART_LAYER_SPOT_SOUNDING);
      info.pltGroupOn[0] = FALSE;
    }
    s_report.bSpotSoundings = info.pltGroupOn[0];

    // The polygon fill over the static screens, which the image must fit.
    if (width <= 0 || height <= 0 || width > FILL_COLUMNS || height > FILL_ROWS) {
      // The two screens have a fixed size, so a larger image is refused before the fill writes
      // into them: 1376 by 768 still fits, 1377 columns do not.
      log_me("[%d]%s: image %dx%d does not fit the fill screens\n", __LINE__, __func__, static_cast<int>(width),
             static_cast<int>(height));
      return STOPPED;
    }
    ERRORCODE e = gr_PolyFillInit(&s_PolyFill_Chart, PIXELDIM{width, height}, s_VSMem_Chart);
    if (ENG_bIsError(e)) return e;
    if (bLandStyle) {
      s_PolyFill_Chart.inversefillmask = s_VSMem_Inverse;
      // The screen is static and still holds the last render's coverage, which would leave gaps
      // unpainted.
      gr_PolyFillClearInverseMask(&s_PolyFill_Chart);
    } else {
      s_PolyFill_Chart.inversefillmask = nullptr;
    }
    s_report.bInverseMask = s_PolyFill_Chart.inversefillmask != nullptr ? TRUE : FALSE;

    // Chart-object texts.
    const S32 nChartDevice = pResourceContext != nullptr ? pResourceContext->iChartDeviceId : -1;
    // Companion ids are looked up by the chart's device. Without one they stay -1, and
    // s_pResourcesOf turns that into a null context.
    const S32 nPsg = nChartDevice >= 0 ? U_CHART_CACHE_s32GetPSGChartId(nChartDevice) : -1;
    const S32 nPp = nChartDevice >= 0 ? U_CHART_CACHE_s32GetPPChartId(nChartDevice) : -1;
    // Metres stand for every unit other than feet and fathoms.
    PL_DEPTHUNIT eDepthUnit = PL_METERS;
    if (eUnit == U_FEET) eDepthUnit = PL_FEET;
    else if (eUnit == U_FATHOMS) eDepthUnit = PL_FATHOMS;
    s_report.nLanguage = T_CHART_nChartTextLanguage(static_cast<LANGUAGE>(nCurrentLanguage()));
    CHART_SEAM(xp_Init)(s_report.nLanguage, pResourceContext, s_pResourcesOf(nPsg), s_pResourcesOf(nPp), eDepthUnit);

    PLT_CONSTDBASE settings;
    // Settings not assigned below remain zero.
    std::memset(&settings, 0, sizeof settings);
    settings.DepthUnit = eDepthUnit;
    settings.ucDepthContour = 255;
    settings.ucSafetyContour = T_CHART_u8SafetyContour(eUnit);
    settings.pRotateInfo = &pNVI->RotContext;
    settings.pPolyFillDescr = &s_PolyFill_Chart;
    settings.LightSectorsOn = PL_TOGGLE_ON;
    settings.OldEyesOn = pNVI->bOldEyes ? PL_TOGGLE_ON : PL_TOGGLE_OFF;
    settings.PresentationType = PL_TOGGLE_US;
    settings.PortogueseSeabedAreaOn = PL_TOGGLE_ON;
    settings.DispMode = PL_DISPMODE_DAY;
    settings.ChartDetail = u32Detail == CDL_ALL ? PL_DETAILED : PL_USER;
    settings.APViewType = AP_VIEW_NONE;
    s_report.settings = settings;

    const bool bPhotos = s_bPhotosTakePart(t);
    s_report.bPhotos = bPhotos ? TRUE : FALSE;
    // Without photos the chain starts at the grid. No fill is needed then, since the image was
    // cleared above.
    info.LayerCodeCallback = bPhotos ? T_CHART_vLayerCodeCallbackDrawAerialPhotos : T_CHART_vLayerCodeCallbackLatLonLines;

    const S32 eView = CHART_SEAM(U_VIEW_eCurrentView)();
    if (U_CHART_GENERIC_bIsChartRavick()) {
      L_MUTEX_LockWait(RES_QSV_YvIMAGE);
      U_CHART_GENERIC_vRenderChart(
          pNVI, eView == CHART_PLUS_CHART_VIEW_46 && eChartType == CHART_TYPE_MAIN ? TRUE : FALSE);
      L_MUTEX_Unlock(RES_QSV_YvIMAGE);
    } else if (U_CHART_GENERIC_bIsChartShoalcraft() || U_CHART_GENERIC_bIsPOSMode()) {
      L_MUTEX_LockWait(RES_QSV_YvIMAGE);
      const U32 u32Result = U_CHART_GENERIC_vRenderChart(
          pNVI, (eView == CHART_PLUS_CHART_VIEW_46 || eView == CHART_PLUS_CHART_ICE_VIEW_78) &&
                        eChartType == CHART_TYPE_MAIN
                    ? TRUE
                    : FALSE);
      // The lock is released before the result is checked, so the error return does not leave it
      // held.
      L_MUTEX_Unlock(RES_QSV_YvIMAGE);
      if (ENG_bIsError(u32Result)) return u32Result;
    } else {
      // The chart walk: the layer-code callback runs inside pltr_DrawLayer before each layer.
      e = s_eWalk(&info, pMapContext, pResourceContext, &settings, true);
      if (ENG_bIsError(e)) return e;
      // The companions follow the map actually being drawn, whose device is read from its header.
      const S32 nMapDevice = pMapContext->sMapHeader.iChartDeviceId;
      e = s_eCompanionWalk(&info, pNVI, CHART_FILETYPE_PP, nMapDevice >= 0 ? U_CHART_CACHE_s32GetPPChartId(nMapDevice) : -1,
                           &settings);
      if (ENG_bIsError(e)) return e;
      // Ports and services belong to full detail, so a reduced level leaves this walk out.
      if (u32Detail == CDL_ALL) {
        e = s_eCompanionWalk(&info, pNVI, CHART_FILETYPE_PSG,
                             nMapDevice >= 0 ? U_CHART_CACHE_s32GetPSGChartId(nMapDevice) : -1, &settings);
        if (ENG_bIsError(e)) return e;
      }
    }
    // The rest of the chain: a chart without line or point layers, and every other source, gets
    // its photos, fill, grid and progress notice here.
    while (info.LayerCodeCallback != nullptr) info.LayerCodeCallback(&info, T_CHART_LAYER_CLOSING);
    return ENG_SUCCESS;
  } catch (const CH2_READ_ESCAPE&) {
    // A read broken off in the middle of the walk skips the fill step, so the mask is detached
    // here instead.
    s_PolyFill_Chart.inversefillmask = nullptr;
    return STOPPED;
  }
}

// The option is 1 or 2 when a "2D" overlay lies on a base of display group 2, and 0 otherwise. It
// is 2 when the colour setting can be read and is -1. An unknown base layer leaves the former
// option in place.
void T_CHART_vSetSatelliteLayer(U32 u32Base, S32 s32Overlay, BOOLEAN bRight) {
  if (U_CHART_GENERIC_pGetLayerID(u32Base) == nullptr) return;
  U32 u32Option = 0;
  // A negative overlay index means none, and is caught before the cast would turn it into a huge
  // one.
  const char* pcOverlay = s32Overlay >= 0 ? U_CHART_GENERIC_pGetLayerID(static_cast<U32>(s32Overlay)) : nullptr;
  if (U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex(u32Base) == 2 && s32Overlay != -1 && pcOverlay != nullptr &&
      std::strcmp(pcOverlay, "2D") == 0) {
    S32 nColours = 0;
    // Each side has its own colour setting.
    const bool bRead = H_DATABASE_bFetchS32(bRight ? FCID("SCRC") : FCID("SCOC"), &nColours, nullptr, nullptr);
    u32Option = bRead && nColours == -1 ? 2 : 1;
  }
  (bRight ? s_u32SatelliteMapOptionR : s_u32SatelliteMapOption) = u32Option;
}

void T_CHART_bSetTransparencyRegister(BOOLEAN bRegister, BOOLEAN bRight) {
  (bRight ? s_bTransparencyRegisteredR : s_bTransparencyRegistered) = bRegister;
}

BOOLEAN T_CHART_bTransparencyRegistered(BOOLEAN bRight) {
  return bRight ? s_bTransparencyRegisteredR : s_bTransparencyRegistered;
}

// Puts both sides back to base layer 0, no overlay (-1) and alpha 255, in memory and in the
// database. The stored values must change along with the variables, or the old choice would remain
// in the database.
void T_CHART_vResetLayerIndices(void) {
  s_u32BaseLayerIndex = 0;
  s_s32OverlayLayerIndex = -1;
  s_u8SoundmeshUserDataAlpha = 255;
  H_DATABASE_bUpdateEverythingU32(FCID("CALT"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  log_me("[%d]%s: update CLMB to %d, CLMO to %d\n", __LINE__, __func__, static_cast<int>(s_u32BaseLayerIndex),
         static_cast<int>(s_s32OverlayLayerIndex));
  H_DATABASE_bUpdateEverythingU32(FCID("CLMB"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("CLMO"), -1, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("CLGB"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("CLGO"), -1, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  // The right side copies the left one, so this has to come after the left side's reset.
  s_u32BaseLayerIndexR = s_u32BaseLayerIndex.load();
  s_s32OverlayLayerIndexR = s_s32OverlayLayerIndex.load();
  s_u8SoundmeshUserDataAlphaR = s_u8SoundmeshUserDataAlpha.load();
  // The cache ids were kept for the layers just given up, so they are dropped along with the
  // indices.
  s_pBaseCacheID = nullptr;
  s_pOverlayCacheID = nullptr;
  H_DATABASE_bUpdateEverythingS32(FCID("CLRO"), -1, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("CLGR"), -1, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("CART"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  s_pBaseCacheIDR = nullptr;
  s_pOverlayCacheIDR = nullptr;
}
