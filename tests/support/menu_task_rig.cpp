/*
 * Drives a live menu task from a test thread through its mailbox. Start-up binds the mailboxes
 * before the task runs and then polls the store for its sign of life. Key posts return without
 * waiting, so a test that needs their effect goes through the sync, as the snapshot does by
 * itself.
 */
#include "support/menu_task_rig.h"

#include <array>
#include <cstring>
#include <deque>
#include <memory>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "ui/keys/u_keyboard.h"
#include "unit/startup/main_start.h"
#include "support/service_fixture.h"
#include "ui/menu/u_menu.h"

namespace {
// Deques, because appending leaves existing elements where they are: the tables hold pointers into
// these strings, and callers hold pointers into the tables.
std::deque<std::string> s_texts;
std::deque<std::array<const char*, NUMBER_OF_LANGUAGES>> s_tables;
std::unique_ptr<T_MENU_SNAPSHOT> s_snapshot;
constexpr SEMA SYNC_SEMA = SEMA_GMSG_FCID;  // not used by the menu task
}  // namespace

bool TEST_MENU_bStart(void) {
  TEST_vServiceInit();
  H_DATABASE_vInit();
  MAIN_vBindMailboxes();
  TEST_StartTask(TASK_MENUTASK, [] { T_MENU_vMain(); });
  return TEST_WaitFor([] {
    BOOLEAN bValid = FALSE;
    return H_DATABASE_bFetchU32(FCID("TMNU"), nullptr, &bValid, nullptr) && bValid;
  });
}

void TEST_MENU_vSync(void) {
  // Static, so repeated syncs reuse one table instead of adding another each time.
  static const DB_TEXT_TABLE none = TEST_MENU_Text("no such sub-menu");
  U_MENU_bUnregisterSubMenuItemWait(none, none, SYNC_SEMA);
}

void TEST_MENU_vPostKey(U32 key, KEY_STATE state, U32 count, CURSOR_POSITION cursor) {
  auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
  memset(m, 0, sizeof(*m));
  m->header.Cmd = CMD_ID_KEY_CHANGE;
  m->key = key;
  m->state = state;
  m->count = count;
  m->cursor = cursor;
  L_MBOX_Send(M_MENU, m, EXTREMELY_HIGH_PRIORITY, 0);
}

DB_TEXT_TABLE TEST_MENU_Text(const std::string& text) {
  s_texts.push_back(text);
  std::array<const char*, NUMBER_OF_LANGUAGES> table;
  table.fill(s_texts.back().c_str());
  s_tables.push_back(table);
  return s_tables.back().data();
}

// All calls share one buffer, so a reference from an earlier call shows the newer contents; copy
// what must be compared.
const T_MENU_SNAPSHOT& TEST_MENU_Snapshot(void) {
  TEST_MENU_vSync();
  if (!s_snapshot) s_snapshot = std::make_unique<T_MENU_SNAPSHOT>();
  T_MENU_vInspect(s_snapshot.get());
  return *s_snapshot;
}

std::string TEST_MENU_Titles(const T_MENU_LIST_SNAPSHOT& list) {
  std::string out;
  for (const menu_item& item : list.items) {
    if (!out.empty()) out += ",";
    out += item.pMenuTitle == nullptr ? "(none)" : item.pMenuTitle[0];
  }
  return out;
}
