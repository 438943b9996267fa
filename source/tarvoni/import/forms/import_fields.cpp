// Form fields of import files as engine fields: a widget becomes the field
// of its type (text, choice, check box or radio button, push button,
// signature) with its names, flags, values, options and states; its
// /Parent chain becomes the field tree of the document's form. Entries
// the field classes do not keep as members (default appearances,
// appearance characteristics, border styles) stay as extra entries, so the
// fields look and behave as before; the lock and seed values of signature
// fields are read into their objects (import_sig_dicts.cpp).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/forms/pdf_base_field.h"
#include "tarvoni/forms/pdf_field_appearance.h"
#include "tarvoni/forms/pdf_field_kinds.h"
#include "tarvoni/forms/pdf_form_types.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"

namespace Tarvoni {

using namespace NavImport;

namespace {

constexpr std::uint32_t kFfPushButton = 0x10000;

bool IsAncestor(const CPDFBaseField* field, const CPDFBaseField* of) {
  int steps = 0;
  for (const CPDFBaseField* p = of; p && steps < 4 * kMaxFieldDepth; p = p->Parent, ++steps)
    if (p == field) return true;
  return false;
}

void AddKid(CPDFBaseField& parent, CPDFBaseField& child) {
  child.Parent = &parent;
  for (CPDFBaseField* kid : parent.Kids)
    if (kid == &child) return;
  parent.Kids.push_back(&child);
}

} // namespace

std::unique_ptr<CPDFBaseField> CPDFFile::NewField(const char* type, std::uint32_t ff, CPDFTemplate* page) {
  CPDFAcroForm& form = m_Engine.Form();
  const std::int32_t handle = form.FieldCount();
  if (!type) return nullptr;
  if (std::strcmp(type, "/Tx") == 0) return std::make_unique<CPDFTextField>(&form, handle, page);
  if (std::strcmp(type, "/Ch") == 0)
    return std::make_unique<CPDFChoiceField>(&form, (ff & kFfCombo) ? ftComboBox : ftListBox, handle, page);
  if (std::strcmp(type, "/Sig") == 0) return std::make_unique<CPDFSigField>(&form, handle, page);
  if (std::strcmp(type, "/Btn") != 0) return nullptr;
  if (ff & kFfPushButton) return std::make_unique<CPDFButton>(&form, handle, page);
  auto box = std::make_unique<CPDFCheckBox>(&form, handle, page);
  // A radio group is the parent of its buttons, or one button alone.
  if (ff & kFfRadio) box->FieldType = ftRadioBtn;
  return box;
}

CPDFBaseAnnot* CPDFFile::ImportField(CPDFParsedRef* ref, CPDFParsedDict* dict, CPDFTemplate& page) {
  if (!(ImportFlags & ifFormFields)) return nullptr;
  ImportFormDict();
  // The type and the flags are the widget's own or its parent's (one level
  // up), each on its own: a widget that names its type may still take its
  // flags from its parent.
  CPDFParsedDict* parent = AsDict(Target(FindKey(dict->First, "/Parent", 7), false));
  const char* type = AsName(Target(FindKey(dict->First, "/FT", 3), false));
  CPDFParsedObj* ffNode = Target(FindKey(dict->First, "/Ff", 3), false);
  CPDFParsedObj* parentFf = parent ? Target(FindKey(parent->First, "/Ff", 3), false) : nullptr;
  bool fromParent = false;
  if (!type) {
    type = parent ? AsName(Target(FindKey(parent->First, "/FT", 3), false)) : nullptr;
    fromParent = true;
  }
  if (!ffNode && parentFf) {
    ffNode = parentFf;
    fromParent = true;
  }
  auto ff = static_cast<std::uint32_t>(AsInt(ffNode));
  // A choice field is a combo box when its flags or its parent's say so.
  if (type && std::strcmp(type, "/Ch") == 0) ff |= static_cast<std::uint32_t>(AsInt(parentFf)) & kFfCombo;
  std::unique_ptr<CPDFBaseField> made = NewField(type, ff, &page);
  if (!made) return nullptr;
  // The buttons of a radio group are check boxes below a radio parent.
  if (fromParent && made->FieldType == ftRadioBtn) made->FieldType = ftCheckBox;
  CPDFBaseField* field = m_Engine.Form().Add(std::move(made));
  if (page.AddAnnot(field) < 0) Raise(ERR_OUT_OF_MEMORY);
  if (ref) SetRefObject(ref, field);
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key) continue;
    // Fields write neither /C nor /Border: the look stays with their own
    // keys (/MK, /BS), kept as they are.
    if (KeyIs(e, "/C") || KeyIs(e, "/Border")) {
      AddExtraEntry(e, *field);
      continue;
    }
    // The border style is written as the file gave it and read into the
    // border record too: its width decides whether /MK keeps a border
    // colour, and rebuilt appearances draw the border it describes.
    if (KeyIs(e, "/BS")) {
      ReadBorderStyle(e, field->Border);
      AddExtraEntry(e, *field);
      continue;
    }
    // The appearance characteristics become the engine's object, so that
    // rebuilt appearances and the checks of a button's icons read them.
    if (KeyIs(e, "/MK") && !field->MK) {
      ReadAppearanceCharacteristics(Target(e, false), field->MK);
      if (!field->MK) AddExtraEntry(e, *field);
      continue;
    }
    if (ImportCommonAnnotKey(e, *field)) continue;
    if (ImportFieldKey(e, *field)) continue;
    if (ImportSigFieldKey(e, *field)) continue;
    AddExtraEntry(e, *field);
  }
  if (auto* box = dynamic_cast<CPDFCheckBox*>(field)) {
    // A button that repeats its group's radio flag is still one button.
    if (box->Parent && box->Parent->FieldType == ftRadioBtn) box->FieldType = ftCheckBox;
    // The on state is the first normal appearance state that is not "Off".
    CPDFParsedDict* apDict = AsDict(Target(FindKey(dict->First, "/AP", 3), false));
    CPDFParsedDict* normal = apDict ? AsDict(Target(FindKey(apDict->First, "/N", 2), false)) : nullptr;
    for (CPDFParsedObj* s = normal ? normal->First : nullptr; s && box->OnStateName.empty(); s = s->Next)
      if (s->Key && s->KeyLength() > 1 && !KeyIs(s, "/Off")) box->OnStateName.assign(s->Key + 1, s->KeyLength() - 1);
    // The value of the button, or of its group.
    const CPDFBaseField* holder = box->Parent && box->Parent->GetFieldKind() == ftCheckBox ? box->Parent : box;
    const auto value = m_ButtonValues.find(holder);
    if (box->OnStateName.empty() && holder == box && value != m_ButtonValues.end() && value->second != "Off")
      box->OnStateName = value->second;
    // The state the widget shows (/AS) decides; without one the value: on
    // when it names the on state, off when it is "Off". A button of a group
    // with a value follows that value instead: the group has one value,
    // written from its button that is on, and buttons that each show their
    // on state (files do that) would turn it into the first one's.
    const char* shown = AsName(Target(FindKey(dict->First, "/AS", 3), false));
    if (shown && (holder == box || value == m_ButtonValues.end())) {
      if (std::strcmp(shown, "/Off") == 0) box->State = cbUnChecked;
      else if (shown[1]) box->State = cbChecked;
      else if (holder != box) box->State = cbUnChecked;
    } else if (value != m_ButtonValues.end()) {
      if (!box->OnStateName.empty() && value->second == box->OnStateName) box->State = cbChecked;
      else if (value->second == "Off" || holder != box) box->State = cbUnChecked;
      // Another value of a box alone leaves its state unset (drawn off).
    } else if (holder != box) {
      // A button of a group that says nothing is off: one left unset would
      // be written in its on state.
      box->State = cbUnChecked;
    }
    // A group value that no button names (buttons without appearance
    // states) stays the group's value; written only while no button is on.
    auto* group = holder != box ? dynamic_cast<CPDFCheckBox*>(box->Parent) : nullptr;
    if (group && value != m_ButtonValues.end()) group->ImportedValue = value->second;
    // The state is written from the check state.
    if (!box->OnStateName.empty()) box->AS.clear();
    // The caption of /MK is the mark (often a ZapfDingbats cross or dot)
    // that a rebuilt appearance must draw.
    CPDFParsedDict* mk = AsDict(Target(FindKey(dict->First, "/MK", 3), false));
    CPDFParsedObj* caption = mk ? FindKey(mk->First, "/CA", 3) : nullptr;
    DOCDRV::CString text;
    if (caption && ReadText(caption, text) && !text.IsEmpty()) {
      const char* a = nullptr;
      const std::uint16_t* w = nullptr;
      text.GetBuffer(a, w);
      const std::int32_t mark = a ? static_cast<unsigned char>(a[0]) : (w ? w[0] & 0xFF : 0);
      if (mark > 0x20) box->KeptCheckChar = mark;
    }
  }
  SelectChoiceIndices(dict, *field);
  FinishSigField(*field);
  // The appearance the field came with is kept.
  field->GetAP();
  return field;
}

