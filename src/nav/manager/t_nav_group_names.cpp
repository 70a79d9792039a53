// Default names of waypoints, groups and routes.
#include "nav/manager/t_nav_group_names.h"

#include <cstdio>
#include <cstring>

#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "nav/manager/t_nav_group_text.h"
#include "board/navmath/nav_records.h"
#include "nav/store/t_nav_twr.h"

namespace {

// Builds the default names for new waypoints, groups and routes in static buffers. Waypoint and
// group numbers come from counters kept in the data store, which move on as soon as a name is
// handed out; the value from before is remembered so that a give-back can write it again. Routes
// have no counter and take their number from the free slot that the next new route would use. Only
// the latest value of each kind is remembered, so a give-back has to come before another name of
// that kind is requested.
char s_aWaypointName[16];
char s_aWaypointNameWide[32];
char s_aGroupName[32];
char s_aRouteName[32];
S32 s_s32OldWaypointCount2Name = 0;
S32 s_s32OldGroupCount2Name = 1;

bool s_bWide(void) { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }

void s_vStore(FOURCHARID id, S32 s32Value) {
  H_DATABASE_bUpdateEverythingS32(id, s32Value, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
// The group counter: 1 when absent or below 1.
S32 s_s32GroupCounter(void) {
  S32 g = 1;
  if (!H_DATABASE_bFetchS32(FCID("SGID"), &g, nullptr, nullptr) || g < 1) g = 1;
  return g;
}
// A number the format keeps within the buffers (names never pass 12 bytes of a field anyway).
S32 s_s32Clamp(S32 n) { return n < 0 ? 0 : (n > 9999999 ? 9999999 : n); }

// 8-bit ASCII into a buffer in the current form.
void s_vForm(char* pOut, U32 u32Size, const char* pAscii, bool bWide) {
  // The buffers are static and still hold the previous name; since the text is appended, it must
  // start from an empty buffer.
  std::memset(pOut, 0, u32Size);
  NAV_GROUP_vAppendAscii(pOut, u32Size, pAscii, bWide);
}

// Takes the next waypoint number: the counter the name comes from is kept for a give-back.
S32 s_s32NextWaypointNumber(void) {
  const S32 n = s_s32Clamp(T_NAV_s32GetMaxWayPointCounter());
  s_s32OldWaypointCount2Name = n;
  // The stored counter is the last number used, unlike the group counter, which is the next one to
  // use: with 12 read here, the name gets 013 and 13 is stored.
  s_vStore(FCID("SWID"), n + 1);
  return n + 1;
}

}  // namespace

const char* T_NAV_GROUP_pGetDefaultWaypointName(void) {
  const S32 n = s_s32NextWaypointNumber();
  BOOLEAN bIce = FALSE;
  const bool ice = H_DATABASE_bFetchBoolean(FCID("SICE"), &bIce, nullptr, nullptr) && bIce;
  std::snprintf(s_aWaypointName, sizeof s_aWaypointName, ice ? "IC%03ld" : "WP%03ld", static_cast<long>(n));
  return s_aWaypointName;
}

const char* T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE(void) {
  const S32 n = s_s32NextWaypointNumber();
  char ascii[16];
  std::snprintf(ascii, sizeof ascii, "%03ld", static_cast<long>(n));
  s_vForm(s_aWaypointNameWide, sizeof s_aWaypointNameWide, ascii, true);
  return s_aWaypointNameWide;
}

const char* T_NAV_GROUP_pGetDefaultGroupName(void) {
  const S32 g = s_s32Clamp(s_s32GroupCounter());
  s_s32OldGroupCount2Name = g;
  char ascii[16];
  std::snprintf(ascii, sizeof ascii, "GP%03ld", static_cast<long>(g));
  s_vForm(s_aGroupName, sizeof s_aGroupName, ascii, s_bWide());
  // The name carries the counter itself and the store gets the one after: an absent counter counts
  // as 1, gives "GP001" and leaves 2.
  s_vStore(FCID("SGID"), g + 1);
  return s_aGroupName;
}

const char* T_NAV_GROUP_pGetDefaultRouteName(void) {
  const U16 r = T_NAV_u16FindAvailableRoute(FALSE);
  if (r == 0xFFFF || r >= NAV_MAX_ROUTES) return nullptr;
  const bool wide = s_bWide();
  char ascii[16];
  // Slots count from zero and names from one, so slot 0 becomes "RT001", or "RT01" in a 16-bit
  // language.
  std::snprintf(ascii, sizeof ascii, wide ? "RT%02u" : "RT%03u", static_cast<unsigned>(r) + 1);
  s_vForm(s_aRouteName, sizeof s_aRouteName, ascii, wide);
  return s_aRouteName;
}

void T_NAV_GROUP_vUpdateGroupNameCounter(void) { s_vStore(FCID("SGID"), s_s32Clamp(s_s32GroupCounter()) + 1); }

S32 T_NAV_GROUP_s32OldWaypointCount2Name(void) { return s_s32OldWaypointCount2Name; }
S32 T_NAV_GROUP_s32OldGroupCount2Name(void) { return s_s32OldGroupCount2Name; }
void T_NAV_GROUP_vGiveBackWaypointName(void) { s_vStore(FCID("SWID"), s_s32OldWaypointCount2Name); }
void T_NAV_GROUP_vGiveBackGroupName(void) { s_vStore(FCID("SGID"), s_s32OldGroupCount2Name); }
