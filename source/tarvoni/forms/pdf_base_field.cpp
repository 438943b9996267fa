// The field base: the field tree, the combined flag word, default
// appearance and alignment, and the merged field and widget dictionary.
#include "tarvoni/forms/pdf_base_field.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_version.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/navigation/pdf_action.h"

namespace Tarvoni {

namespace {
// The parents above a field, nearest first, at most kMaxFieldDepth of them.
std::vector<CPDFBaseField*> Ancestors(const CPDFBaseField& field) {
  std::vector<CPDFBaseField*> chain;
  for (CPDFBaseField* p = field.Parent; p && chain.size() < static_cast<std::size_t>(kMaxFieldDepth); p = p->Parent)
    chain.push_back(p);
  return chain;
}
} // namespace

CPDFBaseField::CPDFBaseField(CPDFAcroForm* form, std::int32_t fieldType, std::int32_t handle, CPDFTemplate* page)
    : CPDFBaseAnnot(atWidget, handle, page), Form(form), FieldType(fieldType) {
  Index = handle + 1000;
}

CPDFBaseField::~CPDFBaseField() = default;

CPDFBaseField* CPDFBaseField::SameKindParent() const {
  if (!Parent || Parent->FieldType == ftGroup) return nullptr;
  return Parent->GetFieldKind() == GetFieldKind() ? Parent : nullptr;
}

// ---------------------------------------------------------------- flags

std::uint32_t CPDFBaseField::GetFieldFlags() const {
  std::uint32_t ff = OwnFf;
  if (ff == 0)
    for (const CPDFBaseField* p : Ancestors(*this))
      if ((ff = p->OwnFf) != 0) break;
  ff &= 0x7FFFFFFFu;
  return ff | (static_cast<std::uint32_t>(Flags) << 3);
}

void CPDFBaseField::SetFieldFlags(std::uint32_t flags, bool reset) {
  if (FieldType == ftGroup) return;
  if (reset) {
    OwnFf = 0;
    Flags = 0;
  }
  Flags |= static_cast<std::int32_t>((flags >> 3) & 0x3F);
  CPDFBaseField* target = FieldType == ftButton ? this : SameKindParent();
  if (!target) target = this;
  target->OwnFf |= flags & AcceptedFlags();
}

// ---------------------------------------------------------------- appearance

const CPDFDefaultAppearance* CPDFBaseField::GetOwnDARecord() const {
  if (DA) return DA.get();
  for (const CPDFBaseField* p : Ancestors(*this))
    if (p->DA) return p->DA.get();
  return nullptr;
}

const CPDFDefaultAppearance* CPDFBaseField::GetEffectiveDARecord() const {
  if (const CPDFDefaultAppearance* da = GetOwnDARecord()) return da;
  return Form ? Form->DA.get() : nullptr;
}

CPDFDefaultAppearance& CPDFBaseField::OwnDA() {
  if (!DA) DA = std::make_unique<CPDFDefaultAppearance>();
  return *DA;
}

CPDFBaseField* CPDFBaseField::DAHolder() {
  if (DA) return this;
  for (CPDFBaseField* p : Ancestors(*this))
    if (p->DA) return p;
  return nullptr;
}

CPDFBaseField& CPDFBaseField::NewDAHolder() {
  // The widgets of a field share its record; the fields of a group each
  // keep their own.
  return Parent && Parent->FieldType != ftGroup ? *Parent : *this;
}

void CPDFBaseField::MarkDAUsers() {
  // Every widget below that has no record of its own on the way draws
  // with this one: it is drawn anew, as the widget the call named is.
  std::vector<std::pair<CPDFBaseField*, std::int32_t>> open{{this, 0}};
  while (!open.empty()) {
    const auto [field, depth] = open.back();
    open.pop_back();
    if (field != this && field->DA) continue;
    field->SetChanged();
    if (depth < kMaxFieldDepth)
      for (CPDFBaseField* kid : field->Kids) open.emplace_back(kid, depth + 1);
  }
}

CPDFBaseField& CPDFBaseField::TakeFontRecord(const std::string& fontName, float size) {
  if (DA) return *this;
  if (CPDFBaseField* holder = DAHolder()) {
    // The record the field inherits takes the font unless it names another
    // font at another size: then the field gets a record of its own.
    if (holder->DA->FontName == fontName || holder->DA->FontSize == size) {
      holder->MarkDAUsers();
      return *holder;
    }
    OwnDA();
    return *this;
  }
  const CPDFDefaultAppearance* formDA = Form ? Form->DA.get() : nullptr;
  OwnDA();
  // The form's record serves every field without one: changing it would
  // change the font of fields nobody named. The field takes a copy of its
  // own instead, which looks as the form's record would have after the
  // change.
  if (formDA && (formDA->FontName == fontName || formDA->FontSize == size)) {
    *DA = *formDA;
    DA->Remapped = false;
  }
  return *this;
}

CPDFMKDict& CPDFBaseField::GetMK() {
  if (!MK) {
    MK = std::make_unique<CPDFMKDict>();
    // The empty /MK an imported field came with is copied as it was; this
    // one takes its place.
    static constexpr char kKey[] = "/MK";
    RemoveKey(kKey, sizeof(kKey) - 1);
  }
  return *MK;
}

std::int32_t CPDFBaseField::GetTextAlign() const {
  if (Align != taNotSet) return Align;
  if (Parent && Parent->FieldType == FieldType && Parent->Align != taNotSet) return Parent->Align;
  return Form && Form->Align != taNotSet ? Form->Align : taLeft;
}

void CPDFBaseField::SetTextAlign(std::int32_t align) {
  Align = align;
  for (CPDFBaseField* kid : Kids) kid->Align = align;
}

void CPDFBaseField::SetBorderWidth(float width) {
  if (Border.Width == width) return;
  Border.Width = width;
  DeleteAppearance();
}

void CPDFBaseField::SetBorderStyle(std::int32_t style) {
  if (Border.Style == style) return;
  Border.Style = style;
  DeleteAppearance();
}

bool CPDFBaseField::SetHighlightMode(std::int32_t mode) {
  if (FieldType != ftButton && GetFieldKind() != ftCheckBox && FieldType != ftSignature) return false;
  if (Kids.empty()) {
    HighlightMode = mode;
  } else {
    for (CPDFBaseField* kid : Kids) kid->HighlightMode = mode;
  }
  return true;
}

namespace {
bool SameColor(const TAnnotColor& a, const TAnnotColor& b) { return a.Value == b.Value && a.Space == b.Space; }
} // namespace

void CPDFBaseField::SetMKColor(TAnnotColor CPDFMKDict::*slot, std::uint32_t color, std::int32_t space) {
  // A group gives the colour to its fields; any other field keeps it in its
  // own /MK, a parent of widgets too (its widgets keep their colours).
  if (FieldType == ftGroup) {
    for (CPDFBaseField* kid : Kids) kid->SetMKColor(slot, color, space);
    return;
  }
  const TAnnotColor value{color, space};
  if (MK && SameColor((*MK).*slot, value)) return;
  GetMK().*slot = value;
  // A parent has no appearance of its own, and its value stays as it is.
  if (!IsNode()) DeleteAppearance();
}

void CPDFBaseField::SetBackColor(std::uint32_t color, std::int32_t space) {
  SetMKColor(&CPDFMKDict::BackColor, color, space);
}

void CPDFBaseField::SetBorderColor(std::uint32_t color, std::int32_t space) {
  SetMKColor(&CPDFMKDict::BorderColor, color, space);
}

void CPDFBaseField::SetTextColor(std::uint32_t color, std::int32_t space) {
  const TAnnotColor value{color, space};
  if (DA) {
    if (!SameColor(DA->TextColor, value)) {
      DA->TextColor = value;
      DeleteAppearance();
    }
  } else if (GetOwnDARecord()) {
    // The record a parent shares stays as it is: the field gets a blank
    // record of its own in the colour.
    OwnDA().TextColor = value;
    DeleteAppearance();
  } else {
    CPDFBaseField& holder = NewDAHolder();
    holder.OwnDA().TextColor = value;
    holder.MarkDAUsers();
    DeleteAppearance();
  }
  // Kids that carry a default appearance of their own would keep the old
  // colour and hide the new one.
  for (CPDFBaseField* kid : Kids) {
    if (!kid->DA || SameColor(kid->DA->TextColor, value)) continue;
    kid->DA->TextColor = value;
    kid->DeleteAppearance();
  }
}

void CPDFBaseField::SetFontSize(float size) {
  if (CPDFBaseField* keeper = DAHolder()) {
    // The record is changed where it is kept, a parent's too: every widget
    // that shares it shows the new size.
    if (keeper->DA->FontSize != size) {
      keeper->DA->FontSize = size;
      keeper->MarkDAUsers();
      DeleteAppearance();
    }
  } else {
    CPDFBaseField& holder = NewDAHolder();
    holder.OwnDA().FontSize = size;
    holder.MarkDAUsers();
    DeleteAppearance();
  }
  for (CPDFBaseField* kid : Kids) {
    if (!kid->DA || kid->DA->FontSize == size) continue;
    kid->DA->FontSize = size;
    kid->DeleteAppearance();
  }
}

void CPDFBaseField::DeleteAppearance() {
  DropAppearance();
  SetChanged();
  // Widgets of a same-kind parent show the parent's values; the kids of a
  // group keep their own.
  for (CPDFBaseField* kid : Kids)
    if (kid->SameKindParent() == this) kid->ClearOwnValues();
  DropRichText();
}

void CPDFBaseField::FreeRichText(DOCDRV::CString& style, DOCDRV::CString& richValue) {
  style.Free();
  richValue.Free();
  RemoveKey("/DS", 3);
  RemoveKey("/RV", 3);
}

void CPDFBaseField::MoveFieldDataToParent(CPDFBaseField& parent) {
  parent.DA = std::move(DA);
  parent.OwnFf = OwnFf;
  OwnFf = 0;
  MapName.MoveTo(parent.MapName);
  FieldName.MoveTo(parent.FieldName);
  parent.Parent = Parent;
  ToolTip.MoveTo(parent.ToolTip);
  Parent = &parent;
}

// ---------------------------------------------------------------- numbering

void CPDFBaseField::DropReplacedKeys() {
  if (!GetExtraKeys()) return;
  // The keys WriteFieldCommon writes from members that are set, whatever
  // the document: the copy a file left beside them (a value the import
  // could not read, or a parent's widget keys) gives way to the member.
  const CPDFAPDict* ap = AP();
  const struct {
    const char* Key;
    bool Written;
  } owned[] = {
      {"/AP", ap && !ap->IsEmpty()},   {"/AS", !AS.empty()},           {"/Contents", !Contents.IsEmpty()},
      {"/DA", DA && !DA->Text().empty()}, {"/F", Flags != 0},          {"/Ff", (OwnFf & 0x7FFFFFFFu) != 0},
      {"/Kids", !Kids.empty()},        {"/M", !ModDate.IsEmpty()},     {"/NM", !Name.IsEmpty()},
      {"/Rect", !IsNode()},            {"/Subtype", !IsNode()},        {"/T", !FieldName.IsEmpty()},
      {"/TM", !MapName.IsEmpty()},     {"/TU", !ToolTip.IsEmpty()},
  };
  for (const auto& key : owned)
    if (key.Written)
      while (RemoveKey(key.Key, static_cast<std::uint32_t>(std::strlen(key.Key)))) {
      }
}

std::int32_t CPDFBaseField::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (!IsUsed() || IsNumbered()) return next;
  // Parents come first, from the top; a walk without recursion.
  const std::vector<CPDFBaseField*> chain = Ancestors(*this);
  std::vector<CPDFBaseField*> order(chain.rbegin(), chain.rend());
  order.push_back(this);
  for (CPDFBaseField* field : order) {
    if (!field->IsUsed() || field->IsNumbered()) continue;
    field->DropReplacedKeys();
    // The field and its extra keys, then its objects in the order they are
    // written after its dictionary.
    next = field->DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
    next = field->Action.AssignObjNumbers(next, mark, numberPass);
    next = field->AA.AssignObjNumbers(next);
    next = field->AssociatedFiles.AssignObjNumbers(next, mark, numberPass);
    if (CPDFAPDict* ap = field->AP()) next = ap->AssignObjNumbers(next, mark, numberPass);
    if (field->MK && !field->IsNode()) next = field->MK->NumberObjects(next, mark, numberPass);
    if (field->OC) next = field->OC->AssignObjNumbers(next, mark, numberPass);
    next = field->NumberClassObjects(next, mark, numberPass);
  }
  return next;
}

