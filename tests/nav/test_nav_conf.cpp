// The navigation option popup: queueing, answering, removing and drawing questions, and the
// yes/no form handed to the message-box task.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/text/g_truetype.h"
#include "nav/manager/t_nav_conf.h"
#include "support/nav_group_doubles.h"
#include "support/test_bitmap.h"

namespace {

// The answers are plain functions without arguments, so what they did can only be seen through
// this file-level log. It keeps the order of the runs and repeats, so comparing the whole vector
// also shows that nothing ran twice.
std::vector<std::string> s_ran;
void s_yesA(void) { s_ran.push_back("yesA"); }
void s_noA(void) { s_ran.push_back("noA"); }
void s_yesB(void) { s_ran.push_back("yesB"); }
// An answer that asks the next question while the queue is held.
const char* const s_pFollowUp = "Really?";
void s_askAgain(void) {
  s_ran.push_back("again");
  // The follow-up has a different yes action from its parent's, so a second EAST press logs "yesB"
  // and shows which question was answered.
  T_NAV_CONF_vShowOptions(nullptr, nullptr, s_pFollowUp, "No", "Yes", nullptr, s_yesB);
}
// An answer that empties the queue.
void s_resetAll(void) {
  s_ran.push_back("reset");
  T_NAV_CONF_vReset(0);
}

// Gives the head's text, not its address, so two questions with equal wording look the same here;
// tests that need to tell them apart use the count as well.
std::string s_head(void) {
  char buf[256] = {};
  if (!T_NAV_CONF_bHeadStatement(buf, sizeof buf)) return "(empty)";
  return buf;
}

// One key: "consumed"/"not", then the click heard.
std::string s_press(U32 key, CURSOR_POSITION dir = CURSOR_ILLEGAL) {
  // Only what this key causes stays in the call log, so checks after a press say nothing about
  // earlier calls. A test that needs those must look before pressing.
  g_navGroup.calls.clear();
  MSG_KEY_CHANGE m = {};
  m.key = key;
  m.state = KEY_DOWN;
  m.count = 1;
  m.cursor = dir;
  std::string out = T_NAV_CONF_bHandleKeys(&m) ? "consumed" : "not";
  // Neither click is added when an action answers the key: EAST with a yes action gives plain
  // "consumed", and without one "consumed good".
  if (g_navGroup.has("sema 101")) out += " bad";
  if (g_navGroup.has("sema 100")) out += " good";
  return out;
}

class NavConf : public ::testing::Test {
 protected:
  // The queue outlives a single test, so it is emptied on both sides of each one. The call log is
  // cleared after the reset, so anything the reset gives back does not count as the test's own.
  void SetUp() override {
    NAV_GROUP_DOUBLES_vFresh();
    T_NAV_CONF_vReset(0);
    g_navGroup.calls.clear();
    s_ran.clear();
  }
  void TearDown() override { T_NAV_CONF_vReset(0); }
};

TEST_F(NavConf, TheFirstQuestionTakesTheKeysAndTheLayerAndTheLastGivesThemBack) {
  static const char* const a = "First question";
  static const char* const b = "Second question";
  T_NAV_CONF_vShowOptions("Title", nullptr, a, "No", "Yes", s_noA, s_yesA);
  EXPECT_EQ(g_navGroup.count("keys "), 2u);
  // The two masks do not overlap and together cover 16 bits: 65519 + 16 = 65535. The cursor is
  // registered apart because its repeat settings differ.
  EXPECT_TRUE(g_navGroup.has("keys 65519 2 0 0 3 6")) << "all keys but the cursor, no repeat, dialog box";
  EXPECT_TRUE(g_navGroup.has("keys 16 2 1 1 1 6")) << "the cursor with repeat and acceleration";
  EXPECT_EQ(g_navGroup.count("layer 306 "), 1u);
  g_navGroup.calls.clear();
  T_NAV_CONF_vShowOptions(nullptr, nullptr, b, "No", "Yes", nullptr, nullptr);
  EXPECT_TRUE(g_navGroup.calls.empty()) << "a second question is only appended";
  EXPECT_EQ(T_NAV_CONF_u32Count(), 2u);
  EXPECT_EQ(s_head(), a);

  // EAST answers the head with yes. One question is still waiting, so the keys must stay
  // registered; they go back only with the press that empties the queue.
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_EAST), "consumed");
  EXPECT_EQ(s_ran, std::vector<std::string>{"yesA"});
  EXPECT_EQ(s_head(), b) << "the next question comes up";
  EXPECT_EQ(g_navGroup.count("unkeys"), 0u);
  EXPECT_TRUE(g_navGroup.has("sema 104")) << "a consumed key redraws";
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_WEST), "consumed good") << "no left action: a good click";
  EXPECT_TRUE(g_navGroup.has("unkeys 65534"));
  EXPECT_TRUE(g_navGroup.has("unlayer 306"));
  EXPECT_EQ(T_NAV_CONF_u32Count(), 0u);
  EXPECT_EQ(s_press(KEY_BIT_EXIT), "not") << "an empty queue takes no key";
}

