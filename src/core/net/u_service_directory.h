// The service directory: a growable list of service texts (SLP attribute lists) of at most
// 511 characters each, with substring filters and a set difference, and one global directory
// shared by the service-discovery tasks under RES_GLOBAL_SERVICE_DIRECTORY. A directory made
// by U_SERVICE_DIRECTORY_pNew belongs to one task and takes no lock.
#pragma once

#include "base/types.h"
#include "core/net/u_service.h"

typedef void ServiceDirectoryType;

struct RealServiceDirectoryType {
  U32 u32Allocated;        // entries allocated
  U32 u32Used;             // entries used
  cAttrList* pValueArray;  // pool block of u32Allocated entries
};

// Entries are added this many at a time.
constexpr U32 SERVICE_DIRECTORY_GROWTH = 4;

ServiceDirectoryType* U_SERVICE_DIRECTORY_pNew(void);
BOOLEAN U_SERVICE_DIRECTORY_vFree(ServiceDirectoryType* pDirectory);
// FALSE for a NULL directory, a NULL text, a text over 511 characters or when the pools
// refuse the growth.
BOOLEAN U_SERVICE_DIRECTORY_bAddElement(ServiceDirectoryType* pDirectory, const char* pcElement);
BOOLEAN U_SERVICE_DIRECTORY_bRemoveElement(ServiceDirectoryType* pDirectory, const char* pcElement);
U32 U_SERVICE_DIRECTORY_u32GetNumberOfItems(ServiceDirectoryType* pDirectory);
char* U_SERVICE_DIRECTORY_u32GetItem(ServiceDirectoryType* pDirectory, U32 index);
BOOLEAN U_SERVICE_DIRECTORY_pcContainsItem(ServiceDirectoryType* pDirectory, const char* item);
ServiceDirectoryType* U_SERVICE_DIRECTORY_pcFindElementsMatchingAttribute(ServiceDirectoryType* pDirectory,
                                                                         const char* pcMatchAttribute);
// The texts end with NULL.
ServiceDirectoryType* U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(ServiceDirectoryType* pDirectory,
                                                                          const char* pcMatchAttribute, ...);
ServiceDirectoryType* U_SERVICE_DIRECTORY_pcSetDifference(ServiceDirectoryType* pDirectoryA,
                                                         ServiceDirectoryType* pDirectoryB);
void U_SERVICE_DIRECTORY_vPrint(ServiceDirectoryType* pDirectory);

ServiceDirectoryType* U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory(void);
void U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(ServiceDirectoryType* pDirectory);
BOOLEAN U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(ServiceDirectoryType* pDirectory);
