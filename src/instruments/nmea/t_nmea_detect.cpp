// Receiver detection of the NMEA task (see t_nmea_detect.h).

#include "instruments/nmea/t_nmea_detect.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "instruments/instruments_seams.h"
#include "board/devices/u_uart.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "gfx/icons_generated.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "instruments/nmea/t_nmea_compass.h"
#include "instruments/nmea/t_nmea_config.h"
#include "instruments/nmea/t_nmea_output.h"
#include "instruments/nmea/t_nmea_receive.h"
#include "instruments/nmea/t_nmea_diag.h"
#include "ui/info/t_info_layers.h"
#include "ui/menu/u_menu.h"

namespace {

// Finds out which receiver is attached to each NMEA port and keeps that connection alive. On each
// timer tick, T_NMEA_vHandleTimer ages every port's counters and moves the serial ports through a
// state machine: scan the baud rates, identify, configure, stay online, and start over after
// silence. The parsing side reports back through flags in the port record, such as
// bSentenceReceived, and through T_NMEA_vGPSDetected, which clears the data-loss counters and
// refreshes the database items. A channel's lock in its scan status ends the rate search and is
// shared by both sides. T_NMEA_vResetGPS, T_NMEA_vConfigureGPS and T_NMEA_vGPSDetectedByID only
// post messages to the NMEA mailbox.
constexpr U32 RUN_STATE_BURN_IN = 2;
constexpr U32 RUN_STATE_POS = 6;
constexpr U32 RUN_STATE_PC_CONNECT = 8;
constexpr U32 RUN_STATE_INLINE_TEST = 9;
constexpr int RELEASE_TICK = 40;
constexpr U32 ACQUISITION_TICKS = 40;
// The counter is raised before the port's step runs, so "more than 10" means the repeat comes on
// the 11th tick after the state was entered.
constexpr int RETRY_TICKS = 10;      // a step without answer is repeated after more than this
// With the 5.5 s given below for the data-loss count, 11 ticks make one tick half a second.
constexpr int DATA_LOST_TICKS = 11;  // ticks without data before a warm start
constexpr int INTERNAL_SCAN_TICKS = 7;
constexpr U32 GPS_TIMEOUT_S = 4;
// The scan walks this table in order and wraps around: 38400, 9600, 4800, then 38400 again.
constexpr int s_BaudRates[3] = {38400, 9600, 4800};

// Divides the timer for NMEA output: counted down from 2, so output is sent on every second tick
// once no scan period runs.
int s_nTimeDivider = 2;
// Counts ticks up to RELEASE_TICK and then rests at RELEASE_TICK + 1, which makes the release
// check a one-time event.
int s_nTimerCtr = 1;
U32 s_u32AcquisitionTimeOut = ACQUISITION_TICKS;
// Set after the layers, the tab and the source menu have been registered, so that this happens
// once until T_NMEA_vResetDetection.
BOOLEAN s_bGPSDetected = FALSE;
// TRUE while no GPS of a heading sensor is announced in "GPSC". It makes both the announcement and
// the loss handling run once per change instead of on each sentence or tick.
BOOLEAN s_balready_disconnected = TRUE;
BOOLEAN s_bExternalGPSConnected = FALSE;
std::atomic<int (*)(void)> s_pfnRandom{rand};

bool s_bQuietState(U32 u32State) {
  return u32State == RUN_STATE_POS || u32State == RUN_STATE_PC_CONNECT || u32State == RUN_STATE_INLINE_TEST;
}

// The default is returned whenever the read fails, whatever the fetch left in the variable. pbRead
// lets a caller tell an absent item from one that holds the default value.
U32 s_u32Item(const char (&id)[5], U32 u32Default, BOOLEAN* pbRead = nullptr) {
  U32 u32Value = u32Default;
  const BOOLEAN bRead = H_DATABASE_bFetchU32(FCID(id), &u32Value, nullptr, nullptr);
  if (pbRead != nullptr) *pbRead = bRead;
  return bRead ? u32Value : u32Default;
}

void s_vWrite(const char (&id)[5], U32 u32Value, U32 u32Priority, U32 u32TimeOut) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), u32Value, u32Priority, D_UNKNOWN, nullptr, u32TimeOut);
}

// The checksum is put into the caller's buffer in place, so callers pass writable arrays rather
// than literals, and the length is measured only afterwards.
void s_vSendText(NMEA_PORT_INFO* pPort, char* pcText, size_t nSize) {
  T_NMEA_u8AppendChecksum(pcText, nSize);
  INSTRUMENTS_SEAM(U_UART_bTransmitData)(pPort->pSerialInfo->u8Port, pcText, static_cast<int>(strlen(pcText)));
}

PORT_SCAN_STATUS* s_pScanStatus(const NMEA_PORT_INFO* pPort) {
  return T_NMEA_pPortScanStatusToChange(pPort->pSerialInfo->u8Port);
}

