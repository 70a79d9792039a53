// The `sudp` host verb: a file posted to the send task, tap and untap requests to the receive
// task, what a tap writes into the board folder, bad arguments, and the dump's slot lines.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/host/hostctl.h"
#include "board/host/hostfs.h"
#include "net/host/net_ctl.h"
#include "net/host/sudp_ctl.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/net/u_gmsg.h"
#include "net/net_seams.h"
#include "net/t_sudp_in.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"

namespace {

// Host control lines run through the real parser, and the tests then take the resulting mail out
// of the send and receive mailboxes themselves to check it field by field. All tests share one
// temporary board folder, made once for the suite, while mailboxes and receive slots are cleared
// before each test. The last test goes further: it hands a tap request and two datagrams to the
// receive handlers, then waits for the files and log that appear under the board folder.
std::string s_board;

// A file that cannot be opened reads as a marker text, so polling may start before the log exists
// and a failed comparison shows the cause.
std::string s_read(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}
// Opening with "wb" creates or empties the file, so empty bytes still leave a file that truncate
// can extend.
void s_write(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}
void s_drain(MBOX box) {
  while (void* m = L_MBOX_Receive(box)) {
    // The payload is a block of its own, and its pointer lives in the mail, so it must be freed
    // before the mail is dumped.
    if (box == M_SUDPOUT) H_MEMORY_vFree(static_cast<MSG_SUDP_OUT_SEND*>(m)->ucpMessage);
    H_MEMORY_vDumpMail(m);
  }
}

class SudpVerb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    // mkdtemp fills in the X's in place, so this must be a writable array; afterwards it holds the
    // real path.
    char dir[] = "/tmp/sudp_boardXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    s_board = dir;
    setenv("TOLVIN_BOARD", dir, 1);
    HOSTFS_vInit();
    SUDP_CTL_vStart();
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(s_board); }
  void SetUp() override {
    // A failed ASSERT leaves its test early and may strand mail, which the next test would
    // otherwise take for its own.
    s_drain(M_SUDPOUT);
    s_drain(M_SUDPIN);
    NET_vSetSeams(nullptr);
    T_SUDP_IN_vSetLocalAddress(htonl(INADDR_LOOPBACK));
    T_SUDP_IN_vResetSlots();
  }
  void TearDown() override { T_SUDP_IN_vResetSlots(); }
};

TEST_F(SudpVerb, SendPostsTheFile) {
  std::string file = s_board + "/message.bin";
  std::string bytes(2500, '\0');
  // The first byte is zero and the pattern repeats only after 256 bytes, so text handling that
  // stops at a zero or a shifted copy would show.
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<char>(i * 7);
  s_write(file, bytes);
  struct Case {
    const char* extra;
    // Expected u32MultiPacket: 1 by default, 0 when the line ends in "single".
    U32 series;
  } cases[] = {{"", 1}, {" single", 0}};
  for (const Case& k : cases) {
    ASSERT_TRUE(HOSTCTL_bExecuteLine(("sudp send 10.231.2.2 50880 " + file + k.extra).c_str()));
    auto* m = static_cast<MSG_SUDP_OUT_SEND*>(L_MBOX_Receive(M_SUDPOUT));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Header.Cmd, CMD_ID_SUDP_OUT_SEND);
    EXPECT_EQ(m->u32MessageLength, 2500u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(m->ucpMessage), 2500), bytes);
    const U8* a = reinterpret_cast<const U8*>(&m->u32Address);
    EXPECT_EQ(a[0], 10);  // network byte order: the first octet first
    EXPECT_EQ(a[3], 2);
    EXPECT_EQ(m->u32Port, 50880u);
    EXPECT_EQ(m->u32Raw, 1u);
    EXPECT_EQ(m->u32MultiPacket, k.series);
    EXPECT_NE(H_MEMORY_u32PoolOf(m->ucpMessage), 0u) << "a pool block";
    H_MEMORY_vFree(m->ucpMessage);
    H_MEMORY_vDumpMail(m);
  }
}

