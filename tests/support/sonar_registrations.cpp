/*
 * Stands in for the view registration calls and the transducer enable hook, and logs what the code
 * under test asks for. The doubles append to two file-wide vectors and registrations always report
 * success, so callers carry on as if the view task had accepted them. Tests switch the doubles on,
 * run the code, read the logs through the accessors and switch the doubles off.
 */
#include "support/sonar_registrations.h"

namespace {

std::vector<SONAR_REGISTRATION> s_Registrations;
std::vector<SONAR_ENABLE_CALL> s_Calls;

BOOLEAN Register(DRAW_FUNCTION* f, LAYER_ID layer, LAYER_ID where, U32 user, FOURCHARID control, BOOLEAN def,
                 DB_TEXT_TABLE pb, DB_TEXT_TABLE sim, DB_TEXT_TABLE pos) {
  // A plain registration has no split arguments, so the last two fields hold fixed fillers.
  s_Registrations.push_back({"register", f, layer, where, user, control, def, pb, sim, pos, SPLIT_FULL_WINDOW, 0});
  return TRUE;
}
BOOLEAN Split(DRAW_FUNCTION* f, LAYER_ID layer, LAYER_ID where, U32 user, FOURCHARID control, BOOLEAN def,
              DB_TEXT_TABLE pb, DB_TEXT_TABLE sim, DB_TEXT_TABLE pos, SPLIT_WINDOW_TYPE split, FOURCHARID sc) {
  s_Registrations.push_back({"split", f, layer, where, user, control, def, pb, sim, pos, split, sc});
  return TRUE;
}
BOOLEAN SplitH(DRAW_FUNCTION* f, LAYER_ID layer, LAYER_ID where, U32 user, FOURCHARID control, BOOLEAN def,
               DB_TEXT_TABLE pb, DB_TEXT_TABLE sim, DB_TEXT_TABLE pos, SPLIT_WINDOW_TYPE split, FOURCHARID sc) {
  s_Registrations.push_back({"splith", f, layer, where, user, control, def, pb, sim, pos, split, sc});
  return TRUE;
}
BOOLEAN Unregister(LAYER_ID layer) {
  s_Registrations.push_back({"unregister", nullptr, layer, USED_BY_NONE, 0, 0, FALSE, nullptr, nullptr, nullptr,
                             SPLIT_FULL_WINDOW, 0});
  return TRUE;
}
BOOLEAN UnregisterSplit(LAYER_ID layer, SPLIT_WINDOW_TYPE split) {
  s_Registrations.push_back(
      {"unsplit", nullptr, layer, USED_BY_NONE, 0, 0, FALSE, nullptr, nullptr, nullptr, split, 0});
  return TRUE;
}
void Hook(PVFUNC pvf, BOOLEAN b) { s_Calls.push_back({pvf, b}); }

SONAR_SEAMS s_vViewDoubles(void) {
  // Table entries not assigned below stay zero.
  SONAR_SEAMS s = {};
  s.U_VIEW_bRegisterLayer = Register;
  s.U_VIEW_bRegisterLayerSplit = Split;
  s.U_VIEW_bRegisterLayerSplitHorizontal = SplitH;
  s.U_VIEW_bUnRegisterLayer = Unregister;
  s.U_VIEW_bUnRegisterLayerSplit = UnregisterSplit;
  return s;
}
// Kept for the whole run because its address is handed out when the doubles are installed.
const SONAR_SEAMS s_Double = s_vViewDoubles();

}  // namespace

void TEST_vSonarRegistrationsOn(void) {
  s_Registrations.clear();
  s_Calls.clear();
  SONAR_vSetSeams(&s_Double);
  S_TRANSDUCER_vSetEnableHook(Hook);
}
// The logs are left alone here, so they can still be read afterwards; the next switch-on empties
// them.
void TEST_vSonarRegistrationsOff(void) {
  SONAR_vSetSeams(nullptr);
  S_TRANSDUCER_vSetEnableHook(nullptr);
}
// This is the live log, not a copy: a test may clear it between steps, but a later call can
// invalidate references to its elements.
std::vector<SONAR_REGISTRATION>& TEST_SonarRegistrations(void) { return s_Registrations; }
std::vector<SONAR_ENABLE_CALL>& TEST_SonarEnableCalls(void) { return s_Calls; }
