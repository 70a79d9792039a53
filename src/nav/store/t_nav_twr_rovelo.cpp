// The recorded trolling-motor tracks of the store.
#include "nav/store/t_nav_twr_rovelo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "board/navmath/u_fixed_point.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "engine/nv/nv_math.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_sort.h"
#include "gfx/text/u_wstring.h"

namespace {

// Starting minimum for the closest-point search. If no point can be measured it stays in place,
// and 3141592.65 nm times 1852 is about 5.8 billion metres, so s_u32Metres reports 0xFFFFFFFF.
constexpr double s_dStartNm = 3141592.653589793;  // farther than any point
// Length of a hole in the recorded track, about 201 m, at which the back-track stops instead of
// bridging it.
constexpr double s_dGapNm = 0.10862203;           // an eighth of a statute mile
constexpr double s_dNmPerStatuteMile = 0.86897624;
// Unit factors by definition (the same as the conversion table's, and usable before it is filled).
constexpr double s_dMetresPerNm = 1852.0;
constexpr double s_dMetresPerStatuteMile = 1609.344;
constexpr double s_dMetresPerFoot = 0.3048;

// The lock is taken again by a caller that already holds it (s_u16AddAndLink around
// T_NAV_u16RoveloAdd, for one), so each s_lock needs its own s_unlock on every way out.
void s_lock(void) { L_MUTEX_LockWait(RES_NAV_DATA); }
void s_unlock(void) { L_MUTEX_Unlock(RES_NAV_DATA); }

// In these languages a track name is held in 16-bit units, so adding a track converts its name and
// renaming ends it with two zero bytes.
bool s_bWide(void) { return nCurrentLanguage() >= static_cast<int>(LANGUAGE_JAPANESE) && nCurrentLanguage() <= 26; }

ROVELO* s_pSlot(U32 index) { return T_NAV_TWR_pRoveloSlot(index); }
// The stored count may exceed the array, so loops over the points take their limit from here and
// not from nCount.
U32 s_u32Points(const ROVELO_HEADER& h) { return std::min<U32>(h.nCount, NAV_MAX_ROVELO_POINTS); }

// Gives 0 when the time can't be fetched or isn't valid. A track stamped with 0 counts as undated:
// the cursor searches and T_NAV_TWR_bRoveloExist pass over it.
U32 s_u32Now(void) {
  U32 now = 0;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &now, &valid, nullptr) || !valid) return 0;
  return now;
}

// Both coordinates must be fetched, otherwise the origin is returned and distances are measured
// from there. Longitude goes into x and latitude into y.
POINT s_ptBoat(void) {
  S32 lat = 0, lon = 0;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, nullptr, nullptr) ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &lon, nullptr, nullptr)) {
    return POINT{0, 0};
  }
  return POINT{lon, lat};
}

// Bearing (degrees) and rhumb-line distance (nautical miles) from a point whose degrees are
// known to another point; FALSE when the geodesy refuses either.
bool s_bMeasure(const POINT& from, const POSITION& fromPos, const POINT& to, double* pdBearing, double* pdNm) {
  // The bearing has to be worked out first because nv_CalcDistance takes it as input. The outputs
  // are written only after all three steps succeed, so a refused point leaves the caller's values
  // alone.
  POSITION toPos = {};
  FLOAT bearing = 0, distance = 0;
  if (ENG_bIsError(nv_MeterToDegr(&to, &toPos)) || ENG_bIsError(nv_RouteAngle(&from, &to, &bearing)) ||
      ENG_bIsError(nv_CalcDistance(&fromPos, &toPos, bearing, &distance)) || !std::isfinite(distance)) {
    return false;
  }
  *pdBearing = bearing;
  *pdNm = distance;
  return true;
}

bool s_bRhumbNm(const POINT& from, const POINT& to, double* pdNm) {
  POSITION fromPos = {};
  double bearing = 0;
  return !ENG_bIsError(nv_MeterToDegr(&from, &fromPos)) && s_bMeasure(from, fromPos, to, &bearing, pdNm);
}

// Whole metres, cut and not rounded: 1.5 nm gives 2778. The negated test also turns a NaN into 0,
// and values beyond 32 bits stay at the maximum because converting them would be undefined.
U32 s_u32Metres(double nm) {
  const double metres = nm * s_dMetresPerNm;
  if (!(metres >= 0)) return 0;
  return metres >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<U32>(metres);
}

