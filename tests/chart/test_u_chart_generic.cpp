// The chart-source layer with the fake lake-chart and vector-tile libraries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "unit/cards/t_mmc.h"
#include "board/navmath/u_nav_geometry.h"
#include "chart/task/t_chart.h"
#include "chart/sources/u_chart_generic.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "engine/nv/nv_math.h"
#include "support/chart_seams_table.h"
#include "support/chart_cards.h"
#include "support/chart_source_fakes.h"

namespace {

// The array parameter takes four-character ids only: four characters and the terminating null make
// the five. The fetch's result is ignored, so a fetch that writes nothing leaves -99, which no
// test here expects and which cannot pass for a chart-source mode such as 0, 1 or 4.
S32 Item(const char (&id)[5]) {
  S32 v = -99;
  H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr);
  return v;
}
// Stores the value tagged as signed and without expiry, so it stays readable for the whole test
// however long the test runs.
void SetS32(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
}
void SetU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// The fixture gives slot 0 a card with a lake-chart folder and leaves slot 1 empty. Layer 0 is
// therefore the one that can open and layer 1 the one that cannot, until a test inserts a second
// card. A test that changes layers_ must pass the list to TEST_vChartLayerList again, because
// SetUp has already handed it over.
class ChartSource : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vChartSetupStart();
    fakes_ = &TEST_vInstallChartSourceFakes();
    card_ = TEST_ChartCardInsert(0, "lake");
    ASSERT_TRUE(TEST_ChartCardMakeFolder(card_, "Shoalcft"));
    TEST_vChartLayerList(layers_);
  }
  void TearDown() override { TEST_vChartSetupEnd(); }
  // Puts the base map into its open state. The 16 bytes are the mark "WEXF" and three
  // little-endian 32-bit numbers: part 7, version 2 and software number 0x03E8 = 1000. The file
  // has to be in place before the open call, which otherwise has nothing to open.
  void openWex(void) {
    const std::vector<U8> wex = {'W', 'E', 'X', 'F', 7, 0, 0, 0, 2, 0, 0, 0, 0xE8, 3, 0, 0};
    ASSERT_TRUE(TEST_ChartWriteUnitFile("/usr/tolvin/yvbmwd.wex", wex));
    U_CHART_GENERIC_vChartCardOpenRavick(0);
  }
  TEST_CHART_SOURCE_FAKES* fakes_ = nullptr;
  // The index in this list is the layer number given to the open calls. The first string is what
  // the current path name reads once that layer is open.
  std::vector<TEST_CHART_LAYER> layers_ = {{"0AA", "2D", "/mnt/mmc0", 4, 0}, {"1AA", "ZR3", "/mnt/mmc1", 4, 1}};
  std::string card_;
};

// The length is bounded by the buffer, so a name that filled all 8 bytes without a null would
// still be read within its limits.
std::string PathName(void) {
  char path[8];
  U_CHART_GENERIC_vGetCurrentPathName(path);
  return std::string(path, strnlen(path, sizeof path));
}

TEST_F(ChartSource, ClosingInVendorModeChangesNothing) {
  U_CHART_GENERIC_vSetChartSourceVendor();
  EXPECT_EQ(Item("IPCS"), 0);
  // 77 is a marker that is no mode. Had the close written the mode again, even the same 0, the
  // marker would be gone.
  SetU32("IPCS", 77);
  U_CHART_GENERIC_vChartCardClose();
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), 0u);
  EXPECT_EQ(Item("IPCS"), 77);
  EXPECT_TRUE(U_CHART_GENERIC_bIsChartVendor());
}

