// radarpeer chirp [--bind ADDR] [--group A.B.C.D:PORT] [--serial TEXT] [--scene FILE] [--rpm N] [SCRIPT]
// A CHIRP radar scanner with its wired adaptor. Every second it sends on 224.0.0.1:5800 the
// scanner's service information (42: its control endpoint ADDR:50100 and the data group), the
// adaptor's (41: ADDR:50101), the unit information (83), the attributes (serial number, MAC) and
// a status. It follows the control messages the unit sends to its control port (mode, range,
// gain, sea, rain, colour gain, preset, interference rejection, bearing alignment, timed
// transmission) and, while transmitting, streams 250 run-length coded spokes a turn of up to 256
// samples of its scene to the data group. Every datagram received is printed decoded
// ("<ms> rx 0x00280101 range channel=0 index=4"), the adaptor's too, and what it sends.
//
// Script lines: wait MS | mode N | silent | resume | nvm TEXT | quit
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "radar/u_radar.h"
#include "radar_scene.h"

namespace {

using Clock = std::chrono::steady_clock;
// A steady clock never steps back, so the printed times and the due times kept in Chirp, all
// milliseconds since program start, survive a change of the system time.
const Clock::time_point kStart = Clock::now();
long Ms(void) { return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - kStart).count(); }

constexpr U16 kControlPort = 50100, kAdaptorPort = 50101;

// The whole state of the scanner. The script, the received messages, the announcements and the
// spokes all work on this one object from a single loop, so nothing is locked.
struct Chirp {
  int control = -1, adaptor = -1;
  U32 ip = 0;  // host order
  // Host order, like ip: SendTo swaps it for the socket, while Service writes it low byte first.
  U32 group = 0xE801F301;
  U16 groupPort = 2574;
  std::string serial = "RIROVED-0001";
  std::string nvm = "E70210 ";
  unsigned rpm = 24;
  U8 mode = 0;  // standby
  U8 rangeIndex = 1, preset = 0, ir = 0, standbyMins = 3, scans = 30;
  S16 bearing = 0;
  // One row per preset, with the columns gain mode, gain, colour gain mode, colour gain, sea mode,
  // sea, rain mode, rain. Receive writes them by number and Status copies whole rows, so the order
  // is part of the message.
  U8 presets[4][8] = {};
  bool silent = false;
  U32 nextSpoke = 0;
  U16 sequence = 0;
  long nextSpokeAt = 0, nextAnnounceAt = 0;
  radar_scene::Scene scene;
};

// Only the low 16 bits of v are kept; Le32 relies on that order, low half first.
void Le16(std::vector<U8>* b, U32 v) {
  b->push_back(static_cast<U8>(v));
  b->push_back(static_cast<U8>(v >> 8));
}
void Le32(std::vector<U8>* b, U32 v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}
// Needs four readable bytes. The top byte is cast to U32 first, because shifting a promoted int by
// 24 could reach its sign bit.
U32 Get32(const U8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<U32>(p[3]) << 24; }

