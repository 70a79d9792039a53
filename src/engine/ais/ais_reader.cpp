// The six-bit armour and the field table of the AIS message types the system decodes.
#include "engine/ais/ais_reader.h"

#include <type_traits>

namespace {

// 127 characters carry 762 bits, more than the highest bit read below (type 5 ends at 424).
constexpr size_t PAYLOAD_MAX = 127;  // the joined payload's buffer holds 127 characters

// The last bit each type needs for its record groups: a shorter payload is refused.
constexpr U32 BITS_CLASS_A = 143;      // types 1-3: up to the time stamp
// The destination starts at bit 302 and takes 20 x 6 bits, hence 422. The two fields behind it may
// be missing and then read as 0.
constexpr U32 BITS_STATIC_A = 422;     // type 5: up to the destination
constexpr U32 BITS_AIRCRAFT = 134;     // type 9: up to the time stamp
constexpr U32 BITS_CLASS_B = 139;      // type 18: up to the time stamp
constexpr U32 BITS_EXTENDED_B = 301;   // type 19: up to the dimensions
constexpr U32 BITS_PART_NUMBER = 40;   // type 24: up to the part number
constexpr U32 BITS_STATIC_B_A = 160;   // type 24 part 0: up to the name
// The dimensions start at bit 132 and take 30 bits. s_vStaticB must keep within these limits when
// fields are added.
constexpr U32 BITS_STATIC_B_B = 162;   // type 24 part 1: up to the dimensions

typedef AISReader::Bits Bits;

// The widest field read this way has 30 bits, so the cast cannot turn a value negative.
S32 s_u(const Bits& b, U32 first, U32 width) { return static_cast<S32>(AISReader::u32ReadField(b, first, width)); }
S32 s_s(const Bits& b, U32 first, U32 width) { return AISReader::s32ReadSignedField(b, first, width); }

template <typename T>
void s_vHeader(const Bits& b, T* m) {
  // Bits 0-5 hold the type, which s_eRead stores. Repeat indicator and MMSI sit at the same place
  // in each decoded type, so every field reader starts here.
  m->RepeatIndicator = s_u(b, 6, 2);
  m->MMSI = s_u(b, 8, 30);
}

void s_vClassA(const Bits& b, AISClassAPositionReport* m) {
  s_vHeader(b, m);
  m->NavigationStatus = s_u(b, 38, 4);
  // Kept as the raw eight bits without a sign: a rate of -1 arrives as 255, and whoever converts
  // the record must restore the sign.
  m->Rot = s_u(b, 42, 8);
  m->Sog = s_u(b, 50, 10);
  m->PositionAccuracy = s_u(b, 60, 1);
  m->Longitude = s_s(b, 61, 28);
  m->Latitude = s_s(b, 89, 27);
  m->Cog = s_u(b, 116, 12);
  m->TrueHeading = s_u(b, 128, 9);
  m->TimeStamp = s_u(b, 137, 6);
  // From here on the fields lie past BITS_CLASS_A and read as 0 when the payload ends early.
  m->RegionalApplication = s_u(b, 143, 4);
  m->Spare = s_u(b, 147, 1);
  m->Raim = s_u(b, 148, 1);
  m->CommunicationState = s_u(b, 149, 19);
}

void s_vStaticA(const Bits& b, AISClassAExtendedPositionReport* m) {
  s_vHeader(b, m);
  m->AisVersion = s_u(b, 38, 2);
  m->ImoNumber = s_u(b, 40, 30);
  // Text takes six bits a character: 70 + 7 x 6 = 112 is where the name starts, and 112 + 20 x 6 =
  // 232 the ship type.
  AISReader::Read6BitString(b, 70, 7, m->CallSign);
  AISReader::Read6BitString(b, 112, 20, m->Name);
  m->ShipType = s_u(b, 232, 8);
  // Left packed: the 30 bits hold all the dimensions as one number, as does the arrival time below
  // with its 20 bits.
  m->DimensionReference = s_u(b, 240, 30);
  m->PositionDeviceType = s_u(b, 270, 4);
  m->Eta = s_u(b, 274, 20);
  m->MaxDraught = s_u(b, 294, 8);
  AISReader::Read6BitString(b, 302, 20, m->Destination);
  m->Dte = s_u(b, 422, 1);
  m->Spare = s_u(b, 423, 1);
}

void s_vAircraft(const Bits& b, AISAircraftPositionReport* m) {
  s_vHeader(b, m);
  m->Altitude = s_u(b, 38, 12);
  m->Sog = s_u(b, 50, 10);
  m->PositionAccuracy = s_u(b, 60, 1);
  m->Longitude = s_s(b, 61, 28);
  m->Latitude = s_s(b, 89, 27);
  m->Cog = s_u(b, 116, 12);
  // There is no heading in this type, so the time stamp follows the course directly, at bit 128
  // instead of 137.
  m->TimeStamp = s_u(b, 128, 6);
  m->RegionalApplication = s_u(b, 134, 8);
  m->Dte = s_u(b, 142, 1);
  m->Spare = s_u(b, 143, 3);
  m->Raim = s_u(b, 147, 1);
  m->CommunicationState = s_u(b, 149, 19);
}

// The position fields types 18 and 19 share.
template <typename T>
void s_vClassBPosition(const Bits& b, T* m) {
  s_vHeader(b, m);
  // Eight bits stand before the speed, against twelve in s_vClassA, so everything from speed to
  // time stamp lies four bits lower: longitude at 57, not 61.
  m->RegionalOrLocalApplications = s_u(b, 38, 8);
  m->Sog = s_u(b, 46, 10);
  m->PositionAccuracy = s_u(b, 56, 1);
  m->Longitude = s_s(b, 57, 28);
  m->Latitude = s_s(b, 85, 27);
  m->Cog = s_u(b, 112, 12);
  m->TrueHeading = s_u(b, 124, 9);
  m->TimeStamp = s_u(b, 133, 6);
  m->RegionalApplication = s_u(b, 139, 4);
}

void s_vClassB(const Bits& b, AISClassBPositionReport* m) {
  s_vClassBPosition(b, m);
  m->Spare = s_u(b, 143, 4);
  m->Raim = s_u(b, 147, 1);
  m->CommunicationStateSelector = s_u(b, 148, 1);
  m->CommunicationState = s_u(b, 149, 19);
}

void s_vExtendedB(const Bits& b, AISClassBExtendedPositionReport* m) {
  s_vClassBPosition(b, m);
  // Takes the place of the closing fields of type 18, from bit 143 to 262, so the ship type starts
  // at 263.
  AISReader::Read6BitString(b, 143, 20, m->Name);
  m->ShipType = s_u(b, 263, 8);
  m->DimensionReference = s_u(b, 271, 30);
  m->PositionDeviceType = s_u(b, 301, 4);
  m->Raim = s_u(b, 305, 1);
  m->Dte = s_u(b, 306, 1);
  m->Spare = s_u(b, 307, 5);
}

void s_vStaticB(const Bits& b, AISClassBExtendedPositionReport* m) {
  s_vHeader(b, m);
  m->PartNumber = s_u(b, 38, 2);
  // Both parts start at bit 40 with different content, so the part number must be read first.
  // Parts 2 and 3 leave only the header and the part number filled.
  if (m->PartNumber == 0) {
    AISReader::Read6BitString(b, 40, 20, m->Name);
  } else if (m->PartNumber == 1) {
    m->ShipType = s_u(b, 40, 8);
    // Bits 48 to 89 are skipped. The call sign ends at 90 + 42 = 132, where the dimensions begin.
    AISReader::Read6BitString(b, 90, 7, m->CallSign);
    m->DimensionReference = s_u(b, 132, 30);
  }
}

template <typename T>
AIS_READ_RESULT s_eRead(const Bits& b, U32 u32Needed, S32 type, void (*read)(const Bits&, T*), AIS_MESSAGE* pOut) {
  // Tested before anything is stored, so a refused payload leaves *pOut as the caller set it,
  // which in ReadAISBlob is monostate.
  if (b.u32Bits < u32Needed) return AIS_READ_SHORT;
  // Starts from the member defaults, which remain for fields that the reader does not fill, such
  // as the position in type 24.
  T message;
  message.MessageType = type;
  read(b, &message);
  *pOut = message;
  return AIS_READ_MESSAGE;
}

}  // namespace

