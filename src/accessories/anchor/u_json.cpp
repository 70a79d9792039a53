// The anchor link's JSON codec (see u_json.h).
#include "accessories/anchor/u_json.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/service/log_me.h"

namespace {

// The states of the parser. Each value is a row number in state_transition_table, so the order
// here and the order of the rows must stay the same. States count up from 0, which keeps them
// apart from the negative actions.
enum {
  GO, OK, OB, KE, CO, VA, AR, ST, ES, U1, U2, U3, U4, MI, ZE, IN, FR, FS, E1, E2, E3,
  T1, T2, T3, F1, F2, F3, F4, N1, N2, N3
};
// The character classes, each a column number of the table. Letters that occur in true, false,
// null, an escape or an exponent need columns of their own; other letters share C_ETC, apart from
// the capital hex digits.
enum {
  C_SPACE, C_WHITE, C_LCURB, C_RCURB, C_LSQRB, C_RSQRB, C_COLON, C_COMMA, C_QUOTE, C_BACKS,
  C_SLASH, C_PLUS, C_MINUS, C_POINT, C_ZERO, C_DIGIT, C_LOW_A, C_LOW_B, C_LOW_C, C_LOW_D,
  C_LOW_E, C_LOW_F, C_LOW_L, C_LOW_N, C_LOW_R, C_LOW_S, C_LOW_T, C_LOW_U, C_ABCDF, C_E, C_ETC
};
// A short name that keeps the table columns aligned. JSON_checker_char compares with it to
// recognise a refusal.
constexpr int __ = JSON_T_ERR;

// Character classes of the 7-bit characters; from 128 up every character is C_ETC.
int s_ascii_class(int c) {
  // Space is kept apart from tab and line ends because the string state accepts a space but
  // refuses the others when they stand there unescaped.
  if (c == ' ') return C_SPACE;
  if (c == '\t' || c == '\n' || c == '\r') return C_WHITE;
  // Other control characters have no class at all, so they are refused in every state, inside
  // strings as well.
  if (c < 32) return JSON_C_ERR;
  switch (c) {
    case '{': return C_LCURB;
    case '}': return C_RCURB;
    case '[': return C_LSQRB;
    case ']': return C_RSQRB;
    case ':': return C_COLON;
    case ',': return C_COMMA;
    case '"': return C_QUOTE;
    case '\\': return C_BACKS;
    case '/': return C_SLASH;
    case '+': return C_PLUS;
    case '-': return C_MINUS;
    case '.': return C_POINT;
    case '0': return C_ZERO;
    case 'a': return C_LOW_A;
    case 'b': return C_LOW_B;
    case 'c': return C_LOW_C;
    case 'd': return C_LOW_D;
    case 'e': return C_LOW_E;
    case 'f': return C_LOW_F;
    case 'l': return C_LOW_L;
    case 'n': return C_LOW_N;
    case 'r': return C_LOW_R;
    case 's': return C_LOW_S;
    case 't': return C_LOW_T;
    case 'u': return C_LOW_U;
    // E is left out because it also starts an exponent and so needs its own column.
    case 'A': case 'B': case 'C': case 'D': case 'F': return C_ABCDF;
    case 'E': return C_E;
    default: break;
  }
  // Zero has its own class so that leading zeros can be refused: after a first 0 the table accepts
  // no further digit, and 01 fails at the 1.
  if (c >= '1' && c <= '9') return C_DIGIT;
  return C_ETC;
}

// state_transition_table: next state, action (-9..-2) or error.
const signed char state_transition_table[JSON_STATE_COUNT][JSON_CLASS_COUNT] = {
/*GO*/ { GO, GO, -6, __, -5, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __},
/*OK*/ { OK, OK, __, -8, __, -7, __, -3, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __},
/*OB*/ { OB, OB, __, -9, __, __, __, __, ST, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __},
/*KE*/ { KE, KE, __, __, __, __, __, __, ST, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __},
/*CO*/ { CO, CO, __, __, __, __, -2, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __},
/*VA*/ { VA, VA, -6, __, -5, __, __, __, ST, __, __, __, MI, __, ZE, IN, __, __, __, __, __, F1, __, N1, __, __, T1, __, __, __, __},
/*AR*/ { AR, AR, -6, __, -5, -7, __, __, ST, __, __, __, MI, __, ZE, IN, __, __, __, __, __, F1, __, N1, __, __, T1, __, __, __, __},
/*ST*/ { ST, __, ST, ST, ST, ST, ST, ST, -4, ES, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST, ST},
/*ES*/ { __, __, __, __, __, __, __, __, ST, ST, ST, __, __, __, __, __, __, ST, __, __, __, ST, __, ST, ST, __, ST, U1, __, __, __},
/*U1*/ { __, __, __, __, __, __, __, __, __, __, __, __, __, __, U2, U2, U2, U2, U2, U2, U2, U2, __, __, __, __, __, __, U2, U2, __},
/*U2*/ { __, __, __, __, __, __, __, __, __, __, __, __, __, __, U3, U3, U3, U3, U3, U3, U3, U3, __, __, __, __, __, __, U3, U3, __},
/*U3*/ { __, __, __, __, __, __, __, __, __, __, __, __, __, __, U4, U4, U4, U4, U4, U4, U4, U4, __, __, __, __, __, __, U4, U4, __},
/*U4*/ { __, __, __, __, __, __, __, __, __, __, __, __, __, __, ST, ST, ST, ST, ST, ST, ST, ST, __, __, __, __, __, __, ST, ST, __},
/*MI*/ { __, __, __, __, __, __, __, __, __, __, __, __, __, __, ZE, IN, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __},
/*ZE*/ { OK, OK, __, -8, __, -7, __, -3, __, __, __, __, __, FR, __, __, __, __, __, __, E1, __, __, __, __, __, __, __, __, E1, __},
/*IN*/ { OK, OK, __, -8, __, -7, __, -3, __, __, __, __, __, FR, IN, IN, __, __, __, __, E1, __, __, __, __, __, __, __, __, E1, __},
/*FR*/ { __, __, __, __, __, __, __, __, __, __, __, __, __, __, FS, FS, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __},
/*FS*/ { OK, OK, __, -8, __, -7, __, -3, __, __, __, __, __, __, FS, FS, __, __, __, __, E1, __, __, __, __, __, __, __, __, E1, __},
/*E1*/ { __, __, __, __, __, __, __, __, __, __, __, E2, E2, __, E3, E3, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __},
/*E2*/ { __, __, __, __, __, __, __, __, __, __, __, __, __, __, E3, E3, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __},
/*E3*/ { OK, OK, __, -8, __, -7, __, -3, __, __, __, __, __, __, E3, E3, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __},
/*T1*/ { __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, T2, __, __, __, __, __, __},
/*T2*/ { __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, T3, __, __, __},
/*T3*/ { __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, OK, __, __, __, __, __, __, __, __, __, __},
/*F1*/ { __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, F2, __, __, __, __, __, __, __, __, __, __, __, __, __, __},
/*F2*/ { __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, F3, __, __, __, __, __, __, __, __},
/*F3*/ { __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, F4, __, __, __, __, __},
/*F4*/ { __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, OK, __, __, __, __, __, __, __, __, __, __},
/*N1*/ { __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, N2, __, __, __},
/*N2*/ { __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, N3, __, __, __, __, __, __, __, __},
/*N3*/ { __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __, OK, __, __, __, __, __, __, __, __},
};

// Decoder working state (one text at a time).
char key[JSON_TEXT_BUFFER + 1];  // the string being read, its opening quote first
// Counts the opening quote too, so the text is key_count - 1 long. For "ab" it is 3 when the
// closing quote arrives, as that quote is not stored.
int key_count;
// Collects the digits before and after the decimal point alike. Being unsigned, it wraps modulo
// 2^64 when a number has too many digits.
U64 iIntegerValue;
// Ten to the power of the number of fraction digits: 12.34 is held as 1234 with a divisor of 100.
double dRealDivisor = 1.0;
// The type flags mark a scalar that has been read but not yet stored. A number changes from
// integer to real when a point or an exponent shows up; bMinus only holds the sign.
int bIntegerValue, bRealValue, bBooleanValueTrue, bBooleanValueFalse, bNullValue, bMinus;
int iExponent, bExponentMinus, bExponent;
JSON_decoder s_current;  // the object or array being filled (none before the outermost value)
JSON_decoder s_member;   // the member node whose value is due (objects)
JSON_decoder s_root;
int s_bFailed;           // a limit or an allocation refused the text


// Despite its name, iDepth receives the child's index among its siblings, not its nesting level.
// When the parent is full the child stays unattached and still belongs to the caller.
BOOLEAN s_bAppend(JSON_decoder parent, JSON_decoder child) {
  if (parent->iCount >= JSON_MAX_CHILDREN) return FALSE;
  child->iDepth = parent->iCount;
  child->parent = parent;
  parent->value[parent->iCount++] = child;
  return TRUE;
}

// The zeroed memory gives an empty key and iCount 0, which means no value yet. Null stands both
// for lack of memory and for a full parent; in the second case the new node is freed first.
JSON_decoder s_new_node(JSON_decoder parent, JSON_type_t type) {
  JSON_decoder n = static_cast<JSON_decoder>(calloc(1, sizeof(JSON_decoder_value_s)));
  if (n == nullptr) return nullptr;
  n->type = type;
  if (parent != nullptr && !s_bAppend(parent, n)) {
    free(n);
    return nullptr;
  }
  return n;
}

// Strings are missing here because they are stored at their closing quote. A number has no closing
// character, so scalars wait until a comma or closing bracket comes.
BOOLEAN s_bPending(void) {
  return bIntegerValue || bRealValue || bBooleanValueTrue || bBooleanValueFalse || bNullValue;
}

// Stores the pending scalar into node n (which must hold no value yet).
BOOLEAN s_bStoreScalar(JSON_decoder n) {
  if (bIntegerValue) {
    // The value gets its own heap block, which s_free_node releases with the node. A negative
    // number is stored in two's complement, -5 as 2^64 - 5, and the 32-bit getter turns it back
    // into -5.
    U64* p = static_cast<U64*>(malloc(sizeof(U64)));
    if (p == nullptr) return FALSE;
    *p = bMinus ? (U64)(0 - iIntegerValue) : iIntegerValue;
    n->type = JSON_TYPE_INT;
    n->value[0] = p;
  } else if (bRealValue) {
    double* p = static_cast<double*>(malloc(sizeof(double)));
    if (p == nullptr) return FALSE;
    // For 1.5e-2 the digits give 15 and the divisor 10, so d starts at 1.5 and the exponent then
    // scales it to 0.015.
    double d = (double)iIntegerValue / dRealDivisor;
    if (bExponent) d *= std::pow(10.0, bExponentMinus ? -iExponent : iExponent);
    *p = bMinus ? -d : d;
    n->type = JSON_TYPE_REAL;
    n->value[0] = p;
  } else if (bBooleanValueTrue) {
    // True, false and null live in the type alone. value[0] stays null, which s_free_node skips.
    n->type = JSON_TYPE_BOOLEAN_TRUE;
  } else if (bBooleanValueFalse) {
    n->type = JSON_TYPE_BOOLEAN_FALSE;
  } else {
    n->type = JSON_TYPE_NULL;
  }
  // A count of 1 marks the node as filled, even for null. The callers test for 0 before they
  // store, so a node takes one value only.
  n->iCount = 1;
  return TRUE;
}

// The node that receives a value at the current mode: the member node in an object, a new
// element in an array.
JSON_decoder s_value_target(int mode) {
  // The member node was made when its key closed. In an array the call itself appends a new
  // element, so it may run just once per value; the object type given there is a placeholder that
  // the caller replaces.
  if (mode == MODE_OBJECT) return s_member;
  if (mode == MODE_ARRAY && s_current != nullptr) return s_new_node(s_current, JSON_TYPE_OBJECT);
  return nullptr;
}

BOOLEAN s_bStorePending(int mode) {
  // Nothing pending counts as success, because strings and containers are already in place. In
  // [1,"a"] the comma stores the 1, and the closing bracket then finds nothing to do.
  if (!s_bPending()) return TRUE;
  JSON_decoder target = s_value_target(mode);
  BOOLEAN ok = target != nullptr && target->iCount == 0 && s_bStoreScalar(target);
  // Clears on failure too, so that no digits or flags leak into the next number.
  JSON_clear_value();
  return ok;
}

BOOLEAN s_bPush(JSON_checker jc, int mode) {
  // The bottom entry takes one place, so a checker of depth d allows d - 1 nested containers.
  if (jc->top + 1 >= jc->depth) return FALSE;
  jc->stack[++jc->top] = mode;
  return TRUE;
}

BOOLEAN s_bPop(JSON_checker jc, int mode) {
  if (jc->top < 0 || jc->stack[jc->top] != mode) return FALSE;
  jc->top--;
  return TRUE;
}

// Opens an object or array value: the root, the member node, or a new array element.
BOOLEAN s_bOpen(JSON_checker jc, JSON_type_t type) {
  // A checker that only validates leaves here, before any of the shared decoder state is touched.
  if (!jc->bBuild) return TRUE;
  JSON_decoder n = nullptr;
  int mode = jc->stack[jc->top];
  // No current container means that the outermost value is opening, and it takes over the root
  // node made in advance.
  if (s_current == nullptr) {
    n = s_root;
  } else if (mode == MODE_OBJECT) {
    n = s_member;
  } else if (mode == MODE_ARRAY) {
    n = s_new_node(s_current, type);
  }
  if (n == nullptr || n->iCount != 0) return FALSE;
  n->type = type;
  s_current = n;
  // Forget the old member, so that a value inside the new container cannot land in it.
  s_member = nullptr;
  return TRUE;
}

void s_close(void) {
  // Steps back to the parent. The outermost container has none, so s_current stays on the root
  // after the text is complete. A pending scalar must be stored before this, while its own
  // container is still current.
  if (s_current != nullptr && s_current->parent != nullptr) {
    s_member = s_current;
    s_current = s_current->parent;
  }
}

void s_free_node(JSON_decoder jo) {
  if (jo == nullptr) return;
  for (int i = 0; i < jo->iCount && i < JSON_MAX_CHILDREN; i++) {
    if (jo->value[i] == nullptr) continue;
    // The type decides whether value holds child nodes or a plain block, so it must be set
    // together with the value. A key without a value is typed as an object with no children and
    // needs nothing more.
    if (jo->type == JSON_TYPE_OBJECT || jo->type == JSON_TYPE_ARRAY) {
      s_free_node(static_cast<JSON_decoder>(jo->value[i]));
    } else {
      free(jo->value[i]);
    }
  }
  free(jo);
}

// Frees the checker, so no caller may use jc after a refusal. The 0 is there to be passed straight
// on.
int s_refuse(JSON_checker jc) {
  if (jc->bBuild) s_bFailed = 1;
  JSON_checker_release(jc);
  return 0;
}

}  // namespace

