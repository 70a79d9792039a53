// Drawing helpers of the sonar panes, called by the history's layer callbacks on the view
// task's thread: the A-scopes of the live strip (mono and colour), the frequency labels of the
// 2D and imaging panes, the water-temperature graph and the ring and range box of the 360 view.
// They draw into the bitmap they are given (y grows upwards, 1024 x 600). The labels' texts
// come from pure formatters that tests call directly.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "gfx/view/u_view.h"
#include "core/net/net_source_type.h"

constexpr U32 A_SCOPE_ROWS = 600;

// Declared with the 2D views (t_n_history_2d.h); listed here for the readers of this module.
void vDrawMonoAScopeLVS(BITMAP* pBitmap, U8* pu8Samples, U32 u32X, U32 u32Width);
void vDrawColorAScopeLVS(BITMAP* pBitmap, U8* pu8Samples, U16 u16X, U16 u16Width, S8 s8Gain);
void T_N_HISTORY_vDrawSonar2DFreqency(BITMAP* pBitmap, U32 u32XOrigin, S32 s32Bottom, U32 u32ScaleBoxLeft,
                                      U32 u32ChirpType);
void T_N_HISTORY_vDrawImagingFreqency(BITMAP* pBitmap, U32 u32X, S32 s32Y, U32 u32XEnd, NET_SOURCE_TYPE eSource);
void T_N_HISTORY_vDrawTemperatureChart(BITMAP* pBitmap, S32 s32X, S32 s32Y, U32 u32Width);
void T_N_HISTORY_vDrawUnderReadoutBox(BITMAP* pBitmap, S32 s32X, S32 s32Y);

// The bar lengths of the colour A-scope per grey-scale category, in 1/256 of the strip width.
extern const S32 s_s32ColorAScopeLength2D[32];

// What the 2D frequency text depends on.
typedef struct tag_SONAR_2D_FREQUENCY_INPUT {
  U32 u32ChirpType;   // 11-17 CHIRP bands; anything else CHIRP off
  BOOLEAN bPlayback;  // run state 11
  U32 u32BeamSelect;  // "YSSV" live, "SSSV" in playback
  U32 u32Transducer2D;
  U32 u32ConeAngleSelection;
  U32 au32Low[2], au32Medium[2], au32High[2], au32High455[2];  // CHIRP band limits, kHz
} SONAR_2D_FREQUENCY_INPUT;
// The 2D label text into a buffer of n bytes; FALSE when there is none to show.
BOOLEAN T_N_HISTORY_bSonar2DFrequencyText(const SONAR_2D_FREQUENCY_INPUT* pIn, char* pcText, size_t n);

// What the imaging frequency text depends on.
typedef struct tag_IMAGING_FREQUENCY_INPUT {
  BOOLEAN bSideLooking;
  U32 u32FrequencyKHz;  // 262, 462, 812 or 1210
  BOOLEAN bVexaCapable;
  BOOLEAN bChirpOn;
  U32 au32ChirpLimits[2];  // kHz of the band shown
  BOOLEAN bPlayback;
  BOOLEAN bPlaybackChirp;  // the source is CHIRP-capable and the recording's CHIRP flag is set
  BOOLEAN bMaxDI;
  U32 u32ImagingTransducer;
} IMAGING_FREQUENCY_INPUT;
void T_N_HISTORY_vImagingFrequencyText(const IMAGING_FREQUENCY_INPUT* pIn, char* pcText, size_t n);

// The frequency in kHz of an imaging frequency-setting item ("SSF4" 462, "SSF5" 812, "SSF3"
// 262, "SSF1" 1210); any other value is taken as kHz itself.
U32 T_N_HISTORY_u32ImagingFrequencyKHz(U32 u32Item);

// The ring and range box of the 360 view with its inputs: the range in display units, rings
// on, the depth unit ("YUDP" 10 m, 11 ft, 12 fthm).
// Its two lines ("Ring:" and "Range:" with value and unit) into buffers of n bytes each.
void T_N_HISTORY_vRangeBoxTexts(float fRange, BOOLEAN bRingsOn, U32 u32Unit, char* pcRing, char* pcRange, size_t n);
void T_N_HISTORY_vDrawRangeBox(BITMAP* pBitmap, S32 s32X, S32 s32Y, float fRange, BOOLEAN bRingsOn, U32 u32Unit);

// The temperature window (integer degrees of the display unit) as the last graph left it;
// T_N_HISTORY_vResetTemperatureWindow starts it again (tests).
void T_N_HISTORY_vTemperatureWindow(S32* ps32Lower, S32* ps32Upper);
void T_N_HISTORY_vResetTemperatureWindow(void);

// The 360 window's range in metres (window 4's lower edge; 0 while it has none).
float T_N_HISTORY_f360RangeMetres(void);
