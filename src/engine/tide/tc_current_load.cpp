// Harmonic current stations from the ports data (the current station table): a reversing current
// (one constituent set) or a two-component current (two sets, the perpendicular components of
// the current vector), and secondary stations that refer to a harmonic current station. The
// block is outside input, read as tc_load reads tide blocks: bounded by the bytes delivered,
// counts checked first, every value through the one checked conversion.
//
// Primary block: 2-3 SINT16 meridian (minutes); 20-23 float direction 1 (flood, degrees); 36-39
// float direction 2 (ebb); 40-43 float datum of the first component; from 44 n pairs of floats
// amplitude and phase (degrees). Reversing L = 44 + 8n; two-component L = 48 + 16n with the
// second datum at 44 + 8n and n more pairs. Secondary block (up to 64 bytes): 2-3 meridian; 4-19
// four time offsets (minutes: slack before flood, maximum flood, slack before ebb, maximum ebb);
// 20-27 speed ratios flood and ebb; when longer than 28 bytes, 44-47 and 60-63 its flood and ebb
// directions.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/tide/tc.h"

namespace {

constexpr SINT kPrimaryBytes = 44;
constexpr SINT kSecondaryBytes = 28;
constexpr SINT kSecondaryMax = 64;
constexpr SINT kPairBytes = 8;

S32 Word(const UCHAR* b) { return static_cast<S16>(static_cast<U16>(b[0] | (b[1] << 8))); }

// Degrees to arc-minutes, (value x 60 + 0.5) truncated; a missing or out-of-range direction is
// 0 (and the FLOAT 0.0).
U16 ArcMinutes(FLOAT* degrees) {
  S64 v = 0;
  if (IsNaF(degrees) || !tc_bRoundToInt(std::trunc(*degrees * 60.0 + 0.5), 0, 65535, &v)) {
    *degrees = 0.0;
    return 0;
  }
  return static_cast<U16>(v);
}

}  // namespace

NOAA_CURRENT_DATA* tc_InitCurrentStruct(NOAA_CURRENT_DATA* record, BPTABLE* table) {
  *record = NOAA_CURRENT_DATA{};
  record->table = table;
  return record;
}

ERRORCODE tc_SecondaryCurrentDataLoad(NOAA_CURRENT_DATA* record, SINT item, UINT32 offset, UC_BUFFER* buffer) {
  BPTABLE* table = record->table;
  SINT got = 0;
  const ERRORCODE e = bp_GetPortServiceData(table, item, offset, &got, buffer, kSecondaryMax);
  if (e != TC_SUCCESS) return e;
  if (buffer->Count < kSecondaryBytes) return TC_ERR_SHORT_BLOCK;
  const UCHAR* cur = buffer->Buff;
  SECONDARY_CURRENT& s = record->Secondary;
  record->OwnMeridian = Word(cur + 2) * 60;
  record->OwnLocalOffset = static_cast<SLONG>(static_cast<S64>(table->HarmonicInfoTable.LocalTimeOffset) -
                                              record->OwnMeridian);
  s.meridian_offset = static_cast<S32>(record->OwnMeridian);
  s.time_shift = static_cast<S32>(record->OwnLocalOffset);
  cur += 4;
  FLOAT offsets[4];
  for (FLOAT& o : offsets) IsNaN(&cur, &o);
  IsNaN(&cur, &record->FloodRatio);
  IsNaN(&cur, &record->EbbRatio);
  // Offsets 1..4: slack before flood, maximum flood, slack before ebb, maximum ebb.
  FLOAT* fields[4] = {&record->SlackFloodTime, &record->FloodTime, &record->SlackEbbTime, &record->EbbTime};
  S32* parts[4] = {&s.slack_flood_time, &s.flood_time, &s.slack_ebb_time, &s.ebb_time};
  for (int k = 0; k < 4; k++) {
    *fields[k] = offsets[k];
    if (IsNaF(&offsets[k])) continue;
    S64 v = 0;
    *fields[k] = offsets[k] * 60.0;
    if (!tc_bRoundToInt(std::trunc(*fields[k]), INT32_MIN / 2, INT32_MAX / 2, &v)) return TC_VALUE_MISSING;
    *parts[k] = static_cast<S32>(v);
  }
  S64 v = 0;
  if (!IsNaF(&record->FloodRatio)) {
    if (!tc_bRoundToInt(record->FloodRatio * 65536.0, INT32_MIN, INT32_MAX, &v)) return TC_VALUE_MISSING;
    s.flood_ratio = static_cast<fixed>(v);
  }
  if (!IsNaF(&record->EbbRatio)) {
    if (!tc_bRoundToInt(record->EbbRatio * 65536.0, INT32_MIN, INT32_MAX, &v)) return TC_VALUE_MISSING;
    s.ebb_ratio = static_cast<fixed>(v);
  }
  record->Unused1 = record->Unused2 = 0.0;
  s.flood_offset = s.ebb_offset = 0;
  record->SecondaryDir1 = record->SecondaryDir2 = 0.0;
  s.flood_direction = s.ebb_direction = 0;
  // The directions only where the delivered block holds them.
  if (buffer->Count >= 48) {
    const UCHAR* d1 = buffer->Buff + 44;
    IsNaN(&d1, &record->SecondaryDir1);
    s.flood_direction = ArcMinutes(&record->SecondaryDir1);
  }
  if (buffer->Count >= kSecondaryMax) {
    const UCHAR* d2 = buffer->Buff + 60;
    IsNaN(&d2, &record->SecondaryDir2);
    s.ebb_direction = ArcMinutes(&record->SecondaryDir2);
  }
  return TC_SUCCESS;
}

