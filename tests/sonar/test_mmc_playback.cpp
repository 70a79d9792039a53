// Sonar playback: recordings laid out by hand, the order and pacing of the beams, the modes,
// bad records, positioning and seeking, the data-store items, the readouts and the task.
#include "sonar/record/t_mmc_playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "unit/cards/t_mmc.h"
#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "core/store/run_state.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_queue.h"
#include "core/service/l_task.h"
#include "sonar/record/t_mmc_record.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/ping/u_ping.h"
#include "sonar/sonar_seams.h"
#include "support/history_rings.h"
#include "support/service_fixture.h"
#include "support/sonar_recordings.h"

namespace {

namespace fs = std::filesystem;

// What playback called outside the sonar area, and the service clock it reads.
struct Calls {
  U64 now = 1000;
  std::vector<U32> sleeps;
  int statusLayers = 0;
};
Calls* s_c = nullptr;

U64 now(void) { return s_c->now; }
void sleepMs(U32 ms) { s_c->sleeps.push_back(ms); }
BOOLEAN noChart(LAYER_ID, SPLIT_WINDOW_TYPE) { return FALSE; }
BOOLEAN noBirdsEye(LAYER_ID) { return FALSE; }
void statusLayer(void) { s_c->statusLayers++; }
void view(SR_VIEW_STATE) {}

SONAR_SEAMS s_Doubles(void) {
  SONAR_SEAMS s = {};
  s.L_CLOCK_qwGetTimeInMillis = now;
  s.L_CLOCK_Sleep = sleepMs;
  s.T_NAV_bIsMyChartView = noChart;
  s.T_NAV_bIsMyBirdsEyeView = noBirdsEye;
  s.T_MMC_vShowStatusLayer = statusLayer;
  s.T_VIEW_vSetSRViewState = view;
  return s;
}
const SONAR_SEAMS s_seams = s_Doubles();

struct Read {
  U32 result;
  BEAM beam;
  S32 wait;
  U32 ms;
};

class Playback : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    HOSTFS_vInit();
    s_c = &calls_;
    SONAR_vSetSeams(&s_seams);
    // The history's column stores, empty: their newest columns' time stamps are 0.
    TEST_vHistoryRingsFresh();
    T_MMC_vResetPlayback();
    T_MMC_vSetStatus(SUCCESS);
    for (FOURCHARID id : {FCID("CPSP"), FCID("CSBP"), FCID("ILAT"), FCID("ILON"), FCID("IHDG"), FCID("ISPD"),
                          FCID("ISOG"), FCID("IDTM"), FCID("CRST"), FCID("CPTS"), FCID("SSTS"), FCID("CPFL"),
                          FCID("CPF2"), FCID("CPFS"), FCID("CRCP"), FCID("CRAV"), FCID("CRTS"), FCID("CRPB"),
                          FCID("CRBS"), FCID("SDTM"), FCID("ILTD"), FCID("ILND")}) {
      H_DATABASE_vDeleteEntry(id);
    }
    char hostPath[4096];
    ASSERT_TRUE(HOSTFS_bResolve("/tmp/rec", hostPath, sizeof hostPath));
    folder_ = hostPath;
    fs::remove_all(folder_);
    fs::create_directories(folder_ + "/R00001");
    raw_.assign(PING_MAX_SAMPLES, 0);
  }
  void TearDown() override {
    T_MMC_vResetPlayback();
    SONAR_vSetSeams(nullptr);
    s_c = nullptr;
  }
  void beam(unsigned b, const TestBeamFiles& f) { TEST_WriteBeam(folder_ + "/R00001", b, f); }
  // A beam whose records lie at the given times.
  void beamAt(unsigned b, std::vector<U32> times, U8 transducer = 26) {
    TestBeamFiles f;
    U32 n = 0;
    for (U32 t : times) {
      TestRecord r;
      r.ms = t;
      r.number = n++;
      r.beam = static_cast<uint8_t>(b);
      r.transducer = transducer;
      f.add(r);
    }
    beam(b, f);
  }
  bool open() { return T_MMC_bOpenPlaybackFile(TRUE, "/tmp/rec/R00001.DAT") == TRUE; }
  Read read(PLAYBACK_MODE_TYPE mode) {
    ping_ = PING_DESCRIPTOR{};
    ping_.Beam = BEAM_NONE;
    ping_.pu8RawSonarData = raw_.data();
    S32 wait = -7;
    BOOLEAN seek = FALSE;
    const U32 r = T_MMC_u32ReadPingFromMMC(&ping_, &wait, mode, &seek);
    return {r, ping_.Beam, wait, ping_.u32TimeStampMilliSeconds};
  }
  static U32 item(FOURCHARID id, U32 dflt = 0xDEADBEEF) {
    U32 v = dflt;
    H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
    return v;
  }
  static float fitem(FOURCHARID id) {
    float f = -1.0f;
    H_DATABASE_bFetchFloat(id, &f, nullptr, nullptr);
    return f;
  }
  Calls calls_;
  std::string folder_;
  std::vector<U8> raw_;
  PING_DESCRIPTOR ping_ = {};
};

