// The motor's list queries and the bulk transfers.
#include "accessories/motor/t_vectro_query.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "accessories/accessories_seams.h"
#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/t_vectro_navdata.h"
#include "board/navmath/u_nav_geometry.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "engine/nv/nv_math.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/store/t_nav_twr_sort.h"

namespace {

// Answers the motor's waypoint and track queries from the navigation store and steps the bulk
// transfers item by item. A waypoint query fills a list kept for its remote and replies with the
// count; page requests then read that list and look the names up afresh, so the query has to come
// first. Track queries are answered whole and keep nothing. Upload, export and multi-delete share
// the one record at L().pMultiPoint, whose counters carry the progress from call to call, so
// starting an upload drops whatever it held.
VECTRO_LINK& L(void) { return T_VECTRO_Link(); }

// Marks an entry without a list behind it. The waypoint walk tests for it before asking the store;
// the track loops drop it with their range check.
constexpr U16 NO_SLOT = 0xFFFF;

// A new query zeroes only the count and reuses the block, so the pointer and the capacity outlive
// the query; T_VECTRO_vQueryReset gives the block back.
struct RMT_QUERY_INFO {
  U32 u32WayptCount;
  QZ_WAYPT_ENTRY* pWayptList;
  // Capacity in entries, not bytes: 0 before the first append, then 60, 120, 180.
  U32 u32WayptListSize;
};
RMT_QUERY_INFO s_aRmtQuery[VECTRO_REMOTE_QUERY_SLOTS];

// With a simulated motor the handlers still do their work and fill the lists; just the reply is
// left out.
bool s_bReal(void) { return !L().bSimulatedVectro; }
// Remote ids 0 to 6 have a list each. A message without a header, or an id of 7 or more, falls
// back to list 0 and so shares it with remote 0.
int s_nSlot(GMSG_INFO* pMsgInfo) {
  const U8 id = pMsgInfo->pMsgHeader != nullptr ? VECTRO_TOKEN_u8RemoteId(pMsgInfo->pMsgHeader->u64Token) : 0;
  return id < VECTRO_REMOTE_QUERY_SLOTS ? id : 0;
}

// Both distances are 16 bits wide, so their difference always fits an int.
int s_nByDist(const void* a, const void* b) {
  return static_cast<int>(static_cast<const QZ_WAYPT_ENTRY*>(a)->u16Distance) -
         static_cast<int>(static_cast<const QZ_WAYPT_ENTRY*>(b)->u16Distance);
}
// Name and time orders sort entries with their keys copied beside them (the store is read once
// per entry, not once per comparison).
struct SORT_KEY {
  // The entry travels with its keys through qsort, so the sorted order can be copied straight back
  // into the list.
  QZ_WAYPT_ENTRY e;
  U32 u32Time;
  char acName[12];
};
// Compares instead of subtracting because the difference of two 32-bit times need not fit an int.
int s_nByTime(const void* a, const void* b) {  // newest first
  const U32 ta = static_cast<const SORT_KEY*>(a)->u32Time, tb = static_cast<const SORT_KEY*>(b)->u32Time;
  return ta == tb ? 0 : (ta > tb ? -1 : 1);
}
// The bound of 12 is required: a name that fills acName leaves no terminator in it.
int s_nByName(const void* a, const void* b) {
  return strncmp(static_cast<const SORT_KEY*>(a)->acName, static_cast<const SORT_KEY*>(b)->acName, 12);
}
// Sorts the list by name or time; FALSE when no block for the keys (the list stays as found).
bool s_bSortByKey(QZ_WAYPT_ENTRY* pList, U32 n, int (*cmp)(const void*, const void*)) {
  // Runs with RES_NAV_DATA held by the query, since it reads the store for each entry. An entry
  // whose waypoint is gone gets time 0 and an empty name, which puts it last by time and first by
  // name.
  auto* keys = static_cast<SORT_KEY*>(H_MEMORY_pvMallocNoWait(n * sizeof(SORT_KEY)));
  if (keys == nullptr) return false;
  for (U32 i = 0; i < n; i++) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(pList[i].u16Index);
    keys[i].e = pList[i];
    keys[i].u32Time = w != nullptr ? w->u32DateTime : 0;
    memset(keys[i].acName, 0, sizeof keys[i].acName);
    if (w != nullptr) memcpy(keys[i].acName, w->sName, sizeof keys[i].acName);
  }
  qsort(keys, n, sizeof(SORT_KEY), cmp);
  for (U32 i = 0; i < n; i++) pList[i] = keys[i].e;
  H_MEMORY_vFree(keys);
  return true;
}

