// 16-bit screen texts and the code-page conversion. Byte strings are written out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/store/h_database.h"
#include "unit/startup/main_start.h"
#include "support/service_fixture.h"
#include "gfx/text/u_codepage.h"
#include "ui/info/u_palette.h"
#include "gfx/text/u_unicode.h"
#include "gfx/text/u_wstring.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The second call is not given the language, so the new value has to be in the database before it
// runs. A test that wrote only the database entry could go on with the old text mode.
void s_vLanguage(U32 language) {
  H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), language, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_WSTRING_vUpdateCurrentLanguage();
}

// Every test starts in Japanese, a 16-bit language, whatever the test before it selected. Tests
// that also cover 8-bit behaviour switch to English themselves.
class Text : public ::testing::Test {
 protected:
  // The services and the database are set up once for the suite; only the language is renewed for
  // each test.
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    H_DATABASE_vInit();
  }
  void SetUp() override { s_vLanguage(LANGUAGE_JAPANESE); }
};

// A buffer filled with 0xEE so that every byte written shows.
struct Buffer {
  explicit Buffer(size_t n) : bytes(n, 0xEE) {}
  char* data() { return reinterpret_cast<char*>(bytes.data()); }
  // The count n must not exceed the size of the buffer. The tests often ask for one byte more than
  // the expected text, so that the 0xEE after it proves where writing stopped.
  Bytes head(size_t n) const { return Bytes(bytes.begin(), bytes.begin() + n); }
  Bytes bytes;
};

// The pointer leads into the vector itself, without a copy, which lets the search tests compare
// returned pointers with s_c(hay) plus an offset.
const char* s_c(const Bytes& b) { return reinterpret_cast<const char*>(b.data()); }

// Languages numbered 22 and above use 16-bit text and those below use 8-bit text, with no
// exceptions in between.
TEST_F(Text, LanguageFlagFollowsTheLanguage) {
  for (U32 language = 0; language < NUMBER_OF_LANGUAGES; language++) {
    s_vLanguage(language);
    EXPECT_EQ(U_WSTRING_bIsUnicodeLanguage(), language >= 22 ? TRUE : FALSE) << language;
  }
}

// The length is in bytes without the wide zero, so two characters give 4. In English the same
// bytes end at the leading 0x00 and give 0, unless the last argument forces 16-bit reading.
TEST_F(Text, Strlen) {
  const Bytes ab = {0x00, 0x41, 0x00, 0x42, 0x00, 0x00};
  EXPECT_EQ(U_WSTRING_u32w_strlen(s_c(ab), FALSE), 4u);
  s_vLanguage(LANGUAGE_ENGLISH);
  EXPECT_EQ(U_WSTRING_u32w_strlen(s_c(ab), FALSE), 0u);
  EXPECT_EQ(U_WSTRING_u32w_strlen(s_c(ab), TRUE), 4u);
}

// The maximum counts bytes, and as with strncpy a text that fills it gets no terminator: 6 takes
// three characters and nothing more. With 7 the same three characters are followed by a wide zero.
TEST_F(Text, StrncpyKeepsTheByteStringBehaviour) {
  const Bytes ten = {0x00, 0x41, 0x00, 0x42, 0x00, 0x43, 0x00, 0x44, 0x00, 0x45, 0x00, 0x00};
  Buffer six(16);
  U_WSTRING_vw_strncpy(six.data(), s_c(ten), 6, FALSE);
  EXPECT_EQ(six.head(8), (Bytes{0x00, 0x41, 0x00, 0x42, 0x00, 0x43, 0xEE, 0xEE}));
  Buffer seven(16);
  U_WSTRING_vw_strncpy(seven.data(), s_c(ten), 7, FALSE);
  EXPECT_EQ(seven.head(9), (Bytes{0x00, 0x41, 0x00, 0x42, 0x00, 0x43, 0x00, 0x00, 0xEE}));
  s_vLanguage(LANGUAGE_ENGLISH);
  Buffer whole(16);
  // A maximum of 0 means no limit, so the whole text is copied with its terminator. TRUE is needed
  // because English would otherwise treat the source as an empty 8-bit string.
  U_WSTRING_vw_strncpy(whole.data(), s_c(ten), 0, TRUE);
  EXPECT_EQ(whole.head(13), (Bytes{0x00, 0x41, 0x00, 0x42, 0x00, 0x43, 0x00, 0x44, 0x00, 0x45, 0x00, 0x00, 0xEE}));
}

