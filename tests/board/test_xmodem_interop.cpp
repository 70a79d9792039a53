// The unit's XMODEM-1K against another implementation: Debian's lrzsz ("sx -k" sends to the
// unit, "rx -c" receives from it), over the unit's serial port on its pseudo-terminal pair,
// with the UART task's stand-in moving the channel's queues to and from the port.
//
// Padding: the unit's receiver hands over whole blocks, so what it receives is the file
// followed by the SUB (0x1A) bytes that fill the peer's last block; the unit's sender pads its
// last block to 1024 bytes with SUB, and rx (binary) keeps that padding in the file it writes.
//
// The peer does not sit on the bridge's peer link: lrzsz flushes its terminal when it ends, and
// on a pty that throws away its own last byte (rx's final ACK) unless it was read already, which
// a real line never does. So the test takes the master of the unit's pair and relays it to a
// socket pair that is the peer's standard input and output; the relay can also drop bytes in
// the middle of a block, or go dead mid-block.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "board/devices/dd_uart.h"
#include "board/devices/h_uart.h"
#include "board/host/serial_pty.h"
#include "board/util/u_xmodem.h"
#include "core/gen/service_tables.h"
#include "core/service/l_queue.h"
#include "support/service_fixture.h"
#include "support/uart_task_double.h"
#include "support/xmodem_line.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr U8 kPort = 1;
constexpr U8 SUB = 0x1A, NAK = 0x15, CAN = 0x18;
// A transfer's own time-outs are at most 120 s (the start); a whole run stays well inside.
constexpr int kPeerEndMs = 60000;

fs::path s_work(const std::string& name) {
  fs::path dir = fs::path(getenv("TOLVIN_BOARD")) / "xmodem-interop" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string s_read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void s_vWrite(const fs::path& path, const std::vector<U8>& data) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                              static_cast<std::streamsize>(data.size()));
}

