// Segmented UDP streams on their hot paths, each beside its reference:
//   - cutting 2,324, 20,276 and 71,276-byte messages into 1040-byte packets beside a memcpy
//     of the same bytes;
//   - putting a 70-packet series together in order, reordered and with a repeated part
//     (messages per second);
//   - one 70-packet series through a loopback socket and the receive loop beside a plain
//     recv loop of the same datagrams;
//   - the server of a source id over a 200-entry directory (the connection manager's look-up,
//     nine a tick) beside a plain substring scan of the same entries.
// Benchmarks report; they never fail.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/net/u_gmsg.h"
#include "net/sudp_packet.h"
#include "net/net_seams.h"
#include "net/t_sudp_in.h"
#include "net/t_sudp_out.h"
#include "net/t_slp_client_connect.h"
#include "core/net/u_service_directory.h"
#include <string>

#include "bench_check.h"

namespace {

// Drives the sender, the receiver and the directory look-up in one thread, with test doubles in
// place of the interface queries, the sleep and the mailbox. A completed message ends in
// s_deliver, which counts and frees it; the receive benchmarks watch that count to know that a
// series is complete. Those benchmarks need s_vInit first, then s_openSlot, and only then packets.
// The reference benchmarks use plain sockets, memcpy or string searches and need no such set-up.
// Each benchmark checks one untimed pass before its loop.
int s_delivered = 0;
unsigned s_u32LastLength = 0;  // the length of the last message delivered
// Stands in for the mailbox send and takes over the message. The length is read and the body freed
// before the message itself, since both are reached through it; without the two frees every
// delivered series would leave its 71,276 bytes allocated.
ERC s_deliver(MBOX, void* pMessage, PRIORITY, SEMA) {
  auto* p = static_cast<MSG_SUDP_IN_RECEIVE*>(pMessage);
  s_u32LastLength = p->u32MessageLength;
  H_MEMORY_vFree(p->cpMessageBody);
  H_MEMORY_vFree(pMessage);
  s_delivered++;
  return 0;
}
// "eth0" up and running with an address: the receiver's address check passes.
BOOLEAN s_running(int, const char*, U32* pu32Flags) {
  *pu32Flags = static_cast<U32>(IFF_UP) | static_cast<U32>(IFF_RUNNING);
  return TRUE;
}
// Reports the loopback address in network byte order, the same value that s_vInit sets as the
// receiver's local address.
BOOLEAN s_address(int, const char*, U32* pu32Address) {
  *pu32Address = htonl(INADDR_LOOPBACK);
  return TRUE;
}
// Returns at once, so a pause requested through this seam adds nothing to the measured time.
void s_sleep(U32) {}
NET_SEAMS s_doubles(void) {
  NET_SEAMS seams{};
  seams.HOST_NETIF_bGetFlags = s_running;
  seams.HOST_NETIF_bGetAddress = s_address;
  seams.L_CLOCK_Sleep = s_sleep;
  seams.L_MBOX_Send = s_deliver;
  return seams;
}
// Lives at namespace scope because NET_vSetSeams is given its address, which thus stays valid for
// the whole run.
const NET_SEAMS s_seams = s_doubles();

void s_vInit(void) {
  static bool done = false;
  if (done) return;
  done = true;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  NET_vSetSeams(&s_seams);
  T_SUDP_IN_vSetLocalAddress(htonl(INADDR_LOOPBACK));
  T_SUDP_IN_vResetSlots();
}

// Opens slot 0 on a free loopback port; the port.
U16 s_openSlot(void) {
  T_SUDP_IN_vResetSlots();
  // Binding to port 0 lets the kernel choose a free port, and getsockname reads it back. The probe
  // is closed before the registration so that the receiver can bind the same port.
  int probe = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(probe, reinterpret_cast<sockaddr*>(&a), &n);
  close(probe);
  auto* p = static_cast<MSG_SUDP_IN_REGISTER*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SUDP_IN_REGISTER)));
  p->header.Cmd = CMD_ID_SUDP_IN_REGISTER;
  p->doRegister = 1;
  p->port = ntohs(a.sin_port);
  p->mailBox = 54;
  p->isRaw = 1;
  p->isMultiPacket = 1;
  p->uiSourceType = 1;
  std::strcpy(p->mcastAddress, "0");
  T_SUDP_IN_vHandleRequest(&p->header);
  // Host byte order, so a caller that fills a sockaddr_in has to convert it again with htons.
  return ntohs(a.sin_port);
}

