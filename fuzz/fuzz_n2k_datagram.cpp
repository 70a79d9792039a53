// Gateway datagrams from anyone: the input is a sequence of datagrams, each a two-byte
// little-endian length, a flag byte and that many bytes (fewer at the end). Flag bit 0 keeps the
// bytes as they are; otherwise the tags, `len`, `version` and the CRC are repaired so that the
// body reaches the source lists, the value store, the fuel steps, the GPS steps and the
// satellite table. Bits 1-7 advance the injected clock (x 256 ms) before the datagram. Between
// datagrams the satellite texts are built, every category's silence watch runs and the view
// tick's data refresh, and the source menus' texts are made from every listed source (each
// within its row, terminated, at most 63 characters). The neighbours are doubles; every posted message is freed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "n2k/menus/n2k_source_menus.h"
#include "n2k/n2k_datagram.h"
#include "n2k/nmea2k_source.h"
#include "n2k/t_ethbcast.h"
#include "n2k/n2k_seams.h"
#include "n2k/u_nmea_adaptor.h"
#include "support/n2k_datagrams.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

U32 s_u32Now = 100000;
U32 Now(void) { return s_u32Now; }
void NoSleep(U32) {}
BOOLEAN Ready(void) { return TRUE; }
// The Ethernet task's list as it would hold every offered gateway GPS (the latest 64 texts).
std::vector<std::array<char, 64>> s_offered;
void Remember(const char* pcName) {
  std::array<char, 64> text{};
  std::memcpy(text.data(), pcName, text.size());
  for (const auto& t : s_offered)
    if (t == text) return;
  if (s_offered.size() == 64) s_offered.erase(s_offered.begin());
  s_offered.push_back(text);
}
void Listed(void (*pfVisit)(U32, const NETSOURCE_ITEM*, void*), void* pContext) {
  for (const auto& text : s_offered) {
    NETSOURCE_ITEM e{};
    e.eModel = ETH_MODEL_GATEWAY;
    std::memcpy(e.nmea2kSourceInfo, text.data(), sizeof e.nmea2kSourceInfo);
    pfVisit(0, &e, pContext);
  }
}
// As the Ethernet task does for a gateway GPS source: the device joins the GPS table.
void Offer(const char* pcName, U32, U32, U32 u32Col4, U32 u32UniqueId, U32, BOOLEAN, BOOLEAN, const char*) {
  Check(std::memchr(pcName, '\0', 64) != nullptr);
  char text[64];
  std::memcpy(text, pcName, sizeof text);
  T_ETHBCAST_vAddGPSinfo(text, u32UniqueId * 7919u, static_cast<U8>(u32Col4));
  Remember(pcName);
}
void Status(BOOLEAN, U8) {}
ERC Post(MBOX, void* pMessage, PRIORITY, SEMA) {
  H_MEMORY_vFree(pMessage);
  return 0;
}
N2K_SEAMS s_vSeams(void) {
  N2K_SEAMS s{};
  s.H_TICK_u32ReadFreeRunningTimerInMilliSeconds = Now;
  s.L_CLOCK_Sleep = NoSleep;
  s.L_MBOX_Send = Post;
  s.T_ETHERNET_bIsAddressReady = Ready;
  s.T_ETHERNET_vAddNetSource = Offer;
  s.T_ETHERNET_vHandleNMEA2kNetSourceStatus = Status;
  s.T_ETHERNET_vForEachSource = Listed;
  return s;
}
const N2K_SEAMS s_seams = s_vSeams();

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  N2K_vSetSeams(&s_seams);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  s_u32Now = 100000;
  NMEA2kSource_bInit();
  T_ETHBCAST_vRestoreDefault();
  U_NMEA_Adaptor_vUnregisterToNMEA2kView(0);
  T_ETHBCAST_vEnterMode(N2K_MODE_GATEWAY);
  char gsa[100], gsv[5][100];
  for (size_t at = 0; at + 3 <= size;) {
    size_t n = data[at] | static_cast<size_t>(data[at + 1]) << 8;
    const U8 flag = data[at + 2];
    at += 3;
    if (n > size - at) n = size - at;
    if (n > N2K_WORK_BUFFER_SIZE) n = N2K_WORK_BUFFER_SIZE;
    std::vector<U8> bytes(data + at, data + at + n);
    at += n;
    s_u32Now += static_cast<U32>(flag >> 1) * 256;
    if ((flag & 1) == 0) N2K_TEST_Repair(bytes);
    T_ETHBCAST_eHandleDatagram(bytes.data(), static_cast<U32>(bytes.size()));
    U_NMEA_Adaptor_bFetchSatellites(gsa, gsv[0], gsv[1], gsv[2], gsv[3], gsv[4]);
    for (U32 c = 0; c < e_NMEA2kSourceMAX; c++) {
      NMEA2kSource_bIsSourceLost(c, 1, s_u32Now);
      NMEA2kSource_bIsSourceLost(c, 2, s_u32Now);
      Check(NMEA2kSource_u32GetSourceCount(c) <= N2K_SOURCES_PER_CATEGORY);
    }
    static char list[N2K_SOURCES_PER_CATEGORY][N2K_SOURCE_TEXT_SIZE];
    for (U32 c = 0; c < e_NMEA2kSourceMAX; c++) {
      const U32 count = NMEA2kSource_u32GetSourceCount(c);
      NMEA2kSource_u32GetSourceInfo(c, 1, &list[0][0], N2K_SOURCES_PER_CATEGORY);
      for (U32 i = 0; i < count && i < N2K_SOURCES_PER_CATEGORY; i++) {
        char row[N2K_MENU_TEXT_SIZE];
        N2K_MENU_vSourceText(list[i], row);
        Check(std::memchr(row, '\0', 64) != nullptr);
      }
    }
    NMEA2kSource_bDataRefresh(0);
    Check(T_ETHBCAST_u32GpsCount() <= N2K_GPS_DEVICES);
  }
  return 0;
}