TEST_F(Playback, BeamsPlayInTimeOrderAtTheirPace) {
  beamAt(1, {0, 100, 200, 300});
  beamAt(0, {30, 280});
  ASSERT_TRUE(open());
  const Read expected[] = {{1, 1, 0, 0},  {1, 0, 30, 30}, {1, 1, 70, 100},
                           {1, 1, 100, 200}, {2, 0, 10, 0}, {2, 1, 10, 0}};
  bool ended = false;
  for (const Read& e : expected) {
    const Read r = read(PLAYBACK_MODE_FORWARD);
    EXPECT_EQ(r.result, e.result);
    EXPECT_EQ(r.beam, e.beam);
    EXPECT_EQ(r.wait, e.wait);
    if (e.result == 1) {
      EXPECT_EQ(r.ms, e.ms);
    }
    EXPECT_FALSE(ended);
    ended = T_N_PING_bPlaybackBeamMask(r.result, r.beam) == TRUE;
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(item(FCID("CPSP")), U32(PLAYBACK_MODE_PAUSED_END));
  EXPECT_EQ(item(FCID("CSBP")), 0u);
}

// The ping task opens and closes the recording's files (on a run-state change) while the
// playback reader task reads pings from them, as in the unit: each read finds the files open or
// closed, never one closed under it, and every ping read is one of the recorded ones. Under
// ThreadSanitizer the pair shows no data race.
TEST_F(Playback, TheFilesOpenedAndClosedWhileTheReaderTaskReads) {
  const std::vector<U32> high = {0, 100, 200, 300, 400, 500, 600, 700}, low = {30, 280, 530};
  beamAt(1, high);
  beamAt(0, low);
  ASSERT_TRUE(open());
  std::atomic<bool> switching{true};
  std::atomic<U32> reads{0}, pings{0}, strange{0};
  std::thread readerTask([&] {
    std::vector<U8> raw(PING_MAX_SAMPLES);
    while (switching.load() || pings.load() == 0) {
      PING_DESCRIPTOR ping = {};
      ping.Beam = BEAM_NONE;
      ping.pu8RawSonarData = raw.data();
      S32 wait = 0;
      BOOLEAN seek = FALSE;
      const U32 r = T_MMC_u32ReadPingFromMMC(&ping, &wait, PLAYBACK_MODE_FORWARD, &seek);
      reads++;
      if (r != PLAYBACK_READ_PING) continue;
      pings++;
      const std::vector<U32>& times = ping.Beam == 1 ? high : low;
      if ((ping.Beam != 0 && ping.Beam != 1) || std::find(times.begin(), times.end(), ping.u32TimeStampMilliSeconds) == times.end())
        strange++;
    }
  });
  for (int i = 0; i < 200; i++) {
    EXPECT_TRUE(T_MMC_bOpenPlaybackFile(FALSE, nullptr));
    std::this_thread::yield();
    EXPECT_TRUE(open());
    std::this_thread::yield();
  }
  switching.store(false);
  readerTask.join();
  EXPECT_GT(reads.load(), 0u);
  EXPECT_GT(pings.load(), 0u);
  EXPECT_EQ(strange.load(), 0u) << "pings that are none of the recorded ones";
}

TEST_F(Playback, FastModesShowEverySecondOrFourthPingAtAShorterWait) {
  beamAt(1, {0, 40, 80, 120, 160, 200, 240, 280, 320});
  struct Case {
    PLAYBACK_MODE_TYPE mode;
    std::vector<std::pair<U32, S32>> reads;  // (ms of a ping or 99999 for a skip, wait)
  };
  const Case cases[] = {
      {PLAYBACK_MODE_FORWARD, {{0, 0}, {40, 40}, {80, 40}, {120, 40}}},
      {PLAYBACK_MODE_FORWARD_SLOW, {{0, 0}, {40, 80}, {80, 80}}},
      {PLAYBACK_MODE_2XFORWARD, {{0, 0}, {99999, 5}, {80, 20}, {99999, 5}, {160, 20}}},
      {PLAYBACK_MODE_4XFORWARD, {{0, 0}, {99999, 5}, {99999, 5}, {99999, 5}, {160, 10}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(open());
    for (const auto& [ms, wait] : c.reads) {
      const Read r = read(c.mode);
      if (ms == 99999) {
        EXPECT_EQ(r.result, PLAYBACK_READ_NONE) << c.mode;
      } else {
        EXPECT_EQ(r.result, PLAYBACK_READ_PING) << c.mode;
        EXPECT_EQ(r.ms, ms) << c.mode;
      }
      EXPECT_EQ(r.wait, wait) << c.mode << " at " << ms;
    }
  }
}

TEST_F(Playback, RecordReaderAcceptsTheFourMagicsAndSkipsUnknownFields) {
  TestBeamFiles f;
  const U32 magics[] = {0xC0DEAB21, 0xC0DEAB20, 0xC0DEABC0, 0xC0DEABC1, 0x12345678};
  U32 t = 0;
  for (U32 m : magics) {
    TestRecord r;
    r.magic = m;
    r.ms = t;
    r.number = t / 10;
    r.extraTags = std::string("\xBF\x01\x02\x03\x04\x3E\x7D\x09", 8);  // 0x3F with 4 bytes, 0x3E none, 0x3D one
    t += 10;
    f.add(r);
  }
  TestRecord last;
  last.ms = 50;
  f.add(last);
  beam(1, f);
  ASSERT_TRUE(open());
  for (U32 expectMs : {0u, 10u, 20u, 30u}) {
    const Read r = read(PLAYBACK_MODE_FORWARD);
    ASSERT_EQ(r.result, PLAYBACK_READ_PING) << expectMs;
    EXPECT_EQ(r.ms, expectMs);
    EXPECT_EQ(ping_.u32NumberOfSamples, 16u);
    EXPECT_EQ(raw_[15], 0x1F);
    EXPECT_EQ(ping_.u32TransmitFrequencyHertz, 200000u);
    EXPECT_EQ(ping_.u32SamplePeriodMicroSeconds, 27u);
    EXPECT_EQ(ping_.u8NoiseLevel, 3);
    EXPECT_EQ(ping_.u8PeakNoiseLevel, 4);
    EXPECT_FALSE(ping_.bSimulated);
  }
  // The record with the wrong magic is an error; the reader goes on to the next entry, which
  // is the last one of the beam: the beam ends.
  EXPECT_EQ(read(PLAYBACK_MODE_FORWARD).result, PLAYBACK_READ_BEAM_END);
}

TEST_F(Playback, RecordedBeamsMapBackByTransducer) {
  beamAt(3, {0, 10}, 17);
  ASSERT_TRUE(open());
  EXPECT_EQ(read(PLAYBACK_MODE_FORWARD).beam, BEAM_DI);
  T_MMC_vResetPlayback();
  beamAt(3, {0, 10}, 26);
  ASSERT_TRUE(open());
  EXPECT_EQ(read(PLAYBACK_MODE_FORWARD).beam, BEAM_SI_RIGHT);
  T_MMC_vResetPlayback();
  beamAt(3, {0, 10}, 33);
  beamAt(2, {5, 10}, 15);
  ASSERT_TRUE(open());
  EXPECT_EQ(read(PLAYBACK_MODE_FORWARD).beam, BEAM_DI);
  EXPECT_EQ(read(PLAYBACK_MODE_FORWARD).beam, BEAM_LF);
}

TEST_F(Playback, BadRecordsAreSkippedAndTenInARowGiveNothing) {
  struct Case {
    const char* what;
    TestRecord r;
  };
  std::vector<Case> bad;
  {
    TestRecord r;
    r.beam = 5;
    r.transducer = 26;
    bad.push_back({"beam 5", r});
    r.beam = 255;
    bad.push_back({"beam 255", r});
    r.beam = 1;
    r.period = 0;
    bad.push_back({"period 0", r});
    r.period = 27;
    r.samples = 20;  // announces 20, holds 16 and the file ends
    bad.push_back({"ends early", r});
  }
  for (const Case& c : bad) {
    T_MMC_vResetPlayback();
    TestBeamFiles f;
    TestRecord good;
    good.ms = 0;
    good.number = 1;
    TestRecord broken = c.r;
    broken.ms = 0;
    const std::string brokenBytes = TEST_RecordBytes(broken);
    f.addRaw(0, brokenBytes);
    TestRecord next;
    next.ms = 40;
    next.number = 7;
    TestRecord end;
    end.ms = 80;
    f.add(next);
    f.add(end);
    if (std::string(c.what) == "ends early") {
      // The early end must be the file's: the broken record goes last in the data file.
      f = TestBeamFiles{};
      f.son = TEST_RecordBytes(next) + TEST_RecordBytes(end);
      f.idx = TEST_Be32(0) + TEST_Be32(static_cast<uint32_t>(f.son.size())) + TEST_Be32(40) + TEST_Be32(0) +
              TEST_Be32(80) + TEST_Be32(static_cast<uint32_t>(TEST_RecordBytes(next).size()));
      f.son += brokenBytes;
    }
    beam(1, f);
    ASSERT_TRUE(open()) << c.what;
    const Read r = read(PLAYBACK_MODE_FORWARD);
    EXPECT_EQ(r.result, PLAYBACK_READ_PING) << c.what;
    EXPECT_EQ(r.ms, 40u) << c.what;
    EXPECT_EQ(ping_.u32PingIndex, 7u) << c.what;
  }
  // Ten bad records in a row: no ping, 100 ms; the next call starts counting again.
  T_MMC_vResetPlayback();
  TestBeamFiles f;
  TestRecord r;
  r.magic = 0x12345678;
  for (U32 k = 0; k < 14; k++) {
    r.ms = k * 10;
    f.add(r);
  }
  beam(1, f);
  ASSERT_TRUE(open());
  Read first = read(PLAYBACK_MODE_FORWARD);
  EXPECT_EQ(first.result, PLAYBACK_READ_NONE);
  EXPECT_EQ(first.wait, 100);
  Read second = read(PLAYBACK_MODE_FORWARD);
  EXPECT_EQ(second.result, PLAYBACK_READ_BEAM_END);  // three more bad ones, then the last entry
}

TEST_F(Playback, AnnouncedSamplesBeyondTheBufferAreCut) {
  TestBeamFiles f;
  TestRecord big;
  big.samples = 80000;
  big.data = std::string(80000, '\x5A');
  big.data[70999] = '\x01';
  f.add(big);
  TestRecord end;
  end.ms = 40;
  f.add(end);
  beam(1, f);
  ASSERT_TRUE(open());
  const Read r = read(PLAYBACK_MODE_FORWARD);
  ASSERT_EQ(r.result, PLAYBACK_READ_PING);
  EXPECT_EQ(ping_.u32NumberOfSamples, PING_MAX_SAMPLES);
  EXPECT_EQ(raw_[0], 0x5A);
  EXPECT_EQ(raw_[70999], 0x01);
}

TEST_F(Playback, BlankDelayAndReverseFromTheEnd) {
  beamAt(1, {0, 100, 200, 300, 400, 500});  // (500 - 0) / 5 = 100
  beamAt(0, {0, 600, 1300});                 // short: 300
  ASSERT_TRUE(open());
  T_MMC_vSetFilePosition(nullptr, 2, PLAYBACK_MODE_REVERSE);
  // Beam 0's last record (1300) first, beam 1's (500) 800 ms later.
  const std::vector<std::pair<BEAM, U32>> order = {{0, 1300}, {0, 600}, {1, 500}, {1, 400}, {1, 300},
                                                   {1, 200}, {1, 100}, {0, 0}, {1, 0}};
  for (const auto& [b, ms] : order) {
    const Read r = read(PLAYBACK_MODE_REVERSE);
    ASSERT_EQ(r.result, PLAYBACK_READ_PING) << ms;
    EXPECT_EQ(r.beam, b) << ms;
    EXPECT_EQ(r.ms, ms);
    EXPECT_TRUE(ping_.bReversePing);
  }
  // Both beams reached the start: blank pings at each beam's own period.
  Read r = read(PLAYBACK_MODE_REVERSE);
  EXPECT_EQ(r.result, PLAYBACK_READ_BLANK);
  r = read(PLAYBACK_MODE_REVERSE);
  EXPECT_EQ(r.result, PLAYBACK_READ_BLANK);
  std::vector<std::pair<BEAM, S32>> blanks;
  for (int k = 0; k < 4; k++) {
    r = read(PLAYBACK_MODE_4XREVERSE);
    ASSERT_EQ(r.result, PLAYBACK_READ_BLANK);
    blanks.emplace_back(r.beam, r.wait);
  }
  // 4x reverse: a quarter of the 100 ms steps; beam 1 (every 100 ms) comes three times per
  // beam 0 (every 300 ms), whose turn falls together with one of beam 1's.
  int ones = 0;
  for (const auto& [b, wait] : blanks) {
    EXPECT_EQ(wait, 25) << int(b);
    ones += b == 1 ? 1 : 0;
  }
  EXPECT_EQ(ones, 3);
  r = read(PLAYBACK_MODE_END_FILL);
  EXPECT_EQ(r.result, PLAYBACK_READ_BLANK);
  EXPECT_EQ(r.wait, 5);
}

TEST_F(Playback, StartPositionInReverseIsBlankAndEndFillIsQuick) {
  beamAt(1, {0, 100, 200});
  ASSERT_TRUE(open());
  Read r = read(PLAYBACK_MODE_REVERSE);
  EXPECT_EQ(r.result, PLAYBACK_READ_BLANK);
  EXPECT_EQ(r.wait, 100);  // the short index's 300 ms blank delay is not below 2,000 but its first time is 0
  T_MMC_vSetFilePosition(nullptr, 2, PLAYBACK_MODE_END_FILL);
  r = read(PLAYBACK_MODE_END_FILL);
  EXPECT_EQ(r.result, PLAYBACK_READ_PING);
  EXPECT_EQ(r.ms, 200u);
  EXPECT_EQ(r.wait, 5);
  EXPECT_EQ(item(FCID("CRTS")), 0xDEADBEEFu);  // no readouts in end fill
}

TEST_F(Playback, SeekToTimeStamps) {
  beamAt(1, {0, 100, 200, 300});
  beamAt(0, {30, 280});
  ASSERT_TRUE(open());
  U32 stamps[5] = {250, 150, 0, 0, 0};
  T_MMC_vSeekPingsInPlaybackFile(stamps);
  // Beam 0's 280 (due in 30 ms) is its last record: the beam ends without playing it.
  Read r = read(PLAYBACK_MODE_FORWARD);
  EXPECT_EQ(r.result, PLAYBACK_READ_BEAM_END);
  EXPECT_EQ(r.beam, BEAM_LF);
  // Beam 1's 200 was due in 50 ms, 20 after beam 0's end.
  r = read(PLAYBACK_MODE_FORWARD);
  EXPECT_EQ(r.result, PLAYBACK_READ_PING);
  EXPECT_EQ(r.beam, BEAM_200KHZ);
  EXPECT_EQ(r.ms, 200u);
  EXPECT_EQ(r.wait, 20);
}

// A recording made without a fix holds 0, 0 or no position records: its pings play without a
// position, and the unit's position is not moved to 0 N 0 E.
TEST_F(Playback, RecordsWithoutAPositionPlayWithoutOne) {
  TestBeamFiles f;
  TestRecord zero;
  zero.ms = 1000;
  f.add(zero);
  TestRecord none;
  none.ms = 2000;
  none.withPosition = false;
  f.add(none);
  TestRecord last;  // the reader looks one record ahead
  last.ms = 3000;
  f.add(last);
  beam(1, f);
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 2964000, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("ILON"), -8931000, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NEVER_EXPIRES);
  ASSERT_TRUE(open());
  for (int i = 0; i < 2; i++) {
    ASSERT_EQ(read(PLAYBACK_MODE_FORWARD).result, PLAYBACK_READ_PING) << i;
    EXPECT_FALSE(ping_.Location.bPositionValid) << i;
    S32 lat = 0, lon = 0;
    EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("ILAT"), &lat, nullptr, nullptr));
    EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("ILON"), &lon, nullptr, nullptr));
    EXPECT_EQ(lat, 2964000) << i;
    EXPECT_EQ(lon, -8931000) << i;
  }
}

