// The thumbnail list: order, queries, loads, the preview by location, deletions, names that
// do not fit, and queries racing a rebuilding and deleting card task.
#include "unit/snapshot/t_mmc_thumbnails.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "unit/cards/t_mmc_services.h"
#include "unit/snapshot/t_mmc_snapshot.h"
#include "unit/snapshot/t_view_review.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "support/card_doubles.h"
#include "support/picture_cards.h"
#include "support/png_fixtures.h"

namespace {

namespace fs = std::filesystem;

// Returns a copy of the text, NUL included, in memory from H_MEMORY. The load tests hand the only
// pointer to T_MMC_vLoad_Snapshot_Thumbnail or T_MMC_vLoad_Recording_Header and do not free it
// themselves.
char* copy(const std::string& s) {
  char* p = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(s.size() + 1)));
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

// Fills card folders on the host with thumbnails and recordings, then looks at them only through
// the list queries and the deletion request. A test calls card() for a slot before it puts files
// there; host() turns a slot and a path on the card into the host path.
class Thumbnails : public PictureCards {
 protected:
  // Writes one thumbnail file. The time and position go into the waypoint even when timed is
  // false, so an untimed entry differs from a timed one by that flag and not by missing data.
  void snapshot(U32 slot, const std::string& folder, const std::string& name, bool timed, uint32_t time,
                int32_t x = 0, int32_t y = 0) {
    fs::create_directories(host(slot, folder));
    TestWaypoint w;
    w.time = time;
    w.x = x;
    w.y = y;
    TEST_WriteHostFile(host(slot, folder + "/" + name), TEST_ThumbnailFileBytes(timed, w));
  }
  // A recording is a header file plus a folder with the same base name: R00001.DAT gives
  // RECORD/R00001.DAT and RECORD/R00001/B0.SON. The deletion test relies on both being there.
  void recording(U32 slot, const std::string& name, bool timed, uint32_t time) {
    fs::create_directories(host(slot, "RECORD"));
    TestRecording r;
    r.waypointValid = timed;
    r.waypoint.time = time;
    TEST_WriteHostFile(host(slot, "RECORD/" + name), TEST_RecordingHeaderBytes(r));
    // The name needs its dot: without one, substr keeps the whole name and the folder would claim
    // the path the header file already has.
    const std::string base = name.substr(0, name.find('.'));
    fs::create_directories(host(slot, "RECORD/" + base));
    TEST_WriteHostFile(host(slot, "RECORD/" + base + "/B0.SON"), "ping");
  }
  // The path names of the list in order, with their positions checked.
  static std::vector<std::string> list() {
    // Walks the list as a user of the queries does: the walk has no cursor, and each step hands
    // back the name found last. Positions count from 1, and the count of the list must agree with
    // the number of steps.
    std::vector<std::string> names;
    char name[THUMBNAIL_PATH_NAME_BYTES];
    U32 pos = 0;
    // An empty list ends here, before the checks of "None" and of the count.
    if (T_MMC_eFindFirstThumbNail(name, &pos) == THUMBNAIL_NONE) return names;
    EXPECT_EQ(pos, 1u);
    names.push_back(name);
    char next[THUMBNAIL_PATH_NAME_BYTES];
    while (T_MMC_eFindNextThumbNail(name, next, &pos) != THUMBNAIL_NONE) {
      names.push_back(next);
      // The name is pushed first, so the size is already its expected position: the second entry
      // must report 2.
      EXPECT_EQ(pos, names.size());
      std::strcpy(name, next);
    }
    // The query that finds no successor still writes its output name, so next holds text here even
    // for a list of one entry.
    EXPECT_STREQ(next, "None");
    EXPECT_EQ(T_MMC_u32ThumbNailsInList(), names.size());
    return names;
  }
  static void remove(const std::string& what) {
    // The zeroed message leaves its other fields at 0. FileName takes at most 49 characters and
    // the NUL; snprintf cuts a longer request.
    GENERIC_MESSAGE* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_DELETE_IMAGE)));
    std::snprintf(reinterpret_cast<MSG_DELETE_IMAGE*>(m)->FileName, 50, "%s", what.c_str());
    T_MMC_vDeleteImage(m);
    // T_MMC_vDeleteImage runs on the caller's thread and this helper stays the owner of the
    // message, so it can be released as soon as the call returns.
    H_MEMORY_vFree(m);
  }
  // One deletion request from a review view back at its start; TRUE when the card task reported
  // it there (the view shows "No Images Found" until it draws a thumbnail again).
  static bool removeReported(const std::string& what) {
    // The reset has to come before the request: a report left by an earlier deletion would
    // otherwise pass for this one, which the check on the next line rules out.
    T_VIEW_vReviewReset();
    EXPECT_FALSE(T_VIEW_bReviewAllDeleted());
    remove(what);
    return T_VIEW_bReviewAllDeleted() != FALSE;
  }
};

