// The navigation data store: tables, lock, start-up load, waypoints, routes and saved tracks.
#include "nav/store/t_nav_twr.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "board/devices/model.h"
#include "board/util/u_crc16.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "engine/nv/nv_math.h"
#include "board/util/u_convert.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_data_fix.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_group_index.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr_bulk.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_cursor.h"
#include "gfx/text/u_wstring.h"

namespace {

// Searches for a waypoint's slot start or end here, while the room check for groups runs one slot
// further, to 2999.
constexpr S32 s_s32LastWaypointSlot = 2998;
// When the list of replaced route points is full, T_NAV_bProcessRouteWaypoints drops further
// entries without a report.
constexpr U32 s_u32DeletionListSize = 500;

// Bank 0 holds the unit's own waypoints and groups and is the one loaded from flash; banks 1 to 3
// hold waypoints received over the network. An index is the slot plus the bank shifted left by 12,
// so slot 5 of bank 2 is 0x2005.
WAYPOINT s_Waypoint[NAV_WAYPOINT_BANKS][NAV_WAYPOINT_SLOTS];
// One past the highest slot in use, so 0 means an empty bank. Deletions can leave it too high;
// T_NAV_TWR_vHashWaypoints sets it exactly.
S32 s_nMaxUsedWaypointIndex[NAV_WAYPOINT_BANKS];
ROUTE s_Route[NAV_MAX_ROUTES];
// A copy of each route as last loaded or saved. Code that changes and saves a route has to refresh
// its copy here too.
ROUTE s_RouteBackup[NAV_MAX_ROUTES];
TRACK_HEADER s_TrackHeader[NAV_MAX_TRACKS];
ROVELO s_Rovelo[NAV_MAX_ROVELOS];
S32 s_nMaxUsedRoveloIndex = 0;
S16 s_nRovelosUsed = 0;

// Bounds of the two halves of bank 0: shared items grow upward from the bottom, not-shared ones
// downward from the top. -1 here means no shared item, 2999 in the next field means no not-shared
// item, and the separator lies midway between the two.
S32 s_nMaxShareWaypointIndex = -1;
S32 s_nMinLockWaypointIndex = 2999;
S32 s_nSeperateWaypointIndex = -1;
BOOLEAN s_bDisableShareLockSeperator = FALSE;
// A CRC of each bank 0 waypoint, 0 for free slots and group slots. Code that changes a waypoint in
// place has to renew its entry, or a comparison by hash works on old content.
U16 s_WaypointHashTable[NAV_WAYPOINT_SLOTS];
// While this is set, adds and deletes skip their own duplicate and declutter work;
// T_NAV_TWR_vSetMultiWaypointFlag makes it up in one pass when the flag is cleared.
BOOLEAN s_bMultiWaypointAddDelete = FALSE;
S32 s_bTemporarilyDisableScanForDuplicates = 0;
S32 s_bTemporarilyDisableDeclutterScan = 0;
S32 s_bTemporarilyEnableCLWCUpdateForAllModels = 0;
BOOLEAN s_bIsFlashHashCorrect = FALSE;

// Route bounds of the same kind as the waypoint ones: -1 means no shared route yet, NAV_MAX_ROUTES
// no not-shared one.
S16 s_nMaxShareRouteIndex = -1;
S16 s_nMinLockRouteIndex = NAV_MAX_ROUTES;
S16 s_nSeperateRouteIndex = -1;
S16 s_nRoutesUsed = 0;
// Waypoints that a route gave up for copies with its own sharing, kept here so that a caller can
// consider deleting them. The first s_nCheckWptDelCount entries are valid.
U16 s_nCheckWptDelete[s_u32DeletionListSize];
U32 s_nCheckWptDelCount = 0;
// Compactions that moved waypoints between the halves.
std::atomic<U32> s_u32Compactions{0};

// The functions of this file write the waypoint tables directly: a lock taken here is taken for
// a change the group-content index does not see slot by slot, so it drops its answers (within
// the store's own reading walks, nothing is written here).
void s_lock(void) {
  // The store takes this lock again while already holding it (an add can start a recount, which
  // locks too), so each take needs its own s_unlock on every way out.
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_GROUP_INDEX_vHandedOut();
}
// For work that writes no waypoint or group slot, or names each slot it writes.
void s_lockTables(void) { L_MUTEX_LockWait(RES_NAV_DATA); }
void s_unlock(void) { L_MUTEX_Unlock(RES_NAV_DATA); }

// ---- Names

// The language, or the one held for a walk over many slots by this thread (T_NAV_TWR_LANGUAGE_HOLD).
thread_local int s_nHeldLanguage = -1;
int s_nLanguage(void) { return s_nHeldLanguage >= 0 ? s_nHeldLanguage : nCurrentLanguage(); }
// Languages from Japanese up to 26 keep names as two-byte characters, high byte first; the others
// use one byte per character.
bool s_bWide(void) {
  int language = s_nLanguage();
  return language >= static_cast<int>(LANGUAGE_JAPANESE) && language <= 26;
}

U16 s_u16Unit(const char* p) { return static_cast<U16>((static_cast<U8>(p[0]) << 8) | static_cast<U8>(p[1])); }

// Tells from the first two bytes whether a name is already in the 16-bit form. "WP" in 8 bits
// reads as 0x5750 and is narrow, while a 16-bit "W" reads as 0x0057 and is wide. Two zero bytes
// also count as wide, so an empty name is left alone.
bool s_bLooksWide(const char* p) {
  const U16 u = s_u16Unit(p);
  return u <= 0x7F || u >= 0xFF00 || (u >= 0x30A0 && u <= 0x30FF) || (u >= 0xFDD0 && u <= 0xFDFF);
}

bool s_bNameEmpty(const char* name) { return s_bWide() ? (name[0] == 0 && name[1] == 0) : name[0] == 0; }

// Copies a name of a field of srcBytes into dest (at most limit bytes), 8-bit or 16-bit as the
// language asks, stopping after the terminator; never reads past the field.
void s_vCopyName(char* dest, U32 limit, const char* src, U32 srcBytes) {
  // A name that fills the limit gets no terminator here, so callers clear the buffer first or set
  // its last byte themselves.
  U32 n = std::min(limit, srcBytes);
  if (s_bWide()) {
    U32 i = 0;
    for (; i + 1 < n; i += 2) {
      dest[i] = src[i];
      dest[i + 1] = src[i + 1];
      if (src[i] == 0 && src[i + 1] == 0) return;
    }
    // With an odd limit one byte is left over after the pairs; it is copied alone so that nothing
    // beyond the limit is touched.
    if (i < n) dest[i] = src[i];
  } else {
    for (U32 i = 0; i < n; i++) {
      dest[i] = src[i];
      if (src[i] == 0) return;
    }
  }
}

// Widens an 8-bit name in a buffer of size bytes into the 16-bit form, in the 16-bit languages.
void s_vWidenInPlace(char* name, U32 size) {
  // A name already wide is left as it is, so this may run on the same name again and again, as the
  // getters do on each read.
  if (!s_bWide() || size < 2 || s_bLooksWide(name)) return;
  T_NAV_GROUP_INDEX_vForget();  // a name in the tables changes under the group-content index
  std::vector<char> wide(size, 0);
  U32 chars = static_cast<U32>(strnlen(name, size));
  // Room for a two-byte terminator is kept: a 12-byte field takes (12 - 2) / 2 = 5 characters, and
  // a longer name is cut.
  chars = std::min(chars, (size - 2) / 2);
  for (U32 i = 0; i < chars; i++) {
    wide[2 * i] = 0;
    wide[2 * i + 1] = name[i];
  }
  // The whole field is written back, so bytes of the old 8-bit name cannot remain behind the new
  // terminator.
  std::memcpy(name, wide.data(), size);
}

// Relies on the numeric order of the kind constants: a new kind placed between these two would be
// treated as a waypoint throughout the store.
bool s_bWaypointKind(U8 kind) { return kind >= NAV_KIND_SAVED && kind <= NAV_KIND_MOB; }
// The waypoint kinds that are written to flash when added; a temporary waypoint lives in the table
// alone and is gone after a restart.
bool s_bFlashKind(U8 kind) { return kind == NAV_KIND_SAVED || kind == NAV_KIND_MOB; }
bool s_bGroupKind(U8 kind) { return kind == NAV_KIND_GROUP_HEADER || kind == NAV_KIND_GROUP_BODY; }

// Turns an index into its slot, or null for NAV_NO_INDEX, a slot past the table or an index with
// either of its top two bits set. The slot may be free, so callers still test u8Status, and no
// lock is taken here.
WAYPOINT* s_pSlot(U32 index) {
  if (index == NAV_NO_INDEX) return nullptr;
  U32 slot = NAV_u32Slot(index);
  if (slot >= NAV_WAYPOINT_SLOTS || (index & 0xC000) != 0) return nullptr;
  return &s_Waypoint[NAV_u32Bank(index)][slot];
}

void s_vRaiseMark(U32 bank, U32 slot) {
  if (s_nMaxUsedWaypointIndex[bank] < static_cast<S32>(slot) + 1) s_nMaxUsedWaypointIndex[bank] = static_cast<S32>(slot) + 1;
}

// Packs the four characters with the first in the lowest byte, for item names that are put
// together at run time.
FOURCHARID s_id(const char* id) {
  return static_cast<FOURCHARID>(static_cast<U8>(id[0])) | static_cast<FOURCHARID>(static_cast<U8>(id[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(id[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(id[3])) << 24;
}

U32 s_u32Fetch(const char* id, U32 absent, bool* pbPresent = nullptr) {
  U32 value = absent;
  bool present = H_DATABASE_bFetchU32(s_id(id), &value, nullptr, nullptr);
  // Set again after a failed fetch, so that the result does not depend on what the fetch may have
  // left in value.
  if (!present) value = absent;
  if (pbPresent != nullptr) *pbPresent = present;
  return value;
}

// Gives 0 both when the item is missing and when it is marked not valid; s_u32CreationDate builds
// on that single meaning.
U32 s_u32Now(void) {
  U32 now = 0;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &now, &valid, nullptr) || !valid) return 0;
  return now;
}

// The date a new record is made with: the clock, or, while the clock is not valid (no GPS time
// yet), the first second the date form can hold. A record dated 0 counts as not whole: the group
// tree blanks its links and the collection deletes it at the next start, so a waypoint marked
// before the first fix would be lost after being acknowledged.
// Dates are seconds since 1970 (item "IDTM"); 0 means "not set".
constexpr U32 NAV_FIRST_VALID_DATE = 1;

U32 s_u32CreationDate(void) {
  const U32 now = s_u32Now();
  return now != 0 ? now : NAV_FIRST_VALID_DATE;
}

// The cheap update after one waypoint was added: its own duplicate flag and its own declutter
// entry, instead of a pass over the store.
void s_vRefreshForAdd(U32 index) {
  if (s_bMultiWaypointAddDelete) return;
  T_NAV_TWR_vSetDuplicateFlag(index, 0);
  T_NAV_TWR_vDeclutterWaypointsAdd(index);
}

// The full passes, needed when a waypoint went away or was overwritten, since others may have been
// duplicates of it or hidden by it. The start-up load and the compaction hold both off with the
// two switches.
void s_vFullRescans(void) {
  if (s_bTemporarilyDisableScanForDuplicates != 1) T_NAV_TWR_vScanForDuplicates();
  if (s_bTemporarilyDisableDeclutterScan == 0) T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
}

// Korean and Chinese names carry the marker 0xFDFF in front; at most 4 characters follow it.
void s_vMarkName(char* name) {
  const int language = s_nLanguage();
  if (language < static_cast<int>(LANGUAGE_KOREAN) || language > static_cast<int>(LANGUAGE_TRADITIONAL_CHINESE)) return;
  U16 first = s_u16Unit(name);
  // A first character from 0xFDD0 to 0xFDFF is taken as a marker already there, so a copied or
  // moved name does not get a second one.
  if (first >= 0xFDD0 && first <= 0xFDFF) return;
  // Two bytes of marker, four characters of two bytes and two zero bytes make 12; the copy back
  // writes all 12, so the name field must be at least that long.
  char moved[12] = {};
  moved[0] = static_cast<char>(0xFD);
  moved[1] = static_cast<char>(0xFF);
  for (int i = 0; i < 4; i++) {
    if (name[2 * i] == 0 && name[2 * i + 1] == 0) break;
    moved[2 + 2 * i] = name[2 * i];
    moved[3 + 2 * i] = name[2 * i + 1];
  }
  std::memcpy(name, moved, sizeof moved);
}

// Gives a new waypoint the next default name when it came without one, and otherwise brings the
// given name into the form the language needs. It works on the slot, so the caller's record keeps
// its own name.
void s_vNameNewWaypoint(WAYPOINT* pSlot) {
  if (s_bNameEmpty(pSlot->sName)) {
    const char* name = s_bWide() ? T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE() : T_NAV_GROUP_pGetDefaultWaypointName();
    if (name != nullptr) {
      std::memset(pSlot->sName, 0, sizeof pSlot->sName);
      if (s_bWide()) {
        // The count stops two bytes before the end of the field. In 12 bytes n reaches at most 10,
        // and the field cleared above supplies the terminator.
        U32 n = 0;
        while (n + 3 < sizeof pSlot->sName && (name[n] != 0 || name[n + 1] != 0)) n += 2;
        std::memcpy(pSlot->sName, name, n);
      } else {
        std::snprintf(pSlot->sName, sizeof pSlot->sName, "%s", name);
      }
    }
    return;
  }
  if (s_nLanguage() == static_cast<int>(LANGUAGE_JAPANESE)) s_vWidenInPlace(pSlot->sName, sizeof pSlot->sName);
  s_vMarkName(pSlot->sName);
}

// A slot counts as free when both values are 0, so a route without points but with a date still
// occupies its slot.
bool s_bRouteFree(const ROUTE& r) { return r.nCount == 0 && r.u32DateTime == 0; }
// Limits the walk to the array even if a record carries a larger count.
U32 s_u32RoutePoints(const ROUTE& r) { return std::min<U32>(r.nCount, NAV_MAX_ROUTE_POINTS); }

// The points a route held that pNew (null: none) no longer holds are links gone.
void s_vNamePointsGone(const ROUTE& old, const ROUTE* pNew) {
  // Compares by index, not by place: from 4, 7, 9 to 9, 4 nothing is reported, while from 4, 7, 9
  // to 4, 9 waypoint 7 is. A point the old route held twice is reported twice.
  for (U32 i = 0; i < s_u32RoutePoints(old); i++) {
    const U16 point = old.anWaypoint[i];
    bool kept = false;
    for (U32 k = 0; pNew != nullptr && k < s_u32RoutePoints(*pNew) && !kept; k++) kept = pNew->anWaypoint[k] == point;
    if (!kept) T_NAV_GROUP_DATA_vLinkGone(point);
  }
}

void s_vStoreRoute(U32 route, const ROUTE* pRoute, BOOLEAN bForce) {
  const T_NAV_NVRAM_CHANGE change;  // the route and the points it alone held, as one step
  // The count goes up when a free slot becomes used; storing over an existing route leaves it
  // unchanged.
  if (s_bRouteFree(s_Route[route]) && !s_bRouteFree(*pRoute)) s_nRoutesUsed++;
  // Kept before the slot is overwritten, because the points that lost their link are found by
  // comparing the old route with the new one.
  const ROUTE old = s_Route[route];
  s_Route[route] = *pRoute;
  if (pRoute->nCount != 0 || pRoute->u32DateTime != 0) {
    T_NAV_NVRAM_vSaveRoute(&s_Route[route], static_cast<U16>(route), bForce);
    s_RouteBackup[route] = s_Route[route];
  }
  s_vNamePointsGone(old, &s_Route[route]);
}

// ---- Per-track settings
FOURCHARID s_trackItem(const char* prefix, U32 track) {
  // Eight tracks share one item, four bits each, and the last character numbers the item. Track 13
  // gives 13 / 8 + 1 = 2, so its style is in "SNS2", at nibble 13 % 8 = 5, which is bits 20 to 23.
  const char key[4] = {prefix[0], prefix[1], prefix[2], static_cast<char>('0' + track / 8 + 1)};
  return s_id(key);
}

// One bit per track in two items: track 5 is bit 5 of "SNTV", track 40 is bit 40 - 32 = 8 of
// "SNV2".
FOURCHARID s_visibilityItem(U32 track) { return track < 32 ? FCID("SNTV") : FCID("SNV2"); }
U32 s_u32VisibilityBit(U32 track) { return 1u << (track < 32 ? track : track - 32); }

// The absent value is returned as given and may lie outside 0 to 15, which lets a caller tell "no
// item" from a stored nibble.
U32 s_u32Nibble(FOURCHARID id, U32 track, U32 absent) {
  U32 value = 0;
  if (!H_DATABASE_bFetchU32(id, &value, nullptr, nullptr)) return absent;
  return (value >> (4 * (track % 8))) & 0xF;
}

// Reads the item, replaces one nibble and writes it back, so the seven other tracks in the same
// item keep theirs. A missing item starts from 0. Callers that may run at the same time need a
// common lock around it.
void s_vSetNibble(FOURCHARID id, U32 track, U32 nibble) {
  U32 value = 0;
  if (!H_DATABASE_bFetchU32(id, &value, nullptr, nullptr)) value = 0;
  U32 shift = 4 * (track % 8);
  value = (value & ~(0xFu << shift)) | ((nibble & 0xF) << shift);
  H_DATABASE_bUpdateValueU32(id, value, P_NORMAL);
}

}  // namespace

// ---------------------------------------------------------------- tables
BOOLEAN T_NAV_TWR_bIsLocalWaypoint(U32 u32Index) { return (u32Index & 0x3000) == 0; }
// The bank number is masked to 0 to 3, so a wrong number reads another bank instead of memory
// beyond the array.
int T_NAV_TWR_nGetMaxUsedWaypointIndex(int nBank) { return s_nMaxUsedWaypointIndex[nBank & 3]; }
U16 T_NAV_TWR_u16GetMaxUsedWaypoint(void) {
  return s_nMaxUsedWaypointIndex[0] < 1 ? 0 : static_cast<U16>(s_nMaxUsedWaypointIndex[0]);
}

int T_NAV_TWR_nGetWaypointCount(void) {
  s_lock();
  int count = 0;
  // Saved and MOB waypoints of all banks are counted, network ones included; temporary ones are
  // not.
  for (U32 b = 0; b < NAV_WAYPOINT_BANKS; b++)
    for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) count += s_bFlashKind(s_Waypoint[b][s].u8Status) ? 1 : 0;
  s_unlock();
  return count;
}

int T_NAV_TWR_nGetGroupVisibleCount(void) {
  s_lock();
  int count = 0;
  // One header stands for one group, so this is the number of groups, while
  // T_NAV_TWR_nGetGroupTotalCount counts the slots that headers and bodies take up together.
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) count += s_Waypoint[0][s].u8Status == NAV_KIND_GROUP_HEADER ? 1 : 0;
  s_unlock();
  return count;
}

