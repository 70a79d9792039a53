// The values of the phone-accessory identification parameters: names, model, serial number,
// versions, message ids, power data, the supported external-accessory protocol and the Bluetooth
// transport component with the unit's own Bluetooth address. Texts and blocks live in static
// buffers rebuilt at every call; the byte-valued ones return their length through pnLength.
#pragma once

#include "base/types.h"
#include "board/devices/model.h"

MODEL_TYPE U_MISC_BLUETOOTH_eFetchModelNumber(void);
const char* U_MISC_BLUETOOTH_pcFetchUnitName(void);
const char* U_MISC_BLUETOOTH_pcFetchModelName(void);
const char* U_MISC_BLUETOOTH_pcFetchManufacturerName(void);
const char* U_MISC_BLUETOOTH_pcFetchSerialNumber(void);
const char* U_MISC_BLUETOOTH_pcFetchFirmwareVersion(void);
const char* U_MISC_BLUETOOTH_pcFetchHardwareVersion(void);
const U8* U_MISC_BLUETOOTH_pu8FetchExternalAccessoryMessageIDs(int* pnLength);
const U8* U_MISC_BLUETOOTH_pu8FetchDeviceMessageIDs(int* pnLength);
const U8* U_MISC_BLUETOOTH_pu8FetchPowerProvidingCapability(int* pnLength);
const U8* U_MISC_BLUETOOTH_pu8MaximumCurrentDrawnFromDevice(int* pnLength);
const U8* U_MISC_BLUETOOTH_pu8SupportedExternalAccessoryProtocol(int* pnLength);
const char* U_MISC_BLUETOOTH_pcFetchCurrentLanguage(void);
const char* U_MISC_BLUETOOTH_pcFetchSupportedLanguages(void);
const U8* U_MISC_BLUETOOTH_pu8BluetoothTransportComponent(int* pnLength);
// The unit's Bluetooth address, most significant byte first; FALSE (and six zero bytes) when no
// device answered with one.
BOOLEAN U_MISC_BLUETOOTH_bFetchMyBluetoothMACAddress(U8* pu8Address);
