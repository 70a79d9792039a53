// ts3d [--no-gl] [SCRIPT]: drives one 3D renderer context over two 1024 x 600 overlay buffers
// of its own, one command a line from SCRIPT or standard input, one answer a line. The
// context's Error is cleared before each command; a command that set it answers
// "error 0xHHHHHHHH". With --no-gl the context has no OpenGL ES (TOLVIN_NO_EGL=1).
//
// Commands: init W H | trig A | fov F ASPECT ZN ZF | mode modelview|projection|texture |
// identity | translate X Y Z | perspective F ASPECT ZN ZF | push | pop | load M00 .. M33 |
// camera YAW PITCH CX CY CZ | combine | resize W H | vertoffset X Y |
// print combine|modelview|projection|opengl | opengl | project X Y Z | clip X Y Z MASK |
// calcz ROW X Y | calcx COL Y Z | clear RGB565 | begin | end |
// tile ID X0 Y0 X1 Y1 Z TEXTURE.ppm | draw ID | kick ID ... | cache ID | snap OUT.png |
// colorkey | swap | fuse SHADE.pgm HEIGHT.pgm CMAP.pgm OUT.pgm [PHOTO.pgm ENLARGE] |
// swtexture FILE.ppm | swline X0 Y0 Z0 X1 Y1 Z1 RGB565 | swquad (X Y Z U V) x 4 | overlay OUT.pgm
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "board/devices/dd_lcd_egl.h"
#include "board/host/egl_host.h"
#include "board/host/png_dump.h"
#include "terrain/render/ts_display.h"
#include "terrain/render/ts_tile_cache.h"

namespace {

// Each 32-bit word holds two 16-bit pixels, so 1024 x 600 pixels take 307200 words. The context
// gets raw pointers to this storage, so neither vector may be resized while a context exists.
std::vector<U32> s_front(1024 * 600 / 2), s_back(1024 * 600 / 2);
tsDisplay s_d;
// Set by the first successful init. Until then only init, trig and fov work, and main has nothing
// to release.
bool s_bInit = false;
// Six entries in each array, the capacity given to tsDisplay_SetVertexBuffers. swline processes
// two vertices and swquad four; a command that processes more than six needs larger arrays and a
// larger count in init.
tsTVertex s_tv[6];
tsVertex s_sv[6];
// The context keeps a bare pointer to this texture in CurTexturePtr between commands, so it has to
// outlive the command that loads it.
std::vector<U16> s_swTexture;

// A binary PNM: P5 (8 or 16 bits, big-endian) or P6 (8 bits). Samples in order.
bool ReadPnm(const std::string& path, int& w, int& h, int& channels, int& maxval, std::vector<U32>& samples) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::string magic;
  f >> magic;
  if (magic != "P5" && magic != "P6") return false;
  channels = magic == "P6" ? 3 : 1;
  // Reads one header number, first skipping white space and any run of comment lines that start
  // with '#'.
  auto number = [&](int& v) {
    f >> std::ws;
    while (f.peek() == '#') {
      std::string line;
      std::getline(f, line);
      f >> std::ws;
    }
    f >> v;
  };
  number(w);
  number(h);
  number(maxval);
  // Exactly one byte separates maxval from the samples. Skipping white space in general here would
  // also swallow leading samples whose bytes happen to be 0x20 or 0x0A.
  f.get();
  // A header cut short leaves the stream failed and is refused here. The 4096 limit on each side
  // bounds the allocation below to 4096 x 4096 x 3 samples.
  if (!f || w <= 0 || h <= 0 || w > 4096 || h > 4096 || maxval <= 0 || maxval > 65535) return false;
  const size_t n = static_cast<size_t>(w) * h * channels;
  const int bytes = maxval > 255 ? 2 : 1;
  std::vector<unsigned char> raw(n * bytes);
  f.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
  // A short file is refused; bytes after the last sample are ignored.
  if (static_cast<size_t>(f.gcount()) != raw.size()) return false;
  samples.resize(n);
  // Two-byte samples come high byte first: 0x12 0x34 gives 0x1234. Samples are neither scaled to
  // maxval nor checked against it.
  for (size_t i = 0; i < n; i++) samples[i] = bytes == 2 ? (raw[2 * i] << 8) | raw[2 * i + 1] : raw[i];
  return true;
}

