// n2kgw: an NMEA 2000 gateway played from the other side. It sends the gateway's 96-byte
// records as UDP datagrams to a unit (default 127.0.0.1:60000; never to a broadcast address),
// from a script or a built-in scene, and prints one line per datagram sent.
//
//   n2kgw [--to ADDR[:PORT]] [--hex] [--for SECONDS] (--scene boat | SCRIPT | -)
//
// Script lines ('#' starts a comment):
//   send ID f|u|TYPE VALUE SOURCE   f: a float (type 28), u: an unsigned (type 30, decimal or
//                                   0x), a number TYPE takes VALUE as 0x bits; SOURCE is the
//                                   rest of the line, its three lines joined by '|'
//   heartbeat on|off                id 333, value 0xaa55a55a, every 1000 ms
//   every MS send ...               repeated every MS until the end
//   wait MS
//   raw HEX...                      any bytes (at most 1024), for bad datagrams
// --for keeps the repeats (and the scene) going that long. A bad line prints
// "n2kgw: LINE: reason" and ends with status 2.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/n2k_datagrams.h"

namespace {

using Clock = std::chrono::steady_clock;
// Zero point for all times in the program; main sets it just before the script or scene starts, so
// Ms() means nothing earlier.
Clock::time_point s_start;
// The socket and the target address s_to are filled in by main before anything is sent; every
// datagram goes out through this one pair.
int s_fd = -1;
sockaddr_in s_to{};
bool s_hex = false;

long long Ms(void) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s_start).count();
}

// Turns a source back into the '|' form that scripts use, so that its line breaks cannot split the
// one output line per datagram.
std::string Shown(const std::string& text) {
  std::string s = text;
  for (char& c : s) {
    if (c == '\n') c = '|';
  }
  return s;
}

// Sends the bytes as they are, then prints what a receiver would find at the record's offsets. Raw
// datagrams can be shorter than a record, so each read is checked against the size and missing
// bytes count as 0.
void SendBytes(const std::vector<U8>& b) {
  sendto(s_fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&s_to), sizeof s_to);
  // Reads little-endian: the bytes 4d 01 00 00 at offset 24 give 0x14d, printed as id=333.
  auto u32 = [&](size_t at) -> U32 {
    U32 v = 0;
    for (int i = 0; i < 4; i++) v |= (at + i < b.size() ? static_cast<U32>(b[at + i]) : 0) << (8 * i);
    return v;
  };
  std::string src;
  // The source field covers bytes 28 to 91 and ends early at a zero byte.
  for (size_t i = 28; i < 92 && i < b.size() && b[i] != 0; i++) src += static_cast<char>(b[i]);
  std::printf("%lld id=%u type=%u value=0x%08x crc=0x%04x src=%s", Ms(), u32(24), b.size() > 11 ? b[11] : 0, u32(20),
              b.size() > 5 ? (b[4] | b[5] << 8) : 0, Shown(src).c_str());
  if (s_hex) {
    std::printf(" bytes=");
    for (U8 x : b) std::printf("%02x", x);
  }
  std::printf("\n");
  // Flushed per datagram, so a pipe or log file gets the line at once rather than when the buffer
  // fills.
  std::fflush(stdout);
}

void SendRecord(U32 id, U8 type, U32 value, const std::string& source) {
  N2kRecord r;
  r.dataId = id;
  r.dataType = type;
  r.value = value;
  r.source = source;
  SendBytes(N2K_TEST_Record(r));
}
void SendFloat(U32 id, float f, const std::string& source) { SendRecord(id, 28, N2K_TEST_FloatBits(f), source); }
void SendUnsigned(U32 id, U32 u, const std::string& source) { SendRecord(id, 30, u, source); }

// Exits the whole process, so callers go on as if the check had passed. Scripts run line by line,
// so datagrams from earlier lines have already gone out.
[[noreturn]] void Bad(int line, const std::string& reason) {
  std::fprintf(stderr, "n2kgw: %d: %s\n", line, reason.c_str());
  std::exit(2);
}

