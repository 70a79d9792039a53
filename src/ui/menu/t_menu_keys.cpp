/*
 * Turns key events into menu moves, edits and actions on the menu task's shared state, which the
 * public key functions guard with MenuResourceLock. T_MENU_vHandleKeys sorts events by key; cursor
 * events go through s_vCursorEvent, which tracks the held direction, to T_MENU_vHandleCursorKey,
 * which moves the highlight or hands a sideways step to the highlighted row's control. Value steps
 * work on the displayed value and derive the internal one from it; sliders are stored when the key
 * is let go or turned, other values as they step. Opening a sub-menu notes its row in
 * MenuItemRange, and EXIT reads that back. The closing functions raise the language mode warning
 * and carry out its answer.
 */
#include "ui/menu/t_menu_keys.h"

#include <cmath>
#include <cstring>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "core/store/run_state.h"
#include "ui/ui_neighbours.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/t_menu_services.h"
#include "gfx/text/u_wstring.h"

// The module's screen texts: one English text in both text forms until translations exist.
namespace menu_keys_text {
#define T_MENU_KEYS_WARNING_TEXT                                                                              \
  "WARNING: Changing language mode will delete all waypoints, routes, and tracks, restore defaults, and restart " \
  "the unit.  Do you want to continue?"
const char* const Asian_Mode[NUMBER_OF_LANGUAGES] = U_WSTRING_ENGLISH_TEXTS("Asian Mode");
const char* const International_Mode[NUMBER_OF_LANGUAGES] = U_WSTRING_ENGLISH_TEXTS("International Mode");
const char* const Language_Mode_Warning[NUMBER_OF_LANGUAGES] = U_WSTRING_ENGLISH_TEXTS(T_MENU_KEYS_WARNING_TEXT);
}  // namespace menu_keys_text
using namespace menu_keys_text;

