// chartshot: the chart area alone on a board folder. Brings up the service layer, the data store,
// the colour table and the engine palette as the platform set-up makes them, starts the chart
// task, plays the navigation task's items for a boat position, sends the run state, waits for
// the main pane's image (at most 5 s), draws every chart pane of the view twice on a black
// 1024 x 600 frame and writes it as an RGB PNG. Prints one line per pane, per state text drawn
// and per background render.
//
//   chartshot [--card0 DIR] [--card1 DIR] --at LAT,LON [--heading DEG] [--speed MPS] [--scale S]
//             [--orientation N] [--offset EAST,NORTH] [--vessel-offset MPS] [--cursor LAT,LON]
//             [--view V] [--board DIR] [--item ID=VALUE]... [--popup X0,Y0,X1,Y1] OUT.png
//   chartshot --list [--card0 DIR] [--card1 DIR] [--at LAT,LON] [--scale S] [--board DIR]
//
// --list types the slots and runs the chart set-up on its own thread (playing the navigation
// task's answer to "CSLR"), then prints per slot "slot K type CSL name CCHA", per chart list
// entry "chart ENTRY ID FILE type T unit N removable 0|1 select S maps N best B0,B1,...", per
// open chart file "companion ID nv2 ID bp2 ID psg ID pp ID ap ID", "source IPCS ipen 0|1",
// and with --at the chart choice there: "choose RESULT chart ID map ID". Before the set-up it plays
// the navigation task's rebuild of the chart-select list (with --at the boat stands there) and
// afterwards prints "layer INDEX CACHEID CARDTYPE GROUP PRIORITY TYPE LAKE|DESCRIPTOR|PATH",
// "partial INDEX ID", "duplicate INDEX ID VERSION", "closest BASE OVERLAY", "choice CLMB CLMO
// CLRO", "lake INDEX NAME|COUNTY|LAT|LON|SCALE|HIDEF" and "sfslake INDEX NAME|PATH|FOLDER".
//
// --select base|overlay (with OUT.png) opens the chart-select panels as the menu entries do once
// the charts are set up, prints "row lake K NAME LAYERS" and "row layer K INDEX DESCRIPTOR",
// plays each --key up|down|left|right|exit in order (printing the rows and "choice CLMB CLMO
// CLRO" after them) and draws the panels over the panes.
//
// --basemap-update SLOT runs the chart task's base-map update from the card of the slot and
// prints "basemap RESULT progress PERCENT" (status 1 when the update failed). --flash DIR copies
// the files and folders of DIR into the board's "/usr/tolvin/" first. --fake-libraries installs the test
// fakes of the lake-chart and vector-tile libraries, with one chart-select layer per slot whose
// card holds "Shoalcft" in the chart source's layer list (cache id "<slot>AA", as the set-up gives
// a slot's first layer).
//
// --view 44 draws the bird's-eye view through the 3D chart's layer callback ("SNBS" 18 unless
// given with --item) and prints "highway IBCX x IBCY y IBEO e IBPM ppm IBCR right"; --view 47
// draws the chart + bird's-eye view (the bird's-eye view in the left pane of the "SZCB" split).
// Both start the 3D chart task after the chart task ("SP3E" and "SP3O" TRUE, "SPVT" 1 unless
// given with --item; "SP3E" 0 leaves the task out) and send it the run state; when a dataset on
// the cards covers the view centre they wait (at most 90 s) for a frame that completes the
// picture, hold it (the task's freeze), draw the pane through the layer and put the 3D picture
// under the key pixels as the display's screen dump does. Lines: "3d dataset PATH origin X Y
// tiles N" per dataset opened, "3d frame K drawn D loaded TILE complete 0|1" per frame up to the
// complete one, then from the last frame's copies "3d view cx CX cy CY ox OX oy OY heading H eye
// E width W height H centre C tile T water WF" and "3d combine M00 ... M33" (the renderer's
// combined matrix, row by row); "3d none" when no dataset covers the view (the perspective chart
// is drawn) and "3d none (no OpenGL ES)" without a graphics context.
// --popup X0,Y0,X1,Y1 shows the chart in a popup window instead of the panes: the window's clip
// left, bottom, right and top (y up); the chart task renders the popup ("INCN", 16 unless given
// with --item) and the popup is drawn twice at --at, then "view popup ..." is printed.
// --item writes a 32-bit data-store item (a setting such as "SCLG" or "SCMB") before the chart
// task starts; the run state "CCST" is the normal run's 3 unless an --item gives it.
// --nav loads the navigation store of the board folder ("/usr/tolvin/wpts", "routes", "tracks",
// "rovelos" and the current-track journal "cr_track") with the store's own start-up load before
// the panes are drawn, and prints, in drawing order, one line per navigation overlay item of the
// last round ("overlay track INDEX style S colour C points N drawn D", "overlay current ...",
// "overlay rovelo INDEX points N shown 0|1", "overlay boat X Y symbol NAME sector S" or
// "overlay boat off", "overlay projection MODE X Y", "overlay mark I X Y TIME DISTANCE",
// "overlay nup X Y TEXT"; pixels of the frame, y up). With --nav: --goto SLOT starts a go-to from
// the boat to the waypoint, --travel R [rev] travels saved route R (reversed), --target SLOT and
// --grid SLOT set the target rings' and the grid's waypoint ("SNGA" from --item), and --ais
// MMSI,LAT,LON,COG,SOG,TYPE[,CALLSIGN][,alarm][,age=S][,tcpa=M] puts a vessel into the NMEA task's
// AIS pool, heard S seconds before "IDTM" (noon unless given with --item; "SAIS" and "SLBL" on unless given).
// The visible-group table is rebuilt after the load as the waypoint timer does. The items then
// print "overlay waypoint SLOT X Y icon ICON label TEXT", "overlay flag SLOT X Y TEXT PLACE TX TY",
// "overlay rings SLOT X Y STEP", "overlay grid SLOT X Y STEP ANGLE", "overlay ringlabel K X Y TEXT",
// "overlay route current POINTS TARGET", "overlay route saved INDEX label TEXT",
// "overlay route popup INDEX", "overlay ais MMSI X Y family FAMILY variant V turn T label TEXT",
// "overlay aisline MMSI X Y", "overlay cpa MMSI X Y", "overlay ownvector X Y",
// "overlay limit drift|arrival|corridor X Y RADIUS", "overlay heading DEG X0 Y0 X1 Y1"; with
// --view 44 "highway post DIRECTION X Y LABEL" ("-" for a small post), "highway pin SLOT X Y
// start|end|plain", "highway ais MMSI X Y LABEL", "highway arrow INDEX X Y factor F".
// --scalebars prints the four scale-bar tables, one line per row:
// "scalebar km|nm-m|nm-ft|sm SCALE N1 N2 N3 UNIT METRES", and nothing else.
// --info LAT,LON also starts the chart-info task and plays the info key with the cursor active
// at that point, waits until "Retrieving Data" is cleared (at most 10 s), prints "title TEXT",
// one "info INDEX INDENT LABEL|VALUE" per window line (8-bit texts as UTF-8) and "graph 0|1",
// and draws the window over the panes. With the base map as the chart source the window is its
// vector window: the lines of its entries (see s_bVectorInfo) and "icon ENTRY W H" per icon.
// --nearest port|tide|current starts the chart-info task and chooses "Nearest Port", "Nearest
// Tide Station" or "Nearest Current Station" of the "Chart Info" menu with the boat at --at;
// prints "note TEXT" for the note shown when nothing is found, else "cursor LAT LON" (the
// cursor moved onto the site, degrees to 5 places), then "menu TITLE|ENTRY|..." for a port
// menu it opened or the window's lines as --info prints them (and draws the window).
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "board/host/hostfs.h"
#include "board/host/png_dump.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/sources/u_chart_generic_basemap.h"
#include "core/store/fs_utils.h"
#include "support/chart_source_fakes.h"
#include "board/host/sd_slots.h"
#include "board/util/u_convert.h"
#include "chart/task/t_chart.h"
#include "chart/render/t_chart_pane.h"
#include "chart/render/t_chart_images.h"
#include "base/latin1_text.h"
#include "chart/info/chartinfo_verb.h"
#include "chart/info/t_chart_info.h"
#include "chart/info/t_nav_info_window.h"
#include "chart/task/t_chart_render.h"
#include "chart/task/t_chart_setup.h"
#include "chart/sources/u_chart_cache.h"
#include "chart/task/t_chart_select.h"
#include "chart/sources/u_chart_generic_lakes.h"
#include "chart/sources/u_chart_generic_select.h"
#include "chart/sources/u_sfs.h"
#include "chart/render/t_chart_popup.h"
#include "board/devices/dd_lcd.h"
#include "board/devices/dd_lcd_egl.h"
#include "board/devices/dd_sd.h"
#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/l_mem.h"
#include "unit/startup/main_start.h"
#include "engine/nv/nv_math.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/text/g_truetype.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_travel.h"
#include "gfx/view/t_view_frame.h"
#include "terrain/render/ts_display.h"
#include "terrain/t_chart_3d.h"
#include "terrain/t_chart_3d_frame.h"
#include "terrain/t_chart_3d_task.h"
#include "terrain/t_chart_3d_view.h"
#include "nav/manager/t_nav_group_visible.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "support/ais_pool_double.h"
#include "support/chart_seams_table.h"

