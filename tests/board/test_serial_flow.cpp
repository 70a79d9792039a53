// A fast peer on the host's serial ports: a burst written at once into the peer's end of the
// external port reaches the channel's owner whole and in order through the running UART task,
// however slowly the owner takes it. What the owner's receive queue cannot take yet waits in
// the driver's ring and in the pseudo-terminal, and the peer's blocking write waits with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "board/devices/dd_uart.h"
#include "board/host/serial_pty.h"
#include "board/devices/u_uart.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_queue.h"
#include "instruments/serial/t_uart.h"
#include "support/service_fixture.h"

namespace {

constexpr U8 kPort = 2;                 // "/dev/ttyO3", the peer at host/ttyO3
constexpr S32 kQueueDepth = 256;        // Q_RECEIVE_UART2: 256 elements of 2 bytes
constexpr U32 kRingHeld = 255;          // the driver's 256-place ring holds 255 bytes
constexpr U32 kRingHalf = 128;
constexpr int kDeadlineMs = 20000;

class SerialFlow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    L_MBOX_DefineSema(M_COM1A, SEMA_MBOX_COM1A);  // as the process entry binds the task's mailbox
    SERIAL_PTY_vStart();
    ASSERT_EQ(TEST_StartTask(TASK_UARTTASK, T_UART_vMain), 0);
    ASSERT_TRUE(TEST_WaitFor("the UART task's start period", [] { return T_UART_bInitPeriod() == FALSE; },
                             kDeadlineMs));
    // PC Connect's task takes the external port, as "#" at a line start would give it.
    ASSERT_EQ(TEST_StartTask(TASK_PCCTASK, [] { U_UART_bAllocateChannel(kPort); }), 0);
    ASSERT_TRUE(TEST_WaitFor("the channel owned", [] { return T_UART_bChannelIsOwned(kPort) != FALSE; },
                             kDeadlineMs));
  }
};

int s_iOpenPeer(void) {
  const int fd = open(SERIAL_PTY_pcPeerLink(kPort), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fd;
  struct termios tio;
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  tcsetattr(fd, TCSANOW, &tio);
  return fd;
}

// Bytes without a short period, so that a lost run of any length shows.
std::vector<U8> s_burst(size_t size, U32 seed) {
  std::vector<U8> bytes(size);
  for (U8& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<U8>(seed >> 16);
  }
  return bytes;
}

TEST_F(SerialFlow, ABurstReachesASlowOwnerWholeAndInOrder) {
  EXPECT_EQ(QueueParams[Q_RECEIVE_UART2 - 1].QParamDepth, static_cast<U32>(kQueueDepth));
  const int peer = s_iOpenPeer();
  ASSERT_GE(peer, 0) << SERIAL_PTY_pcPeerLink(kPort);
  struct Case {
    size_t size;  // written by the peer in one write
    size_t take;  // elements the owner takes each time it finds its queue full
  };
  const Case cases[] = {{12288, 37}, {1500, 1}, {5000, 256}};
  U32 seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, taken " << c.take << " at a time");
    const std::vector<U8> sent = s_burst(c.size, seed++);
    std::atomic<ssize_t> written{-2};  // -2: the write has not returned
    std::thread writer([&] { written = write(peer, sent.data(), sent.size()); });
    std::vector<U8> got;
    bool bFirst = true;
    bool bOk = true;
    while (bOk && got.size() < sent.size()) {
      // The owner is slow: it waits until its queue is full (or holds the rest of the burst).
      const S32 expected = static_cast<S32>(std::min<size_t>(kQueueDepth, sent.size() - got.size()));
      bOk = TEST_WaitFor("the receive queue filled", [&] { return L_QUEUE_Inquire(Q_RECEIVE_UART2) >= expected; },
                         kDeadlineMs);
      EXPECT_TRUE(bOk) << got.size() << " of " << sent.size() << " received, " << L_QUEUE_Inquire(Q_RECEIVE_UART2)
                       << " queued";
      if (bOk && bFirst && sent.size() > static_cast<size_t>(kQueueDepth) + kRingHeld) {
        // A full queue holds the next bytes back in the driver instead of dropping them: the
        // ring fills up, and its reader sleeps until the ring is half empty again.
        EXPECT_TRUE(TEST_WaitFor("the ring filled", [] { return DD_UART_u32RxCount(kPort) >= kRingHalf; },
                                 kDeadlineMs));
        EXPECT_EQ(L_QUEUE_Inquire(Q_RECEIVE_UART2), kQueueDepth);
      }
      bFirst = false;
      for (size_t i = 0; bOk && i < c.take && got.size() < sent.size(); i++) {
        U16 element = 0xFFFF;
        bOk = L_QUEUE_Get(Q_RECEIVE_UART2, &element) == lsSUCCESS && element == sent[got.size()];
        EXPECT_TRUE(bOk) << "byte " << got.size() << ": element " << element;
        got.push_back(static_cast<U8>(element));
      }
    }
    // After a failure the rest is taken as it comes, so that the peer's write returns.
    U16 element = 0;
    EXPECT_TRUE(TEST_WaitFor("the peer's write returned", [&] {
      while (L_QUEUE_Get(Q_RECEIVE_UART2, &element) == lsSUCCESS) {
      }
      return written.load() != -2;
    }, kDeadlineMs));
    writer.join();
    EXPECT_EQ(written, static_cast<ssize_t>(sent.size()));
    EXPECT_EQ(got, sent);
    EXPECT_EQ(L_QUEUE_Inquire(Q_RECEIVE_UART2), 0);
    EXPECT_EQ(DD_UART_u32RxCount(kPort), 0u);
  }
  close(peer);
}

}  // namespace
