// The motor's list queries (waypoints and tracks near a point, sorted and paged) and the bulk
// transfers: the motor's automatic upload, the unit's export and the multi-delete. Runs on the
// link task's thread.
#pragma once

#include "base/types.h"

constexpr int VECTRO_REMOTE_QUERY_SLOTS = 7;
constexpr U32 VECTRO_QUERY_GROWTH = 60;

struct QZ_WAYPT_ENTRY {
  U16 u16Index;
  U16 u16Bearing;   // whole degrees, rounded
  U16 u16Distance;  // feet, truncated
  U16 u16extra;
};
// The entries of remote slot n (0-6) found by its last query (tests).
U32 T_VECTRO_u32RemoteQueryCount(int nRemote, const QZ_WAYPT_ENTRY** ppEntries);

void T_VECTRO_vStartAutoUpload(void);
// One step of an export: sends the next item that can be sent, or ends with the success note.
void T_VECTRO_vPresetDataNext(void);
// One step of a multi-delete.
void T_VECTRO_vMarkMultiple(void);
// The end of the motor's upload (its command 40): the note, or on a failed store the removal of
// everything this upload stored.
void T_VECTRO_vEndAutoUpload(void);
// Frees the bulk-transfer record and its lists.
void T_VECTRO_vFreeMultiPoint(void);
// The remote query lists back to empty (a fresh task).
void T_VECTRO_vQueryReset(void);
