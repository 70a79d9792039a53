// Admiralty stations from the ports data: standard ports (the four main constituents and two
// shallow-water ones of the simplified harmonic method, in a standard or a seasonal form with
// monthly values), secondary ports (time and height differences from a standard port), and tidal
// streams (hourly directions and spring and neap rates about high water at a reference port).
// Blocks are outside input: reads stay inside the delivered bytes (values beyond read 0.0 or
// missing, as noted), counts are checked against the record's tables before anything is stored.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/tide/tc.h"

namespace {

constexpr SINT kStandardBytes = 88;
constexpr SINT kMonthlyEnd = 132;
constexpr SINT kSecondaryBytes = 64;
constexpr SINT kSecondaryMax = 112;
constexpr SINT kStreamBytes = 8 + 13 * 13;
constexpr SINT kMaxBlock = 1536;

S32 Word(const UCHAR* b) { return static_cast<S16>(static_cast<U16>(b[0] | (b[1] << 8))); }

// The float at byte `at` of the block, or `beyond` when the block ends before it.
FLOAT At(const UC_BUFFER* b, SINT at, FLOAT beyond) {
  if (at < 0 || at + 4 > b->Count) return beyond;
  const UCHAR* p = b->Buff + at;
  return tc_ReadFloat(&p);
}

// Missing values of the constituents 5 and 6 of the standard form read as 0.0.
FLOAT OrZero(FLOAT v) { return IsNaF(&v) ? 0.0 : v; }

bool Missing(FLOAT v) { return IsNaF(&v) != 0; }

}  // namespace

BA_TIDE_DATA* tc_InitBATideStruct(BA_TIDE_DATA* record, BPTABLE* table) {
  *record = BA_TIDE_DATA{};
  record->table = table;
  // Every table starts missing: a month a seasonal field does not give reads as missing.
  const FLOAT m = tc_MissingValue();
  for (auto& row : record->phase)
    for (FLOAT& v : row) v = m;
  for (auto& row : record->amplitude)
    for (FLOAT& v : row) v = m;
  for (FLOAT* t : {record->phase5, record->amplitude5, record->phase6, record->amplitude6, record->monthly})
    for (int i = 0; i < 12; i++) t[i] = m;
  for (FLOAT& v : record->mean_level) v = m;
  return record;
}

ERRORCODE tc_BAExtraTideDataLoad(BA_TIDE_DATA* record, const UC_BUFFER* block, SINT length) {
  const SINT end = length < block->Count ? length : block->Count;
  SINT at = 32;
  for (int field = 1; field <= 14; field++) {
    if (field == 14 && at + 1 > end) {
      for (FLOAT& v : record->monthly) v = 0.0;
      return TC_SUCCESS;
    }
    if (at + 1 > end) return TC_ERR_SHORT_BLOCK;
    const SINT c = block->Buff[at++];
    // A count beyond its table refuses the station (nothing is written past a table).
    if (c > (field == 1 ? 10 : 12)) return TC_ERR_SHORT_BLOCK;
    if (at + 4 * c > end) return TC_ERR_SHORT_BLOCK;
    for (SINT i = 0; i < c; i++) {
      const FLOAT v = At(block, at + 4 * i, tc_MissingValue());
      if (field == 1) {
        record->mean_level[i] = v;
      } else if (field <= 9) {
        const int k = (field - 2) / 2;   // constituent 1-4
        (field % 2 == 0 ? record->phase : record->amplitude)[i][k] = v;
      } else if (field <= 13) {
        FLOAT* t = field == 10 ? record->phase5 : field == 11 ? record->amplitude5 : field == 12 ? record->phase6
                                                                                                : record->amplitude6;
        t[i] = OrZero(v);
      } else {
        record->monthly[i] = v;
      }
    }
    at += 4 * c;
    if (c > 1) record->flags = static_cast<UINT16>(record->flags | (1u << (field == 14 ? 13 : field - 1)));
  }
  return TC_SUCCESS;
}