TEST_F(Text, StrncatAppendsAtTheWideZero) {
  const Bytes a = {0x00, 0x41, 0x00, 0x00};
  const Bytes bc = {0x00, 0x42, 0x00, 0x43, 0x00, 0x00};
  Buffer out(12);
  // The copy comes first because appending needs a terminated text to find its end. That end is
  // the zero pair at offset 2; a search for a single zero byte would already stop at offset 0.
  U_WSTRING_vw_strncpy(out.data(), s_c(a), 0, FALSE);
  U_WSTRING_vw_strncat(out.data(), s_c(bc), 0, FALSE);
  EXPECT_EQ(out.head(8), (Bytes{0x00, 0x41, 0x00, 0x42, 0x00, 0x43, 0x00, 0x00}));
}

TEST_F(Text, Widening) {
  Buffer number(16);
  // Each 8-bit character becomes a zero byte followed by itself, so four characters and the
  // terminator fill 10 bytes and the eleventh keeps its filler.
  U_WSTRING_vAscii2Unicode(number.data(), "12.5", 0, FALSE);
  EXPECT_EQ(number.head(11), (Bytes{0x00, 0x31, 0x00, 0x32, 0x00, 0x2E, 0x00, 0x35, 0x00, 0x00, 0xEE}));
  // "0" and a degree sign read as the katakana unit 0x30B0: copied as 16-bit text.
  const Bytes zeroDegree = {0x30, 0xB0, 0x00, 0x00};
  Buffer kept(8);
  U_WSTRING_vAscii2Unicode(kept.data(), s_c(zeroDegree), 0, FALSE);
  EXPECT_EQ(kept.head(5), (Bytes{0x30, 0xB0, 0x00, 0x00, 0xEE}));
  // Within a maximum: max / 2 characters, the terminator only with room left.
  Buffer bounded(16);
  U_WSTRING_vAscii2Unicode(bounded.data(), "ABCDEF", 6, FALSE);
  EXPECT_EQ(bounded.head(7), (Bytes{0x00, 0x41, 0x00, 0x42, 0x00, 0x43, 0xEE}));
  s_vLanguage(LANGUAGE_ENGLISH);
  // In an 8-bit language the same call is a plain copy with a one-byte terminator.
  Buffer narrow(8);
  U_WSTRING_vAscii2Unicode(narrow.data(), "12", 0, FALSE);
  EXPECT_EQ(narrow.head(4), (Bytes{'1', '2', 0x00, 0xEE}));
}

TEST_F(Text, WideningAppend) {
  Buffer out(16);
  U_WSTRING_vAscii2Unicode(out.data(), "A", 0, FALSE);
  // The target is already 16-bit and the added text is still 8-bit, so only the new part is
  // widened before it replaces the old terminator.
  U_WSTRING_vAscii2UnicodeCat(out.data(), "BC", 0);
  EXPECT_EQ(out.head(9), (Bytes{0x00, 0x41, 0x00, 0x42, 0x00, 0x43, 0x00, 0x00, 0xEE}));
}

TEST_F(Text, Narrowing) {
  struct Case {
    Bytes in;
    Bytes out;
  };
  // Full-width 0xFF21 becomes A, the ideographic space 0x3000 becomes a blank, and the pair
  // 0x00FF, 0xFDD0 gives a single underscore. The 16-bit test looks at the start of the text:
  // 0x00E9 is converted in the middle of the first case but fails as a first unit. A bytewise copy
  // then ends at the first zero byte, which leaves an empty text for 00 E9.
  const std::vector<Case> cases = {
      {{0xFF, 0x21, 0x30, 0x00, 0x00, 0x41, 0x00, 0xE9, 0x00, 0xFF, 0xFD, 0xD0, 0x00, 0x42, 0x00, 0x00},
       {'A', ' ', 'A', 0xE9, '_', 'B', 0x00}},
      // First units that fail the 16-bit test: copied bytewise.
      {{0x30, 0x00, 0x00, 0x41, 0x00, 0x00}, {0x30, 0x00}},
      {{0x65, 0xE5, 0x00, 0x00}, {0x65, 0xE5, 0x00}},
      {{0x00, 0xE9, 0x00, 0x00}, {0x00}},
  };
  for (const Case& c : cases) {
    Buffer out(32);
    U_WSTRING_vUnicode2Ascii(out.data(), s_c(c.in), 0, FALSE);
    EXPECT_EQ(out.head(c.out.size()), c.out);
  }
  // A maximum of 4 takes 3 source bytes: two characters and the zero.
  const Bytes abc = {0x00, 0x41, 0x00, 0x42, 0x00, 0x43, 0x00, 0x00};
  Buffer bounded(8);
  U_WSTRING_vUnicode2Ascii(bounded.data(), s_c(abc), 4, FALSE);
  EXPECT_EQ(bounded.head(4), (Bytes{'A', 'B', 0x00, 0xEE}));
}

