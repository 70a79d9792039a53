// A walk of everything the chart reader offers in one chart file.
#include "support/chart_walk.h"

#include <memory>
#include <vector>

#include "engine/ch2/ch2_attribute.h"
#include "engine/ch2/ch2_directory.h"
#include "engine/ch2/ch2_feature.h"
#include "engine/ch2/ch2_mapview.h"
#include "engine/ch2/ch2_record.h"
#include "engine/ch2/ch2_search.h"
#include "engine/ch2/ch2_text.h"
#include "engine/ch2/ch2_vector.h"
#include "support/chart_memory.h"

namespace {

// Room in the map directory, and so the most maps walked in one file.
constexpr SINT kMaps = 8;

// The feature types whose points WalkMap reads through ch2_GetVector; 25 and 26 are read through
// the bridge reader as well.
bool Chained(UINT16 type) { return type == 24 || type == 25 || type == 26 || type == 32 || type == 33 || type == 34; }

// Counts a feature's points with one of the two vector readers. Setting the state first lets
// WalkMap run the second reader over a feature the first has already been through.
void WalkVectors(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* f, bool bridge, TEST_ChartWalk* w) {
  // The vector reader runs from the state the feature reader left.
  layer->usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
  VECTORCONTEXT2 v{};
  MAPDATA2 buffer{};
  for (;;) {
    const ERRORCODE e = bridge ? ch2_GetVectorForBridge(map, layer, f, &v, &buffer)
                               : ch2_GetVector(map, layer, f, &v, &buffer);
    if (ENG_bIsError(e)) return;
    // iCount holds single coordinates, two to a point. They are added before the end test, so the
    // last buffer counts too.
    w->points += static_cast<U32>(buffer.iCount / 2);
    // A success ends the walk unless the layer's state says a buffer was returned; any other code
    // that is no error asks for another call.
    if (e == ENG_SUCCESS && layer->usCurrentState != LAYERSTATE_BUFFER_RETURNED2) return;
  }
}

constexpr SINT kSearchCalls = 25;

void WalkAttributes(MAPCONTEXT2* map, FEATURECONTEXT2* f, TEST_ChartWalk* w) {
  ATTRIBUTEINFO2 a{};
  // restart is 1 for the first call and 0 afterwards; the break ends the loop.
  for (SINT restart = 1; restart < 100; restart = 0) {
    const ERRORCODE e = ch2_GetAttribute(map, f, &a, restart);
    if (ENG_bIsError(e) || e == CH2_NO_MORE_ATTRIBUTES || e == CH2_NO_ATTRIBUTES) break;
    ++w->attributes;
  }
  // These come on top of the listing above, so an attribute found both ways counts twice.
  for (SINT code : {82, 143, 191})
    if (ch2_GetSpecificAttribute(map, f, &a, code) == ENG_SUCCESS) ++w->attributes;
}

// One search of each kind at a position inside the map set by two bytes of the file.
void WalkSearches(const MAPHEADER2& header, U8 bx, U8 by, TEST_ChartWalk* w) {
  auto map = std::make_unique<MAPCONTEXT2>();
  ch2_ClearMapZoom(map.get());
  ch2_ClearMapView(map.get());
  ch2_ClearChartView(map.get());
  ch2_SetMapHeader(map.get(), &header);
  ch2_SetAllLayersOn(map.get());
  map->sMapZoom.iScaling = CH2_MAX_OVZ;
  auto search = std::make_unique<SEARCHCONTEXT2>();
  // Widened before the subtraction, as the distance between two S32 edges may not fit an S32.
  const S64 width = S64{header.slRightInMercatorMeters} - header.slLeftInMercatorMeters;
  const S64 height = S64{header.slTopInMercatorMeters} - header.slBottomInMercatorMeters;
  // Byte 0 is the left edge and 255 the right; 51 lies a fifth of the way across, as 51 / 255 =
  // 0.2.
  search->sCriteria.lLongitudeCoordinates = static_cast<S32>(header.slLeftInMercatorMeters + width * bx / 255);
  search->sCriteria.lLatitudeCoordinates = static_cast<S32>(header.slBottomInMercatorMeters + height * by / 255);
  search->sCriteria.usVALFLAG = 2;
  FEATURECONTEXT2 f{};
  for (int kind = 0; kind < 3; ++kind) {
    // The cap bounds a search that keeps finding; otherwise the first answer other than success
    // ends that kind and the next one starts with a restart.
    for (SINT call = 0; call < kSearchCalls; ++call) {
      const SINT restart = call == 0 ? 1 : 0;
      const ERRORCODE e = kind == 0   ? ch2_FindPoint(map.get(), 0, &f, search.get(), restart, 0, 1)
                          : kind == 1 ? ch2_FindLine(map.get(), 0, &f, search.get(), restart, 0, 1, 0)
                                      : ch2_FindArea(map.get(), 0, &f, search.get(), restart, 0, 1, 0);
      if (e != ENG_SUCCESS) break;
      ++w->found;
    }
  }
}

void WalkTexts(RESOURCECONTEXT2* res, TEST_ChartWalk* w) {
  static UCHAR text[65536];
  const RESOURCETABLE2& t = res->sTextResourceTable;
  std::vector<UINT16> ids;
  for (SINT i = 0; i < t.iNumOfEntries && i < CH2_MAX_TEXT_RECORDS; ++i) {
    // Asks for both ends of each id range; the id just past the last range is added below to try
    // one outside it.
    ids.push_back(t.usMinId[i]);
    ids.push_back(t.usMaxId[i]);
  }
  if (t.iNumOfEntries > 0) ids.push_back(static_cast<UINT16>(t.usMaxId[t.iNumOfEntries - 1] + 1));
  for (UINT16 id : ids) {
    // Set anew for each id because the call takes it by address. 65535 is also the largest value a
    // UINT16 holds.
    UINT16 length = static_cast<UINT16>(sizeof text - 1);
    if (ch2_GetResourceText(id, res, text, &length) == ENG_SUCCESS) ++w->texts;
  }
}

void WalkMap(const MAPHEADER2& header, U8 mode, TEST_ChartWalk* w) {
  auto map = std::make_unique<MAPCONTEXT2>();
  ch2_ClearMapHeader(map.get());
  ch2_ClearMapZoom(map.get());
  ch2_ClearMapView(map.get());
  ch2_ClearChartView(map.get());
  ch2_SetMapHeader(map.get(), &header);
  map->sVideoSize = {512, 512};
  // Bits 2 to 5 of the mode give a power from -1 to 14, and bits 0 and 1 go to ch2_GetFeature.
  // Mode 13 gives 3 - 1 = 2 as the power and 1 for the features.
  const SINT power = ((mode >> 2) & 15) - 1;
  // If the zoom cannot be worked out, the views stay cleared and the layers are walked all the
  // same.
  if (!ENG_bIsError(ch2_CalcMapZoom(map.get(), power, 512, 512))) {
    const POINT centre{header.slResolutionX / 2, header.slResolutionY / 2};
    BOOL centred = FALSE;
    ch2_CalcMapView(map.get(), &centre, 8, &centred);
    ch2_CalcChartView(map.get());
  }
  ch2_CountLayers(map.get());
  auto layer = std::make_unique<LAYERCONTEXT2>();
  FEATURECONTEXT2 f{};
  auto relation = std::make_unique<RELATIONDATA2>();
  for (SINT restart = 1; ch2_GetLayer(map.get(), layer.get(), restart) == ENG_SUCCESS; restart = 0) {
    ++w->layers;
    while (ch2_GetFeature(map.get(), layer.get(), &f, mode & 3) == ENG_SUCCESS) {
      ++w->features;
      WalkAttributes(map.get(), &f, w);
      const UINT16 type = f.usRecordTypeOfFeature;
      if (Chained(type)) WalkVectors(map.get(), layer.get(), &f, false, w);
      if (type == 25 || type == 26) WalkVectors(map.get(), layer.get(), &f, true, w);
      if (type == 54) {
        for (SINT restart2 = 1;; restart2 = 0) {
          const ERRORCODE e = ch2_GetRelationData(0, &f, relation.get(), restart2);
          // The count is added before the code is tested, so the final batch is included;
          // CH2_BUFFER_FULL means another batch follows.
          w->relations += static_cast<U32>(relation->iCount);
          if (e != CH2_BUFFER_FULL) break;
        }
      }
    }
  }
}

}  // namespace

