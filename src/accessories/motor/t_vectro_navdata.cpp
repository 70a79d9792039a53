// The navigation-data exchange with the motor: converters and the single-item handlers.
#include "accessories/motor/t_vectro_navdata.h"

#include <cmath>
#include <cstring>

#include "accessories/accessories_seams.h"
#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/t_vectro_modes.h"
#include "board/util/u_crcst.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "engine/nv/nv_math.h"
#include "gfx/text/u_unicode.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/store/t_nav_twr_scan.h"
#include "nav/task/t_nav_cursor.h"

namespace {

VECTRO_LINK& L(void) { return T_VECTRO_Link(); }

constexpr ERRORCODE NV_OK = 0x80000000u;
// One degree is 6,000,000 wire units: a wire value of 63,000,000 reads as 10.5 degrees.
constexpr double WIRE_TO_DEGREES = 1.6666666666666668e-7;
// The "no such slot" answer of the find and save calls below; it also marks an unset slot in the
// link's state.
constexpr U16 NO_SLOT = 0xFFFF;

U32 s_u32Status(BOOLEAN b) { return b ? QZ_STATUS_SUCCESS : QZ_STATUS_FAIL; }
bool s_bReal(void) { return !L().bSimulatedVectro; }

// Answers go out only to a real motor. With the simulator the handlers do the same work and send
// nothing.
void s_vReplyU32(GMSG_INFO* pMsgInfo, U32 eId, U32 u32Status) {
  if (s_bReal()) T_VECTRO_vReplyAck(pMsgInfo, eId, u32Status);
}

// With n above 5 the terminator takes part in the comparison, so "Point" matches but "Point 7"
// does not. Only the bare default name counts.
bool s_bNameIsPoint(const char* pName, U32 n) { return strncmp(pName, "Point", n) == 0; }

// Stores a track from the motor (store and upload); answers the acknowledgement status.
U32 s_u32StoreRovelo(GMSG_VCTR_U_ROVELO* pBody) {
  auto* r = static_cast<ROVELO*>(H_MEMORY_pvMallocNoWait(sizeof(ROVELO)));
  if (r == nullptr) return QZ_STATUS_FAIL;
  U32 status = QZ_STATUS_SUCCESS;
  // A track whose points are already stored falls through with success: nothing is saved a second
  // time and no slot joins the upload list.
  if (!T_VECTRO_bGmsgToRovelo(pBody, r)) {
    status = QZ_STATUS_FAIL;
  } else if (T_NAV_u16FindRoveloTrackPoints(r) == NO_SLOT) {
    const U16 slot = T_NAV_u16SaveRoveloFromVectro(r);
    QZ_MULTIPOINT_DATA* m = L().pMultiPoint;
    if (slot == NO_SLOT) {
      status = QZ_STATUS_FAIL;
      // During an upload nRoveloCount counts the tracks that could not be stored; the stored ones
      // are counted by nRoveloSent in the list append.
      if (L().bUploadActive && m != nullptr) m->nRoveloCount++;
    } else if (L().bUploadActive && m != nullptr) {
      T_VECTRO_bUploadListAppend(TRUE, slot);
    }
  }
  H_MEMORY_vFree(r);
  return status;
}

}  // namespace

// ---- converters ----

BOOLEAN T_VECTRO_bPointToWire(const POINT* pMM, S32* ps32X, S32* ps32Y) {
  POSITION p{};
  if (nv_MeterToDegr(pMM, &p) != NV_OK) return FALSE;
  // X carries longitude and Y latitude, in both directions of the conversion.
  const double x = p.lon * VECTRO_WIRE_PER_DEGREE, y = p.lat * VECTRO_WIRE_PER_DEGREE;
  // The range is tested before the casts because converting an out-of-range or non-finite double
  // to S32 is undefined. The outputs are written only once both values have passed.
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 2147483647.0 || std::fabs(y) > 2147483647.0) return FALSE;
  *ps32X = static_cast<S32>(x);  // truncated toward zero
  *ps32Y = static_cast<S32>(y);
  return TRUE;
}

BOOLEAN T_VECTRO_bWireToPoint(S32 s32X, S32 s32Y, POINT* pMM) {
  // Latitude is the first member of POSITION, hence Y before X.
  const POSITION p{s32Y * WIRE_TO_DEGREES, s32X * WIRE_TO_DEGREES};
  POINT out{0, 0};
  // On failure the caller's point is left untouched; the track converter relies on this and keeps
  // its preset 0,0.
  if (nv_DegrToMeter(&p, &out) != NV_OK) return FALSE;
  *pMM = out;
  return TRUE;
}

// The 16-bit languages: the language sets answer nothing there (the 8-bit converters would
// give "U-ERR"), so a name travels one character per unit, as the store widens it itself.
void T_VECTRO_vNameFromWire(char* pName, U32 u32NameBytes, const U16* pWire, U32 u32WireChars) {
  // The field is cleared first, so a short name is zero-padded. A name as long as the field fills
  // it with no terminator, so readers must go by the field's size.
  memset(pName, 0, u32NameBytes);
  // The extra element stays zero whatever the length, so the text handed to the converter always
  // ends.
  UCHAR16 u[VECTRO_ROUTE_NAME_CHARS + 1] = {};
  const U32 n = u32WireChars < VECTRO_ROUTE_NAME_CHARS ? u32WireChars : VECTRO_ROUTE_NAME_CHARS;
  for (U32 i = 0; i < n; i++) u[i] = pWire[i];
  if (u[0] == 0) return;  // an empty name stays empty
  if (ACCESSORIES_SEAM(U_WSTRING_bIsUnicodeLanguage)()) {
    // One byte per unit: 0x00E9 is kept as the byte 0xE9, while 0x0416 does not fit and becomes
    // '?'.
    for (U32 i = 0; i < n && i < u32NameBytes && u[i] != 0; i++) pName[i] = u[i] < 256 ? static_cast<char>(u[i]) : '?';
    return;
  }
  char text[VECTRO_ROUTE_NAME_CHARS + 8] = {};
  U_UNICODE_vToYv(text, u, static_cast<int>(n + 1), static_cast<U32>(nCurrentLanguage()));
  memcpy(pName, text, u32NameBytes < n ? u32NameBytes : n);
}

