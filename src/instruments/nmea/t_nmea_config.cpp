// Receiver configuration commands of the NMEA task (see t_nmea_config.h).

#include "instruments/nmea/t_nmea_config.h"

#include <cstdio>
#include <cstring>

#include "instruments/instruments_seams.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_queue.h"
#include "gfx/view/u_view.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_receive.h"
#include "instruments/nmea/t_nmea_net.h"

namespace {

// Builds and sends the commands that tell a GPS receiver which sentences to give, how often, and
// how to search for satellites. T_NMEA_vSetupSentences picks a sentence set from the view and the
// port's use, stores it in the port and passes on to the routine for the receiver type, which
// reads it back from there. The initialization routines send a reset where asked, then the
// sentence set, then the remaining settings. Frame builders write into the caller's buffer and
// return 0 when it does not fit. Sleeps between commands pace the receiver, so these calls block
// their thread.
constexpr U8 SERIAL_CHANNEL_EXTERNAL = 2;
constexpr U32 RUN_STATE_INLINE_TEST = 9;

// While TRUE, AUTO_MODE sends nothing. A cold start sets it, as does the one switch to high
// sensitivity after a fix; a fixed mode sent at start-up or T_NMEA_vClearStartupAutoModeFix clears
// it.
BOOLEAN s_bStartupAutoModeFix = FALSE;

// The length is passed explicitly because binary frames may contain zero bytes.
void s_vSend(U8 u8Channel, const void* pData, size_t nSize) {
  INSTRUMENTS_SEAM(U_UART_bTransmitData)(u8Channel, static_cast<const char*>(pData), static_cast<int>(nSize));
}

// A text command: the checksum goes over "*XX", CR LF follow.
void s_vSendText(U8 u8Channel, char* pcText, size_t nSize) {
  // The whole buffer size is passed, not the text length, since the text grows by CR LF.
  T_NMEA_u8AppendChecksum(pcText, nSize);
  s_vSend(u8Channel, pcText, strlen(pcText));
}

// The 64 bytes hold a payload of up to 56, as framing takes 8; a longer one yields 0 and nothing
// is sent.
void s_vSendUbx(U8 u8Channel, U8 u8Class, U8 u8Id, const U8* pu8Payload, U16 u16Length) {
  U8 au8Frame[64];
  const size_t n = T_NMEA_nUbxFrame(u8Class, u8Id, pu8Payload, u16Length, au8Frame, sizeof(au8Frame));
  if (n != 0) s_vSend(u8Channel, au8Frame, n);
}

// An item that cannot be fetched counts as false.
BOOLEAN s_bItemTrue(const char (&id)[5]) {
  U32 u32Value = 0;
  return H_DATABASE_bFetchU32(FCID(id), &u32Value, nullptr, nullptr) && u32Value != 0 ? TRUE : FALSE;
}

U32 s_u32Item(const char (&id)[5], U32 u32Default) {
  U32 u32Value = u32Default;
  // After a failed fetch the default is returned, whatever the call left in the variable.
  return H_DATABASE_bFetchU32(FCID(id), &u32Value, nullptr, nullptr) ? u32Value : u32Default;
}

// Waits until the channel's transmit queue is empty (polling every 100 ms), then 100 ms more,
// so that a rate change or protocol switch is not applied while the command is still leaving.
// A port that never drains holds the task for 5 s at most.
void s_vWaitTransmitted(const NMEA_SERIAL_INFO* pSerialInfo) {
  for (int step = 0; step < 50 && L_QUEUE_Inquire(pSerialInfo->TxDataQueue) > 0; step++) T_NMEA_vSleep(100);
  T_NMEA_vSleep(100);
}

// Holds up to 32 payload bytes. Unlike s_vSend it returns after waiting for the transmit queue to
// drain.
void s_vSendSirf(const NMEA_SERIAL_INFO* pSerialInfo, const U8* pu8Payload, U16 u16Length) {
  U8 au8Frame[40];
  const size_t n = T_NMEA_nSirfFrame(pu8Payload, u16Length, au8Frame, sizeof(au8Frame));
  if (n == 0) return;
  s_vSend(pSerialInfo->u8Port, au8Frame, n);
  s_vWaitTransmitted(pSerialInfo);
}

// Dereferences without a test, so s_bUsable must have passed first.
U8 s_u8Channel(const NMEA_PORT_INFO* pPort) { return pPort->pSerialInfo->u8Port; }

BOOLEAN s_bUsable(const NMEA_PORT_INFO* pPort) {
  return pPort != nullptr && pPort->pSerialInfo != nullptr ? TRUE : FALSE;
}

// Output rates on the first serial port, as counts of navigation solutions (0 = off).
struct UBLOX_RATES {
  U8 rmc, gga, gsv, gsa, vtg, gll;
};

// The counts depend on the solution rate set in T_NMEA_vTransmitUBloxInitialization. GGA at 10
// with ten solutions a second and GGA at 5 with five both give one sentence a second, while RMC at
// 1 in the chart set comes with every solution.
UBLOX_RATES s_UbloxRates(NMEA_SENTENCE_RATE eRate, BOOLEAN b10Hz) {
  switch (eRate) {
    case NMEA_SENTENCE_RATE_DIAG:
      return b10Hz ? UBLOX_RATES{5, 10, 5, 20, 0, 0} : UBLOX_RATES{5, 5, 10, 10, 0, 0};
    case NMEA_SENTENCE_RATE_TEST:
      return b10Hz ? UBLOX_RATES{5, 10, 5, 20, 0, 0} : UBLOX_RATES{5, 5, 5, 10, 0, 0};
    default:
      return b10Hz ? UBLOX_RATES{1, 10, 0, 0, 0, 0} : UBLOX_RATES{1, 5, 0, 0, 0, 0};
  }
}

// Posted instead of sent, so that T_NMEA_vHandleCompassCommand does the range check and takes the
// sensor's answer off the queue.
void s_vPostCompassMode(COMPASS_MODE eMode) {
  auto* pMessage = static_cast<COMPASS_MSG*>(H_MEMORY_pvCalloc(1, sizeof(COMPASS_MSG)));
  pMessage->header.Cmd = CMD_ID_COMPASS_MODE_CMD;
  pMessage->s32CompassCmd = eMode;
  L_MBOX_Send(M_NMEA, pMessage, NORMAL_PRIORITY, 0);
}

const U8 s_au8ColdStart[] = {0xFF, 0xFF, 0x02, 0x00};
const U8 s_au8Sbas[] = {0x03, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
const U8 s_au8DisableWarnings[] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00};
// The three mode payloads must stay two bytes long: T_NMEA_vTransmitAcquisitionMode sends them
// through a pointer with a fixed length of 2.
const U8 s_au8RxmNormal[] = {0x00, 0x00};
const U8 s_au8RxmFast[] = {0x01, 0x00};
const U8 s_au8RxmHigh[] = {0x02, 0x00};

}  // namespace

