// Rotation and general 2 x 2 transformation: an inverse mapping over every target pixel with
// incremental fixed-point accumulators (12 fractional bits for rotation, 14 for the matrix).
// Target pixels whose source lies outside keep their contents.
#include <cmath>

#include "terrain/image/itl_pixel.h"

namespace {

// The fixed-point description of one mapping: per column (du, dv), per row (ru, rv); the
// accumulators at target (0, 0) are u0, v0; `bits` fractional bits; whether the nearest
// sampling may use the last column and row.
struct MAPPING {
  // One source pixel is 1 << bits, so a rotation by 0 degrees has du = rv = 4096 and dv = ru = 0.
  S64 du, dv, ru, rv, u0, v0;
  int bits;
  // Set for rotation and clear for the matrix, where nearest sampling leaves out the last column
  // and row just as bilinear does.
  bool nearestWholeImage;
};

template <int SD, int TD, bool LINEAR>
void s_map(const ItlImage* source, ItlImage* target, S32 scx, S32 scy, const MAPPING& m) {
  if (source->depth != SD || target->depth != TD || source->data == nullptr || target->data == nullptr) return;
  // These limits are exclusive. Bilinear sampling also reads the next column and row, so a source
  // 64 wide accepts columns 0 to 62, and whole-image nearest sampling 0 to 63.
  const S64 lastX = (!LINEAR && m.nearestWholeImage) ? source->width : source->width - 1;
  const S64 lastY = (!LINEAR && m.nearestWholeImage) ? source->height : source->height - 1;
  S64 ur = m.u0, vr = m.v0;
  // Row starts are kept apart from the running u and v. The sums are integers, so u at (x, y) is
  // exactly u0 + x * du + y * ru.
  for (S32 y = 0; y < target->height; y++, ur += m.ru, vr += m.rv) {
    S64 u = ur, v = vr;
    U8* out = itl::At(target, 0, y);
    for (S32 x = 0; x < target->width; x++, u += m.du, v += m.dv) {
      if constexpr (!LINEAR) {
        // Rounds to the nearest pixel, halves upwards: with 12 bits, 6144 (1.5) shifts to 3 and
        // ends as 2.
        const S64 sx = scx + (((u >> (m.bits - 1)) + 1) >> 1);
        const S64 sy = scy + (((v >> (m.bits - 1)) + 1) >> 1);
        if (sx < 0 || sy < 0 || sx >= lastX || sy >= lastY) continue;
        itl::Put<SD, TD>(itl::At(source, static_cast<S32>(sx), static_cast<S32>(sy)), out + x * TD);
      } else {
        // The shift rounds down, also below zero, which keeps whole part and fraction consistent:
        // -0.25 becomes pixel -1 with fraction 6 eighths.
        const S64 sx = scx + (u >> m.bits), sy = scy + (v >> m.bits);
        if (sx < 0 || sy < 0 || sx >= lastX || sy >= lastY) continue;
        const U32 fx = static_cast<U32>(u >> (m.bits - 3)) & 7u, fy = static_cast<U32>(v >> (m.bits - 3)) & 7u;
        const S32 cx = static_cast<S32>(sx), cy = static_cast<S32>(sy);
        itl::Blend<SD, TD>(itl::At(source, cx, cy), itl::At(source, cx + 1, cy), itl::At(source, cx, cy + 1),
                           itl::At(source, cx + 1, cy + 1), gBiLin[fy][fx], out + x * TD);
      }
    }
  }
}

// The key is built as in itlCopyImage, but ITL_PLAIN has no case and draws nothing.
void s_dispatch(const ItlImage* source, ItlImage* target, S32 scx, S32 scy, const MAPPING& m, int method) {
  if (source == nullptr || target == nullptr) return;
  switch ((source->depth << 16) | (target->depth << 8) | method) {
    case 0x20200: s_map<2, 2, false>(source, target, scx, scy, m); break;
    case 0x20201: s_map<2, 2, true>(source, target, scx, scy, m); break;
    case 0x30200: s_map<3, 2, false>(source, target, scx, scy, m); break;
    case 0x30201: s_map<3, 2, true>(source, target, scx, scy, m); break;
    case 0x30300: s_map<3, 3, false>(source, target, scx, scy, m); break;
    case 0x30301: s_map<3, 3, true>(source, target, scx, scy, m); break;
    default: break;
  }
}

}  // namespace

void itlRotateImage(const ItlImage* source, ItlImage* target, S32 sourceX, S32 sourceY, S32 targetX, S32 targetY,
                    float angle, int method) {
  const float a = angle * 0.017453292f;
  // Scales to 13 bits, then halves with rounding to reach 12: cos 30 degrees gives 7094 and then
  // 3547.
  const S64 kc = (static_cast<S32>(std::cos(a) * 8192.0f) + 1) >> 1;
  const S64 ks = (static_cast<S32>(std::sin(a) * 8192.0f) + 1) >> 1;
  const S64 dx = -static_cast<S64>(targetX), dy = -static_cast<S64>(targetY);
  // The starting values make u and v zero at (targetX, targetY), so that pixel shows (sourceX,
  // sourceY). At 90 degrees a step right in the target is a step down in the source.
  const MAPPING m{kc, ks, -ks, kc, dx * kc - dy * ks, dx * ks + dy * kc, 12, true};
  s_dispatch(source, target, sourceX, sourceY, m, method);
}

int itlTransformImage(const ItlImage* source, ItlImage* target, S32 sourceX, S32 sourceY, S32 targetX, S32 targetY,
                      const float matrix[4], int method) {
  S64 k[4];
  // The matrix leads from target offsets to source offsets, so 2.0 on the diagonal halves the
  // picture. Entries must stay below 65536 in size to fit S32 here.
  for (int i = 0; i < 4; i++) k[i] = (static_cast<S32>(matrix[i] * 32768.0f) + 1) >> 1;
  const S64 dx = -static_cast<S64>(targetX), dy = -static_cast<S64>(targetY);
  const MAPPING m{k[0], k[2], k[1], k[3], dx * k[0] + dy * k[1], dx * k[2] + dy * k[3], 14, false};
  s_dispatch(source, target, sourceX, sourceY, m, method);
  return 0;
}

int itlScaleRotateImage(const ItlImage* source, ItlImage* target, S32 sourceX, S32 sourceY, S32 targetX,
                        S32 targetY, float scaleX, float scaleY, float angle, int method) {
  const float a = angle * 0.017453292f;
  const float c = std::cos(a), s = std::sin(a);
  // This is the inverse of scaling and then rotating: scaleX = 2 at angle 0 gives 0.5, so a source
  // column covers two target columns. Both scales divide and must not be 0.
  const float matrix[4] = {c / scaleX, -s / scaleX, s / scaleY, c / scaleY};
  return itlTransformImage(source, target, sourceX, sourceY, targetX, targetY, matrix, method);
}
