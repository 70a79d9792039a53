// Navigation data spaces: the selection space, the import buffer, the EX and FromMMC families
// and the collection of a space.
#include "nav/store/t_nav_twr_space.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "gfx/text/u_wstring.h"

namespace {

// Default allocator, used until another is installed. The memory must come back zeroed, because
// the tables rely on it: a zero count is what marks a route, track or recorded-track entry as
// free.
void* s_pvCalloc(size_t n) { return std::calloc(1, n); }
void s_vFree(void* p) { std::free(p); }
T_NAV_SPACE_CALLOC_FN s_pfnCalloc = s_pvCalloc;
T_NAV_SPACE_FREE_FN s_pfnFree = s_vFree;

// The selection space: its descriptor and tables are made together and released together.
NAV_DATA_SPACE* s_pSelectNavData = nullptr;
// True only while the descriptor and all four of its tables exist. The getter tests this flag, not
// the pointer alone.
bool s_bSelectMade = false;

// The import buffer and its mark.
WAYPOINT* s_pWaypoint_MMC = nullptr;
ROUTE* s_pRoute_MMC = nullptr;
TRACK_HEADER* s_pTrackHeader_MMC = nullptr;
ROVELO_HEADER* s_pRoveloHeader_MMC = nullptr;
// The slot where the next imported slot record goes, from 0 to NAV_SPACE_SLOTS. At the upper limit
// the buffer is full and further slot records are refused.
S32 s_nMaxUsedWaypointIndex_MMC = 0;

void s_lock(void) { L_MUTEX_LockWait(RES_NAV_DATA); }
void s_unlock(void) { L_MUTEX_Unlock(RES_NAV_DATA); }

int s_nLanguage(void) { return nCurrentLanguage(); }
// Language numbers from LANGUAGE_JAPANESE through 26 take the 16-bit name path; the others keep
// names as single bytes.
bool s_bWide(void) { return s_nLanguage() >= static_cast<int>(LANGUAGE_JAPANESE) && s_nLanguage() <= 26; }

template <typename T>
void s_vRelease(T** pp) {
  // The free function is called even when the pointer is null, for instance when a buffer that was
  // never made is freed, so an installed one has to accept null. Clearing the pointer afterwards
  // makes a second release harmless.
  s_pfnFree(*pp);
  *pp = nullptr;
}

// Four tables allocated together: all of them or none (what was made is freed again). A failure
// is logged with the table's name, as "IntializeNavData Buffer - Memory Allocation for
// pRoveloHeader failed".
bool s_bAllocTables(WAYPOINT** ppSlots, ROUTE** ppRoutes, TRACK_HEADER** ppTracks, ROVELO_HEADER** ppRovelos,
                    const char* pcWhat) {
  // Holds the name of the first table that could not be made. Once it is set, the later tables are
  // not requested and their pointers become null, so after a failure each of the four pointers has
  // a defined value.
  const char* failed = nullptr;
  *ppSlots = static_cast<WAYPOINT*>(s_pfnCalloc(sizeof(WAYPOINT) * NAV_SPACE_SLOTS));
  if (*ppSlots == nullptr) failed = "pWaypoint";
  *ppRoutes = failed != nullptr ? nullptr : static_cast<ROUTE*>(s_pfnCalloc(sizeof(ROUTE) * NAV_SPACE_ITEMS));
  if (failed == nullptr && *ppRoutes == nullptr) failed = "pRoute";
  *ppTracks = failed != nullptr
                  ? nullptr
                  : static_cast<TRACK_HEADER*>(s_pfnCalloc(sizeof(TRACK_HEADER) * NAV_SPACE_ITEMS));
  if (failed == nullptr && *ppTracks == nullptr) failed = "pTrackHeader";
  *ppRovelos = failed != nullptr
                   ? nullptr
                   : static_cast<ROVELO_HEADER*>(s_pfnCalloc(sizeof(ROVELO_HEADER) * NAV_SPACE_ITEMS));
  if (failed == nullptr && *ppRovelos == nullptr) failed = "pRoveloHeader";
  if (failed == nullptr) return true;
  log_me("%s - Memory Allocation for %s failed", pcWhat, failed);
  // The recorded-track table needs no release here: it is the last one requested, so on any
  // failure its pointer is already null.
  s_vRelease(ppSlots);
  s_vRelease(ppRoutes);
  s_vRelease(ppTracks);
  return false;
}

// Usable length of a table: 0 without a table, otherwise the count in the descriptor limited to
// the fixed capacity. The loops and index checks of the EX functions go through these four
// helpers, so a count that is too large cannot take them past the capacity.
U32 s_u32Slots(const NAV_DATA_SPACE* p) {
  return p->pWaypoint == nullptr ? 0 : std::min<U32>(p->u16WaypointCount, NAV_SPACE_SLOTS);
}
U32 s_u32Routes(const NAV_DATA_SPACE* p) {
  return p->pRoute == nullptr ? 0 : std::min<U32>(p->u16RouteCount, NAV_SPACE_ITEMS);
}
U32 s_u32Tracks(const NAV_DATA_SPACE* p) {
  return p->pTrackHeader == nullptr ? 0 : std::min<U32>(p->u16TrackCount, NAV_SPACE_ITEMS);
}
U32 s_u32Rovelos(const NAV_DATA_SPACE* p) {
  return p->pRoveloHeader == nullptr ? 0 : std::min<U32>(p->u16RoveloCount, NAV_SPACE_ITEMS);
}

// A route without points still counts as used while it has a date; both fields must be zero.
// Clearing the whole record therefore frees it.
bool s_bRouteFree(const ROUTE& r) { return r.nCount == 0 && r.u32DateTime == 0; }

// Run by the EX add functions when a table has no free entry. It clears whatever the root group
// does not reach, so a record that was added but not yet linked into a group can be lost at the
// next collection.
void s_vCollect(NAV_DATA_SPACE* pData) {
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(pData, T_NAV_GROUP_DATA_nGetRootGroup());
}

// The name of a waypoint added to a space in a 16-bit language: Japanese widened; Korean and
// Chinese the marker 0xFDFF and the first four characters; at most five 16-bit characters.
void s_vSpaceName(char name[12]) {
  const int language = s_nLanguage();
  if (language == static_cast<int>(LANGUAGE_JAPANESE)) {
    // The name field may fill all 12 bytes without a terminator; the two extra zero bytes in the
    // copy provide one for the conversion.
    char narrow[14] = {}, wide[16] = {};
    std::memcpy(narrow, name, 12);
    U_WSTRING_vAscii2Unicode(wide, narrow, 12, TRUE);
    std::memcpy(name, wide, 12);
  } else if (language >= static_cast<int>(LANGUAGE_KOREAN) &&
             language <= static_cast<int>(LANGUAGE_TRADITIONAL_CHINESE)) {
    const U32 first = (static_cast<U8>(name[0]) << 8) | static_cast<U8>(name[1]);
    // A name whose first two bytes already lie in 0xFDD0 to 0xFDFF is left as it is, so a name
    // that carries the marker is not converted twice. For example, bytes FD FF give 0xFDFF and are
    // kept, while "AB" gives 0x4142 and is converted.
    if (first < 0xFDD0 || first > 0xFDFF) {
      char narrow[14] = {}, wide[28] = {};
      std::memcpy(narrow, name, 12);
      U_WSTRING_vAscii2Unicode(wide, narrow, 24, TRUE);
      std::memset(name, 0, 12);
      name[0] = static_cast<char>(0xFD);
      name[1] = static_cast<char>(0xFF);
      // Two marker bytes and four 16-bit characters fill bytes 0 to 9, which leaves the last two
      // bytes for the terminator.
      std::memcpy(name + 2, wide, 8);
    }
  }
  // Bytes 10 and 11 form the 16-bit terminator. This also cuts a widened Japanese name from six
  // characters to five.
  name[10] = name[11] = 0;
}

}  // namespace

