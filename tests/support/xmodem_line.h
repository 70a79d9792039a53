// A serial line for XMODEM tests without threads or wall-clock time: it replaces the queues,
// clock and pause of u_xmodem (BOARD_vSetSeams). Bytes the unit puts are recorded and
// handed to the peer callback, which answers by feeding bytes; a get takes the next fed byte,
// or lets the virtual clock run for the whole wait and reports silence. Blocks are built here
// byte by byte with a bitwise CRC of our own, independent of the unit's table.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/types.h"

class XmodemTestLine {
 public:
  XmodemTestLine();   // installs itself
  ~XmodemTestLine();  // restores the real seams
  XmodemTestLine(const XmodemTestLine&) = delete;
  XmodemTestLine& operator=(const XmodemTestLine&) = delete;

  // Bytes the unit receives next, in order.
  void Feed(const std::vector<U8>& bytes);
  void Feed(U8 byte) { Feed(std::vector<U8>{byte}); }

  // Called with each byte the unit sends, after it was recorded.
  std::function<void(U8)> onUnitByte;

  std::vector<U8> sent;          // every byte the unit sent
  std::vector<QUEUE> txQueues;   // the queue of each sent byte
  std::vector<QUEUE> rxQueues;   // the queue of each get
  std::vector<U32> getWaits;     // the wait of each get that found nothing
  std::vector<U32> pauses;       // the pauses between attempts
  U64 nowMs = 0;                 // the virtual service clock
  bool bTxStalled = false;       // every put fails after its wait
  size_t pending() const { return rx_.size(); }

  // Internal: the seams.
  ERC Put(QUEUE queue, const void* element, U32 ticks);
  ERC Get(QUEUE queue, void* element, U32 ticks);

 private:
  std::deque<U8> rx_;
};

// CRC-16 of XMODEM (polynomial 0x1021, initial 0, no reflection), bit by bit.
U16 TEST_XMODEM_u16Crc(const std::vector<U8>& data);
// A block as it travels: header, number, 255 - number, the data padded with 0x1A to the block
// length (128 for SOH, 1024 for STX), CRC high, CRC low.
std::vector<U8> TEST_XMODEM_Block(U8 header, U8 number, const std::vector<U8>& data);
// A data pattern of count bytes from seed.
std::vector<U8> TEST_XMODEM_Pattern(size_t count, U32 seed);
