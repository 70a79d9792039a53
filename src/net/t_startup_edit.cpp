/*
 * Formats database items as IPv4 or MAC text in the caller's buffer, reading the item afresh on
 * each call.
 */
#include "net/t_startup_edit.h"

#include <cstdio>

namespace {

U32 s_u32Item(FOURCHARID fcid) {
  U32 u32Value = 0;
  H_DATABASE_bFetchU32(fcid, &u32Value, nullptr, nullptr);
  return u32Value;
}

}  // namespace

void T_STARTUP_EDIT_vFormatAddress(FOURCHARID fcid, char* sAddress) {
  U32 v = s_u32Item(fcid);
  std::snprintf(sAddress, 16, "%03u.%03u.%03u.%03u", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

void T_STARTUP_EDIT_vFormatAddressLinux(FOURCHARID fcid, char* sAddress) {
  U32 v = s_u32Item(fcid);
  std::snprintf(sAddress, 16, "%u.%u.%u.%u", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

void T_STARTUP_EDIT_vFormatMACAddress(char* sAddress) {
  U32 v = s_u32Item(FCID("SMAC"));
  // Seventeen characters and the terminator need 18 bytes.
  std::snprintf(sAddress, 18, "%02x:%02x:%02x:%02x:%02x:%02x", ETH_MAC_PREFIX[0], ETH_MAC_PREFIX[1], ETH_MAC_PREFIX[2],
                (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}
