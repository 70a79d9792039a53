// Task entries of the sonar area that are not in this build yet.

#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "gfx/view/t_view_services.h"
#include "pending/pending.h"

// The sonar history's lower display range: none yet (a command's set depth is then 0 ft).
#include "sonar/frontend/s_coproc.h"


#include "unit/snapshot/t_view_review.h"


// What networking asks of the transducer table: no transducer sources or beams.
#include "net/t_net_services.h"
// The sonar history's tone flag: no history draws yet.
#include "instruments/sensors/t_tone.h"


// What the ping task needs of neighbours not in this build: no mirrored settings, no
// side-looking imaging view.
#include "sonar/ping/t_n_ping.h"
#include "sonar/ping/t_n_ping_director.h"
#include "sonar/ping/t_n_ping_settings.h"
#include "sonar/ping/t_n_ping_source.h"

// What the process task needs of the history not in this build: no sweep display.
#include "core/service/h_memory.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "sonar/process/t_n_process.h"



// What the 2D views need of neighbours not built yet: the enable functions of views and menus
// not built yet register nothing; no network client uses a source; no 360 window has a
// status icon.
#include "sonar/history/t_n_history_2d.h"
#include "sonar/views/s_menu_2d.h"
#include "sonar/views/s_transducer_enable.h"
#include "sonar/history/views/t_n_history_combo.h"
U32 T_N_HISTORY_u32MSSIconYOffset(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_u32MSSIconYOffset");
  return 0;
}
