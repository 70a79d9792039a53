/*
 * Runs the gateway side of the task: a mode is chosen once from the run state, then the task loops
 * for good over either simulation ticks or gateway passes. Each received datagram is checked and
 * dispatched; fuel levels and capacities end in the fuel tables, while other records also go to
 * the source lists and the value store. Fuel-rate records drive the trip totals, since each one
 * integrates over the time since the one before. The tables and trip flags are plain statics
 * without a lock, so dispatching belongs on one task; totals, socket, port and counters are
 * atomics because functions callable from other tasks touch them. Entering gateway mode must come
 * before the first record, as it clears that state and starts the read-back clock.
 */
#include "n2k/t_ethbcast.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>

#include "board/host/host_netif.h"
#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "n2k/n2k_data_mgr.h"
#include "n2k/n2k_datagram.h"
#include "n2k/n2k_seams.h"
#include "n2k/nmea2k_source.h"

namespace {

// Fuel tables: up to three tanks (levels) and three engines (rates); an empty name is a free
// entry.
char cTankName[N2K_FUEL_ENTRIES][N2K_SOURCE_TEXT_SIZE];
float fTankVolume[N2K_FUEL_ENTRIES];
float fTankCapacity[N2K_FUEL_ENTRIES];
// Tick of the last level record; 0 marks an entry that never had one or was dropped, and the stale
// check skips it.
U32 u32TankRefreshTick[N2K_FUEL_ENTRIES];
char cEngineName[N2K_FUEL_ENTRIES][N2K_SOURCE_TEXT_SIZE];
float fFuelRate[N2K_FUEL_ENTRIES];
U32 u32FuelRateRefreshTick[N2K_FUEL_ENTRIES];

// Trip state, in the units of "SFUT" and "SFDT" divided by 10. The menu's reset writes the two
// floats from another task.
std::atomic<float> s_fFuelUsedTrip{0.0f};
std::atomic<float> s_fDistanceTraveledTrip{0.0f};
// Tick of the last fuel-rate step; 0 means none yet, so there is no interval to integrate over.
U32 s_u32FuelTripRefreshTick = 0;
std::atomic<U32> s_u32TaskStart{0};
// The two read-back flags also gate the writes of "SFDT" and "SFUT": until a flag is set, its
// stored setting is left untouched.
bool s_bDistanceReadBack = false;
bool s_bFuelReadBack = false;

// -1 while no broadcast socket is open; senders test for that before use.
std::atomic<int> s_nBroadcastSocket{-1};
std::atomic<U32> s_u32Failures{0};
std::atomic<U32> s_u32Opened{0};
U8 s_au8Receive[N2K_WORK_BUFFER_SIZE];

// Reinterprets the 32 bits instead of converting the number: 0x3F800000 gives 1.0. memcpy does
// this without breaking the aliasing rules.
float s_fBits(U32 u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

void s_vWriteFloat(const char (&id)[5], float f) { H_DATABASE_bUpdateValueFloat(FCID(id), f, P_NORMAL); }

// A trip total as the unsigned integer of its setting: nothing for NaN, else clamped.
bool s_bToU32(float f, U32* pu32) {
  if (std::isnan(f)) return false;
  if (f <= 0.0f) {
    *pu32 = 0;
  } else if (f >= 4294967040.0f) {
    *pu32 = 0xFFFFFFFF;
  } else {
    *pu32 = static_cast<U32>(f);
  }
  return true;
}

// Compares all 64 bytes, so both names must be zero-filled behind their terminator; leftover bytes
// would make equal texts differ.
bool s_bSameName(const char* a, const char* b) { return std::memcmp(a, b, N2K_SOURCE_TEXT_SIZE) == 0; }

// The entry holding the name, else the first free one; N2K_FUEL_ENTRIES when neither. An entry
// is taken only when no entry holds the name, so a tank or engine is never counted twice.
U32 s_u32FindOrTake(char names[][N2K_SOURCE_TEXT_SIZE], const char* pcName) {
  U32 free = N2K_FUEL_ENTRIES;
  for (U32 i = 0; i < N2K_FUEL_ENTRIES; i++) {
    if (names[i][0] != '\0') {
      if (s_bSameName(names[i], pcName)) return i;
    } else if (free == N2K_FUEL_ENTRIES) {
      free = i;
    }
  }
  if (free != N2K_FUEL_ENTRIES) std::memcpy(names[free], pcName, N2K_SOURCE_TEXT_SIZE);
  return free;
}

// Stores the level, drops stale tanks, then publishes the capacity-weighted mean. Capacities 100
// and 50 with levels 0.5 and 1.0 give 100 / 150, about 0.67.
void s_vTankStep(float v, const char* pcName, U32 now) {
  const U32 i = s_u32FindOrTake(cTankName, pcName);
  if (i != N2K_FUEL_ENTRIES) {
    fTankVolume[i] = v;
    u32TankRefreshTick[i] = now;
  }
  float volume = 0.0f, capacity = 0.0f;
  for (U32 k = 0; k < N2K_FUEL_ENTRIES; k++) {
    // Unsigned subtraction keeps the age right when the millisecond counter wraps.
    if (u32TankRefreshTick[k] != 0 && now - u32TankRefreshTick[k] > N2K_FUEL_STALE_MS) {
      std::memset(cTankName[k], 0, N2K_SOURCE_TEXT_SIZE);
      fTankVolume[k] = fTankCapacity[k] = 0.0f;
      u32TankRefreshTick[k] = 0;
    }
    if (cTankName[k][0] != '\0') {
      volume += fTankCapacity[k] * fTankVolume[k];
      capacity += fTankCapacity[k];
    }
  }
  // With the table full the new tank is left out and nothing is published, but the sweep above has
  // already run, so a stale entry makes room for that tank's next record.
  if (i == N2K_FUEL_ENTRIES) return;
  // No capacity known yet: the fraction is 0, never a division by zero.
  s_vWriteFloat("FCTF", capacity != 0.0f ? volume / capacity : 0.0f);
  s_vWriteFloat("FCTC", capacity);
}

// A capacity is kept only for a tank that a level record has already listed. It neither renews the
// entry's tick nor publishes; the next level record brings it into the totals.
void s_vCapacityStep(float v, const char* pcName) {
  for (U32 k = 0; k < N2K_FUEL_ENTRIES; k++) {
    if (cTankName[k][0] != '\0' && s_bSameName(cTankName[k], pcName)) fTankCapacity[k] = v;
  }
}

// The default is returned when the fetch fails or the value is flagged invalid.
float s_fFetchFloat(const char (&id)[5], float fDefault, bool* pbValid) {
  float f = fDefault;
  BOOLEAN bValid = FALSE;
  const BOOLEAN bFetched = H_DATABASE_bFetchFloat(FCID(id), &f, &bValid, nullptr);
  if (pbValid != nullptr) *pbValid = bFetched && bValid;
  return bFetched && bValid ? f : fDefault;
}

// A trip setting is read back once, after 30 s of run time: its stored value (0 when the unit
// never stored one) continues the total.
void s_vReadBack(const char (&id)[5], bool* pbDone, std::atomic<float>* pTotal, U32 now) {
  if (*pbDone || now - s_u32TaskStart.load() <= N2K_TRIP_READBACK_MS) return;
  U32 u32Stored = 0;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchU32(FCID(id), &u32Stored, &bValid, nullptr) && bValid) {
    // Settings hold tenths, so a stored 123 adds 12.3. It is added rather than assigned, which
    // keeps what was accumulated during the first 30 s.
    pTotal->store(pTotal->load() + static_cast<float>(u32Stored) * 0.1f);
  }
  *pbDone = true;
}

// Sums the rates of the engines still fresh and integrates that sum over the time since the last
// step. Every listed engine's record moves the one shared tick, so with several engines each
// interval is counted once.
void s_vFuelRateStep(float v, const char* pcName, U32 now) {
  const U32 i = s_u32FindOrTake(cEngineName, pcName);
  if (i != N2K_FUEL_ENTRIES) {
    fFuelRate[i] = v;
    u32FuelRateRefreshTick[i] = now;
  }
  float total = 0.0f;
  for (U32 k = 0; k < N2K_FUEL_ENTRIES; k++) {
    if (u32FuelRateRefreshTick[k] != 0 && now - u32FuelRateRefreshTick[k] > N2K_FUEL_STALE_MS) {
      std::memset(cEngineName[k], 0, N2K_SOURCE_TEXT_SIZE);
      fFuelRate[k] = 0.0f;
      u32FuelRateRefreshTick[k] = 0;
    }
    if (cEngineName[k][0] != '\0') total += fFuelRate[k];
  }
  // An engine without an entry returns before the tick moves, so its record uses up no trip time.
  if (i == N2K_FUEL_ENTRIES) return;
  const U32 t = now;
  s_vWriteFloat("FCFR", total);
  if (s_u32FuelTripRefreshTick != 0) {
    const float dt = static_cast<float>(t - s_u32FuelTripRefreshTick);
    // 2.777778e-7 is 1 / 3600000, the hours in a millisecond: a total rate of 36 per hour over
    // 1000 ms adds 0.01.
    const float fuelUsed = total * 2.777778e-7f * dt;
    const float speed = s_fFetchFloat("ISOG", 0.0f, nullptr);
    s_vReadBack("SFDT", &s_bDistanceReadBack, &s_fDistanceTraveledTrip, t);
    if (speed > 0.0f) s_fDistanceTraveledTrip.store(s_fDistanceTraveledTrip.load() + speed * 0.001f * dt * 3.6f);
    s_vReadBack("SFUT", &s_bFuelReadBack, &s_fFuelUsedTrip, t);
    s_fFuelUsedTrip.store(s_fFuelUsedTrip.load() + fuelUsed);
    U32 u32Value = 0;
    // Written only after the read-back; an earlier write would replace the stored total with the
    // small new one before it was read. The conversion cuts to whole tenths, so 12.34 is stored as
    // 123.
    if (s_bDistanceReadBack && s_bToU32(s_fDistanceTraveledTrip.load() * 10.0f, &u32Value)) {
      H_DATABASE_bUpdateValueU32(FCID("SFDT"), u32Value, P_NORMAL);
    }
    if (s_bFuelReadBack && s_bToU32(s_fFuelUsedTrip.load() * 10.0f, &u32Value)) {
      H_DATABASE_bUpdateValueU32(FCID("SFUT"), u32Value, P_NORMAL);
    }
  }
  s_u32FuelTripRefreshTick = t;
}

void s_vCloseBroadcast(void) {
  // The exchange withdraws the descriptor before closing it, so a send that starts later finds -1
  // and returns FALSE.
  const int fd = s_nBroadcastSocket.exchange(-1);
  if (fd >= 0) close(fd);
}

void s_vFailure(long result) {
  log_me("wrong packet got:%ld\r\n", result);
  s_u32Failures.fetch_add(1);
}

// Read at each bind, so a changed port takes effect with the next gateway pass, not on a socket
// already receiving.
std::atomic<U16> s_u16Port{N2K_GATEWAY_PORT};

}  // namespace

