// The PC-link block streams (see t_nav_data.h): the producer that cuts the store (or a data
// space) into exchange records in 1,024-byte blocks, also used for the card's DATA.YWR, and the
// receiver that assembles records from blocks and stores each one as it completes.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "nav/store/t_nav_data.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_bulk.h"

namespace {

// The stages of the producer, passed through in the order tracks, waypoints, routes, done.
// s_bFillStart picks the first stage, s_bNextRecord moves to the next one when a table is
// exhausted, and s_u32Fill keeps asking for records until the stage is done.
enum FILL_BUFFER_STATE { FBS_DONE = 0, FBS_TRACKS = 1, FBS_WAYPOINTS = 2, FBS_ROUTES = 3, FBS_ROVELOS = 4 };

// Producer.
FILL_BUFFER_STATE s_eFillBufferState = FBS_DONE;
// The next table entry to look at in the current stage; it goes back to 0 when the stage changes.
S32 s_nFillIndex = 0;
U8* s_pu8FillBuffer = nullptr;
// While the position is below the length, the current record still has bytes to hand out, possibly
// in a later block. When they are equal, the next record is due.
S32 s_nFillBufferPosition = 0;
S32 s_nFillBufferLength = 0;
NAV_DATA_SPACE* s_pFillSpace = nullptr;  // null: the unit's tables
// Tells T_NAV_DATA_vFillBufferEnd whether there is a lock to give back, so that it can be called
// at any time, even twice.
bool s_bFillLocked = false;

// Receiver.
U8* s_pu8SaveBuffer = nullptr;
// Bytes of the current record gathered so far, which is also where the next ones are copied to.
S32 s_nSaveBufferPosition = 0;
S32 s_nSaveBufferExpecting = 0;  // bytes missing; -1: the header itself is incomplete
bool s_bSaveLocked = false;

// Writes the low byte first whatever the processor: 0x1234 becomes 34 12. The finished record is
// turned to big-endian as a whole later.
void s_put16(U8* p, U16 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
}
void s_put32(U8* p, U32 v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<U8>(v >> (8 * i));
}

// A slot in host order by its kind (the three forms share their first two bytes).
void s_vSlotToBytes(const WAYPOINT* pSlot, U8* out) {
  if (pSlot->u8Status == NAV_KIND_GROUP_HEADER) {
    const GROUP_HEADER h = NAV_GroupHeaderOf(pSlot);
    out[0] = NAV_u8StatusByte(pSlot);
    out[1] = h.u8Icon;
    s_put16(out + 2, h.u16Depth);
    s_put32(out + 4, h.u32DateTime);
    s_put16(out + 8, h.u16ParentIndex);
    s_put16(out + 10, h.u16Reserved1);
    s_put16(out + 12, h.u16FirstBodyIndex);
    s_put16(out + 14, h.u16Reserved2);
    std::memcpy(out + 16, h.sName, sizeof h.sName);
  } else if (pSlot->u8Status == NAV_KIND_GROUP_BODY) {
    const GROUP_BODY b = NAV_GroupBodyOf(pSlot);
    out[0] = NAV_u8StatusByte(pSlot);
    out[1] = b.u8Icon;
    s_put16(out + 2, b.u16NextIndex);
    // The twelve items take the bytes 4 to 27 of the slot.
    for (int i = 0; i < 12; i++) s_put16(out + 4 + 2 * i, b.u16Item[i]);
  } else {
    NAV_vWaypointToBytes(pSlot, out);
  }
}

void s_vHeader(U8 type, U8 version, U16 size, U16 index) {
  const NAV_DATA_STRUCTURE_HEADER h = {type, version, size, index, 0};
  T_NAV_DATA_vHeaderToBytes(&h, s_pu8FillBuffer);
}

// The slot comes from the data space if one was given, otherwise from the unit's own bank 0.
// Tracks have no such choice and are read from the unit, which is why a send from a data space
// starts at the waypoint stage.
const WAYPOINT* s_pSlot(U32 slot) {
  return s_pFillSpace != nullptr ? &s_pFillSpace->pWaypoint[slot] : &T_NAV_TWR_pBank0()[slot];
}
const ROUTE* s_pRoute(U32 index) {
  return s_pFillSpace != nullptr ? &s_pFillSpace->pRoute[index] : T_NAV_pGetRoute(index);
}

// The next record of the stream into the fill buffer (exchange order); FALSE at a stage's end.
bool s_bNextRecord(bool bNoGroups) {
  switch (s_eFillBufferState) {
    case FBS_TRACKS:
      for (; s_nFillIndex < static_cast<S32>(NAV_MAX_TRACKS); s_nFillIndex++) {
        const TRACK_HEADER* h = T_NAV_pGetTrackHeader(static_cast<U32>(s_nFillIndex));
        // The header alone shows that a track is empty, so empty tracks are passed over without
        // being loaded.
        if (h == nullptr || h->u16Count == 0) continue;
        // A track is sent with size 0, which s_u32RecordBytes reads as the full track length for
        // this type and version.
        s_vHeader(NAV_DATA_TYPE_TRACK, NAV_DATA_TRACK_V3, 0, static_cast<U16>(s_nFillIndex));
        const TRACK* t = T_NAV_NVRAM_pLoadTrack(s_nFillIndex);
        U_NAV_vTrackToBytes(t, s_pu8FillBuffer + NAV_DATA_HEADER_BYTES);
        // The track may be released only now that its bytes have been copied into the fill buffer.
        T_NAV_NVRAM_vReleaseTrack();
        s_nFillBufferLength = static_cast<S32>(NAV_DATA_TRACK_SIZE);
        // The return skips the loop's own increment. Without this step the same track would be
        // produced again on the next call.
        s_nFillIndex++;
        return true;
      }
      s_eFillBufferState = FBS_WAYPOINTS;
      s_nFillIndex = 0;
      return false;
    case FBS_WAYPOINTS:
      for (; s_nFillIndex < static_cast<S32>(NAV_WAYPOINT_SLOTS); s_nFillIndex++) {
        // A copy, so that the changes made for older programs do not reach the store.
        WAYPOINT slot = *s_pSlot(static_cast<U32>(s_nFillIndex));
        const U8 kind = slot.u8Status;
        if (bNoGroups) {
          // Older PC programs know saved and man-overboard waypoints with the first 31 icons.
          if (kind != NAV_KIND_SAVED && kind != NAV_KIND_MOB) continue;
          slot.bHide = 0;
          // Icon 30 is kept, while icon 45, for example, is sent as 0.
          if (slot.u8Icon > 30) slot.u8Icon = 0;
        } else if (kind != NAV_KIND_SAVED && kind != NAV_KIND_MOB && kind != NAV_KIND_GROUP_HEADER &&
                   kind != NAV_KIND_GROUP_BODY) {
          continue;
        }
        s_vHeader(NAV_DATA_TYPE_SLOT, NAV_SLOT_V3, NAV_DATA_SLOT_SIZE, static_cast<U16>(s_nFillIndex));
        s_vSlotToBytes(&slot, s_pu8FillBuffer + NAV_DATA_HEADER_BYTES);
        s_nFillBufferLength = static_cast<S32>(NAV_DATA_SLOT_SIZE);
        s_nFillIndex++;
        return true;
      }
      s_eFillBufferState = FBS_ROUTES;
      s_nFillIndex = 0;
      return false;
    case FBS_ROUTES:
      for (; s_nFillIndex < static_cast<S32>(NAV_MAX_ROUTES); s_nFillIndex++) {
        const ROUTE* r = s_pRoute(static_cast<U32>(s_nFillIndex));
        // A route counts as empty only when it has neither points nor a time; one with a time but
        // no points is still sent.
        if (r == nullptr || (r->nCount == 0 && r->u32DateTime == 0)) continue;
        s_vHeader(NAV_DATA_TYPE_ROUTE, NAV_DATA_ROUTE_V3, NAV_DATA_ROUTE_SIZE, static_cast<U16>(s_nFillIndex));
        NAV_vRouteToBytes(r, s_pu8FillBuffer + NAV_DATA_HEADER_BYTES);
        s_nFillBufferLength = static_cast<S32>(NAV_DATA_ROUTE_SIZE);
        s_nFillIndex++;
        return true;
      }
      s_eFillBufferState = FBS_DONE;
      return false;
    default:
      s_eFillBufferState = FBS_DONE;
      return false;
  }
}

// Fills one block and returns its byte count: 1,024 for a full block, less for the last one, then
// 0. The caller must go on until it gets 0, because only that call frees the buffer and releases
// the lock. Records run across block edges: one of 1,500 bytes gives 1,024 to the first block and
// 476 to the next, where the following record starts right behind it.
U32 s_u32Fill(U8* pu8Buffer, bool bNoGroups) {
  if (pu8Buffer == nullptr || s_pu8FillBuffer == nullptr) {
    T_NAV_DATA_vFillBufferEnd();
    return 0;
  }
  U32 n = 0;
  // The stage becomes done only in s_bNextRecord, which is called when no bytes are pending, so
  // the loop cannot end with part of a record unsent.
  while (s_eFillBufferState != FBS_DONE) {
    if (s_nFillBufferPosition < s_nFillBufferLength) {
      const U32 take = std::min<U32>(static_cast<U32>(s_nFillBufferLength - s_nFillBufferPosition), NAV_PCLINK_BLOCK - n);
      std::memcpy(pu8Buffer + n, s_pu8FillBuffer + s_nFillBufferPosition, take);
      n += take;
      s_nFillBufferPosition += static_cast<S32>(take);
      if (n == NAV_PCLINK_BLOCK) return n;
      continue;
    }
    if (s_bNextRecord(bNoGroups)) {
      // Done once for each record, before any of its bytes are handed out. It covers the header
      // too, whose size the receiver reads high byte first.
      T_NAV_DATA_vHostToBigEndian(s_pu8FillBuffer);
      s_nFillBufferPosition = 0;
    } else {
      s_nFillBufferPosition = s_nFillBufferLength = 0;
    }
  }
  if (n > 0) return n;
  T_NAV_DATA_vFillBufferEnd();
  return 0;
}

bool s_bFillStart(FILL_BUFFER_STATE eStage, NAV_DATA_SPACE* pData) {
  T_NAV_DATA_vFillBufferEnd();  // a send broken off earlier gives its buffer and lock back
  // The buffer is obtained before the lock, so a failed start returns with nothing held. It has
  // the length of a track record.
  s_pu8FillBuffer = static_cast<U8*>(std::calloc(1, NAV_DATA_TRACK_SIZE));
  if (s_pu8FillBuffer == nullptr) {
    log_me("T_NAV_DATA: no room for the fill buffer");
    return false;
  }
  // This lock outlives the function: it is held across all the segment calls until
  // T_NAV_DATA_vFillBufferEnd.
  L_MUTEX_LockWait(RES_NAV_DATA);
  s_bFillLocked = true;
  s_eFillBufferState = eStage;
  s_nFillIndex = 0;
  s_nFillBufferPosition = s_nFillBufferLength = 0;
  s_pFillSpace = pData;
  return true;
}

// The bytes of the record whose header is at p, header included; 0 when it cannot be delimited
// (size 0 other than a current track, or a size below the header's own 8 bytes).
U32 s_u32RecordBytes(const U8* p) {
  // The size is big-endian in bytes 2 and 3: 01 04 gives 260, while 00 05 gives 5, less than a
  // header, and so 0.
  const U32 size = static_cast<U32>((p[2] << 8) | p[3]);
  if (size == 0) return p[0] == NAV_DATA_TYPE_TRACK && p[1] == NAV_DATA_TRACK_V3 ? NAV_DATA_TRACK_SIZE : 0;
  return size < NAV_DATA_HEADER_BYTES ? 0 : size;
}

// A whole record is stored. The store reads at least the current layout's bytes of its type;
// an older, shorter layout is handed on zero-padded to that length.
void s_vComplete(void) {
  // Called when no more bytes are expected. Afterwards both counters are 0, which makes the
  // receiver take the next byte as the start of a header.
  U32 bytes = static_cast<U32>(s_nSaveBufferPosition);
  const U8 type = s_pu8SaveBuffer[0];
  const U32 needed = NAV_DATA_HEADER_BYTES + (type == NAV_DATA_TYPE_SLOT    ? NAV_SLOT_BYTES
                                              : type == NAV_DATA_TYPE_ROUTE ? NAV_ROUTE_BYTES
                                              : type == NAV_DATA_TYPE_TRACK ? TRACK_RECORD_BYTES
                                                                            : 0);
  if (bytes < needed) {
    std::memset(s_pu8SaveBuffer + bytes, 0, needed - bytes);
    bytes = needed;
  }
  T_NAV_vConvertAndSaveItem(s_pu8SaveBuffer, bytes);
  s_nSaveBufferPosition = 0;
  s_nSaveBufferExpecting = 0;
}

}  // namespace