// Expects an unsigned byte value. Bytes from 128 up, as in UTF-8 text, fall into a class that the
// table accepts only inside strings; their encoding is not checked.
int JSON_char_class(int c) {
  if (c < 0) return JSON_C_ERR;
  if (c >= 128) return C_ETC;
  return s_ascii_class(c);
}

// The lookup with range checks. The result is a state if it is 0 or more, otherwise an action or
// the error code.
int JSON_transition(int state, int cls) {
  if (state < 0 || state >= JSON_STATE_COUNT || cls < 0 || cls >= JSON_CLASS_COUNT) return JSON_T_ERR;
  return state_transition_table[state][cls];
}

void JSON_clear_key(char* k, int* count) {
  k[0] = '\0';
  *count = 0;
}

void JSON_clear_value(void) {
  iIntegerValue = 0;
  // One, not zero, as the divisor is multiplied per fraction digit and then divided by.
  dRealDivisor = 1.0;
  bIntegerValue = bRealValue = bBooleanValueTrue = bBooleanValueFalse = bNullValue = bMinus = 0;
  iExponent = bExponentMinus = bExponent = 0;
}

// The second parameter is not used. The zeroed struct leaves bBuild off, so a new checker only
// validates until new_JSON_decoder_n turns building on.
JSON_checker new_JSON_checker(int depth, JSON_decoder) {
  if (depth < 1) return nullptr;
  JSON_checker jc = static_cast<JSON_checker>(calloc(1, sizeof(JSON_checker_struct)));
  if (jc == nullptr) return nullptr;
  jc->stack = static_cast<int*>(calloc((size_t)depth, sizeof(int)));
  if (jc->stack == nullptr) {
    free(jc);
    return nullptr;
  }
  jc->valid = JSON_VALID;
  jc->state = GO;
  jc->depth = depth;
  jc->top = 0;
  // The bottom marker. Being back at it in state OK is how both callers recognise a complete text.
  jc->stack[0] = MODE_DONE;
  return jc;
}

