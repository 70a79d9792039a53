// The default names of new waypoints ("WP%03d", or "IC%03d" with ice-fishing naming), groups
// ("GP%03d") and routes ("RT%03d", the first free route slot), with their counters "SWID" and
// "SGID" in the data store. No lock of their own: the counters are store items and each name
// lives in a static buffer that the next call overwrites, so callers copy it.
#pragma once

#include "base/types.h"

// The next default waypoint name (8-bit text); advances "SWID".
const char* T_NAV_GROUP_pGetDefaultWaypointName(void);
// The same as 16-bit text without prefix ("013").
const char* T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE(void);
// The next default group name in the current language's form; advances "SGID".
const char* T_NAV_GROUP_pGetDefaultGroupName(void);
// The default name of the next new route; null when every route slot is in use.
const char* T_NAV_GROUP_pGetDefaultRouteName(void);
// Advances "SGID" by one (the card import, for each group it inserts).
void T_NAV_GROUP_vUpdateGroupNameCounter(void);
// The counter values the last default waypoint and group names were taken from (what an
// abandoned create form writes back).
S32 T_NAV_GROUP_s32OldWaypointCount2Name(void);
S32 T_NAV_GROUP_s32OldGroupCount2Name(void);
// Writes a counter back: "SWID" or "SGID" to the value a name was taken from.
void T_NAV_GROUP_vGiveBackWaypointName(void);
void T_NAV_GROUP_vGiveBackGroupName(void);
