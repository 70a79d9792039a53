// The navigation records in the unit's internal flash: one file per record ("<folder>/<index>",
// an 8-byte FILE_HEADER and the record), the start-up scan that reads them back, the saved-track
// buffer, and the journal of the current track ("cr_track/track.1" and "track.2").
//
// A save never truncates the record it replaces: header and record go out in one write to
// "<index>.tmp", which is forced to storage and renamed over the record. The scan loads a file
// only when its length is exactly header plus record and its type is its folder's; leftover
// ".tmp" files are deleted unloaded. The journal puts the bytes of one call into one write on
// an append descriptor, so a kill leaves whole points behind; the reader drops a partial tail.
//
// A change of several records (a mark: the waypoint and the group body that links it; a route
// save; a move between groups; a delete) is made durable as one step: between
// T_NAV_NVRAM_vBeginChange and the matching T_NAV_NVRAM_vEndChange every save goes only to its
// "<index>.tmp" (forced to storage) and every delete is only noted; the end writes the list of
// them to "nav.change" in the root (forced, then renamed into place: from here on the change
// counts as made), renames and deletes, forces the folders and removes the list. The next start
// finishes a list it finds before it scans; without a list the ".tmp" files are deleted as ever.
// A kill at any moment thus leaves the state before the change or the state after it. The record
// files keep their layout; "nav.change" is text: a head line, one "<folder> <index> save|delete"
// line per record, and "end <count>".
//
// The callers (the store operations) hold RES_NAV_DATA; the savers take no lock of their own.
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"

// ---- Folders
// The root of the five folders: "/usr/tolvin" (a unit path). The viewer points it elsewhere.
const char* T_NAV_NVRAM_pcRoot(void);
void T_NAV_NVRAM_vSetRoot(const char* pcRoot);
// Creates the five folders (wpts, routes, tracks, cr_track, rovelos) when missing.
void T_NAV_NVRAM_vInit(void);
void T_NAV_NVRAM_vInitDir(const char* pFullDirName);
// Deletes every entry of the five folders and the folders themselves.
void T_NAV_NVRAM_vErase(void);
void T_NAV_NVRAM_vRemoveDir(const char* pFullDirName);

// ---- Start-up scan
// "wpts" into bank 0 (raising *pnWaypointsUsed), "routes", then "tracks" (headers only).
void T_NAV_NVRAM_vScan(TRACK_HEADER* pTrackHeader, WAYPOINT* pWaypoint, S32* pnWaypointsUsed, ROUTE* pRoute);
void T_NAV_NVRAM_vScanRovelo(ROVELO* pRovelo, S32* pnRovelosUsed);
// One folder into its table (the folder is known by its last path element).
void T_NAV_NVRAM_vScanData(void* pNavData, const char* pDirName, S32* s32Out);
// One record file of the folder pDirName into its table; what the scan does per entry.
void T_NAV_NVRAM_vScanFile(void* pNavData, const char* pDirName, const char* pFullFileName, S32* s32Out);

// Observer of the scan and the journal reader (the viewer's): every file not loaded is
// reported with a short reason; with bKeepFiles nothing is deleted or rewritten.
typedef void (*T_NAV_NVRAM_REJECT_FN)(const char* pcPath, const char* pcReason);
void T_NAV_NVRAM_vSetScanObserver(T_NAV_NVRAM_REJECT_FN pfnReject, BOOLEAN bKeepFiles);

