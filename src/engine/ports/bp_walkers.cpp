// The ports database's walkers over special service data: a site's external file names, its
// extended (S-57 coded) entity lists, and its other-data fields decoded one value at a time.
#include <algorithm>
#include <cstring>

#include "engine/ports/bp_internal.h"
#include "engine/nv/ut_string.h"

namespace {

// An entry is a word with the item id, followed by a long with the offset of the site's data in
// that item's table.
constexpr UINT32 SERVICE_ENTRY = 6;
constexpr UINT32 FIELD_HEAD = 5;      // type, subtype, name token, count
constexpr SINT NAME_CHARS = BP_TEXT_BYTES - 1;

// Reads of the walk's data and descriptor cursors; FALSE when the bytes leave their section.
bool DataHas(const BP_OTHER_DATA* w, U64 n) { return U64{w->DataNext} + n <= w->DataEnd; }
bool DescHas(const BP_OTHER_DATA* w, U64 n) { return U64{w->DescNext} + n <= w->DescEnd; }

// The token language 1 for a while (the other-data search compares names in it).
struct LanguageOne {
  BPTABLE* table;
  INFOTABLE saved;
  explicit LanguageOne(BPTABLE* t) : table(t), saved(t->TokenTab) { bp_SetLanguage(t, 1); }
  void Restore() { table->TokenTab = saved; }
  ~LanguageOne() { table->TokenTab = saved; }
};

}  // namespace

// ---- External file names ----

ERRORCODE bp_GetExtFileName(BPTABLE* table, UINT32 indexOrOffset, UCHAR* name, SINT isOffset) {
  // The name is emptied first, so every failure leaves an empty string. The caller's buffer must
  // hold BP_TEXT_BYTES bytes, the closing zero included.
  name[0] = 0;
  const ERRORCODE p = bp_ItemToDataPresence(table);
  if (p != BP_SUCCESS) return p;
  const INFOTABLE& t = table->ExternalFileNameDataTab;
  if (!BP_bPresent(t)) return BP_ERR_TABLE;
  UINT32 rec = 0;
  if (isOffset) {
    if (BP_eOffset(t, indexOrOffset, 4, &rec) != BP_SUCCESS) return 0x0001000Cu;
  } else {
    // The index counts from 1. It is capped before the cast because a value above 0x7FFFFFFF would
    // otherwise turn negative.
    const ERRORCODE e = BP_eRecord(t, static_cast<SINT>(std::min<UINT32>(indexOrOffset, 0x7FFFFFFFu)), 4, &rec);
    if (e != BP_SUCCESS) return BP_ERR_OFFSET;
  }
  UINT32 text = 0;
  if (BP_eOffset(t, BP_u32Long(table->ChartId, rec), 1, &text) != BP_SUCCESS) return BP_ERR_OFFSET;
  // The extra byte lets a name that is too long be noticed instead of cut. With BP_TEXT_BYTES
  // characters or more, n reaches BP_TEXT_BYTES and the name is refused; one character fewer still
  // fits with its zero.
  char buf[BP_TEXT_BYTES + 1] = {};
  const SINT n = BP_nCopyText(table->ChartId, text, t.EndOfTabAddr, buf, sizeof buf);
  if (n >= BP_TEXT_BYTES) return BP_ERR_FILE_NAME;
  std::memcpy(name, buf, static_cast<size_t>(n) + 1);
  return BP_SUCCESS;
}

ERRORCODE bp_GetS57ExtFileName(BPTABLE* table, UINT32 index, UCHAR* name) {
  return bp_GetExtFileName(table, index, name, 0);
}

