// The source lists: categories, "None", the first and second engine, instance-free keys of the
// other categories, the list bound, the silence watch and the gateway's liveness.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "n2k/n2k_data_mgr.h"
#include "n2k/nmea2k_source.h"
#include "support/n2k_datagrams.h"
#include "support/n2k_doubles.h"
#include "ui/alarm/t_alarm.h"

namespace {

// Checks how source texts become a list per category, a selection per instance, and the loss and
// liveness flags. Src builds a text from model, instance and serial; Save hands it over as a
// zero-filled 64-byte buffer and gives back the instance and position, which some tests pass on to
// NMEA2kSource_bUpdateData. Texts reads a list back, newest entry first and "None" last. Lists,
// selections and clock are shared state, so the tests that touch them call N2K_TEST_vReset first.
std::string Src(const char* model, int instance, const char* serial) {
  return std::string("GW\nWYQ,") + model + ",Instance " + std::to_string(instance) + "\n" + serial;
}

// Returns the instance the source is selected for, or 0 when it is not selected or was refused.
// The start values 0xFF and 0xFFFFFFFF are no valid answers, so a call that writes nothing shows
// up.
U8 Save(U32 id, const std::string& text, U32* pIndex = nullptr, BOOLEAN* pNew = nullptr) {
  U32 index = 0xFFFFFFFF;
  U8 instance = 0xFF;
  char buf[64] = {};
  std::memcpy(buf, text.data(), text.size() < 63 ? text.size() : 63);
  const BOOLEAN bNew = NMEA2kSource_bSaveSource(id, buf, &index, &instance);
  if (pIndex != nullptr) *pIndex = index;
  if (pNew != nullptr) *pNew = bNew;
  return instance;
}

// The view tick's check at time t (the value store reads the same clock).
BOOLEAN Lost(U32 category, U8 instance, U32 t) {
  N2K_TEST_vSetNow(t);
  return NMEA2kSource_bIsSourceLost(category, instance, t);
}

std::vector<std::string> Texts(U32 category) {
  // Room for 64 texts of 64 bytes, the most a list holds; strnlen keeps a text that fills its slot
  // from running into the next.
  char buf[64 * 64] = {};
  const U32 n = NMEA2kSource_u32GetSourceCount(category);
  NMEA2kSource_u32GetSourceInfo(category, 1, buf, 64);
  std::vector<std::string> out;
  for (U32 i = 0; i < n && i < 64; i++) out.emplace_back(buf + i * 64, strnlen(buf + i * 64, 64));
  return out;
}

// An id of the second engine such as 43 has no category of its own; bIsForInstance2 picks it out
// instead. At the upper edge 332 is still GPS and 333 has no category.
TEST(N2kSources, CategoriesOfDataIds) {
  struct {
    U32 id, category;
  } cases[] = {{2, e_NMEA2kSourceGPS},     {129, e_NMEA2kSourceGPS},       {202, e_NMEA2kSourceGPS},
               {332, e_NMEA2kSourceGPS},   {42, e_NMEA2kSourceEngine},     {60, e_NMEA2kSourceEngine},
               {201, e_NMEA2kSourceEngine}, {46, e_NMEA2kSourceTank},      {79, e_NMEA2kSourceTank},
               {1, e_NMEA2kSourceSpeed},   {12, e_NMEA2kSourceDepth},      {10, e_NMEA2kSourceMAX},
               {133, e_NMEA2kSourceAttitude}, {131, e_NMEA2kSourceHeading}, {159, e_NMEA2kSourceTempAir},
               {154, e_NMEA2kSourceTempWater}, {160, e_NMEA2kSourceHumidity}, {158, e_NMEA2kSourcePressure},
               {170, e_NMEA2kSourceWind},  {140, e_NMEA2kSourceMAX},       {43, e_NMEA2kSourceMAX},
               {333, e_NMEA2kSourceMAX}};
  for (const auto& c : cases) EXPECT_EQ(u32GetSourceType(c.id), c.category) << c.id;
  EXPECT_TRUE(bIsForInstance2(43));
  EXPECT_TRUE(bIsForInstance2(179));
  EXPECT_FALSE(bIsForInstance2(42));
}

TEST(N2kSources, NoneOnlyAfterInit) {
  N2K_TEST_vReset();
  // The categories up to e_NMEA2kSourceWind start with the "None" entry; GPS and satellite lie
  // outside that range and start with nothing, hence their counts of 0 below.
  for (U32 c = 0; c <= e_NMEA2kSourceWind; c++) EXPECT_EQ(Texts(c), std::vector<std::string>{"WYQ\nNone"}) << c;
  EXPECT_EQ(NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceGPS), 0u);
  EXPECT_EQ(NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceSatellite), 0u);
  EXPECT_EQ(NMEA2kSource_u32GetEngineCount(), 0u);
  U32 index = 77;
  EXPECT_FALSE(NMEA2kSource_bGetCurSelectedSource(DI_ENGINE0_RPM, &index));
  EXPECT_EQ(NMEA2kSource_u32GetSourceIndex(e_NMEA2kSourceEngine, 1), 1u);  // none selected: the length
  EXPECT_EQ(NMEA2kSource_u32GetSourceInfo(e_NMEA2kSourceEngine, 1, nullptr, 0), 255u);
}

