/*
 * Hands its arguments to sendfile unchanged, so short counts reach the caller.
 */
#include "board/host/areas/chart_host.h"

#include <sys/sendfile.h>

ssize_t CHARTHOST_sSendFile(int nOut, int nIn, off_t* pOffset, size_t uCount) {
  return ::sendfile(nOut, nIn, pOffset, uCount);
}
