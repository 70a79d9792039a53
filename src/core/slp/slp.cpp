// The SLP programming interface and the in-process responder (see slp.h).
#include "core/slp/slp.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/slp/slp_filter.h"
#include "core/slp/slp_wire.h"

namespace {

// Services are registered, answered for and searched over UDP within one process. Opening a handle
// binds it to the Responder of a local address, created on first use with two sockets and a
// detached thread. SLPReg and SLPDereg edit that responder's list under its lock, while the thread
// decodes each request, builds the answer from the list and sends it. The find calls build a
// request, let s_eTransact send it from a socket of its own and collect the replies, and only then
// run the user's callback on the calling thread. Closing a handle leaves its responder running.
constexpr const char* DEFAULT_SCOPE = "DEFAULT";

// attrs keeps the text exactly as registered and parsed holds the same list for filtering. SLPReg
// fills both from one text, and they must stay in step.
struct Registration {
  std::string url;
  std::string type;  // "service:client.quellwave"
  std::string attrs;
  SLP_ATTRIBUTES parsed;
};

// The address and the sockets are set before the serving thread starts and do not change, so they
// are read without the lock. The lock guards regs, which API callers change while the thread
// answers.
struct Responder {
  U32 u32Address = 0;  // network order
  int ucastFd = -1;
  int mcastFd = -1;
  std::mutex lock;
  std::vector<Registration> regs;
};

struct Settings {
  U16 port;
  U32 group;  // network order
  unsigned ifIndex;
  int waitMs;
};

// Held through the whole lookup and creation, so two threads opening the same address get one
// responder instead of competing for its port.
std::mutex s_respondersLock;
// Responders live as long as the process; their threads are detached.
std::map<U32, Responder*>* s_pResponders = nullptr;
// Only the low 16 bits are sent. The factor is odd, so processes whose ids differ in those bits
// also start at different XIDs.
std::atomic<U32> s_xid{static_cast<U32>(::getpid()) * 2654435761u};
std::atomic<SLP_SENT_HOOK> s_pfnSentHook{nullptr};

// The environment is read again on each call, so a changed value affects the next search, while an
// existing responder keeps the port and group it was created with.
Settings s_settings(void) {
  Settings s{};
  const char* port = std::getenv("TOLVIN_SLP_PORT");
  long p = port != nullptr ? std::strtol(port, nullptr, 10) : 427;
  // Text that is no number reads as 0 and falls back to 427, as does an out-of-range value such as
  // 70000.
  s.port = static_cast<U16>(p > 0 && p < 65536 ? p : 427);
  const char* group = std::getenv("TOLVIN_SLP_GROUP");
  in_addr g{};
  if (group == nullptr || inet_pton(AF_INET, group, &g) != 1) inet_pton(AF_INET, "239.255.255.253", &g);
  s.group = g.s_addr;
  const char* netif = std::getenv("TOLVIN_NETIF");
  // An unknown interface name gives index 0, which leaves the choice of interface to the kernel.
  s.ifIndex = if_nametoindex(netif != nullptr && *netif ? netif : "lo");
  const char* wait = std::getenv("TOLVIN_SLP_WAIT_MS");
  long w = wait != nullptr ? std::strtol(wait, nullptr, 10) : 1500;
  s.waitMs = static_cast<int>(w > 0 && w < 60000 ? w : 1500);
  return s;
}

const char* s_netif(void) {
  const char* netif = std::getenv("TOLVIN_NETIF");
  return netif != nullptr && *netif ? netif : "lo";
}

std::string s_lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string s_dotted(U32 u32Address) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = u32Address;
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

std::vector<std::string> s_split(const std::string& list) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= list.size()) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    std::string piece = list.substr(at, comma - at);
    // For an all-blank piece find_first_not_of returns npos and the erase empties it. The next
    // line then computes npos + 1, which wraps to 0 and erases nothing more. Thus "a, ,b" yields a
    // and b.
    piece.erase(0, piece.find_first_not_of(" \t"));
    piece.erase(piece.find_last_not_of(" \t") + 1);
    if (!piece.empty()) out.push_back(piece);
    at = comma + 1;
  }
  return out;
}

