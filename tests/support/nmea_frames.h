// NMEA 0183 sentences, u-blox UBX frames and SiRF binary frames written from their public
// framing, independent of the unit's own code: sentences "$" + text + "*" + two hex digits of
// the exclusive or of the text + CR LF; UBX b5 62, class, id, little-endian length, payload
// and the two 8-bit Fletcher sums over class to payload; SiRF a0 a2, big-endian length,
// payload, the 15-bit sum of the payload high byte first, b0 b3.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/types.h"

typedef std::vector<U8> NmeaBytes;

std::string NMEA_FRAMES_Sentence(const std::string& text, char start = '$', bool lowerHex = false);
NmeaBytes NMEA_FRAMES_Ubx(U8 u8Class, U8 u8Id, const NmeaBytes& payload);
NmeaBytes NMEA_FRAMES_Sirf(const NmeaBytes& payload);

// NAV-POSLLH (28 bytes) with the horizontal accuracy in millimetres; payloadSize below 28
// cuts the payload.
NmeaBytes NMEA_FRAMES_UbxPosLLH(U32 u32HorizontalAccuracyMm, size_t payloadSize = 28);
// NAV-VELNED (36 bytes) with north and east speeds in cm/s and the course accuracy in 1e-5
// degree.
NmeaBytes NMEA_FRAMES_UbxVelNED(S32 s32North, S32 s32East, U32 u32CourseAccuracy);
// SiRF message 41 (91-byte payload) with the estimated horizontal position error in cm.
NmeaBytes NMEA_FRAMES_Sirf41(U32 u32ErrorCm);

// One sentence text (without "$" and checksum) of every kind the sentence parser reads, each
// with a name: RMC, GGA, HDT, HDM, HDG, ROT, GSV (GPS and GLONASS), GSA ("GNGSA" and others),
// TXT, "PEMT", "PUBXEPE", "PSRFEPE", the wireless remote's and the heading sensor's "DUVO"
// sentences, and the AIS sentences VDM, VDO, BBM, ABM and "PSMT".
std::vector<std::pair<std::string, std::string>> NMEA_FRAMES_ParserSentences(void);

std::string NMEA_FRAMES_Text(const NmeaBytes& bytes);
NmeaBytes NMEA_FRAMES_Bytes(const std::string& text);

// Seed inputs of the serial fuzz targets: every frame kind, truncated frames, lengths at the
// buffer's edge and noise, each with a name.
std::vector<std::pair<std::string, NmeaBytes>> NMEA_FRAMES_Seeds(void);
