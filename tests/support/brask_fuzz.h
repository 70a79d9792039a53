// The anchor link's fuzz drivers and their seeds. fuzz_brask_json: the input is a text, checked
// and decoded (the decoder, stricter by its limits, never accepts what the checker refuses).
// fuzz_brask_message: the input is received bytes; every complete message in them is parsed,
// dispatched against rows of waiting requests with recording callbacks, and the parsed record
// composed again into a small buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/fuzz_seeds.h"

void BRASK_FUZZ_vRunJson(const uint8_t* data, size_t size);
void BRASK_FUZZ_vRunMessage(const uint8_t* data, size_t size);
std::vector<FuzzSeed> BRASK_FUZZ_JsonSeeds(void);
std::vector<FuzzSeed> BRASK_FUZZ_MessageSeeds(void);
// Every method's every kind, composed by the engine (the message seeds use them).
std::vector<std::string> BRASK_FUZZ_ComposedMessages(void);