void CPDFFile::SelectChoiceIndices(CPDFParsedDict* dict, CPDFBaseField& field) {
  auto* choice = dynamic_cast<CPDFChoiceField*>(&field);
  if (!choice || !choice->V.empty()) return;
  // A list box whose selection is given by the indices (/I) alone: the
  // engine writes the indices from the values, so the selected options
  // become the values. With a value, the value decides.
  const CPDFChoiceValues* options = choice->OptionList();
  CPDFParsedArray* indices = AsArray(Target(FindKey(dict->First, "/I", 2), false));
  if (!options || !indices) return;
  const std::int32_t count = static_cast<std::int32_t>(options->Entries.size());
  std::vector<bool> chosen(static_cast<std::size_t>(count), false);
  auto select = [&](std::int32_t index) {
    if (index < 0 || index >= count || chosen[static_cast<std::size_t>(index)]) return;
    chosen[static_cast<std::size_t>(index)] = true;
    auto value = std::make_unique<DOCDRV::CString>();
    CopyString(options->Entries[static_cast<std::size_t>(index)]->Key(), *value);
    choice->V.push_back(std::move(value));
  };
  // Numbers of an array are read in runs.
  for (CPDFParsedObj* e = indices->First; e; e = e->Next) {
    if (e->Type() == potIntArray) {
      auto* run = static_cast<CPDFParsedIntArray*>(e);
      for (std::uint32_t i = 0; run->Data && i < run->Count; ++i) select(run->Data[i]);
    } else if (e->Type() == potInteger) {
      select(AsInt(e));
    }
  }
}