// Every part gets a buffer of the full SUDP_PACKET_SIZE, the last one too, so all datagrams of a
// series have the same length; the check in BM_SeriesReferenceRecv relies on that.
std::vector<std::vector<U8>> s_packets(U32 length) {
  std::vector<U8> message(length, 0x5A);
  std::vector<std::vector<U8>> out;
  for (U32 part = 0; part < SUDP_PACKET_u32Parts(length); part++) {
    out.emplace_back(SUDP_PACKET_SIZE);
    SUDP_PACKET_vBuild(message.data(), length, 3, part, out.back().data());
  }
  return out;
}

void BM_Cut(benchmark::State& state) {
  const U32 length = static_cast<U32>(state.range(0));
  std::vector<U8> message(length, 0x11);
  U8 packet[SUDP_PACKET_SIZE] = {};
  SUDP_PACKET_vBuild(message.data(), length, 1, 0, packet);
  // The packet starts as zeros and the message is filled with 0x11, so a nonzero byte shows that
  // the build wrote something.
  BENCH_vRequire(SUDP_PACKET_u32Parts(length) > 0 && BENCH_nNonZero(packet, sizeof packet) > 0, "no packet was built");
  for (auto _ : state) {
    for (U32 part = 0; part < SUDP_PACKET_u32Parts(length); part++) {
      SUDP_PACKET_vBuild(message.data(), length, 1, part, packet);
      benchmark::DoNotOptimize(packet);
    }
  }
  // Counts message bytes, not the larger packet bytes, so the rate compares directly with the
  // memcpy reference.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}
BENCHMARK(BM_Cut)->Arg(2324)->Arg(20276)->Arg(71276);

void BM_CutReferenceMemcpy(benchmark::State& state) {
  const size_t length = static_cast<size_t>(state.range(0));
  std::vector<U8> message(length, 0x11), copy(length);
  std::memcpy(copy.data(), message.data(), length);
  BENCH_vRequire(BENCH_nBytesDiffer(copy.data(), message.data(), length) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    std::memcpy(copy.data(), message.data(), length);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();

  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(length));
}
BENCHMARK(BM_CutReferenceMemcpy)->Arg(2324)->Arg(20276)->Arg(71276);

// 0 in order, 1 reordered (parts from the back, part 0 first), 2 with part 1 repeated.
void BM_Reassemble(benchmark::State& state) {
  s_vInit();
  s_openSlot();
  auto packets = s_packets(71276);
  std::vector<size_t> order;
  order.push_back(0);
  // For the 70 parts, case 1 yields 0, 69, 68 and so on down to 1; the other cases yield 0, 1, 2
  // up to 69.
  for (size_t i = 1; i < packets.size(); i++) order.push_back(state.range(0) == 1 ? packets.size() - i : i);
  // Position 2 receives a second part 1, giving 0, 1, 1, 2 and so on: 71 datagrams for one
  // message.
  if (state.range(0) == 2) order.insert(order.begin() + 2, 1);
  {
    const int before = s_delivered;
    for (size_t i : order) T_SUDP_IN_vHandleDatagram(0, packets[i].data(), SUDP_PACKET_SIZE);
    BENCH_vRequire(s_delivered > before, "the packets were not reassembled into a message");
  }
  for (auto _ : state) {

    for (size_t i : order) T_SUDP_IN_vHandleDatagram(0, packets[i].data(), SUDP_PACKET_SIZE);
  }
  // One iteration is one whole message, so the item rate reads as messages per second.
  state.SetItemsProcessed(state.iterations());
  T_SUDP_IN_vResetSlots();
}
BENCHMARK(BM_Reassemble)->Arg(0)->Arg(1)->Arg(2);

void BM_SeriesThroughLoop(benchmark::State& state) {
  s_vInit();
  U16 port = s_openSlot();
  sudpReceiverContextType slots[SUDP_SLOT_COUNT];
  T_SUDP_IN_vSnapshot(slots);
  // The whole series is sent before the first receive, so the socket must hold 70 packets of 1040
  // bytes, 72,800 bytes in all. The request is for 4 MiB; the kernel may grant less.
  int size = 4 << 20;
  setsockopt(slots[0].readSocket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  int out = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  std::vector<U8> message(71276, 0x33);
  U32 sequence = 0;
  {
    // Once before timing: the series comes through the receive loop as one message.
    const int before = s_delivered;
    // Cleared because BM_Reassemble delivers messages of the same 71,276 bytes, and an old length
    // would satisfy the check below.
    s_u32LastLength = 0;
    T_SUDP_OUT_s32SudpSend(message.data(), 71276, sequence++, out, &to);
    // The deadline turns a series that never arrives into a failed check instead of an endless
    // wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (s_delivered == before && std::chrono::steady_clock::now() < end) T_SUDP_IN_vLoopOnce();
    BENCH_vRequire(s_delivered == before + 1 && s_u32LastLength == 71276, "the series did not come through as one message");
  }
  for (auto _ : state) {
    // Taken before the send, so the loop below ends on the delivery of this iteration's series.
    const int before = s_delivered;
    T_SUDP_OUT_s32SudpSend(message.data(), 71276, sequence++, out, &to);
    while (s_delivered == before) T_SUDP_IN_vLoopOnce();
  }
  close(out);
  T_SUDP_IN_vResetSlots();
}
BENCHMARK(BM_SeriesThroughLoop);

void BM_SeriesReferenceRecv(benchmark::State& state) {
  int in = socket(AF_INET, SOCK_DGRAM, 0);
  int size = 4 << 20;
  setsockopt(in, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(in, reinterpret_cast<sockaddr*>(&to), sizeof to);
  socklen_t n = sizeof to;
  // Replaces the zero port in the address with the one the kernel chose, so the same structure
  // then serves as the destination for sendto.
  getsockname(in, reinterpret_cast<sockaddr*>(&to), &n);
  int out = socket(AF_INET, SOCK_DGRAM, 0);
  auto packets = s_packets(71276);
  U8 buffer[SUDP_PACKET_SIZE];
  {
    // A missing datagram makes recv return -1 after ten seconds, which ends the counting loop
    // early and leaves the total short for the check.
    timeval tv{10, 0};
    setsockopt(in, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    size_t got = 0;
    for (const auto& p : packets) sendto(out, p.data(), p.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    while (got < packets.size() && recv(in, buffer, sizeof buffer, 0) == static_cast<ssize_t>(SUDP_PACKET_SIZE)) got++;
    BENCH_vRequire(got == packets.size(), "the plain receive got " + std::to_string(got) + " of the series' datagrams");
  }
  for (auto _ : state) {
    for (const auto& p : packets) sendto(out, p.data(), p.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    for (size_t got = 0; got < packets.size();) {
      if (recv(in, buffer, sizeof buffer, 0) > 0) got++;
    }
  }
  close(in);
  close(out);
}
BENCHMARK(BM_SeriesReferenceRecv);

// A directory of 200 entries: 40 units, five services each.
std::vector<std::string> s_entries(void) {
  static const char* const services[5] = {"sonarChirpStream", "gpsStream", "temperatureStream", "navigation", "client"};
  std::vector<std::string> out;
  for (int unit = 0; unit < 40; unit++) {
    for (const char* service : services) {
      // The longest entry, a temperatureStream of a two-digit unit, has 150 characters, so
      // snprintf cuts none of them off. The address ends in the unit number plus one in decimal,
      // the MAC in the same number in hex: unit 39 has 40 and 28.
      char entry[256];
      std::snprintf(entry, sizeof entry,
                    "(service=%s),(instance=base),(address=10.231.2.%d),(port=50560),(unitname=UNIT%d),"
                    "(unitmodel=70),(m2=94),(macaddress=02:54:4c:00:00:%02x)",
                    service, unit + 1, unit, unit + 1);
      out.push_back(entry);
    }
  }
  return out;
}

void BM_ServerFromMac200(benchmark::State& state) {
  s_vInit();
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  for (const std::string& e : s_entries()) U_SERVICE_DIRECTORY_bAddElement(d, e.c_str());
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(d);
  U32 address = 0, port = 0;
  // 0x28 is 40, the last of the 40 units, so its gpsStream is the 197th of the 200 entries. The
  // address is expected in network byte order, the port in host order.
  BENCH_vRequire(T_SLP_CLIENT_bGetServerFromMAC("(service=gpsStream)", 0x28, &address, &port) && address == htonl(0x0AE70228) &&
                     port == 50560,
                 "the source's server was not found in the directory");
  for (auto _ : state) {
    benchmark::DoNotOptimize(T_SLP_CLIENT_bGetServerFromMAC("(service=gpsStream)", 0x28, &address, &port));
  }
  // Takes the directory out of global use, so that a benchmark run later does not search these
  // entries.
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
}
BENCHMARK(BM_ServerFromMac200);

void BM_ServerFromMacReferenceScan(benchmark::State& state) {
  const std::vector<std::string> entries = s_entries();
  {
    int found = 0;
    for (const std::string& e : entries)
      found += e.find("(service=gpsStream)") != std::string::npos && e.find("(macaddress=02:54:4c:00:00:28)") != std::string::npos;
    BENCH_vRequire(found == 1, "the scan found " + std::to_string(found) + " entries of the source");
  }
  for (auto _ : state) {
    int found = 0;
    for (const std::string& e : entries) {
      // The second search runs only for the 40 entries whose service matches. The scan does not
      // stop at the hit, so each iteration visits all 200 entries.
      found += e.find("(service=gpsStream)") != std::string::npos && e.find("(macaddress=02:54:4c:00:00:28)") != std::string::npos;
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_ServerFromMacReferenceScan);

}  // namespace