// The stride counts pixels, not bytes. The samples go out high byte first, as PNM requires once
// maxval is above 255.
bool WritePgm(const std::string& path, int w, int h, const U16* px, size_t stride) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fprintf(f, "P5\n%d %d\n65535\n", w, h);
  for (int r = 0; r < h; r++) {
    for (int c = 0; c < w; c++) {
      const U16 p = px[static_cast<size_t>(r) * stride + c];
      std::fputc(p >> 8, f);
      std::fputc(p & 0xFF, f);
    }
  }
  // Buffered bytes may reach the disk only at the close, so its result decides success.
  return std::fclose(f) == 0;
}

// A 512 x 512 PPM packed 5-6-5, row 0 first.
bool ReadRgb565(const std::string& path, std::vector<U16>& out) {
  int w, h, ch, maxval;
  std::vector<U32> s;
  // ReadPnm must stay first in this chain: the four numbers are uninitialised until it has
  // succeeded, and the short circuit keeps them from being read before that.
  if (!ReadPnm(path, w, h, ch, maxval, s) || w != 512 || h != 512 || ch != 3 || maxval > 255) return false;
  out.resize(512 * 512);
  // The low bits of each channel are dropped, without rounding. Red 255, green 128, blue 0 becomes
  // 31 << 11 | 32 << 5 | 0 = 64512.
  for (size_t i = 0; i < out.size(); i++)
    out[i] = static_cast<U16>(((s[3 * i] >> 3) << 11) | ((s[3 * i + 1] >> 2) << 5) | (s[3 * i + 2] >> 3));
  return true;
}

// Accepts only a one-channel map of exactly w x h. The flag wide asks for two-byte samples and its
// absence for one-byte samples, so Fuse can narrow the results to U16 or U8 without losing bits.
bool ReadGrey(const std::string& path, int w, int h, bool wide, std::vector<U32>& s) {
  int gw, gh, ch, maxval;
  return ReadPnm(path, gw, gh, ch, maxval, s) && gw == w && gh == h && ch == 1 && (maxval > 255) == wide;
}

// Goes row by row: i = 6 prints m[1][2].
void PrintMatrix(const char* name, const tsMatrix& m) {
  std::printf("matrix %s", name);
  for (int i = 0; i < 16; i++) std::printf(" %" PRId64, m.m[i / 4][i % 4]);
  std::printf("\n");
}

// Stops at the first value that does not parse, with the earlier ones already stored in out. Words
// after the nth value stay in the stream for the caller.
template <typename T>
bool Read(std::istringstream& in, T* out, int n) {
  for (int i = 0; i < n; i++) {
    if (!(in >> out[i])) return false;
  }
  return true;
}

// The tile's index in g_TileCache, found by pointer difference, or -1 when the tile is not cached.
int EntryOf(S32 tile) {
  tsTileCache* e = tsDisplay_CheckCache(tile);
  return e == nullptr ? -1 : static_cast<int>(e - g_TileCache);
}

