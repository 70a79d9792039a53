// Card exchange: the files an export writes (against bytes written by hand), exports that fail
// without losing the card's last copy, and imports merged into the unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "core/store/h_database.h"
#include "nav/manager/t_nav_group.h"
#include "nav/store/t_nav_data.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "support/card_doubles.h"
#include "support/nav_card.h"
#include "support/nav_doubles.h"
#include "support/navgen.h"
#include "support/navgen_exchange.h"

namespace {

using navgen::Bytes;
namespace fs = std::filesystem;

// Builds a waypoint on the stack with a fixed icon, depth, date and y, so only name, x and kind
// tell two of them apart. The hand-written record in ExportWritesTheExchangeFiles repeats these
// values; change one here and that test's bytes must change too. strncpy pads a short name with
// zeros and leaves no terminator when the name fills the field.
WAYPOINT s_wp(const std::string& name, S32 x, U8 kind = NAV_KIND_SAVED) {
  WAYPOINT w = {};
  w.u8Status = kind;
  w.u8Icon = 5;
  w.u16Depth = 250;
  w.u32DateTime = 0x6553F100;
  w.pt = {x, -2000};
  std::strncpy(w.sName, name.c_str(), sizeof w.sName);
  return w;
}

// Stores the waypoint, then links it into a group, since the bank slot alone puts it in no group.
// Group 0 stands for the default group. A temporary waypoint is stored but never linked, and a
// failed add returns NAV_NO_INDEX without touching any group.
U16 s_addWp(const std::string& name, S32 x, U16 group = 0, U8 kind = NAV_KIND_SAVED) {
  WAYPOINT w = s_wp(name, x, kind);
  const U16 slot = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
  if (slot != NAV_NO_INDEX && kind != NAV_KIND_TEMPORARY) {
    // A waypoint's link is its plain slot number; routes and tracks add a base to theirs.
    T_NAV_GROUP_DATA_bAddLink(group == 0 ? T_NAV_GROUP_DATA_nGetDefaultGroup() : group, slot);
  }
  return slot;
}

// Points are copied as given, so a test can pass a slot twice or pass none at all. With no points
// and date 0 the stored route looks like a free route slot, which the export test relies on.
U16 s_addRoute(const std::string& name, const std::vector<U16>& points, U32 date = 9) {
  ROUTE r = {};
  r.nCount = static_cast<U32>(points.size());
  r.u32DateTime = date;
  std::strncpy(r.sName, name.c_str(), sizeof r.sName);
  for (size_t i = 0; i < points.size(); i++) r.anWaypoint[i] = points[i];
  const U16 n = T_NAV_nAddRoute(&r);
  if (n != NAV_NO_INDEX) T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), NAV_LINK_ROUTE_BASE + n);
  return n;
}

// Point i lies at (7i, 3i), so a track's length can be told from its last point: 4 points end at x
// 21. Returns the track's index, which the export also uses as its file name.
U16 s_addTrack(const std::string& name, int points, U32 date = 1234) {
  static TRACK t;
  // The buffer is static and keeps the previous call's points, so it has to be cleared before each
  // track is built.
  std::memset(&t, 0, sizeof t);
  for (int i = 0; i < points; i++) U_NAV_vAddTrackPoint(&t, POINT{i * 7, i * 3}, static_cast<U16>(i * 10), FALSE);
  const U16 n = T_NAV_nAddTrack(&t, date, name.c_str(), FALSE);
  if (n != NAV_NO_INDEX) {
    // A track link joins the base, this unit's id and the index in separate bits. The id has to be
    // there: the group search does not take a link with another unit's id for a track of this
    // unit.
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(),
                              static_cast<U16>(NAV_LINK_TRACK_BASE | T_NAV_GROUP_DATA_u16Getu7UnitID() | n));
  }
  return n;
}

// What the unit holds, apart from slot numbers: waypoints, routes with their points' names,
// tracks with their first points, groups by name.
std::multiset<std::string> s_content(void) {
  // A multiset keeps duplicates, so an item stored twice makes two boards compare unequal instead
  // of vanishing in the set.
  std::multiset<std::string> out;
  const WAYPOINT* bank = T_NAV_TWR_pBank0();
  // Names may fill their field without a terminator, so the length is bounded by the field: 12 for
  // slots, 20 for routes and tracks.
  auto name = [](const char* p, size_t n) { return std::string(p, strnlen(p, n)); };
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) {
    const WAYPOINT& w = bank[i];
    // Temporary waypoints, group bodies and reserved slots are passed over; a board filled by an
    // import may lay those out differently and still hold the same items.
    if (w.u8Status == NAV_KIND_SAVED || w.u8Status == NAV_KIND_MOB) {
      out.insert("W " + name(w.sName, 12) + " " + std::to_string(w.pt.x) + " " + std::to_string(w.u8Icon));
    } else if (w.u8Status == NAV_KIND_GROUP_HEADER) {
      // Only the group's name is taken. Its parent and its links are not, so tests about the shape
      // of the tree have to check that themselves.
      out.insert("G " + name(w.sName, 12));
    }
  }
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    const ROUTE* r = T_NAV_pGetRoute(i);
    // A route slot is free only when both count and date are 0; a dated route without points still
    // counts as content.
    if (r->nCount == 0 && r->u32DateTime == 0) continue;
    std::string line = "R " + name(r->sName, 20);
    for (U32 j = 0; j < r->nCount; j++) {
      // Points are written by name because the slot numbers differ from board to board. A point
      // outside the bank, such as NAV_NO_INDEX, becomes "-" and is never used as an index.
      line += " " + (r->anWaypoint[j] < NAV_WAYPOINT_SLOTS ? name(bank[r->anWaypoint[j]].sName, 12) : "-");
    }
    out.insert(line);
  }
  for (U32 i = 0; i < NAV_MAX_TRACKS; i++) {
    const TRACK_HEADER* h = T_NAV_pGetTrackHeader(i);
    if (h->u16Count == 0) continue;
    // The count and the x of the last point stand for the whole track; differences in the points
    // between them do not show here.
    out.insert("T " + name(h->sName, 20) + " " + std::to_string(h->u16Count) + " " + std::to_string(h->ptLast.x));
  }
  return out;
}

// Lists every entry, folders included, so a leftover blocking folder would show up. The names are
// sorted because a directory iterator gives no fixed order, and a folder that does not exist gives
// an empty list.
std::vector<std::string> s_files(const std::string& dir) {
  std::vector<std::string> names;
  if (!fs::exists(dir)) return names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test starts with a fresh store, installed doubles and a writable card, and reads the
// exchange files under the card's TOLVIN folder. Tests call the export or import directly, then
// look at the notes, the files and the store.
class NavCard : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_DOUBLES_vFreshStore();
    NAV_CARD_vInstallDoubles();
    // These two entries are deleted so that a value left by an earlier test cannot steer this one.
    H_DATABASE_vDeleteEntry(FCID("CBMI"));
    H_DATABASE_vDeleteEntry(FCID("SEND"));
    card = TEST_CardFolder("navcard");
    // The last argument makes the card read-only when true. ASSERT stops the test here, as without
    // a card the later checks would say nothing.
    ASSERT_TRUE(NAV_CARD_bInsert(0, card, false));
    folder = card + "/TOLVIN";
  }
  void TearDown() override {
    NAV_CARD_vRemove(0);
    NAV_CARD_vRemoveDoubles();
  }
  // The unit's store emptied and loaded again: another board.
  void FreshBoard() { NAV_DOUBLES_vFreshStore(); }
  Bytes File(const std::string& name) { return navgen::ReadFile(folder + "/" + name); }
  std::string card, folder;
};

