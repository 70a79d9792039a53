// Chart objects of a lake-chart card: the indexed cell files (point symbols, chart texts, route
// shields, lake and city names, contour-label characters), their records, the enumeration of
// the objects in a rectangle of world units, long texts ("text.bin") and object-type names
// ("objlst.txt"). Every read is bounded by its file; block lengths are checked before they size
// an allocation.
#pragma once

#include <cstdio>

#include "base/types.h"
#include "lakechart/card/cl_grid.h"

constexpr int CL_POINT_RECORD_BYTES = 76;
constexpr int CL_NAME_RECORD_BYTES = 84;
constexpr int CL_TEXT_RECORD_BYTES = 12;
constexpr int CL_CELL_TRAILER_BYTES = 20;
constexpr int CL_MAX_INDEX_FANOUT = 64;

// Object kinds and types.
enum : int { CL_OBJ_SYMBOL = 3, CL_OBJ_TEXT = 4, CL_OBJ_CITY = 11, CL_OBJ_LAKE = 12, CL_OBJ_SHIELD = 13 };

struct PointRec {
  S32 id;
  S16 value;
  S16 extended;
  S16 type;
  S16 x;
  S16 y;
  char text[65];
};

struct NameRec {
  S32 population;
  S16 kind;
  S16 length;
  S16 x;
  S16 y;
  char code[3];
  char text[69];
};

struct TextRec {
  S16 position;  // 0: the first character of a label
  U8 character;
  S16 x;
  S16 y;  // from the cell's top
  S16 fontSize;
  S16 angle;  // tenths of a degree
};

// An object handed to callers (library heap; the caller frees it with cl_free).
struct CL_OBJECT {
  S32 type;
  S32 value;
  S32 size;
  S32 number;
  S32 x;
  S32 y;
  S32 unset[2];
  S32 textLength;
  char text[1];  // textLength characters and a terminator
};

// A cell file open for a walk.
struct CL_CELL_FILE {
  FILE* file;
  long length;
  S32 trailer[5];  // grid id, fan-out, depth, root offset, reserved
  int warned;      // an oversized index node was logged
  char name[40];
};

// One cell's records as read from the file (their words decoded when taken).
struct CL_CELL_BLOCK {
  int cell;
  int count;
  int next;
  int names;  // names handed out from this cell
  MNMXCORL bounds;
  char subFile;
  CL_POINT cursor;
  int recordBytes;
  U8* records;
};

struct CL_CELL_WALK {
  MNMXCORL rect;
  int c0, c1, r0, r1;  // the rectangle's columns and rows on the grid
  int col, row;
  int ended;
};

struct CL_OBJ_ENUM {
  S32 centreX, centreY;
  CL_CELL_FILE cells;
  MNMXCORL rect;
  CL_POINT cursor;
  int grid;
  int cell;
  int kind;
  CL_CELL_WALK walk;
  CL_CELL_BLOCK* block;
};

extern int WantExtendedText;
extern int MinPopulation;
extern int MaxNamesPerTile;
extern MNMXCORL GridCellBounds;

// Record decoders over the bytes of one record.
void DecodePointRec(const U8* bytes, PointRec* r);
void DecodeNameRec(const U8* bytes, NameRec* r);
void DecodeTextRec(const U8* bytes, TextRec* r);
// World position of a record position (1/10000 of the cell, y from its south edge) inside the
// current cell bounds.
CL_POINT ClCellWorldPoint(S32 rx, S32 ry);

// Opens a cell file and reads its trailer; 0 when missing or unreadable.
int ClCellFileOpen(CL_CELL_FILE* c, const char* path);
void ClCellFileClose(CL_CELL_FILE* c);
// Index lookup: the file offset of the records of key (*length their bytes), -1 absent (*next
// the next present key or -1), -2 a damaged block (the enumeration ends).
long ClCellLookup(CL_CELL_FILE* c, S32 key, S32* length, S32* next);
// Makes the grid with the file's grid id the working grid; its index, or -1.
int ClCellFileGrid(const CL_CELL_FILE* c);
// The walk over the cells that meet rect on the working grid; the next cell block, or null.
void ClCellWalkStart(CL_CELL_WALK* w, const MNMXCORL* rect);
CL_CELL_BLOCK* ClCellWalkNext(CL_CELL_WALK* w, CL_CELL_FILE* c, int recordBytes);
void ClCellBlockFree(CL_CELL_BLOCK* b);

int QSVBeginEnumObjects(S32 x, S32 y, double radius, double scale, int kind, CL_OBJ_ENUM** handle);
int QSVEnumNextObject(CL_OBJ_ENUM* handle, CL_OBJECT** record);
int QSVEnumNextName(CL_OBJ_ENUM* handle, CL_OBJECT** record);
void QSVEndEnumObjects(CL_OBJ_ENUM* handle);

// The length of the object's text and a new heap string, or 0. GetObjectText(NULL, NULL)
// closes "text.bin".
int GetObjectText(const PointRec* record, char** text);
// The type name of a symbol from the first 1024 bytes of "objlst.txt", cut to size - 1
// characters and terminated; 1 when found.
int QSVGetObjectNameFromID(int id, char* dst, int size);
int QSVGetNavaidData(const CL_OBJECT* record, S32* x, S32* y, int* value);
int QSVGetChartText(const CL_OBJECT* record, int type, S32* x, S32* y, char* dst, int len);
int QSVGetHighwayShieldData(void);

// Contour-label cells of one sub-file inside the image.
int GetQSVCTextInit(int width, int height, S32 centreX, S32 centreY, double metresPerPixel, CL_POINT* cursor,
                    char subFile);
CL_CELL_BLOCK* GetQSVCTextTile(CL_POINT* cursor);
void GetQSVCTextTerminate(void);
