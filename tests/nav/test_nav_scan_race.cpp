// The waypoint declutter scan of the chart task against the navigation task's load of the store:
// the two run on their own threads here, as they do in the unit (a chart scale change rescans
// while the store is still loading at start). Every scan sees the store either before or after a
// load, never half of one, and under ThreadSanitizer the pair shows no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "core/store/h_database.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_scan.h"
#include "support/nav_doubles.h"

namespace {

WAYPOINT s_wp(S32 x, S32 y, const char* name) {
  WAYPOINT w = {};
  w.u8Status = NAV_KIND_SAVED;
  w.u8Icon = 3;
  w.u32DateTime = 100;
  w.pt = {x, y};
  std::strncpy(w.sName, name, sizeof w.sName);
  return w;
}

TEST(NavScanRace, DeclutterScansDuringStoreLoadsSeeAWholeStore) {
  NAV_DOUBLES_vFreshStore();
  H_DATABASE_bUpdateValueS32(FCID("SNCS"), 20, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("SNCL"), 20, P_NORMAL);
  // Two icons 1000 m apart overlap at level 20 (4 pixels); a third stands alone.
  WAYPOINT a = s_wp(0, 0, "A"), b = s_wp(1000, 0, "B"), c = s_wp(5000000, 5000000, "ALONE");
  const U16 ia = T_NAV_u16WaypointAdd(&a, TRUE, FALSE);
  const U16 ib = T_NAV_u16WaypointAdd(&b, TRUE, FALSE);
  const U16 ic = T_NAV_u16WaypointAdd(&c, TRUE, FALSE);
  ASSERT_NE(ic, NAV_NO_INDEX);
  NAV_DOUBLES_vRestart();  // the three come back from their files
  T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
  const S32* right = T_NAV_TWR_pGetDeclutterWaypointTable(FALSE);
  const S32* left = T_NAV_TWR_pGetDeclutterWaypointTable(TRUE);
  ASSERT_EQ(right[ia], NAV_DECLUTTER_OVERLAP);
  ASSERT_EQ(right[ib], NAV_DECLUTTER_OVERLAP);
  ASSERT_EQ(right[ic], NAV_DECLUTTER_FREE);

  constexpr int LOADS = 40;
  std::atomic<bool> loading{true};
  int scans = 0, torn = 0;
  std::thread chart([&] {
    // The scan thread is the only writer of the tables: what it reads back after a scan is
    // that scan's result (or the one before, when the scan stood aside for a load).
    while (loading.load()) {
      T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
      scans++;
      if (right[ia] != NAV_DECLUTTER_OVERLAP || right[ib] != NAV_DECLUTTER_OVERLAP || right[ic] != NAV_DECLUTTER_FREE ||
          left[ia] != NAV_DECLUTTER_OVERLAP || left[ib] != NAV_DECLUTTER_OVERLAP)
        torn++;
    }
  });
  for (int i = 0; i < LOADS; i++) NAV_DOUBLES_vRestart();
  loading.store(false);
  chart.join();
  EXPECT_GT(scans, 0);
  EXPECT_EQ(torn, 0) << "of " << scans << " scans";
  EXPECT_EQ(*T_NAV_TWR_pState()->pbDisableDeclutterScan, 0);  // every load gives the scan back
  for (FOURCHARID id : {FCID("SNCS"), FCID("SNCL")}) H_DATABASE_vDeleteEntry(id);
}

}  // namespace
