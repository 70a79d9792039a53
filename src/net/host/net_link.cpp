/*
 * Turns the kernel's link and address messages for one interface into events for the Ethernet
 * task. A detached thread joins the rtnetlink groups, samples the running flag once, then hands
 * each received buffer to a parser, which compares the messages with the last known flag and fills
 * a small event list that the thread posts in order. The parser gets the address check as a
 * function pointer, so it touches no socket itself.
 */
#include "net/host/net_link.h"

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/log_me.h"
#include "net/t_ethernet.h"

namespace {

std::string s_netif(void) {
  const char* name = std::getenv("TOLVIN_NETIF");
  return name != nullptr && name[0] != '\0' ? name : "lo";
}

// TRUE while the unit's interface (or one of its labelled aliases) holds an IPv4 address.
BOOLEAN s_bHasAddress(void) {
  std::string name = s_netif();
  struct ifaddrs* pList = nullptr;
  if (getifaddrs(&pList) != 0) return FALSE;
  BOOLEAN bFound = FALSE;
  for (struct ifaddrs* p = pList; p != nullptr && !bFound; p = p->ifa_next) {
    if (p->ifa_addr == nullptr || p->ifa_addr->sa_family != AF_INET || p->ifa_name == nullptr) continue;
    std::string have = p->ifa_name;
    // The colon keeps other interfaces out: for "eth0", "eth0:1" matches and "eth01" does not.
    bFound = have == name || have.rfind(name + ":", 0) == 0;
  }
  freeifaddrs(pList);
  return bFound;
}

// Drops the event when all 16 places are taken, so a crowded buffer cannot write past the array.
void s_vAdd(NET_LINK_EVENTS* pEvents, U32 u32Event) {
  if (pEvents->u32Count < sizeof pEvents->au32Event / sizeof pEvents->au32Event[0]) {
    pEvents->au32Event[pEvents->u32Count++] = u32Event;
  }
}

void s_vMonitor(void) {
  int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) {
    log_me("net link: no rtnetlink socket");
    return;
  }
  struct sockaddr_nl local {};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
  if (bind(fd, reinterpret_cast<struct sockaddr*>(&local), sizeof local) != 0) {
    log_me("net link: cannot bind rtnetlink");
    close(fd);
    return;
  }
  std::string name = s_netif();
  BOOLEAN bRunning = FALSE;
  // The flag is sampled after the bind, so a change during the sampling is already queued on the
  // socket, and a first message with an unchanged flag posts nothing.
  unsigned index = if_nametoindex(name.c_str());
  if (index != 0) {
    int query = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct ifreq request {};
    if (query >= 0 && name.size() < IFNAMSIZ) {
      std::memcpy(request.ifr_name, name.c_str(), name.size() + 1);
      if (ioctl(query, SIOCGIFFLAGS, &request) == 0) bRunning = (request.ifr_flags & IFF_RUNNING) != 0;
    }
    if (query >= 0) close(query);
  }
  alignas(struct nlmsghdr) char buffer[16384];
  for (;;) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0) {
      // ENOBUFS means the kernel dropped messages because the socket's queue was full; the socket
      // still works, so reading goes on.
      if (errno == EINTR || errno == ENOBUFS) continue;
      log_me("net link: receive failed");
      break;
    }
    // Looked up for each buffer, because an interface that is removed and made again gets a new
    // index.
    index = if_nametoindex(name.c_str());
    if (index == 0) continue;  // the interface is missing
    NET_LINK_EVENTS events{};
    NET_LINK_vParse(buffer, static_cast<size_t>(n), static_cast<int>(index), &bRunning, s_bHasAddress, &events);
    for (U32 i = 0; i < events.u32Count; i++) NET_LINK_bPostEvent(events.au32Event[i]);
  }
  close(fd);
}

}  // namespace

void NET_LINK_vParse(const void* pBuffer, size_t nLength, int nIfIndex, BOOLEAN* pbRunning,
                     BOOLEAN (*bHasAddress)(void), NET_LINK_EVENTS* pEvents) {
  pEvents->u32Count = 0;
  const U8* p = static_cast<const U8*>(pBuffer);
  size_t left = nLength;
  while (left >= sizeof(struct nlmsghdr)) {
    struct nlmsghdr header;
    std::memcpy(&header, p, sizeof header);
    // A length below the header's size could keep the walk from advancing, and one above what is
    // left would read past the buffer.
    if (header.nlmsg_len < sizeof header || header.nlmsg_len > left) break;
    size_t body = header.nlmsg_len - NLMSG_HDRLEN;
    const U8* pBody = p + NLMSG_HDRLEN;
    if (header.nlmsg_len < NLMSG_HDRLEN) break;
    if ((header.nlmsg_type == RTM_NEWLINK || header.nlmsg_type == RTM_DELLINK) && body >= sizeof(struct ifinfomsg)) {
      struct ifinfomsg info;
      std::memcpy(&info, pBody, sizeof info);
      if (info.ifi_index == nIfIndex) {
        // A deleted link counts as not running, whatever flags it carries.
        BOOLEAN bNow = header.nlmsg_type == RTM_NEWLINK && (info.ifi_flags & IFF_RUNNING) != 0;
        if (bNow != *pbRunning) {
          *pbRunning = bNow;
          s_vAdd(pEvents, bNow ? ETHERNET_EVENT_NETLINK_UP : ETHERNET_EVENT_NETLINK_DOWN);
        }
      }
    } else if (header.nlmsg_type == RTM_DELADDR && body >= sizeof(struct ifaddrmsg)) {
      struct ifaddrmsg address;
      std::memcpy(&address, pBody, sizeof address);
      // Losing one of several addresses posts nothing: the callback must find that none remains.
      if (address.ifa_family == AF_INET && static_cast<int>(address.ifa_index) == nIfIndex && !bHasAddress()) {
        s_vAdd(pEvents, ETHERNET_EVENT_ADDRESS_DOWN);
      }
    }
    // Messages start on 4-byte boundaries: a length of 33 advances 36. The last message may lack
    // its padding, hence the stop before left could wrap below zero.
    size_t step = NLMSG_ALIGN(header.nlmsg_len);
    if (step >= left) break;
    p += step;
    left -= step;
  }
}

BOOLEAN NET_LINK_bPostEvent(U32 u32Event) {
  U32 u32Mailbox = 0;
  BOOLEAN bValid = FALSE;
  // The mailbox is fetched for each post, so an event that comes before "TETH" holds a valid one
  // is dropped with FALSE.
  if (!H_DATABASE_bFetchU32(FCID("TETH"), &u32Mailbox, &bValid, nullptr) || !bValid) return FALSE;
  auto* pEvent = static_cast<MSG_ETHERNET_EVENT*>(H_MEMORY_pvCalloc(1, sizeof(MSG_ETHERNET_EVENT)));
  pEvent->header.Cmd = CMD_ID_ETHERNET_EVENT;
  pEvent->eEvent = u32Event;
  L_MBOX_Send(static_cast<MBOX>(u32Mailbox), pEvent, NORMAL_PRIORITY, 0);
  return TRUE;
}

void NET_LINK_vStart(void) { std::thread(s_vMonitor).detach(); }
