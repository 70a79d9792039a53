// Where each sonar source kind comes from: the local transducer or another unit. The outcome
// lives in the local ("ELPM") and network ("ENPM") ping masks and in "YST1".."YST4".
#pragma once

#include "core/types.h"

// Gives a kind back to the local transducer; FALSE (nothing changed) when the selected
// transducer does not provide it (the down-looking kind is also accepted from a side-looking
// transducer).
BOOLEAN T_N_PING_vSwitchToLocalSonar(U32 u32Kind);
// Recomputes "ISEN": playback, a connected network kind, or a detected and enabled local one.
void T_N_PING_vSetSonarViewEnable(void);
// The selected transducer: "SSTS", or the default transducer where it is missing.
U32 T_N_PING_u32SelectedTransducer(void);
// The receive task's own copy of a kind's chosen source.
void T_NET_PING_RECEIVE_vUpdateSonarSource(U32 u32SonarSource, U16 u16SourceType);
