// The phone-accessory identification fields (see u_misc_bluetooth.h).
#include "accessories/u_misc_bluetooth.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/host/bt_hci.h"
#include "board/util/version.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"

namespace {

// The reverse-domain name of the maker's phone application (20 characters).
const char s_acProtocolName[] = "com.quarren.shallows";
// The length 25 written in U_MISC_BLUETOOTH_pu8SupportedExternalAccessoryProtocol is 4 header
// bytes plus these 21; a name of another length needs that number changed too.
static_assert(sizeof s_acProtocolName == 21, "the protocol name is 20 characters and a zero byte");

const U8 s_au8MessageIds[4] = {0xEA, 0x00, 0xEA, 0x01};
const U8 s_au8PowerProviding[1] = {0};
const U8 s_au8MaximumCurrent[2] = {0x00, 0x00};

// The finished protocol block takes 35 bytes and the transport block 34, so both fit; a longer
// name or added parameter must stay within 48.
U8 s_au8Protocol[48];
U8 s_au8Transport[48];
char s_acSerialNumber[15];
char s_acHardwareVersion[10];

// Writes a parameter header, length and id with the high byte first, and returns its size so that
// the caller can step on. The length includes these 4 bytes: a one-byte value has length 5.
int s_nParam(U8* out, U16 length, U16 id) {
  out[0] = (U8)(length >> 8);
  out[1] = (U8)length;
  out[2] = (U8)(id >> 8);
  out[3] = (U8)id;
  return 4;
}

// The address of the last device examined, least significant byte first; FALSE when none was read.
BOOLEAN s_bReadAddress(U8 address[6]) {
  memset(address, 0, 6);
  BOOLEAN bRead = FALSE;
  const BT_HCI_SEAMS* hci = BT_HCI_psSeams();
  const int sock = hci->pfSocket();
  if (sock < 0) {
    log_me("PMP - Can't open HCI socket.");
    return FALSE;
  }
  // The device list of 16 devices (two bytes of count and eight per device: 130 bytes).
  U16* ids = static_cast<U16*>(malloc(BT_HCI_MAX_DEV * sizeof(U16) + 98));
  if (ids == nullptr) {
    log_me("PMP - Can't allocate memory");
  } else {
    const int count = hci->pfGetDevList(sock, ids, BT_HCI_MAX_DEV);
    if (count < 0) log_me("PMP - Can't get device list");
    for (int i = 0; i < count && i < BT_HCI_MAX_DEV; i++) {
      BT_HCI_DEV_INFO info;
      memset(&info, 0, sizeof info);
      // Each device starts afresh, so the result of an earlier one does not survive: if the last
      // device fails, the function returns FALSE even when one before it had an address.
      bRead = FALSE;
      memset(address, 0, 6);
      if (hci->pfGetDevInfo(sock, ids[i], &info) != 0) continue;
      static const U8 zero[6] = {0, 0, 0, 0, 0, 0};
      // A raw device may list no address yet, so it is opened and asked directly. A failed read
      // leaves zeros, which count as no address below.
      if ((info.u32Flags & BT_HCI_FLAG_RAW) && memcmp(info.au8BdAddr, zero, 6) == 0) {
        const int dd = hci->pfOpenDev(ids[i]);
        if (dd >= 0) {
          if (hci->pfReadBdAddr(dd, info.au8BdAddr, 1000) != 0) memset(info.au8BdAddr, 0, 6);
          hci->pfClose(dd);
        }
      }
      memcpy(address, info.au8BdAddr, 6);
      bRead = memcmp(address, zero, 6) != 0;
    }
    free(ids);
  }
  hci->pfClose(sock);
  return bRead;
}

// An item that cannot be fetched yields dflt; present lets the caller tell that apart from a
// stored value equal to dflt.
U32 s_u32Item(const char (&id)[5], U32 dflt, BOOLEAN* present = nullptr) {
  U32 v = dflt;
  const BOOLEAN ok = H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  if (present != nullptr) *present = ok;
  return ok ? v : dflt;
}

}  // namespace

MODEL_TYPE U_MISC_BLUETOOTH_eFetchModelNumber(void) { return s_u32Item("SMDL", MODEL_DEFAULT); }
const char* U_MISC_BLUETOOTH_pcFetchUnitName(void) { return MODEL_pcFetchModelText(U_MISC_BLUETOOTH_eFetchModelNumber()); }
const char* U_MISC_BLUETOOTH_pcFetchModelName(void) { return MODEL_pcFetchModelText(U_MISC_BLUETOOTH_eFetchModelNumber()); }
const char* U_MISC_BLUETOOTH_pcFetchManufacturerName(void) { return "Quarren Shallows"; }

