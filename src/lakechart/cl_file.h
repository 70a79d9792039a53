// The card file layer: stdio through the host layer, a read cache keyed by (file slot, offset,
// length) that survives closing and reopening a file, stable slots for short file keys, and
// the little-endian field readers.
#pragma once

#include <cstdio>

#include "base/types.h"

FILE* db_fopen(const char* path, const char* mode);
// Opens for cached reading: the file gets a slot by its key and becomes the current slot.
FILE* db_fopen2(const char* path, const char* mode);
FILE* db_fopen2rb(const char* path);
// Reads through the current slot; the byte count, 0 or negative on failure.
int db_fread(void* buffer, int site, int length, FILE* file);
int db_fread2(void* buffer, int site, int length, FILE* file, int cached);
int db_fseek(FILE* file, long offset, int whence);
long db_ftell(FILE* file);
int db_fclose(FILE* file);
// The length of the file: the current slot's, else the stream's (0 when unknown).
long db_flength(FILE* file);

void InitReadBuffer(int reset);
void ClearReadBuffer(int freeAll, int keepSlot);
// Empties the cache entries and slots (the level change and the abort of a composition).
void ClEmptyReadCache(void);
int BufferedRead(FILE* file, int slot, int length, void* buffer);
U32 GetClockTicks(void);
void SortFileTimes(void);
int FileNotInOrd(int slot);

S16 cl_freadS16(FILE* file);
S32 cl_freadS32(FILE* file);
double cl_freadF64(FILE* file);
int IsByteSwapNeeded(void);
void swap16(void* p);
void swap32(void* p);
void QSVTrace(const char* text);
void QSVErrorTrace(const char* text);

// The file key of a path: the last component with its separator, without extension, cut to
// 9 characters and lower-cased.
void ClFileKey(const char* path, char key[10]);

// Counters of the layer, for the statistics and the tests.
struct CL_FILE_STATS {
  int numopen;        // open attempts
  int nOpenFiles;     // files open now
  int numseek;
  int numreads;
  int totread;        // bytes requested
  int actualRead;     // bytes that went to the file system on a cache miss
  int nInBuffer;      // cache entries in use
  int NumOpenedFiles; // slots in use
  int CurrentOpenFile;
  int READ_BUFFER_SIZE;
};
CL_FILE_STATS ClFileStats(void);
// The slot of a key, or -1.
int ClFileSlotOfKey(const char* key);

extern int Dbug;
extern int ByteSwapNeeded;
extern int READ_BUFFER_SIZE;
