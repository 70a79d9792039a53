// Recording doubles of the NMEA task's neighbours (its own parts in T_NMEA_SEAMS, the other
// areas in INSTRUMENTS_SEAMS) and of its sleep: what was parsed on which port, sent on which
// channel, registered in which menu, and which receiver calls were made. Install() replaces
// every neighbour; Remove() gives the real ones back.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "instruments/instruments_seams.h"
#include "instruments/nmea/t_nmea_seams.h"

struct NmeaMenuRegistration {
  std::string name;
  std::string tab;
  MENU_PRIORITY priority;
  FOURCHARID fcid;
  std::vector<std::string> choices;
  std::vector<U32> values;
  MENU_USER_LEVEL level;
  std::string kind = "selector";  // "selector", "slider" (values: minimum, maximum, step) or "action"
  MENU_FUNCTION action = nullptr;
};

struct NmeaCall {
  std::string what;  // "detected", "baud", "init", "setup", "ublox-init", "navman-init", "ublox-sentences", "compass", "output", "network-setup", "unregister", "timer"
  GPS_SOURCE_ID source;
  S32 value;
};

struct NmeaRecorder {
  std::mutex lock;
  std::vector<std::pair<std::string, GPS_SOURCE_ID>> parsed;  // sentence, source of the port
  std::vector<std::pair<U8, std::string>> sent;                // channel, bytes
  std::vector<std::pair<std::string, GPS_SOURCE_ID>> network;  // sentence to the destinations of a source
  std::vector<NmeaMenuRegistration> menus;
  std::vector<std::pair<std::string, std::string>> unregistered;  // name, tab
  std::vector<LAYER_ID> views;
  std::vector<std::string> tabs;  // menu tabs registered, by their English text
  std::vector<NmeaCall> calls;
  std::vector<U32> sleeps;
  std::map<U32, std::pair<std::string, POINT>> waypoints;  // the navigation store's names and points by slot
  std::vector<GPS_SOURCE_ID> diagSources;  // sources a network destination wants diagnostic data of
  int aisInits = 0;
  BOOLEAN bAddressReady = FALSE;
  BOOLEAN bPositionAvailable = FALSE;
  float fLatitude = 0.0f, fLongitude = 0.0f;
  std::vector<std::string> satellites;  // texts the NMEA 2000 adaptor gives (at most six)
  // Transmissions also go into the channel's transmit queue, which the sleep empties at its
  // drainAtSleep-th call (0: never), as a UART task would meanwhile.
  bool bQueueTransmissions = false;
  size_t drainAtSleep = 0;

  void Clear();
  std::string SentOn(U8 u8Channel);
  int Count(const std::string& what);
};

NmeaRecorder& NMEA_DOUBLES(void);
void NMEA_DOUBLES_vInstall(void);
void NMEA_DOUBLES_vRemove(void);
// The area table the doubles installed; a test may set more members of it (in force at once).
INSTRUMENTS_SEAMS& NMEA_DOUBLES_Seams(void);
