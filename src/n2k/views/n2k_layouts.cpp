/*
 * Holds the positions, fonts and gauge shapes of the four views as static tables, built by
 * constexpr helpers so that a row reads as a list of numbers. What is known only at run time, the
 * colours and the addresses of the art images, is written by N2K_LAYOUT_vInit, which has to run
 * before a view draws from the tables. Gauge rows and text rows line up by index, so row 1 of both
 * gauge view tables places the same dial; moving a row means moving its partner and the indices in
 * N2K_LAYOUT_vInit.
 */
#include "n2k/views/n2k_layouts.h"

#include <initializer_list>

#include "gfx/raster/color.h"
#include "n2k/views/n2k_art.h"

namespace {

constexpr FONT_JUSTFIED L = LEFT_JUSTFIED;
constexpr FONT_JUSTFIED C = CENTER_JUSTFIED;
constexpr FONT_JUSTFIED R = RIGHT_JUSTFIED;

// One window: title, unit, value (font, x, y, justification), spacer fraction.
constexpr tGAUGE_TEXT W(U32 tf, U32 tx, U32 ty, FONT_JUSTFIED tj, U32 uf, U32 ux, U32 uy, FONT_JUSTFIED uj, U32 df,
                        U32 dx, U32 dy, FONT_JUSTFIED dj, float spacer) {
  // The initialiser is positional, so it must follow the field order of tGAUGE_TEXT. Colours are
  // not parameters, because N2K_LAYOUT_vInit writes them into every window.
  return tGAUGE_TEXT{tf, tx, ty, tj, 0, uf, ux, uy, uj, 0, df, dx, dy, dj, 0, spacer, 0, 0, 0, 0};
}
constexpr t_TEXT T(U32 x, U32 y, FONT_JUSTFIED j) { return t_TEXT{18, x, y, j, 0}; }

// A gauge row: mark, numbers, centre and radii, tick radii and fill start; ranges 0.
constexpr GAUGEPROPERTY G(float start, float sweep, U32 grid, U32 minor, U32 last, U32 font, BOOLEAN turned, S32 cx,
                          S32 cy, U32 textR, S32 majorR, S32 minorR, float fillStart) {
  // The image pointers start null here; N2K_LAYOUT_vInit sets them for the rows that draw ticks or
  // a pointer.
  return GAUGEPROPERTY{{start, sweep, grid, minor, last, 0, -1},
                       {font, turned},
                       {{cx, cy}, textR, 0, 0},
                       {nullptr, nullptr, nullptr, nullptr},
                       {0, 0, 0, 0},
                       {majorR, minorR, fillStart}};
}
// For rows without a dial: it keeps the table index in step with the text table.
constexpr GAUGEPROPERTY BAR = G(0, 0, 0, 0, 0, 0, FALSE, 0, 0, 0, 0, 0, 0);
constexpr GAUGEPROPERTY DIAL(S32 cx, S32 cy) { return G(340, 220, 16, 4, 16, 19, FALSE, cx, cy, 90, 123, 120, 300); }
constexpr GAUGEPROPERTY CARD(S32 cx, S32 cy) { return G(90, 360, 24, 3, 24, 19, TRUE, cx, cy, 90, 123, 120, 0); }
// The tick radii are 0, matching N2K_LAYOUT_vInit, which gives these rows no tick images.
constexpr GAUGEPROPERTY SMALL(S32 cx) { return G(344.5f, 211, 16, 4, 16, 19, FALSE, cx, 546, 90, 0, 0, 271); }
constexpr GAUGEPROPERTY ECARD = G(90, 360, 24, 3, 24, 20, TRUE, 512, 478, 100, 142, 139, 0);
constexpr GAUGEPROPERTY TACH(float start, float sweep, S32 cx, S32 cy, float fillStart) {
  // Written out instead of going through G, because G leaves the fifth group at 0 and these rows
  // need 7, 7 there.
  return GAUGEPROPERTY{{start, sweep, 0, 0, 0, 0, -1}, {0, FALSE}, {{cx, cy}, 0, 0, 0},
                       {nullptr, nullptr, nullptr, nullptr}, {7, 7, 0, 0}, {0, 0, fillStart}};
}

// The title starts at the left edge xt, while unit and value are right-justified on xu. DBOX(4,
// 167) thus puts the title at (4, 517), the unit at (167, 512) and the value at (167, 596).
#define DBOX(xt, xu) W(16, xt, 517, L, 13, xu, 512, R, 57, xu, 596, R, 0.09f)
#define SMALLBOX(xs, xv, ty, uy, dy) W(16, xs, ty, L, 13, xv, uy, R, 55, xv, dy, R, 0.09f)

}  // namespace

