// What the wireless remote's modules share: the task state, the key-action rows and the calls
// between the task (t_btremote), its key assignments (t_btremote_keys) and its screens
// (t_btremote_screens).
#pragma once

#include "accessories/btremote/t_btremote.h"
#include "accessories/accessories_seams.h"
#include "gfx/image/g_image_types.h"

typedef void (*T_BTREMOTE_ACTION_FN)(void);

// The item id of a four-character text (as FCID, for texts held in tables).
inline FOURCHARID T_BTREMOTE_Id(const char* pc) {
  return static_cast<FOURCHARID>(static_cast<U8>(pc[0])) | static_cast<FOURCHARID>(static_cast<U8>(pc[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(pc[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(pc[3])) << 24;
}

// One row of a key-action table.
typedef struct tag_REMOTE_KEY_ACTION {
  BOOLEAN bAction;
  T_BTREMOTE_ACTION_FN pfn;
  FOURCHARID fcid;
  VISUAL_CONFIRMATION_TYPE eConf;
  DB_TEXT_TABLE pString;
  DB_TEXT_TABLE pLocationMenuString;
  U32 u32AddMenuIndex;  // MENU_CHOICES
} REMOTE_KEY_ACTION;

// The confirmation box (allocated from the pools while shown).
constexpr int CONF_STATEMENT_SIZE = 48;
typedef struct tag_CONF_MSG_BOX {
  DB_TEXT_TABLE pTitle;
  char cStatement[CONF_STATEMENT_SIZE];
  const ICON* pTitleIcon;
  int nLines;
} CONF_MSG_BOX;

constexpr int MSS_STATE_STRING_SIZE = 102;
constexpr U32 BT_TIMER_COUNT = 4;
enum BT_TIMER : U32 { BT_TIMER_BUTTON = 0, BT_TIMER_ACK = 1, BT_TIMER_HEARTBEAT = 2, BT_TIMER_CONF = 3 };

struct BTREMOTE_STATE {
  REMOTE_KEY eKey;
  REMOTE_KEY eLastKey;
  U32 u32KeyPressTimestamp;
  BOOLEAN bDoubleKeyPress;
  BOOLEAN bLastKeyPressAndHold;
  BT_OP_MODE eBtOpMode;
  U32 u32LastBluetoothRemoteHB;
  U32 u32BatteryStatus;
  S32 eLastMsgType;
  U8 u8LastValue;
  U8 u8LastMessageChecksum;
  U32 u32Resends;
  DB_TEXT_TABLE pMenuString;
  BOOLEAN bMenuActive;
  DB_TEXT_TABLE pMessageBoxString;
  CONF_MSG_BOX* pMessageBox;
  BOOLEAN bSyncMessage;
  BOOLEAN bSyncComplete;
  BOOLEAN bDataBarDisplayOn;
  U32 u32DataBarPage;
  BOOLEAN bDataFlashOn;
  BOOLEAN bRemoteConnected;
  BOOLEAN bDongleConnectedMenuSetup;
  BOOLEAN bKeysTaken;
  U32 u32MSSCurrentState;
  char cMSSStateString[MSS_STATE_STRING_SIZE];
  BOOLEAN bMSSFrozen;
  const REMOTE_KEY_ACTION* pBoxAction;  // the row whose box is shown
  TIMER_INFO* apTimer[BT_TIMER_COUNT];
  BOOLEAN bIceMode;
  // mirrors of items
  LAYER_ID eCurrentView;
  SPLIT_WINDOW_TYPE eActiveSplit;
  U32 u32MSS;          // "YMSS"
  BOOLEAN bBowMount;   // "YBMT"
  U32 u32ChartSource;  // "IPCS"
  U32 au32Transducer[3];  // "YST1", "YST2", "YST3"
  BOOLEAN abChirp[3];     // "YCFE", "YCIE", "YCJE"
  BOOLEAN bPulseRadar, bChirpRadar;
  BOOLEAN bTransmitting, bTimedTransmit;
  BOOLEAN bMotorConnected, bMotorEverConnected;  // "IPNE", "SIUF"
  BOOLEAN bRederudi;                              // "IPEN"
};
BTREMOTE_STATE& T_BTREMOTE_State(void);

// Key-action tables (t_btremote_keys).
typedef enum tag_REMOTE_TABLE : U32 {
  RT_2D_PM, RT_2D_MENU, RT_DI_PM, RT_DI_MENU, RT_SI_PM, RT_SI_MENU, RT_360_PM, RT_360_MENU, RT_360BOW_MENU,
  RT_KESH_PM, RT_KESH_MENU, RT_NAV_PM, RT_NAV_MENU, RT_RADAR_PM, RT_RADARCHIRP_PM, RT_RADAR_MENU,
  RT_RADARCHIRP_MENU, RT_MARK_HOLD, RT_COUNT
} REMOTE_TABLE;
// The row of a table, or null when the row is not in it.
REMOTE_KEY_ACTION* T_BTREMOTE_pAction(REMOTE_TABLE eTable, U32 u32Row);
U32 T_BTREMOTE_u32TableRows(REMOTE_TABLE eTable);
// The +/- and Menu tables of a remote view (radar: by the family known; RT_COUNT: none).
REMOTE_TABLE T_BTREMOTE_ePlusMinusTable(REMOTE_KEY_VIEW eView);
REMOTE_TABLE T_BTREMOTE_eMenuTable(REMOTE_KEY_VIEW eView);

// Key assignments and menus (t_btremote_keys).
void T_BTREMOTE_vSetDefaults(BOOLEAN bSetFactoryDefaults);
void T_BTREMOTE_vSetSelected(FOURCHARID fcid, U32 u32value);
BOOLEAN T_BTREMOTE_bIsSelected(U32 u32Context);
BOOLEAN T_BTREMOTE_bSelect(U32 u32Context);
void T_BTREMOTE_vAddUnhandledMenu(REMOTE_KEY_ACTION* pAction, BOOLEAN bDisplayMenu, BOOLEAN bLoopValues);
void T_BTREMOTE_vSetupAccessoryMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupSonar2DMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupSonarDIMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupSonarSIMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupSonar360Menu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupChartSkerrymoorMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupChartVendorMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupRadarMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupOptionsMenu(BOOLEAN bEnable);
// The side-looking Menu row 1's item after a view or pane change.
void T_BTREMOTE_vSetSISideItem(void);
// A stored assignment value checked against its group: the value, or the group's default
// (written back at priority 2 with a log line) when it is not a row of its table.
U32 T_BTREMOTE_u32CheckedValue(FOURCHARID fcid, U32 u32value);
// "SK01" and "SKvk": TRUE with the group's first s_RemoteMenuMap index and its size.
BOOLEAN T_BTREMOTE_bGroupOf(FOURCHARID fcid, U32* pu32Start, U32* pu32Count);
BOOLEAN T_BTREMOTE_bMenuMapSelected(U32 u32Index);
// The text of a choice of the assignment menus (the run-time texts included).
DB_TEXT_TABLE T_BTREMOTE_pChoiceText(U32 u32Index);
// A choice list of kind 1..18: its texts and values (nullptr values for the sliders).
struct T_BTREMOTE_CHOICES {
  U32 u32Count;
  const DB_TEXT_TABLE* pTexts;
  const U32* pValues;
  const float* pfValues;  // kind 18
  const MENU_LIMITS* pLimits;
};
BOOLEAN T_BTREMOTE_bChoices(U32 u32Kind, T_BTREMOTE_CHOICES* pChoices);

// Actions (t_btremote_keys).
void T_BTREMOTE_vChartZoom(void);
void T_BTREMOTE_vSonarZoom(void);
void T_BTREMOTE_vRadarTransmission(void);
void T_BTREMOTE_vRadarTimedTransmission(void);
void T_BTREMOTE_v360DeployRetract(void);
void T_BTREMOTE_vPowerOff(void);
void T_BTREMOTE_vMOB(void);
void T_BTREMOTE_vCircleAtVessel(void);

// The task's helpers used by the other modules (t_btremote).
void T_BTREMOTE_vSendRequest(S32 eType, U8 u8Value);
// A bare command posted to the task's own mailbox from another task; without a block within the
// request wait it is not posted (logged) and FALSE is answered.
BOOLEAN T_BTREMOTE_bPostCommand(CMD_ID eCmd);
void T_BTREMOTE_vStartTimer(BT_TIMER eTimer);
void T_BTREMOTE_vCancelTimer(BT_TIMER eTimer);
void T_BTREMOTE_vWriteItem(FOURCHARID fcid, U32 u32Value, U32 u32Priority);
void T_BTREMOTE_vKeyClick(BOOLEAN bGood);
void T_BTREMOTE_vTakeUnitKeys(void);
void T_BTREMOTE_vGiveBackUnitKeys(void);
void T_BTREMOTE_vLog(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));

// Screens (t_btremote_screens).
void T_BTREMOTE_vShowDataBar(BOOLEAN bShow);
void T_BTREMOTE_vDrawRemoteInfoLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_BTREMOTE_vRenderSyncMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_BTREMOTE_vRenderMessageBox(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// The "Sync New Remote" menu action (menu task): the menus closed, the pairing handed to the task.
void T_BTREMOTE_vSyncNewRemote(void);
// The task's side of it (CMD_ID_BLUETOOTH_REMOTE_SYNC): the unit keys taken, the sync dialog and
// its flag, the pairing request recorded and sent.
void T_BTREMOTE_vStartSync(void);
void T_BTREMOTE_vHandleUnitKey(const MSG_KEY_CHANGE* pKey);
// Fills the confirmation statement (bounded, terminated) as the box shows it.
void T_BTREMOTE_vFillStatement(CONF_MSG_BOX* pBox);

// Mark row 2's title: "360 Pinging" with a bow-mounted 360 unit, else "Deploy/Retract".
void T_BTREMOTE_vSetMarkDeployTitle(BOOLEAN bBowMount);
// The view key definitions, written by the assignments.
void T_BTREMOTE_vSetViewKeyDef(U32 u32View, U32 u32Column, U32 u32Row);
// The key tables' run-time rows and selected flags back to their start (T_BTREMOTE_vReset).
void T_BTREMOTE_vResetKeys(void);
