// livemap [--board DIR] [--time EPOCH] [--card0 DIR] [--card1 DIR] SCRIPT: runs the live-chart
// data-file manager, the controller and the map generator on a board folder (default "board"),
// one command per line of SCRIPT ("#" starts a comment), one result line per command on
// standard output; the unit's log goes to standard error. A bad line prints
// "livemap: LINE: reason" and ends with status 1.
//   device -1|0|1                    -> device D path PATH next SEQ (0, 1: the internal logs move
//                                       to the card first, as choosing a card to save on does)
//   delete LAT LON DIAMETER          -> delete N (the controller's deletion, 1.5 x the diameter)
//   wipe                             -> ok (internal logs erased, the manager set up again)
//   contour LAT LON INTERVAL MODE MINRANGE -> contour MODE, then the result
//   seg SECTION DIRECTION OFFSET     -> seg RESULT, then the result
//   extend LAT LON SECTION OFFSET INTERVAL -> extend RESULT, then the result
//   mindepth                         -> mindepth RESULT METRES
//     the result: ftc status S a NA b NB hl NHL depth D offset O hasoffset H loop L, then
//     a LAT LON and b LAT LON per published point
//   record on|off                    -> record on|off RESULT (1 or 0)
//   point LAT LON DEPTH [HARD [VEG]] -> points N (the active log's count)
//   points FILE                      -> points N (one point a line)
//   auto                             -> auto REQUEST
//   center LAT LON | display map|raw -> ok
//   run                              -> run CALLS (manager calls until idle, at most 100000)
//   sim LAT LON | sim next           -> sim LAT LON DEPTH (the track's first / next point)
//   track                            -> track I LAT LON DEPTH, 1216 lines
//   index build|load|sync            -> index N overrun 0|1, then entry I KEY LATMIN LATMAX LONMIN LONMAX
//   dump FILE | grid FILE            -> grid seq=S array=A valid=V validbt=B raw=R mapping=M
//   overlay OUT.png W H LAT LON SCALE ROT [pane=0|1] [unit=m|ft|fa] [range=MIN,MAX]
//           [contour=SPACING|off] [contourcolor=N] [offset=M] [opacity=T] [highlight=DEPTH,HALF]
//           [highlightcolor=N] [shallow=M] [shallowcolor=N] [palette=N] [shading=0|1] [frequent=0|1]
//                                    -> overlay RESULT T=T transparent=I contour=I highlight=I hazard=I
//                                       active=N alpha=U16 frame=X0,X1,Y0,Y1 base=BX,BY centre=CX,CY
//                                       window=LATMIN,LATMAX,LONMIN,LONMAX labels=N seq=S, then
//                                       label I J X Y X10 Y10 LAT LON DEPTH ROT per valid label;
//                                       OUT.png: the 1600 x 1600 raster, north up, its colour table
//   social scan                      -> social inventory N, then qk XXXXXXXX per entry
//   social load LATMIN LATMAX LONMIN LONMAX
//                                    -> social tiles N points M, then pt LAT LON DEPTH per point
//   social borders LATMIN LATMAX LONMIN LONMAX PPMMM
//                                    -> borders RESULT zoom=Z count=N, then
//                                       tile FLAGS LATMIN LATMAX LONMIN LONMAX per tile
//   shore card SLOT                  -> shore card RESULT zoom=Z index=I res=R minsym=A maxsym=B
//                                       hemisphere=H
//   shore LATMIN LATMAX LONMIN LONMAX [CAPACITY]
//                                    -> shore cells N points M, then pt LAT LON per point
//   sacc 0|1|2                       -> sacc N (the data-use item "SACC" the load set-up reads:
//                                       own logs, community tiles, both)
//   loaded                           -> loaded N social S files F, then pt LAT LON DEPTH per loaded
//                                       point (community, then logs, then shoreline)
//   bt OUT.png TYPE [pane=0|1] [hmin=N] [hmax=N] [hpal=N] [hopacity=T] [vmin=N] [vmax=N] [vpal=N]
//           [vopacity=T] [frequent=0|1]
//                                    -> bt RESULT T=T active=N min=A max=B min0=C top=D alpha=U16;
//                                       OUT.png: the 1024 x 1024 codes as grey, north up
// The overlay descriptors of both panes live on between commands (depths in metres, scale in grid
// cells per pixel, ROT in degrees, opacity 0..1; unit feet and the other settings at their
// defaults unless given).
// --time fixes the seconds clock of log headers; --card0/--card1 insert host folders as cards.
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/host/hostfs.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/store/fs_utils.h"
#include "core/store/h_database.h"
#include "livemap/livemap_seams.h"
#include "livemap/u_datafilemng.h"
#include "livemap/u_livemapper.h"
#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_render.h"
#include "livemap/u_qsvslwrapper.h"
#include "livemap/u_shorelineextractor.h"
#include "livemap/u_sim_track.h"
#include "livemap/u_socialdatamng.h"
#include "support/nav_card.h"
#include "tool_end.h"

