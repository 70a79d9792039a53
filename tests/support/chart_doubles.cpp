// Recording doubles of the chart task's neighbours.
#include "support/chart_doubles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "chart/render/t_chart_detailed.h"
#include "chart/render/t_chart_images.h"
#include "chart/task/t_chart.h"
#include "chart/task/t_chart_render.h"
#include "chart/sources/u_chart_cache.h"
#include "chart/sources/u_chart_generic.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "core/service/l_sema.h"
#include "engine/gr/gr_context.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/raster/g_pixel.h"
#include "board/host/hostfs.h"
#include "support/chart_memory.h"
#include "support/chart_seams_table.h"
#include "unit/startup/main_start.h"

namespace {

// The one recorder that the doubles share, since the seams are plain functions without a context
// argument. It is created by CHART_DOUBLES_vInstall, so D() must not be called before the first
// install.
CHART_DOUBLES* s_pDoubles = nullptr;

CHART_DOUBLES& D(void) { return *s_pDoubles; }
// Takes the recorder's lock itself. The mutex is not recursive, so a double must not call this
// while holding it.
void Rec(const char* name) {
  std::lock_guard<std::mutex> guard(D().lock);
  D().calls.emplace_back(name);
}

enum class Panes { NONE, WHOLE, BOTH, RIGHT, LEFT };
// Sorts view numbers by where they show a chart: the whole screen, both halves, or one half. An
// unlisted number has no chart, and the view predicates below all follow from this table or from
// PlusChart.
Panes PanesOf(S32 v) {
  switch (v) {
    case 40: case 41: case 75: return Panes::WHOLE;
    case 46: case 78: return Panes::BOTH;
    case 47: case 52: case 53: case 55: return Panes::RIGHT;
    case 50: case 56: case 57: case 58: case 59: case 61: return Panes::LEFT;
    default: return Panes::NONE;
  }
}
// -3 means "whatever is current" and is replaced by the view the test has set; Split does the same
// for the split window. The predicates must translate before comparing, or -3 would match no view.
S32 View(S32 v) { return v == -3 ? D().eView : v; }
S32 Split(S32 s) { return s == -3 ? D().eSplit : s; }
// View 46 is true for either split, while 47 is true only with the right window and 50 only with
// the left.
bool ChartPane(S32 v, S32 s) {
  switch (PanesOf(v)) {
    case Panes::WHOLE: case Panes::BOTH: return true;
    case Panes::RIGHT: return s == SPLIT_RIGHT_WINDOW;
    case Panes::LEFT: return s == SPLIT_LEFT_WINDOW;
    default: return false;
  }
}
// Not the same set as the left-pane views: 50 and 57 have their chart on the left but are not
// counted here.
bool PlusChart(S32 v) { return v == 46 || v == 78 || v == 56 || v == 58 || v == 59 || v == 61; }

// Time stands still unless a test sets it or Sleep moves it, so timeouts can be tested without
// waiting.
U64 Millis(void) { return D().u32Millis; }
// A sleep moves the fake clock on by its ticks (milliseconds) and returns at once.
void Sleep(U32 ticks) {
  std::lock_guard<std::mutex> guard(D().lock);
  D().u32Millis += ticks;
}
// Counted, then signalled: the semaphores keep working.
ERC Signal(SEMA sema) {
  {
    // The inner block gives the lock back before the real signal, so a task woken by it can record
    // at once.
    std::lock_guard<std::mutex> guard(D().lock);
    D().signals[static_cast<S32>(sema)]++;
  }
  return L_SEMA_Signal(sema);
}
// Does not wait at all: it notes the requested ticks and returns the result the test chose. onWait
// runs before the lock is taken, so the callback may itself call functions that lock the recorder.
ERC WaitTicks(SEMA, U32 ticks) {
  if (D().onWait) D().onWait();
  std::lock_guard<std::mutex> guard(D().lock);
  D().waitTicks.push_back(ticks);
  return D().ercWait;
}
ERC WaitingTaskId(SEMA sema) {
  // A semaphore the test has not entered in the map answers -4.
  auto it = D().waitingTaskId.find(static_cast<S32>(sema));
  return it != D().waitingTaskId.end() ? it->second : -4;
}
LAYER_ID CurrentView(void) { return static_cast<LAYER_ID>(D().eView); }
SPLIT_WINDOW_TYPE CurrentSplit(void) { return static_cast<SPLIT_WINDOW_TYPE>(D().eSplit); }
BOOLEAN IsMyChartView(LAYER_ID v, SPLIT_WINDOW_TYPE) { return PanesOf(View(v)) != Panes::NONE; }
BOOLEAN IsMyChartMainView(S32 v, S32 s) {
  v = View(v);
  s = Split(s);
  // With a chart in both halves, only the right one is the main view: 46 with the left split is
  // FALSE here, though IsChartCursor answers TRUE for it.
  if (PanesOf(v) == Panes::BOTH) return s == SPLIT_RIGHT_WINDOW;
  return ChartPane(v, s);
}
BOOLEAN IsPlusChart(S32 v) { return PlusChart(View(v)); }
BOOLEAN IsPlusChartLeft(S32 v, S32 s) { return PlusChart(View(v)) && Split(s) == SPLIT_LEFT_WINDOW; }
BOOLEAN IsChartCursor(S32 v, S32 s) { return ChartPane(View(v), Split(s)); }
BOOLEAN IsSonarCursor(S32, S32) { return FALSE; }
void SetNavError(DB_TEXT_TABLE pText) {
  // A null table or a null first text is still recorded, as an empty string, so the number of
  // entries equals the number of calls.
  std::lock_guard<std::mutex> guard(D().lock);
  D().navErrors.emplace_back(pText != nullptr && pText[0] != nullptr ? pText[0] : "");
}
void ClearNavError(void) { D().nClearErrors++; }
void RegisterDetail(void) { Rec("T_NAV_vRegisterChartDetailMenuItem"); }
void DeclutterScan(int e) {
  std::lock_guard<std::mutex> guard(D().lock);
  D().declutterScans.push_back(e);
}
void WaypointPoint(U32 u32Index, POINT* pPoint) {
  // An index the test has not supplied leaves the caller's point untouched.
  auto it = D().waypoints.find(u32Index);
  if (it != D().waypoints.end() && pPoint != nullptr) *pPoint = it->second;
}
void MotorCardOpen(void) { Rec("T_NAV_VECTRO_vOnShoalcraftCardOpen"); }
// The overlay draws a cross of white pixels at the chart centre pixel.
void Overlay(NAV_VIEW_INFO* pNVI, BOOLEAN, BOOLEAN) {
  // Counted before the null checks, so a call without a bitmap still shows up in the count.
  D().nOverlays++;
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  // Each arm reaches three pixels from the centre, which makes the cross seven pixels wide and
  // high.
  for (S32 d = -3; d <= 3; d++) {
    G_PIXEL_vPut(pNVI->pBitmap, pNVI->CenterOffset.x + d, pNVI->CenterOffset.y, 0xFFFF);
    G_PIXEL_vPut(pNVI->pBitmap, pNVI->CenterOffset.x, pNVI->CenterOffset.y + d, 0xFFFF);
  }
}
BOOLEAN Recording(void) { return FALSE; }
void LiveCentre(double lat, double lon) {
  std::lock_guard<std::mutex> guard(D().lock);
  D().liveCentres.emplace_back(lat, lon);
}
// The detailed render's trace: recorded, then told to the test.
void Trace(const char* pcEvent, UCHAR code) {
  {
    std::lock_guard<std::mutex> guard(D().lock);
    // The entry is the event, a space and the code as a decimal number.
    // CHART_DOUBLES_nPicturesDrawn searches for this form, so the two must change together.
    D().detailedTrace.push_back(std::string(pcEvent) + " " + std::to_string(code));
  }
  // Called after the lock is released, so the test's callback can query the recorder without
  // deadlock.
  if (D().onTrace) D().onTrace(pcEvent, code);
}
void OverlayInProgress(int) {}
void LayerType(U32) {}
CARD_PRESENT CardType(U32) { return NO_CARD_PRESENT; }
void RenderDone(CHART_TYPE t, ERRORCODE e, BOOLEAN c, S32 s, U32) {
  std::lock_guard<std::mutex> guard(D().lock);
  D().renders.push_back({t, e, c, s});
}

// The neighbours in other areas.
void s_vSetNeighbours(CHART_SEAMS& t) {
  // Replaces just the entries named here; the rest of the table keeps what it held.
  t.L_CLOCK_qwGetTimeInMillis = Millis;
  t.L_CLOCK_Sleep = Sleep;
  t.L_SEMA_Signal = Signal;
  t.L_SEMA_WaitTicks = WaitTicks;
  t.L_SEMA_GetWaitingTaskID = WaitingTaskId;
  t.U_VIEW_eCurrentView = CurrentView;
  t.U_VIEW_eCurrentSplit = CurrentSplit;
  t.T_NAV_bIsMyChartView = IsMyChartView;
  t.T_NAV_bIsMyChartMainView = IsMyChartMainView;
  t.T_NAV_bIsMyChartPlusChartView = IsPlusChart;
  t.T_NAV_bIsMyChartPlusChartLeftView = IsPlusChartLeft;
  t.T_NAV_bIsMyChartCursorView = IsChartCursor;
  t.T_N_HISTORY_bIsMyCursorView = IsSonarCursor;
  t.T_NAV_vSetNavUIError = SetNavError;
  t.T_NAV_vClearNavUIError = ClearNavError;
  t.T_NAV_vRegisterChartDetailMenuItem = RegisterDetail;
  t.T_NAV_TWR_vDeclutterWaypointsScan = DeclutterScan;
  t.T_NAV_vCopyWaypointPoint = WaypointPoint;
  t.T_NAV_VECTRO_vOnShoalcraftCardOpen = MotorCardOpen;
  t.T_NAV_vDrawChartOverlay = Overlay;
  t.U_LIVEMAPPER_bIsRecordingOn = Recording;
  t.U_LIVEMAPPER_vUpdateChartCenterPosition = LiveCentre;
  t.SetOverlayInProgressSF = OverlayInProgress;
  t.ClSetLayerType = LayerType;
  t.DD_SD_eReadCardType = CardType;
}

}  // namespace