void T_ETHBCAST_vSetPort(U16 u16Port) { s_u16Port.store(u16Port != 0 ? u16Port : N2K_GATEWAY_PORT); }

N2K_MODE T_ETHBCAST_eModeOf(U32 u32RunState) {
  switch (u32RunState) {
    case N2K_RUN_NORMAL:
    case N2K_RUN_UPDATING:
      return N2K_MODE_GATEWAY;
    case N2K_RUN_SIMULATOR:
    case N2K_RUN_POINT_OF_SALE:
      return N2K_MODE_SIMULATION;
    default:
      return N2K_MODE_WAITING;
  }
}

void T_ETHBCAST_vEnterMode(N2K_MODE eMode) {
  H_DATABASE_bUpdateValueBoolean(FCID("CSIM"), eMode == N2K_MODE_SIMULATION ? TRUE : FALSE, P_NORMAL);
  if (eMode == N2K_MODE_GATEWAY) {
    std::memset(cTankName, 0, sizeof cTankName);
    std::memset(fTankVolume, 0, sizeof fTankVolume);
    std::memset(fTankCapacity, 0, sizeof fTankCapacity);
    std::memset(u32TankRefreshTick, 0, sizeof u32TankRefreshTick);
    std::memset(cEngineName, 0, sizeof cEngineName);
    std::memset(fFuelRate, 0, sizeof fFuelRate);
    std::memset(u32FuelRateRefreshTick, 0, sizeof u32FuelRateRefreshTick);
    s_fFuelUsedTrip.store(0.0f);
    s_fDistanceTraveledTrip.store(0.0f);
    s_u32FuelTripRefreshTick = 0;
    // Cleared together with the totals, so the stored values are added to zero again and not on
    // top of an earlier read-back.
    s_bDistanceReadBack = s_bFuelReadBack = false;
  }
  // Base of the 30 s wait before the trip settings are read back.
  s_u32TaskStart.store(N2K_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)());
  H_DATABASE_bUpdateValueFloat(FCID("FCTC"), 0.0f, P_NORMAL);
}