// Joins three items padded with zeros to 5, 2 and 4 digits: 123, 4 and 56 give "00123040056". A
// missing item counts as 0.
const char* U_MISC_BLUETOOTH_pcFetchSerialNumber(void) {
  // Wider values are cut to the buffer's 14 characters.
  snprintf(s_acSerialNumber, sizeof s_acSerialNumber, "%05d%02d%04d", (int)s_u32Item("SEDU", 0), (int)s_u32Item("SEIU", 0),
           (int)s_u32Item("SENU", 0));
  return s_acSerialNumber;
}

const char* U_MISC_BLUETOOTH_pcFetchFirmwareVersion(void) {
  return reinterpret_cast<const char*>(VERSION_pversion_infoGetCurrentVersion()->version);
}

const char* U_MISC_BLUETOOTH_pcFetchHardwareVersion(void) {
  BOOLEAN present = FALSE;
  // A missing item and a stored 0 give different texts, hence the separate flag; any other
  // revision is printed as a decimal number, 7 as "7".
  const U32 rev = s_u32Item("CREV", 0, &present);
  if (!present) return "1.0";
  if (rev == 0) return "1.0.";
  snprintf(s_acHardwareVersion, sizeof s_acHardwareVersion, "%d", (int)rev);
  return s_acHardwareVersion;
}

const U8* U_MISC_BLUETOOTH_pu8FetchExternalAccessoryMessageIDs(int* pnLength) {
  // The list is reported as empty although the pointer is valid, so callers must go by the length.
  if (pnLength) *pnLength = 0;
  return s_au8MessageIds;
}
const U8* U_MISC_BLUETOOTH_pu8FetchDeviceMessageIDs(int* pnLength) {
  if (pnLength) *pnLength = 4;
  return s_au8MessageIds;
}
const U8* U_MISC_BLUETOOTH_pu8FetchPowerProvidingCapability(int* pnLength) {
  if (pnLength) *pnLength = 1;
  return s_au8PowerProviding;
}
const U8* U_MISC_BLUETOOTH_pu8MaximumCurrentDrawnFromDevice(int* pnLength) {
  if (pnLength) *pnLength = 2;
  return s_au8MaximumCurrent;
}

// Builds three parameters one after another: id 0 with the byte 1, id 1 with the protocol name and
// its zero byte, id 2 with the byte 0. Their lengths 5 + 25 + 5 give the 35 bytes reported.
const U8* U_MISC_BLUETOOTH_pu8SupportedExternalAccessoryProtocol(int* pnLength) {
  memset(s_au8Protocol, 0, sizeof s_au8Protocol);
  int n = s_nParam(s_au8Protocol, 5, 0);
  s_au8Protocol[n++] = 1;
  n += s_nParam(s_au8Protocol + n, 25, 1);
  memcpy(s_au8Protocol + n, s_acProtocolName, sizeof s_acProtocolName);
  n += (int)sizeof s_acProtocolName;
  n += s_nParam(s_au8Protocol + n, 5, 2);
  s_au8Protocol[n++] = 0;
  if (pnLength) *pnLength = n;
  return s_au8Protocol;
}

const char* U_MISC_BLUETOOTH_pcFetchCurrentLanguage(void) { return "en"; }
const char* U_MISC_BLUETOOTH_pcFetchSupportedLanguages(void) { return "en"; }

const U8* U_MISC_BLUETOOTH_pu8BluetoothTransportComponent(int* pnLength) {
  memset(s_au8Transport, 0, sizeof s_au8Transport);
  int n = s_nParam(s_au8Transport, 6, 0);
  s_au8Transport[n++] = 0;
  s_au8Transport[n++] = 0;
  // Length 14 is the header plus the nine letters of the name and its zero byte.
  n += s_nParam(s_au8Transport + n, 14, 1);
  memcpy(s_au8Transport + n, "Bluetooth", 10);
  n += 10;
  // This parameter has no value; its length of 4 is the header alone.
  n += s_nParam(s_au8Transport + n, 4, 2);
  n += s_nParam(s_au8Transport + n, 10, 3);
  U8 address[6];
  // The result can be ignored: on failure the address is filled with zeros, and the block keeps
  // its 34 bytes.
  U_MISC_BLUETOOTH_bFetchMyBluetoothMACAddress(address);
  memcpy(s_au8Transport + n, address, 6);
  n += 6;
  if (pnLength) *pnLength = n;
  return s_au8Transport;
}

BOOLEAN U_MISC_BLUETOOTH_bFetchMyBluetoothMACAddress(U8* pu8Address) {
  U8 lsbFirst[6];
  // The device delivers the lowest byte first, so the copy below runs backwards: lsbFirst[5]
  // becomes pu8Address[0]. With a null pointer only the return value tells whether an address was
  // found.
  const BOOLEAN ok = s_bReadAddress(lsbFirst);
  if (pu8Address != nullptr)
    for (int i = 0; i < 6; i++) pu8Address[i] = ok ? lsbFirst[5 - i] : 0;
  return ok;
}
