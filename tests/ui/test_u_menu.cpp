// The menu registration interface: the item identifiers and the client family, whose messages
// are read straight from the menu task's mailbox.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "gfx/view/t_view_list.h"
#include "gfx/gfx_seams.h"
#include "unit/startup/main_start.h"
#include "support/service_fixture.h"
#include "ui/menu/menu_texts.h"
#include "ui/menu/u_menu.h"

// These checks pin enumerator values at compile time. Inserting or dropping a name ahead of a
// pinned one shifts the numbers after it and stops the build here, instead of quietly changing
// identifiers. The pinned ends also fix the size of a range: 493 to 621 leaves room for 129 data
// source entries.
static_assert(NO_PRIORITY == -1);
static_assert(MENU_CANCEL_NAV == 2);
static_assert(MENU_CURRENT_ACTIVE_ROUTE == 123);
static_assert(MENU_USER_MODE == 152);
static_assert(MENU_RESTORE_FACTORY_DEFAULTS == 158);
static_assert(MENU_DATA_SOURCES_LIST_START == 493);
static_assert(MENU_DATA_SOURCES_LIST_END == 621);
static_assert(MENU_SONAR_GROUP == 659);
static_assert(MENU_ENGINE_GROUP == 691);
static_assert(MENU_GO_TO_WAYPOINT == 774);
static_assert(MENU_GOTO_ROUTE4 == 791);
static_assert(MENU_NMEA2K_DATA_BOX1 == 850);
// With the check above, this fixes the run of data box items at 18 values, 850 to 867.
static_assert(MENU_NMEA2K_DATA_BOX18 == 867);
// The count has to follow the last identifier, so an item added at the end of the enumeration
// fails here until this number is raised with it.
static_assert(NUM_MENU_PRIORITIES == 873);
// The three enumerations are held to four bytes each, because they are stored as fields of the
// messages and a different size would change the message layout.
static_assert(sizeof(MENU_PRIORITY) == 4 && sizeof(MENU_CONTROL) == 4 && sizeof(MENU_USER_LEVEL) == 4);
static_assert(M_COMBO_BOX == 19 && M_ANGLE_ADJUST == 17 && M_SLIDER_VARIABLE_STEP == 14);

