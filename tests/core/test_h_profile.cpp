// Setting profiles: the slot map of the storage items, loading, switching, saving and the
// menu translation.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/store/h_profile.h"
#include "core/service/l_mbox.h"
#include "support/service_fixture.h"

namespace {

// The mailbox in which the store's change notices for the chart items are collected.
constexpr MBOX BOX = M_DUMMY;

FOURCHARID s_id(const char* text) {
  return static_cast<FOURCHARID>(static_cast<U8>(text[0])) | static_cast<FOURCHARID>(static_cast<U8>(text[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(text[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(text[3])) << 24;
}

std::string s_text(FOURCHARID id) {
  // Four characters and the terminator. The result is copied into a std::string before this buffer
  // goes out of scope.
  char text[5];
  return H_DATABASE_pcIdText(id, text);
}

// The order is the slot order of a chart profile and the tests index into it: slot 8 is "SLAY" and
// slot 19 is "SNOS". Moving an id breaks the expected defaults and storage items.
const char* const s_chartIds[CHART_PROFILE_SETTINGS] = {"SNWD", "SNCM", "SCLG", "SCSS", "SCTC", "SNUP", "SAZM",
                                                       "SARS", "SLAY", "SCOR", "SUHD", "SDTM", "SCCP", "SCSN",
                                                       "SCDL", "SCMB", "SVOS", "SNGA", "SCSD", "SNOS"};

// Ids written to the store since the last call, in order.
std::vector<std::string> s_written(void) {
  std::vector<std::string> ids;
  // Receives until the mailbox is empty, so a call also serves to discard earlier notices. The id
  // is read before the message is given back to the mail memory.
  while (void* message = L_MBOX_Receive(BOX)) {
    ids.push_back(s_text(static_cast<MESSAGE_NEW_DATA*>(message)->FourCharId));
    H_MEMORY_vDumpMail(message);
  }
  return ids;
}

// Only the live chart items are registered with the mailbox. Writes to sonar items or to storage
// items such as "S101" therefore do not appear in s_written(), and an empty list says nothing
// about them.
class Profiles : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    H_PROFILE_vReset();
    s_written();
    for (const char* id : s_chartIds) H_DATABASE_bRegisterForDataWithConditions(s_id(id), BOX, FALSE, FALSE, TRUE);
  }
  void TearDown() override { s_written(); }
  // Hands out a copy taken at the time of the call, so a test has to fetch it again after changing
  // a profile.
  static CHART_PROFILE_TYPE chart(U32 p) {
    CHART_PROFILE_TYPE profile = {};
    EXPECT_TRUE(H_PROFILE_bGetChartProfile(p, &profile));
    return profile;
  }
  static SONAR_PROFILE_TYPE sonar(U32 p) {
    SONAR_PROFILE_TYPE profile = {};
    EXPECT_TRUE(H_PROFILE_bGetSonarProfile(p, &profile));
    return profile;
  }
};

// The first digit is the profile plus one. Chart slots run on as slot + 1, so slot 19 of profile 2
// is "S320". Sonar slots do not follow one formula: slots 0 to 3 start at 121, slots 4 and 5 sit
// at 158 and 159, slot 6 continues at 125, and 146 and 148 are left out.
TEST_F(Profiles, StorageItemsOfTheSlots) {
  struct Case {
    bool chart;
    U32 profile;
    U32 slot;
    const char* id;
  } cases[] = {
      {true, 0, 0, "S101"},  {true, 0, 8, "S109"},  {true, 0, 9, "S110"},  {true, 0, 19, "S120"}, {true, 2, 19, "S320"},
      {false, 0, 0, "S121"}, {false, 0, 3, "S124"}, {false, 0, 4, "S158"}, {false, 0, 5, "S159"}, {false, 0, 6, "S125"},
      {false, 0, 10, "S129"}, {false, 0, 11, "S130"}, {false, 0, 20, "S139"}, {false, 0, 21, "S140"},
      {false, 0, 26, "S145"}, {false, 0, 27, "S147"}, {false, 0, 28, "S149"}, {false, 0, 29, "S150"},
      {false, 0, 36, "S157"}, {false, 1, 4, "S258"}, {false, 2, 36, "S357"},
  };
  for (const Case& c : cases) {
    FOURCHARID id = c.chart ? H_PROFILE_u32ChartStorageId(c.profile, c.slot) : H_PROFILE_u32SonarStorageId(c.profile, c.slot);
    EXPECT_EQ(s_text(id), c.id) << c.profile << "/" << c.slot;
  }
  std::set<std::string> used;
  for (U32 s = 0; s < CHART_PROFILE_SETTINGS; s++) used.insert(s_text(H_PROFILE_u32ChartStorageId(0, s)));
  for (U32 s = 0; s < SONAR_PROFILE_SETTINGS; s++) used.insert(s_text(H_PROFILE_u32SonarStorageId(0, s)));
  // 20 chart and 37 sonar slots give 57 different ids. The range 101 to 159 has 59 numbers, less
  // the two unused ones. A smaller set would mean two slots share an item and overwrite each
  // other.
  EXPECT_EQ(used.size(), 57u);
  EXPECT_EQ(used.count("S146"), 0u);
  EXPECT_EQ(used.count("S148"), 0u);
  EXPECT_EQ(*used.begin(), "S101");
  EXPECT_EQ(*used.rbegin(), "S159");
  // A profile or slot past the end gives id 0 instead of the item of a neighbour.
  EXPECT_EQ(H_PROFILE_u32ChartStorageId(3, 0), 0u);
  EXPECT_EQ(H_PROFILE_u32SonarStorageId(0, 37), 0u);
}

TEST_F(Profiles, LoadingWithoutStorageItemsGivesThreeCopiesOfTheDefaults) {
  EXPECT_EQ(H_PROFILE_s32CurrentChartProfile(), -1);
  EXPECT_TRUE(H_PROFILE_bLoadChartProfile());  // "SUPC" missing: the first profile
  EXPECT_TRUE(H_PROFILE_bLoadSonarProfile());
  EXPECT_EQ(H_PROFILE_s32CurrentChartProfile(), 0);
  for (U32 p = 0; p < PROFILE_COUNT; p++) {
    CHART_PROFILE_TYPE c = chart(p);
    for (U32 s = 0; s < CHART_PROFILE_SETTINGS; s++) {
      EXPECT_EQ(s_text(c.Settings[s].fcid), s_chartIds[s]);
      // Two defaults are not zero: the layer mask in slot 8 has its bits all set, and "SNOS" in
      // slot 19 is 2.
      U64 expected = s == 8 ? 0xFFFFFFFFu : (s == 19 ? 2u : 0u);
      EXPECT_EQ(c.Settings[s].value.u64Raw, expected) << p << "/" << s;
    }
    SONAR_PROFILE_TYPE so = sonar(p);
    EXPECT_EQ(s_text(so.Settings[0].fcid), "YTVG");
    EXPECT_EQ(s_text(so.Settings[23].fcid), "SSSC");
    EXPECT_EQ(s_text(so.Settings[28].fcid), "SSSC");
    EXPECT_EQ(s_text(so.Settings[36].fcid), "SSBR");
    for (const FCID_DB_PAIR& pair : so.Settings) EXPECT_EQ(pair.value.u64Raw, 0u);
  }
  // Loading fills the profiles only. The live chart items are not written until a switch or a
  // restore.
  EXPECT_TRUE(s_written().empty());
}

TEST_F(Profiles, StorageItemsOverlayTheDefaults) {
  H_DATABASE_bUpdateValueU32(FCID("S220"), 5, P_NORMAL);  // profile 2's "SNOS"
  H_DATABASE_bUpdateValueU32(FCID("S358"), 7, P_NORMAL);  // profile 3's "YSMD"
  // "SUPC" and "SUPS" count profiles from 0 while the storage ids count from 1, so 1 selects the
  // profile stored under "S2xx" and 2 the one under "S3xx".
  H_DATABASE_bUpdateValueU32(FCID("SUPC"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SUPS"), 2, P_NORMAL);
  EXPECT_TRUE(H_PROFILE_bLoadChartProfile());
  EXPECT_TRUE(H_PROFILE_bLoadSonarProfile());
  EXPECT_EQ(H_PROFILE_s32CurrentChartProfile(), 1);
  EXPECT_EQ(H_PROFILE_s32CurrentSonarProfile(), 2);
  EXPECT_EQ(chart(0).Settings[19].value.u32Val, 2u);
  EXPECT_EQ(chart(1).Settings[19].value.u32Val, 5u);
  EXPECT_EQ(sonar(2).Settings[4].value.u32Val, 7u);
  EXPECT_EQ(sonar(1).Settings[4].value.u32Val, 0u);
}

TEST_F(Profiles, SwitchingWritesOnlyTheSlotsThatDiffer) {
  H_DATABASE_bUpdateValueU32(FCID("S220"), 5, P_NORMAL);
  // A running unit always holds the layer mask; a switch refreshes the layer items from it and
  // writes the mask only where it is missing.
  H_DATABASE_bUpdateValueU32(FCID("SLAY"), 0xFFFFFFFFu, P_NORMAL);
  ASSERT_TRUE(H_PROFILE_bLoadChartProfile());
  // Drops the notice caused by setting "SLAY", which would otherwise be counted as a write of the
  // switch.
  s_written();
  EXPECT_TRUE(H_PROFILE_bUpdateChartMenuSetting(0));  // already current
  EXPECT_EQ(s_written(), std::vector<std::string>{});
  EXPECT_TRUE(H_PROFILE_bUpdateChartMenuSetting(1));
  // Profiles 0 and 1 differ in slot 19 alone, 2 against 5. Most other chart items are missing from
  // the store and still are not written, so the comparison is between the two profiles and not
  // with the store.
  EXPECT_EQ(s_written(), (std::vector<std::string>{"SNOS"}));
  U32 v = 0;
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("SNOS"), &v, nullptr, nullptr));
  EXPECT_EQ(v, 5u);
  EXPECT_TRUE(H_DATABASE_bUpdateValueU32(FCID("SNOS"), 6, P_SELECTED_GPS_OVERRIDE));  // written at priority 2
  EXPECT_EQ(H_PROFILE_s32CurrentChartProfile(), 1);
  s_written();
  EXPECT_TRUE(H_PROFILE_bUpdateChartMenuSetting(2));
  EXPECT_EQ(s_written(), (std::vector<std::string>{"SNOS"}));
}

TEST_F(Profiles, ProfileNumbersOutsideTheThreeAreRefused) {
  EXPECT_FALSE(H_PROFILE_bUpdateChartMenuSetting(0));  // nothing loaded
  EXPECT_FALSE(H_PROFILE_bUpdateSonarMenuSetting(0));
  // 3 is the first number past the end. 0xFFFFFFFF would be -1 as a signed value, the same as the
  // mark for no profile loaded, and must not pass as a valid choice.
  H_DATABASE_bUpdateValueU32(FCID("SUPC"), 3, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SUPS"), 0xFFFFFFFF, P_NORMAL);
  EXPECT_FALSE(H_PROFILE_bLoadChartProfile());
  EXPECT_FALSE(H_PROFILE_bLoadSonarProfile());
  EXPECT_EQ(H_PROFILE_s32CurrentChartProfile(), -1);
  EXPECT_FALSE(H_PROFILE_bUpdateChartMenuSetting(1));
  EXPECT_FALSE(H_PROFILE_bSaveChartMenuSetting(MENU_OFFSET_SPEED, DB_VALUE_U32(1)));
  H_DATABASE_bUpdateValueU32(FCID("SUPC"), 2, P_NORMAL);
  ASSERT_TRUE(H_PROFILE_bLoadChartProfile());
  for (U32 n : {3u, 100u, 0xFFFFFFFFu}) EXPECT_FALSE(H_PROFILE_bUpdateChartMenuSetting(n)) << n;
  // A refused switch leaves the current profile where it was.
  EXPECT_EQ(H_PROFILE_s32CurrentChartProfile(), 2);
  EXPECT_TRUE(s_written().empty());
}

TEST_F(Profiles, MenuEntriesGoToTheFirstSlotOfTheirItem) {
  H_DATABASE_bUpdateValueU32(FCID("SUPS"), 1, P_NORMAL);
  ASSERT_TRUE(H_PROFILE_bLoadSonarProfile());
  ASSERT_TRUE(H_PROFILE_bLoadChartProfile());
  EXPECT_TRUE(H_PROFILE_bSaveSonarMenuSetting(MENU_SIDE_VIEW_SONAR_COLORS, DB_VALUE_U32(9)));
  SONAR_PROFILE_TYPE s = sonar(1);
  // "SSSC" fills slots 23 and 28. The menu path changes the first and leaves the second, and only
  // in the current profile, number 1.
  EXPECT_EQ(s.Settings[23].value.u32Val, 9u);
  EXPECT_EQ(s.Settings[27].value.u32Val, 0u);  // "SDSC": the second row is never reached
  EXPECT_EQ(s.Settings[28].value.u32Val, 0u);
  EXPECT_EQ(sonar(0).Settings[23].value.u32Val, 0u);
  EXPECT_TRUE(H_PROFILE_bSaveSonarMenuSetting(MENU_WATER_TYPE, DB_VALUE_U32(4)));
  EXPECT_EQ(sonar(1).Settings[5].value.u32Val, 4u);
  EXPECT_FALSE(H_PROFILE_bSaveSonarMenuSetting(MENU_MARK, DB_VALUE_U32(4)));
  EXPECT_TRUE(H_PROFILE_bSaveChartMenuSetting(MENU_OFFSET_SPEED, DB_VALUE_U32(8)));
  EXPECT_EQ(chart(0).Settings[19].value.u32Val, 8u);
  EXPECT_FALSE(H_PROFILE_bSaveChartMenuSetting(MENU_SONAR_COLORS, DB_VALUE_U32(8)));

  EXPECT_TRUE(H_PROFILE_bSaveSonarNonMenuSetting(FCID("SSWA"), DB_VALUE_U32(3)));
  EXPECT_TRUE(H_PROFILE_bSaveSonarNonMenuSetting(FCID("SDSC"), DB_VALUE_U32(6)));
  // An id without a slot still returns TRUE here, unlike an unknown menu entry above. The result
  // therefore does not show that a value was stored.
  EXPECT_TRUE(H_PROFILE_bSaveSonarNonMenuSetting(FCID("XXXX"), DB_VALUE_U32(1)));
  s = sonar(1);
  EXPECT_EQ(s.Settings[5].value.u32Val, 3u);
  EXPECT_EQ(s.Settings[27].value.u32Val, 6u);
  EXPECT_TRUE(H_PROFILE_bSaveChartNonMenuSetting(FCID("SLAY"), DB_VALUE_U32(0x55)));
  EXPECT_EQ(chart(0).Settings[8].value.u32Val, 0x55u);
  EXPECT_EQ(chart(0).Settings[4].value.u32Val, 0u);
}

TEST_F(Profiles, SavingWritesEverySlotOfAllThreeAtPriorityTwo) {
  ASSERT_TRUE(H_PROFILE_bLoadChartProfile());
  ASSERT_TRUE(H_PROFILE_bLoadSonarProfile());
  H_PROFILE_bSaveChartMenuSetting(MENU_LAT_LON_GRID, DB_VALUE_U32(1));
  EXPECT_TRUE(H_PROFILE_bSaveChartProfile());
  EXPECT_TRUE(H_PROFILE_bSaveSonarProfile());
  U32 v = 0;
  // "S103" is slot 2 of the first profile, the one changed above. "S320" and "S309" are untouched
  // defaults of the third profile, which shows that saving is not limited to the current or the
  // changed one.
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("S103"), &v, nullptr, nullptr));
  EXPECT_EQ(v, 1u);
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("S320"), &v, nullptr, nullptr));
  EXPECT_EQ(v, 2u);
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("S309"), &v, nullptr, nullptr));
  EXPECT_EQ(v, 0xFFFFFFFFu);
  for (const char* id : {"S157", "S258", "S347"}) EXPECT_TRUE(H_DATABASE_bFetch(s_id(id), nullptr, nullptr, nullptr)) << id;
  EXPECT_FALSE(H_DATABASE_bFetch(FCID("S146"), nullptr, nullptr, nullptr));
  EXPECT_TRUE(H_DATABASE_bUpdateValueU32(FCID("S103"), 0, P_SELECTED_GPS_OVERRIDE));
}