TEST_F(ChartSource, OpeningALakeChartClosesTheBaseMapAndRaisesTheScale) {
  openWex();
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), 4u);
  EXPECT_FALSE(U_CHART_GENERIC_bIsChartVendor());
  EXPECT_TRUE(U_CHART_GENERIC_bIsChartRavick());
  // A layer whose card has no lake-chart folder: nothing opens, the base map's mode stays.
  SetS32("SNCS", 8);
  // Layer 1 points at /mnt/mmc1, where no card is inserted. The attempt must end before an
  // instance is created, which the count of 0 below checks.
  U_CHART_GENERIC_vChartCardOpen(1, 1350, 768);
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), 4u);
  EXPECT_EQ(Item("IPCS"), 4);
  EXPECT_EQ(fakes_->instancesCreated, 0);
  EXPECT_EQ(Item("SNCS"), 8);  // a failed open raises nothing
  // The layer on this card opens; the scale is raised once more only from 8 or less.
  SetS32("SNCS", 8);
  // The same call with a layer that can open: the mode goes from 4 to 1 and "SNCS" from 8 to 9.
  U_CHART_GENERIC_vChartCardOpen(0, 1350, 768);
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), 1u);
  EXPECT_EQ(Item("IPCS"), 1);
  EXPECT_FALSE(U_CHART_GENERIC_bIsChartVendor());
  EXPECT_TRUE(U_CHART_GENERIC_bIsChartShoalcraft());
  EXPECT_EQ(Item("SNCS"), 9);
  // The heap grows with the bitmap: 1350 * 768 = 1,036,800 pixels, times 7 gives 7,257,600 bytes.
  // The size handed to the library and the size the helper reports have to agree.
  EXPECT_EQ(fakes_->u32LastHeapSize, 7257600u);
  EXPECT_EQ(U_CHART_GENERIC_u32HeapSize(1350, 768), 7257600u);
  EXPECT_EQ(PathName(), "0AA");
  // Opening the layer that is already open still goes through a close, so the first instance is
  // destroyed and a second one made.
  U_CHART_GENERIC_vChartCardOpen(0, 1350, 768);  // at 9 the scale stays
  EXPECT_EQ(Item("SNCS"), 9);
  EXPECT_EQ(fakes_->instancesDestroyed, 1);
  // Closing ends in the base map's mode.
  U_CHART_GENERIC_vChartCardClose();
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), 4u);
  EXPECT_EQ(fakes_->instancesDestroyed, 2);
  // Two instances were made and two heaps come back, one with each; a smaller count would mean a
  // heap leaked on the reopen or on the close.
  EXPECT_EQ(fakes_->heapsReleased, 2);
}

TEST_F(ChartSource, AFailedInstanceLeavesTheModeTheCloseLeft) {
  // The layer is moved to another folder that does hold a lake-chart folder, so the folder check
  // passes and the failure comes from creating the instance.
  layers_[0].cardPath = "/mnt/mmc0/elsewhere";
  TEST_vChartLayerList(layers_);
  ASSERT_TRUE(TEST_ChartCardMakeFolder(card_, "elsewhere/shoalcft"));
  U_CHART_GENERIC_vSetChartSourceVendor();
  // The fake refuses a folder without "shoalcft" below the path it is given: make it refuse.
  TEST_CHART_Seams().ClCreateInstance = [](const char*, U32) -> ClInstance { return nullptr; };
  // The changed seam table is applied before the open, so that the open meets the library call
  // that returns null.
  TEST_CHART_vApplySeams();
  U_CHART_GENERIC_vChartCardOpen(0, 1350, 768);
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), 0u);  // the close kept vendor
  EXPECT_EQ(Item("IPCS"), 0);
}

