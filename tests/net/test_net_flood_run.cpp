// The running unit under hostile traffic: every TCP port it listens on and every UDP port it
// reads (the network messages, SLP and a segmented-UDP slot among them) gets 200 connections and
// 2,000 datagrams of lies, garbage and abandoned halves. The heap in use, the block pools, the
// threads and the open descriptors are read through the `mem` verb before, right after and
// once the unit settled: the heap back within 1 MB, threads and descriptors as before.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/gmsg_net.h"
#include "support/net_unit.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"

namespace {

class PrivateNetwork : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string why;
    if (!TEST_NET_bPrivateNetwork(&why)) printf("note: %s\n", why.c_str());
  }
};
const auto* const s_environment = ::testing::AddGlobalTestEnvironment(new PrivateNetwork);

constexpr U16 kTapPort = 50990;
constexpr U16 kSlpPort = 42743;
constexpr int kConnections = 200;
constexpr int kDatagrams = 2000;
constexpr long long kHeapSlack = 1 << 20;

struct Held {
  long long heap = -1, pools = -1;
  long threads = -1, fds = -1;
  // Bytes in use: the heap plus what the pools handed out (a pool's free bytes fall as it does).
  long long inUse() const { return heap - pools; }
  std::string text() const {
    return "heap " + std::to_string(heap) + " pools free " + std::to_string(pools) + " threads " +
           std::to_string(threads) + " fds " + std::to_string(fds);
  }
};

Held s_held(NetUnit& unit, const std::string& board) {
  static int n = 0;
  const std::string path = board + "/mem-" + std::to_string(++n) + ".txt";
  Held held;
  if (!unit.ctl("mem " + path)) return held;
  if (!TEST_WaitFor([&] { return !TEST_ReadFile(path).empty(); }, 10000)) return held;
  std::istringstream in(TEST_ReadFile(path));
  std::string word;
  long long value = 0;
  while (in >> word >> value) {
    if (word == "heap") held.heap = value;
    if (word == "pools") held.pools = value;
    if (word == "threads") held.threads = static_cast<long>(value);
    if (word == "fds") held.fds = static_cast<long>(value);
  }
  std::remove(path.c_str());
  return held;
}

// The socket inodes the process holds.
std::set<std::string> s_socketInodes(pid_t pid) {
  std::set<std::string> inodes;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return inodes;
  while (const struct dirent* e = readdir(dir)) {
    char target[128] = {};
    const std::string link = folder + "/" + e->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n > 9 && std::strncmp(target, "socket:[", 8) == 0) inodes.insert(std::string(target + 8, static_cast<size_t>(n) - 9));
  }
  closedir(dir);
  return inodes;
}

// The local ports of the process's IPv4 sockets in table ("tcp": listening ones, "udp": bound ones).
std::set<U16> s_ports(pid_t pid, const std::string& table) {
  const std::set<std::string> inodes = s_socketInodes(pid);
  std::set<U16> ports;
  std::ifstream in("/proc/" + std::to_string(pid) + "/net/" + table);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (inodes.count(inode) == 0 || (table == "tcp" && state != "0A")) continue;
    const size_t colon = local.find(':');
    if (colon == std::string::npos) continue;
    const unsigned long port = std::stoul(local.substr(colon + 1), nullptr, 16);
    if (port != 0) ports.insert(static_cast<U16>(port));
  }
  return ports;
}