CHART_DOUBLES& CHART_DOUBLES_vInstall(void) {
  // Each install starts with empty records and frees the previous recorder, so a reference kept
  // from an earlier install is no longer valid.
  delete s_pDoubles;
  s_pDoubles = new CHART_DOUBLES();
  // The chart source of the task's tests: the vendor charts, no lake card open.
  U_CHART_GENERIC_vResetForTest();
  U_CHART_GENERIC_vSetChartSourceVendor();
  // The test's thread sets up and renders as the chart task does: it reads chart files.
  U_CHART_CACHE_vRegisterReaderThread();
  T_CHART_DETAILED_vSetTrace(Trace);
  // The table is edited first and then applied as a whole.
  s_vSetNeighbours(TEST_CHART_Seams());
  TEST_CHART_vApplySeams();
  T_CHART_vSetRenderObserver(RenderDone);
  return *s_pDoubles;
}

CHART_DOUBLES& CHART_DOUBLES_Get(void) { return D(); }

// Unhooks the observer, the trace and the seams but keeps the recorder, so a test can still read
// its records until the next install.
void CHART_DOUBLES_vUninstall(void) {
  T_CHART_vSetRenderObserver(nullptr);
  T_CHART_DETAILED_vSetTrace(nullptr);
  TEST_CHART_vResetSeams();
}

