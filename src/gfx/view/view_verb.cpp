// The view task's host verb (see the header).
#include "gfx/view/view_verb.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "board/host/hostctl.h"
#include "core/service/log_me.h"
#include "gfx/view/t_view_list.h"
#include "gfx/view/u_view.h"

namespace {

BOOLEAN s_bVerb(int argc, char* argv[]) {
  char* end = nullptr;
  const long layer = argc == 2 ? std::strtol(argv[1], &end, 10) : -1;
  if (argc != 2 || end == argv[1] || *end != '\0' || layer < 0 || layer > 0xFFFF) {
    log_me("host control: view: usage: view LAYER (decimal, 0..65535)");
    return FALSE;
  }
  // Chosen once it is there, as a person chooses a view only once the held VIEW's menu lists it:
  // a view chosen before its owner registered it is missing at the next frame, which moves on
  // to another view. Its registration is awaited (at most 30 s, else logged and chosen anyway).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!T_VIEW_bIsLayerActive(static_cast<LAYER_ID>(layer))) {
    if (std::chrono::steady_clock::now() >= deadline) {
      log_me("host control: view %ld: no such view registered within 30 s", layer);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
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
