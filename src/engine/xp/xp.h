// The chart-object texts: the object list that the chart-information task fills with the chart
// objects found at a position (navigation aids grouped with their lights, fog signals and
// topmarks), and the building blocks of their sentences.
//
// One module state (loader state, language, resource contexts, depth unit), no lock: the
// chart-information task owns the object list and runs a query from start to end in its thread.
#pragma once

#include "engine/ch2/ch2_attribute.h"
#include "engine/ch2/ch2_directory.h"
#include "engine/ch2/ch2_search.h"

constexpr SINT XP_MAX_DESCRIPTIONS = 100;   // descriptions in an object list
constexpr SINT XP_MAX_ENTRIES = 100;        // entries in a description
constexpr SINT XP_MAX_STORED = 15;          // characters of a text, values of a list
constexpr SINT XP_TEXT_SIZE = 1024;         // a sentence with its terminator

// Statuses of the loader.
constexpr ERRORCODE XP_DESCRIPTION_FULL = 0x10040002u;
constexpr ERRORCODE XP_GROUP_CLOSED = 0x10008111u;   // the feature is offered again
// Attribute walk statuses the loader knows (besides success and 0x10008118, no more attributes).
constexpr ERRORCODE XP_VALUE_NOT_AVAILABLE = 0x10008119u;   // stored as kind 2, value 1
constexpr ERRORCODE XP_VALUE_UNKNOWN = 0x1000811Au;         // stored as kind 3, value 2

// Entry kinds: the low four bits of ucObjType.
constexpr U8 XP_KIND_OBJECT = 0;
constexpr U8 XP_KIND_VALUE = 1;
constexpr U8 XP_KIND_NOT_AVAILABLE = 2;
constexpr U8 XP_KIND_UNKNOWN = 3;

typedef U8 XP_OBJECT_TYPE;    // low four bits the kind, high four bits a float's unit
typedef U16 XP_OBJECT_CODE;   // class code of an object entry, attribute code of an attribute

typedef union xp_attrib_value_tag {
  S32 slSignedInteger;
  U32 ulUnsignedInteger;   // also the resource id of a text resource attribute
  double fFloat;
  U8 ucEnum;
  struct {
    S32 iNoOfCharsInString;   // 0..15
    char cString[XP_MAX_STORED];   // not terminated
  } sString;
  struct {
    S32 iNoInList;   // 0..15
    U8 ucAttributeListValue[XP_MAX_STORED];
  } sList;
} XP_ATTRIB_VALUE;

typedef struct xp_object_value_tag {
  U8 ucAttributeType;   // the reader's value type: 1 enum, 2 list, 4 float, 5, 6 integers, 7 text, 8 id
  XP_ATTRIB_VALUE unAttributeValue;
} XP_OBJECT_VALUE;

typedef struct xp_master_relation_info_tag {
  U8 isMaster;
  U8 ucNoofSlaves;
  U8 isLightPresent;
  U8 isFogSignalPresent;
  U8 isTopMarkPresent;
} XP_MASTER_RELATION_INFO;

// One description: one object, or a master object followed by its slaves, each an object
// entry with its attribute entries after it.
typedef struct xp_obj_descr_tag {
  S32 iMaxLines;   // entries used, 0..100
  U8 ucAbrChr[20];
  XP_OBJECT_TYPE ucObjType[XP_MAX_ENTRIES];
  XP_OBJECT_CODE uiObjCode[XP_MAX_ENTRIES];
  XP_OBJECT_VALUE unObjValue[XP_MAX_ENTRIES];
  XP_MASTER_RELATION_INFO sMasterRelationInfo;
} XP_OBJ_DESCR;

typedef struct xp_group_info_tag {
  U8 ucS57Code;
  U8 ucFeatureType;
  struct {
    S32 px;
    S32 py;
  } sPivotPos;
  struct {
    U8 ucType;
    U8 ucIndex;
    U8 ucXZoom;
    U8 ucYZoom;
  } sBitmap;
  U8 ucObjStr[5];
} XP_GROUP_INFO;

typedef struct xp_point_layer_data_tag {
  U8 isValidGroup;
  U8 ucNoOfObjectsInGroup;
  XP_GROUP_INFO sGroupInfo[4];
} XP_POINT_LAYER_DATA;

// Portrayal records of the line and area layers, held for the caller.
typedef struct xp_line_layer_data_tag {
  U8 ucS57Code;
  S32 px;
  S32 py;
} XP_LINE_LAYER_DATA;

typedef struct xp_area_layer_data_tag {
  U8 ucS57Code;
  S32 px;
  S32 py;
} XP_AREA_LAYER_DATA;

