// The built-in vector base map: render, placement of its labels, data information, queries
// and the update from a card.
#include "chart/chart_seams.h"
#include "chart/sources/u_chart_generic_basemap.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <numbers>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "board/host/hostfs.h"
#include "board/util/u_convert.h"
#include "core/store/fs_utils.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/g_truetype_rotated.h"
#include "gfx/text/u_wstring.h"

namespace {

// The final paths and the temporary ones are built from these two names, so a file and its
// temporary copy lie in the same folder and a rename is enough to swap them.
constexpr const char* INTERNAL_FOLDER = "/usr/tolvin";
constexpr const char* BASE_NAME = "yvbmwd";
// Text styles a render takes from the library; styles beyond are reported as bad indices.
constexpr U32 MAX_TEXT_STYLES = 4096;
// An attribute text stops at 254 characters in a zeroed buffer of 256, so at least two zero bytes
// follow it.
constexpr U32 ATTRIBUTE_CHARS = 256;
constexpr U32 ATTRIBUTE_TEXT_MAX = 254;

// Boxes taken by labels in the current placement. Entries at or beyond the count below are left
// over from earlier placements and must not be read.
RavickLabelRect s_labelRectArray[U_CHART_BASEMAP_LABEL_BOXES];
// Grows through s_vRecord and goes back to 0 when a placement starts.
U32 s_s32CurrentLabelOnScreen = 0;
// Atomic because U_CHART_GENERIC_bUpdatingData reads it without the lock, which the updating
// thread holds for the whole copy.
std::atomic<BOOLEAN> s_bUpdatingData{FALSE};
// Also read without the lock, so that a progress display can follow a running update.
std::atomic<S32> s_s32CurrentUpdatePercentage{0};
// The chart instance keeps a pointer to this buffer, so the text has to outlive the render call
// that writes it.
char s_acThemeName[64];
// Handed out by U_CHART_GENERIC_pcRavickInfoAttrib; the next call overwrites it.
char s_acAttribute[ATTRIBUTE_CHARS];

// RES_CHART_GENERIC, held for a scope (it nests).
struct GenericLock {
  GenericLock() { L_MUTEX_LockWait(RES_CHART_GENERIC); }
  ~GenericLock() { L_MUTEX_Unlock(RES_CHART_GENERIC); }
  // A copied guard would release the mutex twice for one wait.
  GenericLock(const GenericLock&) = delete;
  GenericLock& operator=(const GenericLock&) = delete;
};

std::string s_sInternalMain(void) { return std::string(INTERNAL_FOLDER) + "/" + BASE_NAME + ".wex"; }

// A setting counts as true when the fetch succeeds, the value is valid and its low byte is not
// zero; 0x100 therefore reads as false. The array parameter admits just four-character ids with
// their terminator.
bool s_bFetchTrue(const char (&id)[5]) {
  U32 v = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(FCID(id), &v, &bValid, nullptr) && bValid && (v & 0xFF) != 0;
}

// ---- Fonts ----------------------------------------------------------------------------------

struct SIZE_STEP {
  U32 u32Size;
  int nHeight;
};
// Font size and line height by size step (0: no font of that step).
constexpr SIZE_STEP SIZE_STEPS[19] = {{0, 0},    {9, 12},  {14, 19}, {16, 21}, {17, 23},  {19, 25},  {21, 28},
                                      {26, 35},  {32, 43}, {38, 51}, {44, 60}, {0, 0},    {62, 84},  {0, 0},
                                      {71, 96},  {0, 0},   {76, 103}, {100, 136}, {133, 181}};

// The size is the direct index into the font table, so it has to be one the table fills, such as
// those in SIZE_STEPS. In a Unicode language the weight has no effect, as one font serves both.
const FONT_DEF* s_pFont(bool bBold, U32 u32Size) {
  if (U_WSTRING_bIsUnicodeLanguage()) return &arialuni_fonts[0][u32Size];
  return &myriad_pro_fonts[bBold ? 0 : 1][u32Size];
}

const FONT_DEF* s_pSmallFont(void) { return s_pFont(true, 9); }

// ---- Depth texts ----------------------------------------------------------------------------

bool s_bFeet(UNIT_TYPE eUnit) { return eUnit == U_FEET; }

// Feet and fathoms are converted; with any other unit the stored depth is shown as it is.
double s_dDisplayDepth(float fDepth, UNIT_TYPE eUnit) {
  if (eUnit == U_FEET || eUnit == U_FATHOMS) return dConvertFromInternal(fDepth, D_DEPTH, eUnit);
  return fDepth;
}

// "%d" of a value bounded to the int range.
void s_vInteger(double v, char* pcOut, U32 u32Size) {
  // Converting a double outside the int range is undefined, so the value is bounded first: 3e9
  // prints as 2147483647. Callers have already refused depths that are not finite.
  const double b = std::clamp(v, -2147483648.0, 2147483647.0);
  std::snprintf(pcOut, u32Size, "%d", static_cast<int>(b));
}

// The 16-bit form of an 8-bit depth text in a 16-bit language (pcOut holds twice the text and
// the terminator), else the text itself.
void s_vWidened(const char* pcText, char* pcOut, size_t size) {
  // The text is copied first because the widening works in place on the output buffer.
  std::snprintf(pcOut, size, "%s", pcText);
  U_WSTRING_vReplaceNarrowWithWide(pcOut);
}

// ---- Placement ------------------------------------------------------------------------------

struct BOX {
  // 64-bit edges let offsets, widths and margins be added to 32-bit pixel positions without
  // overflow.
  S64 x0, x1, y0, y1;
};

// The comparisons are strict, so boxes that merely touch do not collide: 0..10 and 10..20 in x can
// stand side by side.
bool s_bOverlaps(const BOX& b, const RavickLabelRect& r) {
  return b.x0 < r.s32XMax && r.s32XMin < b.x1 && b.y0 < r.s32YMax && r.s32YMin < b.y1;
}

bool s_bFree(const BOX& b) {
  for (U32 i = 0; i < s_s32CurrentLabelOnScreen; i++) {
    if (s_bOverlaps(b, s_labelRectArray[i])) return false;
  }
  return true;
}

// Bounds the value instead of wrapping, so a far-off edge stays on its own side of the bitmap.
int s_nInt(S64 v) { return static_cast<int>(std::clamp<S64>(v, INT32_MIN, INT32_MAX)); }

void s_vRecord(const BOX& b) {
  // Once the array is full a box is not kept: its label still stands, but later labels are not
  // tested against it.
  if (s_s32CurrentLabelOnScreen >= U_CHART_BASEMAP_LABEL_BOXES) return;
  s_labelRectArray[s_s32CurrentLabelOnScreen++] = RavickLabelRect{s_nInt(b.x0), s_nInt(b.x1), s_nInt(b.y0), s_nInt(b.y1)};
}

// The two boxes of a label of half sizes a x b turned by theta degrees about the centre: the
// first bounds the corners at +a and the midpoints of the long sides, the second the corners at
// -a and the same midpoints.
void s_vLineBoxes(POINT centre, double theta, S64 a, S64 b, BOX* pFirst, BOX* pSecond) {
  // Two boxes fit a slanted label closer than one. With centre (100, 100), a = 20, b = 5 and 45
  // degrees, the first spans 96..117 on both axes and the second 82..103, where a single box would
  // take 82..117 on both and block the empty corners too.
  const double r = theta * std::numbers::pi / 180.0;
  const double c = std::cos(r), s = std::sin(r);
  auto turn = [&](double dx, double dy) {
    const double x = centre.x + dx * c - dy * s;
    const double y = centre.y + dx * s + dy * c;
    // The bound of 4e18 lies inside the 64-bit range, so the cast stays defined for extreme
    // positions.
    return std::pair<S64, S64>{static_cast<S64>(std::clamp(x, -4e18, 4e18)), static_cast<S64>(std::clamp(y, -4e18, 4e18))};
  };
  const auto m1 = turn(0, static_cast<double>(b)), m2 = turn(0, -static_cast<double>(b));
  auto bound = [&](double sign, BOX* out) {
    const auto p1 = turn(sign * a, static_cast<double>(b)), p2 = turn(sign * a, -static_cast<double>(b));
    out->x0 = std::min({p1.first, p2.first, m1.first, m2.first});
    out->x1 = std::max({p1.first, p2.first, m1.first, m2.first});
    out->y0 = std::min({p1.second, p2.second, m1.second, m2.second});
    out->y1 = std::max({p1.second, p2.second, m1.second, m2.second});
  };
  bound(1.0, pFirst);
  bound(-1.0, pSecond);
}

// A line label's pair of boxes: accepted when both are free, then recorded second first.
bool s_bPlaceLineLabel(POINT centre, double theta, S64 a, S64 b) {
  BOX first{}, second{};
  s_vLineBoxes(centre, theta, a, b, &first, &second);
  // Both boxes are tested before either is recorded. They share the midpoints of the long sides
  // and overlap each other on a slant, so recording one first would make the label collide with
  // itself.
  if (!s_bFree(first) || !s_bFree(second)) return false;
  s_vRecord(second);
  s_vRecord(first);
  return true;
}

// The cast matters where char is signed, since bytes from 0x80 up would compare as negative. An
// empty text passes.
bool s_bAscii(const char* pcText) {
  for (const char* p = pcText; *p != '\0'; p++) {
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  }
  return true;
}

// What the passes of one placement share. The fonts vector runs parallel to the instance's
// textStyles, with u32Styles entries, so an item's style index must pass bStyle before it is used
// on either.
struct RENDER {
  U_CHART_GENERIC_ChartInstance_RBTestChartData* pInstance;
  NAV_VIEW_INFO* pNVI;
  BITMAP* pBitmap;
  U32 u32Styles;
  std::vector<RavickTarvelTextStyle> fonts;
  UNIT_TYPE eUnit;

