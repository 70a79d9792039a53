// Scanner datagrams and unit messages to the pulse radar server, stream frames and setting
// changes to the radar client (layout in tests/support/radar_fuzz.h). The server runs as master
// in the normal run with one client, the client follows a master in a radar view; their
// neighbours are recording doubles and every posted message is freed.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/net/datatype.h"
#include "core/net/gmsg.h"
#include "core/service/h_memory.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/store/h_database.h"
#include "radar/radar_msgs.h"
#include "radar/radar_seams.h"
#include "radar/t_radar.h"
#include "radar/t_radar_client.h"
#include "radar/t_radar_server.h"

namespace {

// The clock in seconds shared by Now and NowMs. It moves on by 7 for each frame and is not reset
// between inputs, so time does not run backwards when Setup initialises the server and client
// again.
U32 s_u32Now = 1000;
const RADAR_SEAMS* s_pServerSeams = nullptr;
BOOLEAN Scanner(MBOX, const GMSG_ADDRESS*, GMSG_ID_TYPE, const G_DATA_TYPE*, void* pData, U64, U32 n) {
  const U8* p = static_cast<const U8*>(pData);
  // The zero test comes first because p[n - 1] would otherwise index before the buffer.
  if (n == 0 || n > 7 || p[n - 1] != 0x0D) __builtin_trap();  // every frame ends with CR
  return TRUE;
}
// Stands in for the receiving task, which would own the message, so it must free it.
ERC Post(MBOX, void* pMessage, PRIORITY, SEMA) {
  H_MEMORY_vFree(pMessage);
  return 0;
}
U32 Now(void) { return s_u32Now; }
BOOLEAN Send(MBOX, const GMSG_ADDRESS*, GMSG_ID_TYPE, const G_DATA_TYPE*, void*, U64) { return TRUE; }
// Takes over the payload and frees it, unlike Send, which leaves it alone. The length checked is
// that of the alternative transport, which must fit one UDP datagram.
BOOLEAN Forward(MBOX, const GMSG_ADDRESS*, GMSG_ID_TYPE, const G_DATA_TYPE*, void* p, U64,
                const GMSG_ALT_TRANSPORT* pAlt) {
  if (pAlt->u32DataLength > GMSG_UDP_MAX) __builtin_trap();
  H_MEMORY_vFree(p);
  return TRUE;
}
BOOLEAN Master(void) { return TRUE; }
U32 MasterAddress(void) { return 0x0A000001; }
BOOLEAN AddressReady(void) { return TRUE; }
BOOLEAN Ports(MBOX, RESOURCE, SEMA, GMSG_MAP_INFO*, U16, BOOLEAN) { return TRUE; }
FILE* NoPlayback(const char*, const char*) { return nullptr; }
// The strings are 8 and 9 characters long, so each fits its 16-byte buffer with the terminator.
BOOLEAN FindMaster(char acServer[16], char acGroup[16], U32* pState) {
  std::strcpy(acServer, "10.0.0.5");
  std::strcpy(acGroup, "239.1.0.5");
  *pState = 3;
  return TRUE;
}
BOOLEAN Own(void* pAddress, const char*) {
  const U8 au8[4] = {10, 0, 0, 2};
  std::memcpy(pAddress, au8, 4);
  return TRUE;
}
BOOLEAN NotMaster(void) { return FALSE; }
BOOLEAN PortOn(MBOX, RESOURCE, SEMA, GMSG_MAP_INFO*, U16) { return TRUE; }
BOOLEAN PortOff(MBOX) { return TRUE; }
BOOLEAN Group(MBOX, const char*, U32, BOOLEAN) { return TRUE; }
ERC Signal(SEMA) { return 0; }
// Derived from the same counter so that both clocks agree: 1000 seconds gives 1,000,000 ms. The
// unsigned product wraps to a small value once the counter passes 4,294,967.
U32 NowMs(void) { return s_u32Now * 1000; }

// Services and the server's seam table are set up once per process; the rest runs for every input,
// so that each starts with a freshly initialised server and client. The server part must come
// first, while the server's seams are installed.
void Setup(void) {
  static bool s_bDone = false;
  if (!s_bDone) {
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    TIMER_Init();
    H_DATABASE_vInit();
    static RADAR_SEAMS seams = {};
    seams.U_GMSG_bSendUdpMsgNoReply = Scanner;
    seams.L_MBOX_Send = Post;
    seams.U_GMSG_bSendMsgNoReply = Send;
    seams.U_GMSG_bSendMsgNoReplyAlt = Forward;
    seams.T_SLP_CLIENT_bIsRadarMaster = Master;
    seams.T_SLP_CLIENT_u32RadarMasterAddress = MasterAddress;
    seams.T_ETHERNET_bIsAddressReady = AddressReady;
    seams.U_GMSG_bRegisterMailboxAll = Ports;
    seams.HOSTFS_fopen = NoPlayback;
    seams.T_SLP_CLIENT_bFindRadarMasterService = FindMaster;
    seams.GSOCKET_bGetLocalAddress = Own;
    seams.U_GMSG_bRegisterMailbox = PortOn;
    seams.U_GMSG_bUnregisterMailbox = PortOff;
    seams.T_SLP_CLIENT_bRegisterForRadarMulticast = Group;
    seams.L_SEMA_Signal = Signal;
    seams.H_TICK_u32ReadFreeRunningTimerInMilliSeconds = NowMs;
    RADAR_vSetSeams(&seams);
    T_RADAR_vSetClock(Now);
    s_pServerSeams = &seams;
    s_bDone = true;
  }
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), 160, P_NORMAL);
  T_RADAR_SERVER_vInit(FALSE);
  GENERIC_MESSAGE run = {};
  run.Cmd = CMD_ID_RUN_SYSTEM;
  T_RADAR_SERVER_vHandleMessage(M_RADAR_SERVER, &run);
  GMSG_ADDRESS client;
  GMSG_vMakeSocketAddress(&client, 0x0A000002, 50112);
  T_RADAR_SERVER_vHandleRegistration(&client, 1, 0x1234);
  // The client follows another unit as master in the radar view: joined and registered (while
  // it finds the master, this unit is not one; the server's table answers the other way).
  T_RADAR_CLIENT_vInit(FALSE);
  // Copied on the first call only, after the block above has set s_pServerSeams. Both tables are
  // static because their addresses are handed to RADAR_vSetSeams and used beyond this call.
  static RADAR_SEAMS s_ClientSeams = *s_pServerSeams;
  s_ClientSeams.T_SLP_CLIENT_bIsRadarMaster = NotMaster;
  RADAR_vSetSeams(&s_ClientSeams);
  GENERIC_MESSAGE clientRun = {};
  clientRun.Cmd = CMD_ID_RUN_SYSTEM;
  T_RADAR_CLIENT_vHandleMessage(&clientRun);
  T_RADAR_CLIENT_vHandleTimer(SEMA_TIMER_RADAR_CLIENT_HB);
  RADAR_SETTING_CHANGE model = {CMD_ID_RADAR_SETTING_CHANGE, FCID("SRMC"), 6, TRUE};
  T_RADAR_CLIENT_vHandleSetting(&model);
  T_RADAR_CLIENT_vHandleNewData(FCID("CVEW"), 160, TRUE);
  // Puts the server's table back for the frames that follow and for the server's initialisation on
  // the next input. Client frames in the main loop therefore also run with Master answering TRUE.
  RADAR_vSetSeams(s_pServerSeams);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  size_t at = 0;
  // Each frame is a kind byte, a little-endian length and that many bytes: 07 02 00 is kind 2 with
  // 2 bytes to follow. Even an empty frame uses up its 3 header bytes, so the loop ends.
  while (at + 3 <= size) {
    const U8 kind = data[at] % 5;
    size_t len = static_cast<size_t>(data[at + 1]) | static_cast<size_t>(data[at + 2]) << 8;
    at += 3;
    if (len > size - at) len = size - at;
    // Since the position advances by the shortened length, bytes beyond the datagram limit are
    // read as the next frame's header.
    if (len > GMSG_UDP_MAX) len = GMSG_UDP_MAX;
    // A private copy of exactly the datagram, so that reading past it is caught.
    U8* bytes = static_cast<U8*>(malloc(len > 0 ? len : 1));
    std::memcpy(bytes, data + at, len);
    at += len;
    s_u32Now += 7;
    // Kinds 0 and 3 go to their handlers as raw bytes. Kinds 1, 2 and 4 are first deserialised
    // into a record, as those handlers take structures.
    if (kind == 0) {
      T_RADAR_SERVER_vHandleScannerFrame(bytes, static_cast<U32>(len));
    } else if (kind == 3) {
      T_RADAR_CLIENT_vHandleStreamFrame(bytes, static_cast<U32>(len));
    } else {
      const G_DATA_TYPE* type = kind == 2 ? &DT_RADAR_REQUEST_DATA : &DT_RADAR_SETTING_CHANGE;
      void* record = nullptr;
      int remaining = static_cast<int>(len), used = 0;
      // Both tests are needed: a negative result means the bytes did not decode, and a null record
      // would leave the handlers nothing to read.
      if (DATATYPE_nStandardDeserializer(&record, bytes, &remaining, &used, type) >= 0 && record != nullptr) {
        if (kind == 1) {
          T_RADAR_SERVER_vHandleSetting(static_cast<RADAR_SETTING_CHANGE*>(record));
        } else if (kind == 4) {
          T_RADAR_CLIENT_vHandleSetting(static_cast<RADAR_SETTING_CHANGE*>(record));
        } else {
          const auto* req = static_cast<radarRequestDataType*>(record);
          GMSG_ADDRESS source;
          // The first byte of the body doubles as the low byte of the sender's address, giving up
          // to 256 different clients. A value of 2 repeats the client Setup registered, with the
          // same port.
          GMSG_vMakeSocketAddress(&source, 0x0A000000u | (len > 0 ? bytes[0] : 0), 50112);
          T_RADAR_SERVER_vHandleRegistration(&source, req->registerFlag, req->u32MacAddress);
        }
      }
      // Outside the success branch, so a record left by a failed decode is released too. The type
      // must be the one used for decoding, since it describes the record's layout.
      if (record != nullptr) DATATYPE_nStandardDeallocator(record, TRUE, type);
    }
    free(bytes);
  }
  return 0;
}
