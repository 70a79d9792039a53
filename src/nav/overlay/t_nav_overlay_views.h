// Which views and panes show a navigation chart, and the chart + sonar combination views that
// follow the connected transducer types. The predicates have no state and may be called from
// any task; -3 in a view or pane argument stands for the current view or pane.
#pragma once

#include "base/layer_id.h"
#include "base/types.h"
#include "gfx/view/u_view.h"
#include "sonar/views/s_views.h"

// Views the layer table does not name: chart + pilot book, chart + ice chart, the 2D sonar + ice
// chart pane (radar + chart is the layer table's RADAR_PLUS_CHART_VIEW_PRIORITY).
constexpr LAYER_ID CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY = static_cast<LAYER_ID>(50);
constexpr LAYER_ID CHART_PLUS_CHART_ICE_VIEW_PRIORITY = static_cast<LAYER_ID>(78);
constexpr LAYER_ID INFO_SONAR_PPI_VIEW_CHART_LAYER = static_cast<LAYER_ID>(228);

// Every pane that shows a navigation chart, 2D or bird's-eye (19 rows), and the panes that show
// a 2D chart (17 rows: the same without the bird's-eye panes), in the same order.
constexpr U32 NAV_VIEW_COUNT = 19, NAV_CHART_VIEW_COUNT = 17;
extern const VIEW_AND_SPLIT s_aNavViews[NAV_VIEW_COUNT];
extern const VIEW_AND_SPLIT s_aChartViews[NAV_CHART_VIEW_COUNT];

BOOLEAN T_NAV_bIsMyView(S32 s32View, S32 s32Split);
// The pane argument is not used: 56, 58, 59 and 61 count only while the current pane is the left.
BOOLEAN T_NAV_bIsMyChartView(LAYER_ID eView, SPLIT_WINDOW_TYPE ePane);
BOOLEAN T_NAV_bIsMyChartCursorView(S32 s32View, S32 s32Pane);
BOOLEAN T_NAV_bIsMyChartMainView(S32 eView, S32 eSplit);
BOOLEAN T_NAV_bIsMyBirdsEyeView(LAYER_ID eView);
BOOLEAN T_NAV_bIsMyBirdsEyeCursorView(S32 s32View, S32 s32Pane);
BOOLEAN T_NAV_bIsMyChartPlusChartView(S32 eView);
BOOLEAN T_NAV_bIsMyChartPlusChartLeftView(S32 eView, S32 eSplit);

// The combination views of a chart beside a sonar picture, registered or removed by the
// transducer type of the 2D, down-looking and side-looking imaging slots and by the 360 sonar.
void T_NAV_vEnableSonar2DDisplays(BOOLEAN bEnable, U32 u32Transducer);
void T_NAV_vEnableSonarSIDisplays(BOOLEAN bEnable, U32 u32Transducer);
void T_NAV_vEnableSonarDIDisplays(BOOLEAN bEnable, U32 u32Transducer);
void T_NAV_vEnableSonar360Displays(BOOLEAN bEnable);
// Tests: every registered flag back to FALSE (nothing is sent to the view task).
void T_NAV_OVERLAY_VIEWS_vResetForTest(void);
