/*
 * Builds the version texts shown to the user and decides at start whether the saved settings come
 * from another software version. The texts go through replaceable widening functions into one
 * shared static record, so a later call overwrites what an earlier caller still points to. The
 * start check compares stored settings with VERSION_NUMBER and keeps its two answers in atomics.
 * Until VERSION_bDetectVersionChange has run, both queries answer FALSE.
 */
#include "board/util/version.h"

#include <atomic>
#include <cstdio>

#include "core/store/h_database.h"

// The user-interface text functions that put a text into the current language's form.
void U_WSTRING_vAscii2Unicode(char* pUnicode, const char* pASCII, U32 u32MaxLen, BOOLEAN bForceUnicode);
void U_WSTRING_vAscii2UnicodeCat(char* pUnicode, const char* pASCII, U32 u32MaxLen);

namespace {

// Printed as "1.900". VERSION_NUMBER in the header is a separate constant, so a new version must
// change both.
constexpr int s_kMajor = 1;
constexpr int s_kMinor = 900;
const char s_acBuildDate[] = "Jan 21 2019";
const char s_acSpeed[] = "800";
const char s_acSpeedUnit[] = "Mhz";

VERSION_INFO s_VersionInfo;
std::atomic<BOOLEAN> s_bVersionChanged{FALSE};
std::atomic<BOOLEAN> s_bUpgradingToGroupedWaypointManagement{FALSE};
std::atomic<VERSION_WIDEN> s_pfnWiden{nullptr};
std::atomic<VERSION_WIDEN_CAT> s_pfnWidenCat{nullptr};

void s_vWiden(U8* field, const char* text, U32 size) {
  VERSION_WIDEN widen = s_pfnWiden.load();
  if (widen == nullptr) widen = U_WSTRING_vAscii2Unicode;
  widen(reinterpret_cast<char*>(field), text, size, FALSE);
}

void s_vWidenCat(U8* field, const char* text, U32 size) {
  VERSION_WIDEN_CAT widenCat = s_pfnWidenCat.load();
  if (widenCat == nullptr) widenCat = U_WSTRING_vAscii2UnicodeCat;
  widenCat(reinterpret_cast<char*>(field), text, size);
}

// An item's U32 value when it exists and is valid.
bool s_bValidU32(FOURCHARID id, U32* pValue) {
  // A fetch can succeed for an item whose value is marked invalid, so both answers must be true.
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(id, pValue, &bValid, nullptr) && bValid;
}

}  // namespace

VERSION_INFO* VERSION_pversion_infoGetCurrentVersion(void) {
  char text[24];
  snprintf(text, sizeof text, "%1d.%03d", s_kMajor, s_kMinor);
  s_vWiden(s_VersionInfo.version, text, sizeof s_VersionInfo.version);
  s_vWiden(s_VersionInfo.date, s_acBuildDate, sizeof s_VersionInfo.date);
  s_vWiden(s_VersionInfo.speed, s_acSpeed, sizeof s_VersionInfo.speed);
  // Appends to the "800" just written, giving "800Mhz"; the widening before it must come first
  // because it starts the field afresh.
  s_vWidenCat(s_VersionInfo.speed, s_acSpeedUnit, sizeof s_VersionInfo.speed);
  S32 revision = 0;
  if (H_DATABASE_bFetchS32(FCID("CREV"), &revision, nullptr, nullptr)) {
    snprintf(text, sizeof text, "%d", static_cast<int>(revision));
  } else {
    snprintf(text, sizeof text, "---");
  }
  s_vWiden(s_VersionInfo.rev, text, sizeof s_VersionInfo.rev);
  return &s_VersionInfo;
}

BOOLEAN VERSION_bDetectVersionChange(void) {
  U32 u32Saved = 0;
  U32 u32Sags = 0;
  U32 u32Sage = 0;
  bool bSaved = s_bValidU32(FCID("SFVR"), &u32Saved);
  BOOLEAN bChanged = (bSaved && u32Saved == VERSION_NUMBER) ? FALSE : TRUE;
  bool bGroups = bSaved && s_bValidU32(FCID("SAGS"), &u32Sags) && s_bValidU32(FCID("SAGE"), &u32Sage);
  BOOLEAN bUpgrading = (bGroups && u32Sage == u32Sags) ? FALSE : TRUE;
  s_bVersionChanged.store(bChanged);
  s_bUpgradingToGroupedWaypointManagement.store(bUpgrading);
  // Written after both answers are taken from the old value. The next start then finds 1900 and
  // reports no change.
  if (bChanged) H_DATABASE_bUpdateValueU32(FCID("SFVR"), VERSION_NUMBER, P_NORMAL);
  return bChanged;
}

BOOLEAN VERSION_bIsVersionChanged(void) { return s_bVersionChanged.load(); }

BOOLEAN VERSION_bIsUpgradingToGroupedWaypointManagement(void) {
  return s_bUpgradingToGroupedWaypointManagement.load();
}

void VERSION_vSetTextWidening(VERSION_WIDEN pfnWiden, VERSION_WIDEN_CAT pfnWidenCat) {
  // Read again at every widening, so a replacement or a null takes effect with the next text.
  s_pfnWiden.store(pfnWiden);
  s_pfnWidenCat.store(pfnWidenCat);
}