int T_NAV_TWR_nGetGroupTotalCount(void) {
  s_lock();
  int count = 0;
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) count += s_bGroupKind(s_Waypoint[0][s].u8Status) ? 1 : 0;
  s_unlock();
  return count;
}

// A null pointer skips that value. The bounds are read without the lock, so a caller that wants
// three values that belong together holds it.
void T_NAV_TWR_vGetSeparators(S32* pnMaxShare, S32* pnMinLock, S32* pnSeparate) {
  if (pnMaxShare != nullptr) *pnMaxShare = s_nMaxShareWaypointIndex;
  if (pnMinLock != nullptr) *pnMinLock = s_nMinLockWaypointIndex;
  if (pnSeparate != nullptr) *pnSeparate = s_nSeperateWaypointIndex;
}

BOOLEAN T_NAV_TWR_bDisableShareLockSeperator(BOOLEAN bDisable) {
  s_bDisableShareLockSeperator = bDisable;
  return TRUE;
}
const T_NAV_TWR_STATE* T_NAV_TWR_pState(void) {
  // Mostly pointers to the live variables, not copies, so code using this struct sees later
  // changes and its own writes take effect in the store. Such code needs the same lock as the
  // functions here.
  static const T_NAV_TWR_STATE state = {s_RouteBackup,
                                        &s_nRoutesUsed,
                                        &s_nRovelosUsed,
                                        &s_bMultiWaypointAddDelete,
                                        &s_bTemporarilyDisableScanForDuplicates,
                                        &s_bTemporarilyDisableDeclutterScan,
                                        s_nMaxUsedWaypointIndex,
                                        s_WaypointHashTable,
                                        &s_nMaxUsedRoveloIndex};
  return &state;
}
BOOLEAN T_NAV_TWR_bIsSeparatorDisabled(void) { return s_bDisableShareLockSeperator; }
WAYPOINT* T_NAV_TWR_pBank0(void) {
  // The caller can write through the pointer without the group-content index noticing, so the
  // index is told before the table is given out.
  T_NAV_GROUP_INDEX_vHandedOut();
  return s_Waypoint[0];
}
WAYPOINT* T_NAV_TWR_pBank(U32 u32Bank) {
  T_NAV_GROUP_INDEX_vHandedOut();
  return s_Waypoint[u32Bank & 3];
}
// A slot out of range gives slot 0 instead of null, so a caller must check the range itself if it
// matters. The slot is const, so the index need not be told.
const WAYPOINT* T_NAV_TWR_pcSlot(U32 u32Bank, U32 u32Slot) {
  return &s_Waypoint[u32Bank & 3][u32Slot < NAV_WAYPOINT_SLOTS ? u32Slot : 0];
}
BOOLEAN T_NAV_TWR_bWideNames(void) { return s_bWide() ? TRUE : FALSE; }
void T_NAV_TWR_vSetSeparators(S32 nMaxShare, S32 nMinLock, S32 nSeparate) {
  s_nMaxShareWaypointIndex = nMaxShare;
  s_nMinLockWaypointIndex = nMinLock;
  s_nSeperateWaypointIndex = nSeparate;
}
void T_NAV_TWR_vSetMaxUsedWaypointIndex(int nBank, S32 nMark) { s_nMaxUsedWaypointIndex[nBank & 3] = nMark; }

ROVELO* T_NAV_TWR_pRoveloSlot(U32 u32Index) { return u32Index < NAV_MAX_ROVELOS ? &s_Rovelo[u32Index] : nullptr; }

// Loads everything from flash at start-up. The order matters: tables cleared, folders made,
// records read, flagged waypoints rewritten, then counts, hashes and finally the group tree, which
// works on the loaded slots. The lock is held throughout, so no other task that takes it sees a
// half-loaded store.
void T_NAV_vInitTracksWaypointsRoutes(void) {
  s_lock();
  // Both full passes stay off until the groups are ready; otherwise a deletion made during the
  // load would walk the whole store.
  s_bTemporarilyDisableDeclutterScan = 1;
  s_bTemporarilyDisableScanForDuplicates = 1;
  for (TRACK_HEADER& h : s_TrackHeader) U_NAV_vClearTrack(&h);
  std::memset(s_Waypoint, 0, sizeof s_Waypoint);
  std::memset(s_WaypointHashTable, 0, sizeof s_WaypointHashTable);
  for (S32& mark : s_nMaxUsedWaypointIndex) mark = 0;
  // Count and date alone decide that a route slot is free; the rest of a slot left empty is zeroed
  // after the scan.
  for (ROUTE& r : s_Route) {
    r.nCount = 0;
    r.u32DateTime = 0;
  }
  for (ROVELO& r : s_Rovelo) r.tHeader.nCount = 0;
  s_nMaxUsedRoveloIndex = 0;

  T_NAV_NVRAM_vInit();
  T_NAV_NVRAM_vScan(s_TrackHeader, s_Waypoint[0], &s_nMaxUsedWaypointIndex[0], s_Route);
  T_NAV_DATA_vRewriteFlaggedWaypoints(s_Waypoint[0]);
  T_NAV_GROUP_INDEX_vForget();  // every slot loaded afresh

  s_nRoutesUsed = 0;
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    // Clears what remains in an empty slot, so that its backup and the slot itself are equal byte
    // for byte.
    if (s_Route[i].nCount == 0 && s_Route[i].u32DateTime == 0) std::memset(&s_Route[i], 0, sizeof(ROUTE));
    else s_nRoutesUsed++;
    s_RouteBackup[i] = s_Route[i];
  }
  // The bounds start as "none"; they are not derived from the loaded routes here.
  s_nMaxShareRouteIndex = -1;
  s_nMinLockRouteIndex = NAV_MAX_ROUTES;
  s_nSeperateRouteIndex = -1;

  log_me("%s", std::string(79, '+').c_str());
  T_NAV_NVRAM_vScanRovelo(s_Rovelo, &s_nMaxUsedRoveloIndex);
  s_nRovelosUsed = 0;
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) {
    ROVELO& r = s_Rovelo[i];
    if (r.tHeader.nCount == 0) continue;
    s_nRovelosUsed++;
    log_me("recorded track %u: %u points", i, r.tHeader.nCount);
    // A name of 12 or more characters is cut to 11, and its UID is cleared with it so that the
    // next test makes a new one and saves the shortened record.
    if (strnlen(r.tHeader.sName, sizeof r.tHeader.sName) >= 12) {
      r.tHeader.sName[11] = 0;
      r.tHeader.u64UID = 0;
    }
    // Bits 44 to 47 of the UID must hold 6. A record without a UID or with another value there
    // gets a new one and is rewritten at once, so the next start finds it in order and does not
    // write again.
    if (r.tHeader.u64UID == 0 || ((r.tHeader.u64UID >> 44) & 0xF) != 6) {
      NAV_SEAM(U_VECTRO_COMMON_vGenerateRoveloUID)(&r);
      T_NAV_NVRAM_vSaveRovelo(&r, static_cast<U16>(i), FALSE);
    }
  }
  log_me("recorded tracks: %d", s_nRovelosUsed);
  log_me("%s", std::string(79, '+').c_str());

  bool present = false;
  S32 swid = static_cast<S32>(s_u32Fetch("SWID", 0, &present));
  // The counter begins from the stored "SWID", so names in the table can raise it but not lower
  // it; the cap of 99999 can. The item is written just when it is missing or differs, which spares
  // a write at most starts.
  S32 counter = std::min<S32>(T_NAV_s32GetMaxWayPointCounter(), 99999);
  if (!present || counter != swid) {
    H_DATABASE_bUpdateEverythingS32(FCID("SWID"), counter, P_NORMAL, D_UNKNOWN, nullptr, 0xFFFFFFFF);
  }
  // Runs after the load has settled, and also sets the high mark of bank 0 anew from the slots
  // really in use.
  T_NAV_TWR_vHashWaypoints();
  // The group tree finds or builds its root and recounts the halves.
  T_NAV_GROUP_DATA_vInitGroups();
  s_bTemporarilyDisableDeclutterScan = 0;
  s_bTemporarilyDisableScanForDuplicates = 0;
  s_unlock();
}

// ---------------------------------------------------------------- waypoints
// The last waypoint made is published once its record is on the flash.
namespace {
void s_vPublishLastWaypoint(U32 u32Slot) { H_DATABASE_bUpdateValueU32(FCID("CLWC"), u32Slot, P_NORMAL); }
}  // namespace

