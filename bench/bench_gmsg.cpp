// The network message layer beside its references:
// - packing and reading a 10-member record and a 200 KB buffer (bytes/s of packed data), beside
//   memcpy of the same packed bytes;
// - a request/reply round trip between two network mailboxes on 127.0.0.1 (median and 99th
//   percentile in microseconds), beside a raw TCP ping-pong of 92 bytes, the size of a status
//   reply;
// - throughput of 64 KB messages over one connection (to a raw reader, and between two network
//   mailboxes with four messages in flight), beside raw send/recv of the same bytes.
// The network tasks wake on select() with a 7.5 ms time-out, so round trips show that
// granularity where a registration is left out of the read set while its message is handled.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/net/datatype.h"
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
#include "core/net/u_gmsg.h"

#include "bench_check.h"

namespace {

// ---- serialisation ----

struct TEN {
  // One member of each scalar type named in the member list below. The declaration order matters,
  // because that list pairs with these members by position.
  U8 u8;
  S16 s16;
  U32 u32;
  S32 s32;
  U64 u64;
  float f;
  double d;
  BOOLEAN flag;
  U16 u16;
  S64 s64;
};
// Types in the order of TEN's members, closed by nullptr. The list carries no offsets or names, so
// inserting or moving a member in TEN means making the same change here.
const G_DATA_TYPE* const DT_TEN_MEMBER_LIST[] = {&DT_UNSIGNED8, &DT_SIGNED16, &DT_UNSIGNED32, &DT_SIGNED32, &DT_UNSIGNED64,
                                                 &DT_FLOAT,     &DT_DOUBLE,   &DT_BOOLEAN,    &DT_UNSIGNED16, &DT_SIGNED64,
                                                 nullptr};
// sizeof(TEN) is the size in memory, padding included; it is not the packed length, which the
// benchmarks get from DATATYPE_nStandardSerializedLength or from the packer's return value.
const G_DATA_TYPE DT_TEN = DATATYPE_Record("DT_TEN", sizeof(TEN), DT_TEN_MEMBER_LIST);

// The framework may call a benchmark function several times while it settles the iteration count,
// so MEM_Init runs more than once per process. Calling it here also lets this benchmark run alone
// under a filter.
void BM_SerializeRecord(benchmark::State& state) {
  MEM_Init();
  TEN value = {1, -2, 3, -4, 5, 6.0f, 7.0, 1, 8, -9};
  std::vector<U8> out(256);
  // The predicted length, worked out without packing. The check below compares it with the size
  // the packer reports, so the bytes/s figure rests on a length that both agree on.
  int length = DATATYPE_nStandardSerializedLength(&value, &DT_TEN);
  {
    void* cursor = out.data();
    int remaining = static_cast<int>(out.size()), size = 0;
    DT_TEN.pfSerialize(&value, &cursor, &remaining, &size, &DT_TEN);
    BENCH_vRequire(length > 0 && size == length && BENCH_nNonZero(out.data(), out.size()) > 0, "the record was not packed");
  }
  for (auto _ : state) {
    // Cursor, remaining room and size are passed by address, so every round sets them up afresh;
    // carried over, they would let one round's state leak into the next.
    void* cursor = out.data();
    int remaining = static_cast<int>(out.size()), size = 0;
    benchmark::DoNotOptimize(DT_TEN.pfSerialize(&value, &cursor, &remaining, &size, &DT_TEN));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}
BENCHMARK(BM_SerializeRecord);

void BM_DeserializeRecord(benchmark::State& state) {
  MEM_Init();
  TEN value = {1, -2, 3, -4, 5, 6.0f, 7.0, 1, 8, -9};
  std::vector<U8> packed(256);
  void* cursor = packed.data();
  int remaining = static_cast<int>(packed.size()), size = 0;
  // Packs once, outside the timing. The return value is the packed length, which then serves as
  // the input length of every read and as the bytes counted per round.
  int length = DT_TEN.pfSerialize(&value, &cursor, &remaining, &size, &DT_TEN);
  TEN back{};
  {
    void* into = &back;
    int left = length, read = 0;
    DT_TEN.pfDeserialize(&into, packed.data(), &left, &read, &DT_TEN);
    // Compares members of different kinds: a narrow one, a 64-bit one, a double and the last in
    // the record. The last one matters most, since a wrong width in any earlier member would shift
    // it.
    BENCH_vRequire(read > 0 && back.s16 == value.s16 && back.u64 == value.u64 && back.d == value.d && back.s64 == value.s64,
                   "the record was not unpacked to its value");
  }
  for (auto _ : state) {
    void* into = &back;
    int left = length, read = 0;
    benchmark::DoNotOptimize(DT_TEN.pfDeserialize(&into, packed.data(), &left, &read, &DT_TEN));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}
BENCHMARK(BM_DeserializeRecord);

// The reference: the record's packed bytes (52) copied.
void BM_MemcpyRecordBytes(benchmark::State& state) {
  // Source ones against target zeros, so the equality check below can only pass if the copy took
  // place. The 52 is written by hand: seven members at 4 bytes and three at 8 give 28 + 24. A
  // change to TEN does not carry over to it.
  std::vector<U8> from(52, 1), to(52);
  memcpy(to.data(), from.data(), from.size());
  BENCH_vRequire(BENCH_nBytesDiffer(to.data(), from.data(), from.size()) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    // Lets the source pointer escape, so that the compiler must assume ClobberMemory changed those
    // bytes and cannot move the copy out of the loop or drop it.
    benchmark::DoNotOptimize(from.data());
    memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 52);
}
BENCHMARK(BM_MemcpyRecordBytes);

// 204,800 bytes of data; with the 4-byte length in front, the packed form is 204,804 bytes.
constexpr int BUFFER_BYTES = 200 * 1024;

void BM_SerializeBuffer200K(benchmark::State& state) {
  MEM_Init();
  // The output has four bytes more than the data, room for the length that goes ahead of it.
  std::vector<U8> data(BUFFER_BYTES, 0x5A), out(BUFFER_BYTES + 4);
  C_BUFFER buffer = {BUFFER_BYTES, data.data()};
  {
    void* cursor = out.data();
    int remaining = static_cast<int>(out.size()), size = 0;
    DT_BUFFER.pfSerialize(&buffer, &cursor, &remaining, &size, &DT_BUFFER);
    // Index BUFFER_BYTES + 3 is the last packed byte, 204,803. The output starts as zeros, so
    // finding 0x5A there shows that the data was written through to its end, behind the four
    // length bytes.
    BENCH_vRequire(size == static_cast<int>(BUFFER_BYTES + 4) && out[BUFFER_BYTES + 3] == 0x5A, "the buffer was not packed");
  }
  for (auto _ : state) {
    void* cursor = out.data();
    int remaining = static_cast<int>(out.size()), size = 0;
    benchmark::DoNotOptimize(DT_BUFFER.pfSerialize(&buffer, &cursor, &remaining, &size, &DT_BUFFER));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (BUFFER_BYTES + 4));
}
BENCHMARK(BM_SerializeBuffer200K);

// Reading takes a pool block for the data and gives it back each time.
void BM_DeserializeBuffer200K(benchmark::State& state) {
  MEM_Init();
  std::vector<U8> packed(BUFFER_BYTES + 4, 0x5A);
  // Builds the packed form by hand instead of calling the packer: everything is 0x5A, then the
  // first four bytes are overwritten with the length in the host's byte order.
  U32 size = BUFFER_BYTES;
  memcpy(packed.data(), &size, 4);
  {
    C_BUFFER buffer{};
    void* into = &buffer;
    int left = static_cast<int>(packed.size()), read = 0;
    DT_BUFFER.pfDeserialize(&into, packed.data(), &left, &read, &DT_BUFFER);
    BENCH_vRequire(read == static_cast<int>(packed.size()), "the buffer was not unpacked");
    DT_BUFFER.pfDeallocate(&buffer, FALSE, &DT_BUFFER);
  }
  for (auto _ : state) {
    C_BUFFER buffer;
    void* into = &buffer;
    int left = static_cast<int>(packed.size()), read = 0;
    benchmark::DoNotOptimize(DT_BUFFER.pfDeserialize(&into, packed.data(), &left, &read, &DT_BUFFER));
    // Inside the timed loop, so the rate covers taking and returning the block as well as the
    // copy. Without it every round would keep another block of 200 KB.
    DT_BUFFER.pfDeallocate(&buffer, FALSE, &DT_BUFFER);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (BUFFER_BYTES + 4));
}
BENCHMARK(BM_DeserializeBuffer200K);

void BM_MemcpyBuffer200K(benchmark::State& state) {
  std::vector<U8> from(BUFFER_BYTES + 4, 1), to(BUFFER_BYTES + 4);
  memcpy(to.data(), from.data(), from.size());
  BENCH_vRequire(BENCH_nBytesDiffer(to.data(), from.data(), from.size()) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    benchmark::DoNotOptimize(from.data());
    memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (BUFFER_BYTES + 4));
}
BENCHMARK(BM_MemcpyBuffer200K);

// ---- two network mailboxes on 127.0.0.1 ----

constexpr GMSG_ID_TYPE ID_PING = static_cast<GMSG_ID_TYPE>(0x190001);
constexpr GMSG_ID_TYPE ID_PONG = static_cast<GMSG_ID_TYPE>(0x190002);
constexpr GMSG_ID_TYPE ID_BULK = static_cast<GMSG_ID_TYPE>(0x190003);
// 65,536 bytes of data per bulk message; the header and the 4-byte length come on top wherever a
// whole message is counted.
constexpr int BULK_BYTES = 64 * 1024;

// Guards s_setUp, which three benchmarks call, each possibly several times. The tasks, mailboxes
// and server thread it starts are shared by all of them and stay up between benchmarks.
std::once_flag s_once;
std::atomic<bool> s_stop{false};
// Raised on the server thread and read on the bench thread, hence atomic. It is never reset, so a
// reader must take a starting value and count from there.
std::atomic<U64> s_bulkReceived{0};
FILE* s_null = nullptr;

// Runs on the server thread, called through U_GMSG_bHandleReceive. The reply finds its way back
// through the info of the request. The value 1 carries no meaning, as the client looks only at the
// message id.
BOOLEAN s_pong(MBOX mailbox, GMSG_INFO* info, void*, void*) {
  U32 answer = 1;
  U_GMSG_bReply(mailbox, info, ID_PONG, &DT_UNSIGNED32, &answer);
  return TRUE;
}
BOOLEAN s_bulk(MBOX, GMSG_INFO*, void*, void*) {
  s_bulkReceived.fetch_add(1);
  return TRUE;
}
// Has nothing to do, because s_pcPingPong recognises the pong by its id before handing the message
// on. The handler is there to fill the pong's row in the client table.
BOOLEAN s_gotPong(MBOX, GMSG_INFO*, void*, void*) { return TRUE; }

// Each row ties a message id to its handler and the type of its data. Registration is given no row
// count, so the row with id 0 must stay last.
GMSG_MAP_INFO s_serverTable[] = {
    {ID_PING, s_pong, &DT_UNSIGNED32, nullptr, nullptr},
    {ID_BULK, s_bulk, &DT_BUFFER, nullptr, nullptr},
    {static_cast<GMSG_ID_TYPE>(0), nullptr, nullptr, nullptr, nullptr},
};
GMSG_MAP_INFO s_clientTable[] = {
    {ID_PONG, s_gotPong, &DT_UNSIGNED32, nullptr, nullptr},
    {static_cast<GMSG_ID_TYPE>(0), nullptr, nullptr, nullptr, nullptr},
};

BOOLEAN s_ready(void) { return TRUE; }

// Hands every received message of a mailbox to the handlers until told to stop.
void s_pump(MBOX mailbox) {
  // The receive below gives up after 100 ticks, so the flag is looked at again even when no mail
  // comes.
  while (!s_stop.load()) {
    void* message = L_MBOX_ReceiveWaitTicks(mailbox, 100);
    if (message == nullptr) continue;
    if (static_cast<GENERIC_MESSAGE*>(message)->Cmd == CMD_ID_GMSG_RECEIVE) {
      U_GMSG_bHandleReceive(static_cast<MSG_GMSG_RECEIVE*>(message));
    }
    // The receiver owns the mail: it is released after the handler has returned, and also when its
    // command was not one to handle.
    H_MEMORY_vDumpMail(message);
  }
}

// The navigation mailbox serves on its own thread; the alarm mailbox sends from the bench.
void s_setUp(void) {
  // The order counts: log output first, then the services, then the semaphore of the M_GMSG
  // mailbox, then the two network tasks, and last the registrations, which need all of these in
  // place.
  std::call_once(s_once, [] {
    // The log goes nowhere unless TOLVIN_BENCH_LOG asks for it on standard error.
    s_null = getenv("TOLVIN_BENCH_LOG") != nullptr ? stderr : fopen("/dev/null", "w");
    LOG_vSetOutput(s_null);
    log_me("bench start");
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    TIMER_Init();
    MBOX_Init();
    QUEUE_Init();
    TASK_Init();
    H_DATABASE_vInit();
    L_MBOX_DefineSema(M_GMSG, SEMA_MBOX_GMSG);
    // The last argument 0 keeps a value already in the environment, so another interface can be
    // chosen from outside; "lo" is only the default.
    setenv("TOLVIN_NETIF", "lo", 0);
    T_GMSG_vSetAddressReadyCheck(s_ready);
    L_TASK_Start(TASK_GMSGTASK);
    L_TASK_Start(TASK_GMSGSOCKETTASK);
    // Registers on the same thread that later empties the mailbox. Being detached, the thread
    // outlives this function, which works because it touches only globals and captures nothing.
    std::thread([] {
      if (!U_GMSG_bRegisterMailbox(M_NAV, RES_NAV, SEMA_GMSG_NAV, s_serverTable, SERVICE_PORT_Yv_NAV_BASE)) {
        fprintf(stderr, "bench_gmsg: cannot register port %u\n", static_cast<unsigned>(SERVICE_PORT_Yv_NAV_BASE));
        return;
      }
      s_pump(M_NAV);
    }).detach();
    if (!U_GMSG_bRegisterMailbox(M_ALARM, RES_ALARM, SEMA_GMSG_ALARM, s_clientTable, SERVICE_PORT_Yv_ALARM_BASE)) {
      fprintf(stderr, "bench_gmsg: cannot register port %u\n", static_cast<unsigned>(SERVICE_PORT_Yv_ALARM_BASE));
    }
    // Nothing signals that the server thread has finished registering, so this pause of 100 ms
    // gives it time before the first message is sent.
    usleep(100000);
  });
}

GMSG_ADDRESS s_navAddress(void) {
  GMSG_ADDRESS address;
  // The two numbers differ in byte order: the address goes in network order, the port in host
  // order.
  GMSG_vMakeSocketAddress(&address, htonl(INADDR_LOOPBACK), SERVICE_PORT_Yv_NAV_BASE);
  return address;
}

void s_reportLatency(benchmark::State& state, std::vector<double>& micros) {
  // No samples are left when the first round already failed; returning here keeps the indexing
  // below off an empty vector.
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  // Indexes into the sorted samples: 300 round trips give index 150 for the median and 297 for the
  // 99th percentile, 3,000 give 1,500 and 2,970. The caller's vector stays sorted, so its time
  // order is lost.
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

// True when cond() holds within the deadline (checked every 100 us).
template <typename COND>
bool s_bWaitFor(COND cond, std::chrono::seconds deadline = std::chrono::seconds(10)) {
  // The end is fixed once, so slow checks cannot stretch the wait. The condition is tested ahead
  // of the clock on every pass, so one that already holds returns true without sleeping, even with
  // no time left.
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    usleep(100);
  }
  return true;
}

// One ping from the alarm mailbox to the navigation mailbox: nullptr when its pong came back,
// else what went wrong.
const char* s_pcPingPong(const GMSG_ADDRESS& nav) {
  // A local copy, because the request takes a pointer to a non-const address and the caller's is
  // const.
  GMSG_ADDRESS to = nav;
  U32 ping = 1;
  if (!U_GMSG_bRequest(M_ALARM, &to, ID_PING, &DT_UNSIGNED32, &ping, 0)) return "request not sent";
  bool answered = false;
  while (!answered) {
    // Other mail may arrive before the pong; it is handled and released, and the wait goes on. The
    // 5,000 ticks apply to each receive, not to the whole wait, and a time-out ends the loop with
    // "no reply".
    void* message = L_MBOX_ReceiveWaitTicks(M_ALARM, 5000);
    if (message == nullptr) break;
    if (static_cast<GENERIC_MESSAGE*>(message)->Cmd == CMD_ID_GMSG_RECEIVE) {
      auto* received = static_cast<MSG_GMSG_RECEIVE*>(message);
      // The id is read while the message is still untouched, before the handler gets it and before
      // the mail is released.
      answered = received->MsgInfo.pMsgHeader->u32MsgId == ID_PONG;
      U_GMSG_bHandleReceive(received);
    }
    H_MEMORY_vDumpMail(message);
  }
  return answered ? nullptr : "no reply";
}

void BM_GmsgRequestReply(benchmark::State& state) {
  s_setUp();
  GMSG_ADDRESS nav = s_navAddress();
  {
    const char* pcFault = s_pcPingPong(nav);
    BENCH_vRequire(pcFault == nullptr, std::string("the ping before timing: ") + (pcFault != nullptr ? pcFault : ""));
  }
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (const char* pcFault = s_pcPingPong(nav)) {
      state.SkipWithError(pcFault);
      break;
    }
    // Each round trip is kept on its own, since a percentile cannot be derived from the
    // framework's mean.
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  s_reportLatency(state, micros);
}
// A fixed count gives the percentiles a known number of samples; the framework would otherwise
// choose its own.
BENCHMARK(BM_GmsgRequestReply)->Iterations(300)->Unit(benchmark::kMicrosecond);

// A connected TCP pair on 127.0.0.1 (Nagle's delay off on both ends, as a ping-pong wants).
void s_tcpPair(int* a, int* b) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<struct sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  // The bind left the port at 0, so the system picked a free one; it has to be read back here
  // before anything can connect to it.
  getsockname(listener, reinterpret_cast<struct sockaddr*>(&address), &length);
  listen(listener, 1);
  *a = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Connecting before accepting works on a single thread, because the kernel completes the
  // connection in the listener's backlog and accept then picks it up.
  connect(*a, reinterpret_cast<struct sockaddr*>(&address), sizeof address);
  *b = accept(listener, nullptr, nullptr);
  close(listener);
  int one = 1;
  setsockopt(*a, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  setsockopt(*b, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// TCP keeps no message boundaries, so recv may return only part of the bytes; the loop adds the
// parts up to n. A result of 0 means the peer has closed, which ends it with false, as an error
// does. The reader threads use that as their signal to stop.
bool s_recvAll(int fd, char* buffer, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = recv(fd, buffer + got, n - got, 0);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

bool s_sendAll(int fd, const char* buffer, size_t n) {
  size_t sent = 0;
  while (sent < n) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // would end the process.
    ssize_t r = send(fd, buffer + sent, n - sent, MSG_NOSIGNAL);
    if (r <= 0) return false;
    sent += static_cast<size_t>(r);
  }
  return true;
}

void BM_RawTcpPingPong92(benchmark::State& state) {
  int a, b;
  s_tcpPair(&a, &b);
  std::thread echo([b] {
    char buffer[92];
    while (s_recvAll(b, buffer, sizeof buffer) && s_sendAll(b, buffer, sizeof buffer)) {
    }
  });
  char buffer[92] = {};
  {
    char sent[92];
    // Steps of 3 give 1, 4, 7 and so on, with no value repeated within 92 bytes, so missing or
    // shifted bytes show up in the comparison.
    for (size_t i = 0; i < sizeof sent; i++) sent[i] = static_cast<char>(i * 3 + 1);
    BENCH_vRequire(s_sendAll(a, sent, sizeof sent) && s_recvAll(a, buffer, sizeof buffer) && std::memcmp(sent, buffer, sizeof sent) == 0,
                   "the 92 bytes did not come back");
  }
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    s_sendAll(a, buffer, sizeof buffer);
    s_recvAll(a, buffer, sizeof buffer);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  // Wakes the echo thread, whose recv then returns 0 and ends its loop; without this the join
  // would wait forever. The descriptors are closed only after the join, when that thread no longer
  // uses them.
  shutdown(a, SHUT_RDWR);
  echo.join();
  close(a);
  close(b);
  s_reportLatency(state, micros);
}
BENCHMARK(BM_RawTcpPingPong92)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// Sent by a network mailbox, read by a raw reader thread as fast as it comes: the unit's
// compose-and-write path on one connection.
void BM_GmsgThroughput64KToReader(benchmark::State& state) {
  s_setUp();
  // The size of one whole message on the wire: header, 4-byte length and 65,536 bytes of data. The
  // reader counts in units of exactly this size, so a wrong sum would make the count drift from
  // the messages sent.
  constexpr size_t MESSAGE = GMSG_HEADER_SIZE + BULK_BYTES + 4;
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<struct sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<struct sockaddr*>(&address), &length);
  listen(listener, 1);
  std::atomic<U64> received{0};
  std::thread reader([listener, &received] {
    // Blocks until the mailbox's first send opens the connection; all later messages are read from
    // this one descriptor.
    int fd = accept(listener, nullptr, nullptr);
    std::vector<char> buffer(MESSAGE);
    while (fd >= 0 && s_recvAll(fd, buffer.data(), buffer.size())) received.fetch_add(1);
    if (fd >= 0) close(fd);
  });
  GMSG_ADDRESS destination;
  // The port came from the system in network order and is turned back to host order for the
  // address.
  GMSG_vMakeSocketAddress(&destination, htonl(INADDR_LOOPBACK), ntohs(address.sin_port));
  std::vector<U8> data(BULK_BYTES, 0x33);
  C_BUFFER buffer = {BULK_BYTES, data.data()};
  // This message brings the counter to 1 before timing starts, which is why the wait after the
  // loop expects the iterations plus one: 401 for 400 rounds.
  BENCH_vRequire(U_GMSG_bSendMsgNoReply(M_ALARM, &destination, ID_BULK, &DT_BUFFER, &buffer, 0) &&
                     s_bWaitFor([&received] { return received.load() == 1; }),
                 "the reader did not receive the first message whole");
  for (auto _ : state) {
    if (!U_GMSG_bSendMsgNoReply(M_ALARM, &destination, ID_BULK, &DT_BUFFER, &buffer, 0)) {
      state.SkipWithError("send failed");
      break;
    }
  }
  // Waits only if all sends went through; after a failed send the expected count could not be
  // reached and the full 60 seconds would pass.
  if (!state.error_occurred() &&
      !s_bWaitFor([&] { return received.load() >= static_cast<U64>(state.iterations()) + 1; }, std::chrono::seconds(60))) {
    state.SkipWithError("the reader did not receive every message");
  }
  // Closes the mailbox's end, so the reader's recv returns 0 and the join below can finish. The
  // order of these two calls must stay.
  U_GMSG_bDisconnect(M_ALARM, &destination);
  reader.join();
  close(listener);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(MESSAGE));
}
// Real time, because most of the work runs on the network tasks and the reader; the bench thread's
// own CPU time would leave it out.
BENCHMARK(BM_GmsgThroughput64KToReader)->Iterations(400)->UseRealTime();

// Between two network mailboxes of the unit, with at most four messages in flight: the one
// network-message task both writes and reads every byte, so a sender that runs ahead of the
// reading fills the connection and stalls that task on its own write.
void BM_GmsgThroughput64KBetweenMailboxes(benchmark::State& state) {
  s_setUp();
  GMSG_ADDRESS nav = s_navAddress();
  std::vector<U8> data(BULK_BYTES, 0x33);
  C_BUFFER buffer = {BULK_BYTES, data.data()};
  {
    const U64 before = s_bulkReceived.load();
    BENCH_vRequire(U_GMSG_bSendMsgNoReply(M_ALARM, &nav, ID_BULK, &DT_BUFFER, &buffer, 0) &&
                       s_bWaitFor([before] { return s_bulkReceived.load() == before + 1; }),
                   "the navigation mailbox did not receive the first message");
  }
  // Read after the check message has arrived, so neither that message nor those of earlier runs
  // count. From here first + sent is the value the counter reaches once everything sent has been
  // handled; the loop holds back by comparing the two.
  U64 first = s_bulkReceived.load();
  U64 sent = 0;
  for (auto _ : state) {
    while (first + sent > s_bulkReceived.load() + 4) usleep(50);
    if (!U_GMSG_bSendMsgNoReply(M_ALARM, &nav, ID_BULK, &DT_BUFFER, &buffer, 0)) {
      state.SkipWithError("send failed");
      break;
    }
    // Counts only sends that were accepted, so the drain below and the byte rate leave out a
    // failed one.
    sent++;
  }
  // Lets the messages still under way arrive, for up to 30 seconds. The counter is shared between
  // runs, so stragglers would otherwise be counted in the next one.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (s_bulkReceived.load() < first + sent && std::chrono::steady_clock::now() < deadline) usleep(1000);
  state.SetBytesProcessed(static_cast<int64_t>(sent) * (GMSG_HEADER_SIZE + BULK_BYTES + 4));
}
BENCHMARK(BM_GmsgThroughput64KBetweenMailboxes)->Iterations(200)->UseRealTime();

void BM_RawTcpThroughput64K(benchmark::State& state) {
  int a, b;
  s_tcpPair(&a, &b);
  constexpr size_t MESSAGE = GMSG_HEADER_SIZE + BULK_BYTES + 4;
  std::atomic<U64> received{0};
  // The sink takes whole messages of the same size as the mailbox benchmarks send, so the byte
  // rates can be compared directly.
  std::thread sink([b, &received] {
    std::vector<char> buffer(MESSAGE);
    while (s_recvAll(b, buffer.data(), buffer.size())) received.fetch_add(1);
  });
  std::vector<char> message(MESSAGE, 0x33);
  BENCH_vRequire(s_sendAll(a, message.data(), message.size()) && s_bWaitFor([&received] { return received.load() == 1; }),
                 "the sink did not receive the first message whole");
  for (auto _ : state) s_sendAll(a, message.data(), message.size());
  // The check message before timing is included in the count, hence the plus one. Waiting here
  // also makes sure that the shutdown below does not come before the sink has read everything,
  // unless the wait times out.
  if (!s_bWaitFor([&] { return received.load() >= static_cast<U64>(state.iterations()) + 1; }, std::chrono::seconds(60))) {
    state.SkipWithError("the sink did not receive every message");
  }
  shutdown(a, SHUT_RDWR);
  sink.join();
  close(a);
  close(b);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(MESSAGE));
}
BENCHMARK(BM_RawTcpThroughput64K)->Iterations(200)->UseRealTime();

}  // namespace
