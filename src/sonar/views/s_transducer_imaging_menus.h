// The menus of the imaging sonars (side-looking and down-looking): their hot items, the "Sonar"
// tab items, the super-user adjusters of the "Side View" tab, and the imaging presets that
// write several CHIRP imaging limits at once. The enable functions themselves are declared with
// the transducer event tables (sonar/views/s_transducer_enable.h).
#pragma once

#include "base/types.h"
#include "sonar/views/s_menu_2d.h"

namespace sonar_menu_text {
// The tab of the super-user side-looking adjusters (no module registers the tab itself).
extern TABLE Side_View;
}  // namespace sonar_menu_text

// Registers (TRUE) or removes (FALSE) the side-looking settings of transducer u32Transducer:
// orientation, palettes, the super-user TVG and frequency adjusters.
void vMenuSideScanSettingsAll(BOOLEAN bEnable, U32 u32Transducer);

// The two range-offset sliders of the two-pane side view (TRUE registers them when the side
// range "YSSR" is above 16; anything else removes them). The history task calls it too.
void vMenuSideScanRangeOffset(BOOLEAN bEnable);
// "SI Background Pinging": only for the XR side transducer with both licence bits.
void vMenuImagingAutoPingOff(BOOLEAN bEnable);

// The actions of "Imaging+ Presets": all writes at priority 2.
void S_TRANSDUCER_vImagingPresetsIncreasedDetail(void);
void S_TRANSDUCER_vImagingPresetsIncreasedRange1(void);
void S_TRANSDUCER_vImagingPresetsIncreasedRange2(void);
void S_TRANSDUCER_vImagingPresetsMaxDi3(void);
void S_TRANSDUCER_vImagingPresetsMaxDi4(void);
void S_TRANSDUCER_vImagingPresetsMaxDi5(void);
