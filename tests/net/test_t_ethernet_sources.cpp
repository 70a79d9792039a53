// The network data-source lists: order, merging, greying, selection and the items that save
// it, gateway GPS entries, the bound of a list, the first-boot wait (with the Ethernet task's
// own timer) and the restore of saved selections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_timer.h"
#include "net/t_ethernet.h"
#include "net/t_ethernet_sources.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"

namespace {

// The ids used here fit in 24 bits, which leaves the upper byte free: tests set bit 24 for a
// variant of the same unit, and the temperature lists put their index in bits 31-30.
constexpr U32 OWN = 0x5710E1;  // this unit's MAC tail ("HELM")
constexpr U32 BOW = 0x000B0B;
constexpr U32 AFT = 0x000AF7;
// Time moves only when a test changes this value, so waits are checked without sleeping. SetUp
// puts it back to 50000.
U32 s_now = 50000;
U32 s_clock(void) { return s_now; }

// The result of the fetch is dropped, so v starts at a value that no test expects. Use s_has to
// ask whether the item exists at all.
U32 s_u32(const char* id, U32 missing = 0xDEADBEEF) {
  U32 v = missing;
  H_DATABASE_bFetchU32(ETH_FCID(id), &v, nullptr, nullptr);
  return v;
}
bool s_has(const char* id) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(ETH_FCID(id), &v, nullptr, nullptr);
}

// Gives order, greying and selection as one comparable list. The greyed mark comes before the
// selected one, so an entry with both reads "BOW g s".
std::vector<std::string> s_names(U32 tab) {
  std::vector<std::string> out;
  for (NETSOURCE_ITEM* e = T_ETHERNET_pList(tab)->pHeadItem; e != nullptr; e = e->pNextItem) {
    out.push_back(std::string(e->sourceName) + (e->bGrayed ? " g" : "") + (e->bSelected ? " s" : ""));
  }
  return out;
}
// Counts from 0 and gives nullptr when the list is shorter. The result is the live list entry, not
// a copy, so fetch it again after the lists have been emptied.
NETSOURCE_ITEM* s_at(U32 tab, size_t i) {
  NETSOURCE_ITEM* e = T_ETHERNET_pList(tab)->pHeadItem;
  while (e != nullptr && i-- > 0) e = e->pNextItem;
  return e;
}

// Model 94 and the text "Model A" are fixed here. The transducer ends up in eCol3Val and the beams
// in the item S4NS once the entry is selected.
void s_add2D(const char* name, U32 id, U32 transducer = 20, BOOLEAN greyed = FALSE, U32 beams = 0x1) {
  T_ETHERNET_vAddNetSource(name, 94, transducer, beams, id, SONAR_SOURCE_2D, greyed, FALSE, "Model A");
}

class Sources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    HOSTFS_vInit();
  }
  void SetUp() override {
    // Must come before the updates below, because it drops the stored items; some tests call it
    // again for just that effect.
    H_DATABASE_vInit();
    T_ETHERNET_vSetSourceClock(s_clock);
    s_now = 50000;
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), OWN, P_NORMAL);
    // Four characters per item, the first in the highest byte: 0x48 'H', 0x45 'E', 0x4C 'L', 0x4D
    // 'M'. The zeros in SUN1 and SUN2 end the name.
    H_DATABASE_bUpdateValueU32(FCID("SUN0"), 0x48454C4D, P_NORMAL);  // "HELM"
    H_DATABASE_bUpdateValueU32(FCID("SUN1"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SUN2"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), 494, P_NORMAL);
    // Saved selections exist, so nothing is selected by itself.
    for (const char* id : {"SN2D", "SNDI", "SNSI", "S360", "SNGP", "SNT1", "SNT2", "SNT3", "SNT4"}) {
      // No source in these tests has this id, so an arriving entry can't be taken for the saved
      // choice.
      H_DATABASE_bUpdateValueU32(ETH_FCID(id), 0x123456, P_NORMAL);
    }
    T_ETHERNET_vInitTabTable();
    // Selecting a source writes its model text below this path. A file left by an earlier test
    // could otherwise be read by a later one.
    TEST_RemoveBoardPath("/usr/tolvin/networkTab");
  }
  // The lists, the first-boot wait and the clock hook are not members of the fixture and would
  // outlive it, so each is reset for the next test.
  void TearDown() override {
    T_ETHERNET_vRemoveAllNetSources();
    T_ETHERNET_vFirstBootStop();
    T_ETHERNET_vSetSourceClock(nullptr);
  }
};