// Three outcomes are covered: EXIT and WEST answer no and EAST yes, removing the question; other
// cursor directions and INFO, GOTO and MARK are swallowed with a bad click and leave it; ZOOM_IN
// and MENU pass through unhandled.
TEST_F(NavConf, TheKeysOfAQuestion) {
  struct CASE {
    U32 key;
    CURSOR_POSITION dir;
    bool withActions;
    const char* heard;
    const char* ran;  // "" none
    U32 left;         // questions left of one
  } cases[] = {
      {KEY_BIT_EXIT, CURSOR_ILLEGAL, false, "consumed good", "", 0},
      {KEY_BIT_EXIT, CURSOR_ILLEGAL, true, "consumed", "noA", 0},
      {KEY_BIT_CURSOR, CURSOR_EAST, true, "consumed", "yesA", 0},
      {KEY_BIT_CURSOR, CURSOR_EAST, false, "consumed good", "", 0},
      {KEY_BIT_CURSOR, CURSOR_WEST, true, "consumed", "noA", 0},
      {KEY_BIT_CURSOR, CURSOR_NORTH, true, "consumed bad", "", 1},
      {KEY_BIT_CURSOR, CURSOR_SOUTH_EAST, true, "consumed bad", "", 1},
      {KEY_BIT_INFO, CURSOR_ILLEGAL, true, "consumed bad", "", 1},
      {KEY_BIT_GOTO, CURSOR_ILLEGAL, true, "consumed bad", "", 1},
      {KEY_BIT_MARK, CURSOR_ILLEGAL, true, "consumed bad", "", 1},
      {KEY_BIT_ZOOM_IN, CURSOR_ILLEGAL, true, "not", "", 1},
      {KEY_BIT_MENU, CURSOR_ILLEGAL, true, "not", "", 1},
  };
  static const char* const q = "Question";
  for (const CASE& c : cases) {
    // Rows with one question left would otherwise leave it at the head, and the next row's key
    // would answer that one instead of its own.
    T_NAV_CONF_vReset(0);
    s_ran.clear();
    if (c.withActions) {
      T_NAV_CONF_vShowOptions(nullptr, nullptr, q, "No", "Yes", s_noA, s_yesA);
    } else {
      T_NAV_CONF_vShowOptions(nullptr, nullptr, q, "No", "Yes", nullptr, nullptr);
    }
    SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(static_cast<int>(c.dir)));
    EXPECT_EQ(s_press(c.key, c.dir), c.heard);
    // The empty case is handled first because indexing an empty vector is undefined; it then
    // compares equal to the "" of rows where nothing runs.
    EXPECT_EQ(s_ran.empty() ? std::string() : s_ran[0], c.ran);
    EXPECT_EQ(s_ran.size(), std::string(c.ran).empty() ? 0u : 1u) << "an answer runs once";
    EXPECT_EQ(T_NAV_CONF_u32Count(), c.left);
  }
}

TEST_F(NavConf, AnAnswerMayAskTheNextQuestionOrEmptyTheQueue) {
  static const char* const q = "Delete it?";
  // The parent has to leave the queue before its action runs. The follow-up then enters an empty
  // queue, registers keys and layer afresh, and is not removed in its parent's place.
  T_NAV_CONF_vShowOptions(nullptr, nullptr, q, "No", "Yes", nullptr, s_askAgain);
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_EAST), "consumed");
  EXPECT_EQ(T_NAV_CONF_u32Count(), 1u);
  EXPECT_EQ(s_head(), s_pFollowUp) << "the follow-up is on screen, not removed with its parent";
  EXPECT_TRUE(g_navGroup.has("layer 306 -1 on")) << "the emptied queue took the keys and the layer again";
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_EAST), "consumed");
  EXPECT_EQ(s_ran, (std::vector<std::string>{"again", "yesB"}));

  // EXIT whose action empties the queue, with a second question behind it.
  static const char* const r = "Another";
  // EXIT runs the no action, which here resets the queue from inside the key handling. The handler
  // must then neither remove another question nor give the keys back a second time.
  T_NAV_CONF_vShowOptions(nullptr, nullptr, q, "No", "Yes", s_resetAll, nullptr);
  T_NAV_CONF_vShowOptions(nullptr, nullptr, r, "No", "Yes", nullptr, nullptr);
  EXPECT_EQ(s_press(KEY_BIT_EXIT), "consumed");
  EXPECT_EQ(T_NAV_CONF_u32Count(), 0u);
  EXPECT_EQ(g_navGroup.count("unkeys 65534"), 1u) << "given back once";
}

