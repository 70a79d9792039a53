// The chart-information query of the vector-tile library.
#include "vectortile/wex_query.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "vectortile/wex_file.h"
#include "vectortile/wex_query_text.h"

using namespace Tarvel;

namespace {

// Root-tile coordinates are made for 256-unit tiles; turning them back into degrees uses the
// same size, whatever TileSize the header gives.
constexpr UInt32 ROOT_TILE_SIZE = 256;

// The items are plain structs holding malloc'd pointers, so clearing the vector alone would leak
// them. Once items have been copied to the instance, the vector must be cleared without this call.
void s_vFreeAll(std::vector<RavickQueryItem>& items) {
  for (const RavickQueryItem& item : items) cleanQueryItem(item);
  items.clear();
}

// Serves attributes that no item owns yet. After they are copied into item.attributes the vector
// is emptied, which keeps them from being freed twice.
void s_vFreeAttributes(std::vector<RavickQueryItemAttribute>& a) {
  for (const RavickQueryItemAttribute& x : a) cleanItemAttribute(x);
  a.clear();
}

std::string s_Word(WexFile& f, UInt32 index) {
  if (!f.currentDictionaryPtr) throw WexException("index out of range");
  return f.currentDictionaryPtr->AtIndex(index);
}

// Missing data gives no icon, but an index outside the point table throws through AtIndex. The
// returned icon is borrowed: cleanQueryItem does not free it.
ICON* s_QueryIcon(WexFile& f, Int32 pointDefinition) {
  if (pointDefinition == -1 || !f.pointDefinitionBlockPtr) return nullptr;
  const WexPointDefinition p = f.pointDefinitionBlockPtr->AtIndex(pointDefinition);
  if (p.IconIndex == -1 || !f.queryResponseIcons) return nullptr;
  return f.queryResponseIcons->GetIconAt(p.IconIndex);
}

}  // namespace

// NaN marks a position or depth as unknown. QueryTileVector relies on this when it tests the depth
// with isnan to decide whether there is something to show.
RavickQueryItem emptyQueryItem(void) {
  RavickQueryItem item{};
  item.resultType = nullptr;
  item.icon = nullptr;
  item.latitude = std::numeric_limits<double>::quiet_NaN();
  item.longitude = std::numeric_limits<double>::quiet_NaN();
  item.depth = std::numeric_limits<float>::quiet_NaN();
  item.nAttributeCount = 0;
  item.attributes = nullptr;
  return item;
}

void cleanItemAttribute(RavickQueryItemAttribute item) {
  std::free(item.title);
  std::free(item.description);
}

// Takes a copy of the struct, so the caller's pointers are left dangling and must be dropped or
// overwritten. The attribute strings go before the array that holds them. Null pointers are fine,
// which lets a half-built item be cleaned too.
void cleanQueryItem(RavickQueryItem item) {
  std::free(item.resultType);
  if (item.nAttributeCount > 0 && item.attributes != nullptr) {
    for (U32 i = 0; i < item.nAttributeCount; i++) cleanItemAttribute(item.attributes[i]);
  }
  std::free(item.attributes);
}

// The negated comparisons make a NaN coordinate or radius return FALSE. The sum test accepts
// points inside the inscribed diamond without multiplying. The edge counts as inside: with radius
// 5, offsets 3 and 4 fail the sum test (7) but pass the squared one (25 <= 25).
BOOLEAN pointInCircle(double x, double y, double center_x, double center_y, double radius) {
  const double dx = std::fabs(x - center_x);
  if (!(dx <= radius)) return FALSE;
  const double dy = std::fabs(y - center_y);
  if (!(dy <= radius)) return FALSE;
  if (dx + dy <= radius) return TRUE;
  return dx * dx + dy * dy <= radius * radius ? TRUE : FALSE;
}

