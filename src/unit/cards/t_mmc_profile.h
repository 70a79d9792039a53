// The unit profile file "profile.txt" in the root of every writable ordinary card: the unit's
// software version, fourteen identity and setting values and the four personalisation lines
// kept by the NVRAM task. A card profile of this unit (or a blank one) hands edited
// personalisation lines over to the unit; the file is then brought up to date. Runs on the card
// task's thread.
#pragma once

#include <cstddef>

#include "board/util/version.h"
#include "core/store/h_database.h"
#include "base/types.h"

constexpr U32 T_MMC_PROFILE_IDS = 14;
constexpr U32 T_MMC_PROFILE_LINES = 4;
constexpr U32 T_MMC_PROFILE_LINE_CHARS = 20;
// The file is at most this long; a longer one is not a profile.
constexpr size_t T_MMC_PROFILE_FILE_MAX = 512;
// The profile format this unit writes (1.010).
constexpr int T_MMC_PROFILE_FORMAT = 1010;
// The longest wait for the NVRAM task.
constexpr U32 T_MMC_NVRAM_WAIT_MS = 5000;

struct MMC_PROFILE_DATA {
  int numVerNumX1000;
  VERSION_INFO sVersionInfo;  // 8-bit texts
  U32 u32IdVals[T_MMC_PROFILE_IDS];
  char PersonalizationData[T_MMC_PROFILE_LINES][T_MMC_PROFILE_LINE_CHARS + 1];
};
static_assert(sizeof(MMC_PROFILE_DATA) == 264, "the profile record is 264 bytes");

// The items behind u32IdVals, in file order.
extern const FOURCHARID T_MMC_au32ProfileIds[T_MMC_PROFILE_IDS];

// Parses profile text of `length` bytes (never reading further) into *pProfile (zeroed first).
// FALSE when it is not a profile: over T_MMC_PROFILE_FILE_MAX bytes, an empty line, a missing
// part, a version or date text over 39 characters, a rev or speed text over 19, an item line
// without ";", a personalisation line not "P1".."P4" with ";", or the end of the text before
// the fourth personalisation line.
BOOLEAN T_MMC_bParseProfile(const char* pcText, size_t length, MMC_PROFILE_DATA* pProfile);
// The file text of a profile, CR LF lines, into buffer (zero-filled first); its length.
size_t T_MMC_uComposeProfile(const MMC_PROFILE_DATA* pProfile, char (&buffer)[T_MMC_PROFILE_FILE_MAX]);

// Fills the unit profile from the version record, the items and the NVRAM task's lines.
BOOLEAN T_MMC_bFillProfileStruct(void);
// Writes "profile.txt" in the slot's root from the unit profile; TRUE when all of it was written.
BOOLEAN T_MMC_bWriteProfileFile(int numDeviceID);
// TRUE when the four lines (21-byte stride) equal the unit profile's (at most 20 characters each).
BOOLEAN T_MMC_bComparePersonalizationData(const char* cPData);
void T_MMC_vCopyPersonalizationData(const char* cPData);
// Sends the four lines to the NVRAM task as a personalisation block and waits for it (at most
// T_MMC_NVRAM_WAIT_MS); nothing when "TNVR" cannot be read.
void T_MMC_vUpdatePersonalizationData(const char* cPData);
// The profile step of a newly accepted card.
void T_MMC_vHandleProfile(S32 s32Slot, BOOLEAN bWriteEnabled);
// The unit profile as last filled.
const MMC_PROFILE_DATA* T_MMC_pGetProfileData(void);
