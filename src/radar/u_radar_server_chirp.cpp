// The CHIRP radar scanner's datagrams: encoders, state and the bodies received.
#include "radar/u_radar_server_chirp.h"

#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/l_sema.h"
#include "radar/radar_msgs.h"
#include "radar/t_radar_menus.h"
#include "radar/radar_net.h"
#include "radar/u_radar.h"

// Serves as the text for both objects in U_RADAR_SERVER_CHIRP_vSendWriteToWA_NVM when its flag is
// TRUE. That encoder has room for 8 characters, so a longer code would be cut there.
const char* const CHIRP_PRODUCT_CODE = "947101";

namespace {

// Send treats a zero address or a zero port as an endpoint not known yet, so these zeros keep
// every encoder silent until the matching update function has run. Both addresses are held
// byte-swapped, with the first octet in the lowest byte.
U32 s_u32ControlAddress = 0;
U16 s_u16ControlPort = 0;
char s_cRadarIpAddress[16] = {};
U32 s_u32WAAddress = 0;
U16 s_u16WAPort = 0;
BOOLEAN s_bInSimulation = FALSE;
// Gates the serial number: U_RADAR_SERVER_CHIRP_bGetRadarInfo hands it out only while this equals
// CHIRP_UNIT_TYPE_SCANNER.
U32 s_u32ModelCode = 0;
U8 s_au8SerialNumber[16] = {};
char s_cRadarMacAddress[18] = {};

// Reverses the four bytes, turning 0x01020304 into 0x04030201. The update functions use it to go
// from the announced order to the send order.
U32 Swap(U32 v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }

void Put16(U8* p, U16 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
}
// Writes the lowest byte first whatever the host's byte order, so 0x00280101 goes out as 01 01 28
// 00.
void Put32(U8* p, U32 v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<U8>(v >> (8 * i));
}
U16 Get16(const U8* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }
U32 Get32(const U8* p) {
  // Each byte is widened to U32 before its shift; a plain p[3] << 24 would be done in a signed int
  // and could reach the sign bit.
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
         static_cast<U32>(p[3]) << 24;
}

// Expects the first octet in the top byte, so it must be given the address before Swap. pOut needs
// 16 bytes: the longest text has 15 characters plus the terminator.
void DottedText(char* pOut, U32 u32Address) {
  std::snprintf(pOut, 16, "%u.%u.%u.%u", (u32Address >> 24) & 0xFF, (u32Address >> 16) & 0xFF, (u32Address >> 8) & 0xFF,
                u32Address & 0xFF);
}

// Steps 2 to 5 of every encoder: nothing in simulation or to an unknown endpoint; the trace; the datagram.
void Send(const U8* pu8, U32 u32Len, bool bAdaptor) {
  // Leaving here also skips the trace, so a printed line means the datagram was really handed to
  // the network call.
  if (s_bInSimulation) return;
  const U32 u32Address = bAdaptor ? s_u32WAAddress : s_u32ControlAddress;
  const U16 u16Port = bAdaptor ? s_u16WAPort : s_u16ControlPort;
  if (u32Address == 0 || u16Port == 0) return;
  // Three characters a byte and one terminator. Each snprintf puts its terminator where the next
  // byte's text starts, so the pieces join into one string. The loop's cap guards only this text;
  // the datagram itself goes out with its full u32Len.
  char acBytes[CHIRP_MAX_DATAGRAM * 3 + 1] = {};
  for (U32 i = 0; i < u32Len && i < CHIRP_MAX_DATAGRAM; i++) std::snprintf(acBytes + 3 * i, 4, "%02x,", pu8[i]);
  // Get32 reads the message code back from the first four bytes, so each datagram passed in must
  // hold at least those.
  std::printf(bAdaptor ? "kbz ======>>>>  [%d] %s  0x%08x(%d) msg=%s\n" : "kbz =========>>>>  [%d] %s  0x%08x(%d) msg=%s\n",
              __LINE__, __func__, Get32(pu8), static_cast<int>(u32Len), acBytes);
  RADAR_NET_bSendToChirp(u32Address, u16Port, pu8, u32Len);
}

// For messages that are a bare code with no body. This and the two helpers below pass sizeof b,
// which works because b is a local array and not a pointer.
void SendCode(U32 u32Code, bool bAdaptor) {
  U8 b[4];
  Put32(b, u32Code);
  Send(b, sizeof b, bAdaptor);
}
void SendByte(U32 u32Code, U8 u8Value) {
  U8 b[5];
  Put32(b, u32Code);
  b[4] = u8Value;
  Send(b, sizeof b, false);
}
// The shared 6-byte form of the per-channel settings: code, channel, value. Neither byte is
// range-checked here, so callers must pass values that the scanner accepts.
void SendChannel(U32 u32Code, U8 u8Channel, U8 u8Value) {
  U8 b[6];
  Put32(b, u32Code);
  b[4] = u8Channel;
  b[5] = u8Value;
  Send(b, sizeof b, false);
}

// The adaptor's memory objects holding the product code.
struct NVM_OBJECT {
  U32 u32Device, u32ObjectId;
};
// Both the read and the write encoder walk this table, so one call to either sends two datagrams,
// one for each device.
constexpr NVM_OBJECT s_aProductCode[2] = {{0, 0x88000010u}, {1, 0x4800000Eu}};

}  // namespace

