// Seeds of fuzz_chart_reader: chart files written by the chart writer with every record type,
// deleted records, links, groups, the length-field size codes 0-3 and every opcode form.
#pragma once

#include <vector>

#include "support/fuzz_seeds.h"

std::vector<FuzzSeed> TEST_ChartReaderSeeds(void);

// Seeds of fuzz_chart_photos: aerial-photo files with photos in and out of groups, at several
// zoom levels, more than ten of them, and damaged ones.
std::vector<FuzzSeed> TEST_ChartPhotoSeeds(void);

// Seeds of fuzz_chart_portrayal: a control header (tests/support/chart_portrayal_input.h) before
// a chart with every kind of layer the portrayal rules read, and before the reader's seeds.
std::vector<FuzzSeed> TEST_ChartPortrayalSeeds(void);
