// The chart file block cache: chart files of the cards and of internal flash opened into 472
// numbered slots (the chart id the engine addresses), every read served from one pool of
// 65,536 blocks of 512 bytes shared by all files (least recently used evicted first), the
// links between a chart and its companion files, and the engine's read hooks (ch2_read.h).
//
// A read that cannot be served (the file was closed because its card left, it cannot be read,
// or the read reaches past its end) escapes: the hook releases the cache's lock and throws
// CH2_READ_ESCAPE, which the reading task catches where it began its series of engine calls.
// Only the reading tasks (chart, chart-info, navigation, view, pilot-book, 3D chart and menu)
// own an escape point; tools, tests and fuzz targets declare their thread a reader first.
#pragma once

#include <mutex>

#include "chart/task/t_chart_types.h"
#include "base/types.h"
#include "engine/ch2/ch2_read.h"

constexpr U32 U_CHART_CACHE_BLOCK_BYTES = 512;
constexpr U32 U_CHART_CACHE_BLOCK_COUNT = 65536;
constexpr U32 U_CHART_CACHE_HASH_BUCKETS = 2048;
constexpr U32 U_CHART_CACHE_NO_CHART = 0xFFFFFFFFu;
// Names of up to this many characters are kept in a slot; longer ones are refused.
constexpr U32 U_CHART_CACHE_NAME_CHARS = 255;

enum CHART_DEVICE : U32 {
  DEVICE_NONE = 0,      // slot free, file closed
  DEVICE_NAND0 = 1,     // never opened here
  DEVICE_MMC = 2,       // SD card
  DEVICE_MOVINAND = 3,  // internal flash
};

// Once, before any chart is opened (platform set-up); tests call it to start afresh.
void U_CHART_CACHE_vInit(void);

// Opens a file into the lowest free slot; the chart id, or U_CHART_CACHE_NO_CHART when no slot
// is free, the device is not one of the two, the name is too long or the file does not open.
U32 U_CHART_CACHE_u32OpenChartFile(U32 u32Device, const char* pcPath, CHART_FILETYPE eFileType);
void U_CHART_CACHE_vCloseChartFile(U32 u32ChartId);
void U_CHART_CACHE_vCloseAllChartFiles(void);

// Accessors by chart id (a free slot or an id out of range answers as a slot without a file:
// type none, unit 0, companions -1, no name).
CHART_FILETYPE U_CHART_CACHE_eGetChartFileType(S32 nChartId);
// The SD slot number of a card file (0 for internal flash).
S32 U_CHART_CACHE_s32GetChartDevice(S32 nChartId);
CHART_DEVICE U_CHART_CACHE_eGetDevice(S32 nChartId);
S32 U_CHART_CACHE_s32GetNV2ChartId(S32 nChartId);
S32 U_CHART_CACHE_s32GetBP2ChartId(S32 nChartId);
S32 U_CHART_CACHE_s32GetPPChartId(S32 nChartId);
S32 U_CHART_CACHE_s32GetPSGChartId(S32 nChartId);
S32 U_CHART_CACHE_s32GetAPChartId(S32 nChartId);
// Copies the file name (without folders, at most U_CHART_CACHE_NAME_CHARS characters and the
// terminator) into pcName; FALSE (empty text) for a free slot.
BOOLEAN U_CHART_CACHE_bGetChartFilename(S32 nChartId, char* pcName);

// Links every chart to its companion files (same name up to the first ".", same card) and
// answers whether any open file is a photo file (PP or AP).
BOOLEAN U_CHART_CACHE_bSetupRederudiCharts(void);

// The card folder of the chart's unit, "VENDOR/CHARTS/TOPDOWN/", then the name; a new text freed
// with H_MEMORY_vFree, null when it does not fit or the chart id is not open.
char* U_CHART_CACHE_pComposeAerialPhotoName(S32 nChartId, const char* pcFileName);

// The escape point of the calling task: one per reading task (by task id) and per thread that
// declared itself a reader. Any other caller ends the program through the fatal-error path
// ("Unknown task requested jump buffer.").
struct U_CHART_CACHE_ESCAPE_POINT {
  const char* pcTask;
};
U_CHART_CACHE_ESCAPE_POINT* U_CHART_CACHE_pJumpBuffer(void);
// Declares the calling thread a reader with an escape point of its own (tools, tests, fuzz).
void U_CHART_CACHE_vRegisterReaderThread(void);

// The older ports and tides code's cursor and hooks: each builds a CHARTCONTEXT2, calls the
// ch2_ hook and writes the advanced address back.
typedef struct ch_chartcontext_tag {
  SINT ChartId;
  UINT32 Address;
} CH_CHARTCONTEXT;
void ch_ReadBlock(CH_CHARTCONTEXT* pCursor, UINT32 u32Count, void* pDestination);
UCHAR ch_ReadByte(CH_CHARTCONTEXT* pCursor);
UINT16 ch_ReadWord(CH_CHARTCONTEXT* pCursor);
UINT32 ch_GetChUDblWord(CH_CHARTCONTEXT* pCursor);
UINT32 ch_GetChSDblWord(CH_CHARTCONTEXT* pCursor);

// Readers over bytes already in memory (the tide tables); each advances *ppBytes.
S32 ch_ReadByteCache(const U8** ppBytes);        // sign-extended
S16 ch_ReadWordCache(const U8** ppBytes);        // little-endian, signed
S32 ch_GetChUDblWordCache(const U8** ppBytes);   // (b0 + 256 x signed b1) + 65,536 x (b2 + 256 x signed b3)
S32 ch_GetChSDblWordCache(const U8** ppBytes);   // the same
double ch_ReadFloatCache(const U8** ppBytes);    // IEEE single, little-endian (see the source)

// State for tests and benchmarks.
U32 U_CHART_CACHE_u32FreeBlocks(void);
// The cached block of a file at a block start (TRUE when present).
BOOLEAN U_CHART_CACHE_bIsCached(U32 u32ChartId, U32 u32BlockStart);
BOOLEAN U_CHART_CACHE_bIsLockFree(void);

// The cache's lock. The in-line test takes it before it ends the chart task, so that the task
// is never stopped inside the cache.
extern std::recursive_mutex g_U_CHART_CACHE_mutex;
