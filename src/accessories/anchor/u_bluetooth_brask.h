// The anchor protocol engine: message records, the JSON form of a message, message boundaries
// in received bytes, strict parsing, dispatch by method and kind, composing, the table of
// callbacks that wait for answers and its time-out tick. The engine owns no thread, connection
// or timer; its owner hands in bytes, sends composed text and ticks it. All entry points are
// called from the owner's one task; nothing is locked.
#pragma once

#include "base/types.h"

typedef struct {
  U8 BD_ADDR0;  // least significant byte
  U8 BD_ADDR1;
  U8 BD_ADDR2;
  U8 BD_ADDR3;
  U8 BD_ADDR4;
  U8 BD_ADDR5;  // most significant byte
} BD_ADDR_t;

typedef struct {
  BD_ADDR_t addr;
  int nChannel;
} braskAddress;

typedef enum : int { braskMsgUnknown = -1, braskMsgCmd = 0, braskMsgRsp = 1, braskMsgNotify = 2, braskMsgNak = 3 } braskMsgType;

typedef enum : int {
  braskHeaderMaskApiVer = 0x01,
  braskHeaderMaskMsgId = 0x02,
  braskHeaderMaskMsgType = 0x04,
  braskHeaderMaskMethod = 0x08,
  braskHeaderMaskResult = 0x10,
  braskHeaderMaskInput = 0x20,
  braskHeaderMaskOutput = 0x40,
  braskHeaderMaskNotify = 0x80,
  braskHeaderMaskCommon = 0x0F,
  braskHeaderMaskNak = 0x0F,
  braskHeaderMaskCmd = 0x2F,
  braskHeaderMaskRsp = 0x5F,
  braskHeaderMaskNotification = 0x8F
} braskHeaderMask;

typedef enum : int {
  braskResultUnknown = -1,
  braskResultSuccess = 0,
  braskResultNoMoreDevices = 1,
  braskResultUpdateComplete = 2,
  braskResultFailure = 3,
  braskResultInvalidHeader = 4,
  braskResultInvalidMethod = 5,
  braskResultInvalidParameter = 6,
  braskResultTimeout = 7
} braskResultCode;

typedef enum : int {
  braskMethodUnknown = -1,
  braskMethodSetBraskMode = 0,
  braskMethodGetBraskMode,
  braskMethodNotifyBraskMode,
  braskMethodDeployBrask,
  braskMethodRetractBrask,
  braskMethodPauseBrask,
  braskMethodGetBraskState,
  braskMethodNotifyBraskState,
  braskMethodGetBraskDepth,
  braskMethodNotifyBraskDepth,
  braskMethodSetBraskLeds,
  braskMethodGetBraskLeds,
  braskMethodNotifyBraskLeds,
  braskMethodCycleBraskLeds,
  braskMethodSetAccessoryPower,
  braskMethodGetAccessoryPower,
  braskMethodNotifyAccessoryPower,
  braskMethodPairingEvent,
  braskMethodSetBraskDesignation,
  braskMethodReverseBraskDesignation,
  braskMethodSetManualMode,
  braskMethodForgetDevice,
  braskMethodGetDeviceInfo,
  braskMethodStartSwUpdate,
  braskMethodQueryPort,
  braskMethodDisconnectPort,
  braskMethodAuthChallenge,
  braskMethodCount
} braskMethod;

typedef enum : int {
  braskParamMaskError = -1,
  braskParamMaskNone = 0,
  braskParamMaskNak = 0,
  braskParamMaskEnable = 0x1,
  braskParamMaskLeftDepth = 0x2,
  braskParamMaskRightDepth = 0x4,
  braskParamMaskAccessoryPower = 0x8,
  braskParamMaskLeftAccessoryPower = 0x10,
  braskParamMaskRightAccessoryPower = 0x20,
  braskParamMaskMode = 0x40,
  braskParamMaskTarget = 0x80,
  braskParamMaskDesignation = 0x100,
  braskParamMaskLeftState = 0x200,
  braskParamMaskRightState = 0x400,
  braskParamMaskLedType = 0x800,
  braskParamMaskLedIntensity = 0x1000,
  braskParamMaskPanelIntensity = 0x2000,
  braskParamMaskMacAddress = 0x4000,
  braskParamMaskPeerType = 0x8000,
  braskParamMaskDeviceName = 0x10000,
  braskParamMaskVersion = 0x20000,
  braskParamMaskNumBytes = 0x40000,
  braskParamMaskConnected = 0x80000,
  braskParamMaskBattery = 0x100000,
  braskParamMaskSerialNumber = 0x200000,
  braskParamMaskPairingEvent = 0x400000,
  braskParamMaskPort = 0x800000,
  braskParamMaskEncryptionKey = 0x1000000,
  braskParamMaskData = 0x2000000,
  braskParamMaskDeviceSet = 0x3BC000
} braskParamMask;

