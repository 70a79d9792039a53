// The UART task's channel table, trigger lists, receive and transmit steps and requests, run
// step by step on the test thread over a driver without ports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "board/devices/dd_uart.h"
#include "board/host/serial_pty.h"
#include "board/devices/u_uart.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "instruments/serial/t_uart.h"
#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/uart_driver_double.h"

namespace {

// Two different senders, so that the tests can set an owner against a stranger.
constexpr TASK NMEA = TASK_NMEATASK;
constexpr TASK PCC = 22;
// Requests are kept after handling (they carry an acknowledgement semaphore), so that their
// flag can be read.
constexpr SEMA ACK = SEMA_BAUDRATE_CHANGED;

class UartTask : public ::testing::Test {
 protected:
  // Reset comes before the driver double is installed, and each start then opens ports that have
  // no history. Waiting zero ticks takes away a signal left by an earlier test, which would
  // otherwise pass for a new one.
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_UART_vReset();
    UART_DRIVER_DOUBLE_vInstall();
    for (SEMA s : {static_cast<SEMA>(SEMA_NMEA_DETECTED), static_cast<SEMA>(SEMA_PC_CONNECT), static_cast<SEMA>(SEMA_OPEN_GPS_CHANNEL), ACK}) L_SEMA_WaitTicks(s, 0);
  }
  void TearDown() override {
    T_UART_vReset();
    UART_DRIVER_DOUBLE_vRemove();
  }
  // Starts the task and ends its start period.
  void Start() {
    // Bytes are thrown away until the start timer has signalled. Most tests begin after that
    // point; those about the start period call T_UART_vStart themselves.
    T_UART_vStart();
    T_UART_vHandleSemaphore(SEMA_TIMER_UART_INIT);
  }
  // Fills in the part the request messages share. The sender's task id is what the channel rules
  // check. With the acknowledgement semaphore set the message stays with the caller, who reads the
  // flag and must free it.
  template <typename T>
  T* New(CMD_ID cmd, TASK sender) {
    auto* m = static_cast<T*>(H_MEMORY_pvCalloc(1, sizeof(T)));
    m->header.Cmd = cmd;
    m->header.msghdr.task = sender;
    m->header.msghdr.sema = ACK;
    return m;
  }
  // The semaphore selects the kind of capture: 0 takes the channel at once, -1 takes it by force,
  // and any other registers the trigger character and is signalled when that character claims the
  // channel. The result is the flag the task wrote into the message.
  BOOLEAN Capture(TASK sender, U8 channel, SEMA sema, U8 trigger = 0) {
    auto* m = New<MSG_CAPTURE_CHANNEL>(CMD_ID_CAPTURE_CHANNEL, sender);
    m->uart = channel;
    m->semaphore = sema;
    m->byteMatchCharacter = trigger;
    T_UART_vHandleMessage(m);
    const BOOLEAN flag = m->flag;
    H_MEMORY_vFree(m);
    return flag;
  }
  // TRUE leaves the channel at 4800 baud, FALSE at 38400. No result is returned; the tests look at
  // the channel's state.
  void Release(TASK sender, U8 channel, BOOLEAN b4800) {
    auto* m = New<MSG_DISCONNECT>(CMD_ID_DISCONNECT, sender);
    m->channel = channel;
    m->flag = b4800;
    T_UART_vHandleMessage(m);
    H_MEMORY_vFree(m);
  }
  // The flag is copied before the message is freed, as in Capture.
  BOOLEAN Baud(TASK sender, U8 channel, U32 rate) {
    auto* m = New<MSG_CHANGE_BAUD_RATE>(CMD_ID_CHANGE_BAUD_RATE, sender);
    m->uart = channel;
    m->baud_rate = rate;
    T_UART_vHandleMessage(m);
    const BOOLEAN flag = m->flag;
    H_MEMORY_vFree(m);
    return flag;
  }
  // Puts the bytes into the driver double and runs one receive step. What the channel rules let
  // through is then in the receive queue.
  void Receive(U8 channel, const std::string& bytes) {
    UART_DRIVER_DOUBLE_vFeed(channel, bytes);
    T_UART_vHandleReceive(channel);
  }
  // Empties the receive queue. Its elements are 16 bits wide, so they must be read into a U16, not
  // a byte.
  static std::vector<U16> Drain(U8 channel) {
    std::vector<U16> elements;
    U16 element = 0;
    while (L_QUEUE_Get(T_UART_nGetQueue(channel, FALSE), &element) == lsSUCCESS) elements.push_back(element);
    return elements;
  }
  // Keeps the low byte of each element, which holds the character.
  static std::string Text(const std::vector<U16>& elements) {
    std::string text;
    for (U16 e : elements) text.push_back(static_cast<char>(e & 0xFF));
    return text;
  }
  // A successful wait uses up the signal, so a second call returns false unless it was signalled
  // again.
  static bool Signalled(SEMA sema) { return L_SEMA_WaitTicks(sema, 0) == lsSUCCESS; }
  // Returns a copy, so a test has to call it again after each step. A channel the task does not
  // have fails the expectation.
  static T_UART_CHANNEL_STATE State(U8 channel) {
    T_UART_CHANNEL_STATE state{};
    EXPECT_TRUE(T_UART_bChannelState(channel, &state));
    return state;
  }
};

