// Attribute values of the chart-object texts as text: unit labels, unit conversions and the
// values of a light (xp.h).

#include <cmath>
#include <cstring>

#include "engine/nv/ut_string.h"
#include "engine/xp/xp.h"

// Target unit for the depths xp_ConvertUnits writes: 1 metres, 2 feet, 3 fathoms. It is one less
// than the matching label number in s_aszUnitLabel, and any other value turns those depths into
// "0" without a unit.
U32 xp_DepthUnit = 1;

namespace {

// The index is the unit number held in the high four bits of an entry's ucObjType, so the order is
// fixed. Labels 2 to 4 must also stay in step with the factor table in xp_ConvertUnits.
const char s_aszUnitLabel[XP_UNIT_LABELS][8] = {"", "'", "m", "ft", "fms", "\xB0", "", "NM", "kt", "t", "s", "mm", "Hz"};

// The factors are single-precision constants widened to double; the products are in double.
const double kMetreFeet = static_cast<double>(3.28084f);
const double kMetreFathoms = static_cast<double>(0.54702f);
const double kFeetMetre = static_cast<double>(0.3048f);
// A rounded sixth: 6 feet give about 1.00002 fathoms, which is no whole number and so is written
// with decimals.
const double kFeetFathoms = static_cast<double>(0.16667f);
const double kFathomMetre = static_cast<double>(1.8288f);
const double kFathomFeet = 6.0;

constexpr U16 kLights = 71, kColour = 72, kLitchr = 101, kSigper = 128, kValnmr = 142;

// The last byte is set because strncpy adds no zero when the text fills the buffer; size must be
// at least 1.
void Copy(char* out, SINT size, const char* text) {
  std::strncpy(out, text, static_cast<size_t>(size - 1));
  out[size - 1] = 0;
}

}  // namespace

// Whole numbers are written without decimals and the rest through format, which must take one
// double. NaN and infinity leave an empty text.
void xp_NumberText(double v, const char* format, char* out) {
  out[0] = 0;
  if (!std::isfinite(v)) return;
  // The magnitude limit keeps the cast to S32 in range; larger whole numbers go through format.
  if (v == std::floor(v) && std::fabs(v) < 2147483647.0) {
    ut_itoa(static_cast<S32>(v), out, 10);
    return;
  }
  if (ut_sprintf(out, format, v) == 0) out[0] = 0;
}

namespace {
// The space flag puts a blank where a minus sign would stand: 3.5 becomes " 3.50" and -3.5 becomes
// "-3.50", while 3.0 is just "3".
void ValueText(double v, char* out) { xp_NumberText(v, "% 4.2f", out); }
}  // namespace

const char* xp_GetsPlUnitLabel(SINT n) { return n >= 0 && n < XP_UNIT_LABELS ? s_aszUnitLabel[n] : ""; }

double xp_ConvertMetertoFeet(double v) { return v * kMetreFeet; }
double xp_ConvertMetertoFathoms(double v) { return v * kMetreFathoms; }
double xp_ConvertFeetToMeter(double v) { return v * kFeetMetre; }
double xp_ConvertFeetToFathoms(double v) { return v * kFeetFathoms; }
double xp_ConvertFathomsToMeters(double v) { return v * kFathomMetre; }
double xp_ConvertFathomsToFeet(double v) { return v * kFathomFeet; }

// Always succeeds: a null description or an entry out of range gives "0" and an empty unit. The
// unit buffer needs 8 bytes.
ERRORCODE xp_ConvertUnits(const XP_OBJ_DESCR* d, SINT entry, char* value, char* unit) {
  double v = 0;
  SINT u = 0;
  if (d && entry >= 0 && entry < d->iMaxLines && entry < XP_MAX_ENTRIES) {
    // A value of another type stays 0 but keeps its unit.
    if (d->unObjValue[entry].ucAttributeType == CH2_ATTR_FLOAT) v = d->unObjValue[entry].unAttributeValue.fFloat;
    u = d->ucObjType[entry] >> 4;
  }
  SINT label = u;
  // Only metres, feet and fathoms are converted, with the row for the stored unit and the column
  // for the wanted one. With xp_DepthUnit 2, 10 m uses factor[0][1] and becomes " 32.81" with
  // "ft".
  if (u >= 2 && u <= 4) {
    static const double factor[3][3] = {{1.0, kMetreFeet, kMetreFathoms},
                                        {kFeetMetre, 1.0, kFeetFathoms},
                                        {kFathomMetre, kFathomFeet, 1.0}};
    if (xp_DepthUnit < 1 || xp_DepthUnit > 3) {
      Copy(value, XP_VALUE_TEXT_SIZE, "0");
      unit[0] = 0;
      return ENG_SUCCESS;
    }
    const SINT to = static_cast<SINT>(xp_DepthUnit) - 1;
    if (factor[u - 2][to] != 1.0) v *= factor[u - 2][to];
    label = to + 2;
  }
  ValueText(v, value);
  Copy(unit, 8, xp_GetsPlUnitLabel(label));
  return ENG_SUCCESS;
}

// An output value is written only when its found flag is set to 1, so callers must test the flag
// first. The first matching attribute wins.
ERRORCODE xp_get_light_attrib_values(U8* characterFound, U8* character, U8* coloursFound, XP_ATTRIB_VALUE* colours,
                                     U8* periodFound, double* period, U8* rangeFound, double* range,
                                     const XP_OBJ_DESCR* d) {
  *characterFound = *coloursFound = *periodFound = *rangeFound = 0;
  const S32 n = d->iMaxLines < 0 ? 0 : d->iMaxLines > XP_MAX_ENTRIES ? XP_MAX_ENTRIES : d->iMaxLines;
  S32 light = 0;
  // The light is an object entry; an attribute of the same code (CATZOC) is no light.
  while (light < n && !((d->ucObjType[light] & 0x0F) == XP_KIND_OBJECT && d->uiObjCode[light] == kLights)) ++light;
  // The light's attributes end at the next object entry. Without a light the scan starts past n
  // and all flags stay 0.
  for (S32 e = light + 1; e < n && (d->ucObjType[e] & 0x0F) != XP_KIND_OBJECT; ++e) {
    if ((d->ucObjType[e] & 0x0F) != XP_KIND_VALUE) continue;   // no value to show
    const XP_OBJECT_VALUE& v = d->unObjValue[e];
    switch (d->uiObjCode[e]) {
      case kLitchr:
        if (!*characterFound && v.ucAttributeType == CH2_ATTR_ENUM) {
          *characterFound = 1;
          *character = v.unAttributeValue.ucEnum;
        }
        break;
      case kColour:
        if (!*coloursFound && v.ucAttributeType == CH2_ATTR_LIST) {
          *coloursFound = 1;
          *colours = v.unAttributeValue;
          const S32 c = colours->sList.iNoInList;
          colours->sList.iNoInList = c < 0 ? 0 : c > XP_MAX_STORED ? XP_MAX_STORED : c;
        }
        break;
      case kSigper:
        if (!*periodFound && v.ucAttributeType == CH2_ATTR_FLOAT) {
          *periodFound = 1;
          *period = v.unAttributeValue.fFloat;
        }
        break;
      case kValnmr:
        if (!*rangeFound && v.ucAttributeType == CH2_ATTR_FLOAT) {
          *rangeFound = 1;
          *range = v.unAttributeValue.fFloat;
        }
        break;
      default:
        break;
    }
  }
  return ENG_SUCCESS;
}