// A locked channel keeps its rate, because T_NMEA_vHandleScanBaudRate returns early for it. A port
// without a scan status is left alone.
void s_vLock(const NMEA_PORT_INFO* pPort) {
  if (PORT_SCAN_STATUS* pStatus = s_pScanStatus(pPort)) pStatus->bLocked = TRUE;
}

// Changes of state go through here so that nStateTimeout restarts with them; otherwise the retry
// of the new state would fire on ticks counted in the old one.
void s_vEnter(NMEA_PORT_INFO* pPort, NMEA_STATE eState) {
  pPort->eState = eState;
  pPort->nStateTimeout = 0;
}

// Detection starts again from the offline state with a fresh port.
void s_vReinitialise(NMEA_PORT_INFO* pPort) {
  s_u32AcquisitionTimeOut = ACQUISITION_TICKS;
  T_NMEA_vClearStartupAutoModeFix();
  T_NMEA_pInitPortInfo(pPort->eSourceID);
}

// Asks whether an AIS receiver listens, unless the port already talks or the unit is in a
// state that leaves the ports alone.
void s_vAisPoll(NMEA_PORT_INFO* pPort) {
  // The poll would only disturb a port that already delivers sentences or has a remote on it.
  if (s_bQuietState(s_u32Item("CCST", 0)) || pPort->bSentenceReceived || pPort->bRemoteHeard) return;
  static const char s_acPoll[] = "$PSMT,0,0,0,2,appver,0*28\r\n";
  // The sentence already carries its checksum, so it skips s_vSendText; the -1 keeps the
  // terminating zero off the line.
  INSTRUMENTS_SEAM(U_UART_bTransmitData)(pPort->pSerialInfo->u8Port, s_acPoll, static_cast<int>(sizeof(s_acPoll) - 1));
}

// Moves the channel to a rate and waits until the UART task has done it.
void s_vSetChannelRate(U8 u8Channel, int nBaud) {
  auto* pMessage = static_cast<MSG_CHANGE_BAUD_RATE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_CHANGE_BAUD_RATE)));
  pMessage->header.Cmd = CMD_ID_CHANGE_BAUD_RATE;
  pMessage->baud_rate = static_cast<U32>(nBaud);
  pMessage->uart = u8Channel;
  pMessage->flag = FALSE;
  if (L_MBOX_SendWait(M_COM1A, pMessage, NORMAL_PRIORITY, SEMA_BAUDRATE_CHANGED) == lsSUCCESS) H_MEMORY_vFree(pMessage);
}

// The flag is cleared after the switch, so NMEA_STATE_NAVMAN_SBAS_1 accepts only a binary message
// noted from then on as proof that the receiver changed over.
void s_vSwitchToBinary(NMEA_PORT_INFO* pPort) {
  T_NMEA_vNavmanSwitchToBinary(pPort->pSerialInfo);
  pPort->bBinaryMsgReceived = FALSE;
}

void s_vSwitchToNmea(NMEA_PORT_INFO* pPort) {
  T_NMEA_vNavmanSwitchToNmea(pPort->pSerialInfo);
  pPort->bSentenceReceived = FALSE;
}

// Clearing the flag makes NMEA_STATE_BAUDRATE wait for a sentence received after the change; one
// from the old rate would otherwise confirm the new rate.
void s_vBaudChange(NMEA_PORT_INFO* pPort) {
  T_NMEA_vChangeBaudRate(pPort->pSerialInfo->nNewBaudRate, pPort);
  pPort->bSentenceReceived = FALSE;
}

bool s_bIsScanSource(GPS_SOURCE_ID eSource) {
  return eSource == ID_EXTERNAL_GPS || eSource == ID_EXTERNAL_AIS || eSource == ID_EXTERNAL_AIS2;
}

// The internal receiver switches to high sensitivity after 40 ticks of continuous fix.
void s_vAcquisitionCountdown(NMEA_PORT_INFO* pPort) {
  const U32 u32Fix = s_u32Item("IPFI", 0);
  // A lost fix restarts the count, so the 40 ticks must be consecutive.
  if (u32Fix == 0) {
    s_u32AcquisitionTimeOut = ACQUISITION_TICKS;
    return;
  }
  if (s_u32Item("SNAM", AUTO_MODE) != AUTO_MODE || T_NMEA_bStartupAutoModeFix()) return;
  // The count stops at 0, so from the 40th tick with a fix the request goes out on each tick until
  // T_NMEA_bStartupAutoModeFix reports the switch done.
  if (s_u32AcquisitionTimeOut > 0) s_u32AcquisitionTimeOut--;
  if (s_u32AcquisitionTimeOut == 0) T_NMEA_vTransmitAcquisitionMode(AUTO_MODE, FALSE, pPort->pSerialInfo->u8Port);
}

