// Seeds of the navigation fuzz targets, written with navgen: flash record files behind their
// folder byte (fuzz_nav_flash_scan), journal files (fuzz_nav_journal) and group trees.
#pragma once

#include <vector>

#include "support/fuzz_seeds.h"

std::vector<FuzzSeed> TEST_NavFlashScanSeeds(void);
std::vector<FuzzSeed> TEST_NavJournalSeeds(void);
// Change lists as the store writes them to "nav.change", whole and broken (fuzz_nav_change).
std::vector<FuzzSeed> TEST_NavChangeSeeds(void);
// Group trees: route count, routes, then slots (fuzz_nav_group_tree).
std::vector<FuzzSeed> TEST_NavGroupTreeSeeds(void);
// fuzz_nav_manager: a store, then keys for the data manager.
std::vector<FuzzSeed> TEST_NavManagerSeeds(void);
// fuzz_nav_tree_ops: an operation and its argument, a store as fuzz_nav_manager's, then the
// operation's bytes.
std::vector<FuzzSeed> TEST_NavTreeOpsSeeds(void);
// fuzz_nav_multiselect: each kind over the tree ops' store, toggles inside selected groups and
// routes, completions answered both ways, the whole-tree changes, recorded-track headers whose
// closest point lies outside the track.
std::vector<FuzzSeed> TEST_NavMultiSelectSeeds(void);
// fuzz_nav_forms: a form, a language, a stored record, then keys for the form.
std::vector<FuzzSeed> TEST_NavFormsSeeds(void);
// fuzz_nav_edit_dialogs: a dialog, a language, eight settings, an AIS pool, lakes, a store, steps.
std::vector<FuzzSeed> TEST_NavEditDialogsSeeds(void);
// fuzz_nav_edit_records: the waypoint and route edit dialogs and the route information dialog, a
// language, settings and the boat, a store with a damaged route, steps.
std::vector<FuzzSeed> TEST_NavEditRecordsSeeds(void);
// Synced records of the shared half, big-endian, written from the record's layout
// (fuzz_nav_sync_record).
std::vector<FuzzSeed> TEST_NavSyncRecordSeeds(void);
