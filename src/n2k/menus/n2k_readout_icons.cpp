// The slot icons, drawn at compile time from the windows of the views. Icon pixels are the
// icon palette's indexes (docs/icons.md): 3 light grey for the screen's frame, 2 grey for a
// readout window, 7 amber for the slot's own window, F transparent elsewhere.
#include "n2k/menus/n2k_readout_icons.h"

#include <array>
#include <cstddef>
#include <utility>

namespace {

constexpr int S = N2K_SLOT_ICON_SIZE;
constexpr int BYTES = S * S / 2;  // two pixels a byte, high nibble first, top row first
constexpr U8 FRAME = 0x3, WINDOW = 0x2, CHOSEN = 0x7, CLEAR = 0xF;
// The 1024 x 600 screen maps onto icon columns and rows 1 .. 26, inside a frame on columns and
// rows 0 and 27 (taller than the screen, so that its rows of windows stay apart).
constexpr int LEFT = 1, TOP = 1, WIDE = 26, HIGH = 26;

constexpr N2K_SLOT_BOX B(int x0, int y0, int x1, int y1) {
  return N2K_SLOT_BOX{static_cast<S16>(x0), static_cast<S16>(y0), static_cast<S16>(x1), static_cast<S16>(y1)};
}

// Gauge view: the side bars, the four dials, the two compass cards and the six boxes below.
constexpr std::array<N2K_SLOT_BOX, N2K_GAUGE_ICON_SLOTS> GAUGE = {
    B(0, 30, 80, 480),     B(262, 58, 422, 206),  B(602, 58, 762, 206),  B(944, 30, 1024, 480),
    B(262, 220, 422, 366), B(602, 220, 762, 366), B(262, 380, 422, 500), B(602, 380, 762, 500),
    B(4, 510, 167, 600),   B(175, 510, 336, 600), B(344, 510, 508, 600), B(516, 510, 679, 600),
    B(687, 510, 851, 600), B(859, 510, 1020, 600)};
// Engine views: the two top texts, the two side values, the two small gauges and the card.
constexpr std::array<N2K_SLOT_BOX, N2K_ENGINE_ICON_SLOTS> ENGINE = {
    B(200, 20, 360, 70),  B(660, 20, 820, 70),  B(110, 300, 280, 390), B(744, 300, 914, 390),
    B(150, 450, 334, 600), B(412, 400, 612, 600), B(690, 450, 874, 600)};
// Data view: two rows of three large windows, two rows of six small ones.
constexpr std::array<N2K_SLOT_BOX, N2K_DATA_ICON_SLOTS> DATA = {
    B(4, 4, 336, 200),     B(344, 4, 680, 200),   B(688, 4, 1020, 200),  B(4, 208, 336, 400),
    B(344, 208, 680, 400), B(688, 208, 1020, 400), B(4, 405, 167, 500), B(175, 405, 336, 500),
    B(344, 405, 508, 500), B(516, 405, 679, 500), B(687, 405, 851, 500), B(859, 405, 1020, 500),
    B(4, 510, 167, 600),   B(175, 510, 336, 600), B(344, 510, 508, 600), B(516, 510, 679, 600),
    B(687, 510, 851, 600), B(859, 510, 1020, 600)};

constexpr void put(std::array<U8, BYTES>& px, int x, int y, U8 v) {
  const int i = y * S + x;
  U8& b = px[static_cast<size_t>(i / 2)];
  b = static_cast<U8>(i % 2 == 0 ? (b & 0x0F) | (v << 4) : (b & 0xF0) | v);
}

// The box's icon pixels: both edges rounded to the nearest pixel edge, then the last column and
// row left free where the box keeps three or more, so that neighbouring windows show apart; at
// least one pixel each way.
constexpr int edge(int v, int span, int full) { return (v * span + full / 2) / full; }
constexpr void fill(std::array<U8, BYTES>& px, const N2K_SLOT_BOX& b, U8 v) {
  const int x0 = LEFT + edge(b.x0, WIDE, 1024), y0 = TOP + edge(b.y0, HIGH, 600);
  int x1 = LEFT + edge(b.x1, WIDE, 1024) - 1, y1 = TOP + edge(b.y1, HIGH, 600) - 1;
  if (x1 - x0 >= 2) x1--;
  if (y1 - y0 >= 2) y1--;
  if (x1 < x0) x1 = x0;
  if (y1 < y0) y1 = y0;
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) put(px, x, y, v);
}