// One port's step on a tick. Answers FALSE when the port was re-initialised (its record was
// made afresh and must not be touched again on this tick).
bool s_bSerialTick(NMEA_PORT_INFO* pPort) {
  const NMEA_STATE eState = pPort->eState;
  switch (eState) {
    case NMEA_STATE_OFFLINE:
      // AIS receivers and heading sensors have nothing to identify and go online directly. Other
      // talkers first get the identification commands.
      if (pPort->bSentenceReceived) {
        pPort->nWarmStarts = 0;
        if (pPort->bChannelIsAIS || pPort->eGPSType == GPS_TYPE_COMPASS) {
          s_vEnter(pPort, NMEA_STATE_ONLINE);
        } else {
          T_NMEA_vIdentifyGPS(pPort);
          s_vEnter(pPort, NMEA_STATE_IDENT);
        }
      } else if (pPort->eSourceID == ID_EXTERNAL_GPS && pPort->bBinaryMsgReceived) {
        pPort->nWarmStarts = 0;
        pPort->eGPSType = GPS_TYPE_NAVMAN;
        s_vLock(pPort);
        s_vEnter(pPort, NMEA_STATE_NAVMAN_SBAS_1);
      } else if (pPort->eSourceID == ID_EXTERNAL_GPS) {
        T_NMEA_vHandleScanBaudRate(pPort, 3, 13);
        pPort->nWarmStarts = 0;
        s_vAisPoll(pPort);
        s_vEnter(pPort, NMEA_STATE_SCAN);
      } else if (pPort->eSourceID == ID_EXTERNAL_AIS || pPort->eSourceID == ID_EXTERNAL_AIS2) {
        pPort->nWarmStarts = 0;
        T_NMEA_vHandleScanBaudRate(pPort, 3, 13);
        if (T_NMEA_nPortScanTicks() >= 0) s_vAisPoll(pPort);
        s_vEnter(pPort, NMEA_STATE_SCAN);
      } else if (pPort->eSourceID == ID_INTERNAL_GPS) {
        pPort->nWarmStarts = 0;
        T_NMEA_vHandleScanBaudRate(pPort, 1, 1);
        s_vEnter(pPort, NMEA_STATE_SCAN);
      }
      break;

    case NMEA_STATE_SCAN:
      if (pPort->bSentenceReceived) {
        pPort->nWarmStarts = 0;
        const bool bDirect = pPort->bChannelIsAIS || pPort->eGPSType == GPS_TYPE_COMPASS;
        if (pPort->eGPSType == GPS_TYPE_COMPASS) L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
        if (!bDirect) T_NMEA_vIdentifyGPS(pPort);
        s_vLock(pPort);
        s_vEnter(pPort, bDirect ? NMEA_STATE_ONLINE : NMEA_STATE_IDENT);
      } else if (pPort->eSourceID == ID_INTERNAL_GPS) {
        // Ticks 1 to 6 in this state try one rate each, twice round the table; the 7th starts over
        // with a fresh port record.
        if (pPort->nStateTimeout < INTERNAL_SCAN_TICKS) {
          T_NMEA_vHandleScanBaudRate(pPort, 1, 1);
        } else {
          s_vReinitialise(pPort);
          return false;
        }
      } else if (pPort->bRemoteHeard) {
        // The remote's dongle answered at this rate: nothing to scan, no output to start here.
      } else if (s_bIsScanSource(pPort->eSourceID)) {
        const U8 u8Channel = pPort->pSerialInfo->u8Port;
        // The search goes on while the scan period runs, while NMEA output is off, or on a channel
        // other than 0 and 2. Only otherwise may the channel be given to output.
        if (T_NMEA_nPortScanTicks() > 0 || !T_NMEA_bNmeaOutputOn() || (u8Channel != 0 && u8Channel != 2)) {
          pPort->nWarmStarts = 0;
          T_NMEA_vHandleScanBaudRate(pPort, 3, 13);
          if (T_NMEA_nPortScanTicks() >= 0) s_vAisPoll(pPort);
        } else {
          // Nothing answered during the scan: the channel serves NMEA output at 4800.
          NMEA_SERIAL_INFO* pSerial = pPort->pSerialInfo;
          if (pSerial->nBaudRate != 4800) {
            pSerial->nBaudRate = 4800;
            pSerial->nNewBaudRate = 4800;
            U_UART_bChangeBaudRate(u8Channel, 4800);
          }
          pPort->nWarmStarts = 0;
          // Bytes queued at the rates tried before would mix with the output, so both queues are
          // emptied.
          L_QUEUE_Purge(pSerial->RxDataQueue);
          L_QUEUE_Purge(pSerial->TxDataQueue);
          // The port returns to scanning on the next tick, and the lock is what then holds it at
          // 4800.
          s_vLock(pPort);
          s_vEnter(pPort, NMEA_STATE_OFFLINE);
        }
      }
      break;

    case NMEA_STATE_IDENT:
      // The type is not set in this state machine but comes from the receiver's answers, so this
      // step only looks at it and repeats the questions when none came.
      if (pPort->eGPSType >= GPS_TYPE_UBLOX) {
        pPort->nWarmStarts = 0;
        T_NMEA_vInitializeGPS(NMEA_RESET_HOT, pPort);
        s_vEnter(pPort, NMEA_STATE_ONLINE);
      } else if (pPort->nStateTimeout > RETRY_TICKS) {
        T_NMEA_vIdentifyGPS(pPort);
        pPort->nStateTimeout = 0;
      }
      break;

    case NMEA_STATE_BAUDRATE:
      if (pPort->bSentenceReceived) {
        BOOLEAN bTestPort = FALSE;
        // While "SITP" is set the input stays ignored; a failed read leaves bTestPort FALSE and
        // input is accepted again.
        H_DATABASE_bFetchBoolean(FCID("SITP"), &bTestPort, nullptr, nullptr);
        if (!bTestPort) T_NMEA_vSetIgnoreInput(FALSE);
        // The new rate counts as the current one only now that a sentence has proved it. Until
        // then the difference between the two fields marks the change as pending.
        pPort->pSerialInfo->nBaudRate = pPort->pSerialInfo->nNewBaudRate;
        s_vEnter(pPort, NMEA_STATE_ONLINE);
      } else if (pPort->nStateTimeout > RETRY_TICKS) {
        s_vBaudChange(pPort);
        pPort->nStateTimeout = 0;
      }
      break;

    case NMEA_STATE_NAVMAN_SBAS_1:
      if (pPort->bBinaryMsgReceived) {
        pPort->nWarmStarts = 0;
        T_NMEA_vNavmanSendDgpsSource(pPort->pSerialInfo);
        s_vEnter(pPort, NMEA_STATE_NAVMAN_SBAS_2);
      } else if (pPort->eGPSType == GPS_TYPE_COMPASS && pPort->nDataTimeout > RETRY_TICKS) {
        if (++pPort->nWarmStarts >= 3) {
          s_vReinitialise(pPort);
          return false;
        }
        T_NMEA_vInitializeGPS(NMEA_RESET_HOT, pPort);
      } else if (pPort->nStateTimeout > RETRY_TICKS) {
        s_vSwitchToBinary(pPort);
        pPort->nStateTimeout = 0;
      }
      break;

    case NMEA_STATE_NAVMAN_SBAS_2:
      // No answer to the DGPS command is awaited; the tick between the two states is the time the
      // receiver gets for it.
      s_vSwitchToNmea(pPort);
      s_vEnter(pPort, NMEA_STATE_NAVMAN_SBAS_3);
      break;

    case NMEA_STATE_NAVMAN_SBAS_3:
      if (pPort->bSentenceReceived) {
        pPort->nWarmStarts = 0;
        T_NMEA_vSetupNavmanSentences(pPort);
        // Without this flag NMEA_STATE_ONLINE would send the receiver through the binary round
        // trip again.
        pPort->bConfiguredNavmanSBAS = TRUE;
        if (T_NMEA_bNmeaOutputOn()) s_vWrite("SNOE", TRUE, P_NORMAL, DB_NEVER_EXPIRES);
        s_vEnter(pPort, NMEA_STATE_ONLINE);
      } else if (pPort->nStateTimeout > RETRY_TICKS) {
        // Entered with a count of 0, silence leads to another try on ticks 11 and 22 and to a
        // fresh start on tick 33.
        if (++pPort->nWarmStarts > 2) {
          s_vReinitialise(pPort);
          return false;
        }
        s_vSwitchToNmea(pPort);
        pPort->nStateTimeout = 0;
      }
      break;

    case NMEA_STATE_ONLINE:
      // A requested rate change comes before everything else, since silence during it must not be
      // taken for a lost receiver.
      if (pPort->pSerialInfo->nNewBaudRate != pPort->pSerialInfo->nBaudRate) {
        s_vBaudChange(pPort);
        s_vEnter(pPort, NMEA_STATE_BAUDRATE);
      } else if (pPort->eGPSType == GPS_TYPE_NAVMAN && !pPort->bConfiguredNavmanSBAS) {
        s_vSwitchToBinary(pPort);
        s_vEnter(pPort, NMEA_STATE_NAVMAN_SBAS_1);
      } else if (pPort->nDataTimeout >= DATA_LOST_TICKS) {
        // nDataTimeout is not cleared here, only the count goes up: two re-initialisations are
        // tried, and the third time the port starts again from offline. A sentence reported to
        // T_NMEA_vGPSDetected clears both counters.
        if (++pPort->nWarmStarts > 2) {
          s_vReinitialise(pPort);
          return false;
        }
        T_NMEA_vInitializeGPS(NMEA_RESET_HOT, pPort);
      } else if (pPort->eSourceID == ID_INTERNAL_GPS) {
        s_vAcquisitionCountdown(pPort);
      }
      break;

    default:
      break;
  }
  return true;
}