ERRORCODE bp_GetExternFileName(BPTABLE* table, SINT code, SINT restart, EXTERNALFILENAME_INFO* info) {
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  SECTION_CONTEXT& s = info->ServiceContext;
  // A restart finds the site's service list and stores its bounds in the caller's record. Later
  // calls work from that record alone and ignore code, so the record must be kept unchanged
  // between calls.
  if (restart) {
    info->ExtFileName[0] = 0;
    if (!BP_bPresent(table->SiteDataTab)) return BP_ERR_TABLE;
    BP_SITE site{};
    if ((e = BP_eSite(table, code, &site)) != BP_SUCCESS) return e;
    UINT32 first = 0;
    SINT n = 0;
    if ((e = BP_eServiceList(table, site, &first, &n)) != BP_SUCCESS) return e;
    s.uFirstHandle = s.uNextHandle = first;
    s.uEndHandle = first + SERVICE_ENTRY * static_cast<UINT32>(n);
  }
  const UINT32 files = table->ExternalFileNameDataTab.BeginOfTabAddr;
  bool found = false;
  // The handles come from the caller's record: they must still lie inside the site table.
  if (s.uEndHandle > table->SiteDataTab.EndOfTabAddr || s.uNextHandle < table->SiteDataTab.BeginOfTabAddr)
    return BP_ERR_OFFSET;
  for (UINT32 at = s.uNextHandle; U64{at} + SERVICE_ENTRY <= s.uEndHandle; at += SERVICE_ENTRY) {
    const SINT item = static_cast<SINT>(BP_u32Word(table->ChartId, at));
    UINT32 address = 0;
    // An entry names a file when its item leads to the external file name table, which is seen by
    // comparing start addresses. Entries of other services, or whose table is not found, are
    // passed over.
    if (files == 0 || bp_GetServiceTableAddr(table, item, &address) != BP_SUCCESS || address != files) continue;
    // Each call delivers one name but looks ahead for the next. If there is another, the walk
    // stops on it and BP_MORE is returned; the following call starts at that entry.
    if (found) {
      s.uNextHandle = at;
      return BP_eClose(table, BP_MORE);
    }
    found = true;
    if ((e = bp_GetExtFileName(table, BP_u32Long(table->ChartId, at + 2), info->ExtFileName, 1)) != BP_SUCCESS)
      return e;
  }
  // With the cursor at the end, the next call finds nothing and reports BP_WALK_OVER.
  // BP_NO_SERVICES is kept for a restart that finds no file at all.
  s.uNextHandle = s.uEndHandle;
  if (found) return BP_eClose(table, BP_SUCCESS);
  info->ExtFileName[0] = 0;
  return BP_eClose(table, restart ? BP_NO_SERVICES : BP_WALK_OVER);
}

// ---- Extended (S-57 coded) data ----
// The context: uFirstHandle the current group's header, uEndHandle the section end, uNextHandle
// the next entity, uNextEntityIndex the entities read from the current group, uLastS57Code the
// code asked for (0 = all).

namespace {

// Reads the group header at the group address: its entity count and code; FALSE when the group
// does not fit in the section.
bool GroupHeader(BPTABLE* t, const XF2_SECTION_CONTEXT& s, UINT32* count, UINT32* code) {
  if (U64{s.uFirstHandle} + 6 > s.uEndHandle) return false;
  *count = BP_u32Long(t->ChartId, s.uFirstHandle);
  *code = BP_u32Word(t->ChartId, s.uFirstHandle + 4);
  // A group is a 6-byte header and 6 bytes for each entity, so 3 entities take 24 bytes. The
  // product is formed in 64 bits, so a huge count fails here, and callers can then add 6 + 6 *
  // count in 32 bits without overflow.
  return U64{s.uFirstHandle} + 6 + 6 * U64{*count} <= s.uEndHandle;
}

// Reads entities of the current group into the page until 10 are there or the group ends.
ERRORCODE ReadEntities(BPTABLE* t, SERVICEDATA_INFO* info, UINT32 count, UINT32 code) {
  XF2_SECTION_CONTEXT& s = info->ServiceContext;
  SERVICE_DATA& d = info->ServiceData;
  // The entity count is not reset here. The caller clears it once per page, which lets
  // bp_getAllS57CodeData fill one page from several groups.
  while (d.uNoOfEntites < 10 && s.uNextEntityIndex < count) {
    XF2DATA& x = d.XF2Data[d.uNoOfEntites];
    // An entity is a word with the file name index and a long with its id. The cursor moves only
    // after the name has been read, so an error leaves it on the same entity.
    const UINT32 index = BP_u32Word(t->ChartId, s.uNextHandle);
    const ERRORCODE e = bp_GetS57ExtFileName(t, index, x.FileName);
    if (e != BP_SUCCESS) return e;
    x.S57Code = static_cast<UCHAR>(code & 0xFFu);
    x.UniqueID = BP_u32Long(t->ChartId, s.uNextHandle + 2);
    s.uNextHandle += 6;
    s.uNextEntityIndex++;
    d.uNoOfEntites++;
  }
  // BP_MORE says that the page is full, not that more entities surely follow. The next call may
  // find the section finished.
  return d.uNoOfEntites >= 10 ? BP_MORE : BP_SUCCESS;
}

}  // namespace

