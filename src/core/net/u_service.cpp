// Service registration and search over SLP (see u_service.h).
#include "core/net/u_service.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "board/util/u_utils.h"
#include "core/service/h_memory.h"

namespace {

// A pool copy of the first len bytes of text, terminated; NULL when the pools refuse it.
char* s_pcCopy(const char* text, size_t len) {
  // The extra byte means a len of 0 still yields a block holding an empty string, so NULL can only
  // mean a refused allocation. SERVICE_pcMakeFilter relies on that difference.
  auto* p = static_cast<char*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(len + 1)));
  if (p == nullptr) return nullptr;
  std::memcpy(p, text, len);
  p[len] = '\0';
  return p;
}

// snprintf into a new pool block of exactly the text's size.
template <typename... Args>
char* s_pcFormat(const char* format, Args... args) {
  // The first pass has no buffer and only measures: "abc" gives n = 3 and a 4-byte block. The
  // arguments are formatted twice, so strings passed in must stay unchanged until the second pass.
  int n = std::snprintf(nullptr, 0, format, args...);
  if (n < 0) return nullptr;
  auto* p = static_cast<char*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(n) + 1));
  if (p != nullptr) std::snprintf(p, static_cast<size_t>(n) + 1, format, args...);
  return p;
}

// The address is in network byte order, as in_addr keeps it. When the conversion fails the text
// becomes empty, so callers can format it without a check.
void s_vDotted(U32 u32Address, char text[INET_ADDRSTRLEN]) {
  in_addr a{};
  a.s_addr = u32Address;
  if (inet_ntop(AF_INET, &a, text, INET_ADDRSTRLEN) == nullptr) text[0] = '\0';
}

// A missing instance and an empty one are both written as "NULL", and s_bCompleteEntry turns that
// word back into a null pointer. A real instance spelled "null" in any letter case therefore reads
// back as no instance.
const char* s_pcInstance(const char* pcInstance) {
  return pcInstance == nullptr || *pcInstance == '\0' ? "NULL" : pcInstance;
}

// The URL's address and port and the attribute label and value of a service address; FALSE for
// an address type other than socket and queue, or a queue address on a unit without one.
BOOLEAN s_bAddressParts(SERVICE_HANDLE h, const GMSG_ADDRESS* pAddress, U32* pu32Address, U32* pu32Port,
                        const char** ppcLabel, char pcValue[32]) {
  // The outputs are set only on the way to TRUE; after FALSE the caller must not read them.
  if (pAddress == nullptr) return FALSE;
  if (pAddress->MsgAddressType == GMSG_ADDRESS_TYPE_SOCKET) {
    *pu32Address = pAddress->uAddr.Socket.u32Address;
    *pu32Port = static_cast<U16>(pAddress->uAddr.Socket.u32Port);
    *ppcLabel = "port";
    // The text is made from the port already cut to 16 bits, so the attribute and the URL carry
    // the same number, for example 5000 in both.
    std::snprintf(pcValue, 32, "%u", static_cast<unsigned>(*pu32Port));
    return TRUE;
  }
  // A queue has no port, so 0 is stored. That 0 later tells s_bCompleteEntry to ask for the
  // "queue" attribute instead of building a socket address.
  if (pAddress->MsgAddressType == GMSG_ADDRESS_TYPE_QUEUE) {
    *pu32Address = SLP_u32LocalAddress(h);
    if (*pu32Address == 0) return FALSE;
    *pu32Port = 0;
    *ppcLabel = "queue";
    // The length is bounded because a name that fills the queue field has no terminator. With a
    // 16-byte field at most 17 bytes are written, well inside the 32 of pcValue.
    size_t len = strnlen(pAddress->uAddr.Queue, sizeof(QUEUE_ADDRESS));
    std::memcpy(pcValue, pAddress->uAddr.Queue, len);
    pcValue[len] = '\0';
    return TRUE;
  }
  return FALSE;
}

