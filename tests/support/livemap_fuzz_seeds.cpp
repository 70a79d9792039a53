/*
 * Builds seed inputs byte by byte in memory. The little-endian writers append to one string, so
 * the order of the calls is the file layout. Log writes a header, whose checksum needs the bounds
 * worked out beforehand, and then the points; Index writes a count, then all boxes, then all keys.
 */
#include "support/livemap_fuzz_seeds.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void U32le(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void F64le(std::string& out, double d) {
  uint64_t v;
  memcpy(&v, &d, 8);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void F32le(std::string& out, float f) {
  uint32_t v;
  memcpy(&v, &f, 4);
  U32le(out, v);
}

// Each product is cut to a whole number before the sum, so adding first and truncating once could
// give another value.
uint32_t Checksum(uint32_t ts, double latMin, double latMax, double longMin, double longMax) {
  return ts + static_cast<uint32_t>(std::fabs(latMin) * 42151) + static_cast<uint32_t>(std::fabs(latMax * 12113)) +
         static_cast<uint32_t>(std::fabs(longMax) * 66165) + static_cast<uint32_t>(std::fabs(longMin) * 54451);
}

// A closed log of n points walking north-east from 45, 10.
std::string Log(uint32_t version, uint8_t fields, int n) {
  const double latMin = 45.0, lonMin = 10.0;
  // The last point has index n - 1, so n = 4 gives latMax 45.00003.
  const double latMax = latMin + (n - 1) * 1e-5, lonMax = lonMin + (n - 1) * 1e-5;
  const uint32_t ts = 1797206400;
  std::string out;
  U32le(out, version);
  U32le(out, ts);
  U32le(out, 10);
  U32le(out, 1);
  F64le(out, latMax);
  F64le(out, latMin);
  F64le(out, lonMax);
  F64le(out, lonMin);
  U32le(out, Checksum(ts, latMin, latMax, lonMin, lonMax));
  U32le(out, static_cast<uint32_t>(n));
  if (version == 11) {
    // The explicit length keeps the three zero bytes; a plain literal would end at the first.
    out += std::string("\0\0\0", 3);
    out.push_back(static_cast<char>(fields));
    F32le(out, 1.0f);
  }
  for (int i = 0; i < n; ++i) {
    F64le(out, latMin + i * 1e-5);
    F64le(out, lonMin + i * 1e-5);
    F32le(out, 3.0f + i);
    if (version != 11) continue;
    // Each set mask bit adds four bytes to the 20 of a point, so mask 5 gives 28.
    if (fields & 1) U32le(out, 1000u * i);
    if (fields & 2) F32le(out, 2.5f);
    if (fields & 4) F32le(out, 1.5f);
  }
  return out;
}

std::string Index(int n) {
  std::string out;
  U32le(out, static_cast<uint32_t>(n));
  for (int i = 0; i < n; ++i) {
    F64le(out, 45.0);
    F64le(out, 45.001);
    F64le(out, 10.0);
    F64le(out, 10.001);
  }
  for (int i = 0; i < n; ++i) {
    char key[9];
    // The ninth byte holds the terminator, which is not written out: entry 4999 becomes 00001387.
    snprintf(key, sizeof key, "%08X", i);
    out.append(key, 8);
  }
  return out;
}

}  // namespace

std::vector<FuzzSeed> LIVEMAP_FUZZ_Seeds(void) {
  std::vector<FuzzSeed> seeds;
  seeds.push_back({"log-v10", Log(10, 0, 4)});
  for (int mask = 0; mask < 8; ++mask) seeds.push_back({"log-v11-mask" + std::to_string(mask), Log(11, mask, 3)});
  seeds.push_back({"index-0", Index(0)});
  seeds.push_back({"index-1", Index(1)});
  seeds.push_back({"index-5000", Index(5000)});
  return seeds;
}
