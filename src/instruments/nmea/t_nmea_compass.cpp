// The heading sensor's commands and menus (see t_nmea_compass.h).

#include "instruments/nmea/t_nmea_compass.h"

#include <cstdio>
#include <cstring>

#include "instruments/instruments_seams.h"
#include "board/devices/u_uart.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup_states.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_receive.h"
#include "base/menu_priority.h"
#include "gfx/text/u_wstring.h"

namespace {

// Drives the heading sensor on the external port and the menu entries that go with it. Requests
// are posted to the NMEA task's mailbox, and the command handler checks each value, turns it into
// a "$DUVO" sentence and writes it to the port's UART. The calibration callbacks and the
// identification step write to the port directly instead of posting. Two flags, sensor identified
// and heading menus shown, decide together with "IPCD" when menus are added or removed, so a
// change of the first takes effect once the menu update runs.
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Compass_Calibration_Start = U_WSTRING_ENGLISH_TEXTS("Compass Calibration Start");
TABLE Compass_Calibration_Stop = U_WSTRING_ENGLISH_TEXTS("Compass Calibration Stop");
TABLE Compass_Heading_Rate = U_WSTRING_ENGLISH_TEXTS("Compass Heading Rate");
TABLE Heading_Offset = U_WSTRING_ENGLISH_TEXTS("Heading Offset");
TABLE Heading_Line = U_WSTRING_ENGLISH_TEXTS("Heading Line");
TABLE Pitch = U_WSTRING_ENGLISH_TEXTS("Pitch");
TABLE Roll = U_WSTRING_ENGLISH_TEXTS("Roll");
TABLE Heading = U_WSTRING_ENGLISH_TEXTS("Heading");

constexpr U32 ANSWER_WAIT_TICKS = 10;
// With ANSWER_WAIT_TICKS per try the loop waits at most 300 x 10 = 3000 ticks.
constexpr int STOP_TRIES = 300;  // about 3 s of normal-mode commands without an answer

BOOLEAN s_bcompassIdentified = FALSE;
// Remembers what is registered, so that repeated updates do not add or remove the menus twice.
BOOLEAN s_bCompassMenusOn = FALSE;

// Null when the port has no entry or no serial part; callers must test for it.
NMEA_SERIAL_INFO* s_pSerial() {
  NMEA_PORT_INFO* pPort = T_NMEA_pPortAt(PORT_INDEX_EXTERNAL_GPS);
  return pPort != nullptr ? pPort->pSerialInfo : nullptr;
}

// The format must take exactly one int and end in "*XX" for the checksum. The longest sentence,
// "$DUVO152,38400*XX", has 17 characters, which leaves room in the 32 bytes for CR LF and the
// terminator. Without a serial port the command is dropped silently.
void s_vSend(const char* pcFormat, S32 s32Value) {
  NMEA_SERIAL_INFO* pSerial = s_pSerial();
  if (pSerial == nullptr) return;
  char acText[32];
  snprintf(acText, sizeof(acText), pcFormat, static_cast<int>(s32Value));
  T_NMEA_u8AppendChecksum(acText, sizeof(acText));
  INSTRUMENTS_SEAM(U_UART_bTransmitData)(pSerial->u8Port, acText, static_cast<int>(strlen(acText)));
}

// One character from the sensor within ten ticks; it is taken off the queue (the sensor's
// answer never reaches sentence reception).
bool s_bAnswer() {
  NMEA_SERIAL_INFO* pSerial = s_pSerial();
  if (pSerial == nullptr) return false;
  U16 u16Element = 0;
  // The character's value is not looked at: its arrival alone counts as the answer.
  return L_QUEUE_GetWaitTicks(pSerial->RxDataQueue, &u16Element, ANSWER_WAIT_TICKS) == lsSUCCESS;
}

// The message is zeroed, filled and handed to the mailbox; it is not released here.
void s_vPost(CMD_ID eCmd, S32 s32Value) {
  auto* pMessage = static_cast<COMPASS_MSG*>(H_MEMORY_pvCalloc(1, sizeof(COMPASS_MSG)));
  pMessage->header.Cmd = eCmd;
  pMessage->s32CompassCmd = s32Value;
  L_MBOX_Send(M_NMEA, pMessage, NORMAL_PRIORITY, 0);
}

// Takes one calibration entry away before adding the other, so the tab offers either start or
// stop. With bToStop the start entry goes and the stop entry, with its own callback, takes its
// place.
void s_vSwapCalibrationEntry(bool bToStop) {
  INSTRUMENTS_SEAM(U_MENU_bUnregisterMainMenuItem)(bToStop ? Compass_Calibration_Start : Compass_Calibration_Stop,
                                     menu_text::Accessories);
  INSTRUMENTS_SEAM(U_MENU_bRegisterMainActionMenu)(bToStop ? Compass_Calibration_Stop : Compass_Calibration_Start,
                                     menu_text::Accessories, MENU_COMPASS_CALIBRATION,
                                     bToStop ? T_NMEA_vCompassCalibrationStop : T_NMEA_vCompassCalibrationStart, FALSE,
                                     M_ADVANCED);
}

// Stores the id of one item as the value of another: "BPTH" gets the id of "IPTH", typed D_FCID.
// The array size 5 admits four-character ids plus the terminator.
void s_vSource(const char (&box)[5], const char (&item)[5], DB_TEXT_TABLE pText) {
  H_DATABASE_bUpdateEverythingU32(FCID(box), FCID(item), P_NORMAL, D_FCID, pText, DB_NEVER_EXPIRES);
}

}  // namespace

