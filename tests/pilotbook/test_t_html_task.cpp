// The pilot-book browser task with its neighbours recorded: the home page on the cards and
// "IPPB", loads with the bottom-bar buttons, the selection ring, scrolling, the keys, the pane
// geometry, the palette, the picture and the pane callback, and the two load faults (an empty
// fallback, a link off the card).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "chart/task/t_chart_palettes.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "page_file.h"
#include "pilotbook/pilotbook_seams.h"
#include "pilotbook/t_html.h"
#include "support/chart_render.h"
#include "support/service_fixture.h"

namespace {

struct Record {
  std::vector<std::string> keys;  // "keys 100 2 0 0 3", "unkeys 170"
  std::vector<SEMA> signals;
  S32 rightWidth = 512, leftWidth = 512;
  COLOR table[256] = {};
  int loads = 0;  // load messages handled
};
Record g;

constexpr char kPb[] = "/mnt/mmc0/vendor/charts/pb/";
const std::string kIndexUrl = "file:///mnt/mmc0/vendor/charts/pb/index.pbp";

std::string Host(const std::string& unit) {
  char host[1024];
  return HOSTFS_bResolve(unit.c_str(), host, sizeof host) ? host : "";
}

void Page(const std::string& name, const std::string& body, const char* folder = kPb) {
  ASSERT_FALSE(WriteUnitFile((std::string(folder) + name).c_str(), "<html><body>" + body + "</body></html>").empty());
}

void SetS32(FOURCHARID id, S32 v) {
  H_DATABASE_bUpdateEverythingS32(id, v, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

int Count(SEMA s) {
  int n = 0;
  for (SEMA x : g.signals) n += x == s;
  return n;
}

class Browser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    HOSTFS_vInit();
    TEST_RENDER_vSetupEngine();
  }
  void SetUp() override {
    Pump();
    H_DATABASE_vInit();
    T_HTML_vReset();
    g = Record{};
    for (int i = 0; i < 256; ++i) g.table[i] = static_cast<COLOR>(0x1000 + i);
    // The table stays in force after SetUp: it lives as long as the program.
    static PILOTBOOK_SEAMS s;
    s = PILOTBOOK_SEAMS{};
    s.U_KEYBOARD_bRegisterKeys = [](MBOX, U32 keys, KEY_STATE st, BOOLEAN rep, BOOLEAN acc, CURSOR_MODE cm,
                                    KEY_USAGE u) -> BOOLEAN {
      char t[64];
      std::snprintf(t, sizeof t, "keys %x %d %d %d %d %d", keys, st, rep, acc, cm, u);
      g.keys.push_back(t);
      return TRUE;
    };
    s.U_KEYBOARD_bUnregisterKeys = [](MBOX, U32 keys) -> BOOLEAN {
      char t[32];
      std::snprintf(t, sizeof t, "unkeys %x", keys);
      g.keys.push_back(t);
      return TRUE;
    };
    s.L_SEMA_Signal = [](SEMA x) -> ERC {
      g.signals.push_back(x);
      return 0;
    };
    s.T_VIEW_s32SplitViewLeftWidth = [](S32, S32) -> S32 { return g.leftWidth; };
    s.T_VIEW_s32SplitViewRightWidth = [](S32, S32) -> S32 { return g.rightWidth; };
    s.COLOR_pcolColorTable = []() -> COLOR* { return g.table; };
    s.U_CHART_CACHE_pJumpBuffer = []() -> U_CHART_CACHE_ESCAPE_POINT* { return nullptr; };
    PILOTBOOK_vSetSeams(&s);
    std::error_code e;
    std::filesystem::remove_all(Host("/mnt/mmc0"), e);
    std::filesystem::remove_all(Host("/mnt/mmc1"), e);
    T_HTML_vInit();
    Pump();
  }
  void TearDown() override {
    Pump();
    T_HTML_vReset();
    PILOTBOOK_vSetSeams(nullptr);
  }
  static void Pump() {
    while (void* m = L_MBOX_Receive(M_HTML)) {
      if (static_cast<GENERIC_MESSAGE*>(m)->Cmd == CMD_ID_HTML_LOAD_URL) ++g.loads;
      T_HTML_vHandleMail(m);
    }
  }
  // Browser 0 set up on the pilot-book pane with cards as given.
  static void Run(bool card0 = true, bool card1 = false) {
    SetS32(FCID("CVEW"), 50);
    SetS32(FCID("CVAS"), SPLIT_RIGHT_WINDOW);
    H_DATABASE_bUpdateEverythingBoolean(FCID("CSD0"), card0, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingBoolean(FCID("CSD1"), card1, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    GENERIC_MESSAGE* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    m->Cmd = CMD_ID_RUN_SYSTEM;
    T_HTML_vHandleMail(m);
    Pump();
  }
  static void Load(const std::string& url, const char* comment = nullptr, bool relative = false) {
    T_HTML_vLoadURL(0, url.c_str(), HTML_DEVICE_MMC0, comment, relative);
    Pump();
  }
  static void Key(U32 key, KEY_STATE st = KEY_DOWN, CURSOR_POSITION c = CURSOR_ILLEGAL, U32 count = 1) {
    auto* k = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
    *k = MSG_KEY_CHANGE{};
    k->header.Cmd = CMD_ID_KEY_CHANGE;
    k->key = key;
    k->state = st;
    k->cursor = c;
    k->count = count;
    T_HTML_vHandleMail(k);
    Pump();
  }
  static void East() { Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_EAST); }
  static void West() { Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_WEST); }
  static HTML_BROWSER_INFO& B() { return *T_HTML_psBrowser(); }
  static std::string Url() { return B().cURL; }
  static bool IPPB() {
    BOOLEAN v = FALSE;
    return H_DATABASE_bFetchBoolean(FCID("IPPB"), &v, nullptr, nullptr) && v;
  }
  // A pixel of the active picture (y up).
  static COLOR Active(S32 x, S32 y) {
    const BITMAP& b = B().HtmlActiveBitmap;
    const U16* px = reinterpret_cast<const U16*>(b.pBuffer);
    return px[x + b.__u32PixelWidthOfBuffer * (HTML_BITMAP_ROWS - 1 - y)];
  }
};

TEST_F(Browser, HomePageFollowsBothSlotsAndLoadsAtOnce) {
  Page("index.pbp", "Harbours");
  Run();
  EXPECT_TRUE(IPPB());
  EXPECT_EQ(Url(), kIndexUrl);
  EXPECT_TRUE(B().bActiveBitmapValid);
  // The card leaves slot 0; slot 1 holds pages: still there, from slot 1.
  std::filesystem::remove_all(Host("/mnt/mmc0"));
  Page("index.pbp", "Other harbours", "/mnt/mmc1/vendor/charts/pb/");
  H_DATABASE_bUpdateValueBoolean(FCID("CSD0"), FALSE, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("CSD1"), TRUE, 2);
  Pump();
  EXPECT_TRUE(IPPB());
  EXPECT_EQ(Url(), "file:///mnt/mmc1/vendor/charts/pb/index.pbp");
  EXPECT_EQ(B().eDevice, HTML_DEVICE_MMC1);
  H_DATABASE_bUpdateValueBoolean(FCID("CSD1"), FALSE, 2);
  Pump();
  EXPECT_FALSE(IPPB());
  // A mounted card without the home page.
  H_DATABASE_bUpdateValueBoolean(FCID("CSD1"), TRUE, 2);
  std::filesystem::remove_all(Host("/mnt/mmc1"));
  Pump();
  EXPECT_FALSE(IPPB());
}

TEST_F(Browser, LoadRuleAndComments) {
  // The posted message: lower case, ".html#x" becomes ".pbp"; the caller keeps its strings.
  T_HTML_vLoadURL(0, "file:///mnt/mmc0/vendor/charts/pb/Ports/Page.HTML#x", HTML_DEVICE_MMC0, "Quay", FALSE);
  auto* m = static_cast<MSG_HTML_LOAD_URL*>(L_MBOX_Receive(M_HTML));
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->pURL, "file:///mnt/mmc0/vendor/charts/pb/ports/page.pbp");
  EXPECT_STREQ(m->pSearchComment, "Quay");
  EXPECT_EQ(m->eDevice, HTML_DEVICE_MMC0);
  EXPECT_FALSE(m->bRelative);
  H_MEMORY_vFree(m->pURL);
  H_MEMORY_vFree(m->pSearchComment);
  H_MEMORY_vFree(m);
  // 512 characters: refused, nothing posted.
  T_HTML_vLoadURL(0, ("file:///" + std::string(504, 'a')).c_str(), HTML_DEVICE_MMC0, nullptr, FALSE);
  EXPECT_EQ(L_MBOX_Receive(M_HTML), nullptr);