  // Both limits are inclusive: a point with x equal to pixels_wide still counts as inside.
  bool bInside(const POINT& p) const {
    return p.x >= 0 && p.x <= pBitmap->pixels_wide && p.y >= 0 && p.y <= pBitmap->pixels_high;
  }
  // Points of an item: 0 when it has none.
  static U32 nPoints(const RavickRenderItem& item) { return item.ptLocationBitmap != nullptr ? item.nPoints : 0; }
  // A usable style index; a bad one is reported.
  bool bStyle(const RavickRenderItem& item) const {
    // Having no style is a normal state of an item and is not logged, unlike an index out of
    // range.
    if (item.uTextStyleIndex == RAVICK_NO_TEXT_STYLE) return false;
    if (item.uTextStyleIndex >= u32Styles) {
      log_me("ERROR: bad text table index %d\n", static_cast<int>(item.uTextStyleIndex));
      return false;
    }
    return true;
  }
  // The sounding of a one-point item: its texts, widths and the style's height.
  bool bSounding(const RavickRenderItem& item, char* pcInteger, char* pcDecimal, S32* pw, S32* pwd, S32* ph) const {
    // The caller must have passed the item through bStyle, because the font is looked up by its
    // style index. False means that there is no depth or that it has no text in the current unit.
    char integer[24], decimal[4];
    if (item.depth == nullptr || !U_CHART_GENERIC_bSoundingText(*item.depth, integer, sizeof integer, decimal)) {
      return false;
    }
    const RavickTarvelTextStyle& f = fonts[item.uTextStyleIndex];
    // The output sizes of 48 and 8 are twice the narrow buffers of 24 and 4, which leaves room for
    // the 16-bit form.
    s_vWidened(integer, pcInteger, 48);
    s_vWidened(decimal, pcDecimal, 8);
    *pw = static_cast<S32>(G_STRING_u32GetWidth(f.font, pcInteger));
    *pwd = decimal[0] != '\0' ? static_cast<S32>(G_STRING_u32GetWidth(s_pSmallFont(), pcDecimal)) : 0;
    *ph = f.s32FontHeight;
    return true;
  }
  // The clipped segment of a line item, its readable angle and its centre.
  bool bSegment(const RavickRenderItem& item, double* pTheta, POINT* pCentre, int nOffset) const {
    // Reads two points, so callers make sure the item has at least two; points after the second
    // play no part.
    const POINT* pt = item.ptLocationBitmap;
    S32 x0 = pt[0].x, y0 = pt[0].y, x1 = pt[1].x, y1 = pt[1].y;
    // Clipping works on copies. The angle comes from the visible part, while the centre is
    // computed from the unclipped ends. A line that the clipper rejects gets no label.
    if (s32ClipLine(&x0, &y0, &x1, &y1, pBitmap->pixels_wide, pBitmap->pixels_high) != 0) return false;
    *pTheta = U_CHART_LABELS_dReadableAngle(x0, y0, x1, y1);
    *pCentre = U_CHART_LABELS_ptLabelCentre(pt[0].x, pt[0].y, pt[1].x, pt[1].y, *pTheta, nOffset);
    return true;
  }
};

// Pass A: every sounding's box, recorded without tests.
void s_vSoundingBoxes(const RENDER& r, RavickRenderItem* items, U32 n) {
  for (U32 i = 0; i < n; i++) {
    const RavickRenderItem& item = items[i];
    // Runs before pass B, so names and contour labels give way to soundings wherever their boxes
    // meet.
    if (item.uTextStyleIndex == RAVICK_NO_TEXT_STYLE || item.depth == nullptr || RENDER::nPoints(item) != 1 ||
        !item.bRenderThisItem || !r.bStyle(item)) {
      continue;
    }
    char integer[48], decimal[8];
    S32 w = 0, wd = 0, h = 0;
    const POINT p = item.ptLocationBitmap[0];
    if (!r.bSounding(item, integer, decimal, &w, &wd, &h) || !r.bInside(p)) continue;
    // With p = (100, 50), w = 20, wd = 8 and h = 19 the box is 86..114 by 41..60. Its corner is
    // the one s_vDrawSoundings draws from, so the two calculations have to change together.
    const S64 x0 = static_cast<S64>(p.x) - (w + wd) / 2, y0 = static_cast<S64>(p.y) - h / 2;
    s_vRecord(BOX{x0, x0 + w + wd, y0, y0 + h});
  }
}

// Pass B: which texts and icons stand.
void s_vDeclutter(const RENDER& r, RavickRenderItem* items, U32 n) {
  for (U32 i = 0; i < n; i++) {
    RavickRenderItem& item = items[i];
    // Cleared ahead of the skips below, so that an item left out here does not carry flags from an
    // earlier placement into the drawing passes.
    item.bIconDecluttered = item.bTextDecluttered = item.bItemRendered = 0;
    if (!item.bRenderThisItem || item.uTextStyleIndex == RAVICK_NO_TEXT_STYLE || !r.bStyle(item)) continue;
    const RavickTextStyle& style = r.pInstance->textStyles[item.uTextStyleIndex];
    const RavickTarvelTextStyle& font = r.fonts[item.uTextStyleIndex];
    const U32 points = RENDER::nPoints(item);
    if (points == 0) continue;
    // Two bytes for each character and two for a 16-bit terminator.
    char text[2 * U_CHART_LABEL_CHARS + 2];
    // A sounding at one point matches none of the three branches and keeps its flags clear: pass A
    // has recorded its box, and pass D1 draws it.
    if (item.depth == nullptr && item.text != nullptr && points == 1) {
      const POINT p = item.ptLocationBitmap[0];
      if (!r.bInside(p) || !s_bAscii(item.text)) {
        item.bTextDecluttered = 1;
      } else {
        // The item's own text is changed, ahead of the measuring, so the width and the later
        // drawing refer to the same letters.
        if (style.upperCase != 0) U_CHART_LABELS_vUpperCase(item.text);
        const S64 w = U_CHART_LABELS_u32Prepare(item.text, font.font, text);
        S64 x = p.x;
        // For p.x = 100 and a width of 40 the text starts at 60 when right-justified, at 100 when
        // left-justified and at 80 otherwise.
        if (style.textJustification == RavickTextJustificationType_Right) {
          x -= w;
        } else if (style.textJustification != RavickTextJustificationType_Left) {
          x -= w / 2;
        }
        BOX b{};
        // Centred on (100, 50) with a width of 40, a height of 19 and no offsets, the box is
        // 77..120 by 38..60.
        b.x0 = x + style.horizontalOffset - 3;
        b.y0 = static_cast<S64>(p.y) - 3 + style.verticalOffset - font.s32FontHeight / 2;
        b.x1 = b.x0 + w + 3;
        b.y1 = b.y0 + font.s32FontHeight + 3;
        // First come, first served: where two names collide, the earlier one in the item list
        // stands.
        if (s_bFree(b)) {
          s_vRecord(b);
        } else {
          item.bTextDecluttered = 1;
        }
      }
    } else if (item.depth == nullptr && item.text != nullptr) {
      double theta = 0;
      POINT centre{};
      // A named line needs plain ASCII and a visible segment; otherwise its text is dropped before
      // anything is measured or recorded.
      if (!s_bAscii(item.text) || !r.bSegment(item, &theta, &centre, style.verticalOffset)) {
        item.bTextDecluttered = 1;
      } else {
        if (style.upperCase != 0) U_CHART_LABELS_vUpperCase(item.text);
        const S64 w = U_CHART_LABELS_u32Prepare(item.text, font.font, text);
        // The half sizes get 2 pixels of margin: a width of 61 and a height of 19 give 32 by 11.
        if (!s_bPlaceLineLabel(centre, theta, w / 2 + 2, font.s32FontHeight / 2 + 2)) item.bTextDecluttered = 1;
      }
    } else if (item.depth != nullptr && points >= 2) {
      double theta = 0;
      POINT centre{};
      char contour[24];
      // The contour's text is made from its depth; a depth without a text in the current unit
      // drops the label.
      if (!r.bSegment(item, &theta, &centre, style.verticalOffset) ||
          !U_CHART_GENERIC_bContourText(*item.depth, contour, sizeof contour)) {
        item.bTextDecluttered = 1;
      } else {
        s_vWidened(contour, text, sizeof text);
        const S64 w = G_STRING_u32GetWidth(font.font, text);
        // Contour labels are tested at their bare size, without the margin given to names.
        if (!s_bPlaceLineLabel(centre, theta, w / 2, font.s32FontHeight / 2)) item.bTextDecluttered = 1;
      }
    }
    // A linked pair stands or falls together: setting bItemRendered as well keeps all the drawing
    // passes away from it. Without the link, an item whose text lost its place still shows its
    // icon.
    if (item.bLinkTextAndIcon && item.bTextDecluttered) {
      item.bIconDecluttered = 1;
      item.bItemRendered = 1;
    }
  }
}

// Pass D1: the soundings, outlined when the style says so, their decimal digit smaller and
// 6 pixels lower behind the integer part.
void s_vDrawSoundings(const RENDER& r, RavickRenderItem* items, U32 n) {
  for (U32 i = 0; i < n; i++) {
    RavickRenderItem& item = items[i];
    if (!item.bRenderThisItem || item.depth == nullptr || item.uTextStyleIndex == RAVICK_NO_TEXT_STYLE ||
        RENDER::nPoints(item) != 1 || item.bItemRendered || !r.bStyle(item)) {
      continue;
    }
    // Marked before the tests that may skip it, so passes D2 to D4 leave the item alone whether or
    // not a sounding was drawn.
    item.bItemRendered = 1;
    char integer[48], decimal[8];
    S32 w = 0, wd = 0, h = 0;
    const POINT p = item.ptLocationBitmap[0];
    if (!r.bInside(p) || !r.bSounding(item, integer, decimal, &w, &wd, &h)) continue;
    const RavickTextStyle& style = r.pInstance->textStyles[item.uTextStyleIndex];
    const FONT_DEF* font = r.fonts[item.uTextStyleIndex].font;
    const POINT at{p.x - (w + wd) / 2, p.y - h / 2};
    // The pen is passed by value, so a call cannot shift the position used for the next copy. The
    // digit takes its x from the pen after the integer part has been put.
    auto put = [&](POINT pen, COLOR colour) {
      G_STRING_vPut(r.pBitmap, colour, &pen, font, integer);
      if (wd > 0) {
        POINT low{pen.x, pen.y - 6};
        G_STRING_vPut(r.pBitmap, colour, &low, s_pSmallFont(), decimal);
      }
    };
    // Any thickness other than 0 gives the same outline: four copies shifted by one pixel along
    // the diagonals. They must precede the text colour, which would otherwise be covered.
    if (style.uOutlineThickness != 0) {
      const POINT around[4] = {{at.x - 1, at.y - 1}, {at.x + 1, at.y + 1}, {at.x - 1, at.y + 1}, {at.x + 1, at.y - 1}};
      for (const POINT& q : around) put(q, style.outlineColor);
    }
    put(at, style.textColor);
  }
}

void s_vDrawIcon(const RENDER& r, const RavickRenderItem& item) {
  // The icon stands at the item's first point, also when the item is a line.
  if (item.icon == nullptr || RENDER::nPoints(item) == 0) return;
  const POINT p = item.ptLocationBitmap[0];
  if (!r.bInside(p)) return;
  const POINT offset = item.ptOffsetInPixel != nullptr ? *item.ptOffsetInPixel : POINT{0, 0};
  // The x offset is added but the y offset is subtracted together with the icon's height: p.y =
  // 100, height 16 and offset 2 give y = 82.
  const S64 x = static_cast<S64>(p.x) + offset.x;
  const S64 y = static_cast<S64>(p.y) - static_cast<S64>(G_ICON_u32GetHeight(item.icon)) - offset.y;
  const POINT at{s_nInt(x), s_nInt(y)};
  G_ICON_vPut(r.pBitmap, item.icon, &at);
}

// A named item's text at its point or along its line.
void s_vDrawText(const RENDER& r, RavickRenderItem& item) {
  // The style index is used unchecked here; both callers run bStyle first.
  const U32 points = RENDER::nPoints(item);
  if (item.text == nullptr || points == 0) return;
  const RavickTextStyle& style = r.pInstance->textStyles[item.uTextStyleIndex];
  const RavickTarvelTextStyle& font = r.fonts[item.uTextStyleIndex];
  const POINT* pt = item.ptLocationBitmap;
  if (points == 1) {
    vDrawTextAtPoint(pt[0].x, pt[0].y, r.pNVI, item.text, style, font);
  } else {
    vDrawTextFollowLine(pt[0].x, pt[0].y, pt[1].x, pt[1].y, r.pBitmap, item.text, style, font);
  }
}

// Passes D2 to D4: icons alone, icons with their text, then every text left.
void s_vDrawIconsAndTexts(const RENDER& r, RavickRenderItem* items, U32 n) {
  for (U32 i = 0; i < n; i++) {
    RavickRenderItem& item = items[i];
    // These items are not marked as rendered, because pass D4 still has to draw their texts.
    if (!item.bRenderThisItem || item.bIconDecluttered || item.bItemRendered || item.bLinkTextAndIcon) continue;
    s_vDrawIcon(r, item);
  }
  for (U32 i = 0; i < n; i++) {
    RavickRenderItem& item = items[i];
    if (!item.bRenderThisItem || item.bIconDecluttered || item.bItemRendered || !item.bLinkTextAndIcon ||
        item.bTextDecluttered) {
      continue;
    }
    // Keeps pass D4 from drawing the text of a linked item a second time.
    item.bItemRendered = 1;
    s_vDrawIcon(r, item);
    if (item.uTextStyleIndex != RAVICK_NO_TEXT_STYLE && item.text != nullptr && r.bStyle(item)) s_vDrawText(r, item);
  }
  // Texts of unlinked items come after all icons, so no icon covers them.
  for (U32 i = 0; i < n; i++) {
    RavickRenderItem& item = items[i];
    if (!item.bRenderThisItem || item.bTextDecluttered || item.bItemRendered) continue;
    item.bItemRendered = 1;
    if (item.uTextStyleIndex == RAVICK_NO_TEXT_STYLE || !r.bStyle(item)) continue;
    const U32 points = RENDER::nPoints(item);
    // Anything but a depth along a line goes to the plain text drawer, which does nothing for an
    // item without a text.
    if (item.depth == nullptr || points < 2) {
      s_vDrawText(r, item);
      continue;
    }
    double theta = 0;
    POINT centre{};
    char contour[24];
    const RavickTextStyle& style = r.pInstance->textStyles[item.uTextStyleIndex];
    const RavickTarvelTextStyle& font = r.fonts[item.uTextStyleIndex];
    // The same segment and text calls as in pass B, so the label is drawn where its boxes were
    // reserved.
    if (!r.bSegment(item, &theta, &centre, style.verticalOffset) ||
        !U_CHART_GENERIC_bContourText(*item.depth, contour, sizeof contour)) {
      continue;
    }
    char wide[48];
    s_vWidened(contour, wide, sizeof wide);
    // Measured on the widened text, as in pass B, although the drawer is given the narrow one.
    const POINT half{static_cast<S32>(G_STRING_u32GetWidth(font.font, wide) / 2), font.s32FontHeight / 2};
    // The rotated drawer reads 8-bit texts.
    vDrawRotateDepth(r.pBitmap, contour, &centre, style.textColor, font.font, s_pSmallFont(), &half,
                     theta * std::numbers::pi / 180.0, 0, 0, FALSE, 0);
  }
}

// ---- Data update ----------------------------------------------------------------------------

std::string s_sTemporaryMain(void) { return std::string(INTERNAL_FOLDER) + "/" + BASE_NAME + ".wx0"; }
std::string s_sTemporarySegment(U32 n) {
  char name[32];
  // Segment 1 is copied as yvbmwd.x01 and becomes yvbmwd.w01 once the whole set has arrived.
  std::snprintf(name, sizeof name, "/%s.x%02x", BASE_NAME, static_cast<unsigned>(n));
  return std::string(INTERNAL_FOLDER) + name;
}

bool s_bExists(const std::string& path) { return FS_GetFileAttributes(path.c_str()) != FS_ATTR_MISSING; }

// Missing is kept apart from failed because a missing segment ends the set normally, while a
// failed one stops the update.
enum COPY_RESULT { COPY_DONE, COPY_MISSING, COPY_FAILED };

// Copies one file whole with repeated sendfile and checks the size that arrived.
COPY_RESULT s_eCopyFile(const std::string& from, const std::string& to, std::string* pWhy) {
  const int in = HOSTFS_open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    // The reason stays empty in this case, so a caller that treats a missing file as an error has
    // to supply its own.
    if (errno == ENOENT) return COPY_MISSING;
    *pWhy = from + ": " + std::strerror(errno);
    return COPY_FAILED;
  }
  struct stat st {};
  // The size read here controls the copy loop and the final check, which calls for a regular file.
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    *pWhy = from + ": not a readable file";
    HOSTFS_close(in);
    return COPY_FAILED;
  }
  // Truncation clears whatever an interrupted update left under the temporary name.
  const int out = HOSTFS_open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    *pWhy = to + ": " + std::strerror(errno);
    HOSTFS_close(in);
    return COPY_FAILED;
  }
  log_me("in file %s, %d\n", from.c_str(), in);
  log_me("out file %s, %d\n", to.c_str(), out);
  off_t offset = 0;
  bool bOk = true;
  // sendfile may transfer less than asked and advances offset by what it sent, so the loop goes on
  // from there. A file of 2.5 GiB needs at least three rounds of at most 1 GiB; an empty file
  // needs none and succeeds.
  while (bOk && offset < st.st_size) {
    const size_t chunk = static_cast<size_t>(std::min<off_t>(st.st_size - offset, 1 << 30));
    const ssize_t n = CHART_SEAM(CHARTHOST_sSendFile)(out, in, &offset, chunk);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes before the expected size means that the source has become shorter since fstat;
    // without this case the loop would not end.
    if (n <= 0) {
      *pWhy = from + (n == 0 ? ": ended early" : std::string(": ") + std::strerror(errno));
      bOk = false;
    }
  }
  struct stat arrived {};
  if (bOk && (fstat(out, &arrived) != 0 || arrived.st_size != st.st_size)) {
    *pWhy = to + ": size differs from " + from;
    bOk = false;
  }
  HOSTFS_close(in);
  // Closing can report a delayed write error, so it counts as a failure too, unless an earlier
  // reason is already recorded.
  if (HOSTFS_close(out) != 0 && bOk) {
    *pWhy = to + ": " + std::strerror(errno);
    bOk = false;
  }
  return bOk ? COPY_DONE : COPY_FAILED;
}

