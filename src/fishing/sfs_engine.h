// The fishing-area search engine's single instance and its static buffers (inside the engine's
// modules only; everyone else uses sfs_search.h).
#pragma once

#include <atomic>
#include <cstdio>

#include "fishing/sfs_grid.h"
#include "fishing/sfs_records.h"
#include "fishing/sfs_search.h"

// The result bit map: 8,192 columns by 10,240 rows, one bit per cell; the bit of column c,
// result row r (counted from the south, 1 the southernmost grid row) is bit 7 - c % 8 of byte
// (c / 8) * 10240 + r.
constexpr U32 SFS_RESULT_COLUMNS = 8192;
constexpr U32 SFS_RESULT_ROWS = 10240;
constexpr U32 SFS_RESULT_BYTES = SFS_RESULT_COLUMNS / 8 * SFS_RESULT_ROWS;
extern U8 (&SfsResult)[SFS_RESULT_BYTES];

// The preview's raw pixels as read and as 32-bit pixels (red, green, blue, alpha).
constexpr U32 SFS_PREVIEW_RAW_BYTES = 786432;
constexpr U32 SFS_PREVIEW_PIXELS = 262144;
extern U8 (&bitmapBuffer24)[SFS_PREVIEW_RAW_BYTES];
extern U8 (&bitmapBuffer32)[SFS_PREVIEW_PIXELS * 4];

extern const char* const pcLakePathOnUnit;  // "/usr/tolvin/qbresult"
extern const char* const pcLakeGridFileName;
extern const char* const pcLakeXmlFileName;
extern const char* const pcLakeBmpFileName;
extern const char* const pcLakePngFileName;
extern const char* const pcLakeInfoFileName;

// Files larger than this are neither copied nor read as species knowledge.
constexpr long SFS_FILE_LIMIT = static_cast<long>(SFS_RESULT_BYTES);
// The inflation keeps at least this much free on the unit's file system.
constexpr U64 SFS_MIN_FREE_BYTES = 1u << 20;
constexpr size_t SFS_PATH_BYTES = 256;

struct BITMAPFILEHEADER {
  char bfType[2];
  U32 bfSize;
  U16 bfReserved1;
  U16 bfReserved2;
  U32 bfOffBits;
};
struct BITMAPINFOHEADER {
  U32 biSize;
  S32 biWidth;
  S32 biHeight;
  U16 biPlanes;
  U16 biBitCount;
  U32 biCompression;
  U32 biSizeImage;
  S32 biXPelsPerMeter;
  S32 biYPelsPerMeter;
  U32 biClrUsed;
  U32 biClrImportant;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
};

class CFishSearch {
 public:
  typedef ::COutputHeader COutputHeader;
  typedef ::CSfsData CSfsData;
  typedef ::S_SingleLakeInfo S_SingleLakeInfo;

  static CFishSearch* instance();

  BOOLEAN bIsLakeLoaded() const { return m_bLakeLoaded; }
  BOOLEAN bLoadLake(const char* path, const char* lake, const char* pLakeName);
  void vLoadLakeFromInternal();
  void vClearSearchResult();
  void vClearSearchStatusKeepResult();
  BOOLEAN bHasSearchResult() const { return m_s32MatchCount != 0; }
  BOOLEAN bSearchSpieces(FISH_INFO_SPECIES_SEARCH_INFO* pSpeciesSearchInfo);
  BOOLEAN bSearchSpieces();
  int s32AdvancedSearch(CAdvancedSearchData* critieria);
  S32 s32GetMaxDepth() const { return m_s32MaxDepth; }
  U32 u32GetTotalPoints() const { return m_u32TotalPoints; }
  S32 s32GetMatchingCount() const { return m_s32MatchCount; }
  BOOLEAN bGetLakeBoundary(double* pdLeftLon, double* pdBottomLat, double* pdRightLon, double* pdTopLat) const;
  BOOLEAN bGetLakeBoundaryinUTM(double* pdLeftUtm, double* pdBottomUtm, double* pdRightUtm, double* pdTopUtm) const;
  BOOLEAN bCheckSequenceNo(int s32SequenceNo) const;
  S32 s32GetCellSize() const { return m_s32CellSize; }
  S32 s32GetUtmZone() const { return m_s32UtmZone; }
  int s32GetSequenceNo() const { return m_s32SfsSearchSeqNo; }
  BOOLEAN bHasFishInBoundary(double dLeftUtm, double dBottomUtm, double dRightUtm, double dTopUtm, double* pdFindLon,
                             double* pdFindLat) const;
  void vGetUtmPosition(double dLat, double dLong, double* pdUtmX, double* pdUtmY) const;
  void vGetSfsStatus(char* pLakeName, U32 u32NameBytes, BOOLEAN* bIsLoaded, U32* pLoadingTimer,
                     U32* pLoadingPercentage, BOOLEAN* bIsSearching, U32* pSearchingTimer, U32* pSearchPercentage,
                     S32* s32TotalResult) const;
  BOOLEAN bGetPreViewIcon(const U8** ppData, int* pWidth, int* pHeight) const;
  SFS_FISH_SEARCH_INFO* pGetSearchCondition() { return &m_sFishSearchInfo; }
  // Whether the result bit map holds column c, result row r (false outside it).
  static bool bIsCellSet(S32 c, S32 r);
  U32 u32Width() const { return m_u32Width; }
  U32 u32Height() const { return m_u32Height; }
  const char* pcLakeFolder() const { return m_pcCurrentLakePathName; }
  const char* pcLakeName() const { return m_pcCurrentLakeName; }
  BOOLEAN bUtmProjection() const { return m_bUtmProjection; }
  BOOLEAN bPreviewLoaded() const { return m_bPreviewBitmapLoaded; }
  BOOLEAN bSearchFinished() const { return m_bLakeSearchFinished; }

