// Recording doubles of what the trolling-motor side of the navigation task calls in other areas
// (members of NAV_SEAMS): the motor task, canned lake-chart contour contexts and a canned
// live-chart trace; and the motor task's own way of handing over records and messages.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "nav/motor/t_nav_vectro.h"

// One canned lake-chart context: the track it delivers (micro-degrees, x longitude, y latitude)
// and the depths along it (tenths of a foot).
struct NavLakeContext {
  std::vector<POINT> points;
  std::vector<int> depths;
};

struct NavMotorLog {
  // "follow N x,y x,y ... TEXT", "extend N x,y ...", "offset N", "autopilot H", "stop", "pattern",
  // "contourtext TEXT",
  // "rerender", "path P", "request R", "clear C", "highlight C",
  // "selimage C R,G,B,0 R,G,B,0 N1 N2", "livemove S D", "liveextend S",
  // "delete N", "followrovelo N TOSTART" (C and R are indexes into contexts; -1 for an unknown context)
  std::vector<std::string> calls;
  std::vector<NavLakeContext> contexts;  // what QSVVectroRequestTrack hands out, in turn
  size_t nextContext = 0;
  bool requestSame = false;              // the request answers the context it was given
  U32 targetIndex = 0;                   // the motor's current target point
  double lastOffset = 0.0;               // the offset of the last lake-chart request, metres
  ZrShmFTCResult_Struct trace = {};             // the live chart's two sections
  bool roveloClose = true;               // a track is near enough for the motor
  bool minDepthKnown = false;
  double minDepth = 0.0;
  size_t count(const std::string& prefix) const;
  // The context pointer of canned context i.
  void* context(size_t i);
};
extern NavMotorLog g_navMotor;

// Adds the doubles to the area's table and empties the log (the contexts too).
void NAV_MOTOR_DOUBLES_vInstall(void);
// A ROVELO of the given points allocated as the motor task allocates it (H_MEMORY).
ROVELO* NAV_MOTOR_pNewRovelo(const std::vector<POINT>& points);
// A command posted to mailbox 16 (its data block allocated by the caller with H_MEMORY) and the
// mailbox emptied through the loop's dispatch.
void NAV_MOTOR_vPost(int nCmd, int nSub, void* pData);
ROVL_NAV_START_MSG* NAV_MOTOR_pStartMsg(ROVELO* pRovelo, BOOLEAN bToStart, U16 nClosest, ROVELO_TYPE eType);
POINT* NAV_MOTOR_pPoint(S32 x, S32 y);
