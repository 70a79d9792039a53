// The radar data task: spokes into the polar tables, the blanked sector, the pulse and CHIRP
// pictures against references computed here with atan2 and sqrt, the clearing rules and the
// recordings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "core/store/h_database.h"
#include "radar/radar_msgs.h"
#include "radar/t_radar_data.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"

namespace {

// Double-precision pi for the reference geometry in the two picture tests. The reference uses
// atan2 and sqrt, so it shares no lookup table or integer shortcut with the code it checks.
constexpr double kPi = 3.14159265358979323846;

// The 4-bit sample a test spoke carries at sweep position and sample index.
U8 PulseSample(U32 sweep, U32 r) { return static_cast<U8>((sweep * 5 + r) % 15 + 1); }

// Builds a pulse message: 44 header bytes, then samples / 2 bytes for each sweep. Four sweeps of
// 512 samples give u32DataLen = 4 * 256 + 44 = 1068. Test samples lie between 1 and 15, so a 0
// read back from a table or picture means that nothing was written there.
std::unique_ptr<MSG_RADAR_DATA> PulseMsg(U32 position, U32 sweeps, U32 samples = 512) {
  auto m = std::make_unique<MSG_RADAR_DATA>();
  std::memset(m.get(), 0, sizeof *m);
  m->header.Cmd = CMD_ID_RADAR_DATA;
  m->u32Step = 4;
  m->u32SweepPosition = position;
  m->u32SweepsPerRevolution = 1024;
  m->u32SweepsPerPacket = sweeps;
  m->u32DataLen = sweeps * (samples / 2) + 44;
  U8* d = RADAR_pu8Data(m.get());
  d[0] = '{';
  for (U32 j = 0; j < sweeps; ++j)
    for (U32 k = 0; k < samples / 2 && 44 + j * (samples / 2) + k < RADAR_DATA_BYTES; ++k) {
      // Sweep numbers run modulo 1024, so the samples match the row they should land in: position
      // 1020 with 8 sweeps fills rows 1020 to 1023 and then 0 to 3.
      const U32 sweep = (position + j) & 0x3FF;
      // Two samples share a byte, the even-numbered one in the high four bits.
      d[44 + j * (samples / 2) + k] = static_cast<U8>(PulseSample(sweep, 2 * k) << 4 | PulseSample(sweep, 2 * k + 1));
    }
  return m;
}

// Builds a CHIRP message with 250 spokes a turn and 8-bit samples. The sample bytes stay 0; a test
// that needs an echo fills u8Data itself.
std::unique_ptr<MSG_RADAR_DATA_CHIRP> ChirpMsg(U32 position, U32 spokes, U32 samples, U8 format = 0) {
  auto m = std::make_unique<MSG_RADAR_DATA_CHIRP>();
  std::memset(m.get(), 0, sizeof *m);
  m->header.Cmd = CMD_ID_RADAR_DATA_CHIRP;
  m->u32SweepPosition = position;
  m->u32SweepsPerRevolution = 250;
  m->u32SweepsPerPacket = spokes;
  m->u32SamplesPerSweep = samples;
  m->u8BitsPerSample = 8;
  m->u32SamplesForRange = 200;
  m->u8CompressionFormat = format;
  // The length is capped at 1500 bytes: 5 spokes of 256 samples give 1280, while 4 of 400 would
  // give 1600 and are cut to 1500.
  m->u32DataLen = spokes * samples > 1500 ? 1500 : spokes * samples;
  return m;
}

// Modulo 256, neighbouring spokes differ by 7 and neighbouring samples by 3, so a wrong neighbour
// or weight in the interpolation changes the expected pixel.
U8 ChirpSample(U32 spoke, U32 s) { return static_cast<U8>((spoke * 7 + s * 3) & 0xFF); }

class RadarData : public testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  void SetUp() override {
    // Recordings of an earlier run of this program are not this test's.
    char host[4096];
    // The resolved path is needed only for its directory. Every file with the recording prefix is
    // removed there, because leftovers would shift the next free number and break the check that
    // no first recording exists.
    ASSERT_TRUE(HOSTFS_bResolve("RadarRecording1", host, sizeof host));
    const std::filesystem::path dir = std::filesystem::path(host).parent_path();
    if (std::filesystem::exists(dir))
      for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("RadarRecording", 0) == 0) std::filesystem::remove(e.path());
    T_RADAR_DATA_vInit(FALSE);
    H_DATABASE_bUpdateValueU32(FCID("SRMC"), 0, P_NORMAL);
  }
  // Recording is switched off and the radar view left, so that neither an open recording nor a
  // running timer carries over into the next test.
  void TearDown() override {
    T_RADAR_DATA_vHandleNewData(FCID("CRRD"), 0);
    T_RADAR_DATA_vHandleNewData(FCID("CVEW"), 0);
  }
  static void Pulse(U32 view = 160) {
    T_RADAR_DATA_vHandleNewData(FCID("SRMC"), 6);
    T_RADAR_DATA_vHandleNewData(FCID("CVEW"), view);
  }
  static void Chirp() {
    T_RADAR_DATA_vHandleNewData(FCID("SRMC"), 83);
    T_RADAR_DATA_vHandleNewData(FCID("CVEW"), 57);
  }
  static BOOLEAN Crdr() {
    BOOLEAN b = FALSE;
    H_DATABASE_bFetchBoolean(FCID("CRDR"), &b, nullptr, nullptr);
    return b;
  }
  // Walks all of Data from the start of the CHIRP layout, so the same check serves pulse and CHIRP
  // pictures.
  static bool PictureAllZero() {
    const auto* img = T_RADAR_DATA_pImage();
    const U8* p = &img->Data.u8ChirpImageLayout[0][0];
    for (size_t i = 0; i < sizeof img->Data; ++i)
      if (p[i] != 0) return false;
    return true;
  }
};

