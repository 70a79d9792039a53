// The Bluetooth HCI calls the unit makes to learn its own Bluetooth address (a raw HCI socket,
// the device list, a device's information, opening a device and reading its address), as one
// seams table. The host has no Bluetooth controller: its implementation lists one raw device
// with an all-zero address whose read answers the address in TOLVIN_BT_ADDR
// ("AA:BB:CC:DD:EE:FF"); with the setting unset or malformed the socket fails with EAFNOSUPPORT.
#pragma once

#include "base/types.h"

enum { BT_HCI_MAX_DEV = 16 };
constexpr U32 BT_HCI_FLAG_RAW = 1u << 8;

typedef struct {
  U16 u16DevId;
  U32 u32Flags;
  U8 au8BdAddr[6];  // least significant byte first
} BT_HCI_DEV_INFO;

typedef struct {
  int (*pfSocket)(void);                                      // a raw HCI socket, or -1 (errno set)
  int (*pfGetDevList)(int sock, U16* pu16Ids, int nMax);      // devices listed, or -1
  int (*pfGetDevInfo)(int sock, U16 u16Id, BT_HCI_DEV_INFO*); // 0, or -1
  int (*pfOpenDev)(U16 u16Id);                                // a device descriptor, or -1
  int (*pfReadBdAddr)(int dd, U8 au8Out[6], int nTimeoutMs);  // 0 (least significant first), or -1
  void (*pfClose)(int fd);
} BT_HCI_SEAMS;

// The table in use (the host's unless replaced); null restores the host's.
const BT_HCI_SEAMS* BT_HCI_psSeams(void);
void BT_HCI_vSetSeams(const BT_HCI_SEAMS* pSeams);
