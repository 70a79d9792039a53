/*
 * Finds update files for accessories on storage devices, matches each with the version its
 * accessory reports, and starts an offer when they differ. File scans and client searches both end
 * in one decision routine, which claims a single row, then updates at once, asks the user first,
 * or does nothing. The claimed index and the state steer the timer tick, the key handling and the
 * status layer. One task does this work, woken by its mailbox and timer semaphores, while the draw
 * reads the shared state. The table must be reset before files are scanned or clients sought.
 */
#include "net/t_eth_updater.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <cstring>
#include <string>

#include "board/host/hostfs.h"
#include "board/util/u_crc16.h"
#include "board/util/u_file.h"
#include "core/store/fs_utils.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/h_tick.h"
#include "core/service/l_clock.h"
#include "core/service/l_mutex.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "unit/startup/t_startup.h"
#include "base/layer_id.h"
#include "ui/dialog/u_dialog.h"
#include "ui/info/u_fonts.h"
#include "gfx/text/u_wstring.h"
#include "net/net_seams.h"

namespace eth_updater_text {
using TABLE = const char* const[DB_LANGUAGE_COUNT];
TABLE Update_Accessory_Query = U_WSTRING_ENGLISH_TEXTS(
    "Are you sure you want to replace {XXXXXX} accessory software version #.### with version #.### from MMC/SD "
    "card?");
TABLE Confirm = U_WSTRING_ENGLISH_TEXTS("Confirm:");
TABLE No = U_WSTRING_ENGLISH_TEXTS("No");
TABLE Yes = U_WSTRING_ENGLISH_TEXTS("Yes");
TABLE Updating_Accessory = U_WSTRING_ENGLISH_TEXTS("Updating Accessory:  {XXXXXX}");
TABLE Update_Finished = U_WSTRING_ENGLISH_TEXTS("Update Successful!");
TABLE Software_Download_Failed = U_WSTRING_ENGLISH_TEXTS("Software Download Failed");
TABLE NMEA_GATEWAY = U_WSTRING_ENGLISH_TEXTS("NMEA2K Gateway");
TABLE mss_imaging = U_WSTRING_ENGLISH_TEXTS("Orbiview");
TABLE Vectro_Remote = U_WSTRING_ENGLISH_TEXTS("Vectro Remote");
TABLE Vectro_Ctlr = U_WSTRING_ENGLISH_TEXTS("Vectro Controller");
}  // namespace eth_updater_text

namespace {

using namespace eth_updater_text;

// Row 0 is a dummy, so that a registered index of 0 can mean that no row is claimed. The rows must
// stand in the order of ETH_UPDATE_TYPE, which indexes them. Two rows have a client name to search
// for by SLP; the motor rows have none and get their versions from the motor functions.
constexpr ETH_UPDATE_INFO s_aInitialRows[END_UPDATES] = {
    {NO_UPDATE, 0, nullptr, nullptr, nullptr, 0, 0, nullptr, FALSE, FALSE, 0, 0, 0, nullptr},
    {NMEA2K, 0x544C0101, "ethhost", "service:ethacc.quellwave", nullptr, 0, 0, nullptr, FALSE, FALSE, 0, 0, 0,
     NMEA_GATEWAY},
    {MSS, 0x544C0102, "msshost", "service:mssacc.quellwave", nullptr, 0, 0, nullptr, FALSE, FALSE, 0, 0, 0,
     mss_imaging},
    {QZ2R, 0x544C0103, nullptr, nullptr, nullptr, 0, 0, nullptr, FALSE, FALSE, 0, 0, 0, Vectro_Remote},
    {QZ2C, 0x544C0104, nullptr, nullptr, nullptr, 0, 0, nullptr, FALSE, FALSE, 0, 0, 0, Vectro_Ctlr},
    {QZ3C, 0x544C0105, nullptr, nullptr, nullptr, 0, 0, nullptr, FALSE, FALSE, 0, 0, 0, Vectro_Ctlr},
    {QZ3R, 0x544C0106, nullptr, nullptr, nullptr, 0, 0, nullptr, FALSE, FALSE, 0, 0, 0, Vectro_Remote},
};

// The working copy, empty until the reset copies the initial rows in. A found pFile is owned here
// and stays open until the files are closed.
ETH_UPDATE_INFO s_UpdateInfo[END_UPDATES] = {};
// The status layer's draw reads the state, the row and the line count (atomics), the row's name
// and the question (s_cMessage, written under its draw lock RES_NET_DIALOG).
std::atomic<ETH_UPDATE_STATE> s_eUpdateState{SEARCHING};
// 0 means no row is claimed; while another value stands here, the decision routine claims no
// second row.
std::atomic<S8> s_s8RegisteredIndex{0};
std::atomic<int> s_numLines{0};
U32 s_u32RegisteredVersion = 0;
TIMER_INFO* s_pEUTimer = nullptr;
char s_cMessage[600] = {};
int s_nVectroListenSocket = -1;
int s_nVectroClientSocket = -1;
int s_nVectroClientTimeout = 0;
// 2 or 3, set from "IP30"; it decides which motor rows the client search looks at.
U32 s_u32VectroVersion = 2;
U32 s_eVectroState = 0;
BOOLEAN s_bVectroSvcRegistered = FALSE;

// (Re)starts the task's timer: first expiry and period in ms (0: once). Before the task's start
// there is no timer to start; a stand-in of the timer still hears the request.
void s_vStartTimer(U32 u32First, U32 u32Period) {
  auto start = NET_SEAM(L_TIMER_Start);
  if (s_pEUTimer != nullptr || start != &::L_TIMER_Start) start(s_pEUTimer, u32First, u32Period, SEMA_TIMER_ETHUPDATE);
}

const char* s_pcText(DB_TEXT_TABLE table) {
  int n = nCurrentLanguage();
  return table[n >= 0 && n < static_cast<int>(DB_LANGUAGE_COUNT) ? n : 0];
}
const char* s_pcEnglish(DB_TEXT_TABLE table) { return table[0]; }

// TRUE needs both a successful fetch and a valid value; otherwise the callers ignore *pu32.
BOOLEAN s_bFetchU32(FOURCHARID id, U32* pu32) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(id, pu32, &bValid, nullptr) && bValid;
}

