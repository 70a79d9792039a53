// The sentences of chart objects: language selection, the phrase constructors of the five
// languages, the description rules and the master/slave rules, on descriptions filled by hand
// (names are resource ids read through a reader double).

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "engine/xp/xp.h"
#include "support/xp_descr.h"

namespace {

// Fills descriptions by hand and compares the finished sentences, single phrases, value texts and
// the address line with fixed strings. A sentence is made by xp_GetNaturalLanguageString, which
// picks a master/slave rule or a description rule and raises the first letter; xp_PhraseConstr and
// the rule functions are also called on their own. Names pass through the global g_texts and the
// reader double, so SetUp clears the one and installs the other before xp_Init. The language is
// global too and holds until it is set again.
constexpr U16 BCNSHP = 1, BOYSHP = 2, CATCAM = 11, CATFOG = 26, COLOUR = 72, DRVAL1 = 82, DRVAL2 = 83,
              LITCHR = 101, NATION = 106, OBJNAM = 109, SIGPER = 128, TOPSHP = 135, VALNMR = 142, WATLEV = 151,
              ZIPCDE = 202, TELNUM = 221, STRNAM = 223, CITYNM = 224, COUNTY = 225, STANAM = 226;

using XpDescr::Descr;
using XpDescr::g_texts;
using XpDescr::Reader;

class XpSentence : public ::testing::Test {
 protected:
  RESOURCECONTEXT2 resources{};
  void SetUp() override {
    g_texts.clear();
    xp_SetResourceReader(Reader);
    xp_Init(0, &resources, &resources, &resources, 1);
  }
  void TearDown() override {
    xp_SetResourceReader(nullptr);
    // The earlier call was given pointers to a member that ends with the fixture, so they are
    // replaced by null here.
    xp_Init(0, nullptr, nullptr, nullptr, 1);
  }
  static std::string Sentence(const Descr& d) {
    char text[XP_TEXT_SIZE];
    // Starting from TRUE proves that the call itself writes FALSE.
    BOOL abbreviation = TRUE;
    EXPECT_EQ(xp_GetNaturalLanguageString(&d.d, text, &abbreviation), ENG_SUCCESS);
    EXPECT_EQ(abbreviation, FALSE);
    return text;
  }
  // Runs one phrase constructor by its number. Neither the rules nor the raising of the first
  // letter take part, so phrases begin in lower case where the language has it.
  static std::string Phrase(SINT k, const Descr& d) {
    char text[XP_TEXT_SIZE];
    EXPECT_EQ(xp_PhraseConstr(k, &d.d, text), ENG_SUCCESS);
    return text;
  }
  static Descr Buoy() { return Descr().Object(14).List(COLOUR, {3, 4}).Enum(BOYSHP, 2).Name("Alpha"); }
  // Appends a complete light to the description it is given and returns that same object, so the
  // call can go on with the next slave.
  static Descr& WithLight(Descr& d) {
    return d.Object(71).Enum(LITCHR, 2).List(COLOUR, {1}).Float(SIGPER, 5).Float(VALNMR, 12);
  }
};

TEST_F(XpSentence, LanguageCodes) {
  const struct {
    S32 code;
    const char* light;
  } cases[] = {{0, "light"}, {5, "light"}, {255, "light"}, {-1, "light"},
               {1, "feu"},   {2, "luz"},   {3, "Feuer"},   {4, "luce"}};
  for (const auto& c : cases) {
    xp_SetLanguage(c.code);
    EXPECT_STREQ(xp_GetLangString(3), c.light) << c.code;
  }
  EXPECT_STREQ(xp_GetLangString(0), "");
  // 198 is the last text; the number behind it gives an empty string, as 0 does.
  EXPECT_STREQ(xp_GetLangString(199), "");
  EXPECT_STREQ(xp_GetLangString(198), "Vertical Soundings");
}

TEST_F(XpSentence, EnglishSentences) {
  Descr group = Buoy();
  // The figures given to Master select the rule, here two slaves with light and topmark for rule
  // 2. The entries alone do not decide it.
  WithLight(group).Object(143).List(COLOUR, {2}).Enum(TOPSHP, 1).Master(2, 1, 0, 1);
  EXPECT_EQ(Sentence(group),
            "Red-green lateral buoy (can, i.e. cylindrical shape) \"Alpha\" having white flashing light with a period "
            "of 5 seconds and a range of 12 miles. Black topmark; shape: cone, point up.");
  EXPECT_EQ(Sentence(Descr().Object(11).Enum(CATCAM, 1).Name("Bravo")), "North cardinal buoy \"Bravo\".");
  EXPECT_EQ(Sentence(Descr().Object(56).Enum(CATFOG, 3)), "A siren as fog signal.");
  EXPECT_EQ(Sentence(Descr().Object(154).Enum(WATLEV, 4)), "Rocks (covers and uncovers).");
  EXPECT_EQ(Sentence(Descr().Object(154).Enum(WATLEV, 2)), "Rocks.");
  EXPECT_EQ(Sentence(Descr().Object(14).Enum(BOYSHP, 2).Name("Foxtrot")), "Lateral buoy \"Foxtrot\".")
      << "no COLOUR: the class with its name";
  // A fixed light has no rhythm, so its period of 5 is left out of the sentence; the range in the
  // next case is still told.
  EXPECT_EQ(Sentence(Descr().Object(71).Enum(LITCHR, 1).List(COLOUR, {3}).Float(SIGPER, 5)), "Red fixed light.");
  EXPECT_EQ(Sentence(Descr().Object(71).Enum(LITCHR, 1).List(COLOUR, {3}).Float(VALNMR, 3)),
            "Red fixed light with a range of 3 miles.");
  EXPECT_EQ(Sentence(Descr().Object(71).Enum(LITCHR, 25).List(COLOUR, {1})),
            "White quick-flashing plus long flashing light.");
  EXPECT_EQ(Sentence(Descr().Object(71).Enum(LITCHR, 21).List(COLOUR, {1})), "White occulting alternating light.");
  EXPECT_EQ(Sentence(Descr().Object(71).Enum(LITCHR, 2).Float(SIGPER, 10)),
            "Flashing light with a period of 10 seconds.");
  EXPECT_EQ(Sentence(Descr().Object(71).Enum(LITCHR, 2).Float(SIGPER, 2.5).Float(VALNMR, 7)),
            "Flashing light with a period of 2.5 seconds.") << "without colours the range is not told";
  // Without LITCHR the colour is not told either, and the class name stands alone.
  EXPECT_EQ(Sentence(Descr().Object(71).List(COLOUR, {1})), "Light.");
  EXPECT_EQ(Sentence(Descr().Object(84)), ".") << "a meta object";
  // The name already begins with a quotation mark, so no further pair is put around it.
  EXPECT_EQ(Sentence(Descr().Object(14).Name("\"Echo\" 2")), "Lateral buoy \"Echo\" 2.");
  // Both depths carry unit 2 and share one label at the end of the range.
  EXPECT_EQ(Sentence(Descr().Object(41).Float(DRVAL1, 10, 2).Float(DRVAL2, 20, 2)), "Depth area (10-20 m).");
  EXPECT_EQ(Sentence(Descr().Object(7).List(COLOUR, {2, 3}).Enum(BCNSHP, 3)),
            "Black-red lateral beacon (shape: tower).");
  EXPECT_EQ(Sentence(Descr().Object(215).Name("Bay")), "Panoramic Photo \"Bay\".");
}

TEST_F(XpSentence, OtherLanguages) {
  xp_SetLanguage(1);
  // The literal is split after \xE9 because a hex escape takes in all hex digits that follow, and
  // the next letter, e, is one. French also puts the colours behind the noun, so the order of the
  // pieces depends on the language.
  EXPECT_EQ(Sentence(Buoy()), "Bou\xE9""e lat\xE9rale (forme: cylindrique) rouge-verte \"Alpha\".");
  Descr light = Descr().Object(71).Enum(LITCHR, 2).List(COLOUR, {1}).Float(SIGPER, 5);
  EXPECT_EQ(Phrase(4, light), "un feu \xE0 \xE9""clats blanc avec une p\xE9riode de 5 secondes");
  xp_SetLanguage(3);
  EXPECT_EQ(Sentence(Buoy()), "Rote-gr\xFCne Lateralboje (Form: zylindrisch) \"Alpha\".");
  EXPECT_EQ(Sentence(Descr().Object(56).Enum(CATFOG, 3)), "Einer Sirene als Nebelsignal.");
  // This phrase ends with a blank for the words that follow it, and without LITCHR it is empty,
  // blank included.
  EXPECT_EQ(Phrase(18, Descr().Object(71).Enum(LITCHR, 2)), "Blitzfeuer ");
  EXPECT_EQ(Phrase(18, Descr().Object(71)), "");
  xp_SetLanguage(4);
  EXPECT_EQ(Phrase(4, light), "luce lampeggiante bianca di periodo 5 secondi");
  xp_SetLanguage(2);
  EXPECT_EQ(Sentence(Descr().Object(154)), "Rocas.");

  const char* fixed[] = {"fixed light", "un feu fixe", "una luz fija", "Festfeuer", "luce fissa"};
  const char* plain[] = {"light", "un feu", "una luz", "Feuer", "luce"};
  for (S32 lang = 0; lang < 5; ++lang) {
    xp_SetLanguage(lang);
    // Phrases 19 and 20 need no attributes: the bare light object is enough for a full text in the
    // five languages.
    EXPECT_EQ(Phrase(19, Descr().Object(71)), fixed[lang]) << lang;
    EXPECT_EQ(Phrase(20, Descr().Object(71)), plain[lang]) << lang;
  }
}

TEST_F(XpSentence, MasterSlaveRules) {
  // The base holds a light, a fog signal and a topmark in all rows; only the figures of Master
  // change. A rule must therefore leave out objects that are present but not marked, as in the row
  // with the light alone.
  const Descr base = [] {
    Descr d = Buoy();
    WithLight(d).Object(56).Enum(CATFOG, 3).Object(143).List(COLOUR, {2}).Enum(TOPSHP, 1);
    return d;
  }();
  const std::string buoy = "Red-green lateral buoy (can, i.e. cylindrical shape) \"Alpha\"";
  const std::string light = "white flashing light with a period of 5 seconds and a range of 12 miles";
  const std::string fog = "a siren as fog signal", top = "Black topmark; shape: cone, point up.";
  const struct {
    U8 slaves, light, fog, top;
    ERRORCODE (*rule)(const XP_OBJ_DESCR*, char*);
    std::string text;
  } rows[] = {
      {3, 1, 1, 1, xp_masterslave_object_rule01, buoy + " having " + light + " and " + fog + ". " + top},
      {2, 1, 0, 1, xp_masterslave_object_rule02, buoy + " having " + light + ". " + top},
      {2, 0, 1, 1, xp_masterslave_object_rule03, buoy + " having " + fog + ". " + top},
      {2, 1, 1, 0, xp_masterslave_object_rule04, buoy + " having " + light + " and " + fog + "."},
      {1, 1, 0, 0, xp_masterslave_object_rule05, buoy + " having " + light + "."},
      {1, 0, 1, 0, xp_masterslave_object_rule06, buoy + " having " + fog + "."},
      {1, 0, 0, 1, xp_masterslave_object_rule07, buoy + ". " + top},
      {0, 0, 0, 0, xp_masterslave_object_rule08, buoy + "."},
  };
  for (const auto& r : rows) {
    Descr d = base;
    d.Master(r.slaves, r.light, r.fog, r.top);
    EXPECT_EQ(Sentence(d), r.text) << int(r.slaves) << int(r.light) << int(r.fog) << int(r.top);
    // The rule on its own writes the same text before the first letter is raised.
    char own[XP_TEXT_SIZE];
    EXPECT_EQ(r.rule(&d.d, own), ENG_SUCCESS);
    // The rule leaves the first letter small, so it is replaced by the capital here and the
    // remainder compared as it is.
    EXPECT_EQ("R" + std::string(own).substr(1), r.text);
    EXPECT_EQ(own[0], 'r');
  }
  Descr poi = Buoy();
  // Class 213 has no presence byte, so a count of 1 with three zeros leads to rule 9. Its text has
  // two blanks before the name and no full stop at the end.
  poi.Object(213).Name("Sunk 1901").Master(1, 0, 0, 0);
  EXPECT_EQ(Sentence(poi), buoy + ". Point of Interest - Wreck  \"Sunk 1901\"");
  char own[XP_TEXT_SIZE];
  EXPECT_EQ(xp_masterslave_object_rule09(&poi.d, own), ENG_SUCCESS);
  EXPECT_EQ("R" + std::string(own).substr(1), Sentence(poi));

  Descr four = base;
  four.Master(4, 1, 1, 1);
  // The buffer needs a terminated text beforehand: when no rule applies, nothing is written to it
  // and its old first letter is still raised.
  char text[XP_TEXT_SIZE] = "untouched";
  BOOL abbreviation = TRUE;
  EXPECT_EQ(xp_GetNaturalLanguageString(&four.d, text, &abbreviation), ENG_SUCCESS);
  EXPECT_STREQ(text, "Untouched") << "no rule: the text is left, only its first letter raised";
}

TEST_F(XpSentence, ValueTexts) {
  char text[XP_TEXT_SIZE];
  XP_OBJECT_VALUE v{};
  v.ucAttributeType = CH2_ATTR_ENUM;
  const struct {
    U8 value;
    const char* text;
  } cases[] = {{254, "data not available"}, {255, "unknown"}, {0, ""}, {4, "covers and uncovers"}, {9, ""}};
  // 254 and 255 give the texts for a missing value, while 0 and 9 have no text for this attribute
  // and give an empty string.
  for (const auto& c : cases) {
    v.unAttributeValue.ucEnum = c.value;
    xp_getstring_from_attrib_value(154, WATLEV, &v, text);
    EXPECT_STREQ(text, c.text) << int(c.value);
  }
  v.unAttributeValue.ucEnum = 254;
  xp_getstring_from_attrib_value(214, WATLEV, &v, text);
  EXPECT_STREQ(text, "Data not available") << "class 214 keeps its capital";
  const XP_OBJ_DESCR colours = Descr().Object(14).List(COLOUR, {1, 3}).d;
  xp_getstring_from_attrib_value(14, COLOUR, &colours.unObjValue[1], text);
  // Only the first value of the list is turned into text: {1, 3} gives white and drops red.
  EXPECT_STREQ(text, "white");
  v.ucAttributeType = CH2_ATTR_FLOAT;
  v.unAttributeValue.fFloat = 12.5;
  xp_getstring_from_attrib_value(1, 143, &v, text);
  // A float gets two decimals and no unit here, even though xp_ConvertUnits would add one.
  EXPECT_STREQ(text, "12.50");
  xp_SetLanguage(3);
  v.ucAttributeType = CH2_ATTR_ENUM;
  v.unAttributeValue.ucEnum = 255;
  xp_getstring_from_attrib_value(214, WATLEV, &v, text);
  EXPECT_STREQ(text, "Unbekannt");
}

TEST_F(XpSentence, AddressLine) {
  char text[XP_TEXT_SIZE];
  // The temporary description lives until the end of the full expression, so the pointer holds for
  // the length of the call. The dash follows the number even when nothing comes after it.
  EXPECT_EQ(xp_IdentifyTextStringRule(214, &Descr().Object(214).String(TELNUM, "555 0100").d, text), ENG_SUCCESS);
  EXPECT_STREQ(text, "555 0100 - ");
  // The entries are added in another order than the line shows, so the order comes from the rule:
  // name, telephone, street, city, state, county, nation and ZIP code.
  const Descr all = Descr()
                        .Object(214)
                        .String(ZIPCDE, "33101")
                        .String(NATION, "US")
                        .Text(COUNTY, "Dade")
                        .Text(STANAM, "Florida")
                        .Text(CITYNM, "Miami")
                        .Text(STRNAM, "Bay Road")
                        .String(TELNUM, "555 0100")
                        .Name("Marina");
  xp_IdentifyTextStringRule(214, &all.d, text);
  EXPECT_STREQ(text, "Marina 555 0100 - Bay Road Miami Florida Dade US 33101");
  xp_IdentifyTextStringRule(214, &Descr().Object(214).d, text);
  EXPECT_STREQ(text, "");
}

// Values from the card that would index a table past its rows give an empty piece.
TEST_F(XpSentence, ChartValuesOutsideTheTablesGiveEmptyPieces) {
  // Only the piece itself becomes empty. The blanks and words around it stay, hence the leading
  // blank here and the two blanks in the next case.
  EXPECT_EQ(Sentence(Descr().Object(56).Enum(CATFOG, 50)), " fog signal.");
  EXPECT_EQ(Sentence(Descr().Object(71).Enum(LITCHR, 200).List(COLOUR, {1})), "White  light.");
  // Colours 14 and 200 are dropped together with their hyphens, leaving red alone. When no colour
  // is left, as in the next case, the sentence is the one for a buoy without colours.
  EXPECT_EQ(Sentence(Descr().Object(14).List(COLOUR, {14, 3, 200}).Name("A")), "Red lateral buoy \"A\".");
  EXPECT_EQ(Sentence(Descr().Object(14).List(COLOUR, {14})), "Lateral buoy.");
  EXPECT_EQ(Sentence(Descr().Object(143).List(COLOUR, {2}).Enum(TOPSHP, 40)), "Black topmark..");
  EXPECT_EQ(Sentence(Descr().Object(14).List(COLOUR, {3}).Enum(BOYSHP, 9)), "Red lateral buoy.");
  EXPECT_EQ(Sentence(Descr().Object(154).Enum(WATLEV, 9)), "Rocks.");
  EXPECT_EQ(Sentence(Descr().Object(11).Enum(CATCAM, 200)), " cardinal buoy.");
  EXPECT_EQ(Sentence(Descr().Object(40).List(COLOUR, {1}).Enum(BCNSHP, 250)), "White daymark.");
}

// Counts beyond the 15 stored values or characters (a description filled by other hands than the
// loader's) are clamped again when read.
TEST_F(XpSentence, StoredCountsAreClampedWhenRead) {
  Descr d = Descr().Object(14).List(COLOUR, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 1, 2});
  d.String(XpDescr::OBJNAM, "A forty charact");
  // The counts are raised after filling, while the storage still holds 15 colours and 15
  // characters. The sentence must stop at 15 of each and not read on to 20 or 40.
  d.d.unObjValue[1].unAttributeValue.sList.iNoInList = 20;
  d.d.unObjValue[2].unAttributeValue.sString.iNoOfCharsInString = 40;
  EXPECT_EQ(Sentence(d),
            "White-black-red-green-blue-yellow-grey-brown-amber-violet-orange-magenta-pink-white-black lateral buoy "
            "\"A forty charact\".");
}

