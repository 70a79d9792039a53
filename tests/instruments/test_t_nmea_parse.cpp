// The sentence parser and the GPS values: sentences written out by hand (with their checksum
// computed here) go into T_NMEA_vParseSentence on the ports the NMEA task makes; the items,
// the messages to the remote task, the sentences served to the network and the receivers'
// commands come out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "board/navmath/u_magvar.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "engine/nv/nv_math.h"
#include "instruments/instruments_seams.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_compass.h"
#include "instruments/nmea/t_nmea_gps.h"
#include "instruments/nmea/t_nmea_parse.h"
#include "support/ais_pool_double.h"
#include "support/nmea_doubles.h"
#include "support/service_fixture.h"

namespace {

// The parser's neighbours outside the area, recorded.
struct ParseRecord {
  int aisMenus = 0;
  int decodes = 0;
  std::string decodedText;
  U32 decodedTime = 0;
  // What Decode hands back. With this default the parser works out the vessel's collision values;
  // with 1 it leaves them alone.
  ERRORCODE decodeResult = 0x80000000u;
  std::vector<U32> clockSets;
  BOOLEAN bN2kSelected = FALSE;
};
ParseRecord g_rec;
// The clock stands still unless a test moves it, so the silence between two sentences is exactly
// what the test adds.
S64 g_s64Now = 100000;
S64 FakeClock(void) { return g_s64Now; }

// A decoder that leaves one vessel in the pool, as a decoded position report would.
ERRORCODE Decode(AISPOOL* pPool, U32*, U32*, char* pcText, U32* pu32Time) {
  g_rec.decodes++;
  // A vessel is added only to an empty pool. A second decode therefore leaves the entry as the
  // test marked it, and a change in it can only come from the parser.
  if (pPool->NumOfTargets == 0) AIS_POOL_DOUBLE_bAdd(pPool, 366999712, 48.2, 11.5, 10.0, 180.0, *pu32Time);
  g_rec.decodedText = pcText;
  g_rec.decodedTime = *pu32Time;
  return g_rec.decodeResult;
}
void AisMenus(void) { g_rec.aisMenus++; }
BOOLEAN NoChart(LAYER_ID, SPLIT_WINDOW_TYPE) { return FALSE; }
BOOLEAN NoBirdsEye(LAYER_ID) { return FALSE; }
BOOLEAN N2kSelected(void) { return g_rec.bN2kSelected; }
void SetClock(U32 u32Seconds) { g_rec.clockSets.push_back(u32Seconds); }

// "text*hh" with the exclusive or of the text in upper-case hexadecimal.
std::string Checked(const std::string& text) {
  // The parser is given the text without a dollar sign, so the sum runs over all of it, and no
  // line end is added.
  unsigned sum = 0;
  for (char c : text) sum ^= static_cast<unsigned char>(c);
  char acEnd[8];
  snprintf(acEnd, sizeof(acEnd), "*%02X", sum);
  return text + acEnd;
}

float F(const char (&id)[5]) {
  // Starting from NaN makes a later comparison fail as well if the fetch leaves the value
  // untouched.
  float f = NAN;
  EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr)) << id;
  return f;
}
U32 U(FOURCHARID fcid) {
  U32 u = 0xDEADBEEF;
  EXPECT_TRUE(H_DATABASE_bFetchU32(fcid, &u, nullptr, nullptr));
  return u;
}
U32 U(const char (&id)[5]) { return U(FCID(id)); }
bool Exists(const char (&id)[5]) {
  DB_DATA_TYPE v;
  return H_DATABASE_bFetch(FCID(id), &v, nullptr, nullptr) == TRUE;
}
// Looks through the items the last sentence wrote. A value in the store may stem from an earlier
// sentence, so tests use this to tell a fresh write from a leftover.
bool Wrote(FOURCHARID fcid) {
  const T_NMEA_WRITTEN* p = T_NMEA_pWritten();
  for (int i = 0; i < p->nCount; i++) {
    if (p->afcid[i] == fcid) return true;
  }
  return false;
}
bool Wrote(const char (&id)[5]) { return Wrote(FCID(id)); }
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search goes on one character after each hit, so overlapping occurrences count too.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// Feed hands one sentence to the parser on a port. Its effects are then read from the store
// through F, U and Exists, from the list behind Wrote, from the mailbox of the remote and from the
// doubles' records of sent and forwarded text.
class NmeaParse : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    T_NMEA_vReset();
    NMEA_DOUBLES_vInstall();
    NMEA_DOUBLES().Clear();
    // Messages left over from before would be received first and taken for this test's own.
    Drain(M_BT_REMOTE);
    g_rec = ParseRecord{};
    g_s64Now = 100000;
    L_CLOCK_vSetRawSource(FakeClock);
    INSTRUMENTS_SEAMS& seams = NMEA_DOUBLES_Seams();
    // The parser reaches its neighbours through this table, so from here on decoding, menus, chart
    // queries and clock setting end in the recorders above.
    seams.ais_DecodeVDM = Decode;
    seams.T_NAV_vSetupAISMenuItems = AisMenus;
    seams.T_NAV_bIsMyChartView = NoChart;
    seams.T_NAV_bIsMyBirdsEyeView = NoBirdsEye;
    seams.U_NMEA_Adaptor_bNMEA2kGPSSelected = N2kSelected;
    seams.L_UTILS_vSetSysDate = SetClock;
    // State 3 is the one in which every kind of sentence is handled; tests of the other states set
    // 4, 9 or 11 themselves.
    T_NMEA_vSetSystemState(3);
    external = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
    internal = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
    // The receiver type decides how speed and position error are worked out, so both ports start
    // as legacy receivers and a test that needs another type changes it.
    external->eGPSType = GPS_TYPE_LEGACY;
    internal->eGPSType = GPS_TYPE_LEGACY;
    NMEA_DOUBLES_vServe({ID_INTERNAL_GPS, ID_EXTERNAL_GPS});
    H_DATABASE_bUpdateEverythingU32(FCID("SDTM"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  void TearDown() override {
    *T_NMEA_pAisPool() = AISPOOL{};
    // The fake clock and the seams are global, so both are taken out again before the next test
    // runs.
    L_CLOCK_vSetRawSource(nullptr);
    NMEA_DOUBLES_vRemove();
    T_NMEA_vReset();
    Drain(M_BT_REMOTE);
  }
  static void Drain(MBOX mbox) {
    while (void* m = L_MBOX_Receive(mbox)) H_MEMORY_vDumpMail(m);
  }
  static void Feed(NMEA_PORT_INFO* pPort, const std::string& text, bool bChecked = true) {
    std::string s = bChecked ? Checked(text) : text;
    // The parser takes a writable, terminated buffer, so the text is copied rather than passed as
    // a literal. With bChecked false it goes in without any checksum.
    std::vector<char> buffer(s.begin(), s.end());
    buffer.push_back('\0');
    T_NMEA_vParseSentence(buffer.data(), pPort);
  }
  // The u-blox initialisation's navigation rate frame, and the cold start's reset frame.
  static size_t UbloxInits(U8 channel) { return Occurrences(NMEA_DOUBLES().SentOn(channel), "\xB5\x62\x06\x08"); }
  // The two kinds of frame differ in their fourth byte, so both counters can run over the same
  // recorded text without mixing them up.
  static size_t ColdStarts(U8 channel) { return Occurrences(NMEA_DOUBLES().SentOn(channel), "\xB5\x62\x06\x04"); }
  // Both ports belong to the NMEA task. After T_NMEA_vReset they must be requested again and given
  // their type anew, as ReceiverSentences does.
  NMEA_PORT_INFO* external = nullptr;
  NMEA_PORT_INFO* internal = nullptr;
};

// Degrees back from the Mercator items.
POSITION Position(void) {
  // The y of a point is its latitude and the x its longitude. The items are whole numbers, so the
  // callers allow 2e-5 degrees, roughly two metres.
  S32 y = 0, x = 0;
  EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("ILAT"), &y, nullptr, nullptr));
  EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("ILON"), &x, nullptr, nullptr));
  const POINT p = {x, y};
  POSITION d = {0, 0};
  nv_MeterToDegr(&p, &d);
  return d;
}

