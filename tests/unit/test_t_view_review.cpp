// The snapshot and recording review view on host cards: scrolling and wrapping, the empty
// list, deletion, playback entry (and its refusal when the file does not open), the sonar
// set-up from a beam mask, the playback speed rules, card removal and the figures shown.
#include "unit/snapshot/t_view_review.h"
#include "unit/unit_seams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

#include "unit/cards/t_mmc_services.h"
#include "unit/snapshot/t_mmc_snapshot.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "unit/startup/main_start.h"
#include "unit/startup/t_startup.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/icons_generated.h"
#include "gfx/view/t_view.h"
#include "gfx/view/t_view_frame.h"
#include "unit/snapshot/t_view_snapshot.h"
#include "support/card_doubles.h"
#include "support/picture_cards.h"
#include "support/png_fixtures.h"
#include "support/service_fixture.h"
#include "support/view_doubles.h"
#include "ui/info/u_fonts.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"

namespace {

namespace fs = std::filesystem;

struct Sonar {
  bool openResult = true;
  std::vector<std::string> opened;
  int chirpMenus = 0;
  std::vector<std::string> dialogs;
};
Sonar* s_sonar = nullptr;
BOOLEAN open(BOOLEAN bOpen, const char* name) {
  s_sonar->opened.push_back(std::string(bOpen ? "open " : "close ") + name);
  return s_sonar->openResult ? TRUE : FALSE;
}
void chirp(void) { s_sonar->chirpMenus++; }
void imaging(U32) {}
void dialog(BITMAP*, const char* text, const FONT_DEF*, const ICON*, const ICON*, JUSTIFICATION, JUSTIFICATION) {
  s_sonar->dialogs.push_back(text);
}
const UNIT_SEAMS s_sonarDouble = [] {
  UNIT_SEAMS s{};
  s.T_MMC_bOpenPlaybackFile = open;
  s.S_TRANSDUCER_vUpdateChirpFreqMenu = chirp;
  s.S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu = imaging;
  s.S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu = imaging;
  s.U_DIALOG_vDrawDialog = dialog;
  return s;
}();

class Review : public PictureCards {
 protected:
  void SetUp() override {
    PictureCards::SetUp();
    H_DATABASE_vInit();
    T_VIEW_vReset();
    TEST_vInstallViewDoubles();
    TEST_vFreshDisplay();
    COLOR_vSetStandardPalette();
    s_sonar = new Sonar();
    UNIT_vSetSeams(&s_sonarDouble);
    drain();
    T_VIEW_vStart();
    // The card task's mailbox: this test serves it.
    H_DATABASE_bUpdateEverythingU32(FCID("TMMC"), M_MMC, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_SIMULATION, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), 155, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_VIEW_pWindowSpec()->currentLayer = static_cast<LAYER_ID>(155);
    frame_ = G_BUFFERS_pCreateFullScreenBitmap();
  }
  void TearDown() override {
    G_BUFFERS_vFreeFullScreenBitmap(frame_);
    serve();
    drain();
    T_VIEW_vReset();
    UNIT_vSetSeams(nullptr);
    TEST_vRemoveViewDoubles();
    delete s_sonar;
    PictureCards::TearDown();
  }
  static void drain() {
    while (void* m = L_MBOX_Receive(M_VIEW)) H_MEMORY_vDumpMail(m);
    while (void* m = L_MBOX_Receive(M_MENU)) H_MEMORY_vDumpMail(m);
    for (SEMA s : {SEMA_VIEW_UPDATE, SEMA_KEYCLICK_BAD, SEMA_KEYCLICK_GOOD}) L_SEMA_SetPending(s);
  }
  // Handles the card task's mail as the card task would.
  static void serve() {
    while (void* m = L_MBOX_Receive(M_MMC)) {
      auto* header = static_cast<GENERIC_MESSAGE*>(m);
      switch (header->Cmd) {
        case CMD_ID_LOAD_THUMBNAIL: T_MMC_vLoadThumbnail(header); break;
        case CMD_ID_LOAD_RECORDING: T_MMC_vLoadRecording(header); break;
        case CMD_ID_DELETE_IMAGE: T_MMC_vDeleteImage(header); break;
        case CMD_ID_LOAD_BMP: {
          auto* load = static_cast<MSG_LOAD_BITMAP*>(m);
          T_MMC_vReadBMP16(load->pFileName, load->pBitmap, load->u32RequestID, load->pu32LatestRequestID);
          break;
        }
        default: break;
      }
      H_MEMORY_vDumpMail(m);
    }
  }
  void draw() {
    T_VIEW_vDrawCaptureReviewView(frame_, T_VIEW_pWindowSpec());
    serve();
  }
  static bool signalled(SEMA sema) { return L_SEMA_WaitTicks(sema, 1) == 0; }
  // A cursor press; "good", "bad" or "" for the key-click heard.
  static std::string cursor(int direction) {
    L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
    L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
    auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
    m->header.Cmd = CMD_ID_KEY_CHANGE;
    m->key = KEY_BIT_CURSOR;
    m->state = KEY_DOWN;
    m->cursor = static_cast<CURSOR_POSITION>(direction);
    T_VIEW_vHandleMessage(m);
    serve();
    if (signalled(SEMA_KEYCLICK_GOOD)) return "good";
    if (signalled(SEMA_KEYCLICK_BAD)) return "bad";
    return "";
  }
  static U32 u32(const char* id) {
    U32 v = 0xDEAD;
    H_DATABASE_bFetchU32(static_cast<FOURCHARID>(id[0] | id[1] << 8 | id[2] << 16 | id[3] << 24), &v, nullptr, nullptr);
    return v;
  }
  static std::string top() { return T_VIEW_pcReviewSlotName(0); }
  static U16 pixel_of(const BITMAP* b, int x, int y) {
    return reinterpret_cast<const U16*>(b->pBuffer)[(599 - y) * b->__u32PixelWidthOfBuffer + x];
  }
  U16 pixel(int x, int y) const {
    return reinterpret_cast<const U16*>(frame_->pBuffer)[(599 - y) * frame_->__u32PixelWidthOfBuffer + x];
  }
  void snapshots(int n) {
    fs::create_directories(host(0, "SNAPSHOT"));
    for (int i = 1; i <= n; i++) {
      char name[32];
      std::snprintf(name, sizeof name, "SNAPSHOT/S%05d.DAT", i);
      TestWaypoint w;
      w.time = static_cast<uint32_t>(i);
      TEST_WriteHostFile(host(0, name), TEST_ThumbnailFileBytes(true, w));
    }
  }
  void recording(uint32_t beamMask) {
    fs::create_directories(host(0, "RECORD"));
    TestRecording r;
    r.waypointValid = true;
    r.waypoint.time = 1000;
    r.waypoint.name = "R00001";
    r.pings = 1000;
    r.pingBytes = 4096;
    r.totalMs = 90000;
    r.firstPeriodMs = 50;
    r.beamMask = beamMask;
    TEST_WriteHostFile(host(0, "RECORD/R00001.DAT"), TEST_RecordingHeaderBytes(r));
  }
  BITMAP* frame_ = nullptr;
};

const char* kFirst = "/mnt/mmc0/SNAPSHOT/S00005.DAT";
const char* kLast = "/mnt/mmc0/SNAPSHOT/S00001.DAT";

TEST_F(Review, DownWrapsFromTheLastEntryToTheFirst) {
  card(0, "review-down");
  snapshots(5);
  draw();
  EXPECT_EQ(top(), kFirst);
  EXPECT_EQ(T_VIEW_pcReviewSlotName(1), std::string("/mnt/mmc0/SNAPSHOT/S00004.DAT"));
  EXPECT_EQ(T_VIEW_pcReviewSlotName(2), std::string("/mnt/mmc0/SNAPSHOT/S00003.DAT"));
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(cursor(5), "good");
    draw();
  }
  EXPECT_EQ(top(), kLast);
  EXPECT_EQ(T_VIEW_eReviewSlotType(1), THUMBNAIL_NONE);
  EXPECT_EQ(cursor(5), "good");
  draw();
  EXPECT_EQ(top(), kFirst);
}

