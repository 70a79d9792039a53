// Routing of transducer elements to the sonar receiver. The host's simulated front end has no
// routing to set: the hook is empty.
#pragma once

#include "base/types.h"

// A sonar beam number.
typedef U8 BEAM;

void H_RECSELECT_vConnectElementToReceiver(BEAM Beam, U32 u32Frequency);
