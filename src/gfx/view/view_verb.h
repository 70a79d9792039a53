// The host verb "view LAYER": chooses the view LAYER (decimal) as the hot menu's view choice
// does, so that a script or test drives the views as a boater does; unlike writing "CVEW"
// ("item set CVEW LAYER"), the choice ends the start's wait for the view the unit was switched
// off in, which would otherwise take the screen back once that view registers.
#pragma once

#include "base/types.h"

void VIEW_VERB_vStart(void);
