// PC Connect: the receiver, the command handlers and the connection.
#include "instruments/pcc/t_pcc.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/host/hostfs.h"
#include "unit/cards/t_mmc_update.h"
#include "board/util/u_shutdown.h"
#include "board/devices/u_uart.h"
#include "board/util/version.h"
#include "core/store/fs_utils.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"
#include "instruments/instruments_seams.h"
#include "core/store/t_nvram.h"
#include "unit/startup/t_startup.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "ui/keys/t_keyboard.h"
#include "gfx/text/u_wstring.h"

// The received image is stored under the first name. The second file holds nothing but that path
// as text, and is written only after the image has passed the model and version checks.
const char* const PCC_UPDATE_FILE = "/tmp/tolvin_update.bin";
const char* const PCC_UPDATE_NAME_FILE = "/tmp/up_fname.txt";

namespace pcc_text {
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
// A const object at namespace scope has internal linkage by default; this declaration ahead of the
// definition gives the table external linkage.
extern TABLE PC_Connect;
TABLE PC_Connect = U_WSTRING_ENGLISH_TEXTS("PC Connect");
}  // namespace pcc_text

namespace {

constexpr U8 PCC_CHANNEL = 2;
constexpr U32 PCC_KEYS = 0xFFFE;  // every key but power
constexpr U32 FAST_BAUD = 115200;
constexpr U32 NORMAL_BAUD = 38400;
// Size of the transfer buffers, and also the longest run of filler that s_vCutFiller removes.
constexpr U32 XMODEM_BLOCK = 1024;
constexpr U32 NAV_LIST_MAX = 50;

// These two answers end in LF CR, while s_vReply ends in CR LF. Both orders are what the PC
// receives, so they must not be unified casually.
const char ACK[] = "#ACK\n\r";
const char NAK[] = "#NAK\n\r";

// ---- Neighbours

// Into channel 2's transmit queue.
BOOLEAN s_bTransmit(const char* pcData, int nSize) {
  return INSTRUMENTS_SEAM(U_UART_bTransmitData)(PCC_CHANNEL, pcData, nSize);
}
// Posted to the UART task and waited for.
void s_vChangeBaudRate(U32 u32Baud) {
  U32 u32Uart = 0;
  BOOLEAN bValid = FALSE;
  // The UART task's mailbox number is looked up in the store; as long as it is not registered
  // there, the rate stays as it is.
  if (!H_DATABASE_bFetchU32(FCID("TURT"), &u32Uart, &bValid, nullptr) || !bValid) return;
  auto* m = static_cast<MSG_CHANGE_BAUD_RATE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_CHANGE_BAUD_RATE)));
  m->header.Cmd = CMD_ID_CHANGE_BAUD_RATE;
  m->baud_rate = u32Baud;
  m->uart = PCC_CHANNEL;
  m->flag = FALSE;
  INSTRUMENTS_SEAM(L_MBOX_SendWait)(static_cast<MBOX>(u32Uart), m, NORMAL_PRIORITY, SEMA_PC_CONNECT);
  H_MEMORY_vFree(m);
}
// The NVRAM task's owner text: read (bWrite FALSE) or write; FALSE when it failed or there is
// no NVRAM task.
BOOLEAN s_bPersonalData(BOOLEAN bWrite, PERSONALIZATION_DATA_BLOCK* pBlock) {
  U32 u32Nvr = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("TNVR"), &u32Nvr, &bValid, nullptr) || !bValid) return FALSE;
  auto* m = static_cast<MSG_READ_PERSONALIZED*>(H_MEMORY_pvCalloc(1, sizeof(MSG_READ_PERSONALIZED)));
  m->Header.Cmd = bWrite ? CMD_ID_WRITE_PERSONALIZED : CMD_ID_READ_PERSONALIZED;
  // The message carries only a pointer to the caller's block, usually on the stack, so the call
  // has to wait for the NVRAM task's answer before it returns.
  m->pPersonData = pBlock;
  m->bSuccess = FALSE;
  BOOLEAN bSuccess = FALSE;
  // The result is copied out of the message before the message is freed; when the exchange itself
  // fails, bSuccess stays FALSE.
  if (INSTRUMENTS_SEAM(L_MBOX_SendWait)(static_cast<MBOX>(u32Nvr), m, NORMAL_PRIORITY, SEMA_PC_CONNECT) == 0) {
    bSuccess = m->bSuccess;
  }
  H_MEMORY_vFree(m);
  return bSuccess;
}

// ---- State

RX_STATE s_eRxState = RX_WAIT_HASH;
// Set when the command letter arrives and used when its line ends. It is not null in
// RX_COLLECT_DATA and RX_WAIT_END, because those states are entered only after a match in the
// table.
const PCC_COMMAND* s_pCommand = nullptr;
// Kept terminated after each stored character, so a handler gets a proper string whenever the line
// ends; the extra element is for the terminator.
char s_acLine[PCC_LINE_MAX + 1] = {};
U32 s_u32LineLength = 0;
BOOLEAN s_bKeepConnection = TRUE;  // result of the last command judged
// Read by other tasks and by the screen's draw (the view task): atomics.
std::atomic<BOOLEAN> s_bConnected{FALSE};
// TRUE while no state to return to has been saved. Without it a second entry during a connection
// would save STATE_PC_CONNECT itself, and Quit could no longer leave.
BOOLEAN s_bFirstOn = TRUE;
// The "CCST" value found at entry, written back when the connection ends.
U32 s_u32PreviousSystemState = 0;
std::atomic<BOOLEAN> s_bShowWarningWindow{FALSE};
std::atomic<PCC_UPDATE_STATE> s_eUpdateState{PCC_UPDATE_NONE};
std::atomic<U32> s_u32NewVersion{0};  // stored before the state that shows it