void CPDFFile::ImportParentField(CPDFParsedObj* node, CPDFBaseField& child) {
  if (!node || node->Type() != potReference) return;
  auto* ref = static_cast<CPDFParsedRef*>(node);
  auto fits = [&child](const CPDFBaseField& parent) {
    const std::int32_t kind = child.GetFieldKind();
    return parent.FieldType == ftGroup || parent.FieldType == child.FieldType ||
           (parent.FieldType == ftRadioBtn && kind == ftCheckBox) || parent.GetFieldKind() == kind;
  };
  if (auto* known = dynamic_cast<CPDFBaseField*>(GetRefObject(ref))) {
    if (known == &child || IsAncestor(&child, known)) {
      Warn(__LINE__, "A form field is its own ancestor (a loop), the link is cut!", ref->ObjNum);
      return;
    }
    if (!fits(*known)) {
      Warn(__LINE__, "Invalid parent field type!", ref->ObjNum);
      return;
    }
    // A widget named as a parent becomes a node of the tree. A node is no
    // annotation: the page no longer lists it, or its /Annots would name a
    // dictionary without /Subtype and /Rect.
    if (known->GetTypeCode() != DOCDRV::otField && known->Page) known->Page->RemoveAnnot(known);
    known->SetTypeCode(DOCDRV::otField);
    AddKid(*known, child);
    return;
  }
  CPDFParsedDict* dict = AsDict(Target(node, false));
  if (!dict || !ElementCount(Target(FindKey(dict->First, "/Kids", 5), false))) return;
  if (m_FieldDepth >= kMaxFieldDepth) {
    WarnOnce(0x400, __LINE__, "Form fields are nested too deeply, the upper ones are not imported!", ref->ObjNum);
    return;
  }
  const char* type = AsName(Target(FindKey(dict->First, "/FT", 3), false));
  std::unique_ptr<CPDFBaseField> made;
  if (type) {
    made = NewField(type, static_cast<std::uint32_t>(AsInt(Target(FindKey(dict->First, "/Ff", 3), false))), nullptr);
    if (!made) return;
  } else {
    if (!dict->First->Next) return;  // nothing but /Kids
    made = std::make_unique<CPDFBaseField>(&m_Engine.Form(), ftGroup, m_Engine.Form().FieldCount(), nullptr);
  }
  if (!fits(*made)) {
    Warn(__LINE__, "Invalid parent field type!", ref->ObjNum);
    return;
  }
  CPDFBaseField* parent = m_Engine.Form().Add(std::move(made));
  parent->SetTypeCode(DOCDRV::otField);
  SetRefObject(ref, parent);
  AddKid(*parent, child);
  ++m_FieldDepth;
  struct TLeave {
    int& Depth;
    ~TLeave() { --Depth; }
  } leave{m_FieldDepth};
  // A parent is no widget: the annotation keys it carries (/Rect, /P, /AP
  // ...) are written for it as the file has them.
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key || KeyIs(e, "/Kids")) continue;
    if (!ImportFieldKey(e, *parent) && !ImportSigFieldKey(e, *parent)) AddExtraEntry(e, *parent);
  }
  SelectChoiceIndices(dict, *parent);
  FinishSigField(*parent);
}

