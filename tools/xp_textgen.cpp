// xp_textgen ATTRIBUTES.csv EXPECTEDINPUT.csv ENUM_TEXTS.txt DIR OUT.cpp: writes the text tables of
// the chart-object sentences in the five languages (en, fr, es, de, it, in language-code order):
//  - the words (DIR/words_LL.txt, 198 per language);
//  - the value texts (1512 per language): 1-3 and 1408 from DIR/system_LL.txt (its lines 1-4);
//    value v of an enumeration or list attribute at text b + v, b being the attribute's text base
//    in the encoding table (src/engine/xp/xp_encoding.cpp); the English value names come from
//    the same inputs as the chart reader's enumeration texts (tools/ch2_enumgen), first letter
//    upper-cased, so that the two agree; the other languages from DIR/values_LL.txt (numbered
//    by value text); the class short descriptions (DIR/classes_LL.txt, by class code) from
//    text 1333 on, 1376 left empty;
//  - the resource-id mapping (1686 entries): ids 0-1331, then the short and the detailed
//    description of each class code;
//  - the number of value texts of every attribute (a value beyond it has no text);
//  - the attribute names (DIR/attrs_LL.txt, 228 per language, numbered attribute code + 1).
// Every text file holds one NUMBER "TEXT" a line ('#' lines are comments), UTF-8 written out as
// Latin-1 (a character beyond Latin-1 is an error). A text a translation lacks is the English
// one; a translation of a number without an English text is an error.
//
// xp_textgen --layout ATTRIBUTES.csv EXPECTEDINPUT.csv ENUM_TEXTS.txt: prints the English value
// texts with their numbers and attributes (the list a translation follows).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/xp/xp_encoding.h"
#include "s57_catalogue.h"

namespace {

const char* const kLanguages[] = {"en", "fr", "es", "de", "it"};
constexpr int kLanguageCount = 5;
constexpr int kEmpty = 1376;
constexpr int kRocks = 1408;

bool Fail(const std::string& what) {
  fprintf(stderr, "xp_textgen: %s\n", what.c_str());
  return false;
}

// UTF-8 to Latin-1; false on a character beyond U+00FF or a broken sequence.
bool Latin1(const std::string& in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c & 0xE0) == 0xC0 && i + 1 < in.size() && (static_cast<unsigned char>(in[i + 1]) & 0xC0) == 0x80) {
      const unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(in[i + 1]) & 0x3Fu);
      if (cp > 0xFF) return false;
      out += static_cast<char>(cp);
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

// A NUMBER "TEXT" file; a missing file is an empty table when optional.
bool Read(const std::string& path, int lo, int hi, std::map<int, std::string>& texts, bool optional = false) {
  std::ifstream in(path);
  if (!in) return optional || Fail("cannot read " + path);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    int number = 0;
    w >> number;
    const size_t q1 = line.find('"'), q2 = line.rfind('"');
    std::string text;
    if (!w || number < lo || number > hi || q1 == std::string::npos || q2 <= q1 ||
        !Latin1(line.substr(q1 + 1, q2 - q1 - 1), text))
      return Fail(path + ":" + std::to_string(n) + ": want NUMBER \"TEXT\" (Latin-1 letters)");
    if (texts.count(number)) return Fail(path + ":" + std::to_string(n) + ": number given twice");
    texts[number] = text;
  }
  return true;
}

// The English value names laid out at the text bases: text number -> (text, "ACRONYM v"), and
// the count of value texts per attribute code.
struct Layout {
  std::map<int, std::pair<std::string, std::string>> values;
  std::vector<int> count = std::vector<int>(XP_ENCODING_ROWS, 0);
};

