/*
 * Feeds arbitrary bytes to the network side of the ping code through two entries: a stream ping
 * handed to T_NET_PING_RECEIVE_vHandleStreamPing, and a message deserialized and dispatched
 * through the ping message map. SONAR_NET_FUZZ_vInit must run first, as it creates the services,
 * the descriptor pool and the network doubles. Both entries finish in s_vSettle, which empties the
 * process mailbox and traps unless the pool is whole again. The seed functions write the layouts
 * these entries read.
 */
#include "support/sonar_net_fuzz.h"

#include <cstring>
#include <string>

#include "core/net/datatype.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/options.h"
#include "core/net/u_networkdest.h"
#include "sonar/net/ping_stream.h"
#include "sonar/ping/t_n_ping.h"
#include "sonar/sonar_seams.h"
#include "sonar/ping/t_n_ping_director.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_net.h"
#include "sonar/ping/t_n_ping_pool.h"
#include "sonar/net/t_net_ping_receive.h"
#include "sonar/ping/u_ping.h"

namespace {

// Selects what s_View reports; set from the flags of each stream input.
BOOLEAN s_bSweep = FALSE;
LAYER_ID s_View(void) { return s_bSweep ? SONAR_PPI_DISPLAY_VIEW_PRIORITY : static_cast<LAYER_ID>(0); }
U32 s_Transducer(U32, U32, U32) { return 26; }
BOOLEAN s_Send(MBOX, const GMSG_ADDRESS*, GMSG_ID_TYPE, const G_DATA_TYPE*, void*, U64, U32) { return TRUE; }
BOOLEAN s_Disconnect(MBOX, const GMSG_ADDRESS*) { return TRUE; }
BOOLEAN s_Peer(GMSG_ADDRESS*) { return TRUE; }
// Frees the data it is handed, whereas s_Send leaves the data alone. Exchanging the two would leak
// a block or free it twice.
BOOLEAN s_SendAlt(MBOX, const GMSG_ADDRESS*, GMSG_ID_TYPE, const G_DATA_TYPE*, void* data, U64,
                  const GMSG_ALT_TRANSPORT*) {
  H_MEMORY_vFree(data);
  return TRUE;
}

constexpr U32 SERVER = 0x1400A8C0;

// The top byte is widened before its shift, because as an int a value of 128 or more would run
// into the sign bit. 78 56 34 12 gives 0x12345678.
U32 s_u32Le(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<U32>(p[3]) << 24; }

// Gives all four server slots the same address and state, so the outcome does not hinge on which
// slot is consulted.
void s_vSetServers(NETWORK_CLIENT_STATE e) {
  for (U16 k = 0; k < 4; k++) {
    GMSG_ADDRESS a;
    GMSG_vMakeSocketAddress(&a, SERVER, PING_SERVICE_PORT);
    U_PING_vSetServerAddress(a, k);
    U_PING_vSetNetworkClientState(e, k);
  }
}

// Every descriptor the process task was sent goes back; the pool must then be whole.
void s_vSettle(void) {
  while (void* m = L_MBOX_Receive(M_PROCESS)) {
    const auto* g = static_cast<GENERIC_MESSAGE*>(m);
    if (g->Cmd == CMD_ID_SONAR_PROCESS_PING) {
      // The descriptor is taken out of the message and returned to the queue before the message is
      // disposed of.
      PING_DESCRIPTOR* p = static_cast<PING_MESSAGE*>(m)->pReturnDescriptor;
      // Stops on a descriptor that was passed on with a beam or sample count beyond its limit.
      if (p->Beam > BEAM_DI || p->u32NumberOfSamples > PING_MAX_SAMPLES) __builtin_trap();
      L_QUEUE_Put(Q_PING, &p);
    }
    H_MEMORY_vDumpMail(m);
  }
  U32 n = 0;
  // One place more than the pool holds, so a descriptor returned twice shows up as a surplus and
  // does not overrun the array.
  PING_DESCRIPTOR* all[PING_POOL_DESCRIPTORS + 1];
  PING_DESCRIPTOR* p = nullptr;
  while (n <= PING_POOL_DESCRIPTORS && L_QUEUE_Get(Q_PING, &p) == 0) all[n++] = p;
  // Fewer means one was lost, more means one came back twice.
  if (n != PING_POOL_DESCRIPTORS) __builtin_trap();
  // Counting emptied the queue, so everything goes back for the next input.
  for (U32 k = 0; k < n; k++) L_QUEUE_Put(Q_PING, &all[k]);
}

std::string s_le32(U32 v) {
  std::string s(4, '\0');
  for (int k = 0; k < 4; k++) s[k] = static_cast<char>((v >> (8 * k)) & 0xFF);
  return s;
}

// Serializes into a buffer that the serializer allocates, copies the bytes out and frees it. A
// result of zero or less gives an empty string. The budget passed in is 1 MiB.
std::string s_pack(const G_DATA_TYPE* t, void* v) {
  void* packed = nullptr;
  int remaining = 1 << 20, size = 0;
  const int n = DATATYPE_nStandardSerializer(v, &packed, &remaining, &size, t);
  std::string s;
  if (n > 0) s.assign(static_cast<char*>(packed), static_cast<size_t>(n));
  if (packed != nullptr) H_MEMORY_vFree(packed);
  return s;
}

}  // namespace