ERRORCODE bp_getSpecificS57CodeData(BPTABLE* table, SERVICEDATA_INFO* info) {
  XF2_SECTION_CONTEXT& s = info->ServiceContext;
  info->ServiceData.uNoOfEntites = 0;
  if (s.uFirstHandle >= s.uEndHandle) return BP_WALK_OVER;
  UINT32 count = 0, code = 0;
  if (!GroupHeader(table, s, &count, &code)) return BP_ERR_OFFSET;
  // This function stays in its group: a finished one gives BP_SUCCESS with an empty page. Moving
  // on to the next group is left to bp_GetXF2ServiceData.
  if (s.uNextEntityIndex >= count) return BP_SUCCESS;
  return ReadEntities(table, info, count, code);
}

ERRORCODE bp_getAllS57CodeData(BPTABLE* table, SERVICEDATA_INFO* info) {
  XF2_SECTION_CONTEXT& s = info->ServiceContext;
  info->ServiceData.uNoOfEntites = 0;
  if (s.uFirstHandle >= s.uEndHandle) return BP_WALK_OVER;
  // A page can span groups. With groups of 7 and 6, the first call takes 7 and 3 and returns
  // BP_MORE with uNextEntityIndex at 3, the second takes the other 3 and returns BP_SUCCESS, and a
  // third returns BP_WALK_OVER. Groups without entities are stepped over.
  while (s.uFirstHandle < s.uEndHandle && info->ServiceData.uNoOfEntites < 10) {
    UINT32 count = 0, code = 0;
    if (!GroupHeader(table, s, &count, &code)) return BP_ERR_OFFSET;
    const ERRORCODE e = ReadEntities(table, info, count, code);
    if (BP_bIsError(e)) return e;
    if (s.uNextEntityIndex >= count) {  // the group is done: on to the header after its last entity
      s.uFirstHandle = s.uFirstHandle + 6 + 6 * count;
      s.uNextHandle = s.uFirstHandle + 6;
      s.uNextEntityIndex = 0;
    }
  }
  return info->ServiceData.uNoOfEntites >= 10 ? BP_MORE : BP_SUCCESS;
}