namespace Tarvel {

// Descends one level per call to find a more exact position for a point. It reads the child tile
// in the vertex's quadrant, looks there for the same feature and recurses with that tile's vertex.
// If the child tile or a matching vertex is missing, the current vertex is the best known one and
// is converted. px and py are written once, by the deepest call, whose tile name is returned
// through all the levels.
std::string WexFile::RefinePointLocation(int featureId, Vertex32 vertex, TileIdPtr ptileId, WexVertexEncoding tileEncoding, double* px,
                                         double* py, int layerId) {
  const std::string result = ptileId->ToString();
  if (debugLevel > 0) std::printf("WexFile::RefinePointLocation ENTER vertex: %s\n", Vertex::ToString(vertex).c_str());
  // The deepest level a tile address holds ends the descent.
  if (ptileId->Level() < WebMercator::maxLevel) {
    const TileIdPtr child = std::make_shared<TileId>(ptileId->Child(Vertex::Vertex32Quadrant(vertex)));
    if (debugLevel > 0) std::printf("WexFile::RefinePointLocation refining [%d] at level: %d\n", featureId, child->Level());
    const WexVectorTilePtr vt = ReadVectorTile(child, layerId);
    if (vt) {
      // A parent vertex is coarser than the child's grid, so it is matched against a range of
      // child positions and not a single one. The range depends on the encoding of the tile the
      // vertex came from.
      const Vertex32Range range = Vertex32Range::ChildCoverage(vertex, tileEncoding);
      if (debugLevel > 0) std::printf("RefinePointLocation vertexRange: %s; vertex: %s\n", range.ToString().c_str(), Vertex::ToString(vertex).c_str());
      const Int32 count = vt->ObjectTableCount();
      for (Int32 i = 0; i < count; i++) {
        const VectorObjectStruct o = vt->VectorObjectAtIndex(i);
        if (o.FeatureId != featureId || o.GeometryType != WexGeometryType_Point) continue;
        for (Int32 j = 0; j < o.Count; j++) {
          const Vertex32 c = vt->ConvertVertexAtIndexToVertex32(WexVectorTile::RecordIndex(o.GeometryIndex, j));
          if (debugLevel > 0) std::printf("RefinePointLocation check vertex: %s\n", Vertex::ToString(c).c_str());
          // The first vertex in range is taken. It was read from vt, so the next level has to
          // receive vt's encoding instead of tileEncoding.
          if (range.Contains(c)) return RefinePointLocation(featureId, c, child, vt->VertexEncoding(), px, py, layerId);
        }
      }
    }
  }
  ptileId->ToRootTile(vertex, px, py, ROOT_TILE_SIZE);
  if (debugLevel > 0) std::printf("RefinePointLocation FOUND tile: %s\n", result.c_str());
  return result;
}

// Searches one tile for the point nearest to the centre and leaves at most one item in
// queryResult. *pdelta carries the best squared distance from tile to tile, so a later tile
// replaces the item only with a point at least as near. When the requested tile has no index
// entry, its nearest ancestor that has one is searched instead, and pParent remembers that
// ancestor for the following calls.
void WexFile::QueryTileVector(std::vector<RavickQueryItem>& queryResult, double centerX, double centerY, double radius, double* pdelta,
                              bool* parentSearched, TileIdPtr& pParent, TileId tileId, int displayLevel, int layerId) {
  int width = 0, height = 0, wx = 0, wy = 0;
  WebMercator::GetCoverageRect(tileId, &width, &height, &wx, &wy);
  TileId tile(tileId);
  if (debugLevel > 0) std::printf("QueryTileVector Searching tile: %s\n", tile.ToString().c_str());
  WexTileIndexPtr node = getTileIndex(tile);
  *parentSearched = false;
  // Climbs until a tile has an index entry. Neighbouring tiles often share an ancestor; if the
  // climb reaches the one already in pParent, it was searched by an earlier call and this one
  // ends. The coverage rectangle is refreshed at each step because vertices are scaled to the tile
  // actually read.
  while (!node) {
    if (tile.IsRoot()) {
      std::printf("QueryTileVector no WexTileIndex\n");
      std::fflush(stdout);
      return;
    }
    tile = tile.Parent();
    if (pParent && *pParent == tile) return;
    WebMercator::GetCoverageRect(tile, &width, &height, &wx, &wy);
    node = getTileIndex(tile);
    *parentSearched = true;
  }
  if (*parentSearched) pParent = std::make_shared<TileId>(tile);
  const TileIdPtr tilePtr = std::make_shared<TileId>(tile);
  const WexVectorTilePtr vt = ReadVectorTile(tilePtr, layerId);
  if (!vt) {
    if (debugLevel > 0) std::printf("QueryTileVector no WexVectorTile for tile: %s\n", tile.ToString().c_str());
    return;
  }
  const Int32 count = vt->ObjectTableCount();
  if (debugLevel > 0) std::printf("QueryTileVector ObjectTableCount = %d\n", static_cast<int>(count));
  const double m = vt->MaxVertexValue();
  double best = *pdelta;
  bool found = false;
  VectorObjectStruct foundObject{};
  Vertex32 foundVertex{0, 0};
  for (Int32 i = 0; i < count; i++) {
    const VectorObjectStruct o = vt->VectorObjectAtIndex(i);
    // The level test uses the display level and not that of the tile, so a point found in an
    // ancestor tile is still skipped if it is not meant to show at the current scale.
    if (o.GeometryType != WexGeometryType_Point || o.MinLevel() > displayLevel) continue;
    if (!featureTablePtr) return;
    const WexFeature feature = featureTablePtr->AtIndex(static_cast<UInt32>(o.FeatureId));
    // An object whose feature does not name a definition is not reported.
    if (feature.VectorSourceIndex >= featureDefinitions.size()) continue;
    const WexFeatureDefinition& def = featureDefinitions[feature.VectorSourceIndex];
    if (def.FeatureType != WexFeatureTypes_General && def.FeatureType != WexFeatureTypes_DepthSounding) continue;
    bool kept = false;
    for (Int32 j = 0; j < o.Count; j++) {
      const Vertex32 v = vt->VertexAtIndex(WexVectorTile::RecordIndex(o.GeometryIndex, j));
      // Vertex Y runs downwards while metres run north, hence m - v.Y: Y = 0 lies on the top edge,
      // wy + height, and Y = m on the bottom edge, wy. With m = 4096, a Y of 1024 lies three
      // quarters of the way up.
      const double px = wx + width * (v.X / m), py = wy + height * ((m - v.Y) / m);
      const double d2 = (px - centerX) * (px - centerX) + (py - centerY) * (py - centerY);
      // best holds a squared distance, so no root is taken. With <= the later of two equally near
      // points wins.
      if (pointInCircle(px, py, centerX, centerY, radius) && d2 <= best) {
        best = d2;
        foundVertex = v;
        kept = true;
      }
    }
    // foundObject changes only when one of its own vertices became the best, so foundObject and
    // foundVertex belong together after the loop.
    if (kept) {
      found = true;
      foundObject = o;
      *pdelta = best;
    }
  }
  if (!found) return;
  const WexFeature feature = featureTablePtr->AtIndex(static_cast<UInt32>(foundObject.FeatureId));
  const WexFeatureDefinition& def = featureDefinitions[feature.VectorSourceIndex];
  RavickQueryItem item = emptyQueryItem();
  std::vector<RavickQueryItemAttribute> a;
  // From here strings are allocated that no destructor frees. Whatever throws, the handler
  // releases the attributes still in a and the unfinished item, then passes the exception on;
  // queryResult has not been touched yet.
  try {
    item.resultType = Util::stringToChar(s_Word(*this, def.NameIndex));
    if (def.PointDefinitionIndex != -1) item.icon = s_QueryIcon(*this, def.PointDefinitionIndex);
    const Vertex32 vertex32 = Vertex::ToVertex32(foundVertex, vt->VertexEncoding());
    if (debugLevel > 0) {
      std::printf("QueryTileVector vertex: %s\n", Vertex::ToString(foundVertex).c_str());
      std::printf("QueryTileVector converted to Vertex32: %s\n", Vertex::ToString(vertex32).c_str());
    }
    double rx = 0, ry = 0;
    // A leaf's vertex is converted directly. For other tiles the same feature may be stored more
    // precisely further down, so the point is refined first. Both ways give rx and ry in units of
    // the root tile, which GetLocation reads with the same tile size.
    if (node->IsLeaf()) {
      tile.ToRootTile(vertex32, &rx, &ry, ROOT_TILE_SIZE);
      if (debugLevel > 0) std::printf("QueryTileVector QueryItem ToRootTile : X = %.17g; Y = %.17g\n", rx, ry);
    } else {
      if (debugLevel > 0) std::printf("QueryTileVector Tile before REFINE: %s\n", tile.ToString().c_str());
      const std::string where = RefinePointLocation(foundObject.FeatureId, vertex32, tilePtr, vt->VertexEncoding(), &rx, &ry, layerId);
      if (debugLevel > 0) {
        std::printf("QueryTileVector Tile after REFINE: %s\n", where.c_str());
        std::printf("QueryTileVector QueryItem REFINED RootTile: X = %.17g; Y = %.17g\n", rx, ry);
      }
    }
    TileId::Root().GetLocation(rx, ry, &item.latitude, &item.longitude, ROOT_TILE_SIZE);
    // The count from the stored size is also capped by the definitions actually present. The
    // position i serves both as definition index and as the index of the feature's value.
    const size_t n = def.AttributesSize / 8u;
    bool nameSeen = false;
    for (size_t i = 0; i < n && i < def.attributeDefinitions.size(); i++) {
      const WexAttributeDefinition& ad = def.attributeDefinitions[i];
      const int index = static_cast<int>(i);
      if (ad.Flags == WexAttributeFlag_Point) {
        const Int32 pd = GetFeatureValueAsInt32(feature, index);
        ICON* icon = pd != -1 ? s_QueryIcon(*this, pd) : nullptr;
        // Replaces the icon of the feature definition; when the value is -1 or leads to no icon,
        // that default stays.
        if (icon != nullptr) item.icon = icon;
        continue;
      }
      if (ad.Flags == WexAttributeFlag_Depth) {
        item.depth = GetFeatureValueAsFloat(feature, index);
        continue;
      }
      const std::string title = s_Word(*this, ad.NameIndex());
      // A lambda, so the dictionary is consulted just for text attributes. For a numeric attribute
      // the stored value is not a dictionary index.
      auto text = [&] { return s_Word(*this, static_cast<UInt32>(GetFeatureValueDictionaryIndex(feature, index))); };
      if (ad.Flags == WexAttributeFlag_Name) {
        const std::string t = text();
        if (!Util::isEmpty(t)) {
          a.insert(a.begin(), Util_Query::attribute(title, t));
          nameSeen = true;
        }
      } else if (ad.Flags == WexAttributeFlag_Description) {
        const std::string t = text();
        // Keeps name first and description second, whichever comes first in the file. From a plain
        // attribute A, description D and name N, the list grows as A, then D A, then N D A. Empty
        // texts are left out and do not count as a seen name.
        if (!Util::isEmpty(t)) a.insert(nameSeen && !a.empty() ? a.begin() + 1 : a.begin(), Util_Query::attribute(title, t));
      } else {
        switch (ad.ValueType()) {
          case WexAttributeFlag_String: {
            const std::string t = text();
            if (!Util::isEmpty(t)) a.push_back(Util_Query::attribute(title, t));
            break;
          }
          case WexAttributeFlag_Integer: a.push_back(Util_Query::attribute(title, GetFeatureValueAsInt32(feature, index))); break;
          case WexAttributeFlag_Int64: a.push_back(Util_Query::attribute(title, GetFeatureValueAsInt64(feature, index))); break;
          case WexAttributeFlag_Single: a.push_back(Util_Query::attribute(title, GetFeatureValueAsFloat(feature, index))); break;
          case WexAttributeFlag_Double: a.push_back(Util_Query::attribute(title, GetFeatureValueAsDouble(feature, index))); break;
          default: break;
        }
      }
    }
    // Nothing to show: not reported (its distance still hides farther points). A sounding's
    // depth is something to show, even without an icon or another attribute.
    if (item.icon == nullptr && a.empty() && std::isnan(item.depth)) {
      // a is empty here, so the item is all there is to release. queryResult keeps what an earlier
      // tile put there.
      cleanQueryItem(item);
      return;
    }
    // Added after the check for something to show, so debug output alone does not cause a point to
    // be reported.
    if (debugLevel > 0) {
      a.push_back(Util_Query::attribute("FeatureId", static_cast<Int32>(foundObject.FeatureId)));
      a.push_back(Util_Query::attribute("Dist^2", *pdelta));
      a.push_back(Util_Query::attribute("Tile", tile.ToString() + (node->IsLeaf() ? "; LEAF" : "")));
      a.push_back(Util_Query::attribute("Vertex", Vertex::ToString(vertex32)));
      a.push_back(Util_Query::attribute("Root Tile X", rx));
      a.push_back(Util_Query::attribute("Root Tile Y", ry));
    }
    if (!a.empty()) {
      // Allocated with malloc because cleanQueryItem releases it with free. The copy hands the
      // strings over to the item, and clearing a afterwards leaves them with one owner. If the
      // allocation fails, the count is still 0 and a still owns them.
      item.attributes = static_cast<RavickQueryItemAttribute*>(std::malloc(a.size() * sizeof(RavickQueryItemAttribute)));
      if (item.attributes == nullptr) throw WexException("out of memory");
      std::memcpy(item.attributes, a.data(), a.size() * sizeof(RavickQueryItemAttribute));
      item.nAttributeCount = static_cast<U32>(a.size());
      a.clear();
    }
    if (debugLevel > 0) {
      std::printf("QueryTileVector FOUND tile: %s%s\n", tile.ToString().c_str(), node->IsLeaf() ? "; the LEAF" : "; NOT a LEAF");
      std::printf("QueryTileVector QueryItem: resultType = %s; latitude = %.17g; longitude = %.17g\n",
                  item.resultType != nullptr ? item.resultType : "", item.latitude, item.longitude);
      std::printf("QueryTileVector Attributes count = %u\n", static_cast<unsigned>(item.nAttributeCount));
    }
  } catch (...) {
    s_vFreeAttributes(a);
    cleanQueryItem(item);
    throw;
  }
  // Reached once the new item is complete, so a failure above cannot lose the previous result.
  s_vFreeAll(queryResult);
  queryResult.push_back(item);
}

}  // namespace Tarvel

