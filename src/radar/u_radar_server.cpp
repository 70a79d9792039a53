/*
 * Builds command frames for the pulse scanner and hands them to RADAR_NET_bSendToScanner. A sender
 * converts its U32 argument, calls an encoder that fills the one shared buffer, and passes the
 * returned length to Send or SendResult, which store it and trigger the transmission. A length of
 * 0 marks a refused value and stops the frame there. Because each frame overwrites the last, a
 * frame must be sent before the next is encoded. The address texts are separate state with their
 * own lock, written by the update functions and copied out for other threads.
 */
#include "radar/u_radar_server.h"

#include <cstdio>
#include <mutex>
#include <cstring>

#include "radar/radar_net.h"
#include "radar/u_radar.h"

// Each entry is the same index of s_RadarRangeInNMTable times 1852 metres, with the fraction
// dropped: 0.125 NM is 231.5 and is stored as 231, 48 NM is 88896. The order must stay that of the
// table, since U_RADAR_SERVER_vOnSetOpRange looks up by index.
const long s_aOpRangeValues[17] = {231,  463,   926,   1389,  1852,  2778,  3704,  5556, 7408,
                                   11112, 14816, 22224, 29632, 44448, 59264, 66672, 88896};

namespace {
// Has no lock, so encoders and senders must stay on one thread; a second one could overwrite a
// frame between encoding and sending.
unsigned char s_sOutMsg[RADAR_OUT_MSG_SIZE];
// Set by Send and SendResult, not by the encoders. Calling an encoder directly changes the buffer
// and leaves this length as it was.
U32 s_u32MsgLength = 0;
// The address texts are read by other threads, under their own small lock.
char s_cRadarMacAddress[18];
// Room for 15 characters of dotted IPv4 text and the terminator. Static storage starts as zeros,
// so both texts are empty until the first update.
char s_cRadarIpAddress[16];
std::mutex s_AddressLock;

// The first byte of a frame is one of these three marks. The same code byte can appear under more
// than one: 'A' is manual tuning under DOLLAR and the auto-tune response under HASH, so mark and
// code must be read together.
constexpr U8 AMP = '&';
constexpr U8 DOLLAR = '$';
constexpr U8 HASH = '#';
constexpr U8 CR = 0x0D;

// Frame with a one-byte value: mark, code, value, CR. The zero after CR is not counted in the
// returned length of 4, so it is not sent.
int Frame1(U8 kind, U8 code, U8 v) {
  s_sOutMsg[0] = kind;
  s_sOutMsg[1] = code;
  s_sOutMsg[2] = v;
  s_sOutMsg[3] = CR;
  s_sOutMsg[4] = 0;
  return 4;
}
// Frame with a two-byte value, high byte first: 480 is 0x01E0 and goes out as 01 E0. Bits above
// the low 16 are dropped, so callers must limit the value or split it beforehand.
int Frame2(U8 kind, U8 code, U32 v) {
  s_sOutMsg[0] = kind;
  s_sOutMsg[1] = code;
  s_sOutMsg[2] = static_cast<U8>(v >> 8);
  s_sOutMsg[3] = static_cast<U8>(v);
  s_sOutMsg[4] = CR;
  s_sOutMsg[5] = 0;
  return 5;
}
// Frame with four value bytes in the order given; the caller does any splitting into high and low
// bytes.
int Frame4(U8 kind, U8 code, U8 a, U8 b, U8 c, U8 d) {
  s_sOutMsg[0] = kind;
  s_sOutMsg[1] = code;
  s_sOutMsg[2] = a;
  s_sOutMsg[3] = b;
  s_sOutMsg[4] = c;
  s_sOutMsg[5] = d;
  s_sOutMsg[6] = CR;
  s_sOutMsg[7] = 0;
  return 7;
}
// Any nonzero input counts as on and is sent as 0x11, not as 1.
U8 OnOff(int n) { return n != 0 ? 0x11 : 0x00; }
bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }

// A length of 0 has to be stored as well. Skipping it would leave the previous length in place,
// and the frame still in the buffer would be sent again.
void Send(int nLength) {
  s_u32MsgLength = static_cast<U32>(nLength);
  U_RADAR_SERVER_bSendMessageToRadar();
}
// Same path as Send, for callers that need to know whether the frame was handed on.
BOOLEAN SendResult(int nLength) {
  s_u32MsgLength = static_cast<U32>(nLength);
  return U_RADAR_SERVER_bSendMessageToRadar();
}
// A sender's U32 value as the encoder's int; values beyond int are refused by the encoder's
// range check, so keep them out of int's range wrap.
int Int(U32 v) { return v > 0x7FFFFFFFu ? -1 : static_cast<int>(v); }
}  // namespace