BOOLEAN s_bMotorRow(S8 s8Index) { return ETH_UPDATER_bIsMotorRow(s8Index) ? TRUE : FALSE; }

// Replaces the first occurrence of pcWhat in pcText (a buffer of u32Size) with pcWith.
void s_vReplace(char* pcText, U32 u32Size, const char* pcWhat, const char* pcWith) {
  // Text without pcWhat stays as it is. Calling this twice with "#.###" fills the first place and
  // then the second, as long as the first value does not hold the pattern itself.
  char* p = std::strstr(pcText, pcWhat);
  if (p == nullptr || u32Size == 0) return;
  // The text rebuilt whole, then cut to the buffer (its end may go).
  const std::string text = std::string(pcText, p) + pcWith + (p + std::strlen(pcWhat));
  const size_t n = std::min<size_t>(text.size(), u32Size - 1);
  std::memcpy(pcText, text.data(), n);
  pcText[n] = '\0';
}

void s_vRegisterLayer(void) {
  NET_SEAM(U_VIEW_bRegisterLayer)(T_ETH_UPDATER_vDrawStatus, ETH_CONFIRM_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE,
                                  nullptr, nullptr, nullptr);
}

// Asks the motor to connect for the registered row and gives it 3 (remote) or 15 ticks.
void s_vStartMotorUpdate(S8 s8Index) {
  NET_SEAM(U_VECTRO_bRequestSwUpdate)(s_UpdateInfo[s8Index].magicNum, ETH_UPDATER_VECTRO_PORT);
  // From here the timer repeats every second, so the counts below last about 3 or 15 seconds; QZ3R
  // gets 15 too.
  s_vStartTimer(1000, 1000);
  s_nVectroClientTimeout = s8Index == QZ2R ? 3 : 15;
}

// Scans a file's head for "XYZZY" and a model code, the nine bytes inside the head.
BOOLEAN s_bMarker(const U8* pHead, U32 u32Length, U32 u32Magic) {
  // The model code follows the tag with its lowest byte first: 0x544C0101 is looked for as 01 01
  // 4C 54.
  const U8 marker[9] = {'X', 'Y', 'Z', 'Z', 'Y', static_cast<U8>(u32Magic), static_cast<U8>(u32Magic >> 8),
                        static_cast<U8>(u32Magic >> 16), static_cast<U8>(u32Magic >> 24)};
  for (U32 i = 0; i + sizeof marker <= u32Length; i++) {
    if (std::memcmp(pHead + i, marker, sizeof marker) == 0) return TRUE;
  }
  return FALSE;
}

U32 s_u32Le(const U8* p) {
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
         static_cast<U32>(p[3]) << 24;
}

}  // namespace

void T_ETH_UPDATER_vStartTimer(U32 u32FirstMs, U32 u32PeriodMs) { s_vStartTimer(u32FirstMs, u32PeriodMs); }

// ---- State

ETH_UPDATE_INFO* T_ETH_UPDATER_pRow(U32 u32Index) { return u32Index < END_UPDATES ? &s_UpdateInfo[u32Index] : nullptr; }
ETH_UPDATE_STATE T_ETH_UPDATER_eState(void) { return s_eUpdateState; }
void T_ETH_UPDATER_vSetState(ETH_UPDATE_STATE eState) { s_eUpdateState = eState; }
S8 T_ETH_UPDATER_s8RegisteredIndex(void) { return s_s8RegisteredIndex; }
void T_ETH_UPDATER_vSetRegisteredIndex(S8 s8Index) { s_s8RegisteredIndex = s8Index; }
const char* T_ETH_UPDATER_pcMessage(void) { return s_cMessage; }