bool MakeLayout(const s57::ValueNames& names, Layout& layout) {
  // The bases in order: an attribute's texts end before the next base.
  std::map<int, int> codeOfBase;
  for (int c = 0; c < XP_ENCODING_ROWS; ++c) {
    const XP_ATTRIBUTE_ENCODING& r = xp_sglAttributeEncodingTable[c];
    if ((r.cType == 'E' || r.cType == 'L') && r.usBaseOrScale != 0) {
      if (codeOfBase.count(r.usBaseOrScale)) return Fail("two attributes at text base " + std::to_string(r.usBaseOrScale));
      codeOfBase[r.usBaseOrScale] = c;
    }
  }
  for (auto it = codeOfBase.begin(); it != codeOfBase.end(); ++it) {
    const int base = it->first, code = it->second;
    const auto next = std::next(it);
    const int room = (next == codeOfBase.end() ? XP_RESOURCE_IDS : next->first) - base;
    const std::string acronym = xp_sglAttributeEncodingTable[code].acAcronym;
    const auto n = names.find(acronym);
    if (n == names.end()) continue;
    int last = n->second.empty() ? 0 : n->second.rbegin()->first;
    if (last > room) last = room;   // values beyond the room before the next base have no text
    for (int v = 1; v <= last; ++v) {
      const auto t = n->second.find(v);
      std::string text = t == n->second.end() ? "" : t->second;
      std::string latin = text;   // the catalogue's bytes, as the chart reader keeps them
      if (!latin.empty()) latin[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(latin[0])));
      if (!latin.empty()) layout.values[base + v] = {latin, acronym + " " + std::to_string(v)};
    }
    layout.count[code] = last;
  }
  return true;
}

void Table(std::ostringstream& o, const std::vector<std::string>& t) {
  o << "  {";
  for (size_t i = 0; i < t.size(); ++i) o << (i % 4 ? " " : "\n    ") << "\"" << s57::Escaped(t[i]) << "\",";
  o << "\n  },\n";
}

void Numbers(std::ostringstream& o, const char* declaration, const std::vector<int>& v) {
  o << declaration << " = {";
  for (size_t i = 0; i < v.size(); ++i) o << (i % 16 ? " " : "\n    ") << v[i] << ",";
  o << "\n};\n";
}

// The class codes with a description, in the order of their texts.
std::vector<int> ClassCodes() {
  std::vector<int> c;
  for (int i = 0; i <= 159; ++i) c.push_back(i);
  for (int i = 200; i <= 216; ++i) c.push_back(i);
  return c;
}