TEST_F(NavCard, ExportWritesTheExchangeFiles) {
  const U16 slot = s_addWp("HOME", 1000);
  // The expected record below carries index 2, so the test depends on the first waypoint of a
  // fresh store landing in that slot.
  ASSERT_EQ(slot, 2);
  T_NAV_DATA_vExportAllTracksWaypointsRoutes();
  ASSERT_EQ(NAV_CARD_Notes(), std::vector<std::string>{"Nav data successfully exported to MMC/SD card."});
  EXPECT_EQ(s_files(folder), (std::vector<std::string>{"DATA.YIT", "DATA.YWR"}));
  // The file for recorded tracks is written even when there are none, as an empty file.
  EXPECT_TRUE(File("DATA.YIT").empty());
  const Bytes ywr = File("DATA.YWR");
  ASSERT_EQ(ywr.size() % 36, 0u);
  // One slot record: an 8-byte header and the 28-byte slot, with the numbers s_wp sets, x 1000 and
  // the name HOME. Numbers are stored high byte first and the name is padded with zeros to 12
  // bytes.
  const Bytes expected = {0x02, 0x03, 0x00, 0x24, 0x00, 0x02, 0x00, 0x00, 0x01, 0x05, 0x00, 0xfa,
                          0x65, 0x53, 0xf1, 0x00, 0x00, 0x00, 0x03, 0xe8, 0xff, 0xff, 0xf8, 0x30,
                          0x48, 0x4f, 0x4d, 0x45, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  bool found = false;
  for (size_t at = 0; at < ywr.size(); at += 36) {
    // The low six bits hold the kind; the bits above are flags, such as 0x80 for not shared, and
    // have to be masked off before comparing.
    const U8 kind = ywr[at + 8] & 0x3F;
    if (ywr[at + 5] == 2) {
      EXPECT_EQ(Bytes(ywr.begin() + static_cast<long>(at), ywr.begin() + static_cast<long>(at) + 36), expected);
      found = true;
    } else {
      EXPECT_TRUE(kind == 16 || kind == 17) << at;  // the rest are the tree's slots
    }
  }
  EXPECT_TRUE(found);
  // Only the return value is checked: after a successful export the entry can be fetched.
  EXPECT_EQ(H_DATABASE_bFetchU32(FCID("CSNE"), nullptr, nullptr, nullptr), TRUE);
}

TEST_F(NavCard, ExportLeavesOutFreeRoutesTemporaryAndReservedSlots) {
  const U16 a = s_addWp("A", 1);
  s_addWp("TEMP", 2, 0, NAV_KIND_TEMPORARY);
  ASSERT_NE(s_addRoute("EMPTY", {}, 0), NAV_NO_INDEX);  // count 0, no date: not exported
  ASSERT_NE(s_addRoute("DATED", {}, 5), NAV_NO_INDEX);  // count 0 with a date: exported
  ASSERT_NE(s_addRoute("ONE", {a}, 6), NAV_NO_INDEX);
  ASSERT_EQ(s_addTrack("TRK", 4), 0);
  // Written straight into the bank, far above the slots the test uses, to have a reserved slot
  // without going through the store.
  T_NAV_TWR_pBank0()[2500].u8Status = NAV_KIND_GROUP_RESERVED;
  static ROVELO r;
  std::memset(&r, 0, sizeof r);
  r.tHeader.nCount = 2;
  r.tHeader.u32DateTime = 77;
  std::strcpy(r.tHeader.sName, "RV");
  r.tHeader.u32Flags = 0x01020304;
  r.tHeader.u32ClosestDTG = 55;
  r.tHeader.u64UID = 9;
  r.aTrackPoints[1] = {5, 6};
  ASSERT_NE(T_NAV_u16RoveloAdd(&r), NAV_NO_INDEX);
  // Set again in the stored slot itself, so the zeros expected at bytes 88 to 99 of DATA.YIT must
  // come from the export and not from the add.
  T_NAV_TWR_pRoveloSlot(0)->tHeader.u32ClosestDTG = 55;
  T_NAV_DATA_vExportAllTracksWaypointsRoutes();
  // The mark was made behind the store's back, so it is taken away the same way once the export
  // has run.
  T_NAV_TWR_pBank0()[2500].u8Status = NAV_KIND_FREE;
  ASSERT_EQ(NAV_CARD_Notes().back(), "Nav data successfully exported to MMC/SD card.");
  EXPECT_EQ(s_files(folder), (std::vector<std::string>{"000.YT", "DATA.YIT", "DATA.YWR"}));
  const Bytes ywr = File("DATA.YWR");
  size_t at = 0;
  std::vector<std::string> routes;
  // Slot records take 36 bytes and route records 136, so the walk has to look at the type before
  // it knows how far to step.
  while (at + 8 <= ywr.size()) {
    if (ywr[at] == 2) {
      const U8 kind = ywr[at + 8] & 0x3F;
      EXPECT_TRUE(kind == 1 || kind == 16 || kind == 17) << int(kind);
      at += 36;
    } else {
      // With an unknown type the length of the step is unknown too, and everything read after it
      // would be misaligned; hence ASSERT.
      ASSERT_EQ(ywr[at], 3);
      // The route's name begins 8 bytes into its record, after the 8-byte header. It is read up to
      // the first zero, which the short names used here leave room for.
      routes.emplace_back(reinterpret_cast<const char*>(&ywr[at + 16]));
      at += 136;
    }
  }
  // Ending exactly at the file's size shows that no partial record follows the last whole one.
  EXPECT_EQ(at, ywr.size());
  EXPECT_EQ(routes, (std::vector<std::string>{"DATED", "ONE"}));
  const Bytes yt = File("000.YT");
  // A track file has one size whatever the point count: 131072 bytes of track after the 8-byte
  // header, here for only 4 points. That is too much for the two size bytes of the header, which
  // are expected to be 0.
  ASSERT_EQ(yt.size(), 131080u);
  EXPECT_EQ(Bytes(yt.begin(), yt.begin() + 12), (Bytes{1, 3, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0}));
  const Bytes yit = File("DATA.YIT");
  ASSERT_EQ(yit.size(), 3080u);
  // Here the size does fit the header: 0x0c08 is 3080, the header's own 8 bytes included.
  EXPECT_EQ(Bytes(yit.begin(), yit.begin() + 12), (Bytes{4, 1, 0x0c, 0x08, 0, 0, 0, 0, 0, 0, 0, 2}));
  EXPECT_EQ(Bytes(yit.begin() + 32, yit.begin() + 36), (Bytes{4, 3, 2, 1}));      // flags as in memory
  EXPECT_EQ(Bytes(yit.begin() + 88, yit.begin() + 100), Bytes(12, 0));           // closest fields 0
  // The second point, (5, 6). Points take 8 bytes each and the first is at 264, so this one starts
  // at 272, high byte first again, unlike the flags.
  EXPECT_EQ(Bytes(yit.begin() + 272, yit.begin() + 280), (Bytes{0, 0, 0, 5, 0, 0, 0, 6}));
}

TEST_F(NavCard, FailedExportsKeepTheCardsLastCopy) {
  s_addWp("OLD", 1);
  ASSERT_EQ(s_addTrack("T", 3), 0);
  T_NAV_DATA_vExportAllTracksWaypointsRoutes();
  ASSERT_EQ(NAV_CARD_Notes().back(), "Nav data successfully exported to MMC/SD card.");
  const std::vector<std::string> names = s_files(folder);
  std::vector<Bytes> before;
  // The bytes are kept as well as the names, because a failed export that rewrote a file in place
  // would leave the list of names unchanged.
  for (const std::string& n : names) before.push_back(File(n));
  s_addWp("NEW", 2);
  // The unit now differs from the card, so an export that got through by mistake would change the
  // files. Index 1 is asserted because the case below blocks that track's temporary file, 001.YT~.
  ASSERT_EQ(s_addTrack("T2", 5), 1);

  // Each case stops the export at a different point. The blocking folder has the name of a
  // temporary file, so that file cannot be created; the full card allows 40000 bytes, less than a
  // single track file of 131080.
  struct Case {
    const char* what;
    std::string blocker;  // a folder in the way of this temporary file
    S64 freeBytes;        // -1: no limit
  } cases[] = {
      {"full card", "", 40000}, {"slot file", "DATA.YWR~", -1}, {"track file", "001.YT~", -1}, {"recorded tracks", "DATA.YIT~", -1}};
  for (const Case& c : cases) {
    if (!c.blocker.empty()) fs::create_directory(folder + "/" + c.blocker);
    HOSTFS_vSetFreeBytes("/mnt/mmc0", c.freeBytes);
    NAV_CARD_Notes().clear();
    T_NAV_DATA_vExportAllTracksWaypointsRoutes();
    // The limit is lifted and the blocker removed before anything is checked, so the listing shows
    // only what the export left behind and the next case starts clean.
    HOSTFS_vSetFreeBytes("/mnt/mmc0", -1);
    if (!c.blocker.empty()) fs::remove(folder + "/" + c.blocker);
    EXPECT_EQ(NAV_CARD_Notes(), std::vector<std::string>{"Export to MMC/SD card failed."}) << c.what;
    EXPECT_EQ(s_files(folder), names) << c.what;  // no "~" file left, nothing deleted
    for (size_t i = 0; i < names.size(); i++) EXPECT_EQ(File(names[i]), before[i]) << c.what << " " << names[i];
  }
  // A read-only card: no folder to write; nothing changes.
  ASSERT_TRUE(NAV_CARD_bInsert(0, card, true));
  NAV_CARD_Notes().clear();
  T_NAV_DATA_vExportAllTracksWaypointsRoutes();
  EXPECT_EQ(NAV_CARD_Notes(), std::vector<std::string>{"Export to MMC/SD card failed."});
  EXPECT_EQ(s_files(folder), names);
  // Writable again: the new set replaces the old, and files of tracks gone are removed.
  ASSERT_TRUE(NAV_CARD_bInsert(0, card, false));
  // Track 0 goes and track 1 stays, so the next export has to add 001.YT and also remove the
  // 000.YT that the first export wrote.
  T_NAV_vDeleteTrack(0, FALSE);
  T_NAV_DATA_vExportAllTracksWaypointsRoutes();
  EXPECT_EQ(s_files(folder), (std::vector<std::string>{"001.YT", "DATA.YIT", "DATA.YWR"}));
}

TEST_F(NavCard, ImportOnAnotherBoardLoadsTheSameItemsAndOwnCardAddsNothing) {
  const U16 a = s_addWp("ALPHA", 100);
  const U16 b = s_addWp("BRAVO", 200);
  ASSERT_NE(s_addRoute("RTE", {a, b}), NAV_NO_INDEX);
  ASSERT_EQ(s_addTrack("TRK", 6), 0);
  // Taken before the export and used for each comparison below; it must stay equal on the same
  // unit and come out equal on the empty one.
  const std::multiset<std::string> unit = s_content();
  T_NAV_DATA_vExportAllTracksWaypointsRoutes();
  const std::vector<std::string> names = s_files(folder);

  // The same unit: nothing new, nothing changed on the card.
  NAV_CARD_Notes().clear();
  T_NAV_DATA_vImportFromMMC(0);
  EXPECT_EQ(NAV_CARD_Notes(), std::vector<std::string>{"No new nav data found."});
  EXPECT_EQ(s_content(), unit);
  EXPECT_EQ(s_files(folder), names);

  FreshBoard();
  NAV_CARD_Notes().clear();
  // Cleared so that the first recorded call is the import's own, which has to be the question to
  // the user.
  g_navExchange.calls.clear();
  T_NAV_DATA_vImportFromMMC(0);
  // The card's top group is matched with the unit's, so no group is counted and the note does not
  // mention any.
  EXPECT_EQ(NAV_CARD_Notes(), std::vector<std::string>{"Loaded 1 tracks, 2 waypoints and 1 routes."});
  EXPECT_EQ(s_content(), unit);
  EXPECT_EQ(g_navExchange.calls.front(), "confirm Upload Nav Data from SD card?");
  EXPECT_NE(std::find(g_navExchange.calls.begin(), g_navExchange.calls.end(), "keysback"), g_navExchange.calls.end());
  // The loading state has to be off again once the import has returned, or the indication would go
  // on.
  EXPECT_FALSE(T_NAV_DATA_vGetMMCLoading());
  // Again: all found equal.
  NAV_CARD_Notes().clear();
  T_NAV_DATA_vImportFromMMC(0);
  EXPECT_EQ(NAV_CARD_Notes(), std::vector<std::string>{"No new nav data found."});
  EXPECT_EQ(s_content(), unit);
}

TEST_F(NavCard, TracksKeepTheirIndexesAcrossGaps) {
  // Each track has a different length, so a mix-up shows: track 3 has 6 points and ends at x 35,
  // track 7 has 10 and ends at x 63.
  for (int i = 0; i < 8; i++) ASSERT_EQ(s_addTrack("T" + std::to_string(i), 3 + i), i);
  for (int i = 0; i < 8; i++) {
    if (i != 3 && i != 7) T_NAV_vDeleteTrack(static_cast<U32>(i), FALSE);
  }
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
  const std::multiset<std::string> unit = s_content();
  T_NAV_DATA_vExportAllTracksWaypointsRoutes();
  // The file name is the track's index in three digits. The remaining tracks are not renumbered to
  // 000 and 001.
  EXPECT_EQ(s_files(folder), (std::vector<std::string>{"003.YT", "007.YT", "DATA.YIT", "DATA.YWR"}));
  FreshBoard();
  T_NAV_DATA_vImportFromMMC(0);
  EXPECT_EQ(NAV_CARD_Notes().back(), "Loaded 2 tracks.");
  // Slot numbers are not part of the compared content, so this shows that the right tracks
  // arrived, not where they were stored.
  EXPECT_EQ(s_content(), unit);
}

TEST_F(NavCard, ATrackGoneFromTheCardBeforeTheMergeAddsNothing) {
  ASSERT_EQ(s_addTrack("GONE", 4), 0);
  s_addWp("STAY", 5);
  T_NAV_DATA_vExportAllTracksWaypointsRoutes();
  FreshBoard();
  // Static because the hook below captures nothing and so can reach the path only through static
  // storage.
  static std::string yt;
  yt = folder + "/000.YT";
  // Removes the file after the card has been listed and before the merge reads it, so the import
  // meets a track it has seen but cannot open.
  g_navExchange.pfnOnListingDone = [] { fs::remove(yt); };
  T_NAV_DATA_vImportFromMMC(0);
  // The missing track is neither counted nor stored, and the waypoint is still loaded: one missing
  // file does not end the merge.
  EXPECT_EQ(NAV_CARD_Notes().back(), "Loaded 0 tracks, 1 waypoints and 0 routes.");
  for (U32 i = 0; i < NAV_MAX_TRACKS; i++) EXPECT_EQ(T_NAV_pGetTrackHeader(i)->u16Count, 0) << i;
}

// A card written by hand: root "Home" at slot 0 with its body at 1, then the given records.
struct HandCard {
  // The contents of DATA.YWR, in the order of the calls. Indexes come from the caller and may
  // leave gaps, and nothing checks that a link has a record behind it, so broken cards can be
  // built as well.
  Bytes ywr;
  std::vector<Bytes> tracks;
  Bytes yit;
  void Slot(U16 index, const Bytes& record) { Append(navgen::ExRecord(2, 3, index, record)); }
  void Route(U16 index, const Bytes& record) { Append(navgen::ExRecord(3, 3, index, record)); }
  void Append(const Bytes& b) { ywr.insert(ywr.end(), b.begin(), b.end()); }
  // The header's 0xC001 names slot 1 as its first body: a group link is 0xC000 plus the slot. The
  // parent 0xFFFF marks the top group and next 0xFFFF ends the body chain. One body takes at most
  // twelve links.
  void Root(const std::string& name, const std::vector<U16>& links, U16 next = 0xFFFF) {
    Slot(0, navgen::ExGroupHeader(16, 1, 0, 0xFFFF, 0xC001, name));
    Slot(1, navgen::ExGroupBody(17, next, links));
  }
};

// Icon 3, date 42 and y 7 are the same for all, so two of these with equal name, x and status are
// the same waypoint to the merge. Status 0x81 gives a not-shared one.
Bytes s_exWp(const std::string& name, S32 x, U8 status = 1) { return navgen::ExWaypoint(status, 3, 0, 42, x, 7, name); }

TEST_F(NavCard, MergeLinksHeldWaypointsAndSharesRoutePoints) {
  // The unit already holds "HELD" in a group of its own.
  const U16 other = T_NAV_GROUP_DATA_nGetDefaultGroup();
  // Filled with the same values as s_exWp("HELD", 10), so the merge has to recognise the card's
  // copy as this one.
  WAYPOINT held = {};
  held.u8Status = 1;
  held.u8Icon = 3;
  held.u32DateTime = 42;
  held.pt = {10, 7};
  std::strcpy(held.sName, "HELD");
  const U16 heldSlot = T_NAV_u16WaypointAdd(&held, FALSE, FALSE);
  T_NAV_GROUP_DATA_bAddLink(other, heldSlot);
  HandCard c;
  // 0xC005 links the group at slot 5, and 0x8800 to 0x8805 link routes 0 to 5.
  c.Root("Home", {0xC005, 0x8800, 0x8801, 0x8802, 0x8803, 0x8804, 0x8805});
  c.Slot(5, navgen::ExGroupHeader(16, 1, 3, 0xC000, 0xC006, "SUB"));
  c.Slot(6, navgen::ExGroupBody(17, 0xFFFF, {10}));
  c.Slot(10, s_exWp("HELD", 10));
  // SHARED and THIRD are in no group's links; they reach the unit only as points of the routes.
  // SHARED is used by several routes and must still be stored once.
  c.Slot(11, s_exWp("SHARED", 11));
  c.Slot(12, s_exWp("THIRD", 12));
  c.Route(0, navgen::ExRoute(2, false, false, 5, "R1", {11, 12}));
  c.Route(1, navgen::ExRoute(1, false, false, 6, "R2", {11}));
  // Slot 99 does not exist on the card. The date decides what follows: with date 0 the route is
  // dropped, with a date it is kept and the missing point becomes NAV_NO_INDEX.
  c.Route(2, navgen::ExRoute(3, false, false, 0, "UNDATED", {11, 99, 12}));   // dropped
  c.Route(3, navgen::ExRoute(3, false, false, 8, "DATED", {11, 99, 12}));     // kept, 0xFFFF, THIRD
  // A route record has room for 50 points: 128 bytes, less the 28 before the points, at 2 bytes
  // each. A count of 51 cannot be right, so the route is left out.
  c.Route(4, navgen::ExRoute(51, false, false, 8, "LONG", {11}));             // not merged
  // After a missing point, one past the bank whose low twelve bits name a saved slot (11):
  // every point is mapped, the bad one kept empty.
  c.Route(5, navgen::ExRoute(4, false, false, 9, "HIGHBITS", {11, 99, 0x100B, 12}));
  navgen::WriteCard(card, c.ywr, {}, {});
  T_NAV_DATA_vImportFromMMC(0);
  // SHARED and THIRD are new; HELD is linked, not copied; the group SUB is made.
  EXPECT_EQ(NAV_CARD_Notes().back(), "Loaded 0 tracks, 2 waypoints 4 routes and 1 groups.");
  int helds = 0, shareds = 0;
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) {
    const WAYPOINT& w = T_NAV_TWR_pBank0()[i];
    if (w.u8Status != 1) continue;
    helds += std::string(w.sName) == "HELD" ? 1 : 0;
    shareds += std::string(w.sName) == "SHARED" ? 1 : 0;
  }
  EXPECT_EQ(helds, 1);
  EXPECT_EQ(shareds, 1);
  std::set<std::string> routes;
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    const ROUTE* r = T_NAV_pGetRoute(i);
    if (r->nCount == 0 && r->u32DateTime == 0) continue;
    routes.insert(r->sName);
    if (std::string(r->sName) == "DATED") {
      // The count stays 3 although one point is missing, so the later points keep their places.
      EXPECT_EQ(r->nCount, 3u);
      EXPECT_EQ(std::string(T_NAV_TWR_pBank0()[r->anWaypoint[0]].sName), "SHARED");
      EXPECT_EQ(r->anWaypoint[1], NAV_NO_INDEX);
      EXPECT_EQ(std::string(T_NAV_TWR_pBank0()[r->anWaypoint[2]].sName), "THIRD");
    }
    if (std::string(r->sName) == "HIGHBITS") {
      EXPECT_EQ(r->nCount, 4u);
      EXPECT_EQ(std::string(T_NAV_TWR_pBank0()[r->anWaypoint[0]].sName), "SHARED");
      EXPECT_EQ(r->anWaypoint[1], NAV_NO_INDEX);
      EXPECT_EQ(r->anWaypoint[2], NAV_NO_INDEX);
      EXPECT_EQ(std::string(T_NAV_TWR_pBank0()[r->anWaypoint[3]].sName), "THIRD");
    }
  }
  EXPECT_EQ(routes, (std::set<std::string>{"R1", "R2", "DATED", "HIGHBITS"}));
}

