/*
 * Feeds arbitrary bytes to the NMEA parser, the receiver's framing and the UART receive path, and
 * traps as soon as a result breaks a rule. The sentence and receive runs share one course: a table
 * of stubs replaces the neighbouring modules, the system state and port are set up, a network
 * destination is requested, the input goes in, and the network and table are taken back. The UART
 * run uses a driver double instead and compares the receive queue with a small model. Services and
 * static tables outlive a run, so each run sets again what it depends on. The seed functions build
 * inputs in the byte layout that the matching run reads.
 */
#include "support/nmea_fuzz.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "board/devices/u_uart.h"
#include "core/gen/service_tables.h"
#include "core/net/gmsg.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "board/util/u_convert.h"
#include "instruments/instruments_seams.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_parse.h"
#include "instruments/nmea/t_nmea_receive.h"
#include "instruments/nmea/t_nmea_net.h"
#include "instruments/serial/t_uart.h"
#include "support/nmea_frames.h"
#include "support/uart_driver_double.h"

namespace {

// A trap stops the process in every build, whereas assert disappears when NDEBUG is defined.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The services are set up once per process, however many inputs follow; a test that runs several
// bodies shares them too.
void s_vServices(void) {
  static std::once_flag once;
  std::call_once(once, [] {
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    MBOX_Init();
    QUEUE_Init();
    H_DATABASE_vInit();
  });
}

// What the port serves to the network destination set up for its source: each sentence the
// parser takes (first thing, before it reads the sentence), and the text a binary frame of the
// receiver becomes (ending in CR LF, as sent on).
int s_nParsed = 0;
// Stands in for the network send. The ending tells the two kinds of text apart: with CR LF it is a
// binary frame's text, without it a sentence, and only sentences are counted. Other messages are
// accepted unseen.
BOOLEAN ServedSentence(MBOX, const GMSG_ADDRESS*, GMSG_ID_TYPE id, const G_DATA_TYPE* pType, void* pBody, U64, U32) {
  if (id != GMSG_ID_NMEA_RECEIVE_DATA || pType != &DT_STRING) return TRUE;
  Check(pBody != nullptr);
  const char* pcText = static_cast<const char*>(pBody);
  // The bounded search makes a missing terminator show: the length is then NMEA_SENTENCE_SIZE,
  // which fails the checks below on either path.
  const size_t length = strnlen(pcText, NMEA_SENTENCE_SIZE);
  if (length >= 2 && pcText[length - 2] == '\r' && pcText[length - 1] == '\n') {
    Check(length < 64);
    return TRUE;
  }
  Check(length < static_cast<size_t>(NMEA_SENTENCE_SIZE));
  s_nParsed++;
  return TRUE;
}
BOOLEAN RegisterMailbox(MBOX, RESOURCE, SEMA, GMSG_MAP_INFO*, U16) { return TRUE; }
BOOLEAN Ready(void) { return TRUE; }
BOOLEAN Discard(U8, const char*, int) { return TRUE; }
void NoPause(U32) {}
// The receiver's detection registers its view, tab and source menu: taken and dropped.
BOOLEAN NoLayer(DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                DB_TEXT_TABLE) {
  return TRUE;
}
BOOLEAN NoTab(DB_TEXT_TABLE, TAB_PRIORITY, const ICON*, MENU_USER_LEVEL) { return TRUE; }
BOOLEAN NoSelector(DB_TEXT_TABLE, DB_TEXT_TABLE, MENU_PRIORITY, FOURCHARID, U32, const DB_TEXT_TABLE*, const U32*,
                   MENU_USER_LEVEL) {
  return TRUE;
}
BOOLEAN NoUnregister(DB_TEXT_TABLE, DB_TEXT_TABLE) { return TRUE; }

// The task's network side set up (with the table in force) and one destination asking for
// the source's sentences.
void s_vServe(GPS_SOURCE_ID eSource) {
  // The old network state goes first, so destinations requested by an earlier input do not receive
  // this one's sentences.
  T_NMEA_vResetNetwork();
  H_DATABASE_bUpdateEverythingU32(FCID("TMSG"), M_GMSG, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  T_NMEA_SetupNetworkInterface();
  NMEA_REQUEST_DATA_TYPE request{1, static_cast<U32>(eSource)};
  GMSG_HEADER header{};
  GMSG_vMakeSocketAddress(&header.SrcAddress, 0x0100107Fu, NMEA_SERVICE_PORT);
  // The info only points at the header and request on this stack frame, so they are valid just for
  // the handler call below.
  GMSG_INFO info{};
  info.pMsgHeader = &header;
  info.pStructMsg = &request;
  T_NMEA_bHandleNewDataRequest(M_NMEA, &info, nullptr, nullptr);
}
// Fills the entries both runs need. Each caller adds its own U_UART_bTransmitData and installs the
// table afterwards.
void s_vQuietNeighbours(INSTRUMENTS_SEAMS* pSeams) {
  pSeams->U_GMSG_bRegisterMailbox = RegisterMailbox;
  pSeams->U_GMSG_bSendMsgNoWait = ServedSentence;
  pSeams->T_ETHERNET_bIsAddressReady = Ready;
  pSeams->U_VIEW_bRegisterLayer = NoLayer;
  pSeams->U_MENU_bRegisterTab = NoTab;
  pSeams->U_MENU_bRegisterMainSelectorMenu = NoSelector;
  pSeams->U_MENU_bUnregisterMainMenuItem = NoUnregister;
}

// Checks the text at the moment of the call and returns a fixed value. The output pointers are
// left untouched, so no decoded AIS content comes from here.
ERRORCODE CheckedDecode(AISPOOL*, U32*, U32*, char* pcText, U32*) {
  Check(pcText != nullptr && strnlen(pcText, NMEA_SENTENCE_SIZE) < static_cast<size_t>(NMEA_SENTENCE_SIZE));
  return 0x80000000u;
}
void NoMenus(void) {}
BOOLEAN NoView(LAYER_ID, SPLIT_WINDOW_TYPE) { return FALSE; }
BOOLEAN NoBirdsEye(LAYER_ID) { return FALSE; }
BOOLEAN NoN2k(void) { return FALSE; }
void KeepClock(U32) {}

}  // namespace

// Builds one terminated sentence from the input and parses it twice on the chosen port. The stubs
// are in place before the port is initialised, because that already sends commands and pauses.
void NMEA_FUZZ_vSentence(const uint8_t* data, size_t size) {
  s_vServices();
  static std::once_flag once;
  std::call_once(once, [] { U_CONVERT_vInitialiseConversionUtility(); });
  // Two control bytes are required; exactly two give an empty sentence, which is still parsed.
  if (size < 2) return;
  static const GPS_SOURCE_ID s_sources[] = {ID_EXTERNAL_GPS, ID_INTERNAL_GPS, ID_NETWORK_GPS, ID_NMEA2K_GPS};
  static const U32 s_states[] = {3, 4, 9, 11};
  // Static, so the installed pointer stays valid for the whole run; entries not assigned here are
  // null.
  static INSTRUMENTS_SEAMS s_seams{};
  s_vQuietNeighbours(&s_seams);
  s_seams.ais_DecodeVDM = CheckedDecode;
  s_seams.T_NAV_vSetupAISMenuItems = NoMenus;
  s_seams.T_NAV_bIsMyChartView = NoView;
  s_seams.T_NAV_bIsMyBirdsEyeView = NoBirdsEye;
  s_seams.U_NMEA_Adaptor_bNMEA2kGPSSelected = NoN2k;
  s_seams.L_UTILS_vSetSysDate = KeepClock;
  s_seams.U_UART_bTransmitData = Discard;
  INSTRUMENTS_vSetSeams(&s_seams);
  T_NMEA_vSetSleep(NoPause);  // a receiver's initialisation pauses between its commands
  // For example, 0x42 in byte 1 has low bits 2 and chooses state 9; its bit 6 also asks for the
  // checksum.
  T_NMEA_vSetSystemState(s_states[data[1] & 3]);
  // Written in both directions on each run, since the database keeps the value of the previous
  // input.
  H_DATABASE_bUpdateEverythingBoolean(FCID("SAIS"), (data[1] & 0x80) != 0 ? TRUE : FALSE, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NEVER_EXPIRES);
  NMEA_PORT_INFO* pPort = T_NMEA_pInitPortInfo(s_sources[data[0] % 4]);
  Check(pPort != nullptr);
  s_vServe(pPort->eSourceID);
  T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);  // the remote's acknowledgements leave there
  // The limit of 200 lies above the 150-byte sentence buffer, so overlong sentences are reached
  // too.
  std::string text(reinterpret_cast<const char*>(data) + 2, std::min<size_t>(size - 2, 200));
  // Without a zero byte find gives npos, and substr then keeps the whole text.
  text = text.substr(0, text.find('\0'));
  if ((data[1] & 0x40) != 0) {
    // The XOR covers the whole text as it stands, a leading '$' included. "AB" gives 0x41 ^ 0x42 =
    // 0x03, so "*03" is appended.
    unsigned sum = 0;
    for (char c : text) sum ^= static_cast<unsigned char>(c);
    // Room for the star, two digits and the terminator. The sum is made from unsigned bytes, so it
    // stays within 0xFF and two digits are enough.
    char acEnd[4];
    snprintf(acEnd, sizeof(acEnd), "*%02X", sum);
    text += acEnd;
  }
  // A writable copy. Both calls get the same buffer, so a change made to it by the first is seen
  // by the second.
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  T_NMEA_vParseSentence(buffer.data(), pPort);
  T_NMEA_vParseSentence(buffer.data(), pPort);  // a second time: with the state the first left
  // Some ports may have no list. Where there is one, entries 12 to 23 must still be zero, as a
  // thirteenth satellite would land there.
  if (pPort->pnSatsInUse != nullptr) {
    for (int i = 12; i < 24; i++) Check(pPort->pnSatsInUse[i] == 0);
  }
  Check(T_NMEA_pWritten()->nCount >= 0 && T_NMEA_pWritten()->nCount <= T_NMEA_WRITTEN_MAX);
  while (void* m = L_MBOX_Receive(M_BT_REMOTE)) H_MEMORY_vDumpMail(m);
  T_NMEA_vResetNetwork();
  INSTRUMENTS_vSetSeams(nullptr);
}

