// AIS sentences: the full-sentence checks, field splitting, the VDM field decoder and the
// joining of fragments. A fragment is joined only to the fragments before it of the same
// message (same count and sequential identifier, the next number); anything else drops the
// partial message, so a lost fragment never puts one vessel's name on another.
#include "engine/ais/ais_manager.h"

#include <cstring>

#include "engine/ais/ais_regtbl.h"
#include "engine/nv/ut_string.h"

namespace ais_manager {

// Checks AIS sentences, splits them into fields and joins their fragments. The checks and the
// payload search expect the text with its "!", while the decoders expect it without and count
// their fields from index 6. Fragments must reach the same AISManager in order, because the
// payload collected so far lives in its members: one join for VDM, and one each for ABM and BBM. A
// complete VDM payload goes to AISReader and comes out as a message; a complete ABM or BBM payload
// is packed into bytes. The VDM decoder does not check the checksum itself, so ais_MsgCheck
// belongs before it.
const aisStringRow aisString[4] = {
    {AIS_CODE_ABM, "ABM"}, {AIS_CODE_BBM, "BBM"}, {AIS_CODE_VDM, "VDM"}, {AIS_CODE_VDO, "VDO"}};

namespace {

constexpr int CHECKSUM_TERMINATOR_MAX = 84;  // the terminator's distance from the "!" at most
constexpr int STAR_MAX = 79;                 // "*" at most this far after the "!"
constexpr int CR_MAX = 82;                   // CR (no checksum) at most this far after the "!"
constexpr U32 FRAGMENTS_MAX = 9;
constexpr U32 FILL_BITS_MAX = 5;

// The index of the "!" among the first four characters, -1 when none.
int s_iBang(const char* s) {
  for (int i = 0; i < 4 && s[i] != '\0'; i++) {
    if (s[i] == '!') return i;
  }
  return -1;
}

int s_iHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The kind whose formatter equals text, AIS_CODE_NONE when none.
enCode_ais s_eKind(const char* pcFormatter) {
  for (const aisStringRow& row : aisString) {
    // The whole text has to match, so a formatter cut short by a comma finds no row.
    if (ut_strcmp(pcFormatter, row.pcFormatter) == 0) return row.eCode;
  }
  return AIS_CODE_NONE;
}

// Up to three formatter characters from index first, stopping at ",", CR or the end.
void s_vFormatter(const char* s, int first, char (&acOut)[4]) {
  // The caller must make sure that the text reaches at least to index first, because reading
  // starts there without looking at what comes before.
  int n = 0;
  for (; n < 3 && s[first + n] != '\0' && s[first + n] != ',' && s[first + n] != '\r'; n++) acOut[n] = s[first + n];
  acOut[n] = '\0';
}

// A number field from lowest to highest, or empty (taken as emptyValue when allowed).
bool s_bNumber(const char* pcField, U32 lowest, U32 highest, bool bEmptyAllowed, U32* pu32Value) {
  // An empty field sets the value to 0 even where it is refused. Other failures leave the value
  // alone.
  if (pcField[0] == '\0') {
    *pu32Value = 0;
    return bEmptyAllowed;
  }
  if (!ut_NMEAValidNum(pcField)) return false;
  const int n = ut_atoi(reinterpret_cast<const unsigned char*>(pcField));
  // Compared as signed numbers, so a negative value fails the lower limit before the cast to U32.
  if (n < static_cast<int>(lowest) || n > static_cast<int>(highest)) return false;
  *pu32Value = static_cast<U32>(n);
  return true;
}

}  // namespace

// Takes an optional minus, at least one digit, then optionally a point with or without digits, and
// requires the text to end there. "-3", "2.5" and "12." pass; ".5", "+3" and "7x" do not.
int ut_NMEAValidNum(const char* pcText) {
  if (pcText == nullptr) return 0;
  const char* p = pcText;
  if (*p == '-') p++;
  if (*p < '0' || *p > '9') return 0;
  while (*p >= '0' && *p <= '9') p++;
  if (*p == '.') {
    p++;
    while (*p >= '0' && *p <= '9') p++;
  }
  return *p == '\0' ? 1 : 0;
}

int ut_NMEAValidChannel(const char* pcText) {
  if (pcText == nullptr) return 0;
  // The second character must be the end, so "AB" is refused.
  return (pcText[0] == 'A' || pcText[0] == 'B') && pcText[1] == '\0' ? 1 : 0;
}

// Starts with no open message, so a fragment numbered 2 is refused until a fragment 1 has come.
AISManager::AISManager() : m_acBuffer{}, m_u32Length(0), m_bPartial(false), m_u32Count(0), m_u32LastNumber(0), m_u32SequenceId(0) {}

// Leaves the buffer and m_u32Length as they are. ais_DecodeSentence depends on this: it drops the
// state of a finished message and then still reads both.
void AISManager::vDropPartial(void) {
  m_bPartial = false;
  m_u32Count = 0;
  m_u32LastNumber = 0;
  m_u32SequenceId = 0;
}

// XORs the characters between "!" and "*", neither included. "!AB*03" with CR LF passes, since
// 0x41 XOR 0x42 is 0x03.
ERRORCODE AISManager::ais_ApprovedSentence(const char* s) const {
  if (s == nullptr) return AIS_ERR_NULL;
  const int bang = s_iBang(s);
  if (bang < 0) return AIS_ERR_SENTENCE;
  U8 u8Sum = 0;
  int i = bang + 1;
  for (;; i++) {
    // The distance is tested before the character is read, which ends the scan on text without a
    // terminator.
    if (i - bang > CHECKSUM_TERMINATOR_MAX || s[i] == '\0') return AIS_ERR_SENTENCE;
    if (s[i] == '*' || s[i] == '\r') break;
    u8Sum ^= static_cast<U8>(s[i]);
  }
  // CR before a "*" means there is no checksum. That is reported as its own result, and the caller
  // decides whether to accept it.
  if (s[i] == '\r') return i - bang <= CR_MAX && s[i + 1] == '\n' ? AIS_NO_CHECKSUM : AIS_ERR_SENTENCE;
  // A "*" at 79 puts the LF at 83 after the "!", the same place as for a CR at 82 without a
  // checksum.
  if (i - bang > STAR_MAX) return AIS_ERR_SENTENCE;
  // The order matters: each test proves that the text goes on before the next character is read.
  if (s[i + 1] == '\0' || s[i + 2] == '\0' || s[i + 3] != '\r' || s[i + 4] != '\n') return AIS_ERR_SENTENCE;
  const int high = s_iHex(s[i + 1]), low = s_iHex(s[i + 2]);
  if (high < 0 || low < 0) return AIS_ERR_CHECKSUM;
  return (high << 4 | low) == u8Sum ? ENG_SUCCESS : AIS_ERR_CHECKSUM;
}

ERRORCODE AISManager::ais_MsgCheck(const char* s, enCode_ais& eCode) const {
  // Set first, so that eCode is AIS_CODE_NONE after each failure.
  eCode = AIS_CODE_NONE;
  if (s == nullptr) return AIS_ERR_NULL;
  const ERRORCODE e = ais_ApprovedSentence(s);
  if (e != ENG_SUCCESS && e != AIS_NO_CHECKSUM) return e;
  char acFormatter[4];
  // Skips the "!" and the two talker characters. An approved sentence has at least two characters
  // after the "!", so this index is at most the end of the text.
  s_vFormatter(s, s_iBang(s) + 3, acFormatter);
  const enCode_ais eKind = s_eKind(acFormatter);
  if (eKind == AIS_CODE_NONE) return AIS_ERR_SENTENCE;
  eCode = eKind;
  // Passes on AIS_NO_CHECKSUM with a valid eCode, so a caller must not treat it as a failure of
  // the kind.
  return e;
}

void AISManager::ais_MsgBreak(const char* s, char aacFields[AIS_FIELDS][AIS_FIELD_SIZE]) {
  // Zeroing the whole table terminates each field in advance and makes fields absent from the
  // sentence read as empty.
  std::memset(aacFields, 0, sizeof(char) * AIS_FIELDS * AIS_FIELD_SIZE);
  // Makes sure that the talker, formatter and comma are there, so that index 6 is still inside the
  // text.
  for (int i = 0; i < 6; i++) {
    if (s[i] == '\0') return;
  }
  int field = 0, length = 0;
  for (int i = 6; i <= AIS_LAST_INDEX && s[i] != '\0' && s[i] != '\r' && s[i] != '*'; i++) {
    if (s[i] == ',' || length == AIS_FIELD_SIZE - 1) {
      // A comma ends the field; so does a full field, whose 64th character is dropped.
      if (++field == AIS_FIELDS) return;
      length = 0;
      continue;
    }
    aacFields[field][length++] = s[i];
  }
}

int AISManager::findStringCode(const char* s, enCode_ais& eCode) {
  eCode = AIS_CODE_NONE;
  if (s == nullptr) return -1;
  const int bang = s_iBang(s);
  if (bang < 0) return -1;
  // The two talker characters must exist before the formatter behind them is read.
  for (int i = bang + 1; i < bang + 3; i++) {
    if (s[i] == '\0') return -1;
  }
  char acFormatter[4];
  s_vFormatter(s, bang + 3, acFormatter);
  const enCode_ais eKind = s_eKind(acFormatter);
  if (eKind == AIS_CODE_NONE) return -1;
  for (int i = bang + 3;; i++) {
    if (i > AIS_LAST_INDEX || s[i] == '\r' || s[i] == '\0') return -1;
    if (s[i] == ',') {
      eCode = eKind;
      return i + 1;
    }
  }
}

ERRORCODE AISManager::ais_GetEncaplsulatedString(char* s, char*& pcPayload) {
  if (s == nullptr) return AIS_ERR_NULL;
  enCode_ais eCode = AIS_CODE_NONE;
  const int start = findStringCode(s, eCode);
  if (start < 0) return AIS_ERR_SENTENCE;
  // The number of commas to pass, one for each field before the payload. VDM has count, number,
  // sequence and channel, hence 4; ABM also has a destination and a message number, hence 6.
  int skip = 0;
  switch (eCode) {
    case AIS_CODE_ABM: skip = 6; break;
    case AIS_CODE_BBM: skip = 5; break;
    case AIS_CODE_VDM:
    case AIS_CODE_VDO: skip = 4; break;
    default: return AIS_ERR_NULL;
  }
  for (int i = start;; i++) {
    if (i > AIS_LAST_INDEX || s[i] == '\r' || s[i] == '\0') return AIS_ERR_SENTENCE;
    if (s[i] == ',' && --skip == 0) {
      // Points into the caller's text and is not terminated at the end of the payload: the comma
      // and the fill bits still follow.
      pcPayload = s + i + 1;
      return ENG_SUCCESS;
    }
  }
}

// The destination needs room for AIS_FRAGMENT_MAX characters and the terminator. Longer text is
// cut, and the returned count leaves out the terminator.
int AISManager::ais_CopyPartialSentence(const char* pcSource, char* pcDestination) {
  int n = 0;
  for (; n < AIS_FRAGMENT_MAX && pcSource[n] != '\0'; n++) pcDestination[n] = pcSource[n];
  pcDestination[n] = '\0';
  return n;
}

ERRORCODE AISManager::ais_DecodeSentence(const char* s, U32& u32FragCount, U32& u32FragNumber, aisDataVDM& data) {
  char aacFields[AIS_FIELDS][AIS_FIELD_SIZE];
  ais_MsgBreak(s, aacFields);
  data.eResult = ENG_SUCCESS;
  // The message stays empty until a payload is complete. After a fragment that is not the last,
  // the result is ENG_SUCCESS with no message, so a caller has to test both.
  data.message = std::monostate{};
  U32 u32Count = 0, u32Number = 0, u32Sequence = 0;
  bool bError = !s_bNumber(aacFields[0], 1, FRAGMENTS_MAX, false, &u32Count) ||
                !s_bNumber(aacFields[1], 1, FRAGMENTS_MAX, false, &u32Number) ||
                !s_bNumber(aacFields[2], 0, 9, true, &u32Sequence);
  const char* pcChannel = aacFields[3];
  // The channel may be A, B, 1, 2 or empty; empty is stored as 0 and anything else fails the
  // sentence.
  if (ut_NMEAValidChannel(pcChannel)) {
    data.cChannel = pcChannel[0];
  } else if (pcChannel[0] == '\0') {
    data.cChannel = 0;
  } else if ((pcChannel[0] == '1' || pcChannel[0] == '2') && pcChannel[1] == '\0') {
    data.cChannel = pcChannel[0];
  } else {
    bError = true;
  }
  U32 u32Fill = 0;
  // Judged apart from the other fields: with wrong fill bits the caller still gets the fragment
  // count and number before the error is returned.
  const bool bFill = s_bNumber(aacFields[5], 0, FILL_BITS_MAX, false, &u32Fill);
  if (!bError) {
    data.u32FragmentCount = u32FragCount = u32Count;
    data.u32FragmentNumber = u32FragNumber = u32Number;
    data.u32SequenceId = u32Sequence;
    data.u32FillBits = u32Fill;
    const char* pcPayload = aacFields[4];
    const size_t length = std::strlen(pcPayload);
    for (size_t i = 0; i < length && !bError; i++) bError = !AISReader::bIsArmourCharacter(pcPayload[i]);
    if (bError || !bFill) {
      bError = true;
    } else if (u32Count == 1) {
      // A single sentence: a type that is not decoded is no message and no error.
      const AIS_READ_RESULT r = AISReader::ReadAISBlob(pcPayload, length, u32Fill, &data.message);
      bError = r == AIS_READ_SHORT || r == AIS_READ_BAD_CHAR;
    } else if (u32Number == 1) {
      // A first fragment discards an unfinished message and starts again.
      std::memset(m_acBuffer, 0, sizeof m_acBuffer);
      m_u32Length = static_cast<U32>(ais_CopyPartialSentence(pcPayload, m_acBuffer));
      m_bPartial = true;
      m_u32Count = u32Count;
      m_u32LastNumber = 1;
      m_u32SequenceId = u32Sequence;
    } else if (!m_bPartial || u32Number != m_u32LastNumber + 1 || u32Count != m_u32Count ||
               u32Sequence != m_u32SequenceId || m_u32Length > AIS_FRAGMENT_MAX) {
      bError = true;
    } else {
      // Appends over the old terminator. The length was at most AIS_FRAGMENT_MAX before, and at
      // most that many characters are added.
      m_u32Length += static_cast<U32>(ais_CopyPartialSentence(pcPayload, m_acBuffer + m_u32Length));
      m_u32LastNumber = u32Number;
      // The fill bits passed on are those of the last fragment; earlier ones are only checked for
      // range.
      if (u32Number == u32Count) {
        // The whole message: a payload that yields no message cannot be decoded.
        vDropPartial();
        const AIS_READ_RESULT r = AISReader::ReadAISBlob(m_acBuffer, m_u32Length, u32Fill, &data.message);
        bError = r != AIS_READ_MESSAGE;
      }
    }
  }
  if (!bError) return ENG_SUCCESS;
  // A failure in any sentence, even a single one, ends the open join, so its later fragments are
  // refused too.
  vDropPartial();
  data.message = std::monostate{};
  data.eResult = AIS_ERR_FIELD;
  return AIS_ERR_FIELD;
}

namespace {

// The checksum of a sentence without its "!": the XOR of every character before "*" against
// the two hexadecimal digits after it (which end the sentence, or come before CR LF).
ERRORCODE s_eBinaryChecksum(const char* s) {
  U8 u8Sum = 0;
  int i = 0;
  for (; s[i] != '\0' && s[i] != '*' && s[i] != '\r'; i++) {
    if (i > AIS_LAST_INDEX) return AIS_ERR_SENTENCE;
    u8Sum = static_cast<U8>(u8Sum ^ static_cast<U8>(s[i]));
  }
  // Reached at the end of the text or at a CR. The caller accepts this result, so the checksum is
  // optional.
  if (s[i] != '*') return AIS_NO_CHECKSUM;
  // The second digit is read only after a valid first one, which keeps the reads inside the text.
  const int hi = s_iHex(s[i + 1]), lo = hi < 0 ? -1 : s_iHex(s[i + 2]);
  if (hi < 0 || lo < 0) return AIS_ERR_CHECKSUM;
  const char after = s[i + 3];
  if (after != '\0' && after != '\r') return AIS_ERR_SENTENCE;
  return hi * 16 + lo == u8Sum ? ENG_SUCCESS : AIS_ERR_CHECKSUM;
}

// An MMSI: one to nine digits.
bool s_bMmsi(const char* pcField, U32* pu32Value) {
  U32 v = 0;
  int n = 0;
  for (; pcField[n] != '\0'; n++) {
    // The tenth character is refused before it is added, so the value is at most 999999999 and
    // fits in 32 bits.
    if (n == 9 || pcField[n] < '0' || pcField[n] > '9') return false;
    v = v * 10 + static_cast<U32>(pcField[n] - '0');
  }
  *pu32Value = v;
  return n > 0;
}

// The six-bit characters as bits, first bit in the top of the first byte.
void s_vPack(const char* pcPayload, U32 u32Characters, U32 u32Bits, U8* pu8Out) {
  // Bit n comes from character n/6 and goes to byte n/8. Bit 8 is bit 3 of the second character
  // and becomes the top bit of the second byte. Bits are only set, so the output must be zero
  // beforehand.
  for (U32 n = 0; n < u32Bits && n / 6 < u32Characters; n++) {
    const U32 bit = (AISReader::_8Bit_2_6Bit(pcPayload[n / 6]) >> (5 - n % 6)) & 1u;
    if (bit != 0) pu8Out[n / 8] = static_cast<U8>(pu8Out[n / 8] | (0x80u >> (n % 8)));
  }
}

}  // namespace

ERRORCODE AISManager::eDecodeBinary(const char* s, bool bAddressed, U32& u32FragCount, U32& u32FragNumber,
                                    aisDataBinary& data, U32* pu32Destination) {
  data = aisDataBinary{};
  // Each kind has its own join, so ABM and BBM fragments can alternate without disturbing each
  // other.
  BINARY_JOIN& join = bAddressed ? m_abm : m_bbm;
  if (s == nullptr) return data.eResult = AIS_ERR_NULL;
  // Talker, formatter, comma.
  const char* pcFormatter = bAddressed ? "ABM" : "BBM";
  for (int i = 0; i < 6; i++) {
    if (s[i] == '\0') return data.eResult = AIS_ERR_SENTENCE;
  }
  if (std::strncmp(s + 2, pcFormatter, 3) != 0 || s[5] != ',') return data.eResult = AIS_ERR_SENTENCE;
  const ERRORCODE eSum = s_eBinaryChecksum(s);
  // The returns up to here happen before the join is touched: a sentence with a bad checksum
  // leaves the collected fragments in place, unlike a field error further down.
  if (eSum != ENG_SUCCESS && eSum != AIS_NO_CHECKSUM) return data.eResult = eSum;

  char aacFields[AIS_FIELDS][AIS_FIELD_SIZE];
  ais_MsgBreak(s, aacFields);
  // ABM: count, number, sequence, destination, channel, message, payload, fill bits; BBM the
  // same without the destination.
  const int k = bAddressed ? 1 : 0;
  U32 u32Count = 0, u32Number = 0, u32Sequence = 0, u32Destination = 0, u32Channel = 0, u32Message = 0, u32Fill = 0;
  // The count has to be read first, as it is the upper limit for the number. The chain stops at
  // the first bad field.
  bool bOk = s_bNumber(aacFields[0], 1, FRAGMENTS_MAX, false, &u32Count) &&
             s_bNumber(aacFields[1], 1, u32Count, false, &u32Number) &&
             s_bNumber(aacFields[2], 0, bAddressed ? 3 : 9, true, &u32Sequence) &&
             (!bAddressed || s_bMmsi(aacFields[3], &u32Destination)) &&
             s_bNumber(aacFields[3 + k], 0, 3, true, &u32Channel) &&
             s_bNumber(aacFields[4 + k], 0, 99, false, &u32Message) &&
             s_bNumber(aacFields[6 + k], 0, FILL_BITS_MAX, false, &u32Fill);
  const U32 u32Wanted = bAddressed ? 6 : 8;
  // ABM takes messages 6 and 12, BBM 8 and 14, and both take 25 and 26.
  bOk = bOk && (u32Message == u32Wanted || u32Message == u32Wanted + 6 || u32Message == 25 || u32Message == 26);
  const char* pcPayload = aacFields[5 + k];
  const size_t length = std::strlen(pcPayload);
  for (size_t i = 0; i < length && bOk; i++) bOk = AISReader::bIsArmourCharacter(pcPayload[i]);
  if (bOk) {
    data.u32FragmentCount = u32FragCount = u32Count;
    data.u32FragmentNumber = u32FragNumber = u32Number;
    data.u32SequenceId = u32Sequence;
    data.u32Channel = u32Channel;
    data.u32MessageId = u32Message;
    data.u32FillBits = u32Fill;
    if (pu32Destination != nullptr) *pu32Destination = u32Destination;
    // Starts a new join and replaces an unfinished one of the same kind. A sentence with count 1
    // also comes through here and is completed below.
    if (u32Number == 1) {
      std::memset(join.acBuffer, 0, sizeof join.acBuffer);
      std::memcpy(join.acBuffer, pcPayload, length);  // a field holds at most 63 characters
      join.u32Length = static_cast<U32>(length);
      join.bPartial = true;
      join.u32Count = u32Count;
      join.u32LastNumber = 1;
      join.u32SequenceId = u32Sequence;
    } else if (!join.bPartial || u32Number != join.u32LastNumber + 1 || u32Count != join.u32Count ||
               u32Sequence != join.u32SequenceId || join.u32Length + length > AIS_BUFFER_SIZE - 1) {
      bOk = false;
    } else {
      // The length test above keeps one byte free for the terminator written after the copy.
      std::memcpy(join.acBuffer + join.u32Length, pcPayload, length);
      join.u32Length += static_cast<U32>(length);
      join.acBuffer[join.u32Length] = '\0';
      join.u32LastNumber = u32Number;
    }
  }
  if (bOk && u32Number == u32Count) {
    join.bPartial = false;
    const U32 u32Bits = 6 * join.u32Length;
    // Prevents the subtraction below from wrapping: an empty payload with 2 fill bits is refused.
    bOk = u32Fill <= u32Bits;
    if (bOk) {
      data.bComplete = true;
      std::memcpy(data.acPayload, join.acBuffer, join.u32Length + 1);
      // 10 characters with 4 fill bits give 56 bits, which is 7 bytes.
      data.u32Bits = u32Bits - u32Fill;
      s_vPack(data.acPayload, join.u32Length, data.u32Bits, data.au8Data);
    }
  }
  if (bOk) return data.eResult = ENG_SUCCESS;
  join.bPartial = false;
  // After a field error only the fragment count and number survive, and these are 0 if the fields
  // were refused before they were stored.
  const aisDataBinary kept = data;
  data = aisDataBinary{};
  data.u32FragmentCount = kept.u32FragmentCount;
  data.u32FragmentNumber = kept.u32FragmentNumber;
  return data.eResult = AIS_ERR_FIELD;
}

ERRORCODE AISManager::ais_DecodeSentence(const char* s, U32& u32FragCount, U32& u32FragNumber, aisDataABM& data) {
  // The reset in eDecodeBinary covers only the aisDataBinary part, so the destination is cleared
  // here.
  data.u32DestinationMMSI = 0;
  const ERRORCODE e = eDecodeBinary(s, true, u32FragCount, u32FragNumber, data, &data.u32DestinationMMSI);
  // The destination is written before the join is checked, so a refused fragment may have left
  // one.
  if (e != ENG_SUCCESS) data.u32DestinationMMSI = 0;
  return e;
}

ERRORCODE AISManager::ais_DecodeSentence(const char* s, U32& u32FragCount, U32& u32FragNumber, aisDataBBM& data) {
  return eDecodeBinary(s, false, u32FragCount, u32FragNumber, data, nullptr);
}

}  // namespace ais_manager
