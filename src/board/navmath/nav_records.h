// The navigation records: the 28-byte slot forms (waypoint, group header, group body), the
// 128-byte route, the saved track (src/board/navmath/u_nav_track.h), the 3,072-byte recorded
// trolling-motor track and the 8-byte header of every navigation flash file; the slot index
// and the links that name items in groups and routes.
//
// Every record is little-endian on flash, written and read field by field by the functions
// below (never copied as a struct). Names are 8-bit text, or 16-bit big-endian text in the
// 16-bit languages, and may lack a terminator: every reader is bounded by the field.
#pragma once

#include <cstddef>

#include "board/navmath/u_nav_track.h"
#include "base/types.h"

constexpr U32 NAV_WAYPOINT_SLOTS = 3000;  // slots of each bank
constexpr U32 NAV_WAYPOINT_BANKS = 4;     // bank 0 this unit, 1-3 peers
constexpr U32 NAV_MAX_ROUTES = 50;
constexpr U32 NAV_MAX_ROUTE_POINTS = 50;
constexpr U32 NAV_MAX_TRACKS = 50;
constexpr U32 NAV_MAX_ROVELOS = 50;
constexpr U32 NAV_MAX_ROVELO_POINTS = 352;
constexpr U32 NAV_ICON_COUNT = 83;  // waypoint icon numbers 0 .. 82
constexpr U32 NAV_NO_INDEX = 0xFFFF;

// Kinds of a slot (the low six bits of its status byte).
enum NAV_SLOT_KIND : U8 {
  NAV_KIND_FREE = 0,
  NAV_KIND_SAVED = 1,
  NAV_KIND_TEMPORARY = 2,
  NAV_KIND_MOB = 3,
  NAV_KIND_GROUP_HEADER = 16,
  NAV_KIND_GROUP_BODY = 17,
  NAV_KIND_GROUP_RESERVED = 63,
};

// Byte 0 of every slot form: kind, hidden, not shared.
#define NAV_SLOT_STATUS_BITS \
  U8 u8Status : 6;           \
  U8 bHide : 1;              \
  U8 bWpNotShared : 1

struct WAYPOINT {
  NAV_SLOT_STATUS_BITS;
  U8 u8Icon;
  U16 u16Depth;       // centimetres, 0 = none
  U32 u32DateTime;    // "IDTM" form, 0 = not set
  POINT pt;           // Mercator metres
  char sName[12];
};
typedef WAYPOINT WAYPOINT_V1;

struct GROUP_HEADER {
  NAV_SLOT_STATUS_BITS;
  U8 u8Icon;
  U16 u16Depth;
  U32 u32DateTime;
  U16 u16ParentIndex;
  U16 u16Reserved1;
  U16 u16FirstBodyIndex;
  U16 u16Reserved2;
  char sName[12];
};
typedef GROUP_HEADER GROUP_HEADER_V1;

struct GROUP_BODY {
  NAV_SLOT_STATUS_BITS;
  U8 u8Icon;
  U16 u16NextIndex;
  U16 u16Item[12];
};
typedef GROUP_BODY GROUP_BODY_V1;

union GROUP_SLOT {
  GROUP_HEADER header;
  GROUP_BODY body;
};

struct ROUTE {
  U32 nCount : 30;  // points, 0 to 50
  U32 bHide : 1;
  U32 bRtNotShared : 1;
  U32 u32DateTime;
  char sName[20];
  U16 anWaypoint[NAV_MAX_ROUTE_POINTS];
};
typedef ROUTE ROUTE_V3;

struct ROVELO_HEADER {
  U32 nCount;
  U32 u32DateTime;
  char sName[12];
  U32 pad1;
  U32 u32Flags;
  U32 u32TotalLengthFt;
  U32 u32DateTimeLastUsed;
  U32 u32Visible;
  U32 u32Style;
  U32 u32Color;
  POINT ptLowerLeft;
  POINT ptUpperRight;
  U64 u64UID;
  U32 u32LastModifiedTimeNDate;
  U32 u32DisplayedOnChart;
  U32 u32ClosestTP;
  U32 u32ClosestDTG;
  U32 u32ClosestBRG;
  U32 u32MMCToRoveloId;
  POINT ptOriginPt;
  U32 u32PointsHash;
  U8 pad[148];
};
typedef ROVELO_HEADER ROVELO_HEADER_V1;