// Unused wire units stay zero. A name that fills all u32WireChars units is sent without a
// terminator.
void T_VECTRO_vNameToWire(U16* pWire, U32 u32WireChars, const char* pName, U32 u32NameBytes) {
  memset(pWire, 0, u32WireChars * sizeof(U16));
  char text[VECTRO_ROUTE_NAME_CHARS + 1] = {};
  const U32 n = u32NameBytes < VECTRO_ROUTE_NAME_CHARS ? u32NameBytes : VECTRO_ROUTE_NAME_CHARS;
  memcpy(text, pName, n);
  if (ACCESSORIES_SEAM(U_WSTRING_bIsUnicodeLanguage)()) {
    // A zero first byte with a non-zero second one tells the widened form from plain 8-bit text:
    // the bytes 00 41 00 42 give the units 0x0041, 0x0042. An empty name has both bytes zero,
    // takes the other branch and writes nothing.
    if (n >= 2 && text[0] == 0 && text[1] != 0) {  // the store's widened form: big-endian units
      for (U32 i = 0; i < u32WireChars && 2 * i + 1 < n; i++) {
        const U16 unit = static_cast<U16>(static_cast<U8>(text[2 * i]) << 8 | static_cast<U8>(text[2 * i + 1]));
        if (unit == 0) break;
        pWire[i] = unit;
      }
    } else {
      for (U32 i = 0; i < u32WireChars && i < n && text[i] != 0; i++) pWire[i] = static_cast<U8>(text[i]);
    }
    return;
  }
  if (text[0] == 0) return;
  UCHAR16 u[VECTRO_ROUTE_NAME_CHARS + 1] = {};
  U_UNICODE_vFromYv(u, text, static_cast<int>(n + 1), static_cast<U32>(nCurrentLanguage()));
  for (U32 i = 0; i < u32WireChars && i < n; i++) pWire[i] = u[i];
}

BOOLEAN T_VECTRO_bGmsgToRovelo(GMSG_VCTR_U_ROVELO* g, ROVELO* r) {
  if (r == nullptr || g == nullptr) return FALSE;
  const int nValues = g->daPoints.nElements;
  // Values are X, Y pairs, so an odd count is refused. The upper bound also protects the words
  // array below, which has exactly VECTRO_MAX_TRACK_VALUES elements. An empty track is accepted,
  // even with a null array.
  if (nValues < 0 || nValues > static_cast<int>(VECTRO_MAX_TRACK_VALUES) || (nValues & 1) != 0 ||
      (nValues > 0 && g->daPoints.pElements == nullptr)) {
    log_me("motor link: track of %d values refused", nValues);
    return FALSE;
  }
  memset(r, 0, sizeof *r);
  ROVELO_HEADER& h = r->tHeader;
  T_VECTRO_vNameFromWire(h.sName, sizeof h.sName, g->uName, VECTRO_NAME_CHARS);
  h.nCount = static_cast<U32>(nValues / 2);
  h.u64UID = (static_cast<U64>(g->u32UID_H) << 32) | g->u32UID_L;
  h.u32DateTime = g->u32DateTime;
  h.u32DateTimeLastUsed = g->u32LastUsed;
  h.u32TotalLengthFt = g->u32TotalLength;
  h.u32Style = g->u32Style;
  h.u32Color = g->u32Color;
  // Not taken from the message: a track from the motor starts out visible.
  h.u32Visible = 1;
  h.u32ClosestTP = g->u32ClosestPt;
  h.ptOriginPt = POINT{g->s32OriginPtX, g->s32OriginPtY};
  // The wire value is ten times the header's and the remainder is dropped: 1234 becomes 123. The
  // bearing is treated the same way.
  h.u32ClosestDTG = g->u16distance / 10u;
  h.u32ClosestBRG = g->u16bearing / 10u;
  const auto* v = static_cast<const S32*>(g->daPoints.pElements);
  U32 words[VECTRO_MAX_TRACK_VALUES];
  for (int i = 0; i < nValues; i++) words[i] = static_cast<U32>(v[i]);
  // The hash covers the raw wire values in their received order, not the converted points, so it
  // must be taken from v and not from aTrackPoints.
  h.u32PointsHash = U_CRCST_u32Calc(0xFFFFFFFFu, words, nValues);
  for (U32 i = 0; i < h.nCount; i++) {
    POINT p{0, 0};
    // A point that cannot be converted stays 0,0 and keeps its place, so indexes such as
    // u32ClosestTP still match.
    T_VECTRO_bWireToPoint(v[2 * i], v[2 * i + 1], &p);  // used as it comes, as the motor's own
    r->aTrackPoints[i] = p;
    // The first point seeds both corners; otherwise the zeros left by the memset would count as a
    // point. Points (100,50) and (80,90) give the corners (80,50) and (100,90).
    if (i == 0) {
      h.ptLowerLeft = h.ptUpperRight = p;
    } else {
      h.ptLowerLeft.x = p.x < h.ptLowerLeft.x ? p.x : h.ptLowerLeft.x;
      h.ptLowerLeft.y = p.y < h.ptLowerLeft.y ? p.y : h.ptLowerLeft.y;
      h.ptUpperRight.x = p.x > h.ptUpperRight.x ? p.x : h.ptUpperRight.x;
      h.ptUpperRight.y = p.y > h.ptUpperRight.y ? p.y : h.ptUpperRight.y;
    }
  }
  return TRUE;
}