void s_vSend(const char* pcText, size_t length) { s_bTransmit(pcText, static_cast<int>(length)); }
void s_vSend(const std::string& text) { s_vSend(text.data(), text.size()); }
void s_vAck(void) { s_vSend(ACK, sizeof(ACK) - 1); }
void s_vNak(void) { s_vSend(NAK, sizeof(NAK) - 1); }
// "#" + body + "\r\n".
void s_vReply(const std::string& body) { s_vSend("#" + body + "\r\n"); }

bool s_bUartKnown(void) {
  U32 u32Uart = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(FCID("TURT"), &u32Uart, &bValid, nullptr) && bValid;
}

void s_vAppendItem(std::string* pOut, FOURCHARID id, U32 u32Value) {
  char acText[PCC_ITEM_TEXT + 1];
  T_PCC_vItemText(id, u32Value, acText);
  if (!pOut->empty()) pOut->push_back(',');
  pOut->append(acText, PCC_ITEM_TEXT);
}

// Every item beginning with cMatch (only those with a non-zero low byte when bSetOnly).
void s_vSendItemsBeginningWith(U8 cMatch, bool bSetOnly) {
  MULTI_FETCH_CONTROL_STRUCTURE control{};
  control.cMatch = cMatch;
  std::string body;
  while (H_DATABASE_bFetchNextBeginningWith(&control)) {
    // Only the low byte counts: a value of 0x00000100 is left out, 0x00000101 is sent.
    if (bSetOnly && (control.data.u32Val & 0xFF) == 0) continue;
    s_vAppendItem(&body, control.id, control.data.u32Val);
  }
  if (body.empty()) {
    s_vNak();
  } else {
    s_vReply(body);
  }
}

// "R" and reading "s": one item (the line's first four characters) or every "S" item.
void s_vSendOneOrSettings(const U8* pData) {
  const char* pcLine = reinterpret_cast<const char*>(pData);
  if (pcLine == nullptr || pcLine[0] == '\0') {
    s_vSendItemsBeginningWith('S', false);
    return;
  }
  // Four characters are needed to form an item name; strnlen stops at the terminator, so a shorter
  // line is not read past its end. Characters after the fourth are ignored.
  if (strnlen(pcLine, 4) < 4) {
    s_vNak();
    return;
  }
  // The first character goes into the lowest byte, as T_PCC_vItemText expects when it turns the
  // name back into text: "SMDL" becomes 0x4C444D53. The cast to U8 comes first so that a character
  // above 0x7F is not sign-extended over the other bytes.
  const FOURCHARID id = static_cast<FOURCHARID>(static_cast<U8>(pcLine[0])) |
                        static_cast<FOURCHARID>(static_cast<U8>(pcLine[1])) << 8 |
                        static_cast<FOURCHARID>(static_cast<U8>(pcLine[2])) << 16 |
                        static_cast<FOURCHARID>(static_cast<U8>(pcLine[3])) << 24;
  U32 u32Value = 0;
  if (!H_DATABASE_bFetchU32(id, &u32Value, nullptr, nullptr)) {
    s_vNak();
    return;
  }
  std::string body;
  s_vAppendItem(&body, id, u32Value);
  s_vReply(body);
}

// A list of item texts separated by ","; each is written (bMustExist: only an existing item)
// and acknowledged; the first bad entry answers "#NAK\n\r" and ends the list.
void s_vWriteItems(const U8* pData, bool bMustExist) {
  // The line must not be null; both callers take the null and empty cases themselves. With two
  // entries of 14 characters the comma is at 14, the second entry starts at 15 and the total is
  // 29. Each entry gets its own answer, so the PC receives as many "#ACK" as there were items
  // written.
  const char* pc = reinterpret_cast<const char*>(pData);
  const size_t total = strnlen(pc, PCC_LINE_MAX);
  size_t start = 0;
  // The comparison includes total so that a comma at the very end still yields an empty last
  // entry, which fails to parse and is answered with NAK.
  while (start <= total) {
    const char* pcComma = static_cast<const char*>(std::memchr(pc + start, ',', total - start));
    const size_t end = pcComma != nullptr ? static_cast<size_t>(pcComma - pc) : total;
    FOURCHARID id = 0;
    U32 u32Value = 0;
    DB_DATA_TYPE existing;
    if (!T_PCC_bParseItemText(pc + start, end - start, &id, &u32Value) ||
        (bMustExist && !H_DATABASE_bFetch(id, &existing, nullptr, nullptr))) {
      s_vNak();
      break;
    }
    H_DATABASE_bUpdateValueU32(id, u32Value, P_NORMAL);
    s_vAck();
    if (pcComma == nullptr) break;
    start = end + 1;
  }
  // Signalled after a bad entry too, because the entries before it are already in the store and
  // are not taken back.
  L_SEMA_Signal(SEMA_NVRAM_UPDATE);
}

// The version record's text as 8-bit text (the record holds 16-bit text in 16-bit languages).
std::string s_narrow(const U8* pText, size_t size) {
  std::string out;
  if (U_WSTRING_bIsUnicodeLanguage()) {
    // Each 16-bit character has its high byte first, and only the low byte is kept: 00 56 00 31 00
    // 00 gives "V1". The bound i + 1 < size keeps an odd size from reading one byte too far.
    for (size_t i = 0; i + 1 < size; i += 2) {
      if (pText[i] == 0 && pText[i + 1] == 0) break;
      out.push_back(static_cast<char>(pText[i + 1]));
    }
  } else {
    out.assign(reinterpret_cast<const char*>(pText), strnlen(reinterpret_cast<const char*>(pText), size));
  }
  return out;
}

// ---- Software update

