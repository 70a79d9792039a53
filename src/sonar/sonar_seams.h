// What the sonar area calls in other areas through a table: the service clock and sleeps, the
// front end's device transfers, the network message service, the alarm peers, the startup's and
// network's answers, the view task, keys, menus and message boxes of the sonar panes, the
// history task's timers and the 360 sweep status's item writes, and the navigation calls of the
// cursor and the 360 overlay. Tests replace these to run the sonar tasks
// and panes without the rest of the unit; every other call of the area, and every call between
// its own files, is a plain call.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "base/types.h"
#include "board/host/hostfs.h"
#include "core/net/gmsg.h"
#include "core/net/u_gmsg.h"
#include "engine/nv/nv_math.h"
#include "board/navmath/datum.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/store/h_database.h"
#include "gfx/view/t_view.h"
#include "gfx/view/u_view.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "nav/overlay/t_nav_overlay_views.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_mark.h"
#include "nav/task/t_nav_hotmenu.h"
#include "net/t_ethernet_address.h"
#include "sonar/frontend/s_synthsim.h"
#include "net/t_slp_client_connect.h"
#include "ui/alarm/u_alarm.h"
#include "ui/dialog/t_messagebox.h"
#include "ui/info/t_info_box.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/u_menu.h"
#include "unit/cards/t_mmc.h"
#include "unit/cards/t_mmc_status.h"
#include "unit/snapshot/t_view_review.h"
#include "unit/snapshot/t_view_snapshot.h"
#include "unit/startup/t_startup.h"

