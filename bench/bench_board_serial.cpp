// Serial links: a 1 MiB XMODEM-1K transfer through the channel queues with both ends in the
// process (our sender, a plain receiver on the other side of the queues), beside the line time
// of 1 MiB at 115,200 baud (10 bits a byte: about 91 s); and the reader ring's throughput over
// a pseudo-terminal, beside the 11,520 bytes/s of 115,200 baud. They report, never fail.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

#include "board/devices/dd_uart.h"
#include "board/devices/h_uart.h"
#include "board/host/serial_pty.h"
#include "board/util/u_xmodem.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"

#include "bench_check.h"

namespace {

constexpr size_t MIB = 1024 * 1024;
constexpr double LINE_SECONDS_115200 = MIB * 10.0 / 115200.0;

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
    TASK_Init();
    SERIAL_PTY_vStart();
  });
}

int s_get(QUEUE queue, U32 ticks) {
  U8 byte;
  return L_QUEUE_GetWaitTicks(queue, &byte, ticks) == lsSUCCESS ? byte : -1;
}
void s_put(QUEUE queue, U8 byte) {
  U16 element = byte;
  L_QUEUE_PutWaitTicks(queue, &element, 1000);
}

// The far end: asks with "C", takes each 1029-byte block, ACKs it, ACKs the EOT.
void s_receiver(std::atomic<size_t>* received) {
  s_put(Q_RECEIVE_UART0, 'C');
  for (;;) {
    int header = s_get(Q_TRANSMIT_UART0, 5000);
    if (header == 0x04 || header < 0) {
      s_put(Q_RECEIVE_UART0, 0x06);
      return;
    }
    for (int i = 0; i < 1028; i++) s_get(Q_TRANSMIT_UART0, 1000);
    *received += 1024;
    s_put(Q_RECEIVE_UART0, 0x06);
  }
}

void BM_XmodemOneMebibyteThroughTheQueues(benchmark::State& state) {
  s_init();
  std::vector<U8> data(MIB);
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<U8>(i * 31);
  for (auto _ : state) {
    L_QUEUE_Purge(Q_TRANSMIT_UART0);
    L_QUEUE_Purge(Q_RECEIVE_UART0);
    std::atomic<size_t> received{0};
    std::thread receiver(s_receiver, &received);
    BOOLEAN bOk = U_XMODEM_bTransmit(0, data.data(), static_cast<S32>(data.size()), nullptr, nullptr);
    receiver.join();
    BENCH_vRequire(bOk && received >= MIB, "the mebibyte was not sent and acknowledged");
    benchmark::DoNotOptimize(bOk);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MIB));
  state.counters["line_s_at_115200"] = LINE_SECONDS_115200;
}
BENCHMARK(BM_XmodemOneMebibyteThroughTheQueues)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReaderRingOverAPty(benchmark::State& state) {
  s_init();
  H_UART_u32Setup(0, 115200, FALSE);
  int master = SERIAL_PTY_iTakeUnitMaster(0);
  BENCH_vRequire(master >= 0, "the pty's unit side could not be taken");

  std::vector<char> chunk(64 * 1024, 'r');
  for (auto _ : state) {
    std::thread writer([&] {
      size_t off = 0;
      while (off < chunk.size()) {
        ssize_t n = write(master, chunk.data() + off, chunk.size() - off);
        if (n > 0) off += static_cast<size_t>(n);
      }
    });
    size_t got = 0;
    while (got < chunk.size()) {
      if (DD_UART_bRxCharAvail(0)) {
        DD_UART_u8Getch(0);
        got++;
      }
    }
    writer.join();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * chunk.size()));
  state.counters["reference_bytes_per_s_115200"] = 11520;
  SERIAL_PTY_vReleaseUnitMaster(0);
  DD_UART_vKill(0);
}
BENCHMARK(BM_ReaderRingOverAPty)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
