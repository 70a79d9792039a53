// The anchor link's JSON codec: the checker's table and classes, what it accepts and refuses,
// the tree the decoder builds (limits included) and the encoder's layout, all against texts
// written out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "accessories/anchor/u_json.h"

namespace {

// The position of a name is the state number handed to JSON_transition, so the order must match
// the checker's own numbering.
const std::vector<std::string> kStates = {"GO", "OK", "OB", "KE", "CO", "VA", "AR", "ST", "ES", "U1", "U2",
                                          "U3", "U4", "MI", "ZE", "IN", "FR", "FS", "E1", "E2", "E3", "T1",
                                          "T2", "T3", "F1", "F2", "F3", "F4", "N1", "N2", "N3"};
// As with the states, the position of a name is the class number. A name moved here would shift
// every expectation built from it.
const std::vector<std::string> kClasses = {
    "C_SPACE", "C_WHITE", "C_LCURB", "C_RCURB", "C_LSQRB", "C_RSQRB", "C_COLON", "C_COMMA",
    "C_QUOTE", "C_BACKS", "C_SLASH", "C_PLUS",  "C_MINUS", "C_POINT", "C_ZERO",  "C_DIGIT",
    "C_LOW_A", "C_LOW_B", "C_LOW_C", "C_LOW_D", "C_LOW_E", "C_LOW_F", "C_LOW_L", "C_LOW_N",
    "C_LOW_R", "C_LOW_S", "C_LOW_T", "C_LOW_U", "C_ABCDF", "C_E",     "C_ETC"};

// An unknown name records a failure and yields 0, so a typing error in the rules is reported while
// the test carries on with a valid index.
int Index(const std::vector<std::string>& v, const std::string& s) {
  for (size_t i = 0; i < v.size(); i++)
    if (v[i] == s) return static_cast<int>(i);
  ADD_FAILURE() << "unknown name " << s;
  return 0;
}

// The transitions as the table of the checker lists them: "STATE: CLASS CLASS -> TARGET; ...".
const char* const kRules[] = {
    "GO: C_SPACE C_WHITE -> GO; C_LCURB -> -6; C_LSQRB -> -5",
    "OK: C_SPACE C_WHITE -> OK; C_RCURB -> -8; C_RSQRB -> -7; C_COMMA -> -3",
    "OB: C_SPACE C_WHITE -> OB; C_RCURB -> -9; C_QUOTE -> ST",
    "KE: C_SPACE C_WHITE -> KE; C_QUOTE -> ST",
    "CO: C_SPACE C_WHITE -> CO; C_COLON -> -2",
    "VA: C_SPACE C_WHITE -> VA; C_LCURB -> -6; C_LSQRB -> -5; C_QUOTE -> ST; C_MINUS -> MI; C_ZERO -> ZE; "
    "C_DIGIT -> IN; C_LOW_F -> F1; C_LOW_N -> N1; C_LOW_T -> T1",
    "AR: C_SPACE C_WHITE -> AR; C_LCURB -> -6; C_LSQRB -> -5; C_RSQRB -> -7; C_QUOTE -> ST; C_MINUS -> MI; "
    "C_ZERO -> ZE; C_DIGIT -> IN; C_LOW_F -> F1; C_LOW_N -> N1; C_LOW_T -> T1",
    "ST: C_SPACE C_LCURB C_RCURB C_LSQRB C_RSQRB C_COLON C_COMMA C_SLASH C_PLUS C_MINUS C_POINT C_ZERO "
    "C_DIGIT C_LOW_A C_LOW_B C_LOW_C C_LOW_D C_LOW_E C_LOW_F C_LOW_L C_LOW_N C_LOW_R C_LOW_S C_LOW_T "
    "C_LOW_U C_ABCDF C_E C_ETC -> ST; C_QUOTE -> -4; C_BACKS -> ES",
    "ES: C_QUOTE C_BACKS C_SLASH C_LOW_B C_LOW_F C_LOW_N C_LOW_R C_LOW_T -> ST; C_LOW_U -> U1",
    "U1: C_ZERO C_DIGIT C_LOW_A C_LOW_B C_LOW_C C_LOW_D C_LOW_E C_LOW_F C_ABCDF C_E -> U2",
    "U2: C_ZERO C_DIGIT C_LOW_A C_LOW_B C_LOW_C C_LOW_D C_LOW_E C_LOW_F C_ABCDF C_E -> U3",
    "U3: C_ZERO C_DIGIT C_LOW_A C_LOW_B C_LOW_C C_LOW_D C_LOW_E C_LOW_F C_ABCDF C_E -> U4",
    "U4: C_ZERO C_DIGIT C_LOW_A C_LOW_B C_LOW_C C_LOW_D C_LOW_E C_LOW_F C_ABCDF C_E -> ST",
    "MI: C_ZERO -> ZE; C_DIGIT -> IN",
    "ZE: C_SPACE C_WHITE -> OK; C_RCURB -> -8; C_RSQRB -> -7; C_COMMA -> -3; C_POINT -> FR; C_LOW_E C_E -> E1",
    "IN: C_SPACE C_WHITE -> OK; C_RCURB -> -8; C_RSQRB -> -7; C_COMMA -> -3; C_POINT -> FR; C_ZERO C_DIGIT -> IN; "
    "C_LOW_E C_E -> E1",
    "FR: C_ZERO C_DIGIT -> FS",
    "FS: C_SPACE C_WHITE -> OK; C_RCURB -> -8; C_RSQRB -> -7; C_COMMA -> -3; C_ZERO C_DIGIT -> FS; C_LOW_E C_E -> E1",
    "E1: C_PLUS C_MINUS -> E2; C_ZERO C_DIGIT -> E3",
    "E2: C_ZERO C_DIGIT -> E3",
    "E3: C_SPACE C_WHITE -> OK; C_RCURB -> -8; C_RSQRB -> -7; C_COMMA -> -3; C_ZERO C_DIGIT -> E3",
    "T1: C_LOW_R -> T2", "T2: C_LOW_U -> T3", "T3: C_LOW_E -> OK",
    "F1: C_LOW_A -> F2", "F2: C_LOW_L -> F3", "F3: C_LOW_S -> F4", "F4: C_LOW_E -> OK",
    "N1: C_LOW_U -> N2", "N2: C_LOW_L -> N3", "N3: C_LOW_L -> OK",
};

TEST(BraskJson, EveryClassInEveryStateFollowsTheTable) {
  // Each of the 31 * 31 cells starts as an error. A pair that no rule lists must therefore be
  // refused by the checker, and a transition too many fails the test just like a missing one.
  std::vector<std::vector<int>> want(kStates.size(), std::vector<int>(kClasses.size(), JSON_T_ERR));
  for (const char* rule : kRules) {
    std::string r(rule);
    // State names have two letters, followed by a colon and a space, so the groups begin at
    // position 4.
    const int state = Index(kStates, r.substr(0, 2));
    std::stringstream groups(r.substr(4));
    std::string group;
    while (std::getline(groups, group, ';')) {
      const size_t arrow = group.find("->");
      std::stringstream names(group.substr(0, arrow));
      std::string target = group.substr(arrow + 2);
      // The leading space has to go first, because the next line tells the two kinds of target
      // apart by their first character.
      target.erase(0, target.find_first_not_of(' '));
      // A negative target is an action code and is stored as it stands; a name becomes its state
      // number. Thus "C_COMMA -> -3" stores -3 and "C_QUOTE -> ST" stores 7, the position of ST.
      const int value = target[0] == '-' ? std::stoi(target) : Index(kStates, target);
      std::string cls;
      while (names >> cls) want[state][Index(kClasses, cls)] = value;
    }
  }
  // The loops visit the error cells as well as the listed ones.
  for (size_t s = 0; s < kStates.size(); s++)
    for (size_t c = 0; c < kClasses.size(); c++)
      EXPECT_EQ(JSON_transition(static_cast<int>(s), static_cast<int>(c)), want[s][c]) << kStates[s] << " " << kClasses[c];
}

TEST(BraskJson, CharacterClasses) {
  // E stands apart from the other capital hex digits because it may also start an exponent, as the
  // rules for ZE, IN and FS show.
  const std::map<int, std::string> named = {
      {' ', "C_SPACE"}, {'\t', "C_WHITE"}, {'\n', "C_WHITE"}, {'\r', "C_WHITE"}, {'{', "C_LCURB"},
      {'}', "C_RCURB"}, {'[', "C_LSQRB"}, {']', "C_RSQRB"}, {':', "C_COLON"}, {',', "C_COMMA"},
      {'"', "C_QUOTE"}, {'\\', "C_BACKS"}, {'/', "C_SLASH"}, {'+', "C_PLUS"}, {'-', "C_MINUS"},
      {'.', "C_POINT"}, {'0', "C_ZERO"}, {'a', "C_LOW_A"}, {'b', "C_LOW_B"}, {'c', "C_LOW_C"},
      {'d', "C_LOW_D"}, {'e', "C_LOW_E"}, {'f', "C_LOW_F"}, {'l', "C_LOW_L"}, {'n', "C_LOW_N"},
      {'r', "C_LOW_R"}, {'s', "C_LOW_S"}, {'t', "C_LOW_T"}, {'u', "C_LOW_U"}, {'A', "C_ABCDF"},
      {'B', "C_ABCDF"}, {'C', "C_ABCDF"}, {'D', "C_ABCDF"}, {'F', "C_ABCDF"}, {'E', "C_E"}};
  for (int c = 0; c < 256; c++) {
    int want;
    // The named characters are looked up first: tab, line feed and carriage return are below 32
    // and would otherwise be expected as errors. Bytes from 127 up fall through to C_ETC.
    if (named.count(c)) want = Index(kClasses, named.at(c));
    else if (c >= '1' && c <= '9') want = Index(kClasses, "C_DIGIT");
    else if (c < 32) want = JSON_C_ERR;
    else want = Index(kClasses, "C_ETC");
    EXPECT_EQ(JSON_char_class(c), want) << c;
  }
}

// One text with the verdict and the offset the checker must report for it.
struct CheckCase {
  const char* text;
  int accepted;
  int offset;  // of the refused character, or the length of an unfinished text; -1: the length
};

TEST(BraskJson, CheckerAcceptsJsonAndRefusesTheRest) {
  // Offsets count from 0. In {"a":007} the first zero at 5 is a complete integer part, so the
  // second zero at 6 is the refused character. {"a":1 has no wrong character and reports its
  // length, 6.
  const CheckCase cases[] = {
      {"{\n   \"apiver\" : 1,\n   \"id\" : 1001,\n   \"type\" : \"braskMsgCmd\",\n   \"method\" : \"setBraskMode\",\n"
       "   \"input\" : {\n      \"mode\" : \"braskModeStandard\"\n   }\n}\n", 1, -1},
      {"{\"a\":{\"b\":{\"c\":[1,2,{\"d\":null}]}}}", 1, -1},
      {"[true,false,null,-0.5e+3,\"x\"]", 1, -1},
      {"{\"e\":\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t\"}", 1, -1},
      {"{\"u\":\"\\u00e9\"}", 1, -1},
      {"{}", 1, -1},
      {"{\"a\":1} \t\r\n ", 1, -1},
      {"{\"a\":007}", 0, 6},
      {"{\"a\":\"x\ty\"}", 0, 7},
      {"{\"a\":1,\x01\"b\":2}", 0, 7},
      {"{\"a\":1}{\"b\":2}", 0, 7},
      {"{\"a\":+1}", 0, 5},
      {"{\"a\":.5}", 0, 5},
      {"{\"a\":1,}", 0, 7},
      {"[1,2,]", 0, 5},
      {"{\"a\":\"\\x\"}", 0, 7},
      {"{\"a\":\"\\u00g0\"}", 0, 10},
      {"{\"a\":tru}", 0, 8},
      {"{\"a\":1]", 0, 6},
      {"{\"a\":1", 0, 6},
      {"\"a\"", 0, 0},
      {"", 0, 0},
  };
  for (const CheckCase& c : cases) {
    // Starting from -1, which is never expected, shows that the checker sets the offset for
    // accepted texts too.
    int offset = -1;
    EXPECT_EQ(JSON_check_text(c.text, static_cast<int>(strlen(c.text)), &offset), c.accepted) << c.text;
    EXPECT_EQ(offset, c.offset < 0 ? static_cast<int>(strlen(c.text)) : c.offset) << c.text;
  }
}

TEST(BraskJson, NestingDeeperThan199LevelsIsRefused) {
  // The two texts lie on either side of the limit and differ by one level only.
  std::string ok(199, '['), deep(200, '[');
  ok += std::string(199, ']');
  deep += std::string(200, ']');
  int offset = 0;
  EXPECT_EQ(JSON_check_text(ok.c_str(), static_cast<int>(ok.size()), &offset), 1);
  EXPECT_EQ(JSON_check_text(deep.c_str(), static_cast<int>(deep.size()), &offset), 0);
  // The refused character is the 200th bracket, which has index 199.
  EXPECT_EQ(offset, 199);
  JSON_decoder jo = new_JSON_decoder(ok.c_str());
  ASSERT_NE(jo, nullptr);
  JSON_decoder_done(jo);
  // The decoder refuses the same depth as the checker and hands back null, so there is nothing to
  // release.
  EXPECT_EQ(new_JSON_decoder(deep.c_str()), nullptr);
}

// Shortens the child lookups below; children are numbered from 0 in the order of the text.
JSON_decoder Member(JSON_decoder jo, int i) { return JSON_util_get_child(jo, i); }

TEST(BraskJson, DecoderBuildsMembersWithTheirTypes) {
  JSON_decoder jo = new_JSON_decoder(
      "{ \"n\" : -5, \"r\" : 2.50, \"e\" : 1.5e3, \"i\" : 1e3, \"s\" : \"a\\nb\", \"u\" : \"\\u00e9\", "
      "\"t\" : true, \"f\" : false, \"z\" : null, \"w\" : 123456789012345678901, "
      "\"o\" : { \"x\" : 7 }, \"a\" : [ 1, 2, 3 ], \"m\" : -2.5e-1, \"k\" : {} }");
  ASSERT_NE(jo, nullptr);
  EXPECT_EQ(JSON_util_get_type(jo), JSON_TYPE_OBJECT);
  // The lookups below go by position, so a wrong count must end the test before they run.
  ASSERT_EQ(JSON_util_get_child_count(jo), 14);
  JSON_decoder n = Member(jo, 0);
  EXPECT_STREQ(JSON_util_get_key(n), "n");
  EXPECT_EQ(JSON_util_get_type(n), JSON_TYPE_INT);
  EXPECT_EQ(JSON_util_get_int(n), -5);
  // The 64-bit getter returns an unsigned value, so -5 appears as 2^64 - 5.
  EXPECT_EQ(JSON_util_get_int64(n), static_cast<U64>(-5LL));
  EXPECT_EQ(JSON_util_get_type(Member(jo, 1)), JSON_TYPE_REAL);
  EXPECT_DOUBLE_EQ(JSON_util_get_real(Member(jo, 1)), 2.5);
  EXPECT_EQ(JSON_util_get_type(Member(jo, 2)), JSON_TYPE_REAL);
  EXPECT_DOUBLE_EQ(JSON_util_get_real(Member(jo, 2)), 1500.0);
  // An exponent alone makes a number real, even without a decimal point and with a whole value.
  EXPECT_EQ(JSON_util_get_type(Member(jo, 3)), JSON_TYPE_REAL);
  EXPECT_DOUBLE_EQ(JSON_util_get_real(Member(jo, 3)), 1000.0);
  // Escapes stay as written: the result is the four characters a, backslash, n, b and not a line
  // feed. A caller that wants the character itself has to decode it.
  EXPECT_STREQ(JSON_util_get_string(Member(jo, 4)), "a\\nb");
  EXPECT_STREQ(JSON_util_get_string(Member(jo, 5)), "\\u00e9");
  EXPECT_EQ(JSON_util_get_type(Member(jo, 6)), JSON_TYPE_BOOLEAN_TRUE);
  EXPECT_EQ(JSON_util_get_type(Member(jo, 7)), JSON_TYPE_BOOLEAN_FALSE);
  EXPECT_EQ(JSON_util_get_type(Member(jo, 8)), JSON_TYPE_NULL);
  // A null member reports one child although the text gives it none, so a count above zero does
  // not prove that a node is an object or an array.
  EXPECT_EQ(JSON_util_get_child_count(Member(jo, 8)), 1);
  // 123456789012345678901 modulo 2^64.
  EXPECT_EQ(JSON_util_get_int64(Member(jo, 9)), 12776324570088369205ULL);
  JSON_decoder o = Member(jo, 10);
  EXPECT_EQ(JSON_util_get_type(o), JSON_TYPE_OBJECT);
  ASSERT_EQ(JSON_util_get_child_count(o), 1);
  EXPECT_STREQ(JSON_util_get_key(Member(o, 0)), "x");
  EXPECT_EQ(JSON_util_get_int(Member(o, 0)), 7);
  JSON_decoder a = Member(jo, 11);
  EXPECT_EQ(JSON_util_get_type(a), JSON_TYPE_ARRAY);
  ASSERT_EQ(JSON_util_get_child_count(a), 3);
  for (int i = 0; i < 3; i++) {
    // Array elements have an empty key rather than a null one, so the key can be compared without
    // a check.
    EXPECT_STREQ(JSON_util_get_key(Member(a, i)), "");
    EXPECT_EQ(JSON_util_get_int(Member(a, i)), i + 1);
  }
  EXPECT_DOUBLE_EQ(JSON_util_get_real(Member(jo, 12)), -0.25);
  EXPECT_EQ(JSON_util_get_type(Member(jo, 13)), JSON_TYPE_OBJECT);
  // An empty object inside another reports no children, unlike the null member above.
  EXPECT_EQ(JSON_util_get_child_count(Member(jo, 13)), 0);
  EXPECT_STREQ(JSON_util_get_key(Member(jo, 13)), "k");
  // One call on the root ends the use of the whole tree; the member handles taken above are not
  // used after it.
  JSON_decoder_done(jo);
}

TEST(BraskJson, EmptyObjectIsARootWithoutChildren) {
  // The shortest accepted text still gives a root, so null always means a refusal here and not an
  // empty object.
  JSON_decoder jo = new_JSON_decoder("{}");
  ASSERT_NE(jo, nullptr);
  EXPECT_EQ(JSON_util_get_type(jo), JSON_TYPE_OBJECT);
  EXPECT_EQ(JSON_util_get_child_count(jo), 0);
  JSON_decoder_done(jo);
}

// Nothing is escaped, so name and value must be free of quotes, backslashes and control
// characters.
std::string Obj(const std::string& name, const std::string& value) { return "{\"" + name + "\":\"" + value + "\"}"; }

TEST(BraskJson, DecoderLimits) {
  // Each pair is the longest accepted length and the first refused one.
  const std::string name63(63, 'n'), name64(64, 'n'), text1023(1023, 'v'), text1024(1024, 'v');
  // The text is a temporary that is gone after this statement. The key compared below must
  // therefore come from memory the decoder holds itself.
  JSON_decoder jo = new_JSON_decoder(Obj(name63, "v").c_str());
  ASSERT_NE(jo, nullptr);
  EXPECT_EQ(std::string(JSON_util_get_key(Member(jo, 0))), name63);
  JSON_decoder_done(jo);
  // One character more refuses the whole text; the name is not cut to fit.
  EXPECT_EQ(new_JSON_decoder(Obj(name64, "v").c_str()), nullptr);
  jo = new_JSON_decoder(Obj("k", text1023).c_str());
  ASSERT_NE(jo, nullptr);
  EXPECT_EQ(std::string(JSON_util_get_string(Member(jo, 0))), text1023);
  JSON_decoder_done(jo);
  // The value follows the same rule as the name: 1024 characters are refused, not shortened.
  EXPECT_EQ(new_JSON_decoder(Obj("k", text1024).c_str()), nullptr);
  // The checker alone knows no such limits.
  const std::string longText = Obj("k", text1024);
  // The offset pointer may be null when the caller only wants the verdict.
  EXPECT_EQ(JSON_check_text(longText.c_str(), static_cast<int>(longText.size()), nullptr), 1);

  // Builds an object of n numbered members; n = 2 gives {"m0":0,"m1":1}.
  auto members = [](int n) {
    std::string s = "{";
    for (int i = 0; i < n; i++) s += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
    return s + "}";
  };
  jo = new_JSON_decoder(members(200).c_str());
  ASSERT_NE(jo, nullptr);
  EXPECT_EQ(JSON_util_get_child_count(jo), 200);
  // The last accepted member must hold its own number, which shows that filling the limit exactly
  // loses nothing at the end.
  EXPECT_EQ(JSON_util_get_int(Member(jo, 199)), 199);
  JSON_decoder_done(jo);
  EXPECT_EQ(new_JSON_decoder(members(201).c_str()), nullptr);
}

TEST(BraskJson, ACutTextIsRefusedAndLeavesNothingForTheNext) {
  // The three texts break off inside a string, inside a number and after a comma, so each leaves
  // the decoder with a different piece of work half done.
  EXPECT_EQ(new_JSON_decoder("{\"a\":\"open text"), nullptr);
  EXPECT_EQ(new_JSON_decoder("{\"a\":12"), nullptr);
  EXPECT_EQ(new_JSON_decoder("{\"a\":1,"), nullptr);
  JSON_decoder jo = new_JSON_decoder("{\"b\":3}");
  ASSERT_NE(jo, nullptr);
  // A member kept from a cut text would raise this count.
  ASSERT_EQ(JSON_util_get_child_count(jo), 1);
  EXPECT_STREQ(JSON_util_get_key(Member(jo, 0)), "b");
  // Digits left over from the cut 12 would turn this 3 into 123.
  EXPECT_EQ(JSON_util_get_int64(Member(jo, 0)), 3u);
  JSON_decoder_done(jo);
}

TEST(BraskJson, DecoderReadsNoFurtherThanTheSizeGiven) {
  const char text[] = "{\"a\":1}{";
  // The first 7 characters are the complete object, and the stray brace at index 7 must not be
  // looked at.
  JSON_decoder jo = new_JSON_decoder_n(text, 7);
  ASSERT_NE(jo, nullptr);
  JSON_decoder_done(jo);
  // Six characters lack the closing brace and eight take in the stray one, so both sizes are
  // refused.
  EXPECT_EQ(new_JSON_decoder_n(text, 6), nullptr);
  EXPECT_EQ(new_JSON_decoder_n(text, 8), nullptr);
}

TEST(BraskJson, EncoderLayoutByteForByte) {
  char out[512];
  JSON_encoder jc = new_JSON_encoder(out, sizeof out, JSON_TYPE_OBJECT);
  ASSERT_NE(jc, nullptr);
  int one = 1, id = 1001;
  // Numbers are passed by address and strings as the text itself; a successful piece returns 0.
  EXPECT_EQ(JSON_encode(jc, JSON_TYPE_INT, "apiver", &one), 0);
  JSON_encode(jc, JSON_TYPE_INT, "id", &id);
  JSON_encode(jc, JSON_TYPE_STRING, "type", "braskMsgCmd");
  JSON_encode(jc, JSON_TYPE_STRING, "method", "setBraskMode");
  // Opening an object by name nests what follows one level deeper, until the matching OBJECT_END.
  // Both calls carry no value.
  JSON_encode(jc, JSON_TYPE_OBJECT, "input", nullptr);
  JSON_encode(jc, JSON_TYPE_STRING, "mode", "braskModeStandard");
  JSON_encode(jc, JSON_TYPE_OBJECT_END, nullptr, nullptr);
  const int len = JSON_encoder_done(jc, JSON_TYPE_OBJECT);
  const char want[] =
      "{\n"
      "   \"apiver\" : 1,\n"
      "   \"id\" : 1001,\n"
      "   \"type\" : \"braskMsgCmd\",\n"
      "   \"method\" : \"setBraskMode\",\n"
      "   \"input\" : {\n"
      "      \"mode\" : \"braskModeStandard\"\n"
      "   }\n"
      "}\n";
  EXPECT_EQ(std::string(out), want);
  // The returned length leaves out the terminating zero.
  EXPECT_EQ(len, static_cast<int>(strlen(want)));
}

TEST(BraskJson, EncoderArraysValuesAndSeparators) {
  char out[512];
  JSON_encoder jc = new_JSON_encoder(out, sizeof out, JSON_TYPE_OBJECT);
  U64 big = 5000000000ULL;
  // A real is handed over as the address of a float, not a double, and is written with four
  // decimals, 1.5000.
  float f = 1.5f;
  int minus = -3;
  JSON_encode(jc, JSON_TYPE_INT64, "data", &big);
  JSON_encode(jc, JSON_TYPE_ARRAY, "list", nullptr);
  // Inside an array the name is null and the value stands alone on its line.
  JSON_encode(jc, JSON_TYPE_INT, nullptr, &minus);
  JSON_encode(jc, JSON_TYPE_REAL, nullptr, &f);
  // For true, false and null the type is the whole value, so no pointer is needed.
  JSON_encode(jc, JSON_TYPE_BOOLEAN_TRUE, nullptr, nullptr);
  JSON_encode(jc, JSON_TYPE_ARRAY_END, nullptr, nullptr);
  JSON_encode(jc, JSON_TYPE_NULL, "none", nullptr);
  JSON_encode(jc, JSON_TYPE_BOOLEAN_FALSE, "off", nullptr);
  JSON_encode(jc, JSON_TYPE_UNKNOWN, "x", nullptr);  // writes nothing
  EXPECT_GT(JSON_encoder_done(jc, JSON_TYPE_OBJECT), 0);
  EXPECT_EQ(std::string(out),
            "{\n   \"data\" : 5000000000,\n   \"list\" : [\n      -3,\n      1.5000,\n      true\n   ],\n"
            "   \"none\" : null,\n   \"off\" : false\n}\n");
  int offset = 0;
  // The checker must accept what the encoder writes, which ties the two halves of the codec
  // together.
  EXPECT_EQ(JSON_check_text(out, static_cast<int>(strlen(out)), &offset), 1);
}

TEST(BraskJson, EncoderWritesNothingInStateOk) {
  char out[64];
  JSON_encoder jc = new_JSON_encoder(out, sizeof out, JSON_TYPE_OBJECT);
  // The state is set by hand to reach the branch in which the encoder drops a piece. Closing the
  // object must still work afterwards.
  jc->state = STATE_OK;
  int v = 1;
  JSON_encode(jc, JSON_TYPE_INT, "a", &v);
  // Only the brace is there: the line break after it is written together with the next piece.
  EXPECT_STREQ(out, "{");
  JSON_encoder_done(jc, JSON_TYPE_OBJECT);
  EXPECT_STREQ(out, "{\n}\n");
}

TEST(BraskJson, EncoderNeverWritesPastItsBuffers) {
  char out[40];
  memset(out, 'X', sizeof out);
  // The encoder is told 20 bytes of the 40. The final text takes 18 characters and its terminating
  // zero, 19 bytes in all.
  JSON_encoder jc = new_JSON_encoder(out, 20, JSON_TYPE_OBJECT);
  EXPECT_EQ(JSON_encode(jc, JSON_TYPE_STRING, "a", "bc"), 0);
  // This member would need 26 more characters with its comma, line break and indent, after the 15
  // already written.
  EXPECT_EQ(JSON_encode(jc, JSON_TYPE_STRING, "long", "0123456789"), -1);
  // The failure is remembered: closing returns -1 although the closing brace itself fits and is
  // written.
  EXPECT_EQ(JSON_encoder_done(jc, JSON_TYPE_OBJECT), -1);
  // This is the first byte beyond the size given, still holding its fill.
  EXPECT_EQ(out[20], 'X');
  // The refused member is left out whole, comma included, so the remaining text is still well
  // formed.
  EXPECT_EQ(std::string(out), "{\n   \"a\" : \"bc\"\n}\n");
  // A piece longer than 255 characters is not written even where the buffer has room.
  char big[2048];
  const std::string text(260, 't');
  jc = new_JSON_encoder(big, sizeof big, JSON_TYPE_OBJECT);
  EXPECT_EQ(JSON_encode(jc, JSON_TYPE_STRING, "k", text.c_str()), -1);
  EXPECT_EQ(JSON_encoder_done(jc, JSON_TYPE_OBJECT), -1);
  // No other part of the output contains a t, so a single one would mean that the long piece was
  // written in part.
  EXPECT_EQ(std::string(big).find('t'), std::string::npos);
}

}  // namespace

namespace {

TEST(BraskJson, DebugDumpNamesEveryNode) {
  JSON_decoder jo = new_JSON_decoder("{\"s\":\"txt\",\"n\":-7,\"o\":{\"r\":1.5,\"t\":true}}");
  ASSERT_NE(jo, nullptr);
  // The dump goes to standard output, so it has to be captured before the call.
  testing::internal::CaptureStdout();
  JSON_util_print(jo, 0);
  const std::string log = testing::internal::GetCapturedStdout();
  JSON_decoder_done(jo);
  // The fragments stop right after "obj=" and "valueobj=", because what the dump prints there is
  // not fixed by this test. The root has no name, hence the empty key.
  for (const char* part : {"type=OBJECT, key= children=3", "child 0 ==> obj=", "type=STRING, key=s, valueobj=",
                           "value=txt", "type=INT, key=n,  valueobj=", "value=-7", "type=OBJECT, key=o",
                           "type=OBJECT, key=o children=2", "type=REAL, key=r,  valueobj=", "value=1.500000",
                           "type=BOOLEAN_TRUE, key=t"})
    EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;
}

}  // namespace
