// The service directory (see u_service_directory.h).
#include "core/net/u_service_directory.h"

#include <cstdarg>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"

namespace {

// Shared by the tasks and touched only under RES_GLOBAL_SERVICE_DIRECTORY. The directory it points
// to is owned here: U_SERVICE_DIRECTORY_bSetGobalServiceDirectory frees it when another takes its
// place.
ServiceDirectoryType* pGlobalServiceDirectory = nullptr;

// The public type is void, so the compiler accepts any pointer; only one from
// U_SERVICE_DIRECTORY_pNew may come in.
RealServiceDirectoryType* s_pReal(ServiceDirectoryType* p) { return static_cast<RealServiceDirectoryType*>(p); }

}  // namespace

// May wait for a pool block, unlike adding an element. The text array is first made by
// U_SERVICE_DIRECTORY_bAddElement.
ServiceDirectoryType* U_SERVICE_DIRECTORY_pNew(void) {
  auto* p = static_cast<RealServiceDirectoryType*>(H_MEMORY_pvMalloc(sizeof(RealServiceDirectoryType)));
  p->u32Allocated = 0;
  p->u32Used = 0;
  p->pValueArray = nullptr;
  return p;
}

// Not for the directory that is currently global: that pointer would remain set. Replace it
// through U_SERVICE_DIRECTORY_bSetGobalServiceDirectory instead.
BOOLEAN U_SERVICE_DIRECTORY_vFree(ServiceDirectoryType* pDirectory) {
  RealServiceDirectoryType* p = s_pReal(pDirectory);
  if (p == nullptr) return FALSE;
  H_MEMORY_vFree(p->pValueArray);
  H_MEMORY_vFree(p);
  return TRUE;
}

BOOLEAN U_SERVICE_DIRECTORY_bAddElement(ServiceDirectoryType* pDirectory, const char* pcElement) {
  RealServiceDirectoryType* p = s_pReal(pDirectory);
  if (p == nullptr || pcElement == nullptr) return FALSE;
  // The bounded scan stops after 512 bytes, so an overlong text is detected without reading to its
  // end.
  size_t len = strnlen(pcElement, SERVICE_ATTRIBUTE_LIST_SIZE);
  // An entry holds 511 characters and the terminator; a longer text is refused.
  if (len >= SERVICE_ATTRIBUTE_LIST_SIZE) return FALSE;
  // Capacity goes 0, 4, 8 and so on, in one contiguous block; the first takes 4 * 512 = 2048
  // bytes. The largest pool block of 1399996 bytes sets the limit: 2732 entries fit, and growth to
  // 2736 is refused. A refusal leaves the directory as it was.
  if (p->u32Used == p->u32Allocated) {
    U32 u32Grown = p->u32Allocated + SERVICE_DIRECTORY_GROWTH;
    auto* pNew = static_cast<cAttrList*>(H_MEMORY_pvMallocNoWait(u32Grown * SERVICE_ATTRIBUTE_LIST_SIZE));
    if (pNew == nullptr) return FALSE;
    if (p->pValueArray != nullptr) std::memcpy(pNew, p->pValueArray, p->u32Used * SERVICE_ATTRIBUTE_LIST_SIZE);
    // The old array goes away here, so item pointers handed out earlier become invalid, and
    // pcElement must not point into this same directory.
    H_MEMORY_vFree(p->pValueArray);
    p->pValueArray = pNew;
    p->u32Allocated = u32Grown;
  }
  std::memcpy(p->pValueArray[p->u32Used], pcElement, len);
  p->pValueArray[p->u32Used][len] = '\0';
  ++p->u32Used;
  return TRUE;
}

BOOLEAN U_SERVICE_DIRECTORY_bRemoveElement(ServiceDirectoryType*, const char*) { return FALSE; }

U32 U_SERVICE_DIRECTORY_u32GetNumberOfItems(ServiceDirectoryType* pDirectory) {
  RealServiceDirectoryType* p = s_pReal(pDirectory);
  return p != nullptr ? p->u32Used : 0;
}

// Returns a pointer into the array, not a copy. It holds until an add makes the array grow or the
// directory is freed.
char* U_SERVICE_DIRECTORY_u32GetItem(ServiceDirectoryType* pDirectory, U32 index) {
  RealServiceDirectoryType* p = s_pReal(pDirectory);
  if (p == nullptr || index >= p->u32Used) return nullptr;
  return p->pValueArray[index];
}

// Compares whole texts, case included, so the same attributes in another order count as a
// different item.
BOOLEAN U_SERVICE_DIRECTORY_pcContainsItem(ServiceDirectoryType* pDirectory, const char* item) {
  RealServiceDirectoryType* p = s_pReal(pDirectory);
  if (p == nullptr || item == nullptr) return FALSE;
  for (U32 i = 0; i < p->u32Used; ++i) {
    if (std::strcmp(p->pValueArray[i], item) == 0) return TRUE;
  }
  return FALSE;
}

