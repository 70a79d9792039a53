// Card typing, the vendor chart file list and the chart set-up, on card folders mounted in the
// host slots and files written under the board folder.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "chart/task/t_chart.h"
#include "chart/task/t_chart_cards.h"
#include "chart/render/t_chart_images.h"
#include "core/gen/service_tables.h"
#include "chart/task/t_chart_readb.h"
#include "chart/task/t_chart_setup.h"
#include "chart/sources/u_chart_cache.h"
#include "chart/sources/u_chart_generic.h"
#include "core/store/h_database.h"
#include "engine/nv/nv_math.h"
#include "support/chart_seams_table.h"
#include "support/chart_cards.h"
#include "support/chart_source_fakes.h"
#include "support/chart_writer.h"
#include "support/log_capture.h"

namespace {

// Starts from -99, which no test expects, so an item the fetch leaves unwritten fails its
// comparison instead of passing for 0 or -1.
S32 Item(const char (&id)[5]) {
  S32 v = -99;
  H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr);
  return v;
}

// Returns a copy, so a name taken before a second scan stays valid when the item is replaced. A
// null pointer gives "(none)", which matches no expected card name.
std::string Name(const char (&id)[5]) {
  void* p = nullptr;
  H_DATABASE_bFetchVoidPointer(FCID(id), &p, nullptr, nullptr);
  return p != nullptr ? static_cast<const char*>(p) : "(none)";
}

// A chart file whose map directory claims `maps` maps without holding them.
std::vector<U8> ClaimingChart(U32 maps) {
  // The record holds one zero entry for each claimed map and no map header behind them. 600000
  // maps give 2,400,000 bytes of entries, enough for the scan to refuse the directory.
  TEST_ChartWriter w;
  w.start();
  w.record(4, [maps](TEST_RecordBody& b) {
    for (U32 i = 0; i < maps; i++) b.u32(0);
  });
  // This is the end link that CutShortChart leaves out; with it the record chain ends properly, so
  // the size of the directory is the one thing wrong with the file.
  w.link(0xFFFFFFFFu);
  return w.bytes;
}

// The chart bytes without their end link: the map directory loads, every later walk runs off
// the end of the file.
std::vector<U8> CutShortChart(void) {
  // The directory's single entry is written as 0 first, because the header's place is not known
  // yet. `body` remembers where the entry lies, and the last step patches it with the place of the
  // header.
  TEST_ChartWriter w;
  w.start();
  size_t body = 0;
  w.record(4, [](TEST_RecordBody& b) { b.u32(0); }, 0, -1, true, &body);
  TEST_MapHeader h;
  // The resolutions follow from the corners at 2 m a grid unit: the width is 83493, half of it
  // rounded up 41747, and the height is 73722, half of it 36861. Change a corner and its
  // resolution has to change too.
  h.left = -8972704;
  h.bottom = 2906678;
  h.right = -8889211;
  h.top = 2980400;
  h.resolutionX = 41747;
  h.resolutionY = 36861;
  w.put32(body, static_cast<U32>(w.mapHeader(h)));
  return w.bytes;
}

// The signals in the order they were given. The tests look at the last one, since the set-up has
// to end with SEMA_CHART3D_SETUP whatever happened before it.
std::vector<SEMA> s_signals;
ERC RecordSignal(SEMA s) {
  s_signals.push_back(s);
  return 0;
}
// The simulated clock. It moves when FakeSleep is called and at no other time, so a wait that
// sleeps and compares times runs to its limit without real time passing. Code that polled the
// clock without sleeping would never see it advance.
U32 s_u32Now = 0;
U64 FakeMillis(void) { return s_u32Now; }
// The sum of all sleeps asked for. Tests compare it with 0 for a set-up that did not wait, or with
// the full waiting time.
U32 s_u32Slept = 0;
void FakeSleep(U32 ms) {
  s_u32Slept += ms;
  s_u32Now += ms;
}

