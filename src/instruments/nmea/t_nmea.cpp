// The NMEA task: port table, settings, start, wait loop and messages; the GPS source choice and
// its menu; the NMEA 2000 GPS path; e-fuse programming of the internal receiver.
#include "instruments/nmea/t_nmea.h"
#include "instruments/instruments_seams.h"
#include "instruments/nmea/t_nmea_net.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

#include "board/util/u_convert.h"
#include "board/devices/u_uart.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/h_tick.h"
#include "core/service/l_clock.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup_states.h"
#include "instruments/nmea/t_nmea_gps.h"
#include "instruments/nmea/t_nmea_parse.h"
#include "instruments/nmea/t_nmea_receive.h"
#include "instruments/nmea/t_nmea_compass.h"
#include "instruments/nmea/t_nmea_config.h"
#include "instruments/nmea/t_nmea_detect.h"
#include "instruments/nmea/t_nmea_diag.h"
#include "instruments/nmea/t_nmea_output.h"
#include "base/menu_priority.h"
#include "ui/info/t_info_layers.h"
#include "gfx/text/u_wstring.h"

namespace nmea_text {
// This table is the menu item's label and also its key: s_vRegenerateSourceMenu unregisters the
// item by the same table it registers, so both calls must name this one.
TABLE GPS_Receiver_Override = U_WSTRING_ENGLISH_TEXTS("GPS Receiver Override");
TABLE Auto = U_WSTRING_ENGLISH_TEXTS("Auto");
TABLE External_GPS = U_WSTRING_ENGLISH_TEXTS("External GPS");
TABLE Internal_GPS = U_WSTRING_ENGLISH_TEXTS("Internal GPS");
TABLE GPS_Diagnostic_View = U_WSTRING_ENGLISH_TEXTS("GPS Diagnostic View");
TABLE NMEA_0183_Output = U_WSTRING_ENGLISH_TEXTS("NMEA 0183 Output");
TABLE Configure_NMEA_Talker_ID = U_WSTRING_ENGLISH_TEXTS("Configure NMEA Talker ID");
TABLE Talker_IN = U_WSTRING_ENGLISH_TEXTS("IN - Integrated Navigation (Default)");
TABLE Talker_GP = U_WSTRING_ENGLISH_TEXTS("GP - Global Positioning System");
TABLE GPS_Output = U_WSTRING_ENGLISH_TEXTS("GPS Output");
TABLE Rate_5Hz = U_WSTRING_ENGLISH_TEXTS("5 Hz");
TABLE Rate_10Hz = U_WSTRING_ENGLISH_TEXTS("10 Hz");
TABLE GPS_GLONASS = U_WSTRING_ENGLISH_TEXTS("GPS GLONASS");
TABLE Off = U_WSTRING_ENGLISH_TEXTS("Off");
TABLE On = U_WSTRING_ENGLISH_TEXTS("On");
TABLE Playback = U_WSTRING_ENGLISH_TEXTS("Playback");
TABLE Simulation = U_WSTRING_ENGLISH_TEXTS("Simulation");
}  // namespace nmea_text