void T_ETH_UPDATER_vNameDrawLock(void) { U_VIEW_bNameDrawLock(T_ETH_UPDATER_vDrawStatus, RES_NET_DIALOG); }
U32 T_ETH_UPDATER_u32RegisteredVersion(void) { return s_u32RegisteredVersion; }
void T_ETH_UPDATER_vSetRegisteredVersion(U32 u32Version) { s_u32RegisteredVersion = u32Version; }
int T_ETH_UPDATER_nVectroClient(void) { return s_nVectroClientSocket; }
void T_ETH_UPDATER_vSetVectroClient(int fd, U32 u32ConnectionState) {
  s_nVectroClientSocket = fd;
  s_eVectroState = u32ConnectionState;
}
U32 T_ETH_UPDATER_u32VectroConnectionState(void) { return s_eVectroState; }
void T_ETH_UPDATER_vSetVectroConnectionState(U32 u32State) { s_eVectroState = u32State; }
int T_ETH_UPDATER_nVectroTimeout(void) { return s_nVectroClientTimeout; }
void T_ETH_UPDATER_vSetVectroTimeout(int n) { s_nVectroClientTimeout = n; }
void T_ETH_UPDATER_vSetVectroListen(int fd) { s_nVectroListenSocket = fd; }
int T_ETH_UPDATER_nVectroListen(void) { return s_nVectroListenSocket; }
U32 T_ETH_UPDATER_u32VectroGeneration(void) { return s_u32VectroVersion; }
BOOLEAN T_ETH_UPDATER_bVectroServiceRegistered(void) { return s_bVectroSvcRegistered; }
void T_ETH_UPDATER_vSetVectroServiceRegistered(BOOLEAN b) { s_bVectroSvcRegistered = b; }

// Closes what the old rows hold before they are overwritten, since the copy sets pFile back to
// null and an open file would be lost. Static rows start zeroed, so a first call finds nothing to
// close.
void T_ETH_UPDATER_vReset(void) {
  for (ETH_UPDATE_INFO& row : s_UpdateInfo) {
    if (row.pFile != nullptr) LS_fclose(row.pFile);
  }
  L_MUTEX_LockWait(RES_NET_DIALOG);  // the draw reads the rows' names and the question
  std::memcpy(static_cast<void*>(s_UpdateInfo), s_aInitialRows, sizeof s_UpdateInfo);
  s_cMessage[0] = '\0';
  L_MUTEX_Unlock(RES_NET_DIALOG);
  s_eUpdateState = SEARCHING;
  s_s8RegisteredIndex = 0;
  s_numLines = 0;
  s_u32RegisteredVersion = 0;
  s_nVectroListenSocket = s_nVectroClientSocket = -1;
  s_nVectroClientTimeout = 0;
  s_u32VectroVersion = 2;
  s_eVectroState = 0;
  s_bVectroSvcRegistered = FALSE;
}

// ---- Files

void T_ETH_UPDATER_vFormatVersion(U32 u32Version, char acOut[16]) {
  // Thousands before the point, the rest in three digits: 1020 gives "1.020" and 90 gives "0.090".
  std::snprintf(acOut, 16, "%1d.%03d", static_cast<int>(u32Version / 1000), static_cast<int>(u32Version % 1000));
}

// Forgets the files but keeps clientVersion and bClientReady, so a file found later can be matched
// with an accessory already seen. Clearing bQueried lets a question that was answered before be
// asked again.
void T_ETH_UPDATER_vCloseAllFiles(void) {
  for (ETH_UPDATE_INFO& row : s_UpdateInfo) {
    if (row.pFile != nullptr) {
      log_me("[%d]%s: call FS_FCLOSE(0x%x)", __LINE__, "T_ETH_UPDATER_vCloseAllFiles",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(row.pFile)));
      LS_fclose(row.pFile);
      row.pFile = nullptr;
    }
    row.updateVersion = 0;
    row.fileSize = 0;
    row.bQueried = FALSE;
  }
}

// The codes come from the constant rows, so this works before the reset. A QZ3R file may also
// start with "Vectro" and carry the QZ3C code instead; for the other types only their own code
// counts.
BOOLEAN T_ETH_UPDATER_bVerifyUpdateModel(ETH_UPDATE_TYPE type, const U8* pHead, U32 u32Length) {
  if (type <= NO_UPDATE || type >= END_UPDATES || pHead == nullptr) return FALSE;
  if (u32Length > ETH_UPDATER_HEAD_BYTES) u32Length = ETH_UPDATER_HEAD_BYTES;
  if (s_bMarker(pHead, u32Length, s_aInitialRows[type].magicNum)) return TRUE;
  return type == QZ3R && u32Length >= 6 && std::memcmp(pHead, "Vectro", 6) == 0 &&
                 s_bMarker(pHead, u32Length, s_aInitialRows[QZ3C].magicNum)
             ? TRUE
             : FALSE;
}

U32 T_ETH_UPDATER_u32FindUpdateVersion(ETH_UPDATE_TYPE type, const U8* pHead, U32 u32Length, U32 u32FileSize) {
  // Both clamps keep the search inside the file and the size of a head, even if a caller passes a
  // larger length.
  if (u32Length > u32FileSize) u32Length = u32FileSize;
  if (u32Length > ETH_UPDATER_HEAD_BYTES) u32Length = ETH_UPDATER_HEAD_BYTES;
  if (pHead == nullptr || u32FileSize <= 12) return ETH_UPDATER_VERSION_MISSING;
  // This kind of QZ3R file has its version at bytes 132 to 135, so the head must hold at least 136
  // bytes.
  if (type == QZ3R && u32Length >= 6 && std::memcmp(pHead, "Vectro", 6) == 0) {
    return u32Length >= 136 ? s_u32Le(pHead + 132) : ETH_UPDATER_VERSION_MISSING;
  }
  // The version is the four bytes after the eight-byte marker, lowest first: FC 03 00 00 reads as
  // 1020. The zero byte is part of the marker.
  static const U8 marker[8] = {'@', 'V', '@', 'e', '@', 'r', '@', 0};
  for (U32 i = 0; i + sizeof marker + 4 <= u32Length; i++) {
    if (std::memcmp(pHead + i, marker, sizeof marker) == 0) return s_u32Le(pHead + i + sizeof marker);
  }
  return ETH_UPDATER_VERSION_MISSING;
}

