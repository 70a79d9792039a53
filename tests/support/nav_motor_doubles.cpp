/*
 * Stands in for the motor, chart and live-mapping calls of the navigation task. The doubles append
 * text lines to g_navMotor.calls or answer from canned fields of the same object, and the track
 * request does both. Installing empties that object before the functions go into the seam table,
 * so a test installs first, fills contexts and answers next, and only then posts commands. A
 * posted command is dispatched before the post returns, so its lines can be read from the log at
 * once.
 */
#include "support/nav_motor_doubles.h"

#include <cstdio>
#include <cstring>

#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/gen/service_tables.h"
#include "nav/task/t_nav.h"
#include "support/nav_seams_table.h"

NavMotorLog g_navMotor;

// Compares plain text, not whole words: "follow" also counts the "followrovelo" lines, while
// "follow " with its blank does not.
size_t NavMotorLog::count(const std::string& prefix) const {
  size_t n = 0;
  for (const std::string& c : calls)
    if (c.compare(0, prefix.size(), prefix) == 0) n++;
  return n;
}

// The pointer is an address inside the contexts vector, so adding contexts later can leave it
// dangling. Fill the vector before taking one.
void* NavMotorLog::context(size_t i) { return i < contexts.size() ? &contexts[i] : nullptr; }

namespace {

void add(const std::string& s) { g_navMotor.calls.push_back(s); }

// Turns a context pointer back into its index by comparing addresses, so that the log stays the
// same from run to run; null or a foreign pointer gives -1.
int index(void* p) {
  for (size_t i = 0; i < g_navMotor.contexts.size(); i++)
    if (p == &g_navMotor.contexts[i]) return static_cast<int>(i);
  return -1;
}

// The count comes first, then the pairs: two points give "2 1,2 3,4".
std::string points(const POINT* p, int n) {
  std::string s = std::to_string(n);
  for (int i = 0; i < n; i++) s += " " + std::to_string(p[i].x) + "," + std::to_string(p[i].y);
  return s;
}

void follow(POINT* p, int n, char* text) { add("follow " + points(p, n) + " " + (text != nullptr ? text : "")); }
void extend(POINT* p, int n) { add("extend " + points(p, n)); }
void offset(POINT*, int n) { add("offset " + std::to_string(n)); }
void autopilot(U32 h) { add("autopilot " + std::to_string(h)); }
void stop(void) { add("stop"); }
U32 target(void) { return g_navMotor.targetIndex; }
void pattern(void) { add("pattern"); }
void contourText(const char* pc) { add(std::string("contourtext ") + (pc != nullptr ? pc : "")); }
// The call is logged before the answer is chosen, so a refused request shows too. requestSame
// hands back ctx and uses up no canned context; otherwise they go out in order, and null follows
// once nextContext reaches the end.
void* request(void* ctx, int r, double, double, double, double, double dOffset, int, int, int) {
  add("request " + std::to_string(r));
  g_navMotor.lastOffset = dOffset;
  if (g_navMotor.requestSame) return ctx;
  if (g_navMotor.nextContext >= g_navMotor.contexts.size()) return nullptr;
  return &g_navMotor.contexts[g_navMotor.nextContext++];
}
int track(void* ctx, POINT* p, int nMax) {
  const int i = index(ctx);
  if (i < 0) return 0;
  const auto& v = g_navMotor.contexts[static_cast<size_t>(i)].points;
  int n = static_cast<int>(v.size());
  // The caller's buffer holds nMax points, so a longer canned track is cut there.
  if (n > nMax) n = nMax;
  for (int k = 0; k < n; k++) p[k] = v[static_cast<size_t>(k)];
  return n;
}
// Depths have a length of their own, so a context can deliver more or fewer depths than points.
int depths(void* ctx, int* p, int nMax) {
  const int i = index(ctx);
  if (i < 0) return 0;
  const auto& v = g_navMotor.contexts[static_cast<size_t>(i)].depths;
  int n = static_cast<int>(v.size());
  if (n > nMax) n = nMax;
  for (int k = 0; k < n; k++) p[k] = v[static_cast<size_t>(k)];
  return n;
}
void clear(void* ctx) { add("clear " + std::to_string(index(ctx))); }
void highlight(void* ctx, U32, int) { add("highlight " + std::to_string(index(ctx))); }
void selimage(void* ctx, const U8* a, const U8* b, int n1, int n2) {
  std::string t = "selimage " + std::to_string(index(ctx));
  // Four bytes are read from both a and b, so neither may be null or shorter.
  for (const U8* p : {a, b}) {
    t += " ";
    for (int i = 0; i < 4; i++) t += (i > 0 ? "," : "") + std::to_string(p[i]);
  }
  add(t + " " + std::to_string(n1) + " " + std::to_string(n2));
}
void path(const char* pc) { add(std::string("path ") + (pc != nullptr ? pc : "")); }
void rerender(void) { add("rerender"); }
BOOLEAN livemove(S32 s, S32 d, float f) {
  char acOffset[32];
  // The offset becomes a third value on the line: section 2, direction 1 and 1.5 give "livemove 2
  // 1 1.5".
  std::snprintf(acOffset, sizeof acOffset, " %g", static_cast<double>(f));
  add("livemove " + std::to_string(s) + " " + std::to_string(d) + acOffset);
  return TRUE;
}
BOOLEAN liveextend(double, double, S32 s, float, float) {
  add("liveextend " + std::to_string(s));
  return TRUE;
}
const ZrShmFTCResult_Struct* trace(void) { return &g_navMotor.trace; }
// The depth is written even when the answer is FALSE, so the caller has to go by the return value.
BOOLEAN mindepth(double* pd) {
  *pd = g_navMotor.minDepth;
  return g_navMotor.minDepthKnown ? TRUE : FALSE;
}
void delrov(U32 u) { add("delete " + std::to_string(u)); }
void followrov(U32 u, BOOLEAN b) { add("followrovelo " + std::to_string(u) + " " + std::to_string(b)); }
BOOLEAN close(U32) { return g_navMotor.roveloClose ? TRUE : FALSE; }

}  // namespace

