// Recorded tracks at the cursor: the cursor track ("ICIT") and its hot menu, the search for a
// displayed track near the cursor, edit, delete, navigate to the start or end, and move or copy
// by a distance and a direction.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "base/layer_id.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/task/t_nav_services.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/nav_seams.h"
#include "base/menu_priority.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"

// Runs the actions on the recorded track at the cursor, whose slot is kept in the database item
// "ICIT". T_NAV_vUpdateCursorRovelo sets that item and builds the hot menu; the chosen action then
// reads the slot again and checks it before acting. Move and copy work on a separate record:
// opening their menu fills it, the sliders set direction and distance through "IPID" and "IPIO",
// and the action saves it and clears up. The motor keeps its own tracks, so deletes are sent to it
// as well as to the store.
U32 s_u32MoveCopyRoveloId = 0xFFFF;
// The working copy of a move or copy, also drawn by the radar overlay as a preview. A point count
// of 0 means that there is none.
ROVELO s_tMoveCopyRovelo = {};

namespace {

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Rovelo = U_WSTRING_ENGLISH_TEXTS("Rovelo");
TABLE Edit = U_WSTRING_ENGLISH_TEXTS("Edit");
TABLE Delete = U_WSTRING_ENGLISH_TEXTS("Delete");
TABLE Navigate_To_Start = U_WSTRING_ENGLISH_TEXTS("Navigate to Start");
TABLE Navigate_To_End = U_WSTRING_ENGLISH_TEXTS("Navigate to End");
TABLE Move = U_WSTRING_ENGLISH_TEXTS("Move");
TABLE Copy = U_WSTRING_ENGLISH_TEXTS("Copy");
TABLE Move_Rovelo = U_WSTRING_ENGLISH_TEXTS("Move Rovelo");
TABLE Copy_Rovelo = U_WSTRING_ENGLISH_TEXTS("Copy Rovelo");
TABLE Direction = U_WSTRING_ENGLISH_TEXTS("Direction");
TABLE Distance = U_WSTRING_ENGLISH_TEXTS("Distance");
TABLE In_Use_Edit = U_WSTRING_ENGLISH_TEXTS("The selected data is in use and cannot be edited");
TABLE In_Use_Delete = U_WSTRING_ENGLISH_TEXTS("This Rovelo is in use and cannot be deleted");
TABLE Too_Far = U_WSTRING_ENGLISH_TEXTS("Selected location is too far for Vectro navigation");

// Three parallel tables, one entry per menu line. Six is the fullest menu: edit, delete, two
// navigate lines, move and copy. s_vAdd does not check the bound, so a further line needs larger
// tables.
DB_TEXT_TABLE s_aRoveloChoices[6];
BOOLEAN s_abConfirm[6];
MENU_FUNCTION s_aRoveloFunctions[6];

// The last "ICPM" read; 0xFFFF until one was read.
U32 s_u32LastPixelsPerMM = 0xFFFF;

const MENU_LIMITS s_DirectionLimits[] = {{static_cast<UNIT_TYPE>(0), -180, 180, 5}};
// The unit rows cover about the same span: 300 feet are 50 fathoms, or a little over 91 metres.
const MENU_LIMITS s_OffsetLimits[] = {
    {U_FEET, 0, 300, 1}, {U_METRES, 0, 91, 1}, {U_FATHOMS, 0, 50, 1}, {static_cast<UNIT_TYPE>(0), 0, 10, 1}};

// Returns 0xFFFF both when no track is at the cursor and when the item cannot be read.
U32 s_u32CursorRovelo(void) {
  U32 u = 0xFFFF;
  if (!H_DATABASE_bFetchU32(FCID("ICIT"), &u, nullptr, nullptr)) return 0xFFFF;
  return u;
}

// The range is tested before the lookup, and a slot without points counts as empty. Run this
// before using a slot number that may have gone stale.
bool s_bStored(U32 u) {
  if (u >= NAV_MAX_ROVELOS) return false;
  const ROVELO* p = T_NAV_pGetRovelo(u);
  return p != nullptr && p->tHeader.nCount > 0;
}

void s_vView(LAYER_ID* peView, SPLIT_WINDOW_TYPE* peSplit) {
  S32 v = 0, p = SPLIT_FULL_WINDOW;
  H_DATABASE_bFetchS32(FCID("CVEW"), &v, nullptr, nullptr);
  // The split is read only for views other than these two, which keep the full-window default.
  if (v != CHART_VIEW_PRIORITY && v != CHART_ICE_VIEW_PRIORITY) H_DATABASE_bFetchS32(FCID("CVAS"), &p, nullptr, nullptr);
  *peView = static_cast<LAYER_ID>(v);
  *peSplit = static_cast<SPLIT_WINDOW_TYPE>(p);
}

void s_vAdd(U32* pn, DB_TEXT_TABLE pText, MENU_FUNCTION pfn, BOOLEAN bConfirm) {
  s_aRoveloChoices[*pn] = pText;
  s_aRoveloFunctions[*pn] = pfn;
  s_abConfirm[*pn] = bConfirm;
  ++*pn;
}

void s_vShowMoveCopyMenu(DB_TEXT_TABLE pTitle, MENU_PRIORITY eAction, MENU_FUNCTION pfn) {
  U_MENU_vClearMenus();
  // The working copy and the starting values have to be in place before the sliders are registered
  // on their items.
  T_NAV_vInitMoveCopyRovelo();
  // Removes a menu left under this title, so that reopening does not build on the old one.
  U_MENU_bUnregisterFloatingMenu(pTitle);
  U_MENU_bRegisterFloatingMenu(pTitle, nullptr, T_NAV_vResetMoveCopyRovelo, FALSE, nullptr);
  U_MENU_bRegisterFloatingMenuSliderItem(pTitle, Direction, nullptr, MENU_MOVECOPY_ROVELO_DIRECTION, FCID("IPID"),
                                         s_DirectionLimits, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterFloatingMenuSliderItem(pTitle, Distance, nullptr, MENU_MOVECOPY_ROVELO_DISTANCE, FCID("IPIO"),
                                         s_OffsetLimits, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterFloatingActionMenu(pTitle, pTitle, nullptr, eAction, pfn, FALSE, M_BASIC);
  U_MENU_ActivateFloatingMenu(pTitle);
}

// Ends a finished move or copy. The mailboxes are unregistered before the items go back to 0 and
// 3, so that M_NAV does not take the reset for a new offset. Unlike T_NAV_vResetMoveCopyRovelo, it
// also takes the track off the cursor.
void s_vAfterMoveCopy(void) {
  H_DATABASE_vUnregisterMailbox(FCID("IPID"), M_NAV);
  H_DATABASE_vUnregisterMailbox(FCID("IPIO"), M_NAV);
  H_DATABASE_bUpdateValueFloat(FCID("IPID"), 0.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("IPIO"), 3.0f, 2);
  s_u32MoveCopyRoveloId = 0xFFFF;
  s_tMoveCopyRovelo.tHeader.nCount = 0;
  s_tMoveCopyRovelo.tHeader.u32Visible = FALSE;
  T_NAV_vUpdateCursorRovelo(0xFFFF);
}

void s_vNavigate(BOOLEAN bToStart) {
  const U32 u = s_u32CursorRovelo();
  if (!s_bStored(u)) {
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  // This comes before the distance check, so the closest data is set even for a track that is then
  // refused as too far.
  T_NAV_vSetRoveloClosest(u);
  if (NAV_SEAM(U_NAV_VECTRO_bIsRoveloCloseForVectroNav)(u)) {
    NAV_SEAM(U_VECTRO_vFollowRovelo)(u, bToStart);
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  } else {
    T_NAV_vSetNavUINoteWithTimeout(Too_Far, nullptr, 3, FALSE);
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
  }
}

}  // namespace

// Compares contents, not slot numbers, because the navigation data holds only a pointer to a
// track, which may be a separate record. Count, name and every point must match, so an identical
// track in another slot also counts as in use.
BOOLEAN T_NAV_VECTRO_bIsRoveloUnderNavigation(U32 u32RoveloId) {
  const ROVELO* pNav = s_tNavRoveloData.pRovelo;
  if (pNav == nullptr || s_tNavRoveloData.eRovlType != ROVELO_TYPE_REGULAR || !s_bStored(u32RoveloId)) return FALSE;
  const ROVELO* p = T_NAV_pGetRovelo(u32RoveloId);
  const U32 n = p->tHeader.nCount;
  // The count limit also keeps the loop below inside the point array.
  if (n != pNav->tHeader.nCount || n > NAV_MAX_ROVELO_POINTS) return FALSE;
  if (std::memcmp(p->tHeader.sName, pNav->tHeader.sName, sizeof p->tHeader.sName) != 0) return FALSE;
  for (U32 i = 0; i < n; i++)
    if (p->aTrackPoints[i].x != pNav->aTrackPoints[i].x || p->aTrackPoints[i].y != pNav->aTrackPoints[i].y) return FALSE;
  return TRUE;
}

void T_NAV_vUpdateCursorRovelo(U16 nCursorRovelo) {
  H_DATABASE_bUpdateValueU32(FCID("ICIT"), nCursorRovelo, 2);
  LAYER_ID eView;
  SPLIT_WINDOW_TYPE eSplit;
  s_vView(&eView, &eSplit);
  // 0xFFFF means no track: the item is already cleared above, and the hot menu goes from the view
  // in use.
  if (nCursorRovelo == 0xFFFF) {
    U_MENU_bUnregisterHotMenuItem(Rovelo, eView, eSplit);
    return;
  }
  U32 n = 0;
  s_vAdd(&n, Edit, T_NAV_vEditCursorRovelo, FALSE);
  // TRUE asks for a confirmation; delete is the only line that does.
  s_vAdd(&n, Delete, T_NAV_vDeleteCursorRovelo, TRUE);
  BOOLEAN bNav = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("IPNE"), &bNav, nullptr, nullptr) && bNav) {
    s_vAdd(&n, Navigate_To_Start, T_NAV_vNavigateToStartCursorRovelo, FALSE);
    s_vAdd(&n, Navigate_To_End, T_NAV_vNavigateToEndCursorRovelo, FALSE);
  }
  // A track being navigated is not offered for move or copy. Edit and delete stay listed and
  // refuse when run.
  if (!T_NAV_VECTRO_bIsRoveloUnderNavigation(nCursorRovelo)) {
    s_vAdd(&n, Move, T_NAV_vShowMoveCursorRoveloMenu, FALSE);
    s_vAdd(&n, Copy, T_NAV_vShowCopyCursorRoveloMenu, FALSE);
  }
  U_MENU_bRegisterHotActionListMenu(Rovelo, nullptr, MENU_MARK, s_aRoveloChoices, s_aRoveloFunctions, n, M_BASIC, eView,
                                    eSplit, FCID("ICIT"), s_abConfirm);
}

U16 T_NAV_nNearByCursorRovelo(void) {
  S32 v = static_cast<S32>(NAV_SEAM(U_VIEW_eCurrentView)());
  S32 p = static_cast<S32>(NAV_SEAM(U_VIEW_eCurrentSplit)());
  // A reading of -3 is taken once more, and the second answer is used whatever it is.
  if (v == -3) v = static_cast<S32>(NAV_SEAM(U_VIEW_eCurrentView)());
  if (p == -3) p = static_cast<S32>(NAV_SEAM(U_VIEW_eCurrentSplit)());
  // No track is searched for in the bird's eye view, nor in split 2 of the view that combines it
  // with the chart.
  if (v == BIRDS_EYE_VIEW_PRIORITY || (v == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY && p == 2)) return 0xFFFF;
  S32 x = 0, y = 0;
  BOOLEAN bx = FALSE, by = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ICLT"), &y, &by, nullptr) || !by) return 0xFFFF;
  if (!H_DATABASE_bFetchS32(FCID("ICLN"), &x, &bx, nullptr) || !bx) return 0xFFFF;
  const U32 u = s_u32CursorRovelo();
  // A track already at the cursor is returned without a new search.
  if (u != 0xFFFF) return static_cast<U16>(u);
  U32 icpm = 0;
  if (H_DATABASE_bFetchU32(FCID("ICPM"), &icpm, nullptr, nullptr)) s_u32LastPixelsPerMM = icpm;
  // A scale of 0 (or none read yet) takes the fallback half-size instead of dividing by it.
  S32 h = 160;
  if (s_u32LastPixelsPerMM != 0 && s_u32LastPixelsPerMM != 0xFFFF) {
    // The search reaches ten pixels each way, as 10485760 is ten times 1048576, the scale of one
    // pixel per map unit. A scale of 65536 gives 160, the same as the fallback, while 4194304
    // gives 2, which is raised to 5.
    h = static_cast<S32>(10485760u / s_u32LastPixelsPerMM);
    if (h < 5) h = 5;
  }
  return T_NAV_nFindNearbyRovelo(POINT{x, y}, h, h);
}

void T_NAV_vEditCursorRovelo(void) {
  const U32 u = s_u32CursorRovelo();
  if (u == 0xFFFF) return;
  if (T_NAV_VECTRO_bIsRoveloUnderNavigation(u)) {
    T_NAV_vSetNavUINote(In_Use_Edit, nullptr, FALSE);
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  T_NAV_GROUP_vEditSelectedRovelo_Setup(u, FALSE);
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vDeleteCursorRovelo(void) {
  // Held from the in-use check to the last step, so that the track cannot change between the test
  // and the delete.
  L_MUTEX_LockWait(RES_NAV_DATA);
  const U32 u = s_u32CursorRovelo();
  if (u != 0xFFFF) {
    if (T_NAV_VECTRO_bIsRoveloUnderNavigation(u)) {
      T_NAV_vSetNavUINote(In_Use_Delete, nullptr, FALSE);
      NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    } else {
      // The motor is told first, while the slot still holds the track; then the store, the group
      // entries and the cursor follow.
      NAV_SEAM(U_VECTRO_vDeleteRovelo)(u);
      T_NAV_bDeleteRovelo(u, FALSE);
      // Group entries mark a recorded track by adding 0x4C00 to its slot, so slot 5 is listed as
      // 0x4C05.
      T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), static_cast<U16>(0x4C00 | u));
      T_NAV_vUpdateCursorRovelo(0xFFFF);
      NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
    }
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}

void T_NAV_vNavigateToStartCursorRovelo(void) { s_vNavigate(TRUE); }
void T_NAV_vNavigateToEndCursorRovelo(void) { s_vNavigate(FALSE); }
void T_NAV_vGoToCursorRovelo_NavToStart(void) {
  NAV_SEAM(T_MENU_vRemoveMenus)();
  s_vNavigate(TRUE);
}
void T_NAV_vGoToCursorRovelo_NavToEnd(void) {
  NAV_SEAM(T_MENU_vRemoveMenus)();
  s_vNavigate(FALSE);
}

void T_NAV_vInitMoveCopyRovelo(void) {
  s_u32MoveCopyRoveloId = s_u32CursorRovelo();
  if (s_bStored(s_u32MoveCopyRoveloId)) {
    // The whole record is copied, including its visible flag and unique id, and the stored track
    // stays untouched until the action runs.
    std::memcpy(&s_tMoveCopyRovelo, T_NAV_pGetRovelo(s_u32MoveCopyRoveloId), sizeof s_tMoveCopyRovelo);
    // The name is left empty during the preview; both actions write one before saving.
    s_tMoveCopyRovelo.tHeader.sName[0] = '\0';
  }
  H_DATABASE_bRegisterForDataWithConditions(FCID("IPID"), M_NAV, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("IPIO"), M_NAV, TRUE, FALSE, FALSE);
  H_DATABASE_bUpdateValueFloat(FCID("IPID"), 0.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("IPIO"), 3.0f, 2);
}

// Drops the working copy without saving. The cursor's track and its hot menu stay as they are.
void T_NAV_vResetMoveCopyRovelo(void) {
  H_DATABASE_vUnregisterMailbox(FCID("IPID"), M_NAV);
  H_DATABASE_vUnregisterMailbox(FCID("IPIO"), M_NAV);
  s_u32MoveCopyRoveloId = 0xFFFF;
  s_tMoveCopyRovelo.tHeader.nCount = 0;
  s_tMoveCopyRovelo.tHeader.u32Visible = FALSE;
}

void T_NAV_vShowMoveCursorRoveloMenu(void) { s_vShowMoveCopyMenu(Move_Rovelo, MENU_MOVE_ROVELO, T_NAV_vMoveCursorRovelo); }
void T_NAV_vShowCopyCursorRoveloMenu(void) { s_vShowMoveCopyMenu(Copy_Rovelo, MENU_COPY_ROVELO, T_NAV_vCopyCursorRovelo); }

U32 T_NAV_VECTRO_u32CopyNumber(void) {
  U32 u = 1;
  if (!H_DATABASE_bFetchU32(FCID("SIID"), &u, nullptr, nullptr)) u = 1;
  // The search begins one above the stored counter. With 41 stored and RV0042 taken, the answer is
  // 43; with no counter it starts at 2.
  U32 n = u + 1;
  // Every number 1-9999 taken and the start above them: give up after one lap.
  for (U32 tries = 0; tries < 10001; tries++) {
    char acName[16];
    // The remainder keeps the number to five digits, so the name fits the buffer.
    std::snprintf(acName, sizeof acName, "RV%04u", n % 100000u);
    bool bTaken = false;
    for (U32 i = 0; i < NAV_MAX_ROVELOS && !bTaken; i++) {
      const ROVELO* p = T_NAV_pGetRovelo(i);
      if (p != nullptr && p->tHeader.nCount > 0 && std::strncmp(p->tHeader.sName, acName, 12) == 0) bTaken = true;
    }
    if (!bTaken) return n;
    // Beyond 9999 the search wraps to 1. A counter of 9999 first tries 10000, then 1.
    n = n >= 9999 ? 1 : n + 1;
  }
  return n;
}

void T_NAV_vCopyCursorRovelo(void) {
  U_MENU_vClearMenus();
  const U32 n = T_NAV_VECTRO_u32CopyNumber();
  char acName[16];
  std::snprintf(acName, sizeof acName, "RV%04u", n % 100000u);
  std::memcpy(s_tMoveCopyRovelo.tHeader.sName, acName, sizeof s_tMoveCopyRovelo.tHeader.sName);
  // The counter keeps the number used minus one, as the motor's own recordings expect it.
  H_DATABASE_bUpdateValueU32(FCID("SIID"), n - 1, 2);
  T_NAV_VECTRO_vCalculateLLURPoints(&s_tMoveCopyRovelo);
  // The working copy still carries the source's id, and two stored tracks must not share one. A
  // move keeps the id, as the source is deleted.
  U_VECTRO_COMMON_vGenerateRoveloUID(&s_tMoveCopyRovelo);
  s_tMoveCopyRovelo.tHeader.u32Visible = TRUE;
  T_NAV_u16SaveRoveloFromCopyMove(&s_tMoveCopyRovelo);
  s_vAfterMoveCopy();
}

void T_NAV_vMoveCursorRovelo(void) {
  U_MENU_vClearMenus();
  char acName[12] = {};
  const U32 id = s_u32MoveCopyRoveloId;
  if (s_bStored(id)) {
    // The name is saved before the delete, as the slot's contents cannot be relied on afterwards.
    std::memcpy(acName, T_NAV_pGetRovelo(id)->tHeader.sName, sizeof acName);
    NAV_SEAM(U_VECTRO_vDeleteRovelo)(id);
  }
  // The old track goes before the new one is saved, so its slot is free again and the two never
  // stand side by side in the store.
  if (id < NAV_MAX_ROVELOS) T_NAV_bDeleteRovelo(id, FALSE);
  std::memcpy(s_tMoveCopyRovelo.tHeader.sName, acName, sizeof acName);
  T_NAV_VECTRO_vCalculateLLURPoints(&s_tMoveCopyRovelo);
  s_tMoveCopyRovelo.tHeader.u32Visible = TRUE;
  T_NAV_u16SaveRoveloFromCopyMove(&s_tMoveCopyRovelo);
  s_vAfterMoveCopy();
}

void T_NAV_VECTRO_vResetCursorRovelo(void) {
  s_u32MoveCopyRoveloId = 0xFFFF;
  std::memset(&s_tMoveCopyRovelo, 0, sizeof s_tMoveCopyRovelo);
  // Forgets the last scale too, so the nearby search uses its fallback size until "ICPM" is read
  // again.
  s_u32LastPixelsPerMM = 0xFFFF;
}
