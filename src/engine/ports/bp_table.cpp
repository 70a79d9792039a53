// The ports database's tables and sites: the directory, the presence check, site headers and
// records, the qualifier and site-type filters, the name walk and the per-site accessors.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/ports/bp_internal.h"

namespace {

// Both words are tested in bp_ChartPresence, at offsets 4 and 6, and a format 1 chart counts as
// present only when the two match.
constexpr UINT16 FORMAT1_WORD_A = 0x9753;
constexpr UINT16 FORMAT1_WORD_B = 0x8642;
// Offsets stored in a table count from the table's own start, so a valid one is at least 12. A
// smaller one would point into the header, which is why the offset checks below compare against
// this value.
constexpr UINT32 RECORDS = 12;       // records follow the 12-byte table header
constexpr UINT32 SITE_HEADER = 12;   // three offsets
constexpr UINT32 SITE_RECORD = 8;    // flag, icon offsets, service count
constexpr UINT32 INDEX_RECORD = 12;  // position and name index records

// Callers form the sum in 64 bits before passing it in, so the addition of a base and a chart
// offset cannot wrap before it is brought back to a 32-bit address.
UINT32 Clamp(U64 a) { return CH2_ulClampAddress(a); }

// The directory address D and the prefix length E of the table's chart.
ERRORCODE DirectoryBase(BPTABLE* t, SINT chartId, UINT32* d, UINT32* e) {
  // The format picks the way to the directory. Format 1 needs the word 58 at address 0 and takes
  // the address from offset 54, which must not point into those first 58 bytes. Other formats use
  // ulBPTableAddress as it is when the address block is empty, or else step past a length word:
  // with address 1000 and a word of 40 at address 0, D is 1000 + 2 + 40 = 1042.
  if (t->ucChartFormat == 1) {
    if (BP_u32Word(chartId, 0) != 58) return BP_BAD_HEADER;
    const UINT32 at = BP_u32Long(chartId, 54);
    if (at < 58) return BP_BAD_HEADER;
    *d = at;
  } else if (t->sAddressBlock.ulEBEA == t->sAddressBlock.ulEBSA) {
    *d = t->ulBPTableAddress;
  } else {
    *d = Clamp(U64{t->ulBPTableAddress} + 2 + BP_u32Word(chartId, 0));
  }
  *e = 0;
  // In format 3 the mark at D + 4 shows that a prefix stands before the directory, and the word at
  // D is its length. The prefix moves only the directory. The table offsets in it still count from
  // D, so callers must keep the two values apart.
  if (t->ucChartFormat == 3 && BP_u32Long(chartId, Clamp(U64{*d} + 4)) == BP_PRESENCE_MARK) *e = BP_u32Word(chartId, *d);
  return BP_SUCCESS;
}

// The table of a directory entry.
INFOTABLE ReadTable(SINT chartId, UINT32 start, UINT32* type) {
  INFOTABLE it{};
  // The length counts from the table's first byte, header included, so EndOfTabAddr is the first
  // address past the table. A table at 2000 with length 300 ends at 2300. Nothing is checked here,
  // since the record and offset helpers test each access against these bounds.
  const UINT32 length = BP_u32Long(chartId, start);
  *type = BP_u32Word(chartId, Clamp(U64{start} + 4));
  it.BeginOfTabAddr = start;
  it.EndOfTabAddr = Clamp(U64{start} + length);
  it.recordsize = static_cast<SINT>(BP_u32Word(chartId, Clamp(U64{start} + 8)));
  it.nrecords = static_cast<SINT>(BP_u32Word(chartId, Clamp(U64{start} + 10)));
  return it;
}

INFOTABLE* TableOfType(BPTABLE* t, UINT32 type) {
  // Types 3 and 5 have no field in BPTABLE and give null like an unknown type. Callers must test
  // for that: bp_ReadBPTableAddr then stores nothing, and BP_eFindTable turns to the directory on
  // the chart.
  switch (type) {
    case 2: return &t->LangTab;
    case 4: return &t->IconTab;
    case 6: return &t->GroupTab;
    case 7: return &t->ItemTab;
    case 8: return &t->GeoIndTab;
    case 9: return &t->NameIndTab;
    case 10: return &t->SiteDataTab;
    case 11: return &t->ItemToTableTab;
    case 12: return &t->CommonDataTab;
    case 13: return &t->TideStationDataTab;
    case 14: return &t->CurrentStationDataTab;
    case 15: return &t->Bp2Xf2DataTab;
    case 16: return &t->ExternalFileNameDataTab;
    case 17: return &t->FieldDescriptiveTab;
    default: return nullptr;
  }
}

// Reads the flag of a site and converts it.
ERRORCODE SiteQualifier(BPTABLE* t, const BP_SITE& site, UINT32* flag, SINT* qualifier) {
  *flag = BP_u32Word(t->ChartId, site.uRecord);
  // The flag is stored before the conversion, so a caller has the raw bits even when the class is
  // unknown and an error comes back.
  return bp_ConvertSiteQualifier(static_cast<UINT16>(*flag), qualifier);
}

// The opening of a per-site accessor: the tables it needs, presence, the site, its qualifier.
ERRORCODE OpenSite(BPTABLE* t, SINT code, const INFOTABLE* second, BP_SITE* site, SINT* qualifier) {
  // The second table may be null for accessors that need the site table alone. Presence is tested
  // before the first chart read, and any result other than BP_SUCCESS means that site and
  // qualifier must not be used.
  if (!BP_bPresent(t->SiteDataTab) || (second != nullptr && !BP_bPresent(*second))) return BP_ERR_TABLE;
  ERRORCODE e = BP_ePresence(t);
  if (e != BP_SUCCESS) return e;
  if ((e = BP_eSite(t, code, site)) != BP_SUCCESS) return e;
  UINT32 flag = 0;
  return SiteQualifier(t, *site, &flag, qualifier);
}

}  // namespace