void SONAR_NET_FUZZ_vInit(void) {
  opt_nolog = TRUE;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  H_DATABASE_vInit();
  vInitialisePingDescriptorQueue();
  // Static because the address is handed to SONAR_vSetSeams and used long after this function
  // returns. Seams not assigned here stay empty.
  static SONAR_SEAMS s = {};
  s.T_SLP_CLIENT_u32GetTransducerFromServerIP = s_Transducer;
  s.U_GMSG_bSendMsgNoReplyAlt = s_SendAlt;
  s.U_GMSG_bSendMsgNoWait = s_Send;
  s.U_GMSG_bSendMsgNoWaitAsync = s_Send;
  s.U_GMSG_bDisconnect = s_Disconnect;
  s.U_ALARM_bAddPeer = s_Peer;
  s.U_ALARM_bRemovePeer = s_Peer;
  s.U_VIEW_eCurrentView = s_View;
  SONAR_vSetSeams(&s);
  s_pNetworkDestinations = U_NETWORKDEST_pvNew();
}

void SONAR_NET_FUZZ_vStream(const uint8_t* data, size_t size) {
  // Sixteen bytes of group address and one of flags; the body starts at offset 17. A shorter input
  // is filled up with zeros and has an empty body.
  uint8_t head[17] = {};
  memcpy(head, data, size < 17 ? size : 17);
  // Bit 0 is the deploy state, bit 1 the sweep view, bit 2 imaging, bit 3 a client still
  // registering, bit 4 playback. A value of 3 therefore means deployed and sweeping.
  const uint8_t flags = head[16];
  const size_t bodyBytes = size > 17 ? size - 17 : 0;
  U_PING_vSetMSSDeployState((flags & 1) != 0);
  // Must come before the next line, where s_View reads it.
  s_bSweep = (flags & 2) != 0;
  U_PING_vSetCurrentView(s_View());
  T_NET_PING_RECEIVE_vResetForTest();
  T_NET_PING_RECEIVE_vSetVexaImagingForTest((flags & 4) != 0);
  s_vSetServers((flags & 8) ? NETWORK_CLIENT_STATE_REGISTER : NETWORK_CLIENT_STATE_CONNECTED);
  U_PING_vSetSystemState((flags & 16) ? STATE_PLAYBACK : STATE_NORMAL_RUN);
  MSG_SUDP_IN_RECEIVE m = {};
  m.header.Cmd = CMD_ID_SUDP_IN_RECEIVE;
  // The body in a block of its own, which the task must free.
  m.cpMessageBody = static_cast<U8*>(H_MEMORY_pvMalloc(bodyBytes > 0 ? bodyBytes : 1));
  if (bodyBytes > 0) memcpy(m.cpMessageBody, data + 17, bodyBytes);
  m.u32MessageLength = static_cast<unsigned>(bodyBytes);
  memcpy(m.mcastAddress, head, 16);
  T_NET_PING_RECEIVE_vHandleStreamPing(&m);
  // A handled message must have its body pointer cleared; a pointer left behind counts as a
  // failure.
  if (m.cpMessageBody != nullptr) __builtin_trap();
  s_vSettle();
}

