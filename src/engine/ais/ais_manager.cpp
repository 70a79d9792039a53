// AIS sentences: the full-sentence checks, field splitting, the VDM field decoder and the
// joining of fragments. A fragment is joined only to the fragments before it of the same
// message (same count and sequential identifier, the next number); anything else drops the
// partial message, so a lost fragment never puts one vessel's name on another.
#include "engine/ais/ais_manager.h"

#include <cstring>

#include "engine/ais/ais_regtbl.h"
#include "engine/nv/ut_string.h"

namespace ais_manager {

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
    if (ut_strcmp(pcFormatter, row.pcFormatter) == 0) return row.eCode;
  }
  return AIS_CODE_NONE;
}

// Up to three formatter characters from index first, stopping at ",", CR or the end.
void s_vFormatter(const char* s, int first, char (&acOut)[4]) {
  int n = 0;
  for (; n < 3 && s[first + n] != '\0' && s[first + n] != ',' && s[first + n] != '\r'; n++) acOut[n] = s[first + n];
  acOut[n] = '\0';
}

// A number field from lowest to highest, or empty (taken as emptyValue when allowed).
bool s_bNumber(const char* pcField, U32 lowest, U32 highest, bool bEmptyAllowed, U32* pu32Value) {
  if (pcField[0] == '\0') {
    *pu32Value = 0;
    return bEmptyAllowed;
  }
  if (!ut_NMEAValidNum(pcField)) return false;
  const int n = ut_atoi(reinterpret_cast<const unsigned char*>(pcField));
  if (n < static_cast<int>(lowest) || n > static_cast<int>(highest)) return false;
  *pu32Value = static_cast<U32>(n);
  return true;
}

}  // namespace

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
  return (pcText[0] == 'A' || pcText[0] == 'B') && pcText[1] == '\0' ? 1 : 0;
}

AISManager::AISManager() : m_acBuffer{}, m_u32Length(0), m_bPartial(false), m_u32Count(0), m_u32LastNumber(0), m_u32SequenceId(0) {}

void AISManager::vDropPartial(void) {
  m_bPartial = false;
  m_u32Count = 0;
  m_u32LastNumber = 0;
  m_u32SequenceId = 0;
}

ERRORCODE AISManager::ais_ApprovedSentence(const char* s) const {
  if (s == nullptr) return AIS_ERR_NULL;
  const int bang = s_iBang(s);
  if (bang < 0) return AIS_ERR_SENTENCE;
  U8 u8Sum = 0;
  int i = bang + 1;
  for (;; i++) {
    if (i - bang > CHECKSUM_TERMINATOR_MAX || s[i] == '\0') return AIS_ERR_SENTENCE;
    if (s[i] == '*' || s[i] == '\r') break;
    u8Sum ^= static_cast<U8>(s[i]);
  }
  if (s[i] == '\r') return i - bang <= CR_MAX && s[i + 1] == '\n' ? AIS_NO_CHECKSUM : AIS_ERR_SENTENCE;
  if (i - bang > STAR_MAX) return AIS_ERR_SENTENCE;
  if (s[i + 1] == '\0' || s[i + 2] == '\0' || s[i + 3] != '\r' || s[i + 4] != '\n') return AIS_ERR_SENTENCE;
  const int high = s_iHex(s[i + 1]), low = s_iHex(s[i + 2]);
  if (high < 0 || low < 0) return AIS_ERR_CHECKSUM;
  return (high << 4 | low) == u8Sum ? ENG_SUCCESS : AIS_ERR_CHECKSUM;
}

ERRORCODE AISManager::ais_MsgCheck(const char* s, enCode_ais& eCode) const {
  eCode = AIS_CODE_NONE;
  if (s == nullptr) return AIS_ERR_NULL;
  const ERRORCODE e = ais_ApprovedSentence(s);
  if (e != ENG_SUCCESS && e != AIS_NO_CHECKSUM) return e;
  char acFormatter[4];
  s_vFormatter(s, s_iBang(s) + 3, acFormatter);
  const enCode_ais eKind = s_eKind(acFormatter);
  if (eKind == AIS_CODE_NONE) return AIS_ERR_SENTENCE;
  eCode = eKind;
  return e;
}

void AISManager::ais_MsgBreak(const char* s, char aacFields[AIS_FIELDS][AIS_FIELD_SIZE]) {
  std::memset(aacFields, 0, sizeof(char) * AIS_FIELDS * AIS_FIELD_SIZE);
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
      pcPayload = s + i + 1;
      return ENG_SUCCESS;
    }
  }
}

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
  data.message = std::monostate{};
  U32 u32Count = 0, u32Number = 0, u32Sequence = 0;
  bool bError = !s_bNumber(aacFields[0], 1, FRAGMENTS_MAX, false, &u32Count) ||
                !s_bNumber(aacFields[1], 1, FRAGMENTS_MAX, false, &u32Number) ||
                !s_bNumber(aacFields[2], 0, 9, true, &u32Sequence);
  const char* pcChannel = aacFields[3];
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
      m_u32Length += static_cast<U32>(ais_CopyPartialSentence(pcPayload, m_acBuffer + m_u32Length));
      m_u32LastNumber = u32Number;
      if (u32Number == u32Count) {
        // The whole message: a payload that yields no message cannot be decoded.
        vDropPartial();
        const AIS_READ_RESULT r = AISReader::ReadAISBlob(m_acBuffer, m_u32Length, u32Fill, &data.message);
        bError = r != AIS_READ_MESSAGE;
      }
    }
  }
  if (!bError) return ENG_SUCCESS;
  vDropPartial();
  data.message = std::monostate{};
  data.eResult = AIS_ERR_FIELD;
  return AIS_ERR_FIELD;
}

}  // namespace ais_manager
