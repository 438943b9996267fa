/*
 * Turns font patterns into paths through MatchFont and keeps each outcome in one process-wide map,
 * so repeating a request costs no second fontconfig search. The public functions build a key and
 * hand Cached a function that does the look-up on a miss. A failed look-up is stored too, and its
 * message is reported again on later requests, so a second test asking for a missing font fails as
 * the first did.
 */
#include "font_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "font_match.h"

namespace test_fonts {
namespace {

// Which Debian package installs a family, known by how its name begins.
std::string PackageOf(const std::string& pattern) {
  static const std::pair<const char*, const char*> kPackages[] = {
      {"DejaVu", "fonts-dejavu-core"},     {"Liberation", "fonts-liberation"},
      {"WenQuanYi", "fonts-wqy-zenhei"},   {"Linux", "fonts-linuxlibertine"},
      {"Nimbus", "fonts-urw-base35"},      {"C059", "fonts-urw-base35"},
      {"D050000L", "fonts-urw-base35"},    {"P052", "fonts-urw-base35"},
      {"URW", "fonts-urw-base35"},         {"Z003", "fonts-urw-base35"},
      {"Standard Symbols", "fonts-urw-base35"}};
  // The first entry the pattern begins with wins: "Nimbus Sans:style=Regular" meets "Nimbus". A
  // pattern shorter than an entry cannot match it.
  for (const auto& entry : kPackages)
    if (pattern.compare(0, std::strlen(entry.first), entry.first) == 0)
      return std::string(entry.second) + " provides it, scripts/install-deps installs it";
  return "scripts/install-deps installs the fonts tests use";
}

// Failures found before the tests start, reported by the global set-up.
class MissingFonts : public ::testing::Environment {
 public:
  void SetUp() override {
    for (const std::string& message : messages) ADD_FAILURE() << message;
  }
  std::vector<std::string> messages;
};

void Report(const std::string& message) {
  // No suite is current while file-scope constants are initialised, so a failure then has no test
  // to belong to and is held back for SetUp.
  if (::testing::UnitTest::GetInstance()->current_test_suite()) {
    ADD_FAILURE() << message;
    return;
  }
  // GoogleTest owns and deletes the registered environment; the static registers it just once.
  static MissingFonts* const missing =
      static_cast<MissingFonts*>(::testing::AddGlobalTestEnvironment(new MissingFonts));
  missing->messages.push_back(message);
}

// A look-up's path, and what to report each time it is asked for when it
// found none.
struct Found {
  std::string path;
  std::string failure;
};

struct Cache {
  std::mutex lock;
  std::map<std::string, Found> found;  // nodes keep each path's text in place
};

Cache& TheCache() {
  // Built on first use, so look-ups made by other files' static initialisers find it ready.
  static Cache cache;
  return cache;
}

// The cached answer under `key`, found by `find` the first time.
template <typename Find>
const char* Cached(const std::string& key, Find find) {
  Cache& cache = TheCache();
  // Held while `find` runs, and the mutex is not recursive: `find` must not call Cached again,
  // which is why the callers below use Look.
  std::lock_guard<std::mutex> hold(cache.lock);
  auto known = cache.found.find(key);
  if (known == cache.found.end()) known = cache.found.emplace(key, find()).first;
  if (!known->second.failure.empty()) Report(known->second.failure);
  return known->second.path.c_str();
}

Found Look(const std::string& pattern, const std::string& extension) {
  const FontMatch match = MatchFont(pattern, extension);
  Found found;
  if (match.file.empty())
    found.failure = "font \"" + pattern + "\"" +
                    (extension.empty() ? std::string() : " in a \"" + extension + "\" file") +
                    " is not installed (" + match.problem + "); " + PackageOf(pattern);
  found.path = match.file;
  return found;
}

} // namespace

const char* FontFile(const char* pattern, const char* extension) {
  // The leading word keeps file and folder answers for the same pattern apart.
  return Cached(std::string("file\n") + pattern + "\n" + extension, [&] { return Look(pattern, extension); });
}

const char* FontFolder(const char* pattern, const char* extension) {
  return Cached(std::string("folder\n") + pattern + "\n" + extension, [&] {
    Found found = Look(pattern, extension);
    if (!found.path.empty()) found.path = FolderOf(found.path);
    return found;
  });
}

const char* CommonFontFolder(std::initializer_list<const char*> patterns) {
  std::string key = "common";
  for (const char* pattern : patterns) key += std::string("\n") + pattern;
  return Cached(key, [&] {
    Found common;
    bool first = true;
    for (const char* pattern : patterns) {
      Found found = Look(pattern, "");
      // Hands back the failed look-up whole, so the report names the font that is missing.
      if (found.path.empty()) return found;
      const std::string folder = FolderOf(found.path) + "/";
      if (first) {
        common.path = folder;
        first = false;
      }
      // The longest leading run of whole folder names both share.
      std::size_t same = 0;
      while (same < common.path.size() && same < folder.size() && common.path[same] == folder[same]) ++same;
      // For "/f/dejavu/" and "/f/dejavu-x/" the shared run is 9 characters; the last slash in it
      // is at 2, leaving "/f/". Equal folders keep their full length.
      const std::size_t slash = same ? common.path.rfind('/', same - 1) : std::string::npos;
      common.path.resize(slash == std::string::npos ? 0 : slash + 1);
    }
    // Drops the closing slash, but a lone "/" stays, being the root itself.
    if (common.path.size() > 1) common.path.pop_back();
    return common;
  });
}

const char* TrueTypeFamiliesFolder() {
  return CommonFontFolder({"DejaVu Sans:style=Book", "Liberation Serif:style=Regular", "WenQuanYi Zen Hei"});
}

} // namespace test_fonts
