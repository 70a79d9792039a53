/*
 * Turns requests to add, remove, open or hide menus into messages for the menu task and posts them
 * to its mailbox; no menu is changed here. A registration joins three parts: an address that says
 * which menu is meant, the fields common to all items, and a closure that fills the parameters of
 * one kind of control. Nearly all requests pass through s_bPost, whose TRUE means posted, not
 * carried out. The messages hold plain pointers to names, lists, limits and icons, so these must
 * stay valid after the call has returned, until the menu task is done with them.
 */
#include "ui/menu/u_menu.h"

#include <time.h>

#include <atomic>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"
#include "gfx/text/u_wstring.h"

namespace {

// How a message addresses its menu.
struct MENU_ADDRESS {
  // Holds the tab name for main-menu items and also the menu name for floating items, which have
  // no field of their own; the command tells the two uses apart.
  DB_TEXT_TABLE pTabName;
  DB_TEXT_TABLE pSubMenuName;
  DB_TEXT_TABLE pInfoMenuName;
  // Matters for hot menus, which have no name and are found by view and split type. The named
  // menus and the quick menu carry USED_BY_ALL here.
  LAYER_ID view;
  // Also the only thing that sets the quick-setup menu apart, since that address has no name and
  // no particular view.
  SPLIT_WINDOW_TYPE splitType;
};

// Sets only the first name and leaves the others null, so exactly one pointer says which kind of
// menu is addressed. Floating registrations borrow this form with the floating menu's name in the
// tab field.
MENU_ADDRESS s_main(DB_TEXT_TABLE tab) { return {tab, nullptr, nullptr, USED_BY_ALL, SPLIT_FULL_WINDOW}; }
MENU_ADDRESS s_sub(DB_TEXT_TABLE sub) { return {nullptr, sub, nullptr, USED_BY_ALL, SPLIT_FULL_WINDOW}; }
MENU_ADDRESS s_info(DB_TEXT_TABLE info) { return {nullptr, nullptr, info, USED_BY_ALL, SPLIT_FULL_WINDOW}; }
// All three names stay null: a hot menu is identified by the pair of view and split type alone.
// Removal has to give the same pair as the registration did.
MENU_ADDRESS s_hot(LAYER_ID view, SPLIT_WINDOW_TYPE split) { return {nullptr, nullptr, nullptr, view, split}; }
// The same shape as a hot address, with the split type SPLIT_QUICK_WINDOW as the mark.
// s_hot(USED_BY_ALL, SPLIT_QUICK_WINDOW) would build an identical address, so that pair belongs to
// the quick-setup menu.
MENU_ADDRESS s_quick() { return {nullptr, nullptr, nullptr, USED_BY_ALL, SPLIT_QUICK_WINDOW}; }

// The menu task's mailbox from "TMNU"; FALSE while the item is missing or not valid.
bool s_bMenuMailbox(MBOX* pMailbox) {
  // The mailbox number is kept in the database as a plain U32 and is fetched again for each post,
  // so nothing here has to be set up before the first request and a number stored later is picked
  // up by the next call.
  U32 value = 0;
  BOOLEAN bValid = FALSE;
  // Both answers count: the fetch can succeed on an item whose value is not valid yet. On failure
  // *pMailbox is left as it was, so callers must not use it after FALSE.
  if (!H_DATABASE_bFetchU32(FCID("TMNU"), &value, &bValid, nullptr) || !bValid) return false;
  *pMailbox = static_cast<MBOX>(value);
  return true;
}

// A task that re-registers many items at once (a view change re-registers every item of its
// views) can post far faster than the menu task takes them in. Left unbounded, the queued
// messages take every free block, and the menu task, which needs a block for each new item,
// then waits for ever. A poster therefore waits while the menu task has MENU_POST_BACKLOG
// messages queued and is taking them in. When the queue has not shrunk for MENU_POST_STALL_MS
// (the menu task waits for something else, perhaps for what the poster holds, or is not
// running), posts go through unthrottled until the queue is short again. The menu task never
// waits for itself.
constexpr U32 MENU_POST_BACKLOG = 256;
// Counted in sleeps of 2 ms, so the limit is reached after 500 polls in a row that do not find the
// queue shorter. As a sleep normally lasts a little longer than asked, the real time is somewhat
// above one second.
constexpr U32 MENU_POST_STALL_MS = 1000;
// Shared by all posting tasks, so that after one of them has sat out the stall the next ones do
// not each wait a second of their own. It is only a hint and guards no other data, which is why
// relaxed ordering is enough.
std::atomic<bool> s_bMenuStalled{false};

// Holds the calling task back while the queue is long. It reserves nothing: several posters may
// see 255 queued messages at the same moment and all go on, so MENU_POST_BACKLOG is a level to
// slow down at and not a hard limit.
void s_vAwaitRoom(MBOX mailbox) {
  // The menu task is the one that empties the queue, so a sleep here could never see it shrink and
  // would only delay the work it waits for.
  if (L_TASK_GetID(0) == TASK_MENUTASK) return;
  U32 pending = L_MBOX_u32Pending(mailbox);
  if (pending < MENU_POST_BACKLOG) {
    // Whichever task first finds the queue short ends the stalled state for everyone; from then on
    // a long queue makes posters wait again.
    s_bMenuStalled.store(false, std::memory_order_relaxed);
    return;
  }
  // The queue is long, but another poster has already found that it does not move. This test is
  // made once, before the loop: a task already waiting below runs its own count to the end.
  if (s_bMenuStalled.load(std::memory_order_relaxed)) return;
  // The second field is in nanoseconds: 2 * 1000 * 1000 is 2 ms, the same 2 that is added to the
  // stall count for each pass. The two must be changed together.
  const struct timespec pause = {0, 2 * 1000 * 1000};
  U32 still = 0;
  // Ends as soon as fewer than MENU_POST_BACKLOG messages are queued, or through the stall return
  // below. The flag is not cleared on leaving this way; the next call that finds a short queue
  // does that.
  while (pending >= MENU_POST_BACKLOG) {
    nanosleep(&pause, nullptr);
    const U32 now = L_MBOX_u32Pending(mailbox);
    // Any drop against the previous reading restarts the count, even by one message: 300 then 299
    // gives 0, while 299 then 299 gives 2. A queue that grew counts as not shrunk, because only
    // the length is seen and not how many messages were taken.
    still = now < pending ? 0 : still + 2;
    // Compare with the last reading and not with the first, so that slow but steady progress keeps
    // the poster waiting instead of being taken for a stall.
    pending = now;
    if (still >= MENU_POST_STALL_MS) {
      // Set before returning, so that this task's next posts, and those of other tasks, go
      // straight through while the queue stays long. Without it, a burst of 100 registrations
      // would spend over a second on each item.
      s_bMenuStalled.store(true, std::memory_order_relaxed);
      log_me("[%d]%s: the menu task took none of %u queued messages for %u ms; posting on", __LINE__, __func__,
             pending, MENU_POST_STALL_MS);
      return;
    }
  }
}

// A registration is a request the caller may see refused, and the caller often holds a lock
// (the menu task itself holds the menu lock while an action it runs registers items). So a
// message block is waited for at most MENU_MESSAGE_WAIT_MS, and not at all in the menu task,
// which would otherwise wait for blocks that only its own draining gives back. Once a wait has
// run out, requests for the next MENU_REFUSE_MS are refused at once (a block free at that
// moment is still taken), so that a burst of registrations costs its task one wait, not one
// per item; each such spell is logged once.
constexpr U32 MENU_MESSAGE_WAIT_MS = 2000;
// Much longer than the single wait of MENU_MESSAGE_WAIT_MS: a task that registers many items pays
// for one wait of 2 s and gets its other answers at once during the spell. U64 because it is added
// to a millisecond clock value.
constexpr U64 MENU_REFUSE_MS = 10000;
// Clock time at which the present spell of refusals ends, shared by all tasks. The initial 0 means
// no spell, since no unsigned time is below it. It is not reset when a block is obtained; the
// spell simply runs out.
std::atomic<U64> s_u64RefuseUntilMs{0};

// Takes one zeroed block of the given size or returns null. The command is used only for the log
// line; the callers write it into the message themselves, because it is placed differently in bare
// messages and in those with a header.
void* s_pvMessageBlock(U32 size, CMD_ID cmd) {
  // Read before the wait. This entry time decides both whether the call may wait and, further
  // down, whether a failure belongs to a spell that was already running.
  const U64 now = L_CLOCK_qwGetTimeInMillis();
  // With a wait of 0 the pools are still asked once, so a request during a spell succeeds when a
  // block happens to be free. Only the waiting is given up, not the attempt.
  const bool bNoWait = L_TASK_GetID(0) == TASK_MENUTASK || now < s_u64RefuseUntilMs.load(std::memory_order_relaxed);
  const U32 wait = bNoWait ? 0 : MENU_MESSAGE_WAIT_MS;
  void* block = H_MEMORY_pvMallocWithin(size, wait);
  if (block == nullptr) {
    // The clock is read again because the wait may have used up to 2 s. A call entered at 50000
    // that runs out at 52000 sets the end to 62000, so the spell lasts its full length from the
    // failure on. Each further failure moves the end again: one at 60000 makes it 70000.
    const U64 until = L_CLOCK_qwGetTimeInMillis() + MENU_REFUSE_MS;
    // The exchange stores the new end and yields the old one in a single step, so of several tasks
    // failing together only one sees an expired end and logs. Say the first failure sets 62000: a
    // task that entered at 50500 and fails at 52500 gets 62000 back, which is not below 50500, and
    // stays silent.
    if (s_u64RefuseUntilMs.exchange(until) < now) {
      log_me("[%d]%s: no memory block for menu command %d within %u ms: requests refused for %u ms", __LINE__,
             __func__, static_cast<int>(cmd), wait, static_cast<unsigned>(MENU_REFUSE_MS));
    }
    return nullptr;
  }
  // The fillers write only the fields their request needs and rely on the rest reading as null, 0
  // or FALSE. The tab name in a sub-menu removal is one such field; without this it would hold
  // whatever the block contained before.
  memset(block, 0, size);
  return block;
}

// A zeroed message block with its command; null when the pools gave none in time.
template <typename T>
T* s_pNewMessage(CMD_ID cmd) {
  // The block has exactly the size of T and no constructor is run, so message types must be plain
  // structures for which all-zero bytes are a proper start.
  T* message = static_cast<T*>(s_pvMessageBlock(sizeof(T), cmd));
  // T must have a member named header; the one message without it, GENERIC_MESSAGE, is built in
  // s_vPostBare instead.
  if (message != nullptr) message->header.Cmd = cmd;
  return message;
}

// Builds a message with fill and posts it; FALSE (nothing built) without the menu task or
// without a block.
template <typename T, typename FILL>
BOOLEAN s_bPost(CMD_ID cmd, FILL fill) {
  MBOX mailbox = 0;
  // Looked up first, so that before the menu task has published its mailbox a request costs
  // neither a wait nor a memory block. The request is not kept for later: the caller has to repeat
  // it.
  if (!s_bMenuMailbox(&mailbox)) return FALSE;
  // Comes before the block is taken. A poster that slept with a block in hand would hold back the
  // very memory the menu task may need to get on with its queue.
  s_vAwaitRoom(mailbox);
  T* message = s_pNewMessage<T>(cmd);
  if (message == nullptr) return FALSE;
  // The closure runs here, in the caller's task and before s_bPost returns. That is what allows
  // the fillers passed to it to capture their arguments by reference.
  fill(*message);
  // Hands the block over: the menu task frees it once the message is handled. The message must be
  // complete by now and must not be touched afterwards, since the other task may already have
  // released it.
  L_MBOX_Send(mailbox, message, NORMAL_PRIORITY, 0);
  return TRUE;
}

// A command without fields.
void s_vPostBare(CMD_ID cmd) {
  // Follows the same order as s_bPost: mailbox, room, block, send. It returns nothing, so a
  // request that finds no mailbox or no block is dropped without the caller knowing.
  MBOX mailbox = 0;
  if (!s_bMenuMailbox(&mailbox)) return;
  s_vAwaitRoom(mailbox);
  void* block = s_pvMessageBlock(sizeof(GENERIC_MESSAGE), cmd);
  if (block == nullptr) return;
  // GENERIC_MESSAGE carries Cmd directly and not inside a header member, which is why
  // s_pNewMessage cannot build it.
  static_cast<GENERIC_MESSAGE*>(block)->Cmd = cmd;
  L_MBOX_Send(mailbox, block, NORMAL_PRIORITY, 0);
}

// An item registration (command 18 or 24).
template <typename FILL>
BOOLEAN s_bPostItem(CMD_ID cmd, const MENU_ADDRESS& address, const ICON* pMenuIcon, DB_TEXT_TABLE pMenuName,
                    MENU_PRIORITY priority, MENU_USER_LEVEL level, MENU_CONTROL control, FILL fill) {
  // Writes the parts common to every item and leaves the control's own part to fill. Capturing by
  // reference is enough because s_bPost calls the closure at once, while address and fill still
  // exist.
  return s_bPost<MSG_ADD_MENU_ITEM>(cmd, [&](MSG_ADD_MENU_ITEM& m) {
    m.pTabName = address.pTabName;
    m.pSubMenuName = address.pSubMenuName;
    m.pInfoMenuName = address.pInfoMenuName;
    m.view = address.view;
    m.splitType = address.splitType;
    // The icon of the item itself. It is separate from the pSelectorIcon that some controls carry
    // in their parameters; a registration may use either, both or neither.
    m.pMenuIcon = pMenuIcon;
    m.descriptor.pMenuName = pMenuName;
    m.descriptor.menuPriority = priority;
    m.descriptor.menuUserLevel = level;
    m.descriptor.control = control;
    // fill must write the parameter member that belongs to control. Nothing checks that the two
    // match, so each caller has to pair them correctly, as with M_SLIDER and s_slider.
    fill(m.descriptor.parameters);
  });
}

// Registration for all menus other than the floating and the single-centred ones; the address
// alone decides between main tab, sub-menu, info, hot and quick menu.
template <typename FILL>
BOOLEAN s_bPostMenuItem(const MENU_ADDRESS& address, const ICON* pMenuIcon, DB_TEXT_TABLE pMenuName,
                        MENU_PRIORITY priority, MENU_USER_LEVEL level, MENU_CONTROL control, FILL fill) {
  return s_bPostItem(CMD_ID_REGISTER_MENU_ITEM, address, pMenuIcon, pMenuName, priority, level, control, fill);
}

// Floating items differ from the others in the command, not in the message. The floating menu's
// name travels in pTabName, and U_MENU_bUnregisterFloatingMenuItem puts it in the same field.
template <typename FILL>
BOOLEAN s_bPostFloatingItem(DB_TEXT_TABLE pFloatingMenuName, const ICON* pMenuIcon, DB_TEXT_TABLE pMenuName,
                            MENU_PRIORITY priority, MENU_USER_LEVEL level, MENU_CONTROL control, FILL fill) {
  return s_bPostItem(CMD_ID_REGISTER_FLOATING_MENU_ITEM, s_main(pFloatingMenuName), pMenuIcon, pMenuName, priority,
                     level, control, fill);
}

// The parameter members, filled from the registration's arguments.
auto s_slider(FOURCHARID id, const MENU_LIMITS* lim, const MENU_STEP_LEVELS* steps, DB_TEXT_TABLE left,
              DB_TEXT_TABLE right, DB_TEXT_TABLE suffix, const ICON* selectorIcon = nullptr) {
  // Captures by value, unlike the closures given straight to s_bPost: this one is returned and
  // runs after the helper has ended, when references to its arguments would be dangling. The same
  // holds for the other fillers below. Only the pointers are copied, not the limits or texts
  // behind them.
  return [=](CONTROL_PARAMETERS& p) {
    p.slider.FourCharId = id;
    p.slider.pLimits = lim;
    // Null for all sliders except the variable-step ones, which share this filler and differ by
    // their control code and this table.
    p.slider.pLevels = steps;
    p.slider.pCtrlTextLeft = left;
    p.slider.pCtrlTextRight = right;
    p.slider.valueStrSuffix = suffix;
    p.slider.pSelectorIcon = selectorIcon;
  };
}

// Same arguments as the numeric entry, but written to a different member. The two fillers are
// therefore not interchangeable, although a mix-up would still compile.
auto s_progress(FOURCHARID id, const MENU_LIMITS* lim, DB_TEXT_TABLE left, DB_TEXT_TABLE right,
                DB_TEXT_TABLE suffix) {
  return [=](CONTROL_PARAMETERS& p) {
    p.progress.FourCharId = id;
    p.progress.pLimits = lim;
    p.progress.pCtrlTextLeft = left;
    p.progress.pCtrlTextRight = right;
    p.progress.valueStrSuffix = suffix;
  };
}

auto s_numEntry(FOURCHARID id, const MENU_LIMITS* lim, DB_TEXT_TABLE left, DB_TEXT_TABLE right,
                DB_TEXT_TABLE suffix) {
  return [=](CONTROL_PARAMETERS& p) {
    p.numEntry.FourCharId = id;
    p.numEntry.pLimits = lim;
    p.numEntry.pCtrlTextLeft = left;
    p.numEntry.pCtrlTextRight = right;
    p.numEntry.valueStrSuffix = suffix;
  };
}

// Serves both text and icon selectors under M_SELECTION_BOX: the registrations in this file give
// either list or icons and pass null for the other. n is the one count for whichever is given and
// for values, so the arrays must be equally long.
auto s_selector(FOURCHARID id, U32 n, const DB_TEXT_TABLE* list, const ICON* const* icons, const U32* values) {
  return [=](CONTROL_PARAMETERS& p) {
    p.selector.FourCharId = id;
    p.selector.numberSelections = n;
    p.selector.pSelectionList = list;
    p.selector.pSelectionIcons = icons;
    p.selector.pSelectionValueArray = values;
  };
}

// confirm is a single flag here, while s_actionList takes a pointer with the flags of its choices.
auto s_action(MENU_FUNCTION fn, BOOLEAN confirm, const ICON* selectorIcon = nullptr) {
  return [=](CONTROL_PARAMETERS& p) {
    p.action.pt2Function = fn;
    p.action.confirm = confirm;
    p.action.pSelectorIcon = selectorIcon;
  };
}

// choices, funcs and confirm run in parallel under the one count n: entry k of each belongs to
// choice k. confirm may be absent, as the sub-menu registration passes null. Of the callers here,
// only the floating action list sets bIsActive.
auto s_actionList(const DB_TEXT_TABLE* choices, const MENU_FUNCTION* funcs, U32 n, FOURCHARID id,
                  const BOOLEAN* confirm, const ICON* selectorIcon = nullptr, BOOLEAN bIsActive = FALSE) {
  return [=](CONTROL_PARAMETERS& p) {
    p.actionList.pActionListChoices = choices;
    p.actionList.pt2Function = funcs;
    p.actionList.numberChoices = n;
    p.actionList.FourCharId = id;
    p.actionList.bConfirm = confirm;
    p.actionList.pSelectorIcon = selectorIcon;
    p.actionList.bIsActive = bIsActive;
  };
}

// choices, names and icons share the count n. fn is a function attached to the row that opens the
// sub-menu; it stays null except for U_MENU_bRegisterMainSubMenuWithAction.
auto s_subMenu(const DB_TEXT_TABLE* choices, const DB_TEXT_TABLE* names, const ICON* const* icons, U32 n,
               MENU_FUNCTION fn = nullptr) {
  return [=](CONTROL_PARAMETERS& p) {
    p.submenu.pSubMenuChoices = choices;
    p.submenu.pSubMenuNames = names;
    p.submenu.pSubMenuIcons = icons;
    p.submenu.numberChoices = n;
    p.submenu.pt2Function = fn;
  };
}

// Shared by the check list and the check box, which differ only in the control code. No FourCharId
// is given: the state is reached through the two functions and not through a database item.
auto s_checkList(U32 context, GET_CHECK_FUNC getCheck, SET_CHECK_FUNC setCheck) {
  return [=](CONTROL_PARAMETERS& p) {
    p.checkList.context = context;
    p.checkList.getCheck = getCheck;
    p.checkList.setCheck = setCheck;
  };
}

// A title into its 40-byte field: 39 characters and a zero, or in a 16-bit language 19
// characters and the 16-bit zero.
void s_vCopyAltName(char (&aStrAltName)[MENU_ALT_NAME_CHARS], const char* pStrAltName) {
  // The language is asked when the message is built, and it fixes the width of the stored text.
  // The title is copied into the message, so unlike the names passed as pointers, the caller's
  // buffer may be reused as soon as the call returns.
  if (U_WSTRING_bIsUnicodeLanguage()) {
    // Limited to the first 38 bytes, which hold 19 characters of 16 bits and leave the last two
    // bytes for the zero.
    U_WSTRING_vw_strncpy(aStrAltName, pStrAltName, MENU_ALT_NAME_CHARS - 2, TRUE);
    // Two zero bytes, because a 16-bit text ends with a 16-bit zero; a single one could be taken
    // for half of a character.
    aStrAltName[MENU_ALT_NAME_CHARS - 2] = '\0';
    aStrAltName[MENU_ALT_NAME_CHARS - 1] = '\0';
  } else {
    strncpy(aStrAltName, pStrAltName, MENU_ALT_NAME_CHARS - 1);
    // strncpy writes no zero when the source fills the limit. A title of 45 characters leaves its
    // first 39 in the field, and this line ends it; a shorter one is already padded with zeros.
    aStrAltName[MENU_ALT_NAME_CHARS - 1] = '\0';
  }
}

// A single-centred registration: the item names itself and the menu.
template <typename FILL>
BOOLEAN s_bPostSingleCentered(DB_TEXT_TABLE pMenuName, const ICON* pIcon, MENU_CONTROL control, BOOLEAN bDisplayMenu,
                              BOOLEAN bLoopValues, FILL fill) {
  // There is no separate menu to address: the same name goes into pTabName and into the
  // descriptor, and it is the name to use later for activating or unregistering. Priority and user
  // level are fixed because the menu is registered with just one item.
  return s_bPost<MSG_ADD_SINGLE_CENTERED_MENU_ITEM>(
      CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM, [&](MSG_ADD_SINGLE_CENTERED_MENU_ITEM& m) {
        m.pTabName = pMenuName;
        m.view = USED_BY_ALL;
        m.splitType = SPLIT_FULL_WINDOW;
        m.pMenuIcon = pIcon;
        m.descriptor.pMenuName = pMenuName;
        m.descriptor.menuPriority = MENU_PRIORITY_0;
        m.descriptor.menuUserLevel = M_BASIC;
        m.descriptor.control = control;
        fill(m.descriptor.parameters);
        // These two flags can be given again with U_MENU_vActivateSingleCenteredMenu, so
        // registering the item and showing it can be separate steps.
        m.bDisplayMenu = bDisplayMenu;
        m.bLoopSelection = bLoopValues;
      });
}

// Sends the name and the address an item was registered with. The info menu name of the address is
// not carried over; the callers in this file pass main, sub, hot and quick addresses only.
BOOLEAN s_bPostRemoval(DB_TEXT_TABLE pMenuName, const MENU_ADDRESS& address) {
  return s_bPost<MSG_REMOVE_MENU>(CMD_ID_UNREGISTER_MENU_ITEM, [&](MSG_REMOVE_MENU& m) {
    m.pMenuName = pMenuName;
    m.pTabName = address.pTabName;
    m.pSubMenuName = address.pSubMenuName;
    m.view = address.view;
    m.splitType = address.splitType;
  });
}

}  // namespace

