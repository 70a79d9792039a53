// The input of fuzz_pilotbook_page and its seeds: the first byte chooses the window width (and
// the reader's block size), the rest are the bytes of one page file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/fuzz_seeds.h"

// One run: the page through the reader into the model, every query over every element, then
// the layout for the window the first byte chooses.
void PB_FUZZ_vRunPage(const uint8_t* data, size_t size);
// Base URL, a zero byte, a reference: relative, absolute, climbing, escaped.
std::vector<FuzzSeed> PB_FUZZ_UrlSeeds(void);
// Hand-made pages: headings, fonts, PRE, anchors, images, comments, entities, broken markup.
std::vector<FuzzSeed> PB_FUZZ_PageSeeds(void);
