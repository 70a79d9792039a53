/*
 * Announces this unit's services on the local network and finds those of other units, driven by
 * one task that wakes for mailbox messages and a one second poll. Each poll compares the address
 * state with networkIsUp, registers or refreshes services when due, moves discovery on by one
 * step, then ages the list of known clients and follows the radar master role. Discovery collects
 * attribute lists in a private directory over many polls, publishes it as the global directory and
 * reports the differences to the menus. The file-level state has no lock here, so the handlers
 * rely on being called from that one task. T_SLP_CLIENT_bStart must succeed before ticks, and
 * shutdown ends all further work until a reset.
 */
#include "net/t_slp_client.h"

#include <arpa/inet.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/devices/model.h"
#include "core/gen/service_tables.h"
#include "core/net/gsocket.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/h_tick.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"
#include "core/net/u_gmsg.h"
#include "core/net/u_server_monitor.h"
#include "net/net_seams.h"
#include "net/t_ethernet.h"
#include "net/t_ethernet_sources.h"
#include "net/t_net_services.h"
#include "net/t_slp_client_connect.h"
#include "net/t_slp_client_lists.h"
#include "unit/startup/t_startup_edit.h"

// Names used to register and withdraw. The three tables share one index, and entries 0 to 2 must
// stay the sonar kinds because s_bRegisterSonar uses its kind number directly as the index.
const char* const serviceNames[SERVICE_TYPE_COUNT] = {
    "sonar2DStream", "sonarDIStream", "sonarSIStream", "sonar360Stream", "gpsStream",
    "temperatureStream", "navigation", "client", "radarMaster", "braskMaster"};
// Names used to search. The first three differ from the registered sonar names, which is why
// discovery also goes through s_legacyTypes at the end of a round.
const char* const serviceNamesFull[SERVICE_TYPE_COUNT] = {
    "service:sonarChirpStream", "service:sonarDIChirpStream", "service:sonarSIChirpStream",
    "service:sonar360Stream",   "service:gpsStream",          "service:temperatureStream",
    "service:navigation",       "service:client",             "service:radarMaster",
    "service:braskMaster"};
// The three sonar kinds share port 50688, so only the service name tells their registrations
// apart.
const U32 servicePorts[SERVICE_TYPE_COUNT] = {50688, 50688, 50688, 50688, 50560, 50624, 50816, 49152, 50112, 51008};