// An lrzsz program on a line descriptor (its standard input and output), in dir, with its
// messages in dir/peer.log.
class Peer {
 public:
  Peer(const std::vector<std::string>& args, int lineFd, const fs::path& dir) : log_(dir / "peer.log") {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_adddup2(&actions, lineFd, 0);
    posix_spawn_file_actions_adddup2(&actions, lineFd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The service layer blocks the signals for its signal thread: the peer starts with none
    // blocked and every disposition at its default, so it can be ended as on a terminal.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Peer() {
    if (pid_ > 0 && !bEnded_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return pid_ > 0; }
  void Signal(int sig) { kill(pid_, sig); }
  // Waits for the program to end; its exit status, -1 when it did not end in time or was
  // ended by a signal.
  int Wait(int timeoutMs = kPeerEndMs) {
    if (!bEnded_ && !TEST_WaitFor([this] { return waitpid(pid_, &status_, WNOHANG) == pid_; }, timeoutMs)) return -1;
    bEnded_ = true;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  std::string Log() const { return s_read(log_); }

 private:
  fs::path log_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool bEnded_ = false;
};

enum Direction { UNIT_TO_PEER = 0, PEER_TO_UNIT = 1 };

// Takes the master of the unit's pair from the bridge and gives the peer a socket; in one
// direction the bytes at stream offsets [dropFrom, dropFrom + dropCount) are lost, and
// after cutAfter bytes nothing more passes.
class Relay {
 public:
  Relay(Direction lossy = UNIT_TO_PEER, size_t dropFrom = 0, size_t dropCount = 0, size_t cutAfter = SIZE_MAX)
      : lossy_(lossy), dropFrom_(dropFrom), dropCount_(dropCount), cutAfter_(cutAfter) {
    unit_ = SERIAL_PTY_iTakeUnitMaster(kPort);
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
    master_ = pair[0];
    peer_ = pair[1];
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (unit_ >= 0 && peer_ >= 0) thread_ = std::thread([this] { Run(); });
  }
  ~Relay() {
    bStop_.store(true);
    if (thread_.joinable()) thread_.join();
    if (peer_ >= 0) close(peer_);
    if (master_ >= 0) close(master_);
    SERIAL_PTY_vReleaseUnitMaster(kPort);
  }
  bool Ready() const { return thread_.joinable(); }
  int PeerFd() const { return peer_; }
  // The control bytes each way (every byte the peer sent to a sender), for failure messages.
  std::string Trace() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out = "peer to unit:";
    const std::vector<U8>& back = seen_[PEER_TO_UNIT];
    if (back.size() > 48) out += " ...";
    for (size_t i = back.size() > 48 ? back.size() - 48 : 0; i < back.size(); i++) out += " " + std::to_string(back[i]);
    out += "; unit to peer, " + std::to_string(seen_[UNIT_TO_PEER].size()) + " bytes, last:";
    const size_t n = seen_[UNIT_TO_PEER].size();
    for (size_t i = n > 8 ? n - 8 : 0; i < n; i++) out += " " + std::to_string(seen_[UNIT_TO_PEER][i]);
    return out;
  }
  size_t Dropped() {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
  }
  size_t Count(Direction direction, U8 byte) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (U8 b : seen_[direction]) n += b == byte ? 1 : 0;
    return n;
  }

 private:
  static void WriteAll(int fd, const U8* data, size_t count) {
    while (count > 0) {
      ssize_t n = write(fd, data, count);
      if (n > 0) {
        data += n;
        count -= static_cast<size_t>(n);
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return;
      } else {
        struct pollfd p = {fd, POLLOUT, 0};
        poll(&p, 1, 100);
      }
    }
  }
  void Run() {
    const int from[2] = {unit_, master_};
    const int to[2] = {master_, unit_};
    while (!bStop_.load()) {
      struct pollfd fds[2] = {{from[0], POLLIN, 0}, {from[1], POLLIN, 0}};
      if (poll(fds, 2, 20) <= 0) continue;
      for (int d = 0; d < 2; d++) {
        if ((fds[d].revents & POLLIN) == 0) continue;
        U8 buffer[4096];
        ssize_t n = read(from[d], buffer, sizeof buffer);
        if (n <= 0) continue;
        std::vector<U8> pass;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          for (ssize_t i = 0; i < n; i++) {
            const size_t offset = offset_[d]++;
            if (d == lossy_ && (offset >= cutAfter_ || (offset >= dropFrom_ && offset < dropFrom_ + dropCount_))) {
              dropped_++;
              continue;
            }
            seen_[d].push_back(buffer[i]);
            pass.push_back(buffer[i]);
          }
        }
        WriteAll(to[d], pass.data(), pass.size());
      }
    }
  }

  Direction lossy_;
  size_t dropFrom_, dropCount_, cutAfter_;
  int unit_ = -1, master_ = -1, peer_ = -1;
  std::atomic<bool> bStop_{false};
  std::thread thread_;
  std::mutex mutex_;
  size_t offset_[2] = {0, 0};
  size_t dropped_ = 0;
  std::vector<U8> seen_[2];
};

class XmodemInteropTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    SERIAL_PTY_vStart();
  }
  void SetUp() override {
    for (const char* program : {"/usr/bin/sx", "/usr/bin/rx"}) {
      ASSERT_EQ(access(program, X_OK), 0) << program << " is missing: scripts/install-deps installs lrzsz";
    }
    H_UART_u32Setup(kPort, 115200, FALSE);
    H_UART_vSetMode(kPort, UART_FULL_DUPLEX);
    ResetChannel();
  }
  // Forgets what an ended peer left on the line: the unit's pty input, the ring and both queues.
  void ResetChannel() {
    uart_.Stop();
    tcflush(uart_info[kPort].dev_handle.load(), TCIOFLUSH);
    while (DD_UART_bRxCharAvail(kPort)) DD_UART_u8Getch(kPort);
    for (QUEUE q = Q_TRANSMIT_UART0; q <= Q_RECEIVE_UART2; q++) L_QUEUE_Purge(q);
    uart_.Start(kPort);
  }
  void TearDown() override {
    uart_.Stop();
    DD_UART_vKill(kPort);
    SERIAL_PTY_vReleaseUnitMaster(kPort);
  }

  UartTaskDouble uart_;
};

