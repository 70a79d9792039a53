// Waypoints, tracks and routes between the unit's store and the motor, the motor's navigation
// modes and the navigation-side notifications. The store is a fresh one on the test's board
// folder; the motor's bodies are bytes packed by hand (support/vectro_doubles); what the unit
// sends is checked as the bytes its descriptors pack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/t_vectro_modes.h"
#include "accessories/motor/t_vectro_navdata.h"
#include "accessories/motor/t_vectro_query.h"
#include "accessories/motor/t_vectro_record.h"
#include "accessories/motor/u_nav_vectro.h"
#include "accessories/motor/u_qzcrypt.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/store/h_database.h"
#include "engine/nv/nv_math.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "support/nav_doubles.h"
#include "support/nav_task_doubles.h"
#include "support/vectro_doubles.h"

namespace {

using Bytes = std::vector<U8>;

// CRC-32/MPEG-2 of words fed most significant byte first (our own, for the track hash).
U32 Crc(const std::vector<S32>& words) {
  // The register starts at all ones and is returned without a final inversion, so an empty list
  // gives 0xFFFFFFFF. Both belong to the MPEG-2 variant; changing either makes each hash
  // comparison in the tests below fail.
  U32 crc = 0xFFFFFFFFu;
  for (S32 w : words) {
    for (int b = 3; b >= 0; b--) {
      // Each word is fed top byte first by shifting right 24, 16, 8 and 0 bits: 0x01020304 goes in
      // as 01, 02, 03, 04. The cast to U32 comes before the shift so that a negative longitude is
      // shifted as plain bits, without its sign spreading.
      crc ^= static_cast<U32>(static_cast<U8>(static_cast<U32>(w) >> (8 * b))) << 24;
      // One bit per pass: when the top bit is set, the register is shifted and the polynomial is
      // XORed in; otherwise it is only shifted. Working from the top bit matches the byte having
      // been XORed into bits 24 to 31.
      for (int i = 0; i < 8; i++) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
  }
  return crc;
}

// Takes latitude first, as POSITION does, while the motor's bodies carry X (longitude) first. The
// result has x to the east and y to the north, in the units the store keeps. Swapping the two
// arguments compiles without a warning and puts the point elsewhere.
POINT Mercator(double lat, double lon) {
  const POSITION p{lat, lon};
  POINT out{0, 0};
  nv_DegrToMeter(&p, &out);
  return out;
}

// Degrees to the motor's unit of 1/6,000,000 degree, cut toward zero: -80.25 becomes -481500000
// and 25.5 becomes 153000000. Even 180 degrees, 1080000000, fits an S32. One unit of latitude is
// about 1.85 cm, so the tolerance of 60 used in the tests is about 1.1 m.
S32 Wire(double deg) { return static_cast<S32>(deg * 6000000.0); }

// A track of n points along a line going north-east from 25.5 N, 80.25 W.
std::vector<S32> Track(int n, double step = 0.0005) {
  // The result is a flat list of 2n values, longitude before latitude for each point. Track(2)
  // gives the wire forms of -80.25, 25.5, -80.2495, 25.5005, and Track(0) gives an empty list.
  // Calls with the same arguments give identical points, which the duplicate test relies on.
  std::vector<S32> v;
  for (int i = 0; i < n; i++) {
    v.push_back(Wire(-80.25 + i * step));
    v.push_back(Wire(25.5 + i * step));
  }
  return v;
}

// Reads four bytes, least significant first. The last byte is widened to U32 before its shift
// because a value of 0x80 or more would otherwise be shifted into the sign bit of an int. There is
// no bounds check, so a test has to assert the body's size before reading from it.
U32 Le32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<U32>(b[at + 3]) << 24; }

// Fixture for the tests below. A test puts a motor message in with Receive or a request in through
// T_VECTRO_vHandleMessage, then looks at three outcomes: the bodies sent to the motor (Sent,
// Status), the messages posted to navigation (NavPosts) and the database items (Item). Tests also
// set the fields of T_VECTRO_Link() directly to begin in a given state without playing the
// messages that lead there.
class VectroNav : public ::testing::Test {
 protected:
  // The order matters: the store, the conversions and the doubles have to be in place before
  // T_VECTRO_vStart runs, and the messages waiting after the start are handled before the link is
  // marked as found and enabled. The final clear drops what the start itself recorded, so a test
  // counts just its own traffic.
  void SetUp() override {
    NAV_DOUBLES_vFreshStore(3);
    U_CONVERT_vInitialiseConversionUtility();
    TEST_VECTRO_vInstallDoubles();
    // The clock reading for the whole test. The recording test finds this same 1000000 in
    // u32DateTime of the track it stores.
    H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), 1000000, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_VECTRO_vStart();
    Drain();
    VECTRO_LINK& l = T_VECTRO_Link();
    l.bUnitFound = l.bNavEnabled = l.bNavAllowed = TRUE;
    TEST_VECTRO_vClear();
  }
  // Messages still waiting are handled while the doubles are installed; after their removal the
  // handlers would run against something other than the doubles.
  void TearDown() override {
    Drain();
    TEST_VECTRO_vRemoveDoubles();
  }
  // Handles what waits in the unit's own mailbox until it is empty, including messages that a
  // handler adds there on the way. A message belongs to the handler once it is passed in; the
  // tests do not free those they build either.
  static void Drain() {
    while (void* m = L_MBOX_Receive(M_VECTRO)) T_VECTRO_vHandleMessage(m);
  }
  // ASSERT_TRUE leaves this helper but not the test that called it. After a refused message the
  // test goes on and usually fails again further down, so the first failure, with the id in hex,
  // is the one to read.
  static void Receive(U32 id, const Bytes& body) { ASSERT_TRUE(TEST_VECTRO_bReceive(id, body)) << std::hex << id; }
  // Gives the i-th body sent under an id since the last TEST_VECTRO_vClear, counted from 0. When
  // there are fewer, the result is empty instead of an error, so a missing message shows as a size
  // mismatch in the test.
  static Bytes Sent(U32 id, size_t i = 0) {
    const auto s = TEST_VECTRO_SentWithId(id);
    return i < s.size() ? s[i].bytes : Bytes{};
  }
  // The acknowledgement status of a waypoint or track reply (its first member), deciphered
  // for the track bodies.
  static U32 Status(U32 id, bool bEnciphered = false) {
    // Bytes 0 to 3 are the version word and the status follows at offset 4. It reads the first
    // reply since the last clear, so a test clears between two replies with the same id. A missing
    // or short reply gives 0xDEAD, which equals neither 1 (success) nor 2 (failure).
    const Bytes b = bEnciphered ? MOTOR_vDecipher(Sent(id)) : Sent(id);
    return b.size() >= 8 ? Le32(b, 4) : 0xDEAD;
  }
  // Puts a waypoint straight into the store and returns its slot; the tests treat 0xFFFF as no
  // slot. The date is fixed at 1000, so a test that describes the same waypoint in a motor body
  // has to use 1000 as well. A name of twelve characters fills sName and is left without a
  // terminator.
  static U16 AddWaypoint(const char* name, double lat, double lon, U8 kind = NAV_KIND_SAVED, U8 icon = 1) {
    WAYPOINT w;
    std::memset(&w, 0, sizeof w);
    w.u8Status = kind;
    w.u8Icon = icon;
    w.u32DateTime = 1000;
    w.pt = Mercator(lat, lon);
    std::strncpy(w.sName, name, sizeof w.sName);
    return T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
  }
  static int Waypoints() { return T_NAV_TWR_nGetWaypointCount(); }
  // A stored waypoint as the motor's waypoint body.
  static Bytes Pt(U16 slot) {
    // Builds the body from the coordinates that the unit's own converter yields for the stored
    // point. Values from Wire() may be some units off after the trip through the store, and the
    // unit would then be shown a slightly different position instead of the stored one.
    GMSG_VCTR_U_WAYPOINT g{};
    const WAYPOINT w = *T_NAV_pGetWaypoint(slot);
    T_VECTRO_bWaypointToGmsg(&w, &g);
    return MOTOR_vWaypoint(0, w.sName, w.u32DateTime, w.u16Depth, w.u8Icon, w.u8Status, g.s32coordX, g.s32coordY);
  }
  // Keeps only the posts with the navigation command and drops other traffic, so the sizes and
  // indexes in the tests count navigation messages alone. The result is a copy: a post made later
  // needs a new call.
  static std::vector<VECTRO_POSTED> NavPosts() {
    std::vector<VECTRO_POSTED> out;
    for (const auto& p : TEST_VECTRO_Posted()) {
      if (p.u32Cmd == CMD_ID_NAV_VECTRO) out.push_back(p);
    }
    return out;
  }
  // The parameter type accepts exactly a four-character literal with its terminator, so an item
  // name of the wrong length does not compile. The start value 0xDEADBEEF makes an item that was
  // not fetched stand out from a real 0 or 1.
  static U32 Item(const char (&id)[5]) {
    U32 v = 0xDEADBEEF;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
};

// ---- conversions ----

TEST_F(VectroNav, WaypointBodyAndRecordConvertBothWays) {
  // The name fills all twelve places, and the kind has bits 6 and 7 set to show that they are
  // masked off: 0xC1 AND 0x3F is 1. Those two bits must not turn up as bHide or bWpNotShared.
  const Bytes raw = MOTOR_vWaypoint(0, "ABCDEFGHIJKL", 77, 250, 9, 0xC1, Wire(-80.25), Wire(25.5));
  void* rec = nullptr;
  Bytes copy = raw;
  int remaining = static_cast<int>(copy.size()), size = 0;
  // The descriptor allocates the record and hands it back through rec. It has to be released
  // through the same descriptor, and w can still be read afterwards because the conversion copied
  // the values into it.
  ASSERT_GE(DT_VCTR_U_WAYPOINT.pfDeserialize(&rec, copy.data(), &remaining, &size, &DT_VCTR_U_WAYPOINT), 0);
  WAYPOINT w;
  ASSERT_TRUE(T_VECTRO_bGmsgToWaypoint(static_cast<GMSG_VCTR_U_WAYPOINT*>(rec), &w));
  DT_VCTR_U_WAYPOINT.pfDeallocate(rec, TRUE, &DT_VCTR_U_WAYPOINT);
  EXPECT_EQ(std::string(w.sName, 12), "ABCDEFGHIJKL");  // all twelve, no terminator needed
  EXPECT_EQ(w.u8Status, 1);                              // kind AND 0x3F
  EXPECT_EQ(w.bHide, 0);
  EXPECT_EQ(w.bWpNotShared, 0);
  EXPECT_EQ(w.u8Icon, 9);
  EXPECT_EQ(w.u16Depth, 250);
  EXPECT_EQ(w.u32DateTime, 77u);

  // Back to the body: positions truncated toward zero on both signs, UID and origin 0.
  GMSG_VCTR_U_WAYPOINT g;
  // The record is filled with 0xEE instead of zeros so that a field the converter leaves unwritten
  // shows up. The UID and origin check below proves that those four fields are really written as
  // 0.
  std::memset(&g, 0xEE, sizeof g);
  ASSERT_TRUE(T_VECTRO_bWaypointToGmsg(&w, &g));
  POSITION deg{};
  nv_MeterToDegr(&w.pt, &deg);
  // The expected value starts from the stored point w.pt, not from the coordinates received,
  // because the converter sees only the store's form. The comparison with the original coordinates
  // comes separately and allows for the store's rounding.
  EXPECT_EQ(g.s32coordX, static_cast<S32>(std::trunc(deg.lon * 6000000.0)));
  EXPECT_EQ(g.s32coordY, static_cast<S32>(std::trunc(deg.lat * 6000000.0)));
  EXPECT_LE(std::abs(g.s32coordX - Wire(-80.25)), 60);  // a metre of the store
  EXPECT_LE(std::abs(g.s32coordY - Wire(25.5)), 60);
  // The four fields are ORed together, so the result is 0 only if each of them is 0.
  EXPECT_EQ(g.u32UID_H | g.u32UID_L | static_cast<U32>(g.s32OriginPtX) | static_cast<U32>(g.s32OriginPtY), 0u);
  EXPECT_EQ(g.uName[0], 'A');
  EXPECT_EQ(g.uName[11], 'L');
  EXPECT_EQ(g.u8status, 1);
}

// Covers both directions of the track conversion with one record used again and again: a track of
// three points, back with and without unit conversion, and then an empty track written over the
// filled record.
TEST_F(VectroNav, TrackBodyBecomesARecordWithItsHashAndBox) {
  // Three points whose box corners belong to no single point: the west edge, -80.30, comes from
  // the second point and the south edge, 25.4, from the third. A box taken from the first and last
  // point would fail the corner checks.
  const std::vector<S32> v = {Wire(-80.25), Wire(25.5), Wire(-80.30), Wire(25.6), Wire(-80.20), Wire(25.4)};
  S32 values[6];
  std::copy(v.begin(), v.end(), values);
  GMSG_VCTR_U_ROVELO g{};
  g.uName[0] = 'T';
  g.u32UID_L = 0x11223344;
  g.u32UID_H = 0x6ABC0001;
  g.u32DateTime = 9;
  g.u32LastUsed = 10;
  g.u32TotalLength = 5280;
  g.u32Style = 1;
  g.u32Color = 23;
  g.u32ClosestPt = 2;
  g.u16distance = 129;
  g.u16bearing = 2705;
  g.s32OriginPtX = -5;
  g.s32OriginPtY = 6;
  g.daPoints = {6, values};
  auto* r = static_cast<ROVELO*>(H_MEMORY_pvCalloc(1, sizeof(ROVELO)));
  ASSERT_TRUE(T_VECTRO_bGmsgToRovelo(&g, r));
  const ROVELO_HEADER& h = r->tHeader;
  EXPECT_EQ(h.nCount, 3u);
  // The two halves are joined as upper word shifted left by 32, ORed with the lower word:
  // 0x6ABC0001 and 0x11223344 give 0x6ABC000111223344.
  EXPECT_EQ(h.u64UID, 0x6ABC000111223344ull);
  EXPECT_EQ(h.u32TotalLengthFt, 5280u);
  EXPECT_EQ(h.u32DateTimeLastUsed, 10u);
  // The body carries distance and bearing in tenths and the record keeps whole numbers with the
  // fraction cut off: 129 becomes 12 and 2705 becomes 270.
  EXPECT_EQ(h.u32ClosestDTG, 12u);
  EXPECT_EQ(h.u32ClosestBRG, 270u);
  EXPECT_EQ(h.u32Visible, 1u);
  EXPECT_EQ(h.ptOriginPt.x, -5);  // kept in wire units
  // The hash covers the six wire values in the order they arrived, x before y, and not the
  // converted points. Hashing the store's metres would give another number for the same track.
  EXPECT_EQ(h.u32PointsHash, Crc(v));
  const POINT sw = Mercator(25.4, -80.30), ne = Mercator(25.6, -80.20);
  EXPECT_NEAR(h.ptLowerLeft.x, sw.x, 2);
  EXPECT_NEAR(h.ptLowerLeft.y, sw.y, 2);
  EXPECT_NEAR(h.ptUpperRight.x, ne.x, 2);
  EXPECT_NEAR(h.ptUpperRight.y, ne.y, 2);

  // Back with conversion: the same wire values within one unit; without: copied as they are.
  GMSG_VCTR_U_ROVELO out{};
  ASSERT_TRUE(T_VECTRO_bRoveloToGmsg(&out, r, TRUE));
  ASSERT_EQ(out.daPoints.nElements, 6);
  for (int i = 0; i < 6; i++) EXPECT_LE(std::abs(static_cast<S32*>(out.daPoints.pElements)[i] - v[i]), 60) << i;
  EXPECT_EQ(out.u32UID_H, 0x6ABC0001u);
  EXPECT_EQ(out.u32ClosestPt, 2u);
  // The conversion gives out an array of its own for the points, and it has to be given back
  // before out is filled again, or the pointer to the first array is lost.
  T_VECTRO_vFreeGmsgRovelo(&out);
  ASSERT_TRUE(T_VECTRO_bRoveloToGmsg(&out, r, FALSE));
  EXPECT_EQ(static_cast<S32*>(out.daPoints.pElements)[0], r->aTrackPoints[0].x);
  T_VECTRO_vFreeGmsgRovelo(&out);

  // An empty track: no points, box (0, 0), header still filled.
  g.daPoints = {0, nullptr};
  // The record still holds the three points and the box of the track before, so this also shows
  // that the count and the box are reset when a track without points arrives.
  ASSERT_TRUE(T_VECTRO_bGmsgToRovelo(&g, r));
  EXPECT_EQ(r->tHeader.nCount, 0u);
  EXPECT_EQ(r->tHeader.ptUpperRight.x, 0);
  ASSERT_TRUE(T_VECTRO_bRoveloToGmsg(&out, r, TRUE));
  EXPECT_EQ(out.daPoints.nElements, 0);
  // With no points there is no array either, which is why this last conversion is not followed by
  // a call to T_VECTRO_vFreeGmsgRovelo.
  EXPECT_EQ(out.daPoints.pElements, nullptr);
  EXPECT_EQ(out.u32UID_L, 0x11223344u);
  H_MEMORY_vFree(r);
  EXPECT_FALSE(T_VECTRO_bGmsgToRovelo(&g, nullptr));
}

// ---- tracks from the motor ----

TEST_F(VectroNav, TracksTheRecordCannotHoldAreRefusedAndNothingIsStored) {
  // Two values make a point. 704 values are 352 points and are stored; 706 are 353 points and are
  // refused; 5 is refused because the last longitude or latitude has no partner. The refused
  // tracks leave the count at 0.
  const struct {
    int values;
    U32 status;
    int stored;
  } cases[] = {{704, 1, 1}, {706, 2, 0}, {5, 2, 0}};
  for (const auto& c : cases) {
    // Each case begins with an empty store, so the count afterwards belongs to that case alone.
    NAV_DOUBLES_vFreshStore(3);
    TEST_VECTRO_vClear();
    // The integer division gives the whole points, and an odd case then gets one more latitude:
    // for 5 it is Track(2), four values, plus one.
    std::vector<S32> v = Track(c.values / 2);
    if (c.values % 2) v.push_back(Wire(25.5));
    Receive(GMSG_ID_VECTRO_UPLOAD_ROVELO, MOTOR_vEncipher(MOTOR_vRovelo(0, "BIG", 1, 5, v)));
    EXPECT_EQ(Status(GMSG_ID_VECTRO_UPLOAD_RV_ACK, true), c.status) << c.values;
    EXPECT_EQ(T_NAV_TWR_u16GetRoveloCount(), c.stored) << c.values;
    // The answer carries the body without its points: 80 fixed bytes and a count of 0.
    const Bytes reply = MOTOR_vDecipher(Sent(GMSG_ID_VECTRO_UPLOAD_RV_ACK));
    ASSERT_EQ(reply.size(), 84u);
    EXPECT_EQ(Le32(reply, 80), 0u);
  }
}

// Follows one track through its life: upload, the same points offered twice more, a fetch by slot,
// a fetch from an empty slot and the deletion. Later steps need the track that the first one left
// in slot 0.
TEST_F(VectroNav, AStoredTrackComesInOnceWithItsPointsAndId) {
  const std::vector<S32> v = Track(30);
  const Bytes body = MOTOR_vRovelo(0, "TRK1", 0x6A00000100000002ull, 1234, v);
  Receive(GMSG_ID_VECTRO_UPLOAD_ROVELO, MOTOR_vEncipher(body));
  EXPECT_EQ(Status(GMSG_ID_VECTRO_UPLOAD_RV_ACK, true), 1u);
  ASSERT_EQ(T_NAV_TWR_u16GetRoveloCount(), 1);
  const ROVELO* r = T_NAV_pGetRovelo(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->tHeader.nCount, 30u);
  EXPECT_EQ(std::string(r->tHeader.sName), "TRK1");
  EXPECT_EQ(r->tHeader.u64UID, 0x6A00000100000002ull);
  EXPECT_EQ(r->tHeader.u32Color, 23u);  // stored as the motor's: bright orange, wide
  const POINT last = Mercator(25.5 + 29 * 0.0005, -80.25 + 29 * 0.0005);
  EXPECT_NEAR(r->aTrackPoints[29].x, last.x, 2);
  EXPECT_NEAR(r->aTrackPoints[29].y, last.y, 2);

  // The same points again (another name): nothing stored, success; the store form likewise.
  TEST_VECTRO_vClear();
  // Name, id and date all differ from the stored track and only the points agree, so it is the
  // points that make it a duplicate. The answer is success because the track is already there.
  Receive(GMSG_ID_VECTRO_UPLOAD_ROVELO, MOTOR_vEncipher(MOTOR_vRovelo(0, "OTHER", 7, 99, v)));
  EXPECT_EQ(Status(GMSG_ID_VECTRO_UPLOAD_RV_ACK, true), 1u);
  Receive(GMSG_ID_VCTR_U_STORE_ROVELO, MOTOR_vEncipher(MOTOR_vRovelo(0, "OTHER", 7, 99, v)));
  EXPECT_EQ(Status(GMSG_ID_VCTR_U_STORE_ROVELO_ACK, true), 1u);
  EXPECT_EQ(T_NAV_TWR_u16GetRoveloCount(), 1);

  // Fetch it back by slot (the token's index), then an empty slot: type 255.
  TEST_VECTRO_vSetToken(0x00000000ull);
  Receive(GMSG_ID_VECTRO_GET_ROVELO_DATA, MOTOR_vU32(0x55));
  Bytes got = MOTOR_vDecipher(Sent(GMSG_ID_VECTRO_ROVELO_DATA));
  // 80 fixed bytes, a count of 4 bytes and then 60 values of 4 bytes, two for each of the 30
  // points. The word sent with the request, 0x55, comes back at offset 4.
  ASSERT_EQ(got.size(), 84u + 4u * 60u);
  EXPECT_EQ(Le32(got, 4), 0x55u);
  EXPECT_EQ(Le32(got, 80), 60u);
  EXPECT_LE(std::abs(static_cast<S32>(Le32(got, 84)) - v[0]), 60);
  // The slot sits in bits 16 to 31 of the token: 0x00070000 is slot 7, and the token 0 used above
  // is slot 0.
  TEST_VECTRO_vSetToken(0x00070000ull);  // slot 7
  Receive(GMSG_ID_VECTRO_GET_ROVELO_DATA, MOTOR_vU32(0x55));
  got = MOTOR_vDecipher(Sent(GMSG_ID_VECTRO_ROVELO_DATA, 1));
  ASSERT_EQ(got.size(), 84u);
  // The offset adds up from the version word (4), the word at offset 4 (4), the name as twelve
  // 16-bit characters (24) and 14 more bytes, which makes 46. In the empty answer the word at
  // offset 4 is 0 and does not repeat the 0x55 of the request.
  EXPECT_EQ(got[4 + 4 + 24 + 12 + 2], 255);  // u8Type
  EXPECT_EQ(Le32(got, 4), 0u);

  // Deleted by its id, whatever the name says.
  TEST_VECTRO_vClear();
  // The body differs from the stored track in its name and its points and shares only the id, so a
  // match by name or by points would leave the track in the store.
  Receive(GMSG_ID_VCTR_U_DELETE_ROVELO, MOTOR_vEncipher(MOTOR_vRovelo(0, "X", 0x6A00000100000002ull, 1, Track(2))));
  EXPECT_EQ(T_NAV_TWR_u16GetRoveloCount(), 0);
  EXPECT_EQ(Status(GMSG_ID_VECTRO_DELETE_ROVELO_ACK, true), 1u);
}

// ---- waypoints from the motor ----

TEST_F(VectroNav, StoreAndUploadOfWaypoints) {
  const U16 home = AddWaypoint("HOME", 25.5, -80.25);
  ASSERT_NE(home, 0xFFFF);
  const int before = Waypoints();
  // At the position of a local waypoint (as the unit converts it): nothing stored, success.
  GMSG_VCTR_U_WAYPOINT g{};
  WAYPOINT hw = *T_NAV_pGetWaypoint(home);
  ASSERT_TRUE(T_VECTRO_bWaypointToGmsg(&hw, &g));
  for (U32 id : {static_cast<U32>(GMSG_ID_VCTR_U_STORE_WAYPOINT), static_cast<U32>(GMSG_ID_VCTR_U_UPLOAD_WAYPT)}) {
    // Reset before each of the two messages; without it the second pass could succeed on the slot
    // that the first one had left in the link.
    T_VECTRO_Link().u16LastSavedWaypt = 0xFFFF;
    Receive(id, MOTOR_vWaypoint(0, "M1", 5, 0, 1, 1, g.s32coordX, g.s32coordY));
    EXPECT_EQ(Waypoints(), before);
    EXPECT_EQ(T_VECTRO_Link().u16LastSavedWaypt, home);
  }
  EXPECT_EQ(Status(GMSG_ID_VCTR_U_STORE_WP_ACK), 1u);
  EXPECT_EQ(Status(GMSG_ID_VECTRO_UPLOAD_WP_ACK), 1u);

  // A store takes the unit's depth (x 100, rounded); status without bits 0 and 1: temporary.
  H_DATABASE_bUpdateEverythingFloat(FCID("IDEP"), 12.347f, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  Receive(GMSG_ID_VCTR_U_STORE_WAYPOINT, MOTOR_vWaypoint(0, "M2", 5, 999, 3, 0x04, Wire(-80.3), Wire(25.6)));
  const U16 m2 = T_VECTRO_Link().u16LastSavedWaypt;
  ASSERT_NE(m2, 0xFFFF);
  EXPECT_EQ(T_VECTRO_Link().u16TempWaypt, m2);
  EXPECT_EQ(T_NAV_pGetWaypoint(m2)->u8Status, NAV_KIND_TEMPORARY);
  EXPECT_EQ(T_NAV_pGetWaypoint(m2)->u16Depth, 1235);
  // An upload keeps the motor's depth and kind.
  Receive(GMSG_ID_VCTR_U_UPLOAD_WAYPT, MOTOR_vWaypoint(0, "M3", 5, 999, 3, 1, Wire(-80.4), Wire(25.7)));
  const U16 m3 = T_VECTRO_Link().u16LastSavedWaypt;
  ASSERT_NE(m3, 0xFFFF);
  EXPECT_EQ(T_NAV_pGetWaypoint(m3)->u16Depth, 999);
  EXPECT_EQ(T_NAV_pGetWaypoint(m3)->u8Status, NAV_KIND_SAVED);
  EXPECT_EQ(std::string(T_NAV_pGetWaypoint(m3)->sName), "M3");
  // A position that does not convert: failure, nothing stored.
  TEST_VECTRO_vClear();
  const int n = Waypoints();
  // A latitude of 91 degrees lies beyond the pole, so there is no stored position for it. The
  // count of waypoints is taken just before, because earlier steps of this test have added some.
  Receive(GMSG_ID_VCTR_U_UPLOAD_WAYPT, MOTOR_vWaypoint(0, "BAD", 5, 0, 3, 1, Wire(-80.4), Wire(91.0)));
  EXPECT_EQ(Status(GMSG_ID_VECTRO_UPLOAD_WP_ACK), 2u);
  EXPECT_EQ(Waypoints(), n);
}

TEST_F(VectroNav, WaypointFetchAndDelete) {
  const U16 slot = AddWaypoint("FETCH", 25.5, -80.25, NAV_KIND_SAVED, 7);
  // The request names its waypoint by the slot in the token, shifted up by 16 bits, and not in its
  // body. The body's word, 0x31, is only returned in the answer.
  TEST_VECTRO_vSetToken(static_cast<U64>(slot) << 16);
  Receive(GMSG_ID_VECTRO_GET_WAYPOINT_DATA, MOTOR_vU32(0x31));
  Bytes b = Sent(GMSG_ID_VCTR_U_GOTO_WAYPOINT);
  ASSERT_EQ(b.size(), 64u);
  EXPECT_EQ(Le32(b, 4), 0x31u);
  EXPECT_EQ(b[8], 'F');
  // Positions in the 64-byte waypoint body: the name's characters take two bytes each from offset
  // 8 to 31, the icon is at 38 and the X coordinate begins at 40.
  EXPECT_EQ(b[38], 7);  // icon
  EXPECT_LE(std::abs(static_cast<S32>(Le32(b, 40)) - Wire(-80.25)), 60);
  // The answer goes out with the token of the request, which is how it can be matched to the slot
  // that was asked for.
  EXPECT_EQ(TEST_VECTRO_SentWithId(GMSG_ID_VCTR_U_GOTO_WAYPOINT)[0].u64Token, static_cast<U64>(slot) << 16);
  // A slot with nothing in it and the value 0xFFFF, which means no waypoint, get the same answer:
  // a body of full length with icon 255 and a 0 in place of the request's word.
  for (U64 empty : {2000ull, 65535ull}) {
    TEST_VECTRO_vClear();
    TEST_VECTRO_vSetToken(empty << 16);
    Receive(GMSG_ID_VECTRO_GET_WAYPOINT_DATA, MOTOR_vU32(0x31));
    b = Sent(GMSG_ID_VCTR_U_GOTO_WAYPOINT);
    ASSERT_EQ(b.size(), 64u);
    EXPECT_EQ(b[38], 255) << empty;
    EXPECT_EQ(Le32(b, 4), 0u);
  }
  // Delete of the equal waypoint; the answer is success even when nothing matched.
  const WAYPOINT w = *T_NAV_pGetWaypoint(slot);
  GMSG_VCTR_U_WAYPOINT g{};
  ASSERT_TRUE(T_VECTRO_bWaypointToGmsg(&w, &g));
  TEST_VECTRO_vClear();
  // Position, date and icon agree with the stored waypoint and only the name differs, and that is
  // enough to leave it alone. The second request carries the right name and frees the slot.
  Receive(GMSG_ID_VCTR_U_DELETE_WAYPOINT, MOTOR_vWaypoint(0, "OTHER", 1000, 0, 7, 1, g.s32coordX, g.s32coordY));
  EXPECT_EQ(T_NAV_pGetWaypoint(slot)->u8Status, NAV_KIND_SAVED);
  Receive(GMSG_ID_VCTR_U_DELETE_WAYPOINT, MOTOR_vWaypoint(0, "FETCH", 1000, 0, 7, 1, g.s32coordX, g.s32coordY));
  EXPECT_EQ(T_NAV_pGetWaypoint(slot)->u8Status, NAV_KIND_FREE);
  // Status reads the first of the two replies, the one to the request for OTHER that matched
  // nothing. That is why this line proves that success is reported there too.
  EXPECT_EQ(Status(GMSG_ID_VECTRO_DELETE_WAYPT_ACK), 1u);
}

// ---- routes ----

TEST_F(VectroNav, RouteUpdatesTakeCountsThatMatchThePointsOnly) {
  const U16 a = AddWaypoint("A", 25.5, -80.25), b = AddWaypoint("B", 25.51, -80.25), c = AddWaypoint("C", 25.52, -80.25);
  ROUTE route{};
  route.nCount = 3;
  std::strcpy(route.sName, "R1");
  route.anWaypoint[0] = a;
  route.anWaypoint[1] = b;
  route.anWaypoint[2] = c;
  const U16 r = T_NAV_u16RouteAdd(&route);
  ASSERT_NE(r, 0xFFFF);
  VECTRO_LINK& l = T_VECTRO_Link();
  // The link is put into the state of a running route by hand. With bRouteActive set, an update
  // changes the route in u16ActiveRouteNdx; without it, the same message is taken as a new route
  // to follow, as the end of this test shows.
  l.bRouteActive = TRUE;
  l.u16ActiveRouteNdx = r;
  // Bad counts: failure, nothing changed.
  const struct {
    U32 count;
    int points;
  } bad[] = {{3, 2}, {51, 51}, {0, 0}};
  for (const auto& c2 : bad) {
    TEST_VECTRO_vClear();
    std::vector<Bytes> pts;
    // Fills the list with known waypoints by cycling a, b, c, so the count is the one reason for
    // refusal and not an unknown point.
    for (int i = 0; i < c2.points; i++) pts.push_back(Pt(i % 3 == 0 ? a : i % 3 == 1 ? b : c));
    Receive(GMSG_ID_VCTR_U_UPDATE_ROUTE, MOTOR_vRoute(0, "R1", c2.count, 0, pts));
    // A route acknowledgement is the bare status in four bytes, least significant first, with no
    // version word. Status() expects at least eight bytes and would return 0xDEAD here, so the
    // tests compare the whole body.
    EXPECT_EQ(Sent(GMSG_ID_VECTRO_UPDATE_ROUTE_ACK), (Bytes{2, 0, 0, 0})) << c2.count << "/" << c2.points;
    EXPECT_EQ(T_NAV_pGetRoute(r)->nCount, 3u);
    EXPECT_FALSE(TEST_VECTRO_bCalled("T_NAV_bUpdateCurrentRoute"));
  }
  // The same points: success, only the target and the direction handed on.
  TEST_VECTRO_vClear();
  // The first argument, 1, is the flag word and turns up as rev 1 in the call; the 2 after the
  // count is the target. The waypoints handed on are the stored slots and not new copies.
  Receive(GMSG_ID_VCTR_U_UPDATE_ROUTE, MOTOR_vRoute(1, "R1", 3, 2, {Pt(a), Pt(b), Pt(c)}));
  EXPECT_EQ(Sent(GMSG_ID_VECTRO_UPDATE_ROUTE_ACK), (Bytes{1, 0, 0, 0}));
  EXPECT_TRUE(TEST_VECTRO_bCalled("T_NAV_bUpdateCurrentRoute target 2 rev 1: " + std::to_string(a) + " " +
                                  std::to_string(b) + " " + std::to_string(c)));
  // One point fewer: that waypoint deleted.
  TEST_VECTRO_vClear();
  // The route shrinks from three points to two in its own slot: C moves up from index 2 to index
  // 1, and B, which is no longer part of it, is freed in the store.
  Receive(GMSG_ID_VCTR_U_UPDATE_ROUTE, MOTOR_vRoute(0, "R1", 2, 0, {Pt(a), Pt(c)}));
  EXPECT_EQ(Sent(GMSG_ID_VECTRO_UPDATE_ROUTE_ACK), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(T_NAV_pGetWaypoint(b)->u8Status, NAV_KIND_FREE);
  EXPECT_EQ(T_NAV_pGetRoute(r)->nCount, 2u);
  EXPECT_EQ(T_NAV_pGetRoute(r)->anWaypoint[1], c);

  // With no route in travel the body is a route to follow (answered as its acknowledgement):
  // known points reuse the stored route.
  l.bRouteActive = FALSE;
  TEST_VECTRO_vClear();
  Receive(GMSG_ID_VCTR_U_UPDATE_ROUTE, MOTOR_vRoute(0, "R1", 2, 0, {Pt(a), Pt(c)}));
  EXPECT_EQ(Sent(GMSG_ID_VECTRO_FOLLOW_ROUTE_ACK), (Bytes{1, 0, 0, 0}));
  EXPECT_TRUE(TEST_VECTRO_bCalled("T_NAV_vTravelRoute " + std::to_string(r) + " start 0 rev 0"));
  EXPECT_EQ(l.u16ActiveRouteNdx, r);
  EXPECT_EQ(Item("IPMD"), static_cast<U32>(VECTRO_ROUTE_FWD_MODE));
}

// Here the unit is the sender: T_VECTRO_vRunRoute packs a route for the motor. The route is a
// local variable that was never added to the store; only its two waypoints are stored.
TEST_F(VectroNav, RouteRequestsNumberTheirTargetPoint) {
  const U16 a = AddWaypoint("A", 25.5, -80.25), b = AddWaypoint("B", 25.51, -80.25);
  ROUTE route{};
  route.nCount = 2;
  std::strcpy(route.sName, "TWO");
  route.anWaypoint[0] = a;
  route.anWaypoint[1] = b;
  const struct {
    S32 index;
    // Index 0 without flags goes out as target 0, while index 2 with flag 1 goes out as 3, one
    // higher. The flag itself is repeated in the body's word at offset 4.
    U32 flags, target, commFlags;
  } cases[] = {{0, 0, 0, 0}, {2, 1, 3, 1}};
  for (const auto& c : cases) {
    TEST_VECTRO_vClear();
    T_VECTRO_vRunRoute(&route, c.index, c.flags);
    const Bytes g = Sent(GMSG_ID_VCTR_U_FOLLOW_ROUTE);
    // 84 fixed bytes, the list's count in 4 and then two waypoints of 64 bytes: 216 in all. The
    // point count therefore appears twice, at 48 in the fixed part and at 84 in front of the list.
    ASSERT_EQ(g.size(), 84u + 4u + 2u * 64u);
    EXPECT_EQ(Le32(g, 4), c.commFlags);
    EXPECT_EQ(g[8], 'T');
    EXPECT_EQ(Le32(g, 48), 2u);  // count
    EXPECT_EQ(Le32(g, 56), c.target);
    EXPECT_EQ(Le32(g, 84), 2u);  // the list's count
    EXPECT_EQ(Le32(g, 88), 1u);  // the first point's version word
  }
  // An empty route has no point to steer for, so the request is dropped before anything is sent.
  route.nCount = 0;
  TEST_VECTRO_vClear();
  T_VECTRO_vRunRoute(&route, 0, 0);
  EXPECT_TRUE(TEST_VECTRO_Sent().empty());
}

// ---- navigation modes ----

TEST_F(VectroNav, GoToAnnouncementsUseAnEqualWaypointOrATemporaryOne) {
  const U16 w1 = AddWaypoint("W1", 25.5, -80.25);
  const WAYPOINT w = *T_NAV_pGetWaypoint(w1);
  GMSG_VCTR_U_WAYPOINT g{};
  ASSERT_TRUE(T_VECTRO_bWaypointToGmsg(&w, &g));
  const int before = Waypoints();
  // Position, name, date and icon equal those of W1, so the unit takes the stored slot: the number
  // of waypoints stays, u16LastSavedWaypt names W1 and u16TempWaypt stays at 0xFFFF because
  // nothing temporary was made.
  Receive(GMSG_ID_VCTR_U_GOTO_WAYPOINT, MOTOR_vWaypoint(0x8000, "W1", 1000, 0, 1, 1, g.s32coordX, g.s32coordY));
  EXPECT_EQ(Waypoints(), before);
  EXPECT_EQ(T_VECTRO_Link().u16LastSavedWaypt, w1);
  EXPECT_EQ(T_VECTRO_Link().u16TempWaypt, 0xFFFF);
  EXPECT_EQ(Item("IPMD"), static_cast<U32>(VECTRO_GOTO_WAYPT_MODE));
  EXPECT_EQ(Item("IPNO"), 1u);
  EXPECT_TRUE(TEST_VECTRO_Sent().empty());  // no reply

  // A re-announcement while navigating changes nothing; a new point is stored temporary.
  Receive(GMSG_ID_VCTR_U_GOTO_WAYPOINT, MOTOR_vWaypoint(0x4000, "NEW", 5, 0, 1, 1, Wire(-80.3), Wire(25.6)));
  EXPECT_EQ(Waypoints(), before);
  // The go-to above left navigation running, and a new target has to be accepted again for the
  // next step. Clearing the flag by hand stands for the end of that navigation.
  T_VECTRO_Link().bNavigationActive = FALSE;
  Receive(GMSG_ID_VCTR_U_GOTO_WAYPOINT, MOTOR_vWaypoint(0, "NEW", 5, 0, 1, 1, Wire(-80.3), Wire(25.6)));
  const U16 t = T_VECTRO_Link().u16TempWaypt;
  ASSERT_NE(t, 0xFFFF);
  EXPECT_EQ(T_NAV_pGetWaypoint(t)->u8Status, NAV_KIND_TEMPORARY);
  EXPECT_EQ(T_VECTRO_Link().u16LastSavedWaypt, t);

  // The unit's request: the waypoint body with 0x8000 (and the hold bit when asked).
  TEST_VECTRO_vClear();
  // The caller's 0x100 is joined with the unit's own 0x8000, which gives the 0x8100 checked below.
  T_VECTRO_vGotoWaypointIndex(w1, 0x100);
  const Bytes b = Sent(GMSG_ID_VCTR_U_GOTO_WAYPOINT);
  ASSERT_EQ(b.size(), 64u);
  EXPECT_EQ(Le32(b, 4), 0x8100u);
  EXPECT_EQ(b[8], 'W');
  // The count stays at the one message sent before, so an empty slot is passed over without a
  // message to the motor.
  T_VECTRO_vGotoWaypointIndex(2999, 0);  // no waypoint there: nothing
  EXPECT_EQ(TEST_VECTRO_Sent().size(), 1u);
}

// During the hold the stored waypoint shows the hold icon 71, and the link has to remember the
// icon it had. Before that shows in the store, the motor is sent the waypoint with its own icon 5,
// so the motor's copy is not left with the borrowed one.
TEST_F(VectroNav, AHoldAtASavedWaypointBorrowsItAndGivesItsIconBack) {
  const U16 w1 = AddWaypoint("W1", 25.5, -80.25, NAV_KIND_SAVED, 5);
  const WAYPOINT w = *T_NAV_pGetWaypoint(w1);
  GMSG_VCTR_U_WAYPOINT g{};
  ASSERT_TRUE(T_VECTRO_bWaypointToGmsg(&w, &g));
  Receive(GMSG_ID_VCTR_U_START_KEEPFIX, MOTOR_vWaypoint(0, "KF", 5, 0, 71, 2, g.s32coordX, g.s32coordY));
  const Bytes back = Sent(GMSG_ID_VCTR_U_UPDATE_WAYPOINT);
  ASSERT_EQ(back.size(), 64u);
  EXPECT_EQ(Le32(back, 4), 0x100u);
  EXPECT_EQ(back[8], 'W');
  EXPECT_EQ(back[38], 5);  // the unit's copy, with its own icon
  EXPECT_EQ(Status(GMSG_ID_VECTRO_START_KF_ACK), 1u);
  EXPECT_EQ(T_NAV_pGetWaypoint(w1)->u8Icon, 71);
  // IPSL names the waypoint in use as the hold point while the hold lasts and goes back to 0xFFFF
  // when it ends. There is nothing to save here, since the waypoint was a saved one already, hence
  // the FALSE from T_VECTRO_bGetSaveKeepfix.
  EXPECT_EQ(Item("IPSL"), w1);
  EXPECT_EQ(Item("IPMD"), static_cast<U32>(VECTRO_KEEPFIX_MODE));
  EXPECT_FALSE(T_VECTRO_bGetSaveKeepfix());
  T_VECTRO_vCancelNavigationPause();
  EXPECT_EQ(T_NAV_pGetWaypoint(w1)->u8Icon, 5);
  EXPECT_EQ(T_NAV_pGetWaypoint(w1)->u8Status, NAV_KIND_SAVED);
  EXPECT_EQ(Item("IPSL"), 0xFFFFu);
}

TEST_F(VectroNav, AHoldWhereNoWaypointIsMakesATemporaryOne) {
  // Ended: deleted. Saved by the motor (status 5): kept as a saved waypoint.
  for (bool bSave : {false, true}) {
    NAV_DOUBLES_vFreshStore(3);
    TEST_VECTRO_vClear();
    // The first pass may leave the link in a hold; the flag is cleared so that the second pass
    // starts a new one.
    T_VECTRO_Link().bKeepfixActive = FALSE;
    Receive(GMSG_ID_VCTR_U_START_KEEPFIX, MOTOR_vWaypoint(0, "KF001", 5, 0, 71, 2, Wire(-80.3), Wire(25.6)));
    const U16 hold = T_VECTRO_Link().u16TempWaypt;
    ASSERT_NE(hold, 0xFFFF);
    EXPECT_EQ(T_NAV_pGetWaypoint(hold)->u8Status, NAV_KIND_TEMPORARY);
    EXPECT_TRUE(T_VECTRO_bGetSaveKeepfix());
    EXPECT_TRUE(TEST_VECTRO_SentWithId(GMSG_ID_VCTR_U_UPDATE_WAYPOINT).empty());
    if (bSave) {
      // The status code sits in the upper half of the word, so 5 is sent as 5 shifted left by 16.
      Receive(GMSG_ID_VECTRO_STATUS_CHANGE, MOTOR_vU32(5u << 16));
      EXPECT_EQ(T_NAV_pGetWaypoint(hold)->u8Status, NAV_KIND_SAVED);
      EXPECT_FALSE(T_VECTRO_bGetSaveKeepfix());
      // Clearing u16TempWaypt is what keeps the point: when the hold ends below, the link no
      // longer names a temporary waypoint to delete, and the saved one stays.
      EXPECT_EQ(T_VECTRO_Link().u16TempWaypt, 0xFFFF);
    }
    T_VECTRO_vCancelNavigationPause();
    EXPECT_EQ(T_NAV_pGetWaypoint(hold)->u8Status, bSave ? NAV_KIND_SAVED : NAV_KIND_FREE) << bSave;
  }
}

// Flag 0x200 marks a hold that belongs to the route. With it the route stays active, keeps its
// index and counts as paused; without it the route is ended and the index goes to 0xFFFF.
TEST_F(VectroNav, AHoldDuringARouteEndsTheRouteUnlessItResumesWithinIt) {
  for (U32 flags : {0x200u, 0u}) {
    TEST_VECTRO_vClear();
    VECTRO_LINK& l = T_VECTRO_Link();
    l.bKeepfixActive = FALSE;
    l.bRouteActive = TRUE;
    // Only the number matters here. No route is stored in slot 3; the test just follows whether
    // the link keeps the index or drops it.
    l.u16ActiveRouteNdx = 3;
    Receive(GMSG_ID_VCTR_U_START_KEEPFIX, MOTOR_vWaypoint(flags, "H", 5, 0, 71, 1, Wire(-80.3), Wire(25.6)));
    EXPECT_EQ(TEST_VECTRO_bCalled("T_NAV_vSaveChangedRouteAndEndNav"), flags == 0) << flags;
    EXPECT_EQ(l.bRouteActive, flags != 0 ? TRUE : FALSE);
    if (flags != 0) {
      EXPECT_TRUE(T_VECTRO_bIsNavigationPaused());  // paused within the route
    }
    EXPECT_EQ(l.u16ActiveRouteNdx, flags != 0 ? 3 : 0xFFFF) << flags;
  }
}

TEST_F(VectroNav, CancelSendsTheStopOfWhatRuns) {
  // The autopilot comes first: with both flags set the command is 22, not the hold's 18. With
  // neither set the general stop, 12, is sent. One call sends exactly one of them.
  const struct {
    BOOLEAN ap, hold;
    U32 cmd;
  } cases[] = {{TRUE, TRUE, 22}, {FALSE, TRUE, 18}, {FALSE, FALSE, 12}};
  NAV_TASK_DOUBLES_vWatchMenus();
  for (const auto& c : cases) {
    TEST_VECTRO_vClear();
    NAV_TASK_DOUBLES_Menus();
    T_VECTRO_Link().bAutoPilotActive = c.ap;
    T_VECTRO_Link().bKeepfixActive = c.hold;
    T_VECTRO_vCancelNavigation();
    const auto s = TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_COMMAND);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].cmd.u32Command, c.cmd);
    // The autopilot's stop takes "Cancel Navigation" off the hot menu.
    const std::vector<std::string> menus = NAV_TASK_DOUBLES_Menus();
    // The count is compared with the autopilot flag in both directions, so the menu entry has to
    // be removed in the first case and must not be touched in the other two.
    EXPECT_EQ(std::count(menus.begin(), menus.end(), "hot- Cancel Navigation -1 1") > 0, c.ap == TRUE);
    EXPECT_EQ(TEST_VECTRO_nClicks(true), 1);
  }
}