void s_put32(std::string& bytes, U32 value) {
  for (int i = 0; i < 4; i++) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

std::string s_random(std::mt19937& rng, size_t n) {
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

// A network message header whose body size lies, followed by a little of a body.
std::string s_gmsgHeader(std::mt19937& rng, U32 size) {
  std::string bytes = "GMSG";
  s_put32(bytes, static_cast<U32>(rng()));
  s_put32(bytes, 1);
  s_put32(bytes, size);
  bytes += s_random(rng, 72 - 16);
  return bytes;
}

// A segmented-UDP part: sequence, part, total parts, total length, then 1024 bytes.
std::string s_sudpPart(std::mt19937& rng, U32 sequence, U32 part, U32 total, U32 length) {
  std::string bytes;
  s_put32(bytes, sequence);
  s_put32(bytes, part);
  s_put32(bytes, total);
  s_put32(bytes, length);
  return bytes + s_random(rng, 1024);
}

// An SLP header (version 2) whose length and language tag length lie.
std::string s_slp(std::mt19937& rng) {
  std::string bytes;
  bytes.push_back(2);
  bytes.push_back(static_cast<char>(1 + rng() % 11));
  const U32 length = rng() % 3 == 0 ? 0xFFFFFF : rng() % 2000;
  bytes.push_back(static_cast<char>(length >> 16));
  bytes.push_back(static_cast<char>(length >> 8));
  bytes.push_back(static_cast<char>(length));
  bytes += s_random(rng, 5);
  bytes.push_back(static_cast<char>(0xFF));
  bytes.push_back(static_cast<char>(rng()));
  return bytes + s_random(rng, rng() % 200);
}

// A connection to 127.0.0.1:port that does not block the test: -1 when the listener did not
// take it within a second (its backlog full).
int s_connect(U16 port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  pollfd p = {fd, POLLOUT, 0};
  int error = 0;
  socklen_t size = sizeof error;
  if (poll(&p, 1, 1000) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void s_send(int fd, const std::string& bytes) {
  if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) { /* a refusal is an answer too */ }
}

TEST(NetFloodRun, FloodsOnEveryPortLeaveNoGrowthNoThreadAndNoDescriptor) {
  const std::string board = TEST_FreshBoard("-netflood");
  NetUnit unit;
  ASSERT_TRUE(unit.start(board, {"TOLVIN_NETIF=lo", "TOLVIN_SLP_PORT=" + std::to_string(kSlpPort),
                                 "TOLVIN_SLP_WAIT_MS=300", "TOLVIN_VSYNC_HZ=0"}));
  std::string dump;
  ASSERT_TRUE(TEST_WaitFor(
      "the unit's own client service",
      [&] {
        dump = unit.dump();
        return dump.find("\nservice (service=client),(instance=base),(address=127.0.0.1)") != std::string::npos;
      },
      120000))
      << dump << unit.output();
  ASSERT_TRUE(unit.ctl("sudp tap 239.5.5.5 " + std::to_string(kTapPort)));
  ASSERT_TRUE(TEST_WaitFor(
      "the segmented-UDP slot",
      [&] { return (dump = unit.dump()).find("\nslot " + std::to_string(kTapPort) + " ") != std::string::npos; }, 30000))
      << dump;

  const std::set<U16> tcp = s_ports(unit.pid(), "tcp");
  const std::set<U16> udp = s_ports(unit.pid(), "udp");
  std::string listed = "tcp:";
  for (U16 p : tcp) listed += " " + std::to_string(p);
  listed += " udp:";
  for (U16 p : udp) listed += " " + std::to_string(p);
  printf("ports %s\n", listed.c_str());
  ASSERT_EQ(tcp.count(50816), 1u) << "the navigation mailbox, a network-message port\n" << listed;
  ASSERT_EQ(udp.count(kSlpPort), 1u) << "the SLP port\n" << listed;
  ASSERT_EQ(udp.count(kTapPort), 1u) << "the segmented-UDP port\n" << listed;

  // Before: the unit at rest (two readings alike in threads and descriptors).
  Held before, again;
  ASSERT_TRUE(TEST_WaitFor(
      "the unit at rest",
      [&] {
        before = again;
        again = s_held(unit, board);
        return again.heap > 0 && before.threads == again.threads && before.fds == again.fds;
      },
      60000))
      << again.text();
  before = again;

  std::mt19937 rng(88);
  // 200 connections over the listeners: closed at once, a header whose size lies, half a
  // message left open until the flood ends, and garbage.
  const std::vector<U16> listeners(tcp.begin(), tcp.end());
  std::vector<int> open;
  int refused = 0;
  std::string refusedAt;
  for (int i = 0; i < kConnections; i++) {
    const U16 port = listeners[static_cast<size_t>(i) % listeners.size()];
    const int fd = s_connect(port);
    if (fd < 0) {
      refused++;
      refusedAt += " " + std::to_string(port) + "/" + std::to_string(i / static_cast<int>(listeners.size()) % 4);
      continue;
    }
    switch (i / static_cast<int>(listeners.size()) % 4) {
      case 0:
        close(fd);
        continue;
      case 1:
        s_send(fd, s_gmsgHeader(rng, rng() % 2 ? 0xFFFFFFFFu : 262073u));
        break;
      case 2:
        s_send(fd, s_gmsgHeader(rng, 4000) + s_random(rng, 100));
        open.push_back(fd);
        continue;
      default:
        s_send(fd, s_random(rng, 1 + rng() % 1024));
        break;
    }
    close(fd);
  }
  // 2,000 datagrams: parts of series whose totals lie, series begun and abandoned, strays and
  // repeats to the segmented-UDP slot; lying SLP headers; garbage to every other UDP port.
  const int out = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(out, 0);
  const std::vector<U16> readers(udp.begin(), udp.end());
  for (int i = 0; i < kDatagrams; i++) {
    const U16 port = i % 2 == 0 ? kTapPort : i % 4 == 1 ? kSlpPort : readers[static_cast<size_t>(i / 4) % readers.size()];
    std::string bytes;
    if (port == kTapPort) {
      const U32 sequence = static_cast<U32>(i / 6);
      switch (i / 2 % 4) {
        case 0: bytes = s_sudpPart(rng, sequence, 0, 0xFFFFFFFFu, 0xFFFFFFFFu); break;
        case 1: bytes = s_sudpPart(rng, sequence, 0, 50, 50 * 1024); break;  // abandoned
        case 2: bytes = s_sudpPart(rng, sequence, 7, 3, 2 * 1024); break;    // stray
        default: bytes = s_sudpPart(rng, sequence, 0, 1367, 1368 * 1024); break;
      }
    } else if (port == kSlpPort) {
      bytes = s_slp(rng);
    } else {
      bytes = rng() % 2 ? s_random(rng, 1 + rng() % 1400) : s_gmsgHeader(rng, static_cast<U32>(rng()));
    }
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(out, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  close(out);
  for (int fd : open) close(fd);
  printf("flood: %d connections (%d not taken within a second:%s), %d datagrams\n", kConnections, refused,
         refusedAt.c_str(), kDatagrams);
  EXPECT_LT(refused, kConnections / 2) << "the listeners took the flood's connections";

  const Held right = s_held(unit, board);
  ASSERT_GT(right.heap, 0) << "the unit answers after the flood\n" << unit.output().substr(0, 4000);
  printf("before: %s\nright after: %s (%+lld bytes in use)\n", before.text().c_str(), right.text().c_str(),
         right.inUse() - before.inUse());

  Held settled;
  EXPECT_TRUE(TEST_WaitFor(
      "heap within 1 MB, threads and descriptors as before",
      [&] {
        settled = s_held(unit, board);
        return settled.heap > 0 && settled.inUse() - before.inUse() <= kHeapSlack && settled.threads == before.threads &&
               settled.fds == before.fds;
      },
      30000))
      << "before: " << before.text() << "\nsettled: " << settled.text();
  printf("settled: %s (%+lld bytes in use)\n", settled.text().c_str(), settled.inUse() - before.inUse());
  EXPECT_NE(unit.dump().find("own 127.0.0.1 "), std::string::npos) << "the unit still serves its host view";
  // The segmented-UDP slot tells its refusals and its dropped series in a line or two each.
  const std::string log = unit.output();
  for (const char* text : {"sudpReceive: sequence mismatch", "refused on port"}) {
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) n++;
    EXPECT_GE(n, 1u) << text;
    EXPECT_LE(n, 2u) << text;
  }
  EXPECT_EQ(log.find("malloc failed"), std::string::npos) << "nothing sized by a lying total";
  EXPECT_EQ(unit.stop(), 2) << unit.output().substr(0, 4000);
}

}  // namespace
