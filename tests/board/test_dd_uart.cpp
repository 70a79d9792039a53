// The serial driver, abstraction and channel client on the host's pseudo-terminal ports: a
// peer attaches where gpsd would ($TOLVIN_BOARD/host/ttyO4) or holds the unit pair's master
// through the test API.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "board/devices/dd_uart.h"
#include "board/devices/h_uart.h"
#include "board/host/serial_pty.h"
#include "board/devices/u_uart.h"
#include "instruments/serial/t_uart.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/uart_task_double.h"

namespace {

// The service layer and the pseudo-terminals start once for the suite; each test opens the ports
// it needs, and TearDown closes all three so that none stays open for the next.
class SerialTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    SERIAL_PTY_vStart();
  }
  void TearDown() override {
    // A port is closed before its master goes back to the host's bridge, which stays off the pair
    // while a test holds the master.
    for (U8 port = 0; port < 3; port++) {
      DD_UART_vKill(port);
      SERIAL_PTY_vReleaseUnitMaster(port);
    }
  }
};

// Opens the peer's end of a port in raw mode.
int s_iOpenPeer(U8 port) {
  int fd = open(SERIAL_PTY_pcPeerLink(port), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fd;
  struct termios tio;
  tcgetattr(fd, &tio);
  // Without raw mode the line discipline would echo input, translate line ends and hold a lone
  // byte such as 'b' back until a newline came.
  cfmakeraw(&tio);
  tcsetattr(fd, TCSANOW, &tio);
  return fd;
}

// Everything readable on fd within waitMs of quiet.
std::string s_drain(int fd, int waitMs = 200) {
  std::string got;
  for (;;) {
    struct pollfd p = {fd, POLLIN, 0};
    // The time-out starts again after each read, so waitMs bounds the silence and not the whole
    // drain. A failed poll also ends it, with what has been read so far.
    if (poll(&p, 1, waitMs) <= 0) return got;
    char buffer[512];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return got;
    got.append(buffer, static_cast<size_t>(n));
  }
}

bool s_bWaitFor(const std::function<bool()>& condition) { return TEST_WaitFor(condition, 5000); }

// Takes count bytes out of the port's ring, waiting for each.
std::string s_takeFromRing(U8 port, size_t count) {
  std::string got;
  while (got.size() < count) {
    // A byte that never comes ends the loop after the 5 s wait, and the shorter string then fails
    // the caller's comparison. Asking first also matters because DD_UART_u8Getch answers 255 on an
    // empty ring, the same as a real byte 255.
    if (!s_bWaitFor([&] { return DD_UART_bRxCharAvail(port) != FALSE; })) break;
    got += static_cast<char>(DD_UART_u8Getch(port));
  }
  return got;
}

TEST_F(SerialTest, ThePortsOpenOnPseudoTerminalsWithPeerLinks) {
  const char* const names[] = {"ttyO4", "ttyO1", "ttyO3"};
  for (U8 port = 0; port < 3; port++) {
    H_UART_u32Setup(port, 4800, FALSE);
    int fd = uart_info[port].dev_handle.load();
    ASSERT_NE(fd, -1) << int(port);
    EXPECT_TRUE(isatty(fd)) << int(port);
    EXPECT_EQ(std::string(ttyname(fd)).rfind("/dev/pts/", 0), 0u) << int(port);
    std::string link = SERIAL_PTY_pcPeerLink(port);
    EXPECT_EQ(link, std::string(getenv("TOLVIN_BOARD")) + "/host/" + names[port]);
    // readlink writes no terminator; the zeroed array and the spared last byte supply it.
    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0) << link;
    EXPECT_EQ(std::string(target).rfind("/dev/pts/", 0), 0u);
  }
}

