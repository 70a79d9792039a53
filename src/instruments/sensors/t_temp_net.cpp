// The network half of the water temperature task: serving this unit's two sensors to peers,
// using up to four network sources (TEMP1 to TEMP4), and their menus. Runs on the task's thread.
#include <cmath>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "instruments/instruments_seams.h"
#include "unit/startup/t_startup_states.h"
#include "core/net/u_networkdest.h"
#include "core/net/u_server_monitor.h"
#include "instruments/sensors/t_temp.h"
#include "instruments/sensors/t_temp_int.h"
#include "net/t_slp_client.h"
#include "net/t_slp_client_connect.h"
#include "base/menu_priority.h"


// Shares water temperatures with other units in both directions, tied together by a 32-bit user
// data value whose bits 6 and 7 name the client's slot and whose bit 0 picks the serving unit's
// sensor. As a server it keeps requesting peers in a destination list and sends them the readings
// of the two local sensors. As a client it registers its slots with servers, stores the readings
// that come back in the slots' sensor controls and publishes them. The SLP client task hears when
// a slot's connection is made or lost. T_TEMP_NET_vRegister has to succeed first: it registers the
// mailbox and creates the destination list and the server monitors.
const G_DATA_TYPE* const DT_TEMP_REQUEST_DATA_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_TEMP_REQUEST_DATA =
    DATATYPE_Record("DT_TEMP_REQUEST_DATA", sizeof(tempRequestDataType), DT_TEMP_REQUEST_DATA_MEMBER_LIST);
// The members must stand in the order of the fields of tempNetworkDataType, user data before
// temperature; the null pointer ends the list.
const G_DATA_TYPE* const DT_TEMP_NETWORK_DATA_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_FLOAT, nullptr};
const G_DATA_TYPE DT_TEMP_NETWORK_DATA =
    DATATYPE_Record("DT_TEMP_NETWORK_DATA", sizeof(tempNetworkDataType), DT_TEMP_NETWORK_DATA_MEMBER_LIST);