void U_RADAR_SERVER_CHIRP_vSendQuantumHeartBeat(void) {
  U8 b[12] = {};
  Put32(b, CHIRP_MSG_HEARTBEAT);
  // Copies the five letters without a terminator; the zeroed array supplies the three bytes that
  // fill the 12-byte body.
  std::memcpy(b + 4, "Radar", 5);
  Send(b, sizeof b, false);
}
void U_RADAR_SERVER_CHIRP_vSendQuantumMode(QUANTUM_MODE eRadarMode) { SendByte(CHIRP_MSG_SET_MODE, static_cast<U8>(eRadarMode)); }
// Has the same length as a SendChannel datagram, but byte 4 holds minutes here and not a channel.
void U_RADAR_SERVER_CHIRP_vSendQuantumTimedTransmitParameters(U8 u8StandbyTimeInMins, U8 u8TransmitScans) {
  U8 b[6];
  Put32(b, CHIRP_MSG_TIMED_TX);
  b[4] = u8StandbyTimeInMins;
  b[5] = u8TransmitScans;
  Send(b, sizeof b, false);
}
void U_RADAR_SERVER_CHIRP_vSendQuantumBearingAlignment(S16 s16BearingAlignmentInDegreesTimesTen) {
  U8 b[6];
  Put32(b, CHIRP_MSG_BEARING_ALIGNMENT);
  // The cast keeps the two's complement bits, so -1.5 degrees, passed as -15, becomes 0xFFF1 and
  // goes out as F1 FF.
  Put16(b + 4, static_cast<U16>(s16BearingAlignmentInDegreesTimesTen));
  Send(b, sizeof b, false);
}
void U_RADAR_SERVER_CHIRP_vSendQuantumScannerCommand(U8 u8ScannerCommand) {
  SendByte(CHIRP_MSG_SCANNER_COMMAND, u8ScannerCommand);
}
void U_RADAR_SERVER_CHIRP_vSendQuantumTxFreq(U8 u8TxFreq) { SendByte(CHIRP_MSG_TX_FREQ, u8TxFreq); }
void U_RADAR_SERVER_CHIRP_vSendQuantumRadarRange(U8 u8Channel, U8 u8RadarRange) {
  SendChannel(CHIRP_MSG_RANGE, u8Channel, u8RadarRange);
}
void U_RADAR_SERVER_CHIRP_vSendQuantumGainMode(U8 c, U8 v) { SendChannel(CHIRP_MSG_GAIN_MODE, c, v); }
void U_RADAR_SERVER_CHIRP_vSendQuantumGainValue(U8 c, U8 v) { SendChannel(CHIRP_MSG_GAIN_VALUE, c, v); }
void U_RADAR_SERVER_CHIRP_vSendQuantumColorGainMode(U8 c, U8 v) { SendChannel(CHIRP_MSG_COLOR_GAIN_MODE, c, v); }
void U_RADAR_SERVER_CHIRP_vSendQuantumColorGainValue(U8 c, U8 v) { SendChannel(CHIRP_MSG_COLOR_GAIN_VALUE, c, v); }
void U_RADAR_SERVER_CHIRP_vSendQuantumSeaMode(U8 c, U8 v) { SendChannel(CHIRP_MSG_SEA_MODE, c, v); }
void U_RADAR_SERVER_CHIRP_vSendQuantumSeaValue(U8 c, U8 v) { SendChannel(CHIRP_MSG_SEA_VALUE, c, v); }
void U_RADAR_SERVER_CHIRP_vSendQuantumRainMode(U8 c, U8 v) { SendChannel(CHIRP_MSG_RAIN_MODE, c, v); }
void U_RADAR_SERVER_CHIRP_vSendQuantumRainValue(U8 c, U8 v) { SendChannel(CHIRP_MSG_RAIN_VALUE, c, v); }
void U_RADAR_SERVER_CHIRP_vSendQuantumTargetExpansionMode(U8 c, U8 v) { SendChannel(CHIRP_MSG_TARGET_EXPANSION, c, v); }
// Carries no channel byte, unlike the settings around it, so the datagram is 5 bytes long.
void U_RADAR_SERVER_CHIRP_vSendQuantumInterferenceRejection(U8 u8Mode) {
  SendByte(CHIRP_MSG_INTERFERENCE_REJECTION, u8Mode);
}
void U_RADAR_SERVER_CHIRP_vSendQuantumSeaClutterCurve(U8 c, U8 v) { SendChannel(CHIRP_MSG_SEA_CLUTTER_CURVE, c, v); }
void U_RADAR_SERVER_CHIRP_vSendQuantumPresetMode(U8 c, U8 v) { SendChannel(CHIRP_MSG_PRESET_MODE, c, v); }