struct UpdateFile {
  FILE* file;
  // Stays set after the first short write. The callback returns nothing and cannot stop the
  // transfer, so later blocks are dropped and the caller rejects the image at the end.
  bool bWriteError;
};
void s_vAppendBlock(U32 u32Count, U8* pBuffer, void* pParam) {
  auto* p = static_cast<UpdateFile*>(pParam);
  if (u32Count == 0 || pBuffer == nullptr || p->bWriteError) return;
  if (fwrite(pBuffer, 1, u32Count, p->file) != u32Count) {
    log_me("T_PCC: write to %s failed: %s", PCC_UPDATE_FILE, strerror(errno));
    p->bWriteError = true;
  }
}

// Cuts the last block's filler (a run of 0x1A or 0xFF of at most 1024 bytes) off the file.
void s_vCutFiller(FILE* file) {
  // XMODEM carries whole blocks, so the sender pads the last one. For a file of 3072 bytes ending
  // in 72 bytes of 0x1A the tail is 1024, keep falls to 952, and the file is cut to 2048 + 952 =
  // 3000 bytes.
  if (fseeko(file, 0, SEEK_END) != 0) return;
  const off_t size = ftello(file);
  if (size <= 0) return;
  const off_t tail = size < static_cast<off_t>(XMODEM_BLOCK) ? size : static_cast<off_t>(XMODEM_BLOCK);
  U8 acTail[XMODEM_BLOCK];
  if (fseeko(file, size - tail, SEEK_SET) != 0 || fread(acTail, 1, static_cast<size_t>(tail), file) != static_cast<size_t>(tail)) {
    return;
  }
  // The last byte decides which filler is meant; the loop then removes only that value, so a mixed
  // run of 0x1A and 0xFF is not cut beyond the first change.
  const U8 filler = acTail[tail - 1];
  if (filler != 0x1A && filler != 0xFF) return;
  off_t keep = tail;
  while (keep > 0 && acTail[keep - 1] == filler) keep--;
  // ftruncate works on the descriptor beneath the stream, so what the stream still buffers has to
  // reach the file first.
  fflush(file);
  if (ftruncate(fileno(file), size - tail + keep) != 0) log_me("T_PCC: cutting the filler failed: %s", strerror(errno));
}

// The image's last 512 bytes; a shorter image gives a zero-filled trailer.
void s_vReadTrailer(FILE* file, char acTrailer[T_MMC_TRAILER_BYTES]) {
  // Cleared first, so that each early return leaves defined contents; a partial read is wiped
  // again for the same reason.
  std::memset(acTrailer, 0, T_MMC_TRAILER_BYTES);
  if (fseeko(file, 0, SEEK_END) != 0) return;
  const off_t size = ftello(file);
  if (size < static_cast<off_t>(T_MMC_TRAILER_BYTES)) return;
  if (fseeko(file, size - T_MMC_TRAILER_BYTES, SEEK_SET) != 0) return;
  if (fread(acTrailer, 1, T_MMC_TRAILER_BYTES, file) != T_MMC_TRAILER_BYTES) std::memset(acTrailer, 0, T_MMC_TRAILER_BYTES);
}

bool s_bWriteNameFile(void) {
  FILE* file = HOSTFS_fopen(PCC_UPDATE_NAME_FILE, "we");
  if (file == nullptr) {
    log_me("fopen failed: %s", strerror(errno));
    return false;
  }
  bool bOk = true;
  if (fprintf(file, "%s", PCC_UPDATE_FILE) < 0) {
    log_me("fprintf failed: %s", strerror(errno));
    bOk = false;
  }
  // Buffered text may fail only when it is flushed or closed, so each step is checked by itself,
  // and the file is closed even after an earlier failure.
  if (fflush(file) != 0) {
    log_me("fflush failed: %s", strerror(errno));
    bOk = false;
  }
  if (LS_fclose(file) != 0) {
    log_me("fclose failed: %s", strerror(errno));
    bOk = false;
  }
  return bOk;
}

// ---- Handlers

BOOLEAN T_PCC_bSendAccessories(U8*) {
  std::string body;
  for (U32 k = 1; k <= 30; k++) {
    // The mask keeps the two letters in the low bytes; the digits of k fill the upper two. For k =
    // 12 the item looked up is "XX12" and "12" goes into the reply, so items 7 and 12 give
    // "#07,12\r\n".
    const FOURCHARID id = FCID("XX00") & 0xFFFF;
    const FOURCHARID full = id | static_cast<FOURCHARID>('0' + k / 10) << 16 | static_cast<FOURCHARID>('0' + k % 10) << 24;
    DB_DATA_TYPE v;
    if (!H_DATABASE_bFetch(full, &v, nullptr, nullptr)) continue;
    char acName[3] = {static_cast<char>('0' + k / 10), static_cast<char>('0' + k % 10), '\0'};
    if (!body.empty()) body.push_back(',');
    body += acName;
  }
  if (body.empty()) {
    s_vNak();
  } else {
    s_vReply(body);
  }
  return TRUE;
}

