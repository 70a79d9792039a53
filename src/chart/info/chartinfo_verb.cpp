// The host verb "chartinfo" (see the header).
#include "chart/info/chartinfo_verb.h"

#include "base/latin1_text.h"
#include "board/host/hostctl.h"
#include "chart/info/t_nav_info_window.h"
#include "core/service/log_me.h"

namespace {

BOOLEAN s_bVerb(int argc, char* argv[]) {
  // argv[0] is the verb itself, so one file name makes a count of 2.
  if (argc != 2) {
    log_me("host control: chartinfo: usage: chartinfo FILE");
    return FALSE;
  }
  NAV_INFO_STATE_COPY state{};
  T_NAV_INFO_vCopyState(&state);
  std::string text = !state.bActive ? "window closed\n" : state.bRetrievingData ? "window retrieving\n" : "window open\n";
  // The lines come from a second copy of the state. If the window closes between the two copies,
  // "window open" is written with no lines after it.
  if (state.bActive && !state.bRetrievingData) text += CHARTINFO_VERB_sWindowLines();
  return HOSTCTL_bWriteHostFile(argv[1], text, "chartinfo");
}

}  // namespace

std::string CHARTINFO_VERB_sWindowLines(void) {
  NAV_INFO_STATE_COPY state{};
  T_NAV_INFO_vCopyState(&state);
  if (!state.bActive) return std::string();
  std::string out = "title " + LATIN1_sToUtf8(state.acTitle) + "\n";
  for (U32 i = 0; i < state.u32Count; i++) {
    NAV_INFO_LINE_COPY line{};
    // Each line is copied separately after the count was taken, so a line may be gone by now. The
    // list then ends early, and the "graph" line still follows.
    if (!T_NAV_INFO_bCopyLine(i, &line)) break;
    out += "info " + std::to_string(i) + " " + std::to_string(line.u32Indent) + " " + LATIN1_sToUtf8(line.acLabel) + "|" +
           LATIN1_sToUtf8(line.acValue) + "\n";
  }
  out += std::string("graph ") + (state.bGraphPresent ? "1" : "0") + "\n";
  return out;
}

void CHARTINFO_VERB_vStart(void) { HOSTCTL_vRegisterVerb("chartinfo", s_bVerb); }
