// The Ethernet task's seam table as its modules reach it (the table itself: t_ethernet.h).
#pragma once

#include "net/t_ethernet.h"

const T_ETHERNET_SEAMS* T_ETHERNET_pSeams(void);
// The seam of a neighbour call, else the real one.
#define ETH_SEAM(name) \
  ((T_ETHERNET_pSeams() != nullptr && T_ETHERNET_pSeams()->name != nullptr) ? T_ETHERNET_pSeams()->name : ::name)