// ---------------------------------------------------------------- writing

void CPDFBaseField::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed() || GetObjNum() <= 0) return;
  SetWritten();
  // A parent is always written before its kids.
  if (Parent) Parent->WriteObject(pdf, out);
  AddClassFlags();
  const std::int32_t number = GetObjNum();
  WriteFieldCommon(pdf, out, number);
  WriteClassKeys(pdf, out, number);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  Action.WriteObjects(pdf, out);
  AA.WriteActions(pdf, out);
  AssociatedFiles.WriteObjects(pdf, out);
  if (CPDFAPDict* ap = AP()) ap->WriteStreams(pdf, out);
  if (MK && !IsNode()) MK->WriteObjects(pdf, out);
  if (OC) pdf.WriteObjectIfNeeded(out, OC);
  WriteClassObjects(pdf, out);
}

namespace {
void WriteFieldBorder(DOCDRV::CStream& out, const CPDFBorder& border) {
  PutF(out, "/BS<</W %f", static_cast<double>(border.Width));
  switch (border.Style) {
    case bsBevelled: Put(out, "/S/B"); break;
    case bsInset: Put(out, "/S/I"); break;
    case bsUnderline: Put(out, "/S/U"); break;
    case bsDashed:
      if (border.Dash.empty()) PutF(out, "/S/D/D[%f]", 3.0 * static_cast<double>(border.Width));
      else WriteFloatArrayKey(out, "/S/D/D", border.Dash);
      break;
    case bsUserDefined:
      // A style the engine has no name for is written by the name it came with.
      Put(out, "/S");
      PutName(out, border.StyleName.data(), static_cast<std::uint32_t>(border.StyleName.size()));
      break;
    default: break;
  }
  Put(out, ">>");
}
} // namespace

