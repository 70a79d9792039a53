/*
 * Links the tested unit's four seam functions to one line object through a file-level pointer, so
 * a single line can be live at a time. Traffic is synchronous: a put records the byte and runs the
 * callback, and the replies it feeds wait in rx_ for later gets. The functions after the class
 * build blocks and data for such replies.
 */
#include "support/xmodem_line.h"

#include <algorithm>

#include "board/board_seams.h"

namespace {

XmodemTestLine* s_line = nullptr;

ERC s_put(QUEUE queue, const void* element, U32 ticks) { return s_line->Put(queue, element, ticks); }
ERC s_get(QUEUE queue, void* element, U32 ticks) { return s_line->Get(queue, element, ticks); }
U64 s_now(void) { return s_line->nowMs; }
void s_pause(U32 ticks) {
  s_line->pauses.push_back(ticks);
  s_line->nowMs += ticks;
}

const BOARD_SEAMS s_seams = {s_put, s_get, s_now, s_pause};

}  // namespace

XmodemTestLine::XmodemTestLine() {
  s_line = this;
  BOARD_vSetSeams(&s_seams);
}

XmodemTestLine::~XmodemTestLine() {
  BOARD_vSetSeams(nullptr);
  s_line = nullptr;
}

void XmodemTestLine::Feed(const std::vector<U8>& bytes) { rx_.insert(rx_.end(), bytes.begin(), bytes.end()); }

ERC XmodemTestLine::Put(QUEUE queue, const void* element, U32 ticks) {
  // A stalled put spends its whole wait on the virtual clock; the byte is not recorded and the
  // callback does not run.
  if (bTxStalled) {
    nowMs += ticks;
    return -lsQUEUE_FULL;
  }
  U8 byte = *static_cast<const U8*>(element);
  sent.push_back(byte);
  txQueues.push_back(queue);
  if (onUnitByte) onUnitByte(byte);
  return lsSUCCESS;
}

ERC XmodemTestLine::Get(QUEUE queue, void* element, U32 ticks) {
  rxQueues.push_back(queue);
  if (rx_.empty()) {
    getWaits.push_back(ticks);
    nowMs += ticks;
    return -lsQUEUE_EMPTY;
  }
  // A receive-queue element: 16 bits, the byte in the low half.
  U16 value = rx_.front();
  rx_.pop_front();
  *static_cast<U16*>(element) = value;
  return lsSUCCESS;
}

U16 TEST_XMODEM_u16Crc(const std::vector<U8>& data) {
  U16 crc = 0;
  for (U8 byte : data) {
    // For a first byte 0x01 the register starts at 0x0100, seven shifts bring it to 0x8000, and
    // the eighth drops the top bit and leaves 0x1021.
    crc = static_cast<U16>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; bit++) {
      crc = (crc & 0x8000) != 0 ? static_cast<U16>((crc << 1) ^ 0x1021) : static_cast<U16>(crc << 1);
    }
  }
  return crc;
}

std::vector<U8> TEST_XMODEM_Block(U8 header, U8 number, const std::vector<U8>& data) {
  // Any header but 0x02 gives the short length: 3 data bytes then get 125 of fill, and the block
  // is 3 + 128 + 2 = 133 bytes.
  size_t length = header == 0x02 ? 1024 : 128;
  std::vector<U8> padded(data.begin(), data.begin() + static_cast<long>(std::min(length, data.size())));
  padded.resize(length, 0x1A);
  std::vector<U8> block = {header, number, static_cast<U8>(255 - number)};
  block.insert(block.end(), padded.begin(), padded.end());
  // The CRC covers the fill but not the three leading bytes.
  U16 crc = TEST_XMODEM_u16Crc(padded);
  block.push_back(static_cast<U8>(crc >> 8));
  block.push_back(static_cast<U8>(crc & 0xFF));
  return block;
}

std::vector<U8> TEST_XMODEM_Pattern(size_t count, U32 seed) {
  std::vector<U8> bytes(count);
  U32 state = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    state = state * 1103515245u + 12345u;
    // Bits 16 to 23 are taken because the low bits of such a generator repeat after short periods.
    byte = static_cast<U8>(state >> 16);
  }
  return bytes;
}
