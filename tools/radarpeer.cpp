// radarpeer pulse [--bind ADDR] [--model 6|10|14] [--scene FILE] [--rpm N] [--transmitting]
//                 [--warmup S] [SCRIPT]
// A pulse radar scanner on UDP port 10001: it answers the head unit's requests, reports its
// warm-up, its transmission and its auto tuning, and while transmitting sends spoke frames of
// 4 spokes x 512 samples of its scene, 1,024 spokes a turn. Every datagram it receives is
// printed decoded ("<ms> rx & 0x47 G 128"), and what it sends ("<ms> tx # 0x9A ..."; spoke
// frames once a turn). Its answers go to the sender's address, port 10001.
//
// Script lines: wait MS | transmit on|off | sector START END | silent | error LETTER | quit
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "radar_scene.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point kStart = Clock::now();
long Ms(void) { return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - kStart).count(); }

struct Peer {
  int fd = -1;
  sockaddr_in unit{};  // where answers and spokes go (the last sender, port 10001)
  bool haveUnit = false;
  unsigned model = 6;
  bool transmitting = false;
  bool silent = false;
  double warmupS = 0;
  bool warmReported = false;
  long autoTuneDoneAt = -1;
  unsigned rpm = 24;
  U32 nextSpoke = 0;
  long nextFrameAt = 0;
  U32 ip = 0xC0A8010A;  // 192.168.1.10 unless bound to an address
  radar_scene::Scene scene;
};

void Print(const char* dir, const U8* p, size_t n) {
  printf("%ld %s", Ms(), dir);
  if (n == 0) {
    printf(" (empty)\n");
    return;
  }
  printf(" %c", p[0] >= 0x20 && p[0] < 0x7F ? p[0] : '?');
  if (n >= 2) printf(" 0x%02X %c", p[1], p[1] >= 0x20 && p[1] < 0x7F ? p[1] : '.');
  // The value bytes: before the CR of a command, all of a report.
  size_t end = n;
  if (p[0] != '#' && n >= 3 && p[n - 1] == 0x0D) end = n - 1;
  if (end - (n >= 2 ? 2 : n) == 2 && p[0] != '#') {
    printf(" %u", static_cast<unsigned>(p[2]) << 8 | p[3]);
  } else {
    for (size_t i = 2; i < end; ++i) printf(" %u", p[i]);
  }
  printf("\n");
  fflush(stdout);
}

void Send(Peer& peer, const std::vector<U8>& bytes, bool quiet = false) {
  if (!peer.haveUnit || peer.silent) return;
  sendto(peer.fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&peer.unit), sizeof peer.unit);
  if (!quiet) Print("tx", bytes.data(), bytes.size());
}

void Receive(Peer& peer, const U8* p, size_t n, const sockaddr_in& from) {
  Print("rx", p, n);
  peer.unit = from;
  peer.unit.sin_port = htons(10001);
  peer.haveUnit = true;
  if (n < 3 || p[n - 1] != 0x0D) return;
  const U8 kind = p[0], code = p[1], v = p[2];
  if (kind == '&' && code == 0x9A) Send(peer, {'#', 0x9A, 0x01, 0x00, 0x00});
  if (kind == '&' && code == 0xA9)
    Send(peer, {'#', 0xA9, static_cast<U8>(peer.ip >> 24), static_cast<U8>(peer.ip >> 16), static_cast<U8>(peer.ip >> 8),
                static_cast<U8>(peer.ip)});
  if (kind == '&' && code == 0xFD) Send(peer, {'#', 0xFD, 255, 255, 255, 0});
  if (kind == '&' && code == 0xA7) Send(peer, {'#', 0xA7, 0x00, 0x1A, 0xBC, 0x0D, 0xEF, 0x99});
  if (kind == '&' && code == 'r') Send(peer, {'#', 'r', static_cast<U8>(peer.model)});
  // The heartbeat answer tells the unit that the scanner stands by: a transmitting scanner sends
  // its spokes instead (the unit takes an answer while it believes it transmits as a stop).
  if (kind == '&' && code == 0xAB && !peer.transmitting) Send(peer, {'#', 0xAB});
  if (kind == '&' && code == 't') {
    peer.transmitting = v == 0x11;
    Send(peer, {'#', 't', static_cast<U8>(peer.transmitting ? 0x11 : 0x00)});
  }
  if (kind == '&' && code == 'M') peer.autoTuneDoneAt = Ms() + 3000;
}

void SendSpokes(Peer& peer) {
  if (!peer.transmitting || !peer.haveUnit || peer.silent) return;
  // 256 frames a turn at the scanner's speed.
  const long framePeriodUs = 60L * 1000000L / (static_cast<long>(peer.rpm) * 256L);
  const long now = Ms();
  if (now < peer.nextFrameAt) return;
  std::vector<U8> f(1068, 0);
  f[0] = '{';
  f[37] = 4;
  f[38] = 0x00;
  f[39] = 0x02;
  f[40] = 0x00;
  f[41] = 0x04;
  f[42] = static_cast<U8>(peer.nextSpoke);
  f[43] = static_cast<U8>(peer.nextSpoke >> 8);
  for (U32 j = 0; j < 4; ++j) radar_scene::PulseSpoke(peer.scene, peer.nextSpoke + j, f.data() + 44 + j * 256);
  Send(peer, f, true);
  if (peer.nextSpoke == 0) printf("%ld tx { turn of 1024 spokes, 4 a frame\n", now);
  peer.nextSpoke = (peer.nextSpoke + 4) % 1024;
  peer.nextFrameAt = now + framePeriodUs / 1000;
}