struct SONAR_SEAMS {
  // The service clock and sleeps (a tick is one millisecond).
  U64 (*L_CLOCK_qwGetTimeInMillis)(void);
  void (*L_CLOCK_Sleep)(U32 ticks);
  // The front end's device: a transmit command written, a receive block and the analogue inputs read.
  ssize_t (*HOSTFS_read)(int fd, void* buffer, size_t count);
  ssize_t (*HOSTFS_write)(int fd, const void* buffer, size_t count);
  // Startup and the network: a transducer on the unit, an address, a server's transducer row.
  BOOLEAN (*T_STARTUP_bIsSonarTransducerDetected)(void);
  BOOLEAN (*T_ETHERNET_bIsAddressReady)(void);
  U32 (*T_SLP_CLIENT_u32GetTransducerFromServerIP)(U32 u32Address, U32 u32Port, U32 u32Index);
  // The network message service: the ping task's mailbox, requests, reports and the ping stream
  // (the sender owns the buffer of a ping it took); closing a peer's connection; alarm peers.
  BOOLEAN (*U_GMSG_bRegisterMailbox)(MBOX Mailbox, RESOURCE ResLock, SEMA Sema, GMSG_MAP_INFO* pMsgMapInfo,
                                     U16 u16Port);
  BOOLEAN (*U_GMSG_bSendMsgNoReplyAlt)(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                                       const G_DATA_TYPE* pDataType, void* pData, U64 u64Context,
                                       const GMSG_ALT_TRANSPORT* pAlt);
  BOOLEAN (*U_GMSG_bSendMsgNoWait)(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                                   const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken, U32 u32TimeoutInMs);
  BOOLEAN (*U_GMSG_bSendMsgNoWaitAsync)(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                                        const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken,
                                        U32 u32TimeoutInMs);
  BOOLEAN (*U_GMSG_bDisconnect)(MBOX Mailbox, const GMSG_ADDRESS* pAddress);
  BOOLEAN (*U_ALARM_bAddPeer)(GMSG_ADDRESS* PeerAddress);
  BOOLEAN (*U_ALARM_bRemovePeer)(GMSG_ADDRESS* PeerAddress);
  // The view task: the view shown, the registrations of the sonar views' layers.
  LAYER_ID (*U_VIEW_eCurrentView)(void);
  BOOLEAN (*U_VIEW_bRegisterLayer)(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                                   FOURCHARID fcidControl, BOOLEAN bDefaultState, DB_TEXT_TABLE pPlaybackString,
                                   DB_TEXT_TABLE pSimString, DB_TEXT_TABLE pPOSString);
  BOOLEAN (*U_VIEW_bRegisterLayerSplit)(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                                        FOURCHARID fcidControl, BOOLEAN bDefaultState, DB_TEXT_TABLE pPlaybackString,
                                        DB_TEXT_TABLE pSimString, DB_TEXT_TABLE pPOSString,
                                        SPLIT_WINDOW_TYPE eLocation, FOURCHARID fcidSplitControl);
  BOOLEAN (*U_VIEW_bRegisterLayerSplitHorizontal)(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed,
                                                  U32 u32User, FOURCHARID fcidControl, BOOLEAN bDefaultState,
                                                  DB_TEXT_TABLE pPlaybackString, DB_TEXT_TABLE pSimString,
                                                  DB_TEXT_TABLE pPOSString, SPLIT_WINDOW_TYPE eLocation,
                                                  FOURCHARID fcidSplitControl);
  BOOLEAN (*U_VIEW_bUnRegisterLayer)(LAYER_ID layer);
  BOOLEAN (*U_VIEW_bUnRegisterLayerSplit)(LAYER_ID layer, SPLIT_WINDOW_TYPE eLocation);
  SPLIT_WINDOW_TYPE (*U_VIEW_eCurrentSplit)(void);
  // The history task's timers (allocated at its start; the transducer selection, the 360 sweep
  // status: the side lock, the start of sweeping, the ping pause) and the 360 items the sweep
  // status writes, in order.
  decltype(&::L_TIMER_Allocate) L_TIMER_Allocate;
  decltype(&::L_TIMER_Start) L_TIMER_Start;
  decltype(&::L_TIMER_Stop) L_TIMER_Stop;
  decltype(&::H_DATABASE_bUpdateValueU32) H_DATABASE_bUpdateValueU32;
  decltype(&::H_DATABASE_bUpdateValueS32) H_DATABASE_bUpdateValueS32;
  decltype(&::H_DATABASE_bUpdateValueFloat) H_DATABASE_bUpdateValueFloat;
  decltype(&::H_DATABASE_bUpdateValueBoolean) H_DATABASE_bUpdateValueBoolean;
  // The key clicks, the keys of the sonar panes and dialogs.
  ERC (*L_SEMA_Signal)(SEMA sema);
  BOOLEAN (*U_KEYBOARD_bRegisterKeys)(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat,
                                      BOOLEAN bAccelerate, CURSOR_MODE cursorMode, KEY_USAGE usage);
  BOOLEAN (*U_KEYBOARD_bUnregisterKeys)(MBOX mboxOwner, U32 u32Keys);
  // Mail to other tasks (the alarm task's).
  ERC (*L_MBOX_Send)(MBOX mbox, void* message, PRIORITY priority, SEMA sema);
  // The menus, the message boxes and the readout column's width.
  void (*T_MENU_vRemoveMenus)(void);
  void (*U_MENU_vClearMenus)(void);
  void (*T_MESSAGEBOX_vSetupBasicMessage)(const char* pStatement, U32 u32Timer);
  void (*T_MESSAGEBOX_vRemoveAllMatching)(const char* pStatement);
  decltype(&::T_MESSAGEBOX_vSetupLocalBasicMessage) T_MESSAGEBOX_vSetupLocalBasicMessage;
  U32 (*T_INFO_u32XOrigin)(void);
  // The zoom view's "Bottom Range" hot slider, the 360 views' hot and main menu actions, and the
  // pod's questions.
  decltype(&::U_MENU_bRegisterHotSliderMenu) U_MENU_bRegisterHotSliderMenu;
  decltype(&::U_MENU_bRegisterHotActionMenu) U_MENU_bRegisterHotActionMenu;
  decltype(&::U_MENU_bUnregisterHotMenuItem) U_MENU_bUnregisterHotMenuItem;
  decltype(&::U_MENU_bRegisterMainActionMenu) U_MENU_bRegisterMainActionMenu;
  decltype(&::U_MENU_bUnregisterMainMenuItem) U_MENU_bUnregisterMainMenuItem;
  decltype(&::T_MESSAGEBOX_vSetupLocalConfMessageNoTitle) T_MESSAGEBOX_vSetupLocalConfMessageNoTitle;
  void (*T_MESSAGEBOX_vSetupConfMessageNoTitle)(const char* pStatement, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                                BOOLEAN bLeftChoiceAllowed, U32 u32Timer);
  // The status banner's text (the labels at the bottom of a pane stand clear of its box).
  BOOLEAN (*T_VIEW_bBannerText)(char* pcText, U32 u32Size);
  // Navigation: the chart overlay of the 360 view, the cursor's waypoint.
  void (*T_NAV_vDrawSweepOverlay)(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane);
  void (*T_NAV_vUpdateCursorWaypoint)(U16 nCursorWaypoint);
  // The sonar cursor's position: distance and bearing from the boat, degrees and the chosen datum.
  void (*T_NAV_vUpdateCursorDistAndBearing)(POINT* pBoat, POINT* pCursor);
  ERRORCODE (*nv_MeterToDegr)(const POINT* in, POSITION* out);
  void (*WGS84_2_Datum)(double WLatDeg, double WLonDeg, double* pLatDeg, double* pLonDeg, DATUM_PLANE dp);
  // Recording: the card's recording folder made and its free space read, the mark at a
  // recording's start, the thumbnails told of a finished recording, the card status layer, the
  // process task's priority raised for a write.
  decltype(&::T_MMC_pcDeviceMakeDirectory) T_MMC_pcDeviceMakeDirectory;  // a block freed with H_MEMORY_vFree
  decltype(&::HOSTFS_statvfs) HOSTFS_statvfs;
  decltype(&::T_NAV_vHandleNamedMarkWithIcon) T_NAV_vHandleNamedMarkWithIcon;
  decltype(&::T_VIEW_vRecordingSaveComplete) T_VIEW_vRecordingSaveComplete;
  decltype(&::T_MMC_vShowStatusLayer) T_MMC_vShowStatusLayer;
  decltype(&::L_TASK_GetPriority) L_TASK_GetPriority;
  decltype(&::L_TASK_SetPriority) L_TASK_SetPriority;
  // Playback: the review view's state at the end of a recording, the chart or bird's-eye view
  // shown (its track follows the played position).
  decltype(&::T_VIEW_vSetSRViewState) T_VIEW_vSetSRViewState;
  decltype(&::T_NAV_bIsMyChartView) T_NAV_bIsMyChartView;
  decltype(&::T_NAV_bIsMyBirdsEyeView) T_NAV_bIsMyBirdsEyeView;
  // The process task: the card's error message when a recording cannot open, and the live
  // chart's bottom model it feeds (a ping's echoes, no bottom, the gain setting).
  void (*T_MMC_vDrawErrorMessage)(void);
  void (*InvalidBtData)(void);
  void (*BTUpdate)(PING_DESCRIPTOR* pPing, float fDepthMetres, U32 u32WaterType);
  void (*SetBTGain)(S32 s32GainDb);
};

// Replaces the table (tests); nullptr, or a null member, means the real neighbour.
void SONAR_vSetSeams(const SONAR_SEAMS* pSeams);
const SONAR_SEAMS* SONAR_pSeams(void);  // the table in force, or nullptr
// The one calling form: SONAR_SEAM(L_CLOCK_Sleep)(ms). The real function is taken as the member's
// type, which picks the overload a member stands for (T_MESSAGEBOX_vSetupBasicMessage).
#define SONAR_SEAM(name)                                                                   \
  ((SONAR_pSeams() != nullptr && SONAR_pSeams()->name != nullptr) ? SONAR_pSeams()->name \
                                                                  : static_cast<decltype(SONAR_SEAMS::name)>(::name))
