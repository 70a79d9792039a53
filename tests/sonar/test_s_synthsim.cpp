// The sonar simulator: record layout, replay of the built-in recording, the simulation clock,
// the scene and the generator tool.
#include "sonar/frontend/s_synthsim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "core/store/h_database.h"
#include "support/child_process.h"
#include "support/service_fixture.h"

namespace {

namespace fs = std::filesystem;

// A record written field by field from the layout: beam, frequency, longitude, latitude,
// cycles, power, sample count, period (4-byte values big-endian), then the samples.
std::string record(U8 beam, U32 f, U32 count, U32 period, U8 fillByte, U32 samplesWritten = 0xFFFFFFFF) {
  // The head takes 1 + 4 x 4 + 2 + 2 x 4 - 4 = 23 bytes, with the position fixed at longitude
  // 0x01020304 and latitude 0x05060708, so a full record of 100 samples is 123 bytes long. The
  // tests derive their index offsets from that size.
  std::string r;
  auto b32 = [&](U32 v) {
    r += static_cast<char>(v >> 24);
    r += static_cast<char>(v >> 16);
    r += static_cast<char>(v >> 8);
    r += static_cast<char>(v);
  };
  r += static_cast<char>(beam);
  b32(f);
  b32(0x01020304);
  b32(0x05060708);
  r += static_cast<char>(33);
  r += static_cast<char>(2);
  b32(count);
  b32(period);
  // The head always states count, even when fewer samples follow. With count 500 and
  // samplesWritten 100 the record claims 500 samples but holds 100 bytes of them; the default of
  // 0xFFFFFFFF lets count win the minimum, so the record is whole.
  r += std::string(std::min(count, samplesWritten), static_cast<char>(fillByte));
  return r;
}

// Each index entry is the byte offset of a record in the data file, stored as four bytes with the
// highest first. Offset 123 becomes 00 00 00 7B.
std::string index(const std::vector<U32>& offsets) {
  std::string r;
  for (U32 o : offsets)
    for (int s = 24; s >= 0; s -= 8) r += static_cast<char>(o >> s);
  return r;
}

// TOLVIN_BOARD must be set before a test gets here, since a std::string can't be built from the
// null pointer getenv returns for an unset variable.
std::string simDir() { return std::string(getenv("TOLVIN_BOARD")) + "/usr/tolvin/SONARSIM"; }

// An empty son means no data file and a null idx means no index file. Both old files go first, so
// nothing a previous test wrote can stand in for a file that is meant to be absent. The temporary
// streams close at the end of their statements, so the bytes are written out before a replay opens
// the files.
void writeFiles(const std::string& son, const std::string* idx) {
  fs::create_directories(simDir());
  fs::remove(simDir() + "/DIREV2.SON");
  fs::remove(simDir() + "/DIREV2.IDX");
  if (!son.empty()) std::ofstream(simDir() + "/DIREV2.SON", std::ios::binary) << son;
  if (idx != nullptr) std::ofstream(simDir() + "/DIREV2.IDX", std::ios::binary) << *idx;
}

// Fixture for the replay tests. The recording is closed before and after each test because the
// simulator keeps its open files and its place in the index between calls; a test must start at
// the first record of the files it wrote itself.
class SynthSim : public testing::Test {
 protected:
  // These buffers outlive each ping: fresh() resets the descriptor and points it here again but
  // doesn't clear the samples. They start as zeros, so only the first ping of a test can rely on
  // untouched samples being 0.
  std::vector<U8> raw = std::vector<U8>(PING_MAX_SAMPLES), tvg = std::vector<U8>(PING_MAX_SAMPLES);
  PING_DESCRIPTOR d{};
  void SetUp() override {
    TEST_vServiceInit();
    HOSTFS_vInit();
    H_DATABASE_vInit();
    S_SYNTHSIM_vCloseRecording();
    fresh();
  }
  void TearDown() override { S_SYNTHSIM_vCloseRecording(); }
  void fresh() {
    d = PING_DESCRIPTOR{};
    d.pu8RawSonarData = raw.data();
    d.pu8TvgdData = tvg.data();
    // 77 is a marker that no replayed beam takes. If it is still there after a call, the call left
    // the descriptor unfilled.
    d.Beam = 77;
  }
  // Replays one ping into a fresh descriptor.
  PING_DESCRIPTOR& replay() {
    // The result refers to the member d, so the next replay() overwrites it. Read what is needed
    // before calling again.
    fresh();
    EXPECT_EQ(S_SYNTHSIM_fSynthesizeReturn(&d), 0.0f);
    return d;
  }
};

TEST_F(SynthSim, RecordHeadLayout) {
  SYNTHSIM_RECORD_HEAD_FIELDS h{3, 455000, 0x01020304, 0x05060708, 33, 2, 2048, 26};
  U8 out[SYNTHSIM_RECORD_HEAD];
  S_SYNTHSIM_vPutHead(out, &h);
  // 455000 is 0x0006F158, which gives the bytes 00 06 F1 58 after the beam; 2048 is 0x0800 and
  // gives 00 00 08 00. Longitude comes before latitude.
  const U8 want[SYNTHSIM_RECORD_HEAD] = {3, 0x00, 0x06, 0xF1, 0x58, 1, 2, 3, 4, 5, 6, 7, 8, 33, 2, 0, 0, 8, 0, 0, 0, 0, 26};
  EXPECT_EQ(std::vector<U8>(out, out + 23), std::vector<U8>(want, want + 23));
  SYNTHSIM_RECORD_HEAD_FIELDS back{};
  // Decoding starts from the hand-written bytes rather than from out, so an error shared by the
  // writer and the reader can't cancel itself.
  S_SYNTHSIM_vGetHead(want, &back);
  EXPECT_EQ(back.u32FrequencyHertz, 455000u);
  EXPECT_EQ(back.s32LatitudeMM, 0x05060708);
  EXPECT_EQ(back.u32NumberOfSamples, 2048u);
}

TEST_F(SynthSim, ReplayLoopsAtTheIndexEndAndMapsBeams) {
  const std::string a = record(1, 200000, 100, 26, 11), b = record(2, 83000, 50, 26, 22), c = record(3, 455000, 70, 13, 33);
  // The records are 123, 73 and 93 bytes long, so the entries are 0, 123 and 196.
  const std::string idx = index({0, static_cast<U32>(a.size()), static_cast<U32>(a.size() + b.size())});
  writeFiles(a + b + c, &idx);
  // The database position differs from the one in the records, which shows that the replayed ping
  // takes its place from the database and not from the recording.
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 4500000, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), -900000, 2);
  PING_DESCRIPTOR& p = replay();
  EXPECT_EQ(p.Beam, 1);
  EXPECT_EQ(p.u32TransmitFrequencyHertz, 200000u);
  EXPECT_EQ(p.u32NumberOfSamples, 100u);
  EXPECT_EQ(p.u8TransmitCycles, 33);
  EXPECT_EQ(p.u8TransmitPower, 2);
  EXPECT_EQ(raw[99], 11);
  EXPECT_EQ(raw[100], 0);
  EXPECT_EQ(p.Location.s32LatitudeMM, 4500000) << "the position is the current one";
  EXPECT_EQ(p.Location.s32LongitudeMM, -900000);
  EXPECT_TRUE(p.Location.bPositionValid);
  EXPECT_FALSE(p.bSimulated);
  EXPECT_EQ(replay().Beam, 0) << "recorded beam 2 plays as 0";
  EXPECT_EQ(raw[49], 22);
  EXPECT_EQ(replay().Beam, 4) << "recorded beam 3 plays as 4";
  EXPECT_EQ(d.u32SamplePeriodMicroSeconds, 13u);
  EXPECT_EQ(replay().Beam, 1) << "after the index's end: the first record again";
}

