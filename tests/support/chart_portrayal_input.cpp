#include "support/chart_portrayal_input.h"

#include <algorithm>

std::string TEST_PortrayalInput(const TEST_PortrayalControl& c, const std::vector<U8>& chart) {
  const size_t g = std::min(c.groups.size(), TEST_PORTRAYAL_MAX_LIST);
  const size_t l = std::min(c.layers.size(), TEST_PORTRAYAL_MAX_LIST);
  std::string out = {static_cast<char>(c.power), static_cast<char>(c.rotation), static_cast<char>(c.flags),
                     static_cast<char>(c.safety), static_cast<char>(g), static_cast<char>(l)};
  out.append(c.groups.begin(), c.groups.begin() + static_cast<long>(g));
  out.append(c.layers.begin(), c.layers.begin() + static_cast<long>(l));
  out.append(chart.begin(), chart.end());
  return out;
}
