// The ports database's searches: the nearest sites (by rhumb-line nautical miles or squared
// Mercator metres, also restricted to a service), the sites in a rectangle, the sites whose name
// begins with a text (with the paged walks over the name index), and the secondary sites of a
// main port. Every search honours the table's qualifier and site-type filters unless stated.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/nv/nv_math.h"
#include "engine/ports/bp_internal.h"
#include "engine/nv/ut_string.h"

namespace {

// The smallest record both indexes can have: three 32-bit fields at 0, 4 and 8. In both, the field
// at 8 is the header position, which is why the position searches and the name scans read rec + 8
// alike.
constexpr UINT32 INDEX_RECORD = 12;
// Starting distance of an empty slot. Slots::Find wants a slot strictly farther than the site, so
// a site at this distance or beyond is not listed even when slots are free.
constexpr FLOAT FAR_NM = 10800.0;
constexpr FLOAT FAR_SQUARED = 40076600.0 * 40076600.0;
constexpr FLOAT HALF_TURN = 20038300.0;
constexpr FLOAT TURN = 40076600.0;

// Checks the whole index once so the loops can address records without further tests. The sum is
// made in 64 bits because size and count come from the chart and could wrap 32; nrecords is tested
// for a negative value before its cast. An empty index passes.
bool IndexUsable(const INFOTABLE& t) {
  return BP_bPresent(t) && t.recordsize >= static_cast<SINT>(INDEX_RECORD) && t.nrecords >= 0 &&
         U64{t.BeginOfTabAddr} + 12 + U64(static_cast<UINT32>(t.recordsize)) * U64(static_cast<UINT32>(t.nrecords)) <=
             t.EndOfTabAddr;
}

// After IndexUsable has passed, the sum cannot wrap for i from 0 to nrecords; i == nrecords gives
// the exclusive end of a name range. Example: table at 1000, record size 12, i = 2 gives 1000 + 12
// + 24 = 1036.
UINT32 RecordAt(const INFOTABLE& t, SINT i) {
  return t.BeginOfTabAddr + 12 + static_cast<UINT32>(t.recordsize) * static_cast<UINT32>(i);
}

// The 0-based record of an address on a record boundary of an index (n = one past the last).
bool IndexOf(const INFOTABLE& t, UINT32 address, SINT* i) {
  // Ranges are kept by the caller between pages, so their addresses are checked again here. With a
  // table at 1000 and records of 12 bytes, 1036 gives record 2, while 1040 is refused because 28
  // is no multiple of 12. The record size must not be zero, which IndexUsable ensures.
  const U64 first = U64{t.BeginOfTabAddr} + 12;
  if (address < first) return false;
  const U64 d = address - first;
  const UINT32 rs = static_cast<UINT32>(t.recordsize);
  if (d % rs != 0 || d / rs > static_cast<U64>(t.nrecords)) return false;
  *i = static_cast<SINT>(d / rs);
  return true;
}

// The sorted slots of a nearest search.
struct Slots {
  // Kept in ascending distance from the start: all slots begin as {far, 0}, so real sites push the
  // fillers towards the end. The vector never grows after construction.
  std::vector<std::pair<FLOAT, SINT>> s;
  SINT inserted = 0;
  Slots(SINT capacity, FLOAT far) : s(static_cast<size_t>(std::max(capacity, 0)), {far, 0}) {}
  // The first slot farther than d, or -1.
  SINT Find(FLOAT d) const {
    // The comparison is strict, so of two equally distant sites the one met first in the index
    // stays ahead. With no slots the result is -1, which keeps Insert from being called on an
    // empty vector.
    for (size_t k = 0; k < s.size(); k++)
      if (s[k].first > d) return static_cast<SINT>(k);
    return -1;
  }
  // Moves the tail one place back and drops the farthest entry. Distances 3, 5, 9 with 4 inserted
  // at 1 become 3, 4, 5. The place must come from Find on the same unchanged slots, or the order
  // is lost.
  void Insert(SINT at, FLOAT d, SINT code) {
    for (size_t k = s.size() - 1; k > static_cast<size_t>(at); k--) s[k] = s[k - 1];
    s[static_cast<size_t>(at)] = {d, code};
    inserted++;
  }
  ERRORCODE Deliver(SINT* list) const {
    // inserted also counts sites that were pushed out again later, so it can exceed the number of
    // slots and has to be capped. The list needs capacity + 1 elements, as element 0 holds the
    // count.
    const SINT n = std::min<SINT>(inserted, static_cast<SINT>(s.size()));
    list[0] = n;
    for (SINT k = 0; k < n; k++) list[k + 1] = s[static_cast<size_t>(k)].second;
    return n > 0 ? BP_SUCCESS : BP_NOTHING_FOUND;
  }
};

// Squared distance is enough for ranking and saves the root. When the two x values have different
// signs and lie more than half a turn apart, the way across 180 degrees is shorter: 20000000 and
// -20000000 differ by 40000000, which becomes 40076600 - 40000000 = 76600.
FLOAT SquaredMetres(SLONG x, SLONG y, SLONG sx, SLONG sy) {
  FLOAT dx = static_cast<FLOAT>(x) - static_cast<FLOAT>(sx);
  const FLOAT dy = static_cast<FLOAT>(y) - static_cast<FLOAT>(sy);
  if (((x < 0) != (sx < 0)) && (dx < 0 ? -dx : dx) > HALF_TURN) dx = TURN - (dx < 0 ? -dx : dx);
  return dx * dx + dy * dy;
}

// Whether a site offers an item (kind 1) or an item of the group (other kinds).
ERRORCODE Offers(BPTABLE* t, UINT32 pos, SINT kind, SINT code, SINT* yes) {
  // pos is read from the chart and may be any 32-bit value, so the address is summed in 64 bits
  // before it is brought back to a chart address.
  const UINT32 header = CH2_ulClampAddress(U64{t->SiteDataTab.BeginOfTabAddr} + pos);
  return kind == 1 ? bp_PortSupportItem(t, header, code, yes) : bp_PortSupportGroup(t, header, code, yes);
}

// Selects both the distance function and the matching far value of the slots; the two have
// different units and must be changed together.
enum class Measure { NAUTICAL, SQUARED };

// The nearest sites; with a service (kind >= 0) only those offering it, without the site-type
// filter.
ERRORCODE Nearest(BPTABLE* t, SLONG x, SLONG y, SINT* list, SINT capacity, Measure m, bool service, SINT kind,
                  SINT code) {
  // Set before any check, so every early return leaves the caller an empty list.
  list[0] = 0;
  if (!BP_bPresent(t->SiteDataTab) || !BP_bPresent(t->GeoIndTab)) return BP_NO_TABLE;
  ERRORCODE e = BP_ePresence(t);
  if (e != BP_SUCCESS) return e;
  const INFOTABLE& g = t->GeoIndTab;
  if (!IndexUsable(g)) return BP_ERR_OFFSET;
  Slots slots(capacity, m == Measure::NAUTICAL ? FAR_NM : FAR_SQUARED);
  const POINT here{static_cast<S32>(x), static_cast<S32>(y)};
  // The index is sorted by x only, so a later record can still be nearer and the scan runs to the
  // end. A capacity below 1 reads no record and ends as BP_NOTHING_FOUND.
  for (SINT i = 0; i < g.nrecords && capacity > 0; i++) {
    const UINT32 rec = RecordAt(g, i);
    const UINT32 pos = BP_u32Long(t->ChartId, rec + 8);
    // The order of tests differs by search. With a service, the service test comes first and the
    // site code is worked out only once the distance has earned a slot; without one, the code is
    // needed at once for the qualifier filter.
    if (service) {
      SINT yes = 0;
      if ((e = Offers(t, pos, kind, code, &yes)) != BP_SUCCESS) return e;
      if (!yes) continue;
    }
    SINT c = 0, q = 0;
    if (!service) {
      if ((e = bp_CalcPortCode(t, pos, &c, &q)) != BP_SUCCESS) return e;
      if (!BP_bQualifierAccepts(t, q)) continue;
    }
    const SLONG sx = static_cast<S32>(BP_u32Long(t->ChartId, rec));
    const SLONG sy = static_cast<S32>(BP_u32Long(t->ChartId, rec + 4));
    FLOAT d = 0.0;
    if (m == Measure::NAUTICAL) {
      const POINT site{static_cast<S32>(sx), static_cast<S32>(sy)};
      e = bp_LinearDistance(&here, &site, &d);
      // Only codes below 0x10000000 stop the search; other results of the distance calculation are
      // let through.
      if (BP_bIsError(e)) return e;
    } else {
      d = SquaredMetres(x, y, sx, sy);
    }
    const SINT at = slots.Find(d);
    // A site no nearer than those already held is dropped here, before the remaining filters read
    // more of the chart.
    if (at < 0) continue;
    if (service) {
      if ((e = bp_CalcPortCode(t, pos, &c, &q)) != BP_SUCCESS) return e;
      if (!BP_bQualifierAccepts(t, q)) continue;
    } else {
      SINT selected = 0;
      e = bp_SelectSiteByType(t, c, &selected);
      if (BP_bIsError(e)) return e;
      if (!selected) continue;
    }
    // The slot found above is still right, because nothing has been inserted since Find.
    slots.Insert(at, d, c);
  }
  return BP_eClose(t, slots.Deliver(list));
}

// Accepting a name record for the scans: the service test first when asked, then the filters.
ERRORCODE AcceptForScan(BPTABLE* t, SINT i, bool service, SINT kind, SINT code, bool* accepted, SINT* siteCode) {
  *accepted = false;
  UINT32 main = 0;
  ERRORCODE e = BP_eNameSite(t, i, siteCode, &main);
  if (e != BP_SUCCESS) return e;
  if (service) {
    SINT yes = 0;
    UINT32 rec = RecordAt(t->NameIndTab, i);
    if ((e = Offers(t, BP_u32Long(t->ChartId, rec + 8), kind, code, &yes)) != BP_SUCCESS) return e;
    // A site without the service is not an error: the caller sees success with accepted false and
    // goes on to the next record.
    if (!yes) return BP_SUCCESS;
  }
  bool ok = false;
  if ((e = BP_eAcceptName(t, i, &ok)) != BP_SUCCESS) return e;
  *accepted = ok;
  return BP_SUCCESS;
}

// Fills one page in index order from the table's own walk state. Mode 0 starts afresh from
// FirstIdx and LastIdx; mode 2 first passes the old NextIdx to bp_SetNamePrevIdx, before this page
// moves it, so the backward side is set from where the page begins.
ERRORCODE ScanForward(BPTABLE* t, SINT mode, SINT* list, SINT capacity, bool service, SINT kind, SINT code) {
  WALKINFOTABLE& w = t->WalkNameInd;
  list[0] = 0;
  if (mode == 0) {
    w.NextIdx = w.FirstIdx;
    w.PrevIdx = w.LastIdx;
  } else if (mode == 2) {
    const ERRORCODE e = bp_SetNamePrevIdx(t, w.NextIdx, nullptr);
    if (BP_bIsError(e)) return e;
  }
  // Holds the last record examined, accepted or not. It starts one before NextIdx so that a page
  // that examines nothing hands on NextIdx - 1.
  SINT last = w.NextIdx - 1;
  for (SINT i = std::max(w.NextIdx, 0); i < t->NameIndTab.nrecords && list[0] < capacity; i++) {
    bool ok = false;
    SINT c = 0;
    const ERRORCODE e = AcceptForScan(t, i, service, kind, code, &ok, &c);
    if (e != BP_SUCCESS) return e;
    last = i;
    if (ok) list[++list[0]] = c;
  }
  // Reached only when no record failed; an error above returns without recording the progress of
  // this page. A non-error result of this call is passed to the caller when the list has entries.
  const ERRORCODE e = bp_SetNameNextIdx(t, last, nullptr);
  if (BP_bIsError(e)) return e;
  return list[0] == 0 ? BP_NAME_NOT_FOUND : e;
}

// Mirror of ScanForward: mode 1 starts afresh and mode 3 sets the forward side from the old
// PrevIdx before the page moves it. The records are met in descending order but delivered in
// ascending order.
ERRORCODE ScanBackward(BPTABLE* t, SINT mode, SINT* list, SINT capacity, bool service, SINT kind, SINT code) {
  WALKINFOTABLE& w = t->WalkNameInd;
  list[0] = 0;
  if (mode == 1) {
    w.NextIdx = w.FirstIdx;
    w.PrevIdx = w.LastIdx;
  } else if (mode == 3) {
    const ERRORCODE e = bp_SetNameNextIdx(t, w.PrevIdx, nullptr);
    if (BP_bIsError(e)) return e;
  }
  SINT count = 0;
  SINT last = w.PrevIdx + 1;
  for (SINT i = std::min(w.PrevIdx, t->NameIndTab.nrecords - 1); i >= 0 && count < capacity; i--) {
    bool ok = false;
    SINT c = 0;
    const ERRORCODE e = AcceptForScan(t, i, service, kind, code, &ok, &c);
    if (e != BP_SUCCESS) return e;
    last = i;
    // Fills from the far end of the list. With capacity 5 the first hit goes to list[5] and the
    // second to list[4], so the codes already stand in index order.
    if (ok) list[capacity - count++] = c;
  }
  const ERRORCODE e = bp_SetNamePrevIdx(t, last, nullptr);
  if (BP_bIsError(e)) return e;
  // Closes the gap in front of a page that is not full: with capacity 5 and 2 hits, list[4] and
  // list[5] move to list[1] and list[2]. The two areas can overlap, hence memmove.
  std::memmove(&list[1], &list[capacity - count + 1], sizeof(SINT) * static_cast<size_t>(count));
  list[0] = count;
  return count == 0 ? BP_NAME_NOT_FOUND : e;
}

}  // namespace