TEST_F(Profiles, DefaultsFromTheStoreRestoreAndReset) {
  H_DATABASE_bUpdateValueU32(FCID("SCLG"), 7, P_NORMAL);  // chart slot 2
  H_DATABASE_bUpdateValueU32(FCID("SNWD"), 3, P_NORMAL);  // navigation slot 0
  H_DATABASE_bUpdateValueU32(FCID("SCTC"), 4, P_NORMAL);  // chart-layer slot 4
  H_DATABASE_bUpdateValueU32(FCID("SSBR"), 6, P_NORMAL);  // sonar slot 36
  // Each of the four default functions takes over its own group of slots. After this call the 7
  // for slot 2 is a default, while the 3 for slot 0 waits for the navigation call.
  H_PROFILE_vSetChartDefaultValue();
  ASSERT_TRUE(H_PROFILE_bLoadChartProfile());
  EXPECT_EQ(chart(1).Settings[2].value.u32Val, 7u);
  EXPECT_EQ(chart(1).Settings[0].value.u32Val, 0u);  // not a chart slot
  H_PROFILE_vSetNavDefaultValue();
  H_PROFILE_vSetChartLayerDefaultValue();
  H_PROFILE_vSetSonarDefaultValue();
  // New defaults reach profiles that are already loaded only through a reset. The sonar reset
  // succeeds without a loaded profile, whereas the restore at the end needs a current one.
  EXPECT_TRUE(H_PROFILE_bResetChartMenuSetting());
  EXPECT_TRUE(H_PROFILE_bResetSonarMenuSetting());
  EXPECT_EQ(chart(2).Settings[0].value.u32Val, 3u);
  EXPECT_EQ(chart(2).Settings[4].value.u32Val, 4u);
  EXPECT_EQ(chart(2).Settings[8].value.u32Val, 0xFFFFFFFFu);  // "SLAY" missing: the default stays
  EXPECT_EQ(sonar(0).Settings[36].value.u32Val, 6u);

  // Restore writes the slots of the current profile that differ from the defaults.
  s_written();
  EXPECT_TRUE(H_PROFILE_bRestoreChartMenuSetting());
  EXPECT_TRUE(s_written().empty());
  // Makes slot 15 differ from its default of 0, so the restore has exactly one item to write. The
  // restore before it had none and still returned TRUE.
  H_PROFILE_bSaveChartMenuSetting(MENU_MAP_BORDERS, DB_VALUE_U32(1));
  EXPECT_TRUE(H_PROFILE_bRestoreChartMenuSetting());
  EXPECT_EQ(s_written(), (std::vector<std::string>{"SCMB"}));
  EXPECT_FALSE(H_PROFILE_bRestoreSonarMenuSetting());  // no sonar profile loaded
}

}  // namespace
