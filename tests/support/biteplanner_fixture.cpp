// The prediction task's test board.
#include "support/biteplanner_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/gen/service_tables.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "fishing/fishing_seams.h"
#include "fishing/sfs_search.h"
#include "support/wide_text.h"

// Puts the prediction task on a test board: SetUp swaps its neighbours for functions that append
// to one global record, which a test then compares as text and numbers. The key helpers build a
// key message, hand it straight to the task and then empty the task's mailbox, so what is read
// afterwards is the state once follow-up messages are done. The moving helpers press keys until
// the wanted tab or title shows, then assert that it did. SetUp starts the task last, when seams
// and lakes are ready.
BITEPLANNER_RECORD g_BiteplannerRecord;

namespace {
BITEPLANNER_RECORD& g = g_BiteplannerRecord;
const char* lakeName(U32 i) {
  return i == 0 ? "Lake a" : i == 1 ? "Lake b" : i == 2 ? "Lake gone" : i == 3 ? "Lake c" : nullptr;
}
const char* lakeDir(U32 i) { return i == 0 ? "a" : i == 1 ? "b" : i == 2 ? "gone" : i == 3 ? "c" : nullptr; }
}  // namespace

S32 BITEPLANNER_TEST_Value(const char* id) {
  S32 v = -1;
  H_DATABASE_bFetchS32(SFS_Fcid(id), &v, nullptr, nullptr);
  return v;
}