TEST_F(Playback, PositionMotionAndTimeGoToTheDataStore) {
  TestBeamFiles f;
  TestRecord a;
  a.ms = 5000;
  a.lon = -123456;
  a.lat = 654321;
  a.heading = 0x000104D2;
  a.speed = 0x00010032;
  f.add(a);
  TestRecord b;
  b.ms = 6000;
  b.withPosition = false;
  b.heading = 0x000004D3;  // no valid flag
  b.speed = 0;
  f.add(b);
  TestRecord c;
  c.ms = 7000;
  f.add(c);
  beam(1, f);
  H_DATABASE_bUpdateValueU32(FCID("CRST"), 1000000, P_NORMAL);
  ASSERT_TRUE(open());
  ASSERT_EQ(read(PLAYBACK_MODE_FORWARD).result, PLAYBACK_READ_PING);
  EXPECT_TRUE(ping_.Location.bPositionValid);
  S32 lat = 0, lon = 0;
  EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("ILAT"), &lat, nullptr, nullptr));
  EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("ILON"), &lon, nullptr, nullptr));
  EXPECT_EQ(lat, 654321);
  EXPECT_EQ(lon, -123456);
  EXPECT_NEAR(fitem(FCID("IHDG")), 123.4f, 1e-3);
  EXPECT_NEAR(fitem(FCID("ISPD")), 5.0f, 1e-4);
  EXPECT_NEAR(fitem(FCID("ISOG")), 5.0f, 1e-4);
  EXPECT_EQ(item(FCID("IDTM")), 1000005u);
  const float lt = fitem(FCID("ILTD")), ln = fitem(FCID("ILND"));
  EXPECT_TRUE(std::isfinite(lt) && lt > 0.0f && lt < 90.0f) << lt;
  EXPECT_TRUE(std::isfinite(ln) && ln < 0.0f && ln > -180.0f) << ln;
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  ASSERT_EQ(read(PLAYBACK_MODE_FORWARD).result, PLAYBACK_READ_PING);
  EXPECT_FALSE(ping_.Location.bPositionValid);
  EXPECT_FALSE(H_DATABASE_bFetchS32(FCID("ILAT"), &lat, nullptr, nullptr));
  EXPECT_NEAR(fitem(FCID("IHDG")), 123.4f, 1e-3);  // kept: the record's heading was not valid
  EXPECT_EQ(item(FCID("IDTM")), 1000006u);
  T_MMC_vCleanupDatabaseAfterPlayback();
  for (FOURCHARID id : {FCID("ILON"), FCID("ILTD"), FCID("ILND"), FCID("IHDG"), FCID("IDTM"), FCID("ISOG"),
                        FCID("ISPD")}) {
    EXPECT_EQ(item(id), 0xDEADBEEFu) << std::hex << id;
  }
}

