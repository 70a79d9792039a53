// PC Connect and the GPS server beside their references:
// - "#R" over 1,000 "S" items (the whole answer built and handed to the channel), beside an
//   snprintf loop of the same item texts;
// - one sentence sent to 20 destinations on 127.0.0.1 through the network message layer,
//   beside the 100 ms epoch of a 10 Hz receiver (counter "epoch_share": the part of an epoch
//   one sentence takes);
// - an XMODEM-1K receive of 8 MiB into the update file, beside fwrite of the same bytes. The
//   line is the benchmark's own (a cursor over the prepared blocks, no record of each byte as
//   the tests' line keeps), so the figure is the unit's receive and write; it checks once that
//   every block was taken and the end acknowledged.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/board_seams.h"
#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/net/t_gmsg.h"
#include "unit/startup/t_startup.h"
#include "core/net/u_gmsg.h"
#include "instruments/instruments_seams.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_net.h"
#include "instruments/pcc/t_pcc.h"
#include "board/util/u_xmodem.h"
#include "support/xmodem_line.h"

#include "bench_check.h"

namespace {

std::once_flag s_once;
std::string s_board;
size_t s_sent = 0;
std::string s_reply;  // the channel's bytes while kept (bKeepReply)
bool s_bKeepReply = false;

BOOLEAN Count(U8, const char* bytes, int n) {
  s_sent += static_cast<size_t>(n);
  if (s_bKeepReply) s_reply.append(bytes, static_cast<size_t>(n));
  return TRUE;
}
BOOLEAN Ready(void) { return TRUE; }
void NoExit(const char*, int, int) {}
void NoSleep(U32) {}
ERC NoShutdown(const FOURCHARID*) { return 0; }
void NoCall(void) {}
void NoBacklight(DISPLAY_BACKLIGHT) {}
ERC Answered(MBOX, void*, PRIORITY, SEMA) { return 0; }  // the UART task takes the new rate at once

std::atomic<U64> s_sentencesTaken{0};
BOOLEAN Discard(MBOX, GMSG_INFO*, void*, void*) {
  s_sentencesTaken.fetch_add(1);
  return TRUE;
}
GMSG_MAP_INFO s_sinkTable[] = {
    {GMSG_ID_NMEA_RECEIVE_DATA, Discard, &DT_STRING, nullptr, nullptr},
    {static_cast<GMSG_ID_TYPE>(0), nullptr, nullptr, nullptr, nullptr},
};

// The network set-up's neighbours (an address at once); the PC Connect benchmarks put them back.
INSTRUMENTS_SEAMS s_netSeams{};

void s_setUp(void) {
  std::call_once(s_once, [] {
    LOG_vSetOutput(getenv("TOLVIN_BENCH_LOG") != nullptr ? stderr : fopen("/dev/null", "w"));
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    TIMER_Init();
    MBOX_Init();
    QUEUE_Init();
    TASK_Init();
    H_DATABASE_vInit();
    char folder[] = "/tmp/tolvin_bench_net.XXXXXX";
    if (mkdtemp(folder) != nullptr) {
      s_board = folder;
      setenv("TOLVIN_BOARD", folder, 1);
      HOSTFS_vReadSettings();
      HOSTFS_mkdir("/tmp", 0755);
    }
    L_MBOX_DefineSema(M_GMSG, SEMA_MBOX_GMSG);
    setenv("TOLVIN_NETIF", "lo", 0);
    T_GMSG_vSetAddressReadyCheck(Ready);
    L_TASK_Start(TASK_GMSGTASK);
    L_TASK_Start(TASK_GMSGSOCKETTASK);
    // The clients: one network mailbox that takes every sentence and drops it.
    std::thread([] {
      if (!U_GMSG_bRegisterMailbox(M_NAV, RES_NAV, SEMA_GMSG_NAV, s_sinkTable, SERVICE_PORT_Yv_NAV_BASE)) return;
      for (;;) {
        void* message = L_MBOX_ReceiveWait(M_NAV);
        if (static_cast<GENERIC_MESSAGE*>(message)->Cmd == CMD_ID_GMSG_RECEIVE) {
          U_GMSG_bHandleReceive(static_cast<MSG_GMSG_RECEIVE*>(message));
        } else {
          H_MEMORY_vDumpMail(message);
        }
      }
    }).detach();
    s_netSeams.T_ETHERNET_bIsAddressReady = Ready;
    INSTRUMENTS_vSetSeams(&s_netSeams);
    T_NMEA_SetupNetworkInterface();
    usleep(100000);
  });
}

void BM_PccReadAllSettings(benchmark::State& state) {
  s_setUp();
  for (U32 i = 0; i < 1000; i++) {
    const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const FOURCHARID id = 'S' | static_cast<FOURCHARID>(digits[i / 1296 % 36]) << 8 |
                          static_cast<FOURCHARID>(digits[i / 36 % 36]) << 16 | static_cast<FOURCHARID>(digits[i % 36]) << 24;
    H_DATABASE_bUpdateEverythingU32(id, i * 7919, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static INSTRUMENTS_SEAMS s_seams{};
  s_seams.U_UART_bTransmitData = Count;
  INSTRUMENTS_vSetSeams(&s_seams);
  T_PCC_vReset();
  const U8 command[] = {'#', 'R', '\r'};
  {
    // Once before timing: the answer holds every item's text (about 15 bytes each) and the
    // last item's value.
    s_sent = 0;
    s_reply.clear();
    s_bKeepReply = true;
    T_PCC_vReceive(command, sizeof command);
    s_bKeepReply = false;
    BENCH_vRequire(s_sent >= 1000 * 14 && s_reply.find("S0RR0x0078B6A9") != std::string::npos,
                   "the answer to \"#R\" does not hold the 1,000 items (" + std::to_string(s_sent) + " bytes)");
  }
  for (auto _ : state) {
    s_sent = 0;
    T_PCC_vReceive(command, sizeof command);
    benchmark::DoNotOptimize(s_sent);
  }
  state.counters["reply_bytes"] = static_cast<double>(s_sent);
  INSTRUMENTS_vSetSeams(&s_netSeams);
}
BENCHMARK(BM_PccReadAllSettings)->Unit(benchmark::kMicrosecond);

void BM_SnprintfItemTexts(benchmark::State& state) {
  std::string out;
  auto texts = [&out]() {
    out.assign("#");
    char text[16];
    for (U32 i = 0; i < 1000; i++) {
      snprintf(text, sizeof text, "S%03X0x%08X", i, i * 7919);
      if (i != 0) out.push_back(',');
      out.append(text, 14);
    }
    out.append("\r\n");
  };
  texts();
  BENCH_vRequire(out.size() == 1 + 1000 * 14 + 999 + 2 && out.compare(out.size() - 16, 14, "S3E70x0078B6A9") == 0,
                 "the item texts were not written");
  for (auto _ : state) {
    texts();
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SnprintfItemTexts)->Unit(benchmark::kMicrosecond);

void BM_SentenceToTwentyDestinations(benchmark::State& state) {
  s_setUp();
  GMSG_HEADER header{};
  GMSG_vMakeSocketAddress(&header.SrcAddress, htonl(INADDR_LOOPBACK), SERVICE_PORT_Yv_NAV_BASE);
  NMEA_REQUEST_DATA_TYPE request{1, ID_INTERNAL_GPS};
  GMSG_INFO info{};
  info.pMsgHeader = &header;
  info.pStructMsg = &request;
  while (T_NMEA_u32DestinationCount() < 20) T_NMEA_bHandleNewDataRequest(M_NMEA, &info, nullptr, nullptr);
  char sentence[] = "GPGGA,123519,4807.0380,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,*5C";
  {
    // Once before timing: every one of the 20 destinations receives the sentence.
    const U64 before = s_sentencesTaken.load();
    T_NMEA_bSendToNetworkDestinations(sentence, ID_INTERNAL_GPS);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (s_sentencesTaken.load() < before + 20 && std::chrono::steady_clock::now() < end) usleep(100);
    BENCH_vRequire(s_sentencesTaken.load() >= before + 20,
                   "the sentence reached " + std::to_string(s_sentencesTaken.load() - before) + " of the 20 destinations");
  }
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    T_NMEA_bSendToNetworkDestinations(sentence, ID_INTERNAL_GPS);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (state.iterations() > 0) state.counters["epoch_share"] = seconds / static_cast<double>(state.iterations()) / 0.1;
}
BENCHMARK(BM_SentenceToTwentyDestinations)->Unit(benchmark::kMicrosecond);

constexpr size_t IMAGE_BYTES = 8u << 20;

// The sender's side of the line: each "C", ACK or NAK of the unit brings the next block, then
// the EOT twice; a get takes the next byte of the current block or finds the line silent.
struct BenchLine {
  const std::vector<std::vector<U8>>* blocks = nullptr;
  size_t next = 0;        // the block the next answer brings
  const U8* at = nullptr;  // the bytes in flight
  size_t left = 0;
  U8 eot = 0x04;
  U8 last = 0;  // the unit's last byte
  U64 nowMs = 0;
};
BenchLine s_line;
ERC s_linePut(QUEUE, const void* element, U32) {
  const U8 byte = *static_cast<const U8*>(element);
  s_line.last = byte;
  if (byte != 'C' && byte != 0x06 && byte != 0x15) return lsSUCCESS;
  if (s_line.next < s_line.blocks->size()) {
    const std::vector<U8>& b = (*s_line.blocks)[s_line.next++];
    s_line.at = b.data();
    s_line.left = b.size();
  } else if (s_line.next++ < s_line.blocks->size() + 2) {
    s_line.at = &s_line.eot;
    s_line.left = 1;
  }
  return lsSUCCESS;
}
ERC s_lineGet(QUEUE, void* element, U32 ticks) {
  if (s_line.left == 0) {
    s_line.nowMs += ticks;
    return -lsQUEUE_EMPTY;
  }
  *static_cast<U16*>(element) = *s_line.at++;  // a receive-queue element: the byte in the low half
  s_line.left--;
  return lsSUCCESS;
}
U64 s_lineNow(void) { return s_line.nowMs; }
void s_linePause(U32 ticks) { s_line.nowMs += ticks; }
const BOARD_SEAMS s_lineSeams = {s_linePut, s_lineGet, s_lineNow, s_linePause};

void BM_PccImageReceive(benchmark::State& state) {
  s_setUp();
  // The image of the running version: received and kept, not installed.
  std::vector<std::vector<U8>> blocks;
  std::vector<U8> image = TEST_XMODEM_Pattern(IMAGE_BYTES - 512, 11);
  std::vector<U8> trailer(512, 0);
  const std::string lines = std::string("model=all") + '\0' + "version=1900" + '\0';
  std::copy(lines.begin(), lines.end(), trailer.begin());
  image.insert(image.end(), trailer.begin(), trailer.end());
  for (size_t offset = 0, n = 1; offset < image.size(); offset += 1024, n++) {
    blocks.push_back(TEST_XMODEM_Block(0x02, static_cast<U8>(n),
                                       std::vector<U8>(image.begin() + static_cast<long>(offset),
                                                       image.begin() + static_cast<long>(offset + 1024))));
  }
  static INSTRUMENTS_SEAMS s_seams{};
  s_seams.U_UART_bTransmitData = Count;
  s_seams.lm_exit = NoExit;
  s_seams.L_CLOCK_Sleep = NoSleep;
  s_seams.U_SHUTDOWN_vShutdown = NoShutdown;
  s_seams.T_KEYBOARD_vRestoreFactoryDefaults = NoCall;
  s_seams.H_BACKLIGHT_vChangeIntensity = NoBacklight;
  s_seams.L_MBOX_SendWait = Answered;
  INSTRUMENTS_vSetSeams(&s_seams);
  BOARD_vSetSeams(&s_lineSeams);
  const U8 command[] = {'#', 'B', '\r'};
  auto receive = [&]() {
    T_PCC_vReset();
    s_line = BenchLine{};
    s_line.blocks = &blocks;
    T_PCC_vReceive(command, sizeof command);
  };
  receive();
  const bool bDone = s_line.next >= blocks.size() + 2 && s_line.left == 0 && s_line.last == 0x06;
  if (BENCH_bDidWork(state, bDone, "the image was not received to its acknowledged end")) {
    for (auto _ : state) receive();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(IMAGE_BYTES));
    state.counters["protocol_wait_ms"] = static_cast<double>(s_line.nowMs);
  }
  BOARD_vSetSeams(nullptr);
  INSTRUMENTS_vSetSeams(&s_netSeams);
}
BENCHMARK(BM_PccImageReceive)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FwriteImage(benchmark::State& state) {
  s_setUp();
  const std::vector<U8> image = TEST_XMODEM_Pattern(IMAGE_BYTES, 11);
  const std::string path = s_board + "/tmp/fwrite.bin";
  {
    FILE* file = fopen(path.c_str(), "wbe");
    BENCH_vRequire(file != nullptr, "cannot write the file");
    for (size_t offset = 0; offset < image.size(); offset += 1024) fwrite(image.data() + offset, 1, 1024, file);
    fclose(file);
    BENCH_vRequire(std::filesystem::file_size(path) == IMAGE_BYTES, "fwrite wrote less than the image");
  }
  for (auto _ : state) {

    FILE* file = fopen(path.c_str(), "wbe");
    if (file == nullptr) {
      state.SkipWithError("cannot write the file");
      break;
    }
    for (size_t offset = 0; offset < image.size(); offset += 1024) fwrite(image.data() + offset, 1, 1024, file);
    fclose(file);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(IMAGE_BYTES));
  unlink(path.c_str());
}
BENCHMARK(BM_FwriteImage)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
