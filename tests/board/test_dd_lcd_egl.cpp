// EGL set-up, the pixmaps and the textured shader, on Mesa's surfaceless platform. Where the
// host has no EGL the EGL tests say so and are skipped; the rest still runs.
#include "board/devices/dd_lcd_egl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/host/cmem.h"
#include "board/host/egl_host.h"
#include "gfx/test_log_capture.h"
#include "support/child_process.h"

namespace {

using raster::LogCapture;

// Why the EGL tests cannot run here, or empty.
std::string s_unavailable(void) {
  // The set-up runs once per process, on the first call, and its result is kept. The checks follow
  // the order of the set-up, so the text names the first step that failed.
  static std::string reason = [] {
    DD_LCD_vInitGraphicsLib();
    if (gEglDisplay == EGL_NO_DISPLAY) return std::string("no surfaceless EGL display on this host");
    if (gEglConfigs != 1) return std::string("no pbuffer configuration of RGB565 with OpenGL ES 2");
    if (gEglSurface == EGL_NO_SURFACE) return std::string("no pbuffer surface");
    if (gEglContext == EGL_NO_CONTEXT) return std::string("no OpenGL ES 2 context");
    return std::string();
  }();
  return reason;
}

// Skipping in SetUp keeps the test body from running at all. Otherwise the shared context is made
// current again, so that a test does not depend on what the one before it left bound.
class DdLcdEgl : public testing::Test {
 protected:
  void SetUp() override {
    if (!s_unavailable().empty()) GTEST_SKIP() << "EGL not available, EGL part skipped: " << s_unavailable();
    ASSERT_TRUE(eglMakeCurrent(gEglDisplay, gEglSurface, gEglSurface, gEglContext));
  }
};

TEST_F(DdLcdEgl, ThreePixmapsOfOnePage) {
  for (int k = 0; k < DD_LCD_EGL_PIXMAPS; k++) {
    const native_pixmap_t& p = g_pixmaps[k].pixmap;
    EXPECT_EQ(p.ePixelFormat, 0);
    EXPECT_EQ(p.eRotation, 0);
    EXPECT_EQ(p.lWidth, 1024);
    EXPECT_EQ(p.lHeight, 600);
    // 1024 pixels of two bytes make a row of 2048 bytes, and 600 rows make 1228800.
    EXPECT_EQ(p.lStride, 2048);
    EXPECT_EQ(p.lSizeInBytes, 1228800);
    EXPECT_NE(p.lAddress, 0);
    // Both addresses are the same on the host, where CMEM_getPhys returns the block's own address.
    EXPECT_EQ(p.pvAddress, p.lAddress);
    EXPECT_EQ(static_cast<unsigned long>(p.lAddress) % 4096, 0u);
    EXPECT_NE(g_pixmaps[k].eglSurface, EGL_NO_SURFACE);
  }
  // Drawing goes to pixmap 0, the same memory the display driver takes the 3D image from.
  EXPECT_EQ(gEglSurface, g_pixmaps[0].eglSurface);
  // Alpha starts at -1, so a query that writes nothing is not mistaken for the expected 0.
  EGLint red = 0, green = 0, blue = 0, alpha = -1;
  eglGetConfigAttrib(gEglDisplay, gEglConfNum, EGL_RED_SIZE, &red);
  eglGetConfigAttrib(gEglDisplay, gEglConfNum, EGL_GREEN_SIZE, &green);
  eglGetConfigAttrib(gEglDisplay, gEglConfNum, EGL_BLUE_SIZE, &blue);
  eglGetConfigAttrib(gEglDisplay, gEglConfNum, EGL_ALPHA_SIZE, &alpha);
  EXPECT_EQ(red, 5);
  EXPECT_EQ(green, 6);
  EXPECT_EQ(blue, 5);
  EXPECT_EQ(alpha, 0);
}

TEST_F(DdLcdEgl, TheWaitBringsThePictureIntoPixmapZeroTopRowFirst) {
  // A clear obeys the scissor box, so a box left on would leave part of the surface untouched.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // The drawing is looked for in the pixmap only after this wait; reading earlier could give the
  // previous picture.
  ASSERT_TRUE(EGL_HOST_bWaitGL());
  const U16* pixels = DD_LCD_EGL_pu16Pixmap(0);
  EXPECT_EQ(std::vector<U16>(pixels, pixels + 1024 * 600), std::vector<U16>(1024 * 600, 0xF800));

  // Red into the upper half only (GL counts rows from the bottom).
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  // GL rows 300 to 599, counted from the bottom, are rows 0 to 299 in memory. So the last pixel of
  // row 299 must be red and the first of row 300 black.
  glScissor(0, 300, 1024, 300);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  ASSERT_TRUE(EGL_HOST_bWaitGL());
  EXPECT_EQ(pixels[0], 0xF800);                // row 0, the top
  EXPECT_EQ(pixels[299 * 1024 + 1023], 0xF800);
  EXPECT_EQ(pixels[300 * 1024], 0x0000);
  EXPECT_EQ(pixels[599 * 1024 + 5], 0x0000);   // the bottom row
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The set-up may be called again: handles and pixmap memory stay the same, so pointers taken
// earlier remain good, and the context is current afterwards.
TEST_F(DdLcdEgl, ASecondSetUpCreatesNothingNew) {
  EGLDisplay display = gEglDisplay;
  EGLConfig config = gEglConfNum;
  EGLSurface surface = gEglSurface;
  EGLContext context = gEglContext;
  long addresses[DD_LCD_EGL_PIXMAPS];
  EGLSurface surfaces[DD_LCD_EGL_PIXMAPS];
  for (int k = 0; k < DD_LCD_EGL_PIXMAPS; k++) {
    addresses[k] = g_pixmaps[k].pixmap.lAddress;
    surfaces[k] = g_pixmaps[k].eglSurface;
  }
  DD_LCD_vInitGraphicsLib();
  EXPECT_EQ(gEglDisplay, display);
  EXPECT_EQ(gEglConfNum, config);
  EXPECT_EQ(gEglConfigs, 1);
  EXPECT_EQ(gEglSurface, surface);
  EXPECT_EQ(gEglContext, context);
  for (int k = 0; k < DD_LCD_EGL_PIXMAPS; k++) {
    EXPECT_EQ(g_pixmaps[k].pixmap.lAddress, addresses[k]);
    EXPECT_EQ(g_pixmaps[k].eglSurface, surfaces[k]);
  }
  EXPECT_EQ(eglGetCurrentContext(), context);
  EXPECT_NE(g_texturedShader.program, 0u);
}

// Vertex data relies on the fixed attribute positions 0 and 1. A uniform's location is -1 when the
// program lacks it, so 0 or more means it was found. The new program is also left in use.
TEST_F(DdLcdEgl, TheShadersAttributesAreBound) {
  ASSERT_TRUE(createTexturedShader());
  EXPECT_NE(g_texturedShader.program, 0u);
  EXPECT_NE(g_texturedShader.vertexShader, 0u);
  EXPECT_NE(g_texturedShader.fragShader, 0u);
  EXPECT_EQ(glGetAttribLocation(g_texturedShader.program, "inVertex"), 0);
  EXPECT_EQ(glGetAttribLocation(g_texturedShader.program, "inTexCoord"), 1);
  EXPECT_GE(glGetUniformLocation(g_texturedShader.program, "MVPMatrix"), 0);
  EXPECT_GE(glGetUniformLocation(g_texturedShader.program, "sTexture"), 0);
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(static_cast<GLuint>(current), g_texturedShader.program);
}

// A failed compile leaves all three handles at 0, even though an earlier program existed, and logs
// one line with the compiler's text in quotes. The final call shows that a later attempt succeeds.
TEST_F(DdLcdEgl, AVertexStageThatDoesNotCompile) {
  LogCapture log;
  DD_LCD_EGL_vSetVertexSource("this is not a shader");
  EXPECT_FALSE(createTexturedShader());
  // Null brings back the built-in vertex source; without it the tests that follow would compile
  // the broken one.
  DD_LCD_EGL_vSetVertexSource(nullptr);
  EXPECT_EQ(g_texturedShader.program, 0u);
  EXPECT_EQ(g_texturedShader.vertexShader, 0u);
  EXPECT_EQ(g_texturedShader.fragShader, 0u);
  std::vector<std::string> lines = log.texts();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("compile shader error \"", 0), 0u) << lines[0];
  EXPECT_EQ(lines[0].back(), '"');
  EXPECT_TRUE(createTexturedShader());
}

// Both stages compile here, so the failure comes from the link step and has its own message. The
// handles end at 0 just as after a failed compile.
TEST_F(DdLcdEgl, AProgramThatDoesNotLink) {
  LogCapture log;
  // Compiles, but its varying does not match the fragment stage's.
  DD_LCD_EGL_vSetVertexSource(
      "attribute highp vec4 inVertex;\n"
      "varying mediump vec3 TexCoord;\n"
      "void main() { gl_Position = inVertex; TexCoord = inVertex.xyz; }\n");
  EXPECT_FALSE(createTexturedShader());
  DD_LCD_EGL_vSetVertexSource(nullptr);
  EXPECT_EQ(g_texturedShader.program, 0u);
  EXPECT_EQ(g_texturedShader.vertexShader, 0u);
  EXPECT_EQ(g_texturedShader.fragShader, 0u);
  std::vector<std::string> lines = log.texts();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("link program error \"", 0), 0u) << lines[0];
  EXPECT_TRUE(createTexturedShader());
}