// Queues the input as receive elements, then calls the receive step until the queue is empty,
// counting the sentences that reach the stubbed send.
void NMEA_FUZZ_vReceive(const uint8_t* data, size_t size) {
  s_vServices();
  if (size < 2) return;
  static const U32 s_states[] = {3, 4, 6};
  // Bit 7 is masked off before the modulo so that it changes only the error bits: 0x80 gives state
  // 3, whereas 128 % 3 would give state 6.
  const U32 u32State = s_states[(data[0] & 0x7F) % 3];
  const bool bErrorBits = (data[0] & 0x80) != 0;
  static const GPS_SOURCE_ID s_sources[] = {ID_INTERNAL_GPS, ID_EXTERNAL_GPS, ID_EXTERNAL_AIS};
  const GPS_SOURCE_ID eSource = s_sources[data[1] % 3];
  static INSTRUMENTS_SEAMS s_transmit{};
  s_vQuietNeighbours(&s_transmit);
  s_transmit.U_UART_bTransmitData = Discard;
  INSTRUMENTS_vSetSeams(&s_transmit);
  T_NMEA_vSetSleep(NoPause);
  T_NMEA_vSetSystemState(u32State);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SCCG"), TRUE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  NMEA_PORT_INFO* pPort = T_NMEA_pInitPortInfo(eSource);
  Check(pPort != nullptr && pPort->pSerialInfo != nullptr);
  s_vServe(eSource);
  const QUEUE queue = pPort->pSerialInfo->RxDataQueue;
  // Emptied after the port set-up and before the input, so that the count of queued elements
  // covers everything the loop below has to take.
  L_QUEUE_Purge(queue);
  L_QUEUE_Purge(pPort->pSerialInfo->TxDataQueue);
  // Reset after the set-up, so only sentences from this input count.
  s_nParsed = 0;
  size_t queued = 0;
  for (size_t i = 2; i < size; i++) {
    U16 element = data[i];
    // The low byte stays 0xFF and bits 8 to 11 are set above it, so the element no longer fits in
    // a byte.
    if (bErrorBits && data[i] == 0xFF) element = 0x0F00 | 0xFF;
    // A full queue ends the filling; the rest of the input is dropped.
    if (L_QUEUE_Put(queue, &element) != lsSUCCESS) break;
    queued++;
  }
  const BOOLEAN bIgnore = u32State == 3 ? FALSE : TRUE;
  // Each call takes at least one element or ends a frame, so the queue empties.
  for (size_t calls = 0; L_QUEUE_Inquire(queue) > 0; calls++) {
    // Turns a stalled receiver into a trap instead of an endless loop. With 3 elements queued,
    // four calls are allowed and a fifth traps.
    Check(calls <= queued);
    T_NMEA_vHandleReceive(bIgnore, pPort);
  }
  // Ignored input must not yield a sentence. State 3 has no matching check, as arbitrary bytes
  // need not contain one.
  if (u32State != 3) Check(s_nParsed == 0);
  Check(pPort->pRxParseInfo->nCharCount >= 0 && pPort->pRxParseInfo->nCharCount <= NMEA_SENTENCE_SIZE);
  T_NMEA_vResetNetwork();
  INSTRUMENTS_vSetSeams(nullptr);
}