void s_vDelete(const std::string& path) {
  log_me("delete file %s\n", path.c_str());
  HOSTFS_unlink(path.c_str());
}

// The copy; an empty reason on success.
std::string s_sCopyAll(const char* pcFolder) {
  if (pcFolder == nullptr) return "no card folder";
  const std::string main = std::string(pcFolder) + "/" + BASE_NAME + ".wex";
  // The count serves the percentage alone and includes segments behind a gap, which the copy below
  // does not reach.
  U32 u32Count = s_bExists(main) ? 1 : 0;
  for (U32 n = 1; n <= U_CHART_BASEMAP_SEGMENTS; n++) {
    if (s_bExists(U_CHART_GENERIC_sSegmentName(pcFolder, n))) u32Count++;
  }
  s_s32CurrentUpdatePercentage.store(0);
  if (!s_bExists(main)) return main + ": no base map there";
  // The main file is known to exist here, so the count is at least 1. With three segments the step
  // is 25, and the progress goes 25, 50, 75, 100.
  const double step = 100.0 / u32Count;
  std::string why;
  U32 u32Copied = 0;  // segments at their temporary names
  // Also removes the temporary after the last complete one, since the segment being copied may be
  // partly written: with two done and the third failing, 1 to 3 go. It returns the reason so that
  // callers can leave in one statement.
  auto fail = [&](const std::string& reason) {
    HOSTFS_unlink(s_sTemporaryMain().c_str());
    for (U32 n = 1; n <= u32Copied + 1 && n <= U_CHART_BASEMAP_SEGMENTS; n++) HOSTFS_unlink(s_sTemporarySegment(n).c_str());
    return reason;
  };
  // A main file that vanished after the check above comes back as missing with an empty reason,
  // hence the substitute text.
  if (s_eCopyFile(main, s_sTemporaryMain(), &why) != COPY_DONE) return fail(why.empty() ? main + ": gone" : why);
  s_s32CurrentUpdatePercentage.store(static_cast<S32>(step));
  for (U32 n = 1; n <= U_CHART_BASEMAP_SEGMENTS; n++) {
    const COPY_RESULT e = s_eCopyFile(U_CHART_GENERIC_sSegmentName(pcFolder, n), s_sTemporarySegment(n), &why);
    // The first missing number ends the set: with segments 1, 2 and 4 on the card, 1 and 2 are
    // copied.
    if (e == COPY_MISSING) break;
    if (e == COPY_FAILED) return fail(why);
    u32Copied = n;
    // The main file counts as the first one, hence n + 1.
    s_s32CurrentUpdatePercentage.store(static_cast<S32>(step * (n + 1)));
  }
  // Every file arrived: the older files the new set does not replace go, the new set moves in.
  for (U32 n = u32Copied + 1; n <= U_CHART_BASEMAP_SEGMENTS; n++) {
    const std::string old = U_CHART_GENERIC_sSegmentName(INTERNAL_FOLDER, n);
    if (s_bExists(old)) s_vDelete(old);
  }
  const std::string test = std::string(INTERNAL_FOLDER) + "/test.wex";
  if (s_bExists(test)) s_vDelete(test);
  for (U32 n = 1; n <= U_CHART_BASEMAP_SEGMENTS; n++) {
    char name[32];
    std::snprintf(name, sizeof name, "/test.w%02x", static_cast<unsigned>(n));
    const std::string old = std::string(INTERNAL_FOLDER) + name;
    // The test set is taken to be numbered without gaps, so the search ends at the first missing
    // file.
    if (!s_bExists(old)) break;
    s_vDelete(old);
  }
  // Segments move in before the main file, whose name is the one checked and opened by
  // s_hInternal. A rename replaces an existing target in one step.
  for (U32 n = 1; n <= u32Copied; n++) {
    const std::string to = U_CHART_GENERIC_sSegmentName(INTERNAL_FOLDER, n);
    if (HOSTFS_rename(s_sTemporarySegment(n).c_str(), to.c_str()) != 0) return fail(to + ": " + std::strerror(errno));
  }
  if (HOSTFS_rename(s_sTemporaryMain().c_str(), s_sInternalMain().c_str()) != 0) {
    return fail(s_sInternalMain() + ": " + std::strerror(errno));
  }
  // The sync comes before the final 100, so a reader sees completion after the sync call has
  // returned.
  FS_vSyncNow();
  s_s32CurrentUpdatePercentage.store(100);
  return std::string();
}

