// The sonar recording writer: the header file, the record head and the index entry byte by
// byte, the beam numbering and the beam mask, naming and opening, write errors, the low beam
// and the card-full check.
#include "sonar/record/t_mmc_record.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/host/areas/record_host.h"
#include "board/host/hostfs.h"
#include "unit/cards/t_mmc.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "sonar/record/t_mmc_playback.h"
#include "sonar/sonar_seams.h"
#include "support/card_doubles.h"
#include "support/picture_cards.h"

namespace {

namespace fs = std::filesystem;

// Appends value by value rather than from a C string, so embedded zero bytes count towards the
// length. Each int is cut to its low eight bits.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

// What the writer called outside the sonar area.
struct Calls {
  int marks = 0;
  std::string markName;
  U8 markIcon = 0;
  int saveComplete = 0;
  int statusLayers = 0;
  std::vector<SR_VIEW_STATE> viewStates;
  int keyRegistrations = 0;
  U32 keys = 0;
  std::vector<int> priorities;  // every priority set
  // What getPriority reports. setPriority does not change it, so a restore shows up in the list as
  // a 50.
  S32 priority = 50;
  long tell = 0;  // 0: the real position; else this value
  bool fakeStat = false;
  struct statvfs stat = {};
};
// The doubles are plain function pointers with no context argument, so they reach the running
// test's counters through this pointer. It is set in SetUp and null outside a test.
Calls* s_calls = nullptr;

void namedMark(const char* sName, U8 u8Icon, POINT*, BOOLEAN*) {
  s_calls->marks++;
  s_calls->markName = sName;
  s_calls->markIcon = u8Icon;
}
void saveComplete(void) { s_calls->saveComplete++; }
void setView(SR_VIEW_STATE e) { s_calls->viewStates.push_back(e); }
void statusLayer(void) { s_calls->statusLayers++; }
// Counts the calls but keeps just the latest key mask, so a test reading keys needs the count as
// well to know it came from a single registration.
BOOLEAN registerKeys(MBOX, U32 keys, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) {
  s_calls->keyRegistrations++;
  s_calls->keys = keys;
  return TRUE;
}
S32 getPriority(TASK) { return s_calls->priority; }
ERC setPriority(TASK, PRIORITY p) {
  s_calls->priorities.push_back(p);
  return 0;
}
void noSync(void) {}
// Zero means "use the real position", so a faked position of 0 cannot be expressed. Tests that
// need a bad position use a negative one.
long tell(FILE* f) { return s_calls->tell != 0 ? s_calls->tell : std::ftell(f); }
// Falls through to the host file system unless a test sets fakeStat. The canned figures stay fixed
// while files are written, so they do not shrink as a real card's would.
int statv(const char* path, struct statvfs* st) {
  if (!s_calls->fakeStat) return HOSTFS_statvfs(path, st);
  *st = s_calls->stat;
  return 0;
}

// Starts from an empty struct, so a seam not assigned here stays null.
SONAR_SEAMS s_Doubles(void) {
  SONAR_SEAMS s = {};
  s.HOSTFS_statvfs = statv;
  s.T_NAV_vHandleNamedMarkWithIcon = namedMark;
  s.T_VIEW_vRecordingSaveComplete = saveComplete;
  s.T_MMC_vShowStatusLayer = statusLayer;
  s.T_VIEW_vSetSRViewState = setView;  // the card-full check of the readouts
  s.U_KEYBOARD_bRegisterKeys = registerKeys;
  s.L_TASK_GetPriority = getPriority;
  s.L_TASK_SetPriority = setPriority;
  return s;
}
// The seams and hooks are handed over by address, so they live at namespace scope and outlast each
// fixture object.
const SONAR_SEAMS s_seams = s_Doubles();
const HOSTREC_HOOKS s_hostHooks = {noSync, tell};

class Recorder : public PictureCards {
 protected:
  // The counters and the doubles go in before the recorder is reset, so anything the reset calls
  // through a seam already lands in calls_.
  void SetUp() override {
    PictureCards::SetUp();
    card(0, "record-card");
    s_calls = &calls_;
    SONAR_vSetSeams(&s_seams);
    HOSTREC_vSetHooks(&s_hostHooks);
    T_MMC_vResetRecorder();
    T_MMC_vSetStatus(SUCCESS);
    // Removes the settings the writer reads, so values from an earlier test cannot leak in. With
    // SFSR gone, the first recording on the fresh card is R00001.
    for (const char* id : {"SFSR", "IHDG", "IHDC", "ISPD", "IDEP", "YSWA", "IVLT", "ILAT", "ILON", "SMDL", "ITMP",
                           "IBAR", "IDTM", "SCFE", "SCFT", "YDIF", "YCIE", "YSIF", "YCJE", "CSRE", "TVUE", "CSBP", "TDIF", "TSIF"}) {
      H_DATABASE_vDeleteEntry(FCID_RUNTIME(id));
    }
    samples_.resize(PING_MAX_SAMPLES);
    // A byte pattern that begins 3, 10, 17, 24 and repeats after 256 samples. Neighbouring samples
    // differ, so a shift by one shows up in a comparison.
    for (size_t k = 0; k < samples_.size(); k++) samples_[k] = static_cast<U8>(k * 7 + 3);
  }
  // The doubles dereference s_calls without a null check, so the pointer is cleared after the
  // seams and hooks are taken out.
  void TearDown() override {
    T_MMC_vResetRecorder();
    SONAR_vSetSeams(nullptr);
    HOSTREC_vSetHooks(nullptr);
    s_calls = nullptr;
    PictureCards::TearDown();
  }
  // Packs four characters with the first in the lowest byte, for ids that come from a run-time
  // string: "SFSR" gives 0x52534653. The string must have at least four characters.
  static FOURCHARID FCID_RUNTIME(const char* c) {
    return U32(U8(c[0])) | (U32(U8(c[1])) << 8) | (U32(U8(c[2])) << 16) | (U32(U8(c[3])) << 24);
  }
  // The descriptor points into samples_ and copies nothing. The count n is not checked against the
  // buffer, which holds PING_MAX_SAMPLES bytes.
  PING_DESCRIPTOR ping(BEAM beam, U8 transducer, U32 ms, U32 n = 4) {
    PING_DESCRIPTOR p = {};
    p.Beam = beam;
    p.u8Transducer = transducer;
    p.u32TimeStampMilliSeconds = ms;
    p.u32NumberOfSamples = n;
    p.pu8RawSonarData = samples_.data();
    p.u32SamplePeriodMicroSeconds = 27;
    return p;
  }
  void save(PING_DESCRIPTOR p) { T_MMC_vSaveRawDataToMMC(&p); }
  std::string file(const std::string& rel) { return TEST_ReadHostFile(host(0, rel)); }
  bool exists(const std::string& rel) { return fs::exists(host(0, rel)); }
  // The -1 start value is one that no test expects, so a fetch that stores nothing cannot pass for
  // a valid recording number.
  static S32 sfsr() {
    S32 n = -1;
    H_DATABASE_bFetchS32(FCID("SFSR"), &n, nullptr, nullptr);
    return n;
  }
  // Starts at 7, which is neither TRUE nor FALSE, so a missing entry is not mistaken for a cleared
  // one.
  static BOOLEAN csre() {
    U32 v = 7;
    H_DATABASE_bFetchU32(FCID("CSRE"), &v, nullptr, nullptr);
    return static_cast<BOOLEAN>(v);
  }
  Calls calls_;
  std::vector<U8> samples_;
};

// The fields get values with distinguishable bytes, so a swapped field or a wrong byte order
// changes the result. Numbers are written with the highest byte first.
TEST(RecordFormat, HeaderBytesFollowTheTable) {
  SONAR_RECORD_THUMB_HEADER h = {};
  h.u8Version = 0xC1;
  h.u8WaterType = 2;
  h.u8BatteryVoltage = 128;
  h.bWaypointValid = TRUE;
  h.u32ModelNumber = 0x01020304;
  h.u32Temperature = 21;
  h.u32Pressure = 1013;
  h.RecordingStartWaypoint.u8Icon = 9;  // written as 0
  h.RecordingStartWaypoint.u32DateTime = 0x5F00AB12;
  // A negative coordinate goes out as its two's complement bits: -2 becomes FF FF FF FE.
  h.RecordingStartWaypoint.pt.x = -2;
  h.RecordingStartWaypoint.pt.y = 0x00ABCDEF;
  // Ten characters in a twelve-byte field, so the last two bytes must be zero.
  std::strcpy(h.RecordingStartWaypoint.sName, "R00042.SON");
  h.u32NumberOfPings = 300;
  h.u32TotalTimeMs = 0x00012345;
  h.u32PingSizeBytes = 2120;
  h.u32FirstPingPeriodMs = 40;
  h.u32BeamMask = 0x32120012;
  U8 out[64];
  T_MMC_vFormatRecordingHeader(&h, out);
  const std::string expected = bytes({0xC1, 0x02, 0x80, 0x01,                          // version .. waypoint valid
                                      0x01, 0x02, 0x03, 0x04,                          // model
                                      0x00, 0x00, 0x00, 0x15,                          // temperature
                                      0x00, 0x00, 0x03, 0xF5,                          // pressure
                                      0x00, 0x00, 0x00, 0x00,                          // status, icon, depth
                                      0x5F, 0x00, 0xAB, 0x12,                          // date and time
                                      0xFF, 0xFF, 0xFF, 0xFE,                          // x
                                      0x00, 0xAB, 0xCD, 0xEF,                          // y
                                      'R', '0', '0', '0', '4', '2', '.', 'S', 'O', 'N', 0, 0,  // name
                                      0x00, 0x00, 0x01, 0x2C,                          // pings
                                      0x00, 0x01, 0x23, 0x45,                          // total ms
                                      0x00, 0x00, 0x08, 0x48,                          // ping size
                                      0x00, 0x00, 0x00, 0x28,                          // first period
                                      0x32, 0x12, 0x00, 0x12});                        // beam mask
  // Guards the expected table itself: eight words, a 12-byte name and five more words make 32 + 12
  // + 20 = 64.
  ASSERT_EQ(expected.size(), 64u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 64), expected);
}

