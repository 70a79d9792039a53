// The anchor methods: the exact parameter set of every method and kind, one sender per command,
// the handlers that deliver answers, notifications and naks to the waiting callbacks, the unit's
// own device record and the two commands the unit serves (device information, the challenge).
#pragma once

#include "accessories/anchor/u_bluetooth_brask.h"

// nSetDeviceInfo has no parameter for nBattery, bConnected or eDesignation, so these three fields
// cannot be handed in through it. The rest of the record matches its parameters one for one.
typedef struct {
  BD_ADDR_t tBdMacAddress;
  braskPeerType ePeerType;
  // Room for 32 characters and the terminating zero; the serial number below holds 16 in the same
  // way. These sizes go with the cuts made by nSetDeviceInfo, so change both together.
  char cDeviceName[33];
  char cSerialNumber[17];
  // Version 2.5 is held as 2500, so the field needs no floating point. A reader divides by 1000 to
  // get the version back.
  int nSoftwareVersion;  // the version times 1000
  int nBattery;
  BOOLEAN bConnected;
  braskDesignationType eDesignation;
} braskDeviceInfo;

// The expected parameter set of a method and kind (-1: no such message), the callback type of
// the method's requests and whether its row is a one-time row.
S32 U_BLUETOOTH_BRASK_nExpectedParamMask(int nMethod, int nMsgType);
braskCallbackType U_BLUETOOTH_BRASK_eMethodCallbackType(int nMethod);
BOOLEAN U_BLUETOOTH_BRASK_bMethodOneTime(int nMethod);

// The handler of a method and kind (the dispatch table's cell), none outside the table.
typedef int (*braskHandler)(braskMessage*);
// Test the result before calling through it, since a method and kind outside the table yield no
// handler.
braskHandler U_BLUETOOTH_BRASK_pfHandler(int nMethod, int nMsgType);

// The device record (start values, and what nSetDeviceInfo set).
void U_BLUETOOTH_BRASK_vResetDeviceInfo(void);
// The record is handed out read only. To change it, go through nSetDeviceInfo or vResetDeviceInfo.
const braskDeviceInfo* U_BLUETOOTH_BRASK_psDeviceInfo(void);
// Name and serial number are cut at 32 and 16 characters.
int U_BLUETOOTH_BRASK_nSetDeviceInfo(BD_ADDR_t* pBdMacAddress, braskPeerType ePeerType, const char* pcDeviceName,
                                     const char* pcSerialNumber, int nSoftwareVersionX1000);

// Senders.
int U_BLUETOOTH_BRASK_nSetBraskMode(braskAddress* pDest, braskModeType eMode, braskResultCallback pfCallback, void* pParam);
// The mode arrives through pfCallback once the answer is handled. The int returned here belongs to
// the sending and cannot carry the mode.
int U_BLUETOOTH_BRASK_nGetBraskMode(braskAddress* pDest, braskModeCallback pfCallback, void* pParam);
// Takes the same callback type as nGetBraskMode, so one function can serve both a single query and
// the notifications. The state, depth, LED and accessory power pairs follow the same pattern.
int U_BLUETOOTH_BRASK_nNotifyBraskMode(braskAddress* pDest, BOOLEAN bEnable, braskModeCallback pfCallback, void* pParam);
int U_BLUETOOTH_BRASK_nDeployBrask(braskAddress* pDest, braskTargetType eTarget, braskResultCallback pfCallback, void* pParam);
int U_BLUETOOTH_BRASK_nRetractBrask(braskAddress* pDest, braskTargetType eTarget, braskResultCallback pfCallback, void* pParam);
int U_BLUETOOTH_BRASK_nPauseBrask(braskAddress* pDest, braskTargetType eTarget, braskResultCallback pfCallback, void* pParam);
int U_BLUETOOTH_BRASK_nGetBraskState(braskAddress* pDest, braskStateCallback pfCallback, void* pParam);
int U_BLUETOOTH_BRASK_nNotifyBraskState(braskAddress* pDest, BOOLEAN bEnable, braskStateCallback pfCallback, void* pParam);
int U_BLUETOOTH_BRASK_nGetBraskDepth(braskAddress* pDest, braskDepthCallback pfCallback, void* pParam);
int U_BLUETOOTH_BRASK_nNotifyBraskDepth(braskAddress* pDest, BOOLEAN bEnable, braskDepthCallback pfCallback, void* pParam);
int U_BLUETOOTH_BRASK_nSetBraskLeds(braskAddress* pDest, braskLedType eLedType, braskIntensityType eLedIntensity,
                                    braskResultCallback pfCallback, void* pParam);
