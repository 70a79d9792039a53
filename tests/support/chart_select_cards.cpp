// Card trees of chart-select, lake-chart and fishing-area cards.
#include "support/chart_select_cards.h"

#include <cstdio>
#include <cstring>

#include <filesystem>
#include <fstream>

namespace {

// A file below a card folder (folders made on the way).
bool TEST_ChartCardWrite(const std::string& folder, const std::string& relative, const std::vector<U8>& bytes) {
  const std::filesystem::path path = std::filesystem::path(folder) / relative;
  std::error_code error;
  // The error is not looked at here: without the folder the stream fails to open, and the return
  // value tells.
  std::filesystem::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
bool TEST_ChartCardWriteText(const std::string& folder, const std::string& relative, const std::string& text) {
  return TEST_ChartCardWrite(folder, relative, std::vector<U8>(text.begin(), text.end()));
}

void s_vU32(std::vector<U8>* b, U32 v) {
  // Least significant byte first: 0x11110001 is stored as 01 00 11 11.
  for (int i = 0; i < 4; i++) b->push_back(static_cast<U8>(v >> (8 * i)));
}
void s_vDouble(std::vector<U8>* b, double d) {
  U64 v;
  // Copies the bit pattern, so the value is stored exactly and not converted to an integer.
  std::memcpy(&v, &d, sizeof v);
  for (int i = 0; i < 8; i++) b->push_back(static_cast<U8>(v >> (8 * i)));
}

}  // namespace

// Gives 24 bytes: two words, a four-byte prefix field and a twelve-byte name. The prefix "QS" is
// stored as Q, S and two zeros, and an empty prefix as four zeros. A shorter name is padded with
// zeros; one of 12 characters or more is cut and has no terminator.
std::vector<U8> TEST_SelectSetupBin(S32 s32Zone, S32 s32Depth, const char* pcPrefix, const char* pcCardName) {
  std::vector<U8> b;
  s_vU32(&b, static_cast<U32>(s32Zone));
  s_vU32(&b, static_cast<U32>(s32Depth));
  for (int i = 0; i < 4; i++) b.push_back(i < 2 && pcPrefix[0] != '\0' ? static_cast<U8>(pcPrefix[i]) : 0);
  for (size_t i = 0; i < 12; i++) b.push_back(i < std::strlen(pcCardName) ? static_cast<U8>(pcCardName[i]) : 0);
  return b;
}

std::vector<U8> TEST_SelectMetadata(const TEST_SELECT_LAYER& l) {
  std::vector<U8> b;
  // Four fixed words, 0x11110000 to 0x11110003, stand before the first field.
  for (U32 w = 0; w < 4; w++) s_vU32(&b, 0x11110000u + w);
  const std::string fields[19] = {l.field1,    l.lake + "," + l.county + "," + l.state, l.descriptor, l.type, l.field5,
                                  l.version,   l.layerId, l.groupLakeId, "f9", "", "", "", "", "", "", "", "", "", "f19"};
  for (U32 n = 1; n <= 19; n++) {
    const std::string& f = fields[n - 1];
    // The tag word has the field number in its upper half and the length in its lower: "BT" as
    // field 4 gives 0x00040002. A text must stay below 65536 bytes, or its length would run into
    // the number. Empty fields still write their tag.
    s_vU32(&b, n * 65536u + static_cast<U32>(f.size()));
    b.insert(b.end(), f.begin(), f.end());
  }
  U32 word = 20;
  // Numbers the binary fields on from 20, one step per call, so the order of the lines below
  // decides the field numbers. The first tag is 0x00140004. The lower half is 4 for each of them,
  // the eight-byte longitude and latitude included.
  auto field = [&](void) { s_vU32(&b, (word++) * 65536u + 4u); };
  field(); s_vU32(&b, l.groupId);
  field(); s_vU32(&b, l.displayType);
  field(); s_vU32(&b, static_cast<U32>(l.priority));
  field(); s_vU32(&b, l.acres);
  field(); s_vU32(&b, 0xDEADBEEFu);
  field(); s_vDouble(&b, l.lon);
  field(); s_vDouble(&b, l.lat);
  field(); s_vU32(&b, 0);
  field(); s_vU32(&b, 0);
  return b;
}

std::string TEST_SelectMInfo(const TEST_SELECT_LAYER& l) {
  // The first line has the same lake, county and state text as metadata field 2, and the type
  // stands on the third.
  return l.lake + "," + l.county + "," + l.state + "\r\nlayer information\r\n" + l.type + "\r\n";
}

bool TEST_SelectWriteLayer(const std::string& card, const std::string& relBase, const TEST_SELECT_LAYER& layer,
                           bool bMInfo, const char* pcPrefix) {
  // relBase must end with a slash, since the folder name is joined on directly: "alpha/" gives
  // alpha/shoalcft/.
  const std::string shoal = relBase + "shoalcft/";
  // Reads exactly two characters, so pcPrefix must have at least two. The same prefix goes into
  // setup.bin and into the names of the files beside it.
  const std::string prefix(pcPrefix, 2);
  bool ok = TEST_ChartCardWrite(card, shoal + "setup.bin", TEST_SelectSetupBin(15, 4, pcPrefix, "LAYERCARD"));
  ok = ok && TEST_ChartCardWrite(card, shoal + prefix + "mdata.bin", TEST_SelectMetadata(layer));
  if (bMInfo) ok = ok && TEST_ChartCardWriteText(card, shoal + prefix + "minfo.txt", TEST_SelectMInfo(layer));
  return ok;
}

bool TEST_SelectWritePartial(const std::string& card, const std::string& relBase, const std::string& id) {
  return TEST_ChartCardWriteText(card, relBase + "shoalcft/partial.txt", id + "\r\n");
}

std::string TEST_LakeChartLakeLine(const std::string& name, const std::string& county, double lat, double lon,
                                   int width, int height, int acres, const std::string& mark) {
  char numbers[160];
  // Tabs separate name, county and numbers, but the numbers and the mark are split by spaces, as
  // in "45.010000 -93.010000 10000 3000 1200 QD1".
  std::snprintf(numbers, sizeof numbers, "%.6f %.6f %d %d %d ", lat, lon, width, height, acres);
  return name + "\t" + county + "\t" + numbers + mark;
}

std::string TEST_SfsLakeLine(const std::string& name, const double (&c)[8]) {
  char numbers[256];
  // The values are written in the order given; the seeds below pass four longitude and latitude
  // pairs.
  std::snprintf(numbers, sizeof numbers, "| %.6f | %.6f | %.6f | %.6f | %.6f | %.6f | %.6f | %.6f", c[0], c[1], c[2], c[3],
                c[4], c[5], c[6], c[7]);
  return name + numbers;
}

std::string TEST_SfsGrid(double easting, double northing, int zone) {
  char text[256];
  std::snprintf(text, sizeof text,
                "GRID\nncols 100\nxllcorner,%.3f\nyllcorner,%.3f\ncellsize 5\nprojection=UTM zone=%d\n", easting,
                northing, zone);
  return text;
}

void TEST_SfsFakeUTM(double easting, double northing, S32, double* lat, double* lon) {
  *lon = easting / 1000.0;
  *lat = northing / 1000.0;
}

bool TEST_SelectWriteExampleCards(const std::string& card0, const std::string& card1) {
  TEST_SELECT_LAYER zr;
  zr.lat = 45.01;
  zr.lon = -93.01;
  // The further layers start as copies of zr, so whatever is not set again, such as the position
  // of the alpha layers, stays equal to it.
  TEST_SELECT_LAYER aer = zr;
  aer.type = "AER2010";
  aer.descriptor = "Aerial (2010)";
  aer.layerId = "LAYER-AER";
  aer.priority = 8;
  aer.displayType = 2;
  TEST_SELECT_LAYER bt = zr;
  bt.type = "BT";
  bt.descriptor = "Bottom Hardness";
  bt.layerId = "LAYER-BT";
  bt.priority = 6;
  TEST_SELECT_LAYER beta = zr;
  beta.lake = "Beta Lake";
  beta.groupLakeId = "G2";
  beta.layerId = "LAYER-BETA";
  beta.lat = 46.5;
  beta.lon = -94.5;
  // The first failed write stops the ones after it, and files already written stay on the card.
  bool ok = TEST_SelectWriteLayer(card0, "alpha/", zr) && TEST_SelectWriteLayer(card0, "alpha/aer2010/", aer) &&
            TEST_SelectWriteLayer(card0, "alpha/bt/", bt) && TEST_SelectWriteLayer(card0, "beta/", beta) &&
            TEST_SelectWritePartial(card0, "gamma/", "PARTIAL-7");
  // A heading line and two lakes; the second lake has no layer of its own on the cards.
  ok = ok && TEST_ChartCardWriteText(card0, "alpha/shoalcft/lakelist.txt",
                                     "NAME\tCOUNTY\tLAT\tLON\n" +
                                         TEST_LakeChartLakeLine("Alpha Lake", "Pine", 45.01, -93.01, 10000, 3000, 1200, "QD1") +
                                         "\n" + TEST_LakeChartLakeLine("Second Line", "Pine", 1, 2, 3, 4, 5, "X") + "\n");
  ok = ok && TEST_ChartCardWriteText(card0, "beta/shoalcft/lakelist.txt",
                                     "NAME\tCOUNTY\tLAT\tLON\n" +
                                         TEST_LakeChartLakeLine("Beta Lake", "Cass", 46.5, -94.5, 800, 600, 0, "-") + "\n");
  // Differs from zr in its version alone and goes to the same folder on the other card, so both
  // cards hold one layer ID in two versions.
  TEST_SELECT_LAYER dupe = zr;
  dupe.version = "V20";
  TEST_SELECT_LAYER si = zr;
  si.type = "SI";
  si.descriptor = "SI Mosaic";
  si.layerId = "LAYER-SI";
  si.priority = 4;
  ok = ok && TEST_SelectWriteLayer(card1, "alpha/", dupe) && TEST_SelectWriteLayer(card1, "alpha/si/", si);
  return ok;
}

std::vector<FuzzSeed> TEST_CardTextSeeds(void) {
  std::vector<FuzzSeed> seeds;
  auto add = [&](const std::string& name, U8 selector, const std::string& bytes) {
    // The first byte is the selector, 0 to 6 in the seeds below; the rest is the input itself.
    seeds.push_back({name, std::string(1, static_cast<char>(selector)) + bytes});
  };
  auto text = [](const std::vector<U8>& b) { return std::string(b.begin(), b.end()); };
  TEST_SELECT_LAYER layer;
  const std::string meta = text(TEST_SelectMetadata(layer));
  add("metadata-fill", 0, meta);
  // The last two fields take 8 bytes each, tag and value, so cutting 9 removes field 28 whole and
  // the last byte of field 27.
  add("metadata-fill-cut", 0, meta.substr(0, meta.size() - 9));
  TEST_SELECT_LAYER big;
  // A 200-character descriptor gives field 3 the tag 0x000300C8.
  big.descriptor = std::string(200, 'd');
  big.version = "V1234";
  add("metadata-fill-long-field", 0, text(TEST_SelectMetadata(big)));
  add("metadata-group", 1, meta.substr(0, 200));
  add("setup", 2, text(TEST_SelectSetupBin(15, 4, "QS", "LAYERCARD")));
  // One byte short of the full 24, so the cut falls in the name's zero padding.
  add("setup-short", 2, text(TEST_SelectSetupBin(15, 4, "QS", "LAYERCARD")).substr(0, 23));
  add("minfo", 3, TEST_SelectMInfo(layer));
  add("minfo-two-lines", 3, "Alpha Lake,Pine,MN\r\nx\r\n");
  add("lakechart-list", 4,
      "HEADER\n" + TEST_LakeChartLakeLine("Alpha", "Pine", 45.01, -93.01, 10000, 3000, 1200, "QD1") + "\n" +
          TEST_LakeChartLakeLine("Beta", "Cass", 46.5, -94.5, 800, 600, 0, "-") + "\n");
  // A 400-character name and a 100-character county, against the short ones in the list above.
  add("lakechart-long-line", 4, "HEADER\n" + std::string(400, 'x') + "\t" + std::string(100, 'c') + "\t1 2 3 4 5 QD\n");
  const double corners[8] = {-93, 45, -93.1, 45.1, -93.2, 45.2, -93.3, 45.3};
  add("fishing-list", 5, TEST_SfsLakeLine("Big [North] Lake", corners) + "\n" + TEST_SfsLakeLine("Clear", corners) + "\n");
  add("grid", 6, TEST_SfsGrid(-93000, 45000, 15));
  return seeds;
}
