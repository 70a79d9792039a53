// The searches: one walk over the loaded lake's cell file, testing each water cell against a
// species' regular conditions or the user's criteria and recording matches in the result bit
// map; and the query for the first recorded cell in a box.

#include <cmath>
#include <cstdio>

#include "board/host/hostfs.h"
#include "fishing/sfs_engine.h"
#include "fishing/sfs_utm.h"

namespace {

// The built-in conditions of the engine's test entry.
const FISH_INFO_SPECIES_SINGLE_SEARCH_INFO possibleValuesXML[7] = {
    {4, 12, 1, 5, 1, 5, 1, 5, 6, 1, 3, 4},   {4, 12, 1, 5, 4, 5, 1, 5, -1, -1, 3, 4},
    {4, 12, 2, 3, 1, 5, 1, 5, 10, 5, 1, 1},  {4, 12, 1, 5, 4, 5, 1, 5, 10, 5, 1, 1},
    {4, 12, 2, 3, 1, 5, 1, 5, 9, 5, 1, 1},   {4, 12, 1, 5, 4, 5, 1, 5, 9, 5, 1, 1},
    {3, 8, 1, 5, 1, 5, 1, 2, 12, 2, 3, 4},
};

bool inRange(int v, int lo, int hi) { return lo <= v && v <= hi; }

// Conditions are alternatives: one that holds in full is enough. With no conditions nothing
// matches.
bool speciesMatch(const FISH_INFO_SPECIES_SEARCH_INFO& info, const CSfsData& cell) {
  // The count is held to the array's eight entries, whatever the record says.
  const int n = info.s32SearchInfo < 0 ? 0 : info.s32SearchInfo > 8 ? 8 : info.s32SearchInfo;
  for (int i = 0; i < n; ++i) {
    const FISH_INFO_SPECIES_SINGLE_SEARCH_INFO& c = info.sSearchInfo[i];
    const int cls = SFS_s32ProximityClass(cell, c.m_minProximityType);
    // A negative class means the condition has no proximity test. Otherwise the limit is
    // inclusive: a maximum of 5 accepts classes 0 to 5.
    if (cls >= 0 && cls > c.m_maxProximityValue) continue;
    if (inRange(cell.depth, c.m_minDepth, c.m_maxDepth) && inRange(cell.plan, c.m_minPlaniform, c.m_maxPlaniform) &&
        inRange(cell.prof, c.m_minProfile, c.m_maxProfile) && inRange(cell.slope, c.m_minSlope, c.m_maxSlope) &&
        inRange(cell.region, c.m_minRegion, c.m_maxRegion))
      return true;
  }
  return false;
}

// Reads one whole record; false at the end of the file.
bool readCell(FILE* f, CSfsData* pCell, U32* pReads) {
  // A partial record at the end counts as the end of the file and is not added to the read count.
  U8 bytes[SFS_CELL_BYTES];
  if (std::fread(bytes, 1, sizeof bytes, f) != sizeof bytes) return false;
  ++*pReads;
  SFS_vReadCell(bytes, pCell);
  return true;
}

// The distance to the cell the next data record describes; reads past an escape record.
bool readDistance(FILE* f, CSfsData* pCell, U32* pDistance, U32* pReads) {
  // On success pCell holds the classes of the cell to visit. After an escape record the distance
  // comes from that record and the classes from the next one, whose own delta is ignored. The
  // distance must be computed before the second read overwrites pCell.
  if (!readCell(f, pCell, pReads)) return false;
  if (pCell->delta != SFS_ESCAPE_DELTA) {
    *pDistance = pCell->delta;
    return true;
  }
  *pDistance = SFS_u32EscapeDistance(*pCell);
  return readCell(f, pCell, pReads);
}

}  // namespace

// Rows count from 1 at the lake's bottom edge. With bottom 1000 and cell size 10, northing 1025
// gives 2.5, cut to 2, so row 3. The walk's Height - i also ends at 1.
S32 SFS_s32ResultRow(double dNorthing, double dLakeBottom, double dCellSize) {
  return static_cast<S32>((dNorthing - dLakeBottom) / dCellSize) + 1;
}

