// The renderer context: initialisation, viewport, colours, frame control, the overlay buffers
// and the matrix stacks.
#include "terrain/render/ts_display.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <initializer_list>

#include "board/devices/dd_lcd_egl.h"
#include "board/host/egl_host.h"
#include "core/service/h_memory.h"

namespace {

// The previous frame's OpenGL ES matrix (zero bytes at start).
float s_afLastFrame[16] = {};
// One copy for all contexts, recorded even without OpenGL ES so that tsDisplay_vLastClearColor can
// report it.
float s_afClearColor[4] = {};

// Derives the mapping from normalised 16.16 coordinates to 16.16 pixels: the scale is a plain
// integer, the centre is 16.16. At width 1024, x = 0.5 gives 0x8000 * 512 + (512 << 16) =
// 0x3000000, pixel 768.
void s_vViewport(tsDisplay* d, S32 width, S32 height) {
  d->Width = width;
  d->Height = height;
  d->DispSize = width * height;
  d->RenderPitch = 2 * width;
  d->ViewScaleX = width >> 1;
  d->ViewScaleY = height >> 1;
  d->ViewTransX = static_cast<S32>(static_cast<U32>(width >> 1) << 16);
  d->ViewTransY = static_cast<S32>(static_cast<U32>(height >> 1) << 16);
}

// The row table of the quad rasteriser follows the height.
void s_vScanRows(tsDisplay* d) {
  const S32 rows = d->Height > 0 ? d->Height : 0;
  // Keeps the table when the height is unchanged, so a resize in width alone allocates nothing.
  if (rows == d->ScanRows && d->Scans != nullptr) return;
  if (d->Scans != nullptr) H_MEMORY_vFree(d->Scans);
  d->Scans = nullptr;
  // Reset before the new allocation, so that ScanRows is 0 whenever the table is missing, also
  // after a failure.
  d->ScanRows = 0;
  if (rows == 0 || static_cast<U64>(rows) * sizeof(tsScanInfo) > H_MEMORY_MAX_BLOCK) return;
  d->Scans = static_cast<tsScanInfo*>(H_MEMORY_pvCalloc(static_cast<U32>(rows), sizeof(tsScanInfo)));
  if (d->Scans != nullptr) d->ScanRows = rows;
}

// Splits an RGB565 colour and scales by 1/31 and 1/63 to the range 0 to 1. 0x8401 has the fields
// 16, 32 and 1, giving about 0.516, 0.508 and 0.032. Alpha is fixed at 0.
void s_vColor(U32 color, float* rgba) {
  rgba[0] = static_cast<float>((color >> 11) & 31) * 0.032258064f;
  rgba[1] = static_cast<float>((color >> 5) & 63) * 0.015873017f;
  rgba[2] = static_cast<float>(color & 31) * 0.032258064f;
  rgba[3] = 0.0f;
}

// Gives the matrix that the load and multiply calls work on. Other modes, such as TS_TEXTURE, have
// no stack here, so those calls then do nothing.
tsMatrix* s_psTop(tsDisplay* d) {
  if (d->MatrixMode == TS_MODELVIEW) return &d->ModelView[d->MVStackPtr];
  if (d->MatrixMode == TS_PROJECTION) return &d->Projection[d->ProjStackPtr];
  return nullptr;
}

}  // namespace

BOOLEAN tsDisplay_bHasGL(void) { return g_texturedShader.program != 0 ? TRUE : FALSE; }

void tsDisplay_Init(tsDisplay* d, S32 width, S32 height, U32* front, U32* back, void* /*param*/) {
  // Also drops the pool pointers, so a context in use must go through tsDisplay_Release first. The
  // mode becomes TS_MODELVIEW, but the stacks hold zeros, not identity matrices: load one before
  // multiplying.
  std::memset(d, 0, sizeof *d);
  s_vViewport(d, width, height);
  d->RenderMode = tsRM_FLAT;
  d->BackBuffer = d->RenderSurface = back;
  d->FrontBuffer = front;
  // Must follow s_vViewport, which sets the height the table is sized from.
  s_vScanRows(d);
  DD_LCD_vInitGraphicsLib();
  if (tsDisplay_bHasGL()) {
    glViewport(0, 0, d->Width, d->Height);
    glEnable(GL_CULL_FACE);
  }
}

