// The chart engine's constant tables: the attribute encoding table (acronym, storage letter,
// unit, scale by attribute code 0-258), the object class table (acronym, primitives, layer id
// and attribute list by object code 0-255) and the layer texts by layer code. Lists keep their
// repeated codes: presence masks count positions, so a repeat is a position of its own.
#pragma once

#include "engine/engine_types.h"

constexpr SINT CH2_ATTRIBUTE_CODES = 259;
constexpr SINT CH2_OBJECT_CODES = 256;
constexpr SINT CH2_LIST_POSITIONS = 64;

typedef struct ch2_attribute_entry_tag {
  char acAcronym[8];    // six characters, zero-padded
  UINT16 usCode;        // equal to the index
  char cStorageType;    // the storage letter, 0 for the blank entries 0 and 258
  UCHAR ucUnit;         // 2: a depth or height in metres
  UCHAR ucSecond;
  SINT16 sScale;        // numeric types; 0 leaves the value undivided
} CH2_ATTRIBUTE_ENTRY;

typedef struct ch2_object_class_tag {
  char acAcronym[7];
  UCHAR aucPrimitives[3];   // occurs as point, line, area
  UCHAR ucCode;
  UCHAR ucLayerId;
  UINT16 ausAttributes[CH2_LIST_POSITIONS + 1];   // ended by 0
} CH2_OBJECT_CLASS;

// The table entry of an attribute code; null for codes beyond the table.
const CH2_ATTRIBUTE_ENTRY* CH2_psAttributeEntry(SINT code);

// The storage letter of an attribute code, 0 when unknown.
char ch2_GetAttributeStorageType(SINT code);
// The acronym of an attribute code ("" for the blank entries, null beyond the table).
const char* ch2_GetAttributeTextDescription(SINT code);
const char* ch2_GetAttributeCodeTextPointer(SINT code);
// The object class entry of an object code (its acronym first); codes beyond 255 give null.
const CH2_OBJECT_CLASS* ch2_GetS57CodeTextPointer(SINT objectCode);
// The text of a layer code ("" for codes without a layer).
const char* ch2_GetLayerTextDescription(SINT layerCode);
// The position 0-63 of an attribute in a class's list (its first occurrence), -1 when absent.
SINT ch2_PositionOfAttributeInList(SINT objectCode, SINT attributeCode);
// The attribute code at a list position, 0 for positions above 63 or past the list's end.
UINT16 ch2_AttributeAtPositionForS57(SINT objectCode, SINT position);
