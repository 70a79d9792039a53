// Preloaded into a tool by a test (LD_PRELOAD): holds the process in its end, after every static
// destructor of the program and of its libraries has run and before the process is gone, for
// TOLVIN_TEST_END_PAUSE_MS milliseconds. The threads the tool still runs then meet whatever those
// destructors freed, so a tool that leaves that way is caught by AddressSanitizer every time, not
// once in a while.
//
// The pause is the write of a stream left with a byte in its buffer: the C library flushes every
// stream last of all, after the destructors of every library (an exit handler of this library
// would run before those of the libraries initialised earlier).
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

char s_buffer[64];

ssize_t s_write(void*, const char*, size_t size) {
  const char* text = std::getenv("TOLVIN_TEST_END_PAUSE_MS");
  const long ms = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
  struct timespec pause = {ms / 1000, (ms % 1000) * 1000000};
  while (ms > 0 && nanosleep(&pause, &pause) != 0) {
  }
  return static_cast<ssize_t>(size);
}

__attribute__((constructor)) void s_vInstall(void) {
  cookie_io_functions_t io = {};
  io.write = s_write;
  FILE* stream = fopencookie(nullptr, "w", io);
  if (stream == nullptr) return;
  setvbuf(stream, s_buffer, _IOFBF, sizeof s_buffer);
  std::fputc('.', stream);  // flushed at the very end
}

}  // namespace
