// The anchor methods (see u_bluetooth_brask_methods.h).
#include "accessories/anchor/u_bluetooth_brask_methods.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "accessories/anchor/u_authentication.h"
#include "core/service/log_me.h"

namespace {

// Combines seven bits: MAC address, peer type, device name, version, connected, battery and serial
// number. Bit 0x40000, the byte count, lies inside that span but is left out, which is why the
// value is 0x3BC000 and not 0x3FC000.
constexpr S32 kDev = braskParamMaskDeviceSet;
// Marks a kind that the method does not have. It is -1, so as a mask it has every bit set: compare
// it for equality before testing single bits. It differs from 0, which means the kind exists but
// carries no parameters.
constexpr S32 kNo = braskParamMaskError;

// s_braskExpectedParamMask: command, response, notification, nak.
const S32 s_braskExpectedParamMask[braskMethodCount][4] = {
    {0x40, 0, kNo, 0},               // setBraskMode
    {0, 0x40, kNo, 0},               // getBraskMode
    {0x1, 0x40, 0x40, 0},            // notifyBraskMode
    {0x80, 0, kNo, 0},               // deployBrask
    {0x80, 0, kNo, 0},               // retractBrask
    {0x80, 0, kNo, 0},               // pauseBrask
    {0, 0x600, kNo, 0},              // getBraskState
    {0x1, 0x600, 0x600, 0},          // notifyBraskState
    {0, 0x6, kNo, 0},                // getBraskDepth
    {0x1, 0x6, 0x6, 0},              // notifyBraskDepth
    {0x1800, 0, kNo, 0},             // setBraskLeds
    {0, 0x3800, kNo, 0},             // getBraskLeds
    {0x1, 0x3800, 0x3800, 0},        // notifyBraskLeds
    {0, 0, kNo, 0},                  // cycleBraskLeds
    {0x88, 0, kNo, 0},               // setAccessoryPower
    {0, 0x30, kNo, 0},               // getAccessoryPower
    {0x1, 0x30, 0x30, 0},            // notifyAccessoryPower
    {0x400000, 0, kNo, 0},           // pairingEvent
    {0x100, 0, kNo, 0},              // setBraskDesignation
    {0, 0, kNo, 0},                  // reverseBraskDesignation
    {0x81, 0, kNo, 0},               // setManualMode
    {0x4000, 0, kNo, 0},             // forgetDevice
    {0, kDev, kNo, 0},               // getDeviceInfo
    {0x40000, 0x40000, kNo, 0},      // startSwUpdate
    {0x800000, kDev, kNo, 0},        // queryPort
    {0x800000, kDev, kNo, 0},        // disconnectPort
    {0x3000000, 0x2000000, kNo, 0},  // authChallenge
};

// What a method needs for its callback row: the callback type, which decides the function
// signature, and whether one answer uses the row up.
struct MethodRow {
  braskCallbackType type;
  BOOLEAN oneTime;
};
// Indexed by braskMethod, so the order must follow that enum. FALSE marks the rows that outlive
// one answer: the five notify methods, getDeviceInfo, startSwUpdate and authChallenge. The type
// given here is used both to register a row and to look it up, so changing one entry changes both
// sides together.
const MethodRow s_methodRows[braskMethodCount] = {
    {braskCallbackTypeResult, TRUE},          {braskCallbackTypeMode, TRUE},
    {braskCallbackTypeMode, FALSE},           {braskCallbackTypeResult, TRUE},
    {braskCallbackTypeResult, TRUE},          {braskCallbackTypeResult, TRUE},
    {braskCallbackTypeState, TRUE},           {braskCallbackTypeState, FALSE},
    {braskCallbackTypeDepth, TRUE},           {braskCallbackTypeDepth, FALSE},
    {braskCallbackTypeResult, TRUE},          {braskCallbackTypeLeds, TRUE},
    {braskCallbackTypeLeds, FALSE},           {braskCallbackTypeResult, TRUE},
    {braskCallbackTypeResult, TRUE},          {braskCallbackTypeAccessoryPower, TRUE},
    {braskCallbackTypeAccessoryPower, FALSE}, {braskCallbackTypeResult, TRUE},
    {braskCallbackTypeResult, TRUE},          {braskCallbackTypeResult, TRUE},
    {braskCallbackTypeResult, TRUE},          {braskCallbackTypeResult, TRUE},
    {braskCallbackTypeDeviceInfo, FALSE},     {braskCallbackTypeSwUpdate, FALSE},
    {braskCallbackTypeDeviceInfo, TRUE},      {braskCallbackTypeDeviceInfo, TRUE},
    {braskCallbackTypeAuthentication, FALSE}};

// The unit's own record, which the getDeviceInfo command handler copies into its answer. It starts
// as all zeros and gets its defaults from U_BLUETOOTH_BRASK_vResetDeviceInfo.
braskDeviceInfo s_DeviceInfo;

// Copies at most dstSize - 1 characters and terminates the text, so dstSize must be at least 1. A
// name of 40 characters copied into the 33 bytes of cDeviceName keeps its first 32. A null source
// gives an empty text.
void s_vCopyText(char* dst, int dstSize, const char* src) {
  int n = 0;
  if (src != nullptr)
    while (n < dstSize - 1 && src[n] != '\0') n++;
  // The test keeps a null source away from memcpy, which may not be given a null pointer even for
  // zero bytes.
  if (n > 0) memcpy(dst, src, (size_t)n);
  dst[n] = '\0';
}

// Steps every sender shares: id, record, callback row, the link function.
int s_nSend(braskAddress* pDest, braskMethod method, const braskParams& params, void* pfCallback, void* pParam) {
  braskMessage msg;
  // Clears the whole record first, so a null pDest leaves the all-zero address, and that address
  // is also the one the callback row is registered under.
  memset(&msg, 0, sizeof msg);
  // The id is used up even when no link function is installed and the send fails.
  const U32 id = U_BLUETOOTH_BRASK_u32TakeMsgId();
  if (pDest != nullptr) msg.sBraskAddress = *pDest;
  msg.eBraskPeerType = braskPeerTypeBrask;
  msg.u32ApiVer = 1;
  msg.eBraskHeaderMask = braskHeaderMaskCmd;
  msg.u32MsgId = id;
  msg.eMsgType = braskMsgCmd;
  msg.eBraskMethod = method;
  msg.eBraskResult = braskResultSuccess;
  msg.sBraskParams = params;
  // The mask comes from the table and replaces whatever the caller's params held. For
  // setAccessoryPower it is 0x88, target 0x80 plus power 0x8. A sender must therefore fill each
  // field its method's command column names; one it forgets still counts as present, with the
  // value zero.
  msg.sBraskParams.eBraskParamMask = s_braskExpectedParamMask[method][braskMsgCmd];
  msg.pfCallback = pfCallback;
  msg.pParam = pParam;
  // The row is added before the link function runs, so an answer that arrives during that call
  // already finds it. The row is added for a null callback too; s_nAnswer then accepts the answer
  // without calling anything.
  U_BLUETOOTH_BRASK_nAddCallback(&msg.sBraskAddress, id, method, s_methodRows[method].type, pfCallback, pParam,
                                 s_methodRows[method].oneTime);
  void* linkParam = nullptr;
  braskControlMsgCallback link = U_BLUETOOTH_BRASK_pfControlMsgCallback(&linkParam);
  // Returns the link function's own result, or -1 without a link. A -1 does not mean that nothing
  // was registered: the row added above is not taken back here.
  return link != nullptr ? link(&msg, linkParam) : -1;
}

// Zeroed parameters for a sender to fill. Zero is a real value in the enums, such as
// braskModeStandard or braskTargetLeft, while unknown is -1; the mask set in s_nSend, not the
// value, tells which fields count.
braskParams s_params(void) {
  braskParams p;
  memset(&p, 0, sizeof p);
  return p;
}

// Calls a row's function with the values of its callback type taken from the message.
int s_nCall(braskCallbackType type, void* fn, braskMessage* m, braskMsgType kind, braskResultCode result, void* param) {
  // The address, and further down the MAC address and the texts, are passed as pointers into the
  // message. A callback that needs them after it returns must copy them.
  braskAddress* a = &m->sBraskAddress;
  const U32 id = m->u32MsgId;
  const braskMethod method = m->eBraskMethod;
  braskParams* p = &m->sBraskParams;
  // The stored function is an untyped pointer, so the type must be the one it was registered with;
  // a mismatch would call it with the wrong signature. Callers take the type from s_methodRows, as
  // s_nSend does. A new callback type needs a case here and an entry there.
  switch (type) {
    case braskCallbackTypeResult: return ((braskResultCallback)fn)(a, id, kind, method, result, param);
    case braskCallbackTypeMode: return ((braskModeCallback)fn)(a, id, kind, method, result, p->eMode, param);
    case braskCallbackTypeState:
      return ((braskStateCallback)fn)(a, id, kind, method, result, p->eLeftState, p->eRightState, param);
    case braskCallbackTypeDepth:
      return ((braskDepthCallback)fn)(a, id, kind, method, result, p->nLeftDepth, p->nRightDepth, param);
    case braskCallbackTypeLeds:
      return ((braskLedsCallback)fn)(a, id, kind, method, result, p->eLedType, p->eLedIntensity, p->ePanelIntensity, param);
    case braskCallbackTypeAccessoryPower:
      return ((braskAccessoryPowerCallback)fn)(a, id, kind, method, result, p->eLeftAccessoryPower,
                                               p->eRightAccessoryPower, param);
    case braskCallbackTypeDeviceInfo:
      return ((braskDeviceInfoCallback)fn)(a, id, kind, method, result, &p->tBdMacAddress, p->ePeerType, p->cDeviceName,
                                           p->cSerialNumber, p->nVersion, p->nBattery, p->bConnected, p->eDesignation,
                                           param);
    case braskCallbackTypeSwUpdate: return ((braskSwUpdateCallback)fn)(a, id, kind, method, result, p->nNumBytes, param);
    case braskCallbackTypeAuthentication:
      return ((braskAuthenticationCallback)fn)(a, id, kind, method, result, p->u64AuthData, param);
    default: return -1;
  }
}

// The response steps; result is the message's own or (notifications) success.
int s_nAnswer(braskMessage* m, braskResultCode result) {
  // The range check comes before the method is used as an index; braskMethodUnknown is -1 and is
  // stopped here.
  if (m == nullptr || m->eBraskMethod < 0 || m->eBraskMethod >= braskMethodCount) return -1;
  const braskCallbackType type = s_methodRows[m->eBraskMethod].type;
  void* fn = nullptr;
  void* param = nullptr;
  // An answer is matched by address, id and callback type together. One that matches no row ends
  // with -1 and reaches no callback.
  if (U_BLUETOOTH_BRASK_nLookupCallback(&m->sBraskAddress, m->u32MsgId, type, &fn, &param) != 0) return -1;
  // One getDeviceInfo command can bring several answers, so its row is kept until the closing
  // result. With results 0, 0 and 1, the callback runs three times and the row is freed just
  // before the third call. The function and its parameter were already fetched into locals, so
  // freeing the row does not disturb that call.
  if (m->eBraskMethod == braskMethodGetDeviceInfo && m->eBraskResult == braskResultNoMoreDevices)
    U_BLUETOOTH_BRASK_vFreeCallback(&m->sBraskAddress, m->u32MsgId, type);
  // The same ending for a software update: answers with other results, such as progress with a
  // byte count, leave the row in place, and braskResultUpdateComplete frees it.
  if (m->eBraskMethod == braskMethodStartSwUpdate && m->eBraskResult == braskResultUpdateComplete)
    U_BLUETOOTH_BRASK_vFreeCallback(&m->sBraskAddress, m->u32MsgId, type);
  // Tested after the rows are freed, so a kept row also ends when its sender gave no callback.
  if (fn == nullptr) return 0;
  return s_nCall(type, fn, m, m->eMsgType, result, param);
}

// A response record to a command.
void s_vResponse(const braskMessage* cmd, braskMessage* rsp, braskResultCode result) {
  // Clears rsp before cmd is read, so the two must be different records. The parameter mask stays
  // 0, which makes an answer without values the default; a handler that returns values sets the
  // mask itself.
  memset(rsp, 0, sizeof *rsp);
  rsp->sBraskAddress = cmd->sBraskAddress;
  // The answer repeats the command's id, because the sender finds its callback row by it.
  rsp->u32MsgId = cmd->u32MsgId;
  rsp->eBraskPeerType = braskPeerTypeBrask;
  rsp->u32ApiVer = 1;
  rsp->eMsgType = braskMsgRsp;
  // 0x5F is the common header 0x0F plus result 0x10 and output 0x40.
  rsp->eBraskHeaderMask = braskHeaderMaskRsp;
  rsp->eBraskMethod = cmd->eBraskMethod;
  rsp->eBraskResult = result;
}

}  // namespace

