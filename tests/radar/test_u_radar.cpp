// The radar's tables and conversions, the simulation choice and the unit-internal copy of a
// setting change, against values written out by hand.
#include <gtest/gtest.h>

#include <cstring>

#include "core/service/h_memory.h"
#include "core/store/h_database.h"
#include "radar/radar_msgs.h"
#include "radar/u_radar.h"
#include "radar/u_radar_server.h"
#include "support/service_fixture.h"

namespace {

// Checks the radar unit's lookups by model and range index, the choice of simulation, the address
// texts and the byte layout of a setting change. The service set-up runs once, before the suite's
// first test, so the tests share one service state. The simulation and address tests therefore
// store the values they depend on just before the calls that read them.
class URadar : public testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
};

TEST_F(URadar, IndexToRangeByFamily) {
  // An index past the end gives the family's last entry: 17 for model 6 yields entry 16, 48 NM,
  // and 16 for model 83 yields entry 15, 24 NM. Models 0 and 99 yield 0.125 despite their nonzero
  // indexes.
  struct {
    U8 model;
    U32 idx;
    float nm;
  } cases[] = {
      {83, 0, 0.0625f}, {83, 15, 24.0f}, {6, 16, 48.0f},  {6, 0, 0.125f},  {10, 13, 24.0f}, {14, 15, 36.0f},
      {0, 3, 0.125f},   {99, 7, 0.125f}, {6, 17, 48.0f},  {83, 16, 24.0f}, {6, 0xFFFFFFFF, 48.0f},
  };
  // The unary plus promotes the U8 model to int, so a failure prints 83 and not the character S.
  for (const auto& c : cases) EXPECT_EQ(U_RADAR_fConvertIdxToRange(c.model, c.idx), c.nm) << +c.model << " " << c.idx;
}

TEST_F(URadar, TablesAsWrittenOut) {
  const float pulse[] = {0.125f, 0.25f, 0.5f, 0.75f, 1, 1.5f, 2, 3, 4, 6, 8, 12, 16, 24, 32, 36, 48};
  const float chirp[] = {0.0625f, 0.125f, 0.25f, 0.375f, 0.5f, 0.75f, 1, 1.5f, 2, 3, 4, 6, 8, 12, 16, 24};
  const U8 rings[] = {2, 2, 2, 3, 4, 6, 8, 6, 8, 6, 8, 6, 8, 6, 8, 6, 8};
  const U8 chirpRings[] = {1, 1, 4, 2, 4, 3, 4, 6, 4, 6, 4, 6, 4, 6, 4, 6};
  EXPECT_EQ(0, std::memcmp(pulse, s_RadarRangeInNMTable, sizeof pulse));
  EXPECT_EQ(0, std::memcmp(chirp, s_RadarRangeInNMTable_Chirp, sizeof chirp));
  EXPECT_EQ(0, std::memcmp(rings, s_au8NumberOfRangeRings, sizeof rings));
  EXPECT_EQ(0, std::memcmp(chirpRings, s_au8NumberOfRangeRings_Chirp, sizeof chirpRings));
  EXPECT_EQ(U_RADAR_u8RangeRings(6, 3), 3);
  EXPECT_EQ(U_RADAR_u8RangeRings(83, 0), 1);
  EXPECT_EQ(U_RADAR_u8RangeRings(0, 3), 0);
}

