// The input of fuzz/fuzz_lake_card: a selector byte (modulo 17) picks one file of an otherwise
// valid small card, the rest of the input is that file's bytes. 0 "setup.bin", 1 the grid
// definitions, 2 "YvParm.txt", 3 the depth-symbol list, 4 a sub-file index, 5 an image sub-file,
// 6 "fonts.txt", 7 a font file, 8 a symbol BMP, 9 the point objects, 10 the city names, 11 the
// lake names, 12 a route-shield file, 13 "text.bin", 14 a contour-text file, 15 its sub-file
// index, 16 "objlst.txt".
#pragma once

#include <string>

#include "support/fuzz_seeds.h"
#include "support/lake_cards.h"

constexpr int LAKE_FUZZ_FILES = 17;
// The card folder's file name of a selector.
const char* LAKE_FuzzFileName(int selector);
// The valid bytes of every file of the small card.
LakeBytes LAKE_FuzzBaseFile(int selector);
// Writes the small card into hostRoot/Shoalcft/ with the selected file replaced.
bool LAKE_FuzzWriteCard(const std::string& hostRoot, int selector, const uint8_t* data, size_t size);
std::vector<FuzzSeed> TEST_LakeCardSeeds(void);
// The lake fuzz targets' start: a board folder of their own in /tmp (removed at exit) holding
// "/cards/lake", standard output to /dev/null. The host folder of "/cards/lake".
std::string LAKE_FuzzStart(const char* name);
