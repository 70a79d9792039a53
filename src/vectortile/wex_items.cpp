// Render items of the vector-tile pass.
#include "vectortile/wex_items.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using namespace Tarvel;

// An empty string counts as blank, since the loop never runs. The bytes are read as unsigned char
// because std::isspace is undefined for negative values.
bool s_bBlank(const std::string& text) {
  for (unsigned char c : text) {
    if (!std::isspace(c)) return false;
  }
  return true;
}

// The label text of an item: empty when there is none (or the text-once set already holds it).
// The index joins the set only once the item is sure to be added (*pIndex).
std::string s_Label(WexFile* file, WexFeatureDefinition* def, WexFeature* kf, std::set<int>* once, int* pIndex) {
  *pIndex = -1;
  if (file == nullptr || def == nullptr || kf == nullptr || def->LabelAttributeIndex == -1) return {};
  // The dictionary index stands for the text, so features that share an index count as the same
  // label, and a repeat is turned away before its string is read.
  const Int32 index = file->GetFeatureValueDictionaryIndex(*kf, def->LabelAttributeIndex);
  if (once != nullptr && once->count(index) != 0) return {};
  if (!file->currentDictionaryPtr) return {};
  // May throw, so *pIndex is set only afterwards and stays -1 on failure. An entry that reads but
  // is empty still reports its index.
  std::string text = file->currentDictionaryPtr->AtIndex(static_cast<UInt32>(index));
  *pIndex = index;
  return text;
}

}  // namespace

// Ownership of pointsBitmap passes on entry, so every early return frees it. The item is built in
// locals, the array grows by one, and the count rises last, once the record is complete. An item
// without text, icon or depth is still appended; callers filter those out themselves.
void WexFile_AddToRenderItems(WexFile* file, WexFeatureDefinition* def, WexFeature* kf, int nPoints, POINT* pointsBitmap,
                              bool checkBounds, int width, int height, int textDefinitionIndex, int iconIndex, float depth,
                              bool linkTextAndIcon, std::set<int>* once, RavickRenderItem** renderItems, U32* nRenderItemCount) {
  if (renderItems == nullptr || nRenderItemCount == nullptr) {
    std::free(pointsBitmap);
    return;
  }
  if (checkBounds && nPoints > 0 && pointsBitmap != nullptr) {
    // Only the first position is tested, so a two-point label whose second point lies outside is
    // kept.
    const POINT& p = pointsBitmap[0];
    if (p.x < 0 || p.x > width || p.y < 0 || p.y > height) {
      std::free(pointsBitmap);
      return;
    }
  }
  // Everything the item owns is made first: a failure leaves the list as it was.
  char* text = nullptr;
  int onceIndex = -1;
  float* pDepth = nullptr;
  POINT* offset = nullptr;
  ICON* icon = nullptr;
  // Text and icon have separate try blocks, so a failure in one does not cost the item the other.
  try {
    if (textDefinitionIndex != -1) {
      const std::string label = s_Label(file, def, kf, once, &onceIndex);
      if (!label.empty() && !s_bBlank(label)) text = Util::stringToChar(label);
    }
  } catch (const std::exception&) {
    // A label that does not read: the item goes without its text.
    onceIndex = -1;
  }
  try {
    if (iconIndex != -1 && file != nullptr && file->textureMapBlockPtr) {
      // The icon pointer is borrowed from the texture map block; the item never frees it.
      ICON* found = file->textureMapBlockPtr->GetIconAt(iconIndex);
      if (found != nullptr) {
        const TextureInfo info = file->textureMapBlockPtr->AtIndex(iconIndex);
        offset = static_cast<POINT*>(std::malloc(sizeof(POINT)));
        if (offset != nullptr) {
          offset->x = static_cast<PIXEL>(WexSaturatingRound(info.DeltaX));
          offset->y = static_cast<PIXEL>(WexSaturatingRound(info.DeltaY));
          // Assigned last, so icon and offset are either both set or both null.
          icon = found;
        }
      }
    }
  } catch (const std::exception&) {
    // An icon outside the sheet: the item goes without it.
    std::free(offset);
    offset = nullptr;
    icon = nullptr;
  }
  // NaN means no depth and leaves the pointer null, so 0.0 remains a real depth. A failed
  // allocation here drops the whole item, whereas a failed offset only costs the icon.
  if (!std::isnan(depth)) {
    pDepth = static_cast<float*>(std::malloc(sizeof(float)));
    if (pDepth == nullptr) {
      std::free(text);
      std::free(offset);
      std::free(pointsBitmap);
      return;
    }
    *pDepth = depth;
  }
  const U32 n = *nRenderItemCount;
  // A null list with count 0 makes this a plain allocation. The result goes to a local because a
  // failed realloc leaves the old block valid and *renderItems must keep pointing to it. Success
  // may move the array, so item pointers held across this call go stale.
  auto* grown = static_cast<RavickRenderItem*>(std::realloc(*renderItems, (static_cast<size_t>(n) + 1) * sizeof(RavickRenderItem)));
  if (grown == nullptr) {
    std::free(text);
    std::free(offset);
    std::free(pDepth);
    std::free(pointsBitmap);
    return;
  }
  *renderItems = grown;
  // Done after the last possible failure: otherwise a dropped item would keep its label from all
  // later features.
  if (once != nullptr && onceIndex != -1) once->insert(onceIndex);
  RavickRenderItem& item = grown[n];
  // Also clears bItemRendered, which is not set below.
  std::memset(&item, 0, sizeof item);
  // The style index is kept even when text is null, as for a sounding that carries only a depth.
  item.uTextStyleIndex = textDefinitionIndex != -1 ? static_cast<U32>(textDefinitionIndex) : RAVICK_NO_TEXT_STYLE;
  item.nPoints = nPoints > 0 ? static_cast<U32>(nPoints) : 0u;
  item.ptLocationBitmap = pointsBitmap;
  item.text = text;
  item.icon = icon;
  item.ptOffsetInPixel = offset;
  item.depth = pDepth;
  item.dRotationInDegrees = 0.0;
  item.bLinkTextAndIcon = linkTextAndIcon ? 1 : 0;
  item.bRenderThisItem = 1;
  item.bIconDecluttered = 0;
  item.bTextDecluttered = 0;
  *nRenderItemCount = n + 1;
}