BOOLEAN T_PCC_bStartReFlash(U8*) {
  // Opened for reading as well as writing, because the filler and the trailer are read back
  // through the same handle after the transfer.
  FILE* file = HOSTFS_fopen(PCC_UPDATE_FILE, "w+be");
  if (file == nullptr) {
    log_me("T_PCC: %s cannot be created: %s", PCC_UPDATE_FILE, strerror(errno));
    return TRUE;
  }
  // The rate changes before the acknowledgement, so "#ACK" already goes out at 115200 baud and the
  // PC has to listen at that rate. Without a registered UART task the transfer runs at the current
  // rate.
  if (s_bUartKnown()) {
    s_vChangeBaudRate(FAST_BAUD);
    INSTRUMENTS_SEAM(L_CLOCK_Sleep)(2);
  }
  s_vAck();
  s_eUpdateState = PCC_UPDATE_DOWNLOAD;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // Static storage keeps the kilobyte off the task's stack; the handler is therefore not
  // reentrant.
  static U8 s_acBlock[XMODEM_BLOCK];
  S32 s32Size = sizeof(s_acBlock);
  UpdateFile update{file, false};
  const BOOLEAN bReceived = INSTRUMENTS_SEAM(U_XMODEM_bReceive)(PCC_CHANNEL, s_acBlock, &s32Size, s_vAppendBlock, &update);
  fflush(file);
  if (!bReceived || update.bWriteError) {
    log_me("T_PCC: the software image was not received");
    LS_fclose(file);
    return TRUE;
  }
  // Must come before the trailer is read: the trailer is taken from the last 512 bytes of the
  // file, which would otherwise include the padding.
  s_vCutFiller(file);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SSRD"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  INSTRUMENTS_SEAM(T_KEYBOARD_vRestoreFactoryDefaults)();
  char acTrailer[T_MMC_TRAILER_BYTES];
  s_vReadTrailer(file, acTrailer);
  LS_fclose(file);
  const U32 u32Version = T_MMC_u32FetchNewCodeVersion(acTrailer);
  // Only an image for this model with a version that is neither 0 nor the running one goes on. The
  // test is for inequality, so an older version is accepted too.
  if (!T_MMC_bVerifyNewCodeModel(acTrailer) || u32Version == 0 || u32Version == T_MMC_u32RunningVersion()) {
    log_me("T_PCC: the software image is not installed (version %u)", u32Version);
    return TRUE;
  }
  s_u32NewVersion = u32Version;
  s_eUpdateState = PCC_UPDATE_REFLASH;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  s_bWriteNameFile();
  INSTRUMENTS_SEAM(H_BACKLIGHT_vChangeIntensity)(DISPLAY_BACKLIGHT_MAX);
  INSTRUMENTS_SEAM(L_CLOCK_Sleep)(1000);
  // No length is passed with this list, so the 0 marks its end and must stay last.
  static const FOURCHARID s_keep[] = {FCID("TMMC"), FCID("TVUE"), FCID("TDSP"), 0};
  INSTRUMENTS_SEAM(U_SHUTDOWN_vShutdown)(s_keep);
  // The return below is reached only where lm_exit comes back, as a test double may.
  INSTRUMENTS_SEAM(lm_exit)(__FILE__, __LINE__, PCC_UPDATE_EXIT_STATUS);
  return TRUE;
}

BOOLEAN T_PCC_bFetchNavNVRAMVer(U8*) {
  s_vReply("2");
  return TRUE;
}
BOOLEAN T_PCC_bFetchNavVersions(U8*) {
  s_vReply("3,3,3");
  return TRUE;
}
BOOLEAN T_PCC_bReadFeatures(U8*) {
  s_vSendItemsBeginningWith('F', false);
  return TRUE;
}

void s_vReceiveNavData(void) {
  // The segment callback is given a null parameter, so what it keeps between blocks has to be
  // prepared here before the first block arrives.
  INSTRUMENTS_SEAM(T_NAV_DATA_vSaveBufferInit)();
  static U8 s_acBlock[XMODEM_BLOCK];
  S32 s32Size = sizeof(s_acBlock);
  INSTRUMENTS_SEAM(U_XMODEM_bReceive)(PCC_CHANNEL, s_acBlock, &s32Size, INSTRUMENTS_SEAM(T_NAV_DATA_vSaveBufferSegment),
                                      nullptr);
}

BOOLEAN T_PCC_bGetGPSData(U8*) {
  U32 u32Group = 0;
  if (H_DATABASE_bFetchU32(FCID("CGRP"), &u32Group, nullptr, nullptr) || u32Group == 0) {
    // Data without groups would break the stored groups: the PC program must be upgraded.
    s_bShowWarningWindow = TRUE;
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    s_vNak();
    return TRUE;
  }
  s_vAck();
  s_vReceiveNavData();
  INSTRUMENTS_SEAM(T_NAV_DATA_vSaveBufferFree)();
  return TRUE;
}
BOOLEAN T_PCC_bGetExGPSData(U8*) {
  s_vAck();
  s_vReceiveNavData();
  return TRUE;
}

// Both download commands share this path and differ only in the function that fills the blocks.
// Their table entries collect a line, but its text is not used.
void s_vSendNavData(TRANSMIT_BLOCK_FUNCTION* pfnFill) {
  s_vAck();
  INSTRUMENTS_SEAM(T_NAV_DATA_vFillBufferInit)();
  static U8 s_acBlock[XMODEM_BLOCK];
  INSTRUMENTS_SEAM(U_XMODEM_bTransmit)(PCC_CHANNEL, s_acBlock, sizeof(s_acBlock), pfnFill, nullptr);
}
BOOLEAN T_PCC_bSendGPSData(U8*) {
  s_vSendNavData(INSTRUMENTS_SEAM(T_NAV_DATA_u32FillNoGroupBufferSegment));
  return TRUE;
}
BOOLEAN T_PCC_bSendExGPSData(U8*) {
  s_vSendNavData(INSTRUMENTS_SEAM(T_NAV_DATA_u32FillBufferSegment));
  return TRUE;
}

