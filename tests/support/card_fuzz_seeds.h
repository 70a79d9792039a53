// Seeds of the SD card fuzz targets: "profile.txt" texts and inotify event buffers, written
// from their documented layouts.
#pragma once

#include <vector>

#include "support/fuzz_seeds.h"

std::vector<FuzzSeed> TEST_ProfileParseSeeds(void);
// Each seed: one byte with the watch descriptor, then the event buffer.
std::vector<FuzzSeed> TEST_SdEventSeeds(void);
// One inotify event: {wd, mask, cookie, len} little-endian, then len name bytes (NUL padded).
std::string TEST_InotifyEvent(int wd, unsigned mask, const std::string& name, unsigned len);