TEST_F(VectroNav, AFollowedTrackIsStoredAndHandedToNavigation) {
  // The flag word 1 asks for the track in reverse. After the points come the closest point, 3, and
  // after a 0 the bearing, 900; these reach navigation as nClosestTP 3 and the item IBRG, and the
  // flag as bToStart TRUE and the reverse mode.
  Receive(GMSG_ID_VCTR_U_FOLLOW_ROVELO,
          MOTOR_vEncipher(MOTOR_vRovelo(1, "TRK", 0x6A0000AA00000001ull, 5, Track(10), 3, 0, 900, 5280)));
  EXPECT_EQ(Status(GMSG_ID_VCTR_U_FOLLOW_ROVELO_ACK, true), 1u);
  EXPECT_EQ(T_NAV_TWR_u16GetRoveloCount(), 1);
  EXPECT_EQ(Item("IPMD"), static_cast<U32>(VECTRO_ROVELO_REV_MODE));
  const auto posts = NavPosts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].navCmd, NAV_VECTRO_ROVL);
  EXPECT_EQ(posts[0].navSub, NAV_QZ_ROVL_NAV_STARTED);
  EXPECT_EQ(posts[0].navStart.bToStart, TRUE);
  EXPECT_EQ(posts[0].navStart.nClosestTP, 3);
  EXPECT_EQ(posts[0].navStart.eRovlType, ROVELO_TYPE_REGULAR);
  EXPECT_EQ(posts[0].navHeader.nCount, 10u);
  EXPECT_EQ(T_VECTRO_vGetRoveloTargetIndex(), 3u);
  float brg = 0;
  H_DATABASE_bFetchFloat(FCID("IBRG"), &brg, nullptr, nullptr);
  // The body gives the bearing in tenths of a degree, so 900 is 90.0 degrees. The item holds an
  // internal unit and has to be converted back before the comparison.
  EXPECT_NEAR(dConvertFromInternal(brg, D_HEADING, U_DEG_TRUE), 90.0, 0.01);
  // Refused while navigation is not allowed, and for too many points.
  T_VECTRO_Link().bNavAllowed = FALSE;
  TEST_VECTRO_vClear();
  Receive(GMSG_ID_VCTR_U_FOLLOW_ROVELO, MOTOR_vEncipher(MOTOR_vRovelo(0, "TRK", 1, 5, Track(10))));
  EXPECT_EQ(Status(GMSG_ID_VCTR_U_FOLLOW_ROVELO_ACK, true), 2u);
  EXPECT_TRUE(NavPosts().empty());
}