  // The parts of a load, public for the tests of each.
  BOOLEAN bParseXmlFile(const char* pGpxFilename);
  BOOLEAN bLoadBmpFile(const char* pBitmapFile);
  // Inflates the archive body into dest: 0, -3 damaged or short data, -1 read or write error or
  // a bound passed, or zlib's initialisation error. Writes at most u64Limit bytes.
  int s32DecodeLakeFile(FILE* source, FILE* dest, U64 u64Limit);

 private:
  CFishSearch();
  ~CFishSearch() = delete;

  void vResetLake();
  S32 s32WriteMatchPixel(int posX, int posY);
  void vSetupAdvancedSearch(const CAdvancedSearchData* p);
  BOOLEAN bCheckDepth(const CAdvancedSearchData* p, const CSfsData* c) const;
  BOOLEAN bCheckSunExposure(const CAdvancedSearchData* p, const CSfsData* c) const;
  BOOLEAN bCheckProximity(const CAdvancedSearchData* p, const CSfsData* c) const;
  BOOLEAN bChekPlanProof(const CAdvancedSearchData* p, const CSfsData* c) const;
  // The walk of every search over the cell file; test(cell) answers whether the cell matches.
  template <class TEST>
  BOOLEAN bWalk(TEST test, bool bSpeciesOutput, bool bAdvanced, const CAdvancedSearchData* pAdvanced);
  void vPrintSearchInfo() const;
  void vParseFishSearchInfo(const char* docname);
  void vDeleteOldLakeDirectory(const char* pcKeep);
  void vCopyFile(const char* pSourcePath, const char* pTargetPath, const char* pFileName);
  void vWriteLakeInfo();
  BOOLEAN bReadLakeInfo(const char* pcPath);
  static BOOLEAN bIfFileExist(const char* pFilePath);
  void vSetCorners(const CReadGridFile::Lake_Data& grid);
  int s32Elapsed() const;
  void vSetItem() const;
  BOOLEAN bFailLoad(const char* pcNewFolder, bool bRemoveFolder);
  void vScanMaxDepth(const char* pcCellFile);

 public:
  // Read by other tasks' threads (the chart task, the view task) while a load or a search runs:
  // atomic, and the finished flag is cleared before the bit map is touched and set after it.
  std::atomic<S32> m_s32MaxDepth;
  std::atomic<U32> m_u32TotalPoints;
  std::atomic<S32> m_s32MatchCount;
  std::atomic<int> m_s32SfsSearchSeqNo;
  double m_dUtmLeftBottomX, m_dUtmLeftBottomY, m_dUtmRightTopX, m_dUtmRightTopY;
  double m_dLeftBottomLat, m_dLeftBottomLong, m_dRightTopLat, m_dRightTopLong;
  S32 m_s32CellSize;
  BOOLEAN m_bUtmProjection;
  S32 m_s32UtmZone;
  int m_eDatum;
  U32 m_u32Width, m_u32Height;
  std::atomic<BOOLEAN> m_bLakeLoaded;
  std::atomic<BOOLEAN> m_bLakeSearchFinished;
  BOOLEAN m_bAspect[16], m_bSlope[16], m_bProximity[16], m_bRegion[16], m_bPlan[16], m_bProof[16];
  SFS_FISH_SEARCH_INFO m_sFishSearchInfo;
  char m_pcCurrentLakePathName[128];
  char m_pcCurrentLakeName[128];
  std::atomic<int> m_LoadingTimeinMs;
  int m_LoadingTimeStartinMs;
  std::atomic<int> m_SearchTimeinMs;
  std::atomic<int> m_LoadingPercentage;
  std::atomic<int> m_SearchPercentage;
  S_SingleLakeInfo m_singleLakeInfo;
  BITMAPFILEHEADER m_bmpFileHeader;
  BITMAPINFO m_bmpFileInfo;
  U8* m_pData;
  int m_bitmapWidth, m_bitmapHeight;
  int m_bitPerPixel, m_bytePerPixel;
  U8 m_cPalette[256][4];
  BOOLEAN m_bPreviewBitmapLoaded;
};

// The result row of a northing: grid row i (0 the northernmost) covers the northings from
// bottom + (height - 1 - i) x cell size and is recorded at result row height - i, so the row of a
// northing is the whole cells above the bottom, plus 1.
S32 SFS_s32ResultRow(double dNorthing, double dLakeBottom, double dCellSize);
// The engine's millisecond clock.
U32 SFS_u32Millis(void);
// The distance class of a cell for a proximity type 0 to 12; -1 for any other type.
int SFS_s32ProximityClass(const CSfsData& cell, int s32Type);