ERRORCODE bp_GetXF2ServiceData(BPTABLE* table, SINT code, SINT s57Code, SINT restart, SERVICEDATA_INFO* info) {
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  XF2_SECTION_CONTEXT& s = info->ServiceContext;
  info->ServiceData.uNoOfEntites = 0;
  if (restart) {
    s = XF2_SECTION_CONTEXT{};
    SINT item = 0;
    // The way to the section runs from table type 15 to its item id, then through the site's
    // service list to a record offset. An offset of 0 after these steps is reported as
    // BP_VALUE_MISSING.
    if ((e = bp_GetItemId(table, 15, &item)) != BP_SUCCESS) return e;
    UINT32 offset = 0;
    e = bp_CheckPortDataService(table, code, item, &offset);
    if (BP_bIsError(e) || e == BP_NOT_PRESENT || e == BP_INDEX_OUT_OF_RANGE) return e;
    if (offset == 0) return BP_eClose(table, BP_VALUE_MISSING);
    const INFOTABLE& x = table->Bp2Xf2DataTab;
    if (!BP_bPresent(x)) return BP_ERR_TABLE;
    const U64 limit = 12 + U64(static_cast<UINT32>(std::max(x.recordsize, 0))) * U64(std::max(x.nrecords, 0));
    if (offset < 12 || offset >= limit || x.recordsize < 4 || !BP_bInside(x, U64{x.BeginOfTabAddr} + offset, 4))
      return BP_ERR_OFFSET;
    const UINT32 rec = x.BeginOfTabAddr + offset;
    const U64 start = U64{x.BeginOfTabAddr} + BP_u32Long(table->ChartId, rec);
    U64 end = U64{x.EndOfTabAddr} - 4;
    // A record holds only the start of its section, and the end is the start stored in the next
    // record. With 3 records of 4 bytes the limit is 24: offset 16 reads its end from the record
    // at 20, while offset 20 is the last record and keeps the end derived from the table.
    if (U64{offset} + static_cast<UINT32>(x.recordsize) < limit)
      end = U64{x.BeginOfTabAddr} + BP_u32Long(table->ChartId, rec + static_cast<UINT32>(x.recordsize));
    // Start and end come from the chart, so their order and place are checked before they are
    // stored. The group readers afterwards compare only with uEndHandle.
    if (end < start || start < U64{x.BeginOfTabAddr} + 12 || end > x.EndOfTabAddr) return BP_ERR_OFFSET;
    s.uFirstHandle = static_cast<UINT32>(start);
    s.uEndHandle = static_cast<UINT32>(end);
    s.uNextHandle = s.uFirstHandle + 6;
    s.uNextEntityIndex = 0;
    // The code is kept in the context, and a call without restart uses this stored one and ignores
    // its own argument.
    s.uLastS57Code = static_cast<UINT16>(s57Code);
  } else if (s.uEndHandle > table->Bp2Xf2DataTab.EndOfTabAddr || s.uFirstHandle < table->Bp2Xf2DataTab.BeginOfTabAddr) {
    return BP_ERR_OFFSET;
  }
  if (s.uLastS57Code == 0) {
    e = bp_getAllS57CodeData(table, info);
  } else {
    // Skip the groups of other codes (and a finished group of this code).
    for (;;) {
      if (s.uFirstHandle >= s.uEndHandle) {
        e = restart ? BP_NO_DATA : BP_WALK_OVER;
        break;
      }
      UINT32 count = 0, gcode = 0;
      if (!GroupHeader(table, s, &count, &gcode)) return BP_ERR_OFFSET;
      // Only the low bytes are compared, the same part that ReadEntities stores in S57Code. A
      // partly read group matches again and continues at its next entity. In this mode a page
      // holds entities of one group, so it may be short although a later group has the same code.
      if ((gcode & 0xFFu) == (s.uLastS57Code & 0xFFu) && s.uNextEntityIndex < count) {
        e = bp_getSpecificS57CodeData(table, info);
        break;
      }
      s.uFirstHandle = s.uFirstHandle + 6 + 6 * count;
      s.uNextHandle = s.uFirstHandle + 6;
      s.uNextEntityIndex = 0;
    }
  }
  if (BP_bIsError(e)) return e;
  // A page without entities must not look like a success, as can happen when all the groups are
  // empty.
  if (info->ServiceData.uNoOfEntites == 0 && (e == BP_SUCCESS || e == BP_MORE))
    e = restart ? BP_NO_DATA : BP_WALK_OVER;
  return BP_eClose(table, e);
}

// ---- Other data ----

SINT bp_Power(SINT a, SINT b) {
  if (a == 0) return 0;
  return b == 0 ? 1 : b;
}

ERRORCODE bp_CheckValidDescTable(BPTABLE* table, SINT itemCode, UINT16* index, SINT* found) {
  *found = 0;
  const INFOTABLE& f = table->FieldDescriptiveTab;
  if (!BP_bPresent(f)) return BP_NO_DATA;
  // The table starts with a count at offset 10 and a list of item codes from offset 12. The index
  // returned counts from 1, so a match on the third code gives 3, and bp_FillSectionContext uses
  // it to find the matching descriptor range.
  const UINT32 n = BP_u32Word(table->ChartId, f.BeginOfTabAddr + 10);
  for (UINT32 k = 0; k < n && BP_bInside(f, U64{f.BeginOfTabAddr} + 12 + 4 * U64{k}, 4); k++) {
    if (static_cast<SINT>(BP_u32Long(table->ChartId, f.BeginOfTabAddr + 12 + 4 * k)) == itemCode) {
      *index = static_cast<UINT16>(k + 1);
      *found = 1;
      return BP_SUCCESS;
    }
  }
  return BP_NO_DATA;
}