// What the unit received from sx: the file, then SUB up to the end of the peer's last block.
void s_vExpectFileThenPadding(const std::vector<U8>& data, const std::vector<U8>& received, S32 count) {
  ASSERT_GE(count, static_cast<S32>(data.size()));
  EXPECT_EQ(count % 128, 0) << "whole blocks of 128 or 1024 bytes";
  EXPECT_LT(static_cast<size_t>(count), data.size() + 1024) << "at most one block of padding";
  EXPECT_TRUE(std::equal(data.begin(), data.end(), received.begin())) << "the file's bytes";
  for (S32 i = static_cast<S32>(data.size()); i < count; i++) ASSERT_EQ(received[i], SUB) << "padding at " << i;
}

// The file rx wrote: the unit's bytes, then SUB up to a multiple of 1024.
void s_vExpectRxFile(const std::vector<U8>& data, const std::string& written) {
  const size_t blocks = (data.size() + 1023) / 1024;
  ASSERT_EQ(written.size(), blocks * 1024);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), reinterpret_cast<const U8*>(written.data())));
  for (size_t i = data.size(); i < written.size(); i++) ASSERT_EQ(static_cast<U8>(written[i]), SUB) << i;
}

const size_t kSizes[] = {1, 127, 128, 1023, 1024, 1025, 100000};

TEST_F(XmodemInteropTest, TheUnitReceivesWhatSxSends) {
  for (size_t size : kSizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    ResetChannel();
    const fs::path dir = s_work("from-sx-" + std::to_string(size));
    const std::vector<U8> data = TEST_XMODEM_Pattern(size, static_cast<U32>(size));
    s_vWrite(dir / "in.bin", data);
    Relay relay;
    ASSERT_TRUE(relay.Ready());
    Peer sx({"sx", "-k", "-b", "in.bin"}, relay.PeerFd(), dir);
    ASSERT_TRUE(sx.Started());
    std::vector<U8> buffer(size + 2048);
    S32 count = static_cast<S32>(buffer.size());
    EXPECT_TRUE(U_XMODEM_bReceive(kPort, buffer.data(), &count, nullptr, nullptr)) << sx.Log() << relay.Trace();
    EXPECT_EQ(sx.Wait(), 0) << sx.Log() << relay.Trace();
    s_vExpectFileThenPadding(data, buffer, count);
  }
}

TEST_F(XmodemInteropTest, RxReceivesWhatTheUnitSends) {
  for (size_t size : kSizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    ResetChannel();
    const fs::path dir = s_work("to-rx-" + std::to_string(size));
    std::vector<U8> data = TEST_XMODEM_Pattern(size, static_cast<U32>(size) + 7);
    Relay relay;
    ASSERT_TRUE(relay.Ready());
    Peer rx({"rx", "-c", "-b", "out.bin"}, relay.PeerFd(), dir);
    ASSERT_TRUE(rx.Started());
    EXPECT_TRUE(U_XMODEM_bTransmit(kPort, data.data(), static_cast<S32>(size), nullptr, nullptr))
        << rx.Log() << relay.Trace();
    EXPECT_EQ(rx.Wait(), 0) << rx.Log() << relay.Trace();
    s_vExpectRxFile(data, s_read(dir / "out.bin"));
  }
}