BOOLEAN T_ETH_UPDATER_bCalcCrc(FILE* pFile, U16* pu16Crc) {
  // The buffer is shared by all calls, so two tasks must not run this at the same time.
  static U8 s_pFileBuffer[ETH_UPDATER_BUFFER];
  U16 crc = 0;
  // Starts from the first byte because the caller has already read the head; a successful pass
  // leaves the file at its end.
  if (pFile == nullptr || std::fseek(pFile, 0, SEEK_SET) != 0) return FALSE;
  for (;;) {
    size_t n = std::fread(s_pFileBuffer, 1, sizeof s_pFileBuffer, pFile);
    for (size_t i = 0; i < n; i++) crc = U_CRC16_u16CrcByte(s_pFileBuffer[i], crc);
    if (n < sizeof s_pFileBuffer) break;
  }
  // A short read is either the end or an error; only ferror tells them apart, and *pu16Crc stays
  // unwritten on an error.
  if (std::ferror(pFile)) return FALSE;
  *pu16Crc = crc;
  return TRUE;
}

// Returns the first BIN or CBN file in the device's root that carries the type's code and reads
// through without error; the caller then owns the open file. The outputs are written only on a
// match. Directories are passed over, not entered.
FILE* T_ETH_UPDATER_pfFindUpdateFile(ETH_UPDATE_TYPE type, U8 u8MmcIndex, U32* pu32FileSize, U32* pu32Version,
                                     U16* pu16Checksum) {
  char* pcRoot = U_FILE_psCreateDeviceName("mmc", u8MmcIndex);
  if (pcRoot == nullptr) return nullptr;
  FILE* pFound = nullptr;
  if (TOLVIN_DIR* pDir = FS_OpenDir(pcRoot)) {
    while (pFound == nullptr) {
      TOLVIN_DIRENT* pEntry = FS_ReadDir(pDir);
      if (pEntry == nullptr) break;
      if (pEntry->attr == FS_ATTR_DIRECTORY) continue;
      char acName[FS_NAME_SIZE];
      FS_DirEnt2Name(pEntry, acName);
      if (!U_FILE_bCheckExtension(acName, "BIN") && !U_FILE_bCheckExtension(acName, "CBN")) continue;
      FILE* pFile = HOSTFS_fopen(pEntry->full_name, "rbe");
      if (pFile == nullptr) continue;
      U8 head[ETH_UPDATER_HEAD_BYTES];
      const U32 u32Head = static_cast<U32>(std::fread(head, 1, sizeof head, pFile));
      const U32 u32Size = FS_GetFileSize(pFile);
      U16 crc = 0;
      if (u32Size != 0xFFFFFFFF && T_ETH_UPDATER_bVerifyUpdateModel(type, head, u32Head) &&
          T_ETH_UPDATER_bCalcCrc(pFile, &crc)) {
        *pu32FileSize = u32Size;
        *pu32Version = T_ETH_UPDATER_u32FindUpdateVersion(type, head, u32Head, u32Size);
        *pu16Checksum = crc;
        pFound = pFile;
      } else {
        LS_fclose(pFile);
      }
    }
    FS_CloseDir(pDir);
  }
  H_MEMORY_vFree(pcRoot);
  return pFound;
}

// Every scan starts from closed files, so it replaces the result of the scan before, also when it
// returns early because "CBMI" is 1. The directory is read anew for each row, and a found file
// goes straight to the decision, where the first row that qualifies is claimed.
S32 T_ETH_UPDATER_s32CheckForUpdateFiles(U8 device) {
  T_ETH_UPDATER_vCloseAllFiles();
  U32 u32Mounting = 0;
  if (s_bFetchU32(FCID("CBMI"), &u32Mounting) && u32Mounting == 1) return 0;
  S32 s32Found = 0;
  for (U32 row = NMEA2K; row <= QZ3R; row++) {
    ETH_UPDATE_INFO& r = s_UpdateInfo[row];
    r.pFile = T_ETH_UPDATER_pfFindUpdateFile(static_cast<ETH_UPDATE_TYPE>(row), device, &r.fileSize,
                                             &r.updateVersion, &r.crcVal);
    log_me("[%d]%s: ctr=%d, pFile=%x", __LINE__, "T_ETH_UPDATER_s32CheckForUpdateFiles", static_cast<int>(row),
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(r.pFile)));
    if (r.pFile != nullptr) {
      s32Found++;
      T_ETH_UPDATER_vCheckClientFileReady(static_cast<S8>(row));
    }
  }
  log_me("[%d]%s: number of updates in device %d is %d", __LINE__, "T_ETH_UPDATER_s32CheckForUpdateFiles",
         static_cast<int>(device), static_cast<int>(s32Found));
  return s32Found;
}

// ---- Decisions

