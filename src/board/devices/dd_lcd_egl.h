// EGL pixmaps and the screen-merge shader: EGL is set up once (display, configuration,
// three 1024 x 600 pixmap surfaces over contiguous memory, an OpenGL ES 2 context), and the
// one shader program the 3D renderer draws with is built. Pixmap 0 is the 3D renderer's
// draw and read surface; pixmap 1 is the display driver's scratch page for the 3D merge;
// pixmap 2 is made and not used further.
//
// On the host the display is Mesa's surfaceless platform, the configuration is the pbuffer
// and ES 2 one of exactly R5 G6 B5, and each pixmap's surface is a pbuffer of its size whose
// pixels reach the pixmap's memory at the renderer's end-of-frame wait (EGL_HOST_bWaitGL).
#pragma once

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include "base/types.h"

// The native pixmap record: eight longs.
typedef struct native_pixmap {
  long ePixelFormat;  // 0: 16-bit RGB565
  long eRotation;     // 0
  long lWidth;
  long lHeight;
  long lStride;       // bytes a line
  long lSizeInBytes;  // lHeight x lStride
  long pvAddress;     // physical address of the pixels
  long lAddress;      // the process's address of the same memory
} native_pixmap_t;

typedef struct native_pixmap_context {
  EGLSurface eglSurface;
  native_pixmap_t pixmap;
} native_pixmap_context_t;

constexpr int DD_LCD_EGL_PIXMAPS = 3;
constexpr int DD_LCD_EGL_WIDTH = 1024;
constexpr int DD_LCD_EGL_HEIGHT = 600;

// Written by create_pixmap_surfaces on the task that sets EGL up (the 3D task); other tasks read
// a pixmap only through DD_LCD_EGL_pu16Pixmap and DD_LCD_EGL_lPixmapBytes, which see its record
// once it is published (each record is written once, when its memory is taken).
extern native_pixmap_context_t g_pixmaps[DD_LCD_EGL_PIXMAPS];

// EGL state, each made at most once and kept for the life of the process.
extern EGLDisplay gEglDisplay;
extern EGLint gEglConfigs;  // configurations found (1 once chosen)
extern EGLConfig gEglConfNum;
extern EGLSurface gEglSurface;  // pixmap 0's surface
extern EGLContext gEglContext;

typedef struct shader {
  GLuint program;
  GLuint fragShader;
  GLuint vertexShader;
} shader_t;

// The textured shader the 3D renderer draws with (all 0 when it could not be built):
// attributes "inVertex" (location 0) and "inTexCoord" (location 1), uniforms "MVPMatrix"
// and "sTexture".
extern shader_t g_texturedShader;

// Brings EGL up and builds the shader. Each step runs only while its result is missing;
// a step that yields nothing ends the set-up silently, and the next call tries again.
void DD_LCD_vInitGraphicsLib(void);

// Fills num_pixmaps records: RGB565 pixmaps of width x height over contiguous memory, each
// with its EGL surface. A record with memory is kept as it is (a retry makes only the
// surfaces again); g_pixmaps' records are published to other tasks as their memory is taken.
void create_pixmap_surfaces(EGLDisplay eglDisplay, EGLConfig eglConfig, native_pixmap_context_t* pixmaps,
                            int num_pixmaps, int width, int height);
// Destroys each record's surface, frees its memory and ends the memory library.
void destroy_pixmap_surfaces(EGLDisplay eglDisplay, native_pixmap_context_t* pixmaps, int num_pixmaps);

// Builds g_texturedShader and makes it current. A compile or link failure logs the driver's
// message ("%s shader error \"%s\"" or "%s program error \"%s\""), leaves the record zero and
// gives FALSE.
BOOLEAN createTexturedShader(void);
// Deletes what exists of the program and its shaders and zeroes the record. FALSE.
BOOLEAN destroyShader(shader_t* sptr);
// 1 when the last EGL error is EGL_SUCCESS, else 0.
int testEGLError(const char* pszLocation);

// The pixels of pixmap k (0..2) as RGB565, or null before the pixmap is published. Any task.
U16* DD_LCD_EGL_pu16Pixmap(int k);
// The bytes of pixmap k (0..2), or 0 before the pixmap is published. Any task.
long DD_LCD_EGL_lPixmapBytes(int k);

// Test seam: the vertex stage's source used by the next createTexturedShader (null restores
// the textured shader's own).
void DD_LCD_EGL_vSetVertexSource(const char* source);