TEST_F(SynthSim, ReplayRestartsWhenTheDataFileIsAtItsEnd) {
  const std::string a = record(1, 200000, 40, 26, 1), b = record(0, 83000, 40, 26, 2);
  // The third entry points at the second record again. Playing it would give beam 0, whereas a
  // restart gives beam 1, so the third replay tells the two apart.
  const std::string idx = index({0, static_cast<U32>(a.size()), static_cast<U32>(a.size())});
  writeFiles(a + b, &idx);
  EXPECT_EQ(replay().Beam, 1);
  EXPECT_EQ(replay().Beam, 0);
  EXPECT_EQ(replay().Beam, 1) << "the data file's end restarts before the third entry";
}

TEST_F(SynthSim, MissingFilesFillNothingAndTheDataFileIsRetried) {
  writeFiles("", nullptr);
  EXPECT_EQ(replay().Beam, 77) << "not filled";
  const std::string a = record(1, 200000, 40, 26, 5);
  const std::string idx = index({0});
  writeFiles(a, &idx);
  EXPECT_EQ(replay().Beam, 1) << "both files opened again";
  // A missing index alone is not retried.
  S_SYNTHSIM_vCloseRecording();
  writeFiles(a, nullptr);
  EXPECT_EQ(replay().Beam, 77);
  // The index is in place again, yet the replay still fills nothing: a recording opened without
  // its index stays that way until it is closed.
  writeFiles(a, &idx);
  EXPECT_EQ(replay().Beam, 77);
}