size_t T_NMEA_nUbxFrame(U8 u8Class, U8 u8Id, const U8* pu8Payload, U16 u16Length, U8* pu8Frame, size_t nSize) {
  const size_t nFrame = 8 + static_cast<size_t>(u16Length);
  // Checked before the first write, so a refused call leaves the buffer untouched. A null payload
  // is accepted with length 0.
  if (pu8Frame == nullptr || nSize < nFrame || (u16Length != 0 && pu8Payload == nullptr)) return 0;
  pu8Frame[0] = 0xB5;
  pu8Frame[1] = 0x62;
  pu8Frame[2] = u8Class;
  pu8Frame[3] = u8Id;
  // The length goes low byte first, the reverse of T_NMEA_nSirfFrame.
  pu8Frame[4] = static_cast<U8>(u16Length & 0xFF);
  pu8Frame[5] = static_cast<U8>(u16Length >> 8);
  if (u16Length != 0) memcpy(pu8Frame + 6, pu8Payload, u16Length);
  U8 a = 0;
  U8 b = 0;
  // The two running sums cover class, id, length and payload but not the two leading bytes, and
  // wrap at 8 bits. Class 0x06, id 0x41 and no payload give a = 0x47 and b = 0xDB.
  for (size_t i = 2; i < 6 + static_cast<size_t>(u16Length); i++) {
    a = static_cast<U8>(a + pu8Frame[i]);
    b = static_cast<U8>(b + a);
  }
  pu8Frame[nFrame - 2] = a;
  pu8Frame[nFrame - 1] = b;
  return nFrame;
}

