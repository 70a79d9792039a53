// The attribute-by-attribute lines of a description, the explicit attribute store and the layer
// code of a class (xp.h).

#include <cstdio>
#include <cstring>

#include "engine/ch2/ch2_tables.h"
#include "engine/nv/ut_string.h"
#include "engine/xp/xp.h"
#include "engine/xp/xp_encoding.h"

namespace {

// When entry 0 of a description has this code, its attribute lines are written without a label.
constexpr SINT kPortsGuideItem = 214;

SINT Clamped(S32 n, SINT hi) { return n < 0 ? 0 : n > hi ? hi : n; }

// The class of the object entry that owns entry e (the nearest object entry at or before it).
SINT OwnerClass(const XP_OBJ_DESCR* d, SINT e) {
  // Attributes follow their object entry, so the nearest one going backwards is the owner; 0 means
  // there is none.
  for (SINT i = e; i >= 0; --i)
    if ((d->ucObjType[i] & 0x0F) == XP_KIND_OBJECT) return d->uiObjCode[i];
  return 0;
}

// A null text becomes an empty value, and a long one is cut to XP_TEXT_SIZE - 1 characters.
void Put(char* value, const char* text) {
  std::strncpy(value, text ? text : "", XP_TEXT_SIZE - 1);
  value[XP_TEXT_SIZE - 1] = 0;
}

// The value text of attribute entry e of kind 1 by its storage letter; false when it has none (a
// letter without a value text, a stored value of another type, a missing enumeration text).
bool ValueOfEntry(const XP_OBJ_DESCR* d, SINT e, SINT listOffset, char* value) {
  const SINT code = d->uiObjCode[e];
  const XP_OBJECT_VALUE& v = d->unObjValue[e];
  // A code beyond the encoding table gets letter 0, which ends in the default case and returns
  // false.
  const char letter = code < XP_ENCODING_ROWS ? xp_sglAttributeEncodingTable[code].cType : 0;
  value[0] = 0;
  switch (letter) {
    case 'A': case 'S': {
      if (v.ucAttributeType != CH2_ATTR_STRING) return false;
      // The stored characters are copied by count and the zero is added here, so the count is
      // limited before the copy.
      const SINT n = Clamped(v.unAttributeValue.sString.iNoOfCharsInString, XP_MAX_STORED);
      std::memcpy(value, v.unAttributeValue.sString.cString, static_cast<size_t>(n));
      value[n] = 0;
      return true;
    }
    case 'B': case 'T':
      if (v.ucAttributeType != CH2_ATTR_TEXT_ID) return false;
      // The text is looked up with both the stored id and the class of the owning object.
      xp_GetResourceText(OwnerClass(d, e), v.unAttributeValue.ulUnsignedInteger, value);
      return true;
    // This letter gives the "unknown" text whatever value is stored.
    case 'G':
      Put(value, xp_GetLangSystemTextResourcesString(XP_SYSTEM_TEXT_UNKNOWN));
      return true;
    case 'H': case 'J': case 'K': case 'M': {
      char number[XP_VALUE_TEXT_SIZE], unit[8];
      // Depths come out in the unit chosen by xp_DepthUnit. A value that is not a float is not
      // refused here but shown as 0.
      xp_ConvertUnits(d, e, number, unit);
      XP_TEXT t;
      xp_TextStart(&t, value, XP_TEXT_SIZE);
      xp_TextAdd(&t, number);
      xp_TextAdd(&t, " ");
      xp_TextAdd(&t, unit);
      return true;
    }
    case 'I': case 'N': case 'O': case 'P':
      if (v.ucAttributeType == CH2_ATTR_SIGNED)
        ut_itoa(v.unAttributeValue.slSignedInteger, value, 10);
      else if (v.ucAttributeType == CH2_ATTR_UNSIGNED)
        std::snprintf(value, XP_VALUE_TEXT_SIZE, "%u", static_cast<unsigned>(v.unAttributeValue.ulUnsignedInteger));
      else
        return false;
      return true;
    case 'E': {
      if (v.ucAttributeType != CH2_ATTR_ENUM) return false;
      const char* t = xp_ch2_GetAttributeEnumText(code, v.unAttributeValue.ucEnum);
      if (t == nullptr) return false;
      Put(value, t);
      return true;
    }
    case 'L': {
      // Tested before the type, so the caller gets a line with the label alone, even for an entry
      // that holds no list.
      if (listOffset == XP_LIST_OFFSET_NONE) return true;   // an empty value text
      if (v.ucAttributeType != CH2_ATTR_LIST) return false;
      const SINT n = Clamped(v.unAttributeValue.sList.iNoInList, XP_MAX_STORED);
      // Each call gives one list element: a list of two has texts at offsets 0 and 1, and offset 2
      // returns false.
      if (listOffset < 0 || listOffset >= n) return false;
      const char* t = xp_ch2_GetAttributeEnumText(code, v.unAttributeValue.sList.ucAttributeListValue[listOffset]);
      if (t == nullptr) return false;
      Put(value, t);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// Writes one line for one entry. An object entry gives its class description, an attribute entry
// its label and value; a value that ValueOfEntry can't supply is replaced by the "not available"
// text. An entry out of range returns XP_NO_SUCH_ENTRY with out empty.
ERRORCODE xp_GetDetailedLanguageStrings(const XP_OBJ_DESCR* description, SINT entry, SINT listOffset, char* out) {
  out[0] = 0;
  if (entry < 0 || entry >= Clamped(description->iMaxLines, XP_MAX_ENTRIES)) return XP_NO_SUCH_ENTRY;
  const SINT code = description->uiObjCode[entry];
  const U8 kind = description->ucObjType[entry] & 0x0F;
  if (kind == XP_KIND_OBJECT)
    return xp_FormatLineString(nullptr, xp_ch2_GetS57CodeTextShortDescription(code), 0, out, XP_TEXT_SIZE);
  char value[XP_TEXT_SIZE];
  // These kinds carry no real value, only a marker, so the storage letter is not consulted.
  if (kind == XP_KIND_NOT_AVAILABLE || kind == XP_KIND_UNKNOWN) {
    Put(value, xp_GetLangSystemTextResourcesString(kind == XP_KIND_UNKNOWN ? XP_SYSTEM_TEXT_UNKNOWN
                                                                           : XP_SYSTEM_TEXT_NOT_AVAILABLE));
  } else if (kind != XP_KIND_VALUE || !ValueOfEntry(description, entry, listOffset, value)) {
    Put(value, xp_GetLangSystemTextResourcesString(XP_SYSTEM_TEXT_NOT_AVAILABLE));
  }
  const char* label = description->uiObjCode[0] == kPortsGuideItem ? nullptr : xp_GetExtendS57AttributeEncodingText(code);
  // With a label the line starts with two blanks, one for the indent and one before the label;
  // without it, with one. A value too long for the line leaves out empty, still with success.
  return xp_FormatLineString(label, value, 1, out, XP_TEXT_SIZE);
}

// Appends one attribute entry at the end of the description. For strings and lists the caller's
// bytes must be laid out as in the stored value, count included; a null value stores zeros.
ERRORCODE xp_store_attributes(XP_OBJ_DESCR* description, U16 code, U8 type, const void* value, SINT size) {
  const SINT e = description->iMaxLines;
  if (e < 0 || e >= XP_MAX_ENTRIES) return XP_DESCRIPTION_FULL;
  description->uiObjCode[e] = code;
  // No unit is put in the high four bits, so xp_ConvertUnits shows such a float unconverted and
  // without a unit label.
  description->ucObjType[e] = XP_KIND_VALUE;
  XP_OBJECT_VALUE& v = description->unObjValue[e];
  // Clearing first leaves zeros behind a value shorter than the stored one.
  std::memset(&v, 0, sizeof v);
  v.ucAttributeType = type;
  // The value is the caller's bytes, as much as the stored value holds.
  if (value != nullptr && size > 0)
    std::memcpy(&v.unAttributeValue, value, static_cast<size_t>(size) < sizeof v.unAttributeValue
                                                ? static_cast<size_t>(size) : sizeof v.unAttributeValue);
  // Counts from the caller are clamped as the loader clamps them.
  if (type == CH2_ATTR_STRING)
    v.unAttributeValue.sString.iNoOfCharsInString = Clamped(v.unAttributeValue.sString.iNoOfCharsInString, XP_MAX_STORED);
  if (type == CH2_ATTR_LIST)
    v.unAttributeValue.sList.iNoInList = Clamped(v.unAttributeValue.sList.iNoInList, XP_MAX_STORED);
  // Raised last, so the entry counts only once it is complete.
  description->iMaxLines = e + 1;
  return ENG_SUCCESS;
}

// Returns 255 for a code outside 1 to 215 and for one without a class record.
U8 xp_GetLayerCodeFromS57Code(SINT classCode) {
  if (classCode < 1 || classCode > 215) return 255;
  const CH2_OBJECT_CLASS* c = ch2_GetS57CodeTextPointer(classCode);
  return c ? c->ucLayerId : 255;
}
