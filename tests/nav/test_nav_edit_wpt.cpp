// The waypoint edit dialog: the name's five characters and its blanks, the position's digit
// ranges and the longitude check, the icon list's gaps, a man-overboard waypoint, leaving with
// and without changes, saving through the datum and with a position that does not read back,
// the names of the 8-bit and 16-bit languages, and the drawing's rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/navmath/datum.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/text/g_truetype.h"
#include "nav/edit/t_nav_edit_name.h"
#include "nav/edit/t_nav_edit_wpt.h"
#include "nav/task/t_nav_alarm.h"
#include "support/nav_edit_fixture.h"
#include "support/test_bitmap.h"

namespace {

// The working name as 8-bit text (16-bit characters below 0x100).
std::string nameOf(const WPT_EDIT& w) {
  std::string s;
  for (S32 p = 0; p < 12; p += 2) {
    const U16 c = T_NAV_EDIT_u16NameAt(w.Waypoint.sName, sizeof w.Waypoint.sName, p);
    if (c == 0) break;
    s += static_cast<char>(c);
  }
  return s;
}
// An 8-bit position text with the degree sign as "o".
std::string textOf(const char* pc) {
  std::string s(pc);
  for (char& c : s)
    if (static_cast<U8>(c) == 0xBA) c = 'o';
  return s;
}

class NavEditWpt : public NavEditDialog {
 protected:
  void open(U16 slot) {
    T_NAV_EDIT_vEditWaypointSetup(slot, NAV_EDIT_FIXTURE_saved, NAV_EDIT_FIXTURE_cancelled, NAV_EDIT_FIXTURE_title);
    ASSERT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_WAYPOINT);
    g_navEdit.calls.clear();
  }
  static WPT_EDIT w() { return T_NAV_EDIT_sGetWptEdit(); }
  void SetUp() override {
    NavEditDialog::SetUp();
    H_DATABASE_bUpdateValueU32(FCID("SIPF"), F_DD_MM_MMM, 2);
  }
};

TEST_F(NavEditWpt, FiveCharactersEndTheNameAndAShorterNamesBlankGoesAgain) {
  const U16 slot = wpAt("ABCDE", 25.5, -80.2);
  open(slot);
  EXPECT_EQ(right(), "good");  // the name row's value
  ASSERT_EQ(w().eState, WPT_EDIT_NAME_VALUE);
  for (int i = 0; i < 4; i++) EXPECT_EQ(right(), "good");
  EXPECT_EQ(w().nPosition, 8);
  EXPECT_EQ(right(), "good") << "right on the fifth character";
  EXPECT_EQ(w().eState, WPT_EDIT_LAT);
  EXPECT_EQ(nameOf(w()), "ABCDE");

  const U16 two = wpAt("AB", 25.5, -80.2);
  open(two);
  right();
  right();
  EXPECT_EQ(right(), "good");  // past the end: a blank is appended
  EXPECT_EQ(nameOf(w()), "AB ");
  EXPECT_EQ(w().nPosition, 4);
  EXPECT_EQ(exitKey(), "good");
  EXPECT_EQ(nameOf(w()), "AB") << "the trailing blank goes on EXIT";
  EXPECT_EQ(w().eState, WPT_EDIT_NAME);
  EXPECT_FALSE(w().bDirty);
  // Left on a trailing blank removes it; in an 8-bit language the first character is reached
  // only on entering the value, so left from the second leaves for the row.
  right();
  right();
  right();
  EXPECT_EQ(left(), "good");
  EXPECT_EQ(nameOf(w()), "AB");
  EXPECT_EQ(left(), "good");
  EXPECT_EQ(w().eState, WPT_EDIT_NAME);
}

