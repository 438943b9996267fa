#pragma once
// qpdf's JSON view of a written file, compacted so that keys and values can
// be matched as they are, and the objects found in it by subtype.

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

#include "tarvoni/api/engine_test_util.h"

namespace annot_json {

// qpdf's JSON of the file's objects with the white space outside strings
// removed.
inline std::string CompactObjects(const std::string& pdf) {
  const std::string json = engineobj_test::RunTool("qpdf --json=2 --json-key=qpdf '" + pdf + "'");
  std::string out;
  bool inString = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '"' && (i == 0 || json[i - 1] != '\\')) inString = !inString;
    if (!inString && std::isspace(static_cast<unsigned char>(c))) continue;
    out += c;
  }
  return out;
}

// The JSON text of every object that holds the key with the value (a
// stream's dictionary included).
inline std::vector<std::string> ObjectsWithKey(const std::string& objects, const std::string& key,
                                               const std::string& value) {
  std::vector<std::string> found;
  const std::string entry = "\"" + key + "\":\"" + value + "\"";
  for (std::size_t at = objects.find(entry); at != std::string::npos; at = objects.find(entry, at + 1)) {
    const std::size_t begin = objects.rfind("\"obj:", at);
    std::size_t end = objects.find("\"obj:", at);
    if (end == std::string::npos) end = objects.size();
    found.push_back(objects.substr(begin, end - begin));
  }
  return found;
}

// A file name unique to the running test: tests of one program run in
// parallel under ctest.
inline std::string PerTest(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(info->test_suite_name()) + "_" + info->name() + "_" + name;
}

// The first of a list of objects, or "" when there is none.
inline std::string First(const std::vector<std::string>& found) { return found.empty() ? std::string() : found[0]; }

// The JSON text of every object whose dictionary has the subtype.
inline std::vector<std::string> ObjectsWith(const std::string& objects, const std::string& subtype) {
  return ObjectsWithKey(objects, "/Subtype", subtype);
}

// The JSON text of object n ("obj:n 0 R").
inline std::string ObjectNumbered(const std::string& objects, int number) {
  const std::string head = "\"obj:" + std::to_string(number) + " 0 R\"";
  const std::size_t begin = objects.find(head);
  if (begin == std::string::npos) return std::string();
  std::size_t end = objects.find("\"obj:", begin + head.size());
  if (end == std::string::npos) end = objects.size();
  return objects.substr(begin, end - begin);
}

// The object number of the first reference "key":"n 0 R" in the text, or -1.
inline int RefOf(const std::string& text, const std::string& key) {
  const std::string head = "\"" + key + "\":\"";
  const std::size_t at = text.find(head);
  if (at == std::string::npos) return -1;
  std::size_t i = at + head.size();
  int n = 0;
  bool digits = false;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    n = n * 10 + (text[i++] - '0');
    digits = true;
  }
  return digits && text.compare(i, 5, " 0 R\"") == 0 ? n : -1;
}

// What the PDF reference requires of the file's media annotations and
// their companion dictionaries, checked on qpdf's JSON: "checked KIND"
// lines for the kinds found, then "fault KIND: TEXT" lines.
inline std::string MediaRequirements(const std::string& pdf) {
  return engineobj_test::RunTool("/usr/bin/python3 '" TARVONI_TESTS_DIR
                                 "/tarvoni/annotations/media/qpdf_media_requirements.py' '" + pdf + "'");
}

// The fault lines of MediaRequirements; empty when every dictionary has
// what it needs.
inline std::string MediaFaults(const std::string& report) {
  std::string faults;
  for (std::size_t at = report.find("fault "); at != std::string::npos; at = report.find("fault ", at + 1)) {
    const std::size_t end = report.find('\n', at);
    faults += report.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
  }
  return faults;
}

} // namespace annot_json
