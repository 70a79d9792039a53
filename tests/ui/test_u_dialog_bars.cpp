// The dialog library's second half: pane dialogs, the alarm and notification bars and the
// message blocks, on a screen with a distinct value in every colour entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <string>

#include "unit/startup/main_start.h"
#include "gfx/text/g_fonts.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_string.h"
#include "gfx/icons_generated.h"
#include "support/child_process.h"
#include "support/ui_canvas.h"
#include "ui/info/t_info.h"
#include "ui/dialog/u_dialog.h"
#include "ui/dialog/u_dialog_bars.h"
#include "ui/info/u_fonts.h"

namespace {

class Bars : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_UI_vInit(); }
  void SetUp() override {
    TEST_UI_vDistinctColors();
    TEST_UI_vLanguage(LANGUAGE_ENGLISH);
    T_INFO_vStoreDataBoxOption(DATA_BOXES_OFF);
    H_DATABASE_vDeleteEntry(FCID("ICAC"));
  }
  const FONT_DEF* font = myriad_pro_bold_size19_font_def_ptr;
  const FONT_DEF* bar = myriad_pro_bold_size17_font_def_ptr;
};

TestScreen::Box s_frame(const TestScreen& s) { return s.colored(TEST_UI_Entry(32)); }

std::string s_textOfWidth(const FONT_DEF* font, U32 width) {
  std::string text;
  while (G_STRING_u32GetWidth(font, (text + "w").c_str()) <= width) text += "w";
  return text;
}

void s_vPane(TestScreen& s, const char* text, S32 left, S32 right, const ICON* statement = nullptr,
             const ICON* li = nullptr, const ICON* ri = nullptr, BOOLEAN choice = FALSE) {
  U_DIALOG_vDrawLocalDialogWithConfirm(&s.bmp, nullptr, text, myriad_pro_bold_size19_font_def_ptr, "No", "Yes",
                                       JUSTIFICATION_LEFT, JUSTIFICATION_CENTER, choice, choice, FALSE, 0, left, right,
                                       statement, li, ri);
}

TEST_F(Bars, PaneDialogPlacement) {
  const std::string wide400 = s_textOfWidth(font, 400);
  // A right pane from 512 to the screen's edge: a 320-pixel box centred in the pane.
  TestScreen a;
  s_vPane(a, wide400.c_str(), 512, 1024);
  EXPECT_EQ(s_frame(a).w, 320);
  EXPECT_EQ(s_frame(a).x, 512 + (512 - 320) / 2);
  // A narrower right pane whose centred box would pass 979: pushed left to end there.
  TestScreen b;
  s_vPane(b, wide400.c_str(), 800, 1024);
  EXPECT_EQ(s_frame(b).x + s_frame(b).w, 979);
  // A left pane at the screen's edge with a narrow span: not left of 45.
  TestScreen c;
  s_vPane(c, "Hi", 0, 60);
  EXPECT_EQ(s_frame(c).x, 45);
}

TEST_F(Bars, PaneDialogHeights) {
  // No text but a statement icon: laid out as two lines, the icon centred between the margins.
  TestScreen icon, twoLines;
  s_vPane(icon, nullptr, 0, 1024, &Torva91012_msg_notification_icon);
  const TestScreen::Box f = s_frame(icon);
  EXPECT_EQ(f.w, 94);
  EXPECT_EQ(f.h, 112 + 16);
  const TestScreen::Box drawnIcon = icon.colored(TEST_UI_Entry(84));  // the icon's white (palette index 4)
  ASSERT_GT(drawnIcon.w, 0);
  const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(&Torva91012_msg_notification_icon));
  EXPECT_GE(drawnIcon.x, f.x + 47 + (47 - iw - 47) / 2);
  EXPECT_LE(drawnIcon.x + drawnIcon.w, f.x + 47 + (47 - iw - 47) / 2 + iw);
  // Both choice icons: a message area 34 pixels taller than with one icon.
  TestScreen one, both;
  s_vPane(one, "Text", 0, 1024, nullptr, &Torva91012_msg_notification_icon, nullptr, TRUE);
  s_vPane(both, "Text", 0, 1024, nullptr, &Torva91012_msg_notification_icon, &Torva91012_msg_notification_icon, TRUE);
  EXPECT_EQ(s_frame(both).h - s_frame(one).h, 34);
}

