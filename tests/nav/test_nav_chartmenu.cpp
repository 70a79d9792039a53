// The chart menus the navigation task keeps: "Chart Detail Level" by chart source and the
// charts' need of custom layers, the bird's-eye view layers by chart source, and the lake chart
// pane's "Overlay Options" floating menu. Menu registrations are read from the menu mailbox,
// layer registrations of split views from the view task's mailbox.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/render/t_chart_detailed.h"
#include "chart/render/t_chart_layer.h"
#include "chart/render/t_chart_pane.h"
#include "terrain/t_chart_3d_frame.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/sources/u_chart_generic_layers.h"
#include "chart/sources/u_chart_generic_select.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "gfx/view/u_view.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_chartmenu.h"
#include "nav/exchange/t_nav_newdata.h"
#include "nav/task/t_nav_services.h"
#include "support/nav_task_doubles.h"

namespace {

class NavChartMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_TASK_DOUBLES_vFresh(3);
    T_CHART_LAYER_vSetupCustomChartLayerMenu(FALSE);
    NAV_TASK_DOUBLES_vWatchMenus();
    g_navTask.menuDetail = true;
    H_DATABASE_bUpdateValueU32(FCID("TVUE"), M_VIEW, 2);
    Views();
    g_navTask.calls.clear();
  }
  void TearDown() override { U_CHART_GENERIC_vResetForTest(); }
  // The split-view registrations posted to the view task: "split+ VIEW PANE DRAW FLAG CONTROL"
  // (DRAW 3d or chart), "split- VIEW PANE"; whole-view ones come through the seams.
  static std::vector<std::string> Views() {
    std::vector<std::string> out;
    for (void* p = L_MBOX_Receive(M_VIEW); p != nullptr; p = L_MBOX_Receive(M_VIEW)) {
      const auto* g = static_cast<GENERIC_MESSAGE*>(p);
      if (g->Cmd == CMD_ID_REGISTER_LAYER) {
        const auto* m = static_cast<MSG_REGISTER_LAYER*>(p);
        const std::string draw = m->pDrawFunction == T_CHART_3D_vDrawRederudi ? "3d"
                                 : m->pDrawFunction == T_CHART_vDrawChartView ? "chart"
                                 : m->pDrawFunction == T_HTML_vDrawHtmlView   ? "pages"
                                                                              : "?";
        out.push_back("split+ " + std::to_string(m->layer) + " " + std::to_string(m->eLocation) + " " + draw + " " +
                      std::string(reinterpret_cast<const char*>(&m->fcidDisplayFlag), 4) + " " +
                      std::string(reinterpret_cast<const char*>(&m->fcidSplitControl), 4));
      } else if (g->Cmd == CMD_ID_UNREGISTER_LAYER) {
        const auto* m = static_cast<MSG_UNREGISTER_LAYER*>(p);
        out.push_back("split- " + std::to_string(m->layer) + " " + std::to_string(m->eLocation));
      }
      H_MEMORY_vDumpMail(p);
    }
    return out;
  }
  static std::vector<std::string> Matching(const std::vector<std::string>& v, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& e : v)
      if (e.find(part) != std::string::npos) out.push_back(e);
    return out;
  }
};