TEST_F(SudpVerb, BadArgumentsAreLoggedAndSkipped) {
  std::string file = s_board + "/small.bin";
  s_write(file, "abc");
  // Sparse files: their sizes without their room on the disk.
  std::string large = s_board + "/large.bin";
  // The comma operator creates the empty file first, because truncate needs an existing one. The
  // size is 1024 * 1024 + 1, one byte over the limit.
  ASSERT_EQ(truncate((s_write(large, ""), large.c_str()), 1048577), 0);
  std::string limit = s_board + "/limit.bin";
  ASSERT_EQ(truncate((s_write(limit, ""), limit.c_str()), 1048576), 0);
  const std::string lines[] = {
      "sudp",
      "sudp send",
      "sudp send 10.0.0.300 50880 " + file,
      "sudp send 10.0.0.1 0 " + file,
      "sudp send 10.0.0.1 65536 " + file,
      "sudp send 10.0.0.1 5x " + file,
      "sudp send 10.0.0.1 50880 " + file + " double",
      "sudp send 10.0.0.1 50880 " + s_board + "/none.bin",
      "sudp send 10.0.0.1 50880 " + large,
      "sudp tap 10.0.0.1 50880",
      "sudp tap 239.0.2.1",
      "sudp tap 239.0.2.1 70000",
      "sudp untap 239.0.2.1x 50880",
      "sudp peek 239.0.2.1 50880",
  };
  for (const std::string& line : lines) {
    // A fresh capture for each line makes the count of one belong to that line alone.
    LogCapture log;
    EXPECT_FALSE(HOSTCTL_bExecuteLine(line.c_str())) << line;
    EXPECT_EQ(log.count("host control: sudp"), 1u) << line;
    EXPECT_EQ(L_MBOX_Receive(M_SUDPOUT), nullptr) << line;
    EXPECT_EQ(L_MBOX_Receive(M_SUDPIN), nullptr) << line;
  }
  // The largest file is taken.
  EXPECT_TRUE(HOSTCTL_bExecuteLine(("sudp send 10.0.0.1 50880 " + limit).c_str()));
  auto* m = static_cast<MSG_SUDP_OUT_SEND*>(L_MBOX_Receive(M_SUDPOUT));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->u32MessageLength, 1048576u);
  H_MEMORY_vFree(m->ucpMessage);
  H_MEMORY_vDumpMail(m);
}

// Tap and untap requests; a tapped slot's messages written to the board folder; the slot in
// the dump.
TEST_F(SudpVerb, TapWritesWhatArrives) {
  struct Case {
    const char* verb;
    unsigned doRegister;
  } cases[] = {{"tap", 1}, {"untap", 0}};
  for (const Case& k : cases) {
    ASSERT_TRUE(HOSTCTL_bExecuteLine((std::string("sudp ") + k.verb + " 239.0.2.1 50880").c_str()));
    auto* r = static_cast<MSG_SUDP_IN_REGISTER*>(L_MBOX_Receive(M_SUDPIN));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->header.Cmd, CMD_ID_SUDP_IN_REGISTER);
    EXPECT_EQ(r->doRegister, k.doRegister);
    EXPECT_EQ(r->port, 50880u);
    EXPECT_EQ(r->mailBox, static_cast<unsigned>(M_GMSG_TEST));
    EXPECT_EQ(r->isRaw, 1u);
    EXPECT_EQ(r->isMultiPacket, 1u);
    EXPECT_EQ(r->uiSourceType, 9u);
    EXPECT_STREQ(r->mcastAddress, "239.0.2.1");
    H_MEMORY_vDumpMail(r);
  }
  // A tap served by the receive task's handler; a message of the slot reaches the files.
  int probe = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  // The port in the address is still zero, so the kernel picks a free one; getsockname reads it
  // back, and closing the probe releases it for the tap.
  bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(probe, reinterpret_cast<sockaddr*>(&a), &n);
  close(probe);
  const unsigned port = ntohs(a.sin_port);
  ASSERT_TRUE(HOSTCTL_bExecuteLine(("sudp tap 239.0.2.1 " + std::to_string(port)).c_str()));
  T_SUDP_IN_vHandleRequest(static_cast<GENERIC_MESSAGE*>(L_MBOX_Receive(M_SUDPIN)));
  EXPECT_NE(NET_CTL_sDumpText().find("slot " + std::to_string(port) + " 239.0.2.1 9 1 54\n"), std::string::npos)
      << NET_CTL_sDumpText();
  for (U32 length : {700u, 5u}) {
    U8 packet[1040] = {};
    // The length goes low byte first: 700 is 0x02BC, giving 0xBC then 0x02.
    const U8 header[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, static_cast<U8>(length), static_cast<U8>(length >> 8),
                           0, 0};
    std::memcpy(packet, header, 16);
    // All 1024 bytes are filled whatever the length says, so a file longer than the stated length
    // would be noticed. Starting the pattern at the length keeps the two messages distinct.
    for (U32 i = 0; i < 1024; i++) packet[16 + i] = static_cast<U8>(i + length);
    T_SUDP_IN_vHandleDatagram(0, packet, 1040);
  }
  const std::string base = s_board + "/host/sudp/" + std::to_string(port);
  // Writing finishes at some later moment, so the test waits for the second message's log line and
  // counts on both files being complete by then.
  ASSERT_TRUE(TEST_WaitFor([&] { return s_read(s_board + "/host/sudp.log").find(" 5 2\n") != std::string::npos; },
                           20000))
      << s_read(s_board + "/host/sudp.log");
  for (U32 length : {700u, 5u}) {
    std::string expected;
    for (U32 i = 0; i < length; i++) expected += static_cast<char>(i + length);
    // The number in the file name is the message's place in order of arrival, the same number that
    // ends its log line.
    EXPECT_EQ(s_read(base + (length == 700 ? "-1.bin" : "-2.bin")), expected);
  }
  std::string log = s_read(s_board + "/host/sudp.log");
  EXPECT_NE(log.find(" " + std::to_string(port) + " 239.0.2.1 700 1\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" " + std::to_string(port) + " 239.0.2.1 5 2\n"), std::string::npos) << log;
}

}  // namespace
