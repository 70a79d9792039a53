// Serial instruments: the UART task's receive step from the driver's ring into the channel's
// receive queue, in bytes per second beside the line rates of 38,400 baud (3,840 B/s) and
// 115,200 baud (11,520 B/s); the NMEA framer over 1 MiB of mixed sentences, UBX and SiRF
// frames and noise in bytes and frames per second, beside memchr looking for "$" over the same
// bytes; and one receive call with 12 queued sentences, beside the NMEA task's 500 ms timer
// period; and the whole intake of a receiver's sentences in sentences per second. Each checks
// once before timing that it did its work (bytes queued, frames framed, sentences parsed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "board/devices/u_uart.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "instruments/instruments_seams.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_parse.h"
#include "instruments/nmea/t_nmea_receive.h"
#include "instruments/serial/t_uart.h"
#include "support/nmea_frames.h"

#include "bench_check.h"

namespace {

std::once_flag s_once;
void s_init(void) {
  std::call_once(s_once, [] {
    LOG_vSetOutput(fopen("/dev/null", "w"));
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    TIMER_Init();
    MBOX_Init();
    QUEUE_Init();
    H_DATABASE_vInit();
  });
}

// ---- A driver whose ring always holds the next bytes of a fixed text.
std::string s_ring;
size_t s_ringAt = 0;
size_t s_ringLeft = 0;
BOOLEAN RxAvail(U8) { return s_ringLeft > 0; }
U16 FetchRx(U8) {
  s_ringLeft--;
  const U8 c = static_cast<U8>(s_ring[s_ringAt]);
  s_ringAt = (s_ringAt + 1) % s_ring.size();
  return c;
}
U32 FetchBlock(U8, U8* pu8Bytes, U32 u32Max) {
  U32 n = 0;
  for (; n < u32Max && s_ringLeft > 0; n++) pu8Bytes[n] = static_cast<U8>(FetchRx(0));
  return n;
}
U32 Setup(U8, U32, BOOLEAN) { return 260; }
U32 SetRate(U8, U32) { return 260; }
void SetMode(U8, UART_MODE) {}
void PutChar(U8, U8) {}
U8 RxStatus(U8) { return 0; }
void Close(U8) {}
INSTRUMENTS_SEAMS Driver(void) {
  INSTRUMENTS_SEAMS d{};
  d.H_UART_u32Setup = Setup;
  d.H_UART_u32SetBaudRate = SetRate;
  d.H_UART_vSetMode = SetMode;
  d.H_UART_vPutChar = PutChar;
  d.DD_UART_bRxCharAvail = RxAvail;
  d.H_UART_u16FetchRx = FetchRx;
  d.DD_UART_u8GetRxStatus = RxStatus;
  d.H_UART_vShutdown = Close;
  d.DD_UART_u32GetBlock = FetchBlock;
  return d;
}
const INSTRUMENTS_SEAMS s_driver = Driver();

void BM_UartReceiveStep(benchmark::State& state) {
  s_init();
  INSTRUMENTS_vSetSeams(&s_driver);
  T_UART_vReset();
  T_UART_vHandleSemaphore(SEMA_TIMER_UART_INIT);
  auto* capture = static_cast<MSG_CAPTURE_CHANNEL*>(H_MEMORY_pvCalloc(1, sizeof(MSG_CAPTURE_CHANNEL)));
  capture->header.Cmd = CMD_ID_CAPTURE_CHANNEL;
  capture->header.msghdr.task = TASK_NMEATASK;
  capture->uart = 1;
  T_UART_vHandleMessage(capture);
  s_ring = NMEA_FRAMES_Sentence("GPGGA,102030,4730.0000,N,12215.0000,W,1,08,0.9,12.3,M,,M,,");
  s_ringAt = 0;
  constexpr size_t BURST = 255;  // what the driver's ring holds at most
  s_ringLeft = BURST;
  T_UART_vHandleReceive(1);
  const S32 nQueued = L_QUEUE_Inquire(Q_RECEIVE_UART1);
  BENCH_vRequire(nQueued == static_cast<S32>(BURST),
                 "the receive step queued " + std::to_string(nQueued) + " of " + std::to_string(BURST) + " bytes");
  L_QUEUE_Purge(Q_RECEIVE_UART1);
  for (auto _ : state) {
    s_ringLeft = BURST;
    T_UART_vHandleReceive(1);
    state.PauseTiming();
    L_QUEUE_Purge(Q_RECEIVE_UART1);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BURST));
  state.counters["line_38400_Bps"] = 3840;
  state.counters["line_115200_Bps"] = 11520;
  T_UART_vReset();
  INSTRUMENTS_vSetSeams(nullptr);
}
BENCHMARK(BM_UartReceiveStep);

