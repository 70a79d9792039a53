// lakecard: lake-chart cards on the host.
//   lakecard make DESC OUTDIR     writes OUTDIR/Shoalcft/ (and its chart-select files) from a
//                                 description, one statement a line ("#" starts a comment):
//       zone Z | hemisphere H | prefix PP | name TEXT | tile PIXELS
//       area LAT LON HALF_METRES       the square every grid covers
//       grid ID METRES_PER_PIXEL       coarsest first
//       lake LAT LON RADIUS_M DEPTH_FT a bowl, deepest at its centre, contours every foot
//       nodata LAT LON RADIUS_M        water without depth data
//       param KEY=VALUE                a line of "YvParm.txt"
//       font SIZE                      a bitmap font of that pixel size (default 18)
//       flags HEX [HEX]                the grid file's flag words
//   lakecard info CARD            the card's set-up, grids, flags, settings and symbols
//   lakecard utm                  reads "ll2utm LAT LON ZONE HEMI" / "utm2ll NORTHING EASTING ZONE HEMI"
//   lakecard render CARD OUT.png --at LAT,LON --scale S --size WxH [--heading H] [--contours N]
//       [--colors F] [--highlight D,R] [--safety D] [--offset F] [--layer T] [--overlay 0|1] [--heap BYTES]
//       [--unit ft|m|fa]
//   lakecard pick CARD LAT LON [--scale S] [--radius PX]   the chart information texts at a point
//   lakecard depth CARD LAT LON                             the depth at a point
//   lakecard follow CARD LAT LON [--scale S] [--points N] [--spacing M]
//       the contour pick ("pick DEPTH TEXT az A1 A2 deeper D1 D2 user U1 U2" or "pick none"), then
//       one request a line of standard input on the context: "track KIND OFFSET [LAT LON]"
//       ("track N continuous C", "pt LAT LON DEPTH" a point, depths in tenths of feet; "track
//       none"), "select", "highlight", "clear", "render OUT.png ..." (the options of render)
//   lakecard objects CARD KIND LAT LON RADIUS SCALE         the objects of a kind around a point
//   lakecard track offset D WINDOW LEVEL | knots D WINDOW | smooth LEVEL | resample N
//       reads "X Y" lines and prints the resulting polyline
//   description lines also: depthlayer N | labels STEP_FT | symbol LAT LON VALUE |
//       text LAT LON TEXT | longtext LAT LON VALUE TEXT (a symbol with its text in "text.bin") |
//       shield LAT LON NUMBER TEXT |
//       lakename LAT LON POPULATION CODE TEXT | city LAT LON POPULATION TEXT | objname ID TEXT
// One line per result; exit 1 when a card does not open, 2 on bad arguments.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "chart/sources/u_chart_generic.h"
#include "lakechart/card/cl_card.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/card/cl_heap.h"
#include "lakechart/cl_instance.h"
#include "lakechart/cl_library.h"
#include "lakechart/objects/cl_objects.h"
#include "lakechart/objects/cl_pick.h"
#include "lakechart/follow/cl_track_geometry.h"
#include "lakechart/follow/cl_vectro.h"
#include "lakechart/follow/cl_vectro_request.h"
#include "support/chart_select_cards.h"
#include "support/lake_cards.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: lakecard make DESC OUTDIR\n"
               "       lakecard info CARD\n"
               "       lakecard utm < LINES\n"
               "       lakecard render CARD OUT.png --at LAT,LON --scale S --size WxH [--heading H] [--contours N]\n"
               "           [--colors F] [--highlight D,R] [--safety D] [--offset F] [--layer T] [--overlay 0|1]\n"
               "           [--heap BYTES] [--unit ft|m|fa]\n"
               "       lakecard pick CARD LAT LON [--scale S] [--radius PX]\n"
               "       lakecard follow CARD LAT LON [--scale S] [--points N] [--spacing M]\n"
               "       lakecard depth CARD LAT LON\n"
               "       lakecard objects CARD KIND LAT LON RADIUS SCALE\n"
               "       lakecard track offset D WINDOW LEVEL | knots D WINDOW | smooth LEVEL | resample N < POINTS\n"
               "description lines: zone Z | hemisphere H | prefix PP | name TEXT | tile PIXELS |\n"
               "  area LAT LON HALF_METRES | grid ID METRES_PER_PIXEL | lake LAT LON RADIUS_M DEPTH_FT |\n"
               "  nodata LAT LON RADIUS_M | param KEY=VALUE | font SIZE | flags HEX [HEX] | depthlayer N |\n"
               "  labels STEP_FT | symbol LAT LON VALUE | text LAT LON TEXT | longtext LAT LON VALUE TEXT |\n"
               "  shield LAT LON NUMBER TEXT | lakename LAT LON POP CODE TEXT | city LAT LON POP TEXT | objname ID TEXT\n");
  return 2;
}

