/*
 * Renders one chart view into a 16-bit pixel array, going from the map directory through zoom,
 * view and window set-up to the layer walk. TEST_RENDER_vSetupEngine has to run first, because the
 * renderer relies on the palette, fonts and symbol tables it installs. Set-up errors, the end of
 * the walk and read escapes all leave through the same unpacking step, so the result has a
 * full-size picture in each of these cases. The layer callback goes through a file-level pointer,
 * which allows one render at a time.
 */
#include "support/chart_render.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/ch2/ch2_directory.h"
#include "engine/ch2/ch2_feature.h"
#include "engine/ch2/ch2_mapview.h"
#include "engine/ch2/ch2_read.h"
#include "engine/ch2/ch2_record.h"
#include "engine/gr/gr_fonts.h"
#include "engine/gr/gr_polyfill.h"
#include "engine/nv/nv_math.h"
#include "gfx/raster/color.h"

namespace {

constexpr SINT kMaxMaps = 64;
FONT s_fonts[6];
// Points at the running render's local copy of the callback and is null between renders. The
// window takes a plain function pointer, which cannot carry a std::function itself.
std::function<void(UCHAR)>* s_pOnLayer = nullptr;

void s_vLayerCallback(PLTK_WINDOWINFO*, UCHAR code) {
  if (s_pOnLayer != nullptr && *s_pOnLayer) (*s_pOnLayer)(code);
}

// Rounds down to a multiple of step, also below zero, where plain division would round towards
// zero: FloorTo(-1, 16384) is -16384 and FloorTo(20000, 16384) is 16384. step must be positive.
S64 FloorTo(S64 v, S64 step) { return v >= 0 ? v / step * step : -((-v + step - 1) / step) * step; }

}  // namespace

void TEST_RENDER_vSetupEngine(void) {
  // Without the chart task's palettes the map colours are the engine's 16 default colours.
  COLOR_vCopyColorTableSection(148, 148 + PL_MAP_COLOUR_FIRST, PL_MAP_COLOURS);
  // Palette index 0 is colour-table entry 148, which leaves 108 entries up to the table's entry
  // 255.
  gr_SetColorPalette(&gCOLOR_pcolColorTable[148], 256 - 148);
  // The order fixes the font slots: filler i fills the font added as number i.
  SINT (*const fillers[6])(FONT*) = {fnt_INIT_Vendor06x09,       fnt_INIT_Vendor06x11,       fnt_INIT_Vendor09x15,
                                     fnt_INIT_Vendor12x17_OldEy, fnt_INIT_Vendor12x21_OldEy, fnt_INIT_Vendor18x29_OldEy};
  for (int i = 0; i < 6; ++i) {
    fillers[i](&s_fonts[i]);
    gr_AddFont(&s_fonts[i], i);
  }
  plt_InstallPatternsAndBitmaps();
}