// Null restores the default for that function. Change the pair only while no buffer is held, since
// a table is released with whichever free function is installed at that moment, not with the
// partner of the one that made it.
void T_NAV_SPACE_vSetAllocator(T_NAV_SPACE_CALLOC_FN pfnCalloc, T_NAV_SPACE_FREE_FN pfnFree) {
  s_pfnCalloc = pfnCalloc != nullptr ? pfnCalloc : s_pvCalloc;
  s_pfnFree = pfnFree != nullptr ? pfnFree : s_vFree;
}

// ---------------------------------------------------------------- buffers
void T_NAV_vInitializeNavDataBuffer(void) {
  // An earlier selection space is released first, so pointers taken from it are invalid after this
  // call, even if the new allocation fails.
  T_NAV_vFreeNavDataBuffer();
  s_pSelectNavData = static_cast<NAV_DATA_SPACE*>(s_pfnCalloc(sizeof(NAV_DATA_SPACE)));
  if (s_pSelectNavData == nullptr) {
    log_me("IntializeNavData Buffer - Memory Allocation for the descriptor failed");
    return;
  }
  NAV_DATA_SPACE& d = *s_pSelectNavData;
  if (!s_bAllocTables(&d.pWaypoint, &d.pRoute, &d.pTrackHeader, &d.pRoveloHeader, "IntializeNavData Buffer")) {
    s_vRelease(&s_pSelectNavData);
    return;
  }
  // The counts are set to full capacity, not to the number of used entries: they tell the helpers
  // how far to search, and free entries are recognised by their contents.
  d.u16WaypointCount = NAV_SPACE_SLOTS;
  d.u16RouteCount = d.u16TrackCount = d.u16RoveloCount = NAV_SPACE_ITEMS;
  // Set last, so the getter does not hand out a descriptor whose tables are incomplete.
  s_bSelectMade = true;
}

