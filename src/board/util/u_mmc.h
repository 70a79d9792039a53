// Buffered file I/O for cards: a block buffer between callers and the stdio stream, so that a
// card sees reads and writes in whole blocks (4,096 bytes unless the caller chooses another
// size). Two interfaces: handles opened and closed by this layer (U_MMC_psBufferedOpen …) and
// a command interface over a stream and control the caller owns (U_MMC_bBufferedIO). Paths are
// unit paths; nothing here keeps shared state, every call runs on the caller's thread.
#pragma once

#include <cstdio>

#include "base/types.h"

typedef FILE FS_FILE;
typedef U8 Byte;

constexpr int U_MMC_DEFAULT_BUFFER = 4096;

// Mode flags of a control.
constexpr U8 U_MMC_MODE_READ = 1;
constexpr U8 U_MMC_MODE_WRITE = 2;
constexpr U8 U_MMC_MODE_APPEND = 4;

struct BUFFERED_IO_CONTROL {
  char* pcBuffer;          // the block buffer; null once released
  char* pcCurrentPointer;  // next byte in the buffer
  FS_FILE* pFile;          // the stream
  // Handle API: bytes held in the buffer (unread when reading, waiting when writing).
  // Command API: unread bytes when reading, FREE bytes left when writing.
  int numCount;
  int numBufferSize;
  U8 u8ModeFlags;     // U_MMC_MODE_…
  BOOLEAN bAllocated;  // the buffer belongs to the control
};

struct tag_ACCESS_MODE {
  const char* cMode;
  U8 u8Flags;
};
typedef tag_ACCESS_MODE ACCESS_MODES;

enum BUFFERED_IO_COMMAND {
  INITIALIZE_READ = 1,
  INITIALIZE_WRITE = 2,
  BUFFERED_READ = 3,
  BUFFERED_WRITE = 4,
  CLOSE_READ = 5,
  CLOSE_WRITE = 6,
};

// Handle API. Modes "r", "rb", "w", "wb", "a", "ab"; anything else gives null and opens
// nothing. The buffer is pBuffer (not owned) when given, else allocated; its size is
// nBufferLength, U_MMC_DEFAULT_BUFFER when 0. An append opens with an empty buffer at the end of
// the file. Null when the file cannot be opened (nothing leaks).
BUFFERED_IO_CONTROL* U_MMC_psBufferedOpen(const char* pcName, const char* pcMode, char* pBuffer, int nBufferLength);
// Up to nSize bytes; the bytes delivered (fewer at end of file); 0 without buffer or read flag.
int U_MMC_nBufferedRead(void* pBuffer, int nSize, BUFFERED_IO_CONTROL* p);
// Bytes taken; each full buffer goes out in one write; stops early when that write is short.
// 0 without buffer, without write flag, or for nSize below 1.
int U_MMC_nBufferedWrite(const Byte* pBuffer, int nSize, BUFFERED_IO_CONTROL* p);
// Logical position; -1 when the stream position cannot be read or no mode flag is set.
int U_MMC_nBufferedTell(BUFFERED_IO_CONTROL* p);
// Read mode only: origin 0 (start), 1 (current), 2 (end). 0 on success, -1 otherwise. A target
// inside the block held in the buffer touches no stream; any other reads the aligned block
// that holds it.
int U_MMC_nBufferedSeek(BUFFERED_IO_CONTROL* p, int nOffset, int nOrigin);
// Does nothing; 0.
int U_MMC_nBufferedFlush(void);
// Write mode: writes the buffered bytes first; a short write gives -1 and leaves the control,
// its buffer and the stream open. Then releases everything; the stream's close result. -1 for
// a null control or one without buffer.
int U_MMC_nBufferedClose(BUFFERED_IO_CONTROL* p);

// Command API (the caller opens and closes the stream and owns the control).
BOOLEAN U_MMC_bBufferedIO(BUFFERED_IO_COMMAND eCommand, BUFFERED_IO_CONTROL* pIoControl, char* pData,
                          int numByteCount, FS_FILE* pFile);