void T_NMEA_vSetCompassMode(COMPASS_MODE eMode) { s_vPost(CMD_ID_COMPASS_MODE_CMD, eMode); }
void T_NMEA_vSetCompassBaudRate(COMPASS_BAUD eBaud) { s_vPost(CMD_ID_COMPASS_BAUD_RATE, eBaud); }
void T_NMEA_vRunCompassTest(COMPASS_TEST eTest) { s_vPost(CMD_ID_COMPASS_TEST_CMD, eTest); }

// A type other than the two posts nothing. The rate is not checked here: 0 is still posted, and
// the handler then drops it.
void T_NMEA_vSetCompassMsgRate(COMPASS_MSG_TYPE eType, S8 s8RateHz) {
  if (eType == HDG_MSG) {
    s_vPost(CMD_ID_COMPASS_HDG_RATE, s8RateHz);
  } else if (eType == PNR_MSG) {
    s_vPost(CMD_ID_COMPASS_PNR_RATE, s8RateHz);
  }
}

void T_NMEA_vHandleCompassCommand(CMD_ID eCmd, S32 s32Value) {
  switch (eCmd) {
    case CMD_ID_COMPASS_MODE_CMD:
      // The range test relies on the modes being consecutive values from COMPASS_TEST_MODE to
      // COMPASS_ALL_MSG_MODE.
      if (s32Value < COMPASS_TEST_MODE || s32Value > COMPASS_ALL_MSG_MODE) return;
      s_vSend("$DUVO150,%1d*XX", s32Value);
      // Takes one character of the reply off the queue; test mode is left without this wait.
      if (s32Value != COMPASS_TEST_MODE) s_bAnswer();
      break;
    case CMD_ID_COMPASS_HDG_RATE:
      if (s32Value >= 1 && s32Value <= 10) s_vSend("$DUVO153,%d*XX", s32Value);
      break;
    case CMD_ID_COMPASS_PNR_RATE:
      if (s32Value >= 1 && s32Value <= 10) s_vSend("$DUVO154,%d*XX", s32Value);
      break;
    case CMD_ID_COMPASS_TEST_CMD:
      if (s32Value >= TEST_SEND_VERSION && s32Value <= TEST_SEND_CAL_DATA) s_vSend("$DUVO151,%d*XX", s32Value);
      break;
    case CMD_ID_COMPASS_BAUD_RATE: {
      // The rates are not a continuous range, so each permitted value is compared by itself.
      if (s32Value != COMPASS_BAUD_4800 && s32Value != COMPASS_BAUD_9600 && s32Value != COMPASS_BAUD_38400) return;
      // The command has to precede the port change below, because the sensor still listens at the
      // old rate.
      s_vSend("$DUVO152,%d*XX", s32Value);
      NMEA_SERIAL_INFO* pSerial = s_pSerial();
      if (pSerial == nullptr) return;
      // Both rate fields get the value, so that they agree with the rate the UART is set to next.
      pSerial->nBaudRate = s32Value;
      pSerial->nNewBaudRate = s32Value;
      U_UART_bChangeBaudRate(pSerial->u8Port, static_cast<U32>(s32Value));
      break;
    }
    default:
      break;
  }
}