// ---- Shared helpers ----

UINT32 BP_u32Byte(SINT chartId, UINT32 address) {
  // A new cursor is built for each read, so reads share no position and can be made in any order.
  CHARTCONTEXT2 c{chartId, address, 0};
  return CH2_ucReadByte(&c);
}
UINT32 BP_u32Word(SINT chartId, UINT32 address) {
  CHARTCONTEXT2 c{chartId, address, 0};
  return CH2_usReadWord(&c);
}
UINT32 BP_u32Long(SINT chartId, UINT32 address) {
  CHARTCONTEXT2 c{chartId, address, 0};
  return CH2_ulReadLong(&c);
}

bool BP_bInside(const INFOTABLE& t, U64 address, U64 n) {
  // The sum is 64 bits wide, so an address near the top of the range cannot wrap and pass. The end
  // is exclusive: in a table from 100 to 200, four bytes at 196 fit and four at 197 do not.
  return BP_bPresent(t) && address >= t.BeginOfTabAddr && address + n <= t.EndOfTabAddr;
}

ERRORCODE BP_eRecord(const INFOTABLE& t, SINT index, UINT32 need, UINT32* address) {
  if (!BP_bPresent(t)) return BP_ERR_TABLE;
  // Record indexes start at 1, as site codes do. Index 0 and an index past nrecords are refused
  // before any address is formed.
  if (index < 1 || index > t.nrecords) return BP_INDEX_OUT_OF_RANGE;
  // The table's own record size sets the step, and need is only the least the caller will read.
  // Records longer than need are therefore still stepped over correctly, while shorter ones would
  // let a read run into the next record.
  if (t.recordsize < 0 || static_cast<UINT32>(t.recordsize) < need) return BP_ERR_OFFSET;
  // With a record size of 12, record 3 starts 12 + 12 * 2 = 36 bytes after the table start.
  const U64 at = U64{t.BeginOfTabAddr} + RECORDS + U64(static_cast<UINT32>(t.recordsize)) * U64(index - 1);
  if (!BP_bInside(t, at, static_cast<UINT32>(t.recordsize))) return BP_ERR_OFFSET;
  *address = static_cast<UINT32>(at);
  return BP_SUCCESS;
}

ERRORCODE BP_eOffset(const INFOTABLE& t, UINT32 offset, UINT32 n, UINT32* address) {
  const U64 at = U64{t.BeginOfTabAddr} + offset;
  // Offset 0, often the sign of an absent entry, fails here too because it is below the 12-byte
  // header. The output address is written only on success.
  if (offset < RECORDS || !BP_bInside(t, at, n)) return BP_ERR_OFFSET;
  *address = static_cast<UINT32>(at);
  return BP_SUCCESS;
}

SINT BP_nCopyText(SINT chartId, UINT32 address, UINT32 end, char* buf, SINT len) {
  if (buf == nullptr || len < 1) return 0;
  SINT n = 0;
  // Bytes are read one at a time because the text may end at a zero, at the end of the table or
  // when the buffer is full, whichever comes first. One place is kept for the closing zero: with
  // len 5, at most 4 characters are copied and 4 is returned.
  while (n < len - 1 && U64{address} + n < end) {
    const char c = static_cast<char>(BP_u32Byte(chartId, address + static_cast<UINT32>(n)));
    if (c == '\0') break;
    buf[n++] = c;
  }
  buf[n] = '\0';
  buf[len - 1] = '\0';
  return n;
}

ERRORCODE BP_ePresence(BPTABLE* table) { return bp_ChartPresence(table, table->ChartId); }

