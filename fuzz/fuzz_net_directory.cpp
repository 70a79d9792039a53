// Peers' attribute lists as the discovery finds them: the input is cut at line feeds into
// attribute lists (each at most 511 characters, as the directory keeps them), installed as the
// global service directory, and read by the client monitor (twice, the second time 41 s later
// with every other list gone, so silent peers are reported) and by the host view's dump (own
// line, services and peers). The monitor's reports land in the ping, temperature and NMEA
// mailboxes and are disposed of; every block goes back to the pools.
//
// Lines that begin with '#' are source reports instead: kind, model, column 3, column 4 (one
// byte each), the id (three bytes), an action byte (bit 0 greyed, bit 1 select the entry the
// report made, bit 2 grey it again, bit 3 select by the user) and up to 64 bytes of name, which
// for model 255 is the gateway's source text. The directory queries (server of a source id, unit
// of an address, supported beams, radar master, transducer of a server) run over the first
// installed directory, and so does the connection manager: nine selections of peers and of this
// unit, a tick each, the consumers' reports of every kind, ticks past the retry times and the
// peer warning (messages to the consumers and the receive task are disposed of). Afterwards the
// installed entries run through the source lists from the directory (added, then removed) and
// the source reports; the lists are emptied at the end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/host/net_ctl.h"
#include "net/net_seams.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/net/u_service_directory.h"
#include "net/t_ethernet_menu.h"
#include "net/t_ethernet_sources.h"
#include "net/t_slp_client.h"
#include "net/t_slp_client_connect.h"
#include "net/t_slp_client_lists.h"
#include "net/t_sudp_in.h"
#include <arpa/inet.h>
#include "board/host/hostfs.h"
#include "support/fuzz_folder.h"
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::vector<S32> PoolsFree(void) {
  std::vector<S32> available;
  for (U32 pool = 1; pool <= H_MEMORY_POOLS; pool++) available.push_back(H_MEMORY_s32PoolAvailable(pool));
  return available;
}

U32 s_now = 1000;
U32 Clock(void) { return s_now; }
BOOLEAN NoClients(void) { return FALSE; }

void Install(const std::vector<std::string>& entries, size_t step) {
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  for (size_t i = 0; i < entries.size(); i += step) U_SERVICE_DIRECTORY_bAddElement(d, entries[i].c_str());
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(d);
}

void Report(const std::string& line) {
  if (line.size() < 9) return;
  const U8* b = reinterpret_cast<const U8*>(line.data()) + 1;
  U32 kind = b[0] % 12, model = b[1], col3 = b[2], col4 = b[3];
  U32 id = static_cast<U32>(b[4]) << 16 | static_cast<U32>(b[5]) << 8 | b[6];
  U8 action = b[7];
  char name[64] = {};
  size_t n = line.size() - 9;
  std::memcpy(name, line.data() + 9, n < 64 ? n : 64);
  T_ETHERNET_vAddNetSource(name, model, col3, col4, id, kind, (action & 1) != 0, FALSE, nullptr);
  for (U32 tab = 0; tab < ETH_LIST_TABS; tab++) {
    for (NETSOURCE_ITEM* e = T_ETHERNET_pList(tab)->pHeadItem; e != nullptr; e = e->pNextItem) {
      if ((e->id & 0xFFFFFF) != id) continue;
      if (action & 2) T_ETHERNET_bSelectNetSource(static_cast<S32>(tab), e, (action & 8) != 0);
      break;
    }
  }
  if (action & 4) T_ETHERNET_vDeleteNetSource(id, col3, kind);
}

void Drain(void) {
  for (MBOX box : {M_ALARM, M_VIEW}) {
    while (void* m = L_MBOX_Receive(box)) H_MEMORY_vDumpMail(m);
  }
  for (MBOX box : {M_PING, M_WTEMP, M_NMEA, M_SUDPIN, M_NAV}) {
    while (void* m = L_MBOX_Receive(box)) H_MEMORY_vDumpMail(m);
  }
}