// After the four magic bytes, each value follows a tag byte. Tags 0x50 to 0x57 precede one byte,
// and 0x80 to 0x87, 0x92, 0x95 and 0xA0 precede four. The closing 0x21 has no value, since the
// samples start right behind it.
TEST(RecordFormat, RecordHeadHasEveryTagAtItsOffset) {
  SONAR_RECORD_HEAD h = {};
  // The formatter copies the magic it is given. The writer's own records, checked further down,
  // end in 0x21 instead of 0x20.
  h.u32Magic = 0xC0DEAB20;
  h.u32PingNumber = 0x01020304;
  h.u32TimeMs = 0x05060708;
  h.s32LongitudeMM = -1;
  h.s32LatitudeMM = 0x0A0B0C0D;
  // 0x00010000 marks the value as valid and 0x04D2 is 1234, a heading of 123.4 in tenths. Speed
  // below is built the same way, with 0x32 for 5.0; depth has no such mark.
  h.u32Heading = 0x000104D2;
  h.u32Speed = 0x00010032;
  h.u32PPIPositionInfo = 0x11223344;
  h.u32Depth = 0x7B;
  h.u8Beam = 3;
  h.u8Transducer = 17;
  h.u32FrequencyHertz = 455000;
  h.u8TransmitCycles = 12;
  h.u8TransmitPower = 2;
  h.u32SamplePeriodMicroSeconds = 27;
  h.u8NoiseLevel = 5;
  h.u8PeakNoiseLevel = 6;
  h.u32NumberOfSamples = 2048;
  U8 out[72];
  T_MMC_vFormatRecordHead(&h, out);
  const std::string expected = bytes({0xC0, 0xDE, 0xAB, 0x20,                //  0 magic
                                      0x80, 0x01, 0x02, 0x03, 0x04,          //  4 number
                                      0x81, 0x05, 0x06, 0x07, 0x08,          //  9 ms
                                      0x82, 0xFF, 0xFF, 0xFF, 0xFF,          // 14 longitude
                                      0x83, 0x0A, 0x0B, 0x0C, 0x0D,          // 19 latitude
                                      0x84, 0x00, 0x01, 0x04, 0xD2,          // 24 heading
                                      0x85, 0x00, 0x01, 0x00, 0x32,          // 29 speed
                                      0x86, 0x11, 0x22, 0x33, 0x44,          // 34 PPI
                                      0x87, 0x00, 0x00, 0x00, 0x7B,          // 39 depth
                                      0x50, 0x03,                            // 44 beam
                                      0x51, 0x11,                            // 46 transducer
                                      0x92, 0x00, 0x06, 0xF1, 0x58,          // 48 frequency
                                      0x53, 0x0C,                            // 53 cycles
                                      0x54, 0x02,                            // 55 power
                                      0x95, 0x00, 0x00, 0x00, 0x1B,          // 57 period
                                      0x56, 0x05,                            // 62 noise
                                      0x57, 0x06,                            // 64 peak noise
                                      0xA0, 0x00, 0x00, 0x08, 0x00,          // 66 samples
                                      0x21});                                // 71 start of samples
  ASSERT_EQ(expected.size(), 72u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 72), expected);
}

