// The transmit sequence builders against 117-byte commands written out by hand.
#include "sonar/frontend/s_coproc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "support/sonar_bytes.h"

namespace {

U32 s_u32Feet = 100;
U32 s_u32Lower(void) { return s_u32Feet; }

// The command a builder makes from a cleared command, as its 117 bytes.
std::vector<U8> s_Build(const std::function<void(MULTI_TX*)>& build) {
  // Value-initialised, so each byte that a builder leaves alone reads as 0 in the expected text
  // instead of as stack garbage.
  MULTI_TX c{};
  build(&c);
  std::vector<U8> wire(MULTI_TX_WIRE_SIZE);
  // The comparison uses encoded bytes, not struct memory, so padding and host byte order play no
  // part. As the tests spell it, the wire holds two 56-byte sequences, the set depth in bytes
  // 112-115 and the sequence count in byte 116: 2 x 56 + 4 + 1 = 117. Inside a sequence, three
  // 11-byte pulses fill bytes 0-32, the sample count sits at 45-48, the receiver frequency code at
  // 51, the bandwidths at 52 and the burst count at 54. Numbers are low byte first.
  S_MULTI_TX_vEncode(&c, wire.data());
  return wire;
}

// Both sides of a comparison pass through this, so a failure prints readable hex.
std::string s_Text(const std::vector<U8>& v) { return TEST_SonarHexText(v.data(), v.size()); }

// An unused pulse is not all zero: its channel is ff, its mode (byte 7) is 3 and its duty cycle is
// 0x32 = 50. This is a plain char pointer, so an expression joining it to a literal needs a
// std::string on its left.
const char* const EMPTY_PULSE = "ff 00 00 00 00 00 00 03 00 32 00";
const std::string NO_SEQUENCE(56 * 3, ' ');
// An unused second sequence is n zero bytes, with none of the ff and 03 marks that an unused pulse
// inside a used sequence carries.
std::string s_Zeros(size_t n) {
  std::string text;
  for (size_t i = 0; i < n; i++) text += "00 ";
  return text;
}

// The lower range source is module-wide state, so it is installed and the feet put back to 100
// before each test, then the source is removed again afterwards.
class Builders : public testing::Test {
 protected:
  void SetUp() override {
    s_u32Feet = 100;
    S_COPROC_vSetLowerRangeSource(s_u32Lower);
  }
  void TearDown() override { S_COPROC_vSetLowerRangeSource(nullptr); }
};

TEST_F(Builders, TwoDimensionalBesideLowFrequencyTakesTheLargerSampleCount) {
  // LF 83 kHz, 8 cycles, high power, bandwidth 1, 1,000 samples; 200 kHz, 12 cycles, medium
  // power, bandwidth 2, 3,000 samples.
  auto wire = s_Build([](MULTI_TX* c) {
    // Mind the argument order: this builder takes the power after the frequency, while its sisters
    // take it right after the cycles. The last two arguments are the end frequencies, which each
    // pulse carries next to its start frequency.
    S_COPROC_vBuildTxSequence200kHzParLF(c, 12, 2, 3000, 200, TXPOWER_MED, 8, 1, 1000, 83, TXPOWER_HI, FALSE, 7, 200, 83);
  });
  // The LF pulse comes first although its arguments come second. The count b8 0b is 3,000, the
  // larger of the two. Byte 51 is 0x15 = 0x10 + 4 (200 kHz on receiver two) + 1 (83 kHz on
  // receiver one), and byte 52 is 0x09 = 2 << 2 | 1, the 200 kHz bandwidth above the LF one.
  std::string expected = std::string("00 53 00 53 00 08 00 01 01 32 00") +  // LF pulse
                         "00 c8 00 c8 00 0c 00 01 01 32 00" +               // 200 kHz pulse
                         EMPTY_PULSE +
                         "03 00 00 00  02 00 00 00  00 00 00 1a  b8 0b 00 00  32 00"
                         "15 09 f5 02 00" +
                         s_Zeros(56) + "64 00 00 00 01";
  EXPECT_EQ(s_Text(TEST_SonarHex(expected)), s_Text(wire));
  EXPECT_EQ(S_COPROC_u32GetLastSetDepth(), 100u);
}

TEST_F(Builders, SingleDownOnReceiverTwoAbove150kHz) {
  auto wire = s_Build([](MULTI_TX* c) {
    S_COPROC_vBuildTxSequenceForSingleDown(c, 10, TXPOWER_LOW, 3, 2000, 200, 1, FALSE, 9, 200);
  });
  // Bandwidth 3 lands in bits 2-3 here, 3 << 2 = 0x0c, because receiver two takes the signal.
  std::string expected = std::string("00 c8 00 c8 00 0a 00 01 01 32 00") + EMPTY_PULSE + EMPTY_PULSE +
                         "01 00 00 00  01 00 00 00  00 00 00 1a  d0 07 00 00  32 00"
                         "14 0c f5 01 00" +
                         s_Zeros(56) + "64 00 00 00 01";
  EXPECT_EQ(s_Text(TEST_SonarHex(expected)), s_Text(wire));
  // Receiver 1 (or 150 kHz and below): the frequency's own code, bandwidth in bits 0-1, 0xFD.
  auto low = s_Build([](MULTI_TX* c) { S_COPROC_vBuildTxSequenceForSingleDown(c, 10, TXPOWER_LOW, 3, 2000, 83, 1, FALSE, 9, 83); });
  // 0x10 plus the code 1 for 83 kHz. Without receiver two, the same bandwidth 3 stays unshifted as
  // 0x03 in the next byte.
  EXPECT_EQ(low[51], 0x11);
  EXPECT_EQ(low[52], 0x03);
  EXPECT_EQ(low[53], 0xFD);
}

TEST_F(Builders, TwoHundredBesideDownLooking) {
  auto wire = s_Build([](MULTI_TX* c) {
    S_COPROC_vBuildTxSequence200kHzParDIFrequency(c, 9, TXPOWER_MED, 1, 1500, 200, 14, TXPOWER_LOW, 2, 4000, 455, FALSE,
                                                  200);
  });
  // 455 is 0x01c7, sent as c7 01. The count a0 0f is 4,000, the larger of 1,500 and 4,000. Byte 52
  // is 0x21: the down-looking bandwidth 2 in bits 4-5 and the 200 kHz bandwidth 1 in bits 0-1.
  std::string expected = std::string("01 c7 01 c7 01 0e 00 02 04 41 00") +  // DI pulse, channel 1
                         "00 c8 00 c8 00 09 00 01 01 32 00" + EMPTY_PULSE +
                         "02 00 00 00  01 00 00 00  00 00 00 1a  a0 0f 00 00  32 00"
                         "18 21 ed 02 00" +
                         s_Zeros(56) + "64 00 00 00 01";
  EXPECT_EQ(s_Text(TEST_SonarHex(expected)), s_Text(wire));
}

// The cases sit on both sides of each limit: channel 1 begins above 300 kHz, and the receiver
// three bit (0x08) is dropped from 700 kHz. A 200 kHz frequency of 0 empties the second pulse.
TEST_F(Builders, DownLookingFrequencyChoosesChannelAndReceiverThree) {
  struct CASE {
    U16 di;
    U16 f200;
    U8 channel0, channel1, rxFrequency;
  } cases[] = {
      {300, 200, 0x00, 0x00, 0x18}, {301, 200, 0x01, 0x00, 0x18}, {699, 200, 0x01, 0x00, 0x18},
      {700, 200, 0x01, 0x00, 0x10}, {455, 0, 0x01, 0xFF, 0x18},
  };
  for (const CASE& k : cases) {
    auto wire = s_Build([&](MULTI_TX* c) {
      S_COPROC_vBuildTxSequence200kHzParDIFrequency(c, 9, TXPOWER_MED, 1, 1500, k.f200, 14, TXPOWER_LOW, 2, 4000, k.di,
                                                    FALSE, k.f200);
    });
    SCOPED_TRACE(k.di);
    EXPECT_EQ(wire[0], k.channel0);
    EXPECT_EQ(wire[11], k.channel1);
    EXPECT_EQ(wire[51], k.rxFrequency);
    // This holds for the row with frequency 0 too: the emptied pulse gets channel 0xFF yet is
    // still counted.
    EXPECT_EQ(wire[54], 2) << "both pulses count as bursts";
    if (k.f200 == 0) {
      EXPECT_EQ(0, memcmp(&wire[12], "\0\0\0\0", 4)) << "emptied pulse keeps frequency 0";
    }
  }
}

TEST_F(Builders, AlternatingLowFrequencyAndTwoHundredMakesTwoSequences) {
  auto wire = s_Build([](MULTI_TX* c) {
    S_COPROC_vBuildTxSequence200kHzAltLF(c, 20, TXPOWER_HI, 1, 2500, 200, 6, TXPOWER_MED, 3, 1200, 50, FALSE, 0, 200, 50);
  });
  // Each sequence keeps its own sample count, b0 04 = 1,200 and c4 09 = 2,500, since nothing is
  // shared as in the parallel builders. The LF sequence goes first and the final byte, the
  // sequence count, becomes 2.
  std::string expected = std::string("00 32 00 32 00 06 00 01 01 32 00") + EMPTY_PULSE + EMPTY_PULSE +
                         "02 00 00 00  02 00 00 00  00 00 00 1a  b0 04 00 00  32 00"
                         "13 03 fd 01 00"
                         "00 c8 00 c8 00 14 00 01 01 32 00" +
                         EMPTY_PULSE + EMPTY_PULSE +
                         "03 00 00 00  03 00 00 00  00 00 00 1a  c4 09 00 00  32 00"
                         "10 01 fd 01 00"
                         "64 00 00 00 02";
  EXPECT_EQ(s_Text(TEST_SonarHex(expected)), s_Text(wire));
}

TEST_F(Builders, SideLookingSingleBeamBandFollowsTheFrequency) {
  auto wire = s_Build(
      [](MULTI_TX* c) { S_COPROC_vBuildSingleBeamSSPing455kHzLR(c, BEAM_SI_LEFT, 15, TXPOWER_MED, 1, 5000, 455, FALSE); });
  // The one bandwidth 1 appears twice in byte 52: 0x14 = 1 << 4 | 1 << 2.
  std::string expected = std::string("01 c7 01 c7 01 0f 00 02 06 41 00") + EMPTY_PULSE + EMPTY_PULSE +
                         "02 00 00 00  02 00 00 00  00 00 00 1a  88 13 00 00  32 00"
                         "18 14 eb 01 00" +
                         s_Zeros(56) + "64 00 00 00 01";
  EXPECT_EQ(s_Text(TEST_SonarHex(expected)), s_Text(wire));
  // Bit 0x08 is set from 400 to 699 kHz only, so both edges are tried from each side.
  for (auto [f, band] : {std::pair<U16, U8>{399, 0x10}, {400, 0x18}, {699, 0x18}, {700, 0x10}}) {
    auto w = s_Build(
        [&](MULTI_TX* c) { S_COPROC_vBuildSingleBeamSSPing455kHzLR(c, BEAM_SI_RIGHT, 15, TXPOWER_MED, 1, 5000, f, FALSE); });
    EXPECT_EQ(w[51], band) << f;
  }
}

// Every builder with and without bNoTransmit: only the used pulses' mode bytes differ, and
// they become 3.
TEST_F(Builders, NoTransmitTurnsOnlyTheModesOfUsedPulsesToNone) {
  struct CASE {
    const char* name;
    std::function<void(MULTI_TX*, BOOLEAN)> build;
    // Wire positions of the mode bytes of the used pulses. The mode is byte 7 of an 11-byte pulse,
    // and the second sequence starts at 56, which gives 7, 11 + 7 = 18, 56 + 7 = 63 and 56 + 18 =
    // 74.
    std::set<size_t> modes;
  } cases[] = {
      {"SingleDown", [](MULTI_TX* c, BOOLEAN n) { S_COPROC_vBuildTxSequenceForSingleDown(c, 10, TXPOWER_LOW, 3, 2000, 200, 0, n, 0, 200); }, {7}},
      {"200kHzParLF", [](MULTI_TX* c, BOOLEAN n) { S_COPROC_vBuildTxSequence200kHzParLF(c, 12, 2, 3000, 200, TXPOWER_MED, 8, 1, 1000, 83, TXPOWER_HI, n, 0, 200, 83); }, {7, 18}},
      {"200kHz", [](MULTI_TX* c, BOOLEAN n) { S_COPROC_vBuildTxSequence200kHz(c, 12, TXPOWER_MED, 1, 3000, 200, n, 200); }, {7}},
      {"ParDI", [](MULTI_TX* c, BOOLEAN n) { S_COPROC_vBuildTxSequence200kHzParDIFrequency(c, 9, TXPOWER_MED, 1, 1500, 200, 14, TXPOWER_LOW, 2, 4000, 455, n, 200); }, {7, 18}},
      {"Alt455ParDI", [](MULTI_TX* c, BOOLEAN n) { S_COPROC_vBuildTxSequence200kHzAlt455kHzParDIFrequency(c, 9, TXPOWER_MED, 1, 1500, 200, 11, TXPOWER_HI, 1, 900, 455, 14, TXPOWER_LOW, 2, 4000, 800, n, 200, 455); }, {7, 18, 63}},
      {"Alt83And50ParDI", [](MULTI_TX* c, BOOLEAN n) { S_COPROC_vBuildTxSequence200kHzAlt83And50kHzParDIFrequency(c, 9, TXPOWER_MED, 1, 1500, 200, 11, TXPOWER_HI, 1, 900, 83, 14, TXPOWER_LOW, 2, 4000, 800, n, 200, 83); }, {7, 18, 63}},
      {"AltDownLooking", [](MULTI_TX* c, BOOLEAN n) { S_COPROC_vBuildTxSequence200kHzAltDownLookingPing(c, 9, TXPOWER_MED, 1, 1500, 200, 11, TXPOWER_HI, 1, 900, 455, n, 200, 455); }, {7, 63}},
      {"SingleBeamDI", [](MULTI_TX* c, BOOLEAN n) { S_COPROC_vBuildSingleBeamDIPing(c, BEAM_DI, 14, TXPOWER_LOW, 2, 4000, 800, n); }, {7}},
      {"AltLF", [](MULTI_TX* c, BOOLEAN n) { S_COPROC_vBuildTxSequence200kHzAltLF(c, 20, TXPOWER_HI, 1, 2500, 200, 6, TXPOWER_MED, 3, 1200, 50, n, 0, 200, 50); }, {7, 63}},
      {"ParHigh", [](MULTI_TX* c, BOOLEAN n) { S_COPROC_vBuildTxSequence200kHzParHighFrequency(c, 9, TXPOWER_MED, 1, 1500, 200, 15, TXPOWER_HI, 2, 5000, 455, n, 200); }, {7, 18}},
      {"AltLFParHigh", [](MULTI_TX* c, BOOLEAN n) { S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequency(c, 9, TXPOWER_MED, 1, 1500, 200, 6, TXPOWER_LOW, 3, 1200, 50, 15, TXPOWER_HI, 2, 5000, 455, n, 200, 50); }, {7, 18, 63, 74}},
      {"SingleBeamSS", [](MULTI_TX* c, BOOLEAN n) { S_COPROC_vBuildSingleBeamSSPing455kHzLR(c, BEAM_SI_LEFT, 15, TXPOWER_MED, 1, 5000, 455, n); }, {7}},
      {"DISonarTest", [](MULTI_TX* c, BOOLEAN n) { S_COPROC_vBuildTxSequenceForDISonarTest(c, 15, TXPOWER_MED, 1, 5000, 455, 2, n, 4); }, {7}},
  };
  for (const CASE& k : cases) {
    SCOPED_TRACE(k.name);
    auto on = s_Build([&](MULTI_TX* c) { k.build(c, FALSE); });
    auto off = s_Build([&](MULTI_TX* c) { k.build(c, TRUE); });
    std::set<size_t> differing;
    for (size_t i = 0; i < on.size(); i++) {
      if (on[i] != off[i]) differing.insert(i);
    }
    // Comparing whole sets catches a mode that failed to change as well as any other byte that
    // changed.
    EXPECT_EQ(differing, k.modes);
    // The set shows only that these bytes differ, so their new value needs its own check.
    for (size_t i : k.modes) EXPECT_EQ(off[i], TXMODE_NONE);
  }
}

TEST_F(Builders, AllBeamsCommandIsLeftAsTheCallerPreparedIt) {
  MULTI_TX before{};
  std::vector<U8> pattern(MULTI_TX_WIRE_SIZE);
  // XOR with the index gives each of the 117 bytes a different value, so a byte that is
  // overwritten or moved shows up.
  for (size_t i = 0; i < pattern.size(); i++) pattern[i] = static_cast<U8>(0xA5 ^ i);
  S_MULTI_TX_vDecode(pattern.data(), &before);
  s_u32Feet = 42;
  // This build serves only to leave 42 as the last set depth. It overwrites the command, which is
  // why the pattern is decoded into it again on the next line.
  S_COPROC_vBuildTxSequence200kHz(&before, 1, TXPOWER_LOW, 0, 10, 200, FALSE, 200);  // last set depth 42
  S_MULTI_TX_vDecode(pattern.data(), &before);
  // The source now differs from the stored 42, so a builder that read it would be noticed.
  s_u32Feet = 77;
  MULTI_TX c = before;
  S_COPROC_vBuildTxSequenceForAllBeams(&c, 10, 2000, 200, 200, TXPOWER_MED, 8, 1000, 83, 83, TXPOWER_MED, 15, 5000, 455,
                                       455, TXPOWER_HI, 14, 4000, 800, 800, TXPOWER_LOW, BOTH, 26, 1, 0);
  std::vector<U8> after(MULTI_TX_WIRE_SIZE);
  S_MULTI_TX_vEncode(&c, after.data());
  EXPECT_EQ(s_Text(pattern), s_Text(after));
  EXPECT_EQ(S_COPROC_u32GetLastSetDepth(), 42u) << "not even the set depth is written";
  // Its single-transmit sister writes the set depth alone.
  S_COPROC_vBuildTxSequenceForAllBeamsSingleTx(&c, 10, 2000, 200, 200, TXPOWER_MED, 8, 1000, 83, 83, TXPOWER_MED, 15, 5000,
                                               455, 455, TXPOWER_HI, 14, 4000, 800, 800, TXPOWER_LOW, 26, 0, 0);
  S_MULTI_TX_vEncode(&c, after.data());
  EXPECT_EQ(0, memcmp(after.data(), pattern.data(), 112));
  // 0x4d is 77, the new feet value, low byte first. The bytes before it must still hold the
  // pattern.
  EXPECT_EQ(0, memcmp(after.data() + 112, "\x4d\x00\x00\x00", 4));
  EXPECT_EQ(S_COPROC_u32GetLastSetDepth(), 77u);
}

TEST_F(Builders, LastSetDepthFollowsEveryBuilder) {
  // Zero and the largest U32 are included because the feet must pass through unscaled and
  // unclamped.
  for (U32 feet : {0u, 1u, 330u, 0xFFFFFFFFu}) {
    s_u32Feet = feet;
    MULTI_TX c{};
    S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequency(&c, 9, TXPOWER_MED, 1, 1500, 200, 6, TXPOWER_LOW, 3, 1200, 50, 15,
                                                         TXPOWER_HI, 2, 5000, 455, FALSE, 200, 50);
    EXPECT_EQ(c.u32SetDepth, feet);
    EXPECT_EQ(S_COPROC_u32GetLastSetDepth(), feet);
  }
}

// Arguments run from receiver three down to one. Bit 4 is set in all three results. 455 kHz on
// receiver three adds 8, 200 kHz on receiver two adds 4, and receiver one adds 3 for 50 kHz, 1 for
// 83 kHz and 0 for 200 kHz: 0x10 + 8 + 4 + 3 = 0x1F.
TEST(RxFrequencies, ReceiverBitsFromTheThreeFrequencies) {
  EXPECT_EQ(S_COPROC_u8SetRxFrequencies(RXFREQ_455KHZ, RXFREQ_200KHZ, RXFREQ_50KHZ), 0x1F);
  EXPECT_EQ(S_COPROC_u8SetRxFrequencies(RXFREQ_800KHZ, RXFREQ_455KHZ, RXFREQ_83KHZ), 0x11);
  EXPECT_EQ(S_COPROC_u8SetRxFrequencies(RXFREQ_UNUSED, RXFREQ_UNUSED, RXFREQ_200KHZ), 0x10);
}

// Channel 1 needs both a frequency above 300 and a suitable output: 455 on output 1 stays on
// channel 0, while 301 on output 4 moves to 1. A zero start or end frequency gives 255, the mark
// of an unused pulse.
TEST(PulseRule, ChannelFromFrequencyAndOutput) {
  struct CASE {
    U16 f, end;
    U8 output, channel;
  } cases[] = {{200, 200, 1, 0}, {455, 455, 1, 0}, {301, 301, 4, 1}, {300, 300, 4, 0}, {0, 455, 4, 255}, {455, 0, 6, 255}};
  for (const CASE& k : cases) {
    TX_PULSE p{};
    vSetTxPulse(&p, k.f, 9, TXMODE_DMA, k.output, FALSE, k.end);
    EXPECT_EQ(p.u8ChannelId, k.channel) << k.f << " " << k.end;
    // 65 is the 0x41 seen in the down-looking and side-looking pulses. It holds here for each
    // frequency and output, even for an emptied pulse.
    EXPECT_EQ(p.u8DutyCycle, 65);
  }
}

}  // namespace
