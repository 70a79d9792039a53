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
//   wait MS | wait auth (until the challenge is answered) | silent | resume | status PROP THRUST HEADING | ext ID=VALUE ... |
//   statuschange S P | opstatus CMD LAT LON TARGET D1 D2 BRG | gps LAT LON [SOG COG] |
//   heading DEG | config ID VALUE | screenshot FILE [CHUNK] | display N | challenge | quit
// and the navigation traffic (positions in degrees, point lists as LAT,LON words):
//   announce goto|gotokeepfix|keepfix NAME LAT LON [FLAGS] |
//   store-waypoint|upload-waypoint|delete-waypoint|update-waypoint NAME LAT LON [STATUS] |
//   route-add NAME LAT LON | follow-route NAME [FLAGS] LAT,LON ... |
//   update-route NAME TARGET [FLAGS] LAT,LON ... |
//   upload-track|store-track|follow-track|delete-track NAME [FLAGS] LAT,LON ... |
//   follow-contour|update-contour NAME FLAGS LAT,LON ... | record-start NAME LAT LON | name NAME |
//   get-waypoint SLOT | get-track SLOT | query waypoints|tracks RANGE SORT MASK LAT LON [REMOTE] |
//   get-waypoints START COUNT | autoupload | echo on|off
// With "echo on" (the default) it behaves like the motor: it announces every mode the unit asks
// for (go-to, hold, track, contour, route), answers an erase with status change 28, acknowledges
// the stores of an export and the marks of a multi-delete, and keeps what the unit exported for
// "autoupload" (sent when the unit's command 39 arrives, then command 40).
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
// Time base for the milliseconds printed on each log line and for the script waits and status
// deadlines in main. A steady clock keeps those intervals right when the wall clock is set;
// message timestamps use time() instead.
const Clock::time_point s_start = Clock::now();
long Ms() { return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s_start).count()); }

// Filled once by main from the command line. The two addresses stay in network order, so they go
// straight into sin_addr.s_addr without conversion, while the port is in host order and needs
// htons.
struct Options {
  U32 unit = 0;      // network order; 0: find by SLP
  U32 bind = 0;      // network order
  U16 port = 40000;
  // 0x0202 is 514, one above the 513 that Handle tests, so by default the unit must go through the
  // motor-init and start-up exchange before it is challenged.
  U32 link = 0x0202;
  // Parsed as hexadecimal by main and sent as item IIFS of the motor-init acknowledgement; type
  // and state go out in the same list as IIMT and IIMS.
  U32 features = 7;
  U32 type = 5;
  U32 state = 3;
  U16 ctlVersion = 412, rmtVersion = 7;
  std::string script;
};

Options s_opt;
// -1 while closed. Send closes it after a failed write, and the next Send opens it again through
// Connect.
int s_out = -1;                 // our connection to the unit
// Runs in parallel with the "pending" buffers in main: entry k of one belongs to entry k of the
// other, so both must grow and shrink together.
std::vector<int> s_in;          // connections the unit opened to us
// s_reporting turns true on the first good challenge answer and nothing sets it back. s_silent
// mutes the once-a-second report alone, and s_waitAuth holds back further script lines.
bool s_silent = false, s_reporting = false, s_waitAuth = false;
// Plain copies of the latest challenge. Handle needs them to check the answer and to decipher the
// first block of a command.
U8 s_key[16], s_chal[16];
// False until the first Challenge. Until then tracks and commands are neither sent nor read.
bool s_keySet = false;
// Negative keeps the main loop running; any other value ends it and becomes the process status.
int s_exit = -1;

// Serves the log alone. An id that isn't listed prints as OTHER, still with its number beside it,
// so nothing is lost.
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
    case GMSG_ID_VCTR_U_GOTO_WAYPOINT: return "GOTO_WAYPOINT";
    case GMSG_ID_VCTR_U_GOTO_KEEPFIX: return "GOTO_KEEPFIX";
    case GMSG_ID_VCTR_U_START_KEEPFIX: return "START_KEEPFIX";
    case GMSG_ID_VCTR_U_STORE_WAYPOINT: return "STORE_WAYPOINT";
    case GMSG_ID_VCTR_U_STORE_WP_ACK: return "STORE_WP_ACK";
    case GMSG_ID_VCTR_U_UPLOAD_WAYPT: return "UPLOAD_WAYPOINT";
    case GMSG_ID_VECTRO_UPLOAD_WP_ACK: return "UPLOAD_WP_ACK";
    case GMSG_ID_VCTR_U_DELETE_WAYPOINT: return "DELETE_WAYPOINT";
    case GMSG_ID_VECTRO_DELETE_WAYPT_ACK: return "DELETE_WAYPT_ACK";
    case GMSG_ID_VCTR_U_UPDATE_WAYPOINT: return "UPDATE_WAYPOINT";
    case GMSG_ID_VCTR_UPDATE_WAYPOINT_ACK: return "UPDATE_WAYPOINT_ACK";
    case GMSG_ID_VECTRO_GET_WAYPOINT_DATA: return "GET_WAYPOINT_DATA";
    case GMSG_ID_VCTR_U_ROUTE_ADD: return "ROUTE_ADD";
    case GMSG_ID_VECTRO_ROUTE_ADD_ACK: return "ROUTE_ADD_ACK";
    case GMSG_ID_VCTR_U_FOLLOW_ROUTE: return "FOLLOW_ROUTE";
    case GMSG_ID_VECTRO_FOLLOW_ROUTE_ACK: return "FOLLOW_ROUTE_ACK";
    case GMSG_ID_VCTR_U_UPDATE_ROUTE: return "UPDATE_ROUTE";
    case GMSG_ID_VECTRO_UPDATE_ROUTE_ACK: return "UPDATE_ROUTE_ACK";
    case GMSG_ID_VCTR_U_STORE_ROVELO: return "STORE_ROVELO";
    case GMSG_ID_VCTR_U_STORE_ROVELO_ACK: return "STORE_ROVELO_ACK";
    case GMSG_ID_VECTRO_UPLOAD_ROVELO: return "UPLOAD_ROVELO";
    case GMSG_ID_VECTRO_UPLOAD_RV_ACK: return "UPLOAD_RV_ACK";
    case GMSG_ID_VCTR_U_FOLLOW_ROVELO: return "FOLLOW_ROVELO";
    case GMSG_ID_VCTR_U_FOLLOW_ROVELO_ACK: return "FOLLOW_ROVELO_ACK";
    case GMSG_ID_VCTR_U_DELETE_ROVELO: return "DELETE_ROVELO";
    case GMSG_ID_VECTRO_DELETE_ROVELO_ACK: return "DELETE_ROVELO_ACK";
    case GMSG_ID_VECTRO_GET_ROVELO_DATA: return "GET_ROVELO_DATA";
    case GMSG_ID_VECTRO_ROVELO_DATA: return "ROVELO_DATA";
    case GMSG_ID_VCTR_U_FOLLOW_CONTOUR: return "FOLLOW_CONTOUR";
    case GMSG_ID_VECTRO_FOLLOW_CONTOUR_ACK: return "FOLLOW_CONTOUR_ACK";
    case GMSG_ID_VCTR_U_UPDATE_CONTOUR: return "UPDATE_CONTOUR";
    case GMSG_ID_VECTRO_UPDATE_CONTOUR_ACK: return "UPDATE_CONTOUR_ACK";
    case GMSG_ID_VCTR_U_START_RECORDING: return "START_RECORDING";
    case GMSG_ID_VECTRO_QUERY_WAYPOINTS: return "QUERY_WAYPOINTS";
    case GMSG_ID_VECTRO_WAYPOINT_INFO: return "WAYPOINT_INFO";
    case GMSG_ID_VECTRO_GET_WAYPOINTS: return "GET_WAYPOINTS";
    case GMSG_ID_VCTR_U_WAYPOINT_LIST: return "WAYPOINT_LIST";
    case GMSG_ID_VECTRO_QUERY_ROVELOS: return "QUERY_ROVELOS";
    case GMSG_ID_VCTR_U_ROVELO_LIST: return "ROVELO_LIST";
    case GMSG_ID_VCTR_U_MARKFOR_WAYPOINT: return "MARKFOR_WAYPOINT";
    case GMSG_ID_VECTRO_MARKFOR_RV_UID: return "MARKFOR_RV_UID";
    case GMSG_ID_VECTRO_MARKFOR_UID_ACK: return "MARKFOR_UID_ACK";
    case GMSG_ID_VECTRO_START_KF_ACK: return "START_KF_ACK";
    case GMSG_ID_VECTRO_GOTO_KF_ACK: return "GOTO_KF_ACK";
    default: return "OTHER";
  }
}

