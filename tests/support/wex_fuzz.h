// The driver shared by the vector-tile fuzz targets: a board folder of their own with the scratch
// folder "/tmp/wex" for the files they write, the library's standard output silenced, and a
// call that swallows what the library raises.
#pragma once

#include <string>
#include <vector>

#include "support/wex_writer.h"

// Once per process: makes the board folder (removed at exit; tag names it, "/tmp/<tag>-XXXXXX"),
// the unit folder "/tmp/wex", and sends standard output to /dev/null. Answers the host path of
// "/tmp/wex". Aborts when the folder cannot be made.
const std::string& WEX_FUZZ_sStart(const char* tag);

// Writes files[n] as segment n of "/tmp/wex/NAME" (the main file first); segments beyond the
// list are removed.
void WEX_FUZZ_vWriteFiles(const std::string& name, const std::vector<WexBytes>& files);

// Runs f; whatever it raises is dropped.
template <class F>
void WEX_FUZZ_vQuietly(F f) {
  try {
    f();
  } catch (...) {
  }
}
