// The paddle wheel: the host's pulse counter and its control verb, the driver's pulse
// differences, and the water speed with an injected stopwatch clock.
#include "board/devices/h_speed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "board/devices/dd_speed.h"
#include "board/host/hostctl.h"
#include "board/host/hostfs.h"
#include "board/host/paddle_dev.h"
#include "board/util/u_convert.h"
#include "support/child_process.h"

namespace {

// Milliseconds shown to the speed code as its stopwatch. Time moves only when a test adds to it,
// so the elapsed time in each rate is exact.
std::atomic<U32> s_u32Now{0};
U32 s_u32FakeMillis(void) { return s_u32Now.load(); }

// The counter, its settings and the driver's reference outlive a single test, so SetUp puts them
// all back to a known state, and the first pulse read of each test has no reference yet.
class Paddle : public testing::Test {
 protected:
  void SetUp() override {
    HOSTFS_vInit();
    PADDLE_DEV_vStart();
    // The test that sets this variable leaves it set. Clearing it must come before the settings
    // are read again, or the device would stay missing and the driver's init below would fail.
    unsetenv("TOLVIN_NO_PADDLE");
    PADDLE_DEV_vReadSettings();
    PADDLE_DEV_vSetShortRead(FALSE);
    PADDLE_DEV_vSetCount(0);
    DD_SPEED_vReset();
    DD_SPEED_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    H_SPEED_vReset();
    s_u32Now.store(100000);
    H_SPEED_vSetClock(s_u32FakeMillis);
  }
  void TearDown() override {
    H_SPEED_vSetClock(nullptr);
    DD_SPEED_vReset();
    PADDLE_DEV_vSetShortRead(FALSE);
  }
};

TEST_F(Paddle, TheDeviceReadsTheRunningCount) {
  int fd = HOSTFS_open("/dev/paddlewheel", O_RDONLY);
  ASSERT_NE(fd, -1);
  // Starts at 1 so that a read which writes nothing can't pass for a count of 0.
  U32 count = 1;
  ASSERT_EQ(pread(fd, &count, 4, 0), 4);
  EXPECT_EQ(count, 0u);
  PADDLE_DEV_vAdd(25);
  PADDLE_DEV_vAdd(5);
  ASSERT_EQ(pread(fd, &count, 4, 0), 4);
  EXPECT_EQ(count, 30u);
  EXPECT_EQ(PADDLE_DEV_u32Count(), 30u);
  // 0xFFFFFFFE + 3 is 2^32 + 1, which leaves 1 in 32 bits.
  PADDLE_DEV_vSetCount(0xFFFFFFFE);
  PADDLE_DEV_vAdd(3);  // wraps
  ASSERT_EQ(pread(fd, &count, 4, 0), 4);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(HOSTFS_close(fd), 0);
}

TEST_F(Paddle, NoPaddleSettingMakesTheOpenFail) {
  setenv("TOLVIN_NO_PADDLE", "1", 1);
  PADDLE_DEV_vReadSettings();
  EXPECT_EQ(HOSTFS_open("/dev/paddlewheel", O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(Paddle, ControlVerbRaisesTheCount) {
  EXPECT_TRUE(HOSTCTL_bExecuteLine("paddle add 25"));
  EXPECT_TRUE(HOSTCTL_bExecuteLine("paddle add 0 # nothing"));
  EXPECT_EQ(PADDLE_DEV_u32Count(), 25u);
  EXPECT_TRUE(HOSTCTL_bExecuteLine("paddle add 4294967295"));  // wraps to 24
  EXPECT_EQ(PADDLE_DEV_u32Count(), 24u);
  // Signs, missing or extra words, trailing letters and values above 4294967295 are refused whole,
  // so the count below is still 24.
  for (const char* bad : {"paddle", "paddle add", "paddle add -1", "paddle add 4294967296", "paddle add 12345678901",
                          "paddle sub 3", "paddle add 1x", "paddle add 1 2", "paddle add +5"}) {
    EXPECT_FALSE(HOSTCTL_bExecuteLine(bad)) << bad;
  }
  EXPECT_EQ(PADDLE_DEV_u32Count(), 24u);
}

TEST_F(Paddle, PulsesAreDifferencesOfTheCount) {
  PADDLE_DEV_vSetCount(0xFFFFFFF0);
  EXPECT_EQ(DD_SPEED_u32GetPulses(), 0u);  // the first read only sets the reference
  // In unsigned 32-bit arithmetic 0x0000000F - 0xFFFFFFF0 is 15 + 16 = 31, so a wrap between two
  // reads loses no pulses.
  PADDLE_DEV_vSetCount(0x0000000F);
  EXPECT_EQ(DD_SPEED_u32GetPulses(), 31u);  // the count wrapped
  EXPECT_EQ(DD_SPEED_u32GetPulses(), 0u);
  PADDLE_DEV_vAdd(7);
  EXPECT_EQ(DD_SPEED_u32GetPulses(), 7u);
}

TEST_F(Paddle, AShortReadCountsNoPulses) {
  PADDLE_DEV_vSetCount(100);
  EXPECT_EQ(DD_SPEED_u32GetPulses(), 0u);
  // These five pulses arrive before the short read and must not be lost: the reference stays at
  // 100, so the next full read gives 105 - 100.
  PADDLE_DEV_vAdd(5);
  PADDLE_DEV_vSetShortRead(TRUE);
  EXPECT_EQ(DD_SPEED_u32GetPulses(), 0u);
  PADDLE_DEV_vSetShortRead(FALSE);
  EXPECT_EQ(DD_SPEED_u32GetPulses(), 5u);  // the reference stayed
}

TEST_F(Paddle, ShortReadBeforeTheFirstSetsNoReference) {
  PADDLE_DEV_vSetCount(40);
  PADDLE_DEV_vSetShortRead(TRUE);
  EXPECT_EQ(DD_SPEED_u32GetPulses(), 0u);
  PADDLE_DEV_vSetShortRead(FALSE);
  // Had the short read left a reference of 0, this call would report 40 pulses that were never
  // turned.
  EXPECT_EQ(DD_SPEED_u32GetPulses(), 0u);  // now the reference
  PADDLE_DEV_vAdd(2);
  EXPECT_EQ(DD_SPEED_u32GetPulses(), 2u);
}

TEST_F(Paddle, SpeedFromPulsesAndTime) {
  const float unset = -1.0f;
  float speed = unset;
  EXPECT_FALSE(H_SPEED_bGetSpeed(&speed));  // first call
  EXPECT_EQ(speed, unset);

  PADDLE_DEV_vAdd(25);
  s_u32Now += 1000;
  EXPECT_TRUE(H_SPEED_bGetSpeed(&speed));
  // 25 pulses in 1000 ms are 25 a second, which falls in band 2: 25 * 1.7651114 * 0.1 is about
  // 4.413 knots, or 2.2701 m/s.
  float expected = static_cast<float>(dConvertToInternal(25 * 1.7651114 * 0.1, D_SPEED, U_KNOTS));
  EXPECT_FLOAT_EQ(speed, expected);
  EXPECT_NEAR(speed, 2.2701, 1e-4);

  PADDLE_DEV_vAdd(150);
  s_u32Now += 1000;
  EXPECT_TRUE(H_SPEED_bGetSpeed(&speed));
  EXPECT_FLOAT_EQ(speed, static_cast<float>(dConvertToInternal(150 * 1.9188033 * 0.1, D_SPEED, U_KNOTS)));

  // No pulses: speed 0, the plausibility stays.
  s_u32Now += 1000;
  EXPECT_TRUE(H_SPEED_bGetSpeed(&speed));
  EXPECT_EQ(speed, 0.0f);

  // No time: FALSE, nothing written.
  speed = unset;
  // The clock stands still since the last call, so there is no interval to divide by.
  PADDLE_DEV_vAdd(10);
  EXPECT_FALSE(H_SPEED_bGetSpeed(&speed));
  EXPECT_EQ(speed, unset);

  // Above 50 m/s is implausible, and stays so while no pulses come.
  PADDLE_DEV_vAdd(2000);
  s_u32Now += 1000;
  // 2000 pulses a second give about 384 knots, some 197 m/s. The speed is written even though the
  // result is FALSE, so callers must check the result and not the value.
  EXPECT_FALSE(H_SPEED_bGetSpeed(&speed));
  EXPECT_GT(speed, 50.0f);
  s_u32Now += 1000;
  // An interval without pulses writes 0 but keeps the last verdict: TRUE after the plausible speed
  // above, FALSE here.
  EXPECT_FALSE(H_SPEED_bGetSpeed(&speed));
  EXPECT_EQ(speed, 0.0f);
}

TEST_F(Paddle, Bands) {
  struct Case {
    U32 pulses;
    U32 millis;
    int band;
  };
  // The band follows the rate, not the pulse count: 3 pulses in 100 ms are 30 a second, band 2.
  // Upper limits are inclusive, so 10 a second is still band 0 and 11 is band 1; everything above
  // 100 shares band 10, even the largest count in one millisecond.
  const Case cases[] = {
      {1, 2000, 0},  {10, 1000, 0},  {11, 1000, 1},  {25, 1000, 2},    {20, 1000, 1},      {21, 1000, 2},
      {100, 1000, 9}, {101, 1000, 10}, {150, 1000, 10}, {0xFFFFFFFF, 1, 10}, {3, 100, 2},
  };
  for (const Case& c : cases) {
    int band = -1;
    float speed = H_SPEED_fCalculateSpeed(c.pulses, c.millis, &band);
    EXPECT_EQ(band, c.band) << c.pulses << " in " << c.millis;
    double rate = c.pulses / (c.millis * 0.001);
    EXPECT_FLOAT_EQ(speed, static_cast<float>(dConvertToInternal(rate * SpeedConvFactor[c.band] * 0.1, D_SPEED, U_KNOTS)));
  }
  // The loop takes its factors from the same table as the code, so a wrong entry would pass there;
  // these literals pin three of them.
  EXPECT_EQ(SpeedConvFactor[0], 2.2063894f);
  EXPECT_EQ(SpeedConvFactor[2], 1.7651114f);
  EXPECT_EQ(SpeedConvFactor[10], 1.9188033f);
}

TEST(PaddleMissing, IsFatalAtStart) {
  // The failing init ends the process, so it runs in a child. Status 10 shows that it never
  // returned, since the _exit(0) after it would give 0.
  ChildResult child = TEST_RunInChild([] {
    HOSTFS_vInit();
    PADDLE_DEV_vStart();
    setenv("TOLVIN_NO_PADDLE", "1", 1);
    PADDLE_DEV_vReadSettings();
    DD_SPEED_vReset();
    H_SPEED_vInit();
    _exit(0);
  });
  EXPECT_EQ(child.status, 10);
  EXPECT_NE(child.out.find("DD_SPEED_vInit open?"), std::string::npos) << child.out;
}

}  // namespace