// Puts a copy of the waypoint into a free slot of bank 0 and returns the slot, or NAV_NO_INDEX for
// null, for a kind that is no waypoint and for a full half. Name and date are completed first,
// since the file, the hash and the network all take the finished record.
U16 T_NAV_u16WaypointAdd(WAYPOINT* pWaypoint, BOOLEAN bImport, BOOLEAN bFromGateway) {
  (void)bFromGateway;
  if (pWaypoint == nullptr || !s_bWaypointKind(pWaypoint->u8Status)) return NAV_NO_INDEX;
  // Other waypoints stay 6 slots away from the separator on either side, while a MOB waypoint may
  // go right up to it, so one can still be stored when its half is closed to the rest.
  const S32 r = pWaypoint->u8Status == NAV_KIND_MOB ? 0 : 6;
  s_lockTables();  // its one slot written is named to the group-content index
  // The halves around the separator meet: no room on this waypoint's side.
  auto bHalvesMeet = [&]() {
    // With the separator at 1499 and a margin of 6, an add is refused once the highest shared item
    // reaches 1493 or the lowest not-shared one 1505. Either side being too close refuses both
    // kinds. A separator or lower bound of 0 switches the test off.
    const S32 sep = s_nSeperateWaypointIndex;
    return sep != 0 && s_nMinLockWaypointIndex != 0 &&
           (s_nMaxShareWaypointIndex >= sep - r || s_nMinLockWaypointIndex <= sep + r);
  };
  // The first free slot of the waypoint's half by the bounds as they stand.
  auto s32FindSlot = [&]() -> S32 {
    const S32 sep = s_nSeperateWaypointIndex;
    if (pWaypoint->bWpNotShared) {
      // With the separator at 1499 and a margin of 6, the lowest slot tried is 1506; with the
      // separator off it is 1, leaving slot 0 to others.
      const S32 lowest = s_bDisableShareLockSeperator ? 1 : sep + r + 1;
      for (S32 s = s_s32LastWaypointSlot; s >= std::max<S32>(lowest, 0); s--) {
        if (s_Waypoint[0][s].u8Status == NAV_KIND_FREE) return s;
      }
      return -1;
    }
    // With the separator off, every slot 0-2998 is a candidate (slot 0 included).
    const S32 limit = s_bDisableShareLockSeperator ? s_s32LastWaypointSlot + 1 : std::min(sep - r, s_s32LastWaypointSlot + 1);
    for (S32 s = 0; s < limit; s++) {
      if (s_Waypoint[0][s].u8Status == NAV_KIND_FREE) return s;
    }
    return -1;
  };
  bool bRefused = false;
  if (!s_bDisableShareLockSeperator) {
    // A bound lying exactly on the edge of the margin starts a compaction before the refusal is
    // decided, because moving items apart may make room.
    if (s_nSeperateWaypointIndex - r == s_nMaxShareWaypointIndex ||
        s_nSeperateWaypointIndex + r == s_nMinLockWaypointIndex) {
      T_NAV_TWR_vStatisticWaypointStore(FALSE);
    }
    bRefused = bHalvesMeet();
  }
  S32 slot = bRefused ? -1 : s32FindSlot();
  if (slot < 0 && !s_bDisableShareLockSeperator) {
    // Adds do not move the bounds, so one half can look full while the store has room beyond
    // its separator (1,492 shared waypoints on a fresh store, until a restart recounted them):
    // the bounds are counted again, nothing moved, and the search made once more; with still no
    // room the bounds are put back as they were.
    S32 nMaxShare = 0, nMinLock = 0, nSeparate = 0;
    T_NAV_TWR_vGetSeparators(&nMaxShare, &nMinLock, &nSeparate);
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    // The bounds just counted are tested again, since the recount may have confirmed that the
    // halves do meet.
    if (!bHalvesMeet()) slot = s32FindSlot();
    if (slot < 0) T_NAV_TWR_vSetSeparators(nMaxShare, nMinLock, nSeparate);
  }
  if (slot < 0) {
    s_unlock();
    return NAV_NO_INDEX;
  }
  WAYPOINT& w = s_Waypoint[0][slot];
  // The slot receives a copy, so the name and date filled in below do not appear in the caller's
  // record.
  w = *pWaypoint;
  // An imported waypoint keeps its name exactly as given, even an empty one.
  if (!bImport) s_vNameNewWaypoint(&w);
  if (w.u32DateTime == 0) w.u32DateTime = s_u32CreationDate();
  s_vRaiseMark(0, static_cast<U32>(slot));
  if (s_bFlashKind(w.u8Status)) {
    T_NAV_NVRAM_vSaveWaypoint(&w, static_cast<U16>(slot), FALSE);
    // The slot number is published after the record is on flash; inside a larger change that is
    // after the outermost end.
    if (s_bTemporarilyEnableCLWCUpdateForAllModels) T_NAV_NVRAM_vWhenSaved(s_vPublishLastWaypoint, static_cast<U32>(slot));
  }
  // Taken after name and date are final: both are part of the hashed bytes, and an earlier hash
  // would not match the saved record.
  s_WaypointHashTable[slot] = T_NAV_TWR_u16HashWaypoint(&w);
  T_NAV_GROUP_INDEX_vSlotChanged(0, static_cast<U32>(slot));
  T_NAV_NETWORK_vAddWaypoint(static_cast<U32>(slot), 1, &w);
  s_vRefreshForAdd(static_cast<U32>(slot));
  s_unlock();
  return static_cast<U16>(slot);
}

U16 T_NAV_nAddWaypoint(WAYPOINT* pWaypoint, BOOLEAN bImport) { return T_NAV_u16WaypointAdd(pWaypoint, bImport, FALSE); }

U16 T_NAV_u16SaveWaypointFromVectro(WAYPOINT* pWaypoint) {
  const U16 slot = T_NAV_u16WaypointAdd(pWaypoint, FALSE, FALSE);
  // The slot is tested first, which also covers a null pWaypoint: the add then returned
  // NAV_NO_INDEX and the record is not read. A temporary waypoint is left without highlight and
  // group link.
  if (slot != NAV_NO_INDEX && pWaypoint->u8Status != NAV_KIND_TEMPORARY) {
    T_NAV_GROUP_vSetWaypointVisible(slot);
    T_NAV_GROUP_vSetCurrentHighlight(slot);
    // The link gives the waypoint a place in the default group; without one, the collector would
    // find it unreferenced and delete it.
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), slot);
  }
  return slot;
}

namespace {
// Finds or makes a bank 0 counterpart for a waypoint of another bank. A local index comes back
// unchanged, and an equal waypoint already in the store is reused instead of stored twice.
// NAV_NO_INDEX means a bad index, a slot without a waypoint or no room.
U16 s_u16Localise(U16 u16Index, bool bTemporary) {
  if (T_NAV_TWR_bIsLocalWaypoint(u16Index)) return u16Index;
  WAYPOINT* pPeer = s_pSlot(u16Index);
  if (pPeer == nullptr || !s_bWaypointKind(pPeer->u8Status)) return NAV_NO_INDEX;
  // Held over the search and the add together, so that two tasks asking for the same waypoint
  // cannot both miss it and store it twice.
  s_lock();
  U16 found = T_NAV_GROUP_u16FindWaypoint(u16Index);
  if (found == NAV_NO_INDEX) {
    // The kind is changed on a copy; the network slot keeps its own.
    WAYPOINT copy = *pPeer;
    if (bTemporary) copy.u8Status = NAV_KIND_TEMPORARY;
    found = T_NAV_u16WaypointAdd(&copy, TRUE, FALSE);
  }
  s_unlock();
  return found;
}
}  // namespace

// Keeps the kind, so a saved network waypoint also gets a file here, while the next function makes
// a temporary one that is not written to flash.
U16 T_NAV_TWR_u16CopyLocal(U16 u16Index) { return s_u16Localise(u16Index, false); }
U16 T_NAV_TWR_u16MakeLocal(U16 u16Index) { return s_u16Localise(u16Index, true); }

// Writes a waypoint into a given slot of bank 0, whatever the slot held before. Null, an index of
// another bank and a slot past the table are ignored without a report.
void T_NAV_vSaveWaypoint(U32 u32Index, WAYPOINT* pWaypoint, BOOLEAN bOverridePointOfSale, BOOLEAN bFromGateway) {
  (void)bFromGateway;
  if (pWaypoint == nullptr || u32Index == NAV_NO_INDEX || !T_NAV_TWR_bIsLocalWaypoint(u32Index)) return;
  const U32 slot = NAV_u32Slot(u32Index);
  if (slot >= NAV_WAYPOINT_SLOTS || (u32Index & 0xC000) != 0) return;
  s_lock();
  WAYPOINT& w = s_Waypoint[0][slot];
  w = *pWaypoint;
  // Any kind but MOB becomes saved, which is how a temporary waypoint stored through here turns
  // into a lasting one.
  if (w.u8Status != NAV_KIND_MOB) w.u8Status = NAV_KIND_SAVED;
  s_vRaiseMark(0, slot);
  T_NAV_NVRAM_vSaveWaypoint(&w, static_cast<U16>(slot), bOverridePointOfSale);
  T_NAV_NETWORK_vEditWaypoint(slot, 1, &w, 0);
  s_WaypointHashTable[slot] = T_NAV_TWR_u16HashWaypoint(&w);
  s_unlock();
}

void T_NAV_vMakeWaypointPermanent(U32 u32Index) {
  WAYPOINT* pSlot = s_pSlot(u32Index);
  if (pSlot == nullptr || !T_NAV_TWR_bIsLocalWaypoint(u32Index)) return;
  s_lock();
  // Looked at under the lock. A waypoint that is already saved is left alone, so a second call
  // writes nothing.
  if (pSlot->u8Status == NAV_KIND_TEMPORARY) {
    const U32 slot = NAV_u32Slot(u32Index);
    pSlot->u8Status = NAV_KIND_SAVED;
    T_NAV_NVRAM_vSaveWaypoint(pSlot, static_cast<U16>(slot), FALSE);
    T_NAV_NETWORK_vEditWaypoint(slot, 1, pSlot, 0);
    s_WaypointHashTable[slot] = T_NAV_TWR_u16HashWaypoint(pSlot);
  }
  s_unlock();
}

// Frees the slot whatever its kind, but returns TRUE just for saved and MOB waypoints; FALSE
// therefore does not mean that nothing was deleted. The lock taken here is released inside
// T_NAV_vProcessWaypointDeletion.
BOOLEAN T_NAV_bDeleteWaypoint(U32 u32Index, BOOLEAN bOverridePointOfSale) {
  WAYPOINT* pSlot = s_pSlot(u32Index);
  if (pSlot == nullptr || pSlot->u8Status == NAV_KIND_FREE) return FALSE;
  s_lock();
  const U32 bank = NAV_u32Bank(u32Index), slot = NAV_u32Slot(u32Index);
  if (s_bFlashKind(pSlot->u8Status)) {
    // Record files and hashes exist for bank 0 alone; for a network waypoint it is enough to free
    // the slot.
    if (bank == 0) {
      s_WaypointHashTable[slot] = 0;
      T_NAV_NVRAM_vDeleteWaypoint(static_cast<U16>(slot), bOverridePointOfSale);
    }
    T_NAV_NETWORK_vDeleteWaypoint(u32Index, 1, static_cast<int>(bank));
    T_NAV_vProcessWaypointDeletion(u32Index, TRUE);
    return TRUE;
  }
  T_NAV_NETWORK_vDeleteWaypoint(u32Index, 1, static_cast<int>(bank));
  T_NAV_vProcessWaypointDeletion(u32Index, TRUE);
  return FALSE;
}

// The part of a deletion common to own and network waypoints: frees the slot and withdraws what
// still points to it. With bUnLock TRUE it releases the lock its caller took, even when the index
// names no slot; with FALSE the caller does that itself.
void T_NAV_vProcessWaypointDeletion(U32 u32Index, BOOLEAN bUnLock) {
  WAYPOINT* pSlot = s_pSlot(u32Index);
  if (pSlot != nullptr) {
    const U32 bank = NAV_u32Bank(u32Index), slot = NAV_u32Slot(u32Index);
    // The kind alone marks the slot free; name and position stay in memory, so code has to test
    // u8Status before using a slot.
    pSlot->u8Status = NAV_KIND_FREE;
    T_NAV_GROUP_INDEX_vSlotChanged(bank, slot);
    // Deleting the highest slot lowers the mark by one. With the mark at 11, deleting slot 10
    // gives 10 even if slot 9 is free too, so the mark is an upper limit and not the exact end.
    if (s_nMaxUsedWaypointIndex[bank] - 1 == static_cast<S32>(slot)) s_nMaxUsedWaypointIndex[bank] = static_cast<S32>(slot);
    // Items that hold a waypoint index would otherwise name a free slot, or later whatever takes
    // it over. A missing item reads as NAV_NO_INDEX, which cannot equal a valid index.
    if (s_u32Fetch("ICWP", NAV_NO_INDEX) == u32Index) T_NAV_vUpdateCursorWaypoint(NAV_NO_INDEX);
    if (s_u32Fetch("CLWC", NAV_NO_INDEX) == u32Index) T_NAV_vUnregister_Last_Waypoint_Menu();
    if (s_u32Fetch("ITWP", NAV_NO_INDEX) == u32Index) {
      T_NAV_vRemoveTargetNow();
    } else if (s_u32Fetch("IGWP", NAV_NO_INDEX) == u32Index) {
      T_NAV_vRemoveGridNow();
    }
    if (!s_bMultiWaypointAddDelete) s_vFullRescans();
  }
  if (bUnLock) s_unlock();
  // A deletion can only take the menu away (with the last waypoint); while it is not there, the
  // walk over every slot that looks for a waypoint is not made (a collection deleting hundreds of
  // items walked the whole store after each).
  if (T_NAV_bCursorToWaypointMenuCreated()) T_NAV_vUpdateCursorToWaypointMenuRegistration();
}

// Removes a temporary waypoint and tells the network; FALSE for a bad index or another kind. The
// whole slot is zeroed, not just its kind.
BOOLEAN T_NAV_bDeleteTemporaryWaypoint(U32 u32Index) {
  WAYPOINT* pSlot = s_pSlot(u32Index);
  if (pSlot == nullptr) return FALSE;
  s_lock();
  if (pSlot->u8Status != NAV_KIND_TEMPORARY) {
    s_unlock();
    return FALSE;
  }
  const U32 bank = NAV_u32Bank(u32Index);
  T_NAV_NETWORK_vDeleteWaypoint(u32Index, 1, static_cast<int>(bank));
  std::memset(pSlot, 0, sizeof *pSlot);
  if (s_bTemporarilyDisableScanForDuplicates != 1) T_NAV_TWR_vScanForDuplicates();
  s_unlock();
  return TRUE;
}