// Appends an entry, growing the list by 60 entries when full; FALSE when the growth fails.
bool s_bAppend(RMT_QUERY_INFO& q, const QZ_WAYPT_ENTRY& e) {
  // The old block is freed only after the new one exists and holds the copy, so a failed growth
  // leaves the entries found so far usable.
  if (q.u32WayptCount == q.u32WayptListSize) {
    const U32 size = q.u32WayptListSize + VECTRO_QUERY_GROWTH;
    auto* grown = static_cast<QZ_WAYPT_ENTRY*>(H_MEMORY_pvMallocNoWait(size * sizeof(QZ_WAYPT_ENTRY)));
    if (grown == nullptr) {
      log_me("motor link: waypoint query list stopped at %u entries", q.u32WayptCount);
      return false;
    }
    if (q.pWayptList != nullptr) {
      memcpy(grown, q.pWayptList, q.u32WayptCount * sizeof(QZ_WAYPT_ENTRY));
      H_MEMORY_vFree(q.pWayptList);
    }
    q.pWayptList = grown;
    q.u32WayptListSize = size;
  }
  q.pWayptList[q.u32WayptCount++] = e;
  return true;
}

void s_vNote(const char* pcText) { ACCESSORIES_SEAM(T_NAV_ALARM_vSetNavUIRawNoteWithTimeout)(pcText, 5); }

// The next entry of a multi-point list that is a stored waypoint (free slots and group headers
// passed over): its slot and, with *pbConverted, its body. FALSE at the list's end.
bool s_bNextListedWaypoint(QZ_MULTIPOINT_DATA* m, U16* pSlot, GMSG_VCTR_U_WAYPOINT* g, bool* pbConverted) {
  // nWayptSent moves on before the entry is looked at, so an entry that is passed over or fails to
  // convert is not met again on the next call. A failed conversion still returns TRUE with the
  // slot set, because the multi-delete has to delete that waypoint too.
  while (m->nWayptSent < m->nWayptCount) {
    const U16 slot = m->paWayptList != nullptr ? m->paWayptList[m->nWayptSent] : NO_SLOT;
    m->nWayptSent++;
    const WAYPOINT* p = slot != NO_SLOT ? T_NAV_pGetWaypoint(slot) : nullptr;
    if (p == nullptr || p->u8Status == NAV_KIND_FREE || p->u8Status >= NAV_KIND_GROUP_HEADER) continue;
    const WAYPOINT w = *p;
    memset(g, 0, sizeof *g);
    *pSlot = slot;
    *pbConverted = T_VECTRO_bWaypointToGmsg(&w, g) == TRUE;
    return true;
  }
  return false;
}

}  // namespace

U32 T_VECTRO_u32RemoteQueryCount(int nRemote, const QZ_WAYPT_ENTRY** ppEntries) {
  if (nRemote < 0 || nRemote >= VECTRO_REMOTE_QUERY_SLOTS) return 0;
  if (ppEntries != nullptr) *ppEntries = s_aRmtQuery[nRemote].pWayptList;
  return s_aRmtQuery[nRemote].u32WayptCount;
}

void T_VECTRO_vQueryReset(void) {
  for (auto& q : s_aRmtQuery) {
    if (q.pWayptList != nullptr) H_MEMORY_vFree(q.pWayptList);
    q = RMT_QUERY_INFO{0, nullptr, 0};
  }
}