TEST_F(Playback, TransducerAndFrequencyItemsFollowThePings) {
  TestBeamFiles f1, f0;
  struct Rec {
    U32 ms;
    U8 transducer;
    U32 hz;
  };
  const Rec recs1[] = {{0, 26, 200000}, {20, 26, 200000}, {40, 26, 210000}, {60, 0, 210000}, {80, 26, 0}};
  for (const Rec& r : recs1) {
    TestRecord t;
    t.ms = r.ms;
    t.transducer = r.transducer;
    t.frequency = r.hz;
    f1.add(t);
  }
  TestRecord lf;
  lf.beam = 0;
  lf.ms = 30;
  lf.transducer = 26;
  lf.frequency = 83000;
  f0.add(lf);
  lf.ms = 1000;
  f0.add(lf);
  beam(1, f1);
  beam(0, f0);
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 9, P_NORMAL);
  ASSERT_TRUE(open());
  struct Expect {
    U32 cpts, ssts, cpf2, cpfl;
  };
  const Expect e[] = {{26, 26, 200000, 0xDEADBEEF},
                      {26, 26, 200000, 0xDEADBEEF},
                      {26, 26, 200000, 83000},
                      {26, 26, 210000, 83000},
                      {9, 9, 210000, 83000}};  // transducer 0: the one connected at the start
  for (const Expect& x : e) {
    ASSERT_EQ(read(PLAYBACK_MODE_FORWARD).result, PLAYBACK_READ_PING);
    EXPECT_EQ(item(FCID("CPTS")), x.cpts);
    EXPECT_EQ(item(FCID("SSTS")), x.ssts);
    EXPECT_EQ(item(FCID("CPF2")), x.cpf2);
    EXPECT_EQ(item(FCID("CPFL")), x.cpfl);
  }
  // Closing writes the connected transducer back and ends the end-fill message.
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 26, P_NORMAL);
  T_MMC_vSetStatus(BUSY_ENDFILL);
  EXPECT_TRUE(T_MMC_bOpenPlaybackFile(FALSE, nullptr));
  EXPECT_EQ(item(FCID("SSTS")), 9u);
  EXPECT_EQ(T_MMC_eGetStatus(), BUSY_ENDFILL_DONE);
}

