// The host verb "navmgr" (see the header).
#include "nav/host/navmgr_verb.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "board/host/hostctl.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_conf.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_draw.h"
#include "nav/manager/t_nav_group_edit.h"
#include "nav/manager/t_nav_group_info.h"
#include "nav/manager/t_nav_group_menus.h"
#include "nav/manager/t_nav_group_text.h"
#include "ui/dialog/t_messagebox.h"

namespace {

// Turns the live state of the navigation data manager into plain text for the host. s_bVerb
// answers the command: it puts one line about the message box ahead of the text from
// NAVMGR_VERB_sManagerLines and passes both on to be written to a file. NAVMGR_VERB_sManagerLines
// takes RES_NAV_DATA and lets the helpers append to one string through s_vAdd; they read
// g_NavGroup and the open windows without locking, so they need that lock held by the caller.
// NAVMGR_VERB_bShownScreen takes the same lock itself and reports just the path and the
// highlighted row.
void s_vAdd(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void s_vAdd(std::string* out, const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text would need, not what it stored, so the count is
  // capped at the 1023 bytes that line can hold. A negative result is a format error and appends
  // nothing.
  if (n > 0) out->append(line, std::min<size_t>(static_cast<size_t>(n), sizeof line - 1));
}

// A link as four hex digits, "-" for none.
std::string s_Link(U16 u16) {
  // 0xFFFF marks "no link". A real link is padded to four digits, so 0x2A becomes "002A".
  if (u16 == 0xFFFF) return "-";
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(u16));
  return buf;
}
// u32Bytes is the size of the source in bytes, not characters. The buffer starts zeroed, so it
// reads as an empty string if nothing is written to it.
std::string s_Narrow(const char* p, U32 u32Bytes) {
  char buf[300] = {};
  NAV_GROUP_vToNarrow(buf, sizeof buf, p, u32Bytes);
  return buf;
}

// "sel ID PARENT GRANDPARENT" per selected entry; "info LABEL: VALUE" per line of the open
// information window (route rows "info NAME: DIST  BRG", the current-position row labelled).
void s_vSelectionAndInfoLines(std::string* out) {
  const NAV_GROUP_MANAGER& m = g_NavGroup;
  // The second limit keeps the index inside the arrays even if the count is larger.
  for (U32 i = 0; i < m.u16SelectedCount && i < NAV_GROUP_LIST_MAX; i++)
    s_vAdd(out, "sel %s %s %s\n", s_Link(m.u16SelectedIDs[i]).c_str(), s_Link(m.u16SelectedIDParents[i]).c_str(),
                 s_Link(m.u16SelectedIDGrandparents[i]).c_str());
  const POPUP_WINDOW* info = T_NAV_GROUP_pInfoWindow();
  if (info == nullptr || !info->bActive) return;
  NAV_GROUP_INFO_LINE lines[NAV_INFO_ROWS + 10];
  const char* title = info->strTitle != nullptr ? info->strTitle[0] : "";
  s_vAdd(out, "info %s\n", title);
  // One array serves all three fetches below, so each result has to be printed before the next
  // call overwrites it.
  U32 n = T_NAV_GROUP_u32RouteInfoFooter(lines, NAV_INFO_ROWS + 10);
  // The route window is recognised by its title text alone. Changing that title elsewhere would
  // send its content through the general branch below.
  if (std::strcmp(title, "Show Route Information") == 0) {
    for (U32 i = 0; i < n; i++) s_vAdd(out, "info %s%s\n", lines[i].sLabel, lines[i].sValue);
    n = T_NAV_GROUP_u32RouteInfoRows(lines, NAV_INFO_ROWS);
    // Here the name is in sValue and the figures are in sValue2. The space is added only after a
    // label, so an ordinary row starts with its name and has no gap in front.
    for (U32 i = 0; i < n; i++)
      s_vAdd(out, "info %s%s%s: %s\n", lines[i].sLabel, lines[i].sLabel[0] != 0 ? " " : "", lines[i].sValue,
                   lines[i].sValue2);
    return;
  }
  n = T_NAV_GROUP_u32ShownRoveloInfoLines(lines, NAV_INFO_ROWS + 10);
  for (U32 i = 0; i < n; i++) s_vAdd(out, "info %s%s\n", lines[i].sLabel, lines[i].sValue);
}

// The manager's record, texts, rows, note, form, the question read before (none: null), the open
// menu, then the selection.
void s_vManagerLines(std::string* out, const char* pcQuestion) {
  const NAV_GROUP_MANAGER& m = g_NavGroup;
  S32 incn = 0;
  H_DATABASE_bFetchS32(FCID("INCN"), &incn, nullptr, nullptr);
  // The temporary strings behind these c_str() pointers live until the end of the whole statement,
  // so they are still valid while s_vAdd formats them.
  s_vAdd(out, "mgr state %u mode %u dir %s parent %s depth %u high %s first %u count %u incn %ld\n",
               static_cast<unsigned>(m.InputState), static_cast<unsigned>(m.GroupMgrMode),
               s_Link(m.u16CurrentGroupID).c_str(), s_Link(m.u16ParentGroupID).c_str(),
               static_cast<unsigned>(m.u16CurrentGroupPathDepth),
               m.u16HighlightIndex == 0xFFFF ? "-" : std::to_string(m.u16HighlightIndex).c_str(),
               static_cast<unsigned>(m.u16FirstShowItemIndexInList), static_cast<unsigned>(m.u16ListCount),
               static_cast<long>(incn));
  std::string path;
  // The separator goes before every name but the first: "Home" and "G" give "Home/G".
  for (U32 i = 0; i < m.u16CurrentGroupPathDepth && i < NAV_GROUP_PATH_DEPTH; i++)
    path += (i ? "/" : "") + s_Narrow(m.strGroupPath[i], NAV_GROUP_PATH_NAME);
  s_vAdd(out, "path %s\n", path.c_str());
  s_vAdd(out, "instr %s\n", s_Narrow(m.strInstructionText, sizeof m.strInstructionText).c_str());
  s_vAdd(out, "bar upper %s\n", s_Narrow(m.strHighSelectionBarText, sizeof m.strHighSelectionBarText).c_str());
  s_vAdd(out, "bar lower %s\n", s_Narrow(m.strLowSelectionBarText, sizeof m.strLowSelectionBarText).c_str());
  s_vAdd(out, "sort %u\n", static_cast<unsigned>(m.SortByOrder));
  for (U32 k = 0; k < m.u16ShowItemsCount && k < NAV_GROUP_SHOW_MAX; k++) {
    char name[64] = {};
    T_NAV_GROUP_bItemName(m.u16ShowItemIDs[k], name, sizeof name);
    s_vAdd(out, "row %u %s %s\n", k, s_Link(m.u16ShowItemIDs[k]).c_str(), s_Narrow(name, sizeof name).c_str());
  }
  if (m.pPopupAlarmWindow != nullptr && m.pPopupAlarmWindow->window.bActive && m.pPopupAlarmWindow->pStrMessage)
    s_vAdd(out, "note %s\n", s_Narrow(m.pPopupAlarmWindow->pStrMessage, 256).c_str());
  // The open edit form: its frame, each shown row, its footers and the text editor's title.
  if (const POPUP_EDIT_WINDOW* f = T_NAV_GROUP_pEditWindow()) {
    const char* title = f->window.strTitle != nullptr ? f->window.strTitle[0] : "";
    s_vAdd(out, "form %ld %ld %ld %ld dirty %d %s\n", static_cast<long>(f->window.ptAnchor.x),
                 static_cast<long>(f->window.ptAnchor.y), static_cast<long>(f->window.nWidth),
                 static_cast<long>(f->window.nHeight), f->bDirty ? 1 : 0, title);
    const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
    // The table ends at the first row without a name, or at EDIT_MAX_ROWS. Inactive rows are
    // skipped but still counted, so k stays the row's index in the table and the printed numbers
    // can have gaps.
    for (U32 k = 0; f->pEditFields != nullptr && k < EDIT_MAX_ROWS && f->pEditFields[k].name != nullptr; k++) {
      const EDIT_FIELD& r = f->pEditFields[k];
      if (r.bInactive) continue;
      // The other types are printed as their own value taken as a character.
      const char kind = r.type == EDIT_TYPE_STATIC ? '_' : r.type == EDIT_TYPE_SAVE ? '>' : static_cast<char>(r.type);
      std::string value;
      const bool text = r.type == EDIT_TYPE_CHAR || r.type == EDIT_TYPE_CHAR_U || r.type == EDIT_TYPE_MIXED_CHAR;
      if (text && r.value_string != nullptr) {
        const U32 unit = wide ? 2 : 1;
        // The limit is string_len characters plus one for the terminator. With string_len 10 and
        // two-byte characters it is 22 bytes, so the last character read starts at byte 20.
        for (U32 i = 0; i + unit <= unit * (r.string_len + 1u); i += unit) {
          // A two-byte character may contain one zero byte, so in wide mode only a pair of zeros
          // ends the text.
          bool end = r.value_string[i] == 0 && (!wide || r.value_string[i + 1] == 0);
          if (end) break;
          for (U32 b = 0; b < unit; b++) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(static_cast<U8>(r.value_string[i + b])));
            value += hex;
          }
        }
        // The dash keeps the column filled, so the row name stays in the same position for whoever
        // splits the line.
        if (value.empty()) value = "-";
      } else {
        // A row that is not text shows its first byte as an unsigned number from 0 to 255, or 0
        // without a value.
        value = std::to_string(r.value_string != nullptr ? static_cast<U8>(r.value_string[0]) : 0);
      }
      s_vAdd(out, "field %u %d %c %s %s %s\n", k, static_cast<int>(r.highlight), kind, r.bDisabled ? "d" : "-",
                   value.c_str(), r.name[0]);
    }
    for (U32 i = 0; f->window.ppStrFooter != nullptr && i < 8 && f->window.ppStrFooter[i] != nullptr; i++)
      s_vAdd(out, "footer %s\n", s_Narrow(f->window.ppStrFooter[i], 256).c_str());
    if (T_NAV_GROUP_bEditMenuChange()) {
      for (U32 k = 0; k < EDIT_MAX_ROWS && f->pEditFields[k].name != nullptr; k++)
        if (f->pEditFields[k].highlight > 0)
          s_vAdd(out, "editor %s\n", T_NAV_GROUP_pEditorTitle(f->pEditFields[k].name, f->window.strTitle));
    }
  }
  // The option popup's question on screen.
  if (pcQuestion != nullptr) s_vAdd(out, "conf %s\n", pcQuestion);
  // The open popup menu: every entry of its shown levels (a level below an expanded entry).
  if (const POPUP_MENU_WINDOW* w = T_NAV_GROUP_pOpenMenu()) {
    static const char* const states[] = {"idle", "highlighted", "expanded"};
    const GROUP_MGR_MENU_ITEM* level = w->pMenu;
    // The limits of 5 levels and 32 entries also end the walk if the links should ever form a
    // loop.
    for (U32 depth = 0; level != nullptr && depth < 5; depth++) {
      const GROUP_MGR_MENU_ITEM* expanded = nullptr;
      U32 k = 0;
      for (const GROUP_MGR_MENU_ITEM* it = level; it != nullptr && k < 32; it = it->next, k++) {
        // The cast turns a negative status into a large number, so one test catches both ends and
        // states is never indexed outside its three names.
        const U32 st = static_cast<U32>(it->status) > 2 ? 0 : static_cast<U32>(it->status);
        s_vAdd(out, "menu %u %u %s %s\n", depth, k, T_NAV_GROUP_pMenuText(it), states[st]);
        if (it->status == GROUP_MGR_MENU_ITEM_STATE_EXPANDED && expanded == nullptr) expanded = it;
      }
      // Only the first expanded entry of a level is followed. Without one, level becomes null and
      // the loop stops.
      level = expanded != nullptr ? expanded->first_child : nullptr;
    }
  }
  s_vSelectionAndInfoLines(out);
}

