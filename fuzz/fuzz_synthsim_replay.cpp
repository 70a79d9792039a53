// The simulator's replay of the built-in recording over untrusted files: the input is a 2-byte
// little-endian index length L, L bytes of index file and the rest as the data file; both are
// written into the board's SONARSIM folder and replayed for a few calls. Records that the
// replay treats as fatal (a beam above 4, more than 71,000 samples) end the program by design,
// so the harness first lowers those fields at every indexed offset; every other byte stays.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/options.h"
#include "sonar/frontend/s_synthsim.h"

namespace {

std::string s_dir;
std::vector<U8> s_raw(PING_MAX_SAMPLES), s_tvg(PING_MAX_SAMPLES);

U32 be32(const std::vector<U8>& d, size_t o) {
  return (static_cast<U32>(d[o]) << 24) | (d[o + 1] << 16) | (d[o + 2] << 8) | d[o + 3];
}

// Lowers the fatal fields of every record an index entry points at; false when they keep
// disturbing each other.
bool tame(std::vector<U8>& son, const std::vector<U8>& idx) {
  for (int pass = 0; pass < 8; pass++) {
    bool changed = false;
    for (size_t e = 0; e + 4 <= idx.size(); e += 4) {
      const U32 o = be32(idx, e);
      if (o > son.size() || son.size() - o < SYNTHSIM_RECORD_HEAD) continue;
      if (son[o] > 4) {
        son[o] %= 5;
        changed = true;
      }
      if (be32(son, o + 15) > PING_MAX_SAMPLES) {
        son[o + 15] = son[o + 16] = 0;
        changed = true;
      }
    }
    if (!changed) return true;
  }
  return false;
}

void write(const std::string& name, const std::vector<U8>& bytes) {
  FILE* f = fopen((s_dir + "/" + name).c_str(), "wb");
  if (f == nullptr) abort();
  if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) abort();
  fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  opt_nolog = TRUE;
  opt_noadc = TRUE;
  const std::string board = std::filesystem::temp_directory_path() / ("fuzz_synthsim-" + std::to_string(getpid()));
  s_dir = board + "/usr/tolvin/SONARSIM";
  std::filesystem::create_directories(s_dir);
  setenv("TOLVIN_BOARD", board.c_str(), 1);
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  H_DATABASE_vInit();
  HOSTFS_vInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t L = data[0] | (data[1] << 8);
  if (L > size - 2) return 0;
  std::vector<U8> idx(data + 2, data + 2 + L), son(data + 2 + L, data + size);
  if (!tame(son, idx)) return 0;
  S_SYNTHSIM_vCloseRecording();
  write("DIREV2.IDX", idx);
  write("DIREV2.SON", son);
  for (int k = 0; k < 6; k++) {
    PING_DESCRIPTOR p{};
    p.pu8RawSonarData = s_raw.data();
    p.pu8TvgdData = s_tvg.data();
    p.Beam = 0xEE;
    S_SYNTHSIM_fSynthesizeReturn(&p);
    if (p.Beam != 0xEE && (p.Beam > 4 || p.Beam == 2 || p.Beam == 3 || p.u32NumberOfSamples > PING_MAX_SAMPLES))
      __builtin_trap();
  }
  S_SYNTHSIM_vCloseRecording();
  return 0;
}