namespace {

using namespace temp_text;

constexpr U32 CLIENT_SLOTS = 4;
// Given as user data when a peer is to be dropped as a whole, where a single registration would
// give its own value.
constexpr U32 ALL_USER_DATA = 0xFFFFFFFF;
constexpr U32 MAX_FAILED_SENDS = 10;

// One row of limits per temperature unit; the row of zeros ends the table.
const MENU_LIMITS s_sNetTempLimits[] = {{U_FAHRENHEIT, 32.0f, 120.0f, 1.0f},
                                        {U_CELSIUS, 0.0f, 50.0f, 1.0f},
                                        {static_cast<UNIT_TYPE>(0), 0.0f, 0.0f, 0.0f}};

// Ties a message id to its handler and to the data type of its body, which the handlers then read
// as a plain struct through pStructMsg. The null row ends the table.
GMSG_MAP_INFO s_TEMP_MsgMapInfo[] = {
    {GMSG_ID_TEMP_REQUEST_DATA, T_TEMP_bHandleNewDataRequest, &DT_TEMP_REQUEST_DATA, nullptr, nullptr},
    {GMSG_ID_TEMP_RECEIVE_DATA, T_TEMP_bHandleDataRecieve, &DT_TEMP_NETWORK_DATA, nullptr, nullptr},
    {GMSG_ID_STATUS, T_TEMP_bHandleNiceMessageAboutSomethingInThePast, &DT_GMSG_STATUS, nullptr, nullptr},
    {static_cast<GMSG_ID_TYPE>(0), nullptr, nullptr, nullptr, nullptr},
};

// What one network slot shows: an alarm menu, and a selector item whose value is the id of the
// info item holding the temperature.
struct NetMenu {
  DB_TEXT_TABLE menu;
  MENU_PRIORITY id;
  FOURCHARID selector, info;
  DB_TEXT_TABLE label;
};
// Indexed by slot, so row i belongs to sensor SENSOR_TEMP1 + i and the order must follow
// TEMP_SENSOR_INDEX.
const NetMenu s_netMenus[CLIENT_SLOTS] = {
    {Temp1_Alarm, MENU_TEMPERATURE_ALARM, FCID("BTMP"), FCID("ITMT"), Temp_1},
    {Temp2_Alarm, MENU_AUX_TEMPERATURE_ALARM, FCID("BTMX"), FCID("ITMS"), Temp_2},
    {Temp3_Alarm, MENU_REMOTE_TEMPERATURE_ALARM, FCID("BRTP"), FCID("IRTP"), Temp_3},
    {Temp4_Alarm, MENU_REMOTE_AUX_TEMPERATURE_ALARM, FCID("BRTX"), FCID("IRTS"), Temp_4},
};
char s_acMonitorNames[CLIENT_SLOTS][12] = {"T_Temp-1", "T_Temp-2", "T_Temp-3", "T_Temp-4"};

struct Client {
  BOOLEAN usingNetworkServer;
  GMSG_ADDRESS ServerAddress;
  // Below zero when no monitor could be allocated. The slot still works then, without time-out
  // supervision, so the handle is tested before it is used.
  S32 s32ServerMonitorHandle;
};
Client s_clients[CLIENT_SLOTS];
void* s_pvNetworkDestinations = nullptr;
// One count for all destinations: a successful send to one of them clears it.
U32 s_u32SendConsecutiveErrorCount = 0;
BOOLEAN s_bRegistered = FALSE;
// The source count the menus were last updated for; T_TEMP_vUpdateNetworkTempMenus compares the
// new count with it to choose between adding and rebuilding.
U32 s_u32NetworkTempCount = 0;

// The registration waits for the network-message task: without one it would wait for ever.
BOOLEAN s_bRegister(MBOX m, RESOURCE r, SEMA s, GMSG_MAP_INFO* p, U16 port) {
  // Only the presence of "TMSG" matters here; the mailbox number read from it is not used.
  U32 u32Mailbox = 0;
  if (!H_DATABASE_bFetchU32(FCID("TMSG"), &u32Mailbox, nullptr, nullptr)) return FALSE;
  return INSTRUMENTS_SEAM(U_GMSG_bRegisterMailbox)(m, r, s, p, port);
}

void s_vPostToSlpClient(void* pMessage) {
  // A result other than 0 means the mailbox did not take the message, so it still belongs to this
  // side and is freed here. After a successful send it must not be touched.
  if (INSTRUMENTS_SEAM(L_MBOX_Send)(M_SLPCLIENT, pMessage, NORMAL_PRIORITY, static_cast<SEMA>(0)) != 0) H_MEMORY_vFree(pMessage);
}
void s_vPostConnect(const GMSG_ADDRESS* pAddress, U32 u32Slot) {
  auto* m = static_cast<NETWORK_SERVER_CONNECT_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(NETWORK_SERVER_CONNECT_MESSAGE)));
  m->header.Cmd = CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE;
  m->sServerAddress = *pAddress;
  // Service selections run on from TEMP1: slot 2 gives 5 + 2 = 7.
  m->eService = SERVICE_SEL_TEMP1 + u32Slot;
  s_vPostToSlpClient(m);
}
void s_vPostLost(const GMSG_ADDRESS* pAddress, U32 u32Slot, U32 eReason) {
  auto* m = static_cast<NETWORK_SERVER_CONNECTION_LOST_MESSAGE*>(
      H_MEMORY_pvCalloc(1, sizeof(NETWORK_SERVER_CONNECTION_LOST_MESSAGE)));
  m->header.Cmd = CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE;
  // The source-lost ids run parallel to the slots too: slot 3 gives 15 + 3 = 18.
  m->u32SourceEnum = DIA_TEMP1_SOURCE_LOST + u32Slot;
  m->sServerAddress = *pAddress;
  m->eConnectionLostReason = eReason;
  s_vPostToSlpClient(m);
}

void s_vMonitorActive(U32 u32Slot, BOOLEAN bActive) {
  if (s_clients[u32Slot].s32ServerMonitorHandle >= 0) {
    U_SERVER_MONITOR_vSetActive(s_clients[u32Slot].s32ServerMonitorHandle, bActive);
  }
}

