// Benchmarks of the lake-chart library on the demo card (assets/lakecharts/demo.txt, written by
// the card writer into a board folder):
//
// - ClRenderChart of 800 x 480 rotated 30 degrees, cold (a composition: the position moves by a
//   whole view each time) and warm (the kept image: the same position), in ms beside the chart
//   task's 1,000 ms tick ("tick_ms") and the 100 ms frame ("frame_ms").
// - DecompressTile of one 128 x 128 tile of the card beside lzo1x_decompress_safe alone and
//   memcpy of the decoded bytes.
// - LLtoUTM and UTMtoLL per call.
// - BmRotateCopy of a 932 x 932 work image into 800 x 480.
// - The label pass: a warm 800 x 480 render at 3 m a pixel of the demo card with 2,048 contour
//   labels, 200 lake names and 100 symbols in view ("BM_RenderLabels") beside the same render of
//   the card without any of them ("BM_RenderNoLabels"), beside the 100 ms frame.
// - A pick enumeration of the chart information box (depth, then symbol texts) beside the frame.
// - RemoveKnots and ReSampleToOriginalSpacing on 1,024 points.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <lzo/lzo1x.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "board/host/hostfs.h"
#include "chart/sources/u_chart_generic.h"
#include "lakechart/image/cl_bitmap.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/card/cl_heap.h"
#include "lakechart/cl_library.h"
#include "lakechart/image/cl_tile_codec.h"
#include "lakechart/follow/cl_track_geometry.h"
#include "lakechart/follow/cl_vectro.h"
#include "lakechart/follow/cl_vectro_request.h"
#include "support/lake_cards.h"

#include "bench_check.h"

