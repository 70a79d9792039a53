// The current-track journal: what the writer puts into "track.2", rotation, the reader's rules,
// cut files and journals that give no point.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/store/h_database.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "support/nav_doubles.h"
#include "support/nav_tick.h"
#include "support/navgen.h"

namespace {

using navgen::Bytes;
using navgen::Triple;

// The journal as the unit names it, and on the host.
const char* const s_unit2 = "/usr/tolvin/cr_track/track.2";
// Host path of journal n. For n = 2 it is the same file as s_unit2: tests write through this path
// and give the unit's name to the scanner.
std::string s_journal(int n) { return NAV_DOUBLES_Root() + "/cr_track/track." + std::to_string(n); }

struct Pt {
  S32 x, y;
  bool gap;
  bool operator==(const Pt& o) const { return x == o.x && y == o.y && gap == o.gap; }
};

// U_NAV_eScanTrack carries its position from call to call in it, p and depth, so nothing else in
// the loop may change them. TRACKPOINT_INVALID ends the walk; an empty track gives an empty
// vector.
std::vector<Pt> s_points(TRACK* t) {
  std::vector<Pt> out;
  U16 it = 0;
  POINT p = {};
  U16 depth = 0;
  for (TRACKPOINT_TYPE type; (type = U_NAV_eScanTrack(t, &it, &p, &depth)) != TRACKPOINT_INVALID;) {
    out.push_back(Pt{p.x, p.y, type == TRACKPOINT_GAP});
  }
  return out;
}

class NavJournal : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_DOUBLES_vFreshStore();
    T_NAV_NVRAM_vEraseCurrentTrack();
    std::memset(&track, 0, sizeof track);
    std::memset(&rebuilt, 0, sizeof rebuilt);
  }
  // Static members outlive a test, so SetUp has to clear both by hand.
  static TRACK track, rebuilt;
};
TRACK NavJournal::track, NavJournal::rebuilt;

TEST_F(NavJournal, FirstPointIsABaseRecord) {
  NAV_TICK_vAddPoint(&track, POINT{1000, -2000}, 0, FALSE);
  EXPECT_EQ(navgen::ReadFile(s_journal(2)), navgen::Journal(1000, -2000, 0, {}));
  NAV_TICK_vAddPoint(&track, POINT{1010, -1990}, 77, FALSE);
  // After the 10-byte base record come 6-byte differences: 1010 - 1000 = 10 and -1990 - (-2000) =
  // 10, with the time 77. The write offset is then 10 + 6 = 16.
  EXPECT_EQ(navgen::ReadFile(s_journal(2)), navgen::Journal(1000, -2000, 0, {{10, 10, 77}}));
  EXPECT_EQ(T_NAV_NVRAM_s32CurrentTrackOffset(), 16);
}

TEST_F(NavJournal, GapPointOpeningAFileTakesTwentyEightBytes) {
  U_NAV_vAddTrackPoint(&track, POINT{0, 0}, 0, FALSE);  // recorded before the journal was erased
  NAV_TICK_vAddPoint(&track, POINT{500, 600}, 9, TRUE);
  // 10 + 3 * 6 = 28 bytes: the markers 0x7FFF and -0x8000 stand for the gap and a 1, 1 step
  // follows them. The three triples repeat the point's time 9.
  EXPECT_EQ(navgen::ReadFile(s_journal(2)),
            navgen::Journal(500, 600, 9, {{0x7FFF, 0x7FFF, 9}, {-0x8000, -0x8000, 9}, {1, 1, 9}}));
  NAV_TICK_vAddPoint(&track, POINT{505, 600}, 1, TRUE);  // a gap inside the file: markers and step
  const Bytes file = navgen::ReadFile(s_journal(2));
  ASSERT_EQ(file.size(), 46u);
  // A gap inside the file takes 18 bytes, 28 + 18 = 46. Its markers carry time 0, and its step
  // counts from (500, 600), not from the 1, 1 step: 505 - 500 = 5, 0, time 1.
  EXPECT_EQ(Bytes(file.begin() + 28, file.end()),
            (Bytes{0xff, 0x7f, 0xff, 0x7f, 0, 0, 0x00, 0x80, 0x00, 0x80, 0, 0, 5, 0, 0, 0, 1, 0}));
  EXPECT_EQ(T_NAV_NVRAM_vScanCurrentTrackFile(&rebuilt, s_unit2), 46);
  // The 1, 1 step adds no point of its own, and the point that opens the file comes back without
  // its gap flag.
  EXPECT_EQ(s_points(&rebuilt), (std::vector<Pt>{{500, 600, false}, {505, 600, true}}));
}