void T_NMEA_vGnssFrame(BOOLEAN bGlonass, U8 (&au8Frame)[T_NMEA_GNSS_FRAME_SIZE]) {
  // Switches the GLONASS block alone; the other blocks are fixed.
  const U8 on = bGlonass ? 0x01 : 0x00;
  const U8 au8Payload[44] = {
      0x00, 0x20, 0x20, 0x05,                          // version, hardware and used channels, blocks
      0x00, 0x08, 0x10, 0x00, 0x01, 0x00, 0x01, 0x01,  // GPS on
      0x01, 0x01, 0x03, 0x00, 0x01, 0x00, 0x01, 0x01,  // SBAS on
      0x03, 0x08, 0x10, 0x00, 0x00, 0x00, 0x00, 0x01,  // BeiDou off
      0x05, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01,  // QZSS off
      0x06, 0x08, 0x0E, 0x00, on,   0x00, on,   0x01,  // GLONASS
  };
  // The frame takes 44 + 8 = 52 bytes. T_NMEA_GNSS_FRAME_SIZE must cover that, because the return
  // value is not looked at.
  T_NMEA_nUbxFrame(0x06, 0x3E, au8Payload, sizeof(au8Payload), au8Frame, sizeof(au8Frame));
}

size_t T_NMEA_nSirfFrame(const U8* pu8Payload, U16 u16Length, U8* pu8Frame, size_t nSize) {
  const size_t nFrame = 8 + static_cast<size_t>(u16Length);
  // The length field is limited to 15 bits, hence the refusal above 0x7FFF.
  if (pu8Frame == nullptr || nSize < nFrame || u16Length > 0x7FFF || (u16Length != 0 && pu8Payload == nullptr)) {
    return 0;
  }
  pu8Frame[0] = 0xA0;
  pu8Frame[1] = 0xA2;
  pu8Frame[2] = static_cast<U8>(u16Length >> 8);
  pu8Frame[3] = static_cast<U8>(u16Length & 0xFF);
  U32 u32Sum = 0;
  for (U16 i = 0; i < u16Length; i++) {
    pu8Frame[4 + i] = pu8Payload[i];
    u32Sum += pu8Payload[i];
  }
  // Masking once at the end is enough: 32767 bytes of 255 stay far below the U32 limit. The
  // payload 0x85, 0x01 and five zeros sums to 0x86, so the 15-byte frame ends in 00 86 B0 B3.
  u32Sum &= 0x7FFF;
  pu8Frame[nFrame - 4] = static_cast<U8>(u32Sum >> 8);
  pu8Frame[nFrame - 3] = static_cast<U8>(u32Sum & 0xFF);
  pu8Frame[nFrame - 2] = 0xB0;
  pu8Frame[nFrame - 1] = 0xB3;
  return nFrame;
}

BOOLEAN T_NMEA_bStartupAutoModeFix(void) { return s_bStartupAutoModeFix; }
void T_NMEA_vClearStartupAutoModeFix(void) { s_bStartupAutoModeFix = FALSE; }

// Both items must be present, valid and high enough; "IGSM" at 1 is no fix even when "IPFI" is
// set.
BOOLEAN T_NMEA_bHasFix(void) {
  U32 u32Gsm = 0;
  U32 u32Pfi = 0;
  BOOLEAN bGsmValid = FALSE;
  BOOLEAN bPfiValid = FALSE;
  const bool bGsm = H_DATABASE_bFetchU32(FCID("IGSM"), &u32Gsm, &bGsmValid, nullptr) && bGsmValid && u32Gsm > 1;
  const bool bPfi = H_DATABASE_bFetchU32(FCID("IPFI"), &u32Pfi, &bPfiValid, nullptr) && bPfiValid && u32Pfi != 0;
  return bGsm && bPfi ? TRUE : FALSE;
}