// The points array is allocated here and belongs to the caller, who releases it with
// T_VECTRO_vFreeGmsgRovelo, also after a FALSE result. Fields not assigned here, such as
// u32commFlags and u8Type, keep what they held, so the caller clears the body first.
BOOLEAN T_VECTRO_bRoveloToGmsg(GMSG_VCTR_U_ROVELO* g, ROVELO* r, BOOLEAN bConvertFromMM) {
  const ROVELO_HEADER& h = r->tHeader;
  const U32 n = h.nCount > NAV_MAX_ROVELO_POINTS ? NAV_MAX_ROVELO_POINTS : h.nCount;
  T_VECTRO_vNameToWire(g->uName, VECTRO_NAME_CHARS, h.sName, sizeof h.sName);
  g->u32DateTime = h.u32DateTime;
  g->u32LastUsed = h.u32DateTimeLastUsed;
  g->u32TotalLength = h.u32TotalLengthFt;
  g->u32Style = h.u32Style;
  g->u32Color = h.u32Color;
  g->u32ClosestPt = h.u32ClosestTP;
  g->u32UID_L = static_cast<U32>(h.u64UID & 0xFFFFFFFFu);
  g->u32UID_H = static_cast<U32>(h.u64UID >> 32);
  if (n == 0) {
    // A track without points is a success and needs no allocation.
    g->daPoints = C_DYNAMIC_ARRAY{0, nullptr};
    return TRUE;
  }
  auto* v = static_cast<S32*>(H_MEMORY_pvMallocNoWait(n * 2 * sizeof(S32)));
  if (v == nullptr) {
    g->daPoints = C_DYNAMIC_ARRAY{0, nullptr};
    return FALSE;
  }
  g->daPoints = C_DYNAMIC_ARRAY{static_cast<int>(2 * n), v};
  for (U32 i = 0; i < n; i++) {
    // Without conversion the points are already in wire units and are copied as they are.
    if (!bConvertFromMM) {
      v[2 * i] = r->aTrackPoints[i].x;
      v[2 * i + 1] = r->aTrackPoints[i].y;
    } else if (!T_VECTRO_bPointToWire(&r->aTrackPoints[i], &v[2 * i], &v[2 * i + 1])) {
      // The array is already attached to the body at this point, partly filled, so the caller's
      // release still finds it.
      return FALSE;
    }
  }
  return TRUE;
}

void T_VECTRO_vFreeGmsgRovelo(GMSG_VCTR_U_ROVELO* g) {
  if (g->daPoints.pElements != nullptr) H_MEMORY_vFree(g->daPoints.pElements);
  // Resetting the array lets a second call do nothing instead of freeing the block twice.
  g->daPoints = C_DYNAMIC_ARRAY{0, nullptr};
}

BOOLEAN T_VECTRO_bGmsgToWaypoint(const GMSG_VCTR_U_WAYPOINT* g, WAYPOINT* w) {
  memset(w, 0, sizeof *w);
  T_VECTRO_vNameFromWire(w->sName, sizeof w->sName, g->uName, VECTRO_NAME_CHARS);
  w->u32DateTime = g->u32DateTime;
  // Only the low six bits are the kind: 0xC2 is stored as 2.
  w->u8Status = g->u8status & 0x3F;
  w->u8Icon = g->u8icon;
  w->u16Depth = g->u16depth;
  // The result speaks for the position alone; the other fields are filled in either way.
  return T_VECTRO_bWireToPoint(g->s32coordX, g->s32coordY, &w->pt);
}

// The u32commFlags word is not touched; callers set it for the message they send.
BOOLEAN T_VECTRO_bWaypointToGmsg(const WAYPOINT* w, GMSG_VCTR_U_WAYPOINT* g) {
  T_VECTRO_vNameToWire(g->uName, VECTRO_NAME_CHARS, w->sName, sizeof w->sName);
  g->u32DateTime = w->u32DateTime;
  g->u8status = w->u8Status;
  g->u8icon = w->u8Icon;
  g->u16depth = w->u16Depth;
  g->u32UID_H = g->u32UID_L = 0;
  g->s32OriginPtX = g->s32OriginPtY = 0;
  return T_VECTRO_bPointToWire(&w->pt, &g->s32coordX, &g->s32coordY);
}

void T_VECTRO_vShowWaypoint(U16 u16Slot) {
  T_NAV_GROUP_vSetWaypointVisible(u16Slot);
  T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), u16Slot);
  // Slots from 3000 up are never highlighted; for them the current highlight is cleared instead.
  T_NAV_GROUP_vSetCurrentHighlight(u16Slot >= 3000 ? NO_SLOT : u16Slot);
}