namespace {

// The tests compare these tables by address, not by text, so each role gets a table of its own and
// two exchanged arguments show up as a mismatch. If there is more than one language, the entries
// after the first are null.
const char* const kNameText[NUMBER_OF_LANGUAGES] = {"Item"};
const char* const kTabText[NUMBER_OF_LANGUAGES] = {"Tab"};
const char* const kSubText[NUMBER_OF_LANGUAGES] = {"Sub"};
const char* const kInfoText[NUMBER_OF_LANGUAGES] = {"Info"};
const char* const kFloatText[NUMBER_OF_LANGUAGES] = {"Float"};
const char* const kLeftText[NUMBER_OF_LANGUAGES] = {"Left"};
const char* const kRightText[NUMBER_OF_LANGUAGES] = {"Right"};
const char* const kSuffixText[NUMBER_OF_LANGUAGES] = {"ft"};
// Short aliases keep each row of the big table below to a few lines. They are the same pointers as
// the tables above, so comparing a message field with N compares it with the address of kNameText.
const DB_TEXT_TABLE N = kNameText, T = kTabText, S = kSubText, I = kInfoText, FL = kFloatText;
const DB_TEXT_TABLE LE = kLeftText, RI = kRightText, SU = kSuffixText;
// Choices and submenu names are two arrays with different contents and addresses, so a submenu
// registration that swaps them is caught by kSub.
const DB_TEXT_TABLE CH[2] = {kLeftText, kRightText};
const DB_TEXT_TABLE SN[2] = {kSubText, kInfoText};
// The icons are zero-filled because nothing here draws them. Three elements of one array give
// three distinct addresses, which is enough to tell the menu icon IC, the selector icon SI and the
// active icon AI apart.
const ICON kIcons[3] = {};
const ICON* const IC = &kIcons[0];
const ICON* const SI = &kIcons[1];
const ICON* const AI = &kIcons[2];
const ICON* const ICS[2] = {&kIcons[1], &kIcons[2]};
// Two separate empty functions stand for callbacks. The tests check which pointer ended up in
// which field and do not call them.
void s_fn() {}
void s_fn2() {}
BOOLEAN s_get(U32) { return TRUE; }
BOOLEAN s_set(U32) { return FALSE; }
const MENU_FUNCTION FS[2] = {s_fn, s_fn2};
// A confirm array is compared by address in kActionList, so its two values do not influence the
// result.
const BOOLEAN BC[2] = {TRUE, FALSE};
const U32 VA[2] = {1, 2};
const MENU_LIMITS L[1] = {{U_NONE, 0.0f, 10.0f, 1.0f}};
const MENU_STEP_LEVELS ST[1] = {{U_NONE, 2.0f, 5.0f}};
// The priority (152) and the level are chosen to differ from what the single centred menus are
// expected to carry, MENU_PRIORITY_0 and M_BASIC, so an item registration that ignored its
// arguments would not pass.
constexpr MENU_PRIORITY P = MENU_USER_MODE;
constexpr MENU_USER_LEVEL LV = M_ADVANCED;
// The same number 44 is passed as a plain integer to U_MENU_vActivateSpecifiedHotMenu further
// down.
constexpr LAYER_ID V = static_cast<LAYER_ID>(44);
constexpr SPLIT_WINDOW_TYPE SP = SPLIT_LEFT_WINDOW;
const FOURCHARID F = FCID("SXYZ");

// The part of a registration message that says where an item belongs. At most one of the three
// tables is set in the constants below. Items of a view are found by view and split instead, with
// all three tables null.
struct ADDRESS {
  DB_TEXT_TABLE tab, sub, info;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE split;
};
const ADDRESS MAIN = {T, nullptr, nullptr, USED_BY_ALL, SPLIT_FULL_WINDOW};
const ADDRESS SUB = {nullptr, S, nullptr, USED_BY_ALL, SPLIT_FULL_WINDOW};
const ADDRESS INFO = {nullptr, nullptr, I, USED_BY_ALL, SPLIT_FULL_WINDOW};
// A hot item has no menu name at all: the view and the split window are its whole address, which
// is why this is the one constant with V and SP in it.
const ADDRESS HOT = {nullptr, nullptr, nullptr, V, SP};
// Quick items differ from a nameless full-window item by the split type alone.
const ADDRESS QUICK = {nullptr, nullptr, nullptr, USED_BY_ALL, SPLIT_QUICK_WINDOW};
// A floating menu's name travels in the tab field. What keeps it from being taken for a tab is the
// separate command identifier, RF in s_itemRows.
const ADDRESS FLOAT = {FL, nullptr, nullptr, USED_BY_ALL, SPLIT_FULL_WINDOW};

using Check = std::function<void(const CONTROL_PARAMETERS&)>;

// Returns a check for the slider parameters. The lambda captures by value because it is stored in
// a row and run long after this call has returned, when steps and sel no longer exist.
Check kSlider(bool steps, const ICON* sel = nullptr) {
  return [=](const CONTROL_PARAMETERS& p) {
    EXPECT_EQ(p.slider.FourCharId, F);
    EXPECT_EQ(p.slider.pLimits, L);
    // A slider registered without step levels must carry a null pointer here, so a leftover value
    // in the message block is caught as well as a wrong table.
    EXPECT_EQ(p.slider.pLevels, steps ? ST : nullptr);
    EXPECT_EQ(p.slider.pCtrlTextLeft, LE);
    EXPECT_EQ(p.slider.pCtrlTextRight, RI);
    EXPECT_EQ(p.slider.valueStrSuffix, SU);
    EXPECT_EQ(p.slider.pSelectorIcon, sel);
  };
}
// Has the same fields as the slider check minus the levels and the selector icon, and reads them
// through the progress member, so a registration that filled in another control's parameters is
// noticed.
Check kProgress() {
  return [](const CONTROL_PARAMETERS& p) {
    EXPECT_EQ(p.progress.FourCharId, F);
    EXPECT_EQ(p.progress.pLimits, L);
    EXPECT_EQ(p.progress.pCtrlTextLeft, LE);
    EXPECT_EQ(p.progress.pCtrlTextRight, RI);
    EXPECT_EQ(p.progress.valueStrSuffix, SU);
  };
}
Check kNumEntry() {
  return [](const CONTROL_PARAMETERS& p) {
    EXPECT_EQ(p.numEntry.FourCharId, F);
    EXPECT_EQ(p.numEntry.pLimits, L);
    EXPECT_EQ(p.numEntry.pCtrlTextLeft, LE);
    EXPECT_EQ(p.numEntry.pCtrlTextRight, RI);
    EXPECT_EQ(p.numEntry.valueStrSuffix, SU);
  };
}
// A selector offers either texts or icons. The check demands the one list and a null pointer for
// the other: with icons set, pSelectionIcons is ICS and pSelectionList must be null, and the
// reverse without it.
Check kSelector(bool icons) {
  return [=](const CONTROL_PARAMETERS& p) {
    EXPECT_EQ(p.selector.FourCharId, F);
    EXPECT_EQ(p.selector.numberSelections, 2u);
    EXPECT_EQ(p.selector.pSelectionList, icons ? nullptr : CH);
    EXPECT_EQ(p.selector.pSelectionIcons, icons ? ICS : nullptr);
    EXPECT_EQ(p.selector.pSelectionValueArray, VA);
  };
}
// The selector icon defaults to null, so the rows that do not name one also prove that the unit
// leaves the field empty.
Check kAction(BOOLEAN confirm, const ICON* sel = nullptr) {
  return [=](const CONTROL_PARAMETERS& p) {
    EXPECT_EQ(p.action.pt2Function, s_fn);
    EXPECT_EQ(p.action.confirm, confirm);
    EXPECT_EQ(p.action.pSelectorIcon, sel);
  };
}
// The confirm argument is a pointer to one flag per choice, unlike the single flag of kAction. It
// is null for SubMenuActionList, whose call takes no such array. The active flag is not an
// argument of any call: it is expected TRUE for FloatingActionList and FALSE for the other lists.
Check kActionList(const BOOLEAN* confirm, const ICON* sel = nullptr, BOOLEAN active = FALSE) {
  return [=](const CONTROL_PARAMETERS& p) {
    EXPECT_EQ(p.actionList.pActionListChoices, CH);
    EXPECT_EQ(p.actionList.pt2Function, FS);
    EXPECT_EQ(p.actionList.numberChoices, 2u);
    EXPECT_EQ(p.actionList.FourCharId, F);
    EXPECT_EQ(p.actionList.bConfirm, confirm);
    EXPECT_EQ(p.actionList.pSelectorIcon, sel);
    EXPECT_EQ(p.actionList.bIsActive, active);
  };
}
// The function is null except for MainSubMenuWithAction. The identifier is expected to be 0 in
// each case, although no caller passes it, so the unit must set it itself.
Check kSub(MENU_FUNCTION fn = nullptr) {
  return [=](const CONTROL_PARAMETERS& p) {
    EXPECT_EQ(p.submenu.pSubMenuChoices, CH);
    EXPECT_EQ(p.submenu.pSubMenuNames, SN);
    EXPECT_EQ(p.submenu.pSubMenuIcons, ICS);
    EXPECT_EQ(p.submenu.numberChoices, 2u);
    EXPECT_EQ(p.submenu.pt2Function, fn);
    EXPECT_EQ(p.submenu.subMenuID, 0);
  };
}
// Serves both the check list and the check box rows: the two share one parameter layout and differ
// in the control type of the message. The 7 is the context given in those rows' calls.
Check kCheckList() {
  return [](const CONTROL_PARAMETERS& p) {
    EXPECT_EQ(p.checkList.context, 7u);
    EXPECT_EQ(p.checkList.getCheck, s_get);
    EXPECT_EQ(p.checkList.setCheck, s_set);
  };
}

// One registration call together with the message it must produce. ItemRegistrations runs the call
// and compares the message with the remaining fields, while NothingIsPostedWithoutTheMenuTask
// reuses the call alone.
struct ITEM_ROW {
  const char* function;
  // Holds a call without arguments, so functions with very different parameter lists fit in one
  // table. The result is widened to int to match OTHER_ROW, which needs a value outside TRUE and
  // FALSE.
  std::function<int()> call;
  CMD_ID cmd;
  ADDRESS address;
  MENU_CONTROL control;
  // The message's own menu icon. An icon that belongs to the selector is not expected here but in
  // the parameters: InfoSliderWithIcon has nullptr in this field and passes SI to kSlider.
  const ICON* icon;
  MENU_PRIORITY priority;
  MENU_USER_LEVEL level;
  // Looks at the control's parameters, the part of the message whose layout depends on the control
  // type.
  Check check;
};

// Builds the table of item registrations, grouped by kind of menu: hot, quick, info, main, submenu
// and floating. A new registration function needs a row here, and the total in
// NothingIsPostedWithoutTheMenuTask has to rise with it.
std::vector<ITEM_ROW> s_itemRows() {
  const CMD_ID R = CMD_ID_REGISTER_MENU_ITEM;
  // Items of floating menus use a command of their own; the other groups share R and are told
  // apart by their address.
  const CMD_ID RF = CMD_ID_REGISTER_FLOATING_MENU_ITEM;
  // Take HotVarStepSlider as a sample of how to read a row: the call passes L and ST, HOT expects
  // null names with view V and split SP, and kSlider(true) expects ST in pLevels. The same row
  // with kSlider(false) would fail on that field.
  return {
      {"HotAction", [] { return U_MENU_bRegisterHotActionMenu(N, IC, P, s_fn, TRUE, LV, V, SP); }, R, HOT, M_ACTION,
       IC, P, LV, kAction(TRUE)},
      {"HotActionList", [] { return U_MENU_bRegisterHotActionListMenu(N, IC, P, CH, FS, 2, LV, V, SP, F, BC); }, R,
       HOT, M_ACTION_LIST, IC, P, LV, kActionList(BC)},
      {"HotActionListShrunken",
       [] { return U_MENU_bRegisterHotActionListShrunkenMenu(N, IC, P, CH, FS, 2, LV, V, SP, F, BC); }, R, HOT,
       M_ACTION_LIST_SHRUNKEN, IC, P, LV, kActionList(BC)},
      {"HotIconSelector", [] { return U_MENU_bRegisterHotIconSelectorMenu(N, IC, P, F, 2, ICS, VA, LV, V, SP); }, R,
       HOT, M_SELECTION_BOX, IC, P, LV, kSelector(true)},
      {"HotSelector", [] { return U_MENU_bRegisterHotSelectorMenu(N, IC, P, F, 2, CH, VA, LV, V, SP); }, R, HOT,
       M_SELECTION_BOX, IC, P, LV, kSelector(false)},
      {"HotNumEntry", [] { return U_MENU_bRegisterHotNumEntryMenu(N, IC, P, F, L, LE, RI, SU, LV, V, SP); }, R, HOT,
       M_NUMERIC_ENTRY, IC, P, LV, kNumEntry()},
      {"HotProgBar", [] { return U_MENU_bRegisterHotProgBarMenu(N, IC, P, F, L, LE, RI, SU, LV, V, SP); }, R, HOT,
       M_PROGRESS_BAR, IC, P, LV, kProgress()},
      {"HotSlider", [] { return U_MENU_bRegisterHotSliderMenu(N, IC, P, F, L, LE, RI, SU, LV, V, SP); }, R, HOT,
       M_SLIDER, IC, P, LV, kSlider(false)},
      {"HotImmediateSlider",
       [] { return U_MENU_bRegisterHotImmediateSliderMenu(N, IC, P, F, L, LE, RI, SU, LV, V, SP); }, R, HOT,
       M_SLIDER_IMMEDIATE, IC, P, LV, kSlider(false)},
      {"HotVarStepSlider",
       [] { return U_MENU_bRegisterHotVarStepSliderMenu(N, IC, P, F, L, ST, LE, RI, SU, LV, V, SP); }, R, HOT,
       M_SLIDER_VARIABLE_STEP, IC, P, LV, kSlider(true)},
      {"HotSubMenu", [] { return U_MENU_bRegisterHotSubMenu(N, IC, P, CH, SN, ICS, 2, LV, V, SP); }, R, HOT,
       M_SUB_MENU, IC, P, LV, kSub()},
      {"HotSubMenuWithNoArrow", [] { return U_MENU_bRegisterHotSubMenuWithNoArrow(N, IC, P, CH, SN, ICS, 2, LV, V, SP); },
       R, HOT, M_SUB_MENU_HOT, IC, P, LV, kSub()},
      {"QuickSlider", [] { return U_MENU_bRegisterQuickSliderMenu(N, P, F, L, LE, RI, SU, LV); }, R, QUICK, M_SLIDER,
       nullptr, P, LV, kSlider(false)},
      {"QuickSelector", [] { return U_MENU_bRegisterQuickSelectorMenu(N, P, F, 2, CH, VA, LV); }, R, QUICK,
       M_SELECTION_BOX, nullptr, P, LV, kSelector(false)},
      {"QuickVarStepSlider", [] { return U_MENU_bRegisterQuickVarStepSliderMenu(N, P, F, L, ST, LE, RI, SU, LV); }, R,
       QUICK, M_SLIDER_VARIABLE_STEP, nullptr, P, LV, kSlider(true)},
      {"InfoAction", [] { return U_MENU_bRegisterInfoActionMenu(N, I, P, s_fn, TRUE, LV); }, R, INFO, M_ACTION,
       nullptr, P, LV, kAction(TRUE)},
      {"InfoActionWithIcon", [] { return U_MENU_bRegisterInfoActionMenuWithIcon(N, I, SI, P, s_fn, FALSE, LV); }, R,
       INFO, M_ACTION, nullptr, P, LV, kAction(FALSE, SI)},
      {"InfoActionList", [] { return U_MENU_bRegisterInfoActionListMenu(N, I, P, CH, FS, 2, LV, F, BC); }, R, INFO,
       M_ACTION_LIST, nullptr, P, LV, kActionList(BC)},
      {"InfoActionListWithIcon",
       [] { return U_MENU_bRegisterInfoActionListMenuWithIcon(N, I, SI, P, CH, FS, 2, LV, F, BC); }, R, INFO,
       M_ACTION_LIST, nullptr, P, LV, kActionList(BC, SI)},
      {"InfoSlider", [] { return U_MENU_bRegisterInfoSliderMenu(N, I, P, F, L, LE, RI, SU, LV); }, R, INFO, M_SLIDER,
       nullptr, P, LV, kSlider(false)},
      {"InfoSliderWithIcon", [] { return U_MENU_bRegisterInfoSliderMenuWithIcon(N, I, SI, P, F, L, LE, RI, SU, LV); },
       R, INFO, M_SLIDER, nullptr, P, LV, kSlider(false, SI)},
      {"MainAction", [] { return U_MENU_bRegisterMainActionMenu(N, T, P, s_fn, TRUE, LV); }, R, MAIN, M_ACTION,
       nullptr, P, LV, kAction(TRUE)},
      {"MainActionList", [] { return U_MENU_bRegisterMainActionListMenu(N, T, P, CH, FS, 2, LV, F, BC); }, R, MAIN,
       M_ACTION_LIST, nullptr, P, LV, kActionList(BC)},
      {"MainIconSelector", [] { return U_MENU_bRegisterMainIconSelectorMenu(N, T, P, F, 2, ICS, VA, LV); }, R, MAIN,
       M_SELECTION_BOX, nullptr, P, LV, kSelector(true)},
      {"MainSelector", [] { return U_MENU_bRegisterMainSelectorMenu(N, T, P, F, 2, CH, VA, LV); }, R, MAIN,
       M_SELECTION_BOX, nullptr, P, LV, kSelector(false)},
      {"MainNumEntry", [] { return U_MENU_bRegisterMainNumEntryMenu(N, T, P, F, L, LE, RI, SU, LV); }, R, MAIN,
       M_NUMERIC_ENTRY, nullptr, P, LV, kNumEntry()},
      {"MainProgBar", [] { return U_MENU_bRegisterMainProgBarMenu(N, T, P, F, L, LE, RI, SU, LV); }, R, MAIN,
       M_PROGRESS_BAR, nullptr, P, LV, kProgress()},
      {"MainSlider", [] { return U_MENU_bRegisterMainSliderMenu(N, T, P, F, L, LE, RI, SU, LV); }, R, MAIN, M_SLIDER,
       nullptr, P, LV, kSlider(false)},
      {"MainVarStepSlider", [] { return U_MENU_bRegisterMainVarStepSliderMenu(N, T, P, F, L, ST, LE, RI, SU, LV); },
       R, MAIN, M_SLIDER_VARIABLE_STEP, nullptr, P, LV, kSlider(true)},
      {"MainSubMenu", [] { return U_MENU_bRegisterMainSubMenu(N, T, P, CH, SN, ICS, 2, LV); }, R, MAIN, M_SUB_MENU,
       nullptr, P, LV, kSub()},
      {"MainSubMenuWithIcon", [] { return U_MENU_bRegisterMainSubMenuWithIcon(N, T, IC, P, CH, SN, ICS, 2, LV); }, R,
       MAIN, M_SUB_MENU, IC, P, LV, kSub()},
      {"MainSubMenuWithAction",
       [] { return U_MENU_bRegisterMainSubMenuWithAction(N, T, P, CH, SN, ICS, 2, LV, s_fn); }, R, MAIN, M_SUB_MENU,
       nullptr, P, LV, kSub(s_fn)},
      {"SubMenuAction", [] { return U_MENU_bRegisterSubMenuActionMenu(N, S, IC, P, s_fn, TRUE, LV); }, R, SUB,
       M_ACTION, IC, P, LV, kAction(TRUE)},
      {"HotSubMenuAction", [] { return U_MENU_bRegisterHotSubMenuActionMenu(N, S, IC, P, s_fn, TRUE, LV); }, R, SUB,
       M_ACTION_HOT, IC, P, LV, kAction(TRUE)},
      {"SubMenuActionList", [] { return U_MENU_bRegisterSubMenuActionListMenu(N, S, IC, P, CH, FS, 2, LV, F); }, R,
       SUB, M_ACTION_LIST, IC, P, LV, kActionList(nullptr)},
      {"SubMenuIconSelector", [] { return U_MENU_bRegisterSubMenuIconSelectorMenu(N, S, IC, P, F, 2, ICS, VA, LV); },
       R, SUB, M_SELECTION_BOX, IC, P, LV, kSelector(true)},
      {"SubMenuSelector", [] { return U_MENU_bRegisterSubMenuSelectorMenu(N, S, IC, P, F, 2, CH, VA, LV); }, R, SUB,
       M_SELECTION_BOX, IC, P, LV, kSelector(false)},
      {"SubMenuNumEntry", [] { return U_MENU_bRegisterSubMenuNumEntryMenu(N, S, IC, P, F, L, LE, RI, SU, LV); }, R,
       SUB, M_NUMERIC_ENTRY, IC, P, LV, kNumEntry()},
      {"SubMenuProgBar", [] { return U_MENU_bRegisterSubMenuProgBarMenu(N, S, IC, P, F, L, LE, RI, SU, LV); }, R, SUB,
       M_PROGRESS_BAR, IC, P, LV, kProgress()},
      {"SubMenuSlider", [] { return U_MENU_bRegisterSubMenuSliderMenu(N, S, IC, P, F, L, LE, RI, SU, LV); }, R, SUB,
       M_SLIDER, IC, P, LV, kSlider(false)},
      {"SubMenuCheckList", [] { return U_MENU_bRegisterSubMenuCheckListMenu(N, S, IC, P, 7, s_get, s_set, LV); }, R,
       SUB, M_CHECK_LIST, IC, P, LV, kCheckList()},
      {"SubMenuCheckBox", [] { return U_MENU_bRegisterSubMenuCheckBoxMenu(N, S, IC, P, 7, s_get, s_set, LV); }, R,
       SUB, M_CHECK_BOX, IC, P, LV, kCheckList()},
      {"SubMenuSubMenu", [] { return U_MENU_bRegisterSubMenuSubMenu(N, S, IC, P, CH, SN, ICS, 2, LV); }, R, SUB,
       M_SUB_MENU, IC, P, LV, kSub()},
      {"SubMenuLeftRightAction",
       [] { return U_MENU_bRegisterSubMenuLeftRightActionMenu(N, S, IC, LE, s_fn, s_fn2, RI, s_fn2, s_fn, P, LV); },
       R, SUB, M_LEFT_RIGHT_ACTION, IC, P, LV,
       [](const CONTROL_PARAMETERS& p) {
         // The call passes s_fn, s_fn2 for the left side and s_fn2, s_fn for the right. The
         // reversed order makes a mix-up between the sides as visible as one between press and
         // release.
         const M_LEFT_RIGHT_ACTION_PARAMETERS& lr = p.leftRightAction;
         EXPECT_EQ(lr.left.pText, LE);
         EXPECT_EQ(lr.left.fnSelected, s_fn);
         EXPECT_EQ(lr.left.fnRelease, s_fn2);
         // No argument asks for this flag; the unit is expected to set it on both sides.
         EXPECT_TRUE(lr.left.bContinuousAction);
         EXPECT_EQ(lr.right.pText, RI);
         EXPECT_EQ(lr.right.fnSelected, s_fn2);
         EXPECT_EQ(lr.right.fnRelease, s_fn);
         EXPECT_TRUE(lr.right.bContinuousAction);
       }},
      {"FloatingSelector", [] { return U_MENU_bRegisterFloatingSelectorMenu(FL, N, IC, P, F, 2, CH, VA, LV); }, RF,
       FLOAT, M_SELECTION_BOX, IC, P, LV, kSelector(false)},
      {"FloatingIconSelector",
       [] { return U_MENU_bRegisterFloatingIconSelectorMenu(FL, N, IC, P, F, 2, ICS, VA, LV); }, RF, FLOAT,
       M_SELECTION_BOX, IC, P, LV, kSelector(true)},
      {"FloatingAction", [] { return U_MENU_bRegisterFloatingActionMenu(FL, N, SI, P, s_fn, TRUE, LV); }, RF, FLOAT,
       M_ACTION, nullptr, P, LV, kAction(TRUE, SI)},
      {"FloatingActionList",
       [] { return U_MENU_bRegisterFloatingActionListMenu(FL, N, SI, P, CH, FS, 2, LV, F, BC); }, RF, FLOAT,
       M_ACTION_LIST, nullptr, P, LV, kActionList(BC, SI, TRUE)},
      {"FloatingMenuActionExtItem",
       [] { return U_MENU_bRegisterFloatingMenuActionExtItem(FL, N, IC, AI, TRUE, FALSE, P, s_fn, TRUE, LV); }, RF,
       FLOAT, M_ACTION_EXT, IC, P, LV,
       [](const CONTROL_PARAMETERS& p) {
         // The call passes TRUE and then FALSE for the two display flags, so exchanging them
         // fails. IC is checked as the message's menu icon and AI here as the icon for the active
         // state.
         EXPECT_EQ(p.actionExt.pt2Function, s_fn);
         EXPECT_TRUE(p.actionExt.confirm);
         EXPECT_TRUE(p.actionExt.bDispIconAlways);
         EXPECT_FALSE(p.actionExt.bDispIconOnly);
         EXPECT_EQ(p.actionExt.pMenuActiveIcon, AI);
       }},
      {"FloatingMenuSliderItem",
       [] { return U_MENU_bRegisterFloatingMenuSliderItem(FL, N, IC, P, F, L, LE, RI, SU, LV); }, RF, FLOAT,
       M_SLIDER, IC, P, LV, kSlider(false)},
      {"FloatingMenuSliderItemWithIcon",
       [] { return U_MENU_bRegisterFloatingMenuSliderItemWithIcon(FL, N, IC, SI, P, F, L, LE, RI, SU, LV); }, RF,
       FLOAT, M_SLIDER, IC, P, LV, kSlider(false, SI)},
      {"FloatingMenuAngleAdjustItem",
       [] {
         // The range includes negative values, which shows that the limits arrive as signed
         // numbers.
         return U_MENU_bRegisterFloatingMenuAngleAdjustItem(FL, N, IC, s_fn2, P, F, -180, 180, 5, TRUE, LE, SI, LV);
       },
       RF, FLOAT, M_ANGLE_ADJUST, IC, P, LV,
       [](const CONTROL_PARAMETERS& p) {
         const M_ANGLE_ADJUST_PARAMETERS& a = p.angleadjust;
         EXPECT_EQ(a.FourCharId, F);
         // The range is read from the signed integer member of each value. The other adjustable
         // controls get their range through a limits table instead.
         EXPECT_EQ(a.minValue.s32Val, -180);
         EXPECT_EQ(a.maxValue.s32Val, 180);
         EXPECT_EQ(a.stepValue.s32Val, 5);
         EXPECT_TRUE(a.bWrapOver);
         EXPECT_EQ(a.pChkItemName, LE);
         EXPECT_EQ(a.pChkIcon, SI);
         EXPECT_EQ(a.fnCbOnInfo, s_fn2);
         // This control carries its own minimum, maximum and step, so the limits pointer has to be
         // null.
         EXPECT_EQ(a.pLimits, nullptr);
       }},
  };
}

// Plays the menu task's side of the interface: the unit posts to the M_MENU mailbox and the test
// body takes the messages out itself. Except where a test starts a task, everything happens on one
// thread, so a message is already waiting when the call returns.
class MenuClient : public ::testing::Test {
 protected:
  // Runs once for all tests of the class. The services come first because the mailboxes, the mail
  // memory and the store used afterwards belong to them.
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    H_DATABASE_vInit();
  }
  void SetUp() override {
    // Each test starts from a freshly initialised store and an empty mailbox. The first pass of
    // NothingIsPostedWithoutTheMenuTask needs a store without TMNU, and a message left over from a
    // failed test would be taken for the answer to the next call.
    H_DATABASE_vInit();
    while (void* m = L_MBOX_Receive(M_MENU)) H_MEMORY_vDumpMail(m);
  }
  // Announces the menu task's mailbox under TMNU. The client functions post only while this entry
  // is present and valid, so a test that expects messages has to call this first.
  static void Publish() {
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  }
};

