/*
 * Plays a second unit on a loopback address: it sends framed messages over one connection that it
 * opens on demand, and collects what comes back or arrives on its listener. A background thread
 * does all the receiving, from accepted connections and from the one opened by send alike. m_lock
 * guards the connection list, m_out and the received messages, which both sides use.
 */
#include "support/nav_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "support/gmsg_net.h"

namespace {
constexpr U16 NAV_PORT = 50816;
// Largest body the peer takes: a whole table of 3000 records.
constexpr U32 MAX_BODY = 20 + 28 * 3000;
}  // namespace

NavPeer::NavPeer(U8 u8Octet) : m_u32Address(htonl(0x7F000000u | u8Octet)) {
  m_listen = TEST_NET_nListen(m_u32Address, NAV_PORT, 8);
  m_reader = std::thread([this] { read(); });
}

// The thread is joined before the lock is taken, since it may itself be waiting for that lock, and
// before the descriptors are closed, since it may still be polling them.
NavPeer::~NavPeer() {
  m_stop = true;
  if (m_reader.joinable()) m_reader.join();
  std::lock_guard<std::mutex> guard(m_lock);
  for (int fd : m_conns) close(fd);
  if (m_listen >= 0) close(m_listen);
}

// Holds the lock throughout, so messages from two callers cannot mix on the connection. When
// connecting fails, m_out stays -1 and the next call tries again.
bool NavPeer::send(U32 u32Ip, U32 u32MsgId, U32 u32Flags, const std::string& body, U64 u64ReplyToken) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_out < 0) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = m_u32Address;
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(NAV_PORT);
    to.sin_addr.s_addr = u32Ip;
    // Binding to the peer's address with port 0 makes the traffic come from that address on a free
    // port; the header below still names NAV_PORT as the source.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      if (fd >= 0) close(fd);
      return false;
    }
    m_out = fd;
    // Listed with the accepted connections, so the reader also receives replies on it and the
    // destructor closes it.
    m_conns.push_back(fd);
  }
  GMSG_HEADER h = {};
  h.u32MsgSignature = GMSG_SIGNATURE;
  h.u32MsgId = u32MsgId;
  h.u32MsgFlags = u32Flags;
  h.u32MsgSize = static_cast<U32>(body.size());
  GMSG_vMakeSocketAddress(&h.SrcAddress, m_u32Address, NAV_PORT);
  GMSG_vMakeSocketAddress(&h.DstAddress, u32Ip, NAV_PORT);
  h.u64Token = 0;
  h.__u64ReplyToken = u64ReplyToken;
  U8 wire[GMSG_HEADER_SIZE];
  GMSG_vHeaderToWire(&h, wire);
  return TEST_NET_bSend(m_out, std::string(reinterpret_cast<char*>(wire), sizeof wire) + body);
}

// Returns a copy, so the caller can inspect it while the thread adds more.
std::vector<NavPeerMessage> NavPeer::received() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_received;
}

void NavPeer::read() {
  while (!m_stop) {
    std::vector<pollfd> watch;
    {
      // The list is copied under the lock and polled without it, so send is not held up. The 50 ms
      // limit lets the loop notice m_stop and new connections.
      std::lock_guard<std::mutex> guard(m_lock);
      if (m_listen >= 0) watch.push_back({m_listen, POLLIN, 0});
      for (int fd : m_conns) watch.push_back({fd, POLLIN, 0});
    }
    if (watch.empty() || poll(watch.data(), watch.size(), 50) <= 0) continue;
    for (const pollfd& w : watch) {
      if ((w.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      if (w.fd == m_listen) {
        const int fd = accept(m_listen, nullptr, nullptr);
        std::lock_guard<std::mutex> guard(m_lock);
        if (fd >= 0) m_conns.push_back(fd);
        continue;
      }
      const std::string head = TEST_NET_Receive(w.fd, GMSG_HEADER_SIZE, 5000);
      NavPeerMessage m;
      bool whole = head.size() == GMSG_HEADER_SIZE;
      if (whole) {
        GMSG_vHeaderFromWire(reinterpret_cast<const U8*>(head.data()), &m.header);
        // The size is checked before the body is read, so a header cannot ask for more than
        // MAX_BODY.
        whole = m.header.u32MsgSize <= MAX_BODY;
      }
      if (whole) {
        m.body = TEST_NET_Receive(w.fd, m.header.u32MsgSize, 5000);
        whole = m.body.size() == m.header.u32MsgSize;
      }
      std::lock_guard<std::mutex> guard(m_lock);
      if (whole) {
        m_received.push_back(m);
        continue;
      }
      // Closed or broken: the connection is dropped.
      for (size_t i = 0; i < m_conns.size(); i++)
        if (m_conns[i] == w.fd) m_conns.erase(m_conns.begin() + static_cast<long>(i));
      // Forgets the outgoing connection before its descriptor is closed, so the next send opens a
      // new one.
      if (w.fd == m_out) m_out = -1;
      close(w.fd);
    }
  }
}