TEST_F(Playback, ReadoutsOfTheLowBeam) {
  beamAt(1, {0, 100, 200, 350, 500});
  beamAt(0, {50, 60, 1000});
  ASSERT_TRUE(open());
  H_DATABASE_bUpdateValueU32(FCID("CSBP"), 0x3, P_NORMAL);  // beams 0 and 1 pinging: beam 0 is low
  // 0 (beam 1): fresh readouts.
  ASSERT_EQ(read(PLAYBACK_MODE_FORWARD).ms, 0u);
  EXPECT_EQ(item(FCID("CRCP")), 0u);
  EXPECT_EQ(item(FCID("CRAV")), 0u);
  EXPECT_EQ(item(FCID("CRTS")), 0u);
  EXPECT_EQ(item(FCID("CRPB")), 72u + 16u);
  EXPECT_EQ(item(FCID("CRBS")), 0u);
  // 50 (beam 0, the low beam): its period since the fresh start.
  ASSERT_EQ(read(PLAYBACK_MODE_FORWARD).ms, 50u);
  EXPECT_EQ(item(FCID("CRCP")), 50u);
  EXPECT_EQ(item(FCID("CRAV")), 50u);
  EXPECT_EQ(item(FCID("CRTS")), 50u);
  // 60 (beam 0): a period of 10, average 30.
  ASSERT_EQ(read(PLAYBACK_MODE_FORWARD).ms, 60u);
  EXPECT_EQ(item(FCID("CRCP")), 10u);
  EXPECT_EQ(item(FCID("CRAV")), 30u);
  EXPECT_EQ(item(FCID("CRPB")), 88u);  // beam 0's second record is 88 bytes after its first
  EXPECT_EQ(item(FCID("CRBS")), 88u);
  // 100 (beam 1): only the time moves on.
  ASSERT_EQ(read(PLAYBACK_MODE_FORWARD).ms, 100u);
  EXPECT_EQ(item(FCID("CRTS")), 100u);
  EXPECT_EQ(item(FCID("CRCP")), 10u);
}