BOOLEAN T_VECTRO_bSaveGmsgWaypoint(GMSG_VCTR_U_WAYPOINT* g, BOOLEAN bNewWaypt) {
  WAYPOINT w;
  if (!T_VECTRO_bGmsgToWaypoint(g, &w)) return FALSE;
  // A status with both low bits clear does not name a kind to keep, so the point is stored as
  // temporary.
  if ((g->u8status & 3) == 0) w.u8Status = NAV_KIND_TEMPORARY;
  if (bNewWaypt) {
    // A new point takes its depth from the unit's own reading, in hundredths, instead of the
    // motor's record: 3.25 is stored as 325. Without a valid finite reading it is 0. An uploaded
    // point skips this and keeps the depth it came with.
    float depth = 0.0f;
    BOOLEAN bValid = FALSE;
    if (H_DATABASE_bFetchFloat(FCID("IDEP"), &depth, &bValid, nullptr) && bValid && std::isfinite(depth))
      w.u16Depth = static_cast<U16>(lrint(depth * 100.0));
    else
      w.u16Depth = 0;
  }
  VECTRO_LINK& l = L();
  l.u16TempWaypt = NO_SLOT;
  // A point already stored at this position is reused and reported as success. It becomes the last
  // saved waypoint, but u16TempWaypt stays NO_SLOT, so that field names a slot only when this call
  // created it.
  const U16 found = T_NAV_nFindWaypointAtPosition(w.pt, FALSE);
  l.u16LastSavedWaypt = found;
  if (found != NO_SLOT) return TRUE;
  const U16 slot = T_NAV_u16SaveWaypointFromVectro(&w);
  if (slot == NO_SLOT) {
    // As with tracks, nWayptCount counts the waypoints that could not be stored.
    if (l.bUploadActive && l.pMultiPoint != nullptr) l.pMultiPoint->nWayptCount++;
    return FALSE;
  }
  l.u16TempWaypt = l.u16LastSavedWaypt = slot;
  if (l.bUploadActive && l.pMultiPoint != nullptr) T_VECTRO_bUploadListAppend(FALSE, slot);
  return TRUE;
}

BOOLEAN T_VECTRO_bRouteCountValid(const GMSG_VCTR_U_ROUTE* g) {
  // The top two bits are not part of the count: 0xC0000003 with three received points is valid.
  const U32 count = g->u32Count & 0x3FFFFFFFu;
  // The negative and zero cases are ruled out before n is compared as unsigned. Callers rely on
  // this check to size their fixed arrays of VECTRO_MAX_ROUTE_POINTS.
  const int n = g->daWaypts.nElements;
  if (n <= 0 || g->daWaypts.pElements == nullptr || static_cast<U32>(n) != count || count > VECTRO_MAX_ROUTE_POINTS) {
    log_me("motor link: route of %u points with %d received refused", count, n);
    return FALSE;
  }
  return TRUE;
}

// Appends a slot stored during an automatic upload; the list grows by 16 slots whenever full.
// A growth that fails counts the item as not stored.
BOOLEAN T_VECTRO_bUploadListAppend(BOOLEAN bRovelo, U16 u16Slot) {
  QZ_MULTIPOINT_DATA* m = L().pMultiPoint;
  if (m == nullptr) return FALSE;
  // References let one body serve both lists; the new block and the raised count land directly in
  // the upload record.
  U16*& list = bRovelo ? m->paRoveloList : m->paWayptList;
  U16& sent = bRovelo ? m->nRoveloSent : m->nWayptSent;
  U16& failed = bRovelo ? m->nRoveloCount : m->nWayptCount;
  // The capacity is not stored but inferred from the count: at 0, 16, 32 the list is full. At 16 a
  // block of 32 is allocated, the 16 slots are copied and the old block is freed. Changing the
  // count elsewhere would break this.
  if (sent % 16 == 0) {
    auto* grown = static_cast<U16*>(H_MEMORY_pvMallocNoWait((sent + 16u) * sizeof(U16)));
    if (grown == nullptr) {
      failed++;
      return FALSE;
    }
    if (list != nullptr) {
      memcpy(grown, list, sent * sizeof(U16));
      H_MEMORY_vFree(list);
    }
    list = grown;
  }
  list[sent++] = u16Slot;
  return TRUE;
}

// ---- handlers ----

BOOLEAN T_VECTRO_bGmsgStoreWaypoint(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  auto* g = static_cast<GMSG_VCTR_U_WAYPOINT*>(pMsgInfo->pStructMsg);
  // Without a body there is nothing to echo, so the message is taken as handled and no answer goes
  // out.
  if (g == nullptr) return TRUE;
  // TRUE marks a new point, which gets the depth measured now; the upload handler passes FALSE to
  // keep the depth received.
  const BOOLEAN b = T_VECTRO_bSaveGmsgWaypoint(g, TRUE);
  T_VECTRO_vReplyWaypoint(pMsgInfo, GMSG_ID_VCTR_U_STORE_WP_ACK, g, s_u32Status(b));
  return TRUE;
}

BOOLEAN T_VECTRO_bGmsgUploadWaypoint(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  auto* g = static_cast<GMSG_VCTR_U_WAYPOINT*>(pMsgInfo->pStructMsg);
  if (g == nullptr) return TRUE;
  const BOOLEAN b = T_VECTRO_bSaveGmsgWaypoint(g, FALSE);
  T_VECTRO_vReplyWaypoint(pMsgInfo, GMSG_ID_VECTRO_UPLOAD_WP_ACK, g, s_u32Status(b));
  return TRUE;
}

