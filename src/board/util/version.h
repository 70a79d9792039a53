// The software's own version record: version, build date, processor speed and revision as
// display texts in the current language's text form, and the check at start whether the
// software was just changed (against the setting "SFVR").
#pragma once

#include "base/types.h"

struct VERSION_INFO {
  U8 version[40];  // "1.900"
  U8 date[40];     // the build date, "Jan 21 2019"
  U8 speed[20];    // "800Mhz"
  U8 rev[20];      // "CREV" as "%d", or "---" when the item does not exist
};
static_assert(sizeof(VERSION_INFO) == 120, "the version record is 120 bytes");

// The version as a number: version x 1000.
constexpr U32 VERSION_NUMBER = 1900;

// Refills the one static record and returns it. Each text is widened to the current language's
// form (8-bit, or 16-bit big-endian) within its field.
VERSION_INFO* VERSION_pversion_infoGetCurrentVersion(void);
// Called once by the start-up task after the settings are loaded: the version changed unless
// "SFVR" exists, is valid and is 1900 (then "SFVR" = 1900 is written at priority 2); the
// waypoint management is being upgraded unless "SFVR", "SAGS" and "SAGE" all exist and are
// valid and "SAGE" equals "SAGS". Returns whether the version changed.
BOOLEAN VERSION_bDetectVersionChange(void);
BOOLEAN VERSION_bIsVersionChanged(void);
BOOLEAN VERSION_bIsUpgradingToGroupedWaypointManagement(void);

// Test seam: the text widening (the user-interface text functions by default); null
// restores them.
typedef void (*VERSION_WIDEN)(char* pUnicode, const char* pASCII, U32 u32MaxLen, BOOLEAN bForceUnicode);
typedef void (*VERSION_WIDEN_CAT)(char* pUnicode, const char* pASCII, U32 u32MaxLen);
void VERSION_vSetTextWidening(VERSION_WIDEN pfnWiden, VERSION_WIDEN_CAT pfnWidenCat);
