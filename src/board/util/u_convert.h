// Unit conversion: values in the data store are kept in one internal unit per kind of value
// (metres, metres per second, degrees Celsius, hectopascals, ...); menus and readouts show
// them in the unit the user picked. Each unit has a multiplier and an offset onto a base
// quantity: a value v in unit u stands for v x multiplier(u) + offset(u).
//
// The tables are filled once by U_CONVERT_vInitialiseConversionUtility before the tasks start;
// the conversions only read them. A conversion in which either unit has no factors
// (multiplier 0: U_LATLON, U_INCH, U_SECONDS, ...), or a unit or kind of value outside the
// tables (a damaged settings file), returns the value unchanged.
#pragma once

#include "core/store/h_database.h"
#include "base/types.h"

struct CONVERT_FACTORS {
  float fMultiplier;
  float fOffset;
};

// Fills the factor table (43 units) and the internal unit of each kind of value (38 kinds).
void U_CONVERT_vInitialiseConversionUtility(void);

// A value of kind DataType in its internal unit, given in ToUnits.
double dConvertFromInternal(double dValue, DATA_TYPE DataType, UNIT_TYPE ToUnits);
// A value of kind DataType given in FromUnits, in its internal unit.
double dConvertToInternal(double dValue, DATA_TYPE DataType, UNIT_TYPE FromUnits);
// A value in From, given in To (no short cut for equal units).
double dGenericConvert(double dValue, UNIT_TYPE From, UNIT_TYPE To);

// The stored factors of a unit, null for a unit outside the table; the internal unit of a
// kind of value, U_NONE for a kind outside the table.
const CONVERT_FACTORS* U_CONVERT_pGetFactors(UNIT_TYPE Unit);
UNIT_TYPE U_CONVERT_InternalUnits(DATA_TYPE DataType);
