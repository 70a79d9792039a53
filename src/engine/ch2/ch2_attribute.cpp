// Attributes of chart features.
#include "engine/ch2/ch2_attribute.h"

#include <cstring>

#include "engine/ch2/ch2_internal.h"

namespace {

// Decodes the attribute values of a chart feature. Values lie packed in the feature's block
// without codes of their own: the class's list of attribute codes gives their order, and the
// present mask tells which of them are stored. ch2_GetSpecificAttribute steps from the block's
// start to one wanted value, while ch2_GetAttribute returns the next value per call and keeps its
// place in the feature context. Both leave the reading to Decode, which picks the format by the
// storage letter. The last functions unpack display entries and look up scales, units and enum
// texts.
constexpr SINT kReadFeatures = 3;
// Stands in place of an entry, so an entry after the first cannot begin with a flags byte of 255.
constexpr UCHAR kRepeatLevel = 255;
constexpr U32 kDisplayEntry = 1 + 2 + 1 + 1;   // flags, size and rotation, x and y offsets
static_assert(kDisplayEntry == 5);

// Position 0 is the top bit of the first mask and 32 the top bit of the second; 33 tests bit 30
// there. p must be 0 to 63, or the shift is undefined.
bool IsPresent(const ATTRIBUTESPRESENT2& m, SINT p) {
  if (p < 32) return (m.ulAttributeBitMask1 >> (31 - p)) & 1u;
  return (m.ulAttributeBitMask2 >> (31 - (p - 32))) & 1u;
}

// Both StepOver and Decode refuse these letters; with no size for them, nothing behind such a
// value can be reached.
bool IsUnreadable(char t) { return t == 'C' || t == 'F' || t == 'Q' || t == 'R'; }

// A cursor over the feature's attribute block: reads past its end are damage.
void OpenBlock(const MAPCONTEXT2* map, const FEATURECONTEXT2* f, UINT32 at, RECORDCONTEXT2* r) {
  std::memset(r, 0, sizeof *r);
  SetRecordContext(r, map->sMapHeader.iChartDeviceId, at);
  SetRecordReadingType(r, kReadFeatures);
  // The block's end takes the place of the record's end, which is what bounds the reads. The sum
  // is made in 64 bits so it cannot wrap before it is clamped.
  r->ulNextRecordAddress = CH2_ulClampAddress(U64{f->ulAddressOfStartOfAttributes} + f->usLengthOfAttributeData);
}

ATTRIBUTEDSPCNT2 ReadDisplayEntry(RECORDCONTEXT2* r) {
  CH2_vNeed(r, kDisplayEntry);
  ATTRIBUTEDSPCNT2 e{};
  e.ucDirectionAlignmentAndJustification = CH2_ucByteIn(r);
  e.iSymbolSizeAndRotation = CH2_usWordIn(r);
  // Offsets are signed: a stored 0xFE is -2.
  e.cOffsetX = static_cast<SCHAR>(CH2_ucByteIn(r));
  e.cOffsetY = static_cast<SCHAR>(CH2_ucByteIn(r));
  return e;
}

// Levels of a display control: one per zoom level from the feature's minimum to its maximum,
// one when the minimum lies above the maximum, never more than 16.
SINT DisplayLevels(const FEATURECONTEXT2* f) {
  // Minimum 3 and maximum 7 give 5 levels; 0 and 20 give 21, cut to 16.
  const SINT n = f->sFeatureRecordInfo.cMaxZoomLevel - f->sFeatureRecordInfo.cMinZoomLevel + 1;
  return n < 1 ? 1 : n > CH2_DISPLAY_LEVELS ? CH2_DISPLAY_LEVELS : n;
}

// Reads (out non-null) or steps over one display control.
void DisplayControl(RECORDCONTEXT2* r, const FEATURECONTEXT2* f, ATTRIBUTEVALUE2* out) {
  // Repeats make the length variable, so even stepping over has to look at each level: 5 levels
  // take 9 to 25 bytes.
  const SINT levels = DisplayLevels(f);
  ATTRIBUTEDSPCNT2 last = ReadDisplayEntry(r);
  if (out) out->DisplayControl.asEntry[0] = last;
  for (SINT i = 1; i < levels; ++i) {
    CH2_vNeed(r, 1);
    // Peeks through a copy so the cursor stays put: a byte that is no repeat mark is the flags
    // byte of the next entry and must be read again.
    CHARTCONTEXT2 peek = r->sChartContext;
    if (CH2_ucReadByte(&peek) == kRepeatLevel)
      CH2_vSkipIn(r, 1);
    else
      last = ReadDisplayEntry(r);
    if (out) out->DisplayControl.asEntry[i] = last;
  }
  if (out) out->DisplayControl.ulCount = static_cast<UINT32>(levels);
}

// Steps over one stored value of the storage letter.
ERRORCODE StepOver(RECORDCONTEXT2* r, const FEATURECONTEXT2* f, char t) {
  // Each size here must match what Decode consumes for the same letter, or later values are read
  // from the wrong place.
  switch (t) {
    case 'A':
    case 'L':
    case 'S': {
      const UCHAR n = CH2_ucByteIn(r);
      // Lengths 254 and 255 are marks for a missing value, with no bytes behind them.
      if (n < 254) CH2_vSkipIn(r, n);
      return ENG_SUCCESS;
    }
    case 'D': DisplayControl(r, f, nullptr); return ENG_SUCCESS;
    case 'E': CH2_vSkipIn(r, 1); return ENG_SUCCESS;
    case 'I':
    case 'K':
    case 'M':
    case 'P': CH2_vSkipIn(r, 4); return ENG_SUCCESS;
    default:
      // Other letters, such as B, G, H, J, N, O and T, take two bytes.
      if (IsUnreadable(t)) return CH2_ERR_STORAGE_TYPE;
      CH2_vSkipIn(r, 2);
      return ENG_SUCCESS;
  }
}

// A scale is a divisor: 1234 with scale 100 gives 12.34, and 0 means unscaled.
double Scaled(double v, SINT16 scale) { return scale == 0 ? v : v / scale; }

// Decodes the value of attribute code at the cursor.
ERRORCODE Decode(RECORDCONTEXT2* r, const FEATURECONTEXT2* f, ATTRIBUTEINFO2* a, SINT code) {
  const CH2_ATTRIBUTE_ENTRY* e = CH2_psAttributeEntry(code);
  if (!e || e->cStorageType == 0) return CH2_ERR_ATTRIBUTE_CODE;
  std::memset(&a->uAttributeValue, 0, sizeof a->uAttributeValue);
  a->usAttributeCode = static_cast<UINT16>(code);
  // Table unit 2 gives way to the feature's own unit if it has one: feature unit 5 gives 5,
  // feature unit 0 leaves 2.
  a->ucUnitOfMeasure = (e->ucUnit == 2 && f->ucUnitOfMeasure != 0) ? f->ucUnitOfMeasure : e->ucUnit;
  ATTRIBUTEVALUE2& v = a->uAttributeValue;
  // Maps a format's two reserved values to status codes; in those cases the value keeps the raw
  // number, unscaled.
  auto sentinel = [&](U64 raw, U64 unknown, U64 notAvailable) {
    return raw == unknown ? CH2_VALUE_UNKNOWN : raw == notAvailable ? CH2_VALUE_NOT_AVAILABLE : ENG_SUCCESS;
  };
  const SINT16 scale = e->sScale;
  switch (e->cStorageType) {
    case 'A':
    case 'S':
    case 'L': {
      a->ucAttributeType = e->cStorageType == 'L' ? CH2_ATTR_LIST : CH2_ATTR_STRING;
      const UCHAR n = CH2_ucByteIn(r);
      // Holds 254 or 255 for a missing value, so it is a length only when the result is
      // ENG_SUCCESS.
      v.String.ulCount = n;
      if (n >= 254) return n == 255 ? CH2_VALUE_UNKNOWN : CH2_VALUE_NOT_AVAILABLE;
      CH2_vNeed(r, n);
      for (UCHAR i = 0; i < n; ++i) v.String.aucBytes[i] = CH2_ucByteIn(r);
      v.String.aucBytes[n] = 0;
      return ENG_SUCCESS;
    }
    case 'B':
    case 'T': {
      a->ucAttributeType = CH2_ATTR_TEXT_ID;
      v.UnSignedInteger = CH2_usWordIn(r);
      return sentinel(v.UnSignedInteger, 1, 2);
    }
    case 'D':
      a->ucAttributeType = CH2_ATTR_DISPLAY;
      DisplayControl(r, f, &v);
      return ENG_SUCCESS;
    case 'E':
      a->ucAttributeType = CH2_ATTR_ENUM;
      v.UnSignedChar = CH2_ucByteIn(r);
      return sentinel(v.UnSignedChar, 255, 254);
    case 'G':
      a->ucAttributeType = CH2_ATTR_WORD;
      v.UnSignedInteger = CH2_usWordIn(r);
      return sentinel(v.UnSignedInteger, 1, 2);
    case 'H': {
      // Signed: its sentinels are the largest 16-bit signed values.
      a->ucAttributeType = CH2_ATTR_FLOAT;
      // Compared as raw bits before the sign is applied: 0xFFFF is no mark but -1, which scale 10
      // turns into -0.1.
      const UINT16 raw = CH2_usWordIn(r);
      const ERRORCODE s = sentinel(raw, 0x7FFF, 0x7FFE);
      v.Float = s == ENG_SUCCESS ? Scaled(static_cast<SINT16>(raw), scale) : raw;
      return s;
    }
    case 'I': {
      a->ucAttributeType = CH2_ATTR_SIGNED;
      const UINT32 raw = CH2_ulLongIn(r);
      const ERRORCODE s = sentinel(raw, 0x7FFFFFFF, 0x7FFFFFFE);
      const S32 sv = static_cast<S32>(raw);
      // Integer division of INT32_MIN by -1 is the one quotient that does not fit.
      v.SignedInteger = (s != ENG_SUCCESS || scale == 0 || (scale == -1 && sv == -2147483647 - 1)) ? sv : sv / scale;
      return s;
    }
    case 'J':
    case 'K': {
      a->ucAttributeType = CH2_ATTR_FLOAT;
      const UINT32 raw = e->cStorageType == 'J' ? CH2_usWordIn(r) : CH2_ulLongIn(r);
      // The marks are the two largest values of each width, so the two-byte form needs its own
      // pair; its raw value never reaches 0xFFFFFFFE.
      const ERRORCODE s = e->cStorageType == 'J' ? sentinel(raw, 0xFFFF, 0xFFFE) : sentinel(raw, 0xFFFFFFFF, 0xFFFFFFFE);
      v.Float = s == ENG_SUCCESS ? Scaled(raw, scale) : raw;
      return s;
    }
    case 'M': {
      a->ucAttributeType = CH2_ATTR_FLOAT;
      const UINT32 raw = CH2_ulLongIn(r);
      const ERRORCODE s = sentinel(raw, 0x7FFFFFFF, 0x7FFFFFFE);
      v.Float = s == ENG_SUCCESS ? Scaled(static_cast<S32>(raw), scale) : raw;
      return s;
    }
    case 'N': {
      a->ucAttributeType = CH2_ATTR_SIGNED;
      const S32 raw = static_cast<SINT16>(CH2_usWordIn(r));
      // This format has no reserved values. Integer division drops the fraction towards zero: -15
      // with scale 10 gives -1.
      v.SignedInteger = scale == 0 ? raw : raw / scale;
      return ENG_SUCCESS;
    }
    case 'O':
    case 'P': {
      a->ucAttributeType = CH2_ATTR_UNSIGNED;
      const UINT32 raw = e->cStorageType == 'O' ? CH2_usWordIn(r) : CH2_ulLongIn(r);
      const ERRORCODE s = e->cStorageType == 'O' ? sentinel(raw, 0xFFFF, 0xFFFE) : sentinel(raw, 0xFFFFFFFF, 0xFFFFFFFE);
      // A negative scale is left out, since as an unsigned divisor -10 would become 4294967286.
      v.UnSignedInteger = (s != ENG_SUCCESS || scale <= 0) ? raw : raw / static_cast<UINT32>(scale);
      return s;
    }
    default:
      a->ucAttributeType = 0;
      return CH2_ERR_STORAGE_TYPE;
  }
}

}  // namespace