// Like T_NAV_bDeleteTemporaryWaypoint but without telling the network, and with a declutter pass
// in place of the duplicate pass.
BOOLEAN T_NAV_bClearTemporaryWaypoint(U32 u32Index) {
  WAYPOINT* pSlot = s_pSlot(u32Index);
  if (pSlot == nullptr) return FALSE;
  s_lock();
  if (pSlot->u8Status != NAV_KIND_TEMPORARY) {
    s_unlock();
    return FALSE;
  }
  std::memset(pSlot, 0, sizeof *pSlot);
  if (!s_bMultiWaypointAddDelete && s_bTemporarilyDisableDeclutterScan == 0) {
    T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
  }
  s_unlock();
  return TRUE;
}

// Moves a bank 0 waypoint to a free slot of its own half and returns that slot, or NAV_NO_INDEX
// with nothing moved when there is none. References in routes and groups are left to the caller;
// T_NAV_TWR_vStatisticWaypointStore mends them after its moves.
U16 T_NAV_u16MoveWaypoint(int nOldIndex) {
  if (nOldIndex == static_cast<int>(NAV_NO_INDEX) || nOldIndex < 0 || nOldIndex >= static_cast<int>(NAV_WAYPOINT_SLOTS)) {
    return NAV_NO_INDEX;
  }
  WAYPOINT& old = s_Waypoint[0][nOldIndex];
  // Free slots and group bodies are passed over: a body has its links laid over the slot, and
  // widening would overwrite bytes that are no name.
  if (old.u8Status != NAV_KIND_FREE && old.u8Status != NAV_KIND_GROUP_BODY) s_vWidenInPlace(old.sName, sizeof old.sName);
  s_lock();
  S32 target = -1;
  if (old.bWpNotShared) {
    // Searches from the top and stops two above the highest shared item: with that at 10, the last
    // slot tried is 12 and slot 11 stays free between the halves.
    for (S32 s = s_s32LastWaypointSlot; s > s_nMaxShareWaypointIndex + 1 && s >= 0; s--) {
      if (s_Waypoint[0][s].u8Status == NAV_KIND_FREE) {
        target = s;
        break;
      }
    }
  } else {
    // The mirror case: with the lowest not-shared item at 2000, the last slot tried is 1998. Slots
    // 0 and 1 are left out.
    for (S32 s = 2; s < s_nMinLockWaypointIndex - 1 && s <= s_s32LastWaypointSlot; s++) {
      if (s_Waypoint[0][s].u8Status == NAV_KIND_FREE) {
        target = s;
        break;
      }
    }
  }
  if (target < 0) {
    s_unlock();
    return NAV_NO_INDEX;
  }
  WAYPOINT& w = s_Waypoint[0][target];
  w = old;
  if (w.u32DateTime == 0) w.u32DateTime = s_u32CreationDate();
  s_vRaiseMark(0, static_cast<U32>(target));
  if (s_bFlashKind(w.u8Status)) {
    // The new file is saved before the old one is deleted further down; a kill between the two
    // leaves the waypoint twice rather than not at all.
    T_NAV_NVRAM_vSaveWaypoint(&w, static_cast<U16>(target), FALSE);
    if (s_bTemporarilyEnableCLWCUpdateForAllModels) T_NAV_NVRAM_vWhenSaved(s_vPublishLastWaypoint, static_cast<U32>(target));
  }
  T_NAV_TWR_vDeclutterWaypointsAdd(static_cast<U32>(target));
  if (s_bFlashKind(old.u8Status)) T_NAV_NVRAM_vDeleteWaypoint(static_cast<U16>(nOldIndex), FALSE);
  // FALSE because this function still holds the lock and releases it itself.
  if (old.u8Status != NAV_KIND_FREE) T_NAV_vProcessWaypointDeletion(static_cast<U32>(nOldIndex), FALSE);
  s_unlock();
  return static_cast<U16>(target);
}

namespace {
// One item a compaction may move. 0xFFFF as the old index marks an unused entry and so the end of
// a list; 0xFFFF as the new one means the item stayed where it was.
struct MOVE_ENTRY {
  U16 oldIndex;
  U16 newIndex;
};

// Counts the bounds again after moves: the first not-shared and the last shared item among the
// occupied slots, groups included. The separator is left to the caller.
void s_vWalkSeparators(void) {
  s_nMaxShareWaypointIndex = -1;
  s_nMinLockWaypointIndex = -1;
  for (S32 s = 0; s < static_cast<S32>(NAV_WAYPOINT_SLOTS); s++) {
    const WAYPOINT& w = s_Waypoint[0][s];
    if (w.u8Status == NAV_KIND_FREE) continue;
    if (w.bWpNotShared) {
      if (s_nMinLockWaypointIndex == -1) s_nMinLockWaypointIndex = s;
    } else {
      s_nMaxShareWaypointIndex = s;
    }
  }
  if (s_nMinLockWaypointIndex == -1) s_nMinLockWaypointIndex = 2999;
}
}  // namespace

// Read without the lock; the counter is atomic, and a reader can compare two readings to learn
// whether slots have moved in between.
U32 T_NAV_TWR_u32Compactions(void) { return s_u32Compactions.load(std::memory_order_relaxed); }

// Counts the bounds of the two halves and sets the separator midway between them. With FALSE it
// also moves waypoints apart when the halves come close, then mends the routes and group bodies
// that name them. After such a call a slot number held by a caller may belong to another waypoint.
void T_NAV_TWR_vStatisticWaypointStore(BOOLEAN bOnlyStatistic) {
  const T_NAV_GROUP_DATA_REWRITE rewrite;  // moved waypoints keep their places
  s_nMaxShareWaypointIndex = -1;
  s_nSeperateWaypointIndex = -1;
  s_nMinLockWaypointIndex = -1;
  s_lock();
  // One entry more than there are slots, so that the step to the next entry finds 0xFFFF even when
  // each slot held a not-shared item.
  std::vector<MOVE_ENTRY> locked(NAV_WAYPOINT_SLOTS + 1, MOVE_ENTRY{0xFFFF, 0xFFFF});
  MOVE_ENTRY ring[100];
  for (MOVE_ENTRY& e : ring) e = MOVE_ENTRY{0xFFFF, 0xFFFF};
  U32 nLocked = 0, ringNext = 0;
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
    const WAYPOINT& w = s_Waypoint[0][s];
    if (w.u8Status == NAV_KIND_FREE) continue;
    if (w.bWpNotShared) {
      if (s_nMinLockWaypointIndex == -1) s_nMinLockWaypointIndex = static_cast<S32>(s);
    } else {
      s_nMaxShareWaypointIndex = static_cast<S32>(s);
    }
    // Group headers and bodies count for the bounds but are not listed, so the compaction leaves
    // them in their slots.
    if (!bOnlyStatistic && !s_bGroupKind(w.u8Status)) {
      if (w.bWpNotShared) {
        locked[nLocked++] = MOVE_ENTRY{static_cast<U16>(s), 0xFFFF};
      } else {
        // The walk goes upward and new entries replace the oldest, so in the end the ring holds
        // the highest 100 shared waypoints, the ones nearest to the other half.
        ring[ringNext] = MOVE_ENTRY{static_cast<U16>(s), 0xFFFF};
        ringNext = (ringNext + 1) % 100;
      }
    }
  }
  if (s_nMinLockWaypointIndex == -1) s_nMinLockWaypointIndex = 2999;

  if (!bOnlyStatistic) {
    U32 lockedNext = 0, ringTaken = 0;
    // Steps back to the newest entry; adding 99 instead of subtracting 1 keeps the unsigned value
    // from wrapping. With ringNext 3 this gives 2, with 0 it gives 99.
    U32 ringPos = (ringNext + 99) % 100;
    bool moved = false;
    // Every move frees a slot, and a freed slot rescans the whole store (duplicates, declutter):
    // the rescans wait until the moves are done and run once, not once a move.
    const S32 scanWas = s_bTemporarilyDisableScanForDuplicates, declutterWas = s_bTemporarilyDisableDeclutterScan;
    s_bTemporarilyDisableScanForDuplicates = 1;
    s_bTemporarilyDisableDeclutterScan = 1;
    // Runs until at least 10 slots lie between the bounds: with 1000 and 1009 it moves something,
    // with 1000 and 1010 it stops.
    while (s_nMaxShareWaypointIndex + 9 >= s_nMinLockWaypointIndex) {
      if (s_nMaxShareWaypointIndex == -1) break;
      // The list is in ascending order, so the lowest not-shared waypoint, the one closest to the
      // shared half, goes up first.
      MOVE_ENTRY& e = locked[lockedNext];
      if (e.oldIndex == 0xFFFF) break;
      U16 newIndex = T_NAV_u16MoveWaypoint(e.oldIndex);
      if (newIndex != NAV_NO_INDEX) {
        e.newIndex = newIndex;
        moved = true;
        lockedNext++;
        // A provisional bound that takes the next listed waypoint as the lowest. At the end of the
        // list it becomes 0xFFFF, which ends the loop; s_vWalkSeparators puts the true value in
        // afterwards.
        s_nMinLockWaypointIndex = locked[lockedNext].oldIndex;
        continue;
      }
      // No room above the shared items: move the highest shared items down first.
      if (ringTaken >= 100) {
        T_NAV_GROUP_DATA_vDisplayGroupNavDataError("t_nav_twr", 7186);
        break;
      }
      MOVE_ENTRY& r = ring[ringPos];
      if (r.oldIndex == 0xFFFF) {
        T_NAV_GROUP_DATA_vDisplayGroupNavDataError("t_nav_twr", 7194);
        break;
      }
      // Moving a shared item down lowers the upper bound of its half and can open a slot for the
      // not-shared item, which the next round tries again.
      newIndex = T_NAV_u16MoveWaypoint(r.oldIndex);
      if (newIndex == NAV_NO_INDEX) {
        T_NAV_GROUP_DATA_vDisplayGroupNavDataError("t_nav_twr", 7202);
        break;
      }
      r.newIndex = newIndex;
      moved = true;
      ringTaken++;
      ringPos = (ringPos + 99) % 100;
      s_nMaxShareWaypointIndex = ring[ringPos].oldIndex == 0xFFFF ? -1 : ring[ringPos].oldIndex;
    }
    // The former values are put back rather than 0, because the caller may have had the passes
    // switched off itself, as the start-up load does.
    s_bTemporarilyDisableScanForDuplicates = scanWas;
    s_bTemporarilyDisableDeclutterScan = declutterWas;
    if (moved) {
      s_u32Compactions.fetch_add(1, std::memory_order_relaxed);
      // The halves as they now lie, then every route that named a moved item is mended in
      // memory, in its backup and on flash.
      s_vWalkSeparators();
      // Maps old slots to new ones, and each reference is looked up once. A slot can be given up
      // by one item and taken by another: with 1000 to 500 and 1005 to 1000, a link to 1005 must
      // end at 1000 and not be followed on to 500.
      std::map<U16, U16> renames;
      for (const MOVE_ENTRY& e : locked)
        if (e.oldIndex != 0xFFFF && e.newIndex != 0xFFFF) renames[e.oldIndex] = e.newIndex;
      for (const MOVE_ENTRY& e : ring)
        if (e.oldIndex != 0xFFFF && e.newIndex != 0xFFFF) renames[e.oldIndex] = e.newIndex;
      for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
        ROUTE& route = s_Route[i];
        if (route.nCount == 0 || route.u32DateTime == 0) continue;
        bool changed = false;
        for (U32 p = 0; p < s_u32RoutePoints(route); p++) {
          auto it = renames.find(route.anWaypoint[p]);
          if (it != renames.end()) {
            route.anWaypoint[p] = it->second;
            changed = true;
          }
        }
        if (changed) {
          T_NAV_NVRAM_vSaveRoute(&route, static_cast<U16>(i), FALSE);
          s_RouteBackup[i] = route;
        }
      }
      // Group places that named a moved item take its new slot: otherwise the collector would
      // find the moved waypoints unreferenced and delete them.
      for (U32 slot = 0; slot < NAV_WAYPOINT_SLOTS; slot++) {
        WAYPOINT& w = s_Waypoint[0][slot];
        if (w.u8Status != NAV_KIND_GROUP_BODY) continue;
        // The body is taken out of the slot as a copy, changed and copied back, and the file is
        // written just when one of its links did change.
        GROUP_BODY body = NAV_GroupBodyOf(&w);
        bool changed = false;
        for (U16& item : body.u16Item) {
          auto it = renames.find(item);
          if (it != renames.end()) {
            item = it->second;
            changed = true;
          }
        }
        if (changed) {
          std::memcpy(&w, &body, sizeof body);
          T_NAV_NVRAM_vSaveWaypoint(&w, static_cast<U16>(slot), FALSE);
        }
      }
      if (!s_bMultiWaypointAddDelete) s_vFullRescans();
    }
  }
  // With bounds 200 and 2800 the separator is 1500; in an empty store it is (-1 + 2999) / 2 =
  // 1499. If the halves overlap it stays -1.
  if (s_nMinLockWaypointIndex >= s_nMaxShareWaypointIndex) {
    s_nSeperateWaypointIndex = (s_nMaxShareWaypointIndex + s_nMinLockWaypointIndex) / 2;
  }
  // Moved waypoints and mended group places: every answer of the group-content index goes,
  // also when the move was asked for inside one of the store's walks (a group slot's allocation).
  if (!bOnlyStatistic) T_NAV_GROUP_INDEX_vForget();
  s_unlock();
}