// "Chart Detail Level" is renewed on every call: absent off the vendor's charts; with "Custom"
// at the advanced level when the charts need custom layers (whose sub-menu then follows "SCDL"
// = 4); else the four fixed levels at the basic level.
TEST_F(NavChartMenu, ChartDetailLevelFollowsTheSourceAndTheNeedOfCustomLayers) {
  struct Case {
    const char* name;
    S32 ipcs;       // -1: unset
    S32 slotType;   // "CSL0"; a charting card (> 0) means no custom layers with automatic selection
    S32 detail;     // "SCDL", -1: unset
    const char* item;          // the registration expected, "" none
    bool customMenu;           // "Custom Chart Layers" registered
  };
  const Case cases[] = {
      {"no source item, custom needed, custom chosen", -1, -1, 4, "menu+ Chart/Chart Detail Level L2 N5", true},
      {"vendor, custom needed, all chosen", 0, 0, 3, "menu+ Chart/Chart Detail Level L2 N5", false},
      {"vendor, custom needed, nothing chosen", 0, -1, -1, "menu+ Chart/Chart Detail Level L2 N5", false},
      {"vendor, chart card in the slot", 0, 1, 4, "menu+ Chart/Chart Detail Level L1 N4", false},
      {"lake charts", 1, -1, 4, "", false},
      {"base map", 4, -1, 4, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    H_DATABASE_vDeleteEntry(FCID("IPCS"));
    H_DATABASE_vDeleteEntry(FCID("SCDL"));
    if (c.ipcs >= 0) H_DATABASE_bUpdateValueU32(FCID("IPCS"), static_cast<U32>(c.ipcs), 2);
    if (c.detail >= 0) H_DATABASE_bUpdateValueU32(FCID("SCDL"), static_cast<U32>(c.detail), 2);
    H_DATABASE_bUpdateValueS32(FCID("CSL0"), c.slotType, 2);
    T_CHART_LAYER_vSetupCustomChartLayerMenu(FALSE);
    NAV_TASK_DOUBLES_Menus();
    T_NAV_vRegisterChartDetailMenuItem();
    const std::vector<std::string> m = NAV_TASK_DOUBLES_Menus();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.front(), "menu- Chart Detail Level");
    const std::vector<std::string> detail = Matching(m, "menu+ Chart/Chart Detail Level");
    EXPECT_EQ(detail, std::string(c.item).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.item});
    EXPECT_EQ(Matching(m, "menu+ Chart/Custom Chart Layers").size(), c.customMenu ? 1u : 0u);
  }
}

// The bird's-eye view exists on every source but the base map; its split with the chart only
// off lake-chart cards, the 3D chart left and the 2D chart right.
TEST_F(NavChartMenu, BirdsEyeLayersFollowTheChartSource) {
  struct Case {
    const char* name;
    bool vendor;  // the chart source: the vendor's charts, else the base map
    S32 ipcs;     // -1: unset
    const char* full;
    std::vector<std::string> split;
  };
  const std::vector<std::string> none = {"split- 47 2", "split- 47 3"};
  const std::vector<std::string> both = {"split+ 47 2 3d SVCB SZCB", "split+ 47 3 chart SVCB SZCB"};
  const Case cases[] = {
      {"base map", false, 0, "unlayer 44", none},
      {"vendor charts", true, 0, "layer 44", both},
      {"vendor charts, no source item", true, -1, "layer 44", both},
      {"lake-chart cards", true, 1, "layer 44", none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.vendor)
      U_CHART_GENERIC_vSetChartSourceVendor();
    else
      U_CHART_GENERIC_vResetForTest();
    H_DATABASE_vDeleteEntry(FCID("IPCS"));
    if (c.ipcs >= 0) H_DATABASE_bUpdateValueU32(FCID("IPCS"), static_cast<U32>(c.ipcs), 2);
    T_NAV_vUpdateChartMenu();
    Views();
    g_navTask.calls.clear();
    T_NAV_vRefreshBirdEyesViews();
    EXPECT_EQ(g_navTask.calls, std::vector<std::string>{c.full});
    EXPECT_EQ(Views(), c.split);
  }
}