void tsDisplay_Release(tsDisplay* d) {
  if (d->Scans != nullptr) H_MEMORY_vFree(d->Scans);
  d->Scans = nullptr;
  d->ScanRows = 0;
  if (d->PoolTVerts != nullptr) {
    // The active array may be the pool's own or one the caller registered. Only the first is
    // detached, so that no pointer to freed memory stays behind.
    if (d->TVerts == d->PoolTVerts) {
      d->TVerts = nullptr;
      d->TVertCount = 0;
    }
    H_MEMORY_vFree(d->PoolTVerts);
  }
  if (d->PoolSVerts != nullptr) {
    if (d->SVerts == d->PoolSVerts) {
      d->SVerts = nullptr;
      d->SVertCount = 0;
    }
    H_MEMORY_vFree(d->PoolSVerts);
  }
  d->PoolTVerts = nullptr;
  d->PoolSVerts = nullptr;
}

// Leaves the overlay buffers alone; they must already have room for the new height in rows of 1024
// pixels.
void tsDisplay_Resize(tsDisplay* d, S32 width, S32 height) {
  s_vViewport(d, width, height);
  s_vScanRows(d);
  if (tsDisplay_bHasGL()) glViewport(0, 0, width, height);
}

void tsDisplay_SetClearColor(tsDisplay* /*d*/, U32 color) {
  s_vColor(color, s_afClearColor);
  if (tsDisplay_bHasGL()) glClearColor(s_afClearColor[0], s_afClearColor[1], s_afClearColor[2], s_afClearColor[3]);
}

void tsDisplay_vLastClearColor(float rgba[4]) { std::memcpy(rgba, s_afClearColor, sizeof s_afClearColor); }

void tsDisplay_ClearColorx(tsDisplay*, U32, U32) {}