// ---- notifications and state tests ----

TEST_F(VectroNav, EachNotificationPostsItsGroupAndSubCommand) {
  POINT pt{12, -34};
  const struct {
    void (*call)(ROVELO*, POINT*);
    int cmd, sub;
    bool bContour, bPoint;
  } cases[] = {
      {[](ROVELO*, POINT*) { U_NAV_VECTRO_vFollowContour_1(); }, 1, 1, false, false},
      {[](ROVELO*, POINT*) { U_NAV_VECTRO_vFollowContour_2(); }, 1, 2, false, false},
      {[](ROVELO*, POINT*) { U_NAV_VECTRO_vExtendFTC(); }, 1, 3, false, false},
      {[](ROVELO*, POINT*) { U_NAV_VECTRO_vReverseFTC(); }, 1, 4, false, false},
      {[](ROVELO*, POINT*) { U_NAV_VECTRO_vEndFTC(); }, 1, 6, false, false},
      {[](ROVELO* r, POINT*) { U_NAV_VECTRO_vOnFTCStarted(r); }, 1, 7, true, false},
      {[](ROVELO* r, POINT*) { U_NAV_VECTRO_vOnFTCExtended(r); }, 1, 8, true, false},
      {[](ROVELO* r, POINT*) { U_NAV_VECTRO_vOnFTCNewOffset(r); }, 1, 9, true, false},
      {[](ROVELO* r, POINT*) { U_NAV_VECTRO_vOnFTCReversed(r); }, 1, 10, true, false},
      {[](ROVELO*, POINT*) { U_NAV_VECTRO_vOnFTCEnded(); }, 1, 11, false, false},
      {[](ROVELO*, POINT*) { U_NAV_VECTRO_vRoveloNavEnded(); }, 2, 2, false, false},
      {[](ROVELO*, POINT* p) { U_NAV_VECTRO_vRoveloRecordingStarted(p); }, 2, 3, false, true},
      {[](ROVELO*, POINT* p) { U_NAV_VECTRO_vRoveloRecordPoint(p); }, 2, 4, false, true},
      {[](ROVELO*, POINT*) { U_NAV_VECTRO_vRoveloRecordingEnded(); }, 2, 5, false, false},
      {[](ROVELO*, POINT*) { U_NAV_VECTRO_vDisplayAutopilotAdjustMenu(); }, 3, 0, false, false},
  };
  for (const auto& c : cases) {
    TEST_VECTRO_vClear();
    // A contour notice's record passes to the navigation task (the double frees it).
    ROVELO* contour = c.bContour ? static_cast<ROVELO*>(H_MEMORY_pvCalloc(1, sizeof(ROVELO))) : nullptr;
    c.call(contour, &pt);
    const auto posts = NavPosts();
    ASSERT_EQ(posts.size(), 1u) << c.cmd << "/" << c.sub;
    EXPECT_EQ(posts[0].u32Mailbox, static_cast<U32>(M_NAV));
    EXPECT_EQ(posts[0].u32Priority, 3u);
    EXPECT_EQ(posts[0].navCmd, c.cmd);
    EXPECT_EQ(posts[0].navSub, c.sub);
    // Compares the pointer itself: the very record given to the call is posted, not a copy. Its
    // contents must not be read here, since it has been freed by now.
    EXPECT_EQ(posts[0].navRovelo, c.bContour ? contour : nullptr);
    EXPECT_EQ(posts[0].bNavPoint, c.bPoint);
    if (c.bPoint) {
      EXPECT_EQ(posts[0].navPoint.y, -34);
    }
  }
  // The reversal carries no track; the sync is a recording.
  TEST_VECTRO_vClear();
  U_NAV_VECTRO_vRoveloNavReversed(TRUE, 17);
  ASSERT_EQ(NavPosts().size(), 1u);
  EXPECT_EQ(NavPosts()[0].navStart.pRovelo, nullptr);
  EXPECT_EQ(NavPosts()[0].navStart.nClosestTP, 17);
  EXPECT_EQ(NavPosts()[0].navStart.bToStart, TRUE);
  TEST_VECTRO_vClear();
  auto* rec = static_cast<ROVELO*>(H_MEMORY_pvCalloc(1, sizeof(ROVELO)));
  // The count is set before the call because the record is gone after it. The check further down
  // reads navHeader, the header kept in the recorded post, and not rec.
  rec->tHeader.nCount = 4;
  U_NAV_VECTRO_vRoveloRecordingSync(rec);  // passes to the navigation side (the double frees it)
  ASSERT_EQ(NavPosts().size(), 1u);
  EXPECT_EQ(NavPosts()[0].navSub, NAV_QZ_ROVL_REC_SYNC);
  EXPECT_EQ(NavPosts()[0].navStart.eRovlType, ROVELO_TYPE_RECORDING);
  EXPECT_EQ(NavPosts()[0].navHeader.nCount, 4u);
}