// Sends a request with register flag 0 to the address held in the slot, so it has to run before
// that address is replaced. The slot counts as unused only once the send succeeds, while the
// monitor is switched off in either case so that it cannot time out on a server being left.
void s_vUnregisterForNetworkData(U32 u32Slot, U32 u32UserData) {
  Client& c = s_clients[u32Slot];
  tempRequestDataType request{0, u32UserData};
  if (INSTRUMENTS_SEAM(U_GMSG_bSendMsgNoWait)(M_WTEMP, &c.ServerAddress, GMSG_ID_TEMP_REQUEST_DATA, &DT_TEMP_REQUEST_DATA, &request, 0,
                                0)) {
    log_me("T_TEMP_vUnregisterForNetworkData: U_GMSG_bSendMsgNoReply OK!\n");
    c.usingNetworkServer = FALSE;
  } else {
    log_me("T_TEMP_vUnregisterForNetworkData: U_GMSG_bSendMsgNoReply failed!\n");
  }
  s_vMonitorActive(u32Slot, FALSE);
}

// Takes down the menus and selector items of all four slots, whether they were up or not. Clearing
// bMenusUp is what lets T_TEMP_vUpdateNetworkTempMenus build them again.
void s_vRemoveNetworkMenus(void) {
  for (U32 i = 0; i < CLIENT_SLOTS; i++) {
    TEMP_SENSOR_CONTROL* p = T_TEMP_pControl(SENSOR_TEMP1 + i);
    T_TEMP_vSetFound(p, FALSE);
    INSTRUMENTS_SEAM(U_MENU_bUnregisterMainMenuItem)(s_netMenus[i].menu, menu_text::Alarms);
    p->bMenusUp = FALSE;
    H_DATABASE_vDeleteEntry(s_netMenus[i].selector);
  }
  L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
}

}  // namespace

// ---- Registration

void T_TEMP_NET_vRegister(void) {
  // Makes repeated calls harmless; the flag is set only at the end, after the mailbox, the list
  // and the monitors have been dealt with.
  if (s_bRegistered) return;
  if (!s_bRegister(M_WTEMP, RES_TEMP, SEMA_GMSG_TEMP, s_TEMP_MsgMapInfo, TEMP_SERVICE_PORT)) {
    log_me("T_TEMP: network mailbox not registered");  // tried again at the next "IERD"
    return;
  }
  if (s_pvNetworkDestinations == nullptr) s_pvNetworkDestinations = U_NETWORKDEST_pvNew();
  for (U32 i = 0; i < CLIENT_SLOTS; i++) {
    const S32 h = U_SERVER_MONITOR_u32Allocate();
    s_clients[i].s32ServerMonitorHandle = h;
    // A slot left without a monitor is no reason to fail the registration.
    if (h < 0) continue;
    U_SERVER_MONITOR_vSetUserName(h, s_acMonitorNames[i]);
    U_SERVER_MONITOR_vSetMailbox(h, M_WTEMP);
    U_SERVER_MONITOR_vSetTimeoutInterval(h, TEMP_SERVER_MONITOR_MS);
  }
  s_bRegistered = TRUE;
}

void T_TEMP_NET_vReset(void) {
  if (s_pvNetworkDestinations != nullptr) U_NETWORKDEST_pvFree(s_pvNetworkDestinations);
  s_pvNetworkDestinations = nullptr;
  // -1 marks the monitor as absent, since 0 would pass the tests for a usable handle.
  for (Client& c : s_clients) c = Client{FALSE, NULL_GMSG_ADDRESS, -1};
  s_u32SendConsecutiveErrorCount = 0;
  s_bRegistered = FALSE;
  s_u32NetworkTempCount = 0;
}

U32 T_TEMP_u32DestinationCount(void) {
  if (s_pvNetworkDestinations == nullptr) return 0;
  // U_NETWORKDEST_gapNext keeps its place in u32Index, so a walk starts from 0 and goes on until
  // it returns null.
  U32 u32Index = 0, u32User = 0, u32Count = 0;
  while (U_NETWORKDEST_gapNext(s_pvNetworkDestinations, &u32Index, &u32User) != nullptr) u32Count++;
  return u32Count;
}
BOOLEAN T_TEMP_bUsingNetworkServer(U32 u32Slot) { return u32Slot < CLIENT_SLOTS && s_clients[u32Slot].usingNetworkServer; }