namespace {

FILE* s_out = stdout;
std::mutex s_renderLock;
std::vector<std::string> s_renderLines;
bool s_bMainComplete = false;

const char* s_pcUsage =
    "usage: chartshot [--card0 DIR] [--card1 DIR] --at LAT,LON [--heading DEG] [--speed MPS] [--scale S] "
    "[--orientation N] [--offset EAST,NORTH] [--vessel-offset MPS] [--cursor LAT,LON] [--view V] [--board DIR] "
    "[--item ID=VALUE]... [--info LAT,LON] [--nearest port|tide|current] [--select base|overlay [--key up|down|left|right|exit]...] "
    "[--nav [--goto SLOT] [--travel R [rev]] [--target SLOT] [--grid SLOT] "
    "[--ais MMSI,LAT,LON,COG,SOG,TYPE[,CALLSIGN][,alarm][,age=S][,tcpa=M]]...] OUT.png\n       chartshot --list [--card0 DIR] [--card1 DIR] [--at LAT,LON] [--scale S] [--board DIR]"
    "\n       chartshot --scalebars"
    "\n       chartshot --basemap-update SLOT [--card0 DIR] [--card1 DIR] [--board DIR]"
    "\n       (each form also takes --flash DIR and --fake-libraries)";

int s_nUsage(void) {
  std::fprintf(stderr, "%s\n", s_pcUsage);
  return 2;
}

bool s_bPair(const char* text, double* a, double* b) {
  char* end = nullptr;
  *a = std::strtod(text, &end);
  if (end == text || *end != ',') return false;
  const char* second = end + 1;
  *b = std::strtod(second, &end);
  return end != second && *end == '\0' && std::isfinite(*a) && std::isfinite(*b);
}

bool s_bNumber(const char* text, double* v) {
  char* end = nullptr;
  *v = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(*v);
}

const char* s_pcType(CHART_TYPE e) {
  switch (e) {
    case CHART_TYPE_MAIN: return "main";
    case CHART_TYPE_LEFT: return "left";
    case CHART_TYPE_POPUP: return "popup";
    default: return "weather";
  }
}

const char* s_pcState(RENDERING_STATE e) {
  static const char* const names[] = {"SBS_NONE", "SBS_FAST_IN_PROGRESS", "SBS_FAST_COMPLETE",
                                      "SBS_PARTIAL_PLUS_FAST_IN_PROGRESS", "SBS_PARTIAL_PLUS_FAST_COMPLETE",
                                      "SBS_COMPLETE"};
  return e >= 0 && e <= 5 ? names[e] : "SBS_NONE";
}

void s_vRenderDone(CHART_TYPE eType, ERRORCODE eResult, BOOLEAN bComplete, S32 nScale, U32 u32Ms) {
  char line[160];
  std::snprintf(line, sizeof line, "render %s 0x%" PRIX32 " complete %d scale %d ms %u", s_pcType(eType),
                static_cast<uint32_t>(eResult), bComplete ? 1 : 0, static_cast<int>(nScale), static_cast<unsigned>(u32Ms));
  std::lock_guard<std::mutex> guard(s_renderLock);
  s_renderLines.emplace_back(line);
  if (eType == CHART_TYPE_MAIN && bComplete) s_bMainComplete = true;
  if (eType == CHART_TYPE_POPUP && bComplete) s_bMainComplete = true;  // the popup stands for the panes
}

void U(const char (&id)[5], U32 v) { H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES); }
void S(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
}
void F(const char (&id)[5], float v) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

struct PANE {
  SPLIT_WINDOW_TYPE eType;
  S32 left, right;
};

// The chart panes of a view: whole screen, both halves, or one half.
std::vector<PANE> s_panes(S32 view) {
  switch (view) {
    case 40: case 41: case 75: return {{SPLIT_FULL_WINDOW, 0, 1023}};
    case 46: case 78: return {{SPLIT_LEFT_WINDOW, 0, 511}, {SPLIT_RIGHT_WINDOW, 512, 1023}};
    case 47: case 52: case 53: case 55: return {{SPLIT_RIGHT_WINDOW, 512, 1023}};
    case 50: case 56: case 57: case 58: case 59: case 61: return {{SPLIT_LEFT_WINDOW, 0, 511}};
    default: return {};
  }
}

// ---- The 3D chart task (--view 44 and 47) -----------------------------------------------------
// Its reports, gathered on its thread and printed in order afterwards; the view centre that a
// dataset must cover.
std::mutex s_3dLock;
std::vector<std::string> s_3dLines;
POINT s_pt3dCentre{0, 0};
bool s_b3dDiscovered = false, s_b3dCovered = false, s_b3dComplete = false;
U32 s_u32Frames = 0;

void s_v3dDiscovered(U32 u32Datasets) {
  bool covered = false;
  for (U32 i = 0; i < u32Datasets; i++) {
    const CHART_3D_DIR_ENTRY* e = T_CHART_3D_psDataset(i);
    if (e == nullptr) continue;
    const BOX_BOUNDS& b = e->sChartBounds;
    covered = covered || (s_pt3dCentre.x > b.s32West && s_pt3dCentre.x < b.s32East && s_pt3dCentre.y > b.s32South &&
                          s_pt3dCentre.y < b.s32North);
  }
  std::lock_guard<std::mutex> guard(s_3dLock);
  s_b3dDiscovered = true;
  s_b3dCovered = covered;
}
void s_v3dDataset(const char* pcPath, POINT ptOrigin, S32 s32Tiles) {
  char line[400];
  std::snprintf(line, sizeof line, "3d dataset %s origin %d %d tiles %d", pcPath != nullptr ? pcPath : "-", ptOrigin.x,
                ptOrigin.y, s32Tiles);
  std::lock_guard<std::mutex> guard(s_3dLock);
  s_3dLines.push_back(line);
}
void s_v3dFrame(U32 u32Drawn, S32 s32Loaded, BOOLEAN bComplete) {
  std::lock_guard<std::mutex> guard(s_3dLock);
  if (s_b3dComplete) return;  // frames after the picture completed are not reported
  char line[120];
  std::snprintf(line, sizeof line, "3d frame %u drawn %u loaded %d complete %d", static_cast<unsigned>(++s_u32Frames),
                static_cast<unsigned>(u32Drawn), static_cast<int>(s32Loaded), bComplete ? 1 : 0);
  s_3dLines.push_back(line);
  if (bComplete) s_b3dComplete = true;
}
const T_CHART_3D_OBSERVER s_3dObserver = {s_v3dDiscovered, s_v3dDataset, s_v3dFrame};