TEST_F(UartTask, StartRegistersMailboxAndOpensThePortsAtTheirRates) {
  T_UART_vStart();
  U32 mailbox = 0;
  DB_ATTRIBUTES attributes{};
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("TURT"), &mailbox, nullptr, &attributes));
  EXPECT_EQ(mailbox, 2u);
  EXPECT_EQ(attributes.DataType, D_MAILBOX);
  const U32 rates[] = {4800, 38400, 38400};
  // Microseconds for ten bits: 10,000,000 / 4800 = 2083 and 10,000,000 / 38400 = 260, fractions
  // dropped.
  const U32 times[] = {2083, 260, 260};
  for (U8 channel = 0; channel < 3; channel++) {
    const UartDriverPort& port = UART_DRIVER_DOUBLE_Port(channel);
    EXPECT_EQ(port.opens, 1);
    EXPECT_EQ(port.rates, std::vector<U32>{rates[channel]});
    EXPECT_EQ(port.modes, std::vector<UART_MODE>{UART_FULL_DUPLEX});
    EXPECT_EQ(State(channel).u32CharacterTime, times[channel]);
    // A free channel does not know where in a line it starts listening, so it first looks for a
    // line end.
    EXPECT_TRUE(State(channel).bFindInitialCR);
  }
  EXPECT_EQ(T_UART_nGetQueue(0, TRUE), Q_TRANSMIT_UART0);
  EXPECT_EQ(T_UART_nGetQueue(1, FALSE), Q_RECEIVE_UART1);
  EXPECT_EQ(T_UART_nGetQueue(2, TRUE), Q_TRANSMIT_UART2);
  // Only channels 0 to 2 exist; a number above is answered with -1 and must not index the table.
  EXPECT_EQ(T_UART_nGetQueue(3, FALSE), -1);
  EXPECT_FALSE(T_UART_bChannelIsOwned(3));
}

TEST_F(UartTask, BytesOfTheStartPeriodAreNeverQueuedEvenOnACapturedChannel) {
  T_UART_vStart();
  ASSERT_TRUE(T_UART_bInitPeriod());
  // The capture is granted during the start period, so the missing bytes below come from the
  // period and not from a missing owner.
  ASSERT_TRUE(Capture(NMEA, 1, 0));
  Receive(1, "$GPGGA,1*00\r\n");
  EXPECT_TRUE(Drain(1).empty());
  EXPECT_TRUE(UART_DRIVER_DOUBLE_Port(1).input.empty());  // read and thrown away
  T_UART_vHandleSemaphore(SEMA_TIMER_UART_INIT);
  EXPECT_FALSE(T_UART_bInitPeriod());
  // A plainly captured channel needs no line start, so the part of a line is queued at once.
  Receive(1, "$GP");
  EXPECT_EQ(Text(Drain(1)), "$GP");
}