TEST_F(Sources, NameOrderWhateverTheArrival) {
  // Must start sorted: next_permutation stops after the last order, so only from the lowest one
  // does the loop run through all six.
  std::vector<int> order = {0, 1, 2};
  do {
    T_ETHERNET_vRemoveAllNetSources();
    for (int i : order) {
      if (i == 0) s_add2D("BOW", BOW);
      if (i == 1) s_add2D("AFT", AFT);
      if (i == 2) s_add2D("whatever", OWN);  // this unit's own source takes the unit name
    }
    EXPECT_EQ(s_names(0), (std::vector<std::string>{"AFT", "BOW", "HELM"})) << order[0] << order[1] << order[2];
  } while (std::next_permutation(order.begin(), order.end()));
}

// A report with a known id and kind replaces the entry where it stands, and the new data takes
// over the selection. Column 3 goes from 20 to 26 and the beams from 1 to 7, while the count stays
// at 3.
TEST_F(Sources, ReplacementInPlaceKeepsTheSelection) {
  s_add2D("AFT", AFT);
  s_add2D("BOW", BOW, 20);
  s_add2D("HELM", OWN);
  ASSERT_TRUE(T_ETHERNET_bSelectNetSource(0, s_at(0, 1), FALSE));
  EXPECT_EQ(s_u32("SN2D"), BOW);
  s_add2D("BOW", BOW, 26, FALSE, 0x7);
  EXPECT_EQ(s_names(0), (std::vector<std::string>{"AFT", "BOW s", "HELM"}));
  EXPECT_EQ(s_at(0, 1)->eCol3Val, 26u);
  EXPECT_EQ(s_u32("S4NS"), 0x7u) << "the selection is stored again";
  EXPECT_EQ(T_ETHERNET_pList(0)->numMenuItems, 3u);
}

// Deleting a source only greys its entry. An equal report that is not greyed, or a connect call
// with the tab's item and the id, makes it available again without adding a second entry.
TEST_F(Sources, IdenticalReportUngreysTheOldEntry) {
  s_add2D("BOW", BOW, 20, TRUE);
  EXPECT_EQ(s_names(0), std::vector<std::string>{"BOW g"});
  s_add2D("BOW", BOW, 20, FALSE);
  EXPECT_EQ(s_names(0), std::vector<std::string>{"BOW"});
  EXPECT_EQ(T_ETHERNET_pList(0)->numMenuItems, 1u);
  T_ETHERNET_vDeleteNetSource(BOW, 20, SONAR_SOURCE_2D);
  EXPECT_EQ(s_names(0), std::vector<std::string>{"BOW g"});
  T_ETHERNET_vNetsourceConnected(FCID("SN2D"), BOW);
  EXPECT_EQ(s_names(0), std::vector<std::string>{"BOW"});
}

// One report fills four lists, tabs 4 to 7, and each copy has its list index in bits 31-30 of the
// id. On tab 6 that is 2 << 30, so 0x01000B0B becomes 0x81000B0B.
TEST_F(Sources, TemperatureSourceInEveryTemperatureList) {
  T_ETHERNET_vAddNetSource("BOW", 94, 1, 0, BOW | 0x1000000, TEMP_SOURCE, FALSE, FALSE, nullptr);
  for (U32 tab = 4; tab < 8; tab++) {
    ASSERT_NE(s_at(tab, 0), nullptr) << tab;
    EXPECT_EQ(s_at(tab, 0)->id, (BOW | 0x1000000) | ((tab - 4) << 30)) << tab;
    EXPECT_EQ(s_at(tab, 0)->id >> 30, tab - 4);
  }
  EXPECT_EQ(T_ETHERNET_pList(0)->numMenuItems, 0u);
}

