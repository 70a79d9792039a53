// The review view's slots against the card task, as in the unit: the card task loads a
// recording's header into the slot the view handed it while the view task draws that slot. Every
// load lands whole, and under ThreadSanitizer the pair shows no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/view/t_view.h"
#include "gfx/view/t_view_frame.h"
#include "support/card_doubles.h"
#include "support/picture_cards.h"
#include "support/png_fixtures.h"
#include "support/view_doubles.h"
#include "unit/cards/t_mmc_services.h"
#include "unit/snapshot/t_mmc_thumbnails.h"
#include "unit/snapshot/t_view_review.h"
#include "unit/unit_seams.h"
#include "unit/startup/t_startup.h"

namespace {

namespace fs = std::filesystem;

BOOLEAN s_bOpen(BOOLEAN, const char*) { return TRUE; }
void s_vNothing(void) {}
void s_vImaging(U32) {}
void s_vDialog(BITMAP*, const char*, const FONT_DEF*, const ICON*, const ICON*, JUSTIFICATION, JUSTIFICATION) {}
const UNIT_SEAMS s_Quiet = [] {
  UNIT_SEAMS s{};
  s.T_MMC_bOpenPlaybackFile = s_bOpen;
  s.S_TRANSDUCER_vUpdateChirpFreqMenu = s_vNothing;
  s.S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu = s_vImaging;
  s.S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu = s_vImaging;
  s.U_DIALOG_vDrawDialog = s_vDialog;
  return s;
}();

class ReviewRace : public PictureCards {
 protected:
  void SetUp() override {
    PictureCards::SetUp();
    H_DATABASE_vInit();
    T_VIEW_vReset();
    TEST_vInstallViewDoubles();
    TEST_vFreshDisplay();
    COLOR_vSetStandardPalette();
    UNIT_vSetSeams(&s_Quiet);
    T_VIEW_vStart();
    H_DATABASE_bUpdateEverythingU32(FCID("TMMC"), M_MMC, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_SIMULATION, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), 155, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_VIEW_pWindowSpec()->currentLayer = static_cast<LAYER_ID>(155);
    frame_ = G_BUFFERS_pCreateFullScreenBitmap();
  }
  void TearDown() override {
    G_BUFFERS_vFreeFullScreenBitmap(frame_);
    while (void* m = L_MBOX_Receive(M_MMC)) H_MEMORY_vDumpMail(m);
    while (void* m = L_MBOX_Receive(M_VIEW)) H_MEMORY_vDumpMail(m);
    T_VIEW_vReset();
    UNIT_vSetSeams(nullptr);
    TEST_vRemoveViewDoubles();
    PictureCards::TearDown();
  }
  BITMAP* frame_ = nullptr;
};

TEST_F(ReviewRace, ARecordingHeaderLoadedWhileTheViewDrawsItLandsWhole) {
  card(0, "review-race");
  fs::create_directories(host(0, "RECORD"));
  TestRecording r;
  r.waypointValid = true;
  r.waypoint.time = 1000;
  r.waypoint.name = "R00001";
  r.pings = 1000;
  r.pingBytes = 4096;
  r.totalMs = 90000;
  r.firstPeriodMs = 50;
  r.beamMask = 3;
  TEST_WriteHostFile(host(0, "RECORD/R00001.DAT"), TEST_RecordingHeaderBytes(r));

  // The first frame finds the recording and asks the card task for its header.
  T_VIEW_vDrawCaptureReviewView(frame_, T_VIEW_pWindowSpec());
  THUMBNAIL_HEADER_TYPE* slot = nullptr;
  std::string name;
  while (void* m = L_MBOX_Receive(M_MMC)) {
    auto* load = static_cast<MSG_LOAD_THUMBNAIL*>(m);
    if (load->header.Cmd == CMD_ID_LOAD_RECORDING) {
      slot = load->pThumbnailDestination;
      name = load->pFilename;
    }
    H_MEMORY_vDumpMail(m);
  }
  ASSERT_NE(slot, nullptr);
  ASSERT_EQ(name, "/mnt/mmc0/RECORD/R00001.DAT");

  constexpr int DRAWS = 150;
  std::atomic<bool> drawing{true};
  std::atomic<U32> loads{0};
  std::thread cardTask([&] {
    while (drawing.load() || loads.load() == 0) {
      char* pName = static_cast<char*>(H_MEMORY_pvMalloc(50));
      std::snprintf(pName, 50, "%s", name.c_str());
      T_MMC_vLoad_Recording_Header(pName, slot);
      loads++;
    }
  });
  for (int d = 0; d < DRAWS; d++) T_VIEW_vDrawCaptureReviewView(frame_, T_VIEW_pWindowSpec());
  drawing.store(false);
  cardTask.join();
  EXPECT_GT(loads.load(), 0u);
  T_MMC_vLockThumbnailSlots();
  EXPECT_TRUE(slot->recording->bWaypointValid);
  EXPECT_EQ(slot->recording->u32NumberOfPings, 1000u);
  EXPECT_EQ(slot->recording->u32BeamMask, 3u);
  EXPECT_STREQ(slot->recording->RecordingStartWaypoint.sName, "R00001");
  T_MMC_vUnlockThumbnailSlots();
}

// The card task decodes a snapshot's picture into the page the review view asked for while the
// view task copies that page into its frames under the thumbnail slots' lock: every copy shows
// the picture whole, never half decoded over the grey the decode starts from.
TEST_F(ReviewRace, AFullPictureLoadedWhileTheViewCopiesItsPageLandsWhole) {
  card(0, "review-picture-race");
  fs::create_directories(host(0, "SNAPSHOT"));
  ASSERT_TRUE(TEST_WriteHostFile(host(0, "SNAPSHOT/S00001.PNG"), TEST_PngEncode(TEST_PictureRgb(), 1024, 600, 2, 0x10)));
  BITMAP* page = G_BUFFERS_pCreateFullScreenBitmap();
  const auto load = [page] {
    static const char kName[] = "/mnt/mmc0/SNAPSHOT/S00001.PNG";
    char* pName = static_cast<char*>(H_MEMORY_pvMalloc(sizeof kName));
    std::memcpy(pName, kName, sizeof kName);
    U32 latest = 1;
    T_MMC_vReadBMP16(pName, page, 1, &latest);
  };
  load();
  ASSERT_EQ(T_MMC_eGetStatus(), SUCCESS);
  constexpr size_t PIXELS = 1024 * 600;
  const COLOR* pixels = reinterpret_cast<const COLOR*>(page->pBuffer);
  const std::vector<COLOR> whole(pixels, pixels + PIXELS);
  ASSERT_NE(whole.front(), whole.back());

  constexpr int COPIES = 12;  // each waits for a decode under way
  std::atomic<bool> copying{true};
  std::atomic<U32> loads{0}, copies{0};
  std::thread cardTask([&] {
    while (copying.load() || loads.load() == 0) {
      load();
      loads++;
      // Between two requests the card task is at its mailbox, as in the unit: the next load
      // starts once the view has copied the page since this one (the view's copies do not wait
      // for loads, so on a page decoded outside the lock they fall inside the next decode).
      const U32 seen = copies.load();
      while (copying.load() && copies.load() == seen) std::this_thread::yield();
    }
  });
  std::vector<COLOR> frame(PIXELS);
  int torn = 0;
  for (int c = 0; c < COPIES; c++) {
    T_MMC_vLockThumbnailSlots();  // as the view task's draw of the full picture holds it
    std::memcpy(frame.data(), pixels, PIXELS * sizeof(COLOR));
    T_MMC_vUnlockThumbnailSlots();
    copies++;
    if (frame != whole) torn++;
    std::this_thread::yield();
  }
  copying.store(false);
  cardTask.join();
  G_BUFFERS_vFreeFullScreenBitmap(page);
  EXPECT_GT(loads.load(), 0u);
  EXPECT_EQ(torn, 0) << "copies that showed the picture half decoded";
}

// The hot menu brought up to date by both tasks, as in the unit: the menu task's actions change
// the review view's state (holding the menu registry's lock, as it does while it handles a key)
// while the view task takes the playback's state notices. Under ThreadSanitizer the pair shows no
// data race, and the state the menu task set last stands.
TEST_F(ReviewRace, TheMenuTasksStateChangesAndThePlaybackNoticesUpdateTheHotMenuInTurn) {
  card(0, "review-menu-race");
  T_VIEW_vDrawCaptureReviewView(frame_, T_VIEW_pWindowSpec());
  constexpr int ROUNDS = 2000;
  std::atomic<bool> changing{true};
  std::atomic<U32> notices{0};
  std::thread viewTask([&] {
    // "CPSP" values: forward, at the start, at the end, the end's fill, paused.
    const U32 states[] = {8, 1, 11, 12, 6};
    for (U32 i = 0; changing.load() || notices.load() == 0; i++) {
      T_VIEW_vReviewPlaybackStateChanged(states[i % 5]);
      notices++;
    }
  });
  for (int r = 0; r < ROUNDS; r++) {
    L_MUTEX_LockWait(RES_MENU);
    T_VIEW_vSetSRViewState((r & 1) != 0 ? SR_VIEW_FULLIMAGE : SR_VIEW_THUMBNAILS);
    L_MUTEX_Unlock(RES_MENU);
  }
  changing.store(false);
  viewTask.join();
  EXPECT_GT(notices.load(), 0u);
  EXPECT_EQ(T_VIEW_eGetSRViewState(), SR_VIEW_FULLIMAGE);
  while (void* m = L_MBOX_Receive(M_VIEW)) H_MEMORY_vDumpMail(m);
}


// The menu task changes the review view's state (its actions: the thumbnails, a full picture)
// while the view task draws the view, whose draw chooses what to show by that state: 300 changes
// beside the draws; under ThreadSanitizer the pair shows no data race, and the last change stands.
TEST_F(ReviewRace, TheMenuTasksStateChangesBesideTheViewsDraws) {
  card(0, "review-state-race");
  fs::create_directories(host(0, "RECORD"));
  TestRecording r;
  r.waypointValid = true;
  r.waypoint.time = 1000;
  r.waypoint.name = "R00001";
  r.pings = 1000;
  r.pingBytes = 4096;
  r.totalMs = 90000;
  r.firstPeriodMs = 50;
  r.beamMask = 3;
  TEST_WriteHostFile(host(0, "RECORD/R00001.DAT"), TEST_RecordingHeaderBytes(r));
  T_VIEW_vDrawCaptureReviewView(frame_, T_VIEW_pWindowSpec());  // finds the recording
  std::atomic<bool> changing{true};
  std::atomic<U32> draws{0};
  std::thread viewTask([&] {
    while (changing.load() || draws.load() == 0) {
      T_VIEW_vDrawCaptureReviewView(frame_, T_VIEW_pWindowSpec());
      draws++;
    }
  });
  for (int r = 0; r < 300; r++) {
    L_MUTEX_LockWait(RES_MENU);  // as the menu task holds it while it handles a key
    T_VIEW_vSetSRViewState((r & 1) != 0 ? SR_VIEW_FULLIMAGE : SR_VIEW_THUMBNAILS);
    L_MUTEX_Unlock(RES_MENU);
    if (r % 30 == 0) std::this_thread::yield();
  }
  changing.store(false);
  viewTask.join();
  EXPECT_GT(draws.load(), 0u);
  EXPECT_EQ(T_VIEW_eGetSRViewState(), SR_VIEW_FULLIMAGE);
  while (void* m = L_MBOX_Receive(M_VIEW)) H_MEMORY_vDumpMail(m);
  while (void* m = L_MBOX_Receive(M_MMC)) H_MEMORY_vDumpMail(m);
}

// The card task's loads, as its task serves them: pictures decoded into the page a view asked
// for, thumbnails and recording headers into the review view's slots.
class CardTask {
 public:
  CardTask() : thread_([this] { run(); }) {}
  ~CardTask() {
    serving_.store(false);
    thread_.join();
  }
  U32 pictures() const { return pictures_.load(); }