BOOLEAN T_VECTRO_bGmsgDeleteWaypoint(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  auto* g = static_cast<GMSG_VCTR_U_WAYPOINT*>(pMsgInfo->pStructMsg);
  if (g == nullptr) return TRUE;
  WAYPOINT w;
  // Deleting a waypoint that is not stored also answers success, so a repeated request gets the
  // same answer as the first.
  if (T_VECTRO_bGmsgToWaypoint(g, &w)) {
    const U16 slot = T_NAV_GROUP_u16FindEqualWaypoint(&w);
    if (slot != NO_SLOT) T_NAV_bDeleteWaypoint(slot, TRUE);
  }
  T_VECTRO_vReplyWaypoint(pMsgInfo, GMSG_ID_VECTRO_DELETE_WAYPT_ACK, g, QZ_STATUS_SUCCESS);
  return TRUE;
}

BOOLEAN T_VECTRO_bGmsgUpdateWaypoint(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  auto* g = static_cast<GMSG_VCTR_U_WAYPOINT*>(pMsgInfo->pStructMsg);
  if (g == nullptr) return TRUE;
  VECTRO_LINK& l = L();
  BOOLEAN b = FALSE;
  WAYPOINT w;
  // The update names no slot: it applies to the last saved waypoint, and only while navigation is
  // active or paused. In every other case b stays FALSE and the motor gets a failure.
  const U16 slot = l.u16LastSavedWaypt;
  const WAYPOINT* stored = slot != NO_SLOT ? T_NAV_pGetWaypoint(slot) : nullptr;
  if ((l.bNavigationActive || l.bNavigationPaused) && stored != nullptr && stored->u8Status != NAV_KIND_FREE &&
      T_VECTRO_bGmsgToWaypoint(g, &w)) {
    WAYPOINT old = *stored;
    // For a temporary point only position, icon and time come from the motor; the rest of the
    // stored record stays. The result is copied back to w so that the go-to update below gets
    // exactly what was stored.
    if (l.bRouteIsTemporary || w.u8Status == NAV_KIND_TEMPORARY) {
      if (s_bNameIsPoint(old.sName, sizeof old.sName)) memcpy(w.sName, old.sName, sizeof w.sName);
      old.u8Status = NAV_KIND_TEMPORARY;
      old.u8Icon = w.u8Icon;
      old.u32DateTime = w.u32DateTime;
      old.pt = w.pt;
      T_NAV_vSaveWaypoint(slot, &old, TRUE, FALSE);
      w = old;
    } else {
      // The motor's default name must not overwrite a real one, so the stored name is put back.
      // The flags and kind below are also restored from the stored record, and the creation time
      // is kept.
      if (s_bNameIsPoint(w.sName, sizeof w.sName)) memcpy(w.sName, old.sName, sizeof w.sName);
      w.bHide = old.bHide;
      w.bWpNotShared = old.bWpNotShared;
      w.u8Status = old.u8Status;
      w.u32DateTime = old.u32DateTime;
      T_NAV_vSaveWaypoint(slot, &w, TRUE, FALSE);
      T_VECTRO_vShowWaypoint(slot);
    }
    ACCESSORIES_SEAM(T_NAV_bUpdateCurrentGoToWayPt)(&w, slot);
    b = TRUE;
  }
  T_VECTRO_vReplyWaypoint(pMsgInfo, GMSG_ID_VCTR_UPDATE_WAYPOINT_ACK, g, s_u32Status(b));
  return TRUE;
}

BOOLEAN T_VECTRO_bGmsgGetWaypointData(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* pWord = static_cast<const U32*>(pMsgInfo->pStructMsg);
  // The wanted slot travels in the header's token; without a header the index is taken from a zero
  // token.
  const U16 slot = VECTRO_TOKEN_u16Index(pMsgInfo->pMsgHeader != nullptr ? pMsgInfo->pMsgHeader->u64Token : 0);
  GMSG_VCTR_U_WAYPOINT g;
  memset(&g, 0, sizeof g);
  const WAYPOINT* w = T_NAV_pGetWaypoint(slot);
  // Free slots and kinds from NAV_KIND_GROUP_HEADER up are not waypoints to send and get the
  // "none" answer.
  if (w != nullptr && w->u8Status != NAV_KIND_FREE && w->u8Status < NAV_KIND_GROUP_HEADER) {
    const WAYPOINT copy = *w;
    if (!T_VECTRO_bWaypointToGmsg(&copy, &g)) g.s32coordX = g.s32coordY = 0;
    // The request's word is returned in the flags; a request without a body gives 0.
    g.u32commFlags = pWord != nullptr ? *pWord : 0;
  } else {
    // Icon 255 in an otherwise zero record tells the motor that the slot holds no waypoint.
    g.u8icon = 255;
  }
  if (s_bReal()) T_VECTRO_vReply(pMsgInfo, GMSG_ID_VCTR_U_GOTO_WAYPOINT, &DT_VCTR_U_WAYPOINT, &g);
  return TRUE;
}

BOOLEAN T_VECTRO_bGmsgStoreRovelo(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  auto* g = static_cast<GMSG_VCTR_U_ROVELO*>(pMsgInfo->pStructMsg);
  if (g == nullptr) return TRUE;
  // While navigation is disabled the track is not stored, yet the motor is answered with success.
  // The upload handler below stores it regardless of that setting.
  const U32 status = L().bNavEnabled ? s_u32StoreRovelo(g) : static_cast<U32>(QZ_STATUS_SUCCESS);
  T_VECTRO_vReplyRoveloNoPoints(pMsgInfo, GMSG_ID_VCTR_U_STORE_ROVELO_ACK, g, status);
  return TRUE;
}

