// Recording doubles of the navigation store's calls of the trolling motor (in the navigation
// area's table) and a fresh store on the test's board folder.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "board/navmath/nav_records.h"

struct NavSeamLog {
  std::vector<std::string> calls;  // "uid", "follow 0"
  size_t count(const std::string& prefix) const;
};

extern NavSeamLog g_navSeams;
// The store's changes of the own waypoints as the real peer tables pass them to the sharing
// protocol: "add 5", "edit 5", "delete 5" (one slot), "delete 0 3000" (the first slot and the
// count of a range), "bulk" (the whole own table sent after a bulk change held notices back).
extern NavSeamLog g_navShared;

// The peer tables started on a loopback address, passing their notifications to g_navShared
// (emptied); the installation below does this.
void NAV_DOUBLES_vShareChanges(void);

// Installs the recording doubles (and empties the log).
void NAV_DOUBLES_vInstall(void);
// Service layer, data store and host file system once per process.
void NAV_DOUBLES_vInitProcess(void);
// Removes the navigation folders of the board, the store's settings items (the group tree's
// "SNDG", "SUID", "SMDL", "SENU", "CGRP" and "IPUF" among them), sets "CCST" (0: absent) and
// language 0, installs the doubles and runs the start-up load, which builds the real group tree's
// root: its header in slot 0, its body in slot 1 and its not-shared body in slot 2999.
void NAV_DOUBLES_vFreshStore(U32 u32RunState = 3);
// A new group (dated 7, no parent yet) linked into parent unless parent is 0xFFFF; its link, and
// *pbLinked whether the add took it.
U16 NAV_DOUBLES_u16NewGroup(U16 u16Parent, const char* name, bool bNotShared = false, bool bHide = false,
                            bool* pbLinked = nullptr);
// The start-up load again on the same board, with the seams in place.
void NAV_DOUBLES_vRestart(void);
// The items of a group in chain order (the default group when 0xFFFF), and how often link is among them.
std::vector<U16> NAV_DOUBLES_Children(U16 u16Group = 0xFFFF);
size_t NAV_DOUBLES_nInGroup(U16 u16Link, U16 u16Group = 0xFFFF);
// The data manager's note on screen as 8-bit text ("" when none is up) and its seconds.
std::string NAV_DOUBLES_Note(U32* pu32Seconds = nullptr);
// Takes the data manager's note down.
void NAV_DOUBLES_vClearNote(void);
// The navigation root on the host.
std::string NAV_DOUBLES_Root(void);