ERRORCODE BP_eClose(BPTABLE* table, ERRORCODE result) {
  // Presence is tested again after the reads, because values read from a chart that has gone
  // meanwhile mean nothing. A failed test replaces the result, even an error. Accessors should
  // therefore return through here once they have read their data.
  const ERRORCODE p = BP_ePresence(table);
  return p == BP_SUCCESS ? result : p;
}

ERRORCODE BP_eSite(BPTABLE* table, SINT code, BP_SITE* site) {
  UINT32 header = 0;
  ERRORCODE e = BP_eRecord(table->SiteDataTab, code, SITE_HEADER, &header);
  if (e != BP_SUCCESS) return e;
  // A site has two parts in the same table. The fixed-size header, found by code, starts with the
  // offset of the site record, and the record holds the flag, the icon offsets and the service
  // list. Both addresses are handed out only when both parts lie in the table.
  const UINT32 offset = BP_u32Long(table->ChartId, header);
  UINT32 record = 0;
  if ((e = BP_eOffset(table->SiteDataTab, offset, SITE_RECORD, &record)) != BP_SUCCESS) return e;
  site->uHeader = header;
  site->uRecord = record;
  return BP_SUCCESS;
}

ERRORCODE BP_eCodeOfPos(const BPTABLE* table, UINT32 pos, SINT* code) {
  const INFOTABLE& s = table->SiteDataTab;
  if (!BP_bPresent(s)) return BP_ERR_TABLE;
  if (s.recordsize < static_cast<SINT>(SITE_HEADER) || pos < RECORDS) return BP_ERR_OFFSET;
  const UINT32 rs = static_cast<UINT32>(s.recordsize);
  // This undoes the arithmetic of BP_eRecord. With 12-byte headers, position 36 gives (36 - 12) /
  // 12 + 1 = 3, while position 40 falls inside a header and is refused.
  if ((pos - RECORDS) % rs != 0) return BP_ERR_OFFSET;
  const U64 c = U64{(pos - RECORDS) / rs} + 1;
  if (c > static_cast<U64>(s.nrecords)) return BP_ERR_OFFSET;
  *code = static_cast<SINT>(c);
  return BP_SUCCESS;
}

ERRORCODE BP_ePositionRecord(BPTABLE* table, const BP_SITE& site, UINT32* address) {
  // The second long of the site header is an offset from the start of the position table, not of
  // the site table. The third long points into the name table in the same way.
  const UINT32 offset = BP_u32Long(table->ChartId, site.uHeader + 4);
  return BP_eOffset(table->GeoIndTab, offset, INDEX_RECORD, address);
}

ERRORCODE BP_eNameRecord(BPTABLE* table, const BP_SITE& site, UINT32* address) {
  const UINT32 offset = BP_u32Long(table->ChartId, site.uHeader + 8);
  return BP_eOffset(table->NameIndTab, offset, INDEX_RECORD, address);
}

ERRORCODE BP_eServiceList(BPTABLE* table, const BP_SITE& site, UINT32* first, SINT* count) {
  const UINT32 n = BP_u32Word(table->ChartId, site.uRecord + 6);
  const U64 start = U64{site.uRecord} + SITE_RECORD;
  *first = static_cast<UINT32>(start);
  *count = 0;
  if (n == 0) return BP_SUCCESS;
  // Entries of 6 bytes follow the 8-byte site record directly. For a record at 500 with 4 entries
  // the list runs from 508 to 532, and 532 must be below the table end. The count stays 0 when
  // this fails.
  if (start + 6 * U64{n} >= table->SiteDataTab.EndOfTabAddr) return BP_ERR_SERVICE_LIST;
  *count = static_cast<SINT>(n);
  return BP_SUCCESS;
}

bool BP_bQualifierAccepts(const BPTABLE* table, SINT qualifier) {
  // GENERIC_SITE lets every site through; any other filter value must equal the site's qualifier
  // exactly.
  return table->SiteQual == GENERIC_SITE || static_cast<SINT>(table->SiteQual) == qualifier;
}

ERRORCODE BP_eNameSite(BPTABLE* table, SINT index, SINT* code, UINT32* mainPos) {
  UINT32 rec = 0;
  // Name walk indexes start at 0 but records at 1, hence the added 1. The name record holds the
  // text offset, the main port's header position and the site's header position, in that order.
  // The two positions become codes through BP_eCodeOfPos.
  ERRORCODE e = BP_eRecord(table->NameIndTab, index + 1, INDEX_RECORD, &rec);
  if (e != BP_SUCCESS) return e == BP_INDEX_OUT_OF_RANGE ? BP_ERR_OFFSET : e;
  if (mainPos != nullptr) *mainPos = BP_u32Long(table->ChartId, rec + 4);
  return BP_eCodeOfPos(table, BP_u32Long(table->ChartId, rec + 8), code);
}

