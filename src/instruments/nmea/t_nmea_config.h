// Commands that configure the GPS receivers on the serial ports: u-blox binary (UBX) frames
// and "$PUBX" sentences, SiRF-style "$PSRF" sentences and SiRF binary frames, the choice of a
// sentence-rate set for the view on screen, receiver initialisation after a reset request and
// the u-blox acquisition mode. Everything runs on the NMEA task's thread and writes straight to
// the port's channel; no answer is awaited, the pauses between commands give the receiver
// time to take each one.
#pragma once

#include <cstddef>

#include "base/layer_id.h"
#include "instruments/nmea/t_nmea_types.h"

// Framing of a UBX message: B5 62, class, id, 16-bit little-endian length, payload, then the
// two 8-bit Fletcher sums over class, id, length and payload. Answers the frame's length, or 0
// (nothing written) when it does not fit in nSize bytes.
size_t T_NMEA_nUbxFrame(U8 u8Class, U8 u8Id, const U8* pu8Payload, U16 u16Length, U8* pu8Frame, size_t nSize);
// The GNSS configuration frame (52 bytes): GPS and SBAS on, BeiDou and QZSS off, GLONASS on
// or off.
constexpr size_t T_NMEA_GNSS_FRAME_SIZE = 52;
void T_NMEA_vGnssFrame(BOOLEAN bGlonass, U8 (&au8Frame)[T_NMEA_GNSS_FRAME_SIZE]);
// Framing of a SiRF binary message: A0 A2, 16-bit big-endian length, payload, the 15-bit sum of
// the payload bytes (big-endian), B0 B3. Answers the length, 0 when it does not fit.
size_t T_NMEA_nSirfFrame(const U8* pu8Payload, U16 u16Length, U8* pu8Frame, size_t nSize);

// Picks the rate set for a view (UNKNOWN_VIEW: the one shown now) and configures the port
// when it changed. Nothing for disconnected or plain NMEA receivers.
void T_NMEA_vSetupSentences(NMEA_PORT_INFO* pNMEAPortInfo, LAYER_ID eView);
// The e-fuse polls, the six "$PUBX,40" rates, the position and velocity rates and the GNSS
// frame of a u-blox receiver, at the port's rate set.
void T_NMEA_vSetupUBloxSentences(NMEA_PORT_INFO* pNMEAPortInfo);
// A cold start when asked, the sentence set-up, the measurement rate, SBAS, the information
// messages and the acquisition mode of "SNAM".
void T_NMEA_vTransmitUBloxInitialization(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pNMEAPortInfo);
void T_NMEA_vTransmitNavmanInitialization(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pNMEAPortInfo);
// Receiver mode of a u-blox receiver (UBLOX_ACQUISITION_MODE). The fixed modes go out only at
// start-up; the automatic mode asks for normal acquisition until a fix, then switches to high
// sensitivity once.
void T_NMEA_vTransmitAcquisitionMode(U32 u32Mode, BOOLEAN bStartUp, U8 u8Channel);
// The seven "$PSRF103" rates of a SiRF-style receiver at the port's rate set.
void T_NMEA_vSetupNavmanSentences(NMEA_PORT_INFO* pNMEAPortInfo);
// SiRF binary at 38400, the DGPS source SBAS, and the way back to NMEA; each waits until the
// channel's transmit queue is empty and 100 ms more.
void T_NMEA_vNavmanSwitchToBinary(NMEA_SERIAL_INFO* pSerialInfo);
void T_NMEA_vNavmanSendDgpsSource(NMEA_SERIAL_INFO* pSerialInfo);
void T_NMEA_vNavmanSwitchToNmea(NMEA_SERIAL_INFO* pSerialInfo);

// The automatic acquisition mode has switched to high sensitivity, or a cold start was sent;
// re-initialising a port clears it.
BOOLEAN T_NMEA_bStartupAutoModeFix(void);
void T_NMEA_vClearStartupAutoModeFix(void);
// The receiver reports a fix: "IGSM" valid and above 1, "IPFI" valid and not 0.
BOOLEAN T_NMEA_bHasFix(void);