TEST_F(SynthSim, AnIndexOfTruncatedRecordsEndsTheCall) {
  const std::string cut = record(1, 200000, 500, 26, 9, 100);
  // All three entries lead to the same cut record, so no step through the index can find a
  // readable one. The call has to give up by itself, and it runs in a child so that a search
  // without end shows up as a timeout instead of hanging the tests.
  const std::string idx = index({0, 0, 0});
  writeFiles(cut, &idx);
  ChildResult r = TEST_RunInChild([this] {
    PING_DESCRIPTOR& p = replay();
    // Status 0 means the call returned and left the marker beam alone; 3 means it filled the
    // descriptor from the cut record.
    _exit(p.Beam == 77 ? 0 : 3);
  });
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("no readable record in the simulation recording"), std::string::npos) << r.out;
}

TEST_F(SynthSim, InvalidBeamOrSampleCountEndsTheProgram) {
  // 71001 is one sample above the largest count accepted. All its samples are written, so the
  // refusal comes from the count and not from a short file.
  const struct {
    std::string rec;
    const char* text;
  } cases[] = {{record(5, 200000, 10, 26, 1), "Invalid simulation Beam number"},
               {record(1, 200000, 71001, 26, 1), "Invalid Simulation sample size"}};
  for (const auto& k : cases) {
    const std::string idx = index({0});
    writeFiles(k.rec, &idx);
    ChildResult r = TEST_RunInChild([this] {
      replay();
      // Reached only if the replay returns. Status 10 in the parent therefore shows that the
      // program ended inside the call.
      _exit(0);
    });
    EXPECT_EQ(r.status, 10) << r.out;
    EXPECT_NE(r.out.find(k.text), std::string::npos) << r.out;
  }
  ChildResult g = TEST_RunInChild([this] {
    fresh();
    // Beam 4 is a valid result of a replay, where recorded beam 3 maps to it, but the scene
    // generator refuses it.
    d.Beam = 4;
    fSynthesizeReturn(&d);
    _exit(0);
  });
  EXPECT_EQ(g.status, 10) << g.out;
  EXPECT_NE(g.out.find("Invalid beam"), std::string::npos) << g.out;
}

U32 s_u32FakeNow = 0;
// Stands in for the elapsed-time source: it returns the milliseconds since the stamp and moves the
// stamp to now. The subtraction is unsigned, so it also holds across a wrap.
U32 s_u32FakeElapsed(U32* pStamp) {
  const U32 e = s_u32FakeNow - *pStamp;
  *pStamp = s_u32FakeNow;
  return e;
}

class Scene : public SynthSim {
 protected:
  void SetUp() override {
    SynthSim::SetUp();
    s_u32FakeNow = 0;
    // The fake source goes in before the reset, with its time already at 0, so the clock starts
    // from the fake time and counts are exact multiples of 20 ms.
    S_SYNTHSIM_vSetElapsedSource(s_u32FakeElapsed);
    S_SYNTHSIM_vResetClock();
  }
  void TearDown() override {
    // The source is module state, so the fake must be taken out or it would drive later tests too.
    S_SYNTHSIM_vSetElapsedSource(nullptr);
    SynthSim::TearDown();
  }
  // The null descriptor asks for no ping; the call only advances the clock. Time must not go
  // backwards between calls, as the unsigned difference would become huge.
  U32 at(U32 ms) {
    s_u32FakeNow = ms;
    S_SYNTHSIM_fSynthesizeReturn(nullptr);
    return S_SYNTHSIM_u32PingCount();
  }
};

