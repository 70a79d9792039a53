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

// The attribute-by-attribute lines of a description (a form the sentences do not use).
constexpr ERRORCODE XP_NO_SUCH_ENTRY = 0x10040003u;   // an entry index outside the description
constexpr SINT XP_LIST_OFFSET_NONE = -99;             // a list attribute's line with an empty value
// The line of entry `entry` into out (XP_TEXT_SIZE bytes): an object entry its class's short
// description; an attribute entry indented by one, its name as the label (no label in a
// description of class 214), then "Data not available" or "Unknown" for kinds 2 and 3, else the
// value by the attribute's storage letter (text, resource text, converted value with its unit,
// integer, enumeration text, the list value at listOffset), "Data not available" when it has
// none. An entry outside the description gives an empty line and XP_NO_SUCH_ENTRY.
ERRORCODE xp_GetDetailedLanguageStrings(const XP_OBJ_DESCR* description, SINT entry, SINT listOffset, char* out);
// Appends one attribute entry (kind 1) from explicit values: the code, the value type and up to
// size bytes of value (as much as an entry holds; text and list counts clamped to 0..15).
// XP_DESCRIPTION_FULL when the description holds 100 entries.
ERRORCODE xp_store_attributes(XP_OBJ_DESCR* description, U16 code, U8 type, const void* value, SINT size);
// The chart reader's layer code of a class (1..215), 255 for other classes.
U8 xp_GetLayerCodeFromS57Code(SINT classCode);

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
// v as a decimal integer when it has no fraction, else by the engine's formatter with format
// ("% 4.2f", "% 3.1f"); into out (XP_VALUE_TEXT_SIZE bytes); empty for a value that is no number.
void xp_NumberText(double v, const char* format, char* out);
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

// Language, resource contexts and texts.

// Language codes: 1 French, 2 Spanish, 3 German, 4 Italian, any other English.
constexpr SINT XP_SYSTEM_TEXT_ERROR = 1;
constexpr SINT XP_SYSTEM_TEXT_NOT_AVAILABLE = 2;
constexpr SINT XP_SYSTEM_TEXT_UNKNOWN = 3;
constexpr SINT XP_SYSTEM_TEXT_EMPTY = 1376;
constexpr SINT XP_SYSTEM_TEXT_ROCKS = 1408;
// Stores the three resource contexts (any may be null) and the depth unit (1 metres, 2 feet,
// 3 fathoms), then selects the language. Success.
ERRORCODE xp_Init(S32 language, RESOURCECONTEXT2* chart, RESOURCECONTEXT2* ports, RESOURCECONTEXT2* photos,
                  U32 depthUnit);
