// nmeadump [--port external|internal|network] [--ublox] [--ais] [--count] [FILE]: runs the unit's own
// framer over the bytes of FILE (standard input without FILE) and prints one line per frame, in
// input order:
//   <offset> OK <name> <ck|nock>[ <key>=<value>...]
// keys (each when the frame wrote its item, with the last value written), in this order:
//   time=YYYY-MM-DDThh:mm:ssZ ("IDTM"), lat=±d.ddddddd lon=±d.ddddddd ("ILAT"/"ILON" in
//   degrees), sog= ("ISOG", m/s), cog= ("IHDG"), fix= ("IPFI"), sats= ("ISAN"), hdop=, alt=
//   ("IALT", metres), epe=, gsm= ("IGSM"), hdt=, hdm=, hdc=, rot=, then sat<n>= for the
//   channel items "ISA1".."ISAK" and glo<n>= for "ISB1".."ISBK" as
//   <number>/<elevation>/<azimuth>/<snr>[/u] (/u: in use), or 0 for an empty channel.
//   <offset> BAD <reason>
// With --count no line is written per frame: one line at the end, "frames N ok M bad K" (the
// intake's own cost, without the formatting of its items).
// With --ais the AIS display setting "SAIS" is on and the lines that begin with "!" go to the
// external AIS port (the others to the GPS port), as a receiver and a GPS on two serial ports
// would deliver them: each VDM frame line then ends in " ais=0xHHHHHHHH frag=N/M" (the result
// of ais_DecodeVDM and its fragment count and number), and after the input come the pool's
// lines ("pool N", then "target ..." per slot, as the host verb "ais" writes them) with the
// collision values the NMEA task computed from the RMC and GGA sentences of the same input.
// nmeadump --binary [FILE]: reads each line as an AIS addressed (ABM) or broadcast (BBM) binary
// message sentence (a leading "!" and the line end are dropped) through the engine's decoder,
// which joins the fragments of a message, and prints per line
//   <offset> <ABM|BBM> ais=0xHHHHHHHH frag=N/M[ seq=S[ dest=MMSI] chan=C msg=ID[ bits=B data=HEX| pending]]
// (dest for ABM; bits and data, the message's data bytes in hexadecimal, once its last fragment
// is in; "pending" before) or "<offset> SKIP" for a line of another kind.
// offset: the decimal byte offset of the frame's first byte. The port is made as the NMEA task
// makes it (the external GPS port by default) with a receiver of the legacy kind (--ublox: a
// u-blox receiver), in run state 3 and time zone UTC, without a network address; nothing is
// transmitted, and the unit's log goes to standard error. Exit 0 once the input was read, 2 for bad arguments or a file
// that cannot be read.
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "board/util/u_convert.h"
#include "engine/ais/ais_manager.h"
#include "engine/nv/nv_math.h"
#include "instruments/instruments_seams.h"
#include "instruments/host/ais_ctl.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_gps.h"
#include "instruments/nmea/t_nmea_parse.h"
#include "instruments/nmea/t_nmea_receive.h"