// ---- The framer: the frames it takes (sentences and binary frames), each handed on to the
// parser and the receiver's detection as in the task.
size_t s_frames = 0;
void CountFrame(const NMEA_PORT_INFO*, const T_NMEA_FRAME_EVENT* e) {
  if (e->eKind == T_NMEA_FRAME_OK) s_frames++;
}
BOOLEAN Discard(U8, const char*, int) { return TRUE; }
BOOLEAN NoAddress(void) { return FALSE; }
void KeepClock(U32) {}
void NoPause(U32) {}

std::string s_mixed(void) {
  std::string unit;
  unit += NMEA_FRAMES_Sentence("GPGGA,102030,4730.0000,N,12215.0000,W,1,08,0.9,12.3,M,,M,,");
  unit += NMEA_FRAMES_Sentence("GPRMC,102030,A,4730.0000,N,12215.0000,W,6.5,123.4,140621,,");
  unit += NMEA_FRAMES_Sentence("AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0", '!');
  unit += NMEA_FRAMES_Text(NMEA_FRAMES_UbxPosLLH(2500));
  unit += NMEA_FRAMES_Text(NMEA_FRAMES_UbxVelNED(100, 100, 100000));
  unit += NMEA_FRAMES_Text(NMEA_FRAMES_Sirf41(1234));
  std::mt19937 random(7);
  std::string noise(64, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0x7F);
  unit += noise;
  std::string all;
  while (all.size() < 1024 * 1024) all += unit;
  all.resize(1024 * 1024);
  return all;
}

NMEA_PORT_INFO* s_framerPort(void) {
  static INSTRUMENTS_SEAMS s_transmit{};
  s_transmit.U_UART_bTransmitData = Discard;
  s_transmit.T_ETHERNET_bIsAddressReady = NoAddress;
  s_transmit.L_UTILS_vSetSysDate = KeepClock;
  INSTRUMENTS_vSetSeams(&s_transmit);
  T_NMEA_vSetFrameObserver(CountFrame);
  T_NMEA_vSetSleep(NoPause);
  T_NMEA_vSetSystemState(3);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SCCG"), TRUE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  return T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
}

void BM_Framer(benchmark::State& state) {
  s_init();
  const std::string input = s_mixed();
  NMEA_PORT_INFO* port = s_framerPort();
  // The mixed unit repeated: six frames in each whole one (each begins with its GGA).
  size_t nUnits = 0;
  for (size_t at = input.find("$GPGGA"); at != std::string::npos; at = input.find("$GPGGA", at + 1)) nUnits++;
  nUnits = nUnits > 0 ? nUnits - 1 : 0;  // the last may be cut
  const auto pass = [&](bool bTimed) {
    for (size_t at = 0; at < input.size();) {
      if (bTimed) state.PauseTiming();
      for (; at < input.size(); at++) {
        const U16 element = static_cast<U8>(input[at]);
        if (L_QUEUE_Put(Q_RECEIVE_UART1, &element) != lsSUCCESS) break;
      }
      if (bTimed) state.ResumeTiming();
      while (L_QUEUE_Inquire(Q_RECEIVE_UART1) > 0) T_NMEA_vHandleReceive(FALSE, port);
    }
  };
  s_frames = 0;
  pass(false);
  BENCH_vRequire(s_frames >= 6 * nUnits, "the framer framed " + std::to_string(s_frames) + " frames of " +
                                             std::to_string(6 * nUnits) + " whole ones");
  s_frames = 0;
  for (auto _ : state) pass(true);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(s_frames), benchmark::Counter::kIsRate);
  T_NMEA_vSetFrameObserver(nullptr);
  INSTRUMENTS_vSetSeams(nullptr);
  T_NMEA_vSetSleep(nullptr);
}
BENCHMARK(BM_Framer)->Unit(benchmark::kMillisecond);