// Stores a waypoint received over the network in bank 1 to 3, in the slot the sender names or, for
// NAV_NO_INDEX, in the first free one. It returns the full index, 0x2005 for slot 5 of bank 2.
// Nothing goes to flash and no name is made up.
int T_NAV_TWR_nAddNetworkWaypoint(U32 u32Slot, WAYPOINT* pWaypoint, int nBank) {
  if (nBank < 1 || nBank > 3 || pWaypoint == nullptr || !s_bWaypointKind(pWaypoint->u8Status)) return NAV_NO_INDEX;
  s_lock();
  S32 slot = -1;
  if (u32Slot == NAV_NO_INDEX) {
    for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
      if (s_Waypoint[nBank][s].u8Status == NAV_KIND_FREE) {
        slot = static_cast<S32>(s);
        break;
      }
    }
  } else if (u32Slot < NAV_WAYPOINT_SLOTS) {
    slot = static_cast<S32>(u32Slot);
  }
  if (slot < 0) {
    s_unlock();
    return NAV_NO_INDEX;
  }
  const U32 index = static_cast<U32>(slot) | (static_cast<U32>(nBank) << 12);
  WAYPOINT& w = s_Waypoint[nBank][slot];
  // A new waypoint needs just its own duplicate and declutter entry. One written over another
  // needs the full passes, because results that depended on the old content have to go.
  if (w.u8Status == NAV_KIND_FREE) {
    s_vRaiseMark(static_cast<U32>(nBank), static_cast<U32>(slot));
    w = *pWaypoint;
    s_vRefreshForAdd(index);
  } else {
    w = *pWaypoint;
    if (!s_bMultiWaypointAddDelete) s_vFullRescans();
  }
  s_unlock();
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  return static_cast<int>(index);
}

// TRUE says that the slot is free afterwards, also when it was free before; FALSE means a bank or
// slot out of range.
BOOLEAN T_NAV_TWR_bDeleteNetworkWaypoint(U32 u32Slot, int nBank) {
  if (nBank < 1 || nBank > 3 || u32Slot >= NAV_WAYPOINT_SLOTS) return FALSE;
  s_lock();
  const U32 index = u32Slot | (static_cast<U32>(nBank) << 12);
  if (s_Waypoint[nBank][u32Slot].u8Status != NAV_KIND_FREE) T_NAV_vProcessWaypointDeletion(index, FALSE);
  s_unlock();
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  return TRUE;
}

WAYPOINT* T_NAV_TWR_pGetNetworkWaypoint(U32 u32Slot, int nBank) {
  if (u32Slot == NAV_NO_INDEX) return nullptr;
  T_NAV_GROUP_INDEX_vHandedOut();
  // The bank may come in the index or in nBank. The two are or-ed, so a caller gives one of them
  // or the same in both: an index of bank 1 with nBank 2 would read bank 3.
  U32 bank = NAV_u32Bank(u32Slot) | (static_cast<U32>(nBank) & 3);
  U32 slot = NAV_u32Slot(u32Slot);
  if (slot >= NAV_WAYPOINT_SLOTS) return nullptr;
  WAYPOINT* p = &s_Waypoint[bank & 3][slot];
  if (p->u8Status != NAV_KIND_FREE && p->u8Status != NAV_KIND_GROUP_BODY) s_vWidenInPlace(p->sName, sizeof p->sName);
  return p;
}

// Empties one network bank. Bank 0 is refused, since its slots have files behind them that this
// does not delete.
void T_NAV_TWR_vInitWaypointTable(int nBank) {
  if (nBank < 1 || nBank > 3) return;
  s_lock();
  for (WAYPOINT& w : s_Waypoint[nBank]) w.u8Status = NAV_KIND_FREE;
  s_nMaxUsedWaypointIndex[nBank] = 0;
  s_unlock();
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
}

// Setting the flag starts a batch, clearing it ends one. The transfer to the network and the full
// passes that were put off run at that one transition; clearing a flag that is not set does
// nothing.
void T_NAV_TWR_vSetMultiWaypointFlag(BOOLEAN bMulti) {
  const bool leaving = s_bMultiWaypointAddDelete && !bMulti;
  s_bMultiWaypointAddDelete = bMulti;
  if (!leaving) return;
  T_NAV_NETWORK_vMultiWaypointTransfer();
  s_vFullRescans();
}

BOOLEAN T_NAV_TWR_bGetMultiWaypointFlag(void) { return s_bMultiWaypointAddDelete; }
void T_NAV_TWR_vTemporarilyDisableScanForDuplicates(BOOLEAN bDisable) { s_bTemporarilyDisableScanForDuplicates = bDisable ? 1 : 0; }
void T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(BOOLEAN bDisable) { s_bTemporarilyDisableDeclutterScan = bDisable ? 1 : 0; }

// The outermost hold reads the language, and inner ones keep what it read, so a whole walk uses
// one language even if the setting changes meanwhile. The destructor puts back the former value,
// which is -1 for the outermost.
T_NAV_TWR_LANGUAGE_HOLD::T_NAV_TWR_LANGUAGE_HOLD() : m_nOuter(s_nHeldLanguage) {
  if (s_nHeldLanguage < 0) s_nHeldLanguage = nCurrentLanguage();
}
T_NAV_TWR_LANGUAGE_HOLD::~T_NAV_TWR_LANGUAGE_HOLD() { s_nHeldLanguage = m_nOuter; }

// Gives out the live slot, or null for a bad index. The slot may be free, another task can change
// it unless the caller holds the lock, and a compaction may move the waypoint away from it.
WAYPOINT* T_NAV_pGetWaypoint(U32 u32Index) {
  T_NAV_GROUP_INDEX_vHandedOut();
  WAYPOINT* p = s_pSlot(u32Index);
  if (p != nullptr && p->u8Status != NAV_KIND_FREE && p->u8Status != NAV_KIND_GROUP_BODY) {
    s_vWidenInPlace(p->sName, sizeof p->sName);
  }
  return p;
}

// Copies under the lock, so the record cannot change halfway through. A bad index leaves
// *pWaypoint as it was.
void T_NAV_vCopyWaypoint(U32 u32Index, WAYPOINT* pWaypoint) {
  if (pWaypoint == nullptr) return;
  s_lock();
  const WAYPOINT* p = s_pSlot(u32Index);
  if (p != nullptr) *pWaypoint = *p;
  s_unlock();
}

U8 T_NAV_u8GetWaypointIcon(U32 u32Index) {
  const WAYPOINT* p = s_pSlot(u32Index);
  return p == nullptr ? 0 : p->u8Icon;
}

void T_NAV_TWR_vCopyRouteName(U32 u32Route, char* pName) {
  if (pName == nullptr) return;
  // Cleared before the index is checked, so a route out of range gives an empty name. The buffer
  // must be as long as the route's name field, because the caller passes no length.
  std::memset(pName, 0, sizeof s_Route[0].sName);
  if (u32Route >= NAV_MAX_ROUTES) return;
  s_lock();
  s_vWidenInPlace(s_Route[u32Route].sName, sizeof s_Route[u32Route].sName);
  s_vCopyName(pName, sizeof s_Route[u32Route].sName, s_Route[u32Route].sName, sizeof s_Route[u32Route].sName);
  s_unlock();
}

void T_NAV_vCopyWaypointName(U32 u32Index, char* pName, U32 u32Limit) {
  if (pName == nullptr || u32Limit == 0) return;
  s_lock();
  const WAYPOINT* p = s_pSlot(u32Index);
  if (p != nullptr) {
    s_vCopyName(pName, u32Limit, p->sName, sizeof p->sName);
  } else {
    pName[0] = 0;
  }
  // A name that fills the buffer was copied without a terminator, so the last byte is set here,
  // before the widening that measures the name.
  pName[u32Limit - 1] = 0;
  // In the 16-bit languages an empty name needs two zero bytes.
  if (u32Limit >= 2 && p == nullptr) pName[1] = 0;
  s_vWidenInPlace(pName, u32Limit);
  s_unlock();
}

// Leaves *pPoint unchanged for a bad index, so a caller sets a default beforehand.
void T_NAV_vCopyWaypointPoint(U32 u32Index, POINT* pPoint) {
  if (pPoint == nullptr) return;
  const WAYPOINT* p = s_pSlot(u32Index);
  if (p != nullptr) *pPoint = p->pt;
}

U16 T_NAV_TWR_u16HashWaypoint(const WAYPOINT* pWaypoint) {
  U8 bytes[NAV_SLOT_BYTES];
  // The hash covers the record's byte form and not the struct in memory, so padding between fields
  // cannot make equal waypoints differ.
  NAV_vWaypointToBytes(pWaypoint, bytes);
  U16 crc = 0;
  U_CRC16_vCrc16(&crc, bytes, NAV_SLOT_BYTES, TRUE);
  return crc;
}

void T_NAV_TWR_vHashWaypoints(void) {
  s_nMaxUsedWaypointIndex[0] = 0;
  s_lock();
  S32 highest = -1;
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
    const WAYPOINT& w = s_Waypoint[0][s];
    if (w.u8Status == NAV_KIND_FREE || s_bGroupKind(w.u8Status)) {
      // Group slots get no hash but do count for the high mark below; free slots count for
      // neither.
      s_WaypointHashTable[s] = 0;
      if (w.u8Status == NAV_KIND_FREE) continue;
    } else {
      s_WaypointHashTable[s] = T_NAV_TWR_u16HashWaypoint(&w);
    }
    highest = static_cast<S32>(s);
  }
  s_nMaxUsedWaypointIndex[0] = highest + 1;
  s_unlock();
}

const U16* T_NAV_TWR_pu16GetWaypointsHash(void) { return s_WaypointHashTable; }

// Brings one slot's hash up to date after a direct write, by the same rule as the full pass, and
// reports the slot to the group-content index.
void T_NAV_vUpdateWaypointHashTableItem(U16 u16Index) {
  if (u16Index >= NAV_WAYPOINT_SLOTS) return;
  const WAYPOINT& w = s_Waypoint[0][u16Index];
  s_WaypointHashTable[u16Index] =
      (w.u8Status == NAV_KIND_FREE || s_bGroupKind(w.u8Status)) ? 0 : T_NAV_TWR_u16HashWaypoint(&w);
  T_NAV_GROUP_INDEX_vSlotChanged(0, u16Index);
}

BOOLEAN T_NAV_TWR_bIsFlashHashCorrect(void) { return s_bIsFlashHashCorrect; }
void T_NAV_TWR_vSetFlashHashCorrectFlag(BOOLEAN bCorrect) { s_bIsFlashHashCorrect = bCorrect; }
void T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(BOOLEAN bEnable) {
  s_bTemporarilyEnableCLWCUpdateForAllModels = bEnable ? 1 : 0;
}
void T_NAV_TWR_vTemporarilyDisableCLWCUpdate(BOOLEAN) {}

// Writes the name as plain 8-bit text into pBuffer, which is written to in spite of its const, and
// returns TRUE when the part after the prefix is made of digits. The buffer needs 13 bytes. An
// empty name or another character gives FALSE and leaves the buffer untouched.
BOOLEAN T_NAV_bConvertW2NforWaypointName(const char* pBuffer, int nSlot) {
  if (pBuffer == nullptr || nSlot < 0 || nSlot >= static_cast<int>(NAV_WAYPOINT_SLOTS)) return FALSE;
  char* out = const_cast<char*>(pBuffer);
  const char* name = s_Waypoint[0][nSlot].sName;
  if (!s_bWide()) {
    if (name[0] == 0) return FALSE;
    U32 len = static_cast<U32>(strnlen(name, 12));
    // The first two characters are not checked here: "WP0012" passes, "WPA1" does not.
    // T_NAV_TWR_s32NameCounter looks at the prefix.
    for (U32 i = 2; i < len; i++)
      if (name[i] < '0' || name[i] > '9') return FALSE;
    std::memcpy(out, name, len);
    out[len] = 0;
    return TRUE;
  }
  if (name[0] == 0 && name[1] == 0) return FALSE;
  // Outside Japanese the first character is passed over, which is where s_vMarkName puts its
  // marker.
  const U32 first = s_nLanguage() == static_cast<int>(LANGUAGE_JAPANESE) ? 0 : 1;
  U32 units = 0;
  while (units < 6 && (name[2 * units] != 0 || name[2 * units + 1] != 0)) units++;
  for (U32 i = first; i < units; i++) {
    if (name[2 * i] != 0 || name[2 * i + 1] < '0' || name[2 * i + 1] > '9') return FALSE;
  }
  U32 n = 0;
  for (U32 i = first; i < units && n < 5; i++) out[n++] = name[2 * i + 1];
  out[n] = 0;
  return TRUE;
}

// The number in a default name: "WP0042" gives 42. A name of another form gives 1, and so does a
// number above 9999, so that one odd name cannot push the counter far up.
S32 T_NAV_TWR_s32NameCounter(const char* pcName) {
  int number = 0;
  if (std::sscanf(pcName, "WP%10d", &number) == 1 || std::sscanf(pcName, "IC%10d", &number) == 1) {
    return number > 9999 ? 1 : number;
  }
  return 1;
}

S32 T_NAV_s32GetMaxWayPointCounter(void) {
  // Starting from the stored value keeps numbers of deleted waypoints from being given out again.
  S32 counter = static_cast<S32>(s_u32Fetch("SWID", 0));
  const S32 mark = std::min<S32>(s_nMaxUsedWaypointIndex[0], NAV_WAYPOINT_SLOTS);
  for (S32 s = 0; s < mark; s++) {
    if (!s_bWaypointKind(s_Waypoint[0][s].u8Status)) continue;
    char text[13];
    if (T_NAV_bConvertW2NforWaypointName(text, s)) counter = std::max(counter, T_NAV_TWR_s32NameCounter(text));
  }
  return counter;
}

// Raises "SWID" to the number in a waypoint's name: with 12 stored, "WP0040" makes it 40 and
// "WP0005" leaves 12. A stored value that is not raised is held to the model's limit instead.
void T_NAV_vUpdateWaypointCounter(U32 u32Slot) {
  if (u32Slot >= NAV_WAYPOINT_SLOTS || !s_bFlashKind(s_Waypoint[0][u32Slot].u8Status)) return;
  char text[13] = {};
  if (!T_NAV_bConvertW2NforWaypointName(text, static_cast<int>(u32Slot))) return;
  const S32 counter = T_NAV_TWR_s32NameCounter(text);
  const S32 old = static_cast<S32>(s_u32Fetch("SWID", 0));
  S32 value = old;
  if (value < counter) {
    value = counter;
  } else {
    value = std::min<S32>(value, MODEL_bInternationalModel3() ? 99999 : 9999);
  }
  if (value != old) H_DATABASE_bUpdateEverythingS32(FCID("SWID"), value, P_NORMAL, D_UNKNOWN, nullptr, 0xFFFFFFFF);
}

