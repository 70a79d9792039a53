// The CHIRP radar scanner and its wired adaptor: one encoder per datagram the unit sends (a
// 32-bit code and a fixed body, little-endian, no network-message header), the bodies it
// receives read field by field within their bytes, the range-to-index conversion, the frame
// that joins 224.0.0.1, and the little state of the module (endpoints, model code, serial number,
// address texts, simulation). The state is written by the CHIRP server task; the encoders also
// run on the menu task.
#pragma once

#include "base/types.h"
#include "radar/u_radar.h"

// Message codes.
enum CHIRP_MESSAGE : U32 {
  CHIRP_MSG_SERVICE_INFO = 0x00000000,
  CHIRP_MSG_UNIT_INFO = 0x00000001,
  CHIRP_MSG_HEARTBEAT = 0x00280000,
  CHIRP_MSG_ATTRIBUTES = 0x00280001,
  CHIRP_MSG_STATUS = 0x00280002,
  CHIRP_MSG_SPOKE = 0x00280003,
  CHIRP_MSG_RADAR_MODE = 0x00280005,
  CHIRP_MSG_SET_MODE = 0x00280010,
  CHIRP_MSG_TIMED_TX = 0x00280011,
  CHIRP_MSG_RANGE = 0x00280101,
  CHIRP_MSG_GAIN_MODE = 0x00280301,
  CHIRP_MSG_GAIN_VALUE = 0x00280302,
  CHIRP_MSG_COLOR_GAIN_MODE = 0x00280303,
  CHIRP_MSG_COLOR_GAIN_VALUE = 0x00280304,
  CHIRP_MSG_SEA_MODE = 0x00280305,
  CHIRP_MSG_SEA_VALUE = 0x00280306,
  CHIRP_MSG_RAIN_MODE = 0x0028030B,
  CHIRP_MSG_RAIN_VALUE = 0x0028030C,
  CHIRP_MSG_TARGET_EXPANSION = 0x0028030F,
  CHIRP_MSG_INTERFERENCE_REJECTION = 0x00280311,
  CHIRP_MSG_SEA_CLUTTER_CURVE = 0x00280312,
  CHIRP_MSG_PRESET_MODE = 0x00280314,
  CHIRP_MSG_BEARING_ALIGNMENT = 0x00280401,
  CHIRP_MSG_SCANNER_COMMAND = 0x00280404,
  CHIRP_MSG_TX_FREQ = 0x00280409,
  CHIRP_MSG_NVM_WRITE = 0x00280705,
  CHIRP_MSG_NVM_READ = 0x00280706,
  CHIRP_MSG_NVM_READ_RESPONSE = 0x00280707,
  CHIRP_MSG_WA_STATUS = 0x00290000,
  CHIRP_MSG_SET_IP = 0x00291009,
  CHIRP_MSG_TELNET_ALLOW = 0x0029100A,
  CHIRP_MSG_TELNET_FORBID = 0x0029100B,
};

enum QUANTUM_PRESET_MODE : U8 {
  QUANTUM_PRESET_MODE_HARBOUR = 0,
  QUANTUM_PRESET_MODE_COASTAL = 1,
  QUANTUM_PRESET_MODE_OFFSHORE = 2,
  QUANTUM_PRESET_MODE_WEATHER = 3,
};
enum QUANTUM_SCANNER_COMMAND : U8 {
  QUANTUM_SCANNER_COMMAND_NONE = 0,
  QUANTUM_SCANNER_COMMAND_NIOS_RESET = 1,
  QUANTUM_SCANNER_COMMAND_SYSTEM_RESET = 2,
  QUANTUM_SCANNER_COMMAND_RESET_FACTORY_DEFAULTS = 3,
};

constexpr U32 CHIRP_UNIT_TYPE_SCANNER = 83;
constexpr U32 CHIRP_SERVICE_SCANNER = 42;
constexpr U32 CHIRP_SERVICE_ADAPTOR = 41;
constexpr U32 CHIRP_ANNOUNCE_GROUP = 0xE0000001u;  // 224.0.0.1 (first octet most significant)
constexpr U16 CHIRP_ANNOUNCE_PORT = 5800;
// The head-unit maker's product code written to the wired adaptor's memory.
extern const char* const CHIRP_PRODUCT_CODE;
constexpr U32 CHIRP_MAX_DATAGRAM = 24;  // the longest body the unit sends, code included
constexpr U32 CHIRP_MEMBERSHIP_REPORT_BYTES = 60;