TEST_F(NavJournal, FullSecondFileRotates) {
  // 10 + 21835 * 6 = 131020 bytes, a size at which the writer starts a new file for the next
  // point.
  std::vector<Triple> steps(21835, Triple{1, 0, 3});
  navgen::WriteFile(s_journal(1), navgen::Journal(0, 0, 0, {{1, 1, 1}}));
  navgen::WriteFile(s_journal(2), navgen::Journal(100, 0, 0, steps));
  ASSERT_EQ(navgen::ReadFile(s_journal(2)).size(), 131020u);
  T_NAV_NVRAM_vScanCurrentTrack(&track);
  ASSERT_EQ(T_NAV_NVRAM_s32CurrentTrackOffset(), 131020);
  const POINT last = track.sHeader.ptLast;
  NAV_TICK_vAddPoint(&track, POINT{last.x + 4, last.y}, 5, FALSE);
  // The full track.2 has become track.1, replacing the small file written there above. The new
  // track.2 starts from an absolute position, so it can be read without its predecessor.
  EXPECT_EQ(navgen::ReadFile(s_journal(1)).size(), 131020u);
  EXPECT_EQ(navgen::ReadFile(s_journal(2)), navgen::Journal(last.x + 4, last.y, 5, {}));
}

// A step the track splits into several entries, the first of which opens a new file: the base
// record is the point reached at that entry, the later entries follow it.
TEST_F(NavJournal, NewFileInsideASplitStep) {
  std::vector<Triple> steps(21835, Triple{1, 0, 3});
  navgen::WriteFile(s_journal(2), navgen::Journal(100, 0, 0, steps));
  T_NAV_NVRAM_vScanCurrentTrack(&track);
  const POINT last = track.sHeader.ptLast;
  // Steps are 16-bit differences, so 100000 m needs at least four: 3 * 32767 = 98301 falls short.
  // The first becomes the base record, the others follow as triples.
  NAV_TICK_vAddPoint(&track, POINT{last.x + 100000, last.y - 50}, 6, FALSE);
  std::memset(&rebuilt, 0, sizeof rebuilt);
  ASSERT_GT(T_NAV_NVRAM_vScanCurrentTrackFile(&rebuilt, s_unit2), 10);
  const std::vector<Pt> points = s_points(&rebuilt);
  ASSERT_GE(points.size(), 4u);  // 100 km in steps below 32,768 m
  EXPECT_EQ(points.back(), (Pt{last.x + 100000, last.y - 50, false}));
  const std::vector<Pt> kept = s_points(&track);
  EXPECT_TRUE(std::equal(points.begin(), points.end(), kept.end() - static_cast<long>(points.size())));
}

TEST_F(NavJournal, ReaderCases) {
  // A base record alone: no point, ten bytes consumed.
  navgen::WriteFile(s_journal(2), navgen::Journal(7, 8, 0, {}));
  EXPECT_EQ(T_NAV_NVRAM_vScanCurrentTrackFile(&rebuilt, s_unit2), 10);
  EXPECT_EQ(rebuilt.sHeader.u16Count, 0);
  // A base point out of the world: the file is deleted.
  navgen::WriteFile(s_journal(2), navgen::Journal(20038301, 0, 0, {{1, 1, 1}}));
  EXPECT_EQ(T_NAV_NVRAM_vScanCurrentTrackFile(&rebuilt, s_unit2), 0);
  EXPECT_FALSE(navgen::Exists(s_journal(2)));
  // A lone first marker is an ordinary step.
  navgen::WriteFile(s_journal(2), navgen::Journal(0, 0, 0, {{0x7FFF, 0x7FFF, 1}, {1, 2, 3}}));
  EXPECT_EQ(T_NAV_NVRAM_vScanCurrentTrackFile(&rebuilt, s_unit2), 22);
  // Without its -0x8000 partner the marker is a plain difference: 0 + 32767, then 32767 + 1 and
  // 32767 + 2.
  EXPECT_EQ(s_points(&rebuilt), (std::vector<Pt>{{0, 0, false}, {32767, 32767, false}, {32768, 32769, false}}));
}

