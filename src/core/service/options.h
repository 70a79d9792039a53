// The command line's debug switches. Written by main before any task thread exists.
#pragma once

#include <cstddef>

#include "core/gen/service_tables.h"
#include "base/types.h"

extern S64 quit_seconds;   // milliseconds, 0 = off
extern S32 opt_fakekey;    // -1 = off
extern S32 debug_seconds;  // 0 = off
extern S64 opt_sleeper;    // microseconds
extern BOOLEAN opt_fake_transducer;
extern BOOLEAN opt_nolog;
extern BOOLEAN opt_noadc;
extern BOOLEAN opt_fsync;
extern BOOLEAN opt_nodisclaimer;
extern BOOLEAN opt_notone;
extern const char model_string[];

// Resets every switch to its default.
void OPTIONS_vReset(void);
// Reads the words after the program name. FALSE with the message to log in error when a
// word is wrong ("invalid argument %s", "specifier required for argument %s").
BOOLEAN OPTIONS_bParse(int argc, char* argv[], char* error, size_t errorSize);
