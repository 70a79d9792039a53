// The radar view task and the radar pane's drawing: zoom keys, the scanner found and its layers,
// messages, the view predicates and split position, and frames drawn into a test page (rings,
// heading line, bearing lines and range rings, data boxes, standby, the connection dialogs).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/layer_id.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "core/store/run_state.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/view/u_view.h"
#include "core/store/h_language.h"
#include "radar/t_radar.h"
#include "radar/t_radar_draw.h"
#include "radar/radar_seams.h"
#include "ui/menu/u_menu.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"
#include "support/wide_text.h"

namespace {

U32 g_xOrigin = 0;
U32 g_now = 100000;
U32 XOrigin(void) { return g_xOrigin; }
U32 Now(void) { return g_now; }
RADAR_SEAMS MakeSeams() {
  RADAR_SEAMS s = {};
  s.T_INFO_u32XOrigin = XOrigin;
  return s;
}
const RADAR_SEAMS kSeams = MakeSeams();

U32 Bits(float f) {
  U32 u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The radar client's mailbox (no client task runs here) stands in as the view task's, so the
// registrations can be read back.
constexpr MBOX kViewMailbox = M_RADAR_CLIENT;

class RadarView : public testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  void SetUp() override {
    RADAR_vSetSeams(&kSeams);
    T_RADAR_vSetClock(Now);
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), kViewMailbox, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateValueU32(FCID("SRMC"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SRRI"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("CRXT"), FALSE, P_NORMAL);
    g_xOrigin = 0;
    T_RADAR_vInit(FALSE);
    T_RADAR_vSetRunState(3);
    Drain();
    store.assign(1024 * 600 / 2, 0);
    TEST_vBitmapOver(&page, &store, 1024, 600);
  }
  void TearDown() override {
    T_RADAR_vInit(FALSE);
    RADAR_vSetSeams(nullptr);
    T_RADAR_vSetClock(nullptr);
    Drain();
  }
  static std::vector<std::pair<S32, S32>> Drain() {
    std::vector<std::pair<S32, S32>> layers;
    while (void* p = L_MBOX_Receive(kViewMailbox)) {
      if (static_cast<GENERIC_MESSAGE*>(p)->Cmd == CMD_ID_REGISTER_LAYER) {
        const auto* m = static_cast<MSG_REGISTER_LAYER*>(p);
        layers.emplace_back(m->layer, m->eLocation);
        // The views stand alone; the information layers lie over their view; the message over
        // every view.
        EXPECT_EQ(m->where_used, m->layer == INFO_RADAR_LAYER           ? RADAR_VIEW_PRIORITY
                                     : m->layer == INFO_CHART_RADAR_LAYER  ? RADAR_PLUS_CHART_VIEW_PRIORITY
                                     : m->layer == RADAR_LOAD_MESSAGE_LAYER ? USED_BY_ALL
                                                                            : USED_BY_NONE)
            << m->layer;
      }
      H_MEMORY_vDumpMail(p);
    }
    return layers;
  }
  static void Model(U32 m) {
    H_DATABASE_bUpdateValueU32(FCID("SRMC"), m, P_NORMAL);
    T_RADAR_vHandleNewData(FCID("SRMC"), m, TRUE);
  }
  static float Range() {
    float f = 0;
    H_DATABASE_bFetchFloat(FCID("CRRG"), &f, nullptr, nullptr);
    return f;
  }
  void Draw(LAYER_ID view = RADAR_VIEW_PRIORITY, WINDOW_LOCATION w = {0, 599, 1023, 0}) {
    WINDOW_SPECIFICATION spec = {};
    spec.currentLayer = view;
    spec.activeWindow = SPLIT_FULL_WINDOW;
    spec.drawWindowType = SPLIT_FULL_WINDOW;
    spec.drawWindow = w;
    T_RADAR_vDrawView(&page, &spec);
  }
  COLOR Px(S32 x, S32 y) const { return G_PIXEL_pcolBuffer(&page)[G_PIXEL_iLogicalIndex(&page, x, y)]; }
  // Distances from the centre along the row to the right where the colour stands.
  std::set<S32> Along(COLOR c, S32 cx, S32 cy) const {
    std::set<S32> d;
    for (S32 x = cx + 1; x < 1024; ++x)
      if (Px(x, cy) == c) d.insert(x - cx);
    return d;
  }
  std::vector<U32> store;
  BITMAP page{};
};

TEST_F(RadarView, ZoomStepsThroughTheModelsRanges) {
  Model(6);
  H_DATABASE_bUpdateValueFloat(FCID("CRRG"), 24.0f, P_NORMAL);
  EXPECT_FALSE(T_RADAR_bHandleZoomOut());
  EXPECT_EQ(Range(), 24.0f);
  Model(10);
  EXPECT_TRUE(T_RADAR_bHandleZoomOut());
  EXPECT_EQ(Range(), 32.0f);
  EXPECT_TRUE(T_RADAR_bHandleZoomIn());
  EXPECT_EQ(Range(), 24.0f);
  H_DATABASE_bUpdateValueFloat(FCID("CRRG"), 0.125f, P_NORMAL);
  EXPECT_FALSE(T_RADAR_bHandleZoomIn());
  T_RADAR_vInit(FALSE);
  Model(83);
  H_DATABASE_bUpdateValueFloat(FCID("CRRG"), 0.0625f, P_NORMAL);
  EXPECT_FALSE(T_RADAR_bHandleZoomIn());
  EXPECT_EQ(Range(), 0.0625f);
  EXPECT_TRUE(T_RADAR_bHandleZoomOut());
  EXPECT_EQ(Range(), 0.125f);
}

TEST_F(RadarView, FoundRegistersTheLayersAndOffersTheViews) {
  H_DATABASE_bUpdateValueBoolean(FCID("SVRD"), FALSE, P_NORMAL);
  Model(0);  // "SRMC" 0 changes nothing
  EXPECT_FALSE(T_RADAR_bViewSetup());
  EXPECT_TRUE(Drain().empty());
  Model(6);
  EXPECT_TRUE(T_RADAR_bViewSetup());
  const auto layers = Drain();
  const std::vector<std::pair<S32, S32>> want = {{160, SPLIT_FULL_WINDOW},
                                                 {269, SPLIT_FULL_WINDOW},
                                                 {57, SPLIT_RIGHT_WINDOW},
                                                 {57, SPLIT_LEFT_WINDOW},
                                                 {270, SPLIT_FULL_WINDOW}};
  EXPECT_EQ(layers, want);
  BOOLEAN svrd = FALSE, svrc = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SVRD"), &svrd, nullptr, nullptr);
  H_DATABASE_bFetchBoolean(FCID("SVRC"), &svrc, nullptr, nullptr);
  EXPECT_TRUE(svrd);
  EXPECT_TRUE(svrc);
}

TEST_F(RadarView, StandbyToReadyShowsRadarReadyButNotAtPointOfSale) {
  Model(6);
  T_RADAR_vHandleNewData(FCID("CRSE"), RADAR_STATE_STANDBY, TRUE);
  EXPECT_EQ(T_RADAR_pcMessageShowing(), nullptr);
  T_RADAR_vHandleNewData(FCID("CRSE"), RADAR_STATE_READY, TRUE);
  ASSERT_NE(T_RADAR_pcMessageShowing(), nullptr);
  EXPECT_STREQ(T_RADAR_pcMessageShowing(), "Radar Ready");
  T_RADAR_vInit(FALSE);
  T_RADAR_vSetRunState(6);
  Model(6);
  T_RADAR_vHandleNewData(FCID("CRSE"), RADAR_STATE_STANDBY, TRUE);
  T_RADAR_vHandleNewData(FCID("CRSE"), RADAR_STATE_READY, TRUE);
  EXPECT_EQ(T_RADAR_pcMessageShowing(), nullptr);
}

// A 16-bit language gets the message in 16 bits: the dialog reads a text in the language's own
// width (an 8-bit text read as 16-bit ran past its end in the running unit).
TEST_F(RadarView, TheMessageComesInTheLanguagesOwnWidth) {
  Model(6);
  T_RADAR_vHandleNewData(FCID("CRSE"), RADAR_STATE_STANDBY, TRUE);
  T_RADAR_vHandleNewData(FCID("CRSE"), RADAR_STATE_READY, TRUE);
  ASSERT_NE(T_RADAR_pcMessageShowing(), nullptr);
  H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), LANGUAGE_JAPANESE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_WSTRING_vUpdateCurrentLanguage();
  const char* pc = T_RADAR_pcMessageShowing();
  H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), LANGUAGE_ENGLISH, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_WSTRING_vUpdateCurrentLanguage();
  ASSERT_NE(pc, nullptr);
  const std::string english = "Radar Ready";
  std::string wide;
  for (size_t i = 0; i < english.size() + 1; i++) wide.append(pc + 2 * i, 2);
  std::string expected;
  for (char c : english) expected += std::string{'\0', c};
  expected += std::string(2, '\0');
  // The byte order of a 16-bit character is the language module's; compare either order.
  std::string swapped;
  for (char c : english) swapped += std::string{c, '\0'};
  swapped += std::string(2, '\0');
  EXPECT_TRUE(wide == expected || wide == swapped);
  EXPECT_STREQ(T_RADAR_pcMessageShowing(), "Radar Ready");
}

