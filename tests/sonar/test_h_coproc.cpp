// The front end's device layer on the host's simulated front end (no pacing): the receive size
// the commands announce, the transfer directions, the analogue inputs and the transmit power.
#include "sonar/frontend/h_coproc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "board/host/hostfs.h"
#include "unit/power/t_battery.h"
#include "sonar/frontend/sonar_dev.h"
#include "core/store/h_database.h"
#include "core/service/options.h"
#include "sonar/frontend/h_xmitpower.h"
#include "sonar/frontend/s_multi_tx.h"
#include "support/service_fixture.h"

namespace {

// Time in milliseconds that the device layer is given; a test moves it on by hand, so the
// half-second rule needs no real waiting.
std::atomic<U32> s_u32Now{0};
U32 s_u32Clock(void) { return s_u32Now.load(); }

class DeviceLayer : public testing::Test {
 protected:
  // The environment is set before SONAR_DEV_vReset and H_COPROC_vInitialize, the order the tests
  // below repeat when they take a device away.
  void SetUp() override {
    TEST_vServiceInit();
    HOSTFS_vInit();
    H_DATABASE_vInit();
    SONAR_DEV_vStart();
    unsetenv("TOLVIN_NO_SONAR");
    unsetenv("TOLVIN_NO_AIN");
    setenv("TOLVIN_SONAR_PACE", "none", 1);
    SONAR_DEV_vReset();
    opt_noadc = FALSE;
    s_u32Now.store(1000);
    H_COPROC_vSetClock(s_u32Clock);
    H_COPROC_vResetForTest();
    H_COPROC_vInitialize();
    ASSERT_NE(gpu8NonCachedDataBlock, nullptr);
  }
  void TearDown() override { H_COPROC_vSetClock(nullptr); }

