// The page model's stack of font levels of open FONT and heading elements.
#pragma once

#include "base/types.h"

constexpr int FORMAT_STACK_SIZE = 75;
constexpr unsigned FORMAT_STACK_HEADING = 0x200;  // entry pushed by H1..H6

struct FORMAT_STACK {
  unsigned stack[FORMAT_STACK_SIZE];
  int top;   // number of entries
  int size;  // not used
};

// One entry, level 3.
void ht_initFormatStack(FORMAT_STACK* stack);
// Pushes a level (with the heading mark when tag is H1..H6); FALSE when the stack is full.
BOOLEAN ht_formatStackPUSH(FORMAT_STACK* stack, unsigned level, S32 tag);
// level = the top entry's level; removes the most recent entry of the tag's kind (heading or
// not), if any. FALSE for an empty stack.
BOOLEAN ht_formatStackPOP(FORMAT_STACK* stack, unsigned* level, S32 tag);
// level = the top entry's level, 3 for an empty stack.
void ht_formatStackPEEK(const FORMAT_STACK* stack, unsigned* level);
