// Tag trees of the packet headers: the inclusion tree, decoded against a layer threshold, and
// the zero bit-plane tree, decoded to its value; and their encoders.
//
// Node values while decoding: the inclusion tree holds for each node a lower bound of its
// value, or -1 once the node is decided (its value is at most the threshold of the layer that
// decided it, so every leaf below it is included by then). The zero bit-plane tree holds -1
// for a node not yet known, else its value. Nodes lie level after level, leaves first, each
// level row by row; each level halves the one below, rounding up.
//
// Node values while encoding: each node holds its value less its parent's (the parents take
// the minimum of their children); a node that has been sent completely holds -1.
#pragma once

#include "base/types.h"

struct JP2_Memory;
struct JP2_Read_Bits;
struct JP2_Bit_Buffer;

// Init modes.
constexpr int JP2_TAG_ENCODE_PART = 0;  // encoding an inclusion tree: leaves from values
constexpr int JP2_TAG_DECODE_FULL = 1;  // decoding a zero bit-plane tree: every node -1
constexpr int JP2_TAG_ENCODE_FULL = 2;  // encoding a zero bit-plane tree: leaves from values
constexpr int JP2_TAG_DECODE_PART = 3;  // decoding an inclusion tree: every node 0

struct JP2_Tag_Tree {
  U32 width, height;      // leaves
  S32* values;            // per leaf: the decoded results, or the values to encode
  U32 levels;             //
  S32* nodes;             // every node, plus one
  U32* level_table;       // per level: width, height, node count
  JP2_Bit_Buffer* writer; // where the encoders write; null while decoding
};

// Levels of a tree of width x height leaves: 1 when neither exceeds 1, else
// ceil(log2(max(width, height))) + 1.
U32 JP2_Tag_Num_Levels(U32 width, U32 height);
// Nodes of all levels.
U64 JP2_Tag_Calc_Sum_Elements(U32 width, U32 height, U32 levels);

// Sets the tree up over width x height leaves (both at least 1) in one of the four modes. The
// tables are allocated when the tree has none (or has them for another size). 0; -1 when an
// allocation fails (the tree then holds no tables); -19 for a tree without leaves.
int JP2_Tag_Init_Tree(JP2_Tag_Tree* tree, JP2_Memory* memory, S32* values, U32 width, U32 height, JP2_Bit_Buffer* writer,
                      int mode);
// Frees the tables (each only when present) and clears both pointers. The first failing
// free is returned.
int JP2_Tag_Free_Tree(JP2_Tag_Tree* tree, JP2_Memory* memory);

// Decodes node (x, y) of level level (whose first node is at base) of a zero bit-plane tree
// to its value, its parents first; a leaf's value also goes to values. 0, the bit reader's
// error, or -19 for a value beyond 32 bits.
int JP2_Tag_Rec_Read_Tree(JP2_Tag_Tree* tree, U32 level, U32 x, U32 y, U32 base, JP2_Read_Bits* reader);
// Decodes node (x, y) of an inclusion tree against threshold: afterwards the node is -1 when
// its value is at most threshold, else a lower bound above it. A leaf's changes also go to
// values. 0, or the bit reader's error.
int JP2_Tag_Rec_Read_Part_Tree(JP2_Tag_Tree* tree, U32 level, U32 x, U32 y, U32 base, S32 threshold,
                               JP2_Read_Bits* reader);

// Encoding: turns the leaf values into the differences above (parents first computed as the
// minimum of their children). 0.
int _JP2_Tag_Create_Value_Levels_WRITE(JP2_Tag_Tree* tree);
// Writes node (x, y) of a zero bit-plane tree completely: 0, or the writer's error.
int JP2_Tag_Rec_Build_Tree(JP2_Tag_Tree* tree, U32 level, U32 x, U32 y, U32 base);
// Writes what one more layer tells of node (x, y) of an inclusion tree: 0 or the writer's
// error.
int JP2_Tag_Rec_Build_Part_Tree(JP2_Tag_Tree* tree, U32 level, U32 x, U32 y, U32 base);