// Card paths are host paths: the board is the host's root.
std::string hostRoot(const std::string& dir) {
  setenv("TOLVIN_BOARD", "/", 1);
  HOSTFS_vReadSettings();
  return std::filesystem::absolute(dir).lexically_normal().string();
}

std::vector<U8> s_heap;

void setHeap(size_t bytes) {
  s_heap.assign(bytes, 0);
  ClSetHeap(s_heap.data(), static_cast<U32>(bytes));
}

int make(const std::string& descPath, const std::string& out) {
  std::ifstream in(descPath);
  if (!in) {
    std::fprintf(stderr, "lakecard: cannot read %s\n", descPath.c_str());
    return 2;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  LakeCardDesc d;
  std::string error;
  if (!LAKE_ParseDescription(ss.str(), &d, &error)) {
    std::fprintf(stderr, "lakecard: %s: %s\n", descPath.c_str(), error.c_str());
    return 2;
  }
  if (!LAKE_WriteCard(out, d)) {
    std::fprintf(stderr, "lakecard: cannot write %s\n", out.c_str());
    return 1;
  }
  // The chart-select files of the layer, in the same folder.
  TEST_SELECT_LAYER layer;
  layer.lake = d.name;
  double lat = 0, lon = 0;
  if (!d.grids.empty()) {
    const LakeGrid& g = d.grids.front();
    UTMtoLL(CL_WGS84, (g.minY + g.maxY) / 2.0, (g.minX + g.maxX) / 2.0, d.zone, d.hemisphere, &lat, &lon);
  }
  layer.lat = lat;
  layer.lon = lon;
  const std::string dir = out + "/Shoalcft/";
  const std::vector<U8> meta = TEST_SelectMetadata(layer);
  const std::string minfo = TEST_SelectMInfo(layer);
  bool ok = LAKE_WriteFile(dir + d.prefix + "mdata.bin", LakeBytes(meta.begin(), meta.end()));
  ok = ok && LAKE_WriteFile(dir + d.prefix + "minfo.txt", LakeBytes(minfo.begin(), minfo.end()));
  std::printf("card %s grids %zu lakes %zu\n", dir.c_str(), d.grids.size(), d.lakes.size());
  return ok ? 0 : 1;
}

int info(const std::string& card) {
  const std::string folder = hostRoot(card) + "/Shoalcft/";
  setHeap(8u << 20);
  char name[13];
  const int zone = QSVToYvInit(folder.c_str(), name);
  if (zone == 0) {
    std::printf("card %s does not open\n", card.c_str());
    return 1;
  }
  std::printf("setup zone %d hemisphere %ld prefix %s maxsub %c name %s\n", zone, QsvYv_lGetUtmZoneHemisphere(), MapPrefix,
              MaxSubFileID, name);
  for (int i = 0; i < NumGrids; i++) {
    const GRIDDEF& g = GridDefs[i];
    std::printf("grid %d %d %d %d %d %d %d %d %d %d %g valid %d\n", i, g.GridID, g.GridMinX, g.GridMinY, g.GridMaxX,
                g.GridMaxY, g.GridWidth, g.GridHeight, g.nGridCol, g.nGridRow, g.MetersPerPixel, GridDefsValid[i]);
  }
  std::printf("flags ftc %d metric %d\n", isFTCChip, isMetricEncoded);
  CL_PARAM_ROW rows[32];
  const int n = ClParamRows(rows, 32);
  for (int i = 0; i < n; i++) {
    const U32 v = static_cast<U32>(rows[i].value);
    if (rows[i].colour == 1) std::printf("param %s %u %u %u\n", rows[i].key, v & 255, (v >> 8) & 255, (v >> 16) & 255);
    else if (rows[i].colour == 2) std::printf("param %s %u %u %u\n", rows[i].key, (v >> 16) & 255, (v >> 8) & 255, v & 255);
    else std::printf("param %s %ld\n", rows[i].key, rows[i].value);
  }
  std::printf("symbols %d %d\n", minsym, maxsym);
  QSVToYvClose();
  return 0;
}

int utm() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream ls(line);
    std::string verb;
    if (!(ls >> verb)) continue;
    double a = 0, b = 0;
    int zone = 0;
    long hemi = 1;
    if (!(ls >> a >> b >> zone >> hemi) || zone < 1 || zone > 60) {
      std::printf("error %s\n", line.c_str());
      continue;
    }
    if (verb == "ll2utm") {
      double n = 0, e = 0;
      char text[8];
      LLtoUTM(CL_WGS84, a, b, &n, &e, zone, text, hemi);
      std::printf("utm %.4f %.4f %s\n", n, e, text);
    } else if (verb == "utm2ll") {
      double lat = 0, lon = 0;
      UTMtoLL(CL_WGS84, a, b, zone, hemi, &lat, &lon);
      std::printf("ll %.9f %.9f\n", lat, lon);
    } else {
      std::printf("error %s\n", line.c_str());
    }
  }
  return 0;
}