// The timed entries of slot 0 come first, 300 before 100. The rest are compared by file name
// alone, not by path: R00001, S00004, S00008, S00009, so the entry in IMAGES follows the one in
// SNAPSHOT although its folder sorts earlier.
TEST_F(Thumbnails, NewestFirstThenUntimedByName) {
  card(0, "order0");
  snapshot(0, "SNAPSHOT", "S00003.DAT", true, 100);
  snapshot(0, "SNAPSHOT", "S00001.DAT", true, 300);
  recording(0, "R00001.DAT", false, 0);
  snapshot(0, "IMAGES", "S00009.DAT", false, 0);
  snapshot(0, "SNAPSHOT", "S00008.DAT", false, 0);
  // Shares its base name with a listed thumbnail but must add no entry of its own; the expected
  // list has six names.
  TEST_WriteHostFile(host(0, "SNAPSHOT/S00001.PNG"), "not a thumbnail");
  card(1, "order1");
  snapshot(1, "SNAPSHOT", "S00004.DAT", true, 50);
  // Untimed entries go in by file name (the recording's "R" first); the timed entry of slot 1,
  // older than every timed entry, lands among them by the same rule.
  EXPECT_EQ(list(), (std::vector<std::string>{"/mnt/mmc0/SNAPSHOT/S00001.DAT", "/mnt/mmc0/SNAPSHOT/S00003.DAT",
                                              "/mnt/mmc0/RECORD/R00001.DAT", "/mnt/mmc1/SNAPSHOT/S00004.DAT",
                                              "/mnt/mmc0/SNAPSHOT/S00008.DAT", "/mnt/mmc0/IMAGES/S00009.DAT"}));
  char name[THUMBNAIL_PATH_NAME_BYTES];
  U32 pos = 0;
  EXPECT_EQ(T_MMC_eFindLastThumbNailImage(name, &pos), THUMBNAIL_IMAGE_TYPE);
  EXPECT_STREQ(name, "/mnt/mmc0/IMAGES/S00009.DAT");
  EXPECT_EQ(pos, 6u);
  // The recording is at position 3, so its neighbours must report 2 and 4. The step forward also
  // crosses from slot 0 to slot 1, as both cards share one list.
  char recording[] = "/mnt/mmc0/RECORD/R00001.DAT";
  EXPECT_EQ(T_MMC_eFindPreviousThumbNail(recording, name, &pos), THUMBNAIL_IMAGE_TYPE);
  EXPECT_STREQ(name, "/mnt/mmc0/SNAPSHOT/S00003.DAT");
  EXPECT_EQ(pos, 2u);
  EXPECT_EQ(T_MMC_eFindNextThumbNailImage(recording, name, &pos), THUMBNAIL_IMAGE_TYPE);
  EXPECT_STREQ(name, "/mnt/mmc1/SNAPSHOT/S00004.DAT");
  EXPECT_EQ(pos, 4u);
  // A step past the last entry must replace the name left in the buffer by the query before it
  // with "None", not leave it standing.
  char last[] = "/mnt/mmc0/IMAGES/S00009.DAT";
  EXPECT_EQ(T_MMC_eFindNextThumbNailImage(last, name, &pos), THUMBNAIL_NONE);
  EXPECT_STREQ(name, "None");
  EXPECT_EQ(T_MMC_eFindFirstThumbNailImage(name, &pos), THUMBNAIL_IMAGE_TYPE);
  EXPECT_EQ(pos, 1u);
}