TEST_F(VectroNav, StateTestsReadTheItemsAsTheRowsSay) {
  const struct {
    U32 ccst;  // 0: absent
    U32 siuf;  // 2: absent
    BOOLEAN expected;
  } before[] = {{4, 0, TRUE}, {6, 0, TRUE}, {3, 1, TRUE}, {3, 0, FALSE}, {0, 2, FALSE}, {0, 1, TRUE}};
  // CCST 4 or 6 is enough by itself, whatever SIUF says. With another value or no CCST at all,
  // SIUF decides: 1 gives TRUE, while 0 or an absent item gives FALSE.
  for (const auto& c : before) {
    // Both items are deleted first because a case with 0 or 2 means that the item is absent; a
    // value from the previous case would otherwise still be there.
    H_DATABASE_vDeleteEntry(FCID("CCST"));
    H_DATABASE_vDeleteEntry(FCID("SIUF"));
    if (c.ccst != 0) H_DATABASE_bUpdateValueU32(FCID("CCST"), c.ccst, P_NORMAL);
    if (c.siuf != 2) H_DATABASE_bUpdateEverythingU32(FCID("SIUF"), c.siuf, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    EXPECT_EQ(U_NAV_VECTRO_bIsVectroConnectedBefore(), c.expected) << c.ccst << " " << c.siuf;
  }
  const struct {
    U32 ipno, ipmd;
    BOOLEAN expected;
  } nav[] = {{1, 1, TRUE}, {1, 2, TRUE}, {1, 3, FALSE}, {0, 1, FALSE}};
  for (const auto& c : nav) {
    H_DATABASE_bUpdateEverythingU32(FCID("IPNO"), c.ipno, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FCID("IPMD"), c.ipmd, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    EXPECT_EQ(U_NAV_VECTRO_bIsRoveloNavActive(), c.expected) << c.ipno << " " << c.ipmd;
  }
  EXPECT_FALSE(U_NAV_VECTRO_bIsRoveloCloseForVectroNav(50));
}

TEST_F(VectroNav, AWaypointIsCloseBelowAQuarterStatuteMile) {
  // The boat at 25.5 N 80.25 W; waypoints due north at 0.2499 and 0.25 statute mile.
  const POINT boat = Mercator(25.5, -80.25);
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), boat.y, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("ILON"), boat.x, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // A minute of latitude is one nautical mile, so a distance in statute miles times 0.869 and
  // divided by 60 gives degrees: 0.2490 mile is about 0.003606 degree. The two waypoints lie 0.001
  // mile, some 1.6 m, on either side of the limit, which leaves room for the rounding of the
  // stored positions.
  const double nmPerMile = 1609.344 / 1852.0;
  const U16 near = AddWaypoint("NEAR", 25.5 + 0.2490 * nmPerMile / 60.0, -80.25);
  const U16 far = AddWaypoint("FAR", 25.5 + 0.2510 * nmPerMile / 60.0, -80.25);
  EXPECT_TRUE(U_NAV_VECTRO_bIsWaypointCloseForVectroNav(near));
  EXPECT_FALSE(U_NAV_VECTRO_bIsWaypointCloseForVectroNav(far));
  EXPECT_FALSE(U_NAV_VECTRO_bIsWaypointCloseForVectroNav(0xFFFF));
  // Without the boat's longitude there is no distance to compare, and the answer is FALSE even for
  // the waypoint that was close a moment ago.
  H_DATABASE_vDeleteEntry(FCID("ILON"));
  EXPECT_FALSE(U_NAV_VECTRO_bIsWaypointCloseForVectroNav(near));
}


// ---- queries and bulk transfers ----

TEST_F(VectroNav, WaypointQueriesListSavedWaypointsByMaskAndSortOrder) {
  // Due north of the query point at 25.5 N 80.25 W: B nearest, then C, then A; A newest.
  const U16 a = AddWaypoint("ALPHA", 25.503, -80.25);
  const U16 b = AddWaypoint("CHARLIE", 25.501, -80.25);
  const U16 c = AddWaypoint("BRAVO", 25.502, -80.25);
  const U16 hold = AddWaypoint("KF001", 25.5015, -80.25, NAV_KIND_SAVED, 71);
  AddWaypoint("TEMP", 25.5005, -80.25, NAV_KIND_TEMPORARY);
  AddWaypoint("FAR", 26.5, -80.25);
  // Changes the stored waypoint through the store's own pointer. The others keep the date 1000
  // from AddWaypoint, so ALPHA is the newest.
  WAYPOINT* pa = T_NAV_pGetWaypoint(a);
  pa->u32DateTime = 5000;
  // Sends a query for the given remote and returns the count that the unit answers, or 0xDEAD when
  // there is no four-byte answer. The body holds the version word, the range, the sort order, the
  // mask and the query point with X first. The remote's id travels in the token.
  auto Query = [](U64 remote, U8 sort, U8 mask) {
    TEST_VECTRO_vClear();
    TEST_VECTRO_vSetToken(remote);
    MOTOR_WRITER w;
    w.u32(1).u16(2000).u8(sort).u8(mask).u32(static_cast<U32>(Wire(-80.25))).u32(static_cast<U32>(Wire(25.5)));
    Receive(GMSG_ID_VECTRO_QUERY_WAYPOINTS, w);
    const Bytes count = Sent(GMSG_ID_VECTRO_WAYPOINT_INFO);
    return count.size() == 4 ? Le32(count, 0) : 0xDEADu;
  };
  // Reads the list that the last query for this remote left in the unit and copies out its slots.
  // It sends nothing itself, so a Query has to run before it.
  auto Order = [](int remote) {
    const QZ_WAYPT_ENTRY* e = nullptr;
    const U32 n = T_VECTRO_u32RemoteQueryCount(remote, &e);
    std::vector<U16> out;
    for (U32 i = 0; i < n; i++) out.push_back(e[i].u16Index);
    return out;
  };
  // Distances from the query point are 0.001 degree for b, 0.0015 for hold, 0.002 for c and 0.003
  // for a. Orders 0, 1 and 5 sort by distance, 2 by name (ALPHA, BRAVO, CHARLIE) and 3 puts the
  // newest first. Mask 1 picks the waypoint with the hold icon, 2 the others and 3 both. TEMP,
  // being temporary, and FAR, a degree away, never appear.
  const struct {
    U8 sort, mask;
    std::vector<U16> order;
  } cases[] = {
      {0, 2, {b, c, a}}, {1, 2, {b, c, a}}, {5, 2, {b, c, a}}, {2, 2, {a, c, b}},
      {3, 2, {a, b, c}}, {1, 1, {hold}},    {1, 3, {b, hold, c, a}},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(Query(2, k.sort, k.mask), k.order.size()) << int(k.sort) << "/" << int(k.mask);
    EXPECT_EQ(Order(2), k.order) << int(k.sort) << "/" << int(k.mask);
  }
  // Remote id 9 uses list 0.
  EXPECT_EQ(Query(9, 1, 3), 4u);
  EXPECT_EQ(Order(0).size(), 4u);
  const QZ_WAYPT_ENTRY* e = nullptr;
  T_VECTRO_u32RemoteQueryCount(0, &e);
  EXPECT_EQ(e[0].u16Bearing, 0);  // due north
  // 0.001 degree of latitude is 0.06 nautical mile, and at 6076.12 feet each that is about 365
  // feet.
  EXPECT_NEAR(e[0].u16Distance, 0.001 * 60 * 6076.12, 3);

  // Pages: start 3 of 4 for 10 gives entry 3 only; beyond the count nothing.
  TEST_VECTRO_vClear();
  // The start index is in the upper half of the word and the number wanted in the lower half. With
  // four entries, a start of 3 leaves one, although ten were asked for.
  Receive(GMSG_ID_VECTRO_GET_WAYPOINTS, MOTOR_vU32(3u << 16 | 10u));
  Bytes list = Sent(GMSG_ID_VCTR_U_WAYPOINT_LIST);
  // A list is its count in 4 bytes and then 52 bytes per entry. Within an entry the name starts at
  // 4, the creation time is at 36, the distance at 44 and the slot at 48.
  ASSERT_EQ(list.size(), 4u + 52u);
  EXPECT_EQ(Le32(list, 0), 1u);
  EXPECT_EQ(list[4 + 4], 'A');                              // ALPHA, the farthest
  EXPECT_EQ(list[4 + 4 + 24 + 16 + 4] | list[4 + 4 + 24 + 16 + 5] << 8, a);  // its slot
  EXPECT_EQ(Le32(list, 4 + 4 + 24 + 8), 5000u);             // creation time
  TEST_VECTRO_vClear();
  Receive(GMSG_ID_VECTRO_GET_WAYPOINTS, MOTOR_vU32(7u << 16 | 10u));
  EXPECT_EQ(Sent(GMSG_ID_VCTR_U_WAYPOINT_LIST), (Bytes{0, 0, 0, 0}));
}

// The export is driven by the motor: the request sends only the erase command, the motor's notice
// that it has erased starts the first item, and each acknowledgement releases the next. Waypoints
// go before tracks, and the success note waits for the last acknowledgement.
TEST_F(VectroNav, AnExportSendsOneItemPerAcknowledgementAndPassesOverWhatCannotGo) {
  const U16 w1 = AddWaypoint("W1", 25.5, -80.25), w2 = AddWaypoint("W2", 25.6, -80.25);
  Receive(GMSG_ID_VECTRO_UPLOAD_ROVELO, MOTOR_vEncipher(MOTOR_vRovelo(0, "T1", 1, 5, Track(4))));
  ASSERT_EQ(T_NAV_TWR_u16GetRoveloCount(), 1);
  // Builds a request as another task would. The list record, its two arrays and the message come
  // from the memory pool and pass to the unit, so the test frees none of them. One extra element
  // is allocated so that an empty list does not ask for a block of size 0.
  auto Export = [](std::vector<U16> wpts, std::vector<U16> tracks) {
    auto* m = static_cast<QZ_MULTIPOINT_DATA*>(H_MEMORY_pvCalloc(1, sizeof(QZ_MULTIPOINT_DATA)));
    m->nWayptCount = static_cast<U16>(wpts.size());
    m->nRoveloCount = static_cast<U16>(tracks.size());
    m->paWayptList = static_cast<U16*>(H_MEMORY_pvCalloc(wpts.size() + 1, sizeof(U16)));
    m->paRoveloList = static_cast<U16*>(H_MEMORY_pvCalloc(tracks.size() + 1, sizeof(U16)));
    std::copy(wpts.begin(), wpts.end(), m->paWayptList);
    std::copy(tracks.begin(), tracks.end(), m->paRoveloList);
    auto* r = static_cast<VECTRO_DATA_MSG*>(H_MEMORY_pvCalloc(1, sizeof(VECTRO_DATA_MSG)));
    r->msg.Cmd = CMD_ID_VECTRO;
    r->eVectroCmd = QZ_CMD_PRESET_DATA;
    r->pMsgData = m;
    T_VECTRO_vHandleMessage(r);
  };
  TEST_VECTRO_vClear();
  Export({w1, w2}, {0});
  EXPECT_TRUE(TEST_VECTRO_bCalled("note Exporting nav data to Vectro. Please wait."));
  ASSERT_EQ(TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_COMMAND).size(), 1u);
  EXPECT_EQ(TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_COMMAND)[0].cmd.u32Command, 27u);
  EXPECT_TRUE(TEST_VECTRO_SentWithId(GMSG_ID_VCTR_U_STORE_WAYPOINT).empty());
  Receive(GMSG_ID_VECTRO_STATUS_CHANGE, MOTOR_vU32(28u << 16));  // erased: the first step, W1
  ASSERT_EQ(TEST_VECTRO_SentWithId(GMSG_ID_VCTR_U_STORE_WAYPOINT).size(), 1u);
  EXPECT_EQ(Sent(GMSG_ID_VCTR_U_STORE_WAYPOINT, 0)[8], 'W');
  EXPECT_EQ(Sent(GMSG_ID_VCTR_U_STORE_WAYPOINT, 0)[10], '1');
  Receive(GMSG_ID_VCTR_U_STORE_WP_ACK, MOTOR_vWaypoint(1, "W1", 0, 0, 1, 1, 0, 0));
  ASSERT_EQ(TEST_VECTRO_SentWithId(GMSG_ID_VCTR_U_STORE_WAYPOINT).size(), 2u);
  EXPECT_EQ(Sent(GMSG_ID_VCTR_U_STORE_WAYPOINT, 1)[8], 'W');
  EXPECT_EQ(Sent(GMSG_ID_VCTR_U_STORE_WAYPOINT, 1)[10], '2');
  Receive(GMSG_ID_VCTR_U_STORE_WP_ACK, MOTOR_vWaypoint(1, "W2", 0, 0, 1, 1, 0, 0));
  ASSERT_EQ(TEST_VECTRO_SentWithId(GMSG_ID_VCTR_U_STORE_ROVELO).size(), 1u);
  const Bytes track = MOTOR_vDecipher(Sent(GMSG_ID_VCTR_U_STORE_ROVELO));
  ASSERT_EQ(track.size(), 84u + 4u * 8u);
  // The track has been sent but not yet acknowledged, so the export is not finished and the note
  // must not have appeared.
  EXPECT_FALSE(TEST_VECTRO_bCalled("note Nav data successfully exported to Vectro."));
  Receive(GMSG_ID_VCTR_U_STORE_ROVELO_ACK, MOTOR_vEncipher(MOTOR_vRovelo(1, "T1", 1, 5, {})));
  EXPECT_TRUE(TEST_VECTRO_bCalled("note Nav data successfully exported to Vectro."));
  // The list record has left the link at the end of the export. A pointer left here would make a
  // finished transfer look like a running one.
  EXPECT_EQ(T_VECTRO_Link().pMultiPoint, nullptr);

  // An empty slot first: W2 goes at once; only empty slots: the success note at once.
  TEST_VECTRO_vClear();
  Export({2500, w2}, {});
  // Called directly, this takes the place of the motor's erase notice and of the acknowledgements.
  // One call passes over as many empty slots as it meets until it sends something or reaches the
  // end of the lists.
  T_VECTRO_vPresetDataNext();
  ASSERT_EQ(TEST_VECTRO_SentWithId(GMSG_ID_VCTR_U_STORE_WAYPOINT).size(), 1u);
  EXPECT_EQ(Sent(GMSG_ID_VCTR_U_STORE_WAYPOINT)[10], '2');
  T_VECTRO_vPresetDataNext();
  EXPECT_TRUE(TEST_VECTRO_bCalled("note Nav data successfully exported to Vectro."));
  TEST_VECTRO_vClear();
  Export({2500, 2600}, {40});
  T_VECTRO_vPresetDataNext();
  EXPECT_TRUE(TEST_VECTRO_SentWithId(GMSG_ID_VCTR_U_STORE_WAYPOINT).empty());
  EXPECT_TRUE(TEST_VECTRO_bCalled("note Nav data successfully exported to Vectro."));
}

