// Exchange records: each layout against bytes written out by hand, both directions; the counts
// that bound conversions; older versions; the reader of one record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/navmath/u_nav_track.h"
#include "board/navmath/nav_records.h"
#include "nav/store/t_nav_data.h"

namespace {

using Bytes = std::vector<U8>;

// Checks the conversion of navigation records between the host's little-endian bytes and the
// big-endian exchange form, mostly against bytes written out by hand. The helpers build byte
// vectors: a record is an 8-byte header followed by its payload, and conversions work in place on
// that memory. The header's type and version and, for slots, the payload's first byte decide the
// layout, while the count inside a record decides how many entries are swapped. Older layouts are
// upgraded to the current one, and a refused record shows as type 0, a zero length or a null
// pointer, depending on the function.
Bytes s_hex(const char* text) {
  Bytes out;
  for (const char* p = text; *p != 0;) {
    if (*p == ' ') {
      p++;
      continue;
    }
    // Two digits are taken for each byte, so spaces may stand only between whole pairs: "0c 08"
    // gives 0x0C and 0x08.
    out.push_back(static_cast<U8>(std::strtoul(std::string(p, 2).c_str(), nullptr, 16)));
    p += 2;
  }
  return out;
}

// Builds the header in host order, low byte first: a size of 136 becomes 88 00. The exchange form
// comes later, from T_NAV_DATA_vHostToBigEndian.
Bytes s_header(U8 type, U8 version, U16 size, U16 index) {
  Bytes b(8);
  NAV_DATA_STRUCTURE_HEADER h = {type, version, size, index, 0};
  T_NAV_DATA_vHeaderToBytes(&h, b.data());
  return b;
}

// Host record with its header to exchange order and back: the exchange bytes must start with
// `expected`, and the way back must give the host bytes again.
void s_roundTrip(const Bytes& host, const Bytes& expected) {
  Bytes x = host;
  // Going out, the function gets header and payload together. Coming back, it gets the parsed
  // header and the payload from byte 8 on.
  T_NAV_DATA_vHostToBigEndian(x.data());
  ASSERT_GE(x.size(), expected.size());
  EXPECT_EQ(Bytes(x.begin(), x.begin() + static_cast<long>(expected.size())), expected);
  NAV_DATA_STRUCTURE_HEADER h;
  // The exchange bytes are parsed as if in host order, so h holds swapped numbers at first, 36 as
  // 0x2400. T_NAV_DATA_vBigEndianToHost then puts h right along with the payload.
  T_NAV_DATA_vHeaderFromBytes(x.data(), &h);
  T_NAV_DATA_vBigEndianToHost(&h, x.data() + 8);
  EXPECT_NE(h.u8Type, 0);
  // The way back corrected h and the payload but not the header bytes in x, so they are written
  // again before the whole record is compared.
  T_NAV_DATA_vHeaderToBytes(&h, x.data());
  EXPECT_EQ(x, host);
}

Bytes s_append(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Three layouts share type 2 and 28 bytes, and the first byte tells them apart: 01 here for a
// waypoint, 90 for a group header, 11 for a group body. A wrong choice would swap the wrong
// widths, such as a 4-byte coordinate as two 2-byte links.
TEST(NavExchange, SlotFormsMatchHandWrittenBytes) {
  WAYPOINT w = {};
  w.u8Status = NAV_KIND_SAVED;
  w.u8Icon = 5;
  w.u16Depth = 250;
  w.u32DateTime = 0x6553F100;
  w.pt = {1000, -2000};
  std::memcpy(w.sName, "HOME", 4);
  Bytes rec(28);
  NAV_vWaypointToBytes(&w, rec.data());
  s_roundTrip(s_append(s_header(2, 3, 36, 2), rec),
              s_hex("02 03 00 24 00 02 00 00 01 05 00 fa 65 53 f1 00 00 00 03 e8 ff ff f8 30 48 4f 4d 45 00 00 00 00 00 00 00 00"));

  // A group header: not shared, icon 1, date, parent none, first body 0xC005, name FISH.
  Bytes header = s_hex("90 01 00 00 04 03 02 01 ff ff 00 00 05 c0 00 00 46 49 53 48 00 00 00 00 00 00 00 00");
  s_roundTrip(s_append(s_header(2, 3, 36, 7), header),
              s_hex("02 03 00 24 00 07 00 00 90 01 00 00 01 02 03 04 ff ff 00 00 c0 05 00 00 46 49 53 48 00 00 00 00 00 00 00 00"));

  // A group body: next 0xCFFF, links 0x0001 and 0x8800, the rest none.
  Bytes body = s_hex("11 00 ff cf 01 00 00 88");
  // The body is four bytes and then twelve 2-byte links. An empty link is FF FF and reads the same
  // in both orders.
  body.resize(28, 0xFF);
  Bytes bodyOut = s_hex("02 03 00 24 0b b8 00 00 11 00 cf ff 00 01 88 00");
  bodyOut.resize(36, 0xFF);
  s_roundTrip(s_append(s_header(2, 3, 36, 3000), body), bodyOut);
}

TEST(NavExchange, RouteMatchesHandWrittenBytes) {
  ROUTE r = {};
  r.nCount = 2;
  r.bHide = 1;
  r.u32DateTime = 0x11223344;
  std::memcpy(r.sName, "RT", 2);
  // Every point gets a value whose bytes differ, so the 48 beyond the count show whether they were
  // swapped: untouched they read 02 01, swapped they would read 01 02.
  for (U16& p : r.anWaypoint) p = 0x0102;
  r.anWaypoint[0] = 5;
  r.anWaypoint[1] = 7;
  Bytes rec(128);
  NAV_vRouteToBytes(&r, rec.data());
  // Points beyond the count stay as in memory (little-endian).
  Bytes expected = s_hex("03 03 00 88 00 31 00 00 40 00 00 02 11 22 33 44 52 54");
  // The points start at 36: 8 bytes of header, 4 of flags and count, 4 of date and 20 of name. The
  // hide flag is the 40 in the top byte of the count.
  expected.resize(36, 0);
  for (U8 b : s_hex("00 05 00 07")) expected.push_back(b);
  for (int i = 0; i < 48; i++) {
    expected.push_back(0x02);
    expected.push_back(0x01);
  }
  s_roundTrip(s_append(s_header(3, 3, 136, 49), rec), expected);
}

TEST(NavExchange, TrackStartMatchesHandWrittenBytes) {
  static TRACK t;
  std::memset(&t, 0, sizeof t);
  t.sHeader.u16Count = 3;
  t.sHeader.u32DateTime = 0x0A0B0C0D;
  t.sHeader.ptFirst = {1, -1};
  t.sHeader.ptLast = {2, -2};
  t.sHeader.ptLowerLeft = {0, -2};
  t.sHeader.ptUpperRight = {2, 0};
  std::memcpy(t.sHeader.sName, "TRK", 3);
  t.aDelta[0] = {1, -1, 0x0102};
  t.aDelta[3] = {0x0304, 0, 0};  // beyond the count: as in memory
  Bytes rec(TRACK_RECORD_BYTES);
  U_NAV_vTrackToBytes(&t, rec.data());
  Bytes expected = s_hex(
      "01 03 00 00 00 0c 00 00 00 03 00 00 0a 0b 0c 0d 00 00 00 01 ff ff ff ff 00 00 00 02 ff ff ff fe "
      "00 00 00 00 ff ff ff fe 00 00 00 02 00 00 00 00 54 52 4b");
  // The deltas start at 68, after the 8-byte header and 60 bytes of track header that end with the
  // 20-byte name.
  expected.resize(68, 0);
  for (U8 b : s_hex("00 01 ff ff 01 02")) expected.push_back(b);
  // Three counted deltas of 6 bytes fill 18 bytes, so the fourth starts at 86 and keeps its low
  // byte first.
  expected.resize(68 + 18, 0);
  for (U8 b : s_hex("04 03")) expected.push_back(b);
  s_roundTrip(s_append(s_header(1, 3, 0, 12), rec), expected);
}

TEST(NavExchange, RecordedTrackStartMatchesHandWrittenBytes) {
  static ROVELO r;
  std::memset(&r, 0, sizeof r);
  ROVELO_HEADER& h = r.tHeader;
  h.nCount = 2;
  h.u32DateTime = 0x01020304;
  std::memcpy(h.sName, "RV1", 3);
  h.u32Flags = 0x11223344;
  h.u32TotalLengthFt = 0x100;
  h.u32DateTimeLastUsed = 5;
  h.u32Visible = 1;
  h.u32Style = 1;
  h.u32Color = 17;
  h.ptLowerLeft = {10, 20};
  h.ptUpperRight = {30, 40};
  h.u64UID = 0x0102030405060708ull;
  h.u32LastModifiedTimeNDate = 9;
  h.u32DisplayedOnChart = 0xAABBCCDD;
  h.u32ClosestTP = 1;
  h.u32ClosestDTG = 2;
  h.u32ClosestBRG = 3;
  h.u32MMCToRoveloId = 7;
  h.ptOriginPt = {1, 2};
  h.u32PointsHash = 0x01020304;
  r.aTrackPoints[0] = {-1, 1};
  Bytes rec(NAV_ROVELO_BYTES);
  NAV_vRoveloToBytes(&r, rec.data());
  Bytes x = s_append(s_header(4, 1, 3080, 0), rec);
  T_NAV_DATA_vHostToBigEndian(x.data());
  // The order is mixed. Count, dates, length, style, box and UID go out big-endian, while the
  // flags, u32DisplayedOnChart, u32MMCToRoveloId, the origin point and the hash keep the host's
  // order. The three closest-point fields, set to 1, 2 and 3 above, go out as zeros.
  const Bytes expected = s_hex(
      "04 01 0c 08 00 00 00 00 "
      "00 00 00 02 01 02 03 04 52 56 31 00 00 00 00 00 00 00 00 00 00 00 00 00 44 33 22 11 "
      "00 00 01 00 00 00 00 05 00 00 00 01 00 00 00 01 00 00 00 11 00 00 00 0a 00 00 00 14 "
      "00 00 00 1e 00 00 00 28 01 02 03 04 05 06 07 08 00 00 00 09 dd cc bb aa "
      "00 00 00 00 00 00 00 00 00 00 00 00 07 00 00 00 01 00 00 00 02 00 00 00 04 03 02 01");
  ASSERT_EQ(expected.size(), 116u);
  EXPECT_EQ(Bytes(x.begin(), x.begin() + 116), expected);
  // The track points start 256 bytes into the record, at 264 with the header, and are swapped as
  // 4-byte numbers.
  EXPECT_EQ(Bytes(x.begin() + 264, x.begin() + 272), s_hex("ff ff ff ff 00 00 00 01"));
  // Back: the closest-point fields come back as 0, everything else as it was.
  NAV_DATA_STRUCTURE_HEADER hh;
  T_NAV_DATA_vHeaderFromBytes(x.data(), &hh);
  T_NAV_DATA_vBigEndianToHost(&hh, x.data() + 8);
  ROVELO back;
  NAV_vRoveloFromBytes(x.data() + 8, &back);
  EXPECT_EQ(back.tHeader.u32ClosestTP + back.tHeader.u32ClosestDTG + back.tHeader.u32ClosestBRG, 0u);
  EXPECT_EQ(back.tHeader.u32Flags, 0x11223344u);
  EXPECT_EQ(back.tHeader.u64UID, 0x0102030405060708ull);
  EXPECT_EQ(back.aTrackPoints[0].x, -1);
}

TEST(NavExchange, CountsBoundTheConvertedEntries) {
  struct Case {
    U8 version;
    U32 count, bytes, pointsAt, slots, converted;
  } cases[] = {
      {1, 25, 68, 8, 20, 20},   // the old layout holds 20 points
      {3, 60, 128, 28, 50, 50}, // the current one 50
      {3, 4, 128, 28, 50, 4},
  };
  for (const Case& c : cases) {
    Bytes rec(c.bytes, 0);
    // The count is written high byte first, as it stands in an exchange record.
    rec[0] = static_cast<U8>(c.count >> 24);
    rec[1] = static_cast<U8>(c.count >> 16);
    rec[2] = static_cast<U8>(c.count >> 8);
    rec[3] = static_cast<U8>(c.count);
    for (U32 i = 0; i < c.slots; i++) {
      rec[c.pointsAt + 2 * i] = 0x12;
      rec[c.pointsAt + 2 * i + 1] = 0x34;
    }
    NAV_DATA_STRUCTURE_HEADER h = {3, c.version, 0, 0, 0};
    T_NAV_DATA_vBigEndianToHost(&h, rec.data());
    EXPECT_EQ(h.u8Type, 3);
    U32 swapped = 0;
    // A swapped point starts with 0x34 and an untouched one with 0x12, so this counts the
    // conversions.
    for (U32 i = 0; i < c.slots; i++) swapped += rec[c.pointsAt + 2 * i] == 0x34 ? 1 : 0;
    EXPECT_EQ(swapped, c.converted) << int(c.version) << " " << c.count;
    // The limit applies to the entries and not to the count: 60 comes back as 60 though 50 points
    // were converted. Whoever reads the record afterwards has to bound the count again.
    EXPECT_EQ(rec[0] | rec[1] << 8, static_cast<int>(c.count & 0xFFFF));
  }
}

TEST(NavExchange, UnknownVersionsAndTypesComeBackAsTypeZero) {
  // For type 2 the kind in the first byte matters as well: version 9 is taken with kinds 16 and
  // 17, while version 4 with kind 1 is refused.
  struct Case {
    U8 type, version, kind;
    bool taken;
  } cases[] = {{1, 4, 0, false}, {2, 4, 1, false}, {2, 9, 16, true}, {2, 9, 17, true}, {3, 4, 0, false},
               {3, 0, 0, true},  {4, 7, 0, true},  {5, 1, 0, false}, {0, 0, 0, false}};
  for (const Case& c : cases) {
    Bytes rec(TRACK_RECORD_BYTES, 0);
    rec[0] = c.kind;
    // Size and index are given as they look when exchange bytes are read in host order. They are
    // put right for a refused type too: 0x2400 becomes 36 and 0x0100 becomes 1.
    NAV_DATA_STRUCTURE_HEADER h = {c.type, c.version, 0x2400, 0x0100, 0};
    T_NAV_DATA_vBigEndianToHost(&h, rec.data());
    EXPECT_EQ(h.u8Type != 0, c.taken) << int(c.type) << "/" << int(c.version);
    EXPECT_EQ(h.u16Size, 36);
    EXPECT_EQ(h.u16Index, 1);
  }
}

// A host-order version-2 track: count, first ring entry, date, two points, pairs from 24, name.
Bytes s_oldTrack(U32 pairs, U16 count, U16 first, const std::vector<std::pair<S16, S16>>& deltas) {
  // The name follows the ring of 4-byte pairs, so its place depends on the number of pairs, which
  // differs between the two old versions.
  const U32 nameAt = 24 + 4 * pairs;
  Bytes b(nameAt + 20, 0);
  b[0] = static_cast<U8>(count);
  b[1] = static_cast<U8>(count >> 8);
  b[2] = static_cast<U8>(first);
  b[3] = static_cast<U8>(first >> 8);
  b[4] = 0x44;  // date 0x11223344
  b[5] = 0x33;
  b[6] = 0x22;
  b[7] = 0x11;
  const S32 x0 = 20038000, y0 = 15433000;
  for (int i = 0; i < 4; i++) b[8 + i] = static_cast<U8>(static_cast<U32>(x0) >> (8 * i));
  for (int i = 0; i < 4; i++) b[12 + i] = static_cast<U8>(static_cast<U32>(y0) >> (8 * i));
  for (size_t k = 0; k < deltas.size(); k++) {
    // Entries are placed round the ring: with first at pairs - 1, the three deltas land at pairs -
    // 1, 0 and 1.
    const U32 at = 24 + 4 * ((first + k) % pairs);
    b[at] = static_cast<U8>(deltas[k].first);
    b[at + 1] = static_cast<U8>(static_cast<U16>(deltas[k].first) >> 8);
    b[at + 2] = static_cast<U8>(deltas[k].second);
    b[at + 3] = static_cast<U8>(static_cast<U16>(deltas[k].second) >> 8);
  }
  std::memcpy(&b[nameAt], "OLD", 3);
  return b;
}

TEST(NavExchange, OlderTracksBecomeCurrentOnesWithDepthZero) {
  for (U32 pairs : {NAV_TRACK_V2_PAIRS, NAV_TRACK_V1_PAIRS}) {
    // The ring starts at its last entry and wraps; x wraps round the world, y is held.
    const U16 first = static_cast<U16>(pairs - 1);
    Bytes old = s_oldTrack(pairs, 3, first, {{500, 500}, {-100, -300}, {7, 7}});
    static TRACK t;
    Bytes out(TRACK_RECORD_BYTES, 0xEE);
    if (pairs == NAV_TRACK_V2_PAIRS) vConvertV2ToV3Track(old.data(), out.data());
    else vConvertV1ToV3Track(old.data(), out.data());
    U_NAV_vTrackFromBytes(out.data(), &t);
    EXPECT_EQ(t.sHeader.u16Count, 3);
    // The ring is straightened on the way: the oldest delta, stored in the last place of the old
    // ring, becomes entry 0 of the new one.
    EXPECT_EQ(t.sHeader.u16FirstDelta, 0);
    EXPECT_EQ(t.sHeader.u32DateTime, 0x11223344u);
    EXPECT_STREQ(std::string(t.sHeader.sName, 3).c_str(), "OLD");
    EXPECT_EQ(t.aDelta[0].x, 500);
    EXPECT_EQ(t.aDelta[1].y, -300);
    EXPECT_EQ(t.aDelta[2].x, 7);
    for (int i = 0; i < 3; i++) EXPECT_EQ(t.aDelta[i].u16Depth, 0);
    EXPECT_EQ(t.aDelta[3].u16Depth, 0xEEEE);  // the rest of the ring as it was
    // Points: 20038000 -> 20038500 - 40076600 = -20038100 -> -20038200 -> -20038193.
    EXPECT_EQ(t.sHeader.ptLowerLeft.x, -20038200);
    EXPECT_EQ(t.sHeader.ptUpperRight.x, 20038000);
    // y is limited after each delta and not at the end: 15433000 + 500 is held at 15433198, and
    // minus 300 gives 15432898, the lowest value. Limiting only at the end would give 15433200 - 2
    // instead of 15432898 for that point.
    EXPECT_EQ(t.sHeader.ptUpperRight.y, 15433198);  // held at the top
    EXPECT_EQ(t.sHeader.ptLowerLeft.y, 15432898);
  }
}

TEST(NavExchange, ConvertRecordTakesOlderRoutesAndRefusesUnknownTypes) {
  // Version 1 route: count 25, hide bit, date, 20 points, name at 48.
  Bytes src = s_header(3, 1, 76, 4);
  Bytes rec(68, 0);
  rec[0] = 25;
  // Sets the hide bit in the source. It does not reach the result, where the flags come from the
  // destination: 0xAB has bit 0x80 set and 0x40 clear.
  rec[3] = 0x40;
  rec[4] = 9;
  for (int i = 0; i < 20; i++) rec[8 + 2 * i] = static_cast<U8>(i + 1);
  std::memcpy(&rec[48], "OLDROUTE", 8);
  src = s_append(src, rec);
  Bytes dest(128, 0xAB);
  Bytes header(8, 0);
  // The result is the length of the upgraded record, 8 + 128, and not the 76 bytes of the source.
  EXPECT_EQ(T_NAV_DATA_nConvertRecord(header.data(), dest.data(), src.data()), 136);
  EXPECT_EQ(header, s_hex("03 03 88 00 04 00 00 00"));
  ROUTE r;
  NAV_vRouteFromBytes(dest.data(), &r);
  // The count of 25 is carried over although the old layout holds 20 points; entries 20 to 49 are
  // filled with zeros in place of the 0xAB put there before.
  EXPECT_EQ(r.nCount, 25u);
  EXPECT_EQ(r.u32DateTime, 9u);
  EXPECT_EQ(std::string(r.sName), "OLDROUTE");
  EXPECT_EQ(r.anWaypoint[19], 20);
  EXPECT_EQ(r.anWaypoint[20], 0);
  EXPECT_EQ(r.anWaypoint[49], 0);
  // The destination's flag bits stay: 0xAB in the top byte is not shared, not hidden.
  EXPECT_EQ(r.bHide, 0u);
  EXPECT_EQ(r.bRtNotShared, 1u);

  Bytes five = s_append(s_header(5, 2, 36, 1), Bytes(28, 1));
  // Filled with 0xFF so that the check shows the refused header is written in full: type and index
  // are kept, version and size become 0.
  header.assign(8, 0xFF);
  EXPECT_EQ(T_NAV_DATA_nConvertRecord(header.data(), dest.data(), five.data()), 0);
  EXPECT_EQ(header, s_hex("05 00 00 00 01 00 00 00"));
}

// A stream holding the bytes, as a card file.
FILE* s_file(const Bytes& bytes) {
  FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  // The stream has to be repositioned between writing and reading, and the reader must start at
  // the header. A tmpfile goes away when it is closed.
  std::rewind(f);
  return f;
}

// Leaves the stream just behind the 8 header bytes, where the payload starts, and h as the file
// has it. The block returned belongs to the caller, who releases it with free; null means a short
// header or a refused record.
void* s_read(FILE* f, NAV_DATA_STRUCTURE_HEADER* h) {
  U8 b[8];
  if (std::fread(b, 1, 8, f) != 8) return nullptr;
  T_NAV_DATA_vHeaderFromBytes(b, h);
  return T_NAV_DATA_pvReadItem(f, h);
}

TEST(NavExchange, ReaderTakesOnlyWholeRecordsOfKnownForms) {
  // A version-2 track file of 8,048 bytes with size 0, in exchange order: read as version 3,
  // depths 0.
  Bytes be = s_hex("01 02 00 00 00 05 00 00 00 02 00 00 11 22 33 44 01 31 c1 70 00 eb 7d 28 00 00 00 00 00 00 00 00");
  be.resize(8 + 24, 0);
  for (U8 b : s_hex("00 01 00 02 00 03 00 04")) be.push_back(b);
  // Padded with zeros to the full length, because the reader takes whole records only: 8 of
  // header, 24 of track header, 1999 pairs of 4 and 20 of name make 8048.
  be.resize(8048, 0);
  FILE* f = s_file(be);
  NAV_DATA_STRUCTURE_HEADER h;
  U8* track = static_cast<U8*>(s_read(f, &h));
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(h.u8Version, 3);
  EXPECT_EQ(h.u16Index, 5);
  static TRACK t;
  U_NAV_vTrackFromBytes(track, &t);
  EXPECT_EQ(t.sHeader.u16Count, 2);
  EXPECT_EQ(t.sHeader.ptFirst.x, 20038000);
  EXPECT_EQ(t.aDelta[1].x, 3);
  EXPECT_EQ(t.aDelta[1].y, 4);
  EXPECT_EQ(t.aDelta[0].u16Depth + t.aDelta[1].u16Depth, 0);
  std::free(track);
  std::fclose(f);

  // A version-3 track (size 0) inside a longer file, as in DATA.YWR: refused, nothing consumed.
  Bytes ywr = s_append(s_header(1, 3, 0, 0), Bytes(TRACK_RECORD_BYTES, 0));
  // 36 more bytes follow the track, the length of one slot record with its header.
  ywr.resize(ywr.size() + 36, 0);
  f = s_file(ywr);
  EXPECT_EQ(s_read(f, &h), nullptr);
  // The stream still stands behind the header, so the caller can go on from the payload.
  EXPECT_EQ(std::ftell(f), 8);
  std::fclose(f);

  // A record passes when size, version and bytes present all fit. The version 1 route is refused
  // here, though T_NAV_DATA_nConvertRecord takes that layout. In the rovelo case 0x161 is 353
  // points, while (3072 - 256) / 8 leaves room for 352, so it fails on its count with all its
  // bytes there.
  struct Case {
    const char* what;
    Bytes bytes;
    bool ok;
  } cases[] = {
      {"slot", s_append(s_hex("02 03 00 24 00 01 00 00"), Bytes(28, 0)), true},
      {"old slot", s_append(s_hex("02 02 00 24 00 01 00 00"), Bytes(28, 0)), true},
      {"slot short", s_append(s_hex("02 03 00 24 00 01 00 00"), Bytes(27, 0)), false},
      {"slot size 35", s_append(s_hex("02 03 00 23 00 01 00 00"), Bytes(28, 0)), false},
      {"slot v1", s_append(s_hex("02 01 00 24 00 01 00 00"), Bytes(28, 0)), false},
      {"route", s_append(s_hex("03 03 00 88 00 01 00 00"), Bytes(128, 0)), true},
      {"old route", s_append(s_hex("03 01 00 4c 00 01 00 00"), Bytes(68, 0)), false},
      {"rovelo", s_append(s_hex("04 01 0c 08 00 01 00 00"), Bytes(3072, 0)), true},
      {"rovelo 353 points", s_append(s_hex("04 01 0c 08 00 01 00 00 00 00 01 61"), Bytes(3068, 0)), false},
      {"size below header", s_hex("02 03 00 05 00 01 00 00 00 00 00 00"), false},
      {"type 7", s_append(s_hex("07 03 00 24 00 01 00 00"), Bytes(28, 0)), false},
  };
  for (const Case& c : cases) {
    f = s_file(c.bytes);
    void* p = s_read(f, &h);
    EXPECT_EQ(p != nullptr, c.ok) << c.what;
    // p is null for the refused cases, which free accepts.
    std::free(p);
    std::fclose(f);
  }

  // An old ice-hole mark named "KF..." comes in with the keep-fix icon.
  Bytes kf = s_append(s_hex("02 02 00 24 00 01 00 00 01 1f"), Bytes(26, 0));
  // The name starts at byte 16 of the slot, after kind, icon, depth, date and point. The icon goes
  // in as 0x1F, which is 31, and comes out as 71.
  kf[8 + 16] = 'K';
  kf[8 + 17] = 'F';
  f = s_file(kf);
  U8* slot = static_cast<U8*>(s_read(f, &h));
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot[1], 71);
  EXPECT_EQ(h.u8Version, 3);
  std::free(slot);
  std::fclose(f);
}

TEST(NavExchange, SplitStringCutsAtEachMark) {
  char text[] = "Loaded # tracks, # waypoints.";
  char* marks[4] = {};
  EXPECT_EQ(T_NAV_DATA_nSplitString(text, marks, 100, 4), 3);
  EXPECT_STREQ(marks[0], "Loaded ");
  EXPECT_STREQ(marks[1], " tracks, ");
  EXPECT_STREQ(marks[2], " waypoints.");
  char one[] = "a#b#c";
  // With room for two pieces the cutting stops after the first mark, and the second piece keeps
  // the rest with its '#'.
  EXPECT_EQ(T_NAV_DATA_nSplitString(one, marks, 100, 2), 2);
  EXPECT_STREQ(marks[1], "b#c");
  char none[] = "#";
  EXPECT_EQ(T_NAV_DATA_nSplitString(none, marks, 0, 4), 1);
}

TEST(NavExchange, RecordsWithoutHeaderConvertByTheGivenType) {
  // A free slot (kind 0) is left alone as type 2; as type 16 it is converted as a header.
  Bytes free = s_hex("00 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e");
  free.resize(28, 0);
  Bytes kept = free;
  T_NAV_DATA_vGNDHostToBigEndian(2, kept.data());
  EXPECT_EQ(kept, free);
  // The type passed in decides here and not the kind byte, so even a kind of 0 is converted. After
  // the date a header is swapped in 2-byte units, where a waypoint has two 4-byte coordinates.
  T_NAV_DATA_vGNDHostToBigEndian(16, kept.data());
  Bytes header = s_hex("00 00 02 01 06 05 04 03 08 07 0a 09 0c 0b 0e 0d");
  header.resize(28, 0);
  EXPECT_EQ(kept, header);
  // A waypoint as type 2 and back; a route in its current layout.
  Bytes w = s_hex("01 05 fa 00 00 f1 53 65 e8 03 00 00 30 f8 ff ff 48 4f 4d 45");
  w.resize(28, 0);
  Bytes x = w;
  T_NAV_DATA_vGNDHostToBigEndian(2, x.data());
  Bytes expected = s_hex("01 05 00 fa 65 53 f1 00 00 00 03 e8 ff ff f8 30 48 4f 4d 45");
  expected.resize(28, 0);
  EXPECT_EQ(x, expected);
  T_NAV_DATA_vGNDBigEndianToHost(0, 2, x.data());
  EXPECT_EQ(x, w);
  // With no header in front the count is at byte 0 and the points start at 28. A count of 1 swaps
  // the first point and leaves the second as it is.
  Bytes route(128, 0);
  route[0] = 1;                   // count 1, little-endian
  route[28] = 0x34;               // first point 0x1234
  route[29] = 0x12;
  route[30] = 0x78;               // beyond the count: as in memory
  T_NAV_DATA_vGNDHostToBigEndian(3, route.data());
  EXPECT_EQ(Bytes(route.begin(), route.begin() + 4), s_hex("00 00 00 01"));
  EXPECT_EQ(Bytes(route.begin() + 28, route.begin() + 31), s_hex("12 34 78"));
}

TEST(NavExchange, AccessoryByteHelpers) {
  const Bytes be = s_hex("12 34 56 78");
  EXPECT_EQ(U_ACCESSORY_vExtractBigendianU16(be.data()), 0x1234);
  EXPECT_EQ(U_ACCESSORY_vExtractBigendianU32(be.data()), 0x12345678u);
  // Each slot form: the bytes after reversal, written out by hand; a second reversal restores.
  const Bytes slot = s_hex("91 05 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a");
  const struct {
    void (*reverse)(void*);
    const char* want;
  } cases[] = {
      {U_ACCESSORY_vReverseGroupWaypoint, "91 05 02 01 06 05 04 03 0a 09 08 07 0e 0d 0c 0b 0f 10 11 12 13 14 15 16 17 18 19 1a"},
      {U_ACCESSORY_vReverseGroupHeader, "91 05 02 01 06 05 04 03 08 07 0a 09 0c 0b 0e 0d 0f 10 11 12 13 14 15 16 17 18 19 1a"},
      {U_ACCESSORY_vReverseGroupBody, "91 05 02 01 04 03 06 05 08 07 0a 09 0c 0b 0e 0d 10 0f 12 11 14 13 16 15 18 17 1a 19"},
  };
  for (const auto& c : cases) {
    Bytes b = slot;
    c.reverse(b.data());
    EXPECT_EQ(b, s_hex(c.want)) << c.want;
    // Swapping is its own inverse, so one function serves both directions. A second call too many
    // would silently bring back the old order.
    c.reverse(b.data());
    EXPECT_EQ(b, slot);
  }
}

}  // namespace