// A failed start is not reported here, but it shows as a first segment of 0 bytes.
void T_NAV_DATA_vFillBufferInit(void) { s_bFillStart(FBS_TRACKS, nullptr); }

BOOLEAN T_NAV_DATA_bFillBufferStartSlots(NAV_DATA_SPACE* pData) {
  return s_bFillStart(FBS_WAYPOINTS, pData) ? TRUE : FALSE;
}

U32 T_NAV_DATA_u32FillBufferSegment(U8* pu8Buffer, void*) { return s_u32Fill(pu8Buffer, false); }
U32 T_NAV_DATA_u32FillNoGroupBufferSegment(U8* pu8Buffer, void*) { return s_u32Fill(pu8Buffer, true); }

// The data space is set anew on each call, so the caller has to pass the same one for the whole
// send.
U32 T_NAV_DATA_u32FillSelectedBufferSegment(NAV_DATA_SPACE* pData, U8* pu8Buffer) {
  s_pFillSpace = pData;
  return s_u32Fill(pu8Buffer, false);
}

void T_NAV_DATA_vFillBufferEnd(void) {
  std::free(s_pu8FillBuffer);
  s_pu8FillBuffer = nullptr;
  s_eFillBufferState = FBS_DONE;
  s_nFillBufferPosition = s_nFillBufferLength = 0;
  s_pFillSpace = nullptr;
  if (s_bFillLocked) {
    s_bFillLocked = false;
    L_MUTEX_Unlock(RES_NAV_DATA);
  }
}