int Usage(void) {
  fprintf(stderr,
          "usage: radarpeer pulse [--bind ADDR] [--model 6|10|14] [--scene FILE] [--rpm N] [--transmitting] "
          "[--warmup S] [SCRIPT]\n"
          "       radarpeer chirp [--bind ADDR] [--group A.B.C.D:PORT] [--serial TEXT] [--scene FILE] [--rpm N] "
          "[SCRIPT]\n");
  return 2;
}

}  // namespace

int RADARPEER_nChirp(int argc, char* argv[]);

int main(int argc, char* argv[]) {
  if (argc >= 2 && std::string(argv[1]) == "chirp") return RADARPEER_nChirp(argc, argv);
  if (argc < 2 || std::string(argv[1]) != "pulse") return Usage();
  Peer peer;
  std::string bind = "0.0.0.0", scenePath, scriptPath;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--bind" && i + 1 < argc) bind = argv[++i];
    else if (a == "--model" && i + 1 < argc) peer.model = static_cast<unsigned>(atoi(argv[++i]));
    else if (a == "--scene" && i + 1 < argc) scenePath = argv[++i];
    else if (a == "--rpm" && i + 1 < argc) peer.rpm = static_cast<unsigned>(atoi(argv[++i]));
    else if (a == "--warmup" && i + 1 < argc) peer.warmupS = atof(argv[++i]);
    else if (a == "--transmitting") peer.transmitting = true;
    else if (a.rfind("--", 0) == 0) return Usage();
    else scriptPath = a;
  }
  if (peer.model != 6 && peer.model != 10 && peer.model != 14) return Usage();
  if (peer.rpm == 0 || peer.rpm > 120) return Usage();
  if (!scenePath.empty() && !radar_scene::ReadScene(scenePath.c_str(), &peer.scene)) return 1;
  if (scenePath.empty()) peer.scene.targets.push_back({7, 0.1, 0.3});
  peer.fd = socket(AF_INET, SOCK_DGRAM, 0);
  int on = 1;
  setsockopt(peer.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(peer.fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(10001);
  if (inet_pton(AF_INET, bind.c_str(), &local.sin_addr) != 1) return Usage();
  if (::bind(peer.fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    perror("radarpeer: bind port 10001");
    return 1;
  }
  if (local.sin_addr.s_addr != 0) peer.ip = ntohl(local.sin_addr.s_addr);
  printf("%ld radarpeer pulse model %u on %s:10001, %u rpm%s\n", Ms(), peer.model, bind.c_str(), peer.rpm,
         peer.transmitting ? ", transmitting" : "");
  fflush(stdout);

  std::vector<std::string> script;
  if (!scriptPath.empty()) {
    std::ifstream in(scriptPath);
    if (!in) {
      fprintf(stderr, "radarpeer: cannot read %s\n", scriptPath.c_str());
      return 1;
    }
    for (std::string line; std::getline(in, line);) script.push_back(line);
  }
  size_t next = 0;
  long resumeAt = 0;
  for (;;) {
    const long now = Ms();
    while (next < script.size() && now >= resumeAt) {
      std::istringstream words(script[next++]);
      std::string verb;
      if (!(words >> verb) || verb[0] == '#') continue;
      if (verb == "wait") {
        long ms = 0;
        words >> ms;
        resumeAt = now + ms;
      } else if (verb == "transmit") {
        std::string v;
        words >> v;
        peer.transmitting = v == "on";
        Send(peer, {'#', 't', static_cast<U8>(peer.transmitting ? 0x11 : 0x00)});
      } else if (verb == "sector") {
        unsigned s = 0, e = 0;
        words >> s >> e;
        Send(peer, {'#', 0x9C, static_cast<U8>(s >> 8), static_cast<U8>(s), static_cast<U8>(e >> 8), static_cast<U8>(e)});
      } else if (verb == "silent") {
        peer.silent = true;
        printf("%ld silent\n", now);
      } else if (verb == "error") {
        std::string letter;
        words >> letter;
        Send(peer, {'$', 'e', static_cast<U8>(letter.empty() ? 'A' : letter[0])});
      } else if (verb == "quit") {
        printf("%ld quit\n", now);
        return 0;
      } else {
        fprintf(stderr, "radarpeer: unknown script line \"%s\"\n", script[next - 1].c_str());
      }
    }
    if (!peer.warmReported && peer.haveUnit && now >= static_cast<long>(peer.warmupS * 1000)) {
      Send(peer, {'$', 'a', 0x11});
      peer.warmReported = true;
    }
    if (peer.autoTuneDoneAt >= 0 && now >= peer.autoTuneDoneAt) {
      Send(peer, {'$', 'A', '3'});
      peer.autoTuneDoneAt = -1;
    }
    SendSpokes(peer);
    pollfd p = {peer.fd, POLLIN, 0};
    if (poll(&p, 1, 2) > 0) {
      U8 buffer[4096];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = recvfrom(peer.fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
      // A datagram the peer itself broadcast comes back: only the unit's are taken.
      if (n >= 0 && !(from.sin_addr.s_addr == local.sin_addr.s_addr && local.sin_addr.s_addr != 0 && n > 0 &&
                      (buffer[0] == '#' || buffer[0] == '{')))
        Receive(peer, buffer, static_cast<size_t>(n), from);
    }
  }
}
