// The front end's command and receive layouts against bytes written out by hand.
#include "sonar/frontend/s_multi_tx.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/sonar_bytes.h"

namespace {

// A command of two sequences with a distinct value in every field, and its 117 bytes.
MULTI_TX s_SampleCommand(void) {
  MULTI_TX c{};
  for (U32 s = 0; s < 2; s++) {
    TX_SEQUENCE& q = c.MultiSonar[s];
    for (U32 p = 0; p < 3; p++) {
      TX_PULSE& t = q.TxPulse[p];
      // Each value tells its place: sequence 1, pulse 2 gives b = 0x22, and the three 16-bit
      // fields become 0x0122, 0x0222 and 0x0322, so swapped fields or a wrong byte order would
      // show.
      U8 b = static_cast<U8>(0x10 * (s + 1) + p);
      t = {b, static_cast<U16>(0x0100 + b), static_cast<U16>(0x0200 + b), static_cast<U16>(0x0300 + b), 2, 4, 65, 0};
    }
    q.eTxPower0 = 0x11223344;
    q.eTxPower1 = 3;
    q.u8Tx0Level = 5;
    q.u8Tx1Level = 6;
    q.u8PingRate = 7;
    q.u8SampleRate = 26;
    q.u32Samples = 0x00012345u + s;
    q.u16NoiseSamples = 455;
    q.bRxFrequency = 0x18;
    q.bBandwidth = 0x21;
    q.bRxEnable = 0xED;
    q.u8NumberOfBursts = 2;
    q.bTxFail = static_cast<U8>(s);
  }
  c.u32SetDepth = 100;
  c.u8NumberOfSequences = 2;
  return c;
}

// The first three rows are one pulse each, 1 + 3 x 2 + 4 = 11 bytes; the last row holds the other
// 4 + 4 + 4 + 4 + 2 + 5 = 23, so the sequence takes 33 + 23 = 56.
const char* const SAMPLE_SEQUENCE_0 =
    "10 10 01 10 02 10 03 02 04 41 00"
    "11 11 01 11 02 11 03 02 04 41 00"
    "12 12 01 12 02 12 03 02 04 41 00"
    "44 33 22 11  03 00 00 00  05 06 07 1a  45 23 01 00  c7 01  18 21 ed 02 00";
const char* const SAMPLE_SEQUENCE_1 =
    "20 20 01 20 02 20 03 02 04 41 00"
    "21 21 01 21 02 21 03 02 04 41 00"
    "22 22 01 22 02 22 03 02 04 41 00"
    "44 33 22 11  03 00 00 00  05 06 07 1a  46 23 01 00  c7 01  18 21 ed 02 01";

TEST(MultiTx, EncodesEveryFieldLittleEndianAtItsOffset) {
  MULTI_TX c = s_SampleCommand();
  U8 wire[MULTI_TX_WIRE_SIZE];
  // Filling the buffer with 0xEE first exposes a byte the encoder skips, since no expected byte
  // has that value.
  memset(wire, 0xEE, sizeof wire);
  S_MULTI_TX_vEncode(&c, wire);
  std::vector<U8> expected = TEST_SonarHex(std::string(SAMPLE_SEQUENCE_0) + SAMPLE_SEQUENCE_1 + "64 00 00 00  02");
  // The tail adds 4 bytes of depth and 1 of sequence count, so the length must be 2 x 56 + 5 = 117
  // before the texts are worth comparing.
  ASSERT_EQ(expected.size(), MULTI_TX_WIRE_SIZE);
  EXPECT_EQ(TEST_SonarHexText(expected.data(), expected.size()), TEST_SonarHexText(wire, sizeof wire));
  // 455 is C7 01 (noise count at 49 and 105); the set depth of 100 ft is 64 00 00 00 at 112.
  EXPECT_EQ(wire[49], 0xC7);
  EXPECT_EQ(wire[50], 0x01);
  EXPECT_EQ(wire[105], 0xC7);
  EXPECT_EQ(wire[106], 0x01);
  EXPECT_EQ(0, memcmp(wire + 112, "\x64\x00\x00\x00", 4));
}

TEST(MultiTx, DecodesHandWrittenBytesAndEncodesThemBack) {
  std::vector<U8> bytes = TEST_SonarHex(std::string(SAMPLE_SEQUENCE_0) + SAMPLE_SEQUENCE_1 + "64 00 00 00  02");
  MULTI_TX decoded{};
  S_MULTI_TX_vDecode(bytes.data(), &decoded);
  MULTI_TX expected = s_SampleCommand();
  EXPECT_TRUE(S_MULTI_TX_bEqual(&decoded, &expected));
  EXPECT_EQ(decoded.MultiSonar[1].u32Samples, 0x00012346u);
  EXPECT_EQ(decoded.MultiSonar[0].TxPulse[2].u16EndFreq, 0x0212);
  EXPECT_EQ(decoded.MultiSonar[1].bTxFail, 1);
  U8 again[MULTI_TX_WIRE_SIZE];
  // Encoding the decoded struct, not the sample, means a non-zero field dropped while decoding
  // would come out different here.
  S_MULTI_TX_vEncode(&decoded, again);
  EXPECT_EQ(0, memcmp(again, bytes.data(), MULTI_TX_WIRE_SIZE));
}

TEST(MultiTx, RecordSizesAndReceiveLayout) {
  static_assert(TX_PULSE_WIRE_SIZE == 11 && TX_SEQUENCE_WIRE_SIZE == 56 && MULTI_TX_WIRE_SIZE == 117);
  // With 50 noise values channel 2's first echo value is at 60 + 150 + 2 = 212.
  EXPECT_EQ(RX_BLOCK_DATA_OFFSET + 3 * 50 + 2, 212u);
  // The transfer buffer holds 71,020 values per channel and no more.
  EXPECT_LE(RX_BLOCK_DATA_OFFSET + 3 * RX_MAX_VALUES_PER_CHANNEL, COPROC_TRANSFER_BYTES);
  // With the check above this pins the limit from both sides: 60 + 3 x 71,020 = 213,120 bytes fit,
  // and one more value per channel, 213,123, does not.
  EXPECT_GT(RX_BLOCK_DATA_OFFSET + 3 * (RX_MAX_VALUES_PER_CHANNEL + 1), COPROC_TRANSFER_BYTES);
}

TEST(MultiTx, SequenceAloneRoundTrips) {
  // This sequence ends in bTxFail = 1, so losing the final field cannot pass as the zero that s
  // starts with.
  std::vector<U8> bytes = TEST_SonarHex(SAMPLE_SEQUENCE_1);
  TX_SEQUENCE s{};
  S_MULTI_TX_vDecodeSequence(bytes.data(), &s);
  EXPECT_EQ(s.eTxPower0, 0x11223344u);
  EXPECT_EQ(s.TxPulse[1].u8ChannelId, 0x21);
  EXPECT_EQ(s.u16NoiseSamples, 455);
  U8 out[TX_SEQUENCE_WIRE_SIZE];
  S_MULTI_TX_vEncodeSequence(&s, out);
  EXPECT_EQ(0, memcmp(out, bytes.data(), sizeof out));
}

}  // namespace