// Rows 1, 2, 4 and 5 are dials, 6 and 7 full-circle cards; N2K_LAYOUT_vInit addresses them by
// these numbers.
GAUGEPROPERTY sGaugeVorloLayout[N2K_GAUGE_ROWS] = {
    BAR, DIAL(342, 132), DIAL(682, 132), BAR, DIAL(342, 293), DIAL(682, 293), CARD(342, 455), CARD(682, 455),
    BAR, BAR, BAR, BAR, BAR, BAR,
};

tGAUGE_TEXT sCVorloGaugeDynamicTextLayout[N2K_GAUGE_ROWS] = {
    W(16, 3, 37, L, 13, 3, 471, L, 0, 0, 0, L, 0),
    W(16, 341, 103, C, 13, 341, 156, C, 28, 341, 137, C, 0),
    W(16, 682, 103, C, 13, 682, 156, C, 28, 682, 137, C, 0),
    W(16, 1021, 37, R, 13, 1021, 471, R, 0, 0, 0, R, 0),
    W(16, 341, 262, C, 13, 341, 316, C, 28, 341, 296, C, 0),
    W(16, 682, 262, C, 13, 682, 316, C, 28, 682, 296, C, 0),
    W(16, 341, 426, C, 13, 341, 487, C, 28, 341, 463, C, 0),
    W(16, 682, 426, C, 13, 682, 487, C, 28, 682, 463, C, 0),
    DBOX(4, 167), DBOX(175, 336), DBOX(344, 508), DBOX(516, 679), DBOX(687, 851), DBOX(859, 1020),
};

t_TEXT sCVorloGaugeStaticTextLayout[N2K_GAUGE_STATIC_TEXTS] = {};

GAUGEPROPERTY sEngineViewLayout[N2K_ENGINE_ROWS] = {
    BAR, BAR, BAR, BAR, SMALL(242), ECARD, SMALL(782), TACH(16, 148, 512, 320, 5), TACH(27, 127, 512, 320, 1.5f),
};

// Shared by both engine tables, so a change here moves the windows of both views. It ends without
// a comma; the table that uses it adds one.
#define ENGINE_WINDOWS_0_TO_6                                       \
  W(14, 242, 43, L, 11, 344, 43, R, 0, 0, 0, L, 0),                 \
      W(14, 677, 43, L, 11, 788, 43, R, 0, 0, 0, L, 0),             \
      W(14, 130, 322, L, 11, 264, 328, R, 35, 130, 374, L, 0),      \
      W(14, 894, 322, R, 11, 761, 328, L, 35, 894, 374, R, 0),      \
      W(16, 242, 518, C, 13, 242, 592, C, 35, 242, 565, C, 0),      \
      W(16, 512, 441, C, 13, 512, 531, C, 40, 512, 497, C, 0),      \
      W(16, 782, 518, C, 13, 782, 592, C, 35, 782, 565, C, 0)

tGAUGE_TEXT sCVorloEngineDynamicTextLayout[N2K_ENGINE_ROWS] = {
    ENGINE_WINDOWS_0_TO_6,
    W(20, 512, 192, C, 15, 517, 319, C, 40, 442, 293, C, 0),
    W(20, 512, 192, C, 15, 517, 319, C, 40, 582, 293, C, 0),
};

// Only ten entries are given and the rest are zero. The left column is left-justified and the
// right column mirrors it, within a pixel, about x 512: 146 + 878 = 1024.
t_TEXT sCVorloEngineStaticTextLayout[N2K_ENGINE_STATIC_TEXTS] = {
    T(146, 280, L), T(158, 228, L), T(177, 176, L), T(208, 123, L), T(252, 71, L),
    T(878, 280, R), T(867, 228, R), T(847, 176, R), T(816, 123, R), T(772, 71, R),
};

GAUGEPROPERTY sOneEngineViewLayout[N2K_ONE_ENGINE_ROWS] = {
    BAR, BAR, BAR, BAR, SMALL(242), ECARD, SMALL(782), TACH(16, 148, 509, 317, 1.5f),
};

tGAUGE_TEXT CVorloOneEngineTextLayout[N2K_ONE_ENGINE_ROWS] = {
    ENGINE_WINDOWS_0_TO_6,
    W(20, 512, 192, C, 15, 517, 319, C, 57, 512, 276, C, 0),
};

t_TEXT sCVorloOneEngineStaticTextLayout[N2K_ONE_ENGINE_STATIC_TEXTS] = {
    T(146, 280, L), T(158, 228, L), T(177, 176, L), T(208, 123, L), T(252, 71, L),
    T(878, 280, R), T(868, 228, R), T(847, 176, R), T(816, 123, R), T(772, 71, R),
};