// Gives the parameter bits a message of this method and kind carries. braskParamMaskError is
// returned for an index out of range and also for a kind the method lacks, such as a setBraskMode
// notification, so a caller cannot tell the two apart.
S32 U_BLUETOOTH_BRASK_nExpectedParamMask(int nMethod, int nMsgType) {
  if (nMethod < 0 || nMethod >= braskMethodCount || nMsgType < 0 || nMsgType > braskMsgNak) return braskParamMaskError;
  return s_braskExpectedParamMask[nMethod][nMsgType];
}

// Out-of-range methods give the unknown type, which s_nCall answers with -1.
braskCallbackType U_BLUETOOTH_BRASK_eMethodCallbackType(int nMethod) {
  return (nMethod >= 0 && nMethod < braskMethodCount) ? s_methodRows[nMethod].type : braskCallbackTypeUnknown;
}

BOOLEAN U_BLUETOOTH_BRASK_bMethodOneTime(int nMethod) {
  return (nMethod >= 0 && nMethod < braskMethodCount) ? s_methodRows[nMethod].oneTime : FALSE;
}

// Defaults for the device record: empty texts, a zero address and version, and the three fields
// whose default is not zero set afterwards.
void U_BLUETOOTH_BRASK_vResetDeviceInfo(void) {
  memset(&s_DeviceInfo, 0, sizeof s_DeviceInfo);
  s_DeviceInfo.ePeerType = braskPeerTypeTorva;
  s_DeviceInfo.bConnected = TRUE;
  s_DeviceInfo.eDesignation = braskDesignationPeripheral;
}

