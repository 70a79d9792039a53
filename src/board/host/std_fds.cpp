#include "board/host/std_fds.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void HOST_STDFDS_vGuard(void) {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The host's own null device, not a unit path: it only fills the slot.
    int opened = open("/dev/null", O_RDWR);
    if (opened < 0) continue;
    if (opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

namespace {

// At process start, before any static object of the unit opens anything.
__attribute__((constructor)) void s_vGuardAtStart(void) { HOST_STDFDS_vGuard(); }

}  // namespace
