// Recording doubles of the data manager's neighbours (T_NAV_GROUP_SEAMS) and a fresh manager on
// a fresh store with its group tree.
#pragma once

#include <string>
#include <vector>

#include "base/g_types.h"
#include "base/types.h"

struct NavGroupLog {
  // "motor goto N K", "motor follow N S", "motor record B", "menu 13", "keys 65519 2 0 0 3 6", "keys 16 2 1 1 1 6", "unkeys 65534", "layer 286 -1 on",
  // "unlayer 286", "popupchart 1", "collect 49152", "hide", "sema 104", "ask TEXT", "mark", "goto N",
  // "motor export W 1,2 R 3"
  std::vector<std::string> calls;
  bool vectroBefore = false;
  bool navEnabled = false;       // U_NAV_VECTRO_bIsVectroNavigationEnabled
  bool roveloRecording = false;  // T_VECTRO_bIsRoveloRecordActive
  bool vectro3 = false;          // T_NAV_bIsVectroVersion3
  bool mallocFails = false;
  U16 refuseRemove = 0xFFFF;     // the store refuses removing this link once ("refused G L")      // H_MEMORY_pvMallocNoWait answers null ("malloc N", "free" logged)
  U16 markMade = 0xFFFF;      // the waypoint a mark reports to the manager (0xFFFF: none)  // what U_NAV_VECTRO_bIsVectroConnectedBefore answers
  void (*askNo)(void) = nullptr;   // the answers of the last question asked
  void (*askYes)(void) = nullptr;
  size_t count(const std::string& prefix) const;
  bool has(const std::string& call) const;
};
extern NavGroupLog g_navGroup;

// A fresh store with the group tree, the manager's statics reset, the doubles installed.
void NAV_GROUP_DOUBLES_vFresh(void);
// The 4-bit icons' palette: the colour-table entries from 80, as the unit's start sets it.
void NAV_GROUP_DOUBLES_vIconPalette(void);
// Entry n of the current colour table.
COLOR NAV_GROUP_DOUBLES_colEntry(U32 n);
