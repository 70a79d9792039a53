// The unit's own Service Location Protocol layer (SLPv2 without directory agents): the
// synchronous calls of the standard SLP programming interface that service discovery uses,
// over one in-process responder per unit.
//
// The responder is started by the first SLPOpen. It holds this unit's registrations (they live
// as long as the process) and a thread that answers SrvRqst, SrvTypeRqst and AttrRqst
// datagrams: on its own address (unicast, always answered) and on the SLP multicast group
// (answered only when something matches and the unit is not among the previous responders).
// Searches go to the group on the interface TOLVIN_NETIF (default "lo") and converge: the
// request is repeated up to twice listing the responders heard; a handle associated with an
// address (SLPAssociateIP) asks that address alone, up to three times.
//
// Host settings: TOLVIN_NETIF, TOLVIN_SLP_PORT (default 427), TOLVIN_SLP_GROUP (default
// 239.255.255.253), TOLVIN_SLP_WAIT_MS (how long one round collects replies, default 1500).
#pragma once

#include <cstddef>
#include <vector>

#include "base/types.h"

enum SLPBoolean { SLP_FALSE = 0, SLP_TRUE = 1 };

enum SLPError {
  SLP_LAST_CALL = 1,
  SLP_OK = 0,
  SLP_LANGUAGE_NOT_SUPPORTED = -1,
  SLP_PARSE_ERROR = -2,
  SLP_INVALID_REGISTRATION = -3,
  SLP_SCOPE_NOT_SUPPORTED = -4,
  SLP_AUTHENTICATION_ABSENT = -6,
  SLP_AUTHENTICATION_FAILED = -7,
  SLP_INVALID_UPDATE = -13,
  SLP_REFRESH_REJECTED = -15,
  SLP_NOT_IMPLEMENTED = -17,
  SLP_BUFFER_OVERFLOW = -18,
  SLP_NETWORK_TIMED_OUT = -19,
  SLP_NETWORK_INIT_FAILED = -20,
  SLP_MEMORY_ALLOC_FAILED = -21,
  SLP_PARAMETER_BAD = -22,
  SLP_NETWORK_ERROR = -23,
  SLP_INTERNAL_SYSTEM_ERROR = -24,
  SLP_HANDLE_IN_USE = -25,
  SLP_TYPE_ERROR = -26,
};

constexpr unsigned short SLP_LIFETIME_MAXIMUM = 65535;

struct SLP_HANDLE_INFO;
typedef SLP_HANDLE_INFO* SLPHandle;

struct SLPSrvURL {
  char* s_pcSrvType;    // "service:client.quellwave"
  char* s_pcHost;       // "192.168.1.20"
  int s_iPort;          // 0 when the URL has none
  char* s_pcNetFamily;  // "" for IP
  char* s_pcSrvPart;    // "/base"
};

typedef void SLPRegReport(SLPHandle hSLP, SLPError errCode, void* pvCookie);
typedef SLPBoolean SLPSrvURLCallback(SLPHandle hSLP, const char* pcSrvURL, unsigned short sLifetime, SLPError errCode,
                                     void* pvCookie);
typedef SLPBoolean SLPSrvTypeCallback(SLPHandle hSLP, const char* pcSrvTypes, SLPError errCode, void* pvCookie);
typedef SLPBoolean SLPAttrCallback(SLPHandle hSLP, const char* pcAttrList, SLPError errCode, void* pvCookie);

// Only language "en" and synchronous handles.
SLPError SLPOpen(const char* pcLang, SLPBoolean isAsync, SLPHandle* phSLP);
void SLPClose(SLPHandle hSLP);
SLPError SLPReg(SLPHandle hSLP, const char* pcSrvURL, unsigned short usLifetime, const char* pcSrvType,
                const char* pcAttrs, SLPBoolean fresh, SLPRegReport* callback, void* pvCookie);
SLPError SLPDereg(SLPHandle hSLP, const char* pcSrvURL, SLPRegReport* callback, void* pvCookie);
SLPError SLPFindSrvTypes(SLPHandle hSLP, const char* pcNamingAuthority, const char* pcScopeList,
                         SLPSrvTypeCallback* callback, void* pvCookie);
SLPError SLPFindSrvs(SLPHandle hSLP, const char* pcServiceType, const char* pcScopeList, const char* pcSearchFilter,
                     SLPSrvURLCallback* callback, void* pvCookie);
SLPError SLPFindAttrs(SLPHandle hSLP, const char* pcURLOrServiceType, const char* pcScopeList, const char* pcAttrIds,
                      SLPAttrCallback* callback, void* pvCookie);
// One block (free with SLPFree).
SLPError SLPParseSrvURL(const char* pcSrvURL, SLPSrvURL** ppSrvURL);
// The value of attribute pcAttrId in a list, as a new block (free with SLPFree).
SLPError SLPParseAttrs(const char* pcAttrList, const char* pcAttrId, char** ppcAttrVal);
void SLPFree(void* pvMem);
// Directs the handle's requests to one dotted IPv4 address; NULL or "" goes back to multicast.
SLPError SLPAssociateIP(SLPHandle hSLP, const char* pcUnicastIP);

// Host extensions.
// Opens a handle on the responder of the given local address (a test runs two units in one
// process on 127.0.0.2 and 127.0.0.3); SLPOpen uses the address of TOLVIN_NETIF.
SLPError SLP_eOpenAt(const char* pcLocalAddress, SLPHandle* phSLP);
// The handle's own unit address in network byte order (0 for NULL).
U32 SLP_u32LocalAddress(SLPHandle hSLP);
// The first IPv4 address of a network interface in network byte order; 0 when it has none.
U32 SLP_u32InterfaceAddress(const char* pcInterface);
// What the handle's responder answers to one datagram (bMulticast: it came to the group), as
// its thread would send it; FALSE when it stays silent.
BOOLEAN SLP_bRespond(SLPHandle hSLP, const U8* pData, size_t nLen, BOOLEAN bMulticast, std::vector<U8>* pReply);
// Called with a search's socket right after each request went out (nullptr: none): a test
// stands in there for a searching task that gets the processor back late.
using SLP_SENT_HOOK = void (*)(int fd);
void SLP_vSetSentHook(SLP_SENT_HOOK pfnHook);