TEST_F(NmeaParse, GgaWithAFixWritesEveryField) {
  // Clears the mark first, so that the check for it below can only be met by this sentence.
  NMEA_DOUBLES_vMarkUnheard(external);
  Feed(external, "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,2.5,0031*");
  // Hand decoding: 48 + 7.038/60 and 11 + 31.000/60.
  const POSITION d = Position();
  EXPECT_NEAR(d.lat, 48.1173, 2e-5);
  EXPECT_NEAR(d.lon, 11.516666667, 2e-5);
  EXPECT_NEAR(F("ILTD"), 48.1173, 1e-4);
  EXPECT_EQ(U("IPFI"), 1u);
  EXPECT_EQ(external->u32PFI.load(), 1u);
  EXPECT_EQ(U("UGPS"), 1u);
  EXPECT_EQ(U("ISAN"), 8u);
  EXPECT_FLOAT_EQ(F("IHDP"), 0.9f);
  // The position error is estimated from the dilution of precision: 0.9 * 5.3 = 4.77.
  EXPECT_FLOAT_EQ(F("IEPE"), 0.9f * 5.3f);  // a legacy receiver
  EXPECT_NEAR(dConvertFromInternal(F("IALT"), D_DEPTH, U_METRES), 545.4, 1e-3);
  EXPECT_FLOAT_EQ(F("IDGA"), 2.5f);
  EXPECT_TRUE(NMEA_DOUBLES_bHeard(external));  // the receiver's detection ran
  ASSERT_EQ(NMEA_DOUBLES().network.size(), 1u);  // a serial port's sentence goes to the network
  EXPECT_EQ(NMEA_DOUBLES().network[0].second, ID_EXTERNAL_GPS);
  EXPECT_TRUE(external->bSentenceReceived);
}

TEST_F(NmeaParse, GgaSatellitesAndLostFix) {
  // A fix that reports zero satellites is stored as 12, whether written "00" or "0". Without a fix
  // the zero stays, and a real count such as 05 is kept.
  struct Case {
    const char* fix;
    const char* sats;
    U32 isan;
  } cases[] = {{"1", "00", 12}, {"2", "0", 12}, {"0", "0", 0}, {"1", "05", 5}};
  for (const Case& c : cases) {
    Feed(external, std::string("GPGGA,123519,4807.038,N,01131.000,E,") + c.fix + "," + c.sats + ",0.9,5.0,M,0,M,,");
    EXPECT_EQ(U("ISAN"), c.isan) << c.fix << " " << c.sats;
  }
  // Empty latitude: no fix, and the saved position is put back while the items differ.
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 1000, P_EXTERNAL_GPS, D_POSITION_LAT_MM, nullptr, 4);
  // The latitude item was just set to 1000, away from the saved one, so the sentence has something
  // to put back.
  const S32 s32Saved = static_cast<S32>(U("SLAT"));
  Feed(external, "GPGGA,123519,,,,,1,08,0.9,5.0,M,0,M,,");
  EXPECT_EQ(U("IPFI"), 0u);
  EXPECT_EQ(external->u32PFI.load(), 0u);
  EXPECT_TRUE(Wrote("ILAT"));
  EXPECT_EQ(static_cast<S32>(U("ILAT")), s32Saved);
  Feed(external, "GPGGA,123519,,,,,1,08,0.9,5.0,M,0,M,,");
  EXPECT_FALSE(Wrote("ILAT"));  // now the same
  // The lost fix is reported with every sentence, even when the position needs no writing.
  EXPECT_TRUE(Wrote("IPFI"));
}

