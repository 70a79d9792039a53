// The language of the chart-object texts, its word and system texts, attribute value texts,
// class descriptions, attribute names and the chart's resource texts (xp.h).
//
// Every table read is bounded: an index from a chart value outside a table gives the empty text.

#include <cstdio>
#include <cstring>

#include "engine/ch2/ch2_text.h"
#include "engine/nv/ut_string.h"
#include "engine/xp/xp.h"
#include "engine/xp/xp_texts.h"

namespace {

// Turns chart-object codes and values into display text in the selected language. The setters
// choose the word, attribute-name and value-text tables that the getters then read through shared
// file-level pointers. Enum texts, class descriptions and reserved resource ids share one path: a
// resource id goes through the mapping to a numbered value text. Other resource ids go to the
// replaceable reader with the context of the object's class, so xp_Init has to supply the contexts
// before such texts can be found.
SINT s_iLanguage = 0;
// The current tables: the selected language's unless one was replaced.
const char* const* s_ppszWords = XP_apszWords[0];
const char* const* s_ppszAttributeNames = XP_apszAttributeNames[0];
const char* const* s_ppszValueTexts = XP_apszValueTexts[0];
RESOURCECONTEXT2* s_pChart = nullptr;
RESOURCECONTEXT2* s_pPorts = nullptr;
RESOURCECONTEXT2* s_pPhotos = nullptr;
XP_RESOURCE_READER s_pfReader = ch2_GetResourceText;

// strncpy leaves no terminator when the text fills the room, so the last byte is set by hand; size
// must be at least 1.
void Copy(char* out, size_t size, const char* text) {
  std::strncpy(out, text, size - 1);
  out[size - 1] = 0;
}

}  // namespace

// Only the pointers are kept, so the contexts must outlive their use here. A null context makes
// ids above 8 answer CH2_TEXT_NOT_FOUND.
ERRORCODE xp_Init(S32 language, RESOURCECONTEXT2* chart, RESOURCECONTEXT2* ports, RESOURCECONTEXT2* photos,
                  U32 depthUnit) {
  s_pChart = chart;
  s_pPorts = ports;
  s_pPhotos = photos;
  xp_DepthUnit = depthUnit;
  return xp_SetLanguage(language);
}

// Codes outside 1 to 4 select table 0, English. All three tables are set again, so replacements
// made earlier are dropped.
ERRORCODE xp_SetLanguage(S32 language) {
  s_iLanguage = (language >= 1 && language <= 4) ? language : 0;
  s_ppszWords = XP_apszWords[s_iLanguage];
  s_ppszAttributeNames = XP_apszAttributeNames[s_iLanguage];
  s_ppszValueTexts = XP_apszValueTexts[s_iLanguage];
  return ENG_SUCCESS;
}

// Null restores the selected language's table. A replacement is used in place and needs XP_WORDS
// entries, because the getter checks against that count only.
ERRORCODE xp_SetLngTable(const char* const* table) {
  s_ppszWords = table ? table : XP_apszWords[s_iLanguage];
  return ENG_SUCCESS;
}

ERRORCODE xp_SetLngAttributeTable(const char* const* table) {
  s_ppszAttributeNames = table ? table : XP_apszAttributeNames[s_iLanguage];
  return ENG_SUCCESS;
}

// Replacing this table also changes enum texts, class descriptions and the reserved resource
// texts, which all read it.
ERRORCODE xp_SetLngSystemTextResourcesTable(const char* const* table) {
  s_ppszValueTexts = table ? table : XP_apszValueTexts[s_iLanguage];
  return ENG_SUCCESS;
}

SINT xp_GetLanguage(void) { return s_iLanguage; }

const char* xp_GetLangString(SINT n) {
  if (n < 1 || n > XP_WORDS) return "";
  return s_ppszWords[n - 1];
}

const char* xp_GetLangAttributeString(SINT n) {
  if (n < 1 || n > XP_ATTRIBUTE_NAMES) return "";
  return s_ppszAttributeNames[n - 1];
}

const char* xp_GetLangSystemTextResourcesString(SINT n) {
  if (n < 1 || n > XP_VALUE_TEXTS) return "";
  return s_ppszValueTexts[n - 1];
}

const char* xp_GetLangSystemTextResourcesTerminatedString(SINT n) { return xp_GetLangSystemTextResourcesString(n); }

const char* xp_ch2_GetResourceTextSystem(SINT id) {
  if (id < 0 || id >= XP_RESOURCE_MAPPING) return "";
  return xp_GetLangSystemTextResourcesString(static_cast<SINT>(xp_SystemTextResourcesLL[id]));
}

// Null means the attribute has no text for this value, which callers must test before copying.
const char* xp_ch2_GetAttributeEnumText(SINT code, SINT value) {
  if (code < 0 || code >= XP_ENCODING_ROWS - 1) return nullptr;
  const XP_ATTRIBUTE_ENCODING& row = xp_sglAttributeEncodingTable[code];
  if (row.usCode != code || row.usBaseOrScale == 0 || (row.cType != 'E' && row.cType != 'L')) return nullptr;
  // The two special values are answered ahead of the count check, since they lie outside an
  // attribute's own numbering.
  if (value == 254) return xp_ch2_GetResourceTextSystem(1);
  if (value > 254) return xp_ch2_GetResourceTextSystem(2);
  // Value 0 and values beyond the attribute's last value text have none (the card's value would
  // otherwise read the next attribute's names).
  if (value <= 0 || value > XP_ausValueTextCount[code]) return nullptr;
  // Values count from 1, so value 1 reads the base id itself; with a base of 100, value 3 reads id
  // 102.
  return xp_ch2_GetResourceTextSystem(row.usBaseOrScale + value - 1);
}