TEST_F(NavEditWpt, NameCharactersStepThroughTheAlphabetAndSaveAsEightBitText) {
  const U16 slot = wpAt("WP001", 25.5, -80.2);
  open(slot);
  right();
  EXPECT_EQ(up(), "good");  // W -> X
  EXPECT_EQ(up(3), "silent") << "a repeat steps without a click";
  EXPECT_EQ(nameOf(w()), "YP001");
  EXPECT_EQ(down(), "good");
  EXPECT_TRUE(w().bDirty);
  EXPECT_EQ(nameOf(w()), "XP001");
  // The name row: down, down ... to Save, right saves.
  exitKey();
  for (int i = 0; i < 4; i++) down();
  ASSERT_EQ(w().eState, WPT_EDIT_SAVE);
  EXPECT_EQ(right(), "good");
  EXPECT_TRUE(g_navEdit.has("saved " + std::to_string(slot)));
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
  const WAYPOINT* stored = T_NAV_pGetWaypoint(slot);
  ASSERT_NE(stored, nullptr);
  const char expect[12] = {'X', 'P', '0', '0', '1', 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(stored->sName, expect, sizeof expect), 0) << "8-bit text, zero after its end";
}

TEST_F(NavEditWpt, ANameNotSteppedIsSavedAsStoredEvenBeyondFiveCharacters) {
  const U16 slot = wpAt("LONGNAME", 25.5, -80.2, 5);
  open(slot);
  EXPECT_EQ(nameOf(w()), "LONGN") << "five characters are edited";
  for (int i = 0; i < 3; i++) down();
  ASSERT_EQ(w().eState, WPT_EDIT_ICON);
  right();
  EXPECT_EQ(down(), "good");  // icon 6
  EXPECT_EQ(exitKey(), "good");
  EXPECT_EQ(exitKey(), "good");
  EXPECT_TRUE(g_navEdit.has("box Save Changes?"));
  ASSERT_NE(g_navEdit.yes, nullptr);
  g_navEdit.yes();
  const WAYPOINT* stored = T_NAV_pGetWaypoint(slot);
  EXPECT_EQ(stored->u8Icon, 6);
  EXPECT_EQ(std::string(stored->sName, 8), "LONGNAME");
}

TEST_F(NavEditWpt, LatitudeDigitsWrapWithinTheirRanges) {
  const U16 slot = wpAt("A", 79.5, -80.2);  // N 79º30.000'
  open(slot);
  EXPECT_EQ(textOf(w().sLat), "N 79o30.000'");
  down();
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(w().nPosition, 0) << "the hemisphere letter first";
  EXPECT_EQ(up(), "good");
  EXPECT_EQ(textOf(w().sLat), "S 79o30.000'");
  EXPECT_EQ(down(), "good");
  EXPECT_EQ(textOf(w().sLat), "N 79o30.000'");
  right();
  EXPECT_EQ(w().nPosition, 2);
  EXPECT_EQ(up(), "good");
  EXPECT_EQ(textOf(w().sLat), "N 09o30.000'") << "7 up wraps to 0 (never 8)";
  EXPECT_EQ(down(), "good");
  EXPECT_EQ(textOf(w().sLat), "N 79o30.000'");
  right();  // 9: 0 to 9
  EXPECT_EQ(up(), "good");
  EXPECT_EQ(textOf(w().sLat), "N 70o30.000'");
  right();  // 3 after the degree sign: 0 to 5
  EXPECT_EQ(w().nPosition, 5);
  up();
  up();
  up();
  EXPECT_EQ(textOf(w().sLat), "N 70o00.000'");
  EXPECT_EQ(down(), "good");
  EXPECT_EQ(textOf(w().sLat), "N 70o50.000'");
  EXPECT_TRUE(w().bLatDirty);
  EXPECT_FALSE(w().bLonDirty);
  // Right through the decimals and past the last digit: the longitude row.
  for (int i = 0; i < 4; i++) right();
  EXPECT_EQ(w().eState, WPT_EDIT_LAT_VALUE);
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(w().eState, WPT_EDIT_LON);
  EXPECT_EQ(w().nPosition, 0);
}

