// Map, language and blue-pages directories.
#include "engine/ch2/ch2_directory.h"

#include "engine/ch2/ch2_internal.h"
#include "engine/ch2/ch2_record.h"

namespace {

// Reads a chart file's record-based directories into structures the caller owns. The map loader
// appends headers, so several charts can share one directory, while the language loader starts its
// list afresh. Text lookup depends on an order of calls: ch2_LoadLanguageDirectory fills the list
// and notes the chart id, ch2_SetLanguage picks an entry, and ch2_LoadTextResourceTable then
// indexes the text records of that entry. The blue pages are walked through a cursor kept in their
// context, which needs a restart on the first call. Chart presence is asked again after several
// reads, because a chart can disappear while it is being read.
constexpr UINT16 kMapDirectory = 4;
constexpr UINT16 kLanguageDirectory = 5;
constexpr UINT16 kBluePages = 6;
constexpr UINT16 kTextRecord = 48;
constexpr UINT32 kLanguageEntry = 7;
// A language entry: two code letters, the unicode indicator, the offset of the first text.
static_assert(1 + 1 + 1 + 4 == kLanguageEntry);

// Tells conditions from success and other codes by range; the upper bound is exclusive. Presence
// results outside this band do not stop a load.
bool IsCondition(ERRORCODE e) { return e >= ENG_FIRST_CONDITION && e < 0x20000000u; }

}  // namespace

// iMaxMaps and sMapHeader must be set beforehand, since the capacity bounds the loop; neither is
// changed.
ERRORCODE ch2_ClearMapDirectory(MAPDIRECTORY2* directory) {
  directory->iNumOfMaps = 0;
  for (SINT i = 0; i < directory->iMaxMaps; ++i) directory->sMapHeader[i] = MAPHEADER2{};
  return ENG_SUCCESS;
}

ERRORCODE ch2_GetMapDirectoryCount(const CHARTCONFIG2* chart, SINT* count) {
  const ERRORCODE presence = ch2_ChartPresence(chart->iChartId);
  if (IsCondition(presence)) return presence;
  RECORDCONTEXT2 r{};
  SetRecordContext(&r, chart->iChartId, 0);
  // The record is a plain list of 4-byte map offsets, so its length gives the count: 12 bytes mean
  // 3 maps. On the early returns *count stays unwritten.
  if (FindRecord(&r, kMapDirectory) == 0) return CH2_ERR_NO_MAP_DIRECTORY;
  *count = static_cast<SINT>(r.ulRecordLength / 4);
  return ENG_SUCCESS;
}

ERRORCODE ch2_LoadMapDirectory(const CHARTCONFIG2* chart, MAPDIRECTORY2* directory, SINT* count) {
  ERRORCODE result = ch2_ChartPresence(chart->iChartId);
  if (IsCondition(result)) return result;
  RECORDCONTEXT2 dir{};
  SetRecordContext(&dir, chart->iChartId, 0);
  if (FindRecord(&dir, kMapDirectory) == 0) return CH2_ERR_NO_MAP_DIRECTORY;
  const UINT32 maps = dir.ulRecordLength / 4;
  result = ENG_SUCCESS;
  if (maps > 0) {
    // Checked before the first header is read, so that the slot index below lies inside the
    // caller's array.
    if (directory->iNumOfMaps < 0 || directory->iNumOfMaps >= directory->iMaxMaps) {
      result = CH2_DIRECTORY_FULL;
    } else {
      for (UINT32 i = 0; i < maps; ++i) {
        const UINT32 offset = CH2_ulReadLong(&dir.sChartContext);
        // The header gets its own context, so following an offset does not disturb the position in
        // the offset list.
        RECORDCONTEXT2 header{};
        SetRecordContext(&header, chart->iChartId, offset);
        // The map number passed is the index within this chart, while the slot is the index over
        // every chart loaded so far.
        const ERRORCODE e =
            ch2_ReadMapHeader(&header, static_cast<SINT>(i), &directory->sMapHeader[directory->iNumOfMaps]);
        // Headers loaded before the failure stay in the directory and stay counted.
        if (ENG_bIsError(e)) return e;
        ++directory->iNumOfMaps;
        // Full is reported only if maps are left over. With 3 of 5 slots used, a chart of 2 maps
        // fills the array and succeeds; a chart of 3 maps loads 2 and returns CH2_DIRECTORY_FULL.
        if (directory->iNumOfMaps >= directory->iMaxMaps && i + 1 < maps) {
          result = CH2_DIRECTORY_FULL;
          break;
        }
      }
    }
  }
  // This is the total in the directory, not the number this chart added.
  if (count) *count = directory->iNumOfMaps;
  // A chart lost during the loop outranks the result gathered so far, full directory included.
  const ERRORCODE presence = ch2_ChartPresence(chart->iChartId);
  return presence == CH2_NO_CHART ? presence : result;
}

