// The display backlight: eleven levels, each a pair of values for the two sysfs brightness
// files, kept in the setting "SBAK" (0-10). The NVRAM task creates the setting at start and
// applies it (H_BACKLIGHT_vSetup); the display task steps it and applies each change it is
// told of. Files that do not open are skipped silently.
#pragma once

#include "base/types.h"

enum DISPLAY_BACKLIGHT : U32 {
  DISPLAY_BACKLIGHT_OFF = 0,
  DISPLAY_BACKLIGHT_1 = 1,
  DISPLAY_BACKLIGHT_2 = 2,
  DISPLAY_BACKLIGHT_LOW = 3,
  DISPLAY_BACKLIGHT_4 = 4,
  DISPLAY_BACKLIGHT_5 = 5,
  DISPLAY_BACKLIGHT_MEDIUM = 6,
  DISPLAY_BACKLIGHT_7 = 7,
  DISPLAY_BACKLIGHT_8 = 8,
  DISPLAY_BACKLIGHT_HIGH = 9,
  DISPLAY_BACKLIGHT_MAX = 10,
  DISPLAY_BACKLIGHT_DEFAULT = DISPLAY_BACKLIGHT_MAX,
};

// The values of one level for the analog and the digital brightness file.
struct BACKLIGHT_LEVELS {
  S32 analog;
  S32 digital;
};

#define BRIGHTNESS_ANALOG "/sys/class/backlight/lcd-bl/brightness"
#define BRIGHTNESS_DIGITAL "/sys/class/backlight/pwm-backlight/brightness"
#define BACKLIGHT_PWM_RUN "/sys/class/pwm/ehrpwm.2:0/run"
#define REVISION_BITS "/sys/module/board_am335x_talvoro/parameters/system_id"

// Reads and logs the board revision bits, creates "SBAK" (10 at the default-setting priority:
// a stored setting wins), subscribes the mailbox to its changes and applies it: a valid level
// below 5 becomes 5 and is written back at priority 2; without a valid level both files get
// level 10's values and "SBAK" is left alone.
void H_BACKLIGHT_vSetup(MBOX mailbox);
// Applies a level: nothing above 10; otherwise, when both brightness files open, the level's
// analog and digital values as decimal text.
void H_BACKLIGHT_vChangeIntensity(DISPLAY_BACKLIGHT intensityIndex);
// Writes "1" (bOn exactly 1) or "0" into the PWM run file.
void H_BACKLIGHT_vEnableDisableBacklight(BOOLEAN bOn);
// Steps "SBAK" by s32Amount within 0..10 and writes it at priority 2: FALSE when it is
// missing or invalid, for an amount of 0, and when already at the end the step goes to.
BOOLEAN H_BACKLIGHT_bChange(S32 s32Amount);
// Remembers a valid "SBAK"; writes the remembered level to "SBAK" at priority 2.
void H_BACKLIGHT_vSave(void);
void H_BACKLIGHT_vRestore(void);
// Nothing on this board.
void H_BACKLIGHT_vProcessRevisionBits(U32 RevisionBits);

// The revision bits read by the last set-up (0 when the file did not open).
U32 H_BACKLIGHT_u32RevisionBits(void);
