// brasklink --connect PATH [--addr AA:BB:CC:DD:EE:FF] [--channel N] [--tick MS] [SCRIPT]: the
// anchor engine's owner on a Unix stream socket (the stand-in of the Bluetooth serial channel).
// It installs the link function (compose and send), completes, parses and dispatches what
// arrives, ticks the engine every MS and serves its two commands. Script lines (from SCRIPT or
// standard input) name a sender and its arguments, "setDeviceInfo ADDR PEER NAME SERIAL
// VERSION", "wait MS" or "quit". Every callback prints "cb METHOD KIND RESULT VALUES...",
// every refused message "refused".
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "accessories/anchor/u_bluetooth_brask.h"
#include "accessories/anchor/u_bluetooth_brask_methods.h"
#include "brask_tool_util.h"

namespace {

// Results go to standard output; the unit's log lines to standard error.
FILE* s_out = stdout;

// The steady clock never jumps when the system time is changed, so waits and ticks keep their
// length. Its values mean something only when compared with each other.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The connected socket. main sets it before it installs LinkSend, the function that writes to it.
int s_fd = -1;

// The engine calls this for every message it wants sent. It composes the message and returns 0
// only when the socket has taken all the bytes, otherwise -1.
int LinkSend(braskMessage* m, void*) {
  U8 buf[2048];
  const int n = U_BLUETOOTH_BRASK_nComposeBraskMessage(m, buf, sizeof buf);
  if (n <= 0) return -1;
  // A stream socket may take only part of the data. If 200 of 300 bytes go out, off becomes 200
  // and the next write offers the remaining 100.
  for (int off = 0; off < n;) {
    const ssize_t w = write(s_fd, buf + off, (size_t)(n - off));
    if (w <= 0) return -1;
    off += (int)w;
  }
  return 0;
}

// Builds the common start of all callback lines. The type is the first argument, as in the
// callbacks, but the method is printed first.
std::string Head(braskMsgType k, braskMethod m, braskResultCode r) {
  return std::string("cb ") + U_BLUETOOTH_BRASK_pcName(braskNamesMethod, m) + " " + U_BLUETOOTH_BRASK_pcName(braskNamesMsg, k) +
         " " + U_BLUETOOTH_BRASK_pcName(braskNamesResult, r);
}
// Returns 0 so that a callback can end with its result. The flush lets a program reading a pipe
// see each callback as it happens.
int Print(const std::string& s) {
  fprintf(s_out, "%s\n", s.c_str());
  fflush(s_out);
  return 0;
}
int CbResult(braskAddress*, U32, braskMsgType k, braskMethod m, braskResultCode r, void*) { return Print(Head(k, m, r)); }
int CbMode(braskAddress*, U32, braskMsgType k, braskMethod m, braskResultCode r, braskModeType v, void*) {
  return Print(Head(k, m, r) + " " + U_BLUETOOTH_BRASK_pcName(braskNamesMode, v));
}
// The second state is named rr because r is already the result code; CbDepth and CbPower do the
// same.
int CbState(braskAddress*, U32, braskMsgType k, braskMethod m, braskResultCode r, braskStateType l, braskStateType rr, void*) {
  return Print(Head(k, m, r) + " " + U_BLUETOOTH_BRASK_pcName(braskNamesState, l) + " " +
               U_BLUETOOTH_BRASK_pcName(braskNamesState, rr));
}
int CbDepth(braskAddress*, U32, braskMsgType k, braskMethod m, braskResultCode r, int l, int rr, void*) {
  return Print(Head(k, m, r) + " " + std::to_string(l) + " " + std::to_string(rr));
}
int CbLeds(braskAddress*, U32, braskMsgType k, braskMethod m, braskResultCode r, braskLedType t, braskIntensityType i,
           braskIntensityType p, void*) {
  return Print(Head(k, m, r) + " " + U_BLUETOOTH_BRASK_pcName(braskNamesLed, t) + " " +
               U_BLUETOOTH_BRASK_pcName(braskNamesIntensity, i) + " " + U_BLUETOOTH_BRASK_pcName(braskNamesIntensity, p));
}
int CbPower(braskAddress*, U32, braskMsgType k, braskMethod m, braskResultCode r, braskPowerType l, braskPowerType rr, void*) {
  return Print(Head(k, m, r) + " " + U_BLUETOOTH_BRASK_pcName(braskNamesPower, l) + " " +
               U_BLUETOOTH_BRASK_pcName(braskNamesPower, rr));
}
int CbInfo(braskAddress*, U32, braskMsgType k, braskMethod m, braskResultCode r, BD_ADDR_t* a, braskPeerType peer,
           const char* name, const char* serial, int version, int battery, BOOLEAN connected, braskDesignationType d, void*) {
  // A full address takes 17 characters and the terminator. "none" stays in place when the engine
  // passes no address, so the line keeps the same number of fields.
  char mac[24] = "none";
  if (a != nullptr)
    snprintf(mac, sizeof mac, "%02X:%02X:%02X:%02X:%02X:%02X", a->BD_ADDR5, a->BD_ADDR4, a->BD_ADDR3, a->BD_ADDR2,
             a->BD_ADDR1, a->BD_ADDR0);
  return Print(Head(k, m, r) + " " + mac + " " + U_BLUETOOTH_BRASK_pcName(braskNamesPeer, peer) + " " + name + " " + serial +
               " " + std::to_string(version) + " " + std::to_string(battery) + " " + (connected ? "true" : "false") + " " +
               U_BLUETOOTH_BRASK_pcName(braskNamesDesignation, d));
}
int CbSw(braskAddress*, U32, braskMsgType k, braskMethod m, braskResultCode r, int n, void*) {
  return Print(Head(k, m, r) + " " + std::to_string(n));
}
int CbAuth(braskAddress*, U32, braskMsgType k, braskMethod m, braskResultCode r, U64 v, void*) {
  return Print(Head(k, m, r) + " " + std::to_string(v));
}

// Clears ok on an unknown name and never sets it, so several lookups can share one flag and a
// later success can't hide an earlier failure. In calls such as setBraskLeds the lookups are
// arguments of the sender, so the sender has already run when ok is tested.
int Enum(braskNames t, const std::string& name, bool* ok) {
  int v = -1;
  if (!U_BLUETOOTH_BRASK_bValue(t, name.c_str(), &v)) *ok = false;
  return v;
}

// Stores the bytes in reverse of the text, so the last pair goes first; CbInfo prints from
// BD_ADDR5 down to BD_ADDR0 and so shows the order that was typed. On failure *out is left alone.
bool Mac(const std::string& text, BD_ADDR_t* out) {
  unsigned b[6];
  if (sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6) return false;
  *out = BD_ADDR_t{(U8)b[5], (U8)b[4], (U8)b[3], (U8)b[2], (U8)b[1], (U8)b[0]};
  return true;
}

// One script line; false ends the program.
bool Script(const std::string& line, braskAddress* d, long long* waitUntil) {
  // The line is split at white space and there is no quoting, so a name or serial number in
  // setDeviceInfo can't contain a space.
  std::istringstream in(line);
  std::vector<std::string> a;
  for (std::string w; in >> w;) a.push_back(w);
  if (a.empty() || a[0][0] == '#') return true;
  const std::string& c = a[0];
  // A missing argument reads as an empty string, so the branches can ask for any position without
  // checking the count. Number arguments then become 0 through atoi.
  auto arg = [&](size_t i) { return i < a.size() ? a[i] : std::string(); };
  // Only the exact word "on" switches a notification on; anything else, or nothing, switches it
  // off.
  const bool on = arg(1) == "on";
  bool ok = true;
  int sent = 0;
  if (c == "quit") return false;
  // Only sets a deadline and doesn't sleep. "wait 500" at 10000 gives 10500; until then main holds
  // back the script lines but still reads the socket and ticks the engine.
  if (c == "wait") *waitUntil = NowMs() + atol(arg(1).c_str());
  else if (c == "setBraskMode") sent = U_BLUETOOTH_BRASK_nSetBraskMode(d, (braskModeType)Enum(braskNamesMode, arg(1), &ok), CbResult, nullptr);
  else if (c == "getBraskMode") sent = U_BLUETOOTH_BRASK_nGetBraskMode(d, CbMode, nullptr);
  else if (c == "notifyBraskMode") sent = U_BLUETOOTH_BRASK_nNotifyBraskMode(d, on, CbMode, nullptr);
  else if (c == "deployBrask") sent = U_BLUETOOTH_BRASK_nDeployBrask(d, (braskTargetType)Enum(braskNamesTarget, arg(1), &ok), CbResult, nullptr);
  else if (c == "retractBrask") sent = U_BLUETOOTH_BRASK_nRetractBrask(d, (braskTargetType)Enum(braskNamesTarget, arg(1), &ok), CbResult, nullptr);
  else if (c == "pauseBrask") sent = U_BLUETOOTH_BRASK_nPauseBrask(d, (braskTargetType)Enum(braskNamesTarget, arg(1), &ok), CbResult, nullptr);
  else if (c == "getBraskState") sent = U_BLUETOOTH_BRASK_nGetBraskState(d, CbState, nullptr);
  else if (c == "notifyBraskState") sent = U_BLUETOOTH_BRASK_nNotifyBraskState(d, on, CbState, nullptr);
  else if (c == "getBraskDepth") sent = U_BLUETOOTH_BRASK_nGetBraskDepth(d, CbDepth, nullptr);
  else if (c == "notifyBraskDepth") sent = U_BLUETOOTH_BRASK_nNotifyBraskDepth(d, on, CbDepth, nullptr);
  else if (c == "setBraskLeds")
    sent = U_BLUETOOTH_BRASK_nSetBraskLeds(d, (braskLedType)Enum(braskNamesLed, arg(1), &ok),
                                           (braskIntensityType)Enum(braskNamesIntensity, arg(2), &ok), CbResult, nullptr);
  else if (c == "getBraskLeds") sent = U_BLUETOOTH_BRASK_nGetBraskLeds(d, CbLeds, nullptr);
  else if (c == "notifyBraskLeds") sent = U_BLUETOOTH_BRASK_nNotifyBraskLeds(d, on, CbLeds, nullptr);
  else if (c == "cycleBraskLeds") sent = U_BLUETOOTH_BRASK_nCycleBraskLeds(d, CbResult, nullptr);
  else if (c == "setAccessoryPower")
    sent = U_BLUETOOTH_BRASK_nSetAccessoryPower(d, (braskTargetType)Enum(braskNamesTarget, arg(1), &ok),
                                                (braskPowerType)Enum(braskNamesPower, arg(2), &ok), CbResult, nullptr);
  else if (c == "getAccessoryPower") sent = U_BLUETOOTH_BRASK_nGetAccessoryPower(d, CbPower, nullptr);
  else if (c == "notifyAccessoryPower") sent = U_BLUETOOTH_BRASK_nNotifyAccessoryPower(d, on, CbPower, nullptr);
  else if (c == "pairingEvent")
    sent = U_BLUETOOTH_BRASK_nPairingEvent(d, (braskPairingEvent)Enum(braskNamesPairing, arg(1), &ok), CbResult, nullptr);
  else if (c == "setBraskDesignation")
    sent = U_BLUETOOTH_BRASK_nSetBraskDesignation(d, (braskDesignationType)Enum(braskNamesDesignation, arg(1), &ok), CbResult,
                                                  nullptr);
  else if (c == "reverseBraskDesignation") sent = U_BLUETOOTH_BRASK_nReverseBraskDesignation(d, CbResult, nullptr);
  else if (c == "setManualMode")
    sent = U_BLUETOOTH_BRASK_nSetManualMode(d, (braskTargetType)Enum(braskNamesTarget, arg(1), &ok), arg(2) == "on", CbResult,
                                            nullptr);
  else if (c == "forgetDevice") {
    BD_ADDR_t mac{};
    ok = Mac(arg(1), &mac);
    // The address is passed by pointer, so the command is sent only after it has been parsed in
    // full.
    if (ok) sent = U_BLUETOOTH_BRASK_nForgetDevice(d, &mac, CbResult, nullptr);
  } else if (c == "getDeviceInfo") sent = U_BLUETOOTH_BRASK_nGetDeviceInfo(d, CbInfo, nullptr);
  else if (c == "startSwUpdate") sent = U_BLUETOOTH_BRASK_nStartSwUpdate(d, CbSw, atoi(arg(1).c_str()), nullptr);
  else if (c == "queryPort") sent = U_BLUETOOTH_BRASK_nQueryPort(d, atoi(arg(1).c_str()), CbInfo, nullptr);
  else if (c == "disconnectPort") sent = U_BLUETOOTH_BRASK_nDisconnectPort(d, atoi(arg(1).c_str()), CbInfo, nullptr);
  else if (c == "authChallenge")
    sent = U_BLUETOOTH_BRASK_nSendAuthenticationCommand(d, CbAuth, atoi(arg(1).c_str()), strtoull(arg(2).c_str(), nullptr, 10),
                                                        nullptr);
  else if (c == "setDeviceInfo") {
    BD_ADDR_t mac{};
    // Six words are the command and its five arguments. This assignment must stay ahead of the
    // Enum call, since it would overwrite a failure recorded there.
    ok = Mac(arg(1), &mac) && a.size() >= 6;
    const int peer = Enum(braskNamesPeer, arg(2), &ok);
    // Hands the data to the engine without sending a command, so sent stays 0 and no send failure
    // can be reported.
    if (ok) U_BLUETOOTH_BRASK_nSetDeviceInfo(&mac, (braskPeerType)peer, arg(3).c_str(), arg(4).c_str(), atoi(arg(5).c_str()));
  } else ok = false;
  // A line that wasn't understood is reported as such, and a send failure only when the line
  // itself was good. Neither ends the program: only "quit" returns false.
  if (!ok) fprintf(s_out, "script: %s?\n", line.c_str());
  else if (sent != 0) fprintf(s_out, "send failed: %s\n", c.c_str());
  fflush(s_out);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The order matters: the real standard output is duplicated first, and only then is descriptor 1
  // pointed at standard error. The other way round, the results would end up among the log lines.
  s_out = fdopen(dup(1), "w");
  dup2(2, 1);
  if (s_out == nullptr) return 1;
  setvbuf(s_out, nullptr, _IOLBF, 0);
  std::string path, scriptFile;
  braskAddress dest{};
  // The default address, which reads 01:02:03:04:05:06 as text because the bytes are stored in
  // reverse.
  dest.addr = BD_ADDR_t{0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
  dest.nChannel = 1;
  // A --tick value that is zero, negative or not a number falls back to 1000 as well, so nextTick
  // moves forward on every tick.
  int tickMs = 1000;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    // Each option that takes a value tests that one follows. As the last argument it matches no
    // branch and ends in the usage text.
    if (a == "--connect" && i + 1 < argc) path = argv[++i];
    else if (a == "--addr" && i + 1 < argc) {
      if (!Mac(argv[++i], &dest.addr)) return 2;
    } else if (a == "--channel" && i + 1 < argc) dest.nChannel = atoi(argv[++i]);
    else if (a == "--tick" && i + 1 < argc) tickMs = atoi(argv[++i]) > 0 ? atoi(argv[i]) : 1000;
    else if (a[0] != '-' && scriptFile.empty()) scriptFile = a;
    else {
      fprintf(stderr, "usage: brasklink --connect PATH [--addr AA:BB:CC:DD:EE:FF] [--channel N] [--tick MS] [SCRIPT]\n");
      return 2;
    }
  }
  // A path as long as sun_path is refused too, because the terminator needs the last byte;
  // snprintf would otherwise cut it and name another socket.
  if (path.empty() || path.size() >= sizeof(sockaddr_un::sun_path)) return 2;
  s_fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  snprintf(sa.sun_path, sizeof sa.sun_path, "%s", path.c_str());
  if (s_fd < 0 || connect(s_fd, (sockaddr*)&sa, sizeof sa) != 0) {
    perror("brasklink: connect");
    return 1;
  }
  // The engine is set up after the connection stands, and the link function is installed before
  // any script line runs, so the first command already has a working way out.
  U_BLUETOOTH_BRASK_vInit();
  U_BLUETOOTH_BRASK_nSetBraskControlMsgCallback(LinkSend, nullptr);
  std::deque<std::string> lines;
  // With a script file, standard input is never read: all the lines are queued up front. The
  // program then stays on the link after the last line, until "quit" or until the other side
  // closes.
  bool stdinOpen = scriptFile.empty();
  if (!scriptFile.empty()) {
    std::ifstream f(scriptFile);
    for (std::string l; std::getline(f, l);) lines.push_back(l);
  }
  // rx holds received bytes that don't yet form a whole message, and script holds typed text that
  // has no newline yet.
  std::string rx, script;
  long long waitUntil = 0, nextTick = NowMs() + tickMs;
  for (;;) {
    pollfd fds[2] = {{s_fd, POLLIN, 0}, {0, POLLIN, 0}};
    // With a count of 1 the entry for standard input is ignored. The limit of 20 ms wakes the loop
    // without any input, so ticks and the end of a wait are noticed soon after they fall due.
    poll(fds, stdinOpen ? 2 : 1, 20);
    // A hang-up is handled as readable, because the read below is what finds the end of the
    // stream.
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      char buf[4096];
      const ssize_t n = read(s_fd, buf, sizeof buf);
      if (n <= 0) {
        fprintf(s_out, "closed\n");
        break;
      }
      rx.append(buf, (size_t)n);
      int start = 0, size = 0;
      // The stream keeps no message borders: one read may bring several messages or a piece of
      // one. The loop takes out every complete message and leaves the rest for the next read.
      while (U_BLUETOOTH_BRASK_bCompleteBraskMessage((const U8*)rx.data(), (int)rx.size(), &start, &size)) {
        braskMessage m;
        // The link has a single peer, so the address that commands go to is also given as the
        // sender of what arrives.
        if (U_BLUETOOTH_BRASK_nParseBraskMessage(&dest, (const U8*)rx.data() + start, size, &m) == 0)
          U_BLUETOOTH_BRASK_nExecuteBraskMessage(&m);
        else
          fprintf(s_out, "refused\n");
        fflush(s_out);
        // Removes the message together with the bytes skipped before it: with start 3 and size 40,
        // 43 bytes go. This has to follow the parsing, which reads from rx.
        rx.erase(0, (size_t)(start + size));
      }
      // Puts a limit on data that never completes a message. Everything held is dropped, and the
      // search begins again with the next bytes.
      if (rx.size() > 65536) rx.clear();
    }
    if (stdinOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
      char buf[4096];
      const ssize_t n = read(0, buf, sizeof buf);
      // Only the reading of standard input ends here; the link stays in service. Left in the poll
      // set, a closed input would report ready each time and the loop would spin.
      if (n <= 0) stdinOpen = false;
      else script.append(buf, (size_t)n);
      size_t nl;
      // One read may hold several lines or part of one. Whole lines move to the queue without
      // their newline, and the remainder waits for more text.
      while ((nl = script.find('\n')) != std::string::npos) {
        lines.push_back(script.substr(0, nl));
        script.erase(0, nl + 1);
      }
    }
    const long long now = NowMs();
    if (now >= nextTick) {
      // Adding to the old deadline, not to the current time, keeps the rate from drifting: a tick
      // due at 5000 and served at 5012 is followed by one at 6000. After a long delay the missed
      // ticks are made up at one per pass.
      nextTick += tickMs;
      U_BLUETOOTH_BRASK_vTimerTick();
    }
    bool quit = false;
    // The time is compared again before each line, because the line just run may have been a
    // "wait" that moved the deadline.
    while (!lines.empty() && NowMs() >= waitUntil) {
      // Copied, not referenced, since pop_front destroys the element before Script reads the text.
      const std::string line = lines.front();
      lines.pop_front();
      if (!Script(line, &dest, &waitUntil)) {
        quit = true;
        break;
      }
    }
    // The break above leaves only the loop over the lines, so the flag carries the end out to the
    // main loop.
    if (quit) break;
  }
  close(s_fd);
  return 0;
}
