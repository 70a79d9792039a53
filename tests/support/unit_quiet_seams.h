// Silent stand-ins for the unit's neighbours, for tests whose task runs beside another thread: the
// key and layer registrations, the semaphore signals, the navigation note and the sleeps answer at
// once and record nothing, so no two threads share a record.
#pragma once

#include "unit/unit_seams.h"

const UNIT_SEAMS& TEST_UnitQuietSeams(void);
