// The host-control verb "mem FILE": what the process holds, for tests that look for growth.
// FILE (a host path, relative to the working directory of the process) is written through
// FILE.tmp and a rename, four lines:
//   heap <bytes in use on the heap (the sanitizer's count when it owns the heap)>
//   pools <bytes of the block pools not handed out>
//   threads <threads of the process>
//   fds <open descriptors of the process>
// Bad arguments or a file that cannot be written are logged ("host control: mem …").
#pragma once

#include <string>

// The four lines the verb writes, each ended by a line feed.
std::string MEM_VERB_sDescribe(void);

// Registers the verb "mem".
void MEM_VERB_vStart(void);