void JSON_checker_release(JSON_checker jc) {
  // Null is accepted, which JSON_check_text relies on when the checker could not be made.
  if (jc == nullptr) return;
  jc->valid = 0;
  free(jc->stack);
  free(jc);
}

// Feeds one character and returns 1 to go on. On 0 the checker has already been freed. A table
// entry of 0 or more just moves to that state and collects the character; a negative one runs an
// action that changes the nesting or stores a value.
int JSON_checker_char(JSON_checker jc, int next_char, JSON_decoder* pjo) {
  if (jc == nullptr) return 0;
  if (jc->valid != JSON_VALID) return s_refuse(jc);
  int cls = JSON_char_class(next_char);
  if (cls == JSON_C_ERR) return s_refuse(jc);
  int next = state_transition_table[jc->state][cls];
  if (next == __) return s_refuse(jc);
  const int build = jc->bBuild;
  if (next >= 0) {
    jc->state = next;
    if (!build) return 1;
    switch (next) {
      // The opening quote comes through here as well and lands in key[0]. Escapes are copied as
      // written and not decoded, so a backslash followed by n remains two characters.
      case ST: case ES: case U1: case U2: case U3: case U4:
        if (key_count >= JSON_TEXT_BUFFER) return s_refuse(jc);  // longer than 1,023 characters
        key[key_count++] = (char)next_char;
        key[key_count] = '\0';
        break;
      case MI: bMinus = 1; break;
      case ZE: bIntegerValue = 1; break;
      case IN:
        // For 42 the value goes from 4 to 4 * 10 + 2.
        iIntegerValue = iIntegerValue * 10u + (U64)(next_char - '0');
        bIntegerValue = 1;
        break;
      // The digits read so far are kept; only the type changes from integer to real.
      case FR: bIntegerValue = 0; bRealValue = 1; dRealDivisor = 1.0; break;
      case FS:
        // For 3.25 the value grows from 3 to 32 to 325 while the divisor reaches 100.
        iIntegerValue = iIntegerValue * 10u + (U64)(next_char - '0');
        dRealDivisor *= 10.0;
        break;
      // Also reached without a point: 2e3 keeps the divisor 1.0 and becomes the real 2000, not an
      // integer.
      case E1: bIntegerValue = 0; bRealValue = 1; bExponent = 1; break;
      case E2: bExponentMinus = next_char == '-'; break;
      // Once the exponent reaches 100000 further digits are ignored. It thus stays at 999999 or
      // less and cannot overflow the int.
      case E3: if (iExponent < 100000) iExponent = iExponent * 10 + (next_char - '0'); break;
      // The flag may be set from the first letter on, because the table refuses a wrong letter and
      // a cut-off word before anything is stored.
      case T1: case T2: case T3: bBooleanValueTrue = 1; break;
      case F1: case F2: case F3: case F4: bBooleanValueFalse = 1; break;
      case N1: case N2: case N3: bNullValue = 1; break;
      default: break;
    }
    if (pjo != nullptr) *pjo = s_current != nullptr ? s_current : s_root;
    return 1;
  }
  // Read before the action runs, as the actions below change the stack.
  int mode = jc->stack[jc->top];
  switch (next) {
    case -6:  // "{"
      // Open first, push second: s_bOpen looks at the top of the stack to learn what the enclosing
      // container is.
      if (!s_bOpen(jc, JSON_TYPE_OBJECT) || !s_bPush(jc, MODE_KEY)) return s_refuse(jc);
      jc->state = OB;
      break;
    case -5:  // "["
      if (!s_bOpen(jc, JSON_TYPE_ARRAY) || !s_bPush(jc, MODE_ARRAY)) return s_refuse(jc);
      jc->state = AR;
      break;
    case -4:  // closing quote
      // The stack tells a key from a string value: it holds MODE_KEY from the opening brace or a
      // comma up to the colon.
      if (mode == MODE_KEY) {
        if (build) {
          if (key_count - 1 > JSON_MAX_KEY) return s_refuse(jc);
          // The member joins its object before it has a value, so a later refusal frees it with
          // the tree. Equal keys are not compared; each gets its own child.
          JSON_decoder m = s_new_node(s_current, JSON_TYPE_OBJECT);
          if (m == nullptr) return s_refuse(jc);
          memcpy(m->key, key + 1, (size_t)(key_count - 1));
          m->key[key_count - 1] = '\0';
          s_member = m;
        }
        jc->state = CO;
      } else if (mode == MODE_OBJECT || mode == MODE_ARRAY) {
        if (build) {
          JSON_decoder target = s_value_target(mode);
          if (target == nullptr || target->iCount != 0) return s_refuse(jc);
          // key_count already includes the quote that is dropped, so it is exactly the text plus
          // its terminating zero: 3 bytes for "ab".
          char* text = static_cast<char*>(malloc((size_t)key_count));
          if (text == nullptr) return s_refuse(jc);
          memcpy(text, key + 1, (size_t)(key_count - 1));
          text[key_count - 1] = '\0';
          target->type = JSON_TYPE_STRING;
          target->value[0] = text;
          target->iCount = 1;
        }
        jc->state = OK;
      } else {
        return s_refuse(jc);
      }
      // The next string must start at index 0 again, whether this one was a key or a value.
      if (build) JSON_clear_key(key, &key_count);
      break;
    case -2:  // ":"
      if (mode != MODE_KEY) return s_refuse(jc);
      // Changes the entry in place, so an object uses one stack level however often it alternates
      // between key and value.
      jc->stack[jc->top] = MODE_OBJECT;
      jc->state = VA;
      break;
    case -3:  // ","
      // The comma is what ends a number. Store it before the mode goes back to MODE_KEY, since
      // s_value_target depends on the mode.
      if (build && !s_bStorePending(mode)) return s_refuse(jc);
      if (mode == MODE_OBJECT) {
        jc->stack[jc->top] = MODE_KEY;
        // KE and not OB: KE has no entry for a closing brace, so a comma right before it is
        // refused. For arrays, VA refuses [1,] in the same way.
        jc->state = KE;
      } else if (mode == MODE_ARRAY) {
        jc->state = VA;
      } else {
        return s_refuse(jc);
      }
      break;
    case -8:  // "}" after a member
      if (mode != MODE_OBJECT) return s_refuse(jc);
      // Store, pop, close, in that order: the last member's number still needs the object as its
      // container.
      if (build && !s_bStorePending(mode)) return s_refuse(jc);
      s_bPop(jc, MODE_OBJECT);
      if (build) s_close();
      jc->state = OK;
      break;
    case -9:  // "}" of an empty object
      // Only OB leads here, right after the opening brace, so the stack still says MODE_KEY and no
      // value can be pending.
      if (mode != MODE_KEY) return s_refuse(jc);
      s_bPop(jc, MODE_KEY);
      if (build) s_close();
      jc->state = OK;
      break;
    case -7:  // "]"
      if (mode != MODE_ARRAY) return s_refuse(jc);
      // Serves empty arrays too: nothing is pending then, and the array keeps zero children.
      if (build && !s_bStorePending(mode)) return s_refuse(jc);
      s_bPop(jc, MODE_ARRAY);
      if (build) s_close();
      jc->state = OK;
      break;
    default:
      return s_refuse(jc);
  }
  if (pjo != nullptr) *pjo = s_current != nullptr ? s_current : s_root;
  return 1;
}

