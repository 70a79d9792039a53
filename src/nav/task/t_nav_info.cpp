// Chart information, AIS items, arrival sliders and proximity ordering.
#include "nav/task/t_nav_info.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cmath>
#include <cstring>

#include "chart/info/t_chart_info.h"
#include "chart/sources/u_chart_generic.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "board/devices/h_display.h"
#include "unit/startup/t_startup.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/raster/g_buffers.h"
#include "unit/snapshot/t_view_snapshot.h"
#include "unit/startup/t_startup_states.h"
#include "engine/nv/nv_math.h"
#include "nav/nav_seams.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_services.h"
#include "base/menu_priority.h"
#include "ui/menu/t_menu.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"

// Calls into other modules, declared here: the lake-chart card list (u_sfs), the info window
// (t_nav_info_window), a track's info (t_nav_group_info), the radar's AIS flag (t_radar), the AIS
// forms (t_nav_edit_ais) and the arrival sliders (t_nav_gps).
BOOLEAN U_SFS_bIsBiteplannerCard(U32 u32Slot);
BOOLEAN U_SFS_bLoadLakeList(U32 u32Which);
void T_NAV_INFO_vSetup(BOOLEAN bCursor, BOOLEAN bChart);
void T_NAV_GROUP_vSelectedRoveloInfo(U16 u16Rovelo, BOOLEAN bFromList);
void T_RADAR_vSetAisConnected(BOOLEAN bConnected);
void T_NAV_vAisCPALimit(void);
void T_NAV_vAisTargetList(void);
void T_NAV_GPS_vArrivalSliders(BOOLEAN bRemove);

namespace {

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Gps_Fix_Required = U_WSTRING_ENGLISH_TEXTS("GPS Fix required for this operation");
TABLE AIS = U_WSTRING_ENGLISH_TEXTS("AIS");
TABLE Tracking_Target = U_WSTRING_ENGLISH_TEXTS("Tracking Target");
TABLE CPA_Limits = U_WSTRING_ENGLISH_TEXTS("CPA Limits");
TABLE Target_List = U_WSTRING_ENGLISH_TEXTS("Target List");
TABLE Target_Course_Line = U_WSTRING_ENGLISH_TEXTS("Target Course Line");
TABLE MMSI_Label = U_WSTRING_ENGLISH_TEXTS("MMSI Label");
TABLE Off = U_WSTRING_ENGLISH_TEXTS("Off");
TABLE On = U_WSTRING_ENGLISH_TEXTS("On");
TABLE Hidden = U_WSTRING_ENGLISH_TEXTS("Hidden");
TABLE Visible = U_WSTRING_ENGLISH_TEXTS("Visible");
TABLE Sixty_Minutes = U_WSTRING_ENGLISH_TEXTS("60:00");

const DB_TEXT_TABLE s_apAisSubMenus[1] = {AIS};
const DB_TEXT_TABLE s_apOffOn[2] = {Off, On};
// The stored values behind both pairs of texts: position 0 is Off or Hidden, position 1 is On or
// Visible.
const U32 s_au32OffOn[2] = {0, 1};
const DB_TEXT_TABLE s_apHiddenVisible[2] = {Hidden, Visible};
// The ends of this range are labelled by the texts passed at registration, "Off" for 0 and "60:00"
// for 3600; change them together.
const MENU_LIMITS s_CourseLineLimits[] = {{static_cast<UNIT_TYPE>(0), 0, 3600, 10}};

std::atomic<bool> s_bAISMenusRegistered{false};
// Once the list has loaded, it is not loaded again until T_NAV_INFO_vResetState. A failed load
// leaves this FALSE, so the next menu setup tries again.
BOOLEAN s_bLakeListLoaded = FALSE;
BOOLEAN s_bBiteplannerAvailable = FALSE;
// Four entries cover the longest menu: nearest port, tide, current and vessel. It is static, so
// the list handed to the menu outlives the call.
DB_TEXT_TABLE s_apEntries[4];

// The view service's picture given back: its page and its header.
void s_vReleaseSnapshotImage(BITMAP* pBitmap) {
  if (pBitmap == nullptr) return;
  // The page is given back first, because its pointer is read from the header.
  NAV_SEAM(H_DISPLAY_vFreeDisplayBuffer)(pBitmap->pBuffer);
  NAV_SEAM(G_BUFFERS_vFreeFullScreenBitmapHeader)(pBitmap);
}

// The snapshot at the cursor waypoint, and the picture on screen (guarded by s_mxPicture, which
// the draw holds while it copies).
std::mutex s_mxSnapshot;
// Holds 49 characters and the terminator. This name and the two flags after it are guarded by
// s_mxSnapshot, while the picture has its own lock, so a long draw does not hold up a change of
// the name.
char s_acSnapshotName[50] = {};
bool s_bSnapshotAtCursor = false;
bool s_bSnapshotWrongSize = false;
std::mutex s_mxPicture;
BITMAP* s_pSnapshotPreviewImage = nullptr;
// Says whether the preview is up. It is atomic so that it can be read without a lock, and so that
// its exchange in T_NAV_vUnRegisterSnapshotPreviewLayer lets only one caller do the clean-up.
std::atomic<bool> s_bSnapshotPreviewImage{false};

void s_vClick(SEMA sema) { NAV_SEAM(L_SEMA_Signal)(sema); }

BOOLEAN s_bFetchedBool(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr) && b ? TRUE : FALSE;
}

