// The chart reader's access to chart file bytes. The engine never opens files: every byte comes
// through four read hooks, addressed by a chart file id and a byte offset. The hooks sit in a
// seam table so that tests, tools and fuzz targets can serve charts from memory; by default
// the host's hooks (the chart file block cache) answer.
//
// A hook that cannot deliver (the file was closed because its card left, it cannot be read, or
// the read reaches past its end) does not return: it throws CH2_READ_ESCAPE. The engine holds
// no lock and owns no memory across a read, so the exception unwinds cleanly to the caller,
// which abandons the whole engine operation.
#pragma once

#include "engine/engine_types.h"

// The position of a reader in one chart file.
typedef struct tag_chartcontext2 {
  SINT ChartId;         // the host's chart file id
  UINT32 Address;       // offset of the next byte; every hook call advances it
  SINT ReadingType;     // 0 directories and headers, 2 layers, 3 features, 4 coordinate chains
} CHARTCONTEXT2;

// Thrown by a read hook that cannot deliver the bytes asked for.
struct CH2_READ_ESCAPE {
  SINT iChartId;      // the file read
  UINT32 ulAddress;   // the offset at which the read was attempted
};

// The read hooks: a byte, a little-endian 16-bit and 32-bit value, and a block of bytes. Each
// advances the context's Address by the bytes read.
typedef struct ch2_read_hooks_tag {
  UCHAR (*ch2_ReadByte)(CHARTCONTEXT2* context);
  UINT16 (*ch2_ReadWord)(CHARTCONTEXT2* context);
  UINT32 (*ch2_ReadLong)(CHARTCONTEXT2* context);
  void (*ch2_ReadBlock)(void* destination, UINT32 count, CHARTCONTEXT2* context);
  // TRUE when the image file of an aerial photo exists on the chart's card.
  BOOL (*ap_CheckFile)(SINT chartId, const char* name);
} CH2_READ_HOOKS;

// The host's hooks (the chart file block cache).
UCHAR ch2_ReadByte(CHARTCONTEXT2* context);
UINT16 ch2_ReadWord(CHARTCONTEXT2* context);
UINT32 ch2_ReadLong(CHARTCONTEXT2* context);
void ch2_ReadBlock(void* destination, UINT32 count, CHARTCONTEXT2* context);
BOOL ap_CheckFile(SINT chartId, const char* name);

// Installs a table of hooks; null goes back to the host's hooks. The table must outlive its use.
void CH2_vSetReadHooks(const CH2_READ_HOOKS* hooks);

// The engine's reads, through the installed hooks.
UCHAR CH2_ucReadByte(CHARTCONTEXT2* context);
UINT16 CH2_usReadWord(CHARTCONTEXT2* context);
UINT32 CH2_ulReadLong(CHARTCONTEXT2* context);
void CH2_vReadBlock(void* destination, UINT32 count, CHARTCONTEXT2* context);
// The file test through the installed hooks (FALSE when the table has none).
BOOL CH2_bCheckFile(SINT chartId, const char* name);

// Offsets are formed in 64 bits; one that would pass 0xFFFFFFFF is held there, an offset no
// chart file reaches, so every read from it escapes instead of wrapping to the file's start.
constexpr UINT32 CH2_ADDRESS_LIMIT = 0xFFFFFFFFu;
inline UINT32 CH2_ulClampAddress(U64 address) {
  return address > CH2_ADDRESS_LIMIT ? CH2_ADDRESS_LIMIT : static_cast<UINT32>(address);
}