BOOLEAN T_VECTRO_bGmsgQueryWaypoints(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* q = static_cast<const GMSG_VECTRO_QUERY*>(pMsgInfo->pStructMsg);
  if (q == nullptr) return TRUE;
  RMT_QUERY_INFO& list = s_aRmtQuery[s_nSlot(pMsgInfo)];
  L_MUTEX_LockWait(RES_NAV_DATA);
  // A position that does not convert leaves the count at 0, and that 0 is what the reply carries.
  list.u32WayptCount = 0;
  POINT at{0, 0};
  if (T_VECTRO_bWireToPoint(q->s32coordX, q->s32coordY, &at)) {
    // Mercator metres stretch with latitude, so the range is scaled at the query point before it
    // is compared with coordinate differences. The scale is in 1/1024: a range of 500 with a scale
    // of 2048 gives a limit of 1000.
    const S32 limit = static_cast<S32>(static_cast<U32>(q->u16range) * U_NAV_u16ScalingMMPerKm(at.y) / 1024u);
    POSITION from{};
    nv_MeterToDegr(&at, &from);
    for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
      const WAYPOINT* w = T_NAV_pGetWaypoint(s);
      if (w == nullptr || w->u8Status != NAV_KIND_SAVED) continue;
      const bool bHold = w->u8Icon == VECTRO_KEEPFIX_ICON;
      // Bit 0 of the mask admits waypoints with the keep-fix icon, bit 1 those with any other
      // icon; 3 admits both and 0 none.
      if (!((bHold && (q->u8typeMask & 1)) || (!bHold && (q->u8typeMask & 2)))) continue;
      if (!U_NAV_bDistanceLessThanOrEqual(POINT{w->pt.x - at.x, w->pt.y - at.y}, limit)) continue;
      FLOAT course = 0.0f, nm = 0.0f;
      nv_RouteAngle(&at, &w->pt, &course);
      POSITION to{};
      nv_MeterToDegr(&w->pt, &to);
      nv_CalcDistance(&from, &to, course, &nm);
      const double feet = dGenericConvert(nm, U_NAUT_MILES, U_FEET);
      // A course of 44.6 is stored as 45. Feet are capped before the cast because the field ends
      // at 65535, about 10.8 nautical miles: a waypoint 12 miles off is stored as 65535 and ties
      // with others beyond the cap when sorted by distance.
      const QZ_WAYPT_ENTRY e{static_cast<U16>(s), static_cast<U16>(static_cast<U32>(course + 0.5f)),
                             static_cast<U16>(feet > 65535.0 ? 65535u : static_cast<U32>(feet)), 0};
      // Without memory for more, the search ends here, but the entries already found are still
      // sorted and counted in the reply.
      if (!s_bAppend(list, e)) break;
    }
    if (list.u32WayptCount > 1) {
      if (q->u8SortOrder == VECTRO_SORT_NAME || q->u8SortOrder == VECTRO_SORT_CREATE_TIME) {
        if (!s_bSortByKey(list.pWayptList, list.u32WayptCount, q->u8SortOrder == VECTRO_SORT_NAME ? s_nByName : s_nByTime))
          log_me("motor link: waypoint query left unsorted (no memory)");
      } else {
        // Any sort order other than name or creation time ends up here.
        qsort(list.pWayptList, list.u32WayptCount, sizeof(QZ_WAYPT_ENTRY), s_nByDist);
      }
    }
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  if (s_bReal()) T_VECTRO_vReplyAck(pMsgInfo, GMSG_ID_VECTRO_WAYPOINT_INFO, list.u32WayptCount);
  return TRUE;
}