// Order matters: the earlier receive must give back its lock and buffer before new ones are taken.
// If there is no memory, no lock is taken and the segments that follow are ignored.
void T_NAV_DATA_vSaveBufferInit(void) {
  T_NAV_DATA_vSaveBufferFree();  // a receive broken off earlier ends first
  T_NAV_vDeleteAllTracksWaypointsRoutes(TRUE);
  s_pu8SaveBuffer = static_cast<U8*>(std::calloc(1, NAV_DATA_TRACK_SIZE));
  if (s_pu8SaveBuffer == nullptr) {
    log_me("T_NAV_DATA: no room for the save buffer");
    return;
  }
  s_nSaveBufferPosition = 0;
  s_nSaveBufferExpecting = 0;
  L_MUTEX_LockWait(RES_NAV_DATA);
  s_bSaveLocked = true;
  // While this flag is set, s_bPassOn in the network part only counts changes instead of
  // announcing each one.
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
}

// Works through one block, guided by s_nSaveBufferExpecting: above 0 a record is being continued,
// below 0 a header is being completed, and at 0 a new record starts. u32Count is only tested for
// 0, so the buffer must hold a full NAV_PCLINK_BLOCK.
void T_NAV_DATA_vSaveBufferSegment(U32 u32Count, U8* pu8Buffer, void*) {
  if (u32Count == 0 || pu8Buffer == nullptr || s_pu8SaveBuffer == nullptr) return;
  U32 p = 0;
  while (p < NAV_PCLINK_BLOCK) {
    if (s_nSaveBufferExpecting > 0) {
      const U32 take = std::min<U32>(NAV_PCLINK_BLOCK - p, static_cast<U32>(s_nSaveBufferExpecting));
      std::memcpy(s_pu8SaveBuffer + s_nSaveBufferPosition, pu8Buffer + p, take);
      s_nSaveBufferPosition += static_cast<S32>(take);
      s_nSaveBufferExpecting -= static_cast<S32>(take);
      p += take;
      if (s_nSaveBufferExpecting == 0) s_vComplete();
      continue;
    }
    if (s_nSaveBufferExpecting < 0) {
      // The start of a header came at the end of the last block: complete it from this one.
      const U32 take = std::min<U32>(NAV_DATA_HEADER_BYTES - static_cast<U32>(s_nSaveBufferPosition), NAV_PCLINK_BLOCK - p);
      std::memcpy(s_pu8SaveBuffer + s_nSaveBufferPosition, pu8Buffer + p, take);
      s_nSaveBufferPosition += static_cast<S32>(take);
      p += take;
      if (s_nSaveBufferPosition < static_cast<S32>(NAV_DATA_HEADER_BYTES)) continue;
      const U32 total = s_u32RecordBytes(s_pu8SaveBuffer);
      if (total == 0) break;  // cannot be delimited: the rest of the block is dropped
      // The header's 8 bytes are already in the buffer, so only the rest is awaited; a record of
      // 68 bytes leaves 60.
      s_nSaveBufferExpecting = static_cast<S32>(total - NAV_DATA_HEADER_BYTES);
      if (s_nSaveBufferExpecting == 0) s_vComplete();
      continue;
    }
    const U32 left = NAV_PCLINK_BLOCK - p;
    // The size ends in the fourth byte, so with fewer than 4 bytes left the length is still
    // unknown. From 4 bytes on it is known, even if the header itself is cut: 6 bytes of a 68-byte
    // record leave 62 expected.
    if (left < 4) {
      std::memcpy(s_pu8SaveBuffer, pu8Buffer + p, left);
      s_nSaveBufferPosition = static_cast<S32>(left);
      s_nSaveBufferExpecting = -1;
      return;
    }
    const U32 total = s_u32RecordBytes(pu8Buffer + p);
    if (total == 0) break;
    const U32 take = std::min(total, left);
    std::memcpy(s_pu8SaveBuffer, pu8Buffer + p, take);
    s_nSaveBufferPosition = static_cast<S32>(take);
    s_nSaveBufferExpecting = static_cast<S32>(total - take);
    p += take;
    if (s_nSaveBufferExpecting == 0) s_vComplete();
  }
  // Reached with bytes left over only after a header that could not be delimited. Clearing the
  // state makes the next block start with a fresh header; after a fully used block the state must
  // survive.
  if (p < NAV_PCLINK_BLOCK) {
    s_nSaveBufferPosition = 0;
    s_nSaveBufferExpecting = 0;
  }
}

// Ends a receive at any point; an incomplete record is dropped. The flag is cleared while the lock
// is still held, and segments arriving later are ignored because the buffer is null.
void T_NAV_DATA_vSaveBufferFree(void) {
  if (s_bSaveLocked) {
    T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
    s_bSaveLocked = false;
    L_MUTEX_Unlock(RES_NAV_DATA);
  }
  std::free(s_pu8SaveBuffer);
  s_pu8SaveBuffer = nullptr;
  s_nSaveBufferPosition = 0;
  s_nSaveBufferExpecting = 0;
}