// The pointer leads into the variant itself and is valid only while that variant lives and is not
// assigned again.
const AISMessage* AIS_READER_pMessage(const AIS_MESSAGE& message) {
  return std::visit(
      [](const auto& m) -> const AISMessage* {
        // monostate has no AISMessage base, so this must be decided at compile time; an ordinary
        // if would not compile.
        if constexpr (std::is_same_v<std::decay_t<decltype(m)>, std::monostate>) {
          return nullptr;
        } else {
          return &m;
        }
      },
      message);
}

bool AISReader::bIsArmourCharacter(char c) { return c >= '0' && c <= 'w'; }

U8 AISReader::_8Bit_2_6Bit(char c) {
  U32 v = static_cast<U8>(c) - 48u;
  // The alphabet has a gap of eight characters after "W": "W" is 87 - 48 = 39, while "`" is 96 -
  // 48 = 48, less 8 gives 40, and "w" gives 63.
  if (v > 40) v -= 8;
  return static_cast<U8>(v & 0x3Fu);
}

char AISReader::_6Bit_2_8Bit(U8 u8Value) {
  const U8 v = u8Value & 0x3Fu;
  // The reverse with the same gap: 39 becomes "W" (87) and 40 becomes "`" (96).
  return static_cast<char>(v < 40 ? v + 48 : v + 56);
}