void T_NAV_vFreeNavDataBuffer(void) {
  s_bSelectMade = false;
  if (s_pSelectNavData == nullptr) return;
  NAV_DATA_SPACE& d = *s_pSelectNavData;
  s_vRelease(&d.pWaypoint);
  s_vRelease(&d.pRoute);
  s_vRelease(&d.pTrackHeader);
  s_vRelease(&d.pRoveloHeader);
  d.u16WaypointCount = d.u16RouteCount = d.u16TrackCount = d.u16RoveloCount = 0;
  s_vRelease(&s_pSelectNavData);
}

// Callers must check for null before passing the result on: the EX functions take a null space to
// mean the default store, and an add or delete would then act on that store instead.
NAV_DATA_SPACE* T_NAV_nGetSelectNavDataSpace(void) { return s_bSelectMade ? s_pSelectNavData : nullptr; }

// If one table cannot be made, all four pointers stay null. The FromMMC functions then return null
// or NAV_NO_INDEX, so the failure shows at their first use.
void T_NAV_vInitializeImportingBuffer(void) {
  T_NAV_vFreeImportingBuffer();
  s_bAllocTables(&s_pWaypoint_MMC, &s_pRoute_MMC, &s_pTrackHeader_MMC, &s_pRoveloHeader_MMC, "Importing Buffer");
  s_nMaxUsedWaypointIndex_MMC = 0;
}

void T_NAV_vFreeImportingBuffer(void) {
  s_vRelease(&s_pWaypoint_MMC);
  s_vRelease(&s_pRoute_MMC);
  s_vRelease(&s_pTrackHeader_MMC);
  s_vRelease(&s_pRoveloHeader_MMC);
  s_nMaxUsedWaypointIndex_MMC = 0;
}

WAYPOINT* T_NAV_pGetWaypointDataSpaceOnMMC(void) { return s_pWaypoint_MMC; }

void T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(S32 nIndex) {
  // The mark only moves up until the buffer is made or freed again. With the mark at 7, passing 8
  // moves it to 8, and passing 3 afterwards leaves it at 8.
  s_nMaxUsedWaypointIndex_MMC = std::clamp<S32>(std::max(s_nMaxUsedWaypointIndex_MMC, nIndex), 0, NAV_SPACE_SLOTS);
}
S32 T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC(void) { return s_nMaxUsedWaypointIndex_MMC; }

// ---------------------------------------------------------------- EX: waypoints
WAYPOINT* T_NAV_pGetWaypointEX(NAV_DATA_SPACE* pData, U32 u32Index) {
  if (u32Index == NAV_NO_INDEX) return nullptr;
  if (pData == nullptr) return T_NAV_pGetWaypoint(u32Index);
  return u32Index < s_u32Slots(pData) ? &pData->pWaypoint[u32Index] : nullptr;
}

U16 T_NAV_u16WaypointAddEX(NAV_DATA_SPACE* pData, WAYPOINT* pWaypoint, BOOLEAN bImport) {
  if (pData == nullptr) return T_NAV_u16WaypointAdd(pWaypoint, bImport, FALSE);
  // Only statuses from NAV_KIND_SAVED to NAV_KIND_MOB are accepted here; a record with another
  // status is refused before the table is searched.
  if (pWaypoint == nullptr || pWaypoint->u8Status < NAV_KIND_SAVED || pWaypoint->u8Status > NAV_KIND_MOB)
    return NAV_NO_INDEX;
  for (U32 i = 0; i < s_u32Slots(pData); i++) {
    WAYPOINT& w = pData->pWaypoint[i];
    if (w.u8Status != NAV_KIND_FREE) continue;
    w = *pWaypoint;
    // Imported names are stored byte for byte. The conversion works on the copy in the table, so
    // the caller's record keeps its name.
    if (!bImport && s_bWide()) s_vSpaceName(w.sName);
    return static_cast<U16>(i);
  }
  s_vCollect(pData);
  return NAV_NO_INDEX;
}

U16 T_NAV_nAddWaypointEX(NAV_DATA_SPACE* pData, WAYPOINT* pWaypoint, BOOLEAN bImport) {
  return T_NAV_u16WaypointAddEX(pData, pWaypoint, bImport);
}

BOOLEAN T_NAV_bDeleteWaypointEX(NAV_DATA_SPACE* pData, U32 u32Index, BOOLEAN bOverridePointOfSale) {
  if (pData == nullptr) return T_NAV_bDeleteWaypoint(u32Index, bOverridePointOfSale);
  if (u32Index < s_u32Slots(pData) && pData->pWaypoint[u32Index].u8Status != NAV_KIND_FREE) {
    std::memset(&pData->pWaypoint[u32Index], 0, sizeof(WAYPOINT));
  }
  return FALSE;
}

