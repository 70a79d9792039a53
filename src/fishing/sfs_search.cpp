// The fishing-area search engine's instance, its entry points, result numbers and status.

#include "fishing/sfs_search.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "board/devices/h_region.h"
#include "board/util/u_convert.h"
#include "chart/sources/u_sfs.h"
#include "core/service/h_tick.h"
#include "fishing/sfs_engine.h"
#include "fishing/sfs_utm.h"

// These are references to whole arrays, not pointers, so sizeof gives the full size, which the
// memset calls on them depend on.
U8 (&SfsResult)[SFS_RESULT_BYTES] = H_REGION_rMap<U8[SFS_RESULT_BYTES]>();
U8 (&bitmapBuffer24)[SFS_PREVIEW_RAW_BYTES] = H_REGION_rMap<U8[SFS_PREVIEW_RAW_BYTES]>();
// Four bytes for each converted pixel. The engine's m_pData points here for good.
U8 (&bitmapBuffer32)[SFS_PREVIEW_PIXELS * 4] = H_REGION_rMap<U8[SFS_PREVIEW_PIXELS * 4]>();

const char* const pcLakePathOnUnit = "/usr/tolvin/qbresult";
const char* const pcLakeGridFileName = "grid.txt";
const char* const pcLakeXmlFileName = "fish.xml";
const char* const pcLakeBmpFileName = "preview.bmp";
const char* const pcLakePngFileName = "preview.png";
const char* const pcLakeInfoFileName = "lakeinfo.txt";

namespace {

std::atomic<U32 (*)(void)> s_pfnMillis{nullptr};

}  // namespace

U32 SFS_u32Millis(void) {
  // Loaded once into a local, so the check and the call see the same pointer even if the clock is
  // changed in between.
  U32 (*pfn)(void) = s_pfnMillis.load();
  return pfn != nullptr ? pfn() : H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
}

// A null pointer brings back the free-running tick timer.
void SFS_vSetClock(U32 (*pfnMillis)(void)) { s_pfnMillis.store(pfnMillis); }

CFishSearch* CFishSearch::instance() {
  // Built once in a mapping of its own (it holds no pointer to an allocation) and never destroyed.
  static CFishSearch* const s_pInstance = new (H_REGION_pvMap(sizeof(CFishSearch), alignof(CFishSearch))) CFishSearch();
  // The language runs this initialisation once even when first calls come together. It does not
  // guard later access to the members.
  return s_pInstance;
}

CFishSearch::CFishSearch() {
  // Set to zero here only. vResetLake leaves the number alone, so it keeps counting from one lake
  // to the next.
  m_s32SfsSearchSeqNo = 0;
  m_eDatum = 0;
  std::memset(m_bAspect, 0, sizeof m_bAspect);
  std::memset(m_bSlope, 0, sizeof m_bSlope);
  std::memset(m_bProximity, 0, sizeof m_bProximity);
  std::memset(m_bRegion, 0, sizeof m_bRegion);
  std::memset(m_bPlan, 0, sizeof m_bPlan);
  std::memset(m_bProof, 0, sizeof m_bProof);
  std::memset(&m_sFishSearchInfo, 0, sizeof m_sFishSearchInfo);
  std::memset(&m_singleLakeInfo, 0, sizeof m_singleLakeInfo);
  std::memset(&m_bmpFileHeader, 0, sizeof m_bmpFileHeader);
  std::memset(&m_bmpFileInfo, 0, sizeof m_bmpFileInfo);
  std::memset(m_cPalette, 0, sizeof m_cPalette);
  m_bitPerPixel = m_bytePerPixel = 0;
  m_LoadingTimeStartinMs = 0;
  // Sets the remaining lake and result fields, and clears SfsResult, which lives outside the
  // object.
  vResetLake();
  m_pData = bitmapBuffer32;
}

// Everything a load starts from: no lake, no result, no names.
void CFishSearch::vResetLake() {
  m_dUtmLeftBottomX = m_dUtmLeftBottomY = m_dUtmRightTopX = m_dUtmRightTopY = 0;
  m_dLeftBottomLat = m_dLeftBottomLong = m_dRightTopLat = m_dRightTopLong = 0;
  m_u32Width = m_u32Height = 0;
  m_bLakeLoaded = FALSE;
  m_bLakeSearchFinished = FALSE;
  m_s32MaxDepth = 0;
  m_u32TotalPoints = 0;
  m_s32MatchCount = 0;
  m_s32CellSize = 0;
  m_bUtmProjection = FALSE;
  m_s32UtmZone = 0;
  m_bPreviewBitmapLoaded = FALSE;
  m_LoadingTimeinMs = m_SearchTimeinMs = 0;
  m_LoadingPercentage = m_SearchPercentage = 0;
  // Zero sizes also keep Sfs_vRenderPreview from drawing the former lake's picture.
  m_bitmapWidth = m_bitmapHeight = 0;
  std::memset(m_pcCurrentLakePathName, 0, sizeof m_pcCurrentLakePathName);
  std::memset(m_pcCurrentLakeName, 0, sizeof m_pcCurrentLakeName);
  std::memset(SfsResult, 0, sizeof SfsResult);
}

