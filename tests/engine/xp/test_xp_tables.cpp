// The text tables of the chart-object sentences: the attribute encoding table against bytes
// written by hand, the value texts at their text bases agreeing with the chart reader's
// enumeration texts, the resource-id mapping, the attribute names and class descriptions of the
// five languages, and the functions that read them outside the sentences (the detailed lines,
// the explicit store, the layer codes, the replaceable tables, the rules run on their own).

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "engine/ch2/ch2_attribute.h"
#include "engine/xp/xp.h"
#include "engine/xp/xp_encoding.h"
#include "support/xp_descr.h"

namespace {

using XpDescr::Descr;

// These codes are row numbers of the attribute encoding table, so they are used directly as
// indexes and as the code stored in a description: COLOUR is row 72 and catser row 204.
constexpr U16 COLOUR = 72, CATZOC = 71, LITCHR = 101, TOPSHP = 135, WATLEV = 151, VALSOU = 143, SIGPER = 128,
              SIGFRQ = 125, TELNUM = 221, INFORM = 98, CATOBS = 42, CATFOG = 26, CATSCF = 57, DRVAL1 = 82,
              VALDCO = 138, FUNCTN = 89, CATCON = 16, CATMOR = 39, catser = 204, CATSEA = 58;

// Every test starts in language 0 with an empty text map and the recording reader in place of real
// resources. A test may therefore switch language or replace a table without undoing it, because
// the next SetUp initialises the module again.
class XpTables : public ::testing::Test {
 protected:
  // One context serves for all three that xp_Init takes. It lives in the fixture, so its address
  // is valid only while the test runs.
  RESOURCECONTEXT2 resources{};
  void SetUp() override {
    XpDescr::g_texts.clear();
    xp_SetResourceReader(XpDescr::Reader);
    xp_Init(0, &resources, &resources, &resources, 1);
  }
  // Takes the reader and the context pointers out again, so that the module keeps no address
  // inside a fixture that is about to be destroyed.
  void TearDown() override {
    xp_SetResourceReader(nullptr);
    xp_Init(0, nullptr, nullptr, nullptr, 1);
  }
  // Returns the text alone and drops the return code, so an entry that does not exist shows as an
  // empty line. Tests that must tell the two apart call xp_GetDetailedLanguageStrings themselves.
  static std::string Line(const Descr& d, SINT entry, SINT offset = 0) {
    char out[XP_TEXT_SIZE];
    xp_GetDetailedLanguageStrings(&d.d, entry, offset, out);
    return out;
  }
};

// Compares whole rows as raw memory, not field by field. A name shorter than its field must be
// padded with zeros, and two-byte fields must be stored low byte first, as with code 72 written as
// 72, 0. A change of member order, padding or byte order in the row type fails here even when each
// field still reads correctly by name.
TEST_F(XpTables, EncodingRowsAsBytes) {
  struct Row {
    SINT code;
    unsigned char bytes[16];
  } rows[] = {
      {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {1, {'B', 'C', 'N', 'S', 'H', 'P', 0, 0, 1, 0, 'E', 0, 0, 0, 3, 0}},
      {2, {'B', 'O', 'Y', 'S', 'H', 'P', 0, 0, 2, 0, 'E', 0, 0, 0, 10, 0}},
      {4, {'B', 'U', 'R', 'D', 'E', 'P', 0, 0, 4, 0, 'J', 2, 1, 0, 10, 0}},
      {11, {'C', 'A', 'T', 'C', 'A', 'M', 0, 0, 11, 0, 'E', 0, 0, 0, 67, 0}},
      {26, {'C', 'A', 'T', 'F', 'O', 'G', 0, 0, 26, 0, 'E', 0, 0, 0, 130, 0}},
      {72, {'C', 'O', 'L', 'O', 'U', 'R', 0, 0, 72, 0, 'L', 0, 0, 0, 0x56, 0x02}},
      {79, {'C', 'U', 'R', 'V', 'E', 'L', 0, 0, 79, 0, 'J', 8, 0, 0, 10, 0}},
      {85, {'E', 'L', 'E', 'V', 'A', 'T', 0, 0, 85, 0, 'K', 2, 1, 0, 10, 0}},
      {101, {'L', 'I', 'T', 'C', 'H', 'R', 0, 0, 101, 0, 'E', 0, 0, 0, 0x30, 0x03}},
      {114, {'P', 'O', 'S', 'A', 'C', 'C', 0, 0, 114, 0, 'K', 11, 3, 0, 10, 0}},
      {128, {'S', 'I', 'G', 'P', 'E', 'R', 0, 0, 128, 0, 'J', 10, 0, 0, 100, 0}},
      {135, {'T', 'O', 'P', 'S', 'H', 'P', 0, 0, 135, 0, 'E', 0, 0, 0, 0xDC, 0x03}},
      {138, {'V', 'A', 'L', 'D', 'C', 'O', 0, 0, 138, 0, 'M', 2, 2, 0, 10, 0}},
      {143, {'V', 'A', 'L', 'S', 'O', 'U', 0, 0, 143, 0, 'M', 2, 2, 0, 100, 0}},
      {151, {'W', 'A', 'T', 'L', 'E', 'V', 0, 0, 151, 0, 'E', 0, 0, 0, 0x1E, 0x04}},
      {182, {'r', 'e', 'a', 'l', 'e', 'n', 0, 0, 182, 0, 'F', 0, 0, 0, 0xE8, 0x03}},
      {204, {'c', 'a', 't', 's', 'e', 'r', 0, 0, 204, 0, 'E', 0, 0, 0, 0xDC, 0x04}},
      {205, {'c', 'a', 't', 's', 'u', 'b', 0, 0, 205, 0, 'L', 0, 0, 0, 0x12, 0x05}},
      {207, {'c', 'l', 'o', 'd', 'a', 'y', 0, 0, 207, 0, 'L', 0, 0, 0, 0x2D, 0x05}},
      {109, {'O', 'B', 'J', 'N', 'A', 'M', 0, 0, 109, 0, 'T', 0, 0, 0, 1, 0}},
      {221, {'t', 'e', 'l', 'n', 'u', 'm', 0, 0, 221, 0, 'S', 0, 0, 0, 1, 0}},
      {226, {'s', 't', 'a', 'n', 'a', 'm', 0, 0, 226, 0, 'T', 0, 0, 0, 1, 0}},
      {227, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {260, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // The sample includes row 0 and rows 227 and 260, which must be zero throughout, so a lookup
  // that lands on an unused row finds no name and no type.
  for (const Row& r : rows)
    EXPECT_EQ(std::memcmp(&xp_sglAttributeEncodingTable[r.code], r.bytes, 16), 0) << "row " << r.code;
  // The sweep covers the rows that are not in the sample. A row inserted or dropped in the middle
  // would shift its successors, and then their codes would no longer equal their index.
  for (SINT c = 1; c <= 226; ++c) {
    EXPECT_EQ(xp_sglAttributeEncodingTable[c].usCode, c);
    EXPECT_EQ(xp_sglAttributeEncodingTable[c].cType, ch2_GetAttributeStorageType(c)) << c;
  }
}

TEST_F(XpTables, EnglishValueTextsAgreeWithTheChartReader) {
  // The comparison runs in both directions. A value text without a counterpart in the reader fails
  // at once, while a reader text without a value text is collected here and judged after the
  // loops. The values stop at 253 because 254 and 255 have the two general texts, which are
  // checked with the single cases below.
  std::set<std::pair<SINT, SINT>> without;   // reader texts the value texts lack
  SINT texts = 0;
  for (SINT code = 0; code < XP_ENCODING_ROWS; ++code) {
    for (SINT v = 1; v <= 253; ++v) {
      const char* x = xp_ch2_GetAttributeEnumText(code, v);
      const char* r = ch2_GetAttributeEnumText(code, v);
      if (x == nullptr) {
        if (r != nullptr) without.insert({code, v});
        continue;
      }
      ++texts;
      // Ends the test at the first text that the reader does not have, since one shifted base
      // would otherwise report hundreds of values.
      ASSERT_NE(r, nullptr) << code << " " << v;
      EXPECT_STREQ(x, r) << code << " " << v;
    }
  }
  // A floor on the number of texts compared, so that agreement over a handful of values does not
  // pass for agreement of the tables.
  EXPECT_GT(texts, 900);
  // The only values cut: the last two zones of confidence, which would run into COLOUR's base.
  EXPECT_EQ(without, (std::set<std::pair<SINT, SINT>>{{CATZOC, 5}, {CATZOC, 6}}));

  struct {
    SINT code, value;
    const char* text;
  } cases[] = {{COLOUR, 1, "White"},        {COLOUR, 13, "Pink"},     {LITCHR, 2, "Flashing"},
               {TOPSHP, 1, "Cone, point up"}, {WATLEV, 4, "Covers and uncovers"}, {1, 1, "Stake, pole, perch, post"},
               {COLOUR, 254, "Data not available"}, {COLOUR, 255, "Unknown"}, {WATLEV, 254, "Data not available"}};
  for (const auto& c : cases) EXPECT_STREQ(xp_ch2_GetAttributeEnumText(c.code, c.value), c.text) << c.code;
  // No text: value 0, beyond the attribute's values, attributes that are no enumeration, rows
  // without values, codes outside the table.
  const SINT none[][2] = {{COLOUR, 0}, {COLOUR, 14}, {WATLEV, 7}, {VALSOU, 1}, {catser, 1}, {300, 1}, {-1, 1}};
  for (const auto& n : none) EXPECT_EQ(xp_ch2_GetAttributeEnumText(n[0], n[1]), nullptr) << n[0] << " " << n[1];
}

TEST_F(XpTables, ValueTextNumbersAndMapping) {
  // Value v of an attribute with base b is text b + v, resource id b + v - 1.
  EXPECT_STREQ(xp_GetLangSystemTextResourcesString(4), "Stake, pole, perch, post");
  // COLOUR has base 598, so its value 1 is text 599 and resource id 598, the id that gives "White"
  // in the list below. The text number is always one more than the resource id.
  EXPECT_STREQ(xp_GetLangSystemTextResourcesString(599), "White");
  EXPECT_STREQ(xp_GetLangSystemTextResourcesString(1058), "Covers and uncovers");
  EXPECT_STREQ(xp_GetLangSystemTextResourcesString(1376), "");
  // The closing days end the value texts: cloday (base 1325) 1 Sunday .. 7 Saturday at text 1332.
  EXPECT_STREQ(xp_ch2_GetAttributeEnumText(207, 1), "Sunday");
  // Base 1325 plus value 7 is text 1332. The same word has resource id 1331, and id 1332 already
  // belongs to the class descriptions.
  EXPECT_STREQ(xp_GetLangSystemTextResourcesString(1332), "Saturday");
  EXPECT_EQ(xp_ch2_GetAttributeEnumText(207, 8), nullptr);
  EXPECT_STREQ(xp_GetLangSystemTextResourcesString(0), "");
  EXPECT_STREQ(xp_GetLangSystemTextResourcesString(1513), "");
  // After the value texts each class takes two ids, first the short and then the detailed
  // description: class 14 has 1332 + 28 = 1360 and 1361. Classes 160 to 199 have no descriptions
  // and take no ids, which is 40 classes or 80 ids, so from class 200 on the start is 1252 instead
  // of 1332. Class 159 ends at id 1651 and class 200 follows at 1652.
  const struct {
    SINT id;
    const char* text;
  } ids[] = {{0, "ERROR TEXT (ENGLISH)"}, {1, "Data not available"}, {2, "Unknown"}, {3, "Stake, pole, perch, post"},
             {598, "White"}, {1331, "Saturday"}, {1330, "Friday"}, {1332 + 2 * 14, "Lateral buoy"},
             {1333 + 2 * 14, ""}, {1332, "Invalid feature"}, {1252 + 2 * 214, "Port Service Guide"},
             {1252 + 2 * 216, "Unknown code"}, {1685, ""}, {1686, ""}, {-1, ""}};
  for (const auto& i : ids) EXPECT_STREQ(xp_ch2_GetResourceTextSystem(i.id), i.text) << i.id;
  // Short descriptions; the detailed ones are the empty text.
  const struct {
    SINT cls;
    const char* text;
  } classes[] = {{0, "Invalid feature"}, {1, "Anchorage area"}, {11, "Cardinal Buoy"}, {159, "Wreck"},
                 {200, "Addresses"},     {213, "Point of Interest - Wreck "}, {215, "Panoramic Photo"},
                 {160, ""},              {199, ""}, {217, ""}, {-3, ""}};
  // Besides named classes the list holds both ends of the gap from 160 to 199, a class past the
  // last description and a negative one. All of these must give an empty text and not a null
  // pointer, because callers use the result as a string.
  for (const auto& c : classes) {
    EXPECT_STREQ(xp_ch2_GetS57CodeTextShortDescription(c.cls), c.text) << c.cls;
    EXPECT_STREQ(xp_ch2_GetS57CodeTextDetailedDescription(c.cls), "") << c.cls;
  }
}

// Ids 1 and 2 are answered from the value texts of the selected language before any resource is
// looked at, which is why id 2 works with a null context. The return code CH2_TEXT_ID_RESERVED
// accompanies a delivered text, so a caller must not take it for a failure.
TEST_F(XpTables, ReservedResourceIdsReadTheValueTexts) {
  char text[XP_TEXT_SIZE];
  // The buffer is filled with a visible letter because this function writes no terminator. The
  // characters copied can only be found through the length, and a write beyond them would replace
  // an 'x'.
  std::memset(text, 'x', sizeof text);
  // The length goes in as the room available and comes back as the number of characters copied:
  // 1023 becomes 18 for "Data not available".
  UINT16 length = 1023;
  EXPECT_EQ(xp_ch2_GetResourceText(1, &resources, text, &length), CH2_TEXT_ID_RESERVED);
  EXPECT_EQ(length, 18);
  EXPECT_EQ(std::string(text, length), "Data not available");
  length = 3;
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(xp_ch2_GetResourceText(2, nullptr, text, &length), CH2_TEXT_ID_RESERVED);
  EXPECT_EQ(length, 3);
  // "Unknown" is cut to its first three characters, and the fourth position still holds the
  // filler, so nothing was written past the length given.
  EXPECT_EQ(std::string(text, 4), "Unkx") << "at most the length asked for";
  length = 100;
  EXPECT_EQ(xp_ch2_GetResourceText(9, nullptr, text, &length), CH2_TEXT_NOT_FOUND) << "no resources";
  // Through the class's context, terminated.
  xp_SetLanguage(3);
  // This variant takes the text number without a context or a length and does terminate its
  // result, so the buffer can be compared as a string.
  EXPECT_EQ(xp_GetResourceText(14, 2, text), CH2_TEXT_ID_RESERVED);
  EXPECT_STREQ(text, "Unbekannt");
  // The map plays the part of the resource file: an id put here can be read, and 501, which was
  // not put here, counts as missing.
  XpDescr::g_texts[500] = "Tolvin Channel";
  EXPECT_EQ(xp_GetResourceText(14, 500, text), ENG_SUCCESS);
  EXPECT_STREQ(text, "Tolvin Channel");
  EXPECT_EQ(xp_GetResourceText(14, 501, text), CH2_TEXT_NOT_FOUND);
  // A failed read must empty the buffer. Otherwise the caller would go on showing the text of the
  // previous read, here "Tolvin Channel".
  EXPECT_STREQ(text, "");
}

// Code 72 + 256 = 328 reads the same name as 72, while codes without a name, such as 0, 227 and
// 255, give the empty text.
TEST_F(XpTables, AttributeNames) {
  const struct {
    S32 language;
    SINT code;
    const char* name;
  } cases[] = {{0, 72, "Colour"}, {0, 1, "Beacon shape"}, {0, 226, "State Name"}, {0, 72 + 256, "Colour"},
               {0, 0, ""},        {0, 227, ""},           {0, 255, ""}};
  for (const auto& c : cases) {
    xp_SetLanguage(c.language);
    EXPECT_STREQ(xp_GetExtendS57AttributeEncodingText(c.code), c.name) << c.language << " " << c.code;
  }
  // The lookup by number must answer the ends of the name table, and a number beyond its 228
  // entries, with an empty text instead of reading outside it.
  EXPECT_STREQ(xp_GetLangAttributeString(1), "");
  EXPECT_STREQ(xp_GetLangAttributeString(228), "");
  EXPECT_STREQ(xp_GetLangAttributeString(229), "");
}

TEST_F(XpTables, FiveLanguages) {
  // The position in this array is the language number, 0 to 4. The accented letters are single
  // bytes, and the literals are split after an escape such as \xE9 because a following 'e' or 'd'
  // would otherwise be read as a further hexadecimal digit.
  const struct {
    const char* lateralBuoy;
    const char* coversAndUncovers;
    const char* colour;
    const char* rock;
    const char* obstruction;
    const char* depthArea;
  } languages[] = {
      {"Lateral buoy", "Covers and uncovers", "Colour", "Rocks (covers and uncovers).",
       "Obstruction \"Kilo\" (foul area).", "Depth area (10-20 m)."},
      {"Bou\xE9""e lat\xE9rale", "Couvre et d\xE9""couvre", "Couleur", "Rochers (couvre et d\xE9""couvre).",
       "Obstruction \"Kilo\" (zone malsaine).", "Zone de profondeur (10-20 m)."},
      {"Boya lateral", "Cubre y descubre", "Color", "Rocas (cubre y descubre).",
       "Obstrucci\xF3n \"Kilo\" (zona sucia).", "Zona de profundidad (10-20 m)."},
      {"Lateralboje", "Trockenfallend", "Farbe", "Steine (trockenfallend).", "Hindernis \"Kilo\" (unreines Gebiet).",
       "Tiefengebiet (10-20 m)."},
      {"Boa laterale", "Emerge e si copre", "Colore", "Scogli (emerge e si copre).",
       "Ostruzione \"Kilo\" (area pericolosa).", "Area di profondit\xE0 (10-20 m)."},
  };
  // The three descriptions are built once and read in all languages. They hold codes and numbers
  // only, except for the name "Kilo", which must come through each language unchanged.
  const Descr rock = Descr().Object(154).Enum(WATLEV, 4);
  const Descr obstruction = Descr().Object(96).Enum(CATOBS, 6).Name("Kilo");
  const Descr depthArea = Descr().Object(41).Float(DRVAL1, 10, 2).Float(83, 20, 2);
  // Checks the return code inside, so that the comparisons below can look at the sentence alone.
  auto sentence = [](const Descr& d) {
    char text[XP_TEXT_SIZE];
    BOOL abbreviation = TRUE;
    EXPECT_EQ(xp_GetNaturalLanguageString(&d.d, text, &abbreviation), ENG_SUCCESS);
    return std::string(text);
  };
  for (S32 l = 0; l < 5; ++l) {
    xp_SetLanguage(l);
    const auto& e = languages[l];
    EXPECT_STREQ(xp_ch2_GetS57CodeTextShortDescription(14), e.lateralBuoy) << l;
    EXPECT_STREQ(xp_ch2_GetAttributeEnumText(WATLEV, 4), e.coversAndUncovers) << l;
    EXPECT_STREQ(xp_GetExtendS57AttributeEncodingText(COLOUR), e.colour) << l;
    EXPECT_EQ(sentence(rock), e.rock) << l;
    EXPECT_EQ(sentence(obstruction), e.obstruction) << l;
    EXPECT_EQ(sentence(depthArea), e.depthArea) << l;
  }
  xp_SetLanguage(4);
  EXPECT_STREQ(xp_ch2_GetAttributeEnumText(207, 7), "Sabato");
  // A datum name has no translation: it reads as in English.
  xp_SetLanguage(3);
  EXPECT_STREQ(xp_ch2_GetAttributeEnumText(93, 2), "WGS 84");
}

TEST_F(XpTables, DetailedLines) {
  Descr d;
  // The order of these calls fixes the entry numbers used below. Entry 0 is the class, the
  // category is entry 1, the sounding entry 2, and so on to entry 10, so a call added in the
  // middle shifts the expected lines after it.
  d.Object(96).Enum(CATOBS, 6).Float(VALSOU, 12.5, 2).List(COLOUR, {1, 3}).String(TELNUM, "555 0100");
  d.Add(WATLEV, XP_KIND_NOT_AVAILABLE, 0);
  d.Add(WATLEV, XP_KIND_UNKNOWN, 0);
  d.Text(INFORM, "Marked");
  // The number is above 2147483647, the largest signed 32-bit value, so printing it as signed
  // would show a negative frequency.
  d.Add(SIGFRQ, XP_KIND_VALUE, CH2_ATTR_UNSIGNED).unAttributeValue.ulUnsignedInteger = 3000000000u;
  d.Enum(CATOBS, 99);                            // a value without a text
  d.Add(COLOUR, XP_KIND_VALUE, CH2_ATTR_FLOAT);  // a list letter over a stored float
  // Switches the output to feet, while the description keeps its stored value: 12.5 m times 3.2808
  // gives the 41.01 ft expected for entry 2.
  xp_DepthUnit = 2;
  // The offset picks one member of a list attribute, one per line. COLOUR holds two, so offsets 0
  // and 1 give their texts, offset 2 is past the end and gives the general text, and
  // XP_LIST_OFFSET_NONE gives the label with nothing after it.
  const struct {
    SINT entry, offset;
    const char* line;
  } cases[] = {
      {0, 0, "Obstruction"},
      {1, 0, "  Category of obstruction: Foul area"},
      {2, 0, "  Value of sounding: 41.01 ft"},
      {3, 0, "  Colour: White"},
      {3, 1, "  Colour: Red"},
      {3, 2, "  Colour: Data not available"},
      {3, XP_LIST_OFFSET_NONE, "  Colour: "},
      {4, 0, "  Telephone number: 555 0100"},
      {5, 0, "  Water level effect: Data not available"},
      {6, 0, "  Water level effect: Unknown"},
      {7, 0, "  Information: Marked"},
      {8, 0, "  Signal frequency: 3000000000"},
      {9, 0, "  Category of obstruction: Data not available"},
      {10, 0, "  Colour: Data not available"},
      {11, 0, ""},
      {-1, 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Line(d, c.entry, c.offset), c.line) << c.entry << " " << c.offset;
  char out[XP_TEXT_SIZE];
  // The return code is what ends a walk over the entries. An empty line alone would not do, since
  // it does not say whether the entry exists.
  EXPECT_EQ(xp_GetDetailedLanguageStrings(&d.d, 11, 0, out), XP_NO_SUCH_ENTRY);
  EXPECT_EQ(xp_GetDetailedLanguageStrings(&d.d, 1, 0, out), ENG_SUCCESS);
  // A ports-guide item's lines carry no label.
  Descr p;
  p.Object(214).String(TELNUM, "555 0100");
  EXPECT_EQ(Line(p, 1), " 555 0100");
  EXPECT_EQ(Line(p, 0), "Port Service Guide");
  // In German.
  xp_SetLanguage(3);
  // The description is not rebuilt for German: label and value are looked up anew from the codes
  // at each call.
  EXPECT_EQ(Line(d, 5), "  Wasserstandswirkung: Keine Daten verf\xFCgbar");
  EXPECT_EQ(Line(d, 3, 1), "  Farbe: Rot");
  EXPECT_EQ(Line(d, 0), "Hindernis");
}

TEST_F(XpTables, ExplicitStoreClampsAndStopsAtTheFullDescription) {
  Descr d;
  d.Object(71);
  // A string as a caller hands it over, with the count ahead of the characters. The count of 40
  // claims more than the 15 characters present, so the store must clamp it to XP_MAX_STORED and
  // must not copy as many as it says.
  struct {
    S32 count;
    char chars[15];
  } text{40, {'A', 'B', 'C'}};
  EXPECT_EQ(xp_store_attributes(&d.d, TELNUM, CH2_ATTR_STRING, &text, sizeof text), ENG_SUCCESS);
  // The class already occupies entry 0, so the first stored attribute becomes entry 1 and the line
  // count 2.
  EXPECT_EQ(d.d.iMaxLines, 2);
  EXPECT_EQ(d.d.ucObjType[1], XP_KIND_VALUE);
  EXPECT_EQ(d.d.unObjValue[1].unAttributeValue.sString.iNoOfCharsInString, XP_MAX_STORED);
  const double v = 5;
  EXPECT_EQ(xp_store_attributes(&d.d, SIGPER, CH2_ATTR_FLOAT, &v, sizeof v), ENG_SUCCESS);
  EXPECT_EQ(d.d.unObjValue[2].unAttributeValue.fFloat, 5.0);
  while (d.d.iMaxLines < XP_MAX_ENTRIES) d.Enum(CATOBS, 1);
  // With all XP_MAX_ENTRIES taken, the store must refuse with its own code and leave the count as
  // it is. One more entry would lie behind the arrays of the description.
  EXPECT_EQ(xp_store_attributes(&d.d, SIGPER, CH2_ATTR_FLOAT, &v, sizeof v), XP_DESCRIPTION_FULL);
  EXPECT_EQ(d.d.iMaxLines, XP_MAX_ENTRIES);
}

TEST_F(XpTables, LayerCodes) {
  EXPECT_EQ(xp_GetLayerCodeFromS57Code(14), 88);   // lateral buoys: point layer 88
  EXPECT_EQ(xp_GetLayerCodeFromS57Code(71), 88);
  // 255 is the answer for a class without a layer, given for class 0 and for numbers outside the
  // classes on either side. Callers have to test for it before they use the code as a layer.
  EXPECT_EQ(xp_GetLayerCodeFromS57Code(0), 255);
  EXPECT_EQ(xp_GetLayerCodeFromS57Code(216), 255);
  EXPECT_EQ(xp_GetLayerCodeFromS57Code(-1), 255);
}

TEST_F(XpTables, ReplacedTablesLastUntilTheNextLanguage) {
  static const char* words[198];
  // Each entry gets a real, empty string first, so a lookup of a word that the test does not set
  // finds no null pointer.
  for (auto& w : words) w = "";
  // Words are numbered from 1, so entry 2 of the array is string 3.
  words[2] = "lamp";
  EXPECT_EQ(xp_SetLngTable(words), ENG_SUCCESS);
  EXPECT_STREQ(xp_GetLangString(3), "lamp");
  static const char* values[XP_VALUE_TEXTS];
  for (auto& v : values) v = "";
  // Entry 1 is the text of resource id 1, the one that value 254 reads for any enumeration
  // attribute.
  values[1] = "n/a";
  xp_SetLngSystemTextResourcesTable(values);
  EXPECT_STREQ(xp_ch2_GetAttributeEnumText(COLOUR, 254), "n/a");
  static const char* names[228];
  for (auto& n : names) n = "";
  // Names are indexed by the attribute code itself, unlike the words, whose numbers start at 1.
  names[72] = "Hue";
  xp_SetLngAttributeTable(names);
  EXPECT_STREQ(xp_GetExtendS57AttributeEncodingText(COLOUR), "Hue");
  xp_SetLngTable(nullptr);
  EXPECT_STREQ(xp_GetLangString(3), "light") << "null restores the language's table";
  // Selecting a language replaces all three tables together, so none of the replacements survives
  // it, including the two that were not restored with null.
  xp_SetLanguage(1);
  EXPECT_STREQ(xp_GetLangString(3), "feu");
  EXPECT_STREQ(xp_ch2_GetAttributeEnumText(COLOUR, 254), "Donn\xE9""e non disponible");
  EXPECT_STRNE(xp_GetExtendS57AttributeEncodingText(COLOUR), "Hue");
}

// Each language's table of 22 constructors is its word order; the words are the selected
// language's.
TEST_F(XpTables, ConstructorTablesOfTheLanguages) {
  const Descr light = Descr().Object(71).Enum(LITCHR, 2).List(COLOUR, {1}).Float(SIGPER, 5);
  // Listed in the order of the language numbers, so that the index of the loop below serves for
  // both.
  const XP_PHRASE_CONSTRUCTOR* tables[] = {Eng_PhraseConstr, Fre_PhraseConstr, Spa_PhraseConstr, Ger_PhraseConstr,
                                           Ita_PhraseConstr};
  for (S32 l = 0; l < 5; ++l) {
    xp_SetLanguage(l);
    EXPECT_EQ(xp_pfPhraseConstr(), tables[l]) << l;
  }
  // Spanish and French share the function itself. It must therefore fetch its words from the
  // selected language and contain none of its own.
  EXPECT_EQ(Spa_PhraseConstr[4], Fre_PhraseConstr[4]) << "one word order, the words of the language";
  char text[XP_TEXT_SIZE];
  xp_SetLanguage(0);
  EXPECT_EQ(Eng_PhraseConstr[4](&light.d, text), ENG_SUCCESS);
  EXPECT_STREQ(text, "white flashing light with a period of 5 seconds");
  // The constructor comes from the German table while language 0 is still selected, which shows
  // that word order and words are chosen separately. The trailing space belongs to the phrase, as
  // the next part is to follow it.
  EXPECT_EQ(Ger_PhraseConstr[18](&light.d, text), ENG_SUCCESS);
  EXPECT_STREQ(text, "flashing ") << "the German order with the English words";
  xp_SetLanguage(2);
  EXPECT_EQ(xp_pfPhraseConstr()[4](&light.d, text), ENG_SUCCESS);
  EXPECT_STREQ(text, "una luz de destellos blanca con un periodo de 5 segundos");
  // The tables end at index 21. An index outside them on either side is no error but gives an
  // empty phrase, so a sentence can be assembled without checking each index first.
  EXPECT_EQ(xp_PhraseConstr(22, &light.d, text), ENG_SUCCESS);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(xp_PhraseConstr(-1, &light.d, text), ENG_SUCCESS);
  EXPECT_STREQ(text, "");
}

TEST_F(XpTables, RulesRunOnTheirOwn) {
  char text[XP_TEXT_SIZE];
  const struct {
    // The common form of a rule: class, description, output buffer. Rules that also take attribute
    // codes are wrapped in lambdas without captures, because only those convert to a plain
    // function pointer.
    ERRORCODE (*rule)(SINT, const XP_OBJ_DESCR*, char*);
    SINT cls;
    Descr d;
    const char* text;
  } cases[] = {
      {xp_process_rule21_22_Objects, 19, Descr().Object(19).List(FUNCTN, {2}).Name("Hall"), "Single building \"Hall\" (harbour-master's office)"},
      {xp_process_rule25_26_Objects, 94, Descr().Object(94).Enum(CATMOR, 3).Name("B1"), "bollard \"B1\""},
      {xp_process_rule25_26_Objects, 214, Descr().Object(214).Name("Dock"), "Port Service Guide \"Dock\""},
      {xp_process_rule28_Objects, 96, Descr().Object(96).Enum(CATOBS, 6), "Obstruction (foul area)"},
      {xp_process_rule31_Objects, 134, Descr().Object(134).List(CATSCF, {1}), "visitor`s berth"},
      {xp_process_rule32_Objects, 30, Descr().Object(30).Enum(CATCON, 2), "belt conveyor"},
      {xp_process_rule32_Objects, 127, Descr().Object(127).Enum(CATSEA, 4), "Sea area/named water area (deep)"},
      {xp_process_rule33_Objects, 1, Descr().Object(1).List(7, {2}), "Anchorage area (deep water anchorage)"},
      {xp_process_rule34_Objects, 42, Descr().Object(42).Float(VALDCO, 10, 2), "Depth contour (10 m)"},
      {xp_process_rule34_Objects, 141, Descr().Object(141).Float(DRVAL1, 4, 2), "Swept area (4 m)"},
      // The single-object rules by their names; the conditions not met fall back to the class
      // with its name.
      {xp_single_object_rule01, 14, Descr().Object(14).Enum(2, 2).Name("Foxtrot"), "Lateral buoy \"Foxtrot\""},
      {xp_single_object_rule01, 14, Descr().Object(14).List(COLOUR, {4}), "green lateral buoy"},
      {xp_single_object_rule04, 11, Descr().Object(11), "Cardinal Buoy"},
      {xp_single_object_rule06_15, 71, Descr().Object(71).Enum(LITCHR, 1).List(COLOUR, {3}), "red fixed light"},
      {xp_single_object_rule16_17, 56, Descr().Object(56), "fog signal"},
      {xp_single_object_rule18, 143, Descr().Object(143).Enum(TOPSHP, 1), "Topmark"},
      {xp_single_object_rule29, 25, Descr().Object(25).Float(146, 12, 2), "Overhead cable (Vertical clearance:12 m)"},
      {xp_single_object_rule30, 41, Descr().Object(41), "Depth area"},
      {xp_single_object_rule35, 84, Descr().Object(84).Name("Meta"), ""},
      {xp_single_object_rule36, 215, Descr().Object(215).Name("Bay"), "Panoramic Photo \"Bay\""},
      {xp_single_object_rule37, 154, Descr().Object(154).Enum(WATLEV, 3), "Rocks (always under water/submerged)"},
      {xp_single_object_rule37, 96, Descr().Object(96), ""},
      {xp_single_object_rule38, 214, Descr().Object(214).String(TELNUM, "555 0100"), "555 0100 - "},
      {[](SINT c, const XP_OBJ_DESCR* d, char* t) { return xp_single_object_rule21_22(c, FUNCTN, d, t); }, 101,
       Descr().Object(101).List(FUNCTN, {2}), "Pile (harbour-master's office)"},
      {[](SINT c, const XP_OBJ_DESCR* d, char* t) { return xp_single_object_rule28(c, CATOBS, d, t); }, 159,
       Descr().Object(159).Enum(CATOBS, 7).Float(VALSOU, 2.5, 2), "Wreck (foul ground, Value of sounding:2.50 m)"},
      {[](SINT c, const XP_OBJ_DESCR* d, char* t) { return xp_single_object_rule34(c, DRVAL1, 84, d, t); }, 42,
       Descr().Object(42).Float(DRVAL1, 3, 2), "Depth contour (3 m)"},
      // Classes outside a rule's mapping give the empty text.
      {xp_process_rule21_22_Objects, 14, Descr().Object(14), ""},
      {xp_process_rule31_Objects, 30, Descr().Object(30).Enum(CATCON, 2), ""},
      {xp_process_rule34_Objects, 41, Descr().Object(41).Float(DRVAL1, 4, 2), ""},
  };
  for (const auto& c : cases) {
    // The filler makes the cases with an empty result meaningful: a rule that returned without
    // touching the buffer would leave the letters and fail the comparison.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(c.rule(c.cls, &c.d.d, text), ENG_SUCCESS);
    EXPECT_STREQ(text, c.text) << c.cls;
  }
}

}  // namespace