// ---- encoders: each builds its datagram and sends it (nothing in simulation or while the
// endpoint it goes to is unknown) ----
void U_RADAR_SERVER_CHIRP_vSendQuantumHeartBeat(void);
void U_RADAR_SERVER_CHIRP_vSendQuantumMode(QUANTUM_MODE eRadarMode);  // one byte on the wire
void U_RADAR_SERVER_CHIRP_vSendQuantumTimedTransmitParameters(U8 u8StandbyTimeInMins, U8 u8TransmitScans);
void U_RADAR_SERVER_CHIRP_vSendQuantumBearingAlignment(S16 s16BearingAlignmentInDegreesTimesTen);
void U_RADAR_SERVER_CHIRP_vSendQuantumScannerCommand(U8 u8ScannerCommand);
void U_RADAR_SERVER_CHIRP_vSendQuantumTxFreq(U8 u8TxFreq);
void U_RADAR_SERVER_CHIRP_vSendQuantumRadarRange(U8 u8Channel, U8 u8RadarRange);
void U_RADAR_SERVER_CHIRP_vSendQuantumGainMode(U8 u8Channel, U8 u8Mode);
void U_RADAR_SERVER_CHIRP_vSendQuantumGainValue(U8 u8Channel, U8 u8Value);
void U_RADAR_SERVER_CHIRP_vSendQuantumColorGainMode(U8 u8Channel, U8 u8Mode);
void U_RADAR_SERVER_CHIRP_vSendQuantumColorGainValue(U8 u8Channel, U8 u8Value);
void U_RADAR_SERVER_CHIRP_vSendQuantumSeaMode(U8 u8Channel, U8 u8Mode);
void U_RADAR_SERVER_CHIRP_vSendQuantumSeaValue(U8 u8Channel, U8 u8Value);
void U_RADAR_SERVER_CHIRP_vSendQuantumRainMode(U8 u8Channel, U8 u8Mode);
void U_RADAR_SERVER_CHIRP_vSendQuantumRainValue(U8 u8Channel, U8 u8Value);
void U_RADAR_SERVER_CHIRP_vSendQuantumTargetExpansionMode(U8 u8Channel, U8 u8Mode);
void U_RADAR_SERVER_CHIRP_vSendQuantumInterferenceRejection(U8 u8Mode);
void U_RADAR_SERVER_CHIRP_vSendQuantumSeaClutterCurve(U8 u8Channel, U8 u8SeaClutterCurve);
void U_RADAR_SERVER_CHIRP_vSendQuantumPresetMode(U8 u8Channel, U8 u8Mode);
void U_RADAR_SERVER_CHIRP_vSendReadToWA_NVM(void);
void U_RADAR_SERVER_CHIRP_vSendWriteToWA_NVM(BOOLEAN bSkerrymoor);
void U_RADAR_SERVER_CHIRP_vSendSetIP(BOOLEAN bDHCP);
void U_RADAR_SERVER_CHIRP_vSendTelnetToWA(BOOLEAN bAllow);

// ---- state ----
// Addresses as the scanner announces them (first octet most significant); kept in send order.
void U_RADAR_SERVER_CHIRP_vUpdateQuantumControlInfo(U32 u32ControlAddress, U16 u16ControlPort);
void U_RADAR_SERVER_CHIRP_vUpdateQuantumWiredAdaptorInfo(U32 u32Address, U16 u16Port);
void U_RADAR_SERVER_CHIRP_vUpdateIpAddress(U32 u32IpAddress);
void U_RADAR_SERVER_CHIRP_vUpdateMacAddress(const U8* au8MacAddress);
void U_RADAR_SERVER_CHIRP_vUpdateSerialNumber(const U8* pSerialNumber);
void U_RADAR_SERVER_CHIRP_vUpdateSimulationMode(BOOLEAN bSimulation);
void U_RADAR_SERVER_CHIRP_vUpdateModelCode(U32 u32ModelCode);
// 16 bytes cleared; with the CHIRP scanner's model code (83) its serial number and TRUE.
BOOLEAN U_RADAR_SERVER_CHIRP_bGetRadarInfo(U8* pSerialNumber);
// The two texts (16 and 18 bytes).
void U_RADAR_SERVER_CHIRP_vRadarIpAndMac(char* pIp, char* pMac);
// The control endpoint in send order (first octet in the lowest byte) and its port; 0 unknown.
U32 U_RADAR_SERVER_CHIRP_u32ControlAddress(void);
U16 U_RADAR_SERVER_CHIRP_u16ControlPort(void);
// Index of the range in the CHIRP range table (exact comparison), 16 when it is not there.
U32 U_RADAR_SERVER_CHIRP_u8ConvertRangeToIdx(float fRangeInNM);
// Back to the state of a start (tests).
void U_RADAR_SERVER_CHIRP_vReset(void);