TEST_F(UartTask, ATriggerAtTheFirstLineStartTakesTheFreeChannel) {
  Start();
  ASSERT_TRUE(Capture(NMEA, 2, SEMA_NMEA_DETECTED, '$'));
  // "A,1*00" is the tail of a line whose start was missed. It is dropped up to its line end, and
  // the "$" after it is the first character examined.
  Receive(2, "A,1*00\r\n$GPGGA,1");
  const std::vector<U16> elements = Drain(2);
  ASSERT_FALSE(elements.empty());
  // The trigger itself is queued as the first element, so the new owner gets the whole sentence.
  EXPECT_EQ(elements[0], 0x0024);
  EXPECT_EQ(Text(elements), "$GPGGA,1");
  EXPECT_TRUE(Signalled(SEMA_NMEA_DETECTED));
  EXPECT_EQ(State(2).taskOwner, NMEA);
}

TEST_F(UartTask, FreeChannelExaminesOnlyLineStarts) {
  struct Case {
    const char* input;
    const char* queued;
    bool taken;
  } cases[] = {
      {"\n#x,1\r\n$GP", "$GP", true},   // a line of an unregistered character is dropped whole
      {"\n\r\n\r\n$GP", "$GP", true},   // CR LF between lines keeps the line start
      {"\nab$cd,$\r\n", "", false},     // a trigger inside a line does nothing
      {"x$GP\r\n", "", false},          // everything up to the first line end is dropped
  };
  for (const Case& c : cases) {
    // Each case needs a channel that is free and still looking for its first line end, so task,
    // driver and semaphore are set back every time.
    T_UART_vReset();
    UART_DRIVER_DOUBLE_vInstall();
    L_SEMA_WaitTicks(SEMA_NMEA_DETECTED, 0);
    Start();
    ASSERT_TRUE(Capture(NMEA, 2, SEMA_NMEA_DETECTED, '$'));
    Receive(2, c.input);
    EXPECT_EQ(Text(Drain(2)), c.queued) << c.input;
    EXPECT_EQ(Signalled(SEMA_NMEA_DETECTED), c.taken) << c.input;
    EXPECT_EQ(T_UART_bChannelIsOwned(2), c.taken ? TRUE : FALSE) << c.input;
  }
}

TEST_F(UartTask, FirstTriggerOwnsTheChannelAndLaterTriggersAreData) {
  Start();
  ASSERT_TRUE(Capture(PCC, 2, SEMA_PC_CONNECT, '#'));
  ASSERT_TRUE(Capture(NMEA, 2, SEMA_NMEA_DETECTED, '$'));
  // Two tasks may wait on one channel with different characters until one of them takes it.
  EXPECT_EQ(State(2).u32Triggers, 2u);
  Receive(2, "\n#A\r\n$GPGGA\r\n");
  // Once "#" has claimed the channel, "$" at a line start is plain data, and the other task gets
  // no signal.
  EXPECT_EQ(Text(Drain(2)), "#A\r\n$GPGGA\r\n");
  EXPECT_TRUE(Signalled(SEMA_PC_CONNECT));
  EXPECT_FALSE(Signalled(SEMA_NMEA_DETECTED));
  EXPECT_EQ(State(2).taskOwner, PCC);
  // Released by its owner, the channel waits for a line end; then "$" is live again.
  Release(PCC, 2, FALSE);
  // "$x" comes before a line end and is dropped; "$G" after it claims the channel. The
  // registration made earlier is still in force without being repeated.
  Receive(2, "$x\n$G");
  EXPECT_EQ(Text(Drain(2)), "$G");
  EXPECT_TRUE(Signalled(SEMA_NMEA_DETECTED));
  EXPECT_EQ(State(2).taskOwner, NMEA);
}