TEST_F(Playback, ModesThatWait) {
  beamAt(0, {0, 100, 200});
  ASSERT_TRUE(open());
  struct Case {
    PLAYBACK_MODE_TYPE mode;
    S32 wait;
    U32 cpsp;        // 0: unchanged
    bool empties;    // the history is emptied for the playback
  };
  const Case cases[] = {{PLAYBACK_MODE_PAUSED, 300, 0, false},    {PLAYBACK_MODE_STOP, 300, 0, false},
                        {PLAYBACK_MODE_RECORD, 300, 0, false},    {PLAYBACK_MODE_PAUSED_END, 300, 0, false},
                        {PLAYBACK_MODE_BEGIN, 300, 15, true},     {PLAYBACK_MODE_END, 50, 12, false}};
  for (const Case& c : cases) {
    H_DATABASE_vDeleteEntry(FCID("CPSP"));
    // Columns in every beam's store, as a history being shown has.
    for (FULL_SCREEN_TSU& store : TSUStore) store.u32NextFreeColumn = store.u32ColumnsInUse = 7;
    const Read r = read(c.mode);
    EXPECT_EQ(r.result, PLAYBACK_READ_NONE) << c.mode;
    EXPECT_EQ(r.wait, c.wait) << c.mode;
    EXPECT_EQ(item(FCID("CPSP"), 0), c.cpsp) << c.mode;
    for (const FULL_SCREEN_TSU& store : TSUStore) {
      EXPECT_EQ(store.u32NextFreeColumn, c.empties ? 0u : 7u) << c.mode;
      EXPECT_EQ(store.u32ColumnsInUse, c.empties ? 0u : 7u) << c.mode;
    }
  }
  EXPECT_EQ(T_MMC_eGetStatus(), BUSY_ENDFILL);
  read(PLAYBACK_MODE_FORWARD);
  EXPECT_EQ(T_MMC_eGetStatus(), BUSY_ENDFILL_DONE);
}

TEST_F(Playback, OpeningNeedsABeamPair) {
  EXPECT_FALSE(T_MMC_bOpenPlaybackFile(TRUE, nullptr));
  EXPECT_FALSE(open());  // an empty folder
  TestBeamFiles f;
  f.add(TestRecord{});
  TEST_WriteBeam(folder_ + "/R00001", 2, f);
  fs::remove(folder_ + "/R00001/B002.IDX");
  EXPECT_FALSE(open());  // a data file without its index
  const std::string tooLong = "/tmp/" + std::string(200, 'x') + ".DAT";
  EXPECT_FALSE(T_MMC_bOpenPlaybackFile(TRUE, tooLong.c_str()));
  beamAt(4, {0});
  EXPECT_TRUE(open());
  // An index entry pointing beyond the data file pauses the playback.
  TestBeamFiles g;
  g.son = TEST_RecordBytes(TestRecord{});
  g.idx = TEST_Be32(0) + TEST_Be32(100000) + TEST_Be32(10) + TEST_Be32(0);
  beam(1, g);
  ASSERT_TRUE(open());
  const Read r = read(PLAYBACK_MODE_FORWARD);
  EXPECT_EQ(r.result, PLAYBACK_READ_NONE);
  EXPECT_EQ(r.wait, 300);
  EXPECT_EQ(item(FCID("CPSP"), 0), U32(PLAYBACK_MODE_PAUSED));
}