// The tile's texture and its flat square.
std::string Tile(std::istringstream& in) {
  S32 id, v[5];
  std::string ppm;
  if (!(in >> id) || !Read(in, v, 5) || !(in >> ppm)) return "bad arguments";
  std::vector<U16> tex;
  if (!ReadRgb565(ppm, tex)) return "cannot read " + ppm + " (a 512 x 512 PPM)";
  const S32 x0 = v[0], y0 = v[1], x1 = v[2], y1 = v[3], z = v[4];
  // Two triangles that share the diagonal from (x0, y0) to (x1, y1), three coordinates a vertex.
  std::vector<S32> verts = {x0, y0, z, x1, y0, z, x1, y1, z, x0, y0, z, x1, y1, z, x0, y1, z};
  // One U V pair for each vertex above, in the same order. V runs against Y: 0xFFFF at y0 and 0 at
  // y1.
  std::vector<S32> uv = {0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0xFFFF, 0xFFFF, 0, 0, 0};
  // Looked up before the draw, which may itself change the cache; the entry in the answer is
  // looked up again afterwards.
  const bool cached = tsDisplay_CheckCache(id) != nullptr;
  tsDisplay_DrawTile(&s_d, id, verts.data(), 6, tex.data(), uv.data(), cached ? 1 : 0);
  return "tile " + std::to_string(EntryOf(id));
}

std::string Fuse(std::istringstream& in) {
  std::string shadeP, heightP, cmapP, outP, photoP;
  int enlarge = 0;
  if (!(in >> shadeP >> heightP >> cmapP >> outP)) return "bad arguments";
  // The photo counts only if both its name and the ENLARGE number parse. A name alone gives the
  // fusion without a photo.
  const bool photo = static_cast<bool>(in >> photoP >> enlarge);
  std::vector<U32> shade, height, cmap, ph;
  if (!ReadGrey(shadeP, 512, 512, false, shade) || !ReadGrey(heightP, 512, 512, false, height) ||
      !ReadGrey(cmapP, 256, 256, true, cmap))
    return "cannot read the maps (8-bit 512 x 512 shade and height, 16-bit 256 x 256 colour map)";
  // A non-zero ENLARGE takes a 256 x 256 photo, zero a full 512 x 512 one.
  const int side = enlarge ? 256 : 512;
  if (photo && !ReadGrey(photoP, side, side, true, ph)) return "cannot read the photo (16-bit PGM)";
  std::vector<U8> s8(shade.begin(), shade.end()), h8(height.begin(), height.end());
  std::vector<U16> c16(cmap.begin(), cmap.end()), p16(ph.begin(), ph.end()), out(512 * 512);
  if (photo) {
    tsDisplay_FusePhotoShadeHeight(out.data(), p16.data(), s8.data(), h8.data(), c16.data(), enlarge);
  } else {
    tsDisplay_FuseShadeHeight(out.data(), s8.data(), h8.data(), c16.data());
  }
  return WritePgm(outP, 512, 512, out.data(), 512) ? "ok" : "cannot write " + outP;
}

// Room for four corners: three coordinates and two texture coordinates each. They are static so
// that the addresses handed to the context stay valid after the command returns.
S32 s_aVerts[12];
S32 s_aUv[8];

