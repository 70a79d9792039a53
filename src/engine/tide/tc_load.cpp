// Harmonic tide stations from the ports data: the station's record in the tide station table
// holds a kind word and a data block (engine/ports/bp.h). The block is outside input: every
// read stays inside the bytes delivered, counts are checked before anything is read, and every
// value goes through one checked conversion before it becomes an integer field.
//
// Primary block (L bytes): 2-3 SINT16 time meridian (minutes); 16-31 four float levels; 32-35
// float datum; from 36, (L - 36) / 8 pairs of floats amplitude and phase (degrees), constituent
// i = row i of the constituent table. Secondary block (28 bytes): 2-3 meridian; six floats: high
// water time difference (minutes), ratio, height difference, low water the same three; its
// record names the reference record in the same table. Floats are 4-byte little-endian IEEE.
#include <cmath>
#include <cstring>

#include "engine/tide/tc.h"

namespace {

constexpr SINT kPrimaryBytes = 36;
constexpr SINT kSecondaryBytes = 28;
constexpr SINT kPairBytes = 8;

S32 Word(const UCHAR* b) { return static_cast<S16>(static_cast<U16>(b[0] | (b[1] << 8))); }

FLOAT UnitFactor(U32 kind) { return (kind & 3u) == 1u ? 304.8 : 1000.0; }

}  // namespace

FLOAT tc_MissingValue() {
  FLOAT v;
  std::memset(&v, 0xFF, sizeof v);
  return v;
}

SINT IsNaF(const FLOAT* value) {
  UCHAR b[sizeof(FLOAT)];
  std::memcpy(b, value, sizeof b);
  for (UCHAR c : b)
    if (c != 0xFF) return 0;
  return 1;
}

FLOAT tc_ReadFloat(const UCHAR** cursor) {
  const UCHAR* p = *cursor;
  *cursor += 4;
  const U32 bits = static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
                   (static_cast<U32>(p[3]) << 24);
  const S32 E = static_cast<S32>((bits >> 23) & 0xFF);
  if (E == 0) return 0.0;
  if (E - 127 >= 32 || 127 - E >= 32) return tc_MissingValue();
  const FLOAT m = 1.0 + static_cast<FLOAT>(bits & 0x7FFFFF) / 8388608.0;
  const FLOAT v = std::ldexp(m, E - 127);
  return (bits & 0x80000000u) ? -v : v;
}

SINT IsNaN(const UCHAR** cursor, FLOAT* value) {
  *value = tc_ReadFloat(cursor);
  return IsNaF(value);
}

BOOL tc_bRoundToInt(FLOAT x, S64 lo, S64 hi, S64* out) {
  if (IsNaF(&x) || std::isnan(x)) return FALSE;
  const FLOAT r = x > 0 ? x + 0.5 : x - 0.5;
  if (!(r > static_cast<FLOAT>(lo) - 1.0 && r < static_cast<FLOAT>(hi) + 1.0)) return FALSE;
  const S64 v = static_cast<S64>(r);  // truncation: rounds half away from zero
  if (v < lo || v > hi) return FALSE;
  *out = v;
  return TRUE;
}

fixed tc_ToFixed(FLOAT x) {
  S64 v = 0;
  return tc_bRoundToInt(x * 65536.0, INT32_MIN, INT32_MAX, &v) ? static_cast<fixed>(v) : 0;
}

FLOAT tc_ToFLOAT(fixed f) { return f / 65536.0; }

NOAA_TIDE_DATA* tc_InitGlobalsStruct(NOAA_TIDE_DATA* record, SINT, BPTABLE* table) {
  *record = NOAA_TIDE_DATA{};
  record->table = table;
  return record;
}