  std::string body;
  for (int i = 0; i < 60; ++i) body += "line " + std::to_string(i) + "<br>";
  body += "<!-- Harbour North -->North quay<br>";
  for (int i = 0; i < 60; ++i) body += "more " + std::to_string(i) + "<br>";
  Page("index.pbp", "Harbours");
  Page("3.pbp", body);
  Run();
  Load("file:///mnt/mmc0/vendor/charts/pb/3.pbp", "harbour");
  EXPECT_EQ(Url(), "file:///mnt/mmc0/vendor/charts/pb/3.pbp");
  EXPECT_GT(B().StartPos.py, 60 * 15);
  EXPECT_EQ(B().StartPos.px, 0);
  // A comment no page comment starts with: the top.
  Load("file:///mnt/mmc0/vendor/charts/pb/3.pbp", "North");
  EXPECT_EQ(B().StartPos.py, 0);
  // A reload keeps the page and goes to the top.
  B().StartPos.py = 100;
  T_HTML_vRefreshPage(0);
  Pump();
  EXPECT_EQ(Url(), "file:///mnt/mmc0/vendor/charts/pb/3.pbp");
  EXPECT_EQ(B().StartPos.py, 0);
}

TEST_F(Browser, ButtonsOfNumberedAndIndexPages) {
  Page("index.pbp", "Harbours");
  Page("6.pbp", "six");
  Page("7.pbp", "seven");
  Page("8.pbp", "eight");
  Page("ports/index.pbp", "Ports");
  Run();
  // The top-level home page: every button off.
  EXPECT_FALSE(B().bPrevEnable);
  EXPECT_FALSE(B().bHomeEnable);
  EXPECT_FALSE(B().bNextEnable);
  Load("file:///mnt/mmc0/vendor/charts/pb/7.pbp");
  EXPECT_TRUE(B().bPrevEnable);
  EXPECT_TRUE(B().bHomeEnable);
  EXPECT_TRUE(B().bNextEnable);
  Load("./8.pbp", nullptr, true);
  EXPECT_EQ(Url(), "file:///mnt/mmc0/vendor/charts/pb/8.pbp");
  EXPECT_TRUE(B().bPrevEnable);
  EXPECT_FALSE(B().bNextEnable);
  struct {
    const char* url;
    LINK_STATE button;
    const char* target;
  } cases[] = {
      {"file:///mnt/mmc0/vendor/charts/pb/7.pbp", LINK_STATE_HOME, "./index.pbp"},
      {"file:///mnt/mmc0/vendor/charts/pb/ports/index.pbp", LINK_STATE_HOME, "../index.pbp"},
      {"file:///mnt/mmc0/vendor/charts/pb/7.pbp", LINK_STATE_PREVIOUS, "./6.pbp"},
      {"file:///mnt/mmc0/vendor/charts/pb/7.pbp", LINK_STATE_NEXT, "./8.pbp"},
      {"7", LINK_STATE_NEXT, "./1.pbp"},
      {"7", LINK_STATE_PREVIOUS, "./-1.pbp"},
  };
  for (const auto& c : cases) {
    char* t = T_HTML_sGetSequentialURL(c.url, c.button);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, c.target) << c.url << " " << c.button;
    H_MEMORY_vFree(t);
  }
  EXPECT_EQ(T_HTML_nGetPageNumber("file:///a/b/12.pbp"), 12);
  EXPECT_EQ(T_HTML_nGetPageNumber("file:///a/b/index.pbp"), 0);
  EXPECT_EQ(T_HTML_nGetPageNumber("file:///a.b/12"), 0);
  // Home from a numbered page goes to the index beside it, through the go-to key.
  Load("file:///mnt/mmc0/vendor/charts/pb/7.pbp");
  West();  // inactive -> Next
  West();  // Home
  EXPECT_EQ(B().eLinkState, LINK_STATE_HOME);
  Key(KEY_BIT_GOTO);
  EXPECT_EQ(Url(), kIndexUrl);
  EXPECT_EQ(B().eLinkState, LINK_STATE_INACTIVE);  // Home is off on the home page
}

