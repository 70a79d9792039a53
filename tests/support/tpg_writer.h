// Writes TPG tiled images from their byte layout: the 52-byte header, the tile table, the
// common prefix and the tiles, each compressed through the toolkit's tile codec.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/types.h"

enum class TEST_TPG_PREFIX { None, Builtin, File };

struct TEST_TPG_OPTIONS {
  U32 tileSize = 256;
  int quality = 85;
  TEST_TPG_PREFIX prefix = TEST_TPG_PREFIX::None;
  std::set<std::pair<U32, U32>> empty;  // (column, row) written with length 0
  std::string magic = "TPG100a0";
};

// The file of a w x h RGB picture; empty when a tile cannot be compressed.
std::vector<U8> TEST_TPG_Write(const std::vector<U8>& rgb, U32 w, U32 h, const TEST_TPG_OPTIONS& options);
// A little-endian word of a file.
U32 TEST_TPG_Word(const std::vector<U8>& file, size_t at);
void TEST_TPG_SetWord(std::vector<U8>* file, size_t at, U32 value);
