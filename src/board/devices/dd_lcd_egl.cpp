#include "board/devices/dd_lcd_egl.h"

#include <algorithm>
#include <atomic>

#include "board/host/cmem.h"
#include "board/host/egl_host.h"
#include "core/service/h_memory.h"
#include "core/service/log_me.h"

native_pixmap_context_t g_pixmaps[DD_LCD_EGL_PIXMAPS];
EGLDisplay gEglDisplay = EGL_NO_DISPLAY;
EGLint gEglConfigs = 0;
EGLConfig gEglConfNum = nullptr;
EGLSurface gEglSurface = EGL_NO_SURFACE;
EGLContext gEglContext = EGL_NO_CONTEXT;
shader_t g_texturedShader = {0, 0, 0};

namespace {

// Contiguous memory for the pixmaps: page-aligned.
CMEM_AllocParams g_cmemParams = {CMEM_HEAP, 0x80000, 4096};

const EGLint s_configAttributes[] = {EGL_SURFACE_TYPE, 6, EGL_RENDERABLE_TYPE, 4, EGL_NONE};
const EGLint s_contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};

const char* const s_kVertexSource =
    "attribute highp vec4 inVertex;\n"
    "attribute mediump vec2 inTexCoord;\n"
    "uniform mediump mat4 MVPMatrix;\n"
    "varying mediump vec2 TexCoord;\n"
    "void main()\n"
    "{\n"
    "  gl_Position = MVPMatrix * inVertex;\n"
    "  TexCoord = inTexCoord;\n"
    "}\n";

const char* const s_kFragmentSource =
    "uniform sampler2D sTexture;\n"
    "varying mediump vec2 TexCoord;\n"
    "void main()\n"
    "{\n"
    "  gl_FragColor = texture2D(sTexture, TexCoord);\n"
    "}\n";

std::atomic<const char*> s_vertexSourceOverride{nullptr};

// g_pixmaps' records are written by the task that sets EGL up (the 3D task) and read by the
// view task's 3D merge. Each record is written once, when its memory is taken, and published
// here with release; readers go through DD_LCD_EGL_pu16Pixmap and DD_LCD_EGL_lPixmapBytes, which
// read a record only once it is published (acquire). Bit k: pixmap k.
std::atomic<U32> s_u32PixmapsPublished{0};

// Logs a shader's or the program's info log as "%s shader error \"%s\"" or
// "%s program error \"%s\"", the log taken from the block pools.
void s_vLogInfo(GLuint object, bool program, const char* stage) {
  GLint length = 0;
  if (program) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  // The pools bound the log; an empty log is logged as empty.
  U32 size = static_cast<U32>(std::clamp<GLint>(length, 1, 16384));
  char* text = static_cast<char*>(H_MEMORY_pvMalloc(size));
  text[0] = '\0';
  if (program) {
    glGetProgramInfoLog(object, static_cast<GLsizei>(size), nullptr, text);
  } else {
    glGetShaderInfoLog(object, static_cast<GLsizei>(size), nullptr, text);
  }
  text[size - 1] = '\0';
  log_me(program ? "%s program error \"%s\"" : "%s shader error \"%s\"", stage, text);
  H_MEMORY_vFree(text);
}

