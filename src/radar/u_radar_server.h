// The pulse scanner's command frames: one encoder per command (it writes the frame at the start
// of the module's buffer and returns its length, 0 for a value it does not accept) and one
// sender per command the server uses (it builds the frame and sends it to the scanner). Also the
// range conversion and the scanner's address texts. Everything but the address copy runs on the
// pulse server's thread.
#pragma once

#include "base/types.h"

// Far larger than the frames built by the encoders, which take at most 8 bytes with the trailing
// zero.
constexpr U32 RADAR_OUT_MSG_SIZE = 2100;
// One past the last pulse range index, 16. Test for it before using a converted index:
// U_RADAR_SERVER_vOnSetOpRange would take it as the largest range.
constexpr U32 RADAR_NO_RANGE_INDEX = 17;
// Metres of each pulse range index.
extern const long s_aOpRangeValues[17];

// The frame last built and its length.
const U8* U_RADAR_SERVER_pu8OutMsg(void);
// Refers to the last sender call, and is 0 when that call's value was refused.
U32 U_RADAR_SERVER_u32MsgLength(void);

// ---- encoders ----
int U_RADAR_SERVER_nBearing(int nValue);
// nId is 0 to 2 and lRange is in metres, not a range index; another id returns 0.
int U_RADAR_SERVER_nOperationRange(int nId, long lRange);
int U_RADAR_SERVER_nHeadingLineAdjustment(int nValue);
int U_RADAR_SERVER_nManualTuning(int nValue);
int U_RADAR_SERVER_nAutoTuneDoneResp(U8 s);
int U_RADAR_SERVER_nTriggerDelay(int pTrigger);
int U_RADAR_SERVER_nEXPOnOff(int nOnOff);
// Takes the scaled value, 0 to 136, and not the level 0 to 8 that U_RADAR_SERVER_vOnSetFTC
// accepts.
int U_RADAR_SERVER_nFTCAdjustment(int nLevel);
// Accepts 0 to 255, as do the STC, fine tuning and coarse tuning encoders.
int U_RADAR_SERVER_nGainAdjustment(int nLevel);
int U_RADAR_SERVER_nInterferenceRejection(int nLevel);
int U_RADAR_SERVER_nAutoTuning(void);
int U_RADAR_SERVER_nSerialNumber(void);
int U_RADAR_SERVER_nDirectionMode(int nDirection);
int U_RADAR_SERVER_nSTCAdjustment(int nLevel);
int U_RADAR_SERVER_nFineTuning(int nValue);
int U_RADAR_SERVER_nCoarseTuning(int nValue);
int U_RADAR_SERVER_nUnknown3(int nValue);
int U_RADAR_SERVER_nUnknown4(int nValue);
int U_RADAR_SERVER_nWarmupACKMessage(void);
int U_RADAR_SERVER_nDefaultUnknown_62(void);
int U_RADAR_SERVER_nUnknown5(int nValue);
int U_RADAR_SERVER_nAutoGain(int nOnOff);
// Accepts 0, 17 and 34 only.
int U_RADAR_SERVER_nTransferMode(int nValue);
int U_RADAR_SERVER_nModelCode(int nCode);
int U_RADAR_SERVER_nTrailSetting(int nValue);
int U_RADAR_SERVER_nTransmissionOnOffMessage(int nOnOff);
// Accepts 240 or 480, as does the Y encoder.
int U_RADAR_SERVER_nRadarImageSizeX(int nValue);
int U_RADAR_SERVER_nRadarImageSizeY(int nValue);
int U_RADAR_SERVER_nAutoSTC_FTC(int nOnOff);
// Accepts 0 to 50, unlike the manual preset below, which sends the low byte of any value.
int U_RADAR_SERVER_nAutoGainPreset(int nValue);
int U_RADAR_SERVER_nManualGainPreset(int nValue);
int U_RADAR_SERVER_nAutoSTCPreset(int nValue);
int U_RADAR_SERVER_nManualSTCPreset(int nValue);
int U_RADAR_SERVER_nMainBangSuppression(int nValue);
int U_RADAR_SERVER_nHarborSTCPreset(int nValue);
// Accepts 0 to 8.
int U_RADAR_SERVER_nSTCCurvePreset(int nValue);
int U_RADAR_SERVER_nStatusRequestMessage(void);
int U_RADAR_SERVER_nDefaultUnknown_9b(void);
// Takes positions already wrapped into 0 to 1023; the heading offset is applied in the sender, not
// here.
int U_RADAR_SERVER_nSectorTransmissionOff(U32 u32Start, U32 u32End);
int U_RADAR_SERVER_nSweepResolution(int nValue);
// Accepts 1024, 2048 or 4096.
int U_RADAR_SERVER_nSweepsPerRotation(int nValue);
// Accepts 2 or 4.
int U_RADAR_SERVER_nVideoLevel(int nValue);
// Accepts 2, 4 or 8.
int U_RADAR_SERVER_nSweepsPerPacket(int nValue);
// Accepts 0 or 1, like the antenna rotation speed.
int U_RADAR_SERVER_nPulseWidth(int nValue);
int U_RADAR_SERVER_nAntennaRotationSpeed(int nValue);
int U_RADAR_SERVER_nMACAddress(void);
int U_RADAR_SERVER_nIPRequestMessage(void);
int U_RADAR_SERVER_nParkPosition(int nPosition);
int U_RADAR_SERVER_nHeartBeat(void);
int U_RADAR_SERVER_nDemoMode(int nValue);
int U_RADAR_SERVER_nUnknown1(int nValue);
int U_RADAR_SERVER_nDefaultUnknown_fb(void);
int U_RADAR_SERVER_nDefaultUnknown_fc(void);
int U_RADAR_SERVER_nSubnetMask_BroadcastReq(void);
// Points to four U32 elements, one per mask byte.
int U_RADAR_SERVER_nSubnetMaskSetting(U32* pSubnetMask);
int U_RADAR_SERVER_nBroadcastSetting(int nOnOff);