namespace {

FILE* s_out = stdout;
U32 s_u32Time = 0;
LIVEMAP_SEAMS s_seams = {};  // the tool's neighbours (a fixed clock, silent menus, the data-use item)

struct Bad {
  std::string reason;
};

double s_dNumber(const std::string& text) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (text.empty() || end == nullptr || *end != '\0') throw Bad{"not a number: " + text};
  return v;
}

std::string s_sPointLine(const std::vector<std::string>& w, size_t first) {
  if (w.size() < first + 3 || w.size() > first + 5) throw Bad{"point takes LAT LON DEPTH [HARD [VEG]]"};
  double lat = s_dNumber(w[first]), lon = s_dNumber(w[first + 1]);
  float depth = static_cast<float>(s_dNumber(w[first + 2]));
  float hard = w.size() > first + 3 ? static_cast<float>(s_dNumber(w[first + 3])) : -1.0f;
  float veg = w.size() > first + 4 ? static_cast<float>(s_dNumber(w[first + 4])) : -1.0f;
  U_LIVEMAPPER_bProcessNewData(lat, lon, depth, hard, veg);
  return "";
}

std::string s_sGridLine(void) {
  char line[160];
  snprintf(line, sizeof line, "grid seq=%u array=%d valid=%d validbt=%d raw=%d mapping=%d",
           static_cast<unsigned>(ZrShmGrid.u32SequencyNo.load()), static_cast<int>(ZrShmGrid.s32CurrentArray.load()),
           ZrShmGrid.bValid ? 1 : 0, ZrShmGrid.bValidBT ? 1 : 0, ZrShmGrid.bSurfaceIsRawData ? 1 : 0,
           static_cast<int>(U_LIVEMAPPER_u8DumpState()));
  return line;
}

// Community tiles and the blank card's shoreline: the result line, then a line per item.
constexpr S32 kLoadCapacity = 432000;

std::string s_sSocial(const std::vector<std::string>& w) {
  char line[300];
  std::string out;
  if (w.size() == 2 && w[1] == "scan") {
    const S32 n = U_SOCIALDATAMNG_s32ScanSocialData();
    out = "social inventory " + std::to_string(n);
    for (U32 i = 0; i < SocialDataMng.u32InventoryEntries; i++) {
      snprintf(line, sizeof line, "\nqk %08X", static_cast<unsigned>(SocialDataMng.u32InventoryQK[i]));
      out += line;
    }
    return out;
  }
  if (w.size() == 6 && w[1] == "load") {
    std::vector<double> lat(kLoadCapacity), lon(kLoadCapacity);
    std::vector<float> dpt(kLoadCapacity), bt(kLoadCapacity);
    S32 index = 0, tiles = 0;
    if (U_SOCIALDATAMNG_bHasZRSocialData()) {
      SocialDataMng.bDisplaySocialFrames = TRUE;
      tiles = U_SOCIALDATAMNG_s32EnumerateTiles(s_dNumber(w[2]), s_dNumber(w[3]), s_dNumber(w[4]), s_dNumber(w[5]));
      if (tiles > 0)
        while (U_SOCIALDATAMNG_bLoadNextTileFile(lat.data(), lon.data(), dpt.data(), bt.data(), &index, kLoadCapacity)) {
        }
    }
    out = "social tiles " + std::to_string(tiles) + " points " + std::to_string(index);
    for (S32 i = 0; i < index; i++) {
      snprintf(line, sizeof line, "\npt %.9f %.9f %.4f", lat[i], lon[i], static_cast<double>(dpt[i]));
      out += line;
    }
    return out;
  }
  if (w.size() == 7 && w[1] == "borders") {
    const BOOLEAN shown = U_SOCIALDATAMNG_bDisplayChartTiles(static_cast<S32>(s_dNumber(w[6])));
    S32 count = 0;
    if (shown) count = U_SOCIALDATAMNG_s32EnumerateChartTiles(s_dNumber(w[2]), s_dNumber(w[3]), s_dNumber(w[4]), s_dNumber(w[5]));
    snprintf(line, sizeof line, "borders %d zoom=%d count=%d", shown ? 1 : 0, static_cast<int>(SocialDataMng.s32ChartEnumZoom),
             static_cast<int>(count));
    out = line;
    for (S32 i = 0; shown && count > 0 && i <= count; i++) {
      double a = 0, b = 0, c = 0, d = 0;
      const U32 flags = U_SOCIALDATAMNG_u32GetNextChartTile(&a, &b, &c, &d);
      snprintf(line, sizeof line, "\ntile %u %.9f %.9f %.9f %.9f", static_cast<unsigned>(flags), a, b, c, d);
      out += line;
      if ((flags & 1) != 0) break;
    }
    return out;
  }
  throw Bad{"social takes scan | load LATMIN LATMAX LONMIN LONMAX | borders LATMIN LATMAX LONMIN LONMAX PPMMM"};
}