// Icon, text style and depth are settled once for the object, then one item is appended per
// vertex.
void WexFile_AddRenderPointToList(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst, WexFeatureDefinition* def,
                                  WexVectorTilePtr tile, VectorObjectStruct* point, BITMAP* pBitmap, int displayLevel,
                                  RavickRenderItem** renderItems, U32* nRenderItemCount) {
  if (inst == nullptr || def == nullptr || !tile || point == nullptr || pBitmap == nullptr) return;
  if (point->GeometryType != WexGeometryType_Point && point->GeometryType != WexGeometryType_VirtualPoint) return;
  WexFile* file = WexFile_pReader(inst->wexFile);
  if (file == nullptr || !file->featureTablePtr) return;
  WexFeature kf = file->featureTablePtr->AtIndex(static_cast<UInt32>(point->FeatureId));
  int pointDef = def->PointDefinitionIndex;
  // An override replaces the definition's choice only when one is found. A text override wins over
  // the text style of whichever point definition was chosen.
  if (point->HasRenderOverrides()) {
    const int o = file->findOverridePointDefinition(kf);
    if (o != -1) pointDef = o;
  }
  int icon = -1, text = -1;
  bool link = false;
  if (pointDef != -1 && file->pointDefinitionBlockPtr) {
    const WexPointDefinition pd = file->pointDefinitionBlockPtr->AtIndex(pointDef);
    icon = pd.IconIndex;
    text = pd.TextIndex;
    if (point->HasRenderOverrides()) {
      const int o = file->findOverrideTextDefinition(kf);
      if (o != -1) text = o;
    }
    link = pd.LinkTextAndIcon();
  }
  const WexTextDefinitionBlockPtr& texts = file->currentTextDefinitionBlockPtr;
  const Int32 textCount = texts ? texts->Count() : 0;
  // The range test comes first: textCount is 0 without a block, so texts is not dereferenced when
  // null. A style with MinLevel 5 is refused at displayLevel 4.
  auto usable = [&](int t) { return t >= 0 && t < textCount && texts->AtIndex(t).MinLevel <= displayLevel; };
  if (text != -1 && !usable(text)) text = -1;
  float depth = NAN;
  if (def->FeatureType == WexFeatureTypes_DepthSounding && file->spotSoundingVisible) {
    depth = def->DepthAttributeIndex == -1 ? NAN : file->GetFeatureValueAsFloat(kf, def->DepthAttributeIndex);
    // Without a vector options block the sounding keeps its depth without a text style, as
    // with the older options layout.
    if (!file->vectorOptionsBlockPtr || file->vectorOptionsBlockPtr->OldVectorOptionsStruct()) {
      text = -1;
    } else {
      const Int32 s = file->vectorOptionsBlockPtr->SoundingTextIndex();
      // The sounding style replaces the one from the point definition. If it is out of range the
      // depth goes too, leaving at most the icon.
      if (s >= 0 && s < textCount) {
        text = s;
      } else {
        text = -1;
        depth = NAN;
      }
    }
  }
  if (text == -1 && icon == -1 && std::isnan(depth)) return;
  for (int i = 0; i < point->Count; i++) {
    const Int32 index = WexVectorTile::RecordIndex(point->GeometryIndex, i);
    const POINT p = tile->PixelAtIndex(index);
    // Each item frees its own position, so every vertex needs a separate block; a failed one skips
    // that vertex only.
    auto* block = static_cast<POINT*>(std::malloc(sizeof(POINT)));
    if (block == nullptr) continue;
    *block = p;
    // The null set lets a label repeat at each vertex. With a bitmap 800 wide, x = 800 is kept and
    // x = 801 dropped.
    WexFile_AddToRenderItems(file, def, &kf, 1, block, true, pBitmap->pixels_wide, pBitmap->pixels_high, text, icon, depth, link,
                             nullptr, renderItems, nRenderItemCount);
  }
}