TEST_F(NavJournal, StartUpDropsABaseOnlyJournal) {
  navgen::WriteFile(s_journal(2), navgen::Journal(20038301, 0, 0, {{1, 1, 1}}));
  T_NAV_NVRAM_vScanCurrentTrack(&track);
  EXPECT_FALSE(navgen::Exists(s_journal(2)));
  // Killed after the first point: the base record gives no point; the journal starts afresh.
  NAV_TICK_vAddPoint(&track, POINT{100, 100}, 0, FALSE);
  ASSERT_EQ(navgen::ReadFile(s_journal(2)).size(), 10u);
  std::memset(&track, 0, sizeof track);
  T_NAV_NVRAM_vScanCurrentTrack(&track);
  EXPECT_EQ(track.sHeader.u16Count, 0);
  EXPECT_FALSE(navgen::Exists(s_journal(2)));
  // Offset 0 makes the next point write a base record; plain differences would have nothing to
  // count from.
  EXPECT_EQ(T_NAV_NVRAM_s32CurrentTrackOffset(), 0);
  for (int i = 1; i <= 3; i++) NAV_TICK_vAddPoint(&track, POINT{5000 + i, 7000}, 0, FALSE);
  T_NAV_NVRAM_vScanCurrentTrack(&rebuilt);
  EXPECT_EQ(s_points(&rebuilt), (std::vector<Pt>{{5001, 7000, false}, {5002, 7000, false}, {5003, 7000, false}}));
}

TEST_F(NavJournal, OutsideTheNormalRunStateNothingIsReadOrErased) {
  navgen::WriteFile(s_journal(2), navgen::Journal(1, 1, 0, {{1, 1, 1}}));
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 4, P_NORMAL);
  T_NAV_NVRAM_vScanCurrentTrack(&track);
  EXPECT_EQ(track.sHeader.u16Count, 0);
  T_NAV_NVRAM_vEraseCurrentTrack();
  EXPECT_TRUE(navgen::Exists(s_journal(2)));
}

TEST_F(NavJournal, CutFilesLoadAPrefix) {
  // The gaps at points 2, 5 and 6 put marker pairs among the plain steps, so the cuts below fall
  // inside the base record, markers and steps alike.
  const POINT path[] = {{0, 0}, {30, 0}, {30, 40}, {100, 40}, {100, -20}, {90, -25}, {2000, 5}, {2001, 6}};
  const bool gaps[] = {false, false, true, false, false, true, true, false};
  for (size_t i = 0; i < std::size(path); i++) NAV_TICK_vAddPoint(&track, path[i], static_cast<U16>(i), gaps[i]);
  const Bytes whole = navgen::ReadFile(s_journal(2));
  std::memset(&rebuilt, 0, sizeof rebuilt);
  ASSERT_EQ(T_NAV_NVRAM_vScanCurrentTrackFile(&rebuilt, s_unit2), static_cast<S32>(whole.size()));
  const std::vector<Pt> all = s_points(&rebuilt);
  ASSERT_EQ(all, s_points(&track));
  // Tries each length from 0 to one byte short of the whole. A cut may lose points at the end but
  // must not alter or invent one, and the reader must not claim more bytes than there are.
  for (size_t cut = 0; cut < whole.size(); cut++) {
    navgen::WriteFile(s_journal(2), Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
    std::memset(&rebuilt, 0, sizeof rebuilt);
    const S32 consumed = T_NAV_NVRAM_vScanCurrentTrackFile(&rebuilt, s_unit2);
    EXPECT_LE(consumed, static_cast<S32>(cut));
    const std::vector<Pt> got = s_points(&rebuilt);
    ASSERT_LE(got.size(), all.size()) << cut;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin())) << "cut at " << cut;
  }
}

}  // namespace
