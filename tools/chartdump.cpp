// chartdump [--map M] [--no-vectors] CARD: loads the map directory of a chart file and walks
// every map (or map M) with ch2_GetLayer and ch2_GetFeature (flags 0); line and area chains
// are read with ch2_GetVector in grid units (chart view origin 0, scaling 0). One line per item:
//
//   file SIZE mark 0xHHHHHHHH
//   map M code C type T left X bottom Y right X top Y res NX NY maxscale S layers N depths D1 D2 D3 D4
//   layer M CODE type T unit U limits LOWER UPPER depthno K
//   feature M CODE K record R class C zoom ZMIN ZMAX group G [point X Y] [value V]
//   vector M CODE K PART hidden H X,Y X,Y ...
//   end 0xHHHHHHHH
//
// The file is served from memory through the reader's read seam. An engine error ends with
// its "end" line and "chartdump: CARD: error 0x..." on standard error, a read past the end of
// the file with "chartdump: CARD: read escaped at offset N"; both exit 1. Bad arguments: 2.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/ch2_directory.h"
#include "engine/ch2_feature.h"
#include "engine/ch2_mapview.h"
#include "engine/ch2_record.h"
#include "engine/ch2_vector.h"
#include "support/chart_memory.h"

namespace {

constexpr SINT kMaxMaps = 256;

struct EngineError {
  ERRORCODE code;
};

ERRORCODE Check(ERRORCODE e) {
  if (ENG_bIsError(e)) throw EngineError{e};
  return e;
}

bool IsPoint(UINT16 type) { return type == 40 || type == 41 || type == 42 || type == 44 || type == 45; }
bool IsChained(UINT16 type) { return type == 24 || type == 25 || type == 26 || type == 32 || type == 33 || type == 34; }

void Vectors(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* feature, SINT m, SINT k) {
  VECTORCONTEXT2 v{};
  MAPDATA2 buffer{};
  std::string points;
  bool skipFirst = false, started = false;
  BOOL hidden = FALSE;
  SINT part = 0;
  for (;;) {
    const ERRORCODE e = Check(ch2_GetVector(map, layer, feature, &v, &buffer));
    if (!started && buffer.iCount > 0) {
      hidden = v.bIsHiddenLine;
      started = true;
    }
    for (SINT i = skipFirst ? 2 : 0; i + 1 < buffer.iCount; i += 2)
      points += " " + std::to_string(buffer.iBuf[i]) + "," + std::to_string(buffer.iBuf[i + 1]);
    skipFirst = e == CH2_BUFFER_FULL;
    if (e == CH2_BUFFER_FULL || e == CH2_CHAIN_CONTINUES) continue;
    if (started) {
      printf("vector %d %d %d %d hidden %d%s\n", m, layer->sLayerInformation.ucLayerCode, k, part, hidden ? 1 : 0,
             points.c_str());
      ++part;
    }
    points.clear();
    started = false;
    if (layer->usCurrentState != LAYERSTATE_BUFFER_RETURNED2) return;
  }
}

ERRORCODE WalkMap(const MAPHEADER2& header, SINT m, bool vectors) {
  auto map = std::make_unique<MAPCONTEXT2>();
  ch2_ClearMapHeader(map.get());
  ch2_ClearMapZoom(map.get());
  ch2_ClearMapView(map.get());
  ch2_ClearChartView(map.get());
  ch2_SetAllLayersOn(map.get());
  ch2_SetMapHeader(map.get(), &header);
  // The whole world as the metre view, so that every group of a layer list is entered.
  map->sMapView.sLeftBottomInMM = {-CH2_MAX_X, -CH2_MAX_Y};
  map->sMapView.sRightTopInMM = {CH2_MAX_X, CH2_MAX_Y};
  Check(ch2_CountLayers(map.get()));
  printf("map %d code %u type %d left %d bottom %d right %d top %d res %d %d maxscale %d layers %u depths %d %d %d %d\n",
         m, header.usMapCode, header.usMapType, header.slLeftInMercatorMeters, header.slBottomInMercatorMeters,
         header.slRightInMercatorMeters, header.slTopInMercatorMeters, header.slResolutionX >> 14,
         header.slResolutionY >> 14, header.iMaxScale, map->usNumberOfLayers, map->slDepthValuesList[0],
         map->slDepthValuesList[1], map->slDepthValuesList[2], map->slDepthValuesList[3]);
  auto layer = std::make_unique<LAYERCONTEXT2>();
  FEATURECONTEXT2 feature{};
  ERRORCODE e;
  for (SINT restart = 1; (e = Check(ch2_GetLayer(map.get(), layer.get(), restart))) == ENG_SUCCESS; restart = 0) {
    const MAPLAYER2& info = layer->sLayerInformation;
    printf("layer %d %u type %u unit %u limits %d %d depthno %u\n", m, info.ucLayerCode,
           ch2_GetLayerTypeFromLayerCode(info.ucLayerCode), layer->ucUnitOfMeasure, info.slLimitLower,
           info.slLimitUpper, layer->iCurrentDepthLayerNumber);
    SINT k = 0;
    while (Check(ch2_GetFeature(map.get(), layer.get(), &feature, 0)) == ENG_SUCCESS) {
      const FEATUREINFO2& f = feature.sFeatureRecordInfo;
      std::string extra;
      if (IsPoint(feature.usRecordTypeOfFeature))
        extra = " point " + std::to_string(f.lLongitudeCoordinates) + " " + std::to_string(f.lLatitudeCoordinates);
      if (feature.usRecordTypeOfFeature == 44 || feature.usRecordTypeOfFeature == 45) {
        char value[32];
        snprintf(value, sizeof value, " value %g", f.fValue);
        extra += value;
      }
      printf("feature %d %u %d record %u class %u zoom %d %d group %d%s\n", m, info.ucLayerCode, k,
             feature.usRecordTypeOfFeature, f.ucS57Type, f.cMinZoomLevel, f.cMaxZoomLevel, f.bGroupFlag ? 1 : 0,
             extra.c_str());
      if (vectors && IsChained(feature.usRecordTypeOfFeature)) Vectors(map.get(), layer.get(), &feature, m, k);
      ++k;
    }
  }
  return e;
}

int Usage() {
  fprintf(stderr, "usage: chartdump [--map M] [--no-vectors] CARD\n");
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  long onlyMap = -1;
  bool vectors = true;
  std::string card;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--no-vectors") {
      vectors = false;
    } else if (a == "--map" && i + 1 < argc) {
      char* end = nullptr;
      onlyMap = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || onlyMap < 0) return Usage();
    } else if (!a.empty() && a[0] != '-' && card.empty()) {
      card = a;
    } else {
      return Usage();
    }
  }
  if (card.empty()) return Usage();
  std::ifstream in(card, std::ios::binary);
  if (!in) {
    fprintf(stderr, "chartdump: %s: cannot read\n", card.c_str());
    return 1;
  }
  std::vector<U8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t size = bytes.size();
  TEST_CHART_vInstall();
  TEST_CHART_vSetChart(0, std::move(bytes));
  try {
    CHARTCONTEXT2 c{0, 4, 0};
    printf("file %zu mark 0x%08X\n", size, CH2_ulReadLong(&c));
    std::vector<MAPHEADER2> headers(kMaxMaps);
    MAPDIRECTORY2 dir{0, kMaxMaps, headers.data()};
    ch2_ClearMapDirectory(&dir);
    const CHARTCONFIG2 config{0};
    SINT count = 0;
    ERRORCODE e = Check(ch2_LoadMapDirectory(&config, &dir, &count));
    if (onlyMap >= count) {
      fprintf(stderr, "chartdump: %s: no map %ld\n", card.c_str(), onlyMap);
      return 2;
    }
    for (SINT m = 0; m < count; ++m)
      if (onlyMap < 0 || onlyMap == m) e = WalkMap(headers[m], m, vectors);
    printf("end 0x%08X\n", e);
  } catch (const EngineError& e) {
    printf("end 0x%08X\n", e.code);
    fflush(stdout);
    fprintf(stderr, "chartdump: %s: error 0x%X\n", card.c_str(), e.code);
    return 1;
  } catch (const CH2_READ_ESCAPE& e) {
    fflush(stdout);
    fprintf(stderr, "chartdump: %s: read escaped at offset %u\n", card.c_str(), e.ulAddress);
    return 1;
  }
  return 0;
}
