// The motor link's cipher and status changes. References: U_AES over the same number of blocks
// (the framing's own cost is what lies above it) and memcpy of the frame; the key mixing with
// the AES-256 set-up is paid once at the task's start. The large body is an opaque payload of
// the size of a 352-point recorded track (its record travels in the same frame).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_remote.h"
#include "accessories/motor/u_qzcrypt.h"
#include "board/util/u_aes.h"
#include "core/store/h_database.h"
#include "support/vectro_fuzz.h"
#include "support/vectro_doubles.h"

#include "bench_check.h"

namespace {

const U8 kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr int kTrackPayload = 4 + 4 + 4 + 12 + 4 + 352 * 8;  // header words, name, count, points

void SetKey() {
  U_QZCRYPT_vSetDataKey(kKey);
  U8 iv[16] = {};
  U_QZCRYPT_vSetIVector(iv);
}

void Frame(benchmark::State& state, const G_DATA_TYPE* type, void* body, int frameBytes) {
  SetKey();
  std::vector<U8> out(static_cast<size_t>(frameBytes));
  {
    void* raw = out.data();
    int remaining = frameBytes, size = 0;
    type->pfSerialize(body, &raw, &remaining, &size, type);
    BENCH_vRequire(size > 0 && BENCH_nNonZero(out.data(), out.size()) > 0, "the frame was not written");
  }
  for (auto _ : state) {
    void* raw = out.data();
    int remaining = frameBytes, size = 0;
    benchmark::DoNotOptimize(type->pfSerialize(body, &raw, &remaining, &size, type));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * frameBytes);
}

void Read(benchmark::State& state, const G_DATA_TYPE* type, void* body, int frameBytes) {
  SetKey();
  std::vector<U8> frame(static_cast<size_t>(frameBytes)), work(frame.size());
  void* raw = frame.data();
  int remaining = frameBytes, size = 0;
  type->pfSerialize(body, &raw, &remaining, &size, type);
  {
    memcpy(work.data(), frame.data(), frame.size());
    void* record = nullptr;
    int left = frameBytes, used = 0;
    type->pfDeserialize(&record, work.data(), &left, &used, type);
    BENCH_vRequire(record != nullptr && used > 0, "the frame was not read back");
    type->pfDeallocate(record, TRUE, type);
  }
  for (auto _ : state) {
    memcpy(work.data(), frame.data(), frame.size());
    void* record = nullptr;
    int left = frameBytes, used = 0;
    benchmark::DoNotOptimize(type->pfDeserialize(&record, work.data(), &left, &used, type));
    if (record != nullptr) type->pfDeallocate(record, TRUE, type);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * frameBytes);
}

GMSG_VECTRO_CMD s_cmd{59, 1, 0};
const G_DATA_TYPE kTrack = DATATYPE_Standard("TRACK", G_DF_OPAQUE, G_DU_NONE, 0, kTrackPayload, 4, nullptr);
const G_DATA_TYPE* const kTrackPayloadList[] = {&kTrack, nullptr};
const G_DATA_TYPE kTrackFrame = QZCRYPT_Descriptor("TRACK_FRAME", kTrackPayloadList);
std::vector<U8> s_track(kTrackPayload, 0x5A);

void BM_CommandFrameWrite(benchmark::State& s) { Frame(s, &DT_VECTRO_COMMAND, &s_cmd, QZCRYPT_nFrameLength(16)); }
void BM_CommandFrameRead(benchmark::State& s) { Read(s, &DT_VECTRO_COMMAND, &s_cmd, QZCRYPT_nFrameLength(16)); }
void BM_TrackFrameWrite(benchmark::State& s) {
  Frame(s, &kTrackFrame, s_track.data(), QZCRYPT_nFrameLength(kTrackPayload));
}
void BM_TrackFrameRead(benchmark::State& s) {
  Read(s, &kTrackFrame, s_track.data(), QZCRYPT_nFrameLength(kTrackPayload));
}

// The reference: AES-128 over the same blocks, and a copy of the frame.
void BM_AesBlocks(benchmark::State& state) {
  U32 rk[44];
  const int rounds = U_AES_nSetupEncrypt(rk, kKey, 128);
  std::vector<U8> data(static_cast<size_t>(state.range(0)), 0x33);
  U_AES_vEncrypt(rk, rounds, &data[0], &data[0]);
  BENCH_vRequire(data[0] != 0x33 || data[15] != 0x33, "AES left the block as it was");
  for (auto _ : state) {
    for (size_t i = 0; i + 16 <= data.size(); i += 16) U_AES_vEncrypt(rk, rounds, &data[i], &data[i]);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
void BM_Memcpy(benchmark::State& state) {
  std::vector<U8> a(static_cast<size_t>(state.range(0)), 1), b(a.size());
  memcpy(b.data(), a.data(), a.size());
  BENCH_vRequire(BENCH_nBytesDiffer(a.data(), b.data(), a.size()) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.data());
    memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_KeySetup(benchmark::State& state) {
  {
    // Once before timing: the key enciphers an authentication block and deciphers it back.
    U_QZCRYPT_vInit();
    QZCRYPT_AUTH auth{}, plain{};
    for (size_t i = 0; i < sizeof auth; i++) reinterpret_cast<U8*>(&plain)[i] = static_cast<U8>(i * 5 + 3);
    auth = plain;
    U_QZCRYPT_vEncryptAuth(&auth);
    const size_t changed = BENCH_nBytesDiffer(&auth, &plain, sizeof auth);
    U_QZCRYPT_vDecryptAuth(&auth);
    BENCH_vRequire(changed > 0 && BENCH_nBytesDiffer(&auth, &plain, sizeof auth) == 0, "the key set-up built no working key");
  }
  for (auto _ : state) U_QZCRYPT_vInit();
}

// One status change applied, for each status (the neighbours are recording doubles).
void BM_StatusChange(benchmark::State& state) {
  VECTRO_FUZZ_vSetUp();  // the service layer, once
  H_DATABASE_vInit();
  TEST_VECTRO_vInstallDoubles();
  T_VECTRO_vStart();
  const auto status = static_cast<VECTRO_STATUS_CHANGE>(state.range(0));
  U16 p = 0;
  TEST_VECTRO_vClear();
  // The common tail of every change sets the remote's record entries: "not offered, to start"
  // before it (a pair the motor task never sets) shows whether it ran.
  T_VECTRO_REMOTE_vRoveloRecordMenu(FALSE, TRUE);
  T_VECTRO_vStatusChange(status, ++p);
  BOOLEAN bStart = FALSE;
  const BOOLEAN bOffered = T_VECTRO_REMOTE_bRecordOffered(&bStart);
  BENCH_vRequire(!TEST_VECTRO_Sent().empty() || !TEST_VECTRO_Posted().empty() || !TEST_VECTRO_Calls().empty() ||
                     bOffered || !bStart,
                 "the status change did nothing");
  TEST_VECTRO_vClear();
  for (auto _ : state) {
    T_VECTRO_vStatusChange(status, ++p);

    state.PauseTiming();
    TEST_VECTRO_vClear();
    state.ResumeTiming();
  }
  TEST_VECTRO_vRemoveDoubles();
}

}  // namespace

BENCHMARK(BM_CommandFrameWrite);
BENCHMARK(BM_CommandFrameRead);
BENCHMARK(BM_TrackFrameWrite);
BENCHMARK(BM_TrackFrameRead);
BENCHMARK(BM_AesBlocks)->Arg(48)->Arg(QZCRYPT_nFrameLength(kTrackPayload));
BENCHMARK(BM_Memcpy)->Arg(48)->Arg(QZCRYPT_nFrameLength(kTrackPayload));
BENCHMARK(BM_KeySetup);
BENCHMARK(BM_StatusChange)->DenseRange(0, 39);
