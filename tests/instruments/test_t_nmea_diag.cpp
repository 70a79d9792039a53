// The GPS diagnostic view: satellite list and averages, the label-limit tables and label
// placement, mark and label geometry, card texts, the in-line test's signal read-out, and
// pixel probes of a drawn frame with a distinct colour per palette entry.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "board/navmath/u_nav_geometry.h"
#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/text/g_truetype.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_diag.h"
#include "instruments/nmea/t_nmea_gps.h"
#include "instruments/serial/t_uart.h"
#include "support/nmea_doubles.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"

namespace {

// A packed channel value: number, elevation, azimuth, signal, used.
U32 Sat(U32 number, U32 elevation, U32 azimuth, U32 snr, bool used) {
  return number | elevation << 8 | azimuth << 15 | snr << 24 | (used ? 0x80000000u : 0u);
}

class NmeaDiag : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_NMEA_vReset();
    T_UART_vReset();
    NMEA_DOUBLES_vInstall();
  }
  void TearDown() override {
    NMEA_DOUBLES_vRemove();
    T_NMEA_vReset();
  }
};

TEST_F(NmeaDiag, AveragesOfTheCountedSignals) {
  NMEA_DIAG_SKY sky;
  T_NMEA_vGatherSatellites(nullptr, 0, nullptr, 0, &sky);
  EXPECT_EQ(sky.nSats, 0);
  EXPECT_EQ(sky.u32Top4, 0u);
  EXPECT_EQ(sky.u32AverageCno, 0u);

  const U32 three[] = {Sat(3, 10, 100, 40, true), 0, Sat(4, 20, 50, 42, false), Sat(9, 30, 300, 45, true)};
  T_NMEA_vGatherSatellites(three, 4, nullptr, 0, &sky);
  EXPECT_EQ(sky.u32AverageCno, 42u);
  EXPECT_EQ(sky.u32Top4, 0u);
  ASSERT_EQ(sky.nSats, 3);
  EXPECT_EQ(sky.aSats[0].nSatNum, 4) << "azimuth order";
  EXPECT_EQ(sky.aSats[2].nSatNum, 9);

  // The second system counts only what is used, signal 0 included; the first any signal.
  const U32 first[] = {Sat(1, 10, 10, 30, false)};
  const U32 second[] = {Sat(70, 10, 20, 0, true), Sat(71, 10, 30, 50, false)};
  T_NMEA_vGatherSatellites(first, 1, second, 2, &sky);
  EXPECT_EQ(sky.nSats, 3);
  EXPECT_EQ(sky.u32AverageCno, 15u);

  // Top 4: the rounded quarter of the four strongest; a repeated number replaces its entry.
  const U32 five[] = {Sat(1, 5, 10, 30, true), Sat(2, 5, 20, 41, true), Sat(3, 5, 30, 44, true),
                      Sat(4, 5, 40, 47, true), Sat(5, 5, 50, 49, true), Sat(2, 5, 25, 43, true)};
  T_NMEA_vGatherSatellites(five, 6, nullptr, 0, &sky);
  EXPECT_EQ(sky.nSats, 5);
  EXPECT_EQ(sky.u32Top4, 46u);  // every reading counts: (49 + 47 + 44 + 43) / 4 = 45.75
  EXPECT_EQ(sky.aSats[1].nSNR, 43);
  EXPECT_EQ(sky.aSats[1].nAzimuth, 25);
}

TEST_F(NmeaDiag, LabelLimitTablesFollowTheCollisionRule) {
  const struct {
    U16 angle, lower, upper;
  } rows[] = {{0, 327, 33}, {15, 344, 40}, {45, 26, 60}, {90, 78, 102}, {135, 120, 154}, {180, 147, 213}, {270, 258, 282}};
  for (const auto& r : rows) {
    EXPECT_EQ(T_NMEA_u16LowerLabelLimit(r.angle), r.lower) << r.angle;
    EXPECT_EQ(T_NMEA_u16UpperLabelLimit(r.angle), r.upper) << r.angle;
  }
  S32 x = 0, y = 0;
  T_NMEA_vSatelliteOffset(30, 90, &x, &y);
  EXPECT_EQ(x, 60);
  EXPECT_EQ(y, 0);
  T_NMEA_vSatelliteOffset(0, 180, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, -90);
  T_NMEA_vLabelOffset(0, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 131);
}

