// Page references: the input is a base URL, a zero byte and a reference. Resolution, the
// unit-path mapping both ways and the card-root check run over them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pilotbook/pb_url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  const size_t cut = in.find('\0');
  const std::string base = in.substr(0, cut);
  const std::string ref = cut == std::string::npos ? std::string() : in.substr(cut + 1);
  const char* r = ref.c_str();
  for (int wanted : {PARSE_ALL, PARSE_PATH | PARSE_PUNCTUATION, PARSE_ACCESS | PARSE_HOST})
    std::free(HTParse(r, base.c_str(), wanted));
  std::free(HTParse(r, nullptr, PARSE_ALL));
  (void)HTURL_isAbsolute(r);
  char* local = HTWWWToLocal(r, base.c_str());
  if (local != nullptr) {
    (void)PB_URL_bOnCard(local);
    char* back = HTLocalToWWW(local);
    if (back != nullptr) {
      char* again = HTWWWToLocal(back, nullptr);
      if (again == nullptr || std::strcmp(again, local) != 0) std::abort();  // the mapping is lossless
      std::free(again);
    }
    std::free(back);
  }
  std::free(local);
  return 0;
}