// Points at the live record, not a copy, so later changes through the setter or the reset show
// through it.
const braskDeviceInfo* U_BLUETOOTH_BRASK_psDeviceInfo(void) { return &s_DeviceInfo; }

// Replaces the record, with one exception: a null address keeps the old one, while null texts
// empty theirs. Battery, connected and designation go back to their defaults on each call.
int U_BLUETOOTH_BRASK_nSetDeviceInfo(BD_ADDR_t* pBdMacAddress, braskPeerType ePeerType, const char* pcDeviceName,
                                     const char* pcSerialNumber, int nSoftwareVersionX1000) {
  if (pBdMacAddress != nullptr) s_DeviceInfo.tBdMacAddress = *pBdMacAddress;
  s_DeviceInfo.ePeerType = ePeerType;
  s_vCopyText(s_DeviceInfo.cDeviceName, sizeof s_DeviceInfo.cDeviceName, pcDeviceName);
  s_vCopyText(s_DeviceInfo.cSerialNumber, sizeof s_DeviceInfo.cSerialNumber, pcSerialNumber);
  s_DeviceInfo.nSoftwareVersion = nSoftwareVersionX1000;
  s_DeviceInfo.nBattery = 0;
  s_DeviceInfo.bConnected = TRUE;
  s_DeviceInfo.eDesignation = braskDesignationPeripheral;
  return 0;
}

