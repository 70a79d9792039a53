/*
 * Feeds arbitrary bytes to the in-line test's command receiver, its stored-parameter conversion
 * and its ICMP reply check, and aborts when a result breaks a rule. The receiver harness depends
 * on its order: services, database, doubles, its own replacements in the doubles' table, the
 * task's start, and only then the state taken from the first byte; the doubles come off at the
 * end. The other two harnesses work on local buffers and need no such set-up. The seed functions
 * build starting inputs in the byte layouts the harnesses take apart.
 */
#include "support/inlinetest_fuzz.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "instruments/inlinetest/h_inlinetest.h"
#include "instruments/inlinetest/t_inlinetest.h"
#include "instruments/inlinetest/u_inlinetest.h"
#include "support/inlinetest_doubles.h"

namespace {

// abort() ends the process at the broken rule, so the input that caused it is the one in hand.
// Unlike assert, the check stays in builds that define NDEBUG.
void Check(bool condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "in-line test fuzz: %s\n", what);
    abort();
  }
}

// A fuzzing process calls the harness many times, so the services are set up on the first call
// only. Their queues therefore outlive an input.
void s_vServices(void) {
  static std::once_flag once;
  std::call_once(once, [] {
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    MBOX_Init();
    QUEUE_Init();
  });
}

// A clock that leaps: every measurement loop and wait of the station's time-outs ends within
// a few hundred readings, whatever time-out the input asks for.
U32 g_u32Clock = 0;
// One reading adds 8,388,608 ms, about 2 hours 20 minutes. The 32-bit counter comes round after
// 512 readings and is not set back between inputs.
U64 LeapingMillis(void) { return g_u32Clock += 1u << 23; }
int NoProgram(const char* const*) { return -1; }
// The unit's own address is the loopback's, without asking the machine's interfaces: a real
// lookup once held an input for 1.7 s on a loaded machine, a cost of the machine, not the input.
BOOLEAN LoopbackAddress(int, const char*, U32* pu32Address) {
  static const U8 s_au8Loopback[4] = {127, 0, 0, 1};
  std::memcpy(pu32Address, s_au8Loopback, sizeof s_au8Loopback);
  return TRUE;
}
// Each open through this seam fails, so no input gets hold of a device of the machine.
int NoBus(const char*, int, mode_t) { return -1; }

}  // namespace

void INLINETEST_FUZZ_vReceive(const uint8_t* data, size_t size) {
  s_vServices();
  if (size < 1) return;
  H_DATABASE_vInit();
  TEST_InlineInstall();
  // These replacements must follow TEST_InlineInstall, which puts the table in place, and come
  // before T_INLINETEST_vStart, so that the start already runs with them.
  TEST_InlineSeams().L_CLOCK_qwGetTimeInMillis = LeapingMillis;
  TEST_InlineSeams().HOST_CMD_iRun = NoProgram;
  TEST_InlineSeams().HOST_NETIF_bGetAddress = LoopbackAddress;
  TEST_InlineSeams().HOSTFS_open = NoBus;
  T_INLINETEST_vStart();
  T_INLINETEST_STATE* pState = T_INLINETEST_pState();
  pState->bInInlineTest = (data[0] & 1) != 0;
  pState->eTestControl = (data[0] & 2) != 0 ? PC_DRIVEN_TEST : USER_TEST;
  INLINETEST_DOUBLES& d = TEST_InlineDoubles();
  // The first byte is used again here: its top two bits choose channel 0 to 3 and its whole value
  // is the noise. 0x42 thus means not connected, station-driven, channel 1 and fifty noise values
  // of 0x42. The command bytes double as the samples.
  d.receiveBlock = TEST_InlineReceiveBlock(data[0] >> 6, std::vector<U8>(50, data[0]),
                                           std::vector<U8>(data + 1, data + size));
  // The queue lives as long as the process, so elements left by an earlier input are dropped
  // before this one starts.
  L_QUEUE_Purge(Q_TRANSMIT_UART3);
  for (size_t i = 1; i < size; i++) {
    T_INLINETEST_vFeed(data[i]);
    // strnlen returns the full array size when it finds no zero byte, so a smaller result proves
    // the text still ends inside the array. Testing after each byte ties a failure to the byte
    // that caused it.
    Check(strnlen(pState->acStartingTest, sizeof pState->acStartingTest) < sizeof pState->acStartingTest,
          "the status text lost its end");
    Check(pState->u8CurrentBeam < INLINETEST_BEAM_ROWS, "a beam row outside the table");
  }
  // Every reply line ends in CR LF.
  Check(d.sent.size() < 2 || d.sent.compare(d.sent.size() - 2, 2, "\r\n") == 0, "a reply without its line end");
  TEST_InlineRemove();
}

