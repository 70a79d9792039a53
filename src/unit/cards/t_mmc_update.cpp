/*
 * Looks for software images in one folder, asks the user twice about an image whose version
 * differs from the running one, and on acceptance hands its path over and ends the process.
 * T_MMC_vUpdateFlash reads each image's trailer, and s_vExamine judges it and then blocks in
 * T_MMC_vReflashWait, where key mail moves s_eReflashState from one step to the next. The card
 * task writes that state, s_numLines and the message, and the draw callbacks read them on the view
 * task. A text is therefore set before the flag or layer that brings it to the screen.
 */
#include "unit/cards/t_mmc_update.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <string>
#include <unistd.h>

#include "board/devices/dd_sd.h"
#include "board/host/hostfs.h"
#include "unit/cards/t_mmc.h"
#include "unit/cards/t_mmc_services.h"
#include "board/util/u_file.h"
#include "board/util/u_shutdown.h"
#include "board/util/version.h"
#include "core/store/fs_utils.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "core/service/h_memory.h"
#include "core/service/h_tick.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/text/g_truetype.h"
#include "base/layer_id.h"
#include "ui/dialog/u_dialog.h"
#include "ui/info/t_info_box.h"
#include "ui/keys/u_keyboard.h"
#include "gfx/text/u_wstring.h"
#include "unit/unit_seams.h"

// T_MMC_bVerifyNewCodeModel searches this from the top and stops at the first entry with the
// unit's number, so a second entry with the same number would have no effect.
const LINUX_MODEL_NAMES sLinuxModelNames[] = {
#include "unit/cards/t_mmc_update_models.inc"
};
const U32 u32LinuxModelNamesCount = sizeof sLinuxModelNames / sizeof sLinuxModelNames[0];