bool writePng(const std::string& path, const ClBitmap& b, const ClPalette& p) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop pi = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (pi == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &pi);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, pi, static_cast<png_uint_32>(b.iWidth), static_cast<png_uint_32>(b.iHeight), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256] = {};
  for (int i = 0; i < 256; i++) colours[i] = png_color{p.colors[i].ucRed, p.colors[i].ucGreen, p.colors[i].ucBlue};
  png_set_PLTE(png, pi, colours, 256);
  png_write_info(png, pi);
  for (int r = b.iHeight - 1; r >= 0; r--) png_write_row(png, b.pData + static_cast<size_t>(r) * b.iWidth);
  png_write_end(png, pi);
  png_destroy_write_struct(&png, &pi);
  return std::fclose(f) == 0;
}

struct RenderOptions {
  ClRenderChartParams p{};
  int w = 0, h = 0, layer = 0, overlay = 0;
  long heap = -1;
};

// The render options from a[from] on; false on bad arguments.
bool renderOptions(const std::vector<std::string>& a, size_t from, RenderOptions* o) {
  ClRenderChartParams& p = o->p;
  p.bIsNorthUp = 1;
  p.iWantDepthColors = 1;
  bool at = false, scale = false;
  for (size_t i = from; i < a.size(); i++) {
    const std::string& k = a[i];
    if (i + 1 >= a.size()) return false;
    const char* v = a[++i].c_str();
    if (k == "--at") at = std::sscanf(v, "%lf,%lf", &p.dblLatitude, &p.dblLongitude) == 2;
    else if (k == "--scale") scale = std::sscanf(v, "%lf", &p.dblScale) == 1;
    else if (k == "--size") {
      if (std::sscanf(v, "%dx%d", &o->w, &o->h) != 2) return false;
    } else if (k == "--heading") {
      p.bIsNorthUp = 0;
      p.iHeadingRotation = std::atoi(v);
    } else if (k == "--contours") p.iWantContourLines = std::atoi(v);
    else if (k == "--colors") p.iWantDepthColors = std::atoi(v);
    else if (k == "--highlight") {
      if (std::sscanf(v, "%d,%d", &p.iHighlightDepth, &p.iHighlightDepthRange) != 2) return false;
    } else if (k == "--safety") {
      p.bShowSafetyDepths = 1;
      p.iSafetyDepth = std::atoi(v);
    } else if (k == "--offset") p.iLakeLevelOffset = std::atoi(v);
    else if (k == "--layer") o->layer = std::atoi(v);
    else if (k == "--overlay") o->overlay = std::atoi(v);
    else if (k == "--heap") o->heap = std::atol(v);
    else if (k == "--unit") {
      const std::string u = v;
      if (u != "ft" && u != "m" && u != "fa") return false;
      ClSetUnitType(u == "ft" ? 0 : u == "m" ? 1 : 2);
    } else return false;
  }
  return at && scale && o->w > 0 && o->h > 0 && o->w <= 4096 && o->h <= 4096;
}