ERRORCODE BP_eAcceptName(BPTABLE* table, SINT index, bool* accepted) {
  *accepted = false;
  SINT code = 0, qualifier = 0;
  // The cheap tests come first: the qualifier needs only the site's flag, while the type filter
  // may have to look up the main port. A site that a filter turns away returns BP_SUCCESS with
  // accepted false, so the walks go on past it.
  ERRORCODE e = BP_eNameSite(table, index, &code, nullptr);
  if (e != BP_SUCCESS) return e;
  BP_SITE site{};
  if ((e = BP_eSite(table, code, &site)) != BP_SUCCESS) return BP_bIsError(e) ? e : BP_ERR_OFFSET;
  UINT32 flag = 0;
  if ((e = SiteQualifier(table, site, &flag, &qualifier)) != BP_SUCCESS) return e;
  if (!BP_bQualifierAccepts(table, qualifier)) return BP_SUCCESS;
  SINT selected = 0;
  e = bp_SelectSiteByType(table, code, &selected);
  if (BP_bIsError(e)) return e;
  *accepted = selected != 0;
  return BP_SUCCESS;
}

// ---- Table set-up ----

ERRORCODE bp_ResetBPTable(BPTABLE* table) {
  table->ChartId = -1;
  table->SiteQual = VOID_QUALIFIER;
  table->SiteType = ALL_SITES;
  table->WalkNameInd = WALKINFOTABLE{};
  for (INFOTABLE* t : {&table->BPDirTab, &table->LangTab, &table->IconTab, &table->ItemTab, &table->GroupTab,
                       &table->GeoIndTab, &table->NameIndTab, &table->SiteDataTab, &table->TokenTab,
                       &table->IconDataTab, &table->ItemToTableTab, &table->CommonDataTab})
    *t = INFOTABLE{};
  // Format and address go back to defaults here, so bp_SetBluePagesStatus has to come after a
  // reset and before bp_ReadBPTableAddr if the chart needs other values.
  table->ucChartFormat = 2;
  table->ulBPTableAddress = 0;
  table->sAddressBlock = BP_ADDRESSBLOCK{};
  table->HarmonicInfoTable.LocalTimeOffset = 0;
  table->HarmonicInfoTable.MagneticVariation = 0.0;
  return BP_SUCCESS;
}

ERRORCODE bp_SetBluePagesStatus(BPTABLE* table, SINT format, UINT32 address) {
  table->ucChartFormat = static_cast<UCHAR>(format);
  table->ulBPTableAddress = address;
  return BP_SUCCESS;
}

SINT bp_GetChartFormat(const BPTABLE* table) { return table->ucChartFormat; }

ERRORCODE bp_ChartPresence(BPTABLE* table, SINT chartId) {
  switch (table->ucChartFormat) {
    // Format 3 answers without reading the chart, so BP_ePresence and BP_eClose cannot fail for
    // it.
    case 3: return BP_SUCCESS;
    case 1:
      return BP_u32Word(chartId, 4) == FORMAT1_WORD_A && BP_u32Word(chartId, 6) == FORMAT1_WORD_B ? BP_SUCCESS
                                                                                                 : BP_NOT_PRESENT;
    default: return BP_u32Long(chartId, 4) == BP_PRESENCE_MARK ? BP_SUCCESS : BP_NOT_PRESENT;
  }
}

ERRORCODE bp_ReadBPTableAddr(BPTABLE* table, SINT chartId) {
  // Presence and the directory address are settled before the table is touched, so a failure up to
  // that point leaves the previous reading in place. After it the old tables are gone, whatever
  // the result.
  ERRORCODE e = bp_ChartPresence(table, chartId);
  if (e != BP_SUCCESS) return e;
  UINT32 d = 0, skip = 0;
  if ((e = DirectoryBase(table, chartId, &d, &skip)) != BP_SUCCESS) return e;
  table->ChartId = chartId;
  // Each reading sets the qualifier filter back to PORT but keeps SiteType as it was.
  table->SiteQual = PORT;
  table->WalkNameInd = WALKINFOTABLE{};
  table->BPDirTab = INFOTABLE{};
  table->BPDirTab.BeginOfTabAddr = d;
  // Every table of an earlier reading goes, also those of the types 15 to 17: an address left
  // from another chart would be followed into this one.
  for (UINT32 type = 2; type <= 17; type++) {
    if (INFOTABLE* t = TableOfType(table, type)) *t = INFOTABLE{};
  }
  table->TokenTab = table->IconDataTab = INFOTABLE{};
  const UINT32 dir = Clamp(U64{d} + skip);
  const UINT32 count = BP_u32Word(chartId, Clamp(U64{dir} + 10));
  // Types 2 to 10 must all be there, which is nine tables, so a directory of eight entries or
  // fewer cannot be complete.
  if (count <= 8) return BP_eClose(table, BP_ERR_DIRECTORY);
  bool seen[18] = {};
  for (UINT32 i = 0; i < count; i++) {
    const UINT32 start = Clamp(U64{d} + BP_u32Long(chartId, Clamp(U64{dir} + 12 + 4 * U64{i})));
    UINT32 type = 0;
    const INFOTABLE it = ReadTable(chartId, start, &type);
    if (type < 18) seen[type] = true;
    // If a type occurs twice, the later entry is kept. Types without a field are still marked as
    // seen, because the check below asks for 3 and 5 as well.
    if (INFOTABLE* t = TableOfType(table, type)) *t = it;
  }
  bool all = true;
  for (UINT32 type = 2; type <= 9; type++) all = all && seen[type];
  return BP_eClose(table, all && seen[10] ? BP_SUCCESS : BP_ERR_DIRECTORY);
}

