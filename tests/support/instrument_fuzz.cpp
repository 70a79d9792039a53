/*
 * Drives two parts of the instruments with arbitrary bytes: the PC Connect command receiver, and
 * the network handlers of the NMEA and temperature tasks. Each harness resets its tasks, installs
 * a table of doubles, unpacks the input into calls and takes the table out again; a broken rule
 * traps. The first input byte holds flags that the doubles read through file-level variables, so
 * these must be set before the tasks run. Services and database live for the whole process, and
 * each harness must therefore clear or overwrite what an earlier input left. The seed builders
 * pack inputs in the same layouts.
 */
#include "support/instrument_fuzz.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "unit/startup/t_startup.h"
#include "core/net/u_server_monitor.h"
#include "board/host/hostfs.h"
#include "core/store/t_nvram.h"
#include "instruments/instruments_seams.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_net.h"
#include "instruments/pcc/t_pcc.h"
#include "instruments/sensors/t_temp.h"
#include "instruments/sensors/t_temp_int.h"
#include "net/t_slp_client.h"
#include "support/fuzz_folder.h"

namespace {

// The trap stops the process on the spot and prints nothing; the stack shows which rule failed.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The database is set up here once too, so its items survive from one input to the next.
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

// A board folder of this process's own for the software images.
void s_vBoard(void) {
  // Runs once per process. If mkdtemp fails, the early return still counts as done, so later
  // inputs do not try again and the board setting stays as it was.
  static std::once_flag once;
  std::call_once(once, [] {
    std::string folderPattern = FUZZ_sFolderRoot() + "/tolvin_fuzz_pcc.XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so it needs the string's own writable
    // buffer.
    char* folder = folderPattern.data();
    if (mkdtemp(folder) == nullptr) return;
    // The variable must be set before HOSTFS_vReadSettings, or the settings would be read without
    // the new folder.
    setenv("TOLVIN_BOARD", folder, 1);
    HOSTFS_vReadSettings();
    HOSTFS_mkdir("/tmp", 0755);
    // The exit handler captures nothing, so the path has to be static. Being constructed before
    // the handler is registered, it is also destroyed after the handler has run.
    static std::string s_folder = folder;
    atexit([] {
      // The files go first, then the inner folder, then the outer one, because rmdir removes only
      // empty folders.
      HOSTFS_unlink(PCC_UPDATE_FILE);
      HOSTFS_unlink(PCC_UPDATE_NAME_FILE);
      HOSTFS_rmdir("/tmp");
      rmdir(s_folder.c_str());
    });
  });
}

// ---- PC Connect doubles

U8 s_u8Flags = 0;
const uint8_t* s_pXmodem = nullptr;
size_t s_xmodemSize = 0;

// Holds PC Connect to its reply form: whatever it transmits is at least one byte long and starts
// with '#'.
BOOLEAN Transmit(U8, const char* p, int n) {
  Check(n > 0 && p[0] == '#');
  return TRUE;
}
BOOLEAN Channel(U8, U8, SEMA) { return TRUE; }
BOOLEAN Release(U8, BOOLEAN) { return TRUE; }
// Plays the sender of a file transfer from the input's last part. It hands over blocks of 1024
// bytes, the last one filled up with 0x1A: 2012 bytes make one full block and one of 988 bytes
// plus 36 of padding. Flag 4 decides the result only after the blocks are delivered, so a failed
// transfer has still passed its data on.
BOOLEAN XReceive(U8, U8* pBuffer, S32* ps32Size, RECEIVE_BLOCK_FUNCTION* pfnBlock, void* pParam) {
  Check(*ps32Size >= 1024);
  for (size_t offset = 0; offset < s_xmodemSize; offset += 1024) {
    const size_t n = std::min<size_t>(1024, s_xmodemSize - offset);
    std::memset(pBuffer, 0x1A, 1024);
    std::memcpy(pBuffer, s_pXmodem + offset, n);
    pfnBlock(1024, pBuffer, pParam);
  }
  // A call with size 0 and no buffer closes the transfer. It comes even when there was no data at
  // all, so the block function must cope with it as its first call.
  pfnBlock(0, nullptr, pParam);
  return (s_u8Flags & 4) != 0 ? TRUE : FALSE;
}
// Asks for blocks until the fill function returns 0 and throws the data away. A fill function that
// never returned 0 would keep the harness here for good.
BOOLEAN XTransmit(U8, U8* pBuffer, S32 s32Size, TRANSMIT_BLOCK_FUNCTION* pfnFill, void* pParam) {
  Check(s32Size >= 1024);
  while (pfnFill(pBuffer, pParam) != 0) {
  }
  return TRUE;
}
// The UART task takes a new rate at once; the NVRAM task's owner text is a full block without
// a terminator (or, without flag 2, the task fails).
ERC SendWait(MBOX, void* message, PRIORITY, SEMA) {
  // The command is read through the common message type first, because the cast below fits only
  // the two owner-text commands. Other messages are answered with 0 and left untouched.
  const CMD_ID cmd = static_cast<GENERIC_MESSAGE*>(message)->Cmd;
  if (cmd != CMD_ID_READ_PERSONALIZED && cmd != CMD_ID_WRITE_PERSONALIZED) return 0;
  auto* m = static_cast<MSG_READ_PERSONALIZED*>(message);
  m->bSuccess = (s_u8Flags & 2) != 0 ? TRUE : FALSE;
  if (m->bSuccess && cmd == CMD_ID_READ_PERSONALIZED) std::memset(m->pPersonData, 'p', sizeof(*m->pPersonData));
  return 0;
}ERC Shutdown(const FOURCHARID*) { return 0; }
void Reset(BOOLEAN, BOOLEAN) {}
void Exit(const char*, int, int) {}
void Sleep(U32) {}
BOOLEAN Scratch(U32, U32) { return TRUE; }
void Nothing(void) {}
BOOLEAN Keys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
BOOLEAN Unkeys(MBOX, U32) { return TRUE; }
BOOLEAN Layer(DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
              DB_TEXT_TABLE) {
  return TRUE;
}
BOOLEAN Unlayer(LAYER_ID) { return TRUE; }
void Backlight(DISPLAY_BACKLIGHT) {}
U32 Fill(U8*, void*) { return 0; }
void Save(U32, U8*, void*) {}

// Value-initialises the table and then sets just the neighbours listed; a neighbour newly used by
// PC Connect needs its double added here.
INSTRUMENTS_SEAMS PccDoubles(void) {
  INSTRUMENTS_SEAMS d{};
  d.U_UART_bTransmitData = Transmit;
  d.U_UART_bRegisterForChannel = Channel;
  d.U_UART_bReleaseChannel = Release;
  d.L_MBOX_SendWait = SendWait;
  d.U_XMODEM_bReceive = XReceive;
  d.U_XMODEM_bTransmit = XTransmit;
  d.U_SHUTDOWN_vShutdown = Shutdown;
  d.U_RESET_vReset = Reset;
  d.lm_exit = Exit;
  d.L_CLOCK_Sleep = Sleep;
  d.H_NVRAM_bScratchNVR = Scratch;
  d.T_NAV_NVRAM_vErase = Nothing;
  d.T_NAV_NVRAM_vInit = Nothing;
  d.T_KEYBOARD_vRestoreFactoryDefaults = Nothing;
  d.U_KEYBOARD_bRegisterKeys = Keys;
  d.U_KEYBOARD_bUnregisterKeys = Unkeys;
  d.U_VIEW_bRegisterLayer = Layer;
  d.U_VIEW_bUnRegisterLayer = Unlayer;
  d.H_BACKLIGHT_vChangeIntensity = Backlight;
  d.T_NAV_DATA_vFillBufferInit = Nothing;
  d.T_NAV_DATA_u32FillBufferSegment = Fill;
  d.T_NAV_DATA_u32FillNoGroupBufferSegment = Fill;
  d.T_NAV_DATA_vSaveBufferInit = Nothing;
  d.T_NAV_DATA_vSaveBufferSegment = Save;
  d.T_NAV_DATA_vSaveBufferFree = Nothing;
  return d;
}
// The harness installs a pointer to this table, so it must outlive each call.
const INSTRUMENTS_SEAMS s_pccDoubles = PccDoubles();

// The item never expires, so it stays until it is overwritten or deleted.
void Item(FOURCHARID id, U32 value) {
  H_DATABASE_bUpdateEverythingU32(id, value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// ---- Network doubles

bool s_bSendOk = true;
BOOLEAN Register(MBOX, RESOURCE, SEMA, GMSG_MAP_INFO*, U16) { return TRUE; }
// Bit 0 of the input's first byte fixes the outcome of both send doubles for the whole input, so
// the handlers are tried with a working and with a failing network.
BOOLEAN NoReply(MBOX, const GMSG_ADDRESS*, GMSG_ID_TYPE, const G_DATA_TYPE*, void*, U64) { return s_bSendOk; }
BOOLEAN NoWait(MBOX, const GMSG_ADDRESS*, GMSG_ID_TYPE, const G_DATA_TYPE*, void*, U64, U32) { return s_bSendOk; }
BOOLEAN Disconnect(MBOX, const GMSG_ADDRESS*) { return TRUE; }
BOOLEAN HandleReceive(MSG_GMSG_RECEIVE*) { return TRUE; }
// Stands in for the receiving task and therefore takes over the message. An NMEA network message
// also carries a separately allocated sentence, which is checked for a terminator within its limit
// and freed before the message that points to it.
ERC Post(MBOX mbox, void* message, PRIORITY, SEMA) {
  auto* g = static_cast<GENERIC_MESSAGE*>(message);
  if (mbox == M_NMEA && g->Cmd == CMD_ID_NETWORK_NMEA_MESSAGE) {
    auto* n = static_cast<NMEA_NETWORK_MESSAGE*>(message);
    Check(n->cpMessage != nullptr && strnlen(n->cpMessage, NMEA_NETWORK_SENTENCE_BYTES) < NMEA_NETWORK_SENTENCE_BYTES);
    H_MEMORY_vFree(n->cpMessage);
  }
  H_MEMORY_vFree(message);
  return 0;
}
BOOLEAN RemovePeer(GMSG_ADDRESS*) { return TRUE; }
LAYER_ID View(void) { return CHART_VIEW_PRIORITY; }
BOOLEAN Ready(void) { return TRUE; }
BOOLEAN Slider(DB_TEXT_TABLE, DB_TEXT_TABLE, MENU_PRIORITY, FOURCHARID, const MENU_LIMITS*, DB_TEXT_TABLE,
               DB_TEXT_TABLE, DB_TEXT_TABLE, MENU_USER_LEVEL) {
  return TRUE;
}
BOOLEAN Selector(DB_TEXT_TABLE, DB_TEXT_TABLE, MENU_PRIORITY, FOURCHARID, U32, const DB_TEXT_TABLE*, const U32*,
                 MENU_USER_LEVEL) {
  return TRUE;
}
BOOLEAN Unregister(DB_TEXT_TABLE, DB_TEXT_TABLE) { return TRUE; }
BOOLEAN InfoBox(FOURCHARID, U32) { return FALSE; }
// Time stands still for users of this seam.
U64 Millis(void) { return 100000; }

// Builds a new-data notice as the database would send it and hands it straight to the temperature
// task, with no mailbox between. The message is not freed here; it passes to the handler.
void s_vNotice(FOURCHARID id, U32 value) {
  auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
  m->Header.Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = id;
  m->dbValue = DB_VALUE_U32(value);
  m->bValid = TRUE;
  T_TEMP_vHandleMessage(m);
}

}  // namespace

// Byte 0 holds the flags, bytes 1 and 2 the length of the command stream, low byte first; then
// come the stream and the data for XReceive. The "update" seed has 2018 bytes: 3 of header, the
// 3-byte stream "#B\r" and 2012 of transfer data. Flag 2 lets the owner-text requests succeed,
// flag 4 the transfer.
void PCC_FUZZ_vReceive(const uint8_t* data, size_t size) {
  s_vServices();
  s_vBoard();
  if (size < 3) return;
  s_u8Flags = data[0];
  size_t streamSize = static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8;
  // A claimed length beyond the input is cut to what is there. Without this, the unsigned
  // subtraction for s_xmodemSize would wrap to a huge value.
  if (streamSize > size - 3) streamSize = size - 3;
  const uint8_t* stream = data + 3;
  s_pXmodem = stream + streamSize;
  s_xmodemSize = size - 3 - streamSize;
  T_PCC_vReset();
  INSTRUMENTS_vSetSeams(&s_pccDoubles);
  // These three items are written only under some flags, so values from an earlier input have to
  // go first.
  for (FOURCHARID id : {FCID("TURT"), FCID("SMDL"), FCID("CGRP")}) H_DATABASE_vDeleteEntry(id);
  Item(FCID("TNVR"), M_NVRAM);
  if ((s_u8Flags & 1) != 0) Item(FCID("TURT"), M_COM1A);
  if ((s_u8Flags & 16) != 0) Item(FCID("SMDL"), 494);
  // This flag works the other way round: the item is present when the bit is clear.
  if ((s_u8Flags & 32) == 0) Item(FCID("CGRP"), 0);
  Item(FCID("CCST"), (s_u8Flags & 8) != 0 ? STATE_PC_CONNECT : STATE_NORMAL_RUN);
  T_PCC_vEnterPCConnect();
  size_t start = 0;
  // 0xFE cuts the stream into separate deliveries and is itself dropped, so a command can arrive
  // in pieces: "#", 0xFE, "T" gives two calls. The loop makes one extra pass to deliver the last
  // piece, testing the end before it reads stream[i]. Two cuts in a row give a delivery of length
  // 0.
  for (size_t i = 0; i <= streamSize; i++) {
    if (i == streamSize || stream[i] == 0xFE) {
      T_PCC_vReceive(stream + start, i - start);
      start = i + 1;
    }
  }
  INSTRUMENTS_vSetSeams(nullptr);
}

// Byte 0 holds two flags: bit 0 lets sends succeed, bit 1 adds the SFEF notice. Records follow,
// each with a kind, a 4-byte address, a body length and the body. Kinds 0 to 7 go through a
// deserialiser to a handler, 8 sends a sentence and data notices, 9 registers or unregisters, 10
// reports a lost peer. The limits on destinations are checked after each record.
void INSTRUMENT_NET_FUZZ_vInput(const uint8_t* data, size_t size) {
  s_vServices();
  if (size < 1) return;
  s_bSendOk = (data[0] & 1) != 0;
  U_SERVER_MONITOR_vReset();
  T_NMEA_vResetNetwork();
  T_TEMP_vReset();
  // Static because the tasks use it through the pointer that is installed below.
  static INSTRUMENTS_SEAMS s_seams{};
  s_seams.U_GMSG_bRegisterMailbox = Register;
  s_seams.U_GMSG_bSendMsgNoReply = NoReply;
  s_seams.U_GMSG_bSendMsgNoWait = NoWait;
  s_seams.U_GMSG_bDisconnect = Disconnect;
  s_seams.U_GMSG_bHandleReceive = HandleReceive;
  s_seams.L_MBOX_Send = Post;
  s_seams.U_ALARM_bRemovePeer = RemovePeer;
  s_seams.U_VIEW_eCurrentView = View;
  s_seams.U_MENU_bRegisterMainSliderMenu = Slider;
  s_seams.U_MENU_bRegisterMainSelectorMenu = Selector;
  s_seams.U_MENU_bUnregisterMainMenuItem = Unregister;
  s_seams.U_INFO_bDisplayInInfoBox = InfoBox;
  s_seams.L_CLOCK_qwGetTimeInMillis = Millis;
  s_seams.T_ETHERNET_bIsAddressReady = Ready;
  INSTRUMENTS_vSetSeams(&s_seams);
  Item(FCID("TMSG"), M_GMSG);  // the network-message task runs: registrations are tried
  T_NMEA_SetupNetworkInterface();
  T_TEMP_NET_vRegister();
  T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
  if ((data[0] & 2) != 0) s_vNotice(FCID("SFEF"), 1);
  s_vNotice(FCID("ITMC"), 4);

  // This table and s_types are read with the same index and must stay in step. The first five
  // handlers belong to the NMEA task and the last three to the temperature task, which the mailbox
  // choice at the call relies on.
  static GMSG_HANDLER_FP const s_handlers[8] = {T_NMEA_bHandleNewDataRequest, T_NMEA_bHandleDataRecieve,
                                                T_NMEA_bHandleStatus,         T_NMEA_bHandleDiagGPSData,
                                                T_NMEA_bHandleChartGPSData,   T_TEMP_bHandleNewDataRequest,
                                                T_TEMP_bHandleDataRecieve,    T_TEMP_bHandleNiceMessageAboutSomethingInThePast};
  static const G_DATA_TYPE* const s_types[8] = {&DT_NMEA_REQUEST_DATA, &DT_STRING, &DT_GMSG_STATUS, &DT_STRING,
                                                &DT_STRING, &DT_TEMP_REQUEST_DATA, &DT_TEMP_NETWORK_DATA,
                                                &DT_GMSG_STATUS};
  size_t at = 1;
  // A record's fixed part takes 6 bytes, so a shorter tail is ignored.
  while (at + 6 <= size) {
    const U8 kind = data[at] % 11;
    U32 ip = 0;
    std::memcpy(&ip, data + at + 1, 4);
    // The stated length is cut to the bytes left. The loop condition guarantees that size - at - 6
    // cannot go below zero.
    const size_t length = std::min<size_t>(data[at + 5], size - at - 6);
    const uint8_t* body = data + at + 6;
    // Moving on before the record is handled means each pass uses up at least 6 bytes, so the loop
    // ends.
    at += 6 + length;
    GMSG_HEADER header{};
    GMSG_vMakeSocketAddress(&header.SrcAddress, ip, 50560);
    if (kind < 8) {
      void* pStruct = nullptr;
      int remaining = static_cast<int>(length), used = 0;
      const G_DATA_TYPE* type = s_types[kind];
      // A negative result means the body could not be read. The structure may have been allocated
      // even then, which is why it is released below on its pointer alone and not on n.
      const int n = type->pfDeserialize(&pStruct, const_cast<uint8_t*>(body), &remaining, &used, type);
      if (n >= 0 && pStruct != nullptr) {
        GMSG_INFO info{};
        info.pMsgHeader = &header;
        info.pStructMsg = pStruct;
        info.bReceived = TRUE;
        s_handlers[kind](kind < 5 ? M_NMEA : M_WTEMP, &info, nullptr, nullptr);
      }
      if (pStruct != nullptr) type->pfDeallocate(pStruct, TRUE, type);
    } else if (kind == 8) {
      // Zero-filled and one byte longer than the most that is copied, so the sentence is
      // terminated whatever the body holds.
      char sentence[151] = {};
      std::memcpy(sentence, body, std::min<size_t>(length, 150));
      // The body's length also picks the source: odd is the internal GPS, even the external one.
      // "GPRMC" has 5 characters and counts as internal.
      T_NMEA_bSendToNetworkDestinations(sentence, (length & 1) != 0 ? ID_INTERNAL_GPS : ID_EXTERNAL_GPS);
      s_vNotice(FCID("AD00"), 32000);
      s_vNotice(FCID("AD02"), 32000);
    } else if (kind == 9) {
      U32 userData = 0;
      // A body shorter than 4 bytes leaves the upper bytes of userData at their initial zero on a
      // little-endian host.
      std::memcpy(&userData, body, std::min<size_t>(length, 4));
      for (int task = 0; task < 2; task++) {
        // Each task gets a message of its own, since a handler takes over what it is given and the
        // two cannot share one.
        auto* m =
            static_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(NETWORK_REGISTER_4DATA_MESSAGE)));
        m->header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
        // An even body length registers and an odd one unregisters: Words({1}) has 4 bytes and
        // registers, "x" has 1 and unregisters.
        m->bRegister = (length & 1) == 0 ? TRUE : FALSE;
        m->ip = ip;
        m->port = 50560;
        m->userData = userData;
        m->userDataLocal = length;
        if (task == 0) {
          T_NMEA_vHandleNetworkMessage(m);
        } else {
          T_TEMP_vHandleMessage(m);
        }
      }
    } else {
      for (int task = 0; task < 2; task++) {
        auto* m = static_cast<MSG_GMSG_DISCONNECT*>(H_MEMORY_pvCalloc(1, sizeof(MSG_GMSG_DISCONNECT)));
        // Both ways of losing a peer use the same message type. An odd length makes it a monitor
        // time-out, an even one, such as an empty body, a disconnect.
        m->Header.Cmd = (length & 1) != 0 ? CMD_ID_SERVER_MONITOR_TIMEOUT : CMD_ID_GMSG_DISCONNECT;
        m->Address = header.SrcAddress;
        if (task == 0) {
          T_NMEA_vHandleNetworkMessage(m);
        } else {
          T_TEMP_vHandleMessage(m);
        }
      }
    }
    // Holds after each record, so a failure points to the record that broke it. The "nmea-full"
    // seed asks for 25 destinations to press against the limit of 20.
    Check(T_NMEA_u32DestinationCount() <= 20 && T_TEMP_u32DestinationCount() <= 20);
    // Every client record belongs to exactly one destination.
    Check(T_NMEA_u32ClientRecordCount() == T_NMEA_u32DestinationCount());
  }
  // Notices of the items the handlers wrote.
  while (void* m = L_MBOX_Receive(M_WTEMP)) H_MEMORY_vDumpMail(m);
  while (void* m = L_MBOX_Receive(M_NMEA)) H_MEMORY_vDumpMail(m);
  // The network state is cleared while the doubles are still installed, so that whatever the
  // clearing calls through the table meets a double.
  T_NMEA_vResetNetwork();
  T_TEMP_vReset();
  INSTRUMENTS_vSetSeams(nullptr);
  T_NMEA_vReset();
}