// Creates, loads and compiles one shader; 0 after logging when the compile fails.
GLuint s_compile(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  if (shader == 0) return 0;
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    s_vLogInfo(shader, false, "compile");
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

U16* DD_LCD_EGL_pu16Pixmap(int k) {
  if (k < 0 || k >= DD_LCD_EGL_PIXMAPS) return nullptr;
  if ((s_u32PixmapsPublished.load(std::memory_order_acquire) & (1u << k)) == 0) return nullptr;
  return reinterpret_cast<U16*>(g_pixmaps[k].pixmap.lAddress);
}

long DD_LCD_EGL_lPixmapBytes(int k) {
  if (k < 0 || k >= DD_LCD_EGL_PIXMAPS) return 0;
  if ((s_u32PixmapsPublished.load(std::memory_order_acquire) & (1u << k)) == 0) return 0;
  return g_pixmaps[k].pixmap.lSizeInBytes;
}

void DD_LCD_EGL_vSetVertexSource(const char* source) { s_vertexSourceOverride.store(source); }

void create_pixmap_surfaces(EGLDisplay eglDisplay, EGLConfig eglConfig, native_pixmap_context_t* pixmaps,
                            int num_pixmaps, int width, int height) {
  CMEM_init();
  for (int i = 0; i < num_pixmaps; i++) {
    native_pixmap_t& p = pixmaps[i].pixmap;
    // A retry after a failed surface keeps the record and memory it already has: once the
    // record is published the view task reads it, so it is not written again.
    if (p.lAddress == 0) {
      void* memory = CMEM_alloc(static_cast<size_t>(height) * static_cast<size_t>(width) * 2, &g_cmemParams);
      if (memory != nullptr) {
        p.ePixelFormat = 0;
        p.eRotation = 0;
        p.lWidth = width;
        p.lHeight = height;
        p.lStride = static_cast<long>(width) * 2;
        p.lSizeInBytes = static_cast<long>(height) * p.lStride;
        p.lAddress = reinterpret_cast<long>(memory);
        p.pvAddress = static_cast<long>(CMEM_getPhys(memory));
        if (pixmaps == g_pixmaps) s_u32PixmapsPublished.fetch_or(1u << i, std::memory_order_release);
      }
    }
    if (pixmaps[i].eglSurface != EGL_NO_SURFACE) EGL_HOST_DestroySurface(eglDisplay, pixmaps[i].eglSurface);
    pixmaps[i].eglSurface = EGL_HOST_CreatePixmapSurface(eglDisplay, eglConfig, &p, nullptr);
    eglGetError();
  }
}

void destroy_pixmap_surfaces(EGLDisplay eglDisplay, native_pixmap_context_t* pixmaps, int num_pixmaps) {
  if (pixmaps == g_pixmaps) s_u32PixmapsPublished.store(0, std::memory_order_release);
  for (int i = 0; i < num_pixmaps; i++) {
    if (pixmaps[i].eglSurface != EGL_NO_SURFACE) EGL_HOST_DestroySurface(eglDisplay, pixmaps[i].eglSurface);
    pixmaps[i].eglSurface = EGL_NO_SURFACE;
    CMEM_free(reinterpret_cast<void*>(pixmaps[i].pixmap.lAddress), &g_cmemParams);
    pixmaps[i].pixmap.lAddress = 0;
    pixmaps[i].pixmap.pvAddress = 0;
  }
  CMEM_exit();
}

BOOLEAN destroyShader(shader_t* sptr) {
  if (sptr->program != 0) glDeleteProgram(sptr->program);
  if (sptr->vertexShader != 0) glDeleteShader(sptr->vertexShader);
  if (sptr->fragShader != 0) glDeleteShader(sptr->fragShader);
  *sptr = {0, 0, 0};
  return FALSE;
}

BOOLEAN createTexturedShader(void) {
  // A rebuild lets go of the previous program first.
  destroyShader(&g_texturedShader);
  g_texturedShader.fragShader = s_compile(GL_FRAGMENT_SHADER, s_kFragmentSource);
  if (g_texturedShader.fragShader == 0) return destroyShader(&g_texturedShader);
  const char* vertexSource = s_vertexSourceOverride.load();
  g_texturedShader.vertexShader = s_compile(GL_VERTEX_SHADER, vertexSource != nullptr ? vertexSource : s_kVertexSource);
  if (g_texturedShader.vertexShader == 0) return destroyShader(&g_texturedShader);
  g_texturedShader.program = glCreateProgram();
  if (g_texturedShader.program == 0) return destroyShader(&g_texturedShader);
  glAttachShader(g_texturedShader.program, g_texturedShader.fragShader);
  glAttachShader(g_texturedShader.program, g_texturedShader.vertexShader);
  glBindAttribLocation(g_texturedShader.program, 0, "inVertex");
  glBindAttribLocation(g_texturedShader.program, 1, "inTexCoord");
  glLinkProgram(g_texturedShader.program);
  GLint linked = GL_FALSE;
  glGetProgramiv(g_texturedShader.program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    s_vLogInfo(g_texturedShader.program, true, "link");
    return destroyShader(&g_texturedShader);
  }
  glUseProgram(g_texturedShader.program);
  return TRUE;
}

int testEGLError(const char* pszLocation) {
  (void)pszLocation;
  return eglGetError() == EGL_SUCCESS ? 1 : 0;
}

void DD_LCD_vInitGraphicsLib(void) {
  if (gEglDisplay == EGL_NO_DISPLAY) {
    EGLDisplay display = EGL_HOST_GetDisplay();
    if (display == EGL_NO_DISPLAY) return;
    eglInitialize(display, nullptr, nullptr);
    eglBindAPI(EGL_OPENGL_ES_API);
    gEglDisplay = display;
  }
  if (gEglConfigs != 1) {
    EGLint count = 0;
    EGL_HOST_ChooseConfig(gEglDisplay, s_configAttributes, &gEglConfNum, 1, &count);
    gEglConfigs = count;
    if (gEglConfigs != 1) return;
  }
  if (gEglSurface == EGL_NO_SURFACE) {
    create_pixmap_surfaces(gEglDisplay, gEglConfNum, g_pixmaps, DD_LCD_EGL_PIXMAPS, DD_LCD_EGL_WIDTH,
                           DD_LCD_EGL_HEIGHT);
    gEglSurface = g_pixmaps[0].eglSurface;
    if (gEglSurface == EGL_NO_SURFACE) return;
  }
  if (gEglContext == EGL_NO_CONTEXT) {
    gEglContext = eglCreateContext(gEglDisplay, gEglConfNum, EGL_NO_CONTEXT, s_contextAttributes);
    if (gEglContext == EGL_NO_CONTEXT) return;
  }
  if (eglMakeCurrent(gEglDisplay, gEglSurface, gEglSurface, gEglContext)) createTexturedShader();
}
