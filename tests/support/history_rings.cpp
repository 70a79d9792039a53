/*
 * Puts the ring history back to one fixed start state, creating the rings before linking the
 * column stores and clearing the adder's state last.
 */
#include "support/history_rings.h"

#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/ping/t_n_ping_sched.h"

void TEST_vHistoryRingsFresh(void) {
  g_u32SpeedOfSoundInWater = 1463;
  vInitializeAccumulators();
  T_N_HISTORY_vSetReverseScroll(FALSE);
  T_N_HISTORY_vCreateRings();
  T_N_HISTORY_vLinkColumnStores();
  *T_N_HISTORY_pAddState() = HISTORY_ADD_STATE{};
}
