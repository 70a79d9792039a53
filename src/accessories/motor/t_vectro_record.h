// Recording a track: on the motor while one is linked with navigation enabled, else by the unit
// itself (a point every 10 m, at most 352); the question "Save Current Rovelo?" at the end and
// before a motor action that needs the recording stopped, and that action after the answer.
#pragma once

#include "base/types.h"

void T_VECTRO_vRecord(U32 u32Flags);
// The one-second step of the unit's own recording (from the link task's tick).
void T_VECTRO_vRecordTick(void);
// The question's answers.
void T_VECTRO_vSaveRecording(void);
void T_VECTRO_vDiscardRecording(void);
// The Mark menu's actions.
void T_VECTRO_vStartRecord(void);
void T_VECTRO_vStopRecord(void);