TEST_F(ChartSource, CardNamesFromTheInfoFileOrTheLibrary) {
  // The prefix "QX" from setup.bin forms the name of the info file, QXminfo.txt, so this file must
  // exist before any of the cases can find a name there.
  ASSERT_TRUE(TEST_ChartCardWrite(card_, "Shoalcft/setup.bin", TEST_ChartSetupBin("QX")));
  // The type is the value of "CSL0". With an info file the name is its sixth line, without the
  // line ending and cut to 13 characters: "A name far longer than fourteen" becomes "A name far
  // lo", while "1234567890123" just fits. Without the file, types 5 and 6 add "-QB" and "+" to the
  // card's name, type 3 has a fixed name, and 0 or less gives an empty one.
  struct Case {
    S32 type;
    const char* info;  // null: no info file
    const char* name;
  } cases[] = {
      {4, "1\r\n2\r\n3\r\n4\r\n5\r\nLake Vesta\r\n", "Lake Vesta"},
      {4, "1\n2\n3\n4\n5\nA name far longer than fourteen\n", "A name far lo"},
      {4, "1\n2\n3\n4\n5\n1234567890123\r\n", "1234567890123"},
      {4, nullptr, "FAKECARD"},
      {6, nullptr, "FAKECARD+"},
      {5, nullptr, "FAKECARD-QB"},
      {6, "1\n2\n3\n4\n5\nPlus card\n", "Plus card"},
      {3, nullptr, "Mapwright"},
      {0, nullptr, ""},
      {-1, nullptr, ""},
  };
  for (const Case& c : cases) {
    // Removes the file of the case before; otherwise a case with a null info would read the
    // earlier name.
    HOSTFS_unlink("/mnt/mmc0/Shoalcft/QXminfo.txt");
    if (c.info != nullptr) {
      ASSERT_TRUE(TEST_ChartCardWriteText(card_, "Shoalcft/QXminfo.txt", c.info));
    }
    SetS32("CSL0", c.type);
    const char* name = U_CHART_GENERIC_pcChartCardName(0);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, c.name) << c.type << " " << (c.info ? c.info : "-");
    EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid(0), c.type > 0 ? TRUE : FALSE);
  }
  // A slot past the two known ones gives null, whereas a known slot without a name gives an empty
  // string. Callers have to tell the two apart.
  EXPECT_EQ(U_CHART_GENERIC_pcChartCardName(2), nullptr);
  // Without setup.bin: no name.
  HOSTFS_unlink("/mnt/mmc0/Shoalcft/setup.bin");
  // The last case left -1 here, which gives an empty name by itself. Type 4 makes sure the empty
  // name comes from the absent setup.bin.
  SetS32("CSL0", 4);
  EXPECT_STREQ(U_CHART_GENERIC_pcChartCardName(0), "");
  // The prefix needs all 24 bytes of setup.bin.
  char prefix[3];
  ASSERT_TRUE(TEST_ChartCardWrite(card_, "Shoalcft/setup.bin", std::vector<U8>(23, 'A')));
  EXPECT_FALSE(U_CHART_GENERIC_pGetPrefix(0, prefix));
  ASSERT_TRUE(TEST_ChartCardWrite(card_, "Shoalcft/setup.bin", TEST_ChartSetupBin("QX")));
  // The buffer of three holds the two prefix characters and the null.
  EXPECT_TRUE(U_CHART_GENERIC_pGetPrefix(0, prefix));
  EXPECT_STREQ(prefix, "QX");
  // The prefix names a file beside setup.bin: no folder separator, nothing unprintable.
  for (const char* bad : {"/x", "A\x01", "A "}) {
    // The file has its full length here, so the refusal comes from the characters alone. A space
    // is refused as well, even as the second character.
    ASSERT_TRUE(TEST_ChartCardWrite(card_, "Shoalcft/setup.bin", TEST_ChartSetupBin(bad)));
    EXPECT_FALSE(U_CHART_GENERIC_pGetPrefix(0, prefix)) << bad;
  }
}

// The record is 24 bytes: a little-endian 32-bit number at offset 0 (0x11 = 17), a signed one at 4
// (FE FF FF FF = -2), four prefix characters at 8 and the card name from 12. One byte fewer is
// refused.
TEST_F(ChartSource, TheSetupRecordIsReadFieldByField) {
  const U8 bytes[24] = {0x11, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 'A', 'B', 'C', 'D',
                        'N',  'A',  'M',  'E',  0,    0,    0,    0,    0,   0,   0,   0};
  SETUPDATA s{};
  ASSERT_TRUE(U_CHART_GENERIC_bParseSetup(bytes, 24, &s));
  EXPECT_EQ(s.iUTMZone, 17);
  EXPECT_EQ(s.iMaxDepthLayer, -2);
  // The prefix fills its four bytes with no null after it, so it is compared by length and not as
  // a C string.
  EXPECT_EQ(std::string(s.cMapPrefix, 4), "ABCD");
  EXPECT_EQ(std::string(s.cCardName, 4), "NAME");
  EXPECT_FALSE(U_CHART_GENERIC_bParseSetup(bytes, 23, &s));
}