TEST_F(Review, UpFromTheFirstWrapsToTheLastAlone) {
  card(0, "review-up");
  snapshots(5);
  draw();
  EXPECT_EQ(cursor(5), "good");
  EXPECT_EQ(cursor(5), "good");
  EXPECT_EQ(cursor(1), "good");  // back one: the slots rotate
  EXPECT_EQ(top(), std::string("/mnt/mmc0/SNAPSHOT/S00004.DAT"));
  EXPECT_EQ(T_VIEW_pcReviewSlotName(1), std::string("/mnt/mmc0/SNAPSHOT/S00003.DAT"));
  EXPECT_EQ(cursor(1), "good");
  EXPECT_EQ(top(), kFirst);
  EXPECT_EQ(cursor(1), "good");
  EXPECT_EQ(top(), kLast);
  EXPECT_EQ(T_VIEW_eReviewSlotType(1), THUMBNAIL_NONE);
  EXPECT_EQ(T_VIEW_eReviewSlotType(2), THUMBNAIL_NONE);
  EXPECT_EQ(cursor(2), "");  // not a direction
}

TEST_F(Review, FullImageShowsThePictureAndBrowsesImages) {
  card(0, "review-full");
  snapshots(2);
  recording(0);
  // S00002 (the newest) gets a picture written by our own encoder.
  BITMAP* picture = screen();
  std::string png;
  ASSERT_TRUE(T_MMC_bEncodePng(
      picture,
      [](void* c, const U8* p, U32 n) -> BOOLEAN {
        static_cast<std::string*>(c)->append(reinterpret_cast<const char*>(p), n);
        return TRUE;
      },
      &png, nullptr));
  TEST_WriteHostFile(host(0, "SNAPSHOT/S00002.PNG"), png);
  draw();
  ASSERT_EQ(top(), std::string("/mnt/mmc0/RECORD/R00001.DAT"));  // the newest entry
  EXPECT_EQ(cursor(5), "good");
  ASSERT_EQ(top(), std::string("/mnt/mmc0/SNAPSHOT/S00002.DAT"));
  EXPECT_EQ(cursor(3), "good");
  EXPECT_EQ(T_VIEW_eGetSRViewState(), SR_VIEW_FULLIMAGE);
  draw();
  // The page holds the picture exactly; the border and arrows are drawn over its edges.
  for (int y : {100, 300, 500})
    for (int x : {100, 400, 900}) EXPECT_EQ(pixel(x, y), pixel_of(picture, x, y)) << x << "," << y;
  EXPECT_EQ(pixel(0, 0), gCOLOR_pcolColorTable[241]);
  // Down: the next image (the recording is skipped), then it wraps to the first image.
  EXPECT_EQ(cursor(5), "good");
  EXPECT_EQ(top(), kLast);
  EXPECT_EQ(cursor(5), "good");
  EXPECT_EQ(top(), std::string("/mnt/mmc0/SNAPSHOT/S00002.DAT"));
  EXPECT_EQ(cursor(7), "good");
  EXPECT_EQ(T_VIEW_eGetSRViewState(), SR_VIEW_THUMBNAILS);
  EXPECT_EQ(cursor(7), "bad");
  G_BUFFERS_vFreeFullScreenBitmap(picture);
}

