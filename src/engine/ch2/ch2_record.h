// Chart file records: the record cursor and its operations, the presence test of a chart file
// and the map header record.
//
// A chart file is a chain of records: a 16-bit record word (bits 0-5 type, bits 6-7 length
// size code: 0 one byte, 1 two bytes, 2 and 3 four bytes; bits 8-14 flags; bit 15 valid), the
// length, then that many data bytes. Type 0 is a link (a UINT32 offset, 0xFFFFFFFF ends the
// chain) or the end of a list. Every value is little-endian.
#pragma once

#include "engine/ch2/ch2_mapcontext.h"

constexpr UINT32 CH2_PRESENCE_MARK = 0x081273ABu;   // the UINT32 at offset 4 of a chart file
constexpr UINT32 CH2_AERIAL_MARK = 0x1103EF70u;     // the same place in an aerial-photo file
constexpr UINT32 CH2_END_OF_CHAIN = 0xFFFFFFFFu;
constexpr UINT16 CH2_RECORD_VALID = 0x8000u;
constexpr SINT CH2_MAX_OVZ = 14;                    // absolute pixels per grid unit: 2^14
constexpr S32 CH2_MAX_RESOLUTION = 131071;          // the largest grid that can be shifted by 14
constexpr UINT32 CH2_MAP_HEADER_LENGTH = 52;

void SetRecordContext(RECORDCONTEXT2* context, SINT chartId, UINT32 address);
void SetRecordPointer(RECORDCONTEXT2* context, UINT32 address);
void MoveRecordPointer(RECORDCONTEXT2* context, UINT32 n);
void ResetRecordPointer(RECORDCONTEXT2* context);
void SetRecordReadingType(RECORDCONTEXT2* context, SINT type);

// Reads the record head at Address; leaves Address at the first data byte; returns the type.
UINT16 GetRecordTypeAndLength(RECORDCONTEXT2* context);
UINT16 GetNextRecordTypeAndLength(RECORDCONTEXT2* context);
void NextRecord(RECORDCONTEXT2* context);
// The next valid record of the type from Address, following links; 0 when the chain ends or
// returns to a record it has passed.
UINT16 FindRecord(RECORDCONTEXT2* context, UINT16 type);
UINT16 SkipBlockWithinRecord(CHARTCONTEXT2* context);
BOOL IsEndOfRecord(const RECORDCONTEXT2* context);
BOOL NotEndOfRecord(const RECORDCONTEXT2* context);
BOOL IsRecordValid(const RECORDCONTEXT2* context);
BOOL IsRecordDeleted(const RECORDCONTEXT2* context);
// The offset of the record word of the record last read.
UINT32 CH2_ulRecordStart(const RECORDCONTEXT2* context);

ERRORCODE ch2_ChartPresence(SINT chartId);
ERRORCODE ch2_ReadMapHeader(RECORDCONTEXT2* context, SINT mapId, MAPHEADER2* header);
ERRORCODE ch2_GetMapHeader(const MAPCONTEXT2* map, MAPHEADER2* header);
ERRORCODE ch2_SetMapHeader(MAPCONTEXT2* map, const MAPHEADER2* header);
ERRORCODE ch2_ClearMapHeader(MAPCONTEXT2* map);