// An empty list is accepted, and otherwise one matching entry is enough: "other,Default" passes.
bool s_bScopeOk(const std::string& scopeList) {
  if (scopeList.empty()) return true;
  for (const std::string& scope : s_split(scopeList)) {
    if (s_lower(scope) == "default") return true;
  }
  return false;
}

// The service type of a service URL: up to "://" ("service:client.quellwave").
std::string s_urlType(const std::string& url) {
  size_t sep = url.find("://");
  return sep == std::string::npos ? std::string() : url.substr(0, sep);
}

// A request's type matches a registration's type exactly, or as the abstract type of a
// concrete one ("service:ethhost.quellwave" matches "service:ethhost.quellwave:1000:...").
bool s_bTypeMatches(const std::string& registered, const std::string& requested) {
  // The requested type must arrive in lower case. Searching from 8 skips the colon of "service:",
  // so a second colon marks a concrete type, which must match exactly. The colon test after the
  // prefix keeps "service:a.b" from matching "service:a.bc", while "service:a.b:c" does match.
  const std::string r = s_lower(registered);
  return r == requested || (r.size() > requested.size() && r.compare(0, requested.size(), requested) == 0 &&
                            r[requested.size()] == ':' && requested.find(':', 8) == std::string::npos);
}

// The naming authority of a type: the part after the last "." of the abstract type's name.
std::string s_typeAuthority(const std::string& concrete) {
  // "service:a.b:c" is first cut to "service:a.b", which gives "b". A type without a dot in its
  // name has no authority and gives an empty text.
  const size_t end = concrete.find(':', 8);
  const std::string type = concrete.substr(0, end);
  size_t dot = type.rfind('.');
  size_t colon = type.find(':');
  if (dot == std::string::npos || (colon != std::string::npos && dot < colon)) return std::string();
  return type.substr(dot + 1);
}

