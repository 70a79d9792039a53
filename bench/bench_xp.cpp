// The chart-object sentences: one chart-information query of 100 descriptions (load and
// compose) beside the window's wait for "Retrieving Data" (10 s); composing the single-object
// and master/slave rules per second beside snprintf of sentences of the same length.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/ch2/ch2_feature.h"
#include "engine/xp/xp.h"
#include "support/chart_memory.h"
#include "support/chart_portrayal_fixture.h"

#include "bench_check.h"

namespace {

// Builds one description row by row. The row arrays are parallel and iMaxLines is both the row
// count and the next free index, so call order is row order: an object first, then the attributes
// that belong to it. No method checks the arrays' capacity, so a chain must stay within it. The
// value-initialised d gives each chain zero rows and empty lists to start from.
struct Descr {
  XP_OBJ_DESCR d{};
  Descr& Object(U16 code) {
    d.ucObjType[d.iMaxLines] = XP_KIND_OBJECT;
    d.uiObjCode[d.iMaxLines++] = code;
    return *this;
  }
  // ucAttributeType tells which member of the unAttributeValue union is filled: 1 for ucEnum here,
  // 2 for sList and 4 for fFloat in the methods below. iMaxLines moves on only in the last store,
  // so the earlier ones address the same row.
  Descr& Enum(U16 code, U8 v) {
    d.ucObjType[d.iMaxLines] = XP_KIND_VALUE;
    d.uiObjCode[d.iMaxLines] = code;
    d.unObjValue[d.iMaxLines].ucAttributeType = 1;
    d.unObjValue[d.iMaxLines++].unAttributeValue.ucEnum = v;
    return *this;
  }
  Descr& Float(U16 code, double v, U8 unit = 0) {
    // The shift binds tighter than the or, so the unit lands in the high four bits above the kind;
    // unit 2 adds 0x20, and the default 0 leaves the kind alone.
    d.ucObjType[d.iMaxLines] = static_cast<U8>(XP_KIND_VALUE | unit << 4);
    d.uiObjCode[d.iMaxLines] = code;
    d.unObjValue[d.iMaxLines].ucAttributeType = 4;
    d.unObjValue[d.iMaxLines++].unAttributeValue.fFloat = v;
    return *this;
  }
  Descr& List(U16 code, std::initializer_list<U8> v) {
    d.ucObjType[d.iMaxLines] = XP_KIND_VALUE;
    d.uiObjCode[d.iMaxLines] = code;
    // The reference is taken as iMaxLines advances, so the lines below must go through o and not
    // index with iMaxLines again. iNoInList counts up from zero: {3, 4} fills entries 0 and 1 and
    // leaves it at 2.
    XP_OBJECT_VALUE& o = d.unObjValue[d.iMaxLines++];
    o.ucAttributeType = 2;
    for (U8 x : v) o.unAttributeValue.sList.ucAttributeListValue[o.unAttributeValue.sList.iNoInList++] = x;
    return *this;
  }
};

// One description per single-object rule.
std::vector<XP_OBJ_DESCR> SingleRules() {
  std::vector<Descr> v = {
      Descr().Object(14).List(72, {3, 4}).Enum(2, 2), Descr().Object(7).List(72, {2}).Enum(1, 3),
      Descr().Object(40).List(72, {1, 3}), Descr().Object(11).Enum(11, 1), Descr().Object(5).Enum(11, 2),
      Descr().Object(71).Enum(101, 2).List(72, {1}).Float(128, 5).Float(142, 12), Descr().Object(56).Enum(26, 3),
      Descr().Object(143).List(72, {2}).Enum(135, 1), Descr().Object(76).Enum(36, 3).Enum(89, 33),
      Descr().Object(19).Enum(89, 2), Descr().Object(17).Float(146, 12, 2).Float(92, 30, 2),
      Descr().Object(94).Enum(39, 1), Descr().Object(72), Descr().Object(96).Enum(42, 6).Float(143, 12.5, 2).Enum(151, 3),
      Descr().Object(25).Float(146, 20, 2), Descr().Object(41).Float(82, 10, 2).Float(83, 20, 2),
      Descr().Object(4).Enum(8, 1), Descr().Object(33).Enum(18, 2), Descr().Object(1).List(7, {1, 2}),
      Descr().Object(42).Float(138, 10, 2), Descr().Object(84), Descr().Object(10), Descr().Object(154).Enum(151, 4),
      Descr().Object(214)};
  std::vector<XP_OBJ_DESCR> out;
  for (auto& d : v) out.push_back(d.d);
  return out;
}

// Every description holds the same 14 rows, four objects with their attributes and then object
// 213, so only the relation record differs from one to the next.
std::vector<XP_OBJ_DESCR> MasterSlaveRules() {
  // In all rows but the last, the second number is the sum of the three flags after it, as in {1,
  // 2, 1, 0, 1}; the last row has 1 there with no flag set.
  const XP_MASTER_RELATION_INFO rows[] = {{1, 3, 1, 1, 1}, {1, 2, 1, 0, 1}, {1, 2, 0, 1, 1}, {1, 2, 1, 1, 0}, {1, 1, 1, 0, 0},
                                          {1, 1, 0, 1, 0}, {1, 1, 0, 0, 1}, {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}};
  std::vector<XP_OBJ_DESCR> out;
  for (const auto& r : rows) {
    Descr d = Descr().Object(14).List(72, {3, 4}).Enum(2, 2);
    d.Object(71).Enum(101, 2).List(72, {1}).Float(128, 5).Float(142, 12).Object(56).Enum(26, 3);
    d.Object(143).List(72, {2}).Enum(135, 1).Object(213);
    d.d.sMasterRelationInfo = r;
    out.push_back(d.d);
  }
  return out;
}

void Compose(benchmark::State& state, const std::vector<XP_OBJ_DESCR>& descriptions) {
  xp_Init(0, nullptr, nullptr, nullptr, 1);
  char text[XP_TEXT_SIZE];
  size_t bytes = 0;
  // An untimed pass first proves that the descriptions yield text. The buffer is emptied before
  // each call, so a call that writes nothing adds no characters instead of the previous sentence's
  // length.
  for (const XP_OBJ_DESCR& d : descriptions) {
    BOOL abbreviation = TRUE;
    text[0] = 0;
    xp_GetNaturalLanguageString(&d, text, &abbreviation);
    bytes += std::strlen(text);
  }
  BENCH_vRequire(bytes > 0, "no sentence was composed");
  // Drops the untimed pass's characters, which would otherwise raise the mean computed after the
  // loop.
  bytes = 0;
  for (auto _ : state) {
    for (const XP_OBJ_DESCR& d : descriptions) {
      BOOL abbreviation = TRUE;
      text[0] = 0;
      benchmark::DoNotOptimize(xp_GetNaturalLanguageString(&d, text, &abbreviation));
      // The length is taken inside the timed loop, so the reported rate includes this strlen.
      bytes += std::strlen(text);
    }
  }
  // One iteration composes the whole set, so the rate is per sentence: 1000 iterations over nine
  // descriptions count as 9000 items.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(descriptions.size()));
  state.counters["mean_sentence_chars"] =
      static_cast<double>(bytes) / static_cast<double>(state.iterations() * descriptions.size());
}

void BM_ComposeSingleObjectRules(benchmark::State& state) { Compose(state, SingleRules()); }
BENCHMARK(BM_ComposeSingleObjectRules);

void BM_ComposeMasterSlaveRules(benchmark::State& state) { Compose(state, MasterSlaveRules()); }
BENCHMARK(BM_ComposeMasterSlaveRules);

// snprintf of sentences about as long as the master/slave rules' (170 characters).
void BM_SnprintfSentence(benchmark::State& state) {
  char text[XP_TEXT_SIZE];
  BENCH_vRequire(snprintf(text, sizeof text, "%s lateral buoy", "Red-green") > 0 && text[0] == 'R', "snprintf wrote nothing");
  int i = 0;
  for (auto _ : state) {
    // The period alternates between 5 and 6, so the arguments vary while the sentence length stays
    // the same.
    benchmark::DoNotOptimize(snprintf(text, sizeof text,
                                      "%s lateral buoy (can, i.e. cylindrical shape) \"%s\" having %s flashing light "
                                      "with a period of %d seconds and a range of %d miles. %s topmark; shape: %s.",
                                      "Red-green", "Alpha", "white", 5 + (i & 1), 12, "Black", "cone, point up"));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnprintfSentence);

// One query: 50 buoy groups (buoy, light, topmark) and 50 rocks, 200 features in one layer,
// 100 descriptions loaded into the list and composed.
void BM_Query100Descriptions(benchmark::State& state) {
  TEST_CHART_vInstall();
  TEST_PlLayer layer{88};
  for (int k = 0; k < 50; ++k) {
    // Groups stand 1000 apart, from 1000 to 50000. The three features of a group share one
    // position, and each rock lies 500 further on.
    const S32 x = 1000 + 1000 * k;
    TEST_PlFeature buoy{40, 14, 0x0F, {{72, TEST_PL_List({3, 4})}, {2, TEST_PL_Enum(2)}}, {}, {}, x, 500};
    TEST_PlFeature light{40, 71, 0x0F, {{101, TEST_PL_Enum(2)}, {72, TEST_PL_List({1})}}, {}, {}, x, 500};
    TEST_PlFeature top{40, 143, 0x0F, {{72, TEST_PL_List({2})}, {135, TEST_PL_Enum(1)}}, {}, {}, x, 500};
    // Set before the insert below, which copies the features; the rock stays ungrouped.
    buoy.grouped = light.grouped = true;
    TEST_PlFeature rock{40, 154, 0x0F, {{151, TEST_PL_Enum(4)}}, {}, {}, x + 500, 500};
    layer.features.insert(layer.features.end(), {buoy, light, top, rock});
  }
  const MAPHEADER2 header = TEST_PL_WriteMap({layer});
  std::unique_ptr<MAPCONTEXT2> map = TEST_PL_Map(header, 16, 16);
  auto list = std::make_unique<XP_OBJSLIST_CONTEXT>();
  xp_Init(0, nullptr, nullptr, nullptr, 1);
  char text[XP_TEXT_SIZE];
  S32 descriptions = 0;
  // The layer's objects gathered into the list, as the window's query does.
  const auto gather = [&] {
    xp_reset_objectinfo_list(list.get());
    // Fresh contexts on every call make the walk start again at the layer's first feature.
    LAYERCONTEXT2 lc{};
    ch2_GetLayer(map.get(), &lc, 1);
    FEATURECONTEXT2 fc{};
    while (ch2_GetFeature(map.get(), &lc, &fc, 0) == ENG_SUCCESS) {
      // The load call takes no feature argument, so the current feature has to be in the list
      // before it.
      list->sFeatureCtx = fc;
      xp_load_object_info(map.get(), list.get(), 1);
    }
  };
  gather();
  BENCH_vRequire(list->sObjsInfo.iMaxLines > 0, "the query found no description");
  for (auto _ : state) {
    gather();
    // Read again after each gathering, since it bounds the composing loop and is reported as a
    // counter; the check above only asks for more than zero.
    descriptions = list->sObjsInfo.iMaxLines;

    for (S32 i = 0; i < descriptions; ++i) {
      BOOL abbreviation = TRUE;
      benchmark::DoNotOptimize(xp_GetNaturalLanguageString(&list->sObjsInfo.sObjDescr[i], text, &abbreviation));
    }
  }
  state.counters["descriptions"] = descriptions;
  // Ten seconds in microseconds, the unit this benchmark reports its time in, so the two figures
  // compare directly.
  state.counters["window_wait_us"] = 10e6;
  TEST_CHART_vUninstall();
}
BENCHMARK(BM_Query100Descriptions)->Unit(benchmark::kMicrosecond);

}  // namespace
