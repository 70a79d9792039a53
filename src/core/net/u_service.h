// Service registration and search over SLP (core/slp/slp.h). Every service of this system
// lives under the naming authority "quellwave": a registration is the URL
// "service:<type>.quellwave://<dotted address>:<port>/<instance>" (port 0 for a queue address,
// instance "NULL" when there is none) with the attribute list
// "(service=<type>),(instance=<instance>),(address=<dotted>),(port=<n>)," or "(queue=<name>),"
// followed by the caller's own attributes. A search turns the URLs found into SERVICE_ENTRY
// records with a network address.
//
// On the host the unit's own address is the address of TOLVIN_NETIF, as the handle's SLP
// responder knows it.
#pragma once

#include "core/net/gmsg.h"
#include "core/slp/slp.h"
#include "base/types.h"

typedef SLPHandle SERVICE_HANDLE;

constexpr const char* SERVICE_NAMING_AUTHORITY = "quellwave";
// Every caller's attribute-list buffer: 511 characters and the terminator.
constexpr U32 SERVICE_ATTRIBUTE_LIST_SIZE = 512;
typedef char cAttrList[SERVICE_ATTRIBUTE_LIST_SIZE];

struct SERVICE_ENTRY {
  char* pcURL;       // the URL as found (pool block)
  char* pcService;   // the type alone, "client" (pool block)
  char* pcInstance;  // NULL when the URL's instance is "NULL" (pool block)
  GMSG_ADDRESS MsgAddress;
};

struct SERVICE_SEARCH_INFO {
  int nCount;
  SERVICE_ENTRY* ServiceInfoArray;  // grown 4 entries at a time
};

struct SERVICE_TYPE_INFO {
  int nCount;
  char** pcServiceTypes;  // grown 4 at a time
};

enum SERVICE_SEARCH_SCOPE { SERVICE_SEARCH_LOCAL = 0, SERVICE_SEARCH_ADDRESS = 1, SERVICE_SEARCH_GLOBAL = 2 };

struct SERVICE_CALLBACK_INFO {
  SERVICE_SEARCH_INFO* pSearchInfo;
  SLPError err;
  int nAllocated;
};
struct SERVICE_ATTR_CALLBACK_INFO {
  char* pcAttributes;
  SLPError err;
};
struct SERVICE_TYPE_CALLBACK_INFO {
  char* pcServiceTypes;
  SLPError err;
};

SERVICE_HANDLE SERVICE_hOpenServiceHandle(void);
void SERVICE_vCloseServiceHandle(SERVICE_HANDLE hServiceHandle);

BOOLEAN SERVICE_bRegister(SERVICE_HANDLE hServiceHandle, const char* pcService, const char* pcInstance,
                          const GMSG_ADDRESS* pServiceAddress, const char* pcAttributes);
BOOLEAN SERVICE_bUnregister(SERVICE_HANDLE hServiceHandle, const char* pcService, const char* pcInstance,
                            const GMSG_ADDRESS* pServiceAddress);

BOOLEAN SERVICE_bGetServiceTypeInfo(SERVICE_HANDLE hServiceHandle, SERVICE_TYPE_INFO* pServiceTypeInfo);
BOOLEAN SERVICE_bFreeServiceTypeInfo(SERVICE_TYPE_INFO* pServiceTypeInfo);

// u32IpAddress in network byte order (address scope).
BOOLEAN SERVICE_bSearch(SERVICE_HANDLE hServiceHandle, SERVICE_SEARCH_INFO* pSearchInfo, const char* pcService,
                        const char* pcInstance, U32 u32IpAddress, const char* pcAttributeFilter,
                        SERVICE_SEARCH_SCOPE eSearchScope);
BOOLEAN SERVICE_bFreeSearchInfo(SERVICE_SEARCH_INFO* pServiceSearchInfo);

// Copies the first attribute list found into *ppAttributeList; FALSE when the query failed,
// returned an error or an empty list, or when the list does not fit 511 characters.
BOOLEAN SERVICE_bGetAttributes(SERVICE_HANDLE hServiceHandle, const SERVICE_ENTRY* pServiceEntry,
                               const char* pAttributeIds, cAttrList* ppAttributeList);
BOOLEAN SERVICE_bParseAttribute(const char* pAttributeList, const char* pAttribute, char** ppValue);
BOOLEAN SERVICE_bFreeAttribute(char* pAttributeListOrValue);

// The texts of a registration and of a search, as pool blocks (NULL when they cannot be made):
// the URL, the attribute list, and the search filter ("" when nothing narrows the search).
// u32Address in network byte order.
char* SERVICE_pcMakeURL(const char* pcService, const char* pcInstance, U32 u32Address, U32 u32Port);
char* SERVICE_pcMakeAttributes(const char* pcService, const char* pcInstance, U32 u32Address, const char* pcLabel,
                               const char* pcValue, const char* pcAttributes);
char* SERVICE_pcMakeFilter(const char* pcInstance, U32 u32IpAddress, const char* pcAttributeFilter);

// The callbacks given to SLP.
void SERVICE_vRegCallback(SLPHandle hSLP, SLPError errCode, void* pvCookie);
SLPBoolean SERVICE_bAttributeCallback(SLPHandle hSLP, const char* pcAttrList, SLPError errCode, void* pvCookie);
SLPBoolean SERVICE_bTypeCallback(SLPHandle hSLP, const char* pcSrvTypes, SLPError errCode, void* pvCookie);
SLPBoolean SERVICE_bSearchCallback(SLPHandle hSLP, const char* pcSrvURL, unsigned short sLifetime, SLPError errCode,
                                   void* pvCookie);