namespace {

// Screen texts (English; the other languages fall back to them).
const char* const flash_update_long1 =
    "Replacing the software on this unit will restore the factory defaults.  Losing power during this process may "
    "corrupt the unit and require shipment to Skerrymoor Service which is not covered under the warranty.  Replace "
    "software version #.### with version #.###?";
// The second question asks whether to abort, so the key that means yes to the update changes sides
// between the two questions; s_vHandleKey depends on this wording.
const char* const Abort_Flash_Downgrade = "Abort replacing Software version #.### with older version #.###";
const char* const Abort_Flash_Update = "Abort software update to version #.###";
const char* const Flash_no_update = "Current software version #.###, MMC/SD card version #.###. No update required.";
const char* const Updating_Flash = "Updating software to version #.###. Do not interrupt this operation!";
const char* const Update_Not_Started = "Software update could not be started. Software has not been modified.";
// Drawn as they are: text tables, read whole in the language's text form by the dialogs.
#define TEXT(name, text) const char* const name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(text)
TEXT(Update_Complete, "Software update complete. Restarting.");
TEXT(Update_Failure, "MMC/SD read error. Software has not been modified. Restarting.");
TEXT(Confirm, "Confirm:");
TEXT(No, "No");
TEXT(Yes, "Yes");
#undef TEXT

const char* const HANDOVER_FILE = "/tmp/up_fname.txt";
const char* const DOWNLOAD_FOLDER = "/usr/tolvin/download/";
// Leaves out bits 0x0001 and 0x0400 of the 16 key bits. Registering and unregistering during the
// questions must use the same mask.
constexpr U32 KEYS_BUT_POWER = 0xFBFE;
constexpr U32 ALL_KEYS = 0xFFFF;
// The draw compares with "greater than", so the colour changes after 5,000 counts at the earliest:
// 5,000 x 200 microseconds = 1 second.
constexpr U32 BLINK_COUNTS = 4999;  // 200-microsecond counts between colour changes
constexpr U32 MESSAGE_BYTES = 600;

// Shared with the view task's draw callbacks.
std::atomic<U32> s_eReflashState{0};
// -1 keeps T_MMC_vDrawConfirmMessage from drawing although its layer is registered; 0 lets it
// draw.
std::atomic<int> s_numLines{-1};
// The question and the progress note: the card task rewrites it while its layer shows (the second
// question replaces the first), so it is written under s_messageLock and the draws copy it under
// it. A leaf: nothing is called while it is held.
std::mutex s_messageLock;
char s_cMessage[MESSAGE_BYTES];
std::atomic<BOOLEAN> s_bUpdateQueried{FALSE};
// Set by s_vExamine for the image in hand and read again by s_vAccept for the progress text.
U32 s_u32NewVersion = 0;
COLOR s_colorBlink = 0;
U32 s_u32BlinkTime = 0;
bool s_bBlinkStarted = false;

// Version x 1000 to text: 1900 gives "1.900" and 12045 gives "12.045". The padding to three digits
// matters, as 2005 would otherwise read "2.5".
void s_vFormatVersion(char* out, size_t size, U32 version) {
  snprintf(out, size, "%1u.%03u", version / 1000, version % 1000);
}

// The text with each "#.###" replaced in turn by a version, in the current language's form.
void s_vSetMessage(const char* text, U32 first, U32 second = 0) {
  std::string out;
  const U32 versions[2] = {first, second};
  int used = 0;
  for (const char* p = text; *p != '\0';) {
    if (strncmp(p, "#.###", 5) == 0 && used < 2) {
      char version[16];
      s_vFormatVersion(version, sizeof version, versions[used++]);
      out += version;
      p += 5;
    } else {
      out += *p++;
    }
  }
  char narrow[MESSAGE_BYTES];
  snprintf(narrow, sizeof narrow, "%s", out.c_str());
  char shown[MESSAGE_BYTES] = {};
  if (U_WSTRING_bIsUnicodeLanguage()) {
    U_WSTRING_vAscii2Unicode(shown, narrow, MESSAGE_BYTES - 2, FALSE);
  } else {
    snprintf(shown, sizeof shown, "%s", narrow);
  }
  std::lock_guard<std::mutex> lock(s_messageLock);
  // The whole buffer is copied rather than a string, because 16-bit text has zero bytes inside its
  // characters.
  memcpy(s_cMessage, shown, sizeof s_cMessage);
}

// The message as the draws show it, copied under its lock.
void s_vCopyMessage(char (&out)[MESSAGE_BYTES]) {
  std::lock_guard<std::mutex> lock(s_messageLock);
  memcpy(out, s_cMessage, sizeof out);
}

// The id must have at least four characters. They are packed with the first in the lowest byte, so
// "CCST" puts 'C' in bits 0 to 7. The fallback is returned when the fetch fails.
U32 s_u32Fetch(const char* id, U32 fallback) {
  U32 value = 0;
  BOOLEAN bValid = FALSE;
  FOURCHARID fcid = static_cast<FOURCHARID>(id[0]) | static_cast<FOURCHARID>(id[1]) << 8 |
                    static_cast<FOURCHARID>(id[2]) << 16 | static_cast<FOURCHARID>(id[3]) << 24;
  if (!H_DATABASE_bFetchU32(fcid, &value, &bValid, nullptr)) return fallback;
  return value;
}

// Reads errno, so it has to be called straight after the failing step, before another library call
// can change it.
void s_vReportFailure(const char* step) { fprintf(stderr, "%s failed: %s\n", step, strerror(errno)); }

// Writes the hand-over file and proves it is on the card of the board: written, flushed,
// synced and read back equal.
bool s_bWriteHandover(const std::string& path) {
  FILE* file = HOSTFS_fopen(HANDOVER_FILE, "we");
  if (file == nullptr) {
    s_vReportFailure("fopen");
    return false;
  }
  bool bOk = true;
  int printed = fprintf(file, "%s", path.c_str());
  // A negative result (an error) and a short count both differ from the path's length, so one
  // comparison catches both.
  if (printed != static_cast<int>(path.size())) {
    s_vReportFailure("fprintf");
    bOk = false;
  }
  // fsync sees only what the kernel already holds, so the stream's own buffer has to be flushed
  // first.
  if (bOk && fflush(file) != 0) {
    s_vReportFailure("fflush");
    bOk = false;
  }
  if (bOk && fsync(fileno(file)) != 0) {
    s_vReportFailure("fsync");
    bOk = false;
  }
  // The file is closed even after an earlier failure, to release it; the close is reported only
  // when nothing failed before it.
  if (fclose(file) != 0 && bOk) {
    s_vReportFailure("fclose");
    bOk = false;
  }
  if (!bOk) return false;
  FILE* check = HOSTFS_fopen(HANDOVER_FILE, "rbe");
  if (check == nullptr) {
    s_vReportFailure("fopen");
    return false;
  }
  // One byte longer than the path, so that a file with extra content reads back longer and fails
  // the comparison instead of matching by its beginning.
  std::string back(path.size() + 1, '\0');
  size_t got = fread(back.data(), 1, back.size(), check);
  fclose(check);
  back.resize(got);
  if (back != path) {
    // Differing content is not a failed call and leaves no error code, so one is set for the
    // report.
    errno = EIO;
    s_vReportFailure("read back");
    return false;
  }
  return true;
}

void s_vSignalView(void) { L_SEMA_Signal(SEMA_VIEW_UPDATE); }

// Accepts the image: does not return unless the hand-over could not be written.
void s_vAccept(const std::string& path, int numID) {
  if (!s_bWriteHandover(path)) {
    // Nothing else has been changed yet, so s_vExamine can go on as after a declined question and
    // put "CCST" back.
    s_eReflashState.store(REFLASH_ABORT);
    char note[256];
    snprintf(note, sizeof note, "%s", Update_Not_Started);
    UNIT_SEAM(T_NAV_ALARM_vSetNavUIRawNote)(note);
    return;
  }
  // From here on the unit's settings change, which is why the hand-over file has to be proven
  // first.
  H_DATABASE_bUpdateValueBoolean(FCID("SSRD"), TRUE, P_NORMAL);
  UNIT_SEAM(T_KEYBOARD_vRestoreFactoryDefaults)();
  s_eReflashState.store(REFLASH_STARTING);
  s_vSetMessage(Updating_Flash, s_u32NewVersion);
  // s_vExamine has already given up the questions' keys; this takes all 16 bits, including the two
  // that the questions left out.
  UNIT_SEAM(U_KEYBOARD_bRegisterKeys)(M_MMC, ALL_KEYS, KEY_DOWN, FALSE, FALSE, CURSOR_4, REGISTER_REFLASH);
  H_DATABASE_bUpdateValueBoolean(FCID("CMMC"), TRUE, P_HIGHEST);
  UNIT_SEAM(U_VIEW_bRegisterLayer)(T_MMC_vDrawReflashProgressScreen, MMC_FULL_SCREEN, USED_BY_NONE, 0, FCID("CMMC"), TRUE,
                          nullptr, nullptr, nullptr);
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), MMC_FULL_SCREEN, P_NORMAL);
  // The signals, the yield and the sleep give the view task time to put the progress screen up
  // before the shutdown begins.
  s_vSignalView();
  sched_yield();
  s_vSignalView();
  UNIT_SEAM(L_CLOCK_Sleep)(1000);
  // The list ends at the 0. "TVUE" is in it along with this task's own "TMMC".
  static const FOURCHARID keepAlive[] = {FCID("TMMC"), FCID("TVUE"), FCID("TDSP"), 0};
  UNIT_SEAM(U_SHUTDOWN_vShutdown)(keepAlive);
  UNIT_SEAM(lm_exit)(__FILE__, __LINE__, numID == T_MMC_DOWNLOAD_SOURCE ? 30 : 20 + numID);
}