void T_ETH_UPDATER_vCheckClientFileReady(S8 indx) {
  // Reached from both sides, when a file is found and when a client reports, so whichever comes
  // second triggers the decision.
  if (!ETH_UPDATER_bIsRow(indx)) return;
  ETH_UPDATE_INFO& row = s_UpdateInfo[indx];
  U32 u32State = 0;
  // No accessory update starts while "CCST" stands at STATE_UPDATING_CODE; a later scan or search
  // can get here again.
  if (s_bFetchU32(FCID("CCST"), &u32State) && u32State == STATE_UPDATING_CODE) return;
  // Needs an open file with a version other than 0, a ready client, no claimed row and no question
  // already answered for this row.
  if (row.pFile == nullptr || row.updateVersion == 0 || s_s8RegisteredIndex != 0 || !row.bClientReady ||
      row.bQueried) {
    return;
  }
  // The row is claimed before the versions are compared, so each way out without an update or a
  // question must set the index back to 0.
  s_s8RegisteredIndex = indx;
  if (row.updateVersion == row.clientVersion) {
    s_s8RegisteredIndex = 0;
    return;
  }
  // A file at 1020 against a client at 1010 updates without asking; a file at 990 goes on to the
  // question below.
  if (row.updateVersion > row.clientVersion) {
    // Set before the layer is registered, because the draw shows nothing while the state is
    // SEARCHING.
    s_eUpdateState = UPDATING;
    s_vRegisterLayer();
    if (s_bMotorRow(indx)) {
      s_vStartMotorUpdate(indx);
    } else if (T_ETH_UPDATER_vRegisterService(row.updateName, row.updateVersion, row.fileSize, row.crcVal)) {
      T_ETH_UPDATER_vHandleConnection();
    } else {
      // Nothing offered (no address, no SLP): the note goes, searched for again on the timer.
      s_eUpdateState = SEARCHING;
      s_s8RegisteredIndex = 0;
      NET_SEAM(U_VIEW_bUnRegisterLayer)(ETH_CONFIRM_MENU_LAYER);
    }
    return;
  }
  // An older file: ask first. The question is written before the state shows it, under the
  // layer's draw lock.
  char acNow[16], acFile[16];
  T_ETH_UPDATER_vFormatVersion(row.clientVersion, acNow);
  T_ETH_UPDATER_vFormatVersion(row.updateVersion, acFile);
  char acNarrow[sizeof s_cMessage];
  std::snprintf(acNarrow, sizeof acNarrow, "%s", s_pcEnglish(Update_Accessory_Query));
  // The order matters: both versions use the same "#.###" pattern, so the installed one must go in
  // first and the file's second.
  s_vReplace(acNarrow, sizeof acNarrow, "{XXXXXX}", s_pcEnglish(row.pDispName));
  s_vReplace(acNarrow, sizeof acNarrow, "#.###", acNow);
  s_vReplace(acNarrow, sizeof acNarrow, "#.###", acFile);
  char acShown[sizeof s_cMessage];
  if (U_WSTRING_bIsUnicodeLanguage()) {
    U_WSTRING_vAscii2Unicode(acShown, acNarrow, sizeof acShown, TRUE);
  } else {
    std::snprintf(acShown, sizeof acShown, "%s", acNarrow);
  }
  L_MUTEX_LockWait(RES_NET_DIALOG);
  std::memcpy(s_cMessage, acShown, sizeof s_cMessage);
  s_eUpdateState = QUERYING;
  L_MUTEX_Unlock(RES_NET_DIALOG);
  s_numLines = 0;
  // The cursor is registered apart from the other keys, with repeat and acceleration; the prompt's
  // exit must give back both masks.
  NET_SEAM(U_KEYBOARD_bRegisterKeys)(M_ETHUPDATE, 65519, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_REFLASH);
  NET_SEAM(U_KEYBOARD_bRegisterKeys)(M_ETHUPDATE, KEY_BIT_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_REFLASH);
  s_vRegisterLayer();
  NET_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
}

// The caller must set the state first. With UPDATING the claim and the layer stay for the progress
// note; with any other state the row is marked as asked and released, and the layer is removed.
void T_ETH_UPDATER_vExitPrompt(void) {
  log_me("brask swupd [%d] %s s_eUpdateState=%d", __LINE__, "T_ETH_UPDATER_vExitPrompt",
         static_cast<int>(s_eUpdateState.load()));
  NET_SEAM(U_KEYBOARD_bUnregisterKeys)(M_ETHUPDATE, 65519);
  NET_SEAM(U_KEYBOARD_bUnregisterKeys)(M_ETHUPDATE, KEY_BIT_CURSOR);
  if (s_eUpdateState != UPDATING) {
    const S8 s8Index = s_s8RegisteredIndex;
    // Keeps the same question from coming back at the next search; closing the files clears the
    // mark.
    if (ETH_UPDATER_bIsRow(s8Index)) s_UpdateInfo[s8Index].bQueried = TRUE;
    s_s8RegisteredIndex = 0;
    NET_SEAM(U_VIEW_bUnRegisterLayer)(ETH_CONFIRM_MENU_LAYER);
  }
  NET_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  NET_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
}

