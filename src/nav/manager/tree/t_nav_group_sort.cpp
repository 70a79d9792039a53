// The data manager's sorting.
#include "nav/manager/tree/t_nav_group_sort.h"

#include <bitset>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "engine/engine_types.h"
#include "engine/nv/nv_math.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_rovelo.h"

namespace {

// Turns the listed ids into key entries, sorts those with qsort and writes the ids back to the
// listing. An id is first resolved to a kind, and the name, date, icon and distance readers then
// fetch the key for that kind. They use the record without a null test, so s_kind must have
// accepted the same id just before. Distances run from the boat's position through the unit
// conversion, and a group is measured by walking its nested contents. The scratch tables are
// static and shared between calls, so two sorts or two group walks must not overlap.
NAV_GROUP_MANAGER& g = g_NavGroup;

constexpr U8 ICON_GROUP = 200, ICON_ROUTE = 201, ICON_TRACK = 202, ICON_ROVELO = 203;
constexpr U32 NAME_BYTES = 48;  // a name of either width, terminated

// The entries move during a sort while the name buffers stay put, so a name key is a pointer into
// s_aNames. The buffers must not be refilled while a comparator may still read them.
CMP_DATA s_CmpDataList[NAV_GROUP_LIST_MAX];
char s_aNames[NAV_GROUP_LIST_MAX][NAME_BYTES];

enum KIND { KIND_NONE, KIND_GROUP, KIND_WAYPOINT, KIND_ROUTE, KIND_TRACK, KIND_ROVELO };

// Bank 0 is indexed directly and the other banks go through the network lookup. Only saved and MOB
// records pass, so a link to a deleted or temporary waypoint gives null and the item counts as
// unknown.
const WAYPOINT* s_pWaypoint(U16 id) {
  if (!NAV_bIsWaypointLink(id)) return nullptr;
  const WAYPOINT* w = NAV_u32Bank(id) == 0 ? &T_NAV_TWR_pBank0()[NAV_u32Slot(id)]
                                           : T_NAV_TWR_pGetNetworkWaypoint(NAV_u32Slot(id), static_cast<int>(NAV_u32Bank(id)));
  if (w == nullptr || (w->u8Status != NAV_KIND_SAVED && w->u8Status != NAV_KIND_MOB)) return nullptr;
  return w;
}

// The record is copied out before its status is tested, so after a FALSE return *pHeader may hold
// the bytes of another kind of record. The status test catches a link whose slot no longer holds a
// group header.
bool s_bHeader(U16 id, GROUP_HEADER* pHeader) {
  if (!NAV_bIsGroupLink(id)) return false;
  GROUP_SLOT* p = T_NAV_pGetGroupSlot(id);
  if (p == nullptr) return false;
  *pHeader = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(p));
  return pHeader->u8Status == NAV_KIND_GROUP_HEADER;
}
bool s_bBody(U16 id, GROUP_BODY* pBody) {
  if (!NAV_bIsChainLink(id)) return false;
  GROUP_SLOT* p = T_NAV_pGetGroupSlot(id);
  if (p == nullptr) return false;
  *pBody = NAV_GroupBodyOf(reinterpret_cast<const WAYPOINT*>(p));
  return pBody->u8Status == NAV_KIND_GROUP_BODY;
}
// A slot with neither points nor a date is empty. A dated route without points is still a route,
// and its distance key is then NAV_GROUP_FAR_AWAY.
const ROUTE* s_pRoute(U16 id) {
  if (!NAV_bIsRouteLink(id)) return nullptr;
  const ROUTE* r = T_NAV_pGetRoute(id & 0x7FF);
  return r == nullptr || (r->nCount == 0 && r->u32DateTime == 0) ? nullptr : r;
}