bool CPDFFile::ImportFieldKey(CPDFParsedObj* e, CPDFBaseField& field) {
  CPDFParsedObj* value = Target(e, false);
  if (KeyIs(e, "/T")) return ReadText(e, field.FieldName), true;
  if (KeyIs(e, "/TU")) return ReadText(e, field.ToolTip), true;
  if (KeyIs(e, "/TM")) return ReadText(e, field.MapName), true;
  if (KeyIs(e, "/FT")) return true;  // the class says it
  if (KeyIs(e, "/Kids")) return true;  // the tree is built from the widgets up
  if (KeyIs(e, "/Ff")) {
    field.OwnFf = static_cast<std::uint32_t>(GetIntValue(e, true));  // another type fails the field
    return true;
  }
  if (KeyIs(e, "/Parent")) {
    ImportParentField(e, field);
    return true;
  }
  if (KeyIs(e, "/A")) {
    // An action the engine cannot read stays as the file has it.
    field.Action = ImportAction(e, 0);
    return field.Action != nullptr;
  }
  if (KeyIs(e, "/AA")) {
    ImportTriggerEvents(e, DOCDRV::otField, field.AA);
    return true;
  }
  if (KeyIs(e, "/DA")) {
    // Read into the field's record: appearance streams are built from it,
    // and a copied string beside the record would be written twice. The
    // string replaces what a parent's says, so a record of the field's own
    // starts new rather than as a copy of the inherited one.
    if (value && value->Type() == potString) {
      if (!field.DA) field.DA = std::make_unique<CPDFDefaultAppearance>();
      ReadDefaultAppearance(value, *field.DA);
    }
    return true;
  }
  if (KeyIs(e, "/H")) {
    static const char* const kModes[] = {"/N", "/I", "/O", "/P", "/T"};
    for (std::int32_t i = 0; i < 5; ++i)
      if (NameIs(value, kModes[i])) field.HighlightMode = i;
    return true;
  }
  if (auto* text = dynamic_cast<CPDFTextField*>(&field)) {
    if (KeyIs(e, "/V")) return ReadText(e, text->V.Value);  // a rich-text stream stays as it is
    if (KeyIs(e, "/DV")) return ReadText(e, text->DV);
    if (KeyIs(e, "/RV")) return ReadText(e, text->RV.Value);
    if (KeyIs(e, "/DS")) return ReadText(e, text->DS);
    if (KeyIs(e, "/PMD")) return ReadBarcodeParams(e, text->PMD);
    if (KeyIs(e, "/DataPrep")) {
      // Always taken: a barcode field writes its member, a copy would be a
      // second /DataPrep.
      if (IsNumber(value)) text->DataPrep = static_cast<float>(AsNumber(value));
      return true;
    }
    if (KeyIs(e, "/MaxLen")) {
      if (AsInt(value) > 0) text->MaxLen = AsInt(value);
      return true;
    }
    if (KeyIs(e, "/Q")) {
      if (IsNumber(value) && AsInt(value) >= 0 && AsInt(value) <= 2) text->Align = AsInt(value);
      return true;
    }
    return false;
  }
  if (auto* choice = dynamic_cast<CPDFChoiceField*>(&field)) {
    auto readList = [this](CPDFParsedObj* v, CStringList& list) {
      list.clear();
      CPDFParsedArray* array = AsArray(v);
      for (CPDFParsedObj* item = array ? array->First : v; item; item = array ? item->Next : nullptr) {
        auto s = std::make_unique<DOCDRV::CString>();
        if (ReadText(item, *s)) list.push_back(std::move(s));
      }
    };
    if (KeyIs(e, "/V")) return readList(value, choice->V), true;
    if (KeyIs(e, "/DV")) return readList(value, choice->DV), true;
    if (KeyIs(e, "/I")) return true;  // written from the selected values
    if (KeyIs(e, "/TI")) {
      choice->TopIndex = std::max(0, GetIntValue(e, true));  // another type fails the field
      return true;
    }
    if (KeyIs(e, "/DS")) return ReadText(e, choice->DS);
    if (KeyIs(e, "/Q")) {
      if (IsNumber(value) && AsInt(value) >= 0 && AsInt(value) <= 2) choice->Align = AsInt(value);
      return true;
    }
    if (KeyIs(e, "/Opt")) {
      CPDFParsedArray* array = AsArray(value);
      if (!array || !array->First) return true;
      auto list = std::make_unique<CPDFChoiceValues>();
      for (CPDFParsedObj* item = array->First; item; item = item->Next) {
        auto option = std::make_unique<CPDFChoiceVal>();
        CPDFParsedArray* pair = AsArray(Target(item, false));
        if (pair && pair->First && pair->First->Next) {
          ReadText(pair->First, option->ExpValue);
          ReadText(pair->First->Next, option->Value);
        } else if (!ReadText(item, option->Value)) {
          continue;
        }
        list->Entries.push_back(std::move(option));
      }
      choice->Options = list.get();
      choice->Form->OptionLists.push_back(std::move(list));
      return true;
    }
    return false;
  }
  if (auto* box = dynamic_cast<CPDFCheckBox*>(&field)) {
    // Export values (/Opt) stay as they are: as the engine's own they would
    // rename the states the appearances are drawn for.
    // The value follows from the states of the buttons; it decides them.
    if (KeyIs(e, "/V")) {
      std::string state;
      if (ReadNameText(value, state)) m_ButtonValues[&field] = state;
      return true;
    }
    if (KeyIs(e, "/DV")) {
      std::string state;
      if (ReadNameText(value, state)) box->DefaultState = state == "Off" ? cbUnChecked : cbChecked;
      return true;
    }
    return false;
  }
  if (auto* button = dynamic_cast<CPDFButton*>(&field)) {
    if (KeyIs(e, "/DS")) return ReadText(e, button->DS);
    if (KeyIs(e, "/RV")) return ReadText(e, button->RV.Value);
    return false;
  }
  // Signature fields keep their signature, lock and seed values as they are.
  return false;
}