// Beam 4 is recorded as 3 for the transducers listed, except 26, where it stays 4. Beam 0 of
// transducer 15 becomes 2, but of transducer 17 stays 0. Beams above 4 give -1, meaning not
// recordable.
TEST(RecordFormat, BeamNumberingBothWays) {
  struct Case {
    BEAM beam;
    U8 transducer;
    S32 recorded;
  };
  const Case cases[] = {{0, 15, 2}, {1, 15, 1}, {4, 15, 3}, {4, 17, 3}, {4, 18, 3}, {4, 28, 3}, {4, 30, 3},
                        {4, 33, 3}, {4, 35, 3}, {4, 26, 4}, {0, 17, 0}, {2, 15, 2}, {3, 26, 3}, {5, 15, -1},
                        {6, 26, -1}, {255, 15, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(T_MMC_s32RecordedBeam(c.beam, c.transducer), c.recorded) << int(c.beam) << " of " << int(c.transducer);
    // Beams 0 and 2 of transducer 15 are both recorded as 2, and playback turns that 2 back into
    // 0. Beam 2 therefore has no way back and is left out, as are the -1 rows.
    if (c.recorded >= 0 && !(c.beam == 2 && c.transducer == 15)) {
      EXPECT_EQ(T_MMC_PlayedBeam(static_cast<U8>(c.recorded), c.transducer), c.beam) << int(c.beam);
    }
  }
}

// With SCFE 1, bits 16 and up hold 0x10 plus SCFT, and a missing SCFT counts as 10, giving 0x1A.
// Bit 27 is set in the rows with YCIE 1. The top digit depends on both TSIF and YCJE: 1210 gives 4
// with YCJE 0 and 5 with YCJE 1, while 262 gives 1 either way.
TEST_F(Recorder, BeamMaskSettingBits) {
  struct Case {
    U32 scfe, scft;  // scft 99: missing
    U32 diKhz, ycie, siKhz, ycje;
    U32 bits;
  };
  const Case cases[] = {
      {0, 3, 262, 0, 262, 0, 0x11000000},   {1, 3, 812, 0, 812, 0, 0x33130000},
      {1, 99, 1210, 1, 1210, 0, 0x4C1A0000}, {0, 0, 455, 1, 455, 0, 0x2A000000},
      {0, 0, 262, 0, 262, 1, 0x11000000},   {0, 0, 262, 0, 812, 1, 0x31000000},
      {0, 0, 262, 0, 1210, 1, 0x51000000},  {0, 0, 262, 0, 500, 1, 0x31000000},
  };
  // YDIF and YSIF do not hold a frequency but the id of the entry that does, so the loop changes
  // TDIF and TSIF and leaves these two alone.
  H_DATABASE_bUpdateValueU32(FCID("YDIF"), FCID("TDIF"), P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("YSIF"), FCID("TSIF"), P_NORMAL);
  for (const Case& c : cases) {
    H_DATABASE_bUpdateValueU32(FCID("SCFE"), c.scfe, P_NORMAL);
    // The previous row left a value behind, so "missing" has to be made by deleting the entry.
    if (c.scft == 99) {
      H_DATABASE_vDeleteEntry(FCID("SCFT"));
    } else {
      H_DATABASE_bUpdateValueU32(FCID("SCFT"), c.scft, P_NORMAL);
    }
    H_DATABASE_bUpdateValueU32(FCID("TDIF"), c.diKhz, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("YCIE"), c.ycie, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("TSIF"), c.siKhz, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("YCJE"), c.ycje, P_NORMAL);
    EXPECT_EQ(T_MMC_u32BeamMaskSettingBits(), c.bits) << std::hex << c.bits;
  }
}

// Follows one recording from the database and two descriptors into the three files it leaves:
// samples, index and header.
TEST_F(Recorder, FirstRecordAndHeaderOnTheCard) {
  // The stored number is the last one used, so the open takes 42, stores it back and names the
  // recording R00042.
  H_DATABASE_bUpdateValueS32(FCID("SFSR"), 41, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("YSWA"), 1, P_NORMAL);
  // Header readings are rounded to the nearest unit: 12.76 is stored as 128 tenths, 17.6 as 18 and
  // 1012.4 as 1012.
  H_DATABASE_bUpdateValueFloat(FCID("IVLT"), 12.76f, P_NORMAL);
  // Latitude ends up in the header's y and longitude in x, and x comes first in the file. The -3
  // is therefore found ahead of 0x01020304.
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 0x01020304, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), -3, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 1199, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("ITMP"), 17.6f, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("IBAR"), 1012.4f, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 0x12345678, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 123.4f, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("ISPD"), 5.0f, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 12.34f, P_NORMAL);
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  EXPECT_EQ(sfsr(), 42);
  EXPECT_EQ(calls_.marks, 1);
  EXPECT_EQ(calls_.markName, "R00042");
  EXPECT_EQ(calls_.markIcon, 28);
  // The first ping sets the time origin: its 100000 ms is recorded as 0, and the second ping at
  // 100040 as 40.
  PING_DESCRIPTOR p = ping(1, 15, 100000, 4);
  p.Location.s32LongitudeMM = 0x11;
  p.Location.s32LatitudeMM = 0x22;
  p.u32TransmitFrequencyHertz = 200000;
  p.u8TransmitCycles = 9;
  p.u8TransmitPower = 1;
  p.u8NoiseLevel = 7;
  p.u8PeakNoiseLevel = 8;
  p.u32PPIPositionInfo = 0xAA;
  save(p);
  save(ping(1, 15, 100040, 2));
  T_MMC_vCloseSonarMMCFiles(FALSE);
  EXPECT_EQ(calls_.saveComplete, 1);

  const std::string son = file("RECORD/R00042/B001.SON");
  const std::string first = bytes({0xC0, 0xDE, 0xAB, 0x21, 0x80, 0, 0, 0, 0, 0x81, 0, 0, 0, 0, 0x82, 0, 0, 0, 0x11,
                                   0x83, 0, 0, 0, 0x22, 0x84, 0x00, 0x01, 0x04, 0xD2, 0x85, 0x00, 0x01, 0x00, 0x32,
                                   0x86, 0, 0, 0, 0xAA, 0x87, 0, 0, 0, 0x7B, 0x50, 1, 0x51, 15, 0x92, 0x00, 0x03, 0x0D,
                                   0x40, 0x53, 9, 0x54, 1, 0x95, 0, 0, 0, 27, 0x56, 7, 0x57, 8, 0xA0, 0, 0, 0, 4, 0x21,
                                   3, 10, 17, 24});
  // Each record is a 72-byte head plus one byte per sample: 72 + 4 and 72 + 2.
  ASSERT_EQ(son.size(), 76u + 74u);
  EXPECT_EQ(son.substr(0, 76), first);
  EXPECT_EQ(son.substr(76 + 4, 10), bytes({0x80, 0, 0, 0, 1, 0x81, 0, 0, 0, 40}));
  // One eight-byte entry per ping, its time and then its offset in the sample file: (0, 0) and
  // (40, 76). The offset must match the size of the records before it, or a seek lands inside a
  // record.
  EXPECT_EQ(file("RECORD/R00042/B001.IDX"), bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 76}));

  const std::string dat = file("RECORD/R00042.DAT");
  // Reflects both pings: a count of 2, a total time of 40 ms and a first period of 40 ms. The ping
  // size is 74, that of the second record, not the 76 of the first.
  const std::string header = bytes({0xC1, 1, 128, 1, 0, 0, 0x04, 0xAF, 0, 0, 0, 18, 0, 0, 0x03, 0xF4,    // 0-15
                                    0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF, 0xFD,          // 16-27
                                    0x01, 0x02, 0x03, 0x04, 'R', '0', '0', '0', '4', '2', '.', 'S', 'O', 'N', 0, 0,
                                    0, 0, 0, 2, 0, 0, 0, 40, 0, 0, 0, 74, 0, 0, 0, 40,                   // 44-59
                                    0x22, 0, 0, 0x02});                                                   // mask
  EXPECT_EQ(dat, header);
}