TEST_F(Scene, ClockCounts) {
  // One count lasts 20 ms, so 100 ms give 5.
  EXPECT_EQ(at(100), 5u);
  EXPECT_EQ(at(101), 5u);
  EXPECT_EQ(at(120), 6u) << "the 1 ms call left the stamp at 100";
  EXPECT_EQ(at(122), 6u);
  EXPECT_EQ(at(141), 6u) << "the 2 ms call moved the stamp: 19 ms advance nothing";
  // 144,100 ms are 7,205 counts. Added to the 6 already there they make 7,211, and taking off one
  // pass of 7,200 leaves 11.
  EXPECT_EQ(at(141 + 144000 + 100), 5u + 6u) << "a pass of 7,200 counts comes back";
}

TEST_F(Scene, DepthProfile) {
  // Count 550 lies halfway to 1100, and its depth is the mean of the ends: (4.8 + 8.5) / 2 = 6.65.
  // At 1100 beam 2 lies 1 m deeper than beam 1 and beam 3 lies 1 m shallower. Count 7200 repeats
  // the depth of count 0.
  struct CASE {
    BEAM b;
    U32 count;
    float depth;
  } cases[] = {{1, 0, 4.8f}, {1, 550, 6.65f}, {1, 1100, 8.5f}, {2, 1100, 9.5f}, {3, 1100, 7.5f}, {0, 7200, 4.8f}, {1, 3150, 3.5f}};
  for (const CASE& k : cases) EXPECT_NEAR(fGetCurrentDepthAndHardness(k.b, k.count, nullptr, nullptr), k.depth, 1e-4) << k.count;
  U8 h = 0;
  // Starts away from 0, so the flat stretch's slope passes only if the call writes it.
  float slope = 1;
  fGetCurrentDepthAndHardness(1, 3400, &h, &slope);
  EXPECT_EQ(h, 180);
  EXPECT_NEAR(slope, 0.0f, 1e-4);
}

TEST_F(Scene, FishArchOnBeam1) {
  // Fish 420 / 3.5 m / size 0 (factor 10: range 35) at sample (4784 + 13) / 26 = 184.
  auto fishAt = [&](U32 count) {
    s_u32FakeNow = count * 20;
    fresh();
    d.Beam = 1;
    d.u32SamplePeriodMicroSeconds = 26;
    d.u32TransmitFrequencyHertz = 200000;
    fSynthesizeReturn(&d);
    EXPECT_EQ(S_SYNTHSIM_u32PingCount(), count);
    U8 mx = 0;
    // The window brackets the fish at sample 184 and ends short of the bottom: a depth of 4.8 m
    // would already put it at (6561 + 13) / 26 = 252.
    for (U32 j = 178; j < 200; j++) mx = std::max(mx, raw[j]);
    return mx;
  };
  // The range runs from 420 - 35 = 385 to 455. The tests step one count to either side of each
  // end: 384 and 456 lie outside, 386 and 454 inside.
  EXPECT_EQ(fishAt(384), 0);
  EXPECT_GT(fishAt(386), 0) << "inside the range (its ends carry level 0)";
  // fresh() empties the target list before each ping, so this count belongs to the latest ping
  // alone.
  EXPECT_EQ(d.SimulatedFishList.u8NumberOfTargets, 0);
  EXPECT_GT(fishAt(419), 0);
  EXPECT_EQ(d.SimulatedFishList.u8NumberOfTargets, 0);
  fishAt(420);
  ASSERT_EQ(d.SimulatedFishList.u8NumberOfTargets, 1) << "appended on the ping that reaches 420";
  EXPECT_EQ(d.SimulatedFishList.target[0].u32DepthInSamples, 184u);
  EXPECT_EQ(d.SimulatedFishList.target[0].u8Peak, 120);
  EXPECT_TRUE(d.SimulatedFishList.target[0].bIdPlusThisFish);
  EXPECT_TRUE(d.SimulatedFishList.bSimulatedFishList);
  EXPECT_TRUE(d.bSimulated);
  fishAt(421);
  EXPECT_EQ(d.SimulatedFishList.u8NumberOfTargets, 0) << "once";
  EXPECT_GT(fishAt(454), 0);
  EXPECT_EQ(fishAt(456), 0);
  EXPECT_EQ(d.u32NumberOfSamples, 2048u);
}