typedef enum : int { braskPowerUnknown = -1, braskPowerOff = 0, braskPowerOn = 1 } braskPowerType;
typedef enum : int { braskModeUnknown = -1, braskModeStandard = 0, braskModeRoughWater = 1, braskModeSoftBottom = 2 } braskModeType;
typedef enum : int { braskTargetUnknown = -1, braskTargetLeft = 0, braskTargetRight = 1, braskTargetAll = 2 } braskTargetType;
typedef enum : int {
  braskDesignationUnknown = -1,
  braskDesignationLeft = 0,
  braskDesignationRight = 1,
  braskDesignationPeripheral = 2
} braskDesignationType;
typedef enum : int { braskLedUnknown = -1, braskLedOff = 0, braskLedWork = 1, braskLedAccent = 2, braskLedPanel = 3 } braskLedType;
typedef enum : int {
  braskIntensityUnknown = -1,
  braskIntensityOff = 0,
  braskIntensityLow = 1,
  braskIntensityMedium = 2,
  braskIntensityHigh = 3
} braskIntensityType;
typedef enum : int {
  braskPairingEventUnknown = -1,
  braskPairingEventEnter = 0,
  braskPairingEventPairedClassic = 1,
  braskPairingEventPairedLowEnergy = 2,
  braskPairingEventTimeout = 3
} braskPairingEvent;
typedef enum : int {
  braskStateUnknown = -1,
  braskStateHome = 0,
  braskStateDeploying = 1,
  braskStatePausedDeploying = 2,
  braskStateDeployed = 3,
  braskStateRetracting = 4,
  braskStatePausedRetracting = 5,
  braskStateStop = 6,
  braskStateManual = 7,
  braskStateNotAvailable = 8
} braskStateType;
typedef enum : int {
  braskPeerTypeUnknown = -1,
  braskPeerTypeClassic = 0,
  braskPeerTypeTorva = 1,
  braskPeerTypeMeran = 2,
  braskPeerTypeIphone = 3,
  braskPeerTypeAndroid = 4,
  braskPeerTypeVectro = 5,
  braskPeerTypeRemote = 6,
  braskPeerTypeFootswitch = 7,
  braskPeerTypeHandheld = 8,
  braskPeerTypeBrask = 9,
  braskPeerTypeFactoryTest = 10
} braskPeerType;

typedef struct {
  S32 eBraskParamMask;
  int nLeftDepth;
  int nRightDepth;
  int nNumBytes;
  int nVersion;
  int nBattery;
  int nPort;
  int nKey;
  U64 u64AuthData;
  braskPowerType eAccessoryPower;
  braskPowerType eLeftAccessoryPower;
  braskPowerType eRightAccessoryPower;
  braskModeType eMode;
  braskTargetType eTarget;
  braskDesignationType eDesignation;
  braskStateType eLeftState;
  braskStateType eRightState;
  braskLedType eLedType;
  braskIntensityType eLedIntensity;
  braskIntensityType ePanelIntensity;
  BD_ADDR_t tBdMacAddress;
  braskPeerType ePeerType;
  braskPairingEvent ePairingEvent;
  char cDeviceName[33];
  char cSerialNumber[17];
  BOOLEAN bEnable;
  BOOLEAN bConnected;
} braskParams;

typedef struct {
  braskAddress sBraskAddress;
  braskPeerType eBraskPeerType;
  S32 eBraskHeaderMask;
  U32 u32ApiVer;
  U32 u32MsgId;
  braskMsgType eMsgType;
  braskMethod eBraskMethod;
  braskResultCode eBraskResult;
  braskParams sBraskParams;
  void* pfCallback;
  void* pParam;
} braskMessage;

typedef enum : int {
  braskCallbackTypeUnknown = -1,
  braskCallbackTypeResult = 0,
  braskCallbackTypeMode = 1,
  braskCallbackTypeState = 2,
  braskCallbackTypeDepth = 3,
  braskCallbackTypeLeds = 4,
  braskCallbackTypeAccessoryPower = 5,
  braskCallbackTypeDeviceInfo = 6,
  braskCallbackTypeSwUpdate = 7,
  braskCallbackTypeAuthentication = 8
} braskCallbackType;

enum { BRASK_CALLBACK_ROWS = 32, BRASK_TIMEOUT_TICKS = 20, BRASK_FIRST_MSG_ID = 1001 };

typedef struct {
  braskAddress sBraskAddress;
  U32 u32MsgId;
  braskMethod eBraskMethod;
  braskCallbackType eCallbackType;
  void* pfCallback;
  void* pParam;
  BOOLEAN bOneTimeCallback;
  U32 u32TimeoutTicks;
} braskCallbackEntry;

typedef int (*braskControlMsgCallback)(braskMessage* pBraskMsg, void* pParam);

// Every callback begins with the peer, the id, the kind, the method and the result and ends
// with the parameter given at registration.
typedef int (*braskResultCallback)(braskAddress*, U32, braskMsgType, braskMethod, braskResultCode, void*);
typedef int (*braskModeCallback)(braskAddress*, U32, braskMsgType, braskMethod, braskResultCode, braskModeType, void*);
typedef int (*braskStateCallback)(braskAddress*, U32, braskMsgType, braskMethod, braskResultCode, braskStateType,
                                  braskStateType, void*);
