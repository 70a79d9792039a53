// Our AIS message encoder: the bit layouts of the message types the unit decodes.
#include "support/ais_armour.h"

#include <cstdio>

// The end is read before vSet grows the list, so fields land in call order without gaps.
void AisBits::vPut(S64 value, U32 width) {
  const U32 first = u32Bits();
  vSet(first, width, value);
}

// Stores the most significant bit first and grows the list with zeros when the field reaches past
// its end. Only the low width bits are kept, so -1 in 4 bits gives 1111 and 17 gives 0001.
void AisBits::vSet(U32 first, U32 width, S64 value) {
  if (m_bits.size() < first + width) m_bits.resize(first + width, 0);
  const U64 v = static_cast<U64>(value);
  for (U32 i = 0; i < width; i++) m_bits[first + i] = static_cast<U8>((v >> (width - 1 - i)) & 1u);
}

// Lower case is folded to upper case first. 'A' (65) gives 1, '0' (48) stays 48, and a character
// outside 32 to 95 gives 0, the same as '@'.
U32 AIS_ARMOUR_u32TextValue(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const U32 u = static_cast<U8>(c);
  if (u >= 64 && u <= 95) return u - 64;
  if (u >= 32 && u <= 63) return u;
  return 0;
}

// Values 0 to 39 become '0' to 'W' and 40 to 63 become '`' to 'w'; the step of 8 skips codes 88 to
// 95.
char AIS_ARMOUR_cArmour(U32 u32Value) {
  const U32 v = u32Value & 0x3Fu;
  return static_cast<char>(v < 40 ? v + 48 : v + 56);
}

// Always adds chars x 6 bits, so the fields after it keep their positions: longer text is cut and
// shorter text is padded with 0, which is '@'.
void AisBits::vPutText(const std::string& text, U32 chars) {
  for (U32 i = 0; i < chars; i++) vPut(i < text.size() ? AIS_ARMOUR_u32TextValue(text[i]) : 0, 6);
}

// The last character is completed with zero bits, and their number is returned as the fill, which
// the receiver needs to drop them. 424 bits give 71 characters and a fill of 2; 168 bits give 28
// and a fill of 0.
std::string AisBits::sArmour(U32* pu32Fill) const {
  std::string out;
  const size_t n = m_bits.size();
  for (size_t i = 0; i < n; i += 6) {
    U32 v = 0;
    for (size_t b = 0; b < 6; b++) v = (v << 1) | (i + b < n ? m_bits[i + b] : 0u);
    out += AIS_ARMOUR_cArmour(v);
  }
  if (pu32Fill != nullptr) *pu32Fill = static_cast<U32>((6 - n % 6) % 6);
  return out;
}

// The fields take 9, 9, 6 and 6 bits, 30 in all. The masks stop a large value from spilling into
// its neighbour, so a bow of 600 is stored as 88.
U32 AIS_ARMOUR_u32Dimensions(U32 bow, U32 stern, U32 port, U32 starboard) {
  return (bow & 0x1FFu) << 21 | (stern & 0x1FFu) << 12 | (port & 0x3Fu) << 6 | (starboard & 0x3Fu);
}

// 4, 5, 5 and 6 bits, 20 in all, month highest.
U32 AIS_ARMOUR_u32Eta(U32 month, U32 day, U32 hour, U32 minute) {
  return (month & 0xFu) << 16 | (day & 0x1Fu) << 11 | (hour & 0x1Fu) << 6 | (minute & 0x3Fu);
}

// The order and widths of these calls are the layout itself, so changing one moves every later
// field. The total is 168 bits.
AisBits AIS_ARMOUR_PositionA(const AIS_POSITION_A& m) {
  AisBits b;
  b.vPut(m.type, 6);
  b.vPut(m.repeat, 2);
  b.vPut(m.mmsi, 30);
  b.vPut(m.status, 4);
  b.vPut(m.rot, 8);
  b.vPut(m.sog, 10);
  b.vPut(m.accuracy, 1);
  b.vPut(m.lon, 28);
  b.vPut(m.lat, 27);
  b.vPut(m.cog, 12);
  b.vPut(m.heading, 9);
  b.vPut(m.second, 6);
  b.vPut(m.maneuver, 2);  // the regional application's first two bits
  b.vPut(0, 2);
  b.vPut(m.spare, 1);
  b.vPut(m.raim, 1);
  b.vPut(m.radio, 19);
  return b;
}

// Comes to 424 bits, or 71 characters, so at 60 characters a sentence it takes two.
AisBits AIS_ARMOUR_StaticA(const AIS_STATIC_A& m) {
  AisBits b;
  b.vPut(5, 6);
  b.vPut(m.repeat, 2);
  b.vPut(m.mmsi, 30);
  b.vPut(m.version, 2);
  b.vPut(m.imo, 30);
  b.vPutText(m.callSign, 7);
  b.vPutText(m.name, 20);
  b.vPut(m.shipType, 8);
  b.vPut(AIS_ARMOUR_u32Dimensions(m.bow, m.stern, m.port, m.starboard), 30);
  b.vPut(m.device, 4);
  b.vPut(AIS_ARMOUR_u32Eta(m.month, m.day, m.hour, m.minute), 20);
  b.vPut(m.draught, 8);
  b.vPutText(m.destination, 20);
  b.vPut(m.dte, 1);
  b.vPut(m.spare, 1);
  return b;
}