// Linear search that converts the reference point to degrees once and skips points the geodesy
// refuses. The strict comparison keeps the first of equally near points. With no points, or none
// measurable, the result is index 0, bearing 0 and distance 0xFFFFFFFF. Either output pointer may
// be null.
U32 s_u32Closest(const POINT& ref, const ROVELO& r, U32* pu32Bearing, U32* pu32Distance) {
  double best = s_dStartNm, bestBearing = 0;
  U32 bestIndex = 0;
  POSITION refPos = {};
  if (!ENG_bIsError(nv_MeterToDegr(&ref, &refPos))) {
    for (U32 i = 0; i < s_u32Points(r.tHeader); i++) {
      double bearing = 0, nm = 0;
      if (s_bMeasure(ref, refPos, r.aTrackPoints[i], &bearing, &nm) && nm < best) {
        best = nm;
        bestBearing = bearing;
        bestIndex = i;
      }
    }
  }
  if (pu32Bearing != nullptr) {
    // 359.9 becomes 359; a negative bearing, 360 and NaN all become 0, which keeps the result in 0
    // to 359.
    const double whole = std::trunc(bestBearing);
    *pu32Bearing = whole >= 0 && whole < 360 ? static_cast<U32>(whole) : 0;
  }
  if (pu32Distance != nullptr) *pu32Distance = s_u32Metres(best);
  return bestIndex;
}

void s_vSetClosest(ROVELO& r, const POINT& ref) {
  r.tHeader.u32ClosestTP = s_u32Closest(ref, r, &r.tHeader.u32ClosestBRG, &r.tHeader.u32ClosestDTG);
}

// Only a's count limits the loop, so callers must have found the two counts equal first.
bool s_bSamePoints(const ROVELO& a, const ROVELO& b) {
  for (U32 i = 0; i < s_u32Points(a.tHeader); i++) {
    if (a.aTrackPoints[i].x != b.aTrackPoints[i].x || a.aTrackPoints[i].y != b.aTrackPoints[i].y) return false;
  }
  return true;
}

// Equality covers count, date, name and points. Style, colour, visibility and UID are left out, so
// a recoloured copy is still the same track.
bool s_bSameRovelo(const ROVELO& a, const ROVELO& b) {
  return a.tHeader.nCount == b.tHeader.nCount && a.tHeader.u32DateTime == b.tHeader.u32DateTime &&
         std::strncmp(a.tHeader.sName, b.tHeader.sName, sizeof a.tHeader.sName) == 0 && s_bSamePoints(a, b);
}

// A track the cursor searches consider: used, dated, visible and in the current chart view.
bool s_bShown(const ROVELO_HEADER& h) {
  return h.nCount != 0 && h.u32DateTime != 0 && h.u32Visible != 0 && h.u32DisplayedOnChart != 0;
}

S64 s_s64Abs(S64 v) { return v < 0 ? -v : v; }
// Position of the highest set bit: 16384 gives 14, 100000 gives 16, and 0 gives -1.
int s_nLog2(S64 v) {
  int n = -1;
  for (; v > 0; v >>= 1) n++;
  return n;
}

// The lock spans both steps, so no other holder of it finds the track stored but not yet linked to
// the default group. The result of linking isn't looked at: the slot is returned once the track is
// stored.
U16 s_u16AddAndLink(ROVELO* pRovelo) {
  s_lock();
  const U16 slot = T_NAV_u16RoveloAdd(pRovelo);
  if (slot != NAV_NO_INDEX)
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), static_cast<U16>(NAV_LINK_ROVELO_BASE + slot));
  s_unlock();
  return slot;
}

}  // namespace

// ---------------------------------------------------------------- taking tracks in
U16 T_NAV_u16FindAvailableRovelo(void) {
  // A count of 0 is what marks a slot as free. The lowest such slot is returned without reserving
  // it, so the caller must hold the lock until it has filled the slot.
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++)
    if (s_pSlot(i)->tHeader.nCount == 0) return static_cast<U16>(i);
  return NAV_NO_INDEX;
}