ERRORCODE bp_FillSectionContext(BPTABLE* table, SINT code, BP_OTHER_DATA* walk) {
  const INFOTABLE& map = table->ItemToTableTab;
  const INFOTABLE& f = table->FieldDescriptiveTab;
  if (!BP_bPresent(map) || !BP_bPresent(f)) return BP_NO_TABLE;
  // The section is marked closed before the search, so any early return leaves no half-open
  // section for EnsureSection to accept.
  walk->DescNext = BP_NO_SECTION;
  while (walk->SectionIndex < map.nrecords) {
    UINT32 rec = 0;
    ERRORCODE e = BP_eRecord(map, walk->SectionIndex + 1, 4, &rec);
    if (e != BP_SUCCESS) return e;
    // The index moves on before the tests, so a section that is skipped or fails is not tried
    // again by the next call.
    walk->SectionIndex++;
    const SINT type = static_cast<SINT>(BP_u32Word(table->ChartId, rec));
    if (type < 256) continue;
    UINT16 index = 0;
    SINT found = 0;
    // A type needs both a field description and an item id to be readable; without either it is
    // passed over and is not an error.
    if (bp_CheckValidDescTable(table, type, &index, &found) != BP_SUCCESS) continue;
    SINT item = 0;
    if (bp_GetItemId(table, type, &item) != BP_SUCCESS) continue;
    UINT32 offset = 0;
    e = bp_CheckPortDataService(table, code, item, &offset);
    if (BP_bIsError(e) || e == BP_NOT_PRESENT || e == BP_INDEX_OUT_OF_RANGE) return e;
    // A site that does not list the service, or lists it without data, has no section here.
    if (offset == 0) continue;
    INFOTABLE svc{};
    if ((e = BP_eServiceTable(table, item, &svc)) != BP_SUCCESS) return BP_bIsError(e) ? e : BP_ERR_TABLE;
    // This is the end of the record area, counted from the table start. The site's offset must
    // fall in it, and its record must hold two longs: the start and end of its data.
    const U64 limit = 12 + U64(static_cast<UINT32>(std::max(svc.recordsize, 0))) * U64(std::max(svc.nrecords, 0));
    if (offset < 12 || offset >= limit || svc.recordsize < 8 || !BP_bInside(svc, U64{svc.BeginOfTabAddr} + offset, 8))
      return BP_ERR_OFFSET;
    const UINT32 r = svc.BeginOfTabAddr + offset;
    const U64 ds = U64{svc.BeginOfTabAddr} + BP_u32Long(table->ChartId, r);
    const U64 de = U64{svc.BeginOfTabAddr} + BP_u32Long(table->ChartId, r + 4);
    if (ds > de || de > svc.EndOfTabAddr) return BP_ERR_OFFSET;
    const UINT32 n = BP_u32Word(table->ChartId, f.BeginOfTabAddr + 10);
    // The descriptor ranges follow the code list, 8 bytes for each code. With 5 codes and index 3,
    // the pair lies at 12 + 20 + 16 = 48 from the table start.
    const U64 pair = U64{f.BeginOfTabAddr} + 12 + 4 * U64{n} + 8 * U64{index - 1u};
    if (!BP_bInside(f, pair, 8)) return BP_ERR_OFFSET;
    const U64 fs = U64{f.BeginOfTabAddr} + BP_u32Long(table->ChartId, static_cast<UINT32>(pair));
    const U64 fe = U64{f.BeginOfTabAddr} + BP_u32Long(table->ChartId, static_cast<UINT32>(pair + 4));
    if (fs > fe || fe > f.EndOfTabAddr) return BP_ERR_OFFSET;
    // Both ranges have passed their checks by now, so the walk gets its data and descriptor
    // cursors together or not at all.
    walk->DataStart = walk->DataNext = static_cast<UINT32>(ds);
    walk->DataEnd = static_cast<UINT32>(de);
    walk->DescStart = walk->DescNext = static_cast<UINT32>(fs);
    walk->DescEnd = static_cast<UINT32>(fe);
    return BP_SUCCESS;
  }
  return BP_WALK_OVER;
}

