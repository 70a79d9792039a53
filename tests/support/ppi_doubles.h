// Doubles for the 360 sweep modules: a sector store over a small array (the two sector-store
// calls of the process task and its clearing) and a recording of the menus, keys, clicks and
// motor calls the 360 modules make.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "sonar/history/ppi/t_n_history_ppi.h"

struct TEST_PPI_RECORD {
  // The next ping's samples per beam (beams 0-4), as the live data the refresh reads.
  std::vector<U8> live[5];
  // The stored column of every sector.
  std::vector<U8> column[PPI_SECTORS];
  // Sectors refreshed, in order; fetches and clears counted.
  std::vector<U32> refreshed;
  U32 u32Fetches = 0;
  U32 u32Clears = 0;
  // Every other call as one line: "sema N", "menu+ TEXT VIEW SPLIT PRIORITY", "menu- TEXT VIEW
  // SPLIT", "clear menus", "keys+ MASK", "keys- MASK", "area START RANGE", "full sweep", "sleep MS".
  std::vector<std::string> calls;
  LAYER_ID eView = SONAR_PPI_DISPLAY_VIEW_PRIORITY;
  // The timers by their index (HISTORY_TIMER); "timer start I FIRST REPEAT SEMA", "timer stop I",
  // "alarm SLOT", "clear alarm SLOT", "clear message", "deploy", "retract", "speed alarm S P",
  // "main+ TEXT TAB PRIORITY", "main- TEXT TAB", "local ask TEXT | NO YES LEFT TIMER FCID SPLIT",
  // "ask TEXT | NO YES LEFT TIMER", "local note TEXT | TIMER FCID SPLIT", "remove TEXT",
  // "bow offset B" (actions "deploy", "cancel", "-" for none).
  TIMER_INFO timers[10];
  U32 u32XOrigin = 0;
  int count(const std::string& s) const;
};
TEST_PPI_RECORD& TEST_PPIRecord(void);
// Everything recorded forgotten, every timer idle, the view 24 and the origin 0 again.
void TEST_vResetPPIRecord(void);
const T_N_HISTORY_PPI_SEAMS& TEST_PPISeams(void);
// A grey table that maps amplitude a to colour a (no post-processing), for reading rows back.
void TEST_vIdentitySweepTable(void);