BOOLEAN T_VECTRO_bGmsgUploadRovelo(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  auto* g = static_cast<GMSG_VCTR_U_ROVELO*>(pMsgInfo->pStructMsg);
  if (g == nullptr) return TRUE;
  T_VECTRO_vReplyRoveloNoPoints(pMsgInfo, GMSG_ID_VECTRO_UPLOAD_RV_ACK, g, s_u32StoreRovelo(g));
  return TRUE;
}

BOOLEAN T_VECTRO_bGmsgDeleteRovelo(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  auto* g = static_cast<GMSG_VCTR_U_ROVELO*>(pMsgInfo->pStructMsg);
  if (g == nullptr) return TRUE;
  auto* r = static_cast<ROVELO*>(H_MEMORY_pvMallocNoWait(sizeof(ROVELO)));
  if (r != nullptr && T_VECTRO_bGmsgToRovelo(g, r)) {
    // The UID decides first; comparing the track itself is the fallback when no stored track has
    // that UID.
    U16 slot = T_NAV_u16FindRoveloByUid(r->tHeader.u64UID);
    if (slot == NO_SLOT) slot = T_NAV_u16FindRovelo(r);
    if (slot != NO_SLOT && T_NAV_bDeleteRovelo(slot, TRUE)) {
      L_MUTEX_LockWait(RES_NAV_DATA);
      const U16 link = static_cast<U16>(NAV_LINK_ROVELO_BASE + slot);
      const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
      // The same track may be linked more than once, so removal repeats until it reports nothing
      // removed. The cap of 256 ends the loop in any case.
      for (int i = 0; i < 256 && T_NAV_GROUP_DATA_bRemoveLink(root, link); i++) {
      }
      // A cursor still on the deleted track would point at an empty slot, so it is released under
      // the same lock.
      if (T_NAV_nCursorRovelo() == slot) ACCESSORIES_SEAM(T_NAV_vUpdateCursorRovelo)(NO_SLOT);
      L_MUTEX_Unlock(RES_NAV_DATA);
    }
  }
  if (r != nullptr) H_MEMORY_vFree(r);
  if (s_bReal()) {
    // Unlike the store and upload answers, this one leaves the body's point count as received.
    g->u32commFlags = QZ_STATUS_SUCCESS;
    T_VECTRO_vReply(pMsgInfo, GMSG_ID_VECTRO_DELETE_ROVELO_ACK, &DT_VCTR_U_ROVELO, g);
  }
  return TRUE;
}

BOOLEAN T_VECTRO_bGmsgGetRoveloData(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* pWord = static_cast<const U32*>(pMsgInfo->pStructMsg);
  const U16 slot = VECTRO_TOKEN_u16Index(pMsgInfo->pMsgHeader != nullptr ? pMsgInfo->pMsgHeader->u64Token : 0);
  GMSG_VCTR_U_ROVELO g;
  memset(&g, 0, sizeof g);
  bool bHave = false;
  if (slot < NAV_MAX_ROVELOS) {
    auto* r = static_cast<ROVELO*>(H_MEMORY_pvMallocNoWait(sizeof(ROVELO)));
    if (r != nullptr) {
      // The lock covers only the copy; the conversion and the reply work on the private record and
      // do not hold up other users of the navigation data.
      L_MUTEX_LockWait(RES_NAV_DATA);
      const ROVELO* stored = T_NAV_pGetRovelo(slot);
      if (stored != nullptr && stored->tHeader.nCount > 0) {
        memcpy(r, stored, sizeof *r);
        bHave = true;
      }
      L_MUTEX_Unlock(RES_NAV_DATA);
      // A conversion that fails partway is released and the body cleared again, so the motor gets
      // the plain "no track" answer, type 255, and never half a track.
      if (bHave && !T_VECTRO_bRoveloToGmsg(&g, r, TRUE)) {
        T_VECTRO_vFreeGmsgRovelo(&g);
        memset(&g, 0, sizeof g);
        bHave = false;
      }
      H_MEMORY_vFree(r);
    }
  }
  if (bHave)
    g.u32commFlags = pWord != nullptr ? *pWord : 0;
  else
    g.u8Type = 255;
  if (s_bReal()) T_VECTRO_vReply(pMsgInfo, GMSG_ID_VECTRO_ROVELO_DATA, &DT_VCTR_U_ROVELO, &g);
  // Released after the reply, which still reads the points; with the simulator it is released too.
  T_VECTRO_vFreeGmsgRovelo(&g);
  return TRUE;
}

BOOLEAN T_VECTRO_bGmsgNameChange(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* g = static_cast<const GMSG_VCTR_U_NAME_CHANGE*>(pMsgInfo->pStructMsg);
  if (g != nullptr) {
    char name[VECTRO_NAME_CHARS];
    T_VECTRO_vNameFromWire(name, sizeof name, g->uName, VECTRO_NAME_CHARS);
    // The name may fill the buffer with no terminator, so its size goes along.
    T_VECTRO_vPutActiveName(name, sizeof name);
  }
  s_vReplyU32(pMsgInfo, GMSG_ID_VECTRO_ACK, QZ_STATUS_SUCCESS);
  return TRUE;
}