// Returns -1 for a type outside the list, such as CS_PROXIMITY_TYPE_NS; both searches take that as
// no proximity test.
int SFS_s32ProximityClass(const CSfsData& c, int s32Type) {
  switch (s32Type) {
    case CS_SHORELINE: return c.shorelineDist;
    case CS_BOAT_RAMPS: return c.boatrampDist;
    case CS_VEGETATION: return c.vegetationDist;
    case CS_SHALLOW_WATER: return c.shallowDist;
    case CS_DEEP_WATER: return c.deepDist;
    case CS_BASE_OF_DROP_OFFS: return c.dropoffDist;
    case CS_POINTS: return c.pointsDist;
    case CS_INSIDE_BENDS: return c.insidebendsDist;
    case CS_LEDGES: return c.ledgesDist;
    case CS_INLETS: return c.inletsDist;
    case CS_COVES_BAYS: return c.covesDist;
    case CS_MAIN_LAKE: return c.mainlakeDist;
    case CS_DROP_OFFS: return c.sharpslopeDist;
    default: return -1;
  }
}

// Walks the grid row by row in step with the file, where each distance counts cells from the
// previously recorded one. Matches add to the bit map and to m_s32MatchCount, which are not
// cleared here, so successive searches accumulate.
template <class TEST>
BOOLEAN CFishSearch::bWalk(TEST test, bool bSpeciesOutput, bool bAdvanced, const CAdvancedSearchData* pAdvanced) {
  if (!m_bLakeLoaded) return FALSE;
  const U32 start = SFS_u32Millis();
  // Cleared before the sequence number rises, so that a drawer noticing the new number does not
  // take the result as finished.
  m_bLakeSearchFinished = FALSE;
  m_SearchTimeinMs = 0;
  m_SearchPercentage = 0;
  ++m_s32SfsSearchSeqNo;

  char path[SFS_PATH_BYTES];
  const int n = std::snprintf(path, sizeof path, "%s/%s/%s.dec", pcLakePathOnUnit, m_pcCurrentLakePathName,
                              m_pcCurrentLakePathName);
  // A path that was cut short could name a different file, so it is refused.
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) return FALSE;
  FILE* f = HOSTFS_fopen(path, "rb");
  if (f == nullptr) return FALSE;
  CSfsData cell{};
  U32 reads = 0, distance = 0;
  // The loop relies on cell and distance describing the next recorded cell, so the first record is
  // read ahead of it.
  if (!readDistance(f, &cell, &distance, &reads)) {
    std::fclose(f);
    return FALSE;
  }
  // Must come before the first test, which reads the tables filled here.
  if (bAdvanced) vSetupAdvancedSearch(pAdvanced);

  // The position of the last recorded cell. Starting at 0, 0 makes the first distance count from
  // the grid's first cell.
  U32 prevRow = 0, prevCol = 0;
  bool bEnded = false;
  for (U32 i = 0; i < m_u32Height && !bEnded; ++i) {
    m_SearchTimeinMs = static_cast<int>(SFS_u32Millis() - start);
    m_SearchPercentage = static_cast<int>(static_cast<double>(i) / m_u32Height * 100.0);
    for (U32 c = 0; c < m_u32Width; ++c) {
      // Unsigned wrap-around cancels when the column is smaller than the previous one: with width
      // 100, from row 2 column 90 to row 3 column 5 is 100 + (5 - 90) = 15.
      const U32 moved = m_u32Width * (i - prevRow) + (c - prevCol);
      if (moved < distance) {
        // Skip straight to the cell the record describes (dry cells are not visited one by one).
        const U32 rest = distance - moved;
        // With width 100, previous cell at row 0 column 90 and distance 15, column 91 has 14 to go
        // but only 8 cells left, so the row is abandoned. Row 1 column 0 has moved 10 and jumps 5,
        // to column 5.
        const U32 left = m_u32Width - 1 - c;
        if (rest > left) {
          c = m_u32Width - 1;
          continue;
        }
        c += rest;
      }
      // The row number is flipped: grid row 0 becomes row Height and the last grid row becomes 1.
      // Only a write that returns 1 is counted.
      if (test(cell) && s32WriteMatchPixel(static_cast<int>(c), static_cast<int>(m_u32Height - i)) == 1)
        ++m_s32MatchCount;
      // Running out of records is the normal end, so the search still reports success. The flag is
      // needed because break leaves only the inner loop.
      if (!readDistance(f, &cell, &distance, &reads)) {
        std::puts("quit all for loop");
        bEnded = true;
        break;
      }
      prevRow = i;
      prevCol = c;
    }
  }
  std::fclose(f);
  if (bSpeciesOutput) {
    // The first number counts records read, escape records included, so it can exceed the number
    // of cells tested.
    std::printf("png count: %d, match count %d\n", static_cast<int>(reads), m_s32MatchCount.load());
    std::printf("search finished, used time %d\n", static_cast<int>(SFS_u32Millis() - start));
  }
  m_SearchPercentage = 100;
  // Set only once the walk is over, which lets the overlay be drawn.
  m_bLakeSearchFinished = TRUE;
  m_SearchTimeinMs = static_cast<int>(SFS_u32Millis() - start);
  return TRUE;
}

