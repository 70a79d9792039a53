// The host verb "navmgr FILE": writes the navigation data manager's state to FILE (through
// FILE.tmp and a rename): first "box N K" (the message box's confirmations waiting, and 1 while
// it holds the keys), then, read under RES_NAV_DATA, the lines navsim's "mgr" prints: "mgr
// state S mode M dir LINK parent LINK depth D high H first F count N incn I" (links as four hex
// digits, "-" for none), "path", "instr", "bar upper", "bar lower", "sort", one "row K LINK NAME"
// per row on screen, "note TEXT", the open edit form ("form ...", "field ...", "footer ...",
// "editor ..."), "conf TEXT" for the option popup's question, "menu LEVEL K TEXT
// idle|highlighted|expanded" per entry of the open popup menu's shown levels, "sel ID PARENT
// GRANDPARENT" per selected entry and, while an information window is open, "info TITLE" and
// one "info LABEL: VALUE" per line. Changes nothing in the unit.
#pragma once

#include <string>

#include "base/types.h"

// The lines above (navsim prints the same).
std::string NAVMGR_VERB_sManagerLines(void);
// For the host's menu dump: TRUE while the data manager is open, with "manager", its group path
// as the path bar shows it ("Home/G"), and the highlighted row: the entry's name in the list,
// the sort bar's or the options bar's text while one of them has the focus, "" for none. The
// value stays "". The manager's own popups (option menu, forms, notes) are in the lines above.
BOOLEAN NAVMGR_VERB_bShownScreen(std::string* pKind, std::string* pTitle, std::string* pRow, std::string* pValue);
void NAVMGR_VERB_vStart(void);