TEST_F(SerialTest, APeersBytesReachTheRingOnlyWhileReceiveIsOn) {
  H_UART_u32Setup(0, 4800, FALSE);
  int peer = s_iOpenPeer(0);
  ASSERT_GE(peer, 0);
  ASSERT_EQ(write(peer, "$GPRMC", 6), 6);
  EXPECT_EQ(s_takeFromRing(0, 6), "$GPRMC");

  H_UART_vSetMode(0, UART_OFF);
  // The count is noted before the write. Its rise by 4 shows that the bytes were read and thrown
  // away, so the empty ring afterwards cannot just mean that they have yet to arrive.
  U32 dropped = SERIAL_PTY_u32DroppedWhileReceiveOff(0);
  ASSERT_EQ(write(peer, "lost", 4), 4);
  EXPECT_TRUE(s_bWaitFor([&] { return SERIAL_PTY_u32DroppedWhileReceiveOff(0) == dropped + 4; }));
  EXPECT_FALSE(DD_UART_bRxCharAvail(0));

  H_UART_vSetMode(0, UART_HALF_DUPLEX_RECEIVE);
  ASSERT_EQ(write(peer, "kept", 4), 4);
  EXPECT_EQ(s_takeFromRing(0, 4), "kept");
  close(peer);
}

TEST_F(SerialTest, AfterSetUpThePortReceivesButSendsOnlyWhenTransmitIsOn) {
  H_UART_u32Setup(1, 38400, FALSE);
  int peer = s_iOpenPeer(1);
  ASSERT_GE(peer, 0);
  H_UART_vPutChar(1, 'a');
  EXPECT_EQ(s_drain(peer), "");
  struct Mode {
    UART_MODE mode;
    bool bSends;
  };
  // Sending and silent modes alternate, so each row has to change what the row before it left, and
  // no row can pass on a leftover state.
  const Mode modes[] = {{UART_HALF_DUPLEX_TRANSMIT, true}, {UART_OFF, false}, {UART_FULL_DUPLEX, true},
                        {UART_HALF_DUPLEX_RECEIVE, false}};
  for (const Mode& m : modes) {
    H_UART_vSetMode(1, m.mode);
    H_UART_vPutChar(1, 'b');
    EXPECT_EQ(s_drain(peer), m.bSends ? "b" : "") << m.mode;
  }
  // Any other mode changes nothing: transmit stays off.
  H_UART_vSetMode(1, static_cast<UART_MODE>(9));
  H_UART_vPutChar(1, 'c');
  EXPECT_EQ(s_drain(peer), "");
  close(peer);
}

TEST_F(SerialTest, SetUpReturnsTheCharacterTimeAndKeepsUnsupportedRates) {
  struct Case {
    U32 baud;
    U32 microseconds;
    U32 rateAfter;
  };
  // A character is 10 bits, so its time is 10,000,000 / baud in whole microseconds: 4800 gives
  // 2083 and 115200 gives 86. The rows run in order on one port: after 38400, baud 0 returns 0 and
  // leaves 38400 set; 14400 returns 694 though the driver does not support it, and the rate stays
  // at 115200.
  const Case cases[] = {{4800, 2083, 4800}, {38400, 260, 38400}, {0, 0, 38400}, {115200, 86, 115200},
                        {14400, 694, 115200}};
  for (const Case& c : cases) {
    EXPECT_EQ(H_UART_u32Setup(2, c.baud, TRUE), c.microseconds) << c.baud;
    EXPECT_EQ(DD_UART_u32GetBaudRate(2), c.rateAfter) << c.baud;
  }
  for (const XLAT_BAUD& row : xbtable) {
    DD_UART_vChangeBaudRate(2, row.baudrate);
    EXPECT_EQ(DD_UART_u32GetBaudRate(2), row.baudrate);
  }
  DD_UART_vChangeBaudRate(2, 9600);
  DD_UART_vChangeBaudRate(2, 14400);
  EXPECT_EQ(DD_UART_u32GetBaudRate(2), 9600u);
  EXPECT_EQ(H_UART_u32SetBaudRate(2, 0), 0u);
  EXPECT_EQ(DD_UART_u32GetBaudRate(2), 9600u);
  EXPECT_EQ(H_UART_u32SetBaudRate(2, 19200), 520u);
  EXPECT_EQ(DD_UART_u32GetBaudRate(2), 19200u);
}