void SONAR_NET_FUZZ_vGmsg(const uint8_t* data, size_t size) {
  // One byte for the row, four for the source address and one for the masks; the message body
  // follows and may be empty.
  if (size < 6) return;
  // The map ends at a row without a handler; counting up to it keeps the modulo below on usable
  // rows.
  size_t rows = 0;
  while (s_PING_MsgMapInfo[rows].pfHandler != nullptr) rows++;
  const GMSG_MAP_INFO& row = s_PING_MsgMapInfo[data[0] % rows];
  const U32 ip = s_u32Le(data + 1);
  // The low half goes to the network mask and the high half to the client mask: 0x10 sets bit 0 of
  // the client mask alone.
  s_u32NetworkPingMask = data[5] & 0xF;
  s_u32ClientPingMask = data[5] >> 4;
  s_vSetServers(NETWORK_CLIENT_STATE_CONNECTED);
  U_PING_vSetSystemState(STATE_NORMAL_RUN);
  // A copy, because the input is const and the deserializer is given a writable pointer.
  std::vector<U8> body(data + 6, data + size);
  void* record = nullptr;
  int remaining = static_cast<int>(body.size()), got = 0;
  const int n = row.pDataType->pfDeserialize(&record, body.data(), &remaining, &got, row.pDataType);
  // The handler sees a record only when deserializing succeeded.
  if (n >= 0 && record != nullptr) {
    GMSG_HEADER header = {};
    GMSG_vMakeSocketAddress(&header.SrcAddress, ip, PING_SERVICE_PORT);
    GMSG_INFO info = {};
    info.pMsgHeader = &header;
    info.pStructMsg = record;
    info.bReceived = TRUE;
    if (!row.pfHandler(M_PING, &info, row.pvParam1, row.pvParam2)) __builtin_trap();
  }
  // Also covers a record left by a failed deserialization, and runs after the handler since info
  // points into it.
  if (record != nullptr) row.pDataType->pfDeallocate(record, TRUE, row.pDataType);
  s_vSettle();
}

