// The built-in survey track of the simulator: 1216 records of latitude, longitude and depth
// (metres) in the order sailed, read record by record as GetLat, GetLong, GetDpt.
#pragma once

void vInitTestData(void);
double GetLat(void);
double GetLong(void);
// The current record's depth; then moves to the next record (after the last, to record 0).
double GetDpt(void);
// The highest record index (1215).
int GetTestDataCount(void);