// Starts the 3D chart task, sends it the run state and waits: for its discovery (the chart
// set-up's signal, else its 10 s bound), then, when a dataset covers the view centre, for a
// frame that completes the picture (at most 90 s), which is then held by the task's freeze.
// TRUE when the picture is complete.
bool s_b3dPicture(POINT ptCentre) {
  s_pt3dCentre = ptCentre;
  T_CHART_3D_vSetObserver(&s_3dObserver);
  L_TASK_Start(TASK_CHART3DTASK);
  const auto start = std::chrono::steady_clock::now();
  U32 mailbox = 0;
  while (!(H_DATABASE_bFetchU32(FCID("TC3D"), &mailbox, nullptr, nullptr) && mailbox == M_CHART3D)) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) {
      std::fprintf(stderr, "chartshot: the 3D chart task did not start\n");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  auto* run = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  run->Cmd = CMD_ID_RUN_SYSTEM;
  L_MBOX_Send(M_CHART3D, run, 1, static_cast<SEMA>(0));
  const auto wait = [](const std::function<bool()>& done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      {
        std::lock_guard<std::mutex> guard(s_3dLock);
        if (done()) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  if (!wait([] { return s_b3dDiscovered; }, 30) || !s_b3dCovered) return false;
  if (!tsDisplay_bHasGL()) {
    std::fprintf(stderr, "chartshot: no OpenGL ES for the 3D chart\n");
    return false;
  }
  if (!wait([] { return s_b3dComplete; }, 90)) return false;
  T_CHART_3D_vToggleDisplayUpdateFreeze(TRUE);
  return true;
}

// The last frame's copies, as lines.
void s_v3dPrintCopies(void) {
  NAV_VIEW_INFO v{};
  tsDisplay d{};
  T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(&v, &d);
  std::fprintf(s_out, "3d view cx %d cy %d ox %d oy %d heading %.9g eye %d width %d height %d centre %d tile %d water %d\n",
               v.ptOffsetCenterMM.x, v.ptOffsetCenterMM.y, v.ptDataOrigin.x, v.ptDataOrigin.y, static_cast<double>(v.fHeading),
               v.nEyeOffsetMM, v.nWindowWidth, v.nWindowHeight, v.CenterOffset.x, v.nCenterTile, v.nWaterHeightFixed);
  std::fprintf(s_out, "3d combine");
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) std::fprintf(s_out, " %lld", static_cast<long long>(d.Combine.m[r][c]));
  std::fprintf(s_out, "\n");
}

// ---- Chart-select list --------------------------------------------------------------------
// The navigation task's reaction to "CSLR": the chart-select list built from the slots holding
// a card of type -1 or 3, those with layers marked 3, the fishing-area lists loaded for the
// slots reported, every other typed card added, the lake list loaded, then "CSLR" FALSE.
void s_vSelectAnswer(bool bAt, const POINT& at) {
  if (bAt) {
    S("ILAT", at.y);
    S("ILON", at.x);
  }
  S32 type[2] = {-1, -1};
  BOOLEAN present[2] = {FALSE, FALSE};
  for (U32 slot = 0; slot < 2; slot++) {
    H_DATABASE_bFetchS32(slot == 0 ? FCID("CSL0") : FCID("CSL1"), &type[slot], nullptr, nullptr);
    H_DATABASE_bFetchBoolean(slot == 0 ? FCID("CSD0") : FCID("CSD1"), &present[slot], nullptr, nullptr);
  }
  const bool scan0 = present[0] && (type[0] == -1 || type[0] == 3);
  const bool scan1 = present[1] && (type[1] == -1 || type[1] == 3);
  BOOLEAN cs0 = FALSE, cs1 = FALSE, ss0 = FALSE, ss1 = FALSE;
  U_CHART_GENERIC_vSetupMapwright(scan0, scan1, &cs0, &cs1, &ss0, &ss1);
  if (cs0) { S("CSL0", 3); type[0] = 3; }
  if (cs1) { S("CSL1", 3); type[1] = 3; }
  if (ss0 || ss1) U_SFS_bLoadLakeList(ss0 && ss1 ? SFS_BOTH : (ss0 ? SFS_MMC0 : SFS_MMC1));
  for (U32 slot = 0; slot < 2; slot++) {
    if (present[slot] && type[slot] > 0 && type[slot] != 3) U_CHART_GENERIC_vAddCard(type[slot], slot);
  }
  U_CHART_GENERIC_bLoadSFLakeList();
  H_DATABASE_bUpdateValueBoolean(FCID("CSLR"), FALSE, P_NORMAL);
}

void s_vPrintChoice(void) {
  U32 base = 0;
  S32 overlay = -1, overlayR = -1;
  H_DATABASE_bFetchU32(FCID("CLMB"), &base, nullptr, nullptr);
  H_DATABASE_bFetchS32(FCID("CLMO"), &overlay, nullptr, nullptr);
  H_DATABASE_bFetchS32(FCID("CLRO"), &overlayR, nullptr, nullptr);
  std::fprintf(s_out, "choice %u %d %d\n", static_cast<unsigned>(base), static_cast<int>(overlay), static_cast<int>(overlayR));
}

// The list as built: records, partial and duplicate layers, the closest lake, the layer choice
// and both lake lists (nothing when no card gave a layer or a lake).
void s_vSelectReport(void) {
  // Without any chart-select card nothing is listed.
  if (U_CHART_GENERIC_u32NumOfRecords() == 0 && U_CHART_GENERIC_u32NumOfPartialRecords() == 0 &&
      U_SFS_u32NumberOfRecords() == 0) {
    return;
  }
  for (U32 i = 0; i < U_CHART_GENERIC_u32NumOfRecords(); i++) {
    const LAYERITEM* r = U_CHART_GENERIC_pGetRecord(i);
    std::fprintf(s_out, "layer %u %s %d %u %d %s %s|%s|%s\n", static_cast<unsigned>(i), r->cCacheID,
                 static_cast<int>(r->eCardType), static_cast<unsigned>(r->u32Grouping), static_cast<int>(r->s32Priority),
                 r->cLayerType, r->cLakeName, r->cLayerDescriptor, r->cPath);
  }
  for (U32 i = 0; i < U_CHART_GENERIC_u32NumOfPartialRecords(); i++) {
    std::string id = U_CHART_GENERIC_pGetPartialProductLayerID(i);
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    std::fprintf(s_out, "partial %u %s\n", static_cast<unsigned>(i), id.c_str());
  }
  for (U32 i = 0; i < U_CHART_GENERIC_u32NumOfDuplicateRecords(); i++) {
    std::fprintf(s_out, "duplicate %u %s %s\n", static_cast<unsigned>(i), U_CHART_GENERIC_pGetDuplicateProductLayerID(i),
                 U_CHART_GENERIC_pGetDuplicateProductLayerVersion(i));
  }
  U32 base = 0;
  S32 overlay = -1;
  U_CHART_GENERIC_vFindClosestLake(&base, &overlay);
  std::fprintf(s_out, "closest %u %d\n", static_cast<unsigned>(base), static_cast<int>(overlay));
  s_vPrintChoice();
  for (U32 i = 0; i < U_CHART_GENERIC_u32LakeCount(); i++) {
    const SFLakeListItem* l = U_CHART_GENERIC_pGetLake(i);
    std::fprintf(s_out, "lake %u %s|%s|%.6f|%.6f|%d|%d\n", static_cast<unsigned>(i), l->cLakeName, l->cCounty, l->dLat,
                 l->dLon, static_cast<int>(U_CHART_GENERIC_s32ScaleOfExtent(l->u32Width, l->u32Height)),
                 l->bSondrel ? 1 : 0);
  }
  for (U32 i = 0; i < U_SFS_u32NumberOfRecords(); i++) {
    std::fprintf(s_out, "sfslake %u %s|%s|%s\n", static_cast<unsigned>(i), U_SFS_pGetLakeName(i), U_SFS_pGetPath(i),
                 U_SFS_pGetLakeDirectory(i));
  }
}
void s_vPrintRows(void) {
  const T_CHART_SELECT_VIEW v = T_CHART_SELECT_View();
  for (U32 k = 1; k <= v.u32LakeRows; k++) {
    const char* name = nullptr;
    U32 layers = 0;
    if (T_CHART_SELECT_bLakeRow(k, &name, &layers, nullptr)) {
      std::fprintf(s_out, "row lake %u %s %u\n", static_cast<unsigned>(k), name, static_cast<unsigned>(layers));
    }
  }
  LAYERINFONODE row{};
  for (U32 k = 0; T_CHART_SELECT_bLayerRow(k, &row); k++) {
    std::fprintf(s_out, "row layer %u %d %s\n", static_cast<unsigned>(k), static_cast<int>(row.u32Index),
                 row.cLayerDescriptor);
  }
}

// The panels opened as the menu entry opens them, then the keys played in order.
void s_vSelect(bool bBase, const std::vector<std::pair<U32, CURSOR_POSITION>>& keys) {
  if (bBase) T_CHART_SELECT_vSetupMenuBase();
  else T_CHART_SELECT_vSetupMenuOverlayMain();
  s_vPrintRows();
  if (keys.empty()) return;
  for (const auto& [bit, cursor] : keys) {
    MSG_KEY_CHANGE key{};
    key.header.Cmd = CMD_ID_KEY_CHANGE;
    key.state = KEY_DOWN;
    key.key = bit;
    key.cursor = cursor;
    T_CHART_SELECT_vHandleKeys(&key);
  }
  s_vPrintRows();
  s_vPrintChoice();
}
// ---- end of the chart-select list ----------------------------------------------------------

// The set-up on this thread, then the chart list as the set-up left it.
void s_vList(bool bAt, const POINT& at, S32 nScale) {
  T_CHART_vStart();
  s_bSlotLeftInserted = DD_SD_eReadCardType(0) == SD_CARD_PRESENT ? TRUE : FALSE;
  s_bSlotRightInserted = DD_SD_eReadCardType(1) == SD_CARD_PRESENT ? TRUE : FALSE;
  U_CHART_CACHE_vRegisterReaderThread();
  T_CHART_vEstablishChartTypesInSlots(FALSE);
  // The navigation task's answer: the chart-select list rebuilt, "CSLR" cleared.
  s_vSelectAnswer(bAt, at);
  H_DATABASE_bUpdateValueBoolean(FCID("CLMR"), TRUE, P_NORMAL);
  T_CHART_vReloadCharts(static_cast<U32>(nCurrentLanguage()));
  for (U32 slot = 0; slot < 2; slot++) {
    S32 eType = -1;
    void* name = nullptr;
    H_DATABASE_bFetchS32(slot == 0 ? FCID("CSL0") : FCID("CSL1"), &eType, nullptr, nullptr);
    H_DATABASE_bFetchVoidPointer(slot == 0 ? FCID("CCHA") : FCID("CCH1"), &name, nullptr, nullptr);
    std::fprintf(s_out, "slot %u type %d name %s\n", static_cast<unsigned>(slot), static_cast<int>(eType),
                 name != nullptr && static_cast<const char*>(name)[0] != '\0' ? static_cast<const char*>(name) : "-");
  }
  const CHARTCONFIG2* list = T_CHART_pChartList();
  const S32 n = s_nNumCharts.load();
  for (S32 i = 0; i < n && i < CHART_MAX_CHARTS; i++) {
    const CHARTCONFIG2& e = list[i];
    char file[U_CHART_CACHE_NAME_CHARS + 1] = "-";
    if (e.iChartId < 0 || !U_CHART_CACHE_bGetChartFilename(e.iChartId, file)) std::snprintf(file, sizeof file, "-");
    const MAPDIRECTORY2* dir = e.iChartId >= 0 ? s_MapDirectory[e.iChartId] : nullptr;
    const SINT* best = e.iChartId >= 0 ? s_nBestChartScale[e.iChartId] : nullptr;
    std::string scales;
    for (SINT j = 0; dir != nullptr && best != nullptr && j < dir->iNumOfMaps; j++) {
      scales += (j > 0 ? "," : "") + std::to_string(best[j]);
    }
    std::fprintf(s_out, "chart %d %d %s type %d unit %d removable %d select %d maps %d best %s\n", static_cast<int>(i),
                 static_cast<int>(e.iChartId), file, static_cast<int>(U_CHART_CACHE_eGetChartFileType(e.iChartId)),
                 static_cast<int>(U_CHART_CACHE_s32GetChartDevice(e.iChartId)), e.bDeviceIsRemovable ? 1 : 0,
                 static_cast<int>(e.ucMapwrightFileType), dir != nullptr ? static_cast<int>(dir->iNumOfMaps) : 0,
                 scales.empty() ? "-" : scales.c_str());
  }
  for (S32 id = 0; id < CHART_MAX_CHARTS; id++) {
    if (U_CHART_CACHE_eGetDevice(id) == DEVICE_NONE) continue;
    std::fprintf(s_out, "companion %d nv2 %d bp2 %d psg %d pp %d ap %d\n", static_cast<int>(id),
                 static_cast<int>(U_CHART_CACHE_s32GetNV2ChartId(id)), static_cast<int>(U_CHART_CACHE_s32GetBP2ChartId(id)),
                 static_cast<int>(U_CHART_CACHE_s32GetPSGChartId(id)), static_cast<int>(U_CHART_CACHE_s32GetPPChartId(id)),
                 static_cast<int>(U_CHART_CACHE_s32GetAPChartId(id)));
  }
  U32 u32Source = 0;
  BOOLEAN bPhotos = FALSE;
  H_DATABASE_bFetchU32(FCID("IPCS"), &u32Source, nullptr, nullptr);
  H_DATABASE_bFetchBoolean(FCID("IPEN"), &bPhotos, nullptr, nullptr);
  std::fprintf(s_out, "source %u ipen %d\n", static_cast<unsigned>(u32Source), bPhotos ? 1 : 0);
  s_vSelectReport();
  if (bAt) {
    MAPCONTEXT2 context{};
    T_CHART_vInitializeMapContext(&context, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
    const ERRORCODE e = T_CHART_eChooseView(CHART_FILETYPE_NV2, nScale, &at, &context, nullptr, 6, nullptr, nullptr, FALSE);
    std::fprintf(s_out, "choose 0x%X chart %d map %d\n", static_cast<unsigned>(e),
                 static_cast<int>(context.sMapHeader.iChartDeviceId), static_cast<int>(context.sMapHeader.iMapId));
  }
}

// The files of a host folder, with its folders (the built-in world chart's "VENDOR/CHARTS/"), into
// the board's "/usr/tolvin/".
bool s_bCopyFlash(const char* folder) {
  char target[4096];
  if (!HOSTFS_bResolve("/usr/tolvin", target, sizeof target)) return false;
  std::error_code ec;
  std::filesystem::create_directories(target, ec);
  if (!ec) {
    std::filesystem::copy(folder, target,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, ec);
  }
  if (ec) std::fprintf(stderr, "chartshot: cannot copy %s into the flash: %s\n", folder, ec.message().c_str());
  return !ec;
}

// The libraries' fakes, and a lake-chart layer for every card holding "Shoalcft".
void s_vInstallFakes(const char* const card[2]) {
  TEST_vInstallChartSourceFakes();
  std::vector<TEST_CHART_LAYER> layers;
  for (U32 slot = 0; slot < 2; slot++) {
    if (card[slot] == nullptr) continue;
    std::error_code ec;
    bool bLake = false;
    for (const auto& e : std::filesystem::directory_iterator(card[slot], ec)) {
      std::string name = e.path().filename().string();
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      bLake = bLake || (name == "shoalcft" && e.is_directory());
    }
    if (bLake) {
      layers.push_back(TEST_CHART_LAYER{std::to_string(slot) + "AA", "2D", "/mnt/mmc" + std::to_string(slot), 4,
                                        static_cast<U32>(layers.size())});
    }
  }
  TEST_vChartLayerList(layers);
}

}  // namespace

// ---- Chart information (--info)

// The vector window of the base map: waits until the lookup has filled it (its first entry, the
// request position, comes at the start of the fill; at most 10 s), then prints "title TEXT", per
// position entry "info LINE 0 Latitude: |VALUE" and "info LINE 0 Longitude: |VALUE" (as the
// window writes them) and per text entry "info LINE 0 |TEXT" (LINE counting the entries' lines),
// one "icon ENTRY W H" per entry with an icon, and "graph 0"; then draws the window over the frame.
static bool s_bVectorInfo(BITMAP* pFrame) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  NAV_INFO_RAVICK_COPY vector{};
  for (;;) {
    T_NAV_INFO_vCopyRavickState(&vector);
    if (vector.u32Count > 0 && !T_NAV_INFO_bFilling()) break;
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "chartshot: the vector information window was not filled\n");
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  T_NAV_INFO_vCopyRavickState(&vector);
  NAV_FORMAT_ENUM eFormat = NAV_FORMAT_ENUM{};
  U32 u32Lang = 0;
  T_NAV_INFO_vGetFormat(&eFormat, &u32Lang);
  std::fprintf(s_out, "title Chart Info\n");
  U32 line = 0;
  std::string icons;
  for (U32 i = 0; i < vector.u32Count; i++) {
    NAV_INFO_RAVICK_ENTRY_COPY e{};
    if (!T_NAV_INFO_bCopyRavickEntry(i, &e)) break;
    if (e.bPosition) {
      for (int j = 0; j < 2; j++) {
        char value[96] = {};
        U_NAV_vFormatPosition(j == 0 ? D_POSITION_LAT : D_POSITION_LON, j == 0 ? e.position.lat : e.position.lon, value,
                              eFormat, u32Lang, IPS_SPACE);
        std::fprintf(s_out, "info %u 0 %s: |%s\n", static_cast<unsigned>(line++), j == 0 ? "Latitude" : "Longitude",
                     LATIN1_sToUtf8(value).c_str());
      }
    } else {
      std::fprintf(s_out, "info %u 0 |%s\n", static_cast<unsigned>(line++), LATIN1_sToUtf8(e.acText).c_str());
    }
    if (e.pIcon != nullptr) {
      icons += "icon " + std::to_string(i) + " " + std::to_string(e.pIcon->nWidth) + " " + std::to_string(e.pIcon->nHeight) + "\n";
    }
  }
  std::fprintf(s_out, "%sgraph 0\n", icons.c_str());
  T_NAV_INFO_vRender(pFrame, nullptr);
  return false;
}