TEST_F(Scene, BottomEchoAtTheSceneDepth) {
  s_u32FakeNow = 1100 * 20;
  d.Beam = 1;
  d.u32SamplePeriodMicroSeconds = 26;
  d.u32TransmitFrequencyHertz = 200000;
  EXPECT_NEAR(fSynthesizeReturn(&d), 8.5f, 1e-4);
  EXPECT_NEAR(d.fDepthMetres, 8.5f, 1e-4);
  const U32 b = (11619 + 13) / 26;  // trunc(8.5 x 2e6 / 1463) = 11619
  U32 peakAt = 200;
  // b is 447, so the search stops at sample 873, before the second echo at 894 can compete. The
  // strict comparison keeps the first of equal peaks.
  for (U32 j = 200; j < 2 * b - 20; j++)
    if (raw[j] > raw[peakAt]) peakAt = j;
  EXPECT_GE(peakAt, b);
  EXPECT_LE(peakAt, b + 10) << "the rise lasts 7 samples";
  EXPECT_GT(raw[2 * b + 8], raw[2 * b - 5]) << "a second echo at twice the depth";
}

TEST_F(Scene, RockToStarboardWithItsShadow) {
  // Count 1100: the starboard beam's bottom is 7.5 m; the rock 8 m across and 2.5 m tall
  // returns from its top, sqrt(5^2 + 8^2) m: (12896 + 13) / 26 = 496, to its foot,
  // sqrt(7.5^2 + 8^2) m: (14990 + 13) / 26 = 577, and hides the bottom out to 8 x 7.5 / 5 = 12 m
  // across, sqrt(7.5^2 + 12^2) m: (19345 + 13) / 26 = 744.
  auto ping = [&](BEAM beam, U32 count) {
    s_u32FakeNow = count * 20;
    fresh();
    d.Beam = beam;
    d.u32SamplePeriodMicroSeconds = 26;
    d.u32TransmitFrequencyHertz = 455000;
    fSynthesizeReturn(&d);
    EXPECT_EQ(S_SYNTHSIM_u32PingCount(), count);
    // Returns a copy because the next ping overwrites raw, and the beams are compared after
    // several pings.
    return std::vector<U8>(raw.begin(), raw.begin() + 2048);
  };
  std::vector<U8> right = ping(BEAM_SI_RIGHT, 1100);
  EXPECT_GT(right[496], right[495]) << "the rock's top";
  for (U32 j = 496; j <= 577; j++) EXPECT_GE(right[j], right[496] / 2) << "the rock, sample " << j;
  for (U32 j = 578; j < 744; j++) EXPECT_EQ(right[j], 0) << "the shadow, sample " << j;
  // The fake time doesn't move here, so the port beam sees the scene at the same count.
  std::vector<U8> left = ping(BEAM_SI_LEFT, 1100);
  U32 lit = 0;
  for (U32 j = 578; j < 744; j++) lit += left[j] != 0;
  EXPECT_GT(lit, 20u) << "the port beam sees the bottom there";
  std::vector<U8> later = ping(BEAM_SI_RIGHT, 1200);
  lit = 0;
  for (U32 j = 578; j < 744; j++) lit += later[j] != 0;
  EXPECT_GT(lit, 20u) << "100 counts on, the rock is behind the boat";
}

// The tool is looked up in a tools directory next to the program named by TOLVIN_BIN.
std::string toolPath() { return (fs::path(getenv("TOLVIN_BIN")).parent_path() / "tools/make_sonarsim").string(); }