// Registers the triggers, feeds the input in pieces and compares the queue with what the model
// kept.
void NMEA_FUZZ_vUartReceive(const uint8_t* data, size_t size) {
  s_vServices();
  if (size < 1) return;
  const size_t registrations = data[0] % 4;
  // Each announced registration needs its trigger byte; the input after them may be empty.
  if (size < 1 + registrations) return;
  UART_DRIVER_DOUBLE_vInstall();
  T_UART_vReset();
  T_UART_vHandleSemaphore(SEMA_TIMER_UART_INIT);  // the start period is over
  std::string triggers;
  for (size_t i = 0; i < registrations; i++) {
    auto* m = static_cast<MSG_CAPTURE_CHANNEL*>(H_MEMORY_pvCalloc(1, sizeof(MSG_CAPTURE_CHANNEL)));
    m->header.Cmd = CMD_ID_CAPTURE_CHANNEL;
    // Tasks 20, 21 and 22 make the registrations come from different requesters, even when their
    // trigger characters are equal.
    m->header.msghdr.task = static_cast<TASK>(20 + i);
    m->uart = 2;
    m->byteMatchCharacter = data[1 + i];
    m->semaphore = SEMA_NMEA_DETECTED;
    T_UART_vHandleMessage(m);
    triggers.push_back(static_cast<char>(data[1 + i]));
  }
  const std::string input(reinterpret_cast<const char*>(data) + 1 + registrations, size - 1 - registrations);
  // The model of a channel that starts searching for a line end.
  std::string expected;
  bool bFindCR = true, bLineStart = false, bOwned = false;
  for (char c : input) {
    const bool bEnd = c == '\r' || c == '\n';
    // The line end that finishes the search is not kept itself. With trigger '$', "A\n$B" leaves
    // "$B".
    if (bFindCR) {
      if (bEnd) {
        bFindCR = false;
        bLineStart = true;
      }
      continue;
    }
    // Ownership is not given back within a run, so from here on later lines are kept whatever they
    // begin with.
    if (!bOwned && bLineStart && triggers.find(c) != std::string::npos) bOwned = true;
    // Nothing is taken from the queue while the input arrives, so what comes after 256 elements is
    // lost.
    if (bOwned && expected.size() < 256) expected.push_back(c);
    bLineStart = bEnd;
  }
  // Bytes arrive in pieces of up to 7, each followed by a receive step.
  for (size_t at = 0; at < input.size(); at += 7) {
    UART_DRIVER_DOUBLE_vFeed(2, input.substr(at, 7));
    T_UART_vHandleReceive(2);
    // The step must take all bytes from the driver, even when the queue has no room for them.
    Check(UART_DRIVER_DOUBLE_Port(2).input.empty());
  }
  std::string queued;
  U16 element = 0;
  // Draining also leaves the queue empty for the next input.
  while (L_QUEUE_Get(Q_RECEIVE_UART2, &element) == lsSUCCESS) {
    Check(element <= 0xFF);
    queued.push_back(static_cast<char>(element));
  }
  Check(queued == expected);
  Check(T_UART_bChannelIsOwned(2) == (bOwned ? TRUE : FALSE));
  T_UART_vReset();
  UART_DRIVER_DOUBLE_vRemove();
}