void T_NMEA_vSetupSentences(NMEA_PORT_INFO* pPort, LAYER_ID eView) {
  if (!s_bUsable(pPort) || pPort->eGPSType == GPS_TYPE_DISCONNECTED || pPort->eGPSType == GPS_TYPE_LEGACY) return;
  if (eView == UNKNOWN_VIEW) eView = U_VIEW_eCurrentView();
  // The view decides first; the destination's wish for the diagnostic set counts when neither
  // special view is shown.
  NMEA_SENTENCE_RATE eRate = NMEA_SENTENCE_RATE_CHART;
  if (eView == DIAGNOSTIC_GPS_CARTOGRAPHY) {
    eRate = NMEA_SENTENCE_RATE_DIAG;
  } else if (eView == IN_LINE_TEST_LAYER) {
    eRate = NMEA_SENTENCE_RATE_TEST;
  } else if (T_NMEA_bDestinationWantsDiag(pPort->eSourceID)) {
    eRate = NMEA_SENTENCE_RATE_DIAG;
  }
  // Chosen before the output rule below, so NMEA output by itself does not ask for the compass's
  // diagnostic mode.
  const COMPASS_MODE eCompassMode = eRate == NMEA_SENTENCE_RATE_DIAG ? COMPASS_DIAG_MODE : COMPASS_NORMAL_MODE;
  // With NMEA output on, the external port's receiver gives every sentence the output needs.
  if (s_u8Channel(pPort) == SERIAL_CHANNEL_EXTERNAL && s_bItemTrue("SNOE")) eRate = NMEA_SENTENCE_RATE_DIAG;
  // While the internal receiver's course is to be computed and no velocity message has come yet,
  // the commands are repeated even for an unchanged set.
  const bool bCourseFromVelocity =
      pPort->eSourceID == ID_INTERNAL_GPS && pPort->bCalculateCOG && !pPort->bReceivedVELNED;
  if (eRate == pPort->eSentenceRate && !bCourseFromVelocity) return;
  // Must be stored before the switch, since the receiver routines take the set from the port.
  pPort->eSentenceRate = eRate;
  switch (pPort->eGPSType) {
    case GPS_TYPE_NAVMAN:
      T_NMEA_vSetupNavmanSentences(pPort);
      break;
    case GPS_TYPE_COMPASS:
      s_vPostCompassMode(eCompassMode);
      break;
    case GPS_TYPE_UBLOX:
      T_NMEA_vSetupUBloxSentences(pPort);
      break;
    default:
      break;
  }
}

void T_NMEA_vSetupUBloxSentences(NMEA_PORT_INFO* pPort) {
  if (!s_bUsable(pPort)) return;
  const U8 u8Channel = s_u8Channel(pPort);
  s_vSendUbx(u8Channel, 0x06, 0x41, nullptr, 0);
  T_NMEA_vSleep(30);
  s_vSendUbx(u8Channel, 0x0A, 0x0D, nullptr, 0);
  T_NMEA_vSleep(10);

  const UBLOX_RATES r = s_UbloxRates(pPort->eSentenceRate, T_NMEA_u32UbloxGPSFreq() == UBLOX_INTERNAL_GPS_10HZ);
  const struct {
    const char* pcName;
    U8 u8Rate;
  } sentences[] = {{"RMC", r.rmc}, {"GGA", r.gga}, {"GSV", r.gsv}, {"GSA", r.gsa}, {"VTG", r.vtg}, {"GLL", r.gll}};
  // Rates of 0 are sent too: going from the diagnostic to the chart set has to turn GSV and GSA
  // off.
  for (const auto& s : sentences) {
    char acText[40];
    snprintf(acText, sizeof(acText), "$PUBX,40,%s,0,%d,0,0*XX", s.pcName, s.u8Rate);
    s_vSendText(u8Channel, acText, sizeof(acText));
    T_NMEA_vSleep(10);
  }

  // Every tenth solution in the diagnostic set, otherwise 0, which ends the message when
  // diagnostics are left.
  const U8 au8PosLlh[] = {0x01, 0x02, static_cast<U8>(pPort->eSentenceRate == NMEA_SENTENCE_RATE_DIAG ? 0x0A : 0x00)};
  s_vSendUbx(u8Channel, 0x06, 0x01, au8PosLlh, sizeof(au8PosLlh));
  T_NMEA_vSleep(10);
  // The internal receiver's course comes from its velocity messages when the unit computes it:
  // once a solution for the chart (a set not chosen yet counts as the chart set), five times
  // faster for the diagnostic and test sets.
  U8 u8Velned = 0;
  if (pPort->eSourceID == ID_INTERNAL_GPS && pPort->bCalculateCOG) {
    const bool bFast = pPort->eSentenceRate == NMEA_SENTENCE_RATE_DIAG || pPort->eSentenceRate == NMEA_SENTENCE_RATE_TEST;
    u8Velned = bFast ? 5 : 1;
  }
  // Sent with rate 0 as well, when the unit does not compute the course of this port.
  const U8 au8VelNed[] = {0x01, 0x12, 0x00, u8Velned, 0x00, 0x00};
  s_vSendUbx(u8Channel, 0x06, 0x01, au8VelNed, sizeof(au8VelNed));
  T_NMEA_vSleep(10);
  U8 au8Gnss[T_NMEA_GNSS_FRAME_SIZE];
  T_NMEA_vGnssFrame(s_bItemTrue("SGSC"), au8Gnss);
  // The frame is already complete with its checksum, so it goes out as it is.
  s_vSend(u8Channel, au8Gnss, sizeof(au8Gnss));
  T_NMEA_vSleep(10);
}

