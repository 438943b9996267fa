// The reordering against the Unicode conformance files that the
// unicode-data package installs. The engine follows the algorithm as it
// stood before isolates and paired brackets were added, with the character
// repertoire of Unicode 5.0 and embeddings up to level 61; the files
// describe the current algorithm. Every line that comes out differently is
// listed in test-output/bidi-failures-<file> with the reason
// below that explains it, and the test fails on any line no reason
// explains:
//
//   isolate  the line holds isolate controls (LRI, RLI, FSI, PDI). They
//            came after the engine's algorithm; the engine reads them as
//            other neutrals, so they neither isolate nor take their
//            own levels.
//   depth    explicit codes nest beyond level 61, the engine's deepest
//            level; the current algorithm goes to 125.
//   class    a character whose class in the engine (the Unicode 5.0
//            repertoire; unassigned then means ON, and characters beyond
//            U+FFFF read as L) differs from its current class.
//   bracket  the line holds paired brackets, which the current algorithm
//            resolves as a pair before other neutrals; the engine treats
//            them as other neutrals.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tarvoni/text/bidi/bidi_reorder.h"
#include "test_requirements.h"
#include "test_build.h"

namespace Tarvoni {
namespace {

const char* const kUnicodeData = "/usr/share/unicode";

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

const std::map<std::string, TBidiClass>& ClassNames() {
  static const std::map<std::string, TBidiClass> names = {
      {"ON", bcON},   {"L", bcL},     {"R", bcR},     {"AN", bcAN},   {"EN", bcEN},
      {"AL", bcAL},   {"NSM", bcNSM}, {"CS", bcCS},   {"ES", bcES},   {"ET", bcET},
      {"BN", bcBN},   {"S", bcS},     {"WS", bcWS},   {"B", bcB},     {"RLO", bcRLO},
      {"RLE", bcRLE}, {"LRO", bcLRO}, {"LRE", bcLRE}, {"PDF", bcPDF},
      // Isolates are unassigned characters for the engine: other neutrals.
      {"LRI", bcON},  {"RLI", bcON},  {"FSI", bcON},  {"PDI", bcON}};
  return names;
}

bool IsRemovedClass(TBidiClass c) { return c == bcBN || (c >= bcRLO && c <= bcPDF); }

// Whether explicit codes would open a level above 61 when nothing limited
// them (so the current algorithm, which allows 125, opens it).
bool NestsBeyondEngine(const std::vector<TBidiClass>& classes, std::uint8_t paragraphLevel) {
  std::vector<int> stack{paragraphLevel};
  for (TBidiClass c : classes) {
    if (c == bcRLE || c == bcRLO) stack.push_back((stack.back() + 1) | 1);
    if (c == bcLRE || c == bcLRO) stack.push_back((stack.back() + 2) & ~1);
    if (c == bcPDF && stack.size() > 1) stack.pop_back();
    if (stack.back() > 61) return true;
  }
  return false;
}

// The engine's levels and order, in the files' notation: removed
// characters have no level and are left out of the order.
struct TOutcome {
  std::vector<std::string> Levels;
  std::vector<std::string> Order;
};

TOutcome OutcomeOf(const TBidiLayout& layout, const std::vector<TBidiClass>& raw) {
  TOutcome out;
  for (std::size_t i = 0; i < raw.size(); ++i)
    out.Levels.push_back(IsRemovedClass(raw[i]) ? "x" : std::to_string(layout.Levels[i]));
  for (std::int32_t index : layout.Order)
    if (!IsRemovedClass(raw[static_cast<std::size_t>(index)])) out.Order.push_back(std::to_string(index));
  return out;
}

// Counts of failing lines by reason, and where they are listed.
class FailureLog {
 public:
  explicit FailureLog(const std::string& file) : m_File(file) {}
  ~FailureLog() {
    std::ofstream out(std::string(test_build::OutputRoot()) + "/bidi-failures-" + m_File);
    for (const auto& [line, reason] : m_Lines) out << m_File << ":" << line << " " << reason << "\n";
  }
  void Add(int line, const std::string& reason) {
    m_Lines.emplace_back(line, reason);
    ++m_Counts[reason];
  }
  int Count(const std::string& reason) const {
    auto it = m_Counts.find(reason);
    return it == m_Counts.end() ? 0 : it->second;
  }
  std::string Summary() const {
    std::string s;
    for (const auto& [reason, count] : m_Counts) s += reason + ": " + std::to_string(count) + " ";
    return s;
  }
  std::vector<int> Unexplained() const {
    std::vector<int> lines;
    for (const auto& [line, reason] : m_Lines)
      if (reason == "unexplained") lines.push_back(line);
    return lines;
  }