BOOLEAN T_PCC_bGetNavDataSpace(U8*) {
  U32 u32Routes = 0, u32Tracks = 0;
  // Only the counts are wanted; the list is scratch space, and the second call overwrites the
  // first one's entries.
  U16 au16List[NAV_LIST_MAX];
  T_NAV_vGetRoutes(&u32Routes, au16List);
  T_NAV_vGetTracks(&u32Tracks, au16List);
  char acText[96];
  // "G" differs from the other fields: "G:2/5" means 2 visible of 5 groups, whereas "W", "R" and
  // "T" give the number in use and the limit.
  snprintf(acText, sizeof(acText), "W:%d/%d,G:%d/%d,R:%d/%d,T:%d/%d", T_NAV_TWR_nGetWaypointCount(),
           static_cast<int>(PCC_WAYPOINT_LIMIT), T_NAV_TWR_nGetGroupVisibleCount(), T_NAV_TWR_nGetGroupTotalCount(),
           static_cast<int>(u32Routes), static_cast<int>(PCC_ROUTE_LIMIT), static_cast<int>(u32Tracks),
           static_cast<int>(PCC_TRACK_LIMIT));
  s_vReply(acText);
  return TRUE;
}

BOOLEAN T_PCC_bSendModel(U8*) {
  U32 u32Model = 0;
  if (!H_DATABASE_bFetchU32(FCID("SMDL"), &u32Model, nullptr, nullptr)) {
    s_vNak();
    return TRUE;
  }
  char acText[12];
  // Always eight digits with leading zeros: 0x1A is sent as "#0000001A\r\n".
  snprintf(acText, sizeof(acText), "%08X", u32Model);
  s_vReply(acText);
  return TRUE;
}

BOOLEAN T_PCC_bPersonalize(U8* pData) {
  PERSONALIZATION_DATA_BLOCK block{};
  const char* pcLine = reinterpret_cast<const char*>(pData);
  if (pcLine != nullptr && pcLine[0] != '\0') {
    // The block starts zeroed and the copy is limited to its size. Text that fills it completely
    // has no terminator, which is why the reply below measures it with strnlen.
    std::memcpy(&block, pcLine, strnlen(pcLine, sizeof(block)));
    if (s_bPersonalData(TRUE, &block)) {
      s_vAck();
    } else {
      s_vNak();
    }
    return TRUE;
  }
  if (!s_bPersonalData(FALSE, &block)) {
    s_vNak();
    return TRUE;
  }
  const char* pcText = reinterpret_cast<const char*>(&block);
  s_vReply(std::string(pcText, strnlen(pcText, sizeof(block))));
  return TRUE;
}

BOOLEAN T_PCC_bQuit(U8*) {
  s_vAck();
  // The only handler that returns FALSE; s_vReceiveByte stores the result, and the receive
  // functions then end the connection.
  return FALSE;
}
BOOLEAN T_PCC_bSendSItems(U8* pData) {
  s_vSendOneOrSettings(pData);
  return TRUE;
}

BOOLEAN T_PCC_bSendSerialNum(U8*) {
  // The reply keeps this order and skips missing items without a placeholder, so a value is
  // identified by the name in its item text, not by its position.
  static const FOURCHARID s_ids[] = {FCID("SEDB"), FCID("SEDU"), FCID("SEIB"), FCID("SEIU"), FCID("SENB"),
                                     FCID("SENU"), FCID("SETB"), FCID("SMDL"), FCID("SIMT")};
  std::string body;
  for (FOURCHARID id : s_ids) {
    U32 u32Value = 0;
    if (H_DATABASE_bFetchU32(id, &u32Value, nullptr, nullptr)) s_vAppendItem(&body, id, u32Value);
  }
  if (body.empty()) {
    s_vNak();
  } else {
    s_vReply(body);
  }
  return TRUE;
}

BOOLEAN T_PCC_bSendTest(U8*) {
  s_vReply("1234567890");
  return TRUE;
}

BOOLEAN T_PCC_bSendVersion(U8*) {
  const VERSION_INFO* pInfo = VERSION_pversion_infoGetCurrentVersion();
  s_vReply("Ver." + s_narrow(pInfo->version, sizeof(pInfo->version)) + ";Dat." +
           s_narrow(pInfo->date, sizeof(pInfo->date)) + ";Rev." + s_narrow(pInfo->rev, sizeof(pInfo->rev)) +
           ";Spd." + s_narrow(pInfo->speed, sizeof(pInfo->speed)));
  return TRUE;
}

BOOLEAN T_PCC_bWipeFlash(U8* pData) {
  // The table entry collects a line, so the pointer is never null here. The comparison is exact
  // and case-sensitive; other text, the empty line included, does nothing and is not answered.
  const char* pcLine = reinterpret_cast<const char*>(pData);
  WHAT_2_KILL eKill;
  if (std::strcmp(pcLine, "ALL") == 0) {
    eKill = KILL_ALL;
  } else if (std::strcmp(pcLine, "NVR") == 0) {
    eKill = KILL_NVR;
  } else if (std::strcmp(pcLine, "NAV") == 0) {
    eKill = KILL_NAV;
  } else {
    return TRUE;
  }
  log_me("T_PCC_bWipeFlash: %s", pcLine);
  // "TPCC" is this task's own registration; it has to survive the shutdown because the erasing
  // below runs in it.
  static const FOURCHARID s_keep[] = {FCID("TPCC"), FCID("TVUE"), FCID("TDSP"), 0};
  // The other tasks are stopped first, so that they do not write to the memory while it is being
  // erased.
  INSTRUMENTS_SEAM(U_SHUTDOWN_vShutdown)(s_keep);
  if (eKill == KILL_ALL || eKill == KILL_NVR) INSTRUMENTS_SEAM(H_NVRAM_bScratchNVR)(H_NVRAM_SCRATCH_CODE1, H_NVRAM_SCRATCH_CODE2);
  if (eKill == KILL_ALL || eKill == KILL_NAV) {
    // Erased and then initialised again, so the navigation store is set up afresh before the
    // reset.
    INSTRUMENTS_SEAM(T_NAV_NVRAM_vErase)();
    INSTRUMENTS_SEAM(T_NAV_NVRAM_vInit)();
  }
  INSTRUMENTS_SEAM(U_RESET_vReset)(FALSE, FALSE);
  return TRUE;
}

