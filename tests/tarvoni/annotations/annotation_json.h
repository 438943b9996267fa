#pragma once
// The objects of a written file as qpdf's JSON shows them, for tests that
// check annotation dictionaries.

#include <cctype>
#include <string>
#include <vector>

#include "tarvoni/api/engine_test_util.h"

namespace annotation_json {

// qpdf's JSON of the file's objects with the white space outside strings
// removed, so that keys and values can be matched as they are.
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

// The JSON text of every object whose dictionary has the subtype.
inline std::vector<std::string> ObjectsWith(const std::string& objects, const std::string& subtype) {
  std::vector<std::string> found;
  const std::string key = "\"/Subtype\":\"" + subtype + "\"";
  for (std::size_t at = objects.find(key); at != std::string::npos; at = objects.find(key, at + 1)) {
    const std::size_t begin = objects.rfind("\"obj:", at);
    std::size_t end = objects.find("\"obj:", at);
    if (end == std::string::npos) end = objects.size();
    found.push_back(objects.substr(begin, end - begin));
  }
  return found;
}

} // namespace annotation_json
