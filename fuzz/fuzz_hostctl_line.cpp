// The host-control line parser on arbitrary bytes: words stay inside storage, are terminated,
// and are exactly the blank-separated words before a line feed or '#'; argv ends with a null.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board/host/hostctl.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The words as the grammar defines them, found the slow way.
std::vector<std::string> ReferenceWords(const std::string& line) {
  std::string text = line.substr(0, line.find_first_of(std::string("\n#\0", 3)));
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (Blank(c)) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  return words;
}

void SplitAndCheck(const std::string& line, size_t storageSize, int maxArgs) {
  // Exactly sized heap buffers: AddressSanitizer sees any write past them.
  std::vector<char> storage(storageSize);
  std::vector<char*> argv(static_cast<size_t>(maxArgs));
  int argc = HOSTCTL_iSplitLine(line.c_str(), storage.data(), storage.size(), argv.data(), maxArgs);
  std::vector<std::string> expected = ReferenceWords(line);
  size_t need = 0;
  for (const std::string& word : expected) need += word.size() + 1;
  bool fits = static_cast<int>(expected.size()) < maxArgs && need <= storageSize;
  if (!fits) {
    Check(argc == -1 && argv[0] == nullptr);
    return;
  }
  Check(argc == static_cast<int>(expected.size()));
  Check(argv[static_cast<size_t>(argc)] == nullptr);
  const char* begin = storage.data();
  const char* end = begin + storage.size();
  for (int i = 0; i < argc; i++) {
    const char* word = argv[static_cast<size_t>(i)];
    Check(word >= begin && word < end);
    const char* zero = static_cast<const char*>(memchr(word, '\0', static_cast<size_t>(end - word)));
    Check(zero != nullptr);
    Check(std::string(word, static_cast<size_t>(zero - word)) == expected[static_cast<size_t>(i)]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  line.resize(strlen(line.c_str()));
  SplitAndCheck(line, HOSTCTL_MAX_LINE + 1, HOSTCTL_MAX_WORDS + 1);
  SplitAndCheck(line, line.size() / 2 + 1, 4);
  SplitAndCheck(line, 7, 2);
  SplitAndCheck(line, 1, 1);
  return 0;
}
