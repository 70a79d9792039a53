// The chart engine's constant tables and enumeration texts.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/ch2/ch2_attribute.h"

namespace {

// The acronyms (third column) of one of gdal-data's S-57 catalogue files.
std::set<std::string> CatalogueAcronyms(const std::string& file) {
  // If the file cannot be opened, both reads below fail and the set comes back empty; the caller
  // has to check its size.
  std::ifstream in(std::string(TOLVIN_S57_DIR) + "/" + file);
  std::set<std::string> out;
  std::string line;
  // The first line is read and dropped, so nothing in it can count as an acronym.
  std::getline(in, line);
  while (std::getline(in, line)) {
    // The first two columns: a number and a name that may be quoted and hold commas.
    size_t at = line.find(',');
    if (at == std::string::npos) continue;
    ++at;
    // Both branches leave at on the comma before the third column. For 5,"a, b",XYZ,E the closing
    // quote is at 7, so at becomes 8, end is 12 and the text taken is the 3 characters from 9:
    // XYZ.
    if (line[at] == '"') at = line.find('"', at + 1) + 1;
    else at = line.find(',', at);
    const size_t end = line.find(',', at + 1);
    // When no comma follows the acronym, end is npos and the length is huge; substr then stops at
    // the end of the line.
    out.insert(line.substr(at + 1, end - at - 1));
  }
  return out;
}

// An empty string counts as not upper case. The cast is needed because isupper is undefined for
// negative char values.
bool IsUpper(const char* s) { return s[0] && std::isupper(static_cast<unsigned char>(s[0])); }

TEST(ChartTables, AttributeTable) {
  SINT16 scale = 0;
  // No row below expects unit 9, so a unit that is never written cannot pass by chance.
  UCHAR unit[2] = {9, 9};
  for (SINT code : {-1, 0, 258, 259, 1000}) EXPECT_EQ(ch2_GetAttributeStorageType(code), 0) << code;
  EXPECT_EQ(ch2_GetAttributeDetailsFromAttributeCode(259, &scale, unit), -1);
  EXPECT_EQ(ch2_GetAttributeDetailsFromAttributeCode(0, &scale, unit), -1);
  int named = 0;
  for (SINT code = 0; code < CH2_ATTRIBUTE_CODES; ++code) {
    // The entry for a code must carry that same code, so a missing or swapped row shows up here.
    EXPECT_EQ(CH2_psAttributeEntry(code)->usCode, code);
    if (ch2_GetAttributeStorageType(code) != 0) ++named;
  }
  EXPECT_EQ(named, 257);
  struct Row {
    SINT code;
    const char* acronym;
    char type;
    UCHAR unit;
    SINT16 scale;
  };
  // The scales 3 and 10 of the two shape attributes equal the indexes at which EnumerationTexts
  // finds their first texts. A scale of -1 means that the scale is not compared.
  for (const Row& r : std::vector<Row>{{1, "BCNSHP", 'E', 0, 3}, {2, "BOYSHP", 'E', 0, 10}, {82, "DRVAL1", 'M', 2, 10},
                                       {143, "VALSOU", 'M', 2, 100}, {110, "ORIENT", 'J', 5, 100},
                                       {125, "SIGFRQ", 'P', 12, 1}, {191, "uniqid", 'P', 0, 1},
                                       {243, "roalen", 'K', 2, 1000}, {164, "dspcnt", 'D', 0, 0},
                                       {257, "catmrk", 'E', 0, -1}}) {
    SCOPED_TRACE(r.acronym);
    EXPECT_STREQ(ch2_GetAttributeTextDescription(r.code), r.acronym);
    EXPECT_STREQ(ch2_GetAttributeCodeTextPointer(r.code), r.acronym);
    EXPECT_EQ(ch2_GetAttributeStorageType(r.code), r.type);
    // This has to stop the test on failure, since scale and unit would still hold the previous
    // row's values.
    ASSERT_EQ(ch2_GetAttributeDetailsFromAttributeCode(r.code, &scale, unit), 0);
    EXPECT_EQ(unit[0], r.unit);
    if (r.scale >= 0) {
      EXPECT_EQ(scale, r.scale);
    }
  }
}

TEST(ChartTables, ObjectClassesAndLayers) {
  const CH2_OBJECT_CLASS* c = ch2_GetS57CodeTextPointer(8);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->acAcronym, "BCNSAW");
  EXPECT_EQ(c->ucCode, 8);
  EXPECT_EQ(c->ucLayerId, 88);
  EXPECT_EQ(c->aucPrimitives[0], 1);
  EXPECT_EQ(c->aucPrimitives[1] + c->aucPrimitives[2], 0);
  // BCNSAW's list holds 112 twice: the position of the code is its first.
  EXPECT_EQ(ch2_PositionOfAttributeInList(8, 112), 15);
  // Position 16 is the second 112, so going from position to code and back gives 15, not 16.
  EXPECT_EQ(ch2_AttributeAtPositionForS57(8, 16), 112);
  EXPECT_EQ(ch2_AttributeAtPositionForS57(8, 0), 191);
  EXPECT_EQ(ch2_AttributeAtPositionForS57(8, 64), 0);
  EXPECT_EQ(ch2_AttributeAtPositionForS57(8, 40), 0);   // past the list's end
  // A missing attribute gives -1 because 0 is a real position, the one uniqid holds.
  EXPECT_EQ(ch2_PositionOfAttributeInList(8, 82), -1);
  EXPECT_EQ(ch2_PositionOfAttributeInList(160, 191), -1);
  // The other repeats of the lists.
  for (SINT code : {12, 63, 76, 92, 107, 131, 132, 156}) {
    const CH2_OBJECT_CLASS* k = ch2_GetS57CodeTextPointer(code);
    std::set<UINT16> seen;
    bool repeat = false;
    // A list ends at its first 0 or when all positions are used; insert reports false for a code
    // already seen.
    for (SINT p = 0; p < CH2_LIST_POSITIONS && k->ausAttributes[p]; ++p) repeat |= !seen.insert(k->ausAttributes[p]).second;
    EXPECT_TRUE(repeat) << k->acAcronym;
  }
  // Undefined codes, up to 255, still return an entry, so a null check does not detect them. The
  // trailing blank is part of the acronym.
  for (SINT code : {0, 160, 180, 199, 218, 255}) EXPECT_STREQ(ch2_GetS57CodeTextPointer(code)->acAcronym, "undef ") << code;
  EXPECT_STREQ(ch2_GetS57CodeTextPointer(217)->acAcronym, "vlybot");
  EXPECT_EQ(ch2_GetS57CodeTextPointer(256), nullptr);
  // Every list starts with uniqid.
  for (SINT code = 1; code < 218; ++code) {
    const CH2_OBJECT_CLASS* k = ch2_GetS57CodeTextPointer(code);
    // Undefined classes and class 203 are exempt from the rule.
    if (std::string(k->acAcronym) == "undef " || code == 203) continue;
    EXPECT_EQ(k->ausAttributes[0], 191) << k->acAcronym;
  }
  EXPECT_STREQ(ch2_GetLayerTextDescription(38), "Depth");
  EXPECT_STREQ(ch2_GetLayerTextDescription(37), "Depth");
  EXPECT_STREQ(ch2_GetLayerTextDescription(3), "ILLEGAL Other");
  EXPECT_STREQ(ch2_GetLayerTextDescription(7), "");
  EXPECT_STREQ(ch2_GetLayerTextDescription(20), "Buildings");
  EXPECT_STREQ(ch2_GetLayerTextDescription(21), "");
  EXPECT_STREQ(ch2_GetLayerTextDescription(182), "Swept Area");
  EXPECT_STREQ(ch2_GetLayerTextDescription(255), "");
}

