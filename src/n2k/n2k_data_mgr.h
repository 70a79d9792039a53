// The latest NMEA 2000 values: one record per (source, data id, instance) under the key
// 0x10000 + (data id + instance) x 256 + source index, the source index being the source's
// entry number in its list (NMEA2kSource_u32KeyIndex), with the time it arrived; readers get the
// value of the source selected for a data id, or 0xFFFFFFFF when it is more than 10 s old. The
// store sits under RES_NMEADATA_MGR (mutex 94) and holds at most 2048 records.
#pragma once

#include "base/types.h"
#include "core/store/h_database.h"

constexpr U32 N2K_DATA_MAX_RECORDS = 2048;
constexpr U32 N2K_DATA_TIMEOUT_MS = 10000;

// The key of a data id's value from a source for instance 1 or 2.
constexpr U32 N2K_DATA_KEY(U32 u32DataId, U32 u32Instance, U32 u32Index) {
  return 0x10000 + (u32DataId + u32Instance) * 256 + u32Index;
}

BOOLEAN DataMgr_bInit(void);
void DataMgr_vRemoveAllData(void);
// Finds or adds the record of the key and stores the 32-bit value with the time now; FALSE when
// the store is full.
BOOLEAN DataMgr_bSaveData(U32 fcid, DATA_TYPE dataType, const DB_DATA_TYPE* pDBData);
// The record of the key as stored; FALSE when there is none.
BOOLEAN DataMgr_bFetchData(U32 fcid, DATA_TYPE* pDataType, DB_DATA_TYPE* pDBData, U32* pu32TimeStamp);
// TRUE when now minus the time stamp exceeds 10000 ms.
BOOLEAN bIsDataTimeOut(U32 u32TimeStamp);
// The value of the selected source of the data id: FALSE with 0xFFFFFFFF when no source is
// selected, no record exists or the record is more than 10000 ms old.
BOOLEAN DataMgr_bGetData(U32 dataId, DB_DATA_TYPE* dataDB, U32* pu32TimeStamp);
// TRUE when a record of the selected source of the data id exists, however old.
BOOLEAN DataMgr_bHasData(U32 dataId);
U32 DataMgr_u32RecordCount(void);

// Stores a record for every instance the source is selected for (bit 0: 1, bit 1: 2), the
// user offset of the data id added and headings brought into 0 to 360; FALSE when the source is
// selected for no instance or a store failed.
BOOLEAN NMEA2kSource_bUpdateData(U32 u32SourceIndex, U8 u8SelectedInstance, U32 dataId, U32 dataType, U32 u32value);