// Takes back one number, for a name that was given out but not used. It stops at 0.
void T_NAV_vCancelWaypointCounterIncrease(void) {
  S32 value = static_cast<S32>(s_u32Fetch("SWID", 0));
  if (value > 0) value--;
  H_DATABASE_bUpdateEverythingS32(FCID("SWID"), value, P_NORMAL, D_UNKNOWN, nullptr, 0xFFFFFFFF);
}

BOOLEAN T_NAV_bWaypointsExist(void) {
  // The walk starts at the slot the last answer found (round all banks): a run of deletions (a
  // collection) asks after every slot it frees, and walking from the first slot each time, past
  // every slot freed before, grew with the square of the deletions.
  static std::atomic<U32> s_u32Found{0};
  constexpr U32 SLOTS = NAV_WAYPOINT_BANKS * NAV_WAYPOINT_SLOTS;
  // An outdated start value does no harm: it changes just where the walk begins, and each slot is
  // still looked at once.
  const U32 start = s_u32Found.load(std::memory_order_relaxed) % SLOTS;
  for (U32 k = 0; k < SLOTS; k++) {
    // One number runs through all banks: divided by the slots per bank it gives the bank, and the
    // remainder is the slot.
    const U32 i = (start + k) % SLOTS;
    if (s_bWaypointKind(s_Waypoint[i / NAV_WAYPOINT_SLOTS][i % NAV_WAYPOINT_SLOTS].u8Status)) {
      s_u32Found.store(i, std::memory_order_relaxed);
      return TRUE;
    }
  }
  return FALSE;
}

namespace {
// Room for one more item in the half: FALSE only when the walk stops at the separator itself.
BOOLEAN s_bRoom(BOOLEAN bNotShared, S32 top) {
  const S32 sep = s_nSeperateWaypointIndex;
  // When a bound has reached the separator, the store is compacted before the answer, so a mere
  // question about room can move waypoints.
  if (sep == s_nMaxShareWaypointIndex || sep == s_nMinLockWaypointIndex) T_NAV_TWR_vStatisticWaypointStore(FALSE);
  const S32 now = s_nSeperateWaypointIndex;
  if (now != 0 && s_nMinLockWaypointIndex != 0 && (now == s_nMaxShareWaypointIndex || now == s_nMinLockWaypointIndex)) {
    return FALSE;
  }
  if (bNotShared) {
    if (now > s_s32LastWaypointSlot) return TRUE;
    S32 s = top;
    while (s >= 0 && s_Waypoint[0][s].u8Status != NAV_KIND_FREE) s--;
    return s == now ? FALSE : TRUE;
  }
  S32 s = 0;
  while (s <= now && s <= top && s_Waypoint[0][s].u8Status != NAV_KIND_FREE) s++;
  return s == now ? FALSE : TRUE;
}

// The boat's position as a point, longitude in x and latitude in y. If either item is missing it
// is 0, 0, so distances are then measured from there.
POINT s_ptBoat(void) {
  S32 lat = 0, lon = 0;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, nullptr, nullptr) || !H_DATABASE_bFetchS32(FCID("ILON"), &lon, nullptr, nullptr)) {
    return POINT{0, 0};
  }
  return POINT{lon, lat};
}

double s_dDistanceNm(const POINT& from, const POINT& to) {
  POSITION a = {}, b = {};
  nv_MeterToDegr(&from, &a);
  nv_MeterToDegr(&to, &b);
  FLOAT course = 0, distance = 0;
  // The distance needs the course as an input, so the course is computed first.
  nv_RouteAngle(&from, &to, &course);
  nv_CalcDistance(&a, &b, course, &distance);
  return distance;
}
}  // namespace

// The two differ in the last slot considered: 2998 for waypoints, 2999 for groups.
BOOLEAN T_NAV_bThereIsMoreRoomForWP(BOOLEAN bNotShared) { return s_bRoom(bNotShared, s_s32LastWaypointSlot); }
BOOLEAN T_NAV_bThereIsMoreRoomForGroup(BOOLEAN bNotShared) { return s_bRoom(bNotShared, 2999); }

// Fills just the outputs that are not null; a bad index leaves them unchanged.
void T_NAV_TWR_vEvalWP(U32 u32Index, double* pdLat, double* pdLon, float* pfDistance) {
  const WAYPOINT* w = s_pSlot(u32Index);
  if (w == nullptr) return;
  POSITION position = {};
  nv_MeterToDegr(&w->pt, &position);
  if (pdLat != nullptr) *pdLat = position.lat;
  if (pdLon != nullptr) *pdLon = position.lon;
  if (pfDistance != nullptr) *pfDistance = static_cast<float>(s_dDistanceNm(s_ptBoat(), w->pt));
}

U32 T_NAV_u32BoatPosToWayptinFt(U32 u32Index) {
  const WAYPOINT* w = s_pSlot(u32Index);
  if (w == nullptr) return 0;
  const double feet = dGenericConvert(s_dDistanceNm(s_ptBoat(), w->pt), U_NAUT_MILES, U_FEET);
  // Limited before the cast, because converting a double outside the range of U32 is undefined.
  // The fraction is cut off: one nautical mile, 6076.1 feet, gives 6076.
  return feet <= 0 ? 0 : feet >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<U32>(feet);
}

// ---------------------------------------------------------------- routes
ROUTE* T_NAV_pGetRoute(U32 u32Route) {
  if (u32Route >= NAV_MAX_ROUTES) return nullptr;
  s_vWidenInPlace(s_Route[u32Route].sName, sizeof s_Route[u32Route].sName);
  return &s_Route[u32Route];
}

void T_NAV_vCopyRoute(U32 u32Route, ROUTE* pRoute) {
  if (pRoute == nullptr || u32Route >= NAV_MAX_ROUTES) return;
  s_lock();
  *pRoute = s_Route[u32Route];
  s_unlock();
}

// Finds a free route slot, from the top for not-shared routes and from the bottom for shared ones.
// Nothing is reserved, so the caller holds the lock until it has filled the slot. With the
// separator in use, a successful search also moves the route bounds.
U16 T_NAV_u16FindAvailableRoute(BOOLEAN bNotShared) {
  S32 found = -1;
  if (s_bDisableShareLockSeperator) {
    if (bNotShared) {
      for (S32 s = NAV_MAX_ROUTES - 1; s >= 0 && found < 0; s--)
        if (s_bRouteFree(s_Route[s])) found = s;
    } else {
      for (S32 s = 0; s < static_cast<S32>(NAV_MAX_ROUTES) && found < 0; s++)
        if (s_bRouteFree(s_Route[s])) found = s;
    }
    return found < 0 ? NAV_NO_INDEX : static_cast<U16>(found);
  }
  if (bNotShared) {
    for (S32 s = NAV_MAX_ROUTES - 1; s >= 0; s--) {
      // The search ends at the separator, but the topmost slot is tried even if the separator lies
      // there. While the separator is -1 the whole table is searched.
      if (s != NAV_MAX_ROUTES - 1 && s == s_nSeperateRouteIndex) break;
      if (s_bRouteFree(s_Route[s])) {
        found = s;
        break;
      }
    }
    if (found < 0) return NAV_NO_INDEX;
    s_nMinLockRouteIndex = static_cast<S16>(std::min<S32>(found, s_nMinLockRouteIndex));
  } else {
    for (S32 s = 0; s < static_cast<S32>(NAV_MAX_ROUTES); s++) {
      if (s != 0 && s == s_nSeperateRouteIndex) break;
      if (s_bRouteFree(s_Route[s])) {
        found = s;
        break;
      }
    }
    if (found < 0) return NAV_NO_INDEX;
    s_nMaxShareRouteIndex = static_cast<S16>(std::max<S32>(found, s_nMaxShareRouteIndex));
  }
  if (s_nMinLockRouteIndex > s_nMaxShareRouteIndex) {
    // Set midway again after each find: with the lowest not-shared route at 60 and the highest
    // shared one at 3 it becomes 31.
    s_nSeperateRouteIndex = static_cast<S16>((s_nMinLockRouteIndex + s_nMaxShareRouteIndex) / 2);
  }
  return static_cast<U16>(found);
}

// Stores a copy of the route in a free slot and returns the slot, or NAV_NO_INDEX when its half
// has none. The points are taken as they are; turning network waypoints into local ones is done by
// T_NAV_bSaveRoute.
U16 T_NAV_u16RouteAdd(ROUTE* pRoute) {
  if (pRoute == nullptr) return NAV_NO_INDEX;
  s_lock();
  U16 slot = T_NAV_u16FindAvailableRoute(pRoute->bRtNotShared);
  if (slot == NAV_NO_INDEX) {
    s_unlock();
    return NAV_NO_INDEX;
  }
  ROUTE& r = s_Route[slot];
  r = *pRoute;
  // An empty route without a date stays a free slot; one with points always gets a date.
  if (r.u32DateTime == 0) r.u32DateTime = r.nCount != 0 ? s_u32CreationDate() : s_u32Now();
  if (r.nCount != 0 || r.u32DateTime != 0) {
    T_NAV_NVRAM_vSaveRoute(&r, slot, FALSE);
    s_RouteBackup[slot] = r;
    s_nRoutesUsed++;
  }
  s_unlock();
  return slot;
}

U16 T_NAV_nAddRoute(ROUTE* pRoute) {
  U16 slot = T_NAV_u16RouteAdd(pRoute);
  if (slot != NAV_NO_INDEX) {
    // Publishes the slot of the newest route; T_NAV_bDeleteRoute compares with it to withdraw the
    // menu when that route is deleted.
    H_DATABASE_bUpdateValueU32(FCID("CLRT"), slot, P_NORMAL);
    log_me("CLRT updated to %d", slot);
  }
  return slot;
}

void T_NAV_vRouteStore(U32 u32Route, ROUTE* pRoute, BOOLEAN bOverridePointOfSale, BOOLEAN bFromGateway) {
  (void)bFromGateway;
  if (pRoute == nullptr || u32Route >= NAV_MAX_ROUTES) return;
  s_vStoreRoute(u32Route, pRoute, bOverridePointOfSale);
}

// Stores a route after replacing points from network banks by temporary local copies. The
// replacements are written into the caller's route. FALSE means that a point was NAV_NO_INDEX or
// no copy could be made; the stored route is then unchanged, though earlier points of pRoute may
// already be replaced.
BOOLEAN T_NAV_bSaveRoute(U32 u32Route, ROUTE* pRoute, BOOLEAN bOverridePointOfSale) {
  if (pRoute == nullptr || u32Route >= NAV_MAX_ROUTES) return FALSE;
  s_lock();
  for (U32 i = 0; i < s_u32RoutePoints(*pRoute); i++) {
    U16 point = pRoute->anWaypoint[i];
    if (point == NAV_NO_INDEX) {
      s_unlock();
      return FALSE;
    }
    if (T_NAV_TWR_bIsLocalWaypoint(point)) continue;
    U16 local = T_NAV_TWR_u16MakeLocal(point);
    if (local == NAV_NO_INDEX) {
      s_unlock();
      return FALSE;
    }
    pRoute->anWaypoint[i] = local;
  }
  s_vStoreRoute(u32Route, pRoute, bOverridePointOfSale);
  s_unlock();
  return TRUE;
}

// Gives a route points that have its own sharing: each point of the other sharing is copied with
// the route's setting, and the original goes on the deletion list. With a new slot the result is
// saved there; otherwise it goes to the old slot, and just when something was replaced.
BOOLEAN T_NAV_bProcessRouteWaypoints(U16 u16OldSlot, U16 u16NewSlot) {
  if (u16OldSlot >= NAV_MAX_ROUTES) return FALSE;
  ROUTE copy = s_Route[u16OldSlot];
  s_vWidenInPlace(copy.sName, sizeof copy.sName);
  bool replaced = false;
  if (copy.nCount >= 1 && copy.nCount <= NAV_MAX_ROUTE_POINTS) {
    for (U32 i = 0; i < copy.nCount; i++) {
      U16 point = copy.anWaypoint[i];
      if ((point & 0xC000) != 0 || NAV_u32Slot(point) > 2999) continue;
      const WAYPOINT& old = s_Waypoint[NAV_u32Bank(point)][NAV_u32Slot(point)];
      if (old.bWpNotShared == copy.bRtNotShared) continue;
      // Works on a copy, so the original keeps its sharing for other routes that use it.
      WAYPOINT w = old;
      w.u8Status = NAV_KIND_SAVED;
      w.bWpNotShared = copy.bRtNotShared;
      copy.anWaypoint[i] = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
      replaced = true;
      bool listed = false;
      // A waypoint the route visits twice is listed once.
      for (U32 k = 0; k < s_nCheckWptDelCount; k++) listed = listed || s_nCheckWptDelete[k] == point;
      if (!listed && s_nCheckWptDelCount < s_u32DeletionListSize) s_nCheckWptDelete[s_nCheckWptDelCount++] = point;
    }
  }
  if (u16NewSlot != NAV_NO_INDEX) {
    T_NAV_bSaveRoute(u16NewSlot, &copy, FALSE);
  } else if (replaced) {
    T_NAV_bSaveRoute(u16OldSlot, &copy, FALSE);
  }
  return TRUE;
}

void T_NAV_TWR_vResetWaypointDeletionList(void) { s_nCheckWptDelCount = 0; }
U32 T_NAV_TWR_u32WaypointDeletionCount(void) { return s_nCheckWptDelCount; }
const U16* T_NAV_TWR_pu16WaypointDeletionList(void) { return s_nCheckWptDelete; }