TEST_F(RadarData, NoSpokesNoTimerNoPicture) {
  Pulse();
  EXPECT_FALSE(T_RADAR_DATA_bTimerRunning());
  EXPECT_TRUE(PictureAllZero());
}

TEST_F(RadarData, SpokesOutsideTheRadarViewsAreDropped) {
  T_RADAR_DATA_vHandleNewData(FCID("SRMC"), 6);
  T_RADAR_DATA_vHandleNewData(FCID("CVEW"), 1);
  // Recording is switched on before the spokes arrive, so the missing file below shows that a
  // message dropped for its view is not recorded either.
  T_RADAR_DATA_vHandleNewData(FCID("CRRD"), 1);
  T_RADAR_DATA_vHandleMessage(PulseMsg(0, 4).get());
  EXPECT_FALSE(T_RADAR_DATA_bTimerRunning());
  EXPECT_EQ(T_RADAR_DATA_u32QueuedLines(), 0u);
  char host[4096];
  ASSERT_TRUE(HOSTFS_bResolve("RadarRecording1", host, sizeof host));
  EXPECT_FALSE(std::filesystem::exists(host));

  // In view 160 the timer starts at the pulse period; leaving the view cancels it.
  T_RADAR_DATA_vHandleNewData(FCID("CRRD"), 0);
  T_RADAR_DATA_vHandleNewData(FCID("CVEW"), 160);
  T_RADAR_DATA_vHandleMessage(PulseMsg(0, 4).get());
  EXPECT_TRUE(T_RADAR_DATA_bTimerRunning());
  EXPECT_EQ(T_RADAR_DATA_u32TimerPeriod(), 500u);
  EXPECT_EQ(T_RADAR_DATA_u32QueuedLines(), 4u);
  T_RADAR_DATA_vHandleNewData(FCID("CVEW"), 2);
  EXPECT_FALSE(T_RADAR_DATA_bTimerRunning());
}