// Heading and speed carry 0x00010000 when a reading exists, so a true zero differs from a missing
// one. Depth has no mark, so a missing depth is just 0. Values are cut to tenths, not rounded:
// 359.99 gives 3599 and 12.34 gives 123.
TEST_F(Recorder, MotionFieldsWithAndWithoutValidity) {
  struct Case {
    const char* hdg;  // "IHDG" or "IHDC" or nullptr
    float heading;
    bool speed;
    bool depth;
    U32 expectHeading, expectSpeed, expectDepth;
  };
  const Case cases[] = {
      {"IHDG", 123.4f, true, true, 0x000104D2, 0x00010032, 0x7B},
      {nullptr, 0.0f, false, false, 0, 0, 0},
      {"IHDC", 359.99f, false, true, 0x00010000 + 3599, 0, 0x7B},
  };
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  U32 ms = 0;
  std::vector<std::string> heads;
  for (const Case& c : cases) {
    H_DATABASE_vDeleteEntry(FCID("IHDG"));
    H_DATABASE_vDeleteEntry(FCID("IHDC"));
    H_DATABASE_vDeleteEntry(FCID("ISPD"));
    H_DATABASE_vDeleteEntry(FCID("IDEP"));
    if (c.hdg != nullptr) {
      // In the IHDC row, IHDG is also present with 10.0 as a decoy. If the writer preferred IHDG,
      // the word would read 0x00010064 rather than the expected 0x00010E0F.
      H_DATABASE_bUpdateValueFloat(FCID("IHDG"), c.hdg[3] == 'G' ? c.heading : 10.0f, P_NORMAL);
      if (c.hdg[3] == 'C') H_DATABASE_bUpdateValueFloat(FCID("IHDC"), c.heading, P_NORMAL);
    }
    if (c.speed) H_DATABASE_bUpdateValueFloat(FCID("ISPD"), 5.0f, P_NORMAL);
    if (c.depth) H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 12.34f, P_NORMAL);
    // Zero samples are valid and leave a bare head, so record k starts at exactly 72 * k.
    save(ping(1, 15, ms += 40, 0));
  }
  T_MMC_vCloseSonarMMCFiles(FALSE);
  const std::string son = file("RECORD/R00001/B001.SON");
  ASSERT_EQ(son.size(), 72u * 3);
  // Goes through U8 first because char may be signed, and sign extension would spoil the upper
  // bytes.
  auto word = [&](size_t at) {
    return (U32(U8(son[at])) << 24) | (U32(U8(son[at + 1])) << 16) | (U32(U8(son[at + 2])) << 8) | U8(son[at + 3]);
  };
  for (size_t k = 0; k < 3; k++) {
    // Offsets 25, 30 and 40 are one past the heading, speed and depth tags at 24, 29 and 39.
    EXPECT_EQ(word(72 * k + 25), cases[k].expectHeading) << k;
    EXPECT_EQ(word(72 * k + 30), cases[k].expectSpeed) << k;
    EXPECT_EQ(word(72 * k + 40), cases[k].expectDepth) << k;
  }
}