void T_ETH_UPDATER_vHandleKeys(const MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr) return;
  if (pMsg->key == KEY_BIT_EXIT) {
    // SEARCHING must be set before both calls: the exit then releases the row, and the search
    // callback takes replies only in this state.
    s_eUpdateState = SEARCHING;
    T_ETH_UPDATER_vExitPrompt();
    T_ETH_UPDATER_vLookForClients();
    NET_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
    return;
  }
  const S8 s8Index = s_s8RegisteredIndex;
  if (pMsg->key == KEY_BIT_CURSOR && pMsg->cursor == CURSOR_EAST && ETH_UPDATER_bIsRow(s8Index)) {
    // The index stays valid after the exit below, because UPDATING keeps the claim.
    s_eUpdateState = UPDATING;
    T_ETH_UPDATER_vExitPrompt();
    ETH_UPDATE_INFO& row = s_UpdateInfo[s8Index];
    if (s_bMotorRow(s8Index)) {
      s_vStartMotorUpdate(s8Index);
    } else if (T_ETH_UPDATER_vRegisterService(row.updateName, ETH_UPDATER_VERSION_MISSING, row.fileSize,
                                              row.crcVal)) {
      // A downgrade is announced as 9999 so that the accessory takes it; "WSWU" still tells
      // the file's own version.
      T_ETH_UPDATER_vHandleConnection();
    } else {
      s_eUpdateState = SEARCHING;
      s_s8RegisteredIndex = 0;
      NET_SEAM(U_VIEW_bUnRegisterLayer)(ETH_CONFIRM_MENU_LAYER);
    }
    return;
  }
  if (pMsg->key == KEY_BIT_CURSOR && pMsg->cursor == CURSOR_WEST) {
    s_eUpdateState = SEARCHING;
    T_ETH_UPDATER_vExitPrompt();
    T_ETH_UPDATER_vLookForClients();
    return;
  }
  NET_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
}

// ---- Clients

SLPBoolean T_ETH_UPDATER_bLookForClientsCallback(SLPHandle, const char* pcSrvURL, unsigned short, SLPError errCode,
                                                 void* pvCookie) {
  if (errCode != SLP_OK && errCode != SLP_LAST_CALL && pvCookie != nullptr) *static_cast<SLPError*>(pvCookie) = errCode;
  // Replies are ignored once a row is being handled. The closing call of a search has no URL and
  // reaches only the timer below.
  if (pcSrvURL != nullptr && s_eUpdateState == SEARCHING) {
    const size_t nUrl = std::strlen(pcSrvURL);
    for (U32 row = NMEA2K; row <= QZ3R; row++) {
      const char* pcName = s_UpdateInfo[row].clientName;
      if (pcName == nullptr) continue;
      const size_t n = std::strlen(pcName);
      if (nUrl < n || std::strncmp(pcSrvURL, pcName, n) != 0) continue;
      // "<name>:NNNN:": the four characters between the colons are the version.
      if (nUrl < n + 6 || pcSrvURL[n] != ':' || pcSrvURL[n + 5] != ':') break;
      U32 u32Version = 0;
      BOOLEAN bDigits = TRUE;
      // With a name of n characters, "<name>:1020:" has its digits at n+1 to n+4 and gives 1020. A
      // wrong character spoils the sum, but the flag then discards it.
      for (size_t i = n + 1; i < n + 5; i++) {
        if (pcSrvURL[i] < '0' || pcSrvURL[i] > '9') bDigits = FALSE;
        u32Version = u32Version * 10 + static_cast<U32>(pcSrvURL[i] - '0');
      }
      if (!bDigits) break;
      s_UpdateInfo[row].clientVersion = u32Version;
      s_UpdateInfo[row].bClientReady = TRUE;
      // May claim the row and change the state, after which the remaining replies of this search
      // are passed over.
      T_ETH_UPDATER_vCheckClientFileReady(static_cast<S8>(row));
    }
  }
  // Keeps the search going every 10 s while nothing is claimed; a motor update has set its own
  // period, which this must not replace.
  if (s_s8RegisteredIndex == 0) s_vStartTimer(10000, 0);
  return SLP_TRUE;
}

void T_ETH_UPDATER_vLookForClients(void) {
  SLPHandle h = nullptr;
  if (NET_SEAM(SLPOpen)("en", SLP_FALSE, &h) != SLP_OK) return;
  // The built-in simulated motor reports versions (9999) but takes no update: offering it one
  // (or asking whether to) would hold the updater from every real accessory.
  const BOOLEAN bSimulatedMotor = NET_SEAM(T_VECTRO_bIsSimulated)();
  for (U32 row = NMEA2K; row <= QZ3R; row++) {
    ETH_UPDATE_INFO& r = s_UpdateInfo[row];
    if (bSimulatedMotor && s_bMotorRow(static_cast<S8>(row))) {
      // Without a connected client the simulated motor's rows are also marked not ready, so a
      // later file scan cannot match them.
      if (s_nVectroClientSocket < 0) r.bClientReady = FALSE;
      continue;
    }
    switch (row) {
      case NMEA2K:
      case MSS:
        if (!r.bQueried) {
          SLPError err = SLP_OK;
          // The handle is synchronous, so the callback runs inside this call and err outlives it.
          NET_SEAM(SLPFindSrvs)(h, r.clientName, "", "", T_ETH_UPDATER_bLookForClientsCallback, &err);
        }
        break;
      case QZ2R:
        if (s_u32VectroVersion == 2) {
          U16 u16Version = NET_SEAM(T_VECTRO_u16GetRemoteSwVersion)();
          r.bClientReady = u16Version != 0 ? TRUE : FALSE;
          if (r.bClientReady) {
            // The value 1 becomes version 0, which makes a file of any higher version count as
            // newer.
            r.clientVersion = u16Version == 1 ? 0 : u16Version;
            T_ETH_UPDATER_vCheckClientFileReady(QZ2R);
          }
        }
        break;
      default: {
        // QZ2C belongs to generation 2, QZ3C and QZ3R to 3; rows of the other generation keep
        // their last flags.
        const BOOLEAN bGeneration = row == QZ2C ? s_u32VectroVersion == 2 : s_u32VectroVersion == 3;
        if (!bGeneration) break;
        U16 u16Version = row == QZ3R ? NET_SEAM(T_VECTRO_u16GetRemoteSwVersion)() : NET_SEAM(T_VECTRO_u16GetVersion)();
        // Version 0 makes the row not ready unless a client socket is open; then the client counts
        // as version 0.
        if (u16Version == 0 && s_nVectroClientSocket < 0) {
          r.bClientReady = FALSE;
        } else {
          r.bClientReady = TRUE;
          r.clientVersion = u16Version;
          T_ETH_UPDATER_vCheckClientFileReady(static_cast<S8>(row));
        }
        break;
      }
    }
  }
  NET_SEAM(SLPClose)(h);
}