// Copies the record into the first free slot, completes its date and name there, then saves it and
// updates the counters. The caller's record isn't changed. NAV_NO_INDEX means a null record or a
// full store.
U16 T_NAV_u16RoveloAdd(ROVELO* pRovelo) {
  if (pRovelo == nullptr) return NAV_NO_INDEX;
  s_lock();
  const U16 slot = T_NAV_u16FindAvailableRovelo();
  if (slot == NAV_NO_INDEX) {
    s_unlock();
    return NAV_NO_INDEX;
  }
  ROVELO& r = *s_pSlot(slot);
  r = *pRovelo;
  if (r.tHeader.u32DateTime == 0) r.tHeader.u32DateTime = s_u32Now();
  if (s_bWide()) {
    // The two spare zero bytes end the name even when it fills its field. The converted text goes
    // through a second buffer because it grows, and is cut to the field size when copied back.
    char narrow[sizeof r.tHeader.sName + 2] = {};
    std::memcpy(narrow, r.tHeader.sName, sizeof r.tHeader.sName);
    char wide[sizeof r.tHeader.sName + 4] = {};
    U_WSTRING_vAscii2Unicode(wide, narrow, sizeof r.tHeader.sName, TRUE);
    std::memcpy(r.tHeader.sName, wide, sizeof r.tHeader.sName);
  }
  // A record without points is copied and its slot number returned, but the slot still counts as
  // free, so it is neither saved nor counted.
  if (r.tHeader.nCount != 0) {
    T_NAV_NVRAM_vSaveRovelo(&r, slot, FALSE);
    // Holds one more than the highest slot used: filling slot 7 raises it to at least 8.
    // T_NAV_u16FindRoveloTrackPoints stops its search there.
    S32* pMax = T_NAV_TWR_pState()->pnMaxUsedRoveloIndex;
    *pMax = std::max<S32>(*pMax, slot + 1);
    (*T_NAV_TWR_pState()->pnRovelosUsed)++;
    T_NAV_vUpdateCursorToWaypointMenuRegistration();
  }
  s_unlock();
  return slot;
}

// Style and colour are set in the caller's own record before it is copied, so the caller sees them
// changed too.
U16 T_NAV_u16SaveRoveloFromVectro(ROVELO* pRovelo) {
  if (pRovelo == nullptr) return NAV_NO_INDEX;
  pRovelo->tHeader.u32Style = ROVELO_STYLE_WIDE_LINE;
  pRovelo->tHeader.u32Color = QZCOLOR_BRIGHT_ORANGE;
  return s_u16AddAndLink(pRovelo);
}

// Unlike T_NAV_u16SaveRoveloFromVectro, this keeps the style and colour the record came with.
U16 T_NAV_u16SaveRoveloFromCopyMove(ROVELO* pRovelo) {
  return pRovelo == nullptr ? NAV_NO_INDEX : s_u16AddAndLink(pRovelo);
}

U16 T_NAV_u16SaveRouteFromVectro(ROUTE* pRoute) {
  if (pRoute == nullptr) return NAV_NO_INDEX;
  s_lock();
  const U16 n = T_NAV_u16RouteAdd(pRoute);
  if (n != NAV_NO_INDEX) {
    // The new route's index is published only after the add succeeded, and still under the lock.
    H_DATABASE_bUpdateValueU32(FCID("CLRT"), n, P_NORMAL);
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), static_cast<U16>(NAV_LINK_ROUTE_BASE + n));
  }
  s_unlock();
  return n;
}

void T_NAV_vRoveloStore(U32 u32Index, ROVELO* pRovelo, BOOLEAN bOverridePointOfSale, BOOLEAN bFromGateway) {
  (void)bFromGateway;
  ROVELO* pSlot = s_pSlot(u32Index);
  if (pSlot == nullptr || pRovelo == nullptr) return;
  // Both counter tests compare the old count with the new one, so they must run before the slot is
  // overwritten. Replacing one used track by another changes nothing; only going from empty to
  // used or back moves the counter by one.
  if (pSlot->tHeader.nCount == 0 && pRovelo->tHeader.nCount != 0) (*T_NAV_TWR_pState()->pnRovelosUsed)++;
  if (pSlot->tHeader.nCount != 0 && pRovelo->tHeader.nCount == 0) (*T_NAV_TWR_pState()->pnRovelosUsed)--;
  *pSlot = *pRovelo;
  if (pSlot->tHeader.nCount != 0) T_NAV_NVRAM_vSaveRovelo(pSlot, static_cast<U16>(u32Index), bOverridePointOfSale);
}

// Takes the lock that T_NAV_vRoveloStore itself doesn't take. TRUE says only that the index was in
// range: with a null record the slot stays as it was.
BOOLEAN T_NAV_bSaveRovelo(U32 u32Index, ROVELO* pRovelo, BOOLEAN bOverridePointOfSale) {
  if (u32Index >= NAV_MAX_ROVELOS) return FALSE;
  s_lock();
  T_NAV_vRoveloStore(u32Index, pRovelo, bOverridePointOfSale, FALSE);
  s_unlock();
  return TRUE;
}

