// The accessory updater on untrusted input (layout in tests/support/net_update_fuzz.h): update
// file heads through the model and version checks, reply streams of network accessories
// through the handshake on 50001, motor messages through the exchange on 50945, and accessory
// URLs through the search callback, all against the scripted socket double. Whatever comes, the
// unit sends at most the file and its words, the version stays 9999 or a value read inside the
// head, and every piece fits the file buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "unit/startup/t_startup.h"
#include "net/t_eth_updater.h"
#include "support/eth_updater_double.h"
#include "support/net_update_fuzz.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

U32 LE16(const U8* p) { return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8; }

FILE* File(U32 size) {
  FILE* f = std::tmpfile();
  for (U32 i = 0; i < size; i++) std::fputc(static_cast<int>(i * 11 & 0xFF), f);
  std::rewind(f);
  return f;
}

void Connections(const std::string& script) {
  for (const std::string& piece : NET_UPDATE_FUZZ_Split(script)) {
    TEST_EthConn c;
    c.in = piece;
    c.chunk = piece.empty() ? 0 : (static_cast<U8>(piece[0]) % 13);
    TEST_EthWorldNow().conns.push_back(c);
  }
}

// Takes the file back out of the row before the reset, which would hand it to the card layer.
void Release(U32 row) {
  ETH_UPDATE_INFO* r = T_ETH_UPDATER_pRow(row);
  if (r->pFile != nullptr) std::fclose(r->pFile);
  r->pFile = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  H_DATABASE_vInit();
  H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  TEST_EthInstall();
  switch (data[0]) {
    case 'H': {
      const U8* p = data + 1;
      const U32 n = static_cast<U32>(size - 1);
      for (U32 type = NMEA2K; type <= QZ3R; type++) {
        T_ETH_UPDATER_bVerifyUpdateModel(static_cast<ETH_UPDATE_TYPE>(type), p, n);
        for (U32 fileSize : {n, 12u, 65536u}) {
          U32 v = T_ETH_UPDATER_u32FindUpdateVersion(static_cast<ETH_UPDATE_TYPE>(type), p, n, fileSize);
          Check(v == 9999 || (fileSize > 12 && n >= 12));
        }
      }
      break;
    }
    case 'N': {
      if (size < 3) break;
      const U32 fileSize = LE16(data + 1) % 12001;
      ETH_UPDATE_INFO* row = T_ETH_UPDATER_pRow(NMEA2K);
      row->pFile = File(fileSize);
      row->fileSize = fileSize;
      row->updateVersion = 1000;
      Connections(rest.substr(2));
      T_ETH_UPDATER_vSetRegisteredIndex(NMEA2K);
      T_ETH_UPDATER_vRegisterService("ethhost", 1000, fileSize, 0x1234);
      T_ETH_UPDATER_vHandleConnection();
      for (const TEST_EthConn& c : TEST_EthWorldNow().conns) Check(c.out.size() <= 8 * 7 + fileSize);
      Check(T_ETH_UPDATER_eState() == FINISHED_UPDATING || T_ETH_UPDATER_eState() == ERROR_UPDATING);
      Release(NMEA2K);
      break;
    }
    case 'M': {
      if (size < 5) break;
      const U32 rowIndex = QZ2R + data[1] % 4;
      const U32 fileSize = LE16(data + 2) % 6001;
      ETH_UPDATE_INFO* row = T_ETH_UPDATER_pRow(rowIndex);
      row->pFile = File(fileSize);
      row->fileSize = fileSize;
      row->updateVersion = 200;
      Connections(rest.substr(4));
      T_ETH_UPDATER_vSetVectroListen(TEST_ETH_LISTEN_FD);
      for (int tick = 0; tick < 5; tick++) T_ETH_UPDATER_vVectroHandleUpdate();
      // Every transfer needs a software request of 12 bytes first.
      for (const TEST_EthConn& c : TEST_EthWorldNow().conns) Check(c.out.size() <= (c.in.size() / 12 + 2) * (fileSize + 36));
      Release(rowIndex);
      break;
    }
    case 'U': {
      size_t at = 0;
      while (at <= rest.size()) {
        size_t end = rest.find('\n', at);
        std::string url = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
        T_ETH_UPDATER_bLookForClientsCallback(nullptr, url.c_str(), 0, SLP_OK, nullptr);
        if (end == std::string::npos) break;
        at = end + 1;
      }
      break;
    }
    default:
      break;
  }
  for (U32 r = 0; r < END_UPDATES; r++) Release(r);
  T_ETH_UPDATER_vReset();
  return 0;
}
