#include "sonar/views/s_views.h"

#include "core/h_database.h"
#include "sonar/history/t_n_history_2d.h"
#include "sonar/s_transducer.h"
#include "ui/t_info_layers.h"
#include "ui/u_wstring.h"

const char* const Playback_Banner[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Playback");
const char* const Simulation_Banner[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Simulation");
const char* const Accessory_Required_Banner[DB_LANGUAGE_COUNT] =
    U_WSTRING_ENGLISH_TEXTS("Optional Accessory Required to Support This View");

namespace {
constexpr SPLIT_WINDOW_TYPE F = SPLIT_FULL_WINDOW, L = SPLIT_LEFT_WINDOW, R = SPLIT_RIGHT_WINDOW;
constexpr LAYER_ID V(S32 v) { return static_cast<LAYER_ID>(v); }
}  // namespace

const VIEW_AND_SPLIT All2DViews[ALL_2D_VIEWS] = {
    {V(21), F}, {V(72), F}, {V(71), F}, {V(69), L}, {V(69), R}, {V(70), R}, {V(70), L}, {V(31), F},
    {V(73), F}, {V(27), F}, {V(32), F}, {V(74), F}, {V(28), L}, {V(52), L}, {V(77), L}, {V(63), L},
    {V(58), R}, {V(59), R}, {V(30), L}, {V(25), L}, {V(36), L}, {V(39), R}};
const VIEW_AND_SPLIT AllSideViews[ALL_SIDE_VIEWS] = {{V(23), F}, {V(35), L}, {V(35), R}, {V(59), R},
                                                     {V(28), R}, {V(33), R}, {V(36), R}, {V(55), L},
                                                     {V(38), L}, {V(39), L}, {V(61), R}};
const VIEW_AND_SPLIT AllNadiviewViews[ALL_NADIVIEW_VIEWS] = {{V(22), F}, {V(58), R}, {V(33), L},
                                                             {V(36), L}, {V(25), R}, {V(53), L},
                                                             {V(38), R}, {V(39), R}, {V(61), R}};

namespace {

const S_VIEWS_SEAMS s_Real = {U_VIEW_bRegisterLayer, U_VIEW_bRegisterLayerSplit,
                              U_VIEW_bRegisterLayerSplitHorizontal, U_VIEW_bUnRegisterLayer,
                              U_VIEW_bUnRegisterLayerSplit};
const S_VIEWS_SEAMS* s_pSeams = &s_Real;

void RegisterInfo(LAYER_ID info, LAYER_ID view, U32 user) {
  s_pSeams->U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_SonarView, info, view, user, 0, TRUE, nullptr,
                                  nullptr, nullptr);
}

}  // namespace

void S_VIEWS_vSetSeams(const S_VIEWS_SEAMS* pSeams) { s_pSeams = pSeams != nullptr ? pSeams : &s_Real; }

BOOLEAN S_VIEWS_bHasDualBeam(U32 u32Transducer2D) {
  if (u32Transducer2D >= TRANSDUCER_ROWS) return FALSE;
  U32 all = 0;
  for (const TRANSDUCER_SPECIFICS& row : s_sTransducerSpecifics) all |= row.u32BeamsSupported;
  return (all & s_sTransducerSpecifics[u32Transducer2D].u32BeamsSupported & 0xE) != 0 ? TRUE : FALSE;
}

void vView2D(BOOLEAN bEnable) {
  if (bEnable) {
    s_pSeams->U_VIEW_bRegisterLayer(T_N_HISTORY_vDrawFullScreenSonar, SONAR_VIEW_PRIORITY, USED_BY_NONE, 0,
                                    FCID("SVSO"), TRUE, Playback_Banner, Simulation_Banner, Simulation_Banner);
    RegisterInfo(INFO_SONAR_VIEW_LAYER, SONAR_VIEW_PRIORITY, SONAR_INFO_USER);
    return;
  }
  s_pSeams->U_VIEW_bUnRegisterLayer(INFO_SONAR_VIEW_LAYER);
  s_pSeams->U_VIEW_bUnRegisterLayer(SONAR_VIEW_PRIORITY);
  s_pSeams->U_VIEW_bUnRegisterLayer(SONAR_ICE_VIEW_PRIORITY);
}

void vViewDualBeamScreen(BOOLEAN bEnable) {
  if (bEnable) {
    U32 yst1 = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(FCID("YST1"), &yst1, &valid, nullptr) || !valid || !S_VIEWS_bHasDualBeam(yst1)) return;
    s_pSeams->U_VIEW_bRegisterLayer(T_N_HISTORY_vDrawDualBeamView, SONAR_DUAL_BEAM_VIEW_PRIORITY, USED_BY_NONE, 0,
                                    FCID("SVSS"), FALSE, Playback_Banner, Simulation_Banner, Simulation_Banner);
    RegisterInfo(INFO_DUAL_BEAM_VIEW_LAYER, SONAR_DUAL_BEAM_VIEW_PRIORITY, 0);
    return;
  }
  s_pSeams->U_VIEW_bUnRegisterLayer(INFO_DUAL_BEAM_VIEW_LAYER);
  s_pSeams->U_VIEW_bUnRegisterLayer(SONAR_DUAL_BEAM_VIEW_PRIORITY);
  s_pSeams->U_VIEW_bUnRegisterLayer(SONAR_DUAL_BEAM_ICE_VIEW_PRIORITY);
}

void vViewOverlayCombo(BOOLEAN) {}
void vChartPlusDIView(BOOLEAN) {}
void vViewVexaDigits(BOOLEAN) {}