BOOLEAN T_VECTRO_bGmsgGetWaypoints(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* pWord = static_cast<const U32*>(pMsgInfo->pStructMsg);
  if (pWord == nullptr) return TRUE;
  const RMT_QUERY_INFO& list = s_aRmtQuery[s_nSlot(pMsgInfo)];
  // The request packs the start into the high half and the number into the low half. 0x00140005
  // asks for 5 entries from 20; with 22 in the list, 2 are sent. The start is clamped first so
  // that the subtraction below cannot wrap.
  U32 start = *pWord >> 16, number = *pWord & 0xFFFF;
  if (start > list.u32WayptCount) start = list.u32WayptCount;
  if (number > list.u32WayptCount - start) number = list.u32WayptCount - start;
  C_DYNAMIC_ARRAY answer{0, nullptr};
  QUERY_LIST_DATA* entries = nullptr;
  if (number > 0) entries = static_cast<QUERY_LIST_DATA*>(H_MEMORY_pvMallocNoWait(number * sizeof(QUERY_LIST_DATA)));
  if (entries != nullptr) {
    memset(entries, 0, number * sizeof(QUERY_LIST_DATA));
    L_MUTEX_LockWait(RES_NAV_DATA);
    for (U32 i = 0; i < number; i++) {
      const QZ_WAYPT_ENTRY& e = list.pWayptList[start + i];
      const WAYPOINT* w = T_NAV_pGetWaypoint(e.u16Index);
      QUERY_LIST_DATA& d = entries[i];
      // The waypoint may have been deleted since the query. Its name and times then stay zero,
      // while distance, bearing and index still come from the list.
      if (w != nullptr) {
        T_VECTRO_vNameToWire(d.uName, VECTRO_NAME_CHARS, w->sName, sizeof w->sName);
        d.u32CreationTime = d.u32LastUsed = w->u32DateTime;
      }
      d.u16Distance = e.u16Distance;
      d.u16Bearing = e.u16Bearing;
      d.u16Index = e.u16Index;
    }
    L_MUTEX_Unlock(RES_NAV_DATA);
    answer = C_DYNAMIC_ARRAY{static_cast<int>(number), entries};
  }
  // An empty page and a failed allocation both answer with an array of 0 entries, so the request
  // gets its reply either way.
  if (s_bReal()) T_VECTRO_vReply(pMsgInfo, GMSG_ID_VCTR_U_WAYPOINT_LIST, &DT_VCTR_U_QUERY_LIST, &answer);
  if (entries != nullptr) H_MEMORY_vFree(entries);
  return TRUE;
}

BOOLEAN T_VECTRO_bGmsgQueryRovelos(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* q = static_cast<const GMSG_VECTRO_QUERY*>(pMsgInfo->pStructMsg);
  if (q == nullptr) return TRUE;
  QUERY_LIST_DATA entries[NAV_MAX_ROVELOS];
  memset(entries, 0, sizeof entries);
  int n = 0;
  POINT at{0, 0};
  L_MUTEX_LockWait(RES_NAV_DATA);
  if (T_VECTRO_bWireToPoint(q->s32coordX, q->s32coordY, &at)) {
    // Works out the closest distance and bearing inside the stored records, which the loop then
    // reads; the lock therefore covers both steps.
    T_NAV_vSetAllRoveloClosest2Pos(&at);
    U32 count = 0;
    U16 slots[NAV_MAX_ROVELOS + 4];
    T_NAV_vGetRovelos(&count, slots);
    for (U32 i = 0; i < count && i < NAV_MAX_ROVELOS; i++) {
      ROVELO* r = T_NAV_pGetRovelo(slots[i]);
      if (r == nullptr) continue;
      r->tHeader.u32ClosestTP = 0;
      // The range is compared directly with the stored distance, without the Mercator scaling of
      // the waypoint query. The query's sort order and type mask are not used for tracks.
      if (r->tHeader.u32ClosestDTG > q->u16range) continue;
      QUERY_LIST_DATA& d = entries[n++];
      d.u16Index = slots[i];
      // The 64-bit id travels as two halves: 0x1122334455667788 gives 0x55667788 in the low word
      // and 0x11223344 in the high one.
      d.u32UID_L = static_cast<U32>(r->tHeader.u64UID & 0xFFFFFFFFu);
      d.u32UID_H = static_cast<U32>(r->tHeader.u64UID >> 32);
      T_VECTRO_vNameToWire(d.uName, VECTRO_NAME_CHARS, r->tHeader.sName, sizeof r->tHeader.sName);
      d.u32CreationTime = r->tHeader.u32DateTime;
      d.u32LastUsed = r->tHeader.u32DateTimeLastUsed;
      const double feet = dConvertFromInternal(static_cast<double>(r->tHeader.u32ClosestDTG), D_DISTANCE, U_FEET);
      d.u16Distance = static_cast<U16>(feet > 65535.0 ? 65535u : static_cast<U32>(feet));
      d.u16Bearing = static_cast<U16>(r->tHeader.u32ClosestBRG & 0xFFFF);
    }
  }
  C_DYNAMIC_ARRAY answer{n, n > 0 ? entries : nullptr};
  if (s_bReal()) T_VECTRO_vReply(pMsgInfo, GMSG_ID_VCTR_U_ROVELO_LIST, &DT_VCTR_U_QUERY_LIST, &answer);
  L_MUTEX_Unlock(RES_NAV_DATA);
  return TRUE;
}