TEST_F(RadarData, SweepPositionsWrap) {
  Pulse();
  T_RADAR_DATA_vHandleMessage(PulseMsg(1020, 8).get());
  const BOOLEAN before = Crdr();
  T_RADAR_DATA_vHandleTimer();
  EXPECT_NE(Crdr(), before) << "each picture inverts CRDR";
  for (U32 row : {1020u, 1021u, 1022u, 1023u, 0u, 1u, 2u, 3u}) {
    const U8* p = T_RADAR_DATA_pu8PulseRow(row);
    EXPECT_EQ(p[0], PulseSample(row, 0)) << row;
    EXPECT_EQ(p[511], PulseSample(row, 511)) << row;
  }
  // Rows 1019 and 4 border the eight written ones; a 0 there shows that the wrap neither started
  // early nor ran on.
  for (U32 row : {1019u, 4u}) EXPECT_EQ(T_RADAR_DATA_pu8PulseRow(row)[0], 0) << row;
}

TEST_F(RadarData, BlankedSectorRows) {
  Pulse();
  MSG_SECTOR_BLANK_DATA blank = {};
  blank.header.Cmd = CMD_ID_SECTOR_BLANK_DATA;
  blank.u32SectorBlankStart = 1000;
  blank.u32SectorBlankEnd = 10;
  T_RADAR_DATA_vHandleMessage(&blank);
  for (U32 row = 0; row < 1024; ++row) {
    // The sector runs through the wrap from 1000 to 1023 and on from 0 to 8. With an end of 10,
    // rows 9 and 10 stay unblanked.
    const bool blanked = row >= 1000 || row <= 8;
    EXPECT_EQ(T_RADAR_DATA_pu8PulseRow(row)[100], blanked ? 8 : 0) << row;
  }
  // A fresh start clears the rows blanked above. Equal start and end then mean no sector at all,
  // not a full turn.
  T_RADAR_DATA_vInit(FALSE);
  blank.u32SectorBlankStart = blank.u32SectorBlankEnd = 300;
  T_RADAR_DATA_vHandleMessage(&blank);
  for (U32 row = 0; row < 1024; ++row) ASSERT_EQ(T_RADAR_DATA_pu8PulseRow(row)[0], 0) << row;
}

TEST_F(RadarData, ChirpRunLengthCode) {
  Chirp();
  auto m = ChirpMsg(125, 1, 16, 1);
  // 0x5C introduces a run as count and value; other bytes stand for themselves. 5C 05 07 gives
  // five 7s, 09 is itself, 5C 00 07 gives nothing, and 0A is itself: 7 samples, with the other 9
  // of the 16 left at 0.
  const U8 code[] = {0x5C, 0x05, 0x07, 0x09, 0x5C, 0x00, 0x07, 0x0A};
  std::memcpy(m->u8Data, code, sizeof code);
  // The length counts the 8 coded bytes, not the 16 samples they stand for.
  m->u32DataLen = sizeof code;
  T_RADAR_DATA_vHandleMessage(m.get());
  EXPECT_EQ(T_RADAR_DATA_u32TimerPeriod(), 250u);
  const U8* row = T_RADAR_DATA_pu8ChirpRow(125);
  const U8 want[16] = {7, 7, 7, 7, 7, 9, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(row, want, 16));
}