TEST_F(Browser, SelectionRingWalksLinksInTheWindowThenTheButtons) {
  std::string tall = "<a href=\"7.pbp\">seven</a><br><a href=\"8.HTM\">eight</a><br>";
  for (int i = 0; i < 40; ++i) tall += "row<br>";
  tall += "<a href=\"far.pbp\">far</a>";
  Page("index.pbp", "none here");
  Page("5.pbp", tall);
  Page("4.pbp", "four");
  Page("7.pbp", "seven");
  Page("8.pbp", "eight");
  Run();
  // A page without links, every button off: east ends inactive after four steps.
  g.signals.clear();
  East();
  EXPECT_EQ(B().eLinkState, LINK_STATE_INACTIVE);
  EXPECT_EQ(Count(SEMA_KEYCLICK_GOOD), 1);
  West();
  EXPECT_EQ(B().eLinkState, LINK_STATE_INACTIVE);

  Load("file:///mnt/mmc0/vendor/charts/pb/5.pbp");
  ASSERT_TRUE(B().bPrevEnable);
  ASSERT_FALSE(B().bNextEnable);
  std::vector<std::string> walk;
  for (int i = 0; i < 5; ++i) {
    East();
    walk.push_back(B().eLinkState == LINK_STATE_HYPERLINK ? reinterpret_cast<char*>(B().LinkInfo.hyper_link)
                                                          : std::to_string(B().eLinkState));
  }
  // The link below the window and the Next button (no 6.pbp) are passed over.
  EXPECT_EQ(walk, (std::vector<std::string>{"7.pbp", "8.HTM", "2", "3", "7.pbp"}));
  std::vector<std::string> back;
  for (int i = 0; i < 4; ++i) {
    West();
    back.push_back(B().eLinkState == LINK_STATE_HYPERLINK ? reinterpret_cast<char*>(B().LinkInfo.hyper_link)
                                                          : std::to_string(B().eLinkState));
  }
  EXPECT_EQ(back, (std::vector<std::string>{"3", "2", "8.HTM", "7.pbp"}));
  // GO TO follows the link relative to the page, through the load rule.
  East();
  ASSERT_STREQ(reinterpret_cast<char*>(B().LinkInfo.hyper_link), "8.HTM");
  Key(KEY_BIT_GOTO);
  EXPECT_EQ(Url(), "file:///mnt/mmc0/vendor/charts/pb/8.pbp");
  EXPECT_EQ(B().eLinkState, LINK_STATE_INACTIVE);
  // Not the pilot-book pane: the keys do nothing but click.
  Load("file:///mnt/mmc0/vendor/charts/pb/5.pbp");
  SetS32(FCID("CVAS"), SPLIT_LEFT_WINDOW);
  Pump();
  g.signals.clear();
  East();
  EXPECT_EQ(B().eLinkState, LINK_STATE_INACTIVE);
  EXPECT_EQ(Count(SEMA_KEYCLICK_GOOD), 1);
}

