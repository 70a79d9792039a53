// The end of a tool that runs the unit's background threads ("timer", and "sync" from
// LS_sync_vInit): its streams flushed, then out without the program's static destructors. Those
// threads are never joined and still run while main returns; the sync thread's flush resolves the
// board folder through the file layer's tables and the standard library's statics, which the
// destructors would free under it.
#pragma once

#include <cstdio>
#include <unistd.h>

[[noreturn]] inline void TOOL_vEnd(int status, std::FILE* out = stdout) {
  std::fflush(out);
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}