template <size_t N>
constexpr std::array<U8, BYTES> draw(const std::array<N2K_SLOT_BOX, N>& boxes, size_t chosen) {
  std::array<U8, BYTES> px{};
  for (U8& b : px) b = static_cast<U8>(CLEAR << 4 | CLEAR);
  for (int x = 0; x < S; x++) {
    put(px, x, TOP - 1, FRAME);
    put(px, x, TOP + HIGH, FRAME);
  }
  for (int y = TOP - 1; y <= TOP + HIGH; y++) {
    put(px, 0, y, FRAME);
    put(px, S - 1, y, FRAME);
  }
  for (size_t k = 0; k < N; k++)
    if (k != chosen) fill(px, boxes[k], WINDOW);
  fill(px, boxes[chosen], CHOSEN);
  return px;
}

template <size_t N>
constexpr std::array<std::array<U8, BYTES>, N> drawAll(const std::array<N2K_SLOT_BOX, N>& boxes) {
  std::array<std::array<U8, BYTES>, N> all{};
  for (size_t k = 0; k < N; k++) all[k] = draw(boxes, k);
  return all;
}

constexpr auto s_aGaugeArt = drawAll(GAUGE);
constexpr auto s_aEngineArt = drawAll(ENGINE);
constexpr auto s_aDataArt = drawAll(DATA);
const U8 s_u8Clear = CLEAR;

constexpr ICON icon(const std::array<U8, BYTES>& art) {
  return ICON{art.data(), &s_u8Clear, S, S, ICON_TRANSPARENT_COLOR};
}

template <size_t N, size_t... K>
constexpr std::array<ICON, N> icons(const std::array<std::array<U8, BYTES>, N>& art, std::index_sequence<K...>) {
  return {icon(art[K])...};
}

constexpr auto s_aGauge = icons(s_aGaugeArt, std::make_index_sequence<N2K_GAUGE_ICON_SLOTS>{});
constexpr auto s_aEngine = icons(s_aEngineArt, std::make_index_sequence<N2K_ENGINE_ICON_SLOTS>{});
constexpr auto s_aData = icons(s_aDataArt, std::make_index_sequence<N2K_DATA_ICON_SLOTS>{});

}  // namespace

const ICON* const aNMEA2KReadoutsGaugeIcons[14] = {&s_aGauge[0], &s_aGauge[1], &s_aGauge[2], &s_aGauge[3], &s_aGauge[4], &s_aGauge[5], &s_aGauge[6], &s_aGauge[7], &s_aGauge[8], &s_aGauge[9], &s_aGauge[10], &s_aGauge[11], &s_aGauge[12], &s_aGauge[13]};
const ICON* const aNMEA2KReadoutsEngineIcons[7] = {&s_aEngine[0], &s_aEngine[1], &s_aEngine[2], &s_aEngine[3], &s_aEngine[4], &s_aEngine[5], &s_aEngine[6]};
const ICON* const aNMEA2KReadoutsDataIcons[18] = {&s_aData[0], &s_aData[1], &s_aData[2], &s_aData[3], &s_aData[4], &s_aData[5], &s_aData[6], &s_aData[7], &s_aData[8], &s_aData[9], &s_aData[10], &s_aData[11], &s_aData[12], &s_aData[13], &s_aData[14], &s_aData[15], &s_aData[16], &s_aData[17]};

const N2K_SLOT_BOX* N2K_READOUT_pSlotBoxes(U32 u32Layer, U32* pu32Count) {
  const N2K_SLOT_BOX* boxes = nullptr;
  U32 n = 0;
  switch (u32Layer) {
    case 156:
      boxes = GAUGE.data();
      n = N2K_GAUGE_ICON_SLOTS;
      break;
    case 157:
    case 158:
      boxes = ENGINE.data();
      n = N2K_ENGINE_ICON_SLOTS;
      break;
    case 159:
      boxes = DATA.data();
      n = N2K_DATA_ICON_SLOTS;
      break;
    default:
      break;
  }
  if (pu32Count != nullptr) *pu32Count = n;
  return boxes;
}

const ICON* const* N2K_READOUT_pSlotIcons(U32 u32Layer) {
  switch (u32Layer) {
    case 156:
      return aNMEA2KReadoutsGaugeIcons;
    case 157:
    case 158:
      return aNMEA2KReadoutsEngineIcons;
    case 159:
      return aNMEA2KReadoutsDataIcons;
    default:
      return nullptr;
  }
}