void T_ETHBCAST_vDispatch(const ETH_SINGLE_DATA_ITEM_PACKET* r) {
  if (r == nullptr) return;
  // The text as the source lists and tables keep it: up to its terminator, zero-filled.
  char source[N2K_SOURCE_TEXT_SIZE] = {};
  // Copies at most 63 characters, so a text filling the whole field still ends in a NUL; the
  // zeroed rest is what the name comparison relies on.
  std::memcpy(source, r->sourceInfo, strnlen(r->sourceInfo, N2K_SOURCE_TEXT_SIZE - 1));
  // A heartbeat ends here: it is not listed as a source and does not count as fresh data.
  if (NMEA2kSource_bCheckNMEA2KGateway(r->dataId, r->value, source)) return;
  const U32 now = N2K_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
  const float v = s_fBits(r->value);
  // Levels, capacities and rates that are not numbers stay out of the totals.
  const bool finite = std::isfinite(v);
  if (r->dataId == DI_TOTAL_FUEL_LEVEL) {
    if (finite) s_vTankStep(v, source, now);
  } else if (r->dataId == DI_TOTAL_FUEL_CAPACITY) {
    if (finite) s_vCapacityStep(v, source);
  } else {
    if (r->dataId == DI_FUEL_RATE_GAL_PER_HR && finite) s_vFuelRateStep(v, source, now);
    U32 u32Index = 0xFFFFFFFF;
    U8 u8Instance = 0;
    // The result is not needed: when no source can be listed the instance bits come back 0, and
    // the value step then stores nothing.
    NMEA2kSource_bSaveSource(r->dataId, source, &u32Index, &u8Instance);
    NMEA2kSource_bUpdateData(u32Index, u8Instance, r->dataId, r->dataType, r->value);
  }
  T_ETHBCAST_vGpsRecord(r->dataId, r->dataType, r->value, source);
  NMEA2kSource_bDataRefresh(now);
}

