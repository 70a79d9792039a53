// Intake of community tile archives on a card: moves, unpacking with overwrite, removal only
// after a whole archive was placed, and refused archives that stay and write nothing.
#include "livemap/u_socialdata_intake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "livemap/u_socialdatamng.h"
#include "support/livemap_cards.h"
#include "support/nav_card.h"

namespace {

namespace fs = std::filesystem;

LiveBytes Bytes(const std::string& text) { return LiveBytes(text.begin(), text.end()); }

class Intake : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(&SocialDataMng, 0, sizeof SocialDataMng);
    m_card = ::testing::TempDir() + "/intakecard";
    fs::remove_all(m_card);
    fs::create_directories(m_card + "/zrdata");
    ASSERT_TRUE(NAV_CARD_bInsert(0, m_card, false));
    U_SOCIALDATAMNG_vSetCardPaths(0);
  }
  void TearDown() override { NAV_CARD_vRemove(0); }
  void Write(const std::string& rel, const LiveBytes& bytes) {
    fs::create_directories(fs::path(m_card + "/" + rel).parent_path());
    std::ofstream f(m_card + "/" + rel, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  LiveBytes Read(const std::string& rel) {
    std::ifstream f(m_card + "/" + rel, std::ios::binary);
    return LiveBytes(std::istreambuf_iterator<char>(f), {});
  }
  bool Exists(const std::string& rel) { return fs::exists(m_card + "/" + rel); }
  // Every file of the card, relative to its root.
  std::set<std::string> Files() {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(m_card))
      if (e.is_regular_file()) out.insert(fs::relative(e.path(), m_card).string());
    return out;
  }
  std::string m_card;
};