TEST_F(VectroNav, AMultiDeleteMarksOneItemPerAcknowledgementAndEndsWithTheCommand) {
  Receive(GMSG_ID_VECTRO_UPLOAD_ROVELO, MOTOR_vEncipher(MOTOR_vRovelo(0, "T1", 0x77, 5, Track(4))));
  ASSERT_EQ(T_NAV_TWR_u16GetRoveloCount(), 1);
  auto* m = static_cast<QZ_MULTIPOINT_DATA*>(H_MEMORY_pvCalloc(1, sizeof(QZ_MULTIPOINT_DATA)));
  m->nWayptCount = 2;
  m->nRoveloCount = 1;
  m->paWayptList = static_cast<U16*>(H_MEMORY_pvCalloc(2, sizeof(U16)));
  m->paRoveloList = static_cast<U16*>(H_MEMORY_pvCalloc(1, sizeof(U16)));
  // Neither slot holds a waypoint, so no acknowledgement would ever come for them. The unit has to
  // move on by itself, or the deletion would stop before it reached the track.
  m->paWayptList[0] = 2500;
  m->paWayptList[1] = 2501;  // both empty
  m->paRoveloList[0] = 0;
  auto* r = static_cast<VECTRO_DATA_MSG*>(H_MEMORY_pvCalloc(1, sizeof(VECTRO_DATA_MSG)));
  r->msg.Cmd = CMD_ID_VECTRO;
  r->eVectroCmd = QZ_CMD_DELETE_DATA;
  r->pMsgData = m;
  TEST_VECTRO_vClear();
  T_VECTRO_vHandleMessage(r);
  // Straight on to the track within the one call: its id goes, the track is deleted.
  ASSERT_EQ(TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_MARKFOR_RV_UID).size(), 1u);
  // The id travels as eight bytes, least significant first. The unit's own copy of the track goes
  // at this moment, before the motor has answered.
  EXPECT_EQ(Sent(GMSG_ID_VECTRO_MARKFOR_RV_UID), (Bytes{0x77, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(T_NAV_TWR_u16GetRoveloCount(), 0);
  // Command 35 closes the deletion and has to wait until the last marked item is acknowledged; the
  // acknowledgement that follows repeats the same id.
  EXPECT_TRUE(TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_COMMAND).empty());
  Receive(GMSG_ID_VECTRO_MARKFOR_UID_ACK, Bytes{0x77, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_COMMAND).size(), 1u);
  EXPECT_EQ(TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_COMMAND)[0].cmd.u32Command, 35u);
}