// Each class owns two consecutive ids, short then detailed. Codes 160 to 199 have none, so the
// second base is 80 lower: class 159 reads 1650 and class 200 reads 1652.
const char* xp_ch2_GetS57CodeTextShortDescription(SINT classCode) {
  if (classCode >= 0 && classCode <= 159) return xp_ch2_GetResourceTextSystem(1332 + 2 * classCode);
  if (classCode >= 200 && classCode <= 216) return xp_ch2_GetResourceTextSystem(1252 + 2 * classCode);
  return "";
}

const char* xp_ch2_GetS57CodeTextDetailedDescription(SINT classCode) {
  if (classCode >= 0 && classCode <= 159) return xp_ch2_GetResourceTextSystem(1333 + 2 * classCode);
  if (classCode >= 200 && classCode <= 216) return xp_ch2_GetResourceTextSystem(1253 + 2 * classCode);
  return "";
}

const char* xp_GetExtendS57AttributeEncodingText(SINT code) {
  // LLextendS57AttributeEncodingTextTable: code c reads name c + 1 for codes 0..227, no name above.
  const SINT c = static_cast<SINT>(static_cast<U32>(code) % 256u);
  return c < XP_ATTRIBUTE_NAMES ? xp_GetLangAttributeString(c + 1) : "";
}

// On entry length is the room in text; for a reserved id it leaves as the bytes copied, with no
// terminator added.
ERRORCODE xp_ch2_GetResourceText(U32 id, const RESOURCECONTEXT2* resources, char* text, UINT16* length) {
  if (id <= 8) {
    // The reserved ids read the value texts through the mapping (1 not available, 2 unknown).
    const char* t = xp_ch2_GetResourceTextSystem(static_cast<SINT>(id));
    const size_t n = std::strlen(t);
    if (*length > n) *length = static_cast<UINT16>(n);
    std::memcpy(text, t, *length);
    return CH2_TEXT_ID_RESERVED;
  }
  // The reader takes a 16-bit id; without this check 0x10005 would be cut to 5.
  if (resources == nullptr || id > 0xFFFFu) return CH2_TEXT_NOT_FOUND;
  return s_pfReader(static_cast<UINT16>(id), resources, reinterpret_cast<UCHAR*>(text), length);
}

void xp_SetResourceReader(XP_RESOURCE_READER reader) { s_pfReader = reader ? reader : ch2_GetResourceText; }

ERRORCODE xp_GetResourceText(SINT classCode, U32 id, char* text) {
  // The zero fill is what terminates a reserved text, so text must have room for XP_TEXT_SIZE
  // bytes.
  std::memset(text, 0, XP_TEXT_SIZE);
  const RESOURCECONTEXT2* r = classCode == 214 ? s_pPorts : classCode == 215 ? s_pPhotos : s_pChart;
  UINT16 length = XP_TEXT_SIZE - 1;
  const ERRORCODE e = xp_ch2_GetResourceText(id, r, text, &length);
  // A reserved id is not a failure here: its text stays, while other errors blank whatever the
  // reader left.
  if (e == ENG_SUCCESS)
    text[length < XP_TEXT_SIZE ? length : XP_TEXT_SIZE - 1] = 0;
  else if (e != CH2_TEXT_ID_RESERVED)
    text[0] = 0;
  return e;
}

// The result is ENG_SUCCESS even when no text was found; an empty text is the only sign of that.
ERRORCODE xp_getstring_from_attrib_value(SINT classCode, SINT code, const XP_OBJECT_VALUE* value, char* text) {
  text[0] = 0;
  const XP_ATTRIB_VALUE& v = value->unAttributeValue;
  switch (value->ucAttributeType) {
    case CH2_ATTR_ENUM: {
      const char* t = xp_ch2_GetAttributeEnumText(code, v.ucEnum);
      if (t != nullptr) Copy(text, XP_TEXT_SIZE, t);
      break;
    }
    case CH2_ATTR_LIST: {
      // Only the first value of a list is turned into text.
      const S32 n = v.sList.iNoInList;
      const char* t = (n >= 1) ? xp_ch2_GetAttributeEnumText(code, v.sList.ucAttributeListValue[0]) : nullptr;
      if (t != nullptr) Copy(text, XP_TEXT_SIZE, t);
      break;
    }
    case CH2_ATTR_FLOAT:
      xp_NumberText(v.fFloat, "% 4.2f", text);
      break;
    case CH2_ATTR_SIGNED:
      ut_itoa(v.slSignedInteger, text, 10);
      break;
    case CH2_ATTR_UNSIGNED:
      std::snprintf(text, XP_TEXT_SIZE, "%u", static_cast<unsigned>(v.ulUnsignedInteger));
      break;
    case CH2_ATTR_STRING: {
      S32 n = v.sString.iNoOfCharsInString;
      // A negative count would become a huge size in memcpy, so the count is held to 0 to
      // XP_MAX_STORED.
      n = n < 0 ? 0 : n > XP_MAX_STORED ? XP_MAX_STORED : n;
      std::memcpy(text, v.sString.cString, static_cast<size_t>(n));
      text[n] = 0;
      break;
    }
    case CH2_ATTR_TEXT_ID:
      xp_GetResourceText(classCode, v.ulUnsignedInteger, text);
      break;
    default:
      break;
  }
  // Texts of class 214 keep their case.
  if (classCode != 214) xp_MakeStringLowerCase(text);
  return ENG_SUCCESS;
}
