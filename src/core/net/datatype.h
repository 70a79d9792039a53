// Typed serialisation. Every body of a network message is an in-memory record described by a
// constant descriptor (G_DATA_TYPE): its format, physical unit, layout version, size, its
// member descriptors and the functions that pack it into bytes and read it back.
//
// The packed form: numbers little-endian, values back to back without padding; pointers as a
// 4-byte marker (0 for NULL, 0x87654321 before the pointee), arrays and buffers with a 4-byte
// count, records with a 4-byte version word before their members. Descriptors carry the host's
// sizes (pointers, C_BUFFER and C_DYNAMIC_ARRAY are 16 bytes on a 64-bit host) and the member
// walk follows the host's alignment, so a record descriptor lines up with the C++ record; the
// packed bytes are the same on every host.
//
// Reading trusts nothing: every read is bounded by the bytes that remain, counts are checked
// against them before anything is allocated, blocks sized from the bytes come from
// H_MEMORY_pvMallocNoWait after a size check, and blocks the reader allocates are zero-filled,
// so a value read only in part can always be released through pfDeallocate.
#pragma once

#include "base/types.h"

enum G_DATA_FORMAT : int {
  G_DF_UNDEFINED = 0,
  G_DF_UNSIGNED64 = 1,
  G_DF_SIGNED64 = 2,
  G_DF_DOUBLE = 3,
  G_DF_UNSIGNED32 = 4,
  G_DF_SIGNED32 = 5,
  G_DF_ENUM = 6,
  G_DF_FLOAT = 7,
  G_DF_VOID_POINTER = 8,
  G_DF_BOOLEAN = 9,
  G_DF_UNSIGNED16 = 10,
  G_DF_SIGNED16 = 11,
  G_DF_UNSIGNED8 = 12,
  G_DF_SIGNED8 = 13,
  G_DF_STRING = 14,
  G_DF_WSTRING = 15,
  G_DF_BUFFER = 16,
  G_DF_OPAQUE = 17,
  G_DF_EXCLUDED = 18,
  G_DF_FIXED_ARRAY = 19,
  G_DF_DYNAMIC_ARRAY = 20,
  G_DF_NULL_TERM_PTR_ARRAY = 21,
  G_DF_POINTER_TO_TYPE = 22,
  G_DF_STRUCT = 23,
  G_DF_CUSTOM = 24,
  G_DATA_FORMAT_COUNT = 25,
};

enum G_DATA_UNIT : int {
  G_DU_NONE = 0,
  G_DU_METERS = 1,
  G_DU_STAT_MILES = 2,
  G_DU_NAUT_MILES = 3,
  G_DU_KM = 4,
  G_DU_INCH = 5,
  G_DU_FEET = 6,
  G_DU_FATHOMS = 7,
  G_DU_MPS = 8,
  G_DU_KNOTS = 9,
  G_DU_MPH = 10,
  G_DU_KPH = 11,
  G_DU_SECONDS = 12,
  G_DU_MINUTES = 13,
  G_DU_HOURS = 14,
  G_DU_DAYS = 15,
  G_DU_HECTOPASCALS = 16,
  G_DU_MILLIBAR = 17,
  G_DU_INCHESHG = 18,
  G_DU_MMHG = 19,
  G_DU_M3 = 20,
  G_DU_LITERS = 21,
  G_DU_USGALLONS = 22,
  G_DU_UKGALLONS = 23,
  G_DU_VOLTS = 24,
  G_DU_AMPERES = 25,
  G_DU_MILLIAMPERES = 26,
  G_DU_CELSIUS = 27,
  G_DU_FAHRENHEIT = 28,
  G_DU_DEG_TRUE = 29,
  G_DU_DEG_PER_MINUTE = 30,
  G_DU_DEG_LATITUDE = 31,
  G_DU_DEG_LONGITUDE = 32,
  G_DATA_UNIT_COUNT = 33,
};