ERRORCODE tc_NOAACurrentDataLoad(NOAA_CURRENT_DATA* record, SINT item, UINT32 offset, SINT referenceType,
                                 UINT32 referenceOffset, SINT length, U32* kind) {
  BPTABLE* table = record->table;
  HARMONICINFOTABLE& h = table->HarmonicInfoTable;
  const S64 lto = h.LocalTimeOffset;
  record->First.series.components = h.MHC.HarmonicComponentA;
  record->Second.series.components = h.MHC.HarmonicComponentB;
  record->First.series.count = record->Second.series.count = 0;
  SINT primaryItem = item;
  UINT32 primaryOffset = offset;
  if (referenceOffset != 0) {
    ERRORCODE e = tc_SecondaryCurrentDataLoad(record, item, offset, &h.UC_Buffer);
    if (e != TC_SUCCESS) return e;
    e = bp_GetItemId(table, referenceType, &primaryItem);
    if (e != TC_SUCCESS) return e;
    U32 refKind = 0, refLength = 0, refRefOffset = 0;
    SINT refType = 0;
    e = bp_GetPortServiceDataInfo(table, primaryItem, referenceOffset, &refKind, &refLength, &refType, &refRefOffset);
    if (e != TC_SUCCESS) return e;
    // The reference must be a harmonic current station of its own (not a secondary either:
    // its block would not hold constituents).
    if ((refKind & 0xF0u) != 0 || refRefOffset != 0) return TC_ERR_REFERENCE;
    *kind = refKind;
    record->Secondary.reference = &record->First;
    length = static_cast<SINT>(refLength);
    primaryOffset = referenceOffset;
  }
  const U32 form = *kind & 0x0Cu;
  record->Form = form;
  const bool hydraulic = (*kind & 3u) == 2u;
  const FLOAT factor = hydraulic ? 100.0 : 1000.0;
  record->First.hydraulic = record->Second.hydraulic = hydraulic ? 1 : 0;
  SINT n = 0;
  if (form == 0) {
    if (length < kPrimaryBytes) return TC_ERR_SHORT_BLOCK;
    n = (length - kPrimaryBytes) / kPairBytes;
  } else {
    if (length < kPrimaryBytes + 4) return TC_ERR_SHORT_BLOCK;
    n = (length - kPrimaryBytes - 4) / (2 * kPairBytes);
  }
  h.num_cst = n;
  if (n > TC_MAX_COMPONENTS) return TC_ERR_TOO_MANY;
  const SINT want = kPrimaryBytes + n * kPairBytes;
  SINT got = 0;
  ERRORCODE e = bp_GetPortServiceData(table, primaryItem, primaryOffset, &got, &h.UC_Buffer, want);
  if (e != TC_SUCCESS) return e;
  if (h.UC_Buffer.Count < want) return TC_ERR_SHORT_BLOCK;
  const UCHAR* b = h.UC_Buffer.Buff;
  const S32 meridian = Word(b + 2) * 60;
  record->ReferenceMeridian = meridian;
  if (referenceOffset == 0) record->OwnMeridian = meridian;
  for (CURRENT_SERIES* c : {&record->First, &record->Second}) {
    c->series.meridian_offset = meridian;
    c->series.time_shift = static_cast<S32>(lto - meridian);
  }
  record->OwnLocalOffset = static_cast<SLONG>(lto - record->OwnMeridian);
  const UCHAR* d1 = b + 20;
  const UCHAR* d2 = b + 36;
  IsNaN(&d1, &record->PrimaryDir1);
  IsNaN(&d2, &record->PrimaryDir2);
  const U16 flood = ArcMinutes(&record->PrimaryDir1);
  const U16 ebb = ArcMinutes(&record->PrimaryDir2);
  for (CURRENT_SERIES* c : {&record->First, &record->Second}) {
    c->flood_direction = flood;
    c->ebb_direction = ebb;
  }
  if (referenceOffset == 0) {
    // A reference station's own directions serve the secondary part's conversions too.
    record->Secondary.flood_direction = flood;
    record->Secondary.ebb_direction = ebb;
  }
  e = tc_ReadDatum(b + 40, factor, &record->Datum1, &record->First.series.mean_level);
  if (e != TC_SUCCESS) return e;
  e = tc_ReadConstituents(b + 44, n, factor, h.MHC.HarmonicComponentA, &record->First.series.count);
  if (e != TC_SUCCESS) return e;
  if (form != 0) {
    // The second component: its datum and n pairs after the first set.
    SINT position = kPrimaryBytes + n * kPairBytes;
    const SINT second = 4 + n * kPairBytes;
    e = bp_GetPortServiceDataOffset(table, primaryItem, primaryOffset, &position, &h.UC_Buffer, second);
    if (e != TC_SUCCESS) return e;
    if (h.UC_Buffer.Count < second) return TC_ERR_SHORT_BLOCK;
    e = tc_ReadDatum(h.UC_Buffer.Buff, factor, &record->Datum2, &record->Second.series.mean_level);
    if (e != TC_SUCCESS) return e;
    e = tc_ReadConstituents(h.UC_Buffer.Buff + 4, n, factor, h.MHC.HarmonicComponentB, &record->Second.series.count);
    if (e != TC_SUCCESS) return e;
    // The pair: the vector's angle counts from direction 1 except for rotary stations (form 8).
    record->Pair = ROTARY_PAIR{&record->First, &record->Second, static_cast<S16>(form == 8 ? 0 : flood), flood, ebb};
    record->Secondary.reference = &record->Pair;
  }
  return TC_SUCCESS;
}
