// fuzz_tide_tables' input and seeds (layout in tide_tables_fuzz.h).
#include "support/tide_tables_fuzz.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/tide/tc.h"
#include "support/chart_memory.h"
#include "support/ports_writer.h"

namespace {

// Builds a ports image with a tide table and a current table of three records each, plus five
// sites, and puts the public tide and current queries to it by site code and by site name.
// TEST_TideTablesFuzzRun decodes an input into kinds, flags, a moment and six blocks, Image turns
// them into the chart, Ask makes the public calls and AdmiraltyLoad goes to the loaders directly.
// The remaining builders write record blocks for the two seed functions, and Input joins them in
// the byte order the run reads back. Records 0 to 2 are tides and 3 to 5 currents throughout.
U32 Get16(const U8* p) { return static_cast<U32>(p[0] | (p[1] << 8)); }
U32 Get32(const U8* p) { return Get16(p) | (Get16(p + 2) << 16); }

void Put16(std::vector<U8>& b, U32 v) {
  b.push_back(static_cast<U8>(v));
  b.push_back(static_cast<U8>(v >> 8));
}
void Put32(std::vector<U8>& b, U32 v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void Float(std::vector<U8>& b, float v) {
  U32 bits = 0;
  std::memcpy(&bits, &v, 4);
  Put32(b, bits);
}

// The blocks are moved into the image, so the caller's array must not be used for its contents
// afterwards.
TEST_PortsImage Image(const U16 kinds[6], U8 flags, std::vector<U8> blocks[6]) {
  TEST_PortsImage img;
  img.languages.push_back({1, "English", {"Tides", "Currents"}});
  img.modes.push_back({1, {}});
  img.items = {{0, 1, 0}, {0, 2, 0}};
  for (int t = 0; t < 2; t++) {
    TEST_PortsDataTable table;
    table.type = t == 0 ? 13 : 14;
    table.item = static_cast<U16>(t + 1);
    for (int r = 0; r < 3; r++) {
      TEST_PortsRecord rec;
      rec.kind = kinds[3 * t + r];
      rec.data = std::move(blocks[3 * t + r]);
      // Flag bits 0 and 1 make the second and first tide record refer to the third; bits 2 and 3
      // do the same for currents. The third record never refers to another.
      const bool refers = (r == 1 && (flags & (t == 0 ? 1 : 4))) || (r == 0 && (flags & (t == 0 ? 2 : 8)));
      if (refers) {
        // Bit 4 points current records at the tide table instead of their own. With flags 0x1A (16
        // + 8 + 2), the first tide record and the first current record both refer to tide record
        // 3.
        rec.refItem = t == 1 && (flags & 16) ? 1 : table.item;
        rec.refRecord = 3;
      }
      table.records.push_back(rec);
    }
    img.tables.push_back(table);
  }
  const struct {
    U16 flag;
    const char* name;
    U16 item;
    U32 record;
  } sites[5] = {{0x220, "Gauge A", 1, 1}, {0x220, "Gauge B", 1, 2}, {0x240, "Current A", 2, 1},
                {0x240, "Current B", 2, 2}, {0x000, "Harbour", 0, 0}};
  for (const auto& s : sites) {
    TEST_PortsSite site;
    site.flag = s.flag;
    site.name = s.name;
    if (s.item != 0) site.services = {{s.item, s.record}};
    img.sites.push_back(site);
  }
  return img;
}

void Ask(BPTABLE* table, SINT code, const char* name, UT_DATETIME when, SINT hours, U32 step) {
  TIDE one{};
  CURRENT cur{};
  DAILY_TIDES dt{};
  DAILY_CURRENTS dc{};
  // The series calls receive a bare pointer without a length, so the arrays must be sized here for
  // what they write. There are 20 step units to an hour and only the low 16 bits of step count: 25
  // hours at step 5, or at 65541 (65536 + 5), give 500 / 5 = 100, plus one for the starting point.
  // A zero step, or hours of zero or less, leaves one element.
  const U32 n = hours > 0 && (step & 0xFFFF) != 0 ? static_cast<U32>(hours) * 20 / (step & 0xFFFF) : 0;
  std::vector<TIDE> tides(n + 1);
  std::vector<CURRENT> currents(n + 1);
  tc_GetTideByPortCode(table, code, when, &one);
  tc_GetTidesByPortCode(table, code, when, hours, step, tides.data());
  tc_DailyTidesByPortCode(table, code, when.Date, &dt);
  tc_GetCurrentByPortCode(table, code, when, &cur);
  tc_GetCurrentsByPortCode(table, code, when, hours, step, currents.data());
  tc_DailyCurrentsByPortCode(table, code, when.Date, &dc);
  tc_GetTideByPortName(table, name, when, &one);
  tc_GetTidesByPortName(table, name, when, hours, step, tides.data());
  tc_DailyTidesByPortName(table, name, when.Date, &dt);
  tc_GetCurrentByPortName(table, name, when, &cur);
  tc_GetCurrentsByPortName(table, name, when, hours, step, currents.data());
  tc_DailyCurrentsByPortName(table, name, when.Date, &dc);
}

// Splits the decimal date and time into one byte per part: 150626 becomes 15, 6, 26, which the run
// joins again. The fixed part comes to 40 bytes, with the six block lengths at 28 to 39.
std::vector<U8> Input(const U16 kinds[6], U8 flags, UT_DATE date, UT_TIME time, S16 hours, U32 step, S16 offset,
                      S8 variation, const std::vector<std::vector<U8>>& blocks) {
  std::vector<U8> b;
  for (int i = 0; i < 6; i++) Put16(b, kinds[i]);
  b.push_back(flags);
  b.push_back(static_cast<U8>(date / 10000));
  b.push_back(static_cast<U8>(date / 100 % 100));
  b.push_back(static_cast<U8>(date % 100));
  b.push_back(static_cast<U8>(time / 10000));
  b.push_back(static_cast<U8>(time / 100 % 100));
  b.push_back(static_cast<U8>(time % 100));
  Put16(b, static_cast<U16>(hours));
  Put32(b, step);
  Put16(b, static_cast<U16>(offset));
  b.push_back(static_cast<U8>(variation));
  // Fewer than six blocks are allowed; the absent ones get length 0. More than six would add bytes
  // that no length field covers.
  for (int i = 0; i < 6; i++) Put16(b, i < static_cast<int>(blocks.size()) ? static_cast<U32>(blocks[i].size()) : 0);
  for (const auto& block : blocks) b.insert(b.end(), block.begin(), block.end());
  return b;
}

// The meridian is at byte 2, the levels at 16, the datum at 32 and the pairs from 36; four pairs
// make 68 bytes.
std::vector<U8> TidePrimary(S16 meridian, float datum, const std::vector<std::pair<float, float>>& pairs) {
  std::vector<U8> b = {0, 0};
  Put16(b, static_cast<U16>(meridian));
  b.resize(16, 0);
  for (float level : {0.8f, 0.55f, 0.25f, 0.0f}) Float(b, level);
  Float(b, datum);
  for (const auto& p : pairs) {
    Float(b, p.first);
    Float(b, p.second);
  }
  return b;
}

// Six floats follow the meridian directly from byte 4, 28 bytes in all; the partial seed relies on
// this layout.
std::vector<U8> TideSecondary(S16 meridian, const float v[6]) {
  std::vector<U8> b = {0, 0};
  Put16(b, static_cast<U16>(meridian));
  for (int i = 0; i < 6; i++) Float(b, v[i]);
  return b;
}

// Flood goes to byte 20, ebb to 36, the datum to 40 and the pairs from 44, with zeros in the gaps.
std::vector<U8> CurrentPrimary(S16 meridian, float flood, float ebb, float datum,
                               const std::vector<std::pair<float, float>>& pairs, bool twoComponents) {
  std::vector<U8> b = {0, 0};
  Put16(b, static_cast<U16>(meridian));
  b.resize(20, 0);
  Float(b, flood);
  b.resize(36, 0);
  Float(b, ebb);
  Float(b, datum);
  for (int set = 0; set < (twoComponents ? 2 : 1); set++) {
    // The second component starts with a datum of its own and repeats the pairs 90 degrees later.
    // With four pairs the first set ends at byte 76, the second datum sits there, and the block
    // ends at 112.
    if (set == 1) Float(b, datum / 2);
    for (const auto& p : pairs) {
      Float(b, p.first);
      Float(b, p.second + 90.0f * set);
    }
  }
  return b;
}

// The six values take bytes 4 to 27, d1 is at 44 and d2 at 60, so the block is 64 bytes long.
std::vector<U8> CurrentSecondary(S16 meridian, const float v[6], float d1, float d2) {
  std::vector<U8> b = {0, 0};
  Put16(b, static_cast<U16>(meridian));
  for (int i = 0; i < 6; i++) Float(b, v[i]);
  b.resize(44, 0);
  Float(b, d1);
  b.resize(60, 0);
  Float(b, d2);
  return b;
}

// Admiralty blocks: a standard port (88 bytes, or with monthly heights), the seasonal form with
// the given count in every field, a secondary port, a tidal stream.
std::vector<U8> BaStandard(bool monthly) {
  std::vector<U8> b = {0, 0, 0, 0};
  b.resize(16, 0);
  for (float level : {0.95f, 0.75f, 0.30f, 0.10f}) Float(b, level);
  Float(b, 0.52f);
  for (float v : {125.0f, 0.36f, 150.0f, 0.07f, 195.0f, 0.10f, 185.0f, 0.09f, 20.0f, 0.05f, 0.0f, 0.0f}) Float(b, v);
  // The values so far end at byte 84. Twelve monthly floats bring the block to 132 bytes; without
  // them it is padded to 88.
  if (monthly) {
    for (int m = 0; m < 12; m++) Float(b, 0.01f * static_cast<float>(m));
  } else {
    b.resize(88, 0);
  }
  return b;
}

// After 32 bytes of head and levels come 14 fields, each a count byte and count floats. The size
// is 32 + 14 * (1 + 4 * count): 102 bytes for a count of 1 and 14326 for 255, which still fits the
// 16-bit length in Input.
std::vector<U8> BaSeasonal(U8 count) {
  std::vector<U8> b = {0, 0, 0, 0};
  b.resize(16, 0);
  for (float level : {0.95f, 0.75f, 0.30f, 0.10f}) Float(b, level);
  for (int field = 1; field <= 14; field++) {
    b.push_back(count);
    // Even fields start again from 0 after twelve values, so large counts stay below 360; odd
    // fields keep rising.
    for (int i = 0; i < count; i++) Float(b, field % 2 == 0 ? 30.0f * static_cast<float>(i % 12) : 0.1f + 0.01f * static_cast<float>(i));
  }
  return b;
}

// A 16-byte head, twelve floats and twelve monthly values make 112 bytes.
std::vector<U8> BaSecondary(void) {
  std::vector<U8> b(16, 0);
  for (float v : {0.0f, 30.0f, 600.0f, 45.0f, 300.0f, -20.0f, 900.0f, -10.0f, 0.5f, 0.3f, 0.1f, 0.0f}) Float(b, v);
  for (int m = 0; m < 12; m++) Float(b, 0.02f * static_cast<float>(m));
  return b;
}

std::vector<U8> BaStream(void) {
  std::vector<U8> b = {0, 0, 0, 0, 0, 0, 0, 0};
  const float spring[13] = {0.9f, 1.3f, 1.1f, 0.6f, 0.3f, 0.9f, 1.4f, 1.6f, 1.2f, 0.6f, 0.3f, 0.7f, 1.0f};
  // Thirteen hourly entries of 13 bytes follow the 8-byte head, 177 bytes in all. An hour is
  // stored as a signed byte, so -6 becomes 0xFA, and h + 6 turns it into index 0 of spring.
  for (int h = -6; h <= 6; h++) {
    b.push_back(static_cast<U8>(h & 0xFF));
    // Hours -2 to 3 run in direction 45, the others the opposite way, 225.
    Put16(b, h < -2 || h > 3 ? 225 : 45);
    Float(b, spring[h + 6]);
    Put16(b, 0);
    Float(b, spring[h + 6] / 2);
  }
  return b;
}

// The Admiralty loaders on a site's record, where its kind is one of theirs (beside the public
// functions, which reach them too): the loaders and the parameters of the date.
void AdmiraltyLoad(BPTABLE* table, SINT code, bool tide, UT_DATE date) {
  SINT item = 0;
  if (bp_GetItemId(table, tide ? 13 : 14, &item) != BP_SUCCESS) return;
  bp_SetFilterQualifier(table, GENERIC_SITE);
  UINT32 offset = 0;
  // An offset of 0 means that the site has no record of this item; Harbour has no service at all.
  if (ENG_bIsError(bp_CheckPortDataService(table, code, item, &offset)) || offset == 0) return;
  U32 kind = 0, length = 0, refOffset = 0;
  SINT refType = 0;
  if (bp_GetPortServiceDataInfo(table, item, offset, &kind, &length, &refType, &refOffset) != BP_SUCCESS) return;
  BA_TIDE_DATA rec;
  tc_InitBATideStruct(&rec, table);
  BA_TIDE_PARAM p{};
  // The low nibble does not affect the choice: 0x88 is handled as 0x80.
  const U32 nibble = kind & 0xF0u;
  if (tide && (nibble == 0x80 || nibble == 0x90)) {
    if (tc_BATideDataLoad(&rec, item, offset, refOffset, static_cast<SINT>(length), &kind) == TC_SUCCESS)
      tc_GetTideParamByDate(&rec, date, 0, &p);
  } else if (!tide && nibble == 0x20) {
    BA_STREAM_DATA s{};
    s.table = table;
    // A stream has no tide parameters without a reference, so the date is asked for only when
    // refOffset is not zero. The Admiralty seeds hold both cases, current record 1 with a
    // reference and record 2 without.
    if (tc_BACurrentDataLoad(&rec, &s, item, offset, refType, refOffset, static_cast<SINT>(length), &kind) ==
            TC_SUCCESS &&
        refOffset != 0)
      tc_GetTideParamByDate(&rec, date, 0, &p);
  }
}

}  // namespace

void TEST_TideTablesFuzzRun(const U8* data, size_t size) {
  if (size < TIDE_TABLES_FUZZ_HEADER) return;
  static const bool s_bInstalled = (TEST_CHART_vInstall(), true);
  (void)s_bInstalled;
  U16 kinds[6];
  for (int i = 0; i < 6; i++) kinds[i] = static_cast<U16>(Get16(data + 2 * i));
  const U8 flags = data[12];
  const UT_DATE date = static_cast<UT_DATE>((data[13] % 32) * 10000 + (data[14] % 13) * 100 + data[15] % 100);
  // The remainders let 24 hours, 60 minutes and 60 seconds through, so the limits themselves are
  // tried as well.
  const UT_TIME time = static_cast<UT_TIME>((data[16] % 25) * 10000 + (data[17] % 61) * 100 + data[18] % 61);
  // Spans up to 200 hours either way keep a series' array small.
  const SINT hours = static_cast<S16>(Get16(data + 19)) % 201;
  const U32 step = Get32(data + 21);
  const S32 offset = static_cast<S16>(Get16(data + 25)) * 4;
  const FLOAT variation = static_cast<S8>(data[27]);
  std::vector<U8> blocks[6];
  size_t at = TIDE_TABLES_FUZZ_HEADER;
  for (int i = 0; i < 6; i++) {
    // Each length is cut to the bytes still left, so at never passes size and the later blocks of
    // a short input are simply empty.
    const size_t n = std::min<size_t>(Get16(data + 28 + 2 * i), size - at);
    blocks[i].assign(data + at, data + at + n);
    at += n;
  }
  U32 imageAt = 0;
  TEST_CHART_vSetChart(0, TEST_PortsChart(TEST_PortsBuild(Image(kinds, flags, blocks)), &imageAt));
  static BPTABLE table;
  try {
    // The table is static, so the reset keeps one input's state out of the next.
    bp_ResetBPTable(&table);
    table.sAddressBlock = BP_ADDRESSBLOCK{0xFFFFFFFFu, 0xFFFFFFFFu};
    bp_SetBluePagesStatus(&table, 2, imageAt);
    if (bp_ReadBPTableAddr(&table, 0) != BP_SUCCESS) return;
    table.HarmonicInfoTable.LocalTimeOffset = offset;
    tc_SetMagneticVariation(&table, variation);
    // The names try different kinds of match: exact, in another case, a beginning shared by two
    // sites, and one that no site starts with.
    static const char* const names[5] = {"Gauge A", "gauge b", "Current", "Current B", "Z"};
    for (SINT code = 1; code <= 5; code++) Ask(&table, code, names[code - 1], UT_DATETIME{date, time}, hours, step);
    for (SINT code = 1; code <= 4; code++) AdmiraltyLoad(&table, code, code <= 2, date);
  } catch (const CH2_READ_ESCAPE&) {
  }
}

std::vector<std::vector<U8>> TEST_TideTablesFuzzSeeds(void) {
  const std::vector<std::pair<float, float>> tide = {{0.35f, 120}, {0.06f, 145}, {0.10f, 200}, {0.09f, 185}};
  const std::vector<std::pair<float, float>> current = {{1.2f, 150}, {0.2f, 175}, {0, 0}, {0.1f, 30}};
  const float tideSec[6] = {30.0f, 1.1f, 0.5f, -45.0f, 0.9f, -1.0f};
  const float currentSec[6] = {10.0f, 20.0f, -30.0f, 40.0f, 0.5f, 0.7f};
  const float missing[6] = {20.0f, 1.0f, 0.1f, 0, 0, 0};
  std::vector<std::vector<U8>> blocks = {TidePrimary(0, 0.4f, tide),         TideSecondary(60, tideSec),
                                         TidePrimary(-300, 1.5f, tide),      CurrentPrimary(0, 45, 225, 0, current, false),
                                         CurrentSecondary(0, currentSec, 100, 280),
                                         CurrentPrimary(0, 90, 270, 0.1f, current, false)};
  std::vector<std::vector<U8>> rotary = blocks;
  rotary[3] = CurrentPrimary(0, 0, 0, 0.2f, current, true);
  std::vector<std::vector<U8>> partial = blocks;
  std::vector<U8> m = TideSecondary(0, missing);
  // Byte 16 is where the fourth of the six floats begins, so the last three become all-ones
  // patterns, which read as NaN, while the first three stay valid.
  std::fill(m.begin() + 16, m.end(), 0xFF);   // the low-water set missing
  partial[1] = m;
  const U16 plain[6] = {0, 0, 0, 0, 0, 0};
  const U16 hydraulic[6] = {0x40, 0, 1, 2, 0, 2};
  const U16 twoComponents[6] = {0, 0, 0, 8, 0, 0};
  // These Admiralty kinds are paired with the ordinary blocks, so the loaders meet data laid out
  // for another kind of station.
  const U16 admiralty[6] = {0x80, 0x90, 0x20, 0x20, 0x20, 0};
  // The dates lie on edges: the last day of a year with a 25-hour series running over it, and 29
  // February at 23:30. The last seed has negative hours and a zero step, for which Ask allots one
  // element.
  return {
      Input(plain, 0x05, 150626, 0, 25, 5, 0, 0, blocks),
      Input(hydraulic, 0x05, 311250, 120000, 25, 65541, 900, -12, blocks),
      Input(twoComponents, 0x04, 10200, 0, 48, 1, -4500, 5, rotary),
      Input(plain, 0x01, 290228, 233000, 1, 5, 0, 0, partial),
      Input(admiralty, 0x0F, 10151, 0, -5, 0, 0, 0, blocks),
  };
}

std::vector<std::vector<U8>> TEST_TideTablesAdmiraltySeeds(std::vector<std::string>* names) {
  // Tide records: 1 a secondary port of record 3, 2 the seasonal form, 3 a standard port;
  // current records: 1 a stream on tide record 3 (flags 8 and 16), 2 a stream without one.
  const U16 kinds[6] = {0x88, 0x90, 0x80, 0x20, 0x20, 0};
  std::vector<std::vector<U8>> out;
  // Name and input are appended together, so names[i] belongs to the returned element i, provided
  // that the caller passes an empty list.
  const auto add = [&](const std::string& name, U8 flags, std::vector<std::vector<U8>> blocks, UT_DATE date) {
    names->push_back(name);
    out.push_back(Input(kinds, flags, date, 0, 25, 5, 0, 0, blocks));
  };
  add("admiralty-ports", 0x1A, {BaSecondary(), BaSeasonal(1), BaStandard(true), BaStream(), BaStream(), {}}, 150626);
  // Seasonal fields of every kind of count: none, a constant, months, a full year, and beyond.
  for (U8 count : {0, 2, 11, 12, 13, 255})
    add("admiralty-seasonal-" + std::to_string(count), 0x1A,
        {BaSecondary(), BaSeasonal(count), BaStandard(false), BaStream(), {}, {}}, 150726);
  // Blocks cut at the edges of their layouts.
  for (size_t length : {0, 31, 32, 63, 64, 84, 87, 88, 89, 100, 131, 132, 140}) {
    std::vector<U8> standard = BaStandard(true), secondary = BaSecondary(), stream = BaStream();
    // The minimum only ever shortens: at 140 the standard block stays whole at 132 bytes and the
    // secondary at 112, while the stream is cut from 177. At 0 the three blocks are empty, and the
    // seasonal one keeps its full length throughout.
    standard.resize(std::min(length, standard.size()));
    secondary.resize(std::min(length, secondary.size()));
    stream.resize(std::min(length, stream.size()));
    add("admiralty-length-" + std::to_string(length), 0x1A, {secondary, BaSeasonal(1), standard, stream, {}, {}}, 10151);
  }
  return out;
}