S32 CHART_DOUBLES_nSignals(SEMA sema) {
  std::lock_guard<std::mutex> guard(D().lock);
  // Looked up with find, so asking about a semaphore that was never signalled gives 0 and adds no
  // entry.
  auto it = D().signals.find(static_cast<S32>(sema));
  return it != D().signals.end() ? it->second : 0;
}

S32 CHART_DOUBLES_nPicturesDrawn(void) {
  std::lock_guard<std::mutex> guard(D().lock);
  S32 n = 0;
  // rfind with position 0 is a prefix test: each trace entry that starts with "progress " counts
  // as one picture.
  for (const std::string& e : D().detailedTrace) n += e.rfind("progress ", 0) == 0 ? 1 : 0;
  return n;
}

S32 CHART_DOUBLES_nCalls(const char* name) {
  std::lock_guard<std::mutex> guard(D().lock);
  S32 n = 0;
  for (const std::string& c : D().calls) n += c == name ? 1 : 0;
  return n;
}

// Clearing the context leaves the left and bottom edges at 0, so the extent is 1,000,000 metres
// each way over a resolution of 1,000,000, which is a ratio of one.
void CHART_DOUBLES_vOnePixelPerMetre(CHART_IMAGE* p) {
  std::memset(&p->MapContext, 0, sizeof p->MapContext);
  MAPHEADER2& h = p->MapContext.sMapHeader;
  h.slRightInMercatorMeters = 1000000;
  h.slTopInMercatorMeters = 1000000;
  h.slResolutionX = 1000000;
  h.slResolutionY = 1000000;
  gr_ResetRotationContext(&p->RotContext);
}