TEST_F(URadar, ModelsTheirLimitsAndFamilies) {
  EXPECT_EQ(U_RADAR_u32MaxOperationalRange(6), 13u);
  EXPECT_EQ(U_RADAR_u32MaxOperationalRange(10), 16u);
  EXPECT_EQ(U_RADAR_u32MaxOperationalRange(14), 15u);
  EXPECT_EQ(U_RADAR_u32MaxOperationalRange(99), 13u);
  EXPECT_EQ(U_RADAR_u32MaxOperationalRange(12), 13u);
  // The limits above are indexes and these are counts, so model 10 has limit 16 but 17 ranges.
  EXPECT_EQ(U_RADAR_u32OfferedRanges(10), 17u);
  EXPECT_EQ(U_RADAR_u32OfferedRanges(14), 16u);
  EXPECT_EQ(U_RADAR_u32OfferedRanges(6), 14u);
  EXPECT_EQ(U_RADAR_u32OfferedRanges(83), 16u);
  EXPECT_EQ(U_RADAR_u32OfferedRanges(0), 0u);
  for (U32 m : {6u, 10u, 14u}) EXPECT_TRUE(U_RADAR_SERVER_bIsPulsaRadar(m)) << m;
  for (U32 m : {0u, 7u, 83u}) EXPECT_FALSE(U_RADAR_SERVER_bIsPulsaRadar(m)) << m;
  EXPECT_TRUE(U_RADAR_SERVER_CHIRP_bIsQuantumRadar(83));
  EXPECT_FALSE(U_RADAR_SERVER_CHIRP_bIsQuantumRadar(6));
  EXPECT_FALSE(U_RADAR_SERVER_CHIRP_bIsQuantumRadar(0));
}

TEST_F(URadar, SimulationFollowsTheHeadUnitModel) {
  struct {
    U32 smdl;
    bool pulse;
  } cases[] = {{483, true}, {477, true}, {542, true}, {494, true}, {481, false}, {543, false}, {0, false}};
  for (const auto& c : cases) {
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), c.smdl, 2);
    EXPECT_EQ(U_RADAR_bUsePulsaSimulation() != 0, c.pulse) << c.smdl;
    // Exactly one of the two simulations must apply to each model, 0 included.
    EXPECT_EQ(U_RADAR_bUseQuantumSimulation() != 0, !c.pulse) << c.smdl;
  }
}

TEST_F(URadar, AddressesOfAModelOfNeitherFamilyAreEmpty) {
  char ip[16], mac[18];
  // Filling both buffers first shows that a refusal clears them whole, not just their first byte.
  std::memset(ip, 'x', sizeof ip);
  std::memset(mac, 'x', sizeof mac);
  EXPECT_FALSE(U_RADAR_bRadarIpAndMacAddress(0, ip, mac));
  for (char c : ip) EXPECT_EQ(c, '\0');
  for (char c : mac) EXPECT_EQ(c, '\0');

  const U8 au8Mac[6] = {0x00, 0x1A, 0xBC, 0x0d, 0xEF, 0x99};
  U_RADAR_SERVER_vUpdateMacAddress(au8Mac);
  U_RADAR_SERVER_vUpdateIpAddress(0xC0A8010Au);
  EXPECT_TRUE(U_RADAR_bRadarIpAndMacAddress(6, ip, mac));
  EXPECT_STREQ(ip, "192.168.1.10");
  EXPECT_STREQ(mac, "00:1a:bc:0d:ef:99");
}

TEST_F(URadar, SixteenByteCopyOfASettingChange) {
  RADAR_SETTING_CHANGE in = {CMD_ID_RADAR_SETTING_CHANGE, FCID("CRRG"), 0x3E000000u, TRUE};
  void* pv = nullptr;
  U32 len = 0;
  U_RADAR_vSerializeSettingMessage(&in, &pv, &len);
  ASSERT_EQ(len, 16u);
  // Four fields of four bytes each, low byte first, so TRUE becomes 01 00 00 00.
  const U8 hand[16] = {0x8A, 0, 0, 0, 'C', 'R', 'R', 'G', 0x00, 0x00, 0x00, 0x3E, 0x01, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(pv, hand, 16));
  RADAR_SETTING_CHANGE out = {};
  // The parameter is a void**, yet it takes the buffer's own address, hence the cast; with &pv the
  // pointer's bytes would be read as the message.
  U_RADAR_vDeSerializeSettingMessage(&out, static_cast<void**>(pv));
  EXPECT_EQ(out.Cmd, CMD_ID_RADAR_SETTING_CHANGE);
  EXPECT_EQ(out.FourCharId, FCID("CRRG"));
  EXPECT_EQ(out.dbValue, 0x3E000000u);
  EXPECT_EQ(out.bValid, TRUE);
  // The serializer's buffer is the caller's to release.
  H_MEMORY_vFree(pv);
}

}  // namespace