// The recorded number, not the beam in the descriptor, picks the file name, the beam byte in the
// head and the mask bit. Beam 0 of transducer 15 becomes 2, hence B002, a head byte of 2 and bit 1
// << 2 = 0x4.
TEST_F(Recorder, RecordedBeamsGoToTheirFiles) {
  struct Case {
    BEAM beam;
    U8 transducer;
    const char* file;
    U32 maskBit;
  };
  const Case cases[] = {{0, 15, "B002", 0x4}, {4, 17, "B003", 0x8}, {4, 26, "B004", 0x10}, {1, 26, "B001", 0x2}};
  for (const Case& c : cases) {
    // Restarts the numbering so that each row records as R00001. This works together with removing
    // RECORD at the end of the row, since a leftover directory would push the next one to R00002.
    H_DATABASE_vDeleteEntry(FCID("SFSR"));
    ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
    save(ping(c.beam, c.transducer, 10));
    T_MMC_vCloseSonarMMCFiles(FALSE);
    EXPECT_TRUE(exists(std::string("RECORD/R00001/") + c.file + ".SON")) << c.file;
    EXPECT_TRUE(exists(std::string("RECORD/R00001/") + c.file + ".IDX")) << c.file;
    const std::string son = file(std::string("RECORD/R00001/") + c.file + ".SON");
    ASSERT_GE(son.size(), 46u);
    // Byte 45 follows the beam tag at 44. Skipping the leading B of the file name leaves "002",
    // which reads as 2.
    EXPECT_EQ(U8(son[45]), std::stoi(c.file + 1)) << c.file;
    const std::string dat = file("RECORD/R00001.DAT");
    ASSERT_EQ(dat.size(), 64u);
    // The low five bits of the last header byte have one bit per recorded beam 0 to 4. The mask
    // drops the bits above them.
    EXPECT_EQ(U8(dat[63]) & 0x1F, c.maskBit) << c.file;
    fs::remove_all(host(0, "RECORD"));
  }
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  save(ping(5, 15, 10));  // a beam that cannot be recorded: a write error
  EXPECT_EQ(T_MMC_eGetStatus(), MMC_WRITE_ERROR);
  T_MMC_RECORD_STATUS st = {};
  T_MMC_vGetRecordStatus(&st);
  EXPECT_FALSE(st.bOpen);
}

