// The pilot-book browser's client calls.

#include "pilotbook/t_html.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/service/h_memory.h"

namespace {
constexpr S32 kDeviceMmc0 = 2;
constexpr S32 kDeviceMmc1 = 3;
}  // namespace

char* T_HTML_psMakeURL(const char* access, const char* host, S32 device, const char* path) {
  std::string url;
  if (access != nullptr) url += std::string(access) + "://";
  if (host != nullptr) url += host;
  if (device == kDeviceMmc0) url += "/mnt/mmc0/";
  else if (device == kDeviceMmc1) url += "/mnt/mmc1/";
  if (path != nullptr) url += path;
  if (url.size() >= T_HTML_URL_SIZE) {
    std::printf("pilot book: URL of %zu characters refused\n", url.size());
    return nullptr;
  }
  auto* block = static_cast<char*>(H_MEMORY_pvMallocNoWait(T_HTML_URL_SIZE));
  if (block == nullptr) return nullptr;
  std::memcpy(block, url.c_str(), url.size() + 1);
  return block;
}

BOOLEAN T_HTML_bNormaliseURL(const char* url, char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return FALSE;
  out[0] = '\0';
  if (url == nullptr) return FALSE;
  const size_t n = strnlen(url, outSize);
  if (n >= outSize) {
    std::printf("pilot book: URL longer than %zu characters refused\n", outSize - 1);
    return FALSE;
  }
  for (size_t i = 0; i <= n; ++i) out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
  char* ext = std::strstr(out, ".htm");
  if (ext != nullptr) std::memcpy(ext, ".pbp", 5);
  return TRUE;
}
