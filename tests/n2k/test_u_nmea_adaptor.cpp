// The NMEA 2000 GPS: the gateway devices and their choice, availability from position records,
// the values forwarded to the NMEA task, the satellite table and its texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "n2k/nmea2k_source.h"
#include "n2k/t_ethbcast.h"
#include "n2k/u_nmea_adaptor.h"
#include "support/n2k_datagrams.h"
#include "support/n2k_doubles.h"

namespace {

// The last line of the text is the serial number that Listed takes as a separate argument. A ends
// in 60 and B in 67, so B is the larger.
const std::string kGpsA = "GW\nWYQ,GPS2000,Instance 0\n1011020060";
const std::string kGpsB = "GW\nWYQ,GPS2000,Instance 1\n1011020067";

// Takes the whole network path, so the sender's text inside the datagram decides which device a
// value belongs to.
void Feed(const std::vector<U8>& b) { T_ETHBCAST_eHandleDatagram(b.data(), static_cast<U32>(b.size())); }

// What the Ethernet task does when it lists a gateway GPS source.
void Listed(const std::string& text, U32 serial, U8 slot) {
  // The buffer is zero-filled and the copy brings no terminator of its own, so the text must stay
  // under 64 bytes. The device is added before the switch, so that the choice can already take it
  // into account.
  char buf[64] = {};
  std::memcpy(buf, text.data(), text.size());
  T_ETHBCAST_vAddGPSinfo(buf, serial, slot);
  T_ETHBCAST_vSwtichGPS();
}

// The length is bounded by the buffer, so a name that fills all 64 bytes without a terminator is
// still read within it.
std::string Chosen(void) {
  char name[64];
  T_ETHBCAST_vSelectedGpsName(name);
  return std::string(name, strnlen(name, 64));
}

// Keeps the order of posting, which lets a test match posts to its inputs by index.
std::vector<N2kPost> ToNmea(void) {
  std::vector<N2kPost> out;
  for (const N2kPost& p : N2K_TEST_Doubles().Posts()) {
    if (p.mbox == M_NMEA) out.push_back(p);
  }
  return out;
}

// Each device is first heard, which prompts the offer, and only then listed. A is already chosen
// and still sending when B is listed, so B's larger serial alone takes the choice over.
TEST(N2kGps, TwoDevicesTheLargerSerialChosenThenTheOtherWhenItFallsSilent) {
  N2K_TEST_vReset();
  Feed(N2K_TEST_Float(DI_POSITION_1, 25.7f, kGpsA));
  Listed(kGpsA, 1011020060, 0);
  Feed(N2K_TEST_Float(DI_POSITION_1, 25.8f, kGpsB));
  Listed(kGpsB, 1011020067, 1);
  const std::vector<N2kOffer> offers = N2K_TEST_Doubles().Offers();
  ASSERT_EQ(offers.size(), 2u);
  EXPECT_EQ(offers[1].name, kGpsB);
  EXPECT_EQ(offers[1].model, 255u);
  // The offer names the record that prompted it, and col4 counts the devices from 0: B, the
  // second, gets 1.
  EXPECT_EQ(offers[1].col3, static_cast<U32>(DI_POSITION_1));
  EXPECT_EQ(offers[1].col4, 1u);
  EXPECT_EQ(offers[1].uniqueId, 1u);
  EXPECT_EQ(offers[1].kind, 5u);
  EXPECT_TRUE(offers[1].greyed);
  EXPECT_EQ(T_ETHBCAST_u32GpsCount(), 2u);
  EXPECT_EQ(Chosen(), kGpsB);
  // The chosen device's position is the NMEA 2000 position; the other's only counts as a sign
  // of life.
  Feed(N2K_TEST_Float(DI_POSITION_1, 25.75f, kGpsB));
  Feed(N2K_TEST_Float(DI_POSITION_2, -80.25f, kGpsB));
  Feed(N2K_TEST_Float(DI_POSITION_1, 1.0f, kGpsA));
  float lat = 0, lon = 0;
  ASSERT_TRUE(T_ETHBCAST_bFetctNMEA2kPosition(&lat, &lon));
  EXPECT_FLOAT_EQ(lat, 25.75f);
  EXPECT_FLOAT_EQ(lon, -80.25f);
  // B silent: 5000 ms is not yet silence, 5001 ms is, on A's next position.
  N2K_TEST_vAdvance(5000);
  Feed(N2K_TEST_Float(DI_POSITION_1, 1.0f, kGpsA));
  EXPECT_EQ(Chosen(), kGpsB);
  N2K_TEST_vAdvance(1);
  Feed(N2K_TEST_Float(DI_POSITION_1, 1.0f, kGpsA));
  EXPECT_EQ(Chosen(), kGpsA);
  // The status list is read in place here, so its lock is held to the end of the test.
  std::lock_guard<std::mutex> g(N2K_TEST_Doubles().lock);
  ASSERT_EQ(N2K_TEST_Doubles().statuses.size(), 1u);
  // Just one status was reported: FALSE for slot 1, the slot B was listed with. The look at
  // exactly 5000 ms reported nothing.
  EXPECT_EQ(N2K_TEST_Doubles().statuses[0], std::make_pair(static_cast<BOOLEAN>(FALSE), static_cast<U8>(1)));
}

TEST(N2kGps, OfferedWhenTheNetworkIsThereAndAgainWhenTheListLostIt) {
  N2K_TEST_vReset();
  N2kRecorder& rec = N2K_TEST_Doubles();
  H_DATABASE_bUpdateValueBoolean(FCID("IERD"), FALSE, P_NORMAL);
  Feed(N2K_TEST_Float(DI_POSITION_1, 25.7f, kGpsA));
  EXPECT_TRUE(rec.Offers().empty());  // the Ethernet task has no network yet
  H_DATABASE_bUpdateValueBoolean(FCID("IERD"), TRUE, P_NORMAL);
  Feed(N2K_TEST_Float(DI_POSITION_1, 25.7f, kGpsA));
  ASSERT_EQ(rec.Offers().size(), 1u);
  EXPECT_EQ(rec.Offers()[0].col4, 0u);
  Listed(kGpsA, 1011020060, 0);
  // Still listed: looked for every 5 s, not offered again.
  N2K_TEST_vAdvance(5000);
  Feed(N2K_TEST_Float(DI_POSITION_1, 25.7f, kGpsA));
  EXPECT_EQ(rec.Offers().size(), 1u);
  // The Ethernet task's list lost it: offered again at the next look, the device kept once.
  rec.netListed.store(false);
  // Counted from the last look, which the feed after the 5000 ms advance made: 4999 ms is too
  // early, and one more makes the 5 s.
  N2K_TEST_vAdvance(4999);
  Feed(N2K_TEST_Float(DI_POSITION_1, 25.7f, kGpsA));
  EXPECT_EQ(rec.Offers().size(), 1u);
  N2K_TEST_vAdvance(1);
  Feed(N2K_TEST_Float(DI_POSITION_1, 25.7f, kGpsA));
  ASSERT_EQ(rec.Offers().size(), 2u);
  EXPECT_EQ(rec.Offers()[1].name, kGpsA);
  // The same serial listed a second time reuses its entry, so the count stays 1.
  Listed(kGpsA, 1011020060, 0);
  EXPECT_EQ(T_ETHBCAST_u32GpsCount(), 1u);
}

// Serials 1000 to 1009 fill the table and the eleventh, 1010, is dropped without displacing
// another. Once emptied, the selected index is 10, one past the last entry, which stands for no
// device.
TEST(N2kGps, ElevenDevicesTheTableHoldsTen) {
  N2K_TEST_vReset();
  for (U32 i = 0; i < 11; i++) {
    char buf[64] = {};
    std::snprintf(buf, sizeof buf, "GW\nWYQ,GPS2000,Instance %u\n%u", i, 1000 + i);
    T_ETHBCAST_vAddGPSinfo(buf, 1000 + i, static_cast<U8>(i));
  }
  EXPECT_EQ(T_ETHBCAST_u32GpsCount(), 10u);
  T_ETHBCAST_vRestoreDefault();
  EXPECT_EQ(T_ETHBCAST_u32GpsCount(), 0u);
  EXPECT_EQ(T_ETHBCAST_u32SelectedGps(), 10u);
}

TEST(N2kGps, ValuesOfTheChosenDeviceReachTheNmeaTask) {
  N2K_TEST_vReset();
  Feed(N2K_TEST_Float(DI_POSITION_1, 25.7f, kGpsA));
  Listed(kGpsA, 1011020060, 0);
  Feed(N2K_TEST_Float(DI_SPEED_OVER_GROUND_GPS_SPEED, 36.0f, kGpsA));
  Feed(N2K_TEST_Float(DI_SPEED_OVER_GROUND_GPS_SPEED, 36.0f, kGpsB));  // not chosen: not forwarded
  // Fix types 2, 19 and 8 become 3 and the others tried here become 1, the all-ones value
  // included. Neighbouring rows with equal results show that a repeated value is posted again.
  struct {
    U32 fix, igsm;
  } fixes[] = {{0, 1}, {9, 1}, {2, 3}, {19, 3}, {8, 3}, {21, 1}, {0xFFFFFFFF, 1}};
  for (const auto& f : fixes) Feed(N2K_TEST_Unsigned(DI_GPS_FIX_TYPE, f.fix, kGpsA));
  const std::vector<N2kPost> posts = ToNmea();
  // One speed and seven fixes make eight; a ninth would mean that B's speed got through.
  ASSERT_EQ(posts.size(), 1u + std::size(fixes));
  EXPECT_EQ(posts[0].fcid, FCID("ISOG"));
  EXPECT_EQ(posts[0].cmd, static_cast<U32>(CMD_ID_NMEA2K_MESSAGE));
  EXPECT_EQ(posts[0].priority, 3);
  EXPECT_EQ(posts[0].dtype, static_cast<U32>(D_FLOAT));
  float f;
  // The post carries the float as its bit pattern in an integer, so the bits are copied, not
  // converted. 36.0 arrives as 10.0, divided by 3.6 as from km/h to m/s.
  std::memcpy(&f, &posts[0].value, 4);
  EXPECT_FLOAT_EQ(f, 10.0f);
  for (size_t i = 0; i < std::size(fixes); i++) {
    EXPECT_EQ(posts[1 + i].fcid, FCID("IGSM"));
    EXPECT_EQ(posts[1 + i].value, fixes[i].igsm) << fixes[i].fix;
  }
}

// Packs a status word: bit 31 for used, bits 16 to 23 azimuth, bits 8 to 15 elevation. Used with
// azimuth 100 and elevation 10 gives 0x80640A00.
U32 Status(bool used, U8 azimuth, U8 elevation) {
  return (used ? 0x80000000u : 0) | static_cast<U32>(azimuth) << 16 | static_cast<U32>(elevation) << 8;
}

// Goes straight to the adaptor, past the datagrams and the choice of device. Signal strengths are
// passed as float bits in the same 32-bit word.
void Sat(U32 id, U32 value) { U_NMEA_Adaptor_vDataAdapt(FALSE, id, 0, &value, 30, nullptr); }

TEST(N2kGps, EightSatellitesTwoGsvTexts) {
  N2K_TEST_vReset();
  // Moves the clock beyond the 1500 ms rebuild interval before the first fetch.
  N2K_TEST_vAdvance(2000);
  U32 fix = 0, hdop = 0;
  U_NMEA_Adaptor_vDataAdapt(FALSE, DI_GPS_FIX_TYPE, 0, &fix, 30, nullptr);
  U_NMEA_Adaptor_vDataAdapt(FALSE, DI_HORIZONTAL_DILUTION_OF_PRECISION, 0, &hdop, 28, nullptr);
  for (U32 i = 0; i < 8; i++) {
    Sat(DI_GNSS_PRN_1_STATUS + i, Status(i < 4, static_cast<U8>(100 + i), static_cast<U8>(10 + i)));
    Sat(DI_GNSS_SNR_1 + i, N2K_TEST_FloatBits(40.0f + static_cast<float>(i)));
  }
  char gsa[100] = {}, gsv[5][100] = {};
  std::strcpy(gsv[2], "untouched");
  // Four satellites fit one GSV text, so eight need two and the other buffers are left alone.
  // Index 0 reads 01,10,100,40: number, elevation, azimuth, strength. Only the first four are
  // marked used, so GSA lists those and leaves eight of its twelve places empty.
  ASSERT_TRUE(U_NMEA_Adaptor_bFetchSatellites(gsa, gsv[0], gsv[1], gsv[2], gsv[3], gsv[4]));
  EXPECT_STREQ(gsv[0], "NMGSV,2,1,8,01,10,100,40,02,11,101,41,03,12,102,42,04,13,103,43,*55");
  EXPECT_STREQ(gsv[1], "NMGSV,2,2,8,05,14,104,44,06,15,105,45,07,16,106,46,08,17,107,47,*55");
  EXPECT_STREQ(gsv[2], "untouched");
  EXPECT_STREQ(gsa, "NMGSA,A,1,01,02,03,04,,,,,,,,,0.0,0.0,0.0*55");
  // Not rebuilt within 1500 ms.
  N2K_TEST_vAdvance(1499);
  EXPECT_FALSE(U_NMEA_Adaptor_bFetchSatellites(gsa, gsv[0], gsv[1], gsv[2], gsv[3], gsv[4]));
  // The refused fetch did not restart the interval: 1499 and 1 ms add up to the 1500.
  N2K_TEST_vAdvance(1);
  EXPECT_TRUE(U_NMEA_Adaptor_bFetchSatellites(gsa, gsv[0], gsv[1], gsv[2], gsv[3], gsv[4]));
  // Seen more than 5000 ms ago: gone.
  N2K_TEST_vAdvance(5000);
  EXPECT_FALSE(U_NMEA_Adaptor_bFetchSatellites(gsa, gsv[0], gsv[1], gsv[2], gsv[3], gsv[4]));
}

TEST(N2kGps, SatelliteNumbersAndUsedList) {
  N2K_TEST_vReset();
  N2K_TEST_vAdvance(2000);
  U32 hdop = N2K_TEST_FloatBits(1.25f);
  U_NMEA_Adaptor_vDataAdapt(FALSE, DI_HORIZONTAL_DILUTION_OF_PRECISION, 0, &hdop, 28, nullptr);
  U32 fix = 3;
  U_NMEA_Adaptor_vDataAdapt(FALSE, DI_GPS_FIX_TYPE, 0, &fix, 30, nullptr);
  // Numbers are the index plus one: 2, 5 and 17 become 03, 06 and 18.
  for (U32 index : {2u, 5u, 17u}) Sat(DI_GNSS_PRN_1_STATUS + index, Status(true, 1, 2));
  Sat(DI_WAAS_PRN_1_STATUS, Status(false, 200, 250));  // WAAS 1 is satellite 33
  Sat(DI_WAAS_SNR_1, N2K_TEST_FloatBits(300.0f));
  Sat(DI_GNSS_SNR_1 + 2, N2K_TEST_FloatBits(std::numeric_limits<float>::quiet_NaN()));  // no value
  char gsa[100] = {}, gsv[5][100] = {};
  ASSERT_TRUE(U_NMEA_Adaptor_bFetchSatellites(gsa, gsv[0], gsv[1], gsv[2], gsv[3], gsv[4]));
  EXPECT_EQ(std::string(gsa), "NMGSA,A,3,03,06,18,,,,,,,,,,0.0,1.2,0.0*55");
  // Limits apply to the text: elevation 250 is written as 90 and strength 300 as 99, while a
  // missing or NaN strength becomes 00. Satellite 33 is in view but not used, so GSA leaves it
  // out.
  EXPECT_EQ(std::string(gsv[0]), "NMGSV,1,1,4,03,02,001,00,06,02,001,00,18,02,001,00,33,90,200,99,*55");
  N2K_SATELLITE_VIEW view{};
  // The index counts from 0, so 32 is satellite 33. The table keeps elevation 250 as received and
  // holds the strength of 300 at 255, the most a byte takes.
  ASSERT_TRUE(U_NMEA_Adaptor_bSatellite(32, &view));
  EXPECT_EQ(view.u8SNR, 255);
  EXPECT_EQ(view.u8Elevation, 250);
  // The serial receiver withdrawn: every entry is cleared, the WAAS ones too.
  U_NMEA_Adaptor_vUnregisterToNMEA2kView(0);
  EXPECT_TRUE(U_NMEA_Adaptor_bNMEA2kGPSSelected());
  // Entries 2 and 32 held data; 63 never did, yet it can still be read.
  for (U32 i : {2u, 32u, 63u}) {
    ASSERT_TRUE(U_NMEA_Adaptor_bSatellite(i, &view));
    EXPECT_FALSE(view.bSearched) << i;
  }
  // Registering turns the selection off and withdrawing turns it on, the opposite of what the call
  // names suggest.
  U_NMEA_Adaptor_vRegisterToNMEA2kView(0, 0);
  EXPECT_FALSE(U_NMEA_Adaptor_bNMEA2kGPSSelected());
}

}  // namespace