// ---------------------------------------------------------------- finding and comparing
ROVELO* T_NAV_pGetRovelo(U32 u32Index) { return s_pSlot(u32Index); }

ROVELO_HEADER* T_NAV_pGetRoveloHeader(U32 u32Index) {
  // Only the low 16 bits of the index count, so 0x10003 reads slot 3.
  ROVELO* r = s_pSlot(u32Index & 0xFFFF);
  return r == nullptr ? nullptr : &r->tHeader;
}

void T_NAV_vCopyRoveloHeader(U32 u32Index, ROVELO_HEADER* pHeader) {
  const ROVELO* pRovelo = s_pSlot(u32Index);
  if (pRovelo == nullptr || pHeader == nullptr) return;
  // Copying under the lock keeps another holder from changing the header halfway through.
  s_lock();
  *pHeader = pRovelo->tHeader;
  s_unlock();
}

// A null pointer equals nothing, not even another null.
BOOLEAN T_NAV_bCompareRovelos(const ROVELO* pA, const ROVELO* pB) {
  return pA != nullptr && pB != nullptr && s_bSameRovelo(*pA, *pB) ? TRUE : FALSE;
}

U16 T_NAV_u16FindRovelo(const ROVELO* pRovelo) {
  if (pRovelo == nullptr) return NAV_NO_INDEX;
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) {
    const ROVELO& r = *s_pSlot(i);
    if (r.tHeader.nCount != 0 && s_bSameRovelo(r, *pRovelo)) return static_cast<U16>(i);
  }
  return NAV_NO_INDEX;
}

U16 T_NAV_u16FindRoveloByUid(U64 u64Uid) {
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) {
    const ROVELO& r = *s_pSlot(i);
    // The count has to be tested as well, because a deleted track keeps its UID in the slot.
    if (r.tHeader.nCount != 0 && r.tHeader.u64UID == u64Uid) return static_cast<U16>(i);
  }
  return NAV_NO_INDEX;
}

// Finds a track by its shape alone: name and date may differ. The counts are compared before the
// points, as s_bSamePoints requires.
U16 T_NAV_u16FindRoveloTrackPoints(const ROVELO* pRovelo) {
  if (pRovelo == nullptr) return NAV_NO_INDEX;
  // The stored limit is signed, so it is forced into 0 to NAV_MAX_ROVELOS before it bounds slot
  // accesses.
  const U32 limit = std::clamp<S32>(*T_NAV_TWR_pState()->pnMaxUsedRoveloIndex, 0, NAV_MAX_ROVELOS);
  for (U32 i = 0; i < limit; i++) {
    const ROVELO& r = *s_pSlot(i);
    if (r.tHeader.nCount != 0 && r.tHeader.nCount == pRovelo->tHeader.nCount && s_bSamePoints(r, *pRovelo)) {
      return static_cast<U16>(i);
    }
  }
  return NAV_NO_INDEX;
}

// Lists the used slots in name order. The caller's array needs room for NAV_MAX_ROVELOS entries,
// since its size isn't passed.
void T_NAV_vGetRovelos(U32* pu32Count, U16* pu16Indexes) {
  if (pu32Count == nullptr || pu16Indexes == nullptr) return;
  s_lock();
  U32 n = 0;
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++)
    if (s_pSlot(i)->tHeader.nCount != 0) pu16Indexes[n++] = static_cast<U16>(i);
  // The comparison receives slot numbers and not names, so the lock stays held until the sort is
  // done.
  std::sort(pu16Indexes, pu16Indexes + n, [](U16 a, U16 b) { return T_NAV_nCompareRoveloNames(&a, &b) < 0; });
  *pu32Count = n;
  s_unlock();
}

// Scans the slots instead of reading the kept limit, so the answer drops after a deletion. It is
// an index plus one: with slots 0 and 5 in use it is 6, and 0 means an empty store.
U16 T_NAV_TWR_u16GetMaxUsedRovelo(void) {
  U16 highest = 0;
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++)
    if (s_pSlot(i)->tHeader.nCount != 0) highest = static_cast<U16>(i + 1);
  return highest;
}

// Reads the running counter that adding, storing and deleting maintain; no slot is looked at.
U16 T_NAV_TWR_u16GetRoveloCount(void) { return static_cast<U16>(*T_NAV_TWR_pState()->pnRovelosUsed); }