// Renders with an open instance into OUT.png and prints the render line; false when the
// picture was not written.
bool renderInto(ClInstance in, RenderOptions o, const std::string& out) {
  ClPalette* palette = nullptr;
  ClGetChartPalette(in, &palette);
  std::vector<U8> pixels(static_cast<size_t>(o.w) * o.h, 0);
  ClBitmap bitmap{o.w, o.h, pixels.data()};
  ClSetLayerType(static_cast<U32>(o.layer));
  SetOverlayInProgressSF(o.overlay);
  const ClError e = ClRenderChart(in, &o.p, &bitmap, nullptr, 0);
  const CL_RENDER_INFO ri = ClLastRenderInfo();
  std::printf("render %d scale=%.6f rotation=%d level=%d palette=%d kept=%d\n", e, o.p.dblScale, ri.rotation, ri.level,
              palette != nullptr ? palette->nColorCount : 0, ri.kept);
  return palette != nullptr && writePng(out, bitmap, *palette);
}

int render(const std::vector<std::string>& a) {
  if (a.size() < 4) return usage();
  const std::string card = a[2], out = a[3];
  RenderOptions o;
  if (!renderOptions(a, 4, &o)) return usage();
  const std::string root = hostRoot(card);
  setHeap(o.heap > 0 ? static_cast<size_t>(o.heap) : U_CHART_GENERIC_u32HeapSize(static_cast<U32>(o.w), static_cast<U32>(o.h)));
  ClInstance in = ClCreateInstance(root.c_str(), static_cast<U32>(o.w * o.h));
  if (in == nullptr) {
    std::printf("card %s does not open\n", card.c_str());
    return 1;
  }
  const bool ok = renderInto(in, o, out);
  ClDestroyInstance(in);
  void* block = nullptr;
  ClReleaseHeap(&block);
  return ok ? 0 : 1;
}