TEST_F(NmeaParse, HdgMagneticTrueAndEverySecondSmoothedValue) {
  H_DATABASE_bUpdateEverythingS32(FCID("SCHO"), 0, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  for (int n = 1; n <= 6; n++) {
    // No deviation and 5 degrees of westerly variation: 10.0 + 0.0 - 5.0 = 5.0 is the true
    // heading.
    Feed(external, "HCHDG,10.0,0.0,E,5.0,W");
    EXPECT_FLOAT_EQ(F("IHDM"), 10.0f);
    // The magnetic heading is written with each sentence, the smoothed true heading only with the
    // first, third and fifth.
    EXPECT_EQ(Wrote("IHDC"), n % 2 == 1) << "sentence " << n;
    if (Wrote("IHDC")) {
      EXPECT_NEAR(F("IHDC"), 5.0f, 1e-4);
    }
  }
  // Without deviation fields only the magnetic heading.
  H_DATABASE_bUpdateEverythingS32(FCID("SCHO"), 355, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  Feed(external, "HCHDG,10.0,,,,");
  EXPECT_TRUE(Wrote("IHDM"));
  EXPECT_FLOAT_EQ(F("IHDM"), 5.0f);  // 10 + 355 wrapped
  EXPECT_FALSE(Wrote("IHDC"));
  EXPECT_EQ(T_NMEA_pWritten()->nCount, 1);
}

TEST_F(NmeaParse, HdgAcrossNorthStaysNearNorth) {
  for (int h : {359, 1, 358, 2, 0, 359, 1, 357, 3}) {
    Feed(external, "HCHDG," + std::to_string(h) + ".0,0.0,E,0.0,E");
    if (!Wrote("IHDC")) continue;
    const float f = F("IHDC");
    // The smaller of f and 360 - f is the distance from north, so 359 and 1 both count as 1. A
    // plain average of those two would give 180 and fail here.
    EXPECT_LE(std::min(f, 360.0f - f), 2.0f) << "after heading " << h << ": " << f;
  }
}

// The item must still be absent after status V, which proves that the sentence was dropped and not
// stored as zero.
TEST_F(NmeaParse, RateOfTurnOnlyWithStatusA) {
  Feed(external, "TIROT,-3.5,V");
  EXPECT_FALSE(Exists("IROT"));
  Feed(external, "TIROT,-3.5,A");
  EXPECT_FLOAT_EQ(F("IROT"), -3.5f);
  Feed(external, "HEHDT,123.4,T");
  EXPECT_FLOAT_EQ(F("IHDT"), 123.4f);
  Feed(external, "HEHDT,200.0");  // no comma after the value
  EXPECT_FLOAT_EQ(F("IHDT"), 123.4f);
}

TEST_F(NmeaParse, AisSentencesRegisterMenusOnceAndDecodeWhileTracking) {
  NMEA_PORT_INFO* ais = T_NMEA_pInitPortInfo(ID_EXTERNAL_AIS);
  ASSERT_NE(ais, nullptr);
  // With "SAIS" off the first sentence still registers the menus and marks the port, but nothing
  // reaches the decoder.
  H_DATABASE_bUpdateEverythingBoolean(FCID("SAIS"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  const std::string vdm = "AIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0";
  Feed(ais, vdm);
  EXPECT_EQ(g_rec.aisMenus, 1);
  EXPECT_TRUE(ais->bChannelIsAIS);
  EXPECT_EQ(g_rec.decodes, 0);
  Feed(ais, "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  EXPECT_FALSE(Exists("IPFI"));  // an AIS channel parses nothing else
  Feed(ais, vdm);
  EXPECT_EQ(g_rec.aisMenus, 1);

  // The decoder gets its time from this item, 10:20:30 on 14 June 2021, and not from the sentence.
  H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), 1623666030u, P_NORMAL, D_DATETIME, nullptr, 4);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SAIS"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // The own boat, for the collision values of a decoded vessel.
  const POSITION own = {48.1, 11.5};
  POINT m = {0, 0};
  ASSERT_EQ(nv_DegrToMeter(&own, &m), ENG_SUCCESS);
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), m.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, 4);
  H_DATABASE_bUpdateEverythingS32(FCID("ILON"), m.x, P_NORMAL, D_POSITION_LON_MM, nullptr, 4);
  H_DATABASE_bUpdateEverythingFloat(FCID("ISOG"), 0.0f, P_NORMAL, D_SPEED, nullptr, 4);
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, P_NORMAL, D_HEADING, nullptr, 4);
  Feed(ais, vdm);
  EXPECT_EQ(g_rec.decodes, 1);
  EXPECT_EQ(g_rec.decodedText, Checked(vdm));
  EXPECT_EQ(g_rec.decodedTime, 1623666030u);
  // A reference into the pool, so the later checks see what the second decode does to this same
  // entry.
  aisTargetINFO& vessel = T_NMEA_pAisPool()->TargetStruct[0].aisInfo;
  ASSERT_TRUE(vessel.validTarget);
  // The expected value is 6.0 * 0.86898, about 5.21.
  EXPECT_NEAR(vessel.CPA, 6.0 * 0.8689765802121867, 0.05);  // 0.1 degree north: six miles
  // No computed distance is negative, so the mark shows whether the values were worked out again.
  vessel.CPA = -1.0;
  g_rec.decodeResult = 1;
  Feed(ais, vdm);
  EXPECT_EQ(g_rec.decodes, 2);
  EXPECT_EQ(vessel.CPA, -1.0);  // no success, no new values
}

TEST_F(NmeaParse, FirstAisSentenceOtherThanVdmOnlyRegisters) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("SAIS"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // Even a GPS port turns into an AIS channel through this sentence, and although tracking is on,
  // nothing is decoded.
  Feed(external, "AIVDO,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0");
  EXPECT_EQ(g_rec.aisMenus, 1);
  EXPECT_TRUE(external->bChannelIsAIS);
  EXPECT_EQ(g_rec.decodes, 0);
}

// Puts together one satellite message: its talker, the number of messages, its own number, a fixed
// count of 07 satellites and then the blocks of number, elevation, azimuth and signal.
std::string Gsv(const char* talker, int total, int number, const std::vector<std::string>& blocks) {
  std::string s = std::string(talker) + "GSV," + std::to_string(total) + "," + std::to_string(number) + ",07";
  for (const std::string& b : blocks) s += "," + b;
  return s;
}

TEST_F(NmeaParse, GsvArbitrationByPriorityAndSilence) {
  // The external port (priority 6) owns the GPS channels; the internal one (7) is weaker.
  Feed(external, Gsv("GP", 1, 1, {"04,40,083,46"}));
  // One word holds a satellite: the number from bit 0, elevation from bit 8, azimuth from bit 15
  // and signal from bit 24. Here that makes 0x2E29A804.
  EXPECT_EQ(U("ISA1"), 4u | 40u << 8 | 83u << 15 | 46u << 24);
  // After 2999 of silence the external port still holds the channels. The further 3001 below bring
  // it to 6000, and then the weaker port may write.
  g_s64Now += 2999;
  Feed(internal, Gsv("GP", 1, 1, {"05,40,083,46"}));
  EXPECT_EQ(U("ISA1") & 0x7F, 4u);
  EXPECT_FALSE(Wrote(FCID("ISA1")));
  // GLONASS is arbitrated apart.
  Feed(internal, Gsv("GL", 1, 1, {"70,10,010,20"}));
  EXPECT_EQ(U("ISB1") & 0x7F, 70u);
  g_s64Now += 3001;
  Feed(internal, Gsv("GP", 1, 1, {"05,40,083,46"}));
  EXPECT_TRUE(Wrote(FCID("ISA1")));  // (the store keeps the stronger writer's word until it expires)
  // Owned by the weaker port now, the stronger one still takes over at once.
  g_s64Now += 10;
  // Only ten units have passed since the internal port wrote, so a stronger port does not wait for
  // silence.
  Feed(external, Gsv("GP", 1, 1, {"06,40,083,46"}));
  EXPECT_EQ(U("ISA1") & 0x7F, 6u);
}