// Returns the live buffer rather than a copy, so its contents change with the next accepted
// encoder call.
const U8* U_RADAR_SERVER_pu8OutMsg(void) { return s_sOutMsg; }
U32 U_RADAR_SERVER_u32MsgLength(void) { return s_u32MsgLength; }

// ---- encoders ----
int U_RADAR_SERVER_nBearing(int nValue) { return Frame2(AMP, 0x10, static_cast<U32>(nValue)); }
int U_RADAR_SERVER_nOperationRange(int nId, long lRange) {
  if (nId < 0 || nId > 2) return 0;
  const U32 r = static_cast<U32>(lRange);
  // The range may need more than 16 bits, so its upper part is added to the code byte. With id 0,
  // 1852 m gives code 0x20 and value 0x073C, while 88896 m (0x15B40) gives code 0x21 and value
  // 0x5B40. Ids are four codes apart, so ranges must stay below 0x40000 or they would run into the
  // next id.
  return Frame2(AMP, static_cast<U8>(0x20 + 4 * nId + (r >> 16)), r & 0xFFFF);
}
// Takes negative values: the low 16 bits of the two's complement go out, so -1 becomes FF FF.
int U_RADAR_SERVER_nHeadingLineAdjustment(int nValue) { return Frame2(AMP, '0', static_cast<U32>(nValue)); }
int U_RADAR_SERVER_nManualTuning(int nValue) { return Frame1(DOLLAR, 'A', static_cast<U8>(nValue)); }
int U_RADAR_SERVER_nAutoTuneDoneResp(U8 s) { return Frame1(HASH, 'A', s); }
int U_RADAR_SERVER_nTriggerDelay(int pTrigger) { return Frame1(AMP, 'D', static_cast<U8>(pTrigger)); }
int U_RADAR_SERVER_nEXPOnOff(int nOnOff) { return Frame1(AMP, 'E', OnOff(nOnOff)); }
// The upper limit of 136 is 8 times 0x11, the largest value U_RADAR_SERVER_vOnSetFTC produces.
int U_RADAR_SERVER_nFTCAdjustment(int nLevel) {
  return In(nLevel, 0, 136) ? Frame1(AMP, 'F', static_cast<U8>(nLevel)) : 0;
}
int U_RADAR_SERVER_nGainAdjustment(int nLevel) {
  return In(nLevel, 0, 255) ? Frame1(DOLLAR, 'G', static_cast<U8>(nLevel)) : 0;
}
// No range check here: the low byte is sent whatever the value, so 0x102 goes out as 02. The other
// one-byte encoders without a test behave the same way.
int U_RADAR_SERVER_nInterferenceRejection(int nLevel) { return Frame1(AMP, 'I', static_cast<U8>(nLevel)); }
int U_RADAR_SERVER_nAutoTuning(void) { return Frame1(AMP, 'M', 0x00); }
int U_RADAR_SERVER_nSerialNumber(void) { return Frame1(DOLLAR, 'N', 0x11); }
int U_RADAR_SERVER_nDirectionMode(int nDirection) { return Frame1(AMP, 'R', static_cast<U8>(nDirection)); }
int U_RADAR_SERVER_nSTCAdjustment(int nLevel) {
  return In(nLevel, 0, 255) ? Frame1(DOLLAR, 'S', static_cast<U8>(nLevel)) : 0;
}
int U_RADAR_SERVER_nFineTuning(int nValue) {
  return In(nValue, 0, 255) ? Frame1(DOLLAR, 'T', static_cast<U8>(nValue)) : 0;
}
int U_RADAR_SERVER_nCoarseTuning(int nValue) {
  return In(nValue, 0, 255) ? Frame1(DOLLAR, 'U', static_cast<U8>(nValue)) : 0;
}
int U_RADAR_SERVER_nUnknown3(int nValue) { return Frame2(AMP, 'X', static_cast<U32>(nValue)); }
int U_RADAR_SERVER_nUnknown4(int nValue) { return Frame2(AMP, 'Y', static_cast<U32>(nValue)); }
int U_RADAR_SERVER_nWarmupACKMessage(void) { return Frame1(HASH, 'a', 0x11); }
int U_RADAR_SERVER_nDefaultUnknown_62(void) { return Frame1(AMP, 'b', 0x00); }
int U_RADAR_SERVER_nUnknown5(int nValue) { return Frame1(DOLLAR, 'c', static_cast<U8>(nValue)); }
int U_RADAR_SERVER_nAutoGain(int nOnOff) { return Frame1(DOLLAR, 'g', OnOff(nOnOff)); }
int U_RADAR_SERVER_nTransferMode(int nValue) {
  // The accepted values are 0x00, 0x11 and 0x22; anything else yields length 0 and no frame.
  return (nValue == 0 || nValue == 17 || nValue == 34) ? Frame1(AMP, 'i', static_cast<U8>(nValue)) : 0;
}
int U_RADAR_SERVER_nModelCode(int nCode) { return Frame1(AMP, 'r', static_cast<U8>(nCode)); }
int U_RADAR_SERVER_nTrailSetting(int nValue) { return Frame1(AMP, 's', static_cast<U8>(nValue)); }
int U_RADAR_SERVER_nTransmissionOnOffMessage(int nOnOff) { return Frame1(AMP, 't', OnOff(nOnOff)); }
int U_RADAR_SERVER_nRadarImageSizeX(int nValue) {
  return (nValue == 240 || nValue == 480) ? Frame2(AMP, 'x', static_cast<U32>(nValue)) : 0;
}
int U_RADAR_SERVER_nRadarImageSizeY(int nValue) {
  return (nValue == 240 || nValue == 480) ? Frame2(AMP, 'y', static_cast<U32>(nValue)) : 0;
}
// The code byte is above the ASCII range from here on, which is why codes are U8: a signed char
// could turn 0x80 negative.
int U_RADAR_SERVER_nAutoSTC_FTC(int nOnOff) { return Frame1(DOLLAR, 0x80, OnOff(nOnOff)); }
int U_RADAR_SERVER_nAutoGainPreset(int nValue) {
  return In(nValue, 0, 50) ? Frame1(AMP, 0x81, static_cast<U8>(nValue)) : 0;
}
int U_RADAR_SERVER_nManualGainPreset(int nValue) { return Frame1(AMP, 0x82, static_cast<U8>(nValue)); }
int U_RADAR_SERVER_nAutoSTCPreset(int nValue) {
  return In(nValue, 0, 50) ? Frame1(AMP, 0x83, static_cast<U8>(nValue)) : 0;
}
int U_RADAR_SERVER_nManualSTCPreset(int nValue) { return Frame1(AMP, 0x84, static_cast<U8>(nValue)); }
int U_RADAR_SERVER_nMainBangSuppression(int nValue) { return Frame1(AMP, 0x86, static_cast<U8>(nValue)); }
int U_RADAR_SERVER_nHarborSTCPreset(int nValue) { return Frame1(AMP, 0x87, static_cast<U8>(nValue)); }
int U_RADAR_SERVER_nSTCCurvePreset(int nValue) {
  return In(nValue, 0, 8) ? Frame1(AMP, 0x88, static_cast<U8>(nValue)) : 0;
}
int U_RADAR_SERVER_nStatusRequestMessage(void) { return Frame1(AMP, 0x9A, 0x11); }
int U_RADAR_SERVER_nDefaultUnknown_9b(void) { return Frame2(AMP, 0x9B, 0x0000); }
int U_RADAR_SERVER_nSectorTransmissionOff(U32 u32Start, U32 u32End) {
  // Each position is split high byte first, so start 1014 and end 16 go out as 03 F6 00 10.
  return Frame4(AMP, 0x9C, static_cast<U8>(u32Start >> 8), static_cast<U8>(u32Start), static_cast<U8>(u32End >> 8),
                static_cast<U8>(u32End));
}
int U_RADAR_SERVER_nSweepResolution(int nValue) {
  // Only these three sizes are encoded; since 1024 exceeds a byte, the two-byte frame is needed.
  return (nValue == 256 || nValue == 512 || nValue == 1024) ? Frame2(AMP, 0xA0, static_cast<U32>(nValue)) : 0;
}
int U_RADAR_SERVER_nSweepsPerRotation(int nValue) {
  return (nValue == 1024 || nValue == 2048 || nValue == 4096) ? Frame2(AMP, 0xA1, static_cast<U32>(nValue)) : 0;
}
int U_RADAR_SERVER_nVideoLevel(int nValue) {
  return (nValue == 2 || nValue == 4) ? Frame1(AMP, 0xA2, static_cast<U8>(nValue)) : 0;
}
int U_RADAR_SERVER_nSweepsPerPacket(int nValue) {
  return (nValue == 2 || nValue == 4 || nValue == 8) ? Frame1(AMP, 0xA3, static_cast<U8>(nValue)) : 0;
}
int U_RADAR_SERVER_nPulseWidth(int nValue) {
  return In(nValue, 0, 1) ? Frame1(AMP, 0xA4, static_cast<U8>(nValue)) : 0;
}
int U_RADAR_SERVER_nAntennaRotationSpeed(int nValue) {
  return In(nValue, 0, 1) ? Frame1(AMP, 0xA5, static_cast<U8>(nValue)) : 0;
}
int U_RADAR_SERVER_nMACAddress(void) { return Frame1(AMP, 0xA7, 0x11); }
int U_RADAR_SERVER_nIPRequestMessage(void) { return Frame1(AMP, 0xA9, 0x11); }
int U_RADAR_SERVER_nParkPosition(int nPosition) { return Frame2(AMP, 0xAA, static_cast<U32>(nPosition)); }
int U_RADAR_SERVER_nHeartBeat(void) { return Frame1(AMP, 0xAB, 0x11); }
int U_RADAR_SERVER_nDemoMode(int nValue) { return Frame1(AMP, 0xAC, static_cast<U8>(nValue)); }
int U_RADAR_SERVER_nUnknown1(int nValue) { return Frame1(AMP, 0xB8, static_cast<U8>(nValue)); }
int U_RADAR_SERVER_nDefaultUnknown_fb(void) { return Frame1(AMP, 0xFB, 0x00); }
int U_RADAR_SERVER_nDefaultUnknown_fc(void) { return Frame1(AMP, 0xFC, 0x01); }
int U_RADAR_SERVER_nSubnetMask_BroadcastReq(void) { return Frame1(AMP, 0xFD, 0x11); }
int U_RADAR_SERVER_nSubnetMaskSetting(U32* pSubnetMask) {
  // Needs four readable elements, one mask byte in each U32, sent in array order. Only the low
  // byte of each element is used.
  return Frame4(AMP, 0xFE, static_cast<U8>(pSubnetMask[0]), static_cast<U8>(pSubnetMask[1]),
                static_cast<U8>(pSubnetMask[2]), static_cast<U8>(pSubnetMask[3]));
}
int U_RADAR_SERVER_nBroadcastSetting(int nOnOff) { return Frame1(AMP, 0xFF, OnOff(nOnOff)); }