// Grows an array of count elements of size bytes by 4 elements (pool blocks).
void* s_pvGrow(void* pvOld, int nCount, size_t size) {
  // On success the old block is freed and only the new one may be used; on NULL the old block is
  // untouched and still belongs to the caller. The added elements are not cleared.
  void* pvNew = H_MEMORY_pvMallocNoWait(static_cast<U32>((static_cast<size_t>(nCount) + 4) * size));
  if (pvNew == nullptr) return nullptr;
  if (pvOld != nullptr) {
    std::memcpy(pvNew, pvOld, static_cast<size_t>(nCount) * size);
    H_MEMORY_vFree(pvOld);
  }
  return pvNew;
}

// Completes one found entry from its URL.
BOOLEAN s_bCompleteEntry(SERVICE_HANDLE h, SERVICE_ENTRY* pEntry) {
  SLPSrvURL* pUrl = nullptr;
  if (SLPParseSrvURL(pEntry->pcURL, &pUrl) != SLP_OK) return FALSE;
  BOOLEAN bOk = FALSE;
  // The loop runs once and serves as a common exit: each break leads to SLPFree below. Strings
  // already stored in the entry stay there and are released by SERVICE_bFreeSearchInfo.
  do {
    // "service:client.quellwave": the second token split at ':' and '.'.
    const char* pType = std::strchr(pUrl->s_pcSrvType, ':');
    if (pType == nullptr) break;
    ++pType;
    // For "client.quellwave" the span is 6 characters, "client". A type that begins with a
    // separator gives 0 and fails the entry.
    size_t typeLen = std::strcspn(pType, ":.");
    if (typeLen == 0) break;
    pEntry->pcService = s_pcCopy(pType, typeLen);
    if (pEntry->pcService == nullptr) break;
    // The path part may arrive with its leading slash; without this step "/NULL" would not be
    // recognised as the marker for no instance.
    const char* pPart = pUrl->s_pcSrvPart[0] == '/' ? pUrl->s_pcSrvPart + 1 : pUrl->s_pcSrvPart;
    if (*pPart != '\0' && strcasecmp(pPart, "NULL") != 0) {
      pEntry->pcInstance = U_UTILS_strdup(pPart);
      if (pEntry->pcInstance == nullptr) break;
    }
    // A port other than 0 means a socket service. The host must be a dotted address, which is what
    // SERVICE_pcMakeURL writes; a host name fails inet_pton and with it the entry.
    if (pUrl->s_iPort != 0) {
      in_addr a{};
      if (inet_pton(AF_INET, pUrl->s_pcHost, &a) != 1) break;
      GMSG_vMakeSocketAddress(&pEntry->MsgAddress, a.s_addr, static_cast<U32>(pUrl->s_iPort));
    } else {
      cAttrList attributes;
      char* pcQueue = nullptr;
      // The query uses pEntry->pcURL, so the URL must be in place before this function runs.
      // SERVICE_bSearchCallback stores it.
      if (!SERVICE_bGetAttributes(h, pEntry, "queue", &attributes) ||
          !SERVICE_bParseAttribute(attributes, "queue", &pcQueue))
        break;
      size_t len = std::strlen(pcQueue);
      // The name and its terminator must fit the 16-byte queue field.
      if (len < sizeof(QUEUE_ADDRESS)) {
        // Clearing the whole address first leaves the bytes behind a short queue name at zero.
        std::memset(&pEntry->MsgAddress, 0, sizeof pEntry->MsgAddress);
        pEntry->MsgAddress.MsgAddressType = GMSG_ADDRESS_TYPE_QUEUE;
        std::memcpy(pEntry->MsgAddress.uAddr.Queue, pcQueue, len + 1);
        bOk = TRUE;
      }
      // The value is freed whether or not it fitted; bOk has already recorded the outcome, so a
      // name that is too long ends as FALSE.
      SERVICE_bFreeAttribute(pcQueue);
      break;
    }
    bOk = TRUE;
  } while (false);
  SLPFree(pUrl);
  return bOk;
}

}  // namespace