// Sends 13 bytes for each object: code, device, object id and a last byte left at zero. The
// answers are decoded by U_RADAR_SERVER_CHIRP_bReadNvmResponse.
void U_RADAR_SERVER_CHIRP_vSendReadToWA_NVM(void) {
  for (const NVM_OBJECT& o : s_aProductCode) {
    U8 b[13] = {};
    Put32(b, CHIRP_MSG_NVM_READ);
    Put32(b + 4, o.u32Device);
    Put32(b + 8, o.u32ObjectId);
    Send(b, sizeof b, false);
  }
}

void U_RADAR_SERVER_CHIRP_vSendWriteToWA_NVM(BOOLEAN bSkerrymoor) {
  const char* pcCode = bSkerrymoor ? CHIRP_PRODUCT_CODE : "E70210 ";
  for (const NVM_OBJECT& o : s_aProductCode) {
    // Uses the offsets that the read response also has: device at 4, object id at 8, length at 13,
    // text from 14. Byte 12 stays zero.
    U8 b[22] = {};
    Put32(b, CHIRP_MSG_NVM_WRITE);
    Put32(b + 4, o.u32Device);
    Put32(b + 8, o.u32ObjectId);
    b[13] = 8;
    // The length field says 8 whatever the text's size, and the zeroed array pads the rest: the
    // six characters of CHIRP_PRODUCT_CODE are followed by two zeros, the seven of the other text
    // by one.
    std::memcpy(b + 14, pcCode, std::strlen(pcCode) < 8 ? std::strlen(pcCode) : 8);
    Send(b, sizeof b, false);
  }
}

void U_RADAR_SERVER_CHIRP_vSendSetIP(BOOLEAN bDHCP) {
  // At 24 bytes this fills CHIRP_MAX_DATAGRAM exactly; a longer body would need that constant
  // raised, or its trace would be cut.
  U8 b[24] = {};
  Put32(b, CHIRP_MSG_SET_IP);
  Put32(b + 4, 0x28000011u);
  // Length of the payload at offset 16, which is four address octets followed by four mask octets.
  // Bytes 8 to 11 stay zero.
  Put32(b + 12, 8);
  static const U8 s_au8Static[8] = {192, 168, 31, 1, 255, 255, 255, 0};
  // DHCP is asked for by filling both address and mask with 0xFF.
  if (bDHCP) std::memset(b + 16, 0xFF, 8);
  else std::memcpy(b + 16, s_au8Static, 8);
  Send(b, sizeof b, true);
}

