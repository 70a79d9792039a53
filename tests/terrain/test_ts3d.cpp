// ts3d without OpenGL ES: one answer a line, through the renderer's operations; the matrices,
// projection, stack errors and frame comparison of a script, and the software line (3D) and
// quad (ground points, the context's flat mode) in the overlay it writes out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> RunTs3d(const std::string& script) {
  const std::string path = "/tmp/ts3d-test-" + std::to_string(getpid()) + ".txt";
  std::ofstream(path) << script;
  const std::string command = std::string(std::getenv("TOLVIN_TS3D")) + " --no-gl " + path + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  std::vector<std::string> lines;
  char buffer[4096];
  while (p != nullptr && std::fgets(buffer, sizeof buffer, p) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  if (p != nullptr) pclose(p);
  std::remove(path.c_str());
  return lines;
}

// A 512 x 512 PPM of one colour with a red texel at (0, 0).
std::string Ppm(unsigned char r, unsigned char g, unsigned char b) {
  const std::string path = "/tmp/ts3d-test-" + std::to_string(getpid()) + ".ppm";
  std::ofstream f(path, std::ios::binary);
  f << "P6\n512 512\n255\n";
  for (int i = 0; i < 512 * 512; i++) {
    const bool first = i == 0;
    f.put(static_cast<char>(first ? 255 : r)).put(static_cast<char>(first ? 0 : g)).put(static_cast<char>(first ? 0 : b));
  }
  return path;
}

std::vector<unsigned> Pgm16(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  f >> magic >> w >> h >> max;
  f.get();
  std::vector<unsigned> px(static_cast<size_t>(w) * h);
  for (auto& p : px) {
    const int hi = f.get(), lo = f.get();
    p = static_cast<unsigned>((hi << 8) | lo);
  }
  return f ? px : std::vector<unsigned>{};
}

TEST(Ts3d, AnswersOneLineACommand) {
  const std::string tex = Ppm(0, 255, 0);
  const std::string overlay = "/tmp/ts3d-test-" + std::to_string(getpid()) + ".pgm";
  const std::vector<std::string> out = RunTs3d(
      "init 1024 600\n"
      "fov 35 1.7066667 0.1 10000\n"
      "trig -65536\n"
      "print combine\n"
      "begin\nbegin\n"
      "mode projection\nidentity\nmode modelview\n"
      "load 65536 0 0 0 0 65536 0 0 0 -65536 65536 0 0 0 0 65536\n"  // north also up the screen

      "combine\n"
      "project 65536 0 0\n"
      "clip 0 -1 0 16\n"
      "pop\n"
      "mode projection\npush\nprint projection\n"
      "tile 7 -400 -400 400 400 0 " + tex + "\n"
      "cache 7\ndraw 8\nkick 7\ncache 7\n"
      "snap /tmp/none.png\n"
      "colorkey\n"
      "swtexture " + tex + "\n"
      "swline -1024 0 0 1024 0 0 63519\n"
      "swquad -1024 0 0 0 65535  0 0 0 65535 65535  0 1024 0 65535 0  -1024 1024 0 0 0\n"  // on the ground

      "overlay " + overlay + "\n"
      "frobnicate\n");
  ASSERT_EQ(out.size(), 29u) << ::testing::PrintToString(out);
  EXPECT_EQ(out[0], "init gl 0");
  EXPECT_EQ(out[1], "matrix fov 121789 0 0 0 0 207853 0 0 0 0 65536 65536 0 0 -6553 0");
  EXPECT_EQ(out[2], "trig -1073741824 0");
  EXPECT_EQ(out[3], "matrix combine 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
  EXPECT_EQ(out[4], "begin 0");
  EXPECT_EQ(out[5], "begin 1");
  EXPECT_EQ(out[11], "project 1 1024 300");
  EXPECT_EQ(out[12], "clip 0");
  EXPECT_EQ(out[13], "error 0x80000003");
  EXPECT_EQ(out[16], "matrix projection 65536 0 0 0 0 65536 0 0 0 0 65536 0 0 0 0 65536");
  EXPECT_EQ(out[17], "tile 0");
  EXPECT_EQ(out[18], "cache 0");
  EXPECT_EQ(out[19], "draw none");
  EXPECT_EQ(out[20], "ok");
  EXPECT_EQ(out[21], "cache none");
  EXPECT_EQ(out[22], "snap none (no OpenGL ES)");
  EXPECT_EQ(out[23], "ok");
  EXPECT_EQ(out[25], "swline 1");
  EXPECT_EQ(out[26], "swquad 1");
  EXPECT_EQ(out[27], "ok");
  EXPECT_EQ(out[28], "unknown command frobnicate");
  // The overlay: the colour key, the line along row 300 from column 256 to 767, the quad's
  // green above it in rows 150 .. 299, columns 256 .. 511.
  const std::vector<unsigned> px = Pgm16(overlay);
  ASSERT_EQ(px.size(), 1024u * 600);
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * 1024 + x]; };
  EXPECT_EQ(at(10, 10), 0x8401u);
  EXPECT_EQ(at(256, 300), 0xF81Fu);
  EXPECT_EQ(at(767, 300), 0xF81Fu);
  EXPECT_EQ(at(768, 300), 0x8401u);
  EXPECT_EQ(at(384, 225), 0x07E0u);
  EXPECT_EQ(at(384, 149), 0x8401u);
  EXPECT_EQ(at(600, 225), 0x8401u);
  std::remove(overlay.c_str());
  std::remove(tex.c_str());
}

}  // namespace
