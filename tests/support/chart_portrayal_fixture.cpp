/*
 * Builds small chart maps in memory and the engine state that the portrayal tests draw them with.
 * TEST_PL_MapBytes turns layers and features into one byte image, TEST_PL_WriteMap serves that
 * image as chart 0, and TEST_PL_Map lays a view over the header they fill. The image is written
 * front to back, so the address of a record that comes later starts as zero and is patched once
 * the writer reaches its target.
 */
#include "support/chart_portrayal_fixture.h"

#include <algorithm>
#include <cstring>

#include "engine/ch2/ch2_mapview.h"
#include "engine/ch2/ch2_record.h"
#include "engine/ch2/ch2_tables.h"
#include "support/chart_memory.h"
#include "support/chart_writer.h"

namespace {

// The presence mask bit of a list position: bit 31 - p of mask 1, bit 31 - (p - 32) of mask 2.
void Mark(U32 masks[2], SINT p) { masks[p / 32] |= 1u << (31 - p % 32); }

// The feature's attribute block: values in list order.
std::vector<U8> Block(const TEST_PlFeature& f) {
  // The map iterates by attribute code, while the block needs list order, so the values are sorted
  // by position first. The pointers refer into f.attributes, which outlives them.
  std::vector<std::pair<SINT, const std::vector<U8>*>> byPosition;
  for (const auto& [code, bytes] : f.attributes) byPosition.push_back({ch2_PositionOfAttributeInList(f.cls, code), &bytes});
  std::sort(byPosition.begin(), byPosition.end());
  std::vector<U8> out;
  for (const auto& [p, bytes] : byPosition) out.insert(out.end(), bytes->begin(), bytes->end());
  return out;
}

}  // namespace