TEST_F(NavEditWpt, ALongitudeAbove180IsRefusedOnEveryWayOut) {
  const U16 slot = wpAt("A", 25.5, -99.5);  // W 099º30.000'
  open(slot);
  down();
  down();
  ASSERT_EQ(w().eState, WPT_EDIT_LON);
  right();
  right();      // the hundreds: 0 to 1
  up();         // W 199º30.000'
  EXPECT_EQ(textOf(w().sLon), "W 199o30.000'");
  EXPECT_EQ(up(), "good");
  EXPECT_EQ(textOf(w().sLon), "W 099o30.000'") << "1 up wraps to 0";
  up();
  // EXIT, left at the hemisphere letter, right past the last digit: each refused.
  EXPECT_EQ(exitKey(), "bad");
  EXPECT_STREQ(T_NAV_ALARM_pcNoteText(), "Invalid Longitude");
  EXPECT_EQ(w().eState, WPT_EDIT_LON_VALUE);
  left();
  ASSERT_EQ(w().nPosition, 0);
  EXPECT_EQ(left(), "bad");
  EXPECT_EQ(w().eState, WPT_EDIT_LON_VALUE);
  for (int i = 0; i < 8; i++) right();
  const S32 last = w().nPosition;
  EXPECT_EQ(right(), "bad");
  EXPECT_EQ(w().eState, WPT_EDIT_LON_VALUE);
  EXPECT_EQ(w().nPosition, last) << "the position stays";
  // 179: accepted, and on to the icon row.
  for (int i = 0; i < 8; i++) left();
  right();
  right();  // the tens
  down();  // 199 -> 189
  down();  // 179
  EXPECT_EQ(textOf(w().sLon), "W 179o30.000'");
  for (int i = 0; i < 6; i++) right();  // the six digits after the tens
  EXPECT_EQ(w().eState, WPT_EDIT_LON_VALUE);
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(w().eState, WPT_EDIT_ICON);
}

TEST_F(NavEditWpt, TheIconListSkipsTheManOverboardIconAndWraps) {
  struct CASE {
    U8 from;
    bool bUp;
    U8 to;
  };
  for (const CASE& c : {CASE{29, false, 31}, CASE{31, true, 29}, CASE{0, true, 71}, CASE{71, false, 0},
                        CASE{5, true, 4}, CASE{80, false, 0}, CASE{80, true, 71}}) {
    const U16 slot = wpAt("I", 25.5, -80.2, c.from);
    open(slot);
    for (int i = 0; i < 3; i++) down();
    right();
    ASSERT_EQ(w().eState, WPT_EDIT_ICON_VALUE);
    EXPECT_EQ(c.bUp ? up() : down(), "good");
    EXPECT_EQ(w().Waypoint.u8Icon, c.to) << int(c.from) << (c.bUp ? " up" : " down");
    EXPECT_EQ(right(), "good");
    EXPECT_EQ(w().eState, WPT_EDIT_SAVE);
    T_NAV_EDIT_vResetState();
  }
}

TEST_F(NavEditWpt, AManOverboardWaypointOffersItsNameAndSaveOnly) {
  const U16 slot = wpAt("MOB", 25.5, -80.2, 30);
  WAYPOINT mob = *T_NAV_pGetWaypoint(slot);
  mob.u8Status = NAV_KIND_MOB;
  T_NAV_vSaveWaypoint(slot, &mob, FALSE, FALSE);
  open(slot);
  EXPECT_EQ(down(), "good");
  EXPECT_EQ(w().eState, WPT_EDIT_SAVE);
  EXPECT_EQ(up(), "good");
  EXPECT_EQ(w().eState, WPT_EDIT_NAME);
  down();
  EXPECT_EQ(left(), "good");
  EXPECT_EQ(w().eState, WPT_EDIT_NAME);
  // Right on the fifth character leads to Save as well.
  right();
  for (int i = 0; i < 4; i++) right();
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(w().eState, WPT_EDIT_SAVE);
  // The table stays as it was for the next waypoint.
  T_NAV_EDIT_vResetState();
  open(wpAt("B", 25.5, -80.2));
  down();
  EXPECT_EQ(w().eState, WPT_EDIT_LAT);
}