TEST_F(SerialTest, AFullRingStallsTheReaderAndLosesNothing) {
  H_UART_u32Setup(0, 4800, FALSE);
  // With the master taken, the host's bridge leaves the pair alone and the test writes straight to
  // the port's other end.
  int master = SERIAL_PTY_iTakeUnitMaster(0);
  ASSERT_GE(master, 0);
  std::string sent;
  // 300 bytes are more than the ring's 255. As 7 is odd, i * 7 + 1 passes through all 256 byte
  // values before repeating, so a lost or swapped byte shows in the comparison.
  for (int i = 0; i < 300; i++) sent += static_cast<char>(i * 7 + 1);
  ASSERT_EQ(write(master, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  ASSERT_TRUE(s_bWaitFor([] { return DD_UART_u32RxCount(0) == 255; }));
  // The reader sleeps until woken (it does not poll the ring); asleep, it has taken nothing more
  // and the rest stays in the pty.
  EXPECT_TRUE(s_bWaitFor([] { return uart_info[0].bWaitingForRoom.load(); }));
  EXPECT_EQ(DD_UART_u32RxCount(0), 255u);
  int waiting = 0;
  // FIONREAD counts the bytes still unread in the pty. The figure is steady only because the
  // reader has stopped: 300 - 255 leaves 45.
  ASSERT_EQ(ioctl(uart_info[0].dev_handle.load(), FIONREAD, &waiting), 0);
  EXPECT_EQ(waiting, 300 - 255) << "the bytes the ring cannot take wait in the pty";
  EXPECT_EQ(s_takeFromRing(0, 300), sent);
  EXPECT_FALSE(uart_info[0].bWaitingForRoom.load());
}

TEST_F(SerialTest, AnOwnedChannelsFullReceiveQueueHoldsTheBytesInTheRing) {
  H_UART_u32Setup(0, 4800, FALSE);
  const int master = SERIAL_PTY_iTakeUnitMaster(0);
  ASSERT_GE(master, 0);
  ASSERT_EQ(write(master, "ab", 2), 2);
  ASSERT_TRUE(s_bWaitFor([] { return DD_UART_u32RxCount(0) == 2; }));
  // Channel 0's receive queue holds 1050 elements: fill it.
  const U16 filler = 'z';
  L_QUEUE_Purge(Q_RECEIVE_UART0);
  for (int i = 0; i < 1050; i++) ASSERT_EQ(L_QUEUE_Put(Q_RECEIVE_UART0, &filler), lsSUCCESS) << i;
  ASSERT_EQ(L_QUEUE_Put(Q_RECEIVE_UART0, &filler), -lsQUEUE_FULL);
  EXPECT_TRUE(DD_UART_bRxCharAvail(0)) << "a free channel is never held back: its triggers must be seen";

  // Zeroed memory leaves the match character and the semaphore at 0, so this is a plain capture
  // and channel 0 gets an owner at once.
  auto* capture = static_cast<MSG_CAPTURE_CHANNEL*>(H_MEMORY_pvCalloc(1, sizeof(MSG_CAPTURE_CHANNEL)));
  capture->header.Cmd = CMD_ID_CAPTURE_CHANNEL;
  capture->header.msghdr.task = TASK_PCCTASK;
  capture->uart = 0;
  T_UART_vHandleMessage(capture);
  ASSERT_TRUE(T_UART_bChannelIsOwned(0));
  EXPECT_FALSE(DD_UART_bRxCharAvail(0)) << "the owner's queue is full: the bytes wait in the ring";
  EXPECT_EQ(DD_UART_u32RxCount(0), 2u);

  // The owner takes one element: the UART task is woken to move the next byte.
  L_SEMA_WaitTicks(SEMA_RECEIVE_RDY_UART0, 0);
  U16 element = 0;
  ASSERT_EQ(L_QUEUE_Get(Q_RECEIVE_UART0, &element), lsSUCCESS);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_RECEIVE_RDY_UART0, 0), lsSUCCESS);
  EXPECT_TRUE(DD_UART_bRxCharAvail(0));
  // Both bytes come out although only one queue element is free: reading the ring puts nothing in
  // the queue, so the room stays.
  EXPECT_EQ(s_takeFromRing(0, 2), "ab");
  T_UART_vReset();
}