// Matches the name as shown in the current language. No match gives 0, which is also the value of
// a row whose client has not reported.
U32 T_ETH_UPDATER_u32GetClientVersion(const char* pName) {
  if (pName == nullptr) return 0;
  for (U32 row = NMEA2K; row <= QZ3R; row++) {
    if (s_UpdateInfo[row].pDispName == nullptr) continue;  // the table is filled at the updater's start
    if (U_WSTRING_s32w_strncmp(s_pcText(s_UpdateInfo[row].pDispName), pName, 30) == 0) {
      return s_UpdateInfo[row].clientVersion;
    }
  }
  return 0;
}

// ---- The status layer

void T_ETH_UPDATER_vDrawStatus(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  // Read once, so the range check and the name lookup below use the same row even if the task
  // releases it meanwhile.
  const S8 s8Index = s_s8RegisteredIndex;
  switch (s_eUpdateState.load()) {
    case QUERYING:
      if (s_numLines != -1) {
        U_DIALOG_vDrawDialogWithConfirm(pBitmap, s_pcText(Confirm), s_cMessage, U_FONTS_pRegularFont(17), s_pcText(No),
                                        s_pcText(Yes), JUSTIFICATION_CENTER, JUSTIFICATION_SCREEN_CENTER, TRUE, TRUE,
                                        FALSE, 0);
      }
      return;
    case UPDATING: {
      char acText[160];
      std::snprintf(acText, sizeof acText, "%s", s_pcEnglish(Updating_Accessory));
      // With no row claimed the place is filled with nothing, so the raw pattern does not show.
      s_vReplace(acText, sizeof acText, "{XXXXXX}",
                 ETH_UPDATER_bIsRow(s8Index) ? s_pcEnglish(s_UpdateInfo[s8Index].pDispName) : "");
      char acShown[320];
      if (U_WSTRING_bIsUnicodeLanguage()) {
        U_WSTRING_vAscii2Unicode(acShown, acText, sizeof acShown, TRUE);
      } else {
        std::snprintf(acShown, sizeof acShown, "%s", acText);
      }
      U_DIALOG_vDrawDialog(pBitmap, acShown, U_FONTS_pBoldFont(14), nullptr, nullptr, JUSTIFICATION_CENTER,
                           JUSTIFICATION_SCREEN_CENTER);
      return;
    }
    case FINISHED_UPDATING:
      U_DIALOG_vDrawDialog(pBitmap, s_pcText(Update_Finished), U_FONTS_pBoldFont(14), nullptr, nullptr,
                           JUSTIFICATION_CENTER, JUSTIFICATION_SCREEN_CENTER);
      return;
    case ERROR_UPDATING:
      U_DIALOG_vDrawDialog(pBitmap, s_pcText(Software_Download_Failed), U_FONTS_pBoldFont(14), nullptr, nullptr,
                           JUSTIFICATION_CENTER, JUSTIFICATION_SCREEN_CENTER);
      return;
    default:
      return;
  }
}

// ---- The task

void T_ETH_UPDATER_vSetDefaults(BOOLEAN) { T_ETH_UPDATER_vCloseAllFiles(); }

// With no row claimed this removes the note, so a final message stays up until the next tick after
// the claim is released. With a claimed row it searches only in SEARCHING, so a running update or
// an open question does not start a new search.
void T_ETH_UPDATER_vTimerTick(void) {
  if (s_s8RegisteredIndex == 0) {
    NET_SEAM(U_VIEW_bUnRegisterLayer)(ETH_CONFIRM_MENU_LAYER);
    s_eUpdateState = SEARCHING;
    T_ETH_UPDATER_vLookForClients();
  } else if (s_eUpdateState == SEARCHING) {
    T_ETH_UPDATER_vLookForClients();
  }
  if (!s_bVectroSvcRegistered) T_ETH_UPDATER_vRegisterVectroService();
  T_ETH_UPDATER_vVectroHandleUpdate();
  BOOLEAN bLook = FALSE, bValid = FALSE;
  // While "DLUA" is TRUE, each tick scans device 2 after a pause; a scan that finds nothing sets
  // it to FALSE, which ends the repetition.
  if (H_DATABASE_bFetchBoolean(FCID("DLUA"), &bLook, &bValid, nullptr) && bValid && bLook) {
    NET_SEAM(L_CLOCK_Sleep)(2000);
    if (T_ETH_UPDATER_s32CheckForUpdateFiles(2) == 0) H_DATABASE_bUpdateValueBoolean(FCID("DLUA"), FALSE, P_NORMAL);
  }
  // The tick chain never ends: a tick that armed nothing (no SLP handle, say) looks again in 10 s.
  if (s_pEUTimer != nullptr && L_TIMER_GetRemaining(s_pEUTimer) == 0) s_vStartTimer(10000, 0);
}

