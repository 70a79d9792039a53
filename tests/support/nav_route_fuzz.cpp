/*
 * Replays a byte stream as operations on the current route and traps when the route breaks its
 * invariants. The set-up builds a fixture of 16 waypoints and two routes once per process; each
 * run then ends any navigation, puts the boat back at the grid's origin and works through the
 * operations. Small numbers in the input are mapped to fixture entries, so short inputs reach real
 * waypoints and routes. After each operation the invariants are checked and the mailboxes emptied.
 * The Writer at the end produces the same encoding for the seeds.
 */
#include "support/nav_route_fuzz.h"
#include "support/nav_tick_fuzz.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "nav/nav_seams.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_travel.h"
#include "nav/store/t_nav_twr.h"

namespace {

constexpr S32 X0 = -9345639;
constexpr S32 Y0 = 4048494;
// The numbers the store gave out when the fixture was added; the input refers to them by position.
U16 s_au16Waypoints[16];
U16 s_au16Routes[2];

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

U32 s_u32(const uint8_t* p, int n) {
  U32 v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<U32>(p[i]) << (8 * i);
  return v;
}
// Values below 16 pick a fixture waypoint, others pass through unchanged, so 0x1005 or a slot that
// was not filled can also be tried.
U16 s_u16Point(const uint8_t* p) {
  const U16 v = static_cast<U16>(s_u32(p, 2));
  return v < 16 ? s_au16Waypoints[v] : v;
}

// Empties both mailboxes, so that mail does not pile up from one operation to the next. Alarm mail
// is released here, as nothing else in the run receives it.
void s_vDrain(void) {
  T_NAV_vDrainMailbox();
  while (void* p = L_MBOX_Receive(M_ALARM)) H_MEMORY_vDumpMail(p);
}

void s_vCheckInvariants(void) {
  const ROUTE* r = T_NAV_pCurrentRoute();
  Check(r->nCount <= NAV_MAX_ROUTE_POINTS);
  U32 u32Inip = 0;
  if (H_DATABASE_bFetchU32(FCID("INIP"), &u32Inip, nullptr, nullptr) && u32Inip != 0) {
    // Must come with the next check: for a count of 0, count - 1 wraps to a huge number and any
    // index would pass. With 5 entries the index may be 1 to 4.
    Check(r->nCount >= 2);
    Check(u32Inip <= static_cast<U32>(r->nCount - 1));
  }
  // Starts at 1: entry 0 is not held to this rule.
  for (U32 i = 1; i < r->nCount && i < NAV_MAX_ROUTE_POINTS; ++i) Check(r->anWaypoint[i] < NAV_WAYPOINT_SLOTS);
  Check(s_nRoutePointUsed >= 0 && s_nRoutePointUsed <= static_cast<S32>(NAV_MAX_ROUTE_POINTS));
}

// A route record from the input: the count as given, the points that fit.
void s_vRoute(ROUTE* r, U32 n, const uint8_t* p) {
  std::memset(r, 0, sizeof *r);
  r->nCount = n;
  for (U32 i = 0; i < n && i < NAV_MAX_ROUTE_POINTS; ++i) r->anWaypoint[i] = s_u16Point(p + 2 * i);
  std::memcpy(r->sName, "FUZZ", 4);
}

BOOLEAN s_bNoAddress(void) { return FALSE; }
// Calls neither callback, so a question put to the user stays unanswered.
void s_vAsk(const char*, void (*)(void), void (*)(void), BOOLEAN, U32) {}
void s_vUnask(const char*) {}
void s_vNoMenus(void) {}

}  // namespace

void NAV_ROUTE_FUZZ_vSetUp(const char* pcName) {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  // The service layer, a board folder and the alarm mailbox as the tick's harness makes them.
  NAV_TICK_FUZZ_vSetUp(pcName);
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, 2);
  // Static, so the table remains valid after this function returns.
  static NAV_SEAMS s_seams = {};
  s_seams.T_ETHERNET_bIsAddressReady = s_bNoAddress;
  s_seams.T_MESSAGEBOX_vSetupConfMessageWithTitle = s_vAsk;
  s_seams.T_MESSAGEBOX_vRemoveAllMatching = s_vUnask;
  s_seams.T_MENU_vRemoveMenus = s_vNoMenus;
  NAV_vSetSeams(&s_seams);
  T_NAV_vInitTracksWaypointsRoutes();
  NAV_ROUTE_FUZZ_vPrepareStore();
}

