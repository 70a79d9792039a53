// A recording double of the sonar views' view-task calls and of the transducer enable walks:
// every call is kept with its arguments, in order.
#pragma once

#include <string>
#include <vector>

#include "sonar/views/s_transducer_enable.h"
#include "sonar/sonar_seams.h"
#include "sonar/views/s_views.h"

struct SONAR_REGISTRATION {
  std::string verb;  // "register", "split", "splith", "unregister", "unsplit"
  DRAW_FUNCTION* pfnDraw;
  LAYER_ID layer;
  LAYER_ID where;
  U32 user;
  FOURCHARID control;
  BOOLEAN bDefault;
  DB_TEXT_TABLE playback, sim, pos;
  SPLIT_WINDOW_TYPE split;
  FOURCHARID splitControl;
};
struct SONAR_ENABLE_CALL {
  PVFUNC pvf;
  BOOLEAN bEnable;
};

// Installs the double on the view calls of the sonar table and the enable hook (and clears both records);
// TEST_vSonarRegistrationsOff restores the real calls.
void TEST_vSonarRegistrationsOn(void);
void TEST_vSonarRegistrationsOff(void);
std::vector<SONAR_REGISTRATION>& TEST_SonarRegistrations(void);
std::vector<SONAR_ENABLE_CALL>& TEST_SonarEnableCalls(void);