// The kept handle of the internal file, opened on first use; null when the file fails the check.
WexFileH s_hInternal(void) {
  const std::string path = s_sInternalMain();
  // The check runs on each call, even when a handle is already open. Callers hold GenericLock,
  // because the handle lives in the shared instance.
  if (!CHART_SEAM(WexFile_Check)(path.c_str())) return nullptr;
  U_CHART_GENERIC_ChartInstance_RBTestChartData* inst = U_CHART_GENERIC_pRavickInstance();
  // Opened once and kept until an update closes it. If opening fails the handle stays null and the
  // next call tries again.
  if (inst->wexFile == nullptr) inst->wexFile = CHART_SEAM(WexFile_Open)(path.c_str());
  return inst->wexFile;
}

// Opens "<folder>/yvbmwd.wex" for one number; 0 when it fails the check.
template <typename F>
U32 s_u32FolderNumber(const char* pcPath, F read) {
  // Uses a handle of its own and leaves the kept one alone. The number is read before the close. A
  // null path, a failed check and a failed open all give 0, the same as a file that holds 0.
  if (pcPath == nullptr) return 0;
  const std::string path = std::string(pcPath) + "/" + BASE_NAME + ".wex";
  if (!CHART_SEAM(WexFile_Check)(path.c_str())) return 0;
  WexFileH h = CHART_SEAM(WexFile_Open)(path.c_str());
  if (h == nullptr) return 0;
  const U32 v = read(h);
  CHART_SEAM(WexFile_Close)(h);
  return v;
}

}  // namespace

