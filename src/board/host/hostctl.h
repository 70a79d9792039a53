// Host control: the unit is driven from the host by lines of a small command language, read
// first from the file named by "TOLVIN_SCRIPT" (when set), then for ever from the FIFO
// "$TOLVIN_BOARD/host/ctl". One command per line, words separated by blanks (space, tab,
// carriage return, vertical tab, form feed); a '#' anywhere starts a comment that runs to the
// end of the line; empty lines are skipped. Lines longer than HOSTCTL_MAX_LINE bytes, unknown
// verbs and bad arguments are logged ("host control: …") and skipped; the reader goes on.
#pragma once

#include <cstddef>
#include <string>

#include "base/types.h"

// Longest line the reader takes, without its line feed.
constexpr size_t HOSTCTL_MAX_LINE = 1023;
// Most words one line may have (the verb included).
constexpr int HOSTCTL_MAX_WORDS = 64;

// A verb: argv[0] is the verb, argv[argc] is null. Returns FALSE when it refused the line
// (after logging why).
typedef BOOLEAN (*HOSTCTL_VERB)(int argc, char* argv[]);

// Adds a verb, or replaces the verb of that name. Built in: "wait MS" (the reader sleeps MS
// milliseconds, MS decimal 0..86,400,000) and "term" (ends the unit as SIGTERM does).
void HOSTCTL_vRegisterVerb(const char* name, HOSTCTL_VERB verb);

// Parses and runs one line (its end, or a line feed, ends it). FALSE when the line was empty,
// a comment, or skipped as bad; otherwise the verb's answer.
BOOLEAN HOSTCTL_bExecuteLine(const char* line);

// Splits a line into words: copies each into storage, terminated, and points argv at them;
// a line feed or the terminator ends the line, '#' starts a comment. argv has room for
// maxArgs pointers: at most maxArgs - 1 words, always followed by a null pointer. Returns the
// number of words, or -1 (argv[0] null when maxArgs > 0) when there are more words than that
// or they do not fit storage.
int HOSTCTL_iSplitLine(const char* line, char* storage, size_t storageSize, char* argv[], int maxArgs);

// Writes text to hostPath (a path on the host, relative to the working directory of the
// process, as the operator typed it on a control line) through hostPath.tmp and a rename, so
// that a reader never sees half a file. FALSE after a log line ("host control: <pcVerb>: cannot
// write ...") when the file cannot be written; the temporary file is then removed.
BOOLEAN HOSTCTL_bWriteHostFile(const char* hostPath, const std::string& text, const char* pcVerb);

// Starts the reader thread (once; later calls do nothing).
void HOSTCTL_vStart(void);

// The test facility "TOLVIN_SLOW_MS" (decimal, 0..10,000; default 0, a bad value is logged and
// taken as 0), read once: a slow machine's pace. The reader waits that long before each line
// it takes from the script or the FIFO, the "key" verb before each key press or release it
// writes (never between the press and the release of a tap), the sonar front end before each
// ping it answers and the framebuffer's vertical sync that much longer, so every step a host
// script waits for comes late (and the start-up, which detects the transducer by pings, too).
U32 HOSTCTL_u32SlowMs(void);

// Test seam: the sleep "wait" uses (null restores L_CLOCK_Sleep).
void HOSTCTL_vSetSleep(void (*sleep)(U32 milliseconds));