// ---- Serving this unit's sensors

BOOLEAN T_TEMP_bHandleNewDataRequest(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr || pMsgInfo->pMsgHeader == nullptr) return TRUE;
  const auto* pRequest = static_cast<const tempRequestDataType*>(pMsgInfo->pStructMsg);
  log_me("T_TEMP_bHandleNewDataRequest: request->registerFlag = %d request->u32UserData = %08x\n",
         static_cast<int>(pRequest->registerFlag), pRequest->u32UserData);
  // Without the list, which T_TEMP_NET_vRegister creates, there is nowhere to keep the peer.
  if (s_pvNetworkDestinations == nullptr) return TRUE;
  // The peer is known by the source address in the message header, not by anything in the body.
  // Only the low byte of the flag counts: 1 registers, while 0 and 0x100 both unregister.
  U_NETWORKDEST_bRegisterNetworkDestination(s_pvNetworkDestinations, &pMsgInfo->pMsgHeader->SrcAddress,
                                            (pRequest->registerFlag & 0xFF) != 0 ? TRUE : FALSE,
                                            pRequest->u32UserData);
  return TRUE;
}

BOOLEAN T_TEMP_bSendToNetworkDestinations(U32 u32Source) {
  // Only slots 0 and 1, the transducer and the paddle wheel, are served. Temperatures received
  // from the network have higher indexes and are not passed on.
  if (s_pvNetworkDestinations == nullptr || u32Source > SENSOR_PADDLEWHEEL) return TRUE;
  const float fCelsius = T_TEMP_pControl(u32Source)->fTemperature;
  // A NaN or infinite reading is not sent to peers.
  if (!std::isfinite(fCelsius)) return TRUE;
  U32 u32Index = 0, u32UserData = 0;
  while (GMSG_ADDRESS* pAddress = U_NETWORKDEST_gapNext(s_pvNetworkDestinations, &u32Index, &u32UserData)) {
    // Bit 0 of the user data is the wanted sensor: a peer registered with 65 gets the paddle-wheel
    // temperature (65 & 1 = 1) and is skipped when the transducer is sent.
    if ((u32UserData & 1) != u32Source) continue;
    // The peer's own user data goes back unchanged, because the receiver finds its slot from it:
    // 65 / 64 is slot 1.
    tempNetworkDataType body{u32UserData, fCelsius};
    // A copy, so that the address can still be used while the peer's entry is being removed from
    // the list below.
    const GMSG_ADDRESS address = *pAddress;
    if (INSTRUMENTS_SEAM(U_GMSG_bSendMsgNoWait)(M_WTEMP, &address, GMSG_ID_TEMP_RECEIVE_DATA, &DT_TEMP_NETWORK_DATA, &body, 0,
                                  TEMP_NETWORK_SEND_WAIT_MS)) {
      s_u32SendConsecutiveErrorCount = 0;
      continue;
    }
    // The count is compared before it is raised, so eleven failures in a row are only counted and
    // the twelfth disconnects the peer and drops it from the list.
    if (s_u32SendConsecutiveErrorCount++ > MAX_FAILED_SENDS) {
      log_me("T_TEMP_bSendToNetworkDestinations: calling U_GMSG_bDisconnect.\n");
      INSTRUMENTS_SEAM(U_GMSG_bDisconnect)(M_WTEMP, &address);
      U_NETWORKDEST_bRegisterNetworkDestination(s_pvNetworkDestinations, &address, FALSE, ALL_USER_DATA);
    }
  }
  return TRUE;
}

// ---- Using network sources