// The link tests run from group to recorded track, and whatever is left is tried as a waypoint. A
// link that matches a form but has no live record gives KIND_NONE and is not tried as another
// kind.
KIND s_kind(U16 id) {
  GROUP_HEADER h = {};
  if (NAV_bIsGroupLink(id)) return s_bHeader(id, &h) ? KIND_GROUP : KIND_NONE;
  if (NAV_bIsRouteLink(id)) return s_pRoute(id) != nullptr ? KIND_ROUTE : KIND_NONE;
  if (NAV_bIsTrackLink(id)) {
    // The bits under 0x17C0 must equal the id the data store returns, otherwise the track is
    // unknown here. The low six bits then pick the header.
    if ((id & 0x17C0) != T_NAV_GROUP_DATA_u16Getu7UnitID()) return KIND_NONE;
    const TRACK_HEADER* t = T_NAV_pGetTrackHeader(id & 0x3F);
    return t != nullptr && t->u32DateTime != 0 ? KIND_TRACK : KIND_NONE;
  }
  if (NAV_bIsRoveloLink(id)) {
    const ROVELO* v = T_NAV_TWR_pRoveloSlot(id & 0x1FF);
    return v != nullptr && v->tHeader.u32DateTime != 0 ? KIND_ROVELO : KIND_NONE;
  }
  return s_pWaypoint(id) != nullptr ? KIND_WAYPOINT : KIND_NONE;
}

// The default value is the largest U32, so unknown items lead the newest order and end the oldest
// one without a test of bUnknown.
U32 s_u32Date(U16 id, KIND k) {
  switch (k) {
    case KIND_GROUP: {
      GROUP_HEADER h = {};
      s_bHeader(id, &h);
      return h.u32DateTime;
    }
    case KIND_ROUTE:
      return s_pRoute(id)->u32DateTime;
    case KIND_TRACK:
      return T_NAV_pGetTrackHeader(id & 0x3F)->u32DateTime;
    case KIND_ROVELO:
      return T_NAV_TWR_pRoveloSlot(id & 0x1FF)->tHeader.u32DateTime;
    case KIND_WAYPOINT:
      return s_pWaypoint(id)->u32DateTime;
    default:
      return 0xFFFFFFFF;
  }
}

// The name field of an item, terminated in the current text form (never cut for display).
void s_vName(U16 id, KIND k, char* pOut) {
  // Clearing first gives an unknown kind an empty name instead of the text an earlier sort left in
  // the same buffer.
  std::memset(pOut, 0, NAME_BYTES);
  switch (k) {
    case KIND_GROUP: {
      GROUP_HEADER h = {};
      s_bHeader(id, &h);
      NAV_GROUP_vCopyName(pOut, NAME_BYTES, h.sName, sizeof h.sName);
      return;
    }
    case KIND_ROUTE: {
      const ROUTE* r = s_pRoute(id);
      NAV_GROUP_vCopyName(pOut, NAME_BYTES, r->sName, sizeof r->sName);
      return;
    }
    case KIND_TRACK: {
      const TRACK_HEADER* t = T_NAV_pGetTrackHeader(id & 0x3F);
      NAV_GROUP_vCopyName(pOut, NAME_BYTES, t->sName, sizeof t->sName);
      return;
    }
    case KIND_ROVELO: {
      const ROVELO* v = T_NAV_TWR_pRoveloSlot(id & 0x1FF);
      NAV_GROUP_vCopyName(pOut, NAME_BYTES, v->tHeader.sName, sizeof v->tHeader.sName);
      return;
    }
    case KIND_WAYPOINT: {
      const WAYPOINT* w = s_pWaypoint(id);
      NAV_GROUP_vCopyName(pOut, NAME_BYTES, w->sName, sizeof w->sName);
      return;
    }
    default:
      return;
  }
}

// Items that are not waypoints get fixed values from 200 up, and unknown ones 0xFF, so one byte
// comparison orders every kind.
U8 s_u8Icon(U16 id, KIND k) {
  switch (k) {
    case KIND_GROUP:
      return ICON_GROUP;
    case KIND_ROUTE:
      return ICON_ROUTE;
    case KIND_TRACK:
      return ICON_TRACK;
    case KIND_ROVELO:
      return ICON_ROVELO;
    case KIND_WAYPOINT:
      return s_pWaypoint(id)->u8Icon;
    default:
      return 0xFF;
  }
}

// The nearest of a route's valid points (NAV_GROUP_FAR_AWAY without any).
FLOAT s_dRouteDistance(const ROUTE* r) {
  FLOAT best = NAV_GROUP_FAR_AWAY;
  // The stored count is held to the table size, so a damaged record cannot lead the loop past
  // anWaypoint.
  const U32 n = r->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : r->nCount;
  for (U32 i = 0; i < n; i++) {
    // A route may still name a waypoint that has since been deleted; that point is passed over and
    // the others decide the distance.
    const WAYPOINT* w = s_pWaypoint(r->anWaypoint[i]);
    if (w == nullptr) continue;
    FLOAT d = 0;
    T_NAV_GROUP_vCalDistance(w->pt, &d);
    if (d < best) best = d;
  }
  return best;
}