std::string s_sShore(const std::vector<std::string>& w) {
  char line[300];
  if (w.size() == 3 && w[1] == "card") {
    const S32 slot = static_cast<S32>(s_dNumber(w[2]));
    if (slot != 0 && slot != 1) throw Bad{"the slot is 0 or 1"};
    char root[32];
    snprintf(root, sizeof root, "/mnt/mmc%d/", static_cast<int>(slot));
    const BOOLEAN ok = U_QSVSLWRAPPER_bLoadZRNullmarkCardQsv(root);
    const QsvSLWrapper_Struct& q = QsvSLWrapper;
    snprintf(line, sizeof line, "shore card %d zoom=%d index=%d res=%g minsym=%d maxsym=%d hemisphere=%d", ok ? 1 : 0,
             static_cast<int>(q.s32ZoomSL), static_cast<int>(q.s32ZoomSLIndex), q.dResPixSL, q.minsym, q.maxsym,
             static_cast<int>(q.nUTMZoneHemisphere));
    return line;
  }
  if (w.size() == 5 || w.size() == 6) {
    const S32 cap = w.size() == 6 ? static_cast<S32>(s_dNumber(w[5])) : kLoadCapacity;
    if (cap < 0 || cap > kLoadCapacity) throw Bad{"the capacity is 0 to 432000"};
    std::vector<double> lat(static_cast<size_t>(cap) + 1), lon(static_cast<size_t>(cap) + 1);
    std::vector<float> dpt(static_cast<size_t>(cap) + 1), bt(static_cast<size_t>(cap) + 1);
    S32 points = 0, cells = 0;
    if (U_SHORELINEEXTRACTOR_bPrepareSLTiling(s_dNumber(w[1]), s_dNumber(w[2]), s_dNumber(w[3]), s_dNumber(w[4]))) {
      cells = QsvSLWrapper.s32NumSLTiles;
      points = U_SHORELINEEXTRACTOR_s32GetSL(lat.data(), lon.data(), dpt.data(), bt.data(), 0, cap);
    }
    std::string out = "shore cells " + std::to_string(cells) + " points " + std::to_string(points);
    for (S32 i = 0; i < points; i++) {
      snprintf(line, sizeof line, "\npt %.9f %.9f", lat[i], lon[i]);
      out += line;
    }
    return out;
  }
  throw Bad{"shore takes card SLOT | LATMIN LATMAX LONMIN LONMAX [CAPACITY]"};
}

std::string s_sOverlay(const std::vector<std::string>& w);
std::string s_sBt(const std::vector<std::string>& w);

// The follow-the-contour result, one line, then a line per published point of A and of B.
std::string s_sFtcResult(void) {
  const ZrShmFTCResult_Struct* r = U_LIVEMAPPER_pGetFTCResult();
  char line[200];
  snprintf(line, sizeof line, "\nftc status %d a %d b %d hl %d depth %.4f offset %.4f hasoffset %d loop %d",
           static_cast<int>(r->s32FTCStatus), static_cast<int>(r->s32FTCPointsA), static_cast<int>(r->s32FTCPointsB),
           static_cast<int>(r->s32FTCPointsHL), r->dFTCContourDeptm, r->dFTCRouteOffsetm, r->bFTCRouteHasOffset ? 1 : 0,
           MapGenerator_FTCData.bFTCIsLoop ? 1 : 0);
  std::string out = line;
  const auto list = [&](const char* name, const double* lat, const double* lon, S32 n) {
    for (S32 i = 0; i < n && i < FTC_RESULT_POINTS; ++i) {
      snprintf(line, sizeof line, "\n%s %.9f %.9f", name, lat[i], lon[i]);
      out += line;
    }
  };
  list("a", r->dLatA, r->dLonA, r->s32FTCPointsA);
  list("b", r->dLatB, r->dLonB, r->s32FTCPointsB);
  return out;
}