// Takes the course between the two Mercator points first, then converts both to degrees, since
// nv_CalcDistance needs the course as well as the positions. A null point sets the distance to 0
// and returns BP_ERR_POSITION, so the code must be checked before the distance is used.
ERRORCODE bp_LinearDistance(const POINT* from, const POINT* to, FLOAT* distance) {
  if (from == nullptr || to == nullptr) {
    *distance = 0.0;
    return BP_ERR_POSITION;
  }
  FLOAT course = 0.0;
  ERRORCODE e = nv_RouteAngle(from, to, &course);
  if (BP_bIsError(e)) return e;
  POSITION a{}, b{};
  if (BP_bIsError(e = nv_MeterToDegr(from, &a))) return e;
  if (BP_bIsError(e = nv_MeterToDegr(to, &b))) return e;
  return nv_CalcDistance(&a, &b, course, distance);
}

ERRORCODE bp_GetClosestPortCodes(BPTABLE* table, SLONG x, SLONG y, SINT* list, SINT capacity) {
  return Nearest(table, x, y, list, capacity, Measure::NAUTICAL, false, 0, 0);
}

// Needs no course or degree conversion per site. Mercator metres stretch with latitude, so the
// order can differ from that of bp_GetClosestPortCodes.
ERRORCODE bp_SmartGetClosestPortCodes(BPTABLE* table, SLONG x, SLONG y, SINT* list, SINT capacity) {
  return Nearest(table, x, y, list, capacity, Measure::SQUARED, false, 0, 0);
}

