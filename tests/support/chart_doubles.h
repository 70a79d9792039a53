// Recording doubles of the chart task's neighbours in other areas (through the area's table), the
// detailed render's trace, a fake millisecond clock, helpers that build chart tables by hand (map directories with their headers, best
// scales, select types and removable flags) the way the chart set-up fills them, and colours that
// make the chart decorations recognisable in a picture.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "chart/chart_seams.h"
#include "chart/render/t_chart_images.h"
#include "chart/task/t_chart_render.h"
#include "chart/task/t_chart_types.h"
#include "engine/ch2/ch2_directory.h"
#include "gfx/raster/g_buffers.h"
#include "support/chart_portrayal_fixture.h"
#include "support/chart_render.h"

struct CHART_RENDER_RECORD {
  CHART_TYPE eChartType;
  ERRORCODE eResult;
  BOOLEAN bComplete;
  S32 nChartScale;
};

struct CHART_DOUBLES {
  std::mutex lock;  // guards the records below when a test reads them from another thread
  U32 u32Millis = 1000;                 // the fake clock; L_CLOCK_Sleep moves it on
  std::vector<U32> waitTicks;           // L_SEMA_WaitTicks requests
  ERC ercWait = 0;                      // its answer (0 signalled, -1 time-out)
  std::function<void()> onWait;         // told with each such request, before it is answered
  std::map<S32, ERC> waitingTaskId;     // L_SEMA_GetWaitingTaskID answers by semaphore (-4 else)
  std::map<S32, S32> signals;           // L_SEMA_Signal requests by semaphore (each one signalled)
  S32 eView = 40;
  S32 eSplit = SPLIT_FULL_WINDOW;
  std::vector<std::string> calls;       // every recorded call by name
  std::vector<std::string> navErrors;   // English texts of the navigation errors shown
  S32 nClearErrors = 0;
  S32 nOverlays = 0;
  // The detailed render's trace (event and layer code, "progress 37"), and a function told with
  // each event while the render runs (it may read the render's view and image).
  std::vector<std::string> detailedTrace;
  std::function<void(const char* pcEvent, UCHAR layerCode)> onTrace;
  std::vector<CHART_RENDER_RECORD> renders;
  std::vector<std::pair<double, double>> liveCentres;
  std::vector<int> declutterScans;
  std::map<U32, POINT> waypoints;  // positions of waypoint slots
};

// Pictures the detailed render drew to the end of its callback chain since the doubles were
// installed (each gives one progress notice in its trace).
S32 CHART_DOUBLES_nPicturesDrawn(void);

// Installs the doubles (fresh records) and returns them.
CHART_DOUBLES& CHART_DOUBLES_vInstall(void);
CHART_DOUBLES& CHART_DOUBLES_Get(void);
void CHART_DOUBLES_vUninstall(void);
// How often a call was recorded.
S32 CHART_DOUBLES_nCalls(const char* name);
// How often a semaphore was signalled (the chart set-up ends with SEMA_CHART3D_SETUP).
S32 CHART_DOUBLES_nSignals(SEMA sema);

// A finished picture put into the chart image pool as the background render leaves one: the
// image's centre pixel shows centreMM, its map holds one pixel per metre, its pixels per 2^20 m
// are those of the scale (2^(32 - scale)), its path is the chart source's current one and every
// pixel has the colour. bOverzoom marks its map view over-zoomed. The pool must be set up
// (T_CHART_vInitImagePool); the image is the pool's newest.
struct CHART_POOL_PICTURE {
  POINT centreMM;
  S32 nScale;
  CHART_TYPE eType = CHART_TYPE_MAIN;
  COLOR colour = 0x2D6B;
  BOOLEAN bComplete = TRUE;
  BOOLEAN bOverzoom = FALSE;
  S32 nRotation = 0;
};
CHART_IMAGE* CHART_DOUBLES_pPoolPicture(const CHART_POOL_PICTURE& picture);
// An image's map set to one pixel per metre from (0, 0), unrotated (the rest of its context zero).
void CHART_DOUBLES_vOnePixelPerMetre(CHART_IMAGE* p);

// Opens a chart file of each type in the chart cache, chart id = position (the cache's files
// closed first), as the set-up does for the charts it finds; what the charts read comes from the
// chart reader's hooks.
void CHART_DOUBLES_vOpenChartFiles(const std::vector<CHART_FILETYPE>& types);

