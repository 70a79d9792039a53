// The info task ("INFOTASK", mailbox "TINF"): owns the readout settings (which item each of the
// six readout slots shows, whether readouts are a column of boxes, an overlay or off, how
// tenths are drawn), builds the menus that choose them, keeps the choice lists current as tasks
// announce readout choices ("B" and "Q" items of type D_FCID), applies the readout palette and
// runs the one-second blink clock of invalid readouts.
//
// The readout drawing library (t_info_format, t_info_box) reads the task's state below without
// a lock: each value is one atomic word, and a reader that sees the old value draws one frame
// with it.
#pragma once

#include "core/store/h_database.h"
#include "core/service/l_timer.h"
#include "core/store/run_state.h"  // DATA_BOXES_OPTION
#include "base/g_types.h"

void T_INFO_vMain(void);

// Writes the fourteen settings with their defaults: at priority 2 (replacing the user's values)
// when bForceFactoryDefaults, else at 15 so that a saved value stays.
void T_INFO_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults);
// Rebuilds the readout menus and their choice lists (the info task's thread).
void T_INFO_vUpdateInfoboxChoices(void);

// The blink phase: invalid readouts show their texts while it is TRUE.
BOOLEAN T_INFO_bBlinkState(void);
// The transparency of the semi-transparent box styles: the low byte of the word.
void T_INFO_vSetAlpha(U32 u32AlphaVector);
U8 T_INFO_u8ConvertAlphaVector(U32 u32AlphaVector);

// Selection tests.
// TRUE when the item exists, is valid and its value is non-zero.
BOOLEAN T_INFO_bFCIDNonZero(FOURCHARID fcid);
// TRUE when the item exists with type D_FCID and names (non-zero) an item that exists.
BOOLEAN T_INFO_bFCIDIsValidSelection(FOURCHARID fcid);
// The same for slot nBox (0-5) of the navigation slots while "INIP" is valid and non-zero, else
// of the standard slots.
BOOLEAN T_INFO_bFCIDIsValidBoxSelection(int nBox);

// The readout slot tables.
constexpr int T_INFO_SLOTS = 6;
extern const FOURCHARID fcidSelectionSonar[T_INFO_SLOTS];
extern const FOURCHARID fcidSelectionTrackChart[T_INFO_SLOTS];
extern const FOURCHARID fcidSelectionNavigation[T_INFO_SLOTS];
// The navigation slots while "INIP" exists, is valid and non-zero, else the standard ones.
const FOURCHARID* T_INFO_pActiveSelection(void);

// ---- The task's state, read by the drawing library.
DATA_BOXES_OPTION T_INFO_eDataBoxOption(void);
int T_INFO_nPropIconId(void);
// Back to the first propeller frame (the motor speed icons restart the animation).
void T_INFO_vResetPropIconId(void);
U32 T_INFO_u32Palette(void);
BOOLEAN T_INFO_bUseInvertedXTEBoatIcon(void);
BOOLEAN T_INFO_bChirpLabelOn(void);
U8 T_INFO_u8Alpha(void);
// Stores the copy of "SDBO" (the task does it on every change once running).
void T_INFO_vStoreDataBoxOption(DATA_BOXES_OPTION eOption);
// The name list of the "Select Readouts" sub-menu (one table): the NMEA 2000 views fill the same
// sub-menu with their slots, so they register under this table.
const DB_TEXT_TABLE* T_INFO_pSelectReadoutsNames(void);
// Copies the readout palette of a "SPAL" value into colour entries 128-131 and keeps the value.
void T_INFO_vApplyPalette(U32 u32Palette);

// The four readout colours (fill, secondary fill, border, text) of a "SPAL" value.
struct T_INFO_PALETTE {
  COLOR acColors[4];
};
T_INFO_PALETTE T_INFO_Palette(U32 u32Palette);

