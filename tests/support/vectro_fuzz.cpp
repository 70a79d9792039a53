// The harness of fuzz_motor_link (see the header).
#include "support/vectro_fuzz.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "accessories/motor/t_vectro.h"
#include "accessories/motor/u_qzcrypt.h"
#include "board/host/hostfs.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/store/h_database.h"
#include "support/test_aes.h"
#include "support/vectro_doubles.h"

const uint8_t VECTRO_FUZZ_DATA_KEY[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                          0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

namespace {

U32 s_u32RowId(uint8_t b) {
  int rows = 0;
  while (s_VECTRO_MsgMapInfo[rows].MsgIdType != 0) rows++;
  return static_cast<U32>(s_VECTRO_MsgMapInfo[b % rows].MsgIdType);
}

uint8_t s_u8Row(U32 id) {
  for (int i = 0; s_VECTRO_MsgMapInfo[i].MsgIdType != 0; i++) {
    if (static_cast<U32>(s_VECTRO_MsgMapInfo[i].MsgIdType) == id) return static_cast<uint8_t>(i);
  }
  return 0;
}

void s_vDrain(void) {
  while (void* m = L_MBOX_Receive(M_VECTRO)) T_VECTRO_vHandleMessage(m);
}

}  // namespace

void VECTRO_FUZZ_vSetUp(void) {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  static std::string s_board = "/tmp/fuzz_motor_link_XXXXXX";
  if (mkdtemp(s_board.data()) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", s_board.c_str(), 1);
  std::atexit([] { std::filesystem::remove_all(s_board); });
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  U_CONVERT_vInitialiseConversionUtility();
  HOSTFS_vInit();
}

void VECTRO_FUZZ_vRun(const uint8_t* data, size_t size) {
  if (size < VECTRO_FUZZ_CONTROL) return;
  H_DATABASE_vInit();
  TEST_VECTRO_vInstallDoubles();
  T_VECTRO_vStart();
  s_vDrain();
  if (data[0] & VECTRO_FUZZ_KEY) U_QZCRYPT_vSetDataKey(VECTRO_FUZZ_DATA_KEY);
  if (data[0] & VECTRO_FUZZ_LINK) {
    TEST_VECTRO_bReceive(GMSG_ID_VECTRO_REGISTER, MOTOR_vRegister(0x02020000, TEST_MOTOR_PORT));
    TEST_VECTRO_bReceive(GMSG_ID_VCTR_MOTORINIT_ACK, MOTOR_vCfgList(0, {{FCID("IIMS"), 3}}));
    s_vDrain();
  }
  const std::vector<U8> body(data + VECTRO_FUZZ_CONTROL, data + size);
  TEST_VECTRO_bReceive(s_u32RowId(data[1]), body);
  s_vDrain();
  for (int i = 0; i < 3; i++) T_VECTRO_vTick();
  TEST_VECTRO_vRemoveDoubles();
}

std::vector<FuzzSeed> VECTRO_FUZZ_Seeds(void) {
  std::vector<FuzzSeed> seeds;
  int n = 0;
  for (const auto& [id, body] : MOTOR_AllBodies()) {
    std::string bytes;
    bytes.push_back(static_cast<char>(VECTRO_FUZZ_LINK | VECTRO_FUZZ_KEY));
    bytes.push_back(static_cast<char>(s_u8Row(id)));
    bytes.append(body.begin(), body.end());
    seeds.push_back({"body-" + std::to_string(n++), bytes});
  }
  // An enciphered command of the motor (route confirmation 45 with 0xA0000) and its challenge.
  std::vector<U8> frame(48, 0);
  const std::vector<U8> cmd = {16, 0, 1, 0, 0, 0, 45, 0, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0};
  std::copy(cmd.begin(), cmd.end(), frame.begin() + 16);
  const std::vector<U8> enciphered = TEST_AES(VECTRO_FUZZ_DATA_KEY, 128).CbcEncrypt(frame);
  std::string bytes;
  bytes.push_back(static_cast<char>(VECTRO_FUZZ_LINK | VECTRO_FUZZ_KEY));
  bytes.push_back(static_cast<char>(s_u8Row(GMSG_ID_VECTRO_COMMAND)));
  bytes.append(enciphered.begin(), enciphered.end());
  seeds.push_back({"command", bytes});
  std::string challenge;
  challenge.push_back(0);
  challenge.push_back(static_cast<char>(s_u8Row(GMSG_ID_VECTRO_AUTH)));
  challenge.append(48, '\x5A');
  seeds.push_back({"challenge", challenge});
  return seeds;
}