// New texts go in at position 0 and push the others down, so selected positions shift: after the
// third engine the list is third, b, a, "None", with a at 2 and b at 1. The selection has to
// follow the text, not the number.
TEST(N2kSources, FirstAndSecondEngine) {
  N2K_TEST_vReset();
  const std::string a = Src("ENG2000", 0, "1011020067"), b = Src("ENG2000", 1, "1011020067");
  U32 index = 9;
  BOOLEAN bNew = FALSE;
  EXPECT_EQ(Save(DI_ENGINE0_RPM, a, &index, &bNew), 1);  // instance 1
  EXPECT_TRUE(bNew);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(Save(DI_ENGINE0_OIL_PRESSURE, b, &index, &bNew), 2);  // a second text: instance 2
  EXPECT_TRUE(bNew);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(Texts(e_NMEA2kSourceEngine), (std::vector<std::string>{b, a, "WYQ\nNone"}));
  EXPECT_EQ(Save(DI_ENGINE0_RPM, a, &index, &bNew), 1);  // heard again: moved to position 1
  EXPECT_FALSE(bNew);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(Save(DI_ENGINE0_RPM, Src("ENG2000", 2, "1"), &index), 0);  // a third: not selected
  EXPECT_EQ(NMEA2kSource_u32GetEngineCount(), 3u);
  U32 sel = 0;
  ASSERT_TRUE(NMEA2kSource_bGetCurSelectedSource(DI_ENGINE0_RPM, &sel));
  EXPECT_EQ(sel, 2u);
  ASSERT_TRUE(NMEA2kSource_bGetCurSelectedSource(DI_ENGINE1_RPM, &sel));  // instance 2 of 42
  EXPECT_EQ(sel, 1u);
}

// Both depth texts lose their instance part, so the second save finds the first one's entry. For
// engines the instance is what tells two motors of one serial apart.
TEST(N2kSources, DepthKeysDropTheInstanceEngineKeysKeepIt) {
  N2K_TEST_vReset();
  BOOLEAN bNew = FALSE;
  Save(DI_DEPTH, Src("DEP2000", 0, "1011020060"), nullptr, &bNew);
  EXPECT_TRUE(bNew);
  Save(DI_DEPTH_BELOW_TRANSDUCER, Src("DEP2000", 1, "1011020060"), nullptr, &bNew);
  EXPECT_FALSE(bNew);
  EXPECT_EQ(Texts(e_NMEA2kSourceDepth), (std::vector<std::string>{"GW\nWYQ,DEP2000\n1011020060", "WYQ\nNone"}));
  Save(DI_ENGINE0_RPM, Src("ENG2000", 0, "1011020060"));
  Save(DI_ENGINE0_RPM, Src("ENG2000", 1, "1011020060"), nullptr, &bNew);
  EXPECT_TRUE(bNew);
  EXPECT_EQ(NMEA2kSource_u32GetEngineCount(), 2u);
}

TEST(N2kSources, NoCategoryNothingListed) {
  N2K_TEST_vReset();
  EXPECT_EQ(Save(DI_DSC, Src("DSC2000", 0, "1")), 0);
  EXPECT_EQ(Save(DI_MAX, Src("GW2000", 0, "1")), 0);  // 333 with another value than the heartbeat's
  // At most 1, because an untouched category holds either "None" alone or, like GPS, nothing at
  // all.
  for (U32 c = 0; c < e_NMEA2kSourceMAX; c++) EXPECT_LE(NMEA2kSource_u32GetSourceCount(c), 1u) << c;
  char none[64] = {};
  EXPECT_FALSE(NMEA2kSource_bSaveSource(DI_DEPTH, nullptr, nullptr, nullptr));
  EXPECT_FALSE(NMEA2kSource_bSaveSource(DI_DSC, none, nullptr, nullptr));
}