std::vector<std::pair<S32, S32>> TEST_PL_Square(S32 x0, S32 y0, S32 x1, S32 y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

MAPHEADER2 TEST_PL_WriteMap(const std::vector<TEST_PlLayer>& layers) {
  MAPHEADER2 h{};
  TEST_CHART_vSetChart(0, TEST_PL_MapBytes(layers, false, &h));
  return h;
}

std::vector<U8> TEST_PL_MapBytes(const std::vector<TEST_PlLayer>& layers, bool directory, MAPHEADER2* header) {
  TEST_ChartWriter w;
  w.start();
  size_t directoryAt = 0;
  if (directory) {
    // The body is a single zero word. directoryAt keeps its place so that the map header's address
    // can be put there at the end.
    w.record(4, [](TEST_RecordBody& b) { b.u32(0); }, 0, -1, true, &directoryAt);
    w.link(0xFFFFFFFFu);
  }
  // One entry for each feature, points included (theirs is empty when they have no rings), so that
  // refs[li][fi] matches the feature indices in the later loop.
  std::vector<std::vector<std::vector<U32>>> refs(layers.size());
  for (size_t li = 0; li < layers.size(); ++li) {
    for (const TEST_PlFeature& f : layers[li].features) {
      std::vector<U32> r;
      for (size_t k = 0; k < f.rings.size(); ++k) {
        // Taken before the chain is appended, so it addresses the chain's first byte. Bit 31 is
        // set on each reference and bit 30 marks a hidden one: a hidden chain at offset 0x40 gives
        // 0xC0000040. A hidden list shorter than the rings leaves the remaining rings visible.
        U32 ref = 0x80000000u | static_cast<U32>(w.here());
        if (k < f.hidden.size() && f.hidden[k]) ref |= 0x40000000u;
        r.push_back(ref);
        const auto c = TEST_EncodeChain(f.rings[k]);
        w.bytes.insert(w.bytes.end(), c.begin(), c.end());
      }
      refs[li].push_back(r);
    }
  }
  const U32 firstLayer = static_cast<U32>(w.here());
  std::vector<size_t> firstFeatureAt;
  for (const TEST_PlLayer& l : layers) {
    std::map<U8, std::pair<U32, U32>> masks;
    for (const TEST_PlFeature& f : l.features) {
      // A class seen for the first time gets a zero pair from operator[]; later features add their
      // bits to it. A class without attributes still ends up in the layer record, with both masks
      // zero.
      U32 m[2] = {masks[f.cls].first, masks[f.cls].second};
      for (const auto& a : f.attributes) Mark(m, ch2_PositionOfAttributeInList(f.cls, a.first));
      masks[f.cls] = {m[0], m[1]};
    }
    size_t body = 0;
    w.record(18, [&](TEST_RecordBody& b) {
      b.u8(l.code).u16(0).u32(0).u32(0).s32(l.lower).s32(l.upper);
      for (const auto& [cls, m] : masks) b.u8(cls).u32(m.first).u32(m.second);
    }, static_cast<U16>(l.unit << 8), -1, true, &body);
    // The zero word for the first feature's address follows the code (1 byte) and a U16 (2 bytes),
    // hence body + 3.
    firstFeatureAt.push_back(body + 3);
  }
  w.link(0xFFFFFFFFu);
  for (size_t li = 0; li < layers.size(); ++li) {
    // A layer without features gets the address of the link that closes its empty run.
    w.put32(firstFeatureAt[li], static_cast<U32>(w.here()));
    for (size_t fi = 0; fi < layers[li].features.size(); ++fi) {
      const TEST_PlFeature& f = layers[li].features[fi];
      const std::vector<U8> attributes = Block(f);
      // Points carry a position in place of a box and references, so they leave the loop early. A
      // value word of 0 or more selects type 44 and is written between attributes and position.
      if (f.type == 40) {
        const bool valued = f.valueWord >= 0;
        w.record(valued ? 44 : 40, [&](TEST_RecordBody& b) {
          b.u8(f.cls).u8(f.zoom).attributes(attributes);
          if (valued) b.u16(static_cast<U16>(f.valueWord));
          b.s32(f.x).s32(f.y);
        }, static_cast<U16>(f.grouped ? 0x4000 : 0));
        continue;
      }
      // Starts inverted so that the first vertex replaces all four values; a feature without rings
      // keeps 65535, 65535, 0, 0. The casts need grid units in 0..65535.
      U16 box[4] = {65535, 65535, 0, 0};
      for (const auto& ring : f.rings) {
        for (const auto& [x, y] : ring) {
          box[0] = std::min<U16>(box[0], static_cast<U16>(x));
          box[1] = std::min<U16>(box[1], static_cast<U16>(y));
          box[2] = std::max<U16>(box[2], static_cast<U16>(x));
          box[3] = std::max<U16>(box[3], static_cast<U16>(y));
        }
      }
      w.record(f.type, [&](TEST_RecordBody& b) {
        b.u16(box[0]).u16(box[1]).u16(box[2]).u16(box[3]).u8(f.cls).u8(f.zoom).attributes(attributes);
        if (f.damagedReferences) {
          // Says 200 references and holds the real ones only.
          b.sized(200);
          for (U32 r : refs[li][fi]) b.u32(r);
        } else {
          b.references(refs[li][fi]);
        }
      });
    }
    w.link(0xFFFFFFFFu);
  }
  if (directory) {
    w.put32(directoryAt, static_cast<U32>(w.here()));
    TEST_MapHeader m;
    m.right = 100000;
    m.top = 100000;
    m.resolutionX = 1000;
    m.resolutionY = 1000;
    m.firstLayer = firstLayer;
    w.mapHeader(m);
  }
  // Filled whether or not a directory is written, so header must not be null.
  MAPHEADER2& h = *header;
  h = MAPHEADER2{};
  h.iChartDeviceId = 0;
  h.iMapId = 0;
  h.iMaxScale = 30;
  h.slLeftInMercatorMeters = 0;
  h.slBottomInMercatorMeters = 0;
  h.slRightInMercatorMeters = 100000;
  h.slTopInMercatorMeters = 100000;
  h.slResolutionX = 1000 << 14;
  h.slResolutionY = 1000 << 14;
  h.ulAddrOfTheFirstMapLayerRec = firstLayer;
  h.fMinField = 100000;
  h.fMaxField = 100000;
  return w.bytes;
}

std::unique_ptr<MAPCONTEXT2> TEST_PL_Map(const MAPHEADER2& header, SINT width, SINT height, SINT zoomLevel,
                                         FLOAT range) {
  auto map = std::make_unique<MAPCONTEXT2>();
  ch2_ClearMapHeader(map.get());
  ch2_ClearMapZoom(map.get());
  ch2_ClearMapView(map.get());
  ch2_ClearChartView(map.get());
  ch2_SetMapHeader(map.get(), &header);
  map->sVideoSize = {width, height};
  map->sMapZoom.iScaling = 14;
  map->sMapZoom.fEle = 16384;
  map->sMapZoom.slGCSizeX = width << 14;
  map->sMapZoom.slGCSizeY = height << 14;
  // The map spans 100000 m in 1000 grid units, so a pixel is 100 m: a width of 256 ends at 25600
  // m.
  map->sMapView.sLeftBottomInMM = {0, 0};
  map->sMapView.sRightTopInMM = {width * 100, height * 100};
  map->sMapView.fRange = range;
  map->sChartView.iZoomLevel = zoomLevel;
  map->sChartView.iScaling = 0;
  map->sChartView.ulViewSizeX = static_cast<UINT32>(width);
  map->sChartView.ulViewSizeY = static_cast<UINT32>(height);
  ch2_SetAllLayersOn(map.get());
  ch2_CountLayers(map.get());
  return map;
}

bool TEST_PL_bDefaultSetup(U16 (&palette)[256], GP_ROTCONTEXT* pRot, PLT_CONSTDBASE* pSettings) {
  for (int i = 0; i < 256; ++i) palette[i] = static_cast<U16>(0x1000 + i);
  gr_SetColorPalette(palette, 256);
  // A failure here leaves pRot and pSettings untouched, but the palette is already filled and set.
  if (plt_InstallPatternsAndBitmaps() != ENG_SUCCESS) return false;
  gr_ResetRotationContext(pRot);
  gr_SetRotationAngle(pRot, 0.0);
  std::memset(pSettings, 0, sizeof *pSettings);
  pSettings->DepthUnit = PL_METERS;
  pSettings->ucDepthContour = 255;
  // The settings keep the pointer, so pRot must live as long as they are used.
  pSettings->pRotateInfo = pRot;
  pSettings->OldEyesOn = PL_TOGGLE_OFF;
  pSettings->PresentationType = PL_TOGGLE_US;
  pSettings->PortogueseSeabedAreaOn = PL_TOGGLE_ON;
  pSettings->DispMode = PL_DISPMODE_DAY;
  pSettings->ChartDetail = PL_DETAILED;
  pl_CreekBedsOn(TRUE);
  pl_NatureOfSeabedOn(FALSE);
  return true;
}
