// The snapshot freeze and hand-over, and picture loads for the review view and the preview.
#include "unit/snapshot/t_view_snapshot.h"

#include <cstdio>
#include <cstring>

#include "board/devices/h_display.h"
#include "unit/cards/t_mmc.h"
#include "unit/snapshot/t_mmc_thumbnails.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/view/t_view_frame.h"
#include "unit/snapshot/t_view_review.h"
#include "gfx/gfx_seams.h"
#include "unit/unit_seams.h"

namespace {

constexpr U32 CARD_TASK_PRIORITY = 3;
constexpr U32 COLOR_GREY = 34;
constexpr U32 COLOR_BORDER = 241;
constexpr U32 PLAYBACK_MODE_PAUSED = 6;

// TRUE while no snapshot is waiting to be saved: s_vFreeze clears it and either save-complete call
// sets it again. It is atomic because those calls come from other tasks.
std::atomic<BOOLEAN> s_bOkToCapture{TRUE};
std::atomic<U32> s_u32LatestType{THUMBNAIL_NONE};
std::atomic<U32> s_u32LatestRequestID{0};
// The page of the latest request, under the thumbnail slots' lock.
BITMAP* s_pLatestPage = nullptr;
// Non-null means a snapshot is pending. The pointer also lets a release free the page and unfreeze
// the charts just once, however often the release is called.
BITMAP* s_pFrozenBitmap = nullptr;
TIMER_INFO* s_pFrozenTimer = nullptr;

BOOLEAN s_bCardMailbox(MBOX* pMailbox) {
  U32 u32Mailbox = 0;
  if (!H_DATABASE_bFetchU32(FCID("TMMC"), &u32Mailbox, nullptr, nullptr)) return FALSE;
  if (pMailbox != nullptr) *pMailbox = static_cast<MBOX>(u32Mailbox);
  return TRUE;
}
BOOLEAN s_bCardTaskPresent(void) { return s_bCardMailbox(nullptr); }
// TRUE only when the mailbox took the message. On FALSE the message still belongs to the caller,
// who must free it and anything it points to.
BOOLEAN s_bSend(void* pMessage) {
  MBOX mailbox = 0;
  if (!s_bCardMailbox(&mailbox)) return FALSE;
  auto* pHeader = static_cast<GENERIC_MESSAGE*>(pMessage);
  return L_MBOX_Send(mailbox, pMessage, CARD_TASK_PRIORITY, pHeader->msghdr.sema) == 0 ? TRUE : FALSE;
}

// Freezes the screen and sends it to the card task. Without the card task nothing would ever
// release the freeze, so none is made.
void s_vFreeze(void) {
  if (!s_bCardTaskPresent()) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  if (T_VIEW_eGetSRViewState() == SR_VIEW_PLAYBACK) {
    // Playback is paused before the screen is copied. Releasing the freeze does not write the
    // earlier CPSP value back.
    H_DATABASE_bUpdateValueU32(FCID("CPSP"), PLAYBACK_MODE_PAUSED, 2);
  }
  UNIT_SEAM(T_CHART_3D_vToggleDisplayUpdateFreeze)(TRUE);
  BITMAP* pBitmap = G_BUFFERS_pCreateFullScreenBitmap();
  if (pBitmap == nullptr || pBitmap->pBuffer == nullptr) {
    // A header can come back without a pixel buffer, so it is freed here, and the chart freeze set
    // above is undone before giving up.
    if (pBitmap != nullptr) G_BUFFERS_vFreeFullScreenBitmap(pBitmap);
    UNIT_SEAM(T_CHART_3D_vToggleDisplayUpdateFreeze)(FALSE);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  H_DISPLAY_vScreenDump(reinterpret_cast<SCREEN_BUFFER*>(pBitmap->pBuffer));
  s_pFrozenBitmap = pBitmap;
  T_VIEW_vSetFrozenScreen(reinterpret_cast<const U16*>(pBitmap->pBuffer));
  if (s_pFrozenTimer == nullptr) s_pFrozenTimer = L_TIMER_Allocate();
  GFX_SEAM(L_TIMER_Start)(s_pFrozenTimer, SNAPSHOT_FROZEN_PERIOD_MS, SNAPSHOT_FROZEN_PERIOD_MS,
                             SEMA_TIMER_VIEW_UPDATE);
  // Cleared before the message goes out. Were it cleared after the send, a quick save-complete
  // could set it TRUE first and be overwritten, and no further snapshot would be accepted.
  s_bOkToCapture = FALSE;
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  auto* pMessage = static_cast<MSG_GET_SCREEN_DUMP*>(H_MEMORY_pvCalloc(1, sizeof(MSG_GET_SCREEN_DUMP)));
  pMessage->header.Cmd = CMD_ID_SCREEN_DUMP;
  pMessage->pBitmap = pBitmap;
  if (!s_bSend(pMessage)) H_MEMORY_vFree(pMessage);
}

}  // namespace

BOOLEAN T_VIEW_bOkToCapture(void) { return s_bOkToCapture.load(); }
BOOLEAN T_VIEW_bSnapshotPending(void) { return s_pFrozenBitmap != nullptr ? TRUE : FALSE; }
// The exchange reads and clears in one step, so a save is reported to one caller only and a save
// arriving meanwhile is not lost.
U32 T_VIEW_u32TakeLatestThumbnailType(void) { return s_u32LatestType.exchange(THUMBNAIL_NONE); }
U32 T_VIEW_u32LatestRequestID(void) { return s_u32LatestRequestID.load(); }

void T_VIEW_vScreenCapture(void) {
  if (s_bOkToCapture.load()) {
    s_vFreeze();
  } else {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  }
}

void T_VIEW_vHandleLongMark(void) {
  // The long press does not look at SCSC, unlike the key handler below; only a running recording
  // or a pending snapshot refuses it.
  if (T_VIEW_eGetSRViewState() != SR_VIEW_RECORDING && s_bOkToCapture.load()) {
    s_vFreeze();
  } else {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  }
}

void T_VIEW_vHandleSnapshotKey(const MSG_KEY_CHANGE* pMessage) {
  U32 u32Capture = CAPTURE_OFF;
  // During a recording SCSC is not read, so the value stays CAPTURE_OFF and Mark still reaches the
  // navigation handler. With SCSC at CAPTURE_CONFIRM (1) neither branch below matches and the key
  // gets the bad click.
  if (T_VIEW_eGetSRViewState() != SR_VIEW_RECORDING) H_DATABASE_bFetchU32(FCID("SCSC"), &u32Capture, nullptr, nullptr);
  if (u32Capture == CAPTURE_OFF) {
    if (pMessage->key == KEY_BIT_MARK) {
      UNIT_SEAM(T_NAV_vHandleMarkKey)();
      L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    } else {
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    }
  } else if (u32Capture == CAPTURE_ON && s_bOkToCapture.load()) {
    s_vFreeze();
  } else {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  }
}

void T_VIEW_vReleaseSnapshotBitmap(void) {
  // The timer and the frozen screen pointer go first, so that no frame is drawn from the page once
  // it has been freed.
  if (s_pFrozenTimer != nullptr) GFX_SEAM(L_TIMER_Stop)(s_pFrozenTimer);
  T_VIEW_vSetFrozenScreen(nullptr);
  if (s_pFrozenBitmap != nullptr) {
    G_BUFFERS_vFreeFullScreenBitmap(s_pFrozenBitmap);
    s_pFrozenBitmap = nullptr;
    UNIT_SEAM(T_CHART_3D_vToggleDisplayUpdateFreeze)(FALSE);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_VIEW_vSnapshotSaveComplete(void) {
  s_u32LatestType = THUMBNAIL_IMAGE_TYPE;
  s_bOkToCapture = TRUE;
}

void T_VIEW_vRecordingSaveComplete(void) {
  s_u32LatestType = THUMBNAIL_RECORDING_TYPE;
  s_bOkToCapture = TRUE;
}

BOOLEAN T_VIEW_bRequestSnapshotImage(BITMAP** pBitmap, const char* sName, SEMA sema) {
  if (pBitmap == nullptr) return FALSE;
  if (*pBitmap == nullptr) {
    U32* pu32Page = H_DISPLAY_pu32GetDisplayBuffer();
    if (pu32Page == nullptr) return FALSE;
    BITMAP* pHeader = G_BUFFERS_pCreateFullScreenBitmapHeader();
    pHeader->pBuffer = pu32Page;
    *pBitmap = pHeader;
  }
  POINT origin = {0, 0};
  // The page is the review view's, copied into its frames under the thumbnail slots' lock; the
  // card task decodes an earlier request into it under the same lock, and takes a request under
  // it too, so that a page given back in between is never decoded into.
  BITMAP* page = *pBitmap;
  U32 u32RequestID = 0;
  T_MMC_vLockThumbnailSlots();
  // Grey covers what the page held before. It stays if the card task is absent, and the function
  // still returns TRUE because the caller does own a page.
  G_BOX_vDrawFilled(page, gCOLOR_pcolColorTable[COLOR_GREY], &origin, static_cast<U32>(page->pixels_wide),
                    static_cast<U32>(page->pixels_high));
  if (s_bCardTaskPresent()) {
    // Adding 1 to the old counter makes the first ID 1, which leaves 0 to mean that no card task
    // was there to ask.
    u32RequestID = s_u32LatestRequestID.fetch_add(1) + 1;
    s_pLatestPage = page;
  }
  T_MMC_vUnlockThumbnailSlots();
  if (u32RequestID == 0) return TRUE;
  char name[64];
  std::snprintf(name, sizeof name, "%s", sName != nullptr ? sName : "");
  // The name is cut at its first dot: "R00012.SON" becomes "R00012" and then "R00012.PNG". The
  // 64-byte buffer holds the full extension for up to 59 characters before the dot.
  if (char* pDot = std::strchr(name, '.')) *pDot = '\0';
  std::strncat(name, ".PNG", sizeof name - std::strlen(name) - 1);
  auto* pMessage = static_cast<MSG_LOAD_BITMAP*>(H_MEMORY_pvCalloc(1, sizeof(MSG_LOAD_BITMAP)));
  pMessage->header.Cmd = CMD_ID_LOAD_BMP;
  pMessage->header.msghdr.sema = sema;
  pMessage->pBitmap = page;
  // The name is copied to the heap because the local buffer is gone when the card task reads the
  // message. Both blocks are freed here only if the send fails.
  pMessage->pFileName = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(std::strlen(name) + 1)));
  std::memcpy(pMessage->pFileName, name, std::strlen(name) + 1);
  pMessage->u32RequestID = u32RequestID;
  pMessage->pu32LatestRequestID = reinterpret_cast<U32*>(&s_u32LatestRequestID);
  if (!s_bSend(pMessage)) {
    H_MEMORY_vFree(pMessage->pFileName);
    H_MEMORY_vFree(pMessage);
  }
  return TRUE;
}

void T_VIEW_vForgetSnapshotPage(BITMAP* pPage) {
  // Only the page of the latest request needs action. A request for an older page already became
  // stale when a newer one raised the counter.
  if (pPage == nullptr || pPage != s_pLatestPage) return;
  s_u32LatestRequestID.fetch_add(1);  // a load of it not yet begun is stale now
  s_pLatestPage = nullptr;
}

void T_VIEW_vDrawSnapshotPreviewBorder(BITMAP* pBitmap) {
  const COLOR c = gCOLOR_pcolColorTable[COLOR_BORDER];
  // Three nested boxes form the border: 1024 x 600 at (0,0), 1022 x 598 at (1,1) and 1020 x 596 at
  // (2,2).
  for (U32 i = 0; i < 3; i++) {
    POINT anchor = {static_cast<PIXEL>(i), static_cast<PIXEL>(i)};
    G_BOX_vDraw(pBitmap, c, &anchor, 1024 - 2 * i, 600 - 2 * i);
  }
}

void T_VIEW_vSnapshotReset(void) {
  T_VIEW_vSetFrozenScreen(nullptr);
  if (s_pFrozenBitmap != nullptr) G_BUFFERS_vFreeFullScreenBitmap(s_pFrozenBitmap);
  s_pFrozenBitmap = nullptr;
  s_bOkToCapture = TRUE;
  s_u32LatestType = THUMBNAIL_NONE;
  s_u32LatestRequestID = 0;
  s_pLatestPage = nullptr;
}