// A card's route equal to one the unit holds but for its not-shared bit is the same route: in the
// group it merges into, or elsewhere in the unit, it is linked, never stored a second time.
TEST_F(NavCard, ARouteDifferingOnlyInItsNotSharedBitIsLinkedNotCopied) {
  for (const bool elsewhere : {false, true}) {
    for (const bool cardNotShared : {false, true}) {
      SCOPED_TRACE(std::string(elsewhere ? "unit's route in a subgroup" : "unit's route in the root") +
                   (cardNotShared ? ", card's not shared" : ", unit's not shared"));
      // SetUp runs once for the whole test, so each of the four combinations needs its own empty
      // store and cleared notes.
      FreshBoard();
      NAV_CARD_Notes().clear();
      const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
      U16 holder = root;
      if (elsewhere) {
        GROUP_HEADER h = {};
        h.u8Status = NAV_KIND_GROUP_HEADER;
        h.u8Icon = 2;
        h.bWpNotShared = cardNotShared ? 0 : 1;  // the half of the unit's route
        h.u16ParentIndex = root;
        h.u16FirstBodyIndex = NAV_NO_INDEX;
        std::strncpy(h.sName, "KEEP", sizeof h.sName);
        holder = T_NAV_GROUP_DATA_nNewGroup(&h);
        ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, holder));
      }
      WAYPOINT a = {}, b = {};
      // The same values as s_exWp gives A and B, so the two routes have equal points and only the
      // route's own bit is left to differ.
      a.u8Status = b.u8Status = 1;
      a.u8Icon = b.u8Icon = 3;
      a.u32DateTime = b.u32DateTime = 42;
      a.pt = {10, 7};
      b.pt = {11, 7};
      std::strcpy(a.sName, "A");
      std::strcpy(b.sName, "B");
      const U16 sa = T_NAV_u16WaypointAdd(&a, FALSE, FALSE), sb = T_NAV_u16WaypointAdd(&b, FALSE, FALSE);
      ROUTE r = {};
      r.nCount = 2;
      r.u32DateTime = 77;
      // The opposite of the bit the card's route gets below; name, date and points are the same.
      r.bRtNotShared = cardNotShared ? 0 : 1;
      std::strcpy(r.sName, "LOOP");
      r.anWaypoint[0] = sa;
      r.anWaypoint[1] = sb;
      const U16 n = T_NAV_nAddRoute(&r);
      ASSERT_NE(n, NAV_NO_INDEX);
      ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(holder, static_cast<U16>(NAV_LINK_ROUTE_BASE + n)));
      HandCard c;
      c.Root("Home", {0x8800});
      c.Slot(10, s_exWp("A", 10));
      c.Slot(11, s_exWp("B", 11));
      c.Route(0, navgen::ExRoute(2, false, cardNotShared, 77, "LOOP", {10, 11}));
      navgen::WriteCard(card, c.ywr, {}, {});
      T_NAV_DATA_vImportFromMMC(0);
      // Linking a route the unit already holds does not count as loading, even when a new link is
      // made.
      EXPECT_EQ(NAV_CARD_Notes().back(), "No new nav data found.");
      int routes = 0;
      for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
        const ROUTE* q = T_NAV_pGetRoute(i);
        routes += q->nCount != 0 || q->u32DateTime != 0 ? 1 : 0;
      }
      EXPECT_EQ(routes, 1);
      // Found elsewhere, the unit's own route is linked into the group the card's route was in.
      EXPECT_NE(T_NAV_u16FindInGroup(FIND_ROUTE_IN_GROUP, T_NAV_pGetRoute(n), root), NAV_NO_INDEX);
    }
  }
}