// Accepts a whole string as decimal or 0x hex. A leading zero does not mean octal: "010" is 10. A
// bare "0x" fails, because it is read as decimal and stops at the x. *out may be overwritten even
// when the result is false.
bool Number(const std::string& text, unsigned long long* out, bool hexOnly) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hexOnly && !hex) return false;
  *out = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
  // strtoull would quietly wrap "-1" to a huge value, hence the test for the minus sign; errno
  // catches overflow and *end catches trailing characters.
  return errno == 0 && end != nullptr && *end == '\0' && text[0] != '-';
}

// ---- the script

struct Send {
  U32 id;
  U8 type;
  U32 value;
  std::string source;
};
// A send with its period; next is the due time in milliseconds on the Ms() clock.
struct Repeat {
  Send send;
  long long period, next;
};
std::vector<Repeat> s_repeats;
bool s_heartbeat = false;
long long s_nextBeat = 0;
const std::string kGatewaySource = "N2KGW\nTolvin,GW2000,Instance 0\n1000000001";

// Sends whatever is due, at most one heartbeat and one datagram per repeat in each call. It has no
// thread of its own: repeats advance only while something calls it, mainly WaitUntil.
void Service(void) {
  const long long now = Ms();
  if (s_heartbeat && now >= s_nextBeat) {
    SendUnsigned(333, 0xaa55a55a, kGatewaySource);
    // Steps from the due time, not from now, so lateness does not add up: a beat due at 2000 and
    // sent at 2004 is still followed by one due at 3000.
    s_nextBeat += 1000;
  }
  for (Repeat& r : s_repeats) {
    if (now >= r.next) {
      SendRecord(r.send.id, r.send.type, r.send.value, r.send.source);
      r.next += r.period;
    }
  }
}