// The closest-point update runs before u32ClosestTP is read, because the key is the distance to
// that point. An index at or beyond the count, as with an empty track, gives NAV_GROUP_FAR_AWAY.
FLOAT s_dRoveloDistance(U16 id) {
  const U32 index = id & 0x1FF;
  T_NAV_vSetRoveloClosest(index);
  const ROVELO* v = T_NAV_TWR_pRoveloSlot(index);
  if (v == nullptr) return NAV_GROUP_FAR_AWAY;
  const U32 count = v->tHeader.nCount > NAV_MAX_ROVELO_POINTS ? NAV_MAX_ROVELO_POINTS : v->tHeader.nCount;
  const U32 tp = v->tHeader.u32ClosestTP;
  if (tp >= count) return NAV_GROUP_FAR_AWAY;
  FLOAT d = 0;
  T_NAV_GROUP_vCalDistance(v->aTrackPoints[tp], &d);
  return d;
}

// The measure differs by kind: a route counts by its nearest point, a group by its farthest
// waypoint and a recorded track by its closest point. A saved track has the key 0, so it sorts to
// the front together with groups that hold no waypoints.
FLOAT s_dDistance(U16 id, KIND k) {
  FLOAT d = 0;
  switch (k) {
    case KIND_GROUP:
      T_NAV_GROUP_vCalGroupDistance(id, &d);
      return d;
    case KIND_ROUTE:
      return s_dRouteDistance(s_pRoute(id));
    case KIND_TRACK:
      return 0;
    case KIND_ROVELO:
      return s_dRoveloDistance(id);
    case KIND_WAYPOINT:
      T_NAV_GROUP_vCalDistance(s_pWaypoint(id)->pt, &d);
      return d;
    default:
      return FLT_MAX;
  }
}

const CMP_DATA& s_x(const void* p) { return *static_cast<const CMP_DATA*>(p); }

// Unknown items hold the largest key: -1 when X goes first for that reason, 1 when Y, 0 when
// neither is unknown (or both).
int s_iUnknown(const CMP_DATA& x, const CMP_DATA& y, bool bLargestFirst) {
  if (x.bUnknown == y.bUnknown) return 0;
  const bool xFirst = bLargestFirst ? x.bUnknown != FALSE : y.bUnknown != FALSE;
  return xFirst ? -1 : 1;
}

// One character of a name (16-bit big-endian units in the 16-bit languages).
U32 s_u32Char(const char* p, U32 i, bool wide) {
  // Each byte goes through U8 before the shift, since a plain char above 0x7F could be negative
  // and fill the upper bits. The bytes 0x04 0x10 give 0x0410.
  if (wide) return (static_cast<U32>(static_cast<U8>(p[2 * i])) << 8) | static_cast<U8>(p[2 * i + 1]);
  return static_cast<U8>(p[i]);
}
// Only the letters A to Z are folded, for example 0x41 to 0x61; accented and non-Latin letters
// keep their values.
U32 s_u32Fold(U32 c) { return c >= 0x41 && c <= 0x5A ? c + 0x20 : c; }

}  // namespace

FLOAT T_NAV_GROUP_dBoatDistanceNm(POINT ptWaypointMM) {
  S32 lat = 0, lon = 0;
  BOOLEAN bLat = FALSE, bLon = FALSE;
  POINT boat = {0, 0};
  // The position is taken only when both coordinates are valid, so a good latitude is never paired
  // with a stale longitude. Longitude is x and latitude is y.
  if (H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &bLat, nullptr) && bLat &&
      H_DATABASE_bFetchS32(FCID("ILON"), &lon, &bLon, nullptr) && bLon)
    boat = POINT{lon, lat};
  POSITION from = {}, to = {};
  FLOAT angle = 0, d = 0;
  // The steps build on each other: both points to degrees, then the angle, then the distance from
  // all three. The first error ends the chain and the far-away value is returned.
  const bool bOk = !ENG_bIsError(nv_MeterToDegr(&boat, &from)) && !ENG_bIsError(nv_MeterToDegr(&ptWaypointMM, &to)) &&
                   !ENG_bIsError(nv_RouteAngle(&boat, &ptWaypointMM, &angle)) &&
                   !ENG_bIsError(nv_CalcDistance(&from, &to, angle, &d));
  return bOk ? d : NAV_GROUP_FAR_AWAY;
}

