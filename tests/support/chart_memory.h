// Chart files served from memory through the chart reader's read seam: byte vectors by chart
// id, and a set of file names for the aerial-photo file test. A read of an unknown id, or one
// that reaches past the end of its bytes, escapes with CH2_READ_ESCAPE as the host's hooks do
// for a closed file or a read past its end.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/ch2/ch2_read.h"

// Installs the memory hooks in the reader's seam (and keeps them until TEST_CHART_vUninstall).
void TEST_CHART_vInstall(void);
// Back to the host's hooks; forgets every chart.
void TEST_CHART_vUninstall(void);
// Serves bytes as chart id (replacing what it served before).
void TEST_CHART_vSetChart(SINT chartId, std::vector<U8> bytes);
void TEST_CHART_vRemoveChart(SINT chartId);
// The image file names the aerial-photo file test finds on the card (any chart id).
void TEST_CHART_vSetFiles(std::set<std::string> names);
// A rule that answers the file test instead of the set (null: the set again).
void TEST_CHART_vSetFileRule(std::function<BOOL(const char*)> rule);
// Reads served so far (hook calls), for tests that count them.
U64 TEST_CHART_u64Reads(void);