// The points of a merged route are placed one by one as the store places them while a route is
// filled: a point equal to the one before it is kept once, and a route holds waypoints of its own
// half (a shared card waypoint in a not-shared route is taken as a not-shared copy).
TEST_F(NavCard, MergedRoutePointsArePlacedAsTheStorePlacesThem) {
  HandCard c;
  c.Root("Home", {0x8800, 0x8801});
  // Slots 10 and 11 are equal waypoints, so TWICE, written as 10, 11, 12, is stored as A, B.
  c.Slot(10, s_exWp("A", 10));
  c.Slot(11, s_exWp("A", 10));  // a second slot of the same waypoint
  c.Slot(12, s_exWp("B", 12));
  c.Route(0, navgen::ExRoute(3, false, false, 5, "TWICE", {10, 11, 12}));
  // The route is not shared while its waypoints are, so the merge has to give it not-shared
  // points.
  c.Route(1, navgen::ExRoute(2, false, true, 6, "LOCKED", {10, 12}));
  navgen::WriteCard(card, c.ywr, {}, {});
  T_NAV_DATA_vImportFromMMC(0);
  std::map<std::string, std::vector<std::string>> routes;
  std::map<std::string, bool> lockedPoints;
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    const ROUTE* r = T_NAV_pGetRoute(i);
    if (r->nCount == 0 && r->u32DateTime == 0) continue;
    for (U32 j = 0; j < r->nCount; j++) {
      // Checked before the bank is indexed: a point left as NAV_NO_INDEX would read past its end.
      ASSERT_LT(r->anWaypoint[j], NAV_WAYPOINT_SLOTS) << r->sName << " " << j;
      const WAYPOINT& w = T_NAV_TWR_pBank0()[r->anWaypoint[j]];
      routes[r->sName].push_back(w.sName);
      if (std::string(r->sName) == "LOCKED") lockedPoints[w.sName] = w.bWpNotShared != 0;
    }
  }
  // A route that was not stored gives an empty list here, so the check fails cleanly.
  EXPECT_EQ(routes["TWICE"], (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(routes["LOCKED"], (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(lockedPoints, (std::map<std::string, bool>{{"A", true}, {"B", true}}));
  // The same card again finds the route as it was stored, one point shorter: not stored twice.
  T_NAV_DATA_vImportFromMMC(0);
  int twice = 0;
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    const ROUTE* r = T_NAV_pGetRoute(i);
    twice += (r->nCount != 0 || r->u32DateTime != 0) && std::string(r->sName) == "TWICE" ? 1 : 0;
  }
  EXPECT_EQ(twice, 1);
}

TEST_F(NavCard, ResultNotesCountWhatWasLoaded) {
  struct Case {
    int tracks, waypoints;
    const char* note;
  } cases[] = {{3, 12, "Loaded 3 tracks, 12 waypoints and 0 routes."}, {2, 0, "Loaded 2 tracks."}};
  for (const Case& k : cases) {
    FreshBoard();
    // The first case writes three track files and the second only two; without this the third
    // would still lie on the card.
    fs::remove_all(folder);
    HandCard c;
    std::vector<U16> links;
    for (int i = 0; i < k.waypoints; i++) links.push_back(static_cast<U16>(20 + i));
    std::vector<Bytes> tracks;
    for (int i = 0; i < k.tracks; i++) {
      // Track links with unit id 0, so only the index is left in the low bits.
      links.push_back(static_cast<U16>(0x8000 + i));
      tracks.push_back(navgen::ExRecord(1, 3, static_cast<U16>(i),
                                        navgen::ExTrack(3, 100 + i, 0, 0, "HT" + std::to_string(i), {{1, 1, 0}, {2, 2, 0}})));
    }
    // Twelve links a body: chain the bodies 1, 2, 3.
    c.Slot(0, navgen::ExGroupHeader(16, 1, 0, 0xFFFF, 0xC001, "Home"));
    // The first case has 15 links: body 0 at slot 1 takes 12 and names 0xC002 as next, body 1 at
    // slot 2 takes the last 3 and ends the chain. The check for b == 0 writes one body even for an
    // empty list.
    for (size_t b = 0; b * 12 < links.size() || b == 0; b++) {
      std::vector<U16> part(links.begin() + static_cast<long>(std::min(links.size(), b * 12)),
                            links.begin() + static_cast<long>(std::min(links.size(), b * 12 + 12)));
      const bool last = (b + 1) * 12 >= links.size();
      c.Slot(static_cast<U16>(1 + b), navgen::ExGroupBody(17, last ? 0xFFFF : static_cast<U16>(0xC002 + b), part));
    }
    for (int i = 0; i < k.waypoints; i++) c.Slot(static_cast<U16>(20 + i), s_exWp("N" + std::to_string(i), 1000 + i));
    navgen::WriteCard(card, c.ywr, tracks, {});
    NAV_CARD_Notes().clear();
    T_NAV_DATA_vImportFromMMC(0);
    EXPECT_EQ(NAV_CARD_Notes(), std::vector<std::string>{k.note});
  }
}

TEST_F(NavCard, AFullBankEndsTheMergeWithTheMemoryNote) {
  // Every free slot of the unit's bank taken (in memory: no flash files needed).
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) {
    WAYPOINT& w = T_NAV_TWR_pBank0()[i];
    // The x values start at 100000, so no filler equals X1 or X2; otherwise the merge could link a
    // held waypoint and need no free slot.
    if (w.u8Status == NAV_KIND_FREE) w = s_wp("F" + std::to_string(i), 100000 + static_cast<S32>(i));
  }
  // The slots were filled directly, so the highest used index and the statistics are brought up to
  // date by hand before the import runs.
  T_NAV_TWR_vSetMaxUsedWaypointIndex(0, NAV_WAYPOINT_SLOTS);
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  HandCard c;
  c.Root("Home", {20, 21});
  c.Slot(20, s_exWp("X1", 1));
  c.Slot(21, s_exWp("X2", 2));
  navgen::WriteCard(card, c.ywr, {}, {});
  T_NAV_DATA_vImportFromMMC(0);
  // The leading space belongs to the text.
  EXPECT_EQ(NAV_CARD_Notes().back(), " Not enough memory to load all nav data.");
}

TEST_F(NavCard, RecordedTracksGetAnIdAndForeignRootsMergeIntoTheRoot) {
  HandCard c;
  // Another language's top group: no imported root, items go straight into the unit's root.
  c.Slot(0, navgen::ExGroupHeader(16, 1, 0, 0xFFFF, 0xC001, "Heim"));
  // The first link is the waypoint at slot 20, the second the recorded track with index 0.
  c.Slot(1, navgen::ExGroupBody(17, 0xFFFF, {20, 0x4C00}));
  c.Slot(20, s_exWp("LOOSE", 1));
  Bytes yit = navgen::ExRecord(4, 1, 0, navgen::ExRovelo(2, 500, "RVX", 0, {{1, 2}, {3, 4}}));
  navgen::WriteCard(card, c.ywr, {}, yit);
  T_NAV_DATA_vImportFromMMC(0);
  EXPECT_EQ(NAV_CARD_Notes().back(), "Loaded 0 tracks, 1 waypoints, 0 routes and 1 rovelos.");
  const ROVELO* r = T_NAV_TWR_pRoveloSlot(0);
  ASSERT_EQ(r->tHeader.nCount, 2u);
  // The stored track must have an id other than 0 after the merge.
  EXPECT_NE(r->tHeader.u64UID, 0u);
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) {
    const WAYPOINT& w = T_NAV_TWR_pBank0()[i];
    if (w.u8Status == NAV_KIND_GROUP_HEADER) {
      EXPECT_NE(std::string(w.sName, 4), "Heim");
    }
  }
  U16 loose = NAV_NO_INDEX;
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) {
    if (T_NAV_TWR_pBank0()[i].u8Status == 1 && std::string(T_NAV_TWR_pBank0()[i].sName) == "LOOSE") loose = static_cast<U16>(i);
  }
  // Guards the next line, which uses the slot as an index into the bank.
  ASSERT_NE(loose, NAV_NO_INDEX);
  // The search looks only at the links of the given group and not into subgroups, so a hit means
  // the waypoint was linked into the root itself.
  EXPECT_NE(T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &T_NAV_TWR_pBank0()[loose], T_NAV_GROUP_DATA_nGetRootGroup()),
            NAV_NO_INDEX);
}

