// Client calls of the view task: each posts one message to the mailbox named by "TVUE".
#include "gfx/view/u_view.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"

namespace {

// The named draw locks. Namers append under a leaf lock of this module (nothing is called while
// it is held); readers (the view task every frame) read without it: a slot's lock is stored
// before its draw, and the count after both.
struct DRAW_LOCK {
  // Null while the slot is unused. A namer's release store here pairs with the acquire load in the
  // slot search, so a reader that finds its draw also sees the lock stored before it.
  std::atomic<DRAW_FUNCTION*> pfnDraw{nullptr};
  std::atomic<RESOURCE> res{VIEW_NO_DRAW_LOCK};
};
// Serialises the writers, that is naming and forgetting. Lookups don't take it, so a frame never
// waits for a namer.
std::mutex s_drawLockMutex;
DRAW_LOCK s_aDrawLocks[VIEW_DRAW_LOCKS];
// Slots below this count are filled and searchable. Naming only adds at the end and never changes
// a filled slot.
std::atomic<U32> s_u32DrawLocks{0};

// The slot of a draw among the first u32Count, or u32Count.
U32 s_u32DrawSlot(DRAW_FUNCTION* pfnDraw, U32 u32Count) {
  // Linear search. A result equal to u32Count means not found, so callers must test i < u32Count
  // before they use the slot. With two named draws, an unknown one gives 2, which is also the next
  // slot to fill.
  U32 i = 0;
  while (i < u32Count && s_aDrawLocks[i].pfnDraw.load(std::memory_order_acquire) != pfnDraw) i++;
  return i;
}

// A zeroed message block. The menu task registers and removes its layers while it holds the menu
// lock, and must never wait for a pool block there: it takes one only when one is free, and
// without one the request is dropped (logged) rather than the unit frozen. Other tasks wait.
void* s_pvMessage(U32 size) {
  if (L_TASK_GetID(0) != TASK_MENUTASK) return H_MEMORY_pvCalloc(1, size);
  // The wait of 0 makes this call return at once, with null when the pool has no block free.
  void* p = H_MEMORY_pvMallocWithin(size, 0);
  if (p == nullptr) {
    log_me("[%d]%s: no memory block for a layer request of the menu task", __LINE__, __func__);
    return nullptr;
  }
  // This block is cleared by hand, so both paths hand out zeroed memory and senders need to fill
  // only the fields they use.
  std::memset(p, 0, size);
  return p;
}

// The view task's mailbox, or FALSE while "TVUE" is missing or invalid.
BOOLEAN s_bViewMailbox(MBOX* pMailbox) {
  // The mailbox number is fetched afresh for each request, so callers may run before the view task
  // has published it; they get FALSE and can try again.
  U32 u32Mailbox = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("TVUE"), &u32Mailbox, &bValid, nullptr) || !bValid) return FALSE;
  *pMailbox = static_cast<MBOX>(u32Mailbox);
  return TRUE;
}

// Common path of the three register calls. TRUE means only that the request was posted: the view
// task changes its list later, when it handles the message.
BOOLEAN s_bSendRegistration(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                            FOURCHARID fcidControl, BOOLEAN bDefaultState, DB_TEXT_TABLE pPlaybackString,
                            DB_TEXT_TABLE pSimString, DB_TEXT_TABLE pPOSString, SPLIT_WINDOW_TYPE eLocation,
                            FOURCHARID fcidSplitControl, BOOLEAN bHorizontalSplit) {
  MBOX mailbox = 0;
  // The mailbox comes before the block, so a failure here leaves no memory to give back.
  if (!s_bViewMailbox(&mailbox)) return FALSE;
  auto* pMessage = static_cast<MSG_REGISTER_LAYER*>(s_pvMessage(sizeof(MSG_REGISTER_LAYER)));
  if (pMessage == nullptr) return FALSE;
  pMessage->header.Cmd = CMD_ID_REGISTER_LAYER;
  pMessage->layer = layer;
  pMessage->where_used = layerWhereUsed;
  pMessage->pDrawFunction = pfnDraw;
  pMessage->fcidDisplayFlag = fcidControl;
  pMessage->bDisplay = bDefaultState;
  pMessage->user = u32User;
  pMessage->pPlaybackString = pPlaybackString;
  pMessage->pSimString = pSimString;
  pMessage->pPOSString = pPOSString;
  pMessage->eLocation = eLocation;
  pMessage->fcidSplitControl = fcidSplitControl;
  pMessage->bHorizontalSplit = bHorizontalSplit;
  pMessage->flag = FALSE;
  // The block goes with the message: nothing here touches or frees it after the send.
  L_MBOX_Send(mailbox, pMessage, NORMAL_PRIORITY, 0);
  return TRUE;
}

