// motorpeer: the trolling motor's network link module played from the other side, for a
// person at a unit and for the tests. It listens on its own port, registers with the unit's
// motor link (TCP 50944), answers the version queries and the motor-init request, acknowledges
// the start-up list, sends a challenge enciphered under the link key and checks the answer,
// then reports status every second. Every message in both directions is printed on one line:
//   <ms> rx|tx 0x1C00NN NAME key=value ...
// with the enciphered commands deciphered (rx 0x1C0027 cmd 59 1 0 iv=0000000a), and
// "auth ok" or "auth bad" after the challenge's answer.
//
//   motorpeer [--unit ADDR] [--bind ADDR] [--port P] [--link V] [--features HEX] [--type T]
//             [--state S] [--versions C,R] [SCRIPT]
//
// Without --unit the unit is found by SLP ("service:Vectro.quellwave"), waiting up to a minute. Script lines (from
// SCRIPT, then standard input; "#" starts a comment):
//   wait MS | silent | resume | status PROP THRUST HEADING | ext ID=VALUE ... |
//   statuschange S P | opstatus CMD LAT LON TARGET D1 D2 BRG | gps LAT LON [SOG COG] |
//   heading DEG | config ID VALUE | screenshot FILE [CHUNK] | display N | challenge | quit
// Bad arguments: a usage line and status 2. A bad script line is printed and skipped.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "accessories/motor/u_qzcrypt.h"
#include "accessories/motor/vectro_msgs.h"
#include "board/util/u_aes.h"
#include "core/net/gmsg.h"
#include "core/slp/slp.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point s_start = Clock::now();
long Ms() { return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s_start).count()); }

struct Options {
  U32 unit = 0;      // network order; 0: find by SLP
  U32 bind = 0;      // network order
  U16 port = 40000;
  U32 link = 0x0202;
  U32 features = 7;
  U32 type = 5;
  U32 state = 3;
  U16 ctlVersion = 412, rmtVersion = 7;
  std::string script;
};

Options s_opt;
int s_out = -1;                 // our connection to the unit
std::vector<int> s_in;          // connections the unit opened to us
bool s_silent = false, s_reporting = false;
U8 s_key[16], s_chal[16];
bool s_keySet = false;
int s_exit = -1;

const char* Name(U32 id) {
  switch (id) {
    case GMSG_ID_STATUS: return "STATUS";
    case GMSG_ID_VECTRO_REGISTER: return "REGISTER";
    case GMSG_ID_VECTRO_REGISTER_ACK: return "REGISTER_ACK";
    case GMSG_ID_VECTRO_SWUPDATE: return "SWUPDATE";
    case GMSG_ID_VCTR_MOTOR_INIT: return "MOTOR_INIT";
    case GMSG_ID_VCTR_MOTORINIT_ACK: return "MOTORINIT_ACK";
    case GMSG_ID_VECTRO_STARTUP_CONFIG: return "STARTUP_CONFIG";
    case GMSG_ID_VECTRO_STARTUPCONFIG_ACK: return "STARTUPCONFIG_ACK";
    case GMSG_ID_VECTRO_CONFIG_ITEM: return "CONFIG_ITEM";
    case GMSG_ID_VECTRO_CONFIG_LIST: return "CONFIG_LIST";
    case GMSG_ID_VECTRO_ACK: return "ACK";
    case GMSG_ID_VECTRO_AUTH: return "AUTH";
    case GMSG_ID_VECTRO_STATUS_REPORT: return "STATUS_REPORT";
    case GMSG_ID_VECTRO_STATUS_ACK: return "STATUS_ACK";
    case GMSG_ID_VECTRO_EXT_STATUS: return "EXT_STATUS";
    case GMSG_ID_VECTRO_EXT_STATUS_ACK: return "EXT_STATUS_ACK";
    case GMSG_ID_VECTRO_STATUS_CHANGE: return "STATUS_CHANGE";
    case GMSG_ID_VECTRO_START_UPLOAD_ACK: return "START_UPLOAD_ACK";
    case GMSG_ID_VECTRO_COMMAND: return "COMMAND";
    case GMSG_ID_VECTRO_OPERATION_STATUS: return "OPERATION_STATUS";
    case GMSG_ID_VCTR_GPS_DATA: return "GPS_DATA";
    case GMSG_ID_VCTR_HDG_DATA: return "HDG_DATA";
    case GMSG_ID_VCTR_PATTERN_MODE: return "PATTERN_MODE";
    case GMSG_ID_VCTR_U_NAME_CHANGE: return "NAME_CHANGE";
    case GMSG_ID_VECTRO_SCREENSHOT: return "SCREENSHOT";
    default: return "OTHER";
  }
}