TEST_F(RadarData, ChirpPictureBlackAfterARangeChangeUntilSpoke125) {
  Chirp();
  auto m = ChirpMsg(10, 5, 256);
  for (U32 i = 0; i < 1280; ++i) m->u8Data[i] = 200;
  T_RADAR_DATA_vHandleMessage(m.get());
  T_RADAR_DATA_vHandleTimer();
  EXPECT_FALSE(PictureAllZero());
  // The range notice alone blackens the picture; no timer call is needed before the check.
  T_RADAR_DATA_vHandleNewData(FCID("CRRG"), 0);
  EXPECT_TRUE(PictureAllZero());
  T_RADAR_DATA_vHandleMessage(m.get());  // position 10: dropped while waiting
  T_RADAR_DATA_vHandleTimer();
  EXPECT_TRUE(PictureAllZero());
  EXPECT_EQ(T_RADAR_DATA_pu8ChirpRow(10)[0], 0);
  // The same message, moved to position 125, ends the wait, so the position alone decides whether
  // it is taken.
  m->u32SweepPosition = 125;
  T_RADAR_DATA_vHandleMessage(m.get());
  EXPECT_EQ(T_RADAR_DATA_pu8ChirpRow(125)[0], 200);
  T_RADAR_DATA_vHandleTimer();
  EXPECT_FALSE(PictureAllZero());
}

TEST_F(RadarData, ReadyKeepsThePictureOnlyDuringTimedTransmission) {
  Pulse();
  T_RADAR_DATA_vHandleMessage(PulseMsg(0, 8).get());
  T_RADAR_DATA_vHandleTimer();
  ASSERT_FALSE(PictureAllZero());
  // With timed transmission on, the ready state is only a pause between transmissions, so the
  // picture and the timer must survive it.
  T_RADAR_DATA_vHandleNewData(FCID("CRXT"), 1);
  T_RADAR_DATA_vHandleNewData(FCID("CRSE"), 3);
  EXPECT_FALSE(PictureAllZero());
  EXPECT_TRUE(T_RADAR_DATA_bTimerRunning());
  T_RADAR_DATA_vHandleNewData(FCID("CRXT"), 0);
  // The same state is reported again with timed transmission off; now the picture, the timer and
  // the polar table must all be reset.
  T_RADAR_DATA_vHandleNewData(FCID("CRSE"), 3);
  EXPECT_TRUE(PictureAllZero());
  EXPECT_FALSE(T_RADAR_DATA_bTimerRunning());
  EXPECT_EQ(T_RADAR_DATA_pu8PulseRow(0)[0], 0) << "the polar table is cleared too";
}

// The whole pulse picture against the geometry: the sector containing each pixel's direction
// (from the increasing-column direction toward the increasing-row one) and its whole radius.
TEST_F(RadarData, PulsePictureMatchesTheGeometry) {
  Pulse();
  // 256 messages of 4 sweeps fill all 1024 rows before a single timer call builds the picture.
  for (U32 p = 0; p < 1024; p += 4) T_RADAR_DATA_vHandleMessage(PulseMsg(p, 4).get());
  T_RADAR_DATA_vHandleTimer();
  const auto& img = T_RADAR_DATA_pImage()->Data.u8ImageLayout;
  int checked = 0;
  for (int row = 0; row < 1024; ++row)
    for (int col = 0; col < 1024; ++col) {
      // The centre is pixel (511, 511); X grows down the rows and Y along the columns.
      const int X = row - 511, Y = col - 511;
      const int r2 = X * X + Y * Y;
      if (X == 512 || Y == 512) continue;  // the four axis ends at exactly 512 lie outside the scan
      if (r2 < 4 || r2 > 262144) {
        ASSERT_EQ(img[row][col], 0) << row << "," << col;
        continue;
      }
      // Angle 0 points along the columns and grows toward higher rows. Row 611, column 561 has X =
      // 100 and Y = 50: 63.43 degrees is sector 180, the radius 111.8 becomes 111, and the
      // expected sample is (900 + 111) % 15 + 1 = 7.
      double a = std::atan2(static_cast<double>(X), static_cast<double>(Y));
      if (a < 0) a += 2 * kPi;
      const double sf = a * 1024.0 / (2 * kPi);
      // Within a hundredth of a sector of a boundary, rounding may put the pixel on either side,
      // so it is not compared.
      if (std::fabs(sf - std::round(sf)) < 0.01) continue;
      const U32 sector = static_cast<U32>(std::floor(sf)) & 0x3FF;
      U32 r = static_cast<U32>(std::floor(std::sqrt(static_cast<double>(r2))));
      if (r > 511) r = 511;
      ASSERT_EQ(img[row][col], PulseSample(sector, r)) << row << "," << col << " sector " << sector;
      ++checked;
    }
  // A disc of radius 512 holds about 823,500 pixels and the boundary rule skips about 2% of them.
  // The floor guards against skips that leave the test nearly empty.
  EXPECT_GT(checked, 800000);
  // The centre and the pixels closer than 2 stay 0.
  for (int dr = -1; dr <= 1; ++dr)
    for (int dc = -1; dc <= 1; ++dc) EXPECT_EQ(img[511 + dr][511 + dc], 0);
}

