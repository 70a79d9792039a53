// The vector-tile file reader on hostile files: the input (layout in
// tests/support/wex_fuzz_seeds.h) becomes a main file and up to three segment files in a scratch
// folder of the board; then WexFile_Check, WexFile_Open, every getter, UpdateTheme for every theme
// and for 0xFFFFFFFF, AtIndex of every table with indexes from the input, and WexFile_Close.
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/wex_fuzz.h"
#include "support/wex_fuzz_seeds.h"
#include "vectortile/wex_file.h"

using namespace Tarvel;

namespace {

// The tables that do not depend on the theme.
void s_vFixedTables(WexFile& f, uint32_t i) {
  // The same input index is used unsigned for the dictionary and feature table and signed for the
  // definition blocks, so 0xFFFFFFFF reaches the latter as -1.
  const auto n = static_cast<Int32>(i);
  WEX_FUZZ_vQuietly([&] { if (f.currentDictionaryPtr) (void)f.currentDictionaryPtr->AtIndex(i); });
  // A missing feature table returns from this lambda only; the definition blocks below are still
  // read.
  WEX_FUZZ_vQuietly([&] {
    if (!f.featureTablePtr) return;
    // The remainder keeps the feature index in 0 to 63, so an input index of 70 reads feature 6.
    const WexFeature feature = f.featureTablePtr->AtIndex(i % 64);
    // Each attribute number from 0 to 7 is asked for in all five types, whatever type the file
    // gives it.
    for (int a = 0; a < 8; a++) {
      WEX_FUZZ_vQuietly([&] { (void)f.GetFeatureValueAsFloat(feature, a); });
      WEX_FUZZ_vQuietly([&] { (void)f.GetFeatureValueAsDouble(feature, a); });
      WEX_FUZZ_vQuietly([&] { (void)f.GetFeatureValueAsInt64(feature, a); });
      WEX_FUZZ_vQuietly([&] { (void)f.GetFeatureValueAsInt32(feature, a); });
      WEX_FUZZ_vQuietly([&] { (void)f.GetFeatureValueAsString(feature, a); });
    }
    WEX_FUZZ_vQuietly([&] { (void)f.findOverridePointDefinition(feature); });
    WEX_FUZZ_vQuietly([&] { (void)f.findOverrideLineDefinition(feature); });
    WEX_FUZZ_vQuietly([&] { (void)f.findOverrideAreaDefinition(feature); });
    WEX_FUZZ_vQuietly([&] { (void)f.findOverrideTextDefinition(feature); });
  });
  WEX_FUZZ_vQuietly([&] { if (f.areaDefinitionBlockPtr) (void)f.areaDefinitionBlockPtr->AtIndex(n); });
  WEX_FUZZ_vQuietly([&] { if (f.lineDefinitionBlockPtr) (void)f.lineDefinitionBlockPtr->AtIndex(n); });
  WEX_FUZZ_vQuietly([&] { if (f.pointDefinitionBlockPtr) (void)f.pointDefinitionBlockPtr->AtIndex(n); });
  WEX_FUZZ_vQuietly([&] {
    if (!f.vectorOptionsBlockPtr) return;
    (void)f.vectorOptionsBlockPtr->BackgroundColorIndex();
    (void)f.vectorOptionsBlockPtr->SoundingTextIndex();
    (void)f.vectorOptionsBlockPtr->QueryThemeName();
  });
  WEX_FUZZ_vQuietly([&] { (void)f.StringDictionaryEqual("Day", static_cast<int>(i)); });
}

// The tables of the current theme.
void s_vThemeTables(WexFile& f, uint32_t i) {
  const auto n = static_cast<Int32>(i);
  // The pointers are tested on every call, because UpdateTheme runs between rounds and a table may
  // be absent for the theme just chosen.
  WEX_FUZZ_vQuietly([&] { if (f.currentColorTableBlockPtr) (void)f.currentColorTableBlockPtr->AtIndex(n); });
  WEX_FUZZ_vQuietly([&] { if (f.currentTextDefinitionBlockPtr) (void)f.currentTextDefinitionBlockPtr->AtIndex(n); });
  WEX_FUZZ_vQuietly([&] {
    if (!f.textureMapBlockPtr) return;
    (void)f.textureMapBlockPtr->AtIndex(n);
    (void)f.textureMapBlockPtr->GetIconAt(n);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WEX_FUZZ_sStart("fuzz-wex-file");
  const WEX_FUZZ_INPUT in = TEST_WexFuzzDecode(data, size);
  if (in.files.empty()) return 0;
  WEX_FUZZ_vWriteFiles("map.wex", in.files);
  // Must name the file written above as map.wex; the check and the open both read it from here.
  const char* path = "/tmp/wex/map.wex";
  (void)WexFile_Check(path);
  // The handle is not tested before the getters, so a failed open passes null to each of them and
  // later to WexFile_Close; all must accept it.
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
    // The theme numbers are copied out first, so the loop below does not iterate over a member of
    // the reader while UpdateTheme works on that reader.
    std::vector<UInt32> themes;
    for (const auto& t : f.themeNameIndices) themes.push_back(t.second);
    themes.push_back(0xFFFFFFFFu);
    for (UInt32 t : themes) {
      // The switch has to come before the table reads, which go through the reader's current
      // pointers. Themes 5 and 9 give the rounds 5, 9 and 0xFFFFFFFF, each with every input index.
      WEX_FUZZ_vQuietly([&] { f.UpdateTheme(t); });
      for (uint32_t i : in.indexes) s_vThemeTables(f, i);
    }
    // Runs after the round for 0xFFFFFFFF, so it sees the icons as that last switch left them.
    WEX_FUZZ_vQuietly([&] { if (f.queryResponseIcons) (void)f.queryResponseIcons->GetIconAt(0); });
  }
  // Comes last because f refers to the reader behind this handle.
  WexFile_Close(h);
  return 0;
}