// The directory queries over the installed directory: whatever they read stays in bounds.
void Queries(void) {
  U32 address = 0, port = 0;
  for (const char* filter : {"(service=gpsStream)", "(service=client)", "(service=temperatureStream)"}) {
    for (U32 id : {0x00000021u, 0x0057105Au, 0x005710E1u}) T_SLP_CLIENT_bGetServerFromMAC(filter, id, &address, &port);
  }
  for (const char* text : {"10.231.1.1", "10.231.1.2", "10.231.2.3"}) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    T_SLP_CLIENT_u32GetMACFromAddress(a.s_addr);
    for (U32 index = 0; index < 4; index++) T_SLP_CLIENT_u32GetSupportedBeams(a.s_addr, 50688, index);
  }
  char server[17] = {}, multicast[17] = {};
  U32 state = 0;
  if (T_SLP_CLIENT_bFindRadarMasterService(server, multicast, &state)) Check(state == 3 || state == 4);
  Check(server[15] == '\0' && multicast[15] == '\0' && server[16] == '\0' && multicast[16] == '\0');
}

BOOLEAN NoTransducer(void) { return FALSE; }
U32 Beams(void) { return 0x60F0; }
BOOLEAN Layer(DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE, DB_TEXT_TABLE) {
  return TRUE;
}
BOOLEAN LayerGone(LAYER_ID) { return TRUE; }
BOOLEAN Keys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
BOOLEAN KeysGone(MBOX, U32) { return TRUE; }
NET_SEAMS s_net{};

constexpr const char* kSelections[9] = {"SN2D", "SNDI", "SNSI", "S360", "SNGP", "SNT1", "SNT2", "SNT3", "SNT4"};
constexpr U32 kIds[9] = {0x21, 0x5710E1, 0x21, 0x22, 0x01000021, 0x21, 0x41000022, 0x80000021, 0xFFFFFFFF};