enum G_DATA_DIMENSION : int {
  G_DD_SCALAR = 0,
  G_DD_DISTANCE_DEPTH_ALTITUDE = 1,
  G_DD_SPEED = 2,
  G_DD_TIME = 3,
  G_DD_PRESSURE = 4,
  G_DD_VOLUME = 5,
  G_DD_POTENTIAL = 6,
  G_DD_CURRENT = 7,
  G_DD_TEMPERATURE = 8,
  G_DD_HEADING = 9,
  G_DD_RATEOFTURN = 10,
  G_DD_LATITUDE = 11,
  G_DD_LONGITUDE = 12,
  G_DATA_DIMENSION_COUNT = 13,
};

// ALIGN_MEMORY: the alignment a value needs where it stands alone; ALIGN_STRUCT: as a member
// of a record.
enum ALIGN_TYPE : int { ALIGN_MEMORY = 0, ALIGN_STRUCT = 1 };

// Result codes of the standard functions (a byte count of 0 or more on success).
constexpr int DATATYPE_LENGTH_MISMATCH = -1;   // the serializer wrote another count than announced
constexpr int DATATYPE_VERSION_UNKNOWN = -2;   // a received record carries an unknown version
constexpr int DATATYPE_NO_MEMORY = -3;         // a block could not be allocated
constexpr int DATATYPE_UNSUPPORTED = -4;       // format not supported, or a malformed descriptor
constexpr int DATATYPE_XML_WRITE = -6;         // XML writing is not supported
constexpr int DATATYPE_XML_READ = -7;          // XML reading is not supported
constexpr int DATATYPE_MISALIGNED = -8;        // the value's address is not a multiple of its alignment
constexpr int DATATYPE_TOO_SHORT = -10;        // writing: the buffer is too small; reading: the bytes
                                               // end before the value does, or do not form one

// Marker word of a pointer that is not NULL.
constexpr U32 DATATYPE_POINTER_MARKER = 0x87654321;

// XML hooks exist for the descriptor's shape only; nothing implements XML.
typedef void GXML_WRITER;
typedef void GXML_READER;

typedef struct __tag_G_DATA_TYPE G_DATA_TYPE;

typedef int (*DATA_VERSION_CONVERT_FP)(void* pvNew, void* pvOld, const G_DATA_TYPE* pNewType,
                                       const G_DATA_TYPE* pOldType);
typedef int (*DATA_SERIALIZE_FP)(void* pvStruct, void** ppvSerialized, int* pnRemaining, int* pnSize,
                                 const G_DATA_TYPE* pDataType);
typedef int (*DATA_DESERIALIZE_FP)(void** ppvStruct, void* pvSerialized, int* pnRemaining, int* pnSize,
                                   const G_DATA_TYPE* pDataType);
typedef int (*DATA_LENGTH_FP)(void* pvStruct, const G_DATA_TYPE* pDataType);
typedef int (*DATA_DEALLOCATE_FP)(void* pvStruct, BOOLEAN bTypeAllocated, const G_DATA_TYPE* pDataType);
typedef int (*DATA_ALIGNMENT_FP)(ALIGN_TYPE eAlignType, const G_DATA_TYPE* pDataType);
typedef int (*DATA_XML_WRITE_FP)(void* pvStruct, GXML_WRITER* pWriter, const char* pcName, const G_DATA_TYPE* pDataType);
typedef int (*DATA_XML_READ_FP)(void** ppvStruct, GXML_READER* pReader, const G_DATA_TYPE* pDataType);

// A descriptor: constant, never changed at run time.
struct __tag_G_DATA_TYPE {
  const char* pTypeId;                     // the descriptor's own name ("DT_UNSIGNED32")
  G_DATA_FORMAT eDataFormat;
  G_DATA_UNIT eDataUnit;
  int nVersion;                            // 1 in every record descriptor, 0 elsewhere
  const G_DATA_TYPE* pPreviousVersionType;  // the previous layout of the record, or NULL
  DATA_VERSION_CONVERT_FP pfVersionConvert;  // called on the older descriptor
  int nSizeofType;                         // in-memory size; the whole array for a fixed array
  int nAlignment;                          // G_DF_OPAQUE and G_DF_EXCLUDED only
  DATA_SERIALIZE_FP pfSerialize;
  DATA_DESERIALIZE_FP pfDeserialize;
  DATA_LENGTH_FP pfLength;
  DATA_DEALLOCATE_FP pfDeallocate;
  DATA_ALIGNMENT_FP pfAlignment;
  DATA_XML_WRITE_FP pfXmlWrite;
  DATA_XML_READ_FP pfXmlRead;
  const char** pcXmlNames;                 // NULL
  const G_DATA_TYPE* const* DataTypes;     // NULL-terminated member list, NULL for basic formats
};