// The view task names the tabs it adds rows to ("Views", "Setup", "Accessories") by tables of
// its own; the menu task knows a tab only by the table the start-up registered it with, so the
// unit's calls for the view task hand the menu that table (else every view row was dropped).
TEST_F(MenuClient, TheViewTasksRowsReachTheTabsTheStartUpRegistered) {
  Publish();
  // The calls under test are reached through the product's seam table, not directly, because the
  // replacement of the tab table takes place in those entries.
  const GFX_SEAMS& seams = GFX_seamsProduct();
  // Each pair gives the table the view task passes in and the one the message must carry. The last
  // pair uses T on both sides: a table that is not one of the three known tabs has to go through
  // unchanged.
  const struct {
    DB_TEXT_TABLE view, menu;
  } tabs[] = {{view_text::Views, menu_text::Views},
              {view_text::Setup, menu_text::Setup},
              {view_text::Accessories, menu_text::Accessories},
              {T, T}};
  for (const auto& tab : tabs) {
    SCOPED_TRACE(tab.menu[0]);
    // The selector has no choices and null lists, since the tab name is the one field examined
    // here.
    ASSERT_EQ(seams.U_MENU_bRegisterMainSelectorMenu(N, tab.view, MENU_SET_LANGUAGE, FCID("SVCH"), 0, nullptr, nullptr, M_BASIC), TRUE);
    void* message = L_MBOX_Receive(M_MENU);
    ASSERT_NE(message, nullptr);
    // This compares pointers. Two tables with the same words would still fail, which is the point:
    // the menu task identifies a tab by the table's address.
    EXPECT_EQ(static_cast<const MSG_ADD_MENU_ITEM*>(message)->pTabName, tab.menu);
    H_MEMORY_vDumpMail(message);
    // Removal must translate the table in the same way, or the menu task would be asked to remove
    // a row from a tab it does not know.
    ASSERT_EQ(seams.U_MENU_bUnregisterMainMenuItem(N, tab.view), TRUE);
    message = L_MBOX_Receive(M_MENU);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(static_cast<const MSG_REMOVE_MENU*>(message)->pTabName, tab.menu);
    H_MEMORY_vDumpMail(message);
  }
}