// The one place that honours silent for every kind of message. Address and port come in host
// order, and unless quiet is set b must hold at least four bytes, since its code is printed.
void SendTo(Chirp& c, int fd, const std::vector<U8>& b, U32 address, U16 port, const char* what, bool quiet = false) {
  if (c.silent) return;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(address);
  sendto(fd, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  if (!quiet) printf("%ld tx 0x%08x %s\n", Ms(), Get32(b.data()), what);
}

// Builds 34 bytes: the id at offset 8, the data group at 20 and its port at 24, the scanner's
// address at 28, the control port at 32. Group and port are zero for any id but 42.
std::vector<U8> Service(const Chirp& c, U32 id, U16 controlPort) {
  std::vector<U8> b;
  Le32(&b, 0x00000000);
  Le32(&b, 1);
  Le32(&b, id);
  for (int i = 0; i < 4; ++i) Le16(&b, 0);
  Le32(&b, id == 42 ? c.group : 0);
  Le16(&b, id == 42 ? c.groupPort : 0);
  Le16(&b, 0);
  Le32(&b, c.ip);
  Le16(&b, controlPort);
  return b;
}

// Builds 224 bytes: the code and a 220-byte body. The offsets on s count from after the code, and
// bytes not set here stay zero.
std::vector<U8> Status(const Chirp& c) {
  std::vector<U8> b;
  Le32(&b, 0x00280002);
  b.resize(4 + 220, 0);
  U8* s = b.data() + 4;
  s[0] = c.mode;
  s[4] = c.standbyMins;
  s[5] = c.scans;
  // Two's complement, low byte first: a bearing of -2 goes out as FE FF, which Receive would read
  // back as -2.
  s[10] = static_cast<U8>(c.bearing);
  s[11] = static_cast<U8>(static_cast<U16>(c.bearing) >> 8);
  s[13] = c.ir;
  s[16] = c.rangeIndex;
  s[17] = c.preset;
  // The four rows lie back to back: row 0 at 18 to 25, row 3 at 42 to 49.
  for (int k = 0; k < 4; ++k) std::memcpy(s + 18 + 8 * k, c.presets[k], 8);
  return b;
}

void Announce(Chirp& c) {
  const U32 all = 0xE0000001;
  SendTo(c, c.control, Service(c, 42, kControlPort), all, 5800, "service 42");
  SendTo(c, c.adaptor, Service(c, 41, kAdaptorPort), all, 5800, "service 41");
  std::vector<U8> unit;
  Le32(&unit, 0x00000001);
  Le32(&unit, 83);
  Le32(&unit, 1);
  Le32(&unit, 0x0102);
  Le32(&unit, c.ip);
  // The 20 bytes so far are padded to 52, which leaves a zero-filled field of 32 bytes at offset
  // 20 for the name; the two zero words after it make 56.
  unit.resize(52, 0);
  std::memcpy(unit.data() + 20, "Riroved", 7);
  Le16(&unit, 0);
  Le16(&unit, 0);
  SendTo(c, c.control, unit, all, 5800, "unit 83");
  std::vector<U8> attr;
  Le32(&attr, 0x00280001);
  attr.resize(4 + 64, 0);
  // The field is 16 bytes at offset 4. A longer serial is cut, and one of 16 or more fills it with
  // no closing zero.
  std::memcpy(attr.data() + 4, c.serial.data(), c.serial.size() < 16 ? c.serial.size() : 16);
  // Here the address goes high byte first, unlike in the service and unit messages, which use
  // Le32.
  const U32 nip = c.ip;
  attr[20] = static_cast<U8>(nip >> 24);
  attr[21] = static_cast<U8>(nip >> 16);
  attr[22] = static_cast<U8>(nip >> 8);
  attr[23] = static_cast<U8>(nip);
  const U8 mac[6] = {0x00, 0x1A, 0xBC, 0x11, 0x22, 0x33};
  std::memcpy(attr.data() + 24, mac, 6);
  SendTo(c, c.control, attr, all, 5800, ("attributes serial=" + c.serial).c_str());
  char what[64];
  snprintf(what, sizeof what, "status mode=%u range=%u preset=%u", c.mode, c.rangeIndex, c.preset);
  SendTo(c, c.control, Status(c), all, 5800, what);
  fflush(stdout);
}

// One spoke: bearing k of 250, 256 samples of the scene at the present range, run-length coded.
void SendSpoke(Chirp& c) {
  // Only modes 1 and 4 stream. The early return leaves nextSpoke and sequence alone, so after a
  // pause the turn goes on at the bearing where it stopped.
  const bool on = c.mode == 1 || c.mode == 4;
  const long now = Ms();
  if (!on || c.silent || now < c.nextSpokeAt) return;
  // The index on the wire counts from 1 and the table from 0. Receive stores any byte as the range
  // index, so a value outside the table falls back to its first entry here.
  const U32 idx = c.rangeIndex >= 1 && c.rangeIndex <= RADAR_CHIRP_RANGE_COUNT ? c.rangeIndex - 1u : 0u;
  U8 samples[256];
  // The step is a 200th of the range, and the header below carries the same 200, so change both
  // together. At that step 256 samples go to 1.28 times the range.
  radar_scene::ChirpSpoke(c.scene, c.nextSpoke, s_RadarRangeInNMTable_Chirp[idx] / 200.0, samples);
  const std::vector<U8> code = radar_scene::ChirpRunLength(samples, 256);
  std::vector<U8> b;
  Le32(&b, 0x00280003);
  Le16(&b, c.sequence++);
  b.push_back(1);  // run-length coded
  b.push_back(1);
  Le16(&b, 256);
  Le16(&b, 250);
  b.push_back(8);
  b.push_back(0);
  Le16(&b, 200);
  Le16(&b, static_cast<U16>(c.nextSpoke));
  // The coded length varies from spoke to spoke, so it closes the 20-byte header, straight before
  // the data.
  Le16(&b, static_cast<U32>(code.size()));
  b.insert(b.end(), code.begin(), code.end());
  SendTo(c, c.control, b, c.group, c.groupPort, "", true);
  if (c.nextSpoke == 0) printf("%ld tx 0x00280003 turn of 250 spokes\n", now);
  c.nextSpoke = (c.nextSpoke + 1) % 250;
  // At 24 rpm this is 60000 / (24 * 250) = 10 ms; fractions are dropped, so 25 rpm gives 9 ms, not
  // 9.6. Counting from now means a late spoke shifts the later ones instead of causing a burst.
  c.nextSpokeAt = now + 60000L / (static_cast<long>(c.rpm) * 250L);
}

// Handles one datagram from either port in the same way; adaptor only adds a tag to the printed
// line. A setting changed here shows in the next status.
void Receive(Chirp& c, bool adaptor, const U8* p, size_t n, const sockaddr_in& from) {
  if (n < 4) {
    printf("%ld rx short datagram of %zu bytes\n", Ms(), n);
    return;
  }
  const U32 code = Get32(p);
  // A byte the datagram lacks reads as 0, so a message of just the code acts as if its values were
  // zero.
  const U8 b4 = n > 4 ? p[4] : 0, b5 = n > 5 ? p[5] : 0;
  printf("%ld rx 0x%08x", Ms(), code);
  switch (code) {
    // The text need not end in a zero byte, so its length is bounded by the datagram.
    case 0x00280000: printf(" heartbeat %.*s", static_cast<int>(n > 4 ? strnlen(reinterpret_cast<const char*>(p + 4), n - 4) : 0), p + 4); break;
    case 0x00280010:
      printf(" mode %u", b4);
      // Other modes are printed but leave the present one as it is.
      if (b4 == 0 || b4 == 1 || b4 == 3 || b4 == 4) c.mode = b4;
      break;
    case 0x00280011: printf(" timed standby=%u scans=%u", b4, b5); c.standbyMins = b4; c.scans = b5; break;
    case 0x00280101: printf(" range channel=%u index=%u", b4, b5); c.rangeIndex = b5; break;
    // This and the cases below write to the row of the preset in use; the mask keeps the row
    // within 0 to 3. The channel is only printed.
    case 0x00280301: printf(" gain mode channel=%u mode=%u", b4, b5); c.presets[c.preset & 3][0] = b5; break;
    case 0x00280302: printf(" gain channel=%u value=%u", b4, b5); c.presets[c.preset & 3][1] = b5; break;
    case 0x00280303: printf(" colour gain mode channel=%u mode=%u", b4, b5); c.presets[c.preset & 3][2] = b5; break;
    case 0x00280304: printf(" colour gain channel=%u value=%u", b4, b5); c.presets[c.preset & 3][3] = b5; break;
    case 0x00280305: printf(" sea mode channel=%u mode=%u", b4, b5); c.presets[c.preset & 3][4] = b5; break;
    case 0x00280306: printf(" sea channel=%u value=%u", b4, b5); c.presets[c.preset & 3][5] = b5; break;
    case 0x0028030B: printf(" rain mode channel=%u mode=%u", b4, b5); c.presets[c.preset & 3][6] = b5; break;
    case 0x0028030C: printf(" rain channel=%u value=%u", b4, b5); c.presets[c.preset & 3][7] = b5; break;
    case 0x00280314: printf(" preset channel=%u mode=%u", b4, b5); if (b5 < 4) c.preset = b5; break;
    case 0x00280311: printf(" interference rejection %u", b4); c.ir = b4; break;
    case 0x00280401:
      c.bearing = static_cast<S16>(b4 | b5 << 8);
      printf(" bearing alignment %d", c.bearing);
      break;
    case 0x00280404: printf(" scanner command %u", b4); break;
    case 0x00280705:
      // The text takes bytes 14 to 21, hence 22. It ends at the first zero byte, so fewer than
      // eight characters may be kept.
      if (n >= 22) {
        printf(" nvm write device=%u id=0x%08x text=%.8s", Get32(p + 4), Get32(p + 8), p + 14);
        c.nvm.assign(reinterpret_cast<const char*>(p + 14), strnlen(reinterpret_cast<const char*>(p + 14), 8));
      }
      break;
    case 0x00280706:
      if (n >= 13) {
        printf(" nvm read device=%u id=0x%08x", Get32(p + 4), Get32(p + 8));
        // The answer repeats the first 13 bytes of the request, device and id included, with the
        // code's low byte changed from 06 to 07. The text's length follows at offset 13 and the
        // text at 14.
        std::vector<U8> r(p, p + 13);
        r[0] = 0x07;  // 0x00280707
        r.push_back(static_cast<U8>(c.nvm.size()));
        r.insert(r.end(), c.nvm.begin(), c.nvm.end());
        // The rx line is ended here because SendTo prints a line of its own, and the return skips
        // the common line end below.
        printf("\n");
        SendTo(c, c.control, r, ntohl(from.sin_addr.s_addr), ntohs(from.sin_port), ("nvm response " + c.nvm).c_str());
        return;
      }
      break;
    case 0x00291009:
      // Printed only: the scanner keeps the address it was bound to.
      if (n >= 24) printf(" set ip %u.%u.%u.%u mask %u.%u.%u.%u", p[16], p[17], p[18], p[19], p[20], p[21], p[22], p[23]);
      break;
    case 0x0029100A: printf(" telnet allowed"); break;
    case 0x0029100B: printf(" telnet forbidden"); break;
    default: printf(" (%zu bytes)", n); break;
  }
  printf("%s\n", adaptor ? " [adaptor]" : "");
  fflush(stdout);
}

int Usage(void) {
  fprintf(stderr, "usage: radarpeer chirp [--bind ADDR] [--group A.B.C.D:PORT] [--serial TEXT] [--scene FILE] [--rpm N] [SCRIPT]\n");
  return 2;
}

// Returns -1 if the port cannot be bound. The address also selects the interface that multicast
// leaves by, so the announcements go out on the bound network and not where the default route
// points.
int Socket(U32 ip, U16 port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = htonl(ip);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    perror("radarpeer chirp: bind");
    return -1;
  }
  in_addr iface{};
  iface.s_addr = htonl(ip);
  setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof iface);
  // One hop keeps the multicast on the local network.
  U8 ttl = 1;
  setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
  return fd;
}

}  // namespace

