// The contour pick and the track requests of contour following: a pick at a position gives a
// context with the picked contour and its two directions; a request on a context gives a new
// context with a track of latitude/longitude points (and depths) for the trolling motor.
#pragma once

#include "lakechart/cl_library.h"
#include "lakechart/follow/cl_vectro.h"

constexpr int VECTRO_PICK_IMAGE = 2048;   // side of the pick's image, pixels
constexpr int VECTRO_TRACE_IMAGE = 1024;  // side of a trace's image, pixels

// The pick at world point (x, y): the contour nearest within the radius of scale (world
// units), its depth (*pickDepth, pickText "%d feet"), and per direction the azimuth from the
// start, the deeper side and the user's side. Null (nothing kept) without a contour within
// reach, for a depth below 0 with the lake level, or when the heap cannot hold the context.
VECTRO* QSVVectroInit(S32 x, S32 y, double scale, int maxTrackPoints, double trackPointSpacing, char* pickText,
                      int* pickDepth, int azimuthFromStart[2], int deeperFlag[2], int userPicked[2]);
// ClQSVPilotInit (cl_library.h) is the pick at a latitude/longitude.
// A new context with a track built from context by kind (1, 2 follow direction 1 or 2; 3 extend
// from the end; 4 reverse; 5 new offset; 6, 7 re-trace onward or backward from the point nearest
// to (longitude, latitude)); null for a null context, kind 0 or above 7, kinds 3 and 4 on a
// track of fewer than three points, kinds 5 to 7 without a track, or when no contour is found.
// The given context is never changed; the caller clears it. The two reserved arguments are not
// read. Offset in world units, positive to the right of the direction of travel.
void* QSVVectroRequestTrack(void* context, int kind, double longitude, double latitude, double reserved1,
                            double reserved2, double offset, int knotWindow, int smoothing, int wantDepths);