std::vector<FuzzSeed> NMEA_FUZZ_ReceiveSeeds(void) {
  std::vector<FuzzSeed> seeds;
  const struct {
    const char* name;
    char state;
    char port;
  } prefixes[] = {{"run-internal", 0, 0}, {"run-external", 0, 1}, {"simulation-ais", 1, 2}, {"pos-internal", 2, 0},
                  {"errorbits-internal", static_cast<char>(0x80), 0}};
  for (const auto& seed : NMEA_FRAMES_Seeds()) {
    for (const auto& p : prefixes) {
      // Only "sentences" and "binary" go through all five prefixes; the other frames are run once,
      // as "run-internal".
      if (seed.first != "sentences" && seed.first != "binary" && std::string(p.name) != "run-internal") continue;
      // The braces build a string of exactly two characters, so a zero state or port byte is kept.
      seeds.push_back({std::string(p.name) + "-" + seed.first,
                       std::string{p.state, p.port} + NMEA_FRAMES_Text(seed.second)});
    }
  }
  return seeds;
}

std::vector<FuzzSeed> NMEA_FUZZ_SentenceSeeds(void) {
  std::vector<FuzzSeed> seeds;
  // The flags follow byte 1 of the sentence run: 0x80 | 0x40 | 2 means state 9, "SAIS" on and a
  // checksum added, while 1 and 3 mean states 4 and 11 without either.
  const struct {
    const char* name;
    char port;
    char flags;
  } prefixes[] = {{"external-run-ck", 0, 0x40}, {"internal-test-ais", 1, static_cast<char>(0x80 | 0x40 | 2)},
                  {"network-sim", 2, 1}, {"n2k-playback", 3, 3}};
  for (const auto& sentence : NMEA_FRAMES_ParserSentences()) {
    for (const auto& p : prefixes) {
      seeds.push_back({std::string(p.name) + "-" + sentence.first, std::string{p.port, p.flags} + sentence.second});
    }
  }
  return seeds;
}

std::vector<FuzzSeed> NMEA_FUZZ_UartReceiveSeeds(void) {
  const std::string gga = NMEA_FRAMES_Sentence("GPGGA,1,2,3");
  // Each seed is the trigger count, the triggers, then the line data. "trigger-inside-line" keeps
  // nothing because its '$' does not begin a line; "long-line" offers 401 characters, of which '$'
  // and 255 'z' fit.
  return {
      {"one-trigger", std::string("\x01$") + "A,1*00\r\n" + gga + "#x\r\n"},
      {"two-triggers", std::string("\x02#$") + "\n?bad\r\n#A\r\n" + gga},
      {"three-triggers", std::string("\x03=$!") + "junk\r\n\r\n!AIVDM\r\n" + gga},
      {"none", std::string("\x00", 1) + "\r\n" + gga},
      {"trigger-inside-line", std::string("\x01$") + "\nab$cd\r\nx$\n"},
      {"long-line", std::string("\x01$") + "\n$" + std::string(400, 'z')},
  };
}