TEST_F(UartTask, ReleaseSetsTheRateAndOnlyTheOwnerReleases) {
  Start();
  ASSERT_TRUE(Capture(NMEA, 2, 0));
  Release(PCC, 2, TRUE);  // not the owner: nothing
  EXPECT_EQ(State(2).taskOwner, NMEA);
  Release(NMEA, 2, TRUE);
  EXPECT_EQ(State(2).taskOwner, 0);
  EXPECT_EQ(State(2).u32CurrentBaudrate, 4800u);
  EXPECT_EQ(State(2).u32CharacterTime, 2083u);
  EXPECT_TRUE(State(2).bFindInitialCR);
  ASSERT_TRUE(Capture(NMEA, 2, 0));
  Release(NMEA, 2, FALSE);
  EXPECT_EQ(State(2).u32CurrentBaudrate, 38400u);
  // 38400 from the start, then one entry for each release by the owner. The stranger's release
  // with the 4800 flag left no trace.
  EXPECT_EQ(UART_DRIVER_DOUBLE_Port(2).rates, (std::vector<U32>{38400, 4800, 38400}));
  Release(NMEA, 7, FALSE);  // a channel above 2 is ignored
}

TEST_F(UartTask, CharacterTimesFollowTheRate) {
  Start();
  const struct {
    U32 baud;
    // Ten bits per character again, rounded down: 10,000,000 / 115200 = 86.8 gives 86.
    U32 time;
  } rates[] = {{4800, 2083}, {9600, 1041}, {38400, 260}, {115200, 86}};
  for (const auto& r : rates) {
    ASSERT_TRUE(Baud(NMEA, 0, r.baud));
    EXPECT_EQ(State(0).u32CharacterTime, r.time) << r.baud;
  }
}

TEST_F(UartTask, CapturesAndRegistrationsAreRefusedWhereTheyMust) {
  Start();
  ASSERT_TRUE(Capture(PCC, 2, SEMA_PC_CONNECT, '#'));
  Receive(2, "\n#");
  ASSERT_EQ(State(2).taskOwner, PCC);
  ASSERT_TRUE(Signalled(SEMA_PC_CONNECT));
  Drain(2);
  // A plain capture of a channel held through a trigger is refused, also for its owner.
  EXPECT_FALSE(Capture(NMEA, 2, 0));
  EXPECT_FALSE(Capture(PCC, 2, 0));
  // A forced capture is granted; the old owner is not told.
  EXPECT_TRUE(Capture(NMEA, 2, -1));
  EXPECT_EQ(State(2).taskOwner, NMEA);
  // The forced owner receives from the next byte on, without waiting for a line end.
  EXPECT_FALSE(State(2).bFindInitialCR);
  EXPECT_FALSE(Signalled(SEMA_PC_CONNECT));
  EXPECT_TRUE(Drain(2).empty());
  // After a plain capture of channel 1 no registration is taken there; the holder may
  // capture again.
  EXPECT_TRUE(Capture(NMEA, 1, 0));
  EXPECT_FALSE(Capture(PCC, 1, SEMA_PC_CONNECT, '#'));
  EXPECT_EQ(State(1).u32Triggers, 0u);
  // Unlike a channel held through a trigger, one held by plain capture may be captured again by
  // its holder, though not by another task.
  EXPECT_TRUE(Capture(NMEA, 1, 0));
  EXPECT_FALSE(Capture(PCC, 1, 0));
  // Channel 3: the task refuses every request, the client posts none.
  EXPECT_FALSE(Capture(NMEA, 3, 0));
  EXPECT_FALSE(Capture(NMEA, 3, SEMA_NMEA_DETECTED, '!'));
  EXPECT_FALSE(Baud(NMEA, 3, 4800));
  // "TURT" names the mailbox of the task for the client calls below. That M_COM1A is empty
  // afterwards shows that the client turned channel 3 down itself.
  ASSERT_FALSE(H_DATABASE_bUpdateEverythingU32(FCID("TURT"), M_COM1A, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES));
  EXPECT_FALSE(U_UART_bRegisterForChannel(3, '!', SEMA_NMEA_DETECTED));
  EXPECT_FALSE(U_UART_bAllocateChannel(3));
  EXPECT_EQ(L_MBOX_Receive(M_COM1A), nullptr);
}

