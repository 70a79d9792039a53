// The host stand-in for the unit's board: brings up the host layer before the unit starts.
#pragma once

// Prepares the board folder (HOSTFS_vInit) and starts the host control reader (HOSTCTL_vStart).
void HOST_vStartBoard(void);
