/*
 * Replaces the updater's socket hooks and its calls into other areas with functions that act on
 * one process-wide world. Scripted fields of the world decide what the functions answer, and what
 * the updater asks for is appended to its lists. Time is virtual: sleeps and waits that run out
 * add to the world's clock and return at once. TEST_EthInstall must run before a test scripts
 * anything, because it empties the world.
 */
#include "support/eth_updater_double.h"

#include <cstring>

#include <net/if.h>

#include "board/host/areas/net_host.h"
#include "net/net_seams.h"

namespace {

TEST_EthWorld s_world;
U8 s_handle;  // any non-null handle

TEST_EthConn* s_conn(int fd) {
  size_t i = static_cast<size_t>(fd - TEST_ETH_CONN_FD);
  // The descriptor is the base 1000 plus the order of acceptance. With one connection accepted,
  // 1000 is found and 1001 gives null even if a second one is scripted.
  return fd >= TEST_ETH_CONN_FD && i < s_world.accepted ? &s_world.conns[i] : nullptr;
}

U32 s_now(void) { return s_world.now; }
void s_sleep(U32 ms) {
  s_world.sleeps.push_back(ms);
  s_world.now += ms;
}
int s_wait(int fd, U32 ms) {
  s_world.waits.push_back(ms);
  if (fd == TEST_ETH_LISTEN_FD) {
    // A connection still to be accepted makes the listening socket ready without moving the clock.
    // Otherwise the whole wait passes.
    if (s_world.accepted < s_world.conns.size()) return 1;
    s_world.now += ms;
    return 0;
  }
  TEST_EthConn* c = s_conn(fd);
  if (c == nullptr) return -1;
  // At the end of the script a closing peer counts as readable, since end of file is delivered by
  // a read of 0 bytes. A silent peer lets the wait run out instead.
  if (c->pos < c->in.size() || c->closeAtEnd) return 1;
  s_world.now += ms;
  return 0;
}
int s_accept(int fd) {
  if (fd != TEST_ETH_LISTEN_FD || s_world.accepted >= s_world.conns.size()) return -1;
  return TEST_ETH_CONN_FD + static_cast<int>(s_world.accepted++);
}
long s_recv(int fd, void* p, U32 n) {
  TEST_EthConn* c = s_conn(fd);
  if (c == nullptr) return -1;
  size_t left = c->in.size() - c->pos;
  size_t take = n < left ? n : left;
  // The smallest of the request, the bytes left and the chunk wins: a request for 100 with 30 left
  // and a chunk of 12 reads 12 and traces "R12". At the end it traces "R0".
  if (c->chunk != 0 && take > c->chunk) take = c->chunk;
  std::memcpy(p, c->in.data() + c->pos, take);
  c->pos += take;
  c->trace.push_back("R" + std::to_string(take));
  return static_cast<long>(take);
}
BOOLEAN s_send(int fd, const void* p, U32 n) {
  TEST_EthConn* c = s_conn(fd);
  if (c == nullptr || c->closed) return FALSE;
  c->out.append(static_cast<const char*>(p), n);
  c->trace.push_back("S" + std::to_string(n));
  return TRUE;
}
int s_listen(U16 port, int) {
  s_world.listens++;
  s_world.listenPorts.push_back(port);
  return TEST_ETH_LISTEN_FD;
}
void s_close(int fd) {
  if (TEST_EthConn* c = s_conn(fd)) c->closed = true;
}
SLPError s_open(const char*, SLPBoolean, SLPHandle* ph) {
  if (s_world.slpFails) return SLP_NETWORK_INIT_FAILED;
  *ph = reinterpret_cast<SLPHandle>(&s_handle);
  return SLP_OK;
}
SLPError s_reg(SLPHandle, const char* url, unsigned short, const char*, const char*, SLPBoolean, SLPRegReport* cb,
               void* cookie) {
  s_world.registered.push_back(url);
  // The report arrives before the call returns, so the caller's cookie must be ready when it
  // registers.
  if (cb != nullptr) cb(nullptr, SLP_OK, cookie);
  return SLP_OK;
}
SLPError s_dereg(SLPHandle, const char* url, SLPRegReport* cb, void* cookie) {
  s_world.deregistered.push_back(url);
  if (cb != nullptr) cb(nullptr, SLP_OK, cookie);
  return SLP_OK;
}
SLPError s_find(SLPHandle h, const char* type, const char*, const char*, SLPSrvURLCallback* cb, void* cookie) {
  s_world.searched.push_back(type);
  for (const std::string& url : s_world.foundUrls) {
    // The search matches URLs that begin with the type. A callback that answers SLP_FALSE ends the
    // search at once and does not get the closing SLP_LAST_CALL.
    if (url.rfind(type, 0) == 0 && cb(h, url.c_str(), 65535, SLP_OK, cookie) == SLP_FALSE) return SLP_OK;
  }
  cb(h, nullptr, 0, SLP_LAST_CALL, cookie);
  return SLP_OK;
}
void s_closeSlp(SLPHandle) {}
// The unit's own interface: 10.231.3.2 while the world has an address.
BOOLEAN s_interfaceAddress(int, const char*, U32* pu32Address) {
  if (!s_world.haveAddress) return FALSE;
  *pu32Address = 0x0203E70A;  // 10.231.3.2 in network order
  return TRUE;
}
BOOLEAN s_local(void* p, const char*) {
  if (!s_world.haveAddress) return FALSE;
  // On a little-endian host this number lies in memory as 0A E7 03 02, the bytes 10, 231, 3, 2.
  U32 a = 0x0203E70A;  // 10.231.3.2 in network order
  std::memcpy(p, &a, 4);
  return TRUE;
}
BOOLEAN s_request(U32 model, U32 port) {
  s_world.calls.push_back("request " + std::to_string(model) + " " + std::to_string(port));
  return TRUE;
}
void s_query(BOOLEAN c, BOOLEAN r) { s_world.calls.push_back("query " + std::to_string(c) + " " + std::to_string(r)); }
U16 s_motor(void) { return s_world.motorVersion; }
U16 s_remote(void) { return s_world.remoteVersion; }
BOOLEAN s_simulated(void) { return s_world.motorSimulated ? TRUE : FALSE; }
BOOLEAN s_layer(DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                DB_TEXT_TABLE) {
  s_world.calls.push_back("layer+ " + std::to_string(layer));
  return TRUE;
}
BOOLEAN s_unlayer(LAYER_ID layer) {
  s_world.calls.push_back("layer- " + std::to_string(layer));
  return TRUE;
}
BOOLEAN s_keys(MBOX, U32 keys, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) {
  s_world.calls.push_back("keys+ " + std::to_string(keys));
  return TRUE;
}
BOOLEAN s_unkeys(MBOX, U32 keys) {
  s_world.calls.push_back("keys- " + std::to_string(keys));
  return TRUE;
}
ERC s_signal(SEMA sema) {
  s_world.signals.push_back(sema);
  return 0;
}
TIMER_INFO* s_timer(TIMER_INFO* slot, U32 first, U32 period, SEMA) {
  // The timer is recorded but nothing here makes it expire.
  s_world.timers.emplace_back(first, period);
  return slot;
}

// The initialisers go by position, so they must keep the member order of NETHOST_HOOKS.
const NETHOST_HOOKS s_hooks = {s_wait, s_accept, s_recv, s_send, s_listen, s_close};
// The updater's calls into other areas.
const NET_SEAMS s_net = [] {
  // Value initialisation leaves each seam that is not set below null.
  NET_SEAMS seams{};
  seams.H_TICK_u32ReadFreeRunningTimerInMilliSeconds = s_now;
  seams.L_CLOCK_Sleep = s_sleep;
  seams.SLPOpen = s_open;
  seams.SLPReg = s_reg;
  seams.SLPDereg = s_dereg;
  seams.SLPFindSrvs = s_find;
  seams.SLPClose = s_closeSlp;
  seams.GSOCKET_bGetLocalAddress = s_local;
  seams.U_VECTRO_bRequestSwUpdate = s_request;
  seams.U_VECTRO_vQuerySoftwareVersions = s_query;
  seams.T_VECTRO_u16GetVersion = s_motor;
  seams.T_VECTRO_u16GetRemoteSwVersion = s_remote;
  seams.T_VECTRO_bIsSimulated = s_simulated;
  seams.U_VIEW_bRegisterLayer = s_layer;
  seams.U_VIEW_bUnRegisterLayer = s_unlayer;
  seams.U_KEYBOARD_bRegisterKeys = s_keys;
  seams.U_KEYBOARD_bUnregisterKeys = s_unkeys;
  seams.L_SEMA_Signal = s_signal;
  seams.L_TIMER_Start = s_timer;
  seams.HOST_NETIF_bGetAddress = s_interfaceAddress;
  return seams;
}();

}  // namespace