// -1, 0, 1 for two distances; a NaN orders after every number and equal to a NaN.
int s_iCompare(float a, float b) {
  const bool bNanA = std::isnan(a), bNanB = std::isnan(b);
  // Comparing NaN with 5 gives 1, 5 with NaN gives -1, and two NaNs give 0. Without this step both
  // comparisons below would be false for a NaN and give -1 in either direction, an inconsistent
  // order that a sort must not be given.
  if (bNanA || bNanB) return bNanA == bNanB ? 0 : (bNanA ? 1 : -1);
  return a == b ? 0 : (a > b ? 1 : -1);
}
// Reads a float at a byte offset inside an untyped sort element, which lets both comparators share
// one reader. The offset must come from offsetof on the element type.
float s_fField(const void* p, size_t offset) {
  float f;
  std::memcpy(&f, static_cast<const unsigned char*>(p) + offset, sizeof f);
  return f;
}

}  // namespace

// Sorts ascending, so the smallest boat distance comes first and entries with a NaN distance end
// up last. The elements must be NAV_PROXIMITY records.
int T_NAV_iProximitySortBoat(const void* X, const void* Y) {
  return s_iCompare(s_fField(X, offsetof(NAV_PROXIMITY, fBoat)), s_fField(Y, offsetof(NAV_PROXIMITY, fBoat)));
}
int T_NAV_iProximitySortCenter(const void* X, const void* Y) {
  return s_iCompare(s_fField(X, offsetof(NAV_PROXIMITY, fCenter)), s_fField(Y, offsetof(NAV_PROXIMITY, fCenter)));
}

// Forgets the registrations and the snapshot name, but does not touch a preview on screen;
// T_NAV_vUnRegisterSnapshotPreviewLayer takes that down and gives the picture back.
void T_NAV_INFO_vResetState(void) {
  s_bAISMenusRegistered = false;
  s_bLakeListLoaded = s_bBiteplannerAvailable = FALSE;
  T_NAV_INFO_vClearSnapshotAtCursor();
}

BOOLEAN T_NAV_bIsAISAvailable(void) { return s_bAISMenusRegistered ? TRUE : FALSE; }