TEST_F(NmeaParse, LastGsvMessageClearsTheChannelsAfterIt) {
  // Message 2 starts at channel 5, so its three blocks fill 5 to 7.
  Feed(external, Gsv("GP", 2, 2, {"09,10,100,30", "24,10,010,20", "30,05,005,15"}));
  for (int n = 1; n <= 20; n++) {
    const FOURCHARID fcid = T_NMEA_fcidSatelliteChannel(n, FALSE);
    // Channel 8 belongs to this message but has no block, and it is left alone. Being the last
    // message, it clears 9 to 20.
    EXPECT_EQ(Wrote(fcid), n >= 5 && n != 8) << "channel " << n;
  }
  EXPECT_EQ(U("ISA5"), 9u | 10u << 8 | 100u << 15 | 30u << 24);
  EXPECT_EQ(U("ISA7") & 0x7F, 30u);
  // Channel names run on from 9 to letters, A for 10, so K is channel 20.
  EXPECT_EQ(U("ISAK"), 0u);
}

TEST_F(NmeaParse, SatelliteWords) {
  struct Case {
    const char* block;
    // The first word is 12 + (45 << 8) + (300 << 15) + (38 << 24) = 0x26962D0C, and bit 31 for a
    // satellite in use makes it 0xA6962D0C. One field out of range empties the whole word.
    U32 word;
  } cases[] = {
      {"12,45,300,38", 0xA6962D0Cu},  // in use (below)
      {"12,91,300,38", 0},            // elevation above 90
      {"00,45,300,38", 0},            // no number
      {"100,45,300,38", 0},           {"12,45,360,38", 0}, {"12,45,300,100", 0}, {"12,-1,300,38", 0},
      {"13,0,0,0", 13u},              {"13,90,359,99", 13u | 90u << 8 | 359u << 15 | 99u << 24},
      {"abc,45,300,38", 0},
  };
  // Puts satellite 12, but not 13, on the list of those in use, which is why only the first word
  // carries bit 31.
  Feed(external, "GNGSA,A,3,12,,,,,,,,,,,,1.0,1.0,1.0");
  for (const Case& c : cases) {
    std::vector<char> text(c.block, c.block + strlen(c.block) + 1);
    // The parser moves this cursor through the text, so each case needs a writable copy of its
    // own, terminator included.
    char* pcCursor = text.data();
    T_NMEA_vParseSatelliteDetails(&pcCursor, 3, external, FALSE);
    EXPECT_EQ(U("ISA3"), c.word) << c.block;
  }
}

TEST_F(NmeaParse, GsaListsInUseAndRestartsAtEachEpoch) {
  const std::string rmc = "GPRMC,102030,A,4807.038,N,01131.000,E,0.0,,140621,,";
  Feed(external, "GPGSA,A,3,04,05,,,,,,,,,,,2.5,1.3,2.1");
  EXPECT_EQ(U("IGSM"), 3u);
  Feed(external, "GLGSA,A,3,70,71,,,,,,,,,,,2.5,1.3,2.1");
  // The GLONASS sentence adds its satellites to the same list but does not write the fix mode
  // again.
  EXPECT_FALSE(Wrote("IGSM"));
  // The list is changed in place, so this pointer also shows what the later sentences make of it.
  // A zero ends it.
  const int* list = external->pnSatsInUse;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ((std::vector<int>{list[0], list[1], list[2], list[3], list[4]}), (std::vector<int>{4, 5, 70, 71, 0}));
  // The next epoch rebuilds the list.
  Feed(external, rmc);
  Feed(external, "GPGSA,A,2,09,,,,,,,,,,,,2.5,1.3,2.1");
  // The mode falls from 3 to 2 because the RMC opened a new epoch and the first GSA after it is
  // read afresh.
  EXPECT_EQ(U("IGSM"), 2u);
  EXPECT_EQ((std::vector<int>{list[0], list[1]}), (std::vector<int>{9, 0}));
  // A full list stays as it is.
  Feed(external, "GNGSA,A,3,01,02,03,04,05,06,07,08,09,10,11,12,1.0,1.0,1.0");
  Feed(external, "GPGSA,A,3,13,14,,,,,,,,,,,2.5,1.3,2.1");
  Feed(external, "GLGSA,A,3,70,71,,,,,,,,,,,2.5,1.3,2.1");
  // Twelve entries fill the list, so 13, 14, 70 and 71 find no room and the closing zero stays at
  // index 12.
  EXPECT_EQ(list[11], 12);
  EXPECT_EQ(list[12], 0);
}

TEST_F(NmeaParse, ReceiverSentences) {
  // Each asks its receiver for a hot start (a receiver not known to be another kind gets the
  // u-blox initialisation), on its own channel.
  Feed(external, "GPTXT,01,01,02,ANTSTATUS=OK");
  EXPECT_EQ(UbloxInits(2), 1u);
  // A fresh task: the one-second gate of initialisations is open again.
  T_NMEA_vReset();
  // The reset discards the ports' state, so the pointers, the types and the system state are set
  // up again before the next sentence.
  external = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  internal = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
  external->eGPSType = GPS_TYPE_LEGACY;
  internal->eGPSType = GPS_TYPE_LEGACY;
  T_NMEA_vSetSystemState(3);
  Feed(internal, "PEMT,100,1");
  EXPECT_EQ(UbloxInits(1), 1u);
  // What was sent before the reset is still recorded, so an unchanged count on channel 2 shows
  // that the second request went to channel 1 alone.
  EXPECT_EQ(UbloxInits(2), 1u);
  EXPECT_EQ(ColdStarts(2) + ColdStarts(1), 0u);
  Feed(internal, "PUBXEPE,2.500000");
  EXPECT_FLOAT_EQ(F("IEPE"), 2.5f);
  // The sentence itself identifies the receiver: the type changes and a new baud rate is requested
  // for the port.
  EXPECT_EQ(internal->eGPSType, GPS_TYPE_UBLOX);
  EXPECT_EQ(internal->pSerialInfo->nNewBaudRate, 38400);
  Feed(internal, "PUBXEPE,abc");
  EXPECT_FALSE(Wrote("IEPE"));
  Feed(external, "PSRFEPE,102030.00,A,1.2,7.25,0.5");
  // The error is the second number after the status, 7.25, and not the 1.2 before it. With status
  // V below it is not written.
  EXPECT_FLOAT_EQ(F("IEPE"), 7.25f);
  EXPECT_EQ(external->eGPSType, GPS_TYPE_NAVMAN);
  Feed(external, "PSRFEPE,102030.00,V,1.2,9.00,0.5");
  EXPECT_FALSE(Wrote("IEPE"));
  Feed(external, "GPZDA,102030.00,14,06,2021,00,00");  // not read
  EXPECT_EQ(T_NMEA_pWritten()->nCount, 0);
}

