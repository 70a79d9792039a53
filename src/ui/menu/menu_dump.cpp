/*
 * Writes the menu registry and whatever holds the keys as tab-separated text for the host verb
 * "menu". The verb takes a snapshot of the registry, formats it and passes the text to the host
 * file writer. Formatting lists the items of tabs, sub, hot, info, floating and quick menus, then
 * ends with one "active" line. That line comes from the question source if it reports one, else
 * from the first screen source that is shown, else from the open menu in the snapshot. The sources
 * sit in atomic slots, so they can be changed while a dump runs.
 */
#include "ui/menu/menu_dump.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "board/host/hostctl.h"
#include "core/service/log_me.h"

namespace {

std::atomic<MENU_DUMP_QUESTION_PFN> s_pfnQuestion{nullptr};
// An empty slot holds nullptr. The dump asks the slots in index order, so a lower slot wins when
// two screens are shown.
std::atomic<MENU_DUMP_SCREEN_PFN> s_apfnScreens[MENU_DUMP_SCREENS]{};

// MENU_CONTROL names without "M_", in lower case, by value.
const char* const s_apcKinds[] = {
    "slider",        "progress_bar",         "selection_box", "selection_buttons", "numeric_entry",
    "alpha_numeric_entry", "action",         "sub_menu",      "action_list",       "action_list_shrunken",
    "check_list",    "check_box",            "action_hot",    "sub_menu_hot",      "slider_variable_step",
    "slider_immediate", "action_ext",        "angle_adjust",  "left_right_action", "combo_box",
};

// A text as one field: the bytes of the text up to its terminator (at most 255), with tabs,
// line feeds and other control characters turned into blanks; "-" for no text.
std::string s_field(const char* pc) {
  // Returning "-" for an empty text keeps every field filled, so a reader can split a line at its
  // tabs and count on the positions.
  if (pc == nullptr || pc[0] == '\0') return "-";
  std::string out;
  for (size_t i = 0; i < 255 && pc[i] != '\0'; i++) {
    const unsigned char c = static_cast<unsigned char>(pc[i]);
    out += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
  }
  return out;
}

// The English entry of a text table.
std::string s_title(DB_TEXT_TABLE table) { return s_field(table == nullptr ? nullptr : table[0]); }

std::string s_kind(MENU_CONTROL control) {
  const U32 u32Kind = static_cast<U32>(control);
  // The table covers the values 0 to 19. A control added without a name here still gets a distinct
  // one: value 20 gives "control_20".
  if (u32Kind < sizeof s_apcKinds / sizeof s_apcKinds[0]) return s_apcKinds[u32Kind];
  return "control_" + std::to_string(u32Kind);
}

std::string s_fourChars(FOURCHARID id) {
  if (id == 0) return "-";
  std::string out;
  // The first character is in the lowest byte: 0x47435049 gives "IPCG". Blanks and unprintable
  // bytes become "?", so the field keeps its four characters.
  for (int i = 0; i < 4; i++) {
    const unsigned char c = static_cast<unsigned char>((id >> (8 * i)) & 0xFF);
    out += c > 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  return out;
}

// The item a control edits: its four characters, "ctx=<n>" for a check-list entry, or "-".
std::string s_item(const menu_item& item) {
  const CONTROL_PARAMETERS& p = item.parameters;
  // The control decides which member of the parameters is read, so a new control that edits an
  // item needs its own case here; until then it shows "-".
  switch (item.control) {
    case M_SLIDER:
    case M_SLIDER_VARIABLE_STEP:
    case M_SLIDER_IMMEDIATE:
      return s_fourChars(p.slider.FourCharId);
    case M_PROGRESS_BAR:
      return s_fourChars(p.progress.FourCharId);
    case M_NUMERIC_ENTRY:
      return s_fourChars(p.numEntry.FourCharId);
    case M_SELECTION_BOX:
      return s_fourChars(p.selector.FourCharId);
    case M_SELECTION_BUTTONS:
      return s_fourChars(p.button.FourCharId);
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN:
      return s_fourChars(p.actionList.FourCharId);
    case M_ANGLE_ADJUST:
      return s_fourChars(p.angleadjust.FourCharId);
    case M_CHECK_LIST:
    case M_CHECK_BOX:
      return "ctx=" + std::to_string(p.checkList.context);
    default:
      return "-";
  }
}

// Writes six fields: menu, owner, priority, control kind, edited item and title. The owner comes
// ready-made from the caller, because tabs and named menus use a title and hot menus a pair of
// numbers.
void s_vItemLine(std::string* pOut, const char* pcMenu, const std::string& owner, const menu_item& item) {
  *pOut += pcMenu;
  *pOut += '\t' + owner + '\t' + std::to_string(static_cast<int>(item.priority)) + '\t' + s_kind(item.control) + '\t' +
           s_item(item) + '\t' + s_title(item.pMenuTitle) + '\n';
}

void s_vListLines(std::string* pOut, const char* pcMenu, const std::string& owner, const T_MENU_LIST_SNAPSHOT& list) {
  for (const menu_item& item : list.items) s_vItemLine(pOut, pcMenu, owner, item);
}

// Hot menus are told apart by view and window type, not by name: view 12 with type 1 gives "12/1".
std::string s_hotOwner(LAYER_ID view, SPLIT_WINDOW_TYPE type) {
  return std::to_string(static_cast<int>(view)) + "/" + std::to_string(static_cast<int>(type));
}

// A value text of the open menu as UTF-8: 8-bit text as it is, 16-bit big-endian text (the
// 16-bit languages) turned into UTF-8.
std::string s_value(const T_MENU_SNAPSHOT& s) {
  const menu_item& row = s.activeRow;
  if (row.control == M_CHECK_LIST || row.control == M_CHECK_BOX) return row.unitsValue.u32Val != 0 ? "on" : "off";
  // An open action list: the choice its cursor is on.
  if (row.control == M_ACTION_LIST || row.control == M_ACTION_LIST_SHRUNKEN) {
    const M_ACTION_LIST_PARAMETERS& p = row.parameters.actionList;
    // An action list that is not open has no cursor to report. The range check must come before
    // the choice table is indexed.
    if (!p.bIsActive || p.pActionListChoices == nullptr || row.value.u32Val >= p.numberChoices) return "-";
    return s_title(p.pActionListChoices[row.value.u32Val]);
  }
  // In 16-bit text a zero first byte does not mean empty: "A" is stored as 00 41. The selector
  // test below therefore looks at the second byte too when the row is wide.
  const char* pc = row.value_string;
  const U32 u32Chars = sizeof row.value_string;
  // A selector whose item holds no valid value has no value text, yet its box shows the choice
  // it stands on (the first one when it stands on none).
  if (row.control == M_SELECTION_BOX && pc[0] == '\0' && (!s.bActiveRowWide || pc[1] == '\0')) {
    const M_SELECTION_BOX_PARAMETERS& p = row.parameters.selector;
    if (p.pSelectionList == nullptr || p.numberSelections == 0) return "-";
    // A selection out of range falls back to the first choice: 5 in a list of three shows entry 0.
    return s_title(p.pSelectionList[p.CurSelection < p.numberSelections ? p.CurSelection : 0]);
  }
  if (!s.bActiveRowWide) return s_field(pc);
  std::string out;
  for (U32 i = 0; i + 1 < u32Chars; i += 2) {
    // The bytes go through U8 before they are joined; a signed char of 0x80 or more would
    // otherwise spread its sign over the upper bits.
    const U32 u = (static_cast<U32>(static_cast<U8>(pc[i])) << 8) | static_cast<U8>(pc[i + 1]);
    if (u == 0) break;
    if (u < 0x20) {
      out += ' ';
    } else if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      // Two bytes hold the top five and the low six bits: 0x00E9 becomes C3 A9.
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      // Three bytes hold four, six and six bits: 0x20AC becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out.empty() ? "-" : out;
}

// The statement of a row's "Confirm:" box as the box shows it: an action list's choice under its
// cursor, a blank and the row's title; any other row's title.
std::string s_confirmStatement(const menu_item& row) {
  std::string statement;
  if (row.control == M_ACTION_LIST) {
    const M_ACTION_LIST_PARAMETERS& p = row.parameters.actionList;
    // The cursor is checked against the number of choices before the table is read. Without a
    // choice the statement is the blank and the title.
    if (p.pActionListChoices != nullptr && row.value.u32Val < p.numberChoices)
      statement = s_title(p.pActionListChoices[row.value.u32Val]);
    statement += ' ';
  }
  return statement + s_title(row.pMenuTitle);
}

std::string s_activeLine(const T_MENU_SNAPSHOT& s) {
  std::string menu;
  std::string owner = "-";
  // The level and the index must both point to an open sub menu; the range check also protects the
  // array access further down.
  const bool bSub = s.s32MenuLevel > 0 && s.s32ActiveSubMenu >= 0 && s.s32ActiveSubMenu < MENU_NUM_SUB_MENUS;
  // Picks the menu word and its owner. An index outside its array leaves the owner at "-". The
  // data manager and an unknown menu return at once, so neither the sub menu nor the confirm box
  // is considered for them.
  switch (s.activeMenu) {
    case QUICK_SETUP_MENU:
      menu = "quick";
      break;
    case EVIVERE_MENU:
    case EVIVERE_SUB_MENU:
      menu = "hot";
      if (s.s32ActiveHotMenu >= 0 && s.s32ActiveHotMenu < MENU_NUM_HOT_MENUS)
        owner = s_hotOwner(s.hotView[s.s32ActiveHotMenu], s.hotType[s.s32ActiveHotMenu]);
      break;
    case MAIN_GRP_MENU:
      // The data manager holds the keys; what it shows is its own (a screen source names it).
      return "active\tmanager\t-\t-\t-\n";
    case MAIN_MENU:
    case MAIN_SUB_MENU:
    case MAIN_SUB_MENU_1:
    case MAIN_SUB_MENU_2:
    case MAIN_SUB_MENU_3:
      menu = "main";
      if (s.s32ActiveTab >= 0 && s.s32ActiveTab < static_cast<S32>(NUM_TAB_PRIORITIES))
        owner = s_title(s.tabs[s.s32ActiveTab].name);
      break;
    case INFO_MENU:
    case INFO_SUB_MENU:
      menu = "info";
      if (s.s32ActiveInfoMenu >= 0 && s.s32ActiveInfoMenu < MENU_NUM_INFO_MENUS)
        owner = s_title(s.infoMenus[s.s32ActiveInfoMenu].name);
      break;
    case FLOATING_MENU:
      menu = "floating";
      if (s.s32ActiveFloatingMenu >= 0 && s.s32ActiveFloatingMenu < MENU_NUM_FLOATING_MENUS)
        owner = s_title(s.floatingMenus[s.s32ActiveFloatingMenu].name);
      break;
    case SINGLE_CENTERED_MENU:
      menu = "single";
      owner = s_title(s.singleCentered.name);
      break;
    default:
      return "active\tnone\n";
  }
  // An open sub menu replaces the menu and owner chosen above, whichever menu it was opened from.
  // This must come before the confirm line, which names the same owner.
  if (bSub) {
    menu = "sub";
    owner = s_title(s.subMenus[s.s32ActiveSubMenu].name);
  }
  // The confirm box hides the row's value, so it is reported first. Its statement is made from the
  // active row and needs one to be present.
  if (s.bConfirmActive && s.bActiveRow)
    return "active\tconfirm\t" + owner + '\t' + s_confirmStatement(s.activeRow) + "\tNo|Yes\n";
  std::string row = "-";
  std::string value = "-";
  if (s.bActiveRow) {
    row = s_title(s.activeRow.pMenuTitle);
    value = s_value(s);
  }
  return "active\t" + menu + '\t' + owner + '\t' + row + '\t' + value + '\n';
}

BOOLEAN s_bVerbMenu(int argc, char* argv[]) {
  // The verb itself is argv[0], so "menu dump FILE" arrives as three arguments with the file in
  // argv[2].
  if (argc != 3 || strcmp(argv[1], "dump") != 0) {
    log_me("host control: menu: use \"menu dump FILE\"");
    return FALSE;
  }
  return MENU_DUMP_bWrite(argv[2]);
}

}  // namespace

// Each named tab gets a line of its own before its items; the other menus appear just through
// their items, so an empty one leaves no trace. Every way out adds exactly one "active" line last,
// which readers of the dump rely on.
std::string MENU_DUMP_sText(const T_MENU_SNAPSHOT& s) {
  std::string out;
  for (int slot = 0; slot < static_cast<int>(NUM_TAB_PRIORITIES); slot++) {
    if (s.tabs[slot].name == nullptr) continue;
    const std::string title = s_title(s.tabs[slot].name);
    out += "tab\t" + std::to_string(slot) + '\t' + title + '\n';
    s_vListLines(&out, "main", title, s.tabs[slot]);
  }
  for (int slot = 0; slot < MENU_NUM_SUB_MENUS; slot++) {
    if (!s.subMenuRegistered[slot] || s.subMenus[slot].name == nullptr) continue;
    s_vListLines(&out, "sub", s_title(s.subMenus[slot].name), s.subMenus[slot]);
  }
  for (int slot = 0; slot < MENU_NUM_HOT_MENUS; slot++) {
    // Hot menus carry no name to test, so a free slot is recognised by its view.
    if (s.hotView[slot] == USED_BY_NONE) continue;
    s_vListLines(&out, "hot", s_hotOwner(s.hotView[slot], s.hotType[slot]), s.hotMenus[slot]);
  }
  for (int slot = 0; slot < MENU_NUM_INFO_MENUS; slot++) {
    if (s.infoMenus[slot].name == nullptr) continue;
    s_vListLines(&out, "info", s_title(s.infoMenus[slot].name), s.infoMenus[slot]);
  }
  for (int slot = 0; slot < MENU_NUM_FLOATING_MENUS; slot++) {
    if (s.floatingMenus[slot].name == nullptr) continue;
    s_vListLines(&out, "floating", s_title(s.floatingMenus[slot].name), s.floatingMenus[slot]);
  }
  s_vListLines(&out, "quick", "-", s.quickMenu);
  std::string first;
  std::string second;
  // The pointer is loaded once, so the function that is called is the one that was checked, even
  // if the source is cleared in between.
  const MENU_DUMP_QUESTION_PFN pfnQuestion = s_pfnQuestion.load();
  if (pfnQuestion != nullptr && pfnQuestion(&first, &second)) {
    out += "active\tquestion\t" + s_field(first.c_str()) + '\t' + s_field(second.c_str()) + "\tNo|Yes\n";
    return out;
  }
  for (std::atomic<MENU_DUMP_SCREEN_PFN>& slot : s_apfnScreens) {
    const MENU_DUMP_SCREEN_PFN pfnScreen = slot.load();
    // Fresh strings for each source keep text left by one that reported nothing out of the next
    // one's line.
    std::string kind, title, row, value;
    if (pfnScreen == nullptr || !pfnScreen(&kind, &title, &row, &value)) continue;
    out += "active\t" + s_field(kind.c_str()) + '\t' + s_field(title.c_str()) + '\t' + s_field(row.c_str()) + '\t' +
           s_field(value.c_str()) + '\n';
    return out;
  }
  out += s_activeLine(s);
  return out;
}

BOOLEAN MENU_DUMP_bWrite(const char* hostPath) {
  // The snapshot lives on the heap, not on the caller's stack. Text is made after T_MENU_vInspect
  // has returned, so slow file work does not hold up the menus. The copy still refers to text
  // tables by pointer, so those must stay valid until the text is made.
  std::unique_ptr<T_MENU_SNAPSHOT> snapshot = std::make_unique<T_MENU_SNAPSHOT>();
  T_MENU_vInspect(snapshot.get());
  return HOSTCTL_bWriteHostFile(hostPath, MENU_DUMP_sText(*snapshot), "menu dump");
}

void MENU_DUMP_vSetQuestion(MENU_DUMP_QUESTION_PFN pfnQuestion) { s_pfnQuestion = pfnQuestion; }

// The first pass looks through all slots for the same function before the second claims a free
// one; merging them could store a source twice when a slot before it has been freed.
BOOLEAN MENU_DUMP_bAddScreen(MENU_DUMP_SCREEN_PFN pfnScreen) {
  for (std::atomic<MENU_DUMP_SCREEN_PFN>& slot : s_apfnScreens)
    if (slot.load() == pfnScreen) return TRUE;
  for (std::atomic<MENU_DUMP_SCREEN_PFN>& slot : s_apfnScreens) {
    // A failed exchange writes the slot's content into pfnFree, so it is set back to nullptr for
    // each slot. The exchange also keeps two tasks from claiming the same slot.
    MENU_DUMP_SCREEN_PFN pfnFree = nullptr;
    if (slot.compare_exchange_strong(pfnFree, pfnScreen)) return TRUE;
  }
  return FALSE;
}

// Clears each slot that holds the function and leaves the others where they are; the gap is filled
// by the next source added. A dump that has already loaded the pointer may still call it, so the
// function must remain callable after removal.
void MENU_DUMP_vRemoveScreen(MENU_DUMP_SCREEN_PFN pfnScreen) {
  for (std::atomic<MENU_DUMP_SCREEN_PFN>& slot : s_apfnScreens) {
    MENU_DUMP_SCREEN_PFN pfnOld = pfnScreen;
    slot.compare_exchange_strong(pfnOld, nullptr);
  }
}

void MENU_DUMP_vStart(void) { HOSTCTL_vRegisterVerb("menu", s_bVerbMenu); }
