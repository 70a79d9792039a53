/*
 * Replaces the view task's neighbours with lambdas that write what they were called with into one
 * shared record and answer from it, so a test can drive the view code and then compare text lines.
 * TEST_vInstallViewDoubles empties the record, fills the seam table and hands both the table and
 * the fake clock to the product code; TEST_vRemoveViewDoubles takes them out again. Record, table
 * and clock value are file-wide, so one installation serves the whole process and a second one
 * discards what the first had recorded. The display helpers at the end are independent of the
 * doubles.
 */
#include "support/view_doubles.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "board/devices/dd_lcd.h"
#include "board/devices/h_display.h"
#include "board/host/fb_device.h"
#include "core/service/l_clock.h"

namespace {

TEST_VIEW_RECORD s_record;
std::atomic<S64> s_s64ClockMs{10000};
GFX_SEAMS s_doubles;

S64 s_s64Clock(void) { return s_s64ClockMs.load(); }

void s_vCall(const std::string& line) { s_record.calls.push_back(line); }
// Logs the first entry of the text table, so expected lines are written in that language, and a
// missing table shows as the word null instead of being dereferenced.
std::string s_text(DB_TEXT_TABLE table) { return table == nullptr ? "null" : table[0]; }
std::string s_fcid(FOURCHARID id) {
  if (id == 0) return "0";
  // Four characters and the terminating zero. An id of 0 never gets here and is logged as "0".
  char text[5];
  H_DATABASE_pcIdText(id, text);
  return text;
}
// Joins the two parallel arrays into one text: labels Hidden and Visible with values 0 and 1 give
// "Hidden,Visible 0,1". With n at 0 just the separating blank remains.
std::string s_choices(U32 n, const DB_TEXT_TABLE* list, const U32* values) {
  std::string texts, numbers;
  for (U32 i = 0; i < n; ++i) {
    texts += (i ? "," : "") + s_text(list[i]);
    numbers += (i ? "," : "") + std::to_string(values[i]);
  }
  return texts + " " + numbers;
}

}  // namespace