// Takes an absolute time on the Ms() clock, not a duration. It polls every 5 ms, which bounds how
// finely repeats are timed, and the last Service() call means that even a time already past sends
// what is due.
void WaitUntil(long long until) {
  while (Ms() < until) {
    Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Service();
}

// Reads the rest of a send line, after the verb; plain "send" and "every" share it. It returns
// only for a valid line, since each failure goes through Bad.
Send ParseSend(std::istringstream& in, int line) {
  std::string id, kind, value;
  if (!(in >> id >> kind >> value)) Bad(line, "send needs ID, f|u|TYPE, VALUE and SOURCE");
  std::string source;
  // The rest of the line is taken whole because a source may contain spaces; only the blanks
  // before it are dropped.
  std::getline(in, source);
  const size_t first = source.find_first_not_of(" \t");
  source = first == std::string::npos ? "" : source.substr(first);
  if (source.empty()) Bad(line, "send needs a SOURCE");
  // 63 characters leave room for a closing zero in the 64-byte field. Swapping '|' for a line
  // break below does not change the length.
  if (source.size() > 63) Bad(line, "SOURCE over 63 characters");
  for (char& c : source) {
    if (c == '|') c = '\n';
  }
  unsigned long long n = 0;
  if (!Number(id, &n, false) || n > 0xFFFFFFFFull) Bad(line, "bad ID " + id);
  Send s{static_cast<U32>(n), 0, 0, source};
  if (kind == "f") {
    char* end = nullptr;
    // strtof also takes "nan" and "inf", so a script can send those as type 28.
    const float f = std::strtof(value.c_str(), &end);
    if (end == value.c_str() || *end != '\0') Bad(line, "bad float " + value);
    s.type = 28;
    s.value = N2K_TEST_FloatBits(f);
  } else if (kind == "u") {
    if (!Number(value, &n, false) || n > 0xFFFFFFFFull) Bad(line, "bad unsigned " + value);
    s.type = 30;
    s.value = static_cast<U32>(n);
  } else {
    unsigned long long type = 0;
    if (!Number(kind, &type, false) || type > 255) Bad(line, "bad type " + kind);
    // Only 0x is allowed here, since for an arbitrary type a decimal number would not say which
    // bits are meant.
    if (!Number(value, &n, true) || n > 0xFFFFFFFFull) Bad(line, "VALUE of a numbered type must be 0x bits");
    s.type = static_cast<U8>(type);
    s.value = static_cast<U32>(n);
  }
  return s;
}

void RunScript(std::istream& script) {
  std::string text;
  int line = 0;
  while (std::getline(script, text)) {
    // Counted before blank and comment lines are skipped, so the number in an error matches the
    // line in the file.
    line++;
    const size_t hash = text.find('#');
    // The cut comes before any parsing, so a SOURCE cannot contain '#'.
    if (hash != std::string::npos) text.resize(hash);
    std::istringstream in(text);
    std::string verb;
    if (!(in >> verb)) continue;
    if (verb == "send") {
      const Send s = ParseSend(in, line);
      SendRecord(s.id, s.type, s.value, s.source);
    } else if (verb == "heartbeat") {
      std::string onOff;
      in >> onOff;
      if (onOff == "on") {
        // Only a switch from off to on restarts the beat: the first one is then due now and the
        // Service() call sends it. A second "on" leaves the rhythm alone.
        if (!s_heartbeat) s_nextBeat = Ms();
        s_heartbeat = true;
        Service();
      } else if (onOff == "off") {
        s_heartbeat = false;
      } else {
        Bad(line, "heartbeat on|off");
      }
    } else if (verb == "every") {
      std::string ms, sendVerb;
      unsigned long long period = 0;
      if (!(in >> ms >> sendVerb) || !Number(ms, &period, false) || period == 0 || sendVerb != "send") {
        Bad(line, "every MS send ...");
      }
      const Send s = ParseSend(in, line);
      // The first datagram goes out at once; the repeat is queued for one period later.
      SendRecord(s.id, s.type, s.value, s.source);
      s_repeats.push_back({s, static_cast<long long>(period), Ms() + static_cast<long long>(period)});
    } else if (verb == "wait") {
      std::string ms;
      unsigned long long wait = 0;
      if (!(in >> ms) || !Number(ms, &wait, false)) Bad(line, "wait MS");
      // Relative to now, so time spent on earlier lines does not shorten the wait.
      WaitUntil(Ms() + static_cast<long long>(wait));
    } else if (verb == "raw") {
      std::string hex, word;
      while (in >> word) hex += word;
      if (hex.size() % 2 != 0) Bad(line, "raw needs whole bytes");
      if (hex.size() / 2 > 1024) Bad(line, "raw over 1024 bytes");
      std::vector<U8> bytes;
      for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned long long b = 0;
        if (!Number("0x" + hex.substr(i, 2), &b, true)) Bad(line, "bad hex " + hex.substr(i, 2));
        bytes.push_back(static_cast<U8>(b));
      }
      SendBytes(bytes);
    } else {
      Bad(line, "unknown verb " + verb);
    }
  }
}

// ---- the scene "boat"

const std::string kEng[2] = {"N2KGW\nTolvin,ENG2000,Instance 0\n1000000010", "N2KGW\nTolvin,ENG2000,Instance 1\n1000000011"};
const std::string kTank[2] = {"N2KGW\nTolvin,TAN2000,Instance 0\n1000000030", "N2KGW\nTolvin,TAN2000,Instance 1\n1000000031"};
const std::string kGps = "N2KGW\nTolvin,GPS2000,Instance 0\n1000000020";
const std::string kDepth = "N2KGW\nTolvin,DEP2000,Instance 0\n1000000040";
const std::string kSpeed = "N2KGW\nTolvin,SPD2000,Instance 0\n1000000041";
const std::string kEnv = "N2KGW\nTolvin,ENV2000,Instance 0\n1000000042";
const std::string kWind = "N2KGW\nTolvin,WIN2000,Instance 0\n1000000043";
const std::string kHeading = "N2KGW\nTolvin,VES2000,Instance 0\n1000000044";

