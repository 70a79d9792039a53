// The graphics and display tests use the shared log capture.
#pragma once

#include "support/log_capture.h"

namespace raster {
using ::LogCapture;
}  // namespace raster