// A slot with a status outside NAV_KIND_SAVED to NAV_KIND_MOB does not count as a waypoint, even
// if it is in use.
BOOLEAN T_NAV_bWaypointsExistEX(NAV_DATA_SPACE* pData) {
  if (pData == nullptr) return T_NAV_bWaypointsExist();
  for (U32 i = 0; i < s_u32Slots(pData); i++) {
    const U8 kind = pData->pWaypoint[i].u8Status;
    if (kind >= NAV_KIND_SAVED && kind <= NAV_KIND_MOB) return TRUE;
  }
  return FALSE;
}

// ---------------------------------------------------------------- EX: routes
ROUTE* T_NAV_pGetRouteEX(NAV_DATA_SPACE* pData, U32 u32Route) {
  if (pData == nullptr) return T_NAV_pGetRoute(u32Route);
  return u32Route < s_u32Routes(pData) ? &pData->pRoute[u32Route] : nullptr;
}

// The first pass looks for a free entry; if there is none, the space is collected and searched
// once more. The sharing flag matters only for the default store. The entry is not reserved, so
// the caller has to fill it before asking again.
U16 T_NAV_u16FindAvailableRouteEX(NAV_DATA_SPACE* pData, BOOLEAN bNotShared) {
  if (pData == nullptr) return T_NAV_u16FindAvailableRoute(bNotShared);
  for (int pass = 0; pass < 2; pass++) {
    for (U32 i = 0; i < s_u32Routes(pData); i++)
      if (s_bRouteFree(pData->pRoute[i])) return static_cast<U16>(i);
    if (pass == 0) s_vCollect(pData);
  }
  return NAV_NO_INDEX;
}

U16 T_NAV_u16RouteAddEX(NAV_DATA_SPACE* pData, ROUTE* pRoute) {
  if (pData == nullptr) return T_NAV_u16RouteAdd(pRoute);
  if (pRoute == nullptr) return NAV_NO_INDEX;
  const U16 n = T_NAV_u16FindAvailableRouteEX(pData, pRoute->bRtNotShared);
  if (n == NAV_NO_INDEX) return NAV_NO_INDEX;
  ROUTE& r = pData->pRoute[n];
  r = *pRoute;
  if (s_bWide()) {
    char narrow[22] = {}, wide[24] = {};
    std::memcpy(narrow, r.sName, sizeof r.sName);
    // The table entry is converted, not the caller's route. Only the first 12 bytes of the widened
    // name are kept, and the rest of the field is cleared.
    U_WSTRING_vAscii2Unicode(wide, narrow, 12, TRUE);
    std::memset(r.sName, 0, sizeof r.sName);
    std::memcpy(r.sName, wide, 12);
  }
  return n;
}

U16 T_NAV_nAddRouteEX(NAV_DATA_SPACE* pData, ROUTE* pRoute) {
  return pData == nullptr ? T_NAV_nAddRoute(pRoute) : T_NAV_u16RouteAddEX(pData, pRoute);
}

BOOLEAN T_NAV_bDeleteRouteEX(NAV_DATA_SPACE* pData, U32 u32Route, BOOLEAN bOverridePointOfSale) {
  if (pData == nullptr) return T_NAV_bDeleteRoute(u32Route, bOverridePointOfSale);
  if (u32Route >= s_u32Routes(pData) || s_bRouteFree(pData->pRoute[u32Route])) return FALSE;
  std::memset(&pData->pRoute[u32Route], 0, sizeof(ROUTE));
  return TRUE;
}

// For a space this overwrites the entry whether or not it was in use, and ignores a null route or
// a number out of range without a report. The override flag is only passed on to the default
// store.
void T_NAV_vRouteStoreEX(NAV_DATA_SPACE* pData, U32 u32Route, ROUTE* pRoute, BOOLEAN bOverridePointOfSale) {
  if (pData == nullptr) {
    T_NAV_vRouteStore(u32Route, pRoute, bOverridePointOfSale, FALSE);
    return;
  }
  if (pRoute != nullptr && u32Route < s_u32Routes(pData)) pData->pRoute[u32Route] = *pRoute;
}

void T_NAV_vSaveRouteEX(NAV_DATA_SPACE* pData, U32 u32Route, ROUTE* pRoute, BOOLEAN bOverridePointOfSale) {
  if (pData == nullptr) {
    T_NAV_bSaveRoute(u32Route, pRoute, bOverridePointOfSale);
    return;
  }
  if (pRoute != nullptr && u32Route < s_u32Routes(pData)) pData->pRoute[u32Route] = *pRoute;
}

