#include "tarvoni/fonts/pdf_system_fonts.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

namespace Tarvoni {

namespace {

struct PatternDeleter {
  void operator()(FcPattern* p) const noexcept { FcPatternDestroy(p); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const noexcept { FcFontSetDestroy(s); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* s) const noexcept { FcObjectSetDestroy(s); }
};
struct CharSetDeleter {
  void operator()(FcCharSet* c) const noexcept { FcCharSetDestroy(c); }
};
struct LangSetDeleter {
  void operator()(FcLangSet* l) const noexcept { FcLangSetDestroy(l); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSet = std::unique_ptr<FcFontSet, FontSetDeleter>;

const char* FormatName(TSystemFontFormat format) {
  switch (format) {
    case TSystemFontFormat::TrueType: return "TrueType";
    case TSystemFontFormat::Type1: return "Type 1";
    case TSystemFontFormat::CFF: return "CFF";
    case TSystemFontFormat::Any: break;
  }
  return nullptr;
}

const FcChar8* Text(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

std::string StringOf(FcPattern* font, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(font, object, 0, &value) != FcResultMatch || !value) return std::string();
  return reinterpret_cast<const char*>(value);
}

// The font has the format, covers the language and the characters, and its
// file can be read.
bool Fits(FcPattern* font, const TSystemFontRequest& request) {
  if (const char* format = FormatName(request.Format)) {
    if (StringOf(font, FC_FONTFORMAT) != format) return false;
  }
  if (!request.Language.empty()) {
    FcLangSet* langs = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch || !langs) return false;
    if (FcLangSetHasLang(langs, Text(request.Language)) == FcLangDifferentLang) return false;
  }
  if (!request.Characters.empty()) {
    FcCharSet* chars = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch || !chars) return false;
    for (std::uint32_t c : request.Characters)
      if (!FcCharSetHasChar(chars, c)) return false;
  }
  const std::string path = StringOf(font, FC_FILE);
  return !path.empty() && access(path.c_str(), R_OK) == 0;
}

TSystemFontFile FileOf(FcPattern* font) {
  TSystemFontFile file;
  file.Path = StringOf(font, FC_FILE);
  int index = 0;
  if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) file.Index = index;
  file.Family = StringOf(font, FC_FAMILY);
  const std::string format = StringOf(font, FC_FONTFORMAT);
  for (TSystemFontFormat f : {TSystemFontFormat::TrueType, TSystemFontFormat::Type1, TSystemFontFormat::CFF})
    if (format == FormatName(f)) file.Format = f;
  return file;
}

// A PostScript name is an identity: every installed font of that name, the
// first by path so that the answer does not depend on the cache's order.
TSystemFontFile FindByPostScriptName(FcConfig* config, const TSystemFontRequest& request) {
  Pattern pattern(FcPatternCreate());
  if (!pattern) return {};
  FcPatternAddString(pattern.get(), FC_POSTSCRIPT_NAME, Text(request.PostScriptName));
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
      FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_FONTFORMAT, FC_LANG, FC_CHARSET, nullptr));
  if (!objects) return {};
  FontSet fonts(FcFontList(config, pattern.get(), objects.get()));
  TSystemFontFile best;
  if (!fonts) return best;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    if (!Fits(font, request)) continue;
    TSystemFontFile file = FileOf(font);
    if (!best.Found() || file.Path < best.Path) best = std::move(file);
  }
  return best;
}

// A family, alias or language: fontconfig's own ranking, the first font in
// it that fits.
TSystemFontFile FindByRanking(FcConfig* config, const TSystemFontRequest& request) {
  Pattern pattern(FcPatternCreate());
  if (!pattern) return {};
  if (!request.Family.empty()) FcPatternAddString(pattern.get(), FC_FAMILY, Text(request.Family));
  if (!request.Language.empty()) {
    std::unique_ptr<FcLangSet, LangSetDeleter> langs(FcLangSetCreate());
    if (!langs) return {};
    FcLangSetAdd(langs.get(), Text(request.Language));
    FcPatternAddLangSet(pattern.get(), FC_LANG, langs.get());
  }
  if (!request.Characters.empty()) {
    std::unique_ptr<FcCharSet, CharSetDeleter> chars(FcCharSetCreate());
    if (!chars) return {};
    for (std::uint32_t c : request.Characters) FcCharSetAddChar(chars.get(), c);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, chars.get());
  }
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, request.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, request.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) return {};
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  FontSet fonts(FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));
  if (!fonts) return {};
  for (int i = 0; i < fonts->nfont; ++i)
    if (Fits(fonts->fonts[i], request)) return FileOf(fonts->fonts[i]);
  return {};
}