TEST_F(SerialTest, AnEmptyRingAnswers255AndKeepsItsIndexes) {
  H_UART_u32Setup(0, 4800, FALSE);
  const U32 get = uart_info[0].getidx.load(), put = uart_info[0].putidx.load();
  EXPECT_FALSE(DD_UART_bRxCharAvail(0));
  EXPECT_EQ(DD_UART_u8Getch(0), 255);
  EXPECT_EQ(uart_info[0].getidx.load(), get);
  EXPECT_EQ(uart_info[0].putidx.load(), put);
}

TEST_F(SerialTest, PortThreeAndClosedPortsAnswerAsClosed) {
  DD_UART_vInit(3);
  DD_UART_vSendByte(3, 'x');
  DD_UART_vTxRxEnable(3, TRUE, TRUE);
  DD_UART_vChangeBaudRate(3, 4800);
  DD_UART_vKill(3);
  // A closed port reports its sending as complete, so code that waits for the last byte to leave
  // does not wait for ever.
  for (U8 port : {U8{3}, U8{1}}) {  // 1 is closed here
    EXPECT_EQ(DD_UART_u8Getch(port), 255) << int(port);
    EXPECT_FALSE(DD_UART_bRxCharAvail(port)) << int(port);
    EXPECT_EQ(DD_UART_u32FetchTxCount(port), 0u) << int(port);
    EXPECT_TRUE(DD_UART_bTxComplete(port)) << int(port);
    EXPECT_TRUE(DD_UART_bIsTxShifterEmpty(port)) << int(port);
    EXPECT_EQ(DD_UART_u32GetBaudRate(port), 0u) << int(port);
  }
  EXPECT_FALSE(U_UART_bAllocateChannel(3));
  EXPECT_FALSE(U_UART_bTransmitData(3, "x", 1));
}

TEST_F(SerialTest, TheOutputQueueQueryWorksOnAnOpenPort) {
  H_UART_u32Setup(0, 4800, FALSE);
  H_UART_vSetMode(0, UART_FULL_DUPLEX);
  int peer = s_iOpenPeer(0);
  H_UART_vPutChar(0, 'q');
  EXPECT_TRUE(s_bWaitFor([] { return DD_UART_bTxComplete(0) != FALSE; }));
  EXPECT_EQ(DD_UART_u32FetchTxCount(0), 0u);
  EXPECT_EQ(s_drain(peer), "q");
  close(peer);
}

TEST_F(SerialTest, AKillWakesTheReaderAndTheReusedNumberKeepsItsBytes) {
  H_UART_u32Setup(0, 4800, FALSE);
  const int fd = uart_info[0].dev_handle.load();
  // The reader must already be running, or the kill would have no sleeping reader to wake.
  ASSERT_TRUE(s_bWaitFor([] { return uart_info[0].bReaderRunning.load(); }));
  auto start = std::chrono::steady_clock::now();
  DD_UART_vKill(0);
  auto took = std::chrono::steady_clock::now() - start;
  // The reader polls without a time-out: only being woken ends it (a generous bound, so that a
  // loaded machine does not fail it; a reader not woken would never end).
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(uart_info[0].dev_handle.load(), -1);
  // Checked without waiting: DD_UART_vKill returns only after the reader has ended.
  EXPECT_FALSE(uart_info[0].bReaderRunning.load());

  // Another file now gets the same number: none of its bytes go to the old reader.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // dup2 gives the pipe's read end the port's old number, so a reader still using that number
  // would take the bytes meant for s_drain.
  ASSERT_EQ(dup2(pipeFds[0], fd), fd);
  const std::string text(100, 'p');
  // The old reader has ended (checked above), so every byte written is still there to read.
  ASSERT_EQ(write(pipeFds[1], text.data(), text.size()), 100);
  EXPECT_EQ(s_drain(fd, 50), text);
  close(fd);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST_F(SerialTest, APortOpenedAsDescriptorZeroWorks) {
  // The child shares the pair's master: this process's bridge must leave it alone.
  ASSERT_GE(SERIAL_PTY_iTakeUnitMaster(1), 0);
  ChildResult result = TEST_RunInChild([] {
    // open returns the lowest free number, so with standard input closed the port becomes
    // descriptor 0. That number is valid: only -1 means closed.
    close(0);
    DD_UART_vInit(1);
    // Each step exits with its own code, so the status the parent compares tells which one failed.
    // _exit skips the exit handlers the child inherited from the test process.
    if (uart_info[1].dev_handle.load() != 0) _exit(3);
    DD_UART_vTxRxEnable(1, TRUE, TRUE);
    int master = SERIAL_PTY_iTakeUnitMaster(1);
    if (write(master, "z", 1) != 1) _exit(4);
    if (!TEST_WaitFor([] { return DD_UART_bRxCharAvail(1) != FALSE; })) _exit(5);
    if (DD_UART_u8Getch(1) != 'z') _exit(6);
    DD_UART_vSendByte(1, 'y');
    char back = 0;
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 2000) != 1 || read(master, &back, 1) != 1 || back != 'y') _exit(7);
    _exit(0);
  });
  EXPECT_EQ(result.status, 0) << result.out << result.err;
}

