// The 3D chart task: start-up, the main cycle (view context from the boat, cursor and settings,
// the dataset under the view, render passes of frames), its mailbox, and the plain functions
// other tasks call (the freeze of the 3D layer, the frame buffer dump).
#include <fcntl.h>
#include <sys/syscall.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "board/host/hostfs.h"
#include "board/devices/h_region.h"
#include "chart/render/t_chart_highway.h"
#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_context.h"
#include "gfx/view/t_view_frame.h"
#include "gfx/view/u_view.h"
#include "nav/overlay/t_nav_overlay_views.h"
#include "terrain/dam/dam_lib.h"
#include "terrain/t_chart_3d.h"
#include "terrain/t_chart_3d_frame.h"
#include "terrain/t_chart_3d_task.h"
#include "terrain/t_chart_3d_toolkit.h"
#include "terrain/t_chart_3d_view.h"
#include "unit/snapshot/t_view_snapshot.h"

namespace {

// Bound on the offset centre's Mercator y in metres, applied on both sides; x has no such bound
// because it wraps.
constexpr S32 kLatitudeLimit = 15433198;
// A pass ends after this time even when no message arrives, so a new boat position, which none of
// the registered items announces, is picked up about once a second.
constexpr U32 kRenderPassMs = 1000;
constexpr U32 kCursorMs = 500;

// These sizes must agree with the figures handed to InitDamLib in s_vStart.
U8 (&s_au8DamLoadBuffer)[0x100000] = H_REGION_rMap<U8[0x100000]>();
U8 (&s_au8DamBlockCache)[4096 * 4096] = H_REGION_rMap<U8[4096 * 4096]>();
// One entry per pixel of the 1024 x 600 display: 614400 in each buffer.
U32 (&s_au32FrontBuffer)[614400] = H_REGION_rMap<U32[614400]>();
U32 (&s_au32BackBuffer)[614400] = H_REGION_rMap<U32[614400]>();
tsTVertex s_TVerts[6];
tsVertex s_SVerts[6];

// Set by the shutdown message and never cleared; from then on the main cycle only idles and serves
// the mailbox.
BOOLEAN s_bShutdown = FALSE;
// The freeze of the 3D layer. The requester sets it directly and waits only while a frame is
// being drawn, never for the task's mailbox: the task may be in dataset discovery, which waits
// up to 10 s for the chart's set-up inside its mailbox handling.
std::mutex s_FreezeLock;
// Signalled after each frame, once s_bInFrame is clear; a freeze request sleeps on it.
std::condition_variable s_FreezeFrameDone;
BOOLEAN s_bFreezeLayer = FALSE;  // under s_FreezeLock
bool s_bInFrame = false;         // under s_FreezeLock: a frame is being drawn
BOOLEAN s_bHasGL = FALSE;
// Replaced in s_vStart by the task's real priority, which is the value restored when cursor
// activity ends.
PRIORITY s_TaskPriority = 100;
TIMER_INFO* s_pRenderTimer = nullptr;
TIMER_INFO* s_pCursorTimer = nullptr;

// Each of these has a branch in s_vNewData. CSD0 and CSD1 are registered later, after the first
// dataset discovery.
const FOURCHARID s_aItems[] = {FCID("SNBS"), FCID("ICLT"), FCID("ICLN"), FCID("ICHD"), FCID("CVEW"),
                               FCID("SZCB"), FCID("SZI2"), FCID("SP3O"), FCID("SPVT"), FCID("SCSL")};

bool s_bFetchS32(FOURCHARID id, S32* p) { return H_DATABASE_bFetchS32(id, p, nullptr, nullptr) != FALSE; }
bool s_bFetchFloat(FOURCHARID id, float* p) { return H_DATABASE_bFetchFloat(id, p, nullptr, nullptr) != FALSE; }
// False both when the fetch fails and when the item holds FALSE.
bool s_bFetchTrue(FOURCHARID id) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(id, &b, nullptr, nullptr) && b;
}

// Only asks for the end: the loop in s_vRenderPass tests the flag between frames, and the main
// cycle then builds the view afresh. Outside a pass it has no effect, because s_vRenderPass sets
// the flag again at its start.
void s_vEndPass(void) { T_CHART_3D_psPassState()->bRenderInProgress = FALSE; }

