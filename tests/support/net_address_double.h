// The unit's interface as the networking tasks' address queries see it, without the host's own:
// "eth0" running and holding 10.0.0.2 while ready, down with no address otherwise. Put
// TEST_NET_bGetFlags and TEST_NET_bGetAddress into a NET_SEAMS table.
#pragma once

#include "base/types.h"

void TEST_NET_vSetAddressReady(BOOLEAN bReady);
// How often the interface's flags were asked since the last TEST_NET_vSetAddressReady.
U32 TEST_NET_u32FlagQueries(void);
BOOLEAN TEST_NET_bGetFlags(int fd, const char* pcUnitName, U32* pu32Flags);
BOOLEAN TEST_NET_bGetAddress(int fd, const char* pcUnitName, U32* pu32Address);
