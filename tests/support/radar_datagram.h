// The datagrams the radar servers send without a message header (the pulse scanner's frames,
// the CHIRP scanner's and adaptor's messages), as a double of U_GMSG_bSendUdpMsgNoReply is
// given them.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "base/types.h"
#include "core/net/gmsg.h"
#include "core/net/u_gmsg.h"

struct RADAR_DATAGRAM {
  U32 address;  // in send order
  U16 port;
  std::vector<U8> bytes;
};

// The datagram, checked to come from the mailbox expected without a message id or type.
inline RADAR_DATAGRAM TEST_RadarDatagram(MBOX expected, MBOX mbox, const GMSG_ADDRESS* pDst, GMSG_ID_TYPE eId,
                                         const G_DATA_TYPE* pType, const void* pData, U32 u32Len) {
  EXPECT_EQ(mbox, expected);
  EXPECT_EQ(eId, static_cast<GMSG_ID_TYPE>(0));
  EXPECT_EQ(pType, nullptr);
  const U8* p = static_cast<const U8*>(pData);
  return {pDst->uAddr.Socket.u32Address, static_cast<U16>(pDst->uAddr.Socket.u32Port), std::vector<U8>(p, p + u32Len)};
}