BOOLEAN T_VECTRO_bProcessRouteAddGmsg(GMSG_VCTR_U_WAYPOINT* g) {
  WAYPOINT w;
  if (!T_VECTRO_bGmsgToWaypoint(g, &w)) return FALSE;
  // An equal stored waypoint is reused; otherwise a temporary one is created for the route.
  U16 slot = T_NAV_GROUP_u16FindEqualWaypoint(&w);
  if (slot == NO_SLOT) {
    w.u8Status = NAV_KIND_TEMPORARY;
    slot = T_NAV_u16SaveWaypointFromVectro(&w);
    if (slot == NO_SLOT) return FALSE;
  }
  VECTRO_LINK& l = L();
  // Taken before the calls below, which may change the state, so that the route status at the end
  // is announced only for a route that starts here.
  const BOOLEAN bRouteBefore = l.bRouteActive;
  // When the boat is holding and no route runs, the hold point goes into the route first and the
  // new point after it. Swapping the two calls would reverse the route's order.
  if (!l.bRouteActive && l.bKeepfixActive) {
    T_VECTRO_vStatusChange(VECTRO_STATUS_KEEPFIX_RESUME, l.u16LastSavedWaypt);
    ACCESSORIES_SEAM(T_NAV_bWaypointToCurrentRoute)(l.u16LastSavedWaypt);
  }
  ACCESSORIES_SEAM(T_NAV_bWaypointToCurrentRoute)(slot);
  l.u16TempWaypt = NO_SLOT;
  if (!bRouteBefore) T_VECTRO_vStatusChange(VECTRO_STATUS_ROUTE_TO_END, slot);
  return TRUE;
}

BOOLEAN T_VECTRO_bGmsgRouteAdd(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  auto* g = static_cast<GMSG_VCTR_U_WAYPOINT*>(pMsgInfo->pStructMsg);
  if (g == nullptr) return TRUE;
  const BOOLEAN b = T_VECTRO_bProcessRouteAddGmsg(g);
  s_vReplyU32(pMsgInfo, GMSG_ID_VECTRO_ROUTE_ADD_ACK, s_u32Status(b));
  return TRUE;
}

namespace {
// Steps 2-8 of the route replacement; the answer's status.
BOOLEAN s_bUpdateRoute(GMSG_VCTR_U_ROUTE* g) {
  VECTRO_LINK& l = L();
  // Without a stored route slot the current route is edited. Its entry 0 is the start, which the
  // motor does not send: entries S, A, B, C give oldCount 3 and the old list A, B, C.
  const bool bCurrent = l.u16ActiveRouteNdx == NO_SLOT;
  ROUTE old;
  memset(&old, 0, sizeof old);
  U32 oldCount = 0;
  if (bCurrent) {
    const ROUTE* cur = ACCESSORIES_SEAM(T_NAV_vGetCurrentRoute)();
    if (cur == nullptr || cur->nCount == 0) return FALSE;
    old = *cur;
    oldCount = old.nCount - 1;
  } else {
    // The record is copied under the lock, and only the copy is used afterwards.
    L_MUTEX_LockWait(RES_NAV_DATA);
    const ROUTE* stored = T_NAV_pGetRoute(l.u16ActiveRouteNdx);
    if (stored != nullptr) old = *stored;
    L_MUTEX_Unlock(RES_NAV_DATA);
    if (stored == nullptr) return FALSE;
    oldCount = old.nCount;
  }
  if (oldCount > NAV_MAX_ROUTE_POINTS) oldCount = NAV_MAX_ROUTE_POINTS;
  if (!T_VECTRO_bRouteCountValid(g)) return FALSE;
  ROUTE route;
  memset(&route, 0, sizeof route);
  T_VECTRO_vNameFromWire(route.sName, sizeof route.sName, g->uName, VECTRO_ROUTE_NAME_CHARS);
  const U32 count = g->u32Count & 0x3FFFFFFFu;
  route.nCount = count;
  route.u32DateTime = g->u32DateTime;
  if ((g->u32commFlags & VECTRO_FLAG_TEMPORARY) != 0) l.bRouteIsTemporary = TRUE;
  WAYPOINT recs[VECTRO_MAX_ROUTE_POINTS];
  U16 slots[VECTRO_MAX_ROUTE_POINTS];
  const auto* pts = static_cast<GMSG_VCTR_U_WAYPOINT*>(g->daWaypts.pElements);
  // All points are converted and looked up before any waypoint or route is changed, so a bad point
  // ends the update with the stored data as it was. An equal record is preferred; a point at the
  // same position is second choice.
  for (U32 i = 0; i < count; i++) {
    if (!T_VECTRO_bGmsgToWaypoint(&pts[i], &recs[i])) return FALSE;
    if (recs[i].u8Status != NAV_KIND_TEMPORARY)
      recs[i].u8Status = l.bRouteIsTemporary ? NAV_KIND_TEMPORARY : NAV_KIND_SAVED;
    U16 s = T_NAV_GROUP_u16FindEqualWaypoint(&recs[i]);
    if (s == NO_SLOT) s = T_NAV_nFindWaypointAtPosition(recs[i].pt, FALSE);
    slots[i] = s;
  }
  l.u32TotalDist = g->u32TotalLengthFt;
  // The old slot list without the current route's start entry.
  const U32 skip = bCurrent ? 1 : 0;
  U16 list[VECTRO_MAX_ROUTE_POINTS + 1];
  for (U32 i = 0; i < oldCount; i++) list[i] = old.anWaypoint[i + skip];
  U16 replaced[VECTRO_MAX_ROUTE_POINTS + 1];
  U32 nReplaced = 0;
  // With equal lengths the lists are compared index by index. Old slots 5, 6, 7 against 5,
  // NO_SLOT, 7 save one new waypoint for index 1 and note slot 6 as replaced.
  if (count == oldCount) {
    for (U32 i = 0; i < count; i++) {
      if (slots[i] == list[i]) continue;
      replaced[nReplaced++] = list[i];
      if (slots[i] == NO_SLOT) {
        if (s_bNameIsPoint(recs[i].sName, sizeof recs[i].sName)) {
          // The old name is read before the deletion below, which may empty that slot.
          const WAYPOINT* ow = T_NAV_pGetWaypoint(list[i]);
          if (ow != nullptr) memcpy(recs[i].sName, ow->sName, sizeof recs[i].sName);
        }
        T_NAV_bDeleteTemporaryWaypoint(list[i]);
        const U16 s = T_NAV_u16SaveWaypointFromVectro(&recs[i]);
        if (s == NO_SLOT) return FALSE;
        list[i] = s;
      } else {
        list[i] = slots[i];
      }
    }
  } else {
    const U32 common = count < oldCount ? count : oldCount;
    U32 first = 0;
    while (first < common && slots[first] == list[first]) first++;
    // A shorter route is taken as one point removed, at the first difference. Old 5, 6, 7 and new
    // 5, 7 differ at index 1, so slot 6 is deleted. For new 5, 6 the common part ends at index 2
    // and slot 7 goes.
    if (count < oldCount) {
      if (first < oldCount) T_NAV_bDeleteWaypoint(list[first], TRUE);
    } else if (first < count && slots[first] == NO_SLOT) {
      if (s_bNameIsPoint(recs[first].sName, sizeof recs[first].sName)) memset(recs[first].sName, 0, sizeof recs[first].sName);
      const U16 s = T_NAV_u16SaveWaypointFromVectro(&recs[first]);
      if (s == NO_SLOT) return FALSE;
      slots[first] = s;
    }
    // Entries before the first difference are already equal; the rest comes from the new list.
    for (U32 i = first; i < count; i++) list[i] = slots[i];
  }
  const U16 target = static_cast<U16>(g->u32TargetPt & 0xFFFF);
  if (bCurrent) {
    U16 full[VECTRO_MAX_ROUTE_POINTS + 1];
    // The start entry dropped above is put back, so the reload gets count + 1 entries.
    full[0] = old.anWaypoint[0];
    for (U32 i = 0; i < count; i++) full[i + 1] = list[i];
    return ACCESSORIES_SEAM(T_NAV_bReLoadCurrentRoute)(full, target, count + 1);
  }
  // Only the slots and the count change; the stored route keeps its name and its other fields.
  for (U32 i = 0; i < count; i++) old.anWaypoint[i] = list[i];
  old.nCount = count;
  // The route is saved first: until then it still holds the replaced slots, and they would not
  // count as unreached.
  T_NAV_bSaveRoute(l.u16ActiveRouteNdx, &old, TRUE);
  // A saved point the motor replaced that nothing else holds goes, as a collection would.
  for (U32 i = 0; i < nReplaced; i++) T_NAV_GROUP_DATA_bDeleteUnreachedWaypoint(replaced[i]);
  return ACCESSORIES_SEAM(T_NAV_bUpdateCurrentRoute)(&old, target,
                                                     (g->u32commFlags & VECTRO_FLAG_REVERSE) ? TRUE : FALSE);
}
}  // namespace