N2K_VERDICT T_ETHBCAST_eHandleDatagram(const U8* pu8Bytes, U32 u32Length) {
  ETH_SINGLE_DATA_ITEM_PACKET record;
  const N2K_VERDICT verdict = N2K_DATAGRAM_eCheck(pu8Bytes, u32Length, &record);
  if (verdict == N2K_ACCEPTED) T_ETHBCAST_vDispatch(&record);
  return verdict;
}

U32 T_ETHBCAST_u32ReceiveFailures(void) { return s_u32Failures.load(); }
U32 T_ETHBCAST_u32ReceiveSocketsOpened(void) { return s_u32Opened.load(); }

void T_ETHBCAST_vGatewayPass(void) {
  while (!N2K_SEAM(T_ETHERNET_bIsAddressReady)()) N2K_SEAM(L_CLOCK_Sleep)(N2K_POLL_MS);
  // The address is asked for again after this pause, since it may have gone in the meantime; the
  // broadcast socket is opened only if it is still there.
  N2K_SEAM(L_CLOCK_Sleep)(N2K_POLL_MS);
  if (N2K_SEAM(T_ETHERNET_bIsAddressReady)() && s_nBroadcastSocket.load() < 0) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // Without SO_BROADCAST the system refuses a send to a broadcast address.
    if (fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0) {
      s_nBroadcastSocket.store(fd);
    } else if (fd >= 0) {
      close(fd);
    }
  }
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // Stays -1 when the socket or the bind fails, so a failed set-up is logged and counted like a
  // failed receive.
  long result = -1;
  if (fd >= 0) {
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(s_u16Port.load());
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0) {
      s_u32Opened.fetch_add(1);
      for (;;) {
        // Blocks until a datagram arrives; one longer than the buffer is cut to the buffer's size.
        const ssize_t n = recv(fd, s_au8Receive, sizeof s_au8Receive, 0);
        if (n < 0) {
          result = static_cast<long>(n);
          break;
        }
        // An empty datagram is a datagram like any other: malformed, and dropped.
        T_ETHBCAST_eHandleDatagram(s_au8Receive, static_cast<U32>(n));
      }
    }
  }
  s_vFailure(result);
  if (fd >= 0) close(fd);
  s_vCloseBroadcast();
  // Keeps a set-up that fails at once, such as a port already in use, from spinning the loop.
  N2K_SEAM(L_CLOCK_Sleep)(N2K_POLL_MS);
}

