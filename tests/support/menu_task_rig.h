// Runs the real menu task for a test: the service layer, an empty data store, the mailbox
// bindings, MENUTASK on its own thread; a barrier that returns once the task has handled
// everything posted before it; text tables made on demand (English in every language).
// Meant for a child process (TEST_RunInChild): the task runs until the process ends.
#pragma once

#include <string>

#include "base/key_types.h"
#include "core/store/h_database.h"
#include "ui/menu/t_menu.h"

// Starts the menu task and waits (at most 5 s) for "TMNU"; FALSE when it did not appear.
bool TEST_MENU_bStart(void);
// Returns once the menu task has handled every message posted before the call.
void TEST_MENU_vSync(void);
// Posts a key change to the menu task's mailbox, as the keyboard task sends it (no sync).
void TEST_MENU_vPostKey(U32 key, KEY_STATE state, U32 count, CURSOR_POSITION cursor);
// A text table with text in every language, alive for the whole process; a new table (a new
// identity) on every call.
DB_TEXT_TABLE TEST_MENU_Text(const std::string& text);
// A copy of the registry, taken after a sync.
const T_MENU_SNAPSHOT& TEST_MENU_Snapshot(void);
// The English titles of a list snapshot in order, joined by ",".
std::string TEST_MENU_Titles(const T_MENU_LIST_SNAPSHOT& list);