// Reference interpolation between two samples and two spokes, with u in sixteenths of a sample and
// weights in sixteenths. For u = 40 and spoke 10.25, samples 2 and 3 weigh 8 each and spokes 10
// and 11 weigh 12 and 4: (1240 * 12 + 1352 * 4) / 256 = 79.
U8 Bilinear(U32 u, double spoke) {
  U32 s0, s1, w0, w1;
  if (u < 4080) {
    s0 = u / 16, s1 = s0 + 1, w0 = 16 * s1 - u, w1 = 16 - w0;
  } else {
    // From 4080 = 16 * 255 on there is no sample beyond the last, so sample 255 takes the full
    // weight.
    s0 = s1 = 255, w0 = 16, w1 = 0;
  }
  if (spoke < 0) spoke = 0;
  // The cap of 3999 = 16 * 250 - 1 keeps p0 at 249 or below. Spoke 249 is blended with spoke 0
  // through the modulo in the next line.
  U32 v = static_cast<U32>(std::min(3999.0, std::trunc(16 * spoke)));
  U32 p0 = v / 16, p1 = (p0 + 1) % 250, q0 = 16 * (p0 + 1) - v, q1 = 16 - q0;
  U32 val = ((w1 * ChirpSample(p1, s1) + w0 * ChirpSample(p1, s0)) * q1 +
             (w1 * ChirpSample(p0, s1) + w0 * ChirpSample(p0, s0)) * q0) /
            256;
  return static_cast<U8>(std::min(255u, val));
}