// Input beyond the block size is ignored. The block is converted and encoded again, and the
// conversion's answer decides which rule applies: TRUE means an older layout was rewritten, FALSE
// means the record must come back byte for byte.
void INLINETEST_FUZZ_vSonarBlock(const uint8_t* data, size_t size) {
  U8 au8Block[SONAR_DATA_BLOCK_BYTES] = {};
  memcpy(au8Block, data, std::min(size, SONAR_DATA_BLOCK_BYTES));
  V3_TEST_PARAMETERS params;
  const BOOLEAN bConverted = U_INLINETEST_bConvertBlock(au8Block, &params);
  U8 au8Again[V3_TEST_PARAMETERS_BYTES];
  U_INLINETEST_vEncodeParameters(&params, au8Again);
  if (bConverted) {
    static const S16 s_receivers[8] = {0, 0, 2, 2, 2, 1, 1, 1};
    Check(params.u32Version_X10 == 30, "a converted record is not marked current");
    Check(params.u8NumberMMC_Slots == 2, "a converted record lost its slot count");
    for (int i = 0; i < 8; i++) Check(params.aBeamData[i].s16RecieverNumber == s_receivers[i], "a receiver");
    V3_TEST_PARAMETERS again;
    // Conversion has to settle in one step: its own output, encoded and offered again, must be
    // taken as current.
    Check(!U_INLINETEST_bConvertBlock(au8Again, &again), "a converted record converts again");
  } else {
    Check(memcmp(au8Again, au8Block, V3_TEST_PARAMETERS_BYTES) == 0, "a current record changed on its way");
  }
  // This round trip covers the whole block, not just the parameters, and holds whether or not the
  // record was converted.
  SONAR_DATA_BLOCK block;
  U_INLINETEST_vBlockFromBytes(au8Block, &block);
  U8 au8Back[SONAR_DATA_BLOCK_BYTES];
  U_INLINETEST_vBlockBytes(&block, au8Back);
  Check(memcmp(au8Back, au8Block, sizeof au8Back) == 0, "the block's words");
}

// The first two bytes are the identifier, so 0x12 0x34 gives 0x1234; with exactly two bytes the
// datagram is empty. The checksum runs over the whole input, identifier included, just to exercise
// odd and even lengths.
void INLINETEST_FUZZ_vIcmpReply(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const U16 u16Id = static_cast<U16>(data[0] << 8 | data[1]);
  const int n = H_INLINETEST_iCheckIcmpReply(data + 2, size - 2, u16Id);
  Check(n >= -1 && n <= 1, "a reply check result");
  // Zero is the result for a match. It needs at least the smallest IPv4 header, 20 bytes, and the
  // 8-byte ICMP header.
  if (n == 0) Check(size - 2 >= 28, "a short datagram matched");
  (void)H_INLINETEST_u16Checksum(data, size);
}

namespace {

std::string Frames(std::initializer_list<const char*> frames) {
  std::string s;
  for (const char* f : frames) s += f;
  return s;
}
// Writes the low byte first, so 30 is stored as 1E 00 00 00. The string must already reach at + 4.
void Put32(std::string& b, size_t at, U32 v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<char>(v >> (8 * i));
}
// Copies the float's bit pattern instead of converting its value: 2.5f is 0x40200000 and is stored
// as 00 00 20 40.
void PutF(std::string& b, size_t at, float f) {
  U32 u;
  memcpy(&u, &f, 4);
  Put32(b, at, u);
}
// The string starts with the fixed identifier 0x1234, followed by total bytes of datagram. The
// header length counts 32-bit words, so ihl 5 puts the ICMP header at 2 + 20 = 22. Its fields are
// written only if all 8 bytes fit: with ihl 15 it would begin at 62, past the 42 bytes of a
// 40-byte datagram.
std::string Datagram(U8 ihl, U8 type, U16 id, U16 sequence, size_t total) {
  std::string d(2 + total, '\0');
  d[0] = static_cast<char>(0x12);
  d[1] = static_cast<char>(0x34);
  d[2] = static_cast<char>(0x40 | ihl);
  const size_t h = 2 + static_cast<size_t>(ihl) * 4;
  if (h + 8 <= d.size()) {
    d[h] = static_cast<char>(type);
    d[h + 4] = static_cast<char>(id >> 8);
    d[h + 5] = static_cast<char>(id);
    d[h + 6] = static_cast<char>(sequence >> 8);
    d[h + 7] = static_cast<char>(sequence);
  }
  return d;
}

}  // namespace

