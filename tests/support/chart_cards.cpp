// Card folders for the chart set-up tests.
#include "support/chart_cards.h"

#include <filesystem>
#include <fstream>

#include "board/host/hostfs.h"
#include "board/host/sd_slots.h"
#include "chart/task/t_chart.h"
#include "chart/task/t_chart_cards.h"
#include "chart/task/t_chart_select.h"
#include "chart/render/t_chart_images.h"
#include "support/chart_seams_table.h"
#include "chart/sources/u_chart_cache.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/sources/u_chart_generic_layers.h"
#include "core/store/h_database.h"
#include "support/card_doubles.h"
#include "support/chart_writer.h"
#include "support/service_fixture.h"

namespace {

// Both tables are indexed by slot, so a slot must be 0 or 1. The right slot's device is numbered 2
// but its mount point 1.
const char* const s_apcDevice[2] = {"/dev/mmcblk0p1", "/dev/mmcblk2p1"};
const char* const s_apcMount[2] = {"/mnt/mmc0", "/mnt/mmc1"};

// Keeps the data store entry and the chart task's own inserted flag in step; a test that changed
// just one would leave the two sources disagreeing.
void s_vAnnounce(U32 slot, BOOLEAN bIn) {
  H_DATABASE_bUpdateEverythingBoolean(slot == 0 ? FCID("CSD0") : FCID("CSD1"), bIn, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NEVER_EXPIRES);
  (slot == 0 ? s_bSlotLeftInserted : s_bSlotRightInserted) = bIn;
}

}  // namespace

// The card goes into the slot before its device is mounted, and the announcement comes last, after
// the mount. A failed insert or mount is recorded as a test failure but does not stop the
// function, which still announces the card and returns the folder.
std::string TEST_ChartCardInsert(U32 u32Slot, const std::string& name) {
  TEST_ChartCardRemove(u32Slot);
  const std::string folder = TEST_CardFolder(name);
  SD_SLOT_CARD options = {};
  EXPECT_TRUE(SD_SLOTS_bInsert(u32Slot, folder.c_str(), &options));
  EXPECT_EQ(HOSTFS_mount(s_apcDevice[u32Slot], s_apcMount[u32Slot], "msdos", 0, "check=r"), 0);
  s_vAnnounce(u32Slot, TRUE);
  return folder;
}

// Unmounts before the card leaves the slot. Both steps are skipped when there is nothing to undo,
// so an empty slot can be passed, and FALSE is announced either way.
void TEST_ChartCardRemove(U32 u32Slot) {
  if (HOSTFS_bIsMounted(s_apcMount[u32Slot])) HOSTFS_umount(s_apcMount[u32Slot]);
  if (SD_SLOTS_bHoldsCard(u32Slot)) SD_SLOTS_bRemove(u32Slot);
  s_vAnnounce(u32Slot, FALSE);
}

bool TEST_ChartCardWrite(const std::string& folder, const std::string& relative, const std::vector<U8>& bytes) {
  const std::filesystem::path path = std::filesystem::path(folder) / relative;
  std::error_code error;
  // The folder error is not looked at here: without the folder the file cannot be opened, and the
  // stream's state then yields false.
  std::filesystem::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Bytes are passed on unchanged, so line ends in the text reach the file as written.
bool TEST_ChartCardWriteText(const std::string& folder, const std::string& relative, const std::string& text) {
  return TEST_ChartCardWrite(folder, relative, std::vector<U8>(text.begin(), text.end()));
}

bool TEST_ChartCardMakeFolder(const std::string& folder, const std::string& relative) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(folder) / relative, error);
  // Tests the error code and not the return value, because create_directories returns false
  // without an error when the folder already exists.
  return !error;
}