namespace {

// Searched last in a round, with entries that carry "chirpcapable" left out.
const char* const s_legacyTypes[3] = {"service:sonar2DStream", "service:sonarDIStream", "service:sonarSIStream"};
constexpr U32 ATTRIBUTE_STRING_SIZE = 1024;

// Registration flags.
enum REG_FLAG : U32 {
  // The three sonar flags must stay first and in this order, since s_bRegisterSonar computes its
  // flag as REG_SONAR_2D plus the kind: kind 2 gives REG_SONAR_SI.
  REG_SONAR_2D,
  REG_SONAR_DI,
  REG_SONAR_SI,
  REG_GPS_BASE,
  REG_GPS_AUX,
  REG_TEMP_BASE,
  REG_TEMP_AUX,
  REG_NAVIGATION,
  REG_CLIENT,
  // Sizes s_abRegistered, so it has to stay last.
  REG_COUNT
};

// The state last acted on, not the live address state. T_SLP_CLIENT_vTick detects a change by
// comparing the two.
BOOLEAN networkIsUp = FALSE;
BOOLEAN s_bReadySampled = FALSE;  // a tick found the address ready: the task runs
// Opened on the first poll that needs it and kept until shutdown or reset. While it is null,
// registering is refused and withdrawing does nothing.
SERVICE_HANDLE s_hServiceHandle = nullptr;
// Set by the first full registration pass that succeeds. A failed refresh or a lost network does
// not clear it; shutdown and reset do.
BOOLEAN servicesRegistered = FALSE;
// Set at the end of one poll and consumed at the start of the next one's registration step.
BOOLEAN bReregister = FALSE;
// Moves only when a full pass succeeds, so after a failed refresh the age stays over the limit and
// another attempt follows.
U32 u32LastRegistrationTime = 0;
U32 u32TimeNow = 0;
BOOLEAN s_bRadarMasterRegistered = FALSE;
BOOLEAN s_bNavigationSharingEnabled = FALSE;
// Limits the address-ready event to one for each time the network comes up; s_vNetworkDown arms it
// again.
BOOLEAN s_bReadySent = FALSE;
BOOLEAN s_bShutDown = FALSE;
// Indexed by REG_FLAG. Lets a service that no longer qualifies be withdrawn once instead of on
// every pass.
BOOLEAN s_abRegistered[REG_COUNT] = {};
// Uses the slot order of the source list in s_vHandleNewData: 0 to 3 sonar, 4 GPS, 5 to 8
// temperature.
BOOLEAN s_abLocalSourceIsAvailable[9] = {};
// Scratch buffer for the attribute read in s_vSearchInto; its content means nothing between
// entries.
char s_cAttributeList[SERVICE_ATTRIBUTE_LIST_SIZE] = {};
CLIENT_MONITOR_TYPE s_aClientMonitorList[SLP_CLIENT_MONITOR_SIZE] = {};
BOOLEAN s_bMonitorCleared = FALSE;
// Number of slots ever filled. Slots are not given back when a client times out, so the filled
// ones stay contiguous from 0.
U32 s_u32MonitorUsed = 0;
TIMER_INFO* s_pPollTimer = nullptr;
TIMER_INFO* s_pNetworkDownTimer = nullptr;

// Discovery state machine.
FSMStatesType state = STATE_ALLOCATE_DIRECTORY;
// The directory being built, owned here until STATE_FINISH either frees it or hands it over as the
// global one.
ServiceDirectoryType* pNewServiceDirectory = nullptr;
U32 serviceIndex = 0;
// Entries added in the current round; zero at the end means that the round is thrown away.
U32 count = 0;

U32 s_u32Now(void) {
  return NET_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
}
BOOLEAN s_bAddressReady(void) { return T_ETHERNET_bIsAddressReady(); }

// This unit's address: "eth0", else "eth0:avahi".
BOOLEAN s_bOwnAddress(U32* pu32Address) {
  // The second name is tried only if the first has no address.
  return GSOCKET_bGetLocalAddress(pu32Address, "eth0") || GSOCKET_bGetLocalAddress(pu32Address, "eth0:avahi");
}

BOOLEAN s_bFetchU32(const char* id, U32* pu32Value) {
  BOOLEAN bValid = FALSE;
  // Succeeds only if the value was fetched and is also marked valid, so on FALSE a caller must not
  // use what is in *pu32Value.
  return H_DATABASE_bFetchU32(ETH_FCID(id), pu32Value, &bValid, nullptr) && bValid;
}

void s_vPost(MBOX mbox, void* pMessage) { L_MBOX_Send(mbox, pMessage, NORMAL_PRIORITY, 0); }

void s_vPostCommand(MBOX mbox, CMD_ID cmd) {
  // Zeroed memory leaves the fields not set here at 0. The message is not freed here because the
  // mailbox takes it over.
  auto* pMessage = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  pMessage->Cmd = cmd;
  s_vPost(mbox, pMessage);
}

BOOLEAN s_bRegister(const char* pcService, const char* pcInstance, U32 u32Port, const char* pcAttributes) {
  U32 u32Address = 0;
  // Without network, handle or own address nothing is sent and FALSE is returned, which callers
  // that keep a flag store as "not registered".
  if (!networkIsUp || s_hServiceHandle == nullptr || !s_bOwnAddress(&u32Address)) return FALSE;
  GMSG_ADDRESS address;
  GMSG_vMakeSocketAddress(&address, u32Address, u32Port);
  if (!NET_SEAM(SERVICE_bRegister)(s_hServiceHandle, pcService, pcInstance, &address, pcAttributes)) {
    log_me("T_SLP_CLIENT_register: SERVICE_bRegister failed. attributeString = %s\n", pcAttributes);
    return FALSE;
  }
  return TRUE;
}

// Withdraws a registration the flag says is there; the flag is cleared in any case.
BOOLEAN s_bDeregister(BOOLEAN* pbFlag, const char* pcService, const char* pcInstance, U32 u32Port) {
  // With nothing to withdraw, or no handle or address to do it with, the result stays TRUE.
  BOOLEAN bResult = TRUE;
  U32 u32Address = 0;
  if (*pbFlag && s_hServiceHandle != nullptr && s_bOwnAddress(&u32Address)) {
    GMSG_ADDRESS address;
    GMSG_vMakeSocketAddress(&address, u32Address, u32Port);
    bResult = NET_SEAM(SERVICE_bUnregister)(s_hServiceHandle, pcService, pcInstance, &address);
    if (!bResult) log_me("T_SLP_CLIENT_deregister: SERVICE_bUnregister failed.\n");
  }
  *pbFlag = FALSE;
  return bResult;
}

// Withdraws without a flag (shutdown, navigation sharing off).
BOOLEAN T_SLP_CLIENT_unregisterService(const char* pcService, const char* pcInstance, U32 u32Port) {
  // A local flag forces the attempt. The matching entry in s_abRegistered is not touched, so
  // callers that depend on it must clear it themselves.
  BOOLEAN bFlag = TRUE;
  return s_bDeregister(&bFlag, pcService, pcInstance, u32Port);
}

// The common head of every attribute list: name, model text, model number, then the rest.
void s_vHead(char* pcOut, U32 u32Size, BOOLEAN bWithMac, const char* pcAfterModel) {
  // Neither formatter is told the buffer size, so these lengths must hold the longest text they
  // write; 18 fits a MAC address of 17 characters and its terminator.
  char acName[13], acMac[18];
  T_ETHERNET_vGetUnitName(acName, THIS_UNIT_NAME);
  T_STARTUP_EDIT_vFormatMACAddress(acMac);
  U32 u32Model = 0;
  H_DATABASE_bFetchU32(FCID("SMDL"), &u32Model, nullptr, nullptr);
  const char* pcModel = MODEL_pcFetchModelText(static_cast<MODEL_TYPE>(u32Model));
  // Model numbers from 70 on travel as "unitmodel" 70 with the number in "m2"; this unit's
  // number is one of them.
  static_assert(eModelNetworkName >= 70);
  char acModelPart[48];
  std::snprintf(acModelPart, sizeof acModelPart, "(unitmodel=70),(m2=%u)", T_SLP_CLIENT_u32GetDeviceModelNameEnum());
  // pcAfterModel lands before the MAC address. The format leaves the MAC attribute open, and the
  // next statement closes it. Text that does not fit is cut off.
  std::snprintf(pcOut, u32Size, "(unitname=%s),(modelstring=%s),%s%s%s%s", acName, pcModel != nullptr ? pcModel : "",
                acModelPart, pcAfterModel, bWithMac ? ",(macaddress=" : "", bWithMac ? acMac : "");
  // Appends within the space left: with a size of 1024 and 1023 characters already written, 1024 -
  // 1023 - 1 is 0 and nothing is added.
  if (bWithMac) std::strncat(pcOut, ")", u32Size - std::strlen(pcOut) - 1);
}

BOOLEAN s_bRegisterClient(void) {
  char acAttributes[ATTRIBUTE_STRING_SIZE];
  T_SLP_CLIENT_vClientAttributes(acAttributes, sizeof acAttributes);
  // The outcome is kept only in the flag. The function returns TRUE either way, so a failure here
  // does not fail the whole registration pass.
  s_abRegistered[REG_CLIENT] = s_bRegister("client", "base", servicePorts[SERVICE_CLIENT], acAttributes);
  return TRUE;
}

BOOLEAN s_bRegisterNavigation(void) {
  // Handles both directions, so s_bNavigationSharingEnabled must be up to date before the call;
  // while it is FALSE, an existing registration is withdrawn.
  if (s_bNavigationSharingEnabled) {
    char acAttributes[ATTRIBUTE_STRING_SIZE];
    T_SLP_CLIENT_vClientAttributes(acAttributes, sizeof acAttributes);
    s_abRegistered[REG_NAVIGATION] =
        s_bRegister("navigation", "base", servicePorts[SERVICE_NAVIGATION], acAttributes);
  } else {
    s_bDeregister(&s_abRegistered[REG_NAVIGATION], "navigation", "base", servicePorts[SERVICE_NAVIGATION]);
  }
  return TRUE;
}

BOOLEAN s_bRegisterTemperature(void) {
  // Sensor 0 is announced as "base" and sensor 1 as "aux", each on its own, so losing one
  // withdraws only that one.
  for (int sensor = 0; sensor < 2; sensor++) {
    REG_FLAG flag = sensor == 0 ? REG_TEMP_BASE : REG_TEMP_AUX;
    const char* pcInstance = sensor == 0 ? "base" : "aux";
    if (NET_SEAM(T_TEMP_bIsSensorPresent)(sensor)) {
      char acTail[32], acAttributes[ATTRIBUTE_STRING_SIZE];
      std::snprintf(acTail, sizeof acTail, ",(source=%d)", sensor);
      s_vHead(acAttributes, sizeof acAttributes, TRUE, "");
      // Appended afterwards rather than passed to s_vHead, which would put the source ahead of the
      // MAC address.
      std::strncat(acAttributes, acTail, sizeof acAttributes - std::strlen(acAttributes) - 1);
      s_abRegistered[flag] = s_bRegister("temperatureStream", pcInstance, servicePorts[SERVICE_TEMPERATURE], acAttributes);
    } else {
      s_bDeregister(&s_abRegistered[flag], "temperatureStream", pcInstance, servicePorts[SERVICE_TEMPERATURE]);
    }
  }
  return TRUE;
}

// Maps indicator 0 to 1, 1 to 5 and everything else to 4; an indicator of 2 therefore gives fix 4.
U32 s_u32FixType(U32 u32Indicator) { return u32Indicator == 0 ? 1 : u32Indicator == 1 ? 5 : 4; }

BOOLEAN s_bRegisterGps(void) {
  U32 u32External = 0, u32Internal = 0;
  // A fetch can fail on validity after storing a value, so the variable is set back to 0 to count
  // as off.
  if (!s_bFetchU32("GPSE", &u32External)) u32External = 0;
  if (!s_bFetchU32("GPSI", &u32Internal)) u32Internal = 0;
  for (int type = 0; type < 2; type++) {
    REG_FLAG flag = type == 0 ? REG_GPS_BASE : REG_GPS_AUX;
    const char* pcInstance = type == 0 ? "base" : "aux";
    // The external receiver also needs slot 4, which s_vNetworkUpFunctions refreshes after the
    // registration step. A receiver that starts or stops sending therefore changes the offer only
    // at a later pass.
    BOOLEAN bOffer = type == 0 ? (u32External != 0 && s_abLocalSourceIsAvailable[4]) : u32Internal != 0;
    if (bOffer) {
      U32 u32Fix = s_u32FixType(type == 0 ? T_NMEA_u32GetExternalIPFI() : T_NMEA_u32GetInternalIPFI());
      char acTail[48], acAttributes[ATTRIBUTE_STRING_SIZE];
      std::snprintf(acTail, sizeof acTail, ",(type=%d),(fix=%u)", type, u32Fix);
      s_vHead(acAttributes, sizeof acAttributes, TRUE, "");
      std::strncat(acAttributes, acTail, sizeof acAttributes - std::strlen(acAttributes) - 1);
      s_abRegistered[flag] = s_bRegister("gpsStream", pcInstance, servicePorts[SERVICE_GPS], acAttributes);
    } else {
      s_bDeregister(&s_abRegistered[flag], "gpsStream", pcInstance, servicePorts[SERVICE_GPS]);
    }
  }
  U32 u32Selected = 0, u32Mac = 0;
  // Detects that the selected GPS source is this unit itself: the low 24 bits match and the top
  // byte of the selection is 0. With "SMAC" at 0xAB123456, a selection of 0x00123456 matches and
  // 0x01123456 does not. It counts only with the internal receiver on and the external one off.
  if (s_bFetchU32("SNGP", &u32Selected) && H_DATABASE_bFetchU32(FCID("SMAC"), &u32Mac, nullptr, nullptr) &&
      (u32Selected & 0xFFFFFF) == (u32Mac & 0xFFFFFF) && (u32Selected >> 24) == 0 && u32Internal != 0 &&
      u32External == 0) {
    T_ETHERNET_bSetNetSource(GPS_SOURCE, 0, u32Selected, 0, TRUE);
  }
  return TRUE;
}

BOOLEAN s_bTransducerIn(U32 u32Transducer, const U32* pList, U32 n) {
  for (U32 i = 0; i < n; i++)
    if (pList[i] == u32Transducer) return TRUE;
  return FALSE;
}

BOOLEAN s_bRegisterSonar(U32 u32Kind, const char* pcMulticast) {
  // The lengths of these two lists, 9 and 8, are written out again in the calls below and must
  // change with them.
  static const U32 s_di[] = {15, 17, 18, 26, 28, 30, 31, 33, 35};
  static const U32 s_si[] = {5, 9, 10, 16, 25, 26, 31, 34};
  REG_FLAG flag = static_cast<REG_FLAG>(REG_SONAR_2D + u32Kind);
  const char* pcName = serviceNames[u32Kind];
  BOOLEAN bSonar = FALSE, bValid = FALSE;
  U32 u32Detected = 0, u32Transducer = 0;
  // Needs "SSEN" valid and on, and a detected value that is neither 0 nor all ones. The && chain
  // stops at the first failure, so the source lookup below is skipped too.
  BOOLEAN bQualifies = H_DATABASE_bFetchBoolean(FCID("SSEN"), &bSonar, &bValid, nullptr) && bValid && bSonar &&
                       s_bFetchU32("ITXD", &u32Detected) && u32Detected != 0 && u32Detected != 0xFFFFFFFF;
  H_DATABASE_bFetchU32(FCID("SSTS"), &u32Transducer, nullptr, nullptr);
  if (bQualifies) {
    U32 u32Sources = NET_SEAM(S_TRANSDUCER_u32GetSonarSources)(static_cast<U8>(u32Transducer));
    // One bit for each kind: a source mask of 5, binary 101, allows kinds 0 and 2 but not 1. Kinds
    // 1 and 2 must also find the transducer in their own list.
    bQualifies = (u32Sources & (1u << u32Kind)) != 0;
    if (u32Kind == 1) bQualifies = bQualifies && s_bTransducerIn(u32Transducer, s_di, 9);
    if (u32Kind == 2) bQualifies = bQualifies && s_bTransducerIn(u32Transducer, s_si, 8);
  }
  if (!bQualifies) {
    s_bDeregister(&s_abRegistered[flag], pcName, "base", servicePorts[u32Kind]);
    // Not qualifying is a normal outcome and counts as success; otherwise a unit without sonar
    // would never complete a registration pass.
    return TRUE;
  }
  // Set before the attempt, so a later loss of qualification leads to a withdrawal whatever the
  // attempt returned.
  s_abRegistered[flag] = TRUE;
  char acTail[256], acAttributes[ATTRIBUTE_STRING_SIZE], acMac[18];
  T_STARTUP_EDIT_vFormatMACAddress(acMac);
  // This tail carries the MAC address itself, which is why s_vHead is called with bWithMac FALSE;
  // TRUE would list it twice.
  std::snprintf(acTail, sizeof acTail, ",(transducer=%d),(transducer-beams=%u),(macaddress=%s),(supported-beams=%u),"
                "(multicastaddress=%s)",
                static_cast<int>(u32Transducer),
                S_TRANSDUCER_u32GetBeamsForTransducerAndSource(static_cast<U8>(u32Transducer), u32Kind), acMac,
                S_TRANSDUCER_u32GetBeamsSupportedByModel(), pcMulticast);
  s_vHead(acAttributes, sizeof acAttributes, FALSE, acTail);
  // Unlike GPS, temperature, navigation and client, a failure here is returned and fails the pass.
  return s_bRegister(pcName, "base", servicePorts[u32Kind], acAttributes);
}

BOOLEAN s_bRegisterRadar(const char* pcMulticast) {
  U32 u32State = 0;
  const char* pcState = "Unknown";
  // With no valid state the service is still announced, as "Unknown". State 3 is "Normal", 4 and 6
  // are "Simulation", and other values refuse the registration so that the caller tries again
  // later.
  if (s_bFetchU32("CCST", &u32State)) {
    if (u32State == 3) {
      pcState = "Normal";
    } else if (u32State == 4 || u32State == 6) {
      pcState = "Simulation";
    } else {
      return FALSE;
    }
  }
  char acMac[18], acTail[128], acAttributes[ATTRIBUTE_STRING_SIZE];
  T_STARTUP_EDIT_vFormatMACAddress(acMac);
  std::snprintf(acTail, sizeof acTail, ",(macaddress=%s),(multicastaddress=%s),(unitState=%s)", acMac, pcMulticast,
                pcState);
  s_vHead(acAttributes, sizeof acAttributes, FALSE, acTail);
  return s_bRegister("radarMaster", "base", servicePorts[SERVICE_RADAR_MASTER], acAttributes);
}

void s_vMulticastText(NET_SOURCE_TYPE eSource, char* pcOut) {
  U32 u32Group = 0;
  T_ETHERNET_vGetMulticastIpAddress(eSource, &u32Group);
  U8 b[4];
  std::memcpy(b, &u32Group, 4);
  std::snprintf(pcOut, 16, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

// Frees a search result's entries.
void s_vFreeSearch(SERVICE_SEARCH_INFO* pInfo) {
  if (pInfo->nCount > 0 || pInfo->ServiceInfoArray != nullptr) SERVICE_bFreeSearchInfo(pInfo);
}

// One search: every entry whose own attribute read succeeds is added (unless bLegacy and it
// has "chirpcapable"). The list is cleared before each read, so a failed read never judges
// or adds the previous entry's list.
void s_vSearchInto(const char* pcType, BOOLEAN bLegacy) {
  SERVICE_SEARCH_INFO info = {};
  // Skips the 8 characters of "service:", so "service:client" is searched as "client". Each pcType
  // must carry that prefix.
  if (!NET_SEAM(SERVICE_bSearch)(s_hServiceHandle, &info, pcType + std::strlen("service:"), nullptr, 0, nullptr,
                             SERVICE_SEARCH_GLOBAL)) {
    return;
  }
  for (int i = 0; i < info.nCount && info.ServiceInfoArray != nullptr; i++) {
    std::memset(s_cAttributeList, 0, sizeof s_cAttributeList);
    if (!NET_SEAM(SERVICE_bGetAttributes)(s_hServiceHandle, &info.ServiceInfoArray[i], nullptr, &s_cAttributeList)) {
      continue;
    }
    // Guarantees a terminated string for the parsing below even if the read filled the whole
    // buffer.
    s_cAttributeList[sizeof s_cAttributeList - 1] = '\0';
    if (s_cAttributeList[0] == '\0') continue;
    if (bLegacy) {
      char* pcValue = nullptr;
      if (SERVICE_bParseAttribute(s_cAttributeList, "chirpcapable", &pcValue)) {
        // A successful parse hands back allocated text, which has to be freed although only its
        // presence matters.
        H_MEMORY_vFree(pcValue);
        continue;
      }
    }
    // Only entries the directory accepted are counted, since count decides whether the round is
    // published.
    if (U_SERVICE_DIRECTORY_bAddElement(pNewServiceDirectory, s_cAttributeList)) count++;
  }
  s_vFreeSearch(&info);
}

void s_vNetworkDown(void) {
  if (s_pNetworkDownTimer != nullptr) L_TIMER_Start(s_pNetworkDownTimer, SLP_NETWORK_DOWN_MS, 0, SEMA_TIMER_NETWORK_DOWN);
  networkIsUp = FALSE;
  // Drops a half-built directory, so results from before the loss are not mixed with those found
  // after it. The published directory is left to s_vNetworkUp.
  T_SLP_CLIENT_updateServicesFSM(TRUE);
  s_bReadySent = FALSE;
  s_vPostCommand(M_SUDPIN, CMD_ID_SUDP_IN_MULTICAST_RESET);
}

void s_vNetworkUp(void) {
  // The network came back before the down timer ran out, so the pending expiry is cancelled.
  if (s_pNetworkDownTimer != nullptr && L_TIMER_GetRemaining(s_pNetworkDownTimer) != 0) {
    L_TIMER_Stop(s_pNetworkDownTimer);
  }
  networkIsUp = TRUE;
  // Forgets the directory from before the outage. The next finished round then has nothing to
  // compare with and reports all its entries as added.
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
  if (!s_bReadySent) {
    auto* pEvent = static_cast<MSG_ETHERNET_EVENT*>(H_MEMORY_pvCalloc(1, sizeof(MSG_ETHERNET_EVENT)));
    pEvent->header.Cmd = CMD_ID_ETHERNET_EVENT;
    pEvent->eEvent = ETHERNET_EVENT_ADDRESS_READY;
    s_vPost(M_ETHERNET, pEvent);
    s_bReadySent = TRUE;
  }
  T_N_PING_vSetClientLost(0);
}

void s_vNetworkUpFunctions(void) {
  if (s_hServiceHandle == nullptr) {
    s_hServiceHandle = SERVICE_hOpenServiceHandle();
    // Without a handle nothing below can work; the next poll tries to open it again.
    if (s_hServiceHandle == nullptr) return;
  }
  // Runs on every poll until a first pass succeeds, and after that only when a refresh was
  // requested.
  if (bReregister || !servicesRegistered) {
    BOOLEAN bPass = T_SLP_CLIENT_registerAllServices();
    if (bPass) {
      servicesRegistered = TRUE;
      u32LastRegistrationTime = s_u32Now();
    }
    bReregister = FALSE;
    // Discovery and connection handling wait for the first successful pass. A failed refresh does
    // not stop here, because servicesRegistered is still set from before.
    if (!servicesRegistered) {
      u32TimeNow = s_u32Now();
      return;
    }
  }
  T_SLP_CLIENT_updateServicesFSM(FALSE);
  for (U32 i = 0; i < 9; i++) T_SLP_CLIENT_bManageNetworkConnection(i);
  // External GPS counts as available while its data timeout reads 12 or less.
  s_abLocalSourceIsAvailable[4] = NET_SEAM(T_NMEA_u32GetExternalDataTimeout)() <= 12;
  u32TimeNow = s_u32Now();
  // Only requests the refresh: when this poll finds the age above SLP_REFRESH_MS, the next poll
  // registers again, using the availability slots set here.
  if (!bReregister && H_TICK_u32ElapsedTime(u32LastRegistrationTime, u32TimeNow) > SLP_REFRESH_MS) {
    for (U32 i = 0; i < 4; i++) s_abLocalSourceIsAvailable[i] = TRUE;
    BOOLEAN bTemp = NET_SEAM(T_TEMP_bIsSensorPresent)(0) || NET_SEAM(T_TEMP_bIsSensorPresent)(1);
    for (U32 i = 5; i < 9; i++) s_abLocalSourceIsAvailable[i] = bTemp;
    bReregister = TRUE;
  }
}

void s_vRadarUpkeep(void) {
  BOOLEAN bMaster = T_SLP_CLIENT_bIsRadarMaster();
  // Acts only when the role and the registration disagree. A failed registration leaves the flag
  // FALSE, so it is tried again on the next poll.
  if (!bMaster && s_bRadarMasterRegistered) {
    T_SLP_CLIENT_unregisterService("radarMaster", "base", servicePorts[SERVICE_RADAR_MASTER]);
    s_bRadarMasterRegistered = FALSE;
  } else if (bMaster && !s_bRadarMasterRegistered) {
    char acGroup[16];
    s_vMulticastText(RADAR_SOURCE, acGroup);
    s_bRadarMasterRegistered = s_bRegisterRadar(acGroup);
  }
}

void s_vJoinNavigationSharing(void) {
  // Must be set before s_bRegisterNavigation is called, which would otherwise withdraw the
  // service.
  s_bNavigationSharingEnabled = TRUE;
  ServiceDirectoryType* pDirectory = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
  U32 u32Address = 0;
  if (s_bOwnAddress(&u32Address)) s_bRegisterNavigation();
  T_SLP_CLIENT_vUpdateNavigationSharing(pDirectory, TRUE);
  // Each successful obtain of the global directory is paired with a release; there may be none
  // published, hence the test.
  if (pDirectory != nullptr) U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(pDirectory);
}

void s_vLeaveNavigationSharing(void) {
  s_bNavigationSharingEnabled = FALSE;
  U32 u32Address = 0;
  if (s_bOwnAddress(&u32Address)) {
    T_SLP_CLIENT_unregisterService("navigation", "base", servicePorts[SERVICE_NAVIGATION]);
    T_SLP_CLIENT_unregisterService("navigation", "aux", servicePorts[SERVICE_NAVIGATION]);
  }
  // The unconditional withdrawals above do not update this flag, so it is cleared by hand, even
  // when there was no address to withdraw with.
  s_abRegistered[REG_NAVIGATION] = FALSE;
  auto* pMessage =
      static_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(NETWORK_REGISTER_4DATA_MESSAGE)));
  pMessage->header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
  pMessage->bRegister = FALSE;
  s_vPost(M_NAV, pMessage);
}

void s_vHandleNewData(const MESSAGE_NEW_DATA* pData) {
  // The position in this list is the source index given to T_SLP_CLIENT_bManageNetworkConnection,
  // so the order must match s_abLocalSourceIsAvailable.
  static const FOURCHARID sources[9] = {FCID("SN2D"), FCID("SNDI"), FCID("SNSI"), FCID("S360"), FCID("SNGP"),
                                        FCID("SNT1"), FCID("SNT2"), FCID("SNT3"), FCID("SNT4")};
  for (U32 i = 0; i < 9; i++) {
    if (pData->FourCharId == sources[i]) {
      T_SLP_CLIENT_bManageNetworkConnection(i);
      return;
    }
  }
  if (pData->FourCharId == FCID("SMAC")) {
    T_SLP_CLIENT_vReinitializeSelectorServiceMap();
  } else if (pData->FourCharId == FCID("SEND") && pData->bValid) {
    BOOLEAN bOn = FALSE, bValid = FALSE;
    // Takes the current setting from the database, not from the message, and acts only if it
    // differs from the running state, so repeated notifications have no effect.
    BOOLEAN bShare = H_DATABASE_bFetchBoolean(FCID("SEND"), &bOn, &bValid, nullptr) && bValid && bOn;
    if (bShare && !s_bNavigationSharingEnabled) {
      s_vJoinNavigationSharing();
    } else if (!bShare && s_bNavigationSharingEnabled) {
      s_vLeaveNavigationSharing();
    }
  }
}

void s_vShutdown(void) {
  // Withdrawals come before the handle is closed, because s_bDeregister does nothing without a
  // handle.
  if (servicesRegistered && s_bAddressReady()) {
    U32 u32Address = 0;
    for (U32 i = 0; i < SERVICE_TYPE_COUNT; i++) {
      if (!s_bOwnAddress(&u32Address)) continue;
      T_SLP_CLIENT_unregisterService(serviceNames[i], "base", servicePorts[i]);
      T_SLP_CLIENT_unregisterService(serviceNames[i], "aux", servicePorts[i]);
    }
    servicesRegistered = FALSE;
  }
  if (s_hServiceHandle != nullptr) {
    SERVICE_vCloseServiceHandle(s_hServiceHandle);
    s_hServiceHandle = nullptr;
  }
  if (s_pPollTimer != nullptr) {
    L_TIMER_Stop(s_pPollTimer);
    L_TIMER_Release(s_pPollTimer);
    s_pPollTimer = nullptr;
  }
  // From here on messages are only freed and polls ignored, while the task itself keeps waiting.
  s_bShutDown = TRUE;
}

}  // namespace