struct ROVELO {
  ROVELO_HEADER tHeader;
  POINT aTrackPoints[NAV_MAX_ROVELO_POINTS];
};
typedef ROVELO ROVELO_V1;

// The header in front of every navigation flash file.
struct FILE_HEADER {
  U32 U32FSVersion;
  U8 u8Type;
  U8 u8Version;
  U16 u16Index;
};

// The header in front of every record exchanged with cards and the PC link (big-endian there).
struct NAV_DATA_STRUCTURE_HEADER {
  U8 u8Type;
  U8 u8Version;
  U16 u16Size;
  U16 u16Index;
  U16 u16Reserved;
};
static_assert(sizeof(NAV_DATA_STRUCTURE_HEADER) == 8);

constexpr U32 NAV_FS_VERSION = 147984;  // 0x00024210
enum NAV_FILE_TYPE : U8 {
  NAV_FILE_TRACK = 1,
  NAV_FILE_WAYPOINT = 2,
  NAV_FILE_ROUTE = 3,
  NAV_FILE_ROVELO = 4,
};

constexpr U32 NAV_SLOT_BYTES = 28;
constexpr U32 NAV_ROUTE_BYTES = 128;
constexpr U32 NAV_ROVELO_HEADER_BYTES = 256;
constexpr U32 NAV_ROVELO_BYTES = 3072;
constexpr U32 NAV_FILE_HEADER_BYTES = 8;

static_assert(sizeof(WAYPOINT) == NAV_SLOT_BYTES);
static_assert(offsetof(WAYPOINT, u8Icon) == 1 && offsetof(WAYPOINT, u16Depth) == 2);
static_assert(offsetof(WAYPOINT, u32DateTime) == 4 && offsetof(WAYPOINT, pt) == 8 && offsetof(WAYPOINT, sName) == 16);
static_assert(sizeof(GROUP_HEADER) == NAV_SLOT_BYTES && sizeof(GROUP_BODY) == NAV_SLOT_BYTES);
static_assert(sizeof(GROUP_SLOT) == NAV_SLOT_BYTES);
static_assert(offsetof(GROUP_HEADER, u16ParentIndex) == 8 && offsetof(GROUP_HEADER, u16FirstBodyIndex) == 12);
static_assert(offsetof(GROUP_HEADER, sName) == 16);
static_assert(offsetof(GROUP_BODY, u16NextIndex) == 2 && offsetof(GROUP_BODY, u16Item) == 4);
static_assert(sizeof(ROUTE) == NAV_ROUTE_BYTES);
static_assert(offsetof(ROUTE, u32DateTime) == 4 && offsetof(ROUTE, sName) == 8 && offsetof(ROUTE, anWaypoint) == 28);
static_assert(sizeof(ROVELO_HEADER) == NAV_ROVELO_HEADER_BYTES);
static_assert(offsetof(ROVELO_HEADER, sName) == 8 && offsetof(ROVELO_HEADER, u32Flags) == 24);
static_assert(offsetof(ROVELO_HEADER, ptLowerLeft) == 48 && offsetof(ROVELO_HEADER, u64UID) == 64);
static_assert(offsetof(ROVELO_HEADER, ptOriginPt) == 96 && offsetof(ROVELO_HEADER, u32PointsHash) == 104);
static_assert(offsetof(ROVELO_HEADER, pad) == 108);
static_assert(sizeof(ROVELO) == NAV_ROVELO_BYTES && offsetof(ROVELO, aTrackPoints) == 256);
static_assert(sizeof(FILE_HEADER) == NAV_FILE_HEADER_BYTES);
static_assert(sizeof(TRACK_HEADER) == 60 && sizeof(TRACK) == 131072);

