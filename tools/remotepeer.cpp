// remotepeer: the wireless remote and its dongle played on the unit's external data port, for a
// person at a unit and for the tests. It writes the dongle's sentences with their checksums and
// CR LF: hello "$DUVO102*hh" (once a second until the unit acknowledges it), status
// "$DUVO101,01,MM*hh", heartbeat "$DUVO103,BB*hh", keys "$DUVO100,KK,SS*hh" (KK = key + 0x3a:
// mark 3A, minus 3B, plus 3C, menu 3D, databox 3E, left 3F, right 40; SS 01 press, 00 release)
// and acknowledgements "$DUVO125,hh*hh". It acknowledges every request of the unit, answers the
// status request "$DUVO127,01" with the operating mode and the pairing request "$DUVO126,04"
// with mode 02 (and, on `pair`, 05). Every sentence both ways is printed on one line:
//   <ms> rx $DUVO127,01*2B status-request ack=2B
//   <ms> tx $DUVO101,01,05*hh status mode=05
//
//   remotepeer [--tty PATH] [--battery N] [--heartbeat S] [SCRIPT]
//
// PATH defaults to $TOLVIN_BOARD/host/ttyO3; N (0-100, default 80) is the battery level the
// heartbeat carries every S seconds (default 10). Script lines (from SCRIPT, else standard input;
// "#" starts a comment): hello | mode HEX | battery N | heartbeat on|off | key NAME tap [MS] |
// key NAME press|release | both | pair | noack on|off | wait MS | quit. NAME is mark, minus,
// plus, menu, databox, left or right. The operating mode starts at 05 (a paired remote).
// Bad arguments: a usage line and status 2. A bad script line is printed and skipped.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point s_start = Clock::now();
long long Ms() { return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s_start).count(); }

int s_fd = -1;
unsigned s_uMode = 0x05;
unsigned s_uBattery = 80;
int s_nHeartbeatS = 10;
bool s_bHeartbeat = false;
bool s_bNoAck = false;
bool s_bHelloPending = false;
unsigned s_uHelloSum = 0;
long long s_llNextHello = 0, s_llNextHeartbeat = 0;

unsigned Checksum(const std::string& body) {
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  return sum;
}

// Sends "$" + body + "*hh\r\n"; returns the checksum.
unsigned Send(const std::string& body, const std::string& what) {
  const unsigned sum = Checksum(body);
  char tail[8];
  snprintf(tail, sizeof(tail), "*%02X", sum);
  const std::string sentence = "$" + body + tail;
  const std::string wire = sentence + "\r\n";
  if (write(s_fd, wire.data(), wire.size()) < 0) perror("remotepeer: write");
  printf("%lld tx %s %s\n", Ms(), sentence.c_str(), what.c_str());
  fflush(stdout);
  return sum;
}

std::string Hex2(unsigned v) {
  char b[4];
  snprintf(b, sizeof(b), "%02X", v & 0xFF);
  return b;
}

void SendStatus() { Send("DUVO101,01," + Hex2(s_uMode), "status mode=" + Hex2(s_uMode)); }
void SendHello() {
  s_uHelloSum = Send("DUVO102", "hello");
  s_llNextHello = Ms() + 1000;
}
void SendHeartbeat() {
  Send("DUVO103," + Hex2(s_uBattery), "heartbeat battery=" + std::to_string(s_uBattery));
  s_llNextHeartbeat = Ms() + 1000LL * s_nHeartbeatS;
}

const char* const s_apcKeys[] = {"mark", "minus", "plus", "menu", "databox", "left", "right"};
int KeyIndex(const std::string& name) {
  for (int i = 0; i < 7; i++) {
    if (name == s_apcKeys[i]) return i;
  }
  return -1;
}
void SendKey(int key, bool press) {
  Send("DUVO100," + Hex2(static_cast<unsigned>(key + 0x3a)) + "," + (press ? "01" : "00"),
       std::string("key ") + s_apcKeys[key] + (press ? " press" : " release"));
}

