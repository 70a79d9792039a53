// CHIRP scanner and adaptor datagrams through the readers of their codes and through the CHIRP
// radar server's dispatch (layout of the input: tests/support/radar_fuzz.h). The server runs in
// the normal run with the scanner announced; its neighbours are recording doubles and every
// posted spoke is freed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/store/h_database.h"
#include "radar/radar_msgs.h"
#include "radar/radar_seams.h"
#include "radar/t_radar.h"
#include "radar/t_radar_server_chirp.h"
#include "radar/u_radar_server_chirp.h"
#include "support/radar_fuzz.h"

namespace {

U32 s_u32Now = 1000;
BOOLEAN Send(MBOX, const GMSG_ADDRESS*, GMSG_ID_TYPE, const G_DATA_TYPE*, void* pData, U64, U32 n) {
  const U8* p = static_cast<const U8*>(pData);
  if (n == 0 || n > CHIRP_MAX_DATAGRAM) __builtin_trap();
  volatile U8 sum = 0;
  for (U32 i = 0; i < n; ++i) sum = sum + p[i];
  return TRUE;
}
ERC Post(MBOX, void* pMessage, PRIORITY, SEMA) {
  const auto* m = static_cast<const MSG_RADAR_DATA_CHIRP*>(pMessage);
  if (m->u32DataLen > QUANTUM_MAX_DATA_LENGTH) __builtin_trap();
  H_MEMORY_vFree(pMessage);
  return 0;
}
U32 Now(void) { return s_u32Now; }
BOOLEAN AddressReady(void) { return TRUE; }
BOOLEAN Mailbox(MBOX, RESOURCE, SEMA, GMSG_MAP_INFO*, U16, BOOLEAN, U32) { return TRUE; }
BOOLEAN Unregister(MBOX) { return TRUE; }
BOOLEAN Interface(const char*, U8 mac[6], U32* ip, int*) {
  std::memset(mac, 2, 6);
  *ip = 0x0201A8C0;
  return TRUE;
}
BOOLEAN Raw(const char*, const U8*, U32 n) {
  if (n != CHIRP_MEMBERSHIP_REPORT_BYTES) __builtin_trap();
  return TRUE;
}
FILE* NoPlayback(const char*, const char*) { return nullptr; }
void Box(const char* pc, MESSAGEBOX_ACTION, MESSAGEBOX_ACTION, BOOLEAN, U32) {
  if (std::strlen(pc) > 127) __builtin_trap();
}
ERC Signal(SEMA) { return 0; }

void Setup(void) {
  static bool s_bDone = false;
  if (!s_bDone) {
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    TIMER_Init();
    H_DATABASE_vInit();
    static RADAR_SEAMS seams = {};
    seams.U_GMSG_bSendUdpMsgNoReply = Send;
    seams.L_MBOX_Send = Post;
    seams.T_ETHERNET_bIsAddressReady = AddressReady;
    seams.U_GMSG_bRegisterMailboxMulticast = Mailbox;
    seams.U_GMSG_bUnregisterMailbox = Unregister;
    seams.RAW_PACKET_bInterface = Interface;
    seams.RAW_PACKET_bSend = Raw;
    seams.HOSTFS_fopen = NoPlayback;
    seams.T_MESSAGEBOX_vSetupConfMessageNoTitle = Box;
    seams.L_SEMA_Signal = Signal;
    RADAR_vSetSeams(&seams);
    T_RADAR_vSetClock(Now);
    s_bDone = true;
  }
  U_RADAR_SERVER_CHIRP_vReset();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
  T_RADAR_SERVER_CHIRP_vInit(FALSE);
  GENERIC_MESSAGE run = {};
  run.Cmd = CMD_ID_RUN_SYSTEM;
  T_RADAR_SERVER_CHIRP_vHandleMessage(M_CHIRP_RADAR_SERVER, &run);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  RADAR_FUZZ_nChirpDatagrams(data, size);
  Setup();
  size_t at = 0;
  while (at + 3 <= size) {
    size_t len = static_cast<size_t>(data[at + 1]) | static_cast<size_t>(data[at + 2]) << 8;
    at += 3;
    if (len > size - at) len = size - at;
    // A private copy of exactly the datagram, so that reading past it is caught.
    U8* bytes = static_cast<U8*>(malloc(len > 0 ? len : 1));
    std::memcpy(bytes, data + at, len);
    at += len;
    s_u32Now += 1;
    T_RADAR_SERVER_CHIRP_vHandleDatagram(bytes, static_cast<U32>(len));
    free(bytes);
    // Now and then a heartbeat tick (the silence watch) between datagrams.
    if ((s_u32Now & 7) == 0) T_RADAR_SERVER_CHIRP_vHandleTimer(SEMA_TIMER_RADAR_CHIRP_HRTBEAT);
  }
  return 0;
}