namespace {

// Both budgets are only published as counters next to the measured time; no code here compares a
// result with them.
constexpr double kTickMs = 1000.0;
constexpr double kFrameMs = 100.0;

// The lambda initialises a function-local static, so the card is parsed and written once per
// process, however often the benchmarks ask for it. A failed parse skips the write, the failure is
// remembered, and later calls return null as well.
const char* s_Card() {
  static const bool s_written = [] {
    HOSTFS_vInit();
    std::ifstream in(TOLVIN_SOURCE_DIR "/assets/lakecharts/demo.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    LakeCardDesc d;
    std::string error;
    return LAKE_ParseDescription(ss.str(), &d, &error) &&
           LAKE_WriteCard(std::string(HOSTFS_pcBoardRoot()) + "/bench/lake", d);
  }();
  return s_written ? "/bench/lake" : nullptr;
}

// The demo card without objects and labels, and with 2,048 labels, 200 names and 100 symbols
// spread over the 2,400 x 1,440 m of an 800 x 480 view at 3 m a pixel.
const char* s_LabelCard(bool crowded) {
  // Both cards come from one description and are written together on the first call, whichever of
  // the two is asked for. If either write fails, both variants return null, so the crowded and the
  // plain render are never measured without their counterpart.
  static const bool s_written = [] {
    std::ifstream in(TOLVIN_SOURCE_DIR "/assets/lakecharts/demo.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    LakeCardDesc d;
    std::string error;
    if (!LAKE_ParseDescription(ss.str(), &d, &error)) return false;
    HOSTFS_vInit();
    d.objects.clear();
    d.contourLabelStep = 0;
    // The plain card has to be written here, after the objects and the contour label step are
    // cleared and before the loops below refill the same description.
    bool ok = LAKE_WriteCard(std::string(HOSTFS_pcBoardRoot()) + "/bench/plain", d);
    double cn, ce;
    char t8[8];
    // The position the label renders use becomes a UTM northing cn and easting ce in zone 17, so
    // the loops can lay out their grids in metres around the view centre.
    LLtoUTM(CL_WGS84, 25.708, -80.222, &cn, &ce, 17, t8, 1);
    // 64 columns 36 m apart and 32 rows 43 m apart run from -1150 to +1118 m east and from -690 to
    // +643 m north, within the 1,200 and 720 m half sizes. For example, i = 65 is column 1, row 1,
    // at -1114 and -647 m, with the text "10".
    for (int i = 0; i < 2048; i++)
      d.labels.push_back({ce - 1150 + (i % 64) * 36.0, cn - 690 + (i / 64) * 43.0, std::to_string(5 + i % 20), (i * 70) % 3600, 18});
    // 20 columns by 10 rows, reaching from -1100 to +990 m east and from -650 to +520 m north. The
    // value 1000 - i differs for each name.
    for (int i = 0; i < 200; i++)
      d.objects.push_back({LakeObject::LakeName, ce - 1100 + (i % 20) * 110.0, cn - 650 + (i / 20) * 130.0, 1000 - i, "01",
                           "Lake " + std::to_string(i), 0, ""});
    // 10 columns by 10 rows, reaching +800 m east and +480 m north, which leaves symbols around
    // the position that BM_PickEnumeration asks for.
    for (int i = 0; i < 100; i++)
      d.objects.push_back({LakeObject::Symbol, ce - 1000 + (i % 10) * 200.0, cn - 600 + (i / 10) * 120.0, 5, "", "", i + 1, ""});
    // The 5 is the same number the symbols above carry, which ties them to this name.
    d.objectNames.push_back({5, "Navigation buoy"});
    return ok && LAKE_WriteCard(std::string(HOSTFS_pcBoardRoot()) + "/bench/crowded", d);
  }();
  return !s_written ? nullptr : crowded ? "/bench/crowded" : "/bench/plain";
}

// Owns the memory the chart library works in, one open card and the 800 x 480 output. ClSetHeap
// takes no instance, so the heap is shared by the whole process: a second Session, a Wavy or
// another ClSetHeap while one is alive would pull the heap from under it. With a null card, in
// stays null and callers must check it before rendering.
struct Session {
  std::vector<U8> heap;
  ClInstance in = nullptr;
  std::vector<U8> pixels = std::vector<U8>(800 * 480);
  explicit Session(const char* card = s_Card()) {
    void* old = nullptr;
    // A heap left from earlier use is released before the new one is set, and the instance is
    // created only after that.
    ClReleaseHeap(&old);
    heap.assign(U_CHART_GENERIC_u32HeapSize(800, 480), 0);
    ClSetHeap(heap.data(), static_cast<U32>(heap.size()));
    in = card != nullptr ? ClCreateInstance(card, 800 * 480) : nullptr;
  }
  ~Session() {
    // The instance goes first, while its heap is still set; the vector behind that heap is freed
    // only after this body, when the members are destroyed.
    ClDestroyInstance(in);
    void* old = nullptr;
    ClReleaseHeap(&old);
  }
  // Rotation and drawing options are fixed, so two calls differ only in position and scale. The
  // default of 8 m a pixel makes the view 6,400 x 3,840 m.
  int render(double lat, double lon, double scale = 8) {
    ClRenderChartParams p{};
    p.dblLatitude = lat;
    p.dblLongitude = lon;
    p.dblScale = scale;
    p.iHeadingRotation = 30;
    p.iWantDepthColors = 1;
    p.iWantContourLines = 2;
    // The bitmap only points at the member buffer, so each render overwrites the previous one and
    // nDrawn sees the latest.
    ClBitmap b{800, 480, pixels.data()};
    return ClRenderChart(in, &p, &b, nullptr, 0);
  }
  // Pixels of the last render that differ from its first: more than none once it drew a chart.
  size_t nDrawn() const {
    size_t n = 0;
    // A buffer of one single value, such as the zeros it starts with, counts 0, which is how a
    // render that drew nothing is recognised.
    for (U8 p : pixels) n += p != pixels[0] ? 1 : 0;
    return n;
  }
};

void BM_RenderCold(benchmark::State& state) {
  Session s;
  BENCH_vRequire(s.in != nullptr, "the lake card did not open");
  s.render(25.708, -80.222);
  BENCH_vRequire(s.nDrawn() > 0, "the render drew no chart");
  int i = 0;
  // The parity of i switches between latitudes 25.708 and 25.728, so successive timed renders ask
  // for different positions.
  for (auto _ : state) benchmark::DoNotOptimize(s.render(25.708 + 0.02 * (i++ % 2), -80.222));
  state.counters["tick_ms"] = kTickMs;
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_RenderCold)->Unit(benchmark::kMillisecond);

void BM_RenderWarm(benchmark::State& state) {
  Session s;
  BENCH_vRequire(s.in != nullptr, "the lake card did not open");
  // This untimed render composes the image that the loop then asks for again at exactly the same
  // position; without it the first timed pass would pay for the composition.
  s.render(25.708, -80.222);
  BENCH_vRequire(s.nDrawn() > 0, "the render drew no chart");
  for (auto _ : state) benchmark::DoNotOptimize(s.render(25.708, -80.222));
  state.counters["tick_ms"] = kTickMs;
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_RenderWarm)->Unit(benchmark::kMillisecond);

// One tile in its three stages: bmp is run-length encoded into stream, and stream is
// LZO-compressed into compressed. DecompressTile is checked against bmp because it undoes both
// steps, while LZO alone gets back only to stream.
struct OneTile {
  LakeBytes bmp, compressed, stream;
  OneTile() {
    std::vector<uint32_t> pal(256, 0x00D6C496u);
    std::vector<uint8_t> px(128 * 128);
    // The pixels form rings around (64, 64), giving the run-length coder runs to work on: the
    // centre is 2, and the corner (0, 0) is 2 + 8192 / 200 = 42.
    for (int j = 0; j < 128; j++)
      for (int i = 0; i < 128; i++) px[j * 128 + i] = static_cast<uint8_t>(2 + ((i - 64) * (i - 64) + (j - 64) * (j - 64)) / 200);
    bmp = LAKE_TileBmp(128, 128, pal, px);
    stream = LAKE_RleEncode(bmp);
    compressed = LAKE_LzoCompress(stream);
  }
};

void BM_DecompressTile(benchmark::State& state) {
  OneTile t;
  // DecompressTile is measured without a Session, so the library gets a heap of its own here,
  // released again before the vector goes out of scope.
  std::vector<U8> heap(1 << 20);
  void* old = nullptr;
  ClReleaseHeap(&old);
  ClSetHeap(heap.data(), static_cast<U32>(heap.size()));
  std::vector<U8> out(t.bmp.size() + 4);
  int n = 0;
  DecompressTile(out.data(), static_cast<int>(out.size()), t.compressed.data(), static_cast<int>(t.compressed.size()), &n);
  BENCH_vRequire(n > 0 && BENCH_nBytesDiffer(out.data(), t.bmp.data(), t.bmp.size()) == 0, "the tile did not decompress to its pixels");
  for (auto _ : state)
    benchmark::DoNotOptimize(DecompressTile(out.data(), static_cast<int>(out.size()), t.compressed.data(),
                                            static_cast<int>(t.compressed.size()), &n));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.bmp.size()));
  ClReleaseHeap(&old);
}
BENCHMARK(BM_DecompressTile);

void BM_LzoAlone(benchmark::State& state) {
  OneTile t;
  std::vector<U8> out(t.stream.size() + 64);
  {
    // On entry n is the room in out and on return the length produced, so the timed loop sets it
    // anew before each call. The null last argument is the work memory, which LZO1X decompression
    // does not need.
    lzo_uint n = out.size();
    BENCH_vRequire(lzo1x_decompress_safe(t.compressed.data(), t.compressed.size(), out.data(), &n, nullptr) == LZO_E_OK &&
                       n == t.stream.size(),
                   "the tile did not decompress");
  }
  for (auto _ : state) {
    lzo_uint n = out.size();
    benchmark::DoNotOptimize(lzo1x_decompress_safe(t.compressed.data(), t.compressed.size(), out.data(), &n, nullptr));
  }
  // The rate counts the bytes of the finished bitmap, not of the stream LZO produces, so the three
  // tile benchmarks can be compared per decoded tile.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.bmp.size()));
}
BENCHMARK(BM_LzoAlone);

void BM_MemcpyTile(benchmark::State& state) {
  OneTile t;
  std::vector<U8> out(t.bmp.size());
  std::memcpy(out.data(), t.bmp.data(), t.bmp.size());
  BENCH_vRequire(BENCH_nBytesDiffer(out.data(), t.bmp.data(), t.bmp.size()) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    // Passing the source pointer here and clobbering memory after the copy keep the compiler from
    // dropping a copy whose result is never read.
    benchmark::DoNotOptimize(t.bmp.data());
    std::memcpy(out.data(), t.bmp.data(), t.bmp.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.bmp.size()));
}
BENCHMARK(BM_MemcpyTile);

void BM_LLtoUTM(benchmark::State& state) {
  double n, e;
  char text[8];
  double lat = 25.708;
  // Starting from zero lets the check below notice a call that wrote nothing. Zone 17 has its
  // central meridian at 81 degrees west, so a point at -80.222 must have an easting above 500,000.
  n = e = 0;
  LLtoUTM(CL_WGS84, lat, -80.222, &n, &e, 17, text, 1);
  BENCH_vRequire(n > 2800000 && e > 500000, "the position was not converted");
  for (auto _ : state) {
    LLtoUTM(CL_WGS84, lat, -80.222, &n, &e, 17, text, 1);
    benchmark::DoNotOptimize(n);
    // A step of about 0.1 mm changes the input of each call, so the result cannot be reused, yet
    // the position stays practically the same.
    lat += 1e-9;
  }
}
BENCHMARK(BM_LLtoUTM);

void BM_UTMtoLL(benchmark::State& state) {
  double lat = 0, lon = 0, n = 2843577.2213;
  UTMtoLL(CL_WGS84, n, 578053.4083, 17, 1, &lat, &lon);
  BENCH_vRequire(lat > 25 && lon < -80, "the position was not converted");
  for (auto _ : state) {
    UTMtoLL(CL_WGS84, n, 578053.4083, 17, 1, &lat, &lon);
    benchmark::DoNotOptimize(lat);
    // One millimetre north per call, for the same reason as the latitude step in BM_LLtoUTM.
    n += 1e-3;
  }
}
BENCHMARK(BM_UTMtoLL);

void BM_RotateCopy(benchmark::State& state) {
  std::vector<U8> heap(2 << 20);
  void* old = nullptr;
  ClReleaseHeap(&old);
  ClSetHeap(heap.data(), static_cast<U32>(heap.size()));
  CL_BITMAP w;
  // At 30 degrees, an 800 x 480 view spans 800 cos 30 + 480 sin 30 = 932.8 pixels across, which is
  // about the side of this work image; 466 is its centre.
  BmCreate(&w, 932, 932, nullptr);
  // Neighbouring pixels differ by 31 modulo 256. As out starts at zero, any nonzero byte in it was
  // written by the rotation.
  for (int i = 0; i < 932 * 932; i++) w.pixels[i] = static_cast<U8>(i * 31);
  std::vector<U8> out(800 * 480);
  BmRotateCopy(&w, 466, 466, 30, out.data(), 800, 480);
  BENCH_vRequire(BENCH_nNonZero(out.data(), out.size()) > 0, "the rotation wrote no pixel");
  for (auto _ : state) {
    BmRotateCopy(&w, 466, 466, 30, out.data(), 800, 480);
    benchmark::ClobberMemory();
  }
  state.counters["frame_ms"] = kFrameMs;
  // The bitmap is destroyed while the heap is still set, the same order as in Session.
  BmDestroy(&w);
  ClReleaseHeap(&old);
}
BENCHMARK(BM_RotateCopy)->Unit(benchmark::kMillisecond);

// The first render composes the image and the timed ones repeat its position and scale, so both
// variants measure the warm path and their difference is the cost of the labels.
void labelRender(benchmark::State& state, bool crowded) {
  Session s(s_LabelCard(crowded));
  BENCH_vRequire(s.in != nullptr, "the lake card did not open");
  s.render(25.708, -80.222, 3);
  BENCH_vRequire(s.nDrawn() > 0, "the render drew no chart");
  for (auto _ : state) benchmark::DoNotOptimize(s.render(25.708, -80.222, 3));
  state.counters["frame_ms"] = kFrameMs;
}
void BM_RenderLabels(benchmark::State& state) { labelRender(state, true); }
void BM_RenderNoLabels(benchmark::State& state) { labelRender(state, false); }
BENCHMARK(BM_RenderLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderNoLabels)->Unit(benchmark::kMillisecond);

void BM_PickEnumeration(benchmark::State& state) {
  Session s(s_LabelCard(true));
  BENCH_vRequire(s.in != nullptr, "the lake card did not open");
  int texts = 0;
  {
    ClEnumTextHandle h = nullptr;
    // The position lies about 440 m north and 700 m east of the card's centre, inside the symbol
    // grid. The distance is 25 pixels at 3 m, or 75 m. The handle is used and ended only when the
    // begin call succeeds.
    if (ClBeginEnumObjectsText(s.in, 25.712, -80.215, 25 * 3.0, 3.0, &h)) {
      char text[128];
      while (ClEnumNextObjectText(h, text, sizeof text)) texts++;
      ClEndEnumObjectsText(h);
    }
    BENCH_vRequire(texts > 0, "the pick enumerated no text");
    // The trial run's texts are dropped; the loop's total is kept alive by DoNotOptimize after it.
    texts = 0;
  }
  for (auto _ : state) {
    ClEnumTextHandle h = nullptr;
    if (ClBeginEnumObjectsText(s.in, 25.712, -80.215, 25 * 3.0, 3.0, &h)) {
      char text[128];
      while (ClEnumNextObjectText(h, text, sizeof text)) texts++;
      ClEndEnumObjectsText(h);
    }
  }
  benchmark::DoNotOptimize(texts);
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_PickEnumeration)->Unit(benchmark::kMillisecond);

// Contour following on the demo lake (the 13-foot contour east of its centre, about 2,000
// pixels of the 3 m grid around the lake): the pick, a kind-1 track of 60 points, beside the
// 100 ms frame; painting the choice into the tiles of one render beside the render alone.
void BM_FollowPick(benchmark::State& state) {
  Session s;
  BENCH_vRequire(s.in != nullptr, "the lake card did not open");
  char text[32];
  int depth = 0, az[2], deeper[2], user[2];
  {
    void* v = ClQSVPilotInit(s.in, 25.708, -80.2055, 20.0, 60, 8.0, text, &depth, az, deeper, user);
    BENCH_vRequire(v != nullptr, "no contour was picked");
    // The pick belongs to the caller. Each one is cleared, in the timed loop too, so picks do not
    // pile up in the session's heap and the measured time includes the release.
    QSVVectroClear(v);
  }
  for (auto _ : state) {
    void* v = ClQSVPilotInit(
s.in, 25.708, -80.2055, 20.0, 60, 8.0, text, &depth, az, deeper, user);
    // SkipWithError does not leave the loop by itself, hence the break.
    if (v == nullptr) {
      state.SkipWithError("no contour");
      break;
    }
    QSVVectroClear(v);
  }
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_FollowPick)->Unit(benchmark::kMillisecond);

// The pick on the 13-foot contour; null without the card or a contour.
void* followPick(const Session& s) {
  // The same request as in BM_FollowPick; the depth, text and direction outputs are discarded. The
  // caller must clear the result before its Session ends, since the session's destructor releases
  // the heap.
  char text[32];
  int depth = 0, az[2], deeper[2], user[2];
  return s.in != nullptr ? ClQSVPilotInit(s.in, 25.708, -80.2055, 20.0, 60, 8.0, text, &depth, az, deeper, user)
                         : nullptr;
}

void BM_FollowTrack(benchmark::State& state) {
  Session s;
  void* pick = followPick(s);
  BENCH_vRequire(pick != nullptr, "no contour was picked");
  {
    // The track is an object separate from the pick: each is cleared on its own, and one pick
    // serves all requests.
    void* track = QSVVectroRequestTrack(pick, 1, 0, 0, 0, 0, 5.0, 20, 0, 1);
    BENCH_vRequire(track != nullptr, "no track was made");
    QSVVectroClear(track);
  }
  for (auto _ : state) QSVVectroClear(QSVVectroRequestTrack(pick, 1, 0, 0, 0, 0, 5.0, 20, 0, 1));
  QSVVectroClear(pick);
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_FollowTrack)->Unit(benchmark::kMillisecond);

void followRender(benchmark::State& state, bool painted) {
  Session s;
  void* pick = followPick(s);
  BENCH_vRequire(pick != nullptr, "no contour was picked");
  const U8 red[4] = {255, 0, 0, 0}, blue[4] = {0, 160, 255, 0};
  s.render(25.708, -80.2055, 3);
  BENCH_vRequire(s.nDrawn() > 0, "the render drew no chart");
  // The parity of i moves the longitude by 1e-6 degrees, about 0.1 m and far below a 3 m pixel, so
  // the picture stays the same. The unpainted variant raises VectroPaintChanges by hand, so it
  // recomposes as the painted one does and the difference is the painting.
  int i = 0;
  for (auto _ : state) {
    // A changed selection each time, so that the render composes again.
    if (painted) QSVVectroEnableSelectionImage(pick, red, blue, 2, 1);
    else VectroPaintChanges++;
    s.render(25.708, -80.2055 + (i++ % 2) * 1e-6, 3);
  }
  QSVVectroClear(pick);
  state.counters["frame_ms"] = kFrameMs;
}
void BM_RenderWithChoice(benchmark::State& state) { followRender(state, true); }
void BM_RenderWithoutChoice(benchmark::State& state) { followRender(state, false); }
BENCHMARK(BM_RenderWithChoice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderWithoutChoice)->Unit(benchmark::kMillisecond);

// A sine line of 1,024 points, 2 apart in x with amplitude 40 and a period of about 126 points,
// plus the library heap its copies are allocated from. Like Session, it replaces the process-wide
// heap, so the two must not be alive together.
struct Wavy {
  std::vector<U8> heap = std::vector<U8>(1 << 20);
  std::vector<DPOINT> points;
  Wavy() {
    void* old = nullptr;
    ClReleaseHeap(&old);
    ClSetHeap(heap.data(), static_cast<U32>(heap.size()));
    for (int i = 0; i < 1024; i++) points.push_back({i * 2.0, 40 * std::sin(i * 0.05)});
  }
  ~Wavy() {
    void* old = nullptr;
    ClReleaseHeap(&old);
  }
  // Gives the tested function a fresh line each time, as it may change the points it is handed.
  // The copy comes from sf_malloc on the heap set above, so the caller must return it with cl_free
  // before the Wavy ends.
  DPOINT* copy() {
    auto* p = static_cast<DPOINT*>(sf_malloc(points.size() * sizeof(DPOINT)));
    std::memcpy(p, points.data(), points.size() * sizeof(DPOINT));
    return p;
  }
};

void BM_RemoveKnots(benchmark::State& state) {
  Wavy w;
  {
    DPOINT* p = w.copy();
    BENCH_vRequire(RemoveKnots(1024, &p, 30.0, 20) > 0, "the line kept no point");
    cl_free(p);
  }
  for (auto _ : state) {
    // Copying and freeing are part of the measured time. The function takes the address of p, so
    // cl_free gets the pointer as the call left it.
    DPOINT* p = w.copy();
    benchmark::DoNotOptimize(RemoveKnots(1024, &p, 30.0, 20));
    cl_free(p);
  }
}
BENCHMARK(BM_RemoveKnots);

void BM_ReSample(benchmark::State& state) {
  Wavy w;
  {
    DPOINT* p = w.copy();
    BENCH_vRequire(ReSampleToOriginalSpacing(1024, &p, 500) > 0, "the resample made no point");
    cl_free(p);
  }
  for (auto _ : state) {
    // A new copy per pass keeps the input at the original 1,024 points; otherwise a pass would
    // resample the output of the one before.
    DPOINT* p = w.copy();
    benchmark::DoNotOptimize(ReSampleToOriginalSpacing(
1024, &p, 500));
    cl_free(p);
  }
}
BENCHMARK(BM_ReSample);

}  // namespace
