// The NMEA 2000 menus in the real menu task, read back through the menu dump's lines: the
// gateway's source selection and the unit selectors, the readout slots of the four views, and
// the views hot menu. Menu callbacks are called directly.
#include <gtest/gtest.h>

#include <set>

#include <sstream>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_language.h"
#include "gfx/text/u_wstring.h"
#include "gfx/view/t_view_list.h"
#include "gfx/view/u_view.h"
#include "n2k/menus/n2k_readout.h"
#include "n2k/menus/n2k_readout_icons.h"
#include "n2k/views/n2k_layouts.h"
#include "n2k/menus/n2k_source_menus.h"
#include "n2k/menus/n2k_view_select.h"
#include "n2k/views/n2k_gui.h"
#include "n2k_view_fixture.h"
#include "support/child_process.h"
#include "support/menu_task_rig.h"
#include "ui/menu/menu_dump.h"
#include "ui/menu/menu_texts.h"

namespace {

// The dump's lines that start with prefix (the tab after it included).
std::vector<std::string> Lines(const std::string& prefix) {
  TEST_MENU_vSync();
  std::vector<std::string> out;
  std::istringstream in(MENU_DUMP_sText(TEST_MENU_Snapshot()));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}
std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}
U32 Item(const char (&id)[5]) {
  U32 v = 0xDEAD;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}