TEST_F(Text, NarrowingAnEightBitSourceStaysInsideTheMaximum) {
  // A 60-byte 8-bit text starting E9 41 fails the 16-bit test; with a maximum of 16 it gives
  // 15 bytes and a zero, and nothing beyond.
  Bytes source(61, 0x41);
  source[0] = 0xE9;
  source[60] = 0x00;
  Buffer out(64);
  U_WSTRING_vUnicode2Ascii(out.data(), s_c(source), 16, FALSE);
  Bytes expected(source.begin(), source.begin() + 15);
  expected.push_back(0x00);
  EXPECT_EQ(out.head(16), expected);
  // The source is longer than the maximum, so a copy that ignored the limit would show up in these
  // bytes.
  for (size_t i = 16; i < out.bytes.size(); i++) ASSERT_EQ(out.bytes[i], 0xEE) << i;
}

// The result is the difference of the first two units that differ, here the terminator against C,
// so 0 - 0x43. The maximum counts bytes: 4 covers only A and B, which are equal.
TEST_F(Text, Compare) {
  const Bytes ab = {0x00, 0x41, 0x00, 0x42, 0x00, 0x00};
  const Bytes abc = {0x00, 0x41, 0x00, 0x42, 0x00, 0x43, 0x00, 0x00};
  EXPECT_EQ(U_WSTRING_s32w_strncmp(s_c(ab), s_c(abc), 0), 0 - 0x43);
  EXPECT_EQ(U_WSTRING_s32w_strncmp(s_c(abc), s_c(ab), 0), 0x43);
  EXPECT_EQ(U_WSTRING_s32w_strncmp(s_c(ab), s_c(abc), 4), 0);
  EXPECT_EQ(U_WSTRING_s32w_strncmp(s_c(ab), s_c(ab), 0), 0);
}

// Results point into the searched text, and offsets are in bytes, two per character. An empty
// search text matches at the start, a search text longer than the rest gives null, and looking for
// character 0 finds the terminator at offset 6.
TEST_F(Text, SearchCharacterAndText) {
  const Bytes hay = {0x00, 0x41, 0x00, 0x42, 0x00, 0x43, 0x00, 0x00};
  const Bytes bc = {0x00, 0x42, 0x00, 0x43, 0x00, 0x00};
  const Bytes abcd = {0x00, 0x41, 0x00, 0x42, 0x00, 0x43, 0x00, 0x44, 0x00, 0x00};
  const Bytes empty = {0x00, 0x00};
  EXPECT_EQ(U_WSTRING_pw_strstr(s_c(hay), s_c(hay)), s_c(hay));
  EXPECT_EQ(U_WSTRING_pw_strstr(s_c(hay), s_c(bc)), s_c(hay) + 2);
  EXPECT_EQ(U_WSTRING_pw_strstr(s_c(hay), s_c(abcd)), nullptr);
  EXPECT_EQ(U_WSTRING_pw_strstr(s_c(hay), s_c(empty)), s_c(hay));
  EXPECT_EQ(U_WSTRING_pw_strchr(s_c(hay), 0x43), s_c(hay) + 4);
  EXPECT_EQ(U_WSTRING_pw_strchr(s_c(hay), 0), s_c(hay) + 6);
  EXPECT_EQ(U_WSTRING_pw_strchr(s_c(hay), 0x44), nullptr);
}