// ---- Senders ----

int U_BLUETOOTH_BRASK_nSetBraskMode(braskAddress* d, braskModeType eMode, braskResultCallback cb, void* prm) {
  braskParams p = s_params();
  p.eMode = eMode;
  return s_nSend(d, braskMethodSetBraskMode, p, (void*)cb, prm);
}
int U_BLUETOOTH_BRASK_nGetBraskMode(braskAddress* d, braskModeCallback cb, void* prm) {
  return s_nSend(d, braskMethodGetBraskMode, s_params(), (void*)cb, prm);
}
// The row is kept, so cb gets the response and then each notification that carries this command's
// id. A call with bEnable FALSE is also a command of its own, with a new id and its own row.
int U_BLUETOOTH_BRASK_nNotifyBraskMode(braskAddress* d, BOOLEAN bEnable, braskModeCallback cb, void* prm) {
  braskParams p = s_params();
  p.bEnable = bEnable;
  return s_nSend(d, braskMethodNotifyBraskMode, p, (void*)cb, prm);
}
// Shared by deploy, retract and pause, whose command mask is the target bit 0x80 alone.
static int s_nTarget(braskAddress* d, braskMethod m, braskTargetType t, void* cb, void* prm) {
  braskParams p = s_params();
  p.eTarget = t;
  return s_nSend(d, m, p, cb, prm);
}
int U_BLUETOOTH_BRASK_nDeployBrask(braskAddress* d, braskTargetType t, braskResultCallback cb, void* prm) {
  return s_nTarget(d, braskMethodDeployBrask, t, (void*)cb, prm);
}
int U_BLUETOOTH_BRASK_nRetractBrask(braskAddress* d, braskTargetType t, braskResultCallback cb, void* prm) {
  return s_nTarget(d, braskMethodRetractBrask, t, (void*)cb, prm);
}
int U_BLUETOOTH_BRASK_nPauseBrask(braskAddress* d, braskTargetType t, braskResultCallback cb, void* prm) {
  return s_nTarget(d, braskMethodPauseBrask, t, (void*)cb, prm);
}
int U_BLUETOOTH_BRASK_nGetBraskState(braskAddress* d, braskStateCallback cb, void* prm) {
  return s_nSend(d, braskMethodGetBraskState, s_params(), (void*)cb, prm);
}
// Shared by the notify methods for state, depth, LEDs and accessory power, whose command mask is
// the enable bit 0x1 alone.
static int s_nEnable(braskAddress* d, braskMethod m, BOOLEAN on, void* cb, void* prm) {
  braskParams p = s_params();
  p.bEnable = on;
  return s_nSend(d, m, p, cb, prm);
}
int U_BLUETOOTH_BRASK_nNotifyBraskState(braskAddress* d, BOOLEAN on, braskStateCallback cb, void* prm) {
  return s_nEnable(d, braskMethodNotifyBraskState, on, (void*)cb, prm);
}
int U_BLUETOOTH_BRASK_nGetBraskDepth(braskAddress* d, braskDepthCallback cb, void* prm) {
  return s_nSend(d, braskMethodGetBraskDepth, s_params(), (void*)cb, prm);
}
int U_BLUETOOTH_BRASK_nNotifyBraskDepth(braskAddress* d, BOOLEAN on, braskDepthCallback cb, void* prm) {
  return s_nEnable(d, braskMethodNotifyBraskDepth, on, (void*)cb, prm);
}
// The command mask 0x1800 covers the LED type and its intensity. The panel intensity 0x2000 is
// reported by getBraskLeds and notifyBraskLeds but is not part of this command.
int U_BLUETOOTH_BRASK_nSetBraskLeds(braskAddress* d, braskLedType eLedType, braskIntensityType eLedIntensity,
                                    braskResultCallback cb, void* prm) {
  braskParams p = s_params();
  p.eLedType = eLedType;
  p.eLedIntensity = eLedIntensity;
  return s_nSend(d, braskMethodSetBraskLeds, p, (void*)cb, prm);
}
int U_BLUETOOTH_BRASK_nGetBraskLeds(braskAddress* d, braskLedsCallback cb, void* prm) {
  return s_nSend(d, braskMethodGetBraskLeds, s_params(), (void*)cb, prm);
}
int U_BLUETOOTH_BRASK_nNotifyBraskLeds(braskAddress* d, BOOLEAN on, braskLedsCallback cb, void* prm) {
  return s_nEnable(d, braskMethodNotifyBraskLeds, on, (void*)cb, prm);
}
int U_BLUETOOTH_BRASK_nCycleBraskLeds(braskAddress* d, braskResultCallback cb, void* prm) {
  return s_nSend(d, braskMethodCycleBraskLeds, s_params(), (void*)cb, prm);
}
// Sets the single power field together with a target; the answers to get and notify report power
// through the separate left and right fields instead.
int U_BLUETOOTH_BRASK_nSetAccessoryPower(braskAddress* d, braskTargetType eTarget, braskPowerType ePower,
                                         braskResultCallback cb, void* prm) {
  braskParams p = s_params();
  p.eTarget = eTarget;
  p.eAccessoryPower = ePower;
  return s_nSend(d, braskMethodSetAccessoryPower, p, (void*)cb, prm);
}
int U_BLUETOOTH_BRASK_nGetAccessoryPower(braskAddress* d, braskAccessoryPowerCallback cb, void* prm) {
  return s_nSend(d, braskMethodGetAccessoryPower, s_params(), (void*)cb, prm);
}
int U_BLUETOOTH_BRASK_nNotifyAccessoryPower(braskAddress* d, BOOLEAN on, braskAccessoryPowerCallback cb, void* prm) {
  return s_nEnable(d, braskMethodNotifyAccessoryPower, on, (void*)cb, prm);
}
int U_BLUETOOTH_BRASK_nPairingEvent(braskAddress* d, braskPairingEvent e, braskResultCallback cb, void* prm) {
  braskParams p = s_params();
  p.ePairingEvent = e;
  return s_nSend(d, braskMethodPairingEvent, p, (void*)cb, prm);
}
int U_BLUETOOTH_BRASK_nSetBraskDesignation(braskAddress* d, braskDesignationType e, braskResultCallback cb, void* prm) {
  braskParams p = s_params();
  p.eDesignation = e;
  return s_nSend(d, braskMethodSetBraskDesignation, p, (void*)cb, prm);
}
int U_BLUETOOTH_BRASK_nReverseBraskDesignation(braskAddress* d, braskResultCallback cb, void* prm) {
  return s_nSend(d, braskMethodReverseBraskDesignation, s_params(), (void*)cb, prm);
}
int U_BLUETOOTH_BRASK_nSetManualMode(braskAddress* d, braskTargetType eTarget, BOOLEAN on, braskResultCallback cb,
                                     void* prm) {
  braskParams p = s_params();
  p.eTarget = eTarget;
  p.bEnable = on;
  return s_nSend(d, braskMethodSetManualMode, p, (void*)cb, prm);
}
// The address bit is in the command mask regardless, so a null pointer sends the all-zero address
// and does not leave the parameter out.
int U_BLUETOOTH_BRASK_nForgetDevice(braskAddress* d, BD_ADDR_t* pBdMacAddress, braskResultCallback cb, void* prm) {
  braskParams p = s_params();
  if (pBdMacAddress != nullptr) p.tBdMacAddress = *pBdMacAddress;
  return s_nSend(d, braskMethodForgetDevice, p, (void*)cb, prm);
}
// cb may run once per device; the answer with braskResultNoMoreDevices is the last for this id.
int U_BLUETOOTH_BRASK_nGetDeviceInfo(braskAddress* d, braskDeviceInfoCallback cb, void* prm) {
  return s_nSend(d, braskMethodGetDeviceInfo, s_params(), (void*)cb, prm);
}
// cb stays registered across the answers to this id until one carries braskResultUpdateComplete.
int U_BLUETOOTH_BRASK_nStartSwUpdate(braskAddress* d, braskSwUpdateCallback cb, int numBytes, void* prm) {
  braskParams p = s_params();
  p.nNumBytes = numBytes;
  return s_nSend(d, braskMethodStartSwUpdate, p, (void*)cb, prm);
}
static int s_nPort(braskAddress* d, braskMethod m, int nPort, void* cb, void* prm) {
  braskParams p = s_params();
  p.nPort = nPort;
  return s_nSend(d, m, p, cb, prm);
}
// Uses the device callback like getDeviceInfo, but its row is one-time, so it expects a single
// answer. The same holds for U_BLUETOOTH_BRASK_nDisconnectPort.
int U_BLUETOOTH_BRASK_nQueryPort(braskAddress* d, int nPort, braskDeviceInfoCallback cb, void* prm) {
  return s_nPort(d, braskMethodQueryPort, nPort, (void*)cb, prm);
}
int U_BLUETOOTH_BRASK_nDisconnectPort(braskAddress* d, int nPort, braskDeviceInfoCallback cb, void* prm) {
  return s_nPort(d, braskMethodDisconnectPort, nPort, (void*)cb, prm);
}
// The key number is sent as given; the range check is made by the handler that receives the
// command.
int U_BLUETOOTH_BRASK_nSendAuthenticationCommand(braskAddress* d, braskAuthenticationCallback cb, int key, U64 challenge,
                                                 void* prm) {
  braskParams p = s_params();
  p.nKey = key;
  p.u64AuthData = challenge;
  return s_nSend(d, braskMethodAuthChallenge, p, (void*)cb, prm);
}

