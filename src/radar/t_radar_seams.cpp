#include "radar/t_radar_seams.h"

#include <atomic>
#include <ctime>

#include "core/gen/service_tables.h"
#include "core/net/gmsg.h"
#include "core/net/u_gmsg.h"
#include "core/service/l_mbox.h"
#include "radar/radar_msgs.h"

namespace {
std::atomic<const T_RADAR_SEAMS*> s_pSeams{nullptr};
}

void T_RADAR_vSetSeams(const T_RADAR_SEAMS* pSeams) { s_pSeams.store(pSeams); }

BOOLEAN T_RADAR_SEAMS_bSendToScanner(const U8* pu8Bytes, U32 u32Len) {
  const T_RADAR_SEAMS* p = s_pSeams.load();
  if (p != nullptr && p->bSendToScanner != nullptr) return p->bSendToScanner(pu8Bytes, u32Len);
  GMSG_ADDRESS Dst;
  GMSG_vMakeSocketAddress(&Dst, 0xFFFFFFFFu, RADAR_SCANNER_PORT);
  return U_GMSG_bSendUdpMsgNoReply(M_RADAR_SERVER, &Dst, static_cast<GMSG_ID_TYPE>(0), nullptr,
                                   const_cast<U8*>(pu8Bytes), 0, u32Len);
}

ERC T_RADAR_SEAMS_eSend(MBOX mbox, void* pMessage, PRIORITY priority, SEMA sema) {
  const T_RADAR_SEAMS* p = s_pSeams.load();
  if (p != nullptr && p->L_MBOX_Send != nullptr) return p->L_MBOX_Send(mbox, pMessage, priority, sema);
  return L_MBOX_Send(mbox, pMessage, priority, sema);
}

U32 T_RADAR_SEAMS_u32NowSeconds(void) {
  const T_RADAR_SEAMS* p = s_pSeams.load();
  if (p != nullptr && p->u32NowSeconds != nullptr) return p->u32NowSeconds();
  return static_cast<U32>(time(nullptr));
}