TEST_F(NmeaDiag, LabelsKeepClearOfEachOther) {
  // Eight satellites bunched to the north-east: labels end up apart, none touching its
  // neighbour, each as near its satellite as the others allow.
  SAT_INFO sats[8] = {};
  const U16 azimuths[8] = {20, 25, 30, 35, 40, 45, 50, 200};
  for (int i = 0; i < 8; i++) sats[i].nAzimuth = azimuths[i];
  T_NMEA_vPlaceLabels(sats, 8);
  for (int i = 0; i < 8; i++) {
    S32 ax, ay, bx, by;
    T_NMEA_vLabelOffset(sats[i].nAngle, &ax, &ay);
    T_NMEA_vLabelOffset(sats[(i + 1) % 8].nAngle, &bx, &by);
    EXPECT_FALSE(std::abs(ax - bx) <= 69 && std::abs(ay - by) <= 25) << i << ": " << sats[i].nAngle << " and "
                                                                       << sats[(i + 1) % 8].nAngle;
  }
  // Relaxation only moves a label towards its satellite.
  for (int i = 0; i < 8; i++) EXPECT_LE(std::abs(U_NAV_nHeadingDiff(sats[i].nAzimuth, sats[i].nAngle)), std::abs(U_NAV_nHeadingDiff(sats[i].nAzimuth, i * 45))) << i;
  // Four or fewer: evenly spread, no relaxation.
  SAT_INFO few[3] = {};
  T_NMEA_vPlaceLabels(few, 3);
  EXPECT_EQ(few[0].nAngle, 0);
  EXPECT_EQ(few[1].nAngle, 120);
  EXPECT_EQ(few[2].nAngle, 240);
}

TEST_F(NmeaDiag, CardSpaceTextsAndSources) {
  const struct {
    U32 total, free;
    const char* text;
  } rows[] = {{15931392, 7965696, "7.60/15.2GB"}, {512000, 256000, "250/500MB"}, {2048, 1024, "1.0/2.0MB"},
              {1000, 10, "10/1000KB"}};
  for (const auto& r : rows) {
    char text[32];
    T_NMEA_vFormatCardSpace(r.total, r.free, text, sizeof(text));
    EXPECT_STREQ(text, r.text);
  }
  EXPECT_STREQ(T_NMEA_pcDiagSourceText(7, FALSE), "Internal GPS");
  EXPECT_STREQ(T_NMEA_pcDiagSourceText(13, FALSE), "External GPS");
  EXPECT_STREQ(T_NMEA_pcDiagSourceText(4, FALSE), "Ethernet GPS");
  EXPECT_STREQ(T_NMEA_pcDiagSourceText(11, FALSE), "NMEA2K GPS");
  EXPECT_STREQ(T_NMEA_pcDiagSourceText(7, TRUE), "NMEA2K GPS");
  EXPECT_STREQ(T_NMEA_pcDiagSourceText(99, FALSE), "Auto");
}

TEST_F(NmeaDiag, InLineTestSignalReadOut) {
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
  EXPECT_EQ(T_NMEA_u32GetAvgCnoValues(12), 998u);
  port->bDataReceived = TRUE;
  EXPECT_EQ(T_NMEA_u32GetAvgCnoValues(12), 997u);
  port->bSentenceReceived = TRUE;
  EXPECT_EQ(T_NMEA_u32GetAvgCnoValues(12), 996u);
  T_NMEA_vSetSystemState(9);
  int channel = 1;
  for (const char* fields : {"05,45,090,40", "09,30,180,35", "17,60,270,44"}) {
    char text[32];
    snprintf(text, sizeof(text), "%s", fields);
    char* cursor = text;
    T_NMEA_vParseSatelliteDetails(&cursor, channel++, port, FALSE);
  }
  EXPECT_EQ(T_NMEA_u32GetAvgCnoValues(12), 1317u);
  EXPECT_EQ(T_NMEA_u32GetAvgCnoValues(17), 4u) << "one reading of 44 over ten";
}

