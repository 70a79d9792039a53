// The labels at the bottom of the sonar panes (the frequency labels, the lower depth of the depth
// scale, the 360 view's range box) in sight: every pane of a table of sonar views drawn as the
// view task draws it, plain, during man overboard (the bar along the bottom of the screen) and
// with the status banner on, each label's box reported by the pane and checked against the bar's
// rows and the banner's box; and each label's pixels inside the box it reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_truetype.h"
#include "sonar/history/ppi/t_n_history_ppi_overlay.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_2d.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/history/t_n_history_ranges.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/views/t_n_history_down_views.h"
#include "sonar/history/views/t_n_history_panes.h"
#include "sonar/history/views/t_n_history_readouts.h"
#include "sonar/history/views/t_n_history_side_view.h"
#include "sonar/history/views/t_n_history_views.h"
#include "sonar/history/views/t_n_history_zoom_view.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/sonar_seams.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"
#include "ui/dialog/u_dialog_bars.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_layers.h"
#include "ui/ui_seams.h"

namespace {

constexpr S32 SW = 1024;
constexpr COLOR SENTINEL = 0x1111;

using Surface = TestScreenSurface;

struct Label {
  T_N_HISTORY_LABEL kind;
  S32 x, y, w, h;
};
std::vector<Label> s_labels;
void Record(T_N_HISTORY_LABEL kind, S32 x, S32 y, S32 w, S32 h) { s_labels.push_back({kind, x, y, w, h}); }

const char* KindName(T_N_HISTORY_LABEL k) {
  switch (k) {
    case T_N_HISTORY_LABEL_FREQUENCY: return "frequency";
    case T_N_HISTORY_LABEL_LOWER_DEPTH: return "lower depth";
    case T_N_HISTORY_LABEL_RANGE: return "range";
    default: return "depth line";
  }
}
std::string Where(const Label& l) {
  return std::string(KindName(l.kind)) + " label at (" + std::to_string(l.x) + "," + std::to_string(l.y) + ") " +
         std::to_string(l.w) + "x" + std::to_string(l.h);
}
bool Apart(const Label& a, const Label& b) {
  return a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
}

// The man-overboard navigation and the banner, as the navigation task and the view task answer.
BOOLEAN s_bMob = FALSE;
BOOLEAN Mob(void) { return s_bMob; }
std::string s_banner;
BOOLEAN Banner(char* pcText, U32 u32Size) {
  if (u32Size > 0) pcText[0] = '\0';
  if (s_banner.empty() || u32Size == 0) return FALSE;
  std::snprintf(pcText, u32Size, "%s", s_banner.c_str());
  return TRUE;
}

UI_SEAMS UiDoubles(void) {
  UI_SEAMS s = {};
  s.T_NAV_bIsMOBInProgress = Mob;
  return s;
}
SONAR_SEAMS SonarDoubles(void) {
  SONAR_SEAMS s = {};
  s.T_VIEW_bBannerText = Banner;
  return s;
}
const UI_SEAMS kUi = UiDoubles();
const SONAR_SEAMS kSonar = SonarDoubles();

void SetS32(FOURCHARID id, S32 v) { H_DATABASE_bUpdateEverythingS32(id, v, 2, D_SIGNED32, nullptr, DB_NEVER_EXPIRES); }
void SetU32(FOURCHARID id, U32 v) { H_DATABASE_bUpdateEverythingU32(id, v, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES); }

bool Disjoint(const Label& l, const U_DIALOG_BOX& b) {
  return l.x + l.w <= b.x || b.x + b.w <= l.x || l.y + l.h <= b.y || b.y + b.h <= l.y;
}

class PaneLabels : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    G_TRUETYPE_bInit();
    g_u32SpeedOfSoundInWater = 1463;
    T_N_HISTORY_vResetCopies();
    T_N_HISTORY_vResetViews();
    T_N_HISTORY_vResetRanges();
    T_N_HISTORY_vResetSideRanges();
    *T_N_HISTORY_pAddState() = HISTORY_ADD_STATE{};
    T_INFO_vStoreDataBoxOption(static_cast<DATA_BOXES_OPTION>(0));
    for (U32 k = 0; k < 256; k++) gCOLOR_pcolColorTable[k] = static_cast<COLOR>(0x100 + k);
    BackGroundColor = 0xFFFF;
    T_N_HISTORY_vLinkColumnStores();
    T_N_HISTORY_vCreateRings();
    T_N_HISTORY_vSetUnZoomedWidth(432);
    T_N_HISTORY_pCopies()->u32UnZoomedWidth = 432;
    SonarViewInfo.unitsDepth = U_FEET;
    SonarViewInfo.bZadiZA = FALSE;
    SonarViewInfo.u32DepthLines = 3;
    SonarViewInfo.u32LVSWidth = 0;
    // Labels on, for a 2D transducer with down-looking (15) and one with side-looking (9).
    T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
    c.bFrequencyLabelOn = TRUE;
    c.beamSelect = 1;
    c.fLvsWidthMultiplier = 1.0f;
    c.au32TransducerSelect[0] = 15;
    c.au32TransducerSelect[1] = 26;
    c.au32TransducerSelect[2] = 9;
    SetU32(FCID("INIP"), 1);  // navigating (to the man-overboard point while it is on)
    s_bMob = FALSE;
    s_banner.clear();
    s_labels.clear();
    UI_vSetSeams(&kUi);
    SONAR_vSetSeams(&kSonar);
    T_N_HISTORY_vSetLabelObserver(Record);
  }
  void TearDown() override {
    T_N_HISTORY_vSetLabelObserver(nullptr);
    SONAR_vSetSeams(nullptr);
    UI_vSetSeams(nullptr);
  }
};