ERRORCODE bp_GetTableAddr(BPTABLE* table, SINT type, UINT32* address, SINT chartId) {
  *address = 0;
  ERRORCODE e = bp_ChartPresence(table, chartId);
  if (e != BP_SUCCESS) return e;
  UINT32 d = 0, skip = 0;
  if ((e = DirectoryBase(table, chartId, &d, &skip)) != BP_SUCCESS) return e;
  const UINT32 dir = Clamp(U64{d} + skip);
  const UINT32 count = BP_u32Word(chartId, Clamp(U64{dir} + 10));
  if (count <= 8) return BP_ERR_DIRECTORY;
  // The chart's directory is searched directly, without using or changing the tables stored in
  // BPTABLE. The first entry of the type wins, and address stays 0 when there is none.
  for (UINT32 i = 0; i < count; i++) {
    const UINT32 start = Clamp(U64{d} + BP_u32Long(chartId, Clamp(U64{dir} + 12 + 4 * U64{i})));
    if (static_cast<SINT>(BP_u32Word(chartId, Clamp(U64{start} + 4))) == type) {
      *address = start;
      return bp_ChartPresence(table, chartId);
    }
  }
  return BP_ERR_TABLE;
}

ERRORCODE bp_ItemToDataPresence(const BPTABLE* table) {
  return BP_bPresent(table->ItemToTableTab) ? BP_SUCCESS : BP_NO_ITEM_TO_TABLE;
}

// ---- Filters and the name walk ----

ERRORCODE bp_SetNameNextIdx(BPTABLE* table, SINT index, WALKINFOTABLE* walk) {
  WALKINFOTABLE* w = walk != nullptr ? walk : &table->WalkNameInd;
  const SINT n = table->NameIndTab.nrecords;
  // The search starts after index, and -1 or less starts at the first name. If no later name
  // passes the filters, NextIdx falls back to FirstIdx, so the caller finds the end by comparing
  // indexes and not from the result.
  for (SINT i = index < -1 ? 0 : index + 1; i < n; i++) {
    bool accepted = false;
    const ERRORCODE e = BP_eAcceptName(table, i, &accepted);
    if (BP_bIsError(e)) return e;
    if (accepted) {
      w->NextIdx = i;
      return BP_SUCCESS;
    }
  }
  w->NextIdx = w->FirstIdx;
  return BP_SUCCESS;
}

ERRORCODE bp_SetNamePrevIdx(BPTABLE* table, SINT index, WALKINFOTABLE* walk) {
  WALKINFOTABLE* w = walk != nullptr ? walk : &table->WalkNameInd;
  const SINT n = table->NameIndTab.nrecords;
  // An index past the table is pulled back to nrecords, so passing nrecords starts at the last
  // name. When nothing earlier passes, PrevIdx becomes LastIdx.
  for (SINT i = (index > n ? n : index) - 1; i >= 0; i--) {
    bool accepted = false;
    const ERRORCODE e = BP_eAcceptName(table, i, &accepted);
    if (BP_bIsError(e)) return e;
    if (accepted) {
      w->PrevIdx = i;
      return BP_SUCCESS;
    }
  }
  w->PrevIdx = w->LastIdx;
  return BP_SUCCESS;
}