namespace {

FILE* s_out = nullptr;
unsigned long long s_ullOffset = 0;      // offset of the next byte of the input to be queued
unsigned long long s_ullFrameStart = 0;  // offset of the current frame's first byte

// Where the bytes a port's framer takes came from in the input: each run of lines queued to
// the port, by the port's own count of bytes at its start and the input's offset.
struct PORT_FEED {
  unsigned long long ullTaken = 0;
  std::vector<std::pair<unsigned long long, unsigned long long>> runs;
  void vStartRun(unsigned long long ullInput) {
    if (runs.empty() || runs.back().first != ullTaken) runs.emplace_back(ullTaken, ullInput);
  }
  unsigned long long ullInputOffset(unsigned long long ullPort) const {
    auto it = std::upper_bound(runs.begin(), runs.end(), std::make_pair(ullPort, ~0ULL));
    if (it == runs.begin()) return ullPort;
    --it;
    return it->second + (ullPort - it->first);
  }
};
PORT_FEED s_gpsFeed, s_aisFeed;
const NMEA_PORT_INFO* s_pAisPort = nullptr;

BOOLEAN DiscardTransmit(U8, const char*, int) { return TRUE; }
// The tool runs no network tasks: like a unit without an address, it never registers with them.
BOOLEAN NoAddress(void) { return FALSE; }
void NoPause(U32) {}
void KeepClock(U32) {}  // the host's clock is never set from a log
void NoAisMenus(void) {}  // the tool has no menus

// The decoder's answer to the frame being framed.
struct AIS_CALL {
  bool bCalled;
  ERRORCODE eResult;
  U32 u32Count, u32Number;
};
AIS_CALL s_aisCall = {};

ERRORCODE DecodeAndNote(AISPOOL* pPool, U32* pu32Count, U32* pu32Number, char* pcSentence, U32* pu32Time) {
  s_aisCall.eResult = ais_DecodeVDM(pPool, pu32Count, pu32Number, pcSentence, pu32Time);
  s_aisCall.bCalled = true;
  s_aisCall.u32Count = *pu32Count;
  s_aisCall.u32Number = *pu32Number;
  return s_aisCall.eResult;
}

const DB_DATA_TYPE* Written(FOURCHARID fcid) {
  const T_NMEA_WRITTEN* pWritten = T_NMEA_pWritten();
  for (int i = 0; i < pWritten->nCount; i++) {
    if (pWritten->afcid[i] == fcid) return &pWritten->adbValue[i];
  }
  return nullptr;
}

void PrintFloat(const char* pcKey, const char (&id)[5], const char* pcFormat) {
  if (const DB_DATA_TYPE* p = Written(FCID(id))) {
    fprintf(s_out, " %s=", pcKey);
    fprintf(s_out, pcFormat, static_cast<double>(p->fVal));
  }
}
void PrintU32(const char* pcKey, const char (&id)[5]) {
  if (const DB_DATA_TYPE* p = Written(FCID(id))) fprintf(s_out, " %s=%u", pcKey, static_cast<unsigned>(p->u32Val));
}

void PrintSatellites(const char* pcKey, BOOLEAN bGlonass) {
  for (int n = 1; n <= 20; n++) {
    const DB_DATA_TYPE* p = Written(T_NMEA_fcidSatelliteChannel(n, bGlonass));
    if (p == nullptr) continue;
    const U32 w = p->u32Val;
    if (w == 0) {
      fprintf(s_out, " %s%d=0", pcKey, n);
      continue;
    }
    fprintf(s_out, " %s%d=%u/%u/%u/%u%s", pcKey, n, w & 0x7Fu, (w >> 8) & 0x7Fu, (w >> 15) & 0x1FFu, (w >> 24) & 0x7Fu,
            (w & 0x80000000u) != 0 ? "/u" : "");
  }
}

void PrintWritten(void) {
  if (const DB_DATA_TYPE* p = Written(FCID("IDTM"))) {
    const time_t t = static_cast<time_t>(p->u32Val);
    struct tm when = {};
    gmtime_r(&t, &when);
    char acText[32];
    strftime(acText, sizeof(acText), "%Y-%m-%dT%H:%M:%SZ", &when);
    fprintf(s_out, " time=%s", acText);
  }
  const DB_DATA_TYPE* pLat = Written(FCID("ILAT"));
  const DB_DATA_TYPE* pLon = Written(FCID("ILON"));
  if (pLat != nullptr || pLon != nullptr) {
    S32 s32Lat = 0, s32Lon = 0;
    if (pLat != nullptr) s32Lat = pLat->s32Val; else H_DATABASE_bFetchS32(FCID("ILAT"), &s32Lat, nullptr, nullptr);
    if (pLon != nullptr) s32Lon = pLon->s32Val; else H_DATABASE_bFetchS32(FCID("ILON"), &s32Lon, nullptr, nullptr);
    const POINT point = {s32Lon, s32Lat};
    POSITION position = {0.0, 0.0};
    nv_MeterToDegr(&point, &position);
    fprintf(s_out, " lat=%+.7f lon=%+.7f", position.lat, position.lon);
  }
  PrintFloat("sog", "ISOG", "%.3f");
  PrintFloat("cog", "IHDG", "%.2f");
  PrintU32("fix", "IPFI");
  PrintU32("sats", "ISAN");
  PrintFloat("hdop", "IHDP", "%.2f");
  if (const DB_DATA_TYPE* p = Written(FCID("IALT"))) {
    fprintf(s_out, " alt=%.2f", dConvertFromInternal(static_cast<double>(p->fVal), D_DEPTH, U_METRES));
  }
  PrintFloat("epe", "IEPE", "%.3f");
  PrintU32("gsm", "IGSM");
  PrintFloat("hdt", "IHDT", "%.2f");
  PrintFloat("hdm", "IHDM", "%.2f");
  PrintFloat("hdc", "IHDC", "%.2f");
  PrintFloat("rot", "IROT", "%.2f");
  PrintSatellites("sat", FALSE);
  PrintSatellites("glo", TRUE);
}

bool s_bCount = false;
unsigned long long s_ullOk = 0, s_ullBad = 0;

void Observe(const NMEA_PORT_INFO* pPort, const T_NMEA_FRAME_EVENT* e) {
  if (s_bCount) {
    if (e->eKind == T_NMEA_FRAME_OK) s_ullOk++;
    if (e->eKind == T_NMEA_FRAME_BAD) s_ullBad++;
    return;
  }
  switch (e->eKind) {
    case T_NMEA_FRAME_START:
      s_ullFrameStart = (pPort == s_pAisPort ? s_aisFeed : s_gpsFeed).ullInputOffset(e->u64Offset);
      T_NMEA_vClearWritten();
      s_aisCall = AIS_CALL{};
      return;
    case T_NMEA_FRAME_BAD:
      fprintf(s_out, "%llu BAD %s\n", s_ullFrameStart, e->pcReason != nullptr ? e->pcReason : "?");
      return;
    case T_NMEA_FRAME_OK:
      fprintf(s_out, "%llu OK %s %s", s_ullFrameStart, e->acName, e->bChecked ? "ck" : "nock");
      PrintWritten();
      if (s_aisCall.bCalled) {
        fprintf(s_out, " ais=0x%08X frag=%u/%u", static_cast<unsigned>(s_aisCall.eResult),
                static_cast<unsigned>(s_aisCall.u32Number), static_cast<unsigned>(s_aisCall.u32Count));
      }
      fputc('\n', s_out);
      return;
  }
}

int Usage(const char* program) {
  fprintf(stderr, "usage: %s [--port external|internal|network] [--ublox] [--ais] [--count] [FILE]\n", program);
  fprintf(stderr, "       %s --binary [FILE]\n", program);
  return 2;
}

// One ABM or BBM line of --binary.
void DumpBinary(ais_manager::AISManager& manager, unsigned long long ullOffset, std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (!line.empty() && line[0] == '!') line.erase(0, 1);
  const bool bAbm = line.size() >= 6 && line.compare(2, 4, "ABM,") == 0;
  const bool bBbm = line.size() >= 6 && line.compare(2, 4, "BBM,") == 0;
  if (!bAbm && !bBbm) {
    fprintf(s_out, "%llu SKIP\n", ullOffset);
    return;
  }
  ais_manager::aisDataABM abm{};
  ais_manager::aisDataBBM bbm{};
  U32 u32Count = 0, u32Number = 0;
  const ERRORCODE e = bAbm ? manager.ais_DecodeSentence(line.c_str(), u32Count, u32Number, abm)
                           : manager.ais_DecodeSentence(line.c_str(), u32Count, u32Number, bbm);
  const ais_manager::aisDataBinary& d = bAbm ? static_cast<const ais_manager::aisDataBinary&>(abm) : bbm;
  fprintf(s_out, "%llu %s ais=0x%08X frag=%u/%u", ullOffset, bAbm ? "ABM" : "BBM", static_cast<unsigned>(e),
          static_cast<unsigned>(u32Number), static_cast<unsigned>(u32Count));
  if (e == ENG_SUCCESS) {
    fprintf(s_out, " seq=%u", static_cast<unsigned>(d.u32SequenceId));
    if (bAbm) fprintf(s_out, " dest=%09u", static_cast<unsigned>(abm.u32DestinationMMSI));
    fprintf(s_out, " chan=%u msg=%u", static_cast<unsigned>(d.u32Channel), static_cast<unsigned>(d.u32MessageId));
    if (d.bComplete) {
      fprintf(s_out, " bits=%u data=", static_cast<unsigned>(d.u32Bits));
      for (U32 i = 0; i < (d.u32Bits + 7) / 8; i++) fprintf(s_out, "%02x", d.au8Data[i]);
    } else {
      fputs(" pending", s_out);
    }
  }
  fputc('\n', s_out);
}

// --binary: every line of the input through the binary message decoder.
int RunBinary(FILE* in) {
  ais_manager::AISManager manager;
  std::string line;
  unsigned long long ullOffset = 0, ullStart = 0;
  for (int c = 0; (c = fgetc(in)) != EOF;) {
    line.push_back(static_cast<char>(c));
    ullOffset++;
    if (c == '\n') {
      DumpBinary(manager, ullStart, line);
      line.clear();
      ullStart = ullOffset;
    }
  }
  if (!line.empty()) DumpBinary(manager, ullStart, line);
  fflush(s_out);
  return ferror(in) ? 2 : 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  GPS_SOURCE_ID eSource = ID_EXTERNAL_GPS;
  GPS_TYPE eType = GPS_TYPE_LEGACY;
  const char* pcFile = nullptr;
  bool bAis = false;
  bool bBinary = false;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      const std::string which = argv[++i];
      if (which == "external") {
        eSource = ID_EXTERNAL_GPS;
      } else if (which == "internal") {
        eSource = ID_INTERNAL_GPS;
      } else if (which == "network") {
        eSource = ID_NETWORK_GPS;
      } else {
        return Usage(argv[0]);
      }
    } else if (arg == "--ublox") {
      eType = GPS_TYPE_UBLOX;
    } else if (arg == "--ais") {
      bAis = true;
    } else if (arg == "--count") {
      s_bCount = true;
    } else if (arg == "--binary") {
      bBinary = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage(argv[0]);
    } else if (pcFile == nullptr) {
      pcFile = argv[i];
    } else {
      return Usage(argv[0]);
    }
  }
  // The network port is fed through the queue of the AIS port.
  if (bAis && eSource == ID_NETWORK_GPS) return Usage(argv[0]);
  if (bBinary) {
    if (argc != (pcFile != nullptr ? 3 : 2)) return Usage(argv[0]);
    FILE* f = pcFile != nullptr ? fopen(pcFile, "rb") : stdin;
    if (f == nullptr) {
      fprintf(stderr, "%s: cannot read %s\n", argv[0], pcFile);
      return 2;
    }
    s_out = stdout;
    const int rc = RunBinary(f);
    if (f != stdin) fclose(f);
    return rc;
  }
  int in = STDIN_FILENO;
  if (pcFile != nullptr && (in = open(pcFile, O_RDONLY | O_CLOEXEC)) < 0) {
    fprintf(stderr, "%s: cannot read %s\n", argv[0], pcFile);
    return Usage(argv[0]);
  }

  // Our lines keep standard output; the unit's log goes to standard error.
  const int outFd = dup(STDOUT_FILENO);
  if (outFd < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0 || (s_out = fdopen(outFd, "w")) == nullptr) {
    fprintf(stderr, "%s: cannot set up the output\n", argv[0]);
    return 2;
  }
  setenv("TZ", "UTC", 1);
  tzset();

  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  T_NMEA_vSetSleep(NoPause);
  static INSTRUMENTS_SEAMS s_seams{};
  s_seams.U_UART_bTransmitData = DiscardTransmit;
  s_seams.T_ETHERNET_bIsAddressReady = NoAddress;
  s_seams.L_UTILS_vSetSysDate = KeepClock;
  if (bAis) {
    s_seams.T_NAV_vSetupAISMenuItems = NoAisMenus;
    s_seams.ais_DecodeVDM = DecodeAndNote;
  }
  INSTRUMENTS_vSetSeams(&s_seams);
  T_NMEA_vStart();
  T_NMEA_vSetSystemState(3);
  NMEA_PORT_INFO* pPort = T_NMEA_pInitPortInfo(eSource);
  if (pPort == nullptr) return 2;
  if (pPort->pSerialInfo == nullptr) {
    // The network port has no channel: it is fed through a queue no channel uses here.
    pPort->pSerialInfo = new NMEA_SERIAL_INFO();
    pPort->pSerialInfo->u8Port = 0;
    pPort->pSerialInfo->RxDataQueue = Q_RECEIVE_UART3;
    pPort->pSerialInfo->TxDataQueue = Q_TRANSMIT_UART3;
  }
  pPort->eGPSType = eType;
  pPort->eState = NMEA_STATE_ONLINE;
  const QUEUE queue = pPort->pSerialInfo->RxDataQueue;
  L_QUEUE_Purge(queue);
  // With --ais: the AIS receiver's port, and "SAIS" on.
  NMEA_PORT_INFO* pAisPort = nullptr;
  if (bAis) {
    pAisPort = T_NMEA_pInitPortInfo(ID_EXTERNAL_AIS);
    if (pAisPort == nullptr || pAisPort->pSerialInfo == nullptr) return 2;
    pAisPort->eState = NMEA_STATE_ONLINE;
    L_QUEUE_Purge(pAisPort->pSerialInfo->RxDataQueue);
    H_DATABASE_bUpdateEverythingBoolean(FCID("SAIS"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  s_pAisPort = pAisPort;
  T_NMEA_vSetFrameObserver(Observe);

  // The bytes go to the ports' queues a run of whole lines at a time, as a channel hands the
  // framer what one read got; the framer then takes the queue until it is empty. The input is
  // read in large blocks: the reads, not the framer, would otherwise cost most of the kernel's
  // time.
  static unsigned char buffer[1 << 16];
  static U16 au16Run[sizeof(buffer)];
  ssize_t nRead = 0;
  bool bLineStart = true;
  bool bReadError = false;
  NMEA_PORT_INFO* pLinePort = pPort;
  while ((nRead = read(in, buffer, sizeof(buffer))) != 0) {
    if (nRead < 0) {
      if (errno == EINTR) continue;
      bReadError = true;
      break;
    }
    const size_t n = static_cast<size_t>(nRead);
    size_t i = 0;
    while (i < n) {
      if (bLineStart) pLinePort = pAisPort != nullptr && buffer[i] == '!' ? pAisPort : pPort;
      PORT_FEED& feed = pLinePort == pAisPort ? s_aisFeed : s_gpsFeed;
      feed.vStartRun(s_ullOffset);
      // With two ports the run ends after the first line end, where the next line may go to the
      // other port; with one it takes the whole block.
      size_t end = n;
      if (pAisPort != nullptr) {
        const void* pLineEnd = memchr(buffer + i, '\n', n - i);
        if (pLineEnd != nullptr) end = static_cast<size_t>(static_cast<const unsigned char*>(pLineEnd) - buffer) + 1;
      }
      for (size_t k = i; k < end; k++) au16Run[k - i] = buffer[k];
      bLineStart = buffer[end - 1] == '\n';
      const QUEUE queue = pLinePort->pSerialInfo->RxDataQueue;
      for (U32 u32Done = 0; u32Done < end - i;) {
        const S32 nPut = L_QUEUE_PutBlock(queue, au16Run + u32Done, static_cast<U32>(end - i - u32Done));
        if (nPut < 0) return 2;
        u32Done += static_cast<U32>(nPut);
        while (L_QUEUE_Inquire(queue) > 0) T_NMEA_vHandleReceive(FALSE, pLinePort);
      }
      feed.ullTaken += end - i;
      s_ullOffset += end - i;
      i = end;
    }
  }
  if (s_bCount) fprintf(s_out, "frames %llu ok %llu bad %llu\n", s_ullOk + s_ullBad, s_ullOk, s_ullBad);
  if (bAis) {
    L_MUTEX_LockWait(RES_AIS_DATA);
    fputs(AIS_CTL_sPoolText(T_NMEA_pAisPool()).c_str(), s_out);
    L_MUTEX_Unlock(RES_AIS_DATA);
  }
  if (in != STDIN_FILENO) close(in);
  fflush(s_out);
  if (bReadError) {
    fprintf(stderr, "%s: read error\n", argv[0]);
    return 2;
  }
  return 0;
}