ERRORCODE tc_GetGlobalCommonConstituents(BPTABLE* table) {
  HARMONICINFOTABLE& h = table->HarmonicInfoTable;
  const ERRORCODE e = bp_GetCommonData(table, 0, &h.UC_Buffer, 12);
  if (e != TC_SUCCESS) return e;
  if (h.UC_Buffer.Count < 12) return TC_ERR_SHORT_BLOCK;
  const UCHAR* b = h.UC_Buffer.Buff;
  auto u32 = [](const UCHAR* p) {
    return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
           (static_cast<U32>(p[3]) << 24);
  };
  h.first_year = static_cast<SINT>(u32(b));
  h.num_epochs = static_cast<SINT>(u32(b + 4));
  h.max_cst = static_cast<SINT>(u32(b + 8));
  return TC_SUCCESS;
}

ERRORCODE tc_ReadConstituents(const UCHAR* cur, SINT n, FLOAT factor, tide_component* out, S32* count) {
  *count = 0;
  for (SINT i = 0; i < n; i++) {
    FLOAT a = 0, p = 0;
    const bool noAmplitude = IsNaN(&cur, &a) != 0;
    const bool noPhase = IsNaN(&cur, &p) != 0;
    // A missing amplitude or phase is skipped like an amplitude 0, as is a position beyond
    // the constituent table.
    if (noAmplitude || noPhase || a == 0.0 || i >= TC_CONSTITUENTS) continue;
    S64 amp = 0;
    if (!tc_bRoundToInt(std::trunc(a * factor), 0, 65535, &amp)) return TC_VALUE_MISSING;
    if (amp == 0) continue;
    FLOAT deg = std::fmod(p, 360.0);
    if (deg < 0) deg += 360.0;
    tide_component& c = out[(*count)++];
    c.amplitude = static_cast<UINT16>(amp);
    c.phase = tc_ToFixed(deg / 360.0);
    c.index = static_cast<UINT16>(i);
  }
  return TC_SUCCESS;
}

ERRORCODE tc_ReadDatum(const UCHAR* cur, FLOAT factor, FLOAT* value, SINT16* mean) {
  FLOAT d = 0;
  if (IsNaN(&cur, &d)) return TC_VALUE_MISSING;
  *value = d * factor;
  S64 v = 0;
  if (!tc_bRoundToInt(std::trunc(*value), INT16_MIN, INT16_MAX, &v)) return TC_VALUE_MISSING;
  *mean = static_cast<SINT16>(v);
  return TC_SUCCESS;
}