// ---------------------------------------------------------------- EX: saved-track headers
TRACK_HEADER* T_NAV_pGetTrackHeaderEX(NAV_DATA_SPACE* pData, U32 u32Track) {
  if (pData == nullptr) return T_NAV_pGetTrackHeader(u32Track);
  return u32Track < s_u32Tracks(pData) ? &pData->pTrackHeader[u32Track] : nullptr;
}

// Unlike the other add functions, this one does not choose the entry: the header goes to u16Number
// and replaces what is there. The search for a free entry only decides whether to collect first.
// Only the header is stored in the space, and the caller's track header also receives the new date
// and name.
U16 T_NAV_nAddTrackEX(NAV_DATA_SPACE* pData, TRACK* pTrack, U32 u32Date, const char* pcName,
                      BOOLEAN bOverridePointOfSale, U16 u16Number) {
  if (pData == nullptr) return T_NAV_nAddTrack(pTrack, u32Date, pcName, bOverridePointOfSale);
  if (pTrack == nullptr) return NAV_NO_INDEX;
  bool full = true;
  for (U32 i = 0; i < s_u32Tracks(pData) && full; i++) full = pData->pTrackHeader[i].u16Count != 0;
  if (full) s_vCollect(pData);
  if (u16Number >= s_u32Tracks(pData)) return NAV_NO_INDEX;
  TRACK_HEADER& h = pTrack->sHeader;
  h.u32DateTime = u32Date;
  char number[8];
  // Without a name the track is called by its number counted from one, with at least two digits:
  // entry 4 becomes "05".
  std::snprintf(number, sizeof number, "%02u", static_cast<unsigned>(u16Number + 1));
  const bool named = pcName != nullptr && pcName[0] != 0;
  std::memset(h.sName, 0, sizeof h.sName);
  if (s_bWide()) {
    char wide[24] = {};
    U_WSTRING_vAscii2Unicode(wide, named ? pcName : number, named ? 18 : 20, TRUE);
    std::memcpy(h.sName, wide, named ? 18 : 20);
    // A given name supplies 18 bytes and the last two are cleared as the 16-bit terminator.
    if (named) h.sName[18] = h.sName[19] = 0;
  } else {
    // strncpy adds no terminator when the name fills the field, so the last byte is set by hand.
    std::strncpy(h.sName, named ? pcName : number, sizeof h.sName);
    h.sName[19] = 0;
  }
  pData->pTrackHeader[u16Number] = h;
  return u16Number;
}

void T_NAV_vDeleteTrackEX(NAV_DATA_SPACE* pData, U32 u32Track, BOOLEAN bOverridePointOfSale) {
  if (pData == nullptr) {
    T_NAV_vDeleteTrack(u32Track, bOverridePointOfSale);
    return;
  }
  if (u32Track < s_u32Tracks(pData)) std::memset(&pData->pTrackHeader[u32Track], 0, sizeof(TRACK_HEADER));
}

BOOLEAN T_NAV_bGetTrackVisibilityEX(NAV_DATA_SPACE* pData, U32 u32Track) {
  if (pData == nullptr) return T_NAV_bGetTrackVisibility(u32Track);
  // For a space the answer depends on the number alone; the entry's contents are not looked at.
  return u32Track < NAV_MAX_TRACKS ? TRUE : FALSE;
}

// ---------------------------------------------------------------- EX: recorded-track headers
ROVELO_HEADER* T_NAV_pGetRoveloHeaderEX(NAV_DATA_SPACE* pData, U32 u32Index) {
  if (pData == nullptr) return T_NAV_pGetRoveloHeader(u32Index & 0xFFFF);
  return u32Index < s_u32Rovelos(pData) ? &pData->pRoveloHeader[u32Index] : nullptr;
}

// There is no forwarding to the default store here: a null space is logged and refused. An entry
// is free while its nCount is zero, so a header stored with a zero count leaves its entry open to
// the next add.
U16 T_NAV_nAddRoveloHeaderEX(NAV_DATA_SPACE* pData, ROVELO_HEADER* pHeader, BOOLEAN bOverridePointOfSale) {
  (void)bOverridePointOfSale;
  if (pData == nullptr) {
    log_me("RoveloHeaderEX is called for DEFAULT_NAV_DATA_SPACE. We shouldn't be here");
    return NAV_NO_INDEX;
  }
  if (pHeader == nullptr) return NAV_NO_INDEX;
  for (int pass = 0; pass < 2; pass++) {
    for (U32 i = 0; i < s_u32Rovelos(pData); i++) {
      if (pData->pRoveloHeader[i].nCount == 0) {
        pData->pRoveloHeader[i] = *pHeader;
        return static_cast<U16>(i);
      }
    }
    if (pass == 0) s_vCollect(pData);
  }
  return NAV_NO_INDEX;
}