// ---- senders ----
BOOLEAN U_RADAR_SERVER_bSendMessageToRadar(void) {
  // Returning here also covers a call made before any frame was built, when the length is still
  // its initial 0.
  if (s_u32MsgLength == 0) return FALSE;  // a refused value: nothing goes out
  return RADAR_NET_bSendToScanner(s_sOutMsg, s_u32MsgLength);
}
void U_RADAR_SERVER_vOnBearing(U32 u32Value) { Send(U_RADAR_SERVER_nBearing(Int(u32Value))); }
void U_RADAR_SERVER_vOnSetOpRange(U32 u32RangeIdx) {
  // An index past the table is treated as the largest range, so RADAR_NO_RANGE_INDEX also ends up
  // as 48 NM.
  if (u32RangeIdx >= 17) u32RangeIdx = 16;
  Send(U_RADAR_SERVER_nOperationRange(0, s_aOpRangeValues[u32RangeIdx]));
}
void U_RADAR_SERVER_vOnHeadingLineAdjustment(U32 u32Value) {
  // A plain cast instead of Int, because a negative adjustment arrives as a large U32 and Int
  // would turn every such value into -1.
  Send(U_RADAR_SERVER_nHeadingLineAdjustment(static_cast<int>(u32Value)));
}
void U_RADAR_SERVER_vManualTuneStart(void) { Send(U_RADAR_SERVER_nManualTuning(0x00)); }
void U_RADAR_SERVER_vOnManualTuneEnd(void) { Send(U_RADAR_SERVER_nManualTuning(0x22)); }
void U_RADAR_SERVER_vAutoTuneDone(U8 u8Value) { Send(U_RADAR_SERVER_nAutoTuneDoneResp(u8Value)); }
void U_RADAR_SERVER_vOnTriggerDelay(U32 u32Value) { Send(U_RADAR_SERVER_nTriggerDelay(static_cast<int>(u32Value))); }
void U_RADAR_SERVER_vOnEXPOnOff(U32 u32Value) { Send(U_RADAR_SERVER_nEXPOnOff(u32Value != 0)); }
void U_RADAR_SERVER_vOnSetFTC(U32 u32Level) {
  // Levels 0 to 8 are scaled by 0x11, so level 3 is sent as 0x33. A level above 8 is sent as 0
  // instead of being refused, and the test comes before the multiplication so that a huge level
  // cannot wrap into range.
  Send(U_RADAR_SERVER_nFTCAdjustment(u32Level > 8 ? 0 : static_cast<int>(u32Level * 0x11)));
}
// Both kinds of bad value are refused: 256 fails the encoder's check, and 0x80000000 becomes -1 in
// Int and fails it too.
void U_RADAR_SERVER_vOnSetGain(U32 u32Value) { Send(U_RADAR_SERVER_nGainAdjustment(Int(u32Value))); }
void U_RADAR_SERVER_vOnSetIR(U32 u32Value) { Send(U_RADAR_SERVER_nInterferenceRejection(static_cast<int>(u32Value))); }
BOOLEAN U_RADAR_SERVER_bAutoTuneStart(void) { return SendResult(U_RADAR_SERVER_nAutoTuning()); }
void U_RADAR_SERVER_vOnDirectionMode(U32 u32Value) { Send(U_RADAR_SERVER_nDirectionMode(static_cast<int>(u32Value))); }
void U_RADAR_SERVER_vOnSetSTC(U32 u32Value) { Send(U_RADAR_SERVER_nSTCAdjustment(Int(u32Value))); }
void U_RADAR_SERVER_vOnFineTuneSet(U32 u32Value) { Send(U_RADAR_SERVER_nFineTuning(Int(u32Value))); }
void U_RADAR_SERVER_vOnCoarseTuneSet(U32 u32Value) { Send(U_RADAR_SERVER_nCoarseTuning(Int(u32Value))); }
void U_RADAR_SERVER_vWarmupACK(void) { Send(U_RADAR_SERVER_nWarmupACKMessage()); }
void U_RADAR_SERVER_vOnDefaultUnknown_62(void) { Send(U_RADAR_SERVER_nDefaultUnknown_62()); }
void U_RADAR_SERVER_vOnAutoGain(U32 u32Value) { Send(U_RADAR_SERVER_nAutoGain(u32Value != 0)); }
void U_RADAR_SERVER_vOnSetTransferMode(U32 u32Value) { Send(U_RADAR_SERVER_nTransferMode(Int(u32Value))); }
void U_RADAR_SERVER_vOnTrailSetting(U32 u32Value) { Send(U_RADAR_SERVER_nTrailSetting(static_cast<int>(u32Value))); }
void U_RADAR_SERVER_vStartTransmission(void) { Send(U_RADAR_SERVER_nTransmissionOnOffMessage(1)); }
void U_RADAR_SERVER_vOnStartTransmission(void) { Send(U_RADAR_SERVER_nTransmissionOnOffMessage(1)); }
// Hands back the result of the send, as U_RADAR_SERVER_bAutoTuneStart does; the other commands
// discard it.
BOOLEAN U_RADAR_SERVER_bStopTransmission(void) { return SendResult(U_RADAR_SERVER_nTransmissionOnOffMessage(0)); }
void U_RADAR_SERVER_vOnSetImageSize(U32 u32ImageSize) {
  // Width must go out before the height is encoded, as both use the same buffer. A size other than
  // 240 or 480 is refused by both encoders and sends nothing.
  Send(U_RADAR_SERVER_nRadarImageSizeX(Int(u32ImageSize)));
  Send(U_RADAR_SERVER_nRadarImageSizeY(Int(u32ImageSize)));
}
void U_RADAR_SERVER_vOnAutoSTC_FTC(U32 u32Value) { Send(U_RADAR_SERVER_nAutoSTC_FTC(u32Value != 0)); }
void U_RADAR_SERVER_vOnAutoGainPreset(U32 u32Value) { Send(U_RADAR_SERVER_nAutoGainPreset(Int(u32Value))); }
void U_RADAR_SERVER_vOnManualGainPreset(U32 u32Value) {
  Send(U_RADAR_SERVER_nManualGainPreset(static_cast<int>(u32Value)));
}
void U_RADAR_SERVER_vOnAutoSTCPreset(U32 u32Value) { Send(U_RADAR_SERVER_nAutoSTCPreset(Int(u32Value))); }
void U_RADAR_SERVER_vOnManualSTCPreset(U32 u32Value) {
  Send(U_RADAR_SERVER_nManualSTCPreset(static_cast<int>(u32Value)));
}
void U_RADAR_SERVER_vOnMainBangSuppression(U32 u32Value) {
  Send(U_RADAR_SERVER_nMainBangSuppression(static_cast<int>(u32Value)));
}
void U_RADAR_SERVER_vOnHarborSTCPreset(U32 u32Value) {
  Send(U_RADAR_SERVER_nHarborSTCPreset(static_cast<int>(u32Value)));
}
void U_RADAR_SERVER_vOnSTCCurvePreset(U32 u32Value) { Send(U_RADAR_SERVER_nSTCCurvePreset(Int(u32Value))); }
void U_RADAR_SERVER_vSendReadStatusMessage(void) { Send(U_RADAR_SERVER_nStatusRequestMessage()); }
void U_RADAR_SERVER_vOnStatusRequest(void) { Send(U_RADAR_SERVER_nStatusRequestMessage()); }
void U_RADAR_SERVER_vOnDefaultUnknown_9b(void) { Send(U_RADAR_SERVER_nDefaultUnknown_9b()); }
void U_RADAR_SERVER_vOnSectorTransmissionOff(U32 u32StartPosition, U32 u32EndPosition, U32 u32HeadingLineOffset) {
  // An offset of 1024 means no shift. Otherwise the U32 is read as signed and doubled, in 64 bits
  // so that neither the doubling nor the addition below can overflow: 0xFFFFFFF6 is -10 and shifts
  // by -20.
  const S64 s64Shift = u32HeadingLineOffset == 1024 ? 0 : 2 * static_cast<S64>(static_cast<S32>(u32HeadingLineOffset));
  auto limit = [s64Shift](U32 u32Value) {
    S64 v = static_cast<S64>(u32Value) + s64Shift;
    // Wraps into one turn of 1024: with a shift of -20, position 10 becomes -10 and then 1014;
    // with a shift of 40, position 1000 becomes 1040 and then 16. A negative sum is lifted by a
    // single turn, so it must not lie below -1024.
    if (v < 0) return static_cast<U32>(v + 1024);
    return static_cast<U32>(v % 1024);
  };
  Send(U_RADAR_SERVER_nSectorTransmissionOff(limit(u32StartPosition), limit(u32EndPosition)));
}
void U_RADAR_SERVER_vOnRadarData(U32 u32DataResolution, U32 u32SweepsPerRotation, U32 u32VideoLevel,
                                 U32 u32SweepsPerPacket) {
  // Four independent frames. A refused value drops its own frame only, and the others are still
  // sent, so the scanner can end up with part of the settings.
  Send(U_RADAR_SERVER_nSweepResolution(Int(u32DataResolution)));
  Send(U_RADAR_SERVER_nSweepsPerRotation(Int(u32SweepsPerRotation)));
  Send(U_RADAR_SERVER_nVideoLevel(Int(u32VideoLevel)));
  Send(U_RADAR_SERVER_nSweepsPerPacket(Int(u32SweepsPerPacket)));
}
void U_RADAR_SERVER_vOnSetPulseWidth(U32 u32Value) { Send(U_RADAR_SERVER_nPulseWidth(Int(u32Value))); }
void U_RADAR_SERVER_vOnAntennaRotationSpeed(U32 u32Value) {
  Send(U_RADAR_SERVER_nAntennaRotationSpeed(Int(u32Value)));
}
void U_RADAR_SERVER_vOnIPRequest(void) { Send(U_RADAR_SERVER_nIPRequestMessage()); }
void U_RADAR_SERVER_vOnParkPosition(U32 u32Position) {
  // Expects spoke positions rather than degrees, as U_RADAR_u32ParkPosition returns them: 768 goes
  // out as 03 00.
  Send(U_RADAR_SERVER_nParkPosition(static_cast<int>(u32Position)));
}
void U_RADAR_SERVER_vSendHeartBeat(void) { Send(U_RADAR_SERVER_nHeartBeat()); }
void U_RADAR_SERVER_vOnDemoMode(U32 u32Value) { Send(U_RADAR_SERVER_nDemoMode(static_cast<int>(u32Value))); }
void U_RADAR_SERVER_vOnUnknown1(U32 u32Value) { Send(U_RADAR_SERVER_nUnknown1(static_cast<int>(u32Value))); }
void U_RADAR_SERVER_vOnDefaultUnknown_fb(void) { Send(U_RADAR_SERVER_nDefaultUnknown_fb()); }
void U_RADAR_SERVER_vOnDefaultUnknown_fc(void) { Send(U_RADAR_SERVER_nDefaultUnknown_fc()); }
void U_RADAR_SERVER_vOnBroadcastSetting(U32 u32Value) { Send(U_RADAR_SERVER_nBroadcastSetting(u32Value != 0)); }
void U_RADAR_SERVER_vPresetValuesRequest(void) {
  // Sends five requests back to back without waiting for an answer between them, and the result of
  // each send is discarded.
  Send(U_RADAR_SERVER_nIPRequestMessage());
  Send(U_RADAR_SERVER_nSubnetMask_BroadcastReq());
  Send(U_RADAR_SERVER_nMACAddress());
  Send(U_RADAR_SERVER_nModelCode(0xFF));
  Send(U_RADAR_SERVER_nSerialNumber());
}
void U_RADAR_SERVER_vOnPresetValuesRequest(void) { U_RADAR_SERVER_vPresetValuesRequest(); }
void U_RADAR_SERVER_vOnTimedTransmissionTimer(void) {}

