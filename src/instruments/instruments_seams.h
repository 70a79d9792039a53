// What the instruments area calls in other areas through a table: the service clock, mail and
// timers, the serial driver and channels, the buzzer and paddle wheel, menus, keys, layers and
// readouts, the network message service, the settings and navigation stores, the host's
// commands, SD slots and the sonar front end (the in-line test), the AIS pool, the
// navigation task's views and target list, the shutdown and the process's end. Tests replace
// these to run the instrument tasks without the rest of the unit; every other call of the area,
// and every call between its own files, is a plain call.
#pragma once

#include "base/types.h"
#include "board/devices/h_backlight.h"
#include "board/devices/dd_sd.h"
#include "board/devices/dd_uart.h"
#include "board/devices/h_speed.h"
#include "board/devices/h_tone.h"
#include "board/devices/h_uart.h"
#include "board/devices/u_uart.h"
#include "board/host/host_netif.h"
#include "board/host/hostcmd.h"
#include "board/host/hostfs.h"
#include "board/util/u_shutdown.h"
#include "board/util/u_xmodem.h"
#include "core/net/gmsg.h"
#include "core/net/u_gmsg.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/l_utils.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "core/store/h_nvram.h"
#include "core/store/t_nvram.h"
#include "engine/ais_pool.h"
#include "gfx/view/u_view.h"
#include "net/t_ethernet_address.h"
#include "sonar/frontend/h_coproc.h"
#include "ui/alarm/u_alarm.h"
#include "ui/info/u_info.h"
#include "ui/keys/t_keyboard.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/u_menu.h"

// ---- The navigation task (declared here with their own names).
// The AIS target list loses the vessel at index (the pool removed it).
void T_NAV_vDeleteTargetListIndex(ULONG mmsi, int index);
// The AIS menus, set up at the first AIS sentence.
void T_NAV_vSetupAISMenuItems(void);
// Whether the view (UNKNOWN_VIEW: the one shown) is a chart view or the bird's-eye view.
BOOLEAN T_NAV_bIsMyChartView(LAYER_ID eView, SPLIT_WINDOW_TYPE ePane);
BOOLEAN T_NAV_bIsMyBirdsEyeView(LAYER_ID eView);
// Waypoint names and points of the navigation store (NMEA output).
void T_NAV_vCopyWaypointName(U32 u32Index, char* pName, U32 u32Limit);
void T_NAV_vCopyWaypointPoint(U32 u32Index, POINT* pPoint);
// The navigation store: its records erased and set up again; its PC-link stream.
void T_NAV_NVRAM_vErase(void);
void T_NAV_NVRAM_vInit(void);
void T_NAV_vDeleteAllTracksWaypointsRoutes(BOOLEAN bOverridePointOfSale);
void T_NAV_DATA_vFillBufferInit(void);
U32 T_NAV_DATA_u32FillBufferSegment(U8* pBuffer, void* pParam);
U32 T_NAV_DATA_u32FillNoGroupBufferSegment(U8* pBuffer, void* pParam);
void T_NAV_DATA_vSaveBufferInit(void);
void T_NAV_DATA_vSaveBufferSegment(U32 u32Count, U8* pBuffer, void* pParam);
void T_NAV_DATA_vSaveBufferFree(void);
// ---- NMEA 2000: whether its GPS is the chosen source, its satellite texts and its position.
BOOLEAN U_NMEA_Adaptor_bNMEA2kGPSSelected(void);
BOOLEAN U_NMEA_Adaptor_bFetchSatellites(char* pGSA, char* pGSV1, char* pGSV2, char* pGSV3, char* pGSV4, char* pGSV5);
BOOLEAN T_ETHBCAST_bFetctNMEA2kPosition(float* pfLatitude, float* pfLongitude);
// ---- The sonar.
// The sonar history's tone flag: FALSE when a pulse starts, TRUE when it ends.
void T_N_HISTORY_vUpdateToneState(BOOLEAN bComplete);

