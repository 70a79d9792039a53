// The NMEA task's half-second heartbeat and what it does to the receivers on the serial
// ports: the baud-rate scan of an unknown port, the AIS receiver poll, identification of the
// GPS receiver that answers, baud changes, warm starts when data stops, the one-time release
// of an idle external channel, the end of the port-scan period and the start of NMEA output.
// Other tasks reach it through three messages (reset, rate set, source detected).
#pragma once

#include <cstddef>

#include "base/layer_id.h"
#include "instruments/nmea/t_nmea_types.h"

// One tick of the 500 ms timer; pWaitList is the task's zero-terminated semaphore wait list.
void T_NMEA_vHandleTimer(SEMA* pWaitList);
// A port delivered a recognised GPS sentence or a valid binary message. Every call resets the
// port's data-loss count and updates the AIS collision values; the rest (the source items
// "IPFI", "CGPS" and the port's status, the one-time registration, the port lock) is done
// at the first call, at most once per T_NMEA_DETECTION_EPOCH_MS after it, and at once when
// the port's receiver kind, source or priority changed.
void T_NMEA_vGPSDetected(NMEA_PORT_INFO* pNMEAPortInfo);
constexpr U32 T_NMEA_DETECTION_EPOCH_MS = 1000;
// A receiver initialisation or reset, at most one per second across all ports.
void T_NMEA_vInitializeGPS(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pNMEAPortInfo);
// The u-blox set-up and the time-of-day and hot-start polls whose answers tell the kind.
void T_NMEA_vIdentifyGPS(NMEA_PORT_INFO* pNMEAPortInfo);
// Tells the receiver to change its rate (tried at 4800, 9600 and 38400), then moves the
// channel to the target rate. Blocks until the UART task has taken each rate change.
void T_NMEA_vChangeBaudRate(int nTargetBaudRate, NMEA_PORT_INFO* pNMEAPortInfo);
// One step of the baud scan: each rate of 38400, 9600, 4800 is held for nMin to nMax - 1 calls.
void T_NMEA_vHandleScanBaudRate(NMEA_PORT_INFO* pNMEAPortInfo, int nMin, int nMax);
// A wireless remote's dongle spoke on a serial port. Its sentences are relayed and never count
// as a receiver's, so the port would go on scanning rates (each change empties the receive
// queue, and the remote's next sentence with it) and be released at the fortieth tick: the rate
// it spoke at is kept instead, and the port counts as answering.
void T_NMEA_vRemoteHeard(NMEA_PORT_INFO* pNMEAPortInfo);
// Requests of other tasks, handled on the NMEA task's thread.
void T_NMEA_vResetGPS(NMEA_RESET eNMEAReset, GPS_SOURCE_ID eSourceID);
void T_NMEA_vConfigureGPS(LAYER_ID eView);
void T_NMEA_vGPSDetectedByID(GPS_SOURCE_ID eSourceID);
// The internal receiver's e-fuse answer text: u8Which 1 the one-time-programmable block,
// otherwise the other poll's answer; cut to nSize - 1 characters.
void T_NMEA_vGetEfuseData(char* pcBuffer, size_t nSize, U8 u8Which);

// The random source of the scan holds (default rand); null restores it.
void T_NMEA_vSetRandom(int (*pfnRandom)(void));
// The external port delivered GPS data since the start.
BOOLEAN T_NMEA_bExternalGPSConnected(void);
// Ticks of continuous fix still needed before the automatic acquisition mode switches.
U32 T_NMEA_u32AcquisitionTimeOut(void);
// Back to the start values (tests and the task's reset).
void T_NMEA_vResetDetection(void);
// The heading sensor counts as gone (its "GPSC" 0 written): a later fix announces it again.
void T_NMEA_vSetAlreadyDisconnected(void);