// In-memory form of G_DF_BUFFER.
struct C_BUFFER {
  int nSize;
  void* pData;
};

// In-memory form of G_DF_DYNAMIC_ARRAY.
struct C_DYNAMIC_ARRAY {
  int nElements;
  void* pElements;
};

struct DATA_UNIT_CONVERSION_INFO {
  double dConversionRatio;
  double dConversionOffset;
};

// The standard functions.
int DATATYPE_nStandardAlignment(ALIGN_TYPE eAlignType, const G_DATA_TYPE* pDataType);
int DATATYPE_nStandardSerializedLength(void* pvStruct, const G_DATA_TYPE* pDataType);
// Packs the value at pvStruct to *ppvSerialized (a pool block of exactly the packed length is
// allocated when *ppvSerialized is NULL). Returns the bytes written; *pnRemaining decreases
// and *pnSize increases by every byte written.
int DATATYPE_nStandardSerializer(void* pvStruct, void** ppvSerialized, int* pnRemaining, int* pnSize,
                                 const G_DATA_TYPE* pDataType);
// Rebuilds a value from at most *pnRemaining packed bytes. With *ppvStruct NULL a zero-filled
// block is allocated (and handed back even on failure, for the caller to release through
// pfDeallocate); otherwise the value is filled in place. Returns the bytes consumed.
int DATATYPE_nStandardDeserializer(void** ppvStruct, void* pvSerialized, int* pnRemaining, int* pnSize,
                                   const G_DATA_TYPE* pDataType);
// Releases every block reading attached to the value, and the value's own block when
// bTypeAllocated is TRUE. Returns 0.
int DATATYPE_nStandardDeallocator(void* pvStruct, BOOLEAN bTypeAllocated, const G_DATA_TYPE* pDataType);
int DATATYPE_nStandardXmlWriter(void* pvStruct, GXML_WRITER* pWriter, const char* pcName, const G_DATA_TYPE* pDataType);
int DATATYPE_nStandardXmlReader(void** ppvStruct, GXML_READER* pReader, const G_DATA_TYPE* pDataType);

// Smallest number of packed bytes any value of the descriptor takes (0 for custom formats).
int DATATYPE_nMinimumSerializedLength(const G_DATA_TYPE* pDataType);

BOOLEAN DATATYPE_bCompatibleTypes(const G_DATA_TYPE* pDataType1, const G_DATA_TYPE* pDataType2);

double DATATYPE_dConvertUnitToUnit(double dValue, G_DATA_UNIT eUnitFrom, G_DATA_UNIT eUnitTo);
double DATATYPE_dConvertDataToUnit(double dValue, const G_DATA_TYPE* pDataTypeFrom, G_DATA_UNIT eUnitTo);
double DATATYPE_dConvertUnitToData(double dValue, G_DATA_UNIT eUnitFrom, const G_DATA_TYPE* pDataTypeTo);

// A descriptor with the standard functions.
constexpr G_DATA_TYPE DATATYPE_Standard(const char* pTypeId, G_DATA_FORMAT eFormat, G_DATA_UNIT eUnit, int nVersion,
                                        int nSizeofType, int nAlignment, const G_DATA_TYPE* const* pMembers) {
  return G_DATA_TYPE{pTypeId,
                     eFormat,
                     eUnit,
                     nVersion,
                     nullptr,
                     nullptr,
                     nSizeofType,
                     nAlignment,
                     DATATYPE_nStandardSerializer,
                     DATATYPE_nStandardDeserializer,
                     DATATYPE_nStandardSerializedLength,
                     DATATYPE_nStandardDeallocator,
                     DATATYPE_nStandardAlignment,
                     DATATYPE_nStandardXmlWriter,
                     DATATYPE_nStandardXmlReader,
                     nullptr,
                     pMembers};
}

