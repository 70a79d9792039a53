// The host verb "vectro": calls the motor link's client interface from a host script or
// host/ctl (docs/host-board.md lists its forms).
#pragma once

#include "base/types.h"

// Registers the verb with the host control reader.
void VECTRO_VERB_vStart(void);
// One line's words (argv[0] is "vectro"); FALSE (logged "host control: vectro ...") for bad
// arguments.
BOOLEAN VECTRO_VERB_bRun(int argc, char* argv[]);