// This and the four functions after it return -1 without building a record or reaching the link
// function.
int U_BLUETOOTH_BRASK_nSendBraskModeNotification(braskAddress*, braskModeType) { return -1; }
int U_BLUETOOTH_BRASK_nSendBraskStateNotification(braskAddress*, braskStateType, braskStateType) { return -1; }
int U_BLUETOOTH_BRASK_nSendBraskDepthNotification(braskAddress*, int, int) { return -1; }
int U_BLUETOOTH_BRASK_nSendBraskLedsNotification(braskAddress*, braskLedType, braskIntensityType, braskIntensityType) {
  return -1;
}
int U_BLUETOOTH_BRASK_nSendAccessoryPowerNotification(braskAddress*, braskPowerType, braskPowerType) { return -1; }

// ---- Handlers ----

// The commands the unit does not serve answer nothing.
#define BRASK_UNSERVED_CMD(name) \
  int U_BLUETOOTH_BRASK_nHandle##name##Cmd(braskMessage*) { return -1; }
// The methods named here get a command handler that returns -1. GetDeviceInfo and AuthChallenge
// are absent because their handlers are written out below. Giving a method a real handler means
// removing it from this list, or the function would be defined twice.
#define BRASK_SERVED_LIST(X)                                                                                  \
  X(SetBraskMode) X(GetBraskMode) X(NotifyBraskMode) X(DeployBrask) X(RetractBrask) X(PauseBrask)             \
  X(GetBraskState) X(NotifyBraskState) X(GetBraskDepth) X(NotifyBraskDepth) X(SetBraskLeds) X(GetBraskLeds)   \
  X(NotifyBraskLeds) X(CycleBraskLeds) X(SetAccessoryPower) X(GetAccessoryPower) X(NotifyAccessoryPower)      \
  X(PairingEvent) X(SetBraskDesignation) X(ReverseBraskDesignation) X(SetManualMode) X(ForgetDevice)          \
  X(StartSwUpdate) X(QueryPort) X(DisconnectPort)