U32 T_SLP_CLIENT_u32GetDeviceModelNameEnum(void) { return eModelNetworkName; }

void T_SLP_CLIENT_vClientAttributes(char* pcOut, U32 u32Size) { s_vHead(pcOut, u32Size, TRUE, ""); }

BOOLEAN T_SLP_CLIENT_bNetworkIsUp(void) { return networkIsUp; }
BOOLEAN T_SLP_CLIENT_bNavigationSharingEnabled(void) { return s_bNavigationSharingEnabled; }
// Changes the flags alone, without the work of s_vNetworkUp or s_vNetworkDown. The next tick
// treats the given value as the last known state.
void T_SLP_CLIENT_vSetNetworkState(BOOLEAN bUp, BOOLEAN bNavigationSharing) {
  networkIsUp = bUp;
  s_bNavigationSharingEnabled = bNavigationSharing;
}
void T_SLP_CLIENT_vSetLocalSourceAvailable(U32 u32Index, BOOLEAN bAvailable) {
  if (u32Index < 9) s_abLocalSourceIsAvailable[u32Index] = bAvailable;
}
BOOLEAN T_SLP_CLIENT_bServicesRegistered(void) { return servicesRegistered; }
// Returns the live list, not a copy, so its content changes with later ticks.
const CLIENT_MONITOR_TYPE* T_SLP_CLIENT_pClientMonitor(void) { return s_aClientMonitorList; }
BOOLEAN T_SLP_CLIENT_bLocalSourceIsAvailable(U32 u32Index) {
  return u32Index < 9 ? s_abLocalSourceIsAvailable[u32Index] : FALSE;
}
BOOLEAN T_SLP_CLIENT_bShutDown(void) { return s_bShutDown; }
FSMStatesType T_SLP_CLIENT_eDiscoveryState(void) { return state; }