// A cursor or zoom change in the cursor view: cached tiles only for 500 ms after the last one,
// at a raised priority.
void s_vUserActivity(void) {
  CHART_3D_PASS_STATE* pass = T_CHART_3D_psPassState();
  if (pass->bGuiActivity) {
    // Already active: only the timer starts again, so the 500 ms count from the latest change,
    // while the raised priority stays as it is.
    L_TIMER_Start(s_pCursorTimer, kCursorMs, 0, static_cast<SEMA>(-1));
    return;
  }
  L_TIMER_Start(s_pCursorTimer, kCursorMs, 0, SEMA_TIMER_CHART3D_CURSOR);
  T_CHART_3D_vSetIterTile(0);
  pass->bGuiActivity = TRUE;
  // A smaller number is the higher priority here. The cursor timer branch of s_vRenderPass puts
  // the old value back.
  L_TASK_SetPriority(0, static_cast<PRIORITY>(s_TaskPriority - 2));
}

// Sorts a changed item by how much has to be redone: datasets, display buffer, tile meshes or just
// the view. The new values are not taken from the message; T_CHART_3D_bPrepareView fetches what it
// needs in the next cycle.
void s_vNewData(const MESSAGE_NEW_DATA* m) {
  const FOURCHARID id = m->FourCharId;
  if (id == FCID("CSD0") || id == FCID("CSD1") || id == FCID("SCSL")) {
    s_vEndPass();
    T_CHART_3D_vSetActiveBufferValid(FALSE);
    T_CHART_3D_vDiscoverDatasets(CHART_3D_SETUP_WAIT_MS);
  } else if (id == FCID("SZI2") || id == FCID("SZCB") || id == FCID("CVEW")) {
    s_vEndPass();
    T_CHART_3D_vSetActiveBufferValid(FALSE);
  } else if (id == FCID("ICHD") || id == FCID("ICLN") || id == FCID("ICLT") || id == FCID("SNBS")) {
    // Outside the cursor view these changes do not cut the pass short; a new zoom step is then
    // read when the next cycle prepares the view.
    if (!T_NAV_bIsMyBirdsEyeCursorView(-3, -3)) return;
    s_vEndPass();
    if (id == FCID("SNBS")) {
      T_CHART_3D_vSetReload(TRUE);
      T_CHART_3D_vSetIterTile(0);
    }
    s_vUserActivity();
  } else if (id == FCID("SP3O")) {
    s_vEndPass();
    T_CHART_3D_vKickLastTiles();
  } else if (id == FCID("SPVT")) {
    // The exaggeration is part of the view context, so the cached tile meshes are marked for
    // rebuilding.
    s_vEndPass();
    T_CHART_3D_vSetReload(TRUE);
    T_CHART_3D_vSetIterTile(0);
  }
}

// Takes ownership of the message and releases it at the end, so a case must break and never
// return. It runs on the 3D task between frames, so the shutdown case does not stop the libraries
// under a frame being drawn.
void s_vHandle(void* pMessage) {
  const GENERIC_MESSAGE* h = static_cast<const GENERIC_MESSAGE*>(pMessage);
  switch (h->Cmd) {
    case CMD_ID_SHUTDOWN:
      ShutDownDamLib();
      T_CHART_3D_vShutdownImageToolkit();
      s_vEndPass();
      s_bShutdown = TRUE;
      break;
    case CMD_ID_NEW_DATA:
      s_vNewData(static_cast<const MESSAGE_NEW_DATA*>(pMessage));
      break;
    case CMD_ID_RUN_SYSTEM:
      // The first discovery runs before the two items are registered; their later changes repeat
      // it through s_vNewData.
      T_CHART_3D_vDiscoverDatasets(CHART_3D_SETUP_WAIT_MS);
      H_DATABASE_bRegisterForDataWithConditions(FCID("CSD0"), M_CHART3D, TRUE, FALSE, FALSE);
      H_DATABASE_bRegisterForDataWithConditions(FCID("CSD1"), M_CHART3D, TRUE, FALSE, FALSE);
      break;
    case CMD_ID_FREEZE_3D_LAYER:
      break;  // a wake-up only: the requester has set the freeze itself
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMessage);
}

// Empties the mailbox instead of taking one message, so a single wake-up serves everything that
// has queued.
void s_vDrain(void) {
  while (void* m = L_MBOX_Receive(M_CHART3D)) s_vHandle(m);
}

// The idle wait: no 3D data; the mailbox served for up to a second.
void s_vIdle(void) {
  T_CHART_3D_vSetDataAvailable(FALSE);
  // A result of 0 means the mailbox was signalled. After a timeout the main cycle simply tries the
  // view again.
  if (L_SEMA_WaitTicks(SEMA_MBOX_CHART3D, 1000) == 0) s_vDrain();
  // Clears an expiry left over from the last pass, which would otherwise end the next pass after
  // its first frame.
  L_SEMA_SetPending(SEMA_TIMER_CHART3D_RENDER);
}