// Only reads the feature context, so it can be called in the middle of a ch2_GetAttribute walk
// without moving it.
ERRORCODE ch2_GetSpecificAttribute(MAPCONTEXT2* map, FEATURECONTEXT2* f, ATTRIBUTEINFO2* a, SINT code) {
  a->usAttributeCode = 0;
  a->ucAttributeType = 0;
  if (f->usLengthOfAttributeData == 0) return CH2_NO_ATTRIBUTES;
  const CH2_ATTRIBUTE_ENTRY* e = CH2_psAttributeEntry(code);
  if (!e || e->cStorageType == 0) return CH2_ERR_ATTRIBUTE_CODE;
  const SINT cls = f->sFeatureRecordInfo.ucS57Type;
  const SINT wanted = ch2_PositionOfAttributeInList(cls, code);
  if (wanted < 0 || !IsPresent(f->sAttributesPresentMask, wanted)) return CH2_ATTRIBUTE_ABSENT;
  RECORDCONTEXT2 r;
  OpenBlock(map, f, f->ulAddressOfStartOfAttributes, &r);
  try {
    // With positions 0, 2 and 3 present and 3 wanted, steps over the values of 0 and 2, then
    // decodes.
    for (SINT p = 0; p < CH2_LIST_POSITIONS; ++p) {
      const UINT16 at = ch2_AttributeAtPositionForS57(cls, p);
      if (at == 0) break;
      if (!IsPresent(f->sAttributesPresentMask, p)) continue;
      // The mask promises a value here, but the block has already ended.
      if (r.sChartContext.Address >= r.ulNextRecordAddress) return CH2_ERR_ATTRIBUTE_NOT_FOUND;
      if (p == wanted) return Decode(&r, f, a, code);
      const char t = ch2_GetAttributeStorageType(at);
      if (t == 0) return CH2_ERR_ATTRIBUTE_CODE;
      const ERRORCODE s = StepOver(&r, f, t);
      if (s != ENG_SUCCESS) return s;
    }
  } catch (const CH2_DAMAGE&) {
    return CH2_ERR_DAMAGED;
  }
  return CH2_ERR_ATTRIBUTE_NOT_FOUND;
}