TEST_F(Review, EmptyListShowsTheEmptyFrame) {
  card(0, "review-empty");
  draw();
  const U16 frame = gCOLOR_pcolColorTable[241];
  EXPECT_EQ(pixel(50, 391), frame);
  EXPECT_EQ(pixel(311, 546), frame);
  EXPECT_EQ(pixel(52, 393), frame);
  EXPECT_EQ(pixel(60, 400), gCOLOR_pcolColorTable[238]);
  EXPECT_EQ(T_VIEW_eReviewSlotType(0), THUMBNAIL_NONE);
  EXPECT_EQ(cursor(3), "bad");
  EXPECT_TRUE(s_sonar->dialogs.empty());
}

TEST_F(Review, DeletingTheOnlyEntryEmptiesTheList) {
  card(0, "review-delete");
  snapshots(1);
  draw();
  ASSERT_EQ(top(), kLast);
  drain();
  T_VIEW_vDeleteCurrentImage();
  EXPECT_TRUE(signalled(SEMA_KEYCLICK_GOOD));
  draw();  // sends the deletion; the card task reports it
  EXPECT_FALSE(fs::exists(host(0, "SNAPSHOT/S00001.DAT")));
  EXPECT_EQ(T_VIEW_eReviewSlotType(0), THUMBNAIL_NONE);
  EXPECT_TRUE(s_sonar->dialogs.empty());
  draw();
  EXPECT_EQ(s_sonar->dialogs, std::vector<std::string>{"No Images Found"});
  T_VIEW_vDeleteAllImages();  // nothing left to delete
  EXPECT_TRUE(signalled(SEMA_KEYCLICK_BAD));
}

