// braskcodec: the anchor link's codec, engine and keys from standard input (see braskcodec.cpp).
// The unit's log lines go to standard error so that standard output holds only the results.
#include <unistd.h>

#include <cstdio>

#include "braskcodec.h"

int main(int argc, char** argv) {
  FILE* out = fdopen(dup(1), "w");
  dup2(2, 1);
  if (out == nullptr) return 1;
  const int rc = BRASKCODEC_nRun(argc, argv, stdin, out);
  fclose(out);
  return rc;
}
