// The snapshot freeze and hand-over: the triggers and the capture setting, the frozen frames,
// the release, a freeze without the card task, the pause of a playback, picture loads and the
// preview border.
#include "unit/snapshot/t_view_snapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/devices/h_display.h"
#include "unit/cards/t_mmc.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/view/t_view.h"
#include "gfx/view/t_view_frame.h"
#include "unit/snapshot/t_view_review.h"
#include "unit/unit_seams.h"
#include "support/service_fixture.h"
#include "support/view_doubles.h"

namespace {

// What the doubles below observe during one test. The seam table takes plain function pointers, so
// the doubles reach this record through s_seen instead of a capture. toggles and cpspAtToggle grow
// together: entry n of one belongs to entry n of the other.
struct Seen {
  std::vector<BOOLEAN> toggles;
  std::vector<U32> cpspAtToggle;
  int markKeys = 0;
  std::vector<void*> sent;  // what reached the card task's mailbox, in order
};
Seen* s_seen = nullptr;

// Reads "CPSP" at the moment of the call, not after the test's action, so a test can prove that
// the playback was already paused when the freeze began.
void toggle(BOOLEAN b) {
  s_seen->toggles.push_back(b);
  U32 cpsp = 0;
  H_DATABASE_bFetchU32(FCID("CPSP"), &cpsp, nullptr, nullptr);
  s_seen->cpspAtToggle.push_back(cpsp);
}
void markKey(void) { s_seen->markKeys++; }
// Static storage keeps the table alive for as long as UNIT_vSetSeams holds its address.
const UNIT_SEAMS s_recorder = [] {
  UNIT_SEAMS s{};
  s.T_CHART_3D_vToggleDisplayUpdateFreeze = toggle;
  s.T_NAV_vHandleMarkKey = markKey;
  return s;
}();

// The card task is present when its mailbox item "TMMC" is; what the freeze sends it waits in
// that mailbox.
void s_vCardTask(bool bPresent) {
  if (bPresent) {
    H_DATABASE_bUpdateEverythingU32(FCID("TMMC"), M_MMC, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  } else {
    H_DATABASE_vDeleteEntry(FCID("TMMC"));
  }
}

// No card task runs here: the test plays its part, reading the requests from M_MMC with sent() and
// reporting the end of a save with release(). Each test starts with the card task's item present,
// the capture setting off and the mailboxes empty.
class Freeze : public testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_VIEW_vReset();
    TEST_vInstallViewDoubles();
    TEST_vFreshDisplay();
    COLOR_vSetStandardPalette();
    s_seen = new Seen();
    // s_seen is set first, because the doubles use it without a check.
    UNIT_vSetSeams(&s_recorder);
    while (void* m = L_MBOX_Receive(M_MMC)) H_MEMORY_vDumpMail(m);
    s_vCardTask(true);
    drain();
    T_VIEW_vStart();
    // Creates the item with all its attributes; the tests then change only its value.
    H_DATABASE_bUpdateEverythingU32(FCID("SCSC"), CAPTURE_OFF, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  void TearDown() override {
    // sent() empties the mailbox once more, so messages that no test looked at are freed too.
    for (void* m : sent()) {
      auto* header = static_cast<GENERIC_MESSAGE*>(m);
      // A picture load carries its file name in a block of its own, which has to go before the
      // message that points to it.
      if (header->Cmd == CMD_ID_LOAD_BMP) H_MEMORY_vFree(static_cast<MSG_LOAD_BITMAP*>(m)->pFileName);
      H_MEMORY_vFree(m);
    }
    drain();
    T_VIEW_vReset();
    // The doubles are unhooked before the record they write to is deleted.
    UNIT_vSetSeams(nullptr);
    TEST_vRemoveViewDoubles();
    delete s_seen;
  }
  static void drain() {
    while (void* message = L_MBOX_Receive(M_VIEW)) H_MEMORY_vDumpMail(message);
    while (void* message = L_MBOX_Receive(M_MENU)) H_MEMORY_vDumpMail(message);
    // Pending means not signalled here: after a drain, signalled() reports only what the next
    // action raises.
    for (SEMA s : {SEMA_VIEW_UPDATE, SEMA_KEYCLICK_BAD, SEMA_KEYCLICK_GOOD, SEMA_VIEW_RELEASE_BITMAP}) L_SEMA_SetPending(s);
  }
  // Waits one tick at most, so a signal that never comes costs a test almost no time.
  static bool signalled(SEMA sema) { return L_SEMA_WaitTicks(sema, 1) == 0; }
  // Calls the handler directly instead of posting to M_VIEW, so the effects can be checked as soon
  // as this returns.
  static void key(U32 k) {
    auto* message = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
    message->header.Cmd = CMD_ID_KEY_CHANGE;
    message->key = k;
    message->state = KEY_DOWN;
    T_VIEW_vHandleMessage(message);
  }
  // Moves new mail into the record and returns everything since the start of the test. Entries are
  // never removed, so sent()[0] stays the first message however often this is called.
  static std::vector<void*>& sent() {
    while (void* m = L_MBOX_Receive(M_MMC)) s_seen->sent.push_back(m);
    return s_seen->sent;
  }
  static int dumpsSent() {
    int n = 0;
    for (void* m : sent()) n += static_cast<GENERIC_MESSAGE*>(m)->Cmd == CMD_ID_SCREEN_DUMP ? 1 : 0;
    return n;
  }
  static bool frozen() { return T_VIEW_pu16FrozenScreen() != nullptr; }
  // The two reports that end a snapshot, in order: the first gives up the frozen screen, the
  // second allows the next capture.
  static void release() {
    T_VIEW_vHandleSemaphore(SEMA_VIEW_RELEASE_BITMAP);
    T_VIEW_vSnapshotSaveComplete();
  }
};

// The steps share one fixture and depend on their order. good, bad and frozen describe the single
// step, while dumps and markKeys are running totals: soft key 1 expects 2 dumps because the first
// Mark already sent one, and the two refused steps between them added none.
TEST_F(Freeze, CaptureSettingAndKeys) {
  struct Step {
    const char* what;
    U32 scsc;
    int input;  // 0 Mark, 1 soft key 1, 2 long Mark, 3 release
    bool good, bad, frozen;
    int dumps, markKeys;
  } steps[] = {
      {"SCSC on, Mark freezes", CAPTURE_ON, 0, true, false, true, 1, 0},
      {"Mark again before the save ends", CAPTURE_ON, 0, false, true, true, 1, 0},
      {"long Mark while one is pending", CAPTURE_ON, 2, false, true, true, 1, 0},
      {"release", CAPTURE_ON, 3, false, false, false, 1, 0},
      {"soft key 1 with SCSC on", CAPTURE_ON, 1, true, false, true, 2, 0},
      {"release", CAPTURE_ON, 3, false, false, false, 2, 0},
      {"SCSC off: Mark is the navigation task's", CAPTURE_OFF, 0, true, false, false, 2, 1},
      {"SCSC off: soft key 1 does nothing", CAPTURE_OFF, 1, false, true, false, 2, 1},
      {"SCSC confirm: refused", CAPTURE_CONFIRM, 0, false, true, false, 2, 1},
      {"long Mark ignores SCSC", CAPTURE_OFF, 2, true, false, true, 3, 1},
      {"release", CAPTURE_OFF, 3, false, false, false, 3, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    H_DATABASE_bUpdateValueU32(FCID("SCSC"), s.scsc, P_NORMAL);
    // Drained after the setting is written and before the input, so the key-clicks checked below
    // belong to this step.
    drain();
    switch (s.input) {
      case 0: key(KEY_BIT_MARK); break;
      case 1: key(KEY_BIT_SOFT1); break;
      case 2: T_VIEW_vHandleSemaphore(SEMA_KEYBOARD_LONG_MARK); break;
      default: release(); break;
    }
    EXPECT_EQ(signalled(SEMA_KEYCLICK_GOOD), s.good);
    EXPECT_EQ(signalled(SEMA_KEYCLICK_BAD), s.bad);
    EXPECT_EQ(frozen(), s.frozen);
    EXPECT_EQ(dumpsSent(), s.dumps);
    EXPECT_EQ(s_seen->markKeys, s.markKeys);
  }
}

TEST_F(Freeze, FrozenFramesAndRelease) {
  // Cleared so that the last timer call recorded is one the capture made.
  TEST_ViewRecord().timers.clear();
  T_VIEW_vScreenCapture();
  ASSERT_TRUE(frozen());
  ASSERT_EQ(dumpsSent(), 1);
  auto* dump = static_cast<MSG_GET_SCREEN_DUMP*>(sent()[0]);
  ASSERT_NE(dump->pBitmap, nullptr);
  // The message points at the very pixels on show, not at a second copy, so what is saved is what
  // the user saw.
  EXPECT_EQ(static_cast<const void*>(dump->pBitmap->pBuffer), static_cast<const void*>(T_VIEW_pu16FrozenScreen()));
  ASSERT_FALSE(TEST_ViewRecord().timers.empty());
  const TEST_VIEW_TIMER_CALL start = TEST_ViewRecord().timers.back();
  EXPECT_TRUE(start.bStart);
  EXPECT_EQ(start.u32Start, 500u);
  EXPECT_EQ(start.u32Recur, 500u);
  EXPECT_EQ(start.sema, SEMA_TIMER_VIEW_UPDATE);
  EXPECT_EQ(s_seen->toggles, std::vector<BOOLEAN>{TRUE});
  // The frozen copy is what each tick shows.
  U16* pixels = reinterpret_cast<U16*>(dump->pBitmap->pBuffer);
  // The factor is odd, so the 16-bit pattern repeats only after 65536 pixels and a shifted copy
  // would show. Pixel 12345 holds 86415 - 65536 = 20879.
  for (int i = 0; i < 1024 * 600; i++) pixels[i] = static_cast<U16>(i * 7);
  T_VIEW_vHandleSemaphore(SEMA_TIMER_VIEW_UPDATE);
  const std::vector<U16> screen = TEST_ScreenPixels();
  EXPECT_EQ(screen[0], 0);
  EXPECT_EQ(screen[12345], static_cast<U16>(12345 * 7));
  EXPECT_FALSE(T_VIEW_bOkToCapture());

  TEST_ViewRecord().timers.clear();
  // Only the first half of release(), to check the state between the two reports.
  T_VIEW_vHandleSemaphore(SEMA_VIEW_RELEASE_BITMAP);
  EXPECT_FALSE(frozen());
  ASSERT_FALSE(TEST_ViewRecord().timers.empty());
  EXPECT_FALSE(TEST_ViewRecord().timers.back().bStart);
  EXPECT_EQ(s_seen->toggles, (std::vector<BOOLEAN>{TRUE, FALSE}));
  EXPECT_FALSE(T_VIEW_bOkToCapture());  // until the save-complete call
  T_VIEW_vSnapshotSaveComplete();
  EXPECT_TRUE(T_VIEW_bOkToCapture());
  EXPECT_EQ(T_VIEW_u32TakeLatestThumbnailType(), static_cast<U32>(THUMBNAIL_IMAGE_TYPE));
  // Taking the type also clears it, so the second call finds none.
  EXPECT_EQ(T_VIEW_u32TakeLatestThumbnailType(), static_cast<U32>(THUMBNAIL_NONE));
}

// A refused freeze must leave nothing behind: no display toggle and no pending capture. The second
// half proves it, as the same key works once the card task's item is back.
TEST_F(Freeze, NoCardTaskNoFreeze) {
  s_vCardTask(false);
  T_VIEW_vHandleSemaphore(SEMA_KEYBOARD_LONG_MARK);
  EXPECT_TRUE(signalled(SEMA_KEYCLICK_BAD));
  EXPECT_FALSE(frozen());
  EXPECT_TRUE(s_seen->toggles.empty());
  EXPECT_TRUE(T_VIEW_bOkToCapture());
  s_vCardTask(true);
  T_VIEW_vHandleSemaphore(SEMA_KEYBOARD_LONG_MARK);
  EXPECT_TRUE(signalled(SEMA_KEYCLICK_GOOD));
  EXPECT_TRUE(frozen());
  EXPECT_EQ(dumpsSent(), 1);
}

TEST_F(Freeze, RecordingRefusesAndPlaybackPausesFirst) {
  T_VIEW_vSetSRViewState(SR_VIEW_RECORDING);
  // Discards whatever the change of state raised, so the bad click below comes from the long Mark.
  drain();
  T_VIEW_vHandleSemaphore(SEMA_KEYBOARD_LONG_MARK);
  EXPECT_TRUE(signalled(SEMA_KEYCLICK_BAD));
  EXPECT_FALSE(frozen());
  H_DATABASE_bUpdateValueU32(FCID("SCSC"), CAPTURE_ON, P_NORMAL);
  key(KEY_BIT_MARK);  // the setting counts as off while recording
  EXPECT_EQ(s_seen->markKeys, 1);
  EXPECT_FALSE(frozen());

  T_VIEW_vSetSRViewState(SR_VIEW_PLAYBACK);
  U32 cpsp = 0;
  H_DATABASE_bFetchU32(FCID("CPSP"), &cpsp, nullptr, nullptr);
  // Entering playback sets "CPSP" to 8, the running state that the freeze has to pause.
  ASSERT_EQ(cpsp, 8u);
  T_VIEW_vHandleSemaphore(SEMA_KEYBOARD_LONG_MARK);
  EXPECT_TRUE(frozen());
  // A single toggle also shows that the two attempts while recording never reached the display.
  ASSERT_EQ(s_seen->cpspAtToggle.size(), 1u);
  // 6 is the pause, already written when the display was frozen.
  EXPECT_EQ(s_seen->cpspAtToggle[0], 6u);
}

TEST_F(Freeze, PictureRequests) {
  BITMAP* bitmap = nullptr;
  char name[] = "/mnt/mmc0/SNAPSHOT/S00001.DAT";
  // The checks are relative to this number, so they do not depend on earlier requests.
  const U32 before = T_VIEW_u32LatestRequestID();
  ASSERT_TRUE(T_VIEW_bRequestSnapshotImage(&bitmap, name, SEMA_KEYCLICK_GOOD));
  ASSERT_NE(bitmap, nullptr);
  // Nobody has served the mailbox yet, so this pixel was written by the request itself, before any
  // picture is loaded.
  EXPECT_EQ(reinterpret_cast<U16*>(bitmap->pBuffer)[0], 0xA514);
  ASSERT_EQ(sent().size(), 1u);
  auto* load = static_cast<MSG_LOAD_BITMAP*>(sent()[0]);
  EXPECT_EQ(load->header.Cmd, CMD_ID_LOAD_BMP);
  // The caller passes the .DAT name of the entry; the request swaps the extension for the
  // picture's.
  EXPECT_STREQ(load->pFileName, "/mnt/mmc0/SNAPSHOT/S00001.PNG");
  EXPECT_EQ(load->pBitmap, bitmap);
  EXPECT_EQ(load->header.msghdr.sema, SEMA_KEYCLICK_GOOD);
  EXPECT_EQ(load->u32RequestID, before + 1);
  // The message carries its own number and a pointer to the running one; the two are equal until a
  // newer request is made.
  EXPECT_EQ(*load->pu32LatestRequestID, before + 1);
  // TearDown frees the message and its name but not the bitmap. The page goes first, because its
  // address is read from the header.
  H_DISPLAY_vFreeDisplayBuffer(bitmap->pBuffer);
  G_BUFFERS_vFreeFullScreenBitmapHeader(bitmap);

  // No free page: FALSE and a null bitmap.
  std::vector<U32*> pages;
  while (U32* p = H_DISPLAY_pu32GetDisplayBuffer()) pages.push_back(p);
  // Every display page is now held by the test, so the request cannot get one.
  bitmap = nullptr;
  EXPECT_FALSE(T_VIEW_bRequestSnapshotImage(&bitmap, name, 0));
  EXPECT_EQ(bitmap, nullptr);
  // Returned so that later tests find the pages free.
  for (U32* p : pages) H_DISPLAY_vFreeDisplayBuffer(p);
}

TEST_F(Freeze, PreviewBorderIsThreeBoxesInEntry241) {
  BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
  POINT origin = {0, 0};
  // A background of 0 lets a drawn pixel be told from an untouched one; the check that entry 241
  // is not 0 rests on it.
  G_BOX_vDrawFilled(b, 0, &origin, 1024, 600);
  T_VIEW_vDrawSnapshotPreviewBorder(b);
  const U16* p = reinterpret_cast<const U16*>(b->pBuffer);
  // y counts up from the bottom while the buffer starts with the top row: y = 0 is buffer row 599.
  auto at = [&](int x, int y) { return p[(599 - y) * b->__u32PixelWidthOfBuffer + x]; };
  const U16 c = gCOLOR_pcolColorTable[241];
  ASSERT_NE(c, 0);
  // Box i lies i pixels in from the edge, so its corners are (i, i) and (1023 - i, 599 - i). The
  // other two points lie on its bottom and right sides.
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(at(i, i), c);
    EXPECT_EQ(at(1023 - i, 599 - i), c);
    EXPECT_EQ(at(512, i), c);
    EXPECT_EQ(at(1023 - i, 300), c);
  }
  // The first pixel inside the third box: the border is exactly three pixels wide.
  EXPECT_EQ(at(3, 3), 0);
  EXPECT_EQ(at(512, 300), 0);
  G_BUFFERS_vFreeFullScreenBitmap(b);
}

}  // namespace
