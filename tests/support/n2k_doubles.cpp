/*
 * Stands in for the neighbours that the NMEA 2000 code calls through its seam table, so a test can
 * drive time and read back what was sent. N2K_TEST_Doubles installs the table on its first call,
 * and the doubles then append to one process-wide recorder. Its lists are guarded by its mutex;
 * the clock and the flags are atomics. N2K_TEST_vReset gives a test empty lists and a known clock.
 */
#include "support/n2k_doubles.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "instruments/nmea/t_nmea.h"
#include "n2k/n2k_data_mgr.h"
#include "n2k/n2k_data_offset.h"
#include "n2k/nmea2k_source.h"
#include "n2k/t_ethbcast.h"
#include "n2k/n2k_seams.h"
#include "n2k/u_nmea_adaptor.h"
#include "support/service_fixture.h"
#include "ui/alarm/t_alarm.h"

namespace {

std::atomic<U32> s_u32Now{100000};
N2kRecorder s_recorder;
N2K_SEAMS s_seams{};

void s_vAddNetSource(const char* pcName, U32 u32Model, U32 u32Col3, U32 u32Col4, U32 u32UniqueId, U32 eKind,
                     BOOLEAN bGreyed, BOOLEAN, const char*) {
  std::lock_guard<std::mutex> g(s_recorder.lock);
  N2kOffer offer{std::string(pcName, strnlen(pcName, 64)), u32Model, u32Col3, u32Col4, u32UniqueId, eKind, bGreyed, {}};
  // All 64 bytes are copied, so the caller must pass a buffer of at least that size even for a
  // short name.
  std::memcpy(offer.text, pcName, sizeof offer.text);
  s_recorder.offers.push_back(offer);
}

// The Ethernet task's list: while netListed, every source offered since the reset.
void s_vForEachSource(void (*pfVisit)(U32 tab, const NETSOURCE_ITEM* pEntry, void* pContext), void* pContext) {
  if (!s_recorder.netListed.load()) return;
  // Offers() returns a copy, so the mutex is free while the visitor runs and may call doubles that
  // lock it.
  for (const N2kOffer& o : s_recorder.Offers()) {
    NETSOURCE_ITEM e{};
    e.eModel = o.model;
    e.id = o.uniqueId;
    std::memcpy(e.nmea2kSourceInfo, o.text, sizeof e.nmea2kSourceInfo);
    pfVisit(0, &e, pContext);
  }
}

void s_vStatus(BOOLEAN bConnected, U8 u8Index) {
  std::lock_guard<std::mutex> g(s_recorder.lock);
  s_recorder.statuses.emplace_back(bConnected, u8Index);
}

// Takes ownership of the message: its fields are copied out before it is freed, so the sender must
// not touch it afterwards. Fields that do not belong to the command stay zero.
ERC s_eSend(MBOX mbox, void* pMessage, PRIORITY priority, SEMA) {
  N2kPost p{};
  p.mbox = mbox;
  p.priority = priority;
  p.cmd = static_cast<GENERIC_MESSAGE*>(pMessage)->Cmd;
  if (p.cmd == CMD_ID_NMEA2K_MESSAGE) {
    const auto* m = static_cast<NMEA2K_MESSAGE*>(pMessage);
    p.fcid = m->fcid;
    p.value = m->dbdata.u32Val;
    p.dtype = m->dtype;
  } else if (p.cmd == CMD_ID_CLEAR_ALARM) {
    p.alarm = static_cast<ALARM_CLEAR_MESSAGE*>(pMessage)->Priority;
  }
  H_MEMORY_vFree(pMessage);
  std::lock_guard<std::mutex> g(s_recorder.lock);
  s_recorder.posts.push_back(p);
  return 0;
}

}  // namespace

std::vector<N2kPost> N2kRecorder::Posts(void) {
  std::lock_guard<std::mutex> g(lock);
  return posts;
}
std::vector<N2kOffer> N2kRecorder::Offers(void) {
  std::lock_guard<std::mutex> g(lock);
  return offers;
}
std::vector<U32> N2kRecorder::Sleeps(void) {
  std::lock_guard<std::mutex> g(lock);
  return sleeps;
}

N2kRecorder& N2K_TEST_Doubles(void) {
  // The static is initialised once, even with several threads calling. Later calls just return the
  // recorder and do not put the table back if another has replaced it.
  static const bool s_bInstalled = [] {
    s_seams.H_TICK_u32ReadFreeRunningTimerInMilliSeconds = [] { return s_u32Now.load(); };
    s_seams.L_CLOCK_Sleep = [](U32 ms) {
      {
        std::lock_guard<std::mutex> g(s_recorder.lock);
        s_recorder.sleeps.push_back(ms);
      }
      // The pause is recorded, and shortened to 1 ms so that a polling loop does not spin.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    s_seams.T_ETHERNET_bIsAddressReady = []() -> BOOLEAN { return s_recorder.addressReady.load() ? TRUE : FALSE; };
    s_seams.T_ETHERNET_vAddNetSource = s_vAddNetSource;
    s_seams.T_ETHERNET_vHandleNMEA2kNetSourceStatus = s_vStatus;
    s_seams.L_MBOX_Send = s_eSend;
    s_seams.T_ETHERNET_vForEachSource = s_vForEachSource;
    N2K_vSetSeams(&s_seams);
    return true;
  }();
  (void)s_bInstalled;
  return s_recorder;
}

void N2K_TEST_vSetNow(U32 u32Ms) { s_u32Now.store(u32Ms); }
// The sum wraps at 32 bits: 0xFFFFFFF0 advanced by 0x20 gives 0x10.
void N2K_TEST_vAdvance(U32 u32Ms) { s_u32Now.fetch_add(u32Ms); }
U32 N2K_TEST_u32Now(void) { return s_u32Now.load(); }
void N2K_TEST_vSetPort(U16 u16Port) {
  N2K_TEST_Doubles();
  T_ETHBCAST_vSetPort(u16Port);
}

void N2K_TEST_vReset(U32 u32Now) {
  TEST_vServiceInit();
  N2kRecorder& r = N2K_TEST_Doubles();
  N2K_TEST_vSetNow(u32Now);
  H_DATABASE_bUpdateValueBoolean(FCID("IERD"), TRUE, P_NORMAL);
  NMEA2kSource_bInit();
  T_ETHBCAST_vRestoreDefault();
  U_NMEA_Adaptor_vUnregisterToNMEA2kView(0);  // clears the satellites
  U_NMEA_Adaptor_vRegisterToNMEA2kView(0, 0);
  CDataSource::SetOffset(nullptr);
  for (float& f : CDataSource::s_Offset) f = 0.0f;
  T_SIMULATION_vClearIDMAP();
  T_ETHBCAST_vEnterMode(N2K_MODE_GATEWAY);
  // Locked only here, because the calls above may reach doubles that take the same mutex; clearing
  // last also drops whatever they recorded.
  std::lock_guard<std::mutex> g(r.lock);
  r.sleeps.clear();
  r.offers.clear();
  r.statuses.clear();
  r.posts.clear();
  r.addressReady.store(true);
  r.netListed.store(true);
}

float N2K_TEST_fValue(U32 u32DataId) {
  DB_DATA_TYPE v = DB_VALUE_U32(0);
  U32 stamp = 0;
  // NaN is unequal even to itself, so a missing value has to be checked with std::isnan.
  if (!DataMgr_bGetData(u32DataId, &v, &stamp)) return NAN;
  return v.fVal;
}
