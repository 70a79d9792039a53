// The unit's three serial ports on the host. "/dev/ttyO4", "/dev/ttyO1" and "/dev/ttyO3"
// (ports 0, 1 and 2) open the unit's end (the slave) of a pseudo-terminal pair. A bridge
// thread copies bytes between the master of that pair and the master of a second pair, whose
// slave is linked at "$TOLVIN_BOARD/host/ttyO4" (ttyO1, ttyO3), so gpsd, socat or a test can
// attach there. A pty ignores CREAD, so the bridge drops the peer's bytes while the unit's end
// has its receiver off, as the board's UART does: the unit's terminal settings go through
// HOSTFS_ioctl (TCGETS, TCSETS with the C library's struct termios), which keeps the receiver
// enable for the pty and reads it back as set. Speeds are accepted and kept in the unit
// end's terminal settings (a pty ignores them); TIOCOUTQ and the other tty requests reach the
// pty itself.
//
// TOLVIN_TTY0 .. TOLVIN_TTY2 may name any host tty instead: that port then opens it directly,
// without a pair or a bridge.
#pragma once

#include "base/types.h"

constexpr int SERIAL_PTY_PORTS = 3;

// Creates the pairs and the peer links, claims the three unit paths and starts the bridge
// (once; later calls do nothing). Logs what it cannot set up; such a port's open then fails
// with ENODEV.
void SERIAL_PTY_vStart(void);

// The unit path of a port ("/dev/ttyO4" for 0), null above 2.
const char* SERIAL_PTY_pcUnitPath(U8 u8Port);

// The host path of the peer's link ("$TOLVIN_BOARD/host/ttyO4"), "" when the port has none.
const char* SERIAL_PTY_pcPeerLink(U8 u8Port);

// Test API: takes the master of the unit's pair away from the bridge and returns it (owned by
// this module: do not close it), so that a test reads what the unit writes and writes what the
// unit reads, with nothing in between. -1 when the port has no pair. Release gives the master
// back to the bridge.
int SERIAL_PTY_iTakeUnitMaster(U8 u8Port);
void SERIAL_PTY_vReleaseUnitMaster(U8 u8Port);

// Bytes the bridge dropped from the peer because the unit's receiver was off, per port.
U32 SERIAL_PTY_u32DroppedWhileReceiveOff(U8 u8Port);