std::string BITEPLANNER_TEST_HeldLake(void) {
  char name[128] = "";
  vGetSfsStatus(name, sizeof name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  return name;
}

void BITEPLANNER_TEST_vRemoveFromCard(const char* folder) {
  std::error_code error;
  // With an error_code the call does not throw, and a folder already gone counts as no error.
  std::filesystem::remove_all(SFS_TEST_HostPath(std::string(SFS_TEST_CARD) + "/" + folder), error);
}

// A message the task posts to this mailbox while handling another is handled in the same call.
void BITEPLANNER_TEST_Pump(void) {
  while (void* m = L_MBOX_Receive(M_BITEPLANNER)) T_BITEPLANNER_vHandleMessage(m);
}

void BiteplannerTest::SetUp() {
  SfsEngineTest::SetUp();
  // Leftovers of an earlier test are handled before the record is cleared, so they leave no trace
  // in it.
  BITEPLANNER_TEST_Pump();
  g = BITEPLANNER_RECORD{};
  T_BITEPLANNER_vReset();
  // Static storage keeps the table valid after SetUp returns; it also survives between tests,
  // hence the clearing.
  static FISHING_SEAMS s;
  s = FISHING_SEAMS{};
  s.U_VIEW_bRegisterLayer = [](DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                               DB_TEXT_TABLE, DB_TEXT_TABLE) -> BOOLEAN {
    g.calls.push_back("reg " + std::to_string(layer));
    return TRUE;
  };
  s.U_VIEW_bUnRegisterLayer = [](LAYER_ID layer) -> BOOLEAN {
    g.calls.push_back("unreg " + std::to_string(layer));
    return TRUE;
  };
  s.U_KEYBOARD_bRegisterKeys = [](MBOX box, U32 keys, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) -> BOOLEAN {
    char t[32];
    std::snprintf(t, sizeof t, "keys %d %x", static_cast<int>(box), keys);
    g.calls.push_back(t);
    return TRUE;
  };
  s.U_KEYBOARD_bUnregisterKeys = [](MBOX box, U32 keys) -> BOOLEAN {
    char t[32];
    std::snprintf(t, sizeof t, "unkeys %d %x", static_cast<int>(box), keys);
    g.calls.push_back(t);
    return TRUE;
  };
  s.T_MESSAGEBOX_vSetupBasicMessage = [](const char* text, U32 timer) {
    g.boxes.push_back(TEST_ScreenText(text) + " " + std::to_string(timer));
  };
  s.T_NAV_vSelectQBLakeListToCursorTo = [] { g.calls.push_back("lakelist"); };
  s.L_SEMA_Signal = [](SEMA sema) -> ERC {
    g.signals.push_back(sema);
    return 0;
  };
  s.U_SFS_pGetLakeName = lakeName;
  // Lake 2 gets the card's path as well, so a load of it fails by its missing folder, not by a
  // missing path.
  s.U_SFS_pGetPath = [](U32 i) -> const char* { return lakeName(i) != nullptr ? SFS_TEST_CARD : nullptr; };
  s.U_SFS_pGetLakeDirectory = lakeDir;
  FISHING_vSetSeams(&s);
  writeLake(bowl("a"));
  writeLake(bowl("b"));
  // The engine (one per process) holds a lake of its own, none of the list's.
  load(bowl("c"));
  T_BITEPLANNER_vInit();
  BITEPLANNER_TEST_Pump();
  }

void BiteplannerTest::TearDown() {
  // Drained while the recording functions are still in place, so late messages still meet them.
  BITEPLANNER_TEST_Pump();
  T_BITEPLANNER_vReset();
  FISHING_vSetSeams(nullptr);
  SfsEngineTest::TearDown();
  }

void BiteplannerTest::key(CURSOR_POSITION c, U32 count) {
  MSG_KEY_CHANGE k{};
  k.header.Cmd = CMD_ID_KEY_CHANGE;
  k.key = KEY_BIT_CURSOR;
  k.state = KEY_DOWN;
  k.count = count;
  k.cursor = c;
  T_BITEPLANNER_vHandleKeys(&k);
  BITEPLANNER_TEST_Pump();
  }
void BiteplannerTest::exitKey() {
  MSG_KEY_CHANGE k{};
  k.header.Cmd = CMD_ID_KEY_CHANGE;
  k.key = KEY_BIT_EXIT;
  k.state = KEY_DOWN;
  k.count = 1;
  T_BITEPLANNER_vHandleKeys(&k);
  BITEPLANNER_TEST_Pump();
  }
S16 BiteplannerTest::tab() { return g_Biteplanner.s16CurrentTab; }
S16 BiteplannerTest::index() { return g_Biteplanner.SFSMenuTabs[tab()].s16CurrentMenuIndex; }
const char* BiteplannerTest::item() {
  SFS_menu_item* p = g_Biteplanner.pSelectedMenuItem.load();
  return index() == 0 || p == nullptr ? "-" : SFS_pcText(p->pMenuTitle);
  }
const char* BiteplannerTest::entry() {
  SFS_menu_item* p = g_Biteplanner.pSelectedSubmenuItem.load();
  return g_Biteplanner.pFirstSubmenu.load() == nullptr || p == nullptr ? "-" : SFS_pcText(p->pMenuTitle);
  }
void BiteplannerTest::toTab(S16 t) {
  for (int i = 0; i < 3 && tab() != t; ++i) key(CURSOR_EAST);
  // A failed ASSERT leaves just this helper; the calling test goes on, marked as failed.
  ASSERT_EQ(tab(), t);
  }
void BiteplannerTest::toItem(const char* title) {
  // One press more than the tab has items: with 4 items up to 5 presses, as index 0 (no item)
  // takes a place too.
  for (int i = 0; i <= g_Biteplanner.SFSMenuTabs[tab()].s16NumMenuItems && std::strcmp(item(), title) != 0; ++i)
    key(CURSOR_SOUTH);
  ASSERT_STREQ(item(), title);
  }
void BiteplannerTest::toEntry(const char* title) {
  for (int i = 0; i < 16 && std::strcmp(entry(), title) != 0; ++i) key(CURSOR_SOUTH);
  ASSERT_STREQ(entry(), title);
  }
void BiteplannerTest::open(S32 lake) {
  T_BITEPLANNER_vSetupBiteplannerMenu(lake);
  BITEPLANNER_TEST_Pump();
  }