std::string Id4(U32 id) {
  std::string s;
  for (int i = 0; i < 4; i++) {
    const char c = static_cast<char>(id >> (8 * i));
    s += (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}
U32 Fcid(const std::string& s) {
  U32 v = 0;
  for (int i = 0; i < 4 && i < static_cast<int>(s.size()); i++) v |= static_cast<U32>(static_cast<U8>(s[i])) << (8 * i);
  return v;
}

GMSG_ADDRESS Own() {
  GMSG_ADDRESS a{};
  GMSG_vMakeSocketAddress(&a, s_opt.bind, s_opt.port);
  return a;
}

bool WriteAll(int fd, const U8* p, size_t n) {
  while (n > 0) {
    const ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool Connect(void) {
  if (s_out >= 0) return true;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = s_opt.bind;
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    close(fd);
    return false;
  }
  sa.sin_addr.s_addr = s_opt.unit;
  sa.sin_port = htons(VECTRO_TCP_PORT);
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    close(fd);
    return false;
  }
  s_out = fd;
  return true;
}

// Sends one message (body packed by its descriptor) and prints it with the given text.
void Send(U32 id, const G_DATA_TYPE* type, void* body, const std::string& text) {
  std::vector<U8> packed(GMSG_MAX_BODY < 65536 ? GMSG_MAX_BODY : 65536);
  int size = 0;
  if (type != nullptr) {
    void* raw = packed.data();
    int remaining = static_cast<int>(packed.size()), used = 0;
    size = type->pfSerialize(body, &raw, &remaining, &used, type);
    if (size < 0) {
      printf("%ld error 0x%06X cannot pack\n", Ms(), id);
      return;
    }
  }
  GMSG_HEADER h{};
  h.u32MsgSignature = GMSG_SIGNATURE;
  h.u32MsgId = id;
  h.u32MsgSize = static_cast<U32>(size);
  h.SrcAddress = Own();
  GMSG_vMakeSocketAddress(&h.DstAddress, s_opt.unit, VECTRO_TCP_PORT);
  h.u64Token = 0;
  h.__u64ReplyToken = GMSG_NO_REPLY_TOKEN;
  U8 wire[GMSG_HEADER_SIZE];
  GMSG_vHeaderToWire(&h, wire);
  if (!Connect() || !WriteAll(s_out, wire, sizeof wire) || !WriteAll(s_out, packed.data(), static_cast<size_t>(size))) {
    printf("%ld error 0x%06X not sent\n", Ms(), id);
    if (s_out >= 0) close(s_out);
    s_out = -1;
    return;
  }
  printf("%ld tx 0x%06X %s%s%s\n", Ms(), id, Name(id), text.empty() ? "" : " ", text.c_str());
  fflush(stdout);
}

void SendU32(U32 id, U32 v) {
  char t[32];
  snprintf(t, sizeof t, "value=%u", v);
  Send(id, &DT_UNSIGNED32, &v, t);
}

void SendList(U32 id, U32 stamp, std::vector<GMSG_VECTRO_DBCONFIG> items) {
  GMSG_VECTRO_CFGLIST l{stamp, static_cast<U32>(items.size()), {static_cast<int>(items.size()), items.data()}};
  std::string t = "stamp=" + std::to_string(stamp);
  for (const auto& i : items) t += " " + Id4(i.tConfigId) + "=" + std::to_string(i.u32ConfigValu);
  if (id == GMSG_ID_VECTRO_EXT_STATUS) {
    t = "stamp=0";
    for (const auto& i : items) {
      char b[48];
      snprintf(b, sizeof b, " 0x%08X=%u", i.tConfigId, i.u32ConfigValu);
      t += b;
    }
  }
  Send(id, &DT_VECTRO_CFGLIST, &l, t);
}

void Challenge(void) {
  std::random_device rd;
  QZCRYPT_AUTH a{};
  for (U8& b : a.au8Random) b = static_cast<U8>(rd());
  for (U8& b : a.au8Key) b = static_cast<U8>(rd());
  for (U8& b : a.au8Chal) b = static_cast<U8>(rd());
  memcpy(s_key, a.au8Key, 16);
  memcpy(s_chal, a.au8Chal, 16);
  U_QZCRYPT_vSetDataKey(s_key);
  U_QZCRYPT_vSetIVector(a.au8Random);
  s_keySet = true;
  U_QZCRYPT_vEncryptAuth(&a);
  Send(GMSG_ID_VECTRO_AUTH, &DT_VECTRO_AUTH, &a, "challenge");
}

void Register(void) {
  GMSG_VECTRO_REGISTER r{s_opt.link << 16, s_opt.port};
  char t[64];
  snprintf(t, sizeof t, "version=0x%08X port=%u", r.u32version, r.u32tcpPort);
  Send(GMSG_ID_VECTRO_REGISTER, &DT_VECTRO_REGISTER, &r, t);
}

// Reads a received body through a descriptor; the caller releases it.
void* Read(const G_DATA_TYPE* t, std::vector<U8>& body) {
  void* rec = nullptr;
  int remaining = static_cast<int>(body.size()), size = 0;
  if (t->pfDeserialize(&rec, body.empty() ? nullptr : body.data(), &remaining, &size, t) < 0) {
    if (rec != nullptr) t->pfDeallocate(rec, TRUE, t);
    return nullptr;
  }
  return rec;
}

void Handle(const GMSG_HEADER& h, std::vector<U8>& body) {
  const U32 id = h.u32MsgId;
  std::string text;
  char b[160];
  switch (id) {
    case GMSG_ID_VECTRO_REGISTER_ACK:
    case GMSG_ID_VECTRO_STATUS_ACK:
    case GMSG_ID_VECTRO_ACK:
    case GMSG_ID_VCTR_MOTOR_INIT:
    case GMSG_ID_VECTRO_START_UPLOAD_ACK:
      if (auto* v = static_cast<U32*>(Read(&DT_UNSIGNED32, body))) {
        snprintf(b, sizeof b, "value=%u (0x%08X)", *v, *v);
        text = b;
        DT_UNSIGNED32.pfDeallocate(v, TRUE, &DT_UNSIGNED32);
      }
      break;
    case GMSG_ID_VECTRO_SWUPDATE:
      if (auto* s = static_cast<GMSG_VECTRO_SWUPD*>(Read(&DT_VECTRO_SWUPD, body))) {
        snprintf(b, sizeof b, "sub=%u file=%u version=%u", s->u8SubCmd, s->u8FileId, s->u16Version);
        text = b;
        GMSG_VECTRO_SWUPD answer = *s;
        DT_VECTRO_SWUPD.pfDeallocate(s, TRUE, &DT_VECTRO_SWUPD);
        printf("%ld rx 0x%06X %s %s\n", Ms(), id, Name(id), text.c_str());
        if (answer.u8SubCmd == VECTRO_SWUPD_HAVE_VERSION) {
          answer.u16Version = answer.u8FileId == VECTRO_FILE_REMOTE ? s_opt.rmtVersion : s_opt.ctlVersion;
          snprintf(b, sizeof b, "sub=0 file=%u version=%u", answer.u8FileId, answer.u16Version);
          Send(GMSG_ID_VECTRO_SWUPDATE, &DT_VECTRO_SWUPD, &answer, b);
        }
        return;
      }
      break;
    case GMSG_ID_VECTRO_STARTUP_CONFIG:
    case GMSG_ID_VECTRO_EXT_STATUS_ACK:
    case GMSG_ID_VECTRO_CONFIG_LIST:
      if (auto* l = static_cast<GMSG_VECTRO_CFGLIST*>(Read(&DT_VECTRO_CFGLIST, body))) {
        text = "stamp=" + std::to_string(l->u32TimeStamp) + " count=" + std::to_string(l->daConfigItems.nElements);
        const auto* items = static_cast<GMSG_VECTRO_DBCONFIG*>(l->daConfigItems.pElements);
        for (int i = 0; i < l->daConfigItems.nElements; i++) {
          if (id == GMSG_ID_VECTRO_EXT_STATUS_ACK) {
            snprintf(b, sizeof b, " 0x%08X=%u", items[i].tConfigId, items[i].u32ConfigValu);
            text += b;
          } else {
            text += " " + Id4(items[i].tConfigId) + "=" + std::to_string(items[i].u32ConfigValu);
          }
        }
        DT_VECTRO_CFGLIST.pfDeallocate(l, TRUE, &DT_VECTRO_CFGLIST);
      }
      break;
    case GMSG_ID_VECTRO_CONFIG_ITEM:
      if (auto* c = static_cast<GMSG_VECTRO_CFGITEM*>(Read(&DT_VECTRO_CFGITEM, body))) {
        text = "stamp=" + std::to_string(c->u32TimeStamp) + " " + Id4(c->tConfigId) + "=" + std::to_string(c->u32ConfigValu);
        DT_VECTRO_CFGITEM.pfDeallocate(c, TRUE, &DT_VECTRO_CFGITEM);
      }
      break;
    case GMSG_ID_VECTRO_COMMAND: {
      U8 iv[16] = {};
      if (body.size() >= 32 && s_keySet) {
        // The vector of the frame: its first block, deciphered.
        U32 rk[44];
        const int rounds = U_AES_nSetupDecrypt(rk, s_key, 128);
        U_AES_vDecrypt(rk, rounds, body.data(), iv);
      }
      if (auto* c = s_keySet ? static_cast<GMSG_VECTRO_CMD*>(Read(&DT_VECTRO_COMMAND, body)) : nullptr) {
        snprintf(b, sizeof b, "cmd %u %u %u iv=%02x%02x%02x%02x", c->u32Command, c->u32CmdParam1, c->u32CmdParam2,
                 iv[3], iv[2], iv[1], iv[0]);
        text = b;
        DT_VECTRO_COMMAND.pfDeallocate(c, TRUE, &DT_VECTRO_COMMAND);
      } else {
        text = "cmd unreadable bytes=" + std::to_string(body.size());
      }
      break;
    }
    case GMSG_ID_VECTRO_AUTH: {
      if (body.size() != sizeof(QZCRYPT_AUTH)) {
        text = "bytes=" + std::to_string(body.size());
        break;
      }
      QZCRYPT_AUTH a;
      memcpy(&a, body.data(), sizeof a);
      U_QZCRYPT_vDecryptAuth(&a);
      U8 expect[16];
      U32 rk[44];
      const int rounds = U_AES_nSetupEncrypt(rk, s_key, 128);
      U_AES_vEncrypt(rk, rounds, s_chal, expect);
      const bool ok = s_keySet && memcmp(a.au8Chal, expect, 16) == 0 && memcmp(a.au8Key, s_key, 16) == 0;
      printf("%ld rx 0x%06X %s answer\n", Ms(), id, Name(id));
      printf("%ld auth %s\n", Ms(), ok ? "ok" : "bad");
      fflush(stdout);
      if (ok) s_reporting = true;
      return;
    }
    case GMSG_ID_VCTR_U_NAME_CHANGE:
      if (auto* n = static_cast<GMSG_VCTR_U_NAME_CHANGE*>(Read(&DT_VCTR_U_NAME_CHANGE, body))) {
        text = "name=";
        for (U16 ch : n->uName) {
          if (ch == 0) break;
          text += ch < 128 ? static_cast<char>(ch) : '?';
        }
        DT_VCTR_U_NAME_CHANGE.pfDeallocate(n, TRUE, &DT_VCTR_U_NAME_CHANGE);
      }
      break;
    default:
      text = "bytes=" + std::to_string(body.size());
      break;
  }
  printf("%ld rx 0x%06X %s%s%s\n", Ms(), id, Name(id), text.empty() ? "" : " ", text.c_str());
  fflush(stdout);
  if (id == GMSG_ID_VCTR_MOTOR_INIT) {
    SendList(GMSG_ID_VCTR_MOTORINIT_ACK, 0,
             {{Fcid("IITL"), 1}, {Fcid("IPJG"), 1}, {Fcid("IICL"), 0}, {Fcid("IIPL"), 0}, {Fcid("IIFS"), s_opt.features},
              {Fcid("IIMS"), s_opt.state}, {Fcid("IIMT"), s_opt.type}});
  } else if (id == GMSG_ID_VECTRO_STARTUP_CONFIG) {
    // The challenge first: the unit's answer to the acknowledgement is an enciphered command.
    Challenge();
    SendU32(GMSG_ID_VECTRO_STARTUPCONFIG_ACK, 1);
  } else if (id == GMSG_ID_VECTRO_REGISTER_ACK && (s_opt.link <= 513)) {
    // An older link has no motor-init exchange: the status reports begin after the challenge.
    Challenge();
  }
}

// Reads whatever a connection of the unit has: whole messages.
bool Pump(int fd, std::vector<U8>& pending) {
  U8 buf[8192];
  const ssize_t n = recv(fd, buf, sizeof buf, 0);
  if (n <= 0) return false;
  pending.insert(pending.end(), buf, buf + n);
  while (pending.size() >= GMSG_HEADER_SIZE) {
    GMSG_HEADER h;
    GMSG_vHeaderFromWire(pending.data(), &h);
    if (h.u32MsgSignature != GMSG_SIGNATURE || h.u32MsgSize > GMSG_MAX_BODY) return false;
    if (pending.size() < GMSG_HEADER_SIZE + h.u32MsgSize) break;
    std::vector<U8> body(pending.begin() + GMSG_HEADER_SIZE, pending.begin() + GMSG_HEADER_SIZE + h.u32MsgSize);
    pending.erase(pending.begin(), pending.begin() + GMSG_HEADER_SIZE + h.u32MsgSize);
    Handle(h, body);
  }
  return true;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  std::string s;
  while (in >> s) {
    if (s[0] == '#') break;
    w.push_back(s);
  }
  return w;
}

bool Num(const std::string& s, double* d) {
  char* end = nullptr;
  errno = 0;
  *d = strtod(s.c_str(), &end);
  return errno == 0 && end != s.c_str() && *end == '\0' && std::isfinite(*d);
}
bool U(const std::string& s, U32* v) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long x = strtoull(s.c_str(), &end, 0);
  if (errno != 0 || end == s.c_str() || *end != '\0' || x > 0xFFFFFFFFull || s[0] == '-') return false;
  *v = static_cast<U32>(x);
  return true;
}

U8 s_prop = 1, s_thrust = 0;
U16 s_heading = 0;

void SendStatus(void) {
  GMSG_VECTRO_STATUS st{};
  st.u8PropStatus = s_prop;
  st.u8PropThrust = s_thrust;
  st.u16MotorHeading = s_heading;
  char t[80];
  snprintf(t, sizeof t, "prop=%u thrust=%u heading=%u", s_prop, s_thrust, s_heading);
  Send(GMSG_ID_VECTRO_STATUS_REPORT, &DT_VECTRO_STATUS, &st, t);
}

// Runs one script line; returns a wait in milliseconds (0 for none).
long Line(const std::string& line) {
  const auto w = Words(line);
  if (w.empty()) return 0;
  const std::string& v = w[0];
  double d[8] = {};
  U32 u[8] = {};
  auto bad = [&] {
    printf("%ld motorpeer: %s: bad line\n", Ms(), line.c_str());
    return 0L;
  };
  if (v == "wait" && w.size() == 2 && U(w[1], &u[0])) return static_cast<long>(u[0]);
  if (v == "silent" && w.size() == 1) {
    s_silent = true;
  } else if (v == "resume" && w.size() == 1) {
    s_silent = false;
  } else if (v == "quit") {
    s_exit = 0;
  } else if (v == "challenge" && w.size() == 1) {
    Challenge();
  } else if (v == "status" && w.size() == 4 && U(w[1], &u[0]) && U(w[2], &u[1]) && U(w[3], &u[2])) {
    s_prop = static_cast<U8>(u[0]);
    s_thrust = static_cast<U8>(u[1]);
    s_heading = static_cast<U16>(u[2]);
    SendStatus();
  } else if (v == "ext" && w.size() >= 2) {
    std::vector<GMSG_VECTRO_DBCONFIG> items;
    for (size_t i = 1; i < w.size(); i++) {
      const size_t eq = w[i].find('=');
      U32 id = 0, val = 0;
      if (eq == std::string::npos || !U(w[i].substr(0, eq), &id) || !U(w[i].substr(eq + 1), &val)) return bad();
      items.push_back({id, val});
    }
    SendList(GMSG_ID_VECTRO_EXT_STATUS, 0, items);
  } else if (v == "statuschange" && w.size() == 3 && U(w[1], &u[0]) && U(w[2], &u[1]) && u[0] < 0x10000 && u[1] < 0x10000) {
    SendU32(GMSG_ID_VECTRO_STATUS_CHANGE, u[0] << 16 | u[1]);
  } else if (v == "opstatus" && w.size() == 8 && U(w[1], &u[0]) && Num(w[2], &d[0]) && Num(w[3], &d[1]) &&
             U(w[4], &u[1]) && U(w[5], &u[2]) && U(w[6], &u[3]) && U(w[7], &u[4])) {
    GMSG_VECTRO_OPSTATUS o{u[0], static_cast<S32>(d[0] * 6000000.0), static_cast<S32>(d[1] * 6000000.0), u[1], u[2], u[3], u[4]};
    Send(GMSG_ID_VECTRO_OPERATION_STATUS, &DT_VECTRO_OPSTATUS, &o, line.substr(9));
  } else if (v == "gps" && (w.size() == 3 || w.size() == 5) && Num(w[1], &d[0]) && Num(w[2], &d[1]) &&
             (w.size() == 3 || (Num(w[3], &d[2]) && Num(w[4], &d[3])))) {
    GMSG_VCTR_GPS_DATA g{};
    g.u32FixFlags = 0x33;
    g.u32UTCtime = static_cast<U32>(time(nullptr));
    g.s32Latitude = static_cast<S32>(d[0] * 6000000.0);
    g.s32Longitude = static_cast<S32>(d[1] * 6000000.0);
    g.s32SOG = static_cast<S32>(d[2] * 100.0);
    g.s32COG = static_cast<S32>(d[3]);
    g.u32EPE = 2500;
    g.u32HDOP = 90;
    Send(GMSG_ID_VCTR_GPS_DATA, &DT_VCTR_GPS_DATA, &g, line.substr(4));
  } else if (v == "heading" && w.size() == 2 && Num(w[1], &d[0])) {
    GMSG_VCTR_HDG_DATA h{0, static_cast<S32>(std::lround(d[0] * 10.0)), 0, 0};
    Send(GMSG_ID_VCTR_HDG_DATA, &DT_VCTR_HDG_DATA, &h, "heading=" + w[1]);
  } else if (v == "config" && w.size() == 3 && w[1].size() == 4 && U(w[2], &u[0])) {
    GMSG_VECTRO_CFGITEM c{static_cast<U32>(time(nullptr)), Fcid(w[1]), u[0]};
    Send(GMSG_ID_VECTRO_CONFIG_ITEM, &DT_VECTRO_CFGITEM, &c, w[1] + "=" + w[2]);
  } else if (v == "display" && w.size() == 2 && U(w[1], &u[0]) && u[0] < 0x10000) {
    SendU32(GMSG_ID_VECTRO_STATUS_CHANGE, 39u << 16 | u[0]);
  } else if (v == "screenshot" && (w.size() == 2 || (w.size() == 3 && U(w[2], &u[0]) && u[0] > 0))) {
    std::ifstream in(w[1], std::ios::binary);
    if (!in) return bad();
    std::vector<U8> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const U32 chunk = w.size() == 3 ? u[0] : 1024;
    GMSG_VECTRO_SCREENSHOT s{0, static_cast<U32>(image.size()), {0, nullptr}};
    Send(GMSG_ID_VECTRO_SCREENSHOT, &DT_VECTRO_SCREENSHOT, &s, "begin length=" + std::to_string(image.size()));
    for (U32 off = 0; off < image.size(); off += chunk) {
      const U32 n = std::min<U32>(chunk, static_cast<U32>(image.size()) - off);
      GMSG_VECTRO_SCREENSHOT c{1, off, {static_cast<int>(n), image.data() + off}};
      Send(GMSG_ID_VECTRO_SCREENSHOT, &DT_VECTRO_SCREENSHOT, &c, "data offset=" + std::to_string(off) + " length=" + std::to_string(n));
    }
    GMSG_VECTRO_SCREENSHOT e{2, 0, {0, nullptr}};
    Send(GMSG_ID_VECTRO_SCREENSHOT, &DT_VECTRO_SCREENSHOT, &e, "end");
  } else {
    return bad();
  }
  return 0;
}

bool Addr(const char* s, U32* out) {
  in_addr a{};
  if (inet_pton(AF_INET, s, &a) != 1) return false;
  *out = a.s_addr;
  return true;
}

// Finds the unit by SLP: the address of the first "service:Vectro.quellwave" URL.
SLPBoolean Found(SLPHandle, const char* url, unsigned short, SLPError err, void* cookie) {
  if (err != SLP_OK || url == nullptr) return SLP_FALSE;
  const char* p = strstr(url, "://");
  if (p == nullptr) return SLP_TRUE;
  std::string host(p + 3);
  host = host.substr(0, host.find(':'));
  Addr(host.c_str(), static_cast<U32*>(cookie));
  return SLP_FALSE;
}

int Usage(void) {
  fprintf(stderr,
          "usage: motorpeer [--unit ADDR] [--bind ADDR] [--port P] [--link V] [--features HEX] [--type T] "
          "[--state S] [--versions C,R] [SCRIPT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  Addr("127.0.0.1", &s_opt.bind);
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    U32 v = 0;
    if (a == "--unit" && next && Addr(next, &s_opt.unit)) {
      i++;
    } else if (a == "--bind" && next && Addr(next, &s_opt.bind)) {
      i++;
    } else if (a == "--port" && next && U(next, &v) && v > 0 && v < 65536) {
      s_opt.port = static_cast<U16>(v);
      i++;
    } else if (a == "--link" && next && U(next, &v) && v < 65536) {
      s_opt.link = v;
      i++;
    } else if (a == "--features" && next && U(std::string("0x") + next, &v)) {
      s_opt.features = v;
      i++;
    } else if (a == "--type" && next && U(next, &v)) {
      s_opt.type = v;
      i++;
    } else if (a == "--state" && next && U(next, &v)) {
      s_opt.state = v;
      i++;
    } else if (a == "--versions" && next && strchr(next, ',') != nullptr) {
      U32 c = 0, r = 0;
      const std::string s = next;
      if (!U(s.substr(0, s.find(',')), &c) || !U(s.substr(s.find(',') + 1), &r) || c > 0xFFFF || r > 0xFFFF) return Usage();
      s_opt.ctlVersion = static_cast<U16>(c);
      s_opt.rmtVersion = static_cast<U16>(r);
      i++;
    } else if (a[0] != '-' && s_opt.script.empty()) {
      s_opt.script = a;
    } else {
      return Usage();
    }
  }
  std::deque<std::string> lines;
  if (!s_opt.script.empty()) {
    std::ifstream in(s_opt.script);
    if (!in) return Usage();
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  U_QZCRYPT_vInit();
  if (s_opt.unit == 0) {
    SLPHandle h = nullptr;
    if (SLPOpen("en", SLP_FALSE, &h) == SLP_OK) {
      for (int i = 0; i < 120 && s_opt.unit == 0; i++) {  // a minute: the unit may still be starting
        SLPFindSrvs(h, "service:Vectro.quellwave", "", "", Found, &s_opt.unit);
        if (s_opt.unit == 0) usleep(500000);
      }
      SLPClose(h);
    }
    if (s_opt.unit == 0) {
      fprintf(stderr, "motorpeer: no unit answers for service:Vectro.quellwave\n");
      return 1;
    }
  }
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = s_opt.bind;
  sa.sin_port = htons(s_opt.port);
  if (bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(listener, 8) != 0) {
    fprintf(stderr, "motorpeer: cannot listen on port %u: %s\n", s_opt.port, strerror(errno));
    return 1;
  }
  char unitText[32];
  inet_ntop(AF_INET, &s_opt.unit, unitText, sizeof unitText);
  printf("%ld unit %s:%u\n", Ms(), unitText, VECTRO_TCP_PORT);
  while (!Connect()) {
    usleep(200000);
  }
  Register();
  std::vector<std::vector<U8>> pending;
  std::vector<U8> outPending;  // the unit also answers on the connection we opened
  bool stdinOpen = true;
  std::string stdinBuf;
  long waitUntil = 0, nextStatus = Ms() + 1000;
  while (s_exit < 0) {
    std::vector<pollfd> fds = {{listener, POLLIN, 0}};
    if (stdinOpen && lines.empty()) fds.push_back({0, POLLIN, 0});
    const int out = s_out;
    if (out >= 0) fds.push_back({out, POLLIN, 0});
    const size_t outIndex = out >= 0 ? fds.size() - 1 : 0;
    const size_t firstIn = fds.size();
    for (int fd : s_in) fds.push_back({fd, POLLIN, 0});
    poll(fds.data(), fds.size(), 50);
    if (out >= 0 && (fds[outIndex].revents & (POLLIN | POLLHUP | POLLERR))) {
      if (!Pump(out, outPending)) {
        printf("%ld closed\n", Ms());
        close(out);
        if (s_out == out) s_out = -1;
        outPending.clear();
      }
    }
    if (fds[0].revents & POLLIN) {
      const int fd = accept(listener, nullptr, nullptr);
      if (fd >= 0) {
        s_in.push_back(fd);
        pending.emplace_back();
      }
    }
    if (stdinOpen && lines.empty() && fds.size() > 1 && fds[1].fd == 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
      char b[1024];
      const ssize_t n = read(0, b, sizeof b);
      if (n <= 0) {
        stdinOpen = false;
      } else {
        stdinBuf.append(b, static_cast<size_t>(n));
        for (size_t nl; (nl = stdinBuf.find('\n')) != std::string::npos;) {
          lines.push_back(stdinBuf.substr(0, nl));
          stdinBuf.erase(0, nl + 1);
        }
      }
    }
    for (size_t i = firstIn, k = 0; i < fds.size(); i++, k++) {
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        if (!Pump(fds[i].fd, pending[k])) {
          printf("%ld closed\n", Ms());
          close(fds[i].fd);
          s_in[k] = -1;
        }
      }
    }
    for (size_t k = s_in.size(); k-- > 0;) {
      if (s_in[k] < 0) {
        s_in.erase(s_in.begin() + static_cast<long>(k));
        pending.erase(pending.begin() + static_cast<long>(k));
      }
    }
    while (!lines.empty() && Ms() >= waitUntil && s_exit < 0) {
      const std::string l = lines.front();
      lines.pop_front();
      const long w = Line(l);
      if (w > 0) waitUntil = Ms() + w;
    }
    if (Ms() >= nextStatus) {
      nextStatus += 1000;
      if (s_reporting && !s_silent) SendStatus();
    }
  }
  return s_exit;
}