struct Pane {
  DRAW_FUNCTION* draw;
  SPLIT_WINDOW_TYPE type;
  WINDOW_LOCATION rect;  // left, top, right, bottom
};
struct ViewCase {
  const char* name;
  S32 layer;
  std::vector<Pane> panes;
};

constexpr WINDOW_LOCATION FULL = {0, 599, 1023, 0};
constexpr WINDOW_LOCATION LEFT = {0, 599, 509, 0};
constexpr WINDOW_LOCATION RIGHT = {512, 599, 1023, 0};
constexpr WINDOW_LOCATION TOP = {0, 599, 1023, 302};
constexpr WINDOW_LOCATION BOTTOM = {0, 298, 1023, 0};

const ViewCase kViews[] = {
    {"Sonar View", SONAR_VIEW_PRIORITY, {{T_N_HISTORY_vDrawFullScreenSonar, SPLIT_FULL_WINDOW, FULL}}},
    {"Split Sonar View", SONAR_DUAL_BEAM_VIEW_PRIORITY, {{T_N_HISTORY_vDrawDualBeamView, SPLIT_FULL_WINDOW, FULL}}},
    {"Sonar Zoom View", SONAR_ZOOM_VIEW_PRIORITY, {{T_N_HISTORY_vDrawZoomSonar, SPLIT_FULL_WINDOW, FULL}}},
    {"down-looking view", DAVIDEVUZAV_VIEW_PRIORITY, {{T_N_HISTORY_vDrawDaviDevuzav, SPLIT_FULL_WINDOW, FULL}}},
    {"Down/Sonar Combo View",
     DAVIDEVUZAV_PLUS_2D_VIEW_PRIORITY,
     {{T_N_HISTORY_vDrawSonarSplit, SPLIT_LEFT_WINDOW, LEFT},
      {T_N_HISTORY_vDrawDaviDevuzavSplit, SPLIT_RIGHT_WINDOW, RIGHT}}},
    {"side-looking view", SONAR_SIDEVIEW, {{T_N_HISTORY_vDrawVerticalScrollView, SPLIT_FULL_WINDOW, FULL}}},
    {"side-looking and 2D", SONAR_SIDESCAN_PLUS_2D_PRIORITY,
     {{T_N_HISTORY_vDrawSonarSplit, SPLIT_LEFT_WINDOW, LEFT},
      {T_N_HISTORY_vDrawVerticalScrollView, SPLIT_RIGHT_WINDOW, RIGHT}}},
    {"side-looking over down-looking", SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY,
     {{T_N_HISTORY_vDrawVerticalScrollView, SPLIT_LEFT_WINDOW, TOP},
      {T_N_HISTORY_vDrawDaviDevuzavHalfHorizontal, SPLIT_RIGHT_WINDOW, BOTTOM}}},
    {"side-looking over 2D and down-looking", SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY,
     {{T_N_HISTORY_vDrawVerticalScrollView, SPLIT_LEFT_WINDOW, TOP},
      {T_N_HISTORY_vDrawSplit2DAndDaviDevuzav, SPLIT_RIGHT_WINDOW, BOTTOM}}},
    {"Chart/Sonar Combo View", CHART_PLUS_2D_VIEW_PRIORITY, {{T_N_HISTORY_vDrawSonarSplit, SPLIT_LEFT_WINDOW, LEFT}}},
    {"Chart/Down Combo View", CHART_PLUS_DAVIDEVUZAV_VIEW_PRIORITY,
     {{T_N_HISTORY_vDrawDaviDevuzavSplit, SPLIT_LEFT_WINDOW, LEFT}}},
    {"Chart/Sonar/Down Combo View", CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY,
     {{T_N_HISTORY_vDrawDaviDevuzavSonarSplit, SPLIT_RIGHT_WINDOW, RIGHT}}},
    {"360 View", SONAR_PPI_DISPLAY_VIEW_PRIORITY, {{T_N_HISTORY_vDrawPPIBoxes, SPLIT_FULL_WINDOW, FULL}}},
};

