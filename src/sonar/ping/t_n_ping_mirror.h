// Mirrored sonar settings between units: each mirrored setting is a saved setting ("S"/"M"
// item) driving this unit's transducer and a menu control ("Y" item) the sonar menus show. The
// ping task keeps the two in step, sends a client's changes to its server and a server's to
// its clients, never back to where a change came from.
#pragma once

#include "core/net/gmsg.h"
#include "core/store/h_database.h"
#include "base/types.h"

struct FCID_TRANSLATE_TYPE {
  FOURCHARID fcidUIControl;
  FOURCHARID fcidSavedSetting;
  U32 u32SonarSources;  // bit k: source kind k
};
constexpr U32 PING_MIRROR_ROWS = 85;
extern const FCID_TRANSLATE_TYPE s_fcidTranslateTable[PING_MIRROR_ROWS];

// The row holding an item in either column (row 0 first), or -1.
S32 T_N_PING_s32MirrorRow(FOURCHARID fcid);
// The beam selection as sent ("SSSV"/"YSSV" only): 0 becomes 2 when the 2D transducer is row
// 15, 5 becomes 4; and as applied: 2 becomes 0, 4 becomes 5.
U32 T_N_PING_u32EncodeBeamSelection(FOURCHARID fcid, U32 u32Value, U32 u32Transducer2D);
U32 T_N_PING_u32DecodeBeamSelection(FOURCHARID fcid, U32 u32Value);
// Subscribes the ping task's mailbox to changes of both items of every row, so that a menu's
// change of a control and a change of a saved setting both reach the mirroring.
void T_N_PING_vSubscribeMirroredItems(void);

// The two CHIRP warnings (text tables; the box shows and removes them in the current text form).
extern const char* const CHIRP_On_Off_Warning[DB_LANGUAGE_COUNT];
extern const char* const CHIRP_Imaging_On_Off_Warning[DB_LANGUAGE_COUNT];
void T_N_PING_vClearMessage(void);
void T_N_PING_vClearImagingMessage(void);
void T_N_PING_vResetMirrorForTest(void);
