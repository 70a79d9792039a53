// The view task's layer list: registration, removal, the per-view display and split-control
// items, and the choice of the background view. One list sorted by id; each primary item
// heads a chain of split partners (the other panes of the same view). RES_VIEW_LIST guards
// insertion, removal and the searches that other tasks make.
#pragma once

#include "core/store/h_database.h"
#include "gfx/view/u_view.h"

typedef struct tag_LAYER_ITEM {
  LAYER_ID layer;
  LAYER_ID where_used;
  DRAW_FUNCTION* pDrawFunction;
  FOURCHARID fcidDisplay;  // 0: none
  BOOLEAN bDefault;
  BOOLEAN bCurrentDisplayMode;  // takes part in view selection now
  DB_TEXT_TABLE pString;        // the display item's text table (the "Views" menu name)
  DB_TEXT_TABLE pPlaybackString;
  DB_TEXT_TABLE pSimString;
  DB_TEXT_TABLE pPOSString;
  U32 user;
  struct tag_LAYER_ITEM* next;    // the next primary item in id order
  struct tag_LAYER_ITEM* pSplit;  // the next split partner
  FOURCHARID fcidSplitControl;
  S32 s32SplitPercentage;
  SPLIT_WINDOW_TYPE eSplit;
  BOOLEAN bHorizontalSplit;
} LAYER_ITEM;

// English texts of the view task (every language falls back to English).
namespace view_text {
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
extern TABLE Views, Hidden, Visible, Active_Pane, Left, Right, Upper, Lower, Middle, Split_Position;
extern TABLE Setup, Accessories, Simulation_Playback_Messages, Screen_Snapshot_Waypoint, Off, On;
extern TABLE Playback_Paused, Recording, Snapshot_and_Recording_View, Playback, Simulation;
}  // namespace view_text

// The view task's handlers of CMD_ID_REGISTER_LAYER and CMD_ID_UNREGISTER_LAYER; they set the
// message's flag and return it.
BOOLEAN T_VIEW_bHandleRegisterLayer(MSG_REGISTER_LAYER* pMessage);
BOOLEAN T_VIEW_bHandleUnregisterLayer(MSG_UNREGISTER_LAYER* pMessage);
// A change notice of a display or split-control item: the first primary item naming it, and
// its partners, take the value. TRUE when an item named it.
BOOLEAN T_VIEW_bHandleListItemChange(FOURCHARID FourCharId, DB_DATA_TYPE dbValue);
// Every view with a display item gets its default state written back (factory defaults).
void T_VIEW_vRestoreDisplayDefaults(void);

// The head of the list (read on the view task's thread).
LAYER_ITEM* T_VIEW_pListHead(void);
// The first primary item with that id whose display state is on, or null.
LAYER_ITEM* T_VIEW_pFindDisplayedLayer(LAYER_ID layer);
// Frees every item (tests; the task itself never empties the list).
void T_VIEW_vListClear(void);

BOOLEAN T_VIEW_bIsLayerActive(LAYER_ID layer);
// Writes "CVEW" = layer (no check that it is registered) and cancels the frame being drawn.
void T_VIEW_vSetBackgroundLayer(LAYER_ID layer);
// Makes layerindex the view when it is a selectable view; "CVEW" -2 otherwise.
void T_VIEW_vSetSpcifiedBackgroundLayer(LAYER_ID layerindex);
// Advances "CVEW" to the next selectable view (-2 when there is none).
void T_VIEW_vSetNextBackgroundLayer(void);
// The view gone lost its layer (a frame found none for it, or it was unregistered): the next view
// after it replaces it while the store still names it. A view another task named meanwhile
// stands (its change notice brings it); nothing is written when gone is not the view.
void T_VIEW_vReplaceMissingView(LAYER_ID gone);
// The view to show after start (the one saved at switch-off): when it registers later than the
// first frames, it replaces the view the list stepped on to in its place, until a view is chosen.
void T_VIEW_vAwaitStartView(LAYER_ID layer);
// A view was chosen (a key, a menu, the host): the saved view is no longer awaited. From then on
// the chosen view, when it goes missing (chosen before its owner registered it, or taken away),
// is taken back when it registers again, while the view shown is the one the list stepped on to.
void T_VIEW_vEndStartViewWait(void);
// The awaited start view; -2 when none.
LAYER_ID T_VIEW_eAwaitedStartView(void);
// The selectable view before the current one (the Exit key); -2 when there is none.
LAYER_ID T_VIEW_ePreviousBackgroundLayer(void);
// The view whose name in the current language, upper-cased, equals selectableView; its display
// item is written TRUE. -3 when none.
LAYER_ID T_VIEW_GetSelectableView(const char* selectableView);
// Re-registers the "Active Pane" selectors of a view when the remote panel comes or goes.
void T_VIEW_vResetSplitControls(LAYER_ID eView, BOOLEAN bSplit, FOURCHARID fcidSplitControl);
