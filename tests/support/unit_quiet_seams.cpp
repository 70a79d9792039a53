/*
 * Supplies a single table of lambdas that do nothing, those with a result reporting success, built
 * on the first call and handed out by reference.
 */
#include "support/unit_quiet_seams.h"

const UNIT_SEAMS& TEST_UnitQuietSeams(void) {
  // A function-local static is initialised once, even when two threads make the first call
  // together.
  static const UNIT_SEAMS s_quiet = [] {
    UNIT_SEAMS s{};
    s.U_KEYBOARD_bRegisterKeys = [](MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) -> BOOLEAN {
      return TRUE;
    };
    s.U_KEYBOARD_bUnregisterKeys = [](MBOX, U32) -> BOOLEAN { return TRUE; };
    s.U_VIEW_bRegisterLayer = [](DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                                 DB_TEXT_TABLE, DB_TEXT_TABLE) -> BOOLEAN { return TRUE; };
    s.U_VIEW_bUnRegisterLayer = [](LAYER_ID) -> BOOLEAN { return TRUE; };
    s.L_SEMA_Signal = [](SEMA) -> ERC { return 0; };
    s.T_NAV_ALARM_vSetNavUIRawNote = [](char*) {};
    s.L_CLOCK_Sleep = [](U32) {};
    return s;
  }();
  return s_quiet;
}