void s_vPost(void* pMessage) { L_MBOX_Send(M_NMEA, pMessage, NORMAL_PRIORITY, 0); }

U32 s_u32NowMs(void) { return static_cast<U32>(lm_gettime(nullptr)); }

// The last whole detection step of each port: when, and what it depended on (0: none yet).
struct DETECTION_EPOCH {
  U32 u32At;
  U32 u32Key;
};
DETECTION_EPOCH s_aEpoch[PORT_INDEX_MAX];

DETECTION_EPOCH* s_pEpoch(const NMEA_PORT_INFO* pPort) {
  // A source without a port index has no epoch, and each of its sentences then runs the whole
  // detection.
  const PORT_INDEX eIndex = T_NMEA_ePortIndex(pPort->eSourceID);
  return eIndex >= 0 && eIndex < PORT_INDEX_MAX ? &s_aEpoch[eIndex] : nullptr;
}

// What the detection's writes depend on besides the store: a change of any of it (a receiver
// identified, a source chosen) is acted on at the very sentence that brings it.
U32 s_u32DetectionKey(const NMEA_PORT_INFO* pPort) {
  // The fields lie side by side: type 2, source 3 and priority 4 give 0x80040302. Type and source
  // must stay below 256 or they would run into their neighbours.
  return static_cast<U32>(pPort->eGPSType) | static_cast<U32>(pPort->eSourceID) << 8 | pPort->GPSWritePriority << 16 |
         1u << 31;
}