BOOLEAN T_PCC_bSetFastBaudRate(U8*) {
  if (s_bUartKnown()) {
    s_vChangeBaudRate(FAST_BAUD);
    INSTRUMENTS_SEAM(L_CLOCK_Sleep)(2);
  }
  s_vAck();
  return TRUE;
}
BOOLEAN T_PCC_bSetNormalBaudRate(U8*) {
  // The reverse order of T_PCC_bSetFastBaudRate: the acknowledgement goes out at the old rate, and
  // the pause gives it time to leave the transmit queue before the rate changes to 38400.
  s_vAck();
  INSTRUMENTS_SEAM(L_CLOCK_Sleep)(100);
  if (s_bUartKnown()) {
    s_vChangeBaudRate(NORMAL_BAUD);
    INSTRUMENTS_SEAM(L_CLOCK_Sleep)(2);
  }
  return TRUE;
}

BOOLEAN T_PCC_bWriteFeatures(U8* pData) {
  // An empty line reads the "F" items whose low byte is set, while text writes. Unlike "s", this
  // command cannot create an item that the store does not hold.
  if (pData == nullptr || pData[0] == '\0') {
    s_vSendItemsBeginningWith('F', true);
  } else {
    s_vWriteItems(pData, true);
  }
  return TRUE;
}
BOOLEAN T_PCC_bWriteSettings(U8* pData) {
  const size_t length = pData == nullptr ? 0 : strnlen(reinterpret_cast<const char*>(pData), PCC_LINE_MAX);
  // The length tells reading from writing: nothing reads all "S" items, four characters read one
  // item. A written item takes 14 characters, such as "SABC0x00000001", so a line of four can
  // never be a write.
  if (length == 0 || length == 4) {
    s_vSendOneOrSettings(pData);
  } else {
    s_vWriteItems(pData, false);
  }
  return TRUE;
}

// ---- The connection

void s_vEndConnection(void) {
  // Returning here leaves s_bConnected TRUE, so the task goes on serving the receive queue.
  if (s_u32PreviousSystemState == STATE_PC_CONNECT) return;  // started in PC Connect: stays
  H_DATABASE_bUpdateValueU32(FCID("CCST"), s_u32PreviousSystemState, P_NORMAL);
  // The next entry has to save the state to return to again.
  s_bFirstOn = TRUE;
  H_DATABASE_bUpdateEverythingBoolean(FCID("SVPC"), FALSE, P_NORMAL, D_UNKNOWN, pcc_text::PC_Connect,
                                      DB_NEVER_EXPIRES);
  INSTRUMENTS_SEAM(U_VIEW_bUnRegisterLayer)(PC_CONNECT_VIEW);
  INSTRUMENTS_SEAM(U_KEYBOARD_bUnregisterKeys)(M_PCCOM, PCC_KEYS);
  INSTRUMENTS_SEAM(U_UART_bReleaseChannel)(PCC_CHANNEL, TRUE);
  L_SEMA_Signal(SEMA_CLEAR_ALARMS);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // Takes the receive queue out of the list T_PCC_vMain waits on; a new "#" then has to open the
  // connection again.
  s_bConnected = FALSE;
  s_eRxState = RX_WAIT_HASH;
}

// Runs the command protocol one byte at a time. For "#T\r" the "#" leads to RX_WAIT_COMMAND, "T"
// to RX_WAIT_END, and the CR runs the handler, which sends "#1234567890\r\n". An LF after the CR
// is dropped while waiting for the next "#". For "#RSMDL\r" the characters "SMDL" are collected
// and handed over at the CR.
void s_vReceiveByte(U8 byte) {
  switch (s_eRxState) {
    case RX_WAIT_HASH:
      if (byte == '#') s_eRxState = RX_WAIT_COMMAND;
      break;
    case RX_WAIT_COMMAND: {
      s_pCommand = nullptr;
      for (const PCC_COMMAND& c : s_tLookupCommand) {
        // The match is case-sensitive: "G" and "g" are different commands.
        if (c.u8FunctionCode == byte) {
          s_pCommand = &c;
          break;
        }
      }
      if (s_pCommand == nullptr) {
        // Whatever follows an unknown letter is skipped up to the next "#".
        s_vNak();
        s_eRxState = RX_WAIT_HASH;
      } else if (s_pCommand->bHasData) {
        s_u32LineLength = 0;
        s_acLine[0] = '\0';
        s_eRxState = RX_COLLECT_DATA;
      } else {
        s_eRxState = RX_WAIT_END;
      }
      break;
    }
    case RX_COLLECT_DATA:
      s_bKeepConnection = TRUE;
      if (byte != '\r' && byte != '\n' && s_u32LineLength < PCC_LINE_MAX) {
        s_acLine[s_u32LineLength++] = static_cast<char>(byte);
        s_acLine[s_u32LineLength] = '\0';
        break;
      }
      // CR or LF ends the line; so does any byte beyond 512 characters (it is dropped).
      s_eRxState = RX_WAIT_HASH;
      // The handler's result is not stored, so a command that takes a line cannot end the
      // connection.
      s_pCommand->pFunction(reinterpret_cast<U8*>(s_acLine));
      break;
    case RX_WAIT_END:
      s_eRxState = RX_WAIT_HASH;
      // Any other byte after the letter cancels the command without an answer: "#T5\r" sends
      // nothing.
      if (byte == '\r' || byte == '\n') s_bKeepConnection = s_pCommand->pFunction(nullptr);
      break;
  }
}

}  // namespace