// Gets the full argument list, so options start at 2, after the word chirp. Returns 2 for bad
// arguments, 1 if set-up fails and 0 on quit; without a quit line the loop runs on after the
// script ends.
int RADARPEER_nChirp(int argc, char* argv[]) {
  Chirp c;
  std::string bind = "127.0.0.1", scenePath, scriptPath;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // An option given last, without its value, fails this test and the similar ones, and ends in
    // the usage line through the check for a leading "--".
    if (a == "--bind" && i + 1 < argc) {
      bind = argv[++i];
    } else if (a == "--group" && i + 1 < argc) {
      const std::string g = argv[++i];
      const size_t colon = g.find(':');
      in_addr addr{};
      if (colon == std::string::npos || inet_pton(AF_INET, g.substr(0, colon).c_str(), &addr) != 1) return Usage();
      c.group = ntohl(addr.s_addr);
      c.groupPort = static_cast<U16>(atoi(g.c_str() + colon + 1));
    } else if (a == "--serial" && i + 1 < argc) {
      c.serial = argv[++i];
    } else if (a == "--scene" && i + 1 < argc) {
      scenePath = argv[++i];
    } else if (a == "--rpm" && i + 1 < argc) {
      c.rpm = static_cast<unsigned>(atoi(argv[++i]));
    } else if (a.rfind("--", 0) == 0) {
      return Usage();
    } else {
      scriptPath = a;
    }
  }
  // SendSpoke divides by rpm, so zero must not pass. At 120 a spoke is due every 2 ms, the same as
  // the poll timeout below.
  if (c.rpm == 0 || c.rpm > 120) return Usage();
  in_addr addr{};
  if (inet_pton(AF_INET, bind.c_str(), &addr) != 1) return Usage();
  c.ip = ntohl(addr.s_addr);
  if (!scenePath.empty() && !radar_scene::ReadScene(scenePath.c_str(), &c.scene)) return 1;
  if (scenePath.empty()) c.scene.targets.push_back({7, 0.1, 0.3});
  for (auto& p : c.presets) p[0] = p[2] = p[4] = 1;  // gain, colour gain and sea automatic
  c.control = Socket(c.ip, kControlPort);
  c.adaptor = Socket(c.ip, kAdaptorPort);
  if (c.control < 0 || c.adaptor < 0) return 1;
  printf("%ld radarpeer chirp on %s: control %u, adaptor %u, data group %u.%u.%u.%u:%u, %u rpm\n", Ms(), bind.c_str(),
         kControlPort, kAdaptorPort, c.group >> 24, (c.group >> 16) & 0xFF, (c.group >> 8) & 0xFF, c.group & 0xFF,
         c.groupPort, c.rpm);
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
    // Lines run in one go until a wait moves resumeAt past now: a wait 500 met at 1200 holds the
    // next line until 1700.
    while (next < script.size() && now >= resumeAt) {
      std::istringstream words(script[next++]);
      std::string verb;
      if (!(words >> verb) || verb[0] == '#') continue;
      if (verb == "wait") {
        long ms = 0;
        words >> ms;
        resumeAt = now + ms;
      } else if (verb == "mode") {
        unsigned m = 0;
        words >> m;
        c.mode = static_cast<U8>(m);
        std::vector<U8> b;
        Le32(&b, 0x00280005);
        b.push_back(c.mode);
        // Tells the unit at once; the next status may be up to a second away.
        SendTo(c, c.control, b, 0xE0000001, 5800, ("radar mode " + std::to_string(m)).c_str());
      } else if (verb == "silent" || verb == "resume") {
        // Silence stops sending only: messages are still received and still change the state that
        // shows after resume.
        c.silent = verb == "silent";
        printf("%ld %s\n", now, verb.c_str());
      } else if (verb == "nvm") {
        // Takes the rest of the line, so the text may contain spaces.
        std::getline(words >> std::ws, c.nvm);
      } else if (verb == "quit") {
        printf("%ld quit\n", now);
        return 0;
      } else {
        fprintf(stderr, "radarpeer: unknown script line \"%s\"\n", script[next - 1].c_str());
      }
    }
    // The due time starts at 0, so the first pass announces at once.
    if (now >= c.nextAnnounceAt) {
      Announce(c);
      c.nextAnnounceAt = now + 1000;
    }
    SendSpoke(c);
    // The 2 ms timeout keeps the script, announcements and spokes moving when nothing arrives. The
    // order matters: index 1 is what marks a datagram as the adaptor's.
    pollfd p[2] = {{c.control, POLLIN, 0}, {c.adaptor, POLLIN, 0}};
    if (poll(p, 2, 2) > 0) {
      for (int k = 0; k < 2; ++k) {
        if (!(p[k].revents & POLLIN)) continue;
        U8 buffer[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(p[k].fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // An empty datagram gives 0 and is passed on, to be printed as short; only a failed read
        // is dropped.
        if (n >= 0) Receive(c, k == 1, buffer, static_cast<size_t>(n), from);
      }
    }
  }
}