// One card alone: timed entries by falling time, then the untimed recording.
TEST_F(Thumbnails, SpecimenCardOrder) {
  card(0, "specimen");
  snapshot(0, "SNAPSHOT", "S00003.DAT", true, 100);
  snapshot(0, "SNAPSHOT", "S00001.DAT", true, 300);
  recording(0, "R00001.DAT", false, 0);
  EXPECT_EQ(list(), (std::vector<std::string>{"/mnt/mmc0/SNAPSHOT/S00001.DAT", "/mnt/mmc0/SNAPSHOT/S00003.DAT",
                                              "/mnt/mmc0/RECORD/R00001.DAT"}));
}

// Both misfits are timed, and S00003 with time 30 would lead the list if it were taken. They are
// dropped rather than cut short, and list() also checks that they leave no gap in the positions or
// the count.
TEST_F(Thumbnails, NamesThatDoNotFitAreLeftOut) {
  card(0, "long");
  snapshot(0, "SNAPSHOT", "S00001_copy.DAT", true, 10);
  snapshot(0, "SNAPSHOT", "S00002.DAT", true, 20);
  snapshot(0, "A_FOLDER_NAME_TOO_LONG", "S00003.DAT", true, 30);
  EXPECT_EQ(list(), (std::vector<std::string>{"/mnt/mmc0/SNAPSHOT/S00002.DAT"}));
}

