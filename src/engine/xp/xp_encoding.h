// The attribute encoding table of the chart-object texts (xp_encoding.cpp), shared by the module
// and by tools/xp_textgen, which lays the value texts out at its text bases.
#pragma once

#include "engine/engine_types.h"

constexpr SINT XP_ENCODING_ROWS = 261;

// One 16-byte row, row c for attribute code c.
typedef struct xp_attribute_encoding_tag {
  char acAcronym[8];     // six characters and two zero bytes
  U16 usCode;            // the attribute code (0 for the blank and empty rows)
  char cType;            // storage letter ('E' enumeration, 'L' list, 'J' float ... 0 none)
  U8 ucUnitLabel;        // unit label number (xp_GetsPlUnitLabel)
  U16 usUnitClass;       // 1 height, 2 depth, 3 position, 0 none
  U16 usBaseOrScale;     // 'E' and 'L': the text base; others: the scale of the stored number
} XP_ATTRIBUTE_ENCODING;
static_assert(sizeof(XP_ATTRIBUTE_ENCODING) == 16, "a row of the encoding table is 16 bytes");

extern const XP_ATTRIBUTE_ENCODING xp_sglAttributeEncodingTable[XP_ENCODING_ROWS];

// The value texts: 1 the error text, 2 "Data not available", 3 "Unknown", value v of an
// enumeration or list attribute with text base b is text b + v (resource id b + v - 1), the class
// descriptions follow from 1333, 1376 is the empty text and 1408 "Rocks".
constexpr SINT XP_VALUE_TEXTS = 1512;
constexpr SINT XP_RESOURCE_IDS = 1332;     // resource ids 0..1331 with a value text
constexpr SINT XP_RESOURCE_MAPPING = 1686; // the ids, then two entries per class code
constexpr SINT XP_FIRST_CLASS_TEXT = 1333;