struct INSTRUMENTS_SEAMS {
  // The service layer: the clock, semaphores and timers.
  U64 (*L_CLOCK_qwGetTimeInMillis)(void);
  U64 (*L_CLOCK_qwGetTimeInMicros)(void);
  void (*L_CLOCK_Sleep)(U32 ticks);
  void (*L_UTILS_vSetSysDate)(U32 u32Seconds);
  ERC (*L_SEMA_Signal)(SEMA sema);
  decltype(&::L_TIMER_Start) L_TIMER_Start;
  decltype(&::L_TIMER_Stop) L_TIMER_Stop;
  // A queue take with a time-out (the in-line test's serial loopback).
  decltype(&::L_QUEUE_GetWaitTicks) L_QUEUE_GetWaitTicks;
  // Mail to other tasks (the alarm task, the SLP client) and to the task's own mailbox; mail
  // waited for (the UART task's rate changes, the NVRAM task's owner text).
  ERC (*L_MBOX_Send)(MBOX mbox, void* message, PRIORITY priority, SEMA sema);
  ERC (*L_MBOX_SendWait)(MBOX mbox, void* message, PRIORITY priority, SEMA sema);
  decltype(&::L_MBOX_SendWaitTicks) L_MBOX_SendWaitTicks;
  // Other tasks ended and their priorities set (the in-line test).
  decltype(&::L_TASK_Terminate) L_TASK_Terminate;
  decltype(&::L_TASK_SetPriority) L_TASK_SetPriority;
  // The process's end and the unit's reset (they return only in doubles; the task then goes on
  // as if nothing happened), the orderly shutdown.
  void (*lm_exit)(const char* file, int line, int status);
  void (*U_RESET_vReset)(BOOLEAN bUpload, BOOLEAN bBootROM);
  void (*H_SHUTDOWN_vShutdown)(void);
  decltype(&::ERROR_error) ERROR_error;
  decltype(&::U_SHUTDOWN_vShutdown) U_SHUTDOWN_vShutdown;
  // The host: its command seam, the I2C bus file (open, close, ioctl), an interface's address;
  // the SD slots; the sonar front end.
  decltype(&::HOST_CMD_iRun) HOST_CMD_iRun;
  decltype(&::HOSTFS_open) HOSTFS_open;
  decltype(&::HOSTFS_close) HOSTFS_close;
  decltype(&::HOSTFS_ioctl) HOSTFS_ioctl;
  decltype(&::HOST_NETIF_bGetAddress) HOST_NETIF_bGetAddress;
  decltype(&::DD_SD_bInitCard) DD_SD_bInitCard;
  decltype(&::DD_SD_vUmount) DD_SD_vUmount;
  decltype(&::DD_SD_bIsCardPresent) DD_SD_bIsCardPresent;
  decltype(&::H_COPROC_bCoprocessorReady) H_COPROC_bCoprocessorReady;
  decltype(&::H_COPROC_s32Transfer) H_COPROC_s32Transfer;
  decltype(&::H_COPROC_vReadAdcInputs) H_COPROC_vReadAdcInputs;
  // The serial driver below the UART task.
  decltype(&::H_UART_u32Setup) H_UART_u32Setup;
  decltype(&::H_UART_u32SetBaudRate) H_UART_u32SetBaudRate;
  decltype(&::H_UART_vSetMode) H_UART_vSetMode;
  decltype(&::H_UART_vPutChar) H_UART_vPutChar;
  decltype(&::H_UART_u16FetchRx) H_UART_u16FetchRx;
  decltype(&::H_UART_vShutdown) H_UART_vShutdown;
  decltype(&::DD_UART_bRxCharAvail) DD_UART_bRxCharAvail;
  decltype(&::DD_UART_u8GetRxStatus) DD_UART_u8GetRxStatus;
  decltype(&::DD_UART_u32GetBlock) DD_UART_u32GetBlock;
  decltype(&::DD_UART_bIsTxShifterEmpty) DD_UART_bIsTxShifterEmpty;
  // The serial channels and XMODEM over them.
  decltype(&::U_UART_bTransmitData) U_UART_bTransmitData;
  decltype(&::U_UART_bRegisterForChannel) U_UART_bRegisterForChannel;
  decltype(&::U_UART_bReleaseChannel) U_UART_bReleaseChannel;
  decltype(&::U_XMODEM_bReceive) U_XMODEM_bReceive;
  decltype(&::U_XMODEM_bTransmit) U_XMODEM_bTransmit;
  // The settings store's wipe, the backlight, the keyboard task's defaults.
  decltype(&::H_NVRAM_bScratchNVR) H_NVRAM_bScratchNVR;
  decltype(&::H_NVRAM_vFlashWriteBack) H_NVRAM_vFlashWriteBack;
  decltype(&::T_NVRAM_vInitHardware) T_NVRAM_vInitHardware;
  decltype(&::H_BACKLIGHT_vChangeIntensity) H_BACKLIGHT_vChangeIntensity;
  decltype(&::T_KEYBOARD_vRestoreFactoryDefaults) T_KEYBOARD_vRestoreFactoryDefaults;
  // Keys, layers and the language's script.
  decltype(&::U_WSTRING_bIsUnicodeLanguage) U_WSTRING_bIsUnicodeLanguage;
  decltype(&::U_KEYBOARD_bRegisterKeys) U_KEYBOARD_bRegisterKeys;
  decltype(&::U_KEYBOARD_bUnregisterKeys) U_KEYBOARD_bUnregisterKeys;
  decltype(&::U_VIEW_bRegisterLayer) U_VIEW_bRegisterLayer;
  decltype(&::U_VIEW_bUnRegisterLayer) U_VIEW_bUnRegisterLayer;
  // The buzzer, and the sonar history's tone flag.
  decltype(&::H_TONE_vStartTone) H_TONE_vStartTone;
  decltype(&::H_TONE_vStopTone) H_TONE_vStopTone;
  decltype(&::T_N_HISTORY_vUpdateToneState) T_N_HISTORY_vUpdateToneState;
  // The paddle wheel.
  decltype(&::H_SPEED_bGetSpeed) H_SPEED_bGetSpeed;
  decltype(&::H_SPEED_vInit) H_SPEED_vInit;
  // Menus, readouts and the view shown.
  decltype(&::U_MENU_bRegisterMainSliderMenu) U_MENU_bRegisterMainSliderMenu;
  decltype(&::U_MENU_bRegisterMainSelectorMenu) U_MENU_bRegisterMainSelectorMenu;
  decltype(&::U_MENU_bUnregisterMainMenuItem) U_MENU_bUnregisterMainMenuItem;
  decltype(&::U_MENU_bRegisterMainActionMenu) U_MENU_bRegisterMainActionMenu;
  decltype(&::U_MENU_bRegisterTab) U_MENU_bRegisterTab;
  decltype(&::U_INFO_bDisplayInInfoBox) U_INFO_bDisplayInInfoBox;
  decltype(&::U_VIEW_eCurrentView) U_VIEW_eCurrentView;
  // The network: an address, the message service, the alarm peers.
  decltype(&::T_ETHERNET_bIsAddressReady) T_ETHERNET_bIsAddressReady;
  decltype(&::U_GMSG_bRegisterMailbox) U_GMSG_bRegisterMailbox;
  decltype(&::U_GMSG_bSendMsgNoReply) U_GMSG_bSendMsgNoReply;
  decltype(&::U_GMSG_bSendMsgNoWait) U_GMSG_bSendMsgNoWait;
  decltype(&::U_GMSG_bDisconnect) U_GMSG_bDisconnect;
  decltype(&::U_GMSG_bHandleReceive) U_GMSG_bHandleReceive;
  decltype(&::U_ALARM_bRemovePeer) U_ALARM_bRemovePeer;
  // The AIS pool's set-up, decoder and removal; the navigation task's target list, AIS menus and views.
  decltype(&::ais_InitStruct) ais_InitStruct;
  decltype(&::ais_DecodeVDM) ais_DecodeVDM;
  decltype(&::ais_RemoveTarget) ais_RemoveTarget;
  decltype(&::T_NAV_vDeleteTargetListIndex) T_NAV_vDeleteTargetListIndex;
  decltype(&::T_NAV_vCopyWaypointName) T_NAV_vCopyWaypointName;
  decltype(&::T_NAV_vCopyWaypointPoint) T_NAV_vCopyWaypointPoint;
  decltype(&::T_NAV_vSetupAISMenuItems) T_NAV_vSetupAISMenuItems;
  decltype(&::T_NAV_bIsMyChartView) T_NAV_bIsMyChartView;
  decltype(&::T_NAV_bIsMyBirdsEyeView) T_NAV_bIsMyBirdsEyeView;
  // The navigation store: erased and set up again; the PC-link stream.
  decltype(&::T_NAV_NVRAM_vErase) T_NAV_NVRAM_vErase;
  decltype(&::T_NAV_NVRAM_vInit) T_NAV_NVRAM_vInit;
  decltype(&::T_NAV_vDeleteAllTracksWaypointsRoutes) T_NAV_vDeleteAllTracksWaypointsRoutes;
  decltype(&::T_NAV_DATA_vFillBufferInit) T_NAV_DATA_vFillBufferInit;
  decltype(&::T_NAV_DATA_u32FillBufferSegment) T_NAV_DATA_u32FillBufferSegment;
  decltype(&::T_NAV_DATA_u32FillNoGroupBufferSegment) T_NAV_DATA_u32FillNoGroupBufferSegment;
  decltype(&::T_NAV_DATA_vSaveBufferInit) T_NAV_DATA_vSaveBufferInit;
  decltype(&::T_NAV_DATA_vSaveBufferSegment) T_NAV_DATA_vSaveBufferSegment;
  decltype(&::T_NAV_DATA_vSaveBufferFree) T_NAV_DATA_vSaveBufferFree;
  // NMEA 2000.
  decltype(&::U_NMEA_Adaptor_bNMEA2kGPSSelected) U_NMEA_Adaptor_bNMEA2kGPSSelected;
  decltype(&::U_NMEA_Adaptor_bFetchSatellites) U_NMEA_Adaptor_bFetchSatellites;
  decltype(&::T_ETHBCAST_bFetctNMEA2kPosition) T_ETHBCAST_bFetctNMEA2kPosition;
};
// Replaces the table (tests); nullptr, or a null member, means the real neighbour.
void INSTRUMENTS_vSetSeams(const INSTRUMENTS_SEAMS* pSeams);
// The table in force, or nullptr.
const INSTRUMENTS_SEAMS* INSTRUMENTS_pSeams(void);
// The one calling form: INSTRUMENTS_SEAM(ais_RemoveTarget)(pPool, index).
#define INSTRUMENTS_SEAM(name) \
  ((INSTRUMENTS_pSeams() != nullptr && INSTRUMENTS_pSeams()->name != nullptr) ? INSTRUMENTS_pSeams()->name : ::name)
