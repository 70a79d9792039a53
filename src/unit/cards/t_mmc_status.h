// The card task's status and notice layers: small message boxes drawn over every view. The
// status layer (MMC_MESSAGE_LAYER) shows the card task's status with the file name, the
// snapshot's progress or the recorder's end fill, and removes itself 3,000 ms after a final
// status was first drawn (MMC_FILE_TOO_BIG stays until Exit). The import notice (same layer)
// goes after 10,000 ms; the chart-card notice (MMC_WARNING_MESSAGE_LAYER) is removed by the card
// task after 6,000 ms. The draw callbacks run on the view task's thread.
#pragma once

#include "base/types.h"
#include "base/g_types.h"
#include "gfx/view/u_view.h"
#include "ui/dialog/u_dialog.h"

#include "unit/startup/t_startup_services.h"

// Composed texts are at most this many bytes (8-bit, or 16-bit in the 16-bit languages).
constexpr U32 T_MMC_STATUS_TEXT_BYTES = 256;
// The file name shown with the status.
constexpr U32 T_MMC_STATUS_FILE_NAME = 25;

void T_MMC_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_MMC_vDrawImportMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_MMC_vDrawCardWarningMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
// For the recorder: when the status layer is not shown, MMC_CREATE_ERROR and show it.
void T_MMC_vDrawErrorMessage(void);
// Registers the status layer unless it is registered.
void T_MMC_vShowStatusLayer(void);
// Exit (0x8) while the status layer waits for it: good click, key released, layer removed.
void T_MMC_vHandleStatusKey(const MSG_KEY_CHANGE* pMessage);
// Registers and removes the chart-card notice.
void T_MMC_vShowCardWarning(void);
void T_MMC_vRemoveCardWarning(void);
// Starts the import notice's 10,000 ms and registers its layer.
void T_MMC_vShowImportNotice(void);
// The file name (bounded, terminated) and snapshot rows shown with the status.
void T_MMC_vSetStatusFileName(const char* pcName);
void T_MMC_vSetStatusLineCount(int numLines);
BOOLEAN T_MMC_bStatusLayerRegistered(void);
// The text the status layer composed last.
const char* T_MMC_pcStatusText(void);

// Forgets the layers' state (not registered, no count-down, no name, no rows).
void T_MMC_vResetStatusLayers(void);