ERRORCODE bp_SetSiteFilters(BPTABLE* table, SITE_QUALIFIER qualifier, SITE_TYPE type, WALKINFOTABLE* walk) {
  if (!BP_bPresent(table->SiteDataTab) || !BP_bPresent(table->NameIndTab)) return BP_NO_TABLE;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  // The filters go into the table before the searches, because BP_eAcceptName reads them from
  // there. They stay set even when a search then fails.
  table->SiteQual = qualifier;
  table->SiteType = type;
  WALKINFOTABLE* w = walk != nullptr ? walk : &table->WalkNameInd;
  if (walk != nullptr) *walk = WALKINFOTABLE{};
  // Searching backwards from the end finds the last accepted name, which becomes LastIdx. The
  // forward search from -1 then gives FirstIdx in the same way.
  e = bp_SetNamePrevIdx(table, table->NameIndTab.nrecords, w);
  if (BP_bIsError(e)) return e;
  w->LastIdx = w->PrevIdx;
  if (w->LastIdx <= 0) return BP_eClose(table, e);
  e = bp_SetNameNextIdx(table, -1, w);
  if (e == BP_SUCCESS) w->FirstIdx = w->NextIdx;
  return BP_eClose(table, e);
}

ERRORCODE bp_SetFilterQualifier(BPTABLE* table, SITE_QUALIFIER qualifier) {
  // The walk is cleared first because a search that finds nothing falls back on LastIdx, which
  // would still belong to the old filter.
  table->WalkNameInd = WALKINFOTABLE{};
  return bp_SetSiteFilters(table, qualifier, table->SiteType, nullptr);
}

ERRORCODE bp_SelectSiteByType(BPTABLE* table, SINT code, SINT* selected) {
  *selected = 0;
  if (table->SiteType == ALL_SITES) {
    *selected = 1;
    return BP_SUCCESS;
  }
  SINT main = 0;
  const ERRORCODE e = bp_GetMainPort(table, code, &main);
  if (BP_bIsError(e)) return e;
  // BP_NO_MAIN_PORT is an answer here: it makes the site a primary one. For the other type the
  // code must also be nonzero, since main keeps its 0 when bp_GetMainPort stops before finding a
  // port.
  if (table->SiteType == PRIMARY_SITES) *selected = e == BP_NO_MAIN_PORT ? 1 : 0;
  else *selected = e != BP_NO_MAIN_PORT && main != 0 ? 1 : 0;
  return e;
}

// ---- Per-site accessors ----

ERRORCODE bp_GetPortHeaderPos(BPTABLE* table, SINT code, SINT* pos) {
  if (code < 1 || code > table->SiteDataTab.nrecords) return BP_INDEX_OUT_OF_RANGE;
  // The position is relative to the table start and comes from arithmetic alone, without a chart
  // read. It is the form that bp_CalcPortCode takes back: code 3 with 12-byte headers gives 36.
  const U64 p = RECORDS + U64(static_cast<UINT32>(table->SiteDataTab.recordsize)) * U64(code - 1);
  if (p > 0x7FFFFFFFu) return BP_ERR_OFFSET;
  *pos = static_cast<SINT>(p);
  return BP_SUCCESS;
}

ERRORCODE bp_CalcPortCode(BPTABLE* table, UINT32 pos, SINT* code, SINT* qualifier) {
  SINT c = 0;
  ERRORCODE e = BP_eCodeOfPos(table, pos, &c);
  if (e != BP_SUCCESS) return e;
  *code = c;
  // Without a qualifier pointer no chart data is needed. With one, code has already been written
  // and stays valid even if reading the qualifier fails.
  if (qualifier == nullptr) return BP_SUCCESS;
  BP_SITE site{};
  if ((e = BP_eSite(table, c, &site)) != BP_SUCCESS) return BP_bIsError(e) ? e : BP_ERR_OFFSET;
  UINT32 flag = 0;
  return SiteQualifier(table, site, &flag, qualifier);
}

ERRORCODE bp_ConvertSiteQualifier(UINT16 flag, SINT* qualifier) {
  // Bits 5 to 11 hold the class, and the low five bits, used by bp_GetMaxSiteRange, are masked
  // off. A flag of 0x325 has class 0x320 and gives CURRENT_STATION.
  switch (flag & 0xFE0u) {
    case 0x000: *qualifier = PORT; break;
    case 0x020: *qualifier = POINT_OF_INTEREST; break;
    case 0x040: *qualifier = TOWN; break;
    case 0x120: *qualifier = LAKE_POND; break;
    case 0x220: *qualifier = TIDE_STATION; break;
    case 0x320: *qualifier = CURRENT_STATION; break;
    case 0x420: *qualifier = HUT; break;
    case 0x520: *qualifier = STARTING_POINT; break;
    case 0x620: *qualifier = RESORT; break;
    case 0x720: *qualifier = PARK; break;
    default: *qualifier = VOID_QUALIFIER; return BP_ERR_SITE_CLASS;
  }
  return BP_SUCCESS;
}

