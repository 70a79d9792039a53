// The built-in survey track of the simulator: 1216 records of latitude, longitude and depth
// (metres) in the order sailed. A caller that reads the whole track reads it by index
// (GetTestDataRecord); GetLat, GetLong, GetDpt read it record by record through one read index
// shared by every caller.
#pragma once

#include "base/types.h"

void vInitTestData(void);
double GetLat(void);
double GetLong(void);
// The current record's depth; then moves to the next record (after the last, to record 0).
double GetDpt(void);
// The highest record index (1215).
int GetTestDataCount(void);
// Record nIndex (0 to GetTestDataCount()); FALSE, nothing written, for any other index.
BOOLEAN GetTestDataRecord(int nIndex, double* pdLat, double* pdLong, double* pdDpt);