TEST(MakeSonarsim, OnePassOfTheTransect) {
  const std::string dir = std::string(getenv("TOLVIN_BOARD")) + "/gen";
  fs::remove_all(dir);
  fs::create_directories(dir);
  ChildResult r = TEST_RunProgram({toolPath(), dir}, {}, 120000);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = TEST_Lines(r.out);
  // Stops the test here if lines are lacking, since fixed positions up to 2160 are read below:
  // 2,160 record lines and the summary.
  ASSERT_GE(lines.size(), 2161u);
  EXPECT_EQ(lines[0], "rec 0 offset 0 beam 1 count 0 depth 4.8000");
  EXPECT_EQ(lines[1], "rec 1 offset 2071 beam 0 count 0 depth 4.8000");
  EXPECT_EQ(lines[2], "rec 2 offset 4142 beam 3 count 0 depth 4.8000");
  // A pass of 7,200 counts in steps of 10 has 720 steps, each giving beams 1, 0 and 3: 2,160
  // records. Record 330 is therefore step 110, count 1100, at 330 x 2071 = 683430, where 2071 is
  // the 23-byte head plus 2,048 samples. The depth of 4.8008 at count 10 shows a gentle start; a
  // straight line to 8.5 would give 4.8336.
  EXPECT_EQ(lines[3], "rec 3 offset 6213 beam 1 count 10 depth 4.8008");
  EXPECT_EQ(lines[330], "rec 330 offset 683430 beam 1 count 1100 depth 8.5000");
  EXPECT_EQ(lines[165].substr(lines[165].find("count")), "count 550 depth 6.6500");
  EXPECT_EQ(lines[2160], "records 2160");
  EXPECT_EQ(fs::file_size(dir + "/DIREV2.SON"), 2160u * 2071);
  EXPECT_EQ(fs::file_size(dir + "/DIREV2.IDX"), 2160u * 4);
  EXPECT_EQ(fs::file_size(dir + "/2D_ICE.SON"), 1440u * 2071);
  EXPECT_EQ(fs::file_size(dir + "/2D_ICE.IDX"), 1440u * 4);
  std::ifstream son(dir + "/DIREV2.SON", std::ios::binary), idx(dir + "/DIREV2.IDX", std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(son)), {}), x((std::istreambuf_iterator<char>(idx)), {});
  // 4142 is 2 x 2071, the start of the third record.
  const U8* p = reinterpret_cast<const U8*>(s.data()) + 4142;
  EXPECT_EQ(p[0], 3);
  EXPECT_EQ(std::vector<U8>(p + 1, p + 5), (std::vector<U8>{0x00, 0x06, 0xF1, 0x58})) << "455,000 Hz big-endian";
  EXPECT_EQ(std::vector<U8>(p + 15, p + 23), (std::vector<U8>{0, 0, 8, 0, 0, 0, 0, 26}));
  EXPECT_NE(p[13], 0) << "transmit cycles";
  // Bytes 8 to 11 are the third index entry; 4142 is 0x102E.
  EXPECT_EQ(std::vector<char>(x.begin() + 8, x.begin() + 12), (std::vector<char>{0, 0, 0x10, 0x2E})) << "offset 4142";
}

TEST(MakeSonarsim, PlainRecords) {
  const std::string dir = std::string(getenv("TOLVIN_BOARD")) + "/plain";
  fs::remove_all(dir);
  fs::create_directories(dir);
  ChildResult r = TEST_RunProgram({toolPath(), dir, "--plain", "500", "--records", "3"}, {}, 60000);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("records 3"), std::string::npos);
  std::ifstream son(dir + "/DIREV2.SON", std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(son)), {});
  ASSERT_EQ(s.size(), 3u * 2071);
  // Skips the first record, so the checks also prove that the second one starts at the right
  // offset.
  const U8* p = reinterpret_cast<const U8*>(s.data()) + 2071;
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[23 + 499], 0);
  // The samples start after the 23-byte head. The echo begins exactly at the sample given to
  // --plain, with silence just before it and at the record's end.
  EXPECT_EQ(p[23 + 500], 250);
  EXPECT_EQ(p[23 + 2047], 0);
}

}  // namespace