int TEST_VIEW_RECORD::count(const std::string& prefix) const {
  int n = 0;
  // rfind from position 0 can match at the start alone, so the prefix "main" does not count an
  // "unmain" line.
  for (const std::string& line : calls) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

TEST_VIEW_RECORD& TEST_ViewRecord(void) { return s_record; }

void TEST_vSetViewClock(S64 s64Ms) { s_s64ClockMs = s64Ms; }
void TEST_vAdvanceViewClock(S64 s64Ms) { s_s64ClockMs += s64Ms; }

void TEST_vInstallViewDoubles(void) {
  s_record = TEST_VIEW_RECORD{};
  // Starts from the product's table, so an entry not replaced below keeps the product's function.
  s_doubles = GFX_seamsProduct();
  s_doubles.U_MENU_bRegisterMainSelectorMenu = [](DB_TEXT_TABLE name, DB_TEXT_TABLE tab, MENU_PRIORITY priority,
                                                  FOURCHARID id, U32 n, const DB_TEXT_TABLE* list, const U32* values,
                                                  MENU_USER_LEVEL level) -> BOOLEAN {
    s_vCall("main " + s_text(tab) + " " + s_text(name) + " " + std::to_string(priority) + " " + s_fcid(id) + " " +
            s_choices(n, list, values) + " " + std::to_string(level));
    return TRUE;
  };
  s_doubles.U_MENU_bUnregisterMainMenuItem = [](DB_TEXT_TABLE name, DB_TEXT_TABLE tab) -> BOOLEAN {
    s_vCall("unmain " + s_text(tab) + " " + s_text(name));
    return TRUE;
  };
  s_doubles.U_MENU_bRegisterEvivereMenu = [](LAYER_ID view, SPLIT_WINDOW_TYPE split) -> BOOLEAN {
    s_vCall("evivere " + std::to_string(view) + " " + std::to_string(split));
    return TRUE;
  };
  s_doubles.U_MENU_bRegisterHotSelectorMenu = [](DB_TEXT_TABLE name, const ICON*, MENU_PRIORITY priority,
                                                 FOURCHARID id, U32 n, const DB_TEXT_TABLE* list, const U32* values,
                                                 MENU_USER_LEVEL level, LAYER_ID view,
                                                 SPLIT_WINDOW_TYPE split) -> BOOLEAN {
    s_vCall("hotselector " + s_text(name) + " " + std::to_string(priority) + " " + s_fcid(id) + " " +
            s_choices(n, list, values) + " " + std::to_string(level) + " " + std::to_string(view) + " " +
            std::to_string(split));
    return TRUE;
  };
  s_doubles.U_MENU_bRegisterHotSliderMenu = [](DB_TEXT_TABLE name, const ICON*, MENU_PRIORITY priority, FOURCHARID id,
                                               const MENU_LIMITS* limits, DB_TEXT_TABLE left, DB_TEXT_TABLE right,
                                               DB_TEXT_TABLE, MENU_USER_LEVEL, LAYER_ID view,
                                               SPLIT_WINDOW_TYPE split) -> BOOLEAN {
    // Just the first limits entry is logged, and its floats are cut to whole numbers: an increment
    // of 0.5 appears as 0.
    s_vCall("hotslider " + s_text(name) + " " + std::to_string(priority) + " " + s_fcid(id) + " " +
            std::to_string(static_cast<int>(limits[0].fMinimum)) + ".." +
            std::to_string(static_cast<int>(limits[0].fMaximum)) + "/" +
            std::to_string(static_cast<int>(limits[0].fIncrement)) + " " + s_text(left) + "," + s_text(right) + " " +
            std::to_string(view) + " " + std::to_string(split));
    return TRUE;
  };
  s_doubles.U_MENU_bUnregisterHotMenuItem = [](DB_TEXT_TABLE name, LAYER_ID view, SPLIT_WINDOW_TYPE split) -> BOOLEAN {
    s_vCall("unhot " + s_text(name) + " " + std::to_string(view) + " " + std::to_string(split));
    return TRUE;
  };
  s_doubles.T_MENU_u32GetHotMenuView = []() -> U32 { return s_record.u32HotMenuView; };
  s_doubles.U_DIALOG_vDrawNotificationBox = [](BITMAP*, const char* text) {
    s_record.dialogs.push_back(text == nullptr ? "null" : text);
  };
  s_doubles.T_INFO_u32XOrigin = []() -> U32 { return s_record.u32XOrigin; };
  s_doubles.U_KEYBOARD_bRegisterKeys = [](MBOX owner, U32 keys, KEY_STATE state, BOOLEAN repeat, BOOLEAN accelerate,
                                          CURSOR_MODE mode, KEY_USAGE usage) -> BOOLEAN {
    s_vCall("keys " + std::to_string(owner) + " " + std::to_string(keys) + " " + std::to_string(state) + " " +
            std::to_string(repeat) + " " + std::to_string(accelerate) + " " + std::to_string(mode) + " " +
            std::to_string(usage));
    return TRUE;
  };
  s_doubles.U_KEYBOARD_bUnregisterKeys = [](MBOX owner, U32 keys) -> BOOLEAN {
    s_vCall("unkeys " + std::to_string(owner) + " " + std::to_string(keys));
    return TRUE;
  };
  s_doubles.GUI_vSetViewRegisteration = [](LAYER_ID view, BOOLEAN registered) {
    s_vCall("gui view " + std::to_string(view) + " " + std::to_string(registered));
  };
  s_doubles.GUI_vSetRedrawStaticPart = []() { s_vCall("gui static"); };
  s_doubles.GUI_OnTick = []() {};
  s_doubles.GUI_vHandleNewData = [](MESSAGE_NEW_DATA*) {};
  s_doubles.NMEA2kSource_bInit = []() -> BOOLEAN { return TRUE; };
  s_doubles.GUI_bStart = []() -> BOOLEAN { return TRUE; };
  s_doubles.GUI_bRunStart = []() -> BOOLEAN {
    s_vCall("gui runstart");
    return TRUE;
  };
  s_doubles.GUI_vRegisterGatewayMenus = []() { s_vCall("gui gateway on"); };
  s_doubles.GUI_vUnRegisterGatewayMenus = []() { s_vCall("gui gateway off"); };
  s_doubles.GUI_vRegisterNMEA2KUnits = []() { s_vCall("gui units on"); };
  s_doubles.GUI_vUnRegisterNMEA2KUnits = []() { s_vCall("gui units off"); };
  s_doubles.GUI_vRestoreSlotsDefault = []() { s_vCall("gui slots default"); };
  s_doubles.T_N_HISTORY_bInSideImageView = []() -> BOOLEAN { return s_record.bSideImage; };
  s_doubles.T_VECTRO_REMOTE_vResetSplitControls = []() { s_vCall("remote reset"); };
  s_doubles.T_VECTRO_vGetActiveStr = [](char* buffer) {
    // Needs a buffer of 13 bytes. strncpy writes no terminator when the text has 12 characters or
    // more, so the next line sets one.
    std::strncpy(buffer, s_record.vectroText.c_str(), 12);
    buffer[12] = '\0';
  };
  s_doubles.L_TIMER_Start = [](TIMER_INFO* slot, U32 start, U32 recur, SEMA sema) -> TIMER_INFO* {
    // The timer is noted but not started, so nothing here signals the semaphore; a test reads
    // start and recur from the record.
    s_record.timers.push_back({true, start, recur, sema});
    return slot;
  };
  s_doubles.L_TIMER_Stop = [](TIMER_INFO* slot) -> ERC {
    // A stop keeps the semaphore found in the slot, so it can be matched to its start; a null slot
    // is noted as 0.
    s_record.timers.push_back({false, 0, 0, slot != nullptr ? slot->Semaphore.load() : 0});
    return 0;
  };
  s_doubles.L_CLOCK_qwGetTimeInMillis = []() -> U64 { return static_cast<U64>(s_s64ClockMs.load()); };
  // The table is passed by address and must outlive its use, which is why s_doubles is static and
  // not a local of this function.
  GFX_vSetSeams(&s_doubles);
  // Back to the starting time, so time advanced by an earlier test does not carry over.
  s_s64ClockMs = 10000;
  L_CLOCK_vSetRawSource(s_s64Clock);
}

void TEST_vRemoveViewDoubles(void) {
  GFX_vSetSeams(nullptr);
  L_CLOCK_vSetRawSource(nullptr);
}

void TEST_vFreshDisplay(void) {
  // Placed before the settings are read so that the reading finds the value; the last argument
  // overwrites one already in the environment.
  setenv("TOLVIN_VSYNC_HZ", "0", 1);
  FB_DEVICE_vReadSettings();
  FB_DEVICE_vReset();
  DD_LCD_vReset();
  H_DISPLAY_vInitScreen(0);
}

std::vector<U16> TEST_ScreenPixels(void) {
  // The size must match the page of 1024 x 600 pixels, since the copy gets a bare pointer without
  // a length.
  std::vector<U16> pixels(1024 * 600);
  FB_DEVICE_bCopyScannedPage(pixels.data());
  return pixels;
}
