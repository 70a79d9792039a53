// Tag trees.
#include "jp2/tier1/jp2_tag.h"

#include <algorithm>
#include <climits>

#include "jp2/tier1/jp2_buffer.h"
#include "jp2/jp2_decompress.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/tier1/jp2_read_bits.h"

namespace {

// Builds, decodes and encodes tag trees kept in one flat node array, with a small table giving the
// width, height and node count of each level. JP2_Tag_Init_Tree has to run first, since it sizes
// both tables and sets the start state for its mode. The recursive readers and writers then climb
// from a node to the root, handing on the index of the first node of each level, and handle an
// ancestor before the node below it. Progress is stored in the nodes themselves, so later calls
// continue where earlier ones stopped and spend no bits on what is already settled.
U32 s_levelWidth(const JP2_Tag_Tree* tree, U32 level) { return tree->level_table[3 * level]; }
U32 s_levelHeight(const JP2_Tag_Tree* tree, U32 level) { return tree->level_table[3 * level + 1]; }
U32 s_levelCount(const JP2_Tag_Tree* tree, U32 level) { return tree->level_table[3 * level + 2]; }

bool s_isRoot(const JP2_Tag_Tree* tree, U32 level) { return level + 1 >= tree->levels; }

// Index of the parent of (x, y) of level (first node at base).
U32 s_parent(const JP2_Tag_Tree* tree, U32 level, U32 x, U32 y, U32 base) {
  // Skips the rest of this level and halves both coordinates. For 5 x 3 leaves, leaf (4, 2) has
  // its parent at 0 + 15 + 1 * 3 + 2 = 20, the last of the six nodes of level 1. The root has no
  // parent, so callers test for it first.
  return base + s_levelCount(tree, level) + (y / 2) * s_levelWidth(tree, level + 1) + x / 2;
}

// Stores a leaf's value in values.
void s_leaf(JP2_Tag_Tree* tree, U32 level, U32 x, U32 y, S32 value) {
  // The recursion also passes through here for upper levels, which have no entry in values.
  if (level == 0 && tree->values != nullptr) tree->values[static_cast<U64>(y) * tree->width + x] = value;
}

}  // namespace

U32 JP2_Tag_Num_Levels(U32 width, U32 height) {
  U32 largest = std::max(width, height);
  if (largest <= 1) return 1;
  // Halving largest - 1 down to 1 yields the rounded-up logarithm: 5 gives 4, 2, 1, so two
  // halvings and 4 levels, of widths 5, 3, 2 and 1.
  U32 rest = largest - 1;
  U32 halvings = 0;
  while (rest > 1) {
    rest >>= 1;
    halvings++;
  }
  return 2 + halvings;
}

U64 JP2_Tag_Calc_Sum_Elements(U32 width, U32 height, U32 levels) {
  U64 w = width, h = height, sum = 0;
  // For 5 x 3 leaves and 4 levels this adds 15 + 6 + 2 + 1 = 24.
  for (U32 d = 0; d < levels; d++) {
    sum += w * h;
    w = (w + 1) / 2;
    h = (h + 1) / 2;
  }
  return sum;
}

int JP2_Tag_Init_Tree(JP2_Tag_Tree* tree, JP2_Memory* memory, S32* values, U32 width, U32 height, JP2_Bit_Buffer* writer,
                      int mode) {
  if (width == 0 || height == 0) return JP2_ERR_CODESTREAM;
  // Tables of the same size are kept and only refilled, so a tree can be set up again without a
  // new allocation. For another size both must go, because the allocations below run only for null
  // pointers.
  if ((tree->nodes != nullptr || tree->level_table != nullptr) && (tree->width != width || tree->height != height)) {
    int result = JP2_Tag_Free_Tree(tree, memory);
    if (result != JP2_OK) return result;
  }
  U32 levels = JP2_Tag_Num_Levels(width, height);
  U64 nodes = JP2_Tag_Calc_Sum_Elements(width, height, levels);
  if (tree->level_table == nullptr) {
    // Three 4-byte entries per level, and one row more for the zero row written below.
    tree->level_table = static_cast<U32*>(JP2_Memory_Alloc(memory, 12ull * (levels + 1)));
    if (tree->level_table == nullptr) return JP2_ERR_MEMORY;
  }
  if (tree->nodes == nullptr) {
    tree->nodes = static_cast<S32*>(JP2_Memory_Alloc(memory, 4 * (nodes + 1)));
    if (tree->nodes == nullptr) {
      // Leaves the tree with both tables or neither.
      JP2_Memory_Free(memory, &tree->level_table);
      return JP2_ERR_MEMORY;
    }
  }
  tree->width = width;
  tree->height = height;
  tree->values = values;
  tree->levels = levels;
  tree->writer = writer;
  U32 w = width, h = height;
  for (U32 d = 0; d < levels; d++) {
    tree->level_table[3 * d] = w;
    tree->level_table[3 * d + 1] = h;
    tree->level_table[3 * d + 2] = w * h;
    w = (w + 1) / 2;
    h = (h + 1) / 2;
  }
  tree->level_table[3 * levels] = tree->level_table[3 * levels + 1] = tree->level_table[3 * levels + 2] = 0;
  // For the decoders this is the start state: -1 means not yet known in a full tree, while 0 is
  // the first lower bound in an inclusion tree, where -1 would mean already decided.
  S32 fill = (mode == JP2_TAG_DECODE_FULL || mode == JP2_TAG_ENCODE_FULL) ? -1 : 0;
  std::fill_n(tree->nodes, nodes + 1, fill);
  if (mode == JP2_TAG_ENCODE_PART || mode == JP2_TAG_ENCODE_FULL) {
    // Leaves come first in the node array, so the values can be copied straight to its start.
    if (values != nullptr) std::copy_n(values, static_cast<U64>(width) * height, tree->nodes);
    _JP2_Tag_Create_Value_Levels_WRITE(tree);
  }
  return JP2_OK;
}

