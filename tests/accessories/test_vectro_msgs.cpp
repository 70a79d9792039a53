// The motor link's bodies against bytes written out by hand: every record is its version
// word 1, then its members little-endian; dynamic arrays a count, then the elements.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "accessories/motor/vectro_msgs.h"
#include "core/service/h_memory.h"
#include "support/service_fixture.h"

namespace {

// Checks the motor link's records in both directions against hand-written bytes. Pack runs a
// descriptor's serializer and returns just the bytes written; Read runs its deserializer on such
// bytes and hands back an allocated record, which goes to Release with the same descriptor. The
// service set-up of the fixture has to run before either. Records without pointers are compared as
// raw memory, those with arrays member by member. The last test checks that the handler table ties
// message ids to the right descriptors.
std::vector<U8> Pack(const G_DATA_TYPE* t, void* p) {
  // The longest body packed here is the route of three points: 84 fixed bytes, 4 for the count and
  // 3 * 64 for the points, 280 in all. A test with a longer body needs a larger buffer.
  std::vector<U8> out(512);
  void* raw = out.data();
  int remaining = static_cast<int>(out.size()), size = 0;
  const int n = t->pfSerialize(p, &raw, &remaining, &size, t);
  EXPECT_GE(n, 0) << t->pTypeId;
  // EXPECT_GE does not stop the function, so a negative result is turned into an empty vector.
  // Cast to size_t it would ask for an enormous size.
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

// Reads hand bytes into a fresh record (released by the caller through Release).
void* Read(const G_DATA_TYPE* t, std::vector<U8> bytes) {
  void* record = nullptr;
  // The bytes come in by value because the deserializer takes a writable pointer, while callers
  // pass constant vectors.
  int remaining = static_cast<int>(bytes.size()), size = 0;
  const int n = t->pfDeserialize(&record, bytes.data(), &remaining, &size, t);
  // The result has to equal the full length, so bytes left unread count as a failure just like an
  // error code.
  EXPECT_EQ(n, static_cast<int>(bytes.size())) << t->pTypeId;
  return record;
}
void Release(const G_DATA_TYPE* t, void* p) { t->pfDeallocate(p, TRUE, t); }

class VectroBodies : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
};

TEST_F(VectroBodies, FixedRecordsPackToTheHandBytesAndBack) {
  GMSG_VECTRO_REGISTER reg{0x02020000, 40000};
  // FCID puts the first letter in the lowest byte, so in little-endian order the id reads 'S',
  // 'I', 'B', 'T' on the wire.
  GMSG_VECTRO_CFGITEM item{0x5F5E1000, FCID("SIBT"), 100000};
  GMSG_VECTRO_SWUPD swupd{1, 82, 50001};
  GMSG_VECTRO_STATUS status;
  std::memset(&status, 0, sizeof status);  // its padding byte compares too
  status.u8CurentMode = 2;
  status.u8PropStatus = 1;
  status.u8PropThrust = 14;
  // On the wire the heading follows the five single bytes without a gap: 1234 is 0x04D2, written
  // D2 04, and the body is 4 + 5 + 2 = 11 bytes long.
  status.u16MotorHeading = 1234;
  GMSG_VCTR_GPS_DATA gps{0, 0x33, 1700000000, -481332000, 154248000, -5, 1, -2, 250, 90, 2500, 120};
  GMSG_VCTR_HDG_DATA hdg{0, 1234, -20, 35};
  // The nested pair is written flat, as 100 and -200, with no version word of its own. Items of a
  // dynamic array do carry one, as the list test shows.
  VCTR_PATTERN_MODE_DATA pattern{1, 3000, {100, -200}, 1, 7, 3};
  // Carries the same position as the GPS record above but with its two coordinates in the opposite
  // order, so the byte rows differ there.
  GMSG_VECTRO_OPSTATUS op{11, 154248000, -481332000, 0x10005, 1200, 3400, 900};
  GMSG_VCTR_U_NAME_CHANGE name{};
  name.u32Command = 49;
  const char* text = "ROVELO 12ABC";
  // All twelve characters are used, each written as two bytes, and no terminator follows them on
  // the wire.
  for (int i = 0; i < 12; i++) name.uName[i] = static_cast<U8>(text[i]);
  // A bare word is the exception to the version rule: 514 is 0x0202 and packs to the four bytes 02
  // 02 00 00 alone.
  U32 word = 514;
  const struct {
    const G_DATA_TYPE* type;
    void* value;
    size_t size;
    std::vector<U8> bytes;
  } cases[] = {
      {&DT_VECTRO_REGISTER, &reg, sizeof reg, {1, 0, 0, 0, 0x00, 0x00, 0x02, 0x02, 0x40, 0x9C, 0, 0}},
      {&DT_VECTRO_CFGITEM, &item, sizeof item,
       {1, 0, 0, 0, 0x00, 0x10, 0x5E, 0x5F, 'S', 'I', 'B', 'T', 0xA0, 0x86, 0x01, 0x00}},
      {&DT_VECTRO_SWUPD, &swupd, sizeof swupd, {1, 0, 0, 0, 0x01, 0x52, 0x51, 0xC3}},
      {&DT_VECTRO_STATUS, &status, sizeof status, {1, 0, 0, 0, 2, 0, 0, 1, 14, 0xD2, 0x04}},
      {&DT_VCTR_GPS_DATA, &gps, sizeof gps,
       {1, 0, 0, 0, 0, 0, 0, 0, 0x33, 0, 0, 0, 0x00, 0xF1, 0x53, 0x65, 0xE0, 0x74, 0x4F, 0xE3,
        0x40, 0xA3, 0x31, 0x09, 0xFB, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,
        0xFA, 0, 0, 0, 0x5A, 0, 0, 0, 0xC4, 0x09, 0, 0, 0x78, 0, 0, 0}},
      {&DT_VCTR_HDG_DATA, &hdg, sizeof hdg, {1, 0, 0, 0, 0, 0, 0, 0, 0xD2, 0x04, 0, 0, 0xEC, 0xFF, 0xFF, 0xFF, 35, 0, 0, 0}},
      {&DT_VCTR_PATTERN_MODE, &pattern, sizeof pattern,
       {1, 0, 0, 0, 1, 0, 0, 0, 0xB8, 0x0B, 0, 0, 100, 0, 0, 0, 0x38, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0}},
      {&DT_VECTRO_OPSTATUS, &op, sizeof op,
       {1, 0, 0, 0, 11, 0, 0, 0, 0x40, 0xA3, 0x31, 0x09, 0xE0, 0x74, 0x4F, 0xE3, 0x05, 0, 1, 0,
        0xB0, 0x04, 0, 0, 0x48, 0x0D, 0, 0, 0x84, 0x03, 0, 0}},
      {&DT_VCTR_U_NAME_CHANGE, &name, sizeof name,
       {1, 0, 0, 0, 0, 0, 0, 0, 49, 0, 0, 0, 'R', 0, 'O', 0, 'V', 0, 'E', 0, 'L', 0, 'O', 0, ' ', 0, '1', 0,
        '2', 0, 'A', 0, 'B', 0, 'C', 0}},
      {&DT_UNSIGNED32, &word, sizeof word, {0x02, 0x02, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pack(c.type, c.value), c.bytes) << c.type->pTypeId;
    void* back = Read(c.type, c.bytes);
    ASSERT_NE(back, nullptr);
    // Compares the struct's raw memory, which works because none of these records holds a pointer.
    EXPECT_EQ(std::memcmp(back, c.value, c.size), 0) << c.type->pTypeId;
    Release(c.type, back);
  }
  // Ties the wire-size constants to what the serializers really write, version word included: 12
  // bytes for the register body, for example, and 8 for the update body.
  EXPECT_EQ(Pack(&DT_VECTRO_REGISTER, &reg).size(), static_cast<size_t>(VECTRO_REGISTER_WIRE));
  EXPECT_EQ(Pack(&DT_VECTRO_SWUPD, &swupd).size(), static_cast<size_t>(VECTRO_SWUPD_WIRE));
  EXPECT_EQ(Pack(&DT_VECTRO_STATUS, &status).size(), static_cast<size_t>(VECTRO_STATUS_WIRE));
  EXPECT_EQ(Pack(&DT_VCTR_GPS_DATA, &gps).size(), static_cast<size_t>(VECTRO_GPS_WIRE));
  EXPECT_EQ(Pack(&DT_VCTR_PATTERN_MODE, &pattern).size(), static_cast<size_t>(VECTRO_PATTERN_WIRE));
  EXPECT_EQ(Pack(&DT_VCTR_U_NAME_CHANGE, &name).size(), static_cast<size_t>(VECTRO_NAME_CHANGE_WIRE));
}

TEST_F(VectroBodies, ListsCarryTheirCountAndAVersionWordPerItem) {
  GMSG_VECTRO_DBCONFIG items[2] = {{FCID("SIBT"), 100000}, {FCID("SINC"), 2}};
  // The number of items goes out twice, once as the member and once as the array's own count, and
  // the two agree here.
  GMSG_VECTRO_CFGLIST list{7, 2, {2, items}};
  const std::vector<U8> bytes = {1, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0,  // version, time stamp, number
                                 2, 0, 0, 0,                          // the array's count
                                 1, 0, 0, 0, 'S', 'I', 'B', 'T', 0xA0, 0x86, 0x01, 0,
                                 1, 0, 0, 0, 'S', 'I', 'N', 'C', 2, 0, 0, 0};
  EXPECT_EQ(Pack(&DT_VECTRO_CFGLIST, &list), bytes);
  auto* back = static_cast<GMSG_VECTRO_CFGLIST*>(Read(&DT_VECTRO_CFGLIST, bytes));
  ASSERT_NE(back, nullptr);
  // Has to stop the test on a wrong count, because the lines below index the array.
  ASSERT_EQ(back->daConfigItems.nElements, 2);
  const auto* got = static_cast<GMSG_VECTRO_DBCONFIG*>(back->daConfigItems.pElements);
  EXPECT_EQ(got[1].tConfigId, FCID("SINC"));
  EXPECT_EQ(got[0].u32ConfigValu, 100000u);
  Release(&DT_VECTRO_CFGLIST, back);

  // A screenshot chunk: sub-command, offset, then the bytes with their count.
  U8 chunk[3] = {0xDE, 0xAD, 0xBE};
  // Plain bytes go out without a version word per element, unlike the config items: 16 bytes of
  // header and count, then 3 of data.
  GMSG_VECTRO_SCREENSHOT shot{1, 1024, {3, chunk}};
  const std::vector<U8> shotBytes = {1, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x04, 0, 0, 3, 0, 0, 0, 0xDE, 0xAD, 0xBE};
  EXPECT_EQ(Pack(&DT_VECTRO_SCREENSHOT, &shot), shotBytes);

  // A list whose count promises more items than the bytes hold is refused before anything is
  // allocated.
  std::vector<U8> lying = {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F, 1, 0, 0, 0};
  void* record = nullptr;
  int remaining = static_cast<int>(lying.size()), size = 0;
  EXPECT_LT(DT_VECTRO_CFGLIST.pfDeserialize(&record, lying.data(), &remaining, &size, &DT_VECTRO_CFGLIST), 0);
  // Frees the record in case one was returned after all, so a failing check does not also leak.
  if (record != nullptr) Release(&DT_VECTRO_CFGLIST, record);
}

// Writes little-endian words into a hand-written byte list.
void Le(std::vector<U8>& b, U32 v, int n = 4) {
  // Emits the lowest byte first: 0x04D2 with n = 2 gives D2 04. n must not exceed 4, since
  // shifting a 32-bit value by 32 or more is undefined.
  for (int i = 0; i < n; i++) b.push_back(static_cast<U8>(v >> (8 * i)));
}
// Writes exactly chars two-byte characters, filling up with zeros or cutting longer text: "W1"
// with 12 gives 24 bytes, 20 of them zero. Tracks and waypoints use 12 characters, routes 20.
void Name(std::vector<U8>& b, const char* t, int chars) {
  for (int i = 0; i < chars; i++) Le(b, i < static_cast<int>(std::strlen(t)) ? static_cast<U8>(t[i]) : 0, 2);
}

TEST_F(VectroBodies, NavigationBodiesPackToTheHandBytes) {
  GMSG_VCTR_U_WAYPOINT w{};
  w.u32commFlags = 0x8100;
  const char* n = "W1";
  w.uName[0] = 'W';
  w.uName[1] = '1';
  w.u32DateTime = 0x01020304;
  w.u16depth = 1234;
  w.u8icon = 71;
  w.u8status = 1;
  // Coordinates count 6,000,000 units to the degree, so -80.25 * 6,000,000 = -481,500,000.
  w.s32coordX = -481500000;  // -80.25 degrees
  w.s32coordY = 153000000;   // 25.5
  w.s32OriginPtX = -7;
  w.s32OriginPtY = 9;
  std::vector<U8> wb;
  Le(wb, 1);
  Le(wb, 0x8100);
  Name(wb, n, 12);
  // Date and time, depth (1234 is D2 04), icon and status, in that order.
  for (U8 x : {0x04, 0x03, 0x02, 0x01, 0xD2, 0x04, 71, 1}) wb.push_back(x);
  for (U8 x : {0xA0, 0xE4, 0x4C, 0xE3, 0x40, 0x98, 0x1E, 0x09}) wb.push_back(x);
  // Two words that the test leaves at zero lie between the coordinates and the origin point.
  Le(wb, 0);
  Le(wb, 0);
  for (U8 x : {0xF9, 0xFF, 0xFF, 0xFF, 9, 0, 0, 0}) wb.push_back(x);
  // Adds up to 4 version + 4 flags + 24 name + 8 + 8 coordinates + 8 zeros + 8 origin = 64. The
  // route part below reuses these bytes and patches one of them by offset.
  ASSERT_EQ(wb.size(), static_cast<size_t>(VECTRO_WAYPOINT_WIRE));
  EXPECT_EQ(Pack(&DT_VCTR_U_WAYPOINT, &w), wb);
  void* back = Read(&DT_VCTR_U_WAYPOINT, wb);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::memcmp(back, &w, sizeof w), 0);
  Release(&DT_VCTR_U_WAYPOINT, back);

  // A track of two points: 80 fixed bytes with the version word, then the count of values.
  S32 values[4] = {-481500000, 153000000, 1, -2};
  GMSG_VCTR_U_ROVELO r{};
  r.u32commFlags = 0x10;
  r.uName[0] = 'T';
  r.u32UID_L = 0x11223344;
  r.u32UID_H = 0x6A000001;
  r.u32DateTime = 5;
  r.u16distance = 123;
  // 2705 is 0x0A91 and appears as 91 0A at the end of the eight-byte group below.
  r.u16bearing = 2705;
  r.u32TotalLength = 5280;
  r.u32LastUsed = 6;
  r.u32Style = 1;
  r.u32Color = 23;
  r.u32ClosestPt = 1;
  r.s32OriginPtX = -3;
  r.s32OriginPtY = 4;
  r.daPoints = {4, values};
  std::vector<U8> rb;
  Le(rb, 1);
  Le(rb, 0x10);
  Name(rb, "T", 12);
  for (U8 x : {0x44, 0x33, 0x22, 0x11, 0x01, 0x00, 0x00, 0x6A, 5, 0, 0, 0}) rb.push_back(x);
  for (U8 x : {0, 0, 0, 0, 123, 0, 0x91, 0x0A}) rb.push_back(x);  // segment, type, status, distance, bearing
  for (U8 x : {0xA0, 0x14, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 23, 0, 0, 0, 1, 0, 0, 0}) rb.push_back(x);
  for (U8 x : {0xFD, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0}) rb.push_back(x);
  ASSERT_EQ(rb.size(), static_cast<size_t>(VECTRO_ROVELO_FIXED_WIRE));
  for (U8 x : {4, 0, 0, 0, 0xA0, 0xE4, 0x4C, 0xE3, 0x40, 0x98, 0x1E, 0x09, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF})
    rb.push_back(x);
  // These clear bytes belong to uDT_VCTR_U_ROVELO. The handler table's track rows use a different
  // descriptor, DT_VCTR_U_ROVELO, so this check does not cover what they read.
  EXPECT_EQ(Pack(&uDT_VCTR_U_ROVELO, &r), rb);
  auto* rr = static_cast<GMSG_VCTR_U_ROVELO*>(Read(&uDT_VCTR_U_ROVELO, rb));
  ASSERT_NE(rr, nullptr);
  // Stops before daPoints, because the record read back holds its own array pointer, which differs
  // from the local one. The array is checked separately below.
  EXPECT_EQ(std::memcmp(rr, &r, offsetof(GMSG_VCTR_U_ROVELO, daPoints)), 0);
  ASSERT_EQ(rr->daPoints.nElements, 4);
  EXPECT_EQ(static_cast<S32*>(rr->daPoints.pElements)[3], -2);
  Release(&uDT_VCTR_U_ROVELO, rr);

  // A route of three points: 84 fixed bytes, the count, then 64 bytes per point with its version.
  GMSG_VCTR_U_WAYPOINT pts[3] = {w, w, w};
  // Distinct icons tell the three otherwise equal points apart, so a point repeated or out of
  // order would show.
  pts[1].u8icon = 2;
  pts[2].u8icon = 3;
  GMSG_VCTR_U_ROUTE route{};
  route.u32commFlags = 0x40001;
  route.uName[0] = 'R';
  route.u32Count = 3;
  route.u32DateTime = 7;
  route.u32TargetPt = 2;
  route.u32TotalLengthFt = 8;
  route.u32LastUsed = 9;
  route.daWaypts = {3, pts};
  std::vector<U8> ro;
  Le(ro, 1);
  Le(ro, 0x40001);
  Name(ro, "R", 20);
  // Count, date and time, target point, total length and last use, then four words left at zero.
  // With the version, the flags and 40 bytes of name that makes 84.
  for (U32 v : {3u, 7u, 2u, 8u, 9u, 0u, 0u, 0u, 0u}) Le(ro, v);
  ASSERT_EQ(ro.size(), static_cast<size_t>(VECTRO_ROUTE_FIXED_WIRE));
  // The array's count comes on top of u32Count, which was already written among the fixed members.
  Le(ro, 3);
  for (int i = 0; i < 3; i++) {
    std::vector<U8> p = wb;
    // Offset 38 is the icon: 4 version + 4 flags + 24 name + 4 date and time + 2 depth. The points
    // get 71, 2 and 3, as set in pts above.
    p[38] = static_cast<U8>(i == 0 ? 71 : i + 1);
    ro.insert(ro.end(), p.begin(), p.end());
  }
  EXPECT_EQ(Pack(&DT_VCTR_U_ROUTE, &route), ro);
  auto* rt = static_cast<GMSG_VCTR_U_ROUTE*>(Read(&DT_VCTR_U_ROUTE, ro));
  ASSERT_NE(rt, nullptr);
  ASSERT_EQ(rt->daWaypts.nElements, 3);
  EXPECT_EQ(static_cast<GMSG_VCTR_U_WAYPOINT*>(rt->daWaypts.pElements)[2].u8icon, 3);
  EXPECT_EQ(static_cast<GMSG_VCTR_U_WAYPOINT*>(rt->daWaypts.pElements)[1].s32coordY, 153000000);
  Release(&DT_VCTR_U_ROUTE, rt);

  // Query (16), one list entry (52), the recording notice (52).
  GMSG_VECTRO_QUERY q{500, 2, 3, -5, 6};
  EXPECT_EQ(Pack(&DT_VECTRO_QUERY, &q),
            (std::vector<U8>{1, 0, 0, 0, 0xF4, 0x01, 2, 3, 0xFB, 0xFF, 0xFF, 0xFF, 6, 0, 0, 0}));
  QUERY_LIST_DATA e{};
  e.uName[0] = 'A';
  e.u32UID_L = 1;
  e.u32UID_H = 2;
  e.u32CreationTime = 3;
  e.u32LastUsed = 4;
  e.u16Distance = 0x1234;
  e.u16Bearing = 359;
  e.u16Index = 2999;
  std::vector<U8> eb;
  Le(eb, 1);
  Name(eb, "A", 12);
  for (U32 v : {1u, 2u, 3u, 4u}) Le(eb, v);
  // Distance, bearing (359 is 0x0167) and index (2999 is 0x0BB7) as two bytes each, then two zero
  // bytes that complete the 52.
  for (U8 x : {0x34, 0x12, 0x67, 0x01, 0xB7, 0x0B, 0, 0}) eb.push_back(x);
  ASSERT_EQ(eb.size(), static_cast<size_t>(VECTRO_QUERY_ENTRY_WIRE));
  EXPECT_EQ(Pack(&DT_VCTR_U_QUERY_DATA, &e), eb);
  GMSG_VCTR_U_ROVELO_HDR hdr{};
  hdr.uName[0] = 'H';
  hdr.u32DateTime = 1;
  hdr.u32TotalLength = 2;
  hdr.u32LastUsed = 3;
  // The header sends the latitude first, whereas the waypoint above starts with the value of
  // -80.25 degrees. Swapping the two here would go unnoticed by the size check but not by the byte
  // comparison.
  hdr.s32Lat = 153000000;
  hdr.s32Lon = -481500000;
  std::vector<U8> hb;
  Le(hb, 1);
  // The first member after the version word, which the test leaves at zero.
  Le(hb, 0);
  Name(hb, "H", 12);
  for (U32 v : {1u, 2u, 3u, 153000000u, static_cast<U32>(-481500000)}) Le(hb, v);
  ASSERT_EQ(hb.size(), static_cast<size_t>(VECTRO_ROVELO_HDR_WIRE));
  EXPECT_EQ(Pack(&DT_VCTR_U_ROVELO_HDR, &hdr), hb);
}

TEST_F(VectroBodies, TheHandlerTableHas47RowsOfTheClassAndEndsWithZeros) {
  int rows = 0;
  // The table has no stored length: a zero id ends it, so no real row may use id 0.
  while (s_VECTRO_MsgMapInfo[rows].MsgIdType != 0) {
    const U32 id = s_VECTRO_MsgMapInfo[rows].MsgIdType;
    // The upper 16 bits hold the class: 0x1C4001 >> 16 is 0x1C, which is 28. Id 1 is the one value
    // allowed outside it.
    EXPECT_TRUE(id == 1 || (id >> 16) == 28) << std::hex << id;
    EXPECT_NE(s_VECTRO_MsgMapInfo[rows].pfHandler, nullptr);
    EXPECT_EQ(s_VECTRO_MsgMapInfo[rows].pvParam1, nullptr);
    rows++;
  }
  // The fuzz seed test also steps through 47 rows by number, so adding or removing a row means
  // changing both counts.
  EXPECT_EQ(rows, 47);
  EXPECT_EQ(s_VECTRO_MsgMapInfo[47].pfHandler, nullptr);
  EXPECT_EQ(static_cast<U32>(GMSG_ID_VECTRO_SCREENSHOT), 0x1C4001u);
  EXPECT_EQ(static_cast<U32>(GMSG_ID_VCTR_HDG_DATA), 0x1C006Au);
  // The port follows from the class number: 49152 + 64 * 28 = 50944.
  EXPECT_EQ(VECTRO_TCP_PORT, 49152 + 64 * 28);
  // Every row now reads its body through a descriptor.
  for (int i = 1; i < rows; i++) EXPECT_NE(s_VECTRO_MsgMapInfo[i].pDataType, nullptr) << i;
  // The enciphered track rows and the clear waypoint and route rows.
  for (int i = 0; i < rows; i++) {
    // Rows are looked up by id and not by position, so the table can be reordered without touching
    // these checks.
    const U32 id = s_VECTRO_MsgMapInfo[i].MsgIdType;
    if (id == GMSG_ID_VCTR_U_STORE_ROVELO || id == GMSG_ID_VECTRO_UPLOAD_ROVELO || id == GMSG_ID_VCTR_U_FOLLOW_CONTOUR) {
      EXPECT_EQ(s_VECTRO_MsgMapInfo[i].pDataType, &DT_VCTR_U_ROVELO);
    }
    if (id == GMSG_ID_VCTR_U_GOTO_WAYPOINT) {
      EXPECT_EQ(s_VECTRO_MsgMapInfo[i].pDataType, &DT_VCTR_U_WAYPOINT);
    }
    if (id == GMSG_ID_VCTR_U_UPDATE_ROUTE) {
      EXPECT_EQ(s_VECTRO_MsgMapInfo[i].pDataType, &DT_VCTR_U_ROUTE);
    }
    if (id == GMSG_ID_VCTR_U_START_RECORDING) {
      // Starting a recording carries only the track's header, so this row takes the header
      // descriptor and not the one for whole tracks.
      EXPECT_EQ(s_VECTRO_MsgMapInfo[i].pDataType, &DT_VCTR_U_ROVELO_HDR);
    }
  }
}

}  // namespace