TEST_F(NavConf, RemovingByStatementPointerTakesEveryMatchAndKeepsTheSameTextElsewhere) {
  // Named arrays are distinct objects with distinct addresses. Two pointers to equal string
  // literals could share one address, and the test would then lose its point.
  static const char s1[] = "Route in use";
  static const char s2[] = "Route in use";  // the same text at another address
  static const char other[] = "Other";
  T_NAV_CONF_vShowOptions(nullptr, nullptr, s1, "No", "Yes", nullptr, nullptr);
  T_NAV_CONF_vShowOptions(nullptr, nullptr, s2, "No", "Yes", nullptr, nullptr);
  T_NAV_CONF_vShowOptions(nullptr, nullptr, s1, "No", "Yes", nullptr, nullptr);
  T_NAV_CONF_vShowOptions(nullptr, nullptr, other, "No", "Yes", nullptr, nullptr);
  // The matches now stand at the head, in the middle and at the tail, with s2 and other between
  // them. Removing s1 leaves those two in their order, which the EXIT press below confirms.
  T_NAV_CONF_vShowOptions(nullptr, nullptr, s1, "No", "Yes", nullptr, nullptr);
  g_navGroup.calls.clear();
  T_NAV_CONF_vRemoveAllMatching(s1);
  EXPECT_EQ(T_NAV_CONF_u32Count(), 2u) << "the head and both later copies went";
  EXPECT_EQ(g_navGroup.count("unkeys"), 0u);
  EXPECT_EQ(s_press(KEY_BIT_EXIT), "consumed good");
  EXPECT_EQ(s_head(), "Other");
  T_NAV_CONF_vRemoveAllMatching(other);
  EXPECT_EQ(T_NAV_CONF_u32Count(), 0u);
  EXPECT_TRUE(g_navGroup.has("unkeys 65534"));
  EXPECT_TRUE(g_navGroup.has("unlayer 306"));
  g_navGroup.calls.clear();
  T_NAV_CONF_vRemoveAllMatching(s1);
  T_NAV_CONF_vReset(0);
  EXPECT_TRUE(g_navGroup.calls.empty()) << "nothing to give back twice";
}

TEST_F(NavConf, TheYesNoFormAsksTheMessageBoxWithNoOnTheLeft) {
  // The argument order is yes before no here, the reverse of T_NAV_CONF_vShowOptions, which takes
  // the no action first. Swapping them would compile silently, as both have the same type.
  T_NAV_CONF_vSetup("Save Changes?", s_yesA, s_noA);
  EXPECT_TRUE(g_navGroup.has("ask Save Changes?"));
  EXPECT_EQ(g_navGroup.askNo, &s_noA);
  EXPECT_EQ(g_navGroup.askYes, &s_yesA);
  EXPECT_EQ(T_NAV_CONF_u32Count(), 0u) << "not queued here";
}

class NavConfDraw : public NavConf {
 protected:
  void SetUp() override {
    NavConf::SetUp();
    // A fatal failure here keeps the test body from running, so nothing is drawn without the font.
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    TEST_vBitmapOver(&bitmap, &store, 1024, 600);
  }
  // Box coordinates count rows from the opposite end to the physical ones: y 0 reads row 599, and
  // y 599 reads row 0.
  COLOR at(S32 x, S32 y) { return G_PIXEL_colorGetPhysicalPixel(&bitmap, x, 599 - y); }
  BITMAP bitmap = {};
  std::vector<U32> store = std::vector<U32>(1024 * 600 / 2 + 1);
};