// ---- Hot menus

BOOLEAN U_MENU_bRegisterHotActionMenu(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                      MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel,
                                      LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  // Model for the group: the view and split type form the address, the menu icon goes into the
  // item, and the control code is followed by the filler that belongs to it. The other
  // registrations vary these parts only.
  return s_bPostMenuItem(s_hot(view, splitType), pMenuIcon, pMenuName, menuPriority, userLevel, M_ACTION,
                         s_action(p2Function, bConfirm));
}

BOOLEAN U_MENU_bRegisterHotActionListMenu(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                          const DB_TEXT_TABLE* pActionListChoices, const MENU_FUNCTION* pt2Function,
                                          U32 u32numActionItems, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                          SPLIT_WINDOW_TYPE splitType, FOURCHARID FourCharId,
                                          const BOOLEAN* bConfirm) {
  return s_bPostMenuItem(s_hot(view, splitType), pMenuIcon, pMenuName, menuPriority, userLevel, M_ACTION_LIST,
                         s_actionList(pActionListChoices, pt2Function, u32numActionItems, FourCharId, bConfirm));
}

// Takes the same arguments as the ordinary hot action list and fills the same parameters; only the
// control code M_ACTION_LIST_SHRUNKEN differs, so a change to the filler affects both.
BOOLEAN U_MENU_bRegisterHotActionListShrunkenMenu(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon,
                                                  MENU_PRIORITY menuPriority, const DB_TEXT_TABLE* pActionListChoices,
                                                  const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                                  MENU_USER_LEVEL userLevel, LAYER_ID view,
                                                  SPLIT_WINDOW_TYPE splitType, FOURCHARID FourCharId,
                                                  const BOOLEAN* bConfirm) {
  return s_bPostMenuItem(s_hot(view, splitType), pMenuIcon, pMenuName, menuPriority, userLevel,
                         M_ACTION_LIST_SHRUNKEN,
                         s_actionList(pActionListChoices, pt2Function, u32numActionItems, FourCharId, bConfirm));
}