U32 AISReader::u32ReadField(const Bits& bits, U32 first, U32 width) {
  U32 value = 0;
  for (U32 n = first; n < first + width; n++) {
    U32 bit = 0;
    // Bit 38 lies in character 38 / 6 = 6 at offset 2, so it is shifted down by 3. Past the end no
    // character is touched, but a 0 is still shifted in, so the bits present keep their place
    // value.
    if (n < bits.u32Bits) bit = (_8Bit_2_6Bit(bits.pcPayload[n / 6]) >> (5 - n % 6)) & 1u;
    value = (value << 1) | bit;
  }
  return value;
}

S32 AISReader::s32ReadSignedField(const Bits& bits, U32 first, U32 width) {
  const U32 raw = u32ReadField(bits, first, width);
  // With 32 bits there is nothing to extend, and a width of 0 would make the shift below
  // undefined.
  if (width == 0 || width >= 32) return static_cast<S32>(raw);
  const U32 sign = 1u << (width - 1);
  // Flipping the sign bit and subtracting it extends the sign: for width 4, 14 becomes 6 - 8 = -2,
  // and 5 becomes 13 - 8 = 5.
  return static_cast<S32>((raw ^ sign) - sign);
}

U32 AISReader::Read6BitString(const Bits& bits, U32 first, U32 maxChars, char* pcOut) {
  U32 count = 0;
  for (; count < maxChars; count++) {
    const U32 v = u32ReadField(bits, first + count * 6, 6);
    // Bits past the payload read as 0 too, so a truncated text ends here instead of filling up.
    // Trailing spaces are kept.
    if (v == 0) break;
    pcOut[count] = static_cast<char>(v < 32 ? v + 64 : v);
  }
  pcOut[count] = '\0';
  return count;
}

AIS_READ_RESULT AISReader::ReadAISBlob(const char* pcPayload, size_t length, U32 u32FillBits, AIS_MESSAGE* pMessage) {
  *pMessage = std::monostate{};
  // Done for the whole payload first, because _8Bit_2_6Bit maps any character to some value
  // without complaint.
  for (size_t i = 0; i < length; i++) {
    if (!bIsArmourCharacter(pcPayload[i])) return AIS_READ_BAD_CHAR;
  }
  const U32 u32All = length <= PAYLOAD_MAX ? static_cast<U32>(length) * AISMessage::SINGLE_CHAR_BIT : 0;
  // Fill bits do not count: 71 characters with 2 fill bits give 426 - 2 = 424. The comparison
  // keeps the unsigned subtraction from wrapping when the fill bits reach or exceed the total.
  const Bits bits = {pcPayload, u32FillBits < u32All ? u32All - u32FillBits : 0};
  const S32 type = static_cast<S32>(u32ReadField(bits, 0, 6));
  switch (type) {
    case 1:
    case 2:
    case 3:
      // The three types share one layout; type is passed on so that the message still tells them
      // apart.
      return s_eRead<AISClassAPositionReport>(bits, BITS_CLASS_A, type, s_vClassA, pMessage);
    case 5:
      return s_eRead<AISClassAExtendedPositionReport>(bits, BITS_STATIC_A, type, s_vStaticA, pMessage);
    case 9:
      return s_eRead<AISAircraftPositionReport>(bits, BITS_AIRCRAFT, type, s_vAircraft, pMessage);
    case 18:
      return s_eRead<AISClassBPositionReport>(bits, BITS_CLASS_B, type, s_vClassB, pMessage);
    case 19:
      return s_eRead<AISClassBExtendedPositionReport>(bits, BITS_EXTENDED_B, type, s_vExtendedB, pMessage);
    case 24: {
      // Read before any length check, which is harmless: missing bits read as 0, and a payload
      // under 40 bits fails each of the three limits.
      const U32 part = u32ReadField(bits, 38, 2);
      const U32 u32Needed = part == 0 ? BITS_STATIC_B_A : part == 1 ? BITS_STATIC_B_B : BITS_PART_NUMBER;
      return s_eRead<AISClassBExtendedPositionReport>(bits, u32Needed, type, s_vStaticB, pMessage);
    }
    default:
      // Not an error: the message stays monostate, and the caller can tell this from a damaged
      // payload.
      return AIS_READ_NONE;
  }
}
