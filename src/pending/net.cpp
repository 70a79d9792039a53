// Parts of the net area that are not in this build yet.

#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "unit/startup/t_startup_services.h"
#include "net/t_net_services.h"
#include "pending/pending.h"