// During an upload the link keeps a list of what was stored. If all of it fitted, the user is told
// the numbers; if something did not, what came in during this upload is taken out again, so no
// half transfer remains.
TEST_F(VectroNav, TheMotorsUploadIsCountedOrRemovedWhenSomethingDidNotFit) {
  for (bool bFull : {false, true}) {
    NAV_DOUBLES_vFreshStore(3);
    TEST_VECTRO_vClear();
    T_VECTRO_vStartAutoUpload();
    ASSERT_EQ(TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_COMMAND).size(), 1u);
    EXPECT_EQ(TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_COMMAND)[0].cmd.u32Command, 39u);
    // The waypoints lie 0.001 degree apart. At one and the same position they would count as
    // already known, and only the first would be stored.
    for (int i = 0; i < 20; i++)  // more than one list growth
      Receive(GMSG_ID_VCTR_U_UPLOAD_WAYPT, MOTOR_vWaypoint(0, "U", 5, 0, 1, 1, Wire(-80.25), Wire(25.5 + i * 0.001)));
    Receive(GMSG_ID_VECTRO_UPLOAD_ROVELO, MOTOR_vEncipher(MOTOR_vRovelo(0, "T1", 0x77, 5, Track(4))));
    ASSERT_NE(T_VECTRO_Link().pMultiPoint, nullptr);
    EXPECT_EQ(T_VECTRO_Link().pMultiPoint->nWayptSent, 20);
    // In an upload nWayptSent counts what was stored, 20 here, while nWayptCount above 0 reports
    // something that could not be. Setting it by hand saves filling the whole store.
    if (bFull) T_VECTRO_Link().pMultiPoint->nWayptCount = 1;  // one store that did not fit
    EXPECT_EQ(Waypoints(), 20);
    // Command 40 from the motor ends the upload. It arrives enciphered, as version word, command
    // and two parameters of 0.
    Receive(GMSG_ID_VECTRO_COMMAND, MOTOR_vEncipher(MOTOR_WRITER{}.u32(1).u32(40).u32(0).u32(0)));
    if (bFull) {
      EXPECT_TRUE(TEST_VECTRO_bCalled("note There is not enough memory to copy from Vectro. Remove Data from the network."));
      EXPECT_EQ(Waypoints(), 0);
      EXPECT_EQ(T_NAV_TWR_u16GetRoveloCount(), 0);
    } else {
      EXPECT_TRUE(TEST_VECTRO_bCalled("note 1 Rovelos and 20 Waypoints were added to the network"));
      EXPECT_EQ(Waypoints(), 20);
    }
    EXPECT_EQ(T_VECTRO_Link().pMultiPoint, nullptr);
    EXPECT_FALSE(T_VECTRO_Link().bUploadActive);
  }
}


// ---- recording ----

TEST_F(VectroNav, WithoutAMotorTheUnitRecordsItselfAndStoresTheTrackOnYes) {
  VECTRO_LINK& l = T_VECTRO_Link();
  l.bUnitFound = l.bNavEnabled = l.bNavAllowed = FALSE;
  H_DATABASE_bUpdateEverythingU32(FCID("SIID"), 7, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  const POINT boat = Mercator(25.5, -80.25);
  // Sets the boat's position in the store's units: the item named for latitude takes y and the one
  // for longitude takes x.
  auto Boat = [](POINT p) {
    H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), p.y, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FCID("ILON"), p.x, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  };
  Boat(boat);
  T_VECTRO_vRecord(1);
  EXPECT_TRUE(TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_COMMAND).empty());
  char name[12] = {};
  T_VECTRO_vGetActiveStr(name);
  // The name is made from the number after SIID, so 7 gives RV0008. SIID still reads 7 during the
  // recording and moves to 8 only with the save, which the end of this test checks.
  EXPECT_EQ(std::string(name), "RV0008");
  EXPECT_EQ(Item("SIID"), 7u);
  EXPECT_EQ(Item("IPRA"), 1u);
  ASSERT_EQ(NavPosts().size(), 1u);
  EXPECT_EQ(NavPosts()[0].navSub, NAV_QZ_ROVL_REC_STARTED);
  EXPECT_EQ(NavPosts()[0].navPoint.x, boat.x);
  // Ticks: 4 m is not a point, 12 m is.
  Boat(POINT{boat.x, boat.y + 4});
  T_VECTRO_vTick();
  EXPECT_EQ(NavPosts().size(), 1u);
  Boat(POINT{boat.x, boat.y + 16});
  T_VECTRO_vTick();
  ASSERT_EQ(NavPosts().size(), 2u);
  EXPECT_EQ(NavPosts()[1].navSub, NAV_QZ_ROVL_REC_ADD_POINT);
  // Stop: the question, no command to a motor; "Yes" stores what the navigation task recorded.
  TEST_VECTRO_vClear();
  T_VECTRO_vRecord(0);
  EXPECT_TRUE(TEST_VECTRO_bCalled("box Save Current Rovelo?|Save Current Rovelo?|No|Yes"));
  EXPECT_TRUE(TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_COMMAND).empty());
  auto* rec = static_cast<ROVELO*>(H_MEMORY_pvCalloc(1, sizeof(ROVELO)));
  rec->tHeader.nCount = 2;
  rec->aTrackPoints[0] = boat;
  rec->aTrackPoints[1] = POINT{boat.x, boat.y + 16};
  // The double gives this record out as navigation's recording. It stays the test's own: it is
  // read again after the save and freed at the end.
  TEST_VECTRO_vSetRecordedRovelo(rec);
  T_VECTRO_vSaveRecording();
  ASSERT_EQ(T_NAV_TWR_u16GetRoveloCount(), 1);
  const ROVELO* r = T_NAV_pGetRovelo(0);
  EXPECT_EQ(std::string(r->tHeader.sName), "RV0008");
  EXPECT_EQ(r->tHeader.nCount, 2u);
  // Whole metres, as the recording counts them: 16 Mercator metres north at 25.5 N are 14.4 m.
  EXPECT_EQ(r->tHeader.u32TotalLengthFt, 14u);
  EXPECT_EQ(r->tHeader.u32DateTime, 1000000u);
  // Shifting by 44 leaves the top 20 bits of the id. For these to be 6, the upper word has to look
  // like 0x00006xxx, for example 0x00006ABC.
  EXPECT_EQ(r->tHeader.u64UID >> 44, 0x6u);  // the upper word within 0x6000-0x6FFF
  // The hash of a track recorded by the unit is taken over wire values too, so the expected one is
  // made from the points after the unit's own conversion, x before y.
  S32 x0, y0, x1, y1;
  ASSERT_TRUE(T_VECTRO_bPointToWire(&rec->aTrackPoints[0], &x0, &y0));
  ASSERT_TRUE(T_VECTRO_bPointToWire(&rec->aTrackPoints[1], &x1, &y1));
  EXPECT_EQ(r->tHeader.u32PointsHash, Crc({x0, y0, x1, y1}));
  EXPECT_EQ(Item("SIID"), 8u);
  EXPECT_EQ(Item("IPRA"), 0u);
  H_MEMORY_vFree(rec);
}

// The request is held back while the question is open. Either answer releases it, after a command
// that tells the motor whether to keep its recording: parameter 1 for yes, 0 for no.
TEST_F(VectroNav, AGoToWhileTheMotorRecordsAsksFirstThenGoes) {
  const U16 slot = AddWaypoint("GO", 25.5, -80.25);
  for (bool bYes : {true, false}) {
    TEST_VECTRO_vClear();
    VECTRO_LINK& l = T_VECTRO_Link();
    l.bRecordActive = TRUE;
    // FALSE means that the motor is doing the recording, so it has to be told to stop, with
    // command 15. The back-track test further down sets it to TRUE, where the unit records itself
    // and no stop is sent.
    l.bFFrecord = FALSE;
    auto* r = static_cast<VECTRO_DATA_MSG*>(H_MEMORY_pvCalloc(1, sizeof(VECTRO_DATA_MSG)));
    r->msg.Cmd = CMD_ID_VECTRO;
    r->eVectroCmd = QZ_CMD_GOTO_WAYPOINT;
    r->u32ItemIndex = slot;
    T_VECTRO_vHandleMessage(r);
    auto cmds = TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_COMMAND);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].cmd.u32Command, 15u);
    EXPECT_TRUE(TEST_VECTRO_bCalled("box Save Current Rovelo?"));
    EXPECT_TRUE(TEST_VECTRO_SentWithId(GMSG_ID_VCTR_U_GOTO_WAYPOINT).empty());
    if (bYes)
      T_VECTRO_vSaveRecording();
    else
      T_VECTRO_vDiscardRecording();
    // Fetched again because the earlier result is a copy taken before the answer. The stop is
    // still at index 0 and the answer's command comes after it.
    cmds = TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_COMMAND);
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[1].cmd.u32Command, 28u);
    EXPECT_EQ(cmds[1].cmd.u32CmdParam1, bYes ? 1u : 0u);
    // Then the waypoint, with no flags of the request's and the unit's go-to flag.
    const Bytes go = Sent(GMSG_ID_VCTR_U_GOTO_WAYPOINT);
    ASSERT_GE(go.size(), 12u);
    EXPECT_EQ(Le32(go, 4), static_cast<U32>(VECTRO_FLAG_UNIT_GOTO));
    EXPECT_EQ(go[8], 'G');
    EXPECT_EQ(go[10], 'O');
  }
  // The motor's own notice of a recording: shown, acknowledged with 1.
  TEST_VECTRO_vClear();
  T_VECTRO_Link().bRecordActive = FALSE;
  MOTOR_WRITER h;
  h.u32(1).u32(0);
  // The length is given to the string because the literal contains zeros, at which it would
  // otherwise end. Twelve characters, each widened to 16 bits, fill the fixed name field.
  for (char c : std::string("REC1\0\0\0\0\0\0\0\0", 12)) h.u16(static_cast<U8>(c));
  h.u32(1).u32(0).u32(1).u32(static_cast<U32>(Wire(25.5))).u32(static_cast<U32>(Wire(-80.25)));
  Receive(GMSG_ID_VCTR_U_START_RECORDING, h);
  EXPECT_EQ(Sent(GMSG_ID_VECTRO_ACK), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(Item("IPRA"), 1u);
  char name[12] = {};
  T_VECTRO_vGetActiveStr(name);
  EXPECT_EQ(std::string(name, 4), "REC1");
  ASSERT_EQ(NavPosts().size(), 1u);
  EXPECT_EQ(NavPosts()[0].navSub, NAV_QZ_ROVL_REC_STARTED);
}


TEST_F(VectroNav, ContourRequestsGoInWireUnitsWithTheirNames) {
  MOTOR_vEncipher(Bytes{});  // the link's data key in place, as after a challenge
  // Builds a contour request the way another task would. The record and the message pass to the
  // unit, which is why the lambda frees neither, and each call needs new ones.
  auto Contour = [](const char* name, int n, U32 cmd) {
    auto* r = static_cast<ROVELO*>(H_MEMORY_pvCalloc(1, sizeof(ROVELO)));
    r->tHeader.nCount = static_cast<U32>(n);
    // These coordinates are not the store's metres. They reach the motor multiplied by 6: 1000000
    // becomes 6000000 and 2000000 becomes 12000000.
    for (int i = 0; i < n; i++) r->aTrackPoints[i] = POINT{1000000 + i, 2000000 - i};
    std::strncpy(r->tHeader.sName, name, sizeof r->tHeader.sName);
    auto* m = static_cast<VECTRO_DATA_MSG*>(H_MEMORY_pvCalloc(1, sizeof(VECTRO_DATA_MSG)));
    m->msg.Cmd = CMD_ID_VECTRO;
    m->eVectroCmd = cmd;
    m->pMsgData = r;
    T_VECTRO_vHandleMessage(m);
  };
  const struct {
    const char* name;
    int points;
    const char* shown;
  } cases[] = {{"12 ft line", 3, "Contour 12"}, {"", 40, "Contour 40"}, {"deep", 5, "Contour 5"}};
  for (const auto& c : cases) {
    TEST_VECTRO_vClear();
    Contour(c.name, c.points, QZ_CMD_START_FTC);
    const Bytes b = MOTOR_vDecipher(Sent(GMSG_ID_VCTR_U_FOLLOW_ROVELO));
    ASSERT_EQ(b.size(), 84u + 8u * static_cast<size_t>(c.points)) << c.name;
    EXPECT_EQ(Le32(b, 4), 0x10u);
    EXPECT_EQ(Le32(b, 84), 6000000u);   // x of the first point, x 6
    EXPECT_EQ(Le32(b, 88), 12000000u);  // y
    char shown[12] = {};
    T_VECTRO_vGetActiveStr(shown);
    EXPECT_EQ(std::string(shown), c.shown);
    std::string wire;
    // The name starts at offset 8 with two bytes per character, so stepping by 2 reads the low
    // bytes. The loop ends at the first zero or after twelve characters, because a full name has
    // no terminator.
    for (int i = 0; i < 12 && b[8 + 2 * i] != 0; i++) wire += static_cast<char>(b[8 + 2 * i]);
    EXPECT_EQ(wire, c.shown);
  }
  // Extension and offset: flags 0x20 and 0x40; a circle pattern: 0x100010.
  TEST_VECTRO_vClear();
  Contour("", 2, QZ_CMD_EXTEND_FTC);
  Contour("", 2, QZ_CMD_OFFSET_FTC);
  EXPECT_EQ(Le32(MOTOR_vDecipher(Sent(GMSG_ID_VCTR_U_FOLLOW_ROVELO, 0)), 4), 0x20u);
  EXPECT_EQ(Le32(MOTOR_vDecipher(Sent(GMSG_ID_VCTR_U_FOLLOW_ROVELO, 1)), 4), 0x40u);
  // While the motor records, the contour waits for the answer and goes after it.
  TEST_VECTRO_vClear();
  // While the question is open the contour is kept in the link and nothing is sent. The answer
  // sends it, with 8 values for its 4 points, and clears pKeptContour so that it cannot go out a
  // second time.
  T_VECTRO_Link().bRecordActive = TRUE;
  Contour("7", 4, QZ_CMD_START_FTC);
  EXPECT_TRUE(TEST_VECTRO_SentWithId(GMSG_ID_VCTR_U_FOLLOW_ROVELO).empty());
  EXPECT_TRUE(TEST_VECTRO_bCalled("box Save Current Rovelo?"));
  T_VECTRO_vDiscardRecording();
  ASSERT_EQ(TEST_VECTRO_SentWithId(GMSG_ID_VCTR_U_FOLLOW_ROVELO).size(), 1u);
  EXPECT_EQ(Le32(MOTOR_vDecipher(Sent(GMSG_ID_VCTR_U_FOLLOW_ROVELO)), 80), 8u);
  EXPECT_EQ(T_VECTRO_Link().pKeptContour, nullptr);
}

