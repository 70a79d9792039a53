// A stream between two units: two network namespaces joined by a veth pair (10.231.2.1 and
// 10.231.2.2), each running the unit's program. B taps group 239.0.2.1 port 50880, A sends four
// files to it as packet series; a socket of the test in B's namespace, member of the group,
// sees every packet (headers and payloads checked), B's board holds the three messages, and a
// tap of A on its own group gets nothing (multicast loop-back off). Needs root (skips
// otherwise).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/store/h_nvram.h"
#include "support/net_unit.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"
#include "support/unit_run.h"

namespace {

// Makes the settings folder itself, since an ofstream would not. The two boards differ only in
// mac, which gives each unit a MAC tail of its own.
void s_vWriteSettings(const std::string& board, U32 mac) {
  TEST_NvrImage image;
  image.vSet(NVR_SLOT_NVER, NVR_VERSION);
  image.vSet(TEST_u32SSlot("SMAC"), mac);
  image.vSet(TEST_u32SSlot("SSET"), 1);
  std::filesystem::create_directories(board + "/usr/tolvin");
  std::ofstream(board + "/usr/tolvin/nvr_entries.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.entries.data()), static_cast<std::streamsize>(image.entries.size()));
  std::ofstream(board + "/usr/tolvin/nvr_statbit.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.statbit.data()), static_cast<std::streamsize>(image.statbit.size()));
}


// A socket in a namespace, member of a group, collecting datagrams on its own thread.
class GroupListener {
 public:
  // Returns before the socket exists, so the caller must wait for m_ready or m_failed. The
  // namespace is entered on the new thread because setns moves only the calling thread; the test's
  // own thread stays where it was. The lambda copies the netns string but only the pointers group
  // and local, so their text must outlive the thread's start-up, as literals do.
  GroupListener(const std::string& netns, const char* group, const char* local, U16 port) {
    m_thread = std::thread([=, this] {
      int ns = ::open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
      if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) {
        m_failed = true;
        return;
      }
      close(ns);
      int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      int one = 1, size = 4 << 20;
      // Must be set before bind: the unit in this namespace opens the same UDP port for its tap,
      // and Linux lets the two share it only if both sockets ask for it.
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
      sockaddr_in at = {};
      at.sin_family = AF_INET;
      at.sin_port = htons(port);
      ip_mreq m = {};
      inet_pton(AF_INET, group, &m.imr_multiaddr);
      // The local address picks the interface on which the group is joined, here B's end of the
      // veth pair.
      inet_pton(AF_INET, local, &m.imr_interface);
      if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
          setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0) {
        m_failed = true;
        close(fd);
        return;
      }
      // Set only after the join, so packets sent once the test has seen it are not missed for want
      // of membership.
      m_ready = true;
      std::vector<U8> buffer(65536);
      while (!m_stop) {
        pollfd p = {fd, POLLIN, 0};
        // The 50 ms limit lets the loop look at m_stop even when no packet comes, which bounds the
        // destructor's wait.
        if (poll(&p, 1, 50) != 1) continue;
        ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        if (n < 0) continue;
        std::lock_guard<std::mutex> lock(m_lock);
        m_datagrams.emplace_back(buffer.begin(), buffer.begin() + n);
      }
      close(fd);
    });
  }
  // The flag must be set before the join, or the receive loop would never end.
  ~GroupListener() {
    m_stop = true;
    m_thread.join();
  }
  // Hands out a copy made under the lock, so the caller can index it while the thread goes on
  // appending.
  std::vector<std::vector<U8>> datagrams() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_datagrams;
  }
  std::atomic<bool> m_ready{false}, m_failed{false};

 private:
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;
  std::vector<std::vector<U8>> m_datagrams;
  std::thread m_thread;
};

// The marker tells an absent file from an empty one, which reads as "".
std::string s_read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads four bytes, lowest first: 6C 16 01 00 gives 0x1166C, or 71276. The caller must make sure
// that at + 3 is inside d.
U32 s_le32(const std::vector<U8>& d, size_t at) {
  return static_cast<U32>(d[at]) | static_cast<U32>(d[at + 1]) << 8 | static_cast<U32>(d[at + 2]) << 16 |
         static_cast<U32>(d[at + 3]) << 24;
}

