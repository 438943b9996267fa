#pragma once
// What structure_diff.py reports a source has and an imported-and-written
// output lacks, less the differences that the engine makes on purpose,
// each with its reason. Action kinds, annotation subtypes, form fields and
// output intents are never explained away.

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "script_facts.h"
#include "tarvoni/api/engine_test_util.h"

namespace structure_known {

struct TKnown {
  const char* Pattern;  // a regular expression over a feature line
  const char* Reason;
};

inline const TKnown kKnown[] = {
    {"^key .* /Type$", "/Type is optional in annotations, fields, threads and beads; the writer leaves it out"},
    {"^key page [0-9]+ /Contents$", "an empty content stream is not written"},
    {"^key .*/A/(B|D)( |/)", "thread actions name their thread and bead by position: the engine's threads and "
                            "beads go with the pages they are on"},
};

// Fields, actions, annotations and output intents of a source that an
// output may lack, each with its reason.
inline const TKnown kKeptKindExceptions[] = {
    {"^field [^ ]+ /Sig$", "a signature field whose widget is on no page (in no /Annots) is not imported: fields "
                           "come with the widgets of the imported pages"},
    {"^annotation .* /Widget of a signed signature$",
     "a signature is bound to the bytes of the file it was made in: a signed field is left out of the new document"},
};

inline bool ExplainedKeptKind(const std::string& feature) {
  for (const TKnown& known : kKeptKindExceptions)
    if (std::regex_search(feature, std::regex(known.Pattern))) return true;
  return false;
}

inline bool Explained(const std::string& feature) {
  for (const TKnown& known : kKnown)
    if (std::regex_search(feature, std::regex(known.Pattern))) return true;
  return false;
}


// The features of the source that the output lacks and no known
// difference explains, as structure_diff.py prints them.
inline std::vector<std::string> Unexplained(const std::string& source, const std::string& output,
                                            const std::string& password = std::string()) {
  using script_facts::Quote;
  std::istringstream missing(engineobj_test::RunTool("/usr/bin/python3 " + Quote(TARVONI_STRUCTURE_DIFF) + " " +
                                                     Quote(source) + " " + Quote(output) + " " + Quote(password) +
                                                     " 2>&1"));
  std::vector<std::string> out;
  for (std::string line; std::getline(missing, line);) {
    const std::string feature = line.substr(line.find(' ') + 1);
    const bool kept = feature.rfind("action ", 0) == 0 || feature.rfind("annotation ", 0) == 0 ||
                      feature.rfind("field ", 0) == 0 || feature.rfind("outputintent ", 0) == 0;
    if (kept ? !ExplainedKeptKind(feature) : !Explained(feature)) out.push_back(line);
  }
  return out;
}

} // namespace structure_known