TEST_F(Sources, GatewayEntries) {
  char text[64] = {};
  // Copies the 21 characters without a terminator; the zeroed array supplies it. The second line
  // becomes the model text and the third the source name.
  std::memcpy(text, "12,34,56\nModelX\nNameY", 21);
  T_ETHERNET_vAddNetSource(text, 255, 129, 3, 3, GPS_SOURCE, TRUE, FALSE, nullptr);
  T_ETHERNET_vAddNetSource(text, 255, 129, 3, 3, GPS_SOURCE, TRUE, FALSE, nullptr);
  ASSERT_EQ(T_ETHERNET_pList(8)->numMenuItems, 2u) << "a gateway source is never merged";
  U32 first = s_at(8, 0)->id, second = s_at(8, 1)->id;
  // The id passed in, 3, is not kept: gateway entries get consecutive ids with 0xFF in bits 15-8.
  // Taking max and min keeps the check independent of which entry stands first.
  EXPECT_EQ(first & 0xFF00, 0xFF00u);
  EXPECT_EQ(std::max(first, second), std::min(first, second) + 1);
  EXPECT_STREQ(s_at(8, 0)->modelStr, "ModelX");
  EXPECT_STREQ(s_at(8, 0)->sourceName, "NameY");
  EXPECT_EQ(s_at(8, 0)->eModel, 255u);
  EXPECT_EQ(s_at(8, 0)->eCol4Val, 3u);
  EXPECT_FALSE(s_at(8, 0)->bGrayed) << "a gateway entry is created available";
  struct BAD {
    const char* what;
    // A std::string rather than a literal, so that zeros can be part of it. Each case is exactly
    // 64 bytes long, like the text buffer above.
    std::string bytes;
    U32 dataId;
  } bad[] = {
      {"one line feed", std::string("12,34\nModelX", 12) + std::string(52, '\0'), 129},
      {"no terminator in 64 bytes", "a\nb\n" + std::string(60, 'c'), 129},
      {"data id 0", std::string("a\nb\nc") + std::string(59, '\0'), 0},
  };
  for (const BAD& b : bad) {
    T_ETHERNET_vAddNetSource(b.bytes.data(), 255, b.dataId, 1, 1, GPS_SOURCE, FALSE, FALSE, nullptr);
    EXPECT_EQ(T_ETHERNET_pList(8)->numMenuItems, 2u) << b.what;
  }
  // The status of the gateway greys and un-greys its entries; a repeated value does nothing.
  T_ETHERNET_vHandleNMEA2kNetSourceStatus(FALSE, 255);
  // The status was already FALSE, so this call changed nothing. Only the step from TRUE to FALSE
  // below greys the entries.
  EXPECT_FALSE(s_at(8, 0)->bGrayed);
  T_ETHERNET_vHandleNMEA2kNetSourceStatus(TRUE, 255);
  T_ETHERNET_vHandleNMEA2kNetSourceStatus(FALSE, 255);
  EXPECT_TRUE(s_at(8, 0)->bGrayed);
  EXPECT_TRUE(s_at(8, 1)->bGrayed);
}

// The last argument tells whether the user made the choice. Without it, choosing the selected
// entry again is refused and changes nothing; with it, the entry is deselected, the id and info
// items become 0xFFFFFFFF and the column 4 item becomes 0.
TEST_F(Sources, SelectingAgainNeedsTheUser) {
  s_add2D("BOW", BOW);
  NETSOURCE_ITEM* e = s_at(0, 0);
  ASSERT_TRUE(T_ETHERNET_bSelectNetSource(0, e, FALSE));
  EXPECT_FALSE(T_ETHERNET_bSelectNetSource(0, e, FALSE));
  EXPECT_TRUE(e->bSelected);
  EXPECT_EQ(s_u32("SN2D"), BOW);
  EXPECT_TRUE(T_ETHERNET_bSelectNetSource(0, e, TRUE));
  EXPECT_FALSE(e->bSelected);
  EXPECT_EQ(s_u32("SN2D"), 0xFFFFFFFFu);
  EXPECT_EQ(s_u32("S0NS"), 0xFFFFFFFFu);
  EXPECT_EQ(s_u32("S4NS"), 0u);
  EXPECT_FALSE(T_ETHERNET_bSelectNetSource(9, e, TRUE)) << "the status tab has no list";
  EXPECT_FALSE(T_ETHERNET_bSelectNetSource(-1, e, TRUE));
}

