/*
 * Replaces the functions the NMEA task calls in other areas with ones that note their arguments in
 * a single shared recorder or answer from values a test put there. Installing clears the recorder,
 * fills the function table and hands it over; after that, requests are given straight to the
 * task's own handlers, as if a network destination had sent them. The recorder's mutex covers the
 * lists, as the doubles may run on another thread than the test. A separate class empties the UART
 * task's mailbox on its own thread.
 */
#include "support/nmea_doubles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "board/devices/u_uart.h"
#include "core/gen/service_tables.h"
#include "core/net/gmsg.h"
#include "core/service/h_memory.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_queue.h"
#include "instruments/nmea/t_nmea_net.h"
#include "instruments/serial/t_uart.h"

namespace {

// One object for the whole program, because the doubles are plain functions with no argument
// through which a test could pass its own.
NmeaRecorder s_recorder;

// Takes the first entry of a text table; a null table or a null first entry reads as an empty
// text.
std::string Text(DB_TEXT_TABLE table) { return table != nullptr && table[0] != nullptr ? table[0] : ""; }
// The destinations NMEA_DOUBLES_vServe sets up: 127.16.0.<source>, network byte order.
U32 DestinationOf(GPS_SOURCE_ID eSource) { return 0x0000107Fu | (static_cast<U32>(eSource) << 24); }
// Reverses DestinationOf: source 3 becomes 0x0300107F, and its top byte gives 3 again. This holds
// for source numbers up to 255.
GPS_SOURCE_ID SourceOf(const GMSG_ADDRESS* pAddress) {
  return static_cast<GPS_SOURCE_ID>(pAddress->uAddr.Socket.u32Address >> 24);
}
BOOLEAN RegisterMailbox(MBOX, RESOURCE, SEMA, GMSG_MAP_INFO*, U16) { return TRUE; }
BOOLEAN SendNoWait(MBOX, const GMSG_ADDRESS* pAddress, GMSG_ID_TYPE id, const G_DATA_TYPE* pType, void* pBody, U64,
                   U32) {
  // Other messages are accepted and left out of the record. The type is told by the address of its
  // descriptor, not by its content.
  if (id != GMSG_ID_NMEA_RECEIVE_DATA || pType != &DT_STRING) return TRUE;
  std::lock_guard<std::mutex> guard(s_recorder.lock);
  // The body is copied into a string up to its NUL, so the caller may reuse the buffer afterwards.
  s_recorder.network.push_back({static_cast<const char*>(pBody), SourceOf(pAddress)});
  return TRUE;
}
// Notes the time instead of changing the clock of the machine the test runs on.
void SetClock(U32 u32Seconds) {
  std::lock_guard<std::mutex> guard(s_recorder.lock);
  s_recorder.clockSets.push_back(u32Seconds);
}
void AisMenus(void) {
  std::lock_guard<std::mutex> guard(s_recorder.lock);
  s_recorder.aisMenus++;
}
// A message of a destination to the task's network mailbox handler.
void Deliver(GMSG_HANDLER_FP pfnHandler, GPS_SOURCE_ID eSource, void* pBody) {
  GMSG_HEADER header{};
  // The sender's address carries the source number, so a sentence later sent to this address can
  // be assigned to its source by SourceOf.
  GMSG_vMakeSocketAddress(&header.SrcAddress, DestinationOf(eSource), NMEA_SERVICE_PORT);
  GMSG_INFO info{};
  info.pMsgHeader = &header;
  info.pStructMsg = pBody;
  // The handler runs on the caller's thread and has finished when Deliver returns; header, info
  // and body live on the stack and are gone soon after.
  pfnHandler(M_NMEA, &info, nullptr, nullptr);
}
BOOLEAN AddressReady(void) { return s_recorder.bAddressReady; }
// Both values are written even when the result is FALSE.
BOOLEAN Position(float* pLat, float* pLon) {
  *pLat = s_recorder.fLatitude;
  *pLon = s_recorder.fLongitude;
  return s_recorder.bPositionAvailable;
}
// Each of the six buffers must hold 100 bytes. Buffers without a text are set to empty, and a text
// of more than 99 characters is cut.
BOOLEAN Satellites(char* a, char* b, char* c, char* d, char* e, char* f) {
  char* out[6] = {a, b, c, d, e, f};
  for (size_t i = 0; i < 6; i++) {
    out[i][0] = '\0';
    if (i < s_recorder.satellites.size()) snprintf(out[i], 100, "%s", s_recorder.satellites[i].c_str());
  }
  return s_recorder.satellites.empty() ? FALSE : TRUE;
}
ERRORCODE AisInit(AISPOOL*) {
  s_recorder.aisInits++;
  return ENG_SUCCESS;
}
BOOLEAN Transmit(U8 u8Port, const char* pcData, int nSize) {
  std::lock_guard<std::mutex> guard(s_recorder.lock);
  // A size of zero or less is noted as an empty transmission, so the call still counts.
  s_recorder.sent.push_back({u8Port, std::string(pcData, pcData + (nSize > 0 ? nSize : 0))});
  if (s_recorder.bQueueTransmissions) {
    // The bytes stay in the queue until something empties it, here Sleep at its chosen call; a
    // sender that waits for an empty queue can be tested this way.
    for (int i = 0; i < nSize; i++) L_QUEUE_Put(T_UART_nGetQueue(u8Port, TRUE), &pcData[i]);
  }
  return TRUE;
}
BOOLEAN RegisterSelector(DB_TEXT_TABLE pName, DB_TEXT_TABLE pTab, MENU_PRIORITY priority, FOURCHARID fcid, U32 count,
                         const DB_TEXT_TABLE* pList, const U32* pValues, MENU_USER_LEVEL level) {
  // Texts and values are copied into the record, so the caller's arrays need not outlive the call.
  // Both arrays must have count entries.
  NmeaMenuRegistration r{Text(pName), Text(pTab), priority, fcid, {}, {}, level};
  for (U32 i = 0; i < count; i++) {
    r.choices.push_back(Text(pList[i]));
    r.values.push_back(pValues[i]);
  }
  std::lock_guard<std::mutex> guard(s_recorder.lock);
  s_recorder.menus.push_back(r);
  return TRUE;
}
BOOLEAN UnregisterItem(DB_TEXT_TABLE pName, DB_TEXT_TABLE pTab) {
  std::lock_guard<std::mutex> guard(s_recorder.lock);
  // The entry noted at registration stays in menus; a test compares the two lists to see what is
  // left.
  s_recorder.unregistered.push_back({Text(pName), Text(pTab)});
  return TRUE;
}
BOOLEAN RegisterLayer(DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                      DB_TEXT_TABLE) {
  std::lock_guard<std::mutex> guard(s_recorder.lock);
  s_recorder.views.push_back(layer);
  return TRUE;
}
BOOLEAN RegisterSlider(DB_TEXT_TABLE pName, DB_TEXT_TABLE pTab, MENU_PRIORITY priority, FOURCHARID fcid,
                       const MENU_LIMITS* pLimits, DB_TEXT_TABLE, DB_TEXT_TABLE, DB_TEXT_TABLE, MENU_USER_LEVEL level) {
  NmeaMenuRegistration r{Text(pName), Text(pTab), priority, fcid, {}, {}, level, "slider"};
  if (pLimits != nullptr) {
    // The detour through S32 keeps negative limits defined: -5.0 is stored as 0xFFFFFFFB, and
    // casting it back to S32 gives -5. Fractions are cut, so a step of 0.5 is stored as 0.
    r.values = {static_cast<U32>(static_cast<S32>(pLimits->fMinimum)), static_cast<U32>(static_cast<S32>(pLimits->fMaximum)),
                static_cast<U32>(static_cast<S32>(pLimits->fIncrement))};
  }
  std::lock_guard<std::mutex> guard(s_recorder.lock);
  s_recorder.menus.push_back(r);
  return TRUE;
}
BOOLEAN RegisterAction(DB_TEXT_TABLE pName, DB_TEXT_TABLE pTab, MENU_PRIORITY priority, MENU_FUNCTION pfn, BOOLEAN,
                       MENU_USER_LEVEL level) {
  NmeaMenuRegistration r{Text(pName), Text(pTab), priority, 0, {}, {}, level, "action"};
  // The function is kept and not called, so a test can trigger the menu action itself.
  r.action = pfn;
  std::lock_guard<std::mutex> guard(s_recorder.lock);
  s_recorder.menus.push_back(r);
  return TRUE;
}
BOOLEAN RegisterTab(DB_TEXT_TABLE pTab, TAB_PRIORITY, const ICON*, MENU_USER_LEVEL) {
  std::lock_guard<std::mutex> guard(s_recorder.lock);
  s_recorder.tabs.push_back(pTab != nullptr && pTab[0] != nullptr ? pTab[0] : "");
  return TRUE;
}
void WaypointName(U32 u32Index, char* pName, U32 u32Limit) {
  std::lock_guard<std::mutex> guard(s_recorder.lock);
  // Without this return, u32Limit - 1 would wrap round to the largest value and the copy would run
  // past the buffer.
  if (u32Limit == 0) return;
  auto it = s_recorder.waypoints.find(u32Index);
  const std::string name = it != s_recorder.waypoints.end() ? it->second.first : "";
  // One byte is left for the NUL: with a limit of 5, "HARBOR" becomes "HARB". An unknown slot
  // gives an empty name.
  const size_t n = std::min<size_t>(name.size(), u32Limit - 1);
  memcpy(pName, name.data(), n);
  pName[n] = '\0';
}
void WaypointPoint(U32 u32Index, POINT* pPoint) {
  std::lock_guard<std::mutex> guard(s_recorder.lock);
  auto it = s_recorder.waypoints.find(u32Index);
  *pPoint = it != s_recorder.waypoints.end() ? it->second.second : POINT{0, 0};
}
// Returns at once, so the task's waits cost a test no time; the ticks asked for are noted.
void Sleep(U32 ticks) {
  std::lock_guard<std::mutex> guard(s_recorder.lock);
  s_recorder.sleeps.push_back(ticks);
  // The list already holds this call, so its size is the number of sleeps since Clear. With
  // drainAtSleep 3, two sleeps leave the bytes waiting and the third empties the transmit queues
  // of channels 0 to 2.
  if (s_recorder.drainAtSleep != 0 && s_recorder.sleeps.size() == s_recorder.drainAtSleep) {
    for (U8 channel = 0; channel < 3; channel++) L_QUEUE_Purge(T_UART_nGetQueue(channel, TRUE));
  }
}

// Kept for the life of the program because its address is handed to INSTRUMENTS_vSetSeams, and so
// that later changes through NMEA_DOUBLES_Seams reach the table in use.
INSTRUMENTS_SEAMS s_instruments{};

}  // namespace