BOOLEAN T_ETHBCAST_bBroadcastData(const U8* pData, U32 u32Length, U16 u16Port) {
  const int fd = s_nBroadcastSocket.load();
  if (pData == nullptr || u32Length == 0 || fd < 0) return FALSE;
  U32 u32Address = 0, u32Mask = 0;
  if (!HOST_NETIF_bGetAddress(fd, "eth0", &u32Address) || !HOST_NETIF_bGetNetmask(fd, "eth0", &u32Mask)) return FALSE;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(u16Port);
  // Both values go in without htonl, so they have to be in network byte order. Setting the host
  // bits turns a 24-bit network's last byte into 255.
  to.sin_addr.s_addr = u32Address | ~u32Mask;  // the interface's directed broadcast, never 255.255.255.255
  return sendto(fd, pData, u32Length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0 ? TRUE : FALSE;
}

void T_ETHBCAST_vResetTripFuel(void) {
  s_fFuelUsedTrip.store(0.0f);
  s_fDistanceTraveledTrip.store(0.0f);
  // Zeroing the settings as well matters before the read-back: it then adds 0 instead of bringing
  // the old totals back.
  H_DATABASE_bUpdateValueU32(FCID("SFUT"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SFDT"), 0, P_NORMAL);
}

void T_ETHBCAST_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_ETHBCAST_vMain", static_cast<long>(syscall(SYS_gettid)));
  TIMER_INFO* pTimer = L_TIMER_Allocate();
  T_ETHBCAST_vSetPosition(26.3041, 78.47445);
  N2K_MODE eMode = N2K_MODE_WAITING;
  for (;;) {
    U32 u32State = 0;
    BOOLEAN bValid = FALSE;
    // A failed or invalid fetch leaves the mode waiting. Once a mode is found the loop ends, and
    // later changes of "CCST" are not looked at here.
    if (H_DATABASE_bFetchU32(FCID("CCST"), &u32State, &bValid, nullptr) && bValid) eMode = T_ETHBCAST_eModeOf(u32State);
    if (eMode != N2K_MODE_WAITING) break;
    N2K_SEAM(L_CLOCK_Sleep)(N2K_POLL_MS);
  }
  if (eMode == N2K_MODE_SIMULATION) {
    H_DATABASE_bUpdateValueBoolean(FCID("CSIM"), TRUE, P_NORMAL);
    L_TIMER_Start(pTimer, N2K_SIMULATION_TICK_MS, N2K_SIMULATION_TICK_MS, SEMA_SIMULATION_TIMER);
  }
  T_ETHBCAST_vEnterMode(eMode);
  if (eMode == N2K_MODE_SIMULATION) {
    // The zero entry ends the list.
    const SEMA waitList[] = {SEMA_SIMULATION_TIMER, static_cast<SEMA>(0)};
    for (;;) {
      L_SEMA_WaitMultiple(waitList);
      T_SIMULATION_vTick();
    }
  }
  for (;;) T_ETHBCAST_vGatewayPass();
}
