/*
 * Stores the latest value and time of each data item per instance and source in one fixed array
 * guarded by a mutex. NMEA2kSource_bUpdateData corrects an incoming value and saves it under a key
 * made of item, instance and source; DataMgr_bGetData builds the key from the source now selected
 * and hands out the value only while it is fresh. Records are not removed one by one: an old one
 * stays until the whole store is emptied, and its age counts only on reading.
 */
#include "n2k/n2k_data_mgr.h"

#include <cmath>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "n2k/n2k_data_offset.h"
#include "n2k/n2k_types.h"
#include "n2k/nmea2k_source.h"
#include "n2k/n2k_seams.h"

namespace {

// The value is held as 32 raw bits, for a float its bit pattern.
struct T_DataInfo {
  U32 fcid;
  DATA_TYPE dataType;
  U32 u32Value;
  U32 u32TimeStamp;
};

// Records in the order they were first stored; searched from the newest.
T_DataInfo s_NMEAData[N2K_DATA_MAX_RECORDS];
U32 s_u32Count = 0;
// Keeps a full store from logging on every refused save; emptying the store arms the message
// again.
bool s_bFullLogged = false;

// Unlocks at the end of its scope, so every early return releases the mutex; copying is barred so
// that it is released just once.
struct DataLock {
  DataLock() { L_MUTEX_LockWait(RES_NMEADATA_MGR); }
  ~DataLock() { L_MUTEX_Unlock(RES_NMEADATA_MGR); }
  DataLock(const DataLock&) = delete;
  DataLock& operator=(const DataLock&) = delete;
};

// Call it with DataLock held, and use the result only under that lock. Counting down with i - 1
// keeps the unsigned index from wrapping, and an empty store gives null.
T_DataInfo* s_pFind(U32 fcid) {
  for (U32 i = s_u32Count; i > 0; i--) {
    if (s_NMEAData[i - 1].fcid == fcid) return &s_NMEAData[i - 1];
  }
  return nullptr;
}

// Copying the bytes reinterprets the bits without breaking the language's aliasing rules.
float s_fBits(U32 u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}
U32 s_u32Bits(float f) {
  U32 u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

}  // namespace

BOOLEAN DataMgr_bInit(void) {
  DataLock lock;
  s_u32Count = 0;
  s_bFullLogged = false;
  return TRUE;
}

void DataMgr_vRemoveAllData(void) {
  DataLock lock;
  s_u32Count = 0;
  s_bFullLogged = false;
}

// A known key gets only a new value and time; its dataType stays that of the first save. With a
// null pDBData an existing record just has its time renewed.
BOOLEAN DataMgr_bSaveData(U32 fcid, DATA_TYPE dataType, const DB_DATA_TYPE* pDBData) {
  const U32 now = N2K_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
  DataLock lock;
  T_DataInfo* p = s_pFind(fcid);
  if (p == nullptr) {
    // A full store refuses new keys only; records already present are still updated.
    if (s_u32Count >= N2K_DATA_MAX_RECORDS) {
      if (!s_bFullLogged) {
        s_bFullLogged = true;
        log_me("[%d]%s: value store full", __LINE__, "DataMgr_bSaveData");
      }
      return FALSE;
    }
    p = &s_NMEAData[s_u32Count++];
    p->fcid = fcid;
    p->dataType = dataType;
  }
  if (pDBData != nullptr) p->u32Value = pDBData->u32Val;
  p->u32TimeStamp = now;
  return TRUE;
}

BOOLEAN DataMgr_bFetchData(U32 fcid, DATA_TYPE* pDataType, DB_DATA_TYPE* pDBData, U32* pu32TimeStamp) {
  DataLock lock;
  const T_DataInfo* p = s_pFind(fcid);
  if (p == nullptr) return FALSE;
  if (pDataType != nullptr) *pDataType = p->dataType;
  if (pDBData != nullptr) *pDBData = DB_VALUE_U32(p->u32Value);
  if (pu32TimeStamp != nullptr) *pu32TimeStamp = p->u32TimeStamp;
  return TRUE;
}

BOOLEAN bIsDataTimeOut(U32 u32TimeStamp) {
  // The unsigned difference stays right when the timer wraps: stamp 0xFFFFFF00 and time 0x100 give
  // 512 ms. An age equal to the limit is still in time.
  return N2K_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)() - u32TimeStamp > N2K_DATA_TIMEOUT_MS ? TRUE : FALSE;
}

