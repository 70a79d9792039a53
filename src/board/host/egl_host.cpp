/*
 * Renders off screen into a pbuffer and copies each finished frame into the caller's memory. The
 * display and a 5-6-5 configuration come first; creating a surface then notes which pixmap it
 * stands for, and the end-of-frame wait looks that up by the calling thread's current draw surface
 * to learn where the pixels go. Destroying the surface drops the note. One mutex guards this table
 * and the recorded colour, while the no-EGL switch is an atomic taken from the environment.
 */
#include "board/host/egl_host.h"

#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

std::atomic<bool> s_bNoEgl{false};
std::once_flag s_settingsOnce;
std::mutex s_mutex;
// Holds the caller's pointer, not a copy: the pixmap must stay alive until EGL_HOST_DestroySurface
// removes its entry.
std::map<EGLSurface, native_pixmap_t*> s_pixmapOfSurface;

void s_vReadSettingsNow(void) {
  const char* noEgl = getenv("TOLVIN_NO_EGL");
  s_bNoEgl.store(noEgl != nullptr && strcmp(noEgl, "1") == 0);
}

// A failed query gives -1, which equals none of the colour or sample sizes compared below.
EGLint s_attribute(EGLDisplay display, EGLConfig config, EGLint name) {
  EGLint value = 0;
  if (!eglGetConfigAttrib(display, config, name, &value)) return -1;
  return value;
}

// The value of name in an EGL_NONE-terminated list, or fallback.
EGLint s_requested(const EGLint* attributes, EGLint name, EGLint fallback) {
  for (const EGLint* a = attributes; a != nullptr && a[0] != EGL_NONE; a += 2) {
    if (a[0] == name) return a[1];
  }
  return fallback;
}

}  // namespace

void EGL_HOST_vReadSettings(void) {
  // Uses up the once-flag with an empty call, so that a later EGL_HOST_GetDisplay does not read
  // the environment again over the value stored here.
  std::call_once(s_settingsOnce, [] {});
  s_vReadSettingsNow();
}

EGLDisplay EGL_HOST_GetDisplay(void) {
  std::call_once(s_settingsOnce, s_vReadSettingsNow);
  if (s_bNoEgl.load()) return EGL_NO_DISPLAY;
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) return EGL_NO_DISPLAY;
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
  if (!eglInitialize(display, nullptr, nullptr)) return EGL_NO_DISPLAY;
  return display;
}

EGLBoolean EGL_HOST_ChooseConfig(EGLDisplay display, const EGLint* attributes, EGLConfig* configs, EGLint configSize,
                                 EGLint* numConfig) {
  if (numConfig == nullptr) return EGL_FALSE;
  *numConfig = 0;
  EGLint total = 0;
  if (!eglGetConfigs(display, nullptr, 0, &total) || total <= 0) return EGL_FALSE;
  std::vector<EGLConfig> all(static_cast<size_t>(total));
  // The second call rewrites total with the number of handles really filled in, which bounds the
  // loop below.
  if (!eglGetConfigs(display, all.data(), total, &total)) return EGL_FALSE;
  EGLint renderable = s_requested(attributes, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT);
  for (EGLint i = 0; i < total; i++) {
    EGLConfig config = all[static_cast<size_t>(i)];
    if (s_attribute(display, config, EGL_RED_SIZE) != 5 || s_attribute(display, config, EGL_GREEN_SIZE) != 6 ||
        s_attribute(display, config, EGL_BLUE_SIZE) != 5 || s_attribute(display, config, EGL_ALPHA_SIZE) != 0 ||
        s_attribute(display, config, EGL_SAMPLES) != 0 ||
        (s_attribute(display, config, EGL_SURFACE_TYPE) & EGL_PBUFFER_BIT) == 0 ||
        (s_attribute(display, config, EGL_RENDERABLE_TYPE) & renderable) != renderable) {
      continue;
    }
    // With a null configs the loop only counts, through to the end. For three matches and
    // configSize 1, an array gets one handle and *numConfig is 1; null gives 3.
    if (configs != nullptr && *numConfig < configSize) configs[*numConfig] = config;
    (*numConfig)++;
    if (configs != nullptr && *numConfig >= configSize) break;
  }
  return EGL_TRUE;
}

EGLSurface EGL_HOST_CreatePixmapSurface(EGLDisplay display, EGLConfig config, native_pixmap_t* pixmap,
                                        const EGLint* attributes) {
  (void)attributes;
  if (pixmap == nullptr || pixmap->lWidth <= 0 || pixmap->lHeight <= 0) return EGL_NO_SURFACE;
  const EGLint size[] = {EGL_WIDTH, static_cast<EGLint>(pixmap->lWidth), EGL_HEIGHT,
                         static_cast<EGLint>(pixmap->lHeight), EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, size);
  if (surface != EGL_NO_SURFACE) {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_pixmapOfSurface[surface] = pixmap;
  }
  return surface;
}

EGLBoolean EGL_HOST_DestroySurface(EGLDisplay display, EGLSurface surface) {
  {
    // The entry goes before the surface does: once destroyed, its handle may be given to a new
    // surface, whose fresh entry a late erase would remove.
    std::lock_guard<std::mutex> lock(s_mutex);
    s_pixmapOfSurface.erase(surface);
  }
  return eglDestroySurface(display, surface);
}

EGLBoolean EGL_HOST_bWaitGL(void) {
  EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
  native_pixmap_t* pixmap = nullptr;
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = s_pixmapOfSurface.find(surface);
    if (it != s_pixmapOfSurface.end()) pixmap = it->second;
  }
  if (pixmap == nullptr || pixmap->lAddress == 0) return EGL_FALSE;
  glFinish();
  GLsizei width = static_cast<GLsizei>(pixmap->lWidth);
  GLsizei height = static_cast<GLsizei>(pixmap->lHeight);
  size_t rowBytes = static_cast<size_t>(width) * 2;
  // Rows must be packed without padding, as the read and the flip both step by rowBytes: a width
  // of 100 needs a stride of 200.
  if (static_cast<size_t>(pixmap->lStride) != rowBytes) return EGL_FALSE;
  U8* pixels = reinterpret_cast<U8*>(pixmap->lAddress);
  // The default pack alignment of 4 would pad rows of odd width: 5 pixels take 10 bytes but would
  // be stepped by 12, past the buffer's end.
  glPixelStorei(GL_PACK_ALIGNMENT, 2);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, pixels);
  // GL's row 0 is the bottom one.
  std::vector<U8> row(rowBytes);
  // Swaps rows from both ends inwards; with height 5, rows 0 and 4, then 1 and 3, and row 2 stays.
  for (GLsizei top = 0, bottom = height - 1; top < bottom; top++, bottom--) {
    U8* a = pixels + static_cast<size_t>(top) * rowBytes;
    U8* b = pixels + static_cast<size_t>(bottom) * rowBytes;
    memcpy(row.data(), a, rowBytes);
    memcpy(a, b, rowBytes);
    memcpy(b, row.data(), rowBytes);
  }
  return EGL_TRUE;
}

namespace {
float s_afColor4f[4] = {0, 0, 0, 0};
}  // namespace

void EGL_HOST_vColor4f(float r, float g, float b, float a) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_afColor4f[0] = r;
  s_afColor4f[1] = g;
  s_afColor4f[2] = b;
  s_afColor4f[3] = a;
}

void EGL_HOST_vLastColor4f(float rgba[4]) {
  // The same lock as the writer's, so the four floats come from one call.
  std::lock_guard<std::mutex> lock(s_mutex);
  for (int i = 0; i < 4; i++) rgba[i] = s_afColor4f[i];
}