TEST_F(ChartSource, PointOfSaleRendersGoToTheCardTaskEvenWithALakeChartOpen) {
  U_CHART_GENERIC_vChartCardOpen(0, 1350, 768);
  ASSERT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), 1u);
  // With "CCST" at 6 the point-of-sale flag can be set; the second half of the test uses 3, where
  // it cannot.
  SetU32("CCST", 6);
  U_CHART_GENERIC_vSetPOSMode(TRUE);
  EXPECT_TRUE(U_CHART_GENERIC_bIsPOSMode());
  // Names the mailbox the request goes to. The loop after it empties that mailbox, so the message
  // received later can only be the one from this render.
  SetU32("TMMC", M_MMC);
  while (void* old = L_MBOX_Receive(M_MMC)) H_MEMORY_vDumpMail(old);
  BITMAP bitmap{};
  NAV_VIEW_INFO nvi{};
  nvi.pBitmap = &bitmap;
  // The return value is that of a finished render although the work was only posted. The message
  // carries the caller's bitmap pointer, so the bitmap must outlive the request.
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&nvi, FALSE), 0x80000000u);
  auto* msg = static_cast<MSG_LOAD_SHOALCRAFT_IMAGE*>(L_MBOX_Receive(M_MMC));
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->header.Cmd, CMD_ID_LOAD_SHOALCRAFT_IMAGE);
  EXPECT_EQ(msg->pBitmap, &bitmap);
  // The receiver owns the message and has to give its memory back.
  H_MEMORY_vDumpMail(msg);
  // Outside the point-of-sale state the flag cannot be set.
  SetU32("CCST", 3);
  // The flag was set before, so asking for TRUE in the wrong state has to read back as FALSE and
  // not keep the earlier setting.
  U_CHART_GENERIC_vSetPOSMode(TRUE);
  EXPECT_FALSE(U_CHART_GENERIC_bIsPOSMode());
  EXPECT_EQ(Item("IPCG"), 0);
  // With neither a lake chart nor the base map open, a render draws nothing (0x8100).
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&nvi, FALSE), 0x8100u);
}

TEST_F(ChartSource, TheScaleAdjustmentIsOneOutsideTheLakeChart) {
  NAV_VIEW_INFO nvi{};
  nvi.ptCenterMM = POINT{-8930670, 2944465};
  nvi.nPixelsPerMMM = 32768;
  U_CHART_GENERIC_vSetChartSourceVendor();
  EXPECT_EQ(U_CHART_GENERIC_fScaleAdjustment(&nvi), 1.0);
  U_CHART_GENERIC_vChartCardOpen(0, 1350, 768);
  EXPECT_DOUBLE_EQ(U_CHART_GENERIC_fScaleAdjustment(&nvi), 0.5);  // the fake's closest scale is twice
  // With a null view the call answers from what the call before it left, so the order of these two
  // lines matters.
  EXPECT_DOUBLE_EQ(U_CHART_GENERIC_fScaleAdjustment(nullptr), 0.5);
  U_CHART_GENERIC_vChartCardClose();
  EXPECT_EQ(U_CHART_GENERIC_fScaleAdjustment(&nvi), 1.0);
  U_CHART_GENERIC_vChartCardOpen(0, 1350, 768);
  // The close dropped the remembered view, so after reopening a null view has nothing to go by and
  // the factor is 1.
  EXPECT_EQ(U_CHART_GENERIC_fScaleAdjustment(nullptr), 1.0);  // forgotten
}