TEST_F(Recorder, ClosedBeforeTheFirstPingLeavesAnEmptyHeader) {
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  T_MMC_vCloseSonarMMCFiles(FALSE);
  EXPECT_TRUE(exists("RECORD/R00001.DAT"));
  // Opening creates the header file but writes nothing into it, so a recording without pings ends
  // with zero bytes and no save-complete call.
  EXPECT_EQ(file("RECORD/R00001.DAT").size(), 0u);
  EXPECT_EQ(calls_.saveComplete, 0);
  T_MMC_vSaveRawDataToMMC(nullptr);
  PING_DESCRIPTOR p = ping(1, 15, 10);
  T_MMC_vSaveRawDataToMMC(&p);  // nothing open: nothing written
  EXPECT_FALSE(exists("RECORD/R00001/B001.SON"));
}

TEST_F(Recorder, RecordingNumbers) {
  H_DATABASE_bUpdateValueS32(FCID("SFSR"), 99999, P_NORMAL);
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  // 99999 is the last five-digit number, so the next one wraps round to 1 and the name keeps its
  // length.
  EXPECT_EQ(sfsr(), 1);
  EXPECT_TRUE(fs::is_directory(host(0, "RECORD/R00001")));
  T_MMC_vCloseSonarMMCFiles(FALSE);
  H_DATABASE_bUpdateValueS32(FCID("SFSR"), 99999, P_NORMAL);
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());  // R00001 is there: R00002
  EXPECT_EQ(sfsr(), 2);
  T_MMC_vCloseSonarMMCFiles(FALSE);
  // 21 numbers taken: the first stored, the open fails.
  for (int n = 10; n <= 30; n++) fs::create_directories(host(0, "RECORD/R000" + std::to_string(n)));
  H_DATABASE_bUpdateValueS32(FCID("SFSR"), 9, P_NORMAL);
  // Numbers 10 to 30 are all taken, and the search gives up after those 21 tries without reaching
  // the free 31.
  EXPECT_FALSE(T_MMC_bOpenSonarMMCFiles());
  // The failed open still stored its first candidate, 10, and not the last one it tried.
  EXPECT_EQ(sfsr(), 10);
  // Starting one later, the search finds 11 to 30 taken and reaches 31 on its 21st try, the last
  // one allowed.
  H_DATABASE_bUpdateValueS32(FCID("SFSR"), 10, P_NORMAL);
  EXPECT_TRUE(T_MMC_bOpenSonarMMCFiles());
  EXPECT_EQ(sfsr(), 31);
  // TRUE discards the recording: both its directory and its header file go. FALSE keeps them.
  T_MMC_vCloseSonarMMCFiles(TRUE);
  EXPECT_FALSE(exists("RECORD/R00031"));
  EXPECT_FALSE(exists("RECORD/R00031.DAT"));
}

TEST_F(Recorder, TheViewHearsOfTheStart) {
  while (void* m = L_MBOX_Receive(M_VIEW)) H_MEMORY_vFree(m);
  // The value of TVUE is the mailbox that gets the start message, so the view to notify is chosen
  // at run time.
  H_DATABASE_bUpdateValueU32(FCID("TVUE"), M_VIEW, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 0x11223344, P_NORMAL);
  calls_.fakeStat = true;
  calls_.stat.f_bsize = 4096;
  calls_.stat.f_blocks = 1000;  // 4,000 KB
  calls_.stat.f_bfree = 250;    // 1,000 KB
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  auto* m = static_cast<MSG_PING_VIEW_START*>(L_MBOX_Receive(M_VIEW));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->header.Cmd, CMD_ID_PING_START);
  EXPECT_EQ(m->u32StartDateTime, 0x11223344u);
  EXPECT_EQ(m->u32CardAvailableKB, 1000u);
  EXPECT_EQ(m->u32CardSizeKB, 4000u);
  EXPECT_EQ(m->u8DeviceNumber, 0);
  EXPECT_STREQ(m->sFileName, "R00001");
  // The receiver owns the message and frees it. The second receive then shows that only one was
  // sent.
  H_MEMORY_vFree(m);
  EXPECT_EQ(L_MBOX_Receive(M_VIEW), nullptr);
  T_MMC_vCloseSonarMMCFiles(TRUE);
  // Without "TVUE" nothing is sent.
  H_DATABASE_vDeleteEntry(FCID("TVUE"));
  // The recording above was closed with TRUE, so its files are gone and number 1 is free again for
  // this open.
  H_DATABASE_vDeleteEntry(FCID("SFSR"));
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  EXPECT_EQ(L_MBOX_Receive(M_VIEW), nullptr);
  T_MMC_vCloseSonarMMCFiles(TRUE);
}

