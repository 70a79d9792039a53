// The host-control verb "item ID [ID ...]": a look at data-store items from the host without
// touching the unit's log. Each id appends one line to "$TOLVIN_BOARD/host/items.log":
//   <ms> <ID> valid|expired <u32> <f32>
// (ms: the unit's time since boot; u32: the value's low 32 bits in decimal; f32: the same
// bits read as a float, "%.6g") or "<ms> <ID> missing" for an item that does not exist.
// Words that are not four characters are logged ("host control: item …") and skipped.
#pragma once

#include <string>

#include "base/types.h"

// The line the verb writes for one item id (four characters), without its line feed.
std::string ITEM_VERB_sDescribe(const char* id, S64 millis);

// Registers the verb "item".
void ITEM_VERB_vStart(void);
