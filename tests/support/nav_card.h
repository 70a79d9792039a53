// A card for the navigation exchange: a host folder inserted into a slot, mounted at
// "/mnt/mmc<slot>" as the SD driver does and marked present (and writable unless read-only),
// so the card chooser and the import find it as on the unit; and recording doubles of the
// exchange's neighbours in other areas (the confirmation box, layers, keys, waits), with the
// navigation task's notes and the data manager's selection as the exchange sees them.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

bool NAV_CARD_bInsert(U32 u32Slot, const std::string& hostDir, bool bReadOnly);
void NAV_CARD_vRemove(U32 u32Slot);

struct NavExchangeLog {
  std::vector<std::string> notes;    // the notes seen so far (NAV_CARD_Notes)
  std::vector<std::string> calls;    // "confirm <text>", "layer 0|1", "unlayer", "keys", "keysback", ...
  bool answerYes = true;             // the confirmation box answers "Yes" at once
  void (*pfnOnListingDone)(void) = nullptr;  // run when the import's listing ends (before the merge)
};
extern NavExchangeLog g_navExchange;

// Puts the doubles into the navigation area's table (the card chooser and the card root stay the
// real ones), resets the data manager and empties the log.
void NAV_CARD_vInstallDoubles(void);
// Takes the doubles out of the table again.
void NAV_CARD_vRemoveDoubles(void);
// The notes the navigation task raised, each appended as the note text it shows once raised (the
// last one's text when several came since the last look), the English texts while the language is
// English.
std::vector<std::string>& NAV_CARD_Notes(void);
// The data manager's selection for the card export.
void NAV_CARD_vSelect(const std::vector<unsigned short>& ids);