ERRORCODE bp_GetPortCodesByService(BPTABLE* table, SLONG x, SLONG y, SINT kind, SINT code, SINT* list,
                                   SINT capacity) {
  return Nearest(table, x, y, list, capacity, Measure::NAUTICAL, true, kind, code);
}

ERRORCODE bp_SmartGetPortCodesByService(BPTABLE* table, SLONG x, SLONG y, SINT kind, SINT code, SINT* list,
                                        SINT capacity) {
  return Nearest(table, x, y, list, capacity, Measure::SQUARED, true, kind, code);
}

// Answers only whether such a site exists and stops at the first one. The qualifier filter counts:
// a service offered only by sites it rejects gives BP_NOTHING_FOUND. The site-type filter is not
// consulted.
ERRORCODE bp_CheckSitesForService(BPTABLE* table, SINT kind, SINT code) {
  if (!BP_bPresent(table->SiteDataTab) || !BP_bPresent(table->GeoIndTab)) return BP_NO_TABLE;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  const INFOTABLE& g = table->GeoIndTab;
  if (!IndexUsable(g)) return BP_ERR_OFFSET;
  for (SINT i = 0; i < g.nrecords; i++) {
    const UINT32 pos = BP_u32Long(table->ChartId, RecordAt(g, i) + 8);
    SINT yes = 0;
    if ((e = Offers(table, pos, kind, code, &yes)) != BP_SUCCESS) return e;
    if (!yes) continue;
    SINT c = 0, q = 0;
    if ((e = bp_CalcPortCode(table, pos, &c, &q)) != BP_SUCCESS) return e;
    if (BP_bQualifierAccepts(table, q)) return BP_eClose(table, BP_SUCCESS);
  }
  return BP_eClose(table, BP_NOTHING_FOUND);
}

