// "SOUNDTASK": every sound goes through the tone task, so this task ends itself at once.
#include "core/gen/service_tables.h"
#include "core/service/l_task.h"
#include "instruments/sensors/t_tone.h"

void T_SOUND_vMain(void) { L_TASK_Terminate(TASK_SOUNDTASK); }
