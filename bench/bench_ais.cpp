// The AIS intake beside an AIS receiver's line: at 38,400 baud a receiver delivers about 45
// sentences a second, so decoding keeps up when a sentence takes well under 22 ms. Also the
// pool's update and insertion with 150 targets, and the NMEA task's collision values for 150
// targets beside the navigation tick's 1,000 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "engine/ais/ais_manager.h"
#include "engine/ais_pool.h"
#include "engine/nv/nv_math.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "support/ais_armour.h"

#include "bench_check.h"

namespace {

// Times the AIS path from a sentence's body to a target in the pool, then the collision pass over
// a filled pool. The reports are built and armoured before timing starts, so the loops hold little
// but the call under test. Each benchmark clears its own static pool on entry and passes it to the
// decoder with a manager and two counters that live for the whole run. BENCH_vRequire looks at the
// pool before the loop, so a decoder that drops its input cannot post a fast time.
std::string Body(const std::string& sentence) { return AIS_ARMOUR_sBody(sentence); }

std::vector<std::string> PositionBodies(U32 first, U32 n) {
  std::vector<std::string> out;
  for (U32 i = 0; i < n; i++) {
    AIS_POSITION_A a;
    // Steps of 37 give each report its own MMSI, so n bodies stand for n vessels.
    a.mmsi = first + i * 37u;
    a.sog = 100 + i % 50;
    a.lat = 15424800 + static_cast<S32>(i) * 1000;
    // The cast keeps the sum signed; an unsigned i would turn the negative longitude into a huge
    // positive number. AIS counts 1/10,000 minute, so -48133200 is -80.222 degrees and each step
    // is a tenth of a minute.
    a.lon = -48133200 + static_cast<S32>(i) * 1000;
    a.cog = (i * 25u) % 3600u;
    a.heading = (i * 3u) % 360u;
    a.second = i % 60u;
    // Taking only element 0 relies on a position report fitting in one sentence.
    out.push_back(Body(AIS_ARMOUR_Sentences(AIS_ARMOUR_PositionA(a))[0]));
  }
  return out;
}

void BM_DecodeType1(benchmark::State& state) {
  static AISPOOL pool;
  // The pool is static and the library may call this function several times to settle its
  // iteration count, so targets of the last call must go first.
  ais_InitStruct(&pool);
  ais_manager::AISManager manager;
  const std::vector<std::string> bodies = PositionBodies(366000000, 1);
  U32 c = 0, n = 0;
  // This call makes the vessel. The timed calls repeat the same MMSI, so they update it in a pool
  // of one.
  BENCH_vRequire(ais_manager::ais_DecodeVDMWith(manager, &pool, &c, &n, bodies[0].c_str(), 1000) == 0x80000000u && pool.NumOfTargets == 1,
                 "the position report made no vessel");
  for (auto _ : state) {
    benchmark::DoNotOptimize(ais_manager::ais_DecodeVDMWith(manager, &pool, &c, &n, bodies[0].c_str(), 1000));
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["receiver_line_per_s"] = 45;
}
BENCHMARK(BM_DecodeType1);

void BM_DecodeType5TwoFragments(benchmark::State& state) {
  static AISPOOL pool;
  ais_InitStruct(&pool);
  ais_manager::AISManager manager;
  AIS_STATIC_A s;
  s.mmsi = 366000000;
  s.name = "GULF STREAM";
  s.callSign = "WDC1234";
  s.destination = "MIAMI";
  std::vector<std::string> bodies;
  // The fragments stay in sentence order, because the message is complete only after its last one.
  for (const std::string& sentence : AIS_ARMOUR_Sentences(AIS_ARMOUR_StaticA(s), 1, 'A')) bodies.push_back(Body(sentence));
  U32 c = 0, n = 0;
  for (const std::string& b : bodies) ais_manager::ais_DecodeVDMWith(manager, &pool, &c, &n, b.c_str(), 1000);
  BENCH_vRequire(pool.NumOfTargets == 1 && std::memcmp(pool.TargetStruct[0].aisInfo.Name, "GULF STREAM", 11) == 0,
                 "the static report named no vessel");
  for (auto _ : state) {
    // One iteration feeds a whole message and counts as one item. With two fragments, the
    // receiver's 45 sentences a second equal 22.5 items a second.
    for (const std::string& b : bodies) benchmark::DoNotOptimize(ais_manager::ais_DecodeVDMWith(manager, &pool, &c, &n, b.c_str(), 1000));
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["receiver_line_per_s"] = 45;
}
BENCHMARK(BM_DecodeType5TwoFragments);

// Updates of vessels in a full pool: the linear search over 150 slots.
void BM_UpdateFullPool(benchmark::State& state) {
  static AISPOOL pool;
  ais_InitStruct(&pool);
  ais_manager::AISManager manager;
  const std::vector<std::string> bodies = PositionBodies(200000000, AIS_POOL_TARGETS);
  U32 c = 0, n = 0;
  for (const std::string& b : bodies) ais_manager::ais_DecodeVDMWith(manager, &pool, &c, &n, b.c_str(), 1000);
  BENCH_vRequire(pool.NumOfTargets == AIS_POOL_TARGETS, "the pool was not filled");
  size_t i = 0;
  for (auto _ : state) {
    // Going round the bodies spreads the searches over the whole pool instead of timing one lucky
    // slot.
    benchmark::DoNotOptimize(ais_manager::ais_DecodeVDMWith(manager, &pool, &c, &n, bodies[i].c_str(), 1001));
    i = (i + 1) % bodies.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateFullPool);

// New vessels into a full pool: the stalest makes room, the slots move.
void BM_InsertIntoFullPool(benchmark::State& state) {
  static AISPOOL pool;
  ais_InitStruct(&pool);
  ais_manager::AISManager manager;
  // Twice the capacity keeps each insertion new: with 150 slots, a body returns after 299 others,
  // long after it was pushed out.
  const std::vector<std::string> bodies = PositionBodies(200000000, 2 * AIS_POOL_TARGETS);
  U32 c = 0, n = 0, time = 0;
  size_t i = 0;
  // One body more than the pool holds, so the check also covers the first replacement.
  for (; i < AIS_POOL_TARGETS + 1; i++) ais_manager::ais_DecodeVDMWith(manager, &pool, &c, &n, bodies[i].c_str(), ++time);
  BENCH_vRequire(pool.NumOfTargets == AIS_POOL_TARGETS, "the pool was not filled");
  for (auto _ : state) {
    // The rising time leaves one target stalest at each insertion.
    benchmark::DoNotOptimize(ais_manager::ais_DecodeVDMWith(manager, &pool, &c, &n, bodies[i].c_str(), ++time));
    i = (i + 1) % bodies.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertIntoFullPool);

// The NMEA task's collision values for 150 vessels (the reference: the 1,000 ms tick).
void BM_CollisionValues150(benchmark::State& state) {
  static AISPOOL pool;
  ais_InitStruct(&pool);
  ais_manager::AISManager manager;
  U32 c = 0, n = 0;
  for (const std::string& b : PositionBodies(200000000, AIS_POOL_TARGETS)) {
    ais_manager::ais_DecodeVDMWith(manager, &pool, &c, &n, b.c_str(), 1000);
  }
  H_DATABASE_vInit();
  const POSITION own = {25.70, -80.23};
  POINT point;
  // The own position goes in as metres, with y for latitude and x for longitude.
  nv_DegrToMeter(&own, &point);
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), point.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("ILON"), point.x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("ISOG"), 3.0f, P_NORMAL, D_SPEED, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 90.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // A marker value: if it is still there after the call, no CPA was written.
  pool.TargetStruct[0].aisInfo.CPA = -12345;
  T_NMEA_vAisCalculateCollisionValue(&pool);
  BENCH_vRequire(pool.NumOfTargets == AIS_POOL_TARGETS && pool.TargetStruct[0].aisInfo.CPA != -12345, "no collision value was computed");
  for (auto _ : state) {

    T_NMEA_vAisCalculateCollisionValue(&pool);
    benchmark::DoNotOptimize(pool.TargetStruct[0].aisInfo.CPA);
  }
  state.counters["tick_ms"] = 1000;
}
BENCHMARK(BM_CollisionValues150);

}  // namespace