bool TEST_ChartWriteUnitFile(const std::string& unitPath, const std::vector<U8>& bytes) {
  char host[4096];
  // A unit path that cannot be resolved to a host path ends here, before any folder or file is
  // made.
  if (!HOSTFS_bResolve(unitPath.c_str(), host, sizeof host)) return false;
  const std::filesystem::path p(host);
  std::error_code error;
  std::filesystem::create_directories(p.parent_path(), error);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The host file system and the slots are started before the cards are taken out, since the removal
// asks both for their state.
void TEST_vChartSetupStart(void) {
  TEST_vServiceInit();
  HOSTFS_vInit();
  SD_SLOTS_vStart();
  HOSTFS_vResetMounts();
  for (U32 slot = 0; slot < 2; slot++) TEST_ChartCardRemove(slot);
  H_DATABASE_vInit();
  T_CHART_vResetForTest();
  T_CHART_vInitImagePool();
  U_CHART_CACHE_vInit();
  U_CHART_GENERIC_vResetForTest();
  T_CHART_CARDS_vResetForTest();
  TEST_CHART_vResetSeams();
  U_CHART_CACHE_vRegisterReaderThread();
  std::error_code error;
  char host[4096];
  // Clears what an earlier test left in the vendor folder. A folder that does not exist is no
  // error for remove_all.
  if (HOSTFS_bResolve("/usr/tolvin/VENDOR", host, sizeof host)) std::filesystem::remove_all(host, error);
}

void TEST_vChartSetupEnd(void) {
  // Chart files are closed first, while the cards they may have been opened from are still
  // mounted.
  U_CHART_CACHE_vCloseAllChartFiles();
  for (U32 slot = 0; slot < 2; slot++) TEST_ChartCardRemove(slot);
  HOSTFS_vResetMounts();
  // The fakes' instances and files are given back through the fakes.
  U_CHART_GENERIC_vResetForTest();
  U_CHART_GENERIC_vResetLayerLists();
  // The seams are reset only now, because the resets above still have to reach the fakes.
  TEST_CHART_vResetSeams();
  T_CHART_vResetForTest();
}

// Reserves one zero entry per map, then appends the headers and fills in each entry with its
// header's offset. With 0 maps the directory body stays empty and no header follows.
std::vector<U8> TEST_ChartFileBytes(U32 u32Maps) {
  // start, the map directory, the end link, then the map headers (reached by offset only).
  TEST_ChartWriter w;
  w.start();
  size_t body = 0;
  w.record(
      4, [u32Maps](TEST_RecordBody& b) {
        for (U32 i = 0; i < u32Maps; i++) b.u32(0);
      },
      0, -1, true, &body);
  w.link(0xFFFFFFFFu);
  TEST_MapHeader h;
  h.left = -8972704;
  h.bottom = 2906678;
  h.right = -8889211;
  h.top = 2980400;
  h.resolutionX = 41747;
  h.resolutionY = 36861;
  for (U32 i = 0; i < u32Maps; i++) {
    h.code = static_cast<U16>(i);
    const size_t at = w.mapHeader(h);
    // Entries are four bytes apart, so map 2 is patched at body + 8.
    w.put32(body + 4 * i, static_cast<U32>(at));
  }
  return w.bytes;
}

// pcPrefix must hold at least two characters; both are read without a length check.
std::vector<U8> TEST_ChartSetupBin(const char* pcPrefix) {
  std::vector<U8> b(24, 0);
  b[0] = 17;  // UTM zone
  b[4] = 3;   // deepest layer
  b[8] = static_cast<U8>(pcPrefix[0]);
  b[9] = static_cast<U8>(pcPrefix[1]);
  const char name[] = "LAKE CARD";
  // The loop leaves out the terminating zero: nine letters fill bytes 12 to 20, and 21 to 23 keep
  // the zeros of the vector.
  for (size_t i = 0; i + 1 < sizeof name; i++) b[12 + i] = static_cast<U8>(name[i]);
  return b;
}

// Calls the handler directly on the test's thread, with no mailbox between, so the key has been
// handled when this returns.
void TEST_ChartSelectKey(U32 u32Key, CURSOR_POSITION cursor) {
  MSG_KEY_CHANGE k{};
  k.header.Cmd = CMD_ID_KEY_CHANGE;
  k.key = u32Key;
  k.state = KEY_DOWN;
  k.cursor = cursor;
  T_CHART_SELECT_vHandleKeys(&k);
}