// A second, self-contained set of navigation tables in the store's record formats (its buffers
// are made by whoever makes the space); a null pointer stands for the unit's own tables.
struct NAV_DATA_SPACE {
  WAYPOINT* pWaypoint;  // slots: waypoints and group slots, as bank 0
  ROUTE* pRoute;
  TRACK_HEADER* pTrackHeader;
  ROVELO_HEADER* pRoveloHeader;
  U16 u16RoveloCount;
  U16 u16WaypointCount;
  U16 u16RouteCount;
  U16 u16TrackCount;
};

// The whole status byte of a slot and its three fields.
U8 NAV_u8StatusByte(const WAYPOINT* pSlot);
void NAV_vSetStatusByte(WAYPOINT* pSlot, U8 u8Status);

// ---- Records as bytes (little-endian, field by field)
void NAV_vWaypointToBytes(const WAYPOINT* pSlot, U8* pu8Out);  // 28 bytes
void NAV_vWaypointFromBytes(const U8* pu8In, WAYPOINT* pSlot);
void NAV_vGroupHeaderFromBytes(const U8* pu8In, GROUP_HEADER* pHeader);
void NAV_vGroupBodyFromBytes(const U8* pu8In, GROUP_BODY* pBody);
void NAV_vRouteToBytes(const ROUTE* pRoute, U8* pu8Out);  // 128 bytes
void NAV_vRouteFromBytes(const U8* pu8In, ROUTE* pRoute);
void NAV_vTrackHeaderToBytes(const TRACK_HEADER* pHeader, U8* pu8Out);  // 60 bytes
void NAV_vTrackHeaderFromBytes(const U8* pu8In, TRACK_HEADER* pHeader);
void NAV_vRoveloToBytes(const ROVELO* pRovelo, U8* pu8Out);  // 3,072 bytes
void NAV_vRoveloFromBytes(const U8* pu8In, ROVELO* pRovelo);
void NAV_vFileHeaderToBytes(const FILE_HEADER* pHeader, U8* pu8Out);  // 8 bytes
void NAV_vFileHeaderFromBytes(const U8* pu8In, FILE_HEADER* pHeader);

// The slot form seen through the group layouts (copies of the same 28 bytes).
GROUP_HEADER NAV_GroupHeaderOf(const WAYPOINT* pSlot);
GROUP_BODY NAV_GroupBodyOf(const WAYPOINT* pSlot);

// ---- Slot indexes and links
constexpr U16 NAV_LINK_NONE = 0xFFFF;
constexpr U16 NAV_LINK_GROUP_BASE = 0xC000;
constexpr U16 NAV_LINK_ROUTE_BASE = 0x8800;
constexpr U16 NAV_LINK_TRACK_BASE = 0x8000;
constexpr U16 NAV_LINK_ROVELO_BASE = 0x4C00;

enum NAV_LINK_CLASS {
  NAV_LINK_NOTHING = 0,
  NAV_LINK_WAYPOINT,
  NAV_LINK_GROUP,
  NAV_LINK_ROUTE,
  NAV_LINK_TRACK,          // a saved track of this unit
  NAV_LINK_FOREIGN_TRACK,  // a saved-track link made by a unit with another id
  NAV_LINK_ROVELO,
};

// The class of a link as this unit (id u16UnitId, a multiple of 64) sees it.
NAV_LINK_CLASS NAV_eClassifyLink(U16 u16Link, U16 u16UnitId);
// The bank (bits 12-13) and slot (bits 0-11) of a slot index.
inline U32 NAV_u32Bank(U32 u32Index) { return (u32Index >> 12) & 3; }
inline U32 NAV_u32Slot(U32 u32Index) { return u32Index & 0xFFF; }

// ---- Positions
constexpr S32 NAV_WORLD_WIDTH = 40076600;
constexpr S32 NAV_X_LIMIT = 20038300;
constexpr S32 NAV_Y_LIMIT = 15433198;
// x brought into the world by whole world widths, y limited; 64-bit inputs.
S32 NAV_s32WrapX(S64 x);
S32 NAV_s32ClampY(S64 y);