int JP2_Tag_Free_Tree(JP2_Tag_Tree* tree, JP2_Memory* memory) {
  int result = JP2_Memory_Free(memory, &tree->level_table);
  int nodes = JP2_Memory_Free(memory, &tree->nodes);
  return result != JP2_OK ? result : nodes;
}

int JP2_Tag_Rec_Read_Tree(JP2_Tag_Tree* tree, U32 level, U32 x, U32 y, U32 base, JP2_Read_Bits* reader) {
  U32 index = base + y * s_levelWidth(tree, level) + x;
  // A known node takes no bits from the reader; its value is only handed to values again.
  if (tree->nodes[index] != -1) {
    s_leaf(tree, level, x, y, tree->nodes[index]);
    return JP2_OK;
  }
  S32 value = 0;
  if (!s_isRoot(tree, level)) {
    U32 parent = s_parent(tree, level, x, y, base);
    // A node can't be smaller than its parent, so the parent's value is where the count starts.
    // Siblings read later find the parent known and skip this step.
    if (tree->nodes[parent] == -1) {
      int result = JP2_Tag_Rec_Read_Tree(tree, level + 1, x / 2, y / 2, base + s_levelCount(tree, level), reader);
      if (result != JP2_OK) return result;
    }
    value = tree->nodes[parent];
  }
  // Each 0 raises the value by one and a 1 ends it: a parent of 2 followed by bits 0, 0, 1 gives
  // 4. If the reader fails, the node stays -1, while ancestors already decoded keep their values.
  for (;;) {
    U8 bit = JP2_Read_Bits_Get_Next_Bit(reader);
    if (bit == JP2_READ_BITS_FAILED) return reader->error;
    if (bit == 1) break;
    if (value == INT32_MAX) return JP2_ERR_CODESTREAM;
    value++;
  }
  tree->nodes[index] = value;
  s_leaf(tree, level, x, y, value);
  return JP2_OK;
}

int JP2_Tag_Rec_Read_Part_Tree(JP2_Tag_Tree* tree, U32 level, U32 x, U32 y, U32 base, S32 threshold,
                               JP2_Read_Bits* reader) {
  U32 width = s_levelWidth(tree, level);
  U32 index = base + y * width + x;
  S32 b = tree->nodes[index];
  S32 before = b;
  bool root = s_isRoot(tree, level);
  U32 parent = root ? 0 : s_parent(tree, level, x, y, base);
  // Only the sibling with even x and y moves the parent on, so at each threshold it has to be read
  // before the others of its group, as a row-by-row walk does.
  if (!root && x % 2 == 0 && y % 2 == 0 && tree->nodes[parent] != -1) {
    // The first node of its sibling group decodes the parent for the whole group.
    int result =
        JP2_Tag_Rec_Read_Part_Tree(tree, level + 1, x / 2, y / 2, base + s_levelCount(tree, level), threshold, reader);
    if (result != JP2_OK) return result;
    if (tree->nodes[parent] == -1) {
      // Decided at this threshold: the parent's value is the threshold, a lower bound of
      // every sibling.
      U32 height = s_levelHeight(tree, level);
      // The bounds cut the group at an odd edge: in a level 5 wide, the group at x = 4 is one node
      // wide.
      for (U32 sy = y; sy < y + 2 && sy < height; sy++) {
        for (U32 sx = x; sx < x + 2 && sx < width; sx++) {
          tree->nodes[base + sy * width + sx] = threshold;
          s_leaf(tree, level, sx, sy, threshold);
        }
      }
      b = threshold;
    }
  }
  // Bits for a node follow only once its parent is decided; until then its bound stays as it was.
  if (b != -1 && (root || tree->nodes[parent] == -1)) {
    // With b 0 and threshold 1, bits 0, 0 lift b to 2 and end the loop, so the value is above 1;
    // bits 0, 1 decide the node. Asking again with the same threshold reads nothing, since b is
    // already past it.
    while (b <= threshold) {
      U8 bit = JP2_Read_Bits_Get_Next_Bit(reader);
      if (bit == JP2_READ_BITS_FAILED) return reader->error;
      if (bit == 1) {
        b = -1;
        break;
      }
      b++;
    }
  }
  tree->nodes[index] = b;
  if (b != before) s_leaf(tree, level, x, y, b);
  return JP2_OK;
}

