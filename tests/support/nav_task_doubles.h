// Recording doubles of the navigation task's neighbours (in the area's one table), the alarm mailbox read
// back as "+S TEXT" / "-S", and a fresh task on a fresh store.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/types.h"
#include "gfx/view/u_view.h"

struct NavTaskLog {
  std::vector<std::string> calls;  // "sema 100", "timer 1000 1000 80", "keys 16 256 2", "unkeys 16 8",
                                   // "layer 268", "unlayer 268", "tab 4 icon", "gmsg 50816", "terminate 8",
                                   // "shutdown TVUE TDSP" (the tasks kept alive),
                                   // "exit 5", "sleep 1000" (ticks), "fatal TEXT"
  bool addressReady = false;       // what T_ETHERNET_bIsAddressReady answers
  U32 millis = 0;                  // the service clock the task reads
  // The route, go-to and man-overboard neighbours: "ask TEXT", "unask TEXT", "removemenus",
  // "background 40", "vectro goto S H", "vectro cmd C P", "vectro skip",
  // "vectro route R S", "vectro routefrom R P S", "vectro reverse", "vectro stop",
  // "livemap MODE", "lakepick".
  struct Question {
    std::string text;
    void (*pNo)(void);
    void (*pYes)(void);
  };
  std::vector<Question> questions;  // the queued "Confirm:" boxes, oldest first
  LAYER_ID view = CHART_VIEW_PRIORITY;
  SPLIT_WINDOW_TYPE split = SPLIT_FULL_WINDOW;
  S32 liveContour = 0;              // what the live chart's trace answers
  // Menu registrations recorded with their parent, user level and, for selectors, the number of
  // choices: "menu+ Chart/Chart Detail Level L2 N5", "float+ Soundmesh/Record L1 N2".
  bool menuDetail = false;
  // Layer registrations and removals in order, with what each registration carried.
  struct Layer {
    bool registered;
    LAYER_ID layer, where;
    U32 user;
    FOURCHARID control;
    DRAW_FUNCTION* pfnDraw;
  };
  std::vector<Layer> layers;
  // Called with each line as it is recorded (what the store holds at that moment, say).
  std::function<void(const std::string&)> onCall;
  size_t count(const std::string& prefix) const;
};
extern NavTaskLog g_navTask;

// A fresh data store (every item gone), a fresh navigation store in run state u32State, the
// doubles installed, "TALR" naming the alarm mailbox, the task's statics reset and T_NAV_vInit
// run; both mailboxes emptied.
void NAV_TASK_DOUBLES_vFresh(U32 u32State);
// The alarm mailbox's messages since the last call: "+25 Off Course Alarm", "-25" (extended
// alarms, with their choices, as the plain ones).
std::vector<std::string> NAV_TASK_DOUBLES_Alarms(void);
// One tick with the service clock 1000 ms later; mailbox 16 emptied afterwards.
void NAV_TASK_DOUBLES_vTick(void);

// Menu registrations: "TMNU" names mailbox M_MENU, which no task reads here; the messages since
// the last call, as "hot+ TEXT VIEW SPLIT", "hot- TEXT VIEW SPLIT", "info+ TEXT",
// "float MENU", "float+ MENU/TEXT", "float- MENU/TEXT", "open MENU", "info MENU [A,B,...] FLAG HEADING", "clear".
void NAV_TASK_DOUBLES_vWatchMenus(void);
std::vector<std::string> NAV_TASK_DOUBLES_Menus(void);
// The view task's mailbox M_VIEW ("TVUE" must name it) read empty: a pane registration as
// "+VIEW PANE DRAW CONTROL SPLIT" (DRAW "chart", "2d", "si-split", "di-split", "si", "di", "sidi",
// "ppi"; " notexts" when the run-state texts are not the views' own, " off", " user"), a whole
// layer as "+LAYER on VIEW DRAW" (DRAW "info"), a removal as "-VIEW PANE".
std::vector<std::string> NAV_TASK_DOUBLES_Views(void);
// Answers the oldest queued question (FALSE when none).
bool NAV_TASK_DOUBLES_bAnswer(bool bYes);
