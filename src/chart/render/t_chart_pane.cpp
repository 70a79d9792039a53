// Chart pane drawing.
#include "chart/render/t_chart_pane.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/devices/h_region.h"
#include "chart/task/t_chart.h"
#include "chart/render/t_chart_decorations.h"
#include "chart/render/t_chart_fastmap.h"
#include "chart/render/t_chart_images.h"
#include "chart/render/t_chart_placement.h"
#include "chart/task/t_chart_orientation.h"
#include "chart/task/t_chart_render.h"
#include "chart/chart_seams.h"
#include "chart/sources/u_chart_generic.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_language.h"
#include "engine/ch2/ch2_mapview.h"
#include "engine/nv/nv_math.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"

// Draws one chart pane per call, reusing finished pixels where it can. T_CHART_vDrawChartView
// reads the settings, works out centre, rotation and scale, then either copies the saved columns
// back or builds the picture from a rendered image, a fast map or a plain background. The result
// goes into a shared saved screen before texts and navigation overlay are drawn on top. Each pane
// keeps its own state here, and its RENDERING_STATE says how far the saved picture has come.
// Setters elsewhere in the code raise the atomic flags, and the next draw of that pane consumes
// them.
CHART_BITMAP_STATE s_stateMain;
CHART_BITMAP_STATE s_stateLeft;

namespace {

typedef const char* const TEXT_TABLE[DB_LANGUAGE_COUNT];
TEXT_TABLE Map_Offset_Active = U_WSTRING_ENGLISH_TEXTS("Map Offset Active");
TEXT_TABLE Loading_Charts = U_WSTRING_ENGLISH_TEXTS("Loading Charts");
TEXT_TABLE No_Chart = U_WSTRING_ENGLISH_TEXTS("No Chart");
TEXT_TABLE Overzoom = U_WSTRING_ENGLISH_TEXTS("Overzoom");

constexpr U32 BACKGROUND_ENTRY = 100;
constexpr U32 TEXT_BOX_ENTRY = 238;
constexpr U32 TEXT_ENTRY = 35;
constexpr S32 DATA_BOX_COLUMN = 160;

// One 16-bit copy of the whole screen, shared by both panes. They don't collide because each saves
// and restores just its own columns.
U16 (&s_SavedBuffer)[G_SCREEN_WIDTH * G_SCREEN_HEIGHT] = H_REGION_rMap<U16[G_SCREEN_WIDTH * G_SCREEN_HEIGHT]>();
// View info of the last redraw, whichever pane made it. It holds the centre, rotation and scale
// that the saved pixels were drawn for, so it must change together with s_SavedBuffer.
NAV_VIEW_INFO s_NVI{};
S32 s_nLastWidth = -1;
// Layer of the last draw that got as far as the saved-copy check. A draw with a different layer
// invalidates the saved copies of both panes.
S32 s_eView = -2;
BOOLEAN s_bOverzoom = FALSE;
BOOLEAN s_bNoChart = FALSE;
// TRUE from the signal on SEMA_CHART_SLEEP until s_vWakeChartTask signals SEMA_CHART_AWAKE. It
// keeps the two signals paired, so neither is repeated.
BOOLEAN s_bChartTaskSleeping = FALSE;
// The fast map of each pane (main, left) in a map context of its own, so that each pane
// continues its own map.
MAPCONTEXT2 s_aFastMapContext[2]{};
// Number of coming draws that must redraw even without a new image; set when CACD is on and
// counted down at the end of a draw.
S32 s_nLiveChartCountdown = 0;
U32 s_u32LastLiveChartMs = 0;
bool s_bLiveChartSent = false;
POSITION s_LastLiveChartPosition{};
T_CHART_PANE_REPORT s_aReport[2]{};
bool s_abReported[2] = {false, false};

bool s_bIsSplitChartView(S32 v) { return v == 46 || v == 78 || v == 56 || v == 58 || v == 59 || v == 61; }
// The split views without 46 and 78. Those two are treated apart at the end of a draw, where their
// inactive pane may return early.
bool s_bIsSonarSplit(S32 v) { return v == 56 || v == 58 || v == 59 || v == 61; }

COLOR s_colorEntry(U32 entry) { return gCOLOR_pcolColorTable[entry]; }

const FONT_DEF* s_pFont(void) {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}

// Copies columns [left, right] of every row between a bitmap and the saved screen.
void s_vCopyColumns(BITMAP* pBitmap, S32 left, S32 right, bool bSave) {
  const S32 rows = std::min<S32>(pBitmap->pixels_high_full_screen, G_SCREEN_HEIGHT);
  // Both columns are clamped to the screen and to the bitmap's own width, since right is inclusive
  // and the saved copy is just G_SCREEN_WIDTH wide. A range left empty by this, or a missing
  // buffer, copies nothing.
  left = std::max<S32>(left, 0);
  right = std::min<S32>(right, std::min<S32>(G_SCREEN_WIDTH, static_cast<S32>(pBitmap->__u32PixelWidthOfBuffer)) - 1);
  if (right < left || pBitmap->pBuffer == nullptr) return;
  U16* pScreen = reinterpret_cast<U16*>(pBitmap->pBuffer);
  const size_t stride = pBitmap->__u32PixelWidthOfBuffer;
  const size_t n = static_cast<size_t>(right - left + 1);
  // One copy for the whole block works only if the bitmap's rows are as long as the saved ones and
  // lie without gaps. Otherwise the rows are copied singly, because the bitmap steps by its stride
  // and the saved screen by G_SCREEN_WIDTH.
  if (left == 0 && n == G_SCREEN_WIDTH && stride == G_SCREEN_WIDTH) {
    if (bSave) std::memcpy(s_SavedBuffer, pScreen, static_cast<size_t>(rows) * G_SCREEN_WIDTH * 2);
    else std::memcpy(pScreen, s_SavedBuffer, static_cast<size_t>(rows) * G_SCREEN_WIDTH * 2);
    return;
  }
  for (S32 r = 0; r < rows; r++) {
    U16* pRow = pScreen + static_cast<size_t>(r) * stride + left;
    U16* pSaved = s_SavedBuffer + static_cast<size_t>(r) * G_SCREEN_WIDTH + left;
    if (bSave) std::memcpy(pSaved, pRow, n * 2);
    else std::memcpy(pRow, pSaved, n * 2);
  }
}

void s_vFillPane(BITMAP* pBitmap, const WINDOW_LOCATION& w) {
  POINT ll{w.s32ClipLeft, w.s32ClipBottom};
  // The clip edges are inclusive, hence the + 1: edges 0 and 799 make a width of 800.
  const S32 width = w.s32ClipRight - w.s32ClipLeft + 1;
  const S32 height = w.s32ClipTop - w.s32ClipBottom + 1;
  if (width > 0 && height > 0) {
    G_BOX_vDrawFilled(pBitmap, s_colorEntry(BACKGROUND_ENTRY), &ll, static_cast<U32>(width), static_cast<U32>(height));
  }
}

// The array parameter takes exactly four characters and the terminator, so an identifier of the
// wrong length does not compile.
bool s_bFetchS32(const char (&id)[5], S32* p) { return H_DATABASE_bFetchS32(FCID(id), p, nullptr, nullptr) == TRUE; }
bool s_bFetchU32(const char (&id)[5], U32* p) { return H_DATABASE_bFetchU32(FCID(id), p, nullptr, nullptr) == TRUE; }
// A failed fetch and a stored FALSE both read as off, so callers cannot tell a missing item from a
// disabled one.
bool s_bFetchBool(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr) && b;
}

