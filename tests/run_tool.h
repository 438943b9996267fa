#pragma once
// Running the outside tools tests check their output with (qpdf, poppler,
// mutool, Ghostscript, fontTools).
//
// The corpus of outside test files is read-only, and many tests ask the
// same reader the same question of the same corpus file (does qpdf read it
// clean, what does qpdf --json or pdfimages -list say of it). Such a
// question is asked once per build: its answer is kept in a folder that
// all test programs of the build share, the plain and the instrumented
// ones alike, and the run spends its time on the engine's output instead.
// Only a plain query is kept: one reader of the list below, options, one
// quoted corpus file, its answer on standard output and nothing written.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_build.h"

namespace test_tools {

// Runs a shell command and returns its standard output and error output;
// status receives the exit code (-1 when the command could not be run).
inline std::string RunUncached(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  const int raw = pclose(p);
  if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

namespace corpus_answers {

// Whether the command only reads one corpus file and answers on standard
// output: a reader of the list, then options (words that begin with "-",
// "-" alone meaning standard output, and the plain word after an option as
// its value), one file in single quotes below the
// corpus folder, and redirections of the answer to /dev/null or of error
// output into it. Anything else (a second file, a pipe, a command list, a
// redirection into a file, shell quoting beyond plain single quotes) is
// run every time.
inline bool IsCorpusQuery(const std::string& command) {
#ifdef TARVONI_CORPUS_DIR
  static const char* const kReaders[] = {"qpdf", "pdfinfo", "pdffonts", "pdfimages", "pdftotext", nullptr};
  const std::string corpus = std::string(TARVONI_CORPUS_DIR) + "/";
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, hasWord = false;
  for (const char c : command) {
    if (c == '\'') {
      quoted = !quoted;
      word += c;
      hasWord = true;
    } else if (!quoted && c == ' ') {
      if (hasWord) words.push_back(word);
      word.clear();
      hasWord = false;
    } else {
      if (!quoted && (c == '\\' || c == '"' || c == '$' || c == '`' || c == ';' || c == '|' || c == '&' ||
                      c == '<' || c == '(' || c == '*' || c == '?'))
        if (!(c == '&' && word == "2>")) return false;
      word += c;
      hasWord = true;
    }
  }
  if (quoted) return false;
  if (hasWord) words.push_back(word);
  if (words.empty()) return false;
  bool reader = false;
  for (const char* const* r = kReaders; *r; ++r) reader = reader || words[0] == *r;
  if (!reader) return false;
  int files = 0;
  bool toStandardOutput = false, listOnly = false;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == ">/dev/null" || w == "2>/dev/null" || w == "2>&1") continue;
    if (w[0] == '-') {
      // qpdf may write its input back; pdftotext and pdfimages write files
      // unless told to answer on standard output.
      if (w.find("replace-input") != std::string::npos) return false;
      toStandardOutput = toStandardOutput || w == "-";
      listOnly = listOnly || w == "-list";
      continue;
    }
    // An option's value ("-enc UTF-8", "-f 1"), never a path.
    if (w[0] != '\'' && words[i - 1][0] == '-' && words[i - 1] != "-" && w.find('/') == std::string::npos &&
        w.find('\'') == std::string::npos)
      continue;
    if (w.size() < 2 || w[0] != '\'' || w.back() != '\'' || w.find('\'', 1) != w.size() - 1) return false;
    if (w.compare(1, corpus.size(), corpus) != 0 || w.find("/../", 1 + corpus.size() - 1) != std::string::npos)
      return false;
    ++files;
  }
  if (words[0] == "pdftotext" && !toStandardOutput) return false;
  if (words[0] == "pdfimages" && !listOnly) return false;
  return files == 1;
#else
  (void)command;
  return false;
#endif
}

// The file an answer is kept in: a key of the command and of the corpus
// (its manifest's size and time, so that a changed corpus is asked again).
inline std::string AnswerFile(const std::string& command) {
  static const std::string folder = [] {
    const std::string path = std::string(test_build::OutputRoot()) + "/../corpus-answers";
    RunUncached("mkdir -p '" + path + "'");
    return path;
  }();
  static const std::string corpus = [] {
    struct stat st {};
#ifdef TARVONI_CORPUS_DIR
    const std::string manifest = std::string(TARVONI_CORPUS_DIR) + "/MANIFEST.tsv";
    if (stat(manifest.c_str(), &st) == 0) return std::to_string(st.st_size) + "." + std::to_string(st.st_mtime);
#endif
    return std::string("none");
  }();
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (const char c : corpus + "\n" + command) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char name[32];
  std::snprintf(name, sizeof(name), "/%016llx", static_cast<unsigned long long>(hash));
  return folder + name;
}

// A kept answer: "<exit status>\n<output>".
inline bool Recall(const std::string& file, std::string& output, int& status) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  const std::string kept = all.str();
  const std::size_t end = kept.find('\n');
  if (end == std::string::npos) return false;
  status = std::atoi(kept.c_str());
  output = kept.substr(end + 1);
  return true;
}