// The whole CHIRP picture (every eighth refreshed) against the geometry: spoke 0 toward
// decreasing rows, positions growing toward decreasing columns, 300 pixels for the range.
TEST_F(RadarData, ChirpPictureMatchesTheGeometry) {
  Chirp();
  for (U32 p = 0; p < 250; ++p) {
    auto m = ChirpMsg(p, 1, 256);
    for (U32 s = 0; s < 256; ++s) m->u8Data[s] = ChirpSample(p, s);
    T_RADAR_DATA_vHandleMessage(m.get());
    // This builds at p = 15, 46, 77, 108, 139, 170, 201 and 232, one in each eighth of 31.25
    // spokes.
    if (p % 31 == 15) T_RADAR_DATA_vHandleTimer();  // one build with the newest spoke in each eighth
  }
  T_RADAR_DATA_vHandleTimer();
  const auto& img = T_RADAR_DATA_pImage()->Data.u8ChirpImageLayout;
  const double fScale = static_cast<float>(300.0 / 200.0);
  const int R = 384;  // 1.5 x 256 samples
  const double SPR = 250;
  int checked = 0;
  for (int row = 0; row < 1280; ++row)
    for (int col = 0; col < 1280; ++col) {
      const int dx = row - 639, dy = col - 639;
      const int r2 = dx * dx + dy * dy;
      if (r2 < 4 || r2 > R * R || std::abs(dx) >= R || std::abs(dy) >= R) {
        // Pixels beyond the range must be black; those closer than 2 to the centre are passed over
        // without a check.
        if (r2 > R * R || std::abs(dx) >= R || std::abs(dy) >= R) {
          ASSERT_EQ(img[row][col], 0) << row << "," << col;
        }
        continue;
      }
      // Axes and diagonals separate the octants handled below, so a pixel exactly on one belongs
      // to no single case.
      if (dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy)) continue;
      const int x = std::min(std::abs(dx), std::abs(dy)), y = std::max(std::abs(dx), std::abs(dy));
      const double sf = std::atan2(static_cast<double>(x), static_cast<double>(y)) * 1024.0 / (2 * kPi);
      if (std::fabs(sf - std::round(sf)) < 0.01) continue;
      // The angle from the nearest axis is cut to a whole 1024th of a turn before scaling to
      // spokes. For dx = -100, dy = -50, sf = 75.56 becomes 75 and f = 250 * 75 / 1024 = 18.31.
      const double f = SPR * std::floor(sf) / 1024.0;
      // Each octant counts from its nearest axis: 0 toward lower rows, 62.5 toward lower columns,
      // 125 toward higher rows, 187.5 toward higher columns. f is added or subtracted according to
      // the side of that axis.
      double pos;
      if (dx > 0 && dy > 0) pos = std::abs(dx) < std::abs(dy) ? 3 * SPR / 4 - f : SPR / 2 + f;
      else if (dx > 0) pos = std::abs(dx) > std::abs(dy) ? SPR / 2 - f : SPR / 4 + f;
      else if (dy < 0) pos = std::abs(dy) > std::abs(dx) ? SPR / 4 - f : f;
      else pos = std::abs(dx) > std::abs(dy) ? SPR - f : 3 * SPR / 4 + f;
      // Distance in sixteenths of a sample: at the edge, 16 * 384 / 1.5 = 4096, which already
      // falls in the last-sample case of Bilinear.
      const U32 u = static_cast<U32>(std::trunc(16.0 * std::sqrt(static_cast<double>(r2)) / fScale));
      ASSERT_EQ(img[row][col], Bilinear(u, pos)) << row << "," << col;
      ++checked;
    }
  EXPECT_GT(checked, 400000);
  EXPECT_EQ(T_RADAR_DATA_pImage()->u32SamplesForRange, 200u);
}

// Uses EXPECT because a fatal ASSERT can't be used in a function that returns a value.
std::string HostPath(const char* unit) {
  char host[4096];
  EXPECT_TRUE(HOSTFS_bResolve(unit, host, sizeof host));
  return host;
}
// A file that cannot be opened gives an empty vector, so a missing recording shows up as a size
// mismatch.
std::vector<U8> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<U8>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(RadarData, RecordingsTakeTheNextFreeNumber) {
  const std::string one = HostPath("RadarRecording1");
  std::filesystem::create_directories(std::filesystem::path(one).parent_path());
  { std::ofstream(one, std::ios::binary) << "first"; }
  { std::ofstream(HostPath("RadarRecording2"), std::ios::binary) << "second"; }

  Pulse();
  T_RADAR_DATA_vHandleNewData(FCID("CRRD"), 1);
  auto m = PulseMsg(8, 4);
  T_RADAR_DATA_vHandleMessage(m.get());
  T_RADAR_DATA_vHandleMessage(m.get());
  T_RADAR_DATA_vHandleNewData(FCID("CRRD"), 0);
  EXPECT_EQ(Bytes(one), (std::vector<U8>{'f', 'i', 'r', 's', 't'}));
  EXPECT_EQ(Bytes(HostPath("RadarRecording2")).size(), 6u);
  const std::vector<U8> three = Bytes(HostPath("RadarRecording3"));
  // Each record is a 4-byte tag and the 4320-byte message, whatever length its data claims; both
  // messages go into the same file.
  ASSERT_EQ(three.size(), 2u * (4 + 4320));
  EXPECT_EQ(0, std::memcmp(three.data(), "CRDR", 4));
  const U8 fields[8] = {4, 0, 0, 0, 8, 0, 0, 0};  // step 4, position 8 after the 20-byte head
  EXPECT_EQ(0, std::memcmp(three.data() + 4 + 20, fields, 8));
  EXPECT_EQ(three[4 + 48], '{');

  // The next switch-on writes the next number; a CHIRP record is "CRDR", L and L bytes.
  Chirp();
  T_RADAR_DATA_vHandleNewData(FCID("CRRD"), 1);
  auto c = ChirpMsg(125, 1, 8);
  T_RADAR_DATA_vHandleMessage(c.get());
  T_RADAR_DATA_vHandleNewData(FCID("CRRD"), 0);
  const std::vector<U8> four = Bytes(HostPath("RadarRecording4"));
  ASSERT_EQ(four.size(), 4u + 4 + 68);
  // The length 68 is 0x44, stored lowest byte first. memcmp is needed because the expected text
  // contains zero bytes.
  EXPECT_EQ(0, std::memcmp(four.data(), "CRDR\x44\0\0\0", 8));
}

