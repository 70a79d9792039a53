// The keypad's 16-byte input records as tests write them into the keypad FIFO of a board
// folder ("<board>/dev/input/event6"): an 8-byte time (seconds and microseconds, 32 bits
// each), U16 type, U16 code, S32 value, every field little-endian, written field by field.
// Also the host key names of the control verbs and their key codes.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "base/types.h"

constexpr size_t TEST_KEYPAD_RECORD_SIZE = 16;
constexpr U16 TEST_KEYPAD_TYPE_KEY = 1;
constexpr S32 TEST_KEYPAD_RELEASED = 0;
constexpr S32 TEST_KEYPAD_PRESSED = 1;
constexpr S32 TEST_KEYPAD_AUTOREPEAT = 2;

struct TEST_KEYPAD_RECORD {
  U32 u32Seconds = 0;
  U32 u32Micros = 0;
  U16 u16Type = TEST_KEYPAD_TYPE_KEY;
  U16 u16Code = 0;
  S32 s32Value = 0;
};

// The record's bytes.
std::array<U8, TEST_KEYPAD_RECORD_SIZE> TEST_KeypadRecordBytes(const TEST_KEYPAD_RECORD& record);

// Key code of a host key name (POWER, MENU, EXIT, VIEW, ZOOM_IN, ZOOM_OUT, MARK, GOTO, INFO,
// UP, DOWN, LEFT, RIGHT, SOFT1, SOFT2, SOFT3); -1 for any other name.
int TEST_KeypadCode(const std::string& name);
// Every host key name with its code, in keypad order.
const std::vector<std::pair<std::string, int>>& TEST_KeypadNames(void);

// A key record of a named key (the name must be known) with a value.
TEST_KEYPAD_RECORD TEST_KeypadKey(const std::string& name, S32 value);

// "<board>/dev/input/event6".
std::string TEST_KeypadFifo(const std::string& boardDir);

// A child process's start on a fresh board folder "<TOLVIN_BOARD>/<name>" (made empty): the
// board's settings and folders, the service layer, the data store, the mailboxes and the host
// keypad FIFO; returns the FIFO's path.
std::string TEST_KeypadBoot(const std::string& name);

// Writes bytes to the FIFO without blocking for a reader (it must be open for reading, as the
// host board keeps it); true when every byte was written.
bool TEST_WriteKeypadBytes(const std::string& fifoPath, const U8* pBytes, size_t count);
bool TEST_WriteKeypadRecords(const std::string& fifoPath, const std::vector<TEST_KEYPAD_RECORD>& records);