// Items are only flagged, so the array, its count and the owned blocks stay as they are until
// WexFile_FreeLists.
void WexFile_RemovePointsFromRenderItems(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst, const KPoint* tl, const KPoint* br) {
  if (inst == nullptr || tl == nullptr || br == nullptr || inst->renderItems == nullptr) return;
  for (U32 i = 0; i < inst->nRenderItemCount; i++) {
    RavickRenderItem& item = inst->renderItems[i];
    if (item.nPoints != 1 || item.ptLocationBitmap == nullptr) continue;
    const double x = item.ptLocationBitmap[0].x, y = item.ptLocationBitmap[0].y;
    // With tl (10, 90) and br (50, 20), a point at (50, 20) is suppressed and one at (51, 20)
    // stays.
    if (br->Y <= y && y <= tl->Y && tl->X <= x && x <= br->X) item.bRenderThisItem = 0;
  }
}

void WexFile_FreeLists(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst) {
  if (inst == nullptr) return;
  if (inst->renderItems != nullptr) {
    for (U32 i = 0; i < inst->nRenderItemCount; i++) {
      RavickRenderItem& item = inst->renderItems[i];
      // These four blocks belong to the item and must come from malloc; icon is left alone because
      // it is borrowed.
      std::free(item.ptLocationBitmap);
      item.ptLocationBitmap = nullptr;
      std::free(item.text);
      item.text = nullptr;
      std::free(item.depth);
      item.depth = nullptr;
      std::free(item.ptOffsetInPixel);
      item.ptOffsetInPixel = nullptr;
    }
    std::free(inst->renderItems);
    // Null and a zero count make a second call skip the loop and let the next pass start a fresh
    // list.
    inst->renderItems = nullptr;
    inst->nRenderItemCount = 0;
  }
  // Runs even when there were no render items, so query results are released as well.
  WexFile_FreeChartInfo(inst);
}