// Three bytes of a block lost in the middle of the second block: the receiving side NAKs, the
// block comes again and the transfer completes, both ways.
TEST_F(XmodemInteropTest, ThreeBytesLostInABlockAreRecoveredThroughNak) {
  constexpr size_t kSize = 5000;
  constexpr size_t kDropAt = 1029 + 500;  // block 2's data, in the sender's stream
  {
    SCOPED_TRACE("sx to the unit");
    const fs::path dir = s_work("lossy-from-sx");
    const std::vector<U8> data = TEST_XMODEM_Pattern(kSize, 11);
    s_vWrite(dir / "in.bin", data);
    Relay relay(PEER_TO_UNIT, kDropAt, 3);
    ASSERT_TRUE(relay.Ready());
    Peer sx({"sx", "-k", "-b", "in.bin"}, relay.PeerFd(), dir);
    ASSERT_TRUE(sx.Started());
    std::vector<U8> buffer(kSize + 2048);
    S32 count = static_cast<S32>(buffer.size());
    EXPECT_TRUE(U_XMODEM_bReceive(kPort, buffer.data(), &count, nullptr, nullptr)) << sx.Log() << relay.Trace();
    EXPECT_EQ(sx.Wait(), 0) << sx.Log() << relay.Trace();
    EXPECT_EQ(relay.Dropped(), 3u);
    EXPECT_GE(relay.Count(UNIT_TO_PEER, NAK), 1u) << "the broken block was answered NAK";
    s_vExpectFileThenPadding(data, buffer, count);
  }
  ResetChannel();
  {
    SCOPED_TRACE("the unit to rx");
    const fs::path dir = s_work("lossy-to-rx");
    std::vector<U8> data = TEST_XMODEM_Pattern(kSize, 12);
    Relay relay(UNIT_TO_PEER, kDropAt, 3);
    ASSERT_TRUE(relay.Ready());
    Peer rx({"rx", "-c", "-b", "out.bin"}, relay.PeerFd(), dir);
    ASSERT_TRUE(rx.Started());
    EXPECT_TRUE(U_XMODEM_bTransmit(kPort, data.data(), static_cast<S32>(kSize), nullptr, nullptr))
        << rx.Log() << relay.Trace();
    EXPECT_EQ(rx.Wait(), 0) << rx.Log() << relay.Trace();
    EXPECT_EQ(relay.Dropped(), 3u);
    EXPECT_GE(relay.Count(PEER_TO_UNIT, NAK), 1u) << "rx answered the broken block NAK";
    s_vExpectRxFile(data, s_read(dir / "out.bin"));
  }
}

// What a receive with a block callback saw.
struct Blocks {
  Peer* peer = nullptr;
  int killAtBlock = 0;  // the peer is ended (SIGTERM) while it waits for this block's ACK
  int blocks = 0;
  int ends = 0;
};
void s_vTakeBlock(U32 count, U8* buffer, void* param) {
  auto* b = static_cast<Blocks*>(param);
  if (count == 0 && buffer == nullptr) {
    b->ends++;
    return;
  }
  if (++b->blocks == b->killAtBlock) b->peer->Signal(SIGTERM);
}