TEST_F(NavConfDraw, TheBoxIsCentredRightOfTheReadoutColumn) {
  static const char* const q = "The selected data is in use and cannot be edited";
  T_NAV_CONF_vShowOptions("Route", nullptr, q, "Cancel", "OK", nullptr, nullptr);
  T_NAV_CONF_vRender(&bitmap, nullptr);
  S32 x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(T_NAV_CONF_bLastBox(&x, &y, &w, &h));
  EXPECT_EQ(h, 1 * 24 + 78) << "one line with a header";
  // The box is centred in the 864 columns beyond the first 160. A width of 400 would give x = 464
  // / 2 + 160 = 392, leaving 232 free on either side.
  EXPECT_EQ(x, (1024 - w - 160) / 2 + 160);
  EXPECT_EQ(y, (600 - h) / 2);
  EXPECT_GT(w, 200);
  EXPECT_EQ(at(x + w / 2, y), NAV_GROUP_DOUBLES_colEntry(67)) << "the outer outline";
  EXPECT_EQ(at(x + w / 2, y + 1), NAV_GROUP_DOUBLES_colEntry(67)) << "the second outline";
  EXPECT_EQ(at(x + 3, y + h / 2), NAV_GROUP_DOUBLES_colEntry(71)) << "the fill";
  // y grows upwards, so y + h - 1 is the top row and the line lies 36 below it. With h = 102, y is
  // 249 and the line is at 314.
  EXPECT_EQ(at(x + w - 10, y + h - 1 - 36), NAV_GROUP_DOUBLES_colEntry(67)) << "the header line";
  EXPECT_EQ(at(x + 20, y + 17), NAV_GROUP_DOUBLES_colEntry(68)) << "inside the left arrow";

  // Without a title: no header, 42 more than the lines.
  T_NAV_CONF_vReset(0);
  // The reset before this matters: a new question is appended, so the titled one would still be
  // the head. The height drops from 102 to 66, the 36 of the header.
  T_NAV_CONF_vShowOptions(nullptr, nullptr, q, "No", "Yes", nullptr, nullptr);
  T_NAV_CONF_vRender(&bitmap, nullptr);
  ASSERT_TRUE(T_NAV_CONF_bLastBox(&x, &y, &w, &h));
  EXPECT_EQ(h, 24 + 42);
  T_NAV_CONF_vReset(0);
  T_NAV_CONF_vRender(&bitmap, nullptr);
  EXPECT_FALSE(T_NAV_CONF_bLastBox(nullptr, nullptr, nullptr, nullptr)) << "an empty queue draws nothing";
}

TEST_F(NavConfDraw, AStatementLongerThanTenLinesKeepsTen) {
  std::string text;
  for (int i = 0; i < 40; i++) text += "Waypoint memory is almost full and needs attention. ";
  T_NAV_CONF_vShowOptions(nullptr, nullptr, text.c_str(), "No", "Yes", nullptr, nullptr);
  T_NAV_CONF_vRender(&bitmap, nullptr);
  S32 h = 0, w = 0;
  ASSERT_TRUE(T_NAV_CONF_bLastBox(nullptr, nullptr, &w, &h));
  // The text runs to 2080 characters, far beyond ten lines, so the height stops at 240 + 42 = 282.
  EXPECT_EQ(h, 10 * 24 + 42);
  EXPECT_LE(w, 682 + 20);
}

TEST_F(NavConfDraw, AFrameIsSkippedWhileTheQueueStaysTaken) {
  static const char* const q = "Question";
  T_NAV_CONF_vShowOptions(nullptr, nullptr, q, "No", "Yes", nullptr, nullptr);
  std::promise<void> taken, drawn;
  // The mutex is held by a second thread, and the two promises fix the order: locked before the
  // snapshot, released only after the render returns. A render that waited for the mutex without
  // limit would hang the test here.
  std::thread holder([&] {
    L_MUTEX_LockWait(RES_NAV_CONF);
    taken.set_value();
    drawn.get_future().wait();
    L_MUTEX_Unlock(RES_NAV_CONF);
  });
  taken.get_future().wait();
  const std::vector<U32> before = store;
  T_NAV_CONF_vRender(&bitmap, nullptr);
  drawn.set_value();
  // Joining guarantees the mutex is free again before the second render, which must find it
  // available.
  holder.join();
  EXPECT_EQ(store, before) << "nothing drawn";
  EXPECT_FALSE(T_NAV_CONF_bLastBox(nullptr, nullptr, nullptr, nullptr));
  T_NAV_CONF_vRender(&bitmap, nullptr);
  EXPECT_TRUE(T_NAV_CONF_bLastBox(nullptr, nullptr, nullptr, nullptr)) << "the next frame draws";
}

}  // namespace