// Each test gets a new fixture object, but the signals, clock and seams are file-wide or
// program-wide, so SetUp has to reset them each time.
class ChartSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vChartSetupStart();
    s_signals.clear();
    s_u32Now = s_u32Slept = 0;
    // The seams are filled in first and put into effect by TEST_CHART_vApplySeams below; a seam
    // changed after that call would need another one.
    TEST_CHART_Seams().L_SEMA_Signal = RecordSignal;
    TEST_CHART_Seams().L_CLOCK_Sleep = FakeSleep;
    TEST_CHART_Seams().L_CLOCK_qwGetTimeInMillis = FakeMillis;
    TEST_CHART_vApplySeams();
    // With the selection at 0 a card chart leads to the vendor source. The base-map test changes
    // the selection to 6 for itself.
    H_DATABASE_bUpdateEverythingU32(FCID("SCSL"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  void TearDown() override { TEST_vChartSetupEnd(); }

  // Returns the number of entries written to list_. A second scan in one test has to be preceded
  // by closing the chart files and restoring the image buffer, as setup() does for itself.
  S32 scan(void) { return T_CHART_READB_nInitCharts(list_, dirs_); }
  // Can be called several times in one test: it first gives back what the previous run holds.
  // Without that, charts still open from the earlier run would keep their cache slots and the new
  // run would start with fewer.
  void setup(U32 language = 0) {
    U_CHART_CACHE_vCloseAllChartFiles();
    T_CHART_vRestoreImageBuffer();
    T_CHART_vSetupCharts(language);
  }

  // Not initialised: the entries below the count returned by scan() are the ones to read.
  CHARTCONFIG2 list_[CHART_MAX_CHARTS];
  // Indexed by chart id, not by position in list_, so a lookup goes through list_[i].iChartId,
  // which must be checked for -1 first. The null start matters, as a file without a map directory
  // is expected to leave its entry null.
  MAPDIRECTORY2* dirs_[CHART_MAX_CHARTS] = {};
};

TEST_F(ChartSetup, CardTypesFromTheFilesOnTheCard) {
  // Built with "AB", which goes with the info file's name, ABMINFO.TXT or ABminfo.txt. The "short
  // setup" row holds just the two letters, so its info file has no effect and the type is 4.
  const std::vector<U8> setupAB = TEST_ChartSetupBin("AB");
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // relative path, contents ("/" ends a folder)
    S32 expected;
  } cases[] = {
      {"vendor", {{"VENDOR/CHARTS/", ""}, {"Shoalcft/setup.bin", "x"}}, 0},
      {"aerolux", {{"Shoalcft/setup.bin", std::string(setupAB.begin(), setupAB.end())},
                   {"Shoalcft/ABMINFO.TXT", "Lakes 2\r\naerolux edition\r\n"}}, 1},
      {"aerolux on line 1", {{"Shoalcft/setup.bin", std::string(setupAB.begin(), setupAB.end())},
                             {"Shoalcft/ABminfo.txt", "Aerolux\nsecond\n"}}, 4},
      {"ferrowind", {{"Shoalcft/setup.bin", std::string(setupAB.begin(), setupAB.end())},
                     {"Shoalcft/ABminfo.txt", "1\n2\n3\n4\n5\nFERROWIND FLATS 1 east\n"}}, 1},
      {"biteplanner", {{"Shoalcft/setup.bin", "x"}, {"lakes/lakelist.txt", "x"}, {"lakes/QSYVBP.BIN", "x"}}, 5},
      {"undecided", {{"Shoalcft/setup.bin", "x"}, {"lakes/lakelist.txt", "x"}, {"Shoalcft/zrgrddef.bin", "x"}}, -1},
      {"nullmark", {{"Shoalcft/setup.bin", "x"}, {"Shoalcft/zrgrddef.bin", "x"}}, 2},
      {"plus", {{"Shoalcft/setup.bin", "x"}, {"aer/Shoalcft/", ""}}, 6},
      {"plain aer file", {{"Shoalcft/setup.bin", "x"}, {"aer/Shoalcft", "x"}}, 4},
      {"short setup", {{"Shoalcft/setup.bin", "AB"}, {"Shoalcft/ABminfo.txt", "x\nAerolux\n"}}, 4},
      {"nothing", {}, -1},
  };
  for (const Case& c : cases) {
    // Each row needs an empty card: a file left over from the row before could decide the type,
    // and the last row expects -1 from a card without files.
    const std::string card = TEST_ChartCardInsert(1, "types");
    for (const auto& f : c.files) {
      if (!f.first.empty() && f.first.back() == '/') {
        ASSERT_TRUE(TEST_ChartCardMakeFolder(card, f.first));
      } else {
        ASSERT_TRUE(TEST_ChartCardWriteText(card, f.first, f.second));
      }
    }
    // A slot that already has a type keeps it while a card is in, and the call below is not
    // forced. Without this reset every row after the first would report the first row's type.
    s_eSlotType[1] = -1;
    T_CHART_vEstablishChartTypesInSlots(FALSE);
    EXPECT_EQ(Item("CSL1"), c.expected) << c.what;
    // Slot 0 holds no card, so typing slot 1 must not touch it.
    EXPECT_EQ(Item("CSL0"), -1) << c.what;
    // Both flags start at the opposite of what is expected, so a fetch that delivers nothing
    // cannot pass the check.
    BOOLEAN bRescan = FALSE;
    EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("CSLR"), &bRescan, nullptr, nullptr) && bRescan);
    BOOLEAN bReady = TRUE;
    EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("CLMR"), &bReady, nullptr, nullptr) && !bReady);
  }
}