BOOLEAN T_NAV_TWR_bRoveloExist(void) {
  s_lock();
  BOOLEAN exists = FALSE;
  for (U32 i = 0; i < NAV_MAX_ROVELOS && !exists; i++) {
    const ROVELO_HEADER& h = s_pSlot(i)->tHeader;
    exists = h.nCount != 0 && h.u32DateTime != 0 ? TRUE : FALSE;
  }
  s_unlock();
  return exists;
}

// ---------------------------------------------------------------- deleting
BOOLEAN T_NAV_bDeleteRovelo(U32 u32Index, BOOLEAN bOverridePointOfSale) {
  BOOLEAN deleted = FALSE;
  ROVELO* pRovelo = s_pSlot(u32Index);
  if (pRovelo != nullptr) {
    s_lock();
    // Tested under the lock so that deleting an empty slot returns FALSE and doesn't lower the
    // counter a second time.
    if (pRovelo->tHeader.nCount != 0) {
      (*T_NAV_TWR_pState()->pnRovelosUsed)--;
      T_NAV_NVRAM_vDeleteRovelo(static_cast<U16>(u32Index), bOverridePointOfSale);
      // Clearing the count frees the slot. The other fields keep their old values, so readers must
      // check the count before using them.
      pRovelo->tHeader.nCount = 0;
      deleted = TRUE;
    }
    s_unlock();
  }
  // Runs whether or not something was deleted, after the lock has been released.
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  return deleted;
}

// ---------------------------------------------------------------- attributes
void T_NAV_vRenameRovelo(U32 u32Index, const char* pcName) {
  ROVELO* r = s_pSlot(u32Index);
  if (r == nullptr || pcName == nullptr) return;
  char* name = r->tHeader.sName;
  // Clears the whole field first so that nothing of a longer old name remains behind the new one.
  // The change is made in the slot only; this function doesn't save it to NVRAM.
  std::memset(name, 0, sizeof r->tHeader.sName);
  U_WSTRING_vw_strncpy(name, pcName, sizeof r->tHeader.sName, s_bWide() ? TRUE : FALSE);
  // Always terminated within the field: one byte, or one 16-bit unit.
  name[sizeof r->tHeader.sName - 1] = 0;
  if (s_bWide()) name[sizeof r->tHeader.sName - 2] = 0;
}

BOOLEAN T_NAV_bGetRoveloVisibility(U32 u32Index) {
  const ROVELO* r = s_pSlot(u32Index);
  return r != nullptr && r->tHeader.u32Visible != 0 ? TRUE : FALSE;
}

void T_NAV_vSetRoveloVisibility(U32 u32Index, BOOLEAN bVisible) {
  ROVELO* r = s_pSlot(u32Index);
  if (r != nullptr) r->tHeader.u32Visible = bVisible ? 1 : 0;
}

// A stored style above ROVELO_STYLE_WIDE_LINE is read as the thin line, as is a missing slot.
U32 T_NAV_nGetRoveloStyle(U32 u32Index) {
  const ROVELO* r = s_pSlot(u32Index);
  return r != nullptr && r->tHeader.u32Style <= ROVELO_STYLE_WIDE_LINE ? r->tHeader.u32Style : ROVELO_STYLE_THIN_LINE;
}

void T_NAV_bSetRoveloStyle(U32 u32Index, U32 u32Style) {
  ROVELO* r = s_pSlot(u32Index);
  if (r != nullptr) r->tHeader.u32Style = u32Style != 0 ? ROVELO_STYLE_WIDE_LINE : ROVELO_STYLE_THIN_LINE;
}

U32 T_NAV_nGetRoveloColor(U32 u32Index) {
  const ROVELO* r = s_pSlot(u32Index);
  return r == nullptr ? 0 : r->tHeader.u32Color;
}

void T_NAV_bSetRoveloColor(U32 u32Index, U32 u32Color) {
  ROVELO* r = s_pSlot(u32Index);
  if (r != nullptr) r->tHeader.u32Color = u32Color;
}

