// The host's simulated front end: the receive block it makes from a command and a scene, its
// receivers, faults and scene lines.
#include "sonar/frontend/sonar_dev.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "board/host/hostctl.h"
#include "board/host/hostfs.h"
#include "sonar/frontend/h_ppi_motor.h"
#include "sonar/frontend/s_coproc.h"
#include "sonar/frontend/s_multi_tx.h"
#include "support/service_fixture.h"

namespace {

// The scene's clock in the tests: still unless a test moves it.
U64 s_u64FakeNowUs = 0;
U64 s_u64FakeClock(void) { return s_u64FakeNowUs; }
U32 s_u32NoLowerRange(void) { return 0; }

class FrontEnd : public testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    HOSTFS_vInit();
    SONAR_DEV_vStart();
    unsetenv("TOLVIN_NO_SONAR");
    setenv("TOLVIN_SONAR_PACE", "none", 1);
    s_u64FakeNowUs = 0;
    SONAR_DEV_vSetClock(s_u64FakeClock);
    SONAR_DEV_vReset();
    S_COPROC_vSetLowerRangeSource(s_u32NoLowerRange);
  }
  void TearDown() override {
    SONAR_DEV_vSetClock(nullptr);
    S_COPROC_vSetLowerRangeSource(nullptr);
  }
  void Send(const MULTI_TX& command) {
    U8 c[MULTI_TX_WIRE_SIZE];
    S_MULTI_TX_vEncode(&command, c);
    ASSERT_EQ(SONAR_DEV_sWriteCommand(c, sizeof c), 117);
  }
  // One sequence of `samples` echo and `noise` noise values with this receiver enable byte.
  void Command(U32 samples, U16 noise, U8 rxEnable, U8 sequences = 1, U32 samples2 = 0) {
    U8 c[MULTI_TX_WIRE_SIZE] = {};
    S_MULTI_TX_vPut32(c + TX_SEQUENCE_SAMPLES_OFFSET, samples);
    S_MULTI_TX_vPut16(c + TX_SEQUENCE_NOISE_OFFSET, noise);
    c[53] = rxEnable;
    c[1] = 200;
    S_MULTI_TX_vPut32(c + 56 + TX_SEQUENCE_SAMPLES_OFFSET, samples2);
    c[56 + 53] = rxEnable;
    c[56 + 1] = 83;
    c[MULTI_TX_SEQUENCE_COUNT_OFFSET] = sequences;
    ASSERT_EQ(SONAR_DEV_sWriteCommand(c, sizeof c), 117);
  }
  std::vector<U8> Read(size_t asked) {
    std::vector<U8> block(asked + 16, 0xEE);
    ssize_t got = SONAR_DEV_sReadPing(block.data(), asked);
    EXPECT_GE(got, 0);
    block.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return block;
  }
  static U8 At(const std::vector<U8>& b, U32 channel, U32 k) { return b[60 + 3 * k + channel]; }
};

TEST_F(FrontEnd, BlockCarriesTheEchoedSequenceAndThreeInterleavedChannels) {
  ASSERT_TRUE(SONAR_DEV_bSceneFromString("depth 3\nnoise 8 0\nseed 7\n"));
  Command(400, 50, 0xF5);
  std::vector<U8> b = Read(213121);
  ASSERT_EQ(b.size(), 60u + 3 * 450);
  EXPECT_EQ(0, memcmp(b.data(), "\0\0\0\0", 4));
  EXPECT_EQ(b[4 + 1], 200) << "the executed sequence's first pulse frequency";
  EXPECT_EQ(S_MULTI_TX_u32Get(&b[4 + 45]), 400u);
  EXPECT_EQ(b[4 + 55], 0) << "no transmit failure";
  // 0xF5: receivers 1 and 2 on, receiver 3 (bit 4 set) off.
  for (U32 k = 0; k < 50; k++) EXPECT_EQ(At(b, 0, k), 8) << "noise before the echo, k " << k;
  EXPECT_EQ(At(b, 0, 50), 250) << "ring-down";
  EXPECT_EQ(At(b, 1, 50 + 15), 250);
  EXPECT_EQ(At(b, 0, 50 + 16), 225);
  EXPECT_EQ(At(b, 2, 50), 8) << "receiver 3 is off: noise only";
  // Bottom at (trunc(3 x 2,000,000 / 1463) + 13) / 26 = (4101 + 13) / 26 = 158.
  EXPECT_EQ(At(b, 0, 50 + 157), 8);
  EXPECT_EQ(At(b, 0, 50 + 158), 230 + 128 * 25 / 255);
  EXPECT_EQ(At(b, 0, 50 + 158 + 23), At(b, 0, 50 + 158)) << "held for 24 samples";
  EXPECT_LT(At(b, 0, 50 + 158 + 30), At(b, 0, 50 + 158));
}

