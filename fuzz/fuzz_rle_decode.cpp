// Byte run-length decoding of arbitrary streams: the first two bytes (little-endian) are the
// output capacity, the rest the encoded stream. The output buffer is exactly that large, so a
// write past it is caught; the decoder must answer -1 or a length within the capacity. Then
// the stream's bytes themselves are encoded and decoded again: they must come back whole, and
// the code must stay within the worst case of twice the input plus one.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/util/u_rle.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 65536) return 0;
  unsigned int capacity = static_cast<unsigned int>(data[0]) | static_cast<unsigned int>(data[1]) << 8;
  std::vector<unsigned char> stream(data + 2, data + size);
  std::vector<unsigned char> out(capacity);
  int decoded = U_RLE_Uncompress(stream.data(), out.data(), static_cast<unsigned int>(stream.size()), capacity);
  Check(decoded == -1 || (decoded >= 0 && static_cast<unsigned int>(decoded) <= capacity));

  std::vector<unsigned char> code(stream.size() * 2 + 1);
  int encoded = U_RLE_Compress(stream.data(), code.data(), static_cast<unsigned int>(stream.size()));
  Check(encoded >= 0 && static_cast<size_t>(encoded) <= code.size());
  Check(stream.empty() == (encoded == 0));
  code.resize(static_cast<size_t>(encoded));
  std::vector<unsigned char> back(stream.size());
  int length = U_RLE_Uncompress(code.data(), back.data(), static_cast<unsigned int>(code.size()),
                                static_cast<unsigned int>(back.size()));
  Check(length == static_cast<int>(stream.size()));
  Check(back == stream);
  return 0;
}