TEST_F(Recorder, NoCardNoRecording) {
  eject(0);
  EXPECT_FALSE(T_MMC_bOpenSonarMMCFiles());
  T_MMC_RECORD_STATUS st = {};
  T_MMC_vGetRecordStatus(&st);
  EXPECT_FALSE(st.bOpen);
}

// Free space is cut to whole kilobytes and must exceed 200. 205823 bytes count as 200 and are
// refused, while 205824, exactly 201 * 1024, open. Blocks of 1001 bytes show that the product is
// taken before dividing: 1001 / 1024 on its own would be 0.
TEST_F(Recorder, ACardWithTwoHundredKilobytesOrLessIsRefused) {
  struct Case {
    unsigned long bsize, bfree;
    bool opens;
  };
  const Case cases[] = {{4096, 50, false},   {4096, 51, true},     {1024, 200, false}, {1024, 201, true},
                        {1, 205823, false}, {1, 205824, true},    {1000, 205, false}, {1001, 206, true},
                        {999, 206, false}};
  calls_.fakeStat = true;
  for (const Case& c : cases) {
    calls_.stat = {};
    calls_.stat.f_bsize = c.bsize;
    // The fragment size and the available blocks get the same figures as the other two, so the
    // outcome does not depend on which pair is read.
    calls_.stat.f_frsize = c.bsize;
    calls_.stat.f_blocks = 100000000 / c.bsize;
    calls_.stat.f_bfree = c.bfree;
    calls_.stat.f_bavail = c.bfree;
    H_DATABASE_vDeleteEntry(FCID("SFSR"));
    EXPECT_EQ(T_MMC_bOpenSonarMMCFiles(), c.opens ? TRUE : FALSE) << c.bsize << " x " << c.bfree;
    if (c.opens) {
      T_MMC_vCloseSonarMMCFiles(TRUE);
    } else {
      // The refusal has to come before anything is created, so neither the header file nor the
      // directory may be left behind.
      EXPECT_FALSE(exists("RECORD/R00001.DAT")) << c.bsize << " x " << c.bfree;
      EXPECT_FALSE(exists("RECORD/R00001")) << c.bsize << " x " << c.bfree;
    }
  }
}

TEST_F(Recorder, AShortWriteStopsTheRecordingAndKeepsItsFiles) {
  // Set beforehand so that the stop caused by the error can be seen clearing it.
  H_DATABASE_bUpdateValueBoolean(FCID("CSRE"), TRUE, P_NORMAL);
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  // Room for one record of 60072 bytes but not two: after the first, fewer than 40000 bytes
  // remain.
  HOSTFS_vSetFreeBytes("/mnt/mmc0", 100000);
  save(ping(1, 15, 0, 60000));  // fits
  EXPECT_EQ(T_MMC_eGetStatus(), SUCCESS);
  save(ping(1, 15, 40, 60000));  // does not
  // Lifts the limit again before the checks, so that it does not stay on for the rest of the run.
  HOSTFS_vSetFreeBytes("/mnt/mmc0", -1);
  EXPECT_EQ(T_MMC_eGetStatus(), MMC_WRITE_ERROR);
  EXPECT_GE(calls_.statusLayers, 1);
  EXPECT_EQ(csre(), FALSE);
  T_MMC_RECORD_STATUS st = {};
  T_MMC_vGetRecordStatus(&st);
  EXPECT_FALSE(st.bOpen);
  EXPECT_TRUE(exists("RECORD/R00001.DAT"));
  EXPECT_TRUE(exists("RECORD/R00001/B001.SON"));
  // Every priority raise was undone, also on the failed write.
  ASSERT_EQ(calls_.priorities.size(), 4u);
  EXPECT_EQ(calls_.priorities[0], 40);
  EXPECT_EQ(calls_.priorities[1], 50);
  EXPECT_EQ(calls_.priorities[2], 40);
  EXPECT_EQ(calls_.priorities[3], 50);
}