TEST_F(MenuClient, ItemRegistrations) {
  Publish();
  // The vector is a temporary, but the range loop keeps it alive until the loop ends, so row stays
  // valid.
  for (const ITEM_ROW& row : s_itemRows()) {
    SCOPED_TRACE(row.function);
    EXPECT_EQ(row.call(), TRUE);
    void* message = L_MBOX_Receive(M_MENU);
    // The assertion ends the test on an empty mailbox, before the null pointer would be read
    // below.
    ASSERT_NE(message, nullptr);
    const MSG_ADD_MENU_ITEM* m = static_cast<const MSG_ADD_MENU_ITEM*>(message);
    EXPECT_EQ(m->header.Cmd, row.cmd);
    EXPECT_EQ(m->pTabName, row.address.tab);
    EXPECT_EQ(m->pSubMenuName, row.address.sub);
    EXPECT_EQ(m->pInfoMenuName, row.address.info);
    EXPECT_EQ(m->view, row.address.view);
    EXPECT_EQ(m->splitType, row.address.split);
    EXPECT_EQ(m->pMenuIcon, row.icon);
    EXPECT_EQ(m->descriptor.pMenuName, N);
    // N and the priority, level and control sit in the descriptor, apart from the address fields
    // above.
    EXPECT_EQ(m->descriptor.menuPriority, row.priority);
    EXPECT_EQ(m->descriptor.menuUserLevel, row.level);
    EXPECT_EQ(m->descriptor.control, row.control);
    row.check(m->descriptor.parameters);
    // The block is given back after the last read, because m points into it. Leaving it out would
    // use up a block of mail memory for each row.
    H_MEMORY_vDumpMail(message);
    // One registration must post exactly one message. A second one would otherwise be read as the
    // next row's message.
    EXPECT_EQ(L_MBOX_Receive(M_MENU), nullptr);
  }
}