TEST_F(NmeaDiag, DrawnFrameShowsTheSkyPlot) {
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  const COLOR kBackground = 0x0001, kFrame = 0x1234, kText = 0xF800, kBar = 0x07E0, kUpper = 0x001F, kLower = 0x7BEF;
  // The view's own background (the menus' dark grey), never the sonar palette's background in
  // entry 0, which is white in the usual palettes, as the texts are.
  const COLOR kSonarBackground = 0x0002;
  gCOLOR_pcolColorTable[0] = kSonarBackground;
  gCOLOR_pcolColorTable[237] = kBackground;
  gCOLOR_pcolColorTable[236] = kFrame;
  gCOLOR_pcolColorTable[35] = kText;
  gCOLOR_pcolColorTable[241] = kBar;
  gCOLOR_pcolColorTable[242] = kUpper;
  gCOLOR_pcolColorTable[240] = kLower;
  H_DATABASE_bUpdateEverythingU32(FCID("ISA1"), Sat(7, 30, 90, 40, true), P_NORMAL, D_SAT_DATA, nullptr, DB_NEVER_EXPIRES);
  std::vector<U32> store(1024 * 600 / 2, 0);
  BITMAP bitmap;
  TEST_vBitmapOver(&bitmap, &store, 1024, 600);
  const auto at = [&](S32 x, S32 y) { return G_PIXEL_pcolBuffer(&bitmap)[G_PIXEL_iLogicalIndex(&bitmap, x, y)]; };
  T_NMEA_vDrawDiagnosticView(&bitmap, nullptr);
  const S32 cx = 285, cy = 385;  // no readout column in this test: the view starts at x 0
  EXPECT_EQ(at(cx + 60, cy), kText) << "the satellite's mark";
  EXPECT_EQ(at(cx + 60 + 4, cy), kText);
  EXPECT_EQ(at(cx + 60 + 7, cy), kBackground);
  // One satellite: its label straight up, 131 pixels out; an 87 x 25 frame around an 83 x 21
  // field whose bar is 40 x 46 / 50 = 36 pixels long after the 35-pixel number column.
  const S32 lx = cx, ly = cy + 131;
  EXPECT_EQ(at(lx - 43, ly - 12), kFrame);
  EXPECT_EQ(at(lx - 41 + 35 + 10, ly), kBar);
  EXPECT_EQ(at(lx - 41 + 35 + 35, ly), kBar);
  EXPECT_EQ(at(lx - 41 + 35 + 36, ly), kBackground);
  EXPECT_EQ(at(lx - 41 + 35 + 10, ly + 10), kUpper);
  EXPECT_EQ(at(lx - 41 + 35 + 10, ly - 10), kLower);
  // Rings of radius about 30, 60 and 90 around the centre; empty between them.
  for (S32 r : {30, 60, 90}) EXPECT_EQ(at(cx - r, cy), kFrame) << r;
  EXPECT_EQ(at(cx - 45, cy), kBackground);
  // The title bar.
  EXPECT_EQ(at(5, 580), kFrame);
  // Nothing in the sonar background; the right-hand table's labels and values in the text
  // colour on the view's own background.
  U32 sonar = 0, text = 0;
  for (S32 y = 0; y < 600; y++)
    for (S32 x = 0; x < 1024; x++) {
      sonar += at(x, y) == kSonarBackground;
      if (x >= 584 && y < 540) text += at(x, y) == kText;
    }
  EXPECT_EQ(sonar, 0u);
  EXPECT_GT(text, 300u);
}

}  // namespace
