// NMEA 0183 output: sentences of whole cycles compared with texts written out by hand, their
// checksums worked out here, the rotation, the limits of the route sentences and hostile
// waypoint names. Values are put into the data store in the store's units.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "unit/startup/main_start.h"
#include "engine/nv/nv_math.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_output.h"
#include "instruments/nmea/t_nmea_parse.h"
#include "instruments/serial/t_uart.h"
#include "support/nmea_doubles.h"
#include "support/service_fixture.h"
#include "gfx/text/u_wstring.h"

namespace {

// A sentence with its checksum, worked out here.
std::string Checked(const std::string& body) {
  // The exclusive or skips the first character, the dollar sign, so a body must be passed with it;
  // substr would throw on an empty one. The two upper-case digits and the line end are part of the
  // compared text.
  unsigned sum = 0;
  for (char c : body.substr(1)) sum ^= static_cast<unsigned char>(c);
  char hex[4];
  snprintf(hex, sizeof(hex), "%02X", sum);
  return body + "*" + hex + "\r\n";
}

// Each test starts from an empty store and the first cycle of the rotation. The helpers put values
// into the store, Cycle runs one transmission, and Next searches the cycles after it, so the order
// of calls decides which sentences a test sees.
class NmeaOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_NMEA_vReset();
    T_UART_vReset();
    NMEA_DOUBLES_vInstall();
    U_CONVERT_vInitialiseConversionUtility();
    // With "SNOE" off a cycle sends nothing, and with "SNGE" off only depth and temperature go
    // out, so both must be on for the full rotation.
    Set("SNOE", TRUE);
    Set("SNGE", TRUE);
  }
  void TearDown() override {
    NMEA_DOUBLES_vRemove();
    // One test switches to a 16-bit language, which turns waypoint names into placeholders. Both
    // the item and the language derived from it are put back, or later tests would inherit them.
    Set("SLNG", 0);
    U_WSTRING_vUpdateCurrentLanguage();
    T_NMEA_vReset();
  }
  // The array reference of five characters takes only four-letter literals, so an identifier of
  // the wrong length does not compile. The value never expires and holds through all the cycles of
  // a test.
  static void Set(const char (&id)[5], U32 value) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void SetS32(const char (&id)[5], S32 value) {
    H_DATABASE_bUpdateEverythingS32(FCID(id), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void SetFloat(const char (&id)[5], double value) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), static_cast<float>(value), P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NEVER_EXPIRES);
  }
  // A fix at a position (degrees) and a time (UTC seconds).
  static void Fix(double lat, double lon, U32 when) {
    // A failed ASSERT leaves only this helper, not the calling test, which would then go on
    // without a position in the store.
    POSITION p{lat, lon};
    POINT m{};
    ASSERT_FALSE(ENG_bIsError(nv_DegrToMeter(&p, &m)));
    // Daylight saving and zone offset are cleared here, so a test that wants a local zone must set
    // them after calling Fix.
    Set("SDST", 0);
    SetS32("SLTZ", 0);
    Set("IPFI", 1);
    SetS32("ILAT", m.y);
    SetS32("ILON", m.x);
    Set("IDTM", when);
    SetFloat("IHDG", 123.4);
    SetFloat("ISPD", dConvertToInternal(6.5, D_SPEED, U_KNOTS));
  }
  // Runs one transmission and returns only what that call added to the recorded list. Each call
  // also moves the rotation one step on.
  static std::vector<std::string> Cycle() {
    size_t before = 0;
    {
      // The lock covers only the reading of the size. Held across the transmission, it would block
      // a sender that takes the same mutex.
      std::lock_guard<std::mutex> guard(NMEA_DOUBLES().lock);
      before = NMEA_DOUBLES().sent.size();
    }
    T_NMEA_vHandleTransmit();
    std::lock_guard<std::mutex> guard(NMEA_DOUBLES().lock);
    std::vector<std::string> out;
    for (size_t i = before; i < NMEA_DOUBLES().sent.size(); i++) {
      const auto& s = NMEA_DOUBLES().sent[i];
      EXPECT_EQ(s.first, 2) << "output goes to the external port";
      out.push_back(s.second);
    }
    return out;
  }
  // The next sentence of a kind, from the cycles that follow (at most a whole rotation).
  static std::string Next(const std::string& head) {
    // A rotation is four cycles long, so every kind of sentence has had its turn after four. A
    // kind that is not sent gives an empty string, which no expected sentence equals.
    for (int i = 0; i < 4; i++) {
      const std::string s = Find(Cycle(), head);
      if (!s.empty()) return s;
    }
    return "";
  }
  static std::string Find(const std::vector<std::string>& cycle, const std::string& head) {
    for (const std::string& s : cycle) {
      if (s.rfind(head, 0) == 0) return s;
    }
    return "";
  }
  // Sets up an active leg from waypoint 3 to waypoint 4, the indices under which a test stores its
  // names. A negative cross-track error comes out as its absolute value with the direction R.
  static void Route(double xteNm, double dtgNm) {
    Set("SNNE", TRUE);
    Set("INIP", 1);
    Set("IOWP", 3);
    Set("IDWP", 4);
    SetFloat("ITRK", 45.0);
    SetFloat("IXTE", dConvertToInternal(xteNm, D_DISTANCE, U_NAUT_MILES));
    SetFloat("IBRG", 50.0);
    SetFloat("IDTG", dConvertToInternal(dtgNm, D_DISTANCE, U_NAUT_MILES));
    SetFloat("IDCV", dConvertToInternal(5.0, D_SPEED, U_KNOTS));
    Set("IACE", 0);
    Set("IPPD", 1);
  }
};

