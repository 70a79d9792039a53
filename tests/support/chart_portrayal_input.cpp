/*
 * Packs a control and a chart into one byte string and plays such a string back as a series of
 * renders. The reader accepts arbitrary bytes: inputs too short for their header and lists, or
 * whose directory does not load, give an empty result. Otherwise the chart becomes chart 0 and its
 * maps are rendered one by one with the same request, with just the centre and map number
 * changing.
 */
#include "support/chart_portrayal_input.h"

#include <algorithm>

#include "engine/ch2/ch2_directory.h"
#include "engine/nv/nv_math.h"
#include "gfx/raster/color.h"
#include "support/chart_memory.h"
#include "support/chart_render.h"

std::string TEST_PortrayalInput(const TEST_PortrayalControl& c, const std::vector<U8>& chart) {
  // The counts written are the trimmed ones, so they match the list bytes that follow.
  const size_t g = std::min(c.groups.size(), TEST_PORTRAYAL_MAX_LIST);
  const size_t l = std::min(c.layers.size(), TEST_PORTRAYAL_MAX_LIST);
  std::string out = {static_cast<char>(c.power), static_cast<char>(c.rotation), static_cast<char>(c.flags),
                     static_cast<char>(c.safety), static_cast<char>(g), static_cast<char>(l)};
  out.append(c.groups.begin(), c.groups.begin() + static_cast<long>(g));
  out.append(c.layers.begin(), c.layers.begin() + static_cast<long>(l));
  out.append(chart.begin(), chart.end());
  return out;
}

TEST_PortrayalRun TEST_RunPortrayalInput(const U8* data, size_t size) {
  TEST_PortrayalRun out;
  const U16 background = gCOLOR_pcolColorTable[100];
  if (size < TEST_PORTRAYAL_HEADER) return out;
  // A count byte of 200 is read as 15; the bytes after those 15 then belong to the layer codes and
  // the chart.
  const size_t g = std::min<size_t>(data[4], TEST_PORTRAYAL_MAX_LIST);
  const size_t l = std::min<size_t>(data[5], TEST_PORTRAYAL_MAX_LIST);
  if (size < TEST_PORTRAYAL_HEADER + g + l) return out;
  // The lists, each ended as plt_SetLayerOnOff reads them.
  std::vector<UCHAR> groups(data + TEST_PORTRAYAL_HEADER, data + TEST_PORTRAYAL_HEADER + g);
  groups.push_back(0xFF);
  std::vector<UCHAR> layers;
  for (size_t i = 0; i < l; ++i) {
    const UCHAR code = data[TEST_PORTRAYAL_HEADER + g + i];
    // A zero would end the list early, so it is dropped and the codes after it still count.
    if (code != 0) layers.push_back(code);
  }
  layers.push_back(0);
  // The data pointers are taken after the last push_back, since growth could move the storage.
  UCHAR* groupLists[] = {groups.data(), nullptr};
  UCHAR* layerLists[] = {layers.data(), nullptr};
  const size_t start = TEST_PORTRAYAL_HEADER + g + l;
  TEST_CHART_vSetChart(0, std::vector<U8>(data + start, data + size));

  TEST_RenderRequest rq;
  rq.power = data[0] & 31;
  rq.rotate = data[1] * 360.0 / 256.0;
  // For example, 0x61 selects detailed, the lists and feet.
  const U8 flags = data[2];
  static const PL_CHARTDETAIL kDetail[4] = {PL_STANDARD, PL_DETAILED, PL_USER, PL_DETAILED};
  rq.detail = kDetail[flags & 3];
  rq.night = flags & 4;
  rq.oldEyes = flags & 8;
  rq.international = flags & 16;
  if (flags & 32) {
    rq.groupLists = groupLists;
    rq.layerLists = layerLists;
  }
  static const PL_DEPTHUNIT kUnits[4] = {PL_METERS, PL_FEET, PL_FATHOMS, PL_METERS};
  rq.units = kUnits[flags >> 6];
  rq.safety = data[3];
  rq.width = 256;
  rq.height = 192;

  std::vector<MAPHEADER2> headers(8);
  MAPDIRECTORY2 dir{0, 8, headers.data()};
  ch2_ClearMapDirectory(&dir);
  const CHARTCONFIG2 config{0, FALSE, 0};
  SINT count = 0;
  try {
    if (ENG_bIsError(ch2_LoadMapDirectory(&config, &dir, &count))) return out;
  } catch (const CH2_READ_ESCAPE&) {
    return out;
  }
  for (SINT m = 0; m < std::min<SINT>(count, 8); ++m) {
    const MAPHEADER2& h = headers[static_cast<size_t>(m)];
    // Summed in 64 bits, since two large S32 coordinates can overflow before the halving.
    const POINT middle{static_cast<S32>((static_cast<S64>(h.slLeftInMercatorMeters) + h.slRightInMercatorMeters) / 2),
                       static_cast<S32>((static_cast<S64>(h.slBottomInMercatorMeters) + h.slTopInMercatorMeters) / 2)};
    POSITION centre{};
    // A skipped map adds no entry, so an index into results need not be a map number.
    if (ENG_bIsError(nv_MeterToDegr(&middle, &centre))) continue;
    rq.lat = centre.lat;
    rq.lon = centre.lon;
    rq.map = m;
    const TEST_RenderResult r = TEST_RENDER_Render(rq);
    out.results.push_back(r.result);
    for (U16 p : r.pixels) out.drawn += p != background ? 1 : 0;
  }
  return out;
}