// With a parent, the new node belongs to that tree; without one, the caller releases it through
// JSON_decoder_done. Null comes back if the parent is full.
JSON_decoder JSON_new_object(JSON_decoder parent) { return s_new_node(parent, JSON_TYPE_OBJECT); }
JSON_decoder JSON_new_array(JSON_decoder parent) { return s_new_node(parent, JSON_TYPE_ARRAY); }

// Validates without building a tree. pnOffset receives the index of the refused character, 3 for
// [1,], or the length read if the text merely ended too early. A zero byte ends the text before
// nSize.
int JSON_check_text(const char* text, int nSize, int* pnOffset) {
  int offset = 0;
  JSON_checker jc = new_JSON_checker(JSON_DEPTH, nullptr);
  if (jc == nullptr || text == nullptr) {
    JSON_checker_release(jc);
    if (pnOffset) *pnOffset = 0;
    return 0;
  }
  for (; offset < nSize && text[offset] != '\0'; offset++) {
    if (!JSON_checker_char(jc, (unsigned char)text[offset], nullptr)) {
      if (pnOffset) *pnOffset = offset;
      return 0;
    }
  }
  // Taken before the release, which frees the fields it reads. Only an object or array can be
  // outermost, as the start state accepts nothing else.
  BOOLEAN complete = jc->state == OK && jc->top == 0;
  JSON_checker_release(jc);
  if (pnOffset) *pnOffset = offset;
  return complete ? 1 : 0;
}