// 16-bit text from ASCII, for the substitution cases.
Bytes s_wide(const std::string& text) {
  // Only ASCII may be passed in, since the high byte is always zero. The wide terminator is part
  // of the result, so comparing expected.size() bytes also checks where the output ends.
  Bytes out;
  for (char c : text) {
    out.push_back(0);
    out.push_back(static_cast<unsigned char>(c));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

TEST_F(Text, Substitution) {
  struct Case {
    std::string templ;
    std::vector<std::string> args;
    BOOLEAN brace;
    std::string expected;
  };
  // Placeholders take the arguments in order, and those left over once the arguments run out stay
  // as they are. In brace mode everything from { to } is replaced; without a closing brace the
  // rest of the template is swallowed, so "Set {n now" becomes "Set 5".
  const std::vector<Case> cases = {
      {"Depth #", {"12"}, FALSE, "Depth 12"},
      {"Depth #", {}, FALSE, "Depth #"},
      {"Set {n} now", {"5"}, TRUE, "Set 5 now"},
      {"Set {n now", {"5"}, TRUE, "Set 5"},
      {"# and # and #", {"1", "2"}, FALSE, "1 and 2 and #"},
  };
  for (const Case& c : cases) {
    std::vector<Bytes> args;
    for (const std::string& a : c.args) args.push_back(s_wide(a));
    std::vector<char*> pointers;
    for (Bytes& a : args) pointers.push_back(reinterpret_cast<char*>(a.data()));
    Buffer out(128);
    const Bytes templ = s_wide(c.templ);
    U_WSTRING_vReplaceCrossHatchWithWString(s_c(templ), out.data(), pointers.data(), static_cast<int>(args.size()),
                                            FALSE, c.brace);
    const Bytes expected = s_wide(c.expected);
    EXPECT_EQ(out.head(expected.size()), expected) << c.templ;
  }
  // The full-width number sign is a placeholder too.
  Bytes fullWidth = {0xFF, 0x03, 0x00, 0x00};
  Bytes five = s_wide("5");
  char* arg = reinterpret_cast<char*>(five.data());
  Buffer out(16);
  U_WSTRING_vReplaceCrossHatchWithWString(s_c(fullWidth), out.data(), &arg, 1, FALSE, FALSE);
  EXPECT_EQ(out.head(4), s_wide("5"));
}

// With the fixed-width flag one argument covers a whole field: "#.###" and "3.014" are both five
// characters long, so the point in the template gives way to the one in the argument. Without the
// flag each # would ask for an argument of its own.
TEST_F(Text, FixedWidthSubstitutionFillsTheField) {
  Bytes version = s_wide("3.014");
  char* arg = reinterpret_cast<char*>(version.data());
  Buffer out(64);
  const Bytes templ = s_wide("v#.### ok");
  U_WSTRING_vReplaceCrossHatchWithWString(s_c(templ), out.data(), &arg, 1, TRUE, FALSE);
  const Bytes expected = s_wide("v3.014 ok");
  EXPECT_EQ(out.head(expected.size()), expected);
}

TEST_F(Text, NarrowArgumentsAreCutAndCounted) {
  // 20 characters keep 15; 12 placeholders take 10 arguments, the last two stay.
  const std::string longArg = "ABCDEFGHIJKLMNOPQRST";
  std::vector<std::string> args(12, "x");
  args[0] = longArg;
  std::vector<char*> pointers;
  // The pointers are taken after args[0] has been given its long text, because that assignment may
  // move the characters of the string.
  for (std::string& a : args) pointers.push_back(a.data());
  const Bytes templ = s_wide("############");
  Buffer out(256);
  U_WSTRING_vReplaceCrossHatchWithNString(s_c(templ), out.data(), pointers.data(), 12, FALSE, FALSE);
  // The first argument gives 15 letters and the next nine give one x each, which makes ten
  // arguments used and two placeholders left.
  const Bytes expected = s_wide("ABCDEFGHIJKLMNO" + std::string(9, 'x') + "##");
  EXPECT_EQ(out.head(expected.size()), expected);
}

TEST_F(Text, NarrowWithWideWidensWithoutTheTest) {
  Buffer s(16);
  const Bytes zeroDegree = {0x30, 0xB0, 0x00};
  memcpy(s.data(), zeroDegree.data(), zeroDegree.size());
  // The text is widened in place, so its buffer needs room for twice the length. The bytes 30 B0,
  // which vAscii2Unicode keeps as one 16-bit character, become two characters here.
  U_WSTRING_vReplaceNarrowWithWide(s.data());
  EXPECT_EQ(s.head(7), (Bytes{0x00, 0x30, 0x00, 0xB0, 0x00, 0x00, 0xEE}));
  // At most 160 bytes are taken.
  std::vector<char> big(2 * 200 + 2, 'A');
  big[200] = '\0';
  U_WSTRING_vReplaceNarrowWithWide(big.data());
  // Of the 160 bytes one goes to the terminator, so 159 of the 200 letters remain, and each counts
  // as two bytes.
  EXPECT_EQ(U_WSTRING_u32w_strlen(big.data(), TRUE), 2u * 159u);
  // An 8-bit language leaves the text alone.
  s_vLanguage(LANGUAGE_ENGLISH);
  char eight[8] = "12";
  U_WSTRING_vReplaceNarrowWithWide(eight);
  EXPECT_STREQ(eight, "12");
}

// The full-width number sign counts as equal to the plain one. Whether a text is empty depends on
// the language: in 16-bit mode both bytes of the first unit must be zero, so 00 41 is not empty.
TEST_F(Text, SmallFunctions) {
  EXPECT_TRUE(U_WSTRING_bIsCharEqual(0xFF03, 0x23));
  EXPECT_TRUE(U_WSTRING_bIsCharEqual(0x23, 0x23));
  EXPECT_FALSE(U_WSTRING_bIsCharEqual(0x24, 0x23));
  const Bytes emptyWide = {0x00, 0x00};
  const Bytes a = {0x00, 0x41, 0x00, 0x00};
  EXPECT_TRUE(U_WSTRING_bIsStringNull(s_c(emptyWide)));
  EXPECT_FALSE(U_WSTRING_bIsStringNull(s_c(a)));
  s_vLanguage(LANGUAGE_ENGLISH);
  EXPECT_FALSE(U_WSTRING_bIsStringNull("A"));
  EXPECT_TRUE(U_WSTRING_bIsStringNull(""));
  // Nothing is checked after the two palette calls; they only have to return.
  U_PALETTE_vChangePalette(1);
  U_PALETTE_vRegisterMenuItem();
}

// ---- Code pages

TEST(CodePage, TableHasOneRowPerCharacter) {
  // Holds pairs of page and byte. insert reports false for a pair already present, so two
  // characters sharing a byte in one page would fail, while the same byte in both pages is
  // allowed.
  std::set<std::pair<int, int>> used;
  UCHAR16 previous = 0;
  for (const CODEPAGE_ROW& row : U_CODEPAGE_aRows) {
    EXPECT_GT(row.uChar, previous);  // sorted, no repeats
    previous = row.uChar;
    // A zero byte means that the character is missing from that page, so a row with two zeros
    // could never be reached.
    EXPECT_TRUE(row.u8Set1 != 0 || row.u8Set2 != 0);
    if (row.u8Set1 != 0) {
      EXPECT_TRUE(used.insert({1, row.u8Set1}).second) << row.u8Set1;
    }
    if (row.u8Set2 != 0) {
      EXPECT_TRUE(used.insert({2, row.u8Set2}).second) << row.u8Set2;
    }
  }
  EXPECT_EQ(sizeof(U_CODEPAGE_aRows) / sizeof(U_CODEPAGE_aRows[0]), 312u);
  UCHAR16 u = 0;
  ASSERT_TRUE(U_CODEPAGE_bToUnicode(0, 0xBA, &u));
  EXPECT_EQ(u, 0x00BA);
  // Byte 0xBA of the second page gives the ordinal sign 0x00BA, whereas Windows-1251, which the
  // other bytes checked here agree with, has the Cyrillic letter 0x0454 there. That is why 0x0454
  // cannot be converted in the ToFontText test.
  ASSERT_TRUE(U_CODEPAGE_bToUnicode(1, 0xBA, &u));
  EXPECT_EQ(u, 0x00BA);
  // Rows written out from the two pages: the euro sign, a Cyrillic letter, a Latin letter.
  EXPECT_TRUE(U_CODEPAGE_bToUnicode(0, 0x80, &u) && u == 0x20AC);
  EXPECT_TRUE(U_CODEPAGE_bToUnicode(1, 0x88, &u) && u == 0x20AC);
  EXPECT_TRUE(U_CODEPAGE_bToUnicode(1, 0xC0, &u) && u == 0x0410);
  EXPECT_TRUE(U_CODEPAGE_bToUnicode(0, 0xC0, &u) && u == 0x00C0);
  // Bytes without a character in their page are refused, and so is a page number other than 0 or
  // 1, as the last check shows.
  EXPECT_FALSE(U_CODEPAGE_bToUnicode(0, 0x81, &u));
  EXPECT_FALSE(U_CODEPAGE_bToUnicode(1, 0x98, &u));
  EXPECT_FALSE(U_CODEPAGE_bToUnicode(2, 0x41, &u));
}

// English reads the first page and Russian the second, so 0xE9 gives 0x00E9 in one and 0x0439 in
// the other. A byte without a character becomes a full stop, and a 16-bit language gives an empty
// text.
TEST(CodePage, FromFontText) {
  struct Case {
    U32 language;
    Bytes in;
    std::vector<UCHAR16> out;
  };
  const std::vector<Case> cases = {
      {LANGUAGE_ENGLISH, {0x80, 0xE9, 0x81, 0x00}, {0x20AC, 0x00E9, 0x002E, 0}},
      {LANGUAGE_RUSSIAN, {0xC6, 0xE9, 0xBA, 0x00}, {0x0416, 0x0439, 0x00BA, 0}},
      {LANGUAGE_JAPANESE, {0x41, 0x00}, {0}},
  };
  for (const Case& c : cases) {
    std::vector<UCHAR16> out(8, 0xEEEE);
    U_UNICODE_vFromYv(out.data(), const_cast<char*>(s_c(c.in)), 8, c.language);
    EXPECT_EQ(std::vector<UCHAR16>(out.begin(), out.begin() + c.out.size()), c.out) << c.language;
  }
  std::vector<UCHAR16> one(2, 0xEEEE);
  const Bytes a = {0x41, 0x00};
  // A maximum of 1 leaves room for the terminator only, and the second element must keep its
  // filler.
  U_UNICODE_vFromYv(one.data(), const_cast<char*>(s_c(a)), 1, 27);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(one[1], 0xEEEE);
  // At most nMaxLen - 1 characters.
  std::vector<UCHAR16> three(4, 0xEEEE);
  const Bytes abcd = {0x41, 0x42, 0x43, 0x44, 0x00};
  U_UNICODE_vFromYv(three.data(), const_cast<char*>(s_c(abcd)), 3, LANGUAGE_ENGLISH);
  EXPECT_EQ(three, (std::vector<UCHAR16>{0x41, 0x42, 0, 0xEEEE}));
}

TEST(CodePage, ToFontText) {
  struct Case {
    std::vector<UCHAR16> in;
    U32 language;
    int max;
    Bytes out;
  };
  const Bytes err = {'U', '-', 'E', 'R', 'R', 0x00};
  // Single characters missing from the page are skipped as long as something else can be
  // converted: in the last case 0x0454 is dropped without using up room, and a maximum of 3 then
  // holds 0x41, 0x42 and the zero. If no character comes through, the result is the text "U-ERR",
  // as it also is for a 16-bit language.
  const std::vector<Case> cases = {
      {{0x20AC, 0}, LANGUAGE_RUSSIAN, 8, {0x88, 0x00}},
      {{0x20AC, 0}, LANGUAGE_ENGLISH, 8, {0x80, 0x00}},
      {{0x0454, 0}, LANGUAGE_RUSSIAN, 8, err},
      {{0x41, 0}, LANGUAGE_JAPANESE, 8, err},
      {{0x41, 0}, LANGUAGE_ENGLISH, 1, err},
      {{0x41, 0x0454, 0x42, 0x43, 0}, LANGUAGE_RUSSIAN, 3, {0x41, 0x42, 0x00}},
  };
  for (const Case& c : cases) {
    Buffer out(8);
    U_UNICODE_vToYv(out.data(), c.in.data(), c.max, c.language);
    EXPECT_EQ(out.head(c.out.size()), c.out) << c.language << " " << c.max;
  }
}

}  // namespace
