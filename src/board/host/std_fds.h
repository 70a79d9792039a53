// The standard descriptors of the process. A unit started without standard input (or output,
// or error) would hand that descriptor number to the first device it opens; the host layer
// therefore opens the host's "/dev/null" on every one of descriptors 0-2 that is closed, at
// process start (before main) and again when the host board starts.
#pragma once

// Opens "/dev/null" on each closed descriptor of 0, 1 and 2 (in that order); the others stay
// as they are. Safe to call again.
void HOST_STDFDS_vGuard(void);