// Takes over the message and gives it back at the end for every command, so a handler must not
// keep the pointer.
void T_ETH_UPDATER_vHandleMessage(GENERIC_MESSAGE* pMessage) {
  if (pMessage == nullptr) return;
  switch (pMessage->Cmd) {
    case CMD_ID_RESET_POS:
      T_ETH_UPDATER_vCloseAllFiles();
      break;
    case CMD_ID_KEY_CHANGE:
      T_ETH_UPDATER_vHandleKeys(reinterpret_cast<const MSG_KEY_CHANGE*>(pMessage));
      break;
    case CMD_ID_NEW_DATA: {
      const auto* pData = reinterpret_cast<const MESSAGE_NEW_DATA*>(pMessage);
      if (pData->FourCharId == FCID("CSD0") || pData->FourCharId == FCID("CSD1")) {
        BOOLEAN bPresent = FALSE, bValid = FALSE;
        H_DATABASE_bFetchBoolean(pData->FourCharId, &bPresent, &bValid, nullptr);
        if (bValid && bPresent) {
          NET_SEAM(L_CLOCK_Sleep)(1000);
          T_ETH_UPDATER_s32CheckForUpdateFiles(pData->FourCharId == FCID("CSD0") ? 0 : 1);
        } else {
          T_ETH_UPDATER_vCloseAllFiles();
        }
      } else if (pData->FourCharId == FCID("DLUA")) {
        NET_SEAM(L_CLOCK_Sleep)(2000);
        T_ETH_UPDATER_s32CheckForUpdateFiles(2);
      } else if (pData->FourCharId == FCID("IP30")) {
        // Only the low byte counts: 0x0201 gives 3, 0x0102 gives 2.
        s_u32VectroVersion = (pData->dbValue.u32Val & 0xFF) == 1 ? 3 : 2;
      }
      break;
    }
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMessage);
}

void T_ETH_UPDATER_vHandleSemaphore(SEMA sema) {
  if (sema == SEMA_TIMER_ETHUPDATE) {
    T_ETH_UPDATER_vTimerTick();
  } else if (sema == SEMA_RESTART_ETH_TIMER) {
    s_vStartTimer(10000, 0);
  } else if (sema == SEMA_MBOX_ETH_UPDATER) {
    while (void* pMessage = L_MBOX_Receive(M_ETHUPDATE)) {
      T_ETH_UPDATER_vHandleMessage(static_cast<GENERIC_MESSAGE*>(pMessage));
    }
  }
}

void T_ETH_UPDATER_vStart(void) {
  T_ETH_UPDATER_vNameDrawLock();
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_ETH_UPDATER_vMain", static_cast<long>(syscall(SYS_gettid)));
  if (H_DATABASE_bUpdateEverythingU32(FCID("TEUD"), M_ETHUPDATE, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    ERROR_error("Working/SOURCE/t_eth_updater", __LINE__, "Somebody else registered the Ethernet Updater Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  if (s_pEUTimer == nullptr) s_pEUTimer = L_TIMER_Allocate();
  if (s_pEUTimer == nullptr) {
    ERROR_error("Working/SOURCE/t_eth_updater", __LINE__, "NO TIMER");
    U_RESET_vReset(FALSE, FALSE);
  }
  s_vStartTimer(5000, 0);
  for (FOURCHARID id : {FCID("ISLP"), FCID("CSD0"), FCID("CSD1"), FCID("IP30"), FCID("DLUA")}) {
    H_DATABASE_bRegisterForDataWithConditions(id, M_ETHUPDATE, TRUE, FALSE, FALSE);
  }
  T_ETH_UPDATER_vCloseAllFiles();
  s_s8RegisteredIndex = 0;
  s_eUpdateState = SEARCHING;
  s_nVectroListenSocket = s_nVectroClientSocket = -1;
  // A card that was already in its slot before the subscription sends no change: scanned now.
  for (U8 slot = 0; slot < 2; slot++) {
    BOOLEAN bPresent = FALSE, bValid = FALSE;
    if (H_DATABASE_bFetchBoolean(slot == 0 ? FCID("CSD0") : FCID("CSD1"), &bPresent, &bValid, nullptr) && bValid &&
        bPresent) {
      T_ETH_UPDATER_s32CheckForUpdateFiles(slot);
      // One card is enough: scanning the second slot would first close the files found in the
      // first.
      break;
    }
  }
}

void T_ETH_UPDATER_vMain(void) {
  // The reset fills the table that the start's card scan works on, so it must come first.
  T_ETH_UPDATER_vReset();
  T_ETH_UPDATER_vStart();
  const SEMA waitList[] = {SEMA_MBOX_ETH_UPDATER, SEMA_TIMER_ETHUPDATE, SEMA_RESTART_ETH_TIMER, static_cast<SEMA>(0)};
  for (;;) T_ETH_UPDATER_vHandleSemaphore(L_SEMA_WaitMultiple(waitList));
}