// Returns the file state to its start values. s_cAttributeList is left alone because it is cleared
// before each read.
void T_SLP_CLIENT_vReset(void) {
  if (pNewServiceDirectory != nullptr) U_SERVICE_DIRECTORY_vFree(pNewServiceDirectory);
  pNewServiceDirectory = nullptr;
  state = STATE_ALLOCATE_DIRECTORY;
  serviceIndex = count = 0;
  networkIsUp = s_bReadySampled = servicesRegistered = bReregister = FALSE;
  u32LastRegistrationTime = u32TimeNow = 0;
  s_bRadarMasterRegistered = s_bNavigationSharingEnabled = s_bReadySent = s_bShutDown = FALSE;
  std::memset(s_abRegistered, 0, sizeof s_abRegistered);
  std::memset(s_abLocalSourceIsAvailable, 0, sizeof s_abLocalSourceIsAvailable);
  std::memset(s_aClientMonitorList, 0, sizeof s_aClientMonitorList);
  s_bMonitorCleared = FALSE;
  s_u32MonitorUsed = 0;
  if (s_hServiceHandle != nullptr) SERVICE_vCloseServiceHandle(s_hServiceHandle);
  s_hServiceHandle = nullptr;
  s_pPollTimer = s_pNetworkDownTimer = nullptr;
}

