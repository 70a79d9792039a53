// The AIS payload reader: removes the six-bit armour of a joined VDM payload and reads the
// fields of the message types the system uses (1, 2, 3, 5, 9, 18, 19, 24) as raw values.
// Bits past the payload read as 0; a payload too short for its type is refused.
#pragma once

#include <cstddef>
#include <variant>

#include "engine/engine_types.h"

// What every message carries.
struct AISMessage {
  S32 MessageType = 0;
  S32 RepeatIndicator = 0;
  S32 PartNumber = 0;  // type 24 only
  // Bits per armoured character.
  static constexpr U32 SINGLE_CHAR_BIT = 6;
};

constexpr int AIS_READER_NAME_SIZE = 21;      // 20 six-bit characters and the terminator
constexpr int AIS_READER_CALLSIGN_SIZE = 8;   // 7 six-bit characters and the terminator

// Types 1, 2 and 3. Longitude and latitude are sign-extended, every other field unsigned.
struct AISClassAPositionReport : AISMessage {
  S32 MMSI = 0, Sog = 0, Latitude = 0, Longitude = 0, Cog = 0, TrueHeading = 0, CommunicationState = 0;
  S32 NavigationStatus = 0, Rot = 0, PositionAccuracy = 0, TimeStamp = 0, RegionalApplication = 0, Spare = 0;
  S32 Raim = 0;
};
// Type 5.
struct AISClassAExtendedPositionReport : AISMessage {
  char Name[AIS_READER_NAME_SIZE] = {};
  char CallSign[AIS_READER_CALLSIGN_SIZE] = {};
  char Destination[AIS_READER_NAME_SIZE] = {};
  S32 MMSI = 0, ImoNumber = 0, DimensionReference = 0, Eta = 0, AisVersion = 0, ShipType = 0;
  S32 PositionDeviceType = 0, MaxDraught = 0, Dte = 0, Spare = 0;
};
// Type 9.
struct AISAircraftPositionReport : AISMessage {
  S32 PositionAccuracy = 0, TimeStamp = 0, Dte = 0, Spare = 0, Raim = 0, MMSI = 0, Altitude = -1, Sog = 0;
  S32 Longitude = 0, Latitude = 0, Cog = 0, RegionalApplication = 0, CommunicationState = 0;
};
// Type 18.
struct AISClassBPositionReport : AISMessage {
  S32 MMSI = 0, Sog = 0, Longitude = 0, Latitude = 0, Cog = 0, TrueHeading = 0, CommunicationState = 0;
  S32 RegionalOrLocalApplications = 0, PositionAccuracy = 0, TimeStamp = 0, RegionalApplication = 0, Spare = 0;
  S32 Raim = 0, CommunicationStateSelector = 0;
};
// Types 19 and 24 (type 24 part 0 fills the name; part 1 ship type, call sign and dimensions).
struct AISClassBExtendedPositionReport : AISMessage {
  char Name[AIS_READER_NAME_SIZE] = {};
  char CallSign[AIS_READER_CALLSIGN_SIZE] = {};
  S32 MMSI = 0, Sog = 0, Longitude = 0, Latitude = 0, Cog = 0, TrueHeading = 0, DimensionReference = 0;
  S32 RegionalOrLocalApplications = 0, PositionAccuracy = 0, TimeStamp = 0, RegionalApplication = 0;
  S32 ShipType = 0, PositionDeviceType = 0, Raim = 0, Dte = 0, Spare = 0;
};

// A decoded message: a value owned by whoever read it (monostate: none).
typedef std::variant<std::monostate, AISClassAPositionReport, AISClassAExtendedPositionReport,
                     AISAircraftPositionReport, AISClassBPositionReport, AISClassBExtendedPositionReport>
    AIS_MESSAGE;

// The message of a decoded value (null for none).
const AISMessage* AIS_READER_pMessage(const AIS_MESSAGE& message);

enum AIS_READ_RESULT : U32 {
  AIS_READ_MESSAGE = 0,   // a message of a decoded type
  AIS_READ_NONE = 1,      // a type the system does not decode: nothing to store
  AIS_READ_SHORT = 2,     // a decoded type whose payload ends before its last field
  AIS_READ_BAD_CHAR = 3,  // a character outside "0".."w"
};

class AISReader {
 public:
  // Reads a payload of length characters (at most 127; more are refused as short) whose last
  // fillBits bits are padding.
  static AIS_READ_RESULT ReadAISBlob(const char* pcPayload, size_t length, U32 u32FillBits, AIS_MESSAGE* pMessage);
  // The armour: a payload character to its six-bit value and back.
  static U8 _8Bit_2_6Bit(char c);
  static char _6Bit_2_8Bit(U8 u8Value);
  // TRUE for the characters "0".."w".
  static bool bIsArmourCharacter(char c);

  // A payload in bits: the characters and how many of their bits count.
  struct Bits {
    const char* pcPayload;
    U32 u32Bits;
  };
  // The width bits from bit first on, most significant first; bits past the payload read 0.
  static U32 u32ReadField(const Bits& bits, U32 first, U32 width);
  // The same, two's complement sign-extended to 32 bits.
  static S32 s32ReadSignedField(const Bits& bits, U32 first, U32 width);
  // Six-bit text of at most maxChars characters from bit first on into out (maxChars + 1
  // bytes): value 0 ends the text, 1-31 become "A".."_", 32-63 stay " ".."?". Returns the count.
  static U32 Read6BitString(const Bits& bits, U32 first, U32 maxChars, char* pcOut);
};