// Single centred menus use a message type of their own. Their functions take no priority, level or
// address, so the expected values for those fields are constants and not part of the row.
TEST_F(MenuClient, SingleCenteredRegistrations) {
  Publish();
  struct Row {
    const char* function;
    std::function<int()> call;
    MENU_CONTROL control;
    const ICON* icon;
    Check check;
  };
  // Of the three functions only the variable step slider takes an icon; for the other two the
  // message must hold null.
  const std::vector<Row> rows = {
      {"Selector", [] { return U_MENU_bRegisterSingleCenteredMenuSelectorMenu(N, F, 2, CH, VA, TRUE, FALSE); },
       M_SELECTION_BOX, nullptr, kSelector(false)},
      {"Slider", [] { return U_MENU_bRegisterSingleCenteredMenuSliderMenu(N, F, L, LE, RI, SU, TRUE, FALSE); },
       M_SLIDER, nullptr, kSlider(false)},
      {"VarStepSlider",
       [] { return U_MENU_bRegisterSingleCenteredMenuVarStepSliderMenu(N, IC, F, L, ST, LE, RI, SU, TRUE, FALSE); },
       M_SLIDER_VARIABLE_STEP, IC, kSlider(true)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.function);
    EXPECT_EQ(row.call(), TRUE);
    void* message = L_MBOX_Receive(M_MENU);
    ASSERT_NE(message, nullptr);
    const MSG_ADD_SINGLE_CENTERED_MENU_ITEM* m = static_cast<const MSG_ADD_SINGLE_CENTERED_MENU_ITEM*>(message);
    EXPECT_EQ(m->header.Cmd, CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM);
    // The menu consists of a single item, so its name N appears twice, as the menu's own name here
    // and as the item's name in the descriptor.
    EXPECT_EQ(m->pTabName, N);
    EXPECT_EQ(m->view, USED_BY_ALL);
    EXPECT_EQ(m->splitType, SPLIT_FULL_WINDOW);
    EXPECT_EQ(m->pMenuIcon, row.icon);
    EXPECT_EQ(m->descriptor.pMenuName, N);
    EXPECT_EQ(m->descriptor.menuPriority, MENU_PRIORITY_0);
    EXPECT_EQ(m->descriptor.menuUserLevel, M_BASIC);
    EXPECT_EQ(m->descriptor.control, row.control);
    // The calls end in TRUE, FALSE, so these two checks also catch the flags being passed on in
    // the wrong order.
    EXPECT_TRUE(m->bDisplayMenu);
    EXPECT_FALSE(m->bLoopSelection);
    row.check(m->descriptor.parameters);
    H_MEMORY_vDumpMail(message);
  }
}