int CFishSearch::s32Elapsed() const {
  // Unsigned subtraction stays right when the timer wraps: a start of 0xFFFFFFF0 and a time of
  // 0x10 give 32 ms.
  return static_cast<int>(SFS_u32Millis() - static_cast<U32>(m_LoadingTimeStartinMs));
}

void CFishSearch::vSetItem() const { H_DATABASE_bUpdateValueBoolean(FCID("CSMR"), TRUE, 2); }

// Needs m_u32Width and m_u32Height set beforehand, since the right and top edges are computed from
// them.
void CFishSearch::vSetCorners(const CReadGridFile::Lake_Data& g) {
  m_bUtmProjection = g.bUtmProjection ? TRUE : FALSE;
  m_s32CellSize = g.s32CellSize;
  m_s32UtmZone = g.s32UtmZone;
  // The grid's point is taken as the lower left corner, from which the lake extends right and up.
  m_dUtmLeftBottomX = g.dUtmXCenter;
  m_dUtmLeftBottomY = g.dUtmYCenter;
  // Cells times cell size: 200 columns of 30 metres put the right edge 6000 metres from the left
  // one.
  m_dUtmRightTopX = m_dUtmLeftBottomX + static_cast<U32>(m_u32Width * static_cast<U32>(m_s32CellSize));
  m_dUtmRightTopY = m_dUtmLeftBottomY + static_cast<U32>(m_u32Height * static_cast<U32>(m_s32CellSize));
  // Only two opposite corners are converted. The box in degrees therefore follows them and not the
  // outline of the UTM rectangle.
  ConvertUTMtoLatLonDouble(m_dUtmLeftBottomX, m_dUtmLeftBottomY, &m_dLeftBottomLat, &m_dLeftBottomLong, m_s32UtmZone);
  ConvertUTMtoLatLonDouble(m_dUtmRightTopX, m_dUtmRightTopY, &m_dRightTopLat, &m_dRightTopLong, m_s32UtmZone);
}

// Clears the bits and their count together, as the count is the number of bits set. The new
// sequence number sets this state apart from a result drawn earlier.
void CFishSearch::vClearSearchResult() {
  std::memset(SfsResult, 0, sizeof SfsResult);
  m_bLakeSearchFinished = FALSE;
  m_SearchTimeinMs = 0;
  m_SearchPercentage = 0;
  m_s32MatchCount = 0;
  ++m_s32SfsSearchSeqNo;
}

// Unlike vClearSearchResult, the result bits and the match count stay, but the finished flag
// drops, so the boundary getters refuse until a search has ended.
void CFishSearch::vClearSearchStatusKeepResult() {
  m_bLakeSearchFinished = FALSE;
  m_SearchTimeinMs = 0;
  m_SearchPercentage = 0;
  ++m_s32SfsSearchSeqNo;
}

BOOLEAN CFishSearch::bCheckSequenceNo(int s32SequenceNo) const {
  // TRUE tells the caller that a finished result differs from the one it holds: number 5 against
  // its 4. Once it holds 5 the answer is FALSE. A number of 0 means that nothing has been searched
  // or cleared yet.
  return (m_bLakeSearchFinished && m_s32SfsSearchSeqNo != 0 && m_s32SfsSearchSeqNo != s32SequenceNo) ? TRUE : FALSE;
}

BOOLEAN CFishSearch::bGetLakeBoundary(double* pdLeftLon, double* pdBottomLat, double* pdRightLon,
                                      double* pdTopLat) const {
  // On FALSE the outputs keep the caller's values, so the answer must be checked before they are
  // used.
  if (!m_bLakeLoaded || !m_bLakeSearchFinished) return FALSE;
  *pdLeftLon = m_dLeftBottomLong;
  *pdBottomLat = m_dLeftBottomLat;
  *pdRightLon = m_dRightTopLong;
  *pdTopLat = m_dRightTopLat;
  return TRUE;
}

BOOLEAN CFishSearch::bGetLakeBoundaryinUTM(double* pdLeftUtm, double* pdBottomUtm, double* pdRightUtm,
                                           double* pdTopUtm) const {
  // The same condition as for the box in degrees, so the two getters succeed or fail together.
  if (!m_bLakeLoaded || !m_bLakeSearchFinished) return FALSE;
  *pdLeftUtm = m_dUtmLeftBottomX;
  *pdBottomUtm = m_dUtmLeftBottomY;
  *pdRightUtm = m_dUtmRightTopX;
  *pdTopUtm = m_dUtmRightTopY;
  return TRUE;
}

