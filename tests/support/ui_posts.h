// The key and menu requests of the framework's client calls (u_keyboard, u_menu) as the
// keyboard and menu tasks would receive them: "TKBD" and "TMNU" published as M_KEYB and M_MENU,
// and every message waiting there taken out as a record. Tests of the framework's tasks check
// their key and menu registrations through the real client calls this way.
#pragma once

#include <vector>

#include "base/types.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/u_menu.h"

struct TEST_UI_POST {
  CMD_ID cmd;  // CMD_ID_REGISTER_FOR_KEYS, CMD_ID_UNREGISTER_FOR_KEYS, CMD_ID_REGISTER_MENU_ITEM,
               // CMD_ID_UNREGISTER_MENU_ITEM or another menu command (no fields)
  // Keys.
  MBOX mailbox;
  U32 keys;
  KEY_STATE state;
  KEY_USAGE usage;
  CURSOR_MODE mode;
  BOOLEAN repeat, accelerate;
  // Menu items: the item's name and the tab (main-menu items) or sub-menu it goes under.
  DB_TEXT_TABLE name, tab, subMenu;
  MENU_CONTROL control;
  MENU_PRIORITY priority;
  MENU_USER_LEVEL level;
  MENU_FUNCTION action;  // M_ACTION items
  BOOLEAN confirm;
};

// Publishes "TKBD" and "TMNU" as M_KEYB and M_MENU with both mailboxes emptied.
void TEST_UI_POSTS_vPublish(void);
// Withdraws them (where they still name M_KEYB and M_MENU) and empties both mailboxes.
void TEST_UI_POSTS_vWithdraw(void);
// The key messages, then the menu messages, waiting now, each in the order posted.
std::vector<TEST_UI_POST> TEST_UI_POSTS_Take(void);