TEST_F(UartTask, BaudChangeOfAFreeChannelForAnyoneOfAnOwnedOneForTheOwner) {
  Start();
  EXPECT_TRUE(Baud(PCC, 2, 9600));
  EXPECT_EQ(State(2).u32CurrentBaudrate, 9600u);
  ASSERT_TRUE(Capture(NMEA, 2, 0));
  EXPECT_FALSE(Baud(PCC, 2, 4800));
  EXPECT_EQ(State(2).u32CurrentBaudrate, 9600u);
  EXPECT_TRUE(Baud(NMEA, 2, 4800));
  EXPECT_EQ(State(2).u32CurrentBaudrate, 4800u);
  EXPECT_TRUE(Baud(NMEA, 2, 4800));  // the rate in force: accepted, not set again
  // Three settings for four accepted or repeated requests and the start: the refused change and
  // the repeated 4800 never reached the driver.
  EXPECT_EQ(UART_DRIVER_DOUBLE_Port(2).rates, (std::vector<U32>{38400, 9600, 4800}));
}

TEST_F(UartTask, FullReceiveQueueDropsTheByte) {
  Start();
  ASSERT_TRUE(Capture(NMEA, 2, 0));
  // The queue holds 256 elements, so "bc" finds no room. Both bytes are still read from the driver
  // and then lost.
  Receive(2, std::string(256, 'a') + "bc");
  const std::vector<U16> elements = Drain(2);
  EXPECT_EQ(elements.size(), 256u);
  EXPECT_EQ(Text(elements), std::string(256, 'a'));
  EXPECT_TRUE(UART_DRIVER_DOUBLE_Port(2).input.empty());  // the driver is never stalled
}

// A driver that hands over blocks: the bytes of one read reach the queue in one step each, the
// channel rules are those of the byte-wise driver, and what an owner's full queue cannot take
// stays in the driver until there is room.
TEST_F(UartTask, ABlockDriverMovesWhatItHoldsInOneStepAndKeepsWhatAFullQueueCannotTake) {
  // Replaces the byte-wise double from SetUp before the task starts.
  UART_DRIVER_DOUBLE_vInstall(true);
  Start();
  ASSERT_TRUE(Capture(NMEA, 2, SEMA_NMEA_DETECTED, '$'));
  // One block passes through all the rules: the rest of a line, a whole line with an unregistered
  // character, then the trigger that takes the channel. Only the last part is queued.
  Receive(2, "x$GP\r\n#a\r\n$GPGGA,1");
  EXPECT_EQ(Text(Drain(2)), "$GPGGA,1");
  EXPECT_TRUE(Signalled(SEMA_NMEA_DETECTED));
  EXPECT_EQ(UART_DRIVER_DOUBLE_Port(2).blockTakes, 1);
  UART_DRIVER_DOUBLE_Port(2).blockTakes = 0;
  Receive(2, std::string(200, 'a'));
  EXPECT_EQ(UART_DRIVER_DOUBLE_Port(2).blockTakes, 1);
  EXPECT_EQ(Text(Drain(2)), std::string(200, 'a'));
  // 258 bytes against 256 places. Unlike the byte-wise driver, this one keeps the last two.
  Receive(2, std::string(256, 'b') + "cd");
  EXPECT_EQ(Text(Drain(2)), std::string(256, 'b'));
  EXPECT_EQ(UART_DRIVER_DOUBLE_Port(2).input.size(), 2u);  // kept, not lost
  // No new bytes are fed, so "cd" can only come from what the driver kept once the queue had room.
  T_UART_vHandleReceive(2);
  EXPECT_EQ(Text(Drain(2)), "cd");
}