// One image: the questions and their outcome.
void s_vExamine(const std::string& path, const char* trailer, int numID) {
  // An image for another model is passed over without a word, and so is one whose version is
  // missing, unreadable or 0.
  if (!T_MMC_bVerifyNewCodeModel(trailer)) return;
  const U32 running = T_MMC_u32RunningVersion();
  s_u32NewVersion = T_MMC_u32FetchNewCodeVersion(trailer);
  if (s_u32NewVersion == 0) return;
  if (s_u32NewVersion == running) {
    s_vSetMessage(Flash_no_update, running, s_u32NewVersion);
    // A navigation note holds up to 255 characters.
    char note[256];
    const size_t length = strnlen(s_cMessage, sizeof note - 1);
    memcpy(note, s_cMessage, length);
    note[length] = '\0';
    UNIT_SEAM(T_NAV_ALARM_vSetNavUIRawNote)(note);
    return;
  }
  // The value to return to once the question is over; 0 when it can't be fetched.
  const U32 remembered = s_u32Fetch("CCST", 0);
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_UPDATING_CODE, P_NORMAL);
  // With "CBMI" at 1 no question is asked: "CCST" is put back at once, but the image still counts
  // as queried.
  if (s_u32Fetch("CBMI", 0) == 1) {
    H_DATABASE_bUpdateValueU32(FCID("CCST"), remembered, P_NORMAL);
    s_bUpdateQueried.store(TRUE);
    return;
  }
  s_bUpdateQueried.store(TRUE);
  UNIT_SEAM(U_KEYBOARD_bRegisterKeys)(M_MMC, KEYS_BUT_POWER, KEY_DOWN, FALSE, FALSE, CURSOR_4, REGISTER_REFLASH);
  s_vSetMessage(flash_update_long1, running, s_u32NewVersion);
  s_numLines.store(0);
  UNIT_SEAM(U_VIEW_bRegisterLayer)(T_MMC_vDrawConfirmMessage, MMC_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                          nullptr);
  // Keys pressed since the registration wait in the mailbox until T_MMC_vReflashWait reads them on
  // this same task, so none is judged before the state is set.
  s_eReflashState.store(REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE);
  s_vSignalView();
  sched_yield();
  while (s_eReflashState.load() == REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE) T_MMC_vReflashWait();
  const U32 saved = T_MMC_u32SavedSystemState();
  if (s_eReflashState.load() == REFLASH_ABORT) {
    // "CCST" is written twice on the way out; the value remembered from before the question comes
    // last and stays.
    H_DATABASE_bUpdateValueU32(FCID("CCST"), saved, P_NORMAL);
    UNIT_SEAM(U_VIEW_bUnRegisterLayer)(MMC_MESSAGE_LAYER);
    UNIT_SEAM(U_KEYBOARD_bUnregisterKeys)(M_MMC, KEYS_BUT_POWER);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), remembered, P_NORMAL);
    return;
  }
  // Hides the dialog while its text is exchanged, since the layer stays registered between the two
  // questions.
  s_numLines.store(-1);
  // The downgrade text has two placeholders, the update text one. Running 1900 with an image of
  // 1850 asks about replacing 1.900 with older version 1.850.
  if (s_u32NewVersion < running) {
    s_vSetMessage(Abort_Flash_Downgrade, running, s_u32NewVersion);
  } else {
    s_vSetMessage(Abort_Flash_Update, s_u32NewVersion);
  }
  s_numLines.store(0);
  s_vSignalView();
  sched_yield();
  while (s_eReflashState.load() == REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE) T_MMC_vReflashWait();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), saved, P_NORMAL);
  UNIT_SEAM(U_VIEW_bUnRegisterLayer)(MMC_MESSAGE_LAYER);
  UNIT_SEAM(U_KEYBOARD_bUnregisterKeys)(M_MMC, KEYS_BUT_POWER);
  // The line after this is reached when the question was declined, a shutdown ended it, or the
  // hand-over failed.
  if (s_eReflashState.load() == REFLASH_PROCEED) s_vAccept(path, numID);
  H_DATABASE_bUpdateValueU32(FCID("CCST"), remembered, P_NORMAL);
}

