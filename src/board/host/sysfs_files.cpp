/*
 * At start, walks the path table beside a parallel table of first contents, leaves each path that
 * already exists alone and, for the others, makes the parent folders before it writes the content.
 */
#include "board/host/sysfs_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "board/devices/h_backlight.h"
#include "board/host/hostfs.h"
#include "core/service/log_me.h"

const char* const SYSFS_FILES_apcPaths[SYSFS_FILES_COUNT] = {BRIGHTNESS_ANALOG, BRIGHTNESS_DIGITAL, BACKLIGHT_PWM_RUN,
                                                             REVISION_BITS};

namespace {

// Matched to SYSFS_FILES_apcPaths by index, so a path added or moved there needs the same change
// here.
const char* const s_apcContents[SYSFS_FILES_COUNT] = {"", "", "", "0"};

// Creates the folders above a unit path.
void s_vMakeParents(const char* unitPath) {
  std::string path(unitPath);
  // Starting at 1 passes the leading slash, and the last component is not made a folder: "/a/b/c"
  // gives "/a", then "/a/b".
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    std::string folder = path.substr(0, slash);
    if (HOSTFS_mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
      log_me("sysfs: cannot create %s: %s", folder.c_str(), strerror(errno));
      return;
    }
  }
}

}  // namespace

void SYSFS_FILES_vStart(void) {
  for (U32 i = 0; i < SYSFS_FILES_COUNT; i++) {
    const char* path = SYSFS_FILES_apcPaths[i];
    struct stat st;
    if (HOSTFS_lstat(path, &st) == 0) continue;
    s_vMakeParents(path);
    FILE* file = HOSTFS_fopen(path, "w");
    if (file == nullptr) {
      log_me("sysfs: cannot create %s: %s", path, strerror(errno));
      continue;
    }
    fputs(s_apcContents[i], file);
    fclose(file);
  }
}
