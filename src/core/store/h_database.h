// The data store: the shared items of the whole program, named by four characters, with
// writer priorities, time-outs, attributes, subscriptions and change notices.
//
// Any task calls the store directly. Every operation that touches items runs under the
// resource RES_DATABASE, and nothing ever waits for a block while holding it: item and
// subscription blocks are taken before the lock, notices are taken without waiting and, when
// the pools are empty, posted once the lock is released (with a loud log line).
#pragma once

#include <ctime>

#include "core/service/l_mbox.h"
#include "base/types.h"

// An item id: four ASCII characters, the first in the low byte, so that the id reads as text
// in memory order.
typedef U32 FOURCHARID;

constexpr FOURCHARID FCID(const char (&text)[5]) {
  return static_cast<FOURCHARID>(static_cast<U8>(text[0])) | static_cast<FOURCHARID>(static_cast<U8>(text[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(text[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(text[3])) << 24;
}

// The value of an item. It can hold a pointer, so on a 64-bit host it is 8 bytes: a 32-bit
// write clears the upper half (u32Val is the low half on this little-endian host), and
// equality compares all 8 bytes. The settings files keep the low 32 bits.
union DB_DATA_TYPE {
  U64 u64Raw;
  U32 u32Val;
  S32 s32Val;
  float fVal;
  void* vpPointer;
};
static_assert(sizeof(DB_DATA_TYPE) == 8, "an item value is 8 bytes on the host");

inline DB_DATA_TYPE DB_VALUE_U32(U32 value) {
  DB_DATA_TYPE v;
  v.u64Raw = 0;
  v.u32Val = value;
  return v;
}
inline DB_DATA_TYPE DB_VALUE_S32(S32 value) {
  DB_DATA_TYPE v;
  v.u64Raw = 0;
  v.s32Val = value;
  return v;
}
inline DB_DATA_TYPE DB_VALUE_FLOAT(float value) {
  DB_DATA_TYPE v;
  v.u64Raw = 0;
  v.fVal = value;
  return v;
}
inline DB_DATA_TYPE DB_VALUE_POINTER(void* value) {
  DB_DATA_TYPE v;
  v.u64Raw = 0;
  v.vpPointer = value;
  return v;
}

// Writer priorities: a smaller number is a stronger writer.
enum ITEM_PRIORITY : U32 {
  P_HIGHEST = 0,
  P_TESTMODE = 1,
  P_NORMAL = 2,
  P_SELECTED_GPS_OVERRIDE = 3,
  P_NETWORK_GPS = 4,
  P_GATEWAY_ATTACHED_GPS = 5,
  P_EXTERNAL_GPS = 6,
  P_INTERNAL_GPS = 7,
  P_REMOTE_EXTERNAL_GPS = 8,
  P_REMOTE_INTERNAL_GPS = 9,
  P_VECTRO_GPS = 10,
  P_NMEA2K_GPS = 11,
  P_EXTERNAL_AIS = 12,
  P_EXTERNAL_AIS2 = 13,
  P_NVR = 14,
  P_DEFAULT_SETTING = 15,
  P_UNOWNED = 16,
};

enum DATA_TYPE : U32 {
  D_UNKNOWN,
  D_UNITS,
  D_POINTER,
  D_TEMPERATURE,
  D_SPEED,
  D_DISTANCE,
  D_HEADING,
  D_DEPTH,
  D_DATETIME,
  D_TIME,
  D_LONG_TIME,
  D_PRESSURE,
  D_VOLUME,
  D_PH,
  D_CONCENTRATION,
  D_VOLTAGE,
  D_CURRENT,
  D_MAILBOX,
  D_POSITION,
  D_POSITION_LAT,
  D_POSITION_LON,
  D_POSITION_LAT_MM,
  D_POSITION_LON_MM,
  D_FCID,
  D_PERCENT,
  D_SAT_DATA,
  D_WAYPOINT,
  D_ALTITUDE,
  D_FLOAT,
  D_SIGNED32,
  D_UNSIGNED32,
  D_FIXED_POINT,
  D_ELEVATION_ANGLE,
  D_TEMPERATURE_OFFSET,
  D_FREQUENCY,
  D_FREQUENCY_MHZ,
  D_FUEL_RATE,
  D_FUEL_ECON,
  NUMBER_OF_DATA_TYPES
};
static_assert(NUMBER_OF_DATA_TYPES == 38);

enum DATA_FORMAT : U32 {
  DF_ERROR = 0,
  DF_FLOAT = 1,
  DF_UNSIGNED32 = 2,
  DF_SIGNED32 = 3,
  DF_VOID_POINTER = 4,
  DF_ENUMERATED = 5,
};

enum UNIT_TYPE : U32 {
  U_NONE = 0,
  U_MPS,
  U_STAT_MILES,
  U_NAUT_MILES,
  U_KM,
  U_KNOTS,
  U_MPH,
  U_KPH,
  U_LATLON,
  U_INCH,
  U_METRES,
  U_FEET,
  U_FATHOMS,
  U_SECONDS,
  U_MINUTES,
  U_INCHESHG,
  U_MMHG,
  U_MILLIBAR,
  U_HECTOPASCALS,
  U_USGALLONS,
  U_UKGALLONS,
  U_LITRES,
  U_M3,
  U_PPMO2,
  U_MOLPERM3,
  U_VOLTS,
  U_AMPERES,
  U_MILLIAMPERES,
  U_CELSIUS,
  U_FAHRENHEIT,
  U_DEG_TRUE,
  U_DEG_MAGNETIC,
  U_NAUT_MILES_FT,
  U_NAUT_MILES_M,
  U_DEG_GEOMETRIC,
  U_PSI,
  U_KPA,
  U_USGAL_PER_HR,
  U_UKGAL_PER_HR,
  U_LITERS_PER_HR,
  U_US_MPG,
  U_UK_MPG,
  U_KM_PER_LITER,
  NUMBER_OF_UNIT_TYPES
};
static_assert(U_METRES == 10 && U_UKGALLONS == 20 && U_DEG_TRUE == 30 && U_US_MPG == 40 && NUMBER_OF_UNIT_TYPES == 43);

// A language text table: 27 texts, one per user-interface language.
constexpr U32 DB_LANGUAGE_COUNT = 27;
typedef const char* const* DB_TEXT_TABLE;

// The time-out of an item that never expires.
constexpr U32 DB_NEVER_EXPIRES = 0xFFFFFFFF;

struct DB_ATTRIBUTES {
  DATA_TYPE DataType;
  DB_TEXT_TABLE ppcText;  // null: none
  U32 u32TimeOut;         // seconds; DB_NEVER_EXPIRES
};

// The last event of an item, or the events a subscription wants.
struct DB_CONDITION_FLAGS {
  BOOLEAN bChanged;
  BOOLEAN bUpdated;
  BOOLEAN bInvalid;
};

// The caller-owned iterator of H_DATABASE_bFetchNextBeginningWith: set cMatch and clear
// __bNotFirst before the first call.
struct MULTI_FETCH_CONTROL_STRUCTURE {
  FOURCHARID id;
  DB_DATA_TYPE data;
  DB_ATTRIBUTES extras;
  BOOLEAN bValid;
  U8 cMatch;
  BOOLEAN __bNotFirst;
  U32 __index;
  void* __pItem;
  U8 __cMatch;
};

// The change notice (CMD_ID_NEW_DATA), freed by the receiver with H_MEMORY_vDumpMail.
struct MESSAGE_NEW_DATA {
  GENERIC_MESSAGE Header;
  FOURCHARID FourCharId;
  DB_DATA_TYPE dbValue;  // the value stored when the notice was sent
  BOOLEAN bValid;        // not the item's bInvalid event flag
};

// Empties the table (and gives back the blocks of a previous one). Called once before any
// task runs; tests call it while no other thread uses the store.
void H_DATABASE_vInit(void);

// Writes: TRUE exactly when the value stored afterwards differs from the value written (the
// write was refused and the holder keeps another value).
BOOLEAN H_DATABASE_bUpdateValue(FOURCHARID FourCharId, DB_DATA_TYPE dbValue, U32 u32Priority);
BOOLEAN H_DATABASE_bUpdateValueU32(FOURCHARID FourCharId, U32 Value, U32 u32Priority);
BOOLEAN H_DATABASE_bUpdateValueS32(FOURCHARID FourCharId, S32 Value, U32 u32Priority);
BOOLEAN H_DATABASE_bUpdateValueFloat(FOURCHARID FourCharId, float Value, U32 u32Priority);
BOOLEAN H_DATABASE_bUpdateValueVoidPointer(FOURCHARID FourCharId, void* Value, U32 u32Priority);
BOOLEAN H_DATABASE_bUpdateValueBoolean(FOURCHARID FourCharId, BOOLEAN Value, U32 u32Priority);
// As H_DATABASE_bUpdateValueU32; the subscription of mailbox exceptThisOne gets no notice.
BOOLEAN H_DATABASE_bUpdateValueU32Except(FOURCHARID FourCharId, U32 Value, U32 u32Priority, MBOX exceptThisOne);
// Writes Value (by the write rule, with the notices of a write) only while the item exists and
// holds expected: the look and the write are one step under the store's lock, so a value another
// task wrote in between is never overwritten by a decision taken on the older one. TRUE when the
// write was made and accepted.
BOOLEAN H_DATABASE_bUpdateValueS32IfStill(FOURCHARID FourCharId, S32 expected, S32 Value, U32 u32Priority);

BOOLEAN H_DATABASE_bUpdateEverything(FOURCHARID FourCharId, DB_DATA_TYPE dbValue, U32 u32Priority, DATA_TYPE DataType,
                                     DB_TEXT_TABLE pString, U32 u32TimeOut);
BOOLEAN H_DATABASE_bUpdateEverythingU32(FOURCHARID FourCharId, U32 Value, U32 u32Priority, DATA_TYPE DataType,
                                        DB_TEXT_TABLE pString, U32 u32TimeOut);
BOOLEAN H_DATABASE_bUpdateEverythingS32(FOURCHARID FourCharId, S32 Value, U32 u32Priority, DATA_TYPE DataType,
                                        DB_TEXT_TABLE pString, U32 u32TimeOut);
BOOLEAN H_DATABASE_bUpdateEverythingFloat(FOURCHARID FourCharId, float Value, U32 u32Priority, DATA_TYPE DataType,
                                          DB_TEXT_TABLE pString, U32 u32TimeOut);
BOOLEAN H_DATABASE_bUpdateEverythingVoidPointer(FOURCHARID FourCharId, void* Value, U32 u32Priority,
                                                DATA_TYPE DataType, DB_TEXT_TABLE pString, U32 u32TimeOut);
BOOLEAN H_DATABASE_bUpdateEverythingBoolean(FOURCHARID FourCharId, BOOLEAN Value, U32 u32Priority, DATA_TYPE DataType,
                                            DB_TEXT_TABLE pString, U32 u32TimeOut);

// Reads: TRUE when the item exists; each output that is given receives the value, the
// validity and the attributes. A missing item gives FALSE, writes FALSE to pbValid and
// leaves the other outputs untouched.
BOOLEAN H_DATABASE_bFetch(FOURCHARID FourChardId, DB_DATA_TYPE* pdbDestination, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra);
BOOLEAN H_DATABASE_bFetchU32(FOURCHARID FourChardId, U32* pDestination, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra);
BOOLEAN H_DATABASE_bFetchS32(FOURCHARID FourChardId, S32* pDestination, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra);
BOOLEAN H_DATABASE_bFetchFloat(FOURCHARID FourChardId, float* pDestination, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra);
BOOLEAN H_DATABASE_bFetchVoidPointer(FOURCHARID FourChardId, void** pDestination, BOOLEAN* pbValid,
                                     DB_ATTRIBUTES* pExtra);
BOOLEAN H_DATABASE_bFetchBoolean(FOURCHARID FourChardId, BOOLEAN* pDestination, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra);

// The next existing item whose first character is pControl->cMatch ('A'..'Z'); FALSE when
// none is left, and on every later call until __bNotFirst is cleared.
BOOLEAN H_DATABASE_bFetchNextBeginningWith(MULTI_FETCH_CONTROL_STRUCTURE* pControl);

// Declares a setting with its default: an existing item keeps its value (copied into
// *dbValue) and takes the attributes; a missing one is written with *dbValue at u32Priority
// without a notice, leaving its event flags for the next update to report.
void H_DATABASE_vReadOrSetDefault(FOURCHARID FourCharId, DB_DATA_TYPE* dbValue, U32 u32Priority,
                                  const DB_ATTRIBUTES* pExtraData);
// Marks an existing item as not existing; value, attributes and subscriptions stay.
void H_DATABASE_vDeleteEntry(FOURCHARID FourCharId);

// The number format of a kind of value for menu controls; DF_ERROR (with a log line) for the
// kinds that have none.
DATA_FORMAT H_DATABASE_DataType(DATA_TYPE DataType);
// The user's unit for a kind of value (U_NONE when the kind has no unit item or it is missing).
UNIT_TYPE H_DATABASE_CurrentUnits(DATA_TYPE DataType);
// The abbreviation of a unit in a language (0..26); an empty text (and a log line) for an
// unknown unit.
const char* H_DATABASE_pcUnitsString(UNIT_TYPE UnitType, U32 u32Lang);
// On domestic models: writes defaultUnits at priority 2 unless the unit item holds one of the
// valid units.
void H_DATABASE_vCheckForValidUnits(FOURCHARID FourCharId, const UNIT_TYPE* pValidUnits, U8 u8NumValidUnitTypes,
                                    UNIT_TYPE defaultUnits);

// Subscriptions and notices.
// Subscribes a mailbox (conditions in the order changed, invalid, updated); a second call for
// the same mailbox and item replaces its conditions. Always TRUE.
BOOLEAN H_DATABASE_bRegisterForDataWithConditions(FOURCHARID FourCharId, MBOX Mailbox, BOOLEAN bChanged,
                                                  BOOLEAN bInvalid, BOOLEAN bUpdated);
// Removes every subscription of the mailbox on the item, whether or not the item exists.
void H_DATABASE_vUnregisterMailbox(FOURCHARID FourCharId, MBOX Mailbox);
// One notice with the current value for every existing item the mailbox subscribes to.
void H_DATABASE_vSendMailboxAllRegisteredItems(MBOX cmMailbox);
// One notice for every existing item beginning with cMatch (every item for 0).
void H_DATABASE_vSendMailboxAllItemsBeginningWith(U8 cMatch, MBOX cmMailbox);
// The expiry pass: every item whose time-out has passed is reported invalid once.
void H_DATABASE_vSendAllInvalidData(void);
// Gives an existing item up (priority P_UNOWNED, reported invalid); an unknown id is fatal.
void H_DATABASE_vRelinquishOwnership(FOURCHARID FourCharId);

// Counters of the store, for the log and the tests.
struct H_DATABASE_STATISTICS {
  U32 u32Items;             // nodes in the table
  U32 u32Subscriptions;     // subscription nodes
  U32 u32NoticesSent;       // notices posted
  U32 u32NoticesDeferred;   // notices that found no free block under the lock (sent after it)
  U32 u32BlockWaits;        // item or subscription blocks that had to be waited for (unlocked)
};
H_DATABASE_STATISTICS H_DATABASE_GetStatistics(void);
// The subscribed mailboxes of an item in notification order (at most max of them into
// mailboxes); the number of subscriptions. For diagnostics and tests.
U32 H_DATABASE_u32Subscribers(FOURCHARID FourCharId, MBOX* mailboxes, U32 max);

// Test seam: the clocks of the store. Ages are measured on the monotonic clock in
// milliseconds (default: the service clock); item stamps show the wall clock in seconds
// (default: time). Null restores the default.
void H_DATABASE_vSetClocks(U64 (*pfnMonotonicMillis)(void), time_t (*pfnWallSeconds)(void));

// The id as text ("TNVR"; bytes outside printable ASCII as '?'), for log lines.
const char* H_DATABASE_pcIdText(FOURCHARID FourCharId, char (&text)[5]);
