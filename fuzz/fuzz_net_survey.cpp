// The connected-devices survey on untrusted input (layout in tests/support/net_update_fuzz.h):
// peers' directory entries through the survey, item-server answers through
// T_SLP_CLIENT_vSetRemoteDeviceInfo (and as the answers to the survey's own requests), gateway
// URLs through the search callback and address texts through the MAC query, with the waits,
// requests, command seam, ARP query, SLP and radar doubled. Afterwards every read function runs
// over every index; texts stay terminated inside their fields and no command ever gets a text
// that is not a dotted IPv4 address.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/net/u_service_directory.h"
#include "net/net_seams.h"
#include "net/t_fcidserver.h"
#include "net/t_slp_client_devices.h"

namespace {

// Traps rather than asserts, so a broken rule stops the run in every build type and the fuzzer
// keeps the input.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Peer values by item id, filled by 'A' lines and read while the survey runs. A later line with
// the same id replaces the earlier value.
std::map<FOURCHARID, U32> s_answers;
std::vector<std::string> s_urls;

void Sleep(U32) {}
// The item server's request leaves for the peer; the peer's answer comes straight back.
BOOLEAN Request(MBOX, const GMSG_ADDRESS*, GMSG_ID_TYPE, const G_DATA_TYPE*, void* data, U64, U32) {
  // The lookup uses the item id alone, so every peer asked for that item gives the same value,
  // under the address the request named. The answer is stored before this call returns. An id
  // without an answer still returns TRUE, like a request sent to a silent peer.
  const auto* request = static_cast<const fcidRequestDataType*>(data);
  auto it = s_answers.find(request->fcid);
  if (it != s_answers.end()) T_SLP_CLIENT_vSetRemoteDeviceInfo(request->fcid, request->u32IP, it->second);
  return TRUE;
}
int Run(const char* const argv[]) {
  in_addr a{};
  // Fifteen characters is the longest dotted IPv4 text, as in 255.255.255.255. The length is
  // tested as well as the parse, and the -1 below reports every command as failed.
  Check(argv[3] != nullptr && std::strlen(argv[3]) <= 15 && inet_pton(AF_INET, argv[3], &a) == 1);
  return -1;
}
BOOLEAN Arp(const char*, const char* ip, U8 mac[6]) {
  for (int i = 0; i < 6; i++) mac[i] = static_cast<U8>(ip[0] + i);
  return ip[1] != '0';
}
U8 s_handle;
SLPError Open(const char*, SLPBoolean, SLPHandle* h) {
  *h = reinterpret_cast<SLPHandle>(&s_handle);
  return SLP_OK;
}
SLPError Find(SLPHandle h, const char*, const char*, const char*, SLPSrvURLCallback* cb, void* cookie) {
  // Replays the input's URLs before returning, then closes the sequence with a null URL and
  // SLP_LAST_CALL, so the callback has to cope with a null URL. Its return value does not stop the
  // replay.
  for (const std::string& u : s_urls) cb(h, u.c_str(), 1, SLP_OK, cookie);
  cb(h, nullptr, 0, SLP_LAST_CALL, cookie);
  return SLP_OK;
}
void Close(SLPHandle) {}
BOOLEAN Radar(U32, char* ip, char* mac) {
  std::strcpy(ip, "10.1.2.3");
  std::strcpy(mac, "01:02:03:04:05:06");
  return TRUE;
}
NET_SEAMS Doubles(void) {
  NET_SEAMS seams{};
  seams.L_CLOCK_Sleep = Sleep;
  seams.U_GMSG_bSendMsgNoWaitAsync = Request;
  seams.HOST_CMD_iRun = Run;
  seams.HOST_NETIF_bArpQuery = Arp;
  seams.SLPOpen = Open;
  seams.SLPFindSrvs = Find;
  seams.SLPClose = Close;
  seams.U_RADAR_bRadarIpAndMacAddress = Radar;
  return seams;
}
// Kept for the whole process because NET_vSetSeams receives its address. Seams that Doubles does
// not set are null.
const NET_SEAMS s_seams = Doubles();

U32 LE32(const char* p) {
  // Reading through U8 prevents sign extension of bytes above 0x7F. The bytes 01 02 00 00 give
  // 0x201. There is no length check here, so callers first make sure that four bytes are present.
  const U8* b = reinterpret_cast<const U8*>(p);
  return static_cast<U32>(b[0]) | static_cast<U32>(b[1]) << 8 | static_cast<U32>(b[2]) << 16 |
         static_cast<U32>(b[3]) << 24;
}

void Terminated(const char* text, size_t size) { Check(std::memchr(text, '\0', size) != nullptr); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  H_DATABASE_vInit();
  NET_vSetSeams(&s_seams);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  T_SLP_CLIENT_vResetDevices();
  s_answers.clear();
  s_urls.clear();
  for (const char* id : {"IPUF", "SNID", "IRDR"}) {
    // An 'F' line of an earlier input may have set these flags, so they go back to FALSE before
    // the lines are read.
    H_DATABASE_bUpdateValueBoolean(static_cast<FOURCHARID>(id[0] | id[1] << 8 | id[2] << 16 | id[3] << 24), FALSE,
                                   P_NORMAL);
  }
  ServiceDirectoryType* directory = U_SERVICE_DIRECTORY_pNew();
  size_t at = 0;
  while (at < input.size()) {
    size_t end = input.find('\n', at);
    const std::string line = input.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? input.size() : end + 1;
    if (line.empty()) continue;
    const std::string body = line.substr(1);
    switch (line[0]) {
      case 'D':
        U_SERVICE_DIRECTORY_bAddElement(directory, body.substr(0, 511).c_str());
        break;
      case 'A':
        // Three little-endian words: item id, peer address, value. Lines are cut at line feeds
        // first, so a word containing the byte 0x0A splits the record.
        if (body.size() >= 12) {
          const FOURCHARID id = LE32(body.data());
          s_answers[id] = LE32(body.data() + 8);
          // Delivered at once, before the survey has run, and also kept above to answer the
          // survey's own request for this id.
          T_SLP_CLIENT_vSetRemoteDeviceInfo(id, LE32(body.data() + 4), LE32(body.data() + 8));
        }
        break;
      case 'U':
        s_urls.push_back(body);
        Check(T_SLP_CLIENT_bSLPSearchCallback(nullptr, body.c_str(), 1, SLP_OK, nullptr) == SLP_TRUE);
        break;
      case 'I': {
        char mac[20] = {}, ip[20] = {};
        // At most 19 characters are copied, so the zeroed last byte stays as the terminator.
        std::strncpy(ip, body.c_str(), sizeof ip - 1);
        T_SLP_CLIENT_vFindDeviceMacByIP(mac, 0, ip, TRUE);
        Terminated(mac, sizeof mac);
        Terminated(ip, sizeof ip);
        break;
      }
      case 'F':
        if (body.size() >= 5) {
          // One flag byte, then four address bytes. Flags 5 set IPUF and IRDR and clear SNID.
          const U8 flags = static_cast<U8>(body[0]);
          H_DATABASE_bUpdateValueBoolean(FCID("IPUF"), (flags & 1) != 0, P_NORMAL);
          H_DATABASE_bUpdateValueBoolean(FCID("SNID"), (flags & 2) != 0, P_NORMAL);
          H_DATABASE_bUpdateValueBoolean(FCID("IRDR"), (flags & 4) != 0, P_NORMAL);
          H_DATABASE_bUpdateValueU32(FCID("IPIP"), LE32(body.data() + 1), P_NORMAL);
        }
        break;
      default:
        break;
    }
  }
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(directory);
  T_SLP_CLIENT_vFindConnectedDevices();
  const U32 n = T_SLP_CLIENT_u32TotalConnectedDevices();
  Check(n <= NET_DEVICE_MAX);
  // Runs one index past the last device on purpose, so even an empty list is read once.
  for (U32 i = 0; i <= n; i++) {
    char model[128], mac[20], ip[20], name[24], text[32];
    U32 number = 0, version = 0;
    // The buffers start uninitialised, so the call must leave terminated texts in all four, also
    // for the index past the end.
    T_SLP_CLIENT_vFindDeviceInfoByIndex(i, model, mac, ip, name, &number);
    Terminated(model, sizeof model);
    Terminated(mac, sizeof mac);
    Terminated(ip, sizeof ip);
    Terminated(name, sizeof name);
    for (bool shown : {T_SLP_CLIENT_bFindRemoteDeviceVersion(text, i, &version),
                       T_SLP_CLIENT_bFindRemoteDeviceSerial(text, i), T_SLP_CLIENT_bFindRemoteControlHeadVoltage(text, i),
                       T_SLP_CLIENT_bFindRemoteControlHeadTotalTime(text, i)}) {
      // With two devices, indexes 0 and 1 must report TRUE and index 2 FALSE.
      Check(shown == (i < n));
      if (shown) Terminated(text, sizeof text);
    }
    // The model text found above serves as the search key, which is why its terminator is checked
    // first.
    T_SLP_CLIENT_vFindDeviceInfoByName(model, mac, ip);
    NET_DEVICE_INFO_FOR_BT e;
    if (T_SLP_CLIENT_bDeviceEntry(i, &e)) {
      Terminated(e.cModel, sizeof e.cModel);
      Terminated(e.cSerial, sizeof e.cSerial);
      Terminated(e.cMAC, sizeof e.cMAC);
      Terminated(e.cIP, sizeof e.cIP);
      Terminated(e.cUnitName, sizeof e.cUnitName);
    }
  }
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
  return 0;
}