ERRORCODE tc_NOAATideDataLoad(NOAA_TIDE_DATA* record, SINT item, UINT32 offset, UINT32 referenceOffset, SINT length,
                              U32* kind) {
  BPTABLE* table = record->table;
  HARMONICINFOTABLE& h = table->HarmonicInfoTable;
  const S64 lto = h.LocalTimeOffset;
  record->Primary.components = h.MHC.HarmonicComponentA;
  record->Primary.count = 0;
  FLOAT factor = UnitFactor(*kind);
  UINT32 primaryOffset = offset;
  if (referenceOffset != 0) {
    // The secondary station's own block.
    SINT got = 0;
    ERRORCODE e = bp_GetPortServiceData(table, item, offset, &got, &h.UC_Buffer, kSecondaryBytes);
    if (e != TC_SUCCESS) return e;
    if (h.UC_Buffer.Count < kSecondaryBytes) return TC_ERR_SHORT_BLOCK;
    const UCHAR* cur = h.UC_Buffer.Buff;
    record->OwnMeridian = Word(cur + 2) * 60;
    record->OwnLocalOffset = static_cast<SLONG>(lto - record->OwnMeridian);
    SECONDARY_TIDE& s = record->Secondary;
    s.meridian_offset = static_cast<S32>(record->OwnMeridian);
    s.time_shift = static_cast<S32>(record->OwnLocalOffset);
    cur += 4;
    IsNaN(&cur, &record->HWTimeDiff);
    IsNaN(&cur, &record->HWRatio);
    IsNaN(&cur, &record->HWHeightDiff);
    IsNaN(&cur, &record->LWTimeDiff);
    IsNaN(&cur, &record->LWRatio);
    IsNaN(&cur, &record->LWHeightDiff);
    S64 v = 0;
    if (!IsNaF(&record->HWTimeDiff)) {
      if (!tc_bRoundToInt(std::trunc(record->HWTimeDiff * 60.0), INT32_MIN, INT32_MAX, &v)) return TC_VALUE_MISSING;
      s.hw_time = static_cast<S32>(v);
    }
    if (!IsNaF(&record->LWTimeDiff)) {
      if (!tc_bRoundToInt(std::trunc(record->LWTimeDiff * 60.0), INT32_MIN, INT32_MAX, &v)) return TC_VALUE_MISSING;
      s.lw_time = static_cast<S32>(v);
    }
    if (!IsNaF(&record->HWRatio)) {
      if (!tc_bRoundToInt(record->HWRatio * 65536.0, INT32_MIN, INT32_MAX, &v)) return TC_VALUE_MISSING;
      s.hw_ratio = static_cast<fixed>(v);
    }
    if (!IsNaF(&record->LWRatio)) {
      if (!tc_bRoundToInt(record->LWRatio * 65536.0, INT32_MIN, INT32_MAX, &v)) return TC_VALUE_MISSING;
      s.lw_ratio = static_cast<fixed>(v);
    }
    // The reference: a harmonic station of this table.
    U32 refKind = 0, refLength = 0, refRefOffset = 0;
    SINT refType = 0;
    e = bp_GetPortServiceDataInfo(table, item, referenceOffset, &refKind, &refLength, &refType, &refRefOffset);
    if (e != TC_SUCCESS) return e;
    if ((refKind & 0xF0u) != 0) return TC_ERR_REFERENCE;
    *kind = refKind;
    s.reference = &record->Primary;
    factor = UnitFactor(refKind);
    if (!IsNaF(&record->HWHeightDiff)) {
      record->HWHeightDiff *= factor;
      if (!tc_bRoundToInt(std::trunc(record->HWHeightDiff + 0.5), INT16_MIN, INT16_MAX, &v)) return TC_VALUE_MISSING;
      s.hw_offset = static_cast<SINT16>(v);
    }
    if (!IsNaF(&record->LWHeightDiff)) {
      record->LWHeightDiff *= factor;
      if (!tc_bRoundToInt(std::trunc(record->LWHeightDiff + 0.5), INT16_MIN, INT16_MAX, &v)) return TC_VALUE_MISSING;
      s.lw_offset = static_cast<SINT16>(v);
    }
    length = static_cast<SINT>(refLength);
    primaryOffset = referenceOffset;
  }
  // The harmonic block of the primary (or reference) station.
  if (length < kPrimaryBytes) return TC_ERR_SHORT_BLOCK;
  const SINT n = (length - kPrimaryBytes) / kPairBytes;
  h.num_cst = n;
  if (n > TC_MAX_COMPONENTS) return TC_ERR_TOO_MANY;
  const SINT want = kPrimaryBytes + n * kPairBytes;
  SINT got = 0;
  const ERRORCODE e = bp_GetPortServiceData(table, item, primaryOffset, &got, &h.UC_Buffer, want);
  if (e != TC_SUCCESS) return e;
  if (h.UC_Buffer.Count < want) return TC_ERR_SHORT_BLOCK;
  const UCHAR* b = h.UC_Buffer.Buff;
  const S32 meridian = Word(b + 2) * 60;
  record->ReferenceMeridian = meridian;
  record->Primary.meridian_offset = meridian;
  if (referenceOffset == 0) record->OwnMeridian = meridian;
  record->Primary.time_shift = static_cast<S32>(lto - meridian);
  record->OwnLocalOffset = static_cast<SLONG>(lto - record->OwnMeridian);
  const UCHAR* cur = b + 16;
  for (FLOAT& level : record->Levels)
    if (!IsNaN(&cur, &level)) level *= factor;
  const ERRORCODE d = tc_ReadDatum(cur, factor, &record->Datum, &record->Primary.mean_level);
  if (d != TC_SUCCESS) return d;
  return tc_ReadConstituents(cur + 4, n, factor, h.MHC.HarmonicComponentA, &record->Primary.count);
  return TC_SUCCESS;
}