void CFishSearch::vGetUtmPosition(double dLat, double dLong, double* pdUtmX, double* pdUtmY) const {
  // Uses the zone of the loaded lake even for a position beyond its edge, which keeps all results
  // in one coordinate system.
  ConvertLatLontoUtmDouble(dLat, dLong, m_s32UtmZone, pdUtmX, pdUtmY);
}

void CFishSearch::vGetSfsStatus(char* pLakeName, U32 u32NameBytes, BOOLEAN* bIsLoaded, U32* pLoadingTimer,
                                U32* pLoadingPercentage, BOOLEAN* bIsSearching, U32* pSearchingTimer,
                                U32* pSearchPercentage, S32* s32TotalResult) const {
  if (pLakeName != nullptr && u32NameBytes > 0) {
    // Leaves room for the final zero: a buffer of 8 bytes gets at most 7 characters. The second
    // limit keeps the read within the member.
    const size_t n = strnlen(m_pcCurrentLakeName, std::min<size_t>(u32NameBytes - 1, sizeof m_pcCurrentLakeName - 1));
    std::memcpy(pLakeName, m_pcCurrentLakeName, n);
    pLakeName[n] = '\0';
  }
  if (bIsLoaded != nullptr) *bIsLoaded = m_bLakeLoaded;
  if (pLoadingTimer != nullptr) *pLoadingTimer = static_cast<U32>(m_LoadingTimeinMs);
  if (pLoadingPercentage != nullptr) *pLoadingPercentage = static_cast<U32>(m_LoadingPercentage);
  // The value handed out is the finished flag: TRUE once a search has ended, not while one runs.
  if (bIsSearching != nullptr) *bIsSearching = m_bLakeSearchFinished;
  if (pSearchingTimer != nullptr) *pSearchingTimer = static_cast<U32>(m_SearchTimeinMs);
  if (pSearchPercentage != nullptr) *pSearchPercentage = static_cast<U32>(m_SearchPercentage);
  if (s32TotalResult != nullptr) *s32TotalResult = m_s32MatchCount;
}

BOOLEAN CFishSearch::bGetPreViewIcon(const U8** ppData, int* pWidth, int* pHeight) const {
  // On success the caller gets a pointer to the engine's own buffer, not a copy, so loading
  // another preview changes the pixels under it.
  if (!m_bPreviewBitmapLoaded) return FALSE;
  *ppData = m_pData;
  *pWidth = m_bitmapWidth;
  *pHeight = m_bitmapHeight;
  return TRUE;
}

bool CFishSearch::bIsCellSet(S32 c, S32 r) {
  // The range check lets callers pass computed columns and rows as they come; outside the bit map
  // there is no match.
  if (c < 0 || r < 0 || c >= static_cast<S32>(SFS_RESULT_COLUMNS) || r >= static_cast<S32>(SFS_RESULT_ROWS))
    return false;
  // Eight columns share a byte, leftmost in the top bit, and the rows of such a strip follow one
  // another. Column 10, row 5 is byte SFS_RESULT_ROWS + 5, mask 0x20.
  return (SfsResult[static_cast<U32>(c) / 8 * SFS_RESULT_ROWS + static_cast<U32>(r)] & (0x80u >> (c % 8))) != 0;
}

// Answers 1 only when the bit was not set before, so the sum of the answers counts each cell once.
// Must use the same layout as bIsCellSet.
S32 CFishSearch::s32WriteMatchPixel(int posX, int posY) {
  if (posX < 0 || posY < 0 || posX >= static_cast<int>(SFS_RESULT_COLUMNS) || posY >= static_cast<int>(SFS_RESULT_ROWS))
    return 0;
  U8& byte = SfsResult[static_cast<U32>(posX) / 8 * SFS_RESULT_ROWS + static_cast<U32>(posY)];
  const U8 bit = static_cast<U8>(0x80u >> (posX % 8));
  if (byte & bit) return 0;
  byte = static_cast<U8>(byte | bit);
  return 1;
}

// The entry points.

BOOLEAN Sfs_LoadLakeData(const char* pPath, const char* pLakeNamePath, const char* pLakeName) {
  CFishSearch* p = CFishSearch::instance();
  const BOOLEAN b = p->bLoadLake(pPath, pLakeNamePath, pLakeName);
  // Updated after a failed load too, and only after the load has returned.
  H_DATABASE_bUpdateValueBoolean(FCID("CSMR"), TRUE, 2);
  return b;
}

