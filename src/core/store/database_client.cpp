// The remote data store client (see database_client.h).
#include "core/store/database_client.h"

#include <cstring>

#include "core/service/h_memory.h"
#include "core/service/log_me.h"
#include "core/net/u_gmsg.h"

// Sends register, unregister, fetch and update requests to a remote data store and unpacks the
// data it delivers. DATABASE_bClientInitDatabase must run first, because the request functions
// take the mailbox and store address from the client structure. Each request fills a message body
// and passes it to U_GMSG_bRequest with the record descriptor for that body and the caller's
// token. Stored values travel as a byte buffer: the update function serializes them through the
// caller's type descriptor, and DATABASE_bGetNewData and DATABASE_bFreeNewData use such a
// descriptor to rebuild and release them.
const G_DATA_TYPE* const D_GMSG_DATABASE_FETCH_MEMBER_LIST[] = {&DT_PTR_TO_STRING, nullptr};
const G_DATA_TYPE D_GMSG_DATABASE_FETCH =
    DATATYPE_Record("D_GMSG_DATABASE_FETCH", sizeof(GMSG_DATABASE_FETCH), D_GMSG_DATABASE_FETCH_MEMBER_LIST);
// The entries describe the members in order, here the data id and then the condition flags, and
// nullptr ends the list.
const G_DATA_TYPE* const D_GMSG_DATABASE_REGISTER_MEMBER_LIST[] = {&DT_PTR_TO_STRING, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE D_GMSG_DATABASE_REGISTER =
    DATATYPE_Record("D_GMSG_DATABASE_REGISTER", sizeof(GMSG_DATABASE_REGISTER), D_GMSG_DATABASE_REGISTER_MEMBER_LIST);
const G_DATA_TYPE* const D_GMSG_DATABASE_UNREGISTER_MEMBER_LIST[] = {&DT_PTR_TO_STRING, nullptr};
const G_DATA_TYPE D_GMSG_DATABASE_UNREGISTER = DATATYPE_Record(
    "D_GMSG_DATABASE_UNREGISTER", sizeof(GMSG_DATABASE_UNREGISTER), D_GMSG_DATABASE_UNREGISTER_MEMBER_LIST);
const G_DATA_TYPE* const D_GMSG_DATABASE_UPDATE_MEMBER_LIST[] = {&DT_PTR_TO_STRING, &DT_BUFFER, nullptr};
const G_DATA_TYPE D_GMSG_DATABASE_UPDATE =
    DATATYPE_Record("D_GMSG_DATABASE_UPDATE", sizeof(GMSG_DATABASE_UPDATE), D_GMSG_DATABASE_UPDATE_MEMBER_LIST);
const G_DATA_TYPE* const D_GMSG_DATABASE_NEW_DATA_MEMBER_LIST[] = {&DT_PTR_TO_STRING, &DT_UNSIGNED32, &DT_BUFFER,
                                                                   nullptr};
const G_DATA_TYPE D_GMSG_DATABASE_NEW_DATA =
    DATATYPE_Record("D_GMSG_DATABASE_NEW_DATA", sizeof(GMSG_DATABASE_NEW_DATA), D_GMSG_DATABASE_NEW_DATA_MEMBER_LIST);

BOOLEAN DATABASE_bClientInitDatabase(DATABASE_CLIENT* pDatabaseClient, const GMSG_ADDRESS* pDatabaseAddress, MBOX Mailbox) {
  // The address structure is copied, so the client does not keep the caller's pointer.
  pDatabaseClient->DatabaseAddress = *pDatabaseAddress;
  pDatabaseClient->Mailbox = Mailbox;
  return TRUE;
}

BOOLEAN DATABASE_bClientRegisterData(DATABASE_CLIENT* pDatabaseClient, const char* pcDataId, BOOLEAN bChanged,
                                     BOOLEAN bInvalid, BOOLEAN bUpdated, U64 u64Token) {
  GMSG_DATABASE_REGISTER body;
  body.pDataId = const_cast<char*>(pcDataId);
  // The three conditions are independent bits: bChanged and bUpdated together send
  // DATABASE_CONDITION_CHANGED | DATABASE_CONDITION_UPDATED, and with none set the flags are 0.
  body.u32ConditionFlags = (bChanged ? DATABASE_CONDITION_CHANGED : 0) | (bInvalid ? DATABASE_CONDITION_INVALID : 0) |
                           (bUpdated ? DATABASE_CONDITION_UPDATED : 0);
  return U_GMSG_bRequest(pDatabaseClient->Mailbox, &pDatabaseClient->DatabaseAddress, GMSG_ID_DATABASE_REGISTER,
                         &D_GMSG_DATABASE_REGISTER, &body, u64Token);
}

BOOLEAN DATABASE_bClientUnregisterData(DATABASE_CLIENT* pDatabaseClient, const char* pcDataId, U64 u64Token) {
  // The cast is needed because the message field is a plain char pointer; the id is not modified
  // here.
  GMSG_DATABASE_UNREGISTER body{const_cast<char*>(pcDataId)};
  return U_GMSG_bRequest(pDatabaseClient->Mailbox, &pDatabaseClient->DatabaseAddress, GMSG_ID_DATABASE_UNREGISTER,
                         &D_GMSG_DATABASE_UNREGISTER, &body, u64Token);
}

BOOLEAN DATABASE_bClientFetchData(DATABASE_CLIENT* pDatabaseClient, const char* pcDataId, U64 u64Token) {
  GMSG_DATABASE_FETCH body{const_cast<char*>(pcDataId)};
  return U_GMSG_bRequest(pDatabaseClient->Mailbox, &pDatabaseClient->DatabaseAddress, GMSG_ID_DATABASE_FETCH,
                         &D_GMSG_DATABASE_FETCH, &body, u64Token);
}

// pDataType must describe what pData points to, since its serializer alone decides how the value
// is read. FALSE means that serializing or the request failed, and both cases are logged with the
// data id.
BOOLEAN DATABASE_bClientUpdateData(DATABASE_CLIENT* pDatabaseClient, const char* pcDataId, const G_DATA_TYPE* pDataType,
                                   void* pData, U64 u64Token) {
  void* pvBuffer = nullptr;
  int nRemaining = 0;
  int nSize = 0;
  // Starts with no buffer and zero sizes; the serializer hands back the buffer and its size, and
  // this function owns the buffer from then on.
  int nResult = pDataType->pfSerialize(pData, &pvBuffer, &nRemaining, &nSize, pDataType);
  if (nResult < 0) {
    log_me("DATABASE_bClientUpdateData: Error Serializing Data for %s", pcDataId);
    // The serializer may have produced a buffer before it failed, so it is released on this path
    // too.
    H_MEMORY_vFree(pvBuffer);
    return FALSE;
  }
  GMSG_DATABASE_UPDATE body;
  body.pDataId = const_cast<char*>(pcDataId);
  body.Buffer.nSize = nSize;
  body.Buffer.pData = pvBuffer;
  BOOLEAN bOk = U_GMSG_bRequest(pDatabaseClient->Mailbox, &pDatabaseClient->DatabaseAddress, GMSG_ID_DATABASE_UPDATE,
                                &D_GMSG_DATABASE_UPDATE, &body, u64Token);
  if (!bOk) log_me("DATABASE_bClientUpdateData: Error Processing Request for %s", pcDataId);
  // The body only borrows the buffer, so it can be freed only after the request call has returned,
  // whether or not that succeeded.
  H_MEMORY_vFree(pvBuffer);
  return bOk;
}

BOOLEAN DATABASE_bGetNewData(const GMSG_DATABASE_NEW_DATA* pNewDataMsg, void** ppStruct, const G_DATA_TYPE* pDataType) {
  *ppStruct = nullptr;
  // A message without data returns FALSE without a log entry and leaves the caller's pointer null.
  if (pNewDataMsg->Buffer.nSize <= 0 || pNewDataMsg->Buffer.pData == nullptr) return FALSE;
  int nRemaining = pNewDataMsg->Buffer.nSize;
  int nSize = 0;
  // nRemaining starts as the full buffer size, telling the deserializer how many bytes it may
  // read.
  int nResult = pDataType->pfDeserialize(ppStruct, pNewDataMsg->Buffer.pData, &nRemaining, &nSize, pDataType);
  if (nResult < 0) {
    log_me("DATABASE_bGetNewData: Deserialization failed");
    // A value read only in part is released here: the caller gets nothing.
    if (*ppStruct != nullptr) pDataType->pfDeallocate(*ppStruct, TRUE, pDataType);
    *ppStruct = nullptr;
    return FALSE;
  }
  return TRUE;
}

// Releases a value obtained from DATABASE_bGetNewData, and needs the same type descriptor. Call it
// while the message still has its buffer: the size and pointer are tested again here, and if they
// have been cleared the function returns FALSE without freeing the value.
BOOLEAN DATABASE_bFreeNewData(const GMSG_DATABASE_NEW_DATA* pNewDataMsg, void* pStruct, const G_DATA_TYPE* pDataType) {
  if (pNewDataMsg->Buffer.nSize <= 0 || pNewDataMsg->Buffer.pData == nullptr || pStruct == nullptr) return FALSE;
  // Only a negative result counts as failure, as with the serializer and deserializer.
  if (pDataType->pfDeallocate(pStruct, TRUE, pDataType) < 0) {
    log_me("DATABASE_bFreeNewData: Deallocation failed");
    return FALSE;
  }
  return TRUE;
}