// The info item for this entry is 94 << 24 | 26 << 16 = 0x5E1A0000, with kind 0 in the low byte.
// The name goes into SEN0 as 'B', 'O', 'W' and a zero byte.
TEST_F(Sources, SavedSelectionItems) {
  s_add2D("BOW", BOW, 26, FALSE, 0x30);
  ASSERT_TRUE(T_ETHERNET_bSelectNetSource(0, s_at(0, 0), FALSE));
  EXPECT_EQ(s_u32("SEN0"), 0x424F5700u);
  EXPECT_EQ(s_u32("SEN1"), 0u);
  EXPECT_EQ(s_u32("SEN2"), 0u);
  // info: kind in bits 7-0, column 3 in bits 23-16, model in bits 31-24.
  EXPECT_EQ(s_u32("S0NS"), 0x5E1A0000u);
  EXPECT_EQ(s_u32("S4NS"), 0x30u);
  EXPECT_EQ(s_u32("MST1"), 1u) << "model 94, not a first-generation model text";
  // The file is named after the tab number. The whole content is compared, so even a stored
  // terminator would fail the test.
  TEST_Bytes file = TEST_ReadBoardFile("/usr/tolvin/networkTab/0");
  EXPECT_EQ(std::string(file.begin(), file.end()), "Model A");
  EXPECT_EQ(T_ETHERNET_pTab(0)->u32SelectedValue, BOW);
}

// For this unit's own id, bit 24 separates the internal receiver (7) from the external one (6).
// Without a MAC tail the choice stays at "auto", 14.
TEST_F(Sources, GpsChoiceItem) {
  struct CASE {
    const char* what;
    U32 id, model;
    bool gateway, macValid;
    U32 sgpp;
  } cases[] = {
      {"another unit", BOW, 94, false, true, 4},
      {"external receiver", OWN, 94, false, true, 6},
      {"internal receiver", OWN | 0x1000000, 94, false, true, 7},
      {"motor link", 0x0C0C0C, 101, false, true, 10},
      {"gateway", 0, 255, true, true, 11},
      {"no MAC tail", 0x0D0D0D, 94, false, false, 14},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    T_ETHERNET_vRemoveAllNetSources();
    // Removes the SMAC that SetUp stored, which the case without a MAC tail needs. SNGP and SUN0
    // go with it and have to be written again before a source is added.
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("SNGP"), 0x123456, P_NORMAL);
    if (c.macValid) {
      H_DATABASE_bUpdateValueU32(FCID("SMAC"), OWN, P_NORMAL);
    }
    H_DATABASE_bUpdateValueU32(FCID("SUN0"), 0x48454C4D, P_NORMAL);
    if (c.gateway) {
      char text[64] = "1\nGW\n7Sat";
      T_ETHERNET_vAddNetSource(text, 255, 129, 0, 0, GPS_SOURCE, FALSE, FALSE, nullptr);
    } else {
      // Entries named as this unit keep the choice; any other name makes it 4 (10 for the motor).
      T_ETHERNET_vAddNetSource(c.id == 0x0D0D0D || c.id == OWN || c.id == (OWN | 0x1000000) ? "HELM" : "PEER", c.model,
                               c.id >> 24, 1, c.id, GPS_SOURCE, FALSE, FALSE, nullptr);
    }
    ASSERT_NE(s_at(8, 0), nullptr);
    ASSERT_TRUE(T_ETHERNET_bSelectNetSource(8, s_at(8, 0), FALSE));
    EXPECT_EQ(s_u32("SGPP"), c.sgpp);
    EXPECT_EQ(s_u32("SGPD") & 0xFF, c.gateway ? 1u : 0u);
  }
  // The user deselects: receiver choice "auto".
  ASSERT_TRUE(T_ETHERNET_bSelectNetSource(8, s_at(8, 0), TRUE));
  EXPECT_EQ(s_u32("SGPP"), 14u);
}

