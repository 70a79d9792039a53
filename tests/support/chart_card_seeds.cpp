// The demonstration card's chart file and the seeds of fuzz_chart_card.
#include "support/chart_card_seeds.h"

#include <string>

#include "support/chart_portrayal_fixture.h"
#include "support/chart_writer.h"

// The directory entry is written as zero first, because the map header's offset is known only once
// the header has been appended behind it.
std::vector<U8> TEST_ChartDemoCardFile(BOOLEAN bCutBeforeLink, std::vector<size_t>* pRecordEnds) {
  TEST_ChartWriter w;
  auto mark = [&]() {
    if (pRecordEnds != nullptr) pRecordEnds->push_back(w.here());
  };
  w.start();
  mark();
  size_t body = 0;
  w.record(4, [](TEST_RecordBody& b) { b.u32(0); }, 0, -1, true, &body);
  mark();
  if (!bCutBeforeLink) {
    w.link(0xFFFFFFFFu);
    mark();
  }
  // The resolutions are half the extent: 73722 metres of height give 36861, and 83493 of width
  // give 41747, rounded up.
  TEST_MapHeader h;
  h.left = -8972704;
  h.bottom = 2906678;
  h.right = -8889211;
  h.top = 2980400;
  h.resolutionX = 41747;
  h.resolutionY = 36861;
  // mapHeader returns where the header landed, and that offset replaces the zero entry in the
  // directory body.
  w.put32(body, static_cast<U32>(w.mapHeader(h)));
  mark();
  return w.bytes;
}

std::vector<FuzzSeed> TEST_ChartCardSeeds(void) {
  std::vector<FuzzSeed> seeds;
  auto add = [&seeds](const std::string& name, U8 selector, const std::vector<U8>& bytes) {
    std::string s(1, static_cast<char>(selector));
    s.append(bytes.begin(), bytes.end());
    seeds.push_back({name, s});
  };
  std::vector<size_t> ends;
  const std::vector<U8> whole = TEST_ChartDemoCardFile(FALSE, &ends);
  add("nv2-whole", 0, whole);
  add("psg-whole", 1, whole);
  // The last end is the end of the whole file, already seeded above, so the loop stops one short:
  // four marks give three cuts.
  for (size_t i = 0; i + 1 < ends.size(); i++) {
    add("nv2-cut-" + std::to_string(ends[i]), 0, std::vector<U8>(whole.begin(), whole.begin() + ends[i]));
  }
  add("nv2-without-end-link", 0, TEST_ChartDemoCardFile(TRUE));
  // A map with a depth area, land, a coastline, a lake and a point, for the renders.
  {
    // The shapes nest: land at 400 to 600 lies inside the depth square, the lake at 450 to 500
    // inside the land, and the coastline follows two land edges. The point has a position instead
    // of rings.
    TEST_PlLayer depth(38), land(62), coast(61), lake(58), point(92);
    depth.features.push_back(TEST_PlFeature{32, 41, 0x0F, {}, {TEST_PL_Square(0, 0, 999, 999)}});
    land.features.push_back(TEST_PlFeature{32, 74, 0x0F, {}, {TEST_PL_Square(400, 400, 600, 600)}});
    coast.features.push_back(TEST_PlFeature{24, 29, 0x0F, {}, {{{400, 400}, {600, 400}, {600, 600}}}});
    lake.features.push_back(TEST_PlFeature{32, 69, 0x0F, {}, {TEST_PL_Square(450, 450, 500, 500)}});
    point.features.push_back(TEST_PlFeature{40, 96, 0x0F, {}, {}, {}, 50000, 30000});
    MAPHEADER2 header{};
    add("nv2-layers", 0, TEST_PL_MapBytes({depth, land, coast, lake, point}, true, &header));
  }
  // A map directory record with a 4-byte length claiming 600,000 maps, its entries not there.
  TEST_ChartWriter w;
  w.start();
  const size_t at = w.record(4, [](TEST_RecordBody& b) { b.u32(0); }, 0, 2);
  // Overwrites the length after the record is complete: 2,400,000 bytes claimed at four per entry,
  // while the body holds a single entry.
  w.put32(at + 2, 600000u * 4u);
  add("nv2-huge-directory", 0, w.bytes);
  const std::string aerolux = "Lakes\r\nAerolux\r\n3\r\n4\r\n5\r\nLake name of the card\r\n";
  add("minfo-aerolux", 2, std::vector<U8>(aerolux.begin(), aerolux.end()));
  // 400 characters before the first line end, and bare \n instead of \r\n.
  const std::string longLine = std::string(400, 'L') + "\nAerolux\n";
  add("minfo-long-line", 2, std::vector<U8>(longLine.begin(), longLine.end()));
  return seeds;
}