void CPDFBaseField::WriteFieldCommon(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  pdf.WriteObjHeader(out, number, 0);
  OwnFf &= 0x7FFFFFFFu;
  if (!IsNode()) {
    if (pdf.HasStructureTree()) Put(out, "/Type/Annot");
    Put(out, "/Subtype/Widget");
    PutF(out, "/Rect[%.3f %.3f %.3f %.3f]", static_cast<double>(Rect[0]), static_cast<double>(Rect[1]),
         static_cast<double>(Rect[2]), static_cast<double>(Rect[3]));
  }
  pdf.WriteExtraKeys(this, out, number);
  if (Parent && Parent->GetObjNum() > 0) PutF(out, "/Parent %R", Parent->GetObjNum(), 0);
  if (Action.ObjNum() > 0) PutF(out, "/A %R", Action.ObjNum(), 0);
  AA.WriteAA(out);
  AssociatedFiles.WriteKey(out);
  if (CPDFAPDict* ap = AP(); ap && !ap->IsEmpty()) ap->Write(out);
  if (!AS.empty()) {
    Put(out, "/AS");
    PutName(out, AS.data(), static_cast<std::uint32_t>(AS.size()));
  }
  if (!IsNode()) {
    const bool borderColor = MK && !MK->BorderColor.IsNone();
    const bool backColor = MK && !MK->BackColor.IsNone();
    const bool raised = Border.Style == bsBevelled || Border.Style == bsInset || Border.Style == bsUserDefined;
    // A field taken over from a file keeps the /BS it came with.
    const bool keptBorder = FindKey("/BS", 3) != nullptr;
    if (!keptBorder && (borderColor || (raised && backColor))) WriteFieldBorder(out, Border);
  }
  if (!Contents.IsEmpty()) pdf.WriteStringKey(out, "/Contents", Contents, number);
  if (DA) DA->Write(pdf, out, number);
  if (Flags != 0) PutF(out, "/F %d", Flags);
  if (OwnFf != 0) PutF(out, "/Ff %d", static_cast<std::int32_t>(OwnFf));
  if (const char* type = TypeKeys(); type && (!Parent || Parent->FieldType == ftGroup)) PutText(out, type);
  switch (HighlightMode) {
    case hmNone: Put(out, "/H/N"); break;
    case hmOutline: Put(out, "/H/O"); break;
    case hmPush: Put(out, "/H/P"); break;
    case hmPushUpd: Put(out, "/H/T"); break;
    default: break;
  }
  if (!Kids.empty()) {
    const auto written = [](const CPDFBaseField* kid) { return CPDFAcroForm::IsWritable(*kid); };
    RefuseBeyondPDFA1ArrayLimit(pdf.PDFVersionCode(),
                                static_cast<std::size_t>(std::count_if(Kids.begin(), Kids.end(), written)));
    Put(out, "/Kids[");
    bool first = true;
    for (const CPDFBaseField* kid : Kids) {
      if (!CPDFAcroForm::IsWritable(*kid)) continue;
      PutF(out, first ? "%R" : " %R", kid->GetObjNum(), 0);
      first = false;
    }
    Put(out, "]");
  }
  if (MK && !IsNode()) MK->Write(pdf, out, number, Border.Width);
  else if (!IsNode() && Form && Form->HasXFA()) Put(out, "/MK<<>>");
  if (!ModDate.IsEmpty()) pdf.WriteStringKey(out, "/M", ModDate, number);
  if (!Name.IsEmpty()) pdf.WriteStringKey(out, "/NM", Name, number);
  if (OC && OC->IsUsed() && OC->GetObjNum() > 0) PutF(out, "/OC %R", OC->GetObjNum(), 0);
  if (!IsNode() && Page && Page->GetObjNum() > 0) PutF(out, "/P %R", Page->GetObjNum(), 0);
  if (StructParent >= 0 && pdf.HasStructureTree()) PutF(out, "/StructParent %d", StructParent);
  if (!MapName.IsEmpty()) pdf.WriteStringKey(out, "/TM", MapName, number);
  if (!FieldName.IsEmpty()) pdf.WriteStringKey(out, "/T", FieldName, number);
  if (!ToolTip.IsEmpty()) pdf.WriteStringKey(out, "/TU", ToolTip, number);
}

// ---------------------------------------------------------------- values

void CPDFFieldString::WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, const char* key, std::int32_t number) {
  if (!Value.IsEmpty()) pdf.WriteStringKey(out, key, Value, number);
}

} // namespace Tarvoni
