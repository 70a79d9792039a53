// Record layouts, the files the store writes (checked against bytes written out by hand), links
// and the slot hash.
#include <gtest/gtest.h>

#include <cstring>

#include "core/store/h_database.h"
#include "board/navmath/nav_records.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "support/nav_doubles.h"
#include "support/navgen.h"

namespace {

using navgen::Bytes;

// Reads one file back from below the doubles' root directory, so that a test compares the bytes on
// disk and not the store's copy in memory. The path is relative, for example "wpts/2".
Bytes s_file(const std::string& rel) { return navgen::ReadFile(NAV_DOUBLES_Root() + "/" + rel); }

// A new store for each test makes the slot numbers predictable: the tests below expect their first
// waypoint in slot 2 and their first track in slot 0.
class NavRecords : public ::testing::Test {
 protected:
  void SetUp() override { NAV_DOUBLES_vFreshStore(); }
};

TEST(NavLayout, SizesAndOffsets) {
  EXPECT_EQ(sizeof(WAYPOINT), 28u);
  EXPECT_EQ(sizeof(GROUP_HEADER), 28u);
  EXPECT_EQ(sizeof(GROUP_BODY), 28u);
  // 4 bytes of count word, 4 of date, 20 of name and 50 two-byte waypoint indexes make 128. With
  // the 8-byte file header that gives the 136-byte route file checked below.
  EXPECT_EQ(sizeof(ROUTE), 128u);
  EXPECT_EQ(sizeof(TRACK_HEADER), 60u);
  EXPECT_EQ(sizeof(TRACK), 131072u);
  EXPECT_EQ(sizeof(ROVELO), 3072u);
  EXPECT_EQ(offsetof(ROVELO_HEADER, u64UID), 64u);
  EXPECT_EQ(sizeof(FILE_HEADER), 8u);
  // The route's count word: count in bits 0-29, hide 30, not shared 31.
  ROUTE r = {};
  // The largest value that 30 bits hold. The count word is written low byte first, so its top byte
  // is bytes[3]; 0x3F there shows that a full count leaves both flag bits clear.
  r.nCount = 0x3FFFFFFF;
  U8 bytes[128];
  NAV_vRouteToBytes(&r, bytes);
  EXPECT_EQ(bytes[3], 0x3F);
  // With the count at zero, bytes[3] shows one flag at a time: bit 30 of the word is 0x40 of the
  // top byte, bit 31 is 0x80.
  r.nCount = 0;
  r.bHide = 1;
  NAV_vRouteToBytes(&r, bytes);
  EXPECT_EQ(bytes[3], 0x40);
  r.bHide = 0;
  r.bRtNotShared = 1;
  NAV_vRouteToBytes(&r, bytes);
  EXPECT_EQ(bytes[3], 0x80);
  // The status byte: kind in bits 0-5, hide 6, not shared 7, in every slot form.
  WAYPOINT w = {};
  // 0xD1 is 1101 0001 in binary: bit 7 and bit 6 are set, and the low six bits give 0x11. The kind
  // must come out without the two flags.
  NAV_vWaypointFromBytes(navgen::Waypoint(0xD1, 0, 0, 0, 0, 0, "").data(), &w);
  EXPECT_EQ(w.u8Status, 0x11);
  EXPECT_EQ(w.bHide, 1);
  EXPECT_EQ(w.bWpNotShared, 1);
  EXPECT_EQ(NAV_GroupBodyOf(&w).u8Status, 0x11);
}

TEST_F(NavRecords, WaypointFileIsTheThirtySixBytes) {
  WAYPOINT w = {};
  w.u8Status = NAV_KIND_SAVED;
  w.u8Icon = 5;
  w.u16Depth = 250;
  w.u32DateTime = 1700000000;
  w.pt = {1000, -2000};
  std::strcpy(w.sName, "HOME");
  // The first slot after the root group's header and body.
  ASSERT_EQ(T_NAV_u16WaypointAdd(&w, FALSE, FALSE), 2);
  // 8 header bytes and the 28-byte record. The header ends in type 2, version 3 and slot 2;
  // numbers are low byte first, so depth 250 is fa 00 and y = -2000 is 30 f8 ff ff.
  const Bytes expected = {0x10, 0x42, 0x02, 0x00, 0x02, 0x03, 0x02, 0x00, 0x01, 0x05, 0xfa, 0x00,
                          0x00, 0xf1, 0x53, 0x65, 0xe8, 0x03, 0x00, 0x00, 0x30, 0xf8, 0xff, 0xff,
                          0x48, 0x4f, 0x4d, 0x45, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(s_file("wpts/2"), expected);
}

TEST_F(NavRecords, RouteFileBytes) {
  ROUTE r = {};
  r.nCount = 3;
  r.bRtNotShared = 1;
  r.u32DateTime = 1;
  std::strcpy(r.sName, "R1");
  r.anWaypoint[0] = 0;
  r.anWaypoint[1] = 1;
  r.anWaypoint[2] = 4096;
  const U16 slot = T_NAV_nAddRoute(&r);
  ASSERT_EQ(slot, 49);  // not shared: from the top
  Bytes expected = {0x10, 0x42, 0x02, 0x00, 0x03, 0x03, 0x31, 0x00,  // header, route 49
                    0x03, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00, 'R', '1'};
  // The name starts at byte 16, after the file header, the count and the date, and its 20 bytes
  // are zero-filled up to byte 36, where the indexes begin.
  expected.resize(8 + 28, 0);
  // The indexes 0, 1 and 4096, low byte first. 4096 is 0x1000, slot 0 of bank 1, so the bank
  // number must reach the file with the slot.
  for (U8 b : {0x00, 0x00, 0x01, 0x00, 0x00, 0x10}) expected.push_back(b);
  expected.resize(136, 0);
  EXPECT_EQ(s_file("routes/49"), expected);
}

TEST_F(NavRecords, RecordedTrackFileStartsWithTheHeader) {
  ROVELO r = {};
  // The header fields get values that differ from their neighbours, so two fields written in the
  // wrong order would show up in the byte comparison.
  r.tHeader.nCount = 2;
  r.tHeader.u32DateTime = 0x01020304;
  std::strcpy(r.tHeader.sName, "TRK");
  r.tHeader.pad1 = 0x11;
  r.tHeader.u32Flags = 0x22;
  r.tHeader.u32TotalLengthFt = 0x33;
  r.tHeader.u32DateTimeLastUsed = 0x44;
  r.tHeader.u32Visible = 1;
  r.tHeader.u32Style = 2;
  r.tHeader.u32Color = 17;
  r.tHeader.ptLowerLeft = {-1, -2};
  r.tHeader.ptUpperRight = {0x100, 0x200};
  r.tHeader.u64UID = 0x0000600000000ABCull;
  T_NAV_NVRAM_vSaveRovelo(&r, 7, FALSE);
  const Bytes expected = {0x10, 0x42, 0x02, 0x00, 0x04, 0x01, 0x07, 0x00,  // header: type 4, version 1
                          0x02, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01,  // count, date
                          'T',  'R',  'K',  0,    0,    0,    0,    0,    0, 0, 0, 0,  // name
                          0x11, 0,    0,    0,    0x22, 0,    0,    0,    0x33, 0, 0, 0, 0x44, 0, 0, 0,
                          1,    0,    0,    0,    2,    0,    0,    0,    17,   0, 0, 0,  // visible, style, colour
                          0xff, 0xff, 0xff, 0xff, 0xfe, 0xff, 0xff, 0xff,  // lower left
                          0x00, 0x01, 0,    0,    0x00, 0x02, 0,    0,     // upper right
                          0xbc, 0x0a, 0,    0,    0,    0x60, 0,    0};    // uid at 64
  const Bytes file = s_file("rovelos/7");
  ASSERT_EQ(file.size(), 3080u);
  // 80 bytes are the 8-byte file header and the record up to the end of the uid, which starts at
  // record offset 64 and takes 8 bytes.
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 80), expected);
}

