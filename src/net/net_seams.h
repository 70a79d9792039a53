// What the net area calls in other areas through a table: the clocks, sockets, service
// discovery, menus, views, keys and the sonar, radar, motor and sensor tasks it asks, so tests
// can drive the networking tasks without a network, a screen or the other tasks running.
#pragma once

#include "base/types.h"
#include "board/host/host_netif.h"
#include "board/host/hostcmd.h"
#include "core/net/gsocket.h"
#include "core/net/u_gmsg.h"
#include "core/net/u_service.h"
#include "core/service/h_tick.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/slp/slp.h"
#include "gfx/view/u_view.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/u_menu.h"
#include "accessories/motor/t_vectro.h"
#include "accessories/motor/u_vectro.h"
#include "instruments/nmea/t_nmea_gps.h"
#include "instruments/sensors/t_temp.h"
#include "n2k/t_ethbcast.h"
#include "nav/manager/t_nav_alphabet.h"
#include "radar/u_radar.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/t_n_ping_peers.h"
#include "sonar/ping/t_n_ping_source.h"
#include "unit/startup/t_startup.h"

// Each member carries the name and signature of the global function it replaces, because NET_SEAM
// uses the one name both for the table's member and behind "::". A new member must follow that, or
// the macro will not compile for it. A test can fill just the members it needs and leave the rest
// null, which sends those calls to the real functions.
struct NET_SEAMS {
  // board
  int (*HOST_CMD_iRun)(const char* const argv[]);
  BOOLEAN (*HOST_NETIF_bGetFlags)(int fd, const char* pcUnitName, U32* pu32Flags);
  BOOLEAN (*HOST_NETIF_bGetAddress)(int fd, const char* pcUnitName, U32* pu32Address);
  // au8Mac is a plain pointer to the callee, so the caller must supply room for six bytes; the
  // compiler does not enforce the size.
  BOOLEAN (*HOST_NETIF_bArpQuery)(const char* pcUnitName, const char* pcIP, U8 au8Mac[6]);
  // core
  U32 (*H_TICK_u32ReadFreeRunningTimerInMilliSeconds)(void);
  // Blocks the calling task: the updater sleeps 1000 or 2000 ticks here before it scans a device.
  void (*L_CLOCK_Sleep)(U32 ticks);
  ERC (*L_SEMA_Wait)(SEMA sema);
  ERC (*L_SEMA_Signal)(SEMA sema);
  ERC (*L_MBOX_Send)(MBOX mbox, void* message, PRIORITY priority, SEMA sema);
  ERC (*L_TASK_Terminate)(TASK id);
  TIMER_INFO* (*L_TIMER_Allocate)(void);
  TIMER_INFO* (*L_TIMER_Start)(TIMER_INFO* slot, U32 start, U32 recur, SEMA sema);
  BOOLEAN (*U_GMSG_bSendMsgNoWaitAsync)(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                                        const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken,
                                        U32 u32TimeoutInMs);
  BOOLEAN (*GSOCKET_bGetLocalAddress)(void* pu32Address, const char* pDevice);
  BOOLEAN (*SERVICE_bSearch)(SERVICE_HANDLE hServiceHandle, SERVICE_SEARCH_INFO* pSearchInfo, const char* pcService,
                             const char* pcInstance, U32 u32IpAddress, const char* pcAttributeFilter,
                             SERVICE_SEARCH_SCOPE eSearchScope);
  BOOLEAN (*SERVICE_bGetAttributes)(SERVICE_HANDLE hServiceHandle, const SERVICE_ENTRY* pServiceEntry,
                                    const char* pAttributeIds, cAttrList* ppAttributeList);
  BOOLEAN (*SERVICE_bRegister)(SERVICE_HANDLE hServiceHandle, const char* pcService, const char* pcInstance,
                               const GMSG_ADDRESS* pServiceAddress, const char* pcAttributes);
  BOOLEAN (*SERVICE_bUnregister)(SERVICE_HANDLE hServiceHandle, const char* pcService, const char* pcInstance,
                                 const GMSG_ADDRESS* pServiceAddress);
  // The handle written to phSLP serves the SLP calls below and ends with SLPClose. The updater
  // opens it with isAsync false, so its searches finish before SLPFindSrvs returns.
  SLPError (*SLPOpen)(const char* pcLang, SLPBoolean isAsync, SLPHandle* phSLP);
  SLPError (*SLPReg)(SLPHandle hSLP, const char* pcSrvURL, unsigned short usLifetime, const char* pcSrvType,
                     const char* pcAttrs, SLPBoolean fresh, SLPRegReport* callback, void* pvCookie);
  SLPError (*SLPDereg)(SLPHandle hSLP, const char* pcSrvURL, SLPRegReport* callback, void* pvCookie);
  // pvCookie reaches the callback unchanged; with a synchronous handle it may point to a local
  // variable of the caller, as the updater's does.
  SLPError (*SLPFindSrvs)(SLPHandle hSLP, const char* pcServiceType, const char* pcScopeList,
                          const char* pcSearchFilter, SLPSrvURLCallback* callback, void* pvCookie);
  void (*SLPClose)(SLPHandle hSLP);
  // gfx, ui
  BOOLEAN (*U_VIEW_bRegisterLayer)(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                                   FOURCHARID fcidControl, BOOLEAN bDefaultState, DB_TEXT_TABLE pPlaybackString,
                                   DB_TEXT_TABLE pSimString, DB_TEXT_TABLE pPOSString);
  BOOLEAN (*U_VIEW_bUnRegisterLayer)(LAYER_ID layer);
  BOOLEAN (*U_KEYBOARD_bRegisterKeys)(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat,
                                      BOOLEAN bAccelerate, CURSOR_MODE cursorMode, KEY_USAGE usage);
  BOOLEAN (*U_KEYBOARD_bUnregisterKeys)(MBOX mboxOwner, U32 u32Keys);
  BOOLEAN (*U_MENU_bRegisterTab)(DB_TEXT_TABLE pTabName, TAB_PRIORITY priority, const ICON* pTabIcon,
                                 MENU_USER_LEVEL userLevel);
  BOOLEAN (*U_MENU_bUnregisterTab)(DB_TEXT_TABLE pTabName);
  BOOLEAN (*U_MENU_bRegisterMainActionMenu)(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName,
                                            MENU_PRIORITY menuPriority, MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                            MENU_USER_LEVEL userLevel);
  BOOLEAN (*U_MENU_bRegisterMainSelectorMenu)(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName,
                                              MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                              const DB_TEXT_TABLE* pSelectionList, const U32* pSelectionValues,
                                              MENU_USER_LEVEL userLevel);
  BOOLEAN (*U_MENU_bUnregisterMainMenuItem)(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName);
  // the application areas
  BOOLEAN (*T_STARTUP_bIsSonarTransducerDetected)(void);
  BOOLEAN (*T_N_PING_vSwitchToLocalSonar)(U32 u32Kind);
  BOOLEAN (*T_N_PING_bActiveClients)(void);
  U32 (*S_TRANSDUCER_u32GetSonarSources)(U8 u8Transducer);
  U32 (*S_TRANSDUCER_u32GetBeamsSupportedByModel)(void);
  void (*T_ETHBCAST_vRestoreDefault)(void);
  char (*T_NAV_cNextCharInAlphabet)(U32 u32Language, char c);
  char (*T_NAV_cPrevCharInAlphabet)(U32 u32Language, char c);
  BOOLEAN (*T_TEMP_bIsSensorPresent)(int nSensorIndex);
  U32 (*T_NMEA_u32GetExternalDataTimeout)(void);
  // No lengths are passed for pIp and pMac, so the caller must know how much room both need.
  BOOLEAN (*U_RADAR_bRadarIpAndMacAddress)(U32 u8ModelCode, char* pIp, char* pMac);
  // The updater ignores the result and sets its own timeout count instead.
  BOOLEAN (*U_VECTRO_bRequestSwUpdate)(U32 u32Model, U32 u32Port);
  void (*U_VECTRO_vQuerySoftwareVersions)(BOOLEAN bCtlr, BOOLEAN bRmt);
  // At 0 the updater counts a controller as ready only while a motor client socket is open.
  U16 (*T_VECTRO_u16GetVersion)(void);
  // The updater reads 1 for the QZ2R row as version 0, so a file with any version above 0 counts
  // as newer.
  U16 (*T_VECTRO_u16GetRemoteSwVersion)(void);
  // TRUE makes the updater's client search pass over the motor rows.
  BOOLEAN (*T_VECTRO_bIsSimulated)(void);
};

// Replaces the table (tests); nullptr, or a null member, means the real neighbour.
void NET_vSetSeams(const NET_SEAMS* pSeams);
// NET_SEAM calls this up to three times per use, so a table must stay set and alive while tasks
// may be calling through it.
const NET_SEAMS* NET_pSeams(void);  // the table in force, or nullptr
// The one calling form: NET_SEAM(L_CLOCK_Sleep)(100)
#define NET_SEAM(name) ((NET_pSeams() != nullptr && NET_pSeams()->name != nullptr) ? NET_pSeams()->name : ::name)