void BM_MemchrDollar(benchmark::State& state) {
  const std::string input = s_mixed();
  size_t found = 0;
  BENCH_vRequire(memchr(input.data(), '$', input.size()) != nullptr, "no \"$\" in the input");
  for (auto _ : state) {
    const char* p = input.data();
    const char* end = p + input.size();
    while ((p = static_cast<const char*>(memchr(p, '$', static_cast<size_t>(end - p)))) != nullptr) {
      found++;
      p++;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_MemchrDollar)->Unit(benchmark::kMillisecond);

void BM_ReceiveCallOf12Sentences(benchmark::State& state) {
  s_init();
  NMEA_PORT_INFO* port = s_framerPort();
  std::string twelve;
  for (int i = 0; i < 12; i++) twelve += NMEA_FRAMES_Sentence("GPGGA,102030,4730.0000,N,12215.0000,W,1,08,0.9,12.3,M,,M,,");
  L_QUEUE_Purge(Q_RECEIVE_UART1);
  for (char c : twelve) {
    const U16 element = static_cast<U8>(c);
    L_QUEUE_Put(Q_RECEIVE_UART1, &element);
  }
  s_frames = 0;
  T_NMEA_vHandleReceive(FALSE, port);
  BENCH_vRequire(s_frames > 0, "one receive call framed no sentence of twelve");
  L_QUEUE_Purge(Q_RECEIVE_UART1);
  for (auto _ : state) {
    state.PauseTiming();
    for (char c : twelve) {
      const U16 element = static_cast<U8>(c);
      L_QUEUE_Put(Q_RECEIVE_UART1, &element);
    }
    state.ResumeTiming();
    T_NMEA_vHandleReceive(FALSE, port);
  }
  state.counters["timer_period_ms"] = 500;
  T_NMEA_vSetFrameObserver(nullptr);
  INSTRUMENTS_vSetSeams(nullptr);
  T_NMEA_vSetSleep(nullptr);
}
BENCHMARK(BM_ReceiveCallOf12Sentences)->Unit(benchmark::kMicrosecond);

// ---- The whole intake: a receiver's second (GGA, RMC, GSA, three GSV, VTG) repeated, queued
// a block at a time as the UART task queues what one read got, framed, parsed and written to
// the items, in sentences per second.
size_t s_intakeOk = 0;
void CountOk(const NMEA_PORT_INFO*, const T_NMEA_FRAME_EVENT* e) {
  if (e->eKind == T_NMEA_FRAME_OK) s_intakeOk++;
}

void BM_WholeIntake(benchmark::State& state) {
  s_init();
  std::string second;
  for (const char* body : {"GPGGA,102030.00,2542.8520,N,08013.9250,W,1,08,0.9,12.3,M,-25.0,M,,",
                           "GPRMC,102030.00,A,2542.8520,N,08013.9250,W,6.5,123.4,140621,,,A",
                           "GPGSA,A,3,04,05,09,12,24,25,29,31,,,,,1.8,0.9,1.5",
                           "GPGSV,3,1,11,04,35,060,42,05,12,190,38,09,55,300,45,12,22,040,40",
                           "GPGSV,3,2,11,24,70,120,47,25,15,250,36,29,40,080,44,31,08,330,30",
                           "GPGSV,3,3,11,02,05,010,,10,03,100,,14,01,200,", "GPVTG,123.4,T,,M,6.5,N,12.0,K,A"}) {
    second += NMEA_FRAMES_Sentence(body);
  }
  constexpr size_t SECONDS = 200;
  std::vector<U16> input;
  for (size_t i = 0; i < SECONDS; i++) input.insert(input.end(), second.begin(), second.end());
  T_NMEA_vSetSleep(NoPause);
  static INSTRUMENTS_SEAMS s_seams{};
  s_seams.U_UART_bTransmitData = Discard;
  s_seams.T_ETHERNET_bIsAddressReady = NoAddress;
  s_seams.L_UTILS_vSetSysDate = KeepClock;
  INSTRUMENTS_vSetSeams(&s_seams);
  T_NMEA_vSetSystemState(3);
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  port->eState = NMEA_STATE_ONLINE;
  const QUEUE queue = port->pSerialInfo->RxDataQueue;
  L_QUEUE_Purge(queue);
  T_NMEA_vSetFrameObserver(CountOk);
  auto feed = [&] {
    for (size_t at = 0; at < input.size();) {
      const S32 n = L_QUEUE_PutBlock(queue, input.data() + at, static_cast<U32>(std::min<size_t>(256, input.size() - at)));
      if (n <= 0) break;
      at += static_cast<size_t>(n);
      while (L_QUEUE_Inquire(queue) > 0) T_NMEA_vHandleReceive(FALSE, port);
    }
  };
  // Once before timing: every sentence of the input must come out parsed.
  s_intakeOk = 0;
  feed();
  BENCH_vRequire(s_intakeOk == SECONDS * 7,
                 "the intake framed " + std::to_string(s_intakeOk) + " of " + std::to_string(SECONDS * 7) + " sentences");
  for (auto _ : state) feed();
  state.counters["sentences_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * SECONDS * 7), benchmark::Counter::kIsRate);
  T_NMEA_vSetFrameObserver(nullptr);
  INSTRUMENTS_vSetSeams(nullptr);
  T_NMEA_vSetSleep(nullptr);
}
BENCHMARK(BM_WholeIntake)->Unit(benchmark::kMillisecond);

}  // namespace
