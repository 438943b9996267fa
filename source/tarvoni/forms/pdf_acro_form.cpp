// The interactive form: the field list, NeedAppearances, numbering and the
// /AcroForm dictionary with its default resources.
#include "tarvoni/forms/pdf_acro_form.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_version.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/forms/pdf_sig_dicts.h"

namespace Tarvoni {

std::int32_t CPDFFormFont::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (Encoding && IsUsed()) next = Encoding->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFFormFont::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || GetObjNum() <= 0) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  Put(out, "/Type/Font/Subtype/Type1/Name");
  PutName(out, ResourceName.data(), static_cast<std::uint32_t>(ResourceName.size()));
  PutText(out, "/BaseFont");
  PutName(out, BaseFont.data(), static_cast<std::uint32_t>(BaseFont.size()));
  const bool encodingObject = Encoding && Encoding->GetObjNum() > 0;
  if (encodingObject)
    PutF(out, "/Encoding %R", Encoding->GetObjNum(), 0);
  else if (TextFont)
    Put(out, "/Encoding/WinAnsiEncoding");  // a form without document has no shared encoding
  WriteDictEnd(out);
  if (encodingObject) Encoding->WriteObject(pdf, out);
}

CPDFAcroForm::CPDFAcroForm() : DOCDRV::CBaseObject(DOCDRV::otAcroForm) {}

CPDFAcroForm::~CPDFAcroForm() {
  // Kids and parents point at each other: nothing is followed while the
  // fields go.
  Fields.clear();
}

CPDFBaseField* CPDFAcroForm::Add(std::unique_ptr<CPDFBaseField> field) {
  Fields.push_back(std::move(field));
  return Fields.back().get();
}

void CPDFAcroForm::RemoveLast() {
  if (!Fields.empty()) Fields.pop_back();
}

void CPDFAcroForm::SetNeedAppearance(bool value) {
  NeedAppearances = value;
  if (!value) return;
  for (const std::unique_ptr<CPDFBaseField>& field : Fields)
    if (field->FieldType >= ftCheckBox && field->FieldType <= ftText) field->DeleteAppearance();
}

std::int32_t CPDFAcroForm::AddFieldFont(DRV_FONT::IFont* font) {
  for (std::size_t i = 0; i < FieldFonts.size(); ++i)
    if (FieldFonts[i].Font == font) return static_cast<std::int32_t>(i);
  // The name follows the font's own name, letters and digits only, so that
  // a person reading /DA sees which font it is.
  std::string base;
  const char* name = font->GetBaseFontName();
  for (std::uint32_t i = 0; name && i < font->GetBaseFontNameLength() && base.size() < 24; ++i) {
    const char c = name[i];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) base += c;
  }
  if (base.empty()) base = "F";
  std::string resource = base;
  for (std::int32_t n = 1; resource == m_Helv.ResourceName || resource == m_ZaDb.ResourceName ||
                           FindFieldFont(resource);
       ++n)
    resource = base + std::to_string(n);
  FieldFonts.push_back(CPDFFieldFontRef{resource, font});
  return static_cast<std::int32_t>(FieldFonts.size() - 1);
}

bool CPDFAcroForm::ListsOwn(const CPDFFormFont& own) const {
  return ListsFont(own.ResourceName) && !FindFieldFont(own.ResourceName);
}

DRV_FONT::IFont* CPDFAcroForm::FindFieldFont(const std::string& resourceName) const {
  for (const CPDFFieldFontRef& entry : FieldFonts)
    if (entry.ResourceName == resourceName) return entry.Font;
  return nullptr;
}

void CPDFAcroForm::Clear() {
  DA.reset();
  FieldFonts.clear();
  XFAPackets.clear();  // the streams stay with the document
  CalcOrder.clear();
  Fields.clear();
  OptionLists.clear();
  ForgetExtraKeys();
  SigField = -1;
  SigFlags = 0;
  Align = taLeft;
  NeedAppearances = false;
}

void CPDFAcroForm::RecomputeSigField() {
  SigField = -1;
  for (const std::unique_ptr<CPDFBaseField>& field : Fields) {
    if (field->FieldType == ftSignature && field->IsUsed()) {
      SigField = field->Handle;
      return;
    }
  }
}

void CPDFAcroForm::CollectNamedFonts() {
  m_NamedFonts.clear();
  const auto take = [this](const CPDFDefaultAppearance* da) {
    if (da && !da->FontName.empty()) m_NamedFonts.insert(da->FontName);
  };
  take(DA.get());  // written with the form
  for (const std::unique_ptr<CPDFBaseField>& field : Fields)
    if (IsWritable(*field)) take(field->DA.get());
  // An annotation names the font of its appearance by that appearance's
  // resource name; one without a font object of its own, or remapped to a
  // form font, names a font of /DR.
  if (!Document) return;
  for (const std::unique_ptr<CPDFBaseAnnot>& annot : Document->Annots) {
    if (!annot->IsUsed() || annot->GetObjNum() <= 0) continue;
    const CPDFDefaultAppearance* da = annot->WrittenDA();
    if (da && (!da->Font || da->Remapped)) take(da);
  }
}

bool CPDFAcroForm::ListsFont(const std::string& resourceName) const {
  return m_NamedFonts.count(resourceName) != 0;
}

