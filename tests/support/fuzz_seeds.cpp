#include "support/fuzz_seeds.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <sys/stat.h>

namespace {

// A literal with its zero bytes kept (all but the terminator).
template <size_t N>
std::string s_bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// Unit paths: plain ones, every way of climbing with "..", doubled and trailing slashes, bytes
// that are not text, and lengths around PATH_MAX.
std::vector<FuzzSeed> s_hostfsSeeds(void) {
  std::string longName(PATH_MAX - 200, 'a');
  std::string climb;
  for (int i = 0; i < 300; i++) climb += "../";
  return {
      {"unit-path", "/usr/tolvin/x"},
      {"climb-root", "/../../etc/passwd"},
      {"climb-relative", "x/../../.."},
      {"dots-and-slashes", "//mnt/mmc0/./CHARTS//../a.bin/"},
      {"device", "/dev/fb0"},
      {"binary", s_bytes("\xff\x01/..\x7f/\n\t/.../.")},
      {"near-path-max", "/tmp/" + longName},
      {"over-path-max", "/tmp/" + longName + "/" + longName.substr(0, 300)},
      {"long-climb", climb + "tmp/x"},
  };
}

// Host-control lines: the verbs and their grammar, comments, blanks, junk, a line over the
// reader's limit and one with more words than a line may have.
std::vector<FuzzSeed> s_hostctlSeeds(void) {
  std::string manyWords;
  for (int i = 0; i < 80; i++) manyWords += "w ";
  return {
      {"wait", "wait 10"},
      {"term", "term"},
      {"comment-after-words", "  key down MENU # press it\r"},
      {"sd-insert", "sd insert 0 /tmp/card ro"},
      {"comment-in-word", "snap a#b.png"},
      {"blanks-only", " \t\r\v\f\n"},
      {"junk", s_bytes("\x01\xfe wait\x00 9\n next")},
      {"over-long", "wait " + std::string(1100, '7')},
      {"many-words", manyWords},
  };
}

}  // namespace

std::vector<std::string> TEST_FuzzTargets(void) {
  return {"fuzz_hostfs_resolve", "fuzz_hostctl_line"};
}

std::vector<FuzzSeed> TEST_FuzzSeeds(const std::string& target) {
  if (target == "fuzz_hostfs_resolve") return s_hostfsSeeds();
  if (target == "fuzz_hostctl_line") return s_hostctlSeeds();
  return {};
}

int TEST_iWriteFuzzSeeds(const std::string& target, const std::string& folder) {
  std::vector<FuzzSeed> seeds = TEST_FuzzSeeds(target);
  if (seeds.empty()) return -1;
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    std::string prefix = folder.substr(0, slash);
    if (!prefix.empty() && mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return -1;
    if (slash == std::string::npos) break;
  }
  for (const FuzzSeed& seed : seeds) {
    std::string path = folder + "/" + seed.name;
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return -1;
    bool written = fwrite(seed.bytes.data(), 1, seed.bytes.size(), file) == seed.bytes.size();
    if (fclose(file) != 0 || !written) return -1;
  }
  return static_cast<int>(seeds.size());
}