typedef struct xp_objslist_info_tag {
  S32 iMaxLines;   // completed descriptions, 0..100
  S32 iMaxLength;
  U8 ucTextMode;
  BOOL bShowInvalidValue;
  XP_OBJ_DESCR sObjDescr[XP_MAX_DESCRIPTIONS];
  XP_POINT_LAYER_DATA sPointLayerData[XP_MAX_DESCRIPTIONS];
  XP_LINE_LAYER_DATA sLineLayerData[XP_MAX_DESCRIPTIONS];
  XP_AREA_LAYER_DATA sAreaLayerData[XP_MAX_DESCRIPTIONS];
} XP_OBJSLIST_INFO;

typedef struct xp_objslist_context_tag {
  FEATURECONTEXT2 sFeatureCtx;   // the feature the search returned last
  SEARCHCONTEXT2 sSearchCtx;     // the search state, for the caller
  ATTRIBUTEINFO2 sAttributeInfo; // scratch of the attribute walk
  XP_OBJSLIST_INFO sObjsInfo;
} XP_OBJSLIST_CONTEXT;

// The attribute walk the loader uses (the chart reader's ch2_GetAttribute unless replaced;
// tests put a double in to force a status). A null walk restores the reader's.
typedef ERRORCODE (*XP_ATTRIBUTE_WALK)(MAPCONTEXT2* map, FEATURECONTEXT2* feature, ATTRIBUTEINFO2* attribute,
                                       SINT restart);
void xp_SetAttributeWalk(XP_ATTRIBUTE_WALK walk);

// The object list and its loader.
ERRORCODE xp_reset_objectinfo_list(XP_OBJSLIST_CONTEXT* list);
ERRORCODE xp_load_object_info(MAPCONTEXT2* map, XP_OBJSLIST_CONTEXT* list, SINT kind);
ERRORCODE xp_load_masterslave_object_info(MAPCONTEXT2* map, XP_OBJSLIST_CONTEXT* list, SINT kind);
ERRORCODE xp_load_single_object_info(MAPCONTEXT2* map, XP_OBJSLIST_CONTEXT* list);
ERRORCODE xp_store_object_info(MAPCONTEXT2* map, XP_OBJSLIST_CONTEXT* list);
ERRORCODE xp_load_attributes(XP_OBJ_DESCR* description, const ATTRIBUTEINFO2* attribute, ERRORCODE status);
// The loader state: 0 idle, 1 a master being stored, 2 a group open, 3 a single object.
U8 xp_u8LoaderState(void);

// 1 when the class code is a master (a navigation aid that takes slaves) or a slave class.
SINT xp_SearchMasterObjectInList(SINT classCode);
SINT xp_SearchSlaveObjectInList(SINT classCode);
// The master/slave sentence rule (1..9) of a description by its slaves, 0 when none fits.
SINT xp_iMasterSlaveRule(const XP_MASTER_RELATION_INFO* relation);

// Text helpers: the first character upper- or lower-cased (only 'a'..'z' or 'A'..'Z').
ERRORCODE xp_FormatTextString(char* text);
ERRORCODE xp_MakeStringLowerCase(char* text);
// indent spaces, " LABEL: " when a label is given, the text; empty when indent + length of
// text + 3 reaches the size; always terminated inside the size.
ERRORCODE xp_FormatLineString(const char* label, const char* text, SINT indent, char* out, SINT size);

// Attribute values as text: units and their conversions, the values of a light.

// The display unit of lengths and depths: 1 metres, 2 feet, 3 fathoms (set by xp_Init).
extern U32 xp_DepthUnit;

constexpr SINT XP_UNIT_LABELS = 13;
constexpr SINT XP_VALUE_TEXT_SIZE = 48;   // a converted value with its terminator
// Unit label n (0..12: "", "'", "m", "ft", "fms", degree sign, "", "NM", "kt", "t", "s", "mm",
// "Hz"); the empty text for any other n.
const char* xp_GetsPlUnitLabel(SINT n);
// The stored double of entry `entry` (0 when it is not a float) converted from its stored unit
// (the high four bits of its kind) into the display unit, as text (an integer when it has no
// fraction, else "% 4.2f") into value (XP_VALUE_TEXT_SIZE bytes) with its label into unit (8
// bytes). An entry outside the description reads as 0 without a unit.
ERRORCODE xp_ConvertUnits(const XP_OBJ_DESCR* description, SINT entry, char* value, char* unit);
double xp_ConvertMetertoFeet(double v);
double xp_ConvertMetertoFathoms(double v);
double xp_ConvertFeetToMeter(double v);
double xp_ConvertFeetToFathoms(double v);
double xp_ConvertFathomsToMeters(double v);
double xp_ConvertFathomsToFeet(double v);
// The light of a description (its first LIGHTS object entry): character (LITCHR), colours
// (COLOUR, count clamped to 15), period (SIGPER) and range (VALNMR), each with its found flag;
// a value is written only when found.
ERRORCODE xp_get_light_attrib_values(U8* characterFound, U8* character, U8* coloursFound, XP_ATTRIB_VALUE* colours,
                                     U8* periodFound, double* period, U8* rangeFound, double* range,
                                     const XP_OBJ_DESCR* description);