// Starts the chart-info task and waits until it has published its mailbox. FALSE (reported)
// when it did not within 10 s.
static bool s_bStartChartInfoTask(void) {
  L_TASK_Start(TASK_CHARTINFOTASK);
  const auto start = std::chrono::steady_clock::now();
  U32 mailbox = 0;
  while (!(H_DATABASE_bFetchU32(FCID("TCIN"), &mailbox, nullptr, nullptr) && mailbox == M_CHART_INFO)) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) {
      std::fprintf(stderr, "chartshot: the chart-info task did not start\n");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Starts the chart-info task, plays the info key at the point with the cursor active there,
// waits for the lookup, prints the window and draws it over the frame. TRUE on a failure.
static bool s_bChartInfo(double dLat, double dLon, BITMAP* pFrame) {
  POSITION pos{dLat, dLon};
  POINT pt{};
  if (nv_DegrToMeter(&pos, &pt) != 0x80000000u) {
    std::fprintf(stderr, "chartshot: info point %g,%g is out of range\n", dLat, dLon);
    return true;
  }
  if (!s_bStartChartInfoTask()) return true;
  H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  S("ICLT", pt.y);
  S("ICLN", pt.x);
  F("ICTD", static_cast<float>(dLat));
  F("ICND", static_cast<float>(dLon));
  // The navigation task's info key handler, on this thread, which reads charts as a reader of
  // its own.
  U_CHART_CACHE_vRegisterReaderThread();
  T_CHART_INFO_vHandlePortInfoMenu(&pt, &pos);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (T_NAV_INFO_bRetrievingData() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  NAV_INFO_RAVICK_COPY vector{};
  T_NAV_INFO_vCopyRavickState(&vector);
  if (vector.bActive) return s_bVectorInfo(pFrame);
  NAV_INFO_STATE_COPY state{};
  T_NAV_INFO_vCopyState(&state);
  if (!state.bActive || state.bRetrievingData) {
    std::fprintf(stderr, "chartshot: the chart information window %s\n",
                 state.bActive ? "is still retrieving" : "is not open");
    return true;
  }
  std::fputs(CHARTINFO_VERB_sWindowLines().c_str(), s_out);
  T_NAV_INFO_vRender(pFrame, nullptr);
  return false;
}

// What the nearest-site search showed: its note, or the port menu it opened (--nearest).
std::mutex s_nearestLock;
std::string s_nearestNote, s_nearestMenu;

// --nearest: the "Chart Info" menu's entry chosen with the boat where --at put it; waits (at most
// 10 s) for its note, its port menu or its filled window and prints them. TRUE on a failure.
static bool s_bNearest(const std::string& kind, BITMAP* pFrame) {
  if (!s_bStartChartInfoTask()) return true;
  CHART_SEAMS& seams = TEST_CHART_Seams();
  seams.T_NAV_vSetNavUINote = [](DB_TEXT_TABLE pText, const char*, BOOLEAN) {
    std::lock_guard<std::mutex> guard(s_nearestLock);
    s_nearestNote = pText != nullptr ? pText[0] : "";
  };
  seams.T_NAV_vSetNavUIError = [](DB_TEXT_TABLE pText) {
    std::lock_guard<std::mutex> guard(s_nearestLock);
    s_nearestNote = pText != nullptr ? pText[0] : "";
  };
  seams.U_MENU_ActivateInfoMenu = [](DB_TEXT_TABLE pTitle, const DB_TEXT_TABLE* pEntries, U8 u8Count, BOOLEAN,
                                     const char*) {
    std::string line = pTitle != nullptr ? pTitle[0] : "";
    for (U8 i = 0; i < u8Count && pEntries != nullptr; i++) line += std::string("|") + pEntries[i][0];
    std::lock_guard<std::mutex> guard(s_nearestLock);
    s_nearestMenu = line;
  };
  TEST_CHART_vApplySeams();
  if (kind == "port") T_CHART_INFO_vChartInfoNearestPort();
  else if (kind == "tide") T_CHART_INFO_vChartInfoNearestTide();
  else T_CHART_INFO_vChartInfoNearestCurrent();
  // Done once a note or a menu was shown, or the cursor was moved and the window filled.
  auto done = [](std::string* pNote, std::string* pMenu) {
    {
      std::lock_guard<std::mutex> guard(s_nearestLock);
      *pNote = s_nearestNote;
      *pMenu = s_nearestMenu;
    }
    if (!pNote->empty() || !pMenu->empty()) return true;
    NAV_INFO_STATE_COPY state{};
    T_NAV_INFO_vCopyState(&state);
    return state.bActive && !state.bRetrievingData && state.u32Count > 0;
  };
  std::string note, menu;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done(&note, &menu)) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "chartshot: the nearest-site search showed nothing\n");
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!note.empty()) {
    std::fprintf(s_out, "note %s\n", note.c_str());
    return false;
  }
  float fLat = 0, fLon = 0;
  if (H_DATABASE_bFetchFloat(FCID("ICTD"), &fLat, nullptr, nullptr) &&
      H_DATABASE_bFetchFloat(FCID("ICND"), &fLon, nullptr, nullptr)) {
    std::fprintf(s_out, "cursor %.5f %.5f\n", static_cast<double>(fLat), static_cast<double>(fLon));
  }
  if (!menu.empty()) {
    std::fprintf(s_out, "menu %s\n", menu.c_str());
    return false;
  }
  std::fputs(CHARTINFO_VERB_sWindowLines().c_str(), s_out);
  T_NAV_INFO_vRender(pFrame, nullptr);
  return false;
}