BOOLEAN T_SLP_CLIENT_registerAllServices(void) {
  // A failure does not end the pass: the remaining services are still tried, and only the overall
  // result becomes FALSE.
  BOOLEAN bPass = TRUE;
  // In kind order 0, 1, 2, so that each multicast group goes with the right sonar kind.
  static const NET_SOURCE_TYPE kinds[3] = {SONAR_SOURCE_2D, SONAR_SOURCE_DI, SONAR_SOURCE_SI};
  for (U32 i = 0; i < 3; i++) {
    char acGroup[16];
    s_vMulticastText(kinds[i], acGroup);
    if (!s_bRegisterSonar(i, acGroup)) bPass = FALSE;
  }
  if (!s_bRegisterGps()) bPass = FALSE;
  if (!s_bRegisterTemperature()) bPass = FALSE;
  if (!s_bRegisterNavigation()) bPass = FALSE;
  if (!s_bRegisterClient()) bPass = FALSE;
  // An existing radar registration is skipped, so a refresh does not repeat it.
  if (!s_bRadarMasterRegistered && T_SLP_CLIENT_bIsRadarMaster()) {
    char acGroup[16];
    s_vMulticastText(RADAR_SOURCE, acGroup);
    s_bRadarMasterRegistered = s_bRegisterRadar(acGroup);
    if (!s_bRadarMasterRegistered) bPass = FALSE;
  }
  return bPass;
}