// Finds the chart point nearest to a position and stores it in the instance. The radius is turned
// from pixels into metres, the tiles the circle touches are listed, QueryTileVector runs over them
// with a shared best distance, and the outcome is copied to inst. Exceptions from the search end
// here. Strings of an earlier result are not released, so WexFile_FreeChartInfo belongs before a
// repeated query.
void WexFile_ChartInfo(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst, double dLatitude, double dLongitude, int iRadiusInPixel) {
  if (inst == nullptr || inst->wexFile == nullptr) return;
  WexFile* f = WexFile_pReader(inst->wexFile);
  // A scale of zero or below has no radius: the instance stays as it was.
  if (f == nullptr || inst->nPixelsPerMMM <= 0) return;
  const bool debug = f->debugLevel > 0;
  if (debug) {
    std::printf("WexFile_ChartInfo ENTER: Latitude = %.17g; Longitude = %.17g; RadiusInPixel = %d\n", dLatitude, dLongitude, iRadiusInPixel);
  }
  // For example, 10 pixels at nPixelsPerMMM = 1000 give a radius of 10000 m.
  const double radius = static_cast<double>(iRadiusInPixel) * 1000000.0 / inst->nPixelsPerMMM;
  if (debug) std::printf("WexFile_ChartInfo inst->nPixelsPerMMM = %d; radius(M) = %.17g\n", static_cast<int>(inst->nPixelsPerMMM), radius);
  const double x = WebMercator::LonToX(dLongitude, true), y = WebMercator::LatToY(dLatitude);
  TileId t;
  Coverage c;
  if (!f->TileAtLatLon(inst->nPixelsPerMMM, dLatitude, dLongitude, &t, &c)) return;
  std::vector<RavickQueryItem> items;
  try {
    if (debug) std::printf("WexFile_ChartInfo QUERY tile: %s\n", t.ToString().c_str());
    std::vector<TileId> tiles;
    // Asks whether a corner of the tile lies within the circle. If so, the circle reaches the
    // three other tiles meeting at that corner and the block of four is searched. The first corner
    // that fits decides.
    if (pointInCircle(c.MinX(), c.MaxY(), x, y, radius)) {
      tiles = {t.PanWest(1).PanNorth(1), t.PanNorth(1), t.PanWest(1), t};
    } else if (pointInCircle(c.MaxX(), c.MinY(), x, y, radius)) {
      tiles = {t, t.PanEast(1), t.PanSouth(1), t.PanSouth(1).PanEast(1)};
    } else if (pointInCircle(c.MaxX(), c.MaxY(), x, y, radius)) {
      tiles = {t.PanNorth(1), t.PanNorth(1).PanEast(1), t, t.PanEast(1)};
    } else if (pointInCircle(c.MinX(), c.MinY(), x, y, radius)) {
      tiles = {t.PanWest(1), t, t.PanWest(1).PanSouth(1), t.PanSouth(1)};
    } else {
      tiles = {t};
    }
    // The tiles across each edge the circle crosses, when not searched already: a point just
    // across the edge of the display-level tile is nearer than anything beyond the circle.
    const TileId across[4] = {t.PanNorth(1), t.PanSouth(1), t.PanWest(1), t.PanEast(1)};
    // A circle can cross an edge without containing a corner. If it passes just the west edge,
    // tiles holds t alone and the western neighbour is added.
    const bool crosses[4] = {y + radius > c.MaxY(), y - radius < c.MinY(), x - radius < c.MinX(), x + radius > c.MaxX()};
    for (int k = 0; k < 4; k++) {
      if (!crosses[k]) continue;
      bool listed = false;
      for (const TileId& l : tiles) listed = listed || l == across[k];
      if (!listed) tiles.push_back(across[k]);
    }
    if (debug) std::printf("WexFile_ChartInfo queryTiles.size = %zu\n", tiles.size());
    // Squared like the distances in QueryTileVector; starting at the radius means the first hit
    // has to lie inside the circle.
    double best = radius * radius;
    bool parentSearched = false;
    TileIdPtr pParent;
    for (const TileId& tile : tiles) f->QueryTileVector(items, x, y, radius, &best, &parentSearched, pParent, tile, t.Level(), 0);
    if (!items.empty()) {
      // If realloc fails, the old block and its count stay valid in the instance. On success the
      // old pointer is gone, so the new one is stored before anything else can throw. The copy
      // passes ownership of the strings to the instance, which is why items is cleared without
      // freeing.
      auto* stored = static_cast<RavickQueryItem*>(std::realloc(inst->queryItems, items.size() * sizeof(RavickQueryItem)));
      if (stored == nullptr) throw WexException("out of memory");
      std::memcpy(stored, items.data(), items.size() * sizeof(RavickQueryItem));
      inst->queryItems = stored;
      inst->nQueryItemCount = static_cast<U32>(items.size());
      items.clear();
    }
    // In debug mode an empty result is replaced by an item at the queried position that tells
    // whether the tile has vector data.
    if (debug && inst->nQueryItemCount == 0) {
      RavickQueryItem item = emptyQueryItem();
      item.resultType = Util::stringToChar("Debug Info");
      item.latitude = dLatitude;
      item.longitude = dLongitude;
      const bool data = static_cast<bool>(f->getTileIndex(t));
      auto* attribute = static_cast<RavickQueryItemAttribute*>(std::malloc(sizeof(RavickQueryItemAttribute)));
      auto* stored = static_cast<RavickQueryItem*>(std::realloc(inst->queryItems, sizeof(RavickQueryItem)));
      if (attribute == nullptr || stored == nullptr) {
        std::free(attribute);
        // realloc may have succeeded while the attribute allocation failed. The old pointer is
        // then no longer usable, so the instance must take the new block; its count remains 0.
        if (stored != nullptr) inst->queryItems = stored;
        cleanQueryItem(item);
        throw WexException("out of memory");
      }
      *attribute = Util_Query::attribute("Tile", t.ToString() + (data ? "; Vector data FOUND." : "; Vector data NOT FOUND."));
      item.attributes = attribute;
      item.nAttributeCount = 1;
      stored[0] = item;
      inst->queryItems = stored;
      inst->nQueryItemCount = 1;
    }
    if (debug) std::printf("WexFile_ChartInfo FINISH inst->nQueryItemCount = %u\n", static_cast<unsigned>(inst->nQueryItemCount));
  } catch (...) {
    // The query ends; the instance keeps what it held.
    s_vFreeAll(items);
  }
  std::fflush(stdout);
}

// Resetting pointer and count makes a second call do nothing and lets the next query's realloc
// start from null, where it acts like malloc.
void WexFile_FreeChartInfo(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst) {
  if (inst == nullptr || inst->queryItems == nullptr) return;
  for (U32 i = 0; i < inst->nQueryItemCount; i++) cleanQueryItem(inst->queryItems[i]);
  std::free(inst->queryItems);
  inst->queryItems = nullptr;
  inst->nQueryItemCount = 0;
}
