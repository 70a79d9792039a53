// The 360 sweep's per-ping processing over a sector-store double: heading offset, the faces,
// gap filling, interpolation in both directions, direction changes, the sector test, the quick
// sweep's range and the bounds of every index (positions, items, step counts and beams from
// outside).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/ppi/t_n_history_ppi_ping.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/sonar_seams.h"
#include "support/ppi_doubles.h"
#include "support/service_fixture.h"

namespace {

// Packs the first character into the lowest byte. The casts through U8 keep a character above 0x7F
// from sign-extending into the other bytes. Four characters are read unconditionally, so the name
// must hold at least four.
FOURCHARID Id(const char* p) {
  return static_cast<U32>(static_cast<U8>(p[0])) | static_cast<U32>(static_cast<U8>(p[1])) << 8 |
         static_cast<U32>(static_cast<U8>(p[2])) << 16 | static_cast<U32>(static_cast<U8>(p[3])) << 24;
}

constexpr U32 SAMPLES = 300;
// Pings carry U8 values, at most 255, so this 16-bit marker cannot be mistaken for a drawn sample.
constexpr COLOR UNTOUCHED = 0xEEEE;

class PpiPing : public ::testing::Test {
 protected:
  // The database is initialised before PPIZ and YMHL are written, so each test begins with zoom
  // item and heading at 0. Zero gain on beams 2 and 3 and the identity table let the tests expect
  // a ping's value back unchanged as its colour.
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_N_HISTORY_vResetCopies();
    T_N_HISTORY_vResetPPI();
    T_N_HISTORY_vResetPPIPing();
    TEST_vResetPPIRecord();
    SONAR_vSetSeams(&TEST_PPISeams());
    TEST_vIdentitySweepTable();
    s_sBeamInfo[2].s8Gain = s_sBeamInfo[3].s8Gain = 0;
    SonarViewInfo.Window[PPI_SONAR_WINDOW].u32UpperSample = 0;
    SonarViewInfo.Window[PPI_SONAR_WINDOW].u32LowerSample = PPI_ROW_SAMPLES;
    s_PPIDisplayDescriptor.u32MaxSamples = SAMPLES;
    s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
    s_MSSObject.s32SweepStart = s_MSSObject.s32SweepRange = -1;
    for (auto& row : s_aPPIColorData)
      for (COLOR& c : row) c = UNTOUCHED;
    U("PPIZ", 0);
    S("YMHL", 0);
  }
  // Detaches the double so that it does not stay installed after the test.
  void TearDown() override { SONAR_vSetSeams(nullptr); }
  static void U(const char* id, U32 v) {
    H_DATABASE_bUpdateEverythingU32(Id(id), v, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void S(const char* id, S32 v) {
    H_DATABASE_bUpdateEverythingS32(Id(id), v, 2, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  }
  static TEST_PPI_RECORD& R() { return TEST_PPIRecord(); }
  // One ping whose samples all hold the value.
  static void Ping(S32 pos, U8 beam, U32 n, bool cw, U8 value) {
    // The processing call takes no samples, so the beam's live data must be filled first.
    TEST_vPPILive(beam, value);
    T_N_HISTORY_vProcessPPISonar(pos, beam, n, cw ? TRUE : FALSE);
  }
  // Row r holds the value across all samples shown.
  static bool Flat(S32 r, COLOR v) {
    // Compares just the SAMPLES columns set as the display's maximum; the rest of the row is not
    // looked at. The caller must pass a valid row, as r is not checked.
    for (U32 i = 0; i < SAMPLES; i++)
      if (s_aPPIColorData[r][i] != v) return false;
    return true;
  }
  static bool GuardsIntact() {
    const PPI_PING_STATE* s = T_N_HISTORY_pPPIPingState();
    // A changed guard byte reveals a write that ran past the averaging or colour buffer, even when
    // the drawn rows look right.
    for (U32 i = 0; i < PPI_GUARD_BYTES; i++)
      if (s->au8AverageGuard[i] != PPI_GUARD_VALUE || s->au8ColorGuard[i] != PPI_GUARD_VALUE) return false;
    return true;
  }
};

TEST_F(PpiPing, HeadingOffsetAndFacesChooseTheRow) {
  // Position 400 less a heading of 400 steps gives row 0.
  S("YMHL", 90);  // trunc(90 x 4.45) = 400
  Ping(400, 2, 1, true, 50);
  EXPECT_EQ(TEST_PPIStoredColumns(), std::vector<U32>({0}));
  EXPECT_TRUE(Flat(0, 50));
  S("YMHL", 0);
  // Empties the store so that the next list holds only the second ping's columns.
  T_N_PROCESS_vClearMssBuffer();
  // Half a turn is 800 steps, so 1000 on beam 3 lands in row 200.
  Ping(1000, 3, 1, true, 60);  // the right face looks the other way
  EXPECT_EQ(TEST_PPIStoredColumns(), std::vector<U32>({200}));
  EXPECT_TRUE(Flat(200, 60));
  EXPECT_EQ(s_s32PPISector.load(), 1001);  // the previous ping turned clockwise: p + n
  EXPECT_EQ(R().count("sema " + std::to_string(SEMA_VIEW_UPDATE)), 2);
}

// The first ping covers 100 and 101, so 102 is expected next. With n = 2 the limit is 10 x 2 = 20
// steps: 107 leaves a gap of 5 and draws 5 + 2 = 7 rows, while 122 leaves exactly 20 and draws its
// own two.
TEST_F(PpiPing, GapsShorterThanTenStepsAreFilled) {
  struct Case {
    S32 second;
    std::vector<U32> covered;
  };
  const Case cases[] = {
      {107, {102, 103, 104, 105, 106, 107, 108}},  // gap 5 < 20: 7 sectors from the expected one
      {122, {122, 123}},                           // gap 20: not filled
  };
  for (const Case& c : cases) {
    T_N_HISTORY_vResetPPIPing();
    Ping(100, 2, 2, true, 10);
    T_N_PROCESS_vClearMssBuffer();
    Ping(c.second, 2, 2, true, 10);
    EXPECT_EQ(TEST_PPIStoredColumns(), c.covered) << c.second;
  }
}

TEST_F(PpiPing, InterpolationFadesInTheTurningDirection) {
  // Row k of n holds before + (after - before) x (k + 1) / n in turning order: 100 to 20 over 4
  // rows steps by 20. Turning the other way, the row nearest the old ping is the highest, so the
  // list reads 20 to 80.
  struct Case {
    bool cw;
    U32 n;
    U8 before, after;
    S32 first, second;  // the second lands where the first expects the next ping
    std::vector<COLOR> rows;
  };
  const Case cases[] = {
      {true, 4, 100, 20, 100, 104, {80, 60, 40, 20}},
      {false, 4, 100, 20, 100, 96, {20, 40, 60, 80}},
      {true, 3, 10, 40, 100, 103, {20, 30, 40}},
  };
  for (const Case& c : cases) {
    T_N_HISTORY_vResetPPIPing();
    // Set to the case's own direction beforehand, so that the first ping is not taken for a
    // direction change.
    s_bClockwise = c.cw ? TRUE : FALSE;
    Ping(c.first, 2, c.n, c.cw, c.before);
    EXPECT_TRUE(Flat(c.first, c.before));
    Ping(c.second, 2, c.n, c.cw, c.after);
    for (U32 k = 0; k < c.n; k++)
      EXPECT_TRUE(Flat(c.second + static_cast<S32>(k), c.rows[k])) << "cw " << c.cw << " row " << k;
    EXPECT_TRUE(T_N_HISTORY_pPPIPingState()->bAvgReady);
  }
}

TEST_F(PpiPing, ADirectionChangeZeroesTheBuffersAndDrawsFlat) {
  s_bClockwise = TRUE;
  Ping(100, 2, 4, true, 100);
  Ping(104, 2, 4, true, 20);  // interpolated: the buffers hold the fade
  EXPECT_EQ(T_N_HISTORY_pPPIPingState()->AveragePPIValue[0][0], 80);
  // Lands where the clockwise sweep expects its next ping, so only the changed direction can
  // prevent a fade from 20 to 70.
  Ping(108, 2, 4, false, 70);
  const PPI_PING_STATE* s = T_N_HISTORY_pPPIPingState();
  EXPECT_EQ(s->AveragePPIValue[0][0], 0);
  EXPECT_EQ(s->AvgPPIColor[3][10], 0);
  EXPECT_FALSE(s->bAvgReady);
  for (S32 r = 108; r < 112; r++) EXPECT_TRUE(Flat(r, 70)) << r;
}

TEST_F(PpiPing, OutsideTheSectorTheLineHidesAndNothingIsDrawn) {
  s_MSSObject.SweepingSetting = QUICK_SWEEP_ON;
  s_MSSObject.s32SweepStart = 100;
  // The range counts down from the start, as in the quick sweep formula below: 100 with range 50
  // spans 50 to 100, so 80 is inside and 500 is not.
  s_MSSObject.s32SweepRange = 50;
  Ping(500, 2, 2, true, 90);
  EXPECT_TRUE(s_bMSSSweepLineHide);
  EXPECT_TRUE(TEST_PPIStoredColumns().empty());
  EXPECT_TRUE(Flat(500, UNTOUCHED));
  Ping(80, 2, 2, true, 90);
  EXPECT_FALSE(s_bMSSSweepLineHide);
  EXPECT_TRUE(Flat(80, 90));
}

TEST_F(PpiPing, QuickSweepBeingSetFollowsTheRightFace) {
  s_MSSObject.SweepingSetting = QUICK_SWEEP_SETTING;
  s_MSSObject.s32SweepStart = 1000;
  struct Case {
    S32 p, range;
  };
  // Worked through: 1000 - 300 + 1600 = 2300, mod 800 = 700; 1400 mod 800 = 600; 1600 mod 800 = 0.
  for (const Case& c : {Case{300, 700}, Case{1200, 600}, Case{1000, 0}}) {
    Ping(c.p, 3, 1, false, 5);
    EXPECT_EQ(s_MSSObject.s32SweepRange.load(), c.range) << c.p;  // (start - p + 1600) mod 800
  }
}

TEST_F(PpiPing, PositionsAndItemsFromOutsideNeverIndexOutsideTheTurn) {
  struct Case {
    // The signed upper half is the position: 0xFFFF0000 gives -1, 0x80000000 gives -32768 and
    // 0x12340000 gives 4660, beyond two full turns.
    U32 word;  // the ping's position word
    S32 heading;
    S32 range;
  };
  const Case cases[] = {
      {0xFFFF0000u, 0, 0},       {0x80000000u, 0, 0},         {0x12340000u, 100000, 0},
      {0x00010000u, -100000, 0}, {0xFFFF0000u, 0, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    T_N_HISTORY_vResetPPIPing();
    T_N_PROCESS_vClearMssBuffer();
    // Resetting column 0 is enough, since the check below reads no other column.
    for (auto& row : s_aPPIColorData) row[0] = UNTOUCHED;
    S("YMHL", c.heading);
    s_MSSObject.SweepingSetting = c.range != 0 ? QUICK_SWEEP_ON : SWEEP_SETTING_OFF;
    s_MSSObject.s32SweepStart = 5;
    s_MSSObject.s32SweepRange = c.range;
    for (BEAM b : {2, 3}) {
      Ping(static_cast<S32>(c.word) >> 16, b, 127, true, 33);
      Ping(static_cast<S32>(c.word) >> 16, b, 127, false, 33);
    }
    // Every row drawn was kept in the store under its own bearing.
    const std::vector<U32> stored = TEST_PPIStoredColumns();
    // A drawn row missing from the store means that colour and store used different indexes. The
    // binary search relies on the stored columns being in ascending order.
    for (S32 r = 0; r < PPI_SECTORS; r++) {
      if (s_aPPIColorData[r][0] == UNTOUCHED) continue;
      EXPECT_TRUE(std::binary_search(stored.begin(), stored.end(), static_cast<U32>(r)))
          << std::hex << c.word << std::dec << " row " << r;
    }
    EXPECT_GE(s_s32PPISector.load(), 0);
    EXPECT_LT(s_s32PPISector.load(), 1600);
    EXPECT_TRUE(GuardsIntact());
  }
}

// The first ping is 100 and the second 20, so any interpolation would leave values between them;
// rows of plain 20 show that none took place.
TEST_F(PpiPing, PingsCoveringMoreThanSixteenRowsAreDrawnFlat) {
  struct Case {
    U32 n;
    S32 first, second;
    S32 from, rows;
  };
  const Case cases[] = {
      {17, 100, 117, 117, 17},
      {127, 100, 227, 227, 127},
      {4, 100, 140, 104, 40},  // gap 36 < 40: 40 sectors from the expected one
  };
  for (const Case& c : cases) {
    T_N_HISTORY_vResetPPIPing();
    s_bClockwise = TRUE;
    Ping(c.first, 2, c.n, true, 100);
    Ping(c.second, 2, c.n, true, 20);
    for (S32 r = c.from; r < c.from + c.rows; r++) ASSERT_TRUE(Flat(r, 20)) << "n " << c.n << " row " << r;
    // The row just past the span must not hold 20, which catches drawing one row too many.
    EXPECT_FALSE(Flat(c.from + c.rows, 20)) << c.n;
    EXPECT_TRUE(GuardsIntact()) << c.n;
  }
}

TEST_F(PpiPing, TheZoomedCursorFreezesTheColoursButNotTheStore) {
  U("PPIZ", 2);
  s_bPPICursorActive = TRUE;
  Ping(300, 2, 2, true, 66);
  EXPECT_TRUE(s_bMSSDataLocked);
  EXPECT_FALSE(s_bLockedPosValid);  // no heading or position known
  EXPECT_EQ(TEST_PPIStoredColumns(), std::vector<U32>({300, 301}));
  EXPECT_TRUE(Flat(300, UNTOUCHED));
  // The cursor stays active here; zoom 0 alone is enough for colours to be drawn again.
  U("PPIZ", 0);
  Ping(302, 2, 2, true, 66);
  EXPECT_TRUE(Flat(302, 66));
}

TEST_F(PpiPing, BeamsOtherThanTheSideFacesChangeNothing) {
  // Both neighbours of the face beams 2 and 3, plus the lowest and highest U8 values.
  for (U8 beam : {0, 1, 4, 255}) {
    Ping(100, beam, 4, true, 44);
    EXPECT_TRUE(TEST_PPIStoredColumns().empty()) << int(beam);
    EXPECT_TRUE(Flat(100, UNTOUCHED)) << int(beam);
    EXPECT_TRUE(R().calls.empty()) << int(beam);
  }
  const PPI_PING_STATE* s = T_N_HISTORY_pPPIPingState();
  // Still -1 for both faces, so an ignored beam leaves no previous position from which a later
  // ping could fill a gap.
  EXPECT_EQ(s->Pos[0], -1);
  EXPECT_EQ(s->Pos[1], -1);
}

}  // namespace
