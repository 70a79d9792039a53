// Benchmarks of the chart queries on charts written by tests/support/chart_writer and served
// from memory through the read seam:
//
// - ch2_GetAttribute over every attribute of 10,000 features (uniqid, DRVAL1, DRVAL2, INFORM),
//   ns per attribute, beside memcpy of the same attribute bytes.
// - ch2_GetResourceText by the halving search over 5,000 indexed records and by the linear walk
//   over the records behind the index, us per text.
// - ch2_FindPoint over 10,000 soundings and ch2_FindLine over 2,000 lines, ms per search, beside
//   the chart tick's 1,000 ms within which the information window answers the cursor.
// - A view walk over 1,000 aerial photos.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/ch2/ap_photo.h"
#include "engine/ch2/ch2_mapview.h"
#include "engine/ch2/ch2_record.h"
#include "engine/ch2/ch2_search.h"
#include "engine/ch2/ch2_text.h"
#include "support/chart_memory.h"
#include "support/chart_writer.h"

#include "bench_check.h"

namespace {

// Times chart lookups on charts built in memory. Apart from the plain memcpy reference, each
// benchmark installs the memory reader, writes a chart to device 0, requires one real result
// before its timed loop, and uninstalls the reader at the end. The attribute and nearest-object
// benchmarks share one chart builder, whose header goes straight into a map context; the text and
// photo benchmarks write charts of their own. Setup stays outside the timed loops, so the figures
// cover the lookups alone.
constexpr int kFeatures = 10000;
constexpr int kSoundings = 10000;
constexpr int kLines = 2000;
constexpr int kIndexed = 5000;
constexpr int kBehind = 200;
constexpr int kPhotos = 1000;
constexpr double kTickMs = 1000.0;
constexpr UCHAR kDEPARE = 41;
// Positions count from the top bit: 0xE1000000 has bits 31, 30, 29 and 24 set.
constexpr U32 kAttributeMask = 0xE1000000u;   // positions 0, 1, 2, 7
// The values follow the mask's order, low byte first: 1, 125 and 200 in four bytes each, then 9 in
// two, 14 bytes per feature. A change to the mask needs a matching change here.
const std::vector<U8> kAttributes = {1, 0, 0, 0, 0x7D, 0, 0, 0, 0xC8, 0, 0, 0, 9, 0};

// One map of 100 km square, 10,000 grid units: layer 36 with the features (points) or the
// soundings, layer 5 with the lines.
std::vector<U8> QueryChart(bool soundings, MAPHEADER2* header) {
  TEST_ChartWriter w;
  w.start();
  std::vector<U32> chains;
  for (int i = 0; i < kLines; ++i) {
    // Chains are written before the layers, so each offset is already known when its line record
    // refers to it.
    chains.push_back(static_cast<U32>(w.here()));
    const S32 x = (i * 37) % 9000, y = (i * 91) % 9000;
    const auto c = TEST_EncodeChain({{x, y}, {x + 200, y + 50}, {x + 400, y + 300}, {x + 500, y + 100}});
    w.bytes.insert(w.bytes.end(), c.begin(), c.end());
  }
  const U32 layers = static_cast<U32>(w.here());
  size_t body0 = 0, body1 = 0;
  w.record(18, [](TEST_RecordBody& b) {
    // The layer declares two feature classes: the first carries the attribute mask, the second an
    // empty one to match the soundings' empty attribute list.
    b.u8(36).u16(0).u32(0).u32(0).s32(0).s32(0).u8(kDEPARE).u32(kAttributeMask).u32(0);
    b.u8(136).u32(0).u32(0);
  }, 0, -1, true, &body0);
  w.record(18, [](TEST_RecordBody& b) { b.u8(5).u16(0).u32(0).u32(0).s32(0).s32(0); }, 0, -1, true, &body1);
  w.link(0xFFFFFFFFu);
  // The layer records precede their features, so the address is written as 0 and filled in once
  // the features' start is reached. It lies 3 bytes into the body, behind the one-byte layer code
  // and a two-byte field.
  w.put32(body0 + 3, static_cast<U32>(w.here()));
  if (soundings) {
    for (int r = 0; r < kSoundings / 100; ++r)
      w.record(45, [&](TEST_RecordBody& b) {
        // A record holds 100 soundings as offsets from its own origin. Record 95, for example,
        // starts at 5000, 10000. Offsets reach at most 9,801 across and 9,899 up, inside the
        // stated extent of 9,900.
        b.s32(1000 * (r % 90)).s32(1000 * (r / 90) * 10).u16(9900).u16(9900).u8(136).u8(0x0F).attributes({});
        for (int i = 0; i < 100; ++i) b.u16(0x4005).u16(99 * i).u16((i * 7919) % 9900);
      });
  } else {
    for (int i = 0; i < kFeatures; ++i)
      w.record(40, [&](TEST_RecordBody& b) {
        b.u8(kDEPARE).u8(0x0F).attributes(kAttributes).s32(10 * (i % 10000)).s32(10 * (i / 100));
      });
  }
  w.link(0xFFFFFFFFu);
  w.put32(body1 + 3, static_cast<U32>(w.here()));
  for (int i = 0; i < kLines; ++i) {
    // This must repeat the formula of the chain loop, because the record's box encloses chain i:
    // 500 wide and 300 high from x, y. The largest x is 8,999, so a box ends by 9,499, within the
    // 10,000 units of the map.
    const S32 x = (i * 37) % 9000, y = (i * 91) % 9000;
    w.record(24, [&](TEST_RecordBody& b) {
      // The top bit is set on top of the chain's file offset in the reference.
      b.u16(x).u16(y).u16(x + 500).u16(y + 300).u8(30).u8(0x0F).attributes({}).references({0x80000000u | chains[i]});
    });
  }
  w.link(0xFFFFFFFFu);
  *header = MAPHEADER2{};
  header->iChartDeviceId = 0;
  header->slRightInMercatorMeters = 100000;
  header->slTopInMercatorMeters = 100000;
  // The resolution carries 14 fraction bits: 10000 << 14 is 163,840,000, which still fits a signed
  // 32-bit value.
  header->slResolutionX = 10000 << 14;
  header->slResolutionY = 10000 << 14;
  header->ulAddrOfTheFirstMapLayerRec = layers;
  return w.bytes;
}

// Builds the map context from a header in memory, since the query chart contains no map header
// record. The context is on the heap and owned by the caller.
std::unique_ptr<MAPCONTEXT2> Map(const MAPHEADER2& h) {
  auto map = std::make_unique<MAPCONTEXT2>();
  ch2_SetMapHeader(map.get(), &h);
  map->sMapZoom.iScaling = CH2_MAX_OVZ;
  ch2_SetAllLayersOn(map.get());
  return map;
}

void BM_GetAttribute(benchmark::State& state) {
  TEST_CHART_vInstall();
  MAPHEADER2 h;
  TEST_CHART_vSetChart(0, QueryChart(false, &h));
  auto map = Map(h);
  auto layer = std::make_unique<LAYERCONTEXT2>();
  std::vector<FEATURECONTEXT2> features;
  FEATURECONTEXT2 f{};
  ch2_GetLayer(map.get(), layer.get(), 1);
  while (ch2_GetFeature(map.get(), layer.get(), &f, 0) == ENG_SUCCESS) features.push_back(f);
  ATTRIBUTEINFO2 a{};
  int64_t attributes = 0;
  // A restart of 1 begins at the feature's first attribute and 0 continues from the last; any
  // result but success ends the feature.
  for (SINT restart = 1; !features.empty() && ch2_GetAttribute(map.get(), &features[0], &a, restart) == ENG_SUCCESS; restart = 0)
    ++attributes;
  BENCH_vRequire(attributes > 0, "the features gave no attribute");
  attributes = 0;
  for (auto _ : state) {
    for (FEATURECONTEXT2& x : features)
      for (SINT restart = 1; ch2_GetAttribute(map.get(), &x, &a, restart) == ENG_SUCCESS; restart = 0) ++attributes;
    benchmark::DoNotOptimize(a);
  }
  state.SetItemsProcessed(attributes);
  // The rate is billions of attributes per second, and its inverse is nanoseconds per attribute.
  // 40,000 attributes in 1 ms give 0.00004 / 0.001 = 0.04, inverted 25 ns.
  state.counters["ns_per_attribute"] =
      benchmark::Counter(static_cast<double>(attributes) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(std::to_string(features.size()) + " features, 4 attributes each");
  TEST_CHART_vUninstall();
}
BENCHMARK(BM_GetAttribute)->Unit(benchmark::kMillisecond);

void BM_MemcpyAttributeBytes(benchmark::State& state) {
  std::vector<U8> from(kAttributes.size() * kFeatures), to(from.size());
  // A source that is not all zeros lets the check below tell a real copy from the zeroed target.
  for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<U8>(i);
  std::memcpy(to.data(), from.data(), from.size());
  BENCH_vRequire(BENCH_nBytesDiffer(to.data(), from.data(), from.size()) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    // Copies 14 bytes at a time, one feature per call, to keep the grain of the attribute reads.
    for (int i = 0; i < kFeatures; ++i)
      std::memcpy(to.data() + i * kAttributes.size(), from.data() + i * kAttributes.size(), kAttributes.size());
    benchmark::DoNotOptimize(to.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFeatures * 4);
  state.SetLabel("reference for ch2_GetAttribute: the attribute bytes copied");
}
BENCHMARK(BM_MemcpyAttributeBytes)->Unit(benchmark::kMillisecond);

// A language of 5,000 + 200 text records of 4 texts each: ids 9 + 4 k .. 12 + 4 k.
void BM_GetResourceText(benchmark::State& state) {
  TEST_CHART_vInstall();
  TEST_ChartWriter w;
  w.start();
  size_t directory = 0;
  w.record(5, [](TEST_RecordBody& b) { b.u8('e').u8('n').u8(0).u32(0); }, 0, -1, true, &directory);
  w.link(0xFFFFFFFFu);
  w.put32(directory + 3, static_cast<U32>(w.here()));
  for (int k = 0; k < kIndexed + kBehind; ++k)
    w.record(48, [&](TEST_RecordBody& b) {
      // First and last id of the record, then its four texts of 8 bytes. The highest id, 12 + 4 *
      // 5199 = 20,808, fits the 16-bit field.
      b.u16(9 + 4 * k).u16(12 + 4 * k);
      for (int i = 0; i < 4; ++i) b.u16(9 + 4 * k + i).u16(8).bytes({'t', 'e', 'x', 't', ' ', 'n', 'o', '.'});
    });
  w.link(0xFFFFFFFFu);
  TEST_CHART_vSetChart(0, w.bytes);
  auto res = std::make_unique<RESOURCECONTEXT2>();
  ch2_LoadLanguageDirectory(0, res.get(), nullptr);
  ch2_LoadTextResourceTable(res.get());
  const bool behind = state.range(0) == 1;
  UCHAR text[64];
  {
    UINT16 length = sizeof text;
    const int k = behind ? kIndexed : 0;
    BENCH_vRequire(!ENG_bIsError(ch2_GetResourceText(static_cast<UINT16>(9 + 4 * k + 2), res.get(), text, &length)) && length > 0 &&
                       text[0] == 't',
                   "the resource text was not found");
  }
  int64_t texts = 0;
  U32 seed = 1;
  for (auto _ : state) {
    seed = seed * 1103515245u + 12345u;
    // The fixed seed gives the same sequence of ids in every run. Records 0 to 4,999 are drawn for
    // the search, 5,000 to 5,199 for the walk behind it; the + 2 below asks for the third text of
    // a record.
    const int k = behind ? kIndexed + static_cast<int>(seed % kBehind) : static_cast<int>(seed % kIndexed);
    // The length goes in as the buffer size and is read back as the result, so it is set anew for
    // each call.
    UINT16 length = sizeof text;
    benchmark::DoNotOptimize(ch2_GetResourceText(static_cast<UINT16>(9 + 4 * k + 2), res.get(), text, &length));
    ++texts;
  }
  state.SetItemsProcessed(texts);
  state.SetLabel(behind ? "linear walk behind the index (200 records)" : "halving search over 5,000 records");
  TEST_CHART_vUninstall();
}
BENCHMARK(BM_GetResourceText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FindNearest(benchmark::State& state) {
  TEST_CHART_vInstall();
  MAPHEADER2 h;
  TEST_CHART_vSetChart(0, QueryChart(true, &h));
  auto map = Map(h);
  auto search = std::make_unique<SEARCHCONTEXT2>();
  FEATURECONTEXT2 f{};
  const bool lines = state.range(0) == 1;
  search->sCriteria.lLongitudeCoordinates = 45000;
  search->sCriteria.lLatitudeCoordinates = 45000;
  search->sCriteria.usVALFLAG = 2;
  BENCH_vRequire(!ENG_bIsError(lines ? ch2_FindLine(map.get(), 0, &f, search.get(), 1, 0, 1, 0) : ch2_FindPoint(map.get(), 0, &f, search.get(), 1, 0, 1)),
                 "the search found nothing");
  for (auto _ : state) {
    // The criteria are set again before each search, so that every pass starts from the same point
    // whatever the last one left in the context.
    search->sCriteria.lLongitudeCoordinates = 45000;
    search->sCriteria.lLatitudeCoordinates = 45000;
    search->sCriteria.usVALFLAG = 2;
    benchmark::DoNotOptimize(lines ? ch2_FindLine(map.get(), 0, &f, search.get(), 1, 0, 1, 0)
                                   : ch2_FindPoint(map.get(), 0, &f, search.get(), 1, 0, 1));
  }
  state.counters["chart_tick_ms"] = kTickMs;
  state.SetLabel(lines ? "ch2_FindLine over 2,000 lines" : "ch2_FindPoint over 10,000 soundings");
  TEST_CHART_vUninstall();
}
BENCHMARK(BM_FindNearest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PhotoViewWalk(benchmark::State& state) {
  TEST_CHART_vInstall();
  TEST_ChartWriter w;
  w.start(CH2_AERIAL_MARK);
  w.record(16, [](TEST_RecordBody& b) { b.bytes(std::vector<U8>(130, 0)); });
  size_t list = 0;
  w.record(4, [](TEST_RecordBody& b) { b.u32(0); }, 0, -1, true, &list);
  w.put32(list, static_cast<U32>(w.here()));
  // A grid of 40 columns and 25 rows, each photo 90 wide with a gap of 10. The last one ends at
  // 3990, 2490, just inside the view of 4000 by 2500 below.
  for (int i = 0; i < kPhotos; ++i)
    w.photo(100 * (i % 40), 100 * (i / 40), 100 * (i % 40) + 90, 100 * (i / 40) + 90, 1024, 1024, 15, 0,
            "PHOTO" + std::to_string(i) + ".JPG");
  w.link(0xFFFFFFFFu);
  TEST_CHART_vSetChart(0, w.bytes);
  auto photos = std::make_unique<AP_TOPDOWN_INFO_PHOTOS>();
  const AP_VIEW_CORNERS view{{0, 0}, {4000, 2500}};
  int64_t found = 0;
  {
    AP_SECTIONCONTEXT section{};
    ERRORCODE e = AP_MORE;
    // AP_MORE as the starting value lets the loop begin. The section context carries the position
    // between calls, and the count is added before the result is tested, so the photos of the
    // final call are included.
    for (SINT restart = 1; e == AP_MORE; restart = 0) {
      e = ap_GetTopdownPhotosInfoInView(0, restart, &view, &section, photos.get());
      found += photos->iNoOfPhotos;
    }
    BENCH_vRequire(found == kPhotos, "the walk did not find every photo");
    found = 0;
  }
  for (auto _ : state) {
    AP_SECTIONCONTEXT section{};

    ERRORCODE e = AP_MORE;
    for (SINT restart = 1; e == AP_MORE; restart = 0) {
      e = ap_GetTopdownPhotosInfoInView(0, restart, &view, &section, photos.get());
      found += photos->iNoOfPhotos;
    }
  }
  state.SetItemsProcessed(found);
  state.SetLabel("1,000 photos, all in view, ten per call");
  TEST_CHART_vUninstall();
}
BENCHMARK(BM_PhotoViewWalk)->Unit(benchmark::kMillisecond);

}  // namespace