// The URL identifies a registration: SERVICE_bUnregister builds it again to withdraw the service.
// Both calls must produce the same text, so a change of format affects both. Type "client" with
// port 5000 and no instance ends in ":5000/NULL".
char* SERVICE_pcMakeURL(const char* pcService, const char* pcInstance, U32 u32Address, U32 u32Port) {
  if (pcService == nullptr) return nullptr;
  char dotted[INET_ADDRSTRLEN];
  s_vDotted(u32Address, dotted);
  return s_pcFormat("service:%s.%s://%s:%u/%s", pcService, SERVICE_NAMING_AUTHORITY, dotted,
                    static_cast<unsigned>(static_cast<U16>(u32Port)), s_pcInstance(pcInstance));
}

// The tags written here are read elsewhere: SERVICE_pcMakeFilter matches on "instance" and
// "address", and s_bCompleteEntry asks for "queue". Renaming one means changing both sides.
// Without caller attributes the list ends in a comma.
char* SERVICE_pcMakeAttributes(const char* pcService, const char* pcInstance, U32 u32Address, const char* pcLabel,
                               const char* pcValue, const char* pcAttributes) {
  if (pcService == nullptr || pcLabel == nullptr || pcValue == nullptr) return nullptr;
  char dotted[INET_ADDRSTRLEN];
  s_vDotted(u32Address, dotted);
  return s_pcFormat("(service=%s),(instance=%s),(address=%s),(%s=%s),%s", pcService, s_pcInstance(pcInstance), dotted,
                    pcLabel, pcValue, pcAttributes != nullptr ? pcAttributes : "");
}

// Builds an AND filter from the parts that are given. Instance "a" and attribute filter "(x=1)"
// with address 0 give "(&(instance=a)(x=1))". The attribute filter is inserted unchanged, so it
// must bring its own parentheses.
char* SERVICE_pcMakeFilter(const char* pcInstance, U32 u32IpAddress, const char* pcAttributeFilter) {
  bool bInstance = pcInstance != nullptr && *pcInstance != '\0';
  bool bAttributes = pcAttributeFilter != nullptr && *pcAttributeFilter != '\0';
  // Even the empty filter is a pool block, because the caller frees whatever it gets.
  if (!bInstance && u32IpAddress == 0 && !bAttributes) return s_pcCopy("", 0);
  char dotted[INET_ADDRSTRLEN];
  s_vDotted(u32IpAddress, dotted);
  // An absent part becomes an empty pool string, so a null pointer below means an allocation
  // failure and nothing else.
  char* pcInstancePart = bInstance ? s_pcFormat("(instance=%s)", pcInstance) : s_pcCopy("", 0);
  char* pcAddressPart = u32IpAddress != 0 ? s_pcFormat("(address=%s)", dotted) : s_pcCopy("", 0);
  char* pcFilter = nullptr;
  if (pcInstancePart != nullptr && pcAddressPart != nullptr)
    pcFilter = s_pcFormat("(&%s%s%s)", pcInstancePart, pcAddressPart, bAttributes ? pcAttributeFilter : "");
  // H_MEMORY_vFree ignores null, so this also cleans up when only one of the two parts could be
  // made.
  H_MEMORY_vFree(pcInstancePart);
  H_MEMORY_vFree(pcAddressPart);
  return pcFilter;
}

// SLP_FALSE opens the handle for synchronous use: the SLP calls in this module run their callbacks
// before they return. That is why the callback cookies can be local variables.
SERVICE_HANDLE SERVICE_hOpenServiceHandle(void) {
  SLPHandle h = nullptr;
  return SLPOpen("en", SLP_FALSE, &h) == SLP_OK ? h : nullptr;
}

void SERVICE_vCloseServiceHandle(SERVICE_HANDLE hServiceHandle) {
  if (hServiceHandle != nullptr) SLPClose(hServiceHandle);
}

// The cookie must point to an SLPError that outlives the SLP call; the caller reads it afterwards.
void SERVICE_vRegCallback(SLPHandle, SLPError errCode, void* pvCookie) { *static_cast<SLPError*>(pvCookie) = errCode; }

