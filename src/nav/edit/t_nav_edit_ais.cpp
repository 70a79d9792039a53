// The AIS dialogs: CPA limits (set-up, digit editing, storing, drawing) and the target list
// (set-up, keys, following the selected vessel through pool changes, drawing).
#include "nav/edit/t_nav_edit_ais.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/util/u_convert.h"
#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "nav/edit/t_nav_edit_draw.h"
#include "nav/overlay/t_nav_overlay_ais.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/nav_seams.h"
#include "ui/info/t_info_format.h"

// Runs two dialogs that share one lock: an editor for the CPA and TCPA alarm limits and a
// scrolling table of AIS vessels. The limits go from the database into fixed-width text at set-up,
// are changed one digit at a time in that text, and are parsed back to numbers when stored. The
// table keeps no vessel data of its own, just a selected index, a window start and the selected
// MMSI, which it matches against the live pool before a cursor key or a frame uses them. Set-up
// has to run before keys or drawing, since it fills the records they read.
extern COLOR* const gCOLOR_pcolColorTable;

namespace {

// Both records are read and written under RES_NAV_EDIT. The removal word below is the one piece of
// shared state here that is used without it.
AIS_EDIT s_AisEdit;
AIS_LIST s_AisList;
// A removal reported by the NMEA task: MMSI << 32 | index; 0 when none.
std::atomic<U64> s_u64PendingRemoval{0};

// Tables with one entry per language. T_NAV_EDIT_pcText picks the entry with the nLang that set-up
// stored in the dialog's record.
const char* const CPA_Limits[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("CPA Limits");
const char* const Save_Changes[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Save Changes?");
const char* const CPA[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("CPA");
const char* const TCPA[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("TCPA");
const char* const Save[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Save");
const char* const Press[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Press");
const char* const To_Save[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("to save");
const char* const AIS_List[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("AIS List");
const char* const Name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Name");
const char* const MMSI[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("MMSI");
const char* const Last_Message[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Last Message");
const char* const COG[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("COG");
const char* const Speed[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Speed");

// The same thread takes this lock again while holding it: the key handler calls
// T_NAV_vAisLimitsUp, and T_NAV_vAisLimitsSave calls the TCPA store. The mutex therefore has to
// allow nested locking.
struct EDIT_LOCK : L_MUTEX_SCOPE {
  EDIT_LOCK() : L_MUTEX_SCOPE(RES_NAV_EDIT) {}
};
struct AIS_LOCK : L_MUTEX_SCOPE {
  AIS_LOCK() : L_MUTEX_SCOPE(RES_AIS_DATA) {}
};

bool s_bWide(void) { return U_WSTRING_bIsUnicodeLanguage() ? true : false; }
// Bytes per character. Positions and lengths in the value fields count bytes, so code that walks
// them has to move by this step and not by 1.
S32 s_step(void) { return s_bWide() ? 2 : 1; }

// ---- The value texts, in the current language's width

char* s_pcValue(AIS_EDIT_STATE state, U32* pu32Size) {
  if (state == AIS_EDIT_CPA_VALUE) {
    *pu32Size = sizeof s_AisEdit.sCPA;
    return s_AisEdit.sCPA;
  }
  *pu32Size = sizeof s_AisEdit.sTCPA;
  return s_AisEdit.sTCPA;
}

// Length in bytes within the field.
S32 s_s32Length(const char* pc, U32 u32Size) {
  const S32 step = s_step();
  S32 n = 0;
  while (n + step <= static_cast<S32>(u32Size)) {
    if (step == 2 ? (pc[n] == 0 && pc[n + 1] == 0) : pc[n] == 0) break;
    n += step;
  }
  return n;
}
U16 s_u16At(const char* pc, S32 pos) {
  // Wide characters are stored high byte first, so '5' is the bytes 00 35. The U8 casts stop a
  // byte of 0x80 or more from being sign-extended into the result. s_vPut writes the same order.
  if (s_step() == 2) return static_cast<U16>(static_cast<U8>(pc[pos]) << 8 | static_cast<U8>(pc[pos + 1]));
  return static_cast<U8>(pc[pos]);
}
void s_vPut(char* pc, S32 pos, U16 c) {
  if (s_step() == 2) {
    pc[pos] = static_cast<char>(c >> 8);
    pc[pos + 1] = static_cast<char>(c & 0xFF);
  } else {
    pc[pos] = static_cast<char>(c);
  }
}
// In wide text the full-width digits U+FF10 to U+FF19 count as digits too, so the cursor stops on
// them and they can be stepped.
bool s_bDigit(U16 c) { return (c >= '0' && c <= '9') || (s_step() == 2 && c >= 0xFF10 && c <= 0xFF19); }

// Formatted 8-bit text into a field in the current width (bounded, terminated).
void s_vSetText(char* pDest, U32 u32Size, const char* pcNarrow) {
  std::memset(pDest, 0, u32Size);
  if (s_bWide()) U_WSTRING_vWidenNarrowText(pDest, pcNarrow, u32Size);
  else std::snprintf(pDest, u32Size, "%.*s", static_cast<int>(u32Size - 1), pcNarrow);
}
// The field back to 8-bit text.
void s_vNarrow(char* pOut, U32 u32OutSize, const char* pField, U32 u32Size) {
  const S32 n = s_s32Length(pField, u32Size);
  U32 k = 0;
  for (S32 pos = 0; pos < n && k + 1 < u32OutSize; pos += s_step()) {
    U16 c = s_u16At(pField, pos);
    if (c >= 0xFF10 && c <= 0xFF19) c = static_cast<U16>('0' + (c - 0xFF10));
    pOut[k++] = c < 0x80 ? static_cast<char>(c) : '?';
  }
  pOut[k] = 0;
}

// Gives both texts a fixed layout, which the digit cursor and the TCPA parser rely on. A CPA of
// 1.5 prints as " 1.50NM" and becomes "01.50NM"; a TCPA of 300 seconds prints as " 5: 0" and
// becomes "05:00".
void s_vFormatValues(void) {
  char ac[32];
  std::snprintf(ac, sizeof ac, "%5.2fNM", static_cast<double>(s_AisEdit.fCPA));
  // Only the five number characters are padded, so the unit text behind them is left alone.
  for (int i = 0; i < 5 && ac[i] != 0; i++)
    if (ac[i] == ' ') ac[i] = '0';
  s_vSetText(s_AisEdit.sCPA, sizeof s_AisEdit.sCPA, ac);
  std::snprintf(ac, sizeof ac, "%2u:%2u", static_cast<unsigned>(s_AisEdit.nTCPA / 60),
                static_cast<unsigned>(s_AisEdit.nTCPA % 60));
  for (int i = 0; i < 5 && ac[i] != 0; i++)
    if (ac[i] == ' ') ac[i] = '0';
  s_vSetText(s_AisEdit.sTCPA, sizeof s_AisEdit.sTCPA, ac);
}

void s_vStoreCPA(void) {
  // Without an edit nothing is written, so a database value finer than the display survives: 1.234
  // shows as 01.23 but stays 1.234 unless a digit is stepped.
  if (!s_AisEdit.bCPADirty) return;
  char ac[16];
  s_vNarrow(ac, sizeof ac, s_AisEdit.sCPA, sizeof s_AisEdit.sCPA);
  float f = 0;
  // %f stops at the first character that cannot belong to a number, so "01.50NM" gives 1.5 and the
  // unit needs no stripping.
  if (std::sscanf(ac, "%f", &f) != 1) f = 0;
  s_AisEdit.fCPA = f;
  H_DATABASE_bUpdateValueFloat(FCID("SCPA"), f, 2);
}

// Only puts up the question. The dialog is closed by whichever of the two callbacks the answer
// runs, and only T_NAV_vAisLimitsSave writes values.
void s_vAskSave(void) {
  NAV_SEAM(T_MESSAGEBOX_vSetupConfMessageWithTitle)(T_NAV_EDIT_pcText(Save_Changes, s_AisEdit.nLang),
                                                         T_NAV_vAisLimitsCancel, T_NAV_vAisLimitsSave, TRUE, 0);
}

// ---- The list's selection (RES_NAV_EDIT and RES_AIS_DATA held)

const ais_DeviceInfo* s_pVessel(S32 index) {
  ais_DeviceInfo* p = nullptr;
  if (index < 0 || static_cast<U32>(index) >= T_NMEA_u32GetAisNumOfTargets()) return nullptr;
  if (!T_NMEA_bScanAisPoints(index, &p)) return nullptr;
  return p;
}
S32 s_s32Count(void) {
  const U32 n = T_NMEA_u32GetAisNumOfTargets();
  return static_cast<S32>(n > AIS_POOL_TARGETS ? AIS_POOL_TARGETS : n);
}
// Moves the window by the least that shows the selection. With the window at 2 and the selection
// at 12, row 12 lies beyond 2 + 9, so the start becomes 3. The caller must already have brought
// nSelIndex into 0 to count - 1, otherwise the final clamps can leave it outside the window.
void s_vKeepWindow(S32 count) {
  AIS_LIST& l = s_AisList;
  if (l.nStartIndex > l.nSelIndex) l.nStartIndex = l.nSelIndex;
  if (l.nSelIndex > l.nStartIndex + AIS_LIST_ROWS - 1) l.nStartIndex = l.nSelIndex - (AIS_LIST_ROWS - 1);
  // No vessel is hidden above the window while rows below it stand empty (a vessel that came in
  // above the selected one would otherwise push the first out of a list with room for it).
  const S32 last = count > AIS_LIST_ROWS ? count - AIS_LIST_ROWS : 0;
  // With 12 vessels the start can be at most 2. This cannot hide the selection, because the last
  // vessel, 11, is then on the bottom row.
  if (l.nStartIndex > last) l.nStartIndex = last;
  if (l.nStartIndex < 0) l.nStartIndex = 0;
}

// Brings index, window and MMSI back into step with the pool. The MMSI is the identity and the
// index only its last known place: a vessel still present is followed, and a vanished one hands
// the selection to a neighbour. Needs RES_NAV_EDIT held and takes RES_AIS_DATA itself.
void s_vFollow(void) {
  AIS_LIST& l = s_AisList;
  // Read and cleared in one atomic step, so a report arriving at the same moment is either taken
  // now or kept for the next call. This comes before the state check so that a removal reported
  // while the list is closed is dropped.
  const U64 pending = s_u64PendingRemoval.exchange(0);
  if (T_NAV_EDIT_eGetState() != NAV_AIS_LIST) return;
  AIS_LOCK ais;
  const S32 count = s_s32Count();
  if (count == 0) {
    l.nSelIndex = l.nStartIndex = 0;
    l.nMMSI = 0;
    return;
  }
  if (l.nMMSI != 0) {
    S32 index = -1;
    for (S32 i = 0; i < count; i++) {
      const ais_DeviceInfo* p = s_pVessel(i);
      if (p != nullptr && p->aisInfo.MMSI == l.nMMSI) {
        index = i;
        break;
      }
    }
    if (index >= 0) {
      // The vessel moved in the pool: the selection and the window follow it.
      if (index != l.nSelIndex) {
        // Keeps the selected vessel on the same screen row. With the window at 3 and the selection
        // at 7, the offset is 4; if the vessel is now at 9, the window starts at 5. If it is now
        // at 2, the start would be -2 and is held at 0.
        const S32 offset = l.nSelIndex - l.nStartIndex;
        l.nStartIndex = index - offset < 0 ? 0 : index - offset;
        l.nSelIndex = index;
      }
      s_vKeepWindow(count);
      return;
    }
    // The selected vessel is gone: the one now at its place, or the new last one.
    const ULONG pendingMmsi = static_cast<ULONG>(pending >> 32);
    // The reported index is preferred because the vessel may have moved since the last follow:
    // last seen at 4 but removed at 6, its successor is at 6. A report about another vessel says
    // nothing about this one, so the old index serves instead.
    S32 at = pendingMmsi == l.nMMSI ? static_cast<S32>(static_cast<U32>(pending)) : l.nSelIndex;
    if (at < 0) at = 0;
    if (at > count - 1) at = count - 1;
    l.nSelIndex = at;
  }
  if (l.nSelIndex > count - 1) l.nSelIndex = count - 1;
  if (l.nSelIndex < 0) l.nSelIndex = 0;
  // Adopts the vessel now at the index as the new identity. If the lookup fails the MMSI is 0, and
  // the next call skips the search and tries the index again.
  const ais_DeviceInfo* p = s_pVessel(l.nSelIndex);
  l.nMMSI = p != nullptr ? p->aisInfo.MMSI : 0;
  s_vKeepWindow(count);
}

}  // namespace

// Returns a copy made under the lock, so the caller gets a consistent record that does not change
// afterwards.
AIS_EDIT T_NAV_EDIT_sGetAisEdit(void) {
  EDIT_LOCK lock;
  return s_AisEdit;
}
AIS_LIST T_NAV_EDIT_sGetAisList(void) {
  EDIT_LOCK lock;
  return s_AisList;
}

// ---- CPA limits

void T_NAV_EDIT_vAisLimitsSetUp(void) {
  EDIT_LOCK lock;
  // Also clears the cursor position and both dirty flags, so edits left from an earlier opening
  // cannot be stored now.
  std::memset(&s_AisEdit, 0, sizeof s_AisEdit);
  s_AisEdit.eState = AIS_EDIT_CPA;
  s_AisEdit.nLang = static_cast<U32>(nCurrentLanguage());
  float f = 0;
  BOOLEAN bValid = FALSE;
  // A failed read and a value marked invalid both count as 0. The test that follows is written as
  // !(f >= 0) so that it catches NaN as well as negative numbers.
  if (!H_DATABASE_bFetchFloat(FCID("SCPA"), &f, &bValid, nullptr) || !bValid) f = 0;
  // Values from a settings file or a peer are brought into what the fields can show.
  if (!(f >= 0)) f = 0;
  // The limit keeps two digits before the point. "100.00NM" would need 18 bytes in wide text with
  // its terminator, and sCPA has 16.
  if (f > AIS_CPA_LIMIT_MAX) f = AIS_CPA_LIMIT_MAX;
  s_AisEdit.fCPA = f;
  U32 u = 0;
  if (!H_DATABASE_bFetchU32(FCID("STCP"), &u, &bValid, nullptr) || !bValid) u = 0;
  s_AisEdit.nTCPA = u > AIS_TCPA_LIMIT_MAX ? AIS_TCPA_LIMIT_MAX : u;
  s_vFormatValues();
  T_NAV_EDIT_vOpen(NAV_EDIT_AIS_CPA_LIMIT, CPA_Limits, nullptr);
}

// From the first character the cursor leaves the value and returns to its row. Otherwise it steps
// back to the previous digit: in "01.50NM" it goes from the 5 at 3 past the point to the 1 at 1,
// or from byte 6 to byte 2 in wide text.
void T_NAV_vAisLimitsLeft(AIS_EDIT_STATE state) {
  EDIT_LOCK lock;
  if (s_AisEdit.nPosition <= 0) {
    s_AisEdit.nPosition = 0;
    s_AisEdit.eState = state == AIS_EDIT_CPA_VALUE ? AIS_EDIT_CPA : AIS_EDIT_TCPA;
    return;
  }
  U32 size = 0;
  const char* pc = s_pcValue(state, &size);
  do {
    s_AisEdit.nPosition -= s_step();
  } while (s_AisEdit.nPosition > 0 && !s_bDigit(s_u16At(pc, s_AisEdit.nPosition)));
  if (s_AisEdit.nPosition < 0) s_AisEdit.nPosition = 0;
}

// Past the last digit the cursor goes on to the next row: from the final 0 of "01.50NM" it skips N
// and M, reaches the length 7 and selects TCPA. Leaving this way stores nothing, but the dirty
// flag remains for the later save.
void T_NAV_vAisLimitsRight(AIS_EDIT_STATE state) {
  EDIT_LOCK lock;
  U32 size = 0;
  const char* pc = s_pcValue(state, &size);
  const S32 len = s_s32Length(pc, size);
  // Worked out in a local so that nPosition never holds an offset at or beyond the end of the
  // text.
  S32 pos = s_AisEdit.nPosition;
  do {
    pos += s_step();
  } while (pos < len && !s_bDigit(s_u16At(pc, pos)));
  if (pos >= len) {
    s_AisEdit.nPosition = 0;
    s_AisEdit.eState = state == AIS_EDIT_CPA_VALUE ? AIS_EDIT_TCPA : AIS_EDIT_SAVE;
    return;
  }
  s_AisEdit.nPosition = pos;
}

namespace {
// Changes one character in place and carries nothing to its neighbour: 9 steps up to 0 and 0 steps
// down to 9. A position outside the text or on a non-digit is ignored and leaves the dirty flag
// unset.
void s_vStepDigit(AIS_EDIT_STATE state, bool bUp) {
  U32 size = 0;
  char* pc = s_pcValue(state, &size);
  const S32 pos = s_AisEdit.nPosition;
  if (pos < 0 || pos >= s_s32Length(pc, size)) return;
  const U16 c = s_u16At(pc, pos);
  if (!s_bDigit(c)) return;
  const bool bFull = c >= 0xFF10;
  const U16 zero = bFull ? 0xFF10 : '0', nine = bFull ? 0xFF19 : '9';
  U16 n;
  if (bUp) n = c == nine ? static_cast<U16>('0') : static_cast<U16>(c + 1);
  else n = c == zero ? static_cast<U16>('9') : static_cast<U16>(c - 1);
  s_vPut(pc, pos, n);
  if (state == AIS_EDIT_CPA_VALUE) s_AisEdit.bCPADirty = TRUE;
  else s_AisEdit.bTCPADirty = TRUE;
}
}  // namespace

void T_NAV_vAisLimitsUp(AIS_EDIT_STATE state) {
  EDIT_LOCK lock;
  s_vStepDigit(state, true);
}
void T_NAV_vAisLimitsDown(AIS_EDIT_STATE state) {
  EDIT_LOCK lock;
  s_vStepDigit(state, false);
}

void T_NAV_EDIT_vAisLimitsSaveTCPAUsingCheckKey(void) {
  EDIT_LOCK lock;
  if (!s_AisEdit.bTCPADirty) return;
  char ac[12];
  s_vNarrow(ac, sizeof ac, s_AisEdit.sTCPA, sizeof s_AisEdit.sTCPA);
  // Takes the two minute characters by position, relying on the "mm:ss" layout. The test on ac[0]
  // avoids looking past the terminator of an empty text.
  char mm[3] = {ac[0], ac[0] != 0 ? ac[1] : '\0', 0};
  int minutes = 0, seconds = 0;
  if (std::sscanf(mm, "%d", &minutes) != 1) minutes = 0;
  // Seconds start behind the colon, at offset 3. "05:30" gives 5 and 30, stored as 330. With fewer
  // than 4 characters nothing is there to read and seconds stay 0.
  if (std::strlen(ac) >= 4 && std::sscanf(ac + 3, "%d", &seconds) != 1) seconds = 0;
  if (minutes < 0) minutes = 0;
  if (seconds < 0) seconds = 0;
  s_AisEdit.nTCPA = static_cast<U32>(minutes * 60 + seconds);
  H_DATABASE_bUpdateValueU32(FCID("STCP"), s_AisEdit.nTCPA, 2);
}

// Runs when the question is answered with save. Each store checks its own dirty flag, so an
// untouched limit is not rewritten.
void T_NAV_vAisLimitsSave(void) {
  EDIT_LOCK lock;
  s_vStoreCPA();
  T_NAV_EDIT_vAisLimitsSaveTCPAUsingCheckKey();
  T_NAV_EDIT_vClose();
  T_NAV_EDIT_vClick(TRUE);
}

// Writes nothing. The edited texts are discarded because the next set-up reloads both limits, but
// a value already stored with KEY_BIT_INFO stays stored.
void T_NAV_vAisLimitsCancel(void) {
  EDIT_LOCK lock;
  T_NAV_EDIT_vClose();
  T_NAV_EDIT_vClick(TRUE);
}

// Moves between three rows and two digit editors. TRUE means the key was consumed, even if it had
// no effect; FALSE hands it back to the caller.
BOOLEAN T_NAV_EDIT_bAisLimitsKeys(MSG_KEY_CHANGE* pMsg) {
  EDIT_LOCK lock;
  AIS_EDIT& e = s_AisEdit;
  const bool bValue = e.eState == AIS_EDIT_CPA_VALUE || e.eState == AIS_EDIT_TCPA_VALUE;
  if (pMsg->key == KEY_BIT_INFO) {
    // In an editor this key stores that one value at once, without the question, and goes on to
    // the next row.
    if (e.eState == AIS_EDIT_CPA_VALUE) {
      s_vStoreCPA();
      e.eState = AIS_EDIT_TCPA;
      e.nPosition = 0;
      T_NAV_EDIT_vClick(TRUE);
    } else if (e.eState == AIS_EDIT_TCPA_VALUE) {
      T_NAV_EDIT_vAisLimitsSaveTCPAUsingCheckKey();
      e.eState = AIS_EDIT_SAVE;
      e.nPosition = 0;
      T_NAV_EDIT_vClick(TRUE);
    }
    return TRUE;  // in a row: no effect and no click
  }
  if (pMsg->key == KEY_BIT_EXIT) {
    // Leaving an editor keeps the changed digits in the field. Only a second press, made from a
    // row, closes the dialog or asks first if something was edited.
    if (bValue) {
      e.eState = e.eState == AIS_EDIT_CPA_VALUE ? AIS_EDIT_CPA : AIS_EDIT_TCPA;
      e.nPosition = 0;
    } else if (e.bCPADirty || e.bTCPADirty) {
      s_vAskSave();
    } else {
      T_NAV_EDIT_vClose();
    }
    T_NAV_EDIT_vClick(TRUE);
    return TRUE;
  }
  if (pMsg->key != KEY_BIT_CURSOR) return FALSE;
  const CURSOR_POSITION dir = pMsg->cursor;
  if (bValue) {
    const AIS_EDIT_STATE s = e.eState;
    if (dir == CURSOR_NORTH) T_NAV_vAisLimitsUp(s);
    else if (dir == CURSOR_EAST) T_NAV_vAisLimitsRight(s);
    else if (dir == CURSOR_SOUTH) T_NAV_vAisLimitsDown(s);
    else if (dir == CURSOR_WEST) T_NAV_vAisLimitsLeft(s);
    // A key message with a higher count still steps the digit or the cursor, but without another
    // click.
    if (pMsg->count <= 1) T_NAV_EDIT_vClick(TRUE);
    return TRUE;
  }
  switch (e.eState) {
    case AIS_EDIT_CPA:
      if (dir == CURSOR_EAST) e.eState = AIS_EDIT_CPA_VALUE;
      else if (dir == CURSOR_SOUTH) e.eState = AIS_EDIT_TCPA;
      // An editor entered from its row starts at the first digit.
      e.nPosition = 0;
      break;
    case AIS_EDIT_TCPA:
      if (dir == CURSOR_NORTH || dir == CURSOR_WEST) e.eState = AIS_EDIT_CPA;
      else if (dir == CURSOR_EAST) e.eState = AIS_EDIT_TCPA_VALUE;
      else if (dir == CURSOR_SOUTH) e.eState = AIS_EDIT_SAVE;
      e.nPosition = 0;
      break;
    case AIS_EDIT_SAVE:
      if (dir == CURSOR_NORTH || dir == CURSOR_WEST) e.eState = AIS_EDIT_TCPA;
      else if (dir == CURSOR_EAST) s_vAskSave();
      else if (dir == CURSOR_SOUTH) {
        // No row lies below Save, so the key is answered with the FALSE click and the state stays
        // as it is.
        T_NAV_EDIT_vClick(FALSE);
        return TRUE;
      }
      break;
    default:
      // A state that belongs to no row, such as AIS_EDIT_NONE, is brought back to the first row.
      e.eState = AIS_EDIT_CPA;
      break;
  }
  T_NAV_EDIT_vClick(TRUE);
  return TRUE;
}

void T_NAV_vAisCPALimit(void) {
  T_NAV_EDIT_vAisLimitsSetUp();
  T_NAV_EDIT_vClick(TRUE);
}

// ---- Target list

BOOLEAN T_NAV_vAisTargetListSetup(void) {
  BOOLEAN bShown = FALSE, bValid = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("SAIS"), &bShown, &bValid, nullptr) || !bValid || !bShown) return FALSE;
  EDIT_LOCK lock;
  s_AisList.nSelIndex = 0;
  s_AisList.nStartIndex = 0;
  s_AisList.nMMSI = 0;
  // Drops a report from before this opening, which would otherwise be applied to the fresh
  // selection.
  s_u64PendingRemoval.store(0);
  AIS_LOCK ais;
  const ais_DeviceInfo* p = s_pVessel(0);
  if (p == nullptr) return FALSE;
  s_AisList.nMMSI = p->aisInfo.MMSI;
  s_AisList.nLang = static_cast<U32>(nCurrentLanguage());
  T_NAV_EDIT_vOpen(NAV_AIS_LIST, AIS_List, T_NAV_vAisRenderTargetList);
  return TRUE;
}

void T_NAV_vAisTargetList(void) { T_NAV_EDIT_vClick(T_NAV_vAisTargetListSetup()); }

void T_NAV_vDeleteTargetListIndex(ULONG nMMSI, int nIndex) {
  // Called with RES_AIS_DATA held: never waits for RES_NAV_EDIT.
  if (nMMSI == 0 || nIndex < 0) return;
  // MMSI 5 at index 3 is packed as 0x0000000500000003, so both halves are always read together.
  // MMSI 0 is refused above because a zero high half would look like no report. There is room for
  // one report: a second one replaces the first, and s_vFollow then falls back to the old index if
  // the first was about the selected vessel.
  s_u64PendingRemoval.store(static_cast<U64>(nMMSI & 0xFFFFFFFFu) << 32 | static_cast<U32>(nIndex));
}

void T_NAV_EDIT_vAisListFollow(void) {
  EDIT_LOCK lock;
  s_vFollow();
}

BOOLEAN T_NAV_EDIT_bAisListKeys(MSG_KEY_CHANGE* pMsg) {
  EDIT_LOCK lock;
  if (pMsg->key == KEY_BIT_EXIT) {
    T_NAV_EDIT_vClose();
    T_NAV_EDIT_vClick(TRUE);
    return TRUE;
  }
  if (pMsg->key != KEY_BIT_CURSOR) return FALSE;
  // Comes before the move, so that up and down count from where the selected vessel is now and not
  // from where it was last drawn.
  s_vFollow();
  AIS_LIST& l = s_AisList;
  // Held until the return, so that the count, the index and the record pointer used below belong
  // to the same pool contents.
  AIS_LOCK ais;
  const S32 count = s_s32Count();
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
      if (l.nSelIndex - 1 < 0) {
        l.nSelIndex = 0;
        T_NAV_EDIT_vClick(FALSE);
        return TRUE;
      }
      l.nSelIndex--;
      if (l.nSelIndex < l.nStartIndex) l.nStartIndex--;
      break;
    case CURSOR_SOUTH:
      // Also covers an empty pool, where 0 + 1 >= 0 refuses the move.
      if (l.nSelIndex + 1 >= count) {
        T_NAV_EDIT_vClick(FALSE);
        return TRUE;
      }
      l.nSelIndex++;
      if (l.nSelIndex > l.nStartIndex + AIS_LIST_ROWS - 1) l.nStartIndex++;
      break;
    case CURSOR_EAST: {
      T_NAV_EDIT_vClose();
      NAV_SEAM(T_MENU_vRemoveMenus)();
      // The lookup hands out a const pointer, while the cursor call takes a plain one. The record
      // is used under RES_AIS_DATA, so it cannot be removed in between.
      ais_DeviceInfo* p = const_cast<ais_DeviceInfo*>(s_pVessel(l.nSelIndex));
      if (p != nullptr) T_NAV_vCursorToAisPoint(p);
      T_NAV_EDIT_vClick(TRUE);
      return TRUE;
    }
    default:
      return FALSE;
  }
  const ais_DeviceInfo* p = s_pVessel(l.nSelIndex);
  // The new vessel has to be remembered here. With the old MMSI left in place, the next s_vFollow
  // would find that vessel and pull the selection back to it.
  l.nMMSI = p != nullptr ? p->aisInfo.MMSI : 0;
  T_NAV_EDIT_vClick(TRUE);
  return TRUE;
}

// ---- Drawing (y grows upwards)

namespace {

// 8-bit text drawn in the current width.
void s_vAscii(BITMAP* p, U32 c, S32 x, S32 y, const FONT_DEF* f, const char* pcNarrow) {
  // Room for 48 two-byte characters and a two-byte terminator. The size passed to the widening
  // call bounds longer texts.
  char wide[2 * 48 + 2];
  if (s_bWide()) {
    U_WSTRING_vWidenNarrowText(wide, pcNarrow, sizeof wide);
    T_NAV_EDIT_vText(p, c, x, y, f, wide);
  } else {
    T_NAV_EDIT_vText(p, c, x, y, f, pcNarrow);
  }
}
S32 s_w(const ICON* i) { return static_cast<S32>(G_ICON_u32GetWidth(i)); }
// The width of a narrow text as s_vAscii draws it.
S32 s_s32AsciiWidth(const FONT_DEF* f, const char* pcNarrow) {
  char wide[2 * 48 + 2];
  if (!s_bWide()) return static_cast<S32>(G_STRING_u32GetWidth(f, pcNarrow));
  U_WSTRING_vWidenNarrowText(wide, pcNarrow, sizeof wide);
  return static_cast<S32>(G_STRING_u32GetWidth(f, wide));
}

}  // namespace

void T_NAV_vAisLimitsRender(BITMAP* pBitmap, DB_TEXT_TABLE pTitle) {
  EDIT_LOCK lock;
  if (pBitmap == nullptr) return;
  const AIS_EDIT& e = s_AisEdit;
  const bool b16 = s_bWide();
  const FONT_DEF* fBold = b16 ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  const FONT_DEF* fLabel = b16 ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
  const U32 L = e.nLang;
  const S32 X = T_NAV_EDIT_s32DialogX();
  // Title bar.
  T_NAV_EDIT_vBox(pBitmap, 32, X, 359, 410, 40);
  T_NAV_EDIT_vFill(pBitmap, 239, X + 1, 360, 408, 38);
  T_NAV_EDIT_vLine(pBitmap, 236, X + 1, 397, X + 408, 397);
  T_NAV_EDIT_vLine(pBitmap, 239, X + 1, 360, X + 408, 360);
  const char* pcTitle = T_NAV_EDIT_pcText(pTitle, L);
  T_NAV_EDIT_vText(pBitmap, 35, X + (410 - static_cast<S32>(G_STRING_u32GetWidth(fBold, pcTitle))) / 2, 371, fBold, pcTitle);
  // Body and rows.
  T_NAV_EDIT_vBox(pBitmap, 32, X, 195, 410, 164);
  T_NAV_EDIT_vFill(pBitmap, 238, X + 1, 196, 408, 163);
  T_NAV_EDIT_vText(pBitmap, 35, X + 11, 339, fLabel, T_NAV_EDIT_pcText(CPA, L));
  T_NAV_EDIT_vLine(pBitmap, 236, X + 11, 305, X + 399, 305);
  T_NAV_EDIT_vText(pBitmap, 35, X + 11, 283, fLabel, T_NAV_EDIT_pcText(TCPA, L));
  T_NAV_EDIT_vLine(pBitmap, 236, X + 11, 251, X + 399, 251);
  T_NAV_EDIT_vText(pBitmap, 35, X + 11, 229, fLabel, T_NAV_EDIT_pcText(Save, L));
  // Values at the right end of their rows.
  const S32 wCpa = static_cast<S32>(G_STRING_u32GetWidth(fBold, e.sCPA));
  const S32 wTcpa = static_cast<S32>(G_STRING_u32GetWidth(fBold, e.sTCPA));
  const S32 arrow = s_w(&Yv_Torva_Action_Arrow);
  // Right-aligned by subtracting the text width. The arrow's width is always left free, so the
  // value does not shift when its row is selected.
  T_NAV_EDIT_vText(pBitmap, 35, X + 400 - arrow - wCpa, 321, fBold, e.sCPA);
  T_NAV_EDIT_vText(pBitmap, 35, X + 400 - arrow - wTcpa, 267, fBold, e.sTCPA);
  // Each base is the lower edge of a row, and the rows are 54 apart. It stays -1 while a value is
  // edited, so no row is framed behind the editor.
  S32 base = -1;
  if (e.eState == AIS_EDIT_CPA) base = 305;
  else if (e.eState == AIS_EDIT_TCPA) base = 251;
  else if (e.eState == AIS_EDIT_SAVE) base = 197;
  if (base >= 0) {
    T_NAV_EDIT_vRowFrame(pBitmap, X + 1, base, 408, 54);
    T_NAV_EDIT_vIcon(pBitmap, &Yv_Torva_Action_Arrow, X + 406 - arrow, base + 3);
  }
  if (e.eState != AIS_EDIT_CPA_VALUE && e.eState != AIS_EDIT_TCPA_VALUE) return;
  // The text editor over the dialog.
  const bool bCpa = e.eState == AIS_EDIT_CPA_VALUE;
  const char* pcValue = bCpa ? e.sCPA : e.sTCPA;
  const U32 size = bCpa ? sizeof e.sCPA : sizeof e.sTCPA;
  const S32 o = static_cast<S32>(NAV_SEAM(T_INFO_u32XOrigin)());
  // Centres the 350 wide editor in the area right of the origin o. With a width of 800 and o at
  // 200, xc is 325, leaving 125 on both sides.
  const S32 xc = o + (pBitmap->pixels_wide - 350 - o) / 2;
  const S32 yc = (pBitmap->pixels_high - 174) / 2;
  T_NAV_EDIT_vBox(pBitmap, 32, xc, yc, 350, 174);
  T_NAV_EDIT_vFill(pBitmap, 238, xc + 1, yc + 1, 348, 172);
  T_NAV_EDIT_vFill(pBitmap, 239, xc + 1, yc + 134, 348, 39);
  const char* pcLabel = T_NAV_EDIT_pcText(bCpa ? CPA : TCPA, L);
  T_NAV_EDIT_vText(pBitmap, 35, xc + (350 - static_cast<S32>(G_STRING_u32GetWidth(fBold, pcLabel))) / 2, yc + 146, fBold,
          pcLabel);
  const S32 len = s_s32Length(pcValue, size);
  const S32 step = s_step();
  const S32 n = len / step;
  for (S32 i = 0; i < n; i++) {
    // Centres the row of 32 wide cells. For the 7 characters of "01.50NM" the first cell starts 63
    // in and the last ends at 287, which leaves 63 on the right as well.
    const S32 cell = xc + (350 - (32 * n + 32)) / 2 + 16 + 32 * i;
    // Four zero bytes hold one character of either width and still leave a full terminator behind
    // it.
    char one[4] = {};
    std::memcpy(one, pcValue + i * step, static_cast<size_t>(step));
    // nPosition counts bytes, so the cell number is scaled first: the fourth character is at 3 in
    // narrow text and at 6 in wide text.
    const bool bAt = i * step == e.nPosition;
    if (bAt) T_NAV_EDIT_vIcon(pBitmap, &Yv_Torva_Text_Editor_Highlight, cell, yc + 47);
    const S32 w = static_cast<S32>(G_STRING_u32GetWidth(fBold, one));
    T_NAV_EDIT_vText(pBitmap, bAt ? 32 : 35, cell + (32 - w) / 2, yc + 80, fBold, one);
  }
  T_NAV_EDIT_vIcon(pBitmap, &Yv_Torva_Text_Editor_CheckKey, xc + 149, yc + 8);
  const char* pcPress = T_NAV_EDIT_pcText(Press, L);
  T_NAV_EDIT_vText(pBitmap, 35, xc + 149 - 3 - static_cast<S32>(G_STRING_u32GetWidth(fLabel, pcPress)), yc + 16, fLabel,
          pcPress);
  T_NAV_EDIT_vText(pBitmap, 35, xc + 203, yc + 16, fLabel, T_NAV_EDIT_pcText(To_Save, L));
}

void T_NAV_EDIT_vAisSpeedText(double dSogKnots, char* pcOut, U32 u32Size) {
  if (pcOut == nullptr || u32Size == 0) return;
  pcOut[0] = '\0';
  // Leaves the text empty, so the cell stays blank. The fmod further down keeps at most four
  // digits before the point, with 12345.6 printed as 2345.6.
  if (!std::isfinite(dSogKnots)) return;
  // Every other speed on the screen follows the speed setting: the vessel's knots do too.
  UNIT_TYPE eUnit = H_DATABASE_CurrentUnits(D_SPEED);
  if (eUnit != U_KNOTS && eUnit != U_MPH && eUnit != U_KPH) eUnit = U_KNOTS;
  const double dValue = dGenericConvert(dSogKnots, U_KNOTS, eUnit);
  // The narrow (English) unit text: the cell is widened as a whole in the 16-bit languages.
  std::snprintf(pcOut, u32Size, "%3.1f%s", std::fmod(dValue, 10000.0), H_DATABASE_pcUnitsString(eUnit, 0));
}

void T_NAV_EDIT_vAisTcpaText(double dTcpaMinutes, char* pcOut, U32 u32Size) {
  if (pcOut == nullptr || u32Size == 0) return;
  pcOut[0] = '\0';
  // NaN and infinity end here too. The limit of 9.95 below matches the rounding: 9.94 prints as
  // "9.9", while 9.96 would come out as "10.0" with one decimal and is printed as "10" instead.
  if (!std::isfinite(dTcpaMinutes) || dTcpaMinutes < 0 || dTcpaMinutes >= 6000.0) return;
  // Tenths while they matter, whole minutes from 10 on (the column is narrow).
  std::snprintf(pcOut, u32Size, dTcpaMinutes < 9.95 ? "%.1f %s" : "%.0f %s", dTcpaMinutes,
                H_DATABASE_pcUnitsString(U_MINUTES, 0));
}

void T_NAV_vAisRenderTargetList(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  EDIT_LOCK lock;
  if (pBitmap == nullptr || T_NAV_EDIT_eGetState() != NAV_AIS_LIST) return;
  // Runs before any row is drawn, so that a frame after a pool change already shows the right
  // selection and window.
  s_vFollow();
  const AIS_LIST& l = s_AisList;
  const bool b16 = s_bWide();
  const FONT_DEF* fBold = b16 ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  const FONT_DEF* f14 = b16 ? arialuni_size14_font_def_ptr : myriad_pro_size14_font_def_ptr;
  const U32 L = l.nLang;
  const S32 H = pBitmap->pixels_high;
  const S32 x0 = static_cast<S32>(NAV_SEAM(T_INFO_u32XOrigin)());
  // Centres the 640 wide table between x0 and column 1024: with x0 at 100, X is 242 and 142 remain
  // on both sides.
  const S32 X = x0 + (384 - x0) / 2;
  AIS_LOCK ais;
  const S32 count = s_s32Count();
  const bool bMore = count > AIS_LIST_ROWS;
  // The tenth row ends at H - 549, just above the lower edge. A longer list gets 24 more pixels
  // below for the scroll hint.
  const S32 bottom = bMore ? H - 574 : H - 550;
  T_NAV_EDIT_vFill(pBitmap, 237, X, bottom, 640, static_cast<U32>(H - 40 - bottom));
  T_NAV_EDIT_vBox(pBitmap, 32, X, bottom, 640, static_cast<U32>(H - 40 - bottom));
  T_NAV_EDIT_vLine(pBitmap, 238, X + 1, bottom + 1, X + 638, bottom + 1);
  // Title bar.
  T_NAV_EDIT_vFill(pBitmap, 238, X, H - 40, 640, 40);
  T_NAV_EDIT_vBox(pBitmap, 32, X, H - 40, 640, 40);
  T_NAV_EDIT_vLine(pBitmap, 236, X + 1, H - 39, X + 1, H - 2);
  T_NAV_EDIT_vLine(pBitmap, 236, X + 1, H - 2, X + 638, H - 2);
  T_NAV_EDIT_vLine(pBitmap, 239, X + 1, H - 39, X + 638, H - 39);
  T_NAV_EDIT_vLine(pBitmap, 239, X + 638, H - 39, X + 638, H - 2);
  const char* pcTitle = T_NAV_EDIT_pcText(AIS_List, L);
  T_NAV_EDIT_vText(pBitmap, 35, X + (640 - static_cast<S32>(G_STRING_u32GetWidth(fBold, pcTitle))) / 2, H - 28, fBold,
          pcTitle);
  T_NAV_EDIT_vLine(pBitmap, 236, X + 1, H - 41, X + 638, H - 41);
  T_NAV_EDIT_vLine(pBitmap, 32, X + 1, H - 79, X + 638, H - 79);
  // Column headers and separators.
  static const S32 s_aTextX[6] = {43, 169, 285, 426, 485, 558};
  static const S32 s_aSepX[5] = {159, 275, 416, 475, 548};
  const DB_TEXT_TABLE apHead[6] = {Name, MMSI, Last_Message, COG, Speed, TCPA};
  for (int c = 0; c < 6; c++) T_NAV_EDIT_vText(pBitmap, 35, X + s_aTextX[c], H - 65, f14, T_NAV_EDIT_pcText(apHead[c], L));
  for (int c = 0; c < 5; c++) {
    T_NAV_EDIT_vLine(pBitmap, 236, X + s_aSepX[c], H - 73, X + s_aSepX[c], H - 46);
    T_NAV_EDIT_vLine(pBitmap, 236, X + s_aSepX[c], H - 544, X + s_aSepX[c], H - 85);
  }
  // Nine dividers separate ten rows. The line under the tenth row is drawn further down, only when
  // the hint follows it.
  for (int k = 0; k <= 8; k++) T_NAV_EDIT_vLine(pBitmap, 236, X + 11, H - 126 - 47 * k, X + 629, H - 126 - 47 * k);
  // Rows.
  for (S32 k = 0; k < AIS_LIST_ROWS; k++) {
    const S32 index = l.nStartIndex + k;
    const ais_DeviceInfo* p = s_pVessel(index);
    // The pool has ended, so the remaining rows stay empty.
    if (p == nullptr) break;
    const aisTargetINFO& v = p->aisInfo;
    const S32 y = H - 108 - 47 * k;
    const ICON* pShip = T_NAV_pAisIcon(v.ShipType, 0, FALSE, nullptr);
    if (pShip != nullptr) T_NAV_EDIT_vIcon(pBitmap, pShip, X - 3, y - 14);
    if (v.validityFlag[NAME_FLAG_INDEX]) {
      char name[AIS_NAME_SIZE + 1] = {};
      std::memcpy(name, v.Name, AIS_NAME_SIZE);
      // The name is cut to a terminated copy first, because strlen below must not depend on the
      // record's own bytes holding a terminator.
      name[AIS_NAME_SIZE - 1] = 0;
      const size_t n = std::strlen(name);
      // A long name takes two lines, cut hard after 10 characters: "NORTHERN LIGHT" becomes
      // "NORTHERN L-" above "IGHT". As y grows upwards, the first part goes at y + 10.
      if (n > 10) {
        char first[12] = {};
        std::memcpy(first, name, 10);
        first[10] = '-';
        s_vAscii(pBitmap, 35, X + 36, y + 10, f14, first);
        s_vAscii(pBitmap, 35, X + 36, y - 10, f14, name + 10);
      } else {
        s_vAscii(pBitmap, 35, X + 36, y, f14, name);
      }
    }
    char ac[48];
    std::snprintf(ac, sizeof ac, "%lu", static_cast<unsigned long>(v.MMSI));
    s_vAscii(pBitmap, 35, X + 169, y, f14, ac);
    char sTime[60] = {}, sDate[60] = {};
    BOOLEAN bBlink = FALSE;
    T_INFO_vFormatTimeAscii(static_cast<time_t>(p->ReceiveLastTime), TRUE, TRUE, sTime, sDate, &bBlink, FALSE);
    s_vAscii(pBitmap, 35, X + 285, y, f14, sTime);
    if (v.validityFlag[COG_FLAG_INDEX] && std::isfinite(v.Cog)) {
      std::snprintf(ac, sizeof ac, "%.0f", std::fmod(v.Cog, 1000.0));
      s_vAscii(pBitmap, 35, X + 426, y, f14, ac);
    }
    if (v.validityFlag[SOG_FLAG_INDEX]) {
      T_NAV_EDIT_vAisSpeedText(v.Sog, ac, sizeof ac);
      // The number in the list's font, its unit smaller behind it (as the readouts show a
      // speed), so that "17.3mph" stays inside the column.
      const size_t n = std::strcspn(ac, "abcdefghijklmnopqrstuvwxyz");
      const char* pcUnit = ac + n;
      char number[sizeof ac] = {};
      std::memcpy(number, ac, n);
      s_vAscii(pBitmap, 35, X + 485, y, f14, number);
      if (*pcUnit != '\0') {
        const FONT_DEF* f12 = b16 ? arialuni_size12_font_def_ptr : myriad_pro_size12_font_def_ptr;
        const S32 w = s_s32AsciiWidth(f14, number);
        s_vAscii(pBitmap, 35, X + 485 + w + 1, y, f12, pcUnit);
      }
    }
    // Reuses ac, which the call empties first, so no text from the speed cell can show up here.
    T_NAV_EDIT_vAisTcpaText(v.TCPA, ac, sizeof ac);
    if (ac[0] != '\0') s_vAscii(pBitmap, 35, X + 558, y, f14, ac);
    if (index == l.nSelIndex) {
      const S32 arrow = s_w(&Yv_Torva_Action_Arrow);
      T_NAV_EDIT_vIcon(pBitmap, &Yv_Torva_Action_Arrow, X + 635 - arrow, H - 119 - 47 * k);
      T_NAV_EDIT_vRowFrame(pBitmap, X + 1, H - 126 - 47 * k, 638, 47);
    }
  }
  if (bMore) {
    T_NAV_EDIT_vLine(pBitmap, 236, X + 11, H - 549, X + 629, H - 549);
    // The arrows show where the selection can still go: down only at the first vessel, up only at
    // the last, both in between. With more than ten vessels the first and last are never the same.
    const ICON* pHint = l.nSelIndex == 0               ? &Yv_Torva_Footer_Down
                        : l.nSelIndex >= count - 1 ? &Yv_Torva_Footer_Up
                                                   : &Yv_Torva_Footer_Both;
    T_NAV_EDIT_vIcon(pBitmap, pHint, X + (640 - s_w(pHint)) / 2, H - 549 - static_cast<S32>(G_ICON_u32GetHeight(pHint)));
  }
}