bool Run(const Layout& layout, const std::string& dir, const char* outPath) {
  std::ostringstream o;
  o << "// Generated by tools/xp_textgen: do not edit.\n#include \"engine/xp/xp_texts.h\"\n\n";
  o << "const char* const XP_apszWords[XP_LANGUAGES][XP_WORDS] = {\n";
  for (const char* l : kLanguages) {
    std::map<int, std::string> t;
    if (!Read(dir + "/words_" + l + ".txt", 1, 198, t)) return false;
    if (t.size() != 198) return Fail(std::string("words_") + l + ".txt: want 198 words");
    std::vector<std::string> v;
    for (int i = 1; i <= 198; ++i) v.push_back(t[i]);
    Table(o, v);
  }

  // The text number of each class's short description.
  std::map<int, int> classText;
  {
    int n = XP_FIRST_CLASS_TEXT;
    for (int c : ClassCodes()) {
      while (n == kEmpty || n == kRocks) ++n;
      classText[c] = n++;
    }
    if (n - 1 > XP_VALUE_TEXTS) return Fail("the class descriptions do not fit the value texts");
  }

  std::map<int, std::string> englishNames, englishClasses;
  o << "};\nconst char* const XP_apszValueTexts[XP_LANGUAGES][XP_VALUE_TEXTS] = {\n";
  for (int li = 0; li < kLanguageCount; ++li) {
    const std::string l = kLanguages[li];
    std::map<int, std::string> system, values, classes;
    if (!Read(dir + "/system_" + l + ".txt", 1, 4, system)) return false;
    if (system.size() != 4) return Fail("system_" + l + ".txt: want 4 texts");
    if (li > 0 && !Read(dir + "/values_" + l + ".txt", 4, XP_RESOURCE_IDS, values, true)) return false;
    if (!Read(dir + "/classes_" + l + ".txt", 0, 216, classes, li > 0)) return false;
    if (li == 0) englishClasses = classes;
    std::vector<std::string> v(XP_VALUE_TEXTS + 1);
    v[1] = system[1];
    v[2] = system[2];
    v[3] = system[3];
    v[kRocks] = system[4];
    for (const auto& [n, text] : layout.values) v[n] = text.first;
    for (const auto& [n, text] : values) {
      if (!layout.values.count(n)) return Fail("values_" + l + ".txt: " + std::to_string(n) + " has no English text");
      v[n] = text;
    }
    for (const auto& [c, n] : classText) {
      const auto t = classes.find(c);
      const auto e = englishClasses.find(c);
      v[n] = t != classes.end() ? t->second : e != englishClasses.end() ? e->second : "";
    }
    v.erase(v.begin());
    Table(o, v);
  }

  // Resource ids to value texts.
  std::vector<int> mapping(XP_RESOURCE_MAPPING, kEmpty);
  mapping[0] = 1;
  mapping[1] = 2;
  mapping[2] = 3;
  for (const auto& [n, text] : layout.values) mapping[n - 1] = n;
  for (const auto& [c, n] : classText) mapping[(c < 200 ? 1332 : 1252) + 2 * c] = n;
  o << "};\n";
  Numbers(o, "const U32 xp_SystemTextResourcesLL[XP_RESOURCE_MAPPING]", mapping);
  Numbers(o, "const U16 XP_ausValueTextCount[XP_ENCODING_ROWS]", layout.count);

  o << "const char* const XP_apszAttributeNames[XP_LANGUAGES][XP_ATTRIBUTE_NAMES] = {\n";
  for (int li = 0; li < kLanguageCount; ++li) {
    const std::string l = kLanguages[li];
    std::map<int, std::string> names;
    if (!Read(dir + "/attrs_" + l + ".txt", 1, 228, names, li > 0)) return false;
    if (li == 0) englishNames = names;
    std::vector<std::string> v;
    for (int i = 1; i <= 228; ++i) {
      const auto t = names.find(i);
      v.push_back(t != names.end() ? t->second : englishNames.count(i) ? englishNames[i] : "");
    }
    Table(o, v);
  }
  o << "};\n";
  std::ofstream out(outPath);
  out << o.str();
  if (!out) return Fail(std::string("cannot write ") + outPath);
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  const bool layoutOnly = argc == 5 && std::strcmp(argv[1], "--layout") == 0;
  if (argc != 6 && !layoutOnly) {
    fprintf(stderr,
            "usage: xp_textgen ATTRIBUTES.csv EXPECTEDINPUT.csv ENUM_TEXTS.txt DIR OUT.cpp\n"
            "       xp_textgen --layout ATTRIBUTES.csv EXPECTEDINPUT.csv ENUM_TEXTS.txt\n");
    return 2;
  }
  const int a = layoutOnly ? 2 : 1;
  s57::ValueNames names;
  Layout layout;
  if (!s57::ReadValueNames("xp_textgen", argv[a], argv[a + 1], argv[a + 2], names) || !MakeLayout(names, layout))
    return 1;
  if (layoutOnly) {
    std::string last;
    for (const auto& [n, text] : layout.values) {
      const std::string acronym = text.second.substr(0, text.second.find(' '));
      if (acronym != last) printf("# %s\n", acronym.c_str());
      last = acronym;
      std::string utf8;   // Latin-1 shown as UTF-8
      for (unsigned char c : text.first) {
        if (c < 0x80) {
          utf8 += static_cast<char>(c);
        } else {
          utf8 += static_cast<char>(0xC0 | (c >> 6));
          utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
      }
      printf("%d \"%s\"\n", n, utf8.c_str());
    }
    return 0;
  }
  return Run(layout, argv[4], argv[5]) ? 0 : 1;
}