// Each stage has its own try block, so a read escape in one sets the flag and lets the later ones
// run, with the counts so far kept.
TEST_ChartWalk TEST_ChartWalkBytes(const U8* data, size_t size) {
  TEST_ChartWalk w;
  TEST_CHART_vSetChart(0, std::vector<U8>(data, data + size));
  // Six bits of the first byte, the lowest one flipped: 0x4C gives 0x0C, then 0x0D. A first byte
  // of 0 gives mode 1, an empty file mode 0.
  const U8 mode = size ? static_cast<U8>((data[0] & 0x3F) ^ 1) : 0;
  std::vector<MAPHEADER2> headers(kMaps);
  // The directory writes into the vector's storage, so headers must keep its size from here on.
  MAPDIRECTORY2 dir{0, kMaps, headers.data()};
  ch2_ClearMapDirectory(&dir);
  try {
    const CHARTCONFIG2 config{0, FALSE, 0};
    SINT count = 0;
    ch2_GetMapDirectoryCount(&config, &count);
    ch2_LoadMapDirectory(&config, &dir, &count);
  } catch (const CH2_READ_ESCAPE&) {
    w.escaped = true;
  }
  try {
    auto res = std::make_unique<RESOURCECONTEXT2>();
    if (ch2_LoadLanguageDirectory(0, res.get(), nullptr) == ENG_SUCCESS) {
      for (SINT i = 0; i < res->sLanguageDirectory.iNumOfLanguages; ++i) {
        res->usCurrentlySelectedLanguage = static_cast<UINT16>(i);
        if (!ENG_bIsError(ch2_LoadTextResourceTable(res.get()))) WalkTexts(res.get(), &w);
      }
    }
  } catch (const CH2_READ_ESCAPE&) {
    w.escaped = true;
  }
  try {
    BLUEPAGESCONTEXT2 pages{};
    UINT32 address = 0;
    if (ch2_LoadBluePagesDirectory(0, &pages) == ENG_SUCCESS)
      for (SINT restart = 1; ch2_GetBluePagesAddress(&pages, &address, restart) == ENG_SUCCESS; restart = 0) {
      }
  } catch (const CH2_READ_ESCAPE&) {
    w.escaped = true;
  }
  // The second test keeps the index within headers whatever number of maps the directory reports.
  for (SINT m = 0; m < dir.iNumOfMaps && m < kMaps; ++m) {
    ++w.maps;
    try {
      WalkMap(headers[m], mode, &w);
      // The last byte sets the position across and the one before it the position up; a file too
      // short for either uses 0, the left or bottom edge.
      WalkSearches(headers[m], size ? data[size - 1] : 0, size > 1 ? data[size - 2] : 0, &w);
    } catch (const CH2_READ_ESCAPE&) {
      w.escaped = true;
    }
  }
  return w;
}