void T_TEMP_NET_vHandleRegister4Data(const void* pMessage) {
  const auto* pMsg = static_cast<const NETWORK_REGISTER_4DATA_MESSAGE*>(pMessage);
  // User data names the slot in its bits 6 and 7; anything from 256 on names none.
  if (pMsg->userData >= CLIENT_SLOTS * 64) {
    log_me("T_TEMP_bRegisterForNetworkData: userData %u out of range!\n", pMsg->userData);
    return;
  }
  // User data 193 gives slot 3, which is TEMP4; the rest, 193 - 192 = 1, asks the server for its
  // paddle wheel.
  const U32 u32Slot = pMsg->userData / 64;
  Client& c = s_clients[u32Slot];
  if (!pMsg->bRegister) {
    if (c.usingNetworkServer) s_vUnregisterForNetworkData(u32Slot, pMsg->userData);
    return;
  }
  // The old server must be told before the next line overwrites its address.
  if (c.usingNetworkServer) s_vUnregisterForNetworkData(u32Slot, pMsg->userData);
  GMSG_vMakeSocketAddress(&c.ServerAddress, pMsg->ip, pMsg->port);
  tempRequestDataType request{1, pMsg->userData};
  if (INSTRUMENTS_SEAM(U_GMSG_bSendMsgNoReply)(M_WTEMP, &c.ServerAddress, GMSG_ID_TEMP_REQUEST_DATA, &DT_TEMP_REQUEST_DATA, &request,
                                 0)) {
    log_me("T_TEMP_bRegisterForNetworkData: dest address %x U_GMSG_bSendMsgNoReply OK!\n", pMsg->ip);
    c.usingNetworkServer = TRUE;
    // The monitor is started only after the request has gone out, so a failed registration is
    // reported once, as CONNECTION_LOST_REG_FAILED, and not by a time-out as well.
    if (c.s32ServerMonitorHandle >= 0) {
      U_SERVER_MONITOR_vSetServerAddress(c.s32ServerMonitorHandle, &c.ServerAddress);
      U_SERVER_MONITOR_vSetActive(c.s32ServerMonitorHandle, TRUE);
    }
    s_vPostConnect(&c.ServerAddress, u32Slot);
  } else {
    log_me("T_TEMP_bRegisterForNetworkData: dest address %x U_GMSG_bSendMsgNoReply failed!\n", pMsg->ip);
    c.usingNetworkServer = FALSE;
    s_vMonitorActive(u32Slot, FALSE);
    s_vPostLost(&c.ServerAddress, u32Slot, CONNECTION_LOST_REG_FAILED);
  }
}

BOOLEAN T_TEMP_bHandleDataRecieve(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  const auto* pData = static_cast<const tempNetworkDataType*>(pMsgInfo->pStructMsg);
  if (pData->u32UserData >= CLIENT_SLOTS * 64) {
    log_me("T_TEMP_bHandleDataRecieve: arrayIndex out of range!\n");
    return TRUE;
  }
  const U32 u32Slot = pData->u32UserData / 64;
  // The monitor is fed before the value is looked at: a server that sends an unusable temperature
  // is still alive.
  if (s_clients[u32Slot].s32ServerMonitorHandle >= 0) {
    U_SERVER_MONITOR_vReceivedMessage(s_clients[u32Slot].s32ServerMonitorHandle);
  }
  TEMP_SENSOR_CONTROL* p = T_TEMP_pControl(SENSOR_TEMP1 + u32Slot);
  p->fTemperature = pData->fTempCelsius;
  T_TEMP_vSetFound(p, TRUE);
  // The slot is marked as found for any value, but only one strictly between -20 and 80 degrees
  // Celsius reaches the info item and the alarm check. With 80.0 the stored temperature changes
  // and nothing is published.
  if (T_TEMP_bIsValidTemperature(pData->fTempCelsius)) T_TEMP_vPublish(p, TEMP_NETWORK_ITEM_TIMEOUT_S);
  return TRUE;
}

BOOLEAN T_TEMP_bHandleNiceMessageAboutSomethingInThePast(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  const auto* pStatus = static_cast<const GMSG_STATUS*>(pMsgInfo->pStructMsg);
  log_me("T_TEMP_bHandleNiceMessageAboutSomethingInThePast: MsgStatus->u32MsgId = %d MsgStatus->u32MsgStatus = %d "
         "MsgStatus->u64Token = %llu\n",
         static_cast<int>(pStatus->u32MsgId), static_cast<int>(pStatus->u32MsgStatus),
         static_cast<unsigned long long>(pStatus->u64Token));
  return TRUE;
}