// Written whole under a private name and renamed into place, so that a
// program running beside this one never reads half an answer.
inline void Keep(const std::string& file, const std::string& output, int status) {
  const std::string part = file + ".part" + std::to_string(getpid());
  {
    std::ofstream out(part, std::ios::binary);
    out << status << '\n' << output;
    if (!out) return;
  }
  std::rename(part.c_str(), file.c_str());
}

// Whether a path lies in the corpus folder.
inline bool InCorpus(const std::string& path) {
#ifdef TARVONI_CORPUS_DIR
  const std::string corpus = std::string(TARVONI_CORPUS_DIR) + "/";
  return path.compare(0, corpus.size(), corpus) == 0 && path.find("/../", corpus.size() - 1) == std::string::npos;
#else
  (void)path;
  return false;
#endif
}

// The regular files of a folder, as one answer: per file its name, a
// newline, its size, a newline and its bytes.
inline std::string PackFolder(const std::string& folder) {
  std::string packed;
  const std::string list = RunUncached("ls -1 '" + folder + "'");
  std::istringstream names(list);
  for (std::string name; std::getline(names, name);) {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    if (!in || name.find('/') != std::string::npos) continue;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    packed += name + "\n" + std::to_string(bytes.str().size()) + "\n" + bytes.str();
  }
  return packed;
}

inline void UnpackFolder(const std::string& packed, const std::string& folder) {
  std::size_t at = 0;
  while (at < packed.size()) {
    const std::size_t nameEnd = packed.find('\n', at);
    if (nameEnd == std::string::npos) return;
    const std::size_t sizeEnd = packed.find('\n', nameEnd + 1);
    if (sizeEnd == std::string::npos) return;
    const std::string name = packed.substr(at, nameEnd - at);
    const std::size_t size = std::strtoull(packed.c_str() + nameEnd + 1, nullptr, 10);
    if (sizeEnd + 1 + size > packed.size() || name.find('/') != std::string::npos) return;
    std::ofstream(folder + "/" + name, std::ios::binary).write(packed.data() + sizeEnd + 1,
                                                                static_cast<std::streamsize>(size));
    at = sizeEnd + 1 + size;
  }
}

} // namespace corpus_answers

// Runs a shell command and returns its standard output and error output;
// status receives the exit code (-1 when the command could not be run). A
// query of one corpus file is answered once per build (see above).
inline std::string RunTool(const std::string& command, int* status = nullptr) {
  if (!corpus_answers::IsCorpusQuery(command)) return RunUncached(command, status);
  const std::string file = corpus_answers::AnswerFile(command);
  std::string output;
  int code = 0;
  if (!corpus_answers::Recall(file, output, code)) {
    output = RunUncached(command, &code);
    if (code >= 0) corpus_answers::Keep(file, output, code);
  }
  if (status) *status = code;
  return output;
}

// Runs a command that reads the file `input` and writes files only into
// the empty folder `folder` (a renderer drawing pages). When the input is a
// corpus file, the files it wrote are kept, and a later run of the same
// command (into any folder) writes them again without running it.
inline void RunIntoFolder(const std::string& command, const std::string& folder, const std::string& input) {
  if (!corpus_answers::InCorpus(input) || folder.empty()) {
    RunUncached(command);
    return;
  }
  std::string key = command;
  for (std::size_t at = key.find(folder); at != std::string::npos; at = key.find(folder, at))
    key.replace(at, folder.size(), "{folder}");
  const std::string file = corpus_answers::AnswerFile("files:" + key);
  std::string packed;
  int code = 0;
  if (corpus_answers::Recall(file, packed, code)) {
    corpus_answers::UnpackFolder(packed, folder);
    return;
  }
  RunUncached(command, &code);
  if (code >= 0) corpus_answers::Keep(file, corpus_answers::PackFolder(folder), code);
}

} // namespace test_tools