// The icon version of the selector: the text list is passed as null, and pSelectionIcons must hold
// numSelctions entries. The control code is the same as for text selectors, so the null pointer is
// what tells them apart.
BOOLEAN U_MENU_bRegisterHotIconSelectorMenu(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                            FOURCHARID FourCharId, U32 numSelctions,
                                            const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                            MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  return s_bPostMenuItem(s_hot(view, splitType), pMenuIcon, pMenuName, menuPriority, userLevel, M_SELECTION_BOX,
                         s_selector(FourCharId, numSelctions, nullptr, pSelectionIcons, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterHotSelectorMenu(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, U32 numSelctions, const DB_TEXT_TABLE* pSelectionList,
                                        const U32* pSelectionValues, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                        SPLIT_WINDOW_TYPE splitType) {
  return s_bPostMenuItem(s_hot(view, splitType), pMenuIcon, pMenuName, menuPriority, userLevel, M_SELECTION_BOX,
                         s_selector(FourCharId, numSelctions, pSelectionList, nullptr, pSelectionValues));
}

// pLimits is passed on as a pointer and not copied, so the structure has to outlive this call; a
// local variable of the caller would not do.
BOOLEAN U_MENU_bRegisterHotNumEntryMenu(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                        DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,
                                        DB_TEXT_TABLE pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                        SPLIT_WINDOW_TYPE splitType) {
  return s_bPostMenuItem(s_hot(view, splitType), pMenuIcon, pMenuName, menuPriority, userLevel, M_NUMERIC_ENTRY,
                         s_numEntry(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterHotProgBarMenu(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                       FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                       DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,
                                       DB_TEXT_TABLE pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                       SPLIT_WINDOW_TYPE splitType) {
  return s_bPostMenuItem(s_hot(view, splitType), pMenuIcon, pMenuName, menuPriority, userLevel, M_PROGRESS_BAR,
                         s_progress(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

// The null after the limits is the step table, which is meant for the variable-step slider alone.
BOOLEAN U_MENU_bRegisterHotSliderMenu(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                      FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                      DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,
                                      DB_TEXT_TABLE pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                      SPLIT_WINDOW_TYPE splitType) {
  return s_bPostMenuItem(s_hot(view, splitType), pMenuIcon, pMenuName, menuPriority, userLevel, M_SLIDER,
                         s_slider(FourCharId, pLimits, nullptr, pControlTextLeft, pControlTextRight, pValueSuffix));
}

// Has the same parameters as the plain slider; the different behaviour is selected purely by
// M_SLIDER_IMMEDIATE.
BOOLEAN U_MENU_bRegisterHotImmediateSliderMenu(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon,
                                               MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                               const MENU_LIMITS* pLimits, DB_TEXT_TABLE pControlTextLeft,
                                               DB_TEXT_TABLE pControlTextRight, DB_TEXT_TABLE pValueSuffix,
                                               MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  return s_bPostMenuItem(s_hot(view, splitType), pMenuIcon, pMenuName, menuPriority, userLevel, M_SLIDER_IMMEDIATE,
                         s_slider(FourCharId, pLimits, nullptr, pControlTextLeft, pControlTextRight, pValueSuffix));
}

// The one hot slider that supplies pLevels. The table is passed as a pointer, like the limits, and
// must stay valid as long as they do.
BOOLEAN U_MENU_bRegisterHotVarStepSliderMenu(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon,
                                             MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                             const MENU_LIMITS* pLimits, const MENU_STEP_LEVELS* pLevels,
                                             DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,
                                             DB_TEXT_TABLE pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                             SPLIT_WINDOW_TYPE splitType) {
  return s_bPostMenuItem(s_hot(view, splitType), pMenuIcon, pMenuName, menuPriority, userLevel,
                         M_SLIDER_VARIABLE_STEP,
                         s_slider(FourCharId, pLimits, pLevels, pControlTextLeft, pControlTextRight, pValueSuffix));
}

// Registers only the row that leads to the sub-menus. The sub-menus named in pSumMenuNames are
// declared with U_MENU_bRegisterSubMenu, and their rows come from the sub-menu registrations
// further down.
BOOLEAN U_MENU_bRegisterHotSubMenu(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                   const DB_TEXT_TABLE* pSumMenuChoices, const DB_TEXT_TABLE* pSumMenuNames,
                                   const ICON* const* pSubMenuIcons, U32 u32numSubMenus, MENU_USER_LEVEL userLevel,
                                   LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  return s_bPostMenuItem(s_hot(view, splitType), pMenuIcon, pMenuName, menuPriority, userLevel, M_SUB_MENU,
                         s_subMenu(pSumMenuChoices, pSumMenuNames, pSubMenuIcons, u32numSubMenus));
}

// Differs from the registration above only in the control code M_SUB_MENU_HOT.
BOOLEAN U_MENU_bRegisterHotSubMenuWithNoArrow(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon,
                                              MENU_PRIORITY menuPriority, const DB_TEXT_TABLE* pSumMenuChoices,
                                              const DB_TEXT_TABLE* pSumMenuNames, const ICON* const* pSubMenuIcons,
                                              U32 u32numSubMenus, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                              SPLIT_WINDOW_TYPE splitType) {
  return s_bPostMenuItem(s_hot(view, splitType), pMenuIcon, pMenuName, menuPriority, userLevel, M_SUB_MENU_HOT,
                         s_subMenu(pSumMenuChoices, pSumMenuNames, pSubMenuIcons, u32numSubMenus));
}

// ---- The quick-setup menu

BOOLEAN U_MENU_bRegisterQuickSliderMenu(DB_TEXT_TABLE pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                        const MENU_LIMITS* pLimits, DB_TEXT_TABLE pControlTextLeft,
                                        DB_TEXT_TABLE pControlTextRight, DB_TEXT_TABLE pValueSuffix,
                                        MENU_USER_LEVEL userLevel) {
  // Quick-setup rows carry no menu icon, hence the null, and take no view or split type: s_quick
  // supplies both. The item name alone is enough to remove one again with
  // U_MENU_bUnregisterQuickMenuItem.
  return s_bPostMenuItem(s_quick(), nullptr, pMenuName, menuPriority, userLevel, M_SLIDER,
                         s_slider(FourCharId, pLimits, nullptr, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterQuickSelectorMenu(DB_TEXT_TABLE pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                          U32 numSelctions, const DB_TEXT_TABLE* pSelectionList,
                                          const U32* pSelectionValues, MENU_USER_LEVEL userLevel) {
  return s_bPostMenuItem(s_quick(), nullptr, pMenuName, menuPriority, userLevel, M_SELECTION_BOX,
                         s_selector(FourCharId, numSelctions, pSelectionList, nullptr, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterQuickVarStepSliderMenu(DB_TEXT_TABLE pMenuName, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               const MENU_STEP_LEVELS* pLevels, DB_TEXT_TABLE pControlTextLeft,
                                               DB_TEXT_TABLE pControlTextRight, DB_TEXT_TABLE pValueSuffix,
                                               MENU_USER_LEVEL userLevel) {
  // Pairs M_SLIDER_VARIABLE_STEP with a real step table, where the plain quick slider passes null.
  return s_bPostMenuItem(s_quick(), nullptr, pMenuName, menuPriority, userLevel, M_SLIDER_VARIABLE_STEP,
                         s_slider(FourCharId, pLimits, pLevels, pControlTextLeft, pControlTextRight, pValueSuffix));
}

// ---- Info menus

BOOLEAN U_MENU_bRegisterInfoActionMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pInfoMenuName,
                                       MENU_PRIORITY menuPriority, MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                       MENU_USER_LEVEL userLevel) {
  // Info items are addressed by the info menu's name and have no item icon. The version with an
  // icon puts it into the control's parameters instead.
  return s_bPostMenuItem(s_info(pInfoMenuName), nullptr, pMenuName, menuPriority, userLevel, M_ACTION,
                         s_action(p2Function, bConfirm));
}

BOOLEAN U_MENU_bRegisterInfoActionMenuWithIcon(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pInfoMenuName,
                                               const ICON* pSelectorIcon, MENU_PRIORITY menuPriority,
                                               MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel) {
  // The icon goes in as the selector icon of the action and the item's own icon stays null, so it
  // must not be moved to the second argument.
  return s_bPostMenuItem(s_info(pInfoMenuName), nullptr, pMenuName, menuPriority, userLevel, M_ACTION,
                         s_action(p2Function, bConfirm, pSelectorIcon));
}

BOOLEAN U_MENU_bRegisterInfoActionListMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pInfoMenuName,
                                           MENU_PRIORITY menuPriority, const DB_TEXT_TABLE* pActionListChoices,
                                           const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                           MENU_USER_LEVEL userLevel, FOURCHARID fourCharId, const BOOLEAN* bConfirm) {
  return s_bPostMenuItem(s_info(pInfoMenuName), nullptr, pMenuName, menuPriority, userLevel, M_ACTION_LIST,
                         s_actionList(pActionListChoices, pt2Function, u32numActionItems, fourCharId, bConfirm));
}

BOOLEAN U_MENU_bRegisterInfoActionListMenuWithIcon(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pInfoMenuName,
                                                   const ICON* pSelectorIcon, MENU_PRIORITY menuPriority,
                                                   const DB_TEXT_TABLE* pActionListChoices,
                                                   const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                                   MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                                   const BOOLEAN* bConfirm) {
  // As with the action above, the icon is the last argument of the filler and not the item icon.
  // bIsActive is left at its default FALSE.
  return s_bPostMenuItem(
      s_info(pInfoMenuName), nullptr, pMenuName, menuPriority, userLevel, M_ACTION_LIST,
      s_actionList(pActionListChoices, pt2Function, u32numActionItems, fourCharId, bConfirm, pSelectorIcon));
}

BOOLEAN U_MENU_bRegisterInfoSliderMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pInfoMenuName,
                                       MENU_PRIORITY menuPriority, FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                       DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,
                                       DB_TEXT_TABLE pValueSuffix, MENU_USER_LEVEL userLevel) {
  return s_bPostMenuItem(s_info(pInfoMenuName), nullptr, pMenuName, menuPriority, userLevel, M_SLIDER,
                         s_slider(FourCharId, pLimits, nullptr, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterInfoSliderMenuWithIcon(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pInfoMenuName,
                                               const ICON* pSelectorIcon, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,
                                               DB_TEXT_TABLE pValueSuffix, MENU_USER_LEVEL userLevel) {
  return s_bPostMenuItem(
      s_info(pInfoMenuName), nullptr, pMenuName, menuPriority, userLevel, M_SLIDER,
      s_slider(FourCharId, pLimits, nullptr, pControlTextLeft, pControlTextRight, pValueSuffix, pSelectorIcon));
}

// ---- Main-menu tabs

BOOLEAN U_MENU_bRegisterMainActionMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName, MENU_PRIORITY menuPriority,
                                       MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel) {
  // Items of a main tab are addressed by the tab's name and pass no icon;
  // U_MENU_bRegisterMainSubMenuWithIcon is the one registration of this group that has one.
  return s_bPostMenuItem(s_main(pTabName), nullptr, pMenuName, menuPriority, userLevel, M_ACTION,
                         s_action(p2Function, bConfirm));
}

BOOLEAN U_MENU_bRegisterMainActionListMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName,
                                           MENU_PRIORITY menuPriority, const DB_TEXT_TABLE* pActionListChoices,
                                           const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                           MENU_USER_LEVEL userLevel, FOURCHARID fourCharId, const BOOLEAN* bConfirm) {
  return s_bPostMenuItem(s_main(pTabName), nullptr, pMenuName, menuPriority, userLevel, M_ACTION_LIST,
                         s_actionList(pActionListChoices, pt2Function, u32numActionItems, fourCharId, bConfirm));
}

// numSelctions counts the icons and the values together, so pSelectionValues[k] belongs to
// pSelectionIcons[k].
BOOLEAN U_MENU_bRegisterMainIconSelectorMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName,
                                             MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                             const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                             MENU_USER_LEVEL userLevel) {
  return s_bPostMenuItem(s_main(pTabName), nullptr, pMenuName, menuPriority, userLevel, M_SELECTION_BOX,
                         s_selector(FourCharId, numSelctions, nullptr, pSelectionIcons, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterMainSelectorMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName, MENU_PRIORITY menuPriority,
                                         FOURCHARID FourCharId, U32 numSelctions, const DB_TEXT_TABLE* pSelectionList,
                                         const U32* pSelectionValues, MENU_USER_LEVEL userLevel) {
  return s_bPostMenuItem(s_main(pTabName), nullptr, pMenuName, menuPriority, userLevel, M_SELECTION_BOX,
                         s_selector(FourCharId, numSelctions, pSelectionList, nullptr, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterMainNumEntryMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName, MENU_PRIORITY menuPriority,
                                         FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                         DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,
                                         DB_TEXT_TABLE pValueSuffix, MENU_USER_LEVEL userLevel) {
  return s_bPostMenuItem(s_main(pTabName), nullptr, pMenuName, menuPriority, userLevel, M_NUMERIC_ENTRY,
                         s_numEntry(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterMainProgBarMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                        DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,
                                        DB_TEXT_TABLE pValueSuffix, MENU_USER_LEVEL userLevel) {
  return s_bPostMenuItem(s_main(pTabName), nullptr, pMenuName, menuPriority, userLevel, M_PROGRESS_BAR,
                         s_progress(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterMainSliderMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName, MENU_PRIORITY menuPriority,
                                       FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                       DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,
                                       DB_TEXT_TABLE pValueSuffix, MENU_USER_LEVEL userLevel) {
  return s_bPostMenuItem(s_main(pTabName), nullptr, pMenuName, menuPriority, userLevel, M_SLIDER,
                         s_slider(FourCharId, pLimits, nullptr, pControlTextLeft, pControlTextRight, pValueSuffix));
}

// Uses the same slider filler as the plain version, with the step table in the third place. The
// control code and the table have to be given together.
BOOLEAN U_MENU_bRegisterMainVarStepSliderMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName,
                                              MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                              const MENU_LIMITS* pLimits, const MENU_STEP_LEVELS* pLevels,
                                              DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,
                                              DB_TEXT_TABLE pValueSuffix, MENU_USER_LEVEL userLevel) {
  return s_bPostMenuItem(s_main(pTabName), nullptr, pMenuName, menuPriority, userLevel, M_SLIDER_VARIABLE_STEP,
                         s_slider(FourCharId, pLimits, pLevels, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterMainSubMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName, MENU_PRIORITY menuPriority,
                                    const DB_TEXT_TABLE* pSumMenuChoices, const DB_TEXT_TABLE* pSumMenuNames,
                                    const ICON* const* pSubMenuIcons, U32 u32numSubMenus, MENU_USER_LEVEL userLevel) {
  return s_bPostMenuItem(s_main(pTabName), nullptr, pMenuName, menuPriority, userLevel, M_SUB_MENU,
                         s_subMenu(pSumMenuChoices, pSumMenuNames, pSubMenuIcons, u32numSubMenus));
}

// Here the icon belongs to the row that leads to the sub-menus. The icons for the individual
// sub-menus are a separate array, pSubMenuIcons, with u32numSubMenus entries.
BOOLEAN U_MENU_bRegisterMainSubMenuWithIcon(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, const DB_TEXT_TABLE* pSumMenuChoices,
                                            const DB_TEXT_TABLE* pSumMenuNames, const ICON* const* pSubMenuIcons,
                                            U32 u32numSubMenus, MENU_USER_LEVEL userLevel) {
  return s_bPostMenuItem(s_main(pTabName), pMenuIcon, pMenuName, menuPriority, userLevel, M_SUB_MENU,
                         s_subMenu(pSumMenuChoices, pSumMenuNames, pSubMenuIcons, u32numSubMenus));
}

BOOLEAN U_MENU_bRegisterMainSubMenuWithAction(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName,
                                              MENU_PRIORITY menuPriority, const DB_TEXT_TABLE* pSumMenuChoices,
                                              const DB_TEXT_TABLE* pSumMenuNames, const ICON* const* pSubMenuIcons,
                                              U32 u32numSubMenus, MENU_USER_LEVEL userLevel,
                                              MENU_FUNCTION p2Function) {
  // Keeps the control code M_SUB_MENU; the only difference from the plain registration is the
  // non-null function in the parameters.
  return s_bPostMenuItem(s_main(pTabName), nullptr, pMenuName, menuPriority, userLevel, M_SUB_MENU,
                         s_subMenu(pSumMenuChoices, pSumMenuNames, pSubMenuIcons, u32numSubMenus, p2Function));
}

// ---- Sub-menus

BOOLEAN U_MENU_bRegisterSubMenuActionMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName, const ICON* pMenuIcon,
                                          MENU_PRIORITY menuPriority, MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                          MENU_USER_LEVEL userLevel) {
  // The name pSubMenuName is the address. It is the sub-menu that receives the row, in contrast to
  // pSumMenuNames, which lists sub-menus a row leads to.
  return s_bPostMenuItem(s_sub(pSubMenuName), pMenuIcon, pMenuName, menuPriority, userLevel, M_ACTION,
                         s_action(p2Function, bConfirm));
}

// Despite its name this is addressed like any other sub-menu row, by the sub-menu's name and
// without view or split type. What is hot is the control code, M_ACTION_HOT, so it is removed with
// U_MENU_bUnregisterSubMenuItem.
BOOLEAN U_MENU_bRegisterHotSubMenuActionMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                             const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                             MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel) {
  return s_bPostMenuItem(s_sub(pSubMenuName), pMenuIcon, pMenuName, menuPriority, userLevel, M_ACTION_HOT,
                         s_action(p2Function, bConfirm));
}

BOOLEAN U_MENU_bRegisterSubMenuActionListMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                              const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                              const DB_TEXT_TABLE* pActionListChoices,
                                              const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                              MENU_USER_LEVEL userLevel, FOURCHARID FourCharId) {
  // This registration has no bConfirm argument and passes null for the array of flags, so code
  // reading the parameters must expect a null there.
  return s_bPostMenuItem(s_sub(pSubMenuName), pMenuIcon, pMenuName, menuPriority, userLevel, M_ACTION_LIST,
                         s_actionList(pActionListChoices, pt2Function, u32numActionItems, FourCharId, nullptr));
}

BOOLEAN U_MENU_bRegisterSubMenuIconSelectorMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                                const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                                FOURCHARID FourCharId, U32 numSelctions,
                                                const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                                MENU_USER_LEVEL userLevel) {
  return s_bPostMenuItem(s_sub(pSubMenuName), pMenuIcon, pMenuName, menuPriority, userLevel, M_SELECTION_BOX,
                         s_selector(FourCharId, numSelctions, nullptr, pSelectionIcons, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterSubMenuSelectorMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                            const ICON* pMenuIcon, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                            U32 numSelctions, const DB_TEXT_TABLE* pSelectionList,
                                            const U32* pSelectionValues, MENU_USER_LEVEL userLevel) {
  return s_bPostMenuItem(s_sub(pSubMenuName), pMenuIcon, pMenuName, menuPriority, userLevel, M_SELECTION_BOX,
                         s_selector(FourCharId, numSelctions, pSelectionList, nullptr, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterSubMenuNumEntryMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                            const ICON* pMenuIcon, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                            const MENU_LIMITS* pLimits, DB_TEXT_TABLE pControlTextLeft,
                                            DB_TEXT_TABLE pControlTextRight, DB_TEXT_TABLE pValueSuffix,
                                            MENU_USER_LEVEL userLevel) {
  return s_bPostMenuItem(s_sub(pSubMenuName), pMenuIcon, pMenuName, menuPriority, userLevel, M_NUMERIC_ENTRY,
                         s_numEntry(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterSubMenuProgBarMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                           const ICON* pMenuIcon, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                           const MENU_LIMITS* pLimits, DB_TEXT_TABLE pControlTextLeft,
                                           DB_TEXT_TABLE pControlTextRight, DB_TEXT_TABLE pValueSuffix,
                                           MENU_USER_LEVEL userLevel) {
  return s_bPostMenuItem(s_sub(pSubMenuName), pMenuIcon, pMenuName, menuPriority, userLevel, M_PROGRESS_BAR,
                         s_progress(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterSubMenuSliderMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName, const ICON* pMenuIcon,
                                          MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                          const MENU_LIMITS* pLimits, DB_TEXT_TABLE pControlTextLeft,
                                          DB_TEXT_TABLE pControlTextRight, DB_TEXT_TABLE pValueSuffix,
                                          MENU_USER_LEVEL userLevel) {
  return s_bPostMenuItem(s_sub(pSubMenuName), pMenuIcon, pMenuName, menuPriority, userLevel, M_SLIDER,
                         s_slider(FourCharId, pLimits, nullptr, pControlTextLeft, pControlTextRight, pValueSuffix));
}

// No list or count of entries is passed. The context number and the two functions are all that the
// control gets, so they have to supply whatever it needs to know.
BOOLEAN U_MENU_bRegisterSubMenuCheckListMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                             const ICON* pMenuIcon, MENU_PRIORITY menuPriority, U32 u32Context,
                                             GET_CHECK_FUNC getCheck, SET_CHECK_FUNC setCheck,
                                             MENU_USER_LEVEL userLevel) {
  return s_bPostMenuItem(s_sub(pSubMenuName), pMenuIcon, pMenuName, menuPriority, userLevel, M_CHECK_LIST,
                         s_checkList(u32Context, getCheck, setCheck));
}

BOOLEAN U_MENU_bRegisterSubMenuCheckBoxMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                            const ICON* pMenuIcon, MENU_PRIORITY menuPriority, U32 u32Context,
                                            GET_CHECK_FUNC getCheck, SET_CHECK_FUNC setCheck,
                                            MENU_USER_LEVEL userLevel) {
  // The same filler as for the check list, under the code M_CHECK_BOX; code that reads the
  // parameters finds them in checkList for both.
  return s_bPostMenuItem(s_sub(pSubMenuName), pMenuIcon, pMenuName, menuPriority, userLevel, M_CHECK_BOX,
                         s_checkList(u32Context, getCheck, setCheck));
}

// Adds a row inside one sub-menu that leads to others, which is how deeper levels are built:
// pSubMenuName is the menu that gets the row, pSumMenuNames the ones it leads to.
BOOLEAN U_MENU_bRegisterSubMenuSubMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName, const ICON* pMenuIcon,
                                       MENU_PRIORITY menuPriority, const DB_TEXT_TABLE* pSumMenuChoices,
                                       const DB_TEXT_TABLE* pSumMenuNames, const ICON* const* pSubMenuIcons,
                                       U32 u32numSubMenus, MENU_USER_LEVEL userLevel) {
  return s_bPostMenuItem(s_sub(pSubMenuName), pMenuIcon, pMenuName, menuPriority, userLevel, M_SUB_MENU,
                         s_subMenu(pSumMenuChoices, pSumMenuNames, pSubMenuIcons, u32numSubMenus));
}

BOOLEAN U_MENU_bRegisterSubMenuLeftRightActionMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                                   const ICON* pMenuIcon, DB_TEXT_TABLE pLeftOption,
                                                   MENU_FUNCTION pLeftPressFunction,
                                                   MENU_FUNCTION pLeftReleaseFunction, DB_TEXT_TABLE pRightOption,
                                                   MENU_FUNCTION pRightPressFunction,
                                                   MENU_FUNCTION pRightReleaseFunction, MENU_PRIORITY menuPriority,
                                                   MENU_USER_LEVEL userLevel) {
  // Its parameters are used nowhere else in this file, so the filler is written in place. The
  // captures are by value like in the named fillers, though the closure runs before this call
  // returns.
  return s_bPostMenuItem(s_sub(pSubMenuName), pMenuIcon, pMenuName, menuPriority, userLevel, M_LEFT_RIGHT_ACTION,
                         [=](CONTROL_PARAMETERS& p) {
                           // The members are filled by position: text, a flag fixed to TRUE for
                           // both sides, press function, release function. Press and release have
                           // the same type, so swapping them, or reordering the structure, would
                           // go unnoticed by the compiler.
                           p.leftRightAction.left = {pLeftOption, TRUE, pLeftPressFunction, pLeftReleaseFunction};
                           p.leftRightAction.right = {pRightOption, TRUE, pRightPressFunction,
                                                      pRightReleaseFunction};
                         });
}

// ---- Floating menus

BOOLEAN U_MENU_bRegisterFloatingSelectorMenu(DB_TEXT_TABLE pFloatingMenuName, DB_TEXT_TABLE pFloatingMenuItemName,
                                             const ICON* pFloatingMenuIcon, MENU_PRIORITY menuPriority,
                                             FOURCHARID FourCharId, U32 numSelctions,
                                             const DB_TEXT_TABLE* pSelectionList, const U32* pSelectionValues,
                                             MENU_USER_LEVEL userLevel) {
  // The first name is the floating menu, the second the row in it. Both have the same type, so the
  // compiler does not notice if they are exchanged.
  return s_bPostFloatingItem(pFloatingMenuName, pFloatingMenuIcon, pFloatingMenuItemName, menuPriority, userLevel,
                             M_SELECTION_BOX,
                             s_selector(FourCharId, numSelctions, pSelectionList, nullptr, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterFloatingIconSelectorMenu(DB_TEXT_TABLE pFloatingMenuName,
                                                 DB_TEXT_TABLE pFloatingMenuItemName, const ICON* pFloatingMenuIcon,
                                                 MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                                 const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                                 MENU_USER_LEVEL userLevel) {
  return s_bPostFloatingItem(pFloatingMenuName, pFloatingMenuIcon, pFloatingMenuItemName, menuPriority, userLevel,
                             M_SELECTION_BOX,
                             s_selector(FourCharId, numSelctions, nullptr, pSelectionIcons, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterFloatingActionMenu(DB_TEXT_TABLE pFloatingMenuName, DB_TEXT_TABLE pFloatingMenuItemName,
                                           const ICON* pFloatingMenuIcon, MENU_PRIORITY menuPriority,
                                           MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel) {
  // The floating menus draw the selector icon beside the row; the item carries no icon.
  return s_bPostFloatingItem(pFloatingMenuName, nullptr, pFloatingMenuItemName, menuPriority, userLevel, M_ACTION,
                             s_action(p2Function, bConfirm, pFloatingMenuIcon));
}

BOOLEAN U_MENU_bRegisterFloatingActionListMenu(DB_TEXT_TABLE pFloatingMenuName, DB_TEXT_TABLE pFloatingMenuItemName,
                                               const ICON* pSelectorIcon, MENU_PRIORITY menuPriority,
                                               const DB_TEXT_TABLE* pActionListChoices,
                                               const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                               MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                               const BOOLEAN* bConfirm) {
  // The icon is the selector icon here as well, and the last argument sets bIsActive to TRUE,
  // which no other action list in this file does.
  return s_bPostFloatingItem(pFloatingMenuName, nullptr, pFloatingMenuItemName, menuPriority, userLevel,
                             M_ACTION_LIST,
                             s_actionList(pActionListChoices, pt2Function, u32numActionItems, fourCharId, bConfirm,
                                          pSelectorIcon, TRUE));
}

// This is the only action with two icons: the ordinary one travels as the item's icon, the active
// one in the parameters. With bDispIconOnly set, the row is drawn with an empty title, but the
// name is still needed to identify the item.
BOOLEAN U_MENU_bRegisterFloatingMenuActionExtItem(DB_TEXT_TABLE pFloatingMenuName,
                                                  DB_TEXT_TABLE pFloatingMenuItemName,
                                                  const ICON* pFloatingMenuItemIcon,
                                                  const ICON* pFloatingMenuItemActiveIcon, BOOLEAN bDispIconAlways,
                                                  BOOLEAN bDispIconOnly, MENU_PRIORITY menuItemPriority,
                                                  MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                                  MENU_USER_LEVEL userLevel) {
  return s_bPostFloatingItem(pFloatingMenuName, pFloatingMenuItemIcon, pFloatingMenuItemName, menuItemPriority,
                             userLevel, M_ACTION_EXT, [=](CONTROL_PARAMETERS& p) {
                               p.actionExt.pt2Function = p2Function;
                               p.actionExt.confirm = bConfirm;
                               p.actionExt.bDispIconAlways = bDispIconAlways;
                               p.actionExt.bDispIconOnly = bDispIconOnly;
                               p.actionExt.pMenuActiveIcon = pFloatingMenuItemActiveIcon;
                             });
}

BOOLEAN U_MENU_bRegisterFloatingMenuSliderItem(DB_TEXT_TABLE pFloatingMenuName, DB_TEXT_TABLE pSliderName,
                                               const ICON* pFloatingMenuItemIcon, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,
                                               DB_TEXT_TABLE pValueSuffix, MENU_USER_LEVEL userLevel) {
  return s_bPostFloatingItem(
      pFloatingMenuName, pFloatingMenuItemIcon, pSliderName, menuPriority, userLevel, M_SLIDER,
      s_slider(FourCharId, pLimits, nullptr, pControlTextLeft, pControlTextRight, pValueSuffix));
}

// Takes both kinds of icon: pFloatingMenuItemIcon becomes the item's own, pSelectorIcon goes into
// the slider's parameters. They stand side by side in the call and have the same type, so their
// order deserves care.
BOOLEAN U_MENU_bRegisterFloatingMenuSliderItemWithIcon(DB_TEXT_TABLE pFloatingMenuName, DB_TEXT_TABLE pSliderName,
                                                       const ICON* pFloatingMenuItemIcon, const ICON* pSelectorIcon,
                                                       MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                                       const MENU_LIMITS* pLimits, DB_TEXT_TABLE pControlTextLeft,
                                                       DB_TEXT_TABLE pControlTextRight, DB_TEXT_TABLE pValueSuffix,
                                                       MENU_USER_LEVEL userLevel) {
  return s_bPostFloatingItem(
      pFloatingMenuName, pFloatingMenuItemIcon, pSliderName, menuPriority, userLevel, M_SLIDER,
      s_slider(FourCharId, pLimits, nullptr, pControlTextLeft, pControlTextRight, pValueSuffix, pSelectorIcon));
}

BOOLEAN U_MENU_bRegisterFloatingMenuAngleAdjustItem(DB_TEXT_TABLE pFloatingMenuName, DB_TEXT_TABLE pMenuItemName,
                                                    const ICON* pItemIcon, MENU_FUNCTION fnCbOnInfo,
                                                    MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                                    S32 s32MinVal, S32 s32MaxVal, S32 s32StepVal, BOOLEAN bWrapOver,
                                                    DB_TEXT_TABLE pChkItemName, const ICON* pChkIcon,
                                                    MENU_USER_LEVEL userLevel) {
  return s_bPostFloatingItem(pFloatingMenuName, pItemIcon, pMenuItemName, menuPriority, userLevel, M_ANGLE_ADJUST,
                             [=](CONTROL_PARAMETERS& p) {
                               p.angleadjust.FourCharId = FourCharId;
                               // The range and step are copied by value into the message, wrapped
                               // as signed 32-bit database values. Unlike the sliders, this
                               // control therefore needs no MENU_LIMITS that has to outlive the
                               // call.
                               p.angleadjust.minValue = DB_VALUE_S32(s32MinVal);
                               p.angleadjust.maxValue = DB_VALUE_S32(s32MaxVal);
                               p.angleadjust.stepValue = DB_VALUE_S32(s32StepVal);
                               p.angleadjust.bWrapOver = bWrapOver;
                               p.angleadjust.pChkItemName = pChkItemName;
                               p.angleadjust.pChkIcon = pChkIcon;
                               // Stored with the item and not called here.
                               p.angleadjust.fnCbOnInfo = fnCbOnInfo;
                             });
}

// ---- The single-centred menu

BOOLEAN U_MENU_bRegisterSingleCenteredMenuSelectorMenu(DB_TEXT_TABLE pMenuName, FOURCHARID FourCharId,
                                                       U32 u32numSelections, const DB_TEXT_TABLE* pSelectionList,
                                                       const U32* pSelectionValues, BOOLEAN bDisplayMenu,
                                                       BOOLEAN bLoopValues) {
  // Passes no icon; among the single-centred registrations only the variable-step slider has one.
  // bLoopValues ends up in the message as bLoopSelection.
  return s_bPostSingleCentered(pMenuName, nullptr, M_SELECTION_BOX, bDisplayMenu, bLoopValues,
                               s_selector(FourCharId, u32numSelections, pSelectionList, nullptr, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterSingleCenteredMenuSliderMenu(DB_TEXT_TABLE pMenuName, FOURCHARID FourCharId,
                                                     const MENU_LIMITS* pLimits, DB_TEXT_TABLE pControlTextLeft,
                                                     DB_TEXT_TABLE pControlTextRight, DB_TEXT_TABLE pValueSuffix,
                                                     BOOLEAN bDisplayMenu, BOOLEAN bLoopValues) {
  return s_bPostSingleCentered(
      pMenuName, nullptr, M_SLIDER, bDisplayMenu, bLoopValues,
      s_slider(FourCharId, pLimits, nullptr, pControlTextLeft, pControlTextRight, pValueSuffix));
}

// The step table and the limits are pointers to the caller's data, as with the other sliders, and
// the icon becomes the item's own icon and not a selector icon.
BOOLEAN U_MENU_bRegisterSingleCenteredMenuVarStepSliderMenu(DB_TEXT_TABLE pMenuName, const ICON* pIcon,
                                                            FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                                            const MENU_STEP_LEVELS* pLevels,
                                                            DB_TEXT_TABLE pControlTextLeft,
                                                            DB_TEXT_TABLE pControlTextRight,
                                                            DB_TEXT_TABLE pValueSuffix, BOOLEAN bDisplayMenu,
                                                            BOOLEAN bLoopValues) {
  return s_bPostSingleCentered(
      pMenuName, pIcon, M_SLIDER_VARIABLE_STEP, bDisplayMenu, bLoopValues,
      s_slider(FourCharId, pLimits, pLevels, pControlTextLeft, pControlTextRight, pValueSuffix));
}

// ---- Declarations, removals and openings

BOOLEAN U_MENU_bRegisterTab(DB_TEXT_TABLE pTabName, TAB_PRIORITY priority, const ICON* pTabIcon,
                            MENU_USER_LEVEL userLevel) {
  // Declares the tab itself; its rows are separate registrations that name it in pTabName.
  // Messages posted by one task with the same priority are the way to have the tab known before
  // its items, so declare it first.
  return s_bPost<MSG_ADD_MENU_TAB>(CMD_ID_REGISTER_MENU_TAB, [&](MSG_ADD_MENU_TAB& m) {
    m.pTabName = pTabName;
    m.priority = priority;
    m.pTabIcon = pTabIcon;
    m.menuUserLevel = userLevel;
  });
}

BOOLEAN U_MENU_bRegisterSubMenu(DB_TEXT_TABLE pSubMenuName, MENU_PRIORITY priority, const ICON* pMenuIcon,
                                MENU_USER_LEVEL userLevel) {
  return s_bPost<MSG_ADD_SUB_MENU>(CMD_ID_REGISTER_SUB_MENU, [&](MSG_ADD_SUB_MENU& m) {
    m.pSubMenuName = pSubMenuName;
    // The message holds a TAB_PRIORITY although callers give a MENU_PRIORITY. The cast keeps the
    // number and does not translate between the two scales.
    m.priority = static_cast<TAB_PRIORITY>(priority);
    m.pMenuIcon = pMenuIcon;
    m.menuUserLevel = userLevel;
  });
}

// Posts the declaration of a hot menu. The view and split type given here are the pair that the
// hot item registrations later use as their address, so the two must agree.
BOOLEAN U_MENU_bRegisterEvivereMenu(LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  return s_bPost<MSG_ADD_HOT_MENU>(CMD_ID_REGISTER_HOT_MENU, [&](MSG_ADD_HOT_MENU& m) {
    m.view = view;
    m.type = splitType;
  });
}

BOOLEAN U_MENU_bRegisterInfoMenu(DB_TEXT_TABLE pMenuTitle) {
  return s_bPost<MSG_ADD_INFO_MENU>(CMD_ID_REGISTER_INFO_MENU,
                                    [&](MSG_ADD_INFO_MENU& m) { m.pInfoMenuName = pMenuTitle; });
}

// The two functions are stored in the message as the handlers of the menu for the GoTo and Exit
// keys. The alternative title is copied, while pMenuTitle stays a pointer and is the name by which
// the menu is addressed later.
BOOLEAN U_MENU_bRegisterFloatingMenu(DB_TEXT_TABLE pMenuTitle, MENU_FUNCTION fnCbOnGoTo, MENU_FUNCTION fnCbOnExit,
                                     BOOLEAN bDisplayAltName, const char* pStrAltName) {
  return s_bPost<MSG_ADD_FLOATING_MENU>(CMD_ID_REGISTER_FLOATING_MENU, [&](MSG_ADD_FLOATING_MENU& m) {
    m.pFloatingMenuName = pMenuTitle;
    m.GoToKeyHandler = fnCbOnGoTo;
    m.ExitKeyHandler = fnCbOnExit;
    // Without a text the flag is forced to FALSE, so the menu task is never told to show an
    // alternative title that was not supplied. The field itself then stays all zero from the
    // cleared block.
    m.bDisplayAltName = pStrAltName != nullptr ? bDisplayAltName : FALSE;
    if (pStrAltName != nullptr) s_vCopyAltName(m.aStrAltName, pStrAltName);
  });
}

BOOLEAN U_MENU_bUnregisterFloatingMenu(DB_TEXT_TABLE pFloatingMenuName) {
  return s_bPost<MSG_REMOVE_FLOATING_MENU>(CMD_ID_UNREGISTER_FLOATING_MENU, [&](MSG_REMOVE_FLOATING_MENU& m) {
    m.pFloatingMenuName = pFloatingMenuName;
  });
}

BOOLEAN U_MENU_bUnregisterFloatingMenuItem(DB_TEXT_TABLE pFloatingMenuName, DB_TEXT_TABLE pFloatingMenuItemName) {
  return s_bPost<MSG_REMOVE_MENU>(CMD_ID_UNREGISTER_FLOATING_MENU_ITEM, [&](MSG_REMOVE_MENU& m) {
    m.pMenuName = pFloatingMenuItemName;
    // Repeats the convention of the registration: the floating menu's name goes into pTabName.
    // pSubMenuName is not written and stays null from the cleared block.
    m.pTabName = pFloatingMenuName;
    m.view = USED_BY_ALL;
    m.splitType = SPLIT_FULL_WINDOW;
  });
}

// The result of the post is dropped, so the caller is not told when the request was refused. The
// same goes for the other functions here that return void.
void U_MENU_ActivateFloatingMenu(DB_TEXT_TABLE pFloatingMenuName) {
  s_bPost<MSG_ACTIVATE_FLOATING_MENU>(CMD_ID_ACTIVATE_FLOATING_MENU, [&](MSG_ACTIVATE_FLOATING_MENU& m) {
    m.pFloatingMenuName = pFloatingMenuName;
  });
}

BOOLEAN U_MENU_bUnregisterSingleCenteredMenu(DB_TEXT_TABLE pSingleCenteredMenuName) {
  return s_bPost<MSG_REMOVE_SINGLE_CENTERED_MENU>(
      CMD_ID_UNREGISTER_SINGLE_CENTERED_MENU,
      [&](MSG_REMOVE_SINGLE_CENTERED_MENU& m) { m.pSingleCenteredMenuName = pSingleCenteredMenuName; });
}

// Opens a menu registered earlier under pMenuName and sends the display and loop flags along anew.
// All values travel in the message, so nothing about the view is remembered here.
void U_MENU_vActivateSingleCenteredMenu(DB_TEXT_TABLE pMenuName, LAYER_ID eCurrentView, BOOLEAN bDisplayMenu,
                                        BOOLEAN bLoopValues, DB_TEXT_TABLE pMenuLocation) {
  s_bPost<MSG_ACTIVATE_SINGLE_CENTERED_MENU>(CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU,
                                             [&](MSG_ACTIVATE_SINGLE_CENTERED_MENU& m) {
                                               m.pSingleCenteredMenuName = pMenuName;
                                               m.eCurrentView = eCurrentView;
                                               m.bDisplayMenu = bDisplayMenu;
                                               m.bLoopSelection = bLoopValues;
                                               m.pMenuLocation = pMenuLocation;
                                             });
}

BOOLEAN U_MENU_bUnregisterTab(DB_TEXT_TABLE pTabName) {
  return s_bPost<MSG_REMOVE_TAB>(CMD_ID_UNREGISTER_MENU_TAB, [&](MSG_REMOVE_TAB& m) { m.pTabName = pTabName; });
}

// Takes the item first and its tab second, the reverse of the sub-menu version below. Both
// arguments have the same type, so a wrong order compiles and asks for an item that does not
// exist.
BOOLEAN U_MENU_bUnregisterMainMenuItem(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName) {
  return s_bPostRemoval(pMenuName, s_main(pTabName));
}

BOOLEAN U_MENU_bUnregisterSubMenuItem(DB_TEXT_TABLE pSubMenuName, DB_TEXT_TABLE pSubMenuItemName) {
  // The arguments are exchanged on purpose: this function receives the menu first, while
  // s_bPostRemoval wants the item first.
  return s_bPostRemoval(pSubMenuItemName, s_sub(pSubMenuName));
}

// Removes a sub-menu row and returns only after the menu task has acknowledged it. The caller must
// not hold anything the menu task needs to get there, and must not be the menu task itself, which
// would wait for its own answer. FALSE means that nothing was sent.
BOOLEAN U_MENU_bUnregisterSubMenuItemWait(DB_TEXT_TABLE pSubMenuName, DB_TEXT_TABLE pSubMenuItemName,
                                          SEMA semaphore) {
  MBOX mailbox = 0;
  if (!s_bMenuMailbox(&mailbox)) return FALSE;
  // Built by hand and not through s_bPost, because s_bPost gives the block away with the send,
  // while this function still needs it afterwards. pTabName is left null by the cleared block,
  // which gives the same address as s_sub.
  MSG_REMOVE_MENU* m = s_pNewMessage<MSG_REMOVE_MENU>(CMD_ID_UNREGISTER_MENU_ITEM);
  if (m == nullptr) return FALSE;
  m->pMenuName = pSubMenuItemName;
  m->pSubMenuName = pSubMenuName;
  m->view = USED_BY_ALL;
  m->splitType = SPLIT_FULL_WINDOW;
  // The menu task acknowledges instead of freeing: the block comes back here.
  L_MBOX_SendWait(mailbox, m, NORMAL_PRIORITY, semaphore);
  // Must stay behind the wait: until the acknowledgement the menu task is still reading the block,
  // and it does not free it for this kind of message.
  H_MEMORY_vFree(m);
  return TRUE;
}

// view and splitType must be those used at registration, since a hot item has no menu name to find
// it by.
BOOLEAN U_MENU_bUnregisterHotMenuItem(DB_TEXT_TABLE pMenuName, LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  return s_bPostRemoval(pMenuName, s_hot(view, splitType));
}

BOOLEAN U_MENU_bUnregisterQuickMenuItem(DB_TEXT_TABLE pMenuName) { return s_bPostRemoval(pMenuName, s_quick()); }

// pActiveMenus is passed on as a pointer with its count, so the array must still exist when the
// menu task reads it; an array local to the caller would be gone. The count is a U8, so at most
// 255 entries can be given. The alternative title, in contrast, is copied.
void U_MENU_ActivateInfoMenu(DB_TEXT_TABLE pInfoMenuName, const DB_TEXT_TABLE* pActiveMenus, U8 u8numActiveMenus,
                             BOOLEAN bDisplayAltName, const char* pStrAltName) {
  s_bPost<MSG_ACTIVATE_INFO_MENU>(CMD_ID_ACTIVATE_INFO_MENU, [&](MSG_ACTIVATE_INFO_MENU& m) {
    m.pInfoMenuName = pInfoMenuName;
    m.pActiveMenus = pActiveMenus;
    m.u8numActiveMenus = u8numActiveMenus;
    // Same rule as for the floating menu: no text, no display, whatever the caller asked for.
    m.bDisplayAltName = pStrAltName != nullptr ? bDisplayAltName : FALSE;
    if (pStrAltName != nullptr) s_vCopyAltName(m.aStrAltName, pStrAltName);
  });
}

void U_MENU_vActivateSpecifiedHotMenu(U32 u32View) {
  // Only a view number is sent, without a split type, so this message addresses a hot menu more
  // loosely than registrations do.
  s_bPost<MSG_ACTIVATE_HOT_MENU>(CMD_ID_ACTIVATE_HOT_MENU, [&](MSG_ACTIVATE_HOT_MENU& m) { m.u32view = u32View; });
}

// This request and the two below consist of the command alone. They join the same queue as the
// registrations, so they act when the menu task reaches them and not when the call returns.
void U_MENU_vClearMenus(void) { s_vPostBare(CMD_ID_CLEAR_MENU); }
void U_MENU_vHideMenus(void) { s_vPostBare(CMD_ID_HIDE_MENU); }
void U_MENU_vRestoreMenus(void) { s_vPostBare(CMD_ID_RESTORE_MENU); }