TEST_F(VectroNav, BackTrackAndDeleteRequestsCarryTheirTracksAndWaypoints) {
  Receive(GMSG_ID_VECTRO_UPLOAD_ROVELO, MOTOR_vEncipher(MOTOR_vRovelo(0, "T1", 0x77, 5, Track(3))));
  ASSERT_EQ(T_NAV_TWR_u16GetRoveloCount(), 1);
  TEST_VECTRO_vClear();
  // Wraps a command, a slot and an optional record in a pool message and handles it at once. Both
  // the message and the record pass to the unit.
  auto Request = [](U32 cmd, U32 index, void* data) {
    auto* m = static_cast<VECTRO_DATA_MSG*>(H_MEMORY_pvCalloc(1, sizeof(VECTRO_DATA_MSG)));
    m->msg.Cmd = CMD_ID_VECTRO;
    m->eVectroCmd = cmd;
    m->u32ItemIndex = index;
    m->pMsgData = data;
    T_VECTRO_vHandleMessage(m);
  };
  Request(QZ_CMD_GOTO_BACKTRACK, 0, nullptr);
  Bytes b = MOTOR_vDecipher(Sent(GMSG_ID_VCTR_U_FOLLOW_ROVELO));
  ASSERT_EQ(b.size(), 84u + 24u);
  // Flag 8 marks the followed track as a back track. The points take 24 bytes, 8 for each of the
  // 3.
  EXPECT_EQ(Le32(b, 4), 8u);
  Request(QZ_CMD_GOTO_BACKTRACK, 9, nullptr);  // no track there: nothing
  EXPECT_EQ(TEST_VECTRO_SentWithId(GMSG_ID_VCTR_U_FOLLOW_ROVELO).size(), 1u);
  // A deletion takes over the record it is given, so it gets a pool copy. The pointer from
  // T_NAV_pGetRovelo belongs to the store and must not be handed over.
  auto* copy = static_cast<ROVELO*>(H_MEMORY_pvCalloc(1, sizeof(ROVELO)));
  std::memcpy(copy, T_NAV_pGetRovelo(0), sizeof(ROVELO));
  Request(QZ_CMD_DELETE_ROVELO, 0, copy);
  b = MOTOR_vDecipher(Sent(GMSG_ID_VCTR_U_DELETE_ROVELO));
  ASSERT_EQ(b.size(), 84u + 24u);
  EXPECT_EQ(Le32(b, 4), 0u);
  EXPECT_EQ(Le32(b, 32), 0x77u);  // the id's lower word
  auto* w = static_cast<WAYPOINT*>(H_MEMORY_pvCalloc(1, sizeof(WAYPOINT)));
  w->u8Status = NAV_KIND_SAVED;
  w->pt = Mercator(25.5, -80.25);
  std::strcpy(w->sName, "GONE");
  Request(QZ_CMD_DELETE_WAYPOINT, 0, w);
  b = Sent(GMSG_ID_VCTR_U_DELETE_WAYPOINT);
  ASSERT_EQ(b.size(), 64u);
  EXPECT_EQ(b[8], 'G');
}


TEST_F(VectroNav, KeepfixHereNamesANewHoldPointAndSendsItWithHold) {
  H_DATABASE_bUpdateEverythingU32(FCID("ICWP"), 0xFFFF, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // The hold's name uses the number after SWID: 0 gives KF001 and leaves SWID at 1, so the second
  // call makes KF002.
  H_DATABASE_bUpdateEverythingS32(FCID("SWID"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  const U16 made = AddWaypoint("KF001", 25.5, -80.25, NAV_KIND_SAVED, 71);
  TEST_VECTRO_vSetMarkSlot(made);  // the navigation task's mark lands in this slot
  T_VECTRO_vKeepfixHere();
  EXPECT_TRUE(TEST_VECTRO_bCalled("mark KF001 icon 71"));
  S32 swid = -1;
  H_DATABASE_bFetchS32(FCID("SWID"), &swid, nullptr, nullptr);
  EXPECT_EQ(swid, 1);
  const Bytes b = Sent(GMSG_ID_VCTR_U_GOTO_WAYPOINT);
  ASSERT_EQ(b.size(), 64u);
  EXPECT_EQ(Le32(b, 4), 0x8100u);
  EXPECT_EQ(TEST_VECTRO_nClicks(true), 1);
  // No waypoint comes of the mark: the bad click, nothing sent.
  TEST_VECTRO_vClear();
  // ICWP is set back to 0xFFFF, no waypoint, so that the slot from the first half cannot be taken
  // for the result of this mark. The unit then has no target to send.
  H_DATABASE_bUpdateEverythingU32(FCID("ICWP"), 0xFFFF, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  TEST_VECTRO_vSetMarkSlot(0xFFFF);
  T_VECTRO_vKeepfixHere();
  EXPECT_TRUE(TEST_VECTRO_bCalled("mark KF002 icon 71"));
  EXPECT_TRUE(TEST_VECTRO_Sent().empty());
  EXPECT_EQ(TEST_VECTRO_nClicks(false), 1);
  // Steering cancels only a running navigation, with the message.
  TEST_VECTRO_vClear();
  T_VECTRO_Link().bNavigationActive = FALSE;
  T_VECTRO_vCancelNavigationBySteering();
  EXPECT_TRUE(TEST_VECTRO_Sent().empty());
  T_VECTRO_Link().bNavigationActive = TRUE;
  T_VECTRO_vCancelNavigationBySteering();
  ASSERT_EQ(TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_COMMAND).size(), 1u);
  EXPECT_EQ(TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_COMMAND)[0].cmd.u32Command, 12u);
  EXPECT_TRUE(TEST_VECTRO_bCalled("message Navigation Cancelled 5"));
}

TEST_F(VectroNav, ABackTrackWhileTheUnitRecordsItselfAsksWithoutAStopCommand) {
  VECTRO_LINK& l = T_VECTRO_Link();
  l.bRecordActive = TRUE;
  l.bFFrecord = TRUE;
  std::strcpy(l.acActiveNameStr, "RV0001");
  auto* rec = static_cast<ROVELO*>(H_MEMORY_pvCalloc(1, sizeof(ROVELO)));
  rec->tHeader.nCount = 1;
  rec->aTrackPoints[0] = Mercator(25.5, -80.25);
  TEST_VECTRO_vSetRecordedRovelo(rec);
  // TRUE although the back track has not begun: the question about the recording comes first. The
  // saving below stores the track and then starts it, with no command to the motor because the
  // unit was the one recording.
  EXPECT_TRUE(T_VECTRO_bStartBackTrack());
  EXPECT_TRUE(TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_COMMAND).empty());
  EXPECT_TRUE(TEST_VECTRO_bCalled("box Save Current Rovelo?"));
  EXPECT_FALSE(TEST_VECTRO_bCalled("backtrack"));
  T_VECTRO_vSaveRecording();
  EXPECT_EQ(T_NAV_TWR_u16GetRoveloCount(), 1);
  EXPECT_TRUE(TEST_VECTRO_bCalled("backtrack 10.0"));
  EXPECT_TRUE(TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_COMMAND).empty());
  H_MEMORY_vFree(rec);
}


TEST_F(VectroNav, TrackQueriesListTheTracksWithinRangeInNameOrder) {
  // Three tracks: two near the query point, one 60 km away; names out of order.
  Receive(GMSG_ID_VECTRO_UPLOAD_ROVELO, MOTOR_vEncipher(MOTOR_vRovelo(0, "ZULU", 0x6A00000200000001ull, 5, Track(3))));
  std::vector<S32> far;
  for (int i = 0; i < 3; i++) {
    // 26.05 is 0.55 degree north of the other tracks, which is 33 nautical miles or about 61 km,
    // far outside the range in the query.
    far.push_back(Wire(-80.25));
    far.push_back(Wire(26.05 + i * 0.001));
  }
  Receive(GMSG_ID_VECTRO_UPLOAD_ROVELO, MOTOR_vEncipher(MOTOR_vRovelo(0, "FAR", 3, 5, far)));
  // The wider step gives ALPHA other points than ZULU although both start at the same place. With
  // equal points it would be taken as a duplicate and not stored, and the count of 3 would fail.
  Receive(GMSG_ID_VECTRO_UPLOAD_ROVELO, MOTOR_vEncipher(MOTOR_vRovelo(0, "ALPHA", 2, 6, Track(3, 0.001))));
  ASSERT_EQ(T_NAV_TWR_u16GetRoveloCount(), 3);
  // A value is planted in each track so that the check at the end shows the query setting it back
  // to 0, also for the track that is out of range.
  for (U32 i = 0; i < 3; i++) T_NAV_pGetRovelo(i)->tHeader.u32ClosestTP = 9;
  TEST_VECTRO_vClear();
  MOTOR_WRITER q;
  // The query point lies 0.0005 degree west and south of the first points: about 50 m east-west
  // and 56 m north-south, so 75 m or some 245 feet. That explains the bounds of 150 and 300 below.
  q.u32(1).u16(5000).u8(1).u8(3).u32(static_cast<U32>(Wire(-80.2505))).u32(static_cast<U32>(Wire(25.4995)));
  Receive(GMSG_ID_VECTRO_QUERY_ROVELOS, q);
  const Bytes list = Sent(GMSG_ID_VCTR_U_ROVELO_LIST);
  ASSERT_EQ(list.size(), 4u + 2u * 52u);
  EXPECT_EQ(Le32(list, 0), 2u);
  EXPECT_EQ(list[4 + 4], 'A');                  // ALPHA first by name
  EXPECT_EQ(list[4 + 52 + 4], 'Z');             // then ZULU
  EXPECT_EQ(Le32(list, 4 + 52 + 4 + 24 + 4), 0x6A000002u);  // ZULU's id, upper word
  const U16 dist = static_cast<U16>(list[4 + 4 + 24 + 16] | list[4 + 4 + 24 + 17] << 8);
  EXPECT_GT(dist, 150);  // about 70 m to its first point, in feet
  EXPECT_LT(dist, 300);
  for (U32 i = 0; i < 3; i++) EXPECT_EQ(T_NAV_pGetRovelo(i)->tHeader.u32ClosestTP, 0u) << i;
}


TEST_F(VectroNav, ContourAnnouncementsTellNavigationAndKeepTheRecord) {
  MOTOR_vEncipher(Bytes{});
  Receive(GMSG_ID_VCTR_U_FOLLOW_CONTOUR, MOTOR_vEncipher(MOTOR_vRovelo(0, "Contour 12", 1, 5, Track(5), 2, 0, 450)));
  EXPECT_EQ(Status(GMSG_ID_VECTRO_FOLLOW_CONTOUR_ACK, true), 1u);
  EXPECT_EQ(Item("IPMD"), VECTRO_CONTOUR_MODE);
  auto posts = NavPosts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].navSub, NAV_QZ_FTC_NOTIFY_START);
  ASSERT_NE(posts[0].navRovelo, nullptr);
  // The record is a pool block of its own, the navigation task's to keep and free (a record
  // shared with the motor task would be written and freed under it).
  EXPECT_NE(posts[0].u32NavRoveloPool, 0u);
  EXPECT_EQ(posts[0].navHeader.nCount, 5u);
  EXPECT_EQ(T_VECTRO_vGetRoveloTargetIndex(), 2u);
  // Updates: reversed (0x80) before extended (0x20) before offset (0x40).
  const struct {
    U32 flags;
    int sub;
  } updates[] = {{0xA0, NAV_QZ_FTC_NOTIFY_REVERSE}, {0x20, NAV_QZ_FTC_NOTIFY_EXTEND}, {0x40, NAV_QZ_FTC_NOTIFY_NEW_OFFSET}};
  // The flags can be combined, and the first match decides: 0xA0 is 0x80 and 0x20 together and is
  // reported as a reversal only. Each update posts one message, with a record of its own holding
  // the seven new points.
  for (const auto& u : updates) {
    TEST_VECTRO_vClear();
    Receive(GMSG_ID_VCTR_U_UPDATE_CONTOUR, MOTOR_vEncipher(MOTOR_vRovelo(u.flags, "C", 1, 5, Track(7))));
    EXPECT_EQ(Status(GMSG_ID_VECTRO_UPDATE_CONTOUR_ACK, true), 1u);
    posts = NavPosts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].navSub, u.sub) << u.flags;
    EXPECT_NE(posts[0].u32NavRoveloPool, 0u) << u.flags;
    EXPECT_EQ(posts[0].navHeader.nCount, 7u);
  }
  // A circle pattern does not tell the contour start; without navigation allowed: failure.
  TEST_VECTRO_vClear();
  // With the flag still set from the start above, the next message would not meet the state before
  // a contour. Clearing it makes sure that the missing post is due to the pattern flag 0x100000
  // alone.
  T_VECTRO_Link().bFTContourActive = FALSE;
  Receive(GMSG_ID_VCTR_U_FOLLOW_CONTOUR, MOTOR_vEncipher(MOTOR_vRovelo(0x100000, "C", 1, 5, Track(5))));
  EXPECT_TRUE(NavPosts().empty());
  T_VECTRO_Link().bNavAllowed = FALSE;
  TEST_VECTRO_vClear();
  Receive(GMSG_ID_VCTR_U_FOLLOW_CONTOUR, MOTOR_vEncipher(MOTOR_vRovelo(0, "C", 1, 5, Track(5))));
  EXPECT_EQ(Status(GMSG_ID_VECTRO_FOLLOW_CONTOUR_ACK, true), 2u);
}