CHART_IMAGE* CHART_DOUBLES_pPoolPicture(const CHART_POOL_PICTURE& picture) {
  CHART_IMAGE* p = T_CHART_pTakeChartImage();
  // An empty pool ends the whole test run with a message, as no caller could go on without a
  // picture.
  if (p == nullptr) {
    std::fprintf(stderr, "chart doubles: the image pool is not set up\n");
    std::abort();
  }
  // Held until every field and the bitmap are filled in, so a thread that takes this lock does not
  // meet a half-made picture.
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  CHART_DOUBLES_vOnePixelPerMetre(p);
  p->MapContext.sChartView.iScaling = picture.bOverzoom ? -1 : 0;
  p->ptCenterRel = picture.centreMM;
  p->nChartScale = picture.nScale;
  p->nChartRotation = picture.nRotation;
  // Computes 2 to the power 32 - scale in 64 bits: scale 22 gives 1024 and 32 gives 1. Scale 1
  // would give 2147483648, one more than S32 holds, and is capped. Scales outside 1 to 32 give 1
  // and never reach the shift.
  p->nPixelsPerMMM = picture.nScale >= 1 && picture.nScale <= 32
                         ? static_cast<S32>(std::min<S64>(S64{1} << (32 - picture.nScale), INT32_MAX))
                         : 1;
  p->nSuitability = 0;
  p->bRenderComplete = picture.bComplete;
  p->bChartView = TRUE;
  char acPath[9] = {};
  U_CHART_GENERIC_vGetCurrentPathName(acPath);
  std::memcpy(p->PathID, acPath, sizeof p->PathID);
  p->SoundmeshTransparency = 0;
  p->Chart_Type = static_cast<U8>(picture.eType);
  p->s32SfsSequenceNo = 0;
  p->dRavickScaleAdjustment = 1.0;
  G_BMP_vSet(p->pBitmap, picture.colour);
  L_MUTEX_Unlock(RES_CHART_IMAGES);
  return p;
}