// Polls without blocking: -5 in place of a waiting task's ID is taken as a signalled semaphore.
bool s_bSignalled(SEMA s) { return L_SEMA_GetWaitingTaskID(s) == -5; }

// Draws frames back to back until the pass is ended, by the timer or by a message, and looks at
// the semaphores between frames. While the layer is frozen or the cursor is active it blocks on
// them instead. For example, with no messages the timer expires after 1000 ms, the current frame
// is completed, and the poll after it ends the pass.
void s_vRenderPass(void) {
  CHART_3D_PASS_STATE* pass = T_CHART_3D_psPassState();
  BeginNewRefinement();
  pass->bRenderInProgress = TRUE;
  L_TIMER_Start(s_pRenderTimer, kRenderPassMs, 0, SEMA_TIMER_CHART3D_RENDER);
  T_CHART_3D_vSetDataAvailable(TRUE);
  static const SEMA waitList[] = {SEMA_MBOX_CHART3D, SEMA_TIMER_CHART3D_CURSOR, SEMA_TIMER_CHART3D_RENDER, 0};
  while (pass->bRenderInProgress) {
    bool bWait = false;
    {
      // The freeze is read and the frame announced under one lock. Were they separate, a freeze
      // could arrive in between, find no frame under way and return just before one starts.
      std::lock_guard<std::mutex> lock(s_FreezeLock);
      bWait = s_bFreezeLayer != FALSE;
      s_bInFrame = !bWait && !s_bShutdown;
    }
    if (!bWait && !s_bShutdown) {
      // Drawn without the lock, so a requester can set the freeze during the frame and then sleep
      // until it is done.
      T_CHART_3D_vRenderFrame(T_CHART_3D_psTopView());
      {
        std::lock_guard<std::mutex> lock(s_FreezeLock);
        s_bInFrame = false;
      }
      s_FreezeFrameDone.notify_all();
      // During cursor activity one frame is drawn per wake-up; the task then waits for the next
      // change or timer.
      bWait = pass->bGuiActivity != FALSE;
    }
    if (bWait) {
      const SEMA s = L_SEMA_WaitMultiple(waitList);
      if (s == SEMA_TIMER_CHART3D_RENDER) {
        // Reset by hand, here and for the cursor timer, so one expiry is not acted on twice.
        L_SEMA_SetPending(SEMA_TIMER_CHART3D_RENDER);
        s_vEndPass();
      } else if (s == SEMA_TIMER_CHART3D_CURSOR) {
        L_TIMER_Stop(s_pCursorTimer);
        L_SEMA_SetPending(SEMA_TIMER_CHART3D_CURSOR);
        // The cursor has been still for 500 ms: the pass goes on at normal priority, drawing
        // continuously again.
        pass->bGuiActivity = FALSE;
        L_TASK_SetPriority(0, s_TaskPriority);
      } else if (s == SEMA_MBOX_CHART3D) {
        s_vDrain();
      }
      // The wait reports one semaphore only, so a message that came together with a timer is
      // picked up here.
      if (s_bSignalled(SEMA_MBOX_CHART3D)) s_vDrain();
    } else {
      if (s_bSignalled(SEMA_MBOX_CHART3D)) s_vDrain();
      if (s_bSignalled(SEMA_TIMER_CHART3D_RENDER)) {
        L_SEMA_SetPending(SEMA_TIMER_CHART3D_RENDER);
        s_vEndPass();
      }
    }
  }
  // The pass may have been ended early by a message, with the timer still running.
  L_TIMER_Stop(s_pRenderTimer);
}

