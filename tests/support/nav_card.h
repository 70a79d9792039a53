// A card for the navigation exchange: a host folder inserted into a slot, mounted at
// "/mnt/mmc<slot>" as the SD driver does and marked present (and writable unless read-only),
// so the card chooser and the import find it as on the unit; and recording doubles of the
// exchange's neighbours (notes, the confirmation box, layers, keys, waits).
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

bool NAV_CARD_bInsert(U32 u32Slot, const std::string& hostDir, bool bReadOnly);
void NAV_CARD_vRemove(U32 u32Slot);

struct NavExchangeLog {
  std::vector<std::string> notes;    // the English text of each note, raw notes as they are
  std::vector<std::string> calls;    // "confirm <text>", "layer 0|1", "unlayer", "keys", "keysback", ...
  bool answerYes = true;             // the confirmation box answers "Yes" at once
  void (*pfnOnListingDone)(void) = nullptr;  // run when the import's listing ends (before the merge)
  std::vector<unsigned short> selection;     // what the data manager's selection lists
};
extern NavExchangeLog g_navExchange;

// Installs the doubles (the card chooser and the card root stay the real ones) and empties the log.
void NAV_CARD_vInstallDoubles(void);
