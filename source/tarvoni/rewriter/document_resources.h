#pragma once

// The resources of a page or template of the engine's own document as the
// re-writer looks them up. The re-writer drops every operator whose
// resource it cannot find, so beside what the interpreter needs it also
// knows named colour spaces (the engine's own and those taken over from
// input files); the patterns the engine made run with these
// lookups too.

#include "tarvoni/interpreter/document/template_resources.h"

namespace Tarvoni {

class CDocumentContentResources : public CTemplateResources {
 public:
  explicit CDocumentContentResources(CPDFTemplate& owner) noexcept : CTemplateResources(owner), m_Owner(owner) {}

  bool ColorSpace(const char* name, TContentColorSpace& out) override;
  std::int32_t Pattern(const char* name, TNestedContent& content) override;
  bool TilingPattern(const char* name, TNestedContent& content) override;
  TXObjectKind XObject(const char* name, TNestedContent& form, TContentImage& image, bool& hidden) override;
  // The font of a graphics state of the document is listed under the name
  // this list knows it by, or a new "/FT" name.
  const char* ListStateFont(const char* stateName, DRV_FONT::IFont* font) override;

 private:
  CPDFTemplate& m_Owner;
};

} // namespace Tarvoni
