#include "board/util/u_convert.h"

#include <initializer_list>

namespace {

CONVERT_FACTORS s_ConvertFactors[NUMBER_OF_UNIT_TYPES];
UNIT_TYPE s_InternalUnits[NUMBER_OF_DATA_TYPES];

void s_vSet(UNIT_TYPE unit, float fMultiplier, float fOffset = 0.0f) {
  s_ConvertFactors[unit].fMultiplier = fMultiplier;
  s_ConvertFactors[unit].fOffset = fOffset;
}

// The factors of a unit when it has any: FALSE for a unit outside the table or without
// factors, so that no conversion ever divides by zero.
bool s_bFactors(U32 unit, double* pdMultiplier, double* pdOffset) {
  if (unit >= NUMBER_OF_UNIT_TYPES) return false;
  const CONVERT_FACTORS& factors = s_ConvertFactors[unit];
  if (factors.fMultiplier == 0.0f) return false;
  *pdMultiplier = factors.fMultiplier;
  *pdOffset = factors.fOffset;
  return true;
}

// (offset(from) - offset(to) + value x multiplier(from)) / multiplier(to), in this order; the
// value itself when either unit has no factors.
double s_dConvert(double dValue, U32 from, U32 to) {
  double dFromMultiplier;
  double dFromOffset;
  double dToMultiplier;
  double dToOffset;
  if (!s_bFactors(from, &dFromMultiplier, &dFromOffset) || !s_bFactors(to, &dToMultiplier, &dToOffset)) return dValue;
  return (dFromOffset - dToOffset + dValue * dFromMultiplier) / dToMultiplier;
}

}  // namespace

void U_CONVERT_vInitialiseConversionUtility(void) {
  for (CONVERT_FACTORS& factors : s_ConvertFactors) factors = {0.0f, 0.0f};
  for (UNIT_TYPE unit : {U_NONE, U_MPS, U_METRES, U_MILLIBAR, U_HECTOPASCALS, U_M3, U_VOLTS, U_AMPERES, U_CELSIUS,
                         U_DEG_TRUE, U_DEG_GEOMETRIC, U_LITERS_PER_HR, U_KM_PER_LITER}) {
    s_vSet(unit, 1.0f);
  }
  // The statute mile as the US survey mile (5280 survey feet of 1200/3937 m): as a float
  // 1609.347168, the value the unit's settings and conversions have always used (the nearest
  // float to the rounded 1609.347 would be 1609.347046).
  s_vSet(U_STAT_MILES, static_cast<float>(5280.0 * 1200.0 / 3937.0));
  s_vSet(U_NAUT_MILES, 1852.0f);
  s_vSet(U_NAUT_MILES_FT, 1852.0f);
  s_vSet(U_NAUT_MILES_M, 1852.0f);
  s_vSet(U_KM, 1000.0f);
  s_vSet(U_KNOTS, 0.5144456f);
  s_vSet(U_MPH, 0.44704f);
  s_vSet(U_KPH, 0.2777778f);
  s_vSet(U_FEET, 0.3048f);
  s_vSet(U_FATHOMS, 1.8288037f);
  s_vSet(U_INCHESHG, 33.8639f);
  s_vSet(U_MMHG, 1.33322f);
  s_vSet(U_USGALLONS, 0.0037854118f);
  s_vSet(U_UKGALLONS, 0.0045460919f);
  s_vSet(U_LITRES, 0.001f);
  s_vSet(U_MILLIAMPERES, 0.001f);
  s_vSet(U_FAHRENHEIT, 0.5555556f, -17.777779f);
  s_vSet(U_PSI, 68.94757f);
  s_vSet(U_KPA, 10.0f);
  s_vSet(U_USGAL_PER_HR, 0.26417288f);
  s_vSet(U_UKGAL_PER_HR, 0.2199688f);
  s_vSet(U_US_MPG, 2.3521459f);
  s_vSet(U_UK_MPG, 2.8248093f);

  for (UNIT_TYPE& unit : s_InternalUnits) unit = U_NONE;
  s_InternalUnits[D_TEMPERATURE] = U_CELSIUS;
  s_InternalUnits[D_SPEED] = U_MPS;
  s_InternalUnits[D_DISTANCE] = U_METRES;
  s_InternalUnits[D_DEPTH] = U_METRES;
  s_InternalUnits[D_ALTITUDE] = U_METRES;
  s_InternalUnits[D_HEADING] = U_DEG_TRUE;
  s_InternalUnits[D_PRESSURE] = U_HECTOPASCALS;
  s_InternalUnits[D_VOLUME] = U_M3;
  s_InternalUnits[D_VOLTAGE] = U_VOLTS;
  s_InternalUnits[D_CURRENT] = U_AMPERES;
  s_InternalUnits[D_ELEVATION_ANGLE] = U_DEG_GEOMETRIC;
  s_InternalUnits[D_FUEL_RATE] = U_LITERS_PER_HR;
  s_InternalUnits[D_FUEL_ECON] = U_KM_PER_LITER;
}

double dConvertFromInternal(double dValue, DATA_TYPE DataType, UNIT_TYPE ToUnits) {
  if (static_cast<U32>(DataType) >= NUMBER_OF_DATA_TYPES) return dValue;
  UNIT_TYPE internal = s_InternalUnits[DataType];
  if (ToUnits == internal) return dValue;
  return s_dConvert(dValue, internal, ToUnits);
}

double dConvertToInternal(double dValue, DATA_TYPE DataType, UNIT_TYPE FromUnits) {
  if (static_cast<U32>(DataType) >= NUMBER_OF_DATA_TYPES) return dValue;
  UNIT_TYPE internal = s_InternalUnits[DataType];
  if (FromUnits == internal) return dValue;
  return s_dConvert(dValue, FromUnits, internal);
}

double dGenericConvert(double dValue, UNIT_TYPE From, UNIT_TYPE To) { return s_dConvert(dValue, From, To); }

const CONVERT_FACTORS* U_CONVERT_pGetFactors(UNIT_TYPE Unit) {
  if (static_cast<U32>(Unit) >= NUMBER_OF_UNIT_TYPES) return nullptr;
  return &s_ConvertFactors[Unit];
}

UNIT_TYPE U_CONVERT_InternalUnits(DATA_TYPE DataType) {
  if (static_cast<U32>(DataType) >= NUMBER_OF_DATA_TYPES) return U_NONE;
  return s_InternalUnits[DataType];
}