// TRUE when the port's detection was done within the current epoch and nothing it depends on
// changed since: the items it keeps alive ("IPFI", "CGPS", the port's status) live 4 s and
// the data-loss count 5.5 s, so refreshing them once an epoch holds them as every sentence did.
bool s_bSameEpoch(const NMEA_PORT_INFO* pPort) {
  const DETECTION_EPOCH* pEpoch = s_pEpoch(pPort);
  if (pEpoch == nullptr || !s_bGPSDetected || pEpoch->u32Key != s_u32DetectionKey(pPort)) return false;
  // A heading sensor's GPS is announced by the first sentence after its fix.
  if (pPort->eGPSType == GPS_TYPE_COMPASS && s_balready_disconnected) return false;
  // The flag is set only near the end of a whole step, so an external receiver may not skip that
  // step before it has been set once.
  if (pPort->eSourceID == ID_EXTERNAL_GPS && !s_bExternalGPSConnected) return false;
  // The unsigned difference stays right when the millisecond count wraps: from 4294967000 to 200
  // it gives 496 ms.
  return static_cast<U32>(s_u32NowMs() - pEpoch->u32At) < T_NMEA_DETECTION_EPOCH_MS;
}

void s_vCollisionValues(void) {
  L_MUTEX_LockWait(RES_AIS_DATA);
  T_NMEA_vAisCalculateCollisionValue(T_NMEA_pAisPool());
  L_MUTEX_Unlock(RES_AIS_DATA);
}

}  // namespace

// A null pointer restores rand. A function that always answers 0 gives each scanned rate its
// shortest hold, which makes the scan predictable.
void T_NMEA_vSetRandom(int (*pfnRandom)(void)) { s_pfnRandom.store(pfnRandom != nullptr ? pfnRandom : rand); }
BOOLEAN T_NMEA_bExternalGPSConnected(void) { return s_bExternalGPSConnected; }
U32 T_NMEA_u32AcquisitionTimeOut(void) { return s_u32AcquisitionTimeOut; }

// The next sentence of a heading sensor with a fix then runs the whole step and writes "GPSC"
// again, even within the same epoch.
void T_NMEA_vSetAlreadyDisconnected(void) { s_balready_disconnected = TRUE; }

void T_NMEA_vResetDetection(void) {
  s_nTimeDivider = 2;
  s_nTimerCtr = 1;
  s_u32AcquisitionTimeOut = ACQUISITION_TICKS;
  s_bGPSDetected = FALSE;
  s_balready_disconnected = TRUE;
  s_bExternalGPSConnected = FALSE;
  for (DETECTION_EPOCH& epoch : s_aEpoch) epoch = DETECTION_EPOCH{};
  s_pfnRandom.store(rand);
  T_NMEA_vClearStartupAutoModeFix();
}