// With an active cursor the information is about the point under it: a nearby track first,
// otherwise the port menu. Without one, the user gets the choice menu or, if there is nothing to
// choose, the information at the boat's position.
void T_NAV_vHandleInfo(void) {
  if (s_bFetchedBool("ICAC")) {
    POINT cursor = {};
    float fLat = 0, fLon = 0;
    BOOLEAN b1 = FALSE, b2 = FALSE, b3 = FALSE, b4 = FALSE;
    // All four values must be both fetched and marked valid; the first that fails ends the action
    // with the bad click. The cursor is read twice over, as chart coordinates and as a latitude
    // and longitude, because the port menu takes both.
    if (!H_DATABASE_bFetchS32(FCID("ICLT"), &cursor.y, &b1, nullptr) || !b1 ||
        !H_DATABASE_bFetchS32(FCID("ICLN"), &cursor.x, &b2, nullptr) || !b2 ||
        !H_DATABASE_bFetchFloat(FCID("ICTD"), &fLat, &b3, nullptr) || !b3 ||
        !H_DATABASE_bFetchFloat(FCID("ICND"), &fLon, &b4, nullptr) || !b4) {
      s_vClick(SEMA_KEYCLICK_BAD);
      return;
    }
    const U16 u16Rovelo = T_NAV_nNearByCursorRovelo();
    s_vClick(SEMA_KEYCLICK_GOOD);
    if (u16Rovelo != NAV_NO_INDEX) {
      T_NAV_GROUP_vSelectedRoveloInfo(u16Rovelo, FALSE);
    } else {
      POSITION pos = {static_cast<double>(fLat), static_cast<double>(fLon)};
      T_CHART_INFO_vHandlePortInfoMenu(&cursor, &pos);
    }
    return;
  }
  // The menu opens for any chart that fails this test, and also whenever the AIS items are
  // registered, since the nearest vessel is then a further choice.
  if (!NAV_SEAM(U_CHART_GENERIC_bIsChartRavick)() || s_bAISMenusRegistered) {
    // The menu setup gives its own click when it refuses.
    T_NAV_vSetupChartInfo();
    return;
  }
  POINT boat = {};
  POSITION pos = {};
  // Without a boat position, or if the conversion to degrees fails, nothing opens and no click is
  // given.
  if (T_NAV_ROUTE_bBoatPosition(&boat) && !ENG_bIsError(nv_MeterToDegr(&boat, &pos))) {
    T_NAV_INFO_vSetup(FALSE, TRUE);
    T_CHART_INFO_vRequest(&pos);
  }
}

