// The host calls of the sonar recorder that no other host module makes for it: the flush of the
// card's written data at a recording's close and the data file's position before each record.
// Tests put stand-ins in their place through HOSTREC_vSetHooks.
#pragma once

#include <cstdio>

// Writes the file systems' buffered data out (at a recording's close).
void HOSTREC_vSync(void);
// The position of an open file; -1 on error (errno set), as the writer takes a file too big.
long HOSTREC_lTell(FILE* pFile);

// Stand-ins for the calls above (tests, tools, benchmarks); the set is copied; nullptr, or a
// null member, means the real call.
struct HOSTREC_HOOKS {
  void (*vSync)(void);
  long (*lTell)(FILE* pFile);
};
void HOSTREC_vSetHooks(const HOSTREC_HOOKS* pHooks);
