// The transducer capability table: 36 kinds of transducer, known everywhere by their row
// number, with the beams each has and the sonar sources it serves; the queries the sonar asks
// of it; the transducers in use for 2D, down-looking and side-looking imaging; the deepest
// selectable range. A number above 35 (from a recording or a peer) answers as row 0: no beams,
// no sources, the name "Unknown".
#pragma once

#include "core/store/h_database.h"
#include "base/types.h"
#include "core/net/net_source_type.h"

constexpr U32 TRANSDUCER_ROWS = 36;
constexpr U32 TRANSDUCER_DEFAULT = 15;
constexpr U32 TRANSDUCER_LANGUAGES = 27;

typedef struct tag_TRANSDUCER_SPECIFICS {
  U8 u8TransducerID;
  const U8* pFrequencies;
  DB_TEXT_TABLE pString;  // 27 languages
  U32 u32BeamsSupported;
  U32 u32SonarSources;
} TRANSDUCER_SPECIFICS;

extern const TRANSDUCER_SPECIFICS s_sTransducerSpecifics[TRANSDUCER_ROWS];

U32 S_TRANSDUCER_u32GetBeamsForTransducer(U8 u8Transducer);
U32 S_TRANSDUCER_u32GetBeamsForTransducerAndSource(U8 u8Transducer, U16 u16SourceType);
U32 S_TRANSDUCER_u32GetSonarSources(U8 u8Transducer);
U32 S_TRANSDUCER_u32GetBeamsSupportedByModel(void);
U32 S_TRANSDUCER_u32GetLocalBeamsSupportedByModel(void);
U32 S_TRANSDUCER_u32GetBeamsToDisplay(U8 u8Transducer);
U8 S_TRANSDUCER_u8GetTransducerByCapability(U32 u32Capability);
DB_TEXT_TABLE S_TRANSDUCER_pasGetTransducerName(U8 u8Transducer);
// The frequency label of a transducer (bTransducer TRUE) or of a beam set, for a source (0 2D,
// 1 down-looking, 2 side-looking, 3 360, other "NONE"), in a buffer of the calling thread that
// the next call overwrites.
U8* S_TRANSDUCER_pbyteGetFrequencyString(U32 u32Param, U8 u8SonarSource, BOOLEAN bTransducer);
BOOLEAN S_TRANSDUCER_bIsLatiview(void);
BOOLEAN S_TRANSDUCER_bIsNadiview(void);
BOOLEAN S_TRANSDUCER_bIsSupportedTransducer(U8 u8TransducerID);
U32 S_TRANSDUCER_u32GetDefaultTransducer(void);
BOOLEAN S_TRANSDUCER_bIsDefaultTransducer(void);
U32 S_TRANSDUCER_u32LFBeamFrequencyHertz(void);
float S_TRANSDUCER_fMaximumDepthRangeMetres(void);
void S_TRANSDUCER_vSetMaximumDepthRangeMetres(float fMetres);
U8 S_TRANSDUCER_u8CurrentTransducer(U8 u8Index);
void S_TRANSDUCER_vSetCurrentTransducer(U8 u8Index, U8 u8Transducer);
void S_TRANSDUCER_vSet2DTransducer(U8 u8Transducer);
BOOLEAN S_TRANSDUCER_bVexaImagingSupportedByModel(void);
U32 S_TRANSDUCER_u32GetElementBit(U32 u32SonarElementSelection, U32 eNetSourceType);
void S_TRANSDUCER_vSetElementBit(U32* u32SonarElementSelection, U32 eNetSourceType);
void S_TRANSDUCER_vUnsetElementBit(U32* u32SonarElementSelection, U32 eNetSourceType);