ERRORCODE tc_BATideDataLoad(BA_TIDE_DATA* record, SINT item, UINT32 offset, UINT32 referenceOffset, SINT length,
                            U32* kind) {
  BPTABLE* table = record->table;
  UC_BUFFER& buf = table->HarmonicInfoTable.UC_Buffer;
  record->flags = 0;
  UINT32 standard = offset;
  if (referenceOffset != 0) {
    record->own_kind = static_cast<SINT>(*kind);
    SINT got = 0;
    ERRORCODE e = bp_GetPortServiceData(table, item, offset, &got, &buf, kSecondaryMax);
    if (e != TC_SUCCESS) return e;
    if (buf.Count < kSecondaryBytes) return TC_ERR_SHORT_BLOCK;
    for (int i = 0; i < 8; i++) {
      FLOAT v = At(&buf, 16 + 4 * i, tc_MissingValue());
      if (!Missing(v)) v *= 60.0;
      (i % 2 == 0 ? record->port_time : record->time_difference)[i / 2] = v;
    }
    for (int i = 0; i < 4; i++) record->height_difference[i] = At(&buf, 48 + 4 * i, tc_MissingValue());
    for (int i = 0; i < 12; i++) record->further[i] = buf.Count >= kSecondaryMax ? At(&buf, 64 + 4 * i, 0.0) : 0.0;
    U32 refKind = 0, refLength = 0, refRefOffset = 0;
    SINT refType = 0;
    e = bp_GetPortServiceDataInfo(table, item, referenceOffset, &refKind, &refLength, &refType, &refRefOffset);
    if (e != TC_SUCCESS) return e;
    if ((refKind & 0xF0u) != 0x80u && (refKind & 0xF0u) != 0x90u) return TC_ERR_REFERENCE;
    record->reference_kind = static_cast<SINT>(refKind);
    *kind = refKind;
    standard = referenceOffset;
    length = static_cast<SINT>(refLength);
  }
  SINT got = 0;
  const ERRORCODE e = bp_GetPortServiceData(table, item, standard, &got, &buf, kMaxBlock);
  if (e != TC_SUCCESS) return e;
  if (buf.Count < 32) return TC_ERR_SHORT_BLOCK;
  record->meridian = Word(buf.Buff + 2) * 60;
  const bool feet = (*kind & 3u) == 1u;
  const FLOAT factor = feet ? 0.3048 : 1.0;
  if (referenceOffset != 0 && feet)
    for (FLOAT& d : record->height_difference)
      if (!Missing(d)) d *= factor;
  for (int i = 0; i < 4; i++) {
    record->levels[i] = At(&buf, 16 + 4 * i, tc_MissingValue());
    if (!Missing(record->levels[i])) record->levels[i] *= factor;
  }
  if ((*kind & 0xF0u) == 0x90u) return tc_BAExtraTideDataLoad(record, &buf, length);
  if ((*kind & 0xF0u) != 0x80u) return TC_ERR_REFERENCE;
  if (buf.Count < kStandardBytes - 4) return TC_ERR_SHORT_BLOCK;
  record->mean_level[0] = At(&buf, 32, tc_MissingValue());
  for (int k = 0; k < 4; k++) {
    record->phase[0][k] = At(&buf, 36 + 8 * k, tc_MissingValue());
    record->amplitude[0][k] = At(&buf, 40 + 8 * k, tc_MissingValue());
  }
  record->phase5[0] = OrZero(At(&buf, 68, 0.0));
  record->amplitude5[0] = OrZero(At(&buf, 72, 0.0));
  record->phase6[0] = OrZero(At(&buf, 76, 0.0));
  record->amplitude6[0] = OrZero(At(&buf, 80, 0.0));
  if (length > kStandardBytes) {
    // The monthly heights; a block that ends before the twelfth reads the rest as 0.0.
    const SINT end = length < buf.Count ? length : buf.Count;
    for (int i = 0; i < 12; i++) {
      const SINT at = 84 + 4 * i;
      record->monthly[i] = at + 4 <= end && at + 4 <= kMonthlyEnd ? At(&buf, at, 0.0) : 0.0;
    }
    record->flags = static_cast<UINT16>(record->flags | (1u << 13));
  } else {
    for (FLOAT& v : record->monthly) v = 0.0;
  }
  return TC_SUCCESS;
}