// The font of the file carries the family among its names (fontconfig
// compares them without case and blanks).
bool CarriesFamily(FcConfig* config, const std::string& family, const TSystemFontFile& file) {
  Pattern pattern(FcPatternCreate());
  if (!pattern) return false;
  FcPatternAddString(pattern.get(), FC_FAMILY, Text(family));
  FcPatternAddString(pattern.get(), FC_FILE, Text(file.Path));
  FcPatternAddInteger(pattern.get(), FC_INDEX, file.Index);
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(FC_FILE, nullptr));
  if (!objects) return false;
  FontSet fonts(FcFontList(config, pattern.get(), objects.get()));
  return fonts && fonts->nfont > 0;
}

std::string CacheKey(const TSystemFontRequest& r) {
  std::ostringstream key;
  key << r.KnownFamilyOnly << r.PostScriptName << '\n' << r.Family << '\n' << r.Language << '\n' << r.Bold << r.Italic << '\n'
      << static_cast<int>(r.Format) << '\n';
  for (std::uint32_t c : r.Characters) key << c << ',';
  return key.str();
}

}  // namespace

TSystemFontFile FindSystemFont(const TSystemFontRequest& request) {
  // Asking fontconfig is slow (a sort of every installed font) and its
  // answers change only with its configuration, so each answer is kept for
  // the configuration in force (a host program may make another current).
  static std::mutex guard;
  static std::map<std::string, TSystemFontFile> answers;
  std::lock_guard<std::mutex> lock(guard);
  if (!FcInit()) return {};
  FcConfig* config = FcConfigGetCurrent();
  if (!config) return {};
  const std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(config)) + '\n' + CacheKey(request);
  auto known = answers.find(key);
  if (known != answers.end()) return known->second;
  TSystemFontFile file;
  if (!request.PostScriptName.empty())
    file = FindByPostScriptName(config, request);
  else if (!request.Family.empty() || !request.Language.empty() || !request.Characters.empty())
    file = FindByRanking(config, request);
  if (file.Found() && request.KnownFamilyOnly && !request.Family.empty()) {
    // A name fontconfig does not know answers with its default: the same
    // font a request with a name nobody has gets, unless the name is the
    // default's own family.
    TSystemFontRequest unnamed = request;
    unnamed.Family = "tarvoni-unknown-family";
    const TSystemFontFile fallback = FindByRanking(config, unnamed);
    if (fallback.Path == file.Path && fallback.Index == file.Index && !CarriesFamily(config, request.Family, file))
      file = TSystemFontFile();
  }
  answers.emplace(key, file);
  return file;
}

std::string FamilyFromFontName(std::string name) {
  if (!name.empty() && name[0] == '/') name.erase(0, 1);
  if (name.size() > 7 && name[6] == '+') name.erase(0, 7);
  const std::size_t comma = name.find(',');
  if (comma != std::string::npos) name.erase(comma);
  // A style after a hyphen is not part of the family ("Arial-BoldMT"),
  // unless the name's first word is all capitals ("MS-Mincho").
  const std::size_t hyphen = name.find('-');
  if (hyphen != std::string::npos) {
    bool capitals = hyphen > 0;
    for (std::size_t i = 0; i < hyphen; ++i) capitals = capitals && name[i] >= 'A' && name[i] <= 'Z';
    if (!capitals) name.erase(hyphen);
  }
  for (const char* suffix : {"PSMT", "MT", "PS"}) {
    const std::size_t n = std::char_traits<char>::length(suffix);
    if (name.size() > n + 2 && name.compare(name.size() - n, n, suffix) == 0) {
      name.erase(name.size() - n);
      break;
    }
  }
  std::string family;
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '-' || c == '_') c = ' ';
    // A word starts at a capital that follows a small letter, or that is
    // followed by one after capitals ("MSMincho": "MS Mincho").
    const bool starts = i > 0 && upper(c) &&
                        (lower(name[i - 1]) || (upper(name[i - 1]) && i + 1 < name.size() && lower(name[i + 1])));
    if (starts && !family.empty() && family.back() != ' ') family += ' ';
    family += c;
  }
  return family;
}

TSystemFontRequest SystemFontRequestForStyle(const std::string& family, std::uint32_t style) {
  TSystemFontRequest request;
  request.Family = family;
  request.Bold = ((style >> 20) & 0x3FFu) >= 600;
  request.Italic = (style & 1u) != 0;
  return request;
}

}  // namespace Tarvoni
