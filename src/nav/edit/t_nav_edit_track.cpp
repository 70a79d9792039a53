// The current-track appearance and track-defaults dialogs: set-ups, keys, saving and drawing.
#include "nav/edit/t_nav_edit_track.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "nav/edit/t_nav_edit_draw.h"
#include "nav/manager/t_nav_alphabet.h"
#include "nav/manager/t_nav_conf.h"
#include "nav/store/t_nav_twr.h"
#include "nav/nav_seams.h"

// Runs three track dialogs and one track list on a single edit record, s_TrkEdit, and a single
// list record, s_TrkSel, both guarded by RES_NAV_EDIT. A set-up function clears its record, loads
// the stored values and opens the frame state; the key function then moves a row state and changes
// values in memory only. Nothing reaches the database or the track store until a save function
// runs, from the Save row or as the answer to a confirmation question. The renderers work from the
// same records, so the row rules in the key functions and in the drawing have to agree. Key
// functions call save and select functions that take the lock again, so the mutex must allow
// re-entry by its owner.
extern COLOR* const gCOLOR_pcolColorTable;

namespace {

// One record serves the current-track, defaults and track edit dialogs, so opening one of them
// discards the unsaved changes of another. u32ColorSetting and bUseRandomColor matter to the
// defaults dialog alone; the other two work on u32ActualColor.
TRK_EDIT s_TrkEdit;
U32 s_u32RandomReal(void) { return static_cast<U32>(std::rand() % 15); }
// The source of the random default colour, replaceable through T_NAV_EDIT_vSetTrackRandom. The
// caller reduces the result to a colour number, so a replacement may return any U32.
U32 (*s_pfnRandom)(void) = s_u32RandomReal;

const char* const Current_Track[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Current Track");
const char* const Default_Track[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Default Track");
const char* const Save_Changes[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Save Changes?");
const char* const Visibility[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Visibility");
const char* const Style[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Style");
const char* const Color[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Color");
const char* const Save[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Save");
const char* const Hidden[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Hidden");
const char* const Visible[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Visible");
const char* const Random[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Random");
const char* const Trackpoints[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Trackpoints");

struct EDIT_LOCK : L_MUTEX_SCOPE {
  EDIT_LOCK() : L_MUTEX_SCOPE(RES_NAV_EDIT) {}
};

// Reads a U32 setting and falls back to the default when the fetch fails or the value is flagged
// invalid. The default is assigned again in that case because the fetch was handed v and may have
// written to it.
U32 s_u32Fetch(FOURCHARID id, U32 u32Default, BOOLEAN* pbValid = nullptr) {
  U32 v = u32Default;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(id, &v, &bValid, nullptr) || !bValid) v = u32Default;
  if (pbValid != nullptr) *pbValid = bValid;
  return v;
}

// Style 0 has no colour, so the Color row is neither reachable nor drawn for it. The key handling
// and both renderers ask this function, which keeps navigation and picture in step.
bool s_bHasColour(U32 u32Style) { return u32Style >= 1 && u32Style <= MAX_TRACK_STYLE; }

// Settings that index the tables are brought into their ranges.
void s_vClampValues(void) {
  // An out-of-range value falls back to 0, not to the nearest limit: a stored style of
  // MAX_TRACK_STYLE + 1 opens as style 0. The limits themselves are valid values, which is why the
  // icon tables have one entry more than the limit.
  if (s_TrkEdit.u32Style > MAX_TRACK_STYLE) s_TrkEdit.u32Style = 0;
  if (s_TrkEdit.u32ActualColor > MAX_TRACK_COLOR_OPTIONS) s_TrkEdit.u32ActualColor = 0;
  if (s_TrkEdit.u32ColorSetting > MAX_DEFAULT_TRACK_COLORS) s_TrkEdit.u32ColorSetting = 0;
}

// The common end of the two settings dialogs; call it after the values are loaded, because it
// clamps them. The callbacks are cleared since these dialogs report to nobody, and the frame is
// opened last, when the record is complete. The parameter eState is the frame's state, while
// s_TrkEdit.eState is the selected row.
void s_vOpen(NAV_EDIT_STATE eState, DB_TEXT_TABLE pTitle) {
  s_TrkEdit.eState = TRK_EDIT_VISIBILITY;
  s_TrkEdit.nPosition = 0;
  s_TrkEdit.nLang = static_cast<U32>(nCurrentLanguage());
  s_TrkEdit.pSave = nullptr;
  s_TrkEdit.pCancel = nullptr;
  s_TrkEdit.bDirty = FALSE;
  s_TrkEdit.bVisibleDirty = s_TrkEdit.bColorDirty = s_TrkEdit.bStyleDirty = FALSE;
  s_vClampValues();
  T_NAV_EDIT_vOpen(eState, pTitle, nullptr);
}

// Closes the dialog before the callback, so a callback can open another dialog without having it
// closed again. The index is copied first because such a dialog may overwrite s_TrkEdit. The
// callback runs while the caller still holds RES_NAV_EDIT.
void s_vCloseAndCall(void (*pfn)(U32)) {
  const U32 nIndex = s_TrkEdit.nIndex;
  T_NAV_EDIT_vClose();
  if (pfn != nullptr) pfn(nIndex);
  T_NAV_EDIT_vClick(TRUE);
}

// The dialog stays open behind the question; the answer functions close it. Here the save function
// is passed before the cancel function, the reverse of the message box calls further down.
void s_vAskSave(NAV_EDIT_STATE eState) {
  T_NAV_CONF_vSetup(T_NAV_EDIT_pcText(Save_Changes, s_TrkEdit.nLang),
                                   eState == NAV_EDIT_TRACK_DEFAULT ? T_NAV_vEDTSave : T_NAV_vECTSave,
                                   T_NAV_vETCancel);
}

// A refused change: the bad click, then (as after every cursor key in a row) the good one.
BOOLEAN s_bRefused(void) {
  T_NAV_EDIT_vClick(FALSE);
  return TRUE;
}

}  // namespace

TRK_EDIT T_NAV_EDIT_sGetTrackEdit(void) {
  EDIT_LOCK lock;
  return s_TrkEdit;
}
// Null brings back the built-in generator, so s_pfnRandom can be called without a check.
void T_NAV_EDIT_vSetTrackRandom(U32 (*pfnRandom)(void)) { s_pfnRandom = pfnRandom != nullptr ? pfnRandom : s_u32RandomReal; }

// Loads the appearance of the track being recorded. A missing or invalid SCTV counts as visible,
// and a missing style or colour counts as 0.
void T_NAV_EDIT_vCurrentTrackAppearanceSetup(void) {
  EDIT_LOCK lock;
  std::memset(&s_TrkEdit, 0, sizeof s_TrkEdit);
  BOOLEAN bValid = FALSE;
  BOOLEAN bVisible = TRUE;
  if (!H_DATABASE_bFetchBoolean(FCID("SCTV"), &bVisible, &bValid, nullptr) || !bValid) bVisible = TRUE;
  s_TrkEdit.bVisible = bVisible ? TRUE : FALSE;
  s_TrkEdit.u32Style = s_u32Fetch(FCID("SNCP"), 0);
  s_TrkEdit.u32ActualColor = s_u32Fetch(FCID("SNCC"), 0);
  s_TrkEdit.bUseRandomColor = FALSE;
  s_vOpen(NAV_EDIT_CURRENT_TRACK_APPEARANCE, Current_Track);
}

void T_NAV_EDIT_vTrackDefaultsSetup(void) {
  EDIT_LOCK lock;
  std::memset(&s_TrkEdit, 0, sizeof s_TrkEdit);
  // Unlike SCTV, this flag is stored as a U32: any non-zero value means visible, and a missing one
  // means hidden.
  s_TrkEdit.bVisible = s_u32Fetch(FCID("SNDV"), 0) != 0 ? TRUE : FALSE;
  s_TrkEdit.u32Style = s_u32Fetch(FCID("SNDS"), 0);
  s_TrkEdit.u32ColorSetting = s_u32Fetch(FCID("SNRC"), 0);
  // The setting just past the last fixed colour, MAX_DEFAULT_TRACK_COLORS, stands for Random.
  // Testing before the clamp in s_vOpen does no harm: a larger value gives FALSE here and becomes
  // colour 0 there.
  s_TrkEdit.bUseRandomColor = s_TrkEdit.u32ColorSetting == MAX_DEFAULT_TRACK_COLORS ? TRUE : FALSE;
  s_TrkEdit.u32ActualColor = s_u32Fetch(FCID("SNDC"), 0);
  s_vOpen(NAV_EDIT_TRACK_DEFAULT, Default_Track);
}

// Writes only the settings whose own flag is set, so untouched ones keep their stored value, or
// stay absent if they were never stored.
void T_NAV_vECTSave(void) {
  EDIT_LOCK lock;
  if (s_TrkEdit.bStyleDirty) H_DATABASE_bUpdateValueU32(FCID("SNCP"), s_TrkEdit.u32Style, 2);
  if (s_TrkEdit.bColorDirty) H_DATABASE_bUpdateValueU32(FCID("SNCC"), s_TrkEdit.u32ActualColor, 2);
  if (s_TrkEdit.bVisibleDirty) H_DATABASE_bUpdateValueBoolean(FCID("SCTV"), s_TrkEdit.bVisible, 2);
  s_vCloseAndCall(s_TrkEdit.pSave);
}

void T_NAV_vEDTSave(void) {
  EDIT_LOCK lock;
  // TRUE is stored as all ones, which the set-up reads back as non-zero.
  if (s_TrkEdit.bVisibleDirty) H_DATABASE_bUpdateValueU32(FCID("SNDV"), s_TrkEdit.bVisible ? 0xFFFFFFFFu : 0u, 2);
  if (s_TrkEdit.bStyleDirty) H_DATABASE_bUpdateValueU32(FCID("SNDS"), s_TrkEdit.u32Style, 2);
  // Both colour values go out together: SNRC keeps the choice, including Random, and SNDC the
  // colour that choice gave. Writing just one would leave a random choice without its drawn
  // colour, or a fixed choice with an old one.
  if (s_TrkEdit.bColorDirty) {
    H_DATABASE_bUpdateValueU32(FCID("SNRC"), s_TrkEdit.u32ColorSetting, 2);
    H_DATABASE_bUpdateValueU32(FCID("SNDC"), s_TrkEdit.u32ActualColor, 2);
  }
  s_vCloseAndCall(s_TrkEdit.pCancel);
}

void T_NAV_vETCancel(void) {
  EDIT_LOCK lock;
  s_vCloseAndCall(s_TrkEdit.pCancel);
}

// Returns TRUE when the key was used up and FALSE for keys other than EXIT and the cursor, which
// are left to the caller. Up and down move between rows, left and right change the value, and EXIT
// asks about saving only if something changed.
BOOLEAN T_NAV_EDIT_bTrackAppearanceKeys(NAV_EDIT_STATE eState, MSG_KEY_CHANGE* pMsg) {
  EDIT_LOCK lock;
  TRK_EDIT& t = s_TrkEdit;
  const bool bDefaults = eState == NAV_EDIT_TRACK_DEFAULT;
  if (pMsg->key == KEY_BIT_EXIT) {
    switch (t.eState) {
      case TRK_EDIT_VISIBILITY:
      case TRK_EDIT_STYLE:
      case TRK_EDIT_COLOR:
      case TRK_EDIT_SAVE:
        if (t.bDirty) {
          s_vAskSave(eState);
          T_NAV_EDIT_vClick(TRUE);
        } else {
          s_vCloseAndCall(t.pCancel);
        }
        return TRUE;
      // A row state that does not belong to this dialog closes it with no question and no
      // callback.
      default:
        T_NAV_EDIT_vClose();
        T_NAV_EDIT_vClick(TRUE);
        return TRUE;
    }
  }
  if (pMsg->key != KEY_BIT_CURSOR) return FALSE;
  const CURSOR_POSITION dir = pMsg->cursor;
  // Past this test dir is one of the four main directions, so each final else below stands for
  // exactly the one that remains.
  if (dir != CURSOR_NORTH && dir != CURSOR_EAST && dir != CURSOR_SOUTH && dir != CURSOR_WEST) {
    T_NAV_EDIT_vClick(TRUE);
    return TRUE;
  }
  // Sets the flag of one setting, which decides what is written, together with bDirty, which
  // decides whether EXIT asks. A new value row needs both.
  auto change = [&](BOOLEAN& flag) {
    flag = TRUE;
    t.bDirty = TRUE;
  };
  switch (t.eState) {
    case TRK_EDIT_VISIBILITY:
      if (dir == CURSOR_EAST) {
        // A refusal does not leave the function: control runs on to the common click at the end,
        // so the bad tone is followed by the good one.
        if (t.bVisible) s_bRefused();
        else {
          t.bVisible = TRUE;
          change(t.bVisibleDirty);
        }
      } else if (dir == CURSOR_WEST) {
        if (!t.bVisible) s_bRefused();
        else {
          t.bVisible = FALSE;
          change(t.bVisibleDirty);
        }
      } else if (dir == CURSOR_SOUTH) {
        // With the current track hidden, its Style and Color rows are not drawn, so the cursor
        // goes straight to Save. The defaults dialog keeps both rows even when the default is
        // hidden.
        t.eState = (bDefaults || t.bVisible) ? TRK_EDIT_STYLE : TRK_EDIT_SAVE;
      }
      break;
    case TRK_EDIT_STYLE:
      if (dir == CURSOR_NORTH) t.eState = TRK_EDIT_VISIBILITY;
      else if (dir == CURSOR_EAST) {
        if (t.u32Style >= MAX_TRACK_STYLE) s_bRefused();
        else {
          t.u32Style++;
          change(t.bStyleDirty);
        }
      } else if (dir == CURSOR_WEST) {
        if (t.u32Style == 0) s_bRefused();
        else {
          t.u32Style--;
          change(t.bStyleDirty);
        }
      } else {
        t.eState = s_bHasColour(t.u32Style) ? TRK_EDIT_COLOR : TRK_EDIT_SAVE;
      }
      break;
    case TRK_EDIT_COLOR:
      if (dir == CURSOR_NORTH) t.eState = TRK_EDIT_STYLE;
      else if (dir == CURSOR_SOUTH) t.eState = TRK_EDIT_SAVE;
      else if (!bDefaults) {
        // The colour runs against the style: right lowers the number and left raises it. The
        // arrows in the renderer follow the same sense, so a change here must be made there too.
        if (dir == CURSOR_EAST) {
          if (t.u32ActualColor == 0) s_bRefused();
          else {
            t.u32ActualColor--;
            change(t.bColorDirty);
          }
        } else {
          if (t.u32ActualColor >= MAX_TRACK_COLOR_OPTIONS) s_bRefused();
          else {
            t.u32ActualColor++;
            change(t.bColorDirty);
          }
        }
      } else if (dir == CURSOR_EAST) {
        if (t.u32ColorSetting == 0) s_bRefused();
        else {
          // Leaving Random to the right lands on the last fixed colour: the setting drops from
          // MAX_DEFAULT_TRACK_COLORS to one less, and the actual colour follows it.
          t.u32ColorSetting--;
          t.u32ActualColor = t.u32ColorSetting;
          t.bUseRandomColor = FALSE;
          change(t.bColorDirty);
        }
      } else {
        if (t.u32ColorSetting >= MAX_DEFAULT_TRACK_COLORS || t.bUseRandomColor) s_bRefused();
        else {
          t.u32ColorSetting++;
          if (t.u32ColorSetting == MAX_DEFAULT_TRACK_COLORS) {
            t.bUseRandomColor = TRUE;
            // The colour is drawn once, when the setting arrives at Random, and stays until the
            // user leaves Random and returns. The remainder gives 0 to MAX_TRACK_COLOR_OPTIONS -
            // 1, so the last colour of the table is not picked.
            t.u32ActualColor = s_pfnRandom() % MAX_TRACK_COLOR_OPTIONS;
          } else {
            t.u32ActualColor = t.u32ColorSetting;
          }
          change(t.bColorDirty);
        }
      }
      break;
    case TRK_EDIT_SAVE:
      if (dir == CURSOR_NORTH) {
        // The way up mirrors the way down: it skips the rows that are not shown, back to
        // Visibility for a hidden current track and to Style when the style has no colour.
        if (!bDefaults && !t.bVisible) t.eState = TRK_EDIT_VISIBILITY;
        else t.eState = s_bHasColour(t.u32Style) ? TRK_EDIT_COLOR : TRK_EDIT_STYLE;
        return TRUE;  // no tone
      }
      if (dir == CURSOR_EAST) {
        if (bDefaults) T_NAV_vEDTSave();
        else T_NAV_vECTSave();
        // The save function has already closed the dialog and clicked, so going on to the common
        // click would sound twice.
        return TRUE;
      }
      // Down and left do nothing on the Save row; the defaults dialog answers with the good tone,
      // the current-track dialog with the bad one.
      T_NAV_EDIT_vClick(bDefaults ? TRUE : FALSE);
      return TRUE;
    default:
      t.eState = TRK_EDIT_VISIBILITY;
      break;
  }
  T_NAV_EDIT_vClick(TRUE);
  return TRUE;
}

// ---- Drawing (y grows upwards)

namespace {

COLOR s_col(U32 n) { return gCOLOR_pcolColorTable[n]; }

// Indexed by the stored style number, so the order is part of the setting's meaning: 0 large dots,
// 1 small dots, 2 a thin line, 3 a thick line.
const ICON* const s_apStyleIcons[MAX_TRACK_STYLE + 1] = {
    &Yv_Torva_Track_Style_Large_Dot, &Yv_Torva_Track_Style_Small_Dot, &Yv_Torva_Track_Style_Small_Line,
    &Yv_Torva_Track_Style_Large_Line};
// Indexed by the stored colour number; moving an entry would change how colours already saved are
// shown.
const ICON* const s_apColourIcons[MAX_TRACK_COLOR_OPTIONS + 1] = {
    &Yv_Torva_Track_Color_Black,       &Yv_Torva_Track_Color_Dark_Red, &Yv_Torva_Track_Color_Light_Green,
    &Yv_Torva_Track_Color_Beige,       &Yv_Torva_Track_Color_Navy,     &Yv_Torva_Track_Color_Maroon,
    &Yv_Torva_Track_Color_Light_Blue,  &Yv_Torva_Track_Color_Gray,     &Yv_Torva_Track_Color_Dark_Gray,
    &Yv_Torva_Track_Color_Red,         &Yv_Torva_Track_Color_Lime,     &Yv_Torva_Track_Color_Yellow,
    &Yv_Torva_Track_Color_Bright_Blue, &Yv_Torva_Track_Color_Magenta,  &Yv_Torva_Track_Color_Teal,
    &Yv_Torva_Track_Color_White};

S32 s_w(const ICON* i) { return static_cast<S32>(G_ICON_u32GetWidth(i)); }

}  // namespace

void T_NAV_EDIT_vRowFrame(BITMAP* p, S32 x, S32 y, U32 w, U32 h) {
  // Draws a frame three pixels thick as nested boxes, each moved in by one pixel and so two
  // smaller: 408 by 54, then 406 by 52, then 404 by 50. The sizes are unsigned, so w and h must be
  // at least 4 or the subtraction wraps.
  for (U32 k = 0; k < 3; k++) T_NAV_EDIT_vBox(p, 241, x + static_cast<S32>(k), y + static_cast<S32>(k), w - 2 * k, h - 2 * k);
}

void T_NAV_vTrackAppearanceRender(BITMAP* pBitmap, NAV_EDIT_STATE eState, DB_TEXT_TABLE pTitle) {
  EDIT_LOCK lock;
  const TRK_EDIT& t = s_TrkEdit;
  const bool b16 = U_WSTRING_bIsUnicodeLanguage();
  const FONT_DEF* fLabel = b16 ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
  const FONT_DEF* fBold = b16 ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  const U32 L = t.nLang;
  const bool bDefaults = eState == NAV_EDIT_TRACK_DEFAULT;
  const S32 X = T_NAV_EDIT_s32DialogX();
  // Which rows exist follows the same conditions as the cursor moves in
  // T_NAV_EDIT_bTrackAppearanceKeys; if the two differ, the selection can stand on a row that is
  // not drawn.
  const bool bStyleRow = bDefaults || t.bVisible;
  const bool bColourRow = bStyleRow && s_bHasColour(t.u32Style);
  // B is the bottom edge of the dialog, whose top stays fixed. Each missing row of 54 pixels
  // raises it: 190 with all four rows, 244 without Color, 298 with Visibility and Save alone. The
  // Save row is placed from B, so its frame at B + 2 moves from 192 to 246 or 300 and closes the
  // gap.
  const S32 B = bColourRow ? 190 : bStyleRow ? 244 : 298;

  // Title bar.
  T_NAV_EDIT_vFill(pBitmap, 239, X, 409, 410, 39);
  T_NAV_EDIT_vBox(pBitmap, 32, X, 409, 410, 39);
  T_NAV_EDIT_vLine(pBitmap, 236, X + 1, 446, X + 408, 446);
  T_NAV_EDIT_vLine(pBitmap, 239, X + 1, 410, X + 408, 410);
  T_NAV_EDIT_vText(pBitmap, 35, X + 10, 420, fBold, T_NAV_EDIT_pcText(pTitle, L));
  // Body.
  T_NAV_EDIT_vBox(pBitmap, 32, X, B, 410, static_cast<U32>(409 - B));
  T_NAV_EDIT_vFill(pBitmap, 238, X + 1, B + 1, 408, static_cast<U32>(409 - B - 2));
  T_NAV_EDIT_vLine(pBitmap, 238, X + 1, B + 1, X + 408, B + 1);
  // Labels and separators.
  T_NAV_EDIT_vText(pBitmap, 35, X + 9, 386, fLabel, T_NAV_EDIT_pcText(Visibility, L));
  T_NAV_EDIT_vLine(pBitmap, 236, X + 11, 354, X + 398, 354);
  if (bStyleRow) {
    T_NAV_EDIT_vText(pBitmap, 35, X + 9, 332, fLabel, T_NAV_EDIT_pcText(Style, L));
    T_NAV_EDIT_vLine(pBitmap, 236, X + 11, 300, X + 398, 300);
  }
  if (bColourRow) {
    T_NAV_EDIT_vText(pBitmap, 35, X + 9, B + 88, fLabel, T_NAV_EDIT_pcText(Color, L));
    T_NAV_EDIT_vLine(pBitmap, 236, X + 11, B + 56, X + 398, B + 56);
  }
  T_NAV_EDIT_vText(pBitmap, 35, X + 9, B + 34, fLabel, T_NAV_EDIT_pcText(Save, L));

  // Visibility value.
  const char* pcVis = T_NAV_EDIT_pcText(t.bVisible ? Visible : Hidden, L);
  const S32 wVis = static_cast<S32>(G_STRING_u32GetWidth(fBold, pcVis));
  if (t.eState == TRK_EDIT_VISIBILITY) {
    T_NAV_EDIT_vRowFrame(pBitmap, X + 1, 354, 408, 54);
    // The selected value is centred in the 410-pixel dialog: a word 60 wide starts at X + 175.
    // Only the arrow towards the other value is shown, to the left while visible and to the right
    // while hidden. An unselected value is right-aligned instead.
    const S32 xv = X + (410 - wVis) / 2;
    T_NAV_EDIT_vText(pBitmap, 35, xv, 362, fBold, pcVis);
    if (t.bVisible) T_NAV_EDIT_vIcon(pBitmap, &Yv_Torva_Selection_Arrow_Left, xv - 29, 356);
    else T_NAV_EDIT_vIcon(pBitmap, &Yv_Torva_Selection_Arrow_Right, xv + wVis + 10, 356);
  } else {
    T_NAV_EDIT_vText(pBitmap, 35, X + 400 - wVis, 362, fBold, pcVis);
  }
  // Style value.
  if (bStyleRow) {
    const ICON* pStyle = s_apStyleIcons[t.u32Style <= MAX_TRACK_STYLE ? t.u32Style : 0];
    if (t.eState == TRK_EDIT_STYLE) {
      T_NAV_EDIT_vRowFrame(pBitmap, X + 1, 300, 408, 54);
      const S32 xs = X + (410 - s_w(pStyle)) / 2;
      T_NAV_EDIT_vIcon(pBitmap, pStyle, xs, 299);
      if (t.u32Style != 0)
        T_NAV_EDIT_vIcon(pBitmap, &Yv_Torva_Selection_Arrow_Left, xs - 32, 302);
      if (t.u32Style != MAX_TRACK_STYLE) T_NAV_EDIT_vIcon(pBitmap, &Yv_Torva_Selection_Arrow_Right, xs + s_w(pStyle) + 3, 302);
    } else {
      T_NAV_EDIT_vIcon(pBitmap, pStyle, X + 399 - s_w(pStyle), 300);
    }
  }
  // Colour value.
  if (bColourRow) {
    const ICON* pColour = s_apColourIcons[t.u32ActualColor <= MAX_TRACK_COLOR_OPTIONS ? t.u32ActualColor : 0];
    // Random shows the word in place of a swatch, so the colour actually drawn by lot stays out of
    // sight in the dialog.
    const bool bRandom = bDefaults && t.bUseRandomColor;
    const char* pcRandom = T_NAV_EDIT_pcText(Random, L);
    const S32 wRandom = static_cast<S32>(G_STRING_u32GetWidth(fBold, pcRandom));
    const S32 wTray = s_w(&Yv_Torva_Track_Color_Tray);
    if (t.eState == TRK_EDIT_COLOR) {
      T_NAV_EDIT_vRowFrame(pBitmap, X + 1, B + 56, 408, 54);
      if (bRandom) {
        const S32 xr = X + (410 - wRandom) / 2;
        T_NAV_EDIT_vText(pBitmap, 35, xr, B + 64, fBold, pcRandom);
        T_NAV_EDIT_vIcon(pBitmap, &Yv_Torva_Selection_Arrow_Right, xr + wRandom + 3, B + 58);
      } else {
        T_NAV_EDIT_vIcon(pBitmap, &Yv_Torva_Track_Color_Tray, X + 83, B + 57);
        T_NAV_EDIT_vIcon(pBitmap, pColour, X + 83 + (wTray - s_w(pColour)) / 2, B + 65);
        // In the defaults dialog a fixed colour can always go one step further left, because
        // Random follows the last one. The current track has no Random and stops at the last
        // colour.
        const bool bMore = bDefaults ? true : t.u32ActualColor < MAX_TRACK_COLOR_OPTIONS;
        if (bMore) T_NAV_EDIT_vIcon(pBitmap, &Yv_Torva_Selection_Arrow_Left, X + 51, B + 58);
        if (t.u32ActualColor != 0 || (bDefaults && t.u32ColorSetting != 0))
          T_NAV_EDIT_vIcon(pBitmap, &Yv_Torva_Selection_Arrow_Right, X + (bDefaults ? 330 : 332), B + 58);
      }
    } else if (bRandom) {
      T_NAV_EDIT_vText(pBitmap, 35, X + 399 - wRandom, B + 64, fBold, pcRandom);
    } else {
      T_NAV_EDIT_vIcon(pBitmap, &Yv_Torva_Track_Color_Tray, X + 155, B + 57);
      // The swatch is centred in the 244 pixels from X + 155 to X + 399, the right edge that the
      // other unselected values share.
      T_NAV_EDIT_vIcon(pBitmap, pColour, X + 155 + (244 - s_w(pColour)) / 2, B + 65);
    }
  }
  if (t.eState == TRK_EDIT_SAVE) {
    T_NAV_EDIT_vRowFrame(pBitmap, X + 1, B + 2, 408, 54);
    T_NAV_EDIT_vIcon(pBitmap, &Yv_Torva_Action_Arrow, X + 376, B + 3);
  }
}

// ---- The track edit dialog (state 3) and the track list (state 1)

namespace {

TRK_SEL s_TrkSel;
constexpr S32 NAME_LAST_POSITION = 16;  // 9 characters of 2 bytes
constexpr U16 WIDE_SPACE = 0x0020;

// pos is a byte offset, two for each character, with the high byte first: the bytes 00 41 at pos 0
// give 0x0041. Beyond the buffer it returns 0, which callers take for the end of the name, so
// looking one character ahead needs no range check.
U16 s_u16NameAt(S32 pos) {
  if (pos < 0 || pos + 1 >= static_cast<S32>(sizeof s_TrkEdit.sName)) return 0;
  return static_cast<U16>(static_cast<U8>(s_TrkEdit.sName[pos]) << 8 | static_cast<U8>(s_TrkEdit.sName[pos + 1]));
}
// Writes in the byte order that s_u16NameAt reads; a position outside the buffer is ignored.
void s_vNamePut(S32 pos, U16 c) {
  if (pos < 0 || pos + 1 >= static_cast<S32>(sizeof s_TrkEdit.sName)) return;
  s_TrkEdit.sName[pos] = static_cast<char>(c >> 8);
  s_TrkEdit.sName[pos + 1] = static_cast<char>(c & 0xFF);
}

// The name as the store keeps it in the dialog's language: 16-bit text as it is, else narrowed.
void s_vSaveName(char* pOut, U32 u32Size) {
  std::memset(pOut, 0, u32Size);
  if (U_WSTRING_bIsUnicodeLanguage()) {
    // Both ends of the copy are bounded, and the last two bytes are then cleared, since 16-bit
    // text needs a two-byte end. The output must therefore hold at least two bytes.
    std::memcpy(pOut, s_TrkEdit.sName, u32Size < sizeof s_TrkEdit.sName ? u32Size : sizeof s_TrkEdit.sName);
    pOut[u32Size - 1] = 0;
    pOut[u32Size - 2] = 0;
    return;
  }
  U32 k = 0;
  // Narrows one character per step and stops at the first zero or after nine, keeping room for the
  // end byte. The bytes 00 41 00 42 00 00 become "AB", and a character of 0x100 or more becomes
  // '?'.
  for (S32 pos = 0; pos <= NAME_LAST_POSITION && k + 1 < u32Size; pos += 2) {
    const U16 c = s_u16NameAt(pos);
    if (c == 0) break;
    pOut[k++] = c < 0x100 ? static_cast<char>(c) : '?';
  }
  pOut[k] = 0;
}

// Changing rows also returns the name cursor to the first character, so a later entry into the
// name starts from a known place.
void s_vEditRow(TRK_EDIT_STATE e) {
  s_TrkEdit.eState = e;
  s_TrkEdit.nPosition = 0;
}

}  // namespace

TRK_SEL T_NAV_EDIT_sGetTrackSel(void) {
  EDIT_LOCK lock;
  return s_TrkSel;
}

// Loads a stored track into the record. Whatever the language, the name is edited as 16-bit text,
// so the key handling has one form to deal with and s_vSaveName converts it back. The callbacks
// receive nIndex when the dialog ends.
void T_NAV_EDIT_vEditTrackSetup(U32 nIndex, void (*pSave)(U32), void (*pCancel)(U32), DB_TEXT_TABLE pTitle) {
  EDIT_LOCK lock;
  std::memset(&s_TrkEdit, 0, sizeof s_TrkEdit);
  s_TrkEdit.eState = TRK_EDIT_NAME;
  s_TrkEdit.nIndex = nIndex;
  s_TrkEdit.nLang = static_cast<U32>(nCurrentLanguage());
  char name[sizeof s_TrkEdit.sName] = {};
  T_NAV_vCopyTrackInfo(nIndex, name, sizeof name, &s_TrkEdit.u16Count, &s_TrkEdit.u32DateTime);
  name[sizeof name - 1] = 0;
  if (U_WSTRING_bIsUnicodeLanguage()) {
    std::memcpy(s_TrkEdit.sName, name, sizeof name);
  } else {
    // A 16-bit working copy of the stored 8-bit name (9 characters and the end).
    name[9] = 0;
    U_WSTRING_vWidenNarrowText(s_TrkEdit.sName, name, sizeof s_TrkEdit.sName);
  }
  s_TrkEdit.sName[sizeof s_TrkEdit.sName - 1] = 0;
  s_TrkEdit.sName[sizeof s_TrkEdit.sName - 2] = 0;
  s_TrkEdit.pSave = pSave;
  s_TrkEdit.pCancel = pCancel;
  s_TrkEdit.bVisible = T_NAV_bGetTrackVisibility(nIndex);
  s_TrkEdit.u32Style = T_NAV_nGetTrackStyle(nIndex);
  s_TrkEdit.u32ActualColor = T_NAV_nGetTrackColor(nIndex);
  s_vClampValues();
  T_NAV_EDIT_vOpen(NAV_EDIT_TRACK, pTitle, nullptr);
}

void T_NAV_vETSave(void) {
  EDIT_LOCK lock;
  char name[sizeof s_TrkEdit.sName];
  s_vSaveName(name, sizeof name);
  // The name is written on every save because it has no flag of its own; the other values are
  // written only if they were changed.
  T_NAV_vRenameTrack(s_TrkEdit.nIndex, name);
  if (s_TrkEdit.bVisibleDirty) T_NAV_vSetTrackVisibility(s_TrkEdit.nIndex, s_TrkEdit.bVisible);
  if (s_TrkEdit.bStyleDirty) T_NAV_bSetTrackStyle(s_TrkEdit.nIndex, s_TrkEdit.u32Style);
  if (s_TrkEdit.bColorDirty) T_NAV_bSetTrackColor(s_TrkEdit.nIndex, s_TrkEdit.u32ActualColor);
  s_vCloseAndCall(s_TrkEdit.pSave);
}

// Each setting has a label row and a value state: right enters the value, up and down change it,
// left returns to the label, and right again goes on to the next row. This differs from the two
// settings dialogs, where left and right change the value directly.
BOOLEAN T_NAV_EDIT_bEditTrackKeys(MSG_KEY_CHANGE* pMsg) {
  EDIT_LOCK lock;
  TRK_EDIT& t = s_TrkEdit;
  // The label states are odd, and each value state is the even number just after its label. EXIT
  // relies on this when it subtracts 1 to go back from a value to its label, and the renderer
  // relies on it when it highlights a row, so the enum's numbering must keep these pairs.
  const bool bOddRow = (static_cast<U32>(t.eState) & 1u) != 0;
  if (pMsg->key == KEY_BIT_EXIT) {
    if (!bOddRow) {
      s_vEditRow(static_cast<TRK_EDIT_STATE>(t.eState - 1));
      T_NAV_EDIT_vClick(TRUE);
    } else if (t.bDirty) {
      // The cancel function is passed before the save function here, opposite to the call in
      // s_vAskSave.
      NAV_SEAM(T_MESSAGEBOX_vSetupConfMessageWithTitle)(T_NAV_EDIT_pcText(Save_Changes, t.nLang), T_NAV_vETCancel,
                                                             T_NAV_vETSave, TRUE, 0);
      T_NAV_EDIT_vClick(TRUE);
    } else {
      s_vCloseAndCall(t.pCancel);
    }
    return TRUE;
  }
  if (pMsg->key != KEY_BIT_CURSOR) return FALSE;
  const CURSOR_POSITION dir = pMsg->cursor;
  const bool bColour = s_bHasColour(t.u32Style);
  // The row below Style depends on the style: Color is skipped for style 0, as it is on the way up
  // from Save.
  const TRK_EDIT_STATE afterStyle = bColour ? TRK_EDIT_COLOR : TRK_EDIT_SAVE;
  if (t.eState == TRK_EDIT_NAME_VALUE) {
    S32 pos = t.nPosition;
    if (dir == CURSOR_NORTH || dir == CURSOR_SOUTH) {
      const U16 c = s_u16NameAt(pos);
      s_vNamePut(pos, dir == CURSOR_NORTH ? T_NAV_u16NextWCharInAlphabet(t.nLang, c)
                                          : T_NAV_u16PrevWCharInAlphabet(t.nLang, c));
      t.bDirty = TRUE;
    } else if (dir == CURSOR_EAST) {
      pos += 2;
      // The ninth character is at byte offset 16; a step beyond it leaves the name for the
      // Visibility row.
      if (pos > NAME_LAST_POSITION) {
        s_vEditRow(TRK_EDIT_VISIBILITY);
      } else {
        if (s_u16NameAt(pos) == 0) s_vNamePut(pos, WIDE_SPACE);  // the name grows by a space
        t.nPosition = pos;
      }
    } else if (dir == CURSOR_WEST) {
      // A space at the very end is removed when the cursor moves left off it, which undoes the
      // growth above. With "AB" and the cursor on B, right adds a space at offset 4, and left
      // clears it and returns to offset 2. The first character is exempt, so this step cannot
      // empty the name.
      if (s_u16NameAt(pos) == WIDE_SPACE && s_u16NameAt(pos + 2) == 0 && pos > 0) s_vNamePut(pos, 0);
      pos -= 2;
      if (pos < 0) s_vEditRow(TRK_EDIT_NAME);
      else t.nPosition = pos;
    }
    // While a key is held, only the first message clicks; the cursor and characters go on moving
    // silently.
    if (pMsg->count <= 1) T_NAV_EDIT_vClick(TRUE);
    return TRUE;
  }
  auto change = [&](BOOLEAN& flag) {
    flag = TRUE;
    t.bDirty = TRUE;
  };
  switch (t.eState) {
    case TRK_EDIT_NAME:
      if (dir == CURSOR_EAST) {
        t.eState = TRK_EDIT_NAME_VALUE;
        t.nPosition = 0;
      } else if (dir == CURSOR_SOUTH) {
        s_vEditRow(TRK_EDIT_VISIBILITY);
      }
      break;
    case TRK_EDIT_VISIBILITY:
      if (dir == CURSOR_NORTH || dir == CURSOR_WEST) s_vEditRow(TRK_EDIT_NAME);
      else if (dir == CURSOR_EAST) t.eState = TRK_EDIT_VISIBILITY_VALUE;
      else s_vEditRow(TRK_EDIT_STYLE);
      break;
    case TRK_EDIT_VISIBILITY_VALUE:
      if (dir == CURSOR_NORTH) {
        // Up selects hidden and down selects visible. As in the settings dialogs, a refused change
        // gives the bad tone and then the common good one.
        if (!t.bVisible) s_bRefused();
        else t.bVisible = FALSE, change(t.bVisibleDirty);
      } else if (dir == CURSOR_SOUTH) {
        if (t.bVisible) s_bRefused();
        else t.bVisible = TRUE, change(t.bVisibleDirty);
      } else if (dir == CURSOR_EAST) {
        s_vEditRow(TRK_EDIT_STYLE);
      } else {
        s_vEditRow(TRK_EDIT_VISIBILITY);
      }
      break;
    case TRK_EDIT_STYLE:
      if (dir == CURSOR_NORTH || dir == CURSOR_WEST) s_vEditRow(TRK_EDIT_VISIBILITY);
      else if (dir == CURSOR_EAST) s_vEditRow(TRK_EDIT_STYLE_VALUE);
      else s_vEditRow(afterStyle);
      break;
    case TRK_EDIT_STYLE_VALUE:
      if (dir == CURSOR_NORTH) {
        if (t.u32Style == 0) s_bRefused();
        else t.u32Style--, change(t.bStyleDirty);
      } else if (dir == CURSOR_SOUTH) {
        if (t.u32Style >= MAX_TRACK_STYLE) s_bRefused();
        else t.u32Style++, change(t.bStyleDirty);
      } else if (dir == CURSOR_EAST) {
        s_vEditRow(afterStyle);
      } else {
        s_vEditRow(TRK_EDIT_STYLE);
      }
      break;
    case TRK_EDIT_COLOR:
      if (dir == CURSOR_NORTH || dir == CURSOR_WEST) s_vEditRow(TRK_EDIT_STYLE);
      else if (dir == CURSOR_EAST) s_vEditRow(TRK_EDIT_COLOR_VALUE);
      else s_vEditRow(TRK_EDIT_SAVE);
      break;
    case TRK_EDIT_COLOR_VALUE:
      if (dir == CURSOR_NORTH) {
        if (t.u32ActualColor == 0) s_bRefused();
        else t.u32ActualColor--, change(t.bColorDirty);
      } else if (dir == CURSOR_SOUTH) {
        if (t.u32ActualColor >= MAX_TRACK_COLOR_OPTIONS) s_bRefused();
        else t.u32ActualColor++, change(t.bColorDirty);
      } else if (dir == CURSOR_EAST) {
        s_vEditRow(TRK_EDIT_SAVE);
      } else {
        s_vEditRow(TRK_EDIT_COLOR);
      }
      break;
    case TRK_EDIT_SAVE:
      if (dir == CURSOR_NORTH || dir == CURSOR_WEST) s_vEditRow(bColour ? TRK_EDIT_COLOR : TRK_EDIT_STYLE);
      else if (dir == CURSOR_EAST) {
        // T_NAV_vETSave closes the dialog, runs the callback and clicks by itself, hence the
        // return before the common click.
        T_NAV_vETSave();
        return TRUE;
      }
      break;
    default:
      s_vEditRow(TRK_EDIT_NAME);
      break;
  }
  T_NAV_EDIT_vClick(TRUE);
  return TRUE;
}

// Returns FALSE and opens nothing when there are no tracks, leaving the caller to react. Otherwise
// it keeps a copy of the track indexes, so the list does not follow later changes of the store
// while it is open.
BOOLEAN T_NAV_EDIT_bSelectTrackSetup(void (*pSelect)(U32), DB_TEXT_TABLE pConfirmation, DB_TEXT_TABLE pTitle) {
  EDIT_LOCK lock;
  U32 n = 0;
  U16 au16[NAV_MAX_TRACKS] = {};
  T_NAV_vGetTracks(&n, au16);
  if (n == 0) return FALSE;
  s_TrkSel = TRK_SEL{};
  // The count is limited to the size of the index array before it sizes the copy below.
  s_TrkSel.nCount = n > NAV_MAX_TRACKS ? NAV_MAX_TRACKS : n;
  std::memcpy(s_TrkSel.au16SortedIndexes, au16, sizeof(U16) * s_TrkSel.nCount);
  s_TrkSel.nLang = static_cast<U32>(nCurrentLanguage());
  s_TrkSel.pSelect = pSelect;
  s_TrkSel.pConfirmation = pConfirmation;
  T_NAV_EDIT_vOpen(NAV_EDIT_SELECT_TRACK, pTitle, nullptr);
  return TRUE;
}

void T_NAV_vSTSelect(void) {
  EDIT_LOCK lock;
  const S32 pos = s_TrkSel.nPosition;
  const bool bEntry = pos >= 0 && static_cast<U32>(pos) < s_TrkSel.nCount;
  // The list closes before the callback runs, so that the callback can open the next dialog. The
  // click sounds here only if no callback is called.
  T_NAV_EDIT_vClose();
  if (bEntry && s_TrkSel.pSelect != nullptr) s_TrkSel.pSelect(s_TrkSel.au16SortedIndexes[pos]);
  else T_NAV_EDIT_vClick(TRUE);
}

void T_NAV_vSTCancel(void) {
  EDIT_LOCK lock;
  T_NAV_EDIT_vClose();
  T_NAV_EDIT_vClick(TRUE);
}

BOOLEAN T_NAV_EDIT_bSelectTrackKeys(MSG_KEY_CHANGE* pMsg) {
  EDIT_LOCK lock;
  TRK_SEL& l = s_TrkSel;
  if (pMsg->key == KEY_BIT_EXIT) {
    T_NAV_EDIT_vClose();
    T_NAV_EDIT_vClick(TRUE);
    return TRUE;
  }
  if (pMsg->key != KEY_BIT_CURSOR) return FALSE;
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
      // Returning at once gives the bad tone alone, unlike the edit dialogs, where the good click
      // follows it.
      if (l.nPosition <= 0) return s_bRefused();
      l.nPosition--;
      if (l.nPosition < l.nTop) l.nTop = l.nPosition;
      break;
    case CURSOR_SOUTH:
      if (l.nPosition >= static_cast<S32>(l.nCount) - 1) return s_bRefused();
      l.nPosition++;
      // Nine rows are visible, nTop to nTop + 8. Moving down to entry 9 with nTop at 0 makes nTop
      // 1, which keeps the selection on the last row.
      if (l.nPosition > l.nTop + 8) l.nTop = l.nPosition - 8;
      break;
    case CURSOR_EAST:
      // With a confirmation text the choice waits for the answer, which calls T_NAV_vSTSelect or
      // T_NAV_vSTCancel. The position stays in s_TrkSel in the meantime, because that is where
      // T_NAV_vSTSelect reads it.
      if (l.pConfirmation != nullptr) {
        NAV_SEAM(T_MESSAGEBOX_vSetupConfMessageWithTitle)(T_NAV_EDIT_pcText(l.pConfirmation, l.nLang),
                                                               T_NAV_vSTCancel, T_NAV_vSTSelect, TRUE, 0);
        T_NAV_EDIT_vClick(TRUE);
        return TRUE;
      }
      T_NAV_vSTSelect();
      return TRUE;
    case CURSOR_WEST:
      return s_bRefused();
    default:
      return TRUE;
  }
  if (pMsg->count <= 1) T_NAV_EDIT_vClick(TRUE);
  return TRUE;
}

// ---- Drawing of the track edit dialog and the track list

void T_NAV_vEditTrackRender(BITMAP* pBitmap) {
  EDIT_LOCK lock;
  if (pBitmap == nullptr) return;
  const TRK_EDIT& t = s_TrkEdit;
  const U32 L = t.nLang;
  const bool b16 = U_WSTRING_bIsUnicodeLanguage();
  const FONT_DEF* f = b16 ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  POINT a{401, 17};
  G_BOX_vDrawRoundedFilled(pBitmap, s_col(128), &a, 382, 396, 6);
  T_NAV_vDrawTitleBoxString(pBitmap, T_NAV_EDIT_pcText(T_NAV_EDIT_pGetTitle(), L));
  a = POINT{402, 92};
  G_BOX_vDrawRounded(pBitmap, s_col(131), &a, 380, 320, 5);
  a = POINT{403, 93};
  G_BOX_vDrawRounded(pBitmap, s_col(131), &a, 378, 318, 3);
  T_NAV_EDIT_vFill(pBitmap, 129, 404, 94, 376, 316);
  const bool bColour = s_bHasColour(t.u32Style);
  struct ROW {
    TRK_EDIT_STATE row;
    DB_TEXT_TABLE label;
    S32 y;
  };
  const ROW rows[] = {{TRK_EDIT_NAME, nullptr, 357},
                      {TRK_EDIT_VISIBILITY, Visibility, 297},
                      {TRK_EDIT_STYLE, Style, 237},
                      {TRK_EDIT_COLOR, Color, 177},
                      {TRK_EDIT_SAVE, Save, 117}};
  static const char* const Name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Name");
  for (const ROW& r : rows) {
    // A missing Color row leaves its space empty: the others keep their fixed heights, 60 pixels
    // apart, where the settings dialogs close up instead.
    if (r.row == TRK_EDIT_COLOR && !bColour) continue;
    // A row is highlighted both on its label and in its value state, which is the next number in
    // the enum.
    const bool bHere = t.eState == r.row || t.eState == r.row + 1;
    T_NAV_EDIT_vText(pBitmap, bHere ? 130 : 131, 412, r.y, f, T_NAV_EDIT_pcText(r.label != nullptr ? r.label : Name, L));
  }
  // Name (16-bit working copy: drawn in the 16-bit font).
  T_NAV_EDIT_vBox(pBitmap, 131, 502, 352, 275, 33);
  if (b16) T_NAV_EDIT_vText(pBitmap, 131, 507, 357, f, t.sName);
  else {
    char narrow[sizeof t.sName];
    s_vSaveName(narrow, sizeof narrow);
    T_NAV_EDIT_vText(pBitmap, 131, 507, 357, f, narrow);
  }
  // The cursor box assumes 12 pixels for each character: nPosition 4 is the third character, so
  // the box starts at 507 + 24 - 1 = 530.
  if (t.eState == TRK_EDIT_NAME_VALUE) T_NAV_EDIT_vBox(pBitmap, 130, 507 + 12 * (t.nPosition / 2) - 1, 354, 13, 29);
  // Visibility, style sample, colour.
  const char* pcVis = T_NAV_EDIT_pcText(t.bVisible ? Visible : Hidden, L);
  const U32 wVis = G_STRING_u32GetWidth(f, T_NAV_EDIT_pcText(Visible, L));
  const U32 wHid = G_STRING_u32GetWidth(f, T_NAV_EDIT_pcText(Hidden, L));
  // The box fits the wider of the two words, so it keeps its size when the value changes.
  T_NAV_EDIT_vBox(pBitmap, 131, 532, 292, (wVis > wHid ? wVis : wHid) + 21, 33);
  T_NAV_EDIT_vText(pBitmap, 131, 537, 297, f, pcVis);
  T_NAV_EDIT_vBox(pBitmap, 131, 532, 232, 244, 33);
  for (S32 x = 536; x < 772; x++) {
    // The sample is drawn column by column. Style 0 sets a point every 13 pixels (536, 549 and so
    // on), style 1 alternates four columns on and four off, starting on at 536, and the rest are
    // solid. Style 3 is two pixels high, the others one.
    const bool bOn = t.u32Style == 0 ? ((x - 536) % 13 == 0 && x - 536 < 13 * 20) : t.u32Style == 1 ? ((x / 4) % 2 == 0)
                                                                                                      : true;
    if (!bOn) continue;
    POINT p{x, 247}, q{x, t.u32Style == 3 ? 248 : 247};
    G_LINE_vDraw(pBitmap, s_col(131), &p, &q);
  }
  if (bColour) {
    T_NAV_EDIT_vBox(pBitmap, 131, 536, 176, 236, 25);
    // The track colours lie in order in the palette from entry 148, so colour 5 fills with entry
    // 153. A number out of range falls back to colour 0.
    T_NAV_EDIT_vFill(pBitmap, 148 + (t.u32ActualColor <= MAX_TRACK_COLOR_OPTIONS ? t.u32ActualColor : 0), 537, 177, 234, 23);
  }
  const U32 wSave = G_STRING_u32GetWidth(f, T_NAV_EDIT_pcText(Save, L));
  T_NAV_EDIT_vBox(pBitmap, t.eState == TRK_EDIT_SAVE ? 130 : 131, 407, 112, wSave + 23, 33);
  if (t.eState == TRK_EDIT_SAVE) T_NAV_EDIT_vIcon(pBitmap, &Yv_Torva_Selection_Arrow_Right, 407 + static_cast<S32>(wSave) + 26, 116);
  // Information box: the creation line and the number of points.
  T_NAV_EDIT_vBox(pBitmap, 131, 402, 18, 380, 76);
  T_NAV_EDIT_vBox(pBitmap, 131, 403, 19, 378, 74);
  T_NAV_EDIT_vInfoLines(pBitmap, t.u32DateTime, t.u16Count, Trackpoints, L, 32, 62);
}

void T_NAV_vSelectTrackRender(BITMAP* pBitmap) {
  EDIT_LOCK lock;
  if (pBitmap == nullptr) return;
  const TRK_SEL& l = s_TrkSel;
  const bool b16 = U_WSTRING_bIsUnicodeLanguage();
  const FONT_DEF* f = b16 ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  T_NAV_vDrawTitleBoxString(pBitmap, T_NAV_EDIT_pcText(T_NAV_EDIT_pGetTitle(), l.nLang));
  POINT a{455, 109};
  G_BOX_vDrawRounded(pBitmap, s_col(128), &a, 274, 296, 4);
  T_NAV_EDIT_vBox(pBitmap, 131, 456, 110, 272, 294);
  T_NAV_EDIT_vBox(pBitmap, 131, 457, 111, 270, 292);
  T_NAV_EDIT_vFill(pBitmap, 129, 458, 112, 268, 290);
  T_NAV_vDrawScrollTab(pBitmap, 727, 110, 40, l.nTop != 0 ? TRUE : FALSE,
                       static_cast<U32>(l.nTop + 9) < l.nCount ? TRUE : FALSE);
  // The headers are read through pointers into the track store, so its lock is held to the end of
  // the function, the information box included. It is taken inside RES_NAV_EDIT; code that needs
  // both must keep this order to avoid a deadlock.
  L_MUTEX_SCOPE data(RES_NAV_DATA);
  for (S32 k = 0; k < 9; k++) {
    const S32 index = l.nTop + k;
    if (index < 0 || static_cast<U32>(index) >= l.nCount) break;
    // Heights grow upwards, so later rows have smaller y: row 0 is at 372 and row 8 at 116.
    const S32 y = 372 - 32 * k;
    if (index == l.nPosition) {
      POINT r{462, y - 3};
      G_BOX_vDrawRounded(pBitmap, s_col(130), &r, 260, 29, 3);
      T_NAV_EDIT_vFill(pBitmap, 128, 463, y - 2, 258, 27);
      T_NAV_EDIT_vIcon(pBitmap, &Yv_Torva_Selection_Arrow_Right, 704, y);
    }
    const TRACK_HEADER* h = T_NAV_pGetTrackHeader(l.au16SortedIndexes[index]);
    // The list holds indexes copied when it was opened, so a track may have no header by now. Its
    // row then stays without a name, and the remaining rows are still drawn.
    if (h == nullptr) continue;
    char name[sizeof h->sName + 2] = {};  // ends in two zero bytes in either width
    std::memcpy(name, h->sName, sizeof h->sName);
    POINT at{468, y};
    T_NAV_EDIT_vRenderWyptRteTrkName(pBitmap, s_col(131), &at, f, name);
  }
  // Information box of the selected track.
  if (l.nPosition < 0 || static_cast<U32>(l.nPosition) >= l.nCount) return;
  const TRACK_HEADER* h = T_NAV_pGetTrackHeader(l.au16SortedIndexes[l.nPosition]);
  if (h == nullptr) return;
  a = POINT{401, 7};
  G_BOX_vDrawRoundedFilled(pBitmap, s_col(128), &a, 382, 78, 6);
  G_BOX_vDrawRounded(pBitmap, s_col(131), &a, 382, 78, 6);
  T_NAV_EDIT_vInfoLines(pBitmap, h->u32DateTime, h->u16Count, Trackpoints, l.nLang, 22, 52);
}