// ---- Texts and fonts --------------------------------------------------------------------------

std::string U_CHART_GENERIC_sThemeName(BOOLEAN bLargeSymbols, BOOLEAN bLargeText, U32 u32Palette) {
  // Large symbols with small text and palette 3 give "Large-Icons_Small-Text_Night"; any palette
  // other than 3 gives "Day".
  return std::string(bLargeSymbols ? "Large-Icons" : "Small-Icons") + "_" + (bLargeText ? "Large-Text" : "Small-Text") +
         "_" + (u32Palette == 3 ? "Night" : "Day");
}

RavickTarvelTextStyle U_CHART_GENERIC_FontOfStyle(const RavickTextStyle* pStyle) {
  if (pStyle == nullptr) return RavickTarvelTextStyle{s_pFont(false, 14), 19};
  const U32 step = pStyle->uSize;
  // The range test comes first because it guards the table index. Steps 0, 11, 13 and 15 have no
  // font, while step 12 gives size 62 with a line height of 84.
  const bool bKnown = step < 19 && SIZE_STEPS[step].u32Size != 0;
  if (pStyle->fontFamily == RavickFontFamilyType_MyriadProBold) {
    if (!bKnown) {
      log_me("no font size %d\n", static_cast<int>(step));
      return RavickTarvelTextStyle{s_pFont(true, 9), 12};
    }
    return RavickTarvelTextStyle{s_pFont(true, SIZE_STEPS[step].u32Size), SIZE_STEPS[step].nHeight};
  }
  // Any other family is drawn as regular.
  if (pStyle->fontFamily != RavickFontFamilyType_MyriadProRegular) {
    log_me("no font no family %d\n", static_cast<int>(pStyle->fontFamily));
  }
  // Step 1, size 9, is served in bold only; in regular it falls back to size 14 like an unknown
  // step.
  if (!bKnown || step == 1) {
    log_me("no font %d\n", static_cast<int>(step));
    return RavickTarvelTextStyle{s_pFont(false, 14), 19};
  }
  return RavickTarvelTextStyle{s_pFont(false, SIZE_STEPS[step].u32Size), SIZE_STEPS[step].nHeight};
}