TEST_F(Thumbnails, LatestByCounterIsCaseSensitive) {
  card(0, "latest");
  snapshot(0, "SNAPSHOT", "S00042.DAT", false, 0);
  snapshot(0, "SNAPSHOT", "s00043.dat", false, 0);
  recording(0, "R00007.DAT", false, 0);
  char name[THUMBNAIL_PATH_NAME_BYTES] = {};
  U32 pos = 0;
  // The number in SFID picks the file: 42 stands for S00042.DAT.
  H_DATABASE_bUpdateEverythingS32(FCID("SFID"), 42, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  EXPECT_EQ(T_MMC_eFindLatestThumbnail(name, THUMBNAIL_IMAGE_TYPE, &pos), THUMBNAIL_IMAGE_TYPE);
  EXPECT_STREQ(name, "/mnt/mmc0/SNAPSHOT/S00042.DAT");
  // The card has number 43 only in small letters, so nothing matches, and the search does not fall
  // back to number 42.
  H_DATABASE_bUpdateValueS32(FCID("SFID"), 43, P_NORMAL);
  EXPECT_EQ(T_MMC_eFindLatestThumbnail(name, THUMBNAIL_IMAGE_TYPE, &pos), THUMBNAIL_NONE);
  // Recordings have a counter of their own: 7 in SFSR leads to R00007.DAT whatever SFID holds.
  H_DATABASE_bUpdateEverythingS32(FCID("SFSR"), 7, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  EXPECT_EQ(T_MMC_eFindLatestThumbnail(name, THUMBNAIL_RECORDING_TYPE, &pos), THUMBNAIL_RECORDING_TYPE);
  EXPECT_STREQ(name, "/mnt/mmc0/RECORD/R00007.DAT");
  // Without a type to look for the answer is THUMBNAIL_NONE, although SFSR still names a listed
  // recording.
  EXPECT_EQ(T_MMC_eFindLatestThumbnail(name, THUMBNAIL_NONE, &pos), THUMBNAIL_NONE);
}

TEST_F(Thumbnails, LoadsAndShortFiles) {
  card(0, "loads");
  fs::create_directories(host(0, "SNAPSHOT"));
  TestWaypoint w;
  // The values differ from field to field, so swapped fields would show. A y of 70000 does not fit
  // in 16 bits, and the negative x needs its sign kept.
  w.depth = 250;
  w.time = 0x5F5E1000;
  w.x = -3;
  w.y = 70000;
  w.name = "S00001.PNG";
  // The picture is a ramp: pixel n holds the start value plus n. The full one has 38400 pixels
  // from 0x1200, the short one 100 pixels from 0x0400.
  TEST_WriteHostFile(host(0, "SNAPSHOT/S00001.DAT"), TEST_ThumbnailFileBytes(true, w, 38400, 0x1200));
  TEST_WriteHostFile(host(0, "SNAPSHOT/S00002.DAT"), TEST_ThumbnailFileBytes(true, w, 100, 0x0400));
  // Static, as a picture of 38400 pixels is large for the stack.
  static THUMBNAIL_DATA_FILE data;
  SONAR_RECORD_THUMB_HEADER recording = {};
  THUMBNAIL_HEADER_TYPE info = {};
  // The header only points at buffers that belong to this test. Both are set before the first
  // load, and the same info serves every load below.
  info.snapshot = &data;
  info.recording = &recording;
  T_MMC_vLoad_Snapshot_Thumbnail(copy("/mnt/mmc0/SNAPSHOT/S00001.DAT"), &info);
  EXPECT_FALSE(info.bWrongSizeThumbnail);
  EXPECT_EQ(data.Header.WaypointValid, TRUE);
  EXPECT_EQ(data.Header.Image_Waypoint.u16Depth, 250);
  EXPECT_EQ(data.Header.Image_Waypoint.u32DateTime, 0x5F5E1000u);
  EXPECT_EQ(data.Header.Image_Waypoint.pt.x, -3);
  EXPECT_EQ(data.Header.Image_Waypoint.pt.y, 70000);
  EXPECT_EQ(data.ImageData[0], 0x1200);
  EXPECT_EQ(data.ImageData[38399], static_cast<U16>(0x1200 + 38399));
  EXPECT_GT(info.u32CardSizeKB, 0u);

  // The buffer still holds the first picture. Without clearing it, pixel 100 would read 0x1200 +
  // 100 and say nothing about where the short load stopped.
  std::memset(data.ImageData, 0, sizeof data.ImageData);
  T_MMC_vLoad_Snapshot_Thumbnail(copy("/mnt/mmc0/SNAPSHOT/S00002.DAT"), &info);
  // A short file is marked but its pixels are kept: number 99, the last in the file, is loaded and
  // number 100 stays 0.
  EXPECT_TRUE(info.bWrongSizeThumbnail);
  EXPECT_EQ(data.ImageData[99], 0x0400 + 99);
  EXPECT_EQ(data.ImageData[100], 0);
  // The load before left the flag TRUE; it is cleared so that the missing file has to set it
  // again.
  info.bWrongSizeThumbnail = FALSE;
  T_MMC_vLoad_Snapshot_Thumbnail(copy("/mnt/mmc0/SNAPSHOT/NONE.DAT"), &info);
  EXPECT_TRUE(info.bWrongSizeThumbnail);

  TestRecording r;
  r.waypointValid = true;
  r.pings = 1000;
  r.pingBytes = 4096;
  r.beamMask = 0x2A0F0000;
  fs::create_directories(host(0, "RECORD"));
  const std::string header = TEST_RecordingHeaderBytes(r);
  // The cut at 40 bytes further down makes a short header only if the whole one is longer, so its
  // size is settled first.
  ASSERT_EQ(header.size(), 64u);
  TEST_WriteHostFile(host(0, "RECORD/R00001.DAT"), header);
  T_MMC_vLoad_Recording_Header(copy("/mnt/mmc0/RECORD/R00001.DAT"), &info);
  EXPECT_EQ(recording.bWaypointValid, TRUE);
  EXPECT_EQ(recording.u32NumberOfPings, 1000u);
  EXPECT_EQ(recording.u32PingSizeBytes, 4096u);
  EXPECT_EQ(recording.u32BeamMask, 0x2A0F0000u);
  TEST_WriteHostFile(host(0, "RECORD/R00002.DAT"), header.substr(0, 40));
  T_MMC_vLoad_Recording_Header(copy("/mnt/mmc0/RECORD/R00002.DAT"), &info);
  // The full header loaded before left this field TRUE, so the short file must have cleared it.
  EXPECT_EQ(recording.bWaypointValid, FALSE);
}

TEST_F(Thumbnails, PreviewByLocation) {
  card(0, "preview");
  snapshot(0, "SNAPSHOT", "S00001.DAT", true, 10, 100, 200);
  snapshot(0, "SNAPSHOT", "S00002.DAT", true, 20, 300, 400);
  // The recorded neighbours supply the waypoint that the search looks up, so the test moves it by
  // changing calls_ alone.
  calls_->waypointExists = true;
  calls_->waypoint.pt = {300, 400};
  THUMBNAIL_HEADER_TYPE* p = T_MMC_pFindThumbNailInListByLocation(3);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->sName, "/mnt/mmc0/SNAPSHOT/S00002.DAT");
  // The entry comes back with its picture file loaded: the time 20 belongs to S00002, not to the
  // first file.
  EXPECT_EQ(p->snapshot->Header.Image_Waypoint.u32DateTime, 20u);
  EXPECT_FALSE(p->bWrongSizeThumbnail);
  // The match is exact: one unit off in y, 401 against 400, finds nothing.
  calls_->waypoint.pt = {300, 401};
  EXPECT_EQ(T_MMC_pFindThumbNailInListByLocation(3), nullptr);
  calls_->waypointExists = false;
  EXPECT_EQ(T_MMC_pFindThumbNailInListByLocation(3), nullptr);
}

// The steps build on each other: each deletion changes the card for the next, and the two list
// checks show what is left.
TEST_F(Thumbnails, Deletions) {
  card(0, "delete");
  snapshot(0, "SNAPSHOT", "S00001.DAT", true, 30);
  TEST_WriteHostFile(host(0, "SNAPSHOT/S00001.PNG"), "png");
  TEST_WriteHostFile(host(0, "SNAPSHOT/S00001.BMP"), "bmp");
  snapshot(0, "SNAPSHOT", "S00002.DAT", true, 20);
  TEST_WriteHostFile(host(0, "SNAPSHOT/S00002.PNG"), "png");
  snapshot(0, "IMAGES", "S00003.DAT", true, 10);
  recording(0, "R00001.DAT", false, 0);
  recording(0, "R00002.DAT", false, 0);
  // Three thumbnails and two recordings; the PNG and BMP files beside them do not count.
  ASSERT_EQ(list().size(), 5u);

  EXPECT_TRUE(removeReported("/mnt/mmc0/SNAPSHOT/S00001.DAT"));
  EXPECT_EQ(T_MMC_eGetStatus(), DELETED);
  // The status names a picture file, not the .DAT that was asked for. With both a PNG and a BMP
  // present it is the BMP; S00002, which has only a PNG, gives S00002.PNG.
  EXPECT_STREQ(T_MMC_pcPictureStatusName(), "S00001.BMP");
  EXPECT_FALSE(fs::exists(host(0, "SNAPSHOT/S00001.DAT")));
  EXPECT_FALSE(fs::exists(host(0, "SNAPSHOT/S00001.PNG")));
  EXPECT_FALSE(fs::exists(host(0, "SNAPSHOT/S00001.BMP")));
  EXPECT_TRUE(removeReported("/mnt/mmc0/SNAPSHOT/S00002.DAT"));
  EXPECT_STREQ(T_MMC_pcPictureStatusName(), "S00002.PNG");
  EXPECT_TRUE(removeReported("/mnt/mmc0/RECORD/R00002.DAT"));
  // This name is formed from the recording's base name: the folder itself held B0.SON and no
  // R00002.SON.
  EXPECT_STREQ(T_MMC_pcPictureStatusName(), "R00002.SON");
  EXPECT_FALSE(fs::exists(host(0, "RECORD/R00002")));
  EXPECT_TRUE(removeReported("/mnt/mmc0/SNAPSHOT/S00042.DAT"));  // not in the list: reported all the same
  EXPECT_EQ(list(), (std::vector<std::string>{"/mnt/mmc0/IMAGES/S00003.DAT", "/mnt/mmc0/RECORD/R00001.DAT"}));

  // These words replace a path and clear images in every folder, here IMAGES, while recordings
  // keep both their header and their ping files.
  EXPECT_TRUE(removeReported("all images"));
  EXPECT_TRUE(T_VIEW_bReviewSearchesFromStart());
  EXPECT_STREQ(T_MMC_pcPictureStatusName(), "all images");
  EXPECT_FALSE(fs::exists(host(0, "IMAGES/S00003.DAT")));
  EXPECT_TRUE(fs::exists(host(0, "RECORD/R00001.DAT")));
  EXPECT_TRUE(fs::exists(host(0, "RECORD/R00001/B0.SON")));
  EXPECT_EQ(list(), (std::vector<std::string>{"/mnt/mmc0/RECORD/R00001.DAT"}));
  EXPECT_TRUE(removeReported("all recordings"));
  EXPECT_TRUE(T_VIEW_bReviewSearchesFromStart());
  EXPECT_FALSE(fs::exists(host(0, "RECORD/R00001")));
  EXPECT_TRUE(list().empty());
}

TEST_F(Thumbnails, QueriesStayConsistentWhileTheCardTaskRebuildsAndDeletes) {
  card(0, "race");
  for (int i = 1; i <= 12; i++) {
    char name[16];
    std::snprintf(name, sizeof name, "S%05d.DAT", i);
    // The time grows with the number, so S00012 heads the list and S00001 is its last entry.
    snapshot(0, "SNAPSHOT", name, true, static_cast<uint32_t>(i));
  }
  ASSERT_EQ(list().size(), 12u);
  std::atomic<bool> stop{false};
  // Each round drops the list and deletes the last entry, the oldest file. With 12 files the 20
  // rounds can outlast the card, so the queries also meet an empty list; stop ends the rounds
  // early if the queries finish first.
  std::thread cardTask([&] {
    for (int round = 0; round < 20 && !stop; round++) {
      T_MMC_vInvalidateThumbnailList();
      char name[THUMBNAIL_PATH_NAME_BYTES];
      if (T_MMC_eFindLastThumbNail(name, nullptr) != THUMBNAIL_NONE) remove(name);
    }
  });
  int bad = 0;
  for (int i = 0; i < 10000; i++) {
    char name[THUMBNAIL_PATH_NAME_BYTES] = {};
    char next[THUMBNAIL_PATH_NAME_BYTES] = {};
    U32 pos = 0, nextPos = 0;
    const THUMBNAIL_TYPE t = T_MMC_eFindLastThumbNail(name, &pos);
    // An empty list is a valid answer here, as the other thread may have deleted everything.
    if (t == THUMBNAIL_NONE) continue;
    // The 23 characters are the start shared by all twelve paths, up to "S000"; a name caught half
    // written would differ from it.
    if (pos < 1 || pos > 12 || std::strncmp(name, "/mnt/mmc0/SNAPSHOT/S000", 23) != 0) bad++;
    // The list may change between the two calls, so nextPos is not compared with pos. It only has
    // to leave room for a following entry: 11 at most.
    if (T_MMC_eFindPreviousThumbNail(name, next, &nextPos) != THUMBNAIL_NONE && nextPos + 1 > 12) bad++;
    if (T_MMC_u32ThumbNailsInList() > 12) bad++;
  }
  stop = true;
  // Joined before the test can leave: destroying a std::thread that is still joinable ends the
  // whole program.
  cardTask.join();
  EXPECT_EQ(bad, 0);
}

}  // namespace