void s_vWakeChartTask(void) {
  if (s_bChartTaskSleeping) {
    s_bChartTaskSleeping = FALSE;
    L_SEMA_Signal(SEMA_CHART_AWAKE);
  }
}

void s_vPostWakeUp(void) {
  // If no memory is left the message is dropped silently; the semaphore signal in s_vWakeChartTask
  // does not depend on it.
  auto* pMessage = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  if (pMessage == nullptr) return;
  pMessage->Cmd = CMD_ID_CHART_WAKE_UP;
  L_MBOX_Send(M_CHART, pMessage, 3, static_cast<SEMA>(0));
}

// Records entry 0 of each table, the English text, whatever language is on the screen. A null
// table is recorded as a null text.
void s_vRecordTexts(T_CHART_PANE_REPORT* pReport, const char* const* p1, const char* const* p2, const char* const* p3) {
  const char* const* given[3] = {p1, p2, p3};
  for (int i = 0; i < 3; i++) pReport->apcTexts[i] = given[i] != nullptr ? given[i][0] : nullptr;
}

}  // namespace

// Raises the flag for both panes because the caller does not say which one the image concerns.
// Each pane clears its own flag when it next redraws, so one pane cannot use up the other's news.
void T_CHART_PANE_vSetUpdateAvailable(void) {
  s_stateMain.bBitmapUpdateAvailable.store(true);
  s_stateLeft.bBitmapUpdateAvailable.store(true);
}

// Leaves eSavedBitmapState alone and only raises a flag. The state itself is reset by
// T_CHART_PANE_vKeepOrForgetSaved during the pane's next draw, so callers never change it in the
// middle of one.
void T_CHART_PANE_vInvalidateSaved(void) {
  s_stateMain.bInvalidateSavedBitmap.store(true);
  s_stateLeft.bInvalidateSavedBitmap.store(true);
}

void T_CHART_vDrawUpperRightStrings(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec, S32 nWindowWidth,
                                    const char* const* pString1, const char* const* pString2,
                                    const char* const* pString3) {
  if (s_bHasChartInPopupWindow.load()) return;
  if (pString1 == nullptr && pString2 == nullptr && pString3 == nullptr) return;
  const FONT_DEF* pFont = s_pFont();
  const S32 h = static_cast<S32>(G_FONTS_u32GetHeight(pFont));
  S32 top = pBitmap->pixels_high;
  if (s_bFetchBool("ICAC") && (CHART_SEAM(T_NAV_bIsMyChartCursorView)(psWindowSpec->currentLayer, psWindowSpec->drawWindowType) ||
                               CHART_SEAM(T_N_HISTORY_bIsMyCursorView)(psWindowSpec->currentLayer, psWindowSpec->drawWindowType))) {
    // With the cursor active in a cursor view, the whole stack of texts starts lower, by an amount
    // that depends on the font in use.
    top -= U_WSTRING_bIsUnicodeLanguage() ? 57 : 51;
  }
  const int nLanguage = nCurrentLanguage();
  const char* const* texts[3] = {pString1, pString2, pString3};
  S32 k = 0;
  for (const char* const* pTable : texts) {
    if (pTable == nullptr) continue;
    // Counts the texts present, not their position in the array, so a missing one leaves no gap.
    // With a top of 480 and a height of 20, the first box has its bottom at 460 and the second at
    // 440.
    k++;
    // A language without its own text falls back to entry 0.
    const char* pText = pTable[nLanguage] != nullptr ? pTable[nLanguage] : pTable[0];
    const S32 textWidth = static_cast<S32>(G_STRING_u32GetWidth(pFont, pText));
    const S32 right = psWindowSpec->drawWindow.s32ClipLeft + nWindowWidth - 4;
    const S32 bottom = top - k * h;
    // The box extends 4 pixels beyond the text on both sides and ends flush with the pane. For a
    // left edge of 0, a width of 800 and a text of 100, right is 796 and the box runs from 692
    // over 108 pixels to 800.
    POINT box{right - textWidth - 4, bottom};
    G_BOX_vDrawFilled(pBitmap, s_colorEntry(TEXT_BOX_ENTRY), &box, static_cast<U32>(textWidth + 8), static_cast<U32>(h));
    // Our faces reach higher above the baseline than the unit's: a first line right under the
    // screen's top keeps its tallest glyphs on the screen.
    POINT anchor{right - textWidth, std::min<S32>(bottom + 4, pBitmap->pixels_high - 3 - static_cast<S32>(pFont->u32Height))};
    G_STRING_vPut(pBitmap, s_colorEntry(TEXT_ENTRY), &anchor, pFont, pText);
  }
}