BOOLEAN s_bVerb(int argc, char* argv[]) {
  // argv[0] is the verb itself, so one argument makes argc 2.
  if (argc != 2) {
    log_me("host control: navmgr: usage: navmgr FILE");
    return FALSE;
  }
  // The message box's confirmation list first: its lock is never taken inside RES_NAV_DATA here.
  const std::string box = "box " + std::to_string(T_MESSAGEBOX_u32ConfCount()) + " " +
                          (T_MESSAGEBOX_bKeysRegistered() ? "1" : "0") + "\n";
  return HOSTCTL_bWriteHostFile(argv[1], box + NAVMGR_VERB_sManagerLines(), "navmgr");
}

}  // namespace

std::string NAVMGR_VERB_sManagerLines(void) {
  // The option popup's question is read before RES_NAV_DATA: its answers run under RES_NAV_CONF
  // and take RES_NAV_DATA, so another thread never takes the two the other way round.
  char conf[256] = {};
  // The text is copied into conf, so it can still be printed after the call has returned. Without
  // a question, null is passed on and no "conf" line appears.
  const bool bQuestion = T_NAV_CONF_bHeadStatement(conf, sizeof conf) != FALSE;
  std::string out;
  L_MUTEX_SCOPE lock(RES_NAV_DATA);
  s_vManagerLines(&out, bQuestion ? conf : nullptr);
  return out;
}