void U_RADAR_SERVER_CHIRP_vSendTelnetToWA(BOOLEAN bAllow) {
  SendCode(bAllow ? CHIRP_MSG_TELNET_ALLOW : CHIRP_MSG_TELNET_FORBID, true);
}

// ---- state ----

void U_RADAR_SERVER_CHIRP_vUpdateQuantumControlInfo(U32 u32ControlAddress, U16 u16ControlPort) {
  s_u16ControlPort = u16ControlPort;
  // The endpoint takes the swapped value while the text is made from the address as announced;
  // exchanging the two would reverse the octets in one of them.
  s_u32ControlAddress = Swap(u32ControlAddress);
  DottedText(s_cRadarIpAddress, u32ControlAddress);
}
// Leaves the address text alone, which describes the radar and not the adaptor.
void U_RADAR_SERVER_CHIRP_vUpdateQuantumWiredAdaptorInfo(U32 u32Address, U16 u16Port) {
  s_u16WAPort = u16Port;
  s_u32WAAddress = Swap(u32Address);
}
// Changes only the displayed text; datagrams still go to the control endpoint set above.
void U_RADAR_SERVER_CHIRP_vUpdateIpAddress(U32 u32IpAddress) { DottedText(s_cRadarIpAddress, u32IpAddress); }
void U_RADAR_SERVER_CHIRP_vUpdateMacAddress(const U8* m) {
  // A null pointer keeps the previous text. Otherwise six bytes are read, giving 17 characters
  // plus the terminator.
  if (m == nullptr) return;
  std::snprintf(s_cRadarMacAddress, sizeof s_cRadarMacAddress, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3],
                m[4], m[5]);
}
void U_RADAR_SERVER_CHIRP_vUpdateSerialNumber(const U8* pSerialNumber) {
  // Copies 16 raw bytes with no terminator added, so the serial number must not be handled as a C
  // string.
  if (pSerialNumber != nullptr) std::memcpy(s_au8SerialNumber, pSerialNumber, sizeof s_au8SerialNumber);
}
void U_RADAR_SERVER_CHIRP_vUpdateSimulationMode(BOOLEAN bSimulation) { s_bInSimulation = bSimulation; }
void U_RADAR_SERVER_CHIRP_vUpdateModelCode(U32 u32ModelCode) { s_u32ModelCode = u32ModelCode; }

BOOLEAN U_RADAR_SERVER_CHIRP_bGetRadarInfo(U8* pSerialNumber) {
  if (pSerialNumber == nullptr) return FALSE;
  // Cleared before the model check, so a caller that ignores FALSE sees zeros and not an old
  // serial number.
  std::memset(pSerialNumber, 0, sizeof s_au8SerialNumber);
  if (s_u32ModelCode != CHIRP_UNIT_TYPE_SCANNER) return FALSE;
  std::memcpy(pSerialNumber, s_au8SerialNumber, sizeof s_au8SerialNumber);
  return TRUE;
}

// Either pointer may be null when that text is not wanted. The limits are the sizes of the
// module's own arrays, so the caller's buffers must be at least as large.
void U_RADAR_SERVER_CHIRP_vRadarIpAndMac(char* pIp, char* pMac) {
  if (pIp != nullptr) std::snprintf(pIp, sizeof s_cRadarIpAddress, "%s", s_cRadarIpAddress);
  if (pMac != nullptr) std::snprintf(pMac, sizeof s_cRadarMacAddress, "%s", s_cRadarMacAddress);
}

U32 U_RADAR_SERVER_CHIRP_u32ControlAddress(void) { return s_u32ControlAddress; }
U16 U_RADAR_SERVER_CHIRP_u16ControlPort(void) { return s_u16ControlPort; }

U32 U_RADAR_SERVER_CHIRP_u8ConvertRangeToIdx(float fRangeInNM) {
  // The comparison is exact, so the argument has to be a value taken from this table; a computed
  // range that differs by one rounding step is not found. Check for RADAR_CHIRP_RANGE_COUNT before
  // using the result as an index.
  for (U32 i = 0; i < RADAR_CHIRP_RANGE_COUNT; i++)
    if (s_RadarRangeInNMTable_Chirp[i] == fRangeInNM) return i;
  return RADAR_CHIRP_RANGE_COUNT;
}