// Posts the removal of one pane, picked by layer and location. As with registration, TRUE means
// posted, not yet removed.
BOOLEAN s_bSendRemoval(LAYER_ID layer, SPLIT_WINDOW_TYPE eLocation) {
  MBOX mailbox = 0;
  if (!s_bViewMailbox(&mailbox)) return FALSE;
  auto* pMessage = static_cast<MSG_UNREGISTER_LAYER*>(s_pvMessage(sizeof(MSG_UNREGISTER_LAYER)));
  if (pMessage == nullptr) return FALSE;
  pMessage->header.Cmd = CMD_ID_UNREGISTER_LAYER;
  pMessage->layer = layer;
  pMessage->eLocation = eLocation;
  pMessage->flag = FALSE;
  L_MBOX_Send(mailbox, pMessage, NORMAL_PRIORITY, 0);
  return TRUE;
}

}  // namespace

// Binds a draw to the lock that U_VIEW_vCallDraw takes around it. Naming the same pair again
// succeeds without a second slot; a null draw, a different lock for a named draw, or a full table
// gives FALSE.
BOOLEAN U_VIEW_bNameDrawLock(DRAW_FUNCTION* pfnDraw, RESOURCE res) {
  if (pfnDraw == nullptr) return FALSE;
  BOOLEAN bNamed = FALSE;
  // Keeps this value when the table is full, so the log line differs from a conflict, which shows
  // the lock named earlier.
  RESOURCE resBefore = VIEW_NO_DRAW_LOCK;
  {
    // The inner scope ends before log_me, so the leaf lock is free again when the log is written.
    std::lock_guard<std::mutex> lock(s_drawLockMutex);
    const U32 u32Count = s_u32DrawLocks.load(std::memory_order_relaxed);
    const U32 i = s_u32DrawSlot(pfnDraw, u32Count);
    if (i < u32Count) {
      resBefore = s_aDrawLocks[i].res.load(std::memory_order_relaxed);
      bNamed = resBefore == res ? TRUE : FALSE;
    } else if (i < VIEW_DRAW_LOCKS) {
      // This order matters to readers without the lock: lock, then draw, then count. With a count
      // of 2 the new pair goes into slot 2, and lookups reach it only once the count reads 3.
      s_aDrawLocks[i].res.store(res, std::memory_order_relaxed);
      s_aDrawLocks[i].pfnDraw.store(pfnDraw, std::memory_order_release);
      s_u32DrawLocks.store(u32Count + 1, std::memory_order_release);
      bNamed = TRUE;
    }
  }
  if (!bNamed)
    log_me("[%d]%s: draw lock %d refused (named before: %d, table of %u)", __LINE__, __func__, static_cast<int>(res),
           static_cast<int>(resBefore), static_cast<unsigned>(VIEW_DRAW_LOCKS));
  return bNamed;
}

RESOURCE U_VIEW_resDrawLock(DRAW_FUNCTION* pfnDraw) {
  if (pfnDraw == nullptr) return VIEW_NO_DRAW_LOCK;
  const U32 u32Count = s_u32DrawLocks.load(std::memory_order_acquire);
  const U32 i = s_u32DrawSlot(pfnDraw, u32Count);
  // Relaxed is enough, since the search's acquire load of the matching draw already makes its lock
  // visible.
  return i < u32Count ? s_aDrawLocks[i].res.load(std::memory_order_relaxed) : VIEW_NO_DRAW_LOCK;
}

// Runs a draw under its named lock, or without one when none was named. A null draw is skipped.
void U_VIEW_vCallDraw(DRAW_FUNCTION* pfnDraw, BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  if (pfnDraw == nullptr) return;
  const RESOURCE res = U_VIEW_resDrawLock(pfnDraw);
  if (res == VIEW_NO_DRAW_LOCK) {
    pfnDraw(pBitmap, pSpec);
    return;
  }
  // Held until the function returns, so it covers the whole draw.
  L_MUTEX_SCOPE lock(res);
  pfnDraw(pBitmap, pSpec);
}

