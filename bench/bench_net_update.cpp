// The item server and the accessory updater beside their references:
// - the CRC-16 of a 1 MiB update file read in 4,096-byte pieces (the updater's checksum),
//   beside zlib's crc32 of the same bytes;
// - the model and version scan of a 512-byte file head (marker at the end, the worst case),
//   beside memmem finding the same nine bytes;
// - an item request and its answer on 127.0.0.1 (84 bytes out, 89 back through the network
//   message layer and the item server's handler; median and 99th percentile in microseconds),
//   beside a raw TCP echo of 89 bytes.
// The network tasks wake on select() with a 7.5 ms time-out, which shows in the round trip.
// Benchmarks report; they never fail.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/net/gmsg.h"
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
#include "net/t_eth_updater.h"
#include "net/net_seams.h"
#include "net/t_fcidserver.h"

#include "bench_check.h"

namespace {

// Times the updater's checksum and marker scans on data in this process, and a request to the item
// server over a loopback TCP connection. The checksum pair shares one temporary file, and the scan
// pair uses equal 512-byte heads. The item server runs inside the benchmark process: s_setUp
// starts it once, its threads stay for the life of the process, and s_ready tells the request
// benchmark whether to connect. Both round-trip benchmarks collect one time per trip and pass them
// to s_report for the percentiles.
constexpr size_t FILE_BYTES = 1 << 20;

// The file is made on the first call and then shared, never closed here. Its position is wherever
// the last user left it, at the end just after creation, so a reader must not assume the start.
FILE* s_file(void) {
  static FILE* f = [] {
    FILE* t = std::tmpfile();
    // fputc keeps the low eight bits of its argument, so byte i is bits 24 to 31 of the product.
    // Byte 0 is 0x00, byte 1 is 0x9E (from 0x9E3779B1) and byte 2 is 0x3C. The contents are thus
    // the same on every run.
    for (size_t i = 0; i < FILE_BYTES; i++) std::fputc(static_cast<int>((i * 2654435761u) >> 24), t);
    return t;
  }();
  return f;
}

void BM_UpdateFileCrc16(benchmark::State& state) {
  FILE* f = s_file();
  {
    U16 crc = 0;
    BENCH_vRequire(T_ETH_UPDATER_bCalcCrc(f, &crc) && crc != 0, "the file's CRC was not computed");
  }
  for (auto _ : state) {
    U16 crc = 0;
    T_ETH_UPDATER_bCalcCrc(f, &crc);
    benchmark::DoNotOptimize(crc);
  }
  // Total bytes over all passes, from which the library reports a throughput that can be compared
  // directly with the zlib benchmark.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FILE_BYTES);
}
BENCHMARK(BM_UpdateFileCrc16)->Unit(benchmark::kMillisecond);

void BM_Zlib_crc32(benchmark::State& state) {
  FILE* f = s_file();
  std::vector<U8> buffer(4096);
  // The stream may just have been written, and C requires a repositioning call between writing and
  // reading the same stream.
  std::rewind(f);
  BENCH_vRequire(std::fread(buffer.data(), 1, buffer.size(), f) == buffer.size(), "the file read nothing");
  for (auto _ : state) {
    std::rewind(f);
    // Called with a null buffer, zlib returns its start value. The loop then chains the sum
    // through 256 pieces of 4,096 bytes, and a read of 0 bytes ends it.
    uLong crc = crc32(0, nullptr, 0);
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FILE_BYTES);
}
BENCHMARK(BM_Zlib_crc32)->Unit(benchmark::kMillisecond);

std::string s_head(void) {
  std::string head(512, 'x');
  // Replaces nine characters from 503 on, so the code fills positions 503 to 511 and the length
  // stays 512.
  head.replace(503, 9, std::string("XYZZY\x02\x01\x4C\x54", 9));  // the Orbiview's code, last
  return head;
}

void BM_ModelAndVersionScan512(benchmark::State& state) {
  const std::string head = s_head();
  const U8* p = reinterpret_cast<const U8*>(head.data());
  // The worst case of both scans: the model's code in the head's last bytes, no version marker.
  BENCH_vRequire(T_ETH_UPDATER_bVerifyUpdateModel(MSS, p, 512) &&
                     T_ETH_UPDATER_u32FindUpdateVersion(MSS, p, 512, 5000) == ETH_UPDATER_VERSION_MISSING,
                 "the model's code at the head's end was not found");
  // Each pass runs both scans, so the reported time is their sum, while the memmem reference makes
  // a single search.
  for (auto _ : state) {
    benchmark::DoNotOptimize(T_ETH_UPDATER_bVerifyUpdateModel(MSS, p, 512));
    benchmark::DoNotOptimize(T_ETH_UPDATER_u32FindUpdateVersion(MSS, p, 512, 5000));
  }
}
BENCHMARK(BM_ModelAndVersionScan512);

void BM_Memmem512(benchmark::State& state) {
  const std::string head = s_head();
  // Spelled as single characters so that sizeof is nine. A string literal would add a terminating
  // null, and the search would then look for ten bytes.
  const char marker[9] = {'X', 'Y', 'Z', 'Z', 'Y', 0x02, 0x01, 0x4C, 0x54};
  BENCH_vRequire(memmem(head.data(), 512, marker, sizeof marker) != nullptr, "the marker was not found");
  for (auto _ : state) benchmark::DoNotOptimize(memmem(head.data(), 512, marker, sizeof marker));
}
BENCHMARK(BM_Memmem512);

// ---- the item server on 127.0.0.1

std::once_flag s_once;
// Written inside the call_once of s_setUp, so it is valid only after s_setUp has returned.
bool s_ready = false;
// Given to the message layer as its address check. It reports ready at once, without asking any
// interface.
BOOLEAN s_addressReady(void) { return TRUE; }
void s_noSleep(U32) {}
// Sets only the sleep function, to one that returns at once. The other members stay zeroed.
NET_SEAMS s_doubles(void) {
  NET_SEAMS seams{};
  seams.L_CLOCK_Sleep = s_noSleep;
  return seams;
}
// Must live as long as the process, because NET_vSetSeams receives its address and the server
// thread never ends.
const NET_SEAMS s_seams = s_doubles();

void s_setUp(void) {
  std::call_once(s_once, [] {
    // Log output is discarded unless the variable is set; an empty value also counts as set.
    if (getenv("TOLVIN_BENCH_LOG") == nullptr) LOG_vSetOutput(fopen("/dev/null", "w"));
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    TIMER_Init();
    MBOX_Init();
    QUEUE_Init();
    TASK_Init();
    H_DATABASE_vInit();
    // Both mailboxes get their semaphores before any task or thread that could wait on them is
    // started.
    L_MBOX_DefineSema(M_GMSG, SEMA_MBOX_GMSG);
    L_MBOX_DefineSema(M_FCIDSERVER, SEMA_MBOX_FCIDSERVER);
    // The 0 keeps an interface that the environment already names.
    setenv("TOLVIN_NETIF", "lo", 0);
    T_GMSG_vSetAddressReadyCheck(s_addressReady);
    L_TASK_Start(TASK_GMSGTASK);
    L_TASK_Start(TASK_GMSGSOCKETTASK);
    H_DATABASE_bUpdateValueBoolean(FCID("IERD"), TRUE, P_NORMAL);
    // The item that BM_ItemRequestAndAnswer asks for. It is stored without expiry so that every
    // request of a long run finds it.
    H_DATABASE_bUpdateEverythingU32(FCID("SFVR"), 1900, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    NET_vSetSeams(&s_seams);
    s_ready = T_FCIDSERVER_bStart();
    // Plays the part of the item server's task. The loop has no exit, so the thread is detached
    // rather than joined, and a null from the mailbox is skipped.
    std::thread([] {
      for (;;) {
        void* m = L_MBOX_ReceiveWait(M_FCIDSERVER);
        if (m != nullptr) T_FCIDSERVER_vHandleMessage(static_cast<GENERIC_MESSAGE*>(m));
      }
    }).detach();
  });
}

// Lowest byte first: 51072 (0xC780) becomes 80 C7 00 00. The four characters are appended one by
// one, so zero bytes are kept.
std::string LE32(U32 v) {
  std::string s;
  for (int i = 0; i < 4; i++) s += static_cast<char>(v >> (8 * i) & 0xFF);
  return s;
}

// TCP may deliver a message in pieces, so this repeats until exactly n bytes are in. It returns
// false when the peer closes or recv reports an error, and otherwise blocks.
bool s_recvAll(int fd, char* buffer, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = recv(fd, buffer + got, n - got, 0);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

// Sorts the caller's vector in place. With 200 samples the median is entry 100 and the 99th
// percentile entry 198, the second slowest. With no samples, as after a failed first trip, no
// counter is set.
void s_report(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

int s_connect(U16 port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  // Turns off the delay that TCP may put on small writes to gather them, which would otherwise
  // distort the trip times.
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

void BM_ItemRequestAndAnswer(benchmark::State& state) {
  s_setUp();
  int fd = s_ready ? s_connect(static_cast<U16>(FCIDSERVER_PORT)) : -1;
  if (fd < 0) {
    state.SkipWithError("no item server on 51072");
    return;
  }
  // From a peer named 127.0.0.2: the answer comes back on this connection.
  const std::string from = LE32(0) + std::string("\x7F\x00\x00\x02", 4) + LE32(51072) + std::string(8, '\0');
  const std::string to = LE32(0) + std::string("\x7F\x00\x00\x01", 4) + LE32(51072) + std::string(8, '\0');
  // The lengths add up to 84 bytes: 16 for the first four fields, 20 for each peer, 16 for the two
  // eight-byte runs and 12 for the last three fields. Strings that hold zero bytes are built with
  // an explicit length, since a plain literal would stop at the first zero.
  const std::string request = "GMSG" + LE32(0x1E0001) + LE32(0) + LE32(12) + from + to + std::string(8, '\0') +
                              std::string(8, '\xFF') + LE32(1) + "SFVR" + LE32(0x7F000001);
  // Must match the answer's exact size. Bytes left unread would become the start of the next
  // answer, and a larger buffer would wait for bytes that don't come.
  char answer[89];
  BENCH_vRequire(send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()) &&
                     s_recvAll(fd, answer, sizeof answer) && std::memcmp(answer, "GMSG", 4) == 0,
                 "the item request got no answer");
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // MSG_NOSIGNAL turns a closed connection into an error return; otherwise SIGPIPE could end the
    // whole process.
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()) ||
        !s_recvAll(fd, answer, sizeof answer)) {
      state.SkipWithError("no answer");
      break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  close(fd);
  s_report(state, micros);
}
// A fixed count, so the percentiles rest on 200 trips however long one takes.
BENCHMARK(BM_ItemRequestAndAnswer)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_RawTcpEcho89(benchmark::State& state) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is left at zero, so the system picks a free one, and getsockname reads it back for
  // the connect below.
  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  listen(listener, 1);
  // Connecting before accept on the same thread works because the system completes the handshake
  // for a listening socket and queues the connection.
  int a = s_connect(ntohs(address.sin_port));
  int b = accept(listener, nullptr, nullptr);
  close(listener);
  int one = 1;
  setsockopt(b, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::thread echo([b] {
    char buffer[89];
    while (s_recvAll(b, buffer, sizeof buffer) && send(b, buffer, sizeof buffer, MSG_NOSIGNAL) == sizeof buffer) {
    }
  });
  char buffer[89] = {};
  BENCH_vRequire(send(a, buffer, sizeof buffer, MSG_NOSIGNAL) == sizeof buffer && s_recvAll(a, buffer, sizeof buffer),
                 "the echo gave no answer");
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    send(a, buffer, sizeof buffer, MSG_NOSIGNAL);
    s_recvAll(a, buffer, sizeof buffer);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  // The order matters: closing a makes the echo thread's recv return 0, which ends its loop so
  // that join can return. Only then is b closed, as the thread uses it until that point.
  close(a);
  echo.join();
  close(b);
  s_report(state, micros);
}
BENCHMARK(BM_RawTcpEcho89)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