TEST_F(VectroNav, RouteAddNameChangeAndTheEndOfATemporaryRoute) {
  // A point added while nothing travels starts the route with it.
  Receive(GMSG_ID_VCTR_U_ROUTE_ADD, MOTOR_vWaypoint(0, "P1", 5, 0, 1, 1, Wire(-80.3), Wire(25.6)));
  EXPECT_EQ(Sent(GMSG_ID_VECTRO_ROUTE_ADD_ACK), (Bytes{1, 0, 0, 0}));
  EXPECT_TRUE(TEST_VECTRO_bCalled("T_NAV_bWaypointToCurrentRoute "));
  EXPECT_EQ(Item("IPMD"), static_cast<U32>(VECTRO_ROUTE_FWD_MODE));
  Receive(GMSG_ID_VCTR_U_ROUTE_ADD, MOTOR_vWaypoint(0, "BAD", 5, 0, 1, 1, Wire(-80.3), Wire(95.0)));
  EXPECT_EQ(Sent(GMSG_ID_VECTRO_ROUTE_ADD_ACK, 1), (Bytes{2, 0, 0, 0}));
  // The active name from the motor.
  MOTOR_WRITER n;
  n.u32(1).u32(0).u32(49);
  for (char c : std::string("ACTIVE NAME1")) n.u16(static_cast<U8>(c));
  Receive(GMSG_ID_VCTR_U_NAME_CHANGE, n);
  // Twelve characters fill the buffer completely and leave no terminator, so the string is built
  // with an explicit length.
  char shown[12];
  T_VECTRO_vGetActiveStr(shown);
  EXPECT_EQ(std::string(shown, 12), "ACTIVE NAME1");
  // A temporary route from single points passes its index when it ends; an ordinary one 0xFFFF.
  for (bool bTemp : {true, false}) {
    TEST_VECTRO_vClear();
    VECTRO_LINK& l = T_VECTRO_Link();
    // The running route is set up by hand, and the status 16 in the upper half of the word then
    // ends it. The recorded call shows the index handed over: 4 with a 1 for the temporary route,
    // 65535 (0xFFFF) with a 0 for the ordinary one, which navigation must not remove.
    l.bRouteActive = l.bNavigationActive = TRUE;
    l.u16ActiveRouteNdx = 4;
    l.bRouteIsTemporary = l.bRouteFromUnified = bTemp ? TRUE : FALSE;
    Receive(GMSG_ID_VECTRO_STATUS_CHANGE, MOTOR_vU32(16u << 16));
    EXPECT_TRUE(TEST_VECTRO_bCalled(bTemp ? "T_NAV_vSaveChangedRouteAndEndNav 4 1" : "T_NAV_vSaveChangedRouteAndEndNav 65535 0"));
    EXPECT_EQ(l.u16ActiveRouteNdx, 0xFFFF);
    EXPECT_FALSE(l.bRouteIsTemporary);
  }
}

TEST_F(VectroNav, TheGoToTargetIsUpdatedInPlaceOnlyWhileNavigating) {
  const U16 w1 = AddWaypoint("W1", 25.5, -80.25);
  VECTRO_LINK& l = T_VECTRO_Link();
  l.u16LastSavedWaypt = w1;
  l.bNavigationActive = FALSE;
  // The same body is sent twice and only bNavigationActive differs. Without navigation there is no
  // target to move, and the answer is 2.
  Receive(GMSG_ID_VCTR_U_UPDATE_WAYPOINT, MOTOR_vWaypoint(0, "Point", 9, 0, 3, 1, Wire(-80.26), Wire(25.51)));
  EXPECT_EQ(Status(GMSG_ID_VCTR_UPDATE_WAYPOINT_ACK), 2u);
  l.bNavigationActive = TRUE;
  // Status looks at the first reply since the last clear, so without this line it would read the
  // refusal again.
  TEST_VECTRO_vClear();
  Receive(GMSG_ID_VCTR_U_UPDATE_WAYPOINT, MOTOR_vWaypoint(0, "Point", 9, 0, 3, 1, Wire(-80.26), Wire(25.51)));
  EXPECT_EQ(Status(GMSG_ID_VCTR_UPDATE_WAYPOINT_ACK), 1u);
  const WAYPOINT* w = T_NAV_pGetWaypoint(w1);
  EXPECT_EQ(std::string(w->sName), "W1");  // "Point" takes the stored name
  EXPECT_EQ(w->u8Icon, 3);
  EXPECT_EQ(w->u32DateTime, 1000u);  // the stored date stays
  const POINT moved = Mercator(25.51, -80.26);
  EXPECT_NEAR(w->pt.x, moved.x, 2);
  EXPECT_TRUE(TEST_VECTRO_bCalled("T_NAV_bUpdateCurrentGoToWayPt " + std::to_string(w1) + " W1"));
}


TEST_F(VectroNav, ARouteOfKnownPointsReusesItsRouteAndANewPointStoresANewOne) {
  const U16 a = AddWaypoint("A", 25.5, -80.25), b = AddWaypoint("B", 25.51, -80.25);
  ROUTE route{};
  route.nCount = 2;
  std::strcpy(route.sName, "R1");
  route.anWaypoint[0] = a;
  route.anWaypoint[1] = b;
  const U16 r = T_NAV_u16RouteAdd(&route);
  // Both points match stored waypoints at the same places, so the unit takes the existing route R1
  // instead of adding a second one.
  Receive(GMSG_ID_VCTR_U_FOLLOW_ROUTE, MOTOR_vRoute(0, "R1", 2, 0, {Pt(a), Pt(b)}));
  EXPECT_EQ(Sent(GMSG_ID_VECTRO_FOLLOW_ROUTE_ACK), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(T_VECTRO_Link().u16ActiveRouteNdx, r);
  // Re-announced while it runs: nothing done, success.
  TEST_VECTRO_vClear();
  // Flag 0x4000 marks a repeat of something already announced. The route is running, so starting
  // it again would set the travel back to its beginning.
  Receive(GMSG_ID_VCTR_U_FOLLOW_ROUTE, MOTOR_vRoute(0x4000, "R1", 2, 0, {Pt(a), Pt(b)}));
  EXPECT_EQ(Sent(GMSG_ID_VECTRO_FOLLOW_ROUTE_ACK), (Bytes{1, 0, 0, 0}));
  EXPECT_FALSE(TEST_VECTRO_bCalled("T_NAV_vTravelRoute"));
  // A new point: stored temporary (the route is not unified), and a new route stored.
  T_VECTRO_Link().bRouteActive = FALSE;
  TEST_VECTRO_vClear();
  Receive(GMSG_ID_VCTR_U_FOLLOW_ROUTE,
          MOTOR_vRoute(1, "R2", 3, 2, {Pt(a), Pt(b), MOTOR_vWaypoint(0, "C", 5, 0, 1, 1, Wire(-80.3), Wire(25.6))}));
  EXPECT_EQ(Sent(GMSG_ID_VECTRO_FOLLOW_ROUTE_ACK), (Bytes{1, 0, 0, 0}));
  const U16 r2 = T_VECTRO_Link().u16ActiveRouteNdx;
  ASSERT_NE(r2, 0xFFFF);
  EXPECT_NE(r2, r);
  EXPECT_EQ(T_NAV_pGetRoute(r2)->nCount, 3u);
  // The third point was unknown and had to be stored before the route could name it. It is
  // temporary, so it does not appear among the saved waypoints.
  EXPECT_EQ(T_NAV_pGetWaypoint(T_NAV_pGetRoute(r2)->anWaypoint[2])->u8Status, NAV_KIND_TEMPORARY);
  EXPECT_TRUE(TEST_VECTRO_bCalled("T_NAV_vTravelRoute " + std::to_string(r2) + " start 2 rev 1"));
  EXPECT_EQ(Item("IPMD"), static_cast<U32>(VECTRO_ROUTE_REV_MODE));
}

// A saved point the motor replaces in the route it travels, held by nothing else, is deleted: the
// next start does not bring it back into the default group. A point another group holds stays.
TEST_F(VectroNav, ASavedPointTheMotorReplacesStaysDeletedAfterAStart) {
  NAV_DOUBLES_vFreshStore(3);
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  const U16 a = AddWaypoint("A", 25.5, -80.25), b = AddWaypoint("B", 25.51, -80.25), c = AddWaypoint("C", 25.52, -80.25);
  const U16 k = AddWaypoint("K", 25.53, -80.25);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, k));  // K is also in the root itself
  ROUTE route{};
  route.nCount = 4;
  route.u32DateTime = 1000;
  std::strcpy(route.sName, "R1");
  route.anWaypoint[0] = a;
  route.anWaypoint[1] = b;
  route.anWaypoint[2] = c;
  route.anWaypoint[3] = k;
  const U16 r = T_NAV_u16RouteAdd(&route);
  ASSERT_NE(r, 0xFFFF);
  // A group's link to a route is the route's slot with 0x8800 ORed in, while a waypoint is linked
  // by its bare slot as K is above. Route slot 0 would be linked as 0x8800.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, static_cast<U16>(0x8800 | r)));
  VECTRO_LINK& l = T_VECTRO_Link();
  l.bRouteActive = TRUE;
  l.u16ActiveRouteNdx = r;
  // B moved on the motor (a new point in its place); K replaced by A.
  TEST_VECTRO_vClear();
  // N takes the place of B, and A stands in the list twice, the second time in the place of K. The
  // count of 4 is unchanged, so the update concerns the points alone.
  Receive(GMSG_ID_VCTR_U_UPDATE_ROUTE,
          MOTOR_vRoute(0, "R1", 4, 0, {Pt(a), MOTOR_vWaypoint(0, "N", 1000, 0, 1, 1, Wire(-80.3), Wire(25.6)), Pt(c), Pt(a)}));
  EXPECT_EQ(Sent(GMSG_ID_VECTRO_UPDATE_ROUTE_ACK), (Bytes{1, 0, 0, 0}));
  // Goes through the store's bank directly and collects the names of the saved waypoints, sorted
  // so that the slot order does not matter. A name of twelve characters has no terminator, hence
  // the limit of 12.
  auto Names = [] {
    std::vector<std::string> out;
    for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) {
      const WAYPOINT& w = T_NAV_TWR_pBank0()[i];
      if (w.u8Status == NAV_KIND_SAVED) out.emplace_back(w.sName, strnlen(w.sName, 12));
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C", "K", "N"}));
  // The start reads the store again from the board folder. B must stay away, and K must still be
  // there because the root group holds it apart from the route.
  NAV_DOUBLES_vRestart();
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C", "K", "N"}));
}

TEST_F(VectroNav, ATrackReannouncedDuringPlaybackIsRefusedAndARecordingOnlyResynchronises) {
  MOTOR_vEncipher(Bytes{});
  T_VECTRO_Link().bPlayBackActive = TRUE;
  Receive(GMSG_ID_VCTR_U_FOLLOW_ROVELO, MOTOR_vEncipher(MOTOR_vRovelo(0x4000, "T", 1, 5, Track(4))));
  EXPECT_EQ(Status(GMSG_ID_VCTR_U_FOLLOW_ROVELO_ACK, true), 2u);
  EXPECT_EQ(T_NAV_TWR_u16GetRoveloCount(), 0);
  TEST_VECTRO_vClear();
  // 0x5000 is the repeat flag 0x4000 with 0x1000 for a recording. It is accepted even during
  // playback because it stores nothing: navigation only gets the points so far, and IPRA shows
  // that a recording runs.
  Receive(GMSG_ID_VCTR_U_FOLLOW_ROVELO, MOTOR_vEncipher(MOTOR_vRovelo(0x5000, "REC", 1, 5, Track(4))));
  EXPECT_EQ(Status(GMSG_ID_VCTR_U_FOLLOW_ROVELO_ACK, true), 1u);
  EXPECT_EQ(T_NAV_TWR_u16GetRoveloCount(), 0);  // not stored
  ASSERT_EQ(NavPosts().size(), 1u);
  EXPECT_EQ(NavPosts()[0].navSub, NAV_QZ_ROVL_REC_SYNC);
  EXPECT_EQ(NavPosts()[0].navHeader.nCount, 4u);
  EXPECT_EQ(Item("IPRA"), 1u);
}


TEST_F(VectroNav, NamesInA16BitLanguageTravelOneCharacterPerUnit) {
  TEST_VECTRO_vSetUnicodeLanguage(true);
  const U16 wire[12] = {'M', '1', 0x4E2D, 0};
  char name[12];
  T_VECTRO_vNameFromWire(name, sizeof name, wire, 12);
  // A character that does not fit one byte, such as 0x4E2D, becomes a question mark and the rest
  // of the name is kept. The zero after it ends the name.
  EXPECT_EQ(std::string(name), "M1?");  // never the converters' "U-ERR"
  // In a 16-bit language a stored name holds two bytes per character, high byte first, so these
  // six bytes are W, 2 and the terminator. A name stored with single bytes, like PLAIN below, is
  // still recognised and widened.
  const char widened[12] = {0, 'W', 0, '2', 0, 0};
  U16 out[12];
  T_VECTRO_vNameToWire(out, 12, widened, sizeof widened);
  EXPECT_EQ(out[0], 'W');
  EXPECT_EQ(out[1], '2');
  EXPECT_EQ(out[2], 0);
  T_VECTRO_vNameToWire(out, 12, "PLAIN", 6);
  EXPECT_EQ(out[4], 'N');
  // Set back to the default before the last check, and also because this switch would otherwise
  // stay on for tests that run later.
  TEST_VECTRO_vSetUnicodeLanguage(false);
  T_VECTRO_vNameFromWire(name, sizeof name, wire, 12);
  EXPECT_EQ(name[0], 'M');
}


TEST_F(VectroNav, GoToHoldAnswersAndThePatternGoesOnlyWhenNavigationHasOne) {
  Receive(GMSG_ID_VCTR_U_GOTO_KEEPFIX, MOTOR_vWaypoint(0, "KF1", 5, 0, 71, 1, Wire(-80.3), Wire(25.6)));
  EXPECT_EQ(Status(GMSG_ID_VECTRO_GOTO_KF_ACK), 1u);
  EXPECT_EQ(Item("IPMD"), static_cast<U32>(VECTRO_GOTO_KEEPFIX_MODE));
  const U16 target = T_VECTRO_Link().u16LastSavedWaypt;
  // A re-announcement while navigating: success, nothing changed.
  TEST_VECTRO_vClear();
  // Name and position are both new, so a changed u16LastSavedWaypt would show that the repeat had
  // been taken as a new target.
  Receive(GMSG_ID_VCTR_U_GOTO_KEEPFIX, MOTOR_vWaypoint(0x4000, "KF2", 5, 0, 71, 1, Wire(-80.4), Wire(25.7)));
  EXPECT_EQ(Status(GMSG_ID_VECTRO_GOTO_KF_ACK), 1u);
  EXPECT_EQ(T_VECTRO_Link().u16LastSavedWaypt, target);
  // The circle pattern: nothing without the navigation task's parameters, else 32 bytes.
  TEST_VECTRO_vClear();
  T_VECTRO_vSendPatternModeData();
  EXPECT_TRUE(TEST_VECTRO_Sent().empty());
  TEST_VECTRO_vSetPattern(true);
  T_VECTRO_vSendPatternModeData();
  // Eight words, least significant byte first: 1, 0, 4000 (0x0FA0), -100 (0xFFFFFF9C), 200, 1, 2
  // and 3. The negative value shows that the sign survives the packing.
  EXPECT_EQ(Sent(GMSG_ID_VCTR_PATTERN_MODE),
            (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x0F, 0, 0, 0x9C, 0xFF, 0xFF, 0xFF, 0xC8, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0,
                   3, 0, 0, 0}));
}

}  // namespace