class PlaybackTask : public Playback {
 protected:
  void SetUp() override {
    Playback::SetUp();
    U_PING_vResetForTest();
    // Q_PING as the ping pool defines it (descriptor pointers), holding three descriptors.
    ASSERT_EQ(L_QUEUE_Define(Q_PING, sizeof(PING_DESCRIPTOR*), std::size(queue_), queue_, 0), 0);
    for (auto& d : pool_) {
      d.pu8RawSonarData = raw_.data();
      PING_DESCRIPTOR* p = &d;
      ASSERT_EQ(L_QUEUE_Put(Q_PING, &p), 0);
    }
    while (void* m = L_MBOX_Receive(M_PROCESS)) H_MEMORY_vFree(m);
    U_PING_vSetSystemState(STATE_PLAYBACK);
    U_PING_vSetPlayback(TRUE);
  }
  void TearDown() override {
    while (void* m = L_MBOX_Receive(M_PROCESS)) H_MEMORY_vFree(m);
    L_QUEUE_Purge(Q_PING);
    U_PING_vResetForTest();
    Playback::TearDown();
  }
  static S32 Free() { return L_QUEUE_Inquire(Q_PING); }
  // One pass of the playback task, then the process task's part: the pings and blank pings the
  // director mailed to M_PROCESS are noted (kind and beam) and their descriptors go back to
  // Q_PING. A pass that mailed nothing and left every descriptor in Q_PING gave its own back.
  void step() {
    ASSERT_GT(Free(), 0) << "the task would wait for a descriptor";
    T_N_PING_vRecordPlayback();
    const S32 s32Free = Free();
    const size_t before = directed_.size();
    while (void* m = L_MBOX_Receive(M_PROCESS)) {
      const GENERIC_MESSAGE* h = static_cast<const GENERIC_MESSAGE*>(m);
      if (h->Cmd == CMD_ID_SONAR_PROCESS_PING) {
        PING_DESCRIPTOR* p = static_cast<PING_MESSAGE*>(m)->pReturnDescriptor;
        directed_.emplace_back(NETWORK_SONAR_PROCESS, p->Beam);
        EXPECT_EQ(L_QUEUE_Put(Q_PING, &p), 0);
      } else if (h->Cmd == CMD_ID_BLANK_SCROLL_PING) {
        directed_.emplace_back(NETWORK_SONAR_PROCESS_BLANK, static_cast<MSG_BLANK_SCROLL_PING*>(m)->Beam);
      } else {
        ADD_FAILURE() << "mail " << h->Cmd << " to the process task";
      }
      H_MEMORY_vFree(m);
    }
    if (directed_.size() == before && s32Free == static_cast<S32>(std::size(pool_))) returned_++;
  }
  PING_DESCRIPTOR pool_[3] = {};
  PING_DESCRIPTOR* queue_[3] = {};  // Q_PING's storage
  std::vector<std::pair<networkSonarProcessType, BEAM>> directed_;
  int returned_ = 0;
};

TEST_F(PlaybackTask, IdlesOutsidePlaybackAndWhenPaused) {
  beamAt(1, {0, 100, 200});
  ASSERT_TRUE(open());
  U_PING_vSetPlayback(FALSE);
  H_DATABASE_bUpdateValueU32(FCID("CPSP"), PLAYBACK_MODE_FORWARD, P_NORMAL);
  step();
  U_PING_vSetPlayback(TRUE);
  for (U32 mode : {6u, 15u, 16u}) {
    H_DATABASE_bUpdateValueU32(FCID("CPSP"), mode, P_NORMAL);
    step();
  }
  EXPECT_EQ(calls_.sleeps, (std::vector<U32>{500, 500, 500, 500}));
  EXPECT_TRUE(directed_.empty());
  EXPECT_EQ(Free(), 3);
}

TEST_F(PlaybackTask, PingsGoToTheDirectorAndTheBeamMaskFollows) {
  beamAt(1, {0, 100, 200});
  beamAt(0, {50, 60});
  ASSERT_TRUE(open());
  H_DATABASE_bUpdateValueU32(FCID("CPSP"), PLAYBACK_MODE_FORWARD, P_NORMAL);
  std::vector<U32> masks;
  for (int k = 0; k < 5 && item(FCID("CPSP")) != PLAYBACK_MODE_PAUSED_END; k++) {
    step();
    masks.push_back(item(FCID("CSBP"), 0));
  }
  // 0 (1), 50 (0), 60 ends beam 0, 100 (1), 200 ends beam 1: no beam left.
  EXPECT_EQ(masks, (std::vector<U32>{0x2, 0x3, 0x2, 0x2, 0x0}));
  EXPECT_EQ(item(FCID("CPSP")), U32(PLAYBACK_MODE_PAUSED_END));
  ASSERT_EQ(directed_.size(), 3u);
  EXPECT_EQ(directed_[0], std::make_pair(NETWORK_SONAR_PROCESS, BEAM(1)));
  EXPECT_EQ(directed_[1], std::make_pair(NETWORK_SONAR_PROCESS, BEAM(0)));
  EXPECT_EQ(returned_, 2);
  EXPECT_EQ(calls_.sleeps, (std::vector<U32>{50, 10, 40, 300}));  // the first wait is 0: no sleep
  EXPECT_EQ(Free(), 3);
}

