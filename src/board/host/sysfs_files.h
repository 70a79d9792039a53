// The board's sysfs files on the host: plain files under the board folder, reached through
// hostfs like every unit path. At start the host board creates those that are missing (with
// their folders): both backlight brightness files and the PWM run file empty, the board's
// system-id parameter as "0". Files that exist keep what they hold.
#pragma once

#include "base/types.h"

// Creates the missing files; logs what it cannot create.
void SYSFS_FILES_vStart(void);

// The unit paths of the files it creates, and their number.
constexpr U32 SYSFS_FILES_COUNT = 4;
extern const char* const SYSFS_FILES_apcPaths[SYSFS_FILES_COUNT];
