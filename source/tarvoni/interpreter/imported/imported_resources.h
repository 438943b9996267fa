#pragma once

// The resources of a page or form of an opened file, as the content
// interpreter looks them up: fonts through the file's font import, the
// other kinds read from the parsed resource dictionary. Nothing is copied
// into an engine document.

#include <cstdint>
#include <memory>

#include "tarvoni/interpreter/content_resources.h"

namespace Tarvoni {

class CPDFFile;
class CPDFFontImporter;
struct CPDFParsedObj;
struct CPDFParsedDict;

class CImportedResources : public IContentResources {
 public:
  // resources: the /Resources value (may be a reference or null).
  CImportedResources(CPDFFile& file, CPDFFontImporter& fonts, CPDFParsedObj* resources);

  DRV_FONT::IFont* Font(const char* name) override;
  bool ExtGState(const char* name, TContentExtGState& out) override;
  bool ColorSpace(const char* name, TContentColorSpace& out) override;
  TXObjectKind XObject(const char* name, TNestedContent& form, TContentImage& image, bool& hidden) override;
  std::int32_t Pattern(const char* name, TNestedContent& content) override;
  bool Shading(const char* name) override;
  bool ShadingInfo(const char* name, TContentShading& out) override;
  bool OptionalContentVisible(const char* name, bool& found) override;
  bool PropertyList(const char* name) override { return Entry("/Properties", name) != nullptr; }
  bool GlyphProcedure(DRV_FONT::IFont* font, std::uint8_t code, TNestedContent& content) override;

  // The decoded content of a /Contents value (a stream or an array of them).
  static void ReadContents(CPDFFile& file, CPDFParsedObj* contents, TContentPieces& out);

 private:
  // The entry of a resource category ("/Font" ...) under the name; null
  // when missing or unreadable.
  CPDFParsedObj* Entry(const char* category, const char* name);
  CPDFParsedObj* Resolve(CPDFParsedObj* node);
  CPDFParsedDict* Dict(CPDFParsedObj* node);
  const char* NameOf(CPDFParsedObj* node);
  // A colour space given as a name or an array (resolved first).
  bool SpaceOf(CPDFParsedObj* value, TContentColorSpace& out);
  double Number(CPDFParsedObj* node, double fallback);
  // Up to max numbers of an array value.
  std::vector<double> Numbers(CPDFParsedObj* node, std::size_t max);
  // The shading dictionary (or stream) of a shading or a shading pattern.
  bool ReadShading(CPDFParsedDict* dict, TContentShading& out);
  bool ReadNested(CPDFParsedObj* ref, CPDFParsedDict* stream, TNestedContent& out);
  bool Hidden(CPDFParsedObj* oc);
  // A visibility expression: [/And ...], [/Or ...], [/Not x] or a group.
  bool Evaluate(CPDFParsedObj* node, int depth);
  static constexpr int kMaxExpressionDepth = 32;

  CPDFFile& m_File;
  CPDFFontImporter& m_Fonts;
  CPDFParsedObj* m_Resources;
};

} // namespace Tarvoni
