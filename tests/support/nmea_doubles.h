// Recording doubles of the NMEA task's neighbours in other areas (INSTRUMENTS_SEAMS) and of its
// sleep: what was sent on which channel, served to which network destination, registered in
// which menu. The task's own parts run for real. Install() replaces the neighbours; Remove()
// gives the real ones back.
#pragma once

#include <atomic>
#include <initializer_list>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "instruments/instruments_seams.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_types.h"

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

struct NmeaRecorder {
  std::mutex lock;
  std::vector<std::pair<U8, std::string>> sent;  // channel, bytes
  // Sentences served to the network destinations NMEA_DOUBLES_vServe set up: the sentence and
  // the source the destination asked for.
  std::vector<std::pair<std::string, GPS_SOURCE_ID>> network;
  std::vector<NmeaMenuRegistration> menus;
  std::vector<std::pair<std::string, std::string>> unregistered;  // name, tab
  std::vector<LAYER_ID> views;
  std::vector<std::string> tabs;  // menu tabs registered, by their English text
  std::vector<U32> sleeps;
  std::map<U32, std::pair<std::string, POINT>> waypoints;  // the navigation store's names and points by slot
  int aisInits = 0;
  int aisMenus = 0;  // the navigation task's AIS menus set up
  std::vector<U32> clockSets;  // the system clock set from a receiver's time (seconds)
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
};

NmeaRecorder& NMEA_DOUBLES(void);
void NMEA_DOUBLES_vInstall(void);
void NMEA_DOUBLES_vRemove(void);
// A network destination of this unit's GPS asks for each source's sentences (the task's
// network side set up for it); the sentences served to them land in NMEA_DOUBLES().network.
void NMEA_DOUBLES_vServe(std::initializer_list<GPS_SOURCE_ID> sources);
// The destination of the source (served) asks for the diagnostic sentence set.
void NMEA_DOUBLES_vWantDiag(GPS_SOURCE_ID eSourceID);
// A port's data-loss count set to 1: NMEA_DOUBLES_bHeard then tells whether the task took a
// sentence or frame of the port as its receiver's since (its GPS-detected handling clears it).
void NMEA_DOUBLES_vMarkUnheard(NMEA_PORT_INFO* pPort);
bool NMEA_DOUBLES_bHeard(const NMEA_PORT_INFO* pPort);
// The area table the doubles installed; a test may set more members of it (in force at once).
INSTRUMENTS_SEAMS& NMEA_DOUBLES_Seams(void);

// One request the NMEA task sent the UART task (M_COM1A): its command, channel and value (the
// trigger character of a capture, the baud rate of a rate change, the 4800 flag of a release) and
// a capture's semaphore.
struct UartRequest {
  CMD_ID cmd;
  U8 channel;
  U32 value;
  SEMA sema = 0;
  bool operator==(const UartRequest&) const = default;
};
std::ostream& operator<<(std::ostream& os, const UartRequest& r);

// Stands in for the UART task: takes its requests, notes every one but a test's marker
// (CMD_ID_USER_TEST) and gives each back, so that a sender waiting for the rate change goes on.
class UartStandIn {
 public:
  UartStandIn();
  ~UartStandIn();
  UartStandIn(const UartStandIn&) = delete;
  UartStandIn& operator=(const UartStandIn&) = delete;
  // The requests noted since the last call.
  std::vector<UartRequest> Take();

 private:
  void Run();
  std::mutex lock_;
  std::vector<UartRequest> requests_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
