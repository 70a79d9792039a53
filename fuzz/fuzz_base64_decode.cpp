// Base64 on arbitrary text: the input up to its first zero byte is a text (in a buffer of
// exactly its length + 1, so a read past the terminator is caught). Decoding must stay within
// the (length + 3) / 4 x 3 buffer; a text that passes BASE64_bIsBase64 must decode to the
// length its groups and padding give, and its bytes must survive encoding and decoding again.
// The input's raw bytes must survive an encode/decode round trip too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "board/util/base64.h"
#include "core/service/h_memory.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Decodes text; checks the length bound; returns the bytes.
std::vector<U8> Decode(const char* text) {
  size_t length = strlen(text);
  int decoded = -1;
  U8* bytes = BASE64_pu8Decode(text, &decoded);
  Check(bytes != nullptr);
  Check(decoded >= 0 && static_cast<size_t>(decoded) <= (length + 3) / 4 * 3);
  std::vector<U8> result(bytes, bytes + decoded);
  H_MEMORY_vFree(bytes);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  size_t length = strnlen(reinterpret_cast<const char*>(data), size);
  std::vector<char> text(data, data + length);
  text.push_back('\0');

  std::vector<U8> bytes = Decode(text.data());
  if (BASE64_bIsBase64(text.data())) {
    Check(length % 4 == 0);
    size_t padding = (length > 0 && text[length - 1] == '=') + (length > 1 && text[length - 2] == '=');
    Check(bytes.size() == length / 4 * 3 - padding);
    if (!bytes.empty()) {
      char* again = BASE64_pcEncode(bytes.data(), static_cast<int>(bytes.size()));
      Check(again != nullptr && strlen(again) == length);
      Check(BASE64_bIsBase64(again) == TRUE);
      Check(Decode(again) == bytes);
      H_MEMORY_vFree(again);
    }
  }

  if (size > 0) {
    char* encoded = BASE64_pcEncode(data, static_cast<int>(size));
    Check(encoded != nullptr && strlen(encoded) == (size + 2) / 3 * 4);
    Check(BASE64_bIsBase64(encoded) == TRUE);
    Check(Decode(encoded) == std::vector<U8>(data, data + size));
    H_MEMORY_vFree(encoded);
  }
  return 0;
}
