/*
 * Keeps sonar state that several tasks share and edits lists of client addresses whose head
 * pointers belong to the callers. The scalars, client states and monitor handles are separate
 * atomics, so one read or write is whole, but two calls in a row are not one step. The server
 * addresses are plain structs copied without a lock, so callers must keep a set and a get apart.
 * The list calls take no lock either; they get nodes from the memory pools on add and give them
 * back on delete.
 */
#include "sonar/ping/u_ping.h"

#include <atomic>
#include <cstring>

#include "core/service/h_memory.h"
#include "core/service/log_me.h"

namespace {

constexpr U32 SOURCES = 4;

// Each element is listed because the first state is 1: an element left out would start at 0, which
// is no enumerator.
std::atomic<NETWORK_CLIENT_STATE> s_eNetworkClientState[SOURCES] = {
    NETWORK_CLIENT_STATE_INIT, NETWORK_CLIENT_STATE_INIT, NETWORK_CLIENT_STATE_INIT, NETWORK_CLIENT_STATE_INIT};
GMSG_ADDRESS ServerAddress[SOURCES];
std::atomic<S32> s_s32ServerMonitorHandle[SOURCES] = {0, 0, 0, 0};
std::atomic<SYSTEM_STATE> s_eSystemState{static_cast<SYSTEM_STATE>(0)};
std::atomic<BOOLEAN> s_bPlayback{FALSE};
std::atomic<BOOLEAN> s_bDeepWaterMode{FALSE};
std::atomic<U32> s_u32DepthKnownCnt{0};
std::atomic<float> s_fCurrentDepth{0.0f};
std::atomic<BEAM> s_BeamSelected{1};
std::atomic<LAYER_ID> s_CurrentView{static_cast<LAYER_ID>(-2)};
std::atomic<BOOLEAN> s_bDeploy{FALSE};

// A source kind from another task or a peer: anything outside 0-3 is ignored (reads answer
// the start values).
bool s_bKnown(U16 u16Source) { return u16Source < SOURCES; }

}  // namespace

NETWORK_CLIENT_STATE U_PING_eGetNetworkClientState(U16 u16Source) {
  return s_bKnown(u16Source) ? s_eNetworkClientState[u16Source].load() : NETWORK_CLIENT_STATE_INIT;
}
void U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE eState, U16 u16Source) {
  if (s_bKnown(u16Source)) s_eNetworkClientState[u16Source] = eState;
}
void U_PING_vInitServerAddress(void) { memset(ServerAddress, 0, sizeof(ServerAddress)); }
void U_PING_vGetServerAddress(GMSG_ADDRESS* pAddress, U16 u16Source) {
  if (pAddress == nullptr) return;
  if (s_bKnown(u16Source)) {
    *pAddress = ServerAddress[u16Source];
  } else {
    // An unknown source still fills the caller's struct, so it never reads uninitialised bytes.
    memset(pAddress, 0, sizeof(*pAddress));
  }
}
void U_PING_vSetServerAddress(GMSG_ADDRESS Address, U16 u16Source) {
  if (s_bKnown(u16Source)) ServerAddress[u16Source] = Address;
}
S32 U_PING_s32GetServerMonitorHandle(U16 u16Source) {
  return s_bKnown(u16Source) ? s_s32ServerMonitorHandle[u16Source].load() : 0;
}
void U_PING_vSetServerMonitorHandle(S32 s32Handle, U16 u16Source) {
  if (s_bKnown(u16Source)) s_s32ServerMonitorHandle[u16Source] = s32Handle;
}
// Searches upwards, so a handle held by two sources gives the lower index. Unset handles are 0, so
// only a nonzero handle identifies a source.
S32 U_PING_s32GetSonarIndexFromServerMonitorHandle(S32 s32Handle) {
  for (U32 k = 0; k < SOURCES; k++) {
    if (s_s32ServerMonitorHandle[k] == s32Handle) return static_cast<S32>(k);
  }
  return -1;
}
SYSTEM_STATE U_PING_eGetSystemState(void) { return s_eSystemState; }
void U_PING_vSetSystemState(SYSTEM_STATE eState) { s_eSystemState = eState; }
BOOLEAN U_PING_bGetPlayback(void) { return s_bPlayback; }
void U_PING_vSetPlayback(BOOLEAN bPlayback) { s_bPlayback = bPlayback; }
BOOLEAN U_PING_bGetDeepWaterMode(void) { return s_bDeepWaterMode; }
void U_PING_vSetDeepWaterMode(BOOLEAN bOn) { s_bDeepWaterMode = bOn; }
U32 U_PING_u32GetDepthKnownCnt(void) { return s_u32DepthKnownCnt; }
void U_PING_vSetDepthKnownCnt(U32 u32Count) { s_u32DepthKnownCnt = u32Count; }
// The += on the atomic is one step, so increments from two tasks are not lost; a plain get
// followed by a set could lose one.
void U_PING_vIncrementDepthKnownCnt(U32 u32Increment) { s_u32DepthKnownCnt += u32Increment; }
float U_PING_fGetCurrentDepth(void) { return s_fCurrentDepth; }
void U_PING_vSetCurrentDepth(float fDepth) { s_fCurrentDepth = fDepth; }
BEAM U_PING_beamGetBeamSelected(void) { return s_BeamSelected; }
void U_PING_vSetBeamSelected(BEAM beam) { s_BeamSelected = beam; }
LAYER_ID U_PING_layeridGetCurrentView(void) { return s_CurrentView; }
void U_PING_vSetCurrentView(LAYER_ID eView) { s_CurrentView = eView; }
void U_PING_vSetMSSDeployState(BOOLEAN bDeployed) { s_bDeploy = bDeployed; }
BOOLEAN U_PING_bGetMSSDeployState(void) { return s_bDeploy; }

