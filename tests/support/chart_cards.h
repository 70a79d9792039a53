// Card folders for the chart set-up tests: host folders mounted in slot 0 or 1 as the card
// task mounts them, files written into them by relative path (folders made on the way), and
// the start state of the chart area's set-up modules.
#pragma once

#include <string>
#include <vector>

#include "base/key_types.h"
#include "base/types.h"

// Mounts a fresh host folder in the slot (a card already there is taken out first) and
// announces it ("CSD0"/"CSD1" TRUE, the chart task's inserted flag); its host path.
std::string TEST_ChartCardInsert(U32 u32Slot, const std::string& name);
// Unmounts and takes out the card of the slot; "CSDn" FALSE and the inserted flag cleared.
void TEST_ChartCardRemove(U32 u32Slot);
// Writes bytes into the folder (relative path, folders created); FALSE when it cannot.
bool TEST_ChartCardWrite(const std::string& folder, const std::string& relative, const std::vector<U8>& bytes);
bool TEST_ChartCardWriteText(const std::string& folder, const std::string& relative, const std::string& text);
// Creates a folder below the card folder.
bool TEST_ChartCardMakeFolder(const std::string& folder, const std::string& relative);
// A unit file written under the board folder (internal flash, "/usr/tolvin/...").
bool TEST_ChartWriteUnitFile(const std::string& unitPath, const std::vector<U8>& bytes);

// The service layer, host slots, data store and image pool as the set-up needs them, the block
// cache empty, the chart-source layer in its start state and the calling thread a chart
// reader. Call from SetUp; TEST_vChartSetupEnd from TearDown.
void TEST_vChartSetupStart(void);
void TEST_vChartSetupEnd(void);

// A small chart file (one map of the demonstration extent, one depth area) as chartgen writes
// it; maps > 1 repeats the map.
std::vector<U8> TEST_ChartFileBytes(U32 u32Maps = 1);
// The bytes of the setup.bin of a lake-chart card with the given two-character prefix.
std::vector<U8> TEST_ChartSetupBin(const char* pcPrefix);
// A key pressed in the chart-select menu (KEY_DOWN), as the keyboard task delivers it.
void TEST_ChartSelectKey(U32 u32Key, CURSOR_POSITION cursor);
