#pragma once

// An imported font placed in a document stands there as the dictionary it
// was read from: the page import copies that dictionary (with its
// descriptor, program, encoding, ToUnicode and descendant objects) once,
// and the font writes that copy under its own object number, so that every
// page that names the font refers to one object.

#include <cstdint>

namespace DOCDRV {
class CBaseObject;
class CStream;
} // namespace DOCDRV

namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

class IObjectWriter;

class CImportedFontCopy {
 public:
  // Binds the copy made for a document (whose output version decides what
  // the copy keeps); the font's numbering and written state start afresh,
  // since a new document numbers anew.
  void Bind(DOCDRV::CBaseObject& font, DOCDRV::CBaseObject* copy, const IObjectWriter* document = nullptr) noexcept;
  DOCDRV::CBaseObject* Copy() const noexcept { return m_Copy; }
  // A font of the document that took the imported font's glyphs and codes
  // over (new text merged into it): once it is in use it is numbered and
  // written in the copy's place, so the pages name one font.
  void SetReplacement(DRV_FONT::IFont* font) noexcept { m_Replacement = font; }
  // Numbers the copy (and what it refers to) and gives the font the copy's
  // number; returns the running number.
  std::int32_t Number(DOCDRV::CBaseObject& font, std::int32_t next, bool mark, bool numberPass);
  // Writes the copy once.
  void Write(DOCDRV::CBaseObject& font, IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  bool Replaced() const noexcept;

  DOCDRV::CBaseObject* m_Copy = nullptr;  // belongs to the document
  DRV_FONT::IFont* m_Replacement = nullptr;  // belongs to the document's font list
  const IObjectWriter* m_Document = nullptr;  // the document the copy is written to
};

} // namespace Tarvoni
