// fuzz_tide_station's input and seeds (layout in tide_fuzz.h).
#include "support/tide_fuzz.h"

#include <algorithm>
#include <cstring>

#include "engine/tide/tc.h"
#include "support/chart_memory.h"
#include "support/ports_writer.h"

namespace {

// Turns a byte string into one ports image with a single tide station, loads and predicts that
// station through the tide engine, then calls the moon and sun functions with the same input's
// time and place. Image builds the chart content, while Primary and Input write blocks and whole
// inputs for the seeds through the little-endian Put helpers. TEST_TideFuzzRun reads with Get16
// and Get32 at fixed offsets, so Input must write its fields in exactly that order. Results are
// discarded; a run is there to exercise the code paths.
U32 Get16(const U8* p) { return static_cast<U32>(p[0] | (p[1] << 8)); }
U32 Get32(const U8* p) { return Get16(p) | (Get16(p + 2) << 16); }

// Builds one data table of type 13 with two records: the station first, its possible reference
// second. The one site's service {1, 1} leads to the station, and refRecord 2 leads from there to
// the reference. The second record is written even when nothing refers to it.
TEST_PortsImage Image(U16 kind, bool secondary, U16 refKind, std::vector<U8> station, std::vector<U8> reference) {
  TEST_PortsImage img;
  img.languages.push_back({1, "English", {"Tide predictions"}});
  img.modes.push_back({1, {}});
  img.items = {{0, 1, 0}};
  TEST_PortsDataTable table;
  table.type = 13;
  table.item = 1;
  TEST_PortsRecord s;
  s.kind = kind;
  s.data = std::move(station);
  if (secondary) {
    s.refItem = 1;
    s.refRecord = 2;
  }
  TEST_PortsRecord r;
  r.kind = refKind;
  r.data = std::move(reference);
  table.records = {s, r};
  img.tables.push_back(table);
  TEST_PortsSite site;
  site.flag = 0x220;
  site.name = "Gauge";
  site.services = {{1, 1}};
  img.sites.push_back(site);
  return img;
}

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
  // Copies the bit pattern, so the float goes out byte by byte in the same little-endian order as
  // the integers.
  std::memcpy(&bits, &v, 4);
  Put32(b, bits);
}

// Block layout: the meridian at byte 2, zeros up to 16, four levels at 16 to 31, the datum at 32
// and the pairs from 36. Five pairs make 36 + 5 * 8 = 76 bytes.
std::vector<U8> Primary(S16 meridian, float datum, const std::vector<std::pair<float, float>>& pairs) {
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

std::vector<U8> Input(U16 kind, U8 flags, U16 refKind, U32 start, S16 lat, S16 lon, S32 unix, U8 day, U8 month,
                      U8 year, S16 offset, const std::vector<U8>& station, const std::vector<U8>& reference) {
  std::vector<U8> b;
  Put16(b, kind);
  b.push_back(flags);
  Put16(b, refKind);
  Put32(b, start);
  Put16(b, static_cast<U16>(lat));
  Put16(b, static_cast<U16>(lon));
  Put32(b, static_cast<U32>(unix));
  b.push_back(day);
  b.push_back(month);
  b.push_back(year);
  Put16(b, static_cast<U16>(offset));
  // The station's length is the last header field and has 16 bits; the reference needs none,
  // because it takes whatever follows the station.
  Put16(b, static_cast<U32>(station.size()));
  b.insert(b.end(), station.begin(), station.end());
  b.insert(b.end(), reference.begin(), reference.end());
  return b;
}

}  // namespace

