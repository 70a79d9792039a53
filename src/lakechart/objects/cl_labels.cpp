// Labels and symbols after rotation.
#include "lakechart/objects/cl_labels.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lakechart/card/cl_card.h"
#include "lakechart/image/cl_colors.h"
#include "lakechart/image/cl_compose.h"
#include "lakechart/card/cl_file.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/card/cl_heap.h"
#include "lakechart/follow/cl_vectro.h"
#include "lakechart/objects/cl_objects.h"
#include "lakechart/image/cl_text.h"
#include "lakechart/image/cl_tiles.h"


// Draws what must stay readable on an already rotated chart: contour depths, symbols, names, route
// shields and optional statistics. QSVPostRotationProcessing runs the steps in order, with
// positions kept in world units until ClWorldToOutput turns them into output pixels. Contour
// depths are drawn as soon as they pass FilterNearbyText, which compares them with the list that
// ClLabelListStart allocates and resets. Names and shields are first collected by
// RoomForNameOnScreen, so that overlaps are settled before the first of them is drawn. The abort
// callback is polled between objects and cells, and abandon then releases what the pass holds.
CL_TEXT_IN_IMAGE* TextInImageBuffer = nullptr;
int nTextInImage = 0;
// Set to 1 when a contour label found the list full and so was drawn without being recorded.
int ii = 0;
// 0 lets every contour label through, and none is recorded.
int DoFilter = 1;
int FlipText = 1;
int MinDistBetweenShields = 0;
CL_NAME_ON_SCREEN* NamesOnScreenBuffer = nullptr;
int nNamesOnScreen = 0;
int MaxNamesOnScreen = 0;
int nPRTAborts = 0;
// Contour labels that reached the filter, including those it then dropped.
int nDisplayed = 0;
int nCellsRead = 0;
U32 TotPRTime = 0;