BOOLEAN T_VECTRO_bGmsgUpdateRoute(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  auto* g = static_cast<GMSG_VCTR_U_ROUTE*>(pMsgInfo->pStructMsg);
  if (g == nullptr) return TRUE;
  // With no route running there is nothing to replace, so the message starts the route and is
  // answered with the follow acknowledgement.
  if (!L().bRouteActive) {
    const BOOLEAN b = T_VECTRO_bProcessRouteFollow(g);
    s_vReplyU32(pMsgInfo, GMSG_ID_VECTRO_FOLLOW_ROUTE_ACK, s_u32Status(b));
    return TRUE;
  }
  const BOOLEAN b = s_bUpdateRoute(g);
  s_vReplyU32(pMsgInfo, GMSG_ID_VECTRO_UPDATE_ROUTE_ACK, s_u32Status(b));
  return TRUE;
}

// The acknowledgement needs no action; TRUE marks it as handled.
BOOLEAN T_VECTRO_bGmsgFollowRoveloAck(MBOX, GMSG_INFO*, void*, void*) { return TRUE; }

void T_VECTRO_vReplyRoveloNoPoints(GMSG_INFO* pMsgInfo, U32 eId, GMSG_VCTR_U_ROVELO* pBody, U32 u32Status) {
  if (L().bSimulatedVectro) return;
  pBody->u32commFlags = u32Status;
  // Only the count is hidden during the send. The pointer stays and the count is restored, so the
  // body's owner can still use and free the points.
  const int n = pBody->daPoints.nElements;
  pBody->daPoints.nElements = 0;
  T_VECTRO_vReply(pMsgInfo, eId, &DT_VCTR_U_ROVELO, pBody);
  pBody->daPoints.nElements = n;
}
void T_VECTRO_vReplyWaypoint(GMSG_INFO* pMsgInfo, U32 eId, GMSG_VCTR_U_WAYPOINT* pBody, U32 u32Status) {
  if (L().bSimulatedVectro) return;
  // The received body is sent back as the acknowledgement, with the status written over its flags
  // word; callers must not need the old flags afterwards.
  pBody->u32commFlags = u32Status;
  T_VECTRO_vReply(pMsgInfo, eId, &DT_VCTR_U_WAYPOINT, pBody);
}
