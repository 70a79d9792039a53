// The name alphabets of the languages and the default names of waypoints, groups and routes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/navmath/nav_records.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_alphabet.h"
#include "nav/manager/t_nav_group_names.h"
#include "nav/store/t_nav_twr.h"
#include "nav/manager/t_nav_group_names.h"
#include "nav/store/t_nav_data.h"
#include "nav/store/t_nav_group_data.h"
#include "support/card_doubles.h"
#include "support/nav_card.h"
#include "support/nav_group_doubles.h"
#include "support/navgen.h"
#include "support/navgen_exchange.h"

namespace {

TEST(NavAlphabet, StepsForwardAndBackWithTheirWraps) {
  struct CASE {
    U32 lang;
    char from;
    char next;
    char prev;
  } cases[] = {
      {LANGUAGE_ENGLISH, '+', 'A', '/'},
      {LANGUAGE_ENGLISH, 'A', 'B', '+'},
      {LANGUAGE_ENGLISH, 'Z', 'a', 'Y'},
      {LANGUAGE_ENGLISH, '9', ' ', '8'},
      {LANGUAGE_ENGLISH, ' ', '-', '9'},
      {LANGUAGE_GERMAN, 'A', '\xC4', '+'},    // A, then A-umlaut
      {LANGUAGE_GERMAN, 's', '\xDF', 'r'},    // sharp s after s
      {LANGUAGE_SPANISH, 'Z', 'a', 'Y'},
      {LANGUAGE_SPANISH, 'z', '\xC1', 'y'},   // the accented letters after the small ones
      {LANGUAGE_BULGARIAN, '9', ' ', '8'},
      {LANGUAGE_BULGARIAN, ' ', '+', '9'},
      {LANGUAGE_BULGARIAN, '-', '\xC0', '/'},  // "+", "/", "-" end it; the first letter follows
      {LANGUAGE_RUSSIAN, '\xC5', '\xA8', '\xC4'},  // the Cyrillic E, then YO
      {LANGUAGE_ENGLISH, '\xE9', 'A', '+'},    // not in the alphabet: first forward, last back
      {LANGUAGE_ENGLISH, '\0', 'A', '+'},      // the terminator is not in it either
      {99, 'Z', 'a', 'Y'},                     // an unknown language steps in English
      {LANGUAGE_JAPANESE, 'A', 'B', '+'},      // 8-bit stepping in a 16-bit language: English
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.lang) + " " + std::to_string(static_cast<U8>(c.from)));
    EXPECT_EQ(T_NAV_cNextCharInAlphabet(c.lang, c.from), c.next);
    EXPECT_EQ(T_NAV_cPrevCharInAlphabet(c.lang, c.from), c.prev);
  }
}

TEST(NavAlphabet, EveryAlphabetEndsInDigitsBlankAndSigns) {
  for (U32 lang = 0; lang < LANGUAGE_JAPANESE; lang++) {
    const std::string a = T_NAV_pAlphabet(lang);
    SCOPED_TRACE(lang);
    ASSERT_GE(a.size(), 62u);
    ASSERT_LE(a.size(), 95u);
    EXPECT_EQ(a.substr(a.size() - 14), lang == LANGUAGE_BULGARIAN ? "0123456789 +/-" : "0123456789 -/+");
    // Each character once, so every step is unambiguous.
    for (size_t i = 0; i < a.size(); i++) EXPECT_EQ(a.find(a[i]), i) << "repeated at " << i;
  }
  EXPECT_EQ(std::strlen(T_NAV_pAlphabet(LANGUAGE_ENGLISH)), 66u);
  EXPECT_STREQ(T_NAV_pAlphabet(LANGUAGE_DANISH), T_NAV_pAlphabet(LANGUAGE_NORWEGIAN));
  EXPECT_STREQ(T_NAV_pAlphabet(LANGUAGE_FINNISH), T_NAV_pAlphabet(LANGUAGE_SWEDISH));
}

TEST(NavAlphabet, SixteenBitStepping) {
  struct CASE {
    U32 lang;
    U16 from;
    U16 next;
    U16 prev;
  } cases[] = {
      {LANGUAGE_JAPANESE, 0x30A2, 0x30A4, 0x002B},  // the first katakana: back to "+"
      {LANGUAGE_JAPANESE, 0x002B, 0x30A2, 0x002F},
      {LANGUAGE_JAPANESE, 0x30F3, 0x30AC, 0x30F2},  // the last plain one, then the voiced ones
      {LANGUAGE_JAPANESE, 0x30E7, 0x0030, 0x30E5},  // the last small one, then the digits
      {LANGUAGE_JAPANESE, 0x0041, 0x30A2, 0x002B},  // a Latin letter is not in it
      {LANGUAGE_KOREAN, 0x0041, 0x0042, 0x002B},
      {LANGUAGE_SIMPLIFIED_CHINESE, 0x002B, 0x0041, 0x002F},
      {LANGUAGE_ENGLISH_UNICODE, 0x005A, 0x0061, 0x0059},
      {LANGUAGE_ENGLISH, 0x30A2, 0x0041, 0x002B},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.lang) + " " + std::to_string(c.from));
    EXPECT_EQ(T_NAV_u16NextWCharInAlphabet(c.lang, c.from), c.next);
    EXPECT_EQ(T_NAV_u16PrevWCharInAlphabet(c.lang, c.from), c.prev);
  }
}