TEST_F(RadarView, PredicatesAndSplitPosition) {
  EXPECT_FALSE(T_RADAR_bIsMyRadarView(57, 2));
  EXPECT_TRUE(T_RADAR_bIsMyRadarView(57, 3));
  for (S32 pane : {1, 2, 3, 4}) EXPECT_TRUE(T_RADAR_bIsMyRadarView(160, pane));
  EXPECT_FALSE(T_RADAR_bIsMyRadarView(46, 3));
  EXPECT_FALSE(T_RADAR_bIsMyRadarSplitView(160, 3));
  EXPECT_TRUE(T_RADAR_bIsMyRadarSplitView(57, 3));
  EXPECT_EQ(T_RADAR_s32CalculateSplitPosition(1024, 40), 409);
  T_RADAR_DRAW_vItemChanged(FCID("SDBO"), DATA_BOXES_ON);
  g_xOrigin = 160;
  EXPECT_EQ(T_RADAR_s32CalculateSplitPosition(1024, 40), 160 + 40 * (1024 - 160) / 100);
  T_RADAR_DRAW_vItemChanged(FCID("SDBO"), 0);
}

TEST_F(RadarView, PulseRingsAndHeadingLine) {
  Model(6);
  H_DATABASE_bUpdateValueU32(FCID("SRRI"), 3, P_NORMAL);  // 0.75 NM: 3 rings
  T_RADAR_vHandleNewData(FCID("SRRI"), 3, TRUE);
  T_RADAR_vHandleNewData(FCID("CRSE"), RADAR_STATE_READY, TRUE);  // no connection dialog
  Draw();
  const POINT c = T_RADAR_DRAW_ptCentre();
  EXPECT_EQ(c.x, 512);
  EXPECT_EQ(c.y, 300);
  EXPECT_EQ(T_RADAR_DRAW_u8Rings(), 3);
  const std::set<S32> rings = Along(0xFFFF, c.x, c.y);
  for (S32 r : {99, 100, 199, 200, 299, 300}) EXPECT_TRUE(rings.count(r) || rings.count(r - 1) || rings.count(r + 1)) << r;
  for (S32 r : rings) EXPECT_TRUE((r >= 98 && r <= 101) || (r >= 198 && r <= 201) || (r >= 298 && r <= 301)) << r;
  // The heading line: columns cx - 1 and cx from the centre to the top.
  EXPECT_EQ(Px(c.x, 599), RADAR_HEADING_LINE_COLOR);
  EXPECT_EQ(Px(c.x - 1, 450), RADAR_HEADING_LINE_COLOR);
  EXPECT_NE(Px(c.x + 1, 450), RADAR_HEADING_LINE_COLOR);
  EXPECT_NE(Px(c.x, 250), RADAR_HEADING_LINE_COLOR);
}