BOOLEAN SERVICE_bRegister(SERVICE_HANDLE hServiceHandle, const char* pcService, const char* pcInstance,
                          const GMSG_ADDRESS* pServiceAddress, const char* pcAttributes) {
  U32 u32Address = 0, u32Port = 0;
  const char* pcLabel = nullptr;
  char value[32];
  if (hServiceHandle == nullptr || pcService == nullptr ||
      !s_bAddressParts(hServiceHandle, pServiceAddress, &u32Address, &u32Port, &pcLabel, value))
    return FALSE;
  // The three texts are made without checks in between; the test below covers them together, and
  // the frees accept those that are null.
  char* pcAttr = SERVICE_pcMakeAttributes(pcService, pcInstance, u32Address, pcLabel, value, pcAttributes);
  char* pcURL = SERVICE_pcMakeURL(pcService, pcInstance, u32Address, u32Port);
  char* pcType = s_pcFormat("service:%s.%s", pcService, SERVICE_NAMING_AUTHORITY);
  BOOLEAN bOk = FALSE;
  if (pcAttr != nullptr && pcURL != nullptr && pcType != nullptr) {
    // Starting from SLP_OK leaves the verdict to the return value if the callback is not run.
    // Success needs both, since the callback can report an error although the call itself was
    // accepted.
    SLPError cbErr = SLP_OK;
    SLPError err = SLPReg(hServiceHandle, pcURL, SLP_LIFETIME_MAXIMUM, pcType, pcAttr, SLP_TRUE, SERVICE_vRegCallback, &cbErr);
    bOk = err == SLP_OK && cbErr == SLP_OK ? TRUE : FALSE;
  }
  H_MEMORY_vFree(pcAttr);
  H_MEMORY_vFree(pcURL);
  H_MEMORY_vFree(pcType);
  return bOk;
}

// Needs the same type, instance and address as the registration. A queue's name is not part of the
// URL, so two queues with the same type and instance on one unit share a URL.
BOOLEAN SERVICE_bUnregister(SERVICE_HANDLE hServiceHandle, const char* pcService, const char* pcInstance,
                            const GMSG_ADDRESS* pServiceAddress) {
  U32 u32Address = 0, u32Port = 0;
  const char* pcLabel = nullptr;
  char value[32];
  if (hServiceHandle == nullptr || pcService == nullptr ||
      !s_bAddressParts(hServiceHandle, pServiceAddress, &u32Address, &u32Port, &pcLabel, value))
    return FALSE;
  char* pcURL = SERVICE_pcMakeURL(pcService, pcInstance, u32Address, u32Port);
  if (pcURL == nullptr) return FALSE;
  SLPError cbErr = SLP_OK;
  SLPError err = SLPDereg(hServiceHandle, pcURL, SERVICE_vRegCallback, &cbErr);
  H_MEMORY_vFree(pcURL);
  return err == SLP_OK && cbErr == SLP_OK ? TRUE : FALSE;
}

// Keeps a copy of the first type list and ignores later ones, but still returns SLP_TRUE so that a
// later error code is received.
SLPBoolean SERVICE_bTypeCallback(SLPHandle, const char* pcSrvTypes, SLPError errCode, void* pvCookie) {
  auto* pInfo = static_cast<SERVICE_TYPE_CALLBACK_INFO*>(pvCookie);
  if (errCode == SLP_OK) {
    if (pInfo->pcServiceTypes == nullptr && pcSrvTypes != nullptr) pInfo->pcServiceTypes = U_UTILS_strdup(pcSrvTypes);
    return SLP_TRUE;
  }
  // SLP_LAST_CALL marks the normal end of the results and must not be stored as an error.
  if (errCode != SLP_LAST_CALL) pInfo->err = errCode;
  return SLP_FALSE;
}

