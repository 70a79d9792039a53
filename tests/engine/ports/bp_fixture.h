// The ports tests' fixture: an image served as a chart from memory and read into a BPTABLE the
// way the chart task reads it, and a small catalogue with sites that most tests start from.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/nv/nv_math.h"
#include "engine/ports/bp.h"
#include "support/chart_memory.h"
#include "support/ports_writer.h"

class PortsTest : public ::testing::Test {
 protected:
  static constexpr SINT CHART = 7;
  BPTABLE t{};
  U32 imageAt = 0;
  TEST_PortsLayout layout;
  std::vector<U8> chart;

  void SetUp() override { TEST_CHART_vInstall(); }
  void TearDown() override { TEST_CHART_vUninstall(); }

 public:
  // Serves the image inside a chart; returns what reading its directory answered.
  ERRORCODE Open(const TEST_PortsImage& img, SINT language = 1) { return OpenBytes(TEST_PortsBuild(img, &layout), language); }
  ERRORCODE OpenBytes(const std::vector<U8>& image, SINT language = 1) {
    chart = TEST_PortsChart(image, &imageAt);
    TEST_CHART_vSetChart(CHART, chart);
    bp_ResetBPTable(&t);
    t.sAddressBlock = BP_ADDRESSBLOCK{0xFFFFFFFFu, 0xFFFFFFFFu};
    bp_SetBluePagesStatus(&t, 2, imageAt);
    const ERRORCODE e = bp_ReadBPTableAddr(&t, CHART);
    if (bp_SetLanguage(&t, language) != BP_SUCCESS) bp_SetLanguage(&t, 1);
    return e;
  }
  // Replaces the served chart after patching (a chart offset = image offset + imageAt).
  void Patch16(size_t imageOffset, U32 v) {
    TEST_PortsPut16(chart, imageAt + imageOffset, v);
    TEST_CHART_vSetChart(CHART, chart);
  }
  void Patch32(size_t imageOffset, U32 v) {
    TEST_PortsPut32(chart, imageAt + imageOffset, v);
    TEST_CHART_vSetChart(CHART, chart);
  }
  U32 Get32(size_t imageOffset) const { return TEST_PortsGet32(chart, imageAt + imageOffset); }

  static POINT At(double lat, double lon) {
    POSITION p{lat, lon};
    POINT m{};
    nv_DegrToMeter(&p, &m);
    return m;
  }
  static TEST_PortsSite Site(U16 flag, double lat, double lon, const std::string& name,
                             std::vector<TEST_PortsService> services = {}, U32 main = 0) {
    TEST_PortsSite s;
    const POINT m = At(lat, lon);
    s.flag = flag;
    s.x = m.x;
    s.y = m.y;
    s.name = name;
    s.services = std::move(services);
    s.mainCode = main;
    return s;
  }

  // A catalogue: groups 1 Fuel, 2 Marine, 3 Engines (under Marine); items 1 Diesel and 2
  // Gasoline (under Fuel), 3 Slipway (principal), 4 Repairs and 5 Outboards (under Engines).
  static TEST_PortsImage Catalogue() {
    TEST_PortsImage img;
    img.languages.push_back({1, "English", {"Fuel", "Diesel", "Gasoline", "Slipway", "Repairs", "Marine", "Engines",
                                            "Outboards", "Tel.", "Pier"}});
    img.languages.push_back({3, "Deutsch", {"Kraftstoff", "Diesel", "Benzin", "Slipanlage", "Reparaturen", "Marine",
                                            "Motoren", "Aussenborder", "Telefon", "Steg"}});
    img.modes.push_back({1, {{100, {1, 2, 3, 4}}, {101, {5, 6}}}});
    img.groups = {{1, 1, 0}, {2, 6, 0}, {1, 7, 2}};
    img.items = {{1, 2, 1}, {2, 3, 1}, {2, 4, 0}, {1, 5, 3}, {1, 8, 3}};
    return img;
  }
};
