/*
 * Collects batches in a file-wide list, since the callback given to U_POLY_vSetAddVertices has no
 * argument for an object. Constructing a recorder empties the list, resets the result and installs
 * the callback; destroying it passes null. Recorders alive together would share the list, and the
 * first destroyed would unhook both.
 */
#include "support/polyfill_recorder.h"

#include <mutex>

namespace {

std::mutex s_mutex;
std::vector<PolyFillBatch> s_batches;
ERRORCODE s_eResult = ENG_SUCCESS;

ERRORCODE s_eRecord(GL_POLYFILL* pf, const PIXELPOS* vertices, SINT count) {
  std::lock_guard<std::mutex> lock(s_mutex);
  PolyFillBatch batch{pf, {}};
  // With a count of 0 or less `vertices` is not read, and an empty batch is recorded.
  if (count > 0) batch.vertices.assign(vertices, vertices + count);
  s_batches.push_back(batch);
  return s_eResult;
}

}  // namespace

PolyFillRecorder::PolyFillRecorder() {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_batches.clear();
  s_eResult = ENG_SUCCESS;
  U_POLY_vSetAddVertices(s_eRecord);
}

PolyFillRecorder::~PolyFillRecorder() { U_POLY_vSetAddVertices(nullptr); }

const std::vector<PolyFillBatch>& PolyFillRecorder::Batches() const { return s_batches; }

void PolyFillRecorder::SetResult(ERRORCODE result) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_eResult = result;
}

std::vector<PIXELPOS> PolyFillRecorder::Joined() const {
  std::lock_guard<std::mutex> lock(s_mutex);
  std::vector<PIXELPOS> joined;
  for (const PolyFillBatch& batch : s_batches) {
    for (size_t i = 0; i < batch.vertices.size(); i++) {
      const PIXELPOS& v = batch.vertices[i];
      if (i == 0 && !joined.empty() && joined.back().px == v.px && joined.back().py == v.py) continue;
      joined.push_back(v);
    }
  }
  return joined;
}
