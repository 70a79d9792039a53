// Sample body descriptors shared by the fuzz targets of the network message layer and the
// generator of their seeds: one of each kind of value the standard reader allocates for, in
// records as a module would declare them. Header only, with internal linkage, so that a fuzz
// target can include it without linking the test support library.
#pragma once

#include "core/net/datatype.h"
#include "core/net/gmsg.h"

namespace gmsg_samples {

struct THREE {
  U32 a;
  U32 b;
  U64 c;
};
static const G_DATA_TYPE* const DT_SAMPLE_THREE_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED64, nullptr};
static const G_DATA_TYPE DT_SAMPLE_THREE = DATATYPE_Record("DT_SAMPLE_THREE", sizeof(THREE), DT_SAMPLE_THREE_MEMBER_LIST);

static const G_DATA_TYPE* const DT_SAMPLE_U32_LIST[] = {&DT_UNSIGNED32, nullptr};
static const G_DATA_TYPE* const DT_SAMPLE_U16_LIST[] = {&DT_UNSIGNED16, nullptr};
static const G_DATA_TYPE* const DT_SAMPLE_THREE_LIST[] = {&DT_SAMPLE_THREE, nullptr};
static const G_DATA_TYPE* const DT_SAMPLE_PTR_STRING_LIST[] = {&DT_PTR_TO_STRING, nullptr};

static const G_DATA_TYPE DT_SAMPLE_U32_ARRAY =
    DATATYPE_Standard("DT_SAMPLE_U32_ARRAY", G_DF_DYNAMIC_ARRAY, G_DU_NONE, 0, sizeof(C_DYNAMIC_ARRAY), 0, DT_SAMPLE_U32_LIST);
static const G_DATA_TYPE DT_SAMPLE_THREE_ARRAY = DATATYPE_Standard("DT_SAMPLE_THREE_ARRAY", G_DF_DYNAMIC_ARRAY, G_DU_NONE, 0,
                                                                   sizeof(C_DYNAMIC_ARRAY), 0, DT_SAMPLE_THREE_LIST);
static const G_DATA_TYPE DT_SAMPLE_TEXTS = DATATYPE_Standard("DT_SAMPLE_TEXTS", G_DF_NULL_TERM_PTR_ARRAY, G_DU_NONE, 0,
                                                             sizeof(void*), 0, DT_SAMPLE_PTR_STRING_LIST);
static const G_DATA_TYPE DT_SAMPLE_U16_FIXED4 =
    DATATYPE_Standard("DT_SAMPLE_U16_FIXED4", G_DF_FIXED_ARRAY, G_DU_NONE, 0, 8, 0, DT_SAMPLE_U16_LIST);
static const G_DATA_TYPE DT_SAMPLE_PTR_THREE =
    DATATYPE_Standard("DT_SAMPLE_PTR_THREE", G_DF_POINTER_TO_TYPE, G_DU_NONE, 0, sizeof(void*), 0, DT_SAMPLE_THREE_LIST);
static const G_DATA_TYPE DT_SAMPLE_ENUM2 = DATATYPE_Standard("DT_SAMPLE_ENUM2", G_DF_ENUM, G_DU_NONE, 0, 2, 0, nullptr);
static const G_DATA_TYPE DT_SAMPLE_OPAQUE5 = DATATYPE_Standard("DT_SAMPLE_OPAQUE5", G_DF_OPAQUE, G_DU_NONE, 0, 5, 1, nullptr);
static const G_DATA_TYPE DT_SAMPLE_EXCLUDED8 =
    DATATYPE_Standard("DT_SAMPLE_EXCLUDED8", G_DF_EXCLUDED, G_DU_NONE, 0, 8, 8, nullptr);

// A record of every kind of member.
struct RICH {
  U8 u8;
  S16 s16;
  float f;
  double d;
  BOOLEAN flag;
  U16 kind;  // a 2-byte enumeration
  THREE* pThree;
  C_BUFFER buffer;
  C_DYNAMIC_ARRAY numbers;
  char** ppTexts;
  U16 fixed[4];
  U64 excluded;
  U8 opaque[5];
  void* pvCookie;
};
static const G_DATA_TYPE* const DT_SAMPLE_RICH_MEMBER_LIST[] = {
    &DT_UNSIGNED8,         &DT_SIGNED16, &DT_FLOAT,        &DT_DOUBLE,           &DT_BOOLEAN,
    &DT_SAMPLE_ENUM2,      &DT_SAMPLE_PTR_THREE, &DT_BUFFER, &DT_SAMPLE_THREE_ARRAY, &DT_SAMPLE_TEXTS,
    &DT_SAMPLE_U16_FIXED4, &DT_SAMPLE_EXCLUDED8, &DT_SAMPLE_OPAQUE5, &DT_POINTER, nullptr};
static const G_DATA_TYPE DT_SAMPLE_RICH = DATATYPE_Record("DT_SAMPLE_RICH", sizeof(RICH), DT_SAMPLE_RICH_MEMBER_LIST);

// A record ending in an inline text.
struct NAMED {
  U32 id;
  char name[4];
};
static const G_DATA_TYPE* const DT_SAMPLE_NAMED_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_STRING, nullptr};
static const G_DATA_TYPE DT_SAMPLE_NAMED = DATATYPE_Record("DT_SAMPLE_NAMED", sizeof(NAMED), DT_SAMPLE_NAMED_MEMBER_LIST);

// The descriptors the fuzz targets choose from; exact: reading and packing again gives the
// very bytes read (false where markers and negative counts are normalised).
struct SAMPLE_TYPE {
  const G_DATA_TYPE* type;
  bool exact;
};
static const SAMPLE_TYPE SAMPLE_TYPES[] = {
    {&DT_UNSIGNED32, true},      {&DT_DOUBLE, true},         {&DT_STRING, true},
    {&DT_WSTRING, true},         {&DT_BUFFER, true},         {&DT_PTR_TO_UNSIGNED64, false},
    {&DT_GMSG_STATUS, true},     {&DT_GMSG_ADDRESS, true},   {&DT_SAMPLE_THREE, true},
    {&DT_SAMPLE_U32_ARRAY, true}, {&DT_SAMPLE_THREE_ARRAY, true}, {&DT_SAMPLE_TEXTS, false},
    {&DT_SAMPLE_U16_FIXED4, true}, {&DT_SAMPLE_PTR_THREE, false}, {&DT_SAMPLE_RICH, false},
    {&DT_SAMPLE_NAMED, true},
};
constexpr unsigned SAMPLE_TYPE_COUNT = sizeof SAMPLE_TYPES / sizeof SAMPLE_TYPES[0];

// Message ids of the fuzzed handler table: one row per sample descriptor, numbered from 1 in
// class 25.
constexpr U32 SAMPLE_ID_FIRST = GMSG_ID(SERVICE_CLASS_Yv_ALARM, 1);
// The reply token of the request gmsg_receive keeps pending while it dispatches.
constexpr U64 SAMPLE_PENDING_TOKEN = 0x0102030405060708ull;

}  // namespace gmsg_samples
