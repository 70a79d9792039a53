// The host verb "livemap dump FILE": writes the grid dump to the host file FILE and appends a
// line of the live chart's state to host/livemap.log in the board folder.
#pragma once

#include <string>

#include "base/types.h"

// The state line without its leading time: "dump FILE seq=S valid=V raw=R mapping=M
// centre=LAT,LON sim=LAT,LON rec=0|1 active=N loaded=N".
std::string LIVEMAP_VERB_sStateLine(const char* pcFile);
BOOLEAN LIVEMAP_VERB_bDump(const char* pcHostPath);
void LIVEMAP_VERB_vStart(void);