TEST_F(SerialTest, TransmittingNothingSucceedsAndSendsNothing) {
  UartTaskDouble uart;
  EXPECT_TRUE(U_UART_bTransmitData(0, "abc", 0));
  // A count of zero or less succeeds without the data being needed, so even a null pointer is
  // accepted.
  EXPECT_TRUE(U_UART_bTransmitData(0, nullptr, -5));
  EXPECT_EQ(L_QUEUE_Inquire(Q_TRANSMIT_UART0), 0);
  EXPECT_TRUE(uart.PutWaits().empty());
}

TEST_F(SerialTest, AChannelWithoutAQueueTransmitsNothing) {
  // The UART task serves channels 0-2: the product's own answer for channel 3 is no queue.
  EXPECT_FALSE(U_UART_bTransmitData(3, "abc", 3));
  EXPECT_EQ(L_QUEUE_Inquire(Q_TRANSMIT_UART3), 0);
}

TEST_F(SerialTest, AStalledUartTaskGivesFalseAfterTheRequestedWait) {
  UartTaskDouble uart(false);
  std::string data(200, 's');
  // The queue holds 128 bytes; the 129th waits 1000 ms and fails.
  EXPECT_FALSE(U_UART_bTransmitData(0, data.data(), static_cast<int>(data.size())));
  std::vector<U32> waits = uart.PutWaits();
  // Each put asks for 1000 ms, but only the 129th finds the queue full. Its failure ends the call,
  // and the last 71 of the 200 bytes are never tried.
  EXPECT_EQ(waits, std::vector<U32>(129, 1000));
  EXPECT_EQ(L_QUEUE_Inquire(Q_TRANSMIT_UART0), 128);
}

TEST_F(SerialTest, ADrainingUartTaskDeliversEveryByteInOrder) {
  H_UART_u32Setup(0, 4800, FALSE);
  H_UART_vSetMode(0, UART_FULL_DUPLEX);
  int master = SERIAL_PTY_iTakeUnitMaster(0);
  UartTaskDouble uart;
  uart.Start(0);
  std::string data;
  for (int i = 0; i < 2000; i++) data += static_cast<char>(i % 251);
  std::string got;
  // Reads while the sender is still queueing. It ends after 300 ms of silence, so a lost byte
  // fails the comparison instead of hanging the join; the test itself looks at got only after that
  // join.
  std::thread reader([&] {
    while (got.size() < data.size()) {
      std::string part = s_drain(master, 300);
      if (part.empty()) break;
      got += part;
    }
  });
  EXPECT_TRUE(U_UART_bTransmitData(0, data.data(), static_cast<int>(data.size())));
  reader.join();
  EXPECT_EQ(got, data);
}