// ---- Area ----

ERRORCODE bp_FindRangeAddrForLon(BPTABLE* table, SLONG rect[4], UINT32 range[2]) {
  const INFOTABLE& g = table->GeoIndTab;
  if (!IndexUsable(g)) return BP_NO_INDEX_RECORD;
  // An east edge below the west edge means the rectangle crosses 180 degrees. Both edges are
  // rewritten in the caller's array; later pages do not depend on them, as bp_ReadPortsForLat
  // reads only the latitudes.
  if (rect[2] < rect[0]) {
    rect[0] = nv_AllAround(rect[0]);
    rect[2] = nv_AllAround(rect[2]);
  }
  const SLONG west = rect[0], east = rect[2];
  const auto lon = [&](SINT i) { return static_cast<SLONG>(static_cast<S32>(BP_u32Long(table->ChartId, RecordAt(g, i)))); };
  // Finds some record between the edges, not necessarily the first. For x values 10, 20, 20, 30,
  // 40 with west 15 and east 30, mid is 2 and hits at once; the loops below then widen this to
  // records 1 to 3. An empty index starts with high = -1 and finds nothing.
  SINT low = 0, high = g.nrecords - 1, found = -1;
  while (low <= high) {
    const SINT mid = (low + high + 1) / 2;
    const SLONG l = lon(mid);
    if (l > east) high = mid - 1;
    else if (l >= west) {
      found = mid;
      break;
    } else low = mid + 1;
  }
  if (found < 0) return BP_NO_INDEX_RECORD;
  SINT first = found, last = found;
  while (first > 0 && lon(first - 1) >= west) first--;
  while (last < g.nrecords - 1 && lon(last + 1) <= east) last++;
  // Both ends are inclusive here: range[1] is the address of the last matching record itself,
  // unlike the name ranges, whose end is exclusive.
  range[0] = RecordAt(g, first);
  range[1] = RecordAt(g, last);
  return BP_SUCCESS;
}