TEST_F(XpSentence, LongNameIsCutAtTheSentenceSize) {
  Descr d = Descr().Object(14).List(COLOUR, {3}).Name(std::string(1000, 'n'));
  WithLight(d).Object(56).Enum(CATFOG, 3).Object(143).List(COLOUR, {2}).Enum(TOPSHP, 1).Master(3, 1, 1, 1);
  // The 16 extra bytes keep their x, so a write past XP_TEXT_SIZE can be seen.
  char text[XP_TEXT_SIZE + 16];
  std::memset(text, 'x', sizeof text);
  BOOL abbreviation = TRUE;
  EXPECT_EQ(xp_GetNaturalLanguageString(&d.d, text, &abbreviation), ENG_SUCCESS);
  EXPECT_EQ(std::strlen(text), 1023u);
  // Searching backwards from position 0 can match only at the start, so this is a test of the
  // prefix.
  EXPECT_EQ(std::string(text).rfind("Red lateral buoy \"nnn", 0), 0u);
  EXPECT_EQ(text[XP_TEXT_SIZE], 'x') << "nothing written past the sentence";

  // A single object is cut earlier than the group, so that its ending survives: 1020 characters of
  // class and name, then the quotation mark and the full stop, make 1022.
  const std::string single = Sentence(Descr().Object(17).Name(std::string(1100, 'n')));
  EXPECT_EQ(single.size(), 1022u) << "phrase 9: class and name within 1020, then the quote and the full stop";
  EXPECT_EQ(single.substr(1018), "nn\".");
}

}  // namespace