// Without a selected source or a fresh record, dataDB receives N2K_INVALID_VALUE; for id 0 it is
// left alone. The time stamp is written only on success.
BOOLEAN DataMgr_bGetData(U32 dataId, DB_DATA_TYPE* dataDB, U32* pu32TimeStamp) {
  if (dataId == 0) return FALSE;
  U32 index = 0;
  if (!NMEA2kSource_bGetCurSelectedSource(dataId, &index)) {
    if (dataDB != nullptr) *dataDB = DB_VALUE_U32(N2K_INVALID_VALUE);
    return FALSE;
  }
  const U32 eType = u32GetSourceType(bIsForInstance2(dataId) ? dataId - 1 : dataId);
  const U32 key = N2K_DATA_KEY(dataId, 1, NMEA2kSource_u32KeyIndex(eType, index));
  U32 value = 0, stamp = 0;
  bool found = false;
  {
    DataLock lock;
    if (const T_DataInfo* p = s_pFind(key)) {
      value = p->u32Value;
      stamp = p->u32TimeStamp;
      found = true;
    }
  }
  // The clock is read after the record was copied, so it cannot lie before the stamp; an earlier
  // reading could make the difference wrap and a new value look timed out.
  if (!found || N2K_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)() - stamp > N2K_DATA_TIMEOUT_MS) {
    if (dataDB != nullptr) *dataDB = DB_VALUE_U32(N2K_INVALID_VALUE);
    return FALSE;
  }
  if (dataDB != nullptr) *dataDB = DB_VALUE_U32(value);
  if (pu32TimeStamp != nullptr) *pu32TimeStamp = stamp;
  return TRUE;
}

// Ignores age: a record that has timed out still counts as data.
BOOLEAN DataMgr_bHasData(U32 dataId) {
  U32 index = 0;
  if (dataId == 0 || !NMEA2kSource_bGetCurSelectedSource(dataId, &index)) return FALSE;
  const U32 eType = u32GetSourceType(bIsForInstance2(dataId) ? dataId - 1 : dataId);
  const U32 key = N2K_DATA_KEY(dataId, 1, NMEA2kSource_u32KeyIndex(eType, index));
  DataLock lock;
  return s_pFind(key) != nullptr ? TRUE : FALSE;
}

U32 DataMgr_u32RecordCount(void) {
  DataLock lock;
  return s_u32Count;
}

// The low two bits of u8SelectedInstance choose the instances: 1 the first, 2 the second, 3 both.
// The loop numbers equal the bit values, so they serve directly as masks.
BOOLEAN NMEA2kSource_bUpdateData(U32 u32SourceIndex, U8 u8SelectedInstance, U32 dataId, U32 dataType, U32 u32value) {
  if ((u8SelectedInstance & 3) == 0 || dataId >= N2K_DATA_ID_COUNT) return FALSE;
  const U32 u32KeyIndex = NMEA2kSource_u32KeyIndex(u32GetSourceType(dataId), u32SourceIndex);
  BOOLEAN bAll = TRUE;
  for (U32 instance = 1; instance <= 2; instance++) {
    if ((u8SelectedInstance & instance) == 0) continue;
    // Starts again from the raw input for each instance, so the offset is not added twice when
    // both are selected.
    U32 value = u32value;
    if (GUI_bDataAdjustOffset(dataId)) {
      const float fOffset = CDataSource::fOffset(dataId);
      if (fOffset != 0.0f) value = s_u32Bits(s_fBits(value) + fOffset);
    }
    if (dataId == DI_HEADING_TRUE || dataId == DI_HEADING_MAGNETIC) {
      float f = s_fBits(value);
      if (std::isfinite(f)) {
        // Whole turns off, as repeated subtraction or addition of 360 would do.
        f = std::fmod(f, 360.0f);
        // fmod keeps the sign of its input: -370 becomes -10 and then 350.
        if (f < 0.0f) f += 360.0f;
        // Values above 359.9 also become 0, so 359.95 is stored as 0.
        if (f >= 360.0f || f > 359.9f) f = 0.0f;
        value = s_u32Bits(f);
      }
    }
    const DB_DATA_TYPE v = DB_VALUE_U32(value);
    // A failed save does not keep the other instance from being stored; the result is FALSE if
    // either fails.
    if (!DataMgr_bSaveData(N2K_DATA_KEY(dataId, instance, u32KeyIndex), static_cast<DATA_TYPE>(dataType), &v)) {
      bAll = FALSE;
    }
  }
  return bAll;
}
