/*
 * Turns a hand-filled grid into a binary dump and loads it through the live mapper's own dump
 * loader. Publishing writes the dump to a file, loads it and repeats the load if needed to end on
 * array 0. Positions are then computed from the centre the mapper holds, so FTC_vPosition is
 * meaningful only after a successful publish.
 */
#include "support/livemap_ftc_grid.h"

#include <cmath>
#include <cstring>
#include <fstream>

#include "livemap/u_livemapper.h"

namespace {
constexpr double kM = 111177.4733520388;
void PutU32(std::vector<U8>& b, size_t at, U32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<U8>(v >> (8 * i));
}
void PutF64(std::vector<U8>& b, size_t at, double d) {
  U64 v;
  memcpy(&v, &d, 8);
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<U8>(v >> (8 * i));
}
void PutS16(std::vector<U8>& b, size_t at, S16 v) {
  b[at] = static_cast<U8>(static_cast<U16>(v));
  b[at + 1] = static_cast<U8>(static_cast<U16>(v) >> 8);
}
}  // namespace

FtcGrid::FtcGrid() : depth(1024 * 1024, -1), bt(1024 * 1024, -1) {}

std::vector<U8> FtcGrid::Dump() const {
  std::vector<U8> b(LIVEMAP_DUMP_BYTES, 0);
  memcpy(b.data(), "LMG1", 4);
  PutU32(b, 4, 1);
  b[12] = valid ? 1 : 0;
  b[13] = validBT ? 1 : 0;
  const double c = std::cos(lat * 0.017453292519943295);
  // The centre is cell 507 and kM is the number of cells per degree, so cell 0 lies 507 cells
  // north or west and cell 1023 lies 516 south or east. Longitude is also divided by the cosine of
  // the latitude.
  PutF64(b, 16, lat + 507 / kM);
  PutF64(b, 24, lat - 516 / kM);
  PutF64(b, 32, lon + 516 / (c * kM));
  PutF64(b, 40, lon - 507 / (c * kM));
  for (int i = 0; i < 4; ++i) {
    PutS16(b, 48 + 2 * i, range[i]);
    PutS16(b, 56 + 2 * i, range[i]);
  }
  for (size_t i = 0; i < depth.size(); ++i) {
    PutS16(b, 64 + 2 * i, depth[i]);
    // The bottom types follow the whole depth block, starting at 64 + 2 * 1048576 = 2097216.
    PutS16(b, 64 + 2 * depth.size() + 2 * i, bt[i]);
  }
  return b;
}

bool FtcGrid::Publish(const std::string& hostPath) const {
  std::vector<U8> b = Dump();
  {
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  if (!U_LIVEMAPPER_bLoadGridDump(hostPath.c_str())) return false;
  // A load can leave the other array current, so the same dump is loaded once more. The block
  // above has already closed the stream, so the loader sees the complete file.
  if (ZrShmGrid.s32CurrentArray.load() != 0 && !U_LIVEMAPPER_bLoadGridDump(hostPath.c_str())) return false;
  return ZrShmGrid.s32CurrentArray.load() == 0;
}

void FTC_vPosition(double x, double y, double* pdLat, double* pdLong) {
  // The inverse of the layout in Dump: x 507, y 507 gives the centre itself, and a larger y goes
  // south.
  const double lat0 = MapGenerator.dMapCenterLat, lon0 = MapGenerator.dMapCenterLong;
  *pdLat = lat0 + (507 - y) / kM;
  *pdLong = lon0 + (x - 507) / (std::cos(lat0 * 0.017453292519943295) * kM);
}