 private:
  void run() {
    while (serving_.load()) {
      void* m = L_MBOX_Receive(M_MMC);
      if (m == nullptr) {
        std::this_thread::yield();
        continue;
      }
      auto* message = static_cast<GENERIC_MESSAGE*>(m);
      switch (message->Cmd) {
        case CMD_ID_LOAD_BMP: {
          auto* load = static_cast<MSG_LOAD_BITMAP*>(m);
          T_MMC_vReadBMP16(load->pFileName, load->pBitmap, load->u32RequestID, load->pu32LatestRequestID);
          pictures_++;
          break;
        }
        case CMD_ID_LOAD_THUMBNAIL: T_MMC_vLoadThumbnail(message); break;
        case CMD_ID_LOAD_RECORDING: T_MMC_vLoadRecording(message); break;
        default: break;
      }
      H_MEMORY_vDumpMail(m);
    }
  }
  std::atomic<bool> serving_{true};
  std::atomic<U32> pictures_{0};
  std::thread thread_;
};

MSG_KEY_CHANGE s_cursor(CURSOR_POSITION direction) {
  MSG_KEY_CHANGE key = {};
  key.header.Cmd = CMD_ID_KEY_CHANGE;
  key.key = KEY_BIT_CURSOR;
  key.state = KEY_DOWN;
  key.cursor = direction;
  return key;
}

// The menu task's "Start recording" and "Stop recording" (as the remote's record key too) beside
// the view task, which draws the view and opens the picture again whenever it is asked to, and
// the card task, which decodes the pictures asked for. The menu task leaves the full picture
// without touching its page: the view task gives the page back, never while it is copied or
// decoded into, and no page is lost (the four display pages would run out within a few rounds).
// Under ThreadSanitizer the three show no data race and no two locks taken in both orders.
class ReviewToggle : public ReviewRace {
 protected:
  void toggleBesideTheViewAndCardTasks(bool picture) {
    constexpr int ROUNDS = 30;
    std::atomic<bool> toggling{true};
    std::atomic<U32> wanted{0}, opened{0}, draws{0};
    T_VIEW_vDrawCaptureReviewView(frame_, T_VIEW_pWindowSpec());  // the view is up before its menu
    ASSERT_EQ(T_VIEW_eGetSRViewState(), SR_VIEW_THUMBNAILS);
    CardTask cardTask;
    std::thread viewTask([&] {
      while (toggling.load()) {
        T_VIEW_vDrawCaptureReviewView(frame_, T_VIEW_pWindowSpec());
        if (opened.load() < wanted.load() && T_VIEW_eGetSRViewState() == SR_VIEW_THUMBNAILS &&
            T_VIEW_eReviewSlotType(0) == THUMBNAIL_IMAGE_TYPE) {
          const MSG_KEY_CHANGE right = s_cursor(CURSOR_EAST);
          T_VIEW_vHandleReviewCursor(&right);
          if (T_VIEW_eGetSRViewState() == SR_VIEW_FULLIMAGE) opened++;
        }
        draws++;
        std::this_thread::yield();
      }
    });
    const auto toggle = [] {
      L_MUTEX_LockWait(RES_MENU);  // as the menu task holds it while it runs an action
      T_VIEW_vToggleRecordingState();
      L_MUTEX_Unlock(RES_MENU);
    };
    for (int r = 0; r < ROUNDS; r++) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      const U32 drawn = draws.load();
      while (draws.load() == drawn && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      if (picture) {
        wanted.store(static_cast<U32>(r + 1));
        while (opened.load() < wanted.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        ASSERT_EQ(opened.load(), wanted.load()) << "the picture not opened again in round " << r;
        // Now and then the recording starts while the picture is still decoded.
        if (r % 3 != 0) {
          const U32 seen = cardTask.pictures();
          while (cardTask.pictures() == seen && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        }
      }
      toggle();  // "Start recording" leaves the thumbnails or the full picture
      std::this_thread::yield();
      toggle();  // "Stop recording" comes back to the thumbnails
    }
    toggling.store(false);
    viewTask.join();
    if (picture) {
      EXPECT_GT(cardTask.pictures(), 0u);
    }
    // The next frame gives the last page back and shows the thumbnails, and the menu is the
    // thumbnails' one, built for what the card holds.
    EXPECT_EQ(T_VIEW_eGetSRViewState(), SR_VIEW_THUMBNAILS);
    T_VIEW_vDrawCaptureReviewView(frame_, T_VIEW_pWindowSpec());
    EXPECT_EQ(T_VIEW_eReviewSlotType(0), picture ? THUMBNAIL_IMAGE_TYPE : THUMBNAIL_NONE);
  }
};

TEST_F(ReviewToggle, OnACardWithAPicture) {
  card(0, "review-toggle-picture");
  fs::create_directories(host(0, "SNAPSHOT"));
  TestWaypoint w;
  w.time = 1;
  ASSERT_TRUE(TEST_WriteHostFile(host(0, "SNAPSHOT/S00001.DAT"), TEST_ThumbnailFileBytes(true, w)));
  ASSERT_TRUE(TEST_WriteHostFile(host(0, "SNAPSHOT/S00001.PNG"), TEST_PngEncode(TEST_PictureRgb(), 1024, 600, 2, 0x10)));
  toggleBesideTheViewAndCardTasks(true);
}

// On an empty card the draw searches the card on every frame, rewriting the first slot, while
// the menu task brings the menu up to date for each state.
TEST_F(ReviewToggle, OnAnEmptyCard) {
  card(0, "review-toggle-empty");
  toggleBesideTheViewAndCardTasks(false);
}

}  // namespace