// ---- senders ----
BOOLEAN U_RADAR_SERVER_bSendMessageToRadar(void);
void U_RADAR_SERVER_vOnBearing(U32 u32Value);
// Takes a pulse range index; the metres are looked up inside.
void U_RADAR_SERVER_vOnSetOpRange(U32 u32RangeIdx);
// A negative adjustment is passed as its two's complement in the U32.
void U_RADAR_SERVER_vOnHeadingLineAdjustment(U32 u32Value);
void U_RADAR_SERVER_vManualTuneStart(void);
void U_RADAR_SERVER_vOnManualTuneEnd(void);
void U_RADAR_SERVER_vAutoTuneDone(U8 u8Value);
void U_RADAR_SERVER_vOnTriggerDelay(U32 u32Value);
void U_RADAR_SERVER_vOnEXPOnOff(U32 u32Value);
// Takes a level from 0 to 8; a higher one is sent as 0.
void U_RADAR_SERVER_vOnSetFTC(U32 u32Level);
void U_RADAR_SERVER_vOnSetGain(U32 u32Value);
void U_RADAR_SERVER_vOnSetIR(U32 u32Value);
// FALSE when the frame could not be handed to the scanner's connection.
BOOLEAN U_RADAR_SERVER_bAutoTuneStart(void);
void U_RADAR_SERVER_vOnDirectionMode(U32 u32Value);
void U_RADAR_SERVER_vOnSetSTC(U32 u32Value);
void U_RADAR_SERVER_vOnFineTuneSet(U32 u32Value);
void U_RADAR_SERVER_vOnCoarseTuneSet(U32 u32Value);
void U_RADAR_SERVER_vWarmupACK(void);
void U_RADAR_SERVER_vOnDefaultUnknown_62(void);
void U_RADAR_SERVER_vOnAutoGain(U32 u32Value);
void U_RADAR_SERVER_vOnSetTransferMode(U32 u32Value);
void U_RADAR_SERVER_vOnTrailSetting(U32 u32Value);
void U_RADAR_SERVER_vStartTransmission(void);
// Sends the same frame as U_RADAR_SERVER_vStartTransmission.
void U_RADAR_SERVER_vOnStartTransmission(void);
BOOLEAN U_RADAR_SERVER_bStopTransmission(void);
// Sends two frames, so the buffer holds the Y frame afterwards.
void U_RADAR_SERVER_vOnSetImageSize(U32 u32ImageSize);
void U_RADAR_SERVER_vOnAutoSTC_FTC(U32 u32Value);
void U_RADAR_SERVER_vOnAutoGainPreset(U32 u32Value);
void U_RADAR_SERVER_vOnManualGainPreset(U32 u32Value);
void U_RADAR_SERVER_vOnAutoSTCPreset(U32 u32Value);
void U_RADAR_SERVER_vOnManualSTCPreset(U32 u32Value);
void U_RADAR_SERVER_vOnMainBangSuppression(U32 u32Value);
void U_RADAR_SERVER_vOnHarborSTCPreset(U32 u32Value);
void U_RADAR_SERVER_vOnSTCCurvePreset(U32 u32Value);
void U_RADAR_SERVER_vSendReadStatusMessage(void);
void U_RADAR_SERVER_vOnStatusRequest(void);
void U_RADAR_SERVER_vOnDefaultUnknown_9b(void);
// Positions count 1024 to a turn. The offset is a signed number in a U32 and is applied twice
// over, except that 1024 stands for no offset.
void U_RADAR_SERVER_vOnSectorTransmissionOff(U32 u32StartPosition, U32 u32EndPosition, U32 u32HeadingLineOffset);
// Sends up to four frames, each value being checked on its own.
void U_RADAR_SERVER_vOnRadarData(U32 u32DataResolution, U32 u32SweepsPerRotation, U32 u32VideoLevel,
                                 U32 u32SweepsPerPacket);
