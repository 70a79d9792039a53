// The host verb "menu dump FILE": the menu registry and the open menu as text, one entry per
// line, fields separated by one tab (grammar in docs/host-board.md). The text is made from a
// copy of the registry taken under the menu lock (T_MENU_vInspect); the verb changes nothing
// in the unit. Scripts and tests that drive menus by keys read the last line ("active ...")
// and press until it names the row they want.
#pragma once

#include <string>

#include "base/types.h"
#include "ui/menu/t_menu.h"

// The dump's text for a registry copy (every line ends with a line feed).
std::string MENU_DUMP_sText(const T_MENU_SNAPSHOT& snapshot);
// Takes a copy of the registry and writes its text to hostPath (a host path, relative to the
// working directory) through hostPath.tmp and a rename. FALSE, after a log line, when the
// file cannot be written.
BOOLEAN MENU_DUMP_bWrite(const char* hostPath);
// A question of a higher floor that takes the keys while it is shown but is no menu (the
// network's "... Source not found." question, a message box holding the keys): TRUE while one is shown, with its first and
// second sentence. While it is shown the dump's last line is
// "active question <first sentence> <second sentence> No|Yes" (LEFT answers No, RIGHT Yes).
typedef BOOLEAN (*MENU_DUMP_QUESTION_PFN)(std::string* pFirst, std::string* pSecond);
// Sets (or, with nullptr, clears) the one question source.
void MENU_DUMP_vSetQuestion(MENU_DUMP_QUESTION_PFN pfnQuestion);
// A screen of a higher floor that takes the keys while it is shown but is no menu of the menu
// task (the navigation task's dialogs and lists, "Select Lake", the AIS list; the prediction
// menu "Biteplanner"; the navigation data manager): TRUE while it is shown, with its kind (one
// word: "dialog", "biteplanner", "manager"), its title or tab, the highlighted row and the row's
// value (empty: "-"). Sources are asked in the order they were added; the first shown wins.
// While one is shown (and no question) the dump's last line is
// "active <kind> <title> <row> <value>".
typedef BOOLEAN (*MENU_DUMP_SCREEN_PFN)(std::string* pKind, std::string* pTitle, std::string* pRow,
                                        std::string* pValue);
// Adds a screen source (at most MENU_DUMP_SCREENS; adding one twice keeps one); FALSE when full.
constexpr int MENU_DUMP_SCREENS = 6;
BOOLEAN MENU_DUMP_bAddScreen(MENU_DUMP_SCREEN_PFN pfnScreen);
// Removes a screen source (tests).
void MENU_DUMP_vRemoveScreen(MENU_DUMP_SCREEN_PFN pfnScreen);
// Registers the host verb "menu".
void MENU_DUMP_vStart(void);
