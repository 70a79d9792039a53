// Seeds of fuzz_ports: ports images written by the ports writer from portgen descriptions (the
// demonstration card's and one with a table of every type).
#pragma once

#include <vector>

#include "base/types.h"

std::vector<std::vector<U8>> TEST_PortsFuzzSeeds(void);