BOOLEAN CFishSearch::bSearchSpieces(FISH_INFO_SPECIES_SEARCH_INFO* pSpeciesSearchInfo) {
  // A null record becomes one without conditions: the walk still runs and returns TRUE, but
  // matches nothing.
  FISH_INFO_SPECIES_SEARCH_INFO none{};
  const FISH_INFO_SPECIES_SEARCH_INFO& info = pSpeciesSearchInfo != nullptr ? *pSpeciesSearchInfo : none;
  return bWalk([&](const CSfsData& cell) { return speciesMatch(info, cell); }, true, false, nullptr);
}

BOOLEAN CFishSearch::bSearchSpieces() {
  FISH_INFO_SPECIES_SEARCH_INFO info{};
  // The count, the loop bound and the table size must agree, and may not exceed the record's eight
  // slots.
  info.s32SearchInfo = 7;
  for (int i = 0; i < 7; ++i) info.sSearchInfo[i] = possibleValuesXML[i];
  return bSearchSpieces(&info);
}

// Turns the user's flags into tables indexed by a cell's class, so that most tests in the walk are
// single array reads. Everything is cleared first so no choice survives from an earlier search.
void CFishSearch::vSetupAdvancedSearch(const CAdvancedSearchData* p) {
  for (int i = 0; i < 16; ++i)
    m_bAspect[i] = m_bSlope[i] = m_bProximity[i] = m_bRegion[i] = m_bPlan[i] = m_bProof[i] = FALSE;
  // Listed in the order of CS_Aspect_Type, not of the record's fields, because entry i sets class
  // i + 1.
  const int aspects[8] = {p->bNorth, p->bNortheast, p->bEast, p->bSoutheast, p->bSouth, p->bSouthwest, p->bWest,
                          p->bNorthwest};
  bool bAny = false;
  // Cells without an aspect pass even when directions are chosen. Slope class 0, by contrast,
  // passes only when no slope is chosen.
  m_bAspect[0] = TRUE;
  for (int i = 0; i < 8; ++i) {
    m_bAspect[i + 1] = aspects[i] ? TRUE : FALSE;
    bAny = bAny || aspects[i];
  }
  if (!bAny)
    for (int i = 1; i <= 9; ++i) m_bAspect[i] = TRUE;

  const int slopes[5] = {p->bFlat, p->bGradual, p->bModerate, p->bSharp, p->bVerySharp};
  bAny = false;
  for (int i = 0; i < 5; ++i) {
    m_bSlope[i + 1] = slopes[i] ? TRUE : FALSE;
    bAny = bAny || slopes[i];
  }
  if (!bAny)
    for (int i = 0; i <= 9; ++i) m_bSlope[i] = TRUE;

  // Near and away split the classes at the chosen distance: 100 opens classes 1 to 3 for near, and
  // 4 to 6 plus 9 for away. Any other mode opens 1 to 6 and 9. Class 0 stays closed in all modes.
  const int d = p->s32ProximityDistance;
  m_bProximity[9] = TRUE;
  if (p->s32ProximityEnum == 1) {
    m_bProximity[1] = d > 24;
    m_bProximity[2] = d > 49;
    m_bProximity[3] = d > 99;
    m_bProximity[4] = d > 249;
    m_bProximity[5] = d > 499;
    m_bProximity[9] = FALSE;
  } else if (p->s32ProximityEnum == 2) {
    m_bProximity[2] = d < 26;
    m_bProximity[3] = d < 51;
    m_bProximity[4] = d < 101;
    m_bProximity[5] = d < 251;
    m_bProximity[6] = d < 501;
  } else {
    for (int i = 1; i <= 6; ++i) m_bProximity[i] = TRUE;
  }

  if (p->bEntireLake) {
    for (int i = 0; i <= 9; ++i) m_bRegion[i] = TRUE;
  } else {
    // Unlike aspect and slope, an empty choice does not open everything: without bEntireLake or a
    // region flag, no cell passes.
    m_bRegion[1] = p->bMainLakeChannel ? TRUE : FALSE;
    m_bRegion[2] = p->bInlets ? TRUE : FALSE;
    m_bRegion[3] = p->bCovesBaysWithInlets ? TRUE : FALSE;
    m_bRegion[4] = p->bCovesBaysSideChannel ? TRUE : FALSE;
  }

  if (p->bPointsHumps) m_bPlan[2] = m_bPlan[3] = TRUE;
  if (p->bInsideBends) m_bPlan[4] = m_bPlan[5] = TRUE;
  if (p->bLedgesLips) m_bProof[4] = m_bProof[5] = TRUE;
  if (p->bBasesOfDropoffs) m_bProof[2] = m_bProof[3] = TRUE;
  // Both tables open only when no feature is chosen. If just one kind is chosen the other table
  // stays closed, so it cannot let cells through the either-or test in bChekPlanProof.
  if (!p->bPointsHumps && !p->bInsideBends && !p->bLedgesLips && !p->bBasesOfDropoffs)
    for (int i = 0; i <= 9; ++i) m_bPlan[i] = m_bProof[i] = TRUE;
}