BRASK_SERVED_LIST(BRASK_UNSERVED_CMD)
#undef BRASK_UNSERVED_CMD

// Every response runs the same steps (the two that end a kept row are inside s_nAnswer).
#define BRASK_RESPONSE(name) \
  int U_BLUETOOTH_BRASK_nHandle##name##Rsp(braskMessage* m) { return s_nAnswer(m, m->eBraskResult); }
BRASK_METHOD_LIST(BRASK_RESPONSE)
#undef BRASK_RESPONSE

int U_BLUETOOTH_BRASK_nHandleNotifyBraskModeNotify(braskMessage* m) { return s_nAnswer(m, braskResultSuccess); }
// The notify handlers pass success in place of the record's result, because a notification header,
// 0x8F, has no result bit 0x10. The message kind tells the callback that this is not the response
// to the command.
int U_BLUETOOTH_BRASK_nHandleNotifyBraskStateNotify(braskMessage* m) { return s_nAnswer(m, braskResultSuccess); }
int U_BLUETOOTH_BRASK_nHandleNotifyBraskDepthNotify(braskMessage* m) { return s_nAnswer(m, braskResultSuccess); }
int U_BLUETOOTH_BRASK_nHandleNotifyBraskLedsNotify(braskMessage* m) { return s_nAnswer(m, braskResultSuccess); }
int U_BLUETOOTH_BRASK_nHandleNotifyAccessoryPowerNotify(braskMessage* m) { return s_nAnswer(m, braskResultSuccess); }

