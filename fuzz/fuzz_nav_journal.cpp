// The input is a current-track journal ("track.2"). Reading it must consume no more bytes than
// there are, and every point it rebuilds must lie in the world.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "core/service/l_mutex.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "support/fuzz_folder.h"

namespace {

void Check(bool condition) {
  // The trap ends the process abnormally, so the fuzzer keeps the input that broke the condition.
  if (!condition) __builtin_trap();
}

TRACK s_track;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool setUp = false;
  if (!setUp) {
    setUp = true;
    std::string boardPattern = FUZZ_sFolderRoot() + "/fuzz_nav_journal_XXXXXX";
    char* board = boardPattern.data();
    if (mkdtemp(board) == nullptr) std::abort();
    setenv("TOLVIN_BOARD", board, 1);
    // The exit handler captures nothing and runs after this block's strings are gone, so it needs
    // a static copy of the path.
    static std::string s_board = board;
    std::atexit([] { std::filesystem::remove_all(s_board); });
    HOSTFS_vReadSettings();
    MUTEX_Init();
    T_NAV_NVRAM_vSetScanObserver(nullptr, TRUE);
    T_NAV_NVRAM_vInit();
  }
  const std::string unit = std::string(T_NAV_NVRAM_pcRoot()) + "/cr_track/track.2";
  char host[4096];
  if (!HOSTFS_bResolve(unit.c_str(), host, sizeof host)) return 0;
  // The temporary stream is flushed and closed at the end of this statement, before the scan opens
  // the file; truncation drops the tail of a longer earlier input.
  std::ofstream(host, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                static_cast<std::streamsize>(size));
  // The track is shared by all runs, so points from the previous input must not remain.
  std::memset(&s_track, 0, sizeof s_track);
  const S32 consumed = T_NAV_NVRAM_vScanCurrentTrackFile(&s_track, unit.c_str());
  // An empty input therefore allows only 0 bytes consumed.
  Check(consumed >= 0 && static_cast<size_t>(consumed) <= size);
  Check(s_track.sHeader.u16Count <= TRACK_MAX_POINTS);
  U16 iterator = 0;
  POINT pt = {};
  U16 depth = 0;
  int points = 0;
  while (U_NAV_eScanTrack(&s_track, &iterator, &pt, &depth) != TRACKPOINT_INVALID) {
    // Counting before comparing traps on point TRACK_MAX_POINTS + 1, which also ends a walk that
    // never reports TRACKPOINT_INVALID.
    Check(++points <= TRACK_MAX_POINTS);
    Check(pt.x >= -TRACK_X_LIMIT && pt.x <= TRACK_X_LIMIT && pt.y >= -TRACK_Y_LIMIT && pt.y <= TRACK_Y_LIMIT);
  }
  unlink(host);
  return 0;
}
