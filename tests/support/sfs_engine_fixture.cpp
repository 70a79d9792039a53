// The search engine's test board.

#include "support/sfs_engine_fixture.h"

#include <filesystem>

#include "board/host/hostfs.h"
#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "fishing/sfs_search.h"
#include "support/service_fixture.h"

// Gives a search engine test an emptied cache and card folder, and a clock that moves only when
// the test moves it. SetUp starts the host file system and data store before it resolves the first
// unit path, then clears the folders. A test shapes a lake with bowl and passes it to load, which
// writes it to the card and has the engine read it from there.
const char* const SFS_TEST_CARD = "/usr/tolvin/qbtest";
U32 g_u32SfsTestMillis = 0;

std::string SFS_TEST_HostPath(const std::string& unitPath) {
  char host[4096];
  if (!HOSTFS_bResolve(unitPath.c_str(), host, sizeof host)) return std::string();
  return host;
}

void SfsEngineTest::SetUp() {
  TEST_vServiceInit();
  HOSTFS_vInit();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  // The clock lambda reads this global on every call, so a test advances time by assigning it; the
  // reset keeps one test's time out of the next.
  g_u32SfsTestMillis = 1000;
  SFS_vSetClock([] { return g_u32SfsTestMillis; });
  std::error_code error;
  std::filesystem::remove_all(SFS_TEST_HostPath("/usr/tolvin/qbresult"), error);
  std::filesystem::remove_all(SFS_TEST_HostPath(SFS_TEST_CARD), error);
  std::filesystem::create_directories(SFS_TEST_HostPath(SFS_TEST_CARD), error);
}

void SfsEngineTest::TearDown() { SFS_vSetClock(nullptr); }

void SfsEngineTest::writeLake(const SFSCARD_LAKE& lake) { SFSCARD_vWriteLake(SFS_TEST_HostPath(SFS_TEST_CARD), lake); }

SFSCARD_LAKE SfsEngineTest::bowl(const std::string& folder, int width, int height, int maxDepthFeet) {
  SFSCARD_LAKE lake;
  lake.folder = folder;
  lake.name = "Lake " + folder;
  lake.width = width;
  lake.height = height;
  SFSCARD_vBowl(&lake, maxDepthFeet);
  return lake;
}

bool SfsEngineTest::load(const SFSCARD_LAKE& lake) {
  writeLake(lake);
  return Sfs_LoadLakeData(SFS_TEST_CARD, lake.folder.c_str(), lake.name.c_str()) == TRUE;
}
