// The anchor link's JSON codec: a table-driven syntax checker over character classes, a decoder
// that rides on the checker's transitions and builds a tree of nodes, getters over the tree, and
// an encoder that writes members one by one in an indented layout into a caller's buffer.
// Memory comes from the system heap (malloc, calloc, free). The decoder keeps its working state
// in file statics: one text is decoded at a time.
#pragma once

#include "base/types.h"

typedef enum {
  JSON_TYPE_STRING = 0,
  JSON_TYPE_INT = 1,
  JSON_TYPE_INT64 = 2,
  JSON_TYPE_REAL = 3,
  JSON_TYPE_OBJECT = 4,
  JSON_TYPE_OBJECT_END = 5,
  JSON_TYPE_ARRAY = 6,
  JSON_TYPE_ARRAY_END = 7,
  JSON_TYPE_BOOLEAN_TRUE = 8,
  JSON_TYPE_BOOLEAN_FALSE = 9,
  JSON_TYPE_NULL = 10,
  JSON_TYPE_UNKNOWN = 11
} JSON_type_t;

enum { JSON_MAX_CHILDREN = 200, JSON_MAX_KEY = 63, JSON_TEXT_BUFFER = 1024, JSON_DEPTH = 200 };

// One tree node. A scalar member holds its value in value[0] (text, 8-byte integer or double;
// none for true, false and null); an object or array node holds its children.
typedef struct JSON_decoder_value_s {
  JSON_type_t type;
  int iDepth;                     // index among the parent's children (0 for the root)
  char key[JSON_MAX_KEY + 1];     // member name; empty for the root and array elements
  int iCount;                     // entries used in value
  struct JSON_decoder_value_s* parent;
  void* value[JSON_MAX_CHILDREN];
} JSON_decoder_value_s;
typedef JSON_decoder_value_s* JSON_decoder;

enum { JSON_VALID = 0xBABAB00Eu };
enum { MODE_ARRAY = 0, MODE_DONE = 1, MODE_KEY = 2, MODE_OBJECT = 3 };
enum { STATE_GO = 0, STATE_OK = 1, STATE_KEY = 2, STATE_OBJECT_END = 3, STATE_ARRAY_END = 4 };

typedef struct JSON_checker_struct {
  unsigned valid;
  int state;
  int depth;
  int top;
  int* stack;
  int bBuild;  // the checker also builds the decoder's tree
} JSON_checker_struct;
typedef JSON_checker_struct* JSON_checker;

typedef struct JSON_encoder_struct {
  unsigned valid;
  int state;
  int depth;
  int top;
  int* stack;
  char* pcOut;    // the caller's buffer
  int nOutSize;   // its size
  int nOutLen;    // bytes written
  int bOverflow;  // a piece did not fit and was not written
} JSON_encoder_struct;
typedef JSON_encoder_struct* JSON_encoder;

// Checker states (0..30) and character classes (0..30); JSON_C_ERR is the error class.
enum { JSON_STATE_COUNT = 31, JSON_CLASS_COUNT = 31, JSON_C_ERR = -1, JSON_T_ERR = -99 };
// The class of a character (-1: refused everywhere), and the table entry (next state 0..30,
// action -9..-2, or JSON_T_ERR).
int JSON_char_class(int c);
int JSON_transition(int state, int cls);

// Decoding. The text is read up to its terminating zero byte or nSize bytes, whichever comes
// first. Returns the root, or none when refused (a log line; everything built is freed).
JSON_decoder new_JSON_decoder(const char* json_in);
JSON_decoder new_JSON_decoder_n(const char* json_in, int nSize);
int JSON_decoder_done(JSON_decoder jo);

// Syntax check only: 1 accepted, 0 refused with the offset of the refused character (or the
// length for a text that ends before its outermost value closes) in *pnOffset.
int JSON_check_text(const char* text, int nSize, int* pnOffset);

JSON_type_t JSON_util_get_type(JSON_decoder jo);
int JSON_util_get_child_count(JSON_decoder jo);
const char* JSON_util_get_key(JSON_decoder jo);
JSON_decoder JSON_util_get_child(JSON_decoder jo, int i);
const char* JSON_util_get_string(JSON_decoder jo);
int JSON_util_get_int(JSON_decoder jo);
U64 JSON_util_get_int64(JSON_decoder jo);
double JSON_util_get_real(JSON_decoder jo);
void JSON_util_print(JSON_decoder jo, int level);

JSON_checker new_JSON_checker(int depth, JSON_decoder jo);
int JSON_checker_char(JSON_checker jc, int next_char, JSON_decoder* pjo);
void JSON_checker_release(JSON_checker jc);
JSON_decoder JSON_new_object(JSON_decoder parent);
JSON_decoder JSON_new_array(JSON_decoder parent);
void JSON_clear_key(char* key, int* key_count);
void JSON_clear_value(void);

// Encoding into pcOut (nOutSize bytes; the text is kept zero-terminated when there is room).
// An item whose piece is longer than 255 characters or does not fit the buffer is not written;
// JSON_encode then returns -1 and the encoder remembers the overflow.
JSON_encoder new_JSON_encoder(char* pcOut, int nOutSize, JSON_type_t eType);
int JSON_encode(JSON_encoder jc, int type, const char* objName, const void* value);
// Writes the closing bracket, releases the encoder; returns the text length, or -1 when any
// piece was not written.
int JSON_encoder_done(JSON_encoder jc, JSON_type_t eType);
void JSON_LineReturn(JSON_encoder jc, char* s, int nSize);
