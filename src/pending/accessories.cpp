// Task entries and calls of the accessories area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "gfx/view/t_view_services.h"
#include "pending/pending.h"


// The handlers of the motor's navigation-data exchange: the message is taken and nothing done.
#define PENDING_VECTRO_HANDLER(name)                   \
  BOOLEAN name(MBOX, GMSG_INFO*, void*, void*) {       \
    PENDING_NOT_IN_THIS_BUILD(#name);                  \
    return TRUE;                                       \
  }
#undef PENDING_VECTRO_HANDLER