// A branch that runs to the end leaves its text in answer, which a context error then replaces. A
// return from inside a branch skips that error check, so it suits bad arguments and commands that
// have printed for themselves.
std::string Command(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  if (!(in >> verb)) return "";
  if (verb == "init") {
    S32 w, h;
    // The overlay buffers are fixed at 1024 x 600, so a larger context would not fit them; resize
    // keeps the same limits.
    if (!(in >> w >> h) || w <= 0 || h <= 0 || w > 1024 || h > 600) return "bad arguments (1 .. 1024 x 1 .. 600)";
    if (s_bInit) tsDisplay_Release(&s_d);
    tsDisplay_Init(&s_d, w, h, s_front.data(), s_back.data(), nullptr);
    tsDisplay_SetVertexBuffers(&s_d, s_tv, s_sv, 6);
    s_bInit = true;
    return std::string("init gl ") + (tsDisplay_bHasGL() ? "1" : "0");
  }
  if (verb == "trig") {
    S32 a;
    if (!(in >> a)) return "bad arguments";
    TrigRec t;
    tsMatrix_Trig(a, &t);
    return "trig " + std::to_string(t.sin) + " " + std::to_string(t.cos);
  }
  if (verb == "fov") {
    float f[4];
    if (!Read(in, f, 4)) return "bad arguments";
    tsMatrix m;
    tsMatrix_SetFOV(&m, f[0], f[1], f[2], f[3]);
    PrintMatrix("fov", m);
    return "";
  }
  // The commands above need no context and so come before this test. Everything below uses s_d.
  if (!s_bInit) return "no context (init W H first)";
  tsDisplay* d = &s_d;
  d->Error = 0;
  std::string answer = "ok";
  if (verb == "mode") {
    std::string m;
    in >> m;
    if (m == "modelview") tsDisplay_MatrixMode(d, TS_MODELVIEW);
    else if (m == "projection") tsDisplay_MatrixMode(d, TS_PROJECTION);
    else if (m == "texture") tsDisplay_MatrixMode(d, TS_TEXTURE);
    else return "bad arguments";
  } else if (verb == "identity") {
    tsDisplay_LoadIdentity(d);
  } else if (verb == "translate") {
    S32 v[3];
    if (!Read(in, v, 3)) return "bad arguments";
    tsDisplay_Translatex(d, v[0], v[1], v[2]);
  } else if (verb == "perspective") {
    float f[4];
    if (!Read(in, f, 4)) return "bad arguments";
    tsDisplay_Perspective(d, f[0], f[1], f[2], f[3]);
  } else if (verb == "push") {
    tsDisplay_PushMatrix(d);
  } else if (verb == "pop") {
    tsDisplay_PopMatrix(d);
  } else if (verb == "load") {
    tsMatrix m;
    // Fills all sixteen entries through a pointer to the first, row by row, as PrintMatrix writes
    // them.
    if (!Read(in, &m.m[0][0], 16)) return "bad arguments";
    tsDisplay_LoadMatrixx(d, &m);
  } else if (verb == "camera") {
    S32 v[5];
    if (!Read(in, v, 5)) return "bad arguments";
    tsMatrix m;
    // The angles are YAW, PITCH and a fixed 0; v + 2 points at the three centre coordinates.
    tsMatrix_Set(&m, v[0], v[1], 0, v + 2);
    tsDisplay_LoadMatrixx(d, &m);
  } else if (verb == "combine") {
    tsDisplay_CombineMatrices(d);
  } else if (verb == "resize") {
    S32 w, h;
    if (!(in >> w >> h) || w <= 0 || h <= 0 || w > 1024 || h > 600) return "bad arguments (1 .. 1024 x 1 .. 600)";
    tsDisplay_Resize(d, w, h);
  } else if (verb == "vertoffset") {
    // Written straight into the context, so X has already changed if Y then fails to parse.
    if (!(in >> d->vertOffsetX >> d->vertOffsetY)) return "bad arguments";
  } else if (verb == "print") {
    std::string what;
    in >> what;
    if (what == "combine") PrintMatrix("combine", d->Combine);
    else if (what == "modelview") PrintMatrix("modelview", d->ModelView[d->MVStackPtr]);
    else if (what == "projection") PrintMatrix("projection", d->Projection[d->ProjStackPtr]);
    else if (what == "opengl") PrintMatrix("opengl", d->OpenGlMatrix);
    else return "bad arguments";
    // PrintMatrix has already written the line; an empty answer keeps main from adding another.
    return "";
  } else if (verb == "opengl") {
    d->OpenGlMatrix = d->Combine;
  } else if (verb == "project") {
    // The outputs start at 0 so that the answer prints defined numbers even if the call leaves
    // them unset.
    S32 v[3], sx = 0, sy = 0;
    if (!Read(in, v, 3)) return "bad arguments";
    const S32 r = tsDisplay_ProjectPoint(d, v[0], v[1], v[2], &sx, &sy);
    answer = "project " + std::to_string(r) + " " + std::to_string(sx) + " " + std::to_string(sy);
  } else if (verb == "clip") {
    S32 v[3];
    U32 mask;
    if (!Read(in, v, 3) || !(in >> mask)) return "bad arguments";
    answer = "clip " + std::to_string(tsDisplay_ClipCheck(d, v[0], v[1], v[2], mask));
  } else if (verb == "calcz") {
    S32 v[3], z = 0;
    if (!Read(in, v, 3)) return "bad arguments";
    tsDisplay_CalcZ(d, v[0], v[1], v[2], &z);
    answer = "calcz " + std::to_string(z);
  } else if (verb == "calcx") {
    S32 v[3], x = 0;
    if (!Read(in, v, 3)) return "bad arguments";
    tsDisplay_CalcX(d, v[0], &x, v[1], v[2]);
    answer = "calcx " + std::to_string(x);
  } else if (verb == "clear") {
    U32 c;
    // Numbers are read in decimal: pure red is 63488, while 0xF800 would stop at the x and read as
    // 0.
    if (!(in >> c)) return "bad arguments";
    tsDisplay_SetClearColor(d, c);
    tsDisplay_ClearScene(d);
  } else if (verb == "begin") {
    answer = std::string("begin ") + (tsDisplay_BeginScene(d) ? "1" : "0");
  } else if (verb == "end") {
    tsDisplay_EndScene(d);
  } else if (verb == "tile") {
    answer = Tile(in);
  } else if (verb == "draw") {
    S32 id;
    if (!(in >> id)) return "bad arguments";
    // The draw below passes no vertices, texture or coordinates, so it can only be used for a tile
    // that is already cached.
    if (tsDisplay_CheckCache(id) == nullptr) return "draw none";
    tsDisplay_DrawTile(d, id, nullptr, 0, nullptr, nullptr, 0);
    answer = "draw " + std::to_string(EntryOf(id));
  } else if (verb == "kick") {
    std::vector<S32> ids;
    S32 id;
    while (in >> id) ids.push_back(id);
    // The list ends at the first word that is not a number, and may be empty.
    tsDisplay_KickTiles(d, ids.data(), static_cast<S32>(ids.size()));
  } else if (verb == "cache") {
    S32 id;
    if (!(in >> id)) return "bad arguments";
    const int e = EntryOf(id);
    answer = e < 0 ? "cache none" : "cache " + std::to_string(e);
  } else if (verb == "snap") {
    std::string out;
    if (!(in >> out)) return "bad arguments";
    // The scene is ended before its pixels are read, so a script may snap without an end command.
    tsDisplay_EndScene(d);
    const U16* px = DD_LCD_EGL_pu16Pixmap(0);
    if (px == nullptr || !tsDisplay_bHasGL()) return "snap none (no OpenGL ES)";
    if (!PNG_DUMP_bWriteRgb565(out.c_str(), px, 1024, 600, 1024)) return "cannot write " + out;
  } else if (verb == "colorkey") {
    tsDisplay_DrawColorKey(d);
  } else if (verb == "swap") {
    tsDisplay_SwapBuffers(d);
  } else if (verb == "fuse") {
    answer = Fuse(in);
  } else if (verb == "swtexture") {
    std::string ppm;
    std::vector<U16> rows;
    if (!(in >> ppm) || !ReadRgb565(ppm, rows)) return "cannot read the texture (a 512 x 512 PPM)";
    s_swTexture.assign(512 * 512, 0);
    // Reorders the rows into 16 x 16 blocks of 256 texels, 32 blocks (8192 texels) to a row of
    // blocks. Texel x = 35, y = 18 lies in block column 2, block row 1, at 3, 2 inside it: 8192 +
    // 512 + 32 + 3 = 8739.
    for (int y = 0; y < 512; y++)
      for (int x = 0; x < 512; x++) s_swTexture[((y >> 4) << 13) + ((x >> 4) << 8) + ((y & 15) << 4) + (x & 15)] = rows[y * 512 + x];
    d->CurTexturePtr = s_swTexture.data();
  } else if (verb == "swline") {
    S32 v[6];
    U32 c;
    if (!Read(in, v, 6) || !(in >> c)) return "bad arguments";
    std::memcpy(s_aVerts, v, sizeof v);
    tsDisplay_VertexPointer(d, 3, 0, 0, s_aVerts);
    // Clears the coordinates an earlier swquad may have set, since a line has none.
    tsDisplay_TexCoordPointer(d, 2, 0, 0, nullptr);
    // The full render mode holds only while the vertices are processed; the script's own mode is
    // back before the line is drawn.
    const S32 mode = d->RenderMode;
    d->RenderMode = tsRM_FULL;
    const S32 r = tsDisplay_ProcessVertices(d, 0, 2);
    d->RenderMode = mode;
    d->CurColor = c;
    const S32 idx[2] = {0, 1};
    // Nothing is drawn when processing returned 0, and the answer shows that value.
    if (r) tsDisplay_DrawLineStrip(d, 1, idx);
    answer = "swline " + std::to_string(r);
  } else if (verb == "swquad") {
    S32 v[20];
    if (!Read(in, v, 20)) return "bad arguments";
    // Splits five numbers a corner into the two arrays: corner 2 starts at v[10] and fills
    // s_aVerts[6] to [8] and s_aUv[4] and [5].
    for (int k = 0; k < 4; k++) {
      s_aVerts[3 * k] = v[5 * k];
      s_aVerts[3 * k + 1] = v[5 * k + 1];
      s_aVerts[3 * k + 2] = v[5 * k + 2];
      s_aUv[2 * k] = v[5 * k + 3];
      s_aUv[2 * k + 1] = v[5 * k + 4];
    }
    tsDisplay_VertexPointer(d, 3, 0, 0, s_aVerts);
    tsDisplay_TexCoordPointer(d, 2, 0, 0, s_aUv);
    const S32 r = tsDisplay_ProcessVertices(d, 0, 4);
    const S32 idx[4] = {0, 1, 2, 3};
    tsDisplay_DrawTextureQuad(d, 4, idx);
    answer = "swquad " + std::to_string(r);
  } else if (verb == "overlay") {
    std::string out;
    if (!(in >> out)) return "bad arguments";
    // Writes the whole 1024 x 600 buffer whatever size init gave, with each RGB565 pixel unchanged
    // as one 16-bit grey sample.
    if (!WritePgm(out, 1024, 600, reinterpret_cast<const U16*>(d->BackBuffer), 1024)) return "cannot write " + out;
  } else {
    return "unknown command " + verb;
  }
  if (d->Error != 0) {
    char text[32];
    std::snprintf(text, sizeof text, "error 0x%08X", static_cast<U32>(d->Error));
    return text;
  }
  return answer;
}

}  // namespace

int main(int argc, char** argv) {
  std::string script;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--no-gl") == 0) {
      // The variable must be set before the settings are read again, and both must happen before a
      // script's init creates the context.
      setenv("TOLVIN_NO_EGL", "1", 1);
      EGL_HOST_vReadSettings();
    } else if (script.empty()) {
      script = argv[i];
    } else {
      std::fprintf(stderr, "usage: %s [--no-gl] [SCRIPT]\n", argv[0]);
      return 2;
    }
  }
  std::ifstream file;
  if (!script.empty()) {
    file.open(script);
    if (!file) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], script.c_str());
      return 1;
    }
  }
  // Both choices are existing streams and the result is a reference, so nothing is copied.
  std::istream& in = script.empty() ? std::cin : file;
  std::string line;
  // A command that fails only prints its answer; the script goes on and the exit status stays 0.
  while (std::getline(in, line)) {
    const std::string answer = Command(line);
    if (!answer.empty()) std::printf("%s\n", answer.c_str());
    // Output to a pipe is buffered in blocks, so without this flush a program that waits for each
    // answer before sending the next command would hang.
    std::fflush(stdout);
  }
  if (s_bInit) tsDisplay_Release(&s_d);
  return 0;
}
