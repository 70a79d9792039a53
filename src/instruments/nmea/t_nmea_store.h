// The NMEA task's writes to the data store, gathered per sentence: while a batch is open on
// the calling thread the writes wait in it and go to the store together when it closes, under
// one hold of the store's lock. A read of an item that waits in the batch sends the batch
// first, so that the parser reads what it wrote, exactly as without the batch. Without an
// open batch (another thread, or a writer outside a sentence) every write goes at once.
#pragma once

#include "core/store/h_database_batch.h"

// Opens the calling thread's batch for the life of a scope; scopes nest, the outermost sends.
class T_NMEA_STORE_BATCH {
 public:
  T_NMEA_STORE_BATCH();
  ~T_NMEA_STORE_BATCH();
  T_NMEA_STORE_BATCH(const T_NMEA_STORE_BATCH&) = delete;
  T_NMEA_STORE_BATCH& operator=(const T_NMEA_STORE_BATCH&) = delete;
};

// Sends what waits in the calling thread's batch (the batch stays open).
void T_NMEA_vSendBatch(void);
// Writes waiting in the calling thread's batch.
U32 T_NMEA_u32BatchWaiting(void);

// H_DATABASE_bUpdateEverything through the batch.
void T_NMEA_vWriteItem(FOURCHARID fcid, DB_DATA_TYPE dbValue, U32 u32Priority, DATA_TYPE eType, U32 u32TimeOut);
inline void T_NMEA_vWriteU32(FOURCHARID fcid, U32 u32Value, U32 u32Priority, DATA_TYPE eType, U32 u32TimeOut) {
  T_NMEA_vWriteItem(fcid, DB_VALUE_U32(u32Value), u32Priority, eType, u32TimeOut);
}
inline void T_NMEA_vWriteS32(FOURCHARID fcid, S32 s32Value, U32 u32Priority, DATA_TYPE eType, U32 u32TimeOut) {
  T_NMEA_vWriteItem(fcid, DB_VALUE_S32(s32Value), u32Priority, eType, u32TimeOut);
}
inline void T_NMEA_vWriteFloat(FOURCHARID fcid, float fValue, U32 u32Priority, DATA_TYPE eType, U32 u32TimeOut) {
  T_NMEA_vWriteItem(fcid, DB_VALUE_FLOAT(fValue), u32Priority, eType, u32TimeOut);
}

// H_DATABASE_bFetch after the batch was sent when it holds a write of the item.
BOOLEAN T_NMEA_bFetchItem(FOURCHARID fcid, DB_DATA_TYPE* pdbValue, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra);
BOOLEAN T_NMEA_bFetchU32(FOURCHARID fcid, U32* pu32Value, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra);
BOOLEAN T_NMEA_bFetchS32(FOURCHARID fcid, S32* ps32Value, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra);
BOOLEAN T_NMEA_bFetchFloat(FOURCHARID fcid, float* pfValue, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra);