// One sentence from the unit (without CR LF).
void Received(const std::string& line) {
  const size_t star = line.find('*');
  std::string what = "unknown";
  std::string sumText = star != std::string::npos ? line.substr(star + 1, 2) : "";
  const std::string body = line.size() > 1 && star != std::string::npos ? line.substr(1, star - 1) : "";
  bool bChecked = false;
  if (star != std::string::npos && line[0] == '$') {
    bChecked = Hex2(Checksum(body)) == sumText;
  }
  bool bAck = false;
  if (body.rfind("DUVO127,", 0) == 0) {
    what = "status-request";
    bAck = true;
  } else if (body.rfind("DUVO126,", 0) == 0) {
    what = "set-mode";
    bAck = true;
  } else if (body.rfind("DUVO128,", 0) == 0) {
    what = "baud-rate";
    bAck = true;
  } else if (body.rfind("DUVO129,", 0) == 0) {
    what = "polling-rate";
    bAck = true;
  } else if (body.rfind("DUVO125,", 0) == 0) {
    what = "ack";
  }
  printf("%lld rx %s %s%s%s\n", Ms(), line.c_str(), what.c_str(), bAck ? (" ack=" + sumText).c_str() : "",
         bChecked || star == std::string::npos ? "" : " bad-checksum");
  fflush(stdout);
  if (!bChecked) return;
  if (what == "ack") {
    unsigned v = 0;
    if (sscanf(body.c_str() + 8, "%2X", &v) == 1 && s_bHelloPending && v == s_uHelloSum) s_bHelloPending = false;
    return;
  }
  if (!bAck) return;
  if (!s_bNoAck) Send("DUVO125," + sumText, "ack");
  if (what == "status-request") SendStatus();
  if (what == "set-mode") {
    unsigned v = 0;
    if (sscanf(body.c_str() + 8, "%2X", &v) == 1 && v == 4) {
      s_uMode = 0x02;
      SendStatus();
    }
  }
}

std::string s_rx;
bool s_bStdin = false, s_bStdinEnd = false;
std::string s_stdinText;
std::deque<std::string> s_stdinLines;
void PollStdin(short revents) {
  if ((revents & (POLLIN | POLLHUP)) == 0) return;
  char buf[256];
  const ssize_t n = read(0, buf, sizeof(buf));
  if (n <= 0) {
    s_bStdinEnd = true;
    return;
  }
  for (ssize_t i = 0; i < n; i++) {
    if (buf[i] == '\n') {
      s_stdinLines.push_back(s_stdinText);
      s_stdinText.clear();
    } else {
      s_stdinText += buf[i];
    }
  }
}
void Poll(int ms) {
  pollfd p[2] = {{s_fd, POLLIN, 0}, {0, POLLIN, 0}};
  const bool bStdin = s_bStdin && !s_bStdinEnd;
  if (poll(p, bStdin ? 2 : 1, ms) <= 0) return;
  if (bStdin) PollStdin(p[1].revents);
  if ((p[0].revents & POLLIN) == 0) return;
  char buf[256];
  const ssize_t n = read(s_fd, buf, sizeof(buf));
  if (n <= 0) return;
  for (ssize_t i = 0; i < n; i++) {
    const char c = buf[i];
    if (c == '\r' || c == '\n') {
      if (!s_rx.empty()) Received(s_rx);
      s_rx.clear();
    } else if (s_rx.size() < 200) {
      s_rx += c;
    }
  }
}

// Runs the port for ms milliseconds (hello repeats and heartbeats included).
void Run(long long ms) {
  const long long until = Ms() + ms;
  do {
    if (s_bHelloPending && Ms() >= s_llNextHello) SendHello();
    if (s_bHeartbeat && Ms() >= s_llNextHeartbeat) SendHeartbeat();
    const long long left = until - Ms();
    Poll(static_cast<int>(left < 20 ? (left < 0 ? 0 : left) : 20));
  } while (Ms() < until);
}