TEST_F(Review, PlaybackStartsOnlyWhenTheFileOpens) {
  card(0, "review-play");
  recording(0x2A1F0000);
  H_DATABASE_bUpdateEverythingU32(FCID("CPSP"), 13, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  draw();
  ASSERT_EQ(T_VIEW_eReviewSlotType(0), THUMBNAIL_RECORDING_TYPE);
  s_sonar->openResult = false;
  EXPECT_EQ(cursor(3), "bad");
  EXPECT_EQ(T_VIEW_eGetSRViewState(), SR_VIEW_THUMBNAILS);
  EXPECT_EQ(u32("CCST"), static_cast<U32>(STATE_SIMULATION));
  EXPECT_EQ(u32("CVEW"), 155u);
  EXPECT_EQ(u32("CPSP"), 13u);

  s_sonar->openResult = true;
  EXPECT_EQ(cursor(3), "good");
  EXPECT_EQ(s_sonar->opened.back(), "open /mnt/mmc0/RECORD/R00001.SON");
  EXPECT_EQ(T_VIEW_eGetSRViewState(), SR_VIEW_PLAYBACK);
  EXPECT_EQ(u32("CCST"), static_cast<U32>(STATE_PLAYBACK));
  EXPECT_EQ(u32("CVEW"), 53u);
  EXPECT_EQ(u32("CPSP"), 8u);
  EXPECT_EQ(u32("CRST"), 1000u);
  // Beam mask 0x2A1F0000: CHIRP on in mode 15 (bits 16-23: 16 + 15); N = 0xA: down-looking imaging on (bit 27) at the
  // "other" frequency, SSF4 462; side-looking imaging off (bit 28); K = 1: SSF4 462.
  EXPECT_EQ(u32("SCFE"), 1u);
  EXPECT_EQ(u32("SCFT"), 15u);
  EXPECT_EQ(u32("SCIE"), 1u);
  EXPECT_EQ(u32("SCJE"), 0u);
  EXPECT_EQ(u32("SDIF"), FCID("SSF4"));
  EXPECT_EQ(u32("SSIF"), FCID("SSF4"));
  EXPECT_EQ(u32("SSF4"), 462u);
  EXPECT_EQ(s_sonar->chirpMenus, 1);

  // Cursor right and left step the speed.
  EXPECT_EQ(cursor(3), "good");
  EXPECT_EQ(u32("CPSP"), 9u);
  EXPECT_EQ(cursor(7), "good");
  EXPECT_EQ(u32("CPSP"), 8u);

  // The card of the playback file goes: back to the thumbnails.
  T_VIEW_vReviewCardChanged(1, FALSE);
  EXPECT_EQ(T_VIEW_eGetSRViewState(), SR_VIEW_PLAYBACK);
  T_VIEW_vReviewCardChanged(0, FALSE);
  EXPECT_EQ(T_VIEW_eGetSRViewState(), SR_VIEW_THUMBNAILS);
  EXPECT_EQ(u32("CVEW"), 155u);
  EXPECT_EQ(u32("CCST"), static_cast<U32>(STATE_SIMULATION));
  EXPECT_EQ(u32("CPSP"), 13u);
}

// "Stop Playback" runs on the menu task, which must never wait for a pool block: with the pool
// of its Exit-key message empty, stopping from another view still ends the playback at once.
TEST_F(Review, StopPlaybackWithAnEmptyPoolEndsThePlaybackWithoutWaiting) {
  card(0, "review-stop");
  recording(0);
  draw();
  ASSERT_EQ(T_VIEW_eReviewSlotType(0), THUMBNAIL_RECORDING_TYPE);
  s_sonar->openResult = true;
  ASSERT_EQ(cursor(3), "good");
  ASSERT_EQ(T_VIEW_eGetSRViewState(), SR_VIEW_PLAYBACK);
  T_VIEW_pWindowSpec()->currentLayer = static_cast<LAYER_ID>(53);
  // The items the stop writes exist, as in the running unit (a new item waits for its block, as
  // the data store does for every task).
  T_MENU_vRemoveMenus();
  for (FOURCHARID id : {FCID("SCFE"), FCID("SCFT"), FCID("SCIE"), FCID("SCJE"), FCID("SDIF"), FCID("SSIF")}) {
    U32 u = 0;
    if (!H_DATABASE_bFetchU32(id, &u, nullptr, nullptr))
      H_DATABASE_bUpdateEverythingU32(id, 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  drain();

  std::vector<void*> taken;
  while (void* p = H_MEMORY_pvMallocNoWait(sizeof(MSG_KEY_CHANGE))) taken.push_back(p);
  ASSERT_EQ(H_MEMORY_pvMallocNoWait(sizeof(MSG_KEY_CHANGE)), nullptr);
  std::atomic<bool> bDone{false};
  ASSERT_EQ(TEST_StartTask(TASK_MENUTASK, [&bDone] {
              T_VIEW_vStopPlayback();
              bDone = true;
            }),
            0);
  const bool bReturned = TEST_WaitFor("the stop", [&] { return bDone.load(); }, 10000);
  for (void* p : taken) H_MEMORY_vFree(p);  // a waiting stop finishes once the blocks are back
  ASSERT_TRUE(TEST_WaitFor("the stop after the blocks came back", [&] { return bDone.load(); }, 30000));
  EXPECT_TRUE(bReturned) << "the stop waited for a pool block";
  EXPECT_EQ(T_VIEW_eGetSRViewState(), SR_VIEW_THUMBNAILS);
  EXPECT_EQ(u32("CCST"), static_cast<U32>(STATE_SIMULATION));
  EXPECT_EQ(u32("CPSP"), 13u);
  T_VIEW_pWindowSpec()->currentLayer = static_cast<LAYER_ID>(155);
}

TEST_F(Review, SonarSetUpFromBeamMasks) {
  // One case worked by hand: 0x43000000 (N = 3, bit 28 clear, K = 2), a recording made with
  // CHIRP off (bits 16-23 are 0): CHIRP stays off, whatever the imaging codes above.
  H_DATABASE_bUpdateEverythingU32(FCID("SCFT"), 7, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_VIEW_vSetupPlaybackSonar(0x43000000);
  EXPECT_EQ(u32("SCFE"), 0u);
  EXPECT_EQ(u32("SCFT"), 7u);
  EXPECT_EQ(u32("SCIE"), 0u);
  EXPECT_EQ(u32("SDIF"), FCID("SSF5"));
  EXPECT_EQ(u32("SSF5"), 812u);
  EXPECT_EQ(u32("SCJE"), 0u);
  EXPECT_EQ(u32("SSIF"), FCID("SSF1"));
  EXPECT_EQ(u32("SSF1"), 1210u);
  // K = 0 with N = 0xC (8 or more): "SSF4" 462 for both, down-looking imaging forced on.
  T_VIEW_vSetupPlaybackSonar(0x1C000000);
  EXPECT_EQ(u32("SCIE"), 1u);
  EXPECT_EQ(u32("SCJE"), 1u);
  EXPECT_EQ(u32("SDIF"), FCID("SSF4"));
  EXPECT_EQ(u32("SSIF"), FCID("SSF4"));
  EXPECT_EQ(u32("SSF4"), 462u);
  // Bits 16-23 as the writer sets them with CHIRP on: 16 plus the mode (0 and 13), with and
  // without imaging codes; below 16 (not written by the recorder) CHIRP is off.
  const struct {
    U32 mask, scfe, scft;
  } cases[] = {{0x00100000, 1, 0}, {0x221D0000, 1, 13}, {0x220F0000, 0, 7}, {0x22000000, 0, 7}};
  for (const auto& c : cases) {
    H_DATABASE_bUpdateEverythingU32(FCID("SCFT"), 7, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_VIEW_vSetupPlaybackSonar(c.mask);
    EXPECT_EQ(u32("SCFE"), c.scfe) << std::hex << c.mask;
    EXPECT_EQ(u32("SCFT"), c.scft) << std::hex << c.mask;
  }
}

TEST_F(Review, PlaybackSpeedRules) {
  struct Step {
    U32 cpsp;
    bool right;
    bool ok;
    U32 next;
  } steps[] = {{15, true, true, 7}, {15, false, false, 0}, {16, false, true, 5}, {16, true, false, 0},
               {2, false, false, 0},  {10, true, false, 0},  {2, true, true, 3},   {10, false, true, 9},
               {6, true, true, 7},    {6, false, true, 5},   {1, true, false, 0},  {13, false, false, 0}};
  for (const Step& s : steps) {
    U32 next = 0;
    EXPECT_EQ(T_VIEW_bNextPlaybackMode(s.cpsp, s.right ? TRUE : FALSE, &next), s.ok ? TRUE : FALSE) << s.cpsp;
    if (s.ok) {
      EXPECT_EQ(next, s.next) << s.cpsp;
    }
  }
  struct Kind {
    U32 cpsp;
    PLAYBACK_MENU_KIND kind;
  } kinds[] = {{1, PLAYBACK_MENU_NO_REW},  {15, PLAYBACK_MENU_NO_REW}, {11, PLAYBACK_MENU_NO_FWD},
               {16, PLAYBACK_MENU_NO_FWD}, {12, PLAYBACK_MENU_END_FILL}, {8, PLAYBACK_MENU_FULL}};
  for (const Kind& k : kinds) {
    T_VIEW_vReviewPlaybackStateChanged(k.cpsp);
    EXPECT_EQ(T_VIEW_eSpeedMenuKind(), k.kind) << k.cpsp;
  }
  T_VIEW_vReviewPlaybackStateChanged(17);  // outside 1-16: the kind stays
  EXPECT_EQ(T_VIEW_eSpeedMenuKind(), PLAYBACK_MENU_FULL);
  // "CPSM" 6 while "CPSP" 16 leaves "CPSP"; 6 while 8 pauses.
  H_DATABASE_bUpdateEverythingU32(FCID("CPSP"), 16, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_VIEW_vReviewPlaybackSpeedChanged(6);
  EXPECT_EQ(u32("CPSP"), 16u);
  H_DATABASE_bUpdateValueU32(FCID("CPSP"), 8, P_NORMAL);
  T_VIEW_vReviewPlaybackSpeedChanged(6);
  EXPECT_EQ(u32("CPSP"), 6u);
  U32 cpsm = 0;
  EXPECT_TRUE(T_VIEW_bSpeedFromPlayback(15, &cpsm));
  EXPECT_EQ(cpsm, 6u);
  EXPECT_FALSE(T_VIEW_bSpeedFromPlayback(13, &cpsm));
  // The icons of a paused beginning: pause active, the reverse icons not available.
  T_VIEW_vSetPlaybackIcons(15);
  const U8* icons = T_VIEW_pu8PlaybackIconStates();
  EXPECT_EQ(std::vector<U8>(icons, icons + 9), (std::vector<U8>{2, 2, 2, 1, 0, 0, 0, 0, 0}));
  T_VIEW_vSetPlaybackIcons(16);
  EXPECT_EQ(std::vector<U8>(icons, icons + 9), (std::vector<U8>{0, 0, 0, 1, 2, 2, 2, 0, 0}));
}

// What the view registered with the menu task since the last drain: per item name (English),
// its icon and, for a selector, the icons of its choices.
struct Registered {
  const ICON* icon = nullptr;
  std::vector<const ICON*> choices;
};
std::map<std::string, Registered> s_registered(void) {
  std::map<std::string, Registered> items;
  while (void* m = L_MBOX_Receive(M_MENU)) {
    auto* add = static_cast<MSG_ADD_MENU_ITEM*>(m);
    if (add->header.Cmd == CMD_ID_REGISTER_MENU_ITEM && add->descriptor.pMenuName != nullptr) {
      Registered& r = items[add->descriptor.pMenuName[0]];
      r.icon = add->pMenuIcon;
      if (add->descriptor.control == M_SELECTION_BOX) {
        const M_SELECTION_BOX_PARAMETERS& sel = add->descriptor.parameters.selector;
        for (U32 i = 0; i < sel.numberSelections && sel.pSelectionIcons != nullptr; i++) {
          r.choices.push_back(sel.pSelectionIcons[i]);
        }
      }
    }
    H_MEMORY_vDumpMail(m);
  }
  return items;
}

TEST_F(Review, HotMenuItemsCarryTheirIcons) {
  // The menu task's mailbox: the registrations are read from it here.
  H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  card(0, "review-menu-icons");
  snapshots(1);
  recording(0);
  drain();
  draw();  // the recording is the newest entry
  ASSERT_EQ(T_VIEW_eReviewSlotType(0), THUMBNAIL_RECORDING_TYPE);
  std::map<std::string, Registered> items = s_registered();
  const std::map<std::string, const ICON*> thumbnailsOfRecording = {
      {"Start Recording", &Review_Menu_Record_icon},
      {"Delete Recording", &Review_Menu_Delete_icon},
      {"Delete All Images", &Review_Menu_DeleteAll_icon},
      {"Delete All Recordings", &Review_Menu_DeleteAll_icon}};
  ASSERT_EQ(items.size(), thumbnailsOfRecording.size());
  for (const auto& [name, icon] : thumbnailsOfRecording) EXPECT_EQ(items[name].icon, icon) << name;

  EXPECT_EQ(cursor(5), "good");  // the picture: its own delete item
  ASSERT_EQ(T_VIEW_eReviewSlotType(0), THUMBNAIL_IMAGE_TYPE);
  items = s_registered();
  EXPECT_EQ(items["Delete Image"].icon, &Review_Menu_Delete_icon);
  EXPECT_EQ(items["Start Recording"].icon, &Review_Menu_Record_icon);

  T_VIEW_vToggleRecordingState();
  ASSERT_EQ(T_VIEW_eGetSRViewState(), SR_VIEW_RECORDING);
  items = s_registered();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items["Stop Recording"].icon, &Review_Menu_Stop_icon);

  T_VIEW_vSetSRViewState(SR_VIEW_PLAYBACK);
  items = s_registered();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items["Stop Playback"].icon, &Review_Menu_Stop_icon);
  EXPECT_EQ(items["Playback Speed"].icon, &Review_Menu_Speed_icon);
  // The full speed menu: begin, fast and slower rewind, reverse, slow reverse, pause, slow
  // forward, forward, the two fast forwards, end.
  EXPECT_EQ(items["Playback Speed"].choices,
            (std::vector<const ICON*>{&Speed_Begin_icon, &Speed_Rewind4x_icon, &Speed_Rewind2x_icon,
                                      &Speed_Reverse_icon, &Speed_ReverseSlow_icon, &Speed_Pause_icon,
                                      &Speed_ForwardSlow_icon, &Speed_Forward_icon, &Speed_Forward2x_icon,
                                      &Speed_Forward4x_icon, &Speed_End_icon}));
  // Paused at the end: no forward choices.
  T_VIEW_vReviewPlaybackStateChanged(16);
  items = s_registered();
  EXPECT_EQ(items["Playback Speed"].choices,
            (std::vector<const ICON*>{&Speed_Begin_icon, &Speed_Rewind4x_icon, &Speed_Rewind2x_icon,
                                      &Speed_Reverse_icon, &Speed_ReverseSlow_icon, &Speed_Pause_icon}));
  T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
}

// The view with a snapshot on the card, in English and in a 16-bit language: the arrows at
// their places, every information row with its label in the language's text form and face.
void s_vSetLanguage(U32 language) {
  H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), language, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_WSTRING_vUpdateCurrentLanguage();
}

TEST_F(Review, TheViewShowsItsIconsAndTextsInEnglishAndIn16BitLanguages) {
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  card(0, "review-texts");
  fs::create_directories(host(0, "SNAPSHOT"));
  TestWaypoint w;
  w.name = "HARBOUR";
  w.time = 1700000000;
  w.x = 1200000;
  w.y = 6700000;
  TEST_WriteHostFile(host(0, "SNAPSHOT/S00001.DAT"), TEST_ThumbnailFileBytes(true, w));
  struct Restore {
    ~Restore() { s_vSetLanguage(LANGUAGE_ENGLISH); }
  } restore;
  BITMAP* reference = G_BUFFERS_pCreateFullScreenBitmap();
  const COLOR sentinel = 0x0841;
  for (U32 language : {0u, 24u}) {
    SCOPED_TRACE("language " + std::to_string(language));
    s_vSetLanguage(language);
    ASSERT_EQ(U_WSTRING_bIsUnicodeLanguage() != FALSE, language >= 22);
    T_VIEW_vReset();
    T_VIEW_vStart();
    T_VIEW_pWindowSpec()->currentLayer = static_cast<LAYER_ID>(155);
    draw();  // the first frame asks the card task for the slot
    draw();
    ASSERT_EQ(top(), kLast);

    // Icons: every pixel an icon sets is in the frame at the icon's place.
    struct Placed {
      const ICON* icon;
      PIXEL x, y;
    } placed[] = {{&Review_Up_Arrow, 50 + (256 - static_cast<PIXEL>(Review_Up_Arrow.nWidth)) / 2 + 3, 391 + 160},
                  {&Review_Down_Arrow, 50 + (256 - static_cast<PIXEL>(Review_Down_Arrow.nWidth)) / 2 + 3,
                   391 - static_cast<PIXEL>(Review_Down_Arrow.nHeight) - 7},
                  {&Review_Right_Arrow, 50 + 263, 391 + (150 - static_cast<PIXEL>(Review_Right_Arrow.nHeight)) / 2}};
    for (const Placed& p : placed) {
      G_BMP_vSet(reference, sentinel);
      POINT at = {p.x, p.y};
      G_ICON_vPut(reference, p.icon, &at);
      size_t set = 0;
      for (PIXEL y = p.y; y < p.y + static_cast<PIXEL>(p.icon->nHeight); y++) {
        for (PIXEL x = p.x; x < p.x + static_cast<PIXEL>(p.icon->nWidth); x++) {
          const U16 expected = pixel_of(reference, x, y);
          if (expected == sentinel) continue;
          set++;
          ASSERT_EQ(pixel(x, y), expected) << x << "," << y;
        }
      }
      EXPECT_GT(set, 20u);
    }

    // Texts: the title, then the rows Name, Latitude, Longitude and Created 30 pixels apart,
    // each label drawn exactly as the language's text in its face, and a value at the right.
    const FONT_DEF* regular = U_FONTS_pRegularFont(16);
    struct Row {
      const char* label;
      PIXEL y;
    } rows[] = {{"Name:", 509}, {"Latitude:", 479}, {"Longitude:", 449}, {"Created:", 419}};
    for (const Row& r : rows) {
      char text[64] = {};
      if (language >= 22) {
        U_WSTRING_vWidenNarrowText(text, r.label, sizeof text);
      } else {
        std::snprintf(text, sizeof text, "%s", r.label);
      }
      G_BMP_vSet(reference, gCOLOR_pcolColorTable[238]);
      POINT at = {414, r.y};
      G_STRING_vPut(reference, gCOLOR_pcolColorTable[35], &at, regular, text);
      const PIXEL width = static_cast<PIXEL>(G_STRING_u32GetWidth(regular, text));
      ASSERT_GT(width, 10) << r.label;
      size_t ink = 0, valueInk = 0;
      for (PIXEL y = r.y - 8; y < r.y + 20; y++) {
        for (PIXEL x = 414; x < 414 + width; x++) {
          ink += pixel_of(reference, x, y) != gCOLOR_pcolColorTable[238];
          EXPECT_EQ(pixel(x, y), pixel_of(reference, x, y)) << r.label << " at " << x << "," << y;
        }
        for (PIXEL x = 870; x < 963; x++) valueInk += pixel(x, y) != gCOLOR_pcolColorTable[238];
      }
      EXPECT_GT(ink, 20u) << r.label;
      EXPECT_GT(valueInk, 20u) << r.label << ": its value";
    }
    // The date under the last row, and nothing in the three rows a picture does not have.
    size_t dateInk = 0, spareInk = 0;
    for (PIXEL y = 419 - 26 - 8; y < 419 - 26 + 14; y++)
      for (PIXEL x = 870; x < 963; x++) dateInk += pixel(x, y) != gCOLOR_pcolColorTable[238];
    for (PIXEL y = 300; y < 370; y++)
      for (PIXEL x = 414; x < 963; x++) spareInk += pixel(x, y) != gCOLOR_pcolColorTable[238];
    EXPECT_GT(dateInk, 20u);
    EXPECT_EQ(spareInk, 0u);
    size_t titleInk = 0;
    for (PIXEL y = 565; y < 595; y++)
      for (PIXEL x = 600; x < 800; x++) titleInk += pixel(x, y) != gCOLOR_pcolColorTable[238];
    EXPECT_GT(titleInk, 50u) << "the title";
  }
  G_BUFFERS_vFreeFullScreenBitmap(reference);
}

TEST_F(Review, Figures) {
  EXPECT_EQ(T_VIEW_u32RecordingSizeKB(1000, 4096), 4000u);
  EXPECT_EQ(T_VIEW_u32RecordingSizeKB(100000, 65536), 6400000u);  // the product needs 64 bits
  struct Size {
    U32 kb;
    const char* text;
  } sizes[] = {{2097152, "2.0GB"}, {51200, "50.0MB"}, {512000, "500MB"}, {1048576, "1.0GB"}, {102400, "100MB"}};
  for (const Size& s : sizes) {
    char text[16];
    T_VIEW_vFormatCardSize(s.kb, text, sizeof text);
    EXPECT_STREQ(text, s.text) << s.kb;
  }
  SONAR_RECORD_THUMB_HEADER h = {};
  h.u32FirstPingPeriodMs = 70;
  EXPECT_EQ(T_VIEW_u32AveragePingPeriod(&h), 70u);  // no pings: the first period
  h.u32NumberOfPings = 1000;
  h.u32TotalTimeMs = 90000;
  h.u32BeamMask = 0x2A0F0000;  // 7 bits
  EXPECT_EQ(T_VIEW_u32AveragePingPeriod(&h), 630u);
  struct Bar {
    U32 n, b;
    S32 y;
    U32 h;
  } bars[] = {{1, 1, 1, 597}, {2, 1, 300, 597}, {5, 3, 240, 358}, {200, 200, 1, 10}, {0, 0, 598, 0}};
  for (const Bar& bar : bars) {
    S32 y = -1;
    U32 height = 1;
    T_VIEW_vScrollBarGeometry(bar.n, bar.b, &y, &height);
    EXPECT_EQ(y, bar.y) << bar.n << " " << bar.b;
    EXPECT_EQ(height, bar.h) << bar.n << " " << bar.b;
  }
}

}  // namespace