std::string s_sHandle(const std::vector<std::string>& w) {
  const std::string& verb = w[0];
  char line[300];
  if (verb == "device" && w.size() == 2) {
    S32 d = static_cast<S32>(s_dNumber(w[1]));
    if (d < -1 || d > 1) throw Bad{"device is -1, 0 or 1"};
    U_DATAFILEMNG_vSetActiveLogPath(d);
    U_DATAFILEMNG_vSetCurrentDeviceNum(d);
    U_DATAFILEMNG_vFindNextSequence(DataFileMng.cBasePath);
    if (d >= 0) U_DATAFILEMNG_vMoveFilesToMMC();
    snprintf(line, sizeof line, "device %d path %s next %d", static_cast<int>(d), DataFileMng.cBasePath,
             static_cast<int>(U_DATAFILEMNG_s32GetNextSequence()));
    return line;
  }
  if (verb == "social") return s_sSocial(w);
  if (verb == "shore") return s_sShore(w);
  if (verb == "sacc" && w.size() == 2) {
    const S32 v = static_cast<S32>(s_dNumber(w[1]));
    if (v < 0 || v > 2) throw Bad{"sacc is 0, 1 or 2"};
    static S32 s_s32Sacc = 0;
    s_s32Sacc = v;
    s_seams.H_DATABASE_bFetchU32 = [](FOURCHARID id, U32* pu32Value, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra) -> BOOLEAN {
      if (id != FCID("SACC")) return H_DATABASE_bFetchU32(id, pu32Value, pbValid, pExtra);
      *pu32Value = static_cast<U32>(s_s32Sacc);
      if (pbValid != nullptr) *pbValid = TRUE;
      return TRUE;
    };
    return "sacc " + std::to_string(v);
  }
  if (verb == "loaded" && w.size() == 1) {
    std::string out = "loaded " + std::to_string(DataFileMng.s32AddIndex) + " social " +
                      std::to_string(DataFileMng.s32AddDataPointsFromSocial) + " files " +
                      std::to_string(DataFileMng.s32AddDataPointsFromFileBeforeSD);
    for (S32 i = 0; i < DataFileMng.s32AddIndex; i++) {
      snprintf(line, sizeof line, "\npt %.9f %.9f %.4f", DataFileMng.dAddLat[i], DataFileMng.dAddLong[i],
               static_cast<double>(DataFileMng.fAddDpt[i]));
      out += line;
    }
    return out;
  }
  if (verb == "record" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
    BOOLEAN r = w[1] == "on" ? U_LIVEMAPPER_bCreateLog() : U_LIVEMAPPER_bCloseLog();
    return "record " + w[1] + (r ? " 1" : " 0");
  }
  if (verb == "point") {
    s_sPointLine(w, 1);
    return "points " + std::to_string(DataFileMng.s32ActiveLogIndex);
  }
  if (verb == "points" && w.size() == 2) {
    std::ifstream in(w[1]);
    if (!in) throw Bad{"cannot read " + w[1]};
    for (std::string text; std::getline(in, text);) {
      std::istringstream words(text);
      std::vector<std::string> p;
      for (std::string x; words >> x;) p.push_back(x);
      if (!p.empty() && p[0][0] != '#') s_sPointLine(p, 0);
    }
    return "points " + std::to_string(DataFileMng.s32ActiveLogIndex);
  }
  if (verb == "auto" && w.size() == 1) {
    U_LIVEMAPPER_vAutomationManager();
    return "auto " + std::to_string(LiveMapper.s16MapperActionRequest.load());
  }
  if (verb == "center" && w.size() == 3) {
    U_LIVEMAPPER_vUpdateCenterPosition(s_dNumber(w[1]), s_dNumber(w[2]));
    return "ok";
  }
  if (verb == "display" && w.size() == 2 && (w[1] == "map" || w[1] == "raw")) {
    U_LIVEMAPPER_vSwitchDisplayMode(w[1] == "map");
    return "ok";
  }
  if (verb == "run" && w.size() == 1) {
    int calls = 0;
    while (calls < 100000) {
      U_LIVEMAPPER_bUpdateManager();
      ++calls;
      // While the generator's thread works, the manager only looks at it: give it the processor
      // (on a loaded machine a polling loop kept it waiting for minutes).
      if (MapGenerator.bThreadOn) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (LiveMapper.s16MapperActionRequest == 0 && LiveMapper.s16MapperCurrentAction == 0 && !LiveMapper.bIsMapping &&
          !MapGenerator.bThreadOn && !LiveMapper.bInitRawDataDisplay &&
          !(DataFileMng.bHasNewData && LiveMapper.bLocalUpdate && LiveMapper.bCPosSet))
        break;
    }
    return "run " + std::to_string(calls);
  }
  if (verb == "sim" && (w.size() == 3 || (w.size() == 2 && w[1] == "next"))) {
    double lat, lon;
    float depth;
    if (w.size() == 3) {
      U_DATAFILEMNG_vSetSimulationPosition(s_dNumber(w[1]), s_dNumber(w[2]));
      U_DATAFILEMNG_vSetSimulationMode(TRUE);
      U_DATAFILEMNG_vSetActiveLogPath(-1);
      U_DATAFILEMNG_vFindNextSequence(DataFileMng.cBasePath);
      lat = DataFileMng.dSimLogLat[0];
      lon = DataFileMng.dSimLogLong[0];
      depth = DataFileMng.fSimLogDpt[0];
    } else if (!U_DATAFILEMNG_bGetNextSimulationData(&lat, &lon, &depth)) {
      throw Bad{"no simulation track"};
    }
    snprintf(line, sizeof line, "sim %.10f %.10f %.2f", lat, lon, static_cast<double>(depth));
    return line;
  }
  if (verb == "track" && w.size() == 1) {
    vInitTestData();
    std::string out;
    for (int i = 0; i <= GetTestDataCount(); ++i) {
      double lat = GetLat(), lon = GetLong(), depth = GetDpt();
      snprintf(line, sizeof line, "%strack %d %.10f %.10f %.2f", i == 0 ? "" : "\n", i, lat, lon, depth);
      out += line;
    }
    return out;
  }
  if (verb == "index" && w.size() == 2 && (w[1] == "build" || w[1] == "load" || w[1] == "sync")) {
    if (w[1] == "build") U_DATAFILEMNG_bCreateIndex();
    else if (w[1] == "load") U_DATAFILEMNG_bLoadIndex();
    else U_DATAFILEMNG_vSyncIndex();
    const DataFileMng_IndexStruct& x = DataFileMng_Index;
    snprintf(line, sizeof line, "index %d overrun %d", static_cast<int>(x.s32IndexSize), x.bIndexOverrun ? 1 : 0);
    std::string out = line;
    for (S32 i = 0; i < x.s32IndexSize; ++i) {
      const double* b = &x.dBBIndexTable[4 * i];
      snprintf(line, sizeof line, "\nentry %d %016llx %.10f %.10f %.10f %.10f", static_cast<int>(i),
               static_cast<unsigned long long>(x.u64HashIndexTable[i]), b[0], b[1], b[2], b[3]);
      out += line;
    }
    return out;
  }
  if (verb == "dump" && w.size() == 2) {
    if (!U_LIVEMAPPER_bWriteGridDump(w[1].c_str())) throw Bad{"cannot write " + w[1]};
    return s_sGridLine();
  }
  if (verb == "grid" && w.size() == 2) {
    if (!U_LIVEMAPPER_bLoadGridDump(w[1].c_str())) throw Bad{"not a grid dump: " + w[1]};
    return s_sGridLine();
  }
  if (verb == "overlay") return s_sOverlay(w);
  if (verb == "bt") return s_sBt(w);
  if (verb == "delete" && w.size() == 4) {
    // The controller's call, with the count the manager returned for it.
    const double lat = s_dNumber(w[1]), lon = s_dNumber(w[2]), diameter = s_dNumber(w[3]);
    const S32 deleted = U_LIVEMAPPER_s32DeleteDataAndRefresh(lat, lon, diameter);
    snprintf(line, sizeof line, "delete %d", static_cast<int>(deleted));
    return line;
  }
  if (verb == "wipe" && w.size() == 1) {
    U_DATAFILEMNG_vRemoveAllInternalFiles();
    U_DATAFILEMNG_vInit();
    return "ok";
  }
  if (verb == "contour" && w.size() == 6) {
    const S32 mode = U_LIVEMAPPER_s32GetFTCContour(s_dNumber(w[1]), s_dNumber(w[2]),
                                                   static_cast<float>(s_dNumber(w[3])),
                                                   static_cast<S32>(s_dNumber(w[4])), static_cast<S32>(s_dNumber(w[5])));
    snprintf(line, sizeof line, "contour %d", static_cast<int>(mode));
    return line + s_sFtcResult();
  }
  if (verb == "seg" && w.size() == 4) {
    const BOOLEAN r = U_LIVEMAPPER_bUpdateFTCContourSeg(static_cast<S32>(s_dNumber(w[1])),
                                                        static_cast<S32>(s_dNumber(w[2])),
                                                        static_cast<float>(s_dNumber(w[3])));
    snprintf(line, sizeof line, "seg %d", r ? 1 : 0);
    return line + s_sFtcResult();
  }
  if (verb == "extend" && w.size() == 6) {
    const BOOLEAN r = U_LIVEMAPPER_bExtendFTCContourSeg(s_dNumber(w[1]), s_dNumber(w[2]),
                                                        static_cast<S32>(s_dNumber(w[3])),
                                                        static_cast<float>(s_dNumber(w[4])),
                                                        static_cast<float>(s_dNumber(w[5])));
    snprintf(line, sizeof line, "extend %d", r ? 1 : 0);
    return line + s_sFtcResult();
  }
  if (verb == "mindepth" && w.size() == 1) {
    double metres = 0;
    const BOOLEAN r = U_MAPGENERATOR_bGetFtcMinimumDepth(&metres);
    snprintf(line, sizeof line, "mindepth %d %.4f", r ? 1 : 0, metres);
    return line;
  }
  throw Bad{"unknown command"};
}

