// Batched writes of the data store (h_database.cpp): many items written under one hold of the
// store's lock.
#pragma once

#include "core/store/h_database.h"

// One write of a batch: as H_DATABASE_bUpdateEverything with these arguments.
struct DB_BATCH_WRITE {
  FOURCHARID FourCharId;
  DB_DATA_TYPE dbValue;
  U32 u32Priority;
  DB_ATTRIBUTES Attributes;
};
// Makes the writes in order, each by the write rule with its notices, under one hold of the
// store's lock and one reading of its clocks: what a writer of many items at once (a sentence
// of the NMEA task) pays once instead of once per item.
void H_DATABASE_vUpdateEverythingBatch(const DB_BATCH_WRITE* pWrites, U32 u32Count);