// Empties the table. The count drops to 0 first, so lookups that start afterwards search no slots
// while the entries are cleared.
void U_VIEW_vForgetDrawLocks(void) {
  std::lock_guard<std::mutex> lock(s_drawLockMutex);
  const U32 u32Count = s_u32DrawLocks.exchange(0, std::memory_order_acq_rel);
  for (U32 i = 0; i < u32Count; i++) {
    s_aDrawLocks[i].pfnDraw.store(nullptr, std::memory_order_relaxed);
    s_aDrawLocks[i].res.store(VIEW_NO_DRAW_LOCK, std::memory_order_relaxed);
  }
}

// Registers a whole-window layer, with no split control item (0).
BOOLEAN U_VIEW_bRegisterLayer(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                              FOURCHARID fcidControl, BOOLEAN bDefaultState, DB_TEXT_TABLE pPlaybackString,
                              DB_TEXT_TABLE pSimString, DB_TEXT_TABLE pPOSString) {
  return s_bSendRegistration(pfnDraw, layer, layerWhereUsed, u32User, fcidControl, bDefaultState, pPlaybackString,
                             pSimString, pPOSString, SPLIT_FULL_WINDOW, 0, FALSE);
}

BOOLEAN U_VIEW_bRegisterLayerSplit(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                                   FOURCHARID fcidControl, BOOLEAN bDefaultState, DB_TEXT_TABLE pPlaybackString,
                                   DB_TEXT_TABLE pSimString, DB_TEXT_TABLE pPOSString, SPLIT_WINDOW_TYPE eLocation,
                                   FOURCHARID fcidSplitControl) {
  return s_bSendRegistration(pfnDraw, layer, layerWhereUsed, u32User, fcidControl, bDefaultState, pPlaybackString,
                             pSimString, pPOSString, eLocation, fcidSplitControl, FALSE);
}

// Same request as U_VIEW_bRegisterLayerSplit except for the horizontal flag, which is TRUE here.
BOOLEAN U_VIEW_bRegisterLayerSplitHorizontal(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed,
                                             U32 u32User, FOURCHARID fcidControl, BOOLEAN bDefaultState,
                                             DB_TEXT_TABLE pPlaybackString, DB_TEXT_TABLE pSimString,
                                             DB_TEXT_TABLE pPOSString, SPLIT_WINDOW_TYPE eLocation,
                                             FOURCHARID fcidSplitControl) {
  return s_bSendRegistration(pfnDraw, layer, layerWhereUsed, u32User, fcidControl, bDefaultState, pPlaybackString,
                             pSimString, pPOSString, eLocation, fcidSplitControl, TRUE);
}

// Names the full-window location, the one U_VIEW_bRegisterLayer registers with; split panes need
// the call below with their own location.
BOOLEAN U_VIEW_bUnRegisterLayer(LAYER_ID layer) { return s_bSendRemoval(layer, SPLIT_FULL_WINDOW); }

BOOLEAN U_VIEW_bUnRegisterLayerSplit(LAYER_ID layer, SPLIT_WINDOW_TYPE eLocation) {
  return s_bSendRemoval(layer, eLocation);
}

// Asks the view task to switch and doesn't write "CVEW" itself, so U_VIEW_eCurrentView may still
// return the old view just after TRUE.
BOOLEAN U_VIEW_bChooseView(LAYER_ID layer) {
  MBOX mailbox = 0;
  if (!s_bViewMailbox(&mailbox)) return FALSE;
  auto* pMessage = static_cast<MSG_LAYER_FROM_HOT*>(s_pvMessage(sizeof(MSG_LAYER_FROM_HOT)));
  if (pMessage == nullptr) return FALSE;
  pMessage->header.Cmd = CMD_ID_SET_VIEW;
  pMessage->layer = layer;
  L_MBOX_Send(mailbox, pMessage, NORMAL_PRIORITY, 0);
  return TRUE;
}

// Reads the store directly, without a message. The value is cast unchecked, so the -2 stored when
// no view is selectable reaches the caller, who must not take it for a layer.
LAYER_ID U_VIEW_eCurrentView(void) {
  S32 s32View = 0;
  if (!H_DATABASE_bFetchS32(FCID("CVEW"), &s32View, nullptr, nullptr)) return NO_VIEW_PRIORITY;
  return static_cast<LAYER_ID>(s32View);
}

// The "CVAS" item as a split location, or NO_SPLIT_WINDOW when the fetch fails.
SPLIT_WINDOW_TYPE U_VIEW_eCurrentSplit(void) {
  S32 s32Split = 0;
  if (!H_DATABASE_bFetchS32(FCID("CVAS"), &s32Split, nullptr, nullptr)) return NO_SPLIT_WINDOW;
  return static_cast<SPLIT_WINDOW_TYPE>(s32Split);
}