void T_NAV_vDeleteRoveloEX(NAV_DATA_SPACE* pData, U32 u32Index, BOOLEAN bOverridePointOfSale) {
  (void)bOverridePointOfSale;
  if (pData == nullptr) {
    log_me("DeleteRovelo EX function is called with DEFAULT_NAV_DATA_SPACE. We shouldn't be here");
    return;
  }
  if (u32Index < s_u32Rovelos(pData)) std::memset(&pData->pRoveloHeader[u32Index], 0, sizeof(ROVELO_HEADER));
}

// ---------------------------------------------------------------- FromMMC
WAYPOINT* T_NAV_pGetWaypointFromMMC(U32 u32Index) {
  // The limit is the capacity of the buffer, not the mark, so slots that have not been filled yet
  // can be read too.
  return s_pWaypoint_MMC != nullptr && u32Index < NAV_SPACE_SLOTS ? &s_pWaypoint_MMC[u32Index] : nullptr;
}

namespace {
// A slot record into the slot at the mark (which does not move).
U16 s_u16AtMark(const void* pRecord) {
  if (pRecord == nullptr || s_pWaypoint_MMC == nullptr) return NAV_NO_INDEX;
  const S32 mark = s_nMaxUsedWaypointIndex_MMC;
  if (mark < 0 || mark >= static_cast<S32>(NAV_SPACE_SLOTS)) return NAV_NO_INDEX;
  // Waypoints and group slots share one table, so exactly sizeof(WAYPOINT) bytes are copied
  // whichever type was passed; a group slot must be at least that large.
  std::memcpy(&s_pWaypoint_MMC[mark], pRecord, sizeof(WAYPOINT));
  return static_cast<U16>(mark);
}
}  // namespace

U16 T_NAV_nAddWaypointFromMMC(WAYPOINT* pWaypoint, BOOLEAN) { return s_u16AtMark(pWaypoint); }
U16 T_NAV_u16WaypointAddFromMMC(WAYPOINT* pWaypoint) { return s_u16AtMark(pWaypoint); }
U16 T_NAV_nAddGroupFromMMC(GROUP_SLOT* pSlot, BOOLEAN) { return s_u16AtMark(pSlot); }
U16 T_NAV_u16GroupAddFromMMC(GROUP_SLOT* pSlot) { return s_u16AtMark(pSlot); }

U16 T_NAV_u16ReplaceRootGroup(GROUP_SLOT* pSlot) {
  if (pSlot == nullptr || s_pWaypoint_MMC == nullptr) return NAV_NO_INDEX;
  const U8 kind = pSlot->header.u8Status;
  // Only a group header or body may take slot 0; anything else leaves the buffer unchanged.
  if (kind != NAV_KIND_GROUP_HEADER && kind != NAV_KIND_GROUP_BODY) return NAV_NO_INDEX;
  std::memcpy(&s_pWaypoint_MMC[0], pSlot, sizeof(WAYPOINT));
  // Raises the mark to at least 1, so that the next slot record does not overwrite the root in
  // slot 0. A higher mark is kept.
  s_nMaxUsedWaypointIndex_MMC = std::max<S32>(s_nMaxUsedWaypointIndex_MMC, 1);
  return 0;
}
U16 T_NAV_nReplaceRootGroup(GROUP_SLOT* pSlot, BOOLEAN) { return T_NAV_u16ReplaceRootGroup(pSlot); }

ROUTE* T_NAV_pGetRouteFromMMC(U32 u32Route) {
  return s_pRoute_MMC != nullptr && u32Route < NAV_SPACE_ITEMS ? &s_pRoute_MMC[u32Route] : nullptr;
}

// Unlike the EX search, a full table does not start a collection here.
U16 T_NAV_u16FindAvailableRouteFromMMC(void) {
  if (s_pRoute_MMC == nullptr) return NAV_NO_INDEX;
  for (U32 i = 0; i < NAV_SPACE_ITEMS; i++)
    if (s_bRouteFree(s_pRoute_MMC[i])) return static_cast<U16>(i);
  return NAV_NO_INDEX;
}

void T_NAV_vSaveRouteFromMMC(U32 u32Route, ROUTE* pRoute) {
  if (pRoute != nullptr && s_pRoute_MMC != nullptr && u32Route < NAV_SPACE_ITEMS) s_pRoute_MMC[u32Route] = *pRoute;
}

TRACK_HEADER* T_NAV_pGetTrackHeaderFromMMC(U32 u32Track) {
  return s_pTrackHeader_MMC != nullptr && u32Track < NAV_SPACE_ITEMS ? &s_pTrackHeader_MMC[u32Track] : nullptr;
}