ERRORCODE tc_BACurrentDataLoad(BA_TIDE_DATA* tide, BA_STREAM_DATA* stream, SINT item, UINT32 offset,
                               SINT referenceType, UINT32 referenceOffset, SINT length, U32* kind) {
  BPTABLE* table = stream->table;
  // The common data header; the streams do not use it, so a table without it still loads.
  (void)tc_GetGlobalCommonConstituents(table);
  ERRORCODE e = TC_SUCCESS;
  UC_BUFFER& buf = table->HarmonicInfoTable.UC_Buffer;
  SINT got = 0;
  e = bp_GetPortServiceData(table, item, offset, &got, &buf, kStreamBytes);
  if (e != TC_SUCCESS) return e;
  if (buf.Count < kStreamBytes || length < kStreamBytes) return TC_ERR_SHORT_BLOCK;
  stream->meridian_word = Word(buf.Buff + 2);
  for (int g = 0; g < 13; g++) {
    const UCHAR* p = buf.Buff + 8 + 13 * g;
    FLOAT* v = stream->group[g];
    v[0] = static_cast<S8>(p[0]);
    v[1] = Word(p + 1);
    v[2] = At(&buf, 8 + 13 * g + 3, tc_MissingValue());
    v[3] = Word(p + 7);
    v[4] = At(&buf, 8 + 13 * g + 9, tc_MissingValue());
    if (v[1] < 0 || Missing(v[2]) || Missing(v[4])) return TC_VALUE_MISSING;
  }
  if (referenceOffset == 0) return TC_SUCCESS;
  SINT refItem = 0;
  if ((e = bp_GetItemId(table, referenceType, &refItem)) != TC_SUCCESS) return e;
  U32 refKind = 0, refLength = 0, refRefOffset = 0;
  SINT refType = 0;
  e = bp_GetPortServiceDataInfo(table, refItem, referenceOffset, &refKind, &refLength, &refType, &refRefOffset);
  if (e != TC_SUCCESS) return e;
  if ((refKind & 0xF0u) != 0x80u && (refKind & 0xF0u) != 0x90u) return TC_ERR_REFERENCE;
  *kind = refKind;
  tide->table = table;
  return tc_BATideDataLoad(tide, refItem, referenceOffset, 0, static_cast<SINT>(refLength), kind);
}

ERRORCODE tc_GetTideParamByDate(BA_TIDE_DATA* record, UT_DATE date, UT_TIME time, BA_TIDE_PARAM* out) {
  record->parameters = out;
  out->meridian = record->meridian;
  // Whole: cut to 16 bits a caller 9 hours or more from the station's zone would be given the
  // tide of other hours.
  out->local_offset = static_cast<SLONG>(record->table->HarmonicInfoTable.LocalTimeOffset) - record->meridian;
  SINT month = 0;
  if (ut_dateisvalid(date) != UT_OK || ut_getmonth(date, &month) != UT_OK || month < 1 || month > 12)
    return TC_ERR_CONVERSION;
  const int row = month - 1;
  const auto mm = [](FLOAT metres, SINT16* to) {
    S64 v = 0;
    if (!tc_bRoundToInt(std::trunc(metres * 1000.0), INT16_MIN, INT16_MAX, &v)) return false;
    *to = static_cast<SINT16>(v);
    return true;
  };
  // The mean level: from the mean level table by the spring-neap cycle, or the constant.
  FLOAT mean = record->mean_level[0];
  if (record->flags & 1u) {
    S64 at = 0;
    if (!tc_bDateTimeToSeconds(date, time, &at)) return TC_ERR_CONVERSION;
    const ERRORCODE e = tc_BA_Mean_Level(record->table, at, record->mean_level, &mean);
    if (e != TC_SUCCESS) return e;
  }
  if (Missing(mean) || !mm(mean, &out->mean_level)) return TC_VALUE_MISSING;
  for (int k = 0; k < 6; k++) {
    const bool monthlyAmp = (record->flags & (1u << (2 * k + 2))) != 0;
    const bool monthlyPhase = (record->flags & (1u << (2 * k + 1))) != 0;
    const int ra = monthlyAmp ? row : 0, rp = monthlyPhase ? row : 0;
    const FLOAT a = k < 4 ? record->amplitude[ra][k] : (k == 4 ? record->amplitude5 : record->amplitude6)[ra];
    if (Missing(a) || !mm(a, &out->amplitude[k])) return TC_VALUE_MISSING;
    out->phase[k] = 0;
    if (a == 0.0) continue;
    const FLOAT p = k < 4 ? record->phase[rp][k] : (k == 4 ? record->phase5 : record->phase6)[rp];
    if (Missing(p)) return TC_VALUE_MISSING;
    FLOAT deg = std::fmod(p, 360.0);
    if (deg < 0) deg += 360.0;
    out->phase[k] = tc_ToFixed(deg / 360.0);
  }
  const FLOAT h = record->monthly[(record->flags & (1u << 13)) ? row : 0];
  if (Missing(h) || !mm(h, &out->monthly_height)) return TC_VALUE_MISSING;
  return TC_SUCCESS;
}
