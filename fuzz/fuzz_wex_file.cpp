// The vector-tile file reader on hostile files: the input (layout in
// tests/support/wex_fuzz_seeds.h) becomes a main file and up to three segment files in a scratch
// folder of the board; then WexFile_Check, WexFile_Open, every getter, UpdateTheme for every theme
// and for 0xFFFFFFFF, AtIndex of every table with indexes from the input, and WexFile_Close.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "support/wex_fuzz_seeds.h"
#include "vectortile/wex_file.h"

using namespace Tarvel;

namespace {

std::string s_hostFolder;

bool s_bStart(void) {
  char pattern[] = "/tmp/fuzz-wex-file-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", pattern, 1);
  HOSTFS_vReadSettings();
  HOSTFS_vInit();
  char host[4096];
  if (!HOSTFS_bResolve("/tmp/wex", host, sizeof host)) std::abort();
  s_hostFolder = host;
  std::filesystem::create_directories(s_hostFolder);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(HOSTFS_pcBoardRoot(), ec);
  });
  // The library's lines are not wanted.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return true;
}

template <class F>
void s_vQuietly(F f) {
  try {
    f();
  } catch (...) {
  }
}

// The tables that do not depend on the theme.
void s_vFixedTables(WexFile& f, uint32_t i) {
  const auto n = static_cast<Int32>(i);
  s_vQuietly([&] { if (f.currentDictionaryPtr) (void)f.currentDictionaryPtr->AtIndex(i); });
  s_vQuietly([&] {
    if (!f.featureTablePtr) return;
    const WexFeature feature = f.featureTablePtr->AtIndex(i % 64);
    for (int a = 0; a < 8; a++) {
      s_vQuietly([&] { (void)f.GetFeatureValueAsFloat(feature, a); });
      s_vQuietly([&] { (void)f.GetFeatureValueAsDouble(feature, a); });
      s_vQuietly([&] { (void)f.GetFeatureValueAsInt64(feature, a); });
      s_vQuietly([&] { (void)f.GetFeatureValueAsInt32(feature, a); });
      s_vQuietly([&] { (void)f.GetFeatureValueAsString(feature, a); });
    }
    s_vQuietly([&] { (void)f.findOverridePointDefinition(feature); });
    s_vQuietly([&] { (void)f.findOverrideLineDefinition(feature); });
    s_vQuietly([&] { (void)f.findOverrideAreaDefinition(feature); });
    s_vQuietly([&] { (void)f.findOverrideTextDefinition(feature); });
  });
  s_vQuietly([&] { if (f.areaDefinitionBlockPtr) (void)f.areaDefinitionBlockPtr->AtIndex(n); });
  s_vQuietly([&] { if (f.lineDefinitionBlockPtr) (void)f.lineDefinitionBlockPtr->AtIndex(n); });
  s_vQuietly([&] { if (f.pointDefinitionBlockPtr) (void)f.pointDefinitionBlockPtr->AtIndex(n); });
  s_vQuietly([&] {
    if (!f.vectorOptionsBlockPtr) return;
    (void)f.vectorOptionsBlockPtr->BackgroundColorIndex();
    (void)f.vectorOptionsBlockPtr->SoundingTextIndex();
    (void)f.vectorOptionsBlockPtr->QueryThemeName();
  });
  s_vQuietly([&] { (void)f.StringDictionaryEqual("Day", static_cast<int>(i)); });
}

// The tables of the current theme.
void s_vThemeTables(WexFile& f, uint32_t i) {
  const auto n = static_cast<Int32>(i);
  s_vQuietly([&] { if (f.currentColorTableBlockPtr) (void)f.currentColorTableBlockPtr->AtIndex(n); });
  s_vQuietly([&] { if (f.currentTextDefinitionBlockPtr) (void)f.currentTextDefinitionBlockPtr->AtIndex(n); });
  s_vQuietly([&] {
    if (!f.textureMapBlockPtr) return;
    (void)f.textureMapBlockPtr->AtIndex(n);
    (void)f.textureMapBlockPtr->GetIconAt(n);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = s_bStart();
  (void)started;
  const WEX_FUZZ_INPUT in = TEST_WexFuzzDecode(data, size);
  if (in.files.empty()) return 0;
  for (size_t n = 0; n < 4; n++) {
    const std::string host = WEX_SegmentName(s_hostFolder + "/map.wex", static_cast<int>(n));
    std::error_code ec;
    std::filesystem::remove(host, ec);
    if (n >= in.files.size()) continue;
    FILE* f = std::fopen(host.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(in.files[n].data(), 1, in.files[n].size(), f);
    std::fclose(f);
  }
  const char* path = "/tmp/wex/map.wex";
  (void)WexFile_Check(path);
  WexFileH h = WexFile_Open(path);
  (void)WexFile_SoftwareVersionMajor(h);
  (void)WexFile_SoftwareVersionMinor(h);
  (void)WexFile_SoftwareVersionBuild(h);
  (void)WexFile_SoftwareVersionRevision(h);
  (void)WexFile_BuildNumber(h);
  (void)WexFile_EngineeringRev(h);
  (void)WexFile_PartName(h);
  (void)WexFile_BuildNumberTimes1000(h);
  (void)WexFile_PartNumberMajor(h);
  (void)WexFile_PartNumberMinor(h);
  if (h != nullptr) {
    WexFile& f = *WexFile_pReader(h);
    for (uint32_t i : in.indexes) s_vFixedTables(f, i);
    std::vector<UInt32> themes;
    for (const auto& t : f.themeNameIndices) themes.push_back(t.second);
    themes.push_back(0xFFFFFFFFu);
    for (UInt32 t : themes) {
      s_vQuietly([&] { f.UpdateTheme(t); });
      for (uint32_t i : in.indexes) s_vThemeTables(f, i);
    }
    s_vQuietly([&] { if (f.queryResponseIcons) (void)f.queryResponseIcons->GetIconAt(0); });
  }
  WexFile_Close(h);
  return 0;
}
