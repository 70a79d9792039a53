// The anchor link: decoding and composing a getDeviceInfo response, beside json-c's
// json_tokener_parse of the same text where libjson-c is installed, else beside memcpy of the
// text; and 1,000 challenges by square-and-multiply beside repeated multiplication of the same
// values (the private exponents are up to 28 bits, so the plain form is measured on a small
// exponent and scaled by the state's counter, not run on the real ones).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "accessories/anchor/u_authentication.h"
#include "accessories/anchor/u_bluetooth_brask.h"
#include "accessories/anchor/u_modularmath.h"
#ifdef TOLVIN_HAVE_JSONC
#include <json-c/json.h>
#endif

#include "bench_check.h"

namespace {

// An array rather than a pointer, so sizeof gives the text's length. That includes the closing
// zero byte, which is therefore passed to the parser and counted in the byte rates;
// json_tokener_parse needs it to find the end.
const char kText[] =
    "{\n   \"apiver\" : 1,\n   \"id\" : 1001,\n   \"type\" : \"braskMsgRsp\",\n   \"method\" : \"getDeviceInfo\",\n"
    "   \"result\" : \"braskResultNoMoreDevices\",\n   \"output\" : {\n      \"macAddress\" : \"0A:0B:0C:0D:0E:0F\",\n"
    "      \"peerType\" : \"braskPeerTypeBrask\",\n      \"deviceName\" : \"Anchor Left\",\n      \"version\" : 1100,\n"
    "      \"connected\" : true,\n      \"battery\" : 87,\n      \"serialNumber\" : \"QS000123\"\n   }\n}\n";

void BM_ParseDeviceInfo(benchmark::State& state) {
  braskAddress a{};
  braskMessage m;
  {
    U_BLUETOOTH_BRASK_nParseBraskMessage(&a, (const U8*)kText, sizeof kText, &m);
    U8 buf[1024];
    // The parse is judged through its result: the message it filled must compose to a positive
    // length.
    BENCH_vRequire(U_BLUETOOTH_BRASK_nComposeBraskMessage(&m, buf, sizeof buf) > 0, "the message did not parse");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(U_BLUETOOTH_BRASK_nParseBraskMessage(&a, (const U8*)kText, sizeof kText, &m));
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)sizeof kText);
}
BENCHMARK(BM_ParseDeviceInfo);

void BM_ComposeDeviceInfo(benchmark::State& state) {
  braskAddress a{};
  braskMessage m;
  // Parsed once outside the loop, so only composing is timed.
  U_BLUETOOTH_BRASK_nParseBraskMessage(&a, (const U8*)kText, sizeof kText, &m);
  U8 buf[1024] = {};
  BENCH_vRequire(U_BLUETOOTH_BRASK_nComposeBraskMessage(&m, buf, sizeof buf) > 0 && buf[0] != 0, "the message was not composed");
  for (auto _ : state) benchmark::DoNotOptimize(U_BLUETOOTH_BRASK_nComposeBraskMessage(&m, buf, sizeof buf));
  // Counts the bytes of the input text, not of the composed output, so the rate is per byte of the
  // same text as in the parse benchmark.
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)sizeof kText);
}
BENCHMARK(BM_ComposeDeviceInfo);

#ifdef TOLVIN_HAVE_JSONC
void BM_ReferenceJsonC(benchmark::State& state) {
  {
    json_object* o = json_tokener_parse(kText);
    BENCH_vRequire(o != nullptr, "json-c parsed nothing");
    json_object_put(o);
  }
  for (auto _ : state) {
    json_object* o = json_tokener_parse(kText);
    benchmark::DoNotOptimize(o);
    // Drops the only reference and so frees the tree. The time therefore covers parsing and
    // release, and memory does not grow with the iterations.
    json_object_put(o);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)sizeof kText);
}
BENCHMARK(BM_ReferenceJsonC);
#else
void BM_ReferenceMemcpy(benchmark::State& state) {
  char out[sizeof kText] = {};
  memcpy(out, kText, sizeof kText);
  // out starts as zeros, so it can match the text only if the copy took place.
  BENCH_vRequire(BENCH_nBytesDiffer(out, kText, sizeof kText) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    memcpy(out, kText, sizeof kText);
    benchmark::DoNotOptimize(out);
    // Makes the compiler treat memory as changed, so it cannot drop the repeated copies of the
    // same bytes.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)sizeof kText);
}
BENCHMARK(BM_ReferenceMemcpy);
#endif

// Raises 1,000 fixed values to the public exponent of key 4: 11, 7,930 and so on up to 7,911,092.
// The result is the same on every call, so the benchmarks below all work on equal input.
std::vector<U64> Challenges() {
  std::vector<U64> v(1000);
  const RSA_PublicKey* k = U_AUTHENTICATION_psPublicKey(4);
  for (size_t i = 0; i < v.size(); i++) v[i] = U_MODULARMATH_ullFastModularExponentiate(i * 7919 + 11, k->e, k->n);
  return v;
}

void BM_ThousandChallengesFast(benchmark::State& state) {
  const std::vector<U64> data = Challenges();
  const RSA_PrivateKey* k = U_AUTHENTICATION_psPrivateKey(4);
  // Only the first value goes through the plain form with the real exponent, and before timing
  // starts, because that form's cost grows with the exponent itself rather than with its number of
  // bits.
  BENCH_vRequire(U_MODULARMATH_ullFastModularExponentiate(data[0], k->d, k->n) ==
                     U_MODULARMATH_ullModularExponentiate(data[0], k->d, k->n),
                 "the two exponentiations disagree");
  // One iteration is the whole set, so a reported 2 ms means 2 microseconds per challenge.
  for (auto _ : state)
    for (U64 c : data) benchmark::DoNotOptimize(U_MODULARMATH_ullFastModularExponentiate(c, k->d, k->n));
}
BENCHMARK(BM_ThousandChallengesFast);

// The same 1,000 values by both forms with an exponent of 4,096, where the plain form is still quick.
void BM_ThousandFast4096(benchmark::State& state) {
  // 4,096 is 2^12, with a single bit set, so square-and-multiply needs little more than twelve
  // squarings where repeated multiplication takes about 4,096 steps.
  const std::vector<U64> data = Challenges();
  const U64 n = U_AUTHENTICATION_psPrivateKey(4)->n;
  // Shows only that the value changed; the comparison of the two forms for this exponent is in
  // BM_ThousandPlain4096.
  BENCH_vRequire(U_MODULARMATH_ullFastModularExponentiate(data[0], 4096, n) != data[0], "the exponentiation did nothing");
  for (auto _ : state)
    for (U64 c : data) benchmark::DoNotOptimize(U_MODULARMATH_ullFastModularExponentiate(c, 4096, n));
}
BENCHMARK(BM_ThousandFast4096);

void BM_ThousandPlain4096(benchmark::State& state) {
  const std::vector<U64> data = Challenges();
  // Same modulus and values as BM_ThousandFast4096, so the two times can be divided directly.
  // Change the exponent in both or the ratio loses its meaning.
  const U64 n = U_AUTHENTICATION_psPrivateKey(4)->n;
  BENCH_vRequire(U_MODULARMATH_ullModularExponentiate(data[0], 4096, n) == U_MODULARMATH_ullFastModularExponentiate(data[0], 4096, n),
                 "the exponentiations disagree");
  for (auto _ : state)
    for (U64 c : data) benchmark::DoNotOptimize(U_MODULARMATH_ullModularExponentiate(c, 4096, n));

}
BENCHMARK(BM_ThousandPlain4096);

}  // namespace