TEST_F(Bars, AlarmBarBelowTheCursorBox) {
  TestScreen plain, cursor;
  U_DIALOG_vDrawDialogAlarm(&plain.bmp, "Shallow Water");
  H_DATABASE_bUpdateEverythingU32(FCID("ICAC"), 1, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_DIALOG_vDrawDialogAlarm(&cursor.bmp, "Shallow Water");
  const TestScreen::Box a = plain.drawn(), b = cursor.drawn();
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.w, 1024);
  EXPECT_EQ(a.y + a.h, 600);  // one line: 34 rows and the black line below
  EXPECT_EQ(a.h, 35);
  EXPECT_EQ(a.y - b.y, 56);
  // Black text on the amber body.
  const TestScreen::Box body = plain.colored(TEST_UI_Entry(241));
  EXPECT_EQ(body.h, 30);
  EXPECT_EQ(plain.get(500, a.y), TEST_UI_Entry(32));  // the black line under the bar
  bool blackText = false;
  for (S32 row : plain.rowsWith(TEST_UI_Entry(32), 300, 700)) blackText |= row > a.y + 2 && row < a.y + 33;
  EXPECT_TRUE(blackText);
  EXPECT_EQ(plain.white(0, 0, 1023, 599).x, -1);
}

TEST_F(Bars, NotificationBarHeights) {
  const S32 lift = TEST_UI_BaselineLift(bar);
  TestScreen one;
  U_DIALOG_vDrawDialogGenericNotification(&one.bmp, "RECORD");
  EXPECT_EQ(one.drawn().y, 0);
  EXPECT_EQ(one.drawn().h, 35);  // 34 rows and the black line on top
  EXPECT_EQ(one.get(500, 34), TEST_UI_Entry(32));
  EXPECT_EQ(one.white(0, 0, 1023, 599).y - lift, 8);
  // Two lines: 80 rows.
  std::string two = s_textOfWidth(bar, 700) + " " + s_textOfWidth(bar, 700);
  TestScreen t;
  U_DIALOG_vDrawDialogGenericNotification(&t.bmp, two.c_str());
  EXPECT_EQ(t.get(500, 80), TEST_UI_Entry(32));
  EXPECT_EQ(t.drawn().h, 81);
  // Beside the readout column the bar starts at the column's edge.
  T_INFO_vStoreDataBoxOption(DATA_BOXES_ON);
  H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), 53, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("XDPT"), 1, P_HIGHEST, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("BXDP"), FCID("XDPT"), P_HIGHEST, D_FCID, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SIS1"), FCID("BXDP"), P_HIGHEST, D_FCID, nullptr, DB_NEVER_EXPIRES);
  TestScreen c;
  U_DIALOG_vDrawDialogGenericNotification(&c.bmp, "Recording");
  EXPECT_EQ(c.drawn().x, 160);
  H_DATABASE_vDeleteEntry(FCID("SIS1"));
}

// The status banner's box: the bar's look and height, as wide as its text with 30 pixels either
// side (at least 180) and centred in the view area; what it draws is the box it reports.
TEST_F(Bars, NotificationBoxIsAsWideAsItsTextAndCentred) {
  for (const char* text : {"Sim", "Simulation", "Playback Paused", "Track: Spring Creek Bend 01"}) {
    SCOPED_TRACE(text);
    TestScreen s;
    U_DIALOG_vDrawNotificationBox(&s.bmp, text);
    const U_DIALOG_BOX b = U_DIALOG_tNotificationBox(1024, text);
    const TestScreen::Box d = s.drawn();
    EXPECT_EQ(d.x, b.x);
    EXPECT_EQ(d.y, 0);
    EXPECT_EQ(d.w, b.w);
    EXPECT_EQ(d.h, 35);
    EXPECT_EQ(b.h, 35);
    const S32 textWidth = static_cast<S32>(G_STRING_u32GetWidth(bar, text));
    EXPECT_EQ(b.w, std::max(180, textWidth + 60));
    EXPECT_LE(std::abs(b.x + b.w / 2 - 512), 1);
    const TestScreen::Box w = s.white(0, 0, 1023, 599);
    EXPECT_GE(w.x, b.x + 28);  // the text inside, centred
    EXPECT_EQ(s.get(b.x + b.w / 2, 34), TEST_UI_Entry(32));
    EXPECT_EQ(s.get(b.x + b.w - 1, 10), TEST_UI_Entry(238));  // the box's own right edge
  }
}

// A notification longer than the 100-byte line buffer draws its first 100 bytes, nothing more.
TEST_F(Bars, NotificationLinesAreCutToTheirBuffer) {
  const std::string text(300, 'i');
  TestScreen s;
  U_DIALOG_vDrawDialogGenericNotification(&s.bmp, text.c_str());
  // The first line as it must look: the first 100 bytes, centred in the bar.
  const std::string first(100, 'i');
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(bar, first.c_str()));
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(text.c_str(), lines, bar, 994, FALSE);
  ASSERT_GE(n, 2);
  const S32 I = 34 * n + 8;
  const S32 y = I + 2 - 10 - 23;
  TestScreen expected;
  POINT at{(1024 - w) / 2, y};
  G_STRING_vPut(&expected.bmp, G_COLOR_WHITE, &at, bar, first.c_str());
  for (S32 row = y - 6; row < y + 25; row++) {
    for (S32 x = 0; x < 1024; x++) {
      ASSERT_EQ(s.get(x, row) == G_COLOR_WHITE, expected.get(x, row) == G_COLOR_WHITE) << x << "," << row;
    }
  }
}