void T_CHART_PANE_vClipToWindow(BITMAP* pPane, const WINDOW_LOCATION* pWindow) {
  // Never wider than the screen's own clip: a window reaching past the page would let the
  // overlays write outside its buffer.
  pPane->s32ClipLeft = pPane->s32ClipLeft_full_screen = std::max(pWindow->s32ClipLeft, pPane->s32ClipLeft);
  // The intersection of both clips is stored in the normal and the full-screen fields alike. A
  // pane clipped to 0..799 and a window of 400..900 give 400..799.
  pPane->s32ClipRight = pPane->s32ClipRight_full_screen = std::min(pWindow->s32ClipRight, pPane->s32ClipRight);
  pPane->s32ClipTop = pPane->s32ClipTop_full_screen = std::min(pWindow->s32ClipTop, pPane->s32ClipTop);
  pPane->s32ClipBottom = pPane->s32ClipBottom_full_screen = std::max(pWindow->s32ClipBottom, pPane->s32ClipBottom);
}

// Fills just the boat, the bitmap and the SCOE setting. The caller passes zeroed view info and
// sets scale, centre, heading and rotation itself. pPane is kept as a pointer, so it must outlive
// the use of pNvi.
void T_CHART_PANE_vInitViewInfo(NAV_VIEW_INFO* pNvi, BITMAP* pPane, POINT ptBoatMM, float fBoatHeading) {
  pNvi->pBitmap = pPane;
  H_DATABASE_bFetchBoolean(FCID("SCOE"), &pNvi->bOldEyes, nullptr, nullptr);
  pNvi->ptBoatMM = ptBoatMM;
  pNvi->fBoatHeading = fBoatHeading;
}

void T_CHART_PANE_vInitGraphicContext(NAV_VIEW_INFO* pNvi, const BITMAP* pPane) {
  gr_InitGC(&pNvi->GrContext, PIXELDIM{pPane->pixels_wide, pPane->pixels_high}, pPane->pBuffer);
  gr_SetPatternStatus(&pNvi->GrContext, FALSE);
  gr_SetBitmapZoom(&pNvi->GrContext, 1, 1);
  gr_SetBitmapDirection(&pNvi->GrContext, 0);
  gr_SetTranspAttr(&pNvi->GrContext, 0, 15);
}

// Decides whether the saved pixels still fit the wanted view. If so, the view is moved back to the
// saved centre and rotation, so that overlays drawn later line up with those pixels. As the saved
// centre then stays the reference, slow drift adds up against it and finally forces a redraw
// instead of going unnoticed.
void T_CHART_PANE_vKeepOrForgetSaved(CHART_BITMAP_STATE* pState, NAV_VIEW_INFO* pNvi, const NAV_VIEW_INFO* pSaved,
                                     S32 nRotation, S32 nScale) {
  // exchange reads and clears the flag in one step, so a request raised right afterwards is kept
  // for the next draw.
  if (pState->bInvalidateSavedBitmap.exchange(false)) {
    pState->eSavedBitmapState = SBS_NONE;
  } else if (pState->eSavedBitmapState != SBS_NONE) {
    // Half a pixel in map units. With nPixelsPerMMM at 65536 a pixel is 16 units and t is 8, so
    // moves of -7 to 7 keep the copy. The test for > 0 avoids a division by zero; t is then 0,
    // which no move passes, and the copy is dropped.
    const S64 t = pSaved->nPixelsPerMMM > 0 ? (S64{1048576} / pSaved->nPixelsPerMMM) / 2 : 0;
    const S64 dx = static_cast<S64>(pNvi->ptOffsetCenterMM.x) - pSaved->ptOffsetCenterMM.x;
    const S64 dy = static_cast<S64>(pNvi->ptOffsetCenterMM.y) - pSaved->ptOffsetCenterMM.y;
    if (T_CHART_s32AngleDifference(nRotation, pSaved->nChartRotation) <= 4 && nScale == pSaved->nChartScale && -t < dx &&
        dx < t && -t < dy && dy < t) {
      pNvi->ptCenterMM = pSaved->ptCenterMM;
      pNvi->ptOffsetCenterMM = pSaved->ptOffsetCenterMM;
      pNvi->nChartRotation = pSaved->nChartRotation;
      pNvi->RotContext = pSaved->RotContext;
    } else {
      pState->eSavedBitmapState = SBS_NONE;
    }
  }
}