ERRORCODE xp_SetLanguage(S32 language);
// Replace the current word (198 entries), attribute-name (228) or value-text (1512) table with
// one of at least that many entries, until the next language selection; null restores the
// language's own. Success.
ERRORCODE xp_SetLngTable(const char* const* table);
ERRORCODE xp_SetLngAttributeTable(const char* const* table);
ERRORCODE xp_SetLngSystemTextResourcesTable(const char* const* table);
// The selected language, 0..4.
SINT xp_GetLanguage(void);
// Word n (1..198) of the selected language; the empty text for any other n.
const char* xp_GetLangString(SINT n);
// Attribute name n (1..228, n = attribute code + 1) of the selected language; the empty text for
// any other n.
const char* xp_GetLangAttributeString(SINT n);
// Value text n (1..1512) of the selected language: 1 the error text, 2 "Data not available", 3
// "Unknown", the value names at the text bases of the encoding table (xp_encoding.h), the class
// short descriptions, 1376 empty, 1408 "Rocks"; the empty text for any other n.
const char* xp_GetLangSystemTextResourcesString(SINT n);
const char* xp_GetLangSystemTextResourcesTerminatedString(SINT n);
// The value text of resource id `id` through the mapping (0..1685: ids 0..1331, then the short and
// the detailed description of every class); the empty text for any other id.
const char* xp_ch2_GetResourceTextSystem(SINT id);
// Resource ids 0..8 read the value texts through the mapping: at most *length characters copied
// (*length lowered to the text's length, not terminated), 0x10008115; larger ids the chart's text
// resources (the reader's result); 0x10008114 without resources.
ERRORCODE xp_ch2_GetResourceText(U32 id, const RESOURCECONTEXT2* resources, char* text, UINT16* length);
// The text of an enumeration value of an E or L attribute of the encoding table, in the selected
// language: null for value 0, for values beyond the attribute's last value text, for other
// attributes; 254 "Data not available", above 254 "Unknown".
const char* xp_ch2_GetAttributeEnumText(SINT code, SINT value);
// The short description of a class (0..159, 200..216) in the selected language; the detailed
// description is the empty text; the empty text for other classes.
const char* xp_ch2_GetS57CodeTextShortDescription(SINT classCode);
const char* xp_ch2_GetS57CodeTextDetailedDescription(SINT classCode);
// The name of an attribute code (taken modulo 256) in the selected language.
const char* xp_GetExtendS57AttributeEncodingText(SINT code);
// The resource text of id in the context of the class (214 the ports guide's, 215 the photos',
// others the chart's) into text (XP_TEXT_SIZE bytes), at most 1023 characters, terminated; the
// empty text when the chart does not hold it. The reader's result.
ERRORCODE xp_GetResourceText(SINT classCode, U32 id, char* text);
// The resource text reader xp_GetResourceText uses (the chart reader's ch2_GetResourceText
// unless replaced; tests put a double in). A null reader restores the chart reader's.
typedef ERRORCODE (*XP_RESOURCE_READER)(UINT16 id, const RESOURCECONTEXT2* resources, UCHAR* text, UINT16* length);
void xp_SetResourceReader(XP_RESOURCE_READER reader);
// The value text of a stored attribute (by its value type) into text (XP_TEXT_SIZE bytes), its
// first letter lower-cased unless the class is 214.
ERRORCODE xp_getstring_from_attrib_value(SINT classCode, SINT code, const XP_OBJECT_VALUE* value, char* text);

// Sentences.

// A bounded text under construction: pieces are appended with the room left (at most `size` - 1
// characters), always terminated.
struct XP_TEXT {
  char* pc;
  SINT size;
  SINT len;
};
void xp_TextStart(XP_TEXT* t, char* buffer, SINT size);
void xp_TextAdd(XP_TEXT* t, const char* piece);
// Up to n characters of piece.
void xp_TextAddN(XP_TEXT* t, const char* piece, SINT n);

// The first entry coded `classCode` and, among the attribute entries after it up to the next
// object entry, the first coded `attributeCode`: *found 1 and *index that entry, else *found 0.
ERRORCODE xp_search_attrib_code(SINT classCode, SINT attributeCode, const XP_OBJ_DESCR* description, SINT* index,
                                U8* found);
// The name (OBJNAM text) of the first object coded classCode into text (XP_TEXT_SIZE bytes);
// empty when it has none.
void xp_GetObjectName(SINT classCode, const XP_OBJ_DESCR* description, char* text);

constexpr SINT XP_PHRASES = 22;
// The phrase constructors of each language (22 each; slot k is constructor k): the phrase into
// text (XP_TEXT_SIZE bytes) in the language's word order with the words of the selected language.
typedef ERRORCODE (*XP_PHRASE_CONSTRUCTOR)(const XP_OBJ_DESCR* description, char* text);
extern const XP_PHRASE_CONSTRUCTOR* const Eng_PhraseConstr;
extern const XP_PHRASE_CONSTRUCTOR* const Fre_PhraseConstr;
extern const XP_PHRASE_CONSTRUCTOR* const Spa_PhraseConstr;
extern const XP_PHRASE_CONSTRUCTOR* const Ger_PhraseConstr;
extern const XP_PHRASE_CONSTRUCTOR* const Ita_PhraseConstr;
// The constructors of the selected language.
const XP_PHRASE_CONSTRUCTOR* xp_pfPhraseConstr(void);
// Phrase constructor k (0..21) of the selected language, into text (XP_TEXT_SIZE bytes); an
// empty text for any other k. Success.
ERRORCODE xp_PhraseConstr(SINT k, const XP_OBJ_DESCR* description, char* text);

