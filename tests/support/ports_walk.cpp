// Runs every query of the ports database over a table.
#include "support/ports_walk.h"

#include <cstring>
#include <vector>

namespace {

// One FNV-1a step taken over a whole 64-bit value instead of a byte. The multiplication makes the
// order of calls count, so moving a query changes the final hash.
U64 Mix(U64 h, U64 v) { return (h ^ v) * 0x100000001B3ull; }

// Hashes a list whose element 0 is its count. The count is clamped before it bounds the loop: with
// capacity 8 and a count of 12, elements 0 to 8 are read; a negative count leaves element 0 alone.
// The raw count is still hashed.
U64 List(U64 h, const SINT* list, SINT capacity) {
  const SINT n = list[0] < 0 ? 0 : (list[0] > capacity ? capacity : list[0]);
  for (SINT k = 0; k <= n; k++) h = Mix(h, static_cast<U32>(list[k]));
  return h;
}

}  // namespace

// Folds return codes and outputs into one hash. A failing query does not end the run, since its
// code is mixed in like any other value. The table must already be open, as t is dereferenced
// here, and its site filters and graphic mode are changed on the way.
U64 TEST_PortsExercise(BPTABLE* t) {
  U64 h = 0xCBF29CE484222325ull;
  constexpr SINT CAP = 8;
  // One count and up to 100 pairs: the services loop reads elements 2k+1 and 2k+2, so k = 99 ends
  // at element 200, the last one.
  SINT list[1 + 2 * 100] = {};
  std::vector<SINT> languages(1 + 8 * BP_LANGUAGE_ELEMENTS, 0);
  h = Mix(h, bp_GetSupportedLanguage(t, languages.data(), 8));
  h = Mix(h, bp_GetSupportedGrphMode(t, list, CAP));
  if (list[0] > 0) h = Mix(h, bp_SetGrphMode(t, list[1]));
  for (SITE_QUALIFIER q : {GENERIC_SITE, PORT, TIDE_STATION}) {
    for (SITE_TYPE ty : {ALL_SITES, PRIMARY_SITES, SECONDARY_SITES}) {
      h = Mix(h, bp_SetSiteFilters(t, q, ty, nullptr));
      SINT n = 0;
      FLOAT r = 0.0;
      h = Mix(h, bp_GetPortsNumber(t, &n));
      h = Mix(h, bp_GetMaxSiteRange(t, &r, 0));
      h = Mix(h, static_cast<U64>(n));
      // The query runs while the arguments of List are evaluated, so List already sees the new
      // contents through the pointer.
      for (SINT mode = 0; mode < 5; mode++) h = List(Mix(h, bp_GetSiteCodesByNameIdx(t, mode, list, CAP)), list, CAP);
    }
  }
  // The loops above end on TIDE_STATION with SECONDARY_SITES; without this reset the queries below
  // would run under that narrow filter.
  bp_SetSiteFilters(t, GENERIC_SITE, ALL_SITES, nullptr);
  // Bounds the running time when the table claims a huge number of records.
  const SINT last = t->SiteDataTab.nrecords > 1024 ? 1024 : t->SiteDataTab.nrecords;
  static PORTSERV nodes[100];
  // Site codes start at 1, so 0 is tried as a code below the range and last + 1 as one past it.
  // With 8 records the codes run from 0 to 9.
  for (SINT code = 0; code <= last + 1; code++) {
    SINT v = 0;
    UINT32 flag = 0, offset = 0;
    SLONG xy[2] = {};
    char name[64] = {};
    h = Mix(h, bp_GetSiteQualifier(t, code, &v));
    h = Mix(h, bp_GetPortFlag(t, code, &flag));
    h = Mix(h, bp_GetPortCoord(t, code, xy));
    h = Mix(h, bp_GetPortIconCoord(t, code, xy));
    h = Mix(h, bp_GetPortName(t, code, name, sizeof name));
    h = Mix(h, static_cast<U64>(std::strlen(name)));
    h = Mix(h, bp_GetMainPort(t, code, &v));
    h = Mix(h, bp_GetPortNumItems(t, code, &v));
    // Must come before the principal and sub-service queries, which both start from nodes[0].
    h = Mix(h, bp_GetPortBPServices(t, code, nodes, 100));
    h = List(Mix(h, bp_GetPortPrincipalServices(&nodes[0], list, 100)), list, 100);
    for (SINT k = 0; k < list[0] && k < 100; k++) {
      char token[32] = {};
      SINT sub[1 + 2 * 16] = {};
      h = Mix(h, bp_GetToken(t, list[2 * k + 1], list[2 * k + 2], token, sizeof token));
      h = List(Mix(h, bp_GetPortSubServices(&nodes[0], list[2 * k + 1], list[2 * k + 2], sub, 16)), sub, 16);
    }
    // The offset from the check feeds the two data queries. It is zeroed once per site, not per
    // item, so if a check leaves it unwritten the previous item's value is used again.
    for (SINT item = 1; item <= 4; item++) {
      h = Mix(h, bp_CheckPortDataService(t, code, item, &offset));
      UINT32 kind = 0, length = 0, ref = 0;
      SINT refType = 0, got = 0;
      static UC_BUFFER buffer;
      h = Mix(h, bp_GetPortServiceDataInfo(t, item, offset, &kind, &length, &refType, &ref));
      h = Mix(h, bp_GetPortServiceData(t, item, offset, &got, &buffer, 4000));
      h = Mix(h, static_cast<U64>(buffer.Count));
    }
    EXTERNALFILENAME_INFO file{};
    ERRORCODE e = bp_GetExternFileName(t, code, 1, &file);
    // The 1 starts a walk and 0 continues it. The cap on k ends the loop even if a damaged table
    // keeps answering BP_MORE; only the last code is hashed.
    for (int k = 0; k < 8 && e == BP_MORE; k++) e = bp_GetExternFileName(t, code, 0, &file);
    h = Mix(h, e);
    for (SINT s57 : {0, 215}) {
      static SERVICEDATA_INFO info;
      e = bp_GetXF2ServiceData(t, code, s57, 1, &info);
      for (int k = 0; k < 8 && e == BP_MORE; k++) e = bp_GetXF2ServiceData(t, code, s57, 0, &info);
      h = Mix(h, e);
    }
    OTHERDATA other{};
    h = Mix(h, bp_GetOtherDataByName(t, code, "Tel.", &other));
    static BP_OTHER_DATA walk;
    e = bp_GetOtherData(t, code, 1, &walk);
    // Unlike the BP_MORE loops, this one continues on any code from 0x10000000 up except
    // BP_WALK_OVER, for at most 64 further calls.
    for (int k = 0; k < 64 && !(e < 0x10000000u) && e != BP_WALK_OVER; k++) e = bp_GetOtherData(t, code, 0, &walk);
    h = Mix(h, e);
    SLONG at[2] = {};
    if (bp_GetPortCoord(t, code, at) == BP_SUCCESS) {
      h = List(Mix(h, bp_GetClosestPortCodes(t, at[0], at[1], list, 5)), list, 5);
      h = List(Mix(h, bp_SmartGetClosestPortCodes(t, at[0], at[1], list, 5)), list, 5);
      // code % 2 alternates this argument between 0 and 1 from site to site.
      h = List(Mix(h, bp_GetPortCodesByService(t, at[0], at[1], code % 2, 1, list, 5)), list, 5);
      SLONG rect[4] = {at[0] - 5000, at[1] - 5000, at[0] + 5000, at[1] + 5000};
      UINT32 range[2] = {};
      // A capacity of 2 keeps each answer small, so that an area with more sites needs
      // continuation calls; range is handed on untouched between them.
      e = bp_GetPortCodesByArea(t, rect, 1, range, list, 2);
      for (int k = 0; k < 64 && e == BP_MORE; k++) e = bp_GetPortCodesByArea(t, rect, 0, range, list, 2);
      h = Mix(h, e);
    }
    if (name[0] != '\0') {
      UINT32 range[2] = {};
      // Searches by a prefix of at most two characters, "To" for "Tolvin Harbour", so several
      // sites can match. The full length was hashed earlier, before this cut.
      name[2] = '\0';
      e = bp_GetPortCodesByName(t, name, 0, range, 1, list, 2);
      for (int k = 0; k < 64 && e == BP_MORE; k++) e = bp_GetPortCodesByName(t, name, 0, range, 0, list, 2);
      h = Mix(h, e);
      WALKINFOTABLE w{};
      // Passes w through the filter call before the name queries use it, and keeps the widest
      // filter in force for the next site.
      bp_SetSiteFilters(t, GENERIC_SITE, ALL_SITES, &w);
      for (SINT mode = 0; mode < 5; mode++) h = Mix(h, bp_GetSiteCodesByName(t, name, 0, &w, mode, list, 2));
    }
    UINT32 range[2] = {};
    e = bp_GetSecondaryPortCodesByMainPortCode(t, code, range, 1, list, 2);
    for (int k = 0; k < 64 && e == BP_MORE; k++) e = bp_GetSecondaryPortCodesByMainPortCode(t, code, range, 0, list, 2);
    h = Mix(h, e);
    h = Mix(h, bp_GetAllSubServices(t, 0, code, list, 16));
    h = Mix(h, bp_GetAllPortCodesByService(t, 0, 1, code, list, 4));
  }
  h = Mix(h, bp_GetAllPrincipalServices(t, list, 100));
  UC_BUFFER common{};
  h = Mix(h, bp_GetCommonData(t, 1, &common, 100));
  h = Mix(h, bp_CheckSitesForService(t, 1, 1));
  return h;
}
