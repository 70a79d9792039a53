// The start-up task's five screens: the splash, the start-up menu, the chart disclaimer, the
// "Transducer not connected" message (with its burn-in form) and the self-test ("System
// Status") view. The draw functions themselves are declared in t_startup.h; the view task calls
// them with its 1024 x 600 frame (y up). They read the task's state (t_startup_states.h) and
// data-store items without locks; a frame drawn while the task changes its state shows one
// half-updated picture, which the next frame corrects.
//
// Texts are the current language's entries of their tables (the English entry where a
// language has none), in the current text form: in the 16-bit languages every text is
// widened to big-endian 16-bit text and drawn in the Unicode face of the same size.
//
// This header holds what the screens compute before they draw (the personal lines, the
// burn-in text, the rows of the self-test view), so that tests can check the texts apart from
// the pixels; the neighbours the screens call in other areas go through the unit's table.
#pragma once

#include <ctime>

#include "unit/startup/t_startup.h"
#include "unit/startup/t_startup_services.h"
#include "ui/info/t_info_box.h"
#include "ui/dialog/u_dialog.h"
#include "ui/menu/u_menu_controls.h"

// ---- The splash's personal lines

// "personal.dat" holds 252 bytes: up to four lines separated by the byte 0x03.
constexpr U32 T_STARTUP_PERSONAL_BYTES = 252;
constexpr U32 T_STARTUP_PERSONAL_MAX_LINES = 4;
// Each line is drawn with at most this many characters.
constexpr U32 T_STARTUP_PERSONAL_LINE_CHARS = 240;
// The separator of the lines.
constexpr char T_STARTUP_PERSONAL_SEPARATOR = 0x03;

// One line: a view into the caller's text (not terminated), at most 240 characters.
struct T_STARTUP_PERSONAL_LINE {
  const char* pcStart;
  U32 u32Length;
};

// Splits the text at 0x03 into at most four lines, reading no further than u32Bytes bytes or
// the first zero byte; a separator right after another gives an empty line, a fifth line and
// beyond are dropped. An empty text gives no line. Returns the number of lines.
U32 T_STARTUP_u32SplitPersonalText(const char* pcText, U32 u32Bytes,
                                   T_STARTUP_PERSONAL_LINE alines[T_STARTUP_PERSONAL_MAX_LINES]);

// ---- The burn-in text of the "Transducer not connected" layer

// At most 55 characters and the terminator.
constexpr U32 T_STARTUP_BURN_IN_TEXT_CHARS = 55;
constexpr U32 T_STARTUP_BURN_IN_TEXT_BYTES = T_STARTUP_BURN_IN_TEXT_CHARS + 1;
// The elapsed time shows at most 99:59:59.
constexpr S64 T_STARTUP_BURN_IN_MAX_SECONDS = 359999;

// "Burn-In", a blank, the internal flash state's text and, while the burn-in clock runs, the
// elapsed seconds as " %02d:%02d:%02d " (negative counts as 0, capped at 99:59:59); cut at 55
// characters. 8-bit text.
void T_STARTUP_vFormatBurnInText(char acText[T_STARTUP_BURN_IN_TEXT_BYTES], const char* pcFlashState,
                                 BOOLEAN bClockRuns, S64 s64ElapsedSeconds);

// ---- The self-test view

constexpr int T_STARTUP_SELF_TEST_ROWS = 9;
// Texts of a row, in the current text form (a 16-bit text takes two bytes a character).
constexpr U32 T_STARTUP_SELF_TEST_TEXT_BYTES = 128;
// The rows' baselines, from the bottom up, and where the values end.
constexpr S32 T_STARTUP_SELF_TEST_FIRST_ROW_Y = 41;
constexpr S32 T_STARTUP_SELF_TEST_ROW_STEP = 58;
constexpr S32 T_STARTUP_SELF_TEST_VALUE_RIGHT = 996;
// The value of a row without its data.
constexpr const char* T_STARTUP_NO_VALUE = "-----";

struct T_STARTUP_SELF_TEST_ROW {
  char acLabel[T_STARTUP_SELF_TEST_TEXT_BYTES];
  char acValue[T_STARTUP_SELF_TEST_TEXT_BYTES];
};

// The nine rows, bottom row first: MAC address, IP address, total time, voltage, base map,
// software version, model, serial number, self test.
void T_STARTUP_vBuildSelfTestRows(T_STARTUP_SELF_TEST_ROW arows[T_STARTUP_SELF_TEST_ROWS]);