void T_NMEA_vTransmitUBloxInitialization(NMEA_RESET eReset, NMEA_PORT_INFO* pPort) {
  if (!s_bUsable(pPort)) return;
  const U8 u8Channel = s_u8Channel(pPort);
  if (eReset == NMEA_RESET_COLD) {
    s_vSendUbx(u8Channel, 0x06, 0x04, s_au8ColdStart, sizeof(s_au8ColdStart));
    // Keeps AUTO_MODE quiet after the cold start, including the call at the end of this routine.
    s_bStartupAutoModeFix = TRUE;
    T_NMEA_vSleep(100);
  }
  // Subject to the unchanged-set test there: with eSentenceRate already right, sentence commands
  // go out only while velocity messages are still awaited.
  T_NMEA_vSetupSentences(pPort, UNKNOWN_VIEW);
  // The period in milliseconds: 0x64 is 100 for ten solutions a second, 0xC8 is 200 for five. Both
  // fit the low byte, so the next byte stays 0.
  const U8 au8Period = T_NMEA_u32UbloxGPSFreq() == UBLOX_INTERNAL_GPS_10HZ ? 0x64 : 0xC8;
  const U8 au8Rate[] = {au8Period, 0x00, 0x01, 0x00, 0x00, 0x00};
  s_vSendUbx(u8Channel, 0x06, 0x08, au8Rate, sizeof(au8Rate));
  T_NMEA_vSleep(100);
  s_vSendUbx(u8Channel, 0x06, 0x16, s_au8Sbas, sizeof(s_au8Sbas));
  T_NMEA_vSleep(100);
  s_vSendUbx(u8Channel, 0x06, 0x02, s_au8DisableWarnings, sizeof(s_au8DisableWarnings));
  T_NMEA_vSleep(10);
  T_NMEA_vTransmitAcquisitionMode(s_u32Item("SNAM", AUTO_MODE), TRUE, u8Channel);
  T_NMEA_vSleep(10);
}

// The fixed modes are sent at start-up and ignored on later calls. AUTO_MODE follows the fix
// instead: normal mode on each call without one, then high sensitivity once.
void T_NMEA_vTransmitAcquisitionMode(U32 u32Mode, BOOLEAN bStartUp, U8 u8Channel) {
  const U8* pu8Mode = nullptr;
  switch (u32Mode) {
    case NORMAL_MODE:
      pu8Mode = s_au8RxmNormal;
      break;
    case FAST_MODE:
      pu8Mode = s_au8RxmFast;
      break;
    case HIGH_SENSITIVITY:
      pu8Mode = s_au8RxmHigh;
      break;
    case AUTO_MODE:
      if (T_NMEA_bHasFix()) {
        // The first later call with a fix sends high sensitivity and sets the flag, so further
        // calls are silent until it is cleared. A start-up call with a fix sends nothing.
        if (!bStartUp && !s_bStartupAutoModeFix) {
          s_vSendUbx(u8Channel, 0x06, 0x11, s_au8RxmHigh, sizeof(s_au8RxmHigh));
          s_bStartupAutoModeFix = TRUE;
        }
      } else if (!s_bStartupAutoModeFix) {
        s_vSendUbx(u8Channel, 0x06, 0x11, s_au8RxmNormal, sizeof(s_au8RxmNormal));
      }
      return;
    default:
      return;  // a stored mode the receiver does not know
  }
  if (!bStartUp) return;
  s_vSendUbx(u8Channel, 0x06, 0x11, pu8Mode, 2);
  // Lets AUTO_MODE act again if it is chosen after a fixed mode.
  s_bStartupAutoModeFix = FALSE;
}