void T_NAV_TWR_vGetRouteSeparators(S16* pnMaxShare, S16* pnMinLock, S16* pnSeparate) {
  if (pnMaxShare != nullptr) *pnMaxShare = s_nMaxShareRouteIndex;
  if (pnMinLock != nullptr) *pnMinLock = s_nMinLockRouteIndex;
  if (pnSeparate != nullptr) *pnSeparate = s_nSeperateRouteIndex;
}

void T_NAV_TWR_vSetRouteSeparators(S16 nMaxShare, S16 nMinLock, S16 nSeparate) {
  s_nMaxShareRouteIndex = nMaxShare;
  s_nMinLockRouteIndex = nMinLock;
  s_nSeperateRouteIndex = nSeparate;
}

namespace {
bool s_bSamePoints(const ROUTE& a, const ROUTE& b, U32 count) {
  // Compares indexes, not content: two equal waypoints in different slots make the routes differ.
  for (U32 i = 0; i < std::min<U32>(count, NAV_MAX_ROUTE_POINTS); i++)
    if (a.anWaypoint[i] != b.anWaypoint[i]) return false;
  return true;
}
bool s_bSameNames(const char* a, const char* b) {
  // Two bytes more than the 20 of a name, zeroed, keep a name that fills its field terminated.
  // Both copies are widened, so one stored in 8 bits and one in 16 can still be equal.
  char x[22] = {}, y[22] = {};
  std::memcpy(x, a, 20);
  std::memcpy(y, b, 20);
  s_vWidenInPlace(x, 20);
  s_vWidenInPlace(y, 20);
  return U_WSTRING_s32w_strncmp(x, y, 20) == 0;
}
}  // namespace

BOOLEAN T_NAV_bCompareRoutes(const ROUTE* pA, const ROUTE* pB) {
  // The equal counts are established first, so comparing pA's count of points covers both routes.
  return pA->nCount == pB->nCount && pA->bRtNotShared == pB->bRtNotShared && pA->u32DateTime == pB->u32DateTime &&
         s_bSamePoints(*pA, *pB, pA->nCount) && s_bSameNames(pA->sName, pB->sName);
}

// A looser comparison that ignores sharing, date and count. As many points as pB has are compared,
// so a route 1, 2, 3 matches 1, 2 when the names agree; the order of the arguments matters.
BOOLEAN T_NAV_bCompareRoutes1(const ROUTE* pA, const ROUTE* pB) {
  return s_bSamePoints(*pA, *pB, pB->nCount) && s_bSameNames(pA->sName, pB->sName);
}

U16 T_NAV_u16FindRoute(ROUTE* pRoute) {
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++)
    if (!s_bRouteFree(s_Route[i]) && T_NAV_bCompareRoutes(&s_Route[i], pRoute)) return static_cast<U16>(i);
  return NAV_NO_INDEX;
}

// Finds a route by its points alone; name, date and sharing may differ. The first match in slot
// order wins.
U16 T_NAV_u16FindRouteByPts(ROUTE* pRoute) {
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    if (s_bRouteFree(s_Route[i])) continue;
    if (s_Route[i].nCount == pRoute->nCount && s_bSamePoints(s_Route[i], *pRoute, pRoute->nCount)) return static_cast<U16>(i);
  }
  return NAV_NO_INDEX;
}

BOOLEAN T_NAV_bCompareRoutesEX(const ROUTE* pStored, const ROUTE* pOther, NAV_DATA_SPACE* pData) {
  if (pStored == nullptr || pOther == nullptr) return FALSE;
  if (pData == nullptr) return T_NAV_bCompareRoutes(pStored, pOther);
  // A route of a space: its points are slots of that space, compared with the stored route's
  // waypoints by their 28 bytes; the hide and not-shared bits of the routes do not count.
  if (pStored->nCount != pOther->nCount || pStored->nCount > NAV_MAX_ROUTE_POINTS ||
      pStored->u32DateTime != pOther->u32DateTime || !s_bSameNames(pStored->sName, pOther->sName)) {
    return FALSE;
  }
  for (U32 i = 0; i < pStored->nCount; i++) {
    const U16 own = pStored->anWaypoint[i], theirs = pOther->anWaypoint[i];
    const WAYPOINT* a = own == NAV_NO_INDEX ? nullptr : T_NAV_pGetWaypoint(own);  // widened first
    const WAYPOINT* b = theirs == NAV_NO_INDEX || pData->pWaypoint == nullptr || theirs >= pData->u16WaypointCount ||
                                theirs >= NAV_WAYPOINT_SLOTS
                            ? nullptr
                            : &pData->pWaypoint[theirs];
    // A point missing on both sides counts as equal, a point missing on one side as a difference.
    if ((a == nullptr) != (b == nullptr)) return FALSE;
    if (a == nullptr) continue;
    U8 x[NAV_SLOT_BYTES], y[NAV_SLOT_BYTES];
    NAV_vWaypointToBytes(a, x);
    NAV_vWaypointToBytes(b, y);
    if (std::memcmp(x, y, NAV_SLOT_BYTES) != 0) return FALSE;
  }
  return TRUE;
}

U16 T_NAV_u16FindRouteEx(ROUTE* pRoute, NAV_DATA_SPACE* pData) {
  if (pRoute == nullptr) return NAV_NO_INDEX;
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++)
    if (!s_bRouteFree(s_Route[i]) && T_NAV_bCompareRoutesEX(&s_Route[i], pRoute, pData)) return static_cast<U16>(i);
  return NAV_NO_INDEX;
}

// FALSE means that pRoute differs from the current route, or that one of them is missing. TRUE is
// also the answer when the counts do not fit together and no comparison is made.
BOOLEAN T_NAV_bCheckCurrentRoute(const ROUTE* pRoute) {
  const ROUTE* current = T_NAV_pCurrentRoute();
  if (pRoute == nullptr || current == nullptr) return FALSE;
  if (pRoute->nCount + 1 != current->nCount || current->nCount > NAV_MAX_ROUTE_POINTS) return TRUE;
  // The current route's temporary points, taken as saved, against the route's points one place
  // earlier (the route lacks the current route's first point).
  for (U32 i = 1; i < current->nCount; i++) {
    const WAYPOINT* cur = s_pSlot(current->anWaypoint[i]);
    if (cur == nullptr || cur->u8Status != NAV_KIND_TEMPORARY) continue;
    // The kind is part of the compared bytes, so it is set to saved on a copy; otherwise a
    // temporary point could not equal its saved original.
    WAYPOINT asSaved = *cur;
    asSaved.u8Status = NAV_KIND_SAVED;
    const WAYPOINT* own = s_pSlot(pRoute->anWaypoint[i - 1]);
    if (own == nullptr) return FALSE;
    U8 x[NAV_SLOT_BYTES], y[NAV_SLOT_BYTES];
    NAV_vWaypointToBytes(&asSaved, x);
    NAV_vWaypointToBytes(own, y);
    if (std::memcmp(x, y, NAV_SLOT_BYTES) != 0) return FALSE;
  }
  return TRUE;
}

// Fills pu16Indexes with the used route slots in order of name. The array needs room for
// NAV_MAX_ROUTES entries, since no length is passed.
void T_NAV_vGetRoutes(U32* pu32Count, U16* pu16Indexes) {
  if (pu32Count == nullptr || pu16Indexes == nullptr) return;
  s_lock();
  std::vector<U16> used;
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++)
    if (!s_bRouteFree(s_Route[i])) used.push_back(static_cast<U16>(i));
  // The sort is stable, so routes with the same name stay in slot order and a list does not jump
  // between calls.
  std::stable_sort(used.begin(), used.end(),
                   [](U16 a, U16 b) { return std::strncmp(s_Route[a].sName, s_Route[b].sName, 20) < 0; });
  *pu32Count = static_cast<U32>(used.size());
  std::copy(used.begin(), used.end(), pu16Indexes);
  s_unlock();
}

U16 T_NAV_TWR_u16GetMaxUsedRoute(void) {
  U16 highest = 0;
  // One past the highest route that has points; a route with a date but no points does not count.
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++)
    if (s_Route[i].nCount != 0) highest = static_cast<U16>(i + 1);
  return highest;
}

// Steps through the table: start with the index at -1 and call until FALSE. Free slots are
// returned as well, so the caller tests the route itself.
BOOLEAN T_NAV_bScanRoutes(S32* ps32Index, ROUTE** ppRoute) {
  if (ps32Index == nullptr) return FALSE;
  (*ps32Index)++;
  if (*ps32Index < 0 || *ps32Index >= static_cast<S32>(NAV_MAX_ROUTES)) return FALSE;
  if (ppRoute != nullptr) *ppRoute = &s_Route[*ps32Index];
  return TRUE;
}

BOOLEAN T_NAV_bWaypointUsedInRoute(U32 u32Waypoint, const ROUTE* pRoute) {
  if (pRoute == nullptr) return FALSE;
  for (U32 i = 0; i < s_u32RoutePoints(*pRoute); i++)
    if (pRoute->anWaypoint[i] == u32Waypoint) return TRUE;
  return FALSE;
}

BOOLEAN T_NAV_bWaypointUsedInSavedRoute(U32 u32Waypoint) {
  for (const ROUTE& r : s_Route)
    if (r.nCount != 0 && T_NAV_bWaypointUsedInRoute(u32Waypoint, &r)) return TRUE;
  return FALSE;
}

// Lists up to five routes that use the waypoint, newest first, with -1 in unused places. Routes 0,
// 1, 2 dated 50, 70, 60 give 1, 2, 0, -1, -1 and the result 3. With more than five, the oldest
// drop out and the result stays 5.
U32 T_NAV_vGetRoutesUsingWaypoint(U32 u32Waypoint, S32 as32List[5]) {
  for (int k = 0; k < 5; k++) as32List[k] = -1;
  U32 found = 0;
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    const ROUTE& r = s_Route[i];
    if (r.nCount == 0 || !T_NAV_bWaypointUsedInRoute(u32Waypoint, &r)) continue;
    found++;
    int place = 0;
    while (place < 5 && as32List[place] >= 0 && s_Route[as32List[place]].u32DateTime >= r.u32DateTime) place++;
    if (place >= 5) continue;
    for (int k = 4; k > place; k--) as32List[k] = as32List[k - 1];
    as32List[place] = static_cast<S32>(i);
  }
  return std::min<U32>(found, 5);
}

BOOLEAN T_NAV_bHasSameContentLinkInTargetRoute(U16 u16RouteLink, U16 u16WaypointLink) {
  // The low 11 bits of a link hold the route number, so 0x0803 means route 3.
  U32 route = u16RouteLink & 0x7FF;
  if (route >= NAV_MAX_ROUTES) return FALSE;
  const ROUTE& r = s_Route[route];
  if (r.nCount == 0 || r.nCount > NAV_MAX_ROUTE_POINTS) return FALSE;
  const WAYPOINT* last = s_pSlot(r.anWaypoint[r.nCount - 1]);
  const WAYPOINT* given = s_pSlot(u16WaypointLink);
  if (last == nullptr || given == nullptr || !s_bWaypointKind(last->u8Status)) return FALSE;
  // Compares what the waypoints contain, not their slots, so a copy in another slot also counts as
  // the route's last point.
  return last->u8Icon == given->u8Icon && last->u16Depth == given->u16Depth && last->u32DateTime == given->u32DateTime &&
         last->pt.x == given->pt.x && last->pt.y == given->pt.y && std::memcmp(last->sName, given->sName, 12) == 0;
}

// ---------------------------------------------------------------- saved tracks
TRACK_HEADER* T_NAV_pGetTrackHeader(U32 u32Track) {
  if (u32Track >= NAV_MAX_TRACKS) return nullptr;
  s_vWidenInPlace(s_TrackHeader[u32Track].sName, sizeof s_TrackHeader[u32Track].sName);
  return &s_TrackHeader[u32Track];
}

// Copies the requested parts of a track header under the lock; null outputs are skipped. The name
// is widened in the caller's buffer and the table stays as it is.
void T_NAV_vCopyTrackInfo(U32 u32Track, char* pName, U32 u32Limit, U16* pu16Count, U32* pu32Date) {
  if (u32Track >= NAV_MAX_TRACKS) return;
  s_lock();
  const TRACK_HEADER& h = s_TrackHeader[u32Track];
  if (pName != nullptr && u32Limit > 0) {
    s_vCopyName(pName, u32Limit, h.sName, sizeof h.sName);
    pName[u32Limit - 1] = 0;
    s_vWidenInPlace(pName, u32Limit);
  }
  if (pu16Count != nullptr) *pu16Count = h.u16Count;
  if (pu32Date != nullptr) *pu32Date = h.u32DateTime;
  s_unlock();
}

// Stores a track in the first slot whose header has no points and returns the slot, or
// NAV_NO_INDEX when the table is full. Date and name are written into the caller's pTrack, since
// header and points go to flash as one record.
U16 T_NAV_nAddTrack(TRACK* pTrack, U32 u32Date, const char* pcName, BOOLEAN bOverridePointOfSale) {
  if (pTrack == nullptr) return NAV_NO_INDEX;
  s_lockTables();  // writes no waypoint slot
  S32 slot = -1;
  for (U32 i = 0; i < NAV_MAX_TRACKS && slot < 0; i++)
    if (s_TrackHeader[i].u16Count == 0) slot = static_cast<S32>(i);
  if (slot < 0) {
    s_unlock();
    return NAV_NO_INDEX;
  }
  TRACK_HEADER& h = pTrack->sHeader;
  h.u32DateTime = u32Date;
  std::memset(h.sName, 0, sizeof h.sName);
  if (pcName != nullptr) {
    s_vCopyName(h.sName, sizeof h.sName, pcName, sizeof h.sName);
    h.sName[19] = 0;
  } else {
    // Without a name the track is called by its place, counted from 1: slot 4 becomes "05".
    std::snprintf(h.sName, sizeof h.sName, "%02d", slot + 1);
  }
  s_TrackHeader[slot] = h;
  T_NAV_NVRAM_vSaveTrack(pTrack, static_cast<U16>(slot), bOverridePointOfSale);

  const U32 track = static_cast<U32>(slot);
  const U32 style = s_u32Fetch("SNDS", 4) & 0xF;
  U32 colour = s_u32Fetch("SNRC", 16);
  // 16 cannot be stored in a nibble and stands here for a colour picked at random from 0 to 14.
  if (colour == 16) colour = static_cast<U32>(std::rand()) % 15;
  s_vSetNibble(s_trackItem("SNS", track), track, style);
  s_vSetNibble(s_trackItem("SNC", track), track, colour);
  const FOURCHARID visibility = s_visibilityItem(track);
  // If the item does not exist yet, the value stays all ones, so the other tracks in it remain
  // visible.
  U32 bits = 0xFFFFFFFF;
  H_DATABASE_bFetchU32(visibility, &bits, nullptr, nullptr);
  if ((s_u32Fetch("SNDV", 1) & 0xFF) != 0) bits |= s_u32VisibilityBit(track);
  else bits &= ~s_u32VisibilityBit(track);
  H_DATABASE_bUpdateValueU32(visibility, bits, P_NORMAL);
  s_unlock();
  return static_cast<U16>(slot);
}