BOOLEAN T_SLP_CLIENT_unregisterAllServices(void) {
  BOOLEAN bResult = TRUE;
  for (U32 i = 0; i < SERVICE_TYPE_COUNT; i++) {
    T_SLP_CLIENT_unregisterService(serviceNames[i], "base", servicePorts[i]);
    bResult = T_SLP_CLIENT_unregisterService(serviceNames[i], "aux", servicePorts[i]);
  }
  return bResult;
}

// Does one step for each call so that a poll is not held up by a whole round. With the ten types,
// calls 1 to 10 search one type each, call 10 also searches the legacy types, and call 11
// publishes. A reset abandons the round and frees its directory.
void T_SLP_CLIENT_updateServicesFSM(BOOLEAN bReset) {
  if (bReset) {
    if (pNewServiceDirectory != nullptr) U_SERVICE_DIRECTORY_vFree(pNewServiceDirectory);
    pNewServiceDirectory = nullptr;
    state = STATE_ALLOCATE_DIRECTORY;
    return;
  }
  switch (state) {
    case STATE_ALLOCATE_DIRECTORY:
      pNewServiceDirectory = U_SERVICE_DIRECTORY_pNew();
      if (pNewServiceDirectory == nullptr) {
        log_me("T_SLP_CLIENT_updateServicesFSM: U_SERVICE_DIRECTORY_pNew failed!\n");
        // The state is unchanged, so the next call tries the allocation again.
        return;
      }
      serviceIndex = 0;
      count = 0;
      state = STATE_SEARCH;
      // The call that allocates also does the first search.
      [[fallthrough]];
    case STATE_SEARCH:
      s_vSearchInto(serviceNamesFull[serviceIndex], FALSE);
      serviceIndex++;
      if (serviceIndex < SERVICE_TYPE_COUNT) return;
      for (const char* pcType : s_legacyTypes) s_vSearchInto(pcType, TRUE);
      state = STATE_FINISH;
      return;
    case STATE_FINISH: {
      // An empty round is discarded and the directory published earlier stays in force.
      if (count == 0) {
        log_me("T_SLP_CLIENT_updateServicesFSM: no services found.\n");
        U_SERVICE_DIRECTORY_vFree(pNewServiceDirectory);
      } else {
        ServiceDirectoryType* pOld = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
        if (pOld == nullptr) {
          T_SLP_CLIENT_vUpdateMenus(pNewServiceDirectory, TRUE);
        } else {
          // With an old set of A and B and a new set of B and C, the added set is C and the
          // removed set is A; B is in neither, so its menus are not touched.
          ServiceDirectoryType* pAdded = U_SERVICE_DIRECTORY_pcSetDifference(pNewServiceDirectory, pOld);
          ServiceDirectoryType* pRemoved = U_SERVICE_DIRECTORY_pcSetDifference(pOld, pNewServiceDirectory);
          T_SLP_CLIENT_vUpdateMenus(pRemoved, FALSE);
          T_SLP_CLIENT_vUpdateMenus(pAdded, TRUE);
          U_SERVICE_DIRECTORY_vFree(pAdded);
          U_SERVICE_DIRECTORY_vFree(pRemoved);
          // Released only after both differences are taken, since they read from it, and before
          // the new directory replaces it.
          U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(pOld);
        }
        U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(pNewServiceDirectory);
      }
      // After publishing, the pointer must be forgotten, or a later reset would free the directory
      // in use.
      pNewServiceDirectory = nullptr;
      state = STATE_ALLOCATE_DIRECTORY;
      return;
    }
    default:
      state = STATE_ALLOCATE_DIRECTORY;
      return;
  }
}

