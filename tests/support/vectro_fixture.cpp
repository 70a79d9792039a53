/*
 * Runs the real link task against recording doubles: set-up builds the store and the seams table
 * before the start, the helpers write and read database items, and tear-down empties the mailbox
 * before the reset.
 */
#include "support/vectro_fixture.h"

#include <cmath>

#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_int.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "support/nav_doubles.h"
#include "support/vectro_doubles.h"

void VectroTaskTest::SetUp() {
  NAV_DOUBLES_vFreshStore(3);
  U_CONVERT_vInitialiseConversionUtility();
  TEST_VECTRO_vInstallDoubles();
  // The table must outlive the test: the area keeps a pointer to it.
  static ACCESSORIES_SEAMS s;
  // Copied anew for each test, so what one fixture changes in Seams does not carry over into the
  // next.
  s = TEST_VECTRO_Doubles();
  Seams(s);
  ACCESSORIES_vSetSeams(&s);
  BeforeStart();
  SetU32("IDTM", 1000000);
  SetU32("SINE", 1);
  T_VECTRO_vStart();
  Drain();
}

void VectroTaskTest::TearDown() {
  // Messages still waiting are handled while the doubles are in force.
  Drain();
  T_VECTRO_vReset();
  TEST_VECTRO_vRemoveDoubles();
}

void VectroTaskTest::Drain() {
  while (void* m = L_MBOX_Receive(M_VECTRO)) T_VECTRO_vHandleMessage(m);
}

void VectroTaskTest::SetU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

U32 VectroTaskTest::U(const char (&id)[5]) {
  U32 v = 0xDEADBEEF;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}

float VectroTaskTest::F(const char (&id)[5]) {
  float v = NAN;
  H_DATABASE_bFetchFloat(FCID(id), &v, nullptr, nullptr);
  return v;
}
