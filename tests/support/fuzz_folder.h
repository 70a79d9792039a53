// Where the fuzz targets make their boards and scratch files: in memory (/dev/shm) where the
// machine has it, else /tmp. The store makes every change durable (fsync of each file, syncfs of
// the board); on a disk shared with other work one such sync can take most of a second, a cost
// of the machine rather than of the input, and it would hide the input's own time.
#pragma once

#include <unistd.h>

#include <string>

inline std::string FUZZ_sFolderRoot(void) {
  static const std::string s_root = access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
  return s_root;
}