void U_RADAR_SERVER_vOnSetPulseWidth(U32 u32Value);
void U_RADAR_SERVER_vOnAntennaRotationSpeed(U32 u32Value);
void U_RADAR_SERVER_vOnIPRequest(void);
// Takes spoke positions, 1024 to a turn, and does not wrap them.
void U_RADAR_SERVER_vOnParkPosition(U32 u32Position);
void U_RADAR_SERVER_vSendHeartBeat(void);
void U_RADAR_SERVER_vOnDemoMode(U32 u32Value);
void U_RADAR_SERVER_vOnUnknown1(U32 u32Value);
void U_RADAR_SERVER_vOnDefaultUnknown_fb(void);
void U_RADAR_SERVER_vOnDefaultUnknown_fc(void);
void U_RADAR_SERVER_vOnBroadcastSetting(U32 u32Value);
// Asks in turn for the IP, subnet mask and broadcast, MAC, model code and serial number.
void U_RADAR_SERVER_vPresetValuesRequest(void);
void U_RADAR_SERVER_vOnPresetValuesRequest(void);
void U_RADAR_SERVER_vOnTimedTransmissionTimer(void);

// ---- conversions and addresses ----
U32 U_RADAR_SERVER_u32ConvertRangeToIdx(float fRangeInNM);
// Needs six bytes, printed in array order as lowercase hex pairs.
void U_RADAR_SERVER_vUpdateMacAddress(const U8* au8MacAddress);
// The high byte of the U32 is the first number of the text.
void U_RADAR_SERVER_vUpdateIpAddress(U32 u32IpAddress);
// Copies 16 and 18 bytes whatever the text lengths, so neither pointer may be null or lead to a
// smaller buffer. Both texts are empty until the first update.
void U_RADAR_SERVER_vRadarIpAndMac(char* pIp, char* pMac);
// The CHIRP scanner's texts (u_radar_server_chirp).
void U_RADAR_SERVER_CHIRP_vRadarIpAndMac(char* pIp, char* pMac);
