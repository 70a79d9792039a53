// The anchor protocol engine (see u_bluetooth_brask.h).
#include "accessories/anchor/u_bluetooth_brask.h"

#include <cstdio>
#include <cstring>

#include "accessories/anchor/u_bluetooth_brask_methods.h"
#include "accessories/anchor/u_json.h"

namespace {

// Turns JSON text into braskMessage records and back, and keeps the callbacks that wait for
// answers. Received bytes are first cut into one complete object, then parsed and checked against
// the header and parameter sets of the message type, and finally passed to the handler for method
// and type. Composing walks the same name tables in the other direction. Answers find their
// callback by address, message id and callback type, and the timer tick reports those that stay
// away. U_BLUETOOTH_BRASK_vInit resets the shared callback table, id counter and control callback.
struct NameRow {
  int value;
  const char* name;
};

// Every table lists its unknown value first.
const NameRow s_braskMsgTable[] = {{-1, "braskMsgUnknown"}, {0, "braskMsgCmd"}, {1, "braskMsgRsp"},
                                   {2, "braskMsgNotify"}, {3, "braskMsgNak"}};
const NameRow s_braskMethodTable[] = {
    {-1, "braskMethodUnknown"}, {0, "setBraskMode"}, {1, "getBraskMode"}, {2, "notifyBraskMode"},
    {3, "deployBrask"}, {4, "retractBrask"}, {5, "pauseBrask"}, {6, "getBraskState"}, {7, "notifyBraskState"},
    {8, "getBraskDepth"}, {9, "notifyBraskDepth"}, {10, "setBraskLeds"}, {11, "getBraskLeds"},
    {12, "notifyBraskLeds"}, {13, "cycleBraskLeds"}, {14, "setAccessoryPower"}, {15, "getAccessoryPower"},
    {16, "notifyAccessoryPower"}, {17, "pairingEvent"}, {18, "setBraskDesignation"},
    {19, "reverseBraskDesignation"}, {20, "setManualMode"}, {21, "forgetDevice"}, {22, "getDeviceInfo"},
    {23, "startSwUpdate"}, {24, "queryPort"}, {25, "disconnectPort"}, {26, "authChallenge"}};
const NameRow s_braskResultCodeTable[] = {
    {-1, "braskResultUnknown"}, {0, "braskResultSuccess"}, {1, "braskResultNoMoreDevices"},
    {2, "braskResultUpdateComplete"}, {3, "braskResultFailure"}, {4, "braskResultInvalidHeader"},
    {5, "braskResultInvalidMethod"}, {6, "braskResultInvalidParameter"}, {7, "braskResultTimeout"}};
const NameRow s_braskPowerTable[] = {{-1, "braskPowerUnknown"}, {0, "braskPowerOff"}, {1, "braskPowerOn"}};
const NameRow s_braskModeTable[] = {{-1, "braskModeUnknown"}, {0, "braskModeStandard"}, {1, "braskModeRoughWater"},
                                    {2, "braskModeSoftBottom"}};
const NameRow s_braskTargetTable[] = {{-1, "braskTargetUnknown"}, {0, "braskTargetLeft"}, {1, "braskTargetRight"},
                                      {2, "braskTargetAll"}};
const NameRow s_braskDesignationTable[] = {{-1, "braskDesignationUnknown"}, {0, "braskDesignationLeft"},
                                           {1, "braskDesignationRight"}, {2, "braskDesignationPeripheral"}};
const NameRow s_braskStateTable[] = {
    {-1, "braskStateUnknown"}, {0, "braskStateHome"}, {1, "braskStateDeploying"}, {2, "braskStatePausedDeploying"},
    {3, "braskStateDeployed"}, {4, "braskStateRetracting"}, {5, "braskStatePausedRetracting"}, {6, "braskStateStop"},
    {7, "braskStateManual"}, {8, "braskStateNotAvailable"}};
const NameRow s_braskLedTable[] = {{-1, "braskLedUnknown"}, {0, "braskLedOff"}, {1, "braskLedWork"},
                                   {2, "braskLedAccent"}, {3, "braskLedPanel"}};
const NameRow s_braskIntensityTable[] = {{-1, "braskIntensityUnknown"}, {0, "braskIntensityOff"},
                                         {1, "braskIntensityLow"}, {2, "braskIntensityMedium"},
                                         {3, "braskIntensityHigh"}};
// The rows are not in numeric order: value 9 sits at index 5. Lookups compare the value column for
// this reason and must not use a value as an index.
const NameRow s_braskPeerTable[] = {
    {-1, "braskPeerTypeUnknown"}, {0, "braskPeerTypeClassic"}, {1, "braskPeerTypeTorva"},
    {2, "braskPeerTypeMeran"}, {3, "braskPeerTypeIphone"}, {9, "braskPeerTypeBrask"}, {5, "braskPeerTypeVectro"},
    {4, "braskPeerTypeAndroid"}, {6, "braskPeerTypeRemote"}, {7, "braskPeerTypeFootswitch"},
    {8, "braskPeerTypeHandheld"}, {10, "braskPeerTypeFactoryTest"}};
const NameRow s_braskPairingTable[] = {{-1, "braskPairingEventUnknown"}, {0, "braskPairingEventEnter"},
                                       {1, "braskPairingEventPairedClassic"},
                                       {2, "braskPairingEventPairedLowEnergy"}, {3, "braskPairingEventTimeout"}};

// A name table with its row count, so that tables of different lengths can be searched by the same
// loop.
struct Table {
  const NameRow* rows;
  int count;
};
#define BRASK_TABLE(t) {t, (int)(sizeof(t) / sizeof((t)[0]))}
// Indexed directly by braskNames, so the order here must follow that enumeration. A table put in
// the wrong place makes lookups return names of another kind.
const Table s_tables[] = {BRASK_TABLE(s_braskMsgTable),         BRASK_TABLE(s_braskMethodTable),
                          BRASK_TABLE(s_braskResultCodeTable),  BRASK_TABLE(s_braskPowerTable),
                          BRASK_TABLE(s_braskModeTable),        BRASK_TABLE(s_braskTargetTable),
                          BRASK_TABLE(s_braskDesignationTable), BRASK_TABLE(s_braskStateTable),
                          BRASK_TABLE(s_braskLedTable),         BRASK_TABLE(s_braskIntensityTable),
                          BRASK_TABLE(s_braskPeerTable),        BRASK_TABLE(s_braskPairingTable)};
#undef BRASK_TABLE

// Each member name owns one bit. The parser collects the bits it has seen and compares the sum
// with the set required for the message type, so a new header member needs a bit of its own.
const NameRow s_braskHeaderTable[] = {{0x01, "apiver"}, {0x02, "id"},     {0x04, "type"},  {0x08, "method"},
                                      {0x10, "result"}, {0x20, "input"},  {0x40, "output"}, {0x80, "notify"}};

const NameRow s_braskParamTable[] = {
    {0x1, "enable"}, {0x2, "leftDepth"}, {0x4, "rightDepth"}, {0x8, "accessoryPower"},
    {0x10, "leftAccessoryPower"}, {0x20, "rightAccessoryPower"}, {0x40, "mode"}, {0x80, "target"},
    {0x100, "designation"}, {0x200, "leftState"}, {0x400, "rightState"}, {0x800, "ledType"},
    {0x1000, "ledIntensity"}, {0x2000, "panelIntensity"}, {0x4000, "macAddress"}, {0x8000, "peerType"},
    {0x10000, "deviceName"}, {0x20000, "version"}, {0x40000, "numBytes"}, {0x80000, "connected"},
    {0x100000, "battery"}, {0x200000, "serialNumber"}, {0x400000, "pairingEvent"}, {0x800000, "port"},
    {0x1000000, "encryptionKey"}, {0x2000000, "data"}};

const BD_ADDR_t s_sZeroAddress = {0, 0, 0, 0, 0, 0};

braskCallbackEntry s_braskCallbackTable[BRASK_CALLBACK_ROWS];
U32 s_u32NextMsgId = BRASK_FIRST_MSG_ID;
braskControlMsgCallback s_pfBraskControlMsgCallback;
void* s_pvBraskControlMsgParam;

// The channel is part of the identity: the same device address on two channels counts as two peers
// with separate callbacks.
BOOLEAN s_bSameAddress(const braskAddress* a, const braskAddress* b) {
  return memcmp(&a->addr, &b->addr, sizeof(BD_ADDR_t)) == 0 && a->nChannel == b->nChannel;
}

// An all-zero address on channel 0 marks a free row; no other field is looked at. That address
// therefore cannot be used to register a callback, while a zero address on another channel does
// count as occupied.
BOOLEAN s_bRowFree(const braskCallbackEntry* row) {
  return memcmp(&row->sBraskAddress.addr, &s_sZeroAddress, sizeof(BD_ADDR_t)) == 0 && row->sBraskAddress.nChannel == 0;
}

void s_vFreeRow(braskCallbackEntry* row) { memset(row, 0, sizeof(*row)); }

// Bounded, terminated copy.
void s_vCopyText(char* dst, int dstSize, const char* src) {
  // Counts at most dstSize - 1 characters, which leaves room for the terminator: with dstSize 5,
  // "abcdef" is stored as "abcd". A null source gives an empty string. dstSize must be at least 1.
  int n = 0;
  if (src != nullptr)
    while (n < dstSize - 1 && src[n] != '\0') n++;
  if (n > 0) memcpy(dst, src, (size_t)n);
  dst[n] = '\0';
}

int s_hex(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Six hexadecimal numbers (one or two digits), each of the first five followed by one separator.
BOOLEAN s_bParseMac(const char* text, BD_ADDR_t* out) {
  U8 bytes[6];
  const char* p = text;
  for (int i = 0; i < 6; i++) {
    int h = s_hex((unsigned char)*p);
    if (h < 0) return FALSE;
    int v = h;
    p++;
    // The second digit is optional: "A:" gives 0x0A, while "1F:" gives 1 * 16 + 15 = 31.
    h = s_hex((unsigned char)*p);
    if (h >= 0) {
      v = v * 16 + h;
      p++;
    }
    bytes[i] = (U8)v;
    if (i < 5) {
      if (*p == '\0') return FALSE;
      p++;
    }
  }
  // The first number in the text is the highest byte, BD_ADDR5, the same order in which
  // U_BLUETOOTH_BRASK_nFormatParam prints it. The output is written only after all six numbers
  // were read, so a failed parse leaves it as it was.
  out->BD_ADDR5 = bytes[0];
  out->BD_ADDR4 = bytes[1];
  out->BD_ADDR3 = bytes[2];
  out->BD_ADDR2 = bytes[3];
  out->BD_ADDR1 = bytes[4];
  out->BD_ADDR0 = bytes[5];
  return TRUE;
}

// Zero is a real value in these enumerations, for example braskPowerOff, so clearing the memory is
// not enough: the enumerated fields are set to their unknown values afterwards.
void s_vParamDefaults(braskParams* p) {
  memset(p, 0, sizeof(*p));
  p->eAccessoryPower = p->eLeftAccessoryPower = p->eRightAccessoryPower = braskPowerUnknown;
  p->eMode = braskModeUnknown;
  p->eTarget = braskTargetUnknown;
  p->eDesignation = braskDesignationUnknown;
  p->eLeftState = p->eRightState = braskStateUnknown;
  p->eLedType = braskLedUnknown;
  p->eLedIntensity = p->ePanelIntensity = braskIntensityUnknown;
  p->ePeerType = braskPeerTypeUnknown;
  p->ePairingEvent = braskPairingEventUnknown;
}

// The enumeration table and field of an enumerated parameter.
int* s_pnEnumField(braskParams* p, U32 bit, braskNames* table) {
  // Returns a pointer into the caller's structure, so the same helper serves reading and writing.
  // The casts to int pointers need enumerations of int size. *table is set only when a field is
  // found and must not be read after a null result.
  switch (bit) {
    case braskParamMaskAccessoryPower: *table = braskNamesPower; return (int*)&p->eAccessoryPower;
    case braskParamMaskLeftAccessoryPower: *table = braskNamesPower; return (int*)&p->eLeftAccessoryPower;
    case braskParamMaskRightAccessoryPower: *table = braskNamesPower; return (int*)&p->eRightAccessoryPower;
    case braskParamMaskMode: *table = braskNamesMode; return (int*)&p->eMode;
    case braskParamMaskTarget: *table = braskNamesTarget; return (int*)&p->eTarget;
    case braskParamMaskDesignation: *table = braskNamesDesignation; return (int*)&p->eDesignation;
    case braskParamMaskLeftState: *table = braskNamesState; return (int*)&p->eLeftState;
    case braskParamMaskRightState: *table = braskNamesState; return (int*)&p->eRightState;
    case braskParamMaskLedType: *table = braskNamesLed; return (int*)&p->eLedType;
    case braskParamMaskLedIntensity: *table = braskNamesIntensity; return (int*)&p->eLedIntensity;
    case braskParamMaskPanelIntensity: *table = braskNamesIntensity; return (int*)&p->ePanelIntensity;
    case braskParamMaskPeerType: *table = braskNamesPeer; return (int*)&p->ePeerType;
    case braskParamMaskPairingEvent: *table = braskNamesPairing; return (int*)&p->ePairingEvent;
    default: return nullptr;
  }
}

// Null also answers the question whether a parameter is a plain int. The 64-bit data value is left
// out because it does not fit behind an int pointer.
int* s_pnNumberField(braskParams* p, U32 bit) {
  switch (bit) {
    case braskParamMaskLeftDepth: return &p->nLeftDepth;
    case braskParamMaskRightDepth: return &p->nRightDepth;
    case braskParamMaskNumBytes: return &p->nNumBytes;
    case braskParamMaskVersion: return &p->nVersion;
    case braskParamMaskBattery: return &p->nBattery;
    case braskParamMaskPort: return &p->nPort;
    case braskParamMaskEncryptionKey: return &p->nKey;
    default: return nullptr;
  }
}

// One parameter member of a received message.
BOOLEAN s_bParseParam(JSON_decoder m, braskParams* p) {
  // A name that is not in the parameter table yields 0, and the whole message is then refused
  // instead of the member being skipped.
  const U32 bit = U_BLUETOOTH_BRASK_u32ParamBit(JSON_util_get_key(m));
  if (bit == 0) return FALSE;
  const JSON_type_t type = JSON_util_get_type(m);
  braskNames table;
  if (bit == braskParamMaskEnable || bit == braskParamMaskConnected) {
    if (type != JSON_TYPE_BOOLEAN_TRUE && type != JSON_TYPE_BOOLEAN_FALSE) return FALSE;
    (bit == braskParamMaskEnable ? p->bEnable : p->bConnected) = type == JSON_TYPE_BOOLEAN_TRUE;
  } else if (int* number = s_pnNumberField(p, bit)) {
    if (type != JSON_TYPE_INT) return FALSE;
    *number = JSON_util_get_int(m);
  } else if (bit == braskParamMaskData) {
    if (type != JSON_TYPE_INT) return FALSE;
    p->u64AuthData = JSON_util_get_int64(m);
  } else if (bit == braskParamMaskDeviceName || bit == braskParamMaskSerialNumber) {
    if (type != JSON_TYPE_STRING) return FALSE;
    const char* text = JSON_util_get_string(m);
    char* field = bit == braskParamMaskDeviceName ? p->cDeviceName : p->cSerialNumber;
    const int size = bit == braskParamMaskDeviceName ? (int)sizeof p->cDeviceName : (int)sizeof p->cSerialNumber;
    // strnlen stops at the field size, so an overlong text is not scanned to its end. A field of N
    // bytes accepts up to N - 1 characters; a longer text is refused, not shortened.
    if ((int)strnlen(text, (size_t)size) >= size) return FALSE;  // longer than the field
    s_vCopyText(field, size, text);
  } else if (bit == braskParamMaskMacAddress) {
    if (type != JSON_TYPE_STRING || !s_bParseMac(JSON_util_get_string(m), &p->tBdMacAddress)) {
      // Clears the address so that a refused member leaves zeros and not a value from an earlier
      // member of the same name.
      memset(&p->tBdMacAddress, 0, sizeof p->tBdMacAddress);
      return FALSE;
    }
  } else if (int* field = s_pnEnumField(p, bit, &table)) {
    int value;
    if (type != JSON_TYPE_STRING || !U_BLUETOOTH_BRASK_bValue(table, JSON_util_get_string(m), &value)) return FALSE;
    *field = value;
  } else {
    return FALSE;
  }
  // The bit is set only after the value has been stored, so the mask lists exactly the parameters
  // that hold received values. A repeated member overwrites the value and leaves the mask
  // unchanged.
  p->eBraskParamMask |= (S32)bit;
  return TRUE;
}

// The header members and the parameter object; -1 refuses.
int s_nParseTree(JSON_decoder root, braskMessage* msg) {
  if (JSON_util_get_type(root) != JSON_TYPE_OBJECT || JSON_util_get_child_count(root) <= 3) return -1;
  msg->eBraskHeaderMask = 0;
  msg->u32ApiVer = 0;
  msg->u32MsgId = 0;
  msg->eMsgType = braskMsgUnknown;
  msg->eBraskMethod = braskMethodUnknown;
  // A message without a result member, such as a command, keeps this value, and so does one
  // refused before its result was read.
  msg->eBraskResult = braskResultInvalidHeader;
  JSON_decoder params = nullptr;
  for (int i = 0; i < JSON_util_get_child_count(root); i++) {
    JSON_decoder m = JSON_util_get_child(root, i);
    const char* name = JSON_util_get_key(m);
    const JSON_type_t type = JSON_util_get_type(m);
    // Stays 0 for a name outside the header table, which leads to the default case below and
    // refuses the message.
    U32 bit = 0;
    for (const NameRow& row : s_braskHeaderTable)
      if (strcmp(row.name, name) == 0) bit = (U32)row.value;
    int value = 0;
    switch (bit) {
      case braskHeaderMaskApiVer:
        if (type != JSON_TYPE_INT) return -1;
        // Stored before the check, so a message refused for its version still shows which one it
        // carried: for apiver 2 the field holds 2 and the result is -1.
        msg->u32ApiVer = (U32)JSON_util_get_int64(m);
        if (JSON_util_get_int64(m) != 1) return -1;
        break;
      case braskHeaderMaskMsgId:
        if (type != JSON_TYPE_INT) return -1;
        msg->u32MsgId = (U32)JSON_util_get_int64(m);
        break;
      case braskHeaderMaskMsgType:
        if (type != JSON_TYPE_STRING || !U_BLUETOOTH_BRASK_bValue(braskNamesMsg, JSON_util_get_string(m), &value)) return -1;
        msg->eMsgType = (braskMsgType)value;
        break;
      case braskHeaderMaskMethod:
        if (type != JSON_TYPE_STRING || !U_BLUETOOTH_BRASK_bValue(braskNamesMethod, JSON_util_get_string(m), &value))
          return -1;
        msg->eBraskMethod = (braskMethod)value;
        break;
      case braskHeaderMaskResult:
        if (type != JSON_TYPE_STRING || !U_BLUETOOTH_BRASK_bValue(braskNamesResult, JSON_util_get_string(m), &value))
          return -1;
        msg->eBraskResult = (braskResultCode)value;
        break;
      case braskHeaderMaskInput:
      case braskHeaderMaskOutput:
      case braskHeaderMaskNotify:
        // Only remembered here. The parameters are checked against method and message type, and
        // JSON members may come in any order, so those two might not have been read yet.
        if (type == JSON_TYPE_OBJECT) params = m;
        else if (type == JSON_TYPE_NULL) params = nullptr;
        else return -1;
        break;
      default:
        return -1;
    }
    msg->eBraskHeaderMask |= (S32)bit;
  }
  static const S32 complete[4] = {braskHeaderMaskCmd, braskHeaderMaskRsp, braskHeaderMaskNotification, braskHeaderMaskNak};
  // Has to come before the next check: the unknown type is -1 and would index in front of the
  // complete array.
  if (msg->eMsgType < braskMsgCmd || msg->eMsgType > braskMsgNak) return -1;
  // The set must match exactly, so a missing member and one that does not belong to this message
  // type are both refused.
  if (msg->eBraskHeaderMask != complete[msg->eMsgType]) return -1;
  // Without a parameter object the expected mask is not consulted and s_vParamDefaults does not
  // run. The fields then keep the zeros from the caller's memset, so readers must go by
  // eBraskParamMask and not by the field values.
  if (params == nullptr) return 0;
  braskParams* p = &msg->sBraskParams;
  s_vParamDefaults(p);
  for (int i = 0; i < JSON_util_get_child_count(params); i++)
    if (!s_bParseParam(JSON_util_get_child(params, i), p)) return -1;
  if (msg->eBraskMethod < 0 || msg->eBraskMethod >= braskMethodCount) return -1;
  const S32 expected = U_BLUETOOTH_BRASK_nExpectedParamMask(msg->eBraskMethod, msg->eMsgType);
  // Again an exact match: one parameter too few or too many for this method and message type
  // refuses the message.
  if (expected == braskParamMaskError || p->eBraskParamMask != expected) return -1;
  return 0;
}

}  // namespace

// The order in which parameters are written, which is not the order of their bits: port goes last
// although encryptionKey and data have higher bits. A parameter left out of this list would be
// dropped from composed messages without an error.
const U32 g_braskParamComposeOrder[26] = {
    braskParamMaskEnable, braskParamMaskLeftDepth, braskParamMaskRightDepth, braskParamMaskAccessoryPower,
    braskParamMaskLeftAccessoryPower, braskParamMaskRightAccessoryPower, braskParamMaskMode, braskParamMaskTarget,
    braskParamMaskDesignation, braskParamMaskLeftState, braskParamMaskRightState, braskParamMaskLedType,
    braskParamMaskLedIntensity, braskParamMaskPanelIntensity, braskParamMaskMacAddress, braskParamMaskPeerType,
    braskParamMaskDeviceName, braskParamMaskVersion, braskParamMaskNumBytes, braskParamMaskEncryptionKey,
    braskParamMaskData, braskParamMaskConnected, braskParamMaskBattery, braskParamMaskSerialNumber,
    braskParamMaskPairingEvent, braskParamMaskPort};

// Empties the callback table without calling anyone, so requests still waiting get no timeout
// report. Message ids start again from BRASK_FIRST_MSG_ID.
void U_BLUETOOTH_BRASK_vInit(void) {
  memset(s_braskCallbackTable, 0, sizeof s_braskCallbackTable);
  s_u32NextMsgId = BRASK_FIRST_MSG_ID;
  s_pfBraskControlMsgCallback = nullptr;
  s_pvBraskControlMsgParam = nullptr;
  U_BLUETOOTH_BRASK_vResetDeviceInfo();
}

// A value without a row falls back to row 0: 7 in the power table gives "braskPowerUnknown". The
// result is never null, so callers can pass it on as text directly.
const char* U_BLUETOOTH_BRASK_pcName(braskNames eTable, int nValue) {
  if (eTable < braskNamesMsg || eTable > braskNamesPairing) return "";
  const Table& t = s_tables[eTable];
  for (int i = 0; i < t.count; i++)
    if (t.rows[i].value == nValue) return t.rows[i].name;
  return t.rows[0].name;
}

// The reverse of U_BLUETOOTH_BRASK_pcName except for the unknown name: "braskPowerOn" gives 1,
// while "braskPowerUnknown" is refused like a misspelt name. *pnValue is written only on success.
BOOLEAN U_BLUETOOTH_BRASK_bValue(braskNames eTable, const char* pcName, int* pnValue) {
  if (eTable < braskNamesMsg || eTable > braskNamesPairing || pcName == nullptr) return FALSE;
  const Table& t = s_tables[eTable];
  for (int i = 1; i < t.count; i++) {  // row 0, the unknown name, is refused
    if (strcmp(t.rows[i].name, pcName) == 0) {
      if (pnValue) *pnValue = t.rows[i].value;
      return TRUE;
    }
  }
  return FALSE;
}

const char* U_BLUETOOTH_BRASK_pcParamName(U32 u32Bit) {
  for (const NameRow& row : s_braskParamTable)
    if ((U32)row.value == u32Bit) return row.name;
  return nullptr;
}

U32 U_BLUETOOTH_BRASK_u32ParamBit(const char* pcName) {
  if (pcName == nullptr) return 0;
  for (const NameRow& row : s_braskParamTable)
    if (strcmp(row.name, pcName) == 0) return (U32)row.value;
  return 0;
}

const char* U_BLUETOOTH_BRASK_pcHeaderName(U32 u32Bit) {
  for (const NameRow& row : s_braskHeaderTable)
    if ((U32)row.value == u32Bit) return row.name;
  return nullptr;
}

int U_BLUETOOTH_BRASK_nFormatParam(const braskParams* p, U32 bit, char* pcOut, int nSize) {
  if (p == nullptr || pcOut == nullptr || nSize < 1) return -1;
  // The field helpers take a non-const structure, so they work on a copy and the caller's
  // parameters stay untouched.
  braskParams copy = *p;
  braskNames table;
  int n;
  if (bit == braskParamMaskEnable || bit == braskParamMaskConnected) {
    n = snprintf(pcOut, (size_t)nSize, "%s", (bit == braskParamMaskEnable ? p->bEnable : p->bConnected) ? "true" : "false");
  } else if (int* number = s_pnNumberField(&copy, bit)) {
    n = snprintf(pcOut, (size_t)nSize, "%d", *number);
  } else if (bit == braskParamMaskData) {
    n = snprintf(pcOut, (size_t)nSize, "%llu", (unsigned long long)p->u64AuthData);
  } else if (bit == braskParamMaskDeviceName || bit == braskParamMaskSerialNumber) {
    const char* field = bit == braskParamMaskDeviceName ? p->cDeviceName : p->cSerialNumber;
    const int size = bit == braskParamMaskDeviceName ? (int)sizeof p->cDeviceName : (int)sizeof p->cSerialNumber;
    // The precision limits reading to the size of the field, so a field filled to its last byte
    // without a terminator is still printed correctly.
    n = snprintf(pcOut, (size_t)nSize, "%.*s", (int)strnlen(field, (size_t)size), field);
  } else if (bit == braskParamMaskMacAddress) {
    const BD_ADDR_t& a = p->tBdMacAddress;
    n = snprintf(pcOut, (size_t)nSize, "%02X:%02X:%02X:%02X:%02X:%02X", a.BD_ADDR5, a.BD_ADDR4, a.BD_ADDR3, a.BD_ADDR2,
                 a.BD_ADDR1, a.BD_ADDR0);
  } else if (int* field = s_pnEnumField(&copy, bit, &table)) {
    n = snprintf(pcOut, (size_t)nSize, "%s", U_BLUETOOTH_BRASK_pcName(table, *field));
  } else {
    return -1;
  }
  // snprintf returns the length it needed, so a value of nSize or more means the text was cut. A
  // device address has 17 characters and needs a buffer of 18; with 17 the result is -1.
  return (n < 0 || n >= nSize) ? -1 : n;
}

// Skips bytes before the first opening brace, then counts depth until that brace is closed. For
// xx{"a":{}} the start is 2, the depth rises to 2 and falls back, and the closing brace at index 9
// gives size 9 - 2 + 1 = 8. If the end has not arrived, the result is FALSE with size 0, but the
// start index already points at the partial object.
BOOLEAN U_BLUETOOTH_BRASK_bCompleteBraskMessage(const U8* pu8Data, int nDataSize, int* pnStartIndex, int* pnMessageSize) {
  *pnStartIndex = 0;
  *pnMessageSize = 0;
  if (pu8Data == nullptr || nDataSize <= 0) return FALSE;
  int start = 0;
  while (start < nDataSize && pu8Data[start] != '{') start++;
  if (start == nDataSize) return FALSE;
  *pnStartIndex = start;
  int depth = 0;
  for (int i = start; i < nDataSize; i++) {
    if (pu8Data[i] == '{') {
      depth++;
    } else if (pu8Data[i] == '}') {
      if (depth == 1) {
        *pnMessageSize = i - start + 1;
        return TRUE;
      }
      depth--;
    }
  }
  return FALSE;
}

int U_BLUETOOTH_BRASK_nParseBraskMessage(braskAddress* pSrcAddress, const U8* pu8Data, int nDataSize,
                                         braskMessage* pBraskMsg) {
  if (pBraskMsg == nullptr) return -1;
  memset(pBraskMsg, 0, sizeof(*pBraskMsg));
  // Address and peer type are filled in before the data is looked at, so they are present even
  // when the message is refused.
  if (pSrcAddress != nullptr) pBraskMsg->sBraskAddress = *pSrcAddress;
  pBraskMsg->eBraskPeerType = braskPeerTypeBrask;
  if (pu8Data == nullptr || nDataSize <= 0) return -1;
  JSON_decoder root = new_JSON_decoder_n(reinterpret_cast<const char*>(pu8Data), nDataSize);
  if (root == nullptr) return -1;
  // The tree has to stay alive through this call, because names and texts are read from the
  // decoder. What the message keeps is copied into its own fields, so the decoder can be released
  // right after.
  const int result = s_nParseTree(root, pBraskMsg);
  JSON_decoder_done(root);
  return result;
}

// The handler is chosen by method and message type together. -1 can mean that there is no such
// handler or that the handler itself returned it.
int U_BLUETOOTH_BRASK_nExecuteBraskMessage(braskMessage* pBraskMsg) {
  if (pBraskMsg == nullptr) return -1;
  braskHandler handler = U_BLUETOOTH_BRASK_pfHandler(pBraskMsg->eBraskMethod, pBraskMsg->eMsgType);
  return handler != nullptr ? handler(pBraskMsg) : -1;
}

int U_BLUETOOTH_BRASK_nComposeBraskMessage(braskMessage* pBraskMsg, U8* pu8Buffer, int nBufferSize) {
  if (pBraskMsg == nullptr || pu8Buffer == nullptr || nBufferSize < 1) return -1;
  char* out = reinterpret_cast<char*>(pu8Buffer);
  JSON_encoder jc = new_JSON_encoder(out, nBufferSize, JSON_TYPE_OBJECT);
  if (jc == nullptr) {
    // Without an encoder the result is an empty string and length 0, not -1, so a caller has to
    // treat 0 as nothing to send.
    out[0] = '\0';
    return 0;
  }
  BOOLEAN failed = FALSE;
  // An error is remembered and encoding goes on, so the encoder is still closed by
  // JSON_encoder_done below; the final result is then -1 whatever length it reports.
  auto encode = [&](int type, const char* name, const void* value) {
    if (JSON_encode(jc, type, name, value) != 0) {
      printf("JSON encoded error: %d\r\n", -1);
      failed = TRUE;
    }
  };
  const int apiver = (int)pBraskMsg->u32ApiVer;
  // The encoder gets the value through an untyped pointer, so the 32-bit id is widened first to
  // give JSON_TYPE_INT64 a full 64-bit object to read.
  const U64 id = pBraskMsg->u32MsgId;
  encode(JSON_TYPE_INT, "apiver", &apiver);
  encode(JSON_TYPE_INT64, "id", &id);
  encode(JSON_TYPE_STRING, "type", U_BLUETOOTH_BRASK_pcName(braskNamesMsg, pBraskMsg->eMsgType));
  encode(JSON_TYPE_STRING, "method", U_BLUETOOTH_BRASK_pcName(braskNamesMethod, pBraskMsg->eBraskMethod));
  const S32 header = pBraskMsg->eBraskHeaderMask;
  if (header & braskHeaderMaskResult)
    encode(JSON_TYPE_STRING, "result", U_BLUETOOTH_BRASK_pcName(braskNamesResult, pBraskMsg->eBraskResult));
  // Only one parameter member is written. If the header mask held several of these bits, input
  // would win over output, and output over notify.
  const char* paramMember = (header & braskHeaderMaskInput)    ? "input"
                            : (header & braskHeaderMaskOutput) ? "output"
                            : (header & braskHeaderMaskNotify) ? "notify"
                                                               : nullptr;
  const braskParams* p = &pBraskMsg->sBraskParams;
  if (paramMember != nullptr) {
    if (p->eBraskParamMask == 0) {
      // No parameters are written as an explicit null, which s_nParseTree accepts as a member
      // without parameters.
      encode(JSON_TYPE_NULL, paramMember, nullptr);
    } else {
      encode(JSON_TYPE_OBJECT, paramMember, nullptr);
      for (U32 bit : g_braskParamComposeOrder) {
        if (((U32)p->eBraskParamMask & bit) == 0) continue;
        char text[64];
        // Serves every parameter as a check but supplies the written value only for texts,
        // enumerations and the device address; booleans and numbers are encoded from the structure
        // below. A text of 64 or more characters does not fit and fails the whole message.
        if (U_BLUETOOTH_BRASK_nFormatParam(p, bit, text, sizeof text) < 0) {
          failed = TRUE;
          continue;
        }
        const char* name = U_BLUETOOTH_BRASK_pcParamName(bit);
        if (bit == braskParamMaskEnable || bit == braskParamMaskConnected) {
          const BOOLEAN on = bit == braskParamMaskEnable ? p->bEnable : p->bConnected;
          encode(on ? JSON_TYPE_BOOLEAN_TRUE : JSON_TYPE_BOOLEAN_FALSE, name, nullptr);
        } else if (bit == braskParamMaskData) {
          encode(JSON_TYPE_INT64, name, &p->u64AuthData);
        } else if (s_pnNumberField(const_cast<braskParams*>(p), bit) != nullptr) {
          const int value = *s_pnNumberField(const_cast<braskParams*>(p), bit);
          encode(JSON_TYPE_INT, name, &value);
        } else {
          encode(JSON_TYPE_STRING, name, text);
        }
      }
      // Ends the nested parameter object; JSON_encoder_done then closes the outer one.
      encode(JSON_TYPE_OBJECT_END, nullptr, nullptr);
    }
  }
  const int len = JSON_encoder_done(jc, JSON_TYPE_OBJECT);
  if (failed || len < 0) return -1;
  return len;
}

int U_BLUETOOTH_BRASK_nSetBraskControlMsgCallback(braskControlMsgCallback pfCallback, void* pParam) {
  s_pfBraskControlMsgCallback = pfCallback;
  s_pvBraskControlMsgParam = pParam;
  return 0;
}

braskControlMsgCallback U_BLUETOOTH_BRASK_pfControlMsgCallback(void** ppParam) {
  if (ppParam != nullptr) *ppParam = s_pvBraskControlMsgParam;
  return s_pfBraskControlMsgCallback;
}

// Returns the current id and then moves on, so the id U_BLUETOOTH_BRASK_u32PeekMsgId showed before
// is the one handed out here. After the largest 32-bit value the counter continues at 0.
U32 U_BLUETOOTH_BRASK_u32TakeMsgId(void) { return s_u32NextMsgId++; }
U32 U_BLUETOOTH_BRASK_u32PeekMsgId(void) { return s_u32NextMsgId; }

int U_BLUETOOTH_BRASK_nAddCallback(braskAddress* pBraskAddress, U32 u32MsgId, braskMethod eBraskMethod,
                                   braskCallbackType eCallbackType, void* pfCallback, void* pParam,
                                   BOOLEAN bOneTimeCallback) {
  if (pBraskAddress == nullptr) return -1;
  for (braskCallbackEntry& row : s_braskCallbackTable) {
    // The first pass looks for a row with the same address, id, method and type, so registering
    // again renews that row and its timeout instead of taking a second one. The free-row search
    // must come afterwards for this to hold.
    if (!s_bRowFree(&row) && s_bSameAddress(&row.sBraskAddress, pBraskAddress) && row.u32MsgId == u32MsgId &&
        row.eBraskMethod == eBraskMethod && row.eCallbackType == eCallbackType) {
      row.pfCallback = pfCallback;
      row.pParam = pParam;
      row.bOneTimeCallback = bOneTimeCallback;
      row.u32TimeoutTicks = BRASK_TIMEOUT_TICKS;
      return 0;
    }
  }
  for (braskCallbackEntry& row : s_braskCallbackTable) {
    if (!s_bRowFree(&row)) continue;
    row.sBraskAddress = *pBraskAddress;
    row.u32MsgId = u32MsgId;
    row.eBraskMethod = eBraskMethod;
    row.eCallbackType = eCallbackType;
    row.pfCallback = pfCallback;
    row.pParam = pParam;
    row.bOneTimeCallback = bOneTimeCallback;
    row.u32TimeoutTicks = BRASK_TIMEOUT_TICKS;
    return 0;
  }
  // The table is full, and nothing was stored.
  return -1;
}

int U_BLUETOOTH_BRASK_nLookupCallback(braskAddress* pBraskAddress, U32 u32MsgId, braskCallbackType eCallbackType,
                                      void** ppfCallback, void** ppParam) {
  if (pBraskAddress == nullptr) return -1;
  for (braskCallbackEntry& row : s_braskCallbackTable) {
    // The method is not compared, although it is part of the key when adding. Two rows that differ
    // only in their method would both match, and the first one in the table is taken.
    if (s_bRowFree(&row) || !s_bSameAddress(&row.sBraskAddress, pBraskAddress) || row.u32MsgId != u32MsgId ||
        row.eCallbackType != eCallbackType) {
      continue;
    }
    // Copied out before the row is cleared below; afterwards the pointers would be lost.
    if (ppfCallback) *ppfCallback = row.pfCallback;
    if (ppParam) *ppParam = row.pParam;
    if (row.bOneTimeCallback) {
      s_vFreeRow(&row);
    } else {
      // A lasting callback for device information or a software update waits for further messages,
      // so its countdown starts again. For the other types 0 switches the timeout off, since the
      // tick skips such rows.
      row.u32TimeoutTicks = (eCallbackType == braskCallbackTypeDeviceInfo || eCallbackType == braskCallbackTypeSwUpdate)
                                ? BRASK_TIMEOUT_TICKS
                                : 0;
    }
    return 0;
  }
  return -1;
}

// Clears the first matching row and ignores the method, like the lookup. If nothing matches,
// nothing happens.
void U_BLUETOOTH_BRASK_vFreeCallback(const braskAddress* pBraskAddress, U32 u32MsgId, braskCallbackType eCallbackType) {
  if (pBraskAddress == nullptr) return;
  for (braskCallbackEntry& row : s_braskCallbackTable) {
    if (!s_bRowFree(&row) && s_bSameAddress(&row.sBraskAddress, pBraskAddress) && row.u32MsgId == u32MsgId &&
        row.eCallbackType == eCallbackType) {
      s_vFreeRow(&row);
      return;
    }
  }
}

// The address is ignored: the rows of all peers are cleared, and none of their callbacks is told.
int U_BLUETOOTH_BRASK_nClearAllCallbacks(braskAddress*) {
  for (braskCallbackEntry& row : s_braskCallbackTable) s_vFreeRow(&row);
  return 0;
}

// Copies the row even when it is free; the return value tells whether it is in use. For a bad
// index or a null target nothing is written.
BOOLEAN U_BLUETOOTH_BRASK_bGetCallbackRow(int i, braskCallbackEntry* pEntry) {
  if (i < 0 || i >= BRASK_CALLBACK_ROWS || pEntry == nullptr) return FALSE;
  *pEntry = s_braskCallbackTable[i];
  return !s_bRowFree(&s_braskCallbackTable[i]);
}

void U_BLUETOOTH_BRASK_vTimerTick(void) {
  for (braskCallbackEntry& row : s_braskCallbackTable) {
    if (s_bRowFree(&row) || row.u32TimeoutTicks == 0) continue;
    // A row set to 2 goes to 1 on the first tick and fires on the second. At 0 it is skipped from
    // then on, so each arming reports at most once; the row itself stays in the table.
    if (--row.u32TimeoutTicks != 0 || row.pfCallback == nullptr) continue;
    // The arguments are copied first because the callback may free this row or register a new
    // request in it while it runs.
    braskAddress addr = row.sBraskAddress;
    const U32 id = row.u32MsgId;
    const braskMethod method = row.eBraskMethod;
    void* param = row.pParam;
    const braskMsgType k = braskMsgRsp;
    const braskResultCode r = braskResultTimeout;
    // The table stores callbacks as void pointers, so the type tag alone decides the signature
    // used for the call. A function registered under the wrong type would be called with the wrong
    // arguments.
    switch (row.eCallbackType) {
      case braskCallbackTypeResult:
        ((braskResultCallback)row.pfCallback)(&addr, id, k, method, r, param);
        break;
      case braskCallbackTypeMode:
        ((braskModeCallback)row.pfCallback)(&addr, id, k, method, r, braskModeUnknown, param);
        break;
      // A timeout looks like an ordinary response with the timeout result and unknown states, so
      // the callback has to check the result before it uses them.
      case braskCallbackTypeState:
        ((braskStateCallback)row.pfCallback)(&addr, id, k, method, r, braskStateUnknown, braskStateUnknown, param);
        break;
      case braskCallbackTypeDepth:
        ((braskDepthCallback)row.pfCallback)(&addr, id, k, method, r, 0, 0, param);
        break;
      case braskCallbackTypeLeds:
        ((braskLedsCallback)row.pfCallback)(&addr, id, k, method, r, braskLedUnknown, braskIntensityUnknown,
                                            braskIntensityUnknown, param);
        break;
      case braskCallbackTypeAccessoryPower:
        ((braskAccessoryPowerCallback)row.pfCallback)(&addr, id, k, method, r, braskPowerUnknown, braskPowerUnknown, param);
        break;
      // The null pointer and empty texts stand for details that did not arrive; the callback must
      // look at the result before following the pointer.
      case braskCallbackTypeDeviceInfo:
        ((braskDeviceInfoCallback)row.pfCallback)(&addr, id, k, method, r, nullptr, braskPeerTypeUnknown, "", "", 0, 0,
                                                  FALSE, braskDesignationUnknown, param);
        break;
      default:  // software update and authentication requests are not reported
        break;
    }
  }
}
