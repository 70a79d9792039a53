// The tile texture cache: OpenGL ES textures and vertex buffers of up to 64 terrain tiles, the
// least recently drawn replaced, and the drawing of a cached tile through the textured shader.
#include "terrain/render/ts_tile_cache.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <vector>

#include "board/devices/dd_lcd_egl.h"
#include "core/service/l_timer.h"
#include "terrain/dam/dam_lib.h"

#ifndef GL_FIXED
#define GL_FIXED 0x140C
#endif

// An entry's tile number counts only while active is set. The texture and buffer names stay with
// the entry when its tile is replaced, so they are generated once and then loaded again.
tsTileCache g_TileCache[TS_TILE_CACHE];

namespace {

TS_CLOCK_FN s_pfnClock = nullptr;
TS_RELEASE_FN s_pfnRelease = nullptr;
TS_TILE_CACHE_COUNTS s_sCounts = {};
std::vector<float> s_lastVertices;

U32 s_u32Elapsed(U32* ticks) { return s_pfnClock != nullptr ? s_pfnClock(ticks) : L_TIMER_GetElapsed(ticks); }
void s_vRelease(S32 tile) {
  if (s_pfnRelease != nullptr) s_pfnRelease(tile);
  else ReleaseTile(tile);
}

tsTileCache* s_psFind(S32 tile) {
  for (tsTileCache& e : g_TileCache) {
    // active must be tested too, because a freed entry can still hold its old tile number.
    if (e.active && e.tile == tile) return &e;
  }
  return nullptr;
}

tsTileCache* s_psTake(void) {
  for (tsTileCache& e : g_TileCache) {
    if (!e.active) return &e;
  }
  // All active: the entry drawn longest ago (the lowest on a tie), measured on copies.
  tsTileCache* oldest = &g_TileCache[0];
  U32 longest = 0;
  for (int i = 0; i < TS_TILE_CACHE; i++) {
    U32 copy = g_TileCache[i].tix;
    const U32 elapsed = s_u32Elapsed(&copy);
    // The strict comparison keeps the first of equal times: elapsed 5, 9, 9 selects entry 1.
    if (i == 0 || elapsed > longest) {
      longest = elapsed;
      oldest = &g_TileCache[i];
    }
  }
  // The old tile is released while its number is still in the entry, since tsDisplay_DrawTile
  // overwrites it next. The entry comes back inactive, and the caller must fill in the tile and
  // set active.
  s_vRelease(oldest->tile);
  oldest->active = 0;
  return oldest;
}

void s_vUploadBuffers(tsDisplay* d, tsTileCache* e, S32* vertices, S32 vCount, const S32* tcoptr) {
  if (vCount < 0) vCount = 0;
  e->vcount = vCount;
  // The buffer holds positions relative to this offset, so the entry records which offset they
  // were made with.
  e->vertOffsetX = d->vertOffsetX;
  e->vertOffsetY = d->vertOffsetY;
  // Positions relative to the vertex offset, then in place as floats (x, -z, y) / 65536.
  float* f = reinterpret_cast<float*>(vertices);
  // Each vertex is read whole before its 12 bytes are overwritten with floats. The caller's array
  // therefore no longer holds integers afterwards, and another upload needs fresh ones.
  for (S32 k = 0; k < vCount && vertices != nullptr; k++) {
    S32* v = vertices + 3 * k;
    // Positions are in 1/2048 units, so the offset is divided by 32 to match. The factor 32 below
    // then restores 16 fraction bits: 2048 * 32 / 65536 = 1.0.
    const S32 x = static_cast<S32>(static_cast<U32>(v[0]) + static_cast<U32>(d->vertOffsetX / 32));
    const S32 y = static_cast<S32>(static_cast<U32>(v[1]) + static_cast<U32>(d->vertOffsetY / 32));
    const S32 z = v[2];
    const float fx = static_cast<float>(static_cast<S32>(static_cast<U32>(x) * 32u)) * 1.5258789e-05f;
    const float fy = static_cast<float>(static_cast<S32>(0u - static_cast<U32>(z) * 32u)) * 1.5258789e-05f;
    const float fz = static_cast<float>(static_cast<S32>(static_cast<U32>(y) * 32u)) * 1.5258789e-05f;
    f[3 * k] = fx;
    f[3 * k + 1] = fy;
    f[3 * k + 2] = fz;
  }
  // The copy and the count come before the OpenGL check, so both can be observed without a
  // context.
  if (vertices != nullptr) s_lastVertices.assign(f, f + 3 * static_cast<size_t>(vCount));
  s_sCounts.bufferUploads++;
  if (!tsDisplay_bHasGL()) return;
  if (e->vbos[0] == 0) glGenBuffers(2, e->vbos);
  glBindBuffer(GL_ARRAY_BUFFER, e->vbos[0]);
  // 12 bytes are three floats of position, and 8 bytes below are two 32-bit fixed-point texture
  // coordinates.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vCount) * 12, vertices, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, e->vbos[1]);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vCount) * 8, tcoptr, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace

void TS_TILE_CACHE_vSetClock(TS_CLOCK_FN clock) { s_pfnClock = clock; }
void TS_TILE_CACHE_vSetRelease(TS_RELEASE_FN release) { s_pfnRelease = release; }
TS_TILE_CACHE_COUNTS TS_TILE_CACHE_sCounts(void) { return s_sCounts; }

void TS_TILE_CACHE_vReset(void) {
  for (tsTileCache& e : g_TileCache) {
    e.active = 0;
    e.tile = 0;
    e.tix = 0;
    e.vcount = 0;
  }
  s_sCounts = {};
  s_lastVertices.clear();
}

S32 TS_TILE_CACHE_nLastVertices(float* out, S32 count) {
  S32 n = static_cast<S32>(s_lastVertices.size());
  if (n > count) n = count;
  for (S32 i = 0; i < n; i++) out[i] = s_lastVertices[static_cast<size_t>(i)];
  return n;
}

tsTileCache* tsDisplay_CheckCache(S32 tile) { return s_psFind(tile); }

void tsDisplay_DrawTile(tsDisplay* d, S32 tile, S32* vertices, S32 vCount, const U16* texture, const S32* tcoptr,
                        S32 reload) {
  tsTileCache* e = s_psFind(tile);
  if (e == nullptr) {
    // A new tile needs all three.
    if (vertices == nullptr || texture == nullptr || tcoptr == nullptr) return;
    e = s_psTake();
    e->tile = tile;
    e->active = 1;
    s_sCounts.textureUploads++;
    if (tsDisplay_bHasGL()) {
      if (e->TexBuffTag == 0) glGenTextures(1, &e->TexBuffTag);
      glBindTexture(GL_TEXTURE_2D, e->TexBuffTag);
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      // With linear filtering, a repeating texture would blend texels of the opposite edge into
      // the tile's border.
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 512, 512, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, texture);
    }
    s_vUploadBuffers(d, e, vertices, vCount, tcoptr);
  } else if (reload) {
    // A reload renews only the positions and texture coordinates. To change the texture of a
    // cached tile, kick the tile first and draw it again with all its data.
    if (vertices == nullptr || tcoptr == nullptr) return;
    s_vUploadBuffers(d, e, vertices, vCount, tcoptr);
  }
  // Called for its effect on tix, not for its result: it marks the entry as just drawn, which
  // s_psTake relies on when it looks for the oldest.
  s_u32Elapsed(&e->tix);
  draw_from_cache(e);
}

void tsDisplay_KickTiles(tsDisplay* /*d*/, const S32* kickList, S32 kickCount) {
  if (kickList == nullptr) return;
  for (S32 i = 0; i < kickCount; i++) {
    tsTileCache* e = s_psFind(kickList[i]);
    // Tiles that are not cached are passed over. A tile listed twice is released once, because its
    // entry is inactive by the second search.
    if (e == nullptr) continue;
    s_vRelease(e->tile);
    e->active = 0;
  }
}

void draw_from_cache(tsTileCache* entry) {
  s_sCounts.draws++;
  if (!tsDisplay_bHasGL()) return;
  const GLuint program = g_texturedShader.program;
  // glUniform1i acts on the current program, so the caller must have made g_texturedShader current
  // before this call. Its attribute 0 has to be the position and attribute 1 the texture
  // coordinate.
  glUniform1i(glGetUniformLocation(program, "sTexture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, entry->TexBuffTag);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glBindBuffer(GL_ARRAY_BUFFER, entry->vbos[0]);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, entry->vbos[1]);
  glVertexAttribPointer(1, 2, GL_FIXED, GL_FALSE, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // The vertices are drawn as separate triangles without indices: a vcount of 6 gives two, and one
  // or two left over draw nothing.
  glDrawArrays(GL_TRIANGLES, 0, entry->vcount);
  glDisableVertexAttribArray(0);
  glDisableVertexAttribArray(1);
}