TEST(N2kSources, ListHoldsSixtyFourEntriesNoneIncluded) {
  N2K_TEST_vReset();
  Save(DI_DEPTH, Src("DEP2000", 0, "1000"));  // selected for instance 1
  // 62 more texts, serials 1001 to 1062: with 1000 and "None" that makes 64 entries.
  for (int i = 1; i < 63; i++) {
    BOOLEAN bNew = FALSE;
    Save(DI_DEPTH, Src("DEP2000", 0, std::to_string(1000 + i).c_str()), nullptr, &bNew);
    ASSERT_TRUE(bNew) << i;
  }
  EXPECT_EQ(NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceDepth), 64u);
  // The 65th is refused: not listed, its records not stored.
  U32 index = 0;
  BOOLEAN bNew = TRUE;
  const U8 refused = Save(DI_DEPTH, Src("DEP2000", 0, "2000"), &index, &bNew);
  EXPECT_EQ(refused, 0);
  EXPECT_FALSE(bNew);
  // Instance 0 marks the refused source, and with it the update stores nothing, so 9.0 cannot take
  // the place of the selected depth.
  EXPECT_FALSE(NMEA2kSource_bUpdateData(index, refused, DI_DEPTH, 28, N2K_TEST_FloatBits(9.0f)));
  EXPECT_EQ(NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceDepth), 64u);
  // The selected depth, now at position 62, is still stored and read.
  const U8 inst = Save(DI_DEPTH, Src("DEP2000", 0, "1000"), &index);
  EXPECT_EQ(inst, 1);
  // The 62 newer entries take positions 0 to 61, and "None" follows at 63.
  EXPECT_EQ(index, 62u);
  ASSERT_TRUE(NMEA2kSource_bUpdateData(index, inst, DI_DEPTH, 28, N2K_TEST_FloatBits(4.0f)));
  EXPECT_FLOAT_EQ(N2K_TEST_fValue(DI_DEPTH), 4.0f);
  // A caller's buffer of 8 texts gets 8 and nothing beyond.
  char small[8 * 64 + 64];
  // The extra 64 bytes are a guard: the first of them, at offset 512, must still hold 0x5A after 8
  // texts are written.
  std::memset(small, 0x5A, sizeof small);
  NMEA2kSource_u32GetSourceInfo(e_NMEA2kSourceDepth, 1, small, 8);
  EXPECT_EQ(static_cast<U8>(small[8 * 64]), 0x5A);
  // Serial 1062 is at position 0, so position 7 holds 1062 - 7 = 1055.
  EXPECT_EQ(std::string(small + 7 * 64), "GW\nWYQ,DEP2000\n1055");
}

TEST(N2kSources, SelectionMovesAndRefusesOutOfRange) {
  N2K_TEST_vReset();
  Save(DI_SPEED_THROUGH_WATER, Src("SPD2000", 0, "1"));
  Save(DI_SPEED_THROUGH_WATER, Src("SPD2000", 0, "2"));
  // The list is serial 2, serial 1, "None", so positions 0 to 2 exist and 3 is refused, as is
  // category 13.
  EXPECT_FALSE(NMEA2kSource_bSetSelectedSource(13, 1, 0));
  EXPECT_FALSE(NMEA2kSource_bSetSelectedSource(e_NMEA2kSourceSpeed, 1, 3));
  ASSERT_TRUE(NMEA2kSource_bSetSelectedSource(e_NMEA2kSourceSpeed, 1, 0));
  EXPECT_EQ(NMEA2kSource_u32GetSourceIndex(e_NMEA2kSourceSpeed, 1), 0u);
  ASSERT_TRUE(NMEA2kSource_bSetSelectedSource(e_NMEA2kSourceSpeed, 1, 2));  // "None": off
  EXPECT_EQ(NMEA2kSource_u32GetSourceInfo(e_NMEA2kSourceSpeed, 1, nullptr, 0), 2u);
  EXPECT_TRUE(std::isnan(N2K_TEST_fValue(DI_SPEED_THROUGH_WATER)));
  // Two minutes of silence would be a loss for a selected source; with "None" selected there is
  // nothing to watch.
  N2K_TEST_vAdvance(120000);
  EXPECT_FALSE(NMEA2kSource_bIsSourceLost(e_NMEA2kSourceSpeed, 1, N2K_TEST_u32Now()));
}