int _JP2_Tag_Create_Value_Levels_WRITE(JP2_Tag_Tree* tree) {
  U32 base = 0;
  for (U32 d = 0; d + 1 < tree->levels; d++) {
    U32 w = s_levelWidth(tree, d), h = s_levelHeight(tree, d);
    U32 upperBase = base + s_levelCount(tree, d);
    U32 upperWidth = s_levelWidth(tree, d + 1);
    for (U32 py = 0; py < s_levelHeight(tree, d + 1); py++) {
      for (U32 px = 0; px < upperWidth; px++) {
        // The minimum must be complete before it is subtracted, hence two passes over the group.
        // Children 3, 5, 4, 7 become 0, 2, 1, 4 under a parent of 3. That parent stays an absolute
        // value until the next round of the outer loop subtracts its own parent; the root is never
        // reduced.
        S32 least = INT32_MAX;
        for (U32 y = 2 * py; y < 2 * py + 2 && y < h; y++) {
          for (U32 x = 2 * px; x < 2 * px + 2 && x < w; x++) least = std::min(least, tree->nodes[base + y * w + x]);
        }
        for (U32 y = 2 * py; y < 2 * py + 2 && y < h; y++) {
          for (U32 x = 2 * px; x < 2 * px + 2 && x < w; x++) tree->nodes[base + y * w + x] -= least;
        }
        tree->nodes[upperBase + py * upperWidth + px] = least;
      }
    }
    base = upperBase;
  }
  return JP2_OK;
}

int JP2_Tag_Rec_Build_Tree(JP2_Tag_Tree* tree, U32 level, U32 x, U32 y, U32 base) {
  if (!s_isRoot(tree, level)) {
    U32 parent = s_parent(tree, level, x, y, base);
    // An ancestor already sent holds -1 and is not written again, so leaves that share ancestors
    // pay for them once.
    if (tree->nodes[parent] != -1) {
      int result = JP2_Tag_Rec_Build_Tree(tree, level + 1, x / 2, y / 2, base + s_levelCount(tree, level));
      if (result != JP2_OK) return result;
    }
  }
  S32& node = tree->nodes[base + y * s_levelWidth(tree, level) + x];
  if (node == -1) return JP2_OK;
  // A difference of 2 goes out as 0, 0, 1. The node itself is the counter, so the tree is used up
  // by encoding and needs a new set-up before it can be written again.
  for (; node > 0; node--) {
    int result = JP2_Buffer_Put_Bit(tree->writer, 0);
    if (result != JP2_OK) return result;
  }
  node = -1;
  return JP2_Buffer_Put_Bit(tree->writer, 1);
}

int JP2_Tag_Rec_Build_Part_Tree(JP2_Tag_Tree* tree, U32 level, U32 x, U32 y, U32 base) {
  bool root = s_isRoot(tree, level);
  U32 parent = root ? 0 : s_parent(tree, level, x, y, base);
  // As in the decoder, the first sibling advances the parent for the group, so both sides must
  // visit the nodes in the same order.
  if (!root && x % 2 == 0 && y % 2 == 0 && tree->nodes[parent] >= 0) {
    int result = JP2_Tag_Rec_Build_Part_Tree(tree, level + 1, x / 2, y / 2, base + s_levelCount(tree, level));
    if (result != JP2_OK) return result;
  }
  // The reader expects no bits for a node whose parent is still undecided, so none may be written.
  if (!root && tree->nodes[parent] != -1) return JP2_OK;
  S32& node = tree->nodes[base + y * s_levelWidth(tree, level) + x];
  // Each call that gets here writes at most one bit: a difference of 2 gives 0, 0 and 1 over three
  // calls, and nothing after that.
  if (node == 0) {
    node = -1;
    return JP2_Buffer_Put_Bit(tree->writer, 1);
  }
  if (node > 0) {
    node--;
    return JP2_Buffer_Put_Bit(tree->writer, 0);
  }
  return JP2_OK;
}
