// The chart-information window as text lines, and the host verb "chartinfo FILE" that writes
// them: "window closed", "window retrieving", or "window open" followed by the window's lines
// ("title TEXT", one "info INDEX INDENT LABEL|VALUE" per line, "graph 0|1"); 8-bit texts as UTF-8.
#pragma once

#include <string>

// "title ...", the "info ..." lines and "graph 0|1" of the open window (empty when closed).
std::string CHARTINFO_VERB_sWindowLines(void);

// Registers "chartinfo" with host control.
void CHARTINFO_VERB_vStart(void);
