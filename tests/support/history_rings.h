// The sonar history's adder over fresh rings, as the tests of the column adder start it.
#pragma once

#include "sonar/history/t_n_history_add.h"

// Speed of sound 1463 m/s, the accumulators and rings made again and the column stores linked,
// forward scrolling and the adder's state cleared.
void TEST_vHistoryRingsFresh(void);