ERRORCODE bp_ReadPortsForLat(BPTABLE* table, const SLONG rect[4], UINT32 range[2], SINT* list, SINT capacity) {
  list[0] = 0;
  const INFOTABLE& g = table->GeoIndTab;
  if (!IndexUsable(g)) return BP_ERR_OFFSET;
  SINT from = 0, to = 0;
  if (!IndexOf(g, range[0], &from) || !IndexOf(g, range[1], &to)) return BP_ERR_OFFSET;
  // The second condition is needed because IndexOf also accepts the address one past the last
  // record.
  for (SINT i = from; i <= to && i < g.nrecords; i++) {
    const UINT32 rec = RecordAt(g, i);
    const SLONG lat = static_cast<S32>(BP_u32Long(table->ChartId, rec + 4));
    if (lat < rect[1] || lat > rect[3]) continue;
    SINT c = 0, q = 0;
    ERRORCODE e = bp_CalcPortCode(table, BP_u32Long(table->ChartId, rec + 8), &c, &q);
    if (e != BP_SUCCESS) return e;
    if (!BP_bQualifierAccepts(table, q)) continue;
    SINT selected = 0;
    e = bp_SelectSiteByType(table, c, &selected);
    if (BP_bIsError(e)) return e;
    if (!selected) continue;
    list[++list[0]] = c;
    if (list[0] >= capacity) {
      // Steps past the record just delivered. If it was the last, the range is made to run
      // backwards: with the last record at 1048 and size 12 it becomes 1060 and 1059, which
      // bp_GetPortCodesByArea recognises as empty.
      range[0] = rec + static_cast<UINT32>(g.recordsize);
      if (i + 1 > to) range[1] = range[0] - 1;  // nothing left: the next call finds none
      return BP_MORE;
    }
  }
  // The range moves only when BP_MORE is returned. After any other result it still describes the
  // page just read, so the caller should continue without restart only after BP_MORE.
  return list[0] > 0 ? BP_SUCCESS : BP_AREA_EMPTY;
}

ERRORCODE bp_GetPortCodesByArea(BPTABLE* table, SLONG rect[4], SINT restart, UINT32 range[2], SINT* list,
                                SINT capacity) {
  list[0] = 0;
  if (!BP_bPresent(table->SiteDataTab) || !BP_bPresent(table->GeoIndTab)) return BP_NO_TABLE;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  if (capacity < 1) return BP_MORE;
  // A failed longitude search of any kind is reported as an empty area.
  if (restart && bp_FindRangeAddrForLon(table, rect, range) != BP_SUCCESS) return BP_eClose(table, BP_AREA_EMPTY);
  if (range[1] < range[0]) return BP_eClose(table, BP_AREA_EMPTY);
  return BP_eClose(table, bp_ReadPortsForLat(table, rect, range, list, capacity));
}

// ---- Names ----
// A name range is {from, to} of name index records, to exclusive (one past the last examined).

