// Every call the trolling-motor link makes into its neighbours (network, SLP, mailboxes,
// timers, navigation, NMEA, Ethernet sources, message boxes, menus, notes), so that tests and
// the fuzz target record them. A null entry keeps the real call.
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "core/net/gmsg.h"
#include "core/net/u_gmsg.h"
#include "core/service/l_mbox.h"
#include "core/slp/slp.h"
#include "ui/dialog/t_messagebox.h"
#include "ui/menu/u_menu.h"

// Shape of the completion callbacks taken by T_NAV_vStopNavigating, T_NAV_vOnArrival and
// T_NAV_vSaveChangedRouteAndEndNav. It carries no argument and no result, so a completion must
// find its state for itself.
typedef void (*T_VECTRO_VOID_FN)(void);

// Each entry is a plain function pointer with no default initialiser, so start from a zeroed table
// (T_VECTRO_SEAMS s = {}) and fill in just the calls to replace. In an uninitialised local table
// the other entries would hold garbage instead of null. A replacement must match the parameter
// list exactly, and a member inserted in the middle shifts every positional initialiser after it.
struct T_VECTRO_SEAMS {
  // network
  BOOLEAN (*U_GMSG_bSendMsgNoReply)(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                                    const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken);
  // Takes the GMSG_INFO of the message being answered where U_GMSG_bSendMsgNoReply takes a
  // destination address, so that info must still be at hand when the answer is made.
  BOOLEAN (*U_GMSG_bReply)(MBOX Mailbox, GMSG_INFO* pMsgInfo, GMSG_ID_TYPE eMsgId, const G_DATA_TYPE* pDataType,
                           void* pData);
  BOOLEAN (*U_GMSG_bRegisterMailbox)(MBOX Mailbox, RESOURCE ResLock, SEMA Sema, GMSG_MAP_INFO* pMsgMapInfo,
                                     U16 u16Port);
  BOOLEAN (*U_GMSG_bUnregisterMailbox)(MBOX Mailbox);
  BOOLEAN (*U_GMSG_bDisconnect)(MBOX Mailbox, const GMSG_ADDRESS* pAddress);
  BOOLEAN (*U_GMSG_bHandleReceive)(MSG_GMSG_RECEIVE* pMsgReceive);
  // The address buffer is a void pointer, so the compiler cannot check its type or size.
  BOOLEAN (*GSOCKET_bGetLocalAddress)(void* pu32Address, const char* pDevice);
  // No length is passed; the caller's buffer must have room for a whole address, six bytes for
  // Ethernet.
  BOOLEAN (*GSOCKET_bGetMacAddress)(U8* pcMacAddress, const char* pDevice);
  // The handle comes back through phSLP and the result is only an error code. Check that code
  // before passing the handle to SLPReg, and give the handle to SLPClose when done.
  SLPError (*SLPOpen)(const char* pcLang, SLPBoolean isAsync, SLPHandle* phSLP);
  SLPError (*SLPReg)(SLPHandle hSLP, const char* pcSrvURL, unsigned short usLifetime, const char* pcSrvType,
                     const char* pcAttrs, SLPBoolean fresh, SLPRegReport* callback, void* pvCookie);
  void (*SLPClose)(SLPHandle hSLP);
  // mailboxes, semaphores, timers
  ERC (*L_MBOX_Send)(MBOX mbox, void* message, PRIORITY priority, SEMA sema);
  ERC (*L_SEMA_Signal)(SEMA sema);
  void (*vStartTick)(void);                  // the one-second timer
  // One entry serves both the first start and a restart, so the caller need not know whether the
  // timer is already running. At 250 ms the repeat comes four times a second.
  void (*vStartContinue)(void);              // the 250 ms steer/trim repeat (start or restart)
  void (*vStopContinue)(void);
  // other areas
  void (*T_NMEA_vUpdateNavCompassMenus)(void);
  BOOLEAN (*T_NMEA_bUpdateLatLon)(const POSITION* pPosition, U32 u32Time, U32 ePriority);
  void (*T_ETHERNET_vAddNetSource)(const char* pcName, U32 u32Model, U32 u32Col3, U32 u32Col4, U32 u32UniqueId,
                                   U32 eKind, BOOLEAN bGreyed, BOOLEAN bChirpCapable, const char* pcModelText);
  // Both alarm states travel in one call, so a caller that changes one must still supply a value
  // for the other.
  void (*T_NAV_vUpdateVectroAlarms)(BOOLEAN bArrival, BOOLEAN bOffCourse);
  void (*T_NAV_vStopNavigating)(BOOLEAN bStopNavConfirm, T_VECTRO_VOID_FN pComplete);
  void (*T_NAV_vEndNavigationNow)(void);
  BOOLEAN (*T_NAV_bStartRouteWithWayptOrigin)(U32 nIndex, POINT* ptOrigin);
  void (*T_NAV_vOnArrival)(T_VECTRO_VOID_FN pComplete);
  void (*T_NAV_vSkipCurrentRouteWaypoint)(void);
  void (*T_NAV_vSaveCurrentRoute)(void);
  // The radius goes in as a double in metres and the centre as two ints, while
  // T_NAV_bPatternModeParams gives them back as a U32 and a POINT. A radius of 12.5 therefore
  // cannot come back through that call with its fraction.
  void (*T_NAV_vUpdateNetworkPatternMode)(U32 u32Type, S32 s32Direction, S32 s32Start, S32 s32Passed,
                                          double dRadiusInMeter, int nCenterX, int nCenterY);
  void (*T_NAV_ALARM_vSetNavUIRawNoteWithTimeout)(const char* pcText, S32 nSeconds);
  // pStatement is an array of u32Lines strings, not one string. The No action comes before the Yes
  // action, and both have the same type, so swapping them still compiles.
  void (*T_MESSAGEBOX_vSetupVariableConfMessageWithFixedImage)(const char* pTitle, const char* const* pStatement,
                                                               U32 u32Lines, const char* pLeftText,
                                                               const char* pRightText, MESSAGEBOX_ACTION pNo,
                                                               MESSAGEBOX_ACTION pYes, const ICON* pIcon,
                                                               U32 u32Timer, BOOLEAN bTextCentered,
                                                               BOOLEAN bBoxCentered);
  // Takes one string, unlike the array of lines given to the setup call above.
  void (*T_MESSAGEBOX_vRemoveAllMatching)(const char* pStatement);
  BOOLEAN (*U_WSTRING_bIsUnicodeLanguage)(void);
  // the link's own menus, navigation modes, upload and simulated trim; the mark menu, a basic
  // message and the back track that they call
  void (*T_VECTRO_vSetupDynamicMenuItems)(void);
  void (*T_VECTRO_vRegisterArrivalMenu)(BOOLEAN bWithAnchor);
  void (*T_VECTRO_vCancelNavigationPause)(void);
  void (*T_VECTRO_vGotoWaypointIndex)(U32 u32Index, U32 u32Flags);
  void (*T_VECTRO_vGotoRoveloIndex)(U32 u32Index, U32 u32Flags);
  void (*T_VECTRO_vStartAutoUpload)(void);
  void (*T_VECTRO_vSetAllUpTrimPos)(U32 u32Value);
  void (*T_VECTRO_vStartSimulator)(void);
  void (*T_VECTRO_vRecord)(U32 u32Flags);
  void (*T_VECTRO_vCancelNavigationBySteering)(void);
  // The function below with this signature is T_VECTRO_vOfferCancelNavigation; the entry's name
  // lacks the prefix, so a search for one name in full does not find both.
  void (*vOfferCancelNavigation)(BOOLEAN bOffer);  // the hot action "Cancel Navigation"
  void (*T_VECTRO_REMOTE_vRoveloRecordMenu)(BOOLEAN bShow, BOOLEAN bIdle);
  void (*T_VECTRO_vRegister_FTContour_Quickreel)(BOOLEAN bStart, BOOLEAN bStop);
  void (*T_VECTRO_vSetupMotorStateMenus)(void);
  void (*T_VECTRO_vFreeSimulatedRovelo)(void);
  void (*T_VECTRO_vPresetData)(void);
  void (*U_NAV_VECTRO_vRoveloNavEnded)(void);
  void (*U_NAV_VECTRO_vRoveloNavReversed)(BOOLEAN bToStart, U16 u16Index);
  void (*U_NAV_VECTRO_vOnFTCEnded)(void);
  void (*U_NAV_VECTRO_vRoveloRecordingEnded)(void);
  void (*U_NAV_VECTRO_vExtendFTC)(void);
  void (*U_NAV_VECTRO_vRoveloRecordPoint)(POINT* pPoint);
  void (*T_NAV_vSaveChangedRouteAndEndNav)(BOOLEAN bConfirm, T_VECTRO_VOID_FN pComplete, U16 u16SaveIndex,
                                           BOOLEAN bTemporary);
  BOOLEAN (*T_NAV_bReverseCurrentRoute)(void);
  void (*T_NAV_vUpdateVectroOWT)(POINT* ptNewOWT, BOOLEAN bInitStartTime);
  BOOLEAN (*T_NAV_bIsFTCCircleMode)(void);
  void (*T_VECTRO_vSendPatternModeData)(void);
  BOOLEAN (*U_GMSG_bSkipReceive)(MSG_GMSG_RECEIVE* pMsgReceive);
  // the motor's settings menus
  BOOLEAN (*U_MENU_bRegisterMainSubMenu)(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName, MENU_PRIORITY menuPriority,
                                         const DB_TEXT_TABLE* pSumMenuChoices, const DB_TEXT_TABLE* pSumMenuNames,
                                         const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                         MENU_USER_LEVEL userLevel);
  // numSelctions is the only count passed, so nothing else tells the callee where the text list or
  // the value list ends. Keep the two arrays in step when adding a choice.
  BOOLEAN (*U_MENU_bRegisterSubMenuSelectorMenu)(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                                 const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                                 FOURCHARID FourCharId, U32 numSelctions,
                                                 const DB_TEXT_TABLE* pSelectionList, const U32* pSelectionValues,
                                                 MENU_USER_LEVEL userLevel);
  BOOLEAN (*U_MENU_bUnregisterMainMenuItem)(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName);
  // Both names have the same type, so the compiler does not notice if they are swapped.
  BOOLEAN (*U_MENU_bUnregisterSubMenuItem)(DB_TEXT_TABLE pSubMenuName, DB_TEXT_TABLE pSubMenuItemName);
  // the navigation task's side of the navigation modes and the exchange
  BOOLEAN (*T_NAV_bUpdateCurrentGoToWayPt)(WAYPOINT* pWaypt, U16 u16WayptIndex);
  BOOLEAN (*T_NAV_bWaypointToCurrentRoute)(U32 nIndex);
  ROUTE* (*T_NAV_vGetCurrentRoute)(void);
  BOOLEAN (*T_NAV_bReLoadCurrentRoute)(U16* pNewIndexArray, U16 u16NewIndex, U32 nNewCnt);
  BOOLEAN (*T_NAV_bUpdateCurrentRoute)(ROUTE* pRoute, U16 u16NewIndex, BOOLEAN bReversed);
  // The index is 16 bits here but 32 bits in T_VECTRO_vGotoRoveloIndex. Narrowing keeps the low 16
  // bits, so 65536 would arrive as 0 and 65537 as 1.
  void (*T_NAV_vUpdateCursorRovelo)(U16 u16Rovelo);
  // The route index and the start index are neighbouring U16 values, so check their order at each
  // call; the compiler accepts them either way round.
  void (*T_NAV_vTravelRoute)(ROUTE* pRoute, U16 u16RouteNdx, U16 u16StartNdx, BOOLEAN bReverse, POINT* ptStart);
  void (*T_NAV_vSetRouteHasChanged)(void);
  BOOLEAN (*T_NAV_bPatternModeParams)(S32* ps32Direction, S32* ps32StartIndex, S32* ps32PassedIndex, U32* pu32Radius,
                                      POINT* ptCenter);
  void (*T_MENU_vRemoveMenus)(void);
  void (*T_NAV_vUnifiedNextRouteWaypoint)(U16 u16RouteNdx);
  // The result is a pointer, not a copy, so the lock has to cover the reads made through it as
  // well as the call itself.
  ROVELO* (*T_NAV_VECTRO_vGetRecordedRovl)(void);  // the caller holds RES_NAV_DATA
  // bMarkValid is a pointer despite its name: testing it without dereferencing tests the address,
  // not the flag.
  void (*T_NAV_vHandleNamedMarkWithIcon)(const char* sWaypointName, U8 u8Icon, POINT* ptMark, BOOLEAN* bMarkValid);
  void (*T_NAV_vRemoveMarkMenu)(void);
  void (*T_MESSAGEBOX_vSetupBasicMessage)(const char* pStatement, U32 u32Timer);
  void (*T_NAV_TWR_vCreateBackTrackRovelo)(double fSpacingInMeters);
};
void T_VECTRO_vSetSeams(const T_VECTRO_SEAMS* pSeams);
// The reference is const, so callers can call through the table but not change entries; that goes
// through T_VECTRO_vSetSeams. A function pointer copied out of the table does not follow a later
// change.
const T_VECTRO_SEAMS& T_VECTRO_Seams(void);