// The type goes from 4 (setup.bin alone) to 0 once the vendor folder is there, but not before the
// forced call looks at the card again.
TEST_F(ChartSetup, ATypedSlotKeepsItsTypeWhileItsCardStaysIn) {
  const std::string card = TEST_ChartCardInsert(0, "lake");
  ASSERT_TRUE(TEST_ChartCardWriteText(card, "Shoalcft/setup.bin", "x"));
  T_CHART_vEstablishChartTypesInSlots(FALSE);
  ASSERT_EQ(Item("CSL0"), 4);
  // Files that would type it otherwise are not examined again while the card is in.
  ASSERT_TRUE(TEST_ChartCardMakeFolder(card, "vendor/charts"));
  T_CHART_vEstablishChartTypesInSlots(FALSE);
  EXPECT_EQ(Item("CSL0"), 4);
  // Forced, the slot is typed again.
  T_CHART_vEstablishChartTypesInSlots(TRUE);
  EXPECT_EQ(Item("CSL0"), 0);
  // A vendor slot whose card left becomes -1.
  TEST_ChartCardRemove(0);
  T_CHART_vEstablishChartTypesInSlots(FALSE);
  EXPECT_EQ(Item("CSL0"), -1);
}

TEST_F(ChartSetup, TheChartListNamesTheCardAndTypesItsFiles) {
  const std::string card = TEST_ChartCardInsert(0, "list");
  ASSERT_TRUE(TEST_ChartCardWrite(card, "VENDOR/CHARTS/ABC.nv2", TEST_ChartFileBytes(2)));
  ASSERT_TRUE(TEST_ChartCardWrite(card, "VENDOR/CHARTS/ABC.PSG", TEST_ChartFileBytes()));
  ASSERT_TRUE(TEST_ChartCardWrite(card, "VENDOR/CHARTS/ABC.BP2", {1, 2, 3}));
  ASSERT_TRUE(TEST_ChartCardWrite(card, "VENDOR/CHARTS/README.TXT", {1}));
  ASSERT_EQ(scan(), 3);
  EXPECT_EQ(Name("CCHA"), "ABC");
  EXPECT_TRUE(T_CHART_READB_bIsChartCard(0));
  EXPECT_FALSE(T_CHART_READB_bIsFishNChipCard(0));
  EXPECT_FALSE(T_CHART_READB_bIsChartCard(1));
  EXPECT_TRUE(T_CHART_READB_bHasVendorChartFromSdCard());
  int nv2 = 0, psg = 0, bp2 = 0;
  // The entries are told apart by file type and not by position, so the test does not depend on
  // the order in which the folder is listed.
  for (int i = 0; i < 3; i++) {
    ASSERT_GE(list_[i].iChartId, 0);
    EXPECT_TRUE(list_[i].bDeviceIsRemovable);
    const CHART_FILETYPE t = U_CHART_CACHE_eGetChartFileType(list_[i].iChartId);
    if (t == CHART_FILETYPE_NV2) {
      nv2++;
      // An NV2 chart in slot 0 gets 2. The same kind of file gets 4 in slot 1 and 1 in internal
      // flash, as the next two tests check.
      EXPECT_EQ(list_[i].ucMapwrightFileType, 2);
      ASSERT_NE(dirs_[list_[i].iChartId], nullptr);
      EXPECT_EQ(dirs_[list_[i].iChartId]->iNumOfMaps, 2);
    } else if (t == CHART_FILETYPE_PSG) {
      psg++;
      EXPECT_EQ(list_[i].ucMapwrightFileType, 0);
      EXPECT_NE(dirs_[list_[i].iChartId], nullptr);
    } else if (t == CHART_FILETYPE_BP2) {
      bp2++;
      // A ports file has no map directory, so the entry keeps the null it was given by the
      // fixture.
      EXPECT_EQ(dirs_[list_[i].iChartId], nullptr);
    }
  }
  // One digit for each type: 111 means exactly one of each, while two NV2 and one PSG would give
  // 210.
  EXPECT_EQ(nv2 * 100 + psg * 10 + bp2, 111);
  // A zero-size file in the root names the card.
  ASSERT_TRUE(TEST_ChartCardWrite(card, "BONUS.DAT", {}));
  U_CHART_CACHE_vCloseAllChartFiles();
  T_CHART_vRestoreImageBuffer();
  scan();
  EXPECT_EQ(Name("CCHA"), "BONUS");
}