// Asks for the types under the naming authority and splits the comma-separated answer. The result
// must go to SERVICE_bFreeServiceTypeInfo. When no list arrives, the answer is TRUE with a count
// of 0.
BOOLEAN SERVICE_bGetServiceTypeInfo(SERVICE_HANDLE hServiceHandle, SERVICE_TYPE_INFO* pServiceTypeInfo) {
  if (hServiceHandle == nullptr || pServiceTypeInfo == nullptr) return FALSE;
  pServiceTypeInfo->nCount = 0;
  pServiceTypeInfo->pcServiceTypes = nullptr;
  SERVICE_TYPE_CALLBACK_INFO info{nullptr, SLP_OK};
  SLPError err = SLPFindSrvTypes(hServiceHandle, SERVICE_NAMING_AUTHORITY, "", SERVICE_bTypeCallback, &info);
  if (err != SLP_OK || info.err != SLP_OK) {
    H_MEMORY_vFree(info.pcServiceTypes);
    return FALSE;
  }
  BOOLEAN bOk = TRUE;
  for (const char* p = info.pcServiceTypes; p != nullptr && *p != '\0';) {
    size_t len = std::strcspn(p, ",");
    const char* pDot = nullptr;
    // The last dot in the item separates the authority: "service:client.quellwave" becomes
    // "service:client", with the prefix kept. An item without a dot is skipped.
    for (size_t i = 0; i < len; ++i)
      if (p[i] == '.') pDot = p + i;
    if (pDot != nullptr) {
      // The array is full exactly when the count is a multiple of 4 (0, 4, 8), because s_pvGrow
      // adds 4 places. The two numbers must change together.
      if (pServiceTypeInfo->nCount % 4 == 0) {
        void* pvGrown = s_pvGrow(pServiceTypeInfo->pcServiceTypes, pServiceTypeInfo->nCount, sizeof(char*));
        if (pvGrown == nullptr) { bOk = FALSE; break; }
        pServiceTypeInfo->pcServiceTypes = static_cast<char**>(pvGrown);
      }
      char* pcType = s_pcCopy(p, static_cast<size_t>(pDot - p));
      if (pcType == nullptr) { bOk = FALSE; break; }
      // The count rises only with a stored pointer, so the free function touches no unset slot.
      pServiceTypeInfo->pcServiceTypes[pServiceTypeInfo->nCount++] = pcType;
    }
    p += len;
    if (*p == ',') ++p;
  }
  H_MEMORY_vFree(info.pcServiceTypes);
  return bOk;
}

// Frees the contents but not the structure itself, and resets it, so a second call finds nothing
// to free.
BOOLEAN SERVICE_bFreeServiceTypeInfo(SERVICE_TYPE_INFO* pServiceTypeInfo) {
  if (pServiceTypeInfo == nullptr) return TRUE;
  for (int i = 0; i < pServiceTypeInfo->nCount; ++i) H_MEMORY_vFree(pServiceTypeInfo->pcServiceTypes[i]);
  H_MEMORY_vFree(pServiceTypeInfo->pcServiceTypes);
  pServiceTypeInfo->pcServiceTypes = nullptr;
  pServiceTypeInfo->nCount = 0;
  return TRUE;
}

