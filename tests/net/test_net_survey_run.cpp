// The item server, the connected-devices survey and the accessory updater in the running unit,
// on networks of their own: two network namespaces joined by a veth pair.
//
// Survey: unit A "HELM" (10.231.3.1, MAC tail a1, serial parts 86, 3, 1234) and unit B
// (10.231.3.2). A raw peer at 10.231.3.3 (a second address on A's side) asks B's item server
// for "SFVR" and for an item B lacks, with bytes written out here; then `net survey` on B lists
// A alone, its serial parts fetched from A's item server.
//
// Accessory: B with "GW.BIN" on a card in slot 0; an NMEA 2000 gateway played by this test
// (the SLP layer's responder at 10.231.3.3 and a TCP client) announces version 0950, finds B's
// offer by the abstract type "service:ethhost.quellwave" and takes the file over TCP 50001.
// Needs root (skips otherwise).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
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
#include <string>
#include <thread>
#include <vector>

#include "core/store/h_nvram.h"
#include "core/slp/slp.h"
#include "support/child_process.h"
#include "support/net_unit.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"
#include "support/unit_run.h"

namespace {

std::string LE32(U32 v) {
  std::string s;
  for (int i = 0; i < 4; i++) s += static_cast<char>(v >> (8 * i) & 0xFF);
  return s;
}
std::string Hex(const std::string& text) {
  std::string out;
  for (size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      i++;
      continue;
    }
    out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    i += 2;
  }
  return out;
}

U32 s_word(const char* name, int i) {
  U32 w = 0;
  for (int k = 0; k < 4; k++) {
    size_t at = static_cast<size_t>(i * 4 + k);
    U8 c = at < std::strlen(name) ? static_cast<U8>(name[at]) : 0;
    w |= static_cast<U32>(c) << (24 - 8 * k);
  }
  return w;
}