void CPDFFile::ImportFormDict() {
  if (m_FormDictImported) return;
  m_FormDictImported = true;
  CPDFParsedDict* form = m_Catalog ? AsDict(Target(FindKey(m_Catalog->First, "/AcroForm", 9), false)) : nullptr;
  if (!form) return;
  CPDFAcroForm& target = m_Engine.Form();
  for (CPDFParsedObj* e = form->First; e; e = e->Next) {
    if (!e->Key) continue;
    CPDFParsedObj* value = Target(e, false);
    if (KeyIs(e, "/NeedAppearances")) {
      if (AsBool(value, false)) target.NeedAppearances = true;
    } else if (KeyIs(e, "/SigFlags")) {
      // "Signatures exist" (bit 0) is not taken over: a signed field does
      // not come along (its signature no longer covers the bytes written),
      // and a signature the document gets sets the bit again. Append-only
      // (bit 1) stays.
      target.SigFlags |= static_cast<std::uint32_t>(AsInt(value)) & 0x2u;
    } else if (KeyIs(e, "/Q")) {
      // The default alignment of the fields' text: left, centred or right.
      if (value && value->Type() == potInteger && AsInt(value) >= 0 && AsInt(value) <= 2) target.Align = AsInt(value);
    } else if (KeyIs(e, "/DA")) {
      // The form's default appearance becomes its record (appearance
      // streams are built from it), unless the document has its own.
      if (!target.DA && value && value->Type() == potString) {
        target.DA = std::make_unique<CPDFDefaultAppearance>();
        ReadDefaultAppearance(value, *target.DA);
      }
    } else if (KeyIs(e, "/DR")) {
      ImportFormFonts(AsDict(value));
    } else if (KeyIs(e, "/XFA")) {
      ImportXFA(e);
    } else if (!KeyIs(e, "/CO") && !KeyIs(e, "/Fields")) {
      // Keys of no known meaning stay with the form; the first file's win.
      AddExtraEntry(e, target);
    }
    // The fields come with their widgets, the calculation order after
    // them (ImportCalcOrder).
  }
}