// Three files give two entries: the one with the over-long name gets none, while the one with the
// oversized directory keeps an entry whose chart id is negative. Callers therefore have to test
// iChartId before using it as an index.
TEST_F(ChartSetup, FilesThatDoNotOpenAndDirectoriesThatDoNotFit) {
  const std::string card = TEST_ChartCardInsert(1, "refusals");
  ASSERT_TRUE(TEST_ChartCardWrite(card, "VENDOR/CHARTS/GOOD.NV2", TEST_ChartFileBytes()));
  ASSERT_TRUE(TEST_ChartCardWrite(card, "VENDOR/CHARTS/HUGE.NV2", ClaimingChart(600000)));
  // The name has 124 characters with its ending.
  ASSERT_TRUE(TEST_ChartCardWrite(card, "VENDOR/CHARTS/" + std::string(120, 'L') + ".NV2", TEST_ChartFileBytes()));
  LogCapture log;
  ASSERT_EQ(scan(), 2);
  int good = 0, refused = 0;
  for (int i = 0; i < 2; i++) {
    if (list_[i].iChartId >= 0) {
      good++;
      EXPECT_EQ(list_[i].ucMapwrightFileType, 4);
    } else {
      refused++;
    }
  }
  EXPECT_EQ(good, 1);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(log.count("no room for the 600000 maps"), 1u);
  // The refused chart does not keep a cache slot.
  int open = 0;
  // Goes through every possible id, because a slot leaked by the refused chart would not show in
  // list_. Each comparison adds 1 for a slot in use.
  for (S32 id = 0; id < CHART_MAX_CHARTS; id++) open += U_CHART_CACHE_eGetDevice(id) != DEVICE_NONE;
  EXPECT_EQ(open, 1);
  EXPECT_EQ(log.count("does not fit, skipped"), 1u);
  // With every cache slot taken, a chart and a ports guide take no entry, a ports file one
  // with -1.
  U_CHART_CACHE_vCloseAllChartFiles();
  T_CHART_vRestoreImageBuffer();
  const std::string other = TEST_ChartCardInsert(1, "full");
  ASSERT_TRUE(TEST_ChartCardWrite(other, "VENDOR/CHARTS/X.NV2", TEST_ChartFileBytes()));
  ASSERT_TRUE(TEST_ChartCardWrite(other, "VENDOR/CHARTS/X.PSG", TEST_ChartFileBytes()));
  ASSERT_TRUE(TEST_ChartCardWrite(other, "VENDOR/CHARTS/X.BP2", {1}));
  // Opens the same file again and again until the cache refuses. The path lies under mmc1 because
  // the card is in slot 1.
  while (U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc1/VENDOR/CHARTS/X.BP2", CHART_FILETYPE_BP2) !=
         U_CHART_CACHE_NO_CHART) {
  }
  ASSERT_EQ(scan(), 1);
  // The one entry left is the ports file's. It is listed although it could not be opened, so its
  // id is -1.
  EXPECT_EQ(list_[0].iChartId, -1);
  EXPECT_TRUE(list_[0].bDeviceIsRemovable);
}

