// The ping task's settings on untrusted values: a series of change notices (any 32-bit value
// of the items the task reacts to, as settings files, PC Connect and peers deliver them), then
// one 2D-only and one 2D plus down-looking cycle against the host's front end without pacing.
// Every command written asks at most the samples of one ping, and every descriptor comes back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/host/hostfs.h"
#include "sonar/frontend/sonar_dev.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/options.h"
#include "sonar/frontend/h_coproc.h"
#include "sonar/frontend/s_multi_tx.h"
#include "sonar/ping/t_n_ping.h"
#include "sonar/ping/t_n_ping_cycles.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_pool.h"
#include "sonar/ping/t_n_ping_settings.h"
#include "sonar/sonar_seams.h"
#include "support/fuzz_folder.h"
#include "support/sonar_fuzz_seeds.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

U64 s_now = 1000;
U64 Millis(void) { return s_now; }
void Sleep(U32 ms) { s_now += ms; }
BOOLEAN Detected(void) { return TRUE; }
BOOLEAN NoAddress(void) { return FALSE; }

// A whole command written to the front end's device: at most the samples of one ping.
ssize_t Write(int fd, const void* p, size_t size) {
  if (size == MULTI_TX_WIRE_SIZE) {
    MULTI_TX c;
    S_MULTI_TX_vDecode(static_cast<const U8*>(p), &c);
    for (const TX_SEQUENCE& s : c.MultiSonar) Check(s.u32Samples <= PING_MAX_SAMPLES);
  }
  return HOSTFS_write(fd, p, size);
}

SONAR_SEAMS s_seams = {};

void Empty(MBOX m) {
  while (void* p = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(p);
}

// The pings handed to the process task come back to the pool, as the process task returns them.
void ReturnProcessed(void) {
  while (void* p = L_MBOX_Receive(M_PROCESS)) {
    if (static_cast<GENERIC_MESSAGE*>(p)->Cmd == CMD_ID_SONAR_PROCESS_PING) {
      PING_DESCRIPTOR* d = static_cast<PING_MESSAGE*>(p)->pReturnDescriptor;
      L_QUEUE_Put(Q_PING, &d);
    }
    H_MEMORY_vDumpMail(p);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  opt_nolog = TRUE;
  opt_noadc = TRUE;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  H_DATABASE_vInit();
  static std::string boardPattern = FUZZ_sFolderRoot() + "/fuzz_ping_boardXXXXXX";
  char* board = boardPattern.data();
  if (mkdtemp(board) != nullptr) setenv("TOLVIN_BOARD", board, 1);
  setenv("TOLVIN_SONAR_PACE", "none", 1);
  HOSTFS_vInit();
  SONAR_DEV_vStart();
  SONAR_DEV_bSceneFromString("depth 12\ntransducer on\n");
  H_COPROC_vInitialize();
  s_seams.L_CLOCK_qwGetTimeInMillis = Millis;
  s_seams.L_CLOCK_Sleep = Sleep;
  s_seams.HOSTFS_write = Write;
  s_seams.T_STARTUP_bIsSonarTransducerDetected = Detected;
  s_seams.T_ETHERNET_bIsAddressReady = NoAddress;
  vInitialisePingDescriptorQueue();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  T_N_PING_vResetForTest();
  SONAR_vSetSeams(&s_seams);
  U_PING_vSetSystemState(STATE_NORMAL_RUN);
  // The run state is in the data store from the unit's start on; a transducer change waits
  // for it there.
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  s_bSystemPinging = TRUE;
  s_db_TransducerSelect = 15;
  s_u32LocalPingMask = 3;
  const std::vector<const char*>& items = TEST_PingSettingItems();
  for (size_t at = 0; at + 5 <= size && at < 5 * 64; at += 5) {
    const char* id = items[data[at] % items.size()];
    MESSAGE_NEW_DATA m = {};
    m.Header.Cmd = CMD_ID_NEW_DATA;
    m.FourCharId = FCID(*reinterpret_cast<const char(*)[5]>(id));
    m.dbValue.u32Val = static_cast<U32>(data[at + 1]) | static_cast<U32>(data[at + 2]) << 8 |
                       static_cast<U32>(data[at + 3]) << 16 | static_cast<U32>(data[at + 4]) << 24;
    m.bValid = TRUE;
    vHandleNewData(&m);
    Empty(M_PING);
  }
  // The run state the notices left may simulate the front end; either way both cycles run.
  T_N_PING_vDecideSimulation();
  vPerformDownBeamOnlyPing();
  ReturnProcessed();
  vPerformDIPing();
  ReturnProcessed();
  Check(L_QUEUE_Inquire(Q_PING) == static_cast<S32>(PING_POOL_DESCRIPTORS));
  Empty(M_PING);
  Empty(M_SLPCLIENT);
  Empty(M_ALARM);
  return 0;
}
