// Page references: the input is a base URL, a zero byte and a reference. Resolution, the
// unit-path mapping both ways, the card-root check, the browser's URL for a slot and the load
// rule run over them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/service/h_memory.h"
#include "pilotbook/pb_url.h"
#include "pilotbook/t_html.h"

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
  // The browser's URL for a slot, and the load rule over the reference.
  char* made = T_HTML_psMakeURL("file", nullptr, 2 + static_cast<S32>(size & 1), r);
  if (made != nullptr) {
    char* again = HTWWWToLocal(made, nullptr);
    std::free(again);
    H_MEMORY_vFree(made);
  }
  char rule[T_HTML_URL_SIZE];
  if (T_HTML_bNormaliseURL(r, rule, sizeof rule) && std::strlen(rule) > std::strlen(r)) std::abort();
  return 0;
}
