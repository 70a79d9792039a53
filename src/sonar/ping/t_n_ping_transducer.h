// The ping task's reactions to a new transducer (detected, "ITXD", or selected, "SSTS"), to
// the cone angle ("YICA") and to the CHIRP modes of this unit and of the sources it uses
// ("SCFE"/"YCFE", "SCIE"/"YCIE", "SCJE"/"YCJE"): the kinds the unit pings, the transducer of
// each kind, the report to clients, the settings of the new row, and the multicast groups and
// stream memberships that CHIRP moves.
#pragma once

#include "core/store/h_database.h"
#include "base/types.h"

// Subscribes the ping task to the items below.
void T_N_PING_vRegisterTransducerItems(void);
// One change notice; FALSE when the item is not one of these.
BOOLEAN T_N_PING_bTransducerNewData(FOURCHARID fcid, DB_DATA_TYPE value);
// "CSF2" for the cone-angle rows: 200 with the local 2D CHIRP on; else 170 for cone selection
// 1 and 210 for 0 or 2 on rows 28-31 and 33-35; 200 otherwise.
U32 T_N_PING_u32ConeAngleCsf2(U32 u32Transducer, U32 u32Cone, BOOLEAN bLocalChirp);
// The last detected transducer back to none (tests).
void T_N_PING_vResetTransducerForTest(void);
