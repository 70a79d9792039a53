#include "board/devices/h_backlight.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "core/store/h_database.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"

namespace {

constexpr BACKLIGHT_LEVELS s_nBacklightLevels[DISPLAY_BACKLIGHT_MAX + 1] = {
    {10, 2}, {10, 3}, {10, 6}, {10, 15}, {10, 39}, {10, 75}, {25, 100}, {50, 100}, {75, 100}, {110, 100}, {255, 100},
};

// The lowest level the unit starts with.
constexpr S32 s_kLowestStartLevel = DISPLAY_BACKLIGHT_5;

// The item's text in every language (the English entry until translations exist).
const char* const s_apcLightText[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Light");

std::atomic<U32> s_nRevisionBits{0};
std::atomic<S32> s_BacklightLevelSaved{DISPLAY_BACKLIGHT_DEFAULT};

constexpr FOURCHARID s_kSBAK = FCID("SBAK");

// Writes a file's whole new text. The files are opened without truncation, so that one that is
// opened but then not written keeps its value; a longer old text is cut after the write (a
// sysfs attribute that refuses the cut takes the write alone).
void s_vWriteText(int fd, const char* text) {
  size_t length = strlen(text);
  if (write(fd, text, length) != static_cast<ssize_t>(length)) {
    // A sysfs write that fails leaves the backlight as it was; nothing else can be done.
    return;
  }
  if (ftruncate(fd, static_cast<off_t>(length)) != 0) {
    // See above: the attribute took the write.
  }
}

void s_vWriteNumber(int fd, S32 value) {
  char text[16];
  snprintf(text, sizeof text, "%d", static_cast<int>(value));
  s_vWriteText(fd, text);
}

// Both brightness files, or neither.
void s_vWriteLevel(const BACKLIGHT_LEVELS& level) {
  int analog = HOSTFS_open(BRIGHTNESS_ANALOG, O_WRONLY | O_CLOEXEC);
  int digital = HOSTFS_open(BRIGHTNESS_DIGITAL, O_WRONLY | O_CLOEXEC);
  if (analog != -1 && digital != -1) {
    s_vWriteNumber(analog, level.analog);
    s_vWriteNumber(digital, level.digital);
  }
  if (analog != -1) HOSTFS_close(analog);
  if (digital != -1) HOSTFS_close(digital);
}

// The board's system id: up to 4 characters read as a decimal number; 0 when the file does
// not open.
U32 H_BACKLIGHT_nReadRevisionBits(void) {
  U32 bits = 0;
  int fd = HOSTFS_open(REVISION_BITS, O_RDONLY | O_CLOEXEC);
  if (fd != -1) {
    char text[5] = {};
    ssize_t n = read(fd, text, 4);
    if (n > 0) bits = static_cast<U32>(strtoul(text, nullptr, 10));
    HOSTFS_close(fd);
  }
  log_me("pmp %s:%d Revision bits = 0x%08x", "./Working/SOURCE/h_backlight", 350, static_cast<unsigned>(bits));
  return bits;
}

}  // namespace

void H_BACKLIGHT_vSetup(MBOX mailbox) {
  s_nRevisionBits.store(H_BACKLIGHT_nReadRevisionBits());

  DB_DATA_TYPE value = DB_VALUE_S32(DISPLAY_BACKLIGHT_DEFAULT);
  const DB_ATTRIBUTES attributes = {D_UNKNOWN, s_apcLightText, DB_NEVER_EXPIRES};
  H_DATABASE_vReadOrSetDefault(s_kSBAK, &value, P_DEFAULT_SETTING, &attributes);
  H_DATABASE_bRegisterForDataWithConditions(s_kSBAK, mailbox, TRUE, FALSE, FALSE);

  S32 level = 0;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchS32(s_kSBAK, &level, &bValid, nullptr) && bValid) {
    if (level < s_kLowestStartLevel) level = s_kLowestStartLevel;
    H_BACKLIGHT_vChangeIntensity(static_cast<DISPLAY_BACKLIGHT>(level));
    H_DATABASE_bUpdateValueS32(s_kSBAK, level, P_NORMAL);
  } else {
    s_vWriteLevel(s_nBacklightLevels[DISPLAY_BACKLIGHT_MAX]);
  }
}

void H_BACKLIGHT_vChangeIntensity(DISPLAY_BACKLIGHT intensityIndex) {
  U32 index = static_cast<U32>(intensityIndex);
  if (index > DISPLAY_BACKLIGHT_MAX) return;
  s_vWriteLevel(s_nBacklightLevels[index]);
}

void H_BACKLIGHT_vEnableDisableBacklight(BOOLEAN bOn) {
  int fd = HOSTFS_open(BACKLIGHT_PWM_RUN, O_WRONLY | O_CLOEXEC);
  if (fd == -1) return;
  s_vWriteText(fd, bOn == 1 ? "1" : "0");
  HOSTFS_close(fd);
}

BOOLEAN H_BACKLIGHT_bChange(S32 s32Amount) {
  S32 level = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchS32(s_kSBAK, &level, &bValid, nullptr) || !bValid) return FALSE;
  if (s32Amount == 0) return FALSE;
  S64 stepped = static_cast<S64>(level) + s32Amount;
  if (s32Amount < 0) {
    if (level == DISPLAY_BACKLIGHT_OFF) return FALSE;
    if (stepped < DISPLAY_BACKLIGHT_OFF) stepped = DISPLAY_BACKLIGHT_OFF;
  } else {
    if (level >= static_cast<S32>(DISPLAY_BACKLIGHT_MAX)) return FALSE;
    if (stepped > DISPLAY_BACKLIGHT_MAX) stepped = DISPLAY_BACKLIGHT_MAX;
  }
  H_DATABASE_bUpdateValueS32(s_kSBAK, static_cast<S32>(stepped), P_NORMAL);
  return TRUE;
}

void H_BACKLIGHT_vSave(void) {
  S32 level = 0;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchS32(s_kSBAK, &level, &bValid, nullptr) && bValid) s_BacklightLevelSaved.store(level);
}

void H_BACKLIGHT_vRestore(void) { H_DATABASE_bUpdateValueS32(s_kSBAK, s_BacklightLevelSaved.load(), P_NORMAL); }

void H_BACKLIGHT_vProcessRevisionBits(U32 RevisionBits) { (void)RevisionBits; }

U32 H_BACKLIGHT_u32RevisionBits(void) { return s_nRevisionBits.load(); }