ERRORCODE ch2_LoadLanguageDirectory(SINT chartId, RESOURCECONTEXT2* resources, SINT* count) {
  const ERRORCODE presence = ch2_ChartPresence(chartId);
  if (IsCondition(presence)) return presence;
  RECORDCONTEXT2 r{};
  SetRecordContext(&r, chartId, 0);
  if (FindRecord(&r, kLanguageDirectory) == 0) return CH2_ERR_NO_LANGUAGE_DIRECTORY;
  LANGUAGEDIRECTORY2& d = resources->sLanguageDirectory;
  d.iNumOfLanguages = 0;
  // The list holds ten languages; further entries are left unread.
  try {
    while (NotEndOfRecord(&r) && d.iNumOfLanguages < CH2_MAX_LANGUAGES) {
      // Asking for the whole entry first means a cut-off entry raises CH2_DAMAGE before it is
      // counted.
      CH2_vNeed(&r, kLanguageEntry);
      LANGUAGEDIRECTORYITEM2& item = d.sLanglist[d.iNumOfLanguages];
      item.cLanguage[0] = CH2_ucByteIn(&r);
      item.cLanguage[1] = CH2_ucByteIn(&r);
      item.ucUnicodeIndicator = CH2_ucByteIn(&r);
      item.ulAddressOfTheResourceTable = CH2_ulLongIn(&r);
      ++d.iNumOfLanguages;
    }
  } catch (const CH2_DAMAGE&) {
    if (count) *count = d.iNumOfLanguages;
    return CH2_ERR_DAMAGED;
  }
  // ch2_LoadTextResourceTable opens its records on this chart, so the id is set once the list has
  // been read without damage.
  resources->iChartDeviceId = chartId;
  if (count) *count = d.iNumOfLanguages;
  return ch2_ChartPresence(chartId) == CH2_NO_CHART ? CH2_NO_CHART : ENG_SUCCESS;
}

ERRORCODE ch2_LoadTextResourceTable(RESOURCECONTEXT2* resources) {
  const LANGUAGEDIRECTORY2& d = resources->sLanguageDirectory;
  // The selection is checked against the loaded count as well as the array size, because the
  // entry's table address is used below.
  if (resources->usCurrentlySelectedLanguage >= d.iNumOfLanguages ||
      resources->usCurrentlySelectedLanguage >= CH2_MAX_LANGUAGES)
    return CH2_ERR_LANGUAGE_INDEX;
  RESOURCETABLE2& t = resources->sTextResourceTable;
  t.iNumOfEntries = 0;
  RECORDCONTEXT2 r{};
  SetRecordContext(&r, resources->iChartDeviceId,
                   d.sLanglist[resources->usCurrentlySelectedLanguage].ulAddressOfTheResourceTable);
  // The run of a language's text records moves forward record by record and ends at a type-0
  // record; a file that ends first escapes.
  UINT16 type = GetRecordTypeAndLength(&r);
  try {
    while (type != 0) {
      if (type == kTextRecord) {
        if (t.iNumOfEntries >= CH2_MAX_TEXT_RECORDS) {
          // Records the first text record that found no slot, so a search can go on from there in
          // the file.
          t.ulAddressOfFirstRecordOutsideTable = CH2_ulRecordStart(&r);
          return CH2_TEXT_INDEX_FULL;
        }
        const SINT i = t.iNumOfEntries;
        t.usMinId[i] = CH2_usWordIn(&r);
        t.usMaxId[i] = CH2_usWordIn(&r);
        // Taken after the two id words, because reading them moves the cursor on to the first
        // item.
        t.ulStartAddress[i] = r.sChartContext.Address;
        t.ulEndAddress[i] = r.ulNextRecordAddress;
        ++t.iNumOfEntries;
      }
      type = GetNextRecordTypeAndLength(&r);
    }
  } catch (const CH2_DAMAGE&) {
    return CH2_ERR_DAMAGED;
  }
  t.ulAddressOfFirstRecordOutsideTable = CH2_ulRecordStart(&r);
  return ENG_SUCCESS;
}