TEST_F(NmeaParse, WirelessRemoteSentences) {
  g_s64Now = 123456;
  Feed(external, "DUVO100,3B,01");
  auto* pButton = static_cast<MSG_BLUETOOTH_REMOTE_BUTTON*>(L_MBOX_Receive(M_BT_REMOTE));
  ASSERT_NE(pButton, nullptr);
  EXPECT_EQ(pButton->header.Cmd, CMD_ID_BLUETOOTH_REMOTE_RX);
  EXPECT_EQ(pButton->eMsgtype, BLUETOOTH_TYPE_BUTTON);
  // The key is the hexadecimal code less 0x3A: 0x3B - 0x3A = 1.
  EXPECT_EQ(pButton->eRemoteKey, 1);
  EXPECT_EQ(pButton->eRemoteKeyState, 1);
  EXPECT_EQ(pButton->u32Timestamp, 123456u);
  // A received message belongs to the test, which has to release it.
  H_MEMORY_vDumpMail(pButton);
  EXPECT_TRUE(NMEA_DOUBLES().network.empty());  // the remote's sentences go nowhere else

  // A status with a 40-character text: acknowledged, and only its first 8 bytes kept.
  const std::string status = "DUVO101,0A,ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  const std::string checked = Checked(status);
  Feed(external, status);
  // The acknowledgement repeats the two checksum digits of the sentence it answers, so they are
  // cut from the end of the text as it was fed.
  const std::string ack = "DUVO125," + checked.substr(checked.size() - 2);
  EXPECT_EQ(NMEA_DOUBLES().SentOn(2), "$" + Checked(ack) + "\r\n");
  auto* pStatus = static_cast<MSG_BLUETOOTH_REMOTE_STATUS*>(L_MBOX_Receive(M_BT_REMOTE));
  ASSERT_NE(pStatus, nullptr);
  EXPECT_EQ(pStatus->eMsgtype, BLUETOOTH_TYPE_STATUS);
  EXPECT_EQ(pStatus->eStatusType, 10);
  // The length is given because eight kept bytes leave no terminator to rely on.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(pStatus->au8Status), 8), "ABCDEFGH");
  H_MEMORY_vDumpMail(pStatus);

  // A sentence without a value field gives 0; otherwise its two hexadecimal digits are the value.
  struct Case {
    const char* text;
    S32 type;
    U8 value;
  } cases[] = {{"DUVO102", BLUETOOTH_TYPE_HELLO, 0}, {"DUVO103,7F", BLUETOOTH_TYPE_HEARTBEAT, 0x7F},
               {"DUVO125,A5", BLUETOOTH_TYPE_ACK, 0xA5}};
  for (const Case& c : cases) {
    Feed(external, c.text);
    auto* p = static_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(L_MBOX_Receive(M_BT_REMOTE));
    ASSERT_NE(p, nullptr) << c.text;
    EXPECT_EQ(p->eMsgtype, c.type) << c.text;
    EXPECT_EQ(p->u8Value, c.value) << c.text;
    H_MEMORY_vDumpMail(p);
  }
}

TEST_F(NmeaParse, HeadingSensorSentences) {
  Feed(external, "DUVO160,-12,7");
  // The item is signed, so the fetched word is cast back before it is compared.
  EXPECT_EQ(static_cast<S32>(U("IPTH")), -12);
  EXPECT_EQ(static_cast<S32>(U("IROL")), 7);
  EXPECT_EQ(external->eGPSType, GPS_TYPE_COMPASS);
  EXPECT_TRUE(T_NMEA_pPortScanStatus(2)->bLocked);
  // Identified once: the sensor is asked for its heading rate.
  EXPECT_TRUE(T_NMEA_bCompassIdentified());
  EXPECT_EQ(Occurrences(NMEA_DOUBLES().SentOn(2), "$DUVO153,5*"), 1u);
  // The first number selects the set of items that the rest fill. In set 5 the third value goes to
  // "JCZZ" and the last to "JCSY"; set 1 below fills "JCSV" and "JCCB".
  Feed(external, "DUVO151,5,1,2,3,4,5,1.5,2.5");
  EXPECT_EQ(static_cast<S32>(U("JCZZ")), 3);
  EXPECT_FLOAT_EQ(F("JCSY"), 2.5f);
  Feed(external, "DUVO151,1,11,12,13");
  EXPECT_EQ(static_cast<S32>(U("JCSV")), 11);
  EXPECT_EQ(U("JCCB"), 13u);
  // Two more sentences have come in, and still the rate was requested only once.
  EXPECT_EQ(Occurrences(NMEA_DOUBLES().SentOn(2), "$DUVO153,5*"), 1u);
}

TEST_F(NmeaParse, PlaybackForwardsOnlyAndSimulationHandlesOnlyAis) {
  const std::string gga = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
  // In state 11 both sentences are passed on to the network and nothing else happens. In state 4
  // the port counts as heard, but only the AIS sentence has an effect.
  T_NMEA_vSetSystemState(11);
  Feed(external, gga);
  Feed(external, "AIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0");
  EXPECT_EQ(NMEA_DOUBLES().network.size(), 2u);
  EXPECT_FALSE(external->bSentenceReceived);
  EXPECT_EQ(g_rec.aisMenus, 0);
  EXPECT_FALSE(Exists("IPFI"));
  T_NMEA_vSetSystemState(4);
  Feed(external, gga);
  EXPECT_FALSE(Exists("IPFI"));
  EXPECT_TRUE(external->bSentenceReceived);
  Feed(external, "AIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0");
  EXPECT_EQ(g_rec.aisMenus, 1);
}

// ---- Position, speed, course and time.

TEST_F(NmeaParse, RmcStatusVWritesNothing) {
  // The fields are otherwise valid, so the status alone must stop the sentence, just as a time of
  // five digits stops the next one.
  Feed(external, "GPRMC,102030,V,4807.038,N,01131.000,E,5.0,84.4,140621,,");
  Feed(external, "GPRMC,10203,A,4807.038,N,01131.000,E,5.0,84.4,140621,,");  // short time
  EXPECT_EQ(T_NMEA_pWritten()->nCount, 0);
  EXPECT_FALSE(Exists("ILAT"));
  EXPECT_TRUE(g_rec.clockSets.empty());
}

