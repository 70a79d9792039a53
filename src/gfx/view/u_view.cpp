// Client calls of the view task: each posts one message to the mailbox named by "TVUE".
#include "gfx/view/u_view.h"

#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"

namespace {

// A zeroed message block. The menu task registers and removes its layers while it holds the menu
// lock, and must never wait for a pool block there: it takes one only when one is free, and
// without one the request is dropped (logged) rather than the unit frozen. Other tasks wait.
void* s_pvMessage(U32 size) {
  if (L_TASK_GetID(0) != TASK_MENUTASK) return H_MEMORY_pvCalloc(1, size);
  void* p = H_MEMORY_pvMallocWithin(size, 0);
  if (p == nullptr) {
    log_me("[%d]%s: no memory block for a layer request of the menu task", __LINE__, __func__);
    return nullptr;
  }
  std::memset(p, 0, size);
  return p;
}

// The view task's mailbox, or FALSE while "TVUE" is missing or invalid.
BOOLEAN s_bViewMailbox(MBOX* pMailbox) {
  U32 u32Mailbox = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("TVUE"), &u32Mailbox, &bValid, nullptr) || !bValid) return FALSE;
  *pMailbox = static_cast<MBOX>(u32Mailbox);
  return TRUE;
}

BOOLEAN s_bSendRegistration(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                            FOURCHARID fcidControl, BOOLEAN bDefaultState, DB_TEXT_TABLE pPlaybackString,
                            DB_TEXT_TABLE pSimString, DB_TEXT_TABLE pPOSString, SPLIT_WINDOW_TYPE eLocation,
                            FOURCHARID fcidSplitControl, BOOLEAN bHorizontalSplit) {
  MBOX mailbox = 0;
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
  L_MBOX_Send(mailbox, pMessage, NORMAL_PRIORITY, 0);
  return TRUE;
}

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

BOOLEAN U_VIEW_bRegisterLayerSplitHorizontal(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed,
                                             U32 u32User, FOURCHARID fcidControl, BOOLEAN bDefaultState,
                                             DB_TEXT_TABLE pPlaybackString, DB_TEXT_TABLE pSimString,
                                             DB_TEXT_TABLE pPOSString, SPLIT_WINDOW_TYPE eLocation,
                                             FOURCHARID fcidSplitControl) {
  return s_bSendRegistration(pfnDraw, layer, layerWhereUsed, u32User, fcidControl, bDefaultState, pPlaybackString,
                             pSimString, pPOSString, eLocation, fcidSplitControl, TRUE);
}

BOOLEAN U_VIEW_bUnRegisterLayer(LAYER_ID layer) { return s_bSendRemoval(layer, SPLIT_FULL_WINDOW); }

BOOLEAN U_VIEW_bUnRegisterLayerSplit(LAYER_ID layer, SPLIT_WINDOW_TYPE eLocation) {
  return s_bSendRemoval(layer, eLocation);
}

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

LAYER_ID U_VIEW_eCurrentView(void) {
  S32 s32View = 0;
  if (!H_DATABASE_bFetchS32(FCID("CVEW"), &s32View, nullptr, nullptr)) return NO_VIEW_PRIORITY;
  return static_cast<LAYER_ID>(s32View);
}

SPLIT_WINDOW_TYPE U_VIEW_eCurrentSplit(void) {
  S32 s32Split = 0;
  if (!H_DATABASE_bFetchS32(FCID("CVAS"), &s32Split, nullptr, nullptr)) return NO_SPLIT_WINDOW;
  return static_cast<SPLIT_WINDOW_TYPE>(s32Split);
}