// The last field chooses the path in s_vReceiveByte: TRUE collects a line and passes it, FALSE
// expects the line end at once and passes null. The bound must equal the number of entries, since
// an unfilled slot would match a zero byte and lead to a call through a null pointer. "B" and "d"
// start the same update.
const PCC_COMMAND s_tLookupCommand[23] = {
    {T_PCC_bSendAccessories, 'A', FALSE},   {T_PCC_bStartReFlash, 'B', FALSE},   {T_PCC_bFetchNavNVRAMVer, 'C', FALSE},
    {T_PCC_bReadFeatures, 'F', FALSE},      {T_PCC_bGetGPSData, 'G', FALSE},     {T_PCC_bGetNavDataSpace, 'I', FALSE},
    {T_PCC_bSendModel, 'M', FALSE},         {T_PCC_bPersonalize, 'P', TRUE},     {T_PCC_bQuit, 'Q', FALSE},
    {T_PCC_bSendSItems, 'R', TRUE},         {T_PCC_bSendSerialNum, 'S', FALSE},  {T_PCC_bSendTest, 'T', FALSE},
    {T_PCC_bSendVersion, 'V', FALSE},       {T_PCC_bWipeFlash, 'W', TRUE},       {T_PCC_bSetFastBaudRate, 'b', FALSE},
    {T_PCC_bFetchNavVersions, 'c', FALSE},  {T_PCC_bStartReFlash, 'd', FALSE},   {T_PCC_bWriteFeatures, 'f', TRUE},
    {T_PCC_bSendGPSData, 'g', TRUE},        {T_PCC_bSetNormalBaudRate, 'n', FALSE}, {T_PCC_bWriteSettings, 's', TRUE},
    {T_PCC_bGetExGPSData, 'E', FALSE},      {T_PCC_bSendExGPSData, 'e', TRUE},
};

void T_PCC_vItemText(FOURCHARID id, U32 u32Value, char* pcOut) {
  static const char s_hex[] = "0123456789ABCDEF";
  // Lowest byte first, the inverse of the packing in s_vSendOneOrSettings. "SMDL" with 0x1A
  // becomes "SMDL0x0000001A", 14 characters; pcOut needs room for the terminator as well.
  for (int i = 0; i < 4; i++) pcOut[i] = static_cast<char>((id >> (8 * i)) & 0xFF);
  pcOut[4] = '0';
  pcOut[5] = 'x';
  for (int i = 0; i < 8; i++) pcOut[6 + i] = s_hex[(u32Value >> (28 - 4 * i)) & 0xF];
  pcOut[PCC_ITEM_TEXT] = '\0';
}

BOOLEAN T_PCC_bParseItemText(const char* pcText, size_t length, FOURCHARID* pId, U32* pu32Value) {
  // The length is tested before any character is read, so text shorter than 14 characters is not
  // indexed.
  if (length != PCC_ITEM_TEXT || pcText[4] != '0' || pcText[5] != 'x') return FALSE;
  FOURCHARID id = 0;
  for (int i = 0; i < 4; i++) {
    const U8 c = static_cast<U8>(pcText[i]);
    // Names consist of printable ASCII, the space included; the comma is refused because it
    // separates the entries of a list.
    if (c < 0x20 || c > 0x7E || c == ',') return FALSE;
    id |= static_cast<FOURCHARID>(c) << (8 * i);
  }
  U32 u32Value = 0;
  for (int i = 6; i < 14; i++) {
    const char c = pcText[i];
    U32 digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<U32>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<U32>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<U32>(c - 'a' + 10);
    } else {
      return FALSE;
    }
    // Exactly eight digits of four bits fill the 32-bit value, so nothing is shifted out:
    // "0000001A" gives 1, then 1 * 16 + 10 = 26. The outputs are written only after all digits
    // have passed.
    u32Value = u32Value << 4 | digit;
  }
  *pId = id;
  *pu32Value = u32Value;
  return TRUE;
}

// Resets only the variables here; store items, registered keys, the view layer and the UART
// channel stay as they are.
void T_PCC_vReset(void) {
  s_eRxState = RX_WAIT_HASH;
  s_pCommand = nullptr;
  s_acLine[0] = '\0';
  s_u32LineLength = 0;
  s_bKeepConnection = TRUE;
  s_bConnected = FALSE;
  s_bFirstOn = TRUE;
  s_u32PreviousSystemState = 0;
  s_bShowWarningWindow = FALSE;
  s_eUpdateState = PCC_UPDATE_NONE;
  s_u32NewVersion = 0;
}

BOOLEAN T_PCC_bConnected(void) { return s_bConnected; }
PCC_UPDATE_STATE T_PCC_eUpdateState(void) { return s_eUpdateState; }
BOOLEAN T_PCC_bWarning(void) { return s_bShowWarningWindow; }
U32 T_PCC_u32NewVersion(void) { return s_u32NewVersion; }
void T_PCC_vSetBacklight(DISPLAY_BACKLIGHT level) { INSTRUMENTS_SEAM(H_BACKLIGHT_vChangeIntensity)(level); }

