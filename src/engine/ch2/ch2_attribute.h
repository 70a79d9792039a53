// Attributes of chart features: the values stored behind a feature record's attribute block,
// decoded by the storage letter of the attribute encoding table into an ATTRIBUTEINFO2, one by
// code (ch2_GetSpecificAttribute) or one after another (ch2_GetAttribute); the display-control
// entries; the scale, unit and enumeration texts of attribute codes.
//
// Only values are stored: the feature's presence masks say which positions of its object
// class's attribute list follow one another in list order (bit 31 - p of mask 1 for position
// p, bit 31 - (p - 32) of mask 2 for positions 32-63).
#pragma once

#include "engine/ch2/ch2_feature.h"
#include "engine/ch2/ch2_tables.h"

constexpr ERRORCODE CH2_TEXT_NOT_FOUND = 0x10008114u;
constexpr ERRORCODE CH2_TEXT_ID_RESERVED = 0x10008115u;
constexpr ERRORCODE CH2_NO_ATTRIBUTES = 0x10008116u;
constexpr ERRORCODE CH2_ATTRIBUTE_ABSENT = 0x10008117u;
constexpr ERRORCODE CH2_NO_MORE_ATTRIBUTES = 0x10008118u;
constexpr ERRORCODE CH2_VALUE_UNKNOWN = 0x10008119u;
constexpr ERRORCODE CH2_VALUE_NOT_AVAILABLE = 0x1000811Au;
constexpr ERRORCODE CH2_ERR_STORAGE_TYPE = 0x811Du;      // C, F, Q or R met on the way
constexpr ERRORCODE CH2_ERR_ATTRIBUTE_CODE = 0x811Eu;    // code not in the encoding table
constexpr ERRORCODE CH2_ERR_ATTRIBUTE_NOT_FOUND = 0x811Fu;   // the values end before it
constexpr ERRORCODE CH2_ERR_POSITION_WITHOUT_CODE = 0x8120u;

// ucAttributeType values.
constexpr UCHAR CH2_ATTR_ENUM = 1;
constexpr UCHAR CH2_ATTR_LIST = 2;
constexpr UCHAR CH2_ATTR_WORD = 3;
constexpr UCHAR CH2_ATTR_FLOAT = 4;
constexpr UCHAR CH2_ATTR_SIGNED = 5;
constexpr UCHAR CH2_ATTR_UNSIGNED = 6;
constexpr UCHAR CH2_ATTR_STRING = 7;
constexpr UCHAR CH2_ATTR_TEXT_ID = 8;
constexpr UCHAR CH2_ATTR_DISPLAY = 9;

constexpr SINT CH2_DISPLAY_LEVELS = 16;

typedef struct attributedspcnt2_tag {
  UCHAR ucDirectionAlignmentAndJustification;
  SINT iSymbolSizeAndRotation;
  SCHAR cOffsetX;
  SCHAR cOffsetY;
} ATTRIBUTEDSPCNT2;

typedef union attributevalue2_tag {
  S32 SignedInteger;
  UINT32 UnSignedInteger;
  FLOAT Float;
  UCHAR UnSignedChar;
  SCHAR SignedChar;
  struct {
    UINT32 ulCount;           // bytes (A, S) or list entries (L)
    UCHAR aucBytes[256];      // zero-terminated
  } String;
  struct {
    UINT32 ulCount;           // zoom levels
    ATTRIBUTEDSPCNT2 asEntry[CH2_DISPLAY_LEVELS];
  } DisplayControl;
} ATTRIBUTEVALUE2;

typedef struct attributeinfo2_tag {
  UINT16 usAttributeCode;
  UCHAR ucAttributeType;
  ATTRIBUTEVALUE2 uAttributeValue;
  UCHAR ucUnitOfMeasure;
} ATTRIBUTEINFO2;

ERRORCODE ch2_GetSpecificAttribute(MAPCONTEXT2* map, FEATURECONTEXT2* feature, ATTRIBUTEINFO2* attribute, SINT code);
ERRORCODE ch2_GetAttribute(MAPCONTEXT2* map, FEATURECONTEXT2* feature, ATTRIBUTEINFO2* attribute, SINT restart);
ERRORCODE ch2_DecodeAttributeDisplayControl(const ATTRIBUTEDSPCNT2* entry, SINT* a, SINT* b, SINT* c, SINT* d,
                                            SINT* e, SINT* f, SINT* g, SINT* h);
// The scale (numeric types) or first enumeration text index (E and L) and the two unit bytes
// of a code: 0, or -1 for a code not in the table.
SINT ch2_GetAttributeDetailsFromAttributeCode(SINT code, SINT16* scale, UCHAR unit[2]);
// The English text of an enumerated value of an E or L attribute: 254 "Data not available",
// above 254 "Unknown", 0 none; null for other types, unknown codes and values the attribute
// does not have.
const char* ch2_GetAttributeEnumText(SINT code, SINT value);

// The enumeration texts, generated from the S-57 catalogue's value names and the engine's own
// list (tools/ch2_enumgen): every text, and per attribute code its first index and count.
extern const char* const CH2_ENUM_apszTexts[];
extern const SINT CH2_ENUM_iTextCount;
extern const UINT16 CH2_ENUM_ausFirst[CH2_ATTRIBUTE_CODES];
extern const UINT16 CH2_ENUM_ausCount[CH2_ATTRIBUTE_CODES];