TEST_F(NmeaOutput, WithoutFixTheEmptyFormsKeepTheLinkAlive) {
  const std::vector<std::string> first = Cycle();
  EXPECT_EQ(first, (std::vector<std::string>{Checked("$INDPT,,"), Checked("$INHDG,,,V,,V"), Checked("$INHDT,,T"),
                                             Checked("$INGLL,,,,,,V"), Checked("$INVTG,,T,,M,,N,,K"),
                                             Checked("$INMTW,,")}));
  // The RMC checksum is a literal, so this line does not depend on Checked being right.
  EXPECT_EQ(Cycle(), (std::vector<std::string>{Checked("$INDPT,,"), Checked("$INHDG,,,V,,V"), Checked("$INHDT,,T"),
                                               "$INRMC,,V,,,,,,,,,*21\r\n"}));
  EXPECT_EQ(Find(Cycle(), "$INGGA"), Checked("$INGGA,,,,,,0,,,,,,,,"));
  // Uses up the fourth cycle, so that the cycles after the change of talker start at the head of a
  // new rotation.
  Cycle();
  // Talker GP changes every address field and checksum.
  auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
  reinterpret_cast<GENERIC_MESSAGE*>(m)->Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = FCID("SNTP");
  m->dbValue = DB_VALUE_U32(NMEA_TALKER_ID_GP);
  m->bValid = TRUE;
  T_NMEA_vHandleMessage(m);
  Cycle();
  // RMC belongs to the second cycle. Exchanging IN (0x49 ^ 0x4E = 0x07) for GP (0x47 ^ 0x50 =
  // 0x17) flips bit 0x10, which turns the checksum 21 into 31.
  EXPECT_EQ(Find(Cycle(), "$GPRMC"), "$GPRMC,,V,,,,,,,,,*31\r\n");
}

