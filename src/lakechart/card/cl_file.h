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
// Makes slot the current file (-1: none, the next reads go to the stream itself, uncached).
void ClFileSelectSlot(int slot);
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

// A little-endian 32-bit field.
S32 ClLe32(const U8* p);
// a / b rounded toward minus infinity (columns and rows west or south of a grid), held to S32.
S32 ClFloorDiv(long long a, S32 b);

// A multi-level cell index over a card file, shared by the image sub-files and the object cell
// files: `depth` levels of nodes of `pairs` {32-bit key, 32-bit offset} from `root` (a node's
// first `scan` pairs are looked at), then blocks {32-bit key, 32-bit length, bytes} in
// increasing key order up to `dataEnd` (where the file's trailer starts).
constexpr int CL_CELL_INDEX_MAX_PAIRS = 65;
struct CL_CELL_INDEX {
  FILE* file;
  long fileLength;
  long dataEnd;
  long root;
  int depth;
  int pairs;      // 1 .. CL_CELL_INDEX_MAX_PAIRS
  int scan;       // 1 .. pairs
  int nodeSite;   // db_fread sites of the nodes and block headers
  int blockSite;
};
// Reads length bytes at offset of the index's file; false outside the file or on a short read.
bool ClCellIndexRead(const CL_CELL_INDEX* x, long offset, void* buffer, int length, int site);
// The index lookup of key: the file offset of its block's bytes (*length their count); -1 absent
// (*next the next key the file holds, or -1), -2 a block that runs past the data area. node
// receives each node read (pairs x 8 bytes).
long ClCellIndexFind(const CL_CELL_INDEX* x, S32 key, S32* length, S32* next, U8* node);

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
  int maxopentime;    // milliseconds; the times stay 0 while Dbug is off
  int maxseektime;
  int totreadtime;
};
CL_FILE_STATS ClFileStats(void);
constexpr int CL_READ_SITES = 36;
// Reads and their time per call site (site below CL_READ_SITES; 0 for any other).
int ClFileSiteReads(int site);
int ClFileSiteTime(int site);
// The k-th (0 .. 7) slowest file as SortFileTimes last ranked them: its key, bytes read and
// read time; false when that place holds no file.
bool ClFileSlowest(int k, char key[10], int* bytes, int* time);
// Clears the counters of opens, seeks, reads and times (a composition starts afresh); the
// cache and the slots stay.
void ClFileResetStats(void);
// The slot of a key, or -1.
int ClFileSlotOfKey(const char* key);

extern int Dbug;
extern int ByteSwapNeeded;
extern int READ_BUFFER_SIZE;
