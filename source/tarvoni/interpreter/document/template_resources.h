#pragma once

// The resources of a page or template of the engine's own document, as the
// content interpreter looks them up: fonts, images, templates and
// shadings by their resource names. Fonts are those the engine loaded and
// those of imported pages; fonts kept as plain copies of an imported file's
// dictionaries cannot decode text here and count as missing.

#include "tarvoni/interpreter/content_resources.h"

namespace Tarvoni {

class CPDFExtGState;
class CPDFTemplate;

class CTemplateResources : public IContentResources {
 public:
  explicit CTemplateResources(CPDFTemplate& owner) noexcept : m_Owner(owner) {}

  DRV_FONT::IFont* Font(const char* name) override;
  // Graphics states the engine made and those taken over from input files.
  bool ExtGState(const char* name, TContentExtGState& out) override;
  // Colour spaces the engine created or took over.
  bool ColorSpace(const char* name, TContentColorSpace& out) override;
  TXObjectKind XObject(const char* name, TNestedContent& form, TContentImage& image, bool& hidden) override;
  // Tiling patterns the engine made (type 1), and patterns taken over from
  // input files: tiling (type 1, with the resources of their copies) and
  // shading (type 2).
  std::int32_t Pattern(const char* name, TNestedContent& content) override;
  bool Shading(const char* name) override;
  DOCDRV::CBaseResource* ShadingObject(const char* name) override;
  bool ShadingInfo(const char* name, TContentShading& out) override;
  // Layers of the document and their membership dictionaries, by the
  // state the document's configuration gives them: content in a hidden
  // layer is neither drawn nor extracted as text.
  bool OptionalContentVisible(const char* name, bool& found) override;
  const DOCDRV::CBaseObject* OptionalContentObject(const char* name) override;
  bool PropertyList(const char* name) override;
  // Type 3 fonts of imported pages; their glyphs use these resources.
  bool GlyphProcedure(DRV_FONT::IFont* font, std::uint8_t code, TNestedContent& content) override;

  // The decoded content streams of a page or template; streams, when
  // given, receives the stream object of each piece.
  static void ReadContents(const CPDFTemplate& owner, TContentPieces& out, TContentStreams* streams = nullptr);
  // The entries of a graphics state the engine made, its soft mask group
  // with these resources' kind of lookups.
  static void EngineExtGState(const CPDFExtGState& gs, TContentExtGState& out);
  // The entries of a graphics-state resource, made by the engine or copied
  // from a file; false when it is neither.
  static bool ResourceExtGState(const DOCDRV::CBaseResource* r, TContentExtGState& out);

 private:
  // A colour space copied from an imported page (a name or an array).
  static bool ImportedColorSpace(const DOCDRV::CBaseObject& copied, TContentColorSpace& out);
  // A colour space the engine took over from an input file.
  static bool FileColorSpace(IPDFColorSpace& space, TContentColorSpace& out);

  // An optional-content group or membership dictionary of the document
  // that hides what belongs to it.
  static bool LayerHidden(const DOCDRV::CBaseObject* oc);
  // The transparency group of a form: the engine's group, or the /Group
  // dictionary an imported form kept as read.
  static void ReadGroupOf(CPDFTemplate& form, TNestedContent& out);

  CPDFTemplate& m_Owner;
};

} // namespace Tarvoni