TEST_F(Browser, ScrollingStopsAtTheEndsWithTheBadClick) {
  std::string tall;
  for (int i = 0; i < 80; ++i) tall += "row " + std::to_string(i) + "<br>";
  Page("index.pbp", "short");
  Page("2.pbp", tall);
  Run();
  g.signals.clear();
  Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_SOUTH);
  EXPECT_EQ(B().StartPos.py, 0);
  EXPECT_EQ(Count(SEMA_KEYCLICK_BAD), 1);
  EXPECT_EQ(Count(SEMA_KEYCLICK_GOOD), 1);
  Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_NORTH);
  EXPECT_EQ(B().StartPos.py, 0);
  EXPECT_EQ(Count(SEMA_KEYCLICK_BAD), 2);

  Load("file:///mnt/mmc0/vendor/charts/pb/2.pbp");
  const S32 M = B().Page().displayinfo.page_details.max_height;
  ASSERT_GT(M, 2 * 489);
  g.signals.clear();
  Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_SOUTH);
  EXPECT_EQ(B().StartPos.py, 19);
  EXPECT_EQ(B().eScrollState, SCROLL_STATE_DOWN);
  Key(KEY_BIT_CURSOR, KEY_UP, CURSOR_UP, 0);
  EXPECT_EQ(B().eScrollState, SCROLL_STATE_NONE);
  Key(KEY_BIT_ZOOM_OUT);
  EXPECT_EQ(B().StartPos.py, 19 + 489 - 19);
  Key(KEY_BIT_ZOOM_OUT, KEY_UP);
  EXPECT_EQ(Count(SEMA_KEYCLICK_BAD), 0);
  for (int i = 0; i < 10; ++i) Key(KEY_BIT_ZOOM_OUT);
  EXPECT_EQ(B().StartPos.py, M - 489);
  EXPECT_GT(Count(SEMA_KEYCLICK_BAD), 0);
  Key(KEY_BIT_ZOOM_IN);
  EXPECT_EQ(B().StartPos.py, M - 489 - (489 - 19));
  for (int i = 0; i < 10; ++i) Key(KEY_BIT_ZOOM_IN);
  EXPECT_EQ(B().StartPos.py, 0);
}

TEST_F(Browser, KeysFollowThePane) {
  Run();
  EXPECT_EQ(g.keys, (std::vector<std::string>{"keys 100 2 0 0 3 3", "keys 60 3 0 0 3 3", "keys 10 3 1 1 1 3"}));
  g.keys.clear();
  SetS32(FCID("CVAS"), SPLIT_RIGHT_WINDOW);  // unchanged: nothing
  SetS32(FCID("CVAS"), SPLIT_LEFT_WINDOW);
  Pump();
  SetS32(FCID("CVEW"), 45);
  SetS32(FCID("CVAS"), SPLIT_RIGHT_WINDOW);
  Pump();
  SetS32(FCID("CVEW"), 50);
  Pump();
  EXPECT_EQ(g.keys, (std::vector<std::string>{"unkeys 170", "keys 100 2 0 0 3 3", "keys 60 3 0 0 3 3", "keys 10 3 1 1 1 3"}));
}