// Computes the box around the points, each axis on its own: (3,9) and (7,2) give corners (3,2) and
// (7,9). nCount must be set beforehand. Without points both corners are (0,0).
void T_NAV_VECTRO_vCalculateLLURPoints(ROVELO* pRovelo) {
  if (pRovelo == nullptr) return;
  ROVELO_HEADER& h = pRovelo->tHeader;
  h.ptLowerLeft = h.ptUpperRight = POINT{0, 0};
  const U32 n = s_u32Points(h);
  if (n == 0) return;
  h.ptLowerLeft = h.ptUpperRight = pRovelo->aTrackPoints[0];
  for (U32 i = 1; i < n; i++) {
    const POINT& p = pRovelo->aTrackPoints[i];
    h.ptLowerLeft.x = std::min(h.ptLowerLeft.x, p.x);
    h.ptLowerLeft.y = std::min(h.ptLowerLeft.y, p.y);
    h.ptUpperRight.x = std::max(h.ptUpperRight.x, p.x);
    h.ptUpperRight.y = std::max(h.ptUpperRight.y, p.y);
  }
}

// ---------------------------------------------------------------- closest points
void T_NAV_vSetAllRoveloClosest(void) {
  // The position is read once, so all tracks are measured from the same place.
  const POINT boat = s_ptBoat();
  T_NAV_vSetAllRoveloClosest2Pos(&boat);
}

void T_NAV_vSetAllRoveloClosest2Pos(const POINT* pPosition) {
  if (pPosition == nullptr) return;
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) {
    ROVELO& r = *s_pSlot(i);
    if (r.tHeader.nCount != 0) s_vSetClosest(r, *pPosition);
  }
}

// Doesn't check for an empty slot: its header then gets point 0, bearing 0 and distance
// 0xFFFFFFFF.
void T_NAV_vSetRoveloClosest(U32 u32Index) {
  ROVELO* r = s_pSlot(u32Index);
  if (r != nullptr) s_vSetClosest(*r, s_ptBoat());
}

U32 T_NAV_u32FindClosestRoveloPoint(const ROVELO* pRovelo, U32* pu32Bearing, U32* pu32Distance) {
  const POINT boat = s_ptBoat();
  return T_NAV_u32FindClosestRoveloPoint2Pos(&boat, pRovelo, pu32Bearing, pu32Distance);
}

// Returns the result without storing it in the track's header. For a null position or track it
// gives 0 and leaves the outputs untouched.
U32 T_NAV_u32FindClosestRoveloPoint2Pos(const POINT* pPosition, const ROVELO* pRovelo, U32* pu32Bearing,
                                        U32* pu32Distance) {
  if (pPosition == nullptr || pRovelo == nullptr) return 0;
  return s_u32Closest(*pPosition, *pRovelo, pu32Bearing, pu32Distance);
}

// ---------------------------------------------------------------- near the cursor
U16 T_NAV_nFindNearbyRovelo(POINT ptPosition, S32 nWidthMM, S32 nLengthMM) {
  // The larger side is used both ways, so the search area is a square reaching m to each side of
  // the position.
  const S64 m = std::max(nWidthMM, nLengthMM);
  U16 found = NAV_NO_INDEX;
  s_lock();
  // Stops at the first slot that matches, which needn't be the track nearest to the position.
  for (U32 i = 0; i < NAV_MAX_ROVELOS && found == NAV_NO_INDEX; i++) {
    ROVELO& r = *s_pSlot(i);
    if (!s_bShown(r.tHeader)) continue;
    const U32 nearest = s_u32Closest(ptPosition, r, nullptr, nullptr);
    const POINT& p = r.aTrackPoints[nearest];
    // The difference of two 32-bit values may not fit 32 bits, so it is taken in 64 and
    // NAV_s32WrapX then brings x back into range.
    const S64 dx = NAV_s32WrapX(static_cast<S64>(p.x) - ptPosition.x), dy = static_cast<S64>(p.y) - ptPosition.y;
    // Only the nearest recorded point is tested, not the line between points.
    if (dx >= -m && dx <= m && dy >= -m && dy <= m) {
      // Bearing and distance in the header aren't updated along with this index.
      r.tHeader.u32ClosestTP = nearest;
      found = static_cast<U16>(i);
    }
  }
  s_unlock();
  return found;
}

