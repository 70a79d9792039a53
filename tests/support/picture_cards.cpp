// The card fixture of the picture tests.
#include "support/picture_cards.h"

#include <cstring>

#include "board/host/hostfs.h"
#include "board/host/sd_slots.h"
#include "unit/cards/t_mmc.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_sema.h"
#include "gfx/raster/g_buffers.h"
#include "support/card_doubles.h"
#include "support/service_fixture.h"
#include "unit/snapshot/t_view_review.h"
#include "unit/snapshot/t_view_snapshot.h"
#include "unit/unit_seams.h"

// The recorders are plain functions without a fixture object, so they reach the record through
// this pointer. It is set only between SetUp and TearDown.
PictureCalls* PictureCards::calls_ = nullptr;

namespace {

void namedMark(const char* sName, U8, POINT* pPt, BOOLEAN* pbValid) {
  PictureCalls* c = PictureCards::calls_;
  c->namedMarks++;
  // Copies exactly 12 bytes without looking for a terminator, so the caller's name must have that
  // many.
  c->lastMarkName.assign(sName, 12);
  *pbValid = FALSE;
  // The point is written only when the test wants a valid mark; otherwise the caller's value
  // stays.
  if (c->markValid) {
    *pPt = c->markPoint;
    *pbValid = TRUE;
  }
}
void mark(void) { PictureCards::calls_->marks++; }
WAYPOINT* getWaypoint(U32) {
  // Points into the record itself, so it is valid only until TearDown deletes it.
  return PictureCards::calls_->waypointExists ? &PictureCards::calls_->waypoint : nullptr;
}
const UNIT_SEAMS s_recorder = [] {
  UNIT_SEAMS seams{};
  seams.T_NAV_vHandleNamedMarkWithIcon = namedMark;
  seams.T_NAV_vHandleMark = mark;
  seams.T_NAV_pGetWaypoint = getWaypoint;
  return seams;
}();

}  // namespace

void PictureCards::SetUp() {
  TEST_vServiceInit();
  HOSTFS_vInit();
  SD_SLOTS_vStart();
  HOSTFS_vResetMounts();
  T_MMC_vResetState();
  // Takes out cards that an earlier test left in the slots.
  for (U32 slot = 0; slot < 2; slot++) {
    if (SD_SLOTS_bHoldsCard(slot)) SD_SLOTS_bRemove(slot);
  }
  // The record must exist before the table is installed, as the recorders use it unchecked.
  calls_ = new PictureCalls();
  UNIT_vSetSeams(&s_recorder);
  T_VIEW_vSnapshotReset();
  T_VIEW_vReviewReset();
  T_MMC_vResetThumbnailList();
  // Each successful wait takes one count, so this loop removes signals left from before.
  while (semaPending(SEMA_VIEW_RELEASE_BITMAP)) {
  }
}

void PictureCards::TearDown() {
  for (U32 slot = 0; slot < 2; slot++) {
    HOSTFS_umount(slot == 0 ? "/mnt/mmc0" : "/mnt/mmc1");
    if (SD_SLOTS_bHoldsCard(slot)) SD_SLOTS_bRemove(slot);
  }
  HOSTFS_vResetMounts();
  T_MMC_vResetState();
  // The recorders go out of use before their record is deleted.
  UNIT_vSetSeams(nullptr);
  T_MMC_vResetThumbnailList();
  delete calls_;
  calls_ = nullptr;
}

// Inserts, mounts, then sets the card flags directly. The expectations do not stop the test, so
// the path is returned even after a failure.
std::string PictureCards::card(U32 slot, const std::string& name) {
  folders_[slot] = TEST_CardFolder(name);
  SD_SLOT_CARD options = {};
  EXPECT_TRUE(SD_SLOTS_bInsert(slot, folders_[slot].c_str(), &options));
  EXPECT_EQ(HOSTFS_mount(slot == 0 ? "/dev/mmcblk0p1" : "/dev/mmcblk2p1", slot == 0 ? "/mnt/mmc0" : "/mnt/mmc1", "msdos",
                         0, "check=r"),
            0);
  T_MMC_vClearCardFlags(static_cast<S32>(slot), 0xFF);
  T_MMC_vSetCardFlags(static_cast<S32>(slot), CARD_FLAG_CARD_PRESENT | CARD_FLAG_WRITE_ENABLED);
  return folders_[slot];
}

void PictureCards::eject(U32 slot) {
  HOSTFS_umount(slot == 0 ? "/mnt/mmc0" : "/mnt/mmc1");
  if (SD_SLOTS_bHoldsCard(slot)) SD_SLOTS_bRemove(slot);
  T_MMC_vClearCardFlags(static_cast<S32>(slot), 0xFF);
}

BITMAP* PictureCards::screen() {
  BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
  U16* p = reinterpret_cast<U16*>(b->pBuffer);
  // Rows are stepped by the buffer's own pixel width, which need not be 1024.
  for (U32 r = 0; r < 600; r++)
    for (U32 x = 0; x < 1024; x++) p[r * b->__u32PixelWidthOfBuffer + x] = pixel(x, r);
  return b;
}

// Asking consumes a pending count, so a second call can answer differently.
bool PictureCards::semaPending(SEMA sema) { return L_SEMA_WaitTicks(sema, 0) == 0; }
