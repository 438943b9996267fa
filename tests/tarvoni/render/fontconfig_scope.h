// A fontconfig configuration made current for a scope: the engine finds
// its fonts through fontconfig, so a test can hand it a configuration of
// its own (fonts in another place, or only the fonts it made).
#pragma once

#include <fontconfig/fontconfig.h>

#include <string>

namespace render_compare {

class FontconfigScope {
 public:
  // Loads the configuration file and makes it current; Active() tells
  // whether that worked.
  explicit FontconfigScope(const std::string& conf) {
    if (!FcInit()) return;
    m_Previous = FcConfigReference(nullptr);
    FcConfig* own = FcConfigCreate();
    m_Active = own && FcConfigParseAndLoad(own, reinterpret_cast<const FcChar8*>(conf.c_str()), FcTrue) &&
               FcConfigBuildFonts(own) && FcConfigSetCurrent(own);
    if (own) FcConfigDestroy(own);  // the current configuration holds it
  }
  // The configuration current before comes back.
  ~FontconfigScope() {
    if (!m_Previous) return;
    FcConfigSetCurrent(m_Previous);
    FcConfigDestroy(m_Previous);
  }
  FontconfigScope(const FontconfigScope&) = delete;
  FontconfigScope& operator=(const FontconfigScope&) = delete;
  bool Active() const { return m_Active; }

 private:
  FcConfig* m_Previous = nullptr;
  bool m_Active = false;
};

} // namespace render_compare