// An 8-bit PNG of rows top to bottom: a palette of 256 entries (red, green, blue) or grey.
bool s_bWritePng(const std::string& path, int width, int height, const std::vector<const U8*>& rows,
                 const png_color* palette) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               palette != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette != nullptr) png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (const U8* row : rows) png_write_row(png, row);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

// KEY=VALUE options after the fixed words.
std::map<std::string, std::string> s_options(const std::vector<std::string>& w, size_t first,
                                             const std::vector<std::string>& known) {
  std::map<std::string, std::string> out;
  for (size_t i = first; i < w.size(); ++i) {
    const size_t eq = w[i].find('=');
    if (eq == std::string::npos) throw Bad{"not KEY=VALUE: " + w[i]};
    const std::string key = w[i].substr(0, eq);
    if (std::find(known.begin(), known.end(), key) == known.end()) throw Bad{"unknown option: " + key};
    out[key] = w[i].substr(eq + 1);
  }
  return out;
}

std::pair<double, double> s_pair(const std::string& text) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) throw Bad{"not A,B: " + text};
  return {s_dNumber(text.substr(0, comma)), s_dNumber(text.substr(comma + 1))};
}

int s_pane(const std::map<std::string, std::string>& o) {
  const auto it = o.find("pane");
  if (it == o.end()) return 0;
  if (it->second != "0" && it->second != "1") throw Bad{"pane is 0 or 1"};
  return it->second == "1" ? 1 : 0;
}

