// The language of the chart-object texts, its word and system texts, attribute value texts,
// class descriptions, attribute names and the chart's resource texts (xp.h).
//
// Every table read is bounded: an index from a chart value outside a table gives the empty text.

#include <cstring>

#include "engine/ch2/ch2_text.h"
#include "engine/nv/ut_string.h"
#include "engine/xp/xp.h"
#include "engine/xp/xp_texts.h"

namespace {

SINT s_iLanguage = 0;
RESOURCECONTEXT2* s_pChart = nullptr;
RESOURCECONTEXT2* s_pPorts = nullptr;
RESOURCECONTEXT2* s_pPhotos = nullptr;
XP_RESOURCE_READER s_pfReader = ch2_GetResourceText;

void Copy(char* out, size_t size, const char* text) {
  std::strncpy(out, text, size - 1);
  out[size - 1] = 0;
}

}  // namespace

ERRORCODE xp_Init(S32 language, RESOURCECONTEXT2* chart, RESOURCECONTEXT2* ports, RESOURCECONTEXT2* photos,
                  U32 depthUnit) {
  s_pChart = chart;
  s_pPorts = ports;
  s_pPhotos = photos;
  xp_DepthUnit = depthUnit;
  return xp_SetLanguage(language);
}

ERRORCODE xp_SetLanguage(S32 language) {
  s_iLanguage = (language >= 1 && language <= 4) ? language : 0;
  return ENG_SUCCESS;
}

SINT xp_GetLanguage(void) { return s_iLanguage; }

const char* xp_GetLangString(SINT n) {
  if (n < 1 || n > XP_WORDS) return "";
  return XP_apszWords[s_iLanguage][n - 1];
}

const char* xp_GetLangAttributeString(SINT n) {
  if (n < 1 || n > XP_ATTRIBUTE_NAMES) return "";
  return XP_apszAttributeNames[0][n - 1];
}

const char* xp_GetLangSystemTextResourcesString(SINT n) {
  if (n >= XP_SYSTEM_TEXT_ERROR && n <= XP_SYSTEM_TEXT_UNKNOWN) return XP_apszSystem[s_iLanguage][n - 1];
  if (n == XP_SYSTEM_TEXT_ROCKS) return XP_apszSystem[s_iLanguage][3];
  return "";
}

const char* xp_GetLangSystemTextResourcesTerminatedString(SINT n) { return xp_GetLangSystemTextResourcesString(n); }

const char* xp_ch2_GetAttributeEnumText(SINT code, SINT value) {
  const char t = ch2_GetAttributeStorageType(code);
  if (t != 'E' && t != 'L') return nullptr;
  if (value == 254) return xp_GetLangSystemTextResourcesString(XP_SYSTEM_TEXT_NOT_AVAILABLE);
  if (value > 254) return xp_GetLangSystemTextResourcesString(XP_SYSTEM_TEXT_UNKNOWN);
  // The reader's enumeration texts, made from the same catalogue: null for 0 and values beyond
  // the attribute's last name.
  return ch2_GetAttributeEnumText(code, value);
}

const char* xp_ch2_GetS57CodeTextShortDescription(SINT classCode) {
  if (classCode < 0 || classCode >= XP_CLASS_TEXTS) return "";
  return XP_apszClassTexts[0][classCode];
}

const char* xp_ch2_GetS57CodeTextDetailedDescription(SINT) { return ""; }

const char* xp_GetExtendS57AttributeEncodingText(SINT code) {
  return xp_GetLangAttributeString(static_cast<SINT>(static_cast<U32>(code) % 256u) + 1);
}

void xp_SetResourceReader(XP_RESOURCE_READER reader) { s_pfReader = reader ? reader : ch2_GetResourceText; }

ERRORCODE xp_GetResourceText(SINT classCode, U32 id, char* text) {
  text[0] = 0;
  if (id <= 8) {
    // The reserved ids read from the system texts (1 not available, 2 unknown).
    Copy(text, XP_TEXT_SIZE,
         id == 1 ? xp_GetLangSystemTextResourcesString(XP_SYSTEM_TEXT_NOT_AVAILABLE)
                 : id == 2 ? xp_GetLangSystemTextResourcesString(XP_SYSTEM_TEXT_UNKNOWN) : "");
    return CH2_TEXT_ID_RESERVED;
  }
  const RESOURCECONTEXT2* r = classCode == 214 ? s_pPorts : classCode == 215 ? s_pPhotos : s_pChart;
  if (r == nullptr || id > 0xFFFFu) return CH2_TEXT_NOT_FOUND;
  UINT16 length = XP_TEXT_SIZE - 1;
  const ERRORCODE e = s_pfReader(static_cast<UINT16>(id), r, reinterpret_cast<UCHAR*>(text), &length);
  if (e == ENG_SUCCESS)
    text[length < XP_TEXT_SIZE ? length : XP_TEXT_SIZE - 1] = 0;
  else
    text[0] = 0;
  return e;
}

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
      ut_itoa(static_cast<S32>(v.ulUnsignedInteger), text, 10);
      break;
    case CH2_ATTR_STRING: {
      S32 n = v.sString.iNoOfCharsInString;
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
  if (classCode != 214) xp_MakeStringLowerCase(text);
  return ENG_SUCCESS;
}