TEST_F(UartTask, TransmitSendsTheQueueInOrder) {
  Start();
  ASSERT_FALSE(H_DATABASE_bUpdateEverythingU32(FCID("TURT"), M_COM1A, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES));
  // Seven bytes, two binary and five of text. The first is above 0x7F and must arrive unchanged.
  ASSERT_TRUE(U_UART_bTransmitData(1, "\xb5\x62$PUBX", 7));
  // The queue's semaphore starts the transmit step, which here empties the queue in one go.
  T_UART_vHandleSemaphore(SEMA_QUEUE_TX1);
  EXPECT_EQ(UART_DRIVER_DOUBLE_Port(1).output, std::string("\xb5\x62$PUBX"));
  EXPECT_EQ(L_QUEUE_Inquire(Q_TRANSMIT_UART1), 0);
}

TEST_F(UartTask, ShutdownClosesPortsFreesTriggersAndOnlyPurgesAfterwards) {
  Start();
  // Two triggers on one channel and a plain owner on another, so the shutdown has both kinds of
  // hold to clear.
  ASSERT_TRUE(Capture(NMEA, 2, SEMA_NMEA_DETECTED, '$'));
  ASSERT_TRUE(Capture(PCC, 2, SEMA_PC_CONNECT, '#'));
  ASSERT_TRUE(Capture(NMEA, 1, 0));
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  m->Cmd = CMD_ID_SHUTDOWN;
  T_UART_vHandleMessage(m);
  EXPECT_TRUE(T_UART_bShutDown());
  for (U8 channel = 0; channel < 3; channel++) {
    EXPECT_EQ(UART_DRIVER_DOUBLE_Port(channel).closes, 1);
    EXPECT_EQ(State(channel).u32Triggers, 0u);
    EXPECT_FALSE(T_UART_bChannelIsOwned(channel));
  }
  const U8 byte = 'x';
  // The bytes go straight into both queues of channel 1, past the client and the driver.
  ASSERT_EQ(L_QUEUE_Put(Q_TRANSMIT_UART1, &byte), lsSUCCESS);
  const U16 element = 'y';
  ASSERT_EQ(L_QUEUE_Put(Q_RECEIVE_UART1, &element), lsSUCCESS);
  // After the shutdown, the transmit signal only empties the queues. Both directions are cleared
  // and nothing reaches the closed port.
  T_UART_vHandleSemaphore(SEMA_QUEUE_TX1);
  EXPECT_EQ(UART_DRIVER_DOUBLE_Port(1).output, "");
  EXPECT_EQ(L_QUEUE_Inquire(Q_TRANSMIT_UART1), 0);
  EXPECT_EQ(L_QUEUE_Inquire(Q_RECEIVE_UART1), 0);
}

TEST_F(UartTask, ReceiveErrorOpensThePortAgain) {
  Start();
  ASSERT_TRUE(Capture(NMEA, 1, 0));
  T_UART_vHandleSemaphore(SEMA_UART1_RECEIVE_ERROR);  // status 0: nothing
  EXPECT_EQ(UART_DRIVER_DOUBLE_Port(1).opens, 1);
  // A nonzero receive status makes the task open the port again. Bytes may have been lost, so the
  // search for a line end starts over.
  UART_DRIVER_DOUBLE_Port(1).rxStatus = 4;
  T_UART_vHandleSemaphore(SEMA_UART1_RECEIVE_ERROR);
  EXPECT_EQ(UART_DRIVER_DOUBLE_Port(1).opens, 2);
  EXPECT_TRUE(State(1).bFindInitialCR);
}