TEST_F(NmeaParse, RmcHemispheresAndRefusedPositions) {
  // Minutes are divided by 60 and the hemisphere gives the sign: 30 + 20.5 / 60 = 30.341667,
  // negative for S. With a hemisphere missing or a latitude too high, nothing at all may be
  // written.
  struct Case {
    const char* fields;
    bool bWritten;
    double lat, lon;
  } cases[] = {
      {"3020.500,S,09745.250,W", true, -30.341666667, -97.754166667},
      {"3020.500,N,00015.000,E", true, 30.341666667, 0.25},
      {"3020.500,,09745.250,W", false, 0, 0},
      {"3020.500,S,09745.250,", false, 0, 0},
      {"8030.000,N,00015.000,E", false, 0, 0},  // beyond 80 degrees
  };
  for (const Case& c : cases) {
    // Each case gets an empty store, or Exists would find the items of the case before. This also
    // drops what SetUp stored, so the conversions and "SDTM" are set again.
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    H_DATABASE_bUpdateEverythingU32(FCID("SDTM"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    Feed(external, std::string("GPRMC,102030,A,") + c.fields + ",0.0,,140621,,");
    EXPECT_EQ(Exists("ILAT"), c.bWritten) << c.fields;
    EXPECT_EQ(Exists("IMGV"), c.bWritten) << c.fields;
    EXPECT_EQ(Exists("ILTD"), c.bWritten) << c.fields;
    EXPECT_EQ(Exists("IDTM"), c.bWritten) << c.fields;
    if (!c.bWritten) continue;
    const POSITION d = Position();
    EXPECT_NEAR(d.lat, c.lat, 2e-5) << c.fields;
    EXPECT_NEAR(d.lon, c.lon, 2e-5) << c.fields;
    // The port keeps the decoded degrees themselves, without the rounding of the stored metres,
    // hence the much closer tolerance.
    EXPECT_NEAR(external->RMC_Lat, c.lat, 1e-9);
    EXPECT_NEAR(external->RMC_Lon, c.lon, 1e-9);
    void* pPos = nullptr;
    ASSERT_TRUE(H_DATABASE_bFetchVoidPointer(FCID("IPOS"), &pPos, nullptr, nullptr));
    EXPECT_NEAR(static_cast<POSITION*>(pPos)->lat, c.lat, 1e-6);
  }
}

TEST_F(NmeaParse, StationaryLegacyReceiverAveragesToZeroAndKeepsCourse) {
  // The source named in "CGPS" is one whose turn does not hold back the legacy speed (the
  // receiver's own detection names it at a weaker priority): every sentence writes its average.
  H_DATABASE_bUpdateEverythingU32(FCID("CGPS"), ID_NMEA2K_GPS, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  Feed(external, "GPRMC,102030,A,4807.038,N,01131.000,E,10.0,45.0,140621,,");
  // 10 knots are 5.144 m/s; shared over ten places, nine of them still empty, they give 0.514.
  EXPECT_NEAR(F("ISOG"), 10.0 * 1852.0 / 3600.0 * 0.1, 1e-4);  // one sample in a ring of ten
  EXPECT_FLOAT_EQ(F("IHDG"), 45.0f);
  // A speed of 0.05 knots enters the ring as zero. Ten of them push the first sample out, and the
  // course of 200 degrees is ignored because the boat is not moving.
  for (int i = 0; i < 10; i++) Feed(external, "GPRMC,102031,A,4807.038,N,01131.000,E,0.05,200.0,140621,,");
  U32 u32Count = 0;
  const float* ring = T_NMEA_pSpeedRing(ID_EXTERNAL_GPS, &u32Count);
  // The count goes on past the size of the ring, so it is 11 while only ten samples are held.
  EXPECT_EQ(u32Count, 11u);
  for (int i = 0; i < 10; i++) EXPECT_EQ(ring[i], 0.0f);
  EXPECT_EQ(F("ISOG"), 0.0f);
  EXPECT_FLOAT_EQ(F("IHDG"), 45.0f);
}

TEST_F(NmeaParse, UbloxSpeedIsWrittenAsSentEveryTime) {
  // For this type of receiver no average is taken: each sentence must give exactly its own speed,
  // for example 12.0 knots as 6.173 m/s.
  internal->eGPSType = GPS_TYPE_UBLOX;
  H_DATABASE_bUpdateEverythingU32(FCID("CGPS"), ID_INTERNAL_GPS, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  for (const char* speed : {"10.0", "12.0", "4.0"}) {
    Feed(internal, std::string("GPRMC,102030,A,4807.038,N,01131.000,E,") + speed + ",45.0,140621,,");
    EXPECT_TRUE(Wrote("ISOG"));
    EXPECT_NEAR(F("ISOG"), atof(speed) * 1852.0 / 3600.0, 1e-4);
  }
}

TEST_F(NmeaParse, SpeedOfTheNamedSourceEverySecondSentence) {
  // The port that feeds the sentences is now the named source itself, so its speed is written only
  // at the second and fourth sentence.
  H_DATABASE_bUpdateEverythingU32(FCID("CGPS"), ID_EXTERNAL_GPS, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  std::vector<bool> written;
  for (int i = 0; i < 4; i++) {
    Feed(external, "GPRMC,102030,A,4807.038,N,01131.000,E,10.0,45.0,140621,,");
    written.push_back(Wrote("ISOG"));
  }
  EXPECT_EQ(written, (std::vector<bool>{false, true, false, true}));
}

TEST_F(NmeaParse, ClockIsSetOnlyAfterAnHourOfDifference) {
  // The first sentence sets the clock to 14 June 2008 and the second, years earlier, sets it back.
  // The third is only 600 seconds later, so the time items follow but the clock is left alone.
  Feed(external, "GPRMC,163000,A,4807.038,N,01131.000,E,0.0,,140608,,");
  Feed(external, "GPRMC,000000,A,4807.038,N,01131.000,E,0.0,,010101,,");
  Feed(external, "GPRMC,001000,A,4807.038,N,01131.000,E,0.0,,010101,,");
  EXPECT_EQ(g_rec.clockSets, (std::vector<U32>{1213461000u, 978307200u}));
  EXPECT_EQ(U("IDTM"), 978307800u);
  EXPECT_EQ(U("ITME"), 978307800u);
  // This item keeps the first time and does not follow the clock back to 2001.
  EXPECT_EQ(U("STDB"), 1213461000u);
}

TEST_F(NmeaParse, InternalReceiverWithoutCourseAskedForVelocityCourse) {
  Feed(internal, "GPRMC,102030,A,4807.038,N,01131.000,E,2.1,,140621,,");
  EXPECT_FALSE(internal->bCalculateCOG);  // 2.1 kn is 1.08 m/s
  // 4.1 knots are 2.11 m/s, fast enough that a missing course calls for one worked out from the
  // velocity; 1.08 m/s was not.
  Feed(internal, "GPRMC,102030,A,4807.038,N,01131.000,E,4.1,,140621,,");
  EXPECT_TRUE(internal->bCalculateCOG);
  BOOLEAN b = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("SCCG"), &b, nullptr, nullptr));
  EXPECT_TRUE(b);
  // Held at priority 2: a weaker writer cannot change it, an equal one can.
  H_DATABASE_bUpdateValueBoolean(FCID("SCCG"), FALSE, P_SELECTED_GPS_OVERRIDE);
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("SCCG"), &b, nullptr, nullptr));
  EXPECT_TRUE(b);
  H_DATABASE_bUpdateValueBoolean(FCID("SCCG"), FALSE, P_NORMAL);
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("SCCG"), &b, nullptr, nullptr));
  EXPECT_FALSE(b);
}

