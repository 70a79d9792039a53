#include "support/ppi_doubles.h"

#include <algorithm>
#include <cstring>

#include "sonar/history/s_grayscale.h"

namespace {

TEST_PPI_RECORD s_Record;

void Refresh(BEAM Beam, U8* pu8Dest, U32 u32Offset, U32 u32Count, U32 u32Size, U32 u32Column) {
  if (pu8Dest == nullptr || Beam > 4 || u32Column >= static_cast<U32>(PPI_SECTORS)) return;
  s_Record.refreshed.push_back(u32Column);
  const std::vector<U8>& live = s_Record.live[Beam];
  std::vector<U8> out(u32Size, 0);
  for (U32 i = 0; i < u32Size && u32Offset + i < live.size() && i < u32Count; i++) out[i] = live[u32Offset + i];
  s_Record.column[u32Column] = out;
  memcpy(pu8Dest, out.data(), u32Size);
}

void Fetch(U8* pu8Dest, U32 u32Offset, U32 u32Count, U32 u32Size, U32 u32Column) {
  if (pu8Dest == nullptr || u32Column >= static_cast<U32>(PPI_SECTORS)) return;
  s_Record.u32Fetches++;
  const std::vector<U8>& c = s_Record.column[u32Column];
  for (U32 i = 0; i < u32Size; i++) pu8Dest[i] = i < u32Count && u32Offset + i < c.size() ? c[u32Offset + i] : 0;
}

void Clear(void) {
  s_Record.u32Clears++;
  for (auto& c : s_Record.column) std::fill(c.begin(), c.end(), 0);
}

BOOLEAN RegisterKeys(MBOX, U32 u32Keys, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) {
  s_Record.calls.push_back("keys+ " + std::to_string(u32Keys));
  return TRUE;
}
BOOLEAN UnregisterKeys(MBOX, U32 u32Keys) {
  s_Record.calls.push_back("keys- " + std::to_string(u32Keys));
  return TRUE;
}
BOOLEAN RegisterHotAction(DB_TEXT_TABLE pName, const ICON*, MENU_PRIORITY prio, MENU_FUNCTION, BOOLEAN,
                          MENU_USER_LEVEL, LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  s_Record.calls.push_back(std::string("menu+ ") + pName[0] + " " + std::to_string(view) + " " +
                           std::to_string(split) + " " + std::to_string(prio));
  return TRUE;
}
BOOLEAN UnregisterHot(DB_TEXT_TABLE pName, LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  s_Record.calls.push_back(std::string("menu- ") + pName[0] + " " + std::to_string(view) + " " +
                           std::to_string(split));
  return TRUE;
}
void ClearMenus(void) { s_Record.calls.push_back("clear menus"); }
ERC Signal(SEMA sema) {
  s_Record.calls.push_back("sema " + std::to_string(sema));
  return 0;
}
void SetArea(S32 start, S32 range) {
  s_Record.calls.push_back("area " + std::to_string(start) + " " + std::to_string(range));
}
void FullSweep(void) { s_Record.calls.push_back("full sweep"); }
LAYER_ID View(void) { return s_Record.eView; }
U32 XOrigin(void) { return s_Record.u32XOrigin; }
void Sleep(U32 ms) { s_Record.calls.push_back("sleep " + std::to_string(ms)); }

const T_N_HISTORY_PPI_SEAMS s_Seams = {
    RegisterKeys, UnregisterKeys, RegisterHotAction, UnregisterHot, ClearMenus, Signal, SetArea, FullSweep,
    View, XOrigin, Sleep, Refresh, Fetch, Clear,
};

}  // namespace

int TEST_PPI_RECORD::count(const std::string& s) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), s));
}
TEST_PPI_RECORD& TEST_PPIRecord(void) { return s_Record; }
const T_N_HISTORY_PPI_SEAMS& TEST_PPISeams(void) { return s_Seams; }

void TEST_vIdentitySweepTable(void) {
  for (U32 a = 0; a < 256; a++) SweepscanGrayScaleTable.acColor[a] = static_cast<COLOR>(a);
  SweepscanGrayScaleTable.ps32IndexTable = nullptr;
  SweepscanGrayScaleTable.ePostProcessMode = POST_PROCESS_NONE;
}