TEST_F(NavCard, TheRootsNotSharedChainIsMerged) {
  // The shared chain ends in 0xCFFF: slot 2999 of the card holds the not-shared body.
  HandCard c;
  // 0xCFFF is no ordinary group link: its low twelve bits give 4095, past the bank. It stands for
  // the not-shared body at slot 2999.
  c.Root("Home", {20}, 0xCFFF);
  c.Slot(20, s_exWp("SHARED", 1));
  // 0x81 is kind 1 with the not-shared bit 0x80, and 0x91 below is kind 17 with the same bit.
  c.Slot(21, s_exWp("LOCKED", 2, 0x81));
  c.Slot(2999, navgen::ExGroupBody(0x91, 0xFFFF, {21}));
  navgen::WriteCard(card, c.ywr, {}, {});
  T_NAV_DATA_vImportFromMMC(0);
  EXPECT_EQ(NAV_CARD_Notes().back(), "Loaded 0 tracks, 2 waypoints and 0 routes.");
  std::set<std::string> names;
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) {
    const WAYPOINT& w = T_NAV_TWR_pBank0()[i];
    // In memory the not-shared bit is a field of its own, so LOCKED also has status 1 here; the
    // star keeps the two halves apart.
    if (w.u8Status == 1) names.insert(std::string(w.sName) + (w.bWpNotShared ? "*" : ""));
  }
  EXPECT_EQ(names, (std::set<std::string>{"SHARED", "LOCKED*"}));
}