void T_NAV_GROUP_vCalDistance(POINT ptWaypointMM, FLOAT* fdistance) {
  if (fdistance == nullptr) return;
  FLOAT d = T_NAV_GROUP_dBoatDistanceNm(ptWaypointMM);
  // The far-away value leaves before the unit conversion; scaled by 1.852 or 1.15078 it would no
  // longer equal the constant that callers compare with.
  if (d >= NAV_GROUP_FAR_AWAY) {
    *fdistance = NAV_GROUP_FAR_AWAY;
    return;
  }
  U32 unit = 0;
  // Without a stored unit the distance stays in nautical miles. A distance of 10 becomes 11.5078
  // statute miles or 18.52 kilometres.
  if (H_DATABASE_bFetchU32(FCID("SUDS"), &unit, nullptr, nullptr)) {
    if (unit == U_STAT_MILES) d *= 1.15078;
    if (unit == U_KM) d *= 1.852;
  }
  *fdistance = d;
}

// Walks nested groups with an explicit stack instead of recursion, so the depth of nesting costs
// no task stack. A group is marked when it is pushed, so it enters the stack once even if several
// groups hold it or it holds itself.
void T_NAV_GROUP_vCalGroupDistance(U16 indexGroup, FLOAT* fdistance) {
  if (fdistance == nullptr) return;
  static std::bitset<NAV_WAYPOINT_SLOTS> s_groups, s_bodies;
  static U16 s_stack[NAV_WAYPOINT_SLOTS];
  s_groups.reset();
  s_bodies.reset();
  FLOAT most = 0;
  auto take = [&](const WAYPOINT* w) {
    if (w == nullptr) return;
    FLOAT d = 0;
    // A waypoint that cannot be measured yields NAV_GROUP_FAR_AWAY, which then becomes the
    // distance of the whole group.
    T_NAV_GROUP_vCalDistance(w->pt, &d);
    if (d > most) most = d;
  };
  U32 top = 0;
  if (NAV_bIsGroupLink(indexGroup)) {
    s_groups[NAV_u32GroupSlotOf(indexGroup)] = true;
    s_stack[top++] = indexGroup;
  }
  while (top > 0) {
    GROUP_HEADER h = {};
    if (!s_bHeader(s_stack[--top], &h)) continue;
    for (U16 link = h.u16FirstBodyIndex; NAV_bIsChainLink(link);) {
      const U32 slot = NAV_u32GroupSlotOf(link);
      GROUP_BODY b = {};
      // A body already seen ends the chain, so a chain that loops back cannot run forever. What
      // was collected up to that point still counts.
      if (slot >= NAV_WAYPOINT_SLOTS || s_bodies[slot] || !s_bBody(link, &b)) break;
      s_bodies[slot] = true;
      for (U16 item : b.u16Item) {
        // Saved and recorded tracks, and empty entries, match none of these tests and add nothing
        // to the distance.
        if (NAV_bIsWaypointLink(item)) {
          take(s_pWaypoint(item));
        } else if (NAV_bIsRouteLink(item)) {
          const ROUTE* r = s_pRoute(item);
          const U32 n = r == nullptr ? 0 : (r->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : r->nCount);
          for (U32 i = 0; i < n; i++) take(s_pWaypoint(r->anWaypoint[i]));
        } else if (NAV_bIsGroupLink(item)) {
          const U32 gs = NAV_u32GroupSlotOf(item);
          if (gs < NAV_WAYPOINT_SLOTS && !s_groups[gs] && top < NAV_WAYPOINT_SLOTS) {
            s_groups[gs] = true;
            s_stack[top++] = item;
          }
        }
      }
      link = b.u16NextIndex;
    }
  }
  *fdistance = most;
}