TEST_F(RadarData, DamagedSpokeMessagesStayInsideTheirBuffers) {
  LogCapture log;
  Pulse();
  // 43 is one byte short of the 44-byte header, and 4273 is one more than the 4272 bytes that
  // follow the 48-byte head of a 4320-byte message.
  for (U32 len : {43u, 4273u, 0xFFFFFFFFu}) {
    auto m = PulseMsg(0, 4);
    m->u32DataLen = len;
    T_RADAR_DATA_vHandleMessage(m.get());
    EXPECT_EQ(T_RADAR_DATA_u32QueuedLines(), 0u) << len;
  }
  auto many = PulseMsg(0, 4);
  many->u32SweepsPerPacket = 0xFFFFFFFF;  // n = 0: empty sweeps, bounded by the queue
  T_RADAR_DATA_vHandleMessage(many.get());
  EXPECT_LE(T_RADAR_DATA_u32QueuedLines(), 1024u);
  T_RADAR_DATA_vHandleTimer();

  // 4 spokes of 400 samples in a message of 1,000 bytes: the first two whole, the third cut.
  Chirp();
  auto c = ChirpMsg(125, 4, 400);
  // The values run from 1 to 200, never 0, so a 0 in a row marks where copying stopped.
  for (U32 i = 0; i < 1500; ++i) c->u8Data[i] = static_cast<U8>(1 + i % 200);
  c->u32DataLen = 1000;
  T_RADAR_DATA_vHandleMessage(c.get());
  EXPECT_EQ(T_RADAR_DATA_pu8ChirpRow(125)[255], 1 + 255 % 200);
  EXPECT_EQ(T_RADAR_DATA_pu8ChirpRow(126)[0], 1 + 400 % 200);
  // The third spoke starts at byte 800, so its sample 199 is byte 999, the last one valid; sample
  // 200 must stay 0.
  EXPECT_EQ(T_RADAR_DATA_pu8ChirpRow(127)[199], 1 + 999 % 200);
  EXPECT_EQ(T_RADAR_DATA_pu8ChirpRow(127)[200], 0);
  EXPECT_EQ(T_RADAR_DATA_pu8ChirpRow(128)[0], 0);

  // Spokes of no samples: the message changes no row, however many spokes it claims (a whole
  // turn and more, then the most a damaged header can say), and returns at once.
  for (U32 spokes : {300u, 0xFFFFFFFFu}) {
    // From position 10, 300 spokes would pass over rows 125 and 126, so their earlier contents
    // reveal any write. The length is set by hand because ChirpMsg computes 0 for empty spokes.
    auto e = ChirpMsg(10, spokes, 0);
    e->u32DataLen = 1500;
    T_RADAR_DATA_vHandleMessage(e.get());
    EXPECT_EQ(T_RADAR_DATA_pu8ChirpRow(125)[255], 1 + 255 % 200) << spokes;
    EXPECT_EQ(T_RADAR_DATA_pu8ChirpRow(126)[0], 1 + 400 % 200) << spokes;
  }
}

}  // namespace
