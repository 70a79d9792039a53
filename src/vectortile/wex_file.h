// The reader of one vector-tile chart file: its segment files, the blocks it keeps while the
// chart is shown, the current theme and the side file of diagnostic settings.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "vectortile/wex_block.h"
#include "vectortile/wex_dictionary.h"
#include "vectortile/wex_presentation.h"
#include "vectortile/wex_theme.h"
#include "vectortile/wex_tile_index.h"
#include "vectortile/wex_vector_tile.h"

namespace Tarvel {

class WexFile {
 public:
  WexFile();
  ~WexFile();
  WexFile(const WexFile&) = delete;
  WexFile& operator=(const WexFile&) = delete;

  // True when the file and its segment files are a file this reader takes.
  bool Check(std::string path);
  // Loads header, feature table, definitions, dictionary, theme names, presentation blocks and
  // the first icon sheet; raises WexException (or WexDecompressException) on what does not read.
  void Open(std::string path);
  void HandleWexIni();

  Int32 SoftwareVersionMajor() const { return wexfileHeader.SoftwareVersionMajor; }
  Int32 SoftwareVersionMinor() const { return wexfileHeader.SoftwareVersionMinor; }
  Int32 SoftwareVersionBuild() const { return wexfileHeader.SoftwareVersionBuild; }
  Int32 SoftwareVersionRevision() const { return wexfileHeader.SoftwareVersionRevision; }
  char* BuildNumber() const { return buildNumber; }
  char* EngineeringRev() const { return engineeringRev; }
  char* PartName() const { return partName; }
  UInt32 BuildNumberTimes1000() const { return wexfileHeader.BuildNumber; }
  UInt32 PartNumberMajor() const { return wexfileHeader.PartNumberMajor; }
  UInt32 PartNumberMinor() const { return wexfileHeader.PartNumberMinor; }

  // Segments and blocks.
  std::string getSegmentFileName(int n) const;
  void openFile(Int64 offset);
  int seekTo(Int64 offset);
  Int64 FindOffset(WexBlockId id, Int64 start);
  Int64 FindOffset(WexBlockId id);
  WexBlockPtr Read(Int64 offset);
  Int64 FileSegmentSize() const { return wexfileHeader.FileSegmentSize; }
  int FileSegmentCount() const { return static_cast<int>(wexfileHeader.FileSegmentCount); }
  Int64 TileSize() const { return wexfileHeader.TileSize; }
  const WexFileHeader& Header() const { return wexfileHeader; }

  // Dictionary and features.
  WexDictionaryPtr OpenDictionary(DictionaryLanguage language);
  WexFeatureTablePtr OpenFeatureTable();
  WexFeatureDefinitionBlockPtr ReadFeatureDefinitionBlock();
  void OpenFeatureValues();
  float GetFeatureValueAsFloat(WexFeature feature, int attributeIndex);
  double GetFeatureValueAsDouble(WexFeature feature, int attributeIndex);
  Int64 GetFeatureValueAsInt64(WexFeature feature, int attributeIndex);
  Int32 GetFeatureValueAsInt32(WexFeature feature, int attributeIndex);
  Int32 GetFeatureValueDictionaryIndex(WexFeature feature, int attributeIndex);
  std::string GetFeatureValueAsString(WexFeature feature, int attributeIndex);
  bool StringDictionaryEqual(std::string text, int dictionaryIndex);
  // The definition of a feature; "index out of range" when its VectorSourceIndex is past them.
  const WexFeatureDefinition& DefinitionOf(WexFeature feature) const;

  // Presentation and themes.
  WexAreaDefinitionBlockPtr ReadAreaDefinitionBlock();
  WexLineDefinitionBlockPtr ReadLineDefinitionBlock();
  WexPointDefinitionBlockPtr ReadPointDefinitionBlock();
  WexVectorOptionsBlockPtr ReadVectorOptionsBlock();
  WexColorTableBlockPtr ReadColorTableBlock(UInt32 themeNameIndex);
  void createThemeNameIndices();
  UInt32 getThemeNameIndex(std::string name) const;
  int findOverridePointDefinition(WexFeature feature);
  int findOverrideLineDefinition(WexFeature feature);
  int findOverrideAreaDefinition(WexFeature feature);
  int findOverrideTextDefinition(WexFeature feature);
  WexTextureMapBlockPtr ReadWexTextureMapBlock(UInt32 themeNameIndex);
  WexTextDefinitionBlockPtr ReadWexTextDefinitionBlock(UInt32 themeNameIndex);
  void CreateTextStyles(WexTextDefinitionBlockPtr block);
  // Loads colour table, icon sheet and text definitions of a theme together; when any of them
  // fails the previous theme stays as it was and the failure is raised.
  void UpdateTheme(UInt32 themeNameIndex);