TEST_F(NmeaParse, InlineTestKeepsTenReadingsPerChannel) {
  // Readings are collected in state 9.
  T_NMEA_vSetSystemState(9);
  for (int i = 0; i < 10; i++) {
    Feed(internal, Gsv("GP", 1, 1, {"12,45,300," + std::to_string(30 + i)}));
  }
  const GPS_TEST_DATA* p = T_NMEA_pSatelliteTestData();
  EXPECT_EQ(p[0].satNum, 12);
  // After the tenth reading the index has wrapped round to 0, so an eleventh would replace the
  // oldest.
  EXPECT_EQ(p[0].nextSatIndex, 0);
  for (int i = 0; i < 10; i++) EXPECT_EQ(p[0].satData[i], 30 + i);
  Feed(external, Gsv("GP", 1, 1, {"13,45,300,20"}));
  EXPECT_EQ(p[0].satNum, 12);  // only the internal receiver
}

TEST_F(NmeaParse, Texts) {
  struct FixCase {
    U32 q;
    const char* text;
  } fixes[] = {{0, "No Fix"}, {1, "Fix"}, {2, "Enhanced"}, {5, "Enhanced"}};
  // Only the first text of each returned table is looked at.
  for (const FixCase& c : fixes) EXPECT_STREQ(T_NMEA_pFixTypeFromEnum(c.q)[0], c.text);

  EXPECT_STREQ(T_NMEA_pFixType()[0], "No Fix");
  H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), 1, P_NORMAL, D_UNKNOWN, nullptr, 4);
  // A fix alone is not enough: without the "GPSC" item the text stays "No Fix".
  EXPECT_STREQ(T_NMEA_pFixType()[0], "No Fix");
  H_DATABASE_bUpdateEverythingU32(FCID("GPSC"), 6, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  EXPECT_STREQ(T_NMEA_pFixType()[0], "Fix");
  for (auto [gsm, text] : {std::pair<U32, const char*>{2, "2D Fix"}, {3, "3D Fix"}, {1, "Unknown"}}) {
    // Once the fix mode is known it replaces the plain "Fix", and a mode other than 2 or 3 reads
    // "Unknown".
    H_DATABASE_bUpdateEverythingU32(FCID("IGSM"), gsm, P_NORMAL, D_UNKNOWN, nullptr, 4);
    EXPECT_STREQ(T_NMEA_pFixType()[0], text);
  }

  // Before any source is named there is no table at all, so callers must be ready for a null
  // pointer.
  EXPECT_EQ(T_NMEA_pGPSSource(), nullptr);
  // Several values share a text: 6 and 13 are both external, and 14 as well as 0 read "Auto".
  struct SourceCase {
    U32 cgps;
    const char* text;
  } sources[] = {{4, "Ethernet GPS"}, {6, "External GPS"}, {7, "Internal GPS"}, {11, "NMEA2K GPS"},
                 {13, "External GPS"}, {14, "Auto"}, {0, "Auto"}};
  for (const SourceCase& c : sources) {
    H_DATABASE_bUpdateEverythingU32(FCID("CGPS"), c.cgps, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    EXPECT_STREQ(T_NMEA_pGPSSource()[0], c.text) << c.cgps;
  }
}

TEST_F(NmeaParse, LongAndBrokenTextStaysInItsCopy) {
  std::string longText = "GPGSV,1,1,07";
  while (longText.size() < 400) longText += ",12,45,300,38";
  Feed(external, longText, false);
  // Only the first four of the many blocks are used, so 4 writes and 16 cleared channels make 20.
  EXPECT_EQ(T_NMEA_pWritten()->nCount, 20);  // message 1 of 1: channels 1-4, then 5-20 cleared
  // No sentence has listed satellite 12 as in use, so bit 31 is masked out of the expected word.
  EXPECT_EQ(U("ISA4"), 0xA6962D0Cu & 0x7FFFFFFFu);
  EXPECT_EQ(U("ISA5"), 0u);
  for (const char* text : {"", ",", "GP", "GPGGA", "GPGGA,", "GPRMC,,,,,,,,,,,", "PSRFEPE,,A", "GPHDG,,,,,", "*"}) {
    Feed(external, text, false);
    EXPECT_LE(T_NMEA_pWritten()->nCount, 1) << text;  // at most "IPFI" 0 or "IHDM" of an empty field
  }
  Feed(external, "DUVO100,3", false);  // one hex digit: read as 0
  auto* p = static_cast<MSG_BLUETOOTH_REMOTE_BUTTON*>(L_MBOX_Receive(M_BT_REMOTE));
  ASSERT_NE(p, nullptr);
  // With the code read as 0, the subtraction of 0x3A leaves a negative key.
  EXPECT_EQ(p->eRemoteKey, -0x3a);
  H_MEMORY_vDumpMail(p);
}

}  // namespace