JSON_decoder new_JSON_decoder(const char* json_in) {
  return new_JSON_decoder_n(json_in, json_in != nullptr ? (int)strnlen(json_in, 0x7FFFFFFF) : 0);
}

// Returns a tree that the caller must release with JSON_decoder_done, or null on failure. The
// working state is shared by the whole file, so two decodes must not overlap.
JSON_decoder new_JSON_decoder_n(const char* json_in, int nSize) {
  if (json_in == nullptr) {
    log_me("brask [%d] %s json_in == NULL", 750, "new_JSON_decoder");
    return nullptr;
  }
  // Every decode starts from cleared state.
  JSON_clear_key(key, &key_count);
  JSON_clear_value();
  s_current = s_member = nullptr;
  s_bFailed = 0;
  // The object type is provisional; the first bracket sets the real one.
  s_root = s_new_node(nullptr, JSON_TYPE_OBJECT);
  if (s_root == nullptr) {
    log_me("brask [%d] %s  jo = NULL", 758, "new_JSON_decoder");
    return nullptr;
  }
  JSON_checker jc = new_JSON_checker(JSON_DEPTH, s_root);
  if (jc == nullptr) {
    s_free_node(s_root);
    s_root = nullptr;
    return nullptr;
  }
  jc->bBuild = 1;
  JSON_decoder jo = s_root;
  BOOLEAN ok = TRUE;
  int i = 0;
  for (; i < nSize && json_in[i] != '\0'; i++) {
    if (!JSON_checker_char(jc, (unsigned char)json_in[i], &jo)) {
      ok = FALSE;
      jc = nullptr;  // released by the refusal
      break;
    }
  }
  // ok is tested first because jc is null after a refusal.
  if (ok && !(jc->state == OK && jc->top == 0)) ok = FALSE;  // ended before its value closed
  if (jc != nullptr) JSON_checker_release(jc);
  JSON_decoder root = s_root;
  // Drop the shared pointers before the tree is freed or handed over, so none of them outlives it.
  s_root = s_current = s_member = nullptr;
  JSON_clear_key(key, &key_count);
  JSON_clear_value();
  if (!ok) {
    log_me("brask [%d] %s ERROR", 771, "new_JSON_decoder");
    s_free_node(root);
    return nullptr;
  }
  return root;
}