namespace {

// The first len characters of the name of record i (terminated).
void NameOf(BPTABLE* t, UINT32 rec, char* buf, SINT room) {
  // A name whose offset leaves the table is treated as empty, not as an error, so a search can
  // carry on past it.
  buf[0] = '\0';
  const UINT32 offset = BP_u32Long(t->ChartId, rec);
  UINT32 text = 0;
  if (BP_eOffset(t->NameIndTab, offset, 1, &text) != BP_SUCCESS) return;
  BP_nCopyText(t->ChartId, text, t->NameIndTab.EndOfTabAddr, buf, room);
}

void WholeIndex(const INFOTABLE& n, UINT32 range[2]) {
  range[0] = RecordAt(n, 0);
  range[1] = RecordAt(n, n.nrecords);
}

}  // namespace

// Finds one match by binary search inside the range, moves to the edge of the run of matches, then
// walks it through the filters. The range is narrowed to what was not examined, so the next call
// can search the rest in the same way. Backward pages are filled from the end of the list, as in
// ScanBackward.
ERRORCODE bp_ReadPortsForName(BPTABLE* table, const char* name, SINT single, UINT32 range[2], UINT32* firstMatch,
                              SINT backward, SINT* list, SINT capacity) {
  *firstMatch = 0;
  const INFOTABLE& n = table->NameIndTab;
  // Counting stops at 51, so an overlong text is refused without being read to its end and the
  // buffer below always has room for len + 1 characters.
  SINT len = 0;
  while (len <= BP_SEARCH_NAME_CHARS && name[len] != '\0') len++;
  if (len > BP_SEARCH_NAME_CHARS) return BP_NAME_NOT_FOUND;
  if (!IndexUsable(n) || capacity < 1) return BP_ERR_OFFSET;
  SINT from = 0, to = 0;
  if (!IndexOf(n, range[0], &from) || !IndexOf(n, range[1], &to) || to < from) return BP_ERR_OFFSET;
  if (to == from) return BP_NAME_NOT_FOUND;
  char buf[BP_SEARCH_NAME_CHARS + 2] = {};
  const auto matches = [&](SINT i) {
    // An empty text matches every name, so the binary search is skipped and the walk starts at the
    // edge of the range.
    if (len == 0) return true;
    NameOf(table, RecordAt(n, i), buf, len + 1);
    return ut_strnicmp(name, buf, len) == 0;
  };
  SINT start = backward ? to - 1 : from;
  if (len > 0) {
    SINT lo = 0, hi = to - from - 1, hit = -1;
    while (lo <= hi) {
      const SINT mid = (lo + hi + 1) / 2;
      NameOf(table, RecordAt(n, from + mid), buf, len + 1);
      // Compares only the first len characters, so every name that begins with the text counts as
      // equal and the search may land anywhere in their run.
      const SINT c = ut_strnicmp(name, buf, len);
      if (c > 0) lo = mid + 1;
      else if (c < 0) hi = mid - 1;
      else {
        hit = from + mid;
        break;
      }
    }
    if (hit < 0) return BP_NAME_NOT_FOUND;
    // The run of names that begin with the text (ignoring case, as the index is sorted).
    start = hit;
    if (backward) {
      while (start + 1 < to && matches(start + 1)) start++;
    } else {
      while (start - 1 >= from && matches(start - 1)) start--;
    }
  }
  SINT count = 0;
  SINT i = start;
  const SINT step = backward ? -1 : 1;
  for (; backward ? i >= from : i < to; i += step) {
    if (!matches(i)) break;
    bool ok = false;
    const ERRORCODE e = BP_eAcceptName(table, i, &ok);
    if (e != BP_SUCCESS) return e;
    if (ok) {
      SINT c = 0;
      if (BP_eNameSite(table, i, &c, nullptr) != BP_SUCCESS) return BP_ERR_OFFSET;
      // The first accepted record in walking direction, so on a backward walk it is the highest
      // one. It stays 0 when the filters let nothing through.
      if (count == 0) *firstMatch = RecordAt(n, i);
      if (backward) list[capacity - count] = c;
      else list[count + 1] = c;
      count++;
      if (count >= capacity) {
        if (backward) {
          // The end is exclusive, so using record i itself as the new end leaves it out of the
          // next backward page.
          range[1] = RecordAt(n, i);
          std::memmove(&list[1], &list[capacity - count + 1], sizeof(SINT) * static_cast<size_t>(count));
        } else {
          range[0] = RecordAt(n, i + 1);
        }
        list[0] = count;
        return BP_MORE;
      }
    }
    // Stops after one matching name even if the filters rejected it; the extra step makes i point
    // past it, as a normal turn of the loop would.
    if (single) {
      i += step;
      break;
    }
  }
  if (backward) {
    range[1] = RecordAt(n, std::max(i + 1, 0));
    std::memmove(&list[1], &list[capacity - count + 1], sizeof(SINT) * static_cast<size_t>(count));
  } else {
    range[0] = RecordAt(n, i);
  }
  list[0] = count;
  // BP_FILTERED says that names matched but no site was accepted, whereas BP_NAME_NOT_FOUND above
  // means that no name matched.
  return count > 0 ? BP_SUCCESS : BP_FILTERED;
}

