// The sonar history's adder over fresh rings, as the tests of the column adder start it.
#pragma once

#include "sonar/history/t_n_history_add.h"

// Speed of sound 1463 m/s, the accumulators and rings made again and the column stores linked,
// forward scrolling, the adder's state cleared and its neighbours the given seams.
void TEST_vHistoryRingsFresh(const T_N_HISTORY_ADD_SEAMS* pSeams);

// Neighbours of the adder that do nothing: they touch nothing a test's other thread shares.
const T_N_HISTORY_ADD_SEAMS* TEST_pQuietAddSeams(void);