// The frame reads the range index from the store itself; when that index differs from the one
// the static layer was drawn for (the frame ran between the store's write and the radar task's
// notice, or read the index just before it changed), the rings are drawn again for it: never
// the last range's rings under the new range.
TEST_F(RadarView, PulseRingsFollowTheRangeTheFrameReads) {
  Model(6);
  H_DATABASE_bUpdateValueU32(FCID("SRRI"), 5, P_NORMAL);  // 1.5 NM: 6 rings
  T_RADAR_vHandleNewData(FCID("SRRI"), 5, TRUE);
  T_RADAR_vHandleNewData(FCID("CRSE"), RADAR_STATE_READY, TRUE);
  Draw();
  const POINT c = T_RADAR_DRAW_ptCentre();
  ASSERT_EQ(T_RADAR_DRAW_u8Rings(), 6);
  const std::set<S32> six = Along(0xFFFF, c.x, c.y);
  EXPECT_TRUE(six.count(49) || six.count(50) || six.count(51));  // the first of six rings
  auto expectThreeRings = [&](const char* when) {
    EXPECT_EQ(T_RADAR_DRAW_u8Rings(), 3) << when;
    const std::set<S32> rings = Along(0xFFFF, c.x, c.y);
    for (S32 r : {100, 200, 300})
      EXPECT_TRUE(rings.count(r) || rings.count(r - 1) || rings.count(r + 1)) << when << " " << r;
    for (S32 r : rings)
      EXPECT_TRUE((r >= 98 && r <= 101) || (r >= 198 && r <= 201) || (r >= 298 && r <= 301)) << when << " " << r;
  };
  H_DATABASE_bUpdateValueU32(FCID("SRRI"), 3, P_NORMAL);  // 0.75 NM: 3 rings, the notice not yet handled
  Draw();
  expectThreeRings("before the notice");
  T_RADAR_vHandleNewData(FCID("SRRI"), 3, TRUE);
  Draw();
  expectThreeRings("after the notice");
}