namespace {

using namespace nmea_text;

// These are the values of the CCST entry that this file tells apart. s_vRunSystem uses them to
// decide which ports are opened, whether receiver input is taken and which views are registered.
constexpr U32 RUN_STATE_BURN_IN = 2;
constexpr U32 RUN_STATE_SIMULATION = 4;
constexpr U32 RUN_STATE_POS = 6;
constexpr U32 RUN_STATE_DIAGNOSTIC = 7;
constexpr U32 RUN_STATE_PC_CONNECT = 8;
constexpr U32 RUN_STATE_INLINE_TEST = 9;
constexpr U32 TIMER_PERIOD_MS = 500;
// Life given to a forced CGPS entry outside the simulation and POS run states; in those two states
// the entry never expires.
constexpr U32 GPS_TIMEOUT_S = 4;
constexpr U32 INIT_GATE_MS = 1000;
constexpr int PORT_SCAN_TICKS = 40;

// One row describes a source that T_NMEA_pInitPortInfo can set up. Port number, baud rate and
// queues are copied for serial rows only, which is why the other rows hold zeros there.
struct NMEA_PORT_INITIALIZATION_DATA {
  GPS_SOURCE_ID eSourceID;
  NMEA_PORT_TYPE ePortType;
  U8 u8PortNumber;
  int nBaudRate;
  QUEUE RxDataQueue;
  QUEUE TxDataQueue;
  U32 GPSWritePriority;
  FOURCHARID fcidGPSStatus;
};

// A source needs both a row here and a case in T_NMEA_ePortIndex. ID_EXTERNAL_AIS2 has an index
// but no row, so T_NMEA_pInitPortInfo returns nullptr for it and its slot stays empty.
const NMEA_PORT_INITIALIZATION_DATA s_aInitializationData[] = {
    {ID_NMEA2K_GPS, NMEA_PORT_TYPE_NMEA2K, 0, 0, 0, 0, P_NMEA2K_GPS, 0},
    {ID_INTERNAL_GPS, NMEA_PORT_TYPE_SERIAL, 1, 38400, Q_RECEIVE_UART1, Q_TRANSMIT_UART1, P_INTERNAL_GPS, FCID("GPSI")},
    {ID_EXTERNAL_GPS, NMEA_PORT_TYPE_SERIAL, 2, 38400, Q_RECEIVE_UART2, Q_TRANSMIT_UART2, P_EXTERNAL_GPS, FCID("GPSE")},
    {ID_NETWORK_GPS, NMEA_PORT_TYPE_NETWORK, 0, 0, 0, 0, P_NETWORK_GPS, 0},
    {ID_GATEWAY_ATTACHED_GPS, NMEA_PORT_TYPE_GATEWAY, 0, 0, 0, 0, P_GATEWAY_ATTACHED_GPS, FCID("GPSG")},
    {ID_REMOTE_EXTERNAL_GPS, NMEA_PORT_TYPE_GATEWAY, 0, 0, 0, 0, P_REMOTE_EXTERNAL_GPS, FCID("GPSX")},
    {ID_REMOTE_INTERNAL_GPS, NMEA_PORT_TYPE_GATEWAY, 0, 0, 0, 0, P_REMOTE_INTERNAL_GPS, FCID("GPSR")},
    {ID_EXTERNAL_AIS, NMEA_PORT_TYPE_SERIAL, 3, 4800, Q_RECEIVE_UART3, 0, P_HIGHEST, 0},
};

// The settings the task declares, with their defaults.
struct SETTING {
  FOURCHARID id;
  U32 u32Default;
  DATA_TYPE type;
  DB_TEXT_TABLE text;
};
// The defaults are written as a whole by s_vWriteSettings: at start with P_DEFAULT_SETTING, and on
// CMD_ID_RESET_POS with P_NORMAL. A setting added here takes part in both.
const SETTING s_aSettings[] = {
    {FCID("SNOE"), FALSE, D_UNKNOWN, nullptr},       {FCID("SNGE"), TRUE, D_UNKNOWN, nullptr},
    {FCID("SNNE"), TRUE, D_UNKNOWN, nullptr},        {FCID("SNTP"), NMEA_TALKER_ID_IN, D_UNKNOWN, nullptr},
    {FCID("SVGD"), FALSE, D_UNKNOWN, GPS_Diagnostic_View},
    {FCID("SGPP"), ID_AUTO_SELECT, D_UNKNOWN, nullptr},
    {FCID("SNAM"), AUTO_MODE, D_UNKNOWN, nullptr},   {FCID("SLBL"), TRUE, D_UNKNOWN, nullptr},
    {FCID("SAIS"), FALSE, D_UNKNOWN, nullptr},       {FCID("STCL"), 300, D_TIME, nullptr},
    {FCID("SCHO"), 0, D_SIGNED32, nullptr},          {FCID("SNHL"), FALSE, D_UNKNOWN, nullptr},
    {FCID("GPSC"), 6, D_UNKNOWN, nullptr},           {FCID("SGPO"), UBLOX_INTERNAL_GPS_5HZ, D_UNKNOWN, nullptr},
    {FCID("SGSC"), FALSE, D_UNKNOWN, nullptr},
};

// Slots are indexed by PORT_INDEX and stay null until T_NMEA_pInitPortInfo fills them. The table
// owns the ports and what hangs from them; s_vResetPort frees them, so pointers handed out by
// T_NMEA_pPortAt end with T_NMEA_vReset.
NMEA_PORT_INFO* s_NMEAPortInfo[PORT_INDEX_MAX] = {};
// Indexed by UART channel 0 to 2. The AIS row uses port 3 and so has no entry here, hence the
// checks for a channel below 3 wherever the array is reached by a port number.
PORT_SCAN_STATUS s_aPortStatusArray[3] = {};
// A copy of CCST that can lag behind the database, since it follows by message. Code that must
// know the state at this moment fetches CCST itself, as the SNOE branch and s_vRunSystem do.
std::atomic<U32> s_u32SystemState{1};
U32 s_u32SGPP = ID_AUTO_SELECT;
std::atomic<NMEA_TALKER_ID_TYPE> s_eNmeaTalkerId{NMEA_TALKER_ID_IN};
BOOLEAN s_sbNmeaOutOn = FALSE;
U32 s_U32UbloxGPSFreq = UBLOX_INTERNAL_GPS_5HZ;
// Input is ignored from the start until s_vRunSystem clears the flag, and it stays ignored in the
// simulation and POS run states. The value is handed to T_NMEA_vHandleReceive at each call.
std::atomic<BOOLEAN> s_bIgnoreInput{TRUE};
std::atomic<BOOLEAN> s_bEchoReceivedData{FALSE};
TIMER_INFO* s_pNMEATimer = nullptr;
AISPOOL s_aAisDB;
U32 s_u32DataBoxOption = 0;
BOOLEAN s_bDiagMode = FALSE;
// Holds the user's SVGD while the diagnostic run state forces the view on. It means something only
// while s_bDiagMode is TRUE.
U32 s_u32SavedSVGD = FALSE;
std::atomic<U32> s_u32LastInitRequest{0};
int s_nPortScanTicks = 0;
BOOLEAN s_bScanTimedOut = FALSE;
// Tells "no request yet" from a request made at tick 0, so the first call of
// T_NMEA_bInitRequestAllowed passes whatever the timer reads.
std::atomic<bool> s_bInitRequested{false};
// The first five slots are fixed. SEMA_NMEA_DETECTED fills slots 5 and 6, SEMA_OPEN_GPS_CHANNEL
// fills slot 7, and T_NMEA_vReset clears everything from slot 5 on. Channel 2 and 3 bytes do not
// wake the task until their slots are filled here or by the timer handler, which is given the list
// too.
SEMA s_aWaitList[10] = {SEMA_MBOX_NMEA, SEMA_OPEN_GPS_CHANNEL, SEMA_TIMER_NMEA, SEMA_QUEUE_RX1, SEMA_NMEA_DETECTED,
                        0,              0,                     0,               0,              0};

// The latest NMEA 2000 GPS values and which of time, position, heading and speed were seen.
struct NMEA2K_GPS_DATA {
  // Time, date and position are kept as finished sentence text that ends in its own comma, such as
  // "123456,". The formats in s_vNmea2k therefore put no separator after them.
  char acTime[40];
  char acDate[40];
  char acPosition[48];
  U32 u32FixIndicator;
  float fHeading;
  float fSpeed;
  float fHDOP;
  float fAltitude;
  U32 u32Mask;
};
constexpr U32 N2K_DATE = 0x0001;
constexpr U32 N2K_POSITION = 0x0010;
constexpr U32 N2K_HEADING = 0x0100;
constexpr U32 N2K_SPEED = 0x1000;
// HDOP and altitude are not required: until they arrive their fields go out as 0.0.
constexpr U32 N2K_ALL = N2K_DATE | N2K_POSITION | N2K_HEADING | N2K_SPEED;
NMEA2K_GPS_DATA s_n2k;

// The noreturn promise rests on U_RESET_vReset not coming back, so callers need no path for going
// on after a failure.
[[noreturn]] void s_vFatal(int line, const char* text) {
  ERROR_error(__FILE__, line, text);
  U_RESET_vReset(FALSE, FALSE);
}

// An index outside the table and a slot not yet set up both give nullptr, so one null check by the
// caller covers both.
NMEA_PORT_INFO* s_pPort(PORT_INDEX eIndex) { return eIndex >= 0 && eIndex < PORT_INDEX_MAX ? s_NMEAPortInfo[eIndex] : nullptr; }

// The message is handled only after the current one is finished, and T_NMEA_vHandleMessage then
// disposes of it. It must therefore come from the heap, not from the caller's stack.
void s_vPostToSelf(void* pMessage) { L_MBOX_Send(M_NMEA, pMessage, NORMAL_PRIORITY, 0); }

// Asks for the sentence set-up of the connected serial ports to be run again for a view. Going
// through the mailbox lets a caller change a baud rate first, in the same message, and have the
// sentences set up afterwards.
void s_vPostRate(S32 eView) {
  auto* pMessage = static_cast<GPS_RATE_MSG*>(H_MEMORY_pvCalloc(1, sizeof(GPS_RATE_MSG)));
  pMessage->header.Cmd = CMD_ID_NMEA_GPS_RATE;
  pMessage->eView = eView;
  s_vPostToSelf(pMessage);
}

void s_vWriteSettings(U32 u32Priority) {
  for (const SETTING& s : s_aSettings) {
    H_DATABASE_bUpdateEverythingU32(s.id, s.u32Default, u32Priority, s.type, s.text, DB_NEVER_EXPIRES);
  }
}

// The array parameter accepts only four-character literals (five bytes with the terminator), so an
// id of another length does not compile. On a failed or invalid read the default is returned,
// whatever the fetch left in value; pbRead tells that case from a stored value that equals the
// default.
U32 s_u32Fetch(const char (&id)[5], U32 u32Default, BOOLEAN* pbRead = nullptr) {
  U32 value = u32Default;
  BOOLEAN bValid = FALSE;
  const BOOLEAN bRead = H_DATABASE_bFetchU32(FCID(id), &value, &bValid, nullptr) && bValid;
  if (pbRead != nullptr) *pbRead = bRead;
  return bRead ? value : u32Default;
}

// A null port or one without a UART is passed over silently. Callers rely on this and hand in the
// result of s_pPort unchecked, as the CHDR branch does.
void s_vTransmit(NMEA_PORT_INFO* pPort, const char* pcData, int nSize) {
  if (pPort == nullptr || pPort->pSerialInfo == nullptr) return;
  INSTRUMENTS_SEAM(U_UART_bTransmitData)(pPort->pSerialInfo->u8Port, pcData, nSize);
}

// ---- GPS source choice and its menu

void s_vApplySourceChoice(U32 u32Choice) {
  s_u32SGPP = u32Choice;
  const struct {
    PORT_INDEX eIndex;
    U32 u32Priority;
  } defaults[] = {{PORT_INDEX_NMEA2K_GPS, P_NMEA2K_GPS},
                  {PORT_INDEX_NETWORK_GPS, P_NETWORK_GPS},
                  {PORT_INDEX_EXTERNAL_GPS, P_EXTERNAL_GPS},
                  {PORT_INDEX_INTERNAL_GPS, P_INTERNAL_GPS}};
  // The usual priorities are put back first, so that an earlier override does not survive a new
  // choice. Going from external to internal, the external port returns to P_EXTERNAL_GPS before
  // the internal one gets P_SELECTED_GPS_OVERRIDE.
  for (const auto& d : defaults) {
    if (NMEA_PORT_INFO* pPort = s_pPort(d.eIndex)) pPort->GPSWritePriority = d.u32Priority;
  }
  // The range test relies on the numeric order of GPS_SOURCE_ID. A choice outside it, or one whose
  // port is not set up, ends with just the usual priorities in force.
  if (u32Choice < ID_NETWORK_GPS || u32Choice > ID_EXTERNAL_AIS2) return;
  NMEA_PORT_INFO* pPort = T_NMEA_pPortOfSource(static_cast<GPS_SOURCE_ID>(u32Choice));
  if (pPort == nullptr) return;
  pPort->GPSWritePriority = P_SELECTED_GPS_OVERRIDE;
  BOOLEAN bRead = FALSE;
  const U32 u32State = s_u32Fetch("CCST", 0, &bRead);
  // The forced CGPS entry normally lapses after GPS_TIMEOUT_S unless it is written again. In
  // simulation and POS it is made permanent. If CCST cannot be read, the short life applies.
  const U32 u32TimeOut =
      bRead && (u32State == RUN_STATE_SIMULATION || u32State == RUN_STATE_POS) ? DB_NEVER_EXPIRES : GPS_TIMEOUT_S;
  H_DATABASE_bUpdateEverythingU32(FCID("CGPS"), static_cast<U32>(pPort->eSourceID), P_SELECTED_GPS_OVERRIDE, D_UNKNOWN,
                                  nullptr, u32TimeOut);
}

void s_vRegenerateSourceMenu(void) {
  static const DB_TEXT_TABLE s_choiceTexts[] = {Auto, External_GPS, Internal_GPS};
  static const U32 s_choiceValues[] = {ID_AUTO_SELECT, ID_EXTERNAL_GPS, ID_INTERNAL_GPS};
  DB_TEXT_TABLE texts[3];
  U32 values[3];
  U32 u32Count = 0;
  // The first choice is always Auto; the others are added only while their status entry is
  // non-zero, with text and value kept at the same position. With GPSE 0 and GPSI 1 the menu gets
  // {Auto, Internal_GPS}, the values {ID_AUTO_SELECT, ID_INTERNAL_GPS} and a count of 2.
  texts[u32Count] = s_choiceTexts[0];
  values[u32Count++] = s_choiceValues[0];
  if (s_u32Fetch("GPSE", 0) != 0) {
    texts[u32Count] = s_choiceTexts[1];
    values[u32Count++] = s_choiceValues[1];
  }
  if (s_u32Fetch("GPSI", 0) != 0) {
    texts[u32Count] = s_choiceTexts[2];
    values[u32Count++] = s_choiceValues[2];
  }
  // The old item is removed before the network test. A unit that has joined a network thus loses
  // the menu, and one that has not gets it again with the present choices.
  INSTRUMENTS_SEAM(U_MENU_bUnregisterMainMenuItem)(GPS_Receiver_Override, Nav);
  BOOLEAN bLink = FALSE;
  BOOLEAN bValid = FALSE;
  const bool bOnNetwork = (H_DATABASE_bFetchBoolean(FCID("SFEF"), &bLink, &bValid, nullptr) && bValid && bLink) ||
                          INSTRUMENTS_SEAM(T_ETHERNET_bIsAddressReady)();
  if (bOnNetwork) return;
  INSTRUMENTS_SEAM(U_MENU_bRegisterMainSelectorMenu)(GPS_Receiver_Override, Nav, MENU_GPS_RECEIVER_OVERRIDE, FCID("SGPP"), u32Count,
                                       texts, values, M_ADVANCED);
}

// ---- Receiver commands of the task

void s_vSendGlonass(BOOLEAN bOn) {
  U8 frame[T_NMEA_GNSS_FRAME_SIZE];
  T_NMEA_vGnssFrame(bOn, frame);
  for (PORT_INDEX eIndex : {PORT_INDEX_INTERNAL_GPS, PORT_INDEX_EXTERNAL_GPS}) {
    NMEA_PORT_INFO* pPort = s_pPort(eIndex);
    // The frame is a u-blox one, so ports with another receiver, or none detected, are left out.
    if (pPort == nullptr || pPort->eGPSType != GPS_TYPE_UBLOX) continue;
    s_vTransmit(pPort, reinterpret_cast<const char*>(frame), sizeof(frame));
    T_NMEA_vSleep(10);
  }
}

// The checksum is written into pcText itself, so the caller must pass a writable buffer with room
// for it. The length is measured afterwards because the text may have changed.
void s_vSendSentence(NMEA_PORT_INFO* pPort, char* pcText, size_t size) {
  T_NMEA_u8AppendChecksum(pcText, size);
  s_vTransmit(pPort, pcText, static_cast<int>(strlen(pcText)));
}

// A factory reset of the internal receiver when the unit enters the in-line test.
void s_vInlineTestReset(void) {
  NMEA_PORT_INFO* pPort = s_pPort(PORT_INDEX_INTERNAL_GPS);
  // T_NMEA_bInitRequestAllowed is asked last because asking uses up the gate: a unit without a
  // serial internal port must not block the next real request for a second.
  if (pPort == nullptr || pPort->ePortType != NMEA_PORT_TYPE_SERIAL || !T_NMEA_bInitRequestAllowed()) return;
  if (pPort->eGPSType == GPS_TYPE_NAVMAN) {
    T_NMEA_vTransmitNavmanInitialization(NMEA_RESET_FACTORY, pPort);
  } else if (pPort->eGPSType == GPS_TYPE_COMPASS) {
    // A compass gets no reset command; its GPSC setting is brought to 0 instead. The default of 1
    // makes an unreadable entry count as non-zero, so it is written as well.
    if (s_u32Fetch("GPSC", 1) != 0) {
      H_DATABASE_bUpdateEverythingU32(FCID("GPSC"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    }
  } else {
    T_NMEA_vTransmitUBloxInitialization(NMEA_RESET_FACTORY, pPort);
  }
}

// Applies one changed database entry, chosen by its four-character id; ids without a branch are
// ignored. It runs on the NMEA task from T_NMEA_vHandleMessage, so a slow branch such as SGPO
// holds up the other messages and the receive queues.
void s_vNewData(const MESSAGE_NEW_DATA* pData) {
  const FOURCHARID id = pData->FourCharId;
  const U32 u32Value = pData->dbValue.u32Val;
  if (id == FCID("GPSI") || id == FCID("GPSE") || id == FCID("SFEF")) {
    s_vRegenerateSourceMenu();
  } else if (id == FCID("SGPP")) {
    s_vApplySourceChoice(u32Value);
  } else if (id == FCID("SNOE")) {
    // The flag is stored before the port checks below, so the choice is recorded even when the
    // port's rate has to be left alone.
    s_sbNmeaOutOn = u32Value != 0 ? TRUE : FALSE;
    NMEA_PORT_INFO* pPort = s_pPort(PORT_INDEX_EXTERNAL_GPS);
    // While PC Connect holds the port (the run state as it is now, not the copy, which may not
    // have seen it yet) its rate and queues are left alone: a purge would drop the PC's bytes.
    if (s_u32SystemState.load() == RUN_STATE_INLINE_TEST || s_u32Fetch("CCST", 0) == RUN_STATE_PC_CONNECT ||
        pPort == nullptr || pPort->pSerialInfo == nullptr ||
        pPort->pSerialInfo->u8Port != 2 || pPort->eGPSType == GPS_TYPE_COMPASS) {
      return;
    }
    // Both branches set up the sentences after the rate change, although the calls stand in a
    // different order: the rate message waits in the mailbox until this one is done. Output on
    // means 4800 baud, off means 38400.
    if (s_sbNmeaOutOn) {
      s_vPostRate(-3);
      T_NMEA_vChangeBaudRate(4800, pPort);
    } else {
      T_NMEA_vChangeBaudRate(38400, pPort);
      pPort->eSentenceRate = NMEA_SENTENCE_RATE_CHART;
      s_vPostRate(-3);
    }
  } else if (id == FCID("SNTP")) {
    // Any value other than NMEA_TALKER_ID_GP counts as IN, so a bad stored number cannot reach the
    // talker id.
    s_eNmeaTalkerId.store(u32Value == NMEA_TALKER_ID_GP ? NMEA_TALKER_ID_GP : NMEA_TALKER_ID_IN);
  } else if (id == FCID("SDBO")) {
    s_u32DataBoxOption = u32Value;
  } else if (id == FCID("SCCG")) {
    s_vPostRate(-3);
  } else if (id == FCID("CVEW")) {
    s_vPostRate(pData->dbValue.s32Val);
    T_NMEA_vSendDataModeRequest();  // the GPS server in use follows the view
  } else if (id == FCID("CCST")) {
    // The exchange yields the old state in the same step as it stores the new one, so the factory
    // reset runs on entry only: 4 to 9 resets the receiver, a repeated 9 does not.
    const U32 u32Old = s_u32SystemState.exchange(u32Value);
    if (u32Value == RUN_STATE_INLINE_TEST && u32Old != RUN_STATE_INLINE_TEST) s_vInlineTestReset();
  } else if (id == FCID("SGPO")) {
    // The new rate is stored before the receiver is set up again, so that code asking
    // T_NMEA_u32UbloxGPSFreq during the set-up gets the new value.
    s_U32UbloxGPSFreq = u32Value;
    NMEA_PORT_INFO* pPort = s_pPort(PORT_INDEX_INTERNAL_GPS);
    if (pPort == nullptr) return;
    T_NMEA_vTransmitUBloxInitialization(NMEA_RESET_HOT, pPort);
    T_NMEA_vSetupUBloxSentences(pPort);
    char acText[24] = "$PUBX,04*XX";
    s_vSendSentence(pPort, acText, sizeof(acText));
    T_NMEA_vSleep(100);
  } else if (id == FCID("SGSC")) {
    s_vSendGlonass(u32Value != 0 ? TRUE : FALSE);
  } else if (id == FCID("CHDR")) {
    // Values outside 1 to 10 are dropped. A value of 10 gives "$DUVO153,10*XX" before the checksum
    // is put in.
    if (u32Value < 1 || u32Value > 10) return;
    char acText[32];
    snprintf(acText, sizeof(acText), "$DUVO153,%u*XX", static_cast<unsigned>(u32Value));
    s_vSendSentence(s_pPort(PORT_INDEX_EXTERNAL_GPS), acText, sizeof(acText));
  } else if (id == FCID("IERD")) {
    if (INSTRUMENTS_SEAM(T_ETHERNET_bIsAddressReady)()) T_NMEA_SetupNetworkInterface();
  }
}

// ---- Run state

void s_vRegisterSetupMenus(void) {
  static const DB_TEXT_TABLE s_offOn[] = {Off, On};
  // The same 0 and 1 serve all four menus, so each text pair must stand in the order of the stored
  // numbers: the second text, such as On or Rate_10Hz, belongs to 1.
  static const U32 s_values[] = {0, 1};
  static const DB_TEXT_TABLE s_talkers[] = {Talker_IN, Talker_GP};
  static const DB_TEXT_TABLE s_rates[] = {Rate_5Hz, Rate_10Hz};
  INSTRUMENTS_SEAM(U_MENU_bRegisterMainSelectorMenu)(NMEA_0183_Output, menu_text::Setup, MENU_NMEA_OUTPUT, FCID("SNOE"), 2, s_offOn,
                                       s_values, M_ADVANCED);
  INSTRUMENTS_SEAM(U_MENU_bRegisterMainSelectorMenu)(Configure_NMEA_Talker_ID, menu_text::Setup, MENU_NMEA_TALKER_ID, FCID("SNTP"),
                                       2, s_talkers, s_values, M_ADVANCED);
  INSTRUMENTS_SEAM(U_MENU_bRegisterMainSelectorMenu)(GPS_Output, menu_text::Setup, MENU_GPS_OUTPUT, FCID("SGPO"), 2, s_rates,
                                       s_values, M_ADVANCED);
  INSTRUMENTS_SEAM(U_MENU_bRegisterMainSelectorMenu)(GPS_GLONASS, menu_text::Setup, MENU_GPS_GLONASS, FCID("SGSC"), 2, s_offOn,
                                       s_values, M_ADVANCED);
}

// The receiver on a port is told to output NMEA at 38400 baud.
void s_vSwitchToNmea(NMEA_PORT_INFO* pPort) {
  if (pPort == nullptr || pPort->pSerialInfo == nullptr) return;
  // The UART is set first because the switch frame has to leave at 38400. The port's recorded
  // nBaudRate is not changed here; s_vRunSystem applies it again afterwards.
  U_UART_bChangeBaudRate(pPort->pSerialInfo->u8Port, 38400);
  T_NMEA_vSendSirfSwitchFrame(pPort);
}

// Brings the task into service once the run state is known: receivers first, then the timer, menus
// and views. T_NMEA_vStart must have run before, since the ports and the timer come from there.
void s_vRunSystem(void) {
  BOOLEAN bRead = FALSE;
  const U32 u32Stored = s_u32Fetch("CCST", 0, &bRead);
  // An unreadable CCST leaves the state held so far in force.
  if (bRead) s_u32SystemState.store(u32Stored);
  const U32 u32State = s_u32SystemState.load();
  const bool bSendFrames = u32State != RUN_STATE_POS && u32State != RUN_STATE_BURN_IN;
  NMEA_PORT_INFO* pInternal = s_pPort(PORT_INDEX_INTERNAL_GPS);
  NMEA_PORT_INFO* pExternal = s_pPort(PORT_INDEX_EXTERNAL_GPS);
  if (bSendFrames) s_vSwitchToNmea(pInternal);
  if (pInternal != nullptr && pInternal->pSerialInfo != nullptr) {
    T_NMEA_vChangeBaudRate(pInternal->pSerialInfo->nBaudRate, pInternal);
  }
  // In these three states the external port is not opened for NMEA, so neither its rate nor its
  // queues are touched. In PC Connect, for example, the port carries the PC's bytes.
  if (u32State != RUN_STATE_POS && u32State != RUN_STATE_PC_CONNECT && u32State != RUN_STATE_INLINE_TEST) {
    U_UART_bRegisterForChannel(2, 0, -1);
    // Signalled by hand so that T_NMEA_vHandleSemaphore adds the receive queues of channels 2 and
    // 3 to the wait list without waiting for a first "$" or "!".
    L_SEMA_Signal(SEMA_NMEA_DETECTED);
    if (bSendFrames) s_vSwitchToNmea(pExternal);
    if (pExternal != nullptr && pExternal->pSerialInfo != nullptr) {
      T_NMEA_vChangeBaudRate(pExternal->pSerialInfo->nBaudRate, pExternal);
    }
  }
  // T_NMEA_vStart only allocates the timer. It starts here, so T_NMEA_vHandleTimer does not run on
  // its ticks before CMD_ID_RUN_SYSTEM.
  if (s_pNMEATimer != nullptr) L_TIMER_Start(s_pNMEATimer, TIMER_PERIOD_MS, TIMER_PERIOD_MS, SEMA_TIMER_NMEA);
  s_nPortScanTicks = PORT_SCAN_TICKS;
  // This must come after the rate changes above, or they would overwrite the 4800 baud. All three
  // channels are then marked locked.
  if (u32State == RUN_STATE_BURN_IN || u32State == RUN_STATE_POS) {
    for (U8 u8Channel = 0; u8Channel < 3; u8Channel++) {
      U_UART_bChangeBaudRate(u8Channel, 4800);
      s_aPortStatusArray[u8Channel].bLocked = TRUE;
    }
  }
  s_vRegisterSetupMenus();
  H_DATABASE_bRegisterForDataWithConditions(FCID("SGSC"), M_NMEA, TRUE, FALSE, FALSE);
  // Simulation and POS keep s_bIgnoreInput TRUE, so receiver input stays shut out, and
  // SEMA_GPS_DETECTED is signalled without a receiver having been found. The other states open the
  // input instead.
  if (u32State == RUN_STATE_SIMULATION || u32State == RUN_STATE_POS) {
    INSTRUMENTS_SEAM(U_VIEW_bRegisterLayer)(T_NMEA_vDrawDiagnosticView, DIAGNOSTIC_GPS_CARTOGRAPHY, USED_BY_NONE, 0, FCID("SVGD"),
                              FALSE, Playback, Simulation, nullptr);
    INSTRUMENTS_SEAM(U_VIEW_bRegisterLayer)(T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView, INFO_GPS_DIAGNOSTIC_LAYER,
                              DIAGNOSTIC_GPS_CARTOGRAPHY, 0, 0, TRUE, nullptr, nullptr, nullptr);
    L_SEMA_Signal(SEMA_GPS_DETECTED);
  } else {
    s_bIgnoreInput.store(FALSE);
  }
  if (u32State == RUN_STATE_DIAGNOSTIC) {
    // The user's setting is read before it is overwritten; CMD_ID_SHUTDOWN writes it back.
    s_u32SavedSVGD = s_u32Fetch("SVGD", FALSE);
    s_bDiagMode = TRUE;
    H_DATABASE_bUpdateEverythingU32(FCID("SVGD"), TRUE, P_NORMAL, D_UNKNOWN, GPS_Diagnostic_View, DB_NEVER_EXPIRES);
  }
}

// ---- NMEA 2000 GPS values become sentences of the NMEA 2000 port


void s_vNmea2k(const NMEA2K_MESSAGE* pMessage) {
  // Each message updates one part of s_n2k, and nothing is sent until all four mask bits are set.
  // Speed, heading and position give 0x1110 and send nothing; the date makes 0x1111 and sends. The
  // mask is not cleared afterwards, so from then on every accepted value, HDOP and altitude
  // included, produces a new pair of sentences.
  const FOURCHARID id = pMessage->fcid;
  if (id == FCID("ISOG")) {
    s_n2k.fSpeed = pMessage->dbdata.fVal;
    s_n2k.u32Mask |= N2K_SPEED;
  } else if (id == FCID("IHDG")) {
    s_n2k.fHeading = pMessage->dbdata.fVal;
    s_n2k.u32Mask |= N2K_HEADING;
  } else if (id == FCID("ILTD")) {
    float fLatitude = 0.0f;
    float fLongitude = 0.0f;
    // The message's own value is not used: latitude and longitude are fetched together, so that
    // they form a pair.
    if (!INSTRUMENTS_SEAM(T_ETHBCAST_bFetctNMEA2kPosition)(&fLatitude, &fLongitude) ||
        !T_NMEA_bFormatPosition(fLatitude, fLongitude, s_n2k.acPosition, sizeof(s_n2k.acPosition))) {
      s_n2k.u32Mask &= ~N2K_POSITION;  // no position: no sentence until a good one arrives
      return;
    }
    s_n2k.u32Mask |= N2K_POSITION;
  } else if (id == FCID("IDTM")) {
    const time_t seconds = static_cast<time_t>(pMessage->dbdata.u32Val);
    struct tm local;
    if (localtime_r(&seconds, &local) == nullptr) return;
    snprintf(s_n2k.acTime, sizeof(s_n2k.acTime), "%02d%02d%02d,", local.tm_hour, local.tm_min, local.tm_sec);
    // tm_mon counts from 0 and tm_year from 1900. 5 March 2024 has tm_mon 2 and tm_year 124, which
    // gives "050324,".
    snprintf(s_n2k.acDate, sizeof(s_n2k.acDate), "%02d%02d%02d,", local.tm_mday, local.tm_mon + 1,
             (local.tm_year + 1900 - 2000) % 100);
    s_n2k.u32Mask |= N2K_DATE;
  } else if (id == FCID("IHDP")) {
    s_n2k.fHDOP = pMessage->dbdata.fVal;
    // The fix indicator stays 0 until the first HDOP value arrives.
    s_n2k.u32FixIndicator = 2;
  } else if (id == FCID("IALT")) {
    s_n2k.fAltitude = pMessage->dbdata.fVal;
  } else {
    return;
  }
  if ((s_n2k.u32Mask & N2K_ALL) != N2K_ALL) return;
  NMEA_PORT_INFO* pPort = s_pPort(PORT_INDEX_NMEA2K_GPS);
  char acGGA[160];
  char acRMC[160];
  char acHDOP[16];
  char acAltitude[16];
  snprintf(acHDOP, sizeof(acHDOP), "%3.1f", static_cast<double>(s_n2k.fHDOP));
  snprintf(acAltitude, sizeof(acAltitude), "%3.1f", static_cast<double>(s_n2k.fAltitude));
  // With time "123456,", position "4807.0380,N,01131.0000,E,", HDOP 0.9 and altitude 545.4 this
  // gives "NMGGA,123456,4807.0380,N,01131.0000,E,2,00,0.9,545.4,M,,0,0000*55". There is no leading
  // "$".
  snprintf(acGGA, sizeof(acGGA), "NMGGA,%s%s%u,%s,%s,%s,M,%s,0,%s*55", s_n2k.acTime, s_n2k.acPosition,
           static_cast<unsigned>(s_n2k.u32FixIndicator), "00", acHDOP, acAltitude, "", "0000");
  // RMC carries speed in knots, while the database value is in the internal unit.
  const double knots = dConvertFromInternal(s_n2k.fSpeed, D_SPEED, U_KNOTS);
  snprintf(acRMC, sizeof(acRMC), "NMRMC,%sA,%s%3.1f,%3.1f,%s,*55", s_n2k.acTime, s_n2k.acPosition, knots,
           static_cast<double>(s_n2k.fHeading), s_n2k.acDate);
  // The values go through the same parser as received sentences, with the NMEA 2000 port as their
  // source, so that port's write priority goes with them.
  T_NMEA_vParseSentence(acGGA, pPort);
  T_NMEA_vParseSentence(acRMC, pPort);
  char acSatellites[6][100] = {};
  if (INSTRUMENTS_SEAM(U_NMEA_Adaptor_bFetchSatellites)(acSatellites[0], acSatellites[1], acSatellites[2], acSatellites[3],
                                           acSatellites[4], acSatellites[5])) {
    for (char* pcText : acSatellites) {
      // The last byte is forced to zero so that a text filling all 100 bytes still ends. The array
      // starts zeroed, so lines that were not filled fail the test for 'N' and are skipped.
      pcText[sizeof(acSatellites[0]) - 1] = '\0';
      if (pcText[0] == 'N') T_NMEA_vParseSentence(pcText, pPort);
    }
  }
}

// ---- E-fuse programming of the internal receiver

// The answer of the receiver: the first UBX frame after the command, class 0x05 (id 1
// acknowledged, 0 refused) for the message 06 41.
enum class EfuseAnswer { NONE, ACK, NAK, GIVE_UP };

struct EFUSE_FRAMER {
  int nState = 0;  // 0 sync 1, 1 sync 2, 2 class, 3 id, 4 length 1, 5 length 2, 6 payload, 7 ck A, 8 ck B
  // Set at the first 0xB5 and not cleared again: a further 0xB5 found while looking for a frame
  // start ends the attempt. A new command therefore needs a new framer.
  bool bFrameBegun = false;
  U8 au8Frame[NMEA_SENTENCE_SIZE];
  int nCount = 0;
  U32 u32Length = 0;
  U8 a = 0;
  U8 b = 0;
};

// Takes one received byte and answers NONE until a decision falls. An acknowledgement of the
// message 06 41 is B5 62 05 01 02 00 06 41 4F 78: class and id lead to state 4, the length is 2,
// and the two payload bytes name the acknowledged message.
EfuseAnswer s_eEfuseByte(EFUSE_FRAMER& f, U8 c) {
  auto fold = [&f](U8 x) {
    // The 8-bit UBX checksum: a sums the bytes, b sums the values of a, both wrapping at 256. Over
    // 05 01 02 00 06 41 a ends at 0x4F and b at 0x78.
    f.a = static_cast<U8>(f.a + x);
    f.b = static_cast<U8>(f.b + f.a);
  };
  switch (f.nState) {
    case 0:
      if (c != 0xB5) return EfuseAnswer::NONE;
      if (f.bFrameBegun) return EfuseAnswer::GIVE_UP;  // only the first frame is examined
      f.bFrameBegun = true;
      f.nCount = 0;
      f.au8Frame[f.nCount++] = c;
      f.nState = 1;
      return EfuseAnswer::NONE;
    case 1:
      f.nState = c == 0x62 ? 2 : 0;
      f.au8Frame[f.nCount++] = c;
      f.a = f.b = 0;
      return EfuseAnswer::NONE;
    case 2:
      f.nState = c == 0x05 ? 3 : 0;
      break;
    case 3:
      f.nState = c == 0x00 || c == 0x01 ? 4 : 0;
      break;
    case 4:
      f.u32Length = c;
      f.nState = 5;
      break;
    case 5:
      f.u32Length |= static_cast<U32>(c) << 8;
      // The 8 extra bytes are the six before the payload and the two checksum bytes. A frame that
      // would not fit au8Frame is dropped here, before any payload is stored. Length 0 skips state
      // 6, which would otherwise take a checksum byte for payload.
      f.nState = f.u32Length + 8 > NMEA_SENTENCE_SIZE ? 0 : (f.u32Length == 0 ? 7 : 6);
      break;
    case 6:
      // nCount does not yet include this byte. With length 2 the second payload byte arrives at
      // nCount 7, and 7 + 1 equals 2 + 6, so the checksum comes next.
      if (static_cast<U32>(f.nCount + 1) == f.u32Length + 6) f.nState = 7;
      break;
    case 7:
      // States 7 and 8 store their byte and return before the common end, because the checksum
      // bytes must not enter the running sum.
      f.au8Frame[f.nCount++] = c;
      f.nState = 8;
      return EfuseAnswer::NONE;
    case 8: {
      f.au8Frame[f.nCount++] = c;
      f.nState = 0;
      const U8* p = f.au8Frame;
      log_me("Got Checksum B 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x\n", p[0], p[1], p[2], p[3],
             p[4], p[5], f.nCount > 6 ? p[6] : 0, f.nCount > 7 ? p[7] : 0, p[f.nCount - 2], p[f.nCount - 1]);
      log_me("pRxParse->cRunningChecksumB 0x%x, pRxParse->cGivenChecksumB 0x%x\n", f.b, c);
      // The length test stands before p[6] and p[7], so those bytes are looked at only when the
      // frame has them. A frame with a wrong sum, or about another message, is no answer, and the
      // wait goes on.
      if (p[f.nCount - 2] != f.a || c != f.b || f.u32Length < 2 || p[6] != 0x06 || p[7] != 0x41) {
        return EfuseAnswer::NONE;
      }
      return p[3] == 0x01 ? EfuseAnswer::ACK : EfuseAnswer::NAK;
    }
    default:
      f.nState = 0;
      return EfuseAnswer::NONE;
  }
  // Common end for class, id, length and payload bytes: stored and summed while the frame is still
  // wanted, dropped once the state has gone back to 0.
  if (f.nState != 0) {
    f.au8Frame[f.nCount++] = c;
    fold(c);
  }
  return EfuseAnswer::NONE;
}

// Sends the program command and waits for the answer. The result is 0 without a serial port or
// when the port is not online, 1 when the command was refused, given up on or not answered in
// time, and 2 when it was acknowledged and the receiver was started again.
U32 s_u32ProgramEfuse(void) {
  static const U8 s_au8Program[20] = {0xB5, 0x62, 0x06, 0x41, 0x0C, 0x00, 0x00, 0x00, 0x03, 0x1F,
                                      0xC6, 0xFF, 0xB0, 0xDD, 0xFF, 0x76, 0xF2, 0xFF, 0x2D, 0xE7};
  static const U8 s_au8Reset[12] = {0xB5, 0x62, 0x06, 0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x64};
  NMEA_PORT_INFO* pPort = s_pPort(PORT_INDEX_INTERNAL_GPS);
  if (pPort == nullptr || pPort->pSerialInfo == nullptr) return 0;
  s_vTransmit(pPort, reinterpret_cast<const char*>(s_au8Program), sizeof(s_au8Program));
  log_me("Sending Program command\n");
  T_NMEA_vSleep(10);
  if (pPort->eState != NMEA_STATE_ONLINE) return 0;
  // A receiver that never answers is given up on after T_NMEA_EFUSE_WAIT_MS.
  EFUSE_FRAMER framer;
  for (U32 u32Poll = 0; u32Poll < T_NMEA_EFUSE_WAIT_MS / 10; u32Poll++) {
    U16 element = 0;
    // The bytes are taken straight from the receive queue, so they do not pass through
    // T_NMEA_vHandleReceive. The task is held here for the whole wait.
    while (L_QUEUE_Get(pPort->pSerialInfo->RxDataQueue, &element) == lsSUCCESS) {
      switch (s_eEfuseByte(framer, static_cast<U8>(element & 0xFF))) {
        case EfuseAnswer::NONE:
          continue;
        case EfuseAnswer::GIVE_UP:
          return 1;
        case EfuseAnswer::NAK:
          log_me("Got Program NAK \n");
          return 1;
        case EfuseAnswer::ACK:
          log_me("Got Program ACK \n");
          log_me("Sending Reset command\n");
          s_vTransmit(pPort, reinterpret_cast<const char*>(s_au8Reset), sizeof(s_au8Reset));
          U_UART_bChangeBaudRate(pPort->pSerialInfo->u8Port, 9600);
          // Bytes queued before the change to 9600 baud no longer apply. The port is then marked
          // offline, so that T_NMEA_vInitializeGPS starts from a port that counts as not yet
          // heard.
          L_QUEUE_Purge(pPort->pSerialInfo->TxDataQueue);
          L_QUEUE_Purge(pPort->pSerialInfo->RxDataQueue);
          pPort->eState = NMEA_STATE_OFFLINE;
          pPort->bSentenceReceived = FALSE;
          T_NMEA_vInitializeGPS(NMEA_RESET_NONE, pPort);
          return 2;
      }
    }
    T_NMEA_vSleep(10);
  }
  return 1;
}

// Turns a request of the wireless remote into a sentence for the external port and mails the
// sentence's checksum back. A value of 10 with the baud rate type gives "$DUVO128,0a*" before the
// checksum. An unknown type, or no external serial port, gets no answer.
void s_vBluetoothRemote(const MSG_BLUETOOTH_REMOTE_GENERIC* pMessage) {
  NMEA_PORT_INFO* pPort = s_pPort(PORT_INDEX_EXTERNAL_GPS);
  if (pPort == nullptr || pPort->pSerialInfo == nullptr) return;
  const char* pcFormat = nullptr;
  switch (pMessage->eMsgtype) {
    case BLUETOOTH_TYPE_STATUS:
      pcFormat = "$DUVO127,%02x*";
      break;
    case BLUETOOTH_TYPE_SET_MODE:
      pcFormat = "$DUVO126,%02x*";
      break;
    case BLUETOOTH_TYPE_BAUDRATE:
      pcFormat = "$DUVO128,%02x*";
      break;
    case BLUETOOTH_TYPE_POLLINGRATE:
      pcFormat = "$DUVO129,%02x*";
      break;
    default:
      return;  // the wireless remote sends no other kind
  }
  char acText[32];
  snprintf(acText, sizeof(acText), pcFormat, pMessage->u8Value);
  const U8 u8Sum = T_NMEA_u8AppendChecksum(acText, sizeof(acText));
  s_vTransmit(pPort, acText, static_cast<int>(strlen(acText)));
  auto* pAnswer = static_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(H_MEMORY_pvCalloc(1, sizeof(MSG_BLUETOOTH_REMOTE_GENERIC)));
  pAnswer->header.Cmd = CMD_ID_BLUETOOTH_REMOTE_RX;
  pAnswer->eMsgtype = BLUETOOTH_TYPE_CHECKSUM;
  pAnswer->u8Value = u8Sum;
  L_MBOX_Send(M_BT_REMOTE, pAnswer, NORMAL_PRIORITY, 0);
}

// Frees the port with the parts it owns; parts never allocated are null, which delete accepts. The
// caller must clear the table slot afterwards, as T_NMEA_vReset does.
void s_vResetPort(NMEA_PORT_INFO* pPort) {
  if (pPort == nullptr) return;
  delete pPort->pSerialInfo;
  delete pPort->pRxParseInfo;
  delete[] pPort->pnSatsInUse;
  delete pPort;
}

std::atomic<void (*)(U32)> s_pfnSleep{L_CLOCK_Sleep};

}  // namespace

// A null argument brings L_CLOCK_Sleep back, so the stored pointer is never null and T_NMEA_vSleep
// can call it unchecked.
void T_NMEA_vSetSleep(void (*pfnSleep)(U32 u32Ticks)) { s_pfnSleep.store(pfnSleep != nullptr ? pfnSleep : L_CLOCK_Sleep); }
void T_NMEA_vSleep(U32 u32Ticks) { s_pfnSleep.load()(u32Ticks); }

// ---- Public

PORT_INDEX T_NMEA_ePortIndex(GPS_SOURCE_ID eSourceID) {
  switch (eSourceID) {
    case ID_NETWORK_GPS:
      return PORT_INDEX_NETWORK_GPS;
    case ID_GATEWAY_ATTACHED_GPS:
      return PORT_INDEX_GATEWAY_GPS;
    case ID_EXTERNAL_GPS:
      return PORT_INDEX_EXTERNAL_GPS;
    case ID_INTERNAL_GPS:
      return PORT_INDEX_INTERNAL_GPS;
    case ID_REMOTE_EXTERNAL_GPS:
      return PORT_INDEX_REMOTE_EXTERNAL_GPS;
    case ID_REMOTE_INTERNAL_GPS:
      return PORT_INDEX_REMOTE_INTERNAL_GPS;
    case ID_NMEA2K_GPS:
      return PORT_INDEX_NMEA2K_GPS;
    case ID_EXTERNAL_AIS:
      return PORT_INDEX_EXTERNAL_AIS;
    case ID_EXTERNAL_AIS2:
      return PORT_INDEX_EXTERNAL_AIS2;
    default:
      return PORT_INDEX_INVALID;
  }
}

AISPOOL* T_NMEA_pAisPool(void) { return &s_aAisDB; }

NMEA_PORT_INFO* T_NMEA_pPortOfSource(GPS_SOURCE_ID eSourceID) { return s_pPort(T_NMEA_ePortIndex(eSourceID)); }

// Puts a port into its starting state. A second call reuses the existing objects, so pointers to
// the port stay valid while its contents start afresh. Returns nullptr for a source without an
// index or a table row.
NMEA_PORT_INFO* T_NMEA_pInitPortInfo(GPS_SOURCE_ID eSourceID) {
  const PORT_INDEX eIndex = T_NMEA_ePortIndex(eSourceID);
  if (eIndex == PORT_INDEX_INVALID) return nullptr;
  const NMEA_PORT_INITIALIZATION_DATA* pRow = nullptr;
  for (const NMEA_PORT_INITIALIZATION_DATA& row : s_aInitializationData) {
    if (row.eSourceID == eSourceID) pRow = &row;
  }
  if (pRow == nullptr) return nullptr;
  // A reference to the slot itself, so the new port is entered in the table by the assignment
  // below.
  NMEA_PORT_INFO*& pPort = s_NMEAPortInfo[eIndex];
  if (pPort == nullptr) pPort = new NMEA_PORT_INFO();
  const bool bSerial = pRow->ePortType == NMEA_PORT_TYPE_SERIAL;
  if (bSerial) {
    if (pPort->pSerialInfo == nullptr) pPort->pSerialInfo = new NMEA_SERIAL_INFO();
    if (pPort->pRxParseInfo == nullptr) pPort->pRxParseInfo = new RX_PARSE_INFO();
  }
  pPort->eState = NMEA_STATE_OFFLINE;
  pPort->eGPSType = GPS_TYPE_DISCONNECTED;
  pPort->ePortType = pRow->ePortType;
  pPort->eSentenceRate = NMEA_SENTENCE_RATE_UNKNOWN;
  pPort->eSourceID = pRow->eSourceID;
  pPort->GPSWritePriority = pRow->GPSWritePriority;
  pPort->fcidGPSStatus = pRow->fcidGPSStatus;
  pPort->bDataReceived = FALSE;
  pPort->bSentenceReceived = FALSE;
  pPort->bBinaryMsgReceived = FALSE;
  pPort->bRemoteHeard = FALSE;
  pPort->bConfiguredNavmanSBAS = FALSE;
  pPort->bChannelIsAIS = FALSE;
  BOOLEAN bCalculate = FALSE;
  // T_NMEA_vStart writes the SCCG default before it sets up the first port so that this fetch
  // finds a value.
  H_DATABASE_bFetchBoolean(FCID("SCCG"), &bCalculate, nullptr, nullptr);
  pPort->bCalculateCOG = bCalculate ? TRUE : FALSE;
  pPort->bReceivedVELNED = FALSE;
  pPort->fLastCOG = 0.0f;
  pPort->nDataTimeout = 0;
  pPort->nStateTimeout = 0;
  pPort->nWarmStarts = 0;
  pPort->u32PFI = 0;
  pPort->fPositionError = 0.0f;
  delete[] pPort->pnSatsInUse;
  pPort->pnSatsInUse = nullptr;
  pPort->RMC_Lat = pPort->RMC_Lon = pPort->RMC_pre_Lat = pPort->RMC_pre_Lon = 0.0;
  if (bSerial) {
    NMEA_SERIAL_INFO* pSerial = pPort->pSerialInfo;
    pSerial->u8Port = pRow->u8PortNumber;
    pSerial->nBaudRate = pRow->nBaudRate;
    pSerial->nNewBaudRate = pRow->nBaudRate;
    pSerial->RxDataQueue = pRow->RxDataQueue;
    pSerial->TxDataQueue = pRow->TxDataQueue;
    pSerial->u8BaudRateIndex = 0;
    pSerial->u8BaudShiftCounter = 0;
    *pPort->pRxParseInfo = RX_PARSE_INFO{};
    pPort->pRxParseInfo->eReceiveState = WAITING_DOLLAR;
    if (pRow->u8PortNumber < 3) s_aPortStatusArray[pRow->u8PortNumber] = PORT_SCAN_STATUS{};
  }
  return pPort;
}

U32 T_NMEA_u32SystemState(void) { return s_u32SystemState.load(); }
void T_NMEA_vSetSystemState(U32 u32State) { s_u32SystemState.store(u32State); }
BOOLEAN T_NMEA_bEchoReceivedData(void) { return s_bEchoReceivedData.load(); }
BOOLEAN T_NMEA_bIgnoreInput(void) { return s_bIgnoreInput.load(); }
NMEA_TALKER_ID_TYPE T_NMEA_eTalkerId(void) { return s_eNmeaTalkerId.load(); }
// The read-only view of a channel's scan status; T_NMEA_pPortScanStatusToChange gives the writable
// one. Both return nullptr for channel 3 and above.
const PORT_SCAN_STATUS* T_NMEA_pPortScanStatus(U8 u8Channel) {
  return u8Channel < 3 ? &s_aPortStatusArray[u8Channel] : nullptr;
}
PORT_SCAN_STATUS* T_NMEA_pPortScanStatusToChange(U8 u8Channel) {
  return u8Channel < 3 ? &s_aPortStatusArray[u8Channel] : nullptr;
}
int T_NMEA_nPortScanTicks(void) { return s_nPortScanTicks; }
void T_NMEA_vSetPortScanTicks(int nTicks) { s_nPortScanTicks = nTicks; }
BOOLEAN T_NMEA_bScanTimedOut(void) { return s_bScanTimedOut; }
void T_NMEA_vSetScanTimedOut(BOOLEAN bTimedOut) { s_bScanTimedOut = bTimedOut; }
SEMA* T_NMEA_pWaitList(void) { return s_aWaitList; }
const TIMER_INFO* T_NMEA_pTimer(void) { return s_pNMEATimer; }

U32 T_NMEA_u32UbloxGPSFreq(void) { return s_U32UbloxGPSFreq; }
void T_NMEA_vRegenerateGPSSourcePriorityMenu(void) { s_vRegenerateSourceMenu(); }
U32 T_NMEA_u32AppliedSourceChoice(void) { return s_u32SGPP; }

// Writes "ddmm.mmmm,N,dddmm.mmmm,E," with the final comma: 48.1173 and 11.516667 become
// "4807.0380,N,01131.0000,E,". Returns false for a value that is not finite or out of range, and
// for a buffer too small; the text takes 25 characters and its terminator.
bool T_NMEA_bFormatPosition(double dLatitude, double dLongitude, char* pcText, size_t size) {
  if (!std::isfinite(dLatitude) || !std::isfinite(dLongitude) || fabs(dLatitude) > 90.0 || fabs(dLongitude) > 180.0) {
    return false;
  }
  // Minutes are rounded to the four decimals sent; 59.99995 and above carry into the degrees.
  auto split = [](double dDegrees, int* pnDegrees, double* pdMinutes) {
    // One unit is a ten-thousandth of a minute, 1/600000 of a degree. Rounding before the split is
    // what makes the carry work: 12.99999999 becomes 7800000 units, hence 13 degrees 0.0000, not
    // 12 degrees 60.0000.
    const double dTenThousandths = std::round(fabs(dDegrees) * 600000.0);
    *pnDegrees = static_cast<int>(dTenThousandths / 600000.0);
    *pdMinutes = (dTenThousandths - *pnDegrees * 600000.0) / 10000.0;
  };
  int latDeg = 0;
  int lonDeg = 0;
  double latMin = 0.0;
  double lonMin = 0.0;
  split(dLatitude, &latDeg, &latMin);
  split(dLongitude, &lonDeg, &lonMin);
  const int n = snprintf(pcText, size, "%02d%07.4f,%c,%03d%07.4f,%c,", latDeg, latMin, dLatitude < 0 ? 'S' : 'N',
                         lonDeg, lonMin, dLongitude < 0 ? 'W' : 'E');
  return n > 0 && static_cast<size_t>(n) < size;
}
NMEA_PORT_INFO* T_NMEA_pPortAt(PORT_INDEX eIndex) { return s_pPort(eIndex); }
BOOLEAN T_NMEA_bNmeaOutputOn(void) { return s_sbNmeaOutOn; }
void T_NMEA_vSetIgnoreInput(BOOLEAN bIgnore) { s_bIgnoreInput.store(bIgnore); }

// Lets one request through per INIT_GATE_MS. After a grant at 5000 ms, a call at 5600 is refused
// and one at 6000 passes. A refusal does not move the stored time, so steady asking cannot hold
// the gate shut. Asking is itself the request: call it only when the initialization will follow.
BOOLEAN T_NMEA_bInitRequestAllowed(void) {
  const U32 u32Now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  if (s_bInitRequested.load() && H_TICK_u32ElapsedTime(s_u32LastInitRequest.load(), u32Now) < INIT_GATE_MS) {
    return FALSE;
  }
  s_bInitRequested.store(true);
  s_u32LastInitRequest.store(u32Now);
  return TRUE;
}

void T_NMEA_vStart(void) {
  // The update reports TRUE when the entry was already there, which here means that another task
  // holds the NMEA mailbox name.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TNME"), M_NMEA, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    s_vFatal(__LINE__, "Somebody else registered the NMEA Task Mailbox");
  }
  // The defaults come before the registrations and fetches below, so those find an entry for each
  // setting in the table.
  s_vWriteSettings(P_DEFAULT_SETTING);
  for (FOURCHARID id : {FCID("SGPP"), FCID("SNOE"), FCID("SNTP")}) {
    H_DATABASE_bRegisterForDataWithConditions(id, M_NMEA, TRUE, FALSE, TRUE);
  }
  for (FOURCHARID id : {FCID("CCST"), FCID("SFEF"), FCID("IERD")}) {
    H_DATABASE_bRegisterForDataWithConditions(id, M_NMEA, TRUE, FALSE, FALSE);
  }
  // Saved choices take effect at once, not only when the user changes them again.
  s_u32SGPP = s_u32Fetch("SGPP", ID_AUTO_SELECT);
  s_sbNmeaOutOn = s_u32Fetch("SNOE", FALSE) != 0 ? TRUE : FALSE;
  s_eNmeaTalkerId.store(s_u32Fetch("SNTP", NMEA_TALKER_ID_IN) == NMEA_TALKER_ID_GP ? NMEA_TALKER_ID_GP
                                                                                    : NMEA_TALKER_ID_IN);
  s_u32SystemState.store(s_u32Fetch("CCST", 1));
  if (INSTRUMENTS_SEAM(T_ETHERNET_bIsAddressReady)()) T_NMEA_SetupNetworkInterface();
  H_DATABASE_bRegisterForDataWithConditions(FCID("CVEW"), M_NMEA, TRUE, FALSE, FALSE);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SCCG"), TRUE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bRegisterForDataWithConditions(FCID("SCCG"), M_NMEA, TRUE, FALSE, FALSE);

  T_NMEA_pInitPortInfo(ID_NMEA2K_GPS);
  T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
  // Both receiver statuses start at 0, so the source menu offers just Auto until a receiver is
  // found.
  H_DATABASE_bUpdateEverythingU32(FCID("GPSI"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_UART_bAllocateChannel(1);
  // Three first characters are watched for on channel 2: "=" opens the pass-through to the
  // internal receiver, while "$" and "!" report NMEA input and bring the channel's queue into the
  // wait list.
  U_UART_bRegisterForChannel(2, '=', SEMA_OPEN_GPS_CHANNEL);
  H_DATABASE_bRegisterForDataWithConditions(FCID("GPSI"), M_NMEA, TRUE, TRUE, FALSE);

  T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  H_DATABASE_bUpdateEverythingU32(FCID("GPSE"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_UART_bRegisterForChannel(2, '$', SEMA_NMEA_DETECTED);
  H_DATABASE_bRegisterForDataWithConditions(FCID("GPSE"), M_NMEA, TRUE, TRUE, FALSE);

  T_NMEA_pInitPortInfo(ID_NETWORK_GPS);
  T_NMEA_pInitPortInfo(ID_EXTERNAL_AIS);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SITP"), FALSE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_UART_bRegisterForChannel(2, '!', SEMA_NMEA_DETECTED);
  U_UART_bRegisterForChannel(3, '!', SEMA_NMEA_DETECTED);  // no channel 3: the client refuses it

  INSTRUMENTS_SEAM(ais_InitStruct)(&s_aAisDB);
  for (PORT_SCAN_STATUS& status : s_aPortStatusArray) status = PORT_SCAN_STATUS{};
  s_bScanTimedOut = FALSE;
  H_DATABASE_bRegisterForDataWithConditions(FCID("GPSC"), M_NMEA, TRUE, TRUE, FALSE);

  s_U32UbloxGPSFreq = s_u32Fetch("SGPO", s_U32UbloxGPSFreq);
  H_DATABASE_bRegisterForDataWithConditions(FCID("SGPO"), M_NMEA, TRUE, FALSE, TRUE);
  T_NMEA_vClearEfuseStrings();
  s_u32DataBoxOption = s_u32Fetch("SDBO", s_u32DataBoxOption);
  H_DATABASE_bRegisterForDataWithConditions(FCID("SDBO"), M_NMEA, TRUE, FALSE, FALSE);
  // Must follow the port set-up: T_NMEA_pInitPortInfo writes the priority from the table, which
  // would undo an override made earlier.
  s_vApplySourceChoice(s_u32SGPP);

  s_pNMEATimer = L_TIMER_Allocate();
  if (s_pNMEATimer == nullptr) s_vFatal(__LINE__, "NO TIMER");
}

// Handles one message and disposes of it at the end, so no branch may keep a pointer into it. The
// network messages are the exception and leave by their own return.
void T_NMEA_vHandleMessage(void* pMessage) {
  auto* pGeneric = static_cast<GENERIC_MESSAGE*>(pMessage);
  switch (pGeneric->Cmd) {
    case CMD_ID_SHUTDOWN:
      if (s_bDiagMode) {
        H_DATABASE_bUpdateEverythingU32(FCID("SVGD"), s_u32SavedSVGD, P_NORMAL, D_UNKNOWN, GPS_Diagnostic_View,
                                        DB_NEVER_EXPIRES);
      }
      T_NMEA_vUnregisterForNetworkData();
      break;
    case CMD_ID_NEW_DATA:
      s_vNewData(static_cast<const MESSAGE_NEW_DATA*>(pMessage));
      break;
    case CMD_ID_RESET_POS:
      s_vWriteSettings(P_NORMAL);
      break;
    case CMD_ID_RUN_SYSTEM:
      s_vRunSystem();
      break;
    case CMD_ID_NETWORK_NMEA_MESSAGE: {
      auto* pNetwork = static_cast<NMEA_NETWORK_MESSAGE*>(pMessage);
      if (pNetwork->cpMessage != nullptr) {
        T_NMEA_vParseSentence(pNetwork->cpMessage, s_pPort(PORT_INDEX_NETWORK_GPS));
        // The sentence is a separate allocation and is freed here. The pointer is cleared so that
        // the message does not go to H_MEMORY_vDumpMail with a stale address in it.
        H_MEMORY_vFree(pNetwork->cpMessage);
        pNetwork->cpMessage = nullptr;
      }
      break;
    }
    case CMD_ID_NMEA2K_MESSAGE:
      s_vNmea2k(static_cast<const NMEA2K_MESSAGE*>(pMessage));
      break;
    case CMD_ID_NMEA_GPS_DETECT: {
      NMEA_PORT_INFO* pPort = T_NMEA_pPortOfSource(static_cast<GPS_DETECT_MSG*>(pMessage)->eSourceID);
      if (pPort != nullptr) {
        pPort->bSentenceReceived = TRUE;
        T_NMEA_vGPSDetected(pPort);
      }
      break;
    }
    case CMD_ID_NMEA_GPS_RATE: {
      const S32 eView = static_cast<GPS_RATE_MSG*>(pMessage)->eView;
      for (NMEA_PORT_INFO* pPort : s_NMEAPortInfo) {
        // Ports that are not serial, or on which no receiver has been found, have nothing to set
        // up.
        if (pPort != nullptr && pPort->ePortType == NMEA_PORT_TYPE_SERIAL && pPort->eGPSType != GPS_TYPE_DISCONNECTED) {
          T_NMEA_vSetupSentences(pPort, static_cast<LAYER_ID>(eView));
        }
      }
      break;
    }
    case CMD_ID_NMEA_GPS_RESET: {
      const auto* pReset = static_cast<GPS_RESET_MSG*>(pMessage);
      NMEA_PORT_INFO* pPort = T_NMEA_pPortOfSource(pReset->eSourceID);
      if (pPort != nullptr && pPort->ePortType == NMEA_PORT_TYPE_SERIAL) {
        T_NMEA_vInitializeGPS(pReset->eNMEAReset, pPort);
      }
      break;
    }
    case CMD_ID_PROGRAM_EFUSE:
      // The result 0, 1 or 2 is handed back in the message's own command field, so nothing after
      // this line may read Cmd as a command.
      pGeneric->Cmd = static_cast<CMD_ID>(s_u32ProgramEfuse());
      break;
    case CMD_ID_COMPASS_HDG_RATE:
    case CMD_ID_COMPASS_BAUD_RATE:
    case CMD_ID_COMPASS_PNR_RATE:
    case CMD_ID_COMPASS_TEST_CMD:
    case CMD_ID_COMPASS_MODE_CMD:
      T_NMEA_vHandleCompassCommand(pGeneric->Cmd, static_cast<COMPASS_MSG*>(pMessage)->s32CompassCmd);
      break;
    case CMD_ID_BLUETOOTH_REMOTE_TX:
      s_vBluetoothRemote(static_cast<const MSG_BLUETOOTH_REMOTE_GENERIC*>(pMessage));
      break;
    case CMD_ID_GMSG_RECEIVE:
    case CMD_ID_GMSG_DISCONNECT:
    case CMD_ID_CLIENT_MONITOR_TIMEOUT:
    case CMD_ID_NETWORK_REGISTER_4DATA:
    case CMD_ID_SERVER_MONITOR_TIMEOUT:
      T_NMEA_vHandleNetworkMessage(pMessage);  // the network side disposes of it
      // Returns instead of breaking, since the disposal below would otherwise release the message
      // a second time.
      return;
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMessage);
}

void T_NMEA_vHandleSemaphore(SEMA sema) {
  switch (sema) {
    case SEMA_MBOX_NMEA:
      while (void* pMessage = L_MBOX_Receive(M_NMEA)) T_NMEA_vHandleMessage(pMessage);
      break;
    case SEMA_QUEUE_RX1:
      T_NMEA_vHandleReceive(s_bIgnoreInput.load(), s_pPort(PORT_INDEX_INTERNAL_GPS));
      // What the per-call limit left is taken at the next turn of the loop.
      if (L_QUEUE_Inquire(Q_RECEIVE_UART1) > 0) L_SEMA_Signal(SEMA_QUEUE_RX1);
      break;
    case SEMA_QUEUE_RX2:
      // In pass-through the bytes of channel 2 go unparsed to the internal receiver's transmit
      // queue, so no external sentences are read meanwhile.
      if (s_bEchoReceivedData.load()) {
        U16 element = 0;
        while (L_QUEUE_Get(Q_RECEIVE_UART2, &element) == lsSUCCESS) {
          const U8 c = static_cast<U8>(element & 0xFF);
          (void)L_QUEUE_Put(Q_TRANSMIT_UART1, &c);
        }
      } else {
        T_NMEA_vHandleReceive(s_bIgnoreInput.load(), s_pPort(PORT_INDEX_EXTERNAL_GPS));
        if (L_QUEUE_Inquire(Q_RECEIVE_UART2) > 0) L_SEMA_Signal(SEMA_QUEUE_RX2);
      }
      break;
    case SEMA_QUEUE_RX3:
      T_NMEA_vHandleReceive(s_bIgnoreInput.load(), s_pPort(PORT_INDEX_EXTERNAL_AIS));
      if (L_QUEUE_Inquire(Q_RECEIVE_UART3) > 0) L_SEMA_Signal(SEMA_QUEUE_RX3);
      break;
    case SEMA_NMEA_DETECTED:
      // Writing the slots again on a later signal changes nothing, so repeated detections do no
      // harm.
      s_aWaitList[5] = SEMA_QUEUE_RX2;
      s_aWaitList[6] = SEMA_QUEUE_RX3;
      break;
    case SEMA_OPEN_GPS_CHANNEL: {
      U16 element = 0;
      (void)L_QUEUE_Get(Q_RECEIVE_UART2, &element);  // the "=" that opened the pass-through
      s_bEchoReceivedData.store(TRUE);
      // A slot of its own, so that the pass-through gets its bytes whether or not
      // SEMA_NMEA_DETECTED has been seen.
      s_aWaitList[7] = SEMA_QUEUE_RX2;
      break;
    }
    case SEMA_TIMER_NMEA:
      T_NMEA_vHandleTimer(s_aWaitList);
      break;
    default:
      break;
  }
}

// The task body, which does not return. T_NMEA_vStart must finish before the first wait, because
// the handlers use the ports and the timer it creates.
void T_NMEA_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_NMEA_vMain", static_cast<long>(syscall(SYS_gettid)));
  T_NMEA_vStart();
  for (;;) T_NMEA_vHandleSemaphore(L_SEMA_WaitMultiple(s_aWaitList));
}

// Frees the ports and the timer and puts the state back to its starting values. Nothing here takes
// a lock, so the task loop must not be running at the same time.
void T_NMEA_vReset(void) {
  for (NMEA_PORT_INFO*& pPort : s_NMEAPortInfo) {
    s_vResetPort(pPort);
    pPort = nullptr;
  }
  for (PORT_SCAN_STATUS& status : s_aPortStatusArray) status = PORT_SCAN_STATUS{};
  s_u32SystemState.store(1);
  s_u32SGPP = ID_AUTO_SELECT;
  s_eNmeaTalkerId.store(NMEA_TALKER_ID_IN);
  s_sbNmeaOutOn = FALSE;
  s_U32UbloxGPSFreq = UBLOX_INTERNAL_GPS_5HZ;
  s_bIgnoreInput.store(TRUE);
  s_bEchoReceivedData.store(FALSE);
  if (s_pNMEATimer != nullptr) {
    // Stopped before it is released, so that it cannot go on signalling SEMA_TIMER_NMEA after it
    // is given back.
    L_TIMER_Stop(s_pNMEATimer);
    L_TIMER_Release(s_pNMEATimer);
    s_pNMEATimer = nullptr;
  }
  s_u32DataBoxOption = 0;
  s_bDiagMode = FALSE;
  s_u32SavedSVGD = FALSE;
  // Clearing the flag is enough to open the gate; the stored time is not looked at while the flag
  // is false.
  s_bInitRequested.store(false);
  s_nPortScanTicks = 0;
  s_bScanTimedOut = FALSE;
  for (int i = 5; i < 10; i++) s_aWaitList[i] = 0;
  s_n2k = NMEA2K_GPS_DATA{};
  T_NMEA_vResetParser();
  T_NMEA_vResetGps();
  T_NMEA_vClearEfuseStrings();
  T_NMEA_vResetDetection();
  T_NMEA_vResetOutput();
  T_NMEA_vResetCompass();
}
