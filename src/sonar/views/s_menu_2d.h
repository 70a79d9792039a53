// The menus of the down-looking (2D) sonar: one enable function per item or family (TRUE
// registers with the menu task, FALSE unregisters; declared with the event tables in
// s_transducer_enable.h), the menu texts the sonar modules share, and the helpers the
// display-frequency menus call.
#pragma once

#include "base/types.h"
#include "core/store/h_database.h"
#include "gfx/text/u_wstring.h"

namespace sonar_menu_text {
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
// The "Sonar" tab and the 2D hot items that the transducer enable logic also registers.
extern TABLE Sonar, Sensitivity, Contrast, Chart_Speed;
// Rows the wireless remote opens by title (the menu task finds a row by its title table).
extern TABLE Surface_Clutter, Pulsetwine_2D, LVS_Window, Sonar_Colors, Finmark, Display_Spectrum;
extern TABLE Display_Frequency_2D, Chirp_Display_Frequency_2D, Lower_Range;
extern TABLE Down_Sensitivity, SI_Sensitivity, SI_Range;
}  // namespace sonar_menu_text

// The sensitivity sliders as with TRUE (the display-frequency menus rebuild them).
void vMenu83kHzSensitivity(void);
void vMenu50kHzSensitivity(void);
void vMenu455kHzSensitivity(void);
// With 0 (no digital-depth source chosen) registers "Digital Depth Source"; returns its argument.
U32 S_TRANSDUCER_vCrossCheckDigitalDepthSource(U32 DIPingsSource);
// The super-user extras are registered (tests).
BOOLEAN S_MENU_2D_bSuperUserMenusEnabled(void);

// The history's zoom actions.
void T_N_HISTORY_vResetBottomZoom(void);
void T_N_HISTORY_vShowCursor(void);