int T_NAV_GROUP_iCmpA2Z(const void* pDataX, const void* pDataY) {
  const CMP_DATA &x = s_x(pDataX), &y = s_x(pDataY);
  if (const int u = s_iUnknown(x, y, false)) return u;
  if (x.bUnknown) return 0;
  return U_WSTRING_s32w_strncmp(x.puff.pBuff, y.puff.pBuff, NAME_BYTES) <= 0 ? -1 : 1;
}

// Compares with case folded and falls back to the raw values where only the case differs. That
// difference decides at once, before later characters are looked at: "ab" goes before "Ab" because
// 0x61 is larger than 0x41. Unknown items come first here, the reverse of A to Z.
int T_NAV_GROUP_iiCmpZ2A(const void* pDataX, const void* pDataY) {
  const CMP_DATA &x = s_x(pDataX), &y = s_x(pDataY);
  if (const int u = s_iUnknown(x, y, true)) return u;
  if (x.bUnknown) return 0;
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  const U32 chars = wide ? NAME_BYTES / 2 : NAME_BYTES;
  S32 d = 0;
  for (U32 i = 0; i < chars; i++) {
    const U32 rx = s_u32Char(x.puff.pBuff, i, wide), ry = s_u32Char(y.puff.pBuff, i, wide);
    const U32 fx = s_u32Fold(rx), fy = s_u32Fold(ry);
    if (fx != fy || fx == 0) {
      d = static_cast<S32>(fx) - static_cast<S32>(fy);
      break;
    }
    if (rx != ry) {
      d = static_cast<S32>(rx) - static_cast<S32>(ry);
      break;
    }
  }
  return d > 0 ? -1 : 1;
}

int T_NAV_GROUP_iCmpNewest(const void* pDataX, const void* pDataY) {
  const U32 x = s_x(pDataX).puff.u32Buff, y = s_x(pDataY).puff.u32Buff;
  return x > y ? -1 : (x < y ? 1 : 0);
}

int T_NAV_GROUP_iCmpOldest(const void* pDataX, const void* pDataY) {
  const U32 x = s_x(pDataX).puff.u32Buff, y = s_x(pDataY).puff.u32Buff;
  return x < y ? -1 : (x > y ? 1 : 0);
}