ERRORCODE bp_GetPortFlag(BPTABLE* table, SINT code, UINT32* flag) {
  if (!BP_bPresent(table->SiteDataTab)) return BP_NO_TABLE;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  BP_SITE site{};
  if ((e = BP_eSite(table, code, &site)) != BP_SUCCESS) return e;
  *flag = BP_u32Word(table->ChartId, site.uRecord);
  const UINT32 cls = *flag & 0xFE0u;
  bool accepted = true;
  // Just these three qualifiers filter here; under any other setting each site passes. The flag is
  // filled in for BP_FILTERED too, which bp_GetSiteQualifier relies on.
  if (table->SiteQual == POINT_OF_INTEREST) accepted = cls == 0x020;
  else if (table->SiteQual == TOWN) accepted = cls == 0x040;
  else if (table->SiteQual == PORT) accepted = cls == 0x000;
  return BP_eClose(table, accepted ? BP_SUCCESS : BP_FILTERED);
}

ERRORCODE bp_GetSiteQualifier(BPTABLE* table, SINT code, SINT* qualifier) {
  UINT32 flag = 0;
  ERRORCODE e = bp_GetPortFlag(table, code, &flag);
  // These results mean that no flag was read. BP_FILTERED is let through on purpose, since the
  // full qualifier test at the end decides anew.
  if (BP_bIsError(e) || e == BP_NOT_PRESENT || e == BP_NO_TABLE || e == BP_INDEX_OUT_OF_RANGE) return e;
  SINT q = 0;
  if ((e = bp_ConvertSiteQualifier(static_cast<UINT16>(flag), &q)) != BP_SUCCESS) {
    *qualifier = 0;
    return e;
  }
  *qualifier = q;
  return BP_eClose(table, BP_bQualifierAccepts(table, q) ? BP_SUCCESS : BP_FILTERED);
}

ERRORCODE bp_GetPortCoord(BPTABLE* table, SINT code, SLONG xy[2]) {
  BP_SITE site{};
  SINT q = 0;
  ERRORCODE e = OpenSite(table, code, &table->GeoIndTab, &site, &q);
  if (e != BP_SUCCESS) return e;
  UINT32 rec = 0;
  if ((e = BP_ePositionRecord(table, site, &rec)) != BP_SUCCESS) return e;
  // Coordinates are signed 32-bit values, so the raw long is cast before it is widened. They are
  // written before the filter is applied, and BP_FILTERED therefore still comes with a valid
  // position.
  xy[0] = static_cast<S32>(BP_u32Long(table->ChartId, rec));
  xy[1] = static_cast<S32>(BP_u32Long(table->ChartId, rec + 4));
  return BP_eClose(table, BP_bQualifierAccepts(table, q) ? BP_SUCCESS : BP_FILTERED);
}

ERRORCODE bp_GetPortIconCoord(BPTABLE* table, SINT code, SLONG xy[2]) {
  SLONG at[2] = {};
  const ERRORCODE e = bp_GetPortCoord(table, code, at);
  if (BP_bIsError(e) || (e != BP_SUCCESS && e != BP_FILTERED)) return e;
  BP_SITE site{};
  const ERRORCODE s = BP_eSite(table, code, &site);
  if (s != BP_SUCCESS) return s;
  // The icon offsets are signed words added to the site position: an x of 1000 with the word
  // 0xFFF6, which is -10, gives 990. A filtered site gets its icon position as well, and
  // BP_FILTERED is passed on.
  xy[0] = at[0] + static_cast<S16>(BP_u32Word(table->ChartId, site.uRecord + 2));
  xy[1] = at[1] + static_cast<S16>(BP_u32Word(table->ChartId, site.uRecord + 4));
  return BP_eClose(table, e);
}

ERRORCODE bp_GetPortName(BPTABLE* table, SINT code, char* buf, SINT len) {
  BP_SITE site{};
  SINT q = 0;
  ERRORCODE e = OpenSite(table, code, &table->NameIndTab, &site, &q);
  if (e != BP_SUCCESS) return e;
  UINT32 rec = 0, text = 0;
  if ((e = BP_eNameRecord(table, site, &rec)) != BP_SUCCESS) return e;
  // The text lies in the name table itself, at an offset from that table's start, and copying
  // stops at the table end if no zero comes first.
  if ((e = BP_eOffset(table->NameIndTab, BP_u32Long(table->ChartId, rec), 1, &text)) != BP_SUCCESS) return e;
  BP_nCopyText(table->ChartId, text, table->NameIndTab.EndOfTabAddr, buf, len);
  return BP_eClose(table, BP_bQualifierAccepts(table, q) ? BP_SUCCESS : BP_FILTERED);
}