void T_NMEA_vHandleTimer(SEMA* pWaitList) {
  // The external channel is released for good when nothing came from it in the first 40 ticks.
  if (s_nTimerCtr < RELEASE_TICK) {
    s_nTimerCtr++;
  } else if (s_nTimerCtr == RELEASE_TICK) {
    s_nTimerCtr = RELEASE_TICK + 1;
    NMEA_PORT_INFO* pExternal = T_NMEA_pPortAt(PORT_INDEX_EXTERNAL_GPS);
    if (pExternal != nullptr && pExternal->pSerialInfo != nullptr && !pExternal->bSentenceReceived &&
        !pExternal->bBinaryMsgReceived && !pExternal->bRemoteHeard) {
      U_UART_bReleaseChannel(pExternal->pSerialInfo->u8Port, TRUE);
      // The task must stop waiting on the queue of a released channel. As 0 also ends the list for
      // this loop, an entry behind SEMA_QUEUE_RX2 would be cut off with it.
      for (SEMA* p = pWaitList; p != nullptr && *p != 0; p++) {
        if (*p == SEMA_QUEUE_RX2) *p = 0;
      }
    }
  }

  for (int i = 0; i < PORT_INDEX_MAX; i++) {
    NMEA_PORT_INFO* pPort = T_NMEA_pPortAt(static_cast<PORT_INDEX>(i));
    if (pPort == nullptr) continue;
    // Both counters go up before the step, so a state entered on this tick sees 1 on the next.
    pPort->nStateTimeout++;
    pPort->nDataTimeout++;
    if (pPort->ePortType == NMEA_PORT_TYPE_SERIAL && pPort->pSerialInfo != nullptr) {
      // The port is fetched anew by index on each tick, so a record re-initialised inside the step
      // is not used again here.
      s_bSerialTick(pPort);
    } else if (pPort->eState == NMEA_STATE_OFFLINE && pPort->bSentenceReceived) {
      s_vEnter(pPort, NMEA_STATE_ONLINE);
    }
  }

  if (s_bQuietState(T_NMEA_u32SystemState())) return;
  // A negative count means that no scan period runs. Starting from 2, the ticks give 1, then 0
  // with the closing actions, then -1, and from the next tick on output is sent.
  int nPeriod = T_NMEA_nPortScanTicks();
  if (nPeriod >= 0) {
    T_NMEA_vSetPortScanTicks(--nPeriod);
    if (nPeriod == 0) {
      // The scan period is over: every channel keeps the rate it has, NMEA output starts.
      if (T_NMEA_bNmeaOutputOn()) s_vWrite("SNOE", TRUE, P_NORMAL, DB_NEVER_EXPIRES);
      for (U8 u8Channel = 0; u8Channel < 3; u8Channel++) T_NMEA_pPortScanStatusToChange(u8Channel)->bLocked = TRUE;
      T_NMEA_vSetScanTimedOut(TRUE);
    }
  } else if (--s_nTimeDivider < 1) {
    T_NMEA_vHandleTransmit();
    s_nTimeDivider = 2;
  }
}

void T_NMEA_vRemoteHeard(NMEA_PORT_INFO* pPort) {
  if (pPort == nullptr || pPort->ePortType != NMEA_PORT_TYPE_SERIAL || pPort->pSerialInfo == nullptr) return;
  // The flag stops the scan from acting on this port and keeps the channel from being released on
  // tick 40; the lock holds the rate the remote was heard at.
  pPort->bRemoteHeard = TRUE;
  s_vLock(pPort);
}

void T_NMEA_vHandleScanBaudRate(NMEA_PORT_INFO* pPort, int nMin, int nMax) {
  if (pPort == nullptr || pPort->pSerialInfo == nullptr) return;
  // In these system states the external channels keep their rate, while the internal receiver is
  // still searched for.
  if (s_bQuietState(T_NMEA_u32SystemState()) && pPort->eSourceID != ID_INTERNAL_GPS) return;
  const PORT_SCAN_STATUS* pStatus = T_NMEA_pPortScanStatus(pPort->pSerialInfo->u8Port);
  if (pStatus != nullptr && pStatus->bLocked) return;
  NMEA_SERIAL_INFO* pSerial = pPort->pSerialInfo;
  // A new rate is chosen only when the hold of the previous one is used up; the other calls just
  // count down.
  if (pSerial->u8BaudShiftCounter == 0) {
    pSerial->u8BaudRateIndex %= 3;
    pSerial->nNewBaudRate = s_BaudRates[pSerial->u8BaudRateIndex];
    pSerial->u8BaudRateIndex = static_cast<U8>((pSerial->u8BaudRateIndex + 1) % 3);
    const int nSpan = nMax - nMin;
    // The upper bound is exclusive: with 3 and 13 a random 27 gives 3 + 27 % 10 = 10 calls at this
    // rate, and the range is 3 to 12. Equal bounds give exactly nMin. The cast keeps a negative
    // random value from producing a negative remainder.
    const int nHold = nSpan <= 0 ? nMin : nMin + static_cast<int>(static_cast<unsigned>(s_pfnRandom.load()()) % nSpan);
    pSerial->u8BaudShiftCounter = static_cast<U8>(nHold > 255 ? 255 : (nHold < 0 ? 0 : nHold));
    if (pSerial->nNewBaudRate != pSerial->nBaudRate) {
      pSerial->nBaudRate = pSerial->nNewBaudRate;
      U_UART_bChangeBaudRate(pSerial->u8Port, static_cast<U32>(pSerial->nBaudRate));
      L_QUEUE_Purge(pSerial->RxDataQueue);
      L_QUEUE_Purge(pSerial->TxDataQueue);
    }
  }
  // The call that chose the rate counts as the first of its hold, so a hold of 1 moves on with
  // every call.
  if (pSerial->u8BaudShiftCounter > 0) pSerial->u8BaudShiftCounter--;
}