// ---- bulk transfers ----

void T_VECTRO_vFreeMultiPoint(void) {
  // The lists go before the record that points to them, and the cleared pointer makes a second
  // call return at once.
  QZ_MULTIPOINT_DATA* p = L().pMultiPoint;
  if (p == nullptr) return;
  if (p->paWayptList != nullptr) H_MEMORY_vFree(p->paWayptList);
  if (p->paRoveloList != nullptr) H_MEMORY_vFree(p->paRoveloList);
  H_MEMORY_vFree(p);
  L().pMultiPoint = nullptr;
}

void T_VECTRO_vStartAutoUpload(void) {
  VECTRO_LINK& l = L();
  T_VECTRO_vFreeMultiPoint();
  auto* m = static_cast<QZ_MULTIPOINT_DATA*>(H_MEMORY_pvMallocNoWait(sizeof(QZ_MULTIPOINT_DATA)));
  if (m == nullptr) {
    log_me("motor link: no memory for the motor's upload");
    return;
  }
  memset(m, 0, sizeof *m);  // the lists are made with their first entries
  // The record and the flag are in place before the command goes out, so they are there when the
  // motor begins to send.
  l.pMultiPoint = m;
  l.bUploadActive = TRUE;
  T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_START_AUTOUPLOAD);
}

void T_VECTRO_vEndAutoUpload(void) {
  VECTRO_LINK& l = L();
  QZ_MULTIPOINT_DATA* m = l.pMultiPoint;
  if (m == nullptr) return;
  // During an upload the Sent counters tell how many items were stored, and a Count other than
  // zero marks a failed store. In an export, Count is the length of the list and Sent the position
  // in it.
  if (m->nRoveloCount == 0 && m->nWayptCount == 0) {
    if (m->nRoveloSent != 0 || m->nWayptSent != 0) {
      char text[96];
      snprintf(text, sizeof text, "%d Rovelos and %d Waypoints were added to the network", m->nRoveloSent,
               m->nWayptSent);
      s_vNote(text);
    }
  } else {
    s_vNote("There is not enough memory to copy from Vectro. Remove Data from the network.");
    // The first Sent entries of each list are the slots this upload filled; they are deleted from
    // the last one back.
    for (int i = m->nWayptSent - 1; i >= 0 && m->paWayptList != nullptr; i--) T_NAV_bDeleteWaypoint(m->paWayptList[i], TRUE);
    for (int i = m->nRoveloSent - 1; i >= 0 && m->paRoveloList != nullptr; i--) T_NAV_bDeleteRovelo(m->paRoveloList[i], TRUE);
  }
  T_VECTRO_vFreeMultiPoint();
  l.bUploadActive = FALSE;
}