// The contour pick at a point, then one request a line of standard input on the context.
int follow(const std::vector<std::string>& a) {
  if (a.size() < 5) return usage();
  double lat = 0, lon = 0, scale = 20.0, spacing = 8.0;
  int points = 60;
  if (std::sscanf(a[3].c_str(), "%lf", &lat) != 1 || std::sscanf(a[4].c_str(), "%lf", &lon) != 1) return usage();
  for (size_t i = 5; i < a.size(); i += 2) {
    if (i + 1 >= a.size()) return usage();
    if (a[i] == "--scale") scale = std::atof(a[i + 1].c_str());
    else if (a[i] == "--points") points = std::atoi(a[i + 1].c_str());
    else if (a[i] == "--spacing") spacing = std::atof(a[i + 1].c_str());
    else return usage();
  }
  if (points < 1 || points > 100000 || !(spacing > 0)) return usage();
  // A heap and an instance large enough for renders of up to 2048 x 2048 between the requests.
  setHeap(U_CHART_GENERIC_u32HeapSize(2048, 2048));
  ClInstance in = ClCreateInstance(hostRoot(a[2]).c_str(), 2048u * 2048u);
  if (in == nullptr) {
    std::printf("card %s does not open\n", a[2].c_str());
    return 1;
  }
  char text[32] = {};
  int depth = 0, az[2] = {}, deeper[2] = {}, user[2] = {};
  void* context = ClQSVPilotInit(in, lat, lon, scale, points, spacing, text, &depth, az, deeper, user);
  if (context == nullptr) std::printf("pick none\n");
  else
    std::printf("pick %d %s az %d %d deeper %d %d user %d %d\n", depth, text, az[0], az[1], deeper[0], deeper[1],
                user[0], user[1]);
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream ls(line);
    std::vector<std::string> w;
    for (std::string word; ls >> word;) w.push_back(word);
    if (w.empty()) continue;
    if (w[0] == "track" && (w.size() == 3 || w.size() == 5)) {
      const int kind = std::atoi(w[1].c_str());
      const double offset = std::atof(w[2].c_str());
      const double tlat = w.size() == 5 ? std::atof(w[3].c_str()) : 0, tlon = w.size() == 5 ? std::atof(w[4].c_str()) : 0;
      void* next = QSVVectroRequestTrack(context, kind, tlon, tlat, 0.0, 0.0, offset,
                                         static_cast<int>(std::fabs(offset) + 15), 0, 1);
      if (next == nullptr) {
        std::printf("track none\n");
      } else {
        QSVVectroClear(context);  // as the navigation task does once the new context is there
        context = next;
        int n = 0, nd = 0;
        const S32* t = GetFTCTrack(context, &n);
        const int* d = GetFTCTrackDepths(context, &nd);
        std::printf("track %d continuous %d\n", n, IsFTCTrackContinuous(context));
        for (int i = 0; i < n; i++)
          std::printf("pt %.6f %.6f %d\n", t[2 * i] / 1e6, t[2 * i + 1] / 1e6, i < nd && d != nullptr ? d[i] : 0);
      }
    } else if (w[0] == "select" && w.size() == 1) {
      const U8 first[4] = {255, 0, 0, 0}, second[4] = {0, 160, 255, 0};
      QSVVectroEnableSelectionImage(context, first, second, 2, 1);
      std::printf("select\n");
    } else if (w[0] == "highlight" && w.size() == 1) {
      QSVVectroEnableSelectedContourHighlight(context, 0x00FF00FFu, 3);  // magenta: red, green, blue bytes
      std::printf("highlight\n");
    } else if (w[0] == "clear" && w.size() == 1) {
      QSVVectroClear(context);
      context = nullptr;
      std::printf("clear\n");
    } else if (w[0] == "render" && w.size() >= 2) {
      std::vector<std::string> args{"lakecard", "render", a[2]};
      args.insert(args.end(), w.begin() + 1, w.end());
      RenderOptions o;
      if (!renderOptions(args, 4, &o)) std::printf("error %s\n", line.c_str());
      else if (!renderInto(in, o, w[1])) std::printf("error %s: not written\n", w[1].c_str());
    } else {
      std::printf("error %s\n", line.c_str());
    }
    std::fflush(stdout);
  }
  QSVVectroClear(context);
  ClDestroyInstance(in);
  void* block = nullptr;
  ClReleaseHeap(&block);
  return 0;
}

// Opens the card for the queries; null when it does not open.
ClInstance openCard(const std::string& card) {
  setHeap(8u << 20);
  ClInstance in = ClCreateInstance(hostRoot(card).c_str(), 0);
  if (in == nullptr) std::printf("card %s does not open\n", card.c_str());
  return in;
}

void closeCard(ClInstance in) {
  ClDestroyInstance(in);
  void* block = nullptr;
  ClReleaseHeap(&block);
}

int pick(const std::vector<std::string>& a) {
  if (a.size() < 5) return usage();
  double lat = 0, lon = 0, scale = 20.0, radius = 25;
  if (std::sscanf(a[3].c_str(), "%lf", &lat) != 1 || std::sscanf(a[4].c_str(), "%lf", &lon) != 1) return usage();
  for (size_t i = 5; i + 1 < a.size() + 1; i += 2) {
    if (i + 1 >= a.size()) return usage();
    if (a[i] == "--scale") scale = std::atof(a[i + 1].c_str());
    else if (a[i] == "--radius") radius = std::atof(a[i + 1].c_str());
    else return usage();
  }
  ClInstance in = openCard(a[2]);
  if (in == nullptr) return 1;
  // As the chart front end asks: a radius of so many display pixels in world units.
  ClEnumTextHandle h = nullptr;
  int n = 0;
  if (ClBeginEnumObjectsText(in, lat, lon, radius * scale, scale, &h)) {
    char text[128];
    while (ClEnumNextObjectText(h, text, sizeof text)) {
      std::printf("text %s\n", text);
      n++;
    }
    ClEndEnumObjectsText(h);
  }
  std::printf("end %d\n", n);
  closeCard(in);
  return 0;
}