void s_vWriteSettings(const std::string& board, const char* name, U32 mac, U32 sedu, U32 seiu, U32 senu) {
  TEST_NvrImage image;
  image.vSet(NVR_SLOT_NVER, NVR_VERSION);
  image.vSet(TEST_u32SSlot("SMAC"), mac);
  image.vSet(TEST_u32SSlot("SSET"), 1);
  for (int i = 0; i < 3; i++) {
    const char id[5] = {'S', 'U', 'N', static_cast<char>('0' + i), 0};
    image.vSet(TEST_u32SSlot(id), s_word(name, i));
  }
  image.vSet(TEST_u32SSlot("SEDU"), sedu);
  image.vSet(TEST_u32SSlot("SEIU"), seiu);
  image.vSet(TEST_u32SSlot("SENU"), senu);
  std::filesystem::create_directories(board + "/usr/tolvin");
  std::ofstream(board + "/usr/tolvin/nvr_entries.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.entries.data()), static_cast<std::streamsize>(image.entries.size()));
  std::ofstream(board + "/usr/tolvin/nvr_statbit.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.statbit.data()), static_cast<std::streamsize>(image.statbit.size()));
}

bool s_enter(const std::string& netns) {
  int ns = ::open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
  if (ns < 0) return false;
  bool ok = setns(ns, CLONE_NEWNET) == 0;
  ::close(ns);
  return ok;
}

// One connection attempt from 10.231.3.3 to address:port; -1 when the unit does not listen yet.
int s_tryConnect(const char* address, U16 port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  inet_pton(AF_INET, "10.231.3.3", &from.sin_addr);
  to.sin_port = htons(port);
  inet_pton(AF_INET, address, &to.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    timeval t = {10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    return fd;
  }
  ::close(fd);
  return -1;
}

// A TCP connection from 10.231.3.3 to address:port, tried until the unit listens (at most
// 30 s); -1 for none.
int s_connect(const char* address, U16 port) {
  int connected = -1;
  TEST_WaitFor([&] { return (connected = s_tryConnect(address, port)) >= 0; }, 30000);
  return connected;
}

// Ends the conversation without losing its last words: no more sending, then the unit's end of
// the connection (or at most 10 s) before the close, so that nothing unread resets it.
void s_closeWhenRead(int fd) {
  ::shutdown(fd, SHUT_WR);
  TEST_WaitFor([fd] {
    char c;
    const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }, 10000);
  ::close(fd);
}

std::string s_read(int fd, size_t n) {
  std::string s;
  char buffer[4096];
  while (s.size() < n) {
    ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, n - s.size()), 0);
    if (got <= 0) break;
    s.append(buffer, static_cast<size_t>(got));
  }
  return s;
}

// A request of the item server as the peer at 10.231.3.3:51072 writes it.
std::string s_request(const std::string& body) {
  std::string address = LE32(0) + Hex("0A E7 03 03") + LE32(51072) + std::string(8, '\0');
  std::string to = LE32(0) + Hex("0A E7 03 02") + LE32(51072) + std::string(8, '\0');
  return "GMSG" + LE32(0x1E0001) + LE32(0) + LE32(static_cast<U32>(body.size())) + address + to +
         std::string(8, '\0') + std::string(8, '\xFF') + body;
}

class Network {
 public:
  explicit Network(const char* prefix) : net(prefix, 3) {
    ok = net.ok && TEST_Run({"ip", "-n", net.a, "addr", "add", "10.231.3.3/16", "dev", net.ifA}) == 0;
  }
  TEST_TwoNamespaces net;
  bool ok = false;
};

TEST(NetSurveyRun, ItemServerAndSurveyBetweenTwoUnits) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to make network namespaces";
  if (TEST_Run({"ip", "-V"}) != 0) GTEST_SKIP() << "needs the ip program";
  Network network("v");
  ASSERT_TRUE(network.ok) << "could not make the namespaces and the veth pair";
  const TEST_TwoNamespaces& net = network.net;
  const std::string boardA = TEST_FreshBoard("-survey-a"), boardB = TEST_FreshBoard("-survey-b");
  s_vWriteSettings(boardA, "HELM", 0xA1, 86, 3, 1234);
  s_vWriteSettings(boardB, "BOW", 0xA2, 87, 4, 5678);
  NetUnit unitA, unitB;
  ASSERT_TRUE(unitA.start(boardA, {"TOLVIN_SLP_WAIT_MS=300", "TOLVIN_VSYNC_HZ=0", "TOLVIN_NETIF=" + net.ifA},
                          {"ip", "netns", "exec", net.a}));
  ASSERT_TRUE(unitB.start(boardB, {"TOLVIN_SLP_WAIT_MS=300", "TOLVIN_VSYNC_HZ=0", "TOLVIN_NETIF=" + net.ifB},
                          {"ip", "netns", "exec", net.b}));

  // A raw peer asks B's item server: "SFVR" (1900, valid), then "QQQQ" (missing).
  const std::string answers = boardB + "/answers.bin";
  ChildResult peer = TEST_RunInChild(
      [&] {
        if (!s_enter(net.a)) _exit(3);
        int fd = s_connect("10.231.3.2", 51072);
        if (fd < 0) _exit(4);
        std::string got;
        for (const char* body : {"01 00 00 00 53 46 56 52 02 03 E7 0A", "01 00 00 00 51 51 51 51 02 03 E7 0A"}) {
          if (::send(fd, s_request(Hex(body)).data(), 84, MSG_NOSIGNAL) != 84) _exit(5);
          got += s_read(fd, 72 + 17);
        }
        std::ofstream(answers, std::ios::binary) << got;
        _exit(0);
      },
      60000);
  ASSERT_EQ(peer.status, 0) << unitB.output();
  std::ifstream in(answers, std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(got.size(), 2u * 89u);
  EXPECT_EQ(got.substr(4, 4), LE32(0x1E0002));
  EXPECT_EQ(got.substr(72, 17), Hex("01 00 00 00 53 46 56 52 02 03 E7 0A 6C 07 00 00 01"));
  EXPECT_EQ(got.substr(89 + 72, 17), Hex("01 00 00 00 51 51 51 51 02 03 E7 0A 00 00 00 00 00"));

  // B knows A, then surveys.
  ASSERT_TRUE(TEST_WaitFor(
      [&] { return unitB.dump().find("\npeer 02:54:4c:00:00:a1 10.231.3.1 HELM\n") != std::string::npos; }, 150000))
      << unitB.output();
  const std::string survey = boardB + "/survey.txt";
  std::remove(survey.c_str());
  ASSERT_TRUE(unitB.ctl("net survey " + survey));
  std::string text;
  ASSERT_TRUE(TEST_WaitFor(
      [&] {
        std::ifstream s(survey);
        text.assign((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
        return !text.empty();
      },
      60000))
      << unitB.output();
  // One line: A, never B itself; voltage, hours and sensors as A has them.
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_EQ(text.rfind("device 0 1 1 02:54:4c:00:00:a1 10.231.3.1 94 1900 86 3 1234 ", 0), 0u) << text;
  EXPECT_NE(text.find("|TORVA 215 DI G INT|HELM\n"), std::string::npos) << text;
  EXPECT_NE(unitB.output().find("T_SLP_CLIENT_vSetRemoteDeviceInfo: SENU for 0xae70301 is 1234"), std::string::npos);

  EXPECT_EQ(unitA.stop(), 2);
  EXPECT_EQ(unitB.stop(), 2);
  for (const std::string& out : {unitA.output(), unitB.output()}) {
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
  }
}

SLPBoolean s_collect(SLPHandle, const char* url, unsigned short, SLPError err, void* cookie) {
  if (err == SLP_OK && url != nullptr) static_cast<std::vector<std::string>*>(cookie)->push_back(url);
  return SLP_TRUE;
}

TEST(NetSurveyRun, GatewayTakesANewerFileFromTheCard) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to make network namespaces";
  if (TEST_Run({"ip", "-V"}) != 0) GTEST_SKIP() << "needs the ip program";
  Network network("w");
  ASSERT_TRUE(network.ok) << "could not make the namespaces and the veth pair";
  const TEST_TwoNamespaces& net = network.net;
  // Only the gateway on A's side.
  ASSERT_EQ(TEST_Run({"ip", "-n", net.a, "addr", "flush", "dev", net.ifA}), 0);
  ASSERT_EQ(TEST_Run({"ip", "-n", net.a, "addr", "add", "10.231.3.3/16", "dev", net.ifA}), 0);
  const std::string boardB = TEST_FreshBoard("-gateway-b");
  s_vWriteSettings(boardB, "BOW", 0xA2, 87, 4, 5678);
  // GW.BIN: 5,000 bytes, the model marker and version 1000 in its first 512.
  std::string file = "GATEWAY XYZZY" + std::string("\x01\x01\x4C\x54", 4) + "@V@e@r@" + std::string("\0\xE8\x03\0\0", 5);
  for (size_t i = file.size(); i < 5000; i++) file += static_cast<char>(i * 13 & 0xFF);
  const std::string card = boardB + "-card";
  std::filesystem::create_directories(card);
  std::ofstream(card + "/GW.BIN", std::ios::binary) << file;
  // CTRL.CBN: 3,000 bytes for the generation-2 controller (row 4), version 200.
  std::string motorFile = "MOTOR XYZZY" + std::string("\x04\x01\x4C\x54", 4) + "@V@e@r@" + std::string("\0\xC8\0\0\0", 5);
  for (size_t i = motorFile.size(); i < 3000; i++) motorFile += static_cast<char>(i * 29 & 0xFF);
  std::ofstream(card + "/CTRL.CBN", std::ios::binary) << motorFile;
  TEST_vServiceInit();
  setenv("TOLVIN_NETIF", net.ifA.c_str(), 1);
  setenv("TOLVIN_SLP_WAIT_MS", "300", 1);
  NetUnit unitB;
  ASSERT_TRUE(unitB.start(boardB, {"TOLVIN_SLP_WAIT_MS=300", "TOLVIN_VSYNC_HZ=0", "TOLVIN_NETIF=" + net.ifB},
                          {"ip", "netns", "exec", net.b}))
      << unitB.output();
  // The card goes in once the unit runs (entering a run state closes every update file).
  ASSERT_TRUE(TEST_WaitFor([&] { return unitB.output().find(": run state ") != std::string::npos; }, 60000));
  ASSERT_TRUE(unitB.ctl("sd insert 0 " + card));

  std::atomic<int> stage{0};
  std::string received, offer;
  std::vector<std::string> words;
  std::thread gateway([&] {
    if (!s_enter(net.a)) {
      stage = -1;
      return;
    }
    SLPHandle h = nullptr;
    if (SLPOpen("en", SLP_FALSE, &h) != SLP_OK) {
      stage = -2;
      return;
    }
    SLPReg(h, "service:ethacc.quellwave:0950:00000000://10.231.3.3,50002", 65535, "", "", SLP_TRUE,
           [](SLPHandle, SLPError, void*) {}, nullptr);
    stage = 1;
    std::vector<std::string> found;
    TEST_WaitFor([&] {
      SLPFindSrvs(h, "service:ethhost.quellwave", "", "", s_collect, &found);
      return !found.empty();
    }, 60000);
    if (found.empty()) {
      stage = -3;
      SLPClose(h);
      return;
    }
    offer = found[0];
    SLPSrvURL* url = nullptr;
    if (SLPParseSrvURL(offer.c_str(), &url) != SLP_OK) {
      stage = -4;
      SLPClose(h);
      return;
    }
    int fd = s_connect(url->s_pcHost, static_cast<U16>(url->s_iPort));
    SLPFree(url);
    if (fd < 0) {
      stage = -5;
      SLPClose(h);
      return;
    }
    auto say = [fd](const std::string& reply) { ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL); };
    words.push_back(s_read(fd, 8));
    say("ACK ");
    words.push_back(s_read(fd, 8));
    say(LE32(1024));
    for (int i = 0; i < 4; i++) {
      words.push_back(s_read(fd, 8));
      say("ACK ");
    }
    while (received.size() < 5000) {
      std::string piece = s_read(fd, std::min<size_t>(1024, 5000 - received.size()));
      if (piece.empty()) break;
      received += piece;
      say("ACK ");
    }
    words.push_back(s_read(fd, 8));
    say("DONE");
    // The gateway now runs 1000: announced at once, so the next search finds nothing to offer.
    SLPDereg(h, "service:ethacc.quellwave:0950:00000000://10.231.3.3,50002", [](SLPHandle, SLPError, void*) {},
             nullptr);
    SLPReg(h, "service:ethacc.quellwave:1000:00000000://10.231.3.3,50002", 65535, "", "", SLP_TRUE,
           [](SLPHandle, SLPError, void*) {}, nullptr);
    s_closeWhenRead(fd);
    stage = 2;
    SLPClose(h);
  });
  EXPECT_TRUE(TEST_WaitFor([&] { return stage.load() == 2 || stage.load() < 0; }, 150000)) << unitB.output();
  gateway.join();
  ASSERT_EQ(stage.load(), 2) << unitB.output();
  U16 expected = 0;
  for (unsigned char c : file) {
    // U_CRC16_u16CrcByte, written out: CRC-16 0x1021, the byte shifted in below the register.
    U32 r = static_cast<U32>(expected) << 8 | c;
    for (int bit = 0; bit < 8; bit++) r = (r & 0x800000) ? (r << 1) ^ 0x102100 : r << 1;
    expected = static_cast<U16>(r >> 8);
  }
  char url[128];
  std::snprintf(url, sizeof url, "service:ethhost.quellwave:1000:00005000:%08x:544f4c56://10.231.3.2,50001", expected);
  EXPECT_EQ(offer, url);
  ASSERT_EQ(words.size(), 7u);
  EXPECT_EQ(words[0], "WSWU1000");
  EXPECT_EQ(words[1], std::string("RPKS\0\0\0\0", 8));
  EXPECT_EQ(words[2], std::string("WSWS\x88\x13\0\0", 8));
  EXPECT_EQ(words[3], std::string("WSWS\x88\x13\0\0", 8));
  EXPECT_EQ(words[4], std::string("WTIM\x80\x3F\x11\x4D", 8));
  EXPECT_EQ(words[5], std::string("WSWD\0\0\0\0", 8));
  EXPECT_EQ(words[6], std::string("RSTA\0\0\0\0", 8));
  EXPECT_TRUE(received == file);
  ASSERT_TRUE(TEST_WaitFor([&] { return unitB.output().find("T_ETH_UPDATER: Update Successful!") != std::string::npos; },
                           20000));
  std::string out = unitB.output();
  size_t at = 0;
  for (const char* step : {"accepted", "sent WSWU", "WSWU ACK", "sent RPKS", "got packet size", "sent WSWS",
                           "WSWS ACK", "sent WSWS-2", "WSWS-2 ACK", "sent WTIM", "WTIM ACK", "sent WSWD", "WSWD ACK",
                           "no accept"}) {
    at = out.find(std::string("T_ETH_UPDATER_vHandleConnection--") + step, at);
    EXPECT_NE(at, std::string::npos) << step;
  }
  EXPECT_NE(out.find(std::string("T_ETH_UPDATER_vUnRegisterService: ") + url), std::string::npos);

  // The trolling motor: connects to 50945, asks for part C at version 100 and takes the file in
  // raw pieces, acknowledging each.
  auto msg = [](U8 id, U8 part, U16 version, U32 length) {
    return std::string("qZsw") + static_cast<char>(id) + static_cast<char>(part) + static_cast<char>(version & 0xFF) +
           static_cast<char>(version >> 8) + LE32(length);
  };
  std::string announce, motorGot, end;
  std::atomic<int> motorStage{0};
  std::thread motor([&] {
    if (!s_enter(net.a)) {
      motorStage = -1;
      return;
    }
    int fd = s_connect("10.231.3.2", 50945);
    if (fd < 0) {
      motorStage = -2;
      return;
    }
    timeval t = {30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    auto say = [fd](const std::string& m) { ::send(fd, m.data(), m.size(), MSG_NOSIGNAL); };
    say(msg(67, 0, 0, 0));  // UPDMSG_CONNECT
    if (s_read(fd, 12) != msg(65, 0, 0, 0)) {
      motorStage = -3;
      ::close(fd);
      return;
    }
    say(msg(71, 'C', 100, 0));  // UPDMSG_WANT_SW
    announce = s_read(fd, 12);
    say(msg(65, 0, 0, 0));
    while (motorGot.size() < 3000) {
      std::string piece = s_read(fd, std::min<size_t>(512, 3000 - motorGot.size()));
      if (piece.empty()) break;
      motorGot += piece;
      say(msg(65, 0, 0, 0));
    }
    end = s_read(fd, 12);
    say(msg(65, 0, 0, 0));
    s_closeWhenRead(fd);
    motorStage = 2;
  });
  EXPECT_TRUE(TEST_WaitFor([&] { return motorStage.load() == 2 || motorStage.load() < 0; }, 120000));
  motor.join();
  ASSERT_EQ(motorStage.load(), 2) << unitB.output();
  EXPECT_EQ(announce, Hex("71 5A 73 77 4A 43 C8 00 B8 0B 00 00"));
  EXPECT_TRUE(motorGot == motorFile);
  EXPECT_EQ(end, Hex("71 5A 73 77 4B 43 C8 00 B8 0B 00 00"));
  EXPECT_TRUE(TEST_WaitFor(
      [&] {
        const std::string o = unitB.output();
        size_t first = o.find("T_ETH_UPDATER: Update Successful!");
        return first != std::string::npos && o.find("T_ETH_UPDATER: Update Successful!", first + 1) != std::string::npos;
      },
      20000));
  EXPECT_EQ(unitB.stop(), 2);
  out = unitB.output();
  EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
  EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
  std::filesystem::remove_all(card);
}

}  // namespace