TEST_F(NmeaOutput, RotationOfAFullCycleWithFix) {
  Fix(59.4354, 10.5095, 1765497600 + 3723);  // 2025-12-12 01:02:03 UTC
  SetFloat("IMGV", 15.3);
  SetFloat("IHDM", 100.0);
  SetFloat("IHDC", 115.3);
  // The depth sentence sends the depth less the offset, 12.3 - 0.5 = 11.8, followed by the offset
  // itself.
  SetFloat("IDEP", dConvertToInternal(12.3, D_DEPTH, U_METRES));
  SetFloat("YDPO", dConvertToInternal(0.5, D_DEPTH, U_METRES));
  SetFloat("ITMP", dConvertToInternal(14.2, D_TEMPERATURE, U_CELSIUS));
  Set("ISAN", 8);
  SetFloat("IHDP", 0.9);
  SetFloat("IALT", 12.5);

  const std::vector<std::string> c0 = Cycle();
  ASSERT_EQ(c0.size(), 6u);
  EXPECT_EQ(c0[0], Checked("$INDPT,11.8,0.5"));
  // Before any HDG sentence arrived the deviation is 0.0 east.
  EXPECT_EQ(c0[1], Checked("$INHDG,100.0,0.0,E,15.3,E"));
  EXPECT_EQ(c0[2], Checked("$INHDT,115.3,T"));
  // The magnetic course is the true one less the easterly variation, 123.4 - 15.3 = 108.1, and 6.5
  // knots are 6.5 * 1.852 = 12.04 km/h, sent as 12.0.
  EXPECT_EQ(c0[4], "$INVTG,123.4,T,108.1,M,6.5,N,12.0,K*62\r\n");
  EXPECT_EQ(c0[5], Checked("$INMTW,14.2,C"));
  // Position to a metre: parse it back.
  const std::string gll = c0[3];
  double latMin = 0, lonMin = 0;
  int latDeg = 0, lonDeg = 0;
  char ns = 0, ew = 0, status = 0;
  char time[8] = {};
  // The widths split degrees from minutes: 59.4354 degrees are 59 and 0.4354 * 60 = 26.124
  // minutes. All eight conversions must succeed before the values are looked at.
  ASSERT_EQ(sscanf(gll.c_str(), "$INGLL,%2d%lf,%c,%3d%lf,%c,%6[0-9],%c*", &latDeg, &latMin, &ns, &lonDeg, &lonMin, &ew,
                   time, &status),
            8)
      << gll;
  EXPECT_NEAR(latDeg + latMin / 60.0, 59.4354, 1e-5);
  EXPECT_NEAR(lonDeg + lonMin / 60.0, 10.5095, 1e-5);
  EXPECT_EQ(std::string(time), "010203");
  EXPECT_EQ(ns, 'N');
  EXPECT_EQ(ew, 'E');
  EXPECT_EQ(status, 'A');
  // The last five characters are the asterisk, two digits and the line end; they are worked out
  // again from everything before them.
  EXPECT_EQ(gll.substr(gll.size() - 5), Checked(gll.substr(0, gll.size() - 5)).substr(gll.size() - 5));

  const std::vector<std::string> c1 = Cycle();
  ASSERT_EQ(c1.size(), 4u);
  // Seven characters of "$INGLL," are skipped, and 9 + 3 + 10 + 3 = 25 are taken. RMC and GGA must
  // carry the very same position text.
  const std::string position = gll.substr(7, 25);  // "ddmm.mmmm,N,dddmm.mmmm,E,"
  EXPECT_EQ(c1[3], Checked("$INRMC,010203,A," + position + "6.5,123.4,121225,15.3,E"));
  const std::vector<std::string> c2 = Cycle();
  ASSERT_EQ(c2.size(), 6u);
  EXPECT_EQ(c2[3], Checked("$INGGA,010203," + position + "1,08,0.9,12.5,M,,,,"));
  EXPECT_EQ(c2[4], Checked("$INZDA,010203,12,12,2025,00,00"));
  EXPECT_EQ(Cycle().size(), 4u);
  for (const std::string& s : c0) {
    // The line end is left out, and the cast keeps bytes above 0x7F from comparing as negative
    // numbers.
    for (char c : s.substr(0, s.size() - 2)) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << s;
  }
}

