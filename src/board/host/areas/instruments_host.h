// The host calls of the instruments' in-line test that no other host module makes for it: the
// sub-millisecond sleep, the kernel's version text, the raw ICMP socket of the ping check, the
// process id, the Bluetooth RFCOMM stream and RSSI reading, and the SD card test's file number.
// Tests put scripted stand-ins in their place through INSTHOST_vSetHooks.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "base/types.h"

// Sleeps below a millisecond.
void INSTHOST_vSleepUs(U32 u32Us);
// The kernel's version text (uname's version field); FALSE when it cannot be read.
BOOLEAN INSTHOST_bKernelVersion(char* pcOut, size_t nSize);
// A datagram socket for interface queries (-1 failed) and the close of any descriptor here.
int INSTHOST_iDatagramSocket(void);
void INSTHOST_vClose(int fd);
// The raw ICMP socket: open (-1 failed), send to an IPv4 address (network order), wait up to
// u32Ms for data (1 ready, 0 none, -1 error), receive, close; and the process id.
int INSTHOST_iIcmpOpen(void);
ssize_t INSTHOST_IcmpSend(int fd, const void* pvData, size_t nSize, U32 u32Address);
int INSTHOST_iIcmpWait(int fd, U32 u32Ms);
ssize_t INSTHOST_IcmpReceive(int fd, void* pvData, size_t nSize);
void INSTHOST_vIcmpClose(int fd);
U32 INSTHOST_u32ProcessId(void);
// Bluetooth: an RFCOMM stream on channel 1 (-1 failed), its reads and writes, its close, and
// one RSSI reading of the link to the address (FALSE: the reading failed).
int INSTHOST_iBtConnect(const U8 au8Address[6]);
ssize_t INSTHOST_BtWrite(int fd, const void* pvData, size_t nSize);
ssize_t INSTHOST_BtRead(int fd, void* pvData, size_t nSize);
void INSTHOST_vBtClose(int fd);
BOOLEAN INSTHOST_bBtReadRssi(const U8 au8Address[6], S32* ps32Rssi);
// The SD card test's file number.
int INSTHOST_iRandom(void);

// Stand-ins for the calls above (tests, fuzz targets); the set is copied; nullptr, or a null
// member, means the real call.
struct INSTHOST_HOOKS {
  void (*vSleepUs)(U32 u32Us);
  BOOLEAN (*bKernelVersion)(char* pcOut, size_t nSize);
  int (*iIcmpOpen)(void);
  ssize_t (*IcmpSend)(int fd, const void* pvData, size_t nSize, U32 u32Address);
  int (*iIcmpWait)(int fd, U32 u32Ms);
  ssize_t (*IcmpReceive)(int fd, void* pvData, size_t nSize);
  void (*vIcmpClose)(int fd);
  U32 (*u32ProcessId)(void);
  int (*iBtConnect)(const U8 au8Address[6]);
  ssize_t (*BtWrite)(int fd, const void* pvData, size_t nSize);
  ssize_t (*BtRead)(int fd, void* pvData, size_t nSize);
  void (*vBtClose)(int fd);
  BOOLEAN (*bBtReadRssi)(const U8 au8Address[6], S32* ps32Rssi);
  int (*iRandom)(void);
};
void INSTHOST_vSetHooks(const INSTHOST_HOOKS* pHooks);
// The stand-ins in force (all null: the real calls).
const INSTHOST_HOOKS& INSTHOST_Hooks(void);