void T_VECTRO_vPresetDataNext(void) {
  VECTRO_LINK& l = L();
  QZ_MULTIPOINT_DATA* m = l.pMultiPoint;
  if (m == nullptr || !l.bPreloadActive) return;
  // One item per call; an item that cannot be sent is passed over in the same call.
  U16 slot = NO_SLOT;
  GMSG_VCTR_U_WAYPOINT g;
  bool bConverted = false;
  // Waypoints go out before tracks. Two waypoints and one track that can all be sent take four
  // calls: three send an item and the fourth ends the export.
  while (s_bNextListedWaypoint(m, &slot, &g, &bConverted)) {
    if (!bConverted) continue;
    T_VECTRO_vSendGmsgRequest(GMSG_ID_VCTR_U_STORE_WAYPOINT, &DT_VCTR_U_WAYPOINT, &g);
    return;
  }
  while (m->nRoveloSent < m->nRoveloCount) {
    const U16 slot = m->paRoveloList != nullptr ? m->paRoveloList[m->nRoveloSent] : NO_SLOT;
    m->nRoveloSent++;
    if (slot >= NAV_MAX_ROVELOS) continue;
    auto* r = static_cast<ROVELO*>(H_MEMORY_pvMallocNoWait(sizeof(ROVELO)));
    if (r == nullptr) continue;
    // The track is copied under the lock so that converting and sending can run without holding
    // it.
    L_MUTEX_LockWait(RES_NAV_DATA);
    const ROVELO* stored = T_NAV_pGetRovelo(slot);
    const bool bHave = stored != nullptr && stored->tHeader.nCount > 0;
    if (bHave) memcpy(r, stored, sizeof *r);
    L_MUTEX_Unlock(RES_NAV_DATA);
    GMSG_VCTR_U_ROVELO g;
    // The body is freed below even when no conversion ran, so its points pointer has to start out
    // null.
    memset(&g, 0, sizeof g);
    const bool bSend = bHave && T_VECTRO_bRoveloToGmsg(&g, r, TRUE);
    if (bSend) T_VECTRO_vSendGmsgRequest(GMSG_ID_VCTR_U_STORE_ROVELO, &DT_VCTR_U_ROVELO, &g);
    T_VECTRO_vFreeGmsgRovelo(&g);
    H_MEMORY_vFree(r);
    if (bSend) return;
  }
  T_VECTRO_vFreeMultiPoint();
  l.bPreloadActive = FALSE;
  s_vNote("Nav data successfully exported to Vectro.");
}

BOOLEAN T_VECTRO_vPresetData(MBOX, GMSG_INFO*, void*, void*) {
  // The message only triggers the next step and nothing in it is read; without an active export
  // the step returns at once.
  T_VECTRO_vPresetDataNext();
  return TRUE;
}

void T_VECTRO_vMarkMultiple(void) {
  VECTRO_LINK& l = L();
  QZ_MULTIPOINT_DATA* m = l.pMultiPoint;
  if (m == nullptr) return;
  U16 slot = NO_SLOT;
  GMSG_VCTR_U_WAYPOINT g;
  bool bConverted = false;
  // The body was built from the waypoint before the deletion, so the request goes first and the
  // unit's copy after it. A waypoint that does not convert is deleted from the unit without a
  // request, and the loop goes on to the next.
  while (s_bNextListedWaypoint(m, &slot, &g, &bConverted)) {
    if (bConverted) T_VECTRO_vSendGmsgRequest(GMSG_ID_VCTR_U_MARKFOR_WAYPOINT, &DT_VCTR_U_WAYPOINT, &g);
    T_NAV_bDeleteWaypoint(slot, FALSE);
    if (bConverted) return;
  }
  while (m->nRoveloSent < m->nRoveloCount) {
    const U16 slot = m->paRoveloList != nullptr ? m->paRoveloList[m->nRoveloSent] : NO_SLOT;
    m->nRoveloSent++;
    if (slot >= NAV_MAX_ROVELOS) continue;
    L_MUTEX_LockWait(RES_NAV_DATA);
    const ROVELO* r = T_NAV_pGetRovelo(slot);
    const bool bHave = r != nullptr && r->tHeader.nCount > 0;
    // The id is all the motor needs for a track, and it has to be read before the deletion. A slot
    // without a track, or with a track of no points, is passed over undeleted.
    U64 uid = bHave ? r->tHeader.u64UID : 0;
    L_MUTEX_Unlock(RES_NAV_DATA);
    if (!bHave) continue;
    T_VECTRO_vSendGmsgRequest(GMSG_ID_VECTRO_MARKFOR_RV_UID, &DT_UNSIGNED64, &uid);
    T_NAV_bDeleteRovelo(slot, FALSE);
    return;
  }
  T_VECTRO_vFreeMultiPoint();
  // The motor is told to delete only once all items are marked. Clearing the flag first keeps the
  // command to one per multi-delete.
  if (l.bMultiDelete) {
    l.bMultiDelete = FALSE;
    T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_DELETE_DATA);
  }
}

BOOLEAN T_VECTRO_bGmsgMarkMultiple(MBOX, GMSG_INFO*, void*, void*) {
  T_VECTRO_vMarkMultiple();
  return TRUE;
}