  // A command of `sequences` copies of one sequence with these counts, sent.
  S32 Send(U8 sequences, U32 samples, U16 noise, U32 samples2 = 0) {
    // Receive fills the same buffer, so the last ping's bytes are cleared first, or they would go
    // out as part of the command.
    memset(gpu8NonCachedDataBlock, 0, MULTI_TX_WIRE_SIZE);
    S_MULTI_TX_vPut32(gpu8NonCachedDataBlock + TX_SEQUENCE_SAMPLES_OFFSET, samples);
    S_MULTI_TX_vPut16(gpu8NonCachedDataBlock + TX_SEQUENCE_NOISE_OFFSET, noise);
    // The second sequence starts 56 bytes after the first. Its noise count is not set and stays 0
    // from the memset.
    S_MULTI_TX_vPut32(gpu8NonCachedDataBlock + 56 + TX_SEQUENCE_SAMPLES_OFFSET, samples2);
    gpu8NonCachedDataBlock[MULTI_TX_SEQUENCE_COUNT_OFFSET] = sequences;
    return H_COPROC_s32Transfer(gpu8NonCachedDataBlock, MULTI_TX_WIRE_SIZE, SEND_TO_COPROC);
  }
  // Asks for the full transfer size; the result is the length of the ping, such as 3210, or -1 on
  // failure.
  S32 Receive() { return H_COPROC_s32Transfer(gpu8NonCachedDataBlock, COPROC_TRANSFER_BYTES, RECEIVE_FROM_COPROC); }
};

// The size is 60 + 3 * samples + 3 * noise, here 60 + 3000 + 150 = 3210. The later noise count of
// 20 would bring it down to 3120 if the largest count were not kept.
TEST_F(DeviceLayer, ReceiveSizeFollowsSamplesAndTheLargestNoiseCount) {
  EXPECT_EQ(H_COPROC_u32ReceiveSize(), 0u) << "nothing to read before the first command";
  ASSERT_EQ(Send(1, 1000, 50), 117);
  EXPECT_EQ(H_COPROC_u32ReceiveSize(), 3210u);
  EXPECT_EQ(Receive(), 3210);
  ASSERT_EQ(Send(1, 1000, 20), 117);
  EXPECT_EQ(H_COPROC_u32ReceiveSize(), 3210u) << "the noise count only grows";
  EXPECT_EQ(H_COPROC_u16NoiseSampleSize(), 50);
  ASSERT_EQ(Send(0, 5000, 50), 117);
  EXPECT_EQ(H_COPROC_u32ReceiveSize(), 3210u) << "a command of no sequences keeps the size";
  ASSERT_EQ(Send(2, 800, 50, 1200), 117);
  EXPECT_EQ(H_COPROC_u32ReceiveSize(), 60u + 3 * 1200 + 3 * 50) << "the larger of both sequences";
  EXPECT_EQ(Receive(), static_cast<S32>(60 + 3 * 1200)) << "the second ping runs the second sequence (no noise)";
}

TEST_F(DeviceLayer, ReceiveNeverAsksMoreThanTheBufferHolds) {
  // Without a limit 71000 samples would need 60 + 213000 + 150 = 213210 bytes, above the cap of
  // 213120. With 0xFFFFFFFF the sum wraps in 32 bits to 207, so a limit applied after such a sum
  // would miss it.
  for (U32 samples : {71000u, 71020u, 0xFFFFFFFFu}) {
    ASSERT_EQ(Send(1, samples, 50), 117);
    EXPECT_EQ(H_COPROC_u32ReceiveSize(), 213120u) << samples;
    EXPECT_EQ(Receive(), 213120) << samples;
  }
  // 60 + 212910 + 150 is 213120, exactly the cap; one sample less gives 213117.
  ASSERT_EQ(Send(1, 70970, 50), 117);
  EXPECT_EQ(H_COPROC_u32ReceiveSize(), 213120u);
  ASSERT_EQ(Send(1, 70969, 50), 117);
  EXPECT_EQ(H_COPROC_u32ReceiveSize(), 213117u);
}

TEST_F(DeviceLayer, TransfersOtherThanSendAndReceiveFail) {
  ASSERT_EQ(Send(1, 100, 50), 117);
  EXPECT_EQ(H_COPROC_s32Transfer(gpu8NonCachedDataBlock, 117, COPROC_INVALID), -1);
  EXPECT_EQ(H_COPROC_s32Transfer(gpu8NonCachedDataBlock, 117, static_cast<COPROC_DATA_DIRECTION>(3)), -1);
  EXPECT_TRUE(H_COPROC_bCoprocessorReady());
}

TEST_F(DeviceLayer, WithoutTheDeviceEveryTransferFails) {
  setenv("TOLVIN_NO_SONAR", "1", 1);
  // SetUp has already started the layer with the device present, so the variable needs a new reset
  // and start to take effect.
  SONAR_DEV_vReset();
  H_COPROC_vResetForTest();
  H_COPROC_vInitialize();
  EXPECT_FALSE(H_COPROC_bCoprocessorReady());
  EXPECT_EQ(Send(1, 100, 50), -1);
  EXPECT_EQ(Receive(), -1);
  unsetenv("TOLVIN_NO_SONAR");
}

TEST_F(DeviceLayer, AnalogueInputsAreReadAtMostEveryHalfSecond) {
  H_COPROC_vReadAdcInputs();
  EXPECT_EQ(SONAR_DEV_u32AinReads(), 3u) << "the first call always reads";
  U32 value = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("AD05"), &value, nullptr, nullptr));
  // The reading of 3000 set below is stored as 48000, 16 times as much; 35200 is then a reading of
  // 2200.
  EXPECT_EQ(value, 35200u);
  EXPECT_NEAR(T_BATTERY_fVolts(value), 13.2, 0.2) << "the battery task's reading of the default input";
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("AD00"), &value, nullptr, nullptr));
  EXPECT_EQ(value, 65520u);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("AD02"), &value, nullptr, nullptr));
  EXPECT_EQ(value, 65520u);
  s_u32Now += 100;
  ASSERT_TRUE(SONAR_DEV_bSceneLine("ain 0 3000"));
  H_COPROC_vReadAdcInputs();
  EXPECT_EQ(SONAR_DEV_u32AinReads(), 3u) << "100 ms later: no read";
  // 1100 + 400 is 1500, exactly 500 after the read at 1000: the limit itself is enough.
  s_u32Now += 400;
  H_COPROC_vReadAdcInputs();
  EXPECT_EQ(SONAR_DEV_u32AinReads(), 6u) << "500 ms after the read";
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("AD05"), &value, nullptr, nullptr));
  EXPECT_EQ(value, 48000u);
  // A receive of more than 8 bytes reads them too.
  s_u32Now += 500;
  ASSERT_EQ(Send(1, 10, 0), 117);
  // 60 + 3 * 10 samples and no noise make 90 bytes, well over 8.
  ASSERT_EQ(Receive(), 90);
  EXPECT_EQ(SONAR_DEV_u32AinReads(), 9u);
}

TEST_F(DeviceLayer, MissingInputsSwitchTheInputsOff) {
  setenv("TOLVIN_NO_AIN", "1", 1);
  SONAR_DEV_vReset();
  H_COPROC_vResetForTest();
  // Without this, a value stored while the inputs were still there could answer the fetch at the
  // end.
  H_DATABASE_vDeleteEntry(FCID("AD05"));
  H_COPROC_vInitialize();
  EXPECT_TRUE(opt_noadc);
  H_COPROC_vReadAdcInputs();
  EXPECT_EQ(SONAR_DEV_u32AinReads(), 0u);
  EXPECT_FALSE(H_DATABASE_bFetchU32(FCID("AD05"), nullptr, nullptr, nullptr));
  unsetenv("TOLVIN_NO_AIN");
  opt_noadc = FALSE;
}

TEST(TransmitPower, DepthBands) {
  // Both limits belong to the middle band: 15.0 and 55.0 give TXPOWER_MED. The second argument
  // makes no difference at these depths.
  struct CASE {
    float metres;
    TXPOWER power;
  } cases[] = {{0.0f, TXPOWER_LOW}, {14.9f, TXPOWER_LOW}, {15.0f, TXPOWER_MED},
               {55.0f, TXPOWER_MED}, {55.1f, TXPOWER_HI}, {300.0f, TXPOWER_HI}};
  for (const CASE& k : cases) {
    EXPECT_EQ(H_XMITPOWER_eSelectTransmitPower(k.metres, FALSE), k.power) << k.metres;
    EXPECT_EQ(H_XMITPOWER_eSelectTransmitPower(k.metres, TRUE), k.power) << k.metres;
  }
}

}  // namespace