ERRORCODE bp_GetMainPort(BPTABLE* table, SINT code, SINT* mainCode) {
  BP_SITE site{};
  SINT q = 0;
  ERRORCODE e = OpenSite(table, code, &table->NameIndTab, &site, &q);
  if (e != BP_SUCCESS) return e;
  UINT32 rec = 0;
  if ((e = BP_eNameRecord(table, site, &rec)) != BP_SUCCESS) return e;
  const UINT32 mainPos = BP_u32Long(table->ChartId, rec + 4);
  // Position 0 marks a site without a main port, and mainCode is left unwritten. The filter at the
  // end looks at the site's own qualifier, not at that of its main port.
  if (mainPos == 0) return BP_eClose(table, BP_NO_MAIN_PORT);
  SINT m = 0;
  if ((e = BP_eCodeOfPos(table, mainPos, &m)) != BP_SUCCESS) return e;
  *mainCode = m;
  return BP_eClose(table, BP_bQualifierAccepts(table, q) ? BP_SUCCESS : BP_FILTERED);
}

ERRORCODE bp_GetPortNumItems(BPTABLE* table, SINT code, SINT* n) {
  BP_SITE site{};
  SINT q = 0;
  const ERRORCODE e = OpenSite(table, code, nullptr, &site, &q);
  if (e != BP_SUCCESS) return e;
  *n = static_cast<SINT>(BP_u32Word(table->ChartId, site.uRecord + 6));
  return BP_eClose(table, BP_bQualifierAccepts(table, q) ? BP_SUCCESS : BP_FILTERED);
}

ERRORCODE bp_GetPortsNumber(BPTABLE* table, SINT* n) {
  *n = 0;
  if (!BP_bPresent(table->SiteDataTab)) return BP_NO_TABLE;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  // Both filters apply to the count. An error ends the loop at once, so n is then only the number
  // counted so far.
  for (SINT code = 1; code <= table->SiteDataTab.nrecords; code++) {
    BP_SITE site{};
    if ((e = BP_eSite(table, code, &site)) != BP_SUCCESS) return e;
    SINT q = 0;
    UINT32 flag = 0;
    if ((e = SiteQualifier(table, site, &flag, &q)) != BP_SUCCESS) return e;
    if (!BP_bQualifierAccepts(table, q)) continue;
    SINT selected = 0;
    e = bp_SelectSiteByType(table, code, &selected);
    if (BP_bIsError(e)) return e;
    if (selected) ++*n;
  }
  return BP_eClose(table, BP_SUCCESS);
}

ERRORCODE bp_GetMaxSiteRange(BPTABLE* table, FLOAT* range, SINT all) {
  *range = 0.0;
  if (!BP_bPresent(table->SiteDataTab)) return BP_NO_TABLE;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  for (SINT code = 1; code <= table->SiteDataTab.nrecords; code++) {
    BP_SITE site{};
    if ((e = BP_eSite(table, code, &site)) != BP_SUCCESS) return e;
    SINT q = 0;
    UINT32 flag = 0;
    if ((e = SiteQualifier(table, site, &flag, &q)) != BP_SUCCESS) return e;
    // The low five bits of the flag code the range as 2 to the power r - 4: r = 4 gives 1, r = 6
    // gives 4 and r = 1 gives 0.125. Zero means no range and is skipped. A nonzero all switches
    // off the qualifier filter, and the type filter plays no part.
    const UINT32 r = flag & 0x1Fu;
    if (r == 0 || (!all && !BP_bQualifierAccepts(table, q))) continue;
    const FLOAT v = std::ldexp(1.0, static_cast<int>(r) - 4);
    if (v > *range) *range = v;
  }
  return BP_eClose(table, BP_SUCCESS);
}

ERRORCODE bp_GetMaxIconsRange(BPTABLE* table, FLOAT* range) { return bp_GetMaxSiteRange(table, range, 0); }

ERRORCODE BP_eFindTable(BPTABLE* table, SINT type, INFOTABLE* found) {
  *found = INFOTABLE{};
  // Types with a field in BPTABLE are answered from the stored table, and an absent one is an
  // error without a new search. The rest, such as 3, 5 or service types above 17, are looked up in
  // the chart's directory.
  if (type >= 0 && type <= 17) {
    if (INFOTABLE* t = TableOfType(table, static_cast<UINT32>(type))) {
      *found = *t;
      return BP_bPresent(*t) ? BP_SUCCESS : BP_ERR_TABLE;
    }
  }
  UINT32 start = 0;
  const ERRORCODE e = bp_GetTableAddr(table, type, &start, table->ChartId);
  if (e != BP_SUCCESS) return BP_bIsError(e) ? e : e;
  UINT32 t = 0;
  *found = ReadTable(table->ChartId, start, &t);
  return BP_SUCCESS;
}
