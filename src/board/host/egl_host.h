// EGL and OpenGL ES 2 on the host: Mesa's surfaceless platform (llvmpipe where there is no
// GPU). The board's EGL set-up reaches the platform through these stand-ins:
//
// - the display is the surfaceless one, initialised; TOLVIN_NO_EGL=1 (or no EGL at all)
//   yields none, so the set-up ends silently;
// - the configuration is chosen by enumerating every configuration for a pbuffer one with
//   OpenGL ES 2 and exactly R5 G6 B5 (no alpha), since eglChooseConfig sorts deeper ones
//   first;
// - a pixmap surface is a pbuffer of the pixmap's size; the renderer's end-of-frame wait
//   (EGL_HOST_bWaitGL in place of eglWaitGL) finishes the GL and reads the pbuffer into the
//   pixmap's memory, top row first.
#pragma once

#include <EGL/egl.h>

#include "board/devices/dd_lcd_egl.h"

EGLDisplay EGL_HOST_GetDisplay(void);
// As eglChooseConfig: at most configSize configurations into configs, their number into
// *numConfig. The attribute list's EGL_RENDERABLE_TYPE is honoured; the surface type is
// always a pbuffer and the colour exactly RGB565.
EGLBoolean EGL_HOST_ChooseConfig(EGLDisplay display, const EGLint* attributes, EGLConfig* configs, EGLint configSize,
                                 EGLint* numConfig);
// A pbuffer of the pixmap's width and height standing for a pixmap surface on it.
EGLSurface EGL_HOST_CreatePixmapSurface(EGLDisplay display, EGLConfig config, native_pixmap_t* pixmap,
                                        const EGLint* attributes);
EGLBoolean EGL_HOST_DestroySurface(EGLDisplay display, EGLSurface surface);
// The end-of-frame wait: glFinish, then the current draw surface's pixels into its pixmap's
// memory with glReadPixels(GL_RGB, GL_UNSIGNED_SHORT_5_6_5), rows flipped so that row 0 is
// the top. EGL_FALSE when no pixmap surface is current.
EGLBoolean EGL_HOST_bWaitGL(void);

// The OpenGL ES 1 colour call (glColor4f on the unit): no ES 1 entry point is called in the ES 2
// context here; the four floats are recorded for the tests.
void EGL_HOST_vColor4f(float r, float g, float b, float a);
void EGL_HOST_vLastColor4f(float rgba[4]);

// Test seam: TOLVIN_NO_EGL read again.
void EGL_HOST_vReadSettings(void);