namespace {

// A value the user set in a menu goes into the data store and is saved soon: the settings task
// saves changed settings on its own only every ten minutes and at an orderly shutdown, and a
// choice made in the menus must never be lost to a restart before that.
void s_vWriteUserSetting(FOURCHARID id, const DB_DATA_TYPE& value) {
  // The store is updated before the semaphore is signalled, so that whoever wakes on it finds the
  // new value already there.
  H_DATABASE_bUpdateValue(id, value, P_NORMAL);
  L_SEMA_Signal(SEMA_NVRAM_UPDATE);
}

// Values for the language setting SLNG that s_vRestoreLanguage falls back on: 25 when the language
// set SLNS is 1, otherwise 21.
constexpr U32 LANGUAGE_TURKISH_INDEX = 21;
constexpr U32 LANGUAGE_CHINESE_TRADITIONAL_INDEX = 25;

void s_vGood(void) { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void s_vBad(void) { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
// The good click of a value edit sounds on the first event of a press only.
void s_vGoodFirst(U32 count) {
  // A count of 0 is silent too; s_vCursorEvent and s_vInfoKey rely on this when they open a hot
  // sub-menu, because they sound the click themselves.
  if (count == 1) s_vGood();
}

// A range test on the enumeration: the kinds from MAIN_SUB_MENU to MAIN_SUB_MENU_3 must stay next
// to each other and in this order.
bool s_bIsMainSubMenu(ACTIVE_MENU kind) { return kind >= MAIN_SUB_MENU && kind <= MAIN_SUB_MENU_3; }

// The index of the first visible row of the current menu kind. The highlight index and the bottom
// row are shared by the kinds, but the top row is kept in several variables. All sub-menu kinds
// share one of them, which is why s_vExitKey restores it from MenuItemRange when going back a
// level. The pointer depends on s_activeMenu, so fetch it again after that changes.
S32* s_pTop(void) {
  switch (s_activeMenu) {
    case EVIVERE_SUB_MENU:
    case MAIN_SUB_MENU:
    case MAIN_SUB_MENU_1:
    case MAIN_SUB_MENU_2:
    case MAIN_SUB_MENU_3:
    case INFO_SUB_MENU:
      return &s_TopSubMenuItem;
    case FLOATING_MENU:
      return &s_TopFloatingMenuItem;
    case INFO_MENU:
      return &s_TopInfoMenuItem;
    case SINGLE_CENTERED_MENU:
      return &s_TopSingleCenteredMenuItem;
    default:
      return &s_TopMenuItem;
  }
}

S32 s_s32QuickRows(void) { return s_bIceModel ? QUICK_MENU_WINDOW_ROWS_ICE : QUICK_MENU_WINDOW_ROWS; }

// The last visible row for a window of `rows` rows starting at *pTop.
void s_vSetBottom(S32* pTop, S32 rows) {
  const S32 n = s_numActiveMenuItems;
  // An empty list has no last row; 0 stands in, and the top row is left as it is.
  if (n <= 0) {
    s_BottomMenuItem = 0;
    return;
  }
  // With fewer entries than rows the window ends at the last entry: 5 entries from top 0 end at
  // row 4. Otherwise it is a full window: top 2 with 9 rows ends at 10.
  S32 bottom = n < rows ? *pTop + n - 1 : *pTop + rows - 1;
  if (bottom > n - 1) {
    // The window would run past the list, so it is pulled back to end on the last entry. With 12
    // entries, 9 rows and top 5 the bottom would be 13; it becomes 11 and the top becomes 3.
    bottom = n - 1;
    *pTop = n - rows < 0 ? 0 : n - rows;
  }
  s_BottomMenuItem = bottom;
}

// An open choice list (sub-menu chooser) or action list of the item: its cursor and count.
bool s_bOpenList(menu_item* item, U32** ppCursor, U32* pCount) {
  // No highlighted row counts as no open list, so callers may pass the result of
  // T_MENU_pActiveItem unchecked. While a list is open, the item's own value serves as its cursor,
  // and the pointer handed out lets the caller move it in place.
  if (item == nullptr) return false;
  if ((item->control == M_SUB_MENU || item->control == M_SUB_MENU_HOT) && item->parameters.submenu.bIsActive) {
    *ppCursor = &item->value.u32Val;
    *pCount = item->parameters.submenu.numberChoices;
    return true;
  }
  if ((item->control == M_ACTION_LIST || item->control == M_ACTION_LIST_SHRUNKEN) &&
      item->parameters.actionList.bIsActive) {
    *ppCursor = &item->value.u32Val;
    *pCount = item->parameters.actionList.numberChoices;
    return true;
  }
  return false;
}

// Closes the row's open list, if there is one, and tells whether it did. EXIT uses the result to
// decide whether this press is used up or should close something further out.
bool s_bCloseOpenList(menu_item* item) {
  U32* cursor = nullptr;
  U32 count = 0;
  if (!s_bOpenList(item, &cursor, &count)) return false;
  if (item->control == M_SUB_MENU || item->control == M_SUB_MENU_HOT) {
    item->parameters.submenu.bIsActive = FALSE;
  } else {
    item->parameters.actionList.bIsActive = FALSE;
  }
  // The value was the list's cursor; clearing the whole union puts the cursor back on the first
  // choice.
  item->value.u64Raw = 0;
  return true;
}

// Asks for confirmation. Nothing waits here: the layer shows the question, and s_bConfirmActive
// makes the next RIGHT on the row mean yes, while LEFT or EXIT withdraws it.
void s_vOpenDialog(void) {
  U_VIEW_bRegisterLayer(T_MENU_vDrawConfirmMenuLayer, CONFIRM_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  s_bConfirmActive = TRUE;
}

// The question answered either way: a hot menu shows its whole list again (the sideways step
// that asked it had hidden the list to edit the one row).
void s_vCloseDialog(void) {
  U_VIEW_bUnRegisterLayer(CONFIRM_MENU_LAYER);
  s_bConfirmActive = FALSE;
  if (s_activeMenu == EVIVERE_MENU) s_bShowMenuList = TRUE;
}

// The kinds in which UP and DOWN walk one list and wrap at its ends. The main menu is left out
// because its list ends lead to the tab strip, which s_vCursorUp and s_vCursorDown handle apart.
bool s_bMenuKindWithList(ACTIVE_MENU kind) {
  switch (kind) {
    case QUICK_SETUP_MENU:
    case EVIVERE_MENU:
    case EVIVERE_SUB_MENU:
    case MAIN_SUB_MENU:
    case MAIN_SUB_MENU_1:
    case MAIN_SUB_MENU_2:
    case MAIN_SUB_MENU_3:
    case INFO_MENU:
    case INFO_SUB_MENU:
    case FLOATING_MENU:
      return true;
    default:
      return false;
  }
}

// The main menu's focus goes to the tab strip.
void s_vFocusTabStrip(void) {
  // With this flag off, s_vCursorSideways changes tabs instead of editing a row. The list itself
  // stays, scrolled back to its start.
  s_bMenuItemActive = FALSE;
  s_pActiveItemTitle = nullptr;
  s_activeMenuItemIndex = 0;
  s_TopMenuItem = 0;
  s_vSetBottom(&s_TopMenuItem, MENU_WINDOW_ROWS);
}

// Highlights entry `index` with the window scrolled so that it shows.
void s_vHighlight(S32 index, S32 rows) {
  S32* top = s_pTop();
  s_activeMenuItemIndex = index;
  // Scrolls just far enough. With 9 rows and top 0, index 10 lies below the last visible row 8, so
  // the top becomes 10 - 9 + 1 = 2; an index above the top becomes the top itself.
  if (index < *top) *top = index;
  if (index > *top + rows - 1) *top = index - rows + 1;
  if (*top < 0) *top = 0;
  s_vSetBottom(top, rows);
  // The title is read after the index has changed, so that it belongs to the new row. Without a
  // row the old title stays.
  if (menu_item* item = T_MENU_pActiveItem()) s_pActiveItemTitle = item->pMenuTitle;
  T_MENU_vRegisterCursorKeyleftRightAction();
}

// Stores the item's value under the selector's identifier. Identifiers SO01 to SO14 share their
// stored word with other bits and need a merge; the rest are written whole.
void s_vWriteSelector(menu_item* item) {
  const FOURCHARID id = item->parameters.selector.FourCharId;
  bool bOutput = false;
  for (int n = 1; n <= 14 && !bOutput; n++) {
    char name[5];
    snprintf(name, sizeof(name), "SO%02d", n);
    bOutput = id == FCID(name);
  }
  if (bOutput) {
    // Only the two low bits are the choice; bits 2-4 of the stored value stay.
    U32 stored = 0;
    H_DATABASE_bFetchU32(id, &stored, nullptr, nullptr);
    // A stored 0x0D with choice 2 gives 2 | 0x0C = 0x0E: the choice changes and bits 2 to 4
    // survive. Bits above 4 are dropped.
    s_vWriteUserSetting(id, DB_VALUE_U32((item->value.u32Val & 0x3) | (stored & 0x1C)));
  } else {
    s_vWriteUserSetting(id, item->value);
  }
  // The sideways step that changed this setting had hidden the hot menu's list to edit the one
  // row; the list is shown again at once.
  if (id == FCID("CVAS")) s_bShowMenuList = TRUE;
}

// Makes `choice` the current selection and stores it. The caller must keep the choice below
// numberSelections, as it indexes the value array unchecked.
void s_vSelect(menu_item* item, U32 choice) {
  M_SELECTION_BOX_PARAMETERS& p = item->parameters.selector;
  p.CurSelection = static_cast<U8>(choice);
  item->value.u64Raw = 0;
  // With a value array the stored number is the array's entry for the choice; without one it is
  // the choice's index itself.
  item->value.u32Val = p.pSelectionValueArray != nullptr ? p.pSelectionValueArray[choice] : choice;
  s_vWriteSelector(item);
}

// The display value of a variable-step slider as a float.
float s_fDisplayValue(const menu_item* item) {
  switch (item->dataFormat) {
    case DF_FLOAT:
      return item->unitsValue.fVal;
    case DF_UNSIGNED32:
      return static_cast<float>(item->unitsValue.u32Val);
    default:
      return static_cast<float>(item->unitsValue.s32Val);
  }
}

// Writes the level's number into the slider as its step, in the member of the union that matches
// the item's format, because T_MENU_bIncrementValue and T_MENU_bDecrementValue read the step from
// there. The step counts in display units.
void s_vSetStep(menu_item* item, STEP_LEVEL level) {
  DB_DATA_TYPE& step = item->parameters.slider.stepValue;
  step.u64Raw = 0;
  if (item->dataFormat == DF_FLOAT) {
    step.fVal = static_cast<float>(level);
  } else if (item->dataFormat == DF_UNSIGNED32) {
    step.u32Val = level;
  } else {
    step.s32Val = static_cast<S32>(level);
  }
}

// An angle steps on the stored value and wraps by the width of its range.
void s_vAngleStep(menu_item* item, bool bUp) {
  M_ANGLE_ADJUST_PARAMETERS& p = item->parameters.angleadjust;
  const bool isFloat = item->dataFormat == DF_FLOAT;
  auto read = [isFloat](const DB_DATA_TYPE& v) { return isFloat ? static_cast<double>(v.fVal) : static_cast<double>(v.s32Val); };
  const double minimum = read(p.minValue);
  const double maximum = read(p.maxValue);
  const double step = read(p.stepValue);
  double value = read(item->value);
  if (bUp) {
    value += step;
    // Reaching the maximum already wraps. In a range of 0 to 360 with step 10, 355 goes to 365 and
    // then 5, and 350 goes to 360 and then 0.
    if (value >= maximum) value -= maximum - minimum;
  } else {
    value -= step;
    // Downwards it is reaching the minimum that wraps: in the same range 5 goes to -5 and then
    // 355, and 10 goes to 0 and then 360. One width is added at most, so the step must not exceed
    // the range.
    if (value <= minimum) value += maximum - minimum;
  }
  item->value.u64Raw = 0;
  if (isFloat) {
    item->value.fVal = static_cast<float>(value);
  } else {
    item->value.s32Val = static_cast<S32>(std::lround(value));
  }
  s_vWriteUserSetting(p.FourCharId, item->value);
}

// Opens the sub-menu a row leads to. A single choice opens at once. With several, the first press
// opens the chooser and the next one takes the choice under its cursor. The choices must have
// consecutive sub-menu numbers: subMenuID 40 with the cursor on 2 opens 42.
void s_vOpenSubMenuChoice(menu_item* item, U32 count) {
  M_SUB_MENU_PARAMETERS& p = item->parameters.submenu;
  if (p.numberChoices == 1) {
    T_MENU_vActivateSubMenu(p.subMenuID);
  } else if (!p.bIsActive) {
    p.bIsActive = TRUE;
    item->value.u64Raw = 0;
    s_vGoodFirst(count);
  } else {
    const U32 choice = item->value.u32Val;
    // This also catches a row with no choices: its list opens empty, and the next press gets the
    // bad click.
    if (choice >= p.numberChoices) {
      s_vBad();
      return;
    }
    T_MENU_vActivateSubMenu(p.subMenuID + static_cast<S32>(choice));
  }
}

// Steps the value of a slider, progress bar or numeric entry: up towards its maximum, or down
// towards its minimum. FALSE when it stands at the limit.
template <typename PARAMETERS>
BOOLEAN s_bStepValue(menu_item* item, PARAMETERS& p, bool bRight, U32 steps) {
  // The steps work on unitsValue, the displayed number, and set both it and the internal value, so
  // the limits and the step are taken in display units.
  return bRight ? T_MENU_bIncrementValue(item->DataType, item->value, item->unitsValue, item->dataFormat, item->units,
                                         p.maxValue, p.stepValue, steps)
                : T_MENU_bDecrementValue(item->DataType, item->value, item->unitsValue, item->dataFormat, item->units,
                                         p.minValue, p.maxValue, p.stepValue, steps);
}

// Handles LEFT or RIGHT for the tab strip or the highlighted row. `count` is the event's number
// within the press: it speeds up value steps and limits the good click to the first event.
void s_vCursorSideways(U32 count, bool bRight) {
  U32 stamp = s_timer;
  // While the guard stands, sideways steps up to and including the tick limit are dropped without
  // a click. T_MENU_vHandleCursorKey starts the guard on each UP or DOWN, and s_vCursorEvent lifts
  // it on a fresh press.
  if (s_bSidewaysGuard && L_TIMER_GetElapsed(&stamp) <= MENU_SIDEWAYS_GUARD_TICKS) return;
  if (s_activeMenu == MAIN_MENU && !s_bMenuItemActive) {
    // The tab strip: the next or previous shown tab, wrapping.
    const S32 last = s_lastTabIndex;
    S32 tab = s_activeTab;
    // At most last + 1 tabs are tried, so the loop ends even if no tab is shown. With last 4,
    // RIGHT from tab 4 tries 0 next; if no other tab is shown, the walk comes back to the starting
    // one.
    for (S32 tries = 0; tries <= last; tries++) {
      tab = bRight ? (tab >= last ? 0 : tab + 1) : (tab <= 0 ? last : tab - 1);
      if (tab >= 0 && tab < static_cast<S32>(NUM_TAB_PRIORITIES) && s_mainMenuTabs[tab].bTabActive) break;
    }
    s_activeTab = tab;
    s_activeMenuItemIndex = 0;
    s_TopMenuItem = 0;
    s_vGood();
    // Rebuilds the list for the new tab, so the tab, the highlight and the top row must be set
    // first.
    T_MENU_vUpdateActiveMenuList();
    return;
  }
  // In the hot menu a sideways step hides the list and leaves the one row being edited; UP or DOWN
  // shows the list again.
  if (s_activeMenu == EVIVERE_MENU && s_bShowMenuList) s_bShowMenuList = FALSE;
  menu_item* item = T_MENU_pActiveItem();
  if (item == nullptr) {
    s_vBad();
    return;
  }
  U32 steps = T_MENU_u32StepsForCount(count);
  switch (item->control) {
    case M_SLIDER_VARIABLE_STEP: {
      M_SLIDER_PARAMETERS& p = item->parameters.slider;
      // The step level follows from the displayed value, and the call may also cut `steps` to 1
      // near a change of range. It must therefore run before the shared slider code below uses
      // both.
      const STEP_LEVEL level = T_MENU_eGetStepLevel(s_fDisplayValue(item), p.accelStep1.fVal, p.accelStep2.fVal, steps,
                                                    bRight ? TRUE : FALSE);
      s_vSetStep(item, level);
    }
      [[fallthrough]];
    case M_SLIDER:
    case M_SLIDER_IMMEDIATE: {
      M_SLIDER_PARAMETERS& p = item->parameters.slider;
      // Only the item changes here. s_vCommit writes a slider to the data store, so holding the
      // key does not cause a save at each step.
      const BOOLEAN moved = s_bStepValue(item, p, bRight, steps);
      if (moved) {
        s_vGoodFirst(count);
      } else {
        s_vBad();
      }
      break;
    }
    case M_PROGRESS_BAR: {
      M_PROGRESS_BAR_PARAMETERS& p = item->parameters.progress;
      const BOOLEAN moved = s_bStepValue(item, p, bRight, steps);
      if (moved) {
        s_vWriteUserSetting(p.FourCharId, item->value);
        s_vGoodFirst(count);
      } else {
        s_vBad();
      }
      break;
    }
    case M_NUMERIC_ENTRY: {
      M_NUMERIC_ENTRY_PARAMETERS& p = item->parameters.numEntry;
      const BOOLEAN moved = s_bStepValue(item, p, bRight, steps);
      if (moved) s_vGoodFirst(count);
      if (!moved) s_vBad();
      // Going up, the limit value is written too.
      if (moved || bRight) s_vWriteUserSetting(p.FourCharId, item->value);
      break;
    }
    case M_SELECTION_BOX: {
      M_SELECTION_BOX_PARAMETERS& p = item->parameters.selector;
      const U32 current = p.CurSelection;
      if (bRight && current + 1 < p.numberSelections) {
        s_vSelect(item, current + 1);
        s_vGoodFirst(count);
      } else if (bRight && p.numberSelections > 0 && s_bLoopSelections) {
        s_vSelect(item, 0);
        s_vGoodFirst(count);
      } else if (!bRight && current > 0 && current - 1 < p.numberSelections) {
        s_vSelect(item, current - 1);
        s_vGoodFirst(count);
      } else {
        s_vBad();
      }
      break;
    }
    case M_ACTION:
    case M_ACTION_EXT: {
      const MENU_FUNCTION function =
          item->control == M_ACTION ? item->parameters.action.pt2Function : item->parameters.actionExt.pt2Function;
      const BOOLEAN confirm = item->control == M_ACTION ? item->parameters.action.confirm : item->parameters.actionExt.confirm;
      // LEFT on an action row can only withdraw an open question; without one there is nothing to
      // undo.
      if (!bRight) {
        if (s_bConfirmActive) {
          s_vCloseDialog();
          s_vGood();
        } else {
          s_vBad();
        }
        break;
      }
      // An action without a question runs at once. The menus are closed, or the hot list is shown
      // again, before the call, so that whatever the action does to the menus comes last and
      // stands.
      if (!confirm) {
        if (s_activeMenu == INFO_MENU) T_MENU_vCloseMenus();
        if (s_activeMenu == EVIVERE_MENU) s_bShowMenuList = TRUE;
        if (function != nullptr) function();
      } else if (s_bConfirmActive) {
        s_vCloseDialog();
        if (function != nullptr) function();
        // Forgets the held key, so that the next cursor event is taken as a new press and not as a
        // repeat of the RIGHT that confirmed.
        s_repeatActive = FALSE;
      } else {
        s_vOpenDialog();
      }
      break;
    }
    case M_SUB_MENU: {
      M_SUB_MENU_PARAMETERS& p = item->parameters.submenu;
      // LEFT closes an open chooser but does not leave the menu; going back a level is the work of
      // EXIT.
      if (!bRight) {
        if (p.numberChoices > 1 && p.bIsActive) {
          s_bCloseOpenList(item);
          s_vGood();
        } else {
          s_vBad();
        }
        break;
      }
      if (p.pt2Function != nullptr) p.pt2Function();
      // Notes the row before the sub-menu opens and the highlight changes. The level's slot lets
      // s_vExitKey highlight the same row on return, and the main menu index serves the return to
      // a menu that is not a main sub-menu.
      s_u32LastMainMenuIndex = static_cast<U32>(s_activeMenuItemIndex);
      if (s_menuLevel >= 0 && s_menuLevel < MENU_MAX_LEVELS) {
        MenuItemRange[s_menuLevel].s32_LastActiveMenuIndex = s_activeMenuItemIndex;
      }
      s_vOpenSubMenuChoice(item, count);
      break;
    }
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN: {
      M_ACTION_LIST_PARAMETERS& p = item->parameters.actionList;
      if (!bRight) {
        if (s_bConfirmActive) {
          s_vCloseDialog();
        } else if (p.bIsActive) {
          s_bCloseOpenList(item);
        } else {
          s_vBad();
        }
        break;
      }
      // The first RIGHT only opens the list with its cursor on the first entry; a second one acts
      // on the entry under the cursor.
      if (!p.bIsActive) {
        p.bIsActive = TRUE;
        item->value.u64Raw = 0;
        s_bConfirmActive = FALSE;
        break;
      }
      const U32 choice = item->value.u32Val;
      if (choice >= p.numberChoices) {
        s_vBad();
        break;
      }
      const MENU_FUNCTION function = p.pt2Function != nullptr ? p.pt2Function[choice] : nullptr;
      // Both arrays are optional: without bConfirm no entry asks a question, and without
      // pt2Function choosing an entry runs nothing.
      const bool confirm = p.bConfirm != nullptr && p.bConfirm[choice];
      if (!confirm) {
        if (s_activeMenu == INFO_MENU) T_MENU_vCloseMenus();
        if (function != nullptr) function();
      } else if (s_bConfirmActive) {
        s_vCloseDialog();
        if (function != nullptr) function();
        // In the hot menu a confirmed action list closes the menus and opens the hot menu afresh.
        // The shrunken kind skips this.
        if (item->control == M_ACTION_LIST && s_activeMenu == EVIVERE_MENU) {
          T_MENU_vCloseMenus();
          T_MENU_vActivateHotMenu();
        }
      } else {
        s_vOpenDialog();
      }
      break;
    }
    case M_CHECK_LIST:
      if (bRight && item->parameters.checkList.setCheck != nullptr) {
        item->parameters.checkList.setCheck(item->parameters.checkList.context);
      }
      break;
    case M_CHECK_BOX:
      if (bRight) {
        s_vGood();
        if (item->parameters.checkList.setCheck != nullptr) {
          item->parameters.checkList.setCheck(item->parameters.checkList.context);
        }
      }
      break;
    case M_ANGLE_ADJUST:
      s_vAngleStep(item, bRight);
      s_vGoodFirst(count);
      break;
    case M_LEFT_RIGHT_ACTION: {
      const CONTINUOUS_ACTION& side = bRight ? item->parameters.leftRightAction.right : item->parameters.leftRightAction.left;
      if (side.fnSelected != nullptr) {
        // Marks the action as running, so that s_vCommit calls the matching fnRelease once when
        // the key is let go or turned.
        s_bLeftRightActionStarted = TRUE;
        side.fnSelected();
      } else {
        s_vBad();
      }
      break;
    }
    default:
      break;
  }
}

// Moves up by one row, or by one choice in an open list, whose cursor stops at the first choice.
// In list menus the first row wraps to the last; in the main menu the tab strip lies between the
// two ends. One click sounds at the end, good if anything moved.
void s_vCursorUp(void) {
  const S32 n = s_numActiveMenuItems;
  menu_item* item = T_MENU_pActiveItem();
  U32* cursor = nullptr;
  U32 count = 0;
  bool moved = false;
  if (s_activeMenu == SINGLE_CENTERED_MENU) return;
  if (s_bMenuKindWithList(s_activeMenu)) {
    if (s_bOpenList(item, &cursor, &count)) {
      if (*cursor > 0) {
        (*cursor)--;
        moved = true;
      }
    } else if (s_activeMenuItemIndex == 0 && n > 1) {
      const S32 rows = s_activeMenu == QUICK_SETUP_MENU ? s_s32QuickRows() : MENU_WINDOW_ROWS;
      S32* top = s_pTop();
      *top = n - rows < 0 ? 0 : n - rows;
      s_vHighlight(n - 1, rows);
      moved = true;
    } else {
      moved = T_MENU_bMoveUpMenuList(MENU_WINDOW_ROWS) != FALSE;
    }
  } else if (s_activeMenu == MAIN_MENU) {
    if (s_bMenuItemActive) {
      if (s_bOpenList(item, &cursor, &count)) {
        if (*cursor > 0) {
          (*cursor)--;
          moved = true;
        }
      } else {
        moved = T_MENU_bMoveUpMenuList(MENU_WINDOW_ROWS) != FALSE;
      }
    } else if (n > 0) {
      // UP from the tab strip enters the list at its last row, the counterpart of DOWN on that
      // row, which leads to the strip.
      s_bMenuItemActive = TRUE;
      s_TopMenuItem = n - MENU_WINDOW_ROWS < 0 ? 0 : n - MENU_WINDOW_ROWS;
      s_vHighlight(n - 1, MENU_WINDOW_ROWS);
      moved = true;
    }
  }
  if (moved) {
    s_vGood();
  } else {
    s_vBad();
  }
}

// The mirror of s_vCursorUp: the last row of a list menu wraps to the first, and the last row of
// the main menu leads to the tab strip. In an open list the cursor stops at the last choice.
void s_vCursorDown(void) {
  const S32 n = s_numActiveMenuItems;
  menu_item* item = T_MENU_pActiveItem();
  U32* cursor = nullptr;
  U32 count = 0;
  bool moved = false;
  if (s_activeMenu == SINGLE_CENTERED_MENU) return;
  if (s_bMenuKindWithList(s_activeMenu)) {
    const S32 rows = s_activeMenu == QUICK_SETUP_MENU ? s_s32QuickRows() : MENU_WINDOW_ROWS;
    if (s_bOpenList(item, &cursor, &count)) {
      if (*cursor + 1 < count) {
        (*cursor)++;
        moved = true;
      }
    } else if (s_activeMenuItemIndex < n - 1) {
      moved = T_MENU_bMoveDownMenuList(rows) != FALSE;
    } else if (n > 1) {
      *s_pTop() = 0;
      s_vHighlight(0, rows);
      moved = true;
    }
  } else if (s_activeMenu == MAIN_MENU) {
    if (!s_bMenuItemActive) {
      if (n > 0) {
        s_bMenuItemActive = TRUE;
        // Leaving the tab strip enters at the remembered index if the list still has that row,
        // otherwise at the first.
        s_vHighlight(s_activeMenuItemIndex < n ? s_activeMenuItemIndex : 0, MENU_WINDOW_ROWS);
        moved = true;
      }
    } else if (s_bOpenList(item, &cursor, &count)) {
      if (*cursor + 1 < count) {
        (*cursor)++;
        moved = true;
      }
    } else if (s_activeMenuItemIndex < n - 1) {
      moved = T_MENU_bMoveDownMenuList(MENU_WINDOW_ROWS) != FALSE;
    } else {
      s_vFocusTabStrip();
      moved = true;
    }
  }
  if (moved) {
    s_vGood();
  } else {
    s_vBad();
  }
}

// Commits what a held sideways key edited when it is let go or turned.
void s_vCommit(menu_item* item, U32 direction) {
  if (item == nullptr) return;
  switch (item->control) {
    case M_SLIDER:
    case M_SLIDER_VARIABLE_STEP:
    case M_SLIDER_IMMEDIATE:
      s_vWriteUserSetting(item->parameters.slider.FourCharId, item->value);
      break;
    case M_LEFT_RIGHT_ACTION:
      // A release is sent only after a start that was really made, and the flag is cleared first
      // so that one start gets one release. `direction` is the held direction, since the new event
      // may already carry another.
      if (s_bLeftRightActionStarted) {
        s_bLeftRightActionStarted = FALSE;
        const CONTINUOUS_ACTION& side =
            direction == CURSOR_EAST ? item->parameters.leftRightAction.right : item->parameters.leftRightAction.left;
        if (side.fnRelease != nullptr) side.fnRelease();
      }
      break;
    default:
      break;
  }
}

// Tracks a press of the cursor pad from first event to release. s_repeatActive says that a
// direction is held and s_u32LastCursorDown which one; a change of direction or a release commits
// the edit made so far. Releases pass even with a diagonal or illegal direction, as otherwise an
// edit would stay uncommitted.
void s_vCursorEvent(MSG_KEY_CHANGE* m) {
  const CURSOR_POSITION direction = m->cursor;
  const bool bDiagonal = direction == CURSOR_NORTH_EAST || direction == CURSOR_SOUTH_EAST ||
                         direction == CURSOR_SOUTH_WEST || direction == CURSOR_NORTH_WEST ||
                         direction == CURSOR_ILLEGAL || direction == 0 || direction > CURSOR_ILLEGAL;
  if (m->state != KEY_UP && (bDiagonal || direction == CURSOR_UP)) return;
  // A new press of the pad (none held, the first event of its press; a held pad's repeats count
  // from 2, and a pad taken without repeat counts 0 throughout) is the person's own: the
  // sideways guard no longer stands, so a quick DOWN then RIGHT opens the row DOWN reached.
  if (m->state != KEY_UP && !s_repeatActive && m->count <= 1) s_bSidewaysGuard = FALSE;
  menu_item* item = T_MENU_pActiveItem();
  const bool bSideways = direction == CURSOR_EAST || direction == CURSOR_WEST;
  if (item != nullptr && bSideways && m->state != KEY_UP) {
    // Hot rows act on RIGHT, swallow LEFT, and return before the held state is touched, so they
    // start no repeat. An action row runs only while the whole list is shown.
    if (item->control == M_ACTION_HOT) {
      if (direction == CURSOR_EAST && s_bShowMenuList && item->parameters.action.pt2Function != nullptr) {
        item->parameters.action.pt2Function();
      }
      return;
    }
    if (item->control == M_SUB_MENU_HOT) {
      if (direction == CURSOR_EAST) {
        if (item->parameters.submenu.pt2Function != nullptr) item->parameters.submenu.pt2Function();
        s_bShowMenuList = TRUE;
        s_vGood();
        s_vOpenSubMenuChoice(item, 0);
      }
      return;
    }
  }
  const bool bImmediate = item != nullptr && item->control == M_SLIDER_IMMEDIATE;
  // The plain case: a new press or a repeat in the same direction, with nothing to commit. An
  // immediate slider is kept out, so that its repeats reach the commit below. Each one stores the
  // value of the step before, and the release stores the last.
  if (m->state != KEY_UP && (!s_repeatActive || direction == s_u32LastCursorDown) && !bImmediate) {
    s_repeatActive = TRUE;
    s_u32LastCursorDown = direction;
    T_MENU_vHandleCursorKey(m->count, direction);
    return;
  }
  // Commits before the new direction is handled, while the highlight is still on the row that was
  // edited: on RIGHT and then DOWN, the slider is stored before the highlight moves.
  if (s_repeatActive && (s_u32LastCursorDown == CURSOR_EAST || s_u32LastCursorDown == CURSOR_WEST)) {
    s_vCommit(item, s_u32LastCursorDown);
  }
  if (m->state == KEY_UP) {
    s_repeatActive = FALSE;
    return;
  }
  s_repeatActive = TRUE;
  s_u32LastCursorDown = direction;
  T_MENU_vHandleCursorKey(m->count, direction);
}

// Steps through the menus: none, hot menu, main menu, none. A hot menu with an open question
// closes instead of moving on, and a sub-menu closes everything. The info, floating and other
// kinds answer with the bad click.
void s_vMenuKey(void) {
  switch (s_activeMenu) {
    case NO_MENU:
      T_MENU_vActivateHotMenu();
      s_vGood();
      break;
    case EVIVERE_MENU:
      if (!s_bConfirmActive) {
        T_MENU_vActivateMainMenu();
      } else {
        T_MENU_vCloseMenus();
      }
      s_vGood();
      break;
    case MAIN_MENU:
    case EVIVERE_SUB_MENU:
    case MAIN_SUB_MENU:
    case MAIN_SUB_MENU_1:
    case MAIN_SUB_MENU_2:
    case MAIN_SUB_MENU_3:
      GUI_vResetReadoutSubMenuStatus();
      T_MENU_vCloseMenus();
      s_vGood();
      break;
    default:
      s_vBad();
      break;
  }
  GUI_vResetReadoutSubMenuStatus();
  s_bReadoutMenuActivate = FALSE;
}

// Undoes the innermost thing that is open: the question, then the row's list, then the sub-menu
// level. *pbWentBack is set only when a level was left, so the caller must set it to false
// beforehand.
void s_vGoBackOneLevel(bool* pbWentBack) {
  menu_item* item = T_MENU_pActiveItem();
  if (item != nullptr && item->control == M_SELECTION_BOX) s_bReadoutMenuActivate = FALSE;
  if (s_bConfirmActive) {
    s_vCloseDialog();
    return;
  }
  if (s_bCloseOpenList(item)) return;
  if (s_menuLevel <= 0) return;
  s_menuLevel--;
  // s_callingMenu holds, for each level, the kind of menu that opened the next one. The slot is
  // emptied once used, and the menu store entry CMNU is kept equal to s_activeMenu.
  s_activeMenu = s_callingMenu[s_menuLevel];
  s_callingMenu[s_menuLevel] = NO_MENU;
  H_DATABASE_bUpdateValueU32(FCID("CMNU"), s_activeMenu, P_NORMAL);
  // One main sub-menu may return to another, which still needs the sub-menu layer. The layer goes,
  // and the main menu's row comes back, only when the menu returned to is of another kind.
  if (!s_bIsMainSubMenu(s_activeMenu)) {
    U_VIEW_bUnRegisterLayer(SUB_MENU_LAYER);
    s_activeMenuItemIndex = static_cast<S32>(s_u32LastMainMenuIndex);
  }
  s_numActiveMenuItems = 0;
  T_MENU_vUpdateActiveMenuList();
  *pbWentBack = true;
}

void s_vExitKey(void) {
  // The kind is copied first because removing the quick configuration menu sets s_activeMenu to
  // NO_MENU; the switch below must still see the kind that was open when the key came.
  const ACTIVE_MENU kind = s_activeMenu;
  s_bMenuHidden = FALSE;
  if (s_bQuickConfigMenuDisplayed) {
    UI_neighbours().T_STARTUP_vRemoveQuickConfigMenu();
    s_bQuickConfigMenuDisplayed = FALSE;
    s_activeMenu = NO_MENU;
    H_DATABASE_bUpdateValueU32(FCID("CMNU"), NO_MENU, P_NORMAL);
  }
  menu_item* item = T_MENU_pActiveItem();
  switch (kind) {
    case EVIVERE_MENU:
    case INFO_MENU:
    case FLOATING_MENU:
    case SINGLE_CENTERED_MENU:
      if (s_bConfirmActive) {
        s_vCloseDialog();
      } else if (!s_bCloseOpenList(item)) {
        MENU_FUNCTION onExit = nullptr;
        if (kind == FLOATING_MENU && s_activeFloatingMenu >= 0 && s_activeFloatingMenu < MENU_NUM_FLOATING_MENUS) {
          // The handler is looked up before the menus close and called afterwards, so it runs with
          // the floating menu already gone and may open something else.
          onExit = s_floatingMenus[s_activeFloatingMenu].ExitKeyHandler;
        }
        T_MENU_vCloseMenus();
        if (onExit != nullptr) onExit();
      }
      break;
    case MAIN_MENU:
      if (s_bConfirmActive) {
        s_vCloseDialog();
      } else if (!s_bMenuItemActive) {
        T_MENU_vCloseMenus();
      } else if (!s_bCloseOpenList(item)) {
        s_vFocusTabStrip();
        // Limits the last visible row to 8: 12 entries give 8, 5 entries give 4, and an empty list
        // gives 0.
        s_BottomMenuItem = s_numActiveMenuItems > 0 ? (s_numActiveMenuItems - 1 < 8 ? s_numActiveMenuItems - 1 : 8) : 0;
      }
      break;
    case MAIN_SUB_MENU:
    case MAIN_SUB_MENU_1:
    case MAIN_SUB_MENU_2:
    case MAIN_SUB_MENU_3:
    case EVIVERE_SUB_MENU:
    case INFO_SUB_MENU: {
      if (s_bIsMainSubMenu(kind) && s_menuLevel > 0 && s_menuLevel <= MENU_MAX_LEVELS) {
        // Puts back the parent's scroll position before the level changes: from level 2 the
        // parent's window is in slot 1. From level 1 the main menu's row is taken from slot 0, for
        // s_vGoBackOneLevel to use.
        s_BottomMenuItem = MenuItemRange[s_menuLevel - 1].s32_BottomMenuItem;
        s_TopSubMenuItem = MenuItemRange[s_menuLevel - 1].s32_TopMenuItem;
        GUI_vUpdateReadoutMenuItems();
        if (s_menuLevel == 1) s_u32LastMainMenuIndex = static_cast<U32>(MenuItemRange[0].s32_LastActiveMenuIndex);
      }
      bool bWentBack = false;
      s_vGoBackOneLevel(&bWentBack);
      if (s_menuLevel > 0 && s_menuLevel <= MENU_MAX_LEVELS) {
        // After going back, the new level's own slot holds the row that opened the sub-menu just
        // left: from level 2 to 1, slot 1 gives the row. The check against the entry count covers
        // a list that is now shorter.
        const S32 saved = bWentBack && s_menuLevel < MENU_MAX_LEVELS ? MenuItemRange[s_menuLevel].s32_LastActiveMenuIndex
                                                                       : MenuItemRange[s_menuLevel - 1].s32_LastActiveMenuIndex;
        if (saved >= 0 && saved < s_numActiveMenuItems) s_vHighlight(saved, MENU_WINDOW_ROWS);
      }
      break;
    }
    default:
      break;
  }
  s_vGood();
  GUI_vResetReadoutSubMenuStatus();
}

// INFO closes the info menu, or leaves an angle adjustment through its own callback. On other rows
// it works much like RIGHT, for checks, hot rows and readout rows; a row with nothing to run gets
// the bad click.
void s_vInfoKey(void) {
  menu_item* item = T_MENU_pActiveItem();
  if (s_activeMenu == INFO_MENU) {
    s_vGood();
    T_MENU_vRemoveMenus();
    return;
  }
  if (s_activeMenu == FLOATING_MENU && item != nullptr && item->control == M_ANGLE_ADJUST) {
    // The callback is read from the item before the menus are removed, because the item belongs to
    // the menu that is going away.
    const MENU_FUNCTION onInfo = item->parameters.angleadjust.fnCbOnInfo;
    s_vGood();
    T_MENU_vRemoveMenus();
    if (onInfo != nullptr) onInfo();
    return;
  }
  if (item == nullptr) {
    s_vBad();
    return;
  }
  bool ran = false;
  if (s_bReadoutMenuActivate) {
    // With no readout sub-menu open, INFO notes the row for the way back, as RIGHT does on a
    // sub-menu row, and opens the sub-menu by the row's name. With one open, it operates the check
    // rows.
    if (GUI_vGetReadoutSubMenuStatus() == 0) {
      s_u32LastMainMenuIndex = static_cast<U32>(s_activeMenuItemIndex);
      if (s_menuLevel >= 0 && s_menuLevel < MENU_MAX_LEVELS) {
        MenuItemRange[s_menuLevel].s32_LastActiveMenuIndex = s_activeMenuItemIndex;
      }
      DB_TEXT_TABLE name = nullptr;
      GUI_pGetCurrentItemName(static_cast<U32>(s_activeMenuItemIndex), &name);
      T_MENU_vActiveSubMenuByMenuName(name);
      ran = true;
    } else if (item->control == M_CHECK_LIST || item->control == M_CHECK_BOX) {
      if (item->parameters.checkList.setCheck != nullptr) {
        item->parameters.checkList.setCheck(item->parameters.checkList.context);
        ran = true;
      }
    }
  } else {
    switch (item->control) {
      case M_CHECK_LIST:
      case M_CHECK_BOX:
        if (item->parameters.checkList.setCheck != nullptr &&
            (item->control == M_CHECK_BOX || GUI_vGetReadoutSubMenuStatus() == 0)) {
          item->parameters.checkList.setCheck(item->parameters.checkList.context);
          ran = true;
        }
        break;
      case M_ACTION_HOT:
        if (item->parameters.action.pt2Function != nullptr) {
          item->parameters.action.pt2Function();
          ran = true;
        }
        break;
      case M_SUB_MENU_HOT:
        if (item->parameters.submenu.pt2Function != nullptr) item->parameters.submenu.pt2Function();
        s_bShowMenuList = TRUE;
        s_vOpenSubMenuChoice(item, 0);
        ran = true;
        break;
      default:
        break;
    }
  }
  if (ran) {
    s_vGood();
  } else {
    s_vBad();
  }
}

}  // namespace

// Speeds up a held key: counts up to 20 give one step, then each further repeat adds one, so 21
// gives 2 and 30 gives 11.
U32 T_MENU_u32StepsForCount(U32 u32Count) { return u32Count < 20 ? 1 : u32Count - 19; }

void T_MENU_vHandleKeys(MSG_KEY_CHANGE* pMessage) {
  // The handlers called below take this lock again, for instance T_MENU_vHandleCursorKey and
  // T_MENU_bMoveUpMenuList, so it must allow the same task to take it more than once.
  MenuResourceLock lock;
  const U32 key = pMessage->key;
  const bool bDown = pMessage->state == KEY_DOWN;
  if (s_bMenuHidden) {
    // A hidden menu reacts to nothing but an EXIT press. That press shows it again and then goes
    // on to s_vExitKey, so it also takes its usual step back.
    if (!(key == KEY_BIT_EXIT && bDown && s_activeMenu != NO_MENU)) return;
    s_bMenuHidden = FALSE;
  }
  if (key == KEY_BIT_MENU) {
    if (bDown) s_vMenuKey();
    return;
  }
  // With no menu open, the MENU key handled above is the only one that does anything here; the
  // others return without a click.
  if (s_activeMenu == NO_MENU) return;
  menu_item* item = T_MENU_pActiveItem();
  switch (key) {
    case KEY_BIT_MARK:
      if (!bDown) return;
      if (s_activeMenu == FLOATING_MENU && s_activeFloatingMenu >= 0 &&
          s_floatingMenus[s_activeFloatingMenu].GoToKeyHandler != nullptr) {
        s_floatingMenus[s_activeFloatingMenu].GoToKeyHandler();
      } else {
        s_vBad();
      }
      return;
    case KEY_BIT_GOTO:
      if (!bDown) return;
      if (s_activeMenu == FLOATING_MENU) {
        const MENU_FUNCTION handler =
            s_activeFloatingMenu >= 0 ? s_floatingMenus[s_activeFloatingMenu].GoToKeyHandler : nullptr;
        if (handler != nullptr) {
          handler();
        } else {
          s_vBad();
        }
      } else if (s_activeMenu == INFO_MENU && item != nullptr && item->priority >= MENU_GO_TO_WAYPOINT &&
                 item->priority <= MENU_GOTO_ROUTE4) {
        T_NAV_vGoToWaypointInMenu();
        U_MENU_vClearMenus();
      } else {
        s_vBad();
      }
      return;
    case KEY_BIT_INFO:
      if (bDown) s_vInfoKey();
      return;
    case KEY_BIT_EXIT:
      if (bDown) s_vExitKey();
      return;
    case KEY_BIT_CURSOR:
      s_vCursorEvent(pMessage);
      // The cursor may have moved to another row, so the readout sub-menu's items are registered
      // anew for the row now highlighted.
      if (s_bReadoutMenuActivate) GUI_vRegisterReadoutSubMenuItems(static_cast<U32>(s_activeMenuItemIndex));
      return;
    default:
      if (bDown) s_vBad();
      return;
  }
}

// Takes a cursor step in one of the four straight directions. While a question is open UP and DOWN
// are refused, so that the highlight stays on the row the question is about.
void T_MENU_vHandleCursorKey(U32& count, CURSOR_POSITION direction) {
  MenuResourceLock lock;
  switch (direction) {
    case CURSOR_NORTH:
      T_MENU_vStartSidewaysGuard();
      if (s_bConfirmActive) {
        s_vBad();
        return;
      }
      s_bShowMenuList = TRUE;
      s_vCursorUp();
      return;
    case CURSOR_SOUTH:
      T_MENU_vStartSidewaysGuard();
      if (s_bConfirmActive) {
        s_vBad();
        return;
      }
      s_bShowMenuList = TRUE;
      s_vCursorDown();
      return;
    case CURSOR_EAST:
    case CURSOR_WEST:
      s_vCursorSideways(count, direction == CURSOR_EAST);
      return;
    default:
      return;
  }
}

// Moves the highlight up one row and scrolls if it stood at the top. At the first row the main
// menu passes the focus to its tab strip and counts that as a move; other menus return FALSE. No
// click is made here, the caller sounds it.
BOOLEAN T_MENU_bMoveUpMenuList(S32 s32Rows) {
  MenuResourceLock lock;
  if (s_activeMenuItemIndex <= 0) {
    if (s_activeMenu == MAIN_MENU) {
      s_vFocusTabStrip();
      return TRUE;
    }
    return FALSE;
  }
  S32* top = s_pTop();
  if (s_activeMenuItemIndex == *top && *top > 0) (*top)--;
  s_vHighlight(s_activeMenuItemIndex - 1, s32Rows);
  return TRUE;
}

// Moves the highlight down one row, or returns FALSE on the last or in an empty list. With 9 rows
// and top 0, a step from row 8 makes the top 1 and the highlight 9.
BOOLEAN T_MENU_bMoveDownMenuList(S32 s32Rows) {
  MenuResourceLock lock;
  if (s_activeMenuItemIndex >= s_numActiveMenuItems - 1) return FALSE;
  S32* top = s_pTop();
  if (s_activeMenuItemIndex >= *top + s32Rows - 1) (*top)++;
  s_vHighlight(s_activeMenuItemIndex + 1, s32Rows);
  return TRUE;
}

namespace {

// Stores a float value shown in display units and its internal form.
void s_vStoreFloat(double shown, DATA_TYPE dataType, DB_DATA_TYPE& value, DB_DATA_TYPE& unitsValue, UNIT_TYPE units) {
  unitsValue.fVal = static_cast<float>(shown);
  value.u64Raw = 0;
  // Converts from the float just stored, not from the double, so that the internal value matches
  // exactly the number on display.
  value.fVal = static_cast<float>(dConvertToInternal(unitsValue.fVal, dataType, units));
}

// Stores an integer value shown in display units (field of the value union) and its internal
// form.
template <typename T>
void s_vStoreInteger(T DB_DATA_TYPE::*field, T shown, DATA_TYPE dataType, DB_DATA_TYPE& value,
                     DB_DATA_TYPE& unitsValue, UNIT_TYPE units) {
  unitsValue.u64Raw = 0;
  unitsValue.*field = shown;
  value.u64Raw = 0;
  // Rounds to the nearest whole internal unit, since a plain cast would cut the fraction off and
  // let the value drift as it is stepped.
  value.*field = static_cast<T>(std::llround(dConvertToInternal(shown, dataType, units)));
}

// Steps an integer value shown in display units up by u32Steps steps, computed in WIDE so that
// it cannot wrap, and stops at the maximum. FALSE when it already stood there.
template <typename T, typename WIDE>
BOOLEAN s_bIntegerUp(T DB_DATA_TYPE::*field, DATA_TYPE dataType, DB_DATA_TYPE& value, DB_DATA_TYPE& unitsValue,
                     UNIT_TYPE units, const DB_DATA_TYPE& maxValue, const DB_DATA_TYPE& stepValue, U32 u32Steps) {
  BOOLEAN moved = FALSE;
  T shown = unitsValue.*field;
  if (shown < maxValue.*field) {
    const WIDE next = static_cast<WIDE>(shown) + static_cast<WIDE>(u32Steps) * stepValue.*field;
    // With maximum 100 and step 10, 95 gives 105 and is cut to 100, which still counts as a move;
    // the next call returns FALSE.
    shown = next > maxValue.*field ? maxValue.*field : static_cast<T>(next);
    moved = TRUE;
  } else {
    // A value already above the maximum is brought down to it and stored, although the result is
    // FALSE.
    shown = maxValue.*field;
  }
  s_vStoreInteger(field, shown, dataType, value, unitsValue, units);
  return moved;
}

}  // namespace

// Raises the displayed value by u32Steps steps, capped at the maximum, and sets the internal value
// to match. Formats other than float and unsigned are treated as signed. Both values are written
// even when the result is FALSE.
BOOLEAN T_MENU_bIncrementValue(DATA_TYPE dataType, DB_DATA_TYPE& value, DB_DATA_TYPE& unitsValue, DATA_FORMAT format,
                               UNIT_TYPE units, DB_DATA_TYPE& maxValue, DB_DATA_TYPE& stepValue, U32 u32Steps) {
  BOOLEAN moved = FALSE;
  if (format == DF_FLOAT) {
    const double step = stepValue.fVal;
    double shown = unitsValue.fVal;
    if (shown < maxValue.fVal && step > 0) {
      // Counts in whole steps from the nearest multiple, so a value off the grid lands on it and
      // rounding errors do not add up: 2.3 with step 0.5 is 4.6 steps, rounded to 5, plus 1 gives
      // 3.0. The test above keeps a step of zero out of the division.
      shown = (std::nearbyint(shown / step) + u32Steps) * step;
      if (shown > maxValue.fVal) shown = maxValue.fVal;
      moved = TRUE;
    } else {
      shown = maxValue.fVal;
    }
    s_vStoreFloat(shown, dataType, value, unitsValue, units);
    return moved;
  }
  if (format == DF_UNSIGNED32) {
    return s_bIntegerUp<U32, U64>(&DB_DATA_TYPE::u32Val, dataType, value, unitsValue, units, maxValue, stepValue,
                                  u32Steps);
  }
  return s_bIntegerUp<S32, S64>(&DB_DATA_TYPE::s32Val, dataType, value, unitsValue, units, maxValue, stepValue,
                                u32Steps);
}

// The counterpart of T_MENU_bIncrementValue, stopping at the minimum. The maximum is needed by the
// unsigned branch alone, to recognise a subtraction that wrapped.
BOOLEAN T_MENU_bDecrementValue(DATA_TYPE dataType, DB_DATA_TYPE& value, DB_DATA_TYPE& unitsValue, DATA_FORMAT format,
                               UNIT_TYPE units, DB_DATA_TYPE& minValue, DB_DATA_TYPE& maxValue,
                               DB_DATA_TYPE& stepValue, U32 u32Steps) {
  BOOLEAN moved = FALSE;
  if (format == DF_FLOAT) {
    const double step = stepValue.fVal;
    double shown = unitsValue.fVal;
    if (shown > minValue.fVal && step > 0) {
      shown = (std::nearbyint(shown / step) - u32Steps) * step;
      if (shown < minValue.fVal) shown = minValue.fVal;
      moved = TRUE;
    } else {
      shown = minValue.fVal;
    }
    s_vStoreFloat(shown, dataType, value, unitsValue, units);
    return moved;
  }
  if (format == DF_UNSIGNED32) {
    U32 shown = unitsValue.u32Val;
    if (shown > minValue.u32Val) {
      // The subtraction may wrap: 5 minus 10 becomes 4294967291, which is above a maximum of 100
      // and so turns into the minimum.
      shown -= u32Steps * stepValue.u32Val;
      // Below the minimum, or wrapped past zero to above the maximum.
      if (shown < minValue.u32Val || shown > maxValue.u32Val) shown = minValue.u32Val;
      moved = TRUE;
    } else {
      shown = minValue.u32Val;
    }
    s_vStoreInteger(&DB_DATA_TYPE::u32Val, shown, dataType, value, unitsValue, units);
    return moved;
  }
  S32 shown = unitsValue.s32Val;
  if (shown > minValue.s32Val) {
    // Computed in 64 bits, so a large step count cannot wrap: 5 minus 10 is -5, which a minimum of
    // -3 turns into -3.
    const S64 next = static_cast<S64>(shown) - static_cast<S64>(u32Steps) * stepValue.s32Val;
    shown = next < minValue.s32Val ? minValue.s32Val : static_cast<S32>(next);
    moved = TRUE;
  } else {
    shown = minValue.s32Val;
  }
  s_vStoreInteger(&DB_DATA_TYPE::s32Val, shown, dataType, value, unitsValue, units);
  return moved;
}

// Chooses the step size of a variable-step slider from its displayed value: three ranges divided
// at the two acceleration values, a value on a border belonging to the lower range. u32Steps is in
// and out: close to a border it is cut to 1, so that a fast repeat does not carry the small
// range's step count into the next.
STEP_LEVEL T_MENU_eGetStepLevel(float fValue, float fAccelStep1, float fAccelStep2, U32& u32Steps, BOOLEAN bUp) {
  const double v = fValue;
  const double n = u32Steps;
  const STEP_LEVEL range = v <= fAccelStep1 ? VAR_STEP_1 : (v <= fAccelStep2 ? VAR_STEP_2 : VAR_STEP_3);
  if (bUp) {
    // With the first border at 20 and 5 steps, 17 lies above 20 - 5 = 15, so a single VAR_STEP_2
    // step is taken in place of five small ones.
    if (range == VAR_STEP_1 && v > fAccelStep1 - n) {
      u32Steps = 1;
      return VAR_STEP_2;
    }
    if (range == VAR_STEP_2 && v >= fAccelStep2 - 5 * n) {
      u32Steps = 1;
      return VAR_STEP_3;
    }
  } else {
    if (range == VAR_STEP_2 && v < fAccelStep1 + 5 * n) {
      u32Steps = 1;
      return VAR_STEP_2;
    }
    // With the second border at 100 and 1 step, 105 lies below 110, so the smaller VAR_STEP_2 is
    // already used on the way down.
    if (range == VAR_STEP_3 && v < fAccelStep2 + 10 * n) {
      u32Steps = 1;
      return VAR_STEP_2;
    }
  }
  return range;
}

void T_MENU_vRaiseLanguageModeWarning(U32 u32NewLanguage) {
  MenuResourceLock lock;
  // One warning at a time: further calls are ignored until s_vRestoreLanguage clears the flag,
  // after a cancel or a confirmation that could not be passed on.
  if (bSwitchingLanguage) return;
  bSwitchingLanguage = TRUE;
  const DB_TEXT_TABLE title = u32NewLanguage == LANGUAGE_ENGLISH_UNICODE ? Asian_Mode : International_Mode;
  T_MESSAGEBOX_vSetupLanguageModeChangeWarnMessageWithTitle(title, Language_Mode_Warning,
                                                            T_MENU_vCancelLanguageModeChange,
                                                            T_MENU_vConfirmLanguageModeChange, TRUE, 0);
}

namespace {
// Puts the language back into the set it was in.
void s_vRestoreLanguage(void) {
  // Starts at 0, which leads to the entry for every set other than 1.
  U32 languageSet = 0;
  H_DATABASE_bFetchU32(FCID("SLNS"), &languageSet, nullptr, nullptr);
  H_DATABASE_bUpdateValueU32(FCID("SLNG"),
                             languageSet == 1 ? LANGUAGE_CHINESE_TRADITIONAL_INDEX : LANGUAGE_TURKISH_INDEX, P_NORMAL);
  MenuResourceLock lock;
  bSwitchingLanguage = FALSE;
}
}  // namespace

void T_MENU_vCancelLanguageModeChange(void) {
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  s_vRestoreLanguage();
}

// Runs when the user accepts the warning. The order matters: the request to the navigation task
// goes first, and the language set and the marks for the restart are written only after it was
// accepted. If it was not, the language goes back as on a cancel.
void T_MENU_vConfirmLanguageModeChange(void) {
  // The wipe and restart are the navigation task's: nothing is marked unless it got the
  // request.
  U32 mailbox = 0;
  BOOLEAN bValid = FALSE;
  bool bPosted = false;
  // The navigation task's mailbox is looked up in the data store; a missing or invalid entry
  // counts as a failure to reach the task.
  if (H_DATABASE_bFetchU32(FCID("TNAV"), &mailbox, &bValid, nullptr) && bValid) {
    auto* message = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    memset(message, 0, sizeof(GENERIC_MESSAGE));
    message->Cmd = CMD_ID_NAV_WIPE_FLASH;
    bPosted = L_MBOX_Send(static_cast<MBOX>(mailbox), message, NORMAL_PRIORITY, 0) == 0;
    // A sent message belongs to its receiver, so it is freed here only when the send failed.
    if (!bPosted) H_MEMORY_vFree(message);
  }
  if (!bPosted) {
    log_me("[%d]%s: the navigation task cannot be reached; the language mode stays", __LINE__, __func__);
    s_vRestoreLanguage();
    return;
  }
  U32 languageSet = 0;
  H_DATABASE_bFetchU32(FCID("SLNS"), &languageSet, nullptr, nullptr);
  // Switches the language set over: 1 becomes 0, and anything else becomes 1.
  if (languageSet == 1) {
    H_DATABASE_bUpdateValueU32(FCID("SLNS"), 0, P_NORMAL);
  } else {
    log_me("PMP - Western to Asian");
    H_DATABASE_bUpdateValueU32(FCID("SLNS"), 1, P_NORMAL);
  }
  // The fetch asks only whether the entry can be read. If not, it is written with its full
  // attributes and no expiry; otherwise its value alone is updated.
  if (!H_DATABASE_bFetch(FCID("SDBV"), nullptr, nullptr, nullptr)) {
    H_DATABASE_bUpdateEverythingBoolean(FCID("SDBV"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  } else {
    H_DATABASE_bUpdateValueBoolean(FCID("SDBV"), TRUE, P_NORMAL);
  }
  H_DATABASE_bUpdateValueBoolean(FCID("SRDF"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SSRD"), TRUE, P_NORMAL);
}
