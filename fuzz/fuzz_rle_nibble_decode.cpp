// The nibble run-length decoder on arbitrary bytes: the first two bytes (little-endian) ask for
// a number of values (at most 4096), the rest is the code. The decoder may read at most 1 + 4 x
// values nibbles, so the code is handed over in a block of exactly that many nibbles (zeros after
// a shorter input): a read beyond it is an address-sanitizer error, and after every value the
// cursor must lie within the nibbles that the values so far allow. Every value is 0-15, and the
// whole-buffer decompressor gives the same values. Codes that the compressor writes for the
// decoded bytes must verify and decode to them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/image/u_rle_nibble.h"

namespace {

constexpr size_t kMaxValues = 4096;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Nibbles the cursor has consumed since the start of the block.
size_t Consumed(const NIBBLE_RLE_STATE& state, const U8* start) {
  return 2 * static_cast<size_t>(state.pu8Data - start) + (state.bHighNibble ? 0 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t values = (data[0] | (static_cast<size_t>(data[1]) << 8)) % (kMaxValues + 1);
  values &= ~static_cast<size_t>(1);  // whole bytes for the decompressor
  const uint8_t* code = data + 2;
  size_t codeSize = size - 2;
  if (codeSize == 0) return 0;

  // Room for the most the decoder may read: 1 + 4 x values nibbles, at least the input.
  size_t blockBytes = (1 + 4 * values + 1) / 2;
  std::vector<U8> block(blockBytes > codeSize ? blockBytes : codeSize, 0);
  memcpy(block.data(), code, codeSize);
  block.resize(blockBytes > 0 ? blockBytes : 1);  // exactly the bound (the input may be longer)
  block.shrink_to_fit();

  NIBBLE_RLE_STATE state;
  U_RLE_NIBBLE_vInit(&state, block.data());
  std::vector<U8> decoded;
  for (size_t i = 0; i < values; i++) {
    U8 v = U_RLE_NIBBLE_u8GetNext(&state);
    Check(v < 16);
    Check(Consumed(state, block.data()) <= 1 + 4 * (i + 1));
    decoded.push_back(v);
  }

  std::vector<U8> bytes(values / 2, 0);
  U_RLE_NIBBLE_vDecompress(bytes.data(), block.data(), static_cast<int>(bytes.size()));
  for (size_t i = 0; i < bytes.size(); i++) {
    Check(bytes[i] == ((decoded[2 * i] << 4) | decoded[2 * i + 1]));
  }

  // The compressor on the decoded bytes: a code no longer than its input that verifies.
  if (!bytes.empty()) {
    std::vector<U8> again(bytes.size(), 0);
    int n = U_RLE_NIBBLE_nCompress(bytes.data(), again.data(), static_cast<int>(bytes.size()));
    Check(n == -1 || (n >= 1 && static_cast<size_t>(n) < bytes.size() + 1));
    if (n > 0) {
      again.resize(static_cast<size_t>(n));
      again.shrink_to_fit();
      Check(U_RLE_NIBBLE_bVerify(bytes.data(), again.data(), static_cast<int>(bytes.size())));
    }
  }
  return 0;
}