// The other members: declarations, removals and openings, with the fields each sets.
struct OTHER_ROW {
  const char* function;
  // Functions without a result are wrapped with a comma expression that yields -1, a value neither
  // TRUE nor FALSE, which tells the tests that there is no result to check.
  std::function<int()> call;
  CMD_ID cmd;
  // Receives the untyped block, since nearly each row has a different message type and casts it
  // itself. The command is compared before this runs.
  std::function<void(const void*)> check;
};

std::vector<OTHER_ROW> s_otherRows() {
  // The title is static because the lambda below uses it without a capture and is called after
  // this function has returned. Its 45 characters are more than the message's title field can
  // hold.
  static const std::string longTitle(45, 'x');
  return {
      {"RegisterTab", [] { return U_MENU_bRegisterTab(T, SETUP_TAB_PRIORITY, IC, LV); }, CMD_ID_REGISTER_MENU_TAB,
       [](const void* p) {
         const MSG_ADD_MENU_TAB* m = static_cast<const MSG_ADD_MENU_TAB*>(p);
         EXPECT_EQ(m->pTabName, T);
         EXPECT_EQ(m->priority, SETUP_TAB_PRIORITY);
         EXPECT_EQ(m->pTabIcon, IC);
         EXPECT_EQ(m->menuUserLevel, LV);
       }},
      {"RegisterSubMenu", [] { return U_MENU_bRegisterSubMenu(S, P, IC, LV); }, CMD_ID_REGISTER_SUB_MENU,
       [](const void* p) {
         const MSG_ADD_SUB_MENU* m = static_cast<const MSG_ADD_SUB_MENU*>(p);
         EXPECT_EQ(m->pSubMenuName, S);
         // Both sides are converted to U32 so that the numbers are compared whatever the declared
         // type of the field is.
         EXPECT_EQ(static_cast<U32>(m->priority), static_cast<U32>(P));
         EXPECT_EQ(m->pMenuIcon, IC);
         EXPECT_EQ(m->menuUserLevel, LV);
       }},
      {"RegisterEvivereMenu", [] { return U_MENU_bRegisterEvivereMenu(V, SP); }, CMD_ID_REGISTER_HOT_MENU,
       [](const void* p) {
         const MSG_ADD_HOT_MENU* m = static_cast<const MSG_ADD_HOT_MENU*>(p);
         EXPECT_EQ(m->view, V);
         EXPECT_EQ(m->type, SP);
       }},
      {"RegisterInfoMenu", [] { return U_MENU_bRegisterInfoMenu(I); }, CMD_ID_REGISTER_INFO_MENU,
       [](const void* p) { EXPECT_EQ(static_cast<const MSG_ADD_INFO_MENU*>(p)->pInfoMenuName, I); }},
      {"RegisterFloatingMenu", [] { return U_MENU_bRegisterFloatingMenu(FL, s_fn, s_fn2, TRUE, longTitle.c_str()); },
       CMD_ID_REGISTER_FLOATING_MENU,
       [](const void* p) {
         const MSG_ADD_FLOATING_MENU* m = static_cast<const MSG_ADD_FLOATING_MENU*>(p);
         EXPECT_EQ(m->pFloatingMenuName, FL);
         EXPECT_EQ(m->GoToKeyHandler, s_fn);
         EXPECT_EQ(m->ExitKeyHandler, s_fn2);
         EXPECT_TRUE(m->bDisplayAltName);
         // Of the 45 characters 39 remain, and the next check finds the terminator at index 39. A
         // title therefore takes up at most 40 bytes, and a longer one is cut, not refused.
         EXPECT_EQ(std::string(m->aStrAltName), std::string(39, 'x'));
         EXPECT_EQ(m->aStrAltName[39], '\0');
       }},
      {"RegisterFloatingMenuNoTitle", [] { return U_MENU_bRegisterFloatingMenu(FL, nullptr, nullptr, TRUE, nullptr); },
       CMD_ID_REGISTER_FLOATING_MENU,
       [](const void* p) {
         const MSG_ADD_FLOATING_MENU* m = static_cast<const MSG_ADD_FLOATING_MENU*>(p);
         // The call asks for the alternative name with TRUE but gives no title. The unit has to
         // turn the flag off and leave an empty string, so the menu task does not show a blank
         // name.
         EXPECT_FALSE(m->bDisplayAltName);
         EXPECT_EQ(m->aStrAltName[0], '\0');
       }},
      {"UnregisterFloatingMenu", [] { return U_MENU_bUnregisterFloatingMenu(FL); }, CMD_ID_UNREGISTER_FLOATING_MENU,
       [](const void* p) { EXPECT_EQ(static_cast<const MSG_REMOVE_FLOATING_MENU*>(p)->pFloatingMenuName, FL); }},
      {"UnregisterFloatingMenuItem", [] { return U_MENU_bUnregisterFloatingMenuItem(FL, N); },
       CMD_ID_UNREGISTER_FLOATING_MENU_ITEM,
       [](const void* p) {
         const MSG_REMOVE_MENU* m = static_cast<const MSG_REMOVE_MENU*>(p);
         EXPECT_EQ(m->pMenuName, N);
         // As with registration, the floating menu's name is carried in the tab field. Note the
         // argument order: the menu comes first in the call and the item second.
         EXPECT_EQ(m->pTabName, FL);
         EXPECT_EQ(m->view, USED_BY_ALL);
         EXPECT_EQ(m->splitType, SPLIT_FULL_WINDOW);
       }},
      {"ActivateFloatingMenu", [] { return U_MENU_ActivateFloatingMenu(FL), -1; }, CMD_ID_ACTIVATE_FLOATING_MENU,
       [](const void* p) { EXPECT_EQ(static_cast<const MSG_ACTIVATE_FLOATING_MENU*>(p)->pFloatingMenuName, FL); }},
      {"UnregisterSingleCenteredMenu", [] { return U_MENU_bUnregisterSingleCenteredMenu(N); },
       CMD_ID_UNREGISTER_SINGLE_CENTERED_MENU,
       [](const void* p) {
         EXPECT_EQ(static_cast<const MSG_REMOVE_SINGLE_CENTERED_MENU*>(p)->pSingleCenteredMenuName, N);
       }},
      {"ActivateSingleCenteredMenu", [] { return U_MENU_vActivateSingleCenteredMenu(N, V, TRUE, FALSE, T), -1; },
       CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU,
       [](const void* p) {
         const MSG_ACTIVATE_SINGLE_CENTERED_MENU* m = static_cast<const MSG_ACTIVATE_SINGLE_CENTERED_MENU*>(p);
         EXPECT_EQ(m->pSingleCenteredMenuName, N);
         EXPECT_EQ(m->eCurrentView, V);
         EXPECT_TRUE(m->bDisplayMenu);
         EXPECT_FALSE(m->bLoopSelection);
         EXPECT_EQ(m->pMenuLocation, T);
       }},
      {"UnregisterTab", [] { return U_MENU_bUnregisterTab(T); }, CMD_ID_UNREGISTER_MENU_TAB,
       [](const void* p) { EXPECT_EQ(static_cast<const MSG_REMOVE_TAB*>(p)->pTabName, T); }},
      {"UnregisterMainMenuItem", [] { return U_MENU_bUnregisterMainMenuItem(N, T); }, CMD_ID_UNREGISTER_MENU_ITEM,
       [](const void* p) {
         // Here the item comes first in the call and the tab second, the reverse of the submenu
         // removal below. Both parameters have the same type, so the compiler would not notice an
         // exchange.
         const MSG_REMOVE_MENU* m = static_cast<const MSG_REMOVE_MENU*>(p);
         EXPECT_EQ(m->pMenuName, N);
         EXPECT_EQ(m->pTabName, T);
         // The unused name must be null, because the removal message is shared by tab, submenu,
         // hot and quick items and the filled field tells which one is meant.
         EXPECT_EQ(m->pSubMenuName, nullptr);
         EXPECT_EQ(m->view, USED_BY_ALL);
         EXPECT_EQ(m->splitType, SPLIT_FULL_WINDOW);
       }},
      {"UnregisterSubMenuItem", [] { return U_MENU_bUnregisterSubMenuItem(S, N); }, CMD_ID_UNREGISTER_MENU_ITEM,
       [](const void* p) {
         const MSG_REMOVE_MENU* m = static_cast<const MSG_REMOVE_MENU*>(p);
         EXPECT_EQ(m->pMenuName, N);
         EXPECT_EQ(m->pTabName, nullptr);
         EXPECT_EQ(m->pSubMenuName, S);
         EXPECT_EQ(m->splitType, SPLIT_FULL_WINDOW);
       }},
      {"UnregisterHotMenuItem", [] { return U_MENU_bUnregisterHotMenuItem(N, V, SP); }, CMD_ID_UNREGISTER_MENU_ITEM,
       [](const void* p) {
         const MSG_REMOVE_MENU* m = static_cast<const MSG_REMOVE_MENU*>(p);
         EXPECT_EQ(m->pMenuName, N);
         // With both names null, the item is addressed by view and split alone, matching the HOT
         // address it was registered with.
         EXPECT_EQ(m->pTabName, nullptr);
         EXPECT_EQ(m->pSubMenuName, nullptr);
         EXPECT_EQ(m->view, V);
         EXPECT_EQ(m->splitType, SP);
       }},
      {"UnregisterQuickMenuItem", [] { return U_MENU_bUnregisterQuickMenuItem(N); }, CMD_ID_UNREGISTER_MENU_ITEM,
       [](const void* p) {
         const MSG_REMOVE_MENU* m = static_cast<const MSG_REMOVE_MENU*>(p);
         EXPECT_EQ(m->pMenuName, N);
         EXPECT_EQ(m->view, USED_BY_ALL);
         // The split type is what marks a quick item, matching the QUICK address.
         EXPECT_EQ(m->splitType, SPLIT_QUICK_WINDOW);
       }},
      {"ActivateInfoMenu", [] { return U_MENU_ActivateInfoMenu(I, CH, 2, TRUE, "Cursor"), -1; },
       CMD_ID_ACTIVATE_INFO_MENU,
       [](const void* p) {
         const MSG_ACTIVATE_INFO_MENU* m = static_cast<const MSG_ACTIVATE_INFO_MENU*>(p);
         EXPECT_EQ(m->pInfoMenuName, I);
         EXPECT_EQ(m->pActiveMenus, CH);
         EXPECT_EQ(m->u8numActiveMenus, 2);
         EXPECT_TRUE(m->bDisplayAltName);
         // The title is compared by content, unlike the tables, whose addresses are compared.
         EXPECT_STREQ(m->aStrAltName, "Cursor");
       }},
      {"ActivateSpecifiedHotMenu", [] { return U_MENU_vActivateSpecifiedHotMenu(44), -1; }, CMD_ID_ACTIVATE_HOT_MENU,
       [](const void* p) { EXPECT_EQ(static_cast<const MSG_ACTIVATE_HOT_MENU*>(p)->u32view, 44u); }},
      {"ClearMenus", [] { return U_MENU_vClearMenus(), -1; }, CMD_ID_CLEAR_MENU, [](const void*) {}},
      {"HideMenus", [] { return U_MENU_vHideMenus(), -1; }, CMD_ID_HIDE_MENU, [](const void*) {}},
      {"RestoreMenus", [] { return U_MENU_vRestoreMenus(), -1; }, CMD_ID_RESTORE_MENU, [](const void*) {}},
  };
}