std::vector<FuzzSeed> INLINETEST_FUZZ_ReceiveSeeds(void) {
  std::vector<FuzzSeed> seeds;
  seeds.push_back({"station-run", "\x03" + Frames({"?\r", "#rSTTP\r", "#t8,10,5,0\r", "#t2,2,255,255,255\r",
                                                   "#t2,2,8,4,8\r", "#dHello station\r", "#X\r", "#lls -l\r", "#t31\r",
                                                   "#rSTTP\r", "#x\r"})});
  seeds.push_back({"commands", "\x01" + Frames({"#wSBAK,10\r\n", "#rSBAK\n", "#c\r", "#v\r", "#v,app\r", "#v,fs\r",
                                                "#v,spi\r", "#vapp\r", "#g\r", "#gX\r", "#e\r", "#S\r", "#m\r", "#p\r",
                                                "#icustom\r", "#f1\r", "#f2\r", "#f3\r", "#f9\r", "#wSB\r", "#r\r"})});
  seeds.push_back({"long-data", "\x00#d" + std::string(600, 'z') + "\r#i" + std::string(512, 'y') + "\r"});
  seeds.push_back({"tests", "\x02" + Frames({"#t1,1234\r", "#t3\r", "#t5,1\r", "#t6\r", "#t9,30,10,100\r",
                                              "#t10,30,10,0\r", "#t12,15,11,50\r", "#t13,/a,/b,1\r", "#t14,x\r",
                                              "#t15,5,30,45\r", "#t16,1\r", "#t16,9\r", "#t17,0\r", "#t18\r",
                                              "#t20\r", "#t20,127.0.0.1\r", "#t20,999.1.1.1\r", "#t32\r",
                                              "#t46\r", "#t47,00:11:22:33:44:55\r", "#t47,zz\r", "#t4,echo\r",
                                              "#t-7\r", "#tF,F\r"})});
  seeds.push_back({"sonar", "\x42" + Frames({"#t7,2,455,1,2,50,200,10,20,7,3000,2,250,20\r", "#t7,6,200\r",
                                              "#t7,255\r", "#t21,0,200,0,2,15,100\r", "#t21,0,200,0,2,0,100\r",
                                              "#t21,0,200,0,2,300,100\r", "#t21,5,800,2,1,15,99\r", "#S\r"})});
  return seeds;
}

// The word at offset 0 selects the layout: 30 is the current one, 3 and 2 are older ones. The
// older seeds carry NaN, infinity and floats such as 1e10 that no 32-bit integer can hold, to
// strain the conversion.
std::vector<FuzzSeed> INLINETEST_FUZZ_SonarBlockSeeds(void) {
  std::vector<FuzzSeed> seeds;
  seeds.push_back({"zeros", std::string(508, '\0')});
  std::string current(508, '\0');
  Put32(current, 0, 30);
  current[4] = 10;
  current[6] = 5;
  current[26] = 2;
  seeds.push_back({"current", current});
  std::string v2(508, '\0');
  Put32(v2, 0, 3);
  for (int i = 0; i < 8; i++) Put32(v2, 12 + 4 * i, 50 + i);
  PutF(v2, 396, 2.5f);
  PutF(v2, 408, 1e10f);
  PutF(v2, 420, NAN);
  v2[472] = 3;
  v2[507] = 1;
  seeds.push_back({"second-layout", v2});
  std::string v1(508, '\0');
  Put32(v1, 0, 2);
  for (int i = 0; i < 5; i++) Put32(v1, 12 + 4 * i, 100 + i);
  PutF(v1, 252, -1e30f);
  PutF(v1, 280, INFINITY);
  seeds.push_back({"first-layout", v1});
  return seeds;
}

// The plain reply is 84 bytes: 20 of IPv4 header, 8 of ICMP header and 56 of data. The short one
// has 27, one below the least that may match.
std::vector<FuzzSeed> INLINETEST_FUZZ_IcmpSeeds(void) {
  return {{"reply", Datagram(5, 0, 0x1234, 12345, 84)},
          {"own-request", Datagram(5, 8, 0x1234, 12345, 84)},
          {"options", Datagram(7, 0, 0x1234, 12345, 84)},
          {"other-sequence", Datagram(5, 0, 0x1234, 1, 64)},
          {"short", Datagram(5, 0, 0x1234, 12345, 27)},
          {"header-beyond", Datagram(15, 0, 0x1234, 12345, 40)}};
}