// TST56F12.nv2 comes first although world.nv2 was written before it, so the order is not that of
// writing. WORLD.NV2 gets no entry: in internal flash the case of the name matters, unlike on a
// card.
TEST_F(ChartSetup, InternalChartsInTheirOrderAndOnlyWhileEntriesAreLeft) {
  ASSERT_TRUE(TEST_ChartWriteUnitFile("/usr/tolvin/VENDOR/CHARTS/world.nv2", TEST_ChartFileBytes()));
  ASSERT_TRUE(TEST_ChartWriteUnitFile("/usr/tolvin/VENDOR/CHARTS/TST56F12.nv2", TEST_ChartFileBytes()));
  ASSERT_TRUE(TEST_ChartWriteUnitFile("/usr/tolvin/VENDOR/CHARTS/WORLD.NV2", TEST_ChartFileBytes()));  // other case
  ASSERT_EQ(scan(), 2);
  char name[256];
  ASSERT_TRUE(U_CHART_CACHE_bGetChartFilename(list_[0].iChartId, name));
  EXPECT_STREQ(name, "TST56F12.nv2");
  ASSERT_TRUE(U_CHART_CACHE_bGetChartFilename(list_[1].iChartId, name));
  EXPECT_STREQ(name, "world.nv2");
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(list_[i].ucMapwrightFileType, 1);
    EXPECT_FALSE(list_[i].bDeviceIsRemovable);
  }
  EXPECT_FALSE(T_CHART_READB_bHasVendorChartFromSdCard());
  // 372 files on one card (the most a slot gives) and 100 on the other fill the list.
  U_CHART_CACHE_vCloseAllChartFiles();
  T_CHART_vRestoreImageBuffer();
  const std::string c0 = TEST_ChartCardInsert(0, "many0");
  const std::string c1 = TEST_ChartCardInsert(1, "many1");
  const std::vector<U8> ports = {1};
  // Eight files more than a slot gives, to show the limit: 380 are written and 372 taken. With the
  // 100 of the other card that makes 472, the whole list.
  for (int i = 0; i < 380; i++) ASSERT_TRUE(TEST_ChartCardWrite(c0, "VENDOR/CHARTS/P" + std::to_string(i) + ".BP2", ports));
  for (int i = 0; i < 100; i++) ASSERT_TRUE(TEST_ChartCardWrite(c1, "VENDOR/CHARTS/Q" + std::to_string(i) + ".BP2", ports));
  ASSERT_EQ(scan(), 472);
  for (int i = 0; i < 472; i++) {
    ASSERT_GE(list_[i].iChartId, 0);
    // The two internal charts are still in place, so an entry that is not DEVICE_MMC would mean
    // that one of them had taken room from a card.
    EXPECT_EQ(U_CHART_CACHE_eGetDevice(list_[i].iChartId), DEVICE_MMC);
  }
}