void T_PCC_vEnterPCConnect(void) {
  // Runs for the first entry only; later entries keep the saved state and repeat the
  // registrations.
  if (s_bFirstOn) {
    s_bFirstOn = FALSE;
    U32 u32State = 0;
    H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr);
    s_u32PreviousSystemState = u32State;
  }
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_PC_CONNECT, P_NORMAL);
  INSTRUMENTS_SEAM(U_KEYBOARD_bRegisterKeys)(M_PCCOM, PCC_KEYS, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_PC_CONNECT);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SVPC"), TRUE, P_NORMAL, D_UNKNOWN, pcc_text::PC_Connect,
                                      DB_NEVER_EXPIRES);
  INSTRUMENTS_SEAM(H_BACKLIGHT_vChangeIntensity)(DISPLAY_BACKLIGHT_LOW);
  INSTRUMENTS_SEAM(U_VIEW_bRegisterLayer)(T_PCC_vDrawScreen, PC_CONNECT_VIEW, USED_BY_NONE, 0, FCID("SVPC"), TRUE, nullptr,
                                nullptr, nullptr);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), PC_CONNECT_VIEW,
                             s_u32PreviousSystemState == STATE_PC_CONNECT ? P_TESTMODE : P_NORMAL);
  U32 u32Group = 0;
  if (!H_DATABASE_bFetchU32(FCID("CGRP"), &u32Group, nullptr, nullptr)) {
    H_DATABASE_bUpdateEverythingU32(FCID("CGRP"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  s_bShowWarningWindow = FALSE;
  L_SEMA_Signal(SEMA_CLEAR_ALARMS);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // Set last, once the keys and the view layer are registered; from then on T_PCC_vMain waits on
  // the receive queue too.
  s_bConnected = TRUE;
}

void T_PCC_vReceive(const U8* pBytes, size_t count) {
  for (size_t i = 0; i < count; i++) s_vReceiveByte(pBytes[i]);
  // Judged after all bytes are handled, so those behind a Quit are still read before the channel
  // is released, and the last command judged decides.
  if (!s_bKeepConnection) {
    s_bKeepConnection = TRUE;
    s_vEndConnection();
  }
}

void T_PCC_vReceiveQueue(void) {
  // Queue elements are 16 bits wide; the character is in the low byte and the rest is dropped.
  U16 u16Element = 0;
  while (L_QUEUE_Get(Q_RECEIVE_UART2, &u16Element) == 0) s_vReceiveByte(static_cast<U8>(u16Element & 0xFF));
  if (!s_bKeepConnection) {
    s_bKeepConnection = TRUE;
    s_vEndConnection();
  }
}

void T_PCC_vRestoreFactoryDefaults(void) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("SDBV"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U32 u32Keyboard = 0;
  const BOOLEAN bKeyboard = H_DATABASE_bFetchU32(FCID("TKBD"), &u32Keyboard, nullptr, nullptr);
  MULTI_FETCH_CONTROL_STRUCTURE control{};
  // Items beginning with "T" hold the tasks' mailbox numbers, as T_PCC_vStart registers its own
  // under "TPCC". This task therefore gets the message too, and T_PCC_vHandleMessage just frees
  // it.
  control.cMatch = 'T';
  while (H_DATABASE_bFetchNextBeginningWith(&control)) {
    const U32 u32Mailbox = control.data.u32Val;
    if (u32Mailbox == M_KEYB || (bKeyboard && u32Mailbox == u32Keyboard)) continue;
    // Each recipient needs its own message because the receiver frees its mail; when sending
    // fails, the ownership stays here and the message is freed at once.
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    m->Cmd = CMD_ID_RESET_POS;
    if (L_MBOX_Send(static_cast<MBOX>(u32Mailbox), m, NORMAL_PRIORITY, static_cast<SEMA>(0)) != 0) H_MEMORY_vFree(m);
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_PCC_vStart(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_PCC_vMain", static_cast<long>(syscall(SYS_gettid)));
  s_bShowWarningWindow = FALSE;
  // A TRUE result is taken to mean that the item existed already, so another task holds the name;
  // the unit is reset, since two tasks must not share it.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TPCC"), M_PCCOM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the PC Connect Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  INSTRUMENTS_SEAM(U_UART_bRegisterForChannel)(PCC_CHANNEL, '#', SEMA_PC_CONNECT);
}

void T_PCC_vHandleMessage(void* pMessage) {
  const auto* pGeneric = static_cast<const GENERIC_MESSAGE*>(pMessage);
  switch (pGeneric->Cmd) {
    case CMD_ID_KEY_CHANGE:
      // The keys registered on entry are delivered to this mailbox, so a key press during a
      // connection gives only the rejecting click.
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      break;
    case CMD_ID_RUN_SYSTEM: {
      U32 u32State = 0;
      // When the unit starts in PC Connect, entry saves STATE_PC_CONNECT as the previous state,
      // and s_vEndConnection then refuses to leave it.
      if (H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr) && u32State == STATE_PC_CONNECT) {
        T_PCC_vEnterPCConnect();
      }
      break;
    }
    default:
      break;
  }
  // Frees the message for every command, so no branch above may free it or keep a pointer to it.
  H_MEMORY_vDumpMail(pMessage);
}

void T_PCC_vMain(void) {
  T_PCC_vStart();
  SEMA waitList[] = {SEMA_MBOX_PCC, SEMA_PC_CONNECT, static_cast<SEMA>(0), static_cast<SEMA>(0)};
  for (;;) {
    // A 0 ends the wait list, so while there is no connection only the first two semaphores are
    // waited on. The fourth element stays 0 as the end of the longer list.
    waitList[2] = s_bConnected ? SEMA_QUEUE_RX2 : static_cast<SEMA>(0);
    L_TASK_Deactivate();
    const SEMA sema = L_SEMA_WaitMultiple(waitList);
    L_TASK_Activate();
    // The mailbox is emptied completely, so that several messages behind one wake-up are all
    // handled.
    if (sema == SEMA_MBOX_PCC) {
      while (void* pMessage = L_MBOX_Receive(M_PCCOM)) T_PCC_vHandleMessage(pMessage);
    } else if (sema == SEMA_PC_CONNECT) {
      T_PCC_vEnterPCConnect();
      T_PCC_vReceiveQueue();  // the "#" that handed the channel over may wait already
    } else if (sema == SEMA_QUEUE_RX2) {
      T_PCC_vReceiveQueue();
    }
  }
}