// The result is ignored: a failed send counts as a lost datagram, and the requester's next round
// asks again.
void s_vSend(int fd, const std::vector<U8>& bytes, const sockaddr_in& to) {
  (void)::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Builds the answer to one request; FALSE to stay silent.
BOOLEAN s_bAnswer(Responder* pR, const SLP_MESSAGE& rq, bool bMulticast, SLP_MESSAGE* pReply) {
  // The request lists the responders already heard. One that finds its own address there stays
  // silent, which is how repeated rounds reach only those still missing.
  if (bMulticast) {
    for (const std::string& pr : s_split(rq.prList)) {
      in_addr a{};
      if (inet_pton(AF_INET, pr.c_str(), &a) == 1 && a.s_addr == pR->u32Address) return FALSE;
    }
  }
  pReply->u16Xid = rq.u16Xid;
  pReply->lang = "en";
  // Errors are reported to a directed request only. A multicast one gets silence, as other
  // responders may answer it properly.
  if (!s_bScopeOk(rq.scopeList)) {
    if (bMulticast) return FALSE;
    // Each reply function is numbered one above its request; s_eTransact relies on the same rule
    // to recognise replies.
    pReply->u8Function = static_cast<U8>(rq.u8Function + 1);
    pReply->u16Error = 4;  // SCOPE_NOT_SUPPORTED
    return TRUE;
  }
  // Held until the answer is complete, because the loops below keep references into regs.
  std::lock_guard<std::mutex> guard(pR->lock);
  switch (rq.u8Function) {
    case SLP_FN_SRVRQST: {
      pReply->u8Function = SLP_FN_SRVRPLY;
      std::string type = s_lower(rq.target);
      for (const Registration& reg : pR->regs) {
        if (!s_bTypeMatches(reg.type, type)) continue;
        int m = SLP_FILTER_iMatch(rq.predicate, reg.parsed);
        if (m < 0) {
          if (bMulticast) return FALSE;
          // A bad predicate turns the whole answer into an error, so URLs gathered from earlier
          // registrations are dropped.
          pReply->urls.clear();
          pReply->u16Error = 2;  // PARSE_ERROR
          return TRUE;
        }
        if (m == 1) pReply->urls.push_back({SLP_LIFETIME_MAXIMUM, reg.url});
      }
      // A directed request is answered even with an empty list, so that the requester need not
      // wait for its timeout.
      return !bMulticast || !pReply->urls.empty() ? TRUE : FALSE;
    }
    case SLP_FN_SRVTYPERQST: {
      pReply->u8Function = SLP_FN_SRVTYPERPLY;
      std::vector<std::string> types;
      for (const Registration& reg : pR->regs) {
        if (!rq.bAllAuthorities && s_lower(s_typeAuthority(reg.type)) != s_lower(rq.namingAuthority)) continue;
        if (std::find(types.begin(), types.end(), reg.type) == types.end()) types.push_back(reg.type);
      }
      for (const std::string& t : types) pReply->list += (pReply->list.empty() ? "" : ",") + t;
      return !bMulticast || !types.empty() ? TRUE : FALSE;
    }
    case SLP_FN_ATTRRQST: {
      pReply->u8Function = SLP_FN_ATTRRPLY;
      bool bFound = false;
      bool bIsUrl = rq.target.find("://") != std::string::npos;
      SLP_ATTRIBUTES all;
      for (const Registration& reg : pR->regs) {
        // A target with "://" is a URL and must match exactly, case included. Any other target is
        // a type, compared without case but in full, so an abstract type does not find concrete
        // ones here.
        if (bIsUrl ? reg.url != rq.target : s_lower(reg.type) != s_lower(rq.target)) continue;
        if (!bFound && bIsUrl && rq.predicate.empty()) pReply->list = reg.attrs;  // as registered
        bFound = true;
        all.insert(all.end(), reg.parsed.begin(), reg.parsed.end());
      }
      // With a type, or with an attribute selection, the parsed attributes of all matches are
      // merged first and the selection is applied to the result.
      if (bFound && !(bIsUrl && rq.predicate.empty())) pReply->list = SLP_FILTER_SelectAttributes(all, rq.predicate);
      return !bMulticast || bFound ? TRUE : FALSE;
    }
    default:
      return FALSE;
  }
}

// One datagram in, the answer out; FALSE to stay silent (malformed, not a request, nothing to say).
BOOLEAN s_bRespond(Responder* pR, const U8* pData, size_t nLen, bool bGroup, std::vector<U8>* pOut) {
  SLP_MESSAGE rq;
  if (!SLP_WIRE_bDecode(pData, nLen, &rq)) return FALSE;
  if (rq.u8Function != SLP_FN_SRVRQST && rq.u8Function != SLP_FN_SRVTYPERQST && rq.u8Function != SLP_FN_ATTRRQST)
    return FALSE;
  // A request flagged as multicast follows the silent rules even when it arrives on the unit's own
  // address.
  bool bMulticast = bGroup || (rq.u16Flags & SLP_FLAG_MCAST) != 0;
  SLP_MESSAGE reply;
  return s_bAnswer(pR, rq, bMulticast, &reply) && SLP_WIRE_bEncode(&reply, pOut) ? TRUE : FALSE;
}

void s_vServe(Responder* pR) {
  // Larger than the biggest UDP payload, so no datagram is cut.
  std::vector<U8> buffer(65536);
  for (;;) {
    pollfd fds[2] = {{pR->ucastFd, POLLIN, 0}, {pR->mcastFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if ((fds[i].revents & POLLIN) == 0) continue;
      sockaddr_in from{};
      socklen_t fromLen = sizeof from;
      ssize_t n = ::recvfrom(fds[i].fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
      if (n <= 0) continue;
      std::vector<U8> bytes;
      // Answers to group requests also leave through the unicast socket. Their source is then the
      // unit's own address, which the requester records as heard and returns in the list of known
      // responders.
      if (s_bRespond(pR, buffer.data(), static_cast<size_t>(n), i == 1, &bytes)) s_vSend(pR->ucastFd, bytes, from);
    }
  }
}

// Returns -1 on failure with nothing left open. Port 0 lets the kernel pick a free one, as
// s_eTransact does.
int s_iUdpSocket(U32 u32Bind, U16 port, bool bReuse) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  if (bReuse) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = u32Bind;
  a.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

Responder* s_pResponder(U32 u32Address) {
  std::lock_guard<std::mutex> guard(s_respondersLock);
  if (s_pResponders == nullptr) s_pResponders = new std::map<U32, Responder*>;
  auto found = s_pResponders->find(u32Address);
  if (found != s_pResponders->end()) return found->second;
  Settings st = s_settings();
  // The unit's own address and port are its alone (a second process there fails to start);
  // the group socket is shared by every responder on the machine.
  int ucast = s_iUdpSocket(u32Address, st.port, false);
  if (ucast < 0) return nullptr;
  int mcast = s_iUdpSocket(st.group, st.port, true);
  ip_mreqn mreq{};
  mreq.imr_multiaddr.s_addr = st.group;
  mreq.imr_ifindex = static_cast<int>(st.ifIndex);
  // A failure here closes whatever was opened and leaves the map untouched, so a later open can
  // try again.
  if (mcast < 0 || ::setsockopt(mcast, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0) {
    ::close(ucast);
    if (mcast >= 0) ::close(mcast);
    return nullptr;
  }
  auto* pR = new Responder;
  pR->u32Address = u32Address;
  pR->ucastFd = ucast;
  pR->mcastFd = mcast;
  // Started only after all fields are set, since the thread reads the sockets without the lock.
  std::thread(s_vServe, pR).detach();
  (*s_pResponders)[u32Address] = pR;
  return pR;
}

}  // namespace

// The responder is borrowed, not owned: several handles on one address share it.
struct SLP_HANDLE_INFO {
  Responder* pResponder;
  U32 u32Associated;  // network order; 0: multicast
};

namespace {

// Sends one request and hands every decoded reply of the same XID to onReply(reply, from).
// Multicast: up to three rounds, each listing the responders heard so far, stopping after a
// round that brought nobody new. Directed: up to three tries until a reply arrives.
template <typename OnReply>
SLPError s_eTransact(SLPHandle h, SLP_MESSAGE rq, OnReply onReply) {
  Settings st = s_settings();
  // A separate socket on a free port keeps replies away from the serving thread, while its source
  // address is still the unit's own.
  int fd = s_iUdpSocket(h->pResponder->u32Address, 0, false);
  if (fd < 0) return SLP_NETWORK_INIT_FAILED;
  bool bDirected = h->u32Associated != 0;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(st.port);
  if (bDirected) {
    to.sin_addr.s_addr = h->u32Associated;
  } else {
    to.sin_addr.s_addr = st.group;
    rq.u16Flags |= SLP_FLAG_MCAST;
    // Group requests leave through the configured interface and are looped back, so responders on
    // this machine hear them too.
    ip_mreqn mif{};
    mif.imr_address.s_addr = h->pResponder->u32Address;
    mif.imr_ifindex = static_cast<int>(st.ifIndex);
    ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &mif, sizeof mif);
    int one = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &one, sizeof one);
  }
  // All rounds share one XID, so a slow reply to the first round still counts in the second.
  rq.u16Xid = static_cast<U16>(s_xid.fetch_add(1));
  std::set<U32> heard;
  std::vector<U8> buffer(65536);
  // A directed request without a reply is a timeout, but a multicast search that finds nobody
  // succeeds with an empty result.
  SLPError result = bDirected ? SLP_NETWORK_TIMED_OUT : SLP_OK;
  for (int round = 0; round < 3; ++round) {
    std::vector<U8> bytes;
    // Encoded anew each round because the list of responders heard may have grown.
    if (!SLP_WIRE_bEncode(&rq, &bytes)) {
      ::close(fd);
      return SLP_PARAMETER_BAD;
    }
    s_vSend(fd, bytes, to);
    size_t heardBefore = heard.size();
    // Each round has its own full wait, so at the default 1500 ms three rounds take about 4.5
    // seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(st.waitMs);
    if (SLP_SENT_HOOK pfnHook = s_pfnSentHook.load()) pfnHook(fd);
    bool bAnswered = false;
    int late = 0;
    for (;;) {
      // Past the deadline the replies already queued are still read (up to a round's worth): a
      // searching task that got the processor late must not drop what came back in time.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0 && ++late > 64) break;
      pollfd pfd{fd, POLLIN, 0};
      if (::poll(&pfd, 1, static_cast<int>(left > 0 ? left : 0)) <= 0) {
        if (left <= 0) break;
        // Before the deadline an interrupted or early poll only starts another wait for the time
        // left.
        continue;
      }
      sockaddr_in from{};
      socklen_t fromLen = sizeof from;
      ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
      SLP_MESSAGE reply;
      if (n <= 0 || !SLP_WIRE_bDecode(buffer.data(), static_cast<size_t>(n), &reply)) continue;
      if (reply.u16Xid != rq.u16Xid || reply.u8Function != rq.u8Function + 1) continue;
      // onReply runs at most once per responder address; repeated replies are dropped here.
      if (heard.count(from.sin_addr.s_addr) != 0) continue;
      heard.insert(from.sin_addr.s_addr);
      onReply(reply);
      if (bDirected) {
        bAnswered = true;
        break;
      }
    }
    if (bDirected) {
      if (bAnswered) {
        result = SLP_OK;
        break;
      }
      continue;
    }
    // If round one hears A and B, round two names both and they keep quiet. When nobody else
    // answers, the set has not grown and the search ends after two rounds.
    if (heard.size() == heardBefore) break;
    rq.prList.clear();
    for (U32 a : heard) rq.prList += (rq.prList.empty() ? "" : ",") + s_dotted(a);
  }
  ::close(fd);
  return result;
}

SLP_MESSAGE s_request(U8 fn, const char* pcScopeList) {
  SLP_MESSAGE rq;
  rq.u8Function = fn;
  rq.scopeList = pcScopeList != nullptr && *pcScopeList ? pcScopeList : DEFAULT_SCOPE;
  return rq;
}

// API errors are the negated wire codes: 2 becomes -2 and 4 becomes -4. The conversion to int
// comes first so that the negation is signed.
SLPError s_eReplyError(U16 u16Error) { return u16Error == 0 ? SLP_OK : static_cast<SLPError>(-static_cast<int>(u16Error)); }

}  // namespace

// Gives the interface's first IPv4 address in network order, or 0 for a null or unknown name, a
// failed query or an interface without IPv4.
U32 SLP_u32InterfaceAddress(const char* pcInterface) {
  if (pcInterface == nullptr) return 0;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return 0;
  U32 found = 0;
  for (ifaddrs* p = list; p != nullptr && found == 0; p = p->ifa_next) {
    // An interface without an address has a null ifa_addr, so that test must come before the
    // family is read.
    if (p->ifa_addr == nullptr || p->ifa_addr->sa_family != AF_INET || std::strcmp(p->ifa_name, pcInterface) != 0) continue;
    found = reinterpret_cast<sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr;
  }
  ::freeifaddrs(list);
  return found;
}

SLPError SLP_eOpenAt(const char* pcLocalAddress, SLPHandle* phSLP) {
  if (phSLP == nullptr) return SLP_PARAMETER_BAD;
  *phSLP = nullptr;
  in_addr a{};
  if (pcLocalAddress == nullptr || inet_pton(AF_INET, pcLocalAddress, &a) != 1) return SLP_PARAMETER_BAD;
  Responder* pR = s_pResponder(a.s_addr);
  if (pR == nullptr) return SLP_NETWORK_INIT_FAILED;
  *phSLP = new SLP_HANDLE_INFO{pR, 0};
  return SLP_OK;
}

SLPError SLPOpen(const char* pcLang, SLPBoolean isAsync, SLPHandle* phSLP) {
  if (phSLP == nullptr) return SLP_PARAMETER_BAD;
  *phSLP = nullptr;
  // Callbacks run before each call returns, so asynchronous handles are refused.
  if (isAsync) return SLP_NOT_IMPLEMENTED;
  if (pcLang != nullptr && *pcLang && s_lower(pcLang) != "en") return SLP_LANGUAGE_NOT_SUPPORTED;
  U32 address = SLP_u32InterfaceAddress(s_netif());
  if (address == 0) return SLP_NETWORK_INIT_FAILED;
  return SLP_eOpenAt(s_dotted(address).c_str(), phSLP);
}

// Registrations made through the handle stay with the responder and are still answered after the
// close.
void SLPClose(SLPHandle hSLP) { delete hSLP; }

U32 SLP_u32LocalAddress(SLPHandle hSLP) { return hSLP != nullptr ? hSLP->pResponder->u32Address : 0; }

SLPError SLPAssociateIP(SLPHandle hSLP, const char* pcUnicastIP) {
  if (hSLP == nullptr) return SLP_PARAMETER_BAD;
  if (pcUnicastIP == nullptr || *pcUnicastIP == '\0') {
    hSLP->u32Associated = 0;
    return SLP_OK;
  }
  in_addr a{};
  if (inet_pton(AF_INET, pcUnicastIP, &a) != 1 || a.s_addr == 0) return SLP_PARAMETER_BAD;
  hSLP->u32Associated = a.s_addr;
  return SLP_OK;
}

SLPError SLPReg(SLPHandle hSLP, const char* pcSrvURL, unsigned short usLifetime, const char* pcSrvType,
                const char* pcAttrs, SLPBoolean fresh, SLPRegReport* callback, void* pvCookie) {
  (void)pcSrvType;  // the type is always the URL's
  (void)fresh;      // every registration replaces an equal URL's
  // The lifetime only has to be nonzero: it is not stored, and answers carry SLP_LIFETIME_MAXIMUM.
  if (hSLP == nullptr || pcSrvURL == nullptr || callback == nullptr || usLifetime == 0) return SLP_PARAMETER_BAD;
  Registration reg;
  reg.url = pcSrvURL;
  reg.type = s_urlType(reg.url);
  reg.attrs = pcAttrs != nullptr ? pcAttrs : "";
  SLPError err = SLP_OK;
  // A type of 8 characters is "service:" with no name after it. A URL without "://" has an empty
  // type and fails here too. The size limit is the largest length a 16-bit field can hold.
  if (reg.type.rfind("service:", 0) != 0 || reg.type.size() <= 8 || reg.url.size() > 0xFFFF) {
    err = SLP_INVALID_REGISTRATION;
  } else if (!SLP_FILTER_bParseAttributes(reg.attrs, &reg.parsed)) {
    err = SLP_PARSE_ERROR;
  } else {
    Responder* pR = hSLP->pResponder;
    std::lock_guard<std::mutex> guard(pR->lock);
    auto same = std::find_if(pR->regs.begin(), pR->regs.end(), [&](const Registration& r) { return r.url == reg.url; });
    if (same != pR->regs.end()) {
      *same = std::move(reg);
    } else {
      pR->regs.push_back(std::move(reg));
    }
  }
  // The lock is already released, so the callback may itself register or deregister on this handle
  // without a deadlock.
  callback(hSLP, err, pvCookie);
  return err;
}

SLPError SLPDereg(SLPHandle hSLP, const char* pcSrvURL, SLPRegReport* callback, void* pvCookie) {
  if (hSLP == nullptr || pcSrvURL == nullptr || callback == nullptr) return SLP_PARAMETER_BAD;
  // Stands unless the URL is found, so removing an unknown URL reports SLP_INVALID_REGISTRATION.
  SLPError err = SLP_INVALID_REGISTRATION;
  {
    Responder* pR = hSLP->pResponder;
    std::lock_guard<std::mutex> guard(pR->lock);
    auto same = std::find_if(pR->regs.begin(), pR->regs.end(), [&](const Registration& r) { return r.url == pcSrvURL; });
    if (same != pR->regs.end()) {
      pR->regs.erase(same);
      err = SLP_OK;
    }
  }
  callback(hSLP, err, pvCookie);
  return err;
}

SLPError SLPFindSrvs(SLPHandle hSLP, const char* pcServiceType, const char* pcScopeList, const char* pcSearchFilter,
                     SLPSrvURLCallback* callback, void* pvCookie) {
  if (hSLP == nullptr || pcServiceType == nullptr || callback == nullptr) return SLP_PARAMETER_BAD;
  SLP_MESSAGE rq = s_request(SLP_FN_SRVRQST, pcScopeList);
  rq.target = pcServiceType;
  rq.predicate = pcSearchFilter != nullptr ? pcSearchFilter : "";
  std::vector<SLP_URL_ENTRY> found;
  SLPError replyError = SLP_OK;
  SLPError err = s_eTransact(hSLP, rq, [&](const SLP_MESSAGE& reply) {
    if (reply.u16Error != 0) replyError = s_eReplyError(reply.u16Error);
    for (const SLP_URL_ENTRY& e : reply.urls) {
      // Several responders may offer the same URL. The first entry wins, with its lifetime.
      if (std::none_of(found.begin(), found.end(), [&](const SLP_URL_ENTRY& f) { return f.url == e.url; }))
        found.push_back(e);
    }
  });
  // An error in any reply fails the whole search, even if other replies brought URLs. The callback
  // then gets that error once, with no SLP_LAST_CALL after it.
  if (err == SLP_OK) err = replyError;
  if (err != SLP_OK) {
    callback(hSLP, nullptr, 0, err, pvCookie);
    return err;
  }
  for (const SLP_URL_ENTRY& e : found) {
    // A callback that returns SLP_FALSE ends the delivery at once, without the closing
    // SLP_LAST_CALL.
    if (callback(hSLP, e.url.c_str(), e.u16Lifetime, SLP_OK, pvCookie) == SLP_FALSE) return SLP_OK;
  }
  callback(hSLP, nullptr, 0, SLP_LAST_CALL, pvCookie);
  return SLP_OK;
}

SLPError SLPFindSrvTypes(SLPHandle hSLP, const char* pcNamingAuthority, const char* pcScopeList,
                         SLPSrvTypeCallback* callback, void* pvCookie) {
  if (hSLP == nullptr || pcNamingAuthority == nullptr || callback == nullptr) return SLP_PARAMETER_BAD;
  SLP_MESSAGE rq = s_request(SLP_FN_SRVTYPERQST, pcScopeList);
  if (std::strcmp(pcNamingAuthority, "*") == 0) {
    rq.bAllAuthorities = TRUE;
  } else {
    rq.namingAuthority = pcNamingAuthority;
  }
  std::vector<std::string> types;
  SLPError replyError = SLP_OK;
  SLPError err = s_eTransact(hSLP, rq, [&](const SLP_MESSAGE& reply) {
    if (reply.u16Error != 0) replyError = s_eReplyError(reply.u16Error);
    for (const std::string& t : s_split(reply.list)) {
      if (std::find(types.begin(), types.end(), t) == types.end()) types.push_back(t);
    }
  });
  if (err == SLP_OK) err = replyError;
  if (err != SLP_OK) {
    callback(hSLP, nullptr, err, pvCookie);
    return err;
  }
  std::string list;
  // All replies become one list for a single callback: "a,b" and "b,c" are delivered as "a,b,c".
  for (const std::string& t : types) list += (list.empty() ? "" : ",") + t;
  if (!types.empty() && callback(hSLP, list.c_str(), SLP_OK, pvCookie) == SLP_FALSE) return SLP_OK;
  callback(hSLP, nullptr, SLP_LAST_CALL, pvCookie);
  return SLP_OK;
}

SLPError SLPFindAttrs(SLPHandle hSLP, const char* pcURLOrServiceType, const char* pcScopeList, const char* pcAttrIds,
                      SLPAttrCallback* callback, void* pvCookie) {
  if (hSLP == nullptr || pcURLOrServiceType == nullptr || callback == nullptr) return SLP_PARAMETER_BAD;
  SLP_MESSAGE rq = s_request(SLP_FN_ATTRRQST, pcScopeList);
  rq.target = pcURLOrServiceType;
  rq.predicate = pcAttrIds != nullptr ? pcAttrIds : "";
  std::vector<std::string> lists;
  SLPError replyError = SLP_OK;
  SLPError err = s_eTransact(hSLP, rq, [&](const SLP_MESSAGE& reply) {
    if (reply.u16Error != 0) replyError = s_eReplyError(reply.u16Error);
    else lists.push_back(reply.list);
  });
  // Unlike the other searches, an error reply counts only when no responder delivered a list. The
  // lists are not merged; each goes to the callback separately.
  if (err == SLP_OK && lists.empty()) err = replyError;
  if (err != SLP_OK) {
    callback(hSLP, nullptr, err, pvCookie);
    return err;
  }
  for (const std::string& list : lists) {
    if (callback(hSLP, list.c_str(), SLP_OK, pvCookie) == SLP_FALSE) return SLP_OK;
  }
  callback(hSLP, nullptr, SLP_LAST_CALL, pvCookie);
  return SLP_OK;
}

SLPError SLPParseSrvURL(const char* pcSrvURL, SLPSrvURL** ppSrvURL) {
  if (pcSrvURL == nullptr || ppSrvURL == nullptr) return SLP_PARAMETER_BAD;
  *ppSrvURL = nullptr;
  std::string url = pcSrvURL;
  size_t sep = url.find("://");
  if (sep == std::string::npos || url.rfind("service:", 0) != 0) return SLP_PARSE_ERROR;
  std::string type = url.substr(0, sep);
  std::string rest = url.substr(sep + 3);
  size_t slash = rest.find('/');
  std::string hostPort = rest.substr(0, slash);
  std::string part = slash == std::string::npos ? std::string() : rest.substr(slash);
  std::string host = hostPort;
  long port = 0;
  size_t colon = hostPort.rfind(':');
  // Accessory offers name their port after a comma ("10.231.3.2,50001").
  if (colon == std::string::npos) colon = hostPort.rfind(',');
  if (colon != std::string::npos) {
    host = hostPort.substr(0, colon);
    std::string digits = hostPort.substr(colon + 1);
    // strtol alone would accept signs, blanks and trailing text. Five digits at most keep the
    // value small, and 99999 is then caught by the range test.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
      return SLP_PARSE_ERROR;
    port = std::strtol(digits.c_str(), nullptr, 10);
    if (port > 65535) return SLP_PARSE_ERROR;
  }
  if (host.empty()) return SLP_PARSE_ERROR;
  // One block: the record, then the four texts.
  size_t size = sizeof(SLPSrvURL) + type.size() + host.size() + part.size() + 4;
  // One allocation lets a single SLPFree release the record and its texts together. The 4 added to
  // the size covers the four terminators.
  auto* pBlock = static_cast<char*>(std::malloc(size));
  if (pBlock == nullptr) return SLP_MEMORY_ALLOC_FAILED;
  auto* pUrl = reinterpret_cast<SLPSrvURL*>(pBlock);
  char* p = pBlock + sizeof(SLPSrvURL);
  auto put = [&p](const std::string& s) {
    char* start = p;
    std::memcpy(p, s.c_str(), s.size() + 1);
    p += s.size() + 1;
    return start;
  };
  pUrl->s_pcSrvType = put(type);
  pUrl->s_pcHost = put(host);
  pUrl->s_iPort = static_cast<int>(port);
  pUrl->s_pcNetFamily = put("");
  pUrl->s_pcSrvPart = put(part);
  *ppSrvURL = pUrl;
  return SLP_OK;
}

SLPError SLPParseAttrs(const char* pcAttrList, const char* pcAttrId, char** ppcAttrVal) {
  if (pcAttrList == nullptr || pcAttrId == nullptr || ppcAttrVal == nullptr) return SLP_PARAMETER_BAD;
  *ppcAttrVal = nullptr;
  SLP_ATTRIBUTES attrs;
  if (!SLP_FILTER_bParseAttributes(pcAttrList, &attrs)) return SLP_PARSE_ERROR;
  for (const auto& [name, value] : attrs) {
    // Names are compared exactly and the first match wins. An absent name ends in SLP_PARSE_ERROR,
    // the same result as an unreadable list.
    if (name != pcAttrId) continue;
    *ppcAttrVal = static_cast<char*>(std::malloc(value.size() + 1));
    if (*ppcAttrVal == nullptr) return SLP_MEMORY_ALLOC_FAILED;
    std::memcpy(*ppcAttrVal, value.c_str(), value.size() + 1);
    return SLP_OK;
  }
  return SLP_PARSE_ERROR;
}

// For results of SLPParseSrvURL and SLPParseAttrs, which come from malloc. Handles come from new
// and go to SLPClose.
void SLPFree(void* pvMem) { std::free(pvMem); }

void SLP_vSetSentHook(SLP_SENT_HOOK pfnHook) { s_pfnSentHook = pfnHook; }

BOOLEAN SLP_bRespond(SLPHandle hSLP, const U8* pData, size_t nLen, BOOLEAN bMulticast, std::vector<U8>* pReply) {
  if (hSLP == nullptr || pData == nullptr || pReply == nullptr) return FALSE;
  // Takes the serving thread's path without its sockets, on the calling thread. It is subject to
  // the same lock, so it may run while the responder is serving.
  return s_bRespond(hSLP->pResponder, pData, nLen, bMulticast != FALSE, pReply);
}
