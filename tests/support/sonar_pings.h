// Sample buffers for the sonar's history tests: a step at a sample, a ramp, marks over a
// range, and a ping descriptor whose display samples are such a buffer.
#pragma once

#include <vector>

#include "base/types.h"
#include "sonar/ping/ping_descriptor.h"

// n samples: `before` up to sample `at` (exclusive), `after` from it.
std::vector<U8> TEST_SonarStep(U32 n, U32 at, U8 before, U8 after);
// n samples: (first + i x slope) modulo 256.
std::vector<U8> TEST_SonarRamp(U32 n, U8 first, U32 slope);
// Sets `count` samples from `first` to `value` (clipped to the buffer).
void TEST_SonarMark(std::vector<U8>* pSamples, U32 first, U32 count, U8 value);

// A descriptor of beam `beam` over the samples (TVG samples = the buffer, count = its size).
PING_DESCRIPTOR TEST_SonarPing(BEAM beam, std::vector<U8>* pSamples);