ERRORCODE bp_GetPortCodesByName(BPTABLE* table, const char* name, SINT single, UINT32 range[2], SINT restart,
                                SINT* list, SINT capacity) {
  list[0] = 0;
  if (!BP_bPresent(table->SiteDataTab) || !BP_bPresent(table->NameIndTab)) return BP_NO_TABLE;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  if (restart) WholeIndex(table->NameIndTab, range);
  UINT32 first = 0;
  return BP_eClose(table, bp_ReadPortsForName(table, name, single, range, &first, 0, list, capacity));
}

// Runs the name search on the caller's walk state instead of a range. Modes 0 and 1 start forward
// and backward, 2 and 3 continue. Unless the search returns an error, its code is replaced by that
// of the index setters, so list[0] tells whether anything was found.
ERRORCODE bp_GetSiteCodesByName(BPTABLE* table, const char* name, SINT single, WALKINFOTABLE* walk, SINT mode,
                                SINT* list, SINT capacity) {
  list[0] = 0;
  if (!BP_bPresent(table->SiteDataTab) || !BP_bPresent(table->NameIndTab)) return BP_NO_TABLE;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  const INFOTABLE& n = table->NameIndTab;
  if (!IndexUsable(n)) return BP_ERR_OFFSET;
  UINT32 range[2];
  WholeIndex(n, range);
  const bool backward = mode == 1 || mode == 3;
  if (mode == 0 || mode == 1) {
    walk->PrevIdx = walk->LastIdx;
    walk->NextIdx = walk->FirstIdx;
  } else if (mode == 2) {
    if (BP_bIsError(e = bp_SetNamePrevIdx(table, walk->NextIdx, walk))) return e;
    // The index comes from the caller's structure, so it is clamped to 0..nrecords; at nrecords
    // the range is empty and no name is found.
    range[0] = RecordAt(n, std::clamp(walk->NextIdx, 0, n.nrecords));
  } else if (mode == 3) {
    if (BP_bIsError(e = bp_SetNameNextIdx(table, walk->PrevIdx, walk))) return e;
    // PrevIdx is the next record to examine going back, so the exclusive end lies one after it:
    // PrevIdx 7 ends the range at record 8.
    range[1] = RecordAt(n, std::clamp(walk->PrevIdx + 1, 0, n.nrecords));
  }
  UINT32 first = 0;
  e = bp_ReadPortsForName(table, name, single, range, &first, backward ? 1 : 0, list, capacity);
  if (BP_bIsError(e) && e != BP_ERR_OFFSET) return e;
  SINT stop = 0;
  if (!backward) {
    // A forward walk that used up the index has no next record, so FirstIdx takes its place.
    if (!IndexOf(n, range[0], &stop) || stop >= n.nrecords) stop = walk->FirstIdx;
    e = bp_SetNameNextIdx(table, stop - 1, walk);
    if (!BP_bIsError(e) && mode == 0) {
      // On a fresh forward search the backward side is set from the first accepted match, or from
      // the new NextIdx when nothing was accepted.
      SINT f = walk->NextIdx;
      if (list[0] > 0 && first != 0) IndexOf(n, first, &f);
      e = bp_SetNamePrevIdx(table, f, walk);
    }
  } else {
    if (!IndexOf(n, range[1], &stop) || stop <= 0) stop = walk->LastIdx + 1;
    e = bp_SetNamePrevIdx(table, stop, walk);
    if (!BP_bIsError(e) && mode == 1 && list[0] == 0) e = bp_SetNameNextIdx(table, walk->PrevIdx - 1, walk);
  }
  return BP_eClose(table, e);
}

// Goes straight to the scan; the table and presence checks are made in bp_GetSiteCodesByNameIdx.
ERRORCODE bp_ScanNamesForward(BPTABLE* table, SINT mode, SINT* list, SINT capacity) {
  return ScanForward(table, mode, list, capacity, false, 0, 0);
}

ERRORCODE bp_ScanNamesBackward(BPTABLE* table, SINT mode, SINT* list, SINT capacity) {
  return ScanBackward(table, mode, list, capacity, false, 0, 0);
}