TEST_F(NavCard, UnreadableRecordsEndTheirFileAndKeepWhatWasRead) {
  HandCard c;
  c.Root("Home", {20, 21});
  c.Slot(20, s_exWp("GOOD", 1));
  // A slot record is 36 bytes long and this header says 35. Reading stops here, so AFTER is not
  // reached although its own record is well formed; GOOD, read earlier, is kept.
  c.Append(navgen::ExHeader(2, 3, 35, 21));  // a size that does not fit a slot
  c.Append(s_exWp("BAD", 2));
  c.Slot(22, s_exWp("AFTER", 3));
  navgen::WriteCard(card, c.ywr, {}, {});
  // Folders named like exchange files are passed over; "~" files are not exchange files.
  fs::create_directory(folder + "/009.YT");
  // It uses GOOD's slot 20, so if this file were read as well, the wrong waypoint would come in or
  // the count would change.
  navgen::WriteFile(folder + "/DATA.YWR~", navgen::ExRecord(2, 3, 20, s_exWp("TEMP", 4)));
  const Bytes before = File("DATA.YWR");
  T_NAV_DATA_vImportFromMMC(0);
  EXPECT_EQ(NAV_CARD_Notes().back(), "Loaded 0 tracks, 1 waypoints and 0 routes.");
  // An import that meets a bad record must leave the card's file as it was.
  EXPECT_EQ(File("DATA.YWR"), before);
}

TEST_F(NavCard, SelectionExportCopiesItemsUnderANewHome) {
  const U16 a = s_addWp("A", 1), b = s_addWp("B", 2), t = s_addWp("TMP", 3, 0, NAV_KIND_TEMPORARY);
  const U16 r = s_addRoute("R", {a, b, t});
  ASSERT_EQ(s_addTrack("MINE", 4), 0);
  // The last entry is a track link with index 0 like MINE but another unit's id: adding 0x40 moves
  // to the next id, and the mask keeps the sum within the id bits. The first entry is only a place
  // holder until the route's link is put in below.
  std::vector<U16> selection = {r, a, b, t, static_cast<U16>(NAV_LINK_TRACK_BASE | T_NAV_GROUP_DATA_u16Getu7UnitID()),
                                static_cast<U16>(0x8000 | ((T_NAV_GROUP_DATA_u16Getu7UnitID() + 0x40) & 0x17C0) | 0)};
  selection[0] = static_cast<U16>(NAV_LINK_ROUTE_BASE + r);
  NAV_CARD_vSelect(selection);
  // The data manager waits in its multi-selection while the export runs.
  g_NavGroup.GroupMgrMode = MODE_MULTI_SELECT;
  g_NavGroup.InputState = STATE_SLEEP;
  T_NAV_DATA_vExportSelectedTracksWaypointsRoutes();
  ASSERT_EQ(NAV_CARD_Notes().back(), "Nav data successfully exported to MMC/SD card.");
  EXPECT_EQ(s_files(folder), (std::vector<std::string>{"000.YT", "DATA.YIT", "DATA.YWR"}));
  const Bytes ywr = File("DATA.YWR");
  std::vector<std::string> waypoints;
  int headers = 0, bodies = 0;
  // Slots are written before routes, so the walk can end at the first record of another type.
  for (size_t at = 0; at + 36 <= ywr.size() && ywr[at] == 2; at += 36) {
    const U8 kind = ywr[at + 8] & 0x3F;
    if (kind == 1) waypoints.emplace_back(reinterpret_cast<const char*>(&ywr[at + 24]), 0, 12);
    headers += kind == 16 ? 1 : 0;
    bodies += kind == 17 ? 1 : 0;
    EXPECT_NE(kind, 2);
  }
  for (std::string& w : waypoints) w = w.c_str();
  std::sort(waypoints.begin(), waypoints.end());
  EXPECT_EQ(waypoints, (std::vector<std::string>{"A", "B", "TMP"}));  // three, the temporary one saved
  EXPECT_EQ(headers, 1);
  // At least the shared body and the not-shared one at slot 2999.
  EXPECT_GE(bodies, 2);
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE) << "the manager back to browsing";
  EXPECT_EQ(g_NavGroup.InputState, STATE_ITEM_LIST);

  // An empty selection writes "Home" and its two bodies.
  NAV_CARD_vSelect({});
  T_NAV_DATA_vExportSelectedTracksWaypointsRoutes();
  const Bytes empty = File("DATA.YWR");
  // One header and two bodies of 36 bytes each. The contents start 8 bytes into each record, at 8,
  // 44 and 80, which gives the ranges compared below.
  ASSERT_EQ(empty.size(), 3 * 36u);
  EXPECT_EQ(Bytes(empty.begin() + 8, empty.begin() + 36),
            navgen::ExGroupHeader(16, 1, 0, 0xFFFF, 0xFFFF, "Home"));
  // Even with no links the shared body leads on to the not-shared one through 0xCFFF, whose record
  // has index 0x0bb7, that is 2999.
  EXPECT_EQ(Bytes(empty.begin() + 44, empty.begin() + 72), navgen::ExGroupBody(17, 0xCFFF, {}));
  EXPECT_EQ(Bytes(empty.begin() + 72, empty.begin() + 76), (Bytes{2, 3, 0, 36}));
  EXPECT_EQ(Bytes(empty.begin() + 76, empty.begin() + 78), (Bytes{0x0b, 0xb7}));
  EXPECT_EQ(Bytes(empty.begin() + 80, empty.begin() + 108), navgen::ExGroupBody(0x91, 0xFFFF, {}));
}