// Does not change CurColor, which the software lines draw with.
void tsDisplay_SetColor(tsDisplay* /*d*/, U32 color) {
  float rgba[4];
  s_vColor(color, rgba);
  EGL_HOST_vColor4f(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void tsDisplay_vLastColor(float rgba[4]) { EGL_HOST_vLastColor4f(rgba); }

// Hands the frame matrix to the shader and returns TRUE when it is bit for bit the one of the
// previous call, FALSE when the view has changed. The remembered matrix is shared by all contexts.
BOOLEAN tsDisplay_BeginScene(tsDisplay* d) {
  float m[16];
  tsMatrix_ToFloat(m, &d->OpenGlMatrix);
  // In OpenGL's column-major order these are the second and third rows, so clip y and z change
  // sign while x and w stay.
  for (int i : {1, 2, 5, 6, 9, 10, 13, 14}) m[i] = -m[i];
  if (tsDisplay_bHasGL()) {
    // The program must be current first, because glUniformMatrix4fv acts on the program in use.
    glUseProgram(g_texturedShader.program);
    glUniformMatrix4fv(glGetUniformLocation(g_texturedShader.program, "MVPMatrix"), 1, GL_FALSE, m);
  }
  if (std::memcmp(m, s_afLastFrame, sizeof m) == 0) return TRUE;
  std::memcpy(s_afLastFrame, m, sizeof m);
  return FALSE;
}

void tsDisplay_ClearScene(tsDisplay* /*d*/) {
  if (tsDisplay_bHasGL()) glClear(GL_COLOR_BUFFER_BIT);
}

void tsDisplay_EndScene(tsDisplay* /*d*/) {
  if (tsDisplay_bHasGL()) EGL_HOST_bWaitGL();
}

// Exchanges pointers only. The new back buffer still holds what was drawn in it earlier, so it
// needs tsDisplay_DrawColorKey before a fresh overlay.
void tsDisplay_SwapBuffers(tsDisplay* d) {
  U32* const back = d->BackBuffer;
  d->BackBuffer = d->FrontBuffer;
  d->FrontBuffer = back;
  d->RenderSurface = d->BackBuffer;
}

void tsDisplay_DrawColorKey(tsDisplay* d) {
  // A row is 1024 pixels of 16 bits, thus 512 words, whatever Width is; 600 rows make 307200
  // words. Each word written holds the key 0x8401 twice.
  const int64_t words = static_cast<int64_t>(d->Height) * 512;
  if (words <= 0 || d->BackBuffer == nullptr) return;
  for (int64_t i = 0; i < words; i++) d->BackBuffer[i] = 0x84018401u;
}

void tsDisplay_Enable(tsDisplay* d, U32 state) { d->GeneralState |= state; }
void tsDisplay_Disable(tsDisplay* d, U32 state) { d->GeneralState &= ~state; }

// Keeps the pointer, not a copy, so the array must outlive its use; the same goes for the colour
// and texture arrays.
void tsDisplay_VertexPointer(tsDisplay* d, S32 size, S32 type, S32 stride, S32* ptr) {
  d->VertexSize = size;
  d->VertexType = type;
  d->VertexStride = stride;
  d->VertexArray = ptr;
}

void tsDisplay_ColorPointer(tsDisplay* d, S32 size, S32 type, S32 stride, S32* ptr) {
  d->ColorSize = size;
  d->ColorType = type;
  d->ColorStride = stride;
  d->ColorArray = ptr;
}

void tsDisplay_TexCoordPointer(tsDisplay* d, S32 size, S32 type, S32 stride, S32* ptr) {
  d->TexCoordSize = size;
  d->TexCoordType = type;
  d->TexCoordStride = stride;
  d->TexCoordArray = ptr;
}

// Both arrays must hold count vertices and stay the caller's. Buffers taken from the pool remain
// recorded in PoolTVerts and PoolSVerts, so they can still be freed.
void tsDisplay_SetVertexBuffers(tsDisplay* d, tsTVertex* trans, tsVertex* screen, S32 count) {
  d->TVerts = trans;
  d->SVerts = screen;
  d->TVertCount = d->SVertCount = count;
}

void tsDisplay_MatrixMode(tsDisplay* d, S32 mode) { d->MatrixMode = mode; }

void tsDisplay_LoadMatrixx(tsDisplay* d, const tsMatrix* matrix) {
  tsMatrix* top = s_psTop(d);
  if (top != nullptr) *top = *matrix;
}

void tsDisplay_LoadIdentity(tsDisplay* d) {
  tsMatrix* top = s_psTop(d);
  if (top != nullptr) tsMatrix_Identity(top);
}

void tsDisplay_Rotatex(tsDisplay*, S32, S32, S32, S32) {}

// Multiplies the translation into the current top as the right-hand operand. The product goes to a
// separate matrix so that the top is not overwritten while it is being read.
void tsDisplay_Translatex(tsDisplay* d, S32 x, S32 y, S32 z) {
  tsMatrix* top = s_psTop(d);
  if (top == nullptr) return;
  tsMatrix t, result;
  tsMatrix_Identity(&t);
  tsMatrix_Translatex(&t, x, y, z);
  tsMatrix_Multiply(&result, top, &t);
  *top = result;
}

// Multiplies into the current top rather than replacing it, so select TS_PROJECTION and load the
// identity first for a plain perspective.
void tsDisplay_Perspective(tsDisplay* d, float fov, float aspect, float znear, float zfar) {
  tsMatrix* top = s_psTop(d);
  if (top == nullptr) return;
  tsMatrix f, result;
  tsMatrix_SetFOV(&f, fov, aspect, znear, zfar);
  tsMatrix_Multiply(&result, top, &f);
  *top = result;
}

// Duplicates the top, so later changes can be undone by a pop. The pointer stops at 14; a further
// push only sets Error and saves nothing, so its matching pop would remove an outer level.
void tsDisplay_PushMatrix(tsDisplay* d) {
  if (d->MatrixMode == TS_MODELVIEW) {
    if (d->MVStackPtr >= 14) {
      d->Error = static_cast<S32>(TS_ERR_MVStackOverflow);
      return;
    }
    d->MVStackPtr++;
    d->ModelView[d->MVStackPtr] = d->ModelView[d->MVStackPtr - 1];
  } else if (d->MatrixMode == TS_PROJECTION) {
    if (d->ProjStackPtr >= 14) {
      d->Error = static_cast<S32>(TS_ERR_ProjStackOverflow);
      return;
    }
    d->ProjStackPtr++;
    d->Projection[d->ProjStackPtr] = d->Projection[d->ProjStackPtr - 1];
  }
}

// Only moves the pointer; level 0 can never be popped, and trying sets Error.
void tsDisplay_PopMatrix(tsDisplay* d) {
  if (d->MatrixMode == TS_MODELVIEW) {
    if (d->MVStackPtr < 1) {
      d->Error = static_cast<S32>(TS_ERR_MVStackUnderflow);
      return;
    }
    d->MVStackPtr--;
  } else if (d->MatrixMode == TS_PROJECTION) {
    if (d->ProjStackPtr < 1) {
      d->Error = static_cast<S32>(TS_ERR_ProjStackUnderflow);
      return;
    }
    d->ProjStackPtr--;
  }
}

// Push, pop, load and multiply do not refresh Combine, so call this after the stacks change and
// before Combine is used.
void tsDisplay_CombineMatrices(tsDisplay* d) {
  tsMatrix_Multiply(&d->Combine, &d->Projection[d->ProjStackPtr], &d->ModelView[d->MVStackPtr]);
}