ERRORCODE bp_GetSiteCodesByNameIdx(BPTABLE* table, SINT mode, SINT* list, SINT capacity) {
  list[0] = 0;
  if (!BP_bPresent(table->SiteDataTab) || !BP_bPresent(table->NameIndTab)) return BP_NO_TABLE;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  // An unknown mode or a capacity below 1 gives success with an empty list and leaves the walk
  // state as it was.
  if (mode >= 4 || mode < 0 || capacity < 1) return BP_eClose(table, BP_SUCCESS);
  e = mode == 0 || mode == 2 ? ScanForward(table, mode, list, capacity, false, 0, 0)
                             : ScanBackward(table, mode, list, capacity, false, 0, 0);
  return BP_eClose(table, e);
}

ERRORCODE bp_GetAllPortCodesByService(BPTABLE* table, SINT mode, SINT kind, SINT code, SINT* list, SINT capacity) {
  list[0] = 0;
  if (!BP_bPresent(table->SiteDataTab) || !BP_bPresent(table->NameIndTab)) return BP_NO_TABLE;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  if (mode >= 4 || mode < 0 || capacity < 1) return BP_eClose(table, BP_SUCCESS);
  // The walk state is the one bp_GetSiteCodesByNameIdx uses, so mixing the two calls on one table
  // moves a shared position; start with mode 0 or 1 when switching.
  e = mode == 0 || mode == 2 ? ScanForward(table, mode, list, capacity, true, kind, code)
                             : ScanBackward(table, mode, list, capacity, true, kind, code);
  return BP_eClose(table, e);
}

// ---- Secondary sites ----

ERRORCODE bp_ReadPortsForMainPortCode(BPTABLE* table, SINT mainCode, UINT32 range[2], SINT* list, SINT capacity) {
  list[0] = 0;
  const INFOTABLE& n = table->NameIndTab;
  if (!IndexUsable(n) || capacity < 1) return BP_ERR_OFFSET;
  SINT from = 0, to = 0;
  if (!IndexOf(n, range[0], &from) || !IndexOf(n, range[1], &to)) return BP_ERR_OFFSET;
  for (SINT i = from; i < to; i++) {
    SINT c = 0;
    UINT32 main = 0;
    ERRORCODE e = BP_eNameSite(table, i, &c, &main);
    if (e != BP_SUCCESS) return e;
    // A main-port position of 0 means there is no main port, and the record is passed over before
    // its site is read.
    if (main == 0) continue;
    BP_SITE site{};
    // BP_eSite can fail with a code that is not of the error class, such as BP_INDEX_OUT_OF_RANGE;
    // it is turned into BP_ERR_OFFSET so that callers testing for errors notice it.
    if ((e = BP_eSite(table, c, &site)) != BP_SUCCESS) return BP_bIsError(e) ? e : BP_ERR_OFFSET;
    SINT q = 0;
    if ((e = bp_ConvertSiteQualifier(static_cast<UINT16>(BP_u32Word(table->ChartId, site.uRecord)), &q)) != BP_SUCCESS)
      return e;
    // Only the qualifier filter applies in this search; the site-type filter is not asked.
    if (!BP_bQualifierAccepts(table, q)) continue;
    SINT m = 0;
    e = bp_GetMainPort(table, c, &m);
    if (BP_bIsError(e)) return e;
    if (e == BP_NO_MAIN_PORT || m != mainCode) continue;
    list[++list[0]] = c;
    if (list[0] >= capacity) {
      range[0] = RecordAt(n, i + 1);
      return BP_MORE;
    }
  }
  // Empties the range once all records are read, so another call without restart returns
  // BP_NOTHING_FOUND instead of repeating the page.
  range[0] = range[1];
  return list[0] > 0 ? BP_SUCCESS : BP_NOTHING_FOUND;
}

ERRORCODE bp_GetSecondaryPortCodesByMainPortCode(BPTABLE* table, SINT mainCode, UINT32 range[2], SINT restart,
                                                  SINT* list, SINT capacity) {
  list[0] = 0;
  if (!BP_bPresent(table->SiteDataTab) || !BP_bPresent(table->NameIndTab)) return BP_NO_TABLE;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  // Without restart the range must be the one left by the previous call for the same main port.
  if (restart) WholeIndex(table->NameIndTab, range);
  return BP_eClose(table, bp_ReadPortsForMainPortCode(table, mainCode, range, list, capacity));
}
