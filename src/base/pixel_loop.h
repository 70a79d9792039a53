#pragma once

// For a loop that runs once a pixel (a fill, a blend, a brush stamp, a resampled column): in
// sanitized builds it keeps the address checks but not the undefined-behaviour checks and the
// fuzzers' comparison tracing, which cost several calls a pixel on plain indexing and tell a
// fuzzer nothing (the loop has no branch on the pixels' values). A harness drawing a few full
// frames would pay them a million times a frame. Mark only loops whose bounds are checked before
// they run.
#if defined(__clang__)
#define PIXEL_LOOP __attribute__((no_sanitize("undefined", "coverage")))
#elif defined(__GNUC__)
#define PIXEL_LOOP __attribute__((no_sanitize("undefined")))
#else
#define PIXEL_LOOP
#endif