// A damaged recording on the card pauses the playback at the damage with a message, and every
// descriptor the task took is back: a data file cut short inside a record (its later index
// entries point past its end), records whose sample counts run past the file, records whose
// magic is wrong.
TEST_F(PlaybackTask, ADamagedRecordingPausesWithAMessageAndGivesEverythingBack) {
  struct Case {
    const char* what;
    std::function<TestBeamFiles()> files;
  };
  const Case cases[] = {
      {"data file cut short",
       [] {
         TestBeamFiles f;
         for (U32 k = 0; k < 6; k++) {
           TestRecord r;
           r.ms = k * 100;
           r.number = k;
           f.add(r);
         }
         f.son.resize(f.son.size() / 2 - 10);  // inside the third of six records
         return f;
       }},
      {"sample counts beyond the file",
       [] {
         TestBeamFiles f;
         for (U32 k = 0; k < 14; k++) {
           TestRecord r;
           r.ms = k * 100;
           r.samples = 50000;  // holds 16
           f.add(r);
         }
         return f;
       }},
      {"wrong magic",
       [] {
         TestBeamFiles f;
         for (U32 k = 0; k < 14; k++) {
           TestRecord r;
           r.ms = k * 100;
           r.magic = 0x12345678;
           f.add(r);
         }
         return f;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_MMC_vResetPlayback();
    T_MMC_vSetStatus(SUCCESS);
    calls_.statusLayers = 0;
    beam(1, c.files());
    ASSERT_TRUE(open());
    H_DATABASE_bUpdateValueU32(FCID("CPSP"), PLAYBACK_MODE_FORWARD, P_NORMAL);
    for (int k = 0; k < 20 && item(FCID("CPSP")) == PLAYBACK_MODE_FORWARD; k++) step();
    EXPECT_EQ(item(FCID("CPSP")), U32(PLAYBACK_MODE_PAUSED));
    EXPECT_EQ(T_MMC_eGetStatus(), MMC_READ_ERROR);
    EXPECT_GE(calls_.statusLayers, 1);
    EXPECT_EQ(Free(), 3) << "a descriptor was kept";
    // Paused, the task idles and takes nothing.
    step();
    EXPECT_EQ(Free(), 3);
  }
}

TEST_F(PlaybackTask, TheMaskKeepsASilentBeamForTwelvePings) {
  for (int k = 0; k < 12; k++) T_N_PING_bPlaybackBeamMask(PLAYBACK_READ_PING, k == 0 ? BEAM_LF : BEAM_200KHZ);
  EXPECT_EQ(item(FCID("CSBP"), 0), 0x3u);
  T_N_PING_bPlaybackBeamMask(PLAYBACK_READ_PING, BEAM_200KHZ);  // beam 0's twelfth ping without it
  EXPECT_EQ(item(FCID("CSBP"), 0), 0x3u);
  T_N_PING_bPlaybackBeamMask(PLAYBACK_READ_PING, BEAM_200KHZ);
  EXPECT_EQ(item(FCID("CSBP"), 0), 0x2u);
  T_N_PING_bPlaybackBeamMask(PLAYBACK_READ_BLANK, BEAM_200KHZ);
  EXPECT_EQ(item(FCID("CSBP"), 0), 0x0u);
  H_DATABASE_bUpdateValueU32(FCID("CSBP"), 0x10, P_NORMAL);
  T_N_PING_bPlaybackBeamMask(PLAYBACK_READ_NONE, BEAM_200KHZ);  // result 0 changes nothing
  EXPECT_EQ(item(FCID("CSBP"), 0), 0x10u);
}

TEST_F(PlaybackTask, WithAClientTheTaskPacesByTheClock) {
  beamAt(1, {0, 100, 200, 300});
  ASSERT_TRUE(open());
  H_DATABASE_bUpdateValueU32(FCID("CPSP"), PLAYBACK_MODE_FORWARD, P_NORMAL);
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_CONNECTED, 0);  // a client of the 2D source
  step();  // 0: due now
  step();  // 100: its wait of 100 starts the clock
  ASSERT_EQ(directed_.size(), 2u);
  calls_.now += 60;
  step();  // too early: it sleeps the 40 ms left, nothing is read
  EXPECT_EQ(directed_.size(), 2u);
  EXPECT_EQ(calls_.sleeps, (std::vector<U32>{40}));
  calls_.now += 40;
  step();
  EXPECT_EQ(directed_.size(), 3u);
  EXPECT_EQ(calls_.sleeps, (std::vector<U32>{40}));  // a ping's own wait is never slept
}

TEST(IdleSonarTasks, EachEndsItsOwnTask) {
  TEST_vServiceInit();
  const std::pair<TASK, void (*)(void)> entries[] = {
      {TASK_HISTORY3DTASK, T_3D_HISTORY_vMain}, {TASK_RENDER3DTASK, T_3D_HISTORY_RENDER_vMain},
      {TASK_PROCESS3DTASK, T_3D_PROCESS_vMain}, {TASK_MSSBCASTTASK, T_MSSBCAST_vMain},
      {TASK_MSSCONTROLTASK, T_MSSCONTROL_vMain}};
  for (const auto& [task, entry] : entries) {
    std::atomic<bool> returned{false};
    ASSERT_EQ(TEST_StartTask(task, [&returned, entry = entry] {
                entry();
                returned = true;
              }),
              0);
    // A second start waits for the first thread to end; an entry that kept its task would fail it.
    ASSERT_EQ(TEST_StartTask(task, [] {}), 0) << task;
    EXPECT_FALSE(returned.load()) << task;
  }
}

}  // namespace