// ---- the join of 224.0.0.1: the 60-byte Ethernet frame of the IGMPv3 membership report from
// the interface's hardware address and IPv4 address (send order) ----
void U_RADAR_SERVER_CHIRP_vBuildMembershipReport(const U8 au8Mac[6], U32 u32Ipv4, U8 au8Frame[CHIRP_MEMBERSHIP_REPORT_BYTES]);

// ---- bodies received: each read within the datagram's bytes (code included); FALSE for a
// datagram of another code or too short for its body ----
struct CHIRP_SERVICE_INFO {
  U32 u32NodeId, u32ServiceID;
  U16 u16OriginalTransportType, u16Timeout, u16Instance, u16DataLength;
  U32 u32DataIpAddress;
  U16 u16DataPort;
  U32 u32ControlIpAddress;
  U16 u16ControlPort;
};
struct CHIRP_UNIT_INFO {
  U32 u32UnitType, u32NodeId, u32SoftwareVersion, u32IpAddress;
  char cName[33];  // terminated
  U16 u16DataLength;
};
struct CHIRP_ATTRIBUTES {
  U8 au8SerialNumber[16];
  U32 u32IpAddress;
  U8 au8MacAddress[6];
};
struct CHIRP_PRESET_DATA {
  U8 u8GainMode, u8GainValue, u8ColorGainMode, u8ColorGainValue, u8SeaMode, u8SeaValue, u8RainMode, u8RainValue;
};
struct CHIRP_RANGE_STATUS {
  U8 u8RangeIndex;  // 1-based
  U8 u8PresetMode;
  CHIRP_PRESET_DATA aPreset[4];
  U8 u8TargetExpansionMode, u8SeaCurve;
  U16 u16ZeroRange;
};
struct CHIRP_STATUS {
  U8 u8RadarMode, u8StandbyRemainingMins, u8StandbyRemainingSecs, u8StandbyTimeMins, u8TransmitScans, u8TxFreq;
  U8 bDualRangeMode, u8ScannerSpeed;
  S16 s16BearingAlignment;
  U8 u8GuardZoneSensitivity, u8InterferenceRejection, bStcEnable, bFtcEnable;
  CHIRP_RANGE_STATUS aRange[2];
  U32 au32CustomRanges[17];
};
struct CHIRP_SPOKE {
  U16 u16SequenceNumber;
  U8 u8CompressionFormat, u8SpokesInPacket;
  U16 u16SamplesPerSpoke, u16SpokesPerScan;
  U8 u8BitsPerSample, u8Channel;
  U16 u16InstrumentedRange, u16Bearing, u16DataLength;
  const U8* pu8Data;  // inside the datagram; u16DataLength bytes are there
};
struct CHIRP_NVM_RESPONSE {
  U32 u32Device, u32ObjectId;
  U8 u8Instance, u8Length;
  char acText[33];  // the code text, terminated (at most its length and the datagram's bytes)
};
constexpr U32 CHIRP_STATUS_BYTES = 4 + 220;
constexpr U32 CHIRP_SPOKE_HEADER_BYTES = 20;
BOOLEAN U_RADAR_SERVER_CHIRP_bReadServiceInfo(const U8* pu8, U32 u32Len, CHIRP_SERVICE_INFO* pOut);
BOOLEAN U_RADAR_SERVER_CHIRP_bReadUnitInfo(const U8* pu8, U32 u32Len, CHIRP_UNIT_INFO* pOut);
BOOLEAN U_RADAR_SERVER_CHIRP_bReadAttributes(const U8* pu8, U32 u32Len, CHIRP_ATTRIBUTES* pOut);
BOOLEAN U_RADAR_SERVER_CHIRP_bReadStatus(const U8* pu8, U32 u32Len, CHIRP_STATUS* pOut);
// A spoke whose data length is above 1,500 bytes or beyond the datagram is refused too, and an
// uncompressed one (format 0) whose spokes x samples are more than its data length.
BOOLEAN U_RADAR_SERVER_CHIRP_bReadSpoke(const U8* pu8, U32 u32Len, CHIRP_SPOKE* pOut);
BOOLEAN U_RADAR_SERVER_CHIRP_bReadRadarMode(const U8* pu8, U32 u32Len, U8* pu8Mode);
BOOLEAN U_RADAR_SERVER_CHIRP_bReadNvmResponse(const U8* pu8, U32 u32Len, CHIRP_NVM_RESPONSE* pOut);
// The message code of a datagram (FALSE shorter than 4 bytes).
BOOLEAN U_RADAR_SERVER_CHIRP_bCode(const U8* pu8, U32 u32Len, U32* pu32Code);
