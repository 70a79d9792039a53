// The seeds of fuzz_nav_overlay through its harness under the sanitizers: tracks with gaps,
// breadcrumbs and a date-line crossing, recorded tracks of 0, 1, 352 and 353 points (the last
// with a count beyond the record, a style and colour out of range and a name without its end),
// and item blocks of waypoints of two banks (icon 200, a 12-character name), routes of 3 and 60
// points (one naming a free slot) and vessels with numbers that are not numbers.
#include <gtest/gtest.h>

#include "support/nav_overlay_fuzz.h"

TEST(NavOverlayFuzzSeeds, EverySeedRunsToItsEnd) {
  NAV_OVERLAY_FUZZ_vSetUp();
  const std::vector<FuzzSeed> seeds = NAV_OVERLAY_FUZZ_Seeds();
  ASSERT_EQ(seeds.size(), 6u);
  for (const FuzzSeed& s : seeds) {
    SCOPED_TRACE(s.name);
    ASSERT_GE(s.bytes.size(), NAV_OVERLAY_FUZZ_CONTROL);
    NAV_OVERLAY_FUZZ_vRun(reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size());
    // Every prefix as well: short records are padded with zeros.
    for (size_t n = NAV_OVERLAY_FUZZ_CONTROL; n < s.bytes.size(); n += 997)
      NAV_OVERLAY_FUZZ_vRun(reinterpret_cast<const uint8_t*>(s.bytes.data()), n);
  }
}