// The link's own modules that the task reaches through the seams above: the menus (t_vectro_menus),
// the navigation modes (t_vectro_modes), recording (t_vectro_record), the data exchange
// (t_vectro_query), the simulated motor (t_vectro_sim, t_vectro_simtick), the remote
// (t_vectro_remote) and the navigation's callbacks (u_nav_vectro).
void T_VECTRO_vSetupDynamicMenuItems(void);
// The link's own settings menus (t_vectro_menus): "Vectro Settings" under "Accessories" with
// "Vectro Navigation" and, while a motor is linked, "Auto upload Data"; "Arrival Mode" with its
// fourth choice only while a shallow-water anchor is installed.
void T_VECTRO_vRegisterSettingsMenus(BOOLEAN bLinked);
// Takes no bLinked flag, so the caller does not say which set of menus was registered.
void T_VECTRO_vRemoveSettingsMenus(void);
// Has the same signature as the table entry of this name. Calling it directly bypasses the table,
// so a test's replacement would not see the call; the link should go through T_VECTRO_Seams().
void T_VECTRO_vRegisterArrivalMenu(BOOLEAN bWithAnchor);
void T_VECTRO_vCancelNavigationPause(void);
void T_VECTRO_vGotoWaypointIndex(U32 u32Index, U32 u32Flags);
void T_VECTRO_vGotoRoveloIndex(U32 u32Index, U32 u32Flags);
void T_VECTRO_vStartAutoUpload(void);
void T_VECTRO_vSetAllUpTrimPos(U32 u32Value);
void T_VECTRO_vStartSimulator(void);
void T_VECTRO_vRecord(U32 u32Flags);
void T_VECTRO_vCancelNavigationBySteering(void);
void T_VECTRO_vOfferCancelNavigation(BOOLEAN bOffer);
void T_VECTRO_REMOTE_vRoveloRecordMenu(BOOLEAN bShow, BOOLEAN bIdle);
void T_VECTRO_vRegister_FTContour_Quickreel(BOOLEAN bStart, BOOLEAN bStop);
void T_VECTRO_vSetupMotorStateMenus(void);
void T_VECTRO_vFreeSimulatedRovelo(void);
// The Next suffix sets this name apart from the table entry T_VECTRO_vPresetData, which has the
// same signature.
void T_VECTRO_vPresetDataNext(void);
void U_NAV_VECTRO_vRoveloNavEnded(void);
void U_NAV_VECTRO_vRoveloNavReversed(BOOLEAN bToStart, U16 u16Index);
void U_NAV_VECTRO_vOnFTCEnded(void);
void U_NAV_VECTRO_vRoveloRecordingEnded(void);
void U_NAV_VECTRO_vExtendFTC(void);
// The point is passed by non-const pointer, so the signature does not promise the caller that it
// stays unchanged.
void U_NAV_VECTRO_vRoveloRecordPoint(POINT* pPoint);
