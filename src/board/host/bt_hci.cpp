// The host's stand-in for the Bluetooth HCI calls (see bt_hci.h).
#include "board/host/bt_hci.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kSocket = 0x7B700;  // descriptors of the stand-in (never real files)
constexpr int kDevice = 0x7B701;

// TOLVIN_BT_ADDR as six bytes, least significant first.
BOOLEAN s_bSetting(U8 out[6]) {
  const char* text = getenv("TOLVIN_BT_ADDR");
  if (text == nullptr || strlen(text) != 17) return FALSE;
  unsigned b[6];
  char tail;
  // Exactly 6 conversions are wanted: a seventh means that text follows the last byte.
  if (sscanf(text, "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &tail) != 6) return FALSE;
  // "AA:BB:CC:DD:EE:FF" gives out[0] = 0xFF and out[5] = 0xAA.
  for (int i = 0; i < 6; i++) out[i] = (U8)b[5 - i];
  return TRUE;
}

int HostSocket(void) {
  U8 addr[6];
  // Checked here so that a missing address already fails the first step, before any device is
  // listed.
  if (!s_bSetting(addr)) {
    errno = EAFNOSUPPORT;
    return -1;
  }
  return kSocket;
}

int HostGetDevList(int sock, U16* ids, int nMax) {
  if (sock != kSocket || ids == nullptr || nMax < 1) {
    errno = EBADF;
    return -1;
  }
  ids[0] = 0;
  return 1;
}

int HostGetDevInfo(int sock, U16 id, BT_HCI_DEV_INFO* info) {
  if (sock != kSocket || id != 0 || info == nullptr) {
    errno = ENODEV;
    return -1;
  }
  memset(info, 0, sizeof *info);
  info->u16DevId = 0;
  info->u32Flags = BT_HCI_FLAG_RAW;
  return 0;
}

int HostOpenDev(U16 id) {
  if (id != 0) {
    errno = ENODEV;
    return -1;
  }
  return kDevice;
}

int HostReadBdAddr(int dd, U8 out[6], int) {
  // The setting is read again at this point, so one removed since the socket was opened fails with
  // EIO.
  if (dd != kDevice || !s_bSetting(out)) {
    errno = EIO;
    return -1;
  }
  return 0;
}

// The descriptors are made-up numbers, so there is nothing to release.
void HostClose(int) {}

// Filled by position: the order must match the members of BT_HCI_SEAMS.
const BT_HCI_SEAMS s_host = {HostSocket, HostGetDevList, HostGetDevInfo, HostOpenDev, HostReadBdAddr, HostClose};
const BT_HCI_SEAMS* s_pSeams = &s_host;

}  // namespace

const BT_HCI_SEAMS* BT_HCI_psSeams(void) { return s_pSeams; }
// Only the pointer is kept, so a replacement table must stay alive until it is replaced.
void BT_HCI_vSetSeams(const BT_HCI_SEAMS* pSeams) { s_pSeams = pSeams != nullptr ? pSeams : &s_host; }