ERRORCODE bp_FillAttributeValue(BPTABLE* table, BP_OTHER_DATA* walk, SINT type, SINT subtype) {
  OTHERDATA& d = walk->Data;
  ATTRIBUTEVALUE& v = d.AttribValue[0];
  const SINT chart = table->ChartId;
  d.NoOfAttributeValues = 0;
  if (!DescHas(walk, 1)) return BP_ERR_OFFSET;
  // The cursor must stand on the count byte, where Descriptor leaves it. BP_MORE is the result for
  // a value that was read, and callers turn it into BP_SUCCESS.
  const UINT32 m = BP_u32Byte(chart, walk->DescNext);
  const auto token = [&](UINT32 t) -> ERRORCODE {
    if (!BP_bPresent(table->TokenTab)) return BP_ERR_TABLE;
    char text[BP_TEXT_BYTES] = {};
    const ERRORCODE e = bp_GetTokenStringById(table, static_cast<SINT>(t), text, sizeof text);
    if (e != BP_SUCCESS) return e;
    std::memcpy(v.String, text, sizeof text);
    d.AttributeType = ATTRIB_STRING;
    d.NoOfAttributeValues = 1;
    return BP_MORE;
  };
  // The data holds a choice n, counted from 1, and the descriptor lists m token words to choose
  // from. With m = 4 and n = 2 the second word is taken, and the descriptor cursor moves 9 bytes.
  // Both cursors move before n is checked, so they stand on the next field even if n is out of
  // range.
  if (type == 0 && subtype == 0) {
    if (!DataHas(walk, 1) || !DescHas(walk, 1 + 2 * U64{m})) return BP_ERR_OFFSET;
    const UINT32 n = BP_u32Byte(chart, walk->DataNext);
    walk->DataNext += 1;
    const UINT32 list = walk->DescNext + 1;
    walk->DescNext += 2 * m + 1;
    if (n == 0 || n > m) return BP_ERR_OFFSET;
    return token(BP_u32Word(chart, list + 2 * (n - 1)));
  }
  walk->DescNext += 1;
  if (type == 1 && (subtype == 0 || subtype == 6)) {
    if (!DataHas(walk, 1)) return BP_ERR_OFFSET;
    const UINT32 c = BP_u32Byte(chart, walk->DataNext);
    if (!DataHas(walk, 1 + U64{c})) return BP_ERR_OFFSET;
    // Text longer than the buffer is cut, but the data cursor still passes all c bytes. Moving it
    // by the shortened length would put the next field in the middle of this text.
    const UINT32 keep = std::min<UINT32>(c, NAME_CHARS);
    CHARTCONTEXT2 ctx{chart, walk->DataNext + 1, 0};
    std::memset(v.String, 0, sizeof v.String);
    if (keep > 0) CH2_vReadBlock(v.String, keep, &ctx);
    walk->DataNext += 1 + c;
    d.AttributeType = ATTRIB_STRING;
    d.NoOfAttributeValues = 1;
    return BP_MORE;
  }
  if (type == 1 && subtype == 1) {
    if (!DataHas(walk, 2)) return BP_ERR_OFFSET;
    const UINT32 t = BP_u32Word(chart, walk->DataNext);
    walk->DataNext += 2;
    // The two highest words are reserved and are not token numbers. The cursor has already passed
    // them, so the walk can go on after either result.
    if (t == 0xFFFF) return BP_VALUE_MISSING;
    if (t == 0xFFFE) return BP_NOT_APPLICABLE;
    return token(t);
  }
  if (type == 2 || type == 4) {
    const SINT form = type == 2 ? (subtype & 0x9F) : subtype;
    const SINT scale = type == 2 && (subtype & 0x60) != 0 ? (subtype & 0x60) : 1;
    // Forms 1 and 3 are 16 bits wide and forms 2 and 4 are 32 bits; 3 and 4 are signed. Type 4
    // takes only the two unsigned forms.
    const bool wide = form == 2 || form == 4;
    if ((type == 2 && (form < 1 || form > 4)) || (type == 4 && form != 1 && form != 2)) return BP_ERR_VALUE_TYPE;
    if (!DataHas(walk, wide ? 4 : 2)) return BP_ERR_OFFSET;
    const UINT32 raw = wide ? BP_u32Long(chart, walk->DataNext) : BP_u32Word(chart, walk->DataNext);
    walk->DataNext += wide ? 4 : 2;
    const bool isSigned = type == 2 && (form == 3 || form == 4);
    // The highest value of the form means missing and the one below it not applicable. The raw
    // bits are compared before any sign is applied: in an unsigned word 0xFFFE is not applicable,
    // while in a signed word it is the plain value -2 and 0x7FFE takes that role.
    const UINT32 missing = isSigned ? (wide ? 0x7FFFFFFFu : 0x7FFFu) : (wide ? 0xFFFFFFFFu : 0xFFFFu);
    if (raw == missing) return BP_VALUE_MISSING;
    if (raw == missing - 1) return BP_NOT_APPLICABLE;
    // Form 3 has to be cut to 16 bits first, or a raw 0xFFFE would be read as 65534 and not as -2.
    const SLONG sv = form == 3 ? static_cast<S16>(raw) : static_cast<S32>(raw);
    if (scale > 1) {
      v.Float = (isSigned ? static_cast<FLOAT>(sv) : static_cast<FLOAT>(raw)) / scale;
      d.AttributeType = ATTRIB_FLOAT;
    } else if (type == 4) {
      v.UnSignedInteger = raw;
      d.AttributeType = ATTRIB_IDNUMBER;
    } else if (isSigned) {
      v.SignedInteger = sv;
      d.AttributeType = ATTRIB_INTEGER;
    } else {
      v.UnSignedInteger = raw;
      d.AttributeType = ATTRIB_UNSIGNED;
    }
    d.NoOfAttributeValues = 1;
    return BP_MORE;
  }
  return BP_ERR_VALUE_TYPE;
}