// Looks for a track whose first or last point lies in a rectangle ahead of the position: up to
// nLengthMM along nDirection and nWidthMM to either side. Among the slots the smallest |dx| + |dy|
// wins. pptNear may be null and is written only on a hit.
U16 T_NAV_nFindNearbyRoveloStartEnd(POINT ptPosition, S32 nWidthMM, S32 nLengthMM, U16 nDirection, POINT* pptNear) {
  const S64 m = std::max(nWidthMM, nLengthMM);
  // Inside the square the score can't exceed 2 * m, so the first candidate is accepted on score.
  S64 best = 2 * m + 1;
  U16 found = NAV_NO_INDEX;
  // Sine and cosine of whole degrees times 65536.
  const S64 s = U_FIXED_POINT_fpnSin(static_cast<FIXED_POINT>(nDirection % 360) << 16);
  const S64 c = U_FIXED_POINT_fpnCos(static_cast<FIXED_POINT>(nDirection % 360) << 16);
  // Turns the offset into the direction's own axes: 0 degrees points along +y, 90 along +x, and
  // across is positive to the right. Facing 90 degrees, an offset of dx 100, dy 20 gives ahead 100
  // and across -20. The score is written only when the point is accepted.
  auto taken = [&](const POINT& p, S64* pScore) {
    const S64 dx = NAV_s32WrapX(static_cast<S64>(p.x) - ptPosition.x), dy = static_cast<S64>(p.y) - ptPosition.y;
    if (dx < -m || dx > m || dy < -m || dy > m || (dx == 0 && dy == 0)) return false;
    S64 ahead = 0, across = 0;
    if (s_s64Abs(dx) < 16384 && s_s64Abs(dy) < 16384) {
      ahead = (s * dx + c * dy) >> 16;
      across = (c * dx - s * dy) >> 16;
    } else {
      // Large offsets are first scaled down (rounded) so that the products of the unit's 32-bit
      // arithmetic fit; the products here are 64-bit, the result the same to within a metre.
      int k = 99;
      // The larger offset decides k. For dx = 100000 the highest bit is 16, so k = 13; dx shrinks
      // by 3 bits to 12500, and the final shift by 13 completes the 16 bits that the sine's scale
      // needs, giving 100000 back at 90 degrees.
      if (dx != 0) k = std::min(k, 29 - s_nLog2(s_s64Abs(dx)));
      if (dy != 0) k = std::min(k, 29 - s_nLog2(s_s64Abs(dy)));
      // This branch has an offset of at least 16384, so k is at most 15 and the rounding shift by
      // 15 - k can't go negative.
      k = std::clamp(k, 0, 15);
      const S64 sdx = (dx + (S64{1} << (15 - k))) >> (16 - k);
      const S64 sdy = (dy + (S64{1} << (15 - k))) >> (16 - k);
      ahead = (s * sdx + c * sdy) >> k;
      across = (c * sdx - s * sdy) >> k;
    }
    const S64 score = s_s64Abs(dx) + s_s64Abs(dy);
    // A point level with the position or behind it is refused, and an equal score doesn't replace
    // an earlier slot.
    if (ahead <= 0 || ahead > nLengthMM || across < -static_cast<S64>(nWidthMM) || across > nWidthMM || score >= best) {
      return false;
    }
    *pScore = score;
    return true;
  };
  s_lock();
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) {
    const ROVELO& r = *s_pSlot(i);
    if (!s_bShown(r.tHeader)) continue;
    const POINT& start = r.aTrackPoints[0];
    // s_bShown has already ruled out a count of 0, so the subtraction can't wrap.
    const POINT& end = r.aTrackPoints[s_u32Points(r.tHeader) - 1];
    S64 score = 0;
    // The end point is tried only if the start is refused, so a track contributes at most one
    // candidate.
    const POINT* p = taken(start, &score) ? &start : taken(end, &score) ? &end : nullptr;
    if (p == nullptr) continue;
    if (pptNear != nullptr) *pptNear = *p;
    found = static_cast<U16>(i);
    best = score;
  }
  s_unlock();
  return found;
}