TEST_F(ChartSetup, ACardTypedAboveZeroIsNotScanned) {
  TEST_vInstallChartSourceFakes();
  const std::string card = TEST_ChartCardInsert(0, "lakecard");
  ASSERT_TRUE(TEST_ChartCardWrite(card, "VENDOR/CHARTS/ABC.NV2", TEST_ChartFileBytes()));
  ASSERT_TRUE(TEST_ChartCardWrite(card, "Shoalcft/setup.bin", TEST_ChartSetupBin("CD")));
  // The type is set by hand, since typing this card would give 0 because of its vendor folder. The
  // scan has to go by the stored type and not by the folder.
  H_DATABASE_bUpdateEverythingS32(FCID("CSL0"), 4, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  EXPECT_EQ(scan(), 0);
  // The name comes from the installed fakes; "ABC" here would mean that the vendor files were read
  // after all.
  EXPECT_EQ(Name("CCHA"), "FAKECARD");
  EXPECT_FALSE(T_CHART_READB_bIsChartCard(0));
}

TEST_F(ChartSetup, LanguagesAndBestScales) {
  S32 ports = 0;
  EXPECT_STREQ(T_CHART_pcChartLanguage(5, &ports), "DE");
  EXPECT_EQ(ports, 4);
  EXPECT_STREQ(T_CHART_pcChartLanguage(0, &ports), "EN");
  EXPECT_EQ(ports, 1);
  EXPECT_STREQ(T_CHART_pcChartLanguage(12, &ports), "ES");
  EXPECT_EQ(ports, 5);
  // A language number without charts of its own falls back to English, for the text and for the
  // ports number alike.
  EXPECT_STREQ(T_CHART_pcChartLanguage(20, &ports), "EN");
  EXPECT_EQ(ports, 1);
  MAPHEADER2 h{};
  h.fMinField = 3704.54;
  h.sEnvLim.iMaxOvz = 6;
  EXPECT_EQ(T_CHART_s32BestScale(&h), 21);
  h.fMinField = 0;  // a card's nonsense holds inside the scale steps
  // The sum comes to 21, the same as for the sensible field size above, so a field of 0 neither
  // fails nor leaves the range.
  EXPECT_EQ(T_CHART_s32BestScale(&h), 21 - 21 + 0 + 6 + 15);
  h.fMinField = -1;
  // The largest 32-bit value would overflow in a plain addition. The answer has to stop at 32,
  // even together with a negative field size.
  h.sEnvLim.iMaxOvz = 0x7FFFFFFF;
  EXPECT_EQ(T_CHART_s32BestScale(&h), 32);
}

TEST_F(ChartSetup, TheSetUpEndsWithTheVendorSourceForACardChart) {
  const std::string card = TEST_ChartCardInsert(0, "demo");
  ASSERT_TRUE(TEST_ChartCardWrite(card, "VENDOR/CHARTS/DEMO.NV2", TEST_ChartFileBytes()));
  ASSERT_TRUE(TEST_ChartCardWrite(card, "VENDOR/CHARTS/DEMO.PSG", TEST_ChartFileBytes()));
  T_CHART_vEstablishChartTypesInSlots(FALSE);
  // Typing the slots sets "CSLR", and the set-up waits while it is set. Cleared here by hand, it
  // lets the set-up run through without a sleep, which the last check confirms.
  H_DATABASE_bUpdateValueBoolean(FCID("CSLR"), FALSE, P_NORMAL);
  setup();
  EXPECT_EQ(s_nNumCharts.load(), 2);
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), 0u);
  EXPECT_EQ(Item("IPCS"), 0);
  S32 nv2 = -1, psg = -1;
  for (int i = 0; i < 2; i++) {
    // The conditional chooses which variable receives the id. Both start at -1, so a missing NV2
    // is caught before it serves as an index.
    const S32 id = T_CHART_pChartList()[i].iChartId;
    (U_CHART_CACHE_eGetChartFileType(id) == CHART_FILETYPE_NV2 ? nv2 : psg) = id;
  }
  ASSERT_GE(nv2, 0);
  // The two are linked by their common name, DEMO.
  EXPECT_EQ(U_CHART_CACHE_s32GetPSGChartId(nv2), psg);
  ASSERT_NE(s_pResourceContext[nv2], nullptr);
  EXPECT_EQ(s_pResourceContext[nv2]->iChartDeviceId, nv2);
  ASSERT_NE(s_nBestChartScale[nv2], nullptr);
  EXPECT_TRUE(s_bChartDeviceIsRemovable[nv2]);
  EXPECT_EQ(s_eMapwrightFileType[nv2], CHART_SELECT_BOTTOMCHART);
  ASSERT_FALSE(s_signals.empty());
  EXPECT_EQ(s_signals.back(), SEMA_CHART3D_SETUP);
  EXPECT_EQ(s_u32Slept, 0u);  // "CSLR" was already clear
}

TEST_F(ChartSetup, TheVectorBaseMapWhenChosenOrWhenNothingElseIsThere) {
  TEST_vInstallChartSourceFakes();
  const std::vector<U8> wex = {'W', 'E', 'X', 'F', 7, 0, 0, 0, 2, 0, 0, 0, 0xE8, 3, 0, 0};
  ASSERT_TRUE(TEST_ChartWriteUnitFile("/usr/tolvin/yvbmwd.wex", wex));
  // No card: the base map.
  setup();
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), 4u);
  EXPECT_EQ(Item("IPCS"), 4);
  // A card chart: vendor with "SCSL" 0, the base map with "SCSL" 6.
  const std::string card = TEST_ChartCardInsert(0, "demo");
  ASSERT_TRUE(TEST_ChartCardWrite(card, "VENDOR/CHARTS/DEMO.NV2", TEST_ChartFileBytes()));
  setup();
  EXPECT_EQ(Item("IPCS"), 0);
  // Written straight to s_Mapwright and not through the database item, which SetUp left at 0.
  s_Mapwright.store(6);
  setup();
  EXPECT_EQ(Item("IPCS"), 4);
  // Without the base-map data "SCSL" 6 keeps the vendor engine.
  ASSERT_EQ(HOSTFS_unlink("/usr/tolvin/yvbmwd.wex"), 0);
  // The run before ended on the base map. Going back to the vendor source first lets the last
  // check show that it is kept when the data file is gone.
  U_CHART_GENERIC_vSetChartSourceVendor();
  setup();
  EXPECT_EQ(Item("IPCS"), 0);
}