// The receiver's family is not known yet, so commands of both are sent and whichever is understood
// gets an answer. Nothing is decided here; the port's state waits for eGPSType to change. The
// pauses hold up the calling thread for at least 200 ms.
void T_NMEA_vIdentifyGPS(NMEA_PORT_INFO* pPort) {
  if (pPort == nullptr || pPort->pSerialInfo == nullptr || pPort->ePortType != NMEA_PORT_TYPE_SERIAL) return;
  T_NMEA_vSetupUBloxSentences(pPort);
  char acTime[24] = "$PUBX,04*XX";
  s_vSendText(pPort, acTime, sizeof(acTime));
  T_NMEA_vSleep(100);
  char acHot[40] = "$PSRF101,0,0,0,0,0,0,12,1*XX";
  s_vSendText(pPort, acHot, sizeof(acHot));
  T_NMEA_vSleep(100);
}

void T_NMEA_vChangeBaudRate(int nTarget, NMEA_PORT_INFO* pPort) {
  if (pPort == nullptr || pPort->pSerialInfo == nullptr) return;
  const U32 u32State = T_NMEA_u32SystemState();
  // These two system states force 4800, whatever the caller asked for.
  if (u32State == RUN_STATE_BURN_IN || u32State == RUN_STATE_POS) nTarget = 4800;
  NMEA_SERIAL_INFO* pSerial = pPort->pSerialInfo;
  // Only a type that is certain rules out the other family's command; any other type gets both,
  // one after the other.
  const bool bUblox = pPort->eGPSType != GPS_TYPE_NAVMAN;
  const bool bSirf = pPort->eGPSType != GPS_TYPE_UBLOX;
  for (int nCommand = 0; nCommand < 2; nCommand++) {
    if ((nCommand == 0 && !bUblox) || (nCommand == 1 && !bSirf)) continue;
    char acText[48];
    if (nCommand == 0) {
      snprintf(acText, sizeof(acText), "$PUBX,41,1,0007,0003,%d,0*XX", nTarget);
    } else {
      snprintf(acText, sizeof(acText), "$PSRF100,1,%d,8,1,0*XX", nTarget);
    }
    T_NMEA_u8AppendChecksum(acText, sizeof(acText));
    // The receiver's present rate is unknown and it understands the command only at that rate, so
    // the command is repeated at all three. A receiver at 9600 misses the first one and follows
    // the second.
    for (int nTry : {4800, 9600, 38400}) {
      s_vSetChannelRate(pSerial->u8Port, nTry);
      INSTRUMENTS_SEAM(U_UART_bTransmitData)(pSerial->u8Port, acText, static_cast<int>(strlen(acText)));
      T_NMEA_vSleep(100);
    }
    s_vSetChannelRate(pSerial->u8Port, nTarget);
    T_NMEA_vSleep(100);
    // What arrived while the rates did not match is garbage to the parser and is dropped before
    // reading goes on.
    L_QUEUE_Purge(pSerial->TxDataQueue);
    L_QUEUE_Purge(pSerial->RxDataQueue);
  }
}

void T_NMEA_vInitializeGPS(NMEA_RESET eReset, NMEA_PORT_INFO* pPort) {
  if (pPort == nullptr || !T_NMEA_bInitRequestAllowed()) return;
  if (pPort->ePortType != NMEA_PORT_TYPE_SERIAL) return;
  if (pPort->eGPSType == GPS_TYPE_NAVMAN) {
    T_NMEA_vTransmitNavmanInitialization(eReset, pPort);
  } else if (pPort->eGPSType == GPS_TYPE_COMPASS) {
    if (!s_balready_disconnected) {
      s_vWrite("GPSC", 0, P_NORMAL, DB_NEVER_EXPIRES);
      s_balready_disconnected = TRUE;
      T_NMEA_vCompassLost();
    }
  } else {
    T_NMEA_vTransmitUBloxInitialization(eReset, pPort);
  }
}

