// The exports of a multi-selection: to the card (the store's card writer in the SD card task
// fetches the ids once) and to the trolling motor (waypoints and recorded tracks under the
// counters kept by the toggle). Each asks first; "No" puts the multi-select back.
#pragma once

#include "base/types.h"

struct SELECT_EXPORT_DATA;

constexpr U32 NAV_EXPORT_IDS_MAX = 3000;  // ids the card export record holds

// The completions and the answers (message-box task; they take RES_NAV_DATA).
void T_NAV_GROUP_vExportSelectedItems(void);
void T_NAV_GROUP_vDoExportSelectedItems(void);
void T_NAV_GROUP_vCancelExportSelectedItems(void);
void T_NAV_GROUP_vExportSelectedItemsToVectro(void);
void T_NAV_GROUP_vDoExportSelectedItemsToVectro(void);
void T_NAV_GROUP_vCancelExportSelectedItemsToVectro(void);
// The card writer's fetch (SD card task): the waiting ids, at most 3,000; then none wait.
void T_NAV_GROUP_vExportSelectedDataItems(SELECT_EXPORT_DATA* pList);