TEST_F(Browser, PaneGeometryForEverySide) {
  struct {
    SPLIT_WINDOW_TYPE split;
    S32 width;
    S32 screen, draw, left, right;
  } cases[] = {
      {SPLIT_RIGHT_WINDOW, 512, 512, 512, 0, 0},   {SPLIT_RIGHT_WINDOW, 411, 411, 412, 1, 0},
      {SPLIT_LEFT_WINDOW, 612, 612, 612, 160, 0},  {SPLIT_LEFT_WINDOW, 613, 613, 614, 160, 1},
      {SPLIT_FULL_WINDOW, 300, 1024, 1024, 160, 0},
  };
  Page("index.pbp", "x");
  Run();
  for (const auto& c : cases) {
    B().eSplit = c.split;
    g.leftWidth = g.rightWidth = c.width;
    T_HTML_vUpdateBrowserGraphicsContext(0);
    EXPECT_EQ(B().s32ScreenBitmapWidth, c.screen) << c.split << " " << c.width;
    EXPECT_EQ(B().s32DrawBitmapWidth, c.draw) << c.split << " " << c.width;
    EXPECT_EQ(B().s32LeftBitmapMargin, c.left) << c.split << " " << c.width;
    EXPECT_EQ(B().s32RightBitmapMargin, c.right) << c.split << " " << c.width;
    EXPECT_FALSE(B().bActiveBitmapValid);
    EXPECT_EQ(B().GrContext.pixdim.pw, c.draw);
    EXPECT_EQ(B().GrContext.pixdim.ph, 489);
    EXPECT_EQ(B().HtmlActiveBitmap.pixels_wide, c.draw);
  }
  // The page's margins follow the bitmap's: an odd right pane moves the page one column right.
  B().eSplit = SPLIT_RIGHT_WINDOW;
  g.rightWidth = 411;
  T_HTML_vUpdateBrowserGraphicsContext(0);
  T_HTML_vRefreshPage(0);
  Pump();
  EXPECT_EQ(B().Page().displayinfo.page_details.left_margin, 14);
  EXPECT_EQ(B().Page().displayinfo.page_details.right_margin, 19);
  // A new split position: the geometry at once, then the page laid out again for it.
  g.rightWidth = 300;
  const int before = g.loads;
  H_DATABASE_bUpdateEverythingS32(FCID("SZCH"), 40, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  Pump();
  EXPECT_EQ(g.loads, before + 1);
  EXPECT_EQ(B().s32DrawBitmapWidth, 300);
  EXPECT_EQ(B().Page().displayinfo.page_details.winDim.pw, 300);
  EXPECT_TRUE(B().bActiveBitmapValid);
}

TEST_F(Browser, PaletteOneAndThreeTurnEntries177And178Amber) {
  Page("index.pbp", "x");
  Run();
  const int before = g.loads;
  H_DATABASE_bUpdateEverythingU32(FCID("SPAL"), 2, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  Pump();
  EXPECT_EQ(g.table[177], 0x1000 + 177);
  EXPECT_EQ(g.loads, before + 1);  // a reload for any palette
  H_DATABASE_bUpdateValueU32(FCID("SPAL"), 1, 2);
  Pump();
  EXPECT_EQ(g.table[177], 0xFDC4);
  EXPECT_EQ(g.table[178], 0xFDC4);
  EXPECT_EQ(g.table[176], 0x1000 + 176);
  EXPECT_EQ(g.table[179], 0x1000 + 179);
  g.table[177] = g.table[178] = 0;
  H_DATABASE_bUpdateValueU32(FCID("SPAL"), 3, 2);
  Pump();
  EXPECT_EQ(g.table[178], 0xFDC4);
}

TEST_F(Browser, LinksStayAmberWhicheverOfTheChartAndThePilotBookLoadsItsPaletteLast) {
  // The chart task reloads the engine's palette (entries 148-195) at its start and on every
  // palette change, the pilot-book task writes links and highlight (engine colours 29 and 30,
  // entries 177 and 178) on a change to palette 1 or 3; the two run in either order. Here both
  // write the real colour table.
  COLOR saved[256];
  std::copy_n(gCOLOR_pcolColorTable, 256, saved);
  static PILOTBOOK_SEAMS real;
  real = *PILOTBOOK_pSeams();
  real.COLOR_pcolColorTable = nullptr;
  PILOTBOOK_vSetSeams(&real);
  Page("index.pbp", "x");
  Run();
  H_DATABASE_bUpdateEverythingU32(FCID("SPAL"), 2, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  Pump();
  for (U32 palette : {1u, 3u}) {
    // At start only the chart task loads (the pilot-book task follows changes only).
    T_CHART_vLoadPalettes(palette);
    EXPECT_EQ(gCOLOR_pcolColorTable[177], 0xFDC4) << palette;
    EXPECT_EQ(gCOLOR_pcolColorTable[178], 0xFDC4) << palette;
    // The pilot book first, then the chart.
    H_DATABASE_bUpdateValueU32(FCID("SPAL"), palette, 2);
    Pump();
    T_CHART_vLoadPalettes(palette);
    EXPECT_EQ(gCOLOR_pcolColorTable[177], 0xFDC4) << palette;
    EXPECT_EQ(gCOLOR_pcolColorTable[178], 0xFDC4) << palette;
    // The chart first, then the pilot book.
    H_DATABASE_bUpdateValueU32(FCID("SPAL"), 2, 2);
    Pump();
    T_CHART_vLoadPalettes(palette);
    H_DATABASE_bUpdateValueU32(FCID("SPAL"), palette, 2);
    Pump();
    EXPECT_EQ(gCOLOR_pcolColorTable[177], 0xFDC4) << palette;
    EXPECT_EQ(gCOLOR_pcolColorTable[178], 0xFDC4) << palette;
    H_DATABASE_bUpdateValueU32(FCID("SPAL"), 2, 2);
    Pump();
  }
  COLOR_vSetColorTableSection(0, 256, saved);
}

TEST_F(Browser, ThePictureAndThePane) {
  Page("index.pbp", "<a href=\"1.pbp\">one</a>");
  Page("1.pbp", "one");
  Run();
  ASSERT_TRUE(B().bActiveBitmapValid);
  const S32 W = B().s32DrawBitmapWidth;
  EXPECT_EQ(Active(3, 554), g.table[236]);           // the title's rule
  EXPECT_EQ(Active(W - 7, 554), g.table[236]);
  EXPECT_EQ(Active(W - 6, 300), g.table[239]);       // the scroll track over the page's edge
  EXPECT_EQ(Active(W - 1, 551), g.table[238]);
  EXPECT_EQ(Active(2, 554), g.table[238]);
  EXPECT_EQ(Active(W / 2, 300), 0x3A08);             // the page
  EXPECT_EQ(Active(3, 37), g.table[236]);            // the button bar's rule and dividers
  EXPECT_EQ(Active(W / 3, 10), g.table[236]);
  EXPECT_EQ(Active(2 * W / 3 + 1, 10), g.table[236]);
  EXPECT_EQ(Count(SEMA_VIEW_UPDATE), 1);
  // The pane: the active picture copied to its left edge, every row.
  TEST_RENDER_vSetupEngine();
  std::vector<U32> frame(1024 * 600 / 2, 0);
  BITMAP screen{};
  screen.pBuffer = frame.data();
  screen.pixels_wide = screen.pixels_wide_full_screen = 1024;
  screen.pixels_high = screen.pixels_high_full_screen = 600;
  screen.s32ClipRight = screen.s32ClipRight_full_screen = 1023;
  screen.s32ClipTop = screen.s32ClipTop_full_screen = 599;
  screen.__u32PixelWidthOfBuffer = 1024;
  screen.__u32PixelHeightOfBuffer = 600;
  WINDOW_SPECIFICATION spec{};
  spec.drawWindowType = SPLIT_RIGHT_WINDOW;
  spec.drawWindow = WINDOW_LOCATION{512, 599, 1023, 0};
  T_HTML_vDrawHtmlView(&screen, &spec);
  const U16* px = reinterpret_cast<const U16*>(frame.data());
  auto at = [&](S32 x, S32 y) { return px[x + 1024 * (599 - y)]; };
  EXPECT_EQ(at(512 + 3, 554), g.table[236]);
  EXPECT_EQ(at(512 + W / 2, 300), 0x3A08);
  EXPECT_EQ(at(511, 300), 0);
  // The pane's left edge moves: the pane shows entry 238 until the task has the new geometry.
  spec.drawWindow = WINDOW_LOCATION{612, 599, 1023, 0};
  g.rightWidth = 412;
  T_HTML_vDrawHtmlView(&screen, &spec);
  EXPECT_FALSE(B().bActiveBitmapValid);
  EXPECT_EQ(at(612 + 200, 300), g.table[238]);
  EXPECT_EQ(B().s32DrawBitmapWidth, 512);  // not recomputed on the view task's thread
  Pump();
  EXPECT_EQ(B().s32DrawBitmapWidth, 412);
  EXPECT_TRUE(B().bActiveBitmapValid);
  T_HTML_vDrawHtmlView(&screen, &spec);
  EXPECT_EQ(at(612 + 206, 300), 0x3A08);
  EXPECT_EQ(at(612 + 412 - 6, 300), g.table[239]);
  T_HTML_vDrawHtmlView(&screen, &spec);
  EXPECT_TRUE(B().bActiveBitmapValid);  // the same pane asks nothing
  // The first pane drawn is not as wide as the picture (a geometry taken before the view was set
  // up): it asks once for the geometry.
  T_HTML_vResetView();
  g.rightWidth = 400;
  spec.drawWindow = WINDOW_LOCATION{624, 599, 1023, 0};
  T_HTML_vDrawHtmlView(&screen, &spec);
  EXPECT_FALSE(B().bActiveBitmapValid);
  Pump();
  EXPECT_EQ(B().s32ScreenBitmapWidth, 400);
  T_HTML_vDrawHtmlView(&screen, &spec);
  EXPECT_TRUE(B().bActiveBitmapValid);
  EXPECT_EQ(at(624 + 200, 300), 0x3A08);
}

TEST_F(Browser, AnEmptyFallbackEndsTheLoadAndThePageShownStays) {
  Page("index.pbp", "<a href=\"ports/2.pbp\">two</a>");
  Page("ports/2.pbp", "two");
  Run();
  Load("file:///mnt/mmc0/vendor/charts/pb/ports/2.pbp");
  ASSERT_EQ(Url(), "file:///mnt/mmc0/vendor/charts/pb/ports/2.pbp");
  // The index becomes empty; a page without anything to show falls back to "../index.pbp"
  // relative to the page shown, once.
  Page("index.pbp", "");
  Page("ports/3.pbp", "");
  const int before = g.loads;
  g.signals.clear();
  Load("./3.pbp", nullptr, true);
  EXPECT_EQ(g.loads, before + 2);  // the page and one fallback, nothing after
  EXPECT_EQ(Url(), "file:///mnt/mmc0/vendor/charts/pb/ports/2.pbp");
  EXPECT_TRUE(B().bActiveBitmapValid);
  EXPECT_EQ(Count(SEMA_VIEW_UPDATE), 0);
  EXPECT_EQ(L_MBOX_Receive(M_HTML), nullptr);
  // A fallback with something to show is shown.
  Page("index.pbp", "back");
  Load("./3.pbp", nullptr, true);
  EXPECT_EQ(Url(), kIndexUrl);
  EXPECT_EQ(Count(SEMA_VIEW_UPDATE), 1);
}

// A page that cannot be loaded (nothing to show, its fallback to the index neither) leaves the
// page shown whole: its URL, its model (links and elements) and its picture; the next link step
// follows the page shown, resolved against its URL. A page larger than the page model (its element
// list or a pool full), or with more links or comments than it records, is shown as far as it fits.
TEST_F(Browser, ARefusedPageLeavesThePageShownWholeAndACutPageIsShown) {
  std::string pool, links, comments, text;
  for (int i = 0; i < 20; ++i) pool += "<a href=\"" + std::string(190, 'p') + std::to_string(i) + ".pbp\">p</a> ";
  for (int i = 0; i < 610; ++i) links += "<a href=\"" + std::to_string(i % 10) + "\">l</a>";
  for (int i = 0; i < 130; ++i) comments += "<!--c" + std::to_string(i) + "-->c ";
  for (int i = 0; i < 2500; ++i) text += "<b>w" + std::to_string(i) + "</b> ";
  Page("index.pbp", "Harbours");
  Page("ports/1.pbp", "one <a href=\"2.pbp\">two</a>");
  Page("ports/2.pbp", "two");
  Page("other/empty.pbp", "");
  Page("other/pool.pbp", "<a href=\"9.pbp\">nine</a> " + pool);
  Page("other/links.pbp", links);
  Page("other/comments.pbp", comments);
  Page("other/text.pbp", text);
  Run();
  Page("index.pbp", "");  // the fallback shows nothing either
  const std::string one = "file:///mnt/mmc0/vendor/charts/pb/ports/1.pbp";
  const struct {
    const char* page;
    bool shown, cut;
    int links;  // -1: some
  } cases[] = {
      {"other/empty.pbp", false, false, 1},       {"other/missing.pbp", false, false, 1},
      {"other/pool.pbp", true, true, -1},         {"other/links.pbp", true, false, HTK_MAX_LINKS},
      {"other/comments.pbp", true, false, 0},     {"other/text.pbp", true, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    Load(one);
    ASSERT_EQ(Url(), one);
    const SINT elements = B().Page().displayinfo.num_display_elements;
    ASSERT_GT(elements, 0);
    g.signals.clear();
    Load(std::string("file:///mnt/mmc0/vendor/charts/pb/") + c.page);
    const HTML_DISPLAY_INFO& d = B().Page().displayinfo;
    if (!c.shown) {
      EXPECT_EQ(Url(), one);
      EXPECT_EQ(d.num_display_elements, elements);
      ASSERT_EQ(d.num_hyper_links, c.links);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.hyper_links[0].link), d.hyper_links[0].len), "2.pbp");
      EXPECT_EQ(Count(SEMA_VIEW_UPDATE), 0);
      // The next step follows the page shown: its link, against its URL.
      East();
      ASSERT_EQ(B().eLinkState, LINK_STATE_HYPERLINK);
      Key(KEY_BIT_GOTO);
      EXPECT_EQ(Url(), "file:///mnt/mmc0/vendor/charts/pb/ports/2.pbp");
    } else {
      EXPECT_EQ(Url(), std::string("file:///mnt/mmc0/vendor/charts/pb/") + c.page);
      EXPECT_GT(d.num_display_elements, 0);
      if (c.links >= 0) {
        EXPECT_EQ(d.num_hyper_links, c.links);
      } else {
        EXPECT_GT(d.num_hyper_links, 0);
      }
      EXPECT_EQ(B().Page().htcontext.bCut != FALSE, c.cut);
      EXPECT_EQ(Count(SEMA_VIEW_UPDATE), 1);
    }
  }
}

TEST_F(Browser, ALinkOffTheCardIsRefused) {
  ASSERT_FALSE(WriteUnitFile("/usr/tolvin/nvr_entries.dat", "<body>secret</body>").empty());
  Page("index.pbp", "<a href=\"../../../../usr/tolvin/nvr_entries.dat\">x</a>");
  Run();
  const int before = g.loads;
  East();
  ASSERT_EQ(B().eLinkState, LINK_STATE_HYPERLINK);
  Key(KEY_BIT_GOTO);
  EXPECT_EQ(g.loads, before + 1);  // refused, no fallback either
  EXPECT_EQ(Url(), kIndexUrl);
  EXPECT_EQ(B().Page().displayinfo.num_hyper_links, 1);
  // A page of the other card's slot under this load's device.
  Page("index.pbp", "other card", "/mnt/mmc1/vendor/charts/pb/");
  Load("file:///mnt/mmc1/vendor/charts/pb/index.pbp");
  EXPECT_EQ(Url(), kIndexUrl);
  T_HTML_vLoadURL(0, "file:///mnt/mmc1/vendor/charts/pb/index.pbp", HTML_DEVICE_MMC1, nullptr, FALSE);
  Pump();
  EXPECT_EQ(Url(), "file:///mnt/mmc1/vendor/charts/pb/index.pbp");
  Load(kIndexUrl);
  // A device that is no card slot.
  T_HTML_vLoadURL(0, kIndexUrl.c_str(), HTML_DEVICE_NAND, nullptr, FALSE);
  Load("file:///mnt/mmc0/vendor/charts/pb/none.pbp");
  EXPECT_EQ(Url(), kIndexUrl);
}

}  // namespace