// Pilot-book pages bring the chart + pilot-book view's two panes (chart left, pages right); their
// end takes them away, leaving that view for the chart view first.
TEST_F(NavChartMenu, PilotBookPagesBringTheirSplitView) {
  const auto notice = [](BOOLEAN b) {
    H_DATABASE_bUpdateValueBoolean(FCID("IPPB"), b, 2);
    MESSAGE_NEW_DATA m = {};
    m.Header.Cmd = CMD_ID_NEW_DATA;
    m.FourCharId = FCID("IPPB");
    m.dbValue.u32Val = b;
    m.bValid = TRUE;
    T_NAV_vHandleNewData(&m);
  };
  const auto view = [] {
    S32 s = -1;
    H_DATABASE_bFetchS32(FCID("CVEW"), &s, nullptr, nullptr);
    return s;
  };
  g_navTask.calls.clear();
  notice(TRUE);
  EXPECT_EQ(Views(), (std::vector<std::string>{"split+ 50 2 chart SVCH SZCH", "split+ 50 3 pages SVCH SZCH"}));
  // The readout column over its chart pane.
  EXPECT_EQ(g_navTask.calls, std::vector<std::string>{"layer " + std::to_string(INFO_CHART_PILOT_BOOK_LAYER)});
  struct Case {
    S32 before, after;
  };
  for (const Case& c : {Case{50, CHART_VIEW_PRIORITY}, Case{1, 1}}) {
    SCOPED_TRACE(c.before);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), c.before, 2);
    g_navTask.calls.clear();
    notice(FALSE);
    EXPECT_EQ(g_navTask.calls, std::vector<std::string>{"unlayer " + std::to_string(INFO_CHART_PILOT_BOOK_LAYER)});
    EXPECT_EQ(view(), c.after);
    EXPECT_EQ(Views(), (std::vector<std::string>{"split- 50 2", "split- 50 3"}));
  }
}

// "Overlay Options": the menus closed, the floating menu with its seven items in order and
// opened; an overlay index the layer list does not have is reset to none first.
TEST_F(NavChartMenu, OverlayOptionsOpensItsFloatingMenuAndResetsAStaleOverlay) {
  const std::vector<std::string> expected = {
      "clear",
      "float Overlay Options",
      "float+ Overlay Options/Contour Lines L1 N2",
      "float+ Overlay Options/Map Overlay L1",
      "float+ Overlay Options/Overlay Transparency L1",
      "float+ Overlay Options/Depth Colors L1",
      "float+ Overlay Options/Depth Highlight L1",
      "float+ Overlay Options/Depth Highlight Range (+/-) L1",
      "float+ Overlay Options/Shallow Water Highlight L1",
      "open Overlay Options",
  };
  struct Case {
    S32 overlay, expected;
  };
  U_CHART_GENERIC_vResetLayerLists();
  ASSERT_EQ(U_CHART_GENERIC_u32NumOfRecords(), 0u);
  const std::vector<Case> empty = {{-1, -1}, {0, -1}, {7, -1}, {-2, -1}};
  U_CHART_GENERIC_vAddCard(1, 0);  // one lake-chart card: a layer list of its records
  const S32 n = static_cast<S32>(U_CHART_GENERIC_u32NumOfRecords());
  ASSERT_GT(n, 0);
  const std::vector<Case> one = {{-1, -1}, {0, 0}, {n - 1, n - 1}, {n, -1}, {-2, -1}};
  U_CHART_GENERIC_vResetLayerLists();
  for (const std::vector<Case>* pCases : {&empty, &one})
  for (const Case& c : *pCases) {
    if (pCases == &one && U_CHART_GENERIC_u32NumOfRecords() == 0) U_CHART_GENERIC_vAddCard(1, 0);
    SCOPED_TRACE(c.overlay);
    H_DATABASE_bUpdateValueS32(FCID("CLRO"), c.overlay, 2);
    T_CHART_bSetTransparencyRegister(FALSE, TRUE);
    T_NAV_vRegisterSFFloatingMenus();
    EXPECT_EQ(NAV_TASK_DOUBLES_Menus(), expected);
    S32 s32 = 99;
    ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("CLRO"), &s32, nullptr, nullptr));
    EXPECT_EQ(s32, c.expected);
    EXPECT_TRUE(T_CHART_bTransparencyRegistered(TRUE));
  }
  U_CHART_GENERIC_vResetLayerLists();
}

}  // namespace