// Sends one full round of the boat's values. Apart from the clock time, all of them follow from
// second alone, so each run repeats the same curves.
void SceneSecond(long long second) {
  const double t = static_cast<double>(second);
  // A sine around centre: wave(2500, 200, 60) gives 2500 at second 0, 2700 at second 15 and 2300
  // at second 45.
  auto wave = [&](double centre, double swing, double period) {
    return static_cast<float>(centre + swing * std::sin(2.0 * M_PI * t / period));
  };
  // The scene sends its own heartbeat here; s_heartbeat stays off, so Service() adds no second
  // one.
  SendUnsigned(333, 0xaa55a55a, kGatewaySource);
  for (int e = 0; e < 2; e++) {
    SendFloat(42, wave(2500 + 300 * e, 200, 60), kEng[e]);
    SendUnsigned(71, static_cast<U32>(wave(60, 5, 45)), kEng[e]);
    SendFloat(75, wave(185, 10, 90), kEng[e]);
    SendFloat(95, wave(80 + 5 * e, 4, 120), kEng[e]);
    // Goes up by one for each full hour of the scene; the second engine stays 100 ahead.
    SendUnsigned(67, 1200 + static_cast<U32>(second / 3600) + 100 * e, kEng[e]);
    SendFloat(60, e == 0 ? 10.0f : 12.0f, kEng[e]);
  }
  for (int k = 0; k < 2; k++) {
    SendFloat(46, k == 0 ? 0.5f : 0.75f, kTank[k]);
    SendFloat(51, k == 0 ? 100.0f : 300.0f, kTank[k]);
    SendFloat(47, wave(0.6 - 0.1 * k, 0.05, 300), kTank[k]);
  }
  SendFloat(8, wave(12, 3, 50), kDepth);
  SendFloat(1, wave(8, 1, 40), kSpeed);
  SendFloat(154, wave(24, 0.5, 200), kEnv);
  SendFloat(155, wave(28, 1, 300), kEnv);
  SendFloat(158, wave(1013, 2, 600), kEnv);
  SendFloat(160, wave(0.7, 0.05, 400), kEnv);
  SendFloat(161, wave(12, 3, 30), kWind);
  SendFloat(162, wave(40, 10, 70), kWind);
  SendFloat(163, wave(10, 2, 35), kWind);
  SendFloat(164, wave(55, 10, 80), kWind);
  // The GPS runs on a 500 m circle around 25.708 N 80.222 W, once round in 10 minutes.
  const double angle = 2.0 * M_PI * t / 600.0;
  const double lat0 = 25.708, lon0 = -80.222, r = 500.0;
  const double lat = lat0 + r / 111320.0 * std::sin(angle);
  // A degree of longitude shrinks with the cosine of the latitude, so the east-west swing in
  // degrees is larger, about 0.0050 against 0.0045, to keep the track a circle in metres.
  const double lon = lon0 + r / (111320.0 * std::cos(lat0 * M_PI / 180.0)) * std::cos(angle);
  double course = std::fmod(90.0 - angle * 180.0 / M_PI + 360.0 * 1000.0, 360.0);  // along the circle
  course = std::fmod(course + 180.0, 360.0);
  SendFloat(125, static_cast<float>(course), kHeading);
  SendFloat(129, static_cast<float>(lat), kGps);
  SendFloat(130, static_cast<float>(lon), kGps);
  // The circumference over 600 seconds is about 5.24 m/s, which gives 18.85.
  SendFloat(2, static_cast<float>(2.0 * M_PI * r / 600.0 * 3.6), kGps);  // km/h
  SendFloat(123, static_cast<float>(course), kGps);
  SendUnsigned(136, 3, kGps);
  SendFloat(138, wave(1.1, 0.2, 100), kGps);
  // Read once, so the seconds of the UTC day and the full Unix time in the two sends below belong
  // to the same moment.
  const time_t now = std::time(nullptr);
  SendUnsigned(146, static_cast<U32>(now % 86400), kGps);
  SendUnsigned(147, static_cast<U32>(now), kGps);
  for (U32 s = 0; s < 8; s++) {
    // The remainder keeps azimuth within 8 bits, so that it cannot spill into the top bit set for
    // the first four. For s = 3 at second 10, azimuth is 145 and elevation 42, and the value is
    // 0x80912a00.
    const U32 azimuth = (s * 45 + static_cast<U32>(second)) % 256;
    const U32 elevation = 15 + s * 9;
    SendUnsigned(205 + s, (s < 4 ? 0x80000000u : 0) | azimuth << 16 | elevation << 8, kGps);
    // Each s has its own centre and period, so the eight values drift apart instead of moving
    // together.
    SendFloat(269 + s, wave(35 + s, 3, 20 + s), kGps);
  }
}