void s_vStart(void) {
  log_me("[%d]%s: LWP ID %ld", 357, "T_CHART_3D_vMain", static_cast<long>(syscall(SYS_gettid)));
  s_TaskPriority = static_cast<PRIORITY>(L_TASK_GetPriority(0));
  L_MBOX_DefineSema(M_CHART3D, SEMA_MBOX_CHART3D);
  // A nonzero result is taken to mean that another task already owns the mailbox entry, and the
  // unit is reset.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TC3D"), M_CHART3D, 2, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    ERROR_error(__FILE__, 545, "Somebody else registered the Chart 3D Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  for (FOURCHARID item : s_aItems) H_DATABASE_bRegisterForDataWithConditions(item, M_CHART3D, TRUE, FALSE, FALSE);
  s_pRenderTimer = L_TIMER_Allocate();
  s_pCursorTimer = L_TIMER_Allocate();
  T_CHART_3D_vInitViewStack();
  InitDamLib(0x100000, s_au8DamLoadBuffer, 4096, 4096, s_au8DamBlockCache);
  tsDisplay* d = T_CHART_3D_psDisplay();
  tsDisplay_Init(d, 1024, 600, s_au32FrontBuffer, s_au32BackBuffer, nullptr);
  // Flat is the resting mode; T_CHART_3D_bDrawClippedLine switches away from it briefly and
  // restores it.
  d->RenderMode = tsRM_FLAT;
  tsDisplay_SetVertexBuffers(d, s_TVerts, s_SVerts, 6);
  tsDisplay_MatrixMode(d, TS_PROJECTION);
  tsDisplay_LoadIdentity(d);
  // A full-screen projection to start with; the first camera update replaces it with one for the
  // actual pane.
  tsDisplay_Perspective(d, CHART_3D_FOV, 1024.0f / 600.0f, CHART_3D_NEAR, CHART_3D_FAR);
  tsDisplay_MatrixMode(d, TS_MODELVIEW);
  tsDisplay_LoadIdentity(d);
  s_bHasGL = tsDisplay_bHasGL();
  if (!s_bHasGL) log_me("3D chart: no OpenGL ES");
  T_CHART_3D_vBuildColorTable();
}

}  // namespace

// Fills the context step by step, later steps building on earlier ones: centre, offset centre,
// dataset, zoom step, pane, perspective. A FALSE can leave it half filled, so the caller must not
// draw from it.
BOOLEAN T_CHART_3D_bPrepareView(NAV_VIEW_INFO* v) {
  if (T_CHART_3D_u32NumDatasets() == 0 || !s_bFetchTrue(FCID("SP3E")) || !T_NAV_bIsMyBirdsEyeView(static_cast<LAYER_ID>(-3)))
    return FALSE;
  if (!s_bFetchS32(FCID("ILAT"), &v->ptBoatMM.y) || !s_bFetchS32(FCID("ILON"), &v->ptBoatMM.x) ||
      !s_bFetchFloat(FCID("IHDG"), &v->fBoatHeading))
    return FALSE;
  // The result is ignored because a heading is already there; IHDC replaces it when it can be
  // fetched.
  s_bFetchFloat(FCID("IHDC"), &v->fBoatHeading);
  POINT cursor{};
  float fCursorHeading = 0;
  BOOLEAN bActive = FALSE;
  // All or nothing: the cursor values go into locals first, so if one is missing the view falls
  // back to the boat as a whole.
  if (T_NAV_bIsMyBirdsEyeCursorView(-3, -3) && H_DATABASE_bFetchBoolean(FCID("ICAC"), &bActive, nullptr, nullptr) && bActive &&
      s_bFetchS32(FCID("ICLT"), &cursor.y) && s_bFetchS32(FCID("ICLN"), &cursor.x) && s_bFetchFloat(FCID("ICHD"), &fCursorHeading)) {
    v->bCursorActive = 1;
    v->ptCenterMM = cursor;
    v->fHeading = fCursorHeading;
  } else {
    v->bCursorActive = 0;
    v->ptCenterMM = v->ptBoatMM;
    v->fHeading = v->fBoatHeading;
  }
  S32 north = 0, east = 0;
  if (s_bFetchS32(FCID("SCOT"), &north) && s_bFetchS32(FCID("SCON"), &east)) {
    // Summed in 64 bits before limiting. For x, a centre at 20038000 with an offset of 1000 gives
    // 20039000, which wraps to -20037600.
    const S64 y = static_cast<S64>(v->ptCenterMM.y) + north;
    v->ptOffsetCenterMM.x = T_CHART_3D_s32WrapX(static_cast<S64>(v->ptCenterMM.x) + east);
    v->ptOffsetCenterMM.y = static_cast<S32>(y > kLatitudeLimit ? kLatitudeLimit : (y < -kLatitudeLimit ? -kLatitudeLimit : y));
  } else {
    v->ptOffsetCenterMM = v->ptCenterMM;
  }
  // Chosen by the offset centre, the place being looked at, which can lie in another dataset than
  // the boat.
  const CHART_3D_DIR_ENTRY* e = T_CHART_3D_psChooseDataset(v->ptOffsetCenterMM);
  if (e == nullptr) return FALSE;
  if (!s_bFetchS32(FCID("SNBS"), &v->nChartScale) || v->nChartScale < 16 || v->nChartScale > 21) return FALSE;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SPVT"), &v->u32VerticalExaggeration, &bValid, nullptr) || !bValid) v->u32VerticalExaggeration = 1;
  const LAYER_ID view = U_VIEW_eCurrentView();
  S32 clipLeft = 0, clipRight = 1023;
  v->nWindowWidth = 1024;
  v->nWindowHeight = 600;
  if (view == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY) {
    // An even split is used when the setting cannot be fetched.
    S32 split = 50;
    s_bFetchS32(FCID("SZCB"), &split);
    v->nWindowWidth = T_VIEW_s32SplitViewLeftWidth(1024, split);
    clipLeft = T_VIEW_s32SplitViewClipLeft(1024, split, SPLIT_LEFT_WINDOW);
    clipRight = T_VIEW_s32SplitViewClipRight(1024, split, SPLIT_LEFT_WINDOW);
  }
  T_CHART_vCalculateHighwayParameters(v, clipLeft, clipRight, view);
  gr_ResetRotationContext(&v->RotContext);
  gr_SetRotationAngle(&v->RotContext, v->fHeading);
  v->ptDataOrigin = e->ptOrigin;
  return TRUE;
}