bool Line(const std::string& raw) {
  std::string text = raw.substr(0, raw.find('#'));
  std::istringstream in(text);
  std::string verb, a, b;
  in >> verb >> a >> b;
  if (verb.empty()) return true;
  auto bad = [&] { printf("%lld bad line: %s\n", Ms(), raw.c_str()); };
  if (verb == "quit") return false;
  if (verb == "hello") {
    s_bHelloPending = true;
    SendHello();
  } else if (verb == "mode" && !a.empty()) {
    s_uMode = static_cast<unsigned>(strtoul(a.c_str(), nullptr, 16)) & 0xFF;
    SendStatus();
  } else if (verb == "battery" && !a.empty()) {
    s_uBattery = static_cast<unsigned>(atoi(a.c_str())) & 0xFF;
  } else if (verb == "heartbeat" && (a == "on" || a == "off")) {
    s_bHeartbeat = a == "on";
    if (s_bHeartbeat) SendHeartbeat();
  } else if (verb == "key" && KeyIndex(a) >= 0 && (b == "tap" || b == "press" || b == "release" || b.empty())) {
    const int key = KeyIndex(a);
    if (b == "press") {
      SendKey(key, true);
    } else if (b == "release") {
      SendKey(key, false);
    } else {
      std::string ms;
      in >> ms;
      SendKey(key, true);
      Run(ms.empty() ? 100 : atoi(ms.c_str()));
      SendKey(key, false);
    }
  } else if (verb == "both") {
    SendKey(5, true);
    SendKey(6, true);
    Run(100);
    SendKey(6, false);
    SendKey(5, false);
  } else if (verb == "pair") {
    s_uMode = 0x05;
    SendStatus();
  } else if (verb == "noack" && (a == "on" || a == "off")) {
    s_bNoAck = a == "on";
  } else if (verb == "wait" && !a.empty()) {
    Run(atoi(a.c_str()));
  } else {
    bad();
  }
  Run(0);
  return true;
}

int Usage() {
  fprintf(stderr, "usage: remotepeer [--tty PATH] [--battery N] [--heartbeat S] [SCRIPT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tty, script;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if (arg == "--tty" && i + 1 < argc) {
      tty = argv[++i];
    } else if (arg == "--battery" && i + 1 < argc) {
      const int n = atoi(argv[++i]);
      if (n < 0 || n > 100) return Usage();
      s_uBattery = static_cast<unsigned>(n);
    } else if (arg == "--heartbeat" && i + 1 < argc) {
      s_nHeartbeatS = atoi(argv[++i]);
      if (s_nHeartbeatS <= 0) return Usage();
    } else if (!arg.empty() && arg[0] != '-' && script.empty()) {
      script = arg;
    } else {
      return Usage();
    }
  }
  if (tty.empty()) {
    const char* board = getenv("TOLVIN_BOARD");
    if (board == nullptr) return Usage();
    tty = std::string(board) + "/host/ttyO3";
  }
  s_fd = open(tty.c_str(), O_RDWR | O_NOCTTY);
  if (s_fd < 0) {
    perror(tty.c_str());
    return 1;
  }
  termios tio;
  if (tcgetattr(s_fd, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(s_fd, TCSANOW, &tio);
  }
  std::ifstream file;
  if (!script.empty()) {
    file.open(script);
    if (!file) {
      perror(script.c_str());
      return 1;
    }
  }
  if (script.empty()) {
    // Standard input is read between the port's sentences, so requests are answered meanwhile.
    s_bStdin = true;
    for (;;) {
      if (!s_stdinLines.empty()) {
        const std::string next = s_stdinLines.front();
        s_stdinLines.pop_front();
        if (!Line(next)) break;
        continue;
      }
      if (s_bStdinEnd) break;
      Run(20);
    }
  } else {
    std::string line;
    while (std::getline(file, line)) {
      if (!Line(line)) break;
    }
  }
  close(s_fd);
  return 0;
}
