// The wireless remote task ("BTREMOTETASK", task 63, mailbox M_BT_REMOTE 71, item "TBTR"). The
// NMEA task relays the dongle's sentences as CMD_ID_BLUETOOTH_REMOTE_RX and sends this task's
// CMD_ID_BLUETOOTH_REMOTE_TX requests; the task keeps the link state ("IBTD", "IBTR"), turns the
// remote's keys into actions in the active view, shows the visual confirmations, the data-box
// page and the sync dialog, and offers the "Wireless Remote" menus of the "Accessories" tab.
// Every call into another area goes through ACCESSORIES_SEAMS (accessories/accessories_seams.h).
#pragma once

#include "base/key_types.h"
#include "base/layer_id.h"
#include "base/types.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "gfx/view/u_view.h"

typedef enum tag_REMOTE_KEY : S32 {
  REMOTE_KEY_NONE = -2,
  REMOTE_KEY_WAITING_FOR_RELEASE = -1,
  REMOTE_KEY_MARK = 0,
  REMOTE_KEY_MINUS = 1,
  REMOTE_KEY_PLUS = 2,
  REMOTE_KEY_MENU = 3,
  REMOTE_KEY_DATA_BOX = 4,
  REMOTE_KEY_VIEW1 = 5,  // left arrow
  REMOTE_KEY_VIEW2 = 6,  // right arrow
  REMOTE_KEY_COUNT = 7,
} REMOTE_KEY;

typedef enum tag_REMOTE_KEY_STATE : S32 { REMOTE_KEY_RELEASE = 0, REMOTE_KEY_PRESS = 1 } REMOTE_KEY_STATE;

typedef enum tag_REMOTE_STATUS_TYPE : S32 {
  REMOTE_STATUS_TYPE_NONE = 0,
  REMOTE_STATUS_TYPE_OP_MODE = 1,
  REMOTE_STATUS_TYPE_BATTERY = 2,
  REMOTE_STATUS_TYPE_ID_PAIRED = 3,
  REMOTE_STATUS_TYPE_DONGLE_VERSION = 4,
  REMOTE_STATUS_TYPE_REMOTE_VERSION = 5,
  REMOTE_STATUS_TYPE_DONGLE_SERIAL = 6,
  REMOTE_STATUS_TYPE_REMOTE_SERIAL = 7,
} REMOTE_STATUS_TYPE;

typedef enum tag_BT_OP_MODE : S32 {
  BT_OP_MODE_NOT_PRESENT = -1,
  BT_OP_MODE_FACTORY = 0,
  BT_OP_MODE_DEBUG = 1,
  BT_OP_MODE_PAIRING = 2,
  BT_OP_MODE_NOT_PAIRED = 3,
  BT_OP_MODE_SCANNING = 4,
  BT_OP_MODE_NORMAL = 5,
  BT_OP_MODE_IDLE = 6,
} BT_OP_MODE;

typedef enum tag_REMOTE_SET_MODE : U8 {
  REMOTE_MODE_NONE = 0,
  REMOTE_MODE_FACTORY_TEST = 1,
  REMOTE_MODE_NORMAL_OPERATION = 2,
  REMOTE_MODE_DEBUG = 3,
  REMOTE_MODE_PAIRING = 4,
  REMOTE_MODE_RESET = 5,
  REMOTE_MODE_FACTORY_RESET = 6,
  REMOTE_MODE_REPROGRAMMING = 16,
} REMOTE_SET_MODE;

typedef enum tag_REMOTE_KEY_VIEW : S32 {
  REMOTE_VIEW_INVALID = -1,
  REMOTE_VIEW_SONAR_2D = 0,
  REMOTE_VIEW_SONAR_DI = 1,
  REMOTE_VIEW_SONAR_SI = 2,
  REMOTE_VIEW_SONAR_360 = 3,
  REMOTE_VIEW_CHART_NAV = 4,   // Vendor charts
  REMOTE_VIEW_CHART_KESH = 5,  // lake-chart cards and the built-in vector base map
  REMOTE_VIEW_RADAR = 6,
  REMOTE_VIEW_COUNT = 7,
} REMOTE_KEY_VIEW;

typedef enum tag_VISUAL_CONFIRMATION_TYPE : U32 {
  VISUAL_CONF_NONE = 0,
  VISUAL_CONF_MENU = 1,
  VISUAL_CONF_MESSAGEBOX = 2,
} VISUAL_CONFIRMATION_TYPE;

// The task's own command beyond the relay's: "Sync New Remote" was chosen. The menu task posts it
// as a bare GENERIC_MESSAGE to M_BT_REMOTE (T_BTREMOTE_vSyncNewRemote), so that the pairing
// request, the sync dialog and its flag are written by this task alone. It lies past every
// command of the system's set, so it never meets one of them.
constexpr CMD_ID CMD_ID_BLUETOOTH_REMOTE_SYNC = static_cast<CMD_ID>(CMD_ID_COUNT);

// The task entry (never returns), its start and one mailbox message (disposed of afterwards).
void T_BTREMOTE_vMain(void);
void T_BTREMOTE_vStart(void);
void T_BTREMOTE_vHandleMessage(void* pMessage);
// One expiry of a timer semaphore (SEMA_TIMER_BT_BUTTON, _ACK, _HB, _CONF).
void T_BTREMOTE_vHandleTimer(SEMA sema);
// Back to the state before the start (tests): timers forgotten, every flag as at power-on.
void T_BTREMOTE_vReset(void);

// The remote view of the screen (current view "CVEW" and the active split pane).
REMOTE_KEY_VIEW T_BTREMOTE_eActiveView(void);
REMOTE_KEY_VIEW T_BTREMOTE_eRemoteViewOf(LAYER_ID eView, SPLIT_WINDOW_TYPE ePane, BOOLEAN bOwnCharts);

// The visual confirmation is removed (the confirmation timer's expiry, a new key, a view change).
void T_BTREMOTE_vClearVisualConfirmation(void);

// What the task holds, for tests and the host verb.
struct T_BTREMOTE_STATUS {
  BT_OP_MODE eBtOpMode;
  BOOLEAN bRemoteConnected;
  BOOLEAN bMenusRegistered;
  BOOLEAN bDataBarDisplayOn;
  U32 u32DataBarPage;
  BOOLEAN bSyncMessage;
  BOOLEAN bSyncComplete;
  U32 u32BatteryStatus;
  U32 u32LastHeartbeat;  // seconds; 0 none
  S32 eKey;              // REMOTE_KEY held
  S32 eLastKey;
  S32 eLastMsgType;  // REMOTE_MSG_TYPE of the unacknowledged request
  U8 u8LastValue;
  U8 u8LastChecksum;
  U32 u32Resends;     // resends of the unacknowledged request so far
  DB_TEXT_TABLE pMenuString;        // the recorded confirmation menu
  DB_TEXT_TABLE pMessageBoxString;  // the recorded confirmation box title
  BOOLEAN bMessageBox;              // a box is allocated
  BOOLEAN bIceMode;
};
void T_BTREMOTE_vGetStatus(T_BTREMOTE_STATUS* pStatus);
// The view key definitions: the row chosen for [view][column] (columns as the key + 7 x hold).
U32 T_BTREMOTE_u32ViewKeyDef(U32 u32View, U32 u32Column);