TEST_F(FrontEnd, FishPeakAtItsCentre) {
  ASSERT_TRUE(SONAR_DEV_bSceneFromString("depth 20\nnoise 8 0\nfish 5 2\n"));
  Command(1000, 0, 0xFD);
  std::vector<U8> b = Read(213121);
  // Centre (trunc(5 x 2,000,000 / 1463) + 13) / 26 = (6835 + 13) / 26 = 263; width 11.
  EXPECT_EQ(At(b, 0, 263), 210);
  EXPECT_LT(At(b, 0, 262), 210);
  EXPECT_LT(At(b, 0, 264), 210);
  EXPECT_GT(At(b, 0, 258), 8);
  EXPECT_EQ(At(b, 0, 257), 8) << "outside the triangle of 11";
}

TEST_F(FrontEnd, ReceiverEnableBitsAndTransducerChooseActiveChannels) {
  struct CASE {
    U8 rxEnable;
    bool on[3];
  } cases[] = {{0xFD, {true, false, false}}, {0xF5, {true, true, false}}, {0xEF, {false, false, true}},
               {0xEB, {false, true, true}}, {0xF9, {true, true, false}}, {0xFF, {false, false, false}}};
  ASSERT_TRUE(SONAR_DEV_bSceneFromString("noise 5 0"));
  for (const CASE& k : cases) {
    Command(20, 0, k.rxEnable);
    std::vector<U8> b = Read(213121);
    for (U32 c = 0; c < 3; c++) EXPECT_EQ(At(b, c, 0), k.on[c] ? 250 : 5) << int(k.rxEnable) << " channel " << c;
  }
  ASSERT_TRUE(SONAR_DEV_bSceneLine("transducer off"));
  Command(20, 0, 0xE9);
  std::vector<U8> b = Read(213121);
  for (U32 c = 0; c < 3; c++) EXPECT_EQ(At(b, c, 0), 5) << "transducer off: noise only";
}

TEST_F(FrontEnd, ReadsTakeOnePingEachAndAlternateSequences) {
  EXPECT_EQ(Read(100).size(), 60u) << "no command yet: an all-zero sequence";
  Command(10, 2, 0xFD, 2, 30);
  EXPECT_EQ(Read(0).size(), 0u);
  U32 pings = SONAR_DEV_u32Pings();
  std::vector<U8> first = Read(1000);
  std::vector<U8> second = Read(1000);
  EXPECT_EQ(SONAR_DEV_u32Pings(), pings + 2);
  ASSERT_GT(first.size(), 60u);
  ASSERT_GT(second.size(), 60u);
  // Sequence 0 (200 kHz): 10 samples behind 2 noise values; sequence 1 (83 kHz): 30 samples.
  EXPECT_EQ(first.size(), first[5] == 83 ? 150u : 96u);
  EXPECT_EQ(second.size(), second[5] == 83 ? 150u : 96u);
  EXPECT_NE(first[5], second[5]) << "sequences 0 and 1 alternate";
  EXPECT_EQ(Read(50).size(), 50u) << "at most the bytes asked for";
}