// The chart decorations' colours made recognisable while an object lives: the engine palette
// installed as the platform installs it (from entry 148), and the lat/lon grid's three engine
// entries, the map borders' engine entry and the scale bar's two line entries given colours no
// other drawing of the chart tests uses. The entries are put back at the end.
struct CHART_DECORATION_PIXELS {
  S32 grid = 0, borders = 0, scale = 0;
};
class CHART_DECORATION_COLOURS {
 public:
  CHART_DECORATION_COLOURS();
  ~CHART_DECORATION_COLOURS();
  // New colours for the next frame: pixels a frame copies from an earlier picture keep the
  // colours they were drawn in, so the counts below are of what is drawn after this call.
  void vNextFrame(void);
  // The pixels of each decoration in the rectangle of the bitmap (physical rows, ends included).
  CHART_DECORATION_PIXELS Count(const BITMAP* pBitmap, S32 left, S32 top, S32 right, S32 bottom) const;

 private:
  void vApply(void);
  COLOR m_saved[6] = {};
  COLOR m_colours[6] = {};
  U32 m_u32Frame = 0;
};

// Hand-made chart tables: one chart id with its maps. Header fields not given are those of a
// plain map (device id = chart id, grid 1024 x 1024 absolute pixels x 2^14, over-zoom 14).
struct CHART_TEST_MAP {
  S32 left, bottom, right, top;  // Mercator metres
  S32 bestScale;
  S32 resolutionX = 1024 << 14;
  S32 resolutionY = 1024 << 14;
};
// Layers for the first map of a chart of 2,048,000 m square around the origin (1024 grid units
// each way) seen at the origin (grid unit 512, 512): a contour line first, then a depth area and
// a land area over the view.
inline std::vector<TEST_PlLayer> CHART_TEST_ContourThenAreas(void) {
  TEST_PlLayer contour(37);
  contour.features.push_back(TEST_PlFeature{24, 43, 0x0F, {}, {{{500, 512}, {524, 512}}}});
  TEST_PlLayer depth(38);
  depth.features.push_back(TEST_PlFeature{32, 41, 0x0F, {}, {TEST_PL_Square(500, 500, 524, 524)}});
  TEST_PlLayer land(62);
  land.features.push_back(TEST_PlFeature{32, 74, 0x0F, {}, {TEST_PL_Square(510, 500, 524, 510)}});
  return {contour, depth, land};
}

class CHART_TEST_TABLES {
 public:
  // Adds chart id nChartId (the next one when -1) with its maps; returns the chart id.
  S32 nAddChart(const std::vector<CHART_TEST_MAP>& maps, BOOLEAN bRemovable = FALSE,
                CHART_SELECT_FILE_TYPE eSelectType = CHART_SELECT_AUTO, bool bResources = true,
                CHART_FILETYPE eFileType = CHART_FILETYPE_NV2);
  // Publishes the charts added so far (s_nNumCharts), opens a chart file of its type for each
  // (CHART_DOUBLES_vOpenChartFiles; not when the test has opened the charts' files itself) and
  // serves each as a few bytes whose layer walk ends at once.
  void vPublish(bool bOpenChartFiles = true);
  // After vPublish: chart 0 served with these layers (grid units of its first map, which is
  // pointed at them), for renders that walk layers (tests linking the portrayal fixture). The
  // map's smallest field is set so that a view of its centre at the scale has the range 16 (zoom
  // level 4, within the layers' features' levels 0 to 15); the engine is set up as the platform
  // sets it up (palette, fonts, symbols) for the portrayal of the layers.
  void vServeLayers(const std::vector<TEST_PlLayer>& layers, S32 nScale = 14) {
    TEST_RENDER_vSetupEngine();
    MAPHEADER2& h = m_charts.at(0)->headers.at(0);
    h.ulAddrOfTheFirstMapLayerRec = TEST_PL_WriteMap(layers).ulAddrOfTheFirstMapLayerRec;
    h.fMinField = 1.0f;
    MAPCONTEXT2 probe;
    T_CHART_vInitializeMapContext(&probe, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
    const POINT centre{static_cast<PIXEL>((S64{h.slLeftInMercatorMeters} + h.slRightInMercatorMeters) / 2),
                       static_cast<PIXEL>((S64{h.slBottomInMercatorMeters} + h.slTopInMercatorMeters) / 2)};
    POINT rel{};
    if (T_CHART_eChooseView(CHART_FILETYPE_NV2, nScale, &centre, &probe, &rel, 6, nullptr, nullptr, FALSE) == 0x80000000u &&
        probe.sMapView.fRange > 0) {
      h.fMinField = 16.0f / probe.sMapView.fRange;
    }
  }
  ~CHART_TEST_TABLES();

 private:
  struct Chart {
    MAPDIRECTORY2 directory{};
    std::vector<MAPHEADER2> headers;
    std::vector<SINT> best;
    RESOURCECONTEXT2* pResources = nullptr;
    CHART_FILETYPE eFileType = CHART_FILETYPE_NV2;
  };
  std::vector<std::unique_ptr<Chart>> m_charts;
};
