// Basic types shared by every module of the unit.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t U8;
typedef int8_t S8;
typedef uint16_t U16;
typedef int16_t S16;
typedef uint32_t U32;
typedef int32_t S32;
typedef uint64_t U64;
typedef int64_t S64;
typedef unsigned char UCHAR;
typedef long SLONG;
typedef int SINT;

typedef U8 BOOLEAN;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// A coordinate in pixels, and a position: pixels on screens, Mercator metres (x east, y north)
// in navigation data.
typedef S32 PIXEL;
typedef struct tag_POINT {
  PIXEL x;
  PIXEL y;
} POINT;
// Latitude and longitude in degrees, north and east positive.
typedef struct tag_position {
  double lat;
  double lon;
} POSITION;

// Service-layer ids: small integers fixed by the generated tables.
typedef S32 ERC;       // 0 or a negated LINUX_SVC_RETURN_CODES value
typedef S32 TASK;      // 1..71 table tasks, 72 main thread and every thread outside the table
typedef S32 MBOX;      // 1..81
typedef S32 SEMA;      // 1..317, 0 ends a wait list
typedef S32 RESOURCE;  // 1..117
typedef RESOURCE MUTEX;
typedef S32 QUEUE;     // 1..13
typedef S32 MAP;       // 1..8
typedef U16 PRIORITY;
typedef RESOURCE GMUTEX;

// Result codes of the whole service layer; calls return 0 or the negated code.
enum LINUX_SVC_RETURN_CODES {
  lsSUCCESS = 0,
  lsTIMEOUT = 1,
  lsSEMA_INVALID = 2,
  lsSEMA_OVERRUN = 3,
  lsSEMA_PENDING = 4,
  lsSEMA_DONE = 5,
  lsSEMA_WAIT_CONFLICT = 6,
  lsTASK_INVALID = 7,
  lsTASK_PARAMS = 8,
  lsTASK_MEMORY = 9,
  lsTASK_START = 10,
  lsNO_TIMER = 11,
  lsTIMER_ILLEGAL = 12,
  lsTIMER_UNINIT = 13,
  lsTIMER_INACTIVE = 14,
  lsNO_CLOCK = 15,
  lsQUEUE_INVALID = 16,
  lsQCOND_INVALID = 17,
  lsQUEUE_NO_MEMORY = 18,
  lsQUEUE_FULL = 19,
  lsQUEUE_EMPTY = 20,
  lsMUTEX_INVALID = 21,
  lsMUTEX_BUSY = 22,
  lsMUTEX_NESTED = 23,
  lsMAP_INVALID = 24,
  lsMAP_CROSSED = 25,
  lsMAP_NO_MEMORY = 26,
  lsMAP_NONE_AVAIL = 27,
  lsMBOX_INVALID = 28,
  lsCOUNT = 29,
};