int JSON_decoder_done(JSON_decoder jo) {
  // Frees the node with everything below it but does not detach it from a parent, so pass the root
  // of a tree.
  s_free_node(jo);
  return 0;
}

JSON_type_t JSON_util_get_type(JSON_decoder jo) { return jo != nullptr ? jo->type : JSON_TYPE_UNKNOWN; }
// A scalar reports 1 as well, because its value occupies the first slot. Check the type before
// reading this as a number of children.
int JSON_util_get_child_count(JSON_decoder jo) { return jo != nullptr ? jo->iCount : 0; }
const char* JSON_util_get_key(JSON_decoder jo) { return jo != nullptr ? jo->key : ""; }

JSON_decoder JSON_util_get_child(JSON_decoder jo, int i) {
  if (jo == nullptr || i < 0 || i >= jo->iCount) return nullptr;
  // For other types value[0] points to text or a number, and casting that to a node would be
  // wrong.
  if (jo->type != JSON_TYPE_OBJECT && jo->type != JSON_TYPE_ARRAY) return nullptr;
  return static_cast<JSON_decoder>(jo->value[i]);
}

const char* JSON_util_get_string(JSON_decoder jo) {
  // An empty result can mean a missing node, another type or a string that really is empty. The
  // text belongs to the tree and ends with it.
  if (jo == nullptr || jo->type != JSON_TYPE_STRING || jo->value[0] == nullptr) return "";
  return static_cast<const char*>(jo->value[0]);
}

U64 JSON_util_get_int64(JSON_decoder jo) {
  if (jo == nullptr || jo->type != JSON_TYPE_INT || jo->value[0] == nullptr) return 0;
  return *static_cast<const U64*>(jo->value[0]);
}

// Keeps the low 32 bits: 4294967301 comes back as 5. Use JSON_util_get_int64 where larger values
// may occur.
int JSON_util_get_int(JSON_decoder jo) { return (int)(S32)(U32)JSON_util_get_int64(jo); }

double JSON_util_get_real(JSON_decoder jo) {
  // A number written without point or exponent is an integer node, so a plain 3 gives 0.0 here.
  // Check the type when both forms can arrive.
  if (jo == nullptr || jo->type != JSON_TYPE_REAL || jo->value[0] == nullptr) return 0.0;
  return *static_cast<const double*>(jo->value[0]);
}

static const char* s_type_label(JSON_type_t t) {
  // Indexed by the type value, so the labels must follow the order of JSON_type_t.
  static const char* const labels[] = {"STRING", "INT", "INT64", "REAL", "OBJECT", "OBJECT_END",
                                       "ARRAY", "ARRAY_END", "BOOLEAN_TRUE", "BOOLEAN_FALSE", "NULL", "UNKNOWN"};
  return (t >= 0 && t <= JSON_TYPE_UNKNOWN) ? labels[t] : "UNKNOWN";
}

static void s_tabs(int level) {
  char tabs[64];
  // Stops at 63 tabs to leave the last byte for the terminating zero.
  int n = level < 63 ? level : 63;
  memset(tabs, '\t', (size_t)n);
  tabs[n] = '\0';
  log_me("%s", tabs);
}