BOOLEAN NAVMGR_VERB_bShownScreen(std::string* pKind, std::string* pTitle, std::string* pRow, std::string* pValue) {
  L_MUTEX_SCOPE lock(RES_NAV_DATA);
  const NAV_GROUP_MANAGER& m = g_NavGroup;
  // This return comes before the first write, so on FALSE the caller's strings keep their old
  // content.
  if (m.InputState == STATE_SLEEP) return FALSE;
  *pKind = "manager";
  pTitle->clear();
  for (U32 i = 0; i < m.u16CurrentGroupPathDepth && i < NAV_GROUP_PATH_DEPTH; i++)
    *pTitle += (i ? "/" : "") + s_Narrow(m.strGroupPath[i], NAV_GROUP_PATH_NAME);
  pRow->clear();
  pValue->clear();
  // While a bar has the focus, its text is reported even if a list row is also highlighted. The
  // index for "no highlight", 0xFFFF, fails the range test of the last branch and leaves the row
  // empty.
  if (m.InputState == STATE_SORTBY_MENU) {
    *pRow = s_Narrow(m.strHighSelectionBarText, sizeof m.strHighSelectionBarText);
  } else if (m.InputState == STATE_OPTIONS_MENU) {
    *pRow = s_Narrow(m.strLowSelectionBarText, sizeof m.strLowSelectionBarText);
  } else if (m.u16HighlightIndex < m.u16ShowItemsCount && m.u16HighlightIndex < NAV_GROUP_SHOW_MAX) {
    char name[64] = {};
    T_NAV_GROUP_bItemName(m.u16ShowItemIDs[m.u16HighlightIndex], name, sizeof name);
    *pRow = s_Narrow(name, sizeof name);
  }
  return TRUE;
}

void NAVMGR_VERB_vStart(void) { HOSTCTL_vRegisterVerb("navmgr", s_bVerb); }
