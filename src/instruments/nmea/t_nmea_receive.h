// Reception on a serial NMEA port: bytes of the port's receive queue become NMEA 0183
// sentences (after "$" or "!", checksum verified when given), u-blox UBX frames and SiRF
// binary frames, which may arrive interleaved. Sentences go to the parser; the binary frames
// taken here write the position error "IEPE" and the course "IHDG" and keep the receiver's
// e-fuse answers.
#pragma once

#include "instruments/nmea/t_nmea_types.h"

// Takes the port's queued elements through the framer. With bIgnoreInput outside simulation
// the queue is emptied unread. At most 12 checksummed sentences and SiRF frames per call; the
// rest stays queued for the next call. A null port does nothing.
void T_NMEA_vHandleReceive(BOOLEAN bIgnoreInput, NMEA_PORT_INFO* pNMEAPortInfo);

// What the framer reports of each frame to an observer (none in the unit; tools and tests set
// one): its start, and its end with a name and the items it wrote, or the reason it was
// dropped.
enum T_NMEA_FRAME_EVENT_KIND { T_NMEA_FRAME_START = 0, T_NMEA_FRAME_OK = 1, T_NMEA_FRAME_BAD = 2 };
constexpr U32 T_NMEA_WROTE_IEPE = 0x01;
constexpr U32 T_NMEA_WROTE_IHDG = 0x02;
struct T_NMEA_FRAME_EVENT {
  T_NMEA_FRAME_EVENT_KIND eKind;
  char acName[16];       // OK: the sentence name (text before its first comma), "UBX-cc-ii" or "SIRF-n"
  BOOLEAN bChecked;      // OK: checksum or check bytes verified (FALSE: a sentence ended by CR)
  const char* pcReason;  // BAD: "checksum", "hex", "overlong", "restart", "sync", "class", "id", "errorbits"
  U32 u32Wrote;          // OK: T_NMEA_WROTE_ bits of the items written
  float fEPE;            // "IEPE" written, metres
  float fCOG;            // "IHDG" written, degrees
  U64 u64Offset;         // the frame's first byte among those the port's framer took (from its state's start)
};
typedef void (*T_NMEA_FRAME_OBSERVER)(const NMEA_PORT_INFO* pNMEAPortInfo, const T_NMEA_FRAME_EVENT* pEvent);
void T_NMEA_vSetFrameObserver(T_NMEA_FRAME_OBSERVER pfnObserver);

// The course over ground from one velocity report (centimetres per second north and east,
// course accuracy in 1e-5 degree): the new smoothed course from the last one, and the
// smoothing factor used (0: taken unsmoothed, -1: too slow to give a course, unchanged).
float T_NMEA_fCourseFromVelocity(float fLastCOG, S32 s32North, S32 s32East, U32 u32Accuracy, int* pnFactor);

// The 32-byte SiRF frame that switches a receiver to NMEA output at 38400 baud.
constexpr int T_NMEA_SIRF_SWITCH_SIZE = 32;
void T_NMEA_vBuildSirfSwitchFrame(U8 au8Frame[T_NMEA_SIRF_SWITCH_SIZE]);
// Sends that frame on the port's channel, then waits in 100 ms steps until the channel's
// transmit queue is empty (at most 5 s) and 100 ms more.
void T_NMEA_vSendSirfSwitchFrame(NMEA_PORT_INFO* pNMEAPortInfo);

// The receiver's e-fuse answers as text, "%02x " per byte: the CFG-OTP answer (at most 411
// characters) and the MON-LLC answer (at most 99).
constexpr int T_NMEA_EFUSE_OTP_SIZE = 412;
constexpr int T_NMEA_EFUSE_LLC_SIZE = 100;
const char* T_NMEA_pcEfuseOtpString(void);
const char* T_NMEA_pcEfuseLlcString(void);
void T_NMEA_vClearEfuseStrings(void);

// Completes an NMEA sentence: the exclusive or of the characters between its first "$" (or
// the start when there is none) and the next "*" goes after the "*" as two upper-case
// hexadecimal digits (over "XX" when the text has them), then CR, LF and the terminator.
// Returns the checksum; text without "*" or without room for the ending is left unchanged
// (result 0).
U8 T_NMEA_u8AppendChecksum(char* pcSentence, size_t size);