bool s_bFrequent(const std::map<std::string, std::string>& o) {
  const auto it = o.find("frequent");
  return it != o.end() && s_dNumber(it->second) != 0.0;
}

// The panes' descriptors and rasters, made at their first use.
struct Pane {
  std::unique_ptr<SMX_OVERLAY> depth;
  std::unique_ptr<char[]> depthRaster;
  std::unique_ptr<BT_OVERLAY> bt;
  std::unique_ptr<char[]> btRaster;
};
Pane s_aPanes[2];
bool s_bRenderingReady = false;

void s_vRenderingOnce(void) {
  if (!s_bRenderingReady) U_MAPGENERATOR_vInitSoundmeshRendering();
  s_bRenderingReady = true;
}

std::string s_sOverlay(const std::vector<std::string>& w) {
  if (w.size() < 8) throw Bad{"overlay takes OUT.png W H LAT LON SCALE ROT [KEY=VALUE...]"};
  const auto opt = s_options(w, 8, {"pane", "unit", "range", "contour", "contourcolor", "offset", "opacity",
                                    "highlight", "highlightcolor", "shallow", "shallowcolor", "palette", "shading",
                                    "frequent"});
  Pane& pane = s_aPanes[s_pane(opt)];
  s_vRenderingOnce();
  if (!pane.depth) {
    pane.depth = std::make_unique<SMX_OVERLAY>();
    pane.depthRaster = std::make_unique<char[]>(SMX_RASTER_SIZE * SMX_RASTER_SIZE);
    U_MAPGENERATOR_bInitSmxOverlay(pane.depth.get(), pane.depthRaster.get());
  }
  SMX_OVERLAY* o = pane.depth.get();
  const double scale = s_dNumber(w[6]);
  if (!(scale > 0.0)) throw Bad{"the scale must be above 0"};
  o->dScale = o->dScale2 = scale;
  o->s32ScreenW = static_cast<S32>(s_dNumber(w[2]));
  o->s32ScreenH = static_cast<S32>(s_dNumber(w[3]));
  o->dChartCenterLat = s_dNumber(w[4]);
  o->dChartCenterLong = s_dNumber(w[5]);
  o->dChartRot = s_dNumber(w[7]) * M_PI / 180.0;
  const auto has = [&](const char* key) { return opt.count(key) != 0; };
  const auto number = [&](const char* key, double fallback) { return has(key) ? s_dNumber(opt.at(key)) : fallback; };
  const std::string unit = has("unit") ? opt.at("unit") : "ft";
  if (unit != "m" && unit != "ft" && unit != "fa") throw Bad{"unit is m, ft or fa"};
  o->u32CurrentDepthUnit = unit == "m" ? U_METRES : unit == "ft" ? U_FEET : U_FATHOMS;
  const auto range = has("range") ? s_pair(opt.at("range")) : std::pair<double, double>{0.0, 30.0};
  o->m_dRangeMin = range.first, o->m_dRangeMax = range.second;
  o->m_bContours = 1;
  o->m_dContourSpacing = 1.0;
  if (has("contour")) {
    if (opt.at("contour") == "off") {
      o->m_bContours = 0;
    } else {
      o->m_dContourSpacing = s_dNumber(opt.at("contour"));
      if (!(o->m_dContourSpacing > 0.0)) throw Bad{"the contour spacing must be above 0"};
    }
  }
  o->m_s32ContourLineColor = static_cast<int>(number("contourcolor", 1));
  o->m_dWaterLevelOffset = number("offset", 0.0);
  o->m_bWaterLevelOffsetOn = std::fabs(o->m_dWaterLevelOffset) >= 0.01;
  o->m_dTransparency = number("opacity", 1.0);
  const auto highlight = has("highlight") ? s_pair(opt.at("highlight")) : std::pair<double, double>{0.0, 0.0};
  o->m_bHighlightDepth = std::fabs(highlight.first) >= 0.01;
  o->m_dHighlightDepthMin = highlight.first - highlight.second;
  o->m_dHighlightDepthMax = highlight.first + highlight.second;
  o->m_s32HighlightColor = static_cast<int>(number("highlightcolor", 1));
  o->m_dShallowWaterHighlightMax = number("shallow", 0.0);
  o->m_bShallowWaterHighlight = o->m_dShallowWaterHighlightMax >= 0.01;
  o->m_s32ShallowWaterColor = static_cast<int>(number("shallowcolor", 0));
  o->m_s32SMXColorPalette = static_cast<int>(number("palette", 1));
  o->m_s32SMXDepthShadingOn = static_cast<int>(number("shading", 1));
  const BOOLEAN result = U_MAPGENERATOR_bUpdateSMXBufferResample_V2(o, s_bFrequent(opt) ? TRUE : FALSE);
  int labels = 0;
  std::string out;
  char line[400];
  for (int i = 0; i < SMX_LABEL_CELLS && o->MapLabels.bValid; i++)
    for (int j = 0; j < SMX_LABEL_CELLS; j++) {
      const SMX_DEPTH_LABEL& l = o->MapLabels.eDepthLabels[i][j];
      if (!l.bIsValid) continue;
      labels++;
      snprintf(line, sizeof line, "\nlabel %d %d %d %d %d %d %.10f %.10f %.4f %.4f", i, j, l.s32LabelX, l.s32LabelY,
               l.s32LabelX10, l.s32LabelY10, l.dLabelLat, l.dLabelLong, l.dDepth, l.dRotation);
      out += line;
    }
  snprintf(line, sizeof line,
           "overlay %d T=%d transparent=%d contour=%d highlight=%d hazard=%d active=%d alpha=%u frame=%d,%d,%d,%d "
           "base=%.4f,%.4f centre=%.4f,%.4f window=%.10f,%.10f,%.10f,%.10f labels=%d seq=%u",
           result ? 1 : 0, o->s32SoundmeshTransparentColorIndex, o->s32SoundmeshTransparentColorIndex,
           o->s32SoundmeshContourColorIndex, o->s32SoundmeshHighlightColorIndex, o->s32SoundmeshHazardColorIndex,
           o->s32SoundmeshActiveColorNumber, static_cast<unsigned>(o->u16SoundmeshTransparency), o->s32FrameMinX,
           o->s32FrameMaxX, o->s32FrameMinY, o->s32FrameMaxY, o->dIGrid2BaseX, o->dIGrid2BaseY, o->dScrCenterPixX,
           o->dScrCenterPixY, o->dLatMin, o->dLatMax, o->dLongMin, o->dLongMax, labels,
           static_cast<unsigned>(o->u32SequencyNoLast));
  png_color palette[256] = {};
  for (int k = 0; k < o->s32SoundmeshActiveColorNumber && k < SMX_COLOR_ENTRIES; k++)
    palette[k] = {o->m_SoundmeshColor[k].cColor.r, o->m_SoundmeshColor[k].cColor.g, o->m_SoundmeshColor[k].cColor.b};
  std::vector<const U8*> rows;
  const U8* raster = reinterpret_cast<const U8*>(o->ps32SoundmeshBuffer);
  for (int r = 0; r < SMX_RASTER_SIZE; r++) rows.push_back(raster + static_cast<size_t>(SMX_RASTER_SIZE - 1 - r) * SMX_RASTER_SIZE);
  if (!s_bWritePng(w[1], SMX_RASTER_SIZE, SMX_RASTER_SIZE, rows, palette)) throw Bad{"cannot write " + w[1]};
  return line + out;
}