// Less and greater are strict and both use the lower limit; between includes both ends. With a
// lower limit of 10, depth 10 fails the first two and can pass only the third.
BOOLEAN CFishSearch::bCheckDepth(const CAdvancedSearchData* p, const CSfsData* c) const {
  switch (p->s32DepthEnum) {
    case CS_DEPTH_LGB_LESS: return c->depth < p->s32DepthLower;
    case CS_DEPTH_LGB_GREATER: return c->depth > p->s32DepthLower;
    case CS_DEPTH_LGB_BETWEEN: return p->s32DepthLower <= c->depth && c->depth <= p->s32DepthHigher;
    default: return TRUE;
  }
}

BOOLEAN CFishSearch::bCheckSunExposure(const CAdvancedSearchData* p, const CSfsData* c) const {
  if (p->s32Season == 0) return TRUE;
  // Cells deeper than 20 do not consult the seasonal classes: they count as class 1 and match only
  // if exposure 1 was asked for.
  int cls = 1;
  if (c->depth <= 20) {
    const int t = p->s32TimeOfDay;
    // In the morning, cells shallower than 2 are rejected whatever exposure was asked for.
    if (t == 1 && c->depth < 2) return FALSE;
    if (t < 1 || t > 3) return FALSE;
    switch (p->s32Season) {
      case 1: cls = t == 1 ? c->springMorning : t == 2 ? c->springMidday : c->springAfternoon; break;
      case 2: cls = t == 1 ? c->summerMorning : t == 2 ? c->summerMidday : c->summerAfternoon; break;
      case 3: cls = t == 1 ? c->autumnMorning : t == 2 ? c->autumnMidday : c->autumnAfternoon; break;
      default: return TRUE;
    }
  }
  return cls == p->s32SunExposure;
}

BOOLEAN CFishSearch::bCheckProximity(const CAdvancedSearchData* p, const CSfsData* c) const {
  const int cls = SFS_s32ProximityClass(*c, p->s32ProximitySearchType);
  return cls < 0 ? TRUE : m_bProximity[cls];
}