void U_RADAR_SERVER_CHIRP_vReset(void) {
  s_u32ControlAddress = s_u32WAAddress = s_u32ModelCode = 0;
  s_u16ControlPort = s_u16WAPort = 0;
  s_bInSimulation = FALSE;
  std::memset(s_cRadarIpAddress, 0, sizeof s_cRadarIpAddress);
  std::memset(s_cRadarMacAddress, 0, sizeof s_cRadarMacAddress);
  std::memset(s_au8SerialNumber, 0, sizeof s_au8SerialNumber);
}

// ---- the membership report ----

void U_RADAR_SERVER_CHIRP_vBuildMembershipReport(const U8 au8Mac[6], U32 u32Ipv4, U8 f[CHIRP_MEMBERSHIP_REPORT_BYTES]) {
  // Clearing first supplies the fields that are zero and the padding: 14 Ethernet, 24 IP and 16
  // IGMP bytes make 54, and the last 6 stay zero.
  std::memset(f, 0, CHIRP_MEMBERSHIP_REPORT_BYTES);
  static const U8 s_au8Dst[6] = {0x01, 0x00, 0x5E, 0x00, 0x00, 0x01};
  std::memcpy(f, s_au8Dst, 6);
  std::memcpy(f + 6, au8Mac, 6);
  f[12] = 0x08;
  U8* ip = f + 14;
  // 0x46 means IPv4 with a header of six 32-bit words, 24 bytes because of the option at ip + 20.
  // The total length 0x28 is 40, the header plus 16 bytes of IGMP. The last two bytes are the
  // checksum, which must be zero while the sum is taken.
  static const U8 s_au8Head[12] = {0x46, 0xC0, 0x00, 0x28, 0x00, 0x00, 0x40, 0x00, 0x01, 0x02, 0x00, 0x00};
  std::memcpy(ip, s_au8Head, sizeof s_au8Head);
  Put32(ip + 12, u32Ipv4);  // send order: the first octet first
  ip[16] = 224;
  ip[19] = 22;
  // The Router Alert option, four bytes long with a zero value.
  ip[20] = 0x94;
  ip[21] = 0x04;
  U32 sum = 0;
  // Adds the header as twelve big-endian words after all its other fields are set, then folds the
  // carries back into 16 bits. Any later change to a header byte would make the checksum wrong.
  for (int i = 0; i < 24; i += 2) sum += static_cast<U32>(ip[i] << 8 | ip[i + 1]);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  const U16 check = static_cast<U16>(~sum);
  ip[10] = static_cast<U8>(check >> 8);
  ip[11] = static_cast<U8>(check);
  // The checksum F9 FC can be a constant because nothing in these 16 bytes depends on the
  // interface. Changing the group or the record type means computing it again.
  static const U8 s_au8Igmp[16] = {0x22, 0x00, 0xF9, 0xFC, 0x00, 0x00, 0x00, 0x01,
                                   0x04, 0x00, 0x00, 0x00, 224,  0,    0,    1};
  std::memcpy(f + 38, s_au8Igmp, sizeof s_au8Igmp);
}

// ---- bodies received ----

BOOLEAN U_RADAR_SERVER_CHIRP_bCode(const U8* pu8, U32 u32Len, U32* pu32Code) {
  // On FALSE the output is left untouched. pu32Code itself is not checked and must not be null.
  if (pu8 == nullptr || u32Len < 4) return FALSE;
  *pu32Code = Get32(pu8);
  return TRUE;
}

namespace {
// The common gate of the readers. Once it returns true, offsets below u32Need may be read; longer
// datagrams are accepted and their extra bytes ignored.
bool Is(const U8* pu8, U32 u32Len, U32 u32Code, U32 u32Need) {
  U32 code = 0;
  // bCode's result has to be tested first: code starts at 0, which is also the value of
  // CHIRP_MSG_SERVICE_INFO, so a null datagram would otherwise match it.
  return U_RADAR_SERVER_CHIRP_bCode(pu8, u32Len, &code) && code == u32Code && u32Len >= u32Need;
}
}  // namespace