// Takes the lock itself, so the caller must not hold it. Latitude and longitude keep their values;
// bPositionAvailable going back to FALSE is what withdraws the position.
void NmeaRecorder::Clear() {
  std::lock_guard<std::mutex> guard(lock);
  tabs.clear();
  waypoints.clear();
  sent.clear();
  network.clear();
  menus.clear();
  unregistered.clear();
  views.clear();
  sleeps.clear();
  aisInits = 0;
  aisMenus = 0;
  clockSets.clear();
  bAddressReady = FALSE;
  bPositionAvailable = FALSE;
  satellites.clear();
  bQueueTransmissions = false;
  drainAtSleep = 0;
}

// Joins the transmissions in the order sent, so a sentence sent in several parts reads as one
// text.
std::string NmeaRecorder::SentOn(U8 u8Channel) {
  std::lock_guard<std::mutex> guard(lock);
  std::string all;
  for (const auto& s : sent) {
    if (s.first == u8Channel) all += s.second;
  }
  return all;
}

NmeaRecorder& NMEA_DOUBLES(void) { return s_recorder; }

void NMEA_DOUBLES_vInstall(void) {
  s_recorder.Clear();
  T_NMEA_vResetNetwork();
  T_NMEA_vSetSleep(Sleep);
  // Starts from an empty table, which drops members an earlier test set through
  // NMEA_DOUBLES_Seams.
  s_instruments = INSTRUMENTS_SEAMS{};
  s_instruments.T_ETHERNET_bIsAddressReady = AddressReady;
  s_instruments.T_NAV_vCopyWaypointName = WaypointName;
  s_instruments.T_NAV_vCopyWaypointPoint = WaypointPoint;
  s_instruments.T_ETHBCAST_bFetctNMEA2kPosition = Position;
  s_instruments.U_NMEA_Adaptor_bFetchSatellites = Satellites;
  s_instruments.ais_InitStruct = AisInit;
  s_instruments.U_UART_bTransmitData = Transmit;
  s_instruments.U_MENU_bRegisterMainSelectorMenu = RegisterSelector;
  s_instruments.U_MENU_bUnregisterMainMenuItem = UnregisterItem;
  s_instruments.U_MENU_bRegisterTab = RegisterTab;
  s_instruments.U_MENU_bRegisterMainSliderMenu = RegisterSlider;
  s_instruments.U_MENU_bRegisterMainActionMenu = RegisterAction;
  s_instruments.U_VIEW_bRegisterLayer = RegisterLayer;
  s_instruments.U_GMSG_bRegisterMailbox = RegisterMailbox;
  s_instruments.U_GMSG_bSendMsgNoWait = SendNoWait;
  s_instruments.T_NAV_vSetupAISMenuItems = AisMenus;
  s_instruments.L_UTILS_vSetSysDate = SetClock;
  INSTRUMENTS_vSetSeams(&s_instruments);
}