namespace {

constexpr int TEXT_CUT = 1023;

U32 swapRedBlue(U32 c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

bool meets(const MNMXCORL& a, const MNMXCORL& b) {
  return a.xmn <= b.xmx && a.xmx >= b.xmn && a.ymn <= b.ymx && a.ymx >= b.ymn;
}

}  // namespace

// Keeps an existing buffer and just empties it. Without memory it returns 0, and labels are then
// drawn without a distance check.
int ClLabelListStart(void) {
  if (TextInImageBuffer == nullptr)
    TextInImageBuffer =
        static_cast<CL_TEXT_IN_IMAGE*>(cl_trymalloc(sizeof(CL_TEXT_IN_IMAGE) * CL_MAX_CONTOUR_LABELS));
  nTextInImage = 0;
  ii = 0;
  return TextInImageBuffer != nullptr ? 1 : 0;
}

void ClLabelListEnd(void) {
  if (TextInImageBuffer != nullptr) cl_free(TextInImageBuffer);
  TextInImageBuffer = nullptr;
  nTextInImage = 0;
}

// Scales the offset from the centre to pixels, rotates it, and turns y over, since world y grows
// upward and output y downward. At 2 metres per pixel and no rotation, a point 200 metres east of
// the centre of an 800-pixel output lands at x = 500.
void ClWorldToOutput(const CL_LABEL_CONTEXT* c, S32 x, S32 y, int* px, int* py) {
  const double m = MetersPerPixel > 0 ? MetersPerPixel : 1.0;
  // Far points are held to a million pixels, so the products with the sine and cosine, scaled by
  // 256, fit even a 32-bit long. Such points still fall far outside the output.
  auto clampPx = [](double v) { return v < -1e6 ? -1000000L : v > 1e6 ? 1000000L : static_cast<long>(v); };
  const long u = clampPx((static_cast<double>(x) - c->centreX) / m);
  const long v = clampPx((static_cast<double>(y) - c->centreY) / m);  // upward
  const S32 a = ClFxAngle(c->rotation), cs = FxCos(a), sn = FxSin(a);
  const long rx = (u * cs - v * sn) >> 8, ry = (u * sn + v * cs) >> 8;
  *px = static_cast<int>(c->output.width / 2 + rx);
  *py = static_cast<int>(c->output.height / 2 - ry);
}

// Draws text centred on a world point. The angle is in tenths of a degree and turns with the
// chart, except that 0 means level on the output whatever the rotation. A font error is returned
// and also kept in result[0].
int YvDisplayTextChar(CL_LABEL_CONTEXT* c, const char* text, int length, S32 x, S32 y, int angle, int fontSize,
                      U32 colour, U32 outline) {
  CL_TEXT_IMAGES* t = &c->instance->text;
  const int e = TextChangeFontSize(t, c->instance->path, fontSize);
  if (e != 0) {
    c->result[0] = e;
    return e;
  }
  if (!TextImagesAreValid(t)) return 0;
  int px = 0, py = 0;
  ClWorldToOutput(c, x, y, &px, &py);
  int degrees = 0;
  if (angle != 0) {
    int a = (angle + 10 * c->rotation) % 3600;
    if (a < 0) a += 3600;
    // Text that would read upside down is turned by half a circle. Angle 1000 with rotation 30
    // gives 1300, then 3100, and is drawn at 310 degrees; the final remainder brings both 360 and
    // turns beyond it back into range.
    if (a > 900 && a < 2700) a += 1800;
    degrees = ((a + 5) / 10) % 360;
  }
  return TextRender(t, &c->output, text, length, 1, px, py, degrees, 0, colour, outline);
}

void YvDisplayBitmap(CL_LABEL_CONTEXT* c, const char* path, int percent, S32 x, S32 y) {
  // The last bitmap stays loaded, so a run of equal symbols reads its file once. The path is
  // stored before loading, so a file that failed isn't tried again until another path comes
  // between; BmIsValid stops the drawing in that case.
  if (std::strncmp(path, c->scratchPath, CL_PATH_CHARS) != 0) {
    BmDestroy(&c->scratch);
    std::snprintf(c->scratchPath, sizeof c->scratchPath, "%s", path);
    const int e = BmLoad(&c->scratch, path);
    if (e != 0) {
      c->result[1] = e;
      return;
    }
  }
  if (!BmIsValid(&c->scratch)) return;
  const CL_BITMAP& b = c->scratch;
  // Rounded to the nearest pixel: 15 pixels at 50 percent become 8.
  const int dw = (b.width * percent + 50) / 100, dh = (b.height * percent + 50) / 100;
  if (dw <= 0 || dh <= 0) return;
  int px = 0, py = 0;
  ClWorldToOutput(c, x, y, &px, &py);
  // White is transparent; the other colours join the output palette.
  int map[256];
  // -2 marks a source colour not looked up yet and -1 one that isn't drawn, so each colour is
  // searched for in the output palette at most once per call.
  for (int& m : map) m = -2;
  const int left = px - dw / 2, top = py - dh / 2;
  CL_BITMAP& o = c->output;
  for (int j = 0; j < dh; j++) {
    const int oy = top + j;  // from the top
    if (oy < 0 || oy >= o.height) continue;
    const int sy = b.height - 1 - (j * b.height) / dh;  // source rows from the bottom
    for (int i = 0; i < dw; i++) {
      const int ox = left + i;
      if (ox < 0 || ox >= o.width) continue;
      const U8 s = b.pixels[static_cast<size_t>(sy) * b.width + (i * b.width) / dw];
      if (map[s] == -2) {
        const ClColor& k = b.palette.colors[s];
        if (k.ucRed == 255 && k.ucGreen == 255 && k.ucBlue == 255) {
          map[s] = -1;
        } else {
          int index = 0;
          // A colour the output palette can't take is left undrawn.
          map[s] = PaletteColorAdd(&o.palette, k.ucRed | k.ucGreen << 8 | k.ucBlue << 16, &index) ? index : -1;
        }
      }
      if (map[s] < 0) continue;
      // Output rows are stored from the bottom up, while oy counts from the top.
      o.pixels[static_cast<size_t>(o.height - 1 - oy) * o.width + ox] = static_cast<U8>(map[s]);
    }
  }
}

// Returns 1 when the label must be dropped: outside the view or too near one already accepted.
// Otherwise it records the label, so a call has a lasting effect and earlier labels win over later
// ones.
int FilterNearbyText(int depth, S32 x, S32 y) {
  if (DoFilter == 0) return 0;
  if (!PointInBound(x, y, &YvImageBounds)) return 1;
  for (int i = 0; TextInImageBuffer != nullptr && i < nTextInImage; i++) {
    const CL_TEXT_IN_IMAGE& e = TextInImageBuffer[i];
    // The distance is the sum of both axes, so points 30 and 40 apart count as 70. Equal depths
    // use a limit of their own.
    const long d = std::labs(static_cast<long>(e.x) - x) + std::labs(static_cast<long>(e.y) - y);
    if (d < (e.depth == depth ? SameDepthFilter : DiffDepthFilter)) return 1;
  }
  if (TextInImageBuffer != nullptr && nTextInImage < CL_MAX_CONTOUR_LABELS)
    TextInImageBuffer[nTextInImage++] = CL_TEXT_IN_IMAGE{x, y, depth};
  else
    ii = 1;
  return 0;
}

// Turns an encoded depth into text in the chosen unit. Without metric encoding a depth is in feet;
// with it, a depth counts quarter metres.
void ClDepthLabelText(int depth, char* text, int size) {
  bool trim = true;
  if (isMetricEncoded == 0) {
    if (g_eUnitType == 1) std::snprintf(text, static_cast<size_t>(size), "%.1f", static_cast<float>(depth * 0.3048f));
    else if (g_eUnitType == 2) std::snprintf(text, static_cast<size_t>(size), "%.1f", depth * 0.3048 * 0.5470160377285899);
    else {
      std::snprintf(text, static_cast<size_t>(size), "%i", depth);
      trim = false;
    }
  } else {
    if (g_eUnitType == 1) {
      trim = false;
      // Shows no more decimals than the quarters need: 8 gives 2, 6 gives 1.5 and 7 gives 1.75.
      if (depth % 4 == 0) std::snprintf(text, static_cast<size_t>(size), "%i", depth / 4);
      else if (depth % 2 == 0) std::snprintf(text, static_cast<size_t>(size), "%.1f", depth * 0.25);
      else std::snprintf(text, static_cast<size_t>(size), "%.2f", depth * 0.25);
    } else if (g_eUnitType == 2) {
      std::snprintf(text, static_cast<size_t>(size), "%.1f", depth * 0.25 * 0.5470160377285899);
    } else {
      std::snprintf(text, static_cast<size_t>(size), "%.1f", depth * 0.25 * 3.2808398544653277);
    }
  }
  // A whole value such as 7.0 is drawn as 7.
  if (trim && std::strlen(text) == 3 && text[2] == '0') text[1] = '\0';
}

void DisplayTextChar(CL_LABEL_CONTEXT* c, const char* chars, int count, S32 x, S32 y, int angle, int fontSize,
                     int noFilter) {
  // At most seven characters, since digits holds eight with the terminator.
  if (count < 1 || count > 7) return;
  if (count == 1 && chars[0] == '0') return;
  char digits[8];
  std::memcpy(digits, chars, static_cast<size_t>(count));
  digits[count] = '\0';
  const int depth = std::atoi(digits) + DepthOffset;
  // DepthOffset can bring a shallow depth to 0 or below, which isn't drawn.
  if (depth < 1) return;
  nDisplayed++;
  if (noFilter == 0 && FilterNearbyText(depth, x, y)) return;
  U32 colour = swapRedBlue(DepthColor(depth, depth, HighlightDepth, HighlightDepthRange, ShowDepthColors));
  // The hazard colour overrides the depth colour at HazardDepth and shallower. The colour chosen
  // here becomes the outline; the digits themselves are drawn with colour 0.
  if (ShowHazardAreas != 0 && depth <= HazardDepth) colour = swapRedBlue(g_ClParams.HazardDepthColor);
  char text[32];
  ClDepthLabelText(depth, text, sizeof text);
  if (FlipText != 0 && (angle < 0 || (angle >= 901 && angle <= 2699))) angle += 1800;
  YvDisplayTextChar(c, text, static_cast<int>(std::strlen(text)), x, y, angle, fontSize, 0, colour);
}

// Estimates the space of a text from its length and font size, without measuring the glyphs. At 10
// metres per pixel, font size 16 and 7 characters, it reaches 10 * 0.5 * 16 * 4 = 320 metres to
// each side and 170 up and down. The box is symmetrical, so its middle gives the point back when
// the name is drawn.
MNMXCORL ClNameBox(S32 x, S32 y, int length, int fontSize) {
  const double m = MetersPerPixel;
  const S32 dx = static_cast<S32>(m * 0.5 * fontSize * (length / 2 + 1));
  const S32 dy = static_cast<S32>((fontSize + 1) * m);
  return MNMXCORL{x - dx, y - dy, x + dx, y + dy};
}

// Returns 1 only when a new entry is added. The first listed box that overlaps decides: a higher
// priority takes over that entry in place and still returns 0, while an equal or lower one is
// dropped. Among equals the text offered first therefore stays.
int RoomForNameOnScreen(const char* text, int length, int shield, int priority, int fontSize, U32 colour, U32 outline,
                        const MNMXCORL* box) {
  if (NamesOnScreenBuffer == nullptr) return 0;
  const int n = length < CL_NAME_CHARS ? length : CL_NAME_CHARS;  // longer texts are cut
  char cut[CL_NAME_CHARS + 1];
  std::memcpy(cut, text, static_cast<size_t>(n));
  cut[n] = '\0';
  for (int i = 0; i < nNamesOnScreen; i++) {
    CL_NAME_ON_SCREEN& e = NamesOnScreenBuffer[i];
    if (meets(e.box, *box)) {
      if (e.priority < priority) {
        e.box = *box;
        e.priority = priority;
        e.fontSize = fontSize;
        e.colour = colour;
        e.outline = outline;
        e.shield = shield;
        std::memcpy(e.text, cut, sizeof cut);
      }
      return 0;
    }
    // The same text with the same shield isn't repeated close by. Both boxes grow by
    // MinDistBetweenShields, so the gap needed is twice that distance. Plain names have shield 0
    // and follow this rule too.
    if (e.shield == shield && std::strcmp(e.text, cut) == 0) {
      MNMXCORL a = e.box, b = *box;
      InflateMnMxL(&a, MinDistBetweenShields);
      InflateMnMxL(&b, MinDistBetweenShields);
      if (meets(a, b)) return 0;
    }
  }
  if (nNamesOnScreen >= MaxNamesOnScreen) return 0;
  CL_NAME_ON_SCREEN& e = NamesOnScreenBuffer[nNamesOnScreen++];
  e = CL_NAME_ON_SCREEN{*box, priority, fontSize, colour, outline, shield, {}};
  std::memcpy(e.text, cut, sizeof cut);
  return 1;
}

namespace {

// State of one pass that a stop must clean up: the abort callback, which may be null, and the open
// enumeration. endEnum clears the pointer, so calling it twice does no harm.
struct Pass {
  CL_LABEL_CONTEXT* c;
  ClAbortCallback abort;
  CL_OBJ_ENUM* e = nullptr;
  bool stop() { return abort != nullptr && abort(); }
  void endEnum() {
    if (e != nullptr) QSVEndEnumObjects(e);
    e = nullptr;
  }
};

// The pending contour label of a cell.
struct Label {
  char chars[8];
  int n = 0;
  // Sums over the characters so far, divided by n when the label is drawn.
  long sx = 0, sy = 0, sa = 0;
  int fontSize = 0;
  int noFilter = 0;
  void clear() {
    n = 0;
    sx = sy = sa = 0;
    noFilter = 0;
  }
};

// Places the label at the mean position and angle of its characters: two digits at tile x 100 and
// 108 are drawn around 104. The label is empty afterwards and ready for the next.
void drawLabel(CL_LABEL_CONTEXT* c, Label& l, const CL_CELL_BLOCK* b) {
  if (l.n <= 0) return;
  CL_POINT at{};
  TilePointToWorldPoint(&at, static_cast<S32>(l.sx / l.n), static_cast<S32>(l.sy / l.n), &b->bounds);
  DisplayTextChar(c, l.chars, l.n, at.x, at.y, static_cast<int>(l.sa / l.n), l.fontSize, l.noFilter);
  l.clear();
}

void labelsOfCell(CL_LABEL_CONTEXT* c, const CL_CELL_BLOCK* b) {
  Label l;
  for (int i = 0; i < b->count; i++) {
    TextRec r;
    DecodeTextRec(b->records + static_cast<size_t>(i) * CL_TEXT_RECORD_BYTES, &r);
    // Position 0 begins a new label, so the pending one is complete and is drawn now.
    if (r.position == 0) {
      if (l.n > 0) drawLabel(c, l, b);
      else l.clear();
    }
    // Exempts the label from the distance filter. The marker counts only behind the last
    // character, because each further character sets noFilter back to 0.
    if (r.character == '!') {
      l.noFilter = 1;
      continue;
    }
    if (l.n >= 4) l.clear();  // a fifth character: the label restarts with it
    l.chars[l.n++] = static_cast<char>(r.character);
    l.sx += r.x;
    l.sy += r.y;
    l.sa += r.angle;
    l.fontSize = r.fontSize;
    l.noFilter = 0;
  }
  // No following record would complete the cell's last label, so it is drawn here.
  drawLabel(c, l, b);
}

// Offers the texts of an enumeration to the name list; false when the pass was stopped.
bool offerTexts(Pass& p, int kind, int fontSize, U32 colour, bool byPopulation) {
  CL_OBJECT* o = nullptr;
  while (QSVEnumNextObject(p.e, &o)) {
    const int length = o->textLength < TEXT_CUT ? o->textLength : TEXT_CUT;
    if (length > 0) {
      const MNMXCORL box = ClNameBox(o->x, o->y, length, fontSize);
      const int shield = kind == CL_OBJ_SHIELD ? o->value : 0;
      // The name list copies the text, so the object can be freed right after. For lakes and
      // cities the object's size is the priority; chart texts and shields have 0.
      RoomForNameOnScreen(o->text, length, shield, byPopulation ? o->size : 0, fontSize, colour, 0xFFFFFF, &box);
    }
    cl_free(o);
    // The enumeration stays open here; the caller must go on to abandon, which ends it.
    if (p.stop()) return false;
  }
  p.endEnum();
  return true;
}

// Cleans up after a stop at any step and returns the pass's result 0. A stop among the contour
// labels leaves the text scan open, so that is ended as well. What has already been drawn stays in
// the output.
int abandon(Pass& p) {
  p.endEnum();
  GetQSVCTextTerminate();
  if (NamesOnScreenBuffer != nullptr) cl_free(NamesOnScreenBuffer);
  NamesOnScreenBuffer = nullptr;
  nNamesOnScreen = 0;
  ClearImageTileBuffer();
  ClEmptyReadCache();
  nPRTAborts++;
  return 0;
}

}  // namespace

void ClStatisticsLines(char lines[CL_STAT_LINES][CL_STAT_LINE_CHARS], S32 cx, S32 cy, int width, int height, double m) {
  const CL_FILE_STATS f = ClFileStats();
  const CL_COMPOSE_STATS cs = ClComposeStats();
  const int level = cs.nLevels > 0 ? cs.levels[0] : -1;
  std::snprintf(lines[0], CL_STAT_LINE_CHARS, "PARM  X-%i  Y-%i  IW-%i  IH-%i  SCL-%f LEV-%i AB-%i IC-%i",
                static_cast<int>(cx), static_cast<int>(cy), width, height, m, level, nImageAborts, NumImageCalls);
  std::snprintf(lines[1], CL_STAT_LINE_CHARS, "DBTIMES  NC-%i  TI-%i  NS-%i  TS-%i  PR-%i RD-%i EX-%i", nCellsRead,
                static_cast<int>(TotImageTime), NumStretchCalls, static_cast<int>(TotStretchTime),
                static_cast<int>(TotPRTime), f.totreadtime, nDisplayed);
  std::snprintf(lines[2], CL_STAT_LINE_CHARS,
                "IO  opens %i maxopentime %i seeks %i  maxtime %i  reads %i  totread %i:%i  nnread %i no %i", f.numopen,
                f.maxopentime, f.numseek, f.maxseektime, f.numreads, f.totread, f.actualRead, NotNeededReads,
                f.NumOpenedFiles);
  // Reads and read times of the call sites 1 to 35.
  for (int row = 0; row < 2; row++) {
    char* out = lines[3 + row];
    int used = 0;
    out[0] = '\0';
    // snprintf returns the length it wanted, so used can pass the end of the line. The loop
    // condition then stops before the remaining size would turn negative.
    for (int site = 1; site < CL_READ_SITES && used < CL_STAT_LINE_CHARS; site++) {
      const int v = row == 0 ? ClFileSiteReads(site) : ClFileSiteTime(site);
      const int n = std::snprintf(out + used, static_cast<size_t>(CL_STAT_LINE_CHARS - used), site > 1 ? " %i" : "%i", v);
      if (n < 0) break;
      used += n;
    }
  }
  // Comes before the calls to ClFileSlowest, which fetch entries by rank.
  SortFileTimes();
  char key[5][10];
  int bytes[5], time[5];
  for (int k = 0; k < 5; k++) ClFileSlowest(k, key[k], &bytes[k], &time[k]);
  std::snprintf(lines[5], CL_STAT_LINE_CHARS, "%s-%i-%i   %s-%i-%i   %s-%i-%i   %s-%i-%i   %s-%i-%i", key[0], bytes[0],
                time[0], key[1], bytes[1], time[1], key[2], bytes[2], time[2], key[3], bytes[3], time[3], key[4], bytes[4],
                time[4]);
  std::snprintf(lines[6], CL_STAT_LINE_CHARS, "IAborts: %i PAborts: %i IPCPtim: %i IPTLtim: %i IPDtim: %i", nImageAborts,
                nPRTAborts, ipcptime, iptltime, ipdeptime);
  std::snprintf(lines[7], CL_STAT_LINE_CHARS, "IPOpt1: %i IPOpt3: %i IPOOff: %i IPTrk: %i", ipOpt1Time, ipOpt3Time,
                ipOffTime, ipTrkTime);
}

void ClDrawStatistics(CL_LABEL_CONTEXT* c, S32 cx, S32 cy, int width, int height, double m) {
  char lines[CL_STAT_LINES][CL_STAT_LINE_CHARS];
  ClStatisticsLines(lines, cx, cy, width, height, m);
  // Pixels above the centre, multiplied by m because positions are given in world units.
  static constexpr int OFFSET[CL_STAT_LINES] = {120, 90, 60, 30, 0, -30, -60, -90};
  for (int i = 0; i < CL_STAT_LINES; i++)
    YvDisplayTextChar(c, lines[i], static_cast<int>(std::strlen(lines[i])), cx, cy + static_cast<S32>(OFFSET[i] * m), 0,
                      16, 0xA4, 0xFFFFFF);
}

// Returns 1 when the pass ran to its end and 0 when the callback stopped it. The view globals are
// set first, because ClWorldToOutput, ClNameBox and the label filter read them.
int QSVPostRotationProcessing(CL_LABEL_CONTEXT* c, int width, int height, S32 cx, S32 cy, double m, int, int, int,
                              int contourLines, int, int, int, int, ClAbortCallback abort) {
  const auto started = std::chrono::steady_clock::now();
  const CL_PARAMS& k = g_ClParams;
  MetersPerPixel = m;
  MetersPerPixel_100000 = static_cast<S32>(m * 100000);
  YvImageCenter = CL_POINT{width / 2, height / 2};
  YvImageCenterWorld = CL_POINT{cx, cy};
  YvImageCenterWorld_100 = CL_POINT{cx * 100, cy * 100};
  ImageWidth = width;
  ImageHeight = height;
  // Half the view in metres: 800 pixels at 10 metres give 4000, and the bounds reach one metre
  // further on each side.
  const S32 hw = static_cast<S32>(m * (width / 2)), hh = static_cast<S32>(m * (height / 2));
  YvImageBounds = MNMXCORL{cx - 1 - hw, cy - 1 - hh, cx + 1 + hw, cy + 1 + hh};
  WantExtendedText = 0;
  // 100 pixels' worth of metres at this scale.
  MinDistBetweenShields = static_cast<int>(m * 100);
  // Half the longer side of the view, the search radius for the enumerations.
  const double R = m * (width > height ? width : height) / 2;
  Pass p{c, abort};
  // 1. Contour labels.
  if (contourLines != 0 && DisplayContourText != 0 && m < k.MAX_CONTOURTEXT_SCALE) {
    for (char letter = 'A'; letter <= MaxSubFileID && letter >= 'A'; letter++) {
      char l = letter;
      if (!ImageBoundsInFileBounds(-2, &l, &YvImageBounds)) {
        // A changed letter means the index has no such sub-file, so none of the later letters can
        // match either.
        if (l != letter) break;
        continue;
      }
      CL_POINT cursor{};
      if (!GetQSVCTextInit(width, height, cx, cy, m, &cursor, letter)) continue;
      CL_CELL_BLOCK* b = nullptr;
      while ((b = GetQSVCTextTile(&cursor)) != nullptr) {
        nCellsRead++;
        labelsOfCell(c, b);
        ClCellBlockFree(b);
        if (p.stop()) return abandon(p);
      }
      GetQSVCTextTerminate();
    }
  }
  // 2. Point symbols.
  if (m < k.MAX_CHARTOBJECT_SCALE && QSVBeginEnumObjects(cx, cy, R, m, -CL_OBJ_SYMBOL, &p.e)) {
    CL_OBJECT* o = nullptr;
    while (QSVEnumNextObject(p.e, &o)) {
      char path[CL_PATH_CHARS + 40];
      std::snprintf(path, sizeof path, "%s%s%i.bmp", QSVPath, MapPrefix, static_cast<int>(o->value));
      YvDisplayBitmap(c, path, 100, o->x, o->y);
      cl_free(o);
      if (p.stop()) return abandon(p);
    }
    p.endEnum();
  }
  // 3. The name list.
  MaxNamesOnScreen = static_cast<int>(static_cast<double>(width) * height * 0.0004);
  // An output of 800 by 480 has room for 153 names. Without a buffer RoomForNameOnScreen declines
  // every name, and the drawing loop has nothing to do.
  nNamesOnScreen = 0;
  NamesOnScreenBuffer = MaxNamesOnScreen > 0 ? static_cast<CL_NAME_ON_SCREEN*>(cl_trymalloc(
                                                   sizeof(CL_NAME_ON_SCREEN) * static_cast<size_t>(MaxNamesOnScreen)))
                                             : nullptr;
  // Metres per pixel beyond 50, used to raise the population limit as the view widens. At 190 it
  // is 140, giving 19600 / 7 = 2800 for lakes and 19600 / 50 = 392 for cities; up to 50 both
  // limits are 0.
  const int over = m - 50.0 > 0 ? static_cast<int>(m - 50.0) : 0;
  // 4. Chart texts.
  if (m < k.MAX_CHARTTEXT_SCALE && QSVBeginEnumObjects(cx, cy, R, m, CL_OBJ_TEXT, &p.e))
    if (!offerTexts(p, CL_OBJ_TEXT, k.ChartTextSize, k.ChartTextColor, false)) return abandon(p);
  // 5. Lake names, 6. city names.
  for (int kind : {CL_OBJ_LAKE, CL_OBJ_CITY}) {
    const bool lake = kind == CL_OBJ_LAKE;
    if (!(m > (lake ? k.MIN_LAKENAME_TEXT_SCALE : k.MIN_CITY_TEXT_SCALE))) continue;
    if (!QSVBeginEnumObjects(cx, cy, R, m, kind, &p.e)) continue;
    // Scales with the grid cell's area against the view's: equal areas give 2049, and the added 1
    // keeps it from falling to 0. Both limits are set before offerTexts starts to fetch objects.
    MaxNamesPerTile = static_cast<int>(static_cast<double>(GridHeight) * GridWidth / (m * m * width * height) * 2048.0) + 1;
    MinPopulation = over * over / (lake ? 7 : 50);
    if (!offerTexts(p, kind, lake ? k.LakeTextSize : k.CityTextSize, lake ? k.LakeTextColor : k.CityTextColor, true))
      return abandon(p);
  }
  // 7. Route shields.
  if (QSVBeginEnumObjects(cx, cy, R, m, CL_OBJ_SHIELD, &p.e))
    if (!offerTexts(p, CL_OBJ_SHIELD, k.ChartTextSize, k.ChartTextColor, false)) return abandon(p);
  // 8. The name list, in order.
  for (int i = 0; i < nNamesOnScreen; i++) {
    const CL_NAME_ON_SCREEN& e = NamesOnScreenBuffer[i];
    // Summed in 64 bits, since two large coordinates can overflow 32 bits.
    const S32 x = static_cast<S32>((static_cast<long long>(e.box.xmn) + e.box.xmx) / 2);
    const S32 y = static_cast<S32>((static_cast<long long>(e.box.ymn) + e.box.ymx) / 2);
    U32 colour = e.colour, outline = e.outline;
    const int length = static_cast<int>(std::strlen(e.text));
    if (e.shield != 0) {
      char path[CL_PATH_CHARS + 40];
      // The text's length picks the bitmap: 94 uses the one ending in a, 494 the one ending in b.
      // The bitmap is drawn before the text, which would otherwise be covered.
      std::snprintf(path, sizeof path, "%ssh%i%c.bmp", QSVPath, e.shield, length < 3 ? 'a' : 'b');
      YvDisplayBitmap(c, path, 100, x, y);
      if (e.shield == 5001) {
        colour = 0xFFFFFF;
        outline = 0;
      } else if (e.shield == 5002 || e.shield == 5100 || e.shield == 5200) {
        outline = 0;
      }
    }
    YvDisplayTextChar(c, e.text, length, x, y, 0, e.fontSize, colour, outline);
  }
  // 9. Free the list; 10. the image reader starts afresh.
  if (NamesOnScreenBuffer != nullptr) cl_free(NamesOnScreenBuffer);
  NamesOnScreenBuffer = nullptr;
  nNamesOnScreen = 0;
  InitCalled = 0;
  // Taken before the statistics are drawn, so they show this pass's time without their own.
  TotPRTime = static_cast<U32>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
  if (Dbug != 0) ClDrawStatistics(c, cx, cy, width, height, m);
  return 1;
}
