// A second head unit's navigation mailbox, for the waypoint-sharing tests: it listens on
// 127.0.0.<octet>:50816, sends registrations, slices and status replies as network messages
// whose bodies the test writes byte by byte, and records every message that reaches it, on its
// listener or on the connection it opened. Nothing here talks outside 127.0.0.0/8.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/net/gmsg.h"
#include "base/types.h"

struct NavPeerMessage {
  GMSG_HEADER header;
  std::string body;
};

class NavPeer {
 public:
  explicit NavPeer(U8 u8Octet);
  ~NavPeer();
  NavPeer(const NavPeer&) = delete;
  NavPeer& operator=(const NavPeer&) = delete;

  bool listening() const { return m_listen >= 0; }
  U32 ip() const { return m_u32Address; }  // network order
  // Sends one message to u32Ip:50816 from this peer's address. flags GMSG_FLAG_REQUEST or
  // GMSG_FLAG_REPLY; u64ReplyToken the request's for a reply, GMSG_NO_REPLY_TOKEN otherwise.
  bool send(U32 u32Ip, U32 u32MsgId, U32 u32Flags, const std::string& body, U64 u64ReplyToken);
  // What arrived so far, oldest first.
  std::vector<NavPeerMessage> received();

 private:
  void read();
  U32 m_u32Address;
  int m_listen = -1;
  int m_out = -1;
  std::vector<int> m_conns;
  std::mutex m_lock;
  std::vector<NavPeerMessage> m_received;
  std::atomic<bool> m_stop{false};
  std::thread m_reader;
};
