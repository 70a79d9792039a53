// Writes the seed corpora of the fuzz targets: make_fuzz_seeds FOLDER writes each target's
// seeds into FOLDER/<target>/.
#include <cstdio>
#include <string>

#include "support/fuzz_seeds.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (const std::string& target : TEST_FuzzTargets()) {
    std::string folder = std::string(argv[1]) + "/" + target;
    int count = TEST_iWriteFuzzSeeds(target, folder);
    if (count < 0) {
      fprintf(stderr, "%s: cannot write the seeds of %s into %s\n", argv[0], target.c_str(), folder.c_str());
      return 1;
    }
    printf("%s: %d seeds\n", folder.c_str(), count);
  }
  return 0;
}