void s_vKeyClick(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// Accepting takes right and then left: right moves the first question to the second, left moves
// the second to REFLASH_PROCEED. Right twice, left at the first question, or Exit at either one
// ends in REFLASH_ABORT. Another key gives the bad click and leaves the question open.
void s_vHandleKey(const MSG_KEY_CHANGE* key) {
  // One turn of T_MMC_vReflashWait can deliver several keys, so a key may arrive when the answer
  // is already settled; it must not change it.
  const U32 state = s_eReflashState.load();
  if (state != REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE && state != REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE) {
    s_vKeyClick(false);
    return;
  }
  const bool bFirst = state == REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE;
  if (key->key == KEY_BIT_EXIT) {
    s_eReflashState.store(REFLASH_ABORT);
  } else if (key->key == KEY_BIT_CURSOR && key->cursor == CURSOR_EAST) {
    s_eReflashState.store(bFirst ? REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE : REFLASH_ABORT);
  } else if (key->key == KEY_BIT_CURSOR && key->cursor == CURSOR_WEST) {
    s_eReflashState.store(bFirst ? REFLASH_ABORT : REFLASH_PROCEED);
  } else {
    s_vKeyClick(false);
    return;
  }
  s_vKeyClick(true);
}

}  // namespace

void T_MMC_UPDATE_vReset(void) {
  s_eReflashState.store(0);
  s_numLines.store(-1);
  {
    std::lock_guard<std::mutex> lock(s_messageLock);
    s_cMessage[0] = '\0';
  }
  s_bUpdateQueried.store(FALSE);
  s_u32NewVersion = 0;
  s_bBlinkStarted = false;
}

