// The view task's host verb (see the header).
#include "gfx/view/view_verb.h"

#include <cstdlib>
#include <cstring>

#include "board/host/hostctl.h"
#include "core/service/log_me.h"
#include "gfx/view/u_view.h"

namespace {

BOOLEAN s_bVerb(int argc, char* argv[]) {
  char* end = nullptr;
  // With a wrong argument count nothing is parsed and end stays null, so the argc test must come
  // first in the condition below. "12x" leaves end on the x, and an empty argument leaves it at
  // argv[1]; both are refused.
  const long layer = argc == 2 ? std::strtol(argv[1], &end, 10) : -1;
  if (argc != 2 || end == argv[1] || *end != '\0' || layer < 0 || layer > 0xFFFF) {
    log_me("host control: view: usage: view LAYER (decimal, 0..65535)");
    return FALSE;
  }
  if (!U_VIEW_bChooseView(static_cast<LAYER_ID>(layer))) {
    log_me("host control: view: the view task does not take requests yet");
    return FALSE;
  }
  log_me("host control: view %ld chosen", layer);
  return TRUE;
}

}  // namespace

void VIEW_VERB_vStart(void) { HOSTCTL_vRegisterVerb("view", s_bVerb); }