U16 T_NAV_nAddTrackFromMMC(TRACK* pTrack, U32 u32Date) {
  if (pTrack == nullptr) return NAV_NO_INDEX;
  U16 found = NAV_NO_INDEX;
  s_lock();
  for (U32 i = 0; s_pTrackHeader_MMC != nullptr && i < NAV_SPACE_ITEMS && found == NAV_NO_INDEX; i++) {
    if (s_pTrackHeader_MMC[i].u16Count != 0) continue;
    // The caller's header gets the date only once a free entry has been found; if the table is
    // full, it stays unchanged.
    pTrack->sHeader.u32DateTime = u32Date;
    s_pTrackHeader_MMC[i] = pTrack->sHeader;
    found = static_cast<U16>(i);
  }
  s_unlock();
  return found;
}

ROVELO_HEADER* T_NAV_pGetRoveloHeaderFromMMC(U32 u32Index) {
  return s_pRoveloHeader_MMC != nullptr && u32Index < NAV_SPACE_ITEMS ? &s_pRoveloHeader_MMC[u32Index] : nullptr;
}

U16 T_NAV_nAddRoveloHeaderFromMMC(ROVELO_HEADER* pHeader, U32 u32Date, const char* pcName,
                                  BOOLEAN bOverridePointOfSale) {
  (void)pcName;
  (void)bOverridePointOfSale;
  if (pHeader == nullptr) return NAV_NO_INDEX;
  U16 found = NAV_NO_INDEX;
  s_lock();
  // The date is written into the caller's header before the search, so it changes even when no
  // entry is free.
  pHeader->u32DateTime = u32Date;
  for (U32 i = 0; s_pRoveloHeader_MMC != nullptr && i < NAV_SPACE_ITEMS && found == NAV_NO_INDEX; i++) {
    if (s_pRoveloHeader_MMC[i].nCount != 0) continue;
    s_pRoveloHeader_MMC[i] = *pHeader;
    found = static_cast<U16>(i);
  }
  s_unlock();
  return found;
}

// ---------------------------------------------------------------- collection of a space
namespace {

// One byte for each record, set to 1 when the root group reaches it. Slots marked as reached are
// kept apart from groups already walked: a slot first marked through a waypoint link or a route
// point can still be walked as a group later.
struct SpaceMarks {
  std::vector<U8> slots = std::vector<U8>(NAV_SPACE_SLOTS, 0);
  U8 routes[NAV_SPACE_ITEMS] = {};
  U8 tracks[NAV_SPACE_ITEMS] = {};
  U8 rovelos[NAV_SPACE_ITEMS] = {};
  std::vector<U8> walked = std::vector<U8>(NAV_SPACE_SLOTS, 0);  // headers and bodies met
};

void s_vMarkSlot(SpaceMarks& m, U32 slot) {
  // Slot numbers come from links and route points stored in the space, so one that is out of range
  // is ignored instead of trusted.
  if (slot < NAV_SPACE_SLOTS) m.slots[slot] = 1;
}

// Counts what the group at slot reaches. Headers and bodies are walked at most once, so any
// tree, however damaged, is walked in a bounded number of steps; the depth is bounded too.
void s_vWalk(NAV_DATA_SPACE* pData, SpaceMarks& m, U32 header, U16 unitId, U32 depth) {
  const U32 slots = s_u32Slots(pData);
  if (header >= slots || m.walked[header] != 0 || depth > NAV_GROUP_VISIT_MAX) return;
  const WAYPOINT* table = pData->pWaypoint;
  if (table[header].u8Status != NAV_KIND_GROUP_HEADER) return;
  m.walked[header] = 1;
  s_vMarkSlot(m, header);
  U16 next = NAV_GroupHeaderOf(&table[header]).u16FirstBodyIndex;
  while (NAV_bIsGroupLink(next)) {
    const U32 body = NAV_u32GroupSlotOf(next);
    // The chain ends at the first body that is out of range, already walked or of another kind.
    // Records linked only from beyond that point stay unmarked.
    if (body >= slots || m.walked[body] != 0 || table[body].u8Status != NAV_KIND_GROUP_BODY) break;
    m.walked[body] = 1;
    s_vMarkSlot(m, body);
    const GROUP_BODY b = NAV_GroupBodyOf(&table[body]);
    for (U16 link : b.u16Item) {
      switch (NAV_eClassifyLink(link, unitId)) {
        case NAV_LINK_WAYPOINT:
          // The link itself is the slot number, and only values below 0x1000 are marked.
          if (link < 0x1000) s_vMarkSlot(m, link);
          break;
        case NAV_LINK_GROUP:
          s_vWalk(pData, m, NAV_u32GroupSlotOf(link), unitId, depth + 1);
          break;
        case NAV_LINK_ROUTE: {
          // The low 11 bits are the route number; a link ending in 0x005 in those bits means route
          // 5. Numbers beyond the route table are skipped.
          const U32 route = link & 0x7FF;
          if (route >= s_u32Routes(pData)) break;
          m.routes[route] = 1;
          const ROUTE& r = pData->pRoute[route];
          // A reached route keeps its waypoints alive even if no group lists them. The limit stops
          // a damaged point count from running the loop past NAV_MAX_ROUTE_POINTS.
          for (U32 i = 0; i < std::min<U32>(r.nCount, NAV_MAX_ROUTE_POINTS); i++) s_vMarkSlot(m, r.anWaypoint[i]);
          break;
        }
        case NAV_LINK_TRACK:
          m.tracks[link & 0x3F] = 1;
          break;
        case NAV_LINK_ROVELO:
          // The masks give track numbers from 0 to 63 and recorded-track numbers from 0 to 511.
          // They index the mark arrays directly, so NAV_SPACE_ITEMS has to cover them.
          m.rovelos[link & 0x1FF] = 1;
          break;
        case NAV_LINK_FOREIGN_TRACK:  // another unit's track: no record of the space
        case NAV_LINK_NOTHING:
          break;
      }
    }
    if (b.u16NextIndex == next) break;
    next = b.u16NextIndex;
  }
}

void s_vMarkFromRoot(NAV_DATA_SPACE* pData, const GROUP_SLOT* root, SpaceMarks& marks) {
  // The slot number is the root's distance from the start of the table, so the root must lie in
  // this space's own waypoint table.
  const U32 rootSlot = static_cast<U32>(reinterpret_cast<const WAYPOINT*>(root) - pData->pWaypoint);
  s_vWalk(pData, marks, rootSlot, T_NAV_GROUP_DATA_u16Getu7UnitID(), 0);
}

}  // namespace