TEST_F(Bars, NotificationWithIcon) {
  const std::string longText = s_textOfWidth(bar, 1200);
  TestScreen s;
  U_DIALOG_vDrawDialogGenericNotificationWithIcon(&s.bmp, longText.c_str(), ICON_INCOMING_PHONE_CALL);
  EXPECT_EQ(s.drawn().h, 35);
  const TestScreen::Box text = s.colored(G_COLOR_WHITE);
  const TestScreen::Box icon = s.colored(TEST_UI_Entry(90));  // green, palette index A
  ASSERT_GT(text.w, 0);
  ASSERT_GT(icon.w, 0);
  EXPECT_LT(icon.x + icon.w, text.x);
  EXPECT_LE(text.w, 1024 - 51 + 10);
  // The text ends in "...": the last columns hold only dots, no taller glyph.
  const S32 dots = static_cast<S32>(G_STRING_u32GetWidth(bar, "..."));
  const TestScreen::Box tail = s.white(text.x + text.w - dots + 2, 0, text.x + text.w, 34);
  const TestScreen::Box all = s.white(text.x, 0, text.x + text.w, 34);
  const std::vector<S32> tailRows = s.rowsWith(G_COLOR_WHITE, text.x + text.w - dots + 2, text.x + text.w);
  const std::vector<S32> allRows = s.rowsWith(G_COLOR_WHITE, text.x, text.x + text.w);
  ASSERT_FALSE(tailRows.empty());
  EXPECT_EQ(tail.y, all.y);
  EXPECT_LT(tailRows.back() - tailRows.front(), (allRows.back() - allRows.front()) / 2);
  // A message icon stands at the left with the text behind it.
  TestScreen m;
  U_DIALOG_vDrawDialogGenericNotificationWithIcon(&m.bmp, "Hello", ICON_NORMAL_MESSAGE);
  EXPECT_EQ(m.colored(TEST_UI_Entry(84)).x >= 9 && m.colored(TEST_UI_Entry(84)).x < 9 + 24, true);
}

TEST_F(Bars, MessageBlock) {
  const FONT_DEF* f = myriad_pro_size14_font_def_ptr;
  const std::string text = "FIRST LINE " + s_textOfWidth(f, 180) + " LAST";
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const U32 n = U_DIALOG_u16ExtractTextIntoLines(text.c_str(), lines, f, 200, FALSE);
  ASSERT_GE(n, 3u);
  const U32 s = G_FONTS_u32GetHeight(f) + 4;
  TestScreen screen;
  const POINT anchor{300, 300};
  const U32 height = U_DIALOG_u32DrawMessageBlock(&screen.bmp, text.c_str(), f, 4, JUSTIFICATION_LEFT,
                                                  JUSTIFICATION_CENTER, &anchor, 200, 0x1234, G_COLOR_WHITE);
  EXPECT_EQ(height, s * n + 2);
  const TestScreen::Box block = screen.colored(0x1234);
  EXPECT_EQ(block.x, 300);
  EXPECT_EQ(block.w, 200);
  EXPECT_EQ(block.y, 300 - static_cast<S32>(height) / 2);
  EXPECT_EQ(block.h, static_cast<S32>(height));
  // The first line at the top: "FIRST" is the highest text.
  const S32 lift = TEST_UI_BaselineLift(f);
  const std::vector<S32> rows = screen.rowsWith(G_COLOR_WHITE, 300, 330);
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.back(), block.y + 7 + static_cast<S32>((n - 1) * s) + lift);
  // The outlined block: rounded outlines 2 pixels outside the block.
  TestScreen o;
  U_DIALOG_vDrawMessageBlockOutlined(&o.bmp, text.c_str(), f, 4, JUSTIFICATION_LEFT, JUSTIFICATION_BOTTOM, &anchor,
                                     200, 0x1234, G_COLOR_WHITE, 0x4321);
  const TestScreen::Box outline = o.colored(0x4321);
  EXPECT_EQ(outline.x, 298);
  EXPECT_EQ(outline.y, 298);
  EXPECT_EQ(outline.w, 204);
  EXPECT_EQ(outline.h, static_cast<S32>(height) + 4);
}

TEST(BarsFatal, MessageBlockRefusesOtherJustifications) {
  const ChildResult r = TEST_RunInChild([] {
    TEST_UI_vInit();
    TestScreen s;
    const POINT anchor{10, 10};
    U_DIALOG_u32DrawMessageBlock(&s.bmp, "x", myriad_pro_size14_font_def_ptr, 0, JUSTIFICATION_LEFT,
                                 JUSTIFICATION_LEFT, &anchor, 100, 0, 0xFFFF);
  });
  EXPECT_EQ(r.status, 10) << r.out << r.err;
  EXPECT_NE((r.out + r.err).find("Invalid box justification"), std::string::npos) << r.out << r.err;
}

}  // namespace