FOURCHARID Item(const char* id) {
  return static_cast<FOURCHARID>(static_cast<U8>(id[0])) | static_cast<FOURCHARID>(static_cast<U8>(id[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(id[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(id[3])) << 24;
}

// The connection manager over the installed directory.
void Connections(void) {
  T_SLP_CLIENT_vResetConnections();
  for (U32 m = 0; m < 9; m++) T_SLP_CLIENT_bManageNetworkConnection(m);
  in_addr a{};
  inet_pton(AF_INET, "10.231.2.3", &a);
  for (U32 m = 0; m < 9; m++) {
    NETWORK_SERVER_CONNECT_MESSAGE connect{};
    connect.header.Cmd = CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE;
    connect.eService = m;
    T_SLP_CLIENT_vHandleConnectionReport(&connect.header);
    for (U32 reason = 0; reason <= 5; reason++) {
      NETWORK_SERVER_CONNECTION_LOST_MESSAGE lost{};
      lost.header.Cmd = CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE;
      lost.u32SourceEnum = reason % 2 == 0 ? m + 10 : m + 1;
      GMSG_vMakeSocketAddress(&lost.sServerAddress, a.s_addr, 50688);
      lost.eConnectionLostReason = reason;
      T_SLP_CLIENT_vHandleConnectionReport(&lost.header);
    }
    selectorServiceMapType e{};
    Check(T_SLP_CLIENT_bSelectorEntry(m, &e) && e.eClientState <= CLIENT_STATE_REMOTE_TIMEOUT_REGISTER);
  }
  for (U32 step : {5001u, 60001u, 150000u}) {
    s_now += step;
    for (U32 m = 0; m < 9; m++) T_SLP_CLIENT_bManageNetworkConnection(m);
  }
  T_SLP_CLIENT_vCheckForPeersAndWarn();
  for (const char* id : kSelections) T_SLP_CLIENT_bIsConnected(Item(id));
  // The dialogs the reports raised hold terminated texts.
  for (U32 tab = 0; tab < ETH_LIST_TABS; tab++) {
    const ETH_DIALOG_CTRL* d = T_ETHERNET_pDialog(tab);
    Check(strnlen(d->sText1, sizeof d->sText1) < sizeof d->sText1 && strnlen(d->sText2, sizeof d->sText2) < sizeof d->sText2);
  }
  for (U32 index = 0; index < 4; index++) {
    for (const char* filter : {"(service=sonarChirpStream)", "(service=sonar2DStream)"}) {
      T_SLP_CLIENT_vRegisterForMulticast(Item(kSelections[index]), filter, 0x21, TRUE);
    }
  }
  // Every group request that reached the receive task names a group it accepts.
  while (void* m = L_MBOX_Receive(M_SUDPIN)) {
    auto* r = static_cast<MSG_SUDP_IN_REGISTER*>(m);
    U32 group = 0;
    Check(T_SUDP_IN_bParseGroup(r->mcastAddress, &group));
    H_MEMORY_vDumpMail(m);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x5710E1, P_NORMAL);
  // The lists save selections into the board folder: a folder of the fuzzer's own.
  static std::string boardPattern = FUZZ_sFolderRoot() + "/fuzz_net_boardXXXXXX";
  char* board = boardPattern.data();
  if (mkdtemp(board) != nullptr) setenv("TOLVIN_BOARD", board, 1);
  for (U32 m = 0; m < 9; m++) H_DATABASE_bUpdateValueU32(Item(kSelections[m]), kIds[m], P_NORMAL);
  for (const char* id : {"SGPP", "YST2", "IMSS"}) H_DATABASE_bUpdateValueU32(Item(id), 26, P_NORMAL);
  for (const char* id : {"SCHC", "SCIC", "SCJC", "YCFE", "YCIE", "YCJE"}) {
    H_DATABASE_bUpdateValueBoolean(Item(id), FALSE, P_NORMAL);
  }
  s_net.H_TICK_u32ReadFreeRunningTimerInMilliSeconds = Clock;
  s_net.T_STARTUP_bIsSonarTransducerDetected = NoTransducer;
  s_net.U_VIEW_bRegisterLayer = Layer;
  s_net.U_VIEW_bUnRegisterLayer = LayerGone;
  s_net.U_KEYBOARD_bRegisterKeys = Keys;
  s_net.U_KEYBOARD_bUnregisterKeys = KeysGone;
  s_net.S_TRANSDUCER_u32GetBeamsSupportedByModel = Beams;
  NET_vSetSeams(&s_net);
  HOSTFS_vInit();
  T_ETHERNET_vInitTabTable();
  s_net.T_N_PING_bActiveClients = NoClients;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<S32> before = PoolsFree();
  std::vector<std::string> entries;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> reports;
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line[0] == '#') {
      reports.push_back(line);
      continue;
    }
    std::string entry = line.substr(0, std::min<size_t>(line.size(), 511));
    if (entry.find('\0') != std::string::npos) entry.resize(entry.find('\0'));
    entries.push_back(entry);
  }
  T_SLP_CLIENT_vReset();
  T_SLP_CLIENT_vSetNetworkState(TRUE, TRUE);
  Install(entries, 1);
  T_SLP_CLIENT_vUpdateClients();
  Queries();
  Connections();
  std::string dump = NET_CTL_sDumpText();
  Check(dump.rfind("own ", 0) == 0);
  Install(entries, 2);
  s_now += 41000;
  T_SLP_CLIENT_vUpdateClients();
  dump = NET_CTL_sDumpText();
  Drain();
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
  Check(PoolsFree() == before);
  // The lists from the directory, added and then removed (entries stay, greyed), and the
  // transducer of a server; the data-store items they create stay, so the pools are not
  // compared from here on.
  {
    ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
    for (const std::string& entry : entries) U_SERVICE_DIRECTORY_bAddElement(d, entry.c_str());
    T_SLP_CLIENT_vUpdateMenus(d, TRUE);
    T_SLP_CLIENT_vUpdateMenus(d, FALSE);
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(d);
    in_addr a{};
    inet_pton(AF_INET, "10.231.2.3", &a);
    for (U32 index = 0; index < 4; index++) T_SLP_CLIENT_u32GetTransducerFromServerIP(a.s_addr, 50688, index);
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
    Drain();
  }
  // Source reports.
  for (const std::string& line : reports) Report(line);
  dump = NET_CTL_sDumpText();
  for (U32 tab = 0; tab < ETH_LIST_TABS; tab++) Check(T_ETHERNET_pList(tab)->numMenuItems <= ETH_LIST_LIMIT);
  T_ETHERNET_vRemoveAllNetSources();
  Drain();
  return 0;
}