// ---- Seeds

namespace {
// Low byte first, as the harness reads it back: 300 is 0x012C and becomes 2C 01. Two bytes hold
// lengths up to 65535.
std::string Le16(size_t n) { return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)}; }
std::string PccSeed(U8 flags, const std::string& stream, const std::string& xmodem = "") {
  return std::string(1, static_cast<char>(flags)) + Le16(stream.size()) + stream + xmodem;
}
// The address keeps the host's byte order because the harness copies it back the same way. The
// length has one byte, so a body may have at most 255.
std::string Record(U8 kind, U32 ip, const std::string& body) {
  std::string r(1, static_cast<char>(kind));
  r.append(reinterpret_cast<const char*>(&ip), 4);
  r.push_back(static_cast<char>(body.size()));
  return r + body;
}
// Writes each word low byte first, so Words({1, 1, 7}) is a 12-byte body.
std::string Words(std::initializer_list<U32> words) {
  std::string s;
  for (U32 w : words) {
    for (int i = 0; i < 4; i++) s.push_back(static_cast<char>((w >> (8 * i)) & 0xFF));
  }
  return s;
}
}  // namespace

std::vector<FuzzSeed> PCC_FUZZ_Seeds(void) {
  std::string trailer(512, '\0');
  // The zero bytes are added as single characters, because a C string literal would be cut at the
  // first one. The two entries take 23 bytes; the rest of the 512-byte trailer stays zero.
  const std::string lines = std::string("model=all") + '\0' + "version=9999" + '\0';
  trailer.replace(0, lines.size(), lines);
  const std::string image = std::string(1500, 'i') + trailer;
  return {
      {"identity", PccSeed(0x13, "\r#T\r#V\r#M\r#S\r#A\r#C\r#c\r#I\r#X\r")},
      {"items", PccSeed(0x11, "#R\r#RSMDL\r#sSCHO0x00000005\r#fSCHO0x00000007,ZQZQ0x00000001\r#F\r#f\r#s\r")},
      {"bad-items", PccSeed(0x11, "#sSCHO0x0000000G\r#s,,,\r#fSMDL0x1\r#sSMDL0x00000001,\r#R\xFF\r")},
      {"long-line", PccSeed(0x01, "#s" + std::string(700, 'S') + "\r#T\n")},
      {"pieces", PccSeed(0x01, "#\xFET\xFE\r\xFE#R\xFESUTE\xFE\r")},
      {"owner", PccSeed(0x03, "#P" + std::string(300, 'o') + "\r#P\r#PAhoy\n")},
      {"quit", PccSeed(0x01, "#Q\r#T\r#Q\r")},
      {"quit-started", PccSeed(0x09, "#Q\r")},
      {"baud-and-nav", PccSeed(0x21, "#b\r#n\r#G\r#E\r#g\r#e\r#WNVR\r#WNAV\r#WALL\r#Wx\r")},
      {"update", PccSeed(0x17, "#B\r", image)},
      {"update-failed", PccSeed(0x13, "#d\r", std::string(100, '\x1A'))},
      {"update-short", PccSeed(0x17, "#B\r", "x")},
  };
}