void CPDFFile::ReadDefaultAppearance(CPDFParsedObj* value, CPDFDefaultAppearance& da) {
  if (!value || value->Type() != potString) return;
  auto* text = static_cast<CPDFParsedString*>(value);
  if (!text->Data) return;
  da.Parse(reinterpret_cast<const char*>(text->Data), text->Length);
  // A page imported at another size keeps its text in proportion to its
  // fields; 0 (the viewer fits the text) stays 0.
  da.FontSize *= ScaleY;
}

void CPDFFile::ImportCalcOrder() {
  if (!m_FormDictImported || !m_Catalog) return;
  CPDFParsedDict* form = AsDict(Target(FindKey(m_Catalog->First, "/AcroForm", 9), false));
  CPDFParsedArray* order = form ? AsArray(Target(FindKey(form->First, "/CO", 3), false)) : nullptr;
  if (!order) return;
  // The fields imported so far, in the file's order; those of pages
  // imported later join them when their page comes.
  std::vector<CPDFBaseField*> listed;
  for (CPDFParsedObj* e = order->First; e; e = e->Next) {
    auto* field = e->Type() == potReference ? dynamic_cast<CPDFBaseField*>(GetRefObject(e)) : nullptr;
    if (field && std::find(listed.begin(), listed.end(), field) == listed.end()) listed.push_back(field);
  }
  std::vector<CPDFBaseField*>& calc = m_Engine.Form().CalcOrder;
  calc.erase(std::remove_if(calc.begin(), calc.end(),
                            [&listed](CPDFBaseField* f) {
                              return std::find(listed.begin(), listed.end(), f) != listed.end();
                            }),
             calc.end());
  calc.insert(calc.end(), listed.begin(), listed.end());
}

DOCDRV::CBaseObject* CPDFFile::ImportXFAStream(CPDFParsedObj* node) {
  if (!node || node->Type() != potReference) return nullptr;
  CPDFParsedObj* target = Target(node, false);
  if (!target || target->Type() != potStream) return nullptr;
  return ImportReferenced(static_cast<CPDFParsedRef*>(node), DOCDRV::otUnknownObj, 0);
}

