// The AIS sentence manager: full-sentence and checksum checks, the kind of a sentence, field
// splitting, the VDM field decoder and the joining of multi-sentence messages.
#pragma once

#include "engine/ais/ais_reader.h"
#include "engine/ais_pool.h"

namespace ais_manager {

// The sentence kinds and their formatters, searched in this order.
struct aisStringRow {
  enCode_ais eCode;
  const char* pcFormatter;
};
extern const aisStringRow aisString[4];

constexpr int AIS_FIELDS = 8;           // fields split after the formatter
constexpr int AIS_FIELD_SIZE = 64;      // 63 characters and the terminator
constexpr int AIS_LAST_INDEX = 83;      // the last sentence character the splitter reads
constexpr int AIS_BUFFER_SIZE = 128;    // the joined payload of a multi-sentence message
constexpr int AIS_FRAGMENT_MAX = 63;    // characters of one fragment's payload
constexpr size_t AIS_SENTENCE_MAX = 150;  // the intake's copy of a sentence

// What the VDM field decoder found.
struct aisDataVDM {
  U32 u32FragmentCount;
  U32 u32FragmentNumber;
  U32 u32SequenceId;
  AIS_MESSAGE message;  // monostate: none (an intermediate fragment, a type not decoded)
  U32 u32FillBits;
  ERRORCODE eResult;
  char cChannel;  // 'A', 'B', '1', '2' or 0
};

// What the field decoders of the addressed (ABM) and broadcast (BBM) binary messages found. A
// message of several sentences is complete with its last fragment; before that bComplete is
// false and the payload empty.
constexpr int AIS_BINARY_BYTES = (AIS_BUFFER_SIZE - 1) * 6 / 8 + 1;
struct aisDataBinary {
  U32 u32FragmentCount;
  U32 u32FragmentNumber;
  U32 u32SequenceId;   // 0-3 (ABM), 0-9 (BBM)
  U32 u32Channel;      // 0 no preference, 1 A, 2 B, 3 both
  U32 u32MessageId;    // the message that carries the data: 6, 12, 25, 26 (ABM); 8, 14, 25, 26 (BBM)
  U32 u32FillBits;     // of the sentence just read
  bool bComplete;
  char acPayload[AIS_BUFFER_SIZE];  // the joined six-bit characters of a complete message
  U32 u32Bits;                      // its data bits: 6 per character less the last fill bits
  U8 au8Data[AIS_BINARY_BYTES];     // those bits, first bit in the top of byte 0
  ERRORCODE eResult;
};
struct aisDataABM : aisDataBinary {
  U32 u32DestinationMMSI;
};
struct aisDataBBM : aisDataBinary {};

class AISManager {
 public:
  AISManager();
  // Start, length and checksum of a full sentence (with "!" and CR LF).
  ERRORCODE ais_ApprovedSentence(const char* pcSentence) const;
  // ais_ApprovedSentence and the kind of the sentence.
  ERRORCODE ais_MsgCheck(const char* pcSentence, enCode_ais& eCode) const;
  // The fields after the formatter (from index 6) into eight terminated slots.
  static void ais_MsgBreak(const char* pcSentence, char aacFields[AIS_FIELDS][AIS_FIELD_SIZE]);
  // Decodes the fields of a VDM sentence; joins fragments; reads a completed payload.
  ERRORCODE ais_DecodeSentence(const char* pcSentence, U32& u32FragCount, U32& u32FragNumber, aisDataVDM& data);
  // Decodes an ABM or BBM sentence (without "!" and CR LF, "*hh" checked when present) and joins
  // its fragments. 0x80000000 when taken, 0x10000804 for another formatter, 0x10000805 for a bad
  // checksum, 0x10000830 for a field out of range or a fragment that does not fit.
  ERRORCODE ais_DecodeSentence(const char* pcSentence, U32& u32FragCount, U32& u32FragNumber, aisDataABM& data);
  ERRORCODE ais_DecodeSentence(const char* pcSentence, U32& u32FragCount, U32& u32FragNumber, aisDataBBM& data);
  // The index after the comma that ends the formatter of a full sentence, -1 when none.
  static int findStringCode(const char* pcSentence, enCode_ais& eCode);
  // Points pcPayload at the encapsulated payload of a full sentence.
  static ERRORCODE ais_GetEncaplsulatedString(char* pcSentence, char*& pcPayload);
  // Copies at most 63 characters of source up to its terminator; returns the count.
  static int ais_CopyPartialSentence(const char* pcSource, char* pcDestination);

  // The partial message (tests).
  U32 u32BufferedLength(void) const { return m_u32Length; }
  bool bPartial(void) const { return m_bPartial; }

 private:
  // The joining of one kind of binary message.
  struct BINARY_JOIN {
    char acBuffer[AIS_BUFFER_SIZE];
    U32 u32Length;
    bool bPartial;
    U32 u32Count;
    U32 u32LastNumber;
    U32 u32SequenceId;
  };
  ERRORCODE eDecodeBinary(const char* pcSentence, bool bAddressed, U32& u32FragCount, U32& u32FragNumber,
                          aisDataBinary& data, U32* pu32Destination);
  BINARY_JOIN m_abm{};
  BINARY_JOIN m_bbm{};
  void vDropPartial(void);
  char m_acBuffer[AIS_BUFFER_SIZE];
  U32 m_u32Length;
  bool m_bPartial;          // fragments of a message are being joined
  U32 m_u32Count;           // their fragment count
  U32 m_u32LastNumber;      // the number of the last fragment joined
  U32 m_u32SequenceId;      // their sequential message identifier
};

// The intake of ais_DecodeVDM with a manager of the caller's (ais_DecodeVDM uses one for the
// life of the program).
ERRORCODE ais_DecodeVDMWith(AISManager& manager, AISPOOL* pPool, U32* pu32FragCount, U32* pu32FragNumber,
                            const char* pcSentence, U32 u32Time);
// Inserts a record in MMSI order with the receive time (a full pool first loses the vessel
// heard longest ago).
ERRORCODE ais_InsertTarget(AISPOOL* pPool, const aisTargetINFO* pRecord, U32 u32Time);

// 1 for an optional "-", digits, and optionally "." and more digits; else 0.
int ut_NMEAValidNum(const char* pcText);
// 1 exactly for "A" and "B".
int ut_NMEAValidChannel(const char* pcText);

}  // namespace ais_manager