TEST_F(NavEditWpt, LeavingUnchangedCancelsAndTheQuestionsNoCancelsToo) {
  const U16 slot = wpAt("A", 25.5, -80.2);
  open(slot);
  EXPECT_EQ(press(KEY_BIT_MENU), "pass");
  EXPECT_EQ(press(KEY_BIT_MARK), "bad");
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_NORTH_EAST), "silent") << "a diagonal is used without effect";
  EXPECT_EQ(exitKey(), "good");
  EXPECT_TRUE(g_navEdit.has("cancelled " + std::to_string(slot)));
  EXPECT_TRUE(g_navEdit.has("unlayer 304"));
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);

  open(slot);
  right();
  up();
  exitKey();
  EXPECT_EQ(exitKey(), "good");
  ASSERT_TRUE(g_navEdit.has("box Save Changes?"));
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_WAYPOINT) << "open while asked";
  g_navEdit.calls.clear();
  g_navEdit.no();
  EXPECT_TRUE(g_navEdit.has("cancelled " + std::to_string(slot)));
  EXPECT_EQ(std::string(T_NAV_pGetWaypoint(slot)->sName), "A");
}

TEST_F(NavEditWpt, TheDatumShiftsThePositionShownAndSaved) {
  H_DATABASE_bUpdateValueU32(FCID("SDTM"), DATUM_European_1950_mean, 2);
  const U16 slot = wpAt("D", 45.25, 7.5);
  const POINT before = T_NAV_pGetWaypoint(slot)->pt;
  open(slot);
  POSITION wgs{}, local{};
  nv_MeterToDegr(&before, &wgs);
  WGS84_2_Datum(wgs.lat, wgs.lon, &local.lat, &local.lon, DATUM_European_1950_mean);
  char lat[WPT_EDIT_POSITION_TEXT] = {};
  U_NAV_vFormatPosition(D_POSITION_LAT, local.lat, lat, F_DD_MM_MMM, LANGUAGE_ENGLISH, IPS_SPACE);
  EXPECT_STREQ(w().sLat, lat);
  EXPECT_NE(textOf(w().sLat), "N 45o15.000'") << "shifted";
  // One minute more of latitude, saved back through the datum; the longitude stays as stored.
  down();
  right();
  for (int i = 0; i < 4; i++) right();  // the minutes' ones
  up();
  double lat2 = 0, lon2 = 0;
  ASSERT_TRUE(U_NAV_bParsePosition(D_POSITION_LAT, w().sLat, &lat2, F_DD_MM_MMM, LANGUAGE_ENGLISH));
  ASSERT_TRUE(U_NAV_bParsePosition(D_POSITION_LON, w().sLon, &lon2, F_DD_MM_MMM, LANGUAGE_ENGLISH));
  POSITION back{};
  Datum_2_WGS84(DATUM_European_1950_mean, lat2, lon2, &back.lat, &back.lon);
  POINT expect{};
  nv_DegrToMeter(&back, &expect);
  T_NAV_vEWSave();
  const POINT after = T_NAV_pGetWaypoint(slot)->pt;
  EXPECT_EQ(after.y, expect.y);
  EXPECT_EQ(after.x, before.x);
  H_DATABASE_bUpdateValueU32(FCID("SDTM"), DATUM_WGS_84, 2);
}

TEST_F(NavEditWpt, APositionThatNoLongerReadsKeepsTheStoredPointButSavesTheName) {
  const U16 slot = wpAt("P", 25.5, -80.2);
  const POINT before = T_NAV_pGetWaypoint(slot)->pt;
  open(slot);
  right();
  up();  // P -> Q
  exitKey();
  down();
  right();
  right();
  up();  // a latitude digit
  // The language changes under the open dialog: its 8-bit position text no longer reads.
  language(LANGUAGE_JAPANESE);
  T_NAV_vEWSave();
  language(LANGUAGE_ENGLISH);
  const WAYPOINT* stored = T_NAV_pGetWaypoint(slot);
  EXPECT_EQ(stored->pt.x, before.x);
  EXPECT_EQ(stored->pt.y, before.y);
  EXPECT_EQ(stored->sName[0], 'Q');
  EXPECT_EQ(stored->sName[1], 0) << "8-bit as at opening";
}

