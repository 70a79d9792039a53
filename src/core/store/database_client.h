// The client of a data store served by another unit over network messages (service class
// SERVICE_CLASS_DATABASE): registering for, unregistering from, fetching and updating items
// named by their text ids, and unpacking the change notices the server sends back. Every
// request goes out with U_GMSG_bRequest through the caller's network mailbox; the caller's
// token comes back with the reply.
#pragma once

#include "core/net/datatype.h"
#include "core/net/gmsg.h"
#include "base/types.h"

constexpr GMSG_ID_TYPE GMSG_ID_DATABASE_FETCH = static_cast<GMSG_ID_TYPE>(GMSG_ID(SERVICE_CLASS_DATABASE, 1));
constexpr GMSG_ID_TYPE GMSG_ID_DATABASE_REGISTER = static_cast<GMSG_ID_TYPE>(GMSG_ID(SERVICE_CLASS_DATABASE, 2));
constexpr GMSG_ID_TYPE GMSG_ID_DATABASE_UNREGISTER = static_cast<GMSG_ID_TYPE>(GMSG_ID(SERVICE_CLASS_DATABASE, 3));
constexpr GMSG_ID_TYPE GMSG_ID_DATABASE_UPDATE = static_cast<GMSG_ID_TYPE>(GMSG_ID(SERVICE_CLASS_DATABASE, 4));
constexpr GMSG_ID_TYPE GMSG_ID_DATABASE_NEW_DATA = static_cast<GMSG_ID_TYPE>(GMSG_ID(SERVICE_CLASS_DATABASE, 5));
constexpr GMSG_ID_TYPE GMSG_ID_DATABASE_LAST = static_cast<GMSG_ID_TYPE>(GMSG_ID(SERVICE_CLASS_DATABASE, 6));
constexpr U32 GMSG_ID_DATABASE_COUNT = 6;

// Condition bits of a registration.
constexpr U32 DATABASE_CONDITION_CHANGED = 1;
constexpr U32 DATABASE_CONDITION_INVALID = 2;
constexpr U32 DATABASE_CONDITION_UPDATED = 4;

struct DATABASE_CLIENT {
  GMSG_ADDRESS DatabaseAddress;  // the remote store
  MBOX Mailbox;                  // the caller's network mailbox
};

struct GMSG_DATABASE_FETCH {
  char* pDataId;
};
struct GMSG_DATABASE_REGISTER {
  char* pDataId;
  U32 u32ConditionFlags;
};
struct GMSG_DATABASE_UNREGISTER {
  char* pDataId;
};
struct GMSG_DATABASE_UPDATE {
  char* pDataId;
  C_BUFFER Buffer;  // the value, packed by its own descriptor
};
struct GMSG_DATABASE_NEW_DATA {
  char* pDataId;
  U32 bValid;
  C_BUFFER Buffer;  // the value, packed by its own descriptor
};

extern const G_DATA_TYPE* const D_GMSG_DATABASE_FETCH_MEMBER_LIST[];
extern const G_DATA_TYPE D_GMSG_DATABASE_FETCH;
extern const G_DATA_TYPE* const D_GMSG_DATABASE_REGISTER_MEMBER_LIST[];
extern const G_DATA_TYPE D_GMSG_DATABASE_REGISTER;
extern const G_DATA_TYPE* const D_GMSG_DATABASE_UNREGISTER_MEMBER_LIST[];
extern const G_DATA_TYPE D_GMSG_DATABASE_UNREGISTER;
extern const G_DATA_TYPE* const D_GMSG_DATABASE_UPDATE_MEMBER_LIST[];
extern const G_DATA_TYPE D_GMSG_DATABASE_UPDATE;
extern const G_DATA_TYPE* const D_GMSG_DATABASE_NEW_DATA_MEMBER_LIST[];
extern const G_DATA_TYPE D_GMSG_DATABASE_NEW_DATA;

BOOLEAN DATABASE_bClientInitDatabase(DATABASE_CLIENT* pDatabaseClient, const GMSG_ADDRESS* pDatabaseAddress, MBOX Mailbox);
BOOLEAN DATABASE_bClientRegisterData(DATABASE_CLIENT* pDatabaseClient, const char* pcDataId, BOOLEAN bChanged,
                                     BOOLEAN bInvalid, BOOLEAN bUpdated, U64 u64Token);
BOOLEAN DATABASE_bClientUnregisterData(DATABASE_CLIENT* pDatabaseClient, const char* pcDataId, U64 u64Token);
BOOLEAN DATABASE_bClientFetchData(DATABASE_CLIENT* pDatabaseClient, const char* pcDataId, U64 u64Token);
BOOLEAN DATABASE_bClientUpdateData(DATABASE_CLIENT* pDatabaseClient, const char* pcDataId, const G_DATA_TYPE* pDataType,
                                   void* pData, U64 u64Token);
BOOLEAN DATABASE_bGetNewData(const GMSG_DATABASE_NEW_DATA* pNewDataMsg, void** ppStruct, const G_DATA_TYPE* pDataType);
BOOLEAN DATABASE_bFreeNewData(const GMSG_DATABASE_NEW_DATA* pNewDataMsg, void* pStruct, const G_DATA_TYPE* pDataType);