TEST(N2kSources, SilentSourceReportedLostOnceAndClearedWhenBack) {
  N2K_TEST_vReset();
  N2kRecorder& rec = N2K_TEST_Doubles();
  U32 index = 0;
  const U8 inst = Save(DI_DEPTH, Src("DEP2000", 0, "1"), &index);
  NMEA2kSource_bUpdateData(index, inst, DI_DEPTH, 28, N2K_TEST_FloatBits(3.0f));
  const U32 heard = N2K_TEST_u32Now();
  EXPECT_FALSE(Lost(e_NMEA2kSourceDepth, 1, heard + 60000));
  EXPECT_TRUE(Lost(e_NMEA2kSourceDepth, 1, heard + 61000));
  // TRUE comes once for a loss: later checks stay FALSE although the source is still silent, so
  // the caller sees one event and not one per tick.
  EXPECT_FALSE(Lost(e_NMEA2kSourceDepth, 1, heard + 62000));
  EXPECT_FALSE(Lost(e_NMEA2kSourceDepth, 1, heard + 90000));
  // Heard again: the next check within 10 s clears the alarm once.
  N2K_TEST_vSetNow(heard + 100000);
  // Saving the text alone counts as hearing the source; no value has to come with it.
  Save(DI_DEPTH, Src("DEP2000", 0, "1"));
  EXPECT_FALSE(Lost(e_NMEA2kSourceDepth, 1, heard + 105000));
  EXPECT_FALSE(Lost(e_NMEA2kSourceDepth, 1, heard + 106000));
  std::vector<N2kPost> clears;
  for (const N2kPost& p : rec.Posts()) {
    if (p.cmd == CMD_ID_CLEAR_ALARM) clears.push_back(p);
  }
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].mbox, M_ALARM);
  EXPECT_EQ(clears[0].alarm, static_cast<U32>(DATASOURCE_ALARM_DEPTH));
  EXPECT_EQ(clears[0].priority, 2);
  // Lost again after another minute of silence.
  EXPECT_TRUE(Lost(e_NMEA2kSourceDepth, 1, heard + 161000));
}

TEST(N2kSources, SecondEngineUsesItsOwnSlotAndAlarm) {
  N2K_TEST_vReset();
  Save(DI_ENGINE0_RPM, Src("ENG2000", 0, "1"));
  Save(DI_ENGINE0_RPM, Src("ENG2000", 1, "1"));
  const U32 t = N2K_TEST_u32Now();
  // Neither engine is heard after t. Reporting instance 2 must not use up the report of instance
  // 1, and instance 0, which means not selected, is not reported.
  EXPECT_TRUE(Lost(e_NMEA2kSourceEngine, 2, t + 61000));
  EXPECT_TRUE(Lost(e_NMEA2kSourceEngine, 1, t + 61000));  // a slot of its own
  EXPECT_FALSE(Lost(e_NMEA2kSourceEngine, 0, t + 61000));
}

TEST(N2kSources, HeartbeatAndDataLiveness) {
  N2K_TEST_vReset();
  const char text[64] = "GW\nWYQ,GW2000,Instance 0\n1011020099";
  EXPECT_FALSE(NMEA2kSource_bCheckNMEA2KGateway(DI_MAX, 0x12345678, text));
  // DI_MAX with the value 0xaa55a55a is the heartbeat; the same id and text with 0x12345678 is
  // not.
  EXPECT_TRUE(NMEA2kSource_bCheckNMEA2KGateway(DI_MAX, 0xaa55a55a, text));
  EXPECT_TRUE(NMEA2kSource_bIsNMEA2kGatewayConnected());
  const U32 t = N2K_TEST_u32Now();
  // A time records data as heard then, while 0 records nothing and just checks the age: both flags
  // hold at 5000 ms and fall at 5001 ms.
  NMEA2kSource_bDataRefresh(t);
  EXPECT_TRUE(NMEA2kSource_bIsSourceValid());
  N2K_TEST_vSetNow(t + 5000);
  NMEA2kSource_bDataRefresh(0);
  EXPECT_TRUE(NMEA2kSource_bIsSourceValid());
  EXPECT_TRUE(NMEA2kSource_bIsNMEA2kGatewayConnected());
  N2K_TEST_vSetNow(t + 5001);
  NMEA2kSource_bDataRefresh(0);
  EXPECT_FALSE(NMEA2kSource_bIsSourceValid());
  EXPECT_FALSE(NMEA2kSource_bIsNMEA2kGatewayConnected());
}

TEST(N2kSources, FirstRecordWritesSnid) {
  N2K_TEST_vReset();
  // Set to 0 first so that the 1 read below must come from the save. DI_DSC has no category, so
  // the item is written even for a record that is not listed.
  H_DATABASE_bUpdateValueU32(FCID("SNID"), 0, P_NORMAL);
  Save(DI_DSC, "x");
  U32 snid = 0;
  BOOLEAN bValid = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SNID"), &snid, &bValid, nullptr));
  EXPECT_EQ(snid, 1u);
}

}  // namespace