// In the simulation the CHIRP server's defaults clear "SRCX" after the run command; the view
// task's copy stays true there, so the simulated scanner is found (the views join the list).
TEST_F(RadarView, SimulatedChirpScannerIsFoundWhateverSrcxSays) {
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 4, P_NORMAL);
  GENERIC_MESSAGE run = {};
  run.Cmd = CMD_ID_RUN_SYSTEM;
  T_RADAR_vHandleMessage(&run);
  H_DATABASE_bUpdateValueBoolean(FCID("SVRD"), FALSE, P_NORMAL);
  T_RADAR_vHandleNewData(FCID("SRCX"), 0, TRUE);
  Model(83);
  T_RADAR_vHandleNewData(FCID("CRSE"), QUANTUM_MODE_TRANSMITTING, TRUE);
  BOOLEAN b = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SVRD"), &b, nullptr, nullptr);
  EXPECT_TRUE(b);
  EXPECT_TRUE(T_RADAR_bViewSetup());
  // In the normal run "SRCX" false means never connected: nothing is found.
  T_RADAR_vInit(FALSE);
  T_RADAR_vSetRunState(3);
  Drain();
  H_DATABASE_bUpdateValueBoolean(FCID("SVRD"), FALSE, P_NORMAL);
  T_RADAR_vHandleNewData(FCID("SRCX"), 0, TRUE);
  Model(83);
  T_RADAR_vHandleNewData(FCID("CRSE"), QUANTUM_MODE_TRANSMITTING, TRUE);
  H_DATABASE_bFetchBoolean(FCID("SVRD"), &b, nullptr, nullptr);
  EXPECT_FALSE(b);
}

TEST_F(RadarView, ChirpIndexZeroHasOneRingOf600) {
  H_DATABASE_bUpdateValueBoolean(FCID("SRCX"), TRUE, P_NORMAL);
  T_RADAR_vHandleNewData(FCID("SRCX"), 1, TRUE);
  Model(83);
  T_RADAR_vHandleNewData(FCID("SRRI"), 0, TRUE);
  Draw();
  const POINT c = T_RADAR_DRAW_ptCentre();
  EXPECT_EQ(T_RADAR_DRAW_u8Rings(), 1);
  for (S32 r : Along(0xFFFF, c.x, c.y)) EXPECT_TRUE(r >= 298 && r <= 301) << r;
  EXPECT_FALSE(Along(0xFFFF, c.x, c.y).empty());
}

