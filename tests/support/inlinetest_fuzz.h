// The in-line test's fuzz harnesses and their seeds. The receiver's input: byte 0 sets the
// task's state (bit 0 the station has connected, bit 1 the run is driven by the station), the
// rest is what the station sends. The sonar block's input: 508 stored bytes (shorter inputs are
// padded with zeros). The ICMP input: bytes 0-1 the identifier (big-endian), the rest one
// received datagram.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/fuzz_seeds.h"

void INLINETEST_FUZZ_vReceive(const uint8_t* data, size_t size);
void INLINETEST_FUZZ_vSonarBlock(const uint8_t* data, size_t size);
void INLINETEST_FUZZ_vIcmpReply(const uint8_t* data, size_t size);

std::vector<FuzzSeed> INLINETEST_FUZZ_ReceiveSeeds(void);
std::vector<FuzzSeed> INLINETEST_FUZZ_SonarBlockSeeds(void);
std::vector<FuzzSeed> INLINETEST_FUZZ_IcmpSeeds(void);