BOOLEAN U_RADAR_SERVER_CHIRP_bReadServiceInfo(const U8* p, U32 n, CHIRP_SERVICE_INFO* o) {
  // The 34 bytes end with the control port at offset 32. The values are given in the order of the
  // struct's fields, so reordering the struct would mix them up. Bytes 26 and 27, after the data
  // port, are skipped.
  if (o == nullptr || !Is(p, n, CHIRP_MSG_SERVICE_INFO, 34)) return FALSE;
  *o = CHIRP_SERVICE_INFO{Get32(p + 4),  Get32(p + 8),  Get16(p + 12), Get16(p + 14), Get16(p + 16),
                          Get16(p + 18), Get32(p + 20), Get16(p + 24), Get32(p + 28), Get16(p + 32)};
  return TRUE;
}

BOOLEAN U_RADAR_SERVER_CHIRP_bReadUnitInfo(const U8* p, U32 n, CHIRP_UNIT_INFO* o) {
  if (o == nullptr || !Is(p, n, CHIRP_MSG_UNIT_INFO, 54)) return FALSE;
  *o = CHIRP_UNIT_INFO{};
  o->u32UnitType = Get32(p + 4);
  o->u32NodeId = Get32(p + 8);
  o->u32SoftwareVersion = Get32(p + 12);
  o->u32IpAddress = Get32(p + 16);
  // The name field may use all 32 bytes without a terminator, hence the 33rd character.
  std::memcpy(o->cName, p + 20, 32);
  o->cName[32] = '\0';
  o->u16DataLength = Get16(p + 52);
  return TRUE;
}

BOOLEAN U_RADAR_SERVER_CHIRP_bReadAttributes(const U8* p, U32 n, CHIRP_ATTRIBUTES* o) {
  // Demands the whole 64-byte body although only its first 26 bytes are used.
  if (o == nullptr || !Is(p, n, CHIRP_MSG_ATTRIBUTES, 4 + 64)) return FALSE;
  std::memcpy(o->au8SerialNumber, p + 4, 16);
  o->u32IpAddress = Get32(p + 20);
  std::memcpy(o->au8MacAddress, p + 24, 6);
  return TRUE;
}

BOOLEAN U_RADAR_SERVER_CHIRP_bReadStatus(const U8* p, U32 n, CHIRP_STATUS* o) {
  if (o == nullptr || !Is(p, n, CHIRP_MSG_STATUS, CHIRP_STATUS_BYTES)) return FALSE;
  // Offsets below count from the end of the code. Bytes that are not copied, such as s[1] and
  // s[7], still count towards the positions.
  const U8* s = p + 4;
  *o = CHIRP_STATUS{};
  o->u8RadarMode = s[0];
  o->u8StandbyRemainingMins = s[2];
  o->u8StandbyRemainingSecs = s[3];
  o->u8StandbyTimeMins = s[4];
  o->u8TransmitScans = s[5];
  o->u8TxFreq = s[6];
  o->bDualRangeMode = s[8];
  o->u8ScannerSpeed = s[9];
  o->s16BearingAlignment = static_cast<S16>(Get16(s + 10));
  o->u8GuardZoneSensitivity = s[12];
  o->u8InterferenceRejection = s[13];
  o->bStcEnable = s[14];
  o->bFtcEnable = s[15];
  for (int r = 0; r < 2; r++) {
    // Range blocks are 40 bytes apart, so the second starts at s + 56. Each uses 38 bytes: two
    // single ones, four presets of 8, two more single ones and a 16-bit value.
    const U8* q = s + 16 + 40 * r;
    CHIRP_RANGE_STATUS& rs = o->aRange[r];
    rs.u8RangeIndex = q[0];
    rs.u8PresetMode = q[1];
    for (int k = 0; k < 4; k++) {
      const U8* d = q + 2 + 8 * k;
      rs.aPreset[k] = CHIRP_PRESET_DATA{d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]};
    }
    rs.u8TargetExpansionMode = q[34];
    rs.u8SeaCurve = q[35];
    rs.u16ZeroRange = Get16(q + 36);
  }
  // The 17 values take s + 136 to s + 203, inside the 220 bytes that the length check guarantees.
  for (int i = 0; i < 17; i++) o->au32CustomRanges[i] = Get32(s + 136 + 4 * i);
  return TRUE;
}