TEST_F(FrontEnd, FaultsLastTheirCountOfPings) {
  ASSERT_TRUE(SONAR_DEV_bSceneFromString(""));
  Command(100, 50, 0xFD);
  ASSERT_TRUE(SONAR_DEV_bSetFault("txfail", 2));
  EXPECT_EQ(Read(510)[59], 1);
  EXPECT_EQ(Read(510)[59], 1);
  EXPECT_EQ(Read(510)[59], 0);
  ASSERT_TRUE(SONAR_DEV_bSetFault("short", 1));
  EXPECT_EQ(Read(510).size(), 255u);
  ASSERT_TRUE(SONAR_DEV_bSetFault("zero", 1));
  EXPECT_EQ(Read(510).size(), 0u);
  ASSERT_TRUE(SONAR_DEV_bSetFault("garbage", 1));
  EXPECT_EQ(Read(510).size(), 510u);
  EXPECT_EQ(Read(510)[59], 0);
  EXPECT_FALSE(SONAR_DEV_bSetFault("melt", 1));
}

TEST_F(FrontEnd, WritesOtherThanACommandAreRefused) {
  U8 c[118] = {};
  errno = 0;
  EXPECT_EQ(SONAR_DEV_sWriteCommand(c, 116), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(SONAR_DEV_sWriteCommand(c, 118), -1);
}

TEST_F(FrontEnd, SceneLinesOutsideTheGrammarAreSkipped) {
  const char* bad[] = {"depth", "depth -1", "depth 8x", "hardness 256", "noise 10 3", "fish 3 9", "ain 3 100",
                       "ain 0 65536", "pace slow", "fault melt", "transducer maybe", "volume 11", "seed 99999999999"};
  for (const char* line : bad) EXPECT_FALSE(SONAR_DEV_bSceneLine(line)) << line;
  const char* good[] = {"depth 8.5", "hardness 0", "speed 1500", "noise 12 0", "fish 2 4", "fish clear",
                        "ain 2 2000", "pace realtime", "pace none", "fault none", "seed 4294967295", "# a comment"};
  for (const char* line : good) EXPECT_TRUE(SONAR_DEV_bSceneLine(line) || line[0] == '#') << line;
  std::string longLine = "depth " + std::string(2000, '1');
  EXPECT_FALSE(SONAR_DEV_bSceneLine(longLine.c_str()));
  for (int i = 0; i < 6; i++) EXPECT_TRUE(SONAR_DEV_bSceneLine("fish 3 1"));
  EXPECT_FALSE(SONAR_DEV_bSceneLine("fish 3 1")) << "at most six fish";
  // The host-control verb takes the same lines.
  EXPECT_TRUE(HOSTCTL_bExecuteLine("sonar depth 12"));
  EXPECT_FALSE(HOSTCTL_bExecuteLine("sonar depth twelve"));
}

TEST_F(FrontEnd, SceneFiles) {
  const char* board = getenv("TOLVIN_BOARD");
  std::string path = std::string(board != nullptr ? board : "board") + "-scene.txt";
  EXPECT_FALSE(SONAR_DEV_bSceneFromFile((path + ".missing").c_str()));
  Command(20, 0, 0xFD);
  EXPECT_LE(At(Read(1000), 0, 0), 12) << "an unreadable scene leaves the transducer off: noise only";
  FILE* f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("# shallow\r\nnoise 3 0\r\nvolume 11\r\ndepth 2", f);
  fclose(f);
  EXPECT_FALSE(SONAR_DEV_bSceneFromFile(path.c_str())) << "one line was refused";
  std::vector<U8> b = Read(1000);
  EXPECT_EQ(At(b, 0, 0), 250) << "the other lines apply: transducer on";
  EXPECT_EQ(At(b, 1, 0), 3);
}

TEST_F(FrontEnd, DescriptorsReadAndWriteThroughTheDevice) {
  int fd = HOSTFS_open("/dev/sonar0", O_RDWR);
  ASSERT_GT(fd, 0);
  U8 command[MULTI_TX_WIRE_SIZE] = {};
  command[MULTI_TX_SEQUENCE_COUNT_OFFSET] = 1;
  S_MULTI_TX_vPut32(command + TX_SEQUENCE_SAMPLES_OFFSET, 5);
  errno = 0;
  EXPECT_EQ(HOSTFS_write(fd, command, 116), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(HOSTFS_write(fd, command, sizeof command), 117);
  U8 block[100];
  EXPECT_EQ(HOSTFS_read(fd, block, sizeof block), 75);
  EXPECT_EQ(HOSTFS_close(fd), 0);
  // Other descriptors read and write as libc does.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  EXPECT_EQ(HOSTFS_write(pipeFds[1], "ab", 2), 2);
  char two[2];
  EXPECT_EQ(HOSTFS_read(pipeFds[0], two, 2), 2);
  EXPECT_EQ(0, memcmp(two, "ab", 2));
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST_F(FrontEnd, AnalogueInputsThroughTheirDevices) {
  ASSERT_TRUE(SONAR_DEV_bSceneLine("ain 1 1234"));
  int fd = HOSTFS_open("/dev/ainput1", O_RDONLY);
  ASSERT_GT(fd, 0);
  U16 value = 0;
  EXPECT_EQ(HOSTFS_read(fd, &value, 2), 2);
  EXPECT_EQ(value, 1234);
  HOSTFS_close(fd);
  setenv("TOLVIN_NO_AIN", "1", 1);
  SONAR_DEV_vReset();
  errno = 0;
  EXPECT_EQ(HOSTFS_open("/dev/ainput0", O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  unsetenv("TOLVIN_NO_AIN");
}

}  // namespace

namespace {

// The commands the unit builds for each beam, with 2,400 echo samples behind 50 noise values.
MULTI_TX TwoD() {
  MULTI_TX c{};
  S_COPROC_vBuildTxSequence200kHz(&c, 20, TXPOWER_MED, 1, 2400, 200, FALSE, 200);
  return c;
}
MULTI_TX DownLooking() {
  MULTI_TX c{};
  S_COPROC_vBuildSingleBeamDIPing(&c, BEAM_DI, 20, TXPOWER_MED, 1, 2400, 455, FALSE);
  return c;
}
MULTI_TX SideLooking() {
  MULTI_TX c{};
  S_COPROC_vBuildSingleBeamSSPing455kHzLR(&c, BEAM_SI_RIGHT, 20, TXPOWER_MED, 1, 2400, 455, FALSE);
  return c;
}
MULTI_TX PortOnly() {
  MULTI_TX c{};
  S_COPROC_vBuildSingleBeamMSSPing455kHzLR(&c, BEAM_SI_LEFT, 20, TXPOWER_MED, 1, 2400, 455);
  return c;
}

// The first echo sample above the noise floor past the ring-down (profile index), or -1.
int FirstEcho(const std::vector<U8>& b, U32 channel, U8 floor, U32 from = 26) {
  for (U32 k = from; 60 + 3 * (50 + k) + channel < b.size(); k++) {
    if (b[60 + 3 * (50 + k) + channel] > floor) return static_cast<int>(k);
  }
  return -1;
}
U8 Echo(const std::vector<U8>& b, U32 channel, U32 k) { return b[60 + 3 * (50 + k) + channel]; }

}  // namespace

// At 1,500 m/s a range of m metres is sample (trunc(m x 1,333.33) + 13) / 26.
TEST_F(FrontEnd, EachBeamSeesTheBottomAndTheObjectFromItsOwnDirection) {
  // 10 m of water; an object 4 m tall 12 m to starboard. Bottom below the boat: 10 m,
  // (13333 + 13) / 26 = 513. Object top sqrt(6^2 + 12^2) = 13.416 m: (17888 + 13) / 26 = 688;
  // its foot sqrt(10^2 + 12^2) = 15.620 m: (20827 + 13) / 26 = 801; the bottom it hides reaches
  // 12 x 10 / 6 = 20 m across, sqrt(10^2 + 20^2) = 22.361 m: (29814 + 13) / 26 = 1147.
  struct CASE {
    const char* name;
    MULTI_TX (*command)();
    U32 channel;
    bool starboard;  // a side-looking beam to starboard
    bool port;
  } cases[] = {{"2D", TwoD, 0, false, false},
               {"down-looking", DownLooking, 2, false, false},
               {"side-looking port", SideLooking, 1, false, true},
               {"side-looking starboard", SideLooking, 2, true, false},
               {"port-only side-looking", PortOnly, 1, false, true}};
  for (const char* across : {"12", "-12"}) {
    SONAR_DEV_vReset();
    ASSERT_TRUE(SONAR_DEV_bSceneFromString(
        (std::string("depth 10\nspeed 1500\nnoise 8 0\nobject ") + across + " 4 100 3\n").c_str()));
    const bool objectToStarboard = across[0] != '-';
    for (const CASE& k : cases) {
      Send(k.command());
      std::vector<U8> b = Read(213121);
      ASSERT_EQ(b.size(), 60u + 3 * 2450) << k.name;
      EXPECT_EQ(FirstEcho(b, k.channel, 8), 513) << k.name << " " << across;
      const bool seesObject = objectToStarboard ? k.starboard : k.port;
      if (seesObject) {
        EXPECT_LT(Echo(b, k.channel, 687), 240) << k.name << " " << across << ": before the object's top";
        EXPECT_GE(Echo(b, k.channel, 688), 240) << k.name << " " << across << ": the object's top";
        EXPECT_GE(Echo(b, k.channel, 801), 240) << k.name << " " << across << ": the object's foot";
        EXPECT_EQ(Echo(b, k.channel, 802), 8) << k.name << " " << across << ": its shadow";
        EXPECT_EQ(Echo(b, k.channel, 1146), 8) << k.name << " " << across << ": its shadow";
        EXPECT_GT(Echo(b, k.channel, 1147), 60) << k.name << " " << across << ": the bottom past the shadow";
      } else {
        for (U32 s : {688u, 801u, 900u}) EXPECT_LT(Echo(b, k.channel, s), 240) << k.name << " " << across << " " << s;
        if (k.starboard || k.port) {
          for (U32 s : {802u, 1000u, 1146u}) EXPECT_GT(Echo(b, k.channel, s), 60) << k.name << " " << across << ": swath";
        }
      }
      if (k.starboard || k.port) {
        EXPECT_GT(Echo(b, k.channel, 600), Echo(b, k.channel, 1500)) << k.name << ": the swath weakens with range";
      }
    }
  }
}

// The 360 pod's ping drives one face; the face looks where the motor stands (1,600 steps a
// turn clockwise from the bow), the other face half a turn on. 10 m of water, an object 4 m
// tall 12 m to starboard, 3 m long, met every 100 m, the boat at 1 m/s. At 0 m of travel the
// object stands abeam: a face at 90 degrees sees it as the starboard beam does (top 688, foot
// 801, shadow to 1146, see above). At 45 degrees (position 200) the face meets the object's
// line 12 / sin 45 = 16.971 m out, 12 m ahead: after 89 m of travel the object stands from
// 11 to 14 m ahead, so the face sees its top at sqrt(6^2 + 288) = 18 m: (24000 + 13) / 26 =
// 923, its foot at sqrt(10^2 + 288) = 19.698 m: (26263 + 13) / 26 = 1010, and the shadow to
// 16.971 x 10 / 6 = 28.284 m out, sqrt(10^2 + 800) = 30 m: (40000 + 13) / 26 = 1538.
TEST_F(FrontEnd, The360FacesLookWhereTheMotorStands) {
  ASSERT_TRUE(SONAR_DEV_bSceneFromString("depth 10\nspeed 1500\nnoise 8 0\ntravel 1\nobject 12 4 100 3\n"));
  struct CASE {
    const char* name;
    S32 position;     // the motor's position
    U64 seconds;      // of travel
    BEAM face;        // the face the ping drives
    int top, foot, shadowEnd;  // per channel 1 and 2 in turn: -1 when the channel sees no object
  } cases[] = {
      {"0 degrees (ahead and astern)", 0, 0, BEAM_SI_LEFT, -1, -1, -1},
      {"90 degrees", 400, 0, BEAM_SI_LEFT, 688, 801, 1147},
      {"270 degrees (the start position)", 1200, 0, BEAM_SI_LEFT, -1, -1, -1},
      {"270 degrees, the other face at 90", 1200, 0, BEAM_SI_RIGHT, 688, 801, 1147},
      {"45 degrees, the object abeam", 200, 0, BEAM_SI_LEFT, -1, -1, -1},
      {"45 degrees, the object 11 to 14 m ahead", 200, 89, BEAM_SI_LEFT, 923, 1010, 1538},
      {"45 degrees, the other face at 225", 200, 89, BEAM_SI_RIGHT, -1, -1, -1},
  };
  for (const CASE& k : cases) {
    H_PPI_MOTOR_vResetForTest();
    H_PPI_MOTOR_vInitialize();
    ASSERT_EQ(H_PPI_MOTOR_s32Step((k.position + PPI_MOTOR_STEPS_PER_TURN - PPI_MOTOR_START_POSITION) %
                                      PPI_MOTOR_STEPS_PER_TURN,
                                  nullptr),
              k.position);
    s_u64FakeNowUs = k.seconds * 1000000u;
    MULTI_TX c{};
    S_COPROC_vBuildSingleBeamMSSPing455kHzLR(&c, k.face, 20, TXPOWER_MED, 1, 2400, 455);
    Send(c);
    const std::vector<U8> b = Read(213121);
    ASSERT_EQ(b.size(), 60u + 3 * 2450) << k.name;
    const U32 channel = k.face == BEAM_SI_LEFT ? 1 : 2;
    EXPECT_EQ(FirstEcho(b, channel, 8), 513) << k.name << ": the bottom's slant range from below the boat";
    EXPECT_EQ(FirstEcho(b, 0, 8), -1) << k.name << ": the 2D channel has no pulse";
    if (k.top < 0) {
      for (U32 s = 520; s < 2400; s += 20) EXPECT_LT(Echo(b, channel, s), 240) << k.name << " sample " << s;
      continue;
    }
    EXPECT_LT(Echo(b, channel, k.top - 1), 240) << k.name << ": before the object's top";
    EXPECT_GE(Echo(b, channel, k.top), 240) << k.name << ": the object's top";
    EXPECT_GE(Echo(b, channel, k.foot), 240) << k.name << ": the object's foot";
    EXPECT_EQ(Echo(b, channel, k.foot + 1), 8) << k.name << ": its shadow";
    EXPECT_EQ(Echo(b, channel, k.shadowEnd - 1), 8) << k.name << ": its shadow";
    EXPECT_GT(Echo(b, channel, k.shadowEnd), 60) << k.name << ": the bottom past the shadow";
  }
  H_PPI_MOTOR_vResetForTest();
}

TEST_F(FrontEnd, TheBottomFollowsTheRampAlongTheTravel) {
  // 2 m/s over a ramp from 10 m to 20 m and back every 60 m: 10 m at 0 m of travel, 15 m at
  // 15 m, 20 m at 30 m, 10 m again at 60 m: samples 513, (20000 + 13) / 26 = 769,
  // (26666 + 13) / 26 = 1026, 513.
  ASSERT_TRUE(SONAR_DEV_bSceneFromString("depth 10\nspeed 1500\nnoise 8 0\ntravel 2\nramp 20 60\n"));
  struct CASE {
    U64 ms;
    int sample;
  } cases[] = {{0, 513}, {7500, 769}, {15000, 1026}, {30000, 513}, {45000, 1026}};
  for (const CASE& k : cases) {
    s_u64FakeNowUs = k.ms * 1000u;
    for (MULTI_TX (*command)() : {TwoD, SideLooking}) {
      Send(command());
      std::vector<U8> b = Read(213121);
      EXPECT_EQ(FirstEcho(b, command == TwoD ? 0 : 2, 8), k.sample) << "after " << k.ms << " ms";
    }
  }
  // Stopping keeps the boat where it is; travel goes on from there.
  ASSERT_TRUE(SONAR_DEV_bSceneLine("travel 0"));
  s_u64FakeNowUs = 100000000u;
  Send(TwoD());
  EXPECT_EQ(FirstEcho(Read(213121), 0, 8), 1026) << "stopped at 90 m";
  ASSERT_TRUE(SONAR_DEV_bSceneLine("travel 1"));
  s_u64FakeNowUs += 15000000u;
  Send(TwoD());
  EXPECT_EQ(FirstEcho(Read(213121), 0, 8), 769) << "105 m: 15 m into a ramp";
}

// A scene without geometry lines is the still scene of old on every channel: the side-looking
// beams see the bottom and the fish where the down-looking one does.
TEST_F(FrontEnd, AStillSceneLooksTheSameFromEveryBeam) {
  ASSERT_TRUE(SONAR_DEV_bSceneFromString("depth 12\nnoise 8 0\nfish 6 3\n"));
  Send(TwoD());
  const std::vector<U8> down = Read(213121);
  Send(SideLooking());
  const std::vector<U8> side = Read(213121);
  for (U32 c = 1; c < 3; c++) {
    for (U32 k = 0; k < 2000; k++) ASSERT_EQ(Echo(side, c, k), Echo(down, 0, k)) << "channel " << c << " sample " << k;
  }
  // One geometry line makes the side beams look sideways.
  ASSERT_TRUE(SONAR_DEV_bSceneLine("fish 6 3 2"));
  Send(SideLooking());
  EXPECT_NE(Read(213121), side);
}

TEST_F(FrontEnd, WithoutTravelTheSceneStandsStill) {
  ASSERT_TRUE(SONAR_DEV_bSceneFromString("depth 10\nnoise 8 0\nfish 4 2 3\nramp 30 60\nobject 8 3 50\n"));
  Send(SideLooking());
  std::vector<U8> before = Read(213121);
  s_u64FakeNowUs = 500000000u;
  std::vector<U8> after = Read(213121);
  EXPECT_EQ(before, after) << "travel 0: nothing changes with time";
  ASSERT_TRUE(SONAR_DEV_bSceneLine("travel 1"));
  s_u64FakeNowUs += 5000000u;
  EXPECT_NE(Read(213121), before) << "travel 1: the bottom has moved";
}

TEST_F(FrontEnd, FishPassUnderTheBoat) {
  // A fish 3 m down, 4 m to starboard, met every 40 m at 1 m/s in 40 m of water: abeam at 0 m
  // of travel, sqrt(3^2 + 4^2) = 5 m: (6666 + 13) / 26 = 256; 10 m before or after,
  // sqrt(125) = 11.180 m: (14907 + 13) / 26 = 573; 20 m away, sqrt(425) = 20.616 m:
  // (27487 + 13) / 26 = 1057.
  ASSERT_TRUE(SONAR_DEV_bSceneFromString("depth 40\nspeed 1500\nnoise 8 0\ntravel 1\nfish 3 2 4\n"));
  struct CASE {
    U64 seconds;
    int centre;
    bool starboardSees;
  } cases[] = {{0, 256, true}, {10, 573, false}, {20, 1057, false}, {30, 573, false}, {40, 256, true}};
  for (const CASE& k : cases) {
    s_u64FakeNowUs = k.seconds * 1000000u;
    Send(TwoD());
    std::vector<U8> b = Read(213121);
    int peak = -1;
    U8 best = 8;
    for (U32 s = 26; s < 2000; s++) {
      if (Echo(b, 0, s) > best) {
        best = Echo(b, 0, s);
        peak = static_cast<int>(s);
      }
    }
    EXPECT_EQ(peak, k.centre) << "after " << k.seconds << " m";
    EXPECT_EQ(FirstEcho(b, 0, 8), k.centre - 5) << "a triangle 11 samples wide";
    Send(SideLooking());
    b = Read(213121);
    EXPECT_EQ(FirstEcho(b, 2, 8) == k.centre - 5, k.starboardSees) << "starboard after " << k.seconds << " m";
    EXPECT_EQ(FirstEcho(b, 1, 8), static_cast<int>(2051)) << "port never sees a fish to starboard";
  }
}

TEST_F(FrontEnd, GeometryLinesAndTheirLimits) {
  const char* good[] = {"travel 0",        "travel 10",          "ramp 0.1 5",           "ramp 2000 10000",
                        "object -1 0.1 5", "object 500 100 10000 1000", "object -20 3 15 0.5", "fish 3 2 -500",
                        "fish 3 2 500",    "object clear"};
  for (const char* line : good) EXPECT_TRUE(SONAR_DEV_bSceneLine(line)) << line;
  const char* bad[] = {"travel -1",          "travel 10.5",        "travel",            "ramp 20 0",
                       "ramp 20 4.9",        "ramp 0 60",          "ramp 20",           "ramp 20 10001",
                       "object 0 3 15",      "object 0.5 3 15",    "object 501 3 15",   "object 10 0 15",
                       "object 10 101 15",   "object 10 3 4",      "object 10 3 15 20", "object 10 3 15 0.4",
                       "object 10 3",        "object 10 3 15 2 1", "fish 3 2 501",      "fish 3 2 left",
                       "object clear all"};
  for (const char* line : bad) EXPECT_FALSE(SONAR_DEV_bSceneLine(line)) << line;
  for (int i = 0; i < 8; i++) EXPECT_TRUE(SONAR_DEV_bSceneLine("object 10 3 15")) << i;
  EXPECT_FALSE(SONAR_DEV_bSceneLine("object -10 3 15")) << "at most eight objects";
  EXPECT_TRUE(HOSTCTL_bExecuteLine("sonar ramp 20 60"));
  EXPECT_FALSE(HOSTCTL_bExecuteLine("sonar ramp 20 0"));
}

TEST_F(FrontEnd, RefusedGeometryLeavesTheSceneAsItWas) {
  ASSERT_TRUE(SONAR_DEV_bSceneFromString("depth 10\nspeed 1500\nnoise 8 0\ntravel 2\n"));
  s_u64FakeNowUs = 15000000u;
  Send(SideLooking());
  std::vector<U8> flat = Read(213121);
  EXPECT_FALSE(SONAR_DEV_bSceneLine("ramp 20 0"));
  EXPECT_FALSE(SONAR_DEV_bSceneLine("object 0 3 15"));
  for (int i = 0; i < 8; i++) ASSERT_TRUE(SONAR_DEV_bSceneLine("object -30 3 100 100"));
  std::vector<U8> portObjects = Read(213121);
  EXPECT_FALSE(SONAR_DEV_bSceneLine("object 12 4 100 100")) << "a ninth object";
  EXPECT_EQ(Read(213121), portObjects) << "the refused object is not in the water";
  ASSERT_TRUE(SONAR_DEV_bSceneLine("object clear"));
  EXPECT_EQ(Read(213121), flat) << "no ramp came in, and clear removes every object";
}
