// The NMEA task's batched store writes (see t_nmea_store.h).
#include "instruments/nmea/t_nmea_store.h"

namespace {

// A sentence writes at most about thirty items (a GSV sentence's channels, a GGA's fix, position
// and derived values); a fuller batch is sent and begun again.
constexpr U32 BATCH_SIZE = 48;

struct STORE_BATCH {
  U32 u32Depth = 0;
  U32 u32Count = 0;
  DB_BATCH_WRITE aWrites[BATCH_SIZE];
};
// The initial-exec model: the program links the library at start, and every write reaches its
// thread's batch without a look-up call.
thread_local STORE_BATCH s_batch __attribute__((tls_model("initial-exec")));

bool s_bWaiting(FOURCHARID fcid) {
  for (U32 i = 0; i < s_batch.u32Count; i++) {
    if (s_batch.aWrites[i].FourCharId == fcid) return true;
  }
  return false;
}

}  // namespace

T_NMEA_STORE_BATCH::T_NMEA_STORE_BATCH() { s_batch.u32Depth++; }

T_NMEA_STORE_BATCH::~T_NMEA_STORE_BATCH() {
  if (--s_batch.u32Depth == 0) T_NMEA_vSendBatch();
}

void T_NMEA_vSendBatch(void) {
  if (s_batch.u32Count == 0) return;
  const U32 u32Count = s_batch.u32Count;
  s_batch.u32Count = 0;
  H_DATABASE_vUpdateEverythingBatch(s_batch.aWrites, u32Count);
}

U32 T_NMEA_u32BatchWaiting(void) { return s_batch.u32Count; }

void T_NMEA_vWriteItem(FOURCHARID fcid, DB_DATA_TYPE dbValue, U32 u32Priority, DATA_TYPE eType, U32 u32TimeOut) {
  if (s_batch.u32Depth == 0) {
    H_DATABASE_bUpdateEverything(fcid, dbValue, u32Priority, eType, nullptr, u32TimeOut);
    return;
  }
  if (s_batch.u32Count == BATCH_SIZE) T_NMEA_vSendBatch();
  s_batch.aWrites[s_batch.u32Count++] = DB_BATCH_WRITE{fcid, dbValue, u32Priority, {eType, nullptr, u32TimeOut}};
}

BOOLEAN T_NMEA_bFetchItem(FOURCHARID fcid, DB_DATA_TYPE* pdbValue, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra) {
  if (s_bWaiting(fcid)) T_NMEA_vSendBatch();
  return H_DATABASE_bFetch(fcid, pdbValue, pbValid, pExtra);
}

BOOLEAN T_NMEA_bFetchU32(FOURCHARID fcid, U32* pu32Value, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra) {
  DB_DATA_TYPE v;
  const BOOLEAN bFound = T_NMEA_bFetchItem(fcid, &v, pbValid, pExtra);
  if (bFound && pu32Value != nullptr) *pu32Value = v.u32Val;
  return bFound;
}

BOOLEAN T_NMEA_bFetchS32(FOURCHARID fcid, S32* ps32Value, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra) {
  DB_DATA_TYPE v;
  const BOOLEAN bFound = T_NMEA_bFetchItem(fcid, &v, pbValid, pExtra);
  if (bFound && ps32Value != nullptr) *ps32Value = v.s32Val;
  return bFound;
}

BOOLEAN T_NMEA_bFetchFloat(FOURCHARID fcid, float* pfValue, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra) {
  DB_DATA_TYPE v;
  const BOOLEAN bFound = T_NMEA_bFetchItem(fcid, &v, pbValid, pExtra);
  if (bFound && pfValue != nullptr) *pfValue = v.fVal;
  return bFound;
}
