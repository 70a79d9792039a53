// Recording doubles of the data manager's neighbours in other areas (members of NAV_SEAMS) and a
// fresh manager on a fresh store with its group tree.
#pragma once

#include <string>
#include <vector>

#include "base/g_types.h"
#include "base/types.h"

struct NavGroupLog {
  // "motor goto N K", "motor follow N S", "motor record B", "menu 13", "keys 65519 2 0 0 3 6", "keys 16 2 1 1 1 6", "unkeys 65534", "layer 286 -1 on",
  // "unlayer 286", "popupchart 1", "sema 104", "ask TEXT", "malloc N", "free",
  // "motor export W 1,2 R 3"
  std::vector<std::string> calls;
  bool vectroBefore = false;      // what U_NAV_VECTRO_bIsVectroConnectedBefore answers
  bool navEnabled = false;        // U_NAV_VECTRO_bIsVectroNavigationEnabled
  bool roveloRecording = false;   // T_VECTRO_bIsRoveloRecordActive
  bool mallocFails = false;       // H_MEMORY_pvMallocNoWait answers null ("malloc N", "free" logged)
  void (*askNo)(void) = nullptr;   // the answers of the last question asked
  void (*askYes)(void) = nullptr;
  size_t count(const std::string& prefix) const;
  bool has(const std::string& call) const;
};
extern NavGroupLog g_navGroup;

// A fresh store with the group tree, the manager's statics reset, the doubles put into the area's
// table (other members of the table are left as they are).
void NAV_GROUP_DOUBLES_vFresh(void);
// The doubles taken out of the area's table again (the real neighbours).
void NAV_GROUP_DOUBLES_vRemove(void);
// The 4-bit icons' palette: the colour-table entries from 80, as the unit's start sets it.
void NAV_GROUP_DOUBLES_vIconPalette(void);
// Entry n of the current colour table.
COLOR NAV_GROUP_DOUBLES_colEntry(U32 n);