void TEST_TideFuzzRun(const U8* data, size_t size) {
  if (size < TIDE_FUZZ_HEADER) return;
  // The static initialiser runs the installation once per process, at the first input long enough
  // to be used.
  static const bool s_bInstalled = (TEST_CHART_vInstall(), true);
  (void)s_bInstalled;
  const U16 kind = static_cast<U16>(Get16(data));
  const bool secondary = (data[2] & 1) != 0;
  const U16 refKind = static_cast<U16>(Get16(data + 3));
  const U32 start = Get32(data + 5);
  // For example 9252 / 360 is 25.7 degrees.
  const double lat = static_cast<S16>(Get16(data + 9)) / 360.0;
  const double lon = static_cast<S16>(Get16(data + 11)) / 360.0;
  const S32 unix = static_cast<S32>(Get32(data + 13));
  // The date is packed as day, month, year in decimal: 21, 3, 26 gives 210326. The remainders keep
  // the day within 0 to 31 and the month within 0 to 12, so zero days, zero months and dates such
  // as 31 February still get through.
  const UT_DATE date = static_cast<UT_DATE>((data[17] % 32) * 10000 + (data[18] % 13) * 100 + data[19] % 100);
  // Four-second units let 16 bits hold a whole zone offset: -4500 is -18000 seconds, five hours.
  const S32 offset = static_cast<S16>(Get16(data + 20)) * 4;
  // A stated length beyond the input is cut to what is left, and the reference is then empty. The
  // subtraction cannot wrap, since shorter inputs returned above.
  const size_t n = std::min<size_t>(Get16(data + 22), size - TIDE_FUZZ_HEADER);
  const U8* body = data + TIDE_FUZZ_HEADER;
  std::vector<U8> station(body, body + n), reference(body + n, data + size);
  U32 at = 0;
  TEST_CHART_vSetChart(0, TEST_PortsChart(TEST_PortsBuild(Image(kind, secondary, refKind, station, reference)), &at));
  static BPTABLE table;
  // A CH2_READ_ESCAPE ends only the station part; the moon and sun calls below still run.
  try {
    // The table is static and keeps its contents between inputs, so it is reset before each use.
    bp_ResetBPTable(&table);
    table.sAddressBlock = BP_ADDRESSBLOCK{0xFFFFFFFFu, 0xFFFFFFFFu};
    bp_SetBluePagesStatus(&table, 2, at);
    if (bp_ReadBPTableAddr(&table, 0) == BP_SUCCESS) {
      SINT item = 0;
      UINT32 recordAt = 0;
      U32 k = 0, length = 0, refOffset = 0;
      SINT refType = 0;
      // Each call needs what the one before it filled in, so the chain stops at the first failure.
      // A recordAt of 0 means the site has no such record, even when the call reports no error.
      if (bp_GetItemId(&table, 13, &item) == BP_SUCCESS && !ENG_bIsError(bp_CheckPortDataService(&table, 1, item, &recordAt)) &&
          recordAt != 0 && bp_GetPortServiceDataInfo(&table, item, recordAt, &k, &length, &refType, &refOffset) == BP_SUCCESS) {
        NOAA_TIDE_DATA rec;
        tc_InitGlobalsStruct(&rec, 0, &table);
        table.HarmonicInfoTable.LocalTimeOffset = static_cast<S32>(offset);
        // Only the high nibble chooses the loader: 0x88 masks to 0x80 and takes the Admiralty
        // branch.
        const U32 nibble = k & 0xF0u;
        if (nibble == 0x80 || nibble == 0x90) {
          // An Admiralty station: loaded, its parameters of the date, its day and a height.
          BA_TIDE_DATA ba;
          tc_InitBATideStruct(&ba, &table);
          BA_TIDE_PARAM p{};
          DAILY_TIDES day{};
          TIDE one{};
          if (tc_BATideDataLoad(&ba, item, recordAt, refOffset, static_cast<SINT>(length), &k) == TC_SUCCESS &&
              tc_GetTideParamByDate(&ba, date, 0, &p) == TC_SUCCESS) {
            // A station without a reference record is treated as a primary one.
            const SINT primary = refOffset == 0 ? 1 : 0;
            tc_BADailyTides(&ba, primary, date, &day);
            tc_BATide(&ba, primary, date, 120000, &one);
          }
        } else if (tc_NOAATideDataLoad(&rec, item, recordAt, refOffset, static_cast<SINT>(length), &k) == TC_SUCCESS) {
          fixed* ratios = table.HarmonicInfoTable.MHC.Buffer.Vect.Fixed;
          SINT* out = table.HarmonicInfoTable.MHC.Buffer.Vect.Sint;
          if (refOffset != 0) {
            // 96 steps of 900 seconds make 86400, one day from start.
            compute_secondary_tide_array(&rec.Secondary, start, 900, 96, out, ratios);
            SECONDARY_EVENT ev[5];
            next_secondary_tides(&rec.Secondary, start, ev, 5, ratios);
          } else {
            compute_primary_tide_array(&rec.Primary, start, 900, 96, out);
            TIDE_EVENT e;
            U32 t = start;
            for (int i = 0; i < 5; i++) {
              next_primary_tide(&e, &rec.Primary, t, ratios);
              // Moves past the event just found, so that the next search does not begin on it.
              t = e.time + TC_TIDE_STEP;
            }
            previous_primary_tide(&e, &rec.Primary, start, ratios);
          }
        }
      }
    }
  } catch (const CH2_READ_ESCAPE&) {
  }
  // These calls depend on the input's time and place alone, so they run whether or not the station
  // could be loaded.
  S64 when = 0;
  S32 phase = 0;
  fixed f = 0;
  TC_next_moon_phase(unix, &when, &phase);
  TC_previous_moon_phase(unix, &when, &phase);
  TC_moon_phase_fraction(unix, &f);
  UT_TIME rise = 0, set = 0;
  tc_GetSunriseSunset(offset, date, lat, lon, &rise, &set);
  tc_GetMoonriseMoonset(offset, date, lat, lon, &rise, &set);
  // Reuses the bytes of unix as a time of day: 1781784000 % 240000 is 24000, which reads as
  // 02:40:00. Other values can carry minutes or seconds above 59.
  UT_DATETIME dt{date, static_cast<UT_TIME>(Get32(data + 13) % 240000)};
  tc_GetNextMoonPhase(offset, &dt, &phase);
}