// An unknown item has FLT_MAX as its key and so comes after those that merely cannot be measured,
// at 40075004.
int T_NAV_GROUP_iCmpDistance(const void* pDataX, const void* pDataY) {
  const float x = s_x(pDataX).puff.fBuff, y = s_x(pDataY).puff.fBuff;
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Larger values go first: unknown items (255), recorded tracks (203), saved tracks (202), routes
// (201), groups (200), then waypoints with icons below 200 from the highest down.
int T_NAV_GROUP_iCmpIcon(const void* pDataX, const void* pDataY) {
  const U8 x = s_x(pDataX).puff.u8Buff, y = s_x(pDataY).puff.u8Buff;
  return x > y ? -1 : (x < y ? 1 : 0);
}

// Builds the keys, sorts them, orders equal icons by name in a second pass and writes the ids
// back. An empty listing returns early and stays untouched.
void T_NAV_GROUP_vSortByOrder(SORTBY_ORDER sortByOrder) {
  const U32 n = g.u16ListCount > NAV_GROUP_LIST_MAX ? NAV_GROUP_LIST_MAX : g.u16ListCount;
  if (n == 0) return;
  const bool byName = sortByOrder == SORTBY_ATOZ || sortByOrder == SORTBY_ZTOA || sortByOrder == SORTBY_ICON;
  for (U32 i = 0; i < n; i++) {
    const U16 id = g.u16ListIDs[i];
    const KIND k = s_kind(id);
    CMP_DATA& e = s_CmpDataList[i];
    // Zeroing the entry matters because the order fills just one member of the union, and a small
    // key such as u8Buff leaves the other bytes as they were.
    e = CMP_DATA{};
    e.u16ListIDs = id;
    e.bUnknown = k == KIND_NONE ? TRUE : FALSE;
    if (byName) s_vName(id, k, s_aNames[i]);
    switch (sortByOrder) {
      case SORTBY_ATOZ:
      case SORTBY_ZTOA:
        e.puff.pBuff = s_aNames[i];
        break;
      case SORTBY_NEWEST:
      case SORTBY_OLDEST:
        e.puff.u32Buff = s_u32Date(id, k);
        break;
      case SORTBY_DISTANCE:
        e.puff.fBuff = static_cast<float>(s_dDistance(id, k));
        break;
      case SORTBY_ICON:
        e.puff.u8Buff = s_u8Icon(id, k);
        break;
      default:
        break;
    }
  }
  int (*cmp)(const void*, const void*) = nullptr;
  // Each comparator reads the union member that the loop above filled for the same order, so a new
  // order needs a case in both switches. An order without one leaves cmp null: nothing is sorted,
  // but the root id is still taken out below.
  switch (sortByOrder) {
    case SORTBY_ATOZ:
      cmp = T_NAV_GROUP_iCmpA2Z;
      break;
    case SORTBY_ZTOA:
      cmp = T_NAV_GROUP_iiCmpZ2A;
      break;
    case SORTBY_NEWEST:
      cmp = T_NAV_GROUP_iCmpNewest;
      break;
    case SORTBY_OLDEST:
      cmp = T_NAV_GROUP_iCmpOldest;
      break;
    case SORTBY_DISTANCE:
      cmp = T_NAV_GROUP_iCmpDistance;
      break;
    case SORTBY_ICON:
      cmp = T_NAV_GROUP_iCmpIcon;
      break;
  }
  if (cmp != nullptr) std::qsort(s_CmpDataList, n, sizeof(CMP_DATA), cmp);
  // The icon order: each run of one icon key by name, the A to Z comparison (16-bit names by
  // 16-bit characters). The names are read once and each run sorted with qsort, not by the
  // pairwise swaps of a quadratic pass (a run of 3,150 waypoints of one icon took 160 ms).
  if (sortByOrder == SORTBY_ICON) {
    // The name pointer travels with its entry, so sorting a run keeps each item beside its own
    // name.
    struct NAMED {
      const char* pName;
      CMP_DATA e;
    };
    static NAMED s_aRun[NAV_GROUP_LIST_MAX];
    for (U32 i = 0; i < n; i++) {
      const U16 id = s_CmpDataList[i].u16ListIDs;
      // The names are read again because the sort has moved the entries: buffer i must now belong
      // to the item at sorted position i.
      s_vName(id, s_CmpDataList[i].bUnknown ? KIND_NONE : s_kind(id), s_aNames[i]);
      s_aRun[i] = NAMED{s_aNames[i], s_CmpDataList[i]};
    }
    auto byName = [](const void* x, const void* y) {
      return static_cast<int>(U_WSTRING_s32w_strncmp(static_cast<const NAMED*>(x)->pName,
                                                     static_cast<const NAMED*>(y)->pName, NAME_BYTES));
    };
    // Finding runs by comparing neighbours relies on the first sort having brought equal icon keys
    // together. With the keys 203, 203, 7, 7, 7 the runs are 0 to 1 and 2 to 4.
    for (U32 i = 0; i < n;) {
      U32 j = i + 1;
      while (j < n && s_aRun[j].e.puff.u8Buff == s_aRun[i].e.puff.u8Buff) j++;
      if (j - i > 1) std::qsort(&s_aRun[i], j - i, sizeof(NAMED), byName);
      i = j;
    }
    for (U32 i = 0; i < n; i++) s_CmpDataList[i] = s_aRun[i].e;
  }
  // The ids back, without the root group's own id.
  const U16 rootId = T_NAV_GROUP_DATA_nGetRootGroup();
  U16 count = 0;
  for (U32 i = 0; i < n; i++) {
    const U16 id = s_CmpDataList[i].u16ListIDs;
    // The root may be listed under its full id or with the bits above 0x3FFF cleared, and both
    // forms are dropped.
    if (id == rootId || (NAV_bIsGroupLink(rootId) && id == (rootId & 0x3FFF))) continue;
    g.u16ListIDs[count++] = id;
  }
  // The places freed by dropping the root are blanked, so no old id stays behind the new end. Five
  // entries with the root among them give a count of 4 and NAV_GROUP_NO_ITEM in place 4.
  for (U32 i = count; i < n; i++) g.u16ListIDs[i] = NAV_GROUP_NO_ITEM;
  g.u16ListCount = count;
  std::memset(s_CmpDataList, 0, sizeof s_CmpDataList);
}