TEST(ChartTables, UpperCaseAcronymsAreTheCatalogues) {
  const std::set<std::string> attributes = CatalogueAcronyms("s57attributes.csv");
  const std::set<std::string> classes = CatalogueAcronyms("s57objectclasses.csv");
  // Stops here if a catalogue could not be read, instead of failing once for every acronym.
  ASSERT_GT(attributes.size(), 100u);
  ASSERT_GT(classes.size(), 100u);
  int checked = 0;
  for (SINT code = 0; code < CH2_ATTRIBUTE_CODES; ++code) {
    const char* a = ch2_GetAttributeTextDescription(code);
    if (!IsUpper(a)) continue;
    EXPECT_TRUE(attributes.count(a)) << a;
    ++checked;
  }
  for (SINT code = 0; code < CH2_OBJECT_CODES; ++code) {
    const char* a = ch2_GetS57CodeTextPointer(code)->acAcronym;
    if (!IsUpper(a)) continue;
    EXPECT_TRUE(classes.count(a)) << a;
    ++checked;
  }
  // 151 attributes and 159 classes. Without this count, acronyms that lost their upper case would
  // be skipped and the test would still pass.
  EXPECT_EQ(checked, 151 + 159);
}

TEST(ChartTables, EnumerationTexts) {
  ASSERT_GT(CH2_ENUM_iTextCount, 1000);
  EXPECT_STREQ(CH2_ENUM_apszTexts[0], "ERROR TEXT (ENGLISH)");
  EXPECT_STREQ(CH2_ENUM_apszTexts[1], "Data not available");
  EXPECT_STREQ(CH2_ENUM_apszTexts[2], "Unknown");
  EXPECT_STREQ(CH2_ENUM_apszTexts[CH2_ENUM_iTextCount - 2], "Unknown code");
  EXPECT_STREQ(CH2_ENUM_apszTexts[CH2_ENUM_iTextCount - 1], "UNKNOWN S57 CODE");
  const std::vector<std::string> beacon = {"Stake, pole, perch, post", "Withy", "Beacon tower", "Lattice beacon",
                                           "Pile beacon", "Cairn", "Buoyant beacon"};
  const std::vector<std::string> buoy = {"Conical (nun, ogival)", "Can (cylindrical)", "Spherical", "Pillar",
                                         "Spar (spindle)", "Barrel (tun)", "Super-buoy", "Ice buoy"};
  for (size_t i = 0; i < beacon.size(); ++i) {
    EXPECT_EQ(CH2_ENUM_apszTexts[3 + i], beacon[i]);
    // Values count from 1 while the texts are indexed from the attribute's first: value 3 of
    // attribute 1 is text 3 + 3 - 1 = 5, "Beacon tower".
    EXPECT_EQ(ch2_GetAttributeEnumText(1, static_cast<SINT>(i + 1)), beacon[i]);
  }
  for (size_t i = 0; i < buoy.size(); ++i) {
    EXPECT_EQ(CH2_ENUM_apszTexts[10 + i], buoy[i]);
    EXPECT_EQ(ch2_GetAttributeEnumText(2, static_cast<SINT>(i + 1)), buoy[i]);
  }
  // Plain index arithmetic would give text 10 here, the first buoy shape, so the value must be
  // checked against the attribute's own count.
  EXPECT_EQ(ch2_GetAttributeEnumText(1, 8), nullptr);   // BCNSHP has seven values
  EXPECT_STREQ(ch2_GetAttributeEnumText(1, 254), "Data not available");
  EXPECT_STREQ(ch2_GetAttributeEnumText(1, 255), "Unknown");
  EXPECT_STREQ(ch2_GetAttributeEnumText(72, 300), "Unknown");   // L (COLOUR)
  EXPECT_EQ(ch2_GetAttributeEnumText(1, 0), nullptr);
  EXPECT_EQ(ch2_GetAttributeEnumText(193, 1), nullptr);   // G
  EXPECT_EQ(ch2_GetAttributeEnumText(82, 1), nullptr);    // M
  EXPECT_EQ(ch2_GetAttributeEnumText(259, 1), nullptr);
  EXPECT_STREQ(ch2_GetAttributeEnumText(72, 3), "Red");   // COLOUR 3
  EXPECT_STREQ(ch2_GetAttributeEnumText(158, 1), "Motorway");
  // First indexes run in code order without overlaps.
  SINT next = 3;
  for (SINT code = 0; code < CH2_ATTRIBUTE_CODES; ++code) {
    const char t = ch2_GetAttributeStorageType(code);
    if (t != 'E' && t != 'L') continue;
    // Each run must start exactly where the one before ended, so a gap fails as well as an
    // overlap: attribute 1 has seven texts from 3, which puts attribute 2 at 10.
    EXPECT_EQ(CH2_ENUM_ausFirst[code], next) << code;
    next += CH2_ENUM_ausCount[code];
  }
  // The last run ends right before the two closing texts, so every text belongs to a run or is one
  // of the five general ones.
  EXPECT_EQ(next, CH2_ENUM_iTextCount - 2);
}

}  // namespace