// Logs the node and then its children. A nested container appears twice, once as a child line and
// once as the heading of its own recursive call. Addresses are cut to an int and serve only to
// tell nodes apart.
void JSON_util_print(JSON_decoder jo, int level) {
  if (jo == nullptr) return;
  s_tabs(level);
  log_me("Obj=%d   type=%s, key=%s children=%d\n", (int)(intptr_t)jo, s_type_label(jo->type), jo->key, jo->iCount);
  if (jo->type != JSON_TYPE_OBJECT && jo->type != JSON_TYPE_ARRAY) return;
  for (int i = 0; i < jo->iCount; i++) {
    JSON_decoder c = static_cast<JSON_decoder>(jo->value[i]);
    if (c == nullptr) continue;
    s_tabs(level + 1);
    switch (c->type) {
      case JSON_TYPE_STRING:
        log_me("child %d ==> obj=%d   type=%s, key=%s, valueobj=%d  value=%s\n", i, (int)(intptr_t)c,
               s_type_label(c->type), c->key, (int)(intptr_t)c->value[0], JSON_util_get_string(c));
        break;
      case JSON_TYPE_INT:
        log_me("child %d ==> obj=%d   type=%s, key=%s,  valueobj=%d value=%d\n", i, (int)(intptr_t)c,
               s_type_label(c->type), c->key, (int)(intptr_t)c->value[0], JSON_util_get_int(c));
        break;
      case JSON_TYPE_REAL:
        log_me("child %d ==> obj=%d   type=%s, key=%s,  valueobj=%d value=%f\n", i, (int)(intptr_t)c,
               s_type_label(c->type), c->key, (int)(intptr_t)c->value[0], JSON_util_get_real(c));
        break;
      case JSON_TYPE_OBJECT:
      case JSON_TYPE_ARRAY:
        log_me("child %d ==> obj=%d   type=%s, key=%s\n", i, (int)(intptr_t)c, s_type_label(c->type), c->key);
        JSON_util_print(c, level + 2);
        break;
      default:
        log_me("child %d ==> obj=%d   type=%s, key=%s\n", i, (int)(intptr_t)c, s_type_label(c->type), c->key);
        break;
    }
  }
}

// ---- Encoder ----

static void s_out(JSON_encoder jc, const char* piece, int len) {
  // A piece goes in whole or not at all: with 5 of 10 bytes used, 4 more fit but 5 do not. The
  // overflow mark is not taken back, so the encoder ends with -1 even if later pieces fit.
  if (len < 0 || jc->nOutLen + len >= jc->nOutSize) {  // room for the terminating zero too
    jc->bOverflow = 1;
    return;
  }
  memcpy(jc->pcOut + jc->nOutLen, piece, (size_t)len);
  jc->nOutLen += len;
  jc->pcOut[jc->nOutLen] = '\0';
}

static int s_line(char* s, int n, int level) {
  if (n < 1) return 0;
  int len = 0;
  s[len++] = '\n';
  // Three spaces per level, so level 2 gives a line end and 6 spaces, length 7. It stops early if
  // the space runs out.
  for (int i = 0; i < level * 3 && len < n - 1; i++) s[len++] = ' ';
  s[len] = '\0';
  return len;
}

// Writes into the caller's buffer, which must outlive the encoder, and opens the outermost bracket
// at once. A type other than object gives an array.
JSON_encoder new_JSON_encoder(char* pcOut, int nOutSize, JSON_type_t eType) {
  if (pcOut == nullptr || nOutSize < 1) return nullptr;
  JSON_encoder jc = static_cast<JSON_encoder>(calloc(1, sizeof(JSON_encoder_struct)));
  if (jc == nullptr) return nullptr;
  jc->stack = static_cast<int*>(calloc(JSON_DEPTH, sizeof(int)));
  if (jc->stack == nullptr) {
    free(jc);
    return nullptr;
  }
  jc->valid = JSON_VALID;
  jc->state = STATE_GO;
  jc->depth = JSON_DEPTH;
  jc->top = 0;
  jc->stack[0] = MODE_DONE;
  jc->pcOut = pcOut;
  jc->nOutSize = nOutSize;
  pcOut[0] = '\0';
  BOOLEAN obj = eType == JSON_TYPE_OBJECT;
  s_out(jc, obj ? "{" : "[", 1);
  jc->stack[++jc->top] = obj ? MODE_OBJECT : MODE_ARRAY;
  return jc;
}

