// The menu layers and the active row drawn into a full-screen bitmap with a distinct colour per
// colour-table entry. The menu task's state is set directly; rows, corners and strips are probed
// at the places the layers fix, and positions are computed from the widths the font and icon
// functions report.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_string.h"
#include "gfx/icons_generated.h"
#include "menu_draw_fixture.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_box.h"
#include "ui/menu/t_menu_active_row.h"
#include "ui/menu/t_menu_draw.h"
#include "ui/menu/t_menu_hot_draw.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/t_menu_strings.h"
#include "ui/dialog/u_dialog.h"
#include "ui/menu/u_menu_controls.h"

namespace {

COLOR C(U32 entry) { return TEST_MenuColor(entry); }
S32 IW(const ICON* icon) { return static_cast<S32>(G_ICON_u32GetWidth(icon)); }
S32 IH(const ICON* icon) { return static_cast<S32>(G_ICON_u32GetHeight(icon)); }
S32 TW(const FONT_DEF* font, const std::string& text) { return static_cast<S32>(G_STRING_u32GetWidth(font, text.c_str())); }

// Left edge of a menu of width W centred right of a readout column XO pixels wide.
S32 Left(S32 W, S32 XO = 0) {
  const S32 L = XO < 1024 - W ? XO - 1 + (1024 - XO - W) / 2 : (1024 - W) / 2 - 1;
  return L < 0 ? 0 : L;
}

// An 8-bit text as the 16-bit screen text (big-endian pairs, two zero bytes).
std::string Wide(const std::string& text) {
  std::string out;
  for (char c : text) {
    out.push_back('\0');
    out.push_back(c);
  }
  out.push_back('\0');
  out.push_back('\0');
  return out;
}

// TRUE when the icon lies on top at (x, y): every pixel it covers opaquely is there unchanged.
// The opaque pixels are those the icon paints alike over two different backgrounds.
bool IconOnTop(const MenuBitmap& b, const ICON* icon, S32 x, S32 y) {
  MenuBitmap one, two;
  POINT origin{0, 0};
  G_BOX_vDrawFilled(&one.bmp, 0x1111, &origin, 1024, 600);
  G_BOX_vDrawFilled(&two.bmp, 0x2222, &origin, 1024, 600);
  const POINT at{x, y};
  G_ICON_vPut(&one.bmp, icon, &at);
  G_ICON_vPut(&two.bmp, icon, &at);
  int opaque = 0;
  for (S32 yy = y - 1; yy <= y + IH(icon); yy++) {
    for (S32 xx = x - 1; xx <= x + IW(icon); xx++) {
      if (one.at(xx, yy) != two.at(xx, yy) || xx < 0 || yy < 0 || xx > 1023 || yy > 599) continue;
      opaque++;
      if (b.at(xx, yy) != one.at(xx, yy)) return false;
    }
  }
  return opaque > 0;
}

// A text drawn over a filled background, the way a row shows it.
MenuBitmap TextOver(U32 background, S32 x, S32 y, const FONT_DEF* font, U32 entry, const std::string& text) {
  MenuBitmap e;
  POINT origin{0, 0};
  G_BOX_vDrawFilled(&e.bmp, C(background), &origin, 1024, 600);
  POINT at{x, y};
  G_STRING_vPut(&e.bmp, C(entry), &at, font, text.c_str());
  return e;
}

bool SameIn(const MenuBitmap& a, const MenuBitmap& b, S32 x0, S32 y0, S32 x1, S32 y1) {
  for (S32 y = y0; y <= y1; y++)
    for (S32 x = x0; x <= x1; x++)
      if (a.at(x, y) != b.at(x, y)) return false;
  return true;
}

class MenuLayers : public MenuDrawTest {
 protected:
  void SetUp() override {
    MenuDrawTest::SetUp();
    T_INFO_vStoreDataBoxOption(DATA_BOXES_OFF);
    SetView(20);
    memset(s_activeMenuList, 0, sizeof s_activeMenuList);
    s_numActiveMenuItems = 0;
    s_activeMenuItemIndex = 0;
    s_TopMenuItem = s_BottomMenuItem = s_TopSubMenuItem = 0;
    s_TopFloatingMenuItem = s_TopSingleCenteredMenuItem = 0;
    s_menuLevel = 0;
    s_bMenuHidden = FALSE;
    s_bActivatingMainMenu = FALSE;
    s_bMenuItemActive = FALSE;
    s_bShowMenuList = TRUE;
    s_repeatActive = FALSE;
    s_activeTab = 0;
    s_lastTabIndex = -1;
    for (menu_tab& tab : s_mainMenuTabs) tab = menu_tab{};
    for (S32& slot : s_activeSubMenu) slot = 0;
    s_subMenus[0] = SUB_MENU{};
    s_hotMenus[0] = HOT_MENU{};
    s_activeHotMenu = 0;
    s_quickMenu = QUICK_MENU{};
    s_bIceModel = FALSE;
    s_activeMenu = NO_MENU;
    s_activeItemAnchor = POINT{0, 0};
    s_minMenuWidth = 0;
  }
  void TearDown() override {
    T_INFO_vStoreDataBoxOption(DATA_BOXES_OFF);
    MenuDrawTest::TearDown();
  }
  static void SetView(U32 view) {
    H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), view, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // An item appended to the active list.
  menu_item* Add(const std::string& title, MENU_CONTROL control, MENU_PRIORITY priority = NO_PRIORITY) {
    menu_item& item = items_.emplace_back();
    item = menu_item{};
    item.pMenuTitle = TEST_MenuText(title);
    item.control = control;
    item.priority = priority;
    s_activeMenuList[s_numActiveMenuItems++] = &item;
    return &item;
  }
  void AddRows(int n) {
    for (int i = 0; i < n; i++) Add("Item " + std::to_string(i), M_ACTION);
  }
  // A sub-menu of the main menu, open at level 1 under this name.
  void OpenSubMenu(const std::string& name, ACTIVE_MENU kind = MAIN_SUB_MENU) {
    s_subMenus[0].pSubMenuName = TEST_MenuText(name);
    s_subMenus[0].menuRegistered = TRUE;
    s_activeSubMenu[0] = 0;
    s_menuLevel = 1;
    s_activeMenu = kind;
  }
  std::deque<menu_item> items_;
};

// ---------------------------------------------------------------- main menu

TEST_F(MenuLayers, MainMenuFallsBackToSetupAndPlacesTheTabs) {
  const FONT_DEF* regular = U_MENU_pFont(17, FALSE);
  struct Case {
    const char* name;
    bool removed;  // the slot is free, else the tab is only disabled
  } cases[] = {{"disabled", false}, {"removed", true}};
  for (const Case& c : cases) {
    SetUp();
    for (S32 t = 0; t <= 9; t++) {
      s_mainMenuTabs[t].pTabTitle = TEST_MenuText(t == SETUP_TAB_PRIORITY ? "Setup" : "Tab " + std::to_string(t));
      s_mainMenuTabs[t].pTabIcon = t == SETUP_TAB_PRIORITY ? &Setup_icon : &SonarTab_icon;
      s_mainMenuTabs[t].bTabActive = TRUE;
    }
    s_mainMenuTabs[3].bTabActive = FALSE;
    if (c.removed) s_mainMenuTabs[3] = menu_tab{};
    s_lastTabIndex = 9;
    s_activeTab = 3;
    s_activeMenu = MAIN_MENU;
    AddRows(2);
    s_BottomMenuItem = 1;
    MenuBitmap b;
    T_MENU_vDrawMainMenuLayer(&b.bmp, nullptr);
    EXPECT_EQ(s_activeTab, SETUP_TAB_PRIORITY) << c.name;

    // Nine tabs shown; the active one is Setup, with seven shown tabs left of it.
    const S32 tw = std::max(TW(regular, "Setup") + IW(&Setup_icon) + 36, 185);
    const S32 W = tw + 54 * 8;
    EXPECT_EQ(s_minMenuWidth, static_cast<U32>(W)) << c.name;
    const S32 L = Left(W);
    const S32 xa = L + 1 + 54 * 7;
    // The tab strip: rows 560 .. 599, outlined in 32.
    EXPECT_EQ(b.at(L, 580), C(32)) << c.name;
    EXPECT_EQ(b.at(L + W + 1, 580), C(32)) << c.name;
    EXPECT_EQ(b.at(L + 20, 599), C(32)) << c.name;
    // The tabs on either side: outline in 236, fill in 238.
    EXPECT_EQ(b.at(L + 1, 580), C(236)) << c.name;
    EXPECT_EQ(b.at(L + 1 + 54 * 6 + 30, 562), C(238)) << c.name;
    EXPECT_EQ(b.at(L + W - 52, 580), C(236)) << c.name;  // tab 9, right of the active one
    // The active tab has the focus: three amber outlines, the fill inside, its right edge in 32.
    for (S32 k = 0; k < 3; k++) EXPECT_EQ(b.at(xa + k, 575), C(241)) << c.name << " " << k;
    EXPECT_EQ(b.at(xa + 3, 562), C(237)) << c.name;
    EXPECT_EQ(b.at(xa + tw, 580), C(32)) << c.name;
    EXPECT_TRUE(IconOnTop(b, &Setup_icon_over, xa + 9,
                          558 + (40 - static_cast<S32>(G_STRING_u32GetHeight(regular))) / 2 +
                              static_cast<S32>(G_FONTS_u32GetDescenderHeight(regular)) + 2 +
                              (static_cast<S32>(G_STRING_u32GetHeight(regular)) -
                               static_cast<S32>(G_FONTS_u32GetDescenderHeight(regular)) -
                               static_cast<S32>(G_FONTS_u32GetAscenderHeight(regular))) / 2 -
                              IH(&Setup_icon_over) / 2))
        << c.name;
  }
}

TEST_F(MenuLayers, MainMenuRowsSeparatorsAndFooter) {
  struct Case {
    int n, top, bottom;
    const ICON* footer;  // none: the list does not scroll
  } cases[] = {
      {3, 0, 2, nullptr},
      {12, 0, 8, &Yv_Torva_Footer_Down},
      {12, 3, 11, &Yv_Torva_Footer_Up},
      {12, 2, 10, &Yv_Torva_Footer_Both},
  };
  for (const Case& c : cases) {
    SetUp();
    s_mainMenuTabs[SETUP_TAB_PRIORITY].pTabTitle = TEST_MenuText("Setup");
    s_mainMenuTabs[SETUP_TAB_PRIORITY].bTabActive = TRUE;
    s_lastTabIndex = SETUP_TAB_PRIORITY;
    s_activeTab = SETUP_TAB_PRIORITY;
    s_activeMenu = MAIN_MENU;
    AddRows(c.n);
    s_TopMenuItem = c.top;
    s_BottomMenuItem = c.bottom;
    s_activeMenuItemIndex = c.top + 1;
    MenuBitmap b;
    T_MENU_vDrawMainMenuLayer(&b.bmp, nullptr);
    const S32 W = static_cast<S32>(s_minMenuWidth);
    ASSERT_EQ(W, 185);  // the lone tab's minimum: wider than these rows
    const S32 L = Left(W);
    const S32 R = c.bottom - c.top + 1;
    const S32 F = c.footer != nullptr ? 24 : 0;
    const std::string name = std::to_string(c.n) + "/" + std::to_string(c.top);

    // Rows are 54 pixels high from 505 down; every row but the last of a list that does not
    // scroll has its separator.
    for (S32 r = 0; r < R; r++) {
      const S32 y = 505 - 54 * r;
      const bool separator = r + 1 < R || c.footer != nullptr;
      EXPECT_EQ(b.at(L + 12, y) == C(236), separator) << name << " row " << r;
      EXPECT_GT(b.count(C(35), L + 11, y + 26, L + W - 10, y + 50), 0) << name << " row " << r;  // its title
    }
    EXPECT_EQ(s_activeItemAnchor.x, L) << name;
    EXPECT_EQ(s_activeItemAnchor.y, 505 - 54) << name;
    EXPECT_EQ(MenuItemRange[0].s32_TopMenuItem, c.top) << name;
    EXPECT_EQ(MenuItemRange[0].s32_BottomMenuItem, c.bottom) << name;
    EXPECT_EQ(MenuItemRange[0].s32_LastActiveMenuIndex, c.top + 1) << name;

    // The body ends at 558 - 54 R - F with a line in 32.
    const S32 yb = 558 - 54 * R - F;
    EXPECT_EQ(b.at(L + 5, yb), C(32)) << name;
    EXPECT_EQ(b.at(L + 5, yb - 1), 0) << name;
    EXPECT_EQ(b.at(L, yb + 10), C(32)) << name;
    EXPECT_EQ(b.at(L + W + 1, yb + 10), C(32)) << name;
    // The 24-pixel footer strip: its icon and the shadow line over it.
    const bool shadow = b.at(L + 5, 535 - 54 * R) == C(239);
    EXPECT_EQ(shadow, c.footer != nullptr) << name;
    if (c.footer != nullptr) {
      EXPECT_TRUE(IconOnTop(b, c.footer, L + (W - IW(c.footer)) / 2, 536 - 54 * R + (24 - IH(c.footer)) / 2)) << name;
    }
  }
}

TEST_F(MenuLayers, MainMenuTitleWithoutTranslationShowsEnglish) {
  struct Case {
    U32 language;
    std::string shown;
  } cases[] = {{LANGUAGE_ENGLISH, "Gain"}, {LANGUAGE_JAPANESE, Wide("Gain")}};
  for (const Case& c : cases) {
    SetUp();
    SetLanguage(c.language);
    s_mainMenuTabs[SETUP_TAB_PRIORITY].pTabTitle = TEST_MenuText("Setup");
    s_mainMenuTabs[SETUP_TAB_PRIORITY].bTabActive = TRUE;
    s_lastTabIndex = SETUP_TAB_PRIORITY;
    s_activeTab = SETUP_TAB_PRIORITY;
    s_activeMenu = MAIN_MENU;
    Add("Other", M_ACTION);
    menu_item* gain = Add("Gain", M_ACTION);
    gain->pMenuTitle = TEST_MenuEnglishOnly("Gain");
    s_BottomMenuItem = 1;
    MenuBitmap b;
    T_MENU_vDrawMainMenuLayer(&b.bmp, nullptr);
    const S32 L = Left(static_cast<S32>(s_minMenuWidth));
    const S32 y = 505 - 54;
    const FONT_DEF* regular = U_MENU_pFont(17, FALSE);
    const MenuBitmap expected = TextOver(237, L + 11, y + 32, regular, 35, c.shown);
    EXPECT_GT(b.count(C(35), L + 11, y + 24, L + 11 + TW(regular, c.shown), y + 52), 0) << c.language;
    EXPECT_TRUE(SameIn(b, expected, L + 11, y + 24, L + 11 + TW(regular, c.shown), y + 52)) << c.language;
  }
}

TEST_F(MenuLayers, MenusCentreRightOfTheReadoutColumn) {
  // Readouts as boxes with a slot naming an offered value: the view area starts at 160.
  H_DATABASE_bUpdateEverythingU32(FCID("XDRW"), 5, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("BXDR"), FCID("XDRW"), P_HIGHEST, D_FCID, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SIS4"), FCID("BXDR"), P_HIGHEST, D_FCID, nullptr, DB_NEVER_EXPIRES);
  T_INFO_vStoreDataBoxOption(DATA_BOXES_ON);
  SetView(53);
  ASSERT_EQ(T_INFO_u32XOrigin(), 160u);

  s_mainMenuTabs[SETUP_TAB_PRIORITY].pTabTitle = TEST_MenuText("Setup");
  s_mainMenuTabs[SETUP_TAB_PRIORITY].bTabActive = TRUE;
  s_lastTabIndex = SETUP_TAB_PRIORITY;
  s_activeTab = SETUP_TAB_PRIORITY;
  s_activeMenu = MAIN_MENU;
  AddRows(2);
  s_BottomMenuItem = 1;
  MenuBitmap main;
  T_MENU_vDrawMainMenuLayer(&main.bmp, nullptr);
  const S32 Lm = Left(185, 160);
  EXPECT_EQ(Lm, 159 + (864 - 185) / 2);
  EXPECT_EQ(main.at(Lm, 580), C(32));
  EXPECT_EQ(main.at(Lm - 1, 580), 0);

  OpenSubMenu("Sonar Setup");
  MenuBitmap sub;
  T_MENU_vDrawSubMenuLayer(&sub.bmp, nullptr);
  const S32 Ls = Left(410, 160);
  EXPECT_EQ(sub.at(Ls, 580), C(32));
  EXPECT_EQ(sub.at(Ls - 1, 580), 0);
  EXPECT_EQ(s_activeItemAnchor.x, Ls);
  H_DATABASE_bUpdateEverythingU32(FCID("SIS4"), 0, P_HIGHEST, D_FCID, nullptr, DB_NEVER_EXPIRES);
}

// ---------------------------------------------------------------- sub-menus

TEST_F(MenuLayers, SubMenuWidthFromItsRowsAndItsHeader) {
  const FONT_DEF* bold = U_MENU_pFont(17, TRUE);
  const std::string longHeader(40, 'W');
  struct Case {
    std::string header;
    ACTIVE_MENU kind;
    S32 W;  // expected width
    S32 L;  // expected left edge
  } cases[] = {
      {"Sonar", MAIN_SUB_MENU, 410, Left(410)},
      {longHeader, MAIN_SUB_MENU, TW(bold, longHeader) + 25, Left(410)},  // L stays that of 410
      {longHeader, MAIN_SUB_MENU_2, TW(bold, longHeader) + 25, 1024 - (TW(bold, longHeader) + 25)},
  };
  ASSERT_GT(TW(bold, longHeader), 410 - 25);
  for (const Case& c : cases) {
    SetUp();
    OpenSubMenu(c.header, c.kind);
    AddRows(2);
    s_BottomMenuItem = 1;
    MenuBitmap b;
    T_MENU_vDrawSubMenuLayer(&b.bmp, nullptr);
    EXPECT_EQ(s_minMenuWidth, static_cast<U32>(c.W)) << c.header.size() << " " << c.kind;
    // Header outline (x0, 560, W + 2, 40) and list frame (x0, 559 - 108, W + 2, 110) in 32.
    EXPECT_EQ(b.at(c.L, 580), C(32)) << c.kind;
    EXPECT_EQ(b.at(c.L, 500), C(32)) << c.kind;
    if (c.L + c.W + 1 < 1024) {
      EXPECT_EQ(b.at(c.L + c.W + 1, 500), C(32)) << c.kind;
    }
    EXPECT_EQ(b.at(c.L + 5, 451), C(32)) << c.kind;  // bottom of two rows
    EXPECT_EQ(s_activeItemAnchor.x, c.L) << c.kind;
    EXPECT_EQ(s_activeItemAnchor.y, 506) << c.kind;
  }
}

TEST_F(MenuLayers, SubMenuFooterAndLastSeparator) {
  struct Case {
    int n, first, last;
    const ICON* footer;
  } cases[] = {
      {3, 0, 2, nullptr},
      {12, 0, 8, &Yv_Torva_Footer_Down},
      {12, 3, 11, &Yv_Torva_Footer_Up},
      {12, 2, 10, &Yv_Torva_Footer_Both},
  };
  for (const Case& c : cases) {
    SetUp();
    OpenSubMenu("Sonar");
    AddRows(c.n);
    s_TopSubMenuItem = c.first;
    s_BottomMenuItem = c.last;
    s_activeMenuItemIndex = c.first;
    MenuBitmap b;
    T_MENU_vDrawSubMenuLayer(&b.bmp, nullptr);
    const S32 W = 410;
    const S32 x0 = Left(W);
    const S32 R = c.last - c.first + 1;
    const std::string name = std::to_string(c.n) + "/" + std::to_string(c.first);
    const S32 yf = c.footer != nullptr ? 536 - 54 * R : 560 - 54 * R;  // the bottom of the fill
    EXPECT_EQ(b.at(x0 + 5, yf - 1), C(32)) << name;  // the outline under the fill
    EXPECT_EQ(b.at(x0 + 5, yf - 2), 0) << name;
    for (S32 r = 1; r + 1 < R; r++) {  // row 0 is the active row, framed in amber
      EXPECT_EQ(b.at(x0 + 12, 506 - 54 * r), C(236)) << name << " row " << r;
    }
    // Under the last row: the separator when the list scrolls; else only the bottom line (238).
    const S32 yLast = 506 - 54 * (R - 1);
    EXPECT_EQ(b.at(x0 + 12, yLast), c.footer != nullptr ? C(236) : C(238)) << name;
    if (c.footer != nullptr) {
      EXPECT_EQ(b.at(x0 + 5, yf), C(238)) << name;
      EXPECT_TRUE(IconOnTop(b, c.footer, x0 + (W + 2 - IW(c.footer)) / 2, 537 - 54 * R + (24 - IH(c.footer)) / 2))
          << name;
    }
    // Level 1's range.
    EXPECT_EQ(MenuItemRange[1].s32_TopMenuItem, c.first) << name;
    EXPECT_EQ(MenuItemRange[1].s32_BottomMenuItem, c.last) << name;
  }
}

TEST_F(MenuLayers, DataBoxItemsPinTheMenuAtX10AndRowIconsStayOffTheOrigin) {
  struct Case {
    MENU_PRIORITY priority;
    U32 view;
    bool pinned;
    bool picture;  // the active item's icon shown right of the menu
  } cases[] = {
      {MENU_NMEA2K_DATA_BOX1, 20, true, false},
      {MENU_NMEA2K_DATA_BOX18, 20, true, false},
      {static_cast<MENU_PRIORITY>(MENU_NMEA2K_DATA_BOX18 + 1), 20, false, false},
      {static_cast<MENU_PRIORITY>(MENU_NMEA2K_DATA_BOX1 - 1), 158, false, false},
      {MENU_NMEA2K_DATA_BOX1, 158, true, true},
  };
  for (const Case& c : cases) {
    SetUp();
    SetView(c.view);
    OpenSubMenu("NMEA 2000");
    menu_item* item = Add("Data box", M_ACTION, c.priority);
    item->pMenuIcon = &Setup_icon;
    Add("Next", M_ACTION);
    s_BottomMenuItem = 1;
    MenuBitmap b;
    T_MENU_vDrawSubMenuLayer(&b.bmp, nullptr);
    const S32 W = 410;
    const S32 x0 = c.pinned ? 10 : Left(W);
    EXPECT_EQ(s_activeItemAnchor.x, x0) << c.priority << " " << c.view;
    EXPECT_EQ(b.at(x0, 580), C(32)) << c.priority;  // the header
    EXPECT_EQ(b.at(x0, 500), C(32)) << c.priority;  // the list
    // The row icon is placed only when the NMEA 2000 view moved it; never at (0, 0).
    EXPECT_EQ(b.count(0, 0, 0, IW(&Setup_icon) + 2, IH(&Setup_icon) + 2),
              (IW(&Setup_icon) + 3) * (IH(&Setup_icon) + 3))
        << c.priority << " " << c.view;
    EXPECT_EQ(IconOnTop(b, &Setup_icon, x0 + W + 10, 562 - IH(&Setup_icon)), c.picture) << c.priority << " " << c.view;
  }
}

TEST_F(MenuLayers, DataSourceTitlesShowAsAvailable) {
  // The NMEA 2000 views answer every source as available: the rows of the data-source range
  // are drawn in the plain text colour, as any other row, never dimmed.
  ASSERT_TRUE(GUI_bIsSourceAvailable(0));
  ASSERT_TRUE(GUI_bIsSourceAvailable(127));
  OpenSubMenu("Data Sources");
  Add("Active", M_ACTION);
  Add("Engine A", M_ACTION, MENU_DATA_SOURCES_LIST_START);
  Add("Engine B", M_ACTION, MENU_DATA_SOURCES_LIST_END);
  Add("Plain", M_ACTION, static_cast<MENU_PRIORITY>(MENU_DATA_SOURCES_LIST_END + 1));
  s_BottomMenuItem = 3;
  MenuBitmap b;
  T_MENU_vDrawSubMenuLayer(&b.bmp, nullptr);
  const S32 x0 = Left(410);
  for (S32 index = 1; index <= 3; index++) {
    const S32 y = 506 - 54 * index;
    EXPECT_GT(b.count(C(MENU_CLR_TEXT), x0 + 11, y + 24, x0 + 200, y + 52), 0) << index;
    EXPECT_EQ(b.count(C(MENU_CLR_DIMMED), x0 + 11, y + 24, x0 + 200, y + 52), 0) << index;
  }
}

TEST_F(MenuLayers, ConfirmationReadsChoiceBlankAndTitle) {
  // English entries only: the 16-bit language shows them widened.
  static const DB_TEXT_TABLE choices[] = {TEST_MenuEnglishOnly("Off"), TEST_MenuEnglishOnly("Route 7")};
  struct Case {
    U32 language;
    MENU_CONTROL control;
    std::string statement, title, no, yes;
  } cases[] = {
      {LANGUAGE_ENGLISH, M_ACTION_LIST, "Route 7 Delete", "Confirm:", "No", "Yes"},
      {LANGUAGE_ENGLISH, M_ACTION, "Delete", "Confirm:", "No", "Yes"},
      {LANGUAGE_JAPANESE, M_ACTION_LIST, Wide("Route 7 Delete"), Wide("Confirm:"), Wide("No"), Wide("Yes")},
  };
  for (const Case& c : cases) {
    SetUp();
    SetLanguage(c.language);
    s_activeMenu = MAIN_MENU;
    menu_item* item = Add("Delete", c.control);
    item->pMenuTitle = TEST_MenuEnglishOnly("Delete");
    if (c.control == M_ACTION_LIST) {
      item->parameters.actionList.pActionListChoices = choices;
      item->parameters.actionList.numberChoices = 2;
    }
    item->value = DB_VALUE_U32(1);
    MenuBitmap b, expected;
    T_MENU_vDrawConfirmMenuLayer(&b.bmp, nullptr);
    U_DIALOG_vDrawDialogWithConfirm(&expected.bmp, c.title.c_str(), c.statement.c_str(), U_MENU_pFont(17, FALSE),
                                    c.no.c_str(), c.yes.c_str(), JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE,
                                    TRUE, FALSE, 0);
    EXPECT_LT(expected.countAll(0), 1024 * 600);
    EXPECT_TRUE(b.sameAs(expected)) << c.language << " " << c.control;
  }
}

// ---------------------------------------------------------------- hot and quick menus

TEST_F(MenuLayers, EmptyHotMenuClosesAtTheNextFrame) {
  s_activeMenu = EVIVERE_MENU;
  s_hotMenus[0].view = static_cast<LAYER_ID>(20);
  MenuBitmap b;
  T_MENU_vDrawHotMenuLayer(&b.bmp, nullptr);
  EXPECT_EQ(s_activeMenu, NO_MENU);
  EXPECT_EQ(b.countAll(0), 1024 * 600);
}

TEST_F(MenuLayers, ViewsHotMenuHasATitleStripAndIsWider) {
  const FONT_DEF* regular = U_MENU_pFont(17, FALSE);
  struct Case {
    U32 view;
    bool title;
    S32 W;
  } cases[] = {{351, true, 410}, {20, false, 378}};
  for (const Case& c : cases) {
    SetUp();
    s_activeMenu = EVIVERE_MENU;
    s_hotMenus[0].view = static_cast<LAYER_ID>(c.view);
    AddRows(2);
    s_activeMenuItemIndex = 1;
    MenuBitmap b;
    T_MENU_vDrawHotMenuLayer(&b.bmp, nullptr);
    EXPECT_EQ(s_bDrawHotMenuWithTitle != FALSE, c.title) << c.view;
    EXPECT_EQ(s_minMenuWidth, static_cast<U32>(c.W)) << c.view;
    const S32 L = Left(c.W);
    const S32 T = c.title ? 40 : 0;
    const S32 yb = 598 - 54 * 2 - T;
    EXPECT_EQ(b.at(L + 5, yb), C(32)) << c.view;
    EXPECT_EQ(b.at(L + 5, yb - 1), 0) << c.view;
    EXPECT_EQ(b.at(L, 580), C(32)) << c.view;
    EXPECT_EQ(s_activeItemAnchor.y, (c.title ? 506 : 545) - 54) << c.view;
    // The strip: fill 238 from 561 to 597, "Views" in 35 right of the icon.
    EXPECT_EQ(b.at(L + c.W - 5, 570) == C(238), c.title) << c.view;
    if (c.title) {
      const S32 textX = L + 23 + IW(&ViewTab_icon_over);
      EXPECT_GT(b.count(C(35), textX, 561, textX + TW(regular, "Views") + 4, 597), 0);
      EXPECT_TRUE(IconOnTop(b, &ViewTab_icon_over, L + 11, 559 + (40 - IH(&ViewTab_icon_over)) / 2));
      EXPECT_EQ(b.at(L + 20, 559), C(236));
    }
  }
}

TEST_F(MenuLayers, HotMenuShowsNineRowsAndScrollsToTheActiveRow) {
  struct Case {
    int n, active, top, bottom;
    S32 anchorY;  // the active row's bottom
    S32 yb;       // the box's bottom
  } cases[] = {
      {12, 10, 0, 8, 545 - 54 * 8, 598 - 54 * 9 - 24},  // moved past the ninth: last shown
      {12, 0, 3, 11, 545, 598 - 54 * 9 - 24},           // back on the first: rows 0 .. 8
      {5, 4, 0, 4, 545 - 54 * 4, 598 - 54 * 5},          // all shown, no footer
  };
  for (const Case& c : cases) {
    SetUp();
    s_activeMenu = EVIVERE_MENU;
    s_hotMenus[0].view = static_cast<LAYER_ID>(20);
    AddRows(c.n);
    s_activeMenuItemIndex = c.active;
    s_TopMenuItem = c.top;
    s_BottomMenuItem = c.bottom;
    MenuBitmap b;
    T_MENU_vDrawHotMenuLayer(&b.bmp, nullptr);
    const S32 L = Left(378);
    EXPECT_EQ(s_activeItemAnchor.x, L) << c.n << "/" << c.active;
    EXPECT_EQ(s_activeItemAnchor.y, c.anchorY) << c.n << "/" << c.active;
    EXPECT_EQ(b.at(L + 5, c.yb), C(32)) << c.n << "/" << c.active;
    EXPECT_EQ(b.at(L + 5, c.yb - 1), 0) << c.n << "/" << c.active;
    // The amber frame sits on the active row.
    EXPECT_EQ(b.at(L + 1, c.anchorY + 27), C(241)) << c.n << "/" << c.active;
  }
}

TEST_F(MenuLayers, CompactHotMenuArrowsByPosition) {
  struct Case {
    int n, k;
    bool up, down;         // the arrows
    bool upper, lower;     // the strips above and below the row
  } cases[] = {{1, 0, false, false, true, false},
               {3, 0, false, true, false, true},
               {3, 2, true, false, true, false},
               {3, 1, true, true, true, true}};
  const S32 ax = 300, ay = 300, W = 400;
  for (const Case& c : cases) {
    SetUp();
    s_activeMenu = EVIVERE_MENU;
    s_hotMenus[0].view = static_cast<LAYER_ID>(20);
    s_bShowMenuList = FALSE;
    AddRows(c.n);
    s_activeMenuItemIndex = c.k;
    s_activeItemAnchor = POINT{ax, ay};
    s_minMenuWidth = W;
    MenuBitmap b;
    T_MENU_vDrawHotMenuLayer(&b.bmp, nullptr);
    const S32 x = ax + (W - IW(&Yv_Torva_Footer_Up)) / 2;
    EXPECT_EQ(IconOnTop(b, &Yv_Torva_Footer_Up, x, ay + 55), c.up) << c.n << "/" << c.k;
    EXPECT_EQ(IconOnTop(b, &Yv_Torva_Footer_Down, x, ay - 22), c.down) << c.n << "/" << c.k;
    // The strips: upper fill above the row, lower fill below it.
    EXPECT_EQ(b.at(ax + 10, ay + 60) == C(237), c.upper) << c.n << "/" << c.k;
    EXPECT_EQ(b.at(ax + 10, ay + 76) == C(236), c.upper) << c.n << "/" << c.k;
    EXPECT_EQ(b.at(ax + 10, ay - 10) == C(237), c.lower) << c.n << "/" << c.k;
    EXPECT_EQ(b.at(ax + 10, ay - 23) == C(239), c.lower) << c.n << "/" << c.k;
    // The outline in 32 only around a row with a neighbour.
    EXPECT_EQ(b.at(ax, ay + 27) == C(32), c.n > 1) << c.n << "/" << c.k;
  }
}

TEST_F(MenuLayers, QuickMenuPagesAndShowsItsNotice) {
  struct Case {
    bool ice;
    S32 anchorY;
  } cases[] = {{false, 506 - 54 * 3}, {true, 506 - 54 * 5}};
  for (const Case& c : cases) {
    SetUp();
    s_bIceModel = c.ice ? TRUE : FALSE;
    s_activeMenu = QUICK_SETUP_MENU;
    AddRows(8);
    s_quickMenu.numMenuItems = 8;
    s_TopMenuItem = 0;
    s_BottomMenuItem = 3;
    s_activeMenuItemIndex = 5;
    MenuBitmap b;
    T_MENU_vDrawQuickMenuLayer(&b.bmp, nullptr);
    const S32 W = 418;
    const S32 L = Left(W);
    EXPECT_EQ(s_minMenuWidth, static_cast<U32>(W));
    EXPECT_EQ(s_activeItemAnchor.x, L) << c.ice;
    EXPECT_EQ(s_activeItemAnchor.y, c.anchorY) << c.ice;
    // The first shown row is item 2 (item 0 on an ice model).
    const FONT_DEF* regular = U_MENU_pFont(17, FALSE);
    const std::string first = c.ice ? "Item 0" : "Item 2";
    const MenuBitmap expected = TextOver(237, L + 11, 506 + 32, regular, 35, first);
    EXPECT_TRUE(SameIn(b, expected, L + 11, 506 + 24, L + 11 + TW(regular, first), 506 + 50)) << c.ice;
    // "Quick Setup" in the title strip.
    EXPECT_EQ(b.at(L + W - 5, 570), C(238));
    EXPECT_GT(b.count(C(35), L + 11, 561, L + 200, 597), 0);
  }
  // The notice is the generic notification bar at the bottom of the screen, shown over the view
  // whatever the menu's size.
  SetUp();
  s_activeMenu = QUICK_SETUP_MENU;
  AddRows(2);
  s_quickMenu.numMenuItems = 2;
  s_BottomMenuItem = 1;
  MenuBitmap b, notice;
  T_MENU_vDrawQuickMenuLayer(&b.bmp, nullptr);
  U_DIALOG_vDrawDialogGenericNotification(&notice.bmp, "Choose settings and EXIT to continue");
  int drawn = 0;
  for (S32 y = 0; y < 558 - 54 * 2; y++) {
    for (S32 x = 0; x < 1024; x++) {
      if (notice.at(x, y) == 0) continue;
      drawn++;
      ASSERT_EQ(b.at(x, y), notice.at(x, y)) << x << "," << y;
    }
  }
  EXPECT_GT(drawn, 1000);
}

// ---------------------------------------------------------------- the active row

TEST_F(MenuLayers, ActiveRowFillAndFocusFrame) {
  const S32 ax = 200, ay = 300, W = 400;
  Add("Row", M_ACTION);
  s_activeItemAnchor = POINT{ax, ay};
  s_minMenuWidth = W;
  MenuBitmap b;
  T_MENU_vDrawMenuActiveItem(&b.bmp, nullptr);
  // Three amber outlines from (ax + 1, ay), W x 54; the row fill (ax + 2, ay + 2, W - 4, 49)
  // inside them.
  for (S32 k = 0; k < 3; k++) {
    EXPECT_EQ(b.at(ax + 1 + k, ay + 45), C(241)) << k;    // left sides
    EXPECT_EQ(b.at(ax + W - k, ay + 45), C(241)) << k;    // right sides
    EXPECT_EQ(b.at(ax + 100, ay + k), C(241)) << k;       // bottoms
    EXPECT_EQ(b.at(ax + 100, ay + 53 - k), C(241)) << k;  // tops
  }
  EXPECT_EQ(b.at(ax + 4, ay + 45), C(237));
  EXPECT_EQ(b.at(ax + W - 3, ay + 45), C(237));
  EXPECT_EQ(b.at(ax + 100, ay + 3), C(237));
  EXPECT_EQ(b.at(ax + 100, ay + 50), C(237));
  EXPECT_EQ(b.at(ax, ay + 45), 0);
  EXPECT_EQ(b.at(ax + W + 1, ay + 45), 0);
  EXPECT_EQ(b.at(ax + 100, ay + 54), 0);
  EXPECT_EQ(b.at(ax + 100, ay - 1), 0);
  // The action arrow at the right end, the title in 35.
  EXPECT_TRUE(IconOnTop(b, &Yv_Torva_Action_Arrow, ax + W - 2 - IW(&Yv_Torva_Action_Arrow), ay + 1));
  EXPECT_GT(b.count(C(35), ax + 11, ay + 24, ax + 60, ay + 50), 0);
}

TEST_F(MenuLayers, ActiveRowOfACursorWaypointListShowsTheWaypointName) {
  H_DATABASE_bUpdateEverythingU32(FCID("ICWP"), 12, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  menu_item* item = Add("Own title", M_ACTION_LIST);
  item->parameters.actionList.FourCharId = FCID("ICWP");
  T_MENU_u32FindMinMenuWidths(1);  // loads waypoint 12
  ASSERT_TRUE(T_MENU_bNamesLoadedNavObject(item));
  strcpy(s_CursorWaypoint.sName, "Reef");
  const S32 ax = 200, ay = 300, W = 400;
  s_activeItemAnchor = POINT{ax, ay};
  s_minMenuWidth = W;
  MenuBitmap b;
  T_MENU_vDrawMenuActiveItem(&b.bmp, nullptr);
  // The waypoint's large icon at the row's left (icon 0 for a number above 82), the name shifted
  // right by its width.
  const ICON* icon = g_NAV_Icons_Large[s_CursorWaypoint.u8Icon < NAV_ICON_COUNT ? s_CursorWaypoint.u8Icon : 0];
  ASSERT_NE(icon, nullptr);
  const S32 shift = IW(icon);
  EXPECT_TRUE(IconOnTop(b, icon, ax + 3, ay + 55 - static_cast<S32>(G_ICON_u32GetHeight(icon))));
  const FONT_DEF* regular = U_MENU_pFont(17, FALSE);
  const MenuBitmap expected = TextOver(237, ax + 11 + shift, ay + 32, regular, 35, "Reef");
  EXPECT_TRUE(SameIn(b, expected, ax + 11 + shift, ay + 24, ax + 11 + shift + TW(regular, "Own title"), ay + 48));
}

TEST_F(MenuLayers, OpenActionListLiesOverTheFrame) {
  static const DB_TEXT_TABLE choices[] = {TEST_MenuText("One"), TEST_MenuText("Two"), TEST_MenuText("Three")};
  menu_item* item = Add("Mode", M_ACTION_LIST);
  item->parameters.actionList.pActionListChoices = choices;
  item->parameters.actionList.numberChoices = 3;
  item->parameters.actionList.bIsActive = TRUE;
  item->value = DB_VALUE_U32(1);
  // R = 1010: the list is shifted left by 197 and covers the right part of the row.
  const S32 ax = 600, ay = 300, W = 410;
  s_activeItemAnchor = POINT{ax, ay};
  s_minMenuWidth = W;
  MenuBitmap b;
  T_MENU_vDrawMenuActiveItem(&b.bmp, nullptr);
  EXPECT_EQ(item->unitsValue.u32Val, 1u);
  const S32 X = 1010 - 197;
  EXPECT_EQ(b.at(X + 1, 320), C(32));    // the list's left border, across the row
  EXPECT_EQ(b.at(X + 100, ay + 53), C(236));  // its top line where the frame's top row runs
  EXPECT_EQ(b.at(X - 50, ay + 53), C(241));   // the frame left of the list
  EXPECT_EQ(b.at(1023, 320), C(32));          // the right border on the last column
}

TEST_F(MenuLayers, SubMenuItemWithAnIconShowsItAndNoArrow) {
  struct Case {
    const ICON* icon;
  } cases[] = {{&Setup_icon}, {nullptr}};
  const S32 ax = 200, ay = 300, W = 400;
  for (const Case& c : cases) {
    SetUp();
    menu_item* item = Add("Display", M_SUB_MENU);
    item->pMenuIcon = c.icon;
    s_activeItemAnchor = POINT{ax, ay};
    s_minMenuWidth = W;
    MenuBitmap b;
    T_MENU_vDrawMenuActiveItem(&b.bmp, nullptr);
    const bool arrow = IconOnTop(b, &Yv_Torva_Action_Arrow, ax + W - 2 - IW(&Yv_Torva_Action_Arrow), ay + 1);
    EXPECT_EQ(arrow, c.icon == nullptr);
    if (c.icon != nullptr) {
      EXPECT_TRUE(IconOnTop(b, c.icon, ax + W - 10 - IW(c.icon), ay + (54 - IH(c.icon)) / 2));
    }
  }
}

TEST_F(MenuLayers, IconOnlyExtendedActionShowsNoTitle) {
  struct Case {
    bool iconOnly;
    S32 iconX, iconY;  // relative to the anchor
  } cases[] = {{true, 18, 13}, {false, 10, 24}};
  const S32 ax = 200, ay = 300, W = 400;
  for (const Case& c : cases) {
    SetUp();
    menu_item* item = Add("Record", M_ACTION_EXT);
    item->parameters.actionExt.bDispIconAlways = TRUE;
    item->parameters.actionExt.bDispIconOnly = c.iconOnly ? TRUE : FALSE;
    item->parameters.actionExt.pMenuActiveIcon = &Setup_icon;
    s_activeItemAnchor = POINT{ax, ay};
    s_minMenuWidth = W;
    MenuBitmap b;
    T_MENU_vDrawMenuActiveItem(&b.bmp, nullptr);
    EXPECT_TRUE(IconOnTop(b, &Setup_icon, ax + c.iconX, ay + c.iconY)) << c.iconOnly;
    // The title, when shown, starts right of the icon.
    const S32 titleX = ax + 11 + IW(&Setup_icon) + 10;
    EXPECT_EQ(b.count(C(35), titleX, ay + 24, ax + 300, ay + 50) > 0, !c.iconOnly) << c.iconOnly;
  }
}

TEST_F(MenuLayers, LongTextsAreCutAtTheirBuffers) {
  // Titles 50 bytes (52 in the quick menu) and the confirmation statement 100 bytes, each with
  // its terminator in the language's width: 49 / 51 / 99 characters, or 24 / 25 / 49 16-bit
  // characters.
  const std::string longText(120, 'a');
  const FONT_DEF* regular17 = nullptr;
  struct Case {
    U32 language;
    size_t title, quickTitle, statement;  // characters kept
  } cases[] = {{LANGUAGE_ENGLISH, 49, 51, 99}, {LANGUAGE_JAPANESE, 24, 25, 49}};
  for (const Case& c : cases) {
    const bool wide = c.language == LANGUAGE_JAPANESE;
    auto shown = [&](size_t n) { return wide ? Wide(longText.substr(0, n)) : longText.substr(0, n); };

    // The active row.
    SetUp();
    SetLanguage(c.language);
    regular17 = U_MENU_pFont(17, FALSE);
    menu_item* item = Add("", M_ACTION);
    item->pMenuTitle = TEST_MenuEnglishOnly(longText);
    s_activeItemAnchor = POINT{5, 300};
    s_minMenuWidth = 1010;
    MenuBitmap row;
    T_MENU_vDrawMenuActiveItem(&row.bmp, nullptr);
    const MenuBitmap rowExpected = TextOver(237, 16, 332, regular17, 35, shown(c.title));
    EXPECT_TRUE(SameIn(row, rowExpected, 16, 324, 16 + TW(regular17, shown(c.title + 1)), 348)) << c.language;

    // A quick-setup row that is not the active one.
    SetUp();
    SetLanguage(c.language);
    s_activeMenu = QUICK_SETUP_MENU;
    Add("Active", M_ACTION);
    Add("", M_ACTION)->pMenuTitle = TEST_MenuEnglishOnly(longText);
    s_quickMenu.numMenuItems = 2;
    s_BottomMenuItem = 1;
    MenuBitmap quick;
    T_MENU_vDrawQuickMenuLayer(&quick.bmp, nullptr);
    const S32 L = Left(static_cast<S32>(s_minMenuWidth));
    const MenuBitmap quickExpected = TextOver(237, L + 11, 452 + 32, regular17, 35, shown(c.quickTitle));
    const S32 right = std::min<S32>(L + 11 + TW(regular17, shown(c.quickTitle + 1)), L + static_cast<S32>(s_minMenuWidth) - 12);
    EXPECT_TRUE(SameIn(quick, quickExpected, L + 11, 452 + 24, right, 452 + 50)) << c.language;

    // The confirmation of an action-list choice: choice, blank, title.
    SetUp();
    SetLanguage(c.language);
    static const DB_TEXT_TABLE choices[] = {TEST_MenuEnglishOnly(std::string(120, 'a'))};
    menu_item* list = Add("", M_ACTION_LIST);
    list->pMenuTitle = TEST_MenuEnglishOnly("Title");
    list->parameters.actionList.pActionListChoices = choices;
    list->parameters.actionList.numberChoices = 1;
    MenuBitmap confirm, confirmExpected;
    T_MENU_vDrawConfirmMenuLayer(&confirm.bmp, nullptr);
    const std::string title = wide ? Wide("Confirm:") : "Confirm:";
    const std::string no = wide ? Wide("No") : "No";
    const std::string yes = wide ? Wide("Yes") : "Yes";
    U_DIALOG_vDrawDialogWithConfirm(&confirmExpected.bmp, title.c_str(), shown(c.statement).c_str(), regular17,
                                    no.c_str(), yes.c_str(), JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE, TRUE,
                                    FALSE, 0);
    EXPECT_TRUE(confirm.sameAs(confirmExpected)) << c.language;
  }
}

}  // namespace