ERRORCODE bp_SkipAttributeValue(BPTABLE* table, BP_OTHER_DATA* walk, SINT type, SINT subtype) {
  const SINT chart = table->ChartId;
  if (!DescHas(walk, 1)) return BP_ERR_OFFSET;
  const UINT32 m = BP_u32Byte(chart, walk->DescNext);
  U64 data = 0;
  // Unless the type has a token list, the descriptor part is just the count byte.
  U64 desc = 1;
  if (type == 0 && (subtype == 0 || subtype == 128)) {
    if (!DataHas(walk, 1)) return BP_ERR_OFFSET;
    data = 1 + (subtype == 128 ? BP_u32Byte(chart, walk->DataNext) : 0);
    desc = 1 + 2 * U64{m};
  } else if (type == 1 && (subtype == 0 || subtype == 6)) {
    if (!DataHas(walk, 1)) return BP_ERR_OFFSET;
    data = 1 + U64{BP_u32Byte(chart, walk->DataNext)};
  } else if (type == 1 && subtype == 1) {
    data = 2;
  } else if (type == 2 || type == 4) {
    // The bits 0x60 are masked off because they do not change the size of a value. Forms 129 to
    // 132 are lists with a leading count byte: form 130 with a count of 3 takes 1 + 4 * 3 = 13
    // bytes.
    switch (subtype & 0x9F) {
      case 1: case 3: data = 2; break;
      case 2: case 4: data = 4; break;
      case 129: case 131: case 130: case 132: {
        if (!DataHas(walk, 1)) return BP_ERR_OFFSET;
        const U64 each = (subtype & 0x9F) == 129 || (subtype & 0x9F) == 131 ? 2 : 4;
        data = 1 + each * BP_u32Byte(chart, walk->DataNext);
        break;
      }
      default: return BP_ERR_VALUE_TYPE;
    }
  } else {
    return BP_ERR_VALUE_TYPE;
  }
  // Sizes are worked out first and both cursors move together, so a failure leaves them where they
  // were.
  if (!DataHas(walk, data) || !DescHas(walk, desc)) return BP_ERR_OFFSET;
  walk->DataNext += static_cast<UINT32>(data);
  walk->DescNext += static_cast<UINT32>(desc);
  return BP_SUCCESS;
}

namespace {

// Opens a section when none is open or the open one is done.
ERRORCODE EnsureSection(BPTABLE* t, SINT code, BP_OTHER_DATA* w) {
  // A closed section needs its own test, because DescEnd may still hold the end of the section
  // before it.
  if (w->DescNext != BP_NO_SECTION && w->DescNext < w->DescEnd) return BP_SUCCESS;
  return bp_FillSectionContext(t, code, w);
}

// The field descriptor at the descriptor cursor: type, subtype, name token; the cursor moves to
// its count byte.
ERRORCODE Descriptor(BPTABLE* t, BP_OTHER_DATA* w, SINT* type, SINT* subtype, UINT32* name) {
  // Five bytes are required although the cursor moves by four, so the count byte that the value
  // readers start with is known to be there.
  if (!DescHas(w, FIELD_HEAD)) return BP_ERR_OFFSET;
  *type = static_cast<SINT>(BP_u32Byte(t->ChartId, w->DescNext));
  *subtype = static_cast<SINT>(BP_u32Byte(t->ChartId, w->DescNext + 1));
  *name = BP_u32Word(t->ChartId, w->DescNext + 2);
  w->DescNext += 4;
  return BP_SUCCESS;
}

}  // namespace