void NAV_ROUTE_FUZZ_vPrepareStore(void) {
  for (int i = 0; i < 16; ++i) {
    WAYPOINT wp = {};
    wp.u8Status = i == 15 ? NAV_KIND_TEMPORARY : NAV_KIND_SAVED;
    // A grid four wide with 150 between neighbours: waypoint 6 lies at X0 + 300, Y0 + 150.
    wp.pt = POINT{X0 + 150 * (i % 4), Y0 + 150 * (i / 4)};
    std::snprintf(wp.sName, sizeof wp.sName, "W%d", i);
    s_au16Waypoints[i] = T_NAV_nAddWaypoint(&wp, FALSE);
  }
  ROUTE r = {};
  r.nCount = 5;
  for (U32 i = 0; i < 5; ++i) r.anWaypoint[i] = s_au16Waypoints[i];
  s_au16Routes[0] = T_NAV_nAddRoute(&r);
  r.nCount = 49;
  // Cycles through waypoints 0 to 14, which keeps the temporary one, 15, out of both stored
  // routes.
  for (U32 i = 0; i < 49; ++i) r.anWaypoint[i] = s_au16Waypoints[i % 15];
  s_au16Routes[1] = T_NAV_nAddRoute(&r);
}

void NAV_ROUTE_FUZZ_vRun(const uint8_t* data, size_t size) {
  if (size == 0) return;
  H_DATABASE_bUpdateValueU32(FCID("CCST"), data[0] % 2 == 0 ? 3 : 6, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), X0, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), Y0, 2);
  // Ends what the previous input left running, so that the result depends on this input's
  // operations.
  T_NAV_vEndNavigationNow();
  T_NAV_vResetState();
  size_t at = 1;
  while (at < size) {
    const uint8_t op = data[at++] % 9;
    const size_t left = size - at;
    const uint8_t* p = data + at;
    if (op == 0) {
      // Each branch checks its length before reading. The break leaves the operation loop, and the
      // clean-up after it still runs.
      if (left < 2) break;
      T_NAV_bWaypointToCurrentRoute(s_u16Point(p));
      at += 2;
    } else if (op == 1) {
      if (left < 4) break;
      const U32 n = p[0];
      // Four fixed bytes and two per point: three points need 10 bytes.
      if (left < 4 + 2u * n) break;
      ROUTE r;
      s_vRoute(&r, n, p + 4);
      T_NAV_bUpdateCurrentRoute(&r, static_cast<U16>(s_u32(p + 1, 2)), p[3] & 1);
      at += 4 + 2u * n;
    } else if (op == 2) {
      if (left < 3) break;
      const U32 n = p[0];
      // One entry more than n, so n = 0 still carries one.
      if (left < 3 + 2u * (n + 1)) break;
      U16* pArray = new U16[n + 1];
      for (U32 i = 0; i <= n; ++i) pArray[i] = s_u16Point(p + 3 + 2 * i);
      U32 u32Inip = 0;
      // Read before the call, which may change "INIP". While navigating, the callee takes over the
      // array; otherwise it is freed here, so it has one owner either way.
      const bool bTaken = H_DATABASE_bFetchU32(FCID("INIP"), &u32Inip, nullptr, nullptr) && u32Inip != 0;
      T_NAV_bReLoadCurrentRoute(pArray, static_cast<U16>(s_u32(p + 1, 2)), n);
      if (!bTaken) delete[] pArray;
      at += 3 + 2u * (n + 1);
    } else if (op == 3) {
      if (left < 2) break;
      T_NAV_bUpdateCurrentGoToWayPt(nullptr, s_u16Point(p));
      at += 2;
    } else if (op == 4) {
      if (left < 14) break;
      const U32 n = p[0];
      if (left < 14 + 2u * n) break;
      ROUTE r;
      s_vRoute(&r, n, p + 14);
      POINT start = {static_cast<S32>(s_u32(p + 6, 4)), static_cast<S32>(s_u32(p + 10, 4))};
      U16 u16Route = static_cast<U16>(s_u32(p + 1, 2));
      // 0 and 1 stand for the two fixture routes; larger numbers, such as 0xFFFF, go through as
      // they are.
      if (u16Route < 2) u16Route = s_au16Routes[u16Route];
      T_NAV_vTravelRoute(&r, u16Route, static_cast<U16>(s_u32(p + 3, 2)), p[5] & 1, &start);
      at += 14 + 2u * n;
    } else if (op == 5) {
      if (left < 2) break;
      U16 u16Route = static_cast<U16>(s_u32(p, 2));
      if (u16Route < 2) u16Route = s_au16Routes[u16Route];
      T_NAV_vUnifiedNextRouteWaypoint(u16Route);
      at += 2;
    } else if (op == 6) {
      T_NAV_bReverseCurrentRoute();
    } else if (op == 7) {
      T_NAV_vOnArrival(nullptr);
    } else {
      if (left < 8) break;
      H_DATABASE_bUpdateValueS32(FCID("ILON"), static_cast<S32>(s_u32(p, 4)), 2);
      H_DATABASE_bUpdateValueS32(FCID("ILAT"), static_cast<S32>(s_u32(p + 4, 4)), 2);
      at += 8;
    }
    s_vCheckInvariants();
    s_vDrain();
  }
  T_NAV_vEndNavigationNow();
  s_vDrain();
}

