#pragma once
// The document's interactive form: it owns every field, carries the
// form-wide defaults and writes /AcroForm with the default resources the
// default-appearance strings name.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_string.h"
#include "tarvoni/fonts/pdf_font_kinds.h"
#include "tarvoni/forms/pdf_base_field.h"
#include "tarvoni/forms/pdf_field_kinds.h"

namespace DOCDRV {
class CStream;
}
namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

class CPDFEncoding;
class IObjectWriter;

// A standard font of the form's default resources, named as the
// default-appearance strings select it (/Helv, /ZaDb). A text font refers
// to the document's shared encoding of the standard fonts, as every
// standard font loaded for a field does; a symbol font keeps its own.
class CPDFFormFont : public DOCDRV::CBaseObject {
 public:
  CPDFFormFont(const char* resourceName, const char* baseFont, bool textFont)
      : DOCDRV::CBaseObject(DOCDRV::otFont), ResourceName(resourceName), BaseFont(baseFont), TextFont(textFont) {}
  const std::string ResourceName;
  const std::string BaseFont;
  const bool TextFont;
  // The shared encoding of a text font (not owned; the document's encoding
  // list outlives the form); null for a symbol font.
  CPDFEncoding* Encoding = nullptr;
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

// A font of the document chosen for fields: the default-appearance strings
// name it by ResourceName, /DR lists it under that name.
struct CPDFFieldFontRef {
  std::string ResourceName;
  DRV_FONT::IFont* Font;  // owned by the document's font list
  // The font of an input file's /DR the form font stands for (it is that
  // font to the caller), or null.
  DRV_FONT::IFont* StandsFor = nullptr;
};

class CPDFDocument;

// A packet of an imported XFA form: its name (null for a form that is a
// single stream) and its stream, which the document's object list owns.
struct TXFAPacket {
  std::unique_ptr<DOCDRV::CString> Name;
  DOCDRV::CBaseObject* Stream = nullptr;
};

class CPDFAcroForm : public DOCDRV::CBaseObject {
 public:
  CPDFAcroForm();
  ~CPDFAcroForm() override;
  CPDFAcroForm(const CPDFAcroForm&) = delete;
  CPDFAcroForm& operator=(const CPDFAcroForm&) = delete;

  // The document the form belongs to, for readers that start from a field.
  CPDFDocument* Document = nullptr;
  std::vector<CPDFBaseField*> CalcOrder;
  std::unique_ptr<CPDFDefaultAppearance> DA;
  std::vector<std::unique_ptr<CPDFBaseField>> Fields;  // the index is the handle
  bool NeedAppearances = false;
  std::int32_t SigField = -1;
  std::uint32_t SigFlags = 0;
  std::int32_t Align = taNotSet;
  // The XFA form an imported document brought: while the form has one,
  // its fields cannot be edited, and it is written under /XFA.
  std::vector<TXFAPacket> XFAPackets;
  // /DR lists a font the default appearance of an annotation names: the
  // form is written for it even without fields.
  bool ListsAnnotFonts = false;
  // Option lists of choice fields, shared by the fields that use them.
  std::vector<std::unique_ptr<CPDFChoiceValues>> OptionLists;
  // Document fonts the fields use besides Helvetica and ZapfDingbats.
  std::vector<CPDFFieldFontRef> FieldFonts;

  bool HasXFA() const { return !XFAPackets.empty(); }
  std::int32_t FieldCount() const { return static_cast<std::int32_t>(Fields.size()); }
  CPDFBaseField* At(std::int32_t handle) const {
    return handle >= 0 && handle < FieldCount() ? Fields[static_cast<std::size_t>(handle)].get() : nullptr;
  }
  // Appends a field and returns it.
  CPDFBaseField* Add(std::unique_ptr<CPDFBaseField> field);
  // Removes the last field (a creation that failed after it was added).
  void RemoveLast();
  // Sets the flag; when set, the appearances of text, choice and check-box
  // fields go so that viewers build them from the values.
  void SetNeedAppearance(bool value);
  // The index of the font in FieldFonts, adding it under a resource name
  // of its own when it is not there yet.
  std::int32_t AddFieldFont(DRV_FONT::IFont* font);
  // The field font a default-appearance string names, or null.
  DRV_FONT::IFont* FindFieldFont(const std::string& resourceName) const;
  // Back to an empty form (the default alignment becomes 0, see /Q).
  void Clear();
  // The first signature field still in use, or -1.
  void RecomputeSigField();

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
  // A field is written only when it reached a number: /Fields leaves out
  // the others.
  static bool IsWritable(const CPDFBaseField& field) { return field.IsUsed() && field.GetObjNum() > 0; }

 private:
  // The font names of the default appearances written with the document:
  // the form's own, those of the fields written and those of annotations
  // that name a font of /DR. Made when the form is numbered.
  void CollectNamedFonts();
  // Whether /DR lists a font under the resource name: when a written
  // default appearance names it.
  bool ListsFont(const std::string& resourceName) const;
  // Whether /DR lists the form's own standard font under its name: when a
  // default appearance names it, and no field font (one of an input form)
  // took that name.
  bool ListsOwn(const CPDFFormFont& own) const;
  void WriteXFAKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number);

  std::set<std::string> m_NamedFonts;
  CPDFFormFont m_Helv{"Helv", "Helvetica", true};
  CPDFFormFont m_ZaDb{"ZaDb", "ZapfDingbats", false};
};

} // namespace Tarvoni