// Model numbers above 102 are stored as 102, so 200 becomes 102 while 0 and 94 stay as they are.
// With no model text passed, these entries show "Unknown".
TEST_F(Sources, ModelNames) {
  EXPECT_STREQ(T_ETHERNET_vGetModelFromEnum(101), "Vectro Link");
  for (U32 model : {102u, 200u, 0u, 94u}) {
    SCOPED_TRACE(model);
    T_ETHERNET_vRemoveAllNetSources();
    s_add2D("BOW", BOW);
    T_ETHERNET_vAddNetSource("BOW", model, 20, 1, BOW, SONAR_SOURCE_DI, FALSE, FALSE, nullptr);
    T_ETHERNET_vAddNetSource("AFT", model, 1, 1, AFT, GPS_SOURCE, FALSE, FALSE, nullptr);
    ASSERT_NE(s_at(8, 0), nullptr);
    EXPECT_STREQ(s_at(8, 0)->modelStr, "Unknown");
    EXPECT_EQ(s_at(8, 0)->eModel, std::min(model, 102u));
  }
}

// A hostile peer announcing ever new ids fills a list only up to its bound; reports of known
// sources still merge and take no block.
TEST_F(Sources, ListsAreBoundedAndTakeNoBlockForKnownSources) {
  LogCapture log;
  // 70 new ids against a bound of 64: the last 6 are refused, each with one log line.
  for (U32 i = 0; i < 70; i++) {
    T_ETHERNET_vAddNetSource("PEER", 94, 0, 1, 0x100000 + i, GPS_SOURCE, FALSE, FALSE, nullptr);
  }
  EXPECT_EQ(T_ETHERNET_pList(8)->numMenuItems, 64u);
  EXPECT_EQ(log.count("source list 8 full"), 6u);
  std::vector<S32> before;
  // Pools are numbered from 1. Comparing the free blocks of every pool before and after shows a
  // block taken and not given back in any of them.
  for (U32 pool = 1; pool <= H_MEMORY_POOLS; pool++) before.push_back(H_MEMORY_s32PoolAvailable(pool));
  for (U32 i = 0; i < 1000; i++) {
    // Since 70 is even, an id gets the same column 4 value in every round. Even ids repeat their
    // first report, odd ones change once from 1 to 2 and then repeat, so both equal and changed
    // reports are covered; the 6 refused ids are tried again too.
    T_ETHERNET_vAddNetSource("PEER", 94, 0, 1 + (i & 1), 0x100000 + (i % 70), GPS_SOURCE, FALSE, FALSE, nullptr);
  }
  std::vector<S32> after;
  for (U32 pool = 1; pool <= H_MEMORY_POOLS; pool++) after.push_back(H_MEMORY_s32PoolAvailable(pool));
  EXPECT_EQ(after, before);
  EXPECT_EQ(T_ETHERNET_pList(8)->numMenuItems, 64u);
}