struct Condition {
  const char* name;
  bool mob;
  const char* banner;
};
const Condition kConditions[] = {
    {"plain", false, ""},
    {"man overboard", true, ""},
    {"banner", false, "Sonar Simulation"},
    {"long banner", false, "Track: Spring Creek Bend 01"},
    {"banner during man overboard", true, "Playback Paused"},
};

// Every pane of a view drawn once; its labels, each tagged with the pane that drew it.
std::vector<std::pair<Label, WINDOW_LOCATION>> DrawView(const ViewCase& v) {
  SetS32(FCID("CVEW"), v.layer);
  // The view's windows laid out, then ranges of their own: 0 to 120 (three digits, the widest
  // lower box; the full-range window of the zoom view), the zoomed window 1 from 20 to 70.
  L_MUTEX_LockWait(RES_S_INFO);
  vVerifyAndUpdateWindowSettings(static_cast<LAYER_ID>(v.layer));
  for (U32 k = 0; k < 9; k++) {
    SONAR_WINDOW& w = SonarViewInfo.Window[k];
    w.u32UpperDigits = k == 1 ? 20 : 0, w.u32LowerDigits = k == 1 ? 70 : 120;
    w.u32UpperSample = k == 1 ? 400 : 0, w.u32LowerSample = k == 1 ? 1400 : 2000;
    w.bManualDepthRange = k == 0 ? TRUE : FALSE;
  }
  L_MUTEX_Unlock(RES_S_INFO);
  std::vector<std::pair<Label, WINDOW_LOCATION>> out;
  for (const Pane& p : v.panes) {
    WINDOW_SPECIFICATION spec{};
    spec.currentLayer = static_cast<LAYER_ID>(v.layer);
    spec.activeWindow = p.type;
    spec.drawWindowType = p.type;
    spec.drawWindow = p.rect;
    spec.bExpedited = FALSE;
    SetS32(FCID("CVAS"), p.type);
    Surface s(SENTINEL);
    s_labels.clear();
    p.draw(&s.bmp, &spec);
    for (const Label& l : s_labels) out.emplace_back(l, p.rect);
  }
  return out;
}

