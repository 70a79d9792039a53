/*
 * Sends calls to the neighbours through a replaceable table. Each wrapper loads the table pointer
 * once per call and uses the matching entry, or the real neighbour when the table or that entry is
 * null. T_ETHBCAST_vSetSeams stores the pointer without copying the table, so the table has to
 * outlive its use; passing null brings the real neighbours back.
 */
#include "n2k/t_ethbcast_seams.h"

#include <atomic>
#include <cstring>

#include "core/service/h_tick.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "n2k/n2k_datagram.h"
#include "net/t_ethernet_address.h"
#include "net/t_ethernet_sources.h"

namespace {

std::atomic<const T_ETHBCAST_SEAMS*> s_pSeams{nullptr};

struct Look {
  const char* pcText;
  bool bFound;
};
// A hit stays set while the walk goes on. All 64 bytes are compared, so the text must be padded
// the same way as the listed one.
void s_vLook(U32, const NETSOURCE_ITEM* e, void* pContext) {
  auto* look = static_cast<Look*>(pContext);
  if (e->eModel == ETH_MODEL_GATEWAY && std::memcmp(e->nmea2kSourceInfo, look->pcText, 64) == 0) look->bFound = true;
}
BOOLEAN s_bListed(const char acText[64]) {
  Look look{acText, false};
  T_ETHERNET_vForEachSource(s_vLook, &look);
  return look.bFound ? TRUE : FALSE;
}

template <typename F>
F s_Pick(F T_ETHBCAST_SEAMS::*member, F real) {
  const T_ETHBCAST_SEAMS* p = s_pSeams.load(std::memory_order_acquire);
  return (p != nullptr && p->*member != nullptr) ? p->*member : real;
}

}  // namespace

// The release store pairs with the acquire loads, so entries filled in before this call are
// visible to a task that picks up the pointer.
void T_ETHBCAST_vSetSeams(const T_ETHBCAST_SEAMS* pSeams) { s_pSeams.store(pSeams, std::memory_order_release); }

U32 T_ETHBCAST_u32Now(void) {
  return s_Pick(&T_ETHBCAST_SEAMS::u32Now, H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
}
void T_ETHBCAST_vSleep(U32 u32Ms) {
  // The plus turns the lambda into a plain function pointer, which s_Pick needs to deduce one F
  // from both arguments.
  s_Pick(&T_ETHBCAST_SEAMS::vSleepMs, +[](U32 ms) { L_CLOCK_Sleep(ms); })(u32Ms);
}
BOOLEAN T_ETHBCAST_bAddressReady(void) {
  return s_Pick(&T_ETHBCAST_SEAMS::T_ETHERNET_bIsAddressReady, T_ETHERNET_bIsAddressReady)();
}
void T_ETHBCAST_vOfferNetSource(const char* pcName, U32 u32Model, U32 u32Col3, U32 u32Col4, U32 u32UniqueId,
                                U32 eKind, BOOLEAN bGreyed, BOOLEAN bChirpCapable, const char* pcModelText) {
  s_Pick(&T_ETHBCAST_SEAMS::T_ETHERNET_vAddNetSource, T_ETHERNET_vAddNetSource)(
      pcName, u32Model, u32Col3, u32Col4, u32UniqueId, eKind, bGreyed, bChirpCapable, pcModelText);
}
void T_ETHBCAST_vReportGatewayGps(BOOLEAN bConnected, U8 u8Index) {
  s_Pick(&T_ETHBCAST_SEAMS::T_ETHERNET_vHandleNMEA2kNetSourceStatus, T_ETHERNET_vHandleNMEA2kNetSourceStatus)(
      bConnected, u8Index);
}
ERC T_ETHBCAST_eSend(MBOX mbox, void* pMessage, PRIORITY priority, SEMA sema) {
  return s_Pick(&T_ETHBCAST_SEAMS::L_MBOX_Send, L_MBOX_Send)(mbox, pMessage, priority, sema);
}
U16 T_ETHBCAST_u16Port(void) {
  const T_ETHBCAST_SEAMS* p = s_pSeams.load(std::memory_order_acquire);
  return (p != nullptr && p->u16Port != 0) ? p->u16Port : N2K_GATEWAY_PORT;
}
BOOLEAN T_ETHBCAST_bNetSourceListed(const char acText[64]) {
  return s_Pick(&T_ETHBCAST_SEAMS::bNetSourceListed, s_bListed)(acText);
}
