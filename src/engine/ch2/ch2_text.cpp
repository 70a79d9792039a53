// Resource texts of a chart file.
#include "engine/ch2/ch2_text.h"

#include "engine/ch2/ch2_internal.h"

namespace {

constexpr UINT16 kTextRecord = 48;
constexpr UINT16 kLastReservedId = 8;
constexpr U32 kRangeFields = 2 + 2;   // first id, last id
constexpr U32 kItemHead = 2 + 2;      // id, length
static_assert(kRangeFields == 4 && kItemHead == 4);

enum class Look { FOUND, MISSING };

// The form of a text: stored in 16-bit characters (wide) or not, and the form the caller
// reads, which is the selected language's. A text found in the first language is delivered in
// the selected language's form: 8-bit characters widened (little-endian), 16-bit characters
// narrowed to their low byte ('?' beyond 255).
struct Form {
  bool stored, wanted;
};

// Looks for the item of id in the record whose items start at the cursor; copies it when found.
Look CopyItem(RECORDCONTEXT2* r, UINT16 id, Form form, UCHAR* text, UINT16* length) {
  while (NotEndOfRecord(r)) {
    CH2_vNeed(r, kItemHead);
    const UINT16 itemId = CH2_usWordIn(r);
    const UINT16 itemLength = CH2_usWordIn(r);
    CH2_vNeed(r, itemLength);
    if (itemId > id) return Look::MISSING;
    if (itemId < id) {
      CH2_vSkipIn(r, itemLength);
      continue;
    }
    if (form.stored == form.wanted) {
      UINT32 n = itemLength < *length ? itemLength : *length;
      if (form.stored) n &= ~1u;
      for (UINT32 i = 0; i < n; ++i) text[i] = CH2_ucByteIn(r);
      *length = static_cast<UINT16>(form.stored ? n / 2 : n);
    } else if (form.wanted) {
      const UINT32 n = itemLength < *length / 2u ? itemLength : *length / 2u;
      for (UINT32 i = 0; i < n; ++i) {
        text[2 * i] = CH2_ucByteIn(r);
        text[2 * i + 1] = 0;
      }
      *length = static_cast<UINT16>(n);
    } else {
      const UINT32 n = itemLength / 2u < *length ? itemLength / 2u : *length;
      for (UINT32 i = 0; i < n; ++i) {
        const UINT16 c = CH2_usWordIn(r);
        text[i] = c > 255 ? '?' : static_cast<UCHAR>(c);
      }
      *length = static_cast<UINT16>(n);
    }
    return Look::FOUND;
  }
  return Look::MISSING;
}

// Walks the text records from an offset to the run's end record.
Look Walk(SINT chartId, UINT32 from, UINT16 id, Form form, UCHAR* text, UINT16* length) {
  RECORDCONTEXT2 r{};
  SetRecordContext(&r, chartId, from);
  UINT16 type = GetRecordTypeAndLength(&r);
  while (type != 0) {
    if (type == kTextRecord) {
      CH2_vNeed(&r, kRangeFields);
      const UINT16 lo = CH2_usWordIn(&r), hi = CH2_usWordIn(&r);
      if (id >= lo && id <= hi && CopyItem(&r, id, form, text, length) == Look::FOUND) return Look::FOUND;
    }
    type = GetNextRecordTypeAndLength(&r);
  }
  return Look::MISSING;
}

Look Indexed(const RESOURCECONTEXT2* res, UINT16 id, Form form, UCHAR* text, UINT16* length) {
  const RESOURCETABLE2& t = res->sTextResourceTable;
  const SINT n = t.iNumOfEntries < CH2_MAX_TEXT_RECORDS ? t.iNumOfEntries : CH2_MAX_TEXT_RECORDS;
  const UINT32 first = res->sLanguageDirectory.sLanglist[res->usCurrentlySelectedLanguage].ulAddressOfTheResourceTable;
  if (n <= 0) return Walk(res->iChartDeviceId, first, id, form, text, length);
  if (id > t.usMaxId[n - 1]) return Walk(res->iChartDeviceId, t.ulAddressOfFirstRecordOutsideTable, id, form, text, length);
  SINT lo = 0, hi = n - 1;
  while (lo <= hi) {
    const SINT mid = lo + (hi - lo) / 2;
    if (id > t.usMaxId[mid]) {
      lo = mid + 1;
    } else if (id < t.usMinId[mid]) {
      hi = mid - 1;
    } else {
      RECORDCONTEXT2 r{};
      SetRecordContext(&r, res->iChartDeviceId, t.ulStartAddress[mid]);
      r.ulNextRecordAddress = t.ulEndAddress[mid];
      return CopyItem(&r, id, form, text, length);
    }
  }
  return Look::MISSING;
}

}  // namespace

ERRORCODE ch2_GetResourceText(UINT16 id, const RESOURCECONTEXT2* res, UCHAR* text, UINT16* length) {
  if (id <= kLastReservedId) {
    if (*length > 0) text[0] = 0;
    *length = 0;
    return CH2_TEXT_ID_RESERVED;
  }
  const LANGUAGEDIRECTORY2& d = res->sLanguageDirectory;
  const UINT16 lang = res->usCurrentlySelectedLanguage;
  if (lang >= d.iNumOfLanguages || lang >= CH2_MAX_LANGUAGES) return CH2_TEXT_NOT_FOUND;
  const UINT16 room = *length;
  try {
    const bool wide = d.sLanglist[lang].ucUnicodeIndicator == 1;
    if (Indexed(res, id, Form{wide, wide}, text, length) == Look::FOUND) return ENG_SUCCESS;
    *length = room;
    if (lang != 0 && Walk(res->iChartDeviceId, d.sLanglist[0].ulAddressOfTheResourceTable, id,
                          Form{d.sLanglist[0].ucUnicodeIndicator == 1, wide}, text, length) == Look::FOUND)
      return ENG_SUCCESS;
  } catch (const CH2_DAMAGE&) {
    *length = 0;
    return CH2_ERR_DAMAGED;
  }
  *length = 0;
  return CH2_TEXT_NOT_FOUND;
}
