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
