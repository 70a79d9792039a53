// What the process task's files share: its state.
#pragma once

#include "sonar/process/t_n_process.h"

T_N_PROCESS_STATE& T_N_PROCESS_rState(void);
