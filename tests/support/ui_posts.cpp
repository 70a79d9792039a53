/*
 * Turns the messages waiting in two mailboxes into plain TEST_UI_POST records, so a test compares
 * fields instead of casting message structs. Publishing stores the mailbox numbers as database
 * entries and withdrawing deletes them. Both end with a take whose result is dropped, which leaves
 * the mailboxes empty for the next step.
 */
#include "support/ui_posts.h"

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"

namespace {

TEST_UI_POST s_keys(void* pMessage) {
  TEST_UI_POST post = {};
  post.cmd = static_cast<const GENERIC_MESSAGE*>(pMessage)->Cmd;
  // The command decides which struct the pointer is cast to, so no field is read before it
  // matches; for any other command the rest of the record stays zero.
  if (post.cmd == CMD_ID_REGISTER_FOR_KEYS) {
    const auto* m = static_cast<const MSG_REGISTER_FOR_KEYS*>(pMessage);
    post.mailbox = m->mailbox;
    post.keys = m->keys;
    post.state = m->state;
    post.usage = m->usage;
    post.mode = m->cursor_mode;
    post.repeat = m->repeat;
    post.accelerate = m->accelerate;
  } else if (post.cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
    const auto* m = static_cast<const MSG_UNREGISTER_FOR_KEYS*>(pMessage);
    post.mailbox = m->mailbox;
    post.keys = m->keys;
  }
  return post;
}

TEST_UI_POST s_menu(void* pMessage) {
  TEST_UI_POST post = {};
  post.cmd = static_cast<const GENERIC_MESSAGE*>(pMessage)->Cmd;
  if (post.cmd == CMD_ID_REGISTER_MENU_ITEM) {
    const auto* m = static_cast<const MSG_ADD_MENU_ITEM*>(pMessage);
    post.name = m->descriptor.pMenuName;
    post.tab = m->pTabName;
    post.subMenu = m->pSubMenuName;
    post.control = m->descriptor.control;
    post.priority = m->descriptor.menuPriority;
    post.level = m->descriptor.menuUserLevel;
    // The action parameters are read for M_ACTION only; for other controls action and confirm stay
    // zero.
    if (post.control == M_ACTION) {
      post.action = m->descriptor.parameters.action.pt2Function;
      post.confirm = m->descriptor.parameters.action.confirm;
    }
  } else if (post.cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
    const auto* m = static_cast<const MSG_REMOVE_MENU*>(pMessage);
    post.name = m->pMenuName;
    post.tab = m->pTabName;
    post.subMenu = m->pSubMenuName;
  }
  return post;
}

void s_vUnpublish(FOURCHARID id, MBOX mailbox) {
  U32 value = 0;
  // The entry goes only while it still holds this mailbox, so a value stored there by other code
  // in the meantime survives.
  if (H_DATABASE_bFetchU32(id, &value, nullptr, nullptr) && value == static_cast<U32>(mailbox)) {
    H_DATABASE_vDeleteEntry(id);
  }
}

}  // namespace

void TEST_UI_POSTS_vPublish(void) {
  H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  TEST_UI_POSTS_Take();
}

void TEST_UI_POSTS_vWithdraw(void) {
  s_vUnpublish(FCID("TKBD"), M_KEYB);
  s_vUnpublish(FCID("TMNU"), M_MENU);
  TEST_UI_POSTS_Take();
}

std::vector<TEST_UI_POST> TEST_UI_POSTS_Take(void) {
  std::vector<TEST_UI_POST> posts;
  while (void* pMessage = L_MBOX_Receive(M_KEYB)) {
    // The record is filled before the message is given up, because s_keys reads through the
    // pointer.
    posts.push_back(s_keys(pMessage));
    H_MEMORY_vDumpMail(pMessage);
  }
  while (void* pMessage = L_MBOX_Receive(M_MENU)) {
    posts.push_back(s_menu(pMessage));
    H_MEMORY_vDumpMail(pMessage);
  }
  return posts;
}