void NAV_MOTOR_DOUBLES_vInstall(void) {
  g_navMotor = NavMotorLog{};
  NAV_SEAMS seams{};
  seams.U_VECTRO_vFollowContour = follow;
  seams.U_VECTRO_vExtendFTContour = extend;
  seams.U_VECTRO_vOffsetFTContour = offset;
  seams.U_VECTRO_vAdjustAutoPilot = autopilot;
  seams.U_VECTRO_vStopGoto = stop;
  seams.T_VECTRO_vGetRoveloTargetIndex = target;
  seams.T_VECTRO_vSendPatternModeData = pattern;
  seams.U_VECTRO_vUpdateContourStr = contourText;
  seams.QSVVectroRequestTrack = request;
  seams.GetFTCTrack = track;
  seams.GetFTCTrackDepths = depths;
  seams.QSVVectroClear = clear;
  seams.QSVVectroEnableSelectedContourHighlight = highlight;
  seams.QSVVectroEnableSelectionImage = selimage;
  seams.T_CHART_vSetVectroPath = path;
  seams.T_CHART_vReRenderAll = rerender;
  seams.U_LIVEMAPPER_bUpdateFTCContourSeg = livemove;
  seams.U_LIVEMAPPER_bExtendFTCContourSeg = liveextend;
  seams.U_LIVEMAPPER_pGetFTCResult = trace;
  seams.U_MAPGENERATOR_bGetFtcMinimumDepth = mindepth;
  seams.U_VECTRO_vDeleteRovelo = delrov;
  seams.U_VECTRO_vFollowRovelo = followrov;
  seams.U_NAV_VECTRO_bIsRoveloCloseForVectroNav = close;
  TEST_NAV_vAddSeams(seams);
}

ROVELO* NAV_MOTOR_pNewRovelo(const std::vector<POINT>& pts) {
  auto* p = static_cast<ROVELO*>(H_MEMORY_pvMalloc(sizeof(ROVELO)));
  std::memset(p, 0, sizeof *p);
  p->tHeader.nCount = static_cast<U32>(pts.size());
  // Copying stops at the table's size, but nCount keeps the full number of points, so a longer
  // list gives a record whose count exceeds its table.
  for (size_t i = 0; i < pts.size() && i < NAV_MAX_ROVELO_POINTS; i++) p->aTrackPoints[i] = pts[i];
  return p;
}

void NAV_MOTOR_vPost(int nCmd, int nSub, void* pData) {
  auto* m = static_cast<NAV_VECTRO_DATA_MSG*>(H_MEMORY_pvMalloc(sizeof(NAV_VECTRO_DATA_MSG)));
  std::memset(m, 0, sizeof *m);
  m->msg.Cmd = CMD_ID_NAV_VECTRO;
  m->eIpCmd = nCmd;
  m->eIpSubCmd = nSub;
  m->pData = pData;
  L_MBOX_Send(M_NAV, m, 3, 0);
  T_NAV_vDrainMailbox();
}

// The message takes the record's pointer and no copy; null is accepted and stands for a command
// without a record.
ROVL_NAV_START_MSG* NAV_MOTOR_pStartMsg(ROVELO* pRovelo, BOOLEAN bToStart, U16 nClosest, ROVELO_TYPE eType) {
  auto* p = static_cast<ROVL_NAV_START_MSG*>(H_MEMORY_pvMalloc(sizeof(ROVL_NAV_START_MSG)));
  std::memset(p, 0, sizeof *p);
  p->pRovelo = pRovelo;
  p->bToStart = bToStart;
  p->nClosestTP = nClosest;
  p->eRovlType = eType;
  return p;
}

POINT* NAV_MOTOR_pPoint(S32 x, S32 y) {
  auto* p = static_cast<POINT*>(H_MEMORY_pvMalloc(sizeof(POINT)));
  *p = POINT{x, y};
  return p;
}