void StartMenus() {
  N2K_VIEW_TEST_vReset();
  if (!TEST_MENU_bStart()) _exit(2);
  U_MENU_bRegisterTab(menu_text::Setup, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
  U_MENU_bRegisterTab(menu_text::Accessories, ACCESSORY_TAB_PRIORITY, nullptr, M_BASIC);
  TEST_MENU_vSync();
}
void Finish() {
  fflush(stdout);
  _exit(::testing::Test::HasFailure() ? 1 : 0);
}

void Source(U32 dataId, const char* text) {
  U32 index = 0;
  U8 instance = 0;
  NMEA2kSource_bSaveSource(dataId, text, &index, &instance);
}

// ---- source selection, gateway and unit menus --------------------------------------------------
TEST(N2kSourceMenus, MenuTextsOfSourceTexts) {
  struct {
    std::string source, menu;
  } const cases[] = {
      {"SIMUDATA\nWYQ,SPD2000,Instance 0\n1011020060", "WYQ,SPD2000,Instance 0, SN1011020060"},
      {"WYQ\nNone", "None"},
      {"ONLYONELINE", ""},
      {"A\nB\nC\nD", "B, SNCD"},  // a fourth line runs on
  };
  for (const auto& c : cases) {
    char out[N2K_MENU_TEXT_SIZE];
    N2K_MENU_vSourceText(c.source.c_str(), out);
    EXPECT_EQ(std::string(out), c.menu) << c.source;
  }
  // 64 bytes without a terminator: the copy stops at their end; the text at 63 characters.
  char raw[64];
  memset(raw, 'x', sizeof raw);
  raw[0] = 'G';
  raw[1] = '\n';
  char out[N2K_MENU_TEXT_SIZE];
  memset(out, 0x55, sizeof out);
  N2K_MENU_vSourceText(raw, out);
  EXPECT_EQ(std::string(out), std::string(62, 'x'));
}

TEST(N2kSourceMenus, GatewayCategoriesEntriesAndSelection) {
  ChildResult r = TEST_RunInChild(
      [] {
        StartMenus();
        GUI_vRegisterGatewayMenus();
        EXPECT_EQ(Joined(Lines("main\tAccessories")), "main\tAccessories\t763\tsub_menu\t-\tNMEA2K Gateway\n");
        EXPECT_EQ(Joined(Lines("sub\tNMEA2K Sources")),
                  "sub\tNMEA2K Sources\t475\tsub_menu\t-\tEngine 1\n"
                  "sub\tNMEA2K Sources\t476\tsub_menu\t-\tEngine 2\n"
                  "sub\tNMEA2K Sources\t478\tsub_menu\t-\tTank 1\n"
                  "sub\tNMEA2K Sources\t479\tsub_menu\t-\tTank 2\n"
                  "sub\tNMEA2K Sources\t481\tsub_menu\t-\tDepth\n"
                  "sub\tNMEA2K Sources\t483\tsub_menu\t-\tAttitude\n"
                  "sub\tNMEA2K Sources\t484\tsub_menu\t-\tHeading\n"
                  "sub\tNMEA2K Sources\t486\tsub_menu\t-\tAir Temperature\n"
                  "sub\tNMEA2K Sources\t487\tsub_menu\t-\tWater Temperature\n"
                  "sub\tNMEA2K Sources\t488\tsub_menu\t-\tHumidity\n"
                  "sub\tNMEA2K Sources\t489\tsub_menu\t-\tPressure\n"
                  "sub\tNMEA2K Sources\t491\tsub_menu\t-\tSpeed Through Water\n"
                  "sub\tNMEA2K Sources\t492\tsub_menu\t-\tWind\n");
        // Two engines, two gateways' copies of one sounder; wind has only "None".
        Source(DI_ENGINE0_RPM, "GW\nTolvin,ENG2000,Instance 0\n1000000010");
        Source(DI_ENGINE0_RPM, "GW\nTolvin,ENG2000,Instance 1\n1000000011");
        Source(DI_DEPTH, "GWA\nTolvin,DPT2000,Instance 0\n77");
        Source(DI_DEPTH, "GWB\nTolvin,DPT2000,Instance 0\n77");
        GUI_vSetupDataSourceMenus();
        const std::string engine1 = Joined(Lines("sub\tEngine 1"));
        EXPECT_EQ(engine1,
                  "sub\tEngine 1\t493\tcheck_list\tctx=0\tTolvin,ENG2000,Instance 1, SN1000000011\n"
                  "sub\tEngine 1\t494\tcheck_list\tctx=1\tTolvin,ENG2000,Instance 0, SN1000000010\n"
                  "sub\tEngine 1\t495\tcheck_list\tctx=2\tNone\n");
        // The two copies: two entries of one text, then "None" (entries 6 to 8, after the engines').
        const std::vector<std::string> depth = Lines("sub\tDepth");
        ASSERT_EQ(depth.size(), 3u) << Joined(depth);
        // (the instance is cut from the key texts of the categories other than engine and tank)
        EXPECT_EQ(depth[0], "sub\tDepth\t499\tcheck_list\tctx=6\tTolvin,DPT2000, SN77");
        EXPECT_EQ(depth[1], "sub\tDepth\t500\tcheck_list\tctx=7\tTolvin,DPT2000, SN77");
        EXPECT_EQ(depth[2], "sub\tDepth\t501\tcheck_list\tctx=8\tNone");
        EXPECT_EQ(Lines("sub\tWind").size(), 0u);
        EXPECT_EQ(N2K_MENU_u32EntryCount(), 9u);  // engine 1 and 2, depth: three each
        // Opening again: the same entries at the same priorities.
        const std::string all = Joined(Lines("sub\t"));
        GUI_vSetupDataSourceMenus();
        EXPECT_EQ(Joined(Lines("sub\t")), all);
        // "None" under "Engine 2" is taken; the check follows the lists.
        const U32 none2 = 5;  // engine 2: entries 3, 4, 5
        EXPECT_EQ(std::string(N2K_MENU_pcEntryText(none2)), "None");
        EXPECT_TRUE(GUI_bUserSelectDataSource(none2));
        EXPECT_TRUE(GUI_bIsDataSourceSelected(none2));
        EXPECT_FALSE(GUI_bIsDataSourceSelected(3));
        EXPECT_TRUE(GUI_bUserSelectDataSource(0));  // instance 1 to the "Instance 1" engine
        EXPECT_TRUE(GUI_bIsDataSourceSelected(0));
        EXPECT_EQ(NMEA2kSource_u32GetSourceIndex(e_NMEA2kSourceEngine, 1), 0u);
        // Contexts past the table are refused.
        EXPECT_FALSE(GUI_bUserSelectDataSource(128));
        EXPECT_FALSE(GUI_bIsDataSourceSelected(128));
        GUI_vUnRegisterGatewayMenus();
        EXPECT_EQ(Lines("main\tAccessories").size(), 0u);
        Finish();
      },
      30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST(N2kSourceMenus, AtMost128EntriesAndLongTextsIn16BitLanguages) {
  ChildResult r = TEST_RunInChild(
      [] {
        StartMenus();
        H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), LANGUAGE_JAPANESE, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NEVER_EXPIRES);
        U_WSTRING_vUpdateCurrentLanguage();
        GUI_vRegisterGatewayMenus();
        // 63 characters on the second line: the 16-bit row of 128 bytes holds them and its end.
        const std::string longName(63, 'L');
        const std::string text = "G\n" + longName;
        Source(DI_DEPTH, text.c_str());
        // Sixty-three sources in each of three categories: more than 128 entries offered.
        for (U32 id : {DI_ENGINE0_RPM, DI_HEADING_TRUE, DI_SPEED_THROUGH_WATER}) {
          for (int i = 0; i < 63; ++i) Source(id, ("G\nDevice " + std::to_string(i) + "\n" + std::to_string(id)).c_str());
        }
        GUI_vSetupDataSourceMenus();
        EXPECT_EQ(N2K_MENU_u32EntryCount(), 128u);
        // The sounder's entry: its first 63 characters, 16-bit.
        const char* row = nullptr;
        for (U32 i = 0; i < N2K_MENU_u32EntryCount(); ++i) {
          const char* t = N2K_MENU_pcEntryText(i);
          if (t[0] == 0 && t[1] == 'L') row = t;
        }
        ASSERT_NE(row, nullptr);
        for (int i = 0; i < 63; ++i) {
          EXPECT_EQ(row[2 * i], 0) << i;
          EXPECT_EQ(row[2 * i + 1], 'L') << i;
        }
        EXPECT_EQ(row[126], 0);
        EXPECT_EQ(row[127], 0);
        Finish();
      },
      30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST(N2kSourceMenus, UnitSelectorsAndTheirDefaults) {
  ChildResult r = TEST_RunInChild(
      [] {
        StartMenus();
        GUI_vRegisterNMEA2KUnits();
        EXPECT_EQ(Item("SUPN"), 35u);
        EXPECT_EQ(Item("SUFR"), 19u);
        EXPECT_EQ(Joined(Lines("main\tSetup")),
                  "main\tSetup\t150\tselection_box\tSUPN\tUnits - NMEA2K Pressure\n"
                  "main\tSetup\t151\tselection_box\tSUFR\tUnits-Volume\n");
        // Set values stay.
        GUI_vUnRegisterNMEA2KUnits();
        EXPECT_EQ(Lines("main\tSetup").size(), 0u);
        H_DATABASE_bUpdateValueU32(FCID("SUPN"), 36, P_NORMAL);
        GUI_vRegisterNMEA2KUnits();
        EXPECT_EQ(Item("SUPN"), 36u);
        Finish();
      },
      30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// ---- readout slots -----------------------------------------------------------------------------
void View(S32 view) { H_DATABASE_bUpdateValueS32(FCID("CVEW"), view, P_NORMAL); }

TEST(N2kReadouts, SelectorsGroupsAndEntriesOfTheDataView) {
  ChildResult r = TEST_RunInChild(
      [] {
        StartMenus();
        CReadout::vReleaseInstance();
        GUI_bStart();
        GUI_bRunStart();  // the slot items with their defaults
        View(159);
        CReadout* p = CReadout::pGetInstance();
        p->unRegisterALLReadoutSubMenuItems(0);
        p->UpdateMenuItems();
        EXPECT_EQ(Joined(Lines("main\tSetup\t162")), "main\tSetup\t162\tsub_menu\t-\tSelect Readouts\n");
        EXPECT_EQ(p->pSlotIcons(), aNMEA2KReadoutsDataIcons);  // handed to the selectors
        const char* items[18] = {"SR61", "SR63", "SR65", "SR67", "SR69", "SR71", "SR73", "SR75", "SR77",
                                 "SR79", "SR81", "SR83", "SR85", "SR87", "SR89", "SR91", "SR95", "SR97"};
        std::string want;
        for (int j = 0; j < 18; ++j) {
          want += "sub\tSelect Readouts\t" + std::to_string(850 + j) + "\tselection_box\t" + items[j] + "\tReadout " +
                  std::to_string(j + 1) + "\n";
        }
        EXPECT_EQ(Joined(Lines("sub\tSelect Readouts")), want);
        EXPECT_EQ(Item("SR61"), 2u);  // depth
        EXPECT_EQ(Item("SR63"), 1u);  // speed
        EXPECT_EQ(Item("SR73"), 0u);  // time: system
        // The same view again: nothing registered.
        const std::string before = Joined(Lines(""));
        p->UpdateMenuItems();
        EXPECT_EQ(Joined(Lines("")), before);
        // Groups of data ids.
        struct {
          U32 id, group;
        } const groups[] = {{65, 3}, {146, 0}, {186, 0}, {8, 2}, {43, 6}, {167, 7}};
        for (const auto& g : groups) {
          H_DATABASE_bUpdateValueU32(FCID("SR62"), g.id, P_NORMAL);
          READOUT_FCID f{FCID("SR61"), FCID("SR62")};
          U32 index = 99;
          p->vGetCurrentSelectorMenuIndex(&index, &f);
          EXPECT_EQ(index, g.group) << g.id;
        }
        // The group sub-menu of a slot: the entries the mask allows; choosing writes the id.
        H_DATABASE_bUpdateValueU32(FCID("SR61"), 2, P_NORMAL);
        DB_TEXT_TABLE name = nullptr;
        p->pGetCurrentItemName(0, &name);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name[0], "Depth");
        EXPECT_TRUE(p->bGetSubMenuStatus());
        EXPECT_EQ(Joined(Lines("sub\tDepth")), "sub\tDepth\t19\tcheck_list\tctx=8\tNMEA2K Depth\n");
        EXPECT_TRUE(CReadout::bSelectReadoutDataSource(8));
        EXPECT_EQ(Item("SR62"), 8u);
        EXPECT_TRUE(CReadout::bIsReadoutDataSourceSelected(8));
        // The menu task's forwarders: the slot under the cursor, its choice, and the withdrawal.
        GUI_SetReadOutDataSlotIndex(1);
        EXPECT_EQ(p->u32CurrentSlot(), 1u);
        EXPECT_FALSE(GUI_bIsReadoutDataSourceSelected(8));  // slot 1 holds another id
        EXPECT_TRUE(GUI_bSelectReadoutDataSource(65));
        EXPECT_EQ(Item("SR64"), 65u);
        EXPECT_EQ(Item("SR62"), 8u);
        EXPECT_TRUE(GUI_bIsReadoutDataSourceSelected(65));
        GUI_SetReadOutDataSlotIndex(0);
        EXPECT_TRUE(GUI_bIsReadoutDataSourceSelected(8));
        GUI_unRegisterALLReadoutSubMenuItems(0);
        EXPECT_EQ(Lines("sub\tDepth").size(), 0u);
        GUI_DataSourceUp(FCID("SR62"), static_cast<DATA_ID>(8), nullptr, D_DEPTH);  // changes nothing
        GUI_vCheckAlarm(static_cast<DATA_ID>(8), nullptr, 0);
        EXPECT_EQ(Item("SR62"), 8u);
        // An index item above 7: nothing changes.
        p->vResetActivateSubMenStatus();
        H_DATABASE_bUpdateValueU32(FCID("SR61"), 9, P_NORMAL);
        name = nullptr;
        p->pGetCurrentItemName(0, &name);
        EXPECT_EQ(name, nullptr);
        EXPECT_FALSE(p->bGetSubMenuStatus());
        // The cursor on slot 3: an id whose mask lacks slot 3's bit (but has slot 0's) is gone.
        U32 shift = 0;
        CNMEA2kData::pGetInstance()->bGetViewShift(159, &shift);
        const READITEMINFO* only0 = nullptr;
        for (const READITEMINFO& row : ReadItemInfoArray) {
          U64 mask = 0;
          if (!CNMEA2kData::pGetInstance()->bGetViewMaskValue(row.Dataid, &mask)) continue;
          if ((mask >> shift & 1u) != 0 && (mask >> (shift + 3) & 1u) == 0) only0 = &row;
        }
        ASSERT_NE(only0, nullptr);
        const std::string entry = "\tctx=" + std::to_string(only0->Dataid) + "\t";
        EXPECT_NE(Joined(Lines("sub\t")).find(entry), std::string::npos) << entry;
        GUI_vRegisterReadoutSubMenuItems(3);
        EXPECT_EQ(Joined(Lines("sub\t")).find(entry), std::string::npos) << entry;
        // Another view: the slot names "Readout 1" to "Readout 6", withdrawn at the next change.
        View(40);
        p->unRegisterALLReadoutSubMenuItems(0);
        p->UpdateMenuItems();
        EXPECT_EQ(Lines("sub\tSelect Readouts").size(), 0u);
        EXPECT_EQ(p->u32SlotCount(), 0u);
        EXPECT_EQ(p->pSlotIcons(), nullptr);
        EXPECT_STREQ(p->pGroupChoices()[0][0], "Off");
        name = nullptr;
        p->pGetCurrentItemName(0, &name);  // no table: nothing
        EXPECT_EQ(name, nullptr);
        Finish();
      },
      30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// The view task handles each "CVEW" notice after the store already holds the view, and on a
// loaded unit possibly after later changes: whatever notice comes last, "Select Readouts" holds
// the selectors of the view shown.
void ViewNotice(S32 view) { N2K_VIEW_TEST_vViewNotice(view); }
size_t SlotsOf(S32 view) { return N2K_VIEW_TEST_u32ReadoutSlots(view); }

TEST(N2kReadouts, TheSelectorsAreThoseOfTheViewShownHoweverLateTheNoticesCome) {
  ChildResult r = TEST_RunInChild(
      [] {
        StartMenus();
        CReadout::vReleaseInstance();
        GUI_bStart();
        GUI_bRunStart();
        const auto selectors = [] { return Lines("sub\tSelect Readouts\t").size(); };
        View(156);
        ViewNotice(156);
        ASSERT_EQ(selectors(), 14u);
        // Two changes sent together: both notices handled once the view is 159.
        View(157);
        View(159);
        ViewNotice(157);
        EXPECT_EQ(selectors(), 18u) << "notice of 157 handled in 159";
        ViewNotice(159);
        EXPECT_EQ(selectors(), 18u) << "notice of 159";
        EXPECT_EQ(CReadout::pGetInstance()->u32SlotCount(), 18u);
        // A run of quick changes, each notice handled up to three changes late.
        const S32 views[] = {157, 158, 40, 159, 156, 157, 159, 158, 159, 40, 156, 159, 157, 156, 158};
        std::vector<S32> pending;
        unsigned seed = 7;
        for (size_t i = 0; i < sizeof views / sizeof views[0]; ++i) {
          View(views[i]);
          pending.push_back(views[i]);
          seed = seed * 1103515245u + 12345u;
          const size_t keep = (seed >> 16) % 4;  // notices still waiting after this change
          while (pending.size() > keep) {
            ViewNotice(pending.front());
            pending.erase(pending.begin());
            EXPECT_EQ(selectors(), SlotsOf(views[i])) << "view " << views[i] << " at change " << i;
          }
        }
        for (const S32 v : pending) {
          ViewNotice(v);
          EXPECT_EQ(selectors(), SlotsOf(views[sizeof views / sizeof views[0] - 1]));
        }
        Finish();
      },
      30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// ---- the views hot menu ------------------------------------------------------------------------
void Layer(S32 layer) {
  MSG_REGISTER_LAYER m{};
  m.layer = static_cast<LAYER_ID>(layer);
  m.where_used = USED_BY_NONE;
  m.pDrawFunction = [](BITMAP*, WINDOW_SPECIFICATION_POINTER) {};
  m.bDisplay = TRUE;
  m.eLocation = SPLIT_FULL_WINDOW;
  T_VIEW_bHandleRegisterLayer(&m);
}
void Bool(const char (&id)[5], BOOLEAN v) { H_DATABASE_bUpdateValueBoolean(FCID(id), v, P_NORMAL); }
MENU_FUNCTION Action(const char* group, const char* title) {
  TEST_MENU_vSync();
  for (const T_MENU_LIST_SNAPSHOT& l : TEST_MENU_Snapshot().subMenus) {
    if (l.name == nullptr || strcmp(l.name[0], group) != 0) continue;
    for (const menu_item& i : l.items) {
      if (i.pMenuTitle != nullptr && strcmp(i.pMenuTitle[0], title) == 0) return i.parameters.action.pt2Function;
    }
  }
  return nullptr;
}

// The slot icons: for every view and slot, a 28 x 28 miniature of the screen in which the slot's
// own window is amber and every other window grey, apart from each other; the windows are where the view's layout
// puts each slot's title, and the amber region lies on the slot's window.
TEST(N2kReadouts, SlotIconsShowTheSlotsWindowInTheViewsMiniature) {
  const struct {
    U32 layer;
    const ICON* const* table;
    U32 slots;
    const tGAUGE_TEXT* layout;
  } views[] = {{156, aNMEA2KReadoutsGaugeIcons, 14, sCVorloGaugeDynamicTextLayout},
               {157, aNMEA2KReadoutsEngineIcons, 7, CVorloOneEngineTextLayout},
               {158, aNMEA2KReadoutsEngineIcons, 7, sCVorloEngineDynamicTextLayout},
               {159, aNMEA2KReadoutsDataIcons, 18, sCVorloDataDynamicTextLayout}};
  constexpr U8 TRANSPARENT = 0xF, FRAME = 0x3, WINDOW = 0x2, AMBER = 0x7;
  EXPECT_EQ(N2K_READOUT_pSlotIcons(155), nullptr);
  EXPECT_EQ(N2K_READOUT_pSlotIcons(160), nullptr);
  for (const auto& v : views) {
    SCOPED_TRACE(v.layer);
    EXPECT_EQ(N2K_READOUT_pSlotIcons(v.layer), v.table);
    U32 n = 0;
    const N2K_SLOT_BOX* boxes = N2K_READOUT_pSlotBoxes(v.layer, &n);
    ASSERT_EQ(n, v.slots);
    std::set<std::string> seen;
    for (U32 j = 0; j < n; ++j) {
      SCOPED_TRACE(j);
      const N2K_SLOT_BOX& b = boxes[j];
      // The window holds its slot's title anchor.
      EXPECT_TRUE(v.layout[j].u32tx >= static_cast<U32>(b.x0) && v.layout[j].u32tx < static_cast<U32>(b.x1) &&
                  v.layout[j].u32ty >= static_cast<U32>(b.y0) && v.layout[j].u32ty < static_cast<U32>(b.y1))
          << v.layout[j].u32tx << "," << v.layout[j].u32ty;
      const ICON* icon = v.table[j];
      ASSERT_NE(icon, nullptr);
      ASSERT_EQ(icon->nWidth, 28);
      ASSERT_EQ(icon->nHeight, 28);
      ASSERT_EQ(icon->eCompression, ICON_TRANSPARENT_COLOR);
      ASSERT_NE(icon->pMask, nullptr);
      EXPECT_EQ(*static_cast<const U8*>(icon->pMask), TRANSPARENT);
      const U8* bytes = static_cast<const U8*>(icon->pBitmap);
      auto at = [&](int x, int y) {
        const int i = y * 28 + x;
        return static_cast<U8>(i % 2 == 0 ? bytes[i / 2] >> 4 : bytes[i / 2] & 0x0F);
      };
      int amber = 0, grey = 0, clear = 0;
      double sx = 0, sy = 0;
      for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 28; ++x) {
          const U8 p = at(x, y);
          EXPECT_TRUE(p == TRANSPARENT || p == FRAME || p == WINDOW || p == AMBER) << x << "," << y;
          if (p == AMBER) {
            amber++;
            sx += x + 0.5;
            sy += y + 0.5;
          }
          grey += p == WINDOW ? 1 : 0;
          clear += p == TRANSPARENT ? 1 : 0;
        }
      EXPECT_EQ(at(0, 0), FRAME);
      EXPECT_EQ(at(27, 27), FRAME);
      EXPECT_GT(clear, 0);  // the gaps between windows
      ASSERT_GT(amber, 0);
      EXPECT_GT(grey, amber / 4);  // the other windows
      // The amber region's middle, back on the screen (columns and rows 1..26 of the icon), lies
      // on the slot's window.
      const double mx = (sx / amber - 1) * 1024 / 26, my = (sy / amber - 1) * 600 / 26;
      EXPECT_TRUE(mx >= b.x0 && mx < b.x1 && my >= b.y0 && my < b.y1) << mx << "," << my;
      seen.insert(std::string(reinterpret_cast<const char*>(bytes), 28 * 28 / 2));
    }
    EXPECT_EQ(seen.size(), n);  // every slot has its own picture
  }
}

TEST(N2kViewSelect, OnlyRegisteredLayersAndTheGroupsOfTheMoment) {
  ChildResult r = TEST_RunInChild(
      [] {
        StartMenus();
        N2K_VIEW_SELECT_vReset();
        T_VIEW_vListClear();
        Layer(21);   // "Sonar View"
        Layer(72);   // "Sonar View" of the ice-fishing layout
        Layer(155);  // the snapshot view
        Layer(159);
        Bool("SVSO", TRUE);
        Bool("SV14", FALSE);  // hidden: still listed
        Bool("SVCR", TRUE);
        Bool("SVNA", TRUE);  // chart view: its layer was never registered
        Bool("SVRD", FALSE);
        H_DATABASE_bUpdateValueU32(FCID("SNID"), 0, P_NORMAL);
        GUI_vRegisterSelectViewMenu();
        EXPECT_EQ(Joined(Lines("hot\t351/1")),
                  "hot\t351/1\t845\tsub_menu_hot\t-\tSonar\n"
                  "hot\t351/1\t846\tsub_menu_hot\t-\tChart\n"
                  "hot\t351/1\t847\tsub_menu_hot\t-\tSystem\n");
        EXPECT_EQ(Joined(Lines("sub\tSonar")),
                  "sub\tSonar\t21\taction\t-\tSonar View\n"
                  "sub\tSonar\t72\taction\t-\tSonar View\n");
        EXPECT_EQ(Lines("sub\tChart").size(), 0u);
        EXPECT_EQ(Joined(Lines("sub\tSystem")), "sub\tSystem\t155\taction\t-\tSnapshot and Recording View\n");
        // Connected, and a radar: rebuilt with the NMEA 2000 and radar groups.
        H_DATABASE_bUpdateValueU32(FCID("SNID"), 1, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("SVRD"), 1, P_NORMAL);
        GUI_vUnRegisterSelectViewMenu();
        EXPECT_EQ(Lines("hot\t351/1").size(), 0u);
        GUI_vRegisterSelectViewMenu();
        EXPECT_EQ(Joined(Lines("sub\tNMEA 2000")),
                  "sub\tNMEA 2000\t841\taction\t-\tNMEA2K Data Box\n"
                  "sub\tNMEA 2000\t842\taction\t-\tNMEA2K Gauge View\n"
                  "sub\tNMEA 2000\t843\taction\t-\tNMEA2K One Engine View\n"
                  "sub\tNMEA 2000\t844\taction\t-\tNMEA2K Two Engine View\n");
        EXPECT_EQ(Joined(Lines("hot\t351/1\t848")), "hot\t351/1\t848\tsub_menu_hot\t-\tNMEA 2000\n");
        EXPECT_EQ(Joined(Lines("hot\t351/1\t849")), "hot\t351/1\t849\tsub_menu_hot\t-\tRadar\n");
        EXPECT_EQ(Joined(Lines("sub\tChart")), "sub\tChart\t57\taction\t-\tRadar/Chart Combo View\n");
        // The hidden ice-fishing sonar view: made visible and chosen.
        while (void* m = L_MBOX_Receive(M_VIEW)) H_MEMORY_vFree(m);
        MENU_FUNCTION iceSonar = nullptr;
        TEST_MENU_vSync();
        for (const T_MENU_LIST_SNAPSHOT& l : TEST_MENU_Snapshot().subMenus) {
          if (l.name == nullptr || strcmp(l.name[0], "Sonar") != 0) continue;
          for (const menu_item& i : l.items) {
            if (i.priority == 72) iceSonar = i.parameters.action.pt2Function;
          }
        }
        ASSERT_NE(iceSonar, nullptr);
        iceSonar();
        BOOLEAN visible = FALSE;
        H_DATABASE_bFetchBoolean(FCID("SV14"), &visible, nullptr, nullptr);
        EXPECT_TRUE(visible);
        auto* m = static_cast<MSG_LAYER_FROM_HOT*>(L_MBOX_Receive(M_VIEW));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->header.Cmd, CMD_ID_SET_VIEW);
        EXPECT_EQ(static_cast<S32>(m->layer), 72);
        H_MEMORY_vFree(m);
        // "NMEA2K Data Box": "IVND" written TRUE, view 159.
        Bool("IVND", FALSE);
        MENU_FUNCTION data = Action("NMEA 2000", "NMEA2K Data Box");
        ASSERT_NE(data, nullptr);
        data();
        EXPECT_EQ(Item("IVND"), 1u);
        m = static_cast<MSG_LAYER_FROM_HOT*>(L_MBOX_Receive(M_VIEW));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(static_cast<S32>(m->layer), 159);
        H_MEMORY_vFree(m);
        // The snapshot view's layer removed meanwhile: nothing posted, nothing written.
        MENU_FUNCTION snapshot = Action("System", "Snapshot and Recording View");
        ASSERT_NE(snapshot, nullptr);
        MSG_UNREGISTER_LAYER u{};
        u.layer = static_cast<LAYER_ID>(155);
        T_VIEW_bHandleUnregisterLayer(&u);
        Bool("SVCR", FALSE);
        snapshot();
        EXPECT_EQ(L_MBOX_Receive(M_VIEW), nullptr);
        EXPECT_EQ(Item("SVCR"), 0u);
        Finish();
      },
      30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

}  // namespace
