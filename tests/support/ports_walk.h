// Runs every query of the ports database over a table that has been read: the filters, the
// per-site accessors, service trees, tokens, icons and service data of every code from 0 to
// the site count + 1 (at most 1,024 codes), the searches and the walkers. Returns a checksum of
// what was delivered, so that nothing is optimised away. A vanished chart escapes with
// CH2_READ_ESCAPE as from any query. Used by fuzz_ports.
#pragma once

#include "engine/ports/bp.h"

U64 TEST_PortsExercise(BPTABLE* table);