namespace {

// Builds an input operation by operation, with field order and widths matching the branches of the
// run. Each method returns the writer, so calls can be chained.
struct Writer {
  std::string bytes;
  explicit Writer(int state) { bytes += static_cast<char>(state == 6 ? 1 : 0); }
  Writer& u8(U32 v) {
    bytes += static_cast<char>(v);
    return *this;
  }
  Writer& u16(U32 v) { return u8(v & 0xFF).u8(v >> 8 & 0xFF); }
  Writer& u32(U32 v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Writer& go(U32 w) { return u8(0).u16(w); }
  Writer& update(const std::vector<U16>& pts, U32 newIndex, bool rev) {
    u8(1).u8(static_cast<U32>(pts.size())).u16(newIndex).u8(rev ? 1 : 0);
    for (U16 p : pts) u16(p);
    return *this;
  }
  Writer& reload(const std::vector<U16>& entries, U32 newIndex) {
    // The count byte is one less than the number of entries, so entries must not be empty: 50
    // entries are written as 49.
    u8(2).u8(static_cast<U32>(entries.size() - 1)).u16(newIndex);
    for (U16 e : entries) u16(e);
    return *this;
  }
  Writer& travel(const std::vector<U16>& pts, U32 route, U32 start, bool rev, S32 x, S32 y) {
    u8(4).u8(static_cast<U32>(pts.size())).u16(route).u16(start).u8(rev ? 1 : 0).u32(static_cast<U32>(x)).u32(
        static_cast<U32>(y));
    for (U16 p : pts) u16(p);
    return *this;
  }
};

// Wraps after waypoint 14, so the temporary waypoint is not included.
std::vector<U16> s_points(U32 n, U32 first = 0) {
  std::vector<U16> out;
  for (U32 i = 0; i < n; ++i) out.push_back(static_cast<U16>((first + i) % 15));
  return out;
}

}  // namespace

std::vector<FuzzSeed> NAV_ROUTE_FUZZ_Seeds(void) {
  std::vector<FuzzSeed> seeds;
  {
    Writer w(3);
    w.go(1).go(2).go(3).u8(7).u8(7).u8(7);
    seeds.push_back({"goto_and_arrive", w.bytes});
  }
  {
    Writer w(6);
    std::vector<U16> ok = s_points(50), bad = s_points(51);
    // Reloads with 50 and then 51 entries, followed by four entries with new index 0, 4 and 3,
    // where 3 is the last valid position.
    w.go(4).reload(ok, 5).reload(bad, 5).reload(s_points(4), 0).reload(s_points(4), 4).reload(s_points(4), 3);
    seeds.push_back({"reload_bounds", w.bytes});
  }
  {
    Writer w(6);
    w.go(4).update(s_points(49), 1, false).update(s_points(50), 1, false).update(s_points(3), 1, true);
    w.update(s_points(3), 3, true).update({0x1005, 1}, 1, false);
    seeds.push_back({"update_bounds", w.bytes});
  }
  {
    Writer w(3);
    w.travel(s_points(5), 0, 0, false, -9345600, 4048500).u8(5).u16(0).u8(5).u16(0);
    // Moves the boat to X0 + 139, Y0 + 406 and reverses the route between the steps to the next
    // waypoint.
    w.u8(8).u32(static_cast<U32>(-9345500)).u32(4048900).u8(6).u8(5).u16(0).u8(5).u16(0).u8(5).u16(0).u8(5).u16(0);
    seeds.push_back({"motor_back_and_forth", w.bytes});
  }
  {
    Writer w(6);
    // Start index 60000 lies far beyond the five points, and the second route claims 255 points,
    // the most its count byte can express.
    w.travel(s_points(5), 0, 60000, true, 0, 0).travel(s_points(255), 0xFFFF, 0, false, 1, 1);
    w.travel(s_points(49), 1, 60000, false, -9345600, 4048500);
    seeds.push_back({"travel_start_index", w.bytes});
  }
  {
    Writer w(3);
    w.go(1).u8(3).u16(2).go(2).u8(3).u16(3).u8(3).u16(0x2003).u8(6);
    seeds.push_back({"goto_destination", w.bytes});
  }
  return seeds;
}
