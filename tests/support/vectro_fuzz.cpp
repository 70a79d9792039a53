// The harness of fuzz_motor_link (see the header).
#include "support/vectro_fuzz.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_sim.h"
#include "nav/store/t_nav_twr.h"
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
#include "support/fuzz_folder.h"
#include "support/test_aes.h"
#include "support/vectro_doubles.h"

// The run and the enciphered command seed share this key; if they differed, that seed would no
// longer decipher to its command.
const uint8_t VECTRO_FUZZ_DATA_KEY[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                          0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

namespace {

// Counts the rows up to the terminator, whose id is 0, and wraps the byte into that range: with 47
// rows, byte 50 picks row 3. The table must hold at least one row, or the modulo divides by zero.
U32 s_u32RowId(uint8_t b) {
  int rows = 0;
  while (s_VECTRO_MsgMapInfo[rows].MsgIdType != 0) rows++;
  return static_cast<U32>(s_VECTRO_MsgMapInfo[b % rows].MsgIdType);
}

// The inverse of s_u32RowId for building seeds. An id that is not in the table gives row 0, so its
// seed would silently go to the first handler.
uint8_t s_u8Row(U32 id) {
  for (int i = 0; s_VECTRO_MsgMapInfo[i].MsgIdType != 0; i++) {
    if (static_cast<U32>(s_VECTRO_MsgMapInfo[i].MsgIdType) == id) return static_cast<uint8_t>(i);
  }
  return 0;
}

void s_vDrain(void) {
  while (void* m = L_MBOX_Receive(M_VECTRO)) T_VECTRO_vHandleMessage(m);
}

// One wire body read through its descriptor and handed to the simulator.
void s_vSimBody(U32 id, const G_DATA_TYPE* dt, const uint8_t* p, size_t n) {
  // The descriptor gets a writable copy of exactly n bytes, so the fuzzer's own input stays
  // unchanged.
  std::vector<U8> copy(p, p + n);
  void* rec = nullptr;
  int remaining = static_cast<int>(copy.size()), used = 0;
  if (dt->pfDeserialize(&rec, copy.data(), &remaining, &used, dt) >= 0 && rec != nullptr) T_VECTRO_vSimulateGmsg(id, rec);
  // The descriptor may have allocated the record before it refused the body, so the release
  // depends on the pointer and not on the result.
  if (rec != nullptr) dt->pfDeallocate(rec, TRUE, dt);
}

void s_vRunSimulator(const uint8_t* data, size_t size) {
  const char* board = getenv("TOLVIN_BOARD");
  // The folders go before the navigation store is initialised, so waypoints, routes and tracks
  // saved by an earlier input do not affect this one.
  for (const char* dir : {"wpts", "routes", "tracks", "rovelos", "cr_track"})
    std::filesystem::remove_all(std::string(board != nullptr ? board : "/tmp") + "/usr/tolvin/" + dir);
  T_NAV_vInitTracksWaypointsRoutes();
  TEST_VECTRO_vInstallDoubles();
  T_VECTRO_vStart();
  s_vDrain();
  H_DATABASE_bUpdateEverythingU32(FCID("SINE"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("CCST"), 4, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // Handles whatever the two item updates posted before the first record is read.
  s_vDrain();
  size_t at = 0;
  // A record needs its three header bytes; one or two bytes left at the end are ignored.
  while (at + 3 <= size) {
    const U32 kind = data[at] % 5u;
    size_t n = static_cast<size_t>(data[at + 1] | data[at + 2] << 8);
    at += 3;
    // A length beyond the input is cut to what is left: a record claiming 500 bytes with 20
    // remaining gets 20, and the loop then ends.
    if (n > size - at) n = size - at;
    const uint8_t* p = data + at;
    at += n;
    switch (kind) {
      case 0:
        // A body that is too short is skipped and surplus bytes are ignored, but the drain and the
        // tick below run in either case.
        if (n >= sizeof(GMSG_VECTRO_CMD)) {
          GMSG_VECTRO_CMD c;
          // Copied out because the body can start at any offset in the input, so casting the
          // pointer could give a misaligned structure.
          memcpy(&c, p, sizeof c);
          T_VECTRO_vSimulateGmsg(GMSG_ID_VECTRO_COMMAND, &c);
        }
        break;
      case 1:
        if (n >= sizeof(GMSG_VECTRO_CFGITEM)) {
          GMSG_VECTRO_CFGITEM c;
          memcpy(&c, p, sizeof c);
          T_VECTRO_vSimulateGmsg(GMSG_ID_VECTRO_CONFIG_ITEM, &c);
        }
        break;
      case 2:
        s_vSimBody(GMSG_ID_VCTR_U_GOTO_WAYPOINT, &DT_VCTR_U_WAYPOINT, p, n);
        break;
      case 3:
        s_vSimBody(GMSG_ID_VCTR_U_FOLLOW_ROVELO, &uDT_VCTR_U_ROVELO, p, n);
        break;
      default:
        s_vSimBody(GMSG_ID_VCTR_U_FOLLOW_ROUTE, &DT_VCTR_U_ROUTE, p, n);
        break;
    }
    // The first drain lets the task handle what the simulator posted before time moves on; the
    // second handles what the tick posted, so each record starts with an empty mailbox.
    s_vDrain();
    T_VECTRO_vTick();
    s_vDrain();
  }
  T_VECTRO_vReset();
  TEST_VECTRO_vRemoveDoubles();
}

// Writes the header that s_vRunSimulator reads: a 12-byte command becomes 00 0C 00 and then the
// body. The length field has 16 bits, so a body must stay below 65536 bytes.
std::string s_record(U32 kind, const std::vector<U8>& body) {
  std::string r;
  r.push_back(static_cast<char>(kind));
  r.push_back(static_cast<char>(body.size() & 0xFF));
  r.push_back(static_cast<char>(body.size() >> 8));
  r.append(body.begin(), body.end());
  return r;
}

}  // namespace

void VECTRO_FUZZ_vSetUp(void) {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  // Static and not local, because the exit handler uses it after this function has returned. The
  // handler is registered after the string is built, so it runs before the string is destroyed.
  static std::string s_board = FUZZ_sFolderRoot() + "/fuzz_motor_link_XXXXXX";
  // mkdtemp replaces the X characters in place, so s_board holds the real folder name from here
  // on.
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

// Handles one input from start to finish. Inputs without both control bytes are dropped, and the
// simulator branch removes the doubles itself before returning.
void VECTRO_FUZZ_vRun(const uint8_t* data, size_t size) {
  if (size < VECTRO_FUZZ_CONTROL) return;
  H_DATABASE_vInit();
  TEST_VECTRO_vInstallDoubles();
  T_VECTRO_vStart();
  s_vDrain();
  // The key is put in directly, without a challenge message being exchanged.
  if (data[0] & VECTRO_FUZZ_KEY) U_QZCRYPT_vSetDataKey(VECTRO_FUZZ_DATA_KEY);
  if (data[0] & VECTRO_FUZZ_LINK) {
    TEST_VECTRO_bReceive(GMSG_ID_VECTRO_REGISTER, MOTOR_vRegister(0x02020000, TEST_MOTOR_PORT));
    // The acknowledgement carries a single item, IIMS with value 3. The drain after it completes
    // the link's start before the fuzzed body arrives.
    TEST_VECTRO_bReceive(GMSG_ID_VCTR_MOTORINIT_ACK, MOTOR_vCfgList(0, {{FCID("IIMS"), 3}}));
    s_vDrain();
  }
  if (data[0] & VECTRO_FUZZ_SIM) {
    s_vRunSimulator(data + VECTRO_FUZZ_CONTROL, size - VECTRO_FUZZ_CONTROL);
    return;
  }
  const std::vector<U8> body(data + VECTRO_FUZZ_CONTROL, data + size);
  // The result is ignored, since a row refusing the bytes is an ordinary outcome for fuzzed input.
  TEST_VECTRO_bReceive(s_u32RowId(data[1]), body);
  s_vDrain();
  // A few ticks also exercise the timed work that the message may have started.
  for (int i = 0; i < 3; i++) T_VECTRO_vTick();
  TEST_VECTRO_vRemoveDoubles();
}

std::vector<FuzzSeed> VECTRO_FUZZ_Seeds(void) {
  std::vector<FuzzSeed> seeds;
  int n = 0;
  // Each seed is the two control bytes followed by the body. Link and key together give a first
  // byte of 3.
  for (const auto& [id, body] : MOTOR_AllBodies()) {
    std::string bytes;
    bytes.push_back(static_cast<char>(VECTRO_FUZZ_LINK | VECTRO_FUZZ_KEY));
    bytes.push_back(static_cast<char>(s_u8Row(id)));
    bytes.append(body.begin(), body.end());
    seeds.push_back({"body-" + std::to_string(n++), bytes});
  }
  // An enciphered command of the motor (route confirmation 45 with 0xA0000) and its challenge.
  std::vector<U8> frame(48, 0);
  // The first two bytes are the length, 16, and four little-endian words follow: 1, 45, 0xA0000
  // and 0. Placed after the 16 vector bytes, these 18 bytes leave 14 of padding, which makes 48
  // bytes or three whole AES blocks.
  const std::vector<U8> cmd = {16, 0, 1, 0, 0, 0, 45, 0, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0};
  std::copy(cmd.begin(), cmd.end(), frame.begin() + 16);
  const std::vector<U8> enciphered = TEST_AES(VECTRO_FUZZ_DATA_KEY, 128).CbcEncrypt(frame);
  std::string bytes;
  bytes.push_back(static_cast<char>(VECTRO_FUZZ_LINK | VECTRO_FUZZ_KEY));
  bytes.push_back(static_cast<char>(s_u8Row(GMSG_ID_VECTRO_COMMAND)));
  bytes.append(enciphered.begin(), enciphered.end());
  seeds.push_back({"command", bytes});
  std::string challenge;
  // No flags: the challenge meets a task that has neither a registered motor nor a key set by the
  // harness.
  challenge.push_back(0);
  challenge.push_back(static_cast<char>(s_u8Row(GMSG_ID_VECTRO_AUTH)));
  challenge.append(48, '\x5A');
  seeds.push_back({"challenge", challenge});
  return seeds;
}

std::vector<FuzzSeed> VECTRO_FUZZ_SimSeeds(void) {
  std::vector<FuzzSeed> seeds;
  // The simulated motor: every command of its table, the cruise item, and the three navigation
  // bodies (a go-to, a 10-point track from point 4, a two-point route).
  const std::string sim = {static_cast<char>(VECTRO_FUZZ_SIM), 0};
  // The 22 commands with four first parameters each give 88 seeds.
  for (U32 cmd : {6u, 11u, 12u, 16u, 18u, 20u, 21u, 22u, 24u, 29u, 34u, 41u, 42u, 45u, 50u, 53u, 56u, 57u, 58u, 59u,
                  60u, 61u}) {
    for (U32 p1 : {0u, 1u, 2u, 3u}) {
      // Three words make the 12-byte command body. Only command 45 gets a non-zero last word.
      const std::vector<U8> c = MOTOR_WRITER().u32(cmd).u32(p1).u32(cmd == 45 ? 0xA0000 : 0);
      seeds.push_back({"sim-cmd-" + std::to_string(cmd) + "-" + std::to_string(p1), sim + s_record(0, c)});
    }
  }
  seeds.push_back({"sim-cruise", sim + s_record(1, MOTOR_WRITER().u32(0).id("IPCT").u32(30))});
  // Positions are degrees times 6,000,000, so 25.5 becomes 153,000,000, well within 32 signed
  // bits. An offset of 600 is 0.0001 degree, about 11 metres of latitude.
  const S32 lat = static_cast<S32>(25.5 * 6000000.0), lon = static_cast<S32>(-80.25 * 6000000.0);
  seeds.push_back({"sim-goto", sim + s_record(2, MOTOR_vWaypoint(0x8000, "W1", 0, 0, 1, 1, lon, lat + 600))});
  seeds.push_back({"sim-goto-hold", sim + s_record(2, MOTOR_vWaypoint(0x8100, "KF001", 0, 0, 71, 2, lon, lat))});
  std::vector<S32> track;
  for (int i = 0; i < 10; i++) {
    track.push_back(lon + i * 300);
    track.push_back(lat + i * 300);
  }
  // Two records in one input, so command 11 reaches a simulator that has already been given the
  // track.
  seeds.push_back({"sim-track", sim + s_record(3, MOTOR_vRovelo(0, "T1", 1, 0, track, 4)) + s_record(0, MOTOR_WRITER().u32(11).u32(0).u32(0))});
  // The same contour is sent twice in one run, first with flag 0x10 and then with 0x80.
  seeds.push_back({"sim-contour", sim + s_record(3, MOTOR_vRovelo(0x10, "C1", 2, 0, track, 0)) + s_record(3, MOTOR_vRovelo(0x80, "C1", 2, 0, track, 0))});
  const std::vector<std::vector<U8>> points = {MOTOR_vWaypoint(0, "R1", 0, 0, 1, 1, lon, lat + 300),
                                               MOTOR_vWaypoint(0, "R2", 0, 0, 71, 1, lon, lat + 600)};
  seeds.push_back({"sim-route", sim + s_record(4, MOTOR_vRoute(0, "Route 1", 2, 0, points))});
  return seeds;
}
