// The view task's client side: the types a draw callback is given, the two messages that
// register and remove layers, the client calls that post them, and the current-view queries.
// Any task may call these.
#pragma once

#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "base/types.h"
#include "base/g_types.h"
#include "base/layer_id.h"

// The pane a registration draws.
typedef enum tag_SPLIT_WINDOW_TYPE : S32 {
  UNKNOWN_SPLIT = -3,
  NO_SPLIT_WINDOW = -2,
  SPLIT_FULL_WINDOW = 1,
  SPLIT_LEFT_WINDOW = 2,    // left pane, or upper pane of a stacked split
  SPLIT_RIGHT_WINDOW = 3,   // right pane, or lower pane of a stacked split
  SPLIT_QUICK_WINDOW = 4,   // laid out like the full window
  SPLIT_REMOTE_WINDOW = 5,  // the 266-pixel trolling-motor remote panel at the right edge
} SPLIT_WINDOW_TYPE;

// A pane rectangle in screen pixels, edges inclusive; y points up, so top is the larger y.
typedef struct tag_WINDOW_LOCATION {
  S32 s32ClipLeft;
  S32 s32ClipTop;
  S32 s32ClipRight;
  S32 s32ClipBottom;
} WINDOW_LOCATION;

// What a draw callback is told about the frame it draws into; the view task owns the one
// instance.
typedef struct tag_WINDOW_SPECIFICATION {
  LAYER_ID currentLayer;             // the view shown ("CVEW"), -2 before any
  SPLIT_WINDOW_TYPE activeWindow;    // the focused pane ("CVAS")
  SPLIT_WINDOW_TYPE drawWindowType;  // the pane this callback draws
  WINDOW_LOCATION drawWindow;        // its rectangle
  BOOLEAN bExpedited;                // TRUE while an expedited frame is drawn
  U32 u32User;                       // the registration's user word
} WINDOW_SPECIFICATION;
typedef WINDOW_SPECIFICATION* WINDOW_SPECIFICATION_POINTER;

// A layer's draw callback; it runs on the view task's thread.
typedef void DRAW_FUNCTION(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);

// The draw lock of a draw callback: the lock (RES_*) of the area whose state the draw reads.
// The view task holds it around every call of the draw, whichever task registered it and in
// whichever view, and the owner takes it for every write of that state (or publishes a copy under
// it). VIEW_NO_DRAW_LOCK: the draw reads nothing another task writes unlocked (only atomics, its
// own task's state, or copies it takes under the owner's lock itself).
constexpr RESOURCE VIEW_NO_DRAW_LOCK = 0;

// CMD_ID_REGISTER_LAYER.
struct MSG_REGISTER_LAYER {
  GENERIC_MESSAGE header;
  LAYER_ID layer;
  LAYER_ID where_used;  // USED_BY_NONE: a view; a view id: its overlay; USED_BY_ALL: every view's
  DRAW_FUNCTION* pDrawFunction;
  FOURCHARID fcidDisplayFlag;  // the view's display item, 0 for none
  BOOLEAN bDisplay;            // the default display state
  U32 user;
  DB_TEXT_TABLE pPlaybackString;
  DB_TEXT_TABLE pSimString;
  DB_TEXT_TABLE pPOSString;
  SPLIT_WINDOW_TYPE eLocation;
  FOURCHARID fcidSplitControl;  // the split position item in percent, 0 for none
  BOOLEAN bHorizontalSplit;     // panes stacked instead of side by side
  BOOLEAN flag;                 // written by the view task: the registration was kept
};

// CMD_ID_UNREGISTER_LAYER.
struct MSG_UNREGISTER_LAYER {
  GENERIC_MESSAGE header;
  LAYER_ID layer;
  SPLIT_WINDOW_TYPE eLocation;
  BOOLEAN flag;  // written by the view task: a registration was removed
};

// CMD_ID_SET_VIEW: a view chosen in the hot menu.
struct MSG_LAYER_FROM_HOT {
  GENERIC_MESSAGE header;
  LAYER_ID layer;
};

// Names the draw lock of a draw callback. The area that owns the state the draw reads names it
// once, before its task first writes that state (other areas may register the draw in their
// views: the lock goes with the draw, not with the registration). Naming a draw again with the
// same lock is a no-op; with another lock, or beyond VIEW_DRAW_LOCKS draws, it is refused (FALSE,
// logged). Any task may call these.
constexpr U32 VIEW_DRAW_LOCKS = 64;
BOOLEAN U_VIEW_bNameDrawLock(DRAW_FUNCTION* pfnDraw, RESOURCE res);
// The draw lock named for a draw; VIEW_NO_DRAW_LOCK when none was. Lock-free.
RESOURCE U_VIEW_resDrawLock(DRAW_FUNCTION* pfnDraw);
// Calls a draw under its draw lock: the view task's frames and every other caller of a layer's
// draw go through this.
void U_VIEW_vCallDraw(DRAW_FUNCTION* pfnDraw, BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
// Forgets every named draw lock (tests).
void U_VIEW_vForgetDrawLocks(void);

// Post a registration or removal to the view task ("TVUE"); FALSE (nothing sent) while the
// view task's mailbox item is missing or invalid. The sender is not told whether the view
// task kept the registration.
BOOLEAN U_VIEW_bRegisterLayer(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                              FOURCHARID fcidControl, BOOLEAN bDefaultState, DB_TEXT_TABLE pPlaybackString,
                              DB_TEXT_TABLE pSimString, DB_TEXT_TABLE pPOSString);
BOOLEAN U_VIEW_bRegisterLayerSplit(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                                   FOURCHARID fcidControl, BOOLEAN bDefaultState, DB_TEXT_TABLE pPlaybackString,
                                   DB_TEXT_TABLE pSimString, DB_TEXT_TABLE pPOSString, SPLIT_WINDOW_TYPE eLocation,
                                   FOURCHARID fcidSplitControl);
BOOLEAN U_VIEW_bRegisterLayerSplitHorizontal(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed,
                                             U32 u32User, FOURCHARID fcidControl, BOOLEAN bDefaultState,
                                             DB_TEXT_TABLE pPlaybackString, DB_TEXT_TABLE pSimString,
                                             DB_TEXT_TABLE pPOSString, SPLIT_WINDOW_TYPE eLocation,
                                             FOURCHARID fcidSplitControl);
BOOLEAN U_VIEW_bUnRegisterLayer(LAYER_ID layer);
BOOLEAN U_VIEW_bUnRegisterLayerSplit(LAYER_ID layer, SPLIT_WINDOW_TYPE eLocation);

// Post a view chosen as the hot menu chooses one (CMD_ID_SET_VIEW): the view task shows it and
// the start's wait for the view the unit was switched off in ends. FALSE (nothing sent) while
// the view task's mailbox item is missing or invalid, or (the menu task) without a free block.
BOOLEAN U_VIEW_bChooseView(LAYER_ID layer);

// "CVEW" and "CVAS"; -2 when the item cannot be fetched.
LAYER_ID U_VIEW_eCurrentView(void);
SPLIT_WINDOW_TYPE U_VIEW_eCurrentSplit(void);