void Sfs_LoadLakeDataFromInternal(void) { CFishSearch::instance()->vLoadLakeFromInternal(); }

BOOLEAN Sfs_SearchLakeBySpieces(FISH_INFO_SPECIES_SEARCH_INFO* pSpeciesSearchInfo) {
  const BOOLEAN b = CFishSearch::instance()->bSearchSpieces(pSpeciesSearchInfo);
  H_DATABASE_bUpdateValueBoolean(FCID("CSMR"), TRUE, 2);
  return b;
}

BOOLEAN Sfs_SearchLakeAdvanceSearch(CAdvancedSearchData* pAdvanceSearch) {
  CFishSearch* p = CFishSearch::instance();
  // An earlier search may have left the finished flag set. Only a changed number shows that this
  // call got as far as a new result, so it has to be read first.
  const int before = p->s32GetSequenceNo();
  p->s32AdvancedSearch(pAdvanceSearch);
  // The search ran when it reached its end.
  const BOOLEAN b = (p->bSearchFinished() && p->s32GetSequenceNo() != before) ? TRUE : FALSE;
  H_DATABASE_bUpdateValueBoolean(FCID("CSMR"), TRUE, 2);
  return b;
}

void Sfs_InitAdvanceSearch(CAdvancedSearchData* pAdvanceSearch) {
  if (pAdvanceSearch == nullptr) return;
  std::memset(pAdvanceSearch, 0, sizeof *pAdvanceSearch);
  // Set after the memset, which would otherwise wipe it; this field gets its start value by name.
  pAdvanceSearch->s32ProximitySearchType = CS_PROXIMITY_TYPE_NS;
}

SFS_FISH_SEARCH_INFO* pGetSearchCondition(void) { return CFishSearch::instance()->pGetSearchCondition(); }

void Sfs_ClearSearchResult(void) {
  // The engine's state is cleared before the database value is updated, so whoever reacts to the
  // update finds the cleared result.
  CFishSearch::instance()->vClearSearchResult();
  H_DATABASE_bUpdateValueBoolean(FCID("CSMR"), TRUE, 2);
}

BOOLEAN Sfs_bRenderOverlay(S32 s32SequenceNo) { return CFishSearch::instance()->bCheckSequenceNo(s32SequenceNo); }

BOOLEAN Sfs_IsLakeLoaded(void) { return CFishSearch::instance()->bIsLakeLoaded(); }

void vGetSfsStatus(char* pLakeName, U32 u32NameBytes, BOOLEAN* bIsLoaded, U32* pLoadingTimer,
                   U32* pLoadingPercentage, BOOLEAN* bIsSearching, U32* pSearchingTimer, U32* pSearchPercentage,
                   S32* s32TotalResult) {
  CFishSearch::instance()->vGetSfsStatus(pLakeName, u32NameBytes, bIsLoaded, pLoadingTimer, pLoadingPercentage,
                                         bIsSearching, pSearchingTimer, pSearchPercentage, s32TotalResult);
}

int Sfs_GetTotalPoints(void) { return static_cast<int>(CFishSearch::instance()->u32GetTotalPoints()); }

int Sfs_GetMaxDepth(UNIT_TYPE eDepthUnit) {
  const S32 feet = CFishSearch::instance()->s32GetMaxDepth();
  // The depth is kept in feet and rounded to the nearest metre: 100 feet are 30.48, so 30. For any
  // unit other than U_METRES the feet are returned as they are.
  if (eDepthUnit == U_METRES) return static_cast<int>(std::lround(dGenericConvert(feet, U_FEET, U_METRES)));
  return feet;
}

int Sfs_GetTotalSearchResultPoints(void) { return CFishSearch::instance()->s32GetMatchingCount(); }

void Sfs_vUTMtoLatLon(double dEasting, double dNorthing, S32 s32Zone, double* pdLat, double* pdLon) {
  // The zone comes third here but last in the converter, after the two outputs.
  ConvertUTMtoLatLonDouble(dEasting, dNorthing, pdLat, pdLon, s32Zone);
}

BOOLEAN Sfs_LoadLake(void) {
  static S32 s32SearchCount = 0;
  CFishSearch* p = CFishSearch::instance();
  // The count goes up with each call, so the two lakes alternate: the first call has count 0 and
  // takes the else branch.
  if (s32SearchCount % 2 != 0)
    p->bLoadLake("/usr/tolvin/qbtest", "Mille", "Mille");
  else
    p->bLoadLake("/usr/tolvin/qbtest", "Ada", "Ada (Cass) ");
  ++s32SearchCount;
  // Searches whichever lake was just loaded. The results of both calls are dropped, so TRUE says
  // nothing about their success.
  p->bSearchSpieces();
  return TRUE;
}