// One walk both rejects a duplicate and finds the tail, so the list keeps the order of
// registration.
void U_PING_vAddClientNode(sonarRegisteredClientNode** ppHead, U32 u32Address) {
  if (ppHead == nullptr) return;
  sonarRegisteredClientNode* tail = nullptr;
  for (sonarRegisteredClientNode* p = *ppHead; p != nullptr; p = p->next) {
    if (p->u32ClientAddress == u32Address) {
      log_me("[%d]: u_ping.c - client at %08X already registered", __LINE__, u32Address);
      return;
    }
    tail = p;
  }
  auto* node = static_cast<sonarRegisteredClientNode*>(H_MEMORY_pvMallocNoWait(sizeof(sonarRegisteredClientNode)));
  if (node == nullptr) {
    log_me("[%d]: u_ping.c - no memory to register client at %08X", __LINE__, u32Address);
    return;
  }
  // Both fields are set before linking; without the null next, later walks would run past the
  // tail.
  node->u32ClientAddress = u32Address;
  node->next = nullptr;
  if (tail == nullptr) {
    *ppHead = node;
  } else {
    tail->next = node;
  }
  for (sonarRegisteredClientNode* p = *ppHead; p != nullptr; p = p->next) {
    log_me("[%d]: u_ping.c - (add node) whole list %08X", __LINE__, p->u32ClientAddress);
  }
}

// The head is handled apart because it has no predecessor to relink. An address that is not in a
// non-empty list changes nothing and is not logged.
void U_PING_vDeleteClientNode(sonarRegisteredClientNode** ppHead, U32 u32Address) {
  if (ppHead == nullptr) return;
  sonarRegisteredClientNode* head = *ppHead;
  if (head == nullptr) {
    log_me("[%d]: u_ping.c - empty list for sonar source, cannot delete address %08X", __LINE__, u32Address);
    return;
  }
  if (head->u32ClientAddress == u32Address) {
    *ppHead = head->next;
    if (head->next == nullptr) {
      log_me("[%d]: u_ping.c - deleted address %08X (only member in list) for sonar source", __LINE__, u32Address);
    } else {
      log_me("[%d]: u_ping.c - deleted address %08X (first member in list) for sonar source", __LINE__, u32Address);
    }
    // Freed last, since the new head and the log choice above both read head->next.
    H_MEMORY_vFree(head);
    return;
  }
  // Looks one node ahead so that p is still the predecessor when the match is unlinked.
  for (sonarRegisteredClientNode* p = head; p->next != nullptr; p = p->next) {
    if (p->next->u32ClientAddress == u32Address) {
      sonarRegisteredClientNode* gone = p->next;
      p->next = gone->next;
      log_me("[%d]: u_ping.c - deleted address %08X for sonar source", __LINE__, u32Address);
      H_MEMORY_vFree(gone);
      return;
    }
  }
}

void U_PING_vAllDeleteClientNodes(sonarRegisteredClientNode** ppHead) {
  if (ppHead == nullptr) return;
  sonarRegisteredClientNode* p = *ppHead;
  while (p != nullptr) {
    // The link is saved first because the node must not be read after it is freed.
    sonarRegisteredClientNode* next = p->next;
    H_MEMORY_vFree(p);
    p = next;
  }
  *ppHead = nullptr;
}

// The values repeat the initialisers at the top, so a changed start value must be changed in both
// places. The client lists are not touched, as their heads are held by the callers.
void U_PING_vResetForTest(void) {
  for (U32 k = 0; k < SOURCES; k++) {
    s_eNetworkClientState[k] = NETWORK_CLIENT_STATE_INIT;
    s_s32ServerMonitorHandle[k] = 0;
  }
  U_PING_vInitServerAddress();
  s_eSystemState = static_cast<SYSTEM_STATE>(0);
  s_bPlayback = FALSE;
  s_bDeepWaterMode = FALSE;
  s_u32DepthKnownCnt = 0;
  s_fCurrentDepth = 0.0f;
  s_BeamSelected = 1;
  s_CurrentView = static_cast<LAYER_ID>(-2);
  s_bDeploy = FALSE;
}