namespace {

TEST_F(Browser, MyViewAndBrowserIds) {
  SetS32(FCID("CVEW"), 50);
  SetS32(FCID("CVAS"), SPLIT_RIGHT_WINDOW);
  struct {
    S32 view, split;
    bool mine;
  } cases[] = {{50, SPLIT_RIGHT_WINDOW, true}, {50, SPLIT_LEFT_WINDOW, false}, {45, SPLIT_RIGHT_WINDOW, false},
               {-3, -3, true},  {-3, SPLIT_LEFT_WINDOW, false},  {45, -3, false}, {50, -3, true}};
  for (const auto& c : cases)
    EXPECT_EQ(T_HTML_bIsMyView(static_cast<LAYER_ID>(c.view), static_cast<SPLIT_WINDOW_TYPE>(c.split)) != FALSE, c.mine)
        << c.view << " " << c.split;
  // Only browser 0 exists: another id sets up nothing and loads nothing.
  std::vector<U32> a(1024 * 600 / 2), b(1024 * 600 / 2);
  T_HTML_vInitBrowser(1, HTML_PILOT_BOOK_VIEW, SPLIT_RIGHT_WINDOW, FCID("SZCH"), RES_HTML, a.data(), b.data());
  EXPECT_FALSE(B().bInit);
  EXPECT_EQ(B().HtmlActiveBitmap.pBuffer, nullptr);
  Page("index.pbp", "x");
  EXPECT_FALSE(T_HTML_bLoadPage(1, nullptr, HTML_DEVICE_MMC0, nullptr, FALSE, FALSE));
  // The pane before any set-up: entry 238.
  std::vector<U32> frame(1024 * 600 / 2, 0);
  BITMAP screen{};
  screen.pBuffer = frame.data();
  screen.pixels_wide = screen.pixels_wide_full_screen = 1024;
  screen.pixels_high = screen.pixels_high_full_screen = 600;
  screen.s32ClipRight = screen.s32ClipRight_full_screen = 1023;
  screen.s32ClipTop = screen.s32ClipTop_full_screen = 599;
  screen.__u32PixelWidthOfBuffer = 1024;
  screen.__u32PixelHeightOfBuffer = 600;
  WINDOW_SPECIFICATION spec{};
  spec.drawWindow = WINDOW_LOCATION{512, 599, 1023, 0};
  T_HTML_vDrawHtmlView(&screen, &spec);
  EXPECT_EQ(reinterpret_cast<const U16*>(frame.data())[700 + 1024 * 299], g.table[238]);
  EXPECT_EQ(reinterpret_cast<const U16*>(frame.data())[500 + 1024 * 299], 0);
}

}  // namespace