// A field's number is the very double the C library reads from it, whichever way it is read:
// plain decimals up to the longest, signs, and the forms only the library's own reader takes.
TEST(NmeaNumber, EveryFieldReadsAsTheLibraryReadsIt) {
  const char* const fields[] = {"0",       "-0",        "+0.000",     "12.3",       "4730.1234",
                                "12215.0000", "-25.0",  ".5",         "5.",         "+.25",
                                "0.1",     "0.3",       "123456789012345", "1234567890.12345", "9999999999999999",
                                "0.000000000000001", "1234567890123456.7", "1e3", "2.5E-2", "0x1A",
                                " 7",      "7 ",        "3.14*5C",    "1,2",        "inf",
                                "nan",     "-",         ".",          "",           "+"};
  for (const char* field : fields) {
    SCOPED_TRACE(std::string("field \"") + field + "\"");
    char* end = nullptr;
    // The library's own result is the reference. If it stops at the first character there is no
    // number, while text after a number, such as an asterisk or a comma, is ignored.
    const double expected = strtod(field, &end);
    // The library reads "inf" and "nan" as numbers, but the parser must refuse them.
    const bool bExpected = end != field && std::isfinite(expected);
    double value = 42.0;
    ASSERT_EQ(T_NMEA_bNumber(field, &value) != FALSE, bExpected);
    if (!bExpected) continue;
    // The bytes are compared, since == would take -0 for 0 and a tolerance would hide a wrong last
    // bit.
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof(value)), 0) << value << " against " << expected;
  }
  EXPECT_FALSE(T_NMEA_bNumber(nullptr, nullptr));
}

// The variation kept between computations of the field model stays within 0.01 degrees of the
// model at every point of a walk, everywhere on the globe (the dip poles' neighbourhoods
// included), and the model is computed again far less often than the position changes.
TEST(NmeaMagneticVariation, KeptValueStaysWithinAHundredthOfADegreeOfTheModel) {
  // Drops the kept value and sets the count of computations to zero, so that the count at the end
  // belongs to this walk alone.
  T_NMEA_vResetGps();
  const U32 u32Time = 1623665000;  // 14 June 2021
  double dWorst = 0.0;
  U32 u32Points = 0;
  for (double dLat : {-89.5, -80.0, -64.5, -45.0, -20.0, 0.0, 25.7, 48.1, 60.0, 72.0, 80.5, 86.0, 89.5}) {
    for (double dLon = -180.0; dLon < 180.0; dLon += 30.0) {
      // 120 steps of 10 m to the north-east.
      for (int i = 0; i < 120; i++) {
        // 7.07 m along each axis make a step of 7.07 * 1.414 = 10 m.
        const double dNorth = 7.07 * i, dEast = 7.07 * i;
        const double dPLat = dLat + dNorth / 111195.0;
        // A degree of longitude shrinks with the cosine of the latitude. At 89.5 degrees one step
        // is about 0.0073 degrees of longitude, against 0.00006 at the equator.
        const double dPLon = dLon + dEast / (111195.0 * std::cos(dLat * M_PI / 180.0));
        const float fKept = T_NMEA_fMagneticVariation(dPLat, dPLon, u32Time);
        const double dModel = dMagneticVariation(0.0, dPLat, dPLon, u32Time);
        dWorst = std::max(dWorst, std::fabs(fKept - dModel));
        u32Points++;
      }
    }
  }
  EXPECT_LT(dWorst, 0.01) << dWorst;
  const U32 u32Computed = T_NMEA_u32MagneticVariationsComputed();
  // 13 latitudes, 12 longitudes and 120 steps make 18720 points, so fewer than 6240 computations
  // are allowed. Without this bound, computing at every point would pass too.
  EXPECT_LT(u32Computed, u32Points / 3) << "computed " << u32Computed << " of " << u32Points;
}

TEST(NmeaMagneticVariation, ComputedAgainOnANewDayOrAfterAMove) {
  T_NMEA_vResetGps();
  const U32 u32Day = 1623628800;  // 14 June 2021 00:00
  const float fFirst = T_NMEA_fMagneticVariation(25.7142, -80.2321, u32Day + 3600);
  EXPECT_FLOAT_EQ(fFirst, static_cast<float>(dMagneticVariation(0.0, 25.7142, -80.2321, u32Day + 3600)));
  EXPECT_EQ(T_NMEA_u32MagneticVariationsComputed(), 1u);
  // Later the same day, a few metres on: kept.
  T_NMEA_fMagneticVariation(25.71425, -80.23205, u32Day + 86399);
  // 86399 is the last second of the same day; one second more, below, belongs to the next day and
  // forces a new computation.
  EXPECT_EQ(T_NMEA_u32MagneticVariationsComputed(), 1u);
  // The next day: computed for that day.
  const float fNextDay = T_NMEA_fMagneticVariation(25.71425, -80.23205, u32Day + 86400);
  EXPECT_EQ(T_NMEA_u32MagneticVariationsComputed(), 2u);
  EXPECT_FLOAT_EQ(fNextDay, static_cast<float>(dMagneticVariation(0.0, 25.71425, -80.23205, u32Day + 86400)));
  // A kilometre on: computed there.
  const float fMoved = T_NMEA_fMagneticVariation(25.7232, -80.23205, u32Day + 86400);
  // The latitude has changed by 0.00895 degrees, about 995 m, while the day is the same, so only
  // the distance can be the cause.
  EXPECT_EQ(T_NMEA_u32MagneticVariationsComputed(), 3u);
  EXPECT_FLOAT_EQ(fMoved, static_cast<float>(dMagneticVariation(0.0, 25.7232, -80.23205, u32Day + 86400)));
  // Near the north pole a step in longitude alone turns true north: computed again.
  T_NMEA_fMagneticVariation(89.99, 10.0, u32Day);
  T_NMEA_fMagneticVariation(89.99, 10.01, u32Day);
  // Both calls add to the count. At 89.99 degrees the step of 0.01 degrees is only about 0.2 m, so
  // distance alone would not have caused the second one.
  EXPECT_EQ(T_NMEA_u32MagneticVariationsComputed(), 5u);
  T_NMEA_vResetGps();
  EXPECT_EQ(T_NMEA_u32MagneticVariationsComputed(), 0u);
}

// A GGA publishes the kept variation as "IMGV"; the fixes of one place compute the model once.
TEST_F(NmeaParse, FixesOfOnePlaceComputeTheVariationOnce) {
  T_NMEA_vResetGps();
  for (int i = 0; i < 5; i++) Feed(external, "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*");
  // Five sentences at one place share a single computation.
  EXPECT_EQ(T_NMEA_u32MagneticVariationsComputed(), 1u);
  U32 u32Time = 0;
  H_DATABASE_bFetchU32(FCID("IDTM"), &u32Time, nullptr, nullptr);
  // The tolerance is the same hundredth of a degree that the walk above allows a kept value.
  EXPECT_NEAR(F("IMGV"), dMagneticVariation(0.0, 48.1173, 11.516666667, u32Time), 0.01);
}