// Each file's position in the list has to become its chart id. All files are closed first so that
// numbering starts again, and an id other than the position aborts, because the tests' tables are
// indexed by it.
void CHART_DOUBLES_vOpenChartFiles(const std::vector<CHART_FILETYPE>& types) {
  U_CHART_CACHE_vCloseAllChartFiles();
  for (size_t i = 0; i < types.size(); i++) {
    const std::string path = "/usr/tolvin/testcharts/C" + std::to_string(i) + ".NV2";
    char host[4096];
    bool bWritten = HOSTFS_bResolve(path.c_str(), host, sizeof host) == TRUE;
    if (bWritten) {
      std::error_code error;
      std::filesystem::create_directories(std::filesystem::path(host).parent_path(), error);
      std::ofstream out(host, std::ios::binary | std::ios::trunc);
      out << std::string(64, '\0');
      bWritten = static_cast<bool>(out);
    }
    if (!bWritten || U_CHART_CACHE_u32OpenChartFile(DEVICE_MOVINAND, path.c_str(), types[i]) != i) {
      std::fprintf(stderr, "chart doubles: chart file %s not opened as chart id %zu\n", path.c_str(), i);
      std::abort();
    }
  }
}

namespace {

// The engine's palette starts at this entry of the colour table, so engine entry 16 is table entry
// 164 and 24 is 172.
constexpr U32 ENGINE_FIRST = 148;
// Table entries: the grid's engine entries 16, 17, 18, the borders' 24, the scale bar's 104, 105.
constexpr U32 DECORATION_ENTRIES[6] = {ENGINE_FIRST + 16, ENGINE_FIRST + 17, ENGINE_FIRST + 18, ENGINE_FIRST + 24, 104, 105};
// Six different values, in the order of DECORATION_ENTRIES, so that a pixel's colour alone tells
// which decoration drew it.
constexpr COLOR DECORATION_COLOURS[6] = {0x1357, 0x2468, 0x369B, 0x4A5D, 0x6B7E, 0x7C8F};

}  // namespace

CHART_DECORATION_COLOURS::CHART_DECORATION_COLOURS() {
  // The old colours are read before vApply overwrites them; the destructor puts them back.
  for (int i = 0; i < 6; i++) m_saved[i] = COLOR_colEntry(DECORATION_ENTRIES[i]);
  vApply();
  gr_SetColorPalette(&gCOLOR_pcolColorTable[ENGINE_FIRST], 256 - ENGINE_FIRST);
}

CHART_DECORATION_COLOURS::~CHART_DECORATION_COLOURS() {
  for (int i = 0; i < 6; i++) COLOR_vSetColorTableSection(DECORATION_ENTRIES[i], 1, &m_saved[i]);
}

void CHART_DECORATION_COLOURS::vApply(void) {
  // Each frame moves every colour on by 0x20 (a step of green), never onto another one's.
  for (int i = 0; i < 6; i++) {
    // In frame 3 the first colour is 0x1357 + 0x60 = 0x13B7. The sequence starts over after 16
    // frames.
    m_colours[i] = static_cast<COLOR>(DECORATION_COLOURS[i] + 0x20 * (m_u32Frame % 16));
    COLOR_vSetColorTableSection(DECORATION_ENTRIES[i], 1, &m_colours[i]);
  }
}

void CHART_DECORATION_COLOURS::vNextFrame(void) {
  m_u32Frame++;
  vApply();
}

// Both corners are included, so left equal to right still checks one column, and a right below
// left counts nothing.
CHART_DECORATION_PIXELS CHART_DECORATION_COLOURS::Count(const BITMAP* pBitmap, S32 left, S32 top, S32 right,
                                                        S32 bottom) const {
  CHART_DECORATION_PIXELS n;
  for (S32 y = top; y <= bottom; y++) {
    for (S32 x = left; x <= right; x++) {
      const COLOR c = G_PIXEL_colorGetPhysicalPixel(pBitmap, x, y);
      // A colour that is not found gives index 6, which none of the branches takes. The ranges
      // rely on the array order: 0 to 2 grid, 3 borders, 4 and 5 scale bar.
      const long i = std::find(std::begin(m_colours), std::end(m_colours), c) - std::begin(m_colours);
      if (i < 3) n.grid++;
      else if (i == 3) n.borders++;
      else if (i < 6) n.scale++;
    }
  }
  return n;
}

