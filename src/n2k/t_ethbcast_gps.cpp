// The gateway's GPS devices: which of them feeds the NMEA 2000 position, their availability
// from their position records, and the latest NMEA 2000 position. The table sits under
// RES_ETHBCAST; the Ethernet task's list and the GPS choice of the source lists are called
// with it released when they could take a lock of their own first.
#include <cmath>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "n2k/nmea2k_source.h"
#include "n2k/t_ethbcast.h"
#include "n2k/n2k_seams.h"
#include "n2k/u_nmea_adaptor.h"

namespace {

// One gateway GPS, identified by its full name text. The serial ranks devices in
// T_ETHBCAST_vSwtichGPS, and the slot is what the Ethernet task is given when the device comes or
// goes.
struct GPS_INFOMATION {
  char name[N2K_SOURCE_TEXT_SIZE];
  U32 u32serial;
  U8 u8slot;
  U32 u32LastUpdate;
  BOOLEAN bAvail;
};

GPS_INFOMATION s_GPSinfo[N2K_GPS_DEVICES];
U8 s_u8GPSNum = 0;
// An index into s_GPSinfo; N2K_GPS_DEVICES, one past the last possible entry, stands for no device
// chosen.
U8 s_u8SelectedGPS = N2K_GPS_DEVICES;
char s_pSelectedGPSName[N2K_SOURCE_TEXT_SIZE];
POSITION s_GpsPosition = {26.3041, 78.47445};

constexpr U32 ID_NMEA2K_GPS = 11;
constexpr U32 ID_AUTO_SELECT = 14;

struct GpsLock {
  GpsLock() { L_MUTEX_LockWait(RES_ETHBCAST); }
  ~GpsLock() { L_MUTEX_Unlock(RES_ETHBCAST); }
  GpsLock(const GpsLock&) = delete;
  GpsLock& operator=(const GpsLock&) = delete;
};

float s_fBits(U32 u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// Fills the rest of the buffer with zeros and keeps at least one at the end, because names are
// compared with memcmp over the whole size and stale bytes after the text would make equal names
// differ. A null source gives an all-zero text.
void s_vCopyText(char acTo[N2K_SOURCE_TEXT_SIZE], const char* pcFrom) {
  std::memset(acTo, 0, N2K_SOURCE_TEXT_SIZE);
  if (pcFrom != nullptr) std::memcpy(acTo, pcFrom, strnlen(pcFrom, N2K_SOURCE_TEXT_SIZE - 1));
}

}  // namespace

void T_ETHBCAST_vSetPosition(double dLat, double dLon) {
  GpsLock lock;
  s_GpsPosition.lat = dLat;
  s_GpsPosition.lon = dLon;
}

POSITION T_ETHBCAST_GetPosition(void) {
  GpsLock lock;
  return s_GpsPosition;
}

void T_ETHBCAST_vAddGPSinfo(char acText[64], U32 u32Number, U8 u8Index) {
  char name[N2K_SOURCE_TEXT_SIZE];
  s_vCopyText(name, acText);
  GpsLock lock;
  // A device listed again (the Ethernet task rebuilt its list) keeps its entry.
  for (U32 i = 0; i < s_u8GPSNum; i++) {
    GPS_INFOMATION& g = s_GPSinfo[i];
    if (std::memcmp(g.name, name, N2K_SOURCE_TEXT_SIZE) != 0) continue;
    // Serial and slot can change when the list is rebuilt; bAvail and u32LastUpdate stay, so
    // relisting does not make a silent device available.
    g.u32serial = u32Number;
    g.u8slot = u8Index;
    return;
  }
  if (s_u8GPSNum >= N2K_GPS_DEVICES) {
    log_me("[%d]%s: gateway GPS table full, %u refused", __LINE__, "T_ETHBCAST_vAddGPSinfo",
           static_cast<unsigned>(u32Number));
    return;
  }
  log_me("[%d]%s: gateway GPS %u in slot %u", __LINE__, "T_ETHBCAST_vAddGPSinfo", static_cast<unsigned>(u32Number),
         static_cast<unsigned>(u8Index));
  GPS_INFOMATION& g = s_GPSinfo[s_u8GPSNum++];
  s_vCopyText(g.name, acText);
  g.u32serial = u32Number;
  g.u8slot = u8Index;
  // A new device counts as available at once and has N2K_GPS_SILENT_MS to send a position before
  // the sweep in T_ETHBCAST_vGpsRecord can drop it.
  g.bAvail = TRUE;
  g.u32LastUpdate = N2K_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
}

// Chooses among the available devices: while the NMEA 2000 GPS is active, the one already selected
// for DI_POSITION_1 wins, otherwise the highest serial. With serials 100, 300 and 200 available
// and none selected, entry 1 is taken; equal serials keep the earlier entry. Nothing happens when
// no device is available or the choice is unchanged.
void T_ETHBCAST_vSwtichGPS(void) {
  char name[N2K_SOURCE_TEXT_SIZE];
  {
    GpsLock lock;
    if (s_u8GPSNum == 0) return;
    const BOOLEAN bActive = U_NMEA_Adaptor_bNMEA2kGPSSelected();
    U32 candidate = N2K_GPS_DEVICES;
    for (U32 i = 0; i < s_u8GPSNum; i++) {
      const GPS_INFOMATION& g = s_GPSinfo[i];
      if (!g.bAvail) continue;
      if (bActive && NMEA2kSource_bIsSelectedNMEA2kGPS(DI_POSITION_1, g.name)) {
        candidate = i;
        break;
      }
      if (candidate == N2K_GPS_DEVICES || g.u32serial > s_GPSinfo[candidate].u32serial) candidate = i;
    }
    if (candidate == N2K_GPS_DEVICES || candidate == s_u8SelectedGPS) return;
    s_u8SelectedGPS = static_cast<U8>(candidate);
    std::memcpy(s_pSelectedGPSName, s_GPSinfo[candidate].name, N2K_SOURCE_TEXT_SIZE);
    // A local copy, since the name is used after the lock is released and the shared one could
    // change by then.
    std::memcpy(name, s_pSelectedGPSName, N2K_SOURCE_TEXT_SIZE);
  }
  NMEA2kSource_vSelectNMEA2kGPS(name, FALSE);
}

void T_ETHBCAST_vRestoreDefault(void) {
  GpsLock lock;
  s_u8GPSNum = 0;
  s_u8SelectedGPS = N2K_GPS_DEVICES;
  std::memset(s_pSelectedGPSName, 0, sizeof s_pSelectedGPSName);
  std::memset(s_GPSinfo, 0, sizeof s_GPSinfo);
}

BOOLEAN T_ETHBCAST_bFetctNMEA2kPosition(float* pfLat, float* pfLon) {
  if (!NMEA2kSource_bGPSAvailable()) return FALSE;
  GpsLock lock;
  if (pfLat != nullptr) *pfLat = static_cast<float>(s_GpsPosition.lat);
  if (pfLon != nullptr) *pfLon = static_cast<float>(s_GpsPosition.lon);
  return TRUE;
}

U32 T_ETHBCAST_u32GpsCount(void) {
  GpsLock lock;
  return s_u8GPSNum;
}
U32 T_ETHBCAST_u32SelectedGps(void) {
  GpsLock lock;
  return s_u8SelectedGPS;
}
void T_ETHBCAST_vSelectedGpsName(char acText[64]) {
  GpsLock lock;
  std::memcpy(acText, s_pSelectedGPSName, N2K_SOURCE_TEXT_SIZE);
}

void T_ETHBCAST_vGpsRecord(U32 dataId, U32 dataType, U32 u32Value, const char acSource[64]) {
  bool bChosen = false;
  {
    GpsLock lock;
    bChosen = s_u8SelectedGPS < N2K_GPS_DEVICES && std::memcmp(acSource, s_pSelectedGPSName, N2K_SOURCE_TEXT_SIZE) == 0;
    if (bChosen && (dataId == DI_POSITION_1 || dataId == DI_POSITION_2)) {
      dataType = D_POSITION_LAT;
      const float f = s_fBits(u32Value);
      // A position that is not a number is no position.
      if (std::isfinite(f)) (dataId == DI_POSITION_1 ? s_GpsPosition.lat : s_GpsPosition.lon) = f;
    }
  }
  // Outside the lock, since the adaptor takes RES_ETHBCAST itself for the fix type, the dilution
  // and the satellites.
  if (bChosen) U_NMEA_Adaptor_vDataAdapt(FALSE, dataId, 0, &u32Value, dataType, acSource);
  if (dataId != DI_POSITION_1) return;

  struct Report {
    BOOLEAN bConnected;
    U8 u8Slot;
    bool bSelected;
  } reports[N2K_GPS_DEVICES * 2];
  U32 n = 0;
  bool bSwitch = false;
  const U32 now = N2K_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
  const BOOLEAN bActive = U_NMEA_Adaptor_bNMEA2kGPSSelected();
  {
    GpsLock lock;
    for (U32 i = 0; i < s_u8GPSNum; i++) {
      GPS_INFOMATION& g = s_GPSinfo[i];
      if (std::memcmp(g.name, acSource, N2K_SOURCE_TEXT_SIZE) != 0) continue;
      g.u32LastUpdate = now;
      if (!g.bAvail) {
        reports[n++] = {TRUE, g.u8slot, NMEA2kSource_bIsSelectedNMEA2kGPS(DI_POSITION_1, g.name) == TRUE};
        g.bAvail = TRUE;
        bSwitch = true;
      }
    }
    for (U32 i = 0; i < s_u8GPSNum; i++) {
      GPS_INFOMATION& g = s_GPSinfo[i];
      // Unsigned subtraction stays right when the timer wraps: a last update at 0xFFFFFF00 and a
      // now of 0x100 differ by 512 ms. The device that has just reported differs by zero and stays
      // available.
      if (!g.bAvail || now - g.u32LastUpdate <= N2K_GPS_SILENT_MS) continue;
      reports[n++] = {FALSE, g.u8slot, NMEA2kSource_bIsSelectedNMEA2kGPS(DI_POSITION_1, g.name) == TRUE};
      g.bAvail = FALSE;
      bSwitch = true;
    }
  }
  // The calls out of this module work from the copies in reports, with the lock released.
  for (U32 i = 0; i < n; i++) {
    N2K_SEAM(T_ETHERNET_vHandleNMEA2kNetSourceStatus)(reports[i].bConnected, reports[i].u8Slot);
    if (reports[i].bSelected && bActive) {
      H_DATABASE_bUpdateValueU32(FCID("SGPP"), reports[i].bConnected ? ID_NMEA2K_GPS : ID_AUTO_SELECT, P_NORMAL);
    }
  }
  // A return as well as a loss can change the best device. T_ETHBCAST_vSwtichGPS takes the lock
  // itself, so it is called without it.
  if (bSwitch) T_ETHBCAST_vSwtichGPS();
}