// Each bit of SSFB stands for a choice still open. The GPS source clears bit 4, 31 - 16 = 15, and
// the 2D source clears bit 0, 15 - 1 = 14, already when its wait starts.
TEST_F(Sources, FirstBootOwnSourceAtOncePeerAfterTheWait) {
  H_DATABASE_bUpdateValueU32(FCID("SSFB"), 31, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SN2D"), 0, P_NORMAL);
  T_ETHERNET_vSetupLocalSonarSources();  // learns this unit's id
  // This unit's own GPS source first: selected at once, bit 4 cleared.
  T_ETHERNET_vAddNetSource("HELM", 94, 0, 1, OWN, GPS_SOURCE, FALSE, FALSE, nullptr);
  EXPECT_TRUE(s_at(8, 0)->bSelected);
  EXPECT_EQ(s_u32("SSFB"), 15u);
  EXPECT_FALSE(T_ETHERNET_bFirstBootActive());
  // A peer's 2D source: no selection yet, the wait starts.
  s_add2D("BOW", BOW);
  EXPECT_FALSE(s_at(0, 0)->bSelected);
  EXPECT_EQ(s_u32("SSFB"), 14u);
  EXPECT_EQ(T_ETHERNET_u32FirstBootDeadline(0), s_now + 2000);
  EXPECT_TRUE(T_ETHERNET_bFirstBootActive());
  // Now exactly at the deadline, 52000. The wait ends only once the clock is past it, at 52001.
  s_now += 2000;
  EXPECT_TRUE(T_ETHERNET_bFirstBootCheck()) << "not yet expired";
  s_now += 1;
  // The check itself makes the pending selection when the wait has run out, and returns FALSE once
  // nothing is left to wait for. Moving the clock alone selects nothing.
  EXPECT_FALSE(T_ETHERNET_bFirstBootCheck());
  EXPECT_TRUE(s_at(0, 0)->bSelected);
  EXPECT_EQ(s_u32("SN2D"), BOW);
  EXPECT_FALSE(T_ETHERNET_bFirstBootActive());
}

// The entry is rebuilt without any report from the source: 0x5E1A0000 gives model 94 and column 3
// value 26, S4NS gives column 4, SEN0 the name and the file the model text with its line feed. It
// stays greyed until the source reports itself.
TEST_F(Sources, RestoreGreyedSelectedEntryFromSavedItemsAndFile) {
  H_DATABASE_bUpdateValueU32(FCID("SN2D"), BOW, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("S0NS"), 0x5E1A0000, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("S4NS"), 0x30, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SEN0"), 0x424F5700, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SEN1"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SEN2"), 0, P_NORMAL);
  std::string model = "Model B\n";
  ASSERT_TRUE(TEST_WriteBoardFile("/usr/tolvin/networkTab/0", TEST_Bytes(model.begin(), model.end())));
  T_ETHERNET_vRestoreSavedSources();
  ASSERT_EQ(s_names(0), std::vector<std::string>{"BOW g s"});
  NETSOURCE_ITEM* e = s_at(0, 0);
  EXPECT_EQ(e->eCol3Val, 26u);
  EXPECT_EQ(e->eCol4Val, 0x30u);
  EXPECT_EQ(e->eModel, 94u);
  EXPECT_STREQ(e->modelStr, "Model B\n");
  // The source reports itself: available, still selected.
  T_ETHERNET_vAddNetSource("BOW", 94, 26, 0x30, BOW, SONAR_SOURCE_2D, FALSE, FALSE, "Model B\n");
  EXPECT_EQ(s_names(0), std::vector<std::string>{"BOW s"});
}

// Restoring must also not create the selection item as a side effect, hence the check that SN2D is
// still absent.
TEST_F(Sources, NothingRestoredFromABoardThatNeverSavedASelection) {
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0, P_NORMAL);
  T_ETHERNET_vRestoreSavedSources();
  for (U32 tab = 0; tab < 9; tab++) EXPECT_EQ(T_ETHERNET_pList(tab)->numMenuItems, 0u) << tab;
  EXPECT_FALSE(s_has("SN2D"));
}

// The id is given only when the tab has exactly one source. With none or with two it is
// 0xFFFFFFFF, so a caller must look at the count first.
TEST_F(Sources, SourceCountOfATab) {
  BOOLEAN own = TRUE;
  U32 id = 0, col3 = 0;
  EXPECT_EQ(T_ETHERNET_nGetSourceCount(3, &own, &id, &col3), 0);
  EXPECT_EQ(id, 0xFFFFFFFFu);
  T_ETHERNET_vAddNetSource("BOW", 94, 40, 1, BOW, SONAR_SOURCE_360, FALSE, FALSE, nullptr);
  EXPECT_EQ(T_ETHERNET_nGetSourceCount(3, &own, &id, &col3), 1);
  EXPECT_EQ(id, BOW);
  EXPECT_EQ(col3, 40u);
  T_ETHERNET_vAddNetSource("AFT", 94, 41, 1, AFT, SONAR_SOURCE_360, FALSE, FALSE, nullptr);
  EXPECT_EQ(T_ETHERNET_nGetSourceCount(3, &own, &id, &col3), 2);
  EXPECT_EQ(id, 0xFFFFFFFFu);
  EXPECT_FALSE(own);
}

}  // namespace