// The shape of every record descriptor of a module: version 1, the record's size and its
// member list (one descriptor per member in declaration order, then NULL).
constexpr G_DATA_TYPE DATATYPE_Record(const char* pTypeId, int nSizeofType, const G_DATA_TYPE* const* pMembers) {
  return DATATYPE_Standard(pTypeId, G_DF_STRUCT, G_DU_NONE, 1, nSizeofType, 0, pMembers);
}

// The basic descriptors.
extern const G_DATA_TYPE DT_DEFAULT;
extern const G_DATA_TYPE DT_UNSIGNED64;
extern const G_DATA_TYPE DT_SIGNED64;
extern const G_DATA_TYPE DT_DOUBLE;
extern const G_DATA_TYPE DT_UNSIGNED32;
extern const G_DATA_TYPE DT_SIGNED32;
extern const G_DATA_TYPE DT_FLOAT;
extern const G_DATA_TYPE DT_POINTER;
extern const G_DATA_TYPE DT_UNSIGNED16;
extern const G_DATA_TYPE DT_SIGNED16;
extern const G_DATA_TYPE DT_UNSIGNED8;
extern const G_DATA_TYPE DT_SIGNED8;
extern const G_DATA_TYPE DT_BOOLEAN;
extern const G_DATA_TYPE DT_STRING;
extern const G_DATA_TYPE DT_WSTRING;
extern const G_DATA_TYPE DT_BUFFER;

// Pointers to one basic value, each with its member list.
extern const G_DATA_TYPE* const DT_PTR_TO_UNSIGNED64_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_SIGNED64_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_DOUBLE_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_UNSIGNED32_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_SIGNED32_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_FLOAT_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_POINTER_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_UNSIGNED16_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_SIGNED16_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_UNSIGNED8_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_SIGNED8_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_BOOLEAN_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_STRING_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_WSTRING_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_BUFFER_MEMBER_LIST[];
extern const G_DATA_TYPE DT_PTR_TO_UNSIGNED64;
extern const G_DATA_TYPE DT_PTR_TO_SIGNED64;
extern const G_DATA_TYPE DT_PTR_TO_DOUBLE;
extern const G_DATA_TYPE DT_PTR_TO_UNSIGNED32;
extern const G_DATA_TYPE DT_PTR_TO_SIGNED32;
extern const G_DATA_TYPE DT_PTR_TO_FLOAT;
extern const G_DATA_TYPE DT_PTR_TO_POINTER;
extern const G_DATA_TYPE DT_PTR_TO_UNSIGNED16;
extern const G_DATA_TYPE DT_PTR_TO_SIGNED16;
extern const G_DATA_TYPE DT_PTR_TO_UNSIGNED8;
extern const G_DATA_TYPE DT_PTR_TO_SIGNED8;
extern const G_DATA_TYPE DT_PTR_TO_BOOLEAN;
extern const G_DATA_TYPE DT_PTR_TO_STRING;
extern const G_DATA_TYPE DT_PTR_TO_WSTRING;
extern const G_DATA_TYPE DT_PTR_TO_BUFFER;

// Values with a physical unit.
extern const G_DATA_TYPE DT_DISTANCE;
extern const G_DATA_TYPE DT_DEPTH;
extern const G_DATA_TYPE DT_ALTITUDE;
extern const G_DATA_TYPE DT_SPEED;
extern const G_DATA_TYPE DT_TIME;
extern const G_DATA_TYPE DT_DATETIME;
extern const G_DATA_TYPE DT_PRESSURE;
extern const G_DATA_TYPE DT_VOLUME;
extern const G_DATA_TYPE DT_POTENTIAL;
extern const G_DATA_TYPE DT_CURRENT;
extern const G_DATA_TYPE DT_TEMPERATURE;
extern const G_DATA_TYPE DT_HEADING;
extern const G_DATA_TYPE DT_MAGVAR;
extern const G_DATA_TYPE DT_RATEOFTURN;
extern const G_DATA_TYPE DT_LATITUDE;
extern const G_DATA_TYPE DT_LONGITUDE;
