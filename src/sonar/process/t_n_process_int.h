// What the process task's files share: its state and its neighbours.
#pragma once

#include "sonar/process/t_n_process.h"

T_N_PROCESS_STATE& T_N_PROCESS_rState(void);
// The neighbours in force, every entry set.
const T_N_PROCESS_SEAMS& T_N_PROCESS_rSeams(void);
