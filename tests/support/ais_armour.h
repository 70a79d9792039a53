// An AIS message encoder of our own for tests, the fuzz seeds and the AIS talker: message bits
// laid out after the bit tables of ITU-R M.1371, the six-bit armour and "!AIVDM" sentences
// with their checksums.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

// Message bits, most significant first.
class AisBits {
 public:
  explicit AisBits(U32 u32Bits = 0) : m_bits(u32Bits, 0) {}
  // Appends width bits of value (the low bits; two's complement for negative values).
  void vPut(S64 value, U32 width);
  // Six-bit text of exactly chars characters, padded with "@" (value 0); lower case is raised.
  void vPutText(const std::string& text, U32 chars);
  // Writes width bits of value at first, growing the message when needed.
  void vSet(U32 first, U32 width, S64 value);
  void vResize(U32 u32Bits) { m_bits.resize(u32Bits, 0); }
  U32 u32Bits(void) const { return static_cast<U32>(m_bits.size()); }
  // The armoured payload; *pu32Fill gets the padding bits of the last character.
  std::string sArmour(U32* pu32Fill) const;

 private:
  std::vector<U8> m_bits;
};

// The six-bit value of a text character (0 for "@", 1-31 for "A".."_", 32-63 for " ".."?").
U32 AIS_ARMOUR_u32TextValue(char c);
// The armour character of a six-bit value.
char AIS_ARMOUR_cArmour(U32 u32Value);

// Position report of class A (types 1, 2, 3): raw field values; the defaults say "not available".
struct AIS_POSITION_A {
  U32 type = 1, repeat = 0, mmsi = 0, status = 15, rot = 128, sog = 1023, accuracy = 0;
  S32 lon = 108600000, lat = 54600000;  // 1/10000 minute
  U32 cog = 3600, heading = 511, second = 60, maneuver = 0, spare = 0, raim = 0, radio = 0;
};
AisBits AIS_ARMOUR_PositionA(const AIS_POSITION_A& m);

// Static and voyage data of class A (type 5).
struct AIS_STATIC_A {
  U32 repeat = 0, mmsi = 0, version = 0, imo = 0;
  std::string callSign, name;
  U32 shipType = 0, bow = 0, stern = 0, port = 0, starboard = 0, device = 0;
  U32 month = 0, day = 0, hour = 24, minute = 60, draught = 0;
  std::string destination;
  U32 dte = 0, spare = 0;
};
AisBits AIS_ARMOUR_StaticA(const AIS_STATIC_A& m);  // 424 bits

// Position report of a search-and-rescue aircraft (type 9).
struct AIS_AIRCRAFT {
  U32 repeat = 0, mmsi = 0, altitude = 4095, sog = 1023, accuracy = 0;
  S32 lon = 108600000, lat = 54600000;
  U32 cog = 3600, second = 60, regional = 0, dte = 0, spare = 0, assigned = 0, raim = 0, radio = 0;
};
AisBits AIS_ARMOUR_Aircraft(const AIS_AIRCRAFT& m);  // 168 bits

// Position report of class B (type 18) and its extended form (type 19).
struct AIS_POSITION_B {
  U32 repeat = 0, mmsi = 0, reserved = 0, sog = 1023, accuracy = 0;
  S32 lon = 108600000, lat = 54600000;
  U32 cog = 3600, heading = 511, second = 60, regional = 0;
  // type 18
  U32 flags = 0, raim = 0, selector = 0, radio = 0;
  // type 19
  std::string name;
  U32 shipType = 0, bow = 0, stern = 0, port = 0, starboard = 0, device = 0, dte = 0, assigned = 0, spare = 0;
};
AisBits AIS_ARMOUR_PositionB(const AIS_POSITION_B& m);          // type 18, 168 bits
AisBits AIS_ARMOUR_ExtendedPositionB(const AIS_POSITION_B& m);  // type 19, 312 bits

// Static data of class B (type 24): part 0 (A) the name, part 1 (B) type, call sign, dimensions.
struct AIS_STATIC_B {
  U32 repeat = 0, mmsi = 0, part = 0;
  std::string name;
  U32 shipType = 0;
  std::string vendor, callSign;
  U32 bow = 0, stern = 0, port = 0, starboard = 0, spare = 0;
};
AisBits AIS_ARMOUR_StaticB(const AIS_STATIC_B& m);  // part A 160 bits, part B 168

// The dimension reference and the ETA as the messages carry them.
U32 AIS_ARMOUR_u32Dimensions(U32 bow, U32 stern, U32 port, U32 starboard);
U32 AIS_ARMOUR_u32Eta(U32 month, U32 day, U32 hour, U32 minute);

// The two hexadecimal digits of the XOR of text's characters.
std::string AIS_ARMOUR_sChecksum(const std::string& text);
// The "!AIVDM" sentences (without CR LF) of a payload: at most maxChars payload characters
// each, the fill bits on the last; sequence < 0 leaves the identifier empty.
std::vector<std::string> AIS_ARMOUR_Sentences(const std::string& payload, U32 u32Fill, int sequence, char channel,
                                              size_t maxChars = 60);
// The sentences of a message.
std::vector<std::string> AIS_ARMOUR_Sentences(const AisBits& bits, int sequence = -1, char channel = 'A');
// A sentence as the NMEA task hands it on: without the leading "!" (and without CR LF).
std::string AIS_ARMOUR_sBody(const std::string& sentence);
// A sentence from its body "AIVDM,..." with a checksum of its own.
std::string AIS_ARMOUR_sSentence(const std::string& body);