TEST_F(NmeaOutput, MissingHeadingItemsReadAsZeroAndZonesWithDaylightSaving) {
  Fix(-33.5, -70.25, 1765497600);
  Set("SDST", 1);
  // The offset is in minutes: -300 is five hours behind, and daylight saving adds one, so ZDA
  // reads -04.
  SetS32("SLTZ", -300);
  const std::vector<std::string> c0 = Cycle();
  EXPECT_EQ(c0[1], Checked("$INHDG,0.0,0.0,E,0.0,E"));
  EXPECT_EQ(c0[2], Checked("$INHDT,0.0,T"));
  Cycle();
  const std::vector<std::string> c2 = Cycle();
  EXPECT_EQ(Find(c2, "$INZDA"), Checked("$INZDA,000000,12,12,2025,-04,00"));
  EXPECT_NE(Find(c2, "$INGGA").find(",S,"), std::string::npos);
  EXPECT_NE(Find(c2, "$INGGA").find(",W,"), std::string::npos);
  // A differential fix carries the correction's age and station.
  Set("IPFI", 2);
  SetFloat("IDGA", 3.5);
  Set("IDGS", 42);
  EXPECT_NE(Next("$INGGA").find(",M,,,3.5,0042*"), std::string::npos);
}

TEST_F(NmeaOutput, RouteSentencesAndTheirLimits) {
  Fix(0.0, 0.0, 1765497600);
  // Both values lie beyond what RMB can carry: it sends 9.990 and 999.900, while APB and BWR send
  // 12.500 and 1500.000 in full.
  Route(-12.5, 1500.0);
  NMEA_DOUBLES().waypoints[3] = {"START", POINT{0, 0}};
  // An asterisk or comma inside a name would end the sentence or shift its fields, so each goes
  // out as a space.
  NMEA_DOUBLES().waypoints[4] = {"BAY*1,N", POINT{0, 0}};
  const std::vector<std::string> c0 = Cycle();
  const std::string apb = Find(c0, "$INAPB");
  const std::string bwr = Find(c0, "$INBWR");
  EXPECT_EQ(apb, Checked("$INAPB,A,A,12.500,R,N,V,A,45.0,T,BAY 1 N,50.0,T,50.0,T"));
  EXPECT_EQ(bwr, Checked("$INBWR,000000,0000.0000,N,00000.0000,E,50.0,T,50.0,M,1500.000,N,BAY 1 N"));
  const std::string rmb = Next("$INRMB");
  EXPECT_EQ(rmb, Checked("$INRMB,A,9.990,R,START,BAY 1 N,0000.0000,N,00000.0000,E,999.900,50.0,5.0,A"));

  // A twelve-character name is read whole; a 16-bit language sends placeholders instead.
  NMEA_DOUBLES().waypoints[4] = {"ABCDEFGHIJKL", POINT{0, 0}};
  EXPECT_NE(Next("$INRMB").find(",START,ABCDEFGHIJKL,"), std::string::npos);
  Set("SLNG", LANGUAGE_JAPANESE);
  U_WSTRING_vUpdateCurrentLanguage();
  EXPECT_NE(Next("$INRMB").find(",PREV_WPT,NEXT_WPT,"), std::string::npos);

  // Without a fix the route values are not complete: the empty forms; route output off: none.
  Set("IPFI", 0);
  EXPECT_EQ(Next("$INAPB"), Checked("$INAPB,A,V,,,,V,V,,,,,,,"));
  EXPECT_EQ(Next("$INBWR"), Checked("$INBWR,,,,,,,,,,,,"));
  EXPECT_EQ(Next("$INRMB"), Checked("$INRMB,V,,,,,,,,,,,,V"));
  Set("INIP", 0);
  // Four cycles cover the whole rotation, so a route sentence in any of them would be seen.
  for (int i = 0; i < 4; i++) {
    for (const std::string& s : Cycle()) {
      EXPECT_TRUE(s.rfind("$INAPB", 0) != 0 && s.rfind("$INBWR", 0) != 0 && s.rfind("$INRMB", 0) != 0) << s;
    }
  }
}

TEST_F(NmeaOutput, RotationAdvancesWhileOutputIsOff) {
  Set("SNOE", FALSE);
  // This silent cycle still uses up the first place of the rotation.
  EXPECT_TRUE(Cycle().empty());
  Set("SNOE", TRUE);
  // The second cycle of the rotation: RMC.
  EXPECT_EQ(Cycle().back(), "$INRMC,,V,,,,,,,,,*21\r\n");
  // GPS output off: depth and temperature only.
  Set("SNGE", FALSE);
  EXPECT_EQ(Cycle(), (std::vector<std::string>{Checked("$INDPT,,"), Checked("$INMTW,,")}));
}

}  // namespace