// In every sonar view the labels at the bottom of the panes stand above the man-overboard bar
// while it is drawn and clear of the banner's box while the banner is on, where a plain frame
// puts them on the pane's bottom rows (the range box 10 rows above them); none is lost on the way,
// and none leaves its pane's columns.
TEST_F(PaneLabels, BottomLabelsStandClearOfTheManOverboardBarAndTheBanner) {
  for (const ViewCase& v : kViews) {
    SCOPED_TRACE(v.name);
    size_t plainCount = 0;
    for (const Condition& c : kConditions) {
      SCOPED_TRACE(c.name);
      s_bMob = c.mob ? TRUE : FALSE;
      s_banner = c.banner;
      const S32 bar = T_INFO_s32BottomBarHeight();
      ASSERT_EQ(bar, c.mob ? T_INFO_MOB_BAR_HEIGHT : 0);
      const auto labels = DrawView(v);
      size_t bottomCount = 0;
      for (const auto& l : labels) bottomCount += l.first.kind != T_N_HISTORY_LABEL_DEPTH_LINE ? 1 : 0;
      if (&c == &kConditions[0]) {
        plainCount = bottomCount;
        ASSERT_GT(plainCount, 0u) << "no label drawn";
      }
      EXPECT_EQ(bottomCount, plainCount) << "a label lost";
      bool anyAtBottom = false;
      // No two labels of a pane cover each other (a lifted lower depth box and the label of the
      // lowest depth line above it among them).
      // (The down/sonar combination draws its down-looking pane's scale a second time at the
      // screen's edge, the same boxes on the same place: one label.)
      for (size_t a = 0; a < labels.size(); a++)
        for (size_t b = a + 1; b < labels.size(); b++) {
          const Label& p = labels[a].first;
          const Label& q = labels[b].first;
          const bool samePane = labels[a].second.s32ClipLeft == labels[b].second.s32ClipLeft &&
                                labels[a].second.s32ClipBottom == labels[b].second.s32ClipBottom;
          const bool again = p.kind == q.kind && p.x == q.x && p.y == q.y && p.w == q.w && p.h == q.h;
          if (samePane && !again) {
            EXPECT_TRUE(Apart(p, q)) << Where(p) << " and " << Where(q) << " cover each other";
          }
        }
      for (const auto& [l, pane] : labels) {
        if (l.kind == T_N_HISTORY_LABEL_DEPTH_LINE) continue;  // up the pane, not at its bottom
        const std::string at = Where(l);
        if (l.kind != T_N_HISTORY_LABEL_RANGE) {
          EXPECT_GE(l.x, pane.s32ClipLeft) << at;
          EXPECT_LE(l.x + l.w, pane.s32ClipRight + 1) << at;
        }
        EXPECT_GE(l.y, pane.s32ClipBottom) << at;
        EXPECT_LE(l.y + l.h, pane.s32ClipTop + 1) << at;
        const S32 lift = l.kind == T_N_HISTORY_LABEL_RANGE ? 10 : 0;
        if (pane.s32ClipBottom < bar) {
          EXPECT_GE(l.y, bar + lift) << at << " under the man-overboard bar";
        }
        if (!s_banner.empty()) {
          const U_DIALOG_BOX b = U_DIALOG_tNotificationBox(SW, s_banner.c_str());
          EXPECT_EQ(b.y, bar);
          EXPECT_TRUE(Disjoint(l, b)) << at << " under the banner (" << b.x << "," << b.y << ") " << b.w << "x"
                                      << b.h;
        }
        if (!c.mob && s_banner.empty() && pane.s32ClipBottom == 0) {
          // The plain frame keeps the pane's own rows: the bottom labels on its bottom rows (the
          // lower box of a stacked pane 2 rows up).
          anyAtBottom = anyAtBottom || l.y <= lift + 2;
          EXPECT_TRUE(l.y <= lift + 2 || l.y >= 100) << at << " moved without a bar or banner";
        }
      }
      if (!c.mob && s_banner.empty() && v.panes.back().rect.s32ClipBottom == 0) {
        EXPECT_TRUE(anyAtBottom) << "no label on the bottom row of a plain frame";
      }
    }
  }
}