// ---- Default names on a fresh store.
class NavNames : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_GROUP_DOUBLES_vFresh();
    H_DATABASE_bUpdateValueBoolean(FCID("SICE"), FALSE, 2);
  }
  void TearDown() override { s_language(LANGUAGE_ENGLISH); }
  static void s_language(U32 lang) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), lang, 2);
    U_WSTRING_vUpdateCurrentLanguage();
  }
  static U16 s_addWp(const char* name, BOOLEAN bImport = TRUE) {
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.u32DateTime = 5;
    w.pt = {100, 200};
    std::strncpy(w.sName, name, sizeof w.sName);
    return T_NAV_u16WaypointAdd(&w, bImport, FALSE);
  }
  static S32 s_fetch(FOURCHARID id) {
    S32 v = -1;
    if (!H_DATABASE_bFetchS32(id, &v, nullptr, nullptr)) return -1;
    return v;
  }
  static void s_set(FOURCHARID id, S32 v) {
    H_DATABASE_bUpdateEverythingS32(id, v, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // 16-bit big-endian text as code units.
  static std::u16string s_wide(const char* p) {
    std::u16string out;
    for (U32 i = 0; p != nullptr && i < 64 && (p[i] != 0 || p[i + 1] != 0); i += 2)
      out += static_cast<char16_t>((static_cast<U8>(p[i]) << 8) | static_cast<U8>(p[i + 1]));
    return out;
  }
};

TEST_F(NavNames, TheWaypointNumberFollowsTheHighestStoredName) {
  for (int i = 1; i <= 12; i++) {
    char name[8];
    std::snprintf(name, sizeof name, "WP%03d", i);
    ASSERT_NE(s_addWp(name), NAV_NO_INDEX);
  }
  s_set(FCID("SWID"), 7);
  EXPECT_STREQ(T_NAV_GROUP_pGetDefaultWaypointName(), "WP013");
  EXPECT_EQ(s_fetch(FCID("SWID")), 13);
  EXPECT_EQ(T_NAV_GROUP_s32OldWaypointCount2Name(), 12);
  H_DATABASE_bUpdateValueBoolean(FCID("SICE"), TRUE, 2);
  EXPECT_STREQ(T_NAV_GROUP_pGetDefaultWaypointName(), "IC014") << "ice naming, the same counter";
  s_language(LANGUAGE_JAPANESE);
  EXPECT_EQ(s_wide(T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE()), u"015") << "no prefix";
  EXPECT_EQ(s_fetch(FCID("SWID")), 15);
  T_NAV_GROUP_vGiveBackWaypointName();
  EXPECT_EQ(s_fetch(FCID("SWID")), 14) << "an abandoned form hands its number back";
  s_set(FCID("SWID"), 999);
  H_DATABASE_bUpdateValueBoolean(FCID("SICE"), FALSE, 2);
  s_language(LANGUAGE_ENGLISH);
  EXPECT_STREQ(T_NAV_GROUP_pGetDefaultWaypointName(), "WP1000") << "three digits at least";
}

TEST_F(NavNames, AnUnnamedAddGetsTheDefaultName) {
  s_set(FCID("SWID"), 0);
  const U16 a = s_addWp("", FALSE);
  const U16 b = s_addWp("", FALSE);
  ASSERT_NE(a, NAV_NO_INDEX);
  ASSERT_NE(b, NAV_NO_INDEX);
  EXPECT_STREQ(T_NAV_TWR_pBank0()[a].sName, "WP001");
  EXPECT_STREQ(T_NAV_TWR_pBank0()[b].sName, "WP002");
}

TEST_F(NavNames, GroupNamesAndTheirCounter) {
  H_DATABASE_vDeleteEntry(FCID("SGID"));
  EXPECT_STREQ(T_NAV_GROUP_pGetDefaultGroupName(), "GP001") << "absent counts as 1";
  EXPECT_EQ(s_fetch(FCID("SGID")), 2);
  T_NAV_GROUP_vUpdateGroupNameCounter();
  EXPECT_EQ(s_fetch(FCID("SGID")), 3) << "a card import advances it";
  s_language(LANGUAGE_KOREAN);
  EXPECT_EQ(s_wide(T_NAV_GROUP_pGetDefaultGroupName()), u"GP003");
  T_NAV_GROUP_vGiveBackGroupName();
  EXPECT_EQ(s_fetch(FCID("SGID")), 3);
  s_set(FCID("SGID"), -5);
  s_language(LANGUAGE_ENGLISH);
  EXPECT_STREQ(T_NAV_GROUP_pGetDefaultGroupName(), "GP001") << "a counter below 1 counts as 1";
}

TEST_F(NavNames, RouteNamesFollowTheFirstFreeSlot) {
  for (U32 i = 0; i < 4; i++) {
    ROUTE r = {};
    r.u32DateTime = 9;
    std::snprintf(r.sName, sizeof r.sName, "R%u", i);
    ASSERT_EQ(T_NAV_u16RouteAdd(&r), i);
  }
  EXPECT_STREQ(T_NAV_GROUP_pGetDefaultRouteName(), "RT005");
  s_language(LANGUAGE_JAPANESE);
  EXPECT_EQ(s_wide(T_NAV_GROUP_pGetDefaultRouteName()), u"RT05") << "two digits in the 16-bit languages";
  s_language(LANGUAGE_ENGLISH);
  T_NAV_TWR_bDisableShareLockSeperator(TRUE);  // every slot open to any route
  for (U32 i = 4; i < NAV_MAX_ROUTES; i++) {
    ROUTE r = {};
    r.u32DateTime = 9;
    std::snprintf(r.sName, sizeof r.sName, "R%u", i);
    ASSERT_NE(T_NAV_u16RouteAdd(&r), NAV_NO_INDEX) << i;
  }
  EXPECT_EQ(T_NAV_GROUP_pGetDefaultRouteName(), nullptr) << "all 50 used";
  T_NAV_TWR_bDisableShareLockSeperator(FALSE);
}

}  // namespace