void CPDFFile::ImportXFA(CPDFParsedObj* entry) {
  std::vector<TXFAPacket>& packets = m_Engine.Form().XFAPackets;
  CPDFParsedObj* value = Target(entry, false);
  if (!value) return;
  if (value->Type() == potStream) {
    DOCDRV::CBaseObject* stream = ImportXFAStream(entry);
    if (!stream) return;
    // A form that is one stream takes the place of what was there.
    packets.clear();
    packets.push_back(TXFAPacket{nullptr, stream});
    return;
  }
  CPDFParsedArray* array = AsArray(value);
  if (!array || !array->First || !array->First->Next) return;
  // The packets of two files cannot be combined into one form.
  if (!packets.empty()) Raise(DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 427));
  for (CPDFParsedObj* name = array->First; name && name->Next; name = name->Next->Next) {
    DOCDRV::CBaseObject* stream = ImportXFAStream(name->Next);
    if (!stream) continue;
    auto text = std::make_unique<DOCDRV::CString>();
    // A name that is not a string leaves the packet's name empty.
    if (!ReadText(name, *text)) text->Free();
    packets.push_back(TXFAPacket{std::move(text), stream});
  }
}

void CPDFFile::ImportFormFonts(CPDFParsedDict* resources) {
  CPDFParsedDict* fonts = resources ? AsDict(Target(FindKey(resources->First, "/Font", 5), false)) : nullptr;
  if (!fonts) return;
  // Each font the default appearances name gets its form counterpart under
  // the same name: appearances built anew draw with it, and /DR lists it.
  // /Helv and /ZaDb are no different: a file may give them any font.
  for (CPDFParsedObj* e = fonts->First; e; e = e->Next) {
    if (!e->Key || e->KeyLength() < 2) continue;
    const std::string name(e->Key + 1, e->KeyLength() - 1);
    // A number, string, name or array where a font belongs is damage the
    // log tells of; a null entry or a reference to nothing names no font.
    CPDFParsedObj* value = Target(e, false);
    if (value && value->Type() != potNull && !IsDictLike(value->Type())) {
      WarnStreamImport(__LINE__, "Invalid reference to font dictionary!",
           e->Type() == potReference ? static_cast<std::int64_t>(static_cast<CPDFParsedRef*>(e)->ObjNum) : -1);
      continue;
    }
    // A /Helv or /ZaDb that is the standard font of that name is the form's
    // own one already: left to the pages, such a font that appearances
    // draw with too stays one font with the pages' fonts alike.
    if (NamesFormsOwnStandardFont(name, value)) continue;
    DRV_FONT::IFont* font = ImportFormFont(e);
    if (!font || IsFormsOwnStandardFont(name, font->GetBaseFontName(), font->GetBaseFontNameLength())) continue;
    DRV_FONT::IFont* formFont = font->GetFontType() == DRV_FONT::ftType0
                                    ? m_Engine.SetFormCIDFont(font)
                                    : m_Engine.SetFormFont(font, font->GetBaseFontName(), font->GetStyle(),
                                                           DRV_FONT::fcpPDFDoc);
    if (formFont) m_Engine.AddFormFontResource(formFont, name, font);
  }
}

bool CPDFFile::NamesFormsOwnStandardFont(const std::string& resourceName, CPDFParsedObj* value) {
  if (!value || !IsDictLike(value->Type())) return false;
  const char* text = AsName(Target(FindKey(static_cast<CPDFParsedDict*>(value)->First, "/BaseFont", 9), false));
  return text && IsFormsOwnStandardFont(resourceName, text, static_cast<std::uint32_t>(std::strlen(text)));
}

DRV_FONT::IFont* CPDFFile::ImportFormFont(CPDFParsedObj* entry) {
  struct TFormFontImport {
    bool& flag;
    const bool saved;
    ~TFormFontImport() { flag = saved; }
  } scope{m_ImportingFormFonts, m_ImportingFormFonts};
  m_ImportingFormFonts = true;
  // A font dictionary written in place is the form's font as much as one
  // written as an object of its own.
  if (entry->Type() == potReference) {
    auto* ref = static_cast<CPDFParsedRef*>(entry);
    if (!IsFontDictionaryRef(ref, true)) return nullptr;
    return dynamic_cast<DRV_FONT::IFont*>(ImportDocumentFont(ref, 0));
  }
  if (!IsDictLike(entry->Type())) return nullptr;
  return dynamic_cast<DRV_FONT::IFont*>(ImportDirectFont(static_cast<CPDFParsedDict*>(entry), 0));
}

} // namespace Tarvoni
