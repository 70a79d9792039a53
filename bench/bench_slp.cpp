// Service discovery costs. A directed SrvRqst/SrvRply round trip on loopback through the
// unit's SLP responder, beside a raw UDP echo of the same 72 bytes (the floor any round trip
// over the loopback interface pays); and a two-text directory filter over 1,000 entries,
// beside a plain std::string::find loop over the same texts.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "core/slp/slp.h"
#include "core/slp/slp_wire.h"
#include "core/net/u_service_directory.h"

#include "bench_check.h"

namespace {

// The initialiser runs before main, so the settings are in place before a benchmark opens the
// responder. The round trip below sends to 42731 as a literal, and the two numbers must stay
// equal.
const bool s_bSettings = [] {
  setenv("TOLVIN_SLP_PORT", "42731", 0);
  setenv("TOLVIN_NETIF", "lo", 0);
  return true;
}();

// The request both network benchmarks send. Its three texts take 24, 7 and 15 of the 72 bytes, so
// changing one changes the size that the echo benchmark is named for. The reply check expects the
// same transaction number, 0x1234.
std::vector<U8> SrvRqst(void) {
  SLP_MESSAGE rq;
  rq.u8Function = SLP_FN_SRVRQST;
  rq.u16Xid = 0x1234;
  rq.target = "service:client.quellwave";
  rq.scopeList = "DEFAULT";
  rq.predicate = "(instance=base)";
  std::vector<U8> bytes;
  SLP_WIRE_bEncode(&rq, &bytes);
  return bytes;
}

// Returns a bound UDP socket that the caller closes. Port 0 lets the kernel choose a free port.
int UdpSocket(const char* address, U16 port) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, address, &a.sin_addr);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // One second; a lost datagram then ends recv with -1 instead of blocking the run.
  timeval tv{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

// Parses the address on each call. Both round trips send through this function, so the cost is the
// same on either side of the comparison.
void SendTo(int fd, const std::vector<U8>& bytes, const char* address, U16 port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, address, &to.sin_addr);
  sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// Registers one service, then sends a request and waits for its answer before sending the next, so
// each pass is one full round trip.
void BM_SlpDirectedRoundTrip(benchmark::State& state) {
  SLPHandle h = nullptr;
  // Without a responder the benchmark is marked as skipped; nothing else has been opened yet.
  if (SLP_eOpenAt("127.0.0.2", &h) != SLP_OK) {
    state.SkipWithError("no responder");
    return;
  }
  // Type and instance match the request's, so exactly one URL is expected back. The lifetime of
  // 65535 seconds, over 18 hours, outlasts the run. The callback can be empty because the check
  // below sees whether the registration took effect.
  SLPReg(h, "service:client.quellwave://127.0.0.2:49152/base", 65535, "", "(instance=base),", SLP_TRUE,
         [](SLPHandle, SLPError, void*) {}, nullptr);
  int fd = UdpSocket("127.0.0.1", 0);
  std::vector<U8> rq = SrvRqst();
  U8 buffer[2048];
  {
    // Once before timing: the responder answers the request with the registered URL.
    SendTo(fd, rq, "127.0.0.2", 42731);
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    SLP_MESSAGE reply;
    // n > 0 is tested first: a timeout gives -1, which would turn into a huge length in the cast.
    BENCH_vRequire(n > 0 && SLP_WIRE_bDecode(buffer, static_cast<size_t>(n), &reply) && reply.u8Function == SLP_FN_SRVRPLY &&
                       reply.u16Xid == 0x1234 && reply.u16Error == 0 && reply.urls.size() == 1,
                   "the responder gave no reply with the registered service");
  }
  // A missing answer would show as a pass of one second, the receive timeout.
  for (auto _ : state) {
    SendTo(fd, rq, "127.0.0.2", 42731);
    benchmark::DoNotOptimize(recv(fd, buffer, sizeof buffer, 0));
  }
  close(fd);
  SLPClose(h);
}
BENCHMARK(BM_SlpDirectedRoundTrip);

// A second thread returns each datagram unchanged, so only sockets and thread switches are
// measured.
void BM_RawUdpEcho72(benchmark::State& state) {
  int echo = UdpSocket("127.0.0.1", 0);
  sockaddr_in bound{};
  socklen_t len = sizeof bound;
  // The socket was bound to port 0, so the port the kernel chose has to be asked for.
  getsockname(echo, reinterpret_cast<sockaddr*>(&bound), &len);
  U16 port = ntohs(bound.sin_port);
  std::thread echoer([echo] {
    U8 buffer[2048];
    for (;;) {
      sockaddr_in from{};
      socklen_t fromLen = sizeof from;
      ssize_t n = recvfrom(echo, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
      // A single byte is the signal to stop; the 72-byte request cannot be mistaken for it. A
      // timeout gives -1, which passes both tests, and the thread waits again.
      if (n == 1) break;
      if (n > 0) sendto(echo, buffer, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
    }
  });
  int fd = UdpSocket("127.0.0.1", 0);
  std::vector<U8> rq = SrvRqst();
  U8 buffer[2048];
  SendTo(fd, rq, "127.0.0.1", port);
  BENCH_vRequire(recv(fd, buffer, sizeof buffer, 0) == static_cast<ssize_t>(rq.size()), "the echo gave no reply");
  for (auto _ : state) {
    SendTo(fd, rq, "127.0.0.1", port);
    benchmark::DoNotOptimize(recv(fd, buffer, sizeof buffer, 0));
  }
  // The stop byte must go out before join, which would otherwise wait for ever, and the echo
  // socket is closed only once its thread has ended.
  SendTo(fd, std::vector<U8>{0}, "127.0.0.1", port);
  echoer.join();
  close(fd);
  close(echo);
}
BENCHMARK(BM_RawUdpEcho72);

// Both filter benchmarks use these texts. Every third entry is a gpsStream (334) and every second
// has a unit model, so both conditions hold for multiples of 6: 167 of 1000. Entry 1 is a client
// without a model, on port 49153.
std::vector<std::string> Texts(void) {
  std::vector<std::string> texts;
  for (int i = 0; i < 1000; ++i) {
    texts.push_back("(service=" + std::string(i % 3 == 0 ? "gpsStream" : "client") + "),(instance=u" +
                    std::to_string(i) + "),(address=127.0.0.2),(port=" + std::to_string(49152 + i) +
                    ")," + (i % 2 == 0 ? "(unitmodel=7)," : ""));
  }
  return texts;
}

void BM_DirectoryTwoTextFilter1000(benchmark::State& state) {
  // Runs once, even when the library repeats the benchmark. Log output is discarded so that
  // writing it does not enter the times.
  static const bool s_bPools = [] {
    LOG_vSetOutput(fopen("/dev/null", "w"));
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    return true;
  }();
  (void)s_bPools;
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  for (const std::string& t : Texts()) U_SERVICE_DIRECTORY_bAddElement(d, t.c_str());
  {
    // The second text ends at the equals sign and so accepts any model. The result is a directory
    // of its own, which the caller frees.
    ServiceDirectoryType* found =
        U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(d, "(service=gpsStream)", "(unitmodel=", nullptr);
    BENCH_vRequire(found != nullptr && U_SERVICE_DIRECTORY_u32GetNumberOfItems(found) > 0, "the filter matched no entry");
    U_SERVICE_DIRECTORY_vFree(found);
  }
  // Creating and freeing the result are timed with the filter; without the free, each pass would
  // leave a directory behind.
  for (auto _ : state) {
    ServiceDirectoryType* found =
        U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(d, "(service=gpsStream)", "(unitmodel=", nullptr);
    benchmark::DoNotOptimize(found);
    U_SERVICE_DIRECTORY_vFree(found);
  }
  U_SERVICE_DIRECTORY_vFree(d);
}
BENCHMARK(BM_DirectoryTwoTextFilter1000);

// The same two conditions without a result list: each match adds 1 to a count. The second find
// runs only for the 334 entries that pass the first.
void BM_StringFindLoop1000(benchmark::State& state) {
  std::vector<std::string> texts = Texts();
  size_t matched = 0;
  for (const std::string& t : texts) matched += t.find("(service=gpsStream)") != std::string::npos && t.find("(unitmodel=") != std::string::npos;
  BENCH_vRequire(matched > 0, "the filter matched no entry");
  for (auto _ : state) {

    size_t n = 0;
    for (const std::string& t : texts) n += t.find("(service=gpsStream)") != std::string::npos && t.find("(unitmodel=") != std::string::npos;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_StringFindLoop1000);

}  // namespace