TEST(NetStreamRun, SeriesBetweenTwoUnits) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to make network namespaces";
  if (TEST_Run({"ip", "-V"}) != 0) GTEST_SKIP() << "needs the ip program";
  TEST_TwoNamespaces net("s", 2);
  ASSERT_TRUE(net.ok) << "could not make the namespaces and the veth pair";
  const std::string boardA = TEST_FreshBoard("-stream-a"), boardB = TEST_FreshBoard("-stream-b");
  s_vWriteSettings(boardA, 0x000011);
  s_vWriteSettings(boardB, 0x000012);
  // The four files: 71,276, 1,025, 0 and 1,024 bytes.
  const size_t sizes[] = {71276, 1025, 0, 1024};
  std::vector<std::string> files;
  for (size_t k = 0; k < 4; k++) {
    std::string bytes(sizes[k], '\0');
    // i * 131 alone repeats every 256 bytes, so all 1,024-byte pieces would look alike; the XOR
    // with i >> 10, the piece number, makes a swapped or repeated piece show. k * 17 sets the
    // files apart.
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<char>((i * 131 + k * 17) ^ (i >> 10));
    files.push_back(bytes);
    std::ofstream(boardA + "/send-" + std::to_string(k) + ".bin", std::ios::binary).write(bytes.data(), bytes.size());
  }
  NetUnit unitA, unitB;
  const std::vector<std::string> common = {"TOLVIN_SLP_WAIT_MS=300", "TOLVIN_VSYNC_HZ=0"};
  std::vector<std::string> envA = common, envB = common;
  envA.push_back("TOLVIN_NETIF=" + net.ifA);
  envB.push_back("TOLVIN_NETIF=" + net.ifB);
  ASSERT_TRUE(unitA.start(boardA, envA, {"ip", "netns", "exec", net.a})) << unitA.output();
  ASSERT_TRUE(unitB.start(boardB, envB, {"ip", "netns", "exec", net.b})) << unitB.output();
  GroupListener listener(net.b, "239.0.2.1", "10.231.2.2", 50880);
  ASSERT_TRUE(TEST_WaitFor([&] { return listener.m_ready || listener.m_failed; }, 10000));
  ASSERT_FALSE(listener.m_failed);

  // Both tap the group; the slots are open and joined once the receive tasks run.
  ASSERT_TRUE(unitB.ctl("sudp tap 239.0.2.1 50880"));
  // A listens to the group it sends to, so that the check at the end can show that its own packets
  // don't come back.
  ASSERT_TRUE(unitA.ctl("sudp tap 239.0.2.1 50880"));
  std::string dumpA, dumpB;
  ASSERT_TRUE(TEST_WaitFor(
      [&] {
        dumpA = unitA.dump();
        dumpB = unitB.dump();
        return dumpB.find("\nslot 50880 239.0.2.1 9 1 54\n") != std::string::npos &&
               dumpA.find("\nslot 50880 239.0.2.1 9 1 54\n") != std::string::npos &&
               dumpA.find("own 10.231.2.1 ") != std::string::npos;
      },
      120000))
      << dumpA << "\n---\n" << dumpB << "\n---\n" << unitB.output();

  for (size_t k = 0; k < 4; k++) {
    ASSERT_TRUE(unitA.ctl("sudp send 239.0.2.1 50880 " + boardA + "/send-" + std::to_string(k) + ".bin"));
  }
  // The files need 70, 2, 0 and 1 packets of up to 1,024 bytes, 73 in all. The wait accepts more,
  // so that the exact count below can catch extras.
  ASSERT_TRUE(TEST_WaitFor([&] { return listener.datagrams().size() >= 73; }, 60000))
      << listener.datagrams().size() << "\n" << unitA.output();
  // B stores messages independently of the listener, so this needs its own wait. The file number
  // counts stored messages from 1: the empty file leaves none, so files[3] becomes number 3. As it
  // is the last one, the earlier two are read below without waiting.
  ASSERT_TRUE(TEST_WaitFor([&] { return s_read(boardB + "/host/sudp/50880-3.bin") == files[3]; }, 60000))
      << s_read(boardB + "/host/sudp.log");
  auto got = listener.datagrams();
  ASSERT_EQ(got.size(), 73u);
  // The empty file sends no packet but still uses up sequence number 2, so the last series carries
  // 3.
  struct Series {
    U32 sequence, parts, length;
    size_t file;
  } series[] = {{0, 70, 71276, 0}, {1, 2, 1025, 1}, {3, 1, 1024, 3}};
  // Runs on across the series: packets 0 to 69, then 70 and 71, then 72.
  size_t at = 0;
  for (const Series& s : series) {
    for (U32 i = 0; i < s.parts; i++, at++) {
      const std::vector<U8>& d = got[at];
      // Even a short last piece travels in a full packet, a 16-byte header and 1,024 bytes of
      // payload. The assertion also keeps the reads below within bounds.
      ASSERT_EQ(d.size(), 1040u) << at;
      EXPECT_EQ(s_le32(d, 0), s.sequence) << at;
      EXPECT_EQ(s_le32(d, 4), i) << at;
      EXPECT_EQ(s_le32(d, 8), s.parts) << at;
      EXPECT_EQ(s_le32(d, 12), s.length) << at;
      const std::string& f = files[s.file];
      // Only bytes that come from the file are compared: in packet 69 of the first series these
      // are 71276 - 69 * 1024 = 620, and the rest of the payload is not checked.
      const size_t n = std::min<size_t>(1024, f.size() - i * 1024);
      EXPECT_EQ(0, std::memcmp(d.data() + 16, f.data() + i * 1024, n)) << at;
    }
  }
  EXPECT_EQ(s_read(boardB + "/host/sudp/50880-1.bin"), files[0]);
  EXPECT_EQ(s_read(boardB + "/host/sudp/50880-2.bin"), files[1]);
  EXPECT_EQ(s_read(boardB + "/host/sudp/50880-4.bin"), "<missing>");
  // A's own tap saw none of its own packets.
  EXPECT_FALSE(std::filesystem::exists(boardA + "/host/sudp")) << s_read(boardA + "/host/sudp.log");
  EXPECT_EQ(unitA.stop(), 2);  // the exit status of `term`
  EXPECT_EQ(unitB.stop(), 2);
}

}  // namespace
