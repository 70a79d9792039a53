// The host verb `ais`: `ais FILE` writes the NMEA task's AIS pool (under RES_AIS_DATA) to FILE
// (a host path relative to the working directory) through FILE.tmp and a rename. The text,
// also printed by nmeadump --ais: "pool N", then one
// line per slot in pool order:
//   target I mmsi=M flag="COUNTRY" msg=T [status=S] [rot=V.VVVV,R|L] [sog=K.K] [acc=A]
//   [pos=LAT,LON] [cog=C.C] [hdg=H] [sec=S] [alt=A] [name="…"] [type=T] [dim=A,B,C,D] [imo=N]
//   [call="…"] [eta=DATE,TIME] [dest="…"] [draught=D.D] cpa=C.CCC tcpa=T.TT time=R
// a bracketed field only while its validity flag is 1.
#pragma once

#include <string>

#include "engine/ais_pool.h"

// The text of a pool (the caller holds RES_AIS_DATA for a shared pool).
std::string AIS_CTL_sPoolText(const AISPOOL* pPool);
// Writes the NMEA task's pool (under RES_AIS_DATA) to hostPath through hostPath.tmp and a
// rename; FALSE (logged) when it cannot.
BOOLEAN AIS_CTL_bDump(const char* hostPath);
// Registers the verb.
void AIS_CTL_vStart(void);
