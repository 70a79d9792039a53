// A recorder in place of the chart engine's gr_PolyFillAddVertices: it keeps every batch of
// vertices the chain clipper hands over, with the filler it was meant for, and answers with
// the result the test chose. Installed through the clipper's seam for the life of the object.
#pragma once

#include <vector>

#include "board/navmath/u_poly.h"

struct PolyFillBatch {
  GL_POLYFILL* pFiller;
  std::vector<PIXELPOS> vertices;
};

class PolyFillRecorder {
 public:
  PolyFillRecorder();
  ~PolyFillRecorder();
  PolyFillRecorder(const PolyFillRecorder&) = delete;
  PolyFillRecorder& operator=(const PolyFillRecorder&) = delete;

  // The batches received so far.
  const std::vector<PolyFillBatch>& Batches() const;
  // The result of the next calls (0x80000000 unless set).
  void SetResult(ERRORCODE result);
  // The vertices of all batches joined: the first vertex of every batch after the first is
  // dropped when it repeats the last vertex of the batch before.
  std::vector<PIXELPOS> Joined() const;
};