void T_SLP_CLIENT_vUpdateClients(void) {
  ServiceDirectoryType* pDirectory = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
  ServiceDirectoryType* pClients = nullptr;
  if (pDirectory != nullptr) {
    pClients = U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(pDirectory, "(service=client)", nullptr);
    // The matches are a separate result with its own free below, so the global directory is
    // released at once.
    U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(pDirectory);
  }
  U32 u32Now = s_u32Now();
  // Clears the list once on the first run; later runs build on the earlier entries.
  if (!s_bMonitorCleared) {
    std::memset(s_aClientMonitorList, 0, sizeof s_aClientMonitorList);
    s_u32MonitorUsed = 0;
    s_bMonitorCleared = TRUE;
  }
  U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(pClients);
  for (U32 i = 0; i < n; i++) {
    const char* pcEntry = U_SERVICE_DIRECTORY_u32GetItem(pClients, i);
    if (pcEntry == nullptr) continue;
    char* pcAddress = nullptr;
    char* pcPort = nullptr;
    U32 u32Address = 0;
    U32 u32Port = 0;
    if (!SERVICE_bParseAttribute(pcEntry, "address", &pcAddress)) {
      log_me("T_SLP_CLIENT_bGetServerFromMACFromItem: SERVICE_bParseAttribute address failed!\n");
    } else {
      in_addr a{};
      // Only a result of 1 means a valid address; s_addr is already in network byte order.
      if (inet_pton(AF_INET, pcAddress, &a) == 1) u32Address = a.s_addr;
      H_MEMORY_vFree(pcAddress);
    }
    if (SERVICE_bParseAttribute(pcEntry, "port", &pcPort)) {
      char* pcEnd = nullptr;
      unsigned long port = std::strtoul(pcPort, &pcEnd, 10);
      // Accepts the port only if the whole text is a number below 65536: "49152" is taken, while
      // "49152x", "70000" and empty text leave it at 0.
      if (pcEnd != pcPort && *pcEnd == '\0' && port < 65536) u32Port = static_cast<U32>(port);
      H_MEMORY_vFree(pcPort);
    }
    GMSG_ADDRESS address;
    GMSG_vMakeSocketAddress(&address, u32Address, u32Port);
    BOOLEAN bKnown = FALSE;
    for (U32 k = 0; k < s_u32MonitorUsed && !bKnown; k++) {
      CLIENT_MONITOR_TYPE& e = s_aClientMonitorList[k];
      if (GMSG_bAddressEqual(&e.gaClientAddress, &address)) {
        // Also brings back a client that had timed out, in its old slot.
        e.bActive = TRUE;
        e.u32LastUpdatedTime = u32Now;
        bKnown = TRUE;
      }
    }
    // Once SLP_CLIENT_MONITOR_TRACKED different addresses have been seen, new ones are ignored.
    // That limit must not exceed the array size.
    if (!bKnown && s_u32MonitorUsed < SLP_CLIENT_MONITOR_TRACKED) {
      CLIENT_MONITOR_TYPE& e = s_aClientMonitorList[s_u32MonitorUsed++];
      e.gaClientAddress = address;
      e.bActive = TRUE;
      e.u32LastUpdatedTime = u32Now;
    }
  }
  U_SERVICE_DIRECTORY_vFree(pClients);
  for (CLIENT_MONITOR_TYPE& e : s_aClientMonitorList) {
    // A client still in the published directory had its time renewed above, so the timeout runs
    // from its last appearance there. Unused slots are inactive and skipped.
    if (!e.bActive || H_TICK_u32ElapsedTime(e.u32LastUpdatedTime, u32Now) <= SLP_CLIENT_MONITOR_TIMEOUT_MS) continue;
    for (MBOX mbox : {M_PING, M_WTEMP, M_NMEA}) {
      // Each mailbox gets its own allocation, because every receiver disposes of its message
      // separately.
      auto* pLost = static_cast<MSG_GMSG_DISCONNECT*>(H_MEMORY_pvCalloc(1, sizeof(MSG_GMSG_DISCONNECT)));
      pLost->Header.Cmd = CMD_ID_CLIENT_MONITOR_TIMEOUT;
      pLost->Address = e.gaClientAddress;
      s_vPost(mbox, pLost);
    }
    // Makes the loss reported once, until the client is seen again.
    e.bActive = FALSE;
    if (!NET_SEAM(T_N_PING_bActiveClients)()) T_N_PING_vReset2DAdvClients();
  }
}