 private:
  std::string m_File;
  std::vector<std::pair<int, std::string>> m_Lines;
  std::map<std::string, int> m_Counts;
};

TEST(BidiConformance, ClassSequencesOfBidiTest) {
  std::ifstream in(std::string(kUnicodeData) + "/BidiTest.txt");
  ASSERT_INSTALLED(in.good(), "unicode-data");
  FailureLog failures("BidiTest.txt");
  std::vector<std::string> levels, order;
  int lineNumber = 0, cases = 0, passed = 0;
  std::string line;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("@Levels:", 0) == 0) {
      levels = Words(line.substr(8));
      continue;
    }
    if (line.rfind("@Reorder:", 0) == 0) {
      order = Words(line.substr(9));
      continue;
    }
    if (line[0] == '@') continue;
    const auto fields = Split(line, ';');
    ASSERT_EQ(fields.size(), 2u) << "line " << lineNumber;
    std::vector<TBidiClass> raw;
    bool isolates = false;
    for (const std::string& name : Words(fields[0])) {
      auto it = ClassNames().find(name);
      ASSERT_NE(it, ClassNames().end()) << "line " << lineNumber << ": " << name;
      raw.push_back(it->second);
      isolates = isolates || name == "LRI" || name == "RLI" || name == "FSI" || name == "PDI";
    }
    const int bits = std::stoi(fields[1], nullptr, 16);
    const std::pair<int, TBidiDirection> directions[] = {
        {1, TBidiDirection::FromText}, {2, TBidiDirection::LeftToRight}, {4, TBidiDirection::RightToLeft}};
    bool failed = false;
    for (const auto& [bit, direction] : directions) {
      if (!(bits & bit)) continue;
      ++cases;
      const TBidiLayout layout = BidiLayoutOfClasses(raw.data(), raw.size(), direction);
      const TOutcome got = OutcomeOf(layout, raw);
      if (got.Levels == levels && got.Order == order) {
        ++passed;
      } else if (!failed) {
        failed = true;
        if (isolates) failures.Add(lineNumber, "isolate");
        else if (NestsBeyondEngine(raw, layout.ParagraphLevel)) failures.Add(lineNumber, "depth");
        else failures.Add(lineNumber, "unexplained");
      }
    }
  }
  EXPECT_GT(cases, 490000) << "BidiTest.txt read only in part";
  EXPECT_EQ(failures.Unexplained(), std::vector<int>{}) << failures.Summary();
  // Everything the engine's algorithm covers passes: most of the file.
  EXPECT_GT(passed, cases / 2) << failures.Summary();
  std::printf("BidiTest.txt: %d of %d cases pass; failing lines by reason: %s\n", passed, cases,
              failures.Summary().c_str());
}

// Current classes of all code points, defaults of unassigned ones included.
std::vector<std::string> CurrentClasses() {
  std::vector<std::string> classes(0x110000, "L");
  std::ifstream in(std::string(kUnicodeData) + "/extracted/DerivedBidiClass.txt");
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    const auto fields = Split(line, ';');
    if (fields.size() != 2) continue;
    const auto range = Words(fields[0]);
    const auto name = Words(fields[1]);
    if (range.empty() || name.empty()) continue;
    const std::size_t dots = range[0].find("..");
    const unsigned long lo = std::stoul(range[0].substr(0, dots), nullptr, 16);
    const unsigned long hi = dots == std::string::npos ? lo : std::stoul(range[0].substr(dots + 2), nullptr, 16);
    for (unsigned long c = lo; c <= hi && c < classes.size(); ++c) classes[c] = name[0];
  }
  return classes;
}

