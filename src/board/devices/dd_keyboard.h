// The keypad driver: a real-time thread ("keyboard") reads the keypad's input records from
// "/dev/input/event6" and keeps one pressed/released flag per physical key; the key layer
// copies the flags at every scan. The key thread is the only writer of the flags.
#pragma once

#include <cstddef>

#include "base/types.h"

// Physical keys: index into the flag list.
typedef enum tag_DKEY_ID : U32 {
  DKEY_POWER = 0,
  DKEY_MENU = 1,
  DKEY_EXIT = 2,
  DKEY_VIEW = 3,
  DKEY_ZOOM_IN = 4,
  DKEY_ZOOM_OUT = 5,
  DKEY_MARK = 6,
  DKEY_GOTO = 7,
  DKEY_INFO = 8,
  DKEY_CURSOR_UP = 9,
  DKEY_CURSOR_DOWN = 10,
  DKEY_CURSOR_LEFT = 11,
  DKEY_CURSOR_RIGHT = 12,
  DKEY_SOFT_KEY_1 = 13,
  DKEY_SOFT_KEY_2 = 14,
  DKEY_SOFT_KEY_3 = 15,
  DKEY_NUM_KEYS = 16,
} DKEY_ID;

// The keypad device's key code of each physical key, by index.
extern const U16 dev_key_codes[DKEY_NUM_KEYS];

// One input record: {time: seconds and microseconds, 32 bits each; U16 type; U16 code;
// S32 value}, every field little-endian as the unit writes it.
constexpr size_t DD_KEYBOARD_RECORD_SIZE = 16;
constexpr U16 DD_KEYBOARD_EV_KEY = 1;
constexpr S32 DD_KEYBOARD_RELEASED = 0;
constexpr S32 DD_KEYBOARD_PRESSED = 1;
struct DD_KEYBOARD_EVENT {
  U32 u32Seconds;
  U32 u32Micros;
  U16 type;
  U16 code;
  S32 value;
};
void DD_KEYBOARD_vDecodeRecord(const U8 (&bytes)[DD_KEYBOARD_RECORD_SIZE], DD_KEYBOARD_EVENT* pEvent);
void DD_KEYBOARD_vEncodeRecord(const DD_KEYBOARD_EVENT& event, U8 (&bytes)[DD_KEYBOARD_RECORD_SIZE]);

// The key device.
extern const char devname[];

// Clears the flags and starts the key thread, once; later calls do nothing.
void DD_KEYBOARD_vInit(void);
// The key thread: real-time priority 98 (a refusal is logged and not fatal), then reads
// records until the device ends. A device that does not open (only -1 is a failed open) ends
// the thread with every key up.
void* DD_KEYBOARD_vThread(void* vptr);
// Applies the fake key of the "fake_key" option, then copies the sixteen flags into pbList. A
// press the key thread took since the last scan shows as down even when its release came too
// (the next scan then shows it up), so a press shorter than the scan period is never lost;
// several such presses show as as many down scans, each after an up scan.
// pu32EdgeMs (null: not wanted) gets, per key, when the key thread took the edge the scan
// shows (service clock milliseconds, low 32 bits): the press for a key shown down, the release
// for a key shown up; 0 for a key that never changed.
void DD_KEYBOARD_vGetState(BOOLEAN* pbList, U32* pu32EdgeMs = nullptr);
// How many times the flags were copied so far (0 until the first key scan): a scan that ends
// two counts after a flag changed began after the change, so it saw it.
U32 DD_KEYBOARD_u32Scans(void);
// The scan count when the key thread last applied a key record: the scans that end two counts
// after it began after the record. A waiter counts from here, not from when it saw the flag,
// since a scanner that rests while every key is up may have made its scans by then.
U32 DD_KEYBOARD_u32ScansAtLastRecord(void);
// Nothing to do on this keypad.
void DD_KEYBOARD_vPhasedScan(void);
// The function the key thread calls after each key record it applied (null: none), on its own
// thread, so that a scanner that stopped while every key was up starts again at the first edge.
void DD_KEYBOARD_vSetEdgeHook(void (*pfnEdge)(void));
// TRUE while the flags change without a record: the fake key of the "fake_key" option toggles
// only at a scan, so the scans must go on.
BOOLEAN DD_KEYBOARD_bScansNeeded(void);

// One record as the key thread takes it: key records (type 1) of value 0 or 1 with a known
// code set that key's flag and call the edge hook; everything else is ignored.
void DD_KEYBOARD_vApplyEvent(const DD_KEYBOARD_EVENT& event);
// Reads records from an open descriptor until end of file or an error other than EINTR; a
// record that arrives in pieces is completed before it is used. What the key thread runs on
// the device; returns the number of records taken.
U32 DD_KEYBOARD_u32ReadRecords(int fd);

// Tests and diagnostics: the key thread is reading its device; the flags (without the fake
// key); setting a flag as a record would; every flag up and the fake key back to its start.
BOOLEAN DD_KEYBOARD_bThreadReading(void);
// The key thread was started (it may not read yet).
BOOLEAN DD_KEYBOARD_bThreadStarted(void);
BOOLEAN DD_KEYBOARD_bFlag(DKEY_ID key);
void DD_KEYBOARD_vSetFlag(DKEY_ID key, BOOLEAN bPressed);
void DD_KEYBOARD_vResetFlags(void);