void T_NMEA_vSetupNavmanSentences(NMEA_PORT_INFO* pPort) {
  if (!s_bUsable(pPort)) return;
  const U8 u8Channel = s_u8Channel(pPort);
  NMEA_SENTENCE_RATE eRate = pPort->eSentenceRate;
  BOOLEAN bFix = T_NMEA_bHasFix();
  // With NMEA output on, the slower diagnostic set is used even without a fix.
  if (u8Channel == SERIAL_CHANNEL_EXTERNAL && s_bItemTrue("SNOE")) {
    eRate = NMEA_SENTENCE_RATE_DIAG;
    bFix = TRUE;
  }
  // Comes last, so the in-line test overrides the stored set and the output rule alike.
  if (T_NMEA_u32SystemState() == RUN_STATE_INLINE_TEST) eRate = NMEA_SENTENCE_RATE_TEST;
  // Message numbers: 4 RMC, 0 GGA, 3 GSV, 2 GSA, 5 VTG, 1 GLL, 7.
  static const U8 s_au8Numbers[7] = {4, 0, 3, 2, 5, 1, 7};
  static const U8 s_au8DiagFix[7] = {5, 5, 10, 10, 0, 0, 5};
  // Each rate is a fifth of the one used with a fix: 5 becomes 1 and 10 becomes 2.
  static const U8 s_au8DiagNoFix[7] = {1, 1, 2, 2, 0, 0, 1};
  static const U8 s_au8Test[7] = {5, 5, 5, 10, 0, 0, 5};
  static const U8 s_au8Chart[7] = {1, 5, 0, 0, 0, 0, 0};
  const U8* pu8Rates = s_au8Chart;
  if (eRate == NMEA_SENTENCE_RATE_DIAG) pu8Rates = bFix ? s_au8DiagFix : s_au8DiagNoFix;
  if (eRate == NMEA_SENTENCE_RATE_TEST) pu8Rates = s_au8Test;
  // Number and rate pair by index, so all tables need seven entries in the same order. The first
  // pass of the diagnostic set with a fix sends "$PSRF103,04,00,05,01*XX"; zero rates are sent as
  // well.
  for (int i = 0; i < 7; i++) {
    char acText[40];
    snprintf(acText, sizeof(acText), "$PSRF103,%02d,00,%02d,01*XX", s_au8Numbers[i], pu8Rates[i]);
    s_vSendText(u8Channel, acText, sizeof(acText));
    T_NMEA_vSleep(10);
  }
}

void T_NMEA_vNavmanSwitchToBinary(NMEA_SERIAL_INFO* pSerialInfo) {
  if (pSerialInfo == nullptr) return;
  char acText[40] = "$PSRF100,0,38400,8,1,0*XX";
  s_vSendText(pSerialInfo->u8Port, acText, sizeof(acText));
  // The caller may change its side of the link after this wait, when the text command should have
  // left.
  s_vWaitTransmitted(pSerialInfo);
}

// Sends a binary frame, so it belongs between T_NMEA_vNavmanSwitchToBinary and
// T_NMEA_vNavmanSwitchToNmea.
void T_NMEA_vNavmanSendDgpsSource(NMEA_SERIAL_INFO* pSerialInfo) {
  if (pSerialInfo == nullptr) return;
  // Message 133: DGPS source SBAS, no beacon frequency or bit rate.
  static const U8 s_au8Payload[] = {0x85, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
  s_vSendSirf(pSerialInfo, s_au8Payload, sizeof(s_au8Payload));
}

// The way back to text sentences; the frame is written by T_NMEA_vBuildSirfSwitchFrame and sent
// whole, then awaited like the switch to binary.
void T_NMEA_vNavmanSwitchToNmea(NMEA_SERIAL_INFO* pSerialInfo) {
  if (pSerialInfo == nullptr) return;
  U8 au8Frame[T_NMEA_SIRF_SWITCH_SIZE];
  T_NMEA_vBuildSirfSwitchFrame(au8Frame);
  s_vSend(pSerialInfo->u8Port, au8Frame, sizeof(au8Frame));
  s_vWaitTransmitted(pSerialInfo);
}

void T_NMEA_vTransmitNavmanInitialization(NMEA_RESET eReset, NMEA_PORT_INFO* pPort) {
  if (!s_bUsable(pPort)) return;
  const U8 u8Channel = s_u8Channel(pPort);
  if (eReset == NMEA_RESET_COLD || eReset == NMEA_RESET_FACTORY) {
    char acText[40];
    // The last field tells the resets apart, 4 for cold and 8 for factory; other kinds send no
    // reset command.
    snprintf(acText, sizeof(acText), "$PSRF101,0,0,0,0,0,0,12,%d*XX", eReset == NMEA_RESET_COLD ? 4 : 8);
    s_vSendText(u8Channel, acText, sizeof(acText));
    T_NMEA_vSleep(100);
  }
  T_NMEA_vSetupSentences(pPort, UNKNOWN_VIEW);
  // Goes out for every kind of reset, also when the sentence set above was left unchanged.
  char acText[40] = "$PSRF103,00,6,00,0*XX";
  s_vSendText(u8Channel, acText, sizeof(acText));
  T_NMEA_vSleep(100);
}