BOOLEAN U_CHART_GENERIC_bSoundingText(float fDepth, char* pcInteger, U32 u32Size, char* pcDecimal) {
  if (pcInteger == nullptr || pcDecimal == nullptr || u32Size == 0) return FALSE;
  // Both outputs are emptied first, so a refused depth leaves empty texts behind.
  pcInteger[0] = pcDecimal[0] = '\0';
  if (!std::isfinite(fDepth)) return FALSE;
  const UNIT_TYPE eUnit = H_DATABASE_CurrentUnits(D_DEPTH);
  const double v = s_dDisplayDepth(fDepth, eUnit);
  // Whole numbers are rounded down: 12.9 feet shows 12. Feet take this branch at any value, so
  // zero and negative depths get a text there, while in other units they are refused below.
  if (s_bFeet(eUnit) || v > 100) {
    s_vInteger(std::floor(v), pcInteger, u32Size);
    return TRUE;
  }
  if (fDepth <= 0) return FALSE;
  char text[32];
  // Rounded to one decimal and split at the point: 12.34 gives "12" and "3", while 12.96 becomes
  // "13.0" and gives "13" without a digit.
  std::snprintf(text, sizeof text, "%.1f", v);
  char* dot = std::strchr(text, '.');
  if (dot != nullptr) {
    if (dot[1] != '0' && dot[1] != '\0') {
      pcDecimal[0] = dot[1];
      pcDecimal[1] = '\0';
    }
    *dot = '\0';
  }
  std::snprintf(pcInteger, u32Size, "%s", text);
  return TRUE;
}

BOOLEAN U_CHART_GENERIC_bContourText(float fDepth, char* pcText, U32 u32Size) {
  if (pcText == nullptr || u32Size == 0) return FALSE;
  pcText[0] = '\0';
  if (!std::isfinite(fDepth)) return FALSE;
  const UNIT_TYPE eUnit = H_DATABASE_CurrentUnits(D_DEPTH);
  double v = s_dDisplayDepth(fDepth, eUnit);
  // Keeps a contour that converts to just under a whole foot from losing one: 29.9996 becomes
  // 30.0006 and is cut to 30 instead of 29.
  if (s_bFeet(eUnit)) v += 0.001;
  if (s_bFeet(eUnit) || v > 100) {
    s_vInteger(std::trunc(v), pcText, u32Size);
    return TRUE;
  }
  if (fDepth <= 0) return FALSE;
  // Unlike a sounding, the contour keeps its decimal in the one text: 2.5 stays "2.5" and 5.0
  // becomes "5".
  std::snprintf(pcText, u32Size, "%.1f", v);
  char* dot = std::strchr(pcText, '.');
  if (dot != nullptr && dot[1] == '0') *dot = '\0';
  return TRUE;
}

// ---- Placement and render ---------------------------------------------------------------------