AisBits AIS_ARMOUR_Aircraft(const AIS_AIRCRAFT& m) {
  AisBits b;
  b.vPut(9, 6);
  b.vPut(m.repeat, 2);
  b.vPut(m.mmsi, 30);
  b.vPut(m.altitude, 12);
  b.vPut(m.sog, 10);
  b.vPut(m.accuracy, 1);
  b.vPut(m.lon, 28);
  b.vPut(m.lat, 27);
  b.vPut(m.cog, 12);
  b.vPut(m.second, 6);
  b.vPut(m.regional, 8);
  b.vPut(m.dte, 1);
  b.vPut(m.spare, 3);
  b.vPut(m.assigned, 1);
  b.vPut(m.raim, 1);
  b.vPut(m.radio, 20);
  return b;
}

namespace {

// Writes the 143 bits that types 18 and 19 share; their callers append the rest from bit 143.
void s_vClassBStart(AisBits& b, U32 type, const AIS_POSITION_B& m) {
  b.vPut(type, 6);
  b.vPut(m.repeat, 2);
  b.vPut(m.mmsi, 30);
  b.vPut(m.reserved, 8);
  b.vPut(m.sog, 10);
  b.vPut(m.accuracy, 1);
  b.vPut(m.lon, 28);
  b.vPut(m.lat, 27);
  b.vPut(m.cog, 12);
  b.vPut(m.heading, 9);
  b.vPut(m.second, 6);
  b.vPut(m.regional, 4);
}

}  // namespace

AisBits AIS_ARMOUR_PositionB(const AIS_POSITION_B& m) {
  AisBits b;
  s_vClassBStart(b, 18, m);
  b.vPut(m.flags, 4);  // spare at 143 (the unit, display, DSC and band flags of later editions)
  b.vPut(m.raim, 1);   // bit 147 in the unit's table
  b.vPut(m.selector, 1);
  b.vPut(m.radio, 19);
  return b;
}

// The name starts at bit 143 and the message ends at 312 bits, exactly 52 characters.
AisBits AIS_ARMOUR_ExtendedPositionB(const AIS_POSITION_B& m) {
  AisBits b;
  s_vClassBStart(b, 19, m);
  b.vPutText(m.name, 20);
  b.vPut(m.shipType, 8);
  b.vPut(AIS_ARMOUR_u32Dimensions(m.bow, m.stern, m.port, m.starboard), 30);
  b.vPut(m.device, 4);
  b.vPut(m.raim, 1);
  b.vPut(m.dte, 1);
  b.vPut(m.assigned, 1);
  b.vPut(m.spare, 4);
  return b;
}

AisBits AIS_ARMOUR_StaticB(const AIS_STATIC_B& m) {
  AisBits b;
  b.vPut(24, 6);
  b.vPut(m.repeat, 2);
  b.vPut(m.mmsi, 30);
  b.vPut(m.part, 2);
  // Part 0 stops after the name at 160 bits, which needs a fill of 2; every other part number
  // takes the 168-bit layout below.
  if (m.part == 0) {
    b.vPutText(m.name, 20);
    return b;
  }
  b.vPut(m.shipType, 8);
  b.vPutText(m.vendor, 7);
  b.vPutText(m.callSign, 7);
  b.vPut(AIS_ARMOUR_u32Dimensions(m.bow, m.stern, m.port, m.starboard), 30);
  b.vPut(m.spare, 6);
  return b;
}

// XOR of every character given, so the caller must pass the body without '!' and '*'.
std::string AIS_ARMOUR_sChecksum(const std::string& text) {
  U8 sum = 0;
  for (char c : text) sum ^= static_cast<U8>(c);
  char ac[3];
  std::snprintf(ac, sizeof ac, "%02X", sum);
  return ac;
}

std::string AIS_ARMOUR_sSentence(const std::string& body) { return "!" + body + "*" + AIS_ARMOUR_sChecksum(body); }

std::vector<std::string> AIS_ARMOUR_Sentences(const std::string& payload, U32 u32Fill, int sequence, char channel,
                                              size_t maxChars) {
  if (maxChars == 0) maxChars = 60;
  // Rounds up, and an empty payload still gives one sentence. 71 characters at 60 make two, of 60
  // and 11.
  const size_t count = payload.empty() ? 1 : (payload.size() + maxChars - 1) / maxChars;
  std::vector<std::string> out;
  for (size_t i = 0; i < count; i++) {
    std::string body = "AIVDM," + std::to_string(count) + "," + std::to_string(i + 1) + ",";
    if (sequence >= 0) body += std::to_string(sequence);
    body += ",";
    if (channel != 0) body += channel;
    // Only the last sentence carries the fill; the earlier ones say 0.
    body += "," + payload.substr(i * maxChars, maxChars) + "," + std::to_string(i + 1 == count ? u32Fill : 0);
    out.push_back(AIS_ARMOUR_sSentence(body));
  }
  return out;
}

std::vector<std::string> AIS_ARMOUR_Sentences(const AisBits& bits, int sequence, char channel) {
  U32 fill = 0;
  const std::string payload = bits.sArmour(&fill);
  return AIS_ARMOUR_Sentences(payload, fill, sequence, channel);
}

std::string AIS_ARMOUR_sBody(const std::string& sentence) {
  std::string s = sentence;
  // Strips the leading '!' and, below, the line ends; the '*' and checksum stay in the result.
  if (!s.empty() && s[0] == '!') s.erase(0, 1);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}