// A peer that cancels (a row of CANs): sx when it is ended, rx when it cannot write its file.
// The unit's side gives up with FALSE at once, and the channel is free for the next transfer.
TEST_F(XmodemInteropTest, APeerThatCancelsEndsTheTransferWithFailure) {
  const std::vector<U8> data = TEST_XMODEM_Pattern(100000, 21);
  {
    SCOPED_TRACE("sx cancels while the unit receives");
    const fs::path dir = s_work("cancel-from-sx");
    s_vWrite(dir / "in.bin", data);
    Relay relay;
    ASSERT_TRUE(relay.Ready());
    Peer sx({"sx", "-k", "-b", "in.bin"}, relay.PeerFd(), dir);
    ASSERT_TRUE(sx.Started());
    Blocks blocks;
    blocks.peer = &sx;
    blocks.killAtBlock = 3;
    std::vector<U8> buffer(1024);
    S32 count = static_cast<S32>(buffer.size());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(U_XMODEM_bReceive(kPort, buffer.data(), &count, s_vTakeBlock, &blocks));
    // Two CANs at a header end it at once; the slowest other end is 1 s per byte and 5 s
    // between blocks.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_GE(relay.Count(PEER_TO_UNIT, CAN), 2u) << "sx cancelled";
    EXPECT_EQ(blocks.blocks, 3) << "no block after the cancel was taken";
    EXPECT_EQ(blocks.ends, 1) << "the end call, whatever the outcome";
    EXPECT_EQ(count, 1024) << "the length of the last block delivered";
    sx.Wait();
  }
  ResetChannel();
  {
    SCOPED_TRACE("rx cancels while the unit sends");
    const fs::path dir = s_work("cancel-to-rx");
    Relay relay;
    ASSERT_TRUE(relay.Ready());
    // rx may write 3 KiB: the write that goes past it fails, and rx cancels.
    Peer rx({"sh", "-c", "trap '' XFSZ; ulimit -f 6; exec rx -c -b out.bin"}, relay.PeerFd(), dir);
    ASSERT_TRUE(rx.Started());
    struct Source {
      const std::vector<U8>* data;
      size_t at;
    } source{&data, 0};
    auto next = [](U8* buffer, void* param) -> U32 {
      auto* s = static_cast<Source*>(param);
      const size_t n = std::min<size_t>(1024, s->data->size() - s->at);
      std::copy_n(s->data->begin() + static_cast<long>(s->at), n, buffer);
      s->at += n;
      return static_cast<U32>(n);
    };
    std::vector<U8> buffer(1024);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(U_XMODEM_bTransmit(kPort, buffer.data(), 0, next, &source));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_GE(relay.Count(PEER_TO_UNIT, CAN), 2u) << "rx cancelled";
    EXPECT_LT(source.at, data.size()) << "the sender stopped at the cancel";
    EXPECT_NE(rx.Wait(), 0) << rx.Log() << relay.Trace();
  }
  ResetChannel();
  // The transfer lock and the channel were given back: a small transfer goes through.
  const fs::path dir = s_work("after-cancel");
  const std::vector<U8> small = TEST_XMODEM_Pattern(300, 22);
  s_vWrite(dir / "in.bin", small);
  Relay relay;
  ASSERT_TRUE(relay.Ready());
  Peer sx({"sx", "-k", "-b", "in.bin"}, relay.PeerFd(), dir);
  std::vector<U8> buffer(2048);
  S32 count = static_cast<S32>(buffer.size());
  EXPECT_TRUE(U_XMODEM_bReceive(kPort, buffer.data(), &count, nullptr, nullptr)) << sx.Log() << relay.Trace();
  EXPECT_EQ(sx.Wait(), 0) << sx.Log() << relay.Trace();
  s_vExpectFileThenPadding(small, buffer, count);
}

// A sender whose line goes dead in the middle of a block: the unit NAKs after 1 s of silence
// and gives up when no header follows within 5 s, with what it had taken before the block.
TEST_F(XmodemInteropTest, ALineThatDiesMidBlockEndsTheReceiveWithinItsTimeOuts) {
  const fs::path dir = s_work("dead-line");
  const std::vector<U8> data = TEST_XMODEM_Pattern(5000, 31);
  s_vWrite(dir / "in.bin", data);
  Relay relay(PEER_TO_UNIT, 0, 0, 1029 + 600);
  ASSERT_TRUE(relay.Ready());
  Peer sx({"sx", "-k", "-b", "in.bin"}, relay.PeerFd(), dir);
  ASSERT_TRUE(sx.Started());
  std::vector<U8> buffer(8192);
  S32 count = static_cast<S32>(buffer.size());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(U_XMODEM_bReceive(kPort, buffer.data(), &count, nullptr, nullptr));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
  EXPECT_GE(relay.Count(UNIT_TO_PEER, NAK), 1u);
  EXPECT_EQ(count, 1024) << "only the first block was complete";
  sx.Signal(SIGKILL);
  sx.Wait();
}

}  // namespace