TEST_F(NavEditWpt, SixteenBitNamesStayWideAndTheKoreanFirstCharacterRunsThroughThePresets) {
  language(LANGUAGE_ENGLISH_UNICODE);
  WAYPOINT rec = {};
  rec.u8Status = NAV_KIND_SAVED;
  const char wide[12] = {0, 'K', 0, 'A', 0, 0};
  std::memcpy(rec.sName, wide, sizeof wide);
  const U16 slot = T_NAV_u16WaypointAdd(&rec, TRUE, FALSE);
  open(slot);
  EXPECT_TRUE(w().bWide);
  right();
  EXPECT_EQ(w().nPosition, 0) << "16-bit: the first character is reached";
  up();
  right();
  right();  // a blank appended
  EXPECT_EQ(exitKey(), "good");
  T_NAV_vEWSave();
  const char expect[12] = {0, 'L', 0, 'A', 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(T_NAV_pGetWaypoint(slot)->sName, expect, sizeof expect), 0);

  // The preset ring of Korean and the two Chinese at the first position only.
  struct CASE {
    U16 c;
    bool bUp;
    U16 to;
  };
  for (const CASE& k : {CASE{0x0041, true, 0xFDD0}, CASE{0xFDD0, true, 0xFDD1}, CASE{0xFDED, true, 0xFDFF},
                        CASE{0xFDFF, true, 0xFDD0}, CASE{0xFDD0, false, 0xFDFF}, CASE{0xFDFF, false, 0xFDED},
                        CASE{0x0041, false, 0xFDFF}})
    EXPECT_EQ(T_NAV_EDIT_u16StepNameChar(LANGUAGE_KOREAN, k.c, k.bUp, true), k.to) << std::hex << k.c;
  EXPECT_EQ(T_NAV_EDIT_u16StepNameChar(LANGUAGE_KOREAN, 0x0041, true, false), 0x0042) << "elsewhere the alphabet";
  // German's 8-bit alphabet read as Latin-1: A, Ä, B ...; z wraps through the digits.
  EXPECT_EQ(T_NAV_EDIT_u16StepNameChar(LANGUAGE_GERMAN, 'A', true, false), 0x00C4);
  EXPECT_EQ(T_NAV_EDIT_u16StepNameChar(LANGUAGE_GERMAN, 0x00C4, true, false), 'B');
  EXPECT_EQ(T_NAV_EDIT_u16StepNameChar(LANGUAGE_GERMAN, 0x3042, true, false), 'A') << "not in it: the first";
  EXPECT_EQ(T_NAV_EDIT_u16StepNameChar(LANGUAGE_GERMAN, 0x3042, false, false), '+') << "not in it: the last";
}

TEST_F(NavEditWpt, TheRowsAreDrawnWhereTheLayoutPutsThem) {
  ASSERT_TRUE(G_TRUETYPE_bInit());
  const U16 slot = wpAt("A", 25.5, -80.2, 3);
  open(slot);
  std::vector<U32> store(1024 * 600 / 2 + 1, 0);
  BITMAP bitmap = {};
  TEST_vBitmapOver(&bitmap, &store, 1024, 600);
  T_NAV_EDIT_vRender(&bitmap, nullptr);
  auto at = [&](S32 x, S32 y) { return G_PIXEL_colorGetPhysicalPixel(&bitmap, x, 599 - y); };
  // The field area's fill (entry 129) and the value frame of the latitude row (entry 130, from
  // x 532 at 5 pixels below its text line 287).
  EXPECT_EQ(at(600, 200), NAV_GROUP_DOUBLES_colEntry(129));
  EXPECT_EQ(at(600, 282), NAV_GROUP_DOUBLES_colEntry(130));
  EXPECT_EQ(at(532 + 243, 300), NAV_GROUP_DOUBLES_colEntry(130));
  // The selected name row: its label framed in entry 130 from (407, 335).
  EXPECT_EQ(at(407, 350), NAV_GROUP_DOUBLES_colEntry(130));
  // The information box's outline in entry 131 at (402, 24).
  EXPECT_EQ(at(500, 24), NAV_GROUP_DOUBLES_colEntry(131));
  // Editing the latitude: the value's fill (entry 128) from (532, 283).
  down();
  right();
  T_NAV_EDIT_vRender(&bitmap, nullptr);
  EXPECT_EQ(at(770, 290), NAV_GROUP_DOUBLES_colEntry(128));
}

}  // namespace