TEST_F(RadarView, BearingLinesAreThickened) {
  Model(6);
  H_DATABASE_bUpdateValueFloat(FCID("CRRG"), 1.0f, P_NORMAL);
  T_RADAR_DRAW_vItemChanged(FCID("CRE1"), Bits(90.0f));
  T_RADAR_DRAW_vItemChanged(FCID("CRE2"), Bits(0.0f));
  T_RADAR_vHandleNewData(FCID("CRSE"), RADAR_STATE_READY, TRUE);  // no connection dialog
  Draw();
  const POINT c = T_RADAR_DRAW_ptCentre();
  EXPECT_EQ(Px(c.x + 100, c.y), RADAR_MARKER_COLOR[0]);
  EXPECT_EQ(Px(c.x + 100, c.y + 1), RADAR_MARKER_COLOR[0]) << "thickened upward";
  EXPECT_NE(Px(c.x + 100, c.y - 1), RADAR_MARKER_COLOR[0]);
  EXPECT_EQ(Px(c.x + 1, c.y + 200), RADAR_MARKER_COLOR[1]) << "thickened to the right";
  EXPECT_NE(Px(c.x - 2, c.y + 200), RADAR_MARKER_COLOR[1]);
  T_RADAR_DRAW_vItemChanged(FCID("CRE1"), Bits(999.0f));
  T_RADAR_DRAW_vItemChanged(FCID("CRE2"), Bits(999.0f));
}

TEST_F(RadarView, RangeRingBelowItsDashPeriodIsNotDrawn) {
  Model(6);
  H_DATABASE_bUpdateValueFloat(FCID("CRRG"), 1.0f, P_NORMAL);
  T_RADAR_DRAW_vItemChanged(FCID("CRV1"), Bits(0.05f));  // radius 15 pixels
  Draw();
  const POINT c = T_RADAR_DRAW_ptCentre();
  int n = 0;
  for (S32 y = c.y - 20; y <= c.y + 20; ++y)
    for (S32 x = c.x - 20; x <= c.x + 20; ++x) n += Px(x, y) == RADAR_MARKER_COLOR[0];
  EXPECT_EQ(n, 0);
  T_RADAR_DRAW_vItemChanged(FCID("CRV1"), Bits(0.5f));  // radius 150
  Draw();
  n = 0;
  for (S32 y = c.y - 160; y <= c.y + 160; ++y)
    for (S32 x = c.x - 160; x <= c.x + 160; ++x) n += Px(x, y) == RADAR_MARKER_COLOR[0];
  EXPECT_GT(n, 200);
  T_RADAR_DRAW_vItemChanged(FCID("CRV1"), Bits(999.0f));
}

TEST_F(RadarView, PictureOnlyWhileTransmittingAndShiftedWithTheDataBoxes) {
  Model(6);
  auto pic = std::make_unique<RADAR_IMAGE_DATA_STRUCT>();
  std::memset(pic.get(), 0, sizeof *pic);
  // A small echo 100 picture pixels right of the centre (the first index runs along x): 125
  // screen pixels at 0.8 picture pixel per screen pixel.
  for (int k = 605; k <= 615; ++k)
    for (int r = 508; r <= 514; ++r) pic->Data.u8ImageLayout[k][r] = 7;
  T_RADAR_DRAW_vUsePicture(pic.get());
  T_RADAR_vHandleNewData(FCID("CRSE"), RADAR_STATE_STANDBY, TRUE);
  Draw();
  const POINT c = T_RADAR_DRAW_ptCentre();
  EXPECT_EQ(Px(c.x + 125, c.y), 0) << "standby without timed transmission: no picture";
  T_RADAR_vHandleNewData(FCID("CRSE"), RADAR_STATE_ACTIVE, TRUE);
  Draw();
  EXPECT_EQ(Px(c.x + 125, c.y), s_aRadarColorPalette[1][7]);
  // Data boxes on: the centre and the picture 80 pixels to the right.
  T_RADAR_DRAW_vItemChanged(FCID("SDBO"), DATA_BOXES_ON);
  g_xOrigin = 160;
  Draw();
  const POINT c2 = T_RADAR_DRAW_ptCentre();
  EXPECT_EQ(c2.x, 592);
  EXPECT_EQ(Px(c2.x + 125, c2.y), s_aRadarColorPalette[1][7]);
  EXPECT_EQ(Px(c2.x - 1, 599), RADAR_HEADING_LINE_COLOR);
  T_RADAR_DRAW_vItemChanged(FCID("SDBO"), 0);
  T_RADAR_DRAW_vUsePicture(nullptr);
}

