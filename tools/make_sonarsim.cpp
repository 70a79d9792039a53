// make_sonarsim DIR: writes the built-in simulation recording from the synthetic lake scene.
//
// One pass of the 144 s transect: the simulation clock advances 200 ms (10 counts) per cycle; each cycle writes one record of beams 1, 0 and 3 into DIR/DIREV2.SON with
// its offset in DIR/DIREV2.IDX, and one record of beams 1 and 0 into DIR/2D_ICE.SON and .IDX.
// make_sonarsim DIR --plain SAMPLE [--records N]: instead N beam-1 records of 2,048 zero
// samples with a bottom echo from SAMPLE (a known picture for tests).
// One line per record of the main pair: "rec <k> offset <o> beam <b> count <c> depth <m>";
// "records <n>" last.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/options.h"
#include "sonar/frontend/s_synthsim.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/frontend/s_txcycles.h"

namespace {

// The simulation clock: 200 ms a cycle.
U32 s_u32NowMs = 0;
U32 s_u32Elapsed(U32* pu32Stamp) {
  const U32 e = s_u32NowMs - *pu32Stamp;
  *pu32Stamp = s_u32NowMs;
  return e;
}

struct Pair {
  FILE* son;
  FILE* idx;
  U32 offset;
};

Pair openPair(const std::string& dir, const char* name) {
  Pair p{fopen((dir + "/" + name + ".SON").c_str(), "wb"), fopen((dir + "/" + name + ".IDX").c_str(), "wb"), 0};
  if (p.son == nullptr || p.idx == nullptr) {
    fprintf(stderr, "make_sonarsim: cannot write %s/%s\n", dir.c_str(), name);
    exit(1);
  }
  return p;
}

// Appends one record (big-endian head, then the samples); its offset goes to the index.
U32 writeRecord(Pair& p, const PING_DESCRIPTOR& d) {
  SYNTHSIM_RECORD_HEAD_FIELDS h{};
  h.u8Beam = d.Beam;
  h.u32FrequencyHertz = d.u32TransmitFrequencyHertz;
  h.u8TransmitCycles = d.u8TransmitCycles;
  h.u8TransmitPower = d.u8TransmitPower;
  h.u32NumberOfSamples = d.u32NumberOfSamples;
  h.u32SamplePeriodMicroSeconds = d.u32SamplePeriodMicroSeconds;
  U8 head[SYNTHSIM_RECORD_HEAD];
  S_SYNTHSIM_vPutHead(head, &h);
  const U8 o[4] = {static_cast<U8>(p.offset >> 24), static_cast<U8>(p.offset >> 16), static_cast<U8>(p.offset >> 8),
                   static_cast<U8>(p.offset)};
  const U32 at = p.offset;
  if (fwrite(o, 1, 4, p.idx) != 4 || fwrite(head, 1, sizeof head, p.son) != sizeof head ||
      fwrite(d.pu8RawSonarData, 1, d.u32NumberOfSamples, p.son) != d.u32NumberOfSamples) {
    fprintf(stderr, "make_sonarsim: write failed\n");
    exit(1);
  }
  p.offset += SYNTHSIM_RECORD_HEAD + d.u32NumberOfSamples;
  return at;
}

void closePair(Pair& p) {
  if (fclose(p.son) != 0 || fclose(p.idx) != 0) {
    fprintf(stderr, "make_sonarsim: close failed\n");
    exit(1);
  }
}

U32 frequency(BEAM b) { return b == BEAM_LF ? 83000 : b == BEAM_200KHZ ? 200000 : 455000; }

int usage() {
  fprintf(stderr, "usage: make_sonarsim DIR [--plain SAMPLE [--records N]]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string dir = argv[1];
  long plain = -1, records = 16;
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "--plain") == 0 && i + 1 < argc) plain = strtol(argv[++i], nullptr, 10);
    else if (strcmp(argv[i], "--records") == 0 && i + 1 < argc) records = strtol(argv[++i], nullptr, 10);
    else return usage();
  }
  if ((plain != -1 && (plain < 0 || plain > 2000)) || records < 1 || records > 100000) return usage();
  opt_nolog = getenv("MAKE_SONARSIM_LOG") == nullptr ? TRUE : FALSE;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  H_DATABASE_vInit();
  for (U8 k = 0; k < 3; k++) S_TRANSDUCER_vSetCurrentTransducer(k, 0);
  std::vector<U8> raw(PING_MAX_SAMPLES), tvg(PING_MAX_SAMPLES);
  PING_DESCRIPTOR d{};
  d.pu8RawSonarData = raw.data();
  d.pu8TvgdData = tvg.data();
  Pair main = openPair(dir, "DIREV2");
  U32 n = 0;
  if (plain >= 0) {
    for (long r = 0; r < records; r++) {
      d = PING_DESCRIPTOR{};
      d.pu8RawSonarData = raw.data();
      d.Beam = BEAM_200KHZ;
      d.u32TransmitFrequencyHertz = 200000;
      d.u8TransmitCycles = 20;
      d.u8TransmitPower = 2;
      d.u32NumberOfSamples = 2048;
      d.u32SamplePeriodMicroSeconds = 26;
      std::fill(raw.begin(), raw.begin() + 2048, 0);
      // A bottom echo: 12 samples at full strength, then a decay over 40 samples.
      for (long j = plain; j < 2048 && j < plain + 52; j++) raw[j] = static_cast<U8>(j < plain + 12 ? 250 : 250 - 6 * (j - plain - 12));
      const U32 o = writeRecord(main, d);
      printf("rec %u offset %u beam 1 count 0 depth %.4f\n", n++, o, plain * 26 * 1463 * 5e-7);
    }
    closePair(main);
    Pair ice = openPair(dir, "2D_ICE");
    closePair(ice);
    printf("records %u\n", n);
    return 0;
  }
  Pair ice = openPair(dir, "2D_ICE");
  srand(1);
  S_SYNTHSIM_vSetElapsedSource(s_u32Elapsed);
  S_SYNTHSIM_vResetClock();
  const BEAM cycle[3] = {BEAM_200KHZ, BEAM_LF, BEAM_SI_RIGHT};
  for (U32 c = 0; c < SYNTHSIM_COUNTS_PER_PASS / 10; c++) {
    if (c > 0) s_u32NowMs += 200;
    for (BEAM b : cycle) {
      d = PING_DESCRIPTOR{};
      d.pu8RawSonarData = raw.data();
      d.pu8TvgdData = tvg.data();
      d.Beam = b;
      d.u32SamplePeriodMicroSeconds = 26;
      d.u32TransmitFrequencyHertz = frequency(b);
      const float depth = fSynthesizeReturn(&d);
      d.u8TransmitCycles = S_TXCYCLES_u8CalculateTxCycles(b, depth, 0.0f, 15);
      if (d.u8TransmitCycles == 0) d.u8TransmitCycles = 10;
      d.u8TransmitPower = 2;
      const U32 o = writeRecord(main, d);
      printf("rec %u offset %u beam %u count %u depth %.4f\n", n++, o, d.Beam, S_SYNTHSIM_u32PingCount(), depth);
      if (b != BEAM_SI_RIGHT) writeRecord(ice, d);
    }
  }
  closePair(main);
  closePair(ice);
  printf("records %u\n", n);
  return 0;
}