// Matches by plain substring: "(port=50" also finds "(port=5000)", while "(port=50)" does not. The
// hits are copied into a new directory that the caller frees; the source is unchanged.
ServiceDirectoryType* U_SERVICE_DIRECTORY_pcFindElementsMatchingAttribute(ServiceDirectoryType* pDirectory,
                                                                         const char* pcMatchAttribute) {
  RealServiceDirectoryType* p = s_pReal(pDirectory);
  if (p == nullptr || p->u32Used == 0 || pcMatchAttribute == nullptr) return nullptr;
  ServiceDirectoryType* pResult = nullptr;
  for (U32 i = 0; i < p->u32Used; ++i) {
    if (std::strstr(p->pValueArray[i], pcMatchAttribute) == nullptr) continue;
    // The result is created at the first hit, so no match gives NULL, the same answer as a refused
    // add.
    if (pResult == nullptr) pResult = U_SERVICE_DIRECTORY_pNew();
    if (!U_SERVICE_DIRECTORY_bAddElement(pResult, p->pValueArray[i])) {
      U_SERVICE_DIRECTORY_vFree(pResult);
      return nullptr;
    }
  }
  return pResult;
}

// Each further text filters the previous result, so an element must contain all of them. The
// closing NULL is required, since nothing else ends the argument list.
ServiceDirectoryType* U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(ServiceDirectoryType* pDirectory,
                                                                          const char* pcMatchAttribute, ...) {
  if (pDirectory == nullptr || pcMatchAttribute == nullptr) return nullptr;
  ServiceDirectoryType* pResult = U_SERVICE_DIRECTORY_pcFindElementsMatchingAttribute(pDirectory, pcMatchAttribute);
  va_list args;
  va_start(args, pcMatchAttribute);
  for (const char* pcNext = va_arg(args, const char*); pcNext != nullptr && pResult != nullptr;
       pcNext = va_arg(args, const char*)) {
    ServiceDirectoryType* pNarrower = U_SERVICE_DIRECTORY_pcFindElementsMatchingAttribute(pResult, pcNext);
    // Only the intermediate result is freed; the caller's directory is not modified. Once a step
    // finds nothing, the loop ends without reading the remaining arguments.
    U_SERVICE_DIRECTORY_vFree(pResult);
    pResult = pNarrower;
  }
  va_end(args);
  return pResult;
}

// Copies the elements of A that B lacks, keeping their order and duplicates: A = {x, y, y} and B =
// {x} give {y, y}. If nothing is left the result is an empty directory, not NULL, and the caller
// frees it.
ServiceDirectoryType* U_SERVICE_DIRECTORY_pcSetDifference(ServiceDirectoryType* pDirectoryA,
                                                         ServiceDirectoryType* pDirectoryB) {
  RealServiceDirectoryType* pA = s_pReal(pDirectoryA);
  if (pA == nullptr || pDirectoryB == nullptr) return nullptr;
  ServiceDirectoryType* pResult = U_SERVICE_DIRECTORY_pNew();
  for (U32 i = 0; i < pA->u32Used; ++i) {
    if (U_SERVICE_DIRECTORY_pcContainsItem(pDirectoryB, pA->pValueArray[i])) continue;
    if (!U_SERVICE_DIRECTORY_bAddElement(pResult, pA->pValueArray[i])) {
      U_SERVICE_DIRECTORY_vFree(pResult);
      return nullptr;
    }
  }
  return pResult;
}

void U_SERVICE_DIRECTORY_vPrint(ServiceDirectoryType* pDirectory) {
  RealServiceDirectoryType* p = s_pReal(pDirectory);
  if (p == nullptr || p->u32Used == 0) {
    log_me("pRealDirectory is EMPTY!\n");
    return;
  }
  for (U32 i = 0; i < p->u32Used; ++i) log_me("pRealDirectory->pValueArray[%d] = %s\n", static_cast<int>(i), p->pValueArray[i]);
}

// A pointer returned from here comes with the lock still held, so the directory cannot be replaced
// while it is read. The caller must release it afterwards. After NULL the lock is already released
// and must not be released again.
ServiceDirectoryType* U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory(void) {
  L_MUTEX_LockWait(RES_GLOBAL_SERVICE_DIRECTORY);
  if (pGlobalServiceDirectory == nullptr) {
    L_MUTEX_Unlock(RES_GLOBAL_SERVICE_DIRECTORY);
    return nullptr;
  }
  return pGlobalServiceDirectory;
}

// The argument is not used; call this once for each successful obtain.
void U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(ServiceDirectoryType*) {
  L_MUTEX_Unlock(RES_GLOBAL_SERVICE_DIRECTORY);
}

// Hands ownership of pDirectory to the global pointer, so the caller must not free it later. NULL
// clears the global directory.
BOOLEAN U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(ServiceDirectoryType* pDirectory) {
  L_MUTEX_LockWait(RES_GLOBAL_SERVICE_DIRECTORY);
  ServiceDirectoryType* pPrevious = pGlobalServiceDirectory;
  pGlobalServiceDirectory = pDirectory;
  L_MUTEX_Unlock(RES_GLOBAL_SERVICE_DIRECTORY);
  // Readers hold the lock while they use the directory, so after the exchange none of them still
  // has the previous one and it can be freed outside the lock. Setting the same pointer again must
  // not free it.
  if (pPrevious != nullptr && pPrevious != pDirectory) U_SERVICE_DIRECTORY_vFree(pPrevious);
  return TRUE;
}
