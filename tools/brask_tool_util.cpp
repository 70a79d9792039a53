// Helpers the anchor tools share (see brask_tool_util.h).
#include "brask_tool_util.h"

#include <cstdlib>
#include <cstring>

namespace {

// Succeeds only when the whole text is a decimal number. strtoll stops at the first character it
// can't use, so "12" ends on the terminator and passes, while "12x" stops at the x and fails. The
// empty check is needed because strtoll would leave end on the terminator there too, and the text
// would pass as 0.
bool Number(const std::string& v, long long* out) {
  if (v.empty()) return false;
  char* end = nullptr;
  *out = strtoll(v.c_str(), &end, 10);
  return *end == '\0';
}

}  // namespace

// Looks up the bit of the name, converts the value according to that bit, and sets the bit in the
// mask last. Every refusal returns before that step, so a failed call never marks a parameter as
// present.
bool BRASK_TOOL_bSetParam(braskParams* p, const std::string& name, const std::string& value) {
  const U32 bit = U_BLUETOOTH_BRASK_u32ParamBit(name.c_str());
  if (bit == 0) return false;
  long long n = 0;
  int e = 0;
  switch (bit) {
    case braskParamMaskEnable:
    case braskParamMaskConnected: {
      if (value != "true" && value != "false") return false;
      (bit == braskParamMaskEnable ? p->bEnable : p->bConnected) = value == "true";
      break;
    }
    case braskParamMaskLeftDepth: if (!Number(value, &n)) return false; p->nLeftDepth = (int)n; break;
    case braskParamMaskRightDepth: if (!Number(value, &n)) return false; p->nRightDepth = (int)n; break;
    case braskParamMaskNumBytes: if (!Number(value, &n)) return false; p->nNumBytes = (int)n; break;
    case braskParamMaskVersion: if (!Number(value, &n)) return false; p->nVersion = (int)n; break;
    case braskParamMaskBattery: if (!Number(value, &n)) return false; p->nBattery = (int)n; break;
    case braskParamMaskPort: if (!Number(value, &n)) return false; p->nPort = (int)n; break;
    case braskParamMaskEncryptionKey: if (!Number(value, &n)) return false; p->nKey = (int)n; break;
    case braskParamMaskData: {
      char* end = nullptr;
      p->u64AuthData = strtoull(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0') return false;
      break;
    }
    case braskParamMaskDeviceName:
      // snprintf cuts a longer name to the size of the array and still ends it with a terminator.
      snprintf(p->cDeviceName, sizeof p->cDeviceName, "%s", value.c_str());
      break;
    case braskParamMaskSerialNumber:
      snprintf(p->cSerialNumber, sizeof p->cSerialNumber, "%s", value.c_str());
      break;
    case braskParamMaskMacAddress: {
      unsigned b[6];
      if (sscanf(value.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6) return false;
      // The address is stored in reverse of its text order: "01:02:03:04:05:06" becomes {0x06,
      // 0x05, 0x04, 0x03, 0x02, 0x01}.
      p->tBdMacAddress = BD_ADDR_t{(U8)b[5], (U8)b[4], (U8)b[3], (U8)b[2], (U8)b[1], (U8)b[0]};
      break;
    }
    // The remaining parameters hold enum values and differ only in name table and target field.
    // The rows hold pointers into *p, so they are built on each call.
    default: {
      struct {
        U32 bit;
        braskNames table;
        int* field;
      } const rows[] = {
          {braskParamMaskAccessoryPower, braskNamesPower, (int*)&p->eAccessoryPower},
          {braskParamMaskLeftAccessoryPower, braskNamesPower, (int*)&p->eLeftAccessoryPower},
          {braskParamMaskRightAccessoryPower, braskNamesPower, (int*)&p->eRightAccessoryPower},
          {braskParamMaskMode, braskNamesMode, (int*)&p->eMode},
          {braskParamMaskTarget, braskNamesTarget, (int*)&p->eTarget},
          {braskParamMaskDesignation, braskNamesDesignation, (int*)&p->eDesignation},
          {braskParamMaskLeftState, braskNamesState, (int*)&p->eLeftState},
          {braskParamMaskRightState, braskNamesState, (int*)&p->eRightState},
          {braskParamMaskLedType, braskNamesLed, (int*)&p->eLedType},
          {braskParamMaskLedIntensity, braskNamesIntensity, (int*)&p->eLedIntensity},
          {braskParamMaskPanelIntensity, braskNamesIntensity, (int*)&p->ePanelIntensity},
          {braskParamMaskPeerType, braskNamesPeer, (int*)&p->ePeerType},
          {braskParamMaskPairingEvent, braskNamesPairing, (int*)&p->ePairingEvent},
      };
      // Stays false when the name has a bit but no row here, and the call then refuses the
      // parameter.
      bool found = false;
      for (const auto& r : rows) {
        if (r.bit != bit) continue;
        if (!U_BLUETOOTH_BRASK_bValue(r.table, value.c_str(), &e)) {
          // The unknown name is written as it is (-1).
          if (value != U_BLUETOOTH_BRASK_pcName(r.table, -1)) return false;
          e = -1;
        }
        *r.field = e;
        found = true;
      }
      if (!found) return false;
    }
  }
  p->eBraskParamMask |= (S32)bit;
  return true;
}

std::string BRASK_TOOL_Params(const braskParams* p) {
  std::string out;
  for (U32 bit : g_braskParamComposeOrder) {
    // Parameters outside the mask are skipped, so a field left at its zeroed value isn't printed
    // as if it had been received.
    if (((U32)p->eBraskParamMask & bit) == 0) continue;
    char text[64];
    // A negative result means there is no text to show, and the parameter is left out without
    // ending the list.
    if (U_BLUETOOTH_BRASK_nFormatParam(p, bit, text, sizeof text) < 0) continue;
    // The space goes in front of each item but the first, so the result has none at either end.
    if (!out.empty()) out += ' ';
    out += std::string(U_BLUETOOTH_BRASK_pcParamName(bit)) + "=" + text;
  }
  return out;
}

std::string BRASK_TOOL_Summary(const braskMessage* m) {
  // The first name is turned into a std::string because two plain C strings can't be joined with
  // +.
  return std::string(U_BLUETOOTH_BRASK_pcName(braskNamesMethod, m->eBraskMethod)) + " " +
         U_BLUETOOTH_BRASK_pcName(braskNamesMsg, m->eMsgType) + " " +
         U_BLUETOOTH_BRASK_pcName(braskNamesResult, m->eBraskResult);
}
