// The chart-object sentences over one chart file (see the header).
#include "support/xp_describe_walk.h"

#include <cstring>
#include <memory>

#include "engine/ch2/ch2_directory.h"
#include "engine/ch2/ch2_feature.h"
#include "engine/ch2/ch2_mapview.h"
#include "engine/ch2/ch2_record.h"
#include "engine/ch2/ch2_text.h"
#include "engine/xp/xp.h"
#include "support/chart_memory.h"

namespace {

// Sizes the header array and bounds the loop over the maps, so both must change together.
constexpr SINT kMaps = 8;

// Keeps the first fault only, so that later ones following from it do not hide the cause.
void Fault(TEST_XpDescribeWalk* w, const std::string& what) {
  if (w->fault.empty()) w->fault = what;
}

void Compose(const XP_OBJSLIST_CONTEXT& list, TEST_XpDescribeWalk* w) {
  const XP_OBJSLIST_INFO& info = list.sObjsInfo;
  // The count bounds the loop over sObjDescr, so a bad one ends the check before any description
  // is read.
  if (info.iMaxLines < 0 || info.iMaxLines > XP_MAX_DESCRIPTIONS) {
    Fault(w, "list count " + std::to_string(info.iMaxLines));
    return;
  }
  for (S32 i = 0; i < info.iMaxLines; ++i) {
    const XP_OBJ_DESCR& d = info.sObjDescr[i];
    ++w->descriptions;
    // Noted but not fatal: the sentences are still composed, and the entry loop below has its own
    // cap at XP_MAX_ENTRIES.
    if (d.iMaxLines < 0 || d.iMaxLines > XP_MAX_ENTRIES) Fault(w, "description entries " + std::to_string(d.iMaxLines));
    for (S32 lang = 0; lang < 5; ++lang) {
      xp_SetLanguage(lang);
      char text[XP_TEXT_SIZE + 64];
      // The 64 bytes past XP_TEXT_SIZE are a guard zone: any of them that no longer holds 0x5A
      // shows a write beyond the size the composer may use.
      std::memset(text, 0x5A, sizeof text);
      text[0] = 0;   // a description without a rule leaves the text as it was
      BOOL abbreviation = TRUE;
      xp_GetNaturalLanguageString(&d, text, &abbreviation);
      if (std::memchr(text, 0, XP_TEXT_SIZE) == nullptr) Fault(w, "sentence not terminated");
      for (size_t k = XP_TEXT_SIZE; k < sizeof text; ++k)
        if (text[k] != 0x5A) Fault(w, "sentence written past its buffer");
      ++w->sentences;
      // The attribute-by-attribute lines, a list value at its first, a missing and no offset.
      for (S32 e = 0; e < d.iMaxLines && e < XP_MAX_ENTRIES; ++e) {
        for (SINT offset : {0, 20, XP_LIST_OFFSET_NONE}) {
          // No zero is planted here, unlike for the sentence, so a call that writes nothing counts
          // as a line not terminated.
          std::memset(text, 0x5A, sizeof text);
          xp_GetDetailedLanguageStrings(&d, e, offset, text);
          if (std::memchr(text, 0, XP_TEXT_SIZE) == nullptr) Fault(w, "line not terminated");
          for (size_t k = XP_TEXT_SIZE; k < sizeof text; ++k)
            if (text[k] != 0x5A) Fault(w, "line written past its buffer");
          ++w->lines;
        }
      }
    }
  }
}

void DescribeMap(const MAPHEADER2& header, TEST_XpDescribeWalk* w) {
  auto map = std::make_unique<MAPCONTEXT2>();
  ch2_ClearMapHeader(map.get());
  ch2_ClearMapZoom(map.get());
  ch2_ClearMapView(map.get());
  ch2_ClearChartView(map.get());
  ch2_SetMapHeader(map.get(), &header);
  ch2_CountLayers(map.get());
  auto layer = std::make_unique<LAYERCONTEXT2>();
  auto list = std::make_unique<XP_OBJSLIST_CONTEXT>();
  // restart is 1 for the first call only; the later calls go on from where the map context stands.
  for (SINT restart = 1; ch2_GetLayer(map.get(), layer.get(), restart) == ENG_SUCCESS; restart = 0) {
    xp_reset_objectinfo_list(list.get());
    FEATURECONTEXT2 f{};
    while (ch2_GetFeature(map.get(), layer.get(), &f, 0) == ENG_SUCCESS) {
      ++w->features;
      const UINT16 type = f.usRecordTypeOfFeature;
      list->sFeatureCtx = f;
      // The last argument follows the record type: 40 and above give 1, 32 to 39 give 3, and lower
      // ones 2. The seeds' types 40, 32 and 24 take one branch each.
      xp_load_object_info(map.get(), list.get(), type >= 40 ? 1 : type >= 32 ? 3 : 2);
      if (list->sObjsInfo.iMaxLines > XP_MAX_DESCRIPTIONS) Fault(w, "list count past 100");
    }
    // Composed once the layer's features are all loaded, since a later feature may still change
    // the list.
    Compose(*list, w);
  }
}

}  // namespace

TEST_XpDescribeWalk TEST_XpDescribeBytes(const U8* data, size_t size) {
  TEST_XpDescribeWalk w;
  TEST_CHART_vSetChart(0, std::vector<U8>(data, data + size));
  // dir points into this vector, so it must neither be resized nor go away while dir is in use.
  std::vector<MAPHEADER2> headers(kMaps);
  MAPDIRECTORY2 dir{0, kMaps, headers.data()};
  ch2_ClearMapDirectory(&dir);
  auto res = std::make_unique<RESOURCECONTEXT2>();
  RESOURCECONTEXT2* texts = nullptr;
  try {
    const CHARTCONFIG2 config{0, FALSE, 0};
    SINT count = 0;
    ch2_LoadMapDirectory(&config, &dir, &count);
    SINT languages = 0;
    if (ch2_LoadLanguageDirectory(0, res.get(), &languages) == ENG_SUCCESS && languages > 0 &&
        ch2_LoadTextResourceTable(res.get()) == ENG_SUCCESS)
      texts = res.get();
  } catch (const CH2_READ_ESCAPE&) {
    // An escape ends the loading, not the walk: texts stays null if the language tables were not
    // completed, and the loop below takes the map count dir holds by then.
    w.escaped = true;
  }
  // The depth unit from the file's last byte: 0..4 (0 and 4 are no unit).
  xp_Init(0, texts, texts, texts, size ? data[size - 1] % 5u : 1u);
  for (SINT m = 0; m < dir.iNumOfMaps && m < kMaps; ++m) {
    // Each map has its own try, so an escape costs only the rest of that map and the next one is
    // still described.
    try {
      DescribeMap(headers[m], &w);
    } catch (const CH2_READ_ESCAPE&) {
      w.escaped = true;
    }
  }
  // texts may point to res, which is freed on return, so the sentence code is set up again without
  // it.
  xp_Init(0, nullptr, nullptr, nullptr, 1);
  return w;
}
