// XMODEM-1K over a virtual line: the blocks the unit sends are checked against blocks built by
// hand (tests/support/xmodem_line), and the unit's receiver is fed such blocks by peers that
// answer its "C", ACK and NAK as a sender would.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "board/util/u_xmodem.h"
#include "core/gen/service_tables.h"
#include "support/service_fixture.h"
#include "support/xmodem_line.h"

namespace {

// Runs the unit's transmit and receive calls against scripted peers on an XmodemTestLine and
// compares what went out byte by byte. A peer hooks onUnitByte when it is built, so it must exist
// before the transfer call; from then on its answers are fed while that call is still running.
// ReceivingPeer answers by counting bytes, SendingPeer by matching the unit's bytes against a list
// of steps. After the call the tests look at line.sent, the recorded waits and pauses, the result
// and the size. Tests without a peer show what the unit does on a silent line.
constexpr U8 SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18, C = 0x43, SUB = 0x1A;

class XmodemTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The tests share no line: each builds its own
  // XmodemTestLine, so sent bytes and waits start empty.
  static void SetUpTestSuite() { TEST_vServiceInit(); }
};

std::vector<U8> s_cat(std::initializer_list<std::vector<U8>> parts) {
  std::vector<U8> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// There is no range check: from + count must not pass data.size(). The tightest use is 2048 + 452
// on 2500 bytes, which ends exactly at the end.
std::vector<U8> s_slice(const std::vector<U8>& data, size_t from, size_t count) {
  return std::vector<U8>(data.begin() + static_cast<long>(from), data.begin() + static_cast<long>(from + count));
}

// A receiving peer: asks with "C", answers each complete 1029-byte block with the next answer
// of blockAnswers (ACK when they run out), and the EOTs with eotAnswers in turn.
struct ReceivingPeer {
  XmodemTestLine& line;
  // A 0 stands for silence: the block is counted but nothing is fed back.
  std::vector<U8> blockAnswers;
  // Unlike blockAnswers, a list that has run out means silence, not ACK, so a second EOT goes
  // unanswered unless a test gives two entries.
  std::vector<U8> eotAnswers = {ACK};
  // inBlock is the count of bytes seen of the block under way, 0 to 1028; 0 means the next byte
  // starts a block or is an EOT.
  size_t inBlock = 0, blocksSeen = 0, eotsSeen = 0;

  // The "C" is queued before the unit runs, so the sender finds it at its first look. The hook
  // keeps the address of this object, so the peer has to stay in place while the line is used.
  explicit ReceivingPeer(XmodemTestLine& l) : line(l) {
    line.Feed(C);
    line.onUnitByte = [this](U8 byte) { OnByte(byte); };
  }
  void OnByte(U8 byte) {
    // EOT counts only between blocks, since the value 0x04 may also occur in a block's data,
    // number or CRC.
    if (inBlock == 0 && byte == EOT) {
      if (eotsSeen < eotAnswers.size() && eotAnswers[eotsSeen] != 0) line.Feed(eotAnswers[eotsSeen]);
      eotsSeen++;
      return;
    }
    // 1029 is 3 header bytes, 1024 data bytes and 2 CRC bytes. The peer only counts, so a wrong
    // header or CRC is left for the tests to find in line.sent.
    if (++inBlock < 1029) return;
    inBlock = 0;
    U8 answer = blocksSeen < blockAnswers.size() ? blockAnswers[blocksSeen] : ACK;
    blocksSeen++;
    if (answer != 0) line.Feed(answer);
  }
};

// 0x31C3 is the published check value of CRC-16/XMODEM for these nine digits. It ties the helper
// to the standard, so that the helper and the unit cannot agree on a wrong CRC.
TEST_F(XmodemTest, TheLinesOwnCrcIsTheXmodemCrc) {
  const std::string check = "123456789";
  EXPECT_EQ(TEST_XMODEM_u16Crc(std::vector<U8>(check.begin(), check.end())), 0x31C3);
}

TEST_F(XmodemTest, SendingTwoAndAHalfKilobytesMakesThreePaddedBlocks) {
  XmodemTestLine line;
  ReceivingPeer peer(line);
  std::vector<U8> data = TEST_XMODEM_Pattern(2500, 1);
  ASSERT_TRUE(U_XMODEM_bTransmit(0, data.data(), 2500, nullptr, nullptr));

  // Three blocks of 1029 bytes and one EOT make 3088 bytes, so nothing was sent twice.
  ASSERT_EQ(line.sent.size(), 3u * 1029 + 1);
  // Block 3 by hand: STX, 3, 252, the last 452 data bytes, 572 SUB bytes, the CRC over all.
  const std::vector<U8> third(line.sent.begin() + 2 * 1029, line.sent.begin() + 3 * 1029);
  EXPECT_EQ(third[0], STX);
  EXPECT_EQ(third[1], 3);
  // The complement is 255 - 3 = 252.
  EXPECT_EQ(third[2], 252);
  EXPECT_EQ(s_slice(third, 3, 452), s_slice(data, 2048, 452));
  // 1024 - 452 = 572 bytes of padding, starting right after the 3 header bytes and the data.
  EXPECT_EQ(s_slice(third, 3 + 452, 572), std::vector<U8>(572, SUB));
  // The CRC covers the 1024 data bytes with their padding, but not the three header bytes.
  std::vector<U8> padded = s_slice(third, 3, 1024);
  U16 crc = TEST_XMODEM_u16Crc(padded);
  // The CRC goes out high byte first.
  EXPECT_EQ(third[1027], crc >> 8);
  EXPECT_EQ(third[1028], crc & 0xFF);

  // The last block is given only its 452 data bytes, so the helper has to add the same padding
  // that was checked by hand above.
  EXPECT_EQ(line.sent, s_cat({TEST_XMODEM_Block(STX, 1, s_slice(data, 0, 1024)),
                              TEST_XMODEM_Block(STX, 2, s_slice(data, 1024, 1024)),
                              TEST_XMODEM_Block(STX, 3, s_slice(data, 2048, 452)), {EOT}}));
}

TEST_F(XmodemTest, EachChannelUsesItsOwnQueues) {
  const std::map<U8, std::pair<QUEUE, QUEUE>> expected = {
      {0, {Q_TRANSMIT_UART0, Q_RECEIVE_UART0}}, {1, {Q_TRANSMIT_UART1, Q_RECEIVE_UART1}},
      {2, {Q_TRANSMIT_UART2, Q_RECEIVE_UART2}}};
  for (const auto& [port, queues] : expected) {
    XmodemTestLine line;
    ReceivingPeer peer(line);
    U8 byte = 7;
    ASSERT_TRUE(U_XMODEM_bTransmit(port, &byte, 1, nullptr, nullptr)) << int(port);
    for (QUEUE q : line.txQueues) EXPECT_EQ(q, queues.first) << int(port);
    for (QUEUE q : line.rxQueues) EXPECT_EQ(q, queues.second) << int(port);
  }
  // Channel 3 has no queues in the table: the call must fail before a single byte goes out.
  XmodemTestLine line;
  U8 byte = 7;
  EXPECT_FALSE(U_XMODEM_bTransmit(3, &byte, 1, nullptr, nullptr));
  EXPECT_TRUE(line.sent.empty());
}

// A length of 0 does not skip the data phase: the receiver still gets block 1, all SUB, before the
// EOT.
TEST_F(XmodemTest, SendingNothingSendsOneBlockOfPadding) {
  XmodemTestLine line;
  ReceivingPeer peer(line);
  U8 buffer[1024] = {};
  ASSERT_TRUE(U_XMODEM_bTransmit(1, buffer, 0, nullptr, nullptr));
  EXPECT_EQ(line.sent, s_cat({TEST_XMODEM_Block(STX, 1, std::vector<U8>(1024, SUB)), {EOT}}));
}

// Only a NAK brings a second EOT, and there is no third: after NAK, a CAN or silence ends the send
// with FALSE and two EOTs sent.
TEST_F(XmodemTest, TheEndOfASendDependsOnTheAnswersToEot) {
  struct Case {
    const char* name;
    std::vector<U8> answers;  // 0: silence
    BOOLEAN bResult;
    int eotsSent;
  };
  const Case cases[] = {
      {"ACK", {ACK}, TRUE, 1},
      {"NAK then ACK", {NAK, ACK}, TRUE, 2},
      {"NAK then CAN", {NAK, CAN}, FALSE, 2},
      {"NAK then silence", {NAK, 0}, FALSE, 2},
      {"silence", {0}, FALSE, 1},
      {"another byte", {'x'}, FALSE, 1},
  };
  for (const Case& c : cases) {
    XmodemTestLine line;
    ReceivingPeer peer(line);
    // Replaces the default single ACK. This must come before the transmit, which runs the whole
    // exchange before it returns.
    peer.eotAnswers = c.answers;
    U8 byte = 1;
    EXPECT_EQ(U_XMODEM_bTransmit(0, &byte, 1, nullptr, nullptr), c.bResult) << c.name;
    EXPECT_EQ(static_cast<int>(peer.eotsSeen), c.eotsSent) << c.name;
  }
}

// A receiver may confirm the end late (one that waits for a quiet second after the EOT): the
// first EOT's answer is awaited ten times 1 s, as a block's is.
TEST_F(XmodemTest, TheAnswerToTheFirstEotIsAwaitedTenSeconds) {
  XmodemTestLine line;
  ReceivingPeer peer(line);
  peer.eotAnswers = {0};
  U8 byte = 1;
  EXPECT_FALSE(U_XMODEM_bTransmit(0, &byte, 1, nullptr, nullptr));
  // The EOT is still the last byte, so giving up here sends no CAN.
  EXPECT_EQ(line.sent.back(), EOT);
  // The purges before the block and before the EOT look without waiting.
  std::vector<U32> waits = {0, 0};
  // Growing the list from 2 entries to 12 appends ten entries of 1000.
  waits.resize(12, 1000);
  EXPECT_EQ(line.getWaits, waits) << "ten silent waits of 1 s after the EOT";
}

TEST_F(XmodemTest, ABlockAnsweredNakIsSentAgainAtOnce) {
  XmodemTestLine line;
  ReceivingPeer peer(line);
  peer.blockAnswers = {NAK, ACK};
  std::vector<U8> data = TEST_XMODEM_Pattern(100, 2);
  ASSERT_TRUE(U_XMODEM_bTransmit(0, data.data(), 100, nullptr, nullptr));
  std::vector<U8> block = TEST_XMODEM_Block(STX, 1, data);
  // The second copy is identical, block number included: a NAK does not move the number on.
  EXPECT_EQ(line.sent, s_cat({block, block, {EOT}}));
  // No pause after a NAK, in contrast to the 100 recorded after each silent attempt in the next
  // test.
  EXPECT_TRUE(line.pauses.empty());
}

TEST_F(XmodemTest, ASendFailsOnACancelOrAfterTenUnansweredAttempts) {
  {
    XmodemTestLine line;
    ReceivingPeer peer(line);
    peer.blockAnswers = {CAN};
    U8 byte = 1;
    EXPECT_FALSE(U_XMODEM_bTransmit(0, &byte, 1, nullptr, nullptr));
    // Exactly one block: after the CAN there is neither a repeat nor an EOT.
    EXPECT_EQ(line.sent.size(), 1029u);
  }
  {
    XmodemTestLine line;
    ReceivingPeer peer(line);
    // All ten silences must be listed, because the peer answers ACK once the list runs out: an
    // eleventh attempt would succeed and the call would return TRUE.
    peer.blockAnswers = std::vector<U8>(10, 0);
    U8 byte = 1;
    EXPECT_FALSE(U_XMODEM_bTransmit(0, &byte, 1, nullptr, nullptr));
    EXPECT_EQ(line.sent.size(), 10u * 1029);
    // Ten entries of 100: the pause follows the last failed attempt as well.
    EXPECT_EQ(line.pauses, std::vector<U32>(10, 100));
  }
}

TEST_F(XmodemTest, ASenderWaitsTwoMinutesForTheReceiver) {
  XmodemTestLine line;
  U8 byte = 1;
  EXPECT_FALSE(U_XMODEM_bTransmit(0, &byte, 1, nullptr, nullptr));
  // One list entry: the two minutes are a single wait of 120000 ms, not a row of short ones.
  EXPECT_EQ(line.getWaits, std::vector<U32>{120000});
  EXPECT_TRUE(line.sent.empty());

  // Any other byte starts the wait again.
  XmodemTestLine noisy;
  noisy.Feed({'x', 'y'});
  EXPECT_FALSE(U_XMODEM_bTransmit(0, &byte, 1, nullptr, nullptr));
  EXPECT_EQ(noisy.getWaits, std::vector<U32>{120000});
  // Three gets, for 'x', 'y' and the silence, but only one entry in getWaits: a get that finds a
  // byte leaves no wait there. The full 120000 shows that the noise used up none of the time.
  EXPECT_EQ(noisy.rxQueues.size(), 3u);
}

// A block source whose param is a call counter: it returns 1024, 1024, 10 and then 0, which ends
// the data. The counter stops at 3, so further calls would return 0 again.
U32 s_u32ThreeBlocks(U8* buffer, void* param) {
  int* calls = static_cast<int*>(param);
  if (*calls == 3) return 0;
  ++*calls;
  // Fills the whole buffer even on the third call, where only 10 bytes count. If the unit sent the
  // other 1014 instead of SUB, they would show up as 3s.
  for (int i = 0; i < 1024; i++) buffer[i] = static_cast<U8>(*calls);
  return *calls == 3 ? 10 : 1024;
}

TEST_F(XmodemTest, ACallbackSuppliesTheBlocks) {
  XmodemTestLine line;
  ReceivingPeer peer(line);
  U8 buffer[1024];
  int calls = 0;
  // With a callback the length argument has no effect: 99999 is passed, yet only the callback's
  // 2058 bytes are sent.
  ASSERT_TRUE(U_XMODEM_bTransmit(0, buffer, 99999, s_u32ThreeBlocks, &calls));
  EXPECT_EQ(line.sent, s_cat({TEST_XMODEM_Block(STX, 1, std::vector<U8>(1024, 1)),
                              TEST_XMODEM_Block(STX, 2, std::vector<U8>(1024, 2)),
                              TEST_XMODEM_Block(STX, 3, std::vector<U8>(10, 3)), {EOT}}));
}

// A sending peer: each byte the unit sends that equals the next step's trigger feeds that
// step's bytes.
struct SendingPeer {
  // One exchange: the byte awaited from the unit and what the peer then sends, which may be a
  // block, a broken block or single control bytes.
  struct Step {
    U8 trigger;
    std::vector<U8> bytes;
  };
  XmodemTestLine& line;
  std::vector<Step> steps;
  size_t next = 0;
  SendingPeer(XmodemTestLine& l, std::vector<Step> s) : line(l), steps(std::move(s)) {
    // One unit byte fires at most one step, and a byte that is not the awaited trigger is ignored,
    // so repeated "C"s do no harm. When the steps run out the peer falls silent.
    line.onUnitByte = [this](U8 byte) {
      if (next < steps.size() && steps[next].trigger == byte) line.Feed(steps[next++].bytes);
    };
  }
};

std::vector<U8> s_without(std::vector<U8> bytes, U8 drop) {
  std::vector<U8> out;
  for (U8 b : bytes)
    if (b != drop) out.push_back(b);
  return out;
}

// Block numbers rise by one whatever the block's size, so the 1024-byte block is 2 and the short
// one after it is 3. The third slice starts at 128 + 1024 = 1152.
TEST_F(XmodemTest, ReceivingShortAndLongBlocks) {
  std::vector<U8> data = TEST_XMODEM_Pattern(128 + 1024 + 128, 3);
  XmodemTestLine line;
  SendingPeer peer(line, {{C, TEST_XMODEM_Block(SOH, 1, s_slice(data, 0, 128))},
                          {ACK, TEST_XMODEM_Block(STX, 2, s_slice(data, 128, 1024))},
                          {ACK, TEST_XMODEM_Block(SOH, 3, s_slice(data, 1152, 128))},
                          {ACK, {EOT}},
                          {NAK, {EOT}}});
  std::vector<U8> buffer(4096);
  // In and out: the room in the buffer before the call, the count of bytes received after it.
  S32 size = 4096;
  ASSERT_TRUE(U_XMODEM_bReceive(0, buffer.data(), &size, nullptr, nullptr));
  ASSERT_EQ(size, 1280);
  buffer.resize(1280);
  EXPECT_EQ(buffer, data);
  // The first EOT is answered NAK and only its repeat gets the ACK, which guards against a stray
  // 0x04 ending the transfer.
  EXPECT_EQ(line.sent, (std::vector<U8>{C, ACK, ACK, ACK, NAK, ACK}));
}

TEST_F(XmodemTest, AnEmptyTransferEndsWithNothingReceived) {
  XmodemTestLine line;
  SendingPeer peer(line, {{C, {EOT}}, {NAK, {EOT}}});
  U8 buffer[128];
  S32 size = 128;
  EXPECT_TRUE(U_XMODEM_bReceive(0, buffer, &size, nullptr, nullptr));
  EXPECT_EQ(size, 0);
  EXPECT_EQ(line.sent, (std::vector<U8>{C, NAK, ACK}));
}

TEST_F(XmodemTest, AnEndWithoutItsSecondEotIsStillTrueButCancelled) {
  XmodemTestLine line;
  std::vector<U8> data = TEST_XMODEM_Pattern(128, 4);
  SendingPeer peer(line, {{C, TEST_XMODEM_Block(SOH, 1, data)}, {ACK, {EOT}}});
  U8 buffer[128];
  S32 size = 128;
  EXPECT_TRUE(U_XMODEM_bReceive(0, buffer, &size, nullptr, nullptr));
  EXPECT_EQ(size, 128);
  // No step answers the NAK that asks for the second EOT. The eight CANs follow, yet the data
  // already taken still counts.
  std::vector<U8> expected = {C, ACK, NAK};
  expected.insert(expected.end(), 8, CAN);
  EXPECT_EQ(line.sent, expected);
}

// A number ahead of the expected one is refused with NAK. A repeat of the block just taken is
// treated differently: it is acknowledged and dropped.
TEST_F(XmodemTest, AWrongBlockNumberIsAnsweredNak) {
  std::vector<U8> data = TEST_XMODEM_Pattern(128, 5);
  XmodemTestLine line;
  SendingPeer peer(line, {{C, TEST_XMODEM_Block(SOH, 2, data)},
                          {NAK, TEST_XMODEM_Block(SOH, 1, data)},
                          {ACK, {EOT}},
                          {NAK, {EOT}}});
  U8 buffer[256];
  S32 size = 256;
  EXPECT_TRUE(U_XMODEM_bReceive(0, buffer, &size, nullptr, nullptr));
  EXPECT_EQ(size, 128);
  EXPECT_EQ(std::vector<U8>(buffer, buffer + 128), data);
  EXPECT_EQ(line.sent, (std::vector<U8>{C, NAK, ACK, NAK, ACK}));
}

TEST_F(XmodemTest, ABlockLongerThanTheRoomLeftIsCancelled) {
  XmodemTestLine line;
  SendingPeer peer(line, {{C, TEST_XMODEM_Block(STX, 1, TEST_XMODEM_Pattern(1024, 6))}});
  // The last 16 bytes lie beyond the size passed in and are marked 0xEE, so that a write past the
  // room shows.
  std::vector<U8> buffer(1000 + 16, 0xEE);
  S32 size = 1000;
  EXPECT_FALSE(U_XMODEM_bReceive(0, buffer.data(), &size, nullptr, nullptr));
  EXPECT_EQ(size, 0);
  std::vector<U8> expected = {C};
  // The cancel comes without a NAK first: sending the block again could not make it fit.
  expected.insert(expected.end(), 8, CAN);
  EXPECT_EQ(line.sent, expected);
  // Nothing was written past the room given.
  EXPECT_EQ(std::vector<U8>(buffer.begin() + 1000, buffer.end()), std::vector<U8>(16, 0xEE));
}

// A lone CAN may be line noise and is skipped; only two in a row count as a cancel.
TEST_F(XmodemTest, CancelsAtTheStart) {
  struct Case {
    const char* name;
    std::vector<U8> first;
    BOOLEAN bResult;
  };
  std::vector<U8> block = TEST_XMODEM_Block(SOH, 1, TEST_XMODEM_Pattern(128, 7));
  const Case cases[] = {
      {"one CAN, then a block", s_cat({{CAN}, block}), TRUE},
      {"two CANs", {CAN, CAN}, FALSE},
  };
  for (const Case& c : cases) {
    XmodemTestLine line;
    SendingPeer peer(line, {{C, c.first}, {ACK, {EOT}}, {NAK, {EOT}}});
    U8 buffer[128];
    S32 size = 128;
    EXPECT_EQ(U_XMODEM_bReceive(0, buffer, &size, nullptr, nullptr), c.bResult) << c.name;
    EXPECT_EQ(size, c.bResult ? 128 : 0) << c.name;
  }
}

TEST_F(XmodemTest, TwoCansBetweenBlocksEndTheTransfer) {
  XmodemTestLine line;
  SendingPeer peer(line, {{C, TEST_XMODEM_Block(SOH, 1, TEST_XMODEM_Pattern(128, 8))}, {ACK, {CAN, CAN}}});
  U8 buffer[256];
  S32 size = 256;
  EXPECT_FALSE(U_XMODEM_bReceive(0, buffer, &size, nullptr, nullptr));
  // The block taken before the cancel is still reported, although the result is FALSE.
  EXPECT_EQ(size, 128);
}

TEST_F(XmodemTest, AReceiverWithoutASenderGivesUpAfterTwoMinutes) {
  XmodemTestLine line;
  U8 buffer[128];
  S32 size = 128;
  EXPECT_FALSE(U_XMODEM_bReceive(0, buffer, &size, nullptr, nullptr));
  EXPECT_EQ(size, 0);
  EXPECT_GT(line.nowMs, 120000u);
  EXPECT_LE(line.nowMs, 122000u);
  // Only "C"s: no cancel is sent.
  EXPECT_EQ(s_without(line.sent, C), std::vector<U8>{});
  // At least 120 "C"s in at most 122 s of the line's time: about one a second.
  EXPECT_GE(line.sent.size(), 120u);
}

TEST_F(XmodemTest, ARepeatedBlockAfterALostAckIsAcknowledgedAndDropped) {
  std::vector<U8> one = TEST_XMODEM_Pattern(128, 9), two = TEST_XMODEM_Pattern(128, 10);
  XmodemTestLine line;
  SendingPeer peer(line, {{C, TEST_XMODEM_Block(SOH, 1, one)},
                          {ACK, TEST_XMODEM_Block(SOH, 1, one)},
                          {ACK, TEST_XMODEM_Block(SOH, 2, two)},
                          {ACK, {EOT}},
                          {NAK, {EOT}}});
  std::vector<U8> buffer(1024);
  S32 size = 1024;
  ASSERT_TRUE(U_XMODEM_bReceive(0, buffer.data(), &size, nullptr, nullptr));
  // 256 and not 384: the second copy of block 1 got its ACK but was not stored.
  ASSERT_EQ(size, 256);
  buffer.resize(256);
  EXPECT_EQ(buffer, s_cat({one, two}));
  EXPECT_EQ(line.sent, (std::vector<U8>{C, ACK, ACK, ACK, NAK, ACK}));
}

TEST_F(XmodemTest, TheRestOfABrokenBlockIsNeverReadAsAHeader) {
  // The data is full of EOTs; each case breaks the first copy of block 1 another way.
  std::vector<U8> data(1024, EOT);
  // Every third byte varies, wrapping at 256, which leaves two EOTs in a row between them. A
  // receiver that took up the rest of a bad block as headers would soon see an end of transfer.
  for (size_t i = 0; i < data.size(); i += 3) data[i] = static_cast<U8>(i);
  std::vector<U8> good = TEST_XMODEM_Block(STX, 1, data);
  std::vector<U8> badCrc = good;
  // Index 1028 is the low CRC byte, the last of the block.
  badCrc[1028] ^= 0x01;
  std::vector<U8> badComplement = good;
  // The complement of block number 1 would be 254.
  badComplement[2] = 0x00;
  std::vector<U8> lostByte = good;
  // Leaves 1028 bytes, so the receiver has to notice the missing last byte by silence.
  lostByte.erase(lostByte.begin() + 500);
  const std::pair<const char*, std::vector<U8>> cases[] = {
      {"bad CRC", badCrc}, {"bad complement", badComplement}, {"a byte lost", lostByte}};
  for (const auto& [name, broken] : cases) {
    XmodemTestLine line;
    SendingPeer peer(line, {{C, broken}, {NAK, good}, {ACK, {EOT}}, {NAK, {EOT}}});
    std::vector<U8> buffer(2048);
    S32 size = 2048;
    ASSERT_TRUE(U_XMODEM_bReceive(0, buffer.data(), &size, nullptr, nullptr)) << name;
    ASSERT_EQ(size, 1024) << name;
    buffer.resize(1024);
    EXPECT_EQ(buffer, data) << name;
    // A single NAK for each broken block: leftover bytes taken for headers would bring further
    // answers.
    EXPECT_EQ(line.sent, (std::vector<U8>{C, NAK, ACK, NAK, ACK})) << name;
    EXPECT_EQ(line.pending(), 0u) << name;
  }
}

TEST_F(XmodemTest, MoreThanTenErrorsCancel) {
  std::vector<U8> bad = TEST_XMODEM_Block(SOH, 1, TEST_XMODEM_Pattern(128, 11));
  bad.back() ^= 0xFF;
  std::vector<SendingPeer::Step> steps = {{C, bad}};
  // With the one sent after "C" this makes 11 bad copies: ten errors are borne and the eleventh
  // ends the transfer.
  for (int i = 0; i < 10; i++) steps.push_back({NAK, bad});
  XmodemTestLine line;
  SendingPeer peer(line, steps);
  U8 buffer[128];
  S32 size = 128;
  EXPECT_FALSE(U_XMODEM_bReceive(0, buffer, &size, nullptr, nullptr));
  std::vector<U8> expected = {C};
  // The eleventh error is still answered NAK before the eight CANs.
  expected.insert(expected.end(), 11, NAK);
  expected.insert(expected.end(), 8, CAN);
  EXPECT_EQ(line.sent, expected);
}

struct Delivered {
  std::vector<std::vector<U8>> blocks;
  int ends = 0;
};
// A count of 0 with a null buffer marks the end of the transfer; other calls deliver one block.
void s_vTakeBlock(U32 count, U8* buffer, void* param) {
  Delivered* d = static_cast<Delivered*>(param);
  if (count == 0) {
    EXPECT_EQ(buffer, nullptr);
    d->ends++;
    return;
  }
  // Copies the bytes, because the receive works with a single 1024-byte buffer that the next block
  // overwrites.
  d->blocks.emplace_back(buffer, buffer + count);
}

TEST_F(XmodemTest, ACallbackTakesEveryBlockAndTheEnd) {
  std::vector<U8> one = TEST_XMODEM_Pattern(1024, 12), two = TEST_XMODEM_Pattern(128, 13);
  XmodemTestLine line;
  SendingPeer peer(line, {{C, TEST_XMODEM_Block(STX, 1, one)},
                          {ACK, TEST_XMODEM_Block(SOH, 2, two)},
                          {ACK, {EOT}},
                          {NAK, {EOT}}});
  std::vector<U8> buffer(1024);
  S32 size = 1024;
  Delivered delivered;
  ASSERT_TRUE(U_XMODEM_bReceive(0, buffer.data(), &size, s_vTakeBlock, &delivered));
  // With a callback, size ends as the length of the last block, not the total of 1152.
  EXPECT_EQ(size, 128);
  ASSERT_EQ(delivered.blocks.size(), 2u);
  EXPECT_EQ(delivered.blocks[0], one);
  EXPECT_EQ(delivered.blocks[1], two);
  EXPECT_EQ(delivered.ends, 1);

  // A failed transfer still ends with the count-0 call.
  XmodemTestLine silent;
  Delivered none;
  // The first receive left 128 in size, so the room has to be set again.
  size = 1024;
  EXPECT_FALSE(U_XMODEM_bReceive(0, buffer.data(), &size, s_vTakeBlock, &none));
  EXPECT_EQ(none.ends, 1);
  EXPECT_TRUE(none.blocks.empty());
}

TEST_F(XmodemTest, AbortSendsEightCans) {
  XmodemTestLine line;
  // Takes no channel and needs no transfer under way.
  U_XMODEM_vAbortReceive();
  EXPECT_EQ(line.sent, std::vector<U8>(8, CAN));
}

}  // namespace
