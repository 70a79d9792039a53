// The host-control verb "item ID [ID ...]": a look at data-store items from the host without
// touching the unit's log. Each id appends one line to "$TOLVIN_BOARD/host/items.log":
//   <ms> <ID> valid|expired <u32> <f32>
// (ms: the unit's time since boot; u32: the value's low 32 bits in decimal; f32: the same
// bits read as a float, "%.6g") or "<ms> <ID> missing" for an item that does not exist.
// Words that are not four characters are logged ("host control: item …") and skipped.
//
// "item set ID VALUE" writes VALUE (decimal, 0..4,294,967,295) into the existing item ID at
// normal priority, as a task of the unit writes it, so that the tasks subscribed to the item
// hear of the change. A missing item, a bad word or a write refused by a higher priority
// holder is logged ("host control: item set …") and nothing is written. scripts/simulator.ctl
// chooses the run state so: the start-up task takes a run state written to "CCST" as its
// choice.
#pragma once

#include <string>

#include "base/types.h"

// The line the verb writes for one item id (four characters), without its line feed.
std::string ITEM_VERB_sDescribe(const char* id, S64 millis);

// Registers the verb "item".
void ITEM_VERB_vStart(void);