// Runs without end when forMs is negative. Otherwise the end is exclusive: with 3000 it sends
// seconds 0, 1 and 2. Each round waits for its absolute time, so the time spent sending does not
// shift later rounds.
void RunScene(long long forMs) {
  for (long long second = 0;; second++) {
    if (forMs >= 0 && second * 1000 >= forMs) return;
    WaitUntil(second * 1000);
    SceneSecond(second);
  }
}

int Usage(void) {
  std::fprintf(stderr, "usage: n2kgw [--to ADDR[:PORT]] [--hex] [--for SECONDS] (--scene boat | SCRIPT | -)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string to = "127.0.0.1:60000", input;
  // Negative means that --for was not given.
  long long forMs = -1;
  bool scene = false;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--to" && i + 1 < argc) {
      to = argv[++i];
    } else if (a == "--hex") {
      s_hex = true;
    } else if (a == "--for" && i + 1 < argc) {
      unsigned long long s = 0;
      if (!Number(argv[++i], &s, false)) return Usage();
      forMs = static_cast<long long>(s) * 1000;
    } else if (a == "--scene" && i + 1 < argc) {
      if (std::string(argv[++i]) != "boat") return Usage();
      scene = true;
    } else if (input.empty() && !scene && (a == "-" || a[0] != '-')) {
      input = a;
    } else {
      return Usage();
    }
  }
  // Exactly one of a scene and a script must be given; both or neither ends in the usage text.
  if (scene == !input.empty()) return Usage();
  std::string host = to;
  unsigned long long port = 60000;
  const size_t colon = to.find(':');
  if (colon != std::string::npos) {
    host = to.substr(0, colon);
    if (!Number(to.substr(colon + 1), &port, false) || port == 0 || port > 65535) return Usage();
  }
  s_to.sin_family = AF_INET;
  s_to.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &s_to.sin_addr) != 1) {
    std::fprintf(stderr, "n2kgw: not a dotted IPv4 address: %s\n", host.c_str());
    return 2;
  }
  const U32 address = ntohl(s_to.sin_addr.s_addr);
  if (address == 0xFFFFFFFFu || (address & 0xFF) == 0xFF || address == 0 || (address >> 28) == 0xE) {
    std::fprintf(stderr, "n2kgw: %s is not a unit's address (no broadcast, multicast or any-address)\n", host.c_str());
    return 2;
  }
  s_fd = socket(AF_INET, SOCK_DGRAM, 0);  // without SO_BROADCAST: the kernel refuses a broadcast too
  if (s_fd < 0) {
    std::perror("n2kgw: socket");
    return 1;
  }
  s_start = Clock::now();
  if (scene) {
    RunScene(forMs);
  } else if (input == "-") {
    RunScript(std::cin);
  } else {
    std::ifstream file(input);
    if (!file) {
      std::fprintf(stderr, "n2kgw: cannot read %s\n", input.c_str());
      return 2;
    }
    RunScript(file);
  }
  // Counts from the start of the run, not from the end of the script: after a script that took 4
  // seconds, --for 10 keeps the repeats going for 6 more.
  if (!scene && forMs > 0) WaitUntil(forMs);
  close(s_fd);
  return 0;
}