// Serves two events. On a monitor time-out this unit gives up the server and closes the connection
// itself; on a real disconnect the peer is also removed as a destination and from the alarm peers.
BOOLEAN T_TEMP_bHandlePeerDisconnect(MSG_GMSG_DISCONNECT* pMsg, BOOLEAN bCauseServerMonitorTimeout) {
  bool bDisconnected = false;
  for (U32 i = 0; i < CLIENT_SLOTS; i++) {
    Client& c = s_clients[i];
    // One peer can serve several slots, so the loop goes on after a match and reports the loss for
    // each slot that used it.
    if (!c.usingNetworkServer || !GMSG_bAddressEqual(&c.ServerAddress, &pMsg->Address)) continue;
    c.usingNetworkServer = FALSE;
    s_vMonitorActive(i, FALSE);
    s_vPostLost(&pMsg->Address, i, bCauseServerMonitorTimeout ? CONNECTION_LOST_TIMEOUT : CONNECTION_LOST_DISCONNECT);
    // Several slots may share the address, but the connection is closed only once.
    if (bCauseServerMonitorTimeout && !bDisconnected) {
      INSTRUMENTS_SEAM(U_GMSG_bDisconnect)(M_WTEMP, &pMsg->Address);
      bDisconnected = true;
    }
  }
  // After a time-out the peer's own registrations stay in the list, since it may still want this
  // unit's temperatures.
  if (!bCauseServerMonitorTimeout) {
    log_me("T_TEMP_bHandlePeerDisconnect: Client connection lost!\n");
    if (s_pvNetworkDestinations != nullptr) {
      // A unit has four client slots and so can have registered up to four times; the removal is
      // repeated as often.
      for (int i = 0; i < 4; i++) {
        U_NETWORKDEST_bRegisterNetworkDestination(s_pvNetworkDestinations, &pMsg->Address, FALSE, ALL_USER_DATA);
      }
    }
    INSTRUMENTS_SEAM(U_ALARM_bRemovePeer)(&pMsg->Address);
  }
  return TRUE;
}

// Tells the servers in use to stop sending; unused slots send nothing.
void T_TEMP_NET_vShutdown(void) {
  for (U32 i = 0; i < CLIENT_SLOTS; i++) {
    if (s_clients[i].usingNetworkServer) s_vUnregisterForNetworkData(i, i * 64);
  }
}

// ---- Source selection and menus

void T_TEMP_vSetNetworkSource(TEMP_SENSOR_INDEX eSensor, U32 u32NetworkTempSource) {
  TEMP_SENSOR_CONTROL* p = T_TEMP_pControl(eSensor);
  if (p == nullptr || !p->bNetworkSensor || !T_TEMP_bNetworkMode()) return;
  // Stored even when it is TEMP_NO_SOURCE, because the menu update reads it back to apply the
  // source again. Without a source the remaining settings of the slot stay as they were.
  p->u32NetworkSource = u32NetworkTempSource;
  if (u32NetworkTempSource == TEMP_NO_SOURCE) return;
  U32 u32Mac = 0;
  BOOLEAN bValid = FALSE;
  const BOOLEAN bMac = H_DATABASE_bFetchU32(FCID("SMAC"), &u32Mac, &bValid, nullptr) && bValid;
  // Keeps 25 bits: the low 24 bits of a unit's MAC and, in bit 24, which of its sensors is meant.
  // With "SMAC" ending in 0x123456, source 0x0123456 is this unit's transducer and 0x1123456 its
  // paddle wheel.
  const U32 u32Id = u32NetworkTempSource & 0x1FFFFFF;
  U32 u32Local = TEMP_NO_SOURCE;
  if (bMac && u32Id == (u32Mac & 0xFFFFFF)) u32Local = SENSOR_TRANSDUCER;
  if (bMac && u32Id == (u32Mac & 0xFFFFFF) + 0x1000000) u32Local = SENSOR_PADDLEWHEEL;
  p->u32LocalSource = u32Local;
  if (u32Local != TEMP_NO_SOURCE) {
    const TEMP_SENSOR_CONTROL* l = T_TEMP_pControl(u32Local);
    // The source is one of this unit's own sensors, so the slot takes over its calibration. A
    // foreign source gets no offset.
    p->fcidCalibrationItem = l->fcidCalibrationItem;
    p->fCalibration = l->fCalibration;
    p->u16SimPosition = l->u16SimPosition;
  } else {
    p->fcidCalibrationItem = 0;
    p->fCalibration = 0.0f;
    p->u16SimPosition = 0;
  }
  // The alarm starts afresh, since its old state was reached with another source's temperatures.
  p->eTempAlarmState = INITIAL_STATE;
  T_TEMP_vReadSetpoint(p);
  // Celsius is the starting value in case "SUTE" cannot be read. The units are set before
  // T_TEMP_vSetWindow is called on the slot.
  U32 u32Units = U_CELSIUS;
  H_DATABASE_bFetchU32(FCID("SUTE"), &u32Units, nullptr, nullptr);
  p->eUnits = static_cast<UNIT_TYPE>(u32Units);
  T_TEMP_vSetWindow(p);
}