ERRORCODE ch2_GetLanguage(UCHAR* code, const RESOURCECONTEXT2* resources) {
  const UINT16 i = resources->usCurrentlySelectedLanguage;
  if (i >= CH2_MAX_LANGUAGES) return CH2_ERR_LANGUAGE_INDEX;
  code[0] = resources->sLanguageDirectory.sLanglist[i].cLanguage[0];
  code[1] = resources->sLanguageDirectory.sLanglist[i].cLanguage[1];
  return ENG_SUCCESS;
}

// The first matching entry wins, and without a match the old selection stays. The text index still
// belongs to the earlier language until ch2_LoadTextResourceTable runs again.
ERRORCODE ch2_SetLanguage(const UCHAR* code, RESOURCECONTEXT2* resources) {
  const LANGUAGEDIRECTORY2& d = resources->sLanguageDirectory;
  for (SINT i = 0; i < d.iNumOfLanguages && i < CH2_MAX_LANGUAGES; ++i) {
    if (d.sLanglist[i].cLanguage[0] == code[0] && d.sLanglist[i].cLanguage[1] == code[1]) {
      resources->usCurrentlySelectedLanguage = static_cast<UINT16>(i);
      return ENG_SUCCESS;
    }
  }
  return CH2_NO_LANGUAGE;
}

ERRORCODE ch2_LoadBluePagesDirectory(SINT chartId, BLUEPAGESCONTEXT2* pages) {
  RECORDCONTEXT2 r{};
  SetRecordContext(&r, chartId, 0);
  if (FindRecord(&r, kBluePages) == 0) {
    // The id of -1 is what ch2_GetBluePagesAddress tests to refuse a walk.
    pages->iChartId = -1;
    pages->ulBeginAddress = pages->ulEndAddress = 0xFFFFFFFFu;
    pages->ulNextAddress = 0xFFFFFFFFu;
    return CH2_NO_BLUE_PAGES;
  }
  pages->iChartId = chartId;
  pages->ulBeginAddress = r.ulRecordAddress;
  pages->ulEndAddress = r.ulNextRecordAddress;
  // Lies beyond the end address, so a walk begun without restart reports no more tables.
  pages->ulNextAddress = 0xFFFFFFFFu;
  return ENG_SUCCESS;
}

ERRORCODE ch2_GetBluePagesAddress(BLUEPAGESCONTEXT2* pages, UINT32* address, SINT restart) {
  *address = 0xFFFFFFFFu;
  if (pages->iChartId == -1) return CH2_NO_BLUE_PAGES;
  if (restart) pages->ulNextAddress = pages->ulBeginAddress;
  // A table offset needs four bytes; fewer left (or a walk not restarted) means no more tables.
  if (pages->ulNextAddress > pages->ulEndAddress || pages->ulEndAddress - pages->ulNextAddress < 4)
    return CH2_NO_MORE_TABLES;
  ERRORCODE e = ch2_ChartPresence(pages->iChartId);
  if (IsCondition(e)) return e;
  CHARTCONTEXT2 c{pages->iChartId, pages->ulNextAddress, 0};
  *address = CH2_ulReadLong(&c);
  // Moves on by one offset. From 100 to 110 the walk reads at 100 and 104, then stops at 108 with
  // 2 bytes left.
  pages->ulNextAddress += 4;
  e = ch2_ChartPresence(pages->iChartId);
  return IsCondition(e) ? e : ENG_SUCCESS;
}
