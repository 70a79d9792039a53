// Menu frames drawn into a 1024 x 600 frame, each beside the view task's frame budget of
// 100 ms ("budget_ms"):
// - the main menu with 80 items in its open tab (sliders, selectors, check boxes and actions):
//   every frame measures the list, which refreshes the value text of all 80 items from the data
//   store, then draws the tab strip, nine rows and the active slider row;
// - a hot menu with nine rows shown of twelve, the active row a selector.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "unit/startup/main_start.h"
#include "gfx/raster/color.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"
#include "gfx/icons_generated.h"
#include "ui/menu/t_menu_draw.h"
#include "ui/menu/t_menu_hot_draw.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/t_menu_strings.h"

#include "bench_check.h"

namespace {

constexpr double kFrameBudgetMs = 100.0;

// A full-screen frame over its own pixels.
struct Frame {
  std::vector<U32> store = std::vector<U32>(1024 * 600 / 2, 0);
  BITMAP bmp{};
  // Pixels the frame changed from black: shows that the menu was drawn at all.
  double drawn() const {
    const COLOR* px = reinterpret_cast<const COLOR*>(store.data());
    double n = 0;
    for (size_t i = 0; i < 1024 * 600; i++) n += px[i] != 0;
    return n;
  }
  Frame() {
    bmp.pBuffer = store.data();
    bmp.pixels_wide = bmp.pixels_wide_full_screen = 1024;
    bmp.pixels_high = bmp.pixels_high_full_screen = 600;
    bmp.s32ClipRight = bmp.s32ClipRight_full_screen = 1023;
    bmp.s32ClipTop = bmp.s32ClipTop_full_screen = 599;
    bmp.__u32PixelWidthOfBuffer = 1024;
    bmp.__u32PixelHeightOfBuffer = 600;
  }
};

// Text tables and items alive for the whole program.
struct Table {
  std::string text;
  const char* entries[NUMBER_OF_LANGUAGES] = {};
};
std::deque<Table> s_tables;
std::deque<menu_item> s_items;

DB_TEXT_TABLE s_table(const std::string& text) {
  Table& t = s_tables.emplace_back();
  t.text = text;
  t.entries[LANGUAGE_ENGLISH] = t.text.c_str();
  return t.entries;
}

FOURCHARID s_id(char kind, int i) {
  const int n = i % 1000;
  const char id[5] = {kind, static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
                      static_cast<char>('0' + n % 10), 0};
  return FCID(id);
}

const MENU_LIMITS kLimits[] = {{U_NONE, 0.0f, 100.0f, 0.5f}};
const U32 kChoiceValues[] = {0, 1, 2};
const DB_TEXT_TABLE* s_choices() {
  static const DB_TEXT_TABLE choices[] = {s_table("Low"), s_table("Medium"), s_table("High")};
  return choices;
}

// Item i of a list: a slider, a selector, a check box or an action, each with its own item in
// the data store.
menu_item* s_item(int i) {
  menu_item& item = s_items.emplace_back();
  item.pMenuTitle = s_table("Setting number " + std::to_string(i));
  switch (i % 4) {
    case 0:
      item.control = M_SLIDER;
      item.dataFormat = DF_FLOAT;
      item.parameters.slider.FourCharId = s_id('Y', i);
      item.parameters.slider.pLimits = kLimits;
      H_DATABASE_bUpdateEverything(s_id('Y', i), DB_VALUE_FLOAT(12.5f + i), P_NORMAL, D_FLOAT, nullptr, DB_NEVER_EXPIRES);
      break;
    case 1:
      item.control = M_SELECTION_BOX;
      item.parameters.selector.FourCharId = s_id('Z', i);
      item.parameters.selector.pSelectionList = s_choices();
      item.parameters.selector.pSelectionValueArray = kChoiceValues;
      item.parameters.selector.numberSelections = 3;
      H_DATABASE_bUpdateEverythingU32(s_id('Z', i), static_cast<U32>(i % 3), P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NEVER_EXPIRES);
      break;
    case 2:
      item.control = M_CHECK_BOX;
      break;
    default:
      item.control = M_ACTION;
      break;
  }
  return &item;
}

void s_vStart(void) {
  static bool bStarted = false;
  if (bStarted) return;
  MUTEX_Init();
  SEMA_Init();
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 494, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);
  H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), 20, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  G_TRUETYPE_bInit();
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  bStarted = true;
}

// The active list: n items, the first nine shown, the active one at index k.
void s_vOpenList(int n, int k) {
  for (int i = 0; i < n; i++) s_activeMenuList[i] = s_item(i);
  s_numActiveMenuItems = static_cast<S16>(n);
  s_activeMenuItemIndex = k;
  s_TopMenuItem = 0;
  s_BottomMenuItem = 8;
  s_bMenuHidden = FALSE;
  s_bActivatingMainMenu = FALSE;
}

void BM_MainMenuFrame80Items(benchmark::State& state) {
  s_vStart();
  s_vOpenList(80, 4);
  const char* const tabs[] = {"Chart", "Navigation", "Sonar", "Alarms", "Setup"};
  const ICON* const icons[] = {&ChartTab_icon, &Navtab_icon, &SonarTab_icon, &Alarm_icon, &Setup_icon};
  const S32 slots[] = {0, 2, 4, 6, SETUP_TAB_PRIORITY};
  for (int t = 0; t < 5; t++) {
    s_mainMenuTabs[slots[t]].pTabTitle = s_table(tabs[t]);
    s_mainMenuTabs[slots[t]].pTabIcon = icons[t];
    s_mainMenuTabs[slots[t]].bTabActive = TRUE;
  }
  s_lastTabIndex = SETUP_TAB_PRIORITY;
  s_activeTab = SETUP_TAB_PRIORITY;
  s_activeMenu = MAIN_MENU;
  s_bMenuItemActive = TRUE;  // the slider row is active and drawn with its control
  Frame frame;
  T_MENU_vDrawMainMenuLayer(&frame.bmp, nullptr);
  if (!BENCH_bDidWork(state, frame.drawn() > 0, "the main menu drew no pixel")) return;
  for (auto _ : state) {
    T_MENU_vDrawMainMenuLayer(&frame.bmp, nullptr);
    benchmark::DoNotOptimize(frame.store.data());
  }
  state.counters["items"] = 80;
  state.counters["drawn_px"] = frame.drawn();
  state.counters["budget_ms"] = kFrameBudgetMs;
}

void BM_HotMenuFrame9Rows(benchmark::State& state) {
  s_vStart();
  s_vOpenList(12, 5);  // a selector row
  s_hotMenus[0].view = static_cast<LAYER_ID>(20);
  s_activeHotMenu = 0;
  s_activeMenu = EVIVERE_MENU;
  s_bShowMenuList = TRUE;
  Frame frame;
  T_MENU_vDrawHotMenuLayer(&frame.bmp, nullptr);
  if (!BENCH_bDidWork(state, frame.drawn() > 0, "the hot menu drew no pixel")) return;
  for (auto _ : state) {
    T_MENU_vDrawHotMenuLayer(&frame.bmp, nullptr);
    benchmark::DoNotOptimize(frame.store.data());
  }
  state.counters["rows"] = 9;
  state.counters["drawn_px"] = frame.drawn();
  state.counters["budget_ms"] = kFrameBudgetMs;
}

BENCHMARK(BM_MainMenuFrame80Items)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HotMenuFrame9Rows)->Unit(benchmark::kMillisecond);

}  // namespace