int U_BLUETOOTH_BRASK_nGetBraskLeds(braskAddress* pDest, braskLedsCallback pfCallback, void* pParam);
int U_BLUETOOTH_BRASK_nNotifyBraskLeds(braskAddress* pDest, BOOLEAN bEnable, braskLedsCallback pfCallback, void* pParam);
int U_BLUETOOTH_BRASK_nCycleBraskLeds(braskAddress* pDest, braskResultCallback pfCallback, void* pParam);
int U_BLUETOOTH_BRASK_nSetAccessoryPower(braskAddress* pDest, braskTargetType eTarget, braskPowerType eAccessoryPower,
                                         braskResultCallback pfCallback, void* pParam);
int U_BLUETOOTH_BRASK_nGetAccessoryPower(braskAddress* pDest, braskAccessoryPowerCallback pfCallback, void* pParam);
int U_BLUETOOTH_BRASK_nNotifyAccessoryPower(braskAddress* pDest, BOOLEAN bEnable, braskAccessoryPowerCallback pfCallback,
                                            void* pParam);
int U_BLUETOOTH_BRASK_nPairingEvent(braskAddress* pDest, braskPairingEvent ePairingEvent, braskResultCallback pfCallback,
                                    void* pParam);
int U_BLUETOOTH_BRASK_nSetBraskDesignation(braskAddress* pDest, braskDesignationType eBraskDesignation,
                                           braskResultCallback pfCallback, void* pParam);
// Takes no designation, unlike nSetBraskDesignation: the caller asks for the reverse without
// having to know the present value.
int U_BLUETOOTH_BRASK_nReverseBraskDesignation(braskAddress* pDest, braskResultCallback pfCallback, void* pParam);
int U_BLUETOOTH_BRASK_nSetManualMode(braskAddress* pDest, braskTargetType eTarget, BOOLEAN bEnable,
                                     braskResultCallback pfCallback, void* pParam);
int U_BLUETOOTH_BRASK_nForgetDevice(braskAddress* pDest, BD_ADDR_t* pBdMacAddress, braskResultCallback pfCallback,
                                    void* pParam);
int U_BLUETOOTH_BRASK_nGetDeviceInfo(braskAddress* pDest, braskDeviceInfoCallback pfCallback, void* pParam);
// Mind the argument order: numBytes stands between the callback and pParam, while most senders
// keep those two side by side at the end.
int U_BLUETOOTH_BRASK_nStartSwUpdate(braskAddress* pDest, braskSwUpdateCallback pfCallback, int numBytes, void* pParam);
int U_BLUETOOTH_BRASK_nQueryPort(braskAddress* pDest, int nPort, braskDeviceInfoCallback pfCallback, void* pParam);
// Reports through the device information callback, as nQueryPort does, and not through the plain
// result callback that other commands that change something use.
int U_BLUETOOTH_BRASK_nDisconnectPort(braskAddress* pDest, int nPort, braskDeviceInfoCallback pfCallback, void* pParam);
// Here key and challenge follow the callback. The handlers that belong to this command carry the
// name AuthChallenge in the method list, not the name of the sender.
int U_BLUETOOTH_BRASK_nSendAuthenticationCommand(braskAddress* pDest, braskAuthenticationCallback pfCallback, int key,
                                                 U64 challenge, void* pParam);