std::int32_t CPDFAcroForm::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  bool write = false;
  for (const std::unique_ptr<CPDFBaseField>& field : Fields) {
    if (IsWritable(*field)) {
      write = true;
      break;
    }
  }
  if (!write && !HasXFA() && !ListsAnnotFonts) return next;
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  // /DR lists the fonts that the default appearances written with this
  // document name, whether or not an appearance drew with them (viewers
  // that build appearances themselves look them up there), and no other:
  // a font nothing names would only be carried along.
  CollectNamedFonts();
  // The form's Helvetica refers to the standard fonts' shared encoding,
  // made here when no standard font made it before.
  if (m_Helv.TextFont && !m_Helv.Encoding && Document && ListsOwn(m_Helv))
    m_Helv.Encoding = SharedStdFontEncoding(Document->Encodings);
  if (ListsOwn(m_Helv)) next = m_Helv.AssignObjNumbers(next, mark, numberPass);
  if (ListsOwn(m_ZaDb)) next = m_ZaDb.AssignObjNumbers(next, mark, numberPass);
  for (const CPDFFieldFontRef& entry : FieldFonts) {
    if (!ListsFont(entry.ResourceName)) continue;
    entry.Font->SetUsed();
    next = entry.Font->AssignObjNumbers(next, mark, numberPass);
  }
  for (const TXFAPacket& packet : XFAPackets) next = packet.Stream->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFAcroForm::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || GetObjNum() <= 0) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  pdf.WriteExtraKeys(this, out, number);
  if (DA) DA->Write(pdf, out, number);
  // PDF/A-1 holds no longer /Fields or /CO: nesting the fields under new
  // parents would rename them.
  const auto topLevel = [](const std::unique_ptr<CPDFBaseField>& field) {
    return !field->Parent && IsWritable(*field);
  };
  RefuseBeyondPDFA1ArrayLimit(pdf.PDFVersionCode(),
                              static_cast<std::size_t>(std::count_if(Fields.begin(), Fields.end(), topLevel)));
  RefuseBeyondPDFA1ArrayLimit(pdf.PDFVersionCode(),
                              static_cast<std::size_t>(std::count_if(
                                  CalcOrder.begin(), CalcOrder.end(),
                                  [](const CPDFBaseField* field) { return IsWritable(*field); })));
  Put(out, "/Fields[");
  bool first = true, calculated = false;
  for (const std::unique_ptr<CPDFBaseField>& field : Fields) {
    if (IsWritable(*field) && field->AA.FindAction(11)) calculated = true;
    if (field->Parent || !IsWritable(*field)) continue;
    PutF(out, first ? "%R" : " %R", field->GetObjNum(), 0);
    first = false;
  }
  Put(out, "]");
  if (!first) {
    if (calculated && !CalcOrder.empty()) {
      bool firstCalc = true;
      for (const CPDFBaseField* field : CalcOrder) {
        if (!IsWritable(*field)) continue;
        PutF(out, firstCalc ? "/CO[%R" : " %R", field->GetObjNum(), 0);
        firstCalc = false;
      }
      if (!firstCalc) Put(out, "]");
    }
    if (Align != taNotSet) PutF(out, "/Q %d", Align);
  }
  // The fonts the default appearances name (see the numbering), Helvetica
  // and ZapfDingbats by their usual names /Helv and /ZaDb. A form read from
  // a file that gave one of these names another font lists that font under
  // it instead. Without any, no /DR.
  std::vector<std::pair<std::string, std::int32_t>> listed;
  for (const CPDFFormFont* own : {&m_Helv, &m_ZaDb})
    if (ListsOwn(*own) && own->GetObjNum() > 0) listed.emplace_back(own->ResourceName, own->GetObjNum());
  for (const CPDFFieldFontRef& entry : FieldFonts)
    if (ListsFont(entry.ResourceName) && entry.Font->GetObjNum() > 0)
      listed.emplace_back(entry.ResourceName, entry.Font->GetObjNum());
  if (!listed.empty()) {
    Put(out, "/DR<</Font<<");
    for (const auto& [name, objNum] : listed) PutF(out, "%n %R", ("/" + name).c_str(), objNum, 0);
    Put(out, ">>>>");
  }
  if (NeedAppearances) Put(out, "/NeedAppearances true");
  // The flags speak of signature fields: a form without one (the signed
  // fields of an imported file are left out) has none to flag.
  if (SigFlags != 0 && SigField >= 0) PutF(out, "/SigFlags %d", static_cast<std::int32_t>(SigFlags));
  WriteXFAKey(pdf, out, number);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  if (ListsOwn(m_Helv)) m_Helv.WriteObject(pdf, out);
  if (ListsOwn(m_ZaDb)) m_ZaDb.WriteObject(pdf, out);
  for (const CPDFFieldFontRef& entry : FieldFonts)
    if (ListsFont(entry.ResourceName)) pdf.WriteResourceObject(out, entry.Font);
  for (const TXFAPacket& packet : XFAPackets) pdf.WriteObject(out, packet.Stream);
}

void CPDFAcroForm::WriteXFAKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  if (XFAPackets.empty()) return;
  // A form that is one stream is referenced alone; packets are pairs of
  // name and stream.
  if (XFAPackets.size() == 1 && !XFAPackets.front().Name) {
    if (XFAPackets.front().Stream->GetObjNum() > 0) PutF(out, "/XFA %R", XFAPackets.front().Stream->GetObjNum(), 0);
    return;
  }
  Put(out, "/XFA[");
  for (const TXFAPacket& packet : XFAPackets) {
    if (packet.Stream->GetObjNum() <= 0) continue;
    DOCDRV::CString none;
    pdf.WriteStringKey(out, nullptr, packet.Name ? *packet.Name : none, number);
    PutF(out, "%R", packet.Stream->GetObjNum(), 0);
  }
  Put(out, "]");
}

} // namespace Tarvoni
