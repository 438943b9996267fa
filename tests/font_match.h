#pragma once
// Finding an installed font's file through fontconfig, the way the engine
// finds every font: tests and benchmarks name fonts by a fontconfig pattern
// ("DejaVu Sans:style=Book", "Nimbus Sans:fontformat=CFF"), never by a path,
// since where a distribution keeps its fonts is its own choice.
//
// Free of GoogleTest so that benchmarks can use it; tests use the cached
// form that reports a missing font as a failure (tests/font_files.h).

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace test_fonts {

// The outcome of a look-up: the font's file, or why there is none.
struct FontMatch {
  std::string file;
  std::string problem;
};

namespace detail {

struct PatternDeleter {
  void operator()(FcPattern* p) const noexcept { FcPatternDestroy(p); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const noexcept { FcFontSetDestroy(s); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

inline std::string StringOf(const FcPattern* font, const char* object, int index = 0) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(font, object, index, &value) != FcResultMatch || !value) return std::string();
  return reinterpret_cast<const char*>(value);
}

// Names compared as fontconfig compares family names: ignoring case and
// blanks.
inline bool SameName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    while (*a == ' ') ++a;
    while (*b == ' ') ++b;
    const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (x != y) return false;
    if (!x) return true;
  }
}

// Whether one of the font's values of `object` (a font has several family
// and style names, one per language) is the one asked for.
inline bool HasValue(const FcPattern* font, const char* object, const std::string& wanted) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(font, object, i, &value) == FcResultMatch; ++i)
    if (value && SameName(reinterpret_cast<const char*>(value), wanted.c_str())) return true;
  return false;
}

inline bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// fontconfig settles for the nearest font when the one asked for is not
// installed; a test needs that very font, so the names the pattern gives
// must be the font's own. Returns what differs, empty when nothing does.
inline std::string Mismatch(const FcPattern* asked, const FcPattern* font) {
  for (const char* object : {FC_FAMILY, FC_STYLE, FC_FONTFORMAT}) {
    const std::string wanted = StringOf(asked, object);
    if (!wanted.empty() && !HasValue(font, object, wanted))
      return std::string(object) + " \"" + StringOf(font, object) + "\" instead of \"" + wanted + "\"";
  }
  return std::string();
}

// The process's fontconfig configuration, loaded once and kept.
inline FcConfig* Config() {
  static FcConfig* const config = FcInitLoadConfigAndFonts();
  return config;
}

inline std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

} // namespace detail

// The file of the installed font that `pattern` (fontconfig's pattern
// syntax) names. With `extension`, the file whose name ends so: one font
// can be installed in several forms (a Type 1 program as ".t1" beside its
// metrics and as ".pfb"), of which fontconfig's best match is any.
inline FontMatch MatchFont(const std::string& pattern, const std::string& extension = std::string()) {
  std::lock_guard<std::mutex> hold(detail::Lock());
  FontMatch found;
  FcConfig* config = detail::Config();
  const detail::Pattern asked(FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str())));
  if (!config || !asked) {
    found.problem = !config ? "fontconfig could not be initialised" : "not a fontconfig pattern";
    return found;
  }
  const detail::Pattern request(FcPatternDuplicate(asked.get()));
  FcConfigSubstitute(config, request.get(), FcMatchPattern);
  FcDefaultSubstitute(request.get());
  FcResult result = FcResultNoMatch;
  if (extension.empty()) {
    const detail::Pattern font(FcFontMatch(config, request.get(), &result));
    if (!font) {
      found.problem = "fontconfig matched no font";
      return found;
    }
    found.problem = detail::Mismatch(asked.get(), font.get());
    if (found.problem.empty()) found.file = detail::StringOf(font.get(), FC_FILE);
  } else {
    // Every installed font in fontconfig's order of preference; the first
    // of the asked names in a file of that extension.
    const std::unique_ptr<FcFontSet, detail::FontSetDeleter> fonts(
        FcFontSort(config, request.get(), FcFalse, nullptr, &result));
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
      const FcPattern* font = fonts->fonts[i];
      const std::string file = detail::StringOf(font, FC_FILE);
      if (detail::EndsWith(file, extension) && detail::Mismatch(asked.get(), font).empty()) {
        found.file = file;
        break;
      }
    }
    if (found.file.empty()) found.problem = "no such font in a \"" + extension + "\" file";
  }
  if (found.file.empty() && found.problem.empty()) found.problem = "the matched font has no file";
  return found;
}

// The folder of a font file, without a closing separator (empty for no
// file).
inline std::string FolderOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// The folders fontconfig is configured to search for installed fonts,
// those that exist; each is meant to be searched with its subfolders.
inline std::vector<std::string> ConfiguredFontFolders() {
  std::lock_guard<std::mutex> hold(detail::Lock());
  std::vector<std::string> all;
  FcConfig* config = detail::Config();
  FcStrList* list = config ? FcConfigGetFontDirs(config) : nullptr;
  if (!list) return all;
  for (FcChar8* folder; (folder = FcStrListNext(list)) != nullptr;) {
    struct stat st;
    if (stat(reinterpret_cast<const char*>(folder), &st) == 0 && S_ISDIR(st.st_mode))
      all.emplace_back(reinterpret_cast<const char*>(folder));
  }
  FcStrListDone(list);
  // fontconfig lists the subfolders it found as well: only the topmost.
  std::sort(all.begin(), all.end());
  std::vector<std::string> folders;
  for (const std::string& folder : all)
    if (std::none_of(folders.begin(), folders.end(), [&](const std::string& above) {
          return folder.compare(0, above.size() + 1, above + "/") == 0;
        }))
      folders.push_back(folder);
  return folders;
}

} // namespace test_fonts