std::vector<FuzzSeed> SONAR_NET_FUZZ_StreamSeeds(void) {
  std::vector<FuzzSeed> seeds;
  const struct {
    const char* name;
    const char* group;
    BEAM beam;
    U32 hz;
    U8 transducer;
    U32 samples;
    uint8_t flags;
  } pings[] = {
      {"2d-83k", "239.0.1.2", 1, 83000, 15, 2048, 0},
      {"2d-455k", "239.5.1.2", 1, 455000, 15, 2048, 0},
      {"di-code6", "239.6.1.2", 1, 455000, 26, 4000, 0},
      {"code2-row28", "239.2.1.2", 4, 455000, 28, 4000, 0},
      {"si-vexa", "239.7.1.2", 0x81, 455000, 26, 4000, 4},
      {"360-deployed-sweep", "239.4.1.2", 0, 455000, 16, 1000, 3},
      {"registering", "239.0.1.2", 1, 83000, 15, 100, 8},
      {"playback", "239.0.1.2", 1, 83000, 15, 100, 16},
  };
  for (const auto& p : pings) {
    PING_DESCRIPTOR d = {};
    d.Beam = p.beam;
    d.u32TransmitFrequencyHertz = p.hz;
    d.u8Transducer = p.transducer;
    d.u32SamplePeriodMicroSeconds = 26;
    d.SimulatedFishList.u8NumberOfTargets = 1;
    // Puts the single target halfway down, at sample 1024 of 2048.
    d.SimulatedFishList.target[0].u32DepthInSamples = p.samples / 2;
    // Starts as 16 zeros, so a shorter group text stays padded to the fixed width.
    std::string s(16, '\0');
    memcpy(s.data(), p.group, strlen(p.group));
    s.push_back(static_cast<char>(p.flags));
    U8 record[PING_STREAM_DESCRIPTOR_BYTES];
    // The sample count goes into the record through the argument; the descriptor's own count is
    // left at zero.
    T_N_PING_vWritePingRecord(&d, p.samples, record);
    s.append(reinterpret_cast<char*>(record), sizeof(record));
    for (U32 k = 0; k < p.samples; k++) s.push_back(static_cast<char>((k * 7) & 0xFF));
    seeds.push_back({p.name, s});
  }
  // A record announcing more samples than follow.
  std::string shortBody = seeds[0].bytes.substr(0, 17 + PING_STREAM_DESCRIPTOR_BYTES + 10);
  seeds.push_back({"short-body", shortBody});
  return seeds;
}

std::vector<FuzzSeed> SONAR_NET_FUZZ_GmsgSeeds(void) {
  std::vector<FuzzSeed> seeds;
  // The row must name the map entry whose data type was used to pack the body, otherwise the bytes
  // are read as another type.
  auto add = [&](const char* name, uint8_t row, uint8_t kinds, const std::string& body) {
    std::string s(1, static_cast<char>(row));
    s += s_le32(0x0A00A8C0);
    s.push_back(static_cast<char>(kinds));
    s += body;
    seeds.push_back({name, s});
  };
  sonarRequestDataType request{1, 71000, 0};
  add("request-2d", 0, 0x00, s_pack(&DT_SONAR_REQUEST_DATA, &request));
  // The structure can be reused because s_pack has already turned the previous request into bytes.
  request = {0, 0, 0};
  add("withdraw-2d", 0, 0x10, s_pack(&DT_SONAR_REQUEST_DATA, &request));
  request = {1, 71000, 3};
  add("request-360", 0, 0x00, s_pack(&DT_SONAR_REQUEST_DATA, &request));
  U8 samples[64];
  for (U32 k = 0; k < sizeof(samples); k++) samples[k] = static_cast<U8>(k * 3);
  PING_DESCRIPTOR d = {};
  d.Beam = BEAM_DI;
  d.u32NumberOfSamples = sizeof(samples);
  // Points at the local array, which must outlive the s_pack call below.
  d.pu8RawSonarData = samples;
  d.u32TransmitFrequencyHertz = 455000;
  pingDescriptorNetType net;
  T_N_PING_vDescriptorToNet(&d, &net);
  add("ping-di", 1, 0x02, s_pack(&DT_PING_DESCRIPTOR, &net));
  controlChangeType change{0x444D5359, 3, 0};  // "YSMD"
  add("control-change", 2, 0x01, s_pack(&DT_CONTROL_CHANGE, &change));
  sonarPingDepthType depth{4.0f, 30.0f};
  add("depth-wish", 3, 0x10, s_pack(&DT_SONAR_PING_DEPTH, &depth));
  sonarTransducerChangeType transducer{3, 26};
  add("transducer", 4, 0x01, s_pack(&DT_SONAR_TRANSDUCER_CHANGE, &transducer));
  GMSG_STATUS status{GMSG_STATUS_TIMEOUT, 0x180003, 7};
  add("status", 5, 0x00, s_pack(&DT_GMSG_STATUS, &status));
  return seeds;
}