BOOLEAN T_SLP_CLIENT_bStart(void) {
  BOOLEAN bIce = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("SICE"), &bIce, nullptr, nullptr) && bIce) {
    NET_SEAM(L_TASK_Terminate)(0);
    // FALSE makes T_SLP_CLIENT_vMain return without entering its loop.
    return FALSE;
  }
  H_DATABASE_bUpdateEverythingU32(FCID("TSLC"), M_SLPCLIENT, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  BOOLEAN bShare = FALSE, bValid = FALSE;
  // Read before the first tick, so the first registration pass already announces or omits
  // navigation correctly.
  s_bNavigationSharingEnabled = H_DATABASE_bFetchBoolean(FCID("SEND"), &bShare, &bValid, nullptr) && bValid && bShare;
  // Must cover the codes that s_vHandleNewData reacts to; a code missing here would bring no
  // notification.
  for (const char* id : {"SN2D", "SNDI", "SNSI", "S360", "SNGP", "SNT1", "SNT2", "SNT3", "SNT4", "SMAC", "SEND"}) {
    H_DATABASE_bRegisterForDataWithConditions(ETH_FCID(id), M_SLPCLIENT, TRUE, FALSE, FALSE);
  }
  T_SLP_CLIENT_vReinitializeSelectorServiceMap();
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
  auto allocate = NET_SEAM(L_TIMER_Allocate);
  s_pPollTimer = allocate();
  s_pNetworkDownTimer = allocate();
  if (s_pPollTimer == nullptr || s_pNetworkDownTimer == nullptr) {
    ERROR_error(__FILE__, __LINE__, "No timers available");
    U_RESET_vReset(FALSE, FALSE);
  }
  // The first poll comes after 1000 ms and then one every 1000 ms.
  L_TIMER_Start(s_pPollTimer, 1000, 1000, SEMA_SLPCLIENT_POLL);
  return TRUE;
}

void T_SLP_CLIENT_vTick(void) {
  BOOLEAN bReady = s_bAddressReady();
  // Nothing runs until the address has been ready once, and that tick only records it: if it is
  // first ready on tick 3, work starts on tick 4. A later loss does not bring this wait back.
  if (!s_bReadySampled) {
    s_bReadySampled = bReady;
    return;
  }
  T_SLP_CLIENT_vCheckForPeersAndWarn();
  if (networkIsUp != bReady) {
    if (bReady) {
      s_vNetworkUp();
      // The address can vanish while the up handling runs; checking again undoes it now instead of
      // one poll later.
      if (!s_bAddressReady()) s_vNetworkDown();
    } else {
      s_vNetworkDown();
    }
  }
  s_vNetworkUpFunctions();
  U_SERVER_MONITOR_vCheckForTimeouts();
  T_SLP_CLIENT_vUpdateClients();
  s_vRadarUpkeep();
}

// Takes ownership of the message and frees it on every path, even after shutdown, so handlers must
// not keep the pointer.
void T_SLP_CLIENT_vHandleMessage(GENERIC_MESSAGE* pMessage) {
  if (!s_bShutDown) {
    switch (pMessage->Cmd) {
      case CMD_ID_SHUTDOWN:
        s_vShutdown();
        break;
      case CMD_ID_NEW_DATA:
        s_vHandleNewData(reinterpret_cast<MESSAGE_NEW_DATA*>(pMessage));
        break;
      case CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE:
      case CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE:
      case CMD_ID_NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE:
        T_SLP_CLIENT_vHandleConnectionReport(pMessage);
        break;
      case CMD_ID_RESET_POS:
        T_SLP_CLIENT_vReinitializeSelectorServiceMap();
        U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
        break;
      default:
        break;
    }
  }
  H_MEMORY_vDumpMail(pMessage);
}

void T_SLP_CLIENT_vMain(void) {
  // The list ends with 0.
  static const SEMA waitList[] = {SEMA_MBOX_SLPCLIENT, SEMA_SLPCLIENT_POLL, SEMA_TIMER_NETWORK_DOWN, 0};
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_SLP_CLIENT_vMain", static_cast<long>(syscall(SYS_gettid)));
  if (!T_SLP_CLIENT_bStart()) return;
  for (;;) {
    SEMA sema = L_SEMA_WaitMultiple(waitList);
    if (sema == SEMA_MBOX_SLPCLIENT) {
      // Empties the mailbox on each wake, so messages that arrived together do not wait for
      // another signal.
      while (void* pMessage = L_MBOX_Receive(M_SLPCLIENT)) {
        T_SLP_CLIENT_vHandleMessage(static_cast<GENERIC_MESSAGE*>(pMessage));
      }
    } else if (sema == SEMA_SLPCLIENT_POLL && !s_bShutDown) {
      T_SLP_CLIENT_vTick();
    }
  }
}
