// The navigation task's reactions to the trolling motor's settings: the lake level under a
// followed contour, the contour offset and its settling timer, the circle radii while
// navigating and planning, and the preview of a recorded track being moved or copied. Runs on
// the navigation task only.
#pragma once

#include "core/h_database.h"
#include "core/types.h"

// "SCLO": the lake level offset (metres); under a followed lake-chart contour the shallow-path
// alarm and the contour's name follow it.
void T_NAV_MOTOR_vWaterLevelOffset(float fOffset);
// "IPFO": a new contour offset restarts the settling timer "IPOT" unless no contour is followed.
void T_NAV_MOTOR_vContourOffset(float fOffset);
// "IPOT": valid, nothing pending; timed out, the followed contour is recomputed at the offset.
void T_NAV_MOTOR_vOffsetSettled(const MESSAGE_NEW_DATA* pMessage);
// "SPCN" (metres): the followed circle's radius; "SPCR" (metres): the planned circle's.
void T_NAV_MOTOR_vCircleRadiusNavigating(float fRadius);
void T_NAV_MOTOR_vCircleRadiusPlanning(float fRadius);
// "IPID" / "IPIO": the preview copy is the source track moved by the offset along the direction.
void T_NAV_MOTOR_vMoveCopyPreview(void);

// The motor task's name of the followed contour (a null entry keeps the real call).
struct T_NAV_MOTOR_SEAMS {
  void (*U_VECTRO_vUpdateContourStr)(const char* pcText);
};
void T_NAV_MOTOR_vSetSeams(const T_NAV_MOTOR_SEAMS* pSeams);