// Turns an id into its four characters, lowest byte first: 0x4C544949 gives "IITL". A byte outside
// printable ASCII becomes "?", so the text can't always be turned back into the id.
std::string Id4(U32 id) {
  std::string s;
  for (int i = 0; i < 4; i++) {
    const char c = static_cast<char>(id >> (8 * i));
    s += (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}
// The reverse of Id4: "IITL" gives 0x4C544949. A shorter string leaves the high bytes zero and
// characters past the fourth are ignored.
U32 Fcid(const std::string& s) {
  U32 v = 0;
  // The cast to U8 comes first because a plain char may be signed; a byte of 0x80 or more would
  // otherwise extend its sign over the higher bytes.
  for (int i = 0; i < 4 && i < static_cast<int>(s.size()); i++) v |= static_cast<U32>(static_cast<U8>(s[i])) << (8 * i);
  return v;
}

// The source address written into each header is the one we listen on, not the temporary port of
// the outgoing connection.
GMSG_ADDRESS Own() {
  GMSG_ADDRESS a{};
  GMSG_vMakeSocketAddress(&a, s_opt.bind, s_opt.port);
  return a;
}

// send() may take just part of the data, so this loops until all n bytes are gone. With n equal to
// 0, a message without a body, it succeeds at once.
bool WriteAll(int fd, const U8* p, size_t n) {
  while (n > 0) {
    // MSG_NOSIGNAL turns a write to a connection closed by the unit into an error return; the
    // default SIGPIPE would end the program.
    const ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Returns at once when the connection is open, so Send can call it before each message. On failure
// s_out stays -1 and a later call tries again.
bool Connect(void) {
  if (s_out >= 0) return true;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = s_opt.bind;
  // sin_port is still zero here, so the system picks a free source port while the source address
  // is the one from --bind. The same structure is then reused for the unit's address.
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
void Send(U32 id, const G_DATA_TYPE* type, void* body, const std::string& text, U64 token = 0) {
  std::vector<U8> packed(GMSG_MAX_BODY < 65536 ? GMSG_MAX_BODY : 65536);
  int size = 0;
  // A null type stands for a message with a header and no body; size then stays 0.
  if (type != nullptr) {
    void* raw = packed.data();
    int remaining = static_cast<int>(packed.size()), used = 0;
    size = type->pfSerialize(body, &raw, &remaining, &used, type);
    // Packing is finished before the first byte is written, so a body that can't be packed leaves
    // the connection as it was.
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
  // Most callers leave the token 0. The slot requests and the queries of NavLine carry a value in
  // it.
  h.u64Token = token;
  h.__u64ReplyToken = GMSG_NO_REPLY_TOKEN;
  U8 wire[GMSG_HEADER_SIZE];
  GMSG_vHeaderToWire(&h, wire);
  // The header must go out directly before its body. After a failure the stream may have stopped
  // in the middle of a message, so the connection is dropped instead of being used for the next
  // one. The failed message isn't repeated.
  if (!Connect() || !WriteAll(s_out, wire, sizeof wire) || !WriteAll(s_out, packed.data(), static_cast<size_t>(size))) {
    printf("%ld error 0x%06X not sent\n", Ms(), id);
    if (s_out >= 0) close(s_out);
    s_out = -1;
    return;
  }
  printf("%ld tx 0x%06X %s%s%s\n", Ms(), id, Name(id), text.empty() ? "" : " ", text.c_str());
  fflush(stdout);
}

// For bodies of one 32-bit word. Status changes pack two values into it, the status in the high 16
// bits and its parameter in the low 16.
void SendU32(U32 id, U32 v) {
  char t[32];
  snprintf(t, sizeof t, "value=%u", v);
  Send(id, &DT_UNSIGNED32, &v, t);
}

void SendList(U32 id, U32 stamp, std::vector<GMSG_VECTRO_DBCONFIG> items) {
  // The list borrows the storage of "items", which is this function's own copy and lives until
  // Send has packed it. The element count is given twice, once as a field and once in the array.
  GMSG_VECTRO_CFGLIST l{stamp, static_cast<U32>(items.size()), {static_cast<int>(items.size()), items.data()}};
  std::string t = "stamp=" + std::to_string(stamp);
  for (const auto& i : items) t += " " + Id4(i.tConfigId) + "=" + std::to_string(i.u32ConfigValu);
  // Extended status ids are given as numbers in the script, not as four characters, so the text is
  // built anew with the ids in hexadecimal.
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

// Starts a fresh session key. It replaces the earlier one at once, without waiting for the unit's
// answer, so from here on tracks and commands use the new key.
void Challenge(void) {
  std::random_device rd;
  QZCRYPT_AUTH a{};
  for (U8& b : a.au8Random) b = static_cast<U8>(rd());
  for (U8& b : a.au8Key) b = static_cast<U8>(rd());
  for (U8& b : a.au8Chal) b = static_cast<U8>(rd());
  // The key and the challenge are copied while they are still plain: the structure is enciphered
  // in place below and then sent.
  memcpy(s_key, a.au8Key, 16);
  memcpy(s_chal, a.au8Chal, 16);
  U_QZCRYPT_vSetDataKey(s_key);
  U_QZCRYPT_vSetIVector(a.au8Random);
  s_keySet = true;
  U_QZCRYPT_vEncryptAuth(&a);
  Send(GMSG_ID_VECTRO_AUTH, &DT_VECTRO_AUTH, &a, "challenge");
}

void Register(void) {
  // The link version sits in the high half of the word: 0x0202 becomes 0x02020000. The port tells
  // the unit where our listener is.
  GMSG_VECTRO_REGISTER r{s_opt.link << 16, s_opt.port};
  char t[64];
  snprintf(t, sizeof t, "version=0x%08X port=%u", r.u32version, r.u32tcpPort);
  Send(GMSG_ID_VECTRO_REGISTER, &DT_VECTRO_REGISTER, &r, t);
}

// Reads a received body through a descriptor; the caller releases it.
void* Read(const G_DATA_TYPE* t, std::vector<U8>& body) {
  void* rec = nullptr;
  int remaining = static_cast<int>(body.size()), size = 0;
  // An empty vector may have a null data pointer, so an empty body is passed explicitly as null
  // with 0 bytes remaining.
  if (t->pfDeserialize(&rec, body.empty() ? nullptr : body.data(), &remaining, &size, t) < 0) {
    // A descriptor may fail after it has allocated the record. Releasing it here means a caller
    // sees either a complete record or null.
    if (rec != nullptr) t->pfDeallocate(rec, TRUE, t);
    return nullptr;
  }
  return rec;
}


// ---- the navigation traffic ----

bool s_echo = true;
// Used as the origin of what we announce or echo. The "gps" script line changes it; the start
// values serve until then.
double s_lat = 25.5, s_lon = -80.25;  // the motor's own position (the last "gps" line)
// Grows by one for each store the unit sends while echo is on, repeated names included, and is
// emptied by the erase command.
std::vector<GMSG_VCTR_U_WAYPOINT> s_storedWaypoints;
// A track kept beyond the life of its message. body.daPoints still refers to the received record,
// which is released soon after, so the points are kept in "values" and daPoints must be set again
// before the body is sent.
struct StoredTrack {
  GMSG_VCTR_U_ROVELO body;
  std::vector<S32> values;
};
std::vector<StoredTrack> s_storedTracks;

S32 WireOf(double deg) { return static_cast<S32>(deg * 6000000.0); }
double DegOf(S32 wire) { return wire / 6000000.0; }

// Widens the name byte by byte and fills the rest with zeros. A name of "chars" bytes or more is
// cut and then has no closing zero.
void NameTo16(U16* out, int chars, const std::string& name) {
  for (int i = 0; i < chars; i++) out[i] = i < static_cast<int>(name.size()) ? static_cast<U8>(name[i]) : 0;
}
// Stops at a zero or after "chars" units, so a field filled to its end is read correctly. Units of
// 128 and above print as "?" to keep the log plain ASCII.
std::string Name16(const U16* in, int chars) {
  std::string t;
  for (int i = 0; i < chars && in[i] != 0; i++) t += in[i] < 128 ? static_cast<char>(in[i]) : '?';
  return t;
}

std::string WaypointText(const GMSG_VCTR_U_WAYPOINT& w) {
  char b[200];
  snprintf(b, sizeof b, "flags=%08X name=\"%s\" lat=%.6f lon=%.6f icon=%u depth=%u status=%u", w.u32commFlags,
           Name16(w.uName, VECTRO_NAME_CHARS).c_str(), DegOf(w.s32coordY), DegOf(w.s32coordX), w.u8icon, w.u16depth,
           w.u8status);
  std::string t = b;
  // The origin is left out of the text when both its coordinates are zero, as in a waypoint made
  // by MakeWaypoint whose origin wasn't filled in.
  if (w.s32OriginPtX != 0 || w.s32OriginPtY != 0) {
    snprintf(b, sizeof b, " origin=%.6f,%.6f", DegOf(w.s32OriginPtY), DegOf(w.s32OriginPtX));
    t += b;
  }
  return t;
}
// The point array holds single coordinates, two to a point with the longitude first. The count is
// therefore halved, and "first=" prints v[1] before v[0].
std::string TrackText(const GMSG_VCTR_U_ROVELO& r) {
  char b[220];
  snprintf(b, sizeof b, "flags=%08X name=\"%s\" uid=%08X%08X type=%u points=%d closest=%u length=%u", r.u32commFlags,
           Name16(r.uName, VECTRO_NAME_CHARS).c_str(), r.u32UID_H, r.u32UID_L, r.u8Type, r.daPoints.nElements / 2,
           r.u32ClosestPt, r.u32TotalLength);
  std::string t = b;
  const auto* v = static_cast<const S32*>(r.daPoints.pElements);
  // Tested before v is read, since an empty array, as in the store acknowledgement, comes with a
  // null pointer.
  if (r.daPoints.nElements >= 2) {
    snprintf(b, sizeof b, " first=%.6f,%.6f", DegOf(v[1]), DegOf(v[0]));
    t += b;
  }
  return t;
}
// "count" is the number the sender wrote in its field, while the loop walks the points that really
// arrived, so a difference between the two shows in the log.
std::string RouteText(const GMSG_VCTR_U_ROUTE& r) {
  char b[160];
  snprintf(b, sizeof b, "flags=%08X name=\"%s\" count=%u target=%u", r.u32commFlags,
           Name16(r.uName, VECTRO_ROUTE_NAME_CHARS).c_str(), r.u32Count, r.u32TargetPt);
  std::string t = b;
  const auto* p = static_cast<const GMSG_VCTR_U_WAYPOINT*>(r.daWaypts.pElements);
  for (int i = 0; i < r.daWaypts.nElements; i++) {
    snprintf(b, sizeof b, " %s@%.6f,%.6f", Name16(p[i].uName, VECTRO_NAME_CHARS).c_str(), DegOf(p[i].s32coordY),
             DegOf(p[i].s32coordX));
    t += b;
  }
  return t;
}
std::string ListText(const C_DYNAMIC_ARRAY& a) {
  std::string t = "count=" + std::to_string(a.nElements);
  const auto* e = static_cast<const QUERY_LIST_DATA*>(a.pElements);
  char b[120];
  for (int i = 0; i < a.nElements; i++) {
    snprintf(b, sizeof b, " [%u \"%s\" %uft %udeg]", e[i].u16Index, Name16(e[i].uName, VECTRO_NAME_CHARS).c_str(),
             e[i].u16Distance, e[i].u16Bearing);
    t += b;
  }
  return t;
}

// Fields that aren't set here are zero, the origin among them; callers that announce a position
// fill it in afterwards. X is the longitude and Y the latitude.
GMSG_VCTR_U_WAYPOINT MakeWaypoint(U32 flags, const std::string& name, double lat, double lon, U8 status, U8 icon) {
  GMSG_VCTR_U_WAYPOINT w{};
  w.u32commFlags = flags;
  NameTo16(w.uName, VECTRO_NAME_CHARS, name);
  w.u32DateTime = static_cast<U32>(time(nullptr));
  w.u8icon = icon;
  w.u8status = status;
  w.s32coordX = WireOf(lon);
  w.s32coordY = WireOf(lat);
  return w;
}

void SendWaypoint(U32 id, GMSG_VCTR_U_WAYPOINT& w, U64 token = 0) {
  Send(id, &DT_VCTR_U_WAYPOINT, &w, WaypointText(w), token);
}
// Track bodies need the data key that Challenge sets, so before the first challenge the track is
// reported and dropped. Waypoints and routes have no such condition.
void SendTrack(U32 id, GMSG_VCTR_U_ROVELO& r, U64 token = 0) {
  if (!s_keySet) {
    printf("%ld motorpeer: no data key yet for 0x%06X\n", Ms(), id);
    return;
  }
  Send(id, &DT_VCTR_U_ROVELO, &r, TrackText(r), token);
}
void SendRoute(U32 id, GMSG_VCTR_U_ROUTE& r) { Send(id, &DT_VCTR_U_ROUTE, &r, RouteText(r)); }

// The motor's own answers to what the unit asks ("echo on").
void EchoWaypoint(U32 id, GMSG_VCTR_U_WAYPOINT w) {
  if (!s_echo) return;
  // Answers just the go-to that carries the unit's own flag. With the hold flag also set, the
  // answer is a go-to-and-hold message instead of a plain go-to.
  if (id == GMSG_ID_VCTR_U_GOTO_WAYPOINT && (w.u32commFlags & VECTRO_FLAG_UNIT_GOTO) != 0) {
    const bool bHold = (w.u32commFlags & VECTRO_FLAG_HOLD) != 0;
    // bHold is read before this line clears the flag. Both flags are removed because the answer is
    // the motor's announcement, no longer the unit's request.
    w.u32commFlags &= ~(VECTRO_FLAG_UNIT_GOTO | VECTRO_FLAG_HOLD);
    w.s32OriginPtX = WireOf(s_lon);
    w.s32OriginPtY = WireOf(s_lat);
    SendWaypoint(bHold ? GMSG_ID_VCTR_U_GOTO_KEEPFIX : GMSG_ID_VCTR_U_GOTO_WAYPOINT, w);
  } else if (id == GMSG_ID_VCTR_U_STORE_WAYPOINT) {
    // Kept before the flags are overwritten with the result code below, so a later autoupload
    // sends the waypoint with the flags it came with.
    s_storedWaypoints.push_back(w);
    w.u32commFlags = QZ_STATUS_SUCCESS;
    SendWaypoint(GMSG_ID_VCTR_U_STORE_WP_ACK, w);
  } else if (id == GMSG_ID_VCTR_U_MARKFOR_WAYPOINT) {
    // A marked waypoint is acknowledged with identifier 0, whereas a marked track, handled in
    // HandleNav, gets its own identifier back.
    U64 uid = 0;
    Send(GMSG_ID_VECTRO_MARKFOR_UID_ACK, &DT_UNSIGNED64, &uid, "uid=0");
  }
}
void EchoTrack(U32 id, GMSG_VCTR_U_ROVELO& r) {
  if (!s_echo) return;
  // Neither extend nor offset means a new track or contour to follow. It is announced back with
  // the motor's position as origin; the contour flag decides which of the two messages is used.
  if (id == GMSG_ID_VCTR_U_FOLLOW_ROVELO && (r.u32commFlags & (VECTRO_FLAG_EXTEND | VECTRO_FLAG_OFFSET)) == 0) {
    // Copies the record but not the points: a and r share one array. That holds because HandleNav
    // releases r after this function returns.
    GMSG_VCTR_U_ROVELO a = r;
    a.s32OriginPtX = WireOf(s_lon);
    a.s32OriginPtY = WireOf(s_lat);
    const bool bContour = (r.u32commFlags & VECTRO_FLAG_CONTOUR) != 0;
    // Keeps the reverse and circle flags and drops the others. The contour flag has by now been
    // turned into the message id.
    a.u32commFlags &= VECTRO_FLAG_REVERSE | VECTRO_FLAG_CIRCLE;
    SendTrack(bContour ? GMSG_ID_VCTR_U_FOLLOW_CONTOUR : GMSG_ID_VCTR_U_FOLLOW_ROVELO, a);
  } else if (id == GMSG_ID_VCTR_U_FOLLOW_ROVELO) {
    // Extend or offset changes something already being followed, so the answer is a contour update
    // with the flags and origin as received.
    GMSG_VCTR_U_ROVELO a = r;
    SendTrack(GMSG_ID_VCTR_U_UPDATE_CONTOUR, a);
  } else if (id == GMSG_ID_VCTR_U_STORE_ROVELO) {
    StoredTrack t{r, {}};
    const auto* v = static_cast<const S32*>(r.daPoints.pElements);
    // Copies the coordinates out of the message; see StoredTrack for why the pointer alone isn't
    // enough.
    t.values.assign(v, v + r.daPoints.nElements);
    s_storedTracks.push_back(t);
    GMSG_VCTR_U_ROVELO a = r;
    a.u32commFlags = QZ_STATUS_SUCCESS;
    // The acknowledgement repeats the head of the track with a result code in the flags and
    // without its points.
    a.daPoints = {0, nullptr};
    SendTrack(GMSG_ID_VCTR_U_STORE_ROVELO_ACK, a);
  }
}
void EchoCommand(const GMSG_VECTRO_CMD& c);

// Reads a received navigation body and prints it; FALSE when the id is none of these.
bool HandleNav(U32 id, std::vector<U8>& body, std::string* text) {
  // True means the id was dealt with. A case that sends an answer first prints its own rx line, so
  // the log shows the request before the reply, and then empties the text so that Handle doesn't
  // print it again.
  switch (id) {
    case GMSG_ID_VCTR_U_GOTO_WAYPOINT:
    case GMSG_ID_VCTR_U_GOTO_KEEPFIX:
    case GMSG_ID_VCTR_U_START_KEEPFIX:
    case GMSG_ID_VCTR_U_STORE_WAYPOINT:
    case GMSG_ID_VCTR_U_STORE_WP_ACK:
    case GMSG_ID_VECTRO_UPLOAD_WP_ACK:
    case GMSG_ID_VECTRO_DELETE_WAYPT_ACK:
    case GMSG_ID_VCTR_U_UPDATE_WAYPOINT:
    case GMSG_ID_VCTR_UPDATE_WAYPOINT_ACK:
    case GMSG_ID_VCTR_U_MARKFOR_WAYPOINT:
    case GMSG_ID_VECTRO_START_KF_ACK:
    case GMSG_ID_VECTRO_GOTO_KF_ACK:
      if (auto* w = static_cast<GMSG_VCTR_U_WAYPOINT*>(Read(&DT_VCTR_U_WAYPOINT, body))) {
        *text = WaypointText(*w);
        // The echo works on a copy, so the waypoint can be released first. A track can't be
        // treated this way, because its points live in the received record.
        const GMSG_VCTR_U_WAYPOINT copy = *w;
        DT_VCTR_U_WAYPOINT.pfDeallocate(w, TRUE, &DT_VCTR_U_WAYPOINT);
        printf("%ld rx 0x%06X %s %s\n", Ms(), id, Name(id), text->c_str());
        EchoWaypoint(id, copy);
        text->clear();
        return true;
      }
      *text = "unreadable bytes=" + std::to_string(body.size());
      return true;
    case GMSG_ID_VCTR_U_STORE_ROVELO:
    case GMSG_ID_VCTR_U_STORE_ROVELO_ACK:
    case GMSG_ID_VECTRO_UPLOAD_RV_ACK:
    case GMSG_ID_VCTR_U_FOLLOW_ROVELO:
    case GMSG_ID_VCTR_U_FOLLOW_ROVELO_ACK:
    case GMSG_ID_VECTRO_DELETE_ROVELO_ACK:
    case GMSG_ID_VECTRO_ROVELO_DATA:
    case GMSG_ID_VECTRO_FOLLOW_CONTOUR_ACK:
    case GMSG_ID_VECTRO_UPDATE_CONTOUR_ACK:
      // Without a data key the body isn't even tried and is reported as unreadable with its
      // length.
      if (auto* r = s_keySet ? static_cast<GMSG_VCTR_U_ROVELO*>(Read(&DT_VCTR_U_ROVELO, body)) : nullptr) {
        *text = TrackText(*r);
        printf("%ld rx 0x%06X %s %s\n", Ms(), id, Name(id), text->c_str());
        EchoTrack(id, *r);
        // Must stay after EchoTrack, which still sends and copies the points that belong to this
        // record.
        DT_VCTR_U_ROVELO.pfDeallocate(r, TRUE, &DT_VCTR_U_ROVELO);
        text->clear();
        return true;
      }
      *text = "unreadable bytes=" + std::to_string(body.size());
      return true;
    case GMSG_ID_VCTR_U_FOLLOW_ROUTE:
      if (auto* r = static_cast<GMSG_VCTR_U_ROUTE*>(Read(&DT_VCTR_U_ROUTE, body))) {
        *text = RouteText(*r);
        printf("%ld rx 0x%06X %s %s\n", Ms(), id, Name(id), text->c_str());
        // The whole route goes back with the flags, target and points it came with; just the
        // origin is replaced by the motor's position.
        if (s_echo) {
          r->s32OriginPtX = WireOf(s_lon);
          r->s32OriginPtY = WireOf(s_lat);
          SendRoute(GMSG_ID_VCTR_U_FOLLOW_ROUTE, *r);
        }
        DT_VCTR_U_ROUTE.pfDeallocate(r, TRUE, &DT_VCTR_U_ROUTE);
        text->clear();
        return true;
      }
      *text = "unreadable bytes=" + std::to_string(body.size());
      return true;
    case GMSG_ID_VCTR_U_WAYPOINT_LIST:
    case GMSG_ID_VCTR_U_ROVELO_LIST:
      if (auto* a = static_cast<C_DYNAMIC_ARRAY*>(Read(&DT_VCTR_U_QUERY_LIST, body))) {
        *text = ListText(*a);
        DT_VCTR_U_QUERY_LIST.pfDeallocate(a, TRUE, &DT_VCTR_U_QUERY_LIST);
      }
      return true;
    case GMSG_ID_VECTRO_MARKFOR_RV_UID:
      if (auto* u = static_cast<U64*>(Read(&DT_UNSIGNED64, body))) {
        char b[40];
        snprintf(b, sizeof b, "uid=%016llX", static_cast<unsigned long long>(*u));
        *text = b;
        // The number is copied out because the record is released before the answer is sent.
        U64 uid = *u;
        DT_UNSIGNED64.pfDeallocate(u, TRUE, &DT_UNSIGNED64);
        printf("%ld rx 0x%06X %s %s\n", Ms(), id, Name(id), text->c_str());
        if (s_echo) Send(GMSG_ID_VECTRO_MARKFOR_UID_ACK, &DT_UNSIGNED64, &uid, *text);
        text->clear();
        return true;
      }
      return true;
    case GMSG_ID_VECTRO_WAYPOINT_INFO:
    case GMSG_ID_VECTRO_ROUTE_ADD_ACK:
    case GMSG_ID_VECTRO_FOLLOW_ROUTE_ACK:
    case GMSG_ID_VECTRO_UPDATE_ROUTE_ACK:
      if (auto* v = static_cast<U32*>(Read(&DT_UNSIGNED32, body))) {
        *text = "value=" + std::to_string(*v);
        DT_UNSIGNED32.pfDeallocate(v, TRUE, &DT_UNSIGNED32);
      }
      return true;
    case GMSG_ID_VCTR_PATTERN_MODE:
      if (auto* m = static_cast<VCTR_PATTERN_MODE_DATA*>(Read(&DT_VCTR_PATTERN_MODE, body))) {
        char b[120];
        snprintf(b, sizeof b, "type=%u radius=%u centre=%d,%d direction=%d start=%d passed=%d", m->u32PatternType,
                 m->u32Radius, m->ptCenter.x, m->ptCenter.y, m->s32Direction, m->s32StartIndex, m->s32PassedIndex);
        *text = b;
        DT_VCTR_PATTERN_MODE.pfDeallocate(m, TRUE, &DT_VCTR_PATTERN_MODE);
      }
      return true;
    default:
      return false;
  }
}

// Point lists of script lines: "LAT,LON" words.
bool Points(const std::vector<std::string>& w, size_t from, std::vector<std::pair<double, double>>* out) {
  // Starting at or past the end of the words gives true with no points, so each caller decides
  // whether an empty list will do: routes refuse it, tracks accept it.
  for (size_t i = from; i < w.size(); i++) {
    const size_t comma = w[i].find(',');
    if (comma == std::string::npos) return false;
    char* e1 = nullptr;
    char* e2 = nullptr;
    const std::string a = w[i].substr(0, comma), b = w[i].substr(comma + 1);
    const double lat = strtod(a.c_str(), &e1), lon = strtod(b.c_str(), &e2);
    // An end pointer still at the start means no number was read, and one that isn't at the
    // closing zero means something was left over. "25.5,-80.25" passes; "25.5,-80.25,3" fails
    // because ",3" remains after the longitude.
    if (e1 == a.c_str() || *e1 != '\0' || e2 == b.c_str() || *e2 != '\0' || std::fabs(lat) > 90 || std::fabs(lon) > 180)
      return false;
    out->push_back({lat, lon});
  }
  return true;
}

// The result points into "values", which belongs to the caller and must live, unchanged, until the
// track has been sent.
GMSG_VCTR_U_ROVELO MakeTrack(U32 flags, const std::string& name, const std::vector<std::pair<double, double>>& pts,
                             std::vector<S32>* values) {
  GMSG_VCTR_U_ROVELO r{};
  r.u32commFlags = flags;
  NameTo16(r.uName, VECTRO_NAME_CHARS, name);
  std::hash<std::string> h;
  // The high word of the identifier is 0x6A followed by 24 bits of the name's hash: a hash ending
  // in ABCDEF gives 0x6AABCDEF. The low word is the current second, so the same name sent in a
  // later second gets another identifier.
  r.u32UID_H = 0x6A000000u | static_cast<U32>(h(name) & 0xFFFFFF);
  r.u32UID_L = static_cast<U32>(time(nullptr));
  r.u32DateTime = r.u32LastUsed = static_cast<U32>(time(nullptr));
  r.u32Style = 1;
  r.u32Color = 23;
  r.s32OriginPtX = WireOf(s_lon);
  r.s32OriginPtY = WireOf(s_lat);
  for (const auto& p : pts) {
    // Longitude before latitude, the order TrackText reads back; the script gives them the other
    // way round.
    values->push_back(WireOf(p.second));
    values->push_back(WireOf(p.first));
  }
  // Taken after the last push_back, since growing the vector may move its storage.
  r.daPoints = {static_cast<int>(values->size()), values->data()};
  return r;
}

void SendMotorCommand(U32 cmd, U32 p1, U32 p2) {
  if (!s_keySet) {
    printf("%ld motorpeer: no data key yet for a command\n", Ms());
    return;
  }
  // The three words are kept in clear here; the log line shows them as they were before the link
  // key is applied.
  GMSG_VECTRO_CMD c{cmd, p1, p2};
  char b[64];
  snprintf(b, sizeof b, "cmd %u %u %u", cmd, p1, p2);
  Send(GMSG_ID_VECTRO_COMMAND, &DT_VECTRO_COMMAND, &c, b);
}

void EchoCommand(const GMSG_VECTRO_CMD& c) {
  // With echo off the motor's side does nothing at all on a command, which is why "autoupload" in
  // NavLine switches it on for the call.
  if (!s_echo) return;
  if (c.u32Command == QZ_CMD_ERASE_TWR) {
    s_storedWaypoints.clear();
    s_storedTracks.clear();
    // The status goes in the high half with parameter 0, so status 28 appears in the log as
    // value=1835008.
    SendU32(GMSG_ID_VECTRO_STATUS_CHANGE, static_cast<U32>(VECTRO_STATUS_TWR_ERASED) << 16);
  } else if (c.u32Command == QZ_CMD_START_AUTOUPLOAD) {
    // Waypoints go first, then tracks, and the stop command last, so it marks the end of the whole
    // upload. The stored lists are kept, so a second request sends them again.
    for (auto w : s_storedWaypoints) SendWaypoint(GMSG_ID_VCTR_U_UPLOAD_WAYPT, w);
    for (auto& t : s_storedTracks) {
      GMSG_VCTR_U_ROVELO r = t.body;
      // Points the copy at the coordinates we own; the pointer inside t.body is out of date by
      // now.
      r.daPoints = {static_cast<int>(t.values.size()), t.values.data()};
      SendTrack(GMSG_ID_VECTRO_UPLOAD_ROVELO, r);
    }
    SendMotorCommand(QZ_CMD_STOP_AUTOUPLOAD, 0, 0);
  } else if (c.u32Command == QZ_CMD_STOP_GOTO || c.u32Command == QZ_CMD_STOP_KEEPFIX) {
    // A stopped go-to and a stopped hold differ in the status reported as cancelled, again in the
    // high half of the word.
    SendU32(GMSG_ID_VECTRO_STATUS_CHANGE, static_cast<U32>(c.u32Command == QZ_CMD_STOP_GOTO ? VECTRO_STATUS_GOWAYPT_CANCEL
                                                                                             : VECTRO_STATUS_KEEPFIX_CANCEL)
                                              << 16);
  }
}

// The navigation script lines; -1 when the line is none of these, 0 done, 1 bad.
int NavLine(const std::vector<std::string>& w) {
  // The first word exists because Line returns early for an empty one. Optional words that are
  // left out keep the zeros of d and u.
  const std::string& v = w[0];
  double d[4] = {};
  U32 u[4] = {};
  // Accepts a number that fills the whole word. The isfinite test also refuses values too large
  // for a double, which strtod returns as infinity.
  auto num = [](const std::string& t, double* x) {
    char* e = nullptr;
    *x = strtod(t.c_str(), &e);
    return e != t.c_str() && *e == '\0' && std::isfinite(*x);
  };
  // Base 0 takes decimal, 0x hexadecimal and leading-zero octal. A number too large for strtoull
  // comes back as its maximum and fails the 32-bit limit. "-1" needs its own test, as strtoull
  // would turn it into a huge positive value.
  auto uns = [](const std::string& t, U32* x) {
    char* e = nullptr;
    const unsigned long long y = strtoull(t.c_str(), &e, 0);
    if (e == t.c_str() || *e != '\0' || y > 0xFFFFFFFFull || t[0] == '-') return false;
    *x = static_cast<U32>(y);
    return true;
  };
  if (v == "echo" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
    s_echo = w[1] == "on";
    return 0;
  }
  if (v == "announce" && (w.size() == 5 || w.size() == 6) && num(w[3], &d[0]) && num(w[4], &d[1]) &&
      (w.size() == 5 || uns(w[5], &u[0]))) {
    U32 id = 0;
    if (w[1] == "goto") id = GMSG_ID_VCTR_U_GOTO_WAYPOINT;
    if (w[1] == "gotokeepfix") id = GMSG_ID_VCTR_U_GOTO_KEEPFIX;
    if (w[1] == "keepfix") id = GMSG_ID_VCTR_U_START_KEEPFIX;
    // An unknown kind leaves id at 0, and the line is reported as bad instead of being sent under
    // a wrong id.
    if (id == 0) return 1;
    GMSG_VCTR_U_WAYPOINT p = MakeWaypoint(u[0], w[2], d[0], d[1], 2, id == GMSG_ID_VCTR_U_GOTO_WAYPOINT ? 1 : 71);
    p.s32OriginPtX = WireOf(s_lon);
    p.s32OriginPtY = WireOf(s_lat);
    SendWaypoint(id, p);
    return 0;
  }
  // These verbs share one form, NAME LAT LON and an optional status, and differ in the message id
  // alone.
  const struct {
    const char* verb;
    U32 id;
  } single[] = {{"store-waypoint", GMSG_ID_VCTR_U_STORE_WAYPOINT},
                {"upload-waypoint", GMSG_ID_VCTR_U_UPLOAD_WAYPT},
                {"delete-waypoint", GMSG_ID_VCTR_U_DELETE_WAYPOINT},
                {"update-waypoint", GMSG_ID_VCTR_U_UPDATE_WAYPOINT},
                {"route-add", GMSG_ID_VCTR_U_ROUTE_ADD}};
  for (const auto& k : single) {
    if (v != k.verb) continue;
    // Once the verb matches, wrong words make the line bad at once; no other verb is tried.
    if ((w.size() != 4 && w.size() != 5) || !num(w[2], &d[0]) || !num(w[3], &d[1]) || (w.size() == 5 && !uns(w[4], &u[0])))
      return 1;
    // Without a fifth word the status is 1.
    GMSG_VCTR_U_WAYPOINT p = MakeWaypoint(0, w[1], d[0], d[1], w.size() == 5 ? static_cast<U8>(u[0]) : 1, 1);
    SendWaypoint(k.id, p);
    return 0;
  }
  if (v == "follow-route" || v == "update-route") {
    // Index of the next word to read. It is 2 after the name, or 3 for update-route, which has the
    // target before the flags and points.
    size_t at = 2;
    U32 target = 0, flags = 0;
    if (w.size() < 3) return 1;
    if (v == "update-route") {
      if (!uns(w[2], &target)) return 1;
      at = 3;
    }
    // Flags and points are told apart by the comma. In "follow-route R 0x10 25.1,-80.1
    // 25.2,-80.2", word 2 has none and gives flags 16, and the points start at word 3.
    if (at < w.size() && w[at].find(',') == std::string::npos) {
      if (!uns(w[at], &flags)) return 1;
      at++;
    }
    std::vector<std::pair<double, double>> pts;
    if (!Points(w, at, &pts) || pts.empty()) return 1;
    std::vector<GMSG_VCTR_U_WAYPOINT> wp;
    for (size_t i = 0; i < pts.size(); i++)
      wp.push_back(MakeWaypoint(0, "Point", pts[i].first, pts[i].second, 1, 1));
    GMSG_VCTR_U_ROUTE r{};
    r.u32commFlags = flags;
    NameTo16(r.uName, VECTRO_ROUTE_NAME_CHARS, w[1]);
    r.u32Count = static_cast<U32>(wp.size());
    r.u32DateTime = r.u32LastUsed = static_cast<U32>(time(nullptr));
    r.u32TargetPt = target;
    r.s32OriginPtX = WireOf(s_lon);
    r.s32OriginPtY = WireOf(s_lat);
    // Set after wp is complete, for its storage may move while it grows. wp outlives the send
    // below.
    r.daWaypts = {static_cast<int>(wp.size()), wp.data()};
    SendRoute(v == "follow-route" ? GMSG_ID_VCTR_U_FOLLOW_ROUTE : GMSG_ID_VCTR_U_UPDATE_ROUTE, r);
    return 0;
  }
  // Contours must name their flags; the other verbs may leave them out and then send 0.
  const struct {
    const char* verb;
    U32 id;
    bool bFlagsRequired;
  } tracks[] = {{"upload-track", GMSG_ID_VECTRO_UPLOAD_ROVELO, false},  {"store-track", GMSG_ID_VCTR_U_STORE_ROVELO, false},
                {"follow-track", GMSG_ID_VCTR_U_FOLLOW_ROVELO, false},  {"delete-track", GMSG_ID_VCTR_U_DELETE_ROVELO, false},
                {"follow-contour", GMSG_ID_VCTR_U_FOLLOW_CONTOUR, true}, {"update-contour", GMSG_ID_VCTR_U_UPDATE_CONTOUR, true}};
  for (const auto& k : tracks) {
    if (v != k.verb) continue;
    if (w.size() < 2) return 1;
    size_t at = 2;
    U32 flags = 0;
    // The same comma test as for routes. For a contour, a point in this place means the flags are
    // missing.
    if (at < w.size() && w[at].find(',') == std::string::npos) {
      if (!uns(w[at], &flags)) return 1;
      at++;
    } else if (k.bFlagsRequired) {
      return 1;
    }
    std::vector<std::pair<double, double>> pts;
    // An empty list is allowed here, so "delete-track NAME" works with the name alone.
    if (!Points(w, at, &pts)) return 1;
    std::vector<S32> values;
    GMSG_VCTR_U_ROVELO r = MakeTrack(flags, w[1], pts, &values);
    SendTrack(k.id, r);
    return 0;
  }
  if (v == "record-start" && w.size() == 4 && num(w[2], &d[0]) && num(w[3], &d[1])) {
    // Carries the head of a track without points. Latitude and longitude have fields of their own
    // here, not an ordered pair.
    GMSG_VCTR_U_ROVELO_HDR h{};
    NameTo16(h.uName, VECTRO_NAME_CHARS, w[1]);
    h.u32DateTime = h.u32LastUsed = static_cast<U32>(time(nullptr));
    h.s32Lat = WireOf(d[0]);
    h.s32Lon = WireOf(d[1]);
    Send(GMSG_ID_VCTR_U_START_RECORDING, &DT_VCTR_U_ROVELO_HDR, &h, "name=\"" + w[1] + "\"");
    return 0;
  }
  if (v == "name" && w.size() == 2) {
    GMSG_VCTR_U_NAME_CHANGE n{};
    NameTo16(n.uName, VECTRO_NAME_CHARS, w[1]);
    Send(GMSG_ID_VCTR_U_NAME_CHANGE, &DT_VCTR_U_NAME_CHANGE, &n, "name=\"" + w[1] + "\"");
    return 0;
  }
  if ((v == "get-waypoint" || v == "get-track") && w.size() == 2 && uns(w[1], &u[0]) && u[0] < 0x10000) {
    U32 word = 1;
    // The slot travels in bits 16 to 31 of the message token, not in the body: slot 3 gives
    // 0x30000. The limit of 0x10000 on the slot keeps it within those bits.
    const U64 token = static_cast<U64>(u[0]) << 16;
    Send(v == "get-waypoint" ? GMSG_ID_VECTRO_GET_WAYPOINT_DATA : GMSG_ID_VECTRO_GET_ROVELO_DATA, &DT_UNSIGNED32, &word,
         "slot=" + w[1], token);
    return 0;
  }
  // The limits match the width of the fields, 16 bits for the range and 8 for the sort and the
  // mask, so the casts below lose nothing.
  if (v == "query" && (w.size() == 7 || w.size() == 8) && (w[1] == "waypoints" || w[1] == "tracks") &&
      uns(w[2], &u[0]) && u[0] < 0x10000 && uns(w[3], &u[1]) && u[1] < 256 && uns(w[4], &u[2]) && u[2] < 256 &&
      num(w[5], &d[0]) && num(w[6], &d[1]) && (w.size() == 7 || (uns(w[7], &u[3]) && u[3] < 256))) {
    // The position goes longitude first, although the script gives the latitude first. The
    // optional REMOTE value isn't part of this body; it is sent as the token.
    GMSG_VECTRO_QUERY q{static_cast<U16>(u[0]), static_cast<U8>(u[1]), static_cast<U8>(u[2]), WireOf(d[1]), WireOf(d[0])};
    char b[96];
    snprintf(b, sizeof b, "range=%u sort=%u mask=%u at=%.6f,%.6f remote=%u", u[0], u[1], u[2], d[0], d[1], u[3]);
    Send(w[1] == "waypoints" ? GMSG_ID_VECTRO_QUERY_WAYPOINTS : GMSG_ID_VECTRO_QUERY_ROVELOS, &DT_VECTRO_QUERY, &q, b,
         u[3]);
    return 0;
  }
  if (v == "get-waypoints" && w.size() == 3 && uns(w[1], &u[0]) && u[0] < 0x10000 && uns(w[2], &u[1]) && u[1] < 0x10000) {
    // Start in the high half and count in the low half: start 5 and count 10 give 0x0005000A. Both
    // are held below 0x10000 so that neither runs into the other.
    U32 word = u[0] << 16 | u[1];
    Send(GMSG_ID_VECTRO_GET_WAYPOINTS, &DT_UNSIGNED32, &word, "start=" + w[1] + " count=" + w[2]);
    return 0;
  }
  if (v == "autoupload" && w.size() == 1) {
    // The motor's upload as it answers the unit's command 39, without waiting for it.
    GMSG_VECTRO_CMD c{QZ_CMD_START_AUTOUPLOAD, 0, 0};
    // EchoCommand does nothing while echo is off, so it is switched on for this call and then put
    // back as the script left it.
    const bool bEcho = s_echo;
    s_echo = true;
    EchoCommand(c);
    s_echo = bEcho;
    return 0;
  }
  // Also reached by a known verb with the wrong number of words, such as "echo maybe". Line then
  // tries its own verbs and ends by reporting a bad line.
  return -1;
}

void Handle(const GMSG_HEADER& h, std::vector<U8>& body) {
  const U32 id = h.u32MsgId;
  std::string text;
  char b[160];
  // Navigation messages come first. An empty text means that HandleNav has already printed its
  // line or had nothing to show.
  if (HandleNav(id, body, &text)) {
    if (!text.empty()) printf("%ld rx 0x%06X %s %s\n", Ms(), id, Name(id), text.c_str());
    fflush(stdout);
    return;
  }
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
        // Copied before the record is released. The answer reuses the sub-command and file id of
        // the question and changes the version alone.
        GMSG_VECTRO_SWUPD answer = *s;
        DT_VECTRO_SWUPD.pfDeallocate(s, TRUE, &DT_VECTRO_SWUPD);
        printf("%ld rx 0x%06X %s %s\n", Ms(), id, Name(id), text.c_str());
        // Other sub-commands are printed but get no answer. The remote's file gives the second
        // number of --versions, and any other file the first.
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
          // The ids of this list are plain numbers and print in hexadecimal; the two configuration
          // lists have four-character ids.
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
      // Stays all zero when there is no key or the frame is too short, and is then not printed
      // from a deciphered block.
      U8 iv[16] = {};
      // Two cipher blocks of 16 bytes are needed, one for the vector and at least one for the
      // command itself.
      if (body.size() >= 32 && s_keySet) {
        // The vector of the frame: its first block, deciphered.
        U32 rk[44];
        // Deciphers the first block by itself, apart from the descriptor, which returns the three
        // command words but not the vector.
        const int rounds = U_AES_nSetupDecrypt(rk, s_key, 128);
        U_AES_vDecrypt(rk, rounds, body.data(), iv);
      }
      if (auto* c = s_keySet ? static_cast<GMSG_VECTRO_CMD*>(Read(&DT_VECTRO_COMMAND, body)) : nullptr) {
        // Prints the first four bytes in reverse, as a little-endian word: bytes 0a 00 00 00
        // appear as 0000000a, so a vector that counts up is easy to follow in the log.
        snprintf(b, sizeof b, "cmd %u %u %u iv=%02x%02x%02x%02x", c->u32Command, c->u32CmdParam1, c->u32CmdParam2,
                 iv[3], iv[2], iv[1], iv[0]);
        text = b;
        // The rx line is printed and the record released before the echo, which may send many
        // messages of its own.
        const GMSG_VECTRO_CMD copy = *c;
        DT_VECTRO_COMMAND.pfDeallocate(c, TRUE, &DT_VECTRO_COMMAND);
        printf("%ld rx 0x%06X %s %s\n", Ms(), id, Name(id), text.c_str());
        fflush(stdout);
        EchoCommand(copy);
        return;
      } else {
        text = "cmd unreadable bytes=" + std::to_string(body.size());
      }
      break;
    }
    case GMSG_ID_VECTRO_AUTH: {
      // The structure is filled by a plain memory copy, so any other length is just reported and
      // isn't judged as an answer.
      if (body.size() != sizeof(QZCRYPT_AUTH)) {
        text = "bytes=" + std::to_string(body.size());
        break;
      }
      QZCRYPT_AUTH a;
      memcpy(&a, body.data(), sizeof a);
      U_QZCRYPT_vDecryptAuth(&a);
      U8 expect[16];
      U32 rk[44];
      // The expected answer is our own challenge enciphered as one block under the key we chose.
      // The unit must return that and the key itself.
      const int rounds = U_AES_nSetupEncrypt(rk, s_key, 128);
      U_AES_vEncrypt(rk, rounds, s_chal, expect);
      // s_keySet is part of the test, so an answer that arrives before any challenge counts as
      // bad.
      const bool ok = s_keySet && memcmp(a.au8Chal, expect, 16) == 0 && memcmp(a.au8Key, s_key, 16) == 0;
      printf("%ld rx 0x%06X %s answer\n", Ms(), id, Name(id));
      printf("%ld auth %s\n", Ms(), ok ? "ok" : "bad");
      fflush(stdout);
      // Starts the status reports and releases "wait auth". A bad answer leaves the flag as it
      // was.
      if (ok) s_reporting = true;
      return;
    }
    case GMSG_ID_VCTR_U_NAME_CHANGE:
      if (auto* n = static_cast<GMSG_VCTR_U_NAME_CHANGE*>(Read(&DT_VCTR_U_NAME_CHANGE, body))) {
        text = "name=";
        // Ends at the first zero or at the end of the array, so a name that fills the field
        // completely needs no closing zero.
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
  // The replies are sent after the rx line above has been printed, which keeps the log in the
  // order of events.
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
  // One read per call. The caller has seen the socket ready in poll, so this doesn't hold up the
  // loop. 0 means that the unit has closed the connection.
  const ssize_t n = recv(fd, buf, sizeof buf, 0);
  if (n <= 0) return false;
  pending.insert(pending.end(), buf, buf + n);
  // One read may bring several messages or just a piece of one. Whole messages are handled in
  // order, and an incomplete end stays in "pending" for the next call.
  while (pending.size() >= GMSG_HEADER_SIZE) {
    GMSG_HEADER h;
    GMSG_vHeaderFromWire(pending.data(), &h);
    // With a wrong signature or size there is no way to tell where the next message starts, so the
    // caller closes the connection. The size is tested before it is used, which also limits how
    // much is gathered for one message.
    if (h.u32MsgSignature != GMSG_SIGNATURE || h.u32MsgSize > GMSG_MAX_BODY) return false;
    if (pending.size() < GMSG_HEADER_SIZE + h.u32MsgSize) break;
    std::vector<U8> body(pending.begin() + GMSG_HEADER_SIZE, pending.begin() + GMSG_HEADER_SIZE + h.u32MsgSize);
    pending.erase(pending.begin(), pending.begin() + GMSG_HEADER_SIZE + h.u32MsgSize);
    Handle(h, body);
  }
  return true;
}

// Splits at white space without any quoting, so names and file names can't contain blanks. A "#"
// starts a comment just at the beginning of a word: "A#1" remains one word.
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
  // strtod reports a number out of range through errno alone, and errno keeps old values, so it is
  // cleared first.
  errno = 0;
  *d = strtod(s.c_str(), &end);
  return errno == 0 && end != s.c_str() && *end == '\0' && std::isfinite(*d);
}
// The same rules as "uns" in NavLine: decimal, hexadecimal or octal, no minus sign, at most 32
// bits. v is written just on success.
bool U(const std::string& s, U32* v) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long x = strtoull(s.c_str(), &end, 0);
  if (errno != 0 || end == s.c_str() || *end != '\0' || x > 0xFFFFFFFFull || s[0] == '-') return false;
  *v = static_cast<U32>(x);
  return true;
}

// The last "status" line of the script. The report sent each second repeats these values until
// another line changes them.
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
  // Blank lines and pure comments end here, so the code below can rely on a first word.
  if (w.empty()) return 0;
  const std::string& v = w[0];
  double d[8] = {};
  U32 u[8] = {};
  // Prints the line and returns a wait of 0, so the script goes on with its next line.
  auto bad = [&] {
    printf("%ld motorpeer: %s: bad line\n", Ms(), line.c_str());
    return 0L;
  };
  if (v == "wait" && w.size() == 2 && U(w[1], &u[0])) return static_cast<long>(u[0]);
  if (v == "wait" && w.size() == 2 && w[1] == "auth") {
    // Holds the script just when no good answer has come yet. The main loop clears the flag once
    // s_reporting is set.
    s_waitAuth = !s_reporting;
    return 0;
  }
  // The navigation verbs are tried first; -1 lets the line go on to the verbs below.
  const int nav = NavLine(w);
  if (nav == 0) return 0;
  if (nav == 1) return bad();
  if (v == "silent" && w.size() == 1) {
    // Stops the periodic report in main. An explicit "status" line is still sent.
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
      // One bad pair rejects the whole line, and as nothing is sent before the loop ends, the unit
      // never gets half a list.
      if (eq == std::string::npos || !U(w[i].substr(0, eq), &id) || !U(w[i].substr(eq + 1), &val)) return bad();
      items.push_back({id, val});
    }
    SendList(GMSG_ID_VECTRO_EXT_STATUS, 0, items);
  } else if (v == "statuschange" && w.size() == 3 && U(w[1], &u[0]) && U(w[2], &u[1]) && u[0] < 0x10000 && u[1] < 0x10000) {
    // "statuschange 28 0" sends 0x001C0000. Both numbers must fit 16 bits, or the parameter would
    // change the status.
    SendU32(GMSG_ID_VECTRO_STATUS_CHANGE, u[0] << 16 | u[1]);
  } else if (v == "opstatus" && w.size() == 8 && U(w[1], &u[0]) && Num(w[2], &d[0]) && Num(w[3], &d[1]) &&
             U(w[4], &u[1]) && U(w[5], &u[2]) && U(w[6], &u[3]) && U(w[7], &u[4])) {
    // The latitude comes first in this structure, in the same scale as WireOf.
    GMSG_VECTRO_OPSTATUS o{u[0], static_cast<S32>(d[0] * 6000000.0), static_cast<S32>(d[1] * 6000000.0), u[1], u[2], u[3], u[4]};
    // Cuts off the nine characters "opstatus " so that the log shows the arguments as they were
    // typed.
    Send(GMSG_ID_VECTRO_OPERATION_STATUS, &DT_VECTRO_OPSTATUS, &o, line.substr(9));
  } else if (v == "gps" && (w.size() == 3 || w.size() == 5) && Num(w[1], &d[0]) && Num(w[2], &d[1]) &&
             (w.size() == 3 || (Num(w[3], &d[2]) && Num(w[4], &d[3])))) {
    GMSG_VCTR_GPS_DATA g{};
    g.u32FixFlags = 0x33;
    g.u32UTCtime = static_cast<U32>(time(nullptr));
    // From now on this is also the origin of echoed and announced routes, tracks and waypoints.
    s_lat = d[0];
    s_lon = d[1];
    g.s32Latitude = static_cast<S32>(d[0] * 6000000.0);
    g.s32Longitude = static_cast<S32>(d[1] * 6000000.0);
    // Speed is sent in hundredths, so 2.5 gives 250, and the course in whole units. When both
    // words are left out they are 0.
    g.s32SOG = static_cast<S32>(d[2] * 100.0);
    g.s32COG = static_cast<S32>(d[3]);
    g.u32EPE = 2500;
    g.u32HDOP = 90;
    Send(GMSG_ID_VCTR_GPS_DATA, &DT_VCTR_GPS_DATA, &g, line.substr(4));
  } else if (v == "heading" && w.size() == 2 && Num(w[1], &d[0])) {
    // Tenths of a degree, rounded to the nearest: 123.46 gives 1235.
    GMSG_VCTR_HDG_DATA h{0, static_cast<S32>(std::lround(d[0] * 10.0)), 0, 0};
    Send(GMSG_ID_VCTR_HDG_DATA, &DT_VCTR_HDG_DATA, &h, "heading=" + w[1]);
  } else if (v == "config" && w.size() == 3 && w[1].size() == 4 && U(w[2], &u[0])) {
    GMSG_VECTRO_CFGITEM c{static_cast<U32>(time(nullptr)), Fcid(w[1]), u[0]};
    Send(GMSG_ID_VECTRO_CONFIG_ITEM, &DT_VECTRO_CFGITEM, &c, w[1] + "=" + w[2]);
  } else if (v == "display" && w.size() == 2 && U(w[1], &u[0]) && u[0] < 0x10000) {
    // Status 39 in the high half with the number in the low half: "display 2" sends 0x00270002.
    SendU32(GMSG_ID_VECTRO_STATUS_CHANGE, 39u << 16 | u[0]);
  } else if (v == "screenshot" && (w.size() == 2 || (w.size() == 3 && U(w[2], &u[0]) && u[0] > 0))) {
    std::ifstream in(w[1], std::ios::binary);
    // Tested before the first message, so a file that can't be opened doesn't start a transfer.
    if (!in) return bad();
    std::vector<U8> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A chunk of 0 was refused in the condition above, for the loop below would never move forward
    // with it.
    const U32 chunk = w.size() == 3 ? u[0] : 1024;
    // The first field gives the kind of message: 0 begins and carries the total length, 1 carries
    // data at an offset, 2 ends.
    GMSG_VECTRO_SCREENSHOT s{0, static_cast<U32>(image.size()), {0, nullptr}};
    Send(GMSG_ID_VECTRO_SCREENSHOT, &DT_VECTRO_SCREENSHOT, &s, "begin length=" + std::to_string(image.size()));
    // 2500 bytes in chunks of 1024 go out at offsets 0, 1024 and 2048 with lengths 1024, 1024 and
    // 452. An empty file sends just the beginning and the end.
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

// Takes a numeric IPv4 address, not a host name, and gives it in network order. On failure "out"
// keeps its old value, which the option parser and Found both depend on.
bool Addr(const char* s, U32* out) {
  in_addr a{};
  if (inet_pton(AF_INET, s, &a) != 1) return false;
  *out = a.s_addr;
  return true;
}

// Finds the unit by SLP: the address of the first "service:Vectro.quellwave" URL.
SLPBoolean Found(SLPHandle, const char* url, unsigned short, SLPError err, void* cookie) {
  // Any code but SLP_OK, the end-of-results call included, ends the search.
  if (err != SLP_OK || url == nullptr) return SLP_FALSE;
  const char* p = strstr(url, "://");
  if (p == nullptr) return SLP_TRUE;
  std::string host(p + 3);
  // Cuts the port off: "HOST:PORT" leaves "HOST", and a host without a port stays whole.
  host = host.substr(0, host.find(':'));
  // When the host isn't a numeric address the cookie stays 0, and main searches again.
  Addr(host.c_str(), static_cast<U32*>(cookie));
  return SLP_FALSE;
}

// Returns the exit status, so main can print the usage and leave in one statement.
int Usage(void) {
  fprintf(stderr,
          "usage: motorpeer [--unit ADDR] [--bind ADDR] [--port P] [--link V] [--features HEX] [--type T] "
          "[--state S] [--versions C,R] [SCRIPT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Line buffering lets a program that reads our output through a pipe see each line as it
  // happens.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  // The default is set before the options are read, so --bind can replace it.
  Addr("127.0.0.1", &s_opt.bind);
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    // Null after the last argument. An option whose value is missing or bad matches no branch and,
    // as it begins with "-", ends at the usage line.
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
      // The first word without a dash is the script; a second one is an error.
      s_opt.script = a;
    } else {
      return Usage();
    }
  }
  // Queue of lines still to run. The script file is loaded whole, and standard input is added once
  // the queue is empty.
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
      // 120 rounds with half a second between them make up the minute, plus the time the searches
      // themselves take.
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
  // The listener is ready before we register, since the registration gives the unit this port to
  // connect to.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  // Lets a restarted motorpeer take the same port while connections of the previous run are still
  // closing down.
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
  // Tries five times a second without limit, so motorpeer may be started before the unit's motor
  // link is listening.
  while (!Connect()) {
    usleep(200000);
  }
  Register();
  // Bytes received but not yet handled, one buffer for each entry of s_in and in the same order.
  std::vector<std::vector<U8>> pending;
  std::vector<U8> outPending;  // the unit also answers on the connection we opened
  bool stdinOpen = true;
  std::string stdinBuf;
  long waitUntil = 0, nextStatus = Ms() + 1000;
  while (s_exit < 0) {
    // Built anew in each round, in a fixed order: the listener, standard input when it is wanted,
    // our own connection, and from firstIn on those the unit opened.
    std::vector<pollfd> fds = {{listener, POLLIN, 0}};
    if (stdinOpen && lines.empty()) fds.push_back({0, POLLIN, 0});
    // Send may close or reopen s_out while messages are handled, so this round works with the
    // descriptor that was polled.
    const int out = s_out;
    if (out >= 0) fds.push_back({out, POLLIN, 0});
    const size_t outIndex = out >= 0 ? fds.size() - 1 : 0;
    const size_t firstIn = fds.size();
    for (int fd : s_in) fds.push_back({fd, POLLIN, 0});
    // The limit of 50 ms lets script waits and status reports run on time when nothing arrives.
    poll(fds.data(), fds.size(), 50);
    if (out >= 0 && (fds[outIndex].revents & (POLLIN | POLLHUP | POLLERR))) {
      if (!Pump(out, outPending)) {
        printf("%ld closed\n", Ms());
        close(out);
        // Cleared just when it is still the descriptor we closed; handling a message may already
        // have put another connection in its place.
        if (s_out == out) s_out = -1;
        outPending.clear();
      }
    }
    if (fds[0].revents & POLLIN) {
      const int fd = accept(listener, nullptr, nullptr);
      if (fd >= 0) {
        // The new connection isn't in this round's fds and is polled from the next round on. Being
        // added at the end, it leaves the earlier indexes valid.
        s_in.push_back(fd);
        pending.emplace_back();
      }
    }
    // Entry 1 is standard input just when that was added; otherwise it is a socket, so the
    // descriptor number is checked as well.
    if (stdinOpen && lines.empty() && fds.size() > 1 && fds[1].fd == 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
      char b[1024];
      const ssize_t n = read(0, b, sizeof b);
      if (n <= 0) {
        // The end of input doesn't end the program. It goes on answering the unit, which suits a
        // script run with no input behind it.
        stdinOpen = false;
      } else {
        stdinBuf.append(b, static_cast<size_t>(n));
        // Takes out complete lines and leaves the rest in the buffer, so "hea" and "ding 90"
        // arriving in two reads still make one line.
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
          // Marked here and removed after the loop, because erasing now would shift the indexes
          // that tie s_in, pending and fds together.
          s_in[k] = -1;
        }
      }
    }
    // Goes backwards so that an erase doesn't move entries still to be looked at, and removes the
    // buffer along with its connection.
    for (size_t k = s_in.size(); k-- > 0;) {
      if (s_in[k] < 0) {
        s_in.erase(s_in.begin() + static_cast<long>(k));
        pending.erase(pending.begin() + static_cast<long>(k));
      }
    }
    if (s_waitAuth && s_reporting) s_waitAuth = false;
    // Runs lines without a pause until one asks for a wait, holds for the challenge or quits. The
    // conditions are tested again after each line, since any line may change them.
    while (!lines.empty() && Ms() >= waitUntil && s_exit < 0 && !s_waitAuth) {
      const std::string l = lines.front();
      lines.pop_front();
      const long w = Line(l);
      if (w > 0) waitUntil = Ms() + w;
    }
    if (Ms() >= nextStatus) {
      // Adds to the planned time and not to the current one, so small delays don't build up. It
      // also moves on while silent, so "resume" doesn't release a burst of late reports.
      nextStatus += 1000;
      if (s_reporting && !s_silent) SendStatus();
    }
  }
  return s_exit;
}
