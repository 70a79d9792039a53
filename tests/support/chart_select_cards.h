// Card trees of chart-select (lake-chart layer), lake-chart and fishing-area cards for the
// chart-select tests, the chartshot runs, the fuzz seeds and the benchmark: every file written
// from its documented byte layout, field by field.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "support/fuzz_seeds.h"

// One layer's metadata.
struct TEST_SELECT_LAYER {
  std::string field1 = "";
  std::string lake = "Alpha Lake";
  std::string county = "Pine";
  std::string state = "MN";
  std::string descriptor = "Soundmesh";
  std::string type = "ZR";
  std::string field5 = "";
  std::string version = "V15";  // field 6
  std::string layerId = "LAYER-ZR";
  std::string groupLakeId = "G1";
  U32 groupId = 7;
  U32 displayType = 1;
  S32 priority = 2;
  U32 acres = 120;
  double lon = -93.0;
  double lat = 45.0;
};

// "setup.bin": zone and deepest layer (little-endian int32), the 4-byte map prefix and the
// 12-byte card name.
std::vector<U8> TEST_SelectSetupBin(S32 s32Zone, S32 s32Depth, const char* pcPrefix, const char* pcCardName);
// "%c%cmdata.bin": four head words, fields 1-19 (word n x 65536 + length, then the bytes),
// then nine numeric fields each behind a field word.
std::vector<U8> TEST_SelectMetadata(const TEST_SELECT_LAYER& layer);
// "%c%cminfo.txt": "lake,county,state", a second line, the layer type; CR LF line ends.
std::string TEST_SelectMInfo(const TEST_SELECT_LAYER& layer);
// A layer folder "<relBase>shoalcft/" (relBase "" or ending in "/") on a card folder: setup.bin,
// the metadata file and, with bMInfo, minfo.txt, all under the prefix.
bool TEST_SelectWriteLayer(const std::string& card, const std::string& relBase, const TEST_SELECT_LAYER& layer,
                           bool bMInfo = true, const char* pcPrefix = "QS");
// A partial layer: "<relBase>shoalcft/partial.txt" holding the id and a CR LF.
bool TEST_SelectWritePartial(const std::string& card, const std::string& relBase, const std::string& id);

// A line of a lake-chart "lakelist.txt" (tab separated), without its line end.
std::string TEST_LakeChartLakeLine(const std::string& name, const std::string& county, double lat, double lon,
                                   int width, int height, int acres, const std::string& mark);
// A line of a fishing-area "lakes/lakelist.txt": name, then eight corner values separated by "|".
std::string TEST_SfsLakeLine(const std::string& name, const double (&corners)[8]);
// A "grid.txt" with the origin's easting (line 3), northing (line 4) and zone (line 6).
std::string TEST_SfsGrid(double easting, double northing, int zone);
// The fake conversion tests give the fishing-area search: easting and northing in kilometres
// read as degrees of longitude and latitude.
void TEST_SfsFakeUTM(double easting, double northing, S32 zone, double* lat, double* lon);

// The two chart-select cards of the set-up example. Slot 0: lake folder "alpha" ("Alpha Lake",
// group lake id "G1", its own "ZR" layer of priority 2, sub-folders "aer2010" (priority 8) and
// "bt" (priority 6)), lake folder "beta" ("Beta Lake", one "ZR" layer, farther from 45,-93), and
// a partial layer in "gamma". Slot 1: "alpha" again with "ZR" (version "V20", a duplicate) and a
// sub-folder "si" (priority 4). Each lake folder also holds a lake-chart lake list.
bool TEST_SelectWriteExampleCards(const std::string& card0, const std::string& card1);

// The seeds of fuzz_card_texts: a selector byte (0 metadata in fill mode, 1 metadata in group-id
// mode, 2 "setup.bin", 3 "minfo.txt", 4 lake-chart "lakelist.txt", 5 fishing-area
// "lakelist.txt", 6 "grid.txt"), then the file.
std::vector<FuzzSeed> TEST_CardTextSeeds(void);
