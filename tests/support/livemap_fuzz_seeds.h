// Seeds of fuzz/fuzz_zru_logs: point logs of versions 10 and 11 with sample-field masks 0-7,
// and index files of 0, 1 and 5000 entries, written from their byte layouts.
#pragma once

#include <vector>

#include "support/fuzz_seeds.h"

std::vector<FuzzSeed> LIVEMAP_FUZZ_Seeds(void);
