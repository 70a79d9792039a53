// What the modules of the ports database share: bounded reads of a chart through the engine's
// read hooks, table and record addressing with their checks, the site records and the filters.
// Not for callers outside src/engine/ports.
#pragma once

#include "engine/ch2/ch2_read.h"
#include "engine/ports/bp.h"

// Reads at a chart address (little-endian; a vanished chart escapes with CH2_READ_ESCAPE).
UINT32 BP_u32Byte(SINT chartId, UINT32 address);
UINT32 BP_u32Word(SINT chartId, UINT32 address);
UINT32 BP_u32Long(SINT chartId, UINT32 address);

// TRUE when n bytes at address lie inside the table [begin, end) of a present table.
bool BP_bInside(const INFOTABLE& t, U64 address, U64 n);
// The address of record index (1-based) of a table whose records are at least need bytes long:
// BP_INDEX_OUT_OF_RANGE outside 1..nrecords, BP_ERR_OFFSET when the record leaves the table or
// is shorter than need, BP_ERR_TABLE when the table is absent.
ERRORCODE BP_eRecord(const INFOTABLE& t, SINT index, UINT32 need, UINT32* address);
// begin + offset when a record of n bytes there lies inside the table (and past its header),
// else BP_ERR_OFFSET.
ERRORCODE BP_eOffset(const INFOTABLE& t, UINT32 offset, UINT32 n, UINT32* address);
// Copies the zero-terminated text at address into buf (len bytes, len >= 1), reading no byte
// at or past end; always terminated. Returns the characters copied.
SINT BP_nCopyText(SINT chartId, UINT32 address, UINT32 end, char* buf, SINT len);

// The presence check of the table's own chart.
ERRORCODE BP_ePresence(BPTABLE* table);
// The result of a query after its closing presence check.
ERRORCODE BP_eClose(BPTABLE* table, ERRORCODE result);

// The site of a port code: its header address and the addresses of its records.
struct BP_SITE {
  UINT32 uHeader;    // chart address of the site header
  UINT32 uRecord;    // the site record (flag, icon offsets, services)
};
ERRORCODE BP_eSite(BPTABLE* table, SINT code, BP_SITE* site);
// The header of a header position (from the site table start): BP_ERR_OFFSET off the records.
ERRORCODE BP_eCodeOfPos(const BPTABLE* table, UINT32 pos, SINT* code);
// The position record or the name record of a site.
ERRORCODE BP_ePositionRecord(BPTABLE* table, const BP_SITE& site, UINT32* address);
ERRORCODE BP_eNameRecord(BPTABLE* table, const BP_SITE& site, UINT32* address);
// The site's service list: first entry and count; BP_ERR_SERVICE_LIST when it reaches the end.
ERRORCODE BP_eServiceList(BPTABLE* table, const BP_SITE& site, UINT32* first, SINT* count);
// The flag of a site and its qualifier; TRUE when the table's qualifier filter accepts it.
bool BP_bQualifierAccepts(const BPTABLE* table, SINT qualifier);
// Accepting name record i (0-based): *accepted; errors of class 0 are returned.
ERRORCODE BP_eAcceptName(BPTABLE* table, SINT index, bool* accepted);
// The code of the site behind a name record (0-based) and its main-port header position.
ERRORCODE BP_eNameSite(BPTABLE* table, SINT index, SINT* code, UINT32* mainPos);
// The table of a type: the BPTABLE's own entry, else found in the directory (BP_ERR_TABLE when
// there is none).
ERRORCODE BP_eFindTable(BPTABLE* table, SINT type, INFOTABLE* found);
// The service data table an item points into (through the item-to-table table).
ERRORCODE BP_eServiceTable(BPTABLE* table, SINT item, INFOTABLE* found);
// The parent group of an item (kind 1) or group (other kinds), checked as an index.
ERRORCODE BP_eParent(BPTABLE* table, SINT kind, SINT index, SINT* parent);

inline bool BP_bIsError(ERRORCODE e) { return e < 0x10000000u; }
inline bool BP_bPresent(const INFOTABLE& t) { return t.BeginOfTabAddr != 0; }