void U_CHART_GENERIC_vPlaceRenderItems(U_CHART_GENERIC_ChartInstance_RBTestChartData* pInstance, NAV_VIEW_INFO* pNVI,
                                       BOOLEAN bSoundings) {
  // Reset ahead of the argument checks, so a refused call leaves no boxes of the previous picture
  // to be read.
  s_s32CurrentLabelOnScreen = 0;
  if (pInstance == nullptr || pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  RENDER r{pInstance, pNVI, pNVI->pBitmap, 0, {}, H_DATABASE_CurrentUnits(D_DEPTH)};
  // Without a style table the count is 0 and bStyle refuses every index, so no style or font is
  // looked up.
  r.u32Styles = pInstance->textStyles != nullptr ? std::min(pInstance->nTextStyleCount, MAX_TEXT_STYLES) : 0;
  log_me("nTextStyleCount = %d\n", static_cast<int>(pInstance->nTextStyleCount));
  if (r.u32Styles > 0) log_me("textstyle[0].uSize = %d\n", static_cast<int>(pInstance->textStyles[0].uSize));
  r.fonts.reserve(r.u32Styles);
  for (U32 i = 0; i < r.u32Styles; i++) r.fonts.push_back(U_CHART_GENERIC_FontOfStyle(&pInstance->textStyles[i]));
  RavickRenderItem* items = pInstance->renderItems;
  const U32 n = items != nullptr ? pInstance->nRenderItemCount : 0;
  // The order matters: sounding boxes must be recorded before pass B tests against them, and pass
  // B must set the flags before anything is drawn. With soundings off, their room is free for
  // names.
  if (bSoundings) s_vSoundingBoxes(r, items, n);
  s_vDeclutter(r, items, n);
  if (bSoundings) s_vDrawSoundings(r, items, n);
  s_vDrawIconsAndTexts(r, items, n);
}

// Count and boxes describe the last placement; an index at or beyond the count gives null.
U32 U_CHART_GENERIC_u32LabelBoxes(void) { return s_s32CurrentLabelOnScreen; }
const RavickLabelRect* U_CHART_GENERIC_pLabelBox(U32 u32Index) {
  return u32Index < s_s32CurrentLabelOnScreen ? &s_labelRectArray[u32Index] : nullptr;
}

// Returns 0x8100 during an update or without a bitmap, 0 when there is no usable base map, and
// 0x80000000 after drawing.
U32 U_CHART_GENERIC_vRenderChart_RvTestChartData(NAV_VIEW_INFO* pNVI) {
  GenericLock lock;
  if (s_bUpdatingData.load()) return 0x8100u;
  if (s_hInternal() == nullptr) return 0;
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return 0x8100u;
  U_CHART_GENERIC_ChartInstance_RBTestChartData* inst = U_CHART_GENERIC_pRavickInstance();
  U32 u32Palette = 0;
  H_DATABASE_bFetchU32(FCID("SPAL"), &u32Palette, nullptr, nullptr);
  const BOOLEAN bSoundings = s_bFetchTrue("SCSS") ? TRUE : FALSE;
  const std::string theme =
      U_CHART_GENERIC_sThemeName(s_bFetchTrue("SCYS") ? TRUE : FALSE, s_bFetchTrue("SCTS") ? TRUE : FALSE, u32Palette);
  std::snprintf(s_acThemeName, sizeof s_acThemeName, "%s", theme.c_str());
  inst->themeName = s_acThemeName;
  inst->bSpotSoundingVisible = bSoundings;
  inst->RotContext = pNVI->RotContext;
  inst->CenterOffset = pNVI->CenterOffset;
  inst->ptCenterMM = pNVI->ptCenterMM;
  inst->nPixelsPerMMM = pNVI->nPixelsPerMMM;
  // The lists start empty, so placement finds nothing if the library calls below leave them unset.
  inst->nTextStyleCount = inst->nRenderItemCount = 0;
  inst->textStyles = nullptr;
  inst->renderItems = nullptr;
  CHART_SEAM(WexFile_FindBoundaries)(inst);
  CHART_SEAM(WexFile_DrawPolygonsAndLines)(inst, pNVI->pBitmap);
  // Set just around the placement; there is no return before the mode is switched back, and a new
  // one would have to restore it.
  G_TRUETYPE_vSetASCIIMode(TRUE);
  U_CHART_GENERIC_vPlaceRenderItems(inst, pNVI, bSoundings);
  // Must follow the placement, which reads the styles and items. The pointers are then cleared so
  // that nothing uses freed lists.
  CHART_SEAM(WexFile_FreeLists)(inst);
  inst->nTextStyleCount = inst->nRenderItemCount = 0;
  inst->textStyles = nullptr;
  inst->renderItems = nullptr;
  G_TRUETYPE_vSetASCIIMode(FALSE);
  return 0x80000000u;
}

// ---- Data information ------------------------------------------------------------------------

BOOLEAN U_CHART_GENERIC_bHasRavickData(void) {
  return CHART_SEAM(WexFile_Check)(s_sInternalMain().c_str()) ? TRUE : FALSE;
}

U32 U_CHART_GENERIC_u32GetRavickDataPartNumber(const char* pcPath) {
  return s_u32FolderNumber(pcPath, [](WexFileH h) { return CHART_SEAM(WexFile_PartNumberMajor)(h); });
}
U32 U_CHART_GENERIC_u32GetRavickDataVersionNumber(const char* pcPath) {
  return s_u32FolderNumber(pcPath, [](WexFileH h) { return CHART_SEAM(WexFile_PartNumberMinor)(h); });
}
U32 U_CHART_GENERIC_u32GetRavickDataSoftwareNumber(const char* pcPath) {
  return s_u32FolderNumber(pcPath, [](WexFileH h) { return CHART_SEAM(WexFile_BuildNumberTimes1000)(h); });
}

U32 U_CHART_GENERIC_u32GetCurrentRavickDataPartNumber(void) {
  GenericLock lock;
  WexFileH h = s_hInternal();
  return h != nullptr ? CHART_SEAM(WexFile_PartNumberMajor)(h) : 0;
}

const char* U_CHART_GENERIC_pcGetRavickDataCurrentSoftwareNumber(void) {
  WexFileH h = nullptr;
  {
    GenericLock lock;
    h = s_hInternal();
  }
  return h != nullptr ? CHART_SEAM(WexFile_BuildNumber)(h) : nullptr;
}

U32 U_CHART_GENERIC_u32InitRavickLibrary(void) {
  GenericLock lock;
  // Nothing is open at run start: the handle is forgotten, not closed.
  U_CHART_GENERIC_pRavickInstance()->wexFile = nullptr;
  return 0;
}

BOOLEAN U_CHART_GENERIC_bRavickInfo(double dLatitude, double dLongitude) {
  GenericLock lock;
  // "ICPM" is the chart pane's signed pixels per 2^20 metres.
  S32 s32PixelsPerMMM = 0;
  BOOLEAN bValid = FALSE;
  // Without a valid chart scale there is no query, and the results of the previous one stay in
  // place.
  if (!H_DATABASE_bFetchS32(FCID("ICPM"), &s32PixelsPerMMM, &bValid, nullptr) || !bValid) return FALSE;
  if (s_hInternal() == nullptr) return FALSE;
  U_CHART_GENERIC_ChartInstance_RBTestChartData* inst = U_CHART_GENERIC_pRavickInstance();
  // The results of an earlier query give way to the new ones.
  if (inst->queryItems != nullptr) CHART_SEAM(WexFile_FreeChartInfo)(inst);
  inst->nQueryItemCount = 0;
  inst->queryItems = nullptr;
  inst->nPixelsPerMMM = s32PixelsPerMMM;
  CHART_SEAM(WexFile_ChartInfo)(inst, dLatitude, dLongitude, 25);
  // A count without an array is set to 0, which lets the readers below rely on the index test
  // alone before they use queryItems.
  if (inst->queryItems == nullptr) inst->nQueryItemCount = 0;
  return inst->nQueryItemCount != 0 ? TRUE : FALSE;
}

U32 U_CHART_GENERIC_u32GetTotalRavickItem(void) {
  GenericLock lock;
  return U_CHART_GENERIC_pRavickInstance()->nQueryItemCount;
}

ICON* U_CHART_GENERIC_pGetRavickInfo(U32 u32Item, U32* pu32Attributes, double* pdLatitude, double* pdLongitude) {
  GenericLock lock;
  const U_CHART_GENERIC_ChartInstance_RBTestChartData* inst = U_CHART_GENERIC_pRavickInstance();
  // For an index out of range the icon is null and the outputs that were passed in are set to
  // zero.
  const RavickQueryItem* item = u32Item < inst->nQueryItemCount ? &inst->queryItems[u32Item] : nullptr;
  if (pu32Attributes != nullptr) *pu32Attributes = item != nullptr && item->attributes != nullptr ? item->nAttributeCount : 0;
  if (pdLatitude != nullptr) *pdLatitude = item != nullptr ? item->latitude : 0.0;
  if (pdLongitude != nullptr) *pdLongitude = item != nullptr ? item->longitude : 0.0;
  return item != nullptr ? item->icon : nullptr;
}

char* U_CHART_GENERIC_pcRavickInfoAttrib(U32 u32Item, U32 u32Attribute, U32* pu32Length) {
  GenericLock lock;
  // Clearing the whole buffer terminates the text wherever appending stops, and gives an empty
  // text, not null, for a bad index.
  std::memset(s_acAttribute, 0, sizeof s_acAttribute);
  const U_CHART_GENERIC_ChartInstance_RBTestChartData* inst = U_CHART_GENERIC_pRavickInstance();
  const RavickQueryItem* item = u32Item < inst->nQueryItemCount ? &inst->queryItems[u32Item] : nullptr;
  if (item != nullptr && item->attributes != nullptr && u32Attribute < item->nAttributeCount) {
    const RavickQueryItemAttribute& a = item->attributes[u32Attribute];
    size_t n = 0;
    // The position n carries over between calls, so the 254-character limit applies to title,
    // separator and description together; a null text adds nothing.
    auto append = [&n](const char* text) {
      for (const char* p = text; p != nullptr && *p != '\0' && n < ATTRIBUTE_TEXT_MAX; p++) s_acAttribute[n++] = *p;
    };
    // Title "Depth" and description "12 m" give "Depth: 12 m"; without a title the description
    // stands alone.
    if (a.title != nullptr && a.title[0] != '\0') {
      append(a.title);
      append(": ");
    }
    append(a.description);
  }
  if (pu32Length != nullptr) *pu32Length = static_cast<U32>(std::strlen(s_acAttribute));
  return s_acAttribute;
}

BOOLEAN U_CHART_GENERIC_bGetRavickDepth(U32 u32Item, FLOAT* pfDepth) {
  GenericLock lock;
  const U_CHART_GENERIC_ChartInstance_RBTestChartData* inst = U_CHART_GENERIC_pRavickInstance();
  const RavickQueryItem* item =
      inst->queryItems != nullptr && u32Item < inst->nQueryItemCount ? &inst->queryItems[u32Item] : nullptr;
  // A depth that is not finite counts as no depth; the output is then left untouched.
  if (item == nullptr || !std::isfinite(item->depth)) return FALSE;
  if (pfDepth != nullptr) *pfDepth = item->depth;
  return TRUE;
}

void U_CHART_GENERIC_vFreeRavickInfo(void) {
  GenericLock lock;
  U_CHART_GENERIC_ChartInstance_RBTestChartData* inst = U_CHART_GENERIC_pRavickInstance();
  // Clearing the pointer afterwards makes a repeated call free nothing.
  if (inst->queryItems != nullptr) CHART_SEAM(WexFile_FreeChartInfo)(inst);
  inst->nQueryItemCount = 0;
  inst->queryItems = nullptr;
}

// ---- Data update --------------------------------------------------------------------------------

std::string U_CHART_GENERIC_sSegmentName(const char* pcFolder, U32 u32Segment) {
  char name[32];
  // Two hexadecimal digits: segment 26 ends in .w1a. The mask keeps larger numbers to two digits,
  // so 257 would name the same file as 1.
  std::snprintf(name, sizeof name, "/%s.w%02x", BASE_NAME, static_cast<unsigned>(u32Segment & 0xFF));
  return std::string(pcFolder != nullptr ? pcFolder : "") + name;
}

U32 U_CHART_GENERIC_u32InitUpdateMapdata(void) {
  s_s32CurrentUpdatePercentage.store(0);
  return 0;
}

U32 U_CHART_GENERIC_u32GetUpdateMapdataPercent(void) {
  return static_cast<U32>(std::max<S32>(s_s32CurrentUpdatePercentage.load(), 0));
}

BOOLEAN U_CHART_GENERIC_bUpdatingData(void) { return s_bUpdatingData.load(); }

int U_CHART_GENERIC_CopyAllChartFile(const char* pcFolder) {
  // An empty reason means success; any other is logged here and reduced to -1.
  const std::string why = s_sCopyAll(pcFolder);
  if (why.empty()) return 0;
  log_me("[%d]%s: base map update failed: %s", __LINE__, __func__, why.c_str());
  return -1;
}

U32 U_CHART_GENERIC_u32UpdateRavickEmbeddedData(const char* pcPath) {
  GenericLock lock;
  U_CHART_GENERIC_ChartInstance_RBTestChartData* inst = U_CHART_GENERIC_pRavickInstance();
  // The handle is closed before the files are replaced, since an open one would go on referring to
  // the old file. Null makes the next s_hInternal open the new one.
  if (inst->wexFile != nullptr) CHART_SEAM(WexFile_Close)(inst->wexFile);
  inst->wexFile = nullptr;
  s_bUpdatingData.store(TRUE);
  const int result = U_CHART_GENERIC_CopyAllChartFile(pcPath);
  // Cleared after a failed copy as well, so that rendering can go on with the base map that is
  // installed.
  s_bUpdatingData.store(FALSE);
  // Every subscriber applies the chart choice again, and the base map is reopened.
  U32 u32Select = 0;
  // The value is written back unchanged; the point is the notification it causes, which also
  // follows a failed update.
  if (H_DATABASE_bFetchU32(FCID("SCSL"), &u32Select, nullptr, nullptr)) {
    H_DATABASE_bUpdateEverythingU32(FCID("SCSL"), u32Select, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  return result == 0 ? 0u : 1u;
}

void U_CHART_GENERIC_vResetBasemapForTest(void) {
  GenericLock lock;
  U_CHART_GENERIC_ChartInstance_RBTestChartData* inst = U_CHART_GENERIC_pRavickInstance();
  // Query results, boxes and update state are reset; the file handle stays as it is.
  if (inst->queryItems != nullptr) CHART_SEAM(WexFile_FreeChartInfo)(inst);
  inst->nQueryItemCount = 0;
  inst->queryItems = nullptr;
  s_s32CurrentLabelOnScreen = 0;
  s_s32CurrentUpdatePercentage.store(0);
  s_bUpdatingData.store(FALSE);
}