// The banner lifts only the labels whose columns meet its box: in the dual-beam view the
// labels beside the middle (the left half's lower depth, the right half's frequency) stand on
// it, the frequency label at the left edge and the lower depth at the right edge stay down.
TEST_F(PaneLabels, TheBannerLiftsOnlyTheLabelsBesideIt) {
  s_banner = "Sonar Simulation";
  const U_DIALOG_BOX b = U_DIALOG_tNotificationBox(SW, s_banner.c_str());
  const auto labels = DrawView(kViews[1]);
  int lifted = 0, down = 0;
  for (const auto& [l, pane] : labels) {
    if (l.kind == T_N_HISTORY_LABEL_DEPTH_LINE) continue;
    const bool beside = l.x < b.x + b.w && b.x < l.x + l.w;
    if (beside) {
      EXPECT_EQ(l.y, b.y + b.h) << KindName(l.kind) << " at " << l.x;
      lifted++;
    } else {
      EXPECT_EQ(l.y, 0) << KindName(l.kind) << " at " << l.x;
      down++;
    }
  }
  EXPECT_EQ(lifted, 2);
  EXPECT_EQ(down, 2);
}

// What a label reports is where it draws: every pixel the label functions change lies inside the
// box they report, plain and lifted.
TEST_F(PaneLabels, EveryLabelPixelLiesInsideItsReportedBox) {
  struct Draw {
    const char* name;
    void (*draw)(BITMAP*);
    bool lifts;  // the range box is placed by its caller
  };
  const Draw draws[] = {
      {"2D frequency", [](BITMAP* b) { T_N_HISTORY_vDrawSonar2DFreqency(b, 300, 0, 1000, 10); }, true},
      {"imaging frequency", [](BITMAP* b) { T_N_HISTORY_vDrawImagingFreqency(b, 480, 0, 1000, SONAR_SOURCE_DI); },
       true},
      {"depth scale", [](BITMAP* b) { vDrawDepthScale(b, 0, 520, 0, 120, 600, 0, TRUE, TRUE, FALSE); }, true},
      {"range box", [](BITMAP* b) { T_N_HISTORY_vDrawRangeBox(b, 600, 10, 120.0f, TRUE, 11); }, false},
  };
  for (bool mob : {false, true}) {
    s_bMob = mob ? TRUE : FALSE;
    s_banner = mob ? "Recording" : "";
    for (const Draw& d : draws) {
      SCOPED_TRACE(std::string(d.name) + (mob ? " lifted" : ""));
      Surface s(SENTINEL);
      s_labels.clear();
      d.draw(&s.bmp);
      ASSERT_EQ(s_labels.size(), 1u);
      const Label l = s_labels[0];
      // The depth scale also draws its upper box near the top: only the rows below 300 count.
      int inside = 0, outside = 0;
      S32 top = -1, right = -1;
      for (S32 y = 0; y < 300; y++)
        for (S32 x = 0; x < SW; x++) {
          if (s.At(x, y) == SENTINEL) continue;
          top = std::max(top, y);
          right = std::max(right, x);
          const bool in = x >= l.x && x < l.x + l.w && y >= l.y && y < l.y + l.h;
          (in ? inside : outside)++;
        }
      EXPECT_GT(inside, 50);
      EXPECT_EQ(outside, 0) << "box (" << l.x << "," << l.y << ") " << l.w << "x" << l.h << ", drawn up to row " << top
                            << " and column " << right;
      if (mob && d.lifts) {
        EXPECT_GE(l.y, T_INFO_MOB_BAR_HEIGHT);
      }
    }
  }
}

}  // namespace
