// The host calls of the chart area that no other host module makes for it: the copy of the
// base map's update files, a run of sendfile calls. Tests stand in for it through the chart
// area's table (CHART_SEAM(CHARTHOST_sSendFile)).
#pragma once

#include <sys/types.h>

#include <cstddef>

// Copies up to uCount bytes from nIn (from *pOffset, which moves on) to nOut, as sendfile does:
// the bytes moved, 0 at the end of nIn, -1 on error (errno set).
ssize_t CHARTHOST_sSendFile(int nOut, int nIn, off_t* pOffset, size_t uCount);
