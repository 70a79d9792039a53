// The "CHIRP Configuration" sub-menu tree under "Setup": CHIRP mode selectors per sonar kind,
// the band-limit sliders of the transducers in use and the reset to the factory limits.
#pragma once

#include "base/types.h"

// Registers the tree when bEnable and any CHIRP capability is set; tears it down otherwise.
void vMenuChirpConfig(BOOLEAN bEnable);
// The same by the capabilities alone (the service-discovery client calls it).
void S_TRANSDUCER_vUpdateChirpConfigMenu(void);
// "2D CHIRP Mode" by "SCHC", then the 2D spectrum sub-menu.
void vMenuChirpSelect(BOOLEAN bEnable);
// Rebuilds "2D CHIRP Frequency Spectrum" for "YST1".
void S_TRANSDUCER_vUpdateChirpFreqMenu(void);
// Rebuild the down-looking and side-looking spectrum sub-menus for a transducer.
void S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(U32 u32TransducerAdv);
void S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu(U32 u32TransducerAdv);
// The imaging CHIRP mode selectors.
void vMenuImagingChirpSelect(BOOLEAN bEnable);
// "Local CHIRP Configuration Reset": the factory band limits of the transducer in "SSTS".
void S_TRANSDUCER_vChirpConfigReset(void);

// Follows the reset's writes in order (the sonarfe tool prints them; null: none): the item,
// its kind and its value.
enum CHIRP_RESET_VALUE { CHIRP_RESET_NUMBER, CHIRP_RESET_MHZ, CHIRP_RESET_BOOLEAN };
void S_TRANSDUCER_vTraceChirpReset(void (*pfnWrite)(const char* pcId, CHIRP_RESET_VALUE eKind, double dValue));

// The tree's flags back to their start values (tests).
void S_TRANSDUCER_vResetChirpMenusForTest(void);