std::string s_sBt(const std::vector<std::string>& w) {
  if (w.size() < 3) throw Bad{"bt takes OUT.png TYPE [KEY=VALUE...]"};
  const auto opt = s_options(w, 3, {"pane", "hmin", "hmax", "hpal", "hopacity", "vmin", "vmax", "vpal", "vopacity",
                                    "frequent"});
  Pane& pane = s_aPanes[s_pane(opt)];
  s_vRenderingOnce();
  if (!pane.bt) {
    pane.bt = std::make_unique<BT_OVERLAY>();
    pane.btRaster = std::make_unique<char[]>(BT_RASTER_SIZE * BT_RASTER_SIZE);
    U_MAPGENERATOR_bInitBtOverlay(pane.bt.get(), pane.btRaster.get());
  }
  BT_OVERLAY* o = pane.bt.get();
  const auto number = [&](const char* key, double fallback) {
    return opt.count(key) != 0 ? s_dNumber(opt.at(key)) : fallback;
  };
  o->s32BtType = static_cast<int>(s_dNumber(w[2]));
  o->m_s32BTBHMinRange = static_cast<int>(number("hmin", 1));
  o->m_s32BTBHMaxRange = static_cast<int>(number("hmax", 1));
  o->m_s32BTBHColorPalette = static_cast<int>(number("hpal", 0));
  o->m_dBTBHTransparency = number("hopacity", 1.0);
  o->m_s32BTVegMinRange = static_cast<int>(number("vmin", 1));
  o->m_s32BTVegMaxRange = static_cast<int>(number("vmax", 1));
  o->m_s32BTVegColorPalette = static_cast<int>(number("vpal", 0));
  o->m_dBTVegTransparency = number("vopacity", 1.0);
  const BOOLEAN result = U_MAPGENERATOR_bUpdateBTBuffer(o, s_bFrequent(opt) ? TRUE : FALSE);
  char line[200];
  snprintf(line, sizeof line, "bt %d T=%d active=%d min=%d max=%d min0=%d top=%d alpha=%u", result ? 1 : 0,
           static_cast<int>(o->s32BTTransparentColorIndex), static_cast<int>(o->s32BTActiveColorNumber), o->m_s32RangeMin,
           o->m_s32RangeMax, o->m_s32RangeMin0, o->m_s32RangeMaxTop, static_cast<unsigned>(o->u16BTTransparency));
  std::vector<const U8*> rows;
  const U8* raster = reinterpret_cast<const U8*>(o->ps32BtBuffer);
  for (int r = 0; r < BT_RASTER_SIZE; r++) rows.push_back(raster + static_cast<size_t>(BT_RASTER_SIZE - 1 - r) * BT_RASTER_SIZE);
  if (!s_bWritePng(w[1], BT_RASTER_SIZE, BT_RASTER_SIZE, rows, nullptr)) throw Bad{"cannot write " + w[1]};
  return line;
}

