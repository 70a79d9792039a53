// The demonstration card's chart file as the chart writer lays it out (start record, map
// directory, end link, map header of the demonstration extent), and the seeds of
// fuzz_chart_card: a selector byte (0 DEMO.NV2, 1 DEMO.PSG, 2 Shoalcft/ABminfo.txt), then the
// file's bytes: the files whole, cut at each record boundary, a map directory claiming 600,000
// maps, a map with layers of every kind the renders draw, and card info texts.
#pragma once

#include <vector>

#include "base/types.h"
#include "support/fuzz_seeds.h"

// The chart file; bCutBeforeLink leaves the end link out (every walk past the header runs off
// the end). pRecordEnds, when given, receives the offset after each record.
std::vector<U8> TEST_ChartDemoCardFile(BOOLEAN bCutBeforeLink, std::vector<size_t>* pRecordEnds = nullptr);
std::vector<FuzzSeed> TEST_ChartCardSeeds(void);
