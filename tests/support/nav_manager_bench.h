// The store the data manager's benchmarks work on: the manager's outside calls made quiet (no
// keys, layers, menus or popup chart), and a root of 3,150 members: 2,600 waypoints of this
// unit in 217 bodies written straight into bank 0 (slots 10 to 2609, bodies from slot 2700) and
// 550 waypoints of a peer.
#pragma once

#include "base/types.h"

// The service layer, the manager's seams and state, the root group (built when missing): the
// root's link, 0xFFFF when there is none. Once per process; pcName names the board folder.
U16 NAV_MANAGER_BENCH_u16Start(const char* pcName);
// The 3,150 members in the root, then the manager set up: the root's link, 0xFFFF when there is
// none. Once per process; every later call returns the same root.
U16 NAV_MANAGER_BENCH_u16FillRoot(const char* pcName);
// Whether the root was filled (the bank holds no room for other work then).
bool NAV_MANAGER_BENCH_bFilled(void);

constexpr U32 NAV_MANAGER_BENCH_LOCAL = 2600;
constexpr U32 NAV_MANAGER_BENCH_PEERS = 550;