int U_BLUETOOTH_BRASK_nHandleGetDeviceInfoCmd(braskMessage* m) {
  braskMessage rsp;
  // The unit describes one device, itself, so its first answer is also its last. The result says
  // so, and on the asking side s_nAnswer then frees the kept row.
  s_vResponse(m, &rsp, braskResultNoMoreDevices);
  braskParams* p = &rsp.sBraskParams;
  p->eBraskParamMask = braskParamMaskDeviceSet;
  p->tBdMacAddress = s_DeviceInfo.tBdMacAddress;
  p->ePeerType = s_DeviceInfo.ePeerType;
  s_vCopyText(p->cDeviceName, sizeof p->cDeviceName, s_DeviceInfo.cDeviceName);
  s_vCopyText(p->cSerialNumber, sizeof p->cSerialNumber, s_DeviceInfo.cSerialNumber);
  p->nVersion = s_DeviceInfo.nSoftwareVersion;
  p->nBattery = s_DeviceInfo.nBattery;
  p->bConnected = s_DeviceInfo.bConnected;
  p->eDesignation = s_DeviceInfo.eDesignation;
  void* linkParam = nullptr;
  braskControlMsgCallback link = U_BLUETOOTH_BRASK_pfControlMsgCallback(&linkParam);
  // The handler returns 0 whether or not a link is installed, and the link function's result is
  // dropped.
  if (link != nullptr) link(&rsp, linkParam);
  return 0;
}

int U_BLUETOOTH_BRASK_nHandleAuthChallengeCmd(braskMessage* m) {
  braskMessage rsp;
  const int key = m->sBraskParams.nKey;
  // Checked before the key reaches the conversion, so valid keys run from 0 to
  // AUTHENTICATION_KEY_COUNT - 1.
  if (key < 0 || key >= AUTHENTICATION_KEY_COUNT) {
    // A key the tables do not hold: answered as an invalid parameter without a value.
    log_me("brask: challenge with key %d refused", key);
    s_vResponse(m, &rsp, braskResultInvalidParameter);
  } else {
    U64 data = m->sBraskParams.u64AuthData;
    // Converts one 64-bit value. The result is a heap buffer that this function must free, or
    // null, which is answered as a failure without a value.
    U64* plain = U_AUTHENTICATION_ullConvertToPlaintext(key, 1, &data);
    if (plain == nullptr) {
      s_vResponse(m, &rsp, braskResultFailure);
    } else {
      s_vResponse(m, &rsp, braskResultSuccess);
      rsp.sBraskParams.eBraskParamMask = braskParamMaskData;
      // The value is copied into the response before the buffer is freed.
      rsp.sBraskParams.u64AuthData = plain[0];
      free(plain);
    }
  }
  // Each branch above has filled rsp, so a refused or failed challenge is answered through the
  // same link call as a good one.
  void* linkParam = nullptr;
  braskControlMsgCallback link = U_BLUETOOTH_BRASK_pfControlMsgCallback(&linkParam);
  return link != nullptr ? link(&rsp, linkParam) : -1;
}