TEST_RenderResult TEST_RENDER_Render(const TEST_RenderRequest& rq) {
  TEST_RenderResult out;
  const SINT W = rq.width, H = rq.height;
  // Two 16-bit pixels share a word, and an odd width leaves half a word unused at the row's end: 5
  // pixels take 3 words.
  const SINT rowWords = (W + 1) / 2;
  std::vector<U32> words(static_cast<size_t>(rowWords) * H);
  auto finish = [&]() {
    out.pixels.resize(static_cast<size_t>(W) * H);
    for (SINT r = 0; r < H; ++r) {
      for (SINT x = 0; x < W; ++x) {
        // The even pixel is the low half of its word: x = 3 reads word 1 shifted right by 16.
        out.pixels[static_cast<size_t>(r) * W + x] = static_cast<U16>(words[static_cast<size_t>(r) * rowWords + x / 2] >> ((x & 1) * 16));
      }
    }
    return out;
  };
  const U16 background = gCOLOR_pcolColorTable[100];
  std::fill(words.begin(), words.end(), static_cast<U32>(background) | static_cast<U32>(background) << 16);
  auto pf = std::make_unique<GL_POLYFILL>();
  // Room for one bit per pixel, each row rounded up to whole words: 256 pixels take 8 words.
  std::vector<U32> mask(static_cast<size_t>((W + 31) / 32) * H);
  auto map = std::make_unique<MAPCONTEXT2>();
  try {
    std::vector<MAPHEADER2> headers(kMaxMaps);
    MAPDIRECTORY2 dir{0, kMaxMaps, headers.data()};
    ch2_ClearMapDirectory(&dir);
    const CHARTCONFIG2 config{0, FALSE, 0};
    SINT count = 0;
    ERRORCODE e = ch2_LoadMapDirectory(&config, &dir, &count);
    if (ENG_bIsError(e)) {
      out.result = e;
      return finish();
    }
    const POSITION centreDeg{rq.lat, rq.lon};
    POINT centreMM;
    e = nv_DegrToMeter(&centreDeg, &centreMM);
    if (ENG_bIsError(e)) {
      out.result = e;
      return finish();
    }
    SINT m = rq.map;
    // Searches for the first map that holds the centre. A map number given by the caller is
    // checked against the count alone, so its centre may lie outside the map.
    if (m < 0) {
      for (SINT i = 0; i < count && m < 0; ++i) {
        const MAPHEADER2& h = headers[i];
        if (ch2_CheckPointAgainstRectInMeter(centreMM.x, centreMM.y, h.slLeftInMercatorMeters, h.slBottomInMercatorMeters,
                                             h.slRightInMercatorMeters, h.slTopInMercatorMeters) == 0)
          m = i;
      }
    }
    if (m < 0 || m >= count) {
      out.result = CH2_OUTSIDE;
      return finish();
    }
    out.mapIndex = m;
    ch2_ClearMapHeader(map.get());
    ch2_ClearMapZoom(map.get());
    ch2_ClearMapView(map.get());
    ch2_ClearChartView(map.get());
    ch2_SetMapHeader(map.get(), &headers[m]);
    map->sVideoSize = {W, H};
    e = ch2_CalcMapZoom(map.get(), rq.power, W, H);
    if (ENG_bIsError(e)) {
      out.result = e;
      return finish();
    }
    POINT centreAbs;
    e = ch2_MeterToPixel(map.get(), &centreMM, &centreAbs);
    if (ENG_bIsError(e)) {
      out.result = e;
      return finish();
    }
    // Bounded because it serves as a shift count below.
    const SINT s = std::clamp(map->sMapZoom.iScaling, 0, 30);
    MAPVIEW2& v = map->sMapView;
    // Half a bitmap left of the centre, rounded down to a multiple of 2^14. With W = 256, s = 14
    // and centreAbs.x = 3000000, 3000000 - 2097152 = 902848 becomes 901120. The 64-bit arithmetic
    // keeps the subtraction from overflowing before clamp32 narrows it.
    const S64 ox = FloorTo(static_cast<S64>(centreAbs.x) - (static_cast<S64>(W / 2) << s), S64{1} << 14);
    const S64 oy = FloorTo(static_cast<S64>(centreAbs.y) - (static_cast<S64>(H / 2) << s), S64{1} << 14);
    auto clamp32 = [](S64 x) { return static_cast<S32>(std::clamp<S64>(x, INT32_MIN, INT32_MAX)); };
    v.sPointScreenOrg = {clamp32(ox), clamp32(oy)};
    v.sPointLeftBottom = v.sPointScreenOrg;
    v.sPointRightTop = {clamp32(ox + map->sMapZoom.slGCSizeX), clamp32(oy + map->sMapZoom.slGCSizeY)};
    v.sPointMiddle = {clamp32(ox + map->sMapZoom.slGCSizeX / 2), clamp32(oy + map->sMapZoom.slGCSizeY / 2)};
    e = ch2_PixelToMeter(map.get(), &v.sPointLeftBottom, &v.sLeftBottomInMM);
    if (!ENG_bIsError(e)) e = ch2_PixelToMeter(map.get(), &v.sPointRightTop, &v.sRightTopInMM);
    if (ENG_bIsError(e)) {
      out.result = e;
      return finish();
    }
    v.fRange = static_cast<float>(map->sMapZoom.fEle * map->sMapHeader.fMinField * CH2_RANGE_FACTOR);
    ch2_CalcChartView(map.get());
    e = ch2_CountLayers(map.get());
    if (ENG_bIsError(e)) {
      out.result = e;
      return finish();
    }
    out.viewLeftBottom = v.sLeftBottomInMM;
    out.viewRightTop = v.sRightTopInMM;
    out.range = v.fRange;
    out.zoomLevel = map->sChartView.iZoomLevel;

    GR_CONTEXT gc;
    gr_InitGC(&gc, PIXELDIM{W, H}, words.data());
    GP_ROTCONTEXT rot;
    gr_ResetRotationContext(&rot);
    gr_SetRotationAngle(&rot, rq.rotate);
    // Rounding the origin moves the centre off the bitmap's middle, so it is worked out again and
    // not taken as W / 2. With s = 10 in the example above, the origin is 2867200 and the centre
    // lands at pixel 129, not 128.
    POINT centre{clamp32((static_cast<S64>(centreAbs.x) - ox) >> s), clamp32((static_cast<S64>(centreAbs.y) - oy) >> s)};
    PLTK_WINDOWINFO info;
    pltr_InitWL(&info, &gc, &rot, &centre, &centre);
    std::function<void(UCHAR)> onLayer = rq.onLayer;
    s_pOnLayer = &onLayer;
    info.LayerCodeCallback = s_vLayerCallback;
    info.pCheckpointFunction = rq.checkpoint;
    // One list is enough to choose mode 3; the other may then be null.
    if (rq.groupLists != nullptr || rq.layerLists != nullptr) {
      plt_SetLayerOnOff(&info, map.get(), 3, rq.groupLists, rq.layerLists);
    } else {
      plt_SetLayerOnOff(&info, map.get(), 2, nullptr, nullptr);
    }
    e = gr_PolyFillInit(pf.get(), PIXELDIM{W, H}, mask.data());
    if (ENG_bIsError(e)) {
      out.result = e;
      s_pOnLayer = nullptr;
      return finish();
    }
    pf->inversefillmask = nullptr;
    PLT_CONSTDBASE settings;
    std::memset(&settings, 0, sizeof settings);
    settings.DepthUnit = rq.units;
    // Clamped before narrowing, since 300 would otherwise wrap to 44.
    settings.ucDepthContour = static_cast<UCHAR>(std::clamp(rq.contour, 0, 255));
    settings.ucSafetyContour = static_cast<UCHAR>(std::clamp(rq.safety, 0, 255));
    settings.pRotateInfo = &rot;
    settings.pPolyFillDescr = pf.get();
    settings.LightSectorsOn = PL_TOGGLE_ON;
    settings.OldEyesOn = rq.oldEyes ? PL_TOGGLE_ON : PL_TOGGLE_OFF;
    settings.PresentationType = rq.international ? PL_TOGGLE_INT : PL_TOGGLE_US;
    settings.PortogueseSeabedAreaOn = PL_TOGGLE_ON;
    settings.DispMode = rq.night ? PL_DISPMODE_NIGHT : PL_DISPMODE_DAY;
    settings.ChartDetail = rq.detail;
    settings.APViewType = AP_VIEW_NONE;
    // The chart's texts, when it has any.
    auto texts = std::make_unique<RESOURCECONTEXT2>();
    SINT languages = 0;
    void* resources = nullptr;
    // Texts are optional: if a step fails or there are no languages, resources stays null and the
    // chart is drawn without them.
    if (ch2_LoadLanguageDirectory(0, texts.get(), &languages) == ENG_SUCCESS && languages > 0 &&
        ch2_LoadTextResourceTable(texts.get()) == ENG_SUCCESS)
      resources = texts.get();
    PL_DRAW_FLAGS flags{0, FALSE, FALSE};
    // The 1 starts the walk and each 0 continues it, with flags passed along from call to call.
    // The loop ends at the first code other than ENG_SUCCESS, so a completed walk also reports
    // such a code.
    e = pltr_DrawLayer(&info, map.get(), resources, &settings, 1, &flags);
    while (e == ENG_SUCCESS) e = pltr_DrawLayer(&info, map.get(), resources, &settings, 0, &flags);
    s_pOnLayer = nullptr;
    out.result = e;
  } catch (const CH2_READ_ESCAPE&) {
    // The callback's target was a local of the try block and is gone by now. Pixels drawn before
    // the escape are kept, and escaped tells this case from a walk that was stopped.
    s_pOnLayer = nullptr;
    out.escaped = true;
    out.result = PL_STOPPED;
  }
  return finish();
}
