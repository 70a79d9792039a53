// The live-chart runs of the unit in its normal run state: a GPS talker for the internal port
// (aistalk playing only the own boat), ended with the test.
#pragma once

#include <sys/types.h>

#include <string>

// Starts aistalk writing RMC and GGA of an own boat lying still at (lat, lon) into the unit's
// internal GPS port (board's "host/ttyO1") for 20 minutes; its output goes to board + ".gps.out".
// Returns its process id (0 or less when it could not be started). The talker dies with the test.
pid_t LIVE_StartGps(const std::string& board, double lat, double lon);

// Ends the talker (SIGTERM) and reaps it when it goes out of scope.
struct LiveGps {
  pid_t pid;
  ~LiveGps();
};
