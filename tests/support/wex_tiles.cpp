/*
 * Finds each line start that begins a tile, then slices between neighbouring starts. Part 0 is
 * present even when empty, so tile i sits at index i + 1.
 */
#include "support/wex_tiles.h"

std::vector<std::string> TEST_WexTileParts(const std::string& out) {
  std::vector<size_t> starts;  // where each tile's lines begin
  for (size_t at = 0; at < out.size();) {
    if (out.compare(at, 6, "vtile ") == 0) starts.push_back(at);
    const size_t nl = out.find('\n', at);
    at = nl == std::string::npos ? out.size() : nl + 1;
  }
  std::vector<std::string> parts;
  parts.push_back(out.substr(0, starts.empty() ? out.size() : starts[0]));
  for (size_t i = 0; i < starts.size(); i++) {
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : out.size();
    parts.push_back(out.substr(starts[i], end - starts[i]));
  }
  return parts;
}
