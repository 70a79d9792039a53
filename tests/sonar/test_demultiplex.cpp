// Taking receive blocks apart, against blocks written out by hand.
#include "sonar/frontend/s_demultiplex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/sonar_bytes.h"

namespace {

// Channels are interleaved three bytes to a group, noise values first and samples after them, so
// value i of a channel sits at channel + 3 * i. For channel 1 the noise comes from bytes 1 and 4
// and the samples from 1 + 3 * 2 = 7, then 10 and 13.
TEST(Demultiplex, ChannelOneWithTwoNoiseValuesAndThreeSamples) {
  // Sample data where byte i holds i + 100.
  U8 data[32];
  for (U32 i = 0; i < sizeof data; i++) data[i] = static_cast<U8>(100 + i);
  U8 noise[2] = {0, 0};
  U8 samples[4] = {0, 0, 0, 0xEE};
  S_DEMULTIPLEX_vGetExtractRxData(data, 1, 2, 3, noise, samples);
  EXPECT_EQ(noise[0], 101);
  EXPECT_EQ(noise[1], 104);
  EXPECT_EQ(samples[0], 107);
  EXPECT_EQ(samples[1], 110);
  EXPECT_EQ(samples[2], 113);
  EXPECT_EQ(samples[3], 0xEE) << "nothing past the count";
}

TEST(Demultiplex, NullBuffersSkipTheirPartAndSamplesStayBehindTheNoise) {
  U8 data[64];
  for (U32 i = 0; i < sizeof data; i++) data[i] = static_cast<U8>(i);
  U8 samples[2] = {};
  // Leaving out the noise buffer must not move the samples: they still start behind four noise
  // groups, at 4 * 3 = 12.
  S_DEMULTIPLEX_vGetExtractRxData(data, 0, 4, 2, nullptr, samples);
  EXPECT_EQ(samples[0], 12);
  EXPECT_EQ(samples[1], 15);
  U8 noise[4] = {};
  S_DEMULTIPLEX_vGetExtractRxData(data, 2, 4, 9, noise, nullptr);
  EXPECT_EQ(0, memcmp(noise, "\x02\x05\x08\x0b", 4));
  S_DEMULTIPLEX_vGetExtractRxData(data, 2, 4, 0, nullptr, nullptr);  // neither: nothing touched
}

TEST(Demultiplex, ChannelTwoFirstEchoBehindFiftyNoiseValues) {
  std::vector<U8> block(60 + 3 * 60, 0);
  // Index 212 is 60 header bytes + 3 * 50 noise bytes + 2 for the channel, which is the first
  // sample of channel 2.
  block[212] = 0x5A;
  TX_SEQUENCE echo{};
  U8* data = nullptr;
  EXPECT_TRUE(S_DEMULTIPLEX_bExtractTxSequence(block.data(), &echo, &data));
  EXPECT_EQ(data, block.data() + 60);
  U8 sample = 0;
  S_DEMULTIPLEX_vGetExtractRxData(data, 2, 50, 1, nullptr, &sample);
  EXPECT_EQ(sample, 0x5A);
}

TEST(Demultiplex, EchoedSequenceFromHandWrittenBlock) {
  std::string head =
      "de ad be ef"                          // not interpreted
      "00 c8 00 c8 00 0a 00 02 01 32 00"     // 200 kHz, 10 cycles
      "ff 00 00 00 00 00 00 03 00 32 00"
      "ff 00 00 00 00 00 00 03 00 32 00"
      "01 00 00 00 01 00 00 00 00 00 00 1a"  // powers, levels, ping rate, sample rate
      "20 00 00 00 00 01"                    // 32 samples, 256 noise values
      "fc 01 f5 01 01";                      // receivers, one burst, transmit failed
  std::vector<U8> block = TEST_SonarHex(head);
  ASSERT_EQ(block.size(), 60u);
  TX_SEQUENCE echo{};
  U8* data = nullptr;
  S_DEMULTIPLEX_bExtractTxSequence(block.data(), &echo, &data);
  // Numbers in the block are stored low byte first: c8 00 reads as 200, and 00 01 as 256 noise
  // values.
  EXPECT_EQ(echo.TxPulse[0].u16TxFreq, 200);
  EXPECT_EQ(echo.TxPulse[0].u16TxCycles, 10);
  EXPECT_EQ(echo.TxPulse[1].u8ChannelId, 255);
  EXPECT_EQ(echo.u32Samples, 32u);
  EXPECT_EQ(echo.u16NoiseSamples, 256);
  EXPECT_EQ(echo.bRxFrequency, 0xFC);
  EXPECT_EQ(echo.bTxFail, 1);
  TX_SEQUENCE copy{};
  S_COPROC_vCopyAndConvertEndianTxSequence(&echo, &copy);
  EXPECT_EQ(copy.u32Samples, 32u);
  EXPECT_EQ(copy.TxPulse[0].u16EndFreq, 200);
  TX_SEQUENCE same = echo;
  S_COPROC_vCopyAndConvertEndianTxSequence(&same, &same);
  // Encoding both records compares them field by field as 56 bytes, so any struct padding cannot
  // affect the result.
  U8 a[56], b[56];
  S_MULTI_TX_vEncodeSequence(&same, a);
  S_MULTI_TX_vEncodeSequence(&echo, b);
  EXPECT_EQ(0, memcmp(a, b, 56)) << "the same record is left as it was";
}

TEST(Demultiplex, SamplesWithinTheBytesRead) {
  // The expected count is how many of the channel's sample positions fall inside the bytes after
  // the 60-byte header, capped by the count asked for. With 30 such bytes, channel 0 and 4 noise
  // values, positions 12, 15 up to 27 give 6; a 31st byte adds position 30 and gives 7. Nothing
  // received must give 0, not a wrapped difference.
  struct CASE {
    U32 received;
    U8 channel;
    U16 noise;
    U32 asked, within;
  } cases[] = {{60 + 3 * 10, 0, 4, 100, 6}, {60 + 3 * 10, 2, 4, 3, 3}, {60 + 3 * 10 + 1, 1, 4, 100, 6},
               {60 + 3 * 10 + 1, 0, 4, 100, 7}, {60, 0, 0, 10, 0}, {0, 2, 50, 10, 0}, {213120, 0, 50, 0xFFFFFFFF, 70970}};
  for (const CASE& k : cases) {
    EXPECT_EQ(S_DEMULTIPLEX_u32SamplesWithin(k.received, k.channel, k.noise, k.asked), k.within)
        << k.received << " " << int(k.channel);
  }
}

}  // namespace