TEST_F(NavRecords, TrackFileStartsWithTheHeader) {
  // Static because the record is 128 KiB, a lot for a stack frame. It is cleared by hand since a
  // static keeps its contents if the test is repeated in one process.
  static TRACK t;
  std::memset(&t, 0, sizeof t);
  U_NAV_vAddTrackPoint(&t, POINT{100, 200}, 0, FALSE);
  U_NAV_vAddTrackPoint(&t, POINT{90, 260}, 7, FALSE);
  ASSERT_EQ(T_NAV_nAddTrack(&t, 0x0A0B0C0D, "T1", FALSE), 0);
  // The corners are taken per axis and need not be track points: (100, 200) and (90, 260) give
  // lower left (90, 200) and upper right (100, 260). 260 is 0x0104, written 04 01.
  const Bytes expected = {0x10, 0x42, 0x02, 0x00, 0x01, 0x03, 0x00, 0x00,  // header: type 1, version 3
                          0x02, 0x00, 0x00, 0x00, 0x0d, 0x0c, 0x0b, 0x0a,  // count 2, first delta 0, date
                          100,  0,    0,    0,    200,  0,    0,    0,     // first
                          90,   0,    0,    0,    0x04, 0x01, 0,    0,     // last
                          90,   0,    0,    0,    200,  0,    0,    0,     // lower left
                          100,  0,    0,    0,    0x04, 0x01, 0,    0,     // upper right
                          'T',  '1',  0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Bytes file = s_file("tracks/0");
  ASSERT_EQ(file.size(), 131080u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 68), expected);
  // The first step follows the header: -10 east, +60 north, depth 7.
  EXPECT_EQ(Bytes(file.begin() + 68, file.begin() + 74), (Bytes{0xf6, 0xff, 0x3c, 0x00, 0x07, 0x00}));
}

