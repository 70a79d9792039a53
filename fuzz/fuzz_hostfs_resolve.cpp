// Any byte string, taken as a unit path (up to its first zero byte), resolves to a path inside
// the board folder or is refused; a result is never cut to fit the buffer.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board/host/hostfs.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string unitPath(reinterpret_cast<const char*>(data), size);
  unitPath.resize(strlen(unitPath.c_str()));

  std::vector<char> out(PATH_MAX);
  errno = 0;
  if (!HOSTFS_bResolve(unitPath.c_str(), out.data(), out.size())) {
    Check(out[0] == '\0');
    Check(errno == ENAMETOOLONG || (errno == ENOENT && unitPath.empty()));
    return 0;
  }
  std::string result(out.data());
  std::string root = HOSTFS_pcBoardRoot();
  if (root == "/") root.clear();
  Check(result.size() < PATH_MAX);
  Check(result.compare(0, root.size(), root) == 0);
  // What follows the board folder: nothing, or "/" and components that are neither empty,
  // "." nor "..", with perhaps one trailing "/".
  std::string inside = result.substr(root.size());
  Check(inside.empty() || inside[0] == '/');
  if (inside.size() > 1 && inside.back() == '/') inside.pop_back();
  size_t at = 0;
  while (at < inside.size() && inside != "/") {
    size_t next = inside.find('/', at + 1);
    std::string component = inside.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    Check(!component.empty() && component != "." && component != "..");
    if (next == std::string::npos) break;
    at = next;
  }
  // Exactly the room it needs fits; one byte less is refused, never cut.
  std::vector<char> exact(result.size() + 1);
  Check(HOSTFS_bResolve(unitPath.c_str(), exact.data(), exact.size()) && result == exact.data());
  std::vector<char> small(result.size());
  errno = 0;
  Check(!HOSTFS_bResolve(unitPath.c_str(), small.data(), small.size()) && errno == ENAMETOOLONG);
  return 0;
}