// ---- Record files (index out of range: nothing; "CCST" 6 or unreadable: nothing unless forced)
void T_NAV_NVRAM_vSaveWaypoint(const WAYPOINT* pWaypoint, U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vSaveRoute(const ROUTE* pRoute, U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vSaveTrack(const TRACK* pTrack, U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vSaveRovelo(const ROVELO* pRovelo, U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vDeleteWaypoint(U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vDeleteRoute(U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vDeleteTrack(U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vDeleteRovelo(U16 u16Index, BOOLEAN bOverridePointOfSale);

// ---- Changes of several records (nested calls make one change; RES_NAV_DATA is held from the
// begin to the end, so the change is the calling task's alone)
void T_NAV_NVRAM_vBeginChange(void);
void T_NAV_NVRAM_vEndChange(void);
// Whether the calling task has a change open.
BOOLEAN T_NAV_NVRAM_bInChange(void);
// What runs as the outermost change closes, before its list is written, so that what it saves
// and deletes belongs to the same change (the group tree's deletion of records whose last link
// the change removed). One function; null takes it away.
void T_NAV_NVRAM_vSetClosing(void (*pfnClosing)(void));
// Runs pfnDone once what the calling task saved is on the flash: at once outside a change, after
// the outermost end inside one (so that what is published about a record, such as the last
// waypoint made, is never ahead of the record itself).
void T_NAV_NVRAM_vWhenSaved(void (*pfnDone)(U32 u32Arg), U32 u32Arg);
// Finishes the change a reset interrupted after its list was written (the start-up scan calls
// it first); a list that is not whole is deleted and the change counts as not made.
void T_NAV_NVRAM_vFinishChange(void);
// The scope of a change.
struct T_NAV_NVRAM_CHANGE {
  T_NAV_NVRAM_CHANGE() { T_NAV_NVRAM_vBeginChange(); }
  ~T_NAV_NVRAM_CHANGE() { T_NAV_NVRAM_vEndChange(); }
  T_NAV_NVRAM_CHANGE(const T_NAV_NVRAM_CHANGE&) = delete;
  T_NAV_NVRAM_CHANGE& operator=(const T_NAV_NVRAM_CHANGE&) = delete;
};

// ---- The saved-track buffer (RES_STATIC_TRACK from the load to the release)
// Saved track nIndex in the shared buffer; the empty track (count 0, logged) when the file is
// missing or is not a whole, valid track file.
TRACK* T_NAV_NVRAM_pLoadTrack(S32 nIndex);
void T_NAV_NVRAM_vReleaseTrack(void);

// ---- The current-track journal
// Appends what the current track gained at ring entry nDeltaIndex (see the tick); nLastDeltaIndex
// is the newest entry, 0xFFFF while the track has only its first point.
void T_NAV_NVRAM_vAddCurrentTrackPoint(const TRACK* pTrack, U16 nDeltaIndex, const U16 nLastDeltaIndex,
                                       BOOLEAN bGapPoint);
// In the normal run state: the current track rebuilt from "track.1" and "track.2".
void T_NAV_NVRAM_vScanCurrentTrack(TRACK* pTrack);
// Appends the points of one journal file to pTrack; the bytes consumed (0 when nothing was read).
S32 T_NAV_NVRAM_vScanCurrentTrackFile(TRACK* pTrack, const char* pFullFileName);
// In the normal run state: deletes both journal files.
void T_NAV_NVRAM_vEraseCurrentTrack(void);
// Bytes the writer has put into "track.2".
S32 T_NAV_NVRAM_s32CurrentTrackOffset(void);

// ---- The steps of a save and of a journal write, for tests that stop the writer there.
enum T_NAV_NVRAM_STEP {
  NAV_STEP_WRITTEN = 0,  // the bytes are written (record: to the temporary file)
  NAV_STEP_SYNCED = 1,   // forced to storage
  NAV_STEP_RENAMED = 2,  // the temporary file replaced the record
  NAV_STEP_REMOVED = 3,  // a record (or a finished change's list) was deleted
};
// Called after each step with the file it touched; nullptr: none (as at the start).
typedef void (*T_NAV_NVRAM_STEP_FN)(T_NAV_NVRAM_STEP eStep, const char* pcPath);
void T_NAV_NVRAM_vSetStepObserver(T_NAV_NVRAM_STEP_FN pfnStep);