TEST_EthWorld& TEST_EthWorldNow(void) { return s_world; }
const NETHOST_HOOKS& TEST_EthHooks(void) { return s_hooks; }

void TEST_EthInstall(void) {
  // The object is assigned, not replaced, so references from TEST_EthWorldNow stay valid.
  // References to its old connections do not.
  s_world = TEST_EthWorld{};
  T_ETH_UPDATER_vReset();
  NETHOST_vSetHooks(&s_hooks);
  NET_vSetSeams(&s_net);
}

std::string TEST_EthWord(const char* word, U32 v) {
  // Exactly 4 characters are taken from the word, then the value little-endian: 5 is written as 05
  // 00 00 00.
  std::string s(word, 4);
  for (int i = 0; i < 4; i++) s += static_cast<char>(v >> (8 * i) & 0xFF);
  return s;
}

std::string TEST_VectroMsg(U8 id, U8 part, U16 version, U32 length) {
  // The message is 4 signature bytes, id, part, 2 version bytes and 4 length bytes, 12 in all.
  // Version 0x0102 is written as 02 01.
  std::string s = "qZsw";
  s += static_cast<char>(id);
  s += static_cast<char>(part);
  s += static_cast<char>(version & 0xFF);
  s += static_cast<char>(version >> 8);
  for (int i = 0; i < 4; i++) s += static_cast<char>(length >> (8 * i) & 0xFF);
  return s;
}