void T_NMEA_vGPSDetected(NMEA_PORT_INFO* pPort) {
  if (pPort == nullptr) return;
  // Every sentence tells that data comes; the rest is done once per epoch of the receiver.
  pPort->nDataTimeout = 0;
  pPort->nWarmStarts = 0;
  // Only the collision values are still worked out for each sentence, since they are not covered
  // by the once-per-epoch refresh.
  if (s_bSameEpoch(pPort)) {
    s_vCollisionValues();
    return;
  }
  BOOLEAN bRead = FALSE;
  const U32 u32Choice = s_u32Item("SGPP", 0, &bRead);
  // The stored choice is written back unchanged when it is not the one applied; an absent item is
  // not created.
  if (bRead && u32Choice != T_NMEA_u32AppliedSourceChoice()) s_vWrite("SGPP", u32Choice, P_NORMAL, DB_NEVER_EXPIRES);

  if (!s_bGPSDetected) {
    INSTRUMENTS_SEAM(U_VIEW_bRegisterLayer)(T_NMEA_vDrawDiagnosticView, DIAGNOSTIC_GPS_CARTOGRAPHY, USED_BY_NONE, 0, FCID("SVGD"),
                              FALSE, nullptr, nullptr, nullptr);
    INSTRUMENTS_SEAM(U_VIEW_bRegisterLayer)(T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView, INFO_GPS_DIAGNOSTIC_LAYER,
                              DIAGNOSTIC_GPS_CARTOGRAPHY, 0, 0, TRUE, nullptr, nullptr, nullptr);
    INSTRUMENTS_SEAM(U_MENU_bRegisterTab)(nmea_text::Nav, NAV_TAB_PRIORITY, &Navtab_icon, M_BASIC);
    T_NMEA_vRegenerateGPSSourcePriorityMenu();
    L_SEMA_Signal(SEMA_GPS_DETECTED);
    s_bGPSDetected = TRUE;
  }

  const U32 u32Fix = s_u32Item("IPFI", 0);
  // The value is not judged here, only written back with a new 4 s life under the port's priority.
  // When sentences stop it runs out by itself; an absent fix is stored as 0.
  s_vWrite("IPFI", u32Fix, pPort->GPSWritePriority, GPS_TIMEOUT_S);
  s_vWrite("CGPS", static_cast<U32>(pPort->eSourceID), pPort->GPSWritePriority, GPS_TIMEOUT_S);

  if (pPort->eGPSType == GPS_TYPE_COMPASS) {
    if (u32Fix != 0 && s_balready_disconnected) {
      s_vWrite("GPSC", 5, P_NORMAL, DB_NEVER_EXPIRES);
      s_balready_disconnected = FALSE;
    }
  } else if (pPort->eGPSType == GPS_TYPE_DISCONNECTED) {
    pPort->eGPSType = GPS_TYPE_LEGACY;
  }

  pPort->nDataTimeout = 0;
  pPort->nWarmStarts = 0;
  if (pPort->fcidGPSStatus != 0) {
    H_DATABASE_bUpdateEverythingU32(pPort->fcidGPSStatus, static_cast<U32>(pPort->eGPSType), P_NORMAL, D_UNKNOWN,
                                    nullptr, DB_NEVER_EXPIRES);
  }

  if (pPort->eSourceID == ID_EXTERNAL_GPS) {
    s_bExternalGPSConnected = TRUE;
    // Data came in at the present rate, so the scan must not move this channel any more.
    if (pPort->pSerialInfo != nullptr) s_vLock(pPort);
  }

  // The key is taken last, after the type may have become GPS_TYPE_LEGACY; taken earlier it would
  // not match at the next sentence and the whole step would run twice.
  if (DETECTION_EPOCH* pEpoch = s_pEpoch(pPort)) *pEpoch = DETECTION_EPOCH{s_u32NowMs(), s_u32DetectionKey(pPort)};
  s_vCollisionValues();
}

// Returns as soon as the message is posted, so the reset has not necessarily happened when the
// caller goes on.
void T_NMEA_vResetGPS(NMEA_RESET eReset, GPS_SOURCE_ID eSourceID) {
  auto* pMessage = static_cast<GPS_RESET_MSG*>(H_MEMORY_pvCalloc(1, sizeof(GPS_RESET_MSG)));
  pMessage->header.Cmd = CMD_ID_NMEA_GPS_RESET;
  pMessage->eSourceID = eSourceID;
  pMessage->eNMEAReset = eReset;
  s_vPost(pMessage);
}

void T_NMEA_vConfigureGPS(LAYER_ID eView) {
  auto* pMessage = static_cast<GPS_RATE_MSG*>(H_MEMORY_pvCalloc(1, sizeof(GPS_RATE_MSG)));
  pMessage->header.Cmd = CMD_ID_NMEA_GPS_RATE;
  pMessage->eView = eView;
  s_vPost(pMessage);
}

// Carries the source's ID instead of a port record, so a caller on another thread does not touch
// the records or the counters itself.
void T_NMEA_vGPSDetectedByID(GPS_SOURCE_ID eSourceID) {
  auto* pMessage = static_cast<GPS_DETECT_MSG*>(H_MEMORY_pvCalloc(1, sizeof(GPS_DETECT_MSG)));
  pMessage->header.Cmd = CMD_ID_NMEA_GPS_DETECT;
  pMessage->eSourceID = eSourceID;
  s_vPost(pMessage);
}

// Selection 1 gives the OTP text, any other value the LLC text. A text too long for the buffer is
// cut to nSize - 1 characters and still terminated.
void T_NMEA_vGetEfuseData(char* pcBuffer, size_t nSize, U8 u8Which) {
  if (pcBuffer == nullptr || nSize == 0) return;
  const char* pcText = u8Which == 1 ? T_NMEA_pcEfuseOtpString() : T_NMEA_pcEfuseLlcString();
  snprintf(pcBuffer, nSize, "%s", pcText);
}
