// anchorpeer --listen PATH [--name S] [--serial S] [--depth L,R]: the anchor pair's side of the
// anchor link on a Unix stream socket (the stand-in of the Bluetooth serial channel). It answers
// every command as an anchor would, notifies its subscribers once a second, and from script lines
// on standard input sends "challenge KEY", "devinfo", "send TEXT", waits ("wait MS") and ends
// ("quit"). Every message is printed as "rx|tx METHOD KIND RESULT".
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>

#include "accessories/anchor/u_authentication.h"
#include "accessories/anchor/u_bluetooth_brask.h"
#include "accessories/anchor/u_bluetooth_brask_methods.h"
#include "accessories/anchor/u_modularmath.h"
#include "brask_tool_util.h"

namespace {

// Results go to standard output; the unit's log lines to standard error.
FILE* s_out = stdout;

using Clock = std::chrono::steady_clock;
// Steady clock, so the two-second moves, "wait" and the once-a-second notifications are not
// disturbed when the wall clock is set.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

int s_fd = -1;
U32 s_nextId = 1;
std::string s_name = "Anchor", s_serial = "QS0001";
// Index 0 is the left side and 1 the right, here and in s_state, s_stateDue and s_power.
int s_depth[2] = {120, 130};
braskModeType s_mode = braskModeStandard;
braskStateType s_state[2] = {braskStateHome, braskStateHome};
long long s_stateDue[2] = {0, 0};  // when a moving side arrives
braskLedType s_led = braskLedOff;
braskIntensityType s_ledIntensity = braskIntensityOff, s_panel = braskIntensityLow;
braskPowerType s_power[2] = {braskPowerOff, braskPowerOff};
U32 s_sub[5] = {0, 0, 0, 0, 0};  // subscription ids: mode, state, depth, leds, power (0: none)
// Must stay in the order of s_sub: Notify uses one index for both arrays.
const braskMethod s_subMethod[5] = {braskMethodNotifyBraskMode, braskMethodNotifyBraskState, braskMethodNotifyBraskDepth,
                                    braskMethodNotifyBraskLeds, braskMethodNotifyAccessoryPower};
// Id and plain number of the latest challenge sent. A new challenge replaces both, so a late
// answer to an earlier one is no longer judged.
U32 s_challengeId = 0;
U64 s_challengeX = 0;

// Prints and flushes the summary before writing, so the "tx" line is out before the other end can
// react to the message.
void Send(braskMessage* m) {
  U8 buf[2048];
  const int n = U_BLUETOOTH_BRASK_nComposeBraskMessage(m, buf, sizeof buf);
  if (n <= 0) {
    fprintf(s_out, "compose failed\n");
    return;
  }
  fprintf(s_out, "tx %s\n", BRASK_TOOL_Summary(m).c_str());
  fflush(s_out);
  // A stream socket may take fewer bytes than offered; the loop goes on from the first byte not
  // yet taken.
  for (int off = 0; off < n;) {
    const ssize_t w = write(s_fd, buf + off, (size_t)(n - off));
    if (w <= 0) return;
    off += (int)w;
  }
}

// Carries the command's own id and method, by which its sender can match the answer. The parameter
// mask stays 0 until Fill or the caller sets it.
braskMessage Reply(const braskMessage& cmd, braskResultCode result) {
  braskMessage r;
  memset(&r, 0, sizeof r);
  r.u32ApiVer = 1;
  r.u32MsgId = cmd.u32MsgId;
  r.eMsgType = braskMsgRsp;
  r.eBraskHeaderMask = braskHeaderMaskRsp;
  r.eBraskMethod = cmd.eBraskMethod;
  r.eBraskResult = result;
  return r;
}

// Fills the parameters a message of this method and kind carries from the anchors' state.
void Fill(braskMessage* m) {
  braskParams& p = m->sBraskParams;
  // The mask names the parameters that belong to this method and kind, so the lines below can set
  // every field without choosing. A negative answer is turned into an empty mask.
  p.eBraskParamMask = U_BLUETOOTH_BRASK_nExpectedParamMask(m->eBraskMethod, m->eMsgType);
  if (p.eBraskParamMask < 0) p.eBraskParamMask = 0;
  p.eMode = s_mode;
  p.eLeftState = s_state[0], p.eRightState = s_state[1];
  p.nLeftDepth = s_depth[0], p.nRightDepth = s_depth[1];
  p.eLedType = s_led, p.eLedIntensity = s_ledIntensity, p.ePanelIntensity = s_panel;
  p.eLeftAccessoryPower = s_power[0], p.eRightAccessoryPower = s_power[1];
  p.tBdMacAddress = BD_ADDR_t{0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
  p.ePeerType = braskPeerTypeBrask;
  snprintf(p.cDeviceName, sizeof p.cDeviceName, "%s", s_name.c_str());
  snprintf(p.cSerialNumber, sizeof p.cSerialNumber, "%s", s_serial.c_str());
  p.nVersion = 1100, p.nBattery = 87, p.bConnected = TRUE;
}

// The message carries the id of the command that subscribed, not a fresh one from s_nextId.
void Notify(int which) {
  if (s_sub[which] == 0) return;
  braskMessage n;
  memset(&n, 0, sizeof n);
  n.u32ApiVer = 1;
  n.u32MsgId = s_sub[which];
  n.eMsgType = braskMsgNotify;
  n.eBraskHeaderMask = braskHeaderMaskNotification;
  n.eBraskMethod = s_subMethod[which];
  Fill(&n);
  Send(&n);
}

// Starts a state on the targeted side or sides, replacing any move in progress. With due 0 no
// arrival is scheduled and the side keeps the state until another command changes it.
void Move(braskTargetType t, braskStateType moving, long long due) {
  for (int side = 0; side < 2; side++) {
    if (t != braskTargetAll && t != (side == 0 ? braskTargetLeft : braskTargetRight)) continue;
    s_state[side] = moving;
    s_stateDue[side] = due;
  }
}

// Changes the state first and fills the reply last, so the answer shows the new state: a deploy is
// answered with the side already deploying. Cases that set their own parameters send and return
// before Fill, which would overwrite their mask.
void Command(const braskMessage& cmd) {
  const braskParams& in = cmd.sBraskParams;
  braskMessage r = Reply(cmd, braskResultSuccess);
  switch (cmd.eBraskMethod) {
    case braskMethodSetBraskMode: s_mode = in.eMode; break;
    case braskMethodDeployBrask: Move(in.eTarget, braskStateDeploying, NowMs() + 2000); break;
    case braskMethodRetractBrask: Move(in.eTarget, braskStateRetracting, NowMs() + 2000); break;
    case braskMethodPauseBrask:
      for (int side = 0; side < 2; side++) {
        if (in.eTarget != braskTargetAll && in.eTarget != (side == 0 ? braskTargetLeft : braskTargetRight)) continue;
        // The due time must be cleared as well: the main loop would otherwise still let the side
        // arrive, and set it to home because its state is no longer deploying.
        if (s_state[side] == braskStateDeploying) s_state[side] = braskStatePausedDeploying, s_stateDue[side] = 0;
        if (s_state[side] == braskStateRetracting) s_state[side] = braskStatePausedRetracting, s_stateDue[side] = 0;
      }
      break;
    case braskMethodSetBraskLeds: s_led = in.eLedType, s_ledIntensity = in.eLedIntensity; break;
    // Steps through the values 0 to 3 and wraps: (3 + 1) % 4 is 0.
    case braskMethodCycleBraskLeds: s_led = (braskLedType)((s_led + 1) % 4); break;
    case braskMethodSetAccessoryPower:
      // Each side is skipped only when the target is the opposite one, so a target of both sides
      // sets both.
      if (in.eTarget != braskTargetRight) s_power[0] = in.eAccessoryPower;
      if (in.eTarget != braskTargetLeft) s_power[1] = in.eAccessoryPower;
      break;
    case braskMethodSetManualMode:
      if (in.bEnable) Move(in.eTarget, braskStateManual, 0);
      break;
    // The id of the enabling command becomes the subscription id; enabling again replaces it, and
    // 0 ends the notifications.
    case braskMethodNotifyBraskMode: s_sub[0] = in.bEnable ? cmd.u32MsgId : 0; break;
    case braskMethodNotifyBraskState: s_sub[1] = in.bEnable ? cmd.u32MsgId : 0; break;
    case braskMethodNotifyBraskDepth: s_sub[2] = in.bEnable ? cmd.u32MsgId : 0; break;
    case braskMethodNotifyBraskLeds: s_sub[3] = in.bEnable ? cmd.u32MsgId : 0; break;
    case braskMethodNotifyAccessoryPower: s_sub[4] = in.bEnable ? cmd.u32MsgId : 0; break;
    case braskMethodGetDeviceInfo: r.eBraskResult = braskResultNoMoreDevices; break;
    // One command gets two responses with the same id: for 1001 bytes the first reports 500, the
    // second 1001.
    case braskMethodStartSwUpdate: {
      // Progress at half, then the whole count with the update complete.
      r.sBraskParams.nNumBytes = in.nNumBytes / 2;
      r.sBraskParams.eBraskParamMask = braskParamMaskNumBytes;
      Send(&r);
      r.eBraskResult = braskResultUpdateComplete;
      r.sBraskParams.nNumBytes = in.nNumBytes;
      Send(&r);
      return;
    }
    case braskMethodAuthChallenge: {
      // The key number is checked before it is used; a refusal goes out with an empty parameter
      // mask.
      if (in.nKey < 0 || in.nKey >= AUTHENTICATION_KEY_COUNT) {
        r.eBraskResult = braskResultInvalidParameter;
        Send(&r);
        return;
      }
      U64 data = in.u64AuthData;
      // The returned array belongs to this code and is freed below. A null result is sent as 0.
      U64* plain = U_AUTHENTICATION_ullConvertToPlaintext(in.nKey, 1, &data);
      r.sBraskParams.eBraskParamMask = braskParamMaskData;
      r.sBraskParams.u64AuthData = plain != nullptr ? plain[0] : 0;
      free(plain);
      Send(&r);
      return;
    }
    default: break;
  }
  Fill(&r);
  Send(&r);
}

void Received(const braskMessage& m) {
  fprintf(s_out, "rx %s\n", BRASK_TOOL_Summary(&m).c_str());
  if (m.eMsgType == braskMsgCmd) {
    Command(m);
  } else if (m.eMsgType == braskMsgRsp && m.eBraskMethod == braskMethodAuthChallenge && m.u32MsgId == s_challengeId) {
    // The answer must report success, actually carry the data field and return the very number
    // that was encrypted.
    const bool ok = m.eBraskResult == braskResultSuccess && (m.sBraskParams.eBraskParamMask & braskParamMaskData) &&
                    m.sBraskParams.u64AuthData == s_challengeX;
    fprintf(s_out, "auth %s\n", ok ? "ok" : "bad");
  } else if (m.eMsgType == braskMsgRsp && m.eBraskMethod == braskMethodGetDeviceInfo) {
    fprintf(s_out, "devinfo %s\n", BRASK_TOOL_Params(&m.sBraskParams).c_str());
  }
  fflush(s_out);
}

// Takes the next id and leaves all parameters zero; the caller sets those it needs before Send.
braskMessage NewCommand(braskMethod method) {
  braskMessage c;
  memset(&c, 0, sizeof c);
  c.u32ApiVer = 1;
  c.u32MsgId = s_nextId++;
  c.eMsgType = braskMsgCmd;
  c.eBraskHeaderMask = braskHeaderMaskCmd;
  c.eBraskMethod = method;
  c.sBraskParams.eBraskParamMask = U_BLUETOOTH_BRASK_nExpectedParamMask(method, braskMsgCmd);
  return c;
}

// One script line; false ends the program.
bool Script(const std::string& line, long long* waitUntil) {
  // The width 31 leaves room for the terminating zero. A blank line leaves the word empty and is
  // passed over, as is one starting with "#".
  char word[32] = "";
  sscanf(line.c_str(), "%31s", word);
  const std::string w = word;
  if (w == "quit") return false;
  // Only sets the time: the main loop holds back further script lines until then but keeps
  // answering messages. For "wait 500" the number is read after the four letters.
  if (w == "wait") {
    *waitUntil = NowMs() + atol(line.c_str() + 4);
  } else if (w == "challenge") {
    const int key = atoi(line.c_str() + 9);
    if (U_AUTHENTICATION_psPublicKey(key) == nullptr) {
      fprintf(s_out, "challenge: no key %d\n", key);
      return true;
    }
    std::random_device rd;
    const RSA_PublicKey* k = U_AUTHENTICATION_psPublicKey(key);
    // The shift binds before the exclusive or. The remainder keeps the number below n, as RSA can
    // only give back numbers smaller than its modulus.
    s_challengeX = ((U64)rd() << 8 ^ rd()) % k->n;
    braskMessage c = NewCommand(braskMethodAuthChallenge);
    c.sBraskParams.nKey = key;
    // Encrypted with the public key, so the other end needs the private key to return the number.
    c.sBraskParams.u64AuthData = U_MODULARMATH_ullFastModularExponentiate(s_challengeX, k->e, k->n);
    s_challengeId = c.u32MsgId;
    Send(&c);
  } else if (w == "devinfo") {
    braskMessage c = NewCommand(braskMethodGetDeviceInfo);
    Send(&c);
  } else if (w == "send") {
    // Skips "send " and writes the rest as it stands, without framing or newline: "send abc" puts
    // three bytes on the link.
    const std::string text = line.size() > 5 ? line.substr(5) : "";
    fprintf(s_out, "tx raw %zu\n", text.size());
    if (write(s_fd, text.data(), text.size()) < 0) return false;
  } else if (!w.empty() && w[0] != '#') {
    fprintf(s_out, "script: %s?\n", line.c_str());
  }
  fflush(s_out);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The real standard output is duplicated before descriptor 1 is pointed at standard error. In
  // the other order s_out would also lead to standard error.
  s_out = fdopen(dup(1), "w");
  dup2(2, 1);
  if (s_out == nullptr) return 1;
  setvbuf(s_out, nullptr, _IOLBF, 0);
  std::string path;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--listen" && i + 1 < argc) path = argv[++i];
    else if (a == "--name" && i + 1 < argc) s_name = argv[++i];
    else if (a == "--serial" && i + 1 < argc) s_serial = argv[++i];
    else if (a == "--depth" && i + 1 < argc) sscanf(argv[++i], "%d,%d", &s_depth[0], &s_depth[1]);
    else {
      fprintf(stderr, "usage: anchorpeer --listen PATH [--name S] [--serial S] [--depth L,R]\n");
      return 2;
    }
  }
  // A path as long as the field is refused too, because the terminating zero needs a place.
  if (path.empty() || path.size() >= sizeof(sockaddr_un::sun_path)) {
    fprintf(stderr, "anchorpeer: --listen PATH is needed\n");
    return 2;
  }
  const int lfd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  snprintf(sa.sun_path, sizeof sa.sun_path, "%s", path.c_str());
  // A socket file left by an earlier run would make bind fail.
  unlink(path.c_str());
  if (lfd < 0 || bind(lfd, (sockaddr*)&sa, sizeof sa) != 0 || listen(lfd, 1) != 0) {
    perror("anchorpeer: listen");
    return 1;
  }
  fprintf(s_out, "listening %s\n", path.c_str());
  fflush(s_out);
  // Waits here for the single peer; script lines are not read before it connects.
  s_fd = accept(lfd, nullptr, nullptr);
  close(lfd);
  if (s_fd < 0) return 1;
  fprintf(s_out, "connected\n");
  fflush(s_out);
  std::string rx, script;
  std::deque<std::string> lines;
  bool stdinOpen = true;
  long long waitUntil = 0, nextSecond = NowMs() + 1000;
  for (;;) {
    pollfd fds[2] = {{s_fd, POLLIN, 0}, {0, POLLIN, 0}};
    // The 50 ms limit lets waits, arrivals and notifications come due without input. Once standard
    // input has ended it is left out, since its end would wake poll at once every time.
    poll(fds, stdinOpen ? 2 : 1, 50);
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      char buf[4096];
      const ssize_t n = read(s_fd, buf, sizeof buf);
      if (n <= 0) {
        fprintf(s_out, "closed\n");
        break;
      }
      rx.append(buf, (size_t)n);
      int start = 0, size = 0;
      // One read may hold several messages or part of one. Each pass removes the message and the
      // bytes before it, refused or not: start 3 and size 40 take 43 bytes. An incomplete rest
      // stays for the next read.
      while (U_BLUETOOTH_BRASK_bCompleteBraskMessage((const U8*)rx.data(), (int)rx.size(), &start, &size)) {
        braskMessage m;
        braskAddress src{};
        if (U_BLUETOOTH_BRASK_nParseBraskMessage(&src, (const U8*)rx.data() + start, size, &m) == 0) Received(m);
        else fprintf(s_out, "refused\n");
        fflush(s_out);
        rx.erase(0, (size_t)(start + size));
      }
      // Bounds what is kept when the bytes never form a complete message.
      if (rx.size() > 65536) rx.clear();
    }
    if (stdinOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
      char buf[4096];
      const ssize_t n = read(0, buf, sizeof buf);
      // The end of the script does not end the program; it runs on until "quit" or until the peer
      // closes.
      if (n <= 0) stdinOpen = false;
      else script.append(buf, (size_t)n);
      size_t nl;
      while ((nl = script.find('\n')) != std::string::npos) {
        lines.push_back(script.substr(0, nl));
        script.erase(0, nl + 1);
      }
    }
    const long long now = NowMs();
    bool quit = false;
    // A "wait" moves waitUntil past now, which stops this loop and leaves the later lines queued.
    while (!lines.empty() && now >= waitUntil) {
      const std::string line = lines.front();
      lines.pop_front();
      if (!Script(line, &waitUntil)) {
        quit = true;
        break;
      }
    }
    if (quit) break;
    for (int side = 0; side < 2; side++) {
      if (s_stateDue[side] == 0 || now < s_stateDue[side]) continue;
      s_stateDue[side] = 0;
      // Pausing and manual mode clear the due time, so a side arriving here is either deploying or
      // retracting.
      s_state[side] = s_state[side] == braskStateDeploying ? braskStateDeployed : braskStateHome;
    }
    if (now >= nextSecond) {
      // Adding to the planned time rather than to now keeps the pace from drifting: a round that
      // comes 40 ms late does not delay the next.
      nextSecond += 1000;
      for (int which = 0; which < 5; which++) Notify(which);
    }
  }
  close(s_fd);
  return 0;
}