// Runs the same walk as the collection but deletes nothing and takes no lock. The caller's buffer
// must hold NAV_SPACE_CHECK_BYTES and receives the marks in the order slots, routes, tracks,
// recorded tracks. On FALSE it is left untouched.
BOOLEAN T_NAV_bMarkSpaceReached(NAV_DATA_SPACE* pData, U8* pu8Check) {
  if (pData == nullptr || pData->pWaypoint == nullptr || pu8Check == nullptr) return FALSE;
  const GROUP_SLOT* root = T_NAV_pGetRootGroupSlotEX(pData);
  if (root == nullptr) return FALSE;
  SpaceMarks marks;
  s_vMarkFromRoot(pData, root, marks);
  std::memset(pu8Check, 0, NAV_SPACE_CHECK_BYTES);
  std::memcpy(pu8Check, marks.slots.data(), NAV_SPACE_SLOTS);
  std::memcpy(pu8Check + NAV_SPACE_SLOTS, marks.routes, NAV_SPACE_ITEMS);
  std::memcpy(pu8Check + NAV_SPACE_SLOTS + NAV_SPACE_ITEMS, marks.tracks, NAV_SPACE_ITEMS);
  std::memcpy(pu8Check + NAV_SPACE_SLOTS + 2 * NAV_SPACE_ITEMS, marks.rovelos, NAV_SPACE_ITEMS);
  return TRUE;
}

// Marks what the root group reaches, then clears the used records that were not marked. For a
// space the group argument only matters when it is NAV_LINK_NONE, which stops the call; the walk
// begins at the root whichever group is given.
void T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(NAV_DATA_SPACE* pData, U16 u16GroupID) {
  if (u16GroupID == NAV_LINK_NONE) return;
  if (pData == nullptr) {
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(u16GroupID);
    return;
  }
  s_lock();
  const GROUP_SLOT* root = T_NAV_pGetRootGroupSlotEX(pData);
  if (root == nullptr || pData->pWaypoint == nullptr) {
    // Without its root nothing in the space is known to be unreachable: nothing is deleted.
    log_me("collection of a data space without a root group: nothing deleted");
    s_unlock();
    return;
  }
  SpaceMarks marks;
  s_vMarkFromRoot(pData, root, marks);
  // The sweep starts only after the whole walk is finished, because the links it follows are
  // stored in the slots cleared here. With a space given, the delete functions work on its tables
  // directly and do not take the lock again.
  for (U32 i = 0; i < s_u32Slots(pData); i++)
    if (marks.slots[i] == 0 && pData->pWaypoint[i].u8Status != NAV_KIND_FREE) T_NAV_bDeleteWaypointEX(pData, i, FALSE);
  for (U32 i = 0; i < s_u32Routes(pData); i++)
    if (marks.routes[i] == 0 && !s_bRouteFree(pData->pRoute[i])) T_NAV_bDeleteRouteEX(pData, i, FALSE);
  for (U32 i = 0; i < s_u32Tracks(pData); i++)
    if (marks.tracks[i] == 0 && pData->pTrackHeader[i].u16Count != 0) T_NAV_vDeleteTrackEX(pData, i, FALSE);
  for (U32 i = 0; i < s_u32Rovelos(pData); i++)
    if (marks.rovelos[i] == 0 && pData->pRoveloHeader[i].nCount != 0) T_NAV_vDeleteRoveloEX(pData, i, FALSE);
  s_unlock();
}