TEST_F(Recorder, AFileTooBigStopsTheRecordingWithTheExitKey) {
  H_DATABASE_bUpdateValueBoolean(FCID("CSRE"), TRUE, P_NORMAL);
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  save(ping(1, 15, 0));
  // A negative file position is taken as a file that has grown too big, which spares the test from
  // writing a huge one.
  calls_.tell = -1;
  save(ping(1, 15, 40));
  EXPECT_EQ(T_MMC_eGetStatus(), MMC_FILE_TOO_BIG);
  EXPECT_EQ(calls_.keyRegistrations, 1);
  EXPECT_EQ(calls_.keys, U32(0x0008));
  EXPECT_TRUE(semaPending(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(csre(), FALSE);
  EXPECT_TRUE(exists("RECORD/R00001/B001.SON"));
  // Still the size of the first record, 72 + 4, so the position is checked before any byte of the
  // second is written.
  EXPECT_EQ(file("RECORD/R00001/B001.SON").size(), 76u);
  ASSERT_EQ(calls_.priorities.size(), 4u);
  EXPECT_EQ(calls_.priorities.back(), 50);
}

TEST_F(Recorder, TheLargestPingFitsTheRecordBuffer) {
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  save(ping(1, 15, 0, PING_MAX_SAMPLES));
  // samples_ holds exactly PING_MAX_SAMPLES bytes, so a writer that trusted the count would read
  // past its end.
  save(ping(1, 15, 40, PING_MAX_SAMPLES + 5000));  // more than a descriptor holds: cut to it
  T_MMC_vCloseSonarMMCFiles(FALSE);
  const std::string son = file("RECORD/R00001/B001.SON");
  // The largest record is 71000 samples plus the 72-byte head. Both records have this size, as the
  // second was cut to the limit.
  ASSERT_EQ(son.size(), 2u * 71072u);
  EXPECT_EQ(son.substr(66, 5), bytes({0xA0, 0x00, 0x01, 0x15, 0x58}));
  EXPECT_EQ(std::memcmp(son.data() + 72, samples_.data(), PING_MAX_SAMPLES), 0);
  EXPECT_EQ(std::memcmp(son.data() + 71072 + 72, samples_.data(), PING_MAX_SAMPLES), 0);
  const std::string dat = file("RECORD/R00001.DAT");
  // The ping size in the header, 0x000115A0, is 71072 and so includes the head as well as the
  // samples.
  EXPECT_EQ(dat.substr(52, 4), bytes({0x00, 0x01, 0x15, 0xA0}));
  // And reads back equal through playback.
  T_MMC_vResetPlayback();
  ASSERT_TRUE(T_MMC_bOpenPlaybackFile(TRUE, "/mnt/mmc0/RECORD/R00001.DAT"));
  std::vector<U8> back(PING_MAX_SAMPLES, 0);
  PING_DESCRIPTOR p = {};
  p.Beam = BEAM_NONE;
  p.pu8RawSonarData = back.data();
  S32 wait = 0;
  BOOLEAN seek = FALSE;
  ASSERT_EQ(T_MMC_u32ReadPingFromMMC(&p, &wait, PLAYBACK_MODE_FORWARD, &seek), PLAYBACK_READ_PING);
  EXPECT_EQ(p.u32NumberOfSamples, PING_MAX_SAMPLES);
  EXPECT_EQ(back, samples_);
  T_MMC_bOpenPlaybackFile(FALSE, nullptr);
  T_MMC_vResetPlayback();
}

// A ping sets its own beam's count-down to 8 and takes one off the others. The low beam is the
// lowest-numbered one still counting, judged before the ping updates the counts.
TEST_F(Recorder, LowBeamCountDowns) {
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  T_MMC_RECORD_STATUS st = {};
  save(ping(4, 26, 0));
  T_MMC_vGetRecordStatus(&st);
  // 255 stands for no low beam yet: when the first ping was judged, no count-down was running.
  EXPECT_EQ(st.u32LowBeam, 255u);
  EXPECT_EQ(st.au8CountDown[4], 8);
  save(ping(1, 26, 10));
  T_MMC_vGetRecordStatus(&st);
  EXPECT_EQ(st.u32LowBeam, 4u);
  EXPECT_EQ(st.au8CountDown[4], 7);
  EXPECT_EQ(st.au8CountDown[1], 8);
  save(ping(4, 26, 20));
  T_MMC_vGetRecordStatus(&st);
  EXPECT_EQ(st.u32LowBeam, 1u);
  // Beam 1 falls silent: after its count-down of 8 runs out, beam 4 is the low beam again.
  U32 ms = 30;
  // The previous ping of beam 4 left beam 1 at 7, so seven more bring it to 0. The last of them
  // was judged while the count was still 1, which is why the low beam changes one ping later.
  for (int k = 0; k < 7; k++) save(ping(4, 26, ms += 10));
  T_MMC_vGetRecordStatus(&st);
  EXPECT_EQ(st.u32LowBeam, 1u);
  EXPECT_EQ(st.au8CountDown[1], 0);
  save(ping(4, 26, ms += 10));
  T_MMC_vGetRecordStatus(&st);
  EXPECT_EQ(st.u32LowBeam, 4u);
  T_MMC_vCloseSonarMMCFiles(FALSE);
}

// The canned free space stays at 340 KB throughout, so reaching the limit depends on the writer
// subtracting what it has written itself.
TEST_F(Recorder, CardFullWhileRecording) {
  calls_.fakeStat = true;
  calls_.stat.f_bsize = 1024;
  calls_.stat.f_blocks = 1000000;
  calls_.stat.f_bfree = 340;
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  save(ping(1, 15, 0, 60000));  // the first ping: fresh readouts only
  save(ping(1, 15, 40, 60000));  // the low beam's statistics: no space check
  EXPECT_EQ(T_MMC_eGetStatus(), SUCCESS);
  // Beam 4 of transducer 15 is recorded as 3, not the low beam 1, so this ping does reach the
  // space check. The three records total 150216 bytes, or 146 whole KB. After two records, 223 KB
  // would still have been left, above the limit of 200.
  save(ping(4, 15, 50, 30000));  // 340 - 146 KB written = 194: full
  EXPECT_EQ(T_MMC_eGetStatus(), MMC_FULL);
  // An assertion that ends the test, because back() on an empty vector is undefined.
  ASSERT_FALSE(calls_.viewStates.empty());
  EXPECT_EQ(calls_.viewStates.back(), SR_VIEW_THUMBNAILS);
  T_MMC_vCloseSonarMMCFiles(FALSE);
}

}  // namespace