BOOLEAN T_MMC_bUpdateQueried(void) { return s_bUpdateQueried.load(); }
REFLASH_STATUS T_MMC_eReflashState(void) { return static_cast<REFLASH_STATUS>(s_eReflashState.load()); }
const char* T_MMC_pcReflashMessage(void) { return s_cMessage; }

// pcValue needs room for 64 bytes. The value ends at the first blank, so "model= all x" gives
// "all". When a matching line has no value, the search goes on to later lines with the same key.
BOOLEAN T_MMC_bTrailerValue(const char* pcTrailer, const char* pcKey, char* pcValue) {
  if (pcTrailer == nullptr || pcKey == nullptr || pcValue == nullptr) return FALSE;
  const size_t keyLength = strlen(pcKey);
  for (U32 at = 0; at < T_MMC_TRAILER_BYTES;) {
    const void* end = memchr(pcTrailer + at, '\0', T_MMC_TRAILER_BYTES - at);
    if (end == nullptr) return FALSE;  // no NUL: not a line
    const U32 length = static_cast<U32>(static_cast<const char*>(end) - (pcTrailer + at));
    if (length == 0) return FALSE;  // an empty line ends the list
    const char* line = pcTrailer + at;
    // As "%s=%63s": the key and "=" at the start, then the value after blanks.
    if (length > keyLength && strncmp(line, pcKey, keyLength) == 0 && line[keyLength] == '=') {
      const char* value = line + keyLength + 1;
      // A line holds no NUL before lineEnd, so the strchr tests below can't match the end of their
      // own list of blanks.
      const char* lineEnd = line + length;
      while (value < lineEnd && strchr(" \t\r\n\v\f", *value) != nullptr) value++;
      U32 copied = 0;
      while (value < lineEnd && copied < T_MMC_TRAILER_VALUE_CHARS && strchr(" \t\r\n\v\f", *value) == nullptr) {
        pcValue[copied++] = *value++;
      }
      pcValue[copied] = '\0';
      if (copied > 0) return TRUE;
    }
    // Steps over the line and its NUL.
    at += length + 1;
  }
  return FALSE;
}

