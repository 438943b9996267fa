#pragma once

// The resources of content that was taken over from an input file and is
// kept as a copy of its objects (the cells of tiling patterns and the forms
// they show): graphics states, images, forms and tiling patterns looked up
// in the copied /Resources dictionary. Fonts of such content are plain
// copies that cannot decode text here and count as missing.

#include "tarvoni/document/imported_value.h"
#include "tarvoni/interpreter/content_resources.h"

namespace Tarvoni {

class CValueResources : public IContentResources {
 public:
  explicit CValueResources(const CImportedValue& resources) : m_Resources(resources) {}

  DRV_FONT::IFont* Font(const char*) override { return nullptr; }
  bool ExtGState(const char* name, TContentExtGState& out) override;
  bool ColorSpace(const char*, TContentColorSpace&) override { return false; }
  TXObjectKind XObject(const char* name, TNestedContent& form, TContentImage& image, bool& hidden) override;
  std::int32_t Pattern(const char* name, TNestedContent& content) override;
  bool Shading(const char* name) override;
  DOCDRV::CBaseResource* ShadingObject(const char* name) override;
  bool ShadingInfo(const char* name, TContentShading& out) override;
  bool OptionalContentVisible(const char*, bool& found) override {
    found = false;
    return true;
  }
  bool PropertyList(const char* name) override {
    const CImportedValue list = Entry("/Properties", name);
    return !list.IsNone() || list.EngineObject();
  }
  bool GlyphProcedure(DRV_FONT::IFont*, std::uint8_t, TNestedContent&) override { return false; }

  // The shading of that name as a value (shadings written in place have no
  // object of their own).
  CImportedValue ShadingValue(const char* name) const { return Entry("/Shading", name); }

  // The entries of a graphics-state dictionary that receivers use.
  static void ReadExtGState(const CImportedValue& gs, TContentExtGState& out);
  // The /ExtGState of a shading pattern dictionary, or null without one.
  static std::shared_ptr<const TContentExtGState> ReadPatternState(const CImportedValue& pattern);
  // A form's /Group dictionary: whether it is a transparency group, its
  // /I and /K entries and the device family of its /CS.
  static void ReadGroup(const CImportedValue& group, TNestedContent& form);
  // A tiling pattern stream (content, resources, matrix, box, steps and
  // paint type); false when the value is no usable tiling pattern.
  static bool ReadTilingPattern(const CImportedValue& pattern, TNestedContent& content);

 private:
  CImportedValue Entry(const char* category, const char* name) const;

  CImportedValue m_Resources;
};

} // namespace Tarvoni