std::vector<std::vector<U8>> TEST_TideFuzzSeeds(void) {
  const std::vector<std::pair<float, float>> gauge = {{0.35f, 120}, {0.06f, 145}, {0, 0}, {0.10f, 200}, {0.09f, 185}};
  std::vector<std::pair<float, float>> many;
  // Forty pairs make a long block of 356 bytes; every seventh amplitude is zero, and the phases
  // run up to 1443, well past a full circle.
  for (int i = 0; i < 40; i++) many.push_back({0.01f * static_cast<float>(i % 7), static_cast<float>(i * 37)});
  // A secondary block has its meridian at byte 2, here 0x3C or 60, and six floats from byte 4, 28
  // bytes in all.
  std::vector<U8> sec = {0, 0, 0x3C, 0};
  for (float v : {30.0f, 1.1f, 0.5f, -45.0f, 0.9f, -1.0f}) Float(sec, v);
  // Admiralty: a standard port, its seasonal form with every field counted 12, a secondary port on
  // a standard port.
  std::vector<U8> standard = {0, 0, 0, 0};
  standard.resize(16, 0);
  for (float v : {0.95f, 0.75f, 0.30f, 0.10f, 0.52f, 125.0f, 0.36f, 150.0f, 0.07f, 195.0f, 0.10f, 185.0f, 0.09f, 20.0f,
                  0.05f, 0.0f, 0.0f})
    Float(standard, v);
  // The 17 floats end at byte 84; four zero bytes bring the block to 88.
  standard.resize(88, 0);
  // Shares the first 32 bytes with the standard port: the 16-byte head and the four levels.
  std::vector<U8> seasonal(standard.begin(), standard.begin() + 32);
  for (int field = 1; field <= 14; field++) {
    const int count = field == 1 ? 10 : 12;
    // Each field is a count byte followed by that many floats. Field 1 has ten and the other
    // thirteen have twelve, so the block is 32 + 14 + 166 * 4 = 710 bytes.
    seasonal.push_back(static_cast<U8>(count));
    for (int i = 0; i < count; i++) Float(seasonal, field % 2 == 0 ? 10.0f * static_cast<float>(i) : 0.1f);
  }
  std::vector<U8> baSecondary(16, 0);
  for (float v : {0.0f, 30.0f, 600.0f, 45.0f, 300.0f, -20.0f, 900.0f, -10.0f, 0.5f, 0.3f, 0.1f, 0.0f}) Float(baSecondary, v);
  // The two secondary seeds, 0x88 and the one with kinds 0 and 1, set flag 1 so that their second
  // block is used as the reference. The last seed falls on 29 February.
  return {
      Input(0, 0, 0, 836000000u, 9252, -28880, 1781784000, 21, 3, 26, 0, Primary(0, 0.4f, gauge), {}),
      Input(0x80, 0, 0, 836000000u, 9252, -28880, 1781784000, 21, 3, 26, 0, standard, {}),
      Input(0x90, 0, 0, 836000000u, 9252, -28880, 1781784000, 21, 7, 26, 0, seasonal, {}),
      Input(0x88, 1, 0x80, 836000000u, 9252, -28880, 1781784000, 21, 3, 26, -4500, baSecondary, standard),
      Input(0, 1, 1, 836000000u, 28080, 5400, 1781784000, 21, 6, 26, 900, sec, Primary(-300, 3.0f, gauge)),
      Input(0x40, 0, 0, 1610000000u, -16200, 32000, 2000000000, 29, 2, 48, -4500, Primary(120, 1.5f, many), {}),
  };
}