TEST_F(ChartSetup, ANavigationTaskThatNeverAnswersHoldsTheSetUpAtMostFiveSeconds) {
  // Creates the item with its type, as no slot typing has run here to do so. Nothing in the test
  // clears it, so the set-up has to give up by itself.
  H_DATABASE_bUpdateEverythingBoolean(FCID("CSLR"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  LogCapture log;
  setup();
  // The fake clock moves by exactly what is slept, so the total equals the limit with no
  // tolerance. The set-up still ends with its signal, so whoever waits for it is not left hanging.
  EXPECT_EQ(s_u32Slept, T_CHART_SETUP_CSLR_WAIT_MS);
  EXPECT_EQ(log.count("CSLR still set"), 1u);
  ASSERT_FALSE(s_signals.empty());
  EXPECT_EQ(s_signals.back(), SEMA_CHART3D_SETUP);
}

// BAD.NV2 gets through the opening because its map directory can be read; the reads that run past
// its end come later. The drop therefore has to take an entry out of a list already built, leaving
// GOOD.NV2 as entry 0.
TEST_F(ChartSetup, AChartThatEscapesOnEveryReadIsDroppedAndTheOthersAreSetUp) {
  const std::string card = TEST_ChartCardInsert(0, "escapes");
  ASSERT_TRUE(TEST_ChartCardWrite(card, "VENDOR/CHARTS/GOOD.NV2", TEST_ChartFileBytes()));
  ASSERT_TRUE(TEST_ChartCardWrite(card, "VENDOR/CHARTS/BAD.NV2", CutShortChart()));
  LogCapture log;
  setup();
  // Two counts, as the first shows that there was a single drop and the second that it was the
  // right file.
  EXPECT_EQ(log.count("dropped after read error"), 1u);
  EXPECT_EQ(log.count("BAD.NV2 dropped after read error"), 1u);
  ASSERT_EQ(s_nNumCharts.load(), 1);
  const S32 id = T_CHART_pChartList()[0].iChartId;
  ASSERT_GE(id, 0);
  char name[256];
  ASSERT_TRUE(U_CHART_CACHE_bGetChartFilename(id, name));
  EXPECT_STREQ(name, "GOOD.NV2");
  ASSERT_NE(s_MapDirectory[id], nullptr);
  EXPECT_EQ(s_MapDirectory[id]->iNumOfMaps, 1);
  EXPECT_EQ(s_signals.back(), SEMA_CHART3D_SETUP);
}

TEST_F(ChartSetup, SavedLayersAreRestoredOnlyWhenTheirCacheIdsMatch) {
  TEST_vInstallChartSourceFakes();
  const std::string card = TEST_ChartCardInsert(0, "lakes");
  ASSERT_TRUE(TEST_ChartCardWriteText(card, "Shoalcft/setup.bin", "x"));
  ASSERT_TRUE(TEST_ChartCardMakeFolder(card, "shoalcft"));
  TEST_vChartLayerList({{"L0", "ZR1", "/mnt/mmc0", 4, 0}, {"L1", "2D", "/mnt/mmc0", 4, 1}, {"L2", "2D", "/mnt/mmc0", 4, 2}});
  T_CHART_vEstablishChartTypesInSlots(FALSE);
  ASSERT_EQ(Item("CSL0"), 4);
  H_DATABASE_bUpdateValueBoolean(FCID("CSLR"), FALSE, P_NORMAL);
  // Static, so that the pointers stored in the database do not point to dead stack memory once the
  // test has returned.
  static char l1[] = "L1", l2[] = "L2", other[] = "XX";
  // Writes the three items that describe one saved layer: its index, the value 4 found in every
  // layer record of this test, and the cache id that has to match the record at that index.
  auto save = [](const char (&a)[5], const char (&b)[5], const char (&c)[5], S32 index, char* id) {
    H_DATABASE_bUpdateEverythingS32(FCID(a), index, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FCID(b), 4, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingVoidPointer(FCID(c), id, P_NORMAL, D_POINTER, nullptr, DB_NEVER_EXPIRES);
  };
  // Index 1 is "L1" in the list, but the saved id is "XX". This one mismatch rejects both layers:
  // the overlay stays at -1 although its own id, "L2", is right.
  save("SCB1", "SCB2", "SCB3", 1, other);
  save("SCO1", "SCO2", "SCO3", 2, l2);
  setup();
  EXPECT_EQ(s_u32BaseLayerIndex, 0u);
  EXPECT_EQ(s_s32OverlayLayerIndex, -1);
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), 1u);  // the lake chart of the base layer
  // Only the base layer is saved again; the overlay's items are still those from above, and now
  // they are accepted.
  save("SCB1", "SCB2", "SCB3", 1, l1);
  setup();
  EXPECT_EQ(s_u32BaseLayerIndex, 1u);
  EXPECT_EQ(s_u32BaseLayerIndexR, 1u);
  EXPECT_EQ(s_s32OverlayLayerIndex, 2);
  EXPECT_EQ(Item("CLMO"), 2);
  EXPECT_EQ(Item("CLGO"), 2);
  EXPECT_EQ(Item("CLRO"), -1);
  // Without layer records the saved layers are not looked at.
  TEST_vChartLayerList({});
  // The run before left 1 and 2 here. Set back, they show whether the set-up writes the saved
  // values, which are still valid, without records to compare them with.
  s_u32BaseLayerIndex = 0;
  s_s32OverlayLayerIndex = -1;
  setup();
  EXPECT_EQ(s_u32BaseLayerIndex, 0u);
  EXPECT_EQ(s_s32OverlayLayerIndex, -1);
}

// Ties the demonstration card to the simulator: both files must cover the same rectangle, and the
// start position must lie inside it, in the water between the shore and the island.
TEST_F(ChartSetup, TheDemonstrationChartCoversTheSimulatorsStart) {
  const std::string card = TEST_ChartCardInsert(0, "demo-card");
  for (const char* name : {"DEMO.NV2", "DEMO.PSG"}) {
    std::ifstream in(std::string(DEMO_CARD) + "/VENDOR/CHARTS/" + name, std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a vector.
    const std::vector<U8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << name;
    ASSERT_TRUE(TEST_ChartCardWrite(card, std::string("VENDOR/CHARTS/") + name, bytes));
  }
  ASSERT_EQ(scan(), 2);
  POINT lb{}, rt{}, start{}, shore{}, island{};
  POSITION p{25.40, -80.60};
  nv_DegrToMeter(&p, &lb);
  p = POSITION{26.00, -79.85};
  nv_DegrToMeter(&p, &rt);
  // Latitude comes first. The shore and island points share one longitude, so the checks at the
  // end compare y alone.
  p = POSITION{25.720, -80.22242};
  nv_DegrToMeter(&p, &shore);
  p = POSITION{25.700, -80.22242};
  nv_DegrToMeter(&p, &island);
  start = POINT{-8930670, 2944465};  // "SNLN", "SNLT"
  for (int i = 0; i < 2; i++) {
    const MAPDIRECTORY2* dir = dirs_[list_[i].iChartId];
    ASSERT_NE(dir, nullptr);
    ASSERT_EQ(dir->iNumOfMaps, 1);
    const MAPHEADER2& h = dir->sMapHeader[0];
    EXPECT_EQ(h.slLeftInMercatorMeters, lb.x);
    EXPECT_EQ(h.slBottomInMercatorMeters, lb.y);
    EXPECT_EQ(h.slRightInMercatorMeters, rt.x);
    EXPECT_EQ(h.slTopInMercatorMeters, rt.y);
    // A grid unit of 2 m: half the width (rounded up) and half the height.
    EXPECT_EQ(h.slResolutionX >> 14, (rt.x - lb.x + 1) / 2);
    // The shift drops 14 fraction bits, and the + 1 rounds an odd difference up and leaves an even
    // one as it is: a height of 73722 gives 73723 / 2 = 36861, the value CutShortChart uses.
    EXPECT_EQ(h.slResolutionY >> 14, (rt.y - lb.y + 1) / 2);
    EXPECT_GT(start.x, lb.x);
    EXPECT_LT(start.x, rt.x);
  }
  // 1.5 km south of the mainland's shore, 0.9 km north of the island, in Mercator metres.
  EXPECT_NEAR(shore.y - start.y, 1500, 100);
  EXPECT_NEAR(start.y - island.y, 900, 100);
}

}  // namespace