namespace {

// A card with the root and two groups of its own ("SUB" in the root, "DEEP" in "SUB"), imported
// into a fresh store: each group made advances "SGID", so the next new group's default name
// never repeats a number the import may have taken.
TEST(NavNamesCard, ACardImportOfGroupsAdvancesTheGroupCounter) {
  NAV_GROUP_DOUBLES_vFresh();
  NAV_CARD_vInstallDoubles();  // the group counter is the real one
  H_DATABASE_vDeleteEntry(FCID("CBMI"));
  H_DATABASE_vDeleteEntry(FCID("SEND"));
  H_DATABASE_bUpdateEverythingS32(FCID("SGID"), 4, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  const std::string card = TEST_CardFolder("navnames");
  ASSERT_TRUE(NAV_CARD_bInsert(0, card, false));
  navgen::Bytes ywr;
  for (const navgen::Bytes& r :
       {navgen::ExRecord(2, 3, 0, navgen::ExGroupHeader(16, 1, 0, 0xFFFF, 0xC001, "Home")),
        navgen::ExRecord(2, 3, 1, navgen::ExGroupBody(17, 0xFFFF, {0xC005, 10})),
        navgen::ExRecord(2, 3, 5, navgen::ExGroupHeader(16, 1, 3, 0xC000, 0xC006, "SUB")),
        navgen::ExRecord(2, 3, 6, navgen::ExGroupBody(17, 0xFFFF, {0xC007, 11})),
        navgen::ExRecord(2, 3, 7, navgen::ExGroupHeader(16, 1, 3, 0xC005, 0xC008, "DEEP")),
        navgen::ExRecord(2, 3, 8, navgen::ExGroupBody(17, 0xFFFF, {12})),
        navgen::ExRecord(2, 3, 10, navgen::ExWaypoint(1, 3, 0, 42, 10, 7, "A")),
        navgen::ExRecord(2, 3, 11, navgen::ExWaypoint(1, 3, 0, 42, 11, 7, "B")),
        navgen::ExRecord(2, 3, 12, navgen::ExWaypoint(1, 3, 0, 42, 12, 7, "C"))})
    ywr.insert(ywr.end(), r.begin(), r.end());
  navgen::WriteCard(card, ywr, {}, {});
  T_NAV_DATA_vImportFromMMC(0);
  NAV_CARD_vRemove(0);
  NAV_CARD_vRemoveDoubles();
  S32 sgid = -1;
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("SGID"), &sgid, nullptr, nullptr));
  EXPECT_EQ(sgid, 6) << "two groups made";
  EXPECT_STREQ(T_NAV_GROUP_pGetDefaultGroupName(), "GP006");
}

}  // namespace

// A walk holds the language it started with; the hold ends with its scope, nested holds keep the
// outer one, and reads after it widen a name again as the language says.
TEST_F(NavNames, AHeldLanguageLastsOnlyForItsWalk) {
  const U16 link = s_addWp("ABC");
  ASSERT_NE(link, NAV_NO_INDEX);
  {
    const T_NAV_TWR_LANGUAGE_HOLD outer;  // English
    s_language(LANGUAGE_JAPANESE);
    {
      const T_NAV_TWR_LANGUAGE_HOLD inner;
      EXPECT_STREQ(T_NAV_pGetWaypoint(link)->sName, "ABC") << "the walk still reads English";
    }
    EXPECT_STREQ(T_NAV_pGetWaypoint(link)->sName, "ABC") << "the inner hold kept the outer one";
  }
  EXPECT_EQ(s_wide(T_NAV_pGetWaypoint(link)->sName), u"ABC") << "widened once the hold is gone";
}
