// What the NMEA 2000 area calls in other areas through a table, so that tests can replace the
// clock and the sleeps, and record the Ethernet task's source list and the mailbox posts.
#pragma once

#include "base/types.h"
#include "core/service/h_tick.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "net/t_ethernet_address.h"
#include "net/t_ethernet_sources.h"

// A visit of one entry of the Ethernet task's source list.
typedef void N2K_SOURCE_VISIT(U32 tab, const NETSOURCE_ITEM* pEntry, void* pContext);

struct N2K_SEAMS {
  U32 (*H_TICK_u32ReadFreeRunningTimerInMilliSeconds)(void);
  void (*L_CLOCK_Sleep)(U32 ticks);  // every pause of the task
  ERC (*L_MBOX_Send)(MBOX mbox, void* pMessage, PRIORITY priority, SEMA sema);  // M_NMEA and M_ALARM
  BOOLEAN (*T_ETHERNET_bIsAddressReady)(void);
  void (*T_ETHERNET_vAddNetSource)(const char* pcName, U32 u32Model, U32 u32Col3, U32 u32Col4, U32 u32UniqueId,
                                   U32 eKind, BOOLEAN bGreyed, BOOLEAN bChirpCapable, const char* pcModelText);
  void (*T_ETHERNET_vHandleNMEA2kNetSourceStatus)(BOOLEAN bConnected, U8 u8Index);
  // The Ethernet task's source list, entry by entry (the gateway GPS sources among them).
  void (*T_ETHERNET_vForEachSource)(N2K_SOURCE_VISIT* pfVisit, void* pContext);
};
// Replaces the table (tests); nullptr, or a null member, means the real neighbour.
void N2K_vSetSeams(const N2K_SEAMS* pSeams);
// The table in force, or nullptr.
const N2K_SEAMS* N2K_pSeams(void);
// The one calling form: N2K_SEAM(L_MBOX_Send)(M_NMEA, pMessage, 3, 0).
#define N2K_SEAM(name) ((N2K_pSeams() != nullptr && N2K_pSeams()->name != nullptr) ? N2K_pSeams()->name : ::name)