int depth(const std::vector<std::string>& a) {
  if (a.size() != 5) return usage();
  const double lat = std::atof(a[3].c_str()), lon = std::atof(a[4].c_str());
  ClInstance in = openCard(a[2]);
  if (in == nullptr) return 1;
  S32 x = 0, y = 0;
  GeoToBitmapCoord(lat, lon, &x, &y);
  std::printf("depth %g\n", GetDepthAtPoint(DPOINT{static_cast<double>(x), static_cast<double>(y)}));
  closeCard(in);
  return 0;
}

int objects(const std::vector<std::string>& a) {
  if (a.size() != 8) return usage();
  const int kind = std::atoi(a[3].c_str());
  const double lat = std::atof(a[4].c_str()), lon = std::atof(a[5].c_str());
  const double radius = std::atof(a[6].c_str()), scale = std::atof(a[7].c_str());
  ClInstance in = openCard(a[2]);
  if (in == nullptr) return 1;
  S32 x = 0, y = 0;
  GeoToBitmapCoord(lat, lon, &x, &y);
  CL_OBJ_ENUM* e = nullptr;
  int n = 0;
  WantExtendedText = 1;  // long texts from "text.bin", as the chart information box reads them
  if (QSVBeginEnumObjects(x, y, radius, scale, kind, &e)) {
    MinPopulation = 0;
    CL_OBJECT* o = nullptr;
    while (QSVEnumNextObject(e, &o)) {
      std::printf("object %d %d %d %d %d %d %s\n", o->type, o->value, o->size, o->number, o->x, o->y, o->text);
      cl_free(o);
      n++;
    }
    QSVEndEnumObjects(e);
  }
  std::printf("end %d\n", n);
  closeCard(in);
  return 0;
}

int track(const std::vector<std::string>& a) {
  if (a.size() < 3) return usage();
  const std::string op = a[2];
  std::vector<double> v;
  for (size_t i = 3; i < a.size(); i++) v.push_back(std::atof(a[i].c_str()));
  const size_t need = op == "offset" ? 3 : op == "knots" ? 2 : op == "smooth" || op == "resample" ? 1 : 99;
  if (v.size() != need) return usage();
  std::vector<DPOINT> in;
  std::string line;
  while (std::getline(std::cin, line)) {
    DPOINT p{};
    if (std::sscanf(line.c_str(), "%lf %lf", &p.x, &p.y) == 2) in.push_back(p);
  }
  setHeap(std::max<size_t>(1u << 20, in.size() * 128 + 65536));
  DPOINT* pts = static_cast<DPOINT*>(sf_malloc(std::max<size_t>(1, in.size()) * sizeof(DPOINT)));
  std::copy(in.begin(), in.end(), pts);
  int n = static_cast<int>(in.size());
  if (op == "offset") {
    CL_OFFSET_TRACK t{pts, n, v[0], static_cast<int>(v[1]), static_cast<int>(v[2]), nullptr, 0};
    OffsetTrackPoints(&t);
    cl_free(pts);
    pts = t.track;
    n = t.nTrack;
  } else if (op == "knots") {
    n = RemoveKnots(n, &pts, v[0], static_cast<int>(v[1]));
  } else if (op == "smooth") {
    n = SmoothTrackLine(n, &pts, static_cast<int>(v[0]));
  } else {
    n = ReSampleToOriginalSpacing(n, &pts, static_cast<int>(v[0]));
  }
  for (int i = 0; i < n; i++) std::printf("%.6f %.6f\n", pts[i].x, pts[i].y);
  std::printf("count %d\n", n);
  if (pts != nullptr) cl_free(pts);
  void* block = nullptr;
  ClReleaseHeap(&block);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::string> a(argv, argv + argc);
  if (a.size() < 2) return usage();
  if (a[1] == "make" && a.size() == 4) return make(a[2], a[3]);
  if (a[1] == "info" && a.size() == 3) return info(a[2]);
  if (a[1] == "utm" && a.size() == 2) return utm();
  if (a[1] == "render") return render(a);
  if (a[1] == "pick") return pick(a);
  if (a[1] == "follow") return follow(a);
  if (a[1] == "depth") return depth(a);
  if (a[1] == "objects") return objects(a);
  if (a[1] == "track") return track(a);
  return usage();
}