typedef int (*braskDepthCallback)(braskAddress*, U32, braskMsgType, braskMethod, braskResultCode, int, int, void*);
typedef int (*braskLedsCallback)(braskAddress*, U32, braskMsgType, braskMethod, braskResultCode, braskLedType,
                                 braskIntensityType, braskIntensityType, void*);
typedef int (*braskAccessoryPowerCallback)(braskAddress*, U32, braskMsgType, braskMethod, braskResultCode,
                                           braskPowerType, braskPowerType, void*);
typedef int (*braskDeviceInfoCallback)(braskAddress*, U32, braskMsgType, braskMethod, braskResultCode, BD_ADDR_t*,
                                       braskPeerType, const char*, const char*, int, int, BOOLEAN,
                                       braskDesignationType, void*);
typedef int (*braskSwUpdateCallback)(braskAddress*, U32, braskMsgType, braskMethod, braskResultCode, int, void*);
typedef int (*braskAuthenticationCallback)(braskAddress*, U32, braskMsgType, braskMethod, braskResultCode, U64, void*);

// The engine's state as at start: no link function, the next id 1001, every callback row free,
// the unit's device record at its defaults.
void U_BLUETOOTH_BRASK_vInit(void);

BOOLEAN U_BLUETOOTH_BRASK_bCompleteBraskMessage(const U8* pu8Data, int nDataSize, int* pnStartIndex, int* pnMessageSize);
// Reads at most nDataSize bytes, stopping earlier at a zero byte.
int U_BLUETOOTH_BRASK_nParseBraskMessage(braskAddress* pSrcAddress, const U8* pu8Data, int nDataSize,
                                         braskMessage* pBraskMsg);
int U_BLUETOOTH_BRASK_nExecuteBraskMessage(braskMessage* pBraskMsg);
// Writes the message text (zero-terminated) into the buffer; -1 when it does not fit.
int U_BLUETOOTH_BRASK_nComposeBraskMessage(braskMessage* pBraskMsg, U8* pu8Buffer, int nBufferSize);
int U_BLUETOOTH_BRASK_nSetBraskControlMsgCallback(braskControlMsgCallback pfCallback, void* pParam);
int U_BLUETOOTH_BRASK_nAddCallback(braskAddress* pBraskAddress, U32 u32MsgId, braskMethod eBraskMethod,
                                   braskCallbackType eCallbackType, void* pfCallback, void* pParam,
                                   BOOLEAN bOneTimeCallback);
int U_BLUETOOTH_BRASK_nLookupCallback(braskAddress* pBraskAddress, U32 u32MsgId, braskCallbackType eCallbackType,
                                      void** ppfCallback, void** ppParam);
int U_BLUETOOTH_BRASK_nClearAllCallbacks(braskAddress* pBraskAddress);
void U_BLUETOOTH_BRASK_vTimerTick(void);

// Frees the first row with the address, id and callback type (the two answers that end a kept row).
void U_BLUETOOTH_BRASK_vFreeCallback(const braskAddress* pBraskAddress, U32 u32MsgId, braskCallbackType eCallbackType);
// A copy of callback row i (tests and tools look at the table through it).
BOOLEAN U_BLUETOOTH_BRASK_bGetCallbackRow(int i, braskCallbackEntry* pEntry);
// Installed link function and its parameter, and the next message id (taken and advanced).
braskControlMsgCallback U_BLUETOOTH_BRASK_pfControlMsgCallback(void** ppParam);
U32 U_BLUETOOTH_BRASK_u32TakeMsgId(void);
U32 U_BLUETOOTH_BRASK_u32PeekMsgId(void);

// Name tables, for the wire and for tools.
typedef enum : int {
  braskNamesMsg, braskNamesMethod, braskNamesResult, braskNamesPower, braskNamesMode, braskNamesTarget,
  braskNamesDesignation, braskNamesState, braskNamesLed, braskNamesIntensity, braskNamesPeer, braskNamesPairing
} braskNames;
// The name of a value (the table's unknown name for -1 or a value not in the table).
const char* U_BLUETOOTH_BRASK_pcName(braskNames eTable, int nValue);
// The value of a name; FALSE when it is not in the table or is the unknown name.
BOOLEAN U_BLUETOOTH_BRASK_bValue(braskNames eTable, const char* pcName, int* pnValue);
// The wire name of a parameter bit (none for anything else), the bit of a wire name (0 if none),
// and the parameters' composing order.
const char* U_BLUETOOTH_BRASK_pcParamName(U32 u32Bit);
U32 U_BLUETOOTH_BRASK_u32ParamBit(const char* pcName);
extern const U32 g_braskParamComposeOrder[26];
// The wire value of a parameter as composed (texts without quotes); -1 when it does not fit.
int U_BLUETOOTH_BRASK_nFormatParam(const braskParams* pParams, U32 u32Bit, char* pcOut, int nSize);
// The header member of a header bit ("apiver" ...).
const char* U_BLUETOOTH_BRASK_pcHeaderName(U32 u32Bit);