TEST_F(MenuClient, DeclarationsRemovalsAndOpenings) {
  Publish();
  for (const OTHER_ROW& row : s_otherRows()) {
    SCOPED_TRACE(row.function);
    const int result = row.call();
    // A result of -1 marks a function that returns nothing; such a row is judged by its message
    // alone.
    if (result != -1) {
      EXPECT_EQ(result, TRUE);
    }
    void* message = L_MBOX_Receive(M_MENU);
    ASSERT_NE(message, nullptr);
    // The command can be read through the generic type before the real message type is known, and
    // row.check relies on that type being the expected one.
    EXPECT_EQ(static_cast<const GENERIC_MESSAGE*>(message)->Cmd, row.cmd);
    row.check(message);
    H_MEMORY_vDumpMail(message);
  }
}

TEST_F(MenuClient, NothingIsPostedWithoutTheMenuTask) {
  // Collects the calls of all tables: 52 item rows, 21 other rows, three single centred menus and
  // the waiting removal make 77. The function objects are copied, so they outlive the temporary
  // tables they come from.
  std::vector<std::function<int()>> calls;
  for (const ITEM_ROW& row : s_itemRows()) calls.push_back(row.call);
  for (const OTHER_ROW& row : s_otherRows()) calls.push_back(row.call);
  calls.push_back([] { return U_MENU_bRegisterSingleCenteredMenuSelectorMenu(N, F, 2, CH, VA, TRUE, FALSE); });
  calls.push_back([] { return U_MENU_bRegisterSingleCenteredMenuSliderMenu(N, F, L, LE, RI, SU, TRUE, FALSE); });
  calls.push_back(
      [] { return U_MENU_bRegisterSingleCenteredMenuVarStepSliderMenu(N, IC, F, L, ST, LE, RI, SU, TRUE, FALSE); });
  // The waiting variant belongs here too: without a menu task there is nobody to handle its
  // message, so it has to return FALSE at once and not block.
  calls.push_back([] { return U_MENU_bUnregisterSubMenuItemWait(S, N, SEMA_GMSG_FCID); });
  // The 76 functions; U_MENU_bRegisterFloatingMenu is called twice (with and without a title).
  ASSERT_EQ(calls.size(), 77u);
  // Missing, then present but not valid.
  for (int pass = 0; pass < 2; pass++) {
    // The second pass covers an entry that can still be found but is out of date. Finding TMNU is
    // not enough for the unit to post.
    if (pass == 1) {
      // Present, but its one-second time-out has passed on the store's clock.
      static U64 s_u64Now = 1000;
      // The store gets a clock the test can move, so the time-out passes without waiting. The
      // variable is static because the lambda has no capture.
      H_DATABASE_vSetClocks([] { return s_u64Now; }, nullptr);
      H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, 1);
      // Moves the clock from 1000 to 6000, well beyond the time-out of the entry just written.
      s_u64Now += 5000;
      BOOLEAN bValid = TRUE;
      // Confirms the starting condition: the fetch succeeds while the validity is FALSE. If the
      // entry had vanished, this pass would merely repeat the first one.
      ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("TMNU"), nullptr, &bValid, nullptr));
      ASSERT_FALSE(bValid);
    }
    for (size_t i = 0; i < calls.size(); i++) {
      const int result = calls[i]();
      if (result != -1) {
        EXPECT_EQ(result, FALSE) << i;
      }
      // Checked after each call, so that a message posted in spite of the FALSE result is reported
      // with the index of the call that caused it.
      EXPECT_EQ(L_MBOX_Receive(M_MENU), nullptr) << i;
    }
  }
  // The clocks belong to the store and outlast this test, so the replacement is withdrawn before
  // another test runs on a time that stands still.
  H_DATABASE_vSetClocks(nullptr, nullptr);
}