// The unit does not notify: these send nothing and return -1.
int U_BLUETOOTH_BRASK_nSendBraskModeNotification(braskAddress* pExcept, braskModeType eMode);
int U_BLUETOOTH_BRASK_nSendBraskStateNotification(braskAddress* pExcept, braskStateType eLeft, braskStateType eRight);
int U_BLUETOOTH_BRASK_nSendBraskDepthNotification(braskAddress* pExcept, int nLeft, int nRight);
// A notification carries two intensities, one for the LED and one for the panel, whereas
// nSetBraskLeds sets a single one for the LED type it is given.
int U_BLUETOOTH_BRASK_nSendBraskLedsNotification(braskAddress* pExcept, braskLedType eLed, braskIntensityType eLedIntensity,
                                                 braskIntensityType ePanelIntensity);
int U_BLUETOOTH_BRASK_nSendAccessoryPowerNotification(braskAddress* pExcept, braskPowerType eLeft, braskPowerType eRight);

// Handlers of the dispatch table.
#define BRASK_METHOD_LIST(X)                                                                             \
  X(SetBraskMode) X(GetBraskMode) X(NotifyBraskMode) X(DeployBrask) X(RetractBrask) X(PauseBrask)        \
  X(GetBraskState) X(NotifyBraskState) X(GetBraskDepth) X(NotifyBraskDepth) X(SetBraskLeds)              \
  X(GetBraskLeds) X(NotifyBraskLeds) X(CycleBraskLeds) X(SetAccessoryPower) X(GetAccessoryPower)         \
  X(NotifyAccessoryPower) X(PairingEvent) X(SetBraskDesignation) X(ReverseBraskDesignation)             \
  X(SetManualMode) X(ForgetDevice) X(GetDeviceInfo) X(StartSwUpdate) X(QueryPort) X(DisconnectPort)     \
  X(AuthChallenge)
// Pastes each listed name into two prototypes: GetBraskMode becomes
// U_BLUETOOTH_BRASK_nHandleGetBraskModeCmd and U_BLUETOOTH_BRASK_nHandleGetBraskModeRsp. A name
// added to the list therefore needs a body for both as soon as they are referenced.
#define BRASK_DECLARE_HANDLERS(name)                                   \
  int U_BLUETOOTH_BRASK_nHandle##name##Cmd(braskMessage* pBraskMsg); \
  int U_BLUETOOTH_BRASK_nHandle##name##Rsp(braskMessage* pBraskMsg);
// The 27 names give 54 prototypes. Only the helper macro is undefined afterwards;
// BRASK_METHOD_LIST stays available, so an including file can expand it with a macro of its own.
BRASK_METHOD_LIST(BRASK_DECLARE_HANDLERS)
#undef BRASK_DECLARE_HANDLERS
int U_BLUETOOTH_BRASK_nHandleNotifyBraskModeNotify(braskMessage* pBraskMsg);
// The notify kind exists for just the five Notify methods, so these prototypes are written out by
// hand instead of coming from the list.
int U_BLUETOOTH_BRASK_nHandleNotifyBraskStateNotify(braskMessage* pBraskMsg);
int U_BLUETOOTH_BRASK_nHandleNotifyBraskDepthNotify(braskMessage* pBraskMsg);
int U_BLUETOOTH_BRASK_nHandleNotifyBraskLedsNotify(braskMessage* pBraskMsg);
int U_BLUETOOTH_BRASK_nHandleNotifyAccessoryPowerNotify(braskMessage* pBraskMsg);
// Bound to no single method, but with the signature of braskHandler, so it can stand in the same
// table as the others.
int U_BLUETOOTH_BRASK_nHandleNak(braskMessage* pBraskMsg);
int U_BLUETOOTH_BRASK_nHandleError(braskMessage* pBraskMsg);