void T_NAV_vSetupChartInfo(void) {
  BOOLEAN bCard0 = FALSE, bCard1 = FALSE;
  H_DATABASE_bFetchBoolean(FCID("CSD0"), &bCard0, nullptr, nullptr);
  H_DATABASE_bFetchBoolean(FCID("CSD1"), &bCard1, nullptr, nullptr);
  U32 u32Source = 0;
  H_DATABASE_bFetchU32(FCID("IPCS"), &u32Source, nullptr, nullptr);
  if (!s_bLakeListLoaded) {
    // The presence flag is tested first, so a slot without a card is not asked for its type.
    const bool b0 = bCard0 && NAV_SEAM(U_SFS_bIsBiteplannerCard)(0);
    const bool b1 = bCard1 && NAV_SEAM(U_SFS_bIsBiteplannerCard)(1);
    if ((b0 || b1) && !U_WSTRING_bIsUnicodeLanguage()) {
      s_bBiteplannerAvailable = TRUE;
      // The argument tells which slots to load: 0 or 1 for a single card, 2 when both slots hold
      // one. Nothing is loaded while a Unicode language is in use.
      s_bLakeListLoaded = NAV_SEAM(U_SFS_bLoadLakeList)(b0 && b1 ? 2 : (b0 ? 0 : 1));
    }
  }
  U32 u32Menu = NO_MENU;
  // An information menu that is already open is closed before the new one is built.
  if (H_DATABASE_bFetchU32(FCID("CMNU"), &u32Menu, nullptr, nullptr) && u32Menu == INFO_MENU) U_MENU_vClearMenus();
  const bool bAis = s_bAISMenusRegistered;
  // The chart information registered the menu and its entries: named by its own texts.
  const T_CHART_INFO_MENU_TEXTS& texts = T_CHART_INFO_MenuTexts();
  U8 n = 0;
  // Source 1 with a loaded list offers only the Biteplanner entry, and any other source with a
  // loaded list offers the three nearest entries. Without the list, sources 1 and 4 add nothing.
  // So source 4 with no list but with AIS gives one entry, and without AIS n stays 0 and the
  // action is refused.
  if (s_bLakeListLoaded && u32Source == 1) {
    s_apEntries[n++] = texts.pBiteplanner;
  } else if (s_bLakeListLoaded || (u32Source != 1 && u32Source != 4)) {
    s_apEntries[n++] = texts.pNearestPort;
    s_apEntries[n++] = texts.pNearestTide;
    s_apEntries[n++] = texts.pNearestCurrent;
  }
  if (bAis) s_apEntries[n++] = texts.pNearestVessel;
  if (n == 0) {
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  S32 y = 0;
  BOOLEAN bValid = FALSE;
  // Only the validity of "ILAT" matters here; its value is not used. Without a valid one the menu
  // stays closed and the user is told that a GPS fix is required.
  if (H_DATABASE_bFetchS32(FCID("ILAT"), &y, &bValid, nullptr) && bValid) {
    U_MENU_ActivateInfoMenu(texts.pMenu, s_apEntries, n, FALSE, nullptr);
    s_vClick(SEMA_KEYCLICK_GOOD);
  } else {
    T_NAV_vSetNavUIError(Gps_Fix_Required);
    s_vClick(SEMA_KEYCLICK_BAD);
  }
}

// Registers the AIS menus once. The AIS submenu comes first because the items after it name it as
// their parent.
void T_NAV_vSetupAISMenuItems(void) {
  if (s_bAISMenusRegistered) return;
  U_MENU_bRegisterMainSubMenu(AIS, menu_text::Accessories, MENU_AIS, s_apAisSubMenus, s_apAisSubMenus, nullptr, 1,
                              M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(Tracking_Target, AIS, nullptr, MENU_AIS_TRACK_OPTION, FCID("SAIS"), 2, s_apOffOn,
                                      s_au32OffOn, M_BASIC);
  U_MENU_bRegisterSubMenuActionMenu(CPA_Limits, AIS, nullptr, MENU_AIS_CPA_LIMIT, T_NAV_vAisCPALimit, FALSE, M_BASIC);
  U_MENU_bRegisterSubMenuActionMenu(Target_List, AIS, nullptr, MENU_AIS_TARGET_LIST, T_NAV_vAisTargetList, FALSE,
                                    M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(Target_Course_Line, AIS, nullptr, MENU_AIS_COURSE_LINE, FCID("STCL"),
                                    s_CourseLineLimits, Off, Sixty_Minutes, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(MMSI_Label, AIS, nullptr, MENU_AIS_LABEL_OPTION, FCID("SLBL"), 2,
                                      s_apHiddenVisible, s_au32OffOn, M_BASIC);
  T_CHART_INFO_vAddNearestTargetVessel();
  T_RADAR_vSetAisConnected(TRUE);
  // Set after all the registrations, so other code does not see AIS as available, or offer the
  // nearest vessel, before the menus are there.
  s_bAISMenusRegistered = true;
}

void T_NAV_vRegisterArrivalAlarms(BOOLEAN bRemove) { T_NAV_GPS_vArrivalSliders(bRemove); }

// ---- The snapshot view

void T_NAV_INFO_vSetSnapshotAtCursor(const char* pcName, BOOLEAN bWrongSize) {
  std::lock_guard<std::mutex> lock(s_mxSnapshot);
  std::memset(s_acSnapshotName, 0, sizeof s_acSnapshotName);
  // Stops after 49 characters; the zero fill above supplies the terminator. A null name leaves the
  // buffer empty and marks no snapshot at the cursor.
  if (pcName != nullptr)
    for (size_t i = 0; i + 1 < sizeof s_acSnapshotName && pcName[i] != '\0'; ++i) s_acSnapshotName[i] = pcName[i];
  s_bSnapshotWrongSize = bWrongSize ? true : false;
  s_bSnapshotAtCursor = pcName != nullptr;
}

void T_NAV_INFO_vClearSnapshotAtCursor(void) {
  std::lock_guard<std::mutex> lock(s_mxSnapshot);
  s_bSnapshotAtCursor = s_bSnapshotWrongSize = false;
  s_acSnapshotName[0] = '\0';
}

BOOLEAN T_NAV_INFO_bSnapshotAtCursor(void) {
  std::lock_guard<std::mutex> lock(s_mxSnapshot);
  return s_bSnapshotAtCursor ? TRUE : FALSE;
}

BOOLEAN T_NAV_INFO_bSnapshotPreviewShown(void) { return s_bSnapshotPreviewImage ? TRUE : FALSE; }

// Shows the full picture of the snapshot at the cursor. It is refused when there is none, when its
// size is wrong or when a preview is already up; that last test keeps a second picture from
// replacing one not yet given back.
void T_NAV_vViewSnapshot(void) {
  char acName[sizeof s_acSnapshotName];
  {
    std::lock_guard<std::mutex> lock(s_mxSnapshot);
    if (!s_bSnapshotAtCursor || s_bSnapshotWrongSize || s_bSnapshotPreviewImage) {
      s_vClick(SEMA_KEYCLICK_BAD);
      return;
    }
    // The name is copied out so that the picture can be requested without holding the lock.
    std::memcpy(acName, s_acSnapshotName, sizeof acName);
  }
  const LAYER_ID eView = NAV_SEAM(U_VIEW_eCurrentView)();
  BITMAP* pImage = nullptr;
  if (!NAV_SEAM(T_VIEW_bRequestSnapshotImage)(&pImage, acName, static_cast<SEMA>(0)) || pImage == nullptr) {
    // A request can fail and still have handed over a picture, which must then be given back.
    if (pImage != nullptr) s_vReleaseSnapshotImage(pImage);
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(s_mxPicture);
    // The picture is in place before the layer is registered, so the first draw already finds it.
    s_pSnapshotPreviewImage = pImage;
  }
  s_bSnapshotPreviewImage = true;
  NAV_SEAM(U_VIEW_bRegisterLayer)(T_NAV_vRenderViewSnapshot, SNAPSHOT_PREVIEW_LAYER, eView, 0, 0, TRUE, nullptr,
                                   nullptr, nullptr);
  s_vClick(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vRenderViewSnapshot(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  (void)psWindowSpec;
  if (pBitmap == nullptr) return;
  // Held for the whole copy, so the picture cannot be released while its pixels are being read.
  std::lock_guard<std::mutex> lock(s_mxPicture);
  const BITMAP* pImage = s_pSnapshotPreviewImage;
  // A picture taller than the target is not copied at all, and then only the border is drawn. For
  // the width the smallest limit wins: a picture 800 pixels wide on a 1024 pixel target copies
  // 800.
  if (pImage != nullptr && pImage->pBuffer != nullptr && pBitmap->pBuffer != nullptr &&
      pImage->pixels_high_full_screen <= pBitmap->pixels_high_full_screen) {
    // Row by row over at most 1024 pixels, never wider than either surface.
    const S64 s64Width = std::min<S64>({1024, pImage->pixels_wide_full_screen, pBitmap->pixels_wide_full_screen,
                                        static_cast<S64>(pImage->__u32PixelWidthOfBuffer),
                                        static_cast<S64>(pBitmap->__u32PixelWidthOfBuffer)});
    if (s64Width > 0) G_BMP_vCopyRegion(const_cast<BITMAP*>(pImage), pBitmap, 0, 0, static_cast<U32>(s64Width));
  }
  NAV_SEAM(T_VIEW_vDrawSnapshotPreviewBorder)(pBitmap);
}

void T_NAV_vUnRegisterSnapshotPreviewLayer(void) {
  // The exchange clears the flag and tells whether it was set, so a repeated call returns here and
  // the picture is given back only once.
  if (!s_bSnapshotPreviewImage.exchange(false)) return;
  NAV_SEAM(U_VIEW_bUnRegisterLayer)(SNAPSHOT_PREVIEW_LAYER);
  BITMAP* pImage = nullptr;
  {
    // Waits for a draw under way; after this no draw can see the picture.
    std::lock_guard<std::mutex> lock(s_mxPicture);
    pImage = s_pSnapshotPreviewImage;
    s_pSnapshotPreviewImage = nullptr;
  }
  // The picture is given back after the lock is dropped. That is possible because the shared
  // pointer is already null, which leaves this function the sole holder.
  s_vReleaseSnapshotImage(pImage);
}