// ---- conversions and addresses ----
U32 U_RADAR_SERVER_u32ConvertRangeToIdx(float fRangeInNM) {
  // Exact float comparison works because the table's values are all multiples of 0.125, which a
  // float holds exactly. 1.5 gives index 5; a value computed with rounding, such as 1.4999,
  // matches nothing.
  for (U32 i = 0; i < RADAR_PULSE_RANGE_COUNT; ++i)
    if (s_RadarRangeInNMTable[i] == fRangeInNM) return i;
  return RADAR_NO_RANGE_INDEX;
}

void U_RADAR_SERVER_vUpdateMacAddress(const U8* au8MacAddress) {
  char acText[18];
  // Six two-digit bytes and five colons make 17 characters, which with the terminator fill the 18
  // bytes exactly. The input must hold six bytes.
  snprintf(acText, sizeof acText, "%02x:%02x:%02x:%02x:%02x:%02x", au8MacAddress[0], au8MacAddress[1],
           au8MacAddress[2], au8MacAddress[3], au8MacAddress[4], au8MacAddress[5]);
  // The text is formatted before the lock is taken, so readers wait only for the copy and cannot
  // see a half-written address.
  std::lock_guard<std::mutex> lock(s_AddressLock);
  std::memcpy(s_cRadarMacAddress, acText, sizeof acText);
}

void U_RADAR_SERVER_vUpdateIpAddress(U32 u32IpAddress) {
  char acText[16];
  // The most significant byte of the U32 is printed first, so an address held in the opposite byte
  // order must be swapped by the caller.
  snprintf(acText, sizeof acText, "%u.%u.%u.%u", (u32IpAddress >> 24) & 0xFF, (u32IpAddress >> 16) & 0xFF,
           (u32IpAddress >> 8) & 0xFF, u32IpAddress & 0xFF);
  std::lock_guard<std::mutex> lock(s_AddressLock);
  std::memcpy(s_cRadarIpAddress, acText, sizeof acText);
}

void U_RADAR_SERVER_vRadarIpAndMac(char* pIp, char* pMac) {
  // One lock covers both copies, but the two texts are updated by separate calls, so a reader may
  // get a new IP text with the earlier MAC text.
  std::lock_guard<std::mutex> lock(s_AddressLock);
  std::memcpy(pIp, s_cRadarIpAddress, 16);
  std::memcpy(pMac, s_cRadarMacAddress, 18);
}