// Six large boxes in two rows of three, the second row 197 lower (30 + 197 = 227), then twelve
// small ones in two rows of six.
tGAUGE_TEXT sCVorloDataDynamicTextLayout[N2K_DATA_ROWS] = {
    W(30, 4, 30, L, 16, 336, 18, R, 100, 336, 190, R, 0.21f),
    W(30, 344, 30, L, 16, 680, 18, R, 100, 680, 190, R, 0.21f),
    W(30, 688, 30, L, 16, 1020, 18, R, 100, 1020, 190, R, 0.2f),
    W(30, 4, 227, L, 16, 336, 215, R, 100, 336, 387, R, 0.22f),
    W(30, 344, 227, L, 16, 680, 215, R, 100, 680, 387, R, 0.22f),
    W(30, 688, 227, L, 16, 1020, 215, R, 100, 1020, 387, R, 0.22f),
    SMALLBOX(4, 167, 412, 408, 492), SMALLBOX(175, 336, 412, 408, 492), SMALLBOX(344, 508, 412, 408, 492),
    SMALLBOX(516, 679, 412, 408, 492), SMALLBOX(687, 851, 412, 408, 492), SMALLBOX(859, 1020, 412, 408, 492),
    SMALLBOX(4, 167, 517, 513, 596), SMALLBOX(175, 336, 517, 513, 596), SMALLBOX(344, 508, 517, 513, 596),
    SMALLBOX(516, 679, 517, 513, 596), SMALLBOX(687, 851, 517, 513, 596), SMALLBOX(859, 1020, 517, 513, 596),
};

t_TEXT sCVorloDataTextLayout[N2K_DATA_STATIC_TEXTS] = {};

void N2K_LAYOUT_vInit(void) {
  // Copied once, so the tables keep this colour if the colour table changes later, until this
  // function runs again.
  const COLOR colour = gCOLOR_pcolColorTable[35];
  auto windows = [&](tGAUGE_TEXT* p, U32 n) {
    // There is no bounds check: n must be the row count of the very table passed.
    for (U32 i = 0; i < n; ++i) p[i].tColor = p[i].uColor = p[i].dColor = colour;
  };
  auto texts = [&](t_TEXT* p, U32 n) {
    for (U32 i = 0; i < n; ++i) p[i].tColor = colour;
  };
  windows(sCVorloGaugeDynamicTextLayout, N2K_GAUGE_ROWS);
  windows(sCVorloEngineDynamicTextLayout, N2K_ENGINE_ROWS);
  windows(CVorloOneEngineTextLayout, N2K_ONE_ENGINE_ROWS);
  windows(sCVorloDataDynamicTextLayout, N2K_DATA_ROWS);
  texts(sCVorloGaugeStaticTextLayout, N2K_GAUGE_STATIC_TEXTS);
  texts(sCVorloEngineStaticTextLayout, N2K_ENGINE_STATIC_TEXTS);
  texts(sCVorloOneEngineStaticTextLayout, N2K_ONE_ENGINE_STATIC_TEXTS);
  texts(sCVorloDataTextLayout, N2K_DATA_STATIC_TEXTS);
  // The tables keep addresses of members of this object, so it must stay alive as long as they are
  // in use.
  const N2K_ART& art = N2K_ART_Get();
  auto ticks = [&](GAUGEPROPERTY& g) {
    g.pointer.Image32Major = &art.CVorlo_sgauge_Major_tick;
    g.pointer.Image32Minor = &art.CVorlo_sgauge_Minor_tick;
  };
  // Exactly the DIAL and CARD rows; the BAR rows keep null images.
  for (U32 i : {1u, 2u, 4u, 5u, 6u, 7u}) ticks(sGaugeVorloLayout[i]);
  sGaugeVorloLayout[6].pointer.Image32Pointer = &art.CVorlo_compassCOG;
  sGaugeVorloLayout[7].pointer.Image32Pointer = &art.CVorlo_compassHDG;
  // Row 5 is the card of each engine view; the SMALL rows beside it get no ticks.
  ticks(sEngineViewLayout[5]);
  ticks(sOneEngineViewLayout[5]);
  // These indices are the TACH rows: two in the two-engine table, one in the other.
  sEngineViewLayout[7].pointer.Image32Pointer = &art.CVorlo_eng_port_Pointer;
  sEngineViewLayout[8].pointer.Image32Pointer = &art.CVorlo_eng_star_Pointer;
  sOneEngineViewLayout[7].pointer.Image32Pointer = &art.CVorlo_1eng_Pointer;
}
