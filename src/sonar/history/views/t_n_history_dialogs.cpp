/*
 * Opens and draws the three enhance dialogs from one table of specifications, and answers small
 * queries for other tasks. A create action marks its dialog open, then registers keys and a draw
 * layer. The layer's draw function fetches the stored items anew on each draw, so a changed
 * setting shows up without being passed in here. Labels are cached per dialog and reloaded when
 * the history task raises that dialog's flag under RES_S_INFO. Heading-offset editing also starts
 * here, once the view, the pane and the state of the 360 unit allow it.
 */
#include "sonar/history/views/t_n_history_dialogs.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/views/t_n_history_keys.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "ui/info/t_info_box.h"
#include "ui/menu/t_menu_open.h"
#include "ui/dialog/t_messagebox.h"
#include "ui/menu/u_menu.h"
#include "ui/menu/u_menu_controls.h"
#include "gfx/text/u_wstring.h"
#include "sonar/sonar_seams.h"

#define TEXT(name, text) const char* const name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(text)

namespace {


// Atomic because one task writes it while others read it without a lock. It starts TRUE, so a
// query made before the first tone reports that none is playing.
std::atomic<BOOLEAN> s_bToneComplete{TRUE};

TEXT(Change_To_360, "Change to a 360 sonar view before adjusting the installation settings");

// ---- The enhance dialogs' texts and items
TEXT(SI_Enhance, "SI Enhance");
TEXT(DI_Enhance, "DI Enhance");
TEXT(Sweep_Enhance, "360 Enhance");
TEXT(Sensitivity, "Sensitivity");
TEXT(Contrast, "Contrast");
TEXT(Sharpness, "Sharpness");
TEXT(Contour_Mode, "Contour Mode");
TEXT(Off, "Off");
TEXT(Low, "Low");
TEXT(Med, "Med");
TEXT(High, "High");
TEXT(On, "On");

constexpr U32 TEXT_BYTES = 160;  // room for the longest label in a 16-bit language
constexpr U32 SHARPNESS_TEXTS = 4, CONTOUR_TEXTS = 2;
const DB_TEXT_TABLE s_apSharpness[SHARPNESS_TEXTS] = {Off, Low, Med, High};
const DB_TEXT_TABLE s_apContour[CONTOUR_TEXTS] = {Off, On};

// Holds what differs between the dialogs, so that s_vCreate and s_vRender can serve all three. The
// flag is a pointer to member because each dialog has its own flag in the history copies and
// clears just that one.
struct DIALOG_SPEC {
  LAYER_ID eLayer;
  DB_TEXT_TABLE pTitle;
  // Indexed directly by the row number, which counts from 1; the drawing loop does not touch entry
  // 0.
  FOURCHARID aItems[5];  // entry 0 empty, 1-4 the rows' items
  U32 u32Rows;
  BOOLEAN bSignedSensitivity;  // stored -10 to 20, drawn as value + 11 on 1 to 31
  BOOLEAN T_N_HISTORY_COPIES::*pbNeedsInit;
  DRAW_FUNCTION* pfnDraw;
};
// Indexed by ENHANCE_DIALOG, as is s_aTexts, so the order of the entries has to match that
// enumeration.
const DIALOG_SPEC s_aSpec[3] = {
    {SI_ENHANCE_LAYER, SI_Enhance, {0, FCID("SSSS"), FCID("SSSN"), FCID("SSSL"), FCID("SITM")}, 4, TRUE,
     &T_N_HISTORY_COPIES::bEnhanceModeNeedsInit, T_N_HISTORY_vRenderSiEnhance},
    {DI_ENHANCE_LAYER, DI_Enhance, {0, FCID("SDSS"), FCID("SDSN"), FCID("SDSL"), FCID("SDCM")}, 3, TRUE,
     &T_N_HISTORY_COPIES::bDiEnhanceModeNeedsInit, T_N_HISTORY_vRenderDiEnhance},
    {SWEEP_ENHANCE_LAYER, Sweep_Enhance, {0, FCID("SMSS"), FCID("SMSN"), FCID("SMSL"), FCID("SMTM")}, 4, FALSE,
     &T_N_HISTORY_COPIES::bSweepEnhanceModeNeedsInit, T_N_HISTORY_vRenderSweepEnhance},
};

// The texts of one dialog in the language of its last refresh.
struct DIALOG_TEXTS {
  BOOLEAN bLoaded;
  char acTitle[TEXT_BYTES];
  char aacLabel[4][TEXT_BYTES];
  char aacSharpness[SHARPNESS_TEXTS][TEXT_BYTES];
  char aacContour[CONTOUR_TEXTS][TEXT_BYTES];
};
// Filled and read while drawing, without a lock of its own; this relies on the draw functions
// sharing one task.
DIALOG_TEXTS s_aTexts[3];

// Leaves the text in pDest whether U_MENU_pcText built it there or returned a pointer to another
// place. The two zero bytes at the end terminate both 8-bit and 16-bit text, so a copy holds at
// most 158 bytes, or 79 wide characters.
void s_vCopy(char* pDest, DB_TEXT_TABLE table) {
  const char* p = U_MENU_pcText(table, pDest, TEXT_BYTES);
  if (p == nullptr) {
    pDest[0] = pDest[1] = '\0';
  } else if (p != pDest) {
    U_WSTRING_vw_strncpy(pDest, p, TEXT_BYTES - 2, FALSE);
    pDest[TEXT_BYTES - 2] = pDest[TEXT_BYTES - 1] = '\0';
  }
}

void s_vRefreshTexts(ENHANCE_DIALOG e) {
  const DIALOG_SPEC& spec = s_aSpec[e];
  DIALOG_TEXTS& t = s_aTexts[e];
  // The history task sets the flag under RES_S_INFO when the language changes.
  L_MUTEX_LockWait(RES_S_INFO);
  BOOLEAN& bNeedsInit = T_N_HISTORY_pCopies()->*spec.pbNeedsInit;
  // The flag is read and cleared in one locked step, before the texts are loaded. A language
  // change that arrives during the loading sets it again and is picked up by the next draw.
  const bool refresh = !t.bLoaded || bNeedsInit;
  bNeedsInit = FALSE;
  L_MUTEX_Unlock(RES_S_INFO);
  if (!refresh) return;
  s_vCopy(t.acTitle, spec.pTitle);
  const DB_TEXT_TABLE labels[4] = {Sensitivity, Contrast, Sharpness, Contour_Mode};
  for (U32 k = 0; k < 4; k++) s_vCopy(t.aacLabel[k], labels[k]);
  for (U32 k = 0; k < SHARPNESS_TEXTS; k++) s_vCopy(t.aacSharpness[k], s_apSharpness[k]);
  for (U32 k = 0; k < CONTOUR_TEXTS; k++) s_vCopy(t.aacContour[k], s_apContour[k]);
  t.bLoaded = TRUE;
}

U32 s_u32Item(FOURCHARID id) {
  // Preset to 0 because the result of the fetch is not checked: an item that yields nothing is
  // shown as 0, or as Off in the text rows.
  U32 u = 0;
  H_DATABASE_bFetchU32(id, &u, nullptr, nullptr);
  return u;
}

// A number as shown: "%d", widened in the 16-bit languages.
void s_vNumber(char* pBuffer, U32 u32Bytes, S32 s32Value) {
  // Prints into half of the buffer because widening in place doubles the length: 32 bytes leave 15
  // characters and a terminator.
  snprintf(pBuffer, u32Bytes / 2, "%d", static_cast<int>(s32Value));
  if (U_WSTRING_bIsUnicodeLanguage()) U_WSTRING_vReplaceNarrowWithWide(pBuffer);
}

void s_vPutRight(BITMAP* pBitmap, const FONT_DEF* pFont, U32 u32Entry, const char* pText, S32 s32Right, S32 s32Y) {
  U_MENU_vText(pBitmap, u32Entry, s32Right - U_MENU_s32TextWidth(pFont, pText), s32Y, pFont, pText);
}

// The bar works on unsigned values, so a signed setting is passed in shifted and its true end
// labels are given separately. The value is clamped to the range before it is drawn.
void s_vBar(BITMAP* pBitmap, S32 x, S32 y, S32 s32Value, S32 s32Min, S32 s32Max, S32 s32LabelMin, S32 s32LabelMax) {
  M_PROGRESS_BAR_PARAMETERS bar = {};
  bar.minValue = DB_VALUE_U32(static_cast<U32>(s32Min));
  bar.maxValue = DB_VALUE_U32(static_cast<U32>(s32Max));
  bar.stepValue = DB_VALUE_U32(1);
  snprintf(bar.minString, sizeof bar.minString, "%d", static_cast<int>(s32LabelMin));
  snprintf(bar.maxString, sizeof bar.maxString, "%d", static_cast<int>(s32LabelMax));
  const U32 value = static_cast<U32>(std::clamp(s32Value, s32Min, s32Max));
  U_MENU_vDrawControlProgressBar(pBitmap, POINT{x, y}, DB_VALUE_U32(value), &bar, DF_UNSIGNED32, 132, 24);
}

void s_vRender(ENHANCE_DIALOG e, BITMAP* pBitmap) {
  if (pBitmap == nullptr) return;
  const DIALOG_SPEC& spec = s_aSpec[e];
  s_vRefreshTexts(e);
  const DIALOG_TEXTS& t = s_aTexts[e];

  const S32 origin = static_cast<S32>(SONAR_SEAM(T_INFO_u32XOrigin)());
  // Centre of the space between the info boxes and column 758, used as the left edge: with origin
  // 0 the dialog starts at column 379.
  const S32 x0 = origin + (758 - origin) / 2;
  // A title strip of 33 rows plus 54 per setting: 33 + 4 * 54 = 249 and 33 + 3 * 54 = 195.
  const S32 height = spec.u32Rows == 4 ? 249 : 195;
  const S32 titleY = height - 33;
  U_MENU_vOutline(pBitmap, 32, x0, 0, 266, height);
  U_MENU_vFill(pBitmap, 237, x0 + 1, 1, 264, height - 2);
  U_MENU_vFill(pBitmap, 238, x0 + 1, titleY, 264, 31);
  U_MENU_vLine(pBitmap, U_MENU_Color(239), x0 + 1, titleY + 30, x0 + 264, titleY + 30);
  U_MENU_vLine(pBitmap, U_MENU_Color(236), x0 + 1, titleY, x0 + 264, titleY);
  U_MENU_vLine(pBitmap, U_MENU_Color(32), x0 + 1, titleY - 1, x0 + 264, titleY - 1);
  U_MENU_vText(pBitmap, 35, x0 + 9, titleY + 8, U_MENU_pFont(19, TRUE), t.acTitle);

  const FONT_DEF* pLabelFont = U_MENU_pFont(17, FALSE);
  const FONT_DEF* pValueFont = U_MENU_pFont(17, TRUE);
  const U32 edited = T_N_HISTORY_u32EnhanceDialogRow(e);
  const S32 right = x0 + 254;
  for (U32 row = 1; row <= spec.u32Rows; row++) {
    // The y axis points up, so later rows have smaller coordinates. With four rows titleY is 216:
    // row 1 has its label at 194 and its base at 162, row 4 at 32 and 0.
    const S32 labelY = titleY - 22 - 54 * static_cast<S32>(row - 1);
    const S32 sepY = labelY - 32;
    U_MENU_vText(pBitmap, 35, x0 + 10, labelY, pLabelFont, t.aacLabel[row - 1]);
    if (row < spec.u32Rows) U_MENU_vLine(pBitmap, U_MENU_Color(236), x0 + 10, sepY, right, sepY);

    const U32 stored = s_u32Item(spec.aItems[row]);
    char acNumber[32];
    const char* pValue = nullptr;
    if (row <= 2) {
      s_vNumber(acNumber, sizeof acNumber, static_cast<S32>(stored));
      pValue = acNumber;
    } else if (row == 3) {
      // An index past the table falls back to the last text, so a stored 7 reads High.
      pValue = t.aacSharpness[std::min<U32>(stored, SHARPNESS_TEXTS - 1)];
    } else {
      pValue = t.aacContour[std::min<U32>(stored, CONTOUR_TEXTS - 1)];
    }

    // A row not being edited shows its value below the label. The edited row moves it up beside
    // the label, which frees the lower part for the bar.
    if (row != edited) {
      s_vPutRight(pBitmap, pValueFont, 241, pValue, right, sepY + 8);
      continue;
    }
    s_vPutRight(pBitmap, pValueFont, 241, pValue, right, labelY);
    if (row == 1 && spec.bSignedSensitivity) {
      // Shifted by 11 to stay positive: a stored -10 is drawn as 1, 0 as 11 and 20 as 31.
      s_vBar(pBitmap, x0 + 67, sepY, static_cast<S32>(stored) + 11, 1, 31, -10, 20);
    } else if (row <= 2) {
      // Stored values beyond the bar's range (a settings file, a peer) stay on the bar.
      const S32 value = stored > 20 ? 20 : static_cast<S32>(stored);
      // The limit compares unsigned, so a negative stored value also ends up at 20, while 0 is
      // raised to 1 by the clamp in s_vBar.
      s_vBar(pBitmap, x0 + 67, sepY, value, 1, 20, 1, 20);
    }
    // Three nested one-pixel outlines make a thick frame: 264 by 54, 262 by 52 and 260 by 50.
    for (S32 k = 0; k < 3; k++)
      U_MENU_vOutline(pBitmap, 241, x0 + 1 + k, sepY + k, 264 - 2 * k, 54 - 2 * k);
  }
}

// Sets the dialog's state before its keys and layer are registered, so that a key press or draw
// that follows at once finds it open. The menus are removed last.
void s_vCreate(ENHANCE_DIALOG e) {
  const DIALOG_SPEC& spec = s_aSpec[e];
  SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  T_N_HISTORY_vSetEnhanceDialog(e, TRUE, 0);
  SONAR_SEAM(U_KEYBOARD_bRegisterKeys)(M_HISTORY, HISTORY_KEYS_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                               REGISTER_DIALOG_BOX);
  SONAR_SEAM(U_KEYBOARD_bRegisterKeys)(M_HISTORY, HISTORY_KEY_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  SONAR_SEAM(U_VIEW_bRegisterLayer)(spec.pfnDraw, spec.eLayer, static_cast<LAYER_ID>(-1), 0, 0, TRUE, nullptr, nullptr,
                            nullptr);
  SONAR_SEAM(T_MENU_vRemoveMenus)();
}

}  // namespace


void T_N_HISTORY_vCreateSiEnhanceDialog(void) { s_vCreate(ENHANCE_DIALOG_SI); }
void T_N_HISTORY_vCreateDiEnhanceDialog(void) { s_vCreate(ENHANCE_DIALOG_DI); }
void T_N_HISTORY_vCreateSweepEnhanceDialog(void) { s_vCreate(ENHANCE_DIALOG_360); }
// The window specification is ignored, since the dialog places itself from the info box origin.
void T_N_HISTORY_vRenderSiEnhance(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  s_vRender(ENHANCE_DIALOG_SI, pBitmap);
}
void T_N_HISTORY_vRenderDiEnhance(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  s_vRender(ENHANCE_DIALOG_DI, pBitmap);
}
void T_N_HISTORY_vRenderSweepEnhance(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  s_vRender(ENHANCE_DIALOG_360, pBitmap);
}

void T_N_HISTORY_vSetHeadingOffsetStartArea(void) {
  const LAYER_ID v = SONAR_SEAM(U_VIEW_eCurrentView)();
  // The full 360 view qualifies by itself; the two combined views qualify when the right pane is
  // the current one.
  const bool b360 = v == SONAR_PPI_DISPLAY_VIEW_PRIORITY ||
                    ((v == SONAR_PPI_PLUS_2D_VIEW_PRIORITY || v == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY) &&
                     SONAR_SEAM(U_VIEW_eCurrentSplit)() == SPLIT_RIGHT_WINDOW);
  if (!b360) {
    SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    SONAR_SEAM(T_MESSAGEBOX_vSetupBasicMessage)(T_MESSAGEBOX_pcText(Change_To_360), 5);
    return;
  }
  // Refused with a click alone, unlike the wrong view, when the unit is not deployed, editing is
  // already on or the sweep is not off.
  if (!s_bMSSDeployed || s_u32360HeadingOffsetEnabled != 0 || s_MSSObject.SweepingSetting != SWEEP_SETTING_OFF) {
    SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  // Editing starts from a centred, full picture, so an earlier cursor offset or partial view is
  // dropped first.
  s_PPIDisplayDescriptor.s32CursorOffset = POINT{0, 0};
  s_u32PPIViewOffset = PPI_VIEW_FULL;
  SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  SONAR_SEAM(U_MENU_vClearMenus)();
  SONAR_SEAM(U_KEYBOARD_bRegisterKeys)(M_HISTORY, HISTORY_KEY_EXIT, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
  SONAR_SEAM(U_KEYBOARD_bRegisterKeys)(M_HISTORY, HISTORY_KEY_INFO, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
  H_DATABASE_bUpdateEverythingU32(FCID("MHLE"), 1, 2, D_UNSIGNED32, nullptr, DB_NEVER_EXPIRES);
}

void T_N_HISTORY_vCreateSiSweepDialog(void) { SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD); }
void T_N_HISTORY_vSetSweepSpeed(void) { SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD); }

U8 T_N_HISTORY_u8CurrentSITransducer(void) {
  // Keeps the low 8 bits: a selection of 258 (0x102) gives 2.
  return static_cast<U8>(T_N_HISTORY_pCopies()->au32TransducerSelect[2] & 0xFF);
}

BOOLEAN T_N_HISTORY_bIsSideOrDownView(LAYER_ID eView) {
  // Combined views count as soon as one pane shows imaging. A new imaging view must be listed
  // here, or it falls to the default and is reported as FALSE.
  switch (eView) {
    case DAVIDEVUZAV_VIEW_PRIORITY:
    case SONAR_SIDEVIEW:
    case DAVIDEVUZAV_PLUS_2D_VIEW_PRIORITY:
    case SONAR_SIDESCAN_PLUS_2D_PRIORITY:
    case DAVIDEVUZAV_PLUS_SIDESCAN_VIEW_PRIORITY:
    case SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY:
    case DAVIDEVUZAV_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY:
    case SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY:
    case SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY:
    case CHART_PLUS_DAVIDEVUZAV_VIEW_PRIORITY:
    case CHART_PLUS_SIDESCAN_VIEW_PRIORITY:
    case CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY:
    case CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY:
    case CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY: return TRUE;
    default: return FALSE;
  }
}

void T_N_HISTORY_vUpdateToneState(BOOLEAN bComplete) { s_bToneComplete = bComplete; }
BOOLEAN T_N_HISTORY_bToneComplete(void) { return s_bToneComplete; }