BOOLEAN s_bFixedTime(struct timespec* pTime) {
  pTime->tv_sec = static_cast<time_t>(s_u32Time);
  pTime->tv_nsec = 0;
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  std::string board = "board", script, cards[2];
  bool fixedTime = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--board" && i + 1 < argc) {
      board = argv[++i];
    } else if (a == "--time" && i + 1 < argc) {
      s_u32Time = static_cast<U32>(std::strtoul(argv[++i], nullptr, 10));
      fixedTime = true;
    } else if ((a == "--card0" || a == "--card1") && i + 1 < argc) {
      cards[a == "--card0" ? 0 : 1] = argv[++i];
    } else if (script.empty() && a[0] != '-') {
      script = a;
    } else {
      std::fprintf(stderr, "usage: livemap [--board DIR] [--time EPOCH] [--card0 DIR] [--card1 DIR] SCRIPT\n");
      return 2;
    }
  }
  std::ifstream in(script);
  if (script.empty() || !in) {
    std::fprintf(stderr, "livemap: cannot read the script %s\n", script.c_str());
    return 2;
  }
  setenv("TOLVIN_BOARD", board.c_str(), 1);
  s_out = fdopen(dup(STDOUT_FILENO), "w");
  dup2(STDERR_FILENO, STDOUT_FILENO);
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  H_DATABASE_vInit();
  HOSTFS_vInit();
  LS_sync_vInit();
  HOSTFS_mkdir("/usr", 0777);
  HOSTFS_mkdir("/usr/tolvin", 0777);
  for (U32 slot = 0; slot < 2; ++slot) {
    if (!cards[slot].empty() && !NAV_CARD_bInsert(slot, cards[slot], false)) {
      std::fprintf(stderr, "livemap: cannot insert the card %s\n", cards[slot].c_str());
      TOOL_vEnd(2, s_out);
    }
  }
  s_seams.T_NAV_vUpdateSoundmesh_Live_FloatingLayerMenu = [] {};
  s_seams.T_NAV_vUpdateSoundmesh_Live_LayerMenu = [] {};
  if (fixedTime) s_seams.GTIME_bGetTime = s_bFixedTime;
  LIVEMAP_vSetSeams(&s_seams);
  U_LIVEMAPPER_vInit();
  int number = 0;
  for (std::string text; std::getline(in, text);) {
    ++number;
    std::string body = text.substr(0, text.find('#'));
    std::istringstream words(body);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.empty()) continue;
    try {
      std::fprintf(s_out, "%s\n", s_sHandle(w).c_str());
      std::fflush(s_out);
    } catch (const Bad& bad) {
      std::fprintf(s_out, "livemap: %d: %s\n", number, bad.reason.c_str());
      std::fflush(s_out);
      U_DATAFILEMNG_vExit();
      TOOL_vEnd(1, s_out);
    }
  }
  U_DATAFILEMNG_vExit();
  TOOL_vEnd(0, s_out);
}