// Draws the pane named by psWindowSpec. The order matters: the scale must be final before the
// vessel offset, the offset before the centre, and the centre before the saved copy is judged.
// Draws that end early with a plain background set bFilledOnly and leave nvi and eState in the
// report from an earlier draw.
void T_CHART_vDrawChartView(BITMAP* pScreen, WINDOW_SPECIFICATION* psWindowSpec) {
  const S32 eLayer = psWindowSpec->currentLayer;
  // Anything but the left window of a split view uses the main state, scale item and offsets,
  // including the right half of a split.
  const bool bLeft = s_bIsSplitChartView(eLayer) && psWindowSpec->drawWindowType == SPLIT_LEFT_WINDOW;
  CHART_BITMAP_STATE& state = bLeft ? s_stateLeft : s_stateMain;
  T_CHART_PANE_REPORT& report = s_aReport[bLeft ? 1 : 0];
  s_abReported[bLeft ? 1 : 0] = true;
  report.bFilledOnly = FALSE;
  report.bFastPath = FALSE;
  s_vRecordTexts(&report, nullptr, nullptr, nullptr);
  const FOURCHARID fcidScale = bLeft ? FCID("SNCL") : FCID("SNCS");
  const WINDOW_LOCATION& w = psWindowSpec->drawWindow;

  // Auto zoom.
  BOOLEAN bAutoZoom = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("SAZM"), &bAutoZoom, nullptr, nullptr) && bAutoZoom &&
      (s_bFetchBool("IAZR") || s_bFetchBool("IARO"))) {
    float fSpeed = 0;
    H_DATABASE_bFetchFloat(FCID("ISOG"), &fSpeed, nullptr, nullptr);
    static const S32 s_aScale[4] = {0, 13, 14, 15};
    const S32 nScale = s_aScale[T_CHART_s32GetSpeedRange(static_cast<float>(T_CHART_dSpeedMph(fSpeed)))];
    // exchange is reached only when the speed range has a scale. In range 0, whose entry is 0, the
    // request therefore stays pending until the boat reaches another range. A scale written here
    // is fetched again further down and already applies to this draw.
    if (nScale != 0 && s_bUpdateAutoZoomScale.exchange(false)) {
      H_DATABASE_bUpdateValueS32(fcidScale, nScale, P_NORMAL);
    }
  }
  // A chart shown in a popup: the panes show none while the main menu is open.
  if (s_bHasChartInPopupWindow.load()) {
    U32 u32Menu = 0;
    BOOLEAN bMenuValid = FALSE;
    // The popup flag is dropped only when CMNU is readable, valid and not the main menu. In doubt
    // the pane stays blank.
    if (H_DATABASE_bFetchU32(FCID("CMNU"), &u32Menu, &bMenuValid, nullptr) && bMenuValid &&
        u32Menu != static_cast<U32>(MAIN_GRP_MENU)) {
      s_bHasChartInPopupWindow.store(false);
    } else {
      s_vFillPane(pScreen, w);
      report.bFilledOnly = TRUE;
      return;
    }
  }
  U32 u32Orientation = 0;
  S32 nScale = 0;
  S32 nLat = 0, nLon = 0;
  float fBoatHeading = 0;
  if (!s_bFetchU32("SCOR", &u32Orientation) || !H_DATABASE_bFetchS32(fcidScale, &nScale, nullptr, nullptr) ||
      !T_CHART_bCheckErrorConditions(&nLat, &nLon, &fBoatHeading)) {
    s_vFillPane(pScreen, w);
    report.bFilledOnly = TRUE;
    return;
  }
  if (!std::isfinite(fBoatHeading)) fBoatHeading = 0;
  // Scale is used as 32 - nScale in shifts and exponents, so it must stay within 0..32. Each step
  // up halves the pixels per map unit: 12 gives 2^20, 14 gives 2^18.
  nScale = std::clamp(nScale, 0, 32);
  // Clip changes go into this copy, so the caller's bitmap keeps its own clip, while the pixels
  // still land in the same buffer.
  BITMAP pane = *pScreen;
  T_CHART_PANE_vClipToWindow(&pane, &w);
  NAV_VIEW_INFO nvi{};
  T_CHART_PANE_vInitViewInfo(&nvi, &pane, POINT{nLon, nLat}, fBoatHeading);
  nvi.nChartScale = nScale;

  // Cursor mode.
  S32 nCursorLat = 0, nCursorLon = 0;
  float fCursorHeading = 0;
  // Cursor mode needs the position and the heading as well as the active flag; if one of them
  // cannot be fetched, the pane stays centred on the boat.
  bool bCursor = CHART_SEAM(T_NAV_bIsMyChartCursorView)(eLayer, psWindowSpec->activeWindow) && s_bFetchBool("ICAC") &&
                 s_bFetchS32("ICLT", &nCursorLat) && s_bFetchS32("ICLN", &nCursorLon) &&
                 H_DATABASE_bFetchFloat(FCID("ICHH"), &fCursorHeading, nullptr, nullptr);
  // In a split view just the active pane follows the cursor, and the other keeps following the
  // boat.
  if (bCursor && s_bIsSplitChartView(eLayer) && psWindowSpec->activeWindow != psWindowSpec->drawWindowType) bCursor = false;
  nvi.bCursorActive = bCursor ? TRUE : FALSE;
  nvi.ptCenterMM = bCursor ? POINT{nCursorLon, nCursorLat} : nvi.ptBoatMM;
  nvi.fHeading = bCursor ? fCursorHeading : fBoatHeading;

  // Rotation.
  S32 nRotation = T_CHART_s32GetChartOrientationAngle(nvi.bCursorActive);
  // While the cursor is off, its heading item follows the map rotation. When the cursor comes on,
  // its heading starts from the rotation last shown.
  if (!bCursor) H_DATABASE_bUpdateValueFloat(FCID("ICHH"), static_cast<float>(nRotation), P_NORMAL);
  // A single subtraction brings angles of 360 to 719 back into the circle.
  if (nRotation > 359) nRotation -= 360;
  nvi.nChartRotation = nRotation;
  gr_ResetRotationContext(&nvi.RotContext);
  if (nRotation != 0) gr_SetRotationAngle(&nvi.RotContext, nRotation);

  // Graphic context and pane size.
  T_CHART_PANE_vInitGraphicContext(&nvi, &pane);
  const S32 width = w.s32ClipRight - w.s32ClipLeft + 1;
  nvi.nWindowWidth = width;
  nvi.nWindowHeight = pane.pixels_high;
  gr_SetClipArea(&nvi.GrContext, w.s32ClipLeft, w.s32ClipBottom, width, nvi.nWindowHeight);
  // Another width moves the centre pixel and the pane's edges, so the saved columns no longer
  // match.
  if (width != s_nLastWidth) state.eSavedBitmapState = SBS_NONE;

  // Centre pixel and the margins the image lookup and chart choice use.
  const U32 eDataBoxes = s_eChartDataBoxOption.load();
  S32 nUsableLeft = w.s32ClipLeft;
  if (eDataBoxes == 2) {
    // With option 2 the boxes take the first 160 columns, and a pane starting there is centred in
    // the rest. A left edge of 0 and a width of 800 give 160 + 640 / 2 = 480, leaving margins of
    // 320 on both sides. A pane that starts at or beyond column 160 uses its plain middle.
    nvi.CenterOffset.x = w.s32ClipLeft < DATA_BOX_COLUMN ? DATA_BOX_COLUMN + (width - DATA_BOX_COLUMN) / 2
                                                         : w.s32ClipLeft + width / 2;
    nUsableLeft = w.s32ClipLeft + DATA_BOX_COLUMN;
  } else {
    nvi.CenterOffset.x = w.s32ClipLeft + width / 2;
  }
  nvi.CenterOffset.y = w.s32ClipBottom + nvi.nWindowHeight / 2;
  if (bCursor) {
    H_DATABASE_bUpdateValueS32(FCID("ICPX"), nvi.CenterOffset.x, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ICPY"), nvi.CenterOffset.y, P_NORMAL);
  }
  s_nBorderPixelsLeft.store(nvi.CenterOffset.x - nUsableLeft);
  s_nBorderPixelsRight.store(w.s32ClipRight + 1 - nvi.CenterOffset.x);
  s_nBorderPixelsBottom.store(nvi.CenterOffset.y);
  s_nBorderPixelsTop.store(pane.pixels_high - nvi.CenterOffset.y);

  // Auto range towards the destination.
  U32 u32Navigating = 0, u32Destination = 0xFFFF;
  // Auto range applies only while navigating to a valid waypoint, with SARS on and both cursor and
  // IARO off. 0xFFFF means no destination.
  if (s_bFetchU32("INIP", &u32Navigating) && u32Navigating != 0 && s_bFetchU32("IDWP", &u32Destination) &&
      u32Destination != 0xFFFF && s_bFetchBool("SARS") && !s_bFetchBool("ICAC") && !s_bFetchBool("IARO")) {
    POINT destination = nvi.ptBoatMM;
    CHART_SEAM(T_NAV_vCopyWaypointPoint)(u32Destination, &destination);
    const S32 nUsable = std::max<S32>(1, width - (eDataBoxes == 2 ? DATA_BOX_COLUMN : 0));
    const S32 nRange = T_CHART_sGetAutoRangeScale(&nvi.ptBoatMM, &destination, static_cast<U32>(nUsable),
                                                  static_cast<U32>(std::max<S32>(1, nvi.nWindowHeight)));
    if (nRange != nScale) {
      H_DATABASE_bUpdateValueS32(fcidScale, nRange, P_NORMAL);
      S32 nBack = nRange;
      // The scale is read back so that this draw uses what the database now holds. The offset and
      // pixel calculations below depend on this final value.
      if (H_DATABASE_bFetchS32(fcidScale, &nBack, nullptr, nullptr)) nScale = std::clamp(nBack, 0, 32);
      nvi.nChartScale = nScale;
    }
  }

  // Vessel offset.
  const S32 nBoxWidth =
      ((eLayer == 40 || eLayer == 41 || eLayer == 75) && eDataBoxes == 2) ||
              ((eLayer == 46 || eLayer == 58 || eLayer == 59 || eLayer == 61) && eDataBoxes == 2 && bLeft)
          ? [] {
              // One nonzero item among the five is enough for the column to count as occupied. The
              // 158 pixels are taken only from the width in the offset calculation, so a pane of
              // 800 counts as 642 there, while nvi keeps its full width.
              for (FOURCHARID id : {FCID("SC50"), FCID("SC51"), FCID("SC52"), FCID("SC53"), FCID("SC54")}) {
                U32 v = 0;
                if (H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) && v != 0) return 158;
              }
              return 0;
            }()
          : 0;
  // Equals 2^(nScale - 12): 1 map unit per pixel at scale 12 and 4 at scale 14, where an offset of
  // 50 pixels moves the centre by 200 units.
  const double dMetresPerPixel = std::ldexp(1.0, 20) / std::ldexp(1.0, 32 - nScale);
  bool bVesselOffset = false;
  const FOURCHARID fcidOffX = bLeft ? FCID("OSXL") : FCID("OSXS");
  const FOURCHARID fcidOffY = bLeft ? FCID("OSYL") : FCID("OSYS");
  if (!bCursor) {
    // The narrower width and the substitute heading serve only the offset calculation, so they go
    // into a copy and the drawn view keeps the real ones.
    NAV_VIEW_INFO copy = nvi;
    copy.nWindowWidth -= nBoxWidth;
    float fAngle = 0, fx = 0, fy = 0;
    if (T_CHART_bGetVesselOffsetAngle(u32Orientation != 0 ? TRUE : FALSE, fBoatHeading, bLeft ? TRUE : FALSE, &fAngle)) {
      copy.fBoatHeading = fAngle;
    } else {
      // -380 marks that there is no offset angle; the same value is stored below when no offset
      // applies.
      fAngle = -380.0f;
    }
    if (T_CHART_bGetVesselOffsetPixelDistance(&copy, &fx, &fy, bLeft ? TRUE : FALSE)) {
      const float fMx = static_cast<float>(fx * dMetresPerPixel), fMy = static_cast<float>(fy * dMetresPerPixel);
      // The sum is formed in double and passed on as 64 bits, so a centre near the edge of the
      // 32-bit range can be wrapped or clamped instead of overflowing first.
      nvi.ptCenterMM = T_CHART_ptWrapClamp(static_cast<S64>(nvi.ptCenterMM.x + static_cast<double>(fMx)),
                                           static_cast<S64>(nvi.ptCenterMM.y + static_cast<double>(fMy)));
      H_DATABASE_bUpdateEverythingFloat(fcidOffX, fMx, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      H_DATABASE_bUpdateEverythingFloat(fcidOffY, fMy, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      H_DATABASE_bUpdateEverythingFloat(bLeft ? FCID("OLLC") : FCID("OMLC"), fAngle, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NEVER_EXPIRES);
      bVesselOffset = true;
    } else {
      // Zeros are written rather than nothing, because the items never expire and would otherwise
      // go on showing the last offset.
      H_DATABASE_bUpdateEverythingFloat(fcidOffX, 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      H_DATABASE_bUpdateEverythingFloat(fcidOffY, 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      H_DATABASE_bUpdateEverythingFloat(bLeft ? FCID("OLLC") : FCID("OMLC"), -380.0f, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NEVER_EXPIRES);
    }
    H_DATABASE_bUpdateEverythingFloat(bLeft ? FCID("OLPC") : FCID("OMPC"), fBoatHeading, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NEVER_EXPIRES);
  } else {
    // In cursor mode the centre is the cursor itself, so the offsets are cleared. The angle and
    // heading items keep their last values.
    H_DATABASE_bUpdateEverythingFloat(fcidOffX, 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingFloat(fcidOffY, 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }

  // Map offset with the final centre.
  S32 nMapN = 0, nMapE = 0;
  bool bMapOffset = false;
  if (s_bFetchS32("SCOT", &nMapN) && s_bFetchS32("SCON", &nMapE) && (nMapN != 0 || nMapE != 0)) {
    // The east part goes to x and the north part to y. ptCenterMM stays without the map offset;
    // ptOffsetCenterMM is what the saved copy is compared with and what the chart is chosen for.
    nvi.ptOffsetCenterMM = T_CHART_ptWrapClamp(static_cast<S64>(nvi.ptCenterMM.x) + nMapE,
                                               static_cast<S64>(nvi.ptCenterMM.y) + nMapN);
    bMapOffset = true;
  } else {
    nvi.ptOffsetCenterMM = nvi.ptCenterMM;
  }

  if (eLayer != s_eView) {
    s_eView = eLayer;
    // Both panes are invalidated because they share one saved screen, and another layout may have
    // drawn over the columns of either.
    T_CHART_PANE_vInvalidateSaved();
  }
  // The saved copy survives small turns and sub-pixel moves.
  T_CHART_PANE_vKeepOrForgetSaved(&state, &nvi, &s_NVI, nRotation, nScale);

  const BOOLEAN bVendor = U_CHART_GENERIC_bIsChartVendor();
  bool bLoading = false;
  const FONT_DEF* pFont = s_pFont();
  // The scale bar stands at the pane's left edge, clear of the notification bar along the
  // bottom of the screen (one line, 34 rows) and of the readouts beside it.
  const S32 nScaleX = w.s32ClipLeft + 10, nScaleFloor = w.s32ClipBottom + T_CHART_SCALE_BAR_FLOOR;
  // Captures nvi by reference, so the bar follows the nPixelsPerMMM of the moment; call it only
  // once that value is settled.
  auto drawScale = [&] {
    T_CHART_vRenderChartScale(&nvi, nScaleX, T_CHART_nScaleBarCentreAbove(&nvi, nScaleFloor, pFont), pFont);
  };

  // News: a newly drawn image, or the live-chart overlay.
  bool bNews = state.bBitmapUpdateAvailable.load();
  if (!(bLeft && !s_bIsSplitChartView(CHART_SEAM(U_VIEW_eCurrentView)()))) {
    if (s_bFetchBool("CACD")) {
      // With recording off and CACD seen once, the count starts at 10 and drops by one at the end
      // of each full draw. A single pane thus redraws ten times, this draw included.
      s_nLiveChartCountdown = CHART_SEAM(U_LIVEMAPPER_bIsRecordingOn)() ? 5 : 10;
      bNews = true;
    }
    if (s_nLiveChartCountdown > 0) bNews = true;
  }
  const RENDERING_STATE eSaved = state.eSavedBitmapState;
  // Without news a finished picture is simply copied back. Centre and pixels per unit are
  // otherwise set while drawing, so they are taken from the saved view for the overlay.
  if ((eSaved == SBS_FAST_COMPLETE || eSaved == SBS_PARTIAL_PLUS_FAST_COMPLETE || eSaved == SBS_COMPLETE) && !bNews) {
    s_vCopyColumns(&pane, w.s32ClipLeft, w.s32ClipRight, false);
    nvi.ptCenterRel = s_NVI.ptCenterRel;
    nvi.nPixelsPerMMM = s_NVI.nPixelsPerMMM;
    report.bFastPath = TRUE;
  } else {
    // Cleared before the image is looked up, so an image that arrives during this draw raises the
    // flag again and is picked up by the next one.
    state.bBitmapUpdateAvailable.store(false);
    BOOLEAN bOverzoom = FALSE, bCovered = FALSE, bComplete = FALSE;
    const BOOLEAN bHasOffset = bVesselOffset ? TRUE : (bCursor ? TRUE : FALSE);
    const BOOLEAN bImage = T_CHART_bRenderingAvailable(&nvi, w.s32ClipLeft, w.s32ClipBottom, &bOverzoom, &bCovered,
                                                             &bComplete, bHasOffset, bLeft ? TRUE : FALSE);
    bool bFreshFast = false;
    bool bContinueFast = false;
    if (bImage && bCovered) {
      // An image that covers the pane but is not complete does not replace a picture already mixed
      // with a fast map; the saved one stays until the image is complete.
      if ((state.eSavedBitmapState == SBS_PARTIAL_PLUS_FAST_IN_PROGRESS ||
           state.eSavedBitmapState == SBS_PARTIAL_PLUS_FAST_COMPLETE) &&
          !bComplete) {
        s_vCopyColumns(&pane, w.s32ClipLeft, w.s32ClipRight, false);
        bContinueFast = state.eSavedBitmapState == SBS_PARTIAL_PLUS_FAST_IN_PROGRESS;
      } else {
        s_bOverzoom = bOverzoom;
        s_bNoChart = FALSE;
        drawScale();
        s_vWakeChartTask();
        // The image is good enough to stand alone, so the chart task is released and later draws
        // can use the copy until there is news.
        state.eSavedBitmapState = SBS_COMPLETE;
      }
    } else if (bImage) {
      const RENDERING_STATE e = state.eSavedBitmapState;
      // A partly covering image is completed by a new fast map if no better picture exists. A
      // finished or still growing picture is restored instead, so the pane does not fall back to
      // less than it already showed.
      if (e == SBS_NONE || e == SBS_FAST_COMPLETE || e == SBS_PARTIAL_PLUS_FAST_COMPLETE) {
        if (bVendor) {
          state.eSavedBitmapState = SBS_PARTIAL_PLUS_FAST_IN_PROGRESS;
          bFreshFast = true;
        } else {
          drawScale();
        }
      } else {
        s_vCopyColumns(&pane, w.s32ClipLeft, w.s32ClipRight, false);
        bContinueFast = e == SBS_FAST_IN_PROGRESS || e == SBS_PARTIAL_PLUS_FAST_IN_PROGRESS;
      }
    } else if (state.eSavedBitmapState != SBS_NONE) {
      s_vCopyColumns(&pane, w.s32ClipLeft, w.s32ClipRight, false);
      nvi.ptCenterRel = s_NVI.ptCenterRel;
      nvi.nPixelsPerMMM = s_NVI.nPixelsPerMMM;
      bContinueFast = state.eSavedBitmapState == SBS_FAST_IN_PROGRESS ||
                      state.eSavedBitmapState == SBS_PARTIAL_PLUS_FAST_IN_PROGRESS;
    } else {
      s_vFillPane(&pane, w);
      if (bVendor) {
        state.eSavedBitmapState = SBS_FAST_IN_PROGRESS;
        bFreshFast = true;
      } else {
        // At an unchanged scale the last known resolution is reused. Otherwise it is 2^(32 -
        // nScale), capped because scales 0 and 1 would exceed a signed 32-bit value.
        if (nScale == s_NVI.nChartScale && s_NVI.nPixelsPerMMM > 0) {
          nvi.nPixelsPerMMM = s_NVI.nPixelsPerMMM;
          nvi.ptCenterRel = s_NVI.ptCenterRel;
        } else {
          nvi.nPixelsPerMMM = static_cast<S32>(std::min<S64>(S64{1} << (32 - nScale), INT32_MAX));
        }
        drawScale();
        bLoading = true;
      }
    }
    if (bContinueFast) {
      // The lock is only tried, so drawing never waits for it. If it is taken, or the map is not
      // finished, a signal asks for another draw while the state stays in progress, and the work
      // continues there from the pane's own context.
      if (T_CHART_bTryLockChartDataShared()) {
        const ERRORCODE e = T_CHART_eRenderFastMap(&s_aFastMapContext[bLeft ? 1 : 0], &nvi, TRUE);
        T_CHART_vUnlockChartDataShared();
        if (e == 0x80000000u) {
          T_CHART_vRenderMapBorders(&nvi);
          s_vWakeChartTask();
          state.eSavedBitmapState = state.eSavedBitmapState == SBS_FAST_IN_PROGRESS ? SBS_FAST_COMPLETE
                                                                                    : SBS_PARTIAL_PLUS_FAST_COMPLETE;
        } else {
          L_SEMA_Signal(SEMA_VIEW_UPDATE);
        }
      } else {
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
      }
      drawScale();
    }
    if (bFreshFast) {
      auto powerPpm = [&] {
        S64 v = S64{1} << (32 - nScale);
        // Doubled before the cap, so the product cannot overflow: scale 14 gives 262144, or 524288
        // with bOldEyes.
        if (nvi.bOldEyes && bVendor) v *= 2;
        return static_cast<S32>(std::min<S64>(v, INT32_MAX));
      };
      // Without charts, or below scale 8, the pane gets only the grid and needs no lock. The state
      // is still complete, so the grid is not redrawn until there is news or the copy is dropped.
      if (!s_bChartsAvailable.load() || nScale < 8) {
        nvi.nPixelsPerMMM = powerPpm();
        T_CHART_vRenderLatLonLines(&nvi, FALSE);
        s_bNoChart = TRUE;
        state.eSavedBitmapState = SBS_COMPLETE;
      } else if (T_CHART_bTryLockChartDataShared()) {
        // The chart task is asked to sleep once and stays so while the fast map is built over
        // several draws. SEMA_CHART_AWAKE is set pending before the sleep signal, so an older
        // wake-up cannot end the new sleep at once.
        if (!s_bChartTaskSleeping) {
          s_bChartTaskSleeping = TRUE;
          L_SEMA_SetPending(SEMA_CHART_AWAKE);
          L_SEMA_Signal(SEMA_CHART_SLEEP);
        }
        T_CHART_vInitializeMapContext(&s_aFastMapContext[bLeft ? 1 : 0], CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
        const ERRORCODE e = T_CHART_eChooseView(CHART_FILETYPE_NV2, nScale, &nvi.ptOffsetCenterMM, &s_aFastMapContext[bLeft ? 1 : 0],
                                                &nvi.ptCenterRel, 6, nullptr, nullptr, nvi.bOldEyes);
        const MAPVIEW2& v = s_aFastMapContext[bLeft ? 1 : 0].sMapView;
        // A map view without height counts as no chart, just like a failed choice.
        if (e == 0x80000000u && v.sRightTopInMM.y != v.sLeftBottomInMM.y) {
          S64 ppm = T_CHART_nPixelsPerMMMOfMap(&s_aFastMapContext[bLeft ? 1 : 0]);
          if (nvi.bOldEyes && bVendor) ppm *= 2;
          nvi.nPixelsPerMMM = static_cast<S32>(std::min<S64>(ppm, INT32_MAX));
          if (s_bFetchBool("SCLG")) T_CHART_vRenderLatLonLines(&nvi, TRUE);
          // FALSE starts the map afresh in the context just set up; the call further above passes
          // TRUE to continue it.
          const ERRORCODE eFast = T_CHART_eRenderFastMap(&s_aFastMapContext[bLeft ? 1 : 0], &nvi, FALSE);
          if (eFast == 0x80000000u) {
            T_CHART_vRenderMapBorders(&nvi);
            s_vWakeChartTask();
            s_vPostWakeUp();
            state.eSavedBitmapState = state.eSavedBitmapState == SBS_FAST_IN_PROGRESS ? SBS_FAST_COMPLETE
                                                                                      : SBS_PARTIAL_PLUS_FAST_COMPLETE;
          } else {
            L_SEMA_Signal(SEMA_VIEW_UPDATE);
          }
          s_bNoChart = FALSE;
          s_bOverzoom = s_aFastMapContext[bLeft ? 1 : 0].sChartView.iScaling < 0 ? TRUE : FALSE;
        } else {
          nvi.nPixelsPerMMM = powerPpm();
          T_CHART_vRenderLatLonLines(&nvi, FALSE);
          T_CHART_vRenderMapBorders(&nvi);
          s_bNoChart = TRUE;
          s_vWakeChartTask();
          state.eSavedBitmapState = SBS_COMPLETE;
        }
        T_CHART_vUnlockChartDataShared();
      } else {
        // A reload holds the chart data: try again next frame.
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
      }
      drawScale();
    }
    // In layers 46 and 78 both panes would write the same item, so only the active one publishes
    // its resolution.
    if (!(( eLayer == 46 || eLayer == 78) && psWindowSpec->activeWindow != psWindowSpec->drawWindowType)) {
      H_DATABASE_bUpdateEverythingS32(FCID("ICPM"), nvi.nPixelsPerMMM, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
    }
    // Saved before the texts and the overlay are drawn. Both are drawn again on each full pass,
    // and in the copy they would leave old boat positions and messages behind.
    s_vCopyColumns(&pane, w.s32ClipLeft, w.s32ClipRight, true);
    s_NVI = nvi;
    // The pointer leads to the local pane, which is gone after the return, so it must not stay in
    // the static copy. The report below clears it for the same reason.
    s_NVI.pBitmap = nullptr;
    s_nLastWidth = width;
  }

  // State texts.
  const char* const* p1 = bMapOffset ? Map_Offset_Active : nullptr;
  // Loading takes precedence over No Chart, because without available charts the pane also sets
  // s_bNoChart.
  const char* const* p2 = (!s_bChartsAvailable.load() || bLoading) ? Loading_Charts : s_bNoChart ? No_Chart : nullptr;
  const char* const* p3 =
      s_bOverzoom && bVendor && !U_CHART_GENERIC_bIsPOSMode() ? Overzoom : nullptr;
  T_CHART_vDrawUpperRightStrings(&pane, psWindowSpec, width, p1, p2, p3);
  s_vRecordTexts(&report, p1, p2, p3);

  // Navigation overlay.
  const bool bActive = psWindowSpec->activeWindow == psWindowSpec->drawWindowType;
  const bool bSplit = s_bIsSplitChartView(eLayer);
  CHART_SEAM(T_NAV_vDrawChartOverlay)(&nvi, (bSplit && !bActive) ? FALSE : TRUE, bLeft ? TRUE : FALSE);
  report.nvi = nvi;
  report.nvi.pBitmap = nullptr;
  report.eState = state.eSavedBitmapState;

  // The inactive pane of these two layers neither reports its centre nor counts down the
  // live-chart redraws, unless the current view is a sonar split.
  if ((eLayer == 46 || eLayer == 78) && !bActive && !s_bIsSonarSplit(CHART_SEAM(U_VIEW_eCurrentView)())) return;

  // The live-chart centre.
  const U32 u32Now = static_cast<U32>(CHART_SEAM(L_CLOCK_qwGetTimeInMillis)());
  // The unsigned difference stays right when the counter wraps: from 0xFFFFFF00 to 0x100 is 512
  // ms. The time is renewed even if nothing is sent, so the position is checked at most about
  // twice a second.
  if (!s_bLiveChartSent || u32Now - s_u32LastLiveChartMs > 500) {
    s_u32LastLiveChartMs = u32Now;
    POSITION pos{};
    if (nv_MeterToDegr(&nvi.ptOffsetCenterMM, &pos) == 0x80000000u &&
        (!s_bLiveChartSent || std::fabs(pos.lat - s_LastLiveChartPosition.lat) > 0.001 ||
         std::fabs(pos.lon - s_LastLiveChartPosition.lon) > 0.001)) {
      CHART_SEAM(U_LIVEMAPPER_vUpdateChartCenterPosition)(pos.lat, pos.lon);
      s_LastLiveChartPosition = pos;
      s_bLiveChartSent = true;
    }
  }
  if (s_nLiveChartCountdown > 0) s_nLiveChartCountdown--;
}

BOOLEAN T_CHART_PANE_bLastDraw(BOOLEAN bLeftPane, T_CHART_PANE_REPORT* pReport) {
  const int i = bLeftPane ? 1 : 0;
  // FALSE until the pane has been drawn once, so a caller never receives an empty report as a real
  // one.
  if (!s_abReported[i] || pReport == nullptr) return FALSE;
  *pReport = s_aReport[i];
  return TRUE;
}

// The saved pixels and old reports stay in memory, but SBS_NONE and the cleared s_abReported
// entries keep them from being used.
void T_CHART_PANE_vResetForTest(void) {
  s_stateMain.bInvalidateSavedBitmap.store(false);
  s_stateMain.bBitmapUpdateAvailable.store(false);
  s_stateMain.eSavedBitmapState = SBS_NONE;
  s_stateLeft.bInvalidateSavedBitmap.store(false);
  s_stateLeft.bBitmapUpdateAvailable.store(false);
  s_stateLeft.eSavedBitmapState = SBS_NONE;
  s_NVI = NAV_VIEW_INFO{};
  s_nLastWidth = -1;
  s_eView = -2;
  s_bOverzoom = s_bNoChart = s_bChartTaskSleeping = FALSE;
  s_aFastMapContext[0] = s_aFastMapContext[1] = MAPCONTEXT2{};
  s_nLiveChartCountdown = 0;
  s_u32LastLiveChartMs = 0;
  s_bLiveChartSent = false;
  s_LastLiveChartPosition = POSITION{};
  s_abReported[0] = s_abReported[1] = false;
}

// Saves or restores a rectangle with inclusive edges, counted from the bottom of the screen. It
// changes neither the pane states nor s_NVI, so whoever saves pixels here changes what the next
// fast copy shows.
void T_CHART_PANE_vCopySavedRect(BITMAP* pBitmap, S32 left, S32 bottom, S32 right, S32 top, BOOLEAN bSave) {
  if (pBitmap == nullptr || pBitmap->pBuffer == nullptr) return;
  const S32 rows = std::min<S32>(pBitmap->pixels_high_full_screen, G_SCREEN_HEIGHT);
  left = std::max<S32>(left, 0);
  right = std::min<S32>(right, std::min<S32>(G_SCREEN_WIDTH, static_cast<S32>(pBitmap->__u32PixelWidthOfBuffer)) - 1);
  bottom = std::max<S32>(bottom, 0);
  top = std::min<S32>(top, rows - 1);
  if (right < left || top < bottom) return;
  U16* pScreen = reinterpret_cast<U16*>(pBitmap->pBuffer);
  const size_t stride = pBitmap->__u32PixelWidthOfBuffer;
  const size_t n = static_cast<size_t>(right - left + 1);
  // Buffers hold the top row first.
  for (S32 y = bottom; y <= top; y++) {
    // Turns the upward y into a buffer row: with a height of 480, y 0 is row 479 and y 479 is row
    // 0.
    const S32 r = pBitmap->pixels_high_full_screen - 1 - y;
    if (r < 0 || r >= G_SCREEN_HEIGHT || static_cast<U32>(r) >= pBitmap->__u32PixelHeightOfBuffer) continue;
    U16* pRow = pScreen + static_cast<size_t>(r) * stride + left;
    U16* pSaved = s_SavedBuffer + static_cast<size_t>(r) * G_SCREEN_WIDTH + left;
    if (bSave) std::memcpy(pSaved, pRow, n * 2);
    else std::memcpy(pRow, pSaved, n * 2);
  }
}

S32 T_CHART_PANE_eLastView(void) { return s_eView; }
// Sets the layer without invalidating anything, so a following draw of that same layer may still
// use the saved copies.
void T_CHART_PANE_vSetLastView(S32 eView) { s_eView = eView; }