BOOLEAN CFishSearch::bChekPlanProof(const CAdvancedSearchData* p, const CSfsData* c) const {
  const int plan = c->plan, prof = c->prof;
  // Without bSpotsOnSpots either kind of feature is enough.
  if (!p->bSpotsOnSpots) return m_bPlan[plan] || m_bProof[prof];
  if (p->bPointsHumps || p->bInsideBends) {
    // Classes 3 and 5 pass on their own; other chosen classes need a feature of the other kind
    // too. With bPointsHumps, plan 2 and profile 1 fails, plan 2 and profile 4 passes, plan 3 and
    // profile 1 passes. The other kind need not have been chosen.
    if ((plan == 3 || plan == 5) && m_bPlan[plan]) return TRUE;
    if (plan != 3 && plan != 5 && m_bPlan[plan] && inRange(prof, 2, 5)) return TRUE;
  }
  if (p->bLedgesLips || p->bBasesOfDropoffs) {
    if ((prof == 3 || prof == 5) && m_bProof[prof]) return TRUE;
    if (prof != 3 && prof != 5 && m_bProof[prof] && inRange(plan, 2, 5)) return TRUE;
  }
  return FALSE;
}

int CFishSearch::s32AdvancedSearch(CAdvancedSearchData* critieria) {
  if (critieria == nullptr) return 0;
  const CAdvancedSearchData* p = critieria;
  // The tables read by this test are filled inside bWalk, because the advanced flag is set. The
  // result is the running total since the last clear, not this search's matches alone.
  const BOOLEAN ran = bWalk(
      [&](const CSfsData& c) {
        return bCheckDepth(p, &c) && m_bAspect[c.aspect] && m_bSlope[c.slope] && bCheckSunExposure(p, &c) &&
               bCheckProximity(p, &c) && m_bRegion[c.region] && bChekPlanProof(p, &c);
      },
      false, true, p);
  return ran ? m_s32MatchCount.load() : 0;
}

BOOLEAN CFishSearch::bHasFishInBoundary(double dLeftUtm, double dBottomUtm, double dRightUtm, double dTopUtm,
                                        double* pdFindLon, double* pdFindLat) const {
  // The cell size is both divisor and step: zero would keep the loops from advancing.
  if (m_s32CellSize <= 0 || !std::isfinite(dLeftUtm) || !std::isfinite(dBottomUtm) || !std::isfinite(dRightUtm) ||
      !std::isfinite(dTopUtm))
    return FALSE;
  const double cell = m_s32CellSize;
  // Only positions inside the bit map can be recorded: start the scan at the first step inside
  // it and stop past it, keeping the steps' phase.
  const double mapTop = m_dUtmLeftBottomY + cell * (SFS_RESULT_ROWS - 1);
  const double mapRight = m_dUtmLeftBottomX + cell * SFS_RESULT_COLUMNS;
  double y0 = std::trunc(dBottomUtm);
  // Moves up by whole cells: with map bottom 1000 and cell size 10, a start of 973 becomes 1003,
  // the first step inside.
  if (y0 < m_dUtmLeftBottomY) y0 += std::ceil((m_dUtmLeftBottomY - y0) / cell) * cell;
  double x0 = std::trunc(dLeftUtm);
  // Stops up to one cell left of the map, since such positions still count as column 0: with left
  // edge 1000, 973 becomes 993, and -0.7 is cut to 0.
  if (x0 < m_dUtmLeftBottomX - cell) x0 += std::floor((m_dUtmLeftBottomX - x0) / cell) * cell;
  const double yEnd = std::fmin(dTopUtm, mapTop);
  const double xEnd = std::fmin(dRightUtm, mapRight);
  // Scans eastwards along each row, then northwards, so the first hit is the southernmost, then
  // westernmost step. Top and right limits are exclusive.
  for (double y = y0; y < yEnd; y += cell) {
    const S32 r = SFS_s32ResultRow(y, m_dUtmLeftBottomY, cell);
    for (double x = x0; x < xEnd; x += cell) {
      S32 c = static_cast<S32>((x - m_dUtmLeftBottomX) / cell);
      if (c < 0) c = 0;
      if (bIsCellSet(c, r)) {
        // Reports the position of the scan step, not the cell's centre. The outputs are written
        // only on a hit.
        ConvertUTMtoLatLonDouble(x, y, pdFindLat, pdFindLon, m_s32UtmZone);
        return TRUE;
      }
    }
  }
  return FALSE;
}
