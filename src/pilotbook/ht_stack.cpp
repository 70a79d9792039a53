// The page model's stack of font levels.

#include "pilotbook/ht_stack.h"

#include "pilotbook/pb_html_dtd.h"

namespace {
// Keeps font levels in an array, each entry holding the level in its low byte and the heading mark
// above it, so that a closing tag can be matched by kind. ht_initFormatStack has to run first,
// because push, pop and peek all index by top.
BOOLEAN IsHeading(S32 tag) { return tag >= HTML_H1 && tag <= HTML_H6; }
}  // namespace

void ht_initFormatStack(FORMAT_STACK* stack) {
  stack->stack[0] = 3;
  stack->top = 1;
  stack->size = FORMAT_STACK_SIZE;
}

BOOLEAN ht_formatStackPUSH(FORMAT_STACK* stack, unsigned level, S32 tag) {
  if (stack->top < 0 || stack->top >= FORMAT_STACK_SIZE) return FALSE;
  stack->stack[stack->top++] = (level & 0xFF) | (IsHeading(tag) ? FORMAT_STACK_HEADING : 0);
  return TRUE;
}

BOOLEAN ht_formatStackPOP(FORMAT_STACK* stack, unsigned* level, S32 tag) {
  if (stack->top <= 0 || stack->top > FORMAT_STACK_SIZE) return FALSE;
  *level = stack->stack[stack->top - 1] & 0xFF;
  const unsigned want = IsHeading(tag) ? FORMAT_STACK_HEADING : 0;
  // The level handed back is the top entry's, whatever entry is removed: with 3, a heading 6 and a
  // FONT 4 stacked, closing the heading returns 4 and leaves 3, 4.
  for (int i = stack->top - 1; i >= 0; --i) {
    if ((stack->stack[i] & FORMAT_STACK_HEADING) == want) {
      for (int j = i; j + 1 < stack->top; ++j) stack->stack[j] = stack->stack[j + 1];
      --stack->top;
      break;
    }
  }
  return TRUE;
}

void ht_formatStackPEEK(const FORMAT_STACK* stack, unsigned* level) {
  *level = (stack->top > 0 && stack->top <= FORMAT_STACK_SIZE) ? (stack->stack[stack->top - 1] & 0xFF) : 3;
}