// The sentence of a description into text (XP_TEXT_SIZE bytes): the master/slave path when the
// description is a master, else the single-object path; a rule's error (below 0x10000000) is
// returned as it is; otherwise the first letter is upper-cased, *abbreviation set to FALSE and
// success returned.
ERRORCODE xp_GetNaturalLanguageString(const XP_OBJ_DESCR* description, char* text, BOOL* abbreviation);
ERRORCODE xp_GetNaturalLanguageString_SingleObject(const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_GetNaturalLanguageString_MasterSlaveObject(const XP_OBJ_DESCR* description, char* text);
// The rules that take an attribute of their class (the rules' own class-to-attribute mapping;
// 25_26 also maps 214 to catser), run on the description into text (XP_TEXT_SIZE bytes); a class
// outside the mapping gives the empty text. Success.
ERRORCODE xp_process_rule21_22_Objects(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_process_rule25_26_Objects(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_process_rule28_Objects(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_process_rule31_Objects(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_process_rule32_Objects(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_process_rule33_Objects(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_process_rule34_Objects(SINT classCode, const XP_OBJ_DESCR* description, char* text);
// The master/slave rules: 01 light, fog signal and topmark; 02 light and topmark; 03 fog signal
// and topmark; 04 light and fog signal; 05 light; 06 fog signal; 07 topmark; 08 no slave; 09 one
// other slave (213 poiwrk). Each writes the master's text with its slaves' into text
// (XP_TEXT_SIZE bytes) only when every piece succeeded; the first piece's error is returned.
ERRORCODE xp_masterslave_object_rule01(const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_masterslave_object_rule02(const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_masterslave_object_rule03(const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_masterslave_object_rule04(const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_masterslave_object_rule05(const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_masterslave_object_rule06(const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_masterslave_object_rule07(const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_masterslave_object_rule08(const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_masterslave_object_rule09(const XP_OBJ_DESCR* description, char* text);
// The single-object rules, each written into text (XP_TEXT_SIZE bytes) for the object of class
// classCode in the description; a missing attribute falls back as the rule says, at last to rule
// 36 (the class with its name). 01 buoys, 02 beacons, 03 daymarks (by their colours), 04 and 05
// cardinal buoys and beacons (by CATCAM), 06_15 lights, 16_17 fog signals, 18 topmarks, 19_20
// landmarks, 21_22 buildings, piles, shoreline constructions (their attribute), 23_24 bridges,
// 25_26 mooring facilities and platforms (their category), 27 light floats and vessels, 28
// obstructions and wrecks (their category, with VALSOU and WATLEV), 29 overhead cables and pipes,
// 30 depth range objects, 31 and 32 category classes, 33 restricted areas (RESTRN and the
// category), 34 contours, elevations, swept areas (the value and its units attribute), 35 meta
// objects (empty), 36 any other class, 37 underwater rocks, 38 port-services-guide items.
ERRORCODE xp_single_object_rule01(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule02(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule03(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule04(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule05(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule06_15(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule16_17(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule18(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule19_20(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule21_22(SINT classCode, SINT attributeCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule23_24(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule25_26(SINT classCode, SINT attributeCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule27(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule28(SINT classCode, SINT categoryCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule29(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule30(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule31(SINT classCode, SINT categoryCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule32(SINT classCode, SINT attributeCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule33(SINT classCode, SINT categoryCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule34(SINT classCode, SINT valueCode, SINT unitsCode, const XP_OBJ_DESCR* description,
                                  char* text);
ERRORCODE xp_single_object_rule35(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule36(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule37(SINT classCode, const XP_OBJ_DESCR* description, char* text);
ERRORCODE xp_single_object_rule38(SINT classCode, const XP_OBJ_DESCR* description, char* text);
// The single-object rule of a class run on the description, into text (XP_TEXT_SIZE bytes).
ERRORCODE xp_IdentifyTextStringRule(SINT classCode, const XP_OBJ_DESCR* description, char* text);
