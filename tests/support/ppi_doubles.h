// Doubles for the 360 sweep modules: the sonar area's table (SONAR_SEAMS) with a recording of
// the menus, keys, clicks, sleeps, timers, message boxes and alarm mail the 360 modules send
// to other areas; and helpers over what the modules reach in their own area: the process
// task's real sector store (fed through a beam's live samples) and the motor model.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/sonar_seams.h"

struct TEST_PPI_RECORD {
  // Every call as one line: "sema N", "menu+ TEXT VIEW SPLIT PRIORITY", "menu- TEXT VIEW SPLIT",
  // "clear menus", "remove menus", "keys+ MASK", "keys- MASK", "sleep MS",
  // "timer start I FIRST REPEAT SEMA", "timer stop I" (I: the history task's timer, HISTORY_TIMER),
  // "main+ TEXT TAB PRIORITY", "main- TEXT TAB", "local ask TEXT | NO YES LEFT TIMER FCID SPLIT",
  // "ask TEXT | NO YES LEFT TIMER", "local note TEXT | TIMER FCID SPLIT", "note TEXT | TIMER",
  // "remove TEXT" (actions "deploy", "cancel", "-" for none); the alarm task's mail as
  // "alarm SLOT" and "clear alarm SLOT", other mail as "mail CMD".
  // The history task's clearing of its 360 messages (the seven taken off the screen in their
  // order, then the view signalled) reads as the one line "clear message".
  std::vector<std::string> calls;
  LAYER_ID eView = SONAR_PPI_DISPLAY_VIEW_PRIORITY;
  U32 u32XOrigin = 0;
  int count(const std::string& s) const;
};
TEST_PPI_RECORD& TEST_PPIRecord(void);
// Everything recorded forgotten, the view 24 and the origin 0 again; the history task's timers
// idle, the alarm task's mailbox item ("TALR") written, the sector store zeroed, the motor model
// at its start.
void TEST_vResetPPIRecord(void);
// The recording doubles (every other member null: the real neighbour).
const SONAR_SEAMS& TEST_PPISeams(void);
// A grey table that maps amplitude a to colour a (no post-processing), for reading rows back.
void TEST_vIdentitySweepTable(void);

// The beam's newest ping (the live samples the sector store's refresh reads): PPI_ROW_SAMPLES
// samples of the value, or the samples given.
void TEST_vPPILive(BEAM Beam, U8 u8Value);
void TEST_vPPILive(BEAM Beam, const std::vector<U8>& samples);
// A sector column of PPI_ROW_SAMPLES samples of the value, kept through the store's own refresh.
void TEST_vStorePPIColumn(U32 u32Column, U8 u8Value);
// The sector columns holding a sample other than 0, in ascending order.
std::vector<U32> TEST_PPIStoredColumns(void);
// The first sample kept for a sector column.
U8 TEST_PPIStoredSample(U32 u32Column);
