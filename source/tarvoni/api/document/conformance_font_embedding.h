#pragma once

// The embedding of a substitute program into an imported simple font whose
// dictionary names no program, for conformance conversion.

#include <cstdint>

#include "tarvoni/document/pdf_imported_object.h"

namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

class CPDF;
class CPDFKeyStore;

namespace conformance {

// Embeds into the dictionary of the imported simple font a Type 1 program:
// the file at programPath, or (null) the installed substitute of the
// standard font that the font's name or an alias of it stands for. The
// program's advances are set to the dictionary's /Widths; a dictionary
// without /Widths gets the program's. 0 when the font now carries the
// program, -1 when none could be had (another kind of font, no standard
// name, no installed substitute, a program that cannot be read).
std::int32_t EmbedSubstituteProgram(CPDF& pdf, DRV_FONT::IFont& font, const char* programPath);

// Embeds into the dictionary of an imported non-symbolic simple font (with
// WinAnsi or MacRoman encoding) the TrueType program of the file at
// programPath, its advances set to the dictionary's /Widths. 0 when the
// font now carries the program, -1 when it cannot (another kind of font or
// encoding, a file that is no glyf-based TrueType program), and
// kEmbeddingNotAllowed when the program's licence forbids embedding it.
std::int32_t EmbedTrueTypeProgram(CPDF& pdf, DRV_FONT::IFont& font, const char* programPath);

// Looks the imported font's name up among the installed fonts of the host
// font list (AddFontSearchPath) and embeds the TrueType program of the face
// found; 0 when embedded, -1 when no face or no usable program was found,
// kEmbeddingNotAllowed when the licence of the program found forbids it.
std::int32_t EmbedInstalledTrueType(CPDF& pdf, DRV_FONT::IFont& font);

// Gives the TrueType program of an imported simple font without /Encoding,
// which has no cmap table, the table readers look its codes up in: a
// symbol subtable in which each code reaches glyphs[code] (-1: none), and
// marks the font symbolic. 0 when done, -1 when the font has an encoding
// or its program cannot be read or already has a cmap table.
std::int32_t GiveProgramCodeCmap(CPDF& pdf, DRV_FONT::IFont& font, const std::int32_t (&glyphs)[256]);

// Pieces both embeddings share: the descriptor an imported font dictionary
// refers to (null when it has none of its own), a new object the document
// owns, a descriptor made for a font that had none, and the program entry
// of a descriptor (an earlier program entry is dropped).
CPDFImportedObject* ImportedFontDescriptor(const CPDFImportedObject& font);
CPDFImportedObject* AdoptImportedObject(CPDF& pdf, CPDFImportedObject::TKind kind);
struct TDescriptorValues {
  const char* FontName = "";
  std::int32_t Flags = 0;
  std::int32_t FontBBox[4] = {0, 0, 0, 0};
  float ItalicAngle = 0;
  std::int32_t Ascent = 0, Descent = 0, CapHeight = 0, StemV = 80;
};
CPDFImportedObject* AddImportedDescriptor(CPDF& pdf, CPDFImportedObject& font, const TDescriptorValues& values);
void SetImportedFontProgram(CPDFImportedObject& descriptor, const char* key, CPDFImportedObject* program,
                            CPDFKeyStore& keys);

} // namespace conformance
} // namespace Tarvoni