BOOLEAN U_RADAR_SERVER_CHIRP_bReadSpoke(const U8* p, U32 n, CHIRP_SPOKE* o) {
  // The header check must come before the subtraction below: with n at least 20, n -
  // CHIRP_SPOKE_HEADER_BYTES cannot wrap. The output is filled before the remaining checks, so
  // after FALSE it may hold refused values. pu8Data points into the caller's datagram and is valid
  // only as long as that buffer.
  if (o == nullptr || !Is(p, n, CHIRP_MSG_SPOKE, CHIRP_SPOKE_HEADER_BYTES)) return FALSE;
  *o = CHIRP_SPOKE{Get16(p + 4), p[6],          p[7],          Get16(p + 8), Get16(p + 10), p[12], p[13],
                   Get16(p + 14), Get16(p + 16), Get16(p + 18), p + 20};
  // This bounds the data for every format; the sample count is checked only for format 0. For
  // example, 4 spokes of 250 samples need a data length of at least 1000.
  if (o->u16DataLength > QUANTUM_MAX_DATA_LENGTH || o->u16DataLength > n - CHIRP_SPOKE_HEADER_BYTES) return FALSE;
  // Uncompressed samples (format 0), a byte each: every spoke of the packet must be there.
  if (o->u8CompressionFormat == 0 &&
      static_cast<U32>(o->u8SpokesInPacket) * o->u16SamplesPerSpoke > o->u16DataLength)
    return FALSE;
  return TRUE;
}

BOOLEAN U_RADAR_SERVER_CHIRP_bReadRadarMode(const U8* p, U32 n, U8* pu8Mode) {
  if (pu8Mode == nullptr || !Is(p, n, CHIRP_MSG_RADAR_MODE, 5)) return FALSE;
  *pu8Mode = p[4];
  return TRUE;
}

BOOLEAN U_RADAR_SERVER_CHIRP_bReadNvmResponse(const U8* p, U32 n, CHIRP_NVM_RESPONSE* o) {
  if (o == nullptr || !Is(p, n, CHIRP_MSG_NVM_READ_RESPONSE, 14)) return FALSE;
  *o = CHIRP_NVM_RESPONSE{};
  o->u32Device = Get32(p + 4);
  o->u32ObjectId = Get32(p + 8);
  o->u8Instance = p[12];
  o->u8Length = p[13];
  U32 k = o->u8Length;
  // The text length is the smallest of the announced length, the bytes present and the room in
  // acText. An announced 8 in a 20-byte datagram copies 6, while u8Length still reports 8.
  if (k > n - 14) k = n - 14;
  if (k > sizeof o->acText - 1) k = sizeof o->acText - 1;
  std::memcpy(o->acText, p + 14, k);
  o->acText[k] = '\0';
  return TRUE;
}

// ---- the wired adaptor's actions of the menus (each after the good-key click) ----

void T_RADAR_SERVER_CHIRP_vTelnet(BOOLEAN bAllow) { U_RADAR_SERVER_CHIRP_vSendTelnetToWA(bAllow); }
// The click is signalled before the encoder runs, so it is given even when Send drops the datagram
// in simulation or for an unknown endpoint.
void T_RADAR_vSetIpDHCP(void) {
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  U_RADAR_SERVER_CHIRP_vSendSetIP(TRUE);
}
void T_RADAR_vSetIpStatic(void) {
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  U_RADAR_SERVER_CHIRP_vSendSetIP(FALSE);
}
void T_RADAR_vReadNVM(void) {
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  U_RADAR_SERVER_CHIRP_vSendReadToWA_NVM();
}
// TRUE selects CHIRP_PRODUCT_CODE; the function below passes FALSE for the other code text.
void T_RADAR_vWriteNVM_Yv(void) {
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  U_RADAR_SERVER_CHIRP_vSendWriteToWA_NVM(TRUE);
}
void T_RADAR_vWriteNVM_RYM(void) {
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  U_RADAR_SERVER_CHIRP_vSendWriteToWA_NVM(FALSE);
}