void T_CHART_3D_vMain(void) {
  s_vStart();
  tsDisplay* d = T_CHART_3D_psDisplay();
  for (;;) {
    if (s_bShutdown) {
      s_vIdle();
      continue;
    }
    NAV_VIEW_INFO* v = T_CHART_3D_psTopView();
    // True only around the camera update below, so camera changes made later, during frames, leave
    // the tile drawing's stored matrix alone.
    d->UpdateOpenGlMatrix = FALSE;
    if (!s_bHasGL || !T_CHART_3D_bPrepareView(v)) {
      s_vIdle();
      continue;
    }
    d->UpdateOpenGlMatrix = TRUE;
    T_CHART_3D_vUpdate3DView(v);
    T_CHART_3D_vUpdateDamView(v);
    d->UpdateOpenGlMatrix = FALSE;
    if (v->nNumTiles < 1) {
      s_vIdle();
      continue;
    }
    s_vRenderPass();
  }
}

void T_CHART_3D_vToggleDisplayUpdateFreeze(BOOLEAN bFreeze) {
  {
    // Once this returns with TRUE no frame is drawn until the freeze ends: a frame being drawn
    // is waited for (a frame, never the task's discovery of datasets).
    std::unique_lock<std::mutex> lock(s_FreezeLock);
    s_bFreezeLayer = bFreeze;
    // Returns at once when no frame is under way. The 3D task must not request a freeze from
    // inside a frame, since it would wait for itself.
    if (bFreeze) s_FreezeFrameDone.wait(lock, [] { return !s_bInFrame; });
  }
  // The task is woken through its mailbox (an end of the freeze resumes drawing at once); the
  // message is a wake-up only, freed by the task, and none is needed when the pool is empty.
  MSG_FREEZE_3D_LAYER* m = static_cast<MSG_FREEZE_3D_LAYER*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_FREEZE_3D_LAYER)));
  // The flag is already set; without the message a blocked pass notices the change at its next
  // signal, at the latest from the render timer.
  if (m == nullptr) return;
  std::memset(static_cast<void*>(m), 0, sizeof(MSG_FREEZE_3D_LAYER));
  m->header.Cmd = CMD_ID_FREEZE_3D_LAYER;
  m->bFreeze = bFreeze;
  // Ownership passes to the task only when the send succeeds.
  if (L_MBOX_Send(M_CHART3D, m, 3, static_cast<SEMA>(0)) != 0) H_MEMORY_vFree(m);
}

void T_CHART_3D_vDumpActiveDisplayBuffer(U32* pu32Buffer) {
  if (pu32Buffer == nullptr) return;
  const int fd = HOSTFS_open("/dev/fb0", O_RDONLY);
  if (fd <= 0) return;  // 0 counts as a failure too
  size_t got = 0;
  U8* p = reinterpret_cast<U8*>(pu32Buffer);
  // 1024 x 600 pixels of 2 bytes make 1228800, which the caller's buffer must hold. A read may
  // deliver less than asked, hence the loop; on an error or early end the rest of the buffer stays
  // untouched.
  while (got < 1228800) {
    const ssize_t n = HOSTFS_read(fd, p + got, 1228800 - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  HOSTFS_close(fd);
}
