// The data manager's saved-track and recorded-track forms on the generic edit window: editing a
// saved track's name and appearance, saving a saved track as a new one, editing a recorded
// track's name and appearance (also opened by the navigation task for the cursor's recorded
// track, without the manager window).
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "board/navmath/u_nav_track.h"
#include "nav/manager/t_nav_group_edit.h"

// The edit-track form's working record.
struct TRACK_INFO {
  TRACK_HEADER trackHeader;
  U8 u8TrackVisible;  // 0 hidden, 1 visible
  U8 u8TrackStyle;    // 0 breadcrumbs, 1 short dashed line, 2 thin line, 3 wide line
  U8 u8TrackColor;    // 0..15
};

// The recorded-track form's working record.
struct ROVELO_INFO {
  ROVELO_HEADER RoveloHeader;
  U8 u8RoveloVisible;  // 0 hidden, 1 visible
  U8 u8RoveloStyle;    // 0 thin, 1 wide
  U8 u8RoveloColor;    // 0..16
};

// The saved-track slot (0..49) of a link of this unit's saved track, else 0xFFFF.
U16 T_NAV_GROUP_u16OwnTrackSlot(U16 u16Link);
// The recorded-track slot (0..49) of a recorded-track link, else 0xFFFF.
U16 T_NAV_GROUP_u16RoveloSlot(U16 u16Link);

// The forms on the highlighted item (menu actions; declared with the menus).
void T_NAV_GROUP_vEditTrack(U32 u32Unused);
void T_NAV_GROUP_vSaveAsTrack(U32 u32Unused);
void T_NAV_GROUP_vEditRovelo(U32 u32Unused);
// The edit-track and save-as forms on a given link (FALSE, with the bad click, for a link that
// is not this unit's saved track).
BOOLEAN T_NAV_GROUP_bEditTrackLink(U16 u16Link);
BOOLEAN T_NAV_GROUP_bSaveAsTrackLink(U16 u16Link);
// The recorded-track form on a link (FALSE, with the bad click and nothing opened, for another
// kind, or with the note "The selected data is in use and cannot be edited" while the trolling
// motor follows it).
BOOLEAN T_NAV_GROUP_bEditRoveloLink(U16 u16Link);
// The navigation task's edit of the cursor's recorded track (slot u32Rovelo): with bOverForm
// FALSE it registers the keys and the layer and closes with T_NAV_GROUP_vExitDialog.
void T_NAV_GROUP_vEditSelectedRovelo_Setup(U32 u32Rovelo, BOOLEAN bOverForm);

// Row hooks: a saved track's colour row is hidden at breadcrumbs; a recorded track's stays.
void T_NAV_GROUP_vEditTrackStyleChange(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vEditRoveloStyleChange(POPUP_EDIT_WINDOW* pWindow);

// Validations and saves.
BOOLEAN T_NAV_GROUP_bUpdateEditDataTrack(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vSaveTrack(void* pRecord, U32 u32Link);
// Refuses a name equal to the source's ("You must specify a new name") and, when no track slot
// is free, with "No more tracks can be saved. Out of track memory." and the bad click.
BOOLEAN T_NAV_GROUP_bUpdateEditDataSaveAsTrack(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vDoSaveAsTrack(void* pRecord, U32 u32Link);
BOOLEAN T_NAV_GROUP_bUpdateEditDataRovelo(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vSaveRovelo(void* pRecord, U32 u32Link);
// The layer's draw function of the recorded-track form opened without the manager window.
void T_NAV_GROUP_vRoveloSettingsRender(BITMAP* pBitmap, WINDOW_SPECIFICATION* pWindow);
// A recorded-track window standing alone over the chart (no manager open): the keys of the
// navigation task's mailbox as a dialog box, the popup drawn on layer 286, MODE_ROVELO_SETTINGS.
void T_NAV_GROUP_vStandAloneRoveloWindow(void);