int U_BLUETOOTH_BRASK_nHandleNak(braskMessage* m) {
  if (m == nullptr || m->eBraskMethod < 0) return 0;
  // Stops methods beyond disconnectPort before the table index below. authChallenge is among them:
  // its lookup asks for no function, so a nak to it calls no callback.
  if (m->eBraskMethod > braskMethodDisconnectPort) {
    U_BLUETOOTH_BRASK_nLookupCallback(&m->sBraskAddress, m->u32MsgId, braskCallbackTypeUnknown, nullptr, nullptr);
    return 0;
  }
  const braskCallbackType type = s_methodRows[m->eBraskMethod].type;
  void* fn = nullptr;
  void* param = nullptr;
  if (U_BLUETOOTH_BRASK_nLookupCallback(&m->sBraskAddress, m->u32MsgId, type, &fn, &param) != 0 || fn == nullptr) return 0;
  // A nak to startSwUpdate ends here without a call, so its callback is not told of the refusal.
  if (type == braskCallbackTypeSwUpdate || type == braskCallbackTypeAuthentication) return 0;
  // Passes braskMsgNak as the kind. A nak has no parameters, its mask being 0, so a callback must
  // look at the kind before it uses the mode, state or other values it is given.
  return s_nCall(type, fn, m, braskMsgNak, m->eBraskResult, param);
}

// Prints the message's header fields and masks and returns -1. The pointer is read without a test,
// so it must not be null. The flush makes the line appear at once even when output is buffered.
int U_BLUETOOTH_BRASK_nHandleError(braskMessage* m) {
  printf("%s: msgid = %d, type = %d, method = %d, header = 0x%08x, param mask = 0x%08x\r\n", "U_BLUETOOTH_BRASK_nHandleError",
         (int)m->u32MsgId, (int)m->eMsgType, (int)m->eBraskMethod, (unsigned)m->eBraskHeaderMask,
         (unsigned)m->sBraskParams.eBraskParamMask);
  fflush(stdout);
  return -1;
}

// s_braskExecuteMethod: command, response, notification (the five notify methods), nak.
#define BRASK_ROW(name) {U_BLUETOOTH_BRASK_nHandle##name##Cmd, U_BLUETOOTH_BRASK_nHandle##name##Rsp},
// The columns are braskMsgCmd, 0, and braskMsgRsp, 1. Rows come in the order of BRASK_METHOD_LIST,
// which must match the braskMethod enum, or messages would reach another method's handler.
static const braskHandler s_braskCmdRsp[braskMethodCount][2] = {BRASK_METHOD_LIST(BRASK_ROW)};
#undef BRASK_ROW

// Gives null for a method or kind out of range, so the caller must test the result before calling
// it. Within range there is a handler for each pair.
braskHandler U_BLUETOOTH_BRASK_pfHandler(int nMethod, int nMsgType) {
  if (nMethod < 0 || nMethod >= braskMethodCount || nMsgType < braskMsgCmd || nMsgType > braskMsgNak) return nullptr;
  if (nMsgType == braskMsgCmd || nMsgType == braskMsgRsp) return s_braskCmdRsp[nMethod][nMsgType];
  // One handler serves naks for every method; it picks the callback type from the method itself.
  if (nMsgType == braskMsgNak) return U_BLUETOOTH_BRASK_nHandleNak;
  // What remains is a notification. The methods listed are those with a mask in the notification
  // column of s_braskExpectedParamMask; for the others the handler prints the message and returns
  // -1.
  switch (nMethod) {
    case braskMethodNotifyBraskMode: return U_BLUETOOTH_BRASK_nHandleNotifyBraskModeNotify;
    case braskMethodNotifyBraskState: return U_BLUETOOTH_BRASK_nHandleNotifyBraskStateNotify;
    case braskMethodNotifyBraskDepth: return U_BLUETOOTH_BRASK_nHandleNotifyBraskDepthNotify;
    case braskMethodNotifyBraskLeds: return U_BLUETOOTH_BRASK_nHandleNotifyBraskLedsNotify;
    case braskMethodNotifyAccessoryPower: return U_BLUETOOTH_BRASK_nHandleNotifyAccessoryPowerNotify;
    default: return U_BLUETOOTH_BRASK_nHandleError;
  }
}