// A growing count only adds the new menus: from 1 to 3 the loop below runs for slots 1 and 2. A
// shrinking count, or bInit, removes everything and starts from 0: from 3 to 1 all four slots are
// taken down and slot 0 is built again.
void T_TEMP_vUpdateNetworkTempMenus(U32 u32NetworkTempCount, BOOLEAN bInit) {
  if (bInit || u32NetworkTempCount < s_u32NetworkTempCount) {
    s_vRemoveNetworkMenus();
    T_TEMP_vRestoreLocalMenus();
    s_u32NetworkTempCount = 0;
    for (U32 i = 0; i < CLIENT_SLOTS; i++) {
      T_TEMP_vSetNetworkSource(static_cast<TEMP_SENSOR_INDEX>(SENSOR_TEMP1 + i),
                               T_TEMP_pControl(SENSOR_TEMP1 + i)->u32NetworkSource);
    }
  }
  // Outside network mode no network menus are built; only the count is remembered.
  if (!T_TEMP_bNetworkMode()) {
    s_u32NetworkTempCount = u32NetworkTempCount;
    return;
  }
  const U32 u32Count = u32NetworkTempCount > CLIENT_SLOTS ? CLIENT_SLOTS : u32NetworkTempCount;
  for (U32 i = s_u32NetworkTempCount; i < u32Count; i++) {
    // The network alarm menus take the place of the local ones, which therefore have to go first.
    T_TEMP_vUnregisterLocalAlarmMenus();
    TEMP_SENSOR_CONTROL* p = T_TEMP_pControl(SENSOR_TEMP1 + i);
    if (p->bMenusUp) continue;
    p->bMenusUp = TRUE;
    float fSet = 0.0f;
    H_DATABASE_bFetchFloat(p->fcidAlarmItem, &fSet, nullptr, nullptr);
    // An unusable set point becomes 0, which is below 0.1 and so means the alarm is off.
    p->fAlarmSetpoint = std::isfinite(fSet) ? fSet : 0.0f;
    H_DATABASE_bRegisterForDataWithConditions(p->fcidAlarmItem, M_WTEMP, TRUE, FALSE, FALSE);
    INSTRUMENTS_SEAM(U_MENU_bRegisterMainSliderMenu)(s_netMenus[i].menu, menu_text::Alarms, s_netMenus[i].id, p->fcidAlarmItem,
                                       s_sNetTempLimits, Off, nullptr, nullptr, M_BASIC);
    H_DATABASE_bUpdateEverythingU32(s_netMenus[i].selector, s_netMenus[i].info, P_NORMAL, D_FCID, s_netMenus[i].label,
                                    DB_NEVER_EXPIRES);
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  }
  // Kept without the limit of four: with 6 sources four menus exist, and a later drop to 5 still
  // counts as shrinking and rebuilds them.
  s_u32NetworkTempCount = u32NetworkTempCount;
}