  // The tile index (wex_tile_index.cpp). Tile ids are normalised (0 <= x, y < 2^level); every
  // descent is bounded by the tile's level, at most WebMercator::maxLevel.
  Int64 findTileIndex(Int64 offset, TileIdPtr tileId);
  Int64 findTileIndex(TileIdPtr tileId);
  WexTileIndexPtr getTileIndex(TileIdPtr tileId);
  WexTileIndexPtr getTileIndex(TileId tileId);
  WexBlockPtr ReadTile(TileIdPtr tileId, int layerId);
  WexBlockPtr ReadTile(int x, int y, int level, int layerId);
  WexVectorTilePtr ReadVectorTile(TileIdPtr tileId, int layerId);
  WexVectorTilePtr ReadVectorTile(int x, int y, int level, int layerId);
  // One pass of the tile search from the node of tileId (the root for a top call). A pass reads
  // at most TILE_SEARCH_READS_MAX nodes (a view needs a few hundred; an index whose children
  // lead back to its own nodes would otherwise be walked without end): past that it raises
  // "tile index search too large".
  std::vector<RenderTile> findTiles(Int64 indexOffset, TileId* tileId, TileRange* prange, int layerId);
  static constexpr long TILE_SEARCH_READS_MAX = 4096;
  // The tiles to draw for a range of tiles at one level, split at the 180-degree meridian, coarse
  // tiles first.
  std::vector<RenderTile> FindTilesEx(TileRange* prange, int layerId);
  // The same for a view: centre in Web Mercator metres, bitmap size, metres per pixel, rotation.
  std::vector<RenderTile> FindTilesEx(POINT centerMM, POINT bitmapSizePX, double mpp, double rotationRad, int layerId);
  std::vector<RenderTile> FindTiles(TileRange* prange, int layerId) { return FindTilesEx(prange, layerId); }
  // The range of tiles the view form of FindTilesEx searches (its display level held in
  // 0 .. WebMercator::maxLevel).
  static TileRange ViewRange(POINT centerMM, POINT bitmapSizePX, double mpp, double rotationRad);
  // The display-level tile that holds a position and its rectangle; false when the position
  // has no tile (a coordinate that is not a number).
  bool TileAtLatLon(int pixelsPerMMM, double dLatitude, double dLongitude, TileId* tile, Coverage* tileCoverage);

  // The chart-information query (wex_query.cpp): one tile (or its nearest coarser substitute)
  // searched for the nearest qualifying point within radius Web Mercator metres of (centerX,
  // centerY); queryResult then holds that one item.
  void QueryTileVector(std::vector<RavickQueryItem>& queryResult, double centerX, double centerY, double radius, double* pdelta,
                       bool* parentSearched, TileIdPtr& pParent, TileId tileId, int displayLevel, int layerId);
  // Root-tile coordinates (256-unit tiles) of a point feature followed down into finer tiles.
  std::string RefinePointLocation(int featureId, Vertex32 vertex, TileIdPtr ptileId, WexVertexEncoding tileEncoding, double* px,
                                  double* py, int layerId);
  // The attributes of a feature on standard output (wex_query_text.cpp).
  void dumpFeature(WexFeature wexFeature);

  // The side file's "mintilesize" as a ratio to TileSize (negative: not given).
  double MinTileRatio() const { return minTileRatio; }

  WexDictionaryPtr currentDictionaryPtr;
  WexFeatureTablePtr featureTablePtr;
  WexFeatureDefinitionBlockPtr featureDefinitionBlockPtr;
  WexAreaDefinitionBlockPtr areaDefinitionBlockPtr;
  WexLineDefinitionBlockPtr lineDefinitionBlockPtr;
  WexPointDefinitionBlockPtr pointDefinitionBlockPtr;
  WexColorTableBlockPtr currentColorTableBlockPtr;
  WexTextureMapBlockPtr textureMapBlockPtr;
  WexTextureMapBlockPtr queryResponseIcons;
  WexTextDefinitionBlockPtr currentTextDefinitionBlockPtr;
  WexVectorOptionsBlockPtr vectorOptionsBlockPtr;
  std::vector<WexFeatureDefinition> featureDefinitions;
  RavickTextStyle* textStyles = nullptr;
  bool spotSoundingVisible = false;
  int debugLevel = 0;
  std::string baseFilename;
  WexFileHeader wexfileHeader;
  std::vector<WexFileDescriptor> fileDescriptors;
  std::map<std::string, UInt32> themeNameIndices;
  UInt32 currentThemeNameIndex = 0xFFFFFFFFu;
  UInt64 featureValuesOffset = 0;
  char* buildNumber = nullptr;
  char* engineeringRev = nullptr;
  char* partName = nullptr;

 private:
  // Position of a block's data read in place (its header is read and returned too).
  Int64 InPlaceData(Int64 blockOffset, WexBlockHeader* header, int* fd);
  // The value record of a feature and the attribute, after the type test.
  const WexAttributeDefinition& AttributeOf(WexFeature feature, int attributeIndex, int type, const char* message,
                                            std::vector<unsigned char>* record);
  // Walks the presentation chain for the block of a kind (770 matches 776) and theme.
  WexBlockPtr FindThemeBlock(WexBlockId id, UInt32 themeNameIndex);
  char* OwnText(UInt32 index);
  void PrintSummary();
  void CloseAll();
  double minTileRatio = -1;
  // Index nodes read by the current pass of findTiles (reset by the call at the root).
  long tileSearchReads = 0;
};

}  // namespace Tarvel

// The reader behind a handle (tools and tests that look inside it).
Tarvel::WexFile* WexFile_pReader(WexFileH file);