TEST_F(ChartSource, ObjectTextsArriveInPieces) {
  // Tab, carriage return and line feed end a piece. Empty pieces are left out: "\r\n" yields no
  // piece between its two characters and the final "\n" none after "Second".
  fakes_->texts = {"Name: Vesta\tDepth 5 m\r\nNotes", "Second\n"};
  EXPECT_FALSE(U_CHART_GENERIC_bEnumChartInfoBegin(25.7, -80.2));  // not the lake chart
  U_CHART_GENERIC_vChartCardOpen(0, 1350, 768);
  ASSERT_TRUE(U_CHART_GENERIC_bEnumChartInfoBegin(25.7, -80.2));
  // Without a pane scale the search falls back to a radius of 20 and a scale of 0.
  EXPECT_EQ(fakes_->lastRadius, 20.0);  // no "ICPM"
  EXPECT_EQ(fakes_->lastScale, 0.0);
  std::vector<std::string> pieces;
  while (const char* p = U_CHART_GENERIC_pcEnumChartInfoNext()) pieces.emplace_back(p);
  EXPECT_EQ(pieces, (std::vector<std::string>{"Name: Vesta", "Depth 5 m", "Notes", "Second"}));
  U_CHART_GENERIC_pcEnumChartInfoEnd();
  EXPECT_EQ(U_CHART_GENERIC_pcEnumChartInfoNext(), nullptr);
  // With "ICPM" (the signed pixels per 2^20 metres the chart pane writes: a quarter pixel a
  // metre) the radius is 25 times the scale.
  H_DATABASE_bUpdateEverythingS32(FCID("ICPM"), 262144, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  // 1048576 / 262144 = 4 metres to a pixel on the chart's plane; the factor 1024 /
  // U_NAV_u16ScalingMMPerKm corrects this for the latitude, as the expected value below spells
  // out.
  ASSERT_TRUE(U_CHART_GENERIC_bEnumChartInfoBegin(25.7, -80.2));
  EXPECT_GT(fakes_->lastScale, 0.0);
  EXPECT_DOUBLE_EQ(fakes_->lastRadius, 25.0 * fakes_->lastScale);
  POSITION at{25.7, -80.2};
  POINT m{};
  nv_DegrToMeter(&at, &m);
  EXPECT_DOUBLE_EQ(fakes_->lastScale, 1024.0 / U_NAV_u16ScalingMMPerKm(m.y) * 1048576.0 / 262144);
  char text[32] = {};
  // The pilot call fills two entries in each array, one for each direction.
  int depth = 0, azimuth[2] = {}, deeper[2] = {}, user[2] = {};
  EXPECT_NE(U_CHART_GENERIC_vQSVPilotInit(25.7, -80.2, 10, 5.0, text, &depth, azimuth, deeper, user), nullptr);
  EXPECT_STREQ(text, "12 feet");
  EXPECT_EQ(depth, 12);
  // Both directions as the library gave them (the fake's pick).
  EXPECT_EQ(azimuth[0], 90);
  EXPECT_EQ(azimuth[1], 270);
  EXPECT_EQ(deeper[0], -1);  // the first direction's deeper water lies on its left
  EXPECT_EQ(deeper[1], 1);
  // The pilot call hands the library 25 times the scale that the object query used.
  EXPECT_DOUBLE_EQ(fakes_->lastScale, 25.0 * 1024.0 / U_NAV_u16ScalingMMPerKm(m.y) * 1048576.0 / 262144);
}

TEST_F(ChartSource, TheFolderSwitchNeedsALoadedListAndTheLayerFolder) {
  U_CHART_GENERIC_vChartCardOpen(0, 1350, 768);
  EXPECT_FALSE(U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(1, 1350, 768));  // no card in slot 1
  // The same call succeeds once a card with the folder is in slot 1. The folder is written in
  // capitals here and in mixed case on the first card; both have to be found.
  const std::string other = TEST_ChartCardInsert(1, "other");
  ASSERT_TRUE(TEST_ChartCardMakeFolder(other, "SHOALCFT"));
  EXPECT_TRUE(U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(1, 1350, 768));
  EXPECT_EQ(fakes_->lastPath, "/mnt/mmc1");
  EXPECT_EQ(PathName(), "1AA");
  // Card and folder of layer 0 are still there, so the refusal can only come from the list not
  // being loaded.
  TEST_vChartLayerListLoaded(false);
  EXPECT_FALSE(U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(0, 1350, 768));
}

}  // namespace
