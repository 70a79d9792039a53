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
#include "sonar/frontend/s_multi_tx.h"
#include "support/service_fixture.h"

namespace {

class FrontEnd : public testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    HOSTFS_vInit();
    SONAR_DEV_vStart();
    unsetenv("TOLVIN_NO_SONAR");
    setenv("TOLVIN_SONAR_PACE", "none", 1);
    SONAR_DEV_vReset();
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