TEST(NavLinks, Classes) {
  // A track link keeps its unit above the low six bits: unit 5 is 0x140, and with track 49 and the
  // 0x8000 bit the link is 0x8171. The same link with unit 6 must count as foreign.
  const U16 own = 5 * 64, other = 6 * 64;
  struct Case {
    U16 link;
    NAV_LINK_CLASS expected;
  };
  // The cases sit on the edges of the ranges: slot 2999 (0xBB7) is the last waypoint and 49 (0x31)
  // the last route or recorded track, so 0xCBB8, 0x8832 and 0x4C32 are one too far.
  const Case cases[] = {
      {0x3BB7, NAV_LINK_WAYPOINT},
      {0xC000, NAV_LINK_GROUP},
      {0xCFFF, NAV_LINK_GROUP},
      {0x8831, NAV_LINK_ROUTE},
      {0xCBB8, NAV_LINK_NOTHING},
      {0x8832, NAV_LINK_NOTHING},
      {static_cast<U16>(0x8000 | own | 49), NAV_LINK_TRACK},
      {static_cast<U16>(0x8000 | other | 49), NAV_LINK_FOREIGN_TRACK},
      {0x4C31, NAV_LINK_ROVELO},
      {0x4C32, NAV_LINK_NOTHING},
      {0xFFFF, NAV_LINK_NOTHING},
  };
  for (const Case& c : cases) EXPECT_EQ(NAV_eClassifyLink(c.link, own), c.expected) << std::hex << c.link;
  // The top four bits are the bank and the low twelve the slot: 0x3BB7 splits into 3 and 0xBB7,
  // which is 2999.
  EXPECT_EQ(NAV_u32Bank(0x3BB7), 3u);
  EXPECT_EQ(NAV_u32Slot(0x3BB7), 2999u);
}

// The CRC of the slot hash, bit by bit: the register takes each message bit at the bottom.
U16 s_bitwiseCrc(const U8* data, size_t size) {
  U32 crc = 0;
  for (size_t i = 0; i < size; i++) {
    // Bits go in from the highest to the lowest of each byte; the other direction would give a
    // different CRC.
    for (int bit = 7; bit >= 0; bit--) {
      crc = (crc << 1) | ((data[i] >> bit) & 1);
      // The polynomial is written with its own bit 16, so the exclusive-or also removes the bit
      // just shifted out and the register is back within 16 bits.
      if (crc & 0x10000) crc ^= 0x11021;
    }
  }
  return static_cast<U16>(crc);
}

TEST(NavHash, EqualsTheBitwiseCrc) {
  // As message bits enter at the bottom, sixteen more shifts are needed before the last of them
  // has gone through the polynomial. The two zero bytes supply these for the reference value; the
  // slot hash below is taken without such an addition.
  const U8 check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0};
  ASSERT_EQ(s_bitwiseCrc(check, sizeof check), 0x31C3);  // the reference with its two closing zeros
  // Status 0x81 carries the not-shared bit, so the comparison also covers a flag that the WAYPOINT
  // keeps apart from its kind.
  const Bytes slot = navgen::Waypoint(0x81, 12, 300, 1234567, -77, 88, "LAKE 7");
  WAYPOINT w;
  NAV_vWaypointFromBytes(slot.data(), &w);
  EXPECT_EQ(T_NAV_TWR_u16HashWaypoint(&w), s_bitwiseCrc(slot.data(), slot.size()));
}

}  // namespace