// The connection and timed-standby dialogs, drawn in an 8-bit and a 16-bit language (the dialog
// reads its title and texts in the language's text form).
TEST_F(RadarView, ChirpConnectionDialogs) {
  H_DATABASE_bUpdateValueBoolean(FCID("SRCX"), TRUE, P_NORMAL);
  T_RADAR_vHandleNewData(FCID("SRCX"), 1, TRUE);
  Model(83);
  T_RADAR_DRAW_vSetState(RADAR_STATE_STANDBY, 83);
  for (U32 language : {0u, 24u}) {
    SCOPED_TRACE(language);
    const TEST_LANGUAGE chosen(language);
    T_RADAR_DRAW_vSetWaitingToConnect(g_now - 41);
    Draw();
    ASSERT_NE(T_RADAR_DRAW_pcDialog(), nullptr);
    EXPECT_STREQ(T_RADAR_DRAW_pcDialog(), "No Connection");
    T_RADAR_DRAW_vSetWaitingToConnect(g_now - 39);
    Draw();
    ASSERT_NE(T_RADAR_DRAW_pcDialog(), nullptr);
    EXPECT_STREQ(T_RADAR_DRAW_pcDialog(), "Connecting");
    T_RADAR_DRAW_vItemChanged(FCID("CRTP"), 65);
    Draw();
    ASSERT_NE(T_RADAR_DRAW_pcDialog(), nullptr);
    EXPECT_STREQ(T_RADAR_DRAW_pcDialog(), "Standby Time");
    T_RADAR_DRAW_vItemChanged(FCID("CRTP"), 0);
    T_RADAR_DRAW_vSetWaitingToConnect(0);
  }
}

TEST_F(RadarView, TransmissionTogglesOfferTheOtherEntryAndWriteTheItems) {
  constexpr MBOX kMenuMailbox = M_RADAR_SERVER_TCP;  // stands in for the menu task's
  H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), kMenuMailbox, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  auto rows = [&] {
    std::vector<std::tuple<std::string, S32, S32, U32>> out;
    while (void* p = L_MBOX_Receive(kMenuMailbox)) {
      if (static_cast<GENERIC_MESSAGE*>(p)->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
        const auto* m = static_cast<MSG_ADD_MENU_ITEM*>(p);
        out.emplace_back(m->descriptor.pMenuName[0], m->view, m->splitType, m->descriptor.menuPriority);
      }
      H_MEMORY_vDumpMail(p);
    }
    return out;
  };
  rows();
  T_RADAR_vToggleStopTransmission();
  const auto start = rows();
  ASSERT_EQ(start.size(), 4u);
  EXPECT_EQ(start[0], std::make_tuple(std::string("Start Transmission"), 160, SPLIT_FULL_WINDOW, 92u));
  EXPECT_EQ(start[1], std::make_tuple(std::string("Start Timed Transmission"), 160, SPLIT_FULL_WINDOW, 93u));
  EXPECT_EQ(start[2], std::make_tuple(std::string("Start Transmission"), 57, SPLIT_RIGHT_WINDOW, 92u));
  BOOLEAN on = TRUE;
  H_DATABASE_bFetchBoolean(FCID("CRXM"), &on, nullptr, nullptr);
  EXPECT_FALSE(on);
  T_RADAR_vToggleStartTransmission();
  const auto stop = rows();
  ASSERT_EQ(stop.size(), 3u);
  EXPECT_EQ(std::get<0>(stop[0]), "Stop Radar Transmission");
  EXPECT_EQ(std::get<3>(stop[0]), 759u) << "the Accessories tab's entry";
  EXPECT_EQ(stop[1], std::make_tuple(std::string("Stop Radar Transmission"), 160, SPLIT_FULL_WINDOW, 94u));
  EXPECT_EQ(stop[2], std::make_tuple(std::string("Stop Radar Transmission"), 57, SPLIT_RIGHT_WINDOW, 94u));
  H_DATABASE_bFetchBoolean(FCID("CRXM"), &on, nullptr, nullptr);
  EXPECT_TRUE(on);
}

}  // namespace