ERRORCODE ch2_GetAttribute(MAPCONTEXT2* map, FEATURECONTEXT2* f, ATTRIBUTEINFO2* a, SINT restart) {
  a->usAttributeCode = 0;
  a->ucAttributeType = 0;
  if (f->usLengthOfAttributeData == 0) return CH2_NO_ATTRIBUTES;
  // Position -1 means before the first attribute; the first call for a feature needs restart
  // unless these fields are already set.
  if (restart) {
    f->slCurrentAttributePosition = -1;
    f->ulAddressOfNextAttribute = f->ulAddressOfStartOfAttributes;
  }
  SINT p = f->slCurrentAttributePosition < -1 ? 0 : static_cast<SINT>(f->slCurrentAttributePosition) + 1;
  while (p < CH2_LIST_POSITIONS && !IsPresent(f->sAttributesPresentMask, p)) ++p;
  if (p >= CH2_LIST_POSITIONS) {
    // Parked at the end, so further calls without restart report the end again.
    f->slCurrentAttributePosition = CH2_LIST_POSITIONS;
    return CH2_NO_MORE_ATTRIBUTES;
  }
  const UINT16 code = ch2_AttributeAtPositionForS57(f->sFeatureRecordInfo.ucS57Type, p);
  // The mask marks a position for which the class's list has no code.
  if (code == 0) return CH2_ERR_POSITION_WITHOUT_CODE;
  RECORDCONTEXT2 r;
  OpenBlock(map, f, f->ulAddressOfNextAttribute, &r);
  if (r.sChartContext.Address >= r.ulNextRecordAddress) return CH2_ERR_ATTRIBUTE_NOT_FOUND;
  ERRORCODE s;
  try {
    s = Decode(&r, f, a, code);
  } catch (const CH2_DAMAGE&) {
    return CH2_ERR_DAMAGED;
  }
  // On an error the position and address stay as they were, so the next call tries the same
  // attribute again.
  if (ENG_bIsError(s)) return s;
  f->slCurrentAttributePosition = p;
  // The next value starts where Decode stopped reading.
  f->ulAddressOfNextAttribute = r.sChartContext.Address;
  return s;
}