// One stored entry "AB.zrs" holding "xyz", written out by hand.
TEST_F(Intake, HandWrittenStoredArchive) {
  const LiveBytes zip = {
      // local header: signature, version 20, flags, method 0, time, date, CRC, sizes, name length
      0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0x59, 0x67, 0xba, 0x8e, 0xeb,
      0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 'A', 'B', '.', 'z', 'r', 's',
      'x', 'y', 'z',
      // central directory entry: versions, flags, method, time, date, CRC, sizes, lengths, offset 0
      0x50, 0x4b, 0x01, 0x02, 0x14, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0x59, 0x67, 0xba,
      0x8e, 0xeb, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 'A', 'B', '.', 'z', 'r', 's',
      // end record: disks 0, 1 entry twice, directory of 52 bytes at 39, no comment
      0x50, 0x4b, 0x05, 0x06, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x34, 0x00, 0x00, 0x00, 0x27, 0x00,
      0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(LIVE_Zip({{"AB.zrs", Bytes("xyz"), 0}}), zip);
  Write("zrs7abcd.zip", zip);
  EXPECT_EQ(U_SOCIALDATAMNG_s32ScanSocialData(), 1);
  EXPECT_EQ(Read("zrsocial/AB.zrs"), Bytes("xyz"));
  EXPECT_EQ(Files(), (std::set<std::string>{"zrsocial/AB.zrs"}));
}

// Archives of the root and of "zrdata/" (any letter case) end as tiles in "zrsocial/", an
// older tile of the same name replaced, both archives gone; other files stay untouched.
TEST_F(Intake, ArchivesOfRootAndDataFolderAreUnpackedAndRemoved) {
  LiveBytes big(300000);
  for (size_t i = 0; i < big.size(); i++) big[i] = static_cast<U8>(i * 7 / 13);
  const LiveBytes a = LIVE_SocialTile({{1, 2, 3}}, 1.0f), b = LIVE_SocialTile({{4, 5, 6}, {7, 8, 9}}, 0.5f);
  Write("zrsocial/" + LIVE_SocialTileName(1, 2), Bytes("old tile"));
  Write("zrs1abcd.zip", LIVE_Zip({{LIVE_SocialTileName(1, 2), a, 8}, {LIVE_SocialTileName(3, 4), big, 8}}));
  Write("zrdata/ZRS2ABCD.ZIP", LIVE_Zip({{LIVE_SocialTileName(5, 6), b, 0}}));
  Write("zrs1abcd.txt", Bytes("keep"));
  Write("zrs1abc.zip", Bytes("not an archive name"));
  EXPECT_EQ(U_SOCIALDATAMNG_s32ScanSocialData(), 3);
  EXPECT_EQ(Read("zrsocial/" + LIVE_SocialTileName(1, 2)), a);
  EXPECT_EQ(Read("zrsocial/" + LIVE_SocialTileName(3, 4)), big);
  EXPECT_EQ(Read("zrsocial/" + LIVE_SocialTileName(5, 6)), b);
  EXPECT_EQ(Files(), (std::set<std::string>{"zrsocial/00010002.zrs", "zrsocial/00030004.zrs", "zrsocial/00050006.zrs",
                                            "zrs1abcd.txt", "zrs1abc.zip"}));
}

// Names that a shell would have run are plain names here: the archive is unpacked like any.
TEST_F(Intake, ArchiveNamesAreNeverCommands) {
  Write("zrs1;x;$.zip", LIVE_Zip({{"00AA00BB.zrs", Bytes("t1"), 8}}));
  Write("zrs2$(x).zip", LIVE_Zip({{"00AA00BC.zrs", Bytes("t2"), 0}}));
  Write("zrdata/zrs3`x`y.zip", LIVE_Zip({{"00AA00BD.zrs", Bytes("t3"), 8}}));
  // 11 characters: not an archive name at all, left alone.
  const LiveBytes eleven = LIVE_Zip({{"00AA00BE.zrs", Bytes("t4"), 8}});
  Write("zrs1;x;.zip", eleven);
  EXPECT_EQ(U_SOCIALDATAMNG_s32ScanSocialData(), 3);
  EXPECT_EQ(Files(), (std::set<std::string>{"zrsocial/00AA00BB.zrs", "zrsocial/00AA00BC.zrs", "zrsocial/00AA00BD.zrs",
                                            "zrs1;x;.zip"}));
  EXPECT_EQ(Read("zrs1;x;.zip"), eleven);
}

// A refused archive stays in the tile folder, logged, and nothing of it is written; a good
// archive beside it is unpacked.
TEST_F(Intake, RefusedArchivesStayAndWriteNothing) {
  const LiveBytes tile = Bytes("tile bytes");
  const struct {
    const char* why;
    LiveBytes zip;
  } kCases[] = {
      {"bad CRC", LIVE_Zip({{"00000001.zrs", tile, 8}, {"00000002.zrs", tile, 8, 0, true}})},
      {"bad CRC", LIVE_Zip({{"00000001.zrs", tile, 0, 0, true}})},
      {"unsupported method", LIVE_Zip({{"00000001.zrs", tile, 12}})},
      {"encrypted entry", LIVE_Zip({{"00000001.zrs", tile, 0, 1}})},
      {"zip64 entry", LIVE_Zip({{"00000001.zrs", tile, 8, 0, false, true}})},
      {"entry above 8 MiB", LIVE_Zip({{"00000001.zrs", LiveBytes((9u << 20) + 1, 0x5A), 0}})},
      {"entry name not a tile name", LIVE_Zip({{"00000001.zrs", tile, 8}, {"../x.zrs", tile, 8}})},
      {"entry name not a tile name", LIVE_Zip({{"dir/x.zrs", tile, 8}})},
      {"entry name not a tile name", LIVE_Zip({{"00000001.txt", tile, 0}})},
      {"entry name not a tile name", LIVE_Zip({{"/tmp/00000001.zrs", tile, 0}})},
      {"no end of central directory", Bytes("PK\x03\x04 not really an archive, only its first bytes")},
      {"too short for an archive", {}},
  };
  for (const auto& c : kCases) {
    fs::remove_all(m_card);
    fs::create_directories(m_card + "/zrdata");
    Write("zrs5bad0.zip", c.zip);
    Write("zrdata/zrs6good.zip", LIVE_Zip({{"00000009.zrs", tile, 8}}));
    testing::internal::CaptureStdout();
    EXPECT_EQ(U_SOCIALDATAMNG_s32ScanSocialData(), 1) << c.why;
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(std::string("zrs5bad0.zip refused: ") + c.why), std::string::npos) << c.why << "\n" << log;
    EXPECT_EQ(Files(), (std::set<std::string>{"zrsocial/zrs5bad0.zip", "zrsocial/00000009.zrs"})) << c.why;
    EXPECT_EQ(Read("zrsocial/zrs5bad0.zip"), c.zip) << c.why;
  }
}

// An entry above 8 MiB is refused before anything is inflated; an empty archive is removed.
TEST_F(Intake, SizesAndEmptyArchives) {
  LiveBytes huge(SOCIALDATA_INTAKE_MAX_ENTRY + 1, 0);
  Write("zrs1huge.zip", LIVE_Zip({{"00000001.zrs", huge, 8}}));
  LiveBytes max(SOCIALDATA_INTAKE_MAX_ENTRY, 0x11);
  Write("zrs2full.zip", LIVE_Zip({{"00000002.zrs", max, 8}}));
  Write("zrs3none.zip", LIVE_Zip({}));
  EXPECT_EQ(U_SOCIALDATAMNG_s32ScanSocialData(), 1);
  EXPECT_EQ(Files(), (std::set<std::string>{"zrsocial/zrs1huge.zip", "zrsocial/00000002.zrs"}));
  EXPECT_EQ(fs::file_size(m_card + "/zrsocial/00000002.zrs"), SOCIALDATA_INTAKE_MAX_ENTRY);
}

// A read-only card keeps its archives where they are.
TEST_F(Intake, ReadOnlyCardKeepsItsArchives) {
  NAV_CARD_vRemove(0);
  Write("zrs1abcd.zip", LIVE_Zip({{"00000001.zrs", Bytes("t"), 8}}));
  ASSERT_TRUE(NAV_CARD_bInsert(0, m_card, true));
  EXPECT_EQ(U_SOCIALDATAMNG_s32ScanSocialData(), 0);
  EXPECT_EQ(Files(), (std::set<std::string>{"zrs1abcd.zip"}));
}

}  // namespace