void NMEA_DOUBLES_vServe(std::initializer_list<GPS_SOURCE_ID> sources) {
  // The network side is set up once the unit has an address and the network-message task runs.
  const BOOLEAN bReady = s_recorder.bAddressReady;
  // Set just for the set-up call and put back afterwards, so a test's own choice of address state
  // survives.
  s_recorder.bAddressReady = TRUE;
  H_DATABASE_bUpdateEverythingU32(FCID("TMSG"), M_GMSG, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  T_NMEA_SetupNetworkInterface();
  s_recorder.bAddressReady = bReady;
  for (GPS_SOURCE_ID eSource : sources) {
    NMEA_REQUEST_DATA_TYPE request{1, static_cast<U32>(eSource)};
    Deliver(T_NMEA_bHandleNewDataRequest, eSource, &request);
  }
}

// Sent from the same address that NMEA_DOUBLES_vServe used for this source, which is how the
// request belongs to that destination.
void NMEA_DOUBLES_vWantDiag(GPS_SOURCE_ID eSourceID) {
  char acEmpty[1] = {'\0'};
  Deliver(T_NMEA_bHandleDiagGPSData, eSourceID, acEmpty);
}

void NMEA_DOUBLES_vMarkUnheard(NMEA_PORT_INFO* pPort) { pPort->nDataTimeout = 1; }
bool NMEA_DOUBLES_bHeard(const NMEA_PORT_INFO* pPort) { return pPort->nDataTimeout == 0; }

INSTRUMENTS_SEAMS& NMEA_DOUBLES_Seams(void) { return s_instruments; }

// The recorder is left as it is, so its contents can still be read afterwards.
void NMEA_DOUBLES_vRemove(void) {
  INSTRUMENTS_vSetSeams(nullptr);
  T_NMEA_vResetNetwork();
  T_NMEA_vSetSleep(nullptr);
}

std::ostream& operator<<(std::ostream& os, const UartRequest& r) {
  // The channel is converted to int because a U8 would be printed as a character.
  return os << "{" << r.cmd << ", " << int(r.channel) << ", " << r.value << ", " << r.sema << "}";
}

// The thread starts here and uses the other members at once; they are ready because thread_ is
// declared last in the class and so is built last.
UartStandIn::UartStandIn() : thread_([this] { Run(); }) {}

UartStandIn::~UartStandIn() {
  // The flag must be set before the join, or Run would go on and the join would never return.
  stop_ = true;
  thread_.join();
}

std::vector<UartRequest> UartStandIn::Take() {
  std::lock_guard<std::mutex> guard(lock_);
  // Hands over the list and leaves an empty one in a single step under the lock, so no request is
  // lost or reported twice.
  return std::exchange(requests_, {});
}

void UartStandIn::Run() {
  while (!stop_) {
    // The wait is limited to 20 ticks so that stop_ is looked at again even when no mail comes.
    void* m = L_MBOX_ReceiveWaitTicks(M_COM1A, 20);
    if (m == nullptr) continue;
    const auto* g = static_cast<GENERIC_MESSAGE*>(m);
    if (g->Cmd != CMD_ID_USER_TEST) {
      // Commands without a case below are noted with channel and value 0.
      UartRequest r{g->Cmd, 0, 0};
      if (g->Cmd == CMD_ID_CAPTURE_CHANNEL) {
        const auto* c = static_cast<MSG_CAPTURE_CHANNEL*>(m);
        r = {g->Cmd, c->uart, c->byteMatchCharacter, c->semaphore};
      } else if (g->Cmd == CMD_ID_CHANGE_BAUD_RATE) {
        const auto* c = static_cast<MSG_CHANGE_BAUD_RATE*>(m);
        r = {g->Cmd, c->uart, c->baud_rate};
      } else if (g->Cmd == CMD_ID_DISCONNECT) {
        const auto* c = static_cast<MSG_DISCONNECT*>(m);
        r = {g->Cmd, c->channel, c->flag};
      }
      std::lock_guard<std::mutex> guard(lock_);
      requests_.push_back(r);
    }
    // Comes last, since the message is read up to here and a waiting sender may go on once it is
    // given back; by then its request is already in the list. The test's marker is given back too.
    H_MEMORY_vDumpMail(m);
  }
}