// Runs once for each URL found and stores only the URL. Failures are left in pInfo->err, because
// returning SLP_FALSE merely stops the results; SERVICE_bSearch checks both error values.
SLPBoolean SERVICE_bSearchCallback(SLPHandle, const char* pcSrvURL, unsigned short, SLPError errCode, void* pvCookie) {
  auto* pInfo = static_cast<SERVICE_CALLBACK_INFO*>(pvCookie);
  if (errCode == SLP_OK && pcSrvURL != nullptr) {
    SERVICE_SEARCH_INFO* pSearch = pInfo->pSearchInfo;
    // nAllocated must rise by the same 4 that s_pvGrow adds, or the next entry would be written
    // outside the block.
    if (pSearch->nCount == pInfo->nAllocated) {
      void* pvGrown = s_pvGrow(pSearch->ServiceInfoArray, pSearch->nCount, sizeof(SERVICE_ENTRY));
      if (pvGrown == nullptr) {
        pInfo->err = SLP_MEMORY_ALLOC_FAILED;
        return SLP_FALSE;
      }
      pSearch->ServiceInfoArray = static_cast<SERVICE_ENTRY*>(pvGrown);
      pInfo->nAllocated += 4;
    }
    SERVICE_ENTRY* pEntry = &pSearch->ServiceInfoArray[pSearch->nCount];
    // New array elements hold old pool bytes. Zeroing makes the unset string pointers null, which
    // SERVICE_bFreeSearchInfo can then pass to H_MEMORY_vFree.
    std::memset(pEntry, 0, sizeof *pEntry);
    pEntry->pcURL = U_UTILS_strdup(pcSrvURL);
    if (pEntry->pcURL == nullptr) {
      pInfo->err = SLP_MEMORY_ALLOC_FAILED;
      return SLP_FALSE;
    }
    ++pSearch->nCount;
    return SLP_TRUE;
  }
  if (errCode != SLP_LAST_CALL) pInfo->err = errCode;
  return SLP_FALSE;
}

BOOLEAN SERVICE_bSearch(SERVICE_HANDLE hServiceHandle, SERVICE_SEARCH_INFO* pSearchInfo, const char* pcService,
                        const char* pcInstance, U32 u32IpAddress, const char* pcAttributeFilter,
                        SERVICE_SEARCH_SCOPE eSearchScope) {
  if (hServiceHandle == nullptr || pSearchInfo == nullptr || pcService == nullptr) return FALSE;
  pSearchInfo->nCount = 0;
  pSearchInfo->ServiceInfoArray = nullptr;
  U32 u32Address = 0;
  // Global scope leaves the address at 0, which SERVICE_pcMakeFilter takes as no address
  // condition. Local scope ignores u32IpAddress and uses the unit's own address.
  switch (eSearchScope) {
    case SERVICE_SEARCH_LOCAL:
      u32Address = SLP_u32LocalAddress(hServiceHandle);
      if (u32Address == 0) return FALSE;
      break;
    case SERVICE_SEARCH_ADDRESS:
      u32Address = u32IpAddress;
      break;
    case SERVICE_SEARCH_GLOBAL:
      break;
    default:
      return FALSE;
  }
  char dotted[INET_ADDRSTRLEN];
  s_vDotted(u32Address, dotted);
  // Global scope passes null here instead of the dotted text of address 0.
  if (SLPAssociateIP(hServiceHandle, eSearchScope == SERVICE_SEARCH_GLOBAL ? nullptr : dotted) != SLP_OK) return FALSE;
  char* pcType = s_pcFormat("service:%s.%s", pcService, SERVICE_NAMING_AUTHORITY);
  char* pcFilter = SERVICE_pcMakeFilter(pcInstance, u32Address, pcAttributeFilter);
  SERVICE_CALLBACK_INFO info{pSearchInfo, SLP_OK, 0};
  // This value stands when either text could not be made, so a skipped query takes the same error
  // path as a failed one.
  SLPError err = SLP_MEMORY_ALLOC_FAILED;
  if (pcType != nullptr && pcFilter != nullptr)
    err = SLPFindSrvs(hServiceHandle, pcType, "", pcFilter, SERVICE_bSearchCallback, &info);
  H_MEMORY_vFree(pcType);
  H_MEMORY_vFree(pcFilter);
  if (err != SLP_OK || info.err != SLP_OK) {
    SERVICE_bFreeSearchInfo(pSearchInfo);
    return FALSE;
  }
  // Entries are completed only after SLPFindSrvs has returned: a queue entry needs an attribute
  // query on the same handle, and an SLP handle carries one operation at a time.
  for (int i = 0; i < pSearchInfo->nCount; ++i) {
    if (!s_bCompleteEntry(hServiceHandle, &pSearchInfo->ServiceInfoArray[i])) return FALSE;
  }
  return TRUE;
}

