// A peer's streams in the running unit: two network namespaces joined by a veth pair; in the
// first a peer of the test (10.231.2.3, MAC 02:54:4c:00:00:21, unit name "AFT", model 70 with
// "m2" 88) registers its GPS base and aux, temperature and 2D sonar streams with the service
// layer's own responder; in the second the unit (10.231.2.2), starting without a transducer
// of its own ("SSTS" 0), has "SN2D" = 0x21 in its settings.
// The unit's dump shows the peer's 2D, GPS and temperature sources and the tab row, the 2D
// connection registering (or waiting between attempts) and the stream's receive slot on
// 50884, group 239.5.2.3, for the network ping mailbox 69; once the peer withdraws its
// temperature stream the next discovery cycle greys the four temperature entries and the tabs
// stay. Needs root (skips otherwise).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/net/gmsg.h"
#include "core/store/h_nvram.h"
#include "core/net/u_service.h"
#include "support/net_unit.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"
#include "support/unit_run.h"

namespace {

void s_vWriteSettings(const std::string& board) {
  TEST_NvrImage image;
  image.vSet(NVR_SLOT_NVER, NVR_VERSION);
  image.vSet(TEST_u32SSlot("SMAC"), 0x12);
  image.vSet(TEST_u32SSlot("SSET"), 1);
  image.vSet(TEST_u32SSlot("SN2D"), 0x21);
  // The unit starts without a transducer of its own ("SSTS" 0 has no sonar sources; "SSTD" 0
  // makes that choice the configured one, so that start-up probes the front end, which has no
  // transducer without a scene): no local sonar takes the 2D kind back from the peer's stream.
  image.vSet(TEST_u32SSlot("SSTS"), 0);
  image.vSet(TEST_u32SSlot("SSTD"), 0);
  std::filesystem::create_directories(board + "/usr/tolvin");
  std::ofstream(board + "/usr/tolvin/nvr_entries.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.entries.data()), static_cast<std::streamsize>(image.entries.size()));
  std::ofstream(board + "/usr/tolvin/nvr_statbit.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.statbit.data()), static_cast<std::streamsize>(image.statbit.size()));
}

U32 s_ip(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return a.s_addr;
}

// The peer: the service layer's responder on a thread in the namespace, its registrations
// made there; withdraws the temperature stream on request.
class Peer {
 public:
  explicit Peer(const std::string& netns) {
    m_thread = std::thread([=, this] {
      int ns = ::open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
      if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) {
        m_failed = true;
        return;
      }
      close(ns);
      SERVICE_HANDLE h = SERVICE_hOpenServiceHandle();
      if (h == nullptr) {
        m_failed = true;
        return;
      }
      // The service layer puts service, instance, address and port in front of the list.
      const std::string unit = "(unitname=AFT),(unitmodel=70),(m2=88),(macaddress=02:54:4c:00:00:21)";
      struct Reg {
        const char* service;
        const char* instance;
        U32 port;
        std::string attributes;
      } regs[] = {
          {"gpsStream", "base", 50560, unit + ",(type=0),(fix=5)"},
          {"gpsStream", "aux", 50561, unit + ",(type=1),(fix=4)"},
          {"temperatureStream", "base", 50624, unit + ",(source=0)"},
          {"sonarChirpStream", "base", 50688,
           unit + ",(transducer=1),(transducer-beams=16),(multicastaddress=239.5.2.3)"},
      };
      bool ok = true;
      for (const Reg& r : regs) {
        GMSG_ADDRESS address;
        GMSG_vMakeSocketAddress(&address, s_ip("10.231.2.3"), r.port);
        ok = SERVICE_bRegister(h, r.service, r.instance, &address, r.attributes.c_str()) && ok;
      }
      m_registered = ok;
      m_failed = !ok;
      // The peer waits for its next order: withdraw the offer, or stop.
      while (!m_stop) {
        if (m_withdraw && !m_withdrawn) {
          GMSG_ADDRESS address;
          GMSG_vMakeSocketAddress(&address, s_ip("10.231.2.3"), 50624);
          m_withdrawn = SERVICE_bUnregister(h, "temperatureStream", "base", &address) ? 1 : 2;
        }
        TEST_WaitFor([this] { return m_stop || (m_withdraw && !m_withdrawn); }, 600000);
      }
      SERVICE_vCloseServiceHandle(h);
    });
  }
  ~Peer() {
    m_stop = true;
    m_thread.join();
  }
  std::atomic<bool> m_registered{false}, m_failed{false}, m_withdraw{false};
  std::atomic<int> m_withdrawn{0};

 private:
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

bool s_has(const std::string& text, const std::string& line) { return text.find("\n" + line + "\n") != std::string::npos; }

TEST(NetPeerRun, PeerSourcesAndTheConnection) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to make network namespaces";
  if (TEST_Run({"ip", "-V"}) != 0) GTEST_SKIP() << "needs the ip program";
  TEST_TwoNamespaces net("p", 2);
  ASSERT_TRUE(net.ok) << "could not make the namespaces and the veth pair";
  // The peer's end of the pair answers as 10.231.2.3.
  ASSERT_EQ(TEST_Run({"ip", "-n", net.a, "addr", "flush", "dev", net.ifA}), 0);
  ASSERT_EQ(TEST_Run({"ip", "-n", net.a, "addr", "add", "10.231.2.3/16", "dev", net.ifA}), 0);
  TEST_vServiceInit();
  setenv("TOLVIN_NETIF", net.ifA.c_str(), 1);
  setenv("TOLVIN_SLP_WAIT_MS", "300", 1);
  Peer peer(net.a);
  ASSERT_TRUE(TEST_WaitFor([&] { return peer.m_registered || peer.m_failed; }, 20000));
  ASSERT_FALSE(peer.m_failed);

  const std::string board = TEST_FreshBoard("-peer-b");
  s_vWriteSettings(board);
  NetUnit unit;
  ASSERT_TRUE(unit.start(board, {"TOLVIN_SLP_WAIT_MS=300", "TOLVIN_VSYNC_HZ=0", "TOLVIN_NETIF=" + net.ifB},
                         {"ip", "netns", "exec", net.b}))
      << unit.output();
  std::string dump;
  // The 2D stream (transducer 1, a beam this model has) is listed and selected by "SN2D"; the
  // GPS list's first entry (aux: equal names, the larger type first) is selected as the
  // first-boot default. The first start's factory reset gives the unit the default transducer
  // (15) again: its own 2D source comes into the 2D list beside the peer's (which "SN2D" keeps
  // selected) and its DI source makes the DI tab (1).
  const std::vector<std::string> sources = {
      "source 0 00000021 as 1 16 88 AFT", "source 4 00000021 a- 0 0 88 AFT", "source 5 40000021 a- 0 0 88 AFT",
      "source 6 80000021 a- 0 0 88 AFT",  "source 7 c0000021 a- 0 0 88 AFT", "source 8 01000021 as 1 2 88 AFT",
      "source 8 00000021 a- 0 1 88 AFT",  "tabs 9 0 1 4 8",
  };
  auto all = [&](const std::vector<std::string>& lines) {
    for (const std::string& l : lines) {
      if (!s_has(dump, l)) return false;
    }
    return true;
  };
  ASSERT_TRUE(TEST_WaitFor(
      [&] {
        dump = unit.dump();
        return all(sources) && s_has(dump, "slot 50884 239.5.2.3 1 1 69") &&
               (s_has(dump, "conn 0 SN2D 3 00000021 0") || s_has(dump, "conn 0 SN2D 2 00000021 0"));
      },
      150000))
      << dump << "\n---\n" << unit.output();

  // The peer withdraws its temperature stream: the four entries grey, the tabs stay.
  peer.m_withdraw = true;
  ASSERT_TRUE(TEST_WaitFor([&] { return peer.m_withdrawn != 0; }, 10000));
  ASSERT_EQ(peer.m_withdrawn, 1);
  const std::vector<std::string> greyed = {
      "source 0 00000021 as 1 16 88 AFT", "source 4 00000021 g- 0 0 88 AFT", "source 5 40000021 g- 0 0 88 AFT",
      "source 6 80000021 g- 0 0 88 AFT",  "source 7 c0000021 g- 0 0 88 AFT", "source 8 01000021 as 1 2 88 AFT",
      "source 8 00000021 a- 0 1 88 AFT",  "tabs 9 0 1 4 8",
  };
  ASSERT_TRUE(TEST_WaitFor(
      [&] {
        dump = unit.dump();
        return all(greyed);
      },
      90000))
      << dump << "\n---\n" << unit.output();
  EXPECT_EQ(unit.stop(), 2);  // the exit status of `term`
}

}  // namespace