std::set<char32_t> PairedBrackets() {
  std::set<char32_t> brackets;
  std::ifstream in(std::string(kUnicodeData) + "/BidiBrackets.txt");
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    const auto fields = Split(line, ';');
    if (fields.size() < 3) continue;
    brackets.insert(static_cast<char32_t>(std::stoul(fields[0], nullptr, 16)));
  }
  return brackets;
}

TEST(BidiConformance, CharactersOfBidiCharacterTest) {
  std::ifstream in(std::string(kUnicodeData) + "/BidiCharacterTest.txt");
  ASSERT_INSTALLED(in.good(), "unicode-data");
  const std::vector<std::string> current = CurrentClasses();
  ASSERT_EQ(current[0x05D0], "R") << "DerivedBidiClass.txt missing (unicode-data)";
  const std::set<char32_t> brackets = PairedBrackets();
  ASSERT_FALSE(brackets.empty()) << "BidiBrackets.txt missing (unicode-data)";
  const char* const kNames[] = {"ON", "L",  "R", "AN", "EN", "AL", "NSM", "CS",  "ES",  "ET",
                                "BN", "S", "WS", "B",  "RLO", "RLE", "LRO", "LRE", "PDF"};
  FailureLog failures("BidiCharacterTest.txt");
  int lineNumber = 0, cases = 0, passed = 0;
  std::string line;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    const auto fields = Split(line, ';');
    ASSERT_EQ(fields.size(), 5u) << "line " << lineNumber;
    std::u32string text;
    for (const std::string& hex : Words(fields[0])) text += static_cast<char32_t>(std::stoul(hex, nullptr, 16));
    const auto direction = static_cast<TBidiDirection>(std::stoi(fields[1]));
    ++cases;
    const TBidiLayout layout = BidiLayoutOfText(text, direction);
    // Characters the current algorithm removes are those of class BN and
    // the explicit codes by the current classes.
    std::vector<TBidiClass> raw;
    bool isolates = false, classDiffers = false, hasBrackets = false;
    for (char32_t c : text) {
      const std::string& now = current[c];
      auto it = ClassNames().find(now);
      raw.push_back(it == ClassNames().end() ? bcON : it->second);
      isolates = isolates || (c >= 0x2066 && c <= 0x2069);
      const TBidiClass engine = c <= 0xFFFF ? BidiClassOf(static_cast<std::uint16_t>(c)) : bcL;
      classDiffers = classDiffers || now != kNames[engine];
      hasBrackets = hasBrackets || brackets.count(c) != 0;
    }
    const TOutcome got = OutcomeOf(layout, raw);
    const bool same = std::to_string(layout.ParagraphLevel) == Words(fields[2]).at(0) &&
                      got.Levels == Words(fields[3]) && got.Order == Words(fields[4]);
    if (same) {
      ++passed;
    } else if (isolates) {
      failures.Add(lineNumber, "isolate");
    } else if (NestsBeyondEngine(raw, layout.ParagraphLevel)) {
      failures.Add(lineNumber, "depth");
    } else if (classDiffers) {
      failures.Add(lineNumber, "class");
    } else if (hasBrackets) {
      failures.Add(lineNumber, "bracket");
    } else {
      failures.Add(lineNumber, "unexplained");
    }
  }
  EXPECT_GT(cases, 90000) << "BidiCharacterTest.txt read only in part";
  EXPECT_EQ(failures.Unexplained(), std::vector<int>{}) << failures.Summary();
  EXPECT_GT(passed, 0) << failures.Summary();
  std::printf("BidiCharacterTest.txt: %d of %d lines pass; failing lines by reason: %s\n", passed, cases,
              failures.Summary().c_str());
}

}  // namespace
}  // namespace Tarvoni