// Releases the strings of each entry and then the array. The reset makes a repeated call harmless;
// the structure stays with the caller.
BOOLEAN SERVICE_bFreeSearchInfo(SERVICE_SEARCH_INFO* pServiceSearchInfo) {
  if (pServiceSearchInfo == nullptr) return TRUE;
  for (int i = 0; i < pServiceSearchInfo->nCount; ++i) {
    SERVICE_ENTRY* pEntry = &pServiceSearchInfo->ServiceInfoArray[i];
    H_MEMORY_vFree(pEntry->pcURL);
    H_MEMORY_vFree(pEntry->pcService);
    H_MEMORY_vFree(pEntry->pcInstance);
  }
  H_MEMORY_vFree(pServiceSearchInfo->ServiceInfoArray);
  pServiceSearchInfo->ServiceInfoArray = nullptr;
  pServiceSearchInfo->nCount = 0;
  return TRUE;
}

SLPBoolean SERVICE_bAttributeCallback(SLPHandle, const char* pcAttrList, SLPError errCode, void* pvCookie) {
  auto* pInfo = static_cast<SERVICE_ATTR_CALLBACK_INFO*>(pvCookie);
  if (errCode == SLP_OK) {
    // Only the first list is copied; later answers are accepted and dropped.
    if (pInfo->pcAttributes == nullptr && pcAttrList != nullptr) pInfo->pcAttributes = U_UTILS_strdup(pcAttrList);
    return SLP_TRUE;
  }
  if (errCode != SLP_LAST_CALL) pInfo->err = errCode;
  return SLP_FALSE;
}

BOOLEAN SERVICE_bGetAttributes(SERVICE_HANDLE hServiceHandle, const SERVICE_ENTRY* pServiceEntry,
                               const char* pAttributeIds, cAttrList* ppAttributeList) {
  if (hServiceHandle == nullptr || pServiceEntry == nullptr || pServiceEntry->pcURL == nullptr ||
      ppAttributeList == nullptr)
    return FALSE;
  SERVICE_ATTR_CALLBACK_INFO info{nullptr, SLP_OK};
  // Empty attribute ids ask SLP for all attributes of the URL.
  SLPError err = SLPFindAttrs(hServiceHandle, pServiceEntry->pcURL, "", pAttributeIds != nullptr ? pAttributeIds : "",
                              SERVICE_bAttributeCallback, &info);
  BOOLEAN bOk = FALSE;
  if (err == SLP_OK && info.err == SLP_OK && info.pcAttributes != nullptr) {
    size_t len = std::strlen(info.pcAttributes);
    // The caller's entry holds 511 characters and the terminator; a longer list is refused.
    if (len > 0 && len < SERVICE_ATTRIBUTE_LIST_SIZE) {
      // The copy goes into the caller's own array, which is left unchanged when the result is
      // FALSE.
      std::memcpy(*ppAttributeList, info.pcAttributes, len + 1);
      bOk = TRUE;
    }
  }
  H_MEMORY_vFree(info.pcAttributes);
  return bOk;
}

BOOLEAN SERVICE_bParseAttribute(const char* pAttributeList, const char* pAttribute, char** ppValue) {
  if (pAttributeList == nullptr || pAttribute == nullptr || ppValue == nullptr) return FALSE;
  *ppValue = nullptr;
  char* pcValue = nullptr;
  // SLPParseAttrs hands out memory that must go back through SLPFree. The value is therefore
  // copied into a pool block, which the caller releases with SERVICE_bFreeAttribute.
  if (SLPParseAttrs(pAttributeList, pAttribute, &pcValue) != SLP_OK || pcValue == nullptr) return FALSE;
  *ppValue = U_UTILS_strdup(pcValue);
  SLPFree(pcValue);
  return *ppValue != nullptr ? TRUE : FALSE;
}

// Takes pool blocks such as the value from SERVICE_bParseAttribute. A cAttrList buffer is the
// caller's own array and must not be passed.
BOOLEAN SERVICE_bFreeAttribute(char* pAttributeListOrValue) {
  if (pAttributeListOrValue != nullptr) H_MEMORY_vFree(pAttributeListOrValue);
  return TRUE;
}
