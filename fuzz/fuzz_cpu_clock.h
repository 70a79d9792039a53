#pragma once

// The CPU time the process has spent so far, all its threads together, in microseconds
// (fuzz_cpu_clock.cpp, linked into every fuzz target).
long FUZZ_CPU_lMicroseconds(void);