// The records of a DATA.YWR: slots by index (28 bytes each) and routes by index (128 bytes each).
struct YwrRecords {
  std::map<U16, Bytes> slots, routes;
};
// Walks the records by the size in their own headers, which counts the 8 header bytes. The stored
// bytes leave the header out, so offsets into them are 8 less than in the file. A second record
// with the same type and index replaces the first.
YwrRecords s_records(const Bytes& ywr) {
  YwrRecords out;
  for (size_t at = 0; at + 8 <= ywr.size();) {
    const U16 size = static_cast<U16>(ywr[at + 2] << 8 | ywr[at + 3]);
    const U16 index = static_cast<U16>(ywr[at + 4] << 8 | ywr[at + 5]);
    // A size under 8 could leave the walk standing still, and one past the end would copy bytes
    // outside the file.
    if (size < 8 || at + size > ywr.size()) break;
    const Bytes record(ywr.begin() + static_cast<long>(at) + 8, ywr.begin() + static_cast<long>(at) + size);
    (ywr[at] == 2 ? out.slots : out.routes)[index] = record;
    at += size;
  }
  return out;
}
U16 s_be16(const Bytes& b, size_t at) { return static_cast<U16>(b[at] << 8 | b[at + 1]); }
// The name fills the last 12 of a slot's 28 bytes, from 16 on, and may lack a terminator.
std::string s_slotName(const Bytes& slot) {
  return std::string(reinterpret_cast<const char*>(&slot[16]), strnlen(reinterpret_cast<const char*>(&slot[16]), 12));
}

// The selection export links each selected item once into the new "Home" (the body chain of a root:
// its shared body leads on to slot 2999), and a route that passes a waypoint again later keeps
// every point.
TEST_F(NavCard, SelectionExportLinksEachItemOnceAndKeepsEveryPointOfARoute) {
  const U16 a = s_addWp("A", 1), b = s_addWp("B", 2);
  const U16 r = s_addRoute("ROUND", {a, b, a});
  ASSERT_NE(r, NAV_NO_INDEX);
  // A is selected twice and B not at all; B has to go out only because the route passes it.
  NAV_CARD_vSelect({a, a, static_cast<U16>(NAV_LINK_ROUTE_BASE + r)});
  T_NAV_DATA_vExportSelectedTracksWaypointsRoutes();
  ASSERT_EQ(NAV_CARD_Notes().back(), "Nav data successfully exported to MMC/SD card.");
  const YwrRecords y = s_records(File("DATA.YWR"));
  U16 home = NAV_NO_INDEX;
  for (const auto& [index, slot] : y.slots)
    if ((slot[0] & 0x3F) == 16 && s_be16(slot, 8) == 0xFFFF && s_slotName(slot) == "Home") home = index;
  ASSERT_NE(home, NAV_NO_INDEX);
  std::vector<U16> items;
  std::set<U16> met;
  U16 body = s_be16(y.slots.at(home), 12);
  // Remembers the bodies already visited, so a chain that leads back to itself ends the loop and
  // does not hang the test.
  while (body != 0xFFFF && met.insert(body).second) {
    const U16 slot = body == 0xCFFF ? 2999 : static_cast<U16>(body & 0x0FFF);
    ASSERT_TRUE(y.slots.count(slot)) << body;
    // A body holds its next link at byte 2 and twelve item links from byte 4 on; 4 + 24 fills the
    // 28 bytes. Unused places are 0xFFFF.
    const Bytes& b17 = y.slots.at(slot);
    ASSERT_EQ(b17[0] & 0x3F, 17);
    for (size_t i = 0; i < 12; i++)
      if (s_be16(b17, 4 + 2 * i) != 0xFFFF) items.push_back(s_be16(b17, 4 + 2 * i));
    body = s_be16(b17, 2);
  }
  ASSERT_EQ(items.size(), 2u) << "A once and the route";
  // Waypoint links are plain slots below 0x4000, which tells the two items apart whatever their
  // order.
  const U16 wp = items[0] < 0x4000 ? items[0] : items[1];
  const U16 route = items[0] < 0x4000 ? items[1] : items[0];
  EXPECT_EQ(s_slotName(y.slots.at(wp)), "A");
  // The upper five bits mark a route and the lower eleven are its index: 0x8803 would be route 3.
  ASSERT_EQ(route & 0xF800, 0x8800);
  ASSERT_TRUE(y.routes.count(route & 0x7FF));
  const Bytes& rr = y.routes.at(route & 0x7FF);
  EXPECT_EQ(rr[3], 3u);  // count
  std::vector<std::string> points;
  for (size_t i = 0; i < 3; i++) points.push_back(s_slotName(y.slots.at(s_be16(rr, 28 + 2 * i))));
  EXPECT_EQ(points, (std::vector<std::string>{"A", "B", "A"}));
  EXPECT_EQ(s_be16(rr, 28), wp);  // the route's points are the waypoints Home holds: one copy each
  int waypoints = 0;
  for (const auto& [index, slot] : y.slots) waypoints += (slot[0] & 0x3F) == 1 ? 1 : 0;
  // A and B once each: the route's second visit to A refers to the same slot, and B is there
  // without a link in Home.
  EXPECT_EQ(waypoints, 2);
}

TEST_F(NavCard, SelectedGroupsGoOutWithTheirSubgroupsUnderTheirNewParents) {
  // Home > OUTER > INNER, a waypoint in each group.
  auto group = [](const char* name, U16 parent) {
    GROUP_HEADER h = {};
    h.u8Status = NAV_KIND_GROUP_HEADER;
    h.u8Icon = 2;
    h.u16ParentIndex = parent;
    h.u16FirstBodyIndex = NAV_NO_INDEX;
    std::strncpy(h.sName, name, sizeof h.sName);
    // The new group comes back as a link, not a bare slot, so it can serve as the next group's
    // parent and as an entry in the parent's links. Creating it does not link it, hence the
    // separate call.
    const U16 link = T_NAV_GROUP_DATA_nNewGroup(&h);
    T_NAV_GROUP_DATA_bAddLink(parent, link);
    return link;
  };
  const U16 outer = group("OUTER", T_NAV_GROUP_DATA_nGetRootGroup());
  const U16 inner = group("INNER", outer);
  s_addWp("IN_OUTER", 1, outer);
  s_addWp("IN_INNER", 2, inner);
  // Only OUTER is selected; INNER and both waypoints have to follow by themselves.
  NAV_CARD_vSelect({outer});
  T_NAV_DATA_vExportSelectedTracksWaypointsRoutes();
  ASSERT_EQ(NAV_CARD_Notes().back(), "Nav data successfully exported to MMC/SD card.");
  // Read back: each header's parent is the slot of its new parent's header.
  const Bytes ywr = File("DATA.YWR");
  std::map<std::string, std::pair<U16, U16>> headers;  // name -> (slot, parent)
  std::vector<std::string> waypoints;
  for (size_t at = 0; at + 36 <= ywr.size() && ywr[at] == 2; at += 36) {
    const U16 slot = static_cast<U16>(ywr[at + 4] << 8 | ywr[at + 5]);
    const std::string name(reinterpret_cast<const char*>(&ywr[at + 24]), strnlen(reinterpret_cast<const char*>(&ywr[at + 24]), 12));
    // The parent link is 8 bytes into the slot, so 16 into the record.
    if ((ywr[at + 8] & 0x3F) == 16) headers[name] = {slot, static_cast<U16>(ywr[at + 16] << 8 | ywr[at + 17])};
    if ((ywr[at + 8] & 0x3F) == 1) waypoints.push_back(name);
  }
  ASSERT_EQ(headers.size(), 3u);
  EXPECT_EQ(headers["Home"].second, 0xFFFF);
  // The parent must be the slot in the written file. A link copied from the unit's own tree would
  // name another slot after the groups have been placed anew.
  EXPECT_EQ(headers["OUTER"].second, 0xC000 + headers["Home"].first);
  EXPECT_EQ(headers["INNER"].second, 0xC000 + headers["OUTER"].first);
  std::sort(waypoints.begin(), waypoints.end());
  EXPECT_EQ(waypoints, (std::vector<std::string>{"IN_INNER", "IN_OUTER"}));
  // And the card reads back on another board as the same tree.
  FreshBoard();
  T_NAV_DATA_vImportFromMMC(0);
  EXPECT_EQ(NAV_CARD_Notes().back(), "Loaded 0 tracks, 2 waypoints 0 routes and 2 groups.");
}

