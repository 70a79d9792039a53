// The menus of the imaging sonars (side-looking and down-looking): their hot items, the "Sonar"
// tab items, the super-user adjusters of the "Side View" tab, and the imaging presets that
// write several CHIRP imaging limits at once. The enable functions themselves are declared with
// the transducer event tables (sonar/views/s_transducer_enable.h).
#pragma once

#include "core/types.h"

// Registers (TRUE) or removes (FALSE) the side-looking settings of transducer u32Transducer:
// orientation, palettes, the super-user TVG and frequency adjusters.
void vMenuSideScanSettingsAll(BOOLEAN bEnable, U32 u32Transducer);

// The actions of "Imaging+ Presets": all writes at priority 2.
void S_TRANSDUCER_vImagingPresetsIncreasedDetail(void);
void S_TRANSDUCER_vImagingPresetsIncreasedRange1(void);
void S_TRANSDUCER_vImagingPresetsIncreasedRange2(void);
void S_TRANSDUCER_vImagingPresetsMaxDi3(void);
void S_TRANSDUCER_vImagingPresetsMaxDi4(void);
void S_TRANSDUCER_vImagingPresetsMaxDi5(void);
