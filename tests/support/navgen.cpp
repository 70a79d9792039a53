/*
 * Builds navigation records as plain byte vectors, field by field, so that tests can compare them
 * with what the store reads or writes. The small Put helpers append to a vector and the record
 * builders call them in layout order, so the order of the calls is the format. A finished record
 * can be wrapped in a file header and written under the board folder. Counts are written as given
 * and not checked against the lists.
 */
#include "support/navgen.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "board/host/hostfs.h"

namespace navgen {

void Put16(Bytes& b, U16 v) {
  b.push_back(static_cast<U8>(v));
  b.push_back(static_cast<U8>(v >> 8));
}

void Put32(Bytes& b, U32 v) {
  for (int i = 0; i < 4; i++) b.push_back(static_cast<U8>(v >> (8 * i)));
}

void PutName(Bytes& b, const std::string& name, size_t field) {
  // "ABC" in a 12-byte field gives three letters and nine zeros; a name that fills the field has
  // no terminating zero.
  for (size_t i = 0; i < field; i++) b.push_back(i < name.size() ? static_cast<U8>(name[i]) : 0);
}

Bytes Waypoint(U8 status, U8 icon, U16 depth, U32 date, S32 x, S32 y, const std::string& name) {
  Bytes b;
  b.push_back(status);
  b.push_back(icon);
  Put16(b, depth);
  Put32(b, date);
  Put32(b, static_cast<U32>(x));
  Put32(b, static_cast<U32>(y));
  PutName(b, name, 12);
  return b;
}

Bytes Route(U32 count, bool hide, bool notShared, U32 date, const std::string& name, const std::vector<U16>& points) {
  Bytes b;
  // The count is cut to 30 bits so that it cannot spill into the flags: count 2 with hide set
  // gives 0x40000002.
  Put32(b, (count & 0x3FFFFFFF) | (hide ? 1u << 30 : 0) | (notShared ? 1u << 31 : 0));
  Put32(b, date);
  PutName(b, name, 20);
  for (size_t i = 0; i < 50; i++) Put16(b, i < points.size() ? points[i] : 0);
  return b;
}

Bytes Track(U16 count, U16 firstDelta, U32 date, S32 firstX, S32 firstY, S32 lastX, S32 lastY, S32 llX, S32 llY, S32 urX,
            S32 urY, const std::string& name, const std::vector<Triple>& deltas) {
  Bytes b;
  Put16(b, count);
  Put16(b, firstDelta);
  Put32(b, date);
  for (S32 v : {firstX, firstY, lastX, lastY, llX, llY, urX, urY}) Put32(b, static_cast<U32>(v));
  PutName(b, name, 20);
  // The ring is written at full length whatever the list holds: 60 + 21,835 * 6 + 2 = 131,072
  // bytes.
  for (size_t i = 0; i < 21835; i++) {
    Triple t = i < deltas.size() ? deltas[i] : Triple{0, 0, 0};
    Put16(b, static_cast<U16>(t.dx));
    Put16(b, static_cast<U16>(t.dy));
    Put16(b, t.depth);
  }
  Put16(b, 0);
  return b;
}

Bytes Rovelo(U32 count, U32 date, const std::string& name, U64 uid, const std::vector<std::pair<S32, S32>>& points) {
  Bytes b;
  Put32(b, count);
  Put32(b, date);
  PutName(b, name, 12);
  while (b.size() < 64) b.push_back(0);
  // The padding above puts the uid at offset 64, low word first; the next padding starts the
  // points at 256, and 256 + 352 * 8 = 3,072.
  Put32(b, static_cast<U32>(uid));
  Put32(b, static_cast<U32>(uid >> 32));
  while (b.size() < 256) b.push_back(0);
  for (size_t i = 0; i < 352; i++) {
    std::pair<S32, S32> p = i < points.size() ? points[i] : std::pair<S32, S32>{0, 0};
    Put32(b, static_cast<U32>(p.first));
    Put32(b, static_cast<U32>(p.second));
  }
  return b;
}

Bytes File(U32 word, U8 type, U8 version, U16 index, const Bytes& record) {
  Bytes b;
  Put32(b, word);
  b.push_back(type);
  b.push_back(version);
  Put16(b, index);
  b.insert(b.end(), record.begin(), record.end());
  return b;
}

Bytes Journal(S32 x, S32 y, U16 depth, const std::vector<Triple>& triples) {
  Bytes b;
  Put32(b, static_cast<U32>(x));
  Put32(b, static_cast<U32>(y));
  // The base record takes 10 bytes and each triple 6, with no count stored: the length alone tells
  // how many follow.
  Put16(b, depth);
  for (const Triple& t : triples) {
    Put16(b, static_cast<U16>(t.dx));
    Put16(b, static_cast<U16>(t.dy));
    Put16(b, t.depth);
  }
  return b;
}

std::string BoardPath(const std::string& unitPath) { return std::string(HOSTFS_pcBoardRoot()) + unitPath; }

void WriteFile(const std::string& hostPath, const Bytes& bytes) {
  // Creates the parent folders first, since opening a stream does not; an existing file is
  // replaced.
  std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const std::string& hostPath) {
  // A file that cannot be opened reads as empty, so use Exists to tell a missing file from an
  // empty one.
  std::ifstream in(hostPath, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& hostPath) { return std::filesystem::exists(hostPath); }

}  // namespace navgen