// Test mode comes first and is given ten ticks before the calibration run is requested. No answer
// is awaited, so the good click confirms the request, not the sensor's state.
void T_NMEA_vCompassCalibrationStart(void) {
  s_vSend("$DUVO150,%1d*XX", COMPASS_TEST_MODE);
  T_NMEA_vSleep(10);
  s_vSend("$DUVO151,%d*XX", TEST_RUN_HARD_IRON_CAL);
  s_vSwapCalibrationEntry(true);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NMEA_vCompassCalibrationStop(void) {
  s_vSend("$DUVO151,%d*XX", TEST_STOP_HARD_IRON_CAL);
  T_NMEA_vSleep(500);
  // The sensor's answer proves it is back in normal mode. An unplugged sensor never answers:
  // the menu is given back after about 3 s instead of being held for good.
  bool bAnswered = false;
  // Ends at the first character received. Without a serial port s_bAnswer returns at once, so the
  // tries then pass without waiting.
  for (int nTry = 0; nTry < STOP_TRIES && !bAnswered; nTry++) {
    s_vSend("$DUVO150,%1d*XX", COMPASS_NORMAL_MODE);
    bAnswered = s_bAnswer();
  }
  // Done with or without an answer, so that a calibration can be started again.
  s_vSwapCalibrationEntry(false);
  if (bAnswered) {
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  } else {
    log_me("compass did not answer");
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  }
}

void T_NMEA_vUpdateNavCompassMenus(void) {
  BOOLEAN bTrollingMotorHeading = FALSE;
  H_DATABASE_bFetchBoolean(FCID("IPCD"), &bTrollingMotorHeading, nullptr, nullptr);
  const BOOLEAN bWanted = s_bcompassIdentified || bTrollingMotorHeading ? TRUE : FALSE;
  // Work is done on a change alone: losing the sensor while "IPCD" is true leaves bWanted at TRUE
  // and returns here.
  if (bWanted == s_bCompassMenusOn) return;
  s_bCompassMenusOn = bWanted;
  if (!bWanted) {
    INSTRUMENTS_SEAM(U_MENU_bUnregisterMainMenuItem)(Heading_Offset, nmea_text::Nav);
    INSTRUMENTS_SEAM(U_MENU_bUnregisterMainMenuItem)(Heading_Line, nmea_text::Nav);
    return;
  }
  // The offset runs from -30 to 30 in steps of 1. The array is static, so the pointer handed over
  // stays valid after the return.
  static const MENU_LIMITS s_offsetLimits[2] = {{U_NONE, -30.0f, 30.0f, 1.0f}, {U_NONE, 0.0f, 0.0f, 0.0f}};
  INSTRUMENTS_SEAM(U_MENU_bRegisterMainSliderMenu)(Heading_Offset, nmea_text::Nav, MENU_HEADING_OFFSET, FCID("SCHO"), s_offsetLimits,
                                     nullptr, nullptr, nullptr, M_ADVANCED);
  // Texts and values pair by position, Off with 0 and On with 1; the count 2 passed below must
  // match both arrays.
  static const DB_TEXT_TABLE s_offOn[] = {nmea_text::Off, nmea_text::On};
  static const U32 s_values[] = {0, 1};
  INSTRUMENTS_SEAM(U_MENU_bRegisterMainSelectorMenu)(Heading_Line, nmea_text::Nav, MENU_HEADING_LINE, FCID("SNHL"), 2, s_offOn,
                                       s_values, M_ADVANCED);
  s_vSource("BPTH", "IPTH", Pitch);
  s_vSource("BROL", "IROL", Roll);
  s_vSource("BHDI", "IHDC", Heading);
  // Raised after the three sources are stored, so that whoever waits on it finds them in place.
  L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
}

// The flag is set before the menu update, which reads it. The heading rate of 5 goes to every
// sensor; the rate slider and the calibration entry are added for a super user alone.
void T_NMEA_vCompassIdentified(void) {
  s_bcompassIdentified = TRUE;
  T_NMEA_vUpdateNavCompassMenus();
  s_vSend("$DUVO153,%d*XX", 5);
  BOOLEAN bSuperUser = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SMSU"), &bSuperUser, nullptr, nullptr);
  if (!bSuperUser) return;
  // Starts at the 5 just sent, so the slider shows the rate in use; the NMEA task is then
  // registered for the item.
  H_DATABASE_bUpdateEverythingU32(FCID("CHDR"), 5, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CHDR"), M_NMEA, TRUE, FALSE, FALSE);
  static const MENU_LIMITS s_rateLimits[2] = {{U_NONE, 1.0f, 10.0f, 1.0f}, {U_NONE, 0.0f, 0.0f, 0.0f}};
  INSTRUMENTS_SEAM(U_MENU_bRegisterMainSliderMenu)(Compass_Heading_Rate, menu_text::Accessories, MENU_COMPASS_CALIBRATION,
                                     FCID("CHDR"), s_rateLimits, nullptr, nullptr, nullptr, M_ADVANCED);
  INSTRUMENTS_SEAM(U_MENU_bRegisterMainActionMenu)(Compass_Calibration_Start, menu_text::Accessories, MENU_COMPASS_CALIBRATION,
                                     T_NMEA_vCompassCalibrationStart, FALSE, M_ADVANCED);
}

BOOLEAN T_NMEA_bCompassIdentified(void) { return s_bcompassIdentified; }
BOOLEAN T_NMEA_bCompassMenusOn(void) { return s_bCompassMenusOn; }
// Changes the flag alone; the menus follow at the next T_NMEA_vUpdateNavCompassMenus.
void T_NMEA_vSetCompassIdentified(BOOLEAN bIdentified) { s_bcompassIdentified = bIdentified; }

void T_NMEA_vCompassLost(void) {
  s_bcompassIdentified = FALSE;
  T_NMEA_vUpdateNavCompassMenus();
}

// Clears the flags without unregistering anything, so the next update that wants the menus
// registers them anew.
void T_NMEA_vResetCompass(void) {
  s_bcompassIdentified = FALSE;
  s_bCompassMenusOn = FALSE;
}
