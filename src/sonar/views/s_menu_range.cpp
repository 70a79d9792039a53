// The depth-range sliders: one pair of enable functions per deepest range of a 2D transducer
// (240, 1000, 1875 and 3280 ft). "Upper Range" is a hot slider of the 2D and down-looking panes
// (never of the full-screen zoom views), "Lower Range" a hot slider of the same panes and the
// zoom views, "Max Depth" the deepest range pinged, on the "Sonar" tab. The lower-range pair also
// sets the deepest range in metres that the ping task reads.
#include "core/store/h_database.h"
#include "gfx/icons_generated.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/views/s_menu_2d.h"
#include "sonar/views/s_transducer_enable.h"
#include "sonar/views/s_views.h"
#include "base/menu_priority.h"
#include "ui/menu/u_menu.h"

using sonar_menu_text::Sonar;

namespace sonar_menu_text {
const char* const Lower_Range[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Lower Range");
}  // namespace sonar_menu_text

using sonar_menu_text::Lower_Range;

namespace {

const char* const Upper_Range[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Upper Range");
const char* const Max_Depth[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Max Depth");
const char* const Auto[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Auto");

// A slider moves by its increment up to step 1, by 5 increments up to step 2, by 10 above.
const MENU_STEP_LEVELS s_aSteps[4] = {
    {U_FEET, 50.0f, 150.0f}, {U_METRES, 15.0f, 45.0f}, {U_FATHOMS, 10.0f, 25.0f}, {U_NONE, 15.0f, 45.0f}};

struct RANGE_MEMBER {
  MENU_LIMITS upper[4];
  MENU_LIMITS lower[4];
  float fMaximumMetres;
};

constexpr RANGE_MEMBER Member(float upFt, float upM, float upFm, float loFt, float loM, float loFm, float fMetres) {
  return {{{U_FEET, 0.0f, upFt, 1.0f},
           {U_METRES, 0.0f, upM, 1.0f},
           {U_FATHOMS, 0.0f, upFm, 1.0f},
           {U_NONE, 1.0f, 10.0f, 1.0f}},
          {{U_FEET, 1.0f, loFt, 1.0f},
           {U_METRES, 0.0f, loM, 1.0f},
           {U_FATHOMS, 0.0f, loFm, 1.0f},
           {U_NONE, 1.0f, 10.0f, 1.0f}},
          fMetres};
}

const RANGE_MEMBER s_240ft = Member(230, 72, 38, 240, 75, 40, 75.0f);
const RANGE_MEMBER s_1000ft = Member(990, 327, 168, 1000, 330, 170, 330.0f);
const RANGE_MEMBER s_1875ft = Member(1865, 622, 313, 1875, 625, 315, 625.0f);
const RANGE_MEMBER s_3280ft = Member(3270, 997, 543, 3280, 1000, 545, 1000.0f);

bool IsZoomPane(const VIEW_AND_SPLIT& v) {
  return v.eView == SONAR_ZOOM_VIEW_PRIORITY || v.eView == SONAR_ZOOM_ICE_VIEW_PRIORITY ||
         (v.eView == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY && v.eSplit == SPLIT_RIGHT_WINDOW);
}
bool IsFlasherZoomPane(const VIEW_AND_SPLIT& v) {
  return v.eView == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY && v.eSplit == SPLIT_RIGHT_WINDOW;
}

// The panes of a hot slider: the 2D panes the filter keeps, then every down-looking pane.
template <typename F>
void ForPanes(bool (*skip)(const VIEW_AND_SPLIT&), F f) {
  for (const VIEW_AND_SPLIT& v : All2DViews)
    if (!skip(v)) f(v);
  for (const VIEW_AND_SPLIT& v : AllNadiviewViews) f(v);
}

void UpperRange(const RANGE_MEMBER& m, BOOLEAN bEnable) {
  ForPanes(IsZoomPane, [&](const VIEW_AND_SPLIT& v) {
    if (bEnable)
      U_MENU_bRegisterHotVarStepSliderMenu(Upper_Range, &upper_range_icon, MENU_UPPER_DEPTH, FCID("SSUD"), m.upper,
                                           s_aSteps, nullptr, nullptr, nullptr, M_ADVANCED, v.eView, v.eSplit);
    else U_MENU_bUnregisterHotMenuItem(Upper_Range, v.eView, v.eSplit);
  });
}

void LowerRange(const RANGE_MEMBER& m, BOOLEAN bEnable) {
  if (bEnable) {
    S_TRANSDUCER_vSetMaximumDepthRangeMetres(m.fMaximumMetres);
    U_MENU_bRegisterMainVarStepSliderMenu(Max_Depth, Sonar, MENU_MAX_DEPTH_TO_PING, FCID("YSMD"), m.lower, s_aSteps,
                                          Auto, nullptr, nullptr, M_ADVANCED);
  } else {
    S_TRANSDUCER_vSetMaximumDepthRangeMetres(100.0f);
    U_MENU_bUnregisterMainMenuItem(Max_Depth, Sonar);
  }
  ForPanes(IsFlasherZoomPane, [&](const VIEW_AND_SPLIT& v) {
    if (bEnable)
      U_MENU_bRegisterHotVarStepSliderMenu(Lower_Range, &lower_range_icon, MENU_LOWER_DEPTH, FCID("YSLD"), m.lower,
                                           s_aSteps, Auto, nullptr, nullptr, M_BASIC, v.eView, v.eSplit);
    else U_MENU_bUnregisterHotMenuItem(Lower_Range, v.eView, v.eSplit);
  });
}

}  // namespace

void vMenuUpperRange240ft(BOOLEAN bEnable) { UpperRange(s_240ft, bEnable); }
void vMenuUpperRange1000ft(BOOLEAN bEnable) { UpperRange(s_1000ft, bEnable); }
void vMenuUpperRange1875ft(BOOLEAN bEnable) { UpperRange(s_1875ft, bEnable); }
void vMenuUpperRange3280ft(BOOLEAN bEnable) { UpperRange(s_3280ft, bEnable); }
void vMenuLowerRange240ft(BOOLEAN bEnable) { LowerRange(s_240ft, bEnable); }
void vMenuLowerRange1000ft(BOOLEAN bEnable) { LowerRange(s_1000ft, bEnable); }
void vMenuLowerRange1875ft(BOOLEAN bEnable) { LowerRange(s_1875ft, bEnable); }
void vMenuLowerRange3280ft(BOOLEAN bEnable) { LowerRange(s_3280ft, bEnable); }
