// The input layout of fuzz_sonar_playback, shared by the harness and the seed writer: a
// recording folder made of a header file and up to two beams' data and index files.
//   u32 (little-endian) header length H, H bytes of R00001.DAT, then per beam, while bytes
//   remain: one byte beam number (taken modulo 5), u32 data length S, S bytes of B%03d.SON,
//   u32 index length X, X bytes of B%03d.IDX. Lengths beyond the input are cut to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/fuzz_seeds.h"

struct SonarPlaybackFuzzBeam {
  unsigned beam = 1;
  std::string son, idx;
};
struct SonarPlaybackFuzzInput {
  std::string dat;
  std::vector<SonarPlaybackFuzzBeam> beams;  // at most two
};

SonarPlaybackFuzzInput SONAR_PLAYBACK_FUZZ_Decode(const uint8_t* data, size_t size);
std::string SONAR_PLAYBACK_FUZZ_Encode(const SonarPlaybackFuzzInput& input);
// Recordings laid out as the recorder writes them: one beam at its pace, two beams
// interleaved, the down-looking beam of transducer 15, unknown tags, a record announcing more
// samples than it holds, an index pointing beyond its data.
std::vector<FuzzSeed> SONAR_PLAYBACK_FUZZ_Seeds(void);