// Fills the chart task's global tables for the next free id but leaves the chart count alone, so
// the chart is not counted until vPublish.
S32 CHART_TEST_TABLES::nAddChart(const std::vector<CHART_TEST_MAP>& maps, BOOLEAN bRemovable,
                                 CHART_SELECT_FILE_TYPE eSelectType, bool bResources, CHART_FILETYPE eFileType) {
  const S32 id = static_cast<S32>(m_charts.size());
  auto chart = std::make_unique<Chart>();
  chart->eFileType = eFileType;
  for (size_t j = 0; j < maps.size(); j++) {
    const CHART_TEST_MAP& m = maps[j];
    MAPHEADER2 h{};
    h.iChartDeviceId = id;
    h.iMapId = static_cast<SINT>(j);
    h.iMaxScale = 40;
    h.slLeftInMercatorMeters = m.left;
    h.slBottomInMercatorMeters = m.bottom;
    h.slRightInMercatorMeters = m.right;
    h.slTopInMercatorMeters = m.top;
    h.slResolutionX = m.resolutionX;
    h.slResolutionY = m.resolutionY;
    h.sEnvLim.iMaxScale = 30;
    h.sEnvLim.iMaxOvz = 14;
    chart->headers.push_back(h);
    chart->best.push_back(m.bestScale);
  }
  chart->directory.iNumOfMaps = static_cast<SINT>(maps.size());
  chart->directory.iMaxMaps = static_cast<SINT>(maps.size());
  // Taken after the loop, since push_back may move the headers. The chart lives on the heap, so
  // these pointers stay valid when m_charts grows.
  chart->directory.sMapHeader = chart->headers.data();
  if (bResources) {
    // Owned by this object and deleted in its destructor.
    chart->pResources = new RESOURCECONTEXT2();
    chart->pResources->iChartDeviceId = id;
  }
  s_MapDirectory[id] = &chart->directory;
  s_nBestChartScale[id] = chart->best.data();
  s_pResourceContext[id] = chart->pResources;
  s_eMapwrightFileType[id] = eSelectType;
  s_bChartDeviceIsRemovable[id] = bRemovable;
  m_charts.push_back(std::move(chart));
  return id;
}

void CHART_TEST_TABLES::vPublish(bool bOpenChartFiles) {
  TEST_CHART_vInstall();
  if (bOpenChartFiles) {
    std::vector<CHART_FILETYPE> types;
    // Opened in the order the charts were added, so file ids and table ids agree.
    for (const std::unique_ptr<Chart>& chart : m_charts) types.push_back(chart->eFileType);
    CHART_DOUBLES_vOpenChartFiles(types);
  }
  for (size_t i = 0; i < m_charts.size(); i++) TEST_CHART_vSetChart(static_cast<SINT>(i), std::vector<U8>(64, 0));
  // The count is stored last, once the files and chart bytes behind every id are in place.
  s_nNumCharts.store(static_cast<S32>(m_charts.size()));
}

CHART_TEST_TABLES::~CHART_TEST_TABLES() {
  // The reverse of publishing: the count drops to 0 first, then the files are closed and the table
  // pointers cleared. The charts they point to are freed only after this body, when m_charts is
  // destroyed.
  s_nNumCharts.store(0);
  U_CHART_CACHE_vCloseAllChartFiles();
  for (size_t i = 0; i < m_charts.size(); i++) {
    s_MapDirectory[i] = nullptr;
    s_nBestChartScale[i] = nullptr;
    s_pResourceContext[i] = nullptr;
    s_bChartDeviceIsRemovable[i] = FALSE;
    s_eMapwrightFileType[i] = CHART_SELECT_AUTO;
    delete m_charts[i]->pResources;
  }
  TEST_CHART_vUninstall();
}