void T_NAV_vRenameTrack(U32 u32Track, const char* pcName) {
  if (u32Track >= NAV_MAX_TRACKS || pcName == nullptr) return;
  s_lock();
  // The whole track is loaded because the file holds header and points together, and a new name
  // means writing both again. The shared buffer stays taken until the save is done.
  TRACK* pTrack = T_NAV_NVRAM_pLoadTrack(static_cast<S32>(u32Track));
  std::memset(pTrack->sHeader.sName, 0, sizeof pTrack->sHeader.sName);
  s_vCopyName(pTrack->sHeader.sName, sizeof pTrack->sHeader.sName, pcName, sizeof pTrack->sHeader.sName);
  pTrack->sHeader.sName[19] = 0;
  s_TrackHeader[u32Track] = pTrack->sHeader;
  T_NAV_NVRAM_vSaveTrack(pTrack, static_cast<U16>(u32Track), FALSE);
  T_NAV_NVRAM_vReleaseTrack();
  s_unlock();
}

void T_NAV_vDeleteTrack(U32 u32Track, BOOLEAN bOverridePointOfSale) {
  if (u32Track >= NAV_MAX_TRACKS) return;
  s_lock();
  if (s_TrackHeader[u32Track].u16Count != 0) T_NAV_NVRAM_vDeleteTrack(static_cast<U16>(u32Track), bOverridePointOfSale);
  std::memset(&s_TrackHeader[u32Track], 0, sizeof(TRACK_HEADER));
  // Leaves the visibility bit set, so the slot does not stay hidden from an earlier track.
  T_NAV_vSetTrackVisibility(u32Track, TRUE);
  s_unlock();
}

BOOLEAN T_NAV_bGetTrackVisibility(U32 u32Track) {
  if (u32Track >= NAV_MAX_TRACKS) return FALSE;
  U32 bits = 0;
  // A missing item means visible, which agrees with the all-ones start value in
  // T_NAV_vSetTrackVisibility.
  if (!H_DATABASE_bFetchU32(s_visibilityItem(u32Track), &bits, nullptr, nullptr)) return TRUE;
  return (bits & s_u32VisibilityBit(u32Track)) != 0;
}

void T_NAV_vSetTrackVisibility(U32 u32Track, BOOLEAN bVisible) {
  if (u32Track >= NAV_MAX_TRACKS) return;
  U32 bits = 0xFFFFFFFF;
  H_DATABASE_bFetchU32(s_visibilityItem(u32Track), &bits, nullptr, nullptr);
  if (bVisible) bits |= s_u32VisibilityBit(u32Track);
  else bits &= ~s_u32VisibilityBit(u32Track);
  H_DATABASE_bUpdateValueU32(s_visibilityItem(u32Track), bits, P_NORMAL);
}

U32 T_NAV_nGetTrackStyle(U32 u32Track) { return s_u32Nibble(s_trackItem("SNS", u32Track % NAV_MAX_TRACKS), u32Track, 4); }
void T_NAV_bSetTrackStyle(U32 u32Track, U32 u32Style) {
  s_vSetNibble(s_trackItem("SNS", u32Track % NAV_MAX_TRACKS), u32Track, u32Style);
}
// 16 lies outside a nibble, so a caller can tell "no colour stored" from colours 0 to 15.
U32 T_NAV_nGetTrackColor(U32 u32Track) { return s_u32Nibble(s_trackItem("SNC", u32Track % NAV_MAX_TRACKS), u32Track, 16); }
void T_NAV_bSetTrackColor(U32 u32Track, U32 u32Color) {
  s_vSetNibble(s_trackItem("SNC", u32Track % NAV_MAX_TRACKS), u32Track, u32Color);
}

void T_NAV_vGetTracks(U32* pu32Count, U16* pu16Indexes) {
  if (pu32Count == nullptr || pu16Indexes == nullptr) return;
  s_lock();
  std::vector<U16> used;
  for (U32 i = 0; i < NAV_MAX_TRACKS; i++)
    if (s_TrackHeader[i].u16Count != 0) used.push_back(static_cast<U16>(i));
  // The names are copied into zeroed buffers of 22 bytes, so one that fills its 20 bytes is still
  // terminated when compared.
  std::stable_sort(used.begin(), used.end(), [](U16 a, U16 b) {
    char x[22] = {}, y[22] = {};
    std::memcpy(x, s_TrackHeader[a].sName, 20);
    std::memcpy(y, s_TrackHeader[b].sName, 20);
    return U_WSTRING_s32w_strncmp(x, y, 0) < 0;
  });
  *pu32Count = static_cast<U32>(used.size());
  std::copy(used.begin(), used.end(), pu16Indexes);
  s_unlock();
}

// Steps through visible tracks whose bounding box touches the square reaching s32Window to each
// side of the centre. Start with the index at -1 and call until FALSE. Free slots are not filtered
// out here, so the caller looks at the header's count.
BOOLEAN T_NAV_bScanVisibleTracks(POINT* pCentre, S32 s32Window, S32* ps32Index, TRACK_HEADER** ppHeader) {
  if (pCentre == nullptr || ps32Index == nullptr) return FALSE;
  for ((*ps32Index)++; *ps32Index >= 0 && *ps32Index < static_cast<S32>(NAV_MAX_TRACKS); (*ps32Index)++) {
    const U32 track = static_cast<U32>(*ps32Index);
    U32 bits = 0;
    if (H_DATABASE_bFetchU32(s_visibilityItem(track), &bits, nullptr, nullptr) && (bits & s_u32VisibilityBit(track)) == 0) {
      continue;
    }
    const TRACK_HEADER& h = s_TrackHeader[track];
    // Takes the short way round the world: a difference beyond the limit is brought back by one
    // world width, so a track just across the date line counts as near.
    auto wrap = [](S64 dx) -> S64 {
      if (dx > NAV_X_LIMIT) dx -= NAV_WORLD_WIDTH;
      else if (dx < -NAV_X_LIMIT) dx += NAV_WORLD_WIDTH;
      return dx;
    };
    // Computed in 64 bits, because the difference of two 32-bit coordinates can exceed 32 bits.
    const S64 dx1 = wrap(static_cast<S64>(h.ptLowerLeft.x) - pCentre->x);
    const S64 dx2 = wrap(static_cast<S64>(h.ptUpperRight.x) - pCentre->x);
    const S64 dy1 = static_cast<S64>(h.ptLowerLeft.y) - pCentre->y;
    const S64 dy2 = static_cast<S64>(h.ptUpperRight.y) - pCentre->y;
    // The boxes overlap when the track's left and lower edges are not beyond the window and its
    // right and upper edges not before it. With a window of 100, a track from 80 to 300 touches
    // it, one from 120 to 300 does not.
    if (dx1 <= s32Window && dy1 <= s32Window && dx2 >= -static_cast<S64>(s32Window) && dy2 >= -static_cast<S64>(s32Window)) {
      if (ppHeader != nullptr) *ppHeader = &s_TrackHeader[track];
      return TRUE;
    }
  }
  return FALSE;
}

// ---------------------------------------------------------------- records from the PC link
void T_NAV_vConvertAndSaveItem(U8* pu8Record, U32 u32Bytes) {
  if (pu8Record == nullptr || u32Bytes < sizeof(NAV_DATA_STRUCTURE_HEADER)) return;
  NAV_DATA_STRUCTURE_HEADER header;
  header.u8Type = pu8Record[0];
  header.u8Version = pu8Record[1];
  // The header is put together byte by byte, low byte first, so alignment and the processor's byte
  // order do not matter: 0x1C 0x00 gives 28.
  header.u16Size = static_cast<U16>(pu8Record[2] | (pu8Record[3] << 8));
  header.u16Index = static_cast<U16>(pu8Record[4] | (pu8Record[5] << 8));
  header.u16Reserved = static_cast<U16>(pu8Record[6] | (pu8Record[7] << 8));
  const U32 bodyBytes = u32Bytes - sizeof header;
  U8* pBody = pu8Record + sizeof header;
  const U32 needed = header.u8Type == NAV_FILE_WAYPOINT ? NAV_SLOT_BYTES
                     : header.u8Type == NAV_FILE_ROUTE  ? NAV_ROUTE_BYTES
                     : header.u8Type == NAV_FILE_TRACK  ? TRACK_RECORD_BYTES
                                                        : 0;
  // An unknown type has a needed size of 0 and is refused with the bodies that are too short, so
  // the fixed-size conversions below do not read past the buffer.
  if (needed == 0 || bodyBytes < needed) return;
  // The body is converted in place, so the caller's buffer no longer holds the received bytes
  // afterwards.
  T_NAV_DATA_vBigEndianToHost(&header, pBody);
  // The converter reads the header (host order, as the header is laid out) and the record.
  std::vector<U8> source(sizeof header + bodyBytes);
  source[0] = header.u8Type;
  source[1] = header.u8Version;
  std::memcpy(&source[2], &header.u16Size, 2);
  std::memcpy(&source[4], &header.u16Index, 2);
  std::memcpy(&source[6], &header.u16Reserved, 2);
  std::memcpy(source.data() + sizeof header, pBody, bodyBytes);
  const U16 index = header.u16Index;
  s_lock();
  if (header.u8Type == NAV_FILE_WAYPOINT && index < NAV_WAYPOINT_SLOTS) {
    U8 record[NAV_SLOT_BYTES] = {};
    T_NAV_DATA_nConvertRecord(nullptr, record, source.data());
    WAYPOINT& w = s_Waypoint[0][index];
    NAV_vWaypointFromBytes(record, &w);
    s_vRaiseMark(0, index);
    T_NAV_NVRAM_vSaveWaypoint(&w, index, TRUE);
    s_WaypointHashTable[index] = T_NAV_TWR_u16HashWaypoint(&w);
  } else if (header.u8Type == NAV_FILE_ROUTE && index < NAV_MAX_ROUTES) {
    U8 record[NAV_ROUTE_BYTES] = {};
    T_NAV_DATA_nConvertRecord(nullptr, record, source.data());
    ROUTE route;
    NAV_vRouteFromBytes(record, &route);
    // Checked before the table is touched: a route with more points than the array holds leaves
    // the stored one as it was.
    if (route.nCount <= NAV_MAX_ROUTE_POINTS) {
      s_Route[index] = route;
      T_NAV_NVRAM_vSaveRoute(&route, index, TRUE);
      s_RouteBackup[index] = route;
    }
  } else if (header.u8Type == NAV_FILE_TRACK && index < NAV_MAX_TRACKS) {
    std::vector<U8> record(TRACK_RECORD_BYTES);
    T_NAV_DATA_nConvertRecord(nullptr, record.data(), source.data());
    TRACK_HEADER h;
    NAV_vTrackHeaderFromBytes(record.data(), &h);
    // Loading is the way to obtain the shared track buffer; its content is replaced below, and the
    // release after the test covers the refused case too.
    TRACK* pTrack = T_NAV_NVRAM_pLoadTrack(index);
    // Count and first delta are positions in the track's arrays, so they are checked on the bare
    // header before the whole track is unpacked.
    if (h.u16Count <= TRACK_MAX_POINTS && h.u16FirstDelta < TRACK_DELTA_COUNT) {
      U_NAV_vTrackFromBytes(record.data(), pTrack);
      T_NAV_NVRAM_vSaveTrack(pTrack, index, TRUE);
      s_TrackHeader[index] = pTrack->sHeader;
      T_NAV_vSetTrackVisibility(index, TRUE);
    }
    T_NAV_NVRAM_vReleaseTrack();
  }
  s_unlock();
}

// ---------------------------------------------------------------- route statistics and deletion
// The route statistics and compaction are in t_nav_twr_bulk.

BOOLEAN T_NAV_bDeleteRoute(U32 u32Route, BOOLEAN bOverridePointOfSale) {
  if (u32Route >= NAV_MAX_ROUTES) return FALSE;
  const T_NAV_NVRAM_CHANGE change;  // the route and the points it alone held, as one step
  s_lock();
  if (s_bRouteFree(s_Route[u32Route])) {
    s_unlock();
    return FALSE;
  }
  s_nRoutesUsed--;
  T_NAV_NVRAM_vDeleteRoute(static_cast<U16>(u32Route), bOverridePointOfSale);
  // Copied before the slot is cleared, because the points are needed afterwards to report the
  // links that went with the route.
  const ROUTE old = s_Route[u32Route];
  std::memset(&s_RouteBackup[u32Route], 0, sizeof(ROUTE));
  std::memset(&s_Route[u32Route], 0, sizeof(ROUTE));
  s_vNamePointsGone(old, nullptr);
  // TRUE counts the route bounds again without moving routes, so slot numbers held elsewhere stay
  // valid.
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  s_unlock();
  if (s_u32Fetch("CLRT", NAV_NO_INDEX) == u32Route) T_NAV_vUnregister_Last_Saved_Route_Menu();
  return TRUE;
}
