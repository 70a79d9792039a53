// The layout tables of the four NMEA 2000 views: windows (title, unit, value), fixed texts
// and gauge rows. The widgets write the tables' fitting fields and gauge ranges, so each
// table belongs to the one view of its kind.
#pragma once

#include "n2k/views/n2k_digital_gauge.h"
#include "n2k/views/n2k_digital_wnd.h"

// Gauge view (156).
constexpr U32 N2K_GAUGE_ROWS = 14;
extern GAUGEPROPERTY sGaugeVorloLayout[N2K_GAUGE_ROWS];
extern tGAUGE_TEXT sCVorloGaugeDynamicTextLayout[N2K_GAUGE_ROWS];
constexpr U32 N2K_GAUGE_STATIC_TEXTS = 44;
extern t_TEXT sCVorloGaugeStaticTextLayout[N2K_GAUGE_STATIC_TEXTS];

// Two-engine view (158).
constexpr U32 N2K_ENGINE_ROWS = 9;
extern GAUGEPROPERTY sEngineViewLayout[N2K_ENGINE_ROWS];
extern tGAUGE_TEXT sCVorloEngineDynamicTextLayout[N2K_ENGINE_ROWS];
constexpr U32 N2K_ENGINE_STATIC_TEXTS = 30;
extern t_TEXT sCVorloEngineStaticTextLayout[N2K_ENGINE_STATIC_TEXTS];

// One-engine view (157).
constexpr U32 N2K_ONE_ENGINE_ROWS = 8;
extern GAUGEPROPERTY sOneEngineViewLayout[N2K_ONE_ENGINE_ROWS];
extern tGAUGE_TEXT CVorloOneEngineTextLayout[N2K_ONE_ENGINE_ROWS];
constexpr U32 N2K_ONE_ENGINE_STATIC_TEXTS = 28;
extern t_TEXT sCVorloOneEngineStaticTextLayout[N2K_ONE_ENGINE_STATIC_TEXTS];

// Data view (159).
constexpr U32 N2K_DATA_ROWS = 18;
extern tGAUGE_TEXT sCVorloDataDynamicTextLayout[N2K_DATA_ROWS];
constexpr U32 N2K_DATA_STATIC_TEXTS = 48;
extern t_TEXT sCVorloDataTextLayout[N2K_DATA_STATIC_TEXTS];

// Gives every title, unit, value and fixed-text colour of the tables entry 35 of the colour
// table now current, and the gauge rows their tick and pointer images (once, at start).
void N2K_LAYOUT_vInit(void);