ERRORCODE bp_FillOtherDataInfo(BPTABLE* table, SINT code, BP_OTHER_DATA* walk) {
  ERRORCODE e = EnsureSection(table, code, walk);
  if (e != BP_SUCCESS) return e;
  SINT type = 0, subtype = 0;
  UINT32 name = 0;
  if ((e = Descriptor(table, walk, &type, &subtype, &name)) != BP_SUCCESS) return e;
  char text[BP_TEXT_BYTES] = {};
  // The result is not tested: text starts out zeroed, and a field whose name cannot be found still
  // delivers its value.
  bp_GetTokenStringById(table, static_cast<SINT>(name), text, sizeof text);
  std::memcpy(walk->Data.AttributeName, text, sizeof text);
  e = bp_FillAttributeValue(table, walk, type, subtype);
  if (e != BP_MORE && e != BP_VALUE_MISSING && e != BP_NOT_APPLICABLE) return e;
  // After the last field of a section the next one is opened at once. Reaching the end is not
  // reported here, since this call has a value to deliver; the following call finds no open
  // section and returns BP_WALK_OVER.
  if (walk->DescNext >= walk->DescEnd) {
    const ERRORCODE next = bp_FillSectionContext(table, code, walk);
    if (BP_bIsError(next)) return next;
  }
  return e == BP_MORE ? BP_SUCCESS : e;
}

ERRORCODE bp_FillSpecificOtherDataInfo(BPTABLE* table, SINT code, BP_OTHER_DATA* walk, const char* name) {
  LanguageOne one(table);
  for (;;) {
    ERRORCODE e = EnsureSection(table, code, walk);
    // For a search by name, having no tables and running out of sections both mean that the field
    // does not exist.
    if (e == BP_NO_TABLE || e == BP_WALK_OVER) return BP_NO_DATA;
    if (e != BP_SUCCESS) return e;
    const UINT32 field = walk->DescNext;
    SINT type = 0, subtype = 0;
    UINT32 token = 0;
    if ((e = Descriptor(table, walk, &type, &subtype, &token)) != BP_SUCCESS) return e;
    char text[BP_TEXT_BYTES] = {};
    bp_GetTokenStringById(table, static_cast<SINT>(token), text, sizeof text);
    if (ut_strcmp(text, name) != 0) {
      // Skipping must consume exactly the bytes of the field in both sections, because the next
      // descriptor and its data are found only by their position after this one.
      if ((e = bp_SkipAttributeValue(table, walk, type, subtype)) != BP_SUCCESS) return e;
      continue;
    }
    // The match is made in language 1, but the caller wants the name and any token value in its
    // own language, so the table is put back before either is read.
    one.Restore();
    (void)field;
    std::memset(text, 0, sizeof text);
    bp_GetTokenStringById(table, static_cast<SINT>(token), text, sizeof text);
    std::memcpy(walk->Data.AttributeName, text, sizeof text);
    e = bp_FillAttributeValue(table, walk, type, subtype);
    return e == BP_MORE ? BP_SUCCESS : e;
  }
}

ERRORCODE bp_GetOtherData(BPTABLE* table, SINT code, SINT restart, BP_OTHER_DATA* walk) {
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  if (restart) {
    *walk = BP_OTHER_DATA{};
    // With no section open and the section index cleared, the first field is searched for from the
    // start of the item table. Later calls need the same walk and the same code, since each new
    // section is looked up by that code.
    walk->DescNext = BP_NO_SECTION;
  }
  return BP_eClose(table, bp_FillOtherDataInfo(table, code, walk));
}

ERRORCODE bp_GetOtherDataByName(BPTABLE* table, SINT code, const char* name, OTHERDATA* out) {
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  BP_OTHER_DATA walk{};
  walk.DescNext = BP_NO_SECTION;
  e = bp_FillSpecificOtherDataInfo(table, code, &walk, name);
  // The search uses a walk of its own and begins anew on each call. The output is written only for
  // a value that was read, so a missing or not applicable one leaves it unchanged.
  if (e == BP_SUCCESS) *out = walk.Data;
  return BP_eClose(table, e);
}