TEST_F(UartTask, ASecondMailboxRegistrationIsFatal) {
  // A fatal error ends the process, so it runs in a child and is judged by exit status and output.
  // The foreign mailbox number 40 is stored before the task starts, so its own registration meets
  // an occupied entry.
  const ChildResult r = TEST_RunInChild([] {
    H_DATABASE_bUpdateEverythingU32(FCID("TURT"), 40, P_HIGHEST, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    T_UART_vStart();
  });
  EXPECT_EQ(r.status, 10);
  EXPECT_NE((r.out + r.err).find("Somebody else registered the UART Task Mailbox"), std::string::npos);
}

// The task on the host's serial ports (pseudo-terminal pairs): rates reach the ports, bytes
// from a peer reach the owner's queue and queued bytes reach the peer.
class UartTaskOnPorts : public UartTask {
 protected:
  // The pseudo-terminals are started once for the whole suite, not for each test.
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    SERIAL_PTY_vStart();
  }
  // The base class installs the driver double; removing it again puts the task on the host's
  // ports.
  void SetUp() override {
    UartTask::SetUp();
    UART_DRIVER_DOUBLE_vRemove();
  }
  // Takes the place of the base version, as there is no double left to remove. The ports are
  // closed so that the next start opens them anew.
  void TearDown() override {
    T_UART_vReset();
    for (U8 port = 0; port < 3; port++) DD_UART_vKill(port);
  }
  static int OpenPeer(U8 port) {
    const int fd = open(SERIAL_PTY_pcPeerLink(port), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fd;
    struct termios tio;
    tcgetattr(fd, &tio);
    // Without raw mode the terminal layer would echo bytes, translate CR and LF and hold input
    // back until a line is complete. O_NONBLOCK above lets the reads below return at once when
    // nothing has arrived.
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    return fd;
  }
};

TEST_F(UartTaskOnPorts, RatesBytesAndShutdownOnRealPorts) {
  Start();
  EXPECT_EQ(DD_UART_u32GetBaudRate(0), 4800u);
  EXPECT_EQ(DD_UART_u32GetBaudRate(1), 38400u);
  EXPECT_EQ(DD_UART_u32GetBaudRate(2), 38400u);
  const int peer = OpenPeer(1);
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(Capture(NMEA, 1, 0));
  ASSERT_EQ(write(peer, "$GPZDA\r\n", 8), 8);
  std::string got;
  // The bytes may arrive in several pieces, so each try adds what it finds until the sentence is
  // complete or the time runs out.
  EXPECT_TRUE(TEST_WaitFor([&] {
    T_UART_vHandleReceive(1);
    got += Text(Drain(1));
    return got == "$GPZDA\r\n";
  }, 20000)) << got;
  ASSERT_FALSE(H_DATABASE_bUpdateEverythingU32(FCID("TURT"), M_COM1A, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES));
  // The data contains a zero byte, so its length is passed along and the expected string is built
  // with an explicit 3; otherwise both would end at the zero.
  ASSERT_TRUE(U_UART_bTransmitData(1, "\xa0\xa2\x00", 3));
  T_UART_vHandleTransmit(1);
  std::string sent;
  EXPECT_TRUE(TEST_WaitFor([&] {
    char buffer[16];
    const ssize_t n = read(peer, buffer, sizeof(buffer));
    // A read with nothing waiting returns a negative value, which must not be appended.
    if (n > 0) sent.append(buffer, static_cast<size_t>(n));
    return sent.size() >= 3;
  }, 20000));
  EXPECT_EQ(sent, std::string("\xa0\xa2\x00", 3));
  close(peer);
  ASSERT_TRUE(Capture(NMEA, 2, 0));
  // The owner's release with the 4800 flag has to reach the port itself, not only the channel
  // table.
  Release(NMEA, 2, TRUE);
  EXPECT_EQ(DD_UART_u32GetBaudRate(2), 4800u);
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  m->Cmd = CMD_ID_SHUTDOWN;
  T_UART_vHandleMessage(m);
  // A rate of 0 is what a closed port reports.
  for (U8 port = 0; port < 3; port++) EXPECT_EQ(DD_UART_u32GetBaudRate(port), 0u) << int(port);
}

// The loop takes timers until none is left, so the task's own request in T_UART_vStart fails. This
// happens in a child process, which keeps the timers of the test process untouched and lets the
// fatal exit be observed.
TEST(UartFatal, NoTimerIsFatal) {
  TEST_vServiceInit();
  const ChildResult r = TEST_RunInChild([] {
    H_DATABASE_vInit();
    while (L_TIMER_Allocate() != nullptr) {
    }
    T_UART_vStart();
  });
  EXPECT_EQ(r.status, 10);
  EXPECT_NE((r.out + r.err).find("No TImers"), std::string::npos);
}

}  // namespace