// "all" is accepted before the database is asked, so such an image fits even when "SMDL" can't be
// fetched. A unit whose number is not in the table accepts nothing but "all".
BOOLEAN T_MMC_bVerifyNewCodeModel(const char* pBuffer) {
  char model[T_MMC_TRAILER_VALUE_CHARS + 1];
  if (!T_MMC_bTrailerValue(pBuffer, "model", model)) return FALSE;
  if (strcmp(model, "all") == 0) return TRUE;
  U32 number = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SMDL"), &number, &bValid, nullptr)) return FALSE;
  for (U32 i = 0; i < u32LinuxModelNamesCount; i++) {
    if (sLinuxModelNames[i].u32ModelNumber == number) return strcmp(model, sLinuxModelNames[i].pName) == 0;
  }
  return FALSE;
}

// Reads digits up to the first other character: "1900" gives 1900, but "1.900" would give 1. Text
// without a leading digit gives 0, which s_vExamine takes as no version.
U32 T_MMC_u32FetchNewCodeVersion(const char* pcBuffer) {
  char text[T_MMC_TRAILER_VALUE_CHARS + 1];
  if (!T_MMC_bTrailerValue(pcBuffer, "version", text)) return 0;
  U64 value = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; p++) {
    value = value * 10 + static_cast<U64>(*p - '0');
    // Tested after each digit, so the 64-bit value stays far from overflowing however many digits
    // follow.
    if (value > 0xFFFFFFFFull) return 0;
  }
  return static_cast<U32>(value);
}

// "1.9" gives 1900, "1.9005" gives 1900 and "2" gives 2000, so the result compares directly with a
// trailer's version number.
U32 T_MMC_u32RunningVersion(void) {
  const VERSION_INFO* info = VERSION_pversion_infoGetCurrentVersion();
  char text[sizeof info->version];
  if (U_WSTRING_bIsUnicodeLanguage()) {
    U_WSTRING_vUnicode2Ascii(text, reinterpret_cast<const char*>(info->version), sizeof text, TRUE);
  } else {
    snprintf(text, sizeof text, "%s", reinterpret_cast<const char*>(info->version));
  }
  // "1.900" x 1000, truncated, without floating point.
  U32 whole = 0, fraction = 0, digits = 0;
  const char* p = text;
  while (*p >= '0' && *p <= '9') whole = whole * 10 + static_cast<U32>(*p++ - '0');
  if (*p == '.') {
    for (p++; *p >= '0' && *p <= '9'; p++) {
      // Digits after the third are read but not counted, which is the truncation; missing ones are
      // made up by the multiplications below.
      if (digits < 3) {
        fraction = fraction * 10 + static_cast<U32>(*p - '0');
        digits++;
      }
    }
  }
  while (digits++ < 3) fraction *= 10;
  return whole * 1000 + fraction;
}

// Images are examined in directory order, and a declined one does not stop the search: the next
// image in the folder gets its own questions.
void T_MMC_vUpdateFlash(int numID) {
  std::string folder;
  if (numID == T_MMC_DOWNLOAD_SOURCE) {
    folder = DOWNLOAD_FOLDER;
  } else {
    char* root = U_FILE_psCreateDeviceName("mmc", numID);
    if (root == nullptr) return;
    folder = root;
    // The name was allocated for the caller and is copied into folder before it is freed.
    H_MEMORY_vFree(root);
  }
  TOLVIN_DIR* dir = FS_OpenDir(folder.c_str());
  if (dir == nullptr) return;
  // A shutdown during a question ends the examination: no further image is offered.
  for (TOLVIN_DIRENT* entry; !T_MMC_bIsShutDown() && (entry = FS_ReadDir(dir)) != nullptr;) {
    char name[FS_NAME_SIZE];
    FS_DirEnt2Name(entry, name);
    U8 attr = 0;
    FS_DirEnt2Attr(entry, &attr);
    if (attr == FS_ATTR_DIRECTORY || !U_FILE_bCheckExtension(name, "BIN")) continue;
    const std::string path = folder + name;
    FILE* image = HOSTFS_fopen(path.c_str(), "re");
    if (image == nullptr) continue;
    char trailer[T_MMC_TRAILER_BYTES];
    // In a file shorter than 512 bytes the seek would land before its start and fails, so the file
    // is skipped.
    bool bRead = fseek(image, -static_cast<long>(T_MMC_TRAILER_BYTES), SEEK_END) == 0 &&
                 fread(trailer, 1, sizeof trailer, image) == sizeof trailer;
    // Closed before the questions, so the image is not held open for as long as the user takes to
    // answer.
    fclose(image);
    if (!bRead) continue;
    s_vExamine(path, trailer, numID);
  }
  FS_CloseDir(dir);
}

