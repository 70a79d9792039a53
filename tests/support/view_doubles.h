// Recording doubles of the view task's neighbours (its GFX_SEAMS table), a fake clock and
// the display set-up, for the tests of the layer list, frame composition and the view task.
#pragma once

#include <string>
#include <vector>

#include "core/service/l_timer.h"
#include "base/types.h"
#include "gfx/gfx_seams.h"

struct TEST_VIEW_TIMER_CALL {
  bool bStart;  // false: a stop
  U32 u32Start;
  U32 u32Recur;
  SEMA sema;
};

// What the doubles saw, and the answers they give.
struct TEST_VIEW_RECORD {
  std::vector<std::string> calls;    // one line per neighbour call, e.g. "main Views 20 SVCR Hidden,Visible 0,1"
  std::vector<std::string> dialogs;  // texts drawn as notifications
  std::vector<TEST_VIEW_TIMER_CALL> timers;
  U32 u32XOrigin = 0;
  U32 u32HotMenuView = 0;
  BOOLEAN bSideImage = FALSE;
  std::string vectroText = "TRACK 7";
  // Called from every notification drawn (the frame tests look at the window record).
  int nDialogs() const { return static_cast<int>(dialogs.size()); }
  // Number of call lines starting with prefix.
  int count(const std::string& prefix) const;
};

TEST_VIEW_RECORD& TEST_ViewRecord(void);
// Clears the record and installs the doubles (the fake clock too, at 10,000 ms).
void TEST_vInstallViewDoubles(void);
// The real neighbours and the real clock again.
void TEST_vRemoveViewDoubles(void);

// The fake clock in milliseconds.
void TEST_vSetViewClock(S64 s64Ms);
void TEST_vAdvanceViewClock(S64 s64Ms);

// The host framebuffer and the display driver back to power-on, vertical sync off, and the
// display initialised.
void TEST_vFreshDisplay(void);
// The scanned-out page, 1024 x 600, top row first, and one pixel of it in y-up coordinates.
std::vector<U16> TEST_ScreenPixels(void);
inline U16 TEST_Pixel(const std::vector<U16>& screen, int x, int y) { return screen[(599 - y) * 1024 + x]; }