// Adds one value, or opens or closes a container. It returns -1 on overflow and 0 otherwise, also
// when the call is ignored. Names and strings are written as they are, so escapes must already be
// in them.
int JSON_encode(JSON_encoder jc, int type, const char* objName, const void* value) {
  if (jc == nullptr || jc->valid != JSON_VALID) return 0;
  if (jc->state == STATE_OK) return 0;
  char piece[256];
  int len = 0;
  const int cap = (int)sizeof(piece);
  // Array elements carry no name, so objName is ignored there.
  const BOOLEAN named = jc->stack[jc->top] != MODE_ARRAY;
  const char* name = objName != nullptr ? objName : "";
  if (type == JSON_TYPE_OBJECT_END || type == JSON_TYPE_ARRAY_END) {
    int mode = type == JSON_TYPE_OBJECT_END ? MODE_OBJECT : MODE_ARRAY;
    // Leave the level first, so that the closing bracket is indented like the line that opened it.
    if (jc->top > 0 && jc->stack[jc->top] == mode) jc->top--;
    len = s_line(piece, cap, jc->top);
    piece[len++] = type == JSON_TYPE_OBJECT_END ? '}' : ']';
    piece[len] = '\0';
    s_out(jc, piece, len);
    jc->state = type == JSON_TYPE_OBJECT_END ? STATE_OBJECT_END : STATE_ARRAY_END;
    return jc->bOverflow ? -1 : 0;
  }
  if (type < JSON_TYPE_STRING || type > JSON_TYPE_NULL) return 0;
  // Just these types read through value; the others may pass null. Returning here, before the
  // comma is prepared, leaves the output unchanged.
  if ((type == JSON_TYPE_STRING || type == JSON_TYPE_INT || type == JSON_TYPE_INT64 || type == JSON_TYPE_REAL) &&
      value == nullptr) {
    return 0;
  }
  // The comma is written ahead of the next element rather than after the last, so none is left
  // over before a closing bracket.
  if (jc->state != STATE_GO) piece[len++] = ',';
  len += s_line(piece + len, cap - len, jc->top);
  int n = 0;
  char* p = piece + len;
  int room = cap - len;
  switch (type) {
    case JSON_TYPE_STRING:
      n = named ? snprintf(p, (size_t)room, "\"%s\" : \"%s\"", name, static_cast<const char*>(value))
                : snprintf(p, (size_t)room, "\"%s\"", static_cast<const char*>(value));
      break;
    case JSON_TYPE_INT:
      n = named ? snprintf(p, (size_t)room, "\"%s\" : %d", name, *static_cast<const int*>(value))
                : snprintf(p, (size_t)room, "%d", *static_cast<const int*>(value));
      break;
    case JSON_TYPE_INT64:
      // Printed as unsigned: a stored -1 comes out as 18446744073709551615.
      n = named ? snprintf(p, (size_t)room, "\"%s\" : %llu", name, (unsigned long long)*static_cast<const U64*>(value))
                : snprintf(p, (size_t)room, "%llu", (unsigned long long)*static_cast<const U64*>(value));
      break;
    case JSON_TYPE_REAL:
      // Reals are read as float, not double, so value must point to a float. Four decimals are
      // written: 0.5 becomes 0.5000.
      n = named ? snprintf(p, (size_t)room, "\"%s\" : %.4f", name, (double)*static_cast<const float*>(value))
                : snprintf(p, (size_t)room, "%.4f", (double)*static_cast<const float*>(value));
      break;
    case JSON_TYPE_OBJECT:
      n = named ? snprintf(p, (size_t)room, "\"%s\" : {", name) : snprintf(p, (size_t)room, "{");
      break;
    case JSON_TYPE_ARRAY:
      n = named ? snprintf(p, (size_t)room, "\"%s\" : [", name) : snprintf(p, (size_t)room, "[");
      break;
    case JSON_TYPE_BOOLEAN_TRUE:
      n = named ? snprintf(p, (size_t)room, "\"%s\" : true", name) : snprintf(p, (size_t)room, "true");
      break;
    case JSON_TYPE_BOOLEAN_FALSE:
      n = named ? snprintf(p, (size_t)room, "\"%s\" : false", name) : snprintf(p, (size_t)room, "false");
      break;
    case JSON_TYPE_NULL:
      n = named ? snprintf(p, (size_t)room, "\"%s\" : null", name) : snprintf(p, (size_t)room, "null");
      break;
    default:
      return 0;
  }
  // snprintf returns the length it wanted, so n >= room means the piece was cut. It is dropped
  // together with its comma and indentation.
  if (n < 0 || n >= room) {  // longer than the piece buffer: not written
    jc->bOverflow = 1;
    return -1;
  }
  s_out(jc, piece, len + n);
  if (jc->bOverflow) return -1;
  if (type == JSON_TYPE_OBJECT || type == JSON_TYPE_ARRAY) {
    if (jc->top + 1 < jc->depth) jc->stack[++jc->top] = type == JSON_TYPE_OBJECT ? MODE_OBJECT : MODE_ARRAY;
    // The first element of the new container must not get a comma.
    jc->state = STATE_GO;
  } else {
    jc->state = STATE_KEY;
  }
  return 0;
}

int JSON_encoder_done(JSON_encoder jc, JSON_type_t eType) {
  if (jc == nullptr) return -1;
  // Adds only the outermost bracket, so inner containers must be closed beforehand and eType must
  // match the one given at the start. An empty object ends as 4 characters: brace, line end,
  // brace, line end.
  if (jc->valid == JSON_VALID) s_out(jc, eType == JSON_TYPE_OBJECT ? "\n}\n" : "\n]\n", 3);
  // Read the result before the encoder is freed. The caller's buffer is left to the caller.
  int result = jc->bOverflow ? -1 : jc->nOutLen;
  jc->valid = 0;
  free(jc->stack);
  free(jc);
  return result;
}

// Appends a line end and the current indentation to the text already in s, where nSize is the size
// of the whole buffer. If no character fits before the terminating zero, s stays as it is.
void JSON_LineReturn(JSON_encoder jc, char* s, int nSize) {
  if (jc == nullptr || s == nullptr || nSize < 1) return;
  int used = (int)strnlen(s, (size_t)nSize);
  if (used >= nSize - 1) return;
  s_line(s + used, nSize - used, jc->top);
}