// ---------------------------------------------------------------- back-track
void T_NAV_TWR_vCreateBackTrackRovelo(double fSpacingInMeters) {
  s_lock();
  TRACK* pTrack = T_NAV_pGetCurrentTrackPtr();
  // A back-track needs at least five recorded points.
  if (pTrack == nullptr || pTrack->sHeader.u16Count <= 4) {
    s_unlock();
    return;
  }
  // Both buffers go on the heap, and nothrow makes a failed allocation end the function quietly,
  // with the lock released.
  std::unique_ptr<ROVELO> pBack(new (std::nothrow) ROVELO{});
  std::unique_ptr<POINT[]> ring(new (std::nothrow) POINT[NAV_BACKTRACK_RING]());
  if (pBack == nullptr || ring == nullptr) {
    s_unlock();
    return;
  }
  // The whole current track into the ring; the newest 4000 points survive.
  U32 p = 0, n = 0;
  U16 iterator = 0, depth = 0;
  POINT pt = {};
  // The guard ends the loop after 65536 points even if the scan never reports its end.
  for (U32 guard = 0; guard <= 0xFFFF && U_NAV_eScanTrack(pTrack, &iterator, &pt, &depth) != TRACKPOINT_INVALID;
       guard++) {
    ring[p] = pt;
    p = (p + 1) % NAV_BACKTRACK_RING;
    n = std::min<U32>(n + 1, NAV_BACKTRACK_RING);
  }
  // Used as metres, with 528 when nothing can be fetched: that is about 0.328 statute miles, or
  // 0.285 nm. The limit is held between 0.1 and 2.0 miles, and a NaN falls to 0.1.
  float sibt = 528.0f;
  if (!H_DATABASE_bFetchFloat(FCID("SIBT"), &sibt, nullptr, nullptr)) sibt = 528.0f;
  double limitMiles = sibt / s_dMetresPerStatuteMile;
  if (!(limitMiles >= 0.1)) limitMiles = 0.1;
  limitMiles = std::min(limitMiles, 2.0);
  const double limitNm = limitMiles * s_dNmPerStatuteMile;
  double spacingNm = fSpacingInMeters / s_dMetresPerNm;
  // With spacing 0, only points that coincide with the last kept one are skipped.
  if (!std::isfinite(spacingNm)) spacingNm = 0;

  ROVELO& back = *pBack;
  // p is the next place to write, so the newest point lies just before it. Adding the ring size
  // first keeps the unsigned subtraction from wrapping when p is 0.
  U32 at = (p + NAV_BACKTRACK_RING - 1) % NAV_BACKTRACK_RING;
  POINT from = ring[at];
  back.aTrackPoints[0] = from;
  U32 count = 1;
  double total = 0;
  // Walks from the newest point to the oldest, so the new track starts where the recording ended
  // and leads back.
  for (U32 visited = 1; n > 0 && visited < n; visited++) {
    at = at == 0 ? NAV_BACKTRACK_RING - 1 : at - 1;
    double d = 0;
    if (!s_bRhumbNm(from, ring[at], &d)) break;
    // Distance is measured from the last kept point. With 50 m spacing and points 20 m apart in a
    // line, those at 20 and 40 m are skipped and the one at 60 m is kept. The oldest point is
    // exempt, so that the track can reach the start of the recording.
    if (d <= spacingNm && visited != n - 1) continue;
    // A hole or an exceeded total length ends the track before this point, which isn't added.
    if (d >= s_dGapNm || total + d >= limitNm) break;
    back.aTrackPoints[count++] = ring[at];
    total += d;
    if (count == NAV_MAX_ROVELO_POINTS) break;
    from = ring[at];
  }

  ROVELO_HEADER& h = back.tHeader;
  h.u32DateTime = s_u32Now();
  h.nCount = count;
  // The last number used is read, raised and written back, so the first name without a stored
  // value is RV0002. The number is used up even if the store turns out to be full.
  U32 number = 1;
  if (!H_DATABASE_bFetchU32(FCID("SIID"), &number, nullptr, nullptr)) number = 1;
  number++;
  std::snprintf(h.sName, sizeof h.sName, "RV%04u", number);
  H_DATABASE_bUpdateValueU32(FCID("SIID"), number, P_NORMAL);
  h.u32Visible = 1;
  const double feet = total * s_dMetresPerNm / s_dMetresPerFoot;
  // Whole feet: a total of 0.25 nm is 463 m and gives 1519. Anything that doesn't fit 32 bits is
  // stored as 0.
  h.u32TotalLengthFt = feet > 0 && feet < 4294967295.0 ? static_cast<U32>(feet) : 0;
  // Reads nCount and the points, so it has to come after both are filled in.
  T_NAV_VECTRO_vCalculateLLURPoints(&back);
  NAV_SEAM(U_VECTRO_COMMON_vGenerateRoveloUID)(&back);
  h.u32Style = ROVELO_STYLE_WIDE_LINE;
  h.u32Color = QZCOLOR_BRIGHT_ORANGE;

  // A second hold on top of the one taken at the start. The unlocks in the branches release this
  // one only, so U_VECTRO_vFollowBackTrack still runs under the outer hold.
  s_lock();
  const U16 slot = T_NAV_u16RoveloAdd(&back);
  if (slot != NAV_NO_INDEX) {
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), static_cast<U16>(NAV_LINK_ROVELO_BASE + slot));
    s_unlock();
    NAV_SEAM(U_VECTRO_vFollowBackTrack)(slot);
  } else {
    s_unlock();
  }
  s_unlock();
}