TEST_F(NavCard, DeeplyNestedCardGroupsAreCutAtTheNestingLimit) {
  // 300 groups, each holding the next: header at 2 + 2k, body at 3 + 2k.
  HandCard c;
  c.Root("Home", {0xC002});
  for (U16 k = 0; k < 300; k++) {
    const U16 head = static_cast<U16>(2 + 2 * k);
    // The parent is the root for the first group and otherwise the header two slots back. Group
    // 299 has its header at 600 and its body at 601, well inside the bank.
    c.Slot(head, navgen::ExGroupHeader(16, 1, 1, k == 0 ? 0xC000 : static_cast<U16>(0xC000 + head - 2),
                                       static_cast<U16>(0xC000 + head + 1), "N" + std::to_string(k)));
    c.Slot(static_cast<U16>(head + 1), navgen::ExGroupBody(17, 0xFFFF, k + 1 < 300 ? std::vector<U16>{static_cast<U16>(0xC000 + head + 2)}
                                                                                : std::vector<U16>{}));
  }
  navgen::WriteCard(card, c.ywr, {}, {});
  T_NAV_DATA_vImportFromMMC(0);
  int groups = 0;
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) {
    const WAYPOINT& w = T_NAV_TWR_pBank0()[i];
    groups += w.u8Status == NAV_KIND_GROUP_HEADER && w.sName[0] == 'N' ? 1 : 0;
  }
  // Of the 300 groups the outer 257 are made, N0 to N256; the 43 nested deeper are left out and
  // the import still ends normally.
  EXPECT_EQ(groups, 257);
  EXPECT_EQ(NAV_CARD_Notes().back(), "Loaded 0 tracks, 0 waypoints 0 routes and 257 groups.");
}

TEST_F(NavCard, LoadingIndicationStepsOnlyWhileAnImportRuns) {
  EXPECT_EQ(T_NAV_DATA_vDisplayMMCLoading(), 0u);
  // During an import (seen from the listing's end) it steps 1, 2, 3, 1.
  static std::vector<U32> steps;
  steps.clear();
  s_addWp("W", 1);
  T_NAV_DATA_vExportAllTracksWaypointsRoutes();
  g_navExchange.pfnOnListingDone = [] {
    for (int i = 0; i < 4; i++) steps.push_back(T_NAV_DATA_vDisplayMMCLoading());
  };
  g_navExchange.calls.clear();
  T_NAV_DATA_vImportFromMMC(0);
  // The steps go round from 1 to 3. The first one seen here is 2, so the indication had already
  // made a step before the listing ended.
  EXPECT_EQ(steps, (std::vector<U32>{2, 3, 1, 2}));
  EXPECT_FALSE(T_NAV_DATA_vGetMMCLoading());
  T_NAV_DATA_vStopDisplayMMCLoading();
  EXPECT_EQ(g_navExchange.calls.back(), "keysback");
  EXPECT_EQ(T_NAV_DATA_vDisplayMMCLoading(), 0u);
}

// The import finds a card's track in the group it merges into through the group search: an
// equal saved track of this unit there is linked, not copied; a track equal but for its name, one
// whose last point differs, and one the group names only with another unit's id are copied.
TEST_F(NavCard, TheImportLinksAnEqualTrackOfThisUnitAndCopiesEveryOther) {
  // Triples are steps from the start point, not positions. SAME starts at y 20 and ends at 20 + 1
  // + 2 = 23; the start and two steps make the 3 points given as its count.
  const std::vector<navgen::Triple> path = {{1, 1, 0}, {2, 2, 0}};
  const Bytes same = navgen::ExTrack(3, 100, 10, 20, "SAME", path);
  const Bytes foreign = navgen::ExTrack(3, 300, 40, 50, "FOREIGN", path);
  // First card: SAME in Home, FOREIGN in group G.
  HandCard first;
  first.Slot(0, navgen::ExGroupHeader(16, 1, 0, 0xFFFF, 0xC001, "Home"));
  first.Slot(1, navgen::ExGroupBody(17, 0xFFFF, {0x8000, 0xC002}));
  first.Slot(2, navgen::ExGroupHeader(16, 1, 5, 0xC000, 0xC003, "G"));
  first.Slot(3, navgen::ExGroupBody(17, 0xFFFF, {0x8001}));
  navgen::WriteCard(card, first.ywr, {navgen::ExRecord(1, 3, 0, same), navgen::ExRecord(1, 3, 1, foreign)}, {});
  NAV_CARD_Notes().clear();
  T_NAV_DATA_vImportFromMMC(0);
  ASSERT_EQ(NAV_CARD_Notes(), std::vector<std::string>{"Loaded 2 tracks, 0 waypoints 0 routes and 1 groups."});
  // Home also names FOREIGN's slot, with another unit's id.
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  // Any id other than this unit's will do; ids lie above the six index bits, so 64 and 128 are
  // both valid and one of them always differs.
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID(), other = unit == 64 ? 128 : 64;
  U16 foreignSlot = NAV_NO_INDEX;
  for (U32 i = 0; i < NAV_MAX_TRACKS; i++) {
    const TRACK_HEADER* h = T_NAV_pGetTrackHeader(i);
    if (h->u16Count != 0 && std::strcmp(h->sName, "FOREIGN") == 0) foreignSlot = static_cast<U16>(i);
  }
  ASSERT_NE(foreignSlot, NAV_NO_INDEX);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, static_cast<U16>(NAV_LINK_TRACK_BASE | other | foreignSlot)));
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_TRACK_IN_GROUP, T_NAV_pGetTrackHeader(foreignSlot), root), NAV_NO_INDEX)
      << "another unit's link is not this unit's track";

  // Takes the first card's files away, so the second import sees only the four tracks written
  // next.
  fs::remove_all(folder);
  HandCard second;
  second.Root("Home", {0x8000, 0x8001, 0x8002, 0x8003});
  navgen::WriteCard(card, second.ywr,
                    {navgen::ExRecord(1, 3, 0, same), navgen::ExRecord(1, 3, 1, navgen::ExTrack(3, 100, 10, 20, "SAMF", path)),
                     navgen::ExRecord(1, 3, 2, navgen::ExTrack(3, 100, 10, 20, "SAME", {{1, 1, 0}, {2, 3, 0}})),
                     navgen::ExRecord(1, 3, 3, foreign)},
                    {});
  NAV_CARD_Notes().clear();
  T_NAV_DATA_vImportFromMMC(0);
  // SAME is linked and not counted. SAMF, the SAME with another last point, and FOREIGN are
  // copied.
  EXPECT_EQ(NAV_CARD_Notes(), std::vector<std::string>{"Loaded 3 tracks."});
  std::multiset<std::string> tracks;
  for (U32 i = 0; i < NAV_MAX_TRACKS; i++) {
    const TRACK_HEADER* h = T_NAV_pGetTrackHeader(i);
    if (h->u16Count != 0) tracks.insert(std::string(h->sName) + " " + std::to_string(h->ptLast.y));
  }
  // FOREIGN is there twice: the copy in group G does not stop a second one, because Home names it
  // only with another unit's id. The changed SAME ends at 20 + 1 + 3 = 24.
  EXPECT_EQ(tracks, (std::multiset<std::string>{"SAME 23", "SAME 24", "SAMF 23", "FOREIGN 53", "FOREIGN 53"}));
}

}  // namespace