TEST_F(MenuClient, WaitingRemovalReturnsOnceHandled) {
  Publish();
  // Atomics, because the flags are shared between the calling thread and the task started below.
  std::atomic<bool> handled{false}, returned{false};
  // This task stands in for the menu task. It refers to the two flags by reference, so both must
  // live until it has finished with them; it does not touch them after giving the message back.
  TEST_StartTask(TASK_MENUTASK, [&handled, &returned] {
    void* message = L_MBOX_ReceiveWait(M_MENU);
    const MSG_REMOVE_MENU* m = static_cast<const MSG_REMOVE_MENU*>(message);
    EXPECT_EQ(m->header.Cmd, CMD_ID_UNREGISTER_MENU_ITEM);
    EXPECT_EQ(m->pSubMenuName, S);
    EXPECT_EQ(m->pMenuName, N);
    // The caller is still waiting while its message is being handled.
    EXPECT_FALSE(returned.load());
    // Set before the block is released, so the flag is already true when the caller is let go and
    // checks it.
    handled = true;
    H_MEMORY_vDumpMail(message);
  });
  EXPECT_EQ(U_MENU_bUnregisterSubMenuItemWait(S, N, SEMA_GMSG_FCID), TRUE);
  // Set after the call has come back. If the task sees it true while it still holds the message,
  // the call did not wait.
  returned = true;
  EXPECT_TRUE(handled.load());
}

// A poster waits while the menu task has 256 messages queued and posts once one is taken: a
// burst of registrations cannot take every free block before the menu task gets to them. A
// queue that does not shrink for a second holds posts no longer.
TEST_F(MenuClient, APosterWaitsWhileTheMenuTaskHasABacklog) {
  using Clock = std::chrono::steady_clock;
  Publish();
  // The first 256 posts must go through without anyone taking messages. The count below confirms
  // that the queue is exactly at the limit.
  for (int i = 0; i < 256; i++) ASSERT_EQ(U_MENU_bUnregisterMainMenuItem(N, T), TRUE);
  ASSERT_EQ(L_MBOX_u32Pending(M_MENU), 256u);
  std::atomic<bool> started{false}, posted{false};
  // These are plain variables written by the poster. They are read after join, which orders the
  // accesses; the started flag does not cover end.
  Clock::time_point begin, end;
  std::thread poster([&] {
    // The time is taken before started is set, so the measured span includes the whole wait.
    begin = Clock::now();
    started = true;
    U_MENU_bUnregisterMainMenuItem(N, T);
    end = Clock::now();
    posted = true;
  });
  ASSERT_TRUE(TEST_WaitFor([&] { return started.load(); }));
  // Taken before the message is removed. An end earlier than this moment therefore proves that the
  // post went through while the queue was still full.
  const Clock::time_point drained = Clock::now();
  H_MEMORY_vDumpMail(L_MBOX_Receive(M_MENU));
  EXPECT_TRUE(TEST_WaitFor([&] { return posted.load(); }, 10000));
  poster.join();
  // Either outcome is legitimate, as this thread may be held up for more than a second between the
  // poster's start and the removal. The branch picks the check that fits what happened.
  if (end < drained) {
    // Only a queue left untouched for a second lets a post through before one is taken.
    EXPECT_GE(end - begin, std::chrono::milliseconds(1000));
  } else {
    // One message was taken and one posted: 256 - 1 + 1 = 256.
    EXPECT_EQ(L_MBOX_u32Pending(M_MENU), 256u);
  }
  // Nobody takes messages now: the first post over the backlog gives up after the second
  // without progress, and later ones do not wait again.
  while (void* m = L_MBOX_Receive(M_MENU)) H_MEMORY_vDumpMail(m);
  // The queue was emptied above, so these 256 posts bring it back to the limit and the next one is
  // again the first to exceed it.
  for (int i = 0; i < 256; i++) ASSERT_EQ(U_MENU_bUnregisterMainMenuItem(N, T), TRUE);
  const Clock::time_point stalled = Clock::now();
  U_MENU_bUnregisterMainMenuItem(N, T);
  EXPECT_GE(Clock::now() - stalled, std::chrono::milliseconds(1000));
  // Giving up on the wait does not drop the message: it is queued as number 257.
  EXPECT_EQ(L_MBOX_u32Pending(M_MENU), 257u);
  U_MENU_bUnregisterMainMenuItem(N, T);
  // The following post is queued as well, and the mailbox is then emptied to return its blocks.
  EXPECT_EQ(L_MBOX_u32Pending(M_MENU), 258u);
  while (void* m = L_MBOX_Receive(M_MENU)) H_MEMORY_vDumpMail(m);
}

}  // namespace