std::vector<FuzzSeed> INSTRUMENT_NET_FUZZ_Seeds(void) {
  const U32 a = 0x0200007F, b = 0x0300007F;
  return {
      {"nmea-server", std::string(1, '\x01') + Record(0, a, Words({1, 1, 7})) + Record(0, b, Words({1, 1, 6})) +
                          Record(8, 0, "GPGGA,1*4A") + Record(3, a, std::string(1, '\0')) +
                          Record(4, a, std::string(1, '\0')) + Record(0, a, Words({1, 0, 0})) + Record(10, b, "")},
      {"nmea-full", [&] {
         std::string s(1, '\x00');
         for (U32 i = 0; i < 25; i++) s += Record(0, a + (i << 24), Words({1, 1, 7}));
         for (int i = 0; i < 13; i++) s += Record(8, 0, "GPRMC");
         return s;
       }()},
      {"nmea-client", std::string(1, '\x01') + Record(9, b, Words({1})) + Record(1, b, "GPRMC,x" + std::string(1, '\0')) +
                          Record(1, b, std::string(200, 'A') + '\0') + Record(10, b, "t") + Record(9, a, "x")},
      {"temp-server", std::string(1, '\x03') + Record(5, a, Words({1, 1, 0x41})) + Record(5, a, Words({1, 1, 0})) +
                          Record(8, 0, "T") + Record(5, a, Words({1, 0, 0x41})) + Record(10, a, "")},
      {"temp-client", std::string(1, '\x03') + Record(9, b, Words({0x80})) + Record(6, b, Words({1, 0x80, 0x41D051EC})) +
                          Record(6, b, Words({1, 0x100, 0x41D051EC})) + Record(6, b, Words({1, 0, 0x7FC00000})) +
                          Record(7, b, Words({1, 1, 2, 3, 4})) + Record(10, b, "t")},
      {"short-bodies", std::string(1, '\x02') + Record(0, a, "\x01") + Record(5, a, "") + Record(6, a, "\x01\x00") +
                           Record(2, a, "\x01\x00\x00\x00")},
  };
}