TEST_F(SerialTest, TheUartTaskItselfDrainsAFullQueueInOrder) {
  H_UART_u32Setup(0, 4800, FALSE);
  H_UART_vSetMode(0, UART_FULL_DUPLEX);
  int master = SERIAL_PTY_iTakeUnitMaster(0);
  UartTaskDouble uart;  // not started: only the task's own drain empties the queue
  std::string data;
  for (int i = 0; i < 500; i++) data += static_cast<char>('A' + i % 26);
  std::atomic<bool> bDone{false};
  std::atomic<BOOLEAN> bResult{FALSE};
  // Running as TASK_UARTTASK is the point: this task empties the queue, so a put waiting for room
  // would wait for itself. The queue is drained from within the call instead, which lets 500 bytes
  // through a queue of 128.
  ASSERT_EQ(TEST_StartTask(TASK_UARTTASK,
                           [&] {
                             bResult = U_UART_bTransmitData(0, data.data(), static_cast<int>(data.size()));
                             bDone = true;
                           }),
            0);
  ASSERT_TRUE(s_bWaitFor([&] { return bDone.load(); }));
  EXPECT_TRUE(bResult.load());
  // The call can return with up to 128 bytes still queued; this sends them on as the task would.
  UartTaskDouble::HandleTransmit(0);
  std::string got;
  while (got.size() < data.size()) {
    std::string part = s_drain(master, 500);
    if (part.empty()) break;
    got += part;
  }
  EXPECT_EQ(got, data);
  // No timed put was recorded: on the UART's own task the client does not wait for room.
  EXPECT_TRUE(uart.PutWaits().empty());
}

TEST_F(SerialTest, TheChannelClientPostsItsMessagesToTheUartTask) {
  // The TURT entry tells the client which mailbox to post to, so pointing it at M_COM1A lets the
  // test receive what the UART task would.
  H_DATABASE_bUpdateEverythingU32(FCID("TURT"), M_COM1A, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  ASSERT_TRUE(U_UART_bAllocateChannel(2));
  ASSERT_TRUE(U_UART_bRegisterForChannel(1, '$', SEMA_RECEIVE_RDY_UART1));
  ASSERT_TRUE(U_UART_bReleaseChannel(0, TRUE));
  ASSERT_TRUE(U_UART_bChangeBaudRate(2, 38400));
  // Messages come out in the order posted, and the receiver gives each one back with
  // H_MEMORY_vDumpMail.
  auto* capture = static_cast<MSG_CAPTURE_CHANNEL*>(L_MBOX_Receive(M_COM1A));
  ASSERT_NE(capture, nullptr);
  EXPECT_EQ(capture->header.Cmd, CMD_ID_CAPTURE_CHANNEL);
  EXPECT_EQ(capture->uart, 2);
  EXPECT_EQ(capture->semaphore, 0);
  EXPECT_EQ(capture->header.msghdr.MsgPriority, 3);
  H_MEMORY_vDumpMail(capture);
  auto* conditional = static_cast<MSG_CAPTURE_CHANNEL*>(L_MBOX_Receive(M_COM1A));
  ASSERT_NE(conditional, nullptr);
  EXPECT_EQ(conditional->uart, 1);
  EXPECT_EQ(conditional->byteMatchCharacter, '$');
  EXPECT_EQ(conditional->semaphore, SEMA_RECEIVE_RDY_UART1);
  H_MEMORY_vDumpMail(conditional);
  auto* release = static_cast<MSG_DISCONNECT*>(L_MBOX_Receive(M_COM1A));
  ASSERT_NE(release, nullptr);
  EXPECT_EQ(release->header.Cmd, CMD_ID_DISCONNECT);
  EXPECT_EQ(release->channel, 0);
  EXPECT_EQ(release->flag, TRUE);
  H_MEMORY_vDumpMail(release);
  auto* baud = static_cast<MSG_CHANGE_BAUD_RATE*>(L_MBOX_Receive(M_COM1A));
  ASSERT_NE(baud, nullptr);
  EXPECT_EQ(baud->header.Cmd, CMD_ID_CHANGE_BAUD_RATE);
  EXPECT_EQ(baud->baud_rate, 38400u);
  EXPECT_EQ(baud->uart, 2);
  H_MEMORY_vDumpMail(baud);
  EXPECT_EQ(L_MBOX_Receive(M_COM1A), nullptr);

  H_DATABASE_vDeleteEntry(FCID("TURT"));
  // With the entry gone the client has no mailbox to post to, and the calls answer FALSE.
  EXPECT_FALSE(U_UART_bAllocateChannel(0));
  EXPECT_FALSE(U_UART_bChangeBaudRate(0, 4800));
}

}  // namespace