// Empties the mailbox after each wake-up, since several mails may be waiting. The state can
// therefore have moved by more than one step on return, and callers test it again in a loop.
void T_MMC_vReflashWait(void) {
  const SEMA waitList[] = {SEMA_MBOX_MMC, 0};
  L_SEMA_WaitMultiple(waitList);
  while (void* mail = L_MBOX_Receive(M_MMC)) {
    GENERIC_MESSAGE* message = static_cast<GENERIC_MESSAGE*>(mail);
    switch (message->Cmd) {
      case CMD_ID_KEY_CHANGE: s_vHandleKey(static_cast<MSG_KEY_CHANGE*>(mail)); break;
      case CMD_ID_SCREEN_DUMP: s_vKeyClick(false); break;
      case CMD_ID_SHUTDOWN:
        // Declines the question and shuts the card task down as its own loop would.
        s_eReflashState.store(REFLASH_ABORT);
        T_MMC_vShutdown();
        break;
      default: break;
    }
    // Frees each mail here, also those with commands not handled above, so the handlers must not
    // keep the pointer.
    H_MEMORY_vDumpMail(mail);
  }
}

void T_MMC_vDrawConfirmMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (s_numLines.load() == -1) return;
  const FONT_DEF* font = U_WSTRING_bIsUnicodeLanguage() ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
  char message[MESSAGE_BYTES];
  // The dialog works on its own copy, so the card task can replace the text while this one is
  // being drawn.
  s_vCopyMessage(message);
  U_DIALOG_vDrawDialogWithConfirm(pBitmap, T_INFO_pcText(Confirm), message, font, T_INFO_pcText(No),
                                  T_INFO_pcText(Yes), JUSTIFICATION_CENTER,
                                  JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
}

// Draws in the three states below and leaves the bitmap untouched in others. The blink variables
// belong to this callback and carry the colour from one draw to the next.
void T_MMC_vDrawReflashProgressScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  const FONT_DEF* font = U_WSTRING_bIsUnicodeLanguage() ? arialuni_size17_font_def_ptr
                                                         : myriad_pro_bold_size17_font_def_ptr;
  const char* text = nullptr;
  char message[MESSAGE_BYTES];
  switch (s_eReflashState.load()) {
    case REFLASH_STARTING: {
      const U32 now = H_TICK_u32ReadFreeRunningTimer();
      if (!s_bBlinkStarted) {
        s_bBlinkStarted = true;
        s_colorBlink = gCOLOR_pcolColorTable[37];
        s_u32BlinkTime = 0;
      }
      // The unsigned difference stays right when the timer wraps: with the last change at
      // 4294967290 and now at 3 it is 9.
      if (now - s_u32BlinkTime > BLINK_COUNTS) {
        s_colorBlink = s_colorBlink != gCOLOR_pcolColorTable[36] ? gCOLOR_pcolColorTable[36] : gCOLOR_pcolColorTable[37];
        s_u32BlinkTime = now;
      }
      G_BMP_vSet(pBitmap, s_colorBlink);
      s_vCopyMessage(message);
      text = message;
      break;
    }
    case REFLASH_COMPLETING:
      G_BMP_vSet(pBitmap, gCOLOR_pcolColorTable[39]);
      text = T_INFO_pcText(Update_Complete);
      break;
    case REFLASH_MMC_READ_FAILURE:
      G_BMP_vSet(pBitmap, gCOLOR_pcolColorTable[38]);
      text = T_INFO_pcText(Update_Failure);
      break;
    default: return;
  }
  U_DIALOG_vDrawDialog(pBitmap, text, font, nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_SCREEN_CENTER);
}