void s_vOverlayLine(const char* pcLine) { std::fprintf(s_out, "%s\n", pcLine); }

// --ais MMSI,LAT,LON,COG,SOG,TYPE[,CALLSIGN][,alarm][,age=S][,tcpa=M]: a vessel in the NMEA task's
// pool as the decoder leaves it, heard S seconds before "IDTM" (noon when not given).
bool s_bAddVessels(const std::vector<std::string>& vessels) {
  U32 now = 0;
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &now, nullptr, nullptr)) {
    now = 43200;
    H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), now, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // The AIS display and its labels on unless given (the navigation task's defaults).
  for (FOURCHARID id : {FCID("SAIS"), FCID("SLBL")}) {
    BOOLEAN bShown = FALSE;
    if (!H_DATABASE_bFetchBoolean(id, &bShown, nullptr, nullptr))
      H_DATABASE_bUpdateEverythingBoolean(id, TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  AISPOOL* pool = T_NMEA_pAisPool();
  for (const std::string& text : vessels) {
    std::vector<std::string> f;
    size_t at = 0;
    while (true) {
      const size_t comma = text.find(',', at);
      f.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    double v[6] = {};
    bool ok = f.size() >= 6;
    for (int k = 0; ok && k < 6; k++) {
      char* end = nullptr;
      v[k] = std::strtod(f[k].c_str(), &end);
      ok = end != f[k].c_str() && *end == '\0';
    }
    if (!ok || v[0] < 0 || v[0] > 999999999 || v[5] < 0 || v[5] > 255) {
      std::fprintf(stderr, "chartshot: bad vessel %s\n", text.c_str());
      return false;
    }
    bool alarm = false;
    double age = 0, tcpa = 0;
    std::string callSign;
    for (size_t k = 6; k < f.size(); k++) {
      if (f[k] == "alarm") alarm = true;
      else if (f[k].rfind("age=", 0) == 0) age = std::strtod(f[k].c_str() + 4, nullptr);
      else if (f[k].rfind("tcpa=", 0) == 0) tcpa = std::strtod(f[k].c_str() + 5, nullptr);
      else callSign = f[k];
    }
    L_MUTEX_LockWait(RES_AIS_DATA);
    const bool added = AIS_POOL_DOUBLE_bAdd(pool, static_cast<ULONG>(v[0]), v[1], v[2], v[4], v[3],
                                            now - static_cast<U32>(age), static_cast<UCHAR>(v[5]));
    if (added) {
      ais_DeviceInfo& d = pool->TargetStruct[pool->NumOfTargets - 1];
      d.aisInfo.validityFlag[COG_FLAG_INDEX] = TRUE;
      d.aisInfo.TCPA = tcpa;
      d.bAisAlarmActive = alarm ? TRUE : FALSE;
      std::snprintf(reinterpret_cast<char*>(d.aisInfo.CallSign), AIS_CALLSIGN_SIZE, "%s", callSign.c_str());
    }
    L_MUTEX_Unlock(RES_AIS_DATA);
    if (!added) {
      std::fprintf(stderr, "chartshot: the AIS pool is full\n");
      return false;
    }
  }
  return true;
}

void s_vPrintScaleBars(void) {
  const char* names[4] = {"km", "nm-m", "nm-ft", "sm"};
  for (U32 t = 0; t < 4; t++) {
    const SCALE_BAR_LENGTHS* p = T_NAV_pGetScaleBarTable(t);
    for (int i = 0; i < 18; i++) {
      std::printf("scalebar %s %d %s %s %s %s %u\n", names[t], i + 8, p[i].sNumber, p[i].sNumber2, p[i].sNumber3,
                  p[i].sUnits[0], p[i].nMeters);
    }
  }
}

int main(int argc, char** argv) {
  const char* card[2] = {nullptr, nullptr};
  const char* board = nullptr;
  const char* out = nullptr;
  double lat = NAN, lon = NAN, heading = 0, speed = 0, scale = 17, orientation = 0, view = 40;
  double offsetEast = 0, offsetNorth = 0, vesselOffset = NAN, cursorLat = NAN, cursorLon = NAN;
  double infoLat = NAN, infoLon = NAN;
  std::string nearest;
  bool bList = false;
  const char* flash = nullptr;
  bool bFakes = false;
  int nUpdateSlot = -1;
  // The popup window (--popup), clip left, bottom, right, top.
  int popup[4] = {0, 0, -1, -1};
  bool bPopup = false;
  // Items written before the chart task starts (--item ID=VALUE, a 32-bit value).
  std::vector<std::pair<std::string, U32>> items;
  const char* select = nullptr;
  std::vector<std::pair<U32, CURSOR_POSITION>> keys;
  bool bNav = false;
  // The navigation the overlay shows (--goto, --travel, --target, --grid) and the AIS vessels.
  long goTo = -1, travel = -1, target = -1, grid = -1;
  bool bTravelReverse = false;
  std::vector<std::string> vessels;
  auto slot = [](const char* pc, long* pl) {
    char* end = nullptr;
    const long v = std::strtol(pc, &end, 0);
    if (end == pc || *end != '\0' || v < 0 || v > 0xFFFF) return false;
    *pl = v;
    return true;
  };
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    auto next = [&]() { return argv[++i]; };
    if (a == "--list") bList = true;
    else if (a == "--scalebars" && argc == 2) {
      s_vPrintScaleBars();
      return 0;
    }
    else if (a == "--nav") bNav = true;
    else if (a == "--goto" && more) { if (!slot(next(), &goTo)) return s_nUsage(); }
    else if (a == "--target" && more) { if (!slot(next(), &target)) return s_nUsage(); }
    else if (a == "--grid" && more) { if (!slot(next(), &grid)) return s_nUsage(); }
    else if (a == "--travel" && more) {
      if (!slot(next(), &travel) || travel >= static_cast<long>(NAV_MAX_ROUTES)) return s_nUsage();
      if (i + 1 < argc && std::string(argv[i + 1]) == "rev") {
        bTravelReverse = true;
        i++;
      }
    }
    else if (a == "--ais" && more) vessels.emplace_back(next());
    else if (a == "--flash" && more) flash = next();
    else if (a == "--fake-libraries") bFakes = true;
    else if (a == "--basemap-update" && more) {
      const std::string slot = next();
      if (slot != "0" && slot != "1") return s_nUsage();
      nUpdateSlot = slot[0] - '0';
    }
    else if (a == "--card0" && more) card[0] = next();
    else if (a == "--card1" && more) card[1] = next();
    else if (a == "--board" && more) board = next();
    else if (a == "--at" && more) { if (!s_bPair(next(), &lat, &lon)) return s_nUsage(); }
    else if (a == "--heading" && more) { if (!s_bNumber(next(), &heading)) return s_nUsage(); }
    else if (a == "--speed" && more) { if (!s_bNumber(next(), &speed)) return s_nUsage(); }
    else if (a == "--scale" && more) { if (!s_bNumber(next(), &scale)) return s_nUsage(); }
    else if (a == "--orientation" && more) { if (!s_bNumber(next(), &orientation)) return s_nUsage(); }
    else if (a == "--offset" && more) { if (!s_bPair(next(), &offsetEast, &offsetNorth)) return s_nUsage(); }
    else if (a == "--vessel-offset" && more) { if (!s_bNumber(next(), &vesselOffset)) return s_nUsage(); }
    else if (a == "--cursor" && more) { if (!s_bPair(next(), &cursorLat, &cursorLon)) return s_nUsage(); }
    else if (a == "--info" && more) { if (!s_bPair(next(), &infoLat, &infoLon)) return s_nUsage(); }
    else if (a == "--nearest" && more) {
      nearest = next();
      if (nearest != "port" && nearest != "tide" && nearest != "current") return s_nUsage();
    }
    else if (a == "--view" && more) { if (!s_bNumber(next(), &view)) return s_nUsage(); }
    else if (a == "--popup" && more) {
      if (std::sscanf(next(), "%d,%d,%d,%d", &popup[0], &popup[1], &popup[2], &popup[3]) != 4 || popup[0] < 0 ||
          popup[1] < 0 || popup[2] > 1023 || popup[3] > 599 || popup[2] < popup[0] || popup[3] < popup[1]) {
        return s_nUsage();
      }
      bPopup = true;
    }
    else if (a == "--item" && more) {
      const std::string item = next();
      char* end = nullptr;
      const long long v = item.size() > 5 && item[4] == '=' ? std::strtoll(item.c_str() + 5, &end, 0) : 0;
      if (end == nullptr || *end != '\0' || v < INT32_MIN || v > UINT32_MAX) return s_nUsage();
      items.emplace_back(item.substr(0, 4), static_cast<U32>(v));
    }
    else if (a == "--select" && more) select = next();
    else if (a == "--key" && more) {
      const std::string k = next();
      if (k == "up") keys.emplace_back(KEY_BIT_CURSOR, CURSOR_NORTH);
      else if (k == "down") keys.emplace_back(KEY_BIT_CURSOR, CURSOR_SOUTH);
      else if (k == "left") keys.emplace_back(KEY_BIT_CURSOR, CURSOR_WEST);
      else if (k == "right") keys.emplace_back(KEY_BIT_CURSOR, CURSOR_EAST);
      else if (k == "exit") keys.emplace_back(KEY_BIT_EXIT, CURSOR_NORTH);
      else return s_nUsage();
    }
    else if (!a.empty() && a[0] != '-' && out == nullptr) out = argv[i];
    else return s_nUsage();
  }
  const bool bSelectBase = select != nullptr && std::string(select) == "base";
  if ((select != nullptr && (bList || (!bSelectBase && std::string(select) != "overlay"))) ||
      (select == nullptr && !keys.empty())) {
    return s_nUsage();
  }
  const bool bUpdate = nUpdateSlot >= 0;
  if ((bUpdate && (bList || out != nullptr)) || (!bList && !bUpdate && (out == nullptr || std::isnan(lat))) ||
      (bList && out != nullptr) || std::fabs(scale) > 1000 || std::fabs(view) > 1000 ||
      std::fabs(orientation) > 1000 || std::fabs(offsetEast) > 1e9 || std::fabs(offsetNorth) > 1e9) {
    return s_nUsage();
  }
  POINT boat{};
  POSITION at{lat, lon};
  if (!std::isnan(lat) && nv_DegrToMeter(&at, &boat) != 0x80000000u) {
    std::fprintf(stderr, "chartshot: position %g,%g is out of range\n", lat, lon);
    return 1;
  }
  POINT cursor{};
  const bool bCursor = !std::isnan(cursorLat);
  if (bCursor) {
    POSITION c{cursorLat, cursorLon};
    if (nv_DegrToMeter(&c, &cursor) != 0x80000000u) {
      std::fprintf(stderr, "chartshot: cursor %g,%g is out of range\n", cursorLat, cursorLon);
      return 1;
    }
  }
  // The board folder: a fresh one, kept only when named.
  std::string boardDir;
  if (board != nullptr) {
    boardDir = board;
    std::error_code ec;
    std::filesystem::create_directories(boardDir, ec);
    if (ec) {
      std::fprintf(stderr, "chartshot: cannot make the board folder %s\n", board);
      return 1;
    }
  } else {
    char pattern[] = "/tmp/chartshot-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      std::fprintf(stderr, "chartshot: cannot make a board folder\n");
      return 1;
    }
    boardDir = pattern;
  }
  setenv("TOLVIN_BOARD", std::filesystem::absolute(boardDir).c_str(), 1);
  // Log lines go to standard error; the report to standard output.
  s_out = fdopen(dup(STDOUT_FILENO), "w");
  dup2(STDERR_FILENO, STDOUT_FILENO);

  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  HOSTFS_vInit();
  H_DATABASE_vInit();
  SD_SLOTS_vStart();  // the slots' folders, which the SD driver of the platform set-up watches
  H_PLATFORM_vSetup();
  MAIN_vBindMailboxes();
  U_CONVERT_vInitialiseConversionUtility();
  G_TRUETYPE_bInit();
  int status = 0;
  if (flash != nullptr && !s_bCopyFlash(flash)) status = 1;
  if (bFakes) s_vInstallFakes(card);
  for (U32 slot = 0; slot < 2 && status == 0; slot++) {
    if (card[slot] == nullptr) continue;
    SD_SLOT_CARD c{};
    // Inserted and mounted, and announced as the card task does.
    if (!SD_SLOTS_bInsert(slot, card[slot], &c) || !DD_SD_bInitCard(slot)) {
      std::fprintf(stderr, "chartshot: cannot insert %s into slot %u\n", card[slot], static_cast<unsigned>(slot));
      status = 1;
    } else {
      H_DATABASE_bUpdateEverythingBoolean(slot == 0 ? FCID("CSD0") : FCID("CSD1"), TRUE, P_NORMAL, D_UNKNOWN, nullptr,
                                          DB_NEVER_EXPIRES);
    }
  }
  if (status == 0 && bUpdate) {
    // What the chart task runs when "IBMU" becomes 2.
    const char* folder = nUpdateSlot == 0 ? "/mnt/mmc0" : "/mnt/mmc1";
    U_CHART_GENERIC_u32InitUpdateMapdata();
    const U32 result = U_CHART_GENERIC_u32UpdateRavickEmbeddedData(folder);
    std::fprintf(s_out, "basemap %u progress %u\n", static_cast<unsigned>(result),
                 static_cast<unsigned>(U_CHART_GENERIC_u32GetUpdateMapdataPercent()));
    std::fflush(s_out);
    if (board == nullptr) {
      std::error_code ec;
      std::filesystem::remove_all(boardDir, ec);
    }
    std::fflush(nullptr);
    _exit(result == 0 ? 0 : 1);
  }
  if (status == 0 && bList) {
    s_vList(!std::isnan(lat), boat, static_cast<S32>(scale));
    std::fflush(s_out);
    if (board == nullptr) {
      std::error_code ec;
      std::filesystem::remove_all(boardDir, ec);
    }
    std::fflush(nullptr);
    _exit(0);
  }
  if (status == 0) {
    T_CHART_vSetRenderObserver(s_vRenderDone);
    // What the navigation task would have published.
    U("IPFI", 2);
    S("ILAT", boat.y);
    S("ILON", boat.x);
    F("IHDG", static_cast<float>(heading));
    F("ISOG", static_cast<float>(speed));
    U("SCOR", static_cast<U32>(static_cast<S32>(orientation)));
    S("SNCS", static_cast<S32>(scale));
    S("SCON", static_cast<S32>(offsetEast));
    S("SCOT", static_cast<S32>(offsetNorth));
    if (!std::isnan(vesselOffset)) {
      U("SVOS", 1);
      F("SNOS", static_cast<float>(vesselOffset));
    } else {
      U("SVOS", 0);
    }
    if (bCursor) {
      H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      S("ICLT", cursor.y);
      S("ICLN", cursor.x);
      F("ICHH", static_cast<float>(heading));
    }
    const S32 nView = static_cast<S32>(view);
    S("CVEW", nView);
    const std::vector<PANE> panes = s_panes(nView);
    const SPLIT_WINDOW_TYPE active = panes.empty() ? SPLIT_FULL_WINDOW : panes.back().eType;
    S("CVAS", active);
    if (nView == 46 || nView == 78) S("SNCL", static_cast<S32>(scale));
    if (nView == 44 || nView == 47) S("SNBS", 18);
    // The bird's-eye views start the 3D chart task: 3D on, its photos on, exaggeration 1.
    bool b3D = (nView == 44 || nView == 47) && !bPopup;
    if (b3D) {
      H_DATABASE_bUpdateEverythingBoolean(FCID("SP3E"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      H_DATABASE_bUpdateEverythingBoolean(FCID("SP3O"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      U("SPVT", 1);
    }
    if (bPopup) {
      S("INCN", 16);
      T_CHART_vEnableChartInPopupWindow(TRUE);
      // The manager draws the popup every frame, which gives the chart task its centre.
      s_ChartInPopupWindowCenterMM = boat;
    }
    // The unit's normal run state ("CCST" 3), as the chart and navigation tasks see it after the
    // start-up (the current-track journal is read only then), unless --item says otherwise.
    U("CCST", 3);
    for (const auto& item : items) {
      const char id[5] = {item.first[0], item.first[1], item.first[2], item.first[3], '\0'};
      H_DATABASE_bUpdateEverythingU32(FCID(id), item.second, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    }

    // 3D turned off with --item SP3E=0: the perspective chart alone, as the layer draws it then.
    if (b3D) {
      BOOLEAN bOn = FALSE;
      b3D = H_DATABASE_bFetchBoolean(FCID("SP3E"), &bOn, nullptr, nullptr) && bOn;
    }
    L_TASK_Start(TASK_CHARTTASK);
    const auto start = std::chrono::steady_clock::now();
    U32 mailbox = 0;
    while (!(H_DATABASE_bFetchU32(FCID("TCRT"), &mailbox, nullptr, nullptr) && mailbox == M_CHART) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    auto* run = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    run->Cmd = CMD_ID_RUN_SYSTEM;
    L_MBOX_Send(M_CHART, run, 1, static_cast<SEMA>(0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool bAnswered = false;
    while (std::chrono::steady_clock::now() < deadline) {
      BOOLEAN bRescan = FALSE;
      if (H_DATABASE_bFetchBoolean(FCID("CSLR"), &bRescan, nullptr, nullptr) && bRescan) {
        s_vSelectAnswer(true, boat);  // the navigation task's answer
        bAnswered = true;
      }
      {
        std::lock_guard<std::mutex> guard(s_renderLock);
        if (s_bMainComplete) break;
        // The panels need the set-up, not a finished chart.
        if (select != nullptr && bAnswered && !s_renderLines.empty()) break;
      }
      if (nView == 44 && s_bChartsAvailable.load()) break;  // the perspective view reads the charts itself
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<std::string> renders;
    {
      std::lock_guard<std::mutex> guard(s_renderLock);
      renders = s_renderLines;
    }
    // The 3D chart task after the chart task; its picture when a dataset covers the view centre.
    bool b3dShown = false;
    if (b3D) {
      POINT centre = bCursor ? cursor : boat;
      const S64 north = static_cast<S64>(centre.y) + static_cast<S32>(offsetNorth);
      centre.x = T_CHART_3D_s32WrapX(static_cast<S64>(centre.x) + static_cast<S32>(offsetEast));
      centre.y = static_cast<S32>(std::clamp<S64>(north, -15433198, 15433198));
      b3dShown = s_b3dPicture(centre);
      std::vector<std::string> lines;
      bool covered = false, discovered = false;
      {
        std::lock_guard<std::mutex> guard(s_3dLock);
        lines = s_3dLines;
        covered = s_b3dCovered;
        discovered = s_b3dDiscovered;
      }
      for (const std::string& line : lines) std::fprintf(s_out, "%s\n", line.c_str());
      if (b3dShown) {
        s_v3dPrintCopies();
      } else if (discovered && !covered) {
        std::fprintf(s_out, "3d none\n");
      } else if (discovered && !tsDisplay_bHasGL()) {
        std::fprintf(s_out, "3d none (no OpenGL ES)\n");
      } else {
        std::fprintf(stderr, "chartshot: no complete 3D picture within 90 s\n");
        status = 1;
      }
    }
    // The frame: black, every pane drawn twice.
    std::vector<U32> pixels(1024 * 600 / 2, 0);
    BITMAP frame{};
    G_BUFFERS_pCreateBitmap(1024, 600, &frame, pixels.data());
    // This thread draws as the view task does, fast maps included.
    if (bPopup || nView == 44) U_CHART_CACHE_vRegisterReaderThread();
    if (bNav) {
      // The store's start-up load, as the navigation task makes it, the visible-group table as
      // its waypoint timer rebuilds it, then the navigation asked for.
      T_NAV_vInitTracksWaypointsRoutes();
      T_NAV_NVRAM_vScanCurrentTrack(T_NAV_pGetCurrentTrackPtr());
      T_NAV_GROUP_vCheckWaypointInVisibleGroup();
      if (goTo >= 0 && !T_NAV_bWaypointToCurrentRoute(static_cast<U32>(goTo)))
        std::fprintf(stderr, "chartshot: no go-to to %ld\n", goTo);
      if (travel >= 0) T_NAV_vTravelSavedRoute(static_cast<U32>(travel), 0, bTravelReverse ? TRUE : FALSE);
      if (target >= 0) H_DATABASE_bUpdateEverythingU32(FCID("ITWP"), static_cast<U32>(target), P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      if (grid >= 0) H_DATABASE_bUpdateEverythingU32(FCID("IGWP"), static_cast<U32>(grid), P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      if (!vessels.empty() && !s_bAddVessels(vessels)) status = 1;
    }
    for (int round = 0; round < 2 && (nView == 44 || nView == 47) && !bPopup; round++) {
      WINDOW_SPECIFICATION spec{};
      spec.currentLayer = static_cast<LAYER_ID>(nView);
      spec.activeWindow = nView == 44 ? SPLIT_FULL_WINDOW : active;
      spec.drawWindowType = nView == 44 ? SPLIT_FULL_WINDOW : SPLIT_LEFT_WINDOW;
      S32 split = 50;
      H_DATABASE_bFetchS32(FCID("SZCB"), &split, nullptr, nullptr);
      // The chart + bird's-eye view's left pane: the split's own geometry.
      const S32 right = nView == 44 ? 1023 : T_VIEW_s32SplitViewClipRight(1024, split, SPLIT_LEFT_WINDOW);
      spec.drawWindow = WINDOW_LOCATION{0, 599, right, 0};
      if (bNav && round == 1) T_NAV_OVERLAY_vSetObserver(s_vOverlayLine);
      T_CHART_3D_vDrawRederudi(&frame, &spec);
    }
    if (nView == 44 && !bPopup) {
      S32 v[5] = {};
      const char* names[5] = {"IBCX", "IBCY", "IBEO", "IBPM", "IBCR"};
      std::fprintf(s_out, "highway");
      for (int k = 0; k < 5; k++) {
        const char id[5] = {names[k][0], names[k][1], names[k][2], names[k][3], '\0'};
        H_DATABASE_bFetchS32(FCID(id), &v[k], nullptr, nullptr);
        std::fprintf(s_out, " %s %d", names[k], static_cast<int>(v[k]));
      }
      std::fprintf(s_out, "\n");
    }
    for (int round = 0; round < 2 && bPopup; round++) {
      WINDOW_SPECIFICATION spec{};
      spec.currentLayer = static_cast<LAYER_ID>(nView);
      spec.activeWindow = active;
      spec.drawWindowType = SPLIT_FULL_WINDOW;
      spec.drawWindow = WINDOW_LOCATION{popup[0], popup[3], popup[2], popup[1]};
      U16 twr[] = {0xFFFF};
      T_CHART_vDrawChartInPopupWindow(&frame, &spec, &boat, twr);
    }
    T_CHART_POPUP_REPORT popupReport{};
    if (bPopup && T_CHART_POPUP_bLastDraw(&popupReport)) {
      const NAV_VIEW_INFO& n = popupReport.nvi;
      std::fprintf(s_out, "view popup centre %d %d offset %d %d rotation %d scale %d ppm %d pixel %d %d state %s\n",
                   n.ptCenterMM.x, n.ptCenterMM.y, n.ptOffsetCenterMM.x, n.ptOffsetCenterMM.y, n.nChartRotation,
                   n.nChartScale, n.nPixelsPerMMM, n.CenterOffset.x, n.CenterOffset.y, s_pcState(popupReport.eState));
    }
    for (int round = 0; round < 2 && !bPopup; round++) {
      if (bNav && round == 1) T_NAV_OVERLAY_vSetObserver(s_vOverlayLine);
      for (const PANE& p : panes) {
        WINDOW_SPECIFICATION spec{};
        spec.currentLayer = static_cast<LAYER_ID>(nView);
        spec.activeWindow = active;
        spec.drawWindowType = p.eType;
        spec.drawWindow = WINDOW_LOCATION{p.left, 599, p.right, 0};
        T_CHART_vDrawChartView(&frame, &spec);
      }
    }
    if (select != nullptr) {
      s_vSelect(bSelectBase, keys);
      WINDOW_SPECIFICATION spec{};
      spec.currentLayer = static_cast<LAYER_ID>(nView);
      spec.activeWindow = active;
      spec.drawWindowType = SPLIT_FULL_WINDOW;
      spec.drawWindow = WINDOW_LOCATION{0, 599, 1023, 0};
      T_CHART_SELECT_vDrawMasterList(&frame, &spec);
    }
    for (const PANE& p : bPopup ? std::vector<PANE>{} : panes) {
      const bool bLeft = p.eType == SPLIT_LEFT_WINDOW && nView != 40 && nView != 41 && nView != 75;
      const bool bSplitLeft = bLeft && (nView == 46 || nView == 78 || nView == 56 || nView == 58 || nView == 59 || nView == 61);
      T_CHART_PANE_REPORT r{};
      if (!T_CHART_PANE_bLastDraw(bSplitLeft ? TRUE : FALSE, &r)) continue;
      std::fprintf(s_out, "view %s centre %d %d offset %d %d rotation %d scale %d ppm %d pixel %d %d state %s\n",
                   bSplitLeft ? "left" : "main", r.nvi.ptCenterMM.x, r.nvi.ptCenterMM.y, r.nvi.ptOffsetCenterMM.x,
                   r.nvi.ptOffsetCenterMM.y, r.nvi.nChartRotation, r.nvi.nChartScale, r.nvi.nPixelsPerMMM,
                   r.nvi.CenterOffset.x, r.nvi.CenterOffset.y, s_pcState(r.eState));
      for (int k = 0; k < 3; k++) {
        if (r.apcTexts[k] != nullptr) std::fprintf(s_out, "text %d %s\n", k + 1, r.apcTexts[k]);
      }
    }
    for (const std::string& line : renders) std::fprintf(s_out, "%s\n", line.c_str());
    if (!std::isnan(infoLat) && s_bChartInfo(infoLat, infoLon, &frame)) status = 1;
    if (!nearest.empty() && s_bNearest(nearest, &frame)) status = 1;
    // The 3D picture under the key pixels, as the display's screen dump merges it.
    const U16* p3d = b3dShown ? DD_LCD_EGL_pu16Pixmap(0) : nullptr;
    if (p3d != nullptr) {
      U16* px = reinterpret_cast<U16*>(pixels.data());
      for (size_t i = 0; i < 1024 * 600; i++)
        if (px[i] == DD_LCD_KEY_COLOR) px[i] = p3d[i];
    }
    const std::string outPath = std::filesystem::absolute(out).string();
    if (!PNG_DUMP_bWriteRgb565(outPath.c_str(), reinterpret_cast<const U16*>(pixels.data()), 1024, 600, 1024)) {
      std::fprintf(stderr, "chartshot: cannot write %s\n", out);
      status = 1;
    }
  }
  std::fflush(s_out);
  if (board == nullptr) {
    std::error_code ec;
    std::filesystem::remove_all(boardDir, ec);
  }
  // The chart task never ends: leave without unwinding its thread.
  std::fflush(nullptr);
  _exit(status);
}