ERRORCODE ch2_DecodeAttributeDisplayControl(const ATTRIBUTEDSPCNT2* entry, SINT* a, SINT* b, SINT* c, SINT* d,
                                            SINT* e, SINT* f, SINT* g, SINT* h) {
  // Flags 0xB5 give a = 1 from bits 5 and 6, b = 5 from the low four, c = 1 from bit 4 and d = 1
  // from bit 7.
  const UCHAR flags = entry->ucDirectionAlignmentAndJustification;
  // The low nine bits go to f and the next five to e: 0x0A5A gives e = 5 and f = 90. Higher bits
  // are ignored.
  const UINT32 word = static_cast<UINT32>(entry->iSymbolSizeAndRotation);
  *a = (flags >> 5) & 3;
  *b = flags & 0x0F;
  *c = (flags >> 4) & 1;
  *d = (flags >> 7) & 1;
  *e = static_cast<SINT>((word >> 9) & 0x1F);
  *f = static_cast<SINT>(word & 0x1FF);
  *g = entry->cOffsetX;
  *h = entry->cOffsetY;
  return ENG_SUCCESS;
}

SINT ch2_GetAttributeDetailsFromAttributeCode(SINT code, SINT16* scale, UCHAR unit[2]) {
  const CH2_ATTRIBUTE_ENTRY* e = CH2_psAttributeEntry(code);
  if (!e || e->cStorageType == 0) return -1;
  // For letters E and L the scale output carries the index of the code's first enum text instead
  // of a divisor.
  const bool enumerated = e->cStorageType == 'E' || e->cStorageType == 'L';
  *scale = enumerated ? static_cast<SINT16>(CH2_ENUM_ausFirst[code]) : e->sScale;
  unit[0] = e->ucUnit;
  unit[1] = e->ucSecond;
  return 0;
}

const char* ch2_GetAttributeEnumText(SINT code, SINT value) {
  const char t = ch2_GetAttributeStorageType(code);
  if (t != 'E' && t != 'L') return nullptr;
  // 254 and above have texts shared by all enum codes, in line with the marks Decode knows for
  // letter E.
  if (value == 254) return CH2_ENUM_apszTexts[1];
  if (value > 254) return CH2_ENUM_apszTexts[2];
  // Values count from 1: with first index 40 and count 3, value 1 gives text 40, value 3 gives 42
  // and value 4 gives null.
  if (value <= 0 || value > CH2_ENUM_ausCount[code]) return nullptr;
  return CH2_ENUM_apszTexts[CH2_ENUM_ausFirst[code] + value - 1];
}