// Needs no EGL, so it runs on hosts where the fixture's tests are skipped.
TEST(CmemHost, PageAlignedBlocks) {
  CMEM_AllocParams params = {CMEM_HEAP, 0x80000, 4096};
  EXPECT_EQ(CMEM_init(), 0);
  void* block = CMEM_alloc(1228800, &params);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4096, 0u);
  EXPECT_EQ(CMEM_getPhys(block), reinterpret_cast<uintptr_t>(block));
  // Writing the last byte checks that the whole size is usable, not just the aligned start.
  static_cast<U8*>(block)[1228799] = 1;
  EXPECT_EQ(CMEM_free(block, &params), 0);
  // Freeing null is an error (-1) and a block of size 0 is refused with null.
  EXPECT_EQ(CMEM_free(nullptr, &params), -1);
  EXPECT_EQ(CMEM_alloc(0, &params), nullptr);
  EXPECT_EQ(CMEM_exit(), 0);
}

// With TOLVIN_NO_EGL=1 the display step yields nothing: the set-up ends silently and leaves
// everything missing. Runs in a fresh process, before anything touched EGL.
TEST(DdLcdEglOff, DISABLED_NoEglEndsTheSetUpSilently) {
  LogCapture log;
  DD_LCD_vInitGraphicsLib();
  // The second call must stay just as silent: a failed set-up leaves nothing behind that would
  // make a repeat log or crash.
  DD_LCD_vInitGraphicsLib();
  EXPECT_EQ(gEglDisplay, EGL_NO_DISPLAY);
  EXPECT_EQ(gEglConfigs, 0);
  EXPECT_EQ(gEglSurface, EGL_NO_SURFACE);
  EXPECT_EQ(gEglContext, EGL_NO_CONTEXT);
  EXPECT_EQ(DD_LCD_EGL_pu16Pixmap(0), nullptr);
  EXPECT_EQ(g_texturedShader.program, 0u);
  EXPECT_TRUE(log.texts().empty());
}

// EGL may already be set up in this process, so the disabled test runs in a child that inherits
// the setting. The variable is removed right after, before it can reach later tests.
TEST(DdLcdEglOff, NoEglSetting) {
  setenv("TOLVIN_NO_EGL", "1", 1);
  ChildResult r = TEST_RunSelfTest("DdLcdEglOff.DISABLED_NoEglEndsTheSetUpSilently");
  unsetenv("TOLVIN_NO_EGL");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // A filter that matches no test can also end with status 0, so the output must confirm that one
  // test really ran and passed.
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

}  // namespace
